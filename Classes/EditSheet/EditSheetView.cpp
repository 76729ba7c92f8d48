/*
 * Shows one root object at a time as a scrolling page between an optional top and bottom bar from
 * the delegate, or a placeholder view when there is no object. A rebuild is queued on the run
 * loop; when it runs, the old page gives way to a new one, fresh bars are fetched and the exchange
 * is set up with snapshots or without. From then on a timer advances progress_ from 0 to 1, and
 * layoutSubviews derives the frames of page, bars, separators and snapshots from it, so code that
 * starts a movement sets the start rects and progress_ first and then lays out. The snapshots are
 * removed by the layout pass that sees progress_ at 1.
 */
#include "Classes/EditSheet/EditSheetView.h"

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/FunctionPanes/PathPaneBackgroundView.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/ProgressIndicator.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewAnimation.h"
#include "Platform/UI/Window.h"

#include <QEvent>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace Platform;

namespace EditSheetViewDetail {

// The sheet and its page are watched through the frame notification, the scroll view's clip area
// through the bounds one, because scrolling moves bounds and not frames.
const QString frameDidChangeNotification = QStringLiteral("NSViewFrameDidChangeNotification");
const QString boundsDidChangeNotification = QStringLiteral("NSViewBoundsDidChangeNotification");
// Two separate keys, so that a pending rebuild and a pending placeholder check do not replace each
// other.
const QString rebuildRequestKey = QStringLiteral("EditSheetView.rebuild");
const QString placeholderCheckKey = QStringLiteral("EditSheetView.placeholderCheck");

// Stricter than QRectF::isNull, which looks at the size alone: an empty rect at (50, 80) is not
// zero here and still counts as a place to animate from.
bool isZeroRect(const QRectF& rect)
{
    return rect.x() == 0 && rect.y() == 0 && rect.width() == 0 && rect.height() == 0;
}

// Linear in position and size: e = 0 gives from, e = 1 gives to. An x going from 0 to 300 is at 75
// for e = 0.25.
QRectF interpolated(const QRectF& from, const QRectF& to, double e)
{
    return QRectF(from.x() + (to.x() - from.x()) * e, from.y() + (to.y() - from.y()) * e,
                  from.width() + (to.width() - from.width()) * e, from.height() + (to.height() - from.height()) * e);
}

// An invalid value, a null model object or a null QObject: no root object.
bool isNil(const QVariant& value)
{
    // The type is asked before the value is taken out. The PointerToQObject flag covers pointers
    // to QObject subclasses too, which a comparison with QObject* alone would miss.
    if (!value.isValid() || value.isNull()) return true;
    if (value.metaType() == QMetaType::fromType<ObjectRef>()) return !value.value<ObjectRef>();
    if (value.metaType().flags() & QMetaType::PointerToQObject) return value.value<QObject*>() == nullptr;
    return false;
}

} // namespace EditSheetViewDetail

// ---------------------------------------------------------------- creation

EditSheetView::EditSheetView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    // The separators live as long as the sheet and are shared by all its pages; a rebuild changes
    // just their opacity, order and frames.
    topSeparator_ = new EditSheetViewContentViewSeparator();
    bottomSeparator_ = new EditSheetViewContentViewSeparator();
    bottomSeparator_->setIsFlippedVertically(true);
    addSubview(topSeparator_);
    addSubview(bottomSeparator_);

    // The sheet is also the observed object, so frame changes of other views do not start a layout
    // here.
    NotificationCenter::defaultCenter().addObserver(this, EditSheetViewDetail::frameDidChangeNotification,
                                                    QVariant::fromValue(static_cast<QObject*>(this)),
                                                    [this](const Notification&) { frameDidChange(); });

    // The wheel fills the time until the first queued rebuild has run. isFirstRebuild_ also makes
    // that rebuild appear in its final place instead of moving in.
    auto* spinner = new ProgressIndicator();
    spinner->setStyle(ProgressIndicatorStyle::Spinning);
    progressIndicator_ = spinner;
    addSubview(spinner);
    spinner->startAnimation();
    isFirstRebuild_ = true;

    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QStringLiteral("EditSheetView"));
    layoutSubviews();
}

EditSheetView::~EditSheetView()
{
    // Queued rebuilds, the timer and the observers hold lambdas that capture this, so they are
    // cancelled before the parts they use go away.
    RunLoop::main().cancelPreviousPerformRequests(this);
    stopAnimationTimer();
    NotificationCenter::defaultCenter().removeObserver(this);
    if (observedWindow_) {
        // The observed window is kept as a plain widget; registration took place only if it is a
        // Window, so the same cast decides about unregistering.
        if (auto* window = qobject_cast<Window*>(observedWindow_.data()))
            NSWindowTintColorAdditions::unregisterForTintColorDidChangeNotificationWithTarget(window, this);
    }
    // The sections unbind before they go with the page.
    if (EditSheetViewContentView* page = currentContentView_.data()) page->contentViewWillBeRemoved();
    // Bars kept out of the view tree are the sheet's own.
    for (BaseEditSheetBorderBarView* bar : {topBorderView_.data(), bottomBorderView_.data()})
        if (bar && !bar->parent()) delete bar;
}

// ---------------------------------------------------------------- delegate

void EditSheetView::setEditSheetViewDelegate(QObject* delegate)
{
    delegate_ = delegate;
}

// A cast across from QObject to the delegate interface: null without a delegate or when the object
// does not implement the interface, so callers test the result.
EditSheetViewDelegate* EditSheetView::requiredDelegate() const
{
    return dynamic_cast<EditSheetViewDelegate*>(delegate_.data());
}

bool EditSheetView::delegateAnswers(const char* name, int parameterCount) const
{
    return respondsToInformalMethod(delegate_.data(), name, parameterCount);
}

// The return value tells whether the call was answered. Callers use it to tell a missing answer
// from an answer that holds an empty value.
bool EditSheetView::callDelegate(const char* name, const QVariantList& args, QVariant* result) const
{
    return callInformalMethod(delegate_.data(), name, args, result);
}

// This and the next two methods change nothing in the sheet. They pass the sheet, as a QObject
// pointer in a variant, and then the object to the delegate, which decides what happens.
void EditSheetView::requestSelectionOfObjct(const QVariant& object)
{
    callDelegate("editSheetViewRequestsSelectionOfObjct", {QVariant::fromValue(static_cast<QObject*>(this)), object});
}

void EditSheetView::requestEditForObject(const QVariant& object)
{
    callDelegate("editSheetViewRequestsEditForObject", {QVariant::fromValue(static_cast<QObject*>(this)), object});
}

void EditSheetView::didDeleteCurrentRootObject(const QVariant& object)
{
    callDelegate("editSheetViewDidDeleteCurrentRootObject", {QVariant::fromValue(static_cast<QObject*>(this)), object});
}

// Falls back to the standard user defaults in two cases: the delegate gives no answer, or its
// answer cannot be used as a key-value object. The result therefore does not depend on a delegate
// being set.
KeyValueCoding* EditSheetView::objectForPreferences() const
{
    QVariant answer;
    if (callDelegate("objectForSavingPreferences", {}, &answer)) {
        if (KeyValueCoding* object = kvcFromVariant(answer)) return object;
    }
    return UserDefaults::standardUserDefaults();
}

// ---------------------------------------------------------------- pages

void EditSheetView::rebuildWithRootObject(const QVariant& rootObject)
{
    // The request holds the object until it runs; a newer one replaces it.
    const QVariant object = EditSheetViewDetail::isNil(rootObject) ? QVariant() : rootObject;
    // The work waits for the run loop, so several calls in a row build one page, for the last
    // object. The null forms are folded into an invalid variant beforehand.
    RunLoop::main().performAfterDelay(this, EditSheetViewDetail::rebuildRequestKey, rebuildDelay,
                                      [this, object] { delayedRebuildWithRootObject(object); });
}

void EditSheetView::rebuildWithRootObject(const QVariant& rootObject, const QRectF& animateContentViewFromRect)
{
    // The rect is kept in a field and not in the request. It is read when the rebuild runs, so a
    // plain rebuild that replaces this request still starts from it.
    animationStartRect_ = animateContentViewFromRect;
    rebuildWithRootObject(rootObject);
}

QVariant EditSheetView::currentRootObject() const
{
    const EditSheetViewContentView* page = currentContentView_.data();
    return page ? page->rootObject() : QVariant();
}

void EditSheetView::currentRootObjectHasBecomeInvalid()
{
    // Takes the focus away from whatever view in the window has it. The page and its root object
    // stay until a rebuild or a teardown.
    if (auto* window = qobject_cast<Window*>(QWidget::window())) window->makeFirstResponder(nullptr);
}

void EditSheetView::tearDownCurrentContent()
{
    // Removes the page at once, without animation, placeholder or change of bars. The observers go
    // first, so that frame changes during the removal do not reach scrollViewFrameChanged, and the
    // fields are cleared before the deletes, so that nothing finds a dying page through them.
    ScrollView* scrollView = currentScrollView_.data();
    EditSheetViewContentView* page = currentContentView_.data();
    stopObservingScrollView();
    // Taken out first: the scroll view would delete a replaced document view.
    if (page) {
        page->removeFromSuperview();
        page->contentViewWillBeRemoved();
    }
    currentContentView_ = nullptr;
    currentScrollView_ = nullptr;
    delete page;
    if (scrollView) {
        scrollView->removeFromSuperview();
        delete scrollView;
    }
}

void EditSheetView::delayedRebuildWithRootObject(const QVariant& rootObject)
{
    using namespace EditSheetViewDetail;
    // 1-3: the old page and its scroll view leave the fields.
    QPointer<ScrollView> oldScrollView = currentScrollView_.data();
    startScrollViewRect_ = oldScrollView ? oldScrollView->frame() : QRectF();
    QPointer<EditSheetViewContentView> oldContentView = currentContentView_.data();
    // Has to be read while the old page still exists; it is invalid when there was none.
    previousRootObject_ = oldContentView ? oldContentView->rootObject() : QVariant();
    currentContentView_ = nullptr;
    if (oldScrollView) {
        // The token list belongs to one page at a time. It is emptied before the new page adds its
        // own two observers below.
        stopObservingScrollView();
        currentScrollView_ = nullptr;
    }

    // 4: the new page, or the placeholder state.
    if (!isNil(rootObject)) {
        // The placeholder leaves at once, while its arrival is delayed. A check still pending from
        // an earlier empty rebuild finds the new page and does nothing.
        removePlaceholder();
        ScrollView* scrollView = makeScrollView(bounds());
        currentScrollView_ = scrollView;
        auto* page = new EditSheetViewContentView(this, rootObject);
        // Scrolling moves the separators' opacity, and so does a page that
        // grows or shrinks under a resting scroll position.
        for (View* observed : {static_cast<View*>(scrollView->contentView()), static_cast<View*>(page)})
            scrollViewObservations_.append(NotificationCenter::defaultCenter().addObserver(
                this, observed == page ? frameDidChangeNotification : boundsDidChangeNotification,
                QVariant::fromValue(static_cast<QObject*>(observed)), [this](const Notification&) { scrollViewFrameChanged(); }));
        // Set before the page is installed, so that a notification raised by the installation
        // already finds the new page.
        currentContentView_ = page;
        scrollView->setDocumentView(page);
        if (oldContentView)
            addSubview(scrollView);
        else
            Platform::animator(this).addSubview(scrollView);   // the first page fades in
        // Gives the separators the opacity for the new page's scroll position; until now they had
        // that of the old one.
        scrollViewFrameChanged();
    } else {
        checkIfPlaceholderNecessary();
    }

    // 5-6: new bars; separators and snapshots above the new scroll view.
    resetBorderViews();
    // Runs after the new scroll view was added, since a newly added view would otherwise lie in
    // front of the separators and of snapshots still moving.
    reorderSubviews();

    // 7: the exchange.
    orderContentViewScrollViewIn(currentScrollView_.data(), oldScrollView.data());

    // 8: the old page unbinds and goes.
    if (oldContentView) {
        // If the exchange is animated, the picture of the old page has been taken by now, so the
        // live views can go. The page is detached before its scroll view is deleted, which keeps
        // it from being deleted twice.
        oldContentView->removeFromSuperview();
        oldContentView->contentViewWillBeRemoved();
        delete oldContentView.data();
    }
    if (oldScrollView) {
        oldScrollView->removeFromSuperview();
        delete oldScrollView.data();
    }

    // 9: the first rebuild is over.
    isFirstRebuild_ = false;
    // Also reached when the first rebuild had no object: the wheel stands for waiting, not for an
    // empty sheet. Later rebuilds find no spinner here.
    if (ProgressIndicator* spinner = progressIndicator_.data()) {
        spinner->stopAnimation();
        spinner->removeFromSuperview();
        delete spinner;
    }
}

ScrollView* EditSheetView::makeScrollView(const QRectF& frame) const
{
    // Created without a parent, so the caller has to add it to the view tree. The frame is
    // provisional, as layoutSubviews fits it between the bars.
    auto* scrollView = new ScrollView(frame);
    // Overlay scrollers: a page is as wide as the visible area, so a scroll
    // bar beside it would narrow the page each time it comes and goes.
    scrollView->setScrollerStyle(ScrollerStyle::Overlay);
    scrollView->setHasVerticalScroller(true);
    scrollView->setDrawsBackground(false);
    scrollView->setScrollerKnobStyle(ScrollerKnobStyle::Dark);
    return scrollView;
}

void EditSheetView::orderContentViewScrollViewIn(ScrollView* incoming, ScrollView* outgoing)
{
    using namespace EditSheetViewDetail;
    // With the preference off, the start rect is cleared and both pages take the branch without
    // snapshots below. The timer still runs and moves page and bars to their new frames.
    if (!UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("EditSheetView_AnimationsEnabled")))
        animationStartRect_ = QRectF();
    // At 1 the first layout puts everything in its final place. At 0 a movement already under way
    // starts over, using the timer that is running.
    progress_ = isFirstRebuild_ ? 1 : 0;
    // The new page starts in the frame of the old one and moves from there to the room its own
    // bars leave. With an old height of 500 and a new one of 400 it is 450 high halfway.
    startScrollViewRect_ = outgoing ? outgoing->frame() : bounds();
    if (!isFirstRebuild_ && !animationTimer_) startAnimationTimer();

    EditSheetViewContentView* page = currentContentView_.data();
    if (page) page->adjustFrameToRequiredSizeAndLayout();
    // Needed before the branch below, because this call computes targetScrollViewRect_, the final
    // rect of the incoming page.
    layoutSubviews();

    if (isZeroRect(animationStartRect_) || isFirstRebuild_) {
        if (incoming) incoming->setHidden(false);
        if (outgoing) outgoing->removeFromSuperview();
        if (page) page->setIsAnimating(false);
    } else {
        if (outgoing) {
            const QRectF from = outgoing->frame();
            // The old page leaves to the right by its own width: from x = 0 and width 300 it ends
            // at x = 300.
            orderOutScrollView(outgoing, from, from.translated(from.width(), 0));
        }
        if (incoming) animateScrollView(incoming, animationStartRect_, targetScrollViewRect_);
        // The rect serves one exchange; left set, it would make the next plain rebuild animate
        // from the same place.
        animationStartRect_ = QRectF();
        if (page) page->setIsAnimating(true);
    }
    // Noted last, after the page was built and the pictures were taken. The time spent on that
    // would otherwise count as progress in the next tick and cut off the start of the movement.
    if (!isFirstRebuild_) lastFireDate_ = RunLoop::main().now();
}

void EditSheetView::animateScrollView(ScrollView* scrollView, const QRectF& fromRect, const QRectF& finalRect)
{
    // Both rects are stored because layoutSubviews works out the snapshot's frame from them anew
    // in each pass.
    incomingSnapshotStartRect_ = VLDrawing_GeometryHelper::fittedRectInBounds(fromRect, finalRect.size());
    incomingSnapshotTargetRect_ = finalRect;
    // A rebuild during a running animation finds the snapshot of the page it replaces; without
    // this it would stay in the sheet.
    if (ImageView* old = incomingSnapshot_.data()) {
        old->removeFromSuperview();
        delete old;
    }
    // The picture is taken at the final size, so it shows the page as it will look at the end and
    // matches the live page that takes its place.
    scrollView->setFrame(finalRect);
    const QImage picture = scrollView->imageWithSubviews();
    auto* snapshot = new ImageView(fromRect);
    snapshot->setImageScaling(ImageScaling::AxesIndependently);
    snapshot->setImageAlignment(ImageAlignment::Center);
    snapshot->setImage(picture);
    snapshot->setAlphaValue(0);
    incomingSnapshot_ = snapshot;
    addSubview(snapshot);
    // The live page stays hidden until the animation ends.
    scrollView->setHidden(true);
}

void EditSheetView::orderOutScrollView(ScrollView* scrollView, const QRectF& fromRect, const QRectF& finalRect)
{
    // Takes the picture from the page's present frame, before the scroll view leaves the sheet.
    // The scroll view is only detached here; delayedRebuildWithRootObject deletes it afterwards.
    outgoingSnapshotStartRect_ = fromRect;
    outgoingSnapshotTargetRect_ = finalRect;
    if (ImageView* old = outgoingSnapshot_.data()) {
        old->removeFromSuperview();
        delete old;
    }
    const QImage picture = scrollView->imageWithSubviews();
    auto* snapshot = new ImageView(fromRect);
    snapshot->setImageScaling(ImageScaling::AxesIndependently);
    snapshot->setImageAlignment(ImageAlignment::Center);
    snapshot->setImage(picture);
    outgoingSnapshot_ = snapshot;
    addSubview(snapshot);
    scrollView->removeFromSuperview();
    reorderSubviews();
}

// ---------------------------------------------------------------- animation clock

void EditSheetView::startAnimationTimer()
{
    animationTimer_ = RunLoop::main().scheduleTimer(this, animationTimerInterval, true,
                                                    [this](Timer&) { scrollViewAnimationTimerFired(); });
}

void EditSheetView::stopAnimationTimer()
{
    // An empty animationTimer_ means that no animation runs. Other methods test it before starting
    // a timer, so it is reset along with the invalidation.
    if (animationTimer_) animationTimer_->invalidate();
    animationTimer_.reset();
}

void EditSheetView::scrollViewAnimationTimerFired()
{
    const double now = RunLoop::main().now();
    // Progress follows the elapsed time and not the number of ticks, so a late tick makes a larger
    // step and the duration stays the same. Without a previous date the tick adds nothing and just
    // notes the time.
    if (lastFireDate_) progress_ += float(animationSpeed * (now - *lastFireDate_));
    if (progress_ >= 1) {
        // Cut back to exactly 1, because the easing curve turns back beyond it. The layout below
        // then sees the finished state and removes the snapshots.
        progress_ = 1;
        stopAnimationTimer();
        lastFireDate_.reset();
    } else {
        lastFireDate_ = now;
    }
    layoutSubviews();
}

double EditSheetView::easedProgress(double progress)
{
    // Half a sine wave, slow at both ends: 0 gives 0, 0.25 gives about 0.15, 0.5 gives 0.5 and 1
    // gives 1.
    return 0.5 * (1 + std::sin(std::numbers::pi * progress - std::numbers::pi / 2));
}

// ---------------------------------------------------------------- border bars

void EditSheetView::resetBorderViews()
{
    // Deleted later: a bar asks for this from its own handlers.
    for (QPointer<BaseEditSheetBorderBarView>* slot : {&topBorderView_, &bottomBorderView_}) {
        // Since the bar lives on until the event loop deletes it, it is taken out and hidden at
        // once, and its slot is cleared so that a layout in between does not use it.
        if (BaseEditSheetBorderBarView* bar = slot->data()) {
            bar->removeFromSuperview();
            bar->hide();
            bar->deleteLater();
        }
        *slot = nullptr;
    }
    if (EditSheetViewDelegate* delegate = requiredDelegate()) {
        // The sheet deletes these bars at the next reset, so the delegate has to hand out a new
        // one each time, or null for no bar. They enter the view tree in layoutSubviews, once
        // their height is known.
        topBorderView_ = delegate->topBorderViewForEditSheetView(this);
        bottomBorderView_ = delegate->bottomBorderViewForEditSheetView(this);
    }
}

void EditSheetView::animateForChangedBorderBarViews()
{
    // Starts from where the page stands now, so a change in the middle of a movement does not make
    // it jump.
    progress_ = 0;
    ScrollView* scrollView = currentScrollView_.data();
    startScrollViewRect_ = scrollView ? scrollView->frame() : bounds();
    layoutSubviews();
    if (!animationTimer_) {
        // With no date the first tick just notes the time, so the pause since the last animation
        // does not count as progress.
        lastFireDate_.reset();
        startAnimationTimer();
    }
}

void EditSheetView::refreshScrollers(ScrollView* scrollView)
{
    // Both settings end up on. The vertical scroller is switched off in between so that switching
    // it on is a real change.
    scrollView->setAutohidesScrollers(false);
    scrollView->setAutohidesScrollers(true);
    scrollView->setHasVerticalScroller(false);
    scrollView->setHasVerticalScroller(true);
}

void EditSheetView::dropBarScrollView(QPointer<ScrollView>& barScrollView)
{
    ScrollView* scrollView = barScrollView.data();
    // layoutSubviews calls this in each pass for a bar that fits or is absent, so having no scroll
    // view is the normal case.
    if (!scrollView) return;
    // The bar is not the scroll view's to delete.
    if (View* document = scrollView->documentView()) {
        if (document == topBorderView_.data() || document == bottomBorderView_.data()) document->removeFromSuperview();
    }
    scrollView->removeFromSuperview();
    delete scrollView;
    barScrollView = nullptr;
}

void EditSheetView::layoutBar(BaseEditSheetBorderBarView* bar, QPointer<ScrollView>& barScrollView, qint64 required,
                              qint64 shown, qreal y, qreal width)
{
    // Expects a bar: the caller comes here with at least one point to show, which a missing bar
    // never has. Equal heights mean that the bar was not cut to a third of the sheet.
    if (shown == required) {
        // The bar fits: shown directly.
        dropBarScrollView(barScrollView);
        // The parent is changed only when it differs, as this runs on each tick of an animation.
        if (bar->superview() != this) {
            bar->removeFromSuperview();
            addSubview(bar);
        }
        bar->setFrame(QRectF(0, y, width, required));
        return;
    }
    // Taller than a third of the sheet: in a scroll view of its own.
    ScrollView* scrollView = barScrollView.data();
    if (scrollView) {
        refreshScrollers(scrollView);
    } else {
        scrollView = new ScrollView(QRectF(0, 0, 100, 100));
        scrollView->setScrollerStyle(ScrollerStyle::Overlay);
        scrollView->setDrawsBackground(false);
        scrollView->setHasVerticalScroller(true);
        scrollView->setScrollerKnobStyle(ScrollerKnobStyle::Dark);
        barScrollView = scrollView;
        addSubview(scrollView);
        scrollView->flashScrollers();
    }
    // A reset can put a new bar into a slot whose scroll view is still there; the new bar then
    // replaces the old document.
    if (scrollView->documentView() != bar) {
        bar->removeFromSuperview();
        scrollView->setDocumentView(bar);
    }
    // The scroll view gets the height shown, while the bar keeps its full height inside it, in
    // coordinates that start at 0. The difference is what can be scrolled.
    scrollView->setFrame(Drawing::integralRect(QRectF(0, y, width, shown)));
    bar->setFrame(QRectF(0, 0, width, required));
}

// ---------------------------------------------------------------- layout

void EditSheetView::layoutSubviews()
{
    using namespace EditSheetViewDetail;
    const QRectF b = bounds();
    const qreal width = b.width();
    const qreal height = b.height();
    // Without an area there is nothing to divide, and the last target rect stays as it is.
    if (width > 0 && height > 0) {
        // Frames follow the eased value e, opacities the linear value p.
        const double p = progress_;
        const double e = easedProgress(p);
        targetScrollViewRect_ = b;
        const qint64 w = qint64(width);

        BaseEditSheetBorderBarView* top = topBorderView_.data();
        BaseEditSheetBorderBarView* bottom = bottomBorderView_.data();
        qint64 t = 0;
        if (top) {
            top->layoutSubviewsForWidth(w);
            t = top->requiredHeightForWidth(w);
        }
        // In a sheet 600 high the limit is 200: a bar of 250 is shown at 200 and scrolls, a bar of
        // exactly 200 is shown whole. With the same limit below, the page keeps at least a third.
        const qint64 shownTop = double(t) > height / 3 ? qint64(height / 3) : t;
        qint64 u = 0;
        if (bottom) {
            bottom->layoutSubviewsForWidth(w);
            u = bottom->requiredHeightForWidth(w);
        }
        const qint64 shownBottom = double(u) > height / 3 ? qint64(height / 3) : u;

        // QRectF::setY moves the top edge and keeps the bottom, so it changes the height as well;
        // the height is therefore set afterwards from the full bounds. With 600 high and bars of
        // 50 and 30, setY(50) leaves 550 and the next line makes it 520.
        targetScrollViewRect_.setY(targetScrollViewRect_.y() + shownTop);
        targetScrollViewRect_.setHeight(b.height() - shownTop - shownBottom);

        // The frame for this moment. Bars and separators below are placed by it and not by the
        // target, so they stay attached to the page while it moves.
        const QRectF c = Drawing::integralRect(interpolated(startScrollViewRect_, targetScrollViewRect_, e));
        if (ScrollView* scrollView = currentScrollView_.data()) scrollView->setFrame(c);

        if (shownTop < 1) {
            topSeparator_->setHidden(true);
            // A bar scroll view left from a taller bar would cover the page.
            dropBarScrollView(topBorderViewScrollView_);
        } else {
            // The bar ends where the page begins. If the page starts at y = 0 and the bar is 50
            // high, the bar begins at -50 and slides in from above as the page moves down.
            layoutBar(top, topBorderViewScrollView_, t, shownTop, c.y() - shownTop, width);
            topSeparator_->setHidden(false);
        }
        if (shownBottom < 1) {
            bottomSeparator_->setHidden(true);
            dropBarScrollView(bottomBorderViewScrollView_);
        } else {
            layoutBar(bottom, bottomBorderViewScrollView_, u, shownBottom, c.y() + c.height(), width);
            bottomSeparator_->setHidden(false);
        }

        // Each separator is 10 high, 1 of it outside the page and 9 over it; the bottom one
        // mirrors the top one.
        topSeparator_->setFrame(QRectF(c.x(), c.y() - 1, c.width(), 10));
        bottomSeparator_->setFrame(QRectF(c.x(), c.y() + c.height() - 9, c.width(), 10));

        if (ImageView* outgoing = outgoingSnapshot_.data()) {
            outgoing->setFrame(interpolated(outgoingSnapshotStartRect_, outgoingSnapshotTargetRect_, e));
            outgoing->setAlphaValue(1 - p);
            // Reached in the last pass of the timer. Once the snapshot is deleted, later passes
            // skip this block.
            if (p >= 1) {
                outgoing->removeFromSuperview();
                delete outgoing;
            }
        }
        if (ImageView* incoming = incomingSnapshot_.data()) {
            incoming->setFrame(interpolated(incomingSnapshotStartRect_, incomingSnapshotTargetRect_, e));
            incoming->setAlphaValue(p);
            if (p >= 1) {
                incoming->removeFromSuperview();
                delete incoming;
                // The live scroll view was hidden by animateScrollView and followed the frames
                // unseen; it takes over as the picture goes, in the same pass, so that no gap
                // shows.
                if (ScrollView* scrollView = currentScrollView_.data()) {
                    scrollView->setHidden(false);
                    refreshScrollers(scrollView);
                }
                if (EditSheetViewContentView* page = currentContentView_.data()) {
                    // Laid out again at the final width before the page is told that the animation
                    // is over.
                    page->adjustFrameToRequiredSizeAndLayout();
                    page->setIsAnimating(false);
                }
                reorderSubviews();
            }
        }

        if (View* placeholder = currentPlaceholderView_.data()) {
            const QRectF room = b.adjusted(placeholderInset, placeholderInset, -placeholderInset, -placeholderInset);
            placeholder->setFrame(Drawing::integralRect(
                VLDrawing_GeometryHelper::fittedRectInBounds(room, placeholder->frame().size())));
        }
    }
    // Outside the size check, so the wheel is placed even while the sheet has no area.
    if (ProgressIndicator* spinner = progressIndicator_.data()) {
        // Centred at its own size: a wheel the height of the sheet says nothing more.
        spinner->sizeToFit();
        spinner->setFrame(Drawing::integralRect(
            VLDrawing_GeometryHelper::fittedRectInBoundsWithoutEnlarging(b, spinner->frame().size())));
    }
}

void EditSheetView::reorderSubviews()
{
    // Snapshots in front of everything, the separators in front of the rest.
    const auto rank = [](View* view) {
        if (qobject_cast<ImageView*>(view)) return 2;
        if (qobject_cast<EditSheetViewContentViewSeparator*>(view)) return 1;
        return 0;
    };
    // A negative result puts the first view earlier in the list, that is, further back. Bars, page
    // and placeholder share rank 0.
    sortSubviewsUsingFunction([&](View* a, View* b) { return rank(a) - rank(b); });
}

double EditSheetView::separatorAlphaForDistance(double distance)
{
    // 0 gives 0.4, 10 gives 0.7, and from 20 on the separator is opaque. Negative distances, as
    // when the page is shorter than the visible area, fade it further, down to 0.1 at -10.
    const double v = std::max(-10.0, distance);
    return v < 20 ? 0.4 + 0.6 * v / 20 : 1;
}

void EditSheetView::stopObservingScrollView()
{
    // Removed by token and not by observer, because the sheet's observer of its own frame has to
    // survive the change of pages.
    for (const quint64 token : std::as_const(scrollViewObservations_)) NotificationCenter::defaultCenter().removeObserver(token);
    scrollViewObservations_.clear();
}

void EditSheetView::scrollViewFrameChanged()
{
    ScrollView* scrollView = currentScrollView_.data();
    if (!scrollView) return;
    // The page hears of scrolling and of size changes through this call, before the separators are
    // updated.
    if (EditSheetViewContentView* page = currentContentView_.data()) page->visibleAreaDidChange();
    const QRectF clip = scrollView->contentView()->bounds();
    topSeparator_->setAlphaValue(separatorAlphaForDistance(clip.y()));
    const View* document = scrollView->documentView();
    const qreal documentHeight = document ? document->frame().height() : 0;
    // What is left below the visible part: a page 1000 high, scrolled to 490 in an area of 500,
    // has 10 left, which gives an opacity of 0.7.
    bottomSeparator_->setAlphaValue(separatorAlphaForDistance(documentHeight - (clip.y() + clip.height())));
}

void EditSheetView::frameDidChange()
{
    layoutSubviews();
}

// ---------------------------------------------------------------- placeholder

void EditSheetView::checkIfPlaceholderNecessary()
{
    RunLoop::main().performAfterDelay(this, EditSheetViewDetail::placeholderCheckKey, placeholderCheckDelay,
                                      [this] { delayedCheckIfPlaceholderNecessary(); });
}

void EditSheetView::delayedCheckIfPlaceholderNecessary()
{
    // A page may have been built during the delay; the placeholder is then not wanted.
    if (currentContentView_) return;
    QVariant answer;
    // Without an answer the present placeholder stays. An answer that is not a view, in contrast,
    // removes it.
    if (!callDelegate("placeholderViewForNoRootObject", {}, &answer)) return;
    auto* view = qobject_cast<View*>(answer.value<QObject*>());
    // The delegate may return the view already shown. It must not be removed then, since
    // removePlaceholder deletes it; for the same reason the sheet owns the view it is given.
    if (view != currentPlaceholderView_.data()) removePlaceholder();
    AnimationContext::beginGrouping();
    currentPlaceholderView_ = view;
    if (view && view->superview() != this) Platform::animator(this).addSubview(view);
    AnimationContext::endGrouping();
    layoutSubviews();
}

void EditSheetView::removePlaceholder()
{
    View* placeholder = currentPlaceholderView_.data();
    // Cleared before the removal, so that a layout it sets off does not place the view that is
    // going.
    currentPlaceholderView_ = nullptr;
    if (!placeholder) return;
    placeholder->removeFromSuperview();
    delete placeholder;
}

// ---------------------------------------------------------------- drawing and window

void EditSheetView::drawRect(const QRectF& /*dirtyRect*/)
{
    // Draws into the whole bounds whatever part is dirty, so the background is the same in partial
    // redraws. Outside a Window the pointer is null and the helper supplies the default colour.
    const auto* window = qobject_cast<const Window*>(QWidget::window());
    PathPaneBackgroundView::drawEditSheetViewBackgroundInRect(
        bounds(), NSWindowTintColorAdditions::tintColorIfAvailableOrDefaultColor(window));
}

void EditSheetView::tintColorDidChange()
{
    setNeedsDisplay(true);
}

bool EditSheetView::event(QEvent* event)
{
    // The base class handles the event first, so the window is compared after the change has taken
    // effect.
    const bool handled = View::event(event);
    // Qt tells a view that it moved into another window by a parent change
    // or, for views below the moved one, when shown.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        QWidget* now = QWidget::window();
        // Show events also come without a change of window; the comparison keeps them from
        // registering again.
        if (now != observedWindow_.data()) viewWillMoveToWindow(now);
    }
    return handled;
}

void EditSheetView::viewWillMoveToWindow(QWidget* newWindow)
{
    // Unregisters from the old window before the field is overwritten, as the field is the only
    // record of it.
    if (auto* old = qobject_cast<Window*>(observedWindow_.data()))
        NSWindowTintColorAdditions::unregisterForTintColorDidChangeNotificationWithTarget(old, this);
    observedWindow_ = newWindow;
    // QWidget::window returns the sheet itself while it has no parent, so the new window need not
    // be a Window; then there is no tint colour to follow.
    if (auto* window = qobject_cast<Window*>(newWindow)) {
        NSWindowTintColorAdditions::registerForTintColorDidChangeNotificationWithSelector(
            window, [this](const Notification&) { tintColorDidChange(); }, this);
    }
}

// --- Parts (out of line: their classes are only declared in the header)

BaseEditSheetBorderBarView* EditSheetView::topBorderView() const
{
    return topBorderView_.data();
}

BaseEditSheetBorderBarView* EditSheetView::bottomBorderView() const
{
    return bottomBorderView_.data();
}

// Null while the top bar fits into its third of the sheet or is absent; the same holds for the
// bottom one below.
Platform::ScrollView* EditSheetView::topBorderViewScrollView() const
{
    return topBorderViewScrollView_.data();
}

Platform::ScrollView* EditSheetView::bottomBorderViewScrollView() const
{
    return bottomBorderViewScrollView_.data();
}

Platform::ScrollView* EditSheetView::currentScrollView() const
{
    return currentScrollView_.data();
}

// Null before the first rebuild and while the sheet has no root object.
EditSheetViewContentView* EditSheetView::currentContentView() const
{
    return currentContentView_.data();
}

EditSheetViewContentViewSeparator* EditSheetView::topScrollViewSeparatorView() const
{
    return topSeparator_.data();
}

EditSheetViewContentViewSeparator* EditSheetView::bottomScrollViewSeparatorView() const
{
    return bottomSeparator_.data();
}

Platform::View* EditSheetView::currentPlaceholderView() const
{
    return currentPlaceholderView_.data();
}

// Null once the first rebuild has run.
Platform::ProgressIndicator* EditSheetView::firstRebuildProgressIndicator() const
{
    return progressIndicator_.data();
}

// Null except during an animated exchange, as is the outgoing snapshot below.
Platform::ImageView* EditSheetView::currentScrollViewAnimationPresetImageView() const
{
    return incomingSnapshot_.data();
}

Platform::ImageView* EditSheetView::currentOrderOutScrollViewAnimationPresetImageView() const
{
    return outgoingSnapshot_.data();
}

#include "moc_EditSheetView.cpp"
