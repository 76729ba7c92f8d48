#pragma once

#include "Platform/UI/View.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <memory>

namespace Platform {
class Timer;
}

class BaseEditSheetContentSubView;
class EditSheetView;

// The page of one root object: the document view of the sheet's scroll view.
// It makes the sections the sheet's delegate names (by registered class name,
// in that order), flows them in rows by width fraction, is exactly as tall
// as they need and as wide as the visible area, draws the white page behind
// them and moves the keyboard focus into the first section that offers a
// view for it.
//
// Geometry (m = sheetMargins 14, g = contentSubViewMargins 32): the sections
// lie in rectForContent, 2m in from the left and right and m (plus
// calculatedTopMargin) below the top. Row flow, with W the content width:
// a section of fraction f < 1 takes f·W − g/2, one of f = 1 a row of its
// own; a section that does not fit the rest of a row (beyond −0.0001)
// starts a new one g below the tallest section of the row. So 0.6 and 0.4
// share a row, 0.5 and 0.5 too, three thirds do not. Widths, positions and
// heights are whole points; the page is the content height plus
// calculatedTopMargin plus 4m high.
//
// A first section that reaches above the page (pageTopOverlapIfFirstContentSubView
// n) starts at y = −n; calculatedTopMargin = n − m (when positive) keeps it
// inside the view.
//
// Ownership: the page owns its sections (Qt children). It is made for one
// root object and lives as long as that object is shown; before it goes the
// sheet sends contentViewWillBeRemoved, after which no section knows its
// sheet or page. Main thread only.
class EditSheetViewContentView : public Platform::View {
    Q_OBJECT
public:
    static constexpr double makeFirstResponderDelay = 0.1;

    // Frame 800 × 800; builds every section at once (resetContentViews).
    EditSheetViewContentView(EditSheetView* editSheetView, const QVariant& rootObject);
    ~EditSheetViewContentView() override;

    EditSheetView* editSheetView() const { return editSheetView_.data(); }
    QVariant rootObject() const { return rootObject_; }
    const QList<BaseEditSheetContentSubView*>& contentSubViews() const { return contentSubViews_; }
    qint64 sheetMargins() const { return sheetMargins_; }
    qint64 contentSubViewMargins() const { return contentSubViewMargins_; }
    qint64 negativeTopPaddingForContentViews() const { return negativeTopPadding_; }
    qint64 calculatedTopMargin() const { return calculatedTopMargin_; }
    // The bounds 2m in at the left and right, starting m + calculatedTopMargin
    // below the top.
    QRectF rectForContent() const;

    // The delegate's override for the section's class when it answers one of
    // 0 or more, else the section's own fraction for the width.
    float percentageWithForContentSubView(BaseEditSheetContentSubView* section, qint64 width) const;
    qint64 requiredHeight() const;
    // The flowed sections' height; records each section's height under its
    // class name in heights when given.
    qint64 requiredHeightAndFillHeightDictionary(QHash<QString, qint64>* heights) const;
    // Frames every section by the flow; a section whose frame does not
    // change is not touched (no layoutContentViews).
    void layoutContentSubViews();
    // Tells every section that what shows of the page changed (a scroll, a
    // layout); lists make the cells of the rows that came in sight. Nothing
    // before the sections' first layout.
    void visibleAreaDidChange();
    // The sections have had frames of the page's width.
    bool hasLaidOutContentSubViews() const { return hasLaidOutContentSubViews_; }
    // Scrolls view (a view or a plain Qt control inside the page), grown by
    // 10 points on every side, into sight.
    void scrollViewToVisible(QWidget* view);

    // A new section of the registered class, appended and added; null (with
    // a log line) for a name that makes no section.
    BaseEditSheetContentSubView* addContentSubViewWithClass(const QString& className);
    void removeContentSubView(BaseEditSheetContentSubView* section);
    void removeAllContentSubViews();
    // The first section of that class or a subclass of it.
    BaseEditSheetContentSubView* subViewWithClass(const QString& className) const;
    void resetContentViews();

    bool isAnimating() const { return isAnimating_; }
    // Stores the flag, then updateFirstResponder.
    void setIsAnimating(bool animating);
    // Schedules the focus move once per page (0.1 s later), unless animating,
    // switched off by "EditSheetViewAutomaticallySetFirstResponder" or no
    // section offers a view.
    void updateFirstResponder();
    // The pending or fired focus timer of this page; null before.
    const std::shared_ptr<Platform::Timer>& makeFirstResponderTimer() const { return makeFirstResponderTimer_; }

    // Sizes the page to the visible width and the needed height, and lays the
    // sections out when the width or a section's height changed. Synchronous;
    // nested calls return at once.
    void adjustFrameToRequiredSizeAndLayout();
    void suspendAdjustFrameToRequiredSizeAndLayout();
    // Adjusts when the count drops from 1 to 0.
    void reenableAdjustFrameToRequiredSizeAndLayout();

    // Tells the sections they go: first none knows the sheet, then none the
    // page, then each is sent contentSubViewWillBeRemoved.
    void contentViewWillBeRemoved();

    bool isFlipped() const override { return true; }
    bool isOpaque() const override { return false; }
    void drawRect(const QRectF& dirtyRect) override;
    // A click on the page outside every section ends editing.
    void mouseDown(const Platform::Event& event) override;

protected:
    bool event(QEvent* event) override;

private:
    // The row flow; frames go to sections when place is set.
    qint64 flow(bool place, QHash<QString, qint64>* heights);
    void viewDidMoveToSuperview();
    void scrollViewFrameDidChange();
    void makeFirstResponderTimerFired(QWidget* view);

    QPointer<EditSheetView> editSheetView_;
    QVariant rootObject_;
    QList<BaseEditSheetContentSubView*> contentSubViews_;
    qint64 sheetMargins_ = 14;
    qint64 contentSubViewMargins_ = 32;
    qint64 negativeTopPadding_ = 0;
    qint64 calculatedTopMargin_ = 0;
    QHash<QString, qint64> lastAdjustFrameContentSubViewHeights_;
    std::shared_ptr<Platform::Timer> makeFirstResponderTimer_;
    int suspendAdjustCounter_ = 0;
    bool isAnimating_ = false;
    bool hasLaidOutContentSubViews_ = false;
    QPointer<QObject> observedScrollView_;
};

// The thin shadow strip the sheet lays along the top (not flipped vertically)
// or bottom (flipped vertically) edge of its scroll view: a one-point line
// dark in the middle and a faint shadow picture beside it. Not flipped.
class EditSheetViewContentViewSeparator : public Platform::View {
    Q_OBJECT
public:
    explicit EditSheetViewContentViewSeparator(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    bool isFlippedVertically() const { return isFlippedVertically_; }
    void setIsFlippedVertically(bool flipped);

    void drawRect(const QRectF& dirtyRect) override;

private:
    bool isFlippedVertically_ = false;
};
