/*
 * Shows part of a document view by moving the clip view's bounds origin, and keeps two QScrollBars
 * in step with it. Input from a bar or the wheel becomes a call of ClipView::scrollToPoint(),
 * which clamps the position and sets the origin; the change comes back through reflect() to
 * reflectScrolledClipView(), which updates the bars. Layout runs through tile(), which sizes the
 * clip view, settles which bars show and ends in a reflection. Since layout and reflection can set
 * each other off, the flags reflecting_, tiling_ and retiling_ cut the loops.
 */
#include "Platform/UI/ScrollView.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace Platform {

// --- ClipView ---------------------------------------------------------------

ClipView::ClipView(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

// The document is simply the first subview, so no other view may be put ahead of it in the clip
// view. Null while there is none.
View* ClipView::documentView() const
{
    return subviews().isEmpty() ? nullptr : subviews().first();
}

bool ClipView::isFlipped() const
{
    View* document = documentView();
    return document && document->isFlipped();
}

// Without a document, a rect of the clip view's own size at (0, 0) takes its place, so that
// clamping yields (0, 0) and both scroll ranges come out as 0.
QRectF ClipView::documentRect() const
{
    View* document = documentView();
    return document ? document->frame() : QRectF(QPointF(0, 0), bounds().size());
}

QRectF ClipView::constrainBoundsRect(const QRectF& proposed) const
{
    const QRectF document = documentRect();
    QRectF result = proposed;
    // With a document from 0 to 500 and an extent of 200, an origin of 400 becomes 300 and one of
    // -20 becomes 0. The size test has to come first: an extent of 600 would give std::clamp an
    // upper bound of -100, below its lower one, which it does not allow.
    const auto clamp = [](qreal origin, qreal extent, qreal documentMin, qreal documentExtent) {
        if (extent >= documentExtent) return documentMin;
        return std::clamp(origin, documentMin, documentMin + documentExtent - extent);
    };
    result.moveTo(clamp(proposed.x(), proposed.width(), document.x(), document.width()),
                  clamp(proposed.y(), proposed.height(), document.y(), document.height()));
    return result;
}

QRectF ClipView::documentVisibleRect() const
{
    View* document = documentView();
    if (!document) return bounds();
    // The clip view's bounds and the document's frame are in the same space, so they intersect
    // directly; only the result needs converting to the document's own space.
    const QRectF shown = bounds() & document->frame();
    return document->convertRectFromView(shown, this);
}

void ClipView::scrollToPoint(const QPointF& point)
{
    setBoundsOrigin(constrainBoundsRect(QRectF(point, bounds().size())).topLeft());
}

// A document that shrinks or moves can leave the position out of range: at y 800 in a clip view
// 200 high, a document cut from 1000 to 600 pulls the origin back to 400. If the origin can stay,
// the bars must still be told, because their ranges depend on the document's size.
void ClipView::subviewFrameDidChange(View* subview)
{
    if (subview != documentView()) return;
    const QRectF constrained = constrainBoundsRect(bounds());
    if (constrained.topLeft() != bounds().topLeft()) setBoundsOrigin(constrained.topLeft());
    else reflect();
}

void ClipView::boundsDidChange(const QRectF&)
{
    reflect();
}

// The base class goes first because the clamp measures against the document's frame, which
// resizing the subviews may change. Scrolling to the current origin then pulls it back if the new
// size shows past the document's end.
void ClipView::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    View::resizeSubviewsWithOldSize(oldSize);
    scrollToPoint(bounds().topLeft());
}

// A clip view whose superview is not a ScrollView has no bars to update, so a failed cast is a
// normal case.
void ClipView::reflect()
{
    if (auto* scrollView = qobject_cast<ScrollView*>(superview())) scrollView->reflectScrolledClipView(this);
}

// --- ScrollView -------------------------------------------------------------

namespace ScrollViewDetail {

// QScrollBar counts in whole numbers, so lengths are rounded to the nearest point, halves away
// from zero (10.5 gives 11).
int points(qreal value)
{
    return int(std::lround(value));
}

// The key of the delayed call that hides overlay scrollers again.
const QString hideOverlayKey = QStringLiteral("ScrollView.hideOverlayScrollers");

} // namespace ScrollViewDetail

ScrollView::ScrollView(const QRectF& frame, QWidget* parent)
    : View(frame, parent),
      clip_(new ClipView(QRectF(QPointF(0, 0), frame.size()))),
      vertical_(new QScrollBar(Qt::Vertical, this)),
      horizontal_(new QScrollBar(Qt::Horizontal, this))
{
    addSubview(clip_);
    vertical_->setVisible(false);
    horizontal_->setVisible(false);
    connect(vertical_, &QScrollBar::valueChanged, this, [this] { scrollerMoved(); });
    connect(horizontal_, &QScrollBar::valueChanged, this, [this] { scrollerMoved(); });
    for (QScrollBar* bar : {vertical_, horizontal_}) {
        // An overlay scroller stays while its knob is held, and lingers after.
        connect(bar, &QScrollBar::sliderPressed, this, [this] { overlayHeld_ = true; });
        // A hide delay that runs out during the hold leaves the bar up, since
        // placeOverlayScrollers() looks at overlayHeld_ too. The release therefore has to start a
        // new delay, or nothing would hide the bar afterwards.
        connect(bar, &QScrollBar::sliderReleased, this, [this] {
            overlayHeld_ = false;
            if (scrollerStyle_ == ScrollerStyle::Overlay) showOverlayScrollersBriefly();
        });
    }
    tile();
}

// Setting the current document again must return early, or the view would be removed and deleted
// while still in use.
void ScrollView::setDocumentView(View* view)
{
    View* old = documentView();
    if (old == view) return;
    // The old view leaves first so that the new one becomes the first subview, which is how
    // documentView() finds it. deleteLater() lets a document that is replaced from its own event
    // handler outlive that handler.
    if (old) {
        old->removeFromSuperview();
        old->deleteLater();
    }
    if (view) {
        clip_->addSubview(view);
        // QRectF's topLeft() is the corner of least x and y, so for an unflipped document this is
        // its bottom left.
        clip_->scrollToPoint(view->frame().topLeft());
    }
    tile();
}

// Records only that a bar is wanted; tile() or placeOverlayScrollers() settles whether it shows.
void ScrollView::setHasVerticalScroller(bool on)
{
    if (on == hasVertical_) return;
    hasVertical_ = on;
    tile();
}

void ScrollView::setHasHorizontalScroller(bool on)
{
    if (on == hasHorizontal_) return;
    hasHorizontal_ = on;
    tile();
}

void ScrollView::setAutohidesScrollers(bool on)
{
    if (on == autohides_) return;
    autohides_ = on;
    tile();
}

// A bar takes room from the other axis: a 300 by 200 frame with only a vertical scroller leaves
// 285 by 200. Frames smaller than a bar give 0, not a negative size.
QSizeF ScrollView::contentSizeForFrameSize(const QSizeF& frameSize, bool hasHorizontalScroller, bool hasVerticalScroller)
{
    return QSizeF(std::max<qreal>(0, frameSize.width() - (hasVerticalScroller ? scrollerWidth : 0)),
                  std::max<qreal>(0, frameSize.height() - (hasHorizontalScroller ? scrollerWidth : 0)));
}

// Undoes contentSizeForFrameSize() as long as that did not stop at 0: a width of 10 with a
// vertical scroller gives content 0, which comes back as 15.
QSizeF ScrollView::frameSizeForContentSize(const QSizeF& contentSize, bool hasHorizontalScroller, bool hasVerticalScroller)
{
    return QSizeF(contentSize.width() + (hasVerticalScroller ? scrollerWidth : 0),
                  contentSize.height() + (hasHorizontalScroller ? scrollerWidth : 0));
}

// Resizing or scrolling the clip view below reflects back into this object; tiling_ keeps those
// reflections from starting another layout halfway through this one.
void ScrollView::tile()
{
    if (tiling_) return;
    tiling_ = true;
    const QSizeF size = bounds().size();
    const QSizeF document = documentView() ? documentView()->frame().size() : QSizeF(0, 0);
    if (scrollerStyle_ == ScrollerStyle::Overlay) {
        // Overlay scrollers take no room: the clip view fills the scroll view.
        clip_->setFrame(QRectF(bounds().topLeft(), size));
        clip_->scrollToPoint(clip_->bounds().topLeft());
        tiling_ = false;
        placeOverlayScrollers();
        reflectScrolledClipView(clip_);
        return;
    }
    bool showVertical = hasVertical_;
    bool showHorizontal = hasHorizontal_;
    if (autohides_) {
        // A scroll bar shown along one axis narrows the other, hence two passes.
        showVertical = showHorizontal = false;
        // Take a 100 by 100 frame and a document 100 wide and 150 high, both bars allowed. The
        // first pass finds only the vertical bar needed; that leaves a width of 85, so the second
        // pass adds the horizontal one. A third pass could add nothing.
        for (int pass = 0; pass < 2; ++pass) {
            const QSizeF content = contentSizeForFrameSize(size, showHorizontal, showVertical);
            showVertical = hasVertical_ && document.height() > content.height();
            showHorizontal = hasHorizontal_ && document.width() > content.width();
        }
    }
    const QSizeF content = contentSizeForFrameSize(size, showHorizontal, showVertical);
    // In an unflipped view y grows upwards, so the clip view starts 15 points up to leave the
    // bottom edge to the horizontal bar. In a flipped view the bottom is at the far end and the
    // origin stays.
    const qreal clipY = (!isFlipped() && showHorizontal) ? scrollerWidth : 0;
    clip_->setFrame(QRectF(QPointF(bounds().x(), bounds().y() + clipY), content));
    clip_->scrollToPoint(clip_->bounds().topLeft());

    // The bars are placed in Qt's widget pixels, counted from the top left whatever the flipping.
    // QRect's right() and bottom() name the last pixel inside, hence the + 1, and the bars take
    // what the clip view's rounded geometry leaves.
    const QRect clipPixels = clip_->geometry();
    vertical_->setGeometry(clipPixels.right() + 1, clipPixels.top(), std::max(0, width() - clipPixels.width()),
                           clipPixels.height());
    horizontal_->setGeometry(clipPixels.left(), clipPixels.bottom() + 1, clipPixels.width(),
                             std::max(0, height() - clipPixels.height()));
    // Must come before the closing reflection, which compares the recorded state with what the
    // document needs and tiles again if they differ.
    showScrollers(showVertical, showHorizontal);
    tiling_ = false;
    reflectScrolledClipView(clip_);
}

// Changing a bar's range or value can emit valueChanged; reflecting_ makes scrollerMoved() ignore
// it, as it would otherwise scroll to a position read from half-updated bars.
void ScrollView::reflectScrolledClipView(ClipView* clipView)
{
    if (clipView != clip_ || reflecting_) return;
    using ScrollViewDetail::points;
    reflecting_ = true;
    const QRectF document = clip_->documentRect();
    const QRectF shown = clip_->bounds();
    const int horizontalMax = std::max(0, points(document.width() - shown.width()));
    horizontal_->setRange(0, horizontalMax);
    horizontal_->setPageStep(points(shown.width()));
    horizontal_->setSingleStep(points(lineScroll_));
    horizontal_->setValue(points(shown.x() - document.x()));
    horizontal_->setEnabled(horizontalMax > 0);
    // A document 500 high shown through 200 gives a range of 0 to 300. The range is set before the
    // value because QScrollBar forces a value into its current range.
    const int verticalMax = std::max(0, points(document.height() - shown.height()));
    vertical_->setRange(0, verticalMax);
    vertical_->setPageStep(points(shown.height()));
    vertical_->setSingleStep(points(lineScroll_));
    // A scroll bar's 0 is the top of the document; an unflipped document's top is its max y.
    const int fromMin = points(shown.y() - document.y());
    // With a maximum of 300, an unflipped document at its bottom has fromMin 0 and puts the bar at
    // 300, its lower end.
    vertical_->setValue(clip_->isFlipped() ? fromMin : verticalMax - fromMin);
    vertical_->setEnabled(verticalMax > 0);
    reflecting_ = false;

    // Overlay bars take no room from the clip view, so placing them again is enough and no new
    // layout is needed.
    if (scrollerStyle_ == ScrollerStyle::Overlay) {
        if (!tiling_) placeOverlayScrollers();
        return;
    }
    // Brings a bar in when, say, a document grows from 80 to 150 in a frame 100 high. It runs
    // after reflecting_ is cleared, because tile() ends in a reflection of its own that would
    // otherwise be dropped.
    if (autohides_ && !tiling_ && !retiling_) {
        const QSizeF size = bounds().size();
        const QSizeF needed = contentSizeForFrameSize(size, horizontalShown_, verticalShown_);
        const bool wantVertical = hasVertical_ && document.height() > needed.height();
        const bool wantHorizontal = hasHorizontal_ && document.width() > needed.width();
        if (wantVertical != verticalShown_ || wantHorizontal != horizontalShown_) {
            retiling_ = true;
            tile();
            retiling_ = false;
        }
    }
}

// The reverse of the mapping in reflectScrolledClipView(): for an unflipped document with a
// maximum of 300, a bar at 0 gives an origin 300 above the document's least y, which shows its
// top.
void ScrollView::scrollerMoved()
{
    if (reflecting_) return;
    const QRectF document = clip_->documentRect();
    const qreal x = document.x() + horizontal_->value();
    const qreal fromTop = vertical_->value();
    const qreal y = clip_->isFlipped() ? document.y() + fromTop : document.y() + (vertical_->maximum() - fromTop);
    clip_->scrollToPoint(QPointF(x, y));
}

void ScrollView::scrollWheel(const Event& event)
{
    if (!documentView()) {
        View::scrollWheel(event);
        return;
    }
    // A trackpad's deltas are points and stay exact. A wheel's notch scrolls
    // as far as in the other applications of the desktop: its lines per notch
    // (three unless the user set otherwise), each a line of text, or the view's
    // own line when that is taller.
    const qreal notch = QApplication::wheelScrollLines() * std::max(lineScroll_, wheelLineHeight);
    const qreal dx = event.hasPreciseScrollingDeltas() ? event.scrollingDeltaX() : event.deltaX() * notch;
    const qreal dy = event.hasPreciseScrollingDeltas() ? event.scrollingDeltaY() : event.deltaY() * notch;
    // Positive deltas scroll towards the left and the top of the document.
    QPointF origin = clip_->bounds().topLeft();
    origin.rx() -= dx;
    // Towards the top means a smaller y in a flipped document and a larger one in an unflipped
    // document. At an edge scrollToPoint() holds the origin, and the event is still not passed on
    // to View.
    origin.ry() += clip_->isFlipped() ? -dy : dy;
    clip_->scrollToPoint(origin);
    if (scrollerStyle_ == ScrollerStyle::Overlay) showOverlayScrollersBriefly();
}

// The base class is left out on purpose of layout: tile() works out the clip view's frame and the
// bars' places from the new size.
void ScrollView::resizeSubviewsWithOldSize(const QSizeF&)
{
    tile();
}

void ScrollView::setScrollerStyle(ScrollerStyle style)
{
    if (style == scrollerStyle_) return;
    scrollerStyle_ = style;
    overlayShowing_ = false;
    // A hide left over from the overlay style would run placeOverlayScrollers() and so hide and
    // move the legacy bars.
    RunLoop::main().cancelPreviousPerformRequests(this, ScrollViewDetail::hideOverlayKey);
    applyScrollerLook();
    tile();
}

void ScrollView::setScrollerKnobStyle(ScrollerKnobStyle style)
{
    if (style == knobStyle_) return;
    knobStyle_ = style;
    applyScrollerLook();
}

void ScrollView::flashScrollers()
{
    if (scrollerStyle_ == ScrollerStyle::Overlay) showOverlayScrollersBriefly();
}

void ScrollView::showOverlayScrollersBriefly()
{
    overlayShowing_ = true;
    placeOverlayScrollers();
    // The request is made under this view and one fixed key, the same pair setScrollerStyle() uses
    // to cancel it.
    RunLoop::main().performAfterDelay(
        this, ScrollViewDetail::hideOverlayKey, flashDuration,
        [this] {
            overlayShowing_ = false;
            placeOverlayScrollers();
        },
        RunLoopMode::Common);
}

void ScrollView::placeOverlayScrollers()
{
    // Only a scroller with something to scroll shows, over the content's edge.
    const QRectF document = clip_->documentRect();
    const QRectF shown = clip_->bounds();
    const bool visible = overlayShowing_ || overlayHeld_;
    const bool showVertical = visible && hasVertical_ && document.height() > shown.height();
    const bool showHorizontal = visible && hasHorizontal_ && document.width() > shown.width();
    const int bar = int(scrollerWidth);
    // Each bar gives up 15 points only when the other shows too, which keeps the corner free: in a
    // 200 by 100 view with both, the vertical bar is 85 high and the horizontal one 185 wide.
    vertical_->setGeometry(width() - bar, 0, bar, std::max(0, height() - (showHorizontal ? bar : 0)));
    horizontal_->setGeometry(0, height() - bar, std::max(0, width() - (showVertical ? bar : 0)), bar);
    showScrollers(showVertical, showHorizontal);
}

// The flags record the decision itself, as QWidget's isVisible() is also false while a parent is
// hidden. Raising matters for overlay bars, which lie over the clip view.
void ScrollView::showScrollers(bool vertical, bool horizontal)
{
    verticalShown_ = vertical;
    horizontalShown_ = horizontal;
    vertical_->setVisible(vertical);
    horizontal_->setVisible(horizontal);
    vertical_->raise();
    horizontal_->raise();
}

void ScrollView::applyScrollerLook()
{
    // Without a style sheet the bars go back to the look of the application's style.
    if (scrollerStyle_ == ScrollerStyle::Legacy && knobStyle_ == ScrollerKnobStyle::Default) {
        vertical_->setStyleSheet(QString());
        horizontal_->setStyleSheet(QString());
        return;
    }
    const bool light = knobStyle_ == ScrollerKnobStyle::Light;
    const QString knob = light ? QStringLiteral("rgba(255, 255, 255, 150)") : QStringLiteral("rgba(0, 0, 0, 128)");
    const QString track = scrollerStyle_ == ScrollerStyle::Overlay ? QStringLiteral("transparent")
                          : light                                  ? QStringLiteral("rgba(0, 0, 0, 40)")
                                                                   : QStringLiteral("rgba(0, 0, 0, 12)");
    // The margins leave a knob of 6 points in a 15 point bar (15 - 5 - 4), so a radius of 3 rounds
    // its ends fully. The arrow buttons are shrunk to nothing. A Default knob gets the dark colour
    // here.
    const QString sheet = QStringLiteral(
        "QScrollBar { background: %2; border: none; margin: 0; }"
        "QScrollBar::handle { background: %1; border-radius: 3px; }"
        "QScrollBar::handle:vertical { min-height: 20px; margin: 2px 4px 2px 5px; }"
        "QScrollBar::handle:horizontal { min-width: 20px; margin: 5px 2px 4px 2px; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(knob, track);
    vertical_->setStyleSheet(sheet);
    horizontal_->setStyleSheet(sheet);
}

void ScrollView::setDrawsBackground(bool draws)
{
    drawsBackground_ = draws;
    setNeedsDisplay(true);
}

void ScrollView::setBackgroundColor(const QColor& color)
{
    backgroundColor_ = color;
    setNeedsDisplay(true);
}

// Qt paints a widget before its children, so this fill lies behind the clip view and the bars.
void ScrollView::drawRect(const QRectF& /*dirtyRect*/)
{
    if (!drawsBackground_) return;
    Colors::setFill(backgroundColor_);
    Drawing::rectFill(bounds());
}

} // namespace Platform

#include "moc_ScrollView.cpp"
