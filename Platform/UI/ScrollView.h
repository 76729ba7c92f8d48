#pragma once

#include "Platform/UI/View.h"

#include <QColor>

class QScrollBar;

namespace Platform {

class ScrollView;

// How scroll bars take their place (AppKit's numbers). Legacy scroll bars
// stand beside the clip view and narrow it; overlay ones float over the
// content's edge and show only while the user scrolls or they are flashed.
enum class ScrollerStyle : int { Legacy = 0, Overlay = 1 };
// The knob's colour: the style's own (Default), dark for light content,
// light for dark content (AppKit's numbers).
enum class ScrollerKnobStyle : int { Default = 0, Dark = 1, Light = 2 };

// The view through which a scroll view shows its document view. Its bounds
// origin is the scroll position, in the document view's superview space; it
// is flipped exactly when the document view is, so an unflipped document
// shows its origin (bottom left) first and a flipped one its top left.
class ClipView : public View {
    Q_OBJECT
public:
    explicit ClipView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    View* documentView() const;
    bool isFlipped() const override;
    // Moves the bounds origin to point (kept within the document) and lets the
    // scroll view reflect it.
    void scrollToPoint(const QPointF& point);
    // The rect with its origin moved so that it shows as much of the document
    // as it can; a document smaller than the clip view stays at its origin.
    QRectF constrainBoundsRect(const QRectF& proposed) const;
    // The document's frame, and the part of the document shown, in the
    // document view's own space.
    QRectF documentRect() const;
    QRectF documentVisibleRect() const;

protected:
    void subviewFrameDidChange(View* subview) override;
    void boundsDidChange(const QRectF& oldBounds) override;
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;

private:
    void reflect();
};

// A view that shows part of a larger document view through a clip view,
// with optional scroll bars. The scrolling itself is AppKit's: a clip view
// whose bounds origin moves, so the document view keeps its AppKit geometry
// and frames convert across as everywhere else. The scroll bars are plain
// QScrollBars placed beside the clip view (the right and bottom edges) and
// kept in step with it; a QScrollArea would impose Qt's geometry on the
// document view.
class ScrollView : public View {
    Q_OBJECT
public:
    explicit ScrollView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    // The document view becomes the clip view's only subview (owned); a
    // replaced one is deleted. Scrolls to the document's origin.
    void setDocumentView(View* view);
    View* documentView() const { return clip_->documentView(); }
    ClipView* contentView() const { return clip_; }
    QRectF documentVisibleRect() const { return clip_->documentVisibleRect(); }
    QSizeF contentSize() const { return clip_->frame().size(); }

    bool hasVerticalScroller() const { return hasVertical_; }
    void setHasVerticalScroller(bool on);
    bool hasHorizontalScroller() const { return hasHorizontal_; }
    void setHasHorizontalScroller(bool on);
    bool autohidesScrollers() const { return autohides_; }
    void setAutohidesScrollers(bool on);
    // The step of the scroll bars' arrows and of line-wise keyboard scrolling.
    qreal lineScroll() const { return lineScroll_; }
    void setLineScroll(qreal points) { lineScroll_ = points; }
    // A wheel notch scrolls QApplication::wheelScrollLines() lines of this
    // height (or of lineScroll, when that is taller).
    static constexpr qreal wheelLineHeight = 16;
    // Legacy: the scroll bars shown now. Overlay: those showing while
    // scrolled or flashed (see flashScrollers).
    QScrollBar* verticalScroller() const { return vertical_; }
    QScrollBar* horizontalScroller() const { return horizontal_; }
    bool isVerticalScrollerShown() const { return verticalShown_; }
    bool isHorizontalScrollerShown() const { return horizontalShown_; }

    ScrollerStyle scrollerStyle() const { return scrollerStyle_; }
    void setScrollerStyle(ScrollerStyle style);
    ScrollerKnobStyle scrollerKnobStyle() const { return knobStyle_; }
    void setScrollerKnobStyle(ScrollerKnobStyle style);
    // Overlay scrollers that have something to scroll show for
    // flashDuration seconds (on a common-mode delay of the main run loop,
    // so modal sessions do not hold them), then hide; a flash or a scroll in
    // the meantime starts the time again. Legacy scrollers are shown
    // whenever there is something to scroll, so a flash changes nothing.
    void flashScrollers();
    static constexpr double flashDuration = 1.0;

    // Unlike AppKit's, a scroll view draws no background unless asked:
    // what lies behind it shows through wherever the document does not draw.
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    QColor backgroundColor() const { return backgroundColor_; }   // white unless set
    void setBackgroundColor(const QColor& color);

    static constexpr qreal scrollerWidth = 15;
    static QSizeF contentSizeForFrameSize(const QSizeF& frameSize, bool hasHorizontalScroller, bool hasVerticalScroller);
    static QSizeF frameSizeForContentSize(const QSizeF& contentSize, bool hasHorizontalScroller, bool hasVerticalScroller);

    // Lays out the clip view and the scroll bars.
    void tile();
    // Brings the scroll bars in line with the clip view's position.
    void reflectScrolledClipView(ClipView* clipView);

    void scrollWheel(const Event& event) override;
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;
    void drawRect(const QRectF& dirtyRect) override;

private:
    void scrollerMoved();
    void placeOverlayScrollers();
    // Shows or hides each scroll bar, over the other views.
    void showScrollers(bool vertical, bool horizontal);
    void showOverlayScrollersBriefly();
    void applyScrollerLook();

    ClipView* clip_;
    QScrollBar* vertical_;
    QScrollBar* horizontal_;
    bool hasVertical_ = false;
    bool hasHorizontal_ = false;
    bool autohides_ = false;
    bool verticalShown_ = false;
    bool horizontalShown_ = false;
    bool reflecting_ = false;
    bool tiling_ = false;
    // Set while a reflection re-tiles: a document that resizes with the space
    // offered could otherwise flip the scrollers on and off for ever.
    bool retiling_ = false;
    qreal lineScroll_ = 10;
    ScrollerStyle scrollerStyle_ = ScrollerStyle::Legacy;
    ScrollerKnobStyle knobStyle_ = ScrollerKnobStyle::Default;
    bool overlayShowing_ = false;   // overlay scrollers are being shown (flashed or scrolled)
    bool overlayHeld_ = false;      // the user holds an overlay scroller's knob
    bool drawsBackground_ = false;
    QColor backgroundColor_ = QColor(255, 255, 255);
};

} // namespace Platform
