/*
 * Builds the page of sections that an edit sheet shows for its root object, stacks them in rows
 * and draws the white sheet behind them. The delegate's class names become section views, which
 * are measured and placed by one routine, flow. Adjusting the frame measures first, sizes the page
 * to the scroll view's width and the height found, then places the sections if the width or a
 * height changed. A change of the scroll view's frame starts this again unless the page is
 * animating. A counter holds back adjusting while sections are exchanged. Before the page goes,
 * contentViewWillBeRemoved cuts the sections' links to sheet and page.
 */
#include "Classes/EditSheet/EditSheetViewContentView.h"

#include <QSet>

#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"

#include <QEvent>

#include <algorithm>
#include <cmath>

using namespace Platform;

namespace EditSheetViewContentViewDetail {

// Observers are matched by this string, so it has to equal the name under which views post their
// frame changes; otherwise the page would keep its old width without any error.
const QString frameDidChangeNotification = QStringLiteral("NSViewFrameDidChangeNotification");

} // namespace EditSheetViewContentViewDetail

// ---------------------------------------------------------------- creation

EditSheetViewContentView::EditSheetViewContentView(EditSheetView* editSheetView, const QVariant& rootObject)
    : View(QRectF(0, 0, 800, 800)), editSheetView_(editSheetView), rootObject_(rootObject)
{
    // Both margins come before resetContentViews, which already measures and lays out with them.
    sheetMargins_ = 14;
    contentSubViewMargins_ = 32;
    resetContentViews();
}

EditSheetViewContentView::~EditSheetViewContentView()
{
    // The observer block and the timer block both capture this, so both are cancelled before the
    // page's memory goes.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (makeFirstResponderTimer_) makeFirstResponderTimer_->invalidate();
    // Sections are Qt children and go with the page.
}

// The base class handles the event first, so the search for the enclosing scroll view runs once
// the new parent is in place.
bool EditSheetViewContentView::event(QEvent* event)
{
    const bool handled = View::event(event);
    if (event->type() == QEvent::ParentChange) viewDidMoveToSuperview();
    return handled;
}

// Moves the frame observation to the scroll view that now encloses the page. Dropping the old
// registration first keeps a page that is moved twice from being adjusted twice per change.
// Without a scroll view nothing is observed.
void EditSheetViewContentView::viewDidMoveToSuperview()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    observedScrollView_ = nullptr;
    if (ScrollView* scrollView = enclosingScrollView()) {
        observedScrollView_ = scrollView;
        NotificationCenter::defaultCenter().addObserver(
            this, EditSheetViewContentViewDetail::frameDidChangeNotification,
            QVariant::fromValue(static_cast<QObject*>(scrollView)),
            [this](const Notification&) { scrollViewFrameDidChange(); });
    }
}

// During an exchange the scroll view's frame may change at every step, and measuring the sections
// each time would be costly. setIsAnimating(false) does not make up for a skipped change; the new
// width is taken up at the next adjustment.
void EditSheetViewContentView::scrollViewFrameDidChange()
{
    if (!isAnimating_) adjustFrameToRequiredSizeAndLayout();
}

// ---------------------------------------------------------------- sections

BaseEditSheetContentSubView* EditSheetViewContentView::addContentSubViewWithClass(const QString& className)
{
    // The registry turns the name into a class object that creates the section with this page as
    // parent. An unknown name and a failed creation end alike: one log line per name, and null for
    // the caller to skip.
    const auto* cls = ClassRegistry::shared().classNamed<BaseEditSheetContentSubViewClass>(className);
    BaseEditSheetContentSubView* section = cls ? cls->createWithEditSheetView(editSheetView_.data(), this) : nullptr;
    if (!section) {
        // Once per name: a pane names its sections at every rebuild.
        static QSet<QString> reported;
        if (!reported.contains(className)) {
            reported.insert(className);
            Platform::logf(QStringLiteral("No edit sheet section class named %@"), className);
        }
        return nullptr;
    }
    // The order of this list is the order of the flow. Nothing is laid out here; the caller has to
    // adjust or lay out afterwards.
    contentSubViews_.append(section);
    addSubview(section);
    return section;
}

// Ignores null and sections that are not in this page's list. Deletion waits for the event loop,
// so a section may be removed from within one of its own handlers.
void EditSheetViewContentView::removeContentSubView(BaseEditSheetContentSubView* section)
{
    if (!section || !contentSubViews_.removeOne(section)) return;
    section->removeFromSuperview();
    section->deleteLater();
}

void EditSheetViewContentView::removeAllContentSubViews()
{
    while (!contentSubViews_.isEmpty()) removeContentSubView(contentSubViews_.last());
}

// Answers the first match in page order. With a class object a section of a derived class matches
// as well; without one the names must be equal.
BaseEditSheetContentSubView* EditSheetViewContentView::subViewWithClass(const QString& className) const
{
    for (BaseEditSheetContentSubView* section : contentSubViews_) {
        const ClassObject* cls = section->classObject();
        if (cls ? cls->isSubclassOfClass(className) : section->className() == className) return section;
    }
    return nullptr;
}

void EditSheetViewContentView::resetContentViews()
{
    removeAllContentSubViews();
    // With adjusting suspended, the sections are added without a measurement after each one; the
    // matching call below does it once for the whole page.
    suspendAdjustFrameToRequiredSizeAndLayout();
    QStringList classNames;
    EditSheetView* sheet = editSheetView_.data();
    if (sheet) {
        if (auto* delegate = dynamic_cast<EditSheetViewDelegate*>(sheet->editSheetViewDelegate()))
            classNames = delegate->contentSubViewClassNamesForEditSheetView(sheet);
    }
    bool first = true;
    for (const QString& className : std::as_const(classNames)) {
        BaseEditSheetContentSubView* section = addContentSubViewWithClass(className);
        if (!section) continue;
        // Only the first section that could be created decides the overlap, so an unknown name at
        // the head of the list does not count.
        if (first) negativeTopPadding_ = section->pageTopOverlapIfFirstContentSubView();
        first = false;
    }
    reenableAdjustFrameToRequiredSizeAndLayout();
    // Adjusting skips placement when width and heights equal the last ones, as happens when new
    // sections of the same classes replace the old. This call gives the new views their frames in
    // that case.
    layoutContentSubViews();
}

// The delegate's answer wins if it converts to a number and is not negative, so 0 is a valid
// override. Otherwise the section's own fraction applies.
float EditSheetViewContentView::percentageWithForContentSubView(BaseEditSheetContentSubView* section,
                                                                 qint64 width) const
{
    if (EditSheetView* sheet = editSheetView_.data()) {
        QVariant answer;
        if (sheet->callDelegate("overridePercentageWithOfContentSubViewClass", {section->className(), width}, &answer)) {
            bool ok = false;
            const float override = answer.toFloat(&ok);
            if (ok && override >= 0) return override;
        }
    }
    return section->percentageOfContentViewWidth(width);
}

// ---------------------------------------------------------------- flow

QRectF EditSheetViewContentView::rectForContent() const
{
    // The content is inset by two margins at either side, one outside the drawn sheet and one
    // within it. A page 800 wide with margin 14 leaves 800 - 56 = 744 points.
    const QRectF b = bounds();
    const qreal m = qreal(sheetMargins_);
    return QRectF(b.x() + 2 * m, b.y() + m + calculatedTopMargin_, b.width() - 4 * m, b.height() - m - calculatedTopMargin_);
}

// Fills rows from left to right and returns the height used, measured from the top of
// rectForContent. With place false it only measures and moves no section. The heights are keyed by
// class name.
qint64 EditSheetViewContentView::flow(bool place, QHash<QString, qint64>* heights)
{
    const QRectF r = rectForContent();
    const qreal width = r.width();
    // Without room nothing is asked: a section has no height for no width.
    if (!(width > 0) || contentSubViews_.isEmpty()) return 0;
    const qreal g = qreal(contentSubViewMargins_);
    const qint64 integerWidth = qint64(width);

    // Starting above the content rectangle lets the first section reach over the sheet's top edge
    // by negativeTopPadding_.
    qreal y = -qreal(negativeTopPadding_);
    qint64 rowHeight = 0;
    float remaining = 1;
    for (BaseEditSheetContentSubView* section : std::as_const(contentSubViews_)) {
        // Two halves at width 744 and gap 32: each share is 0.5 - 32/1488 = 0.4785, or 356 points.
        // The first takes 0.4785 + 0.0430 and leaves 0.4785, so the second just fits and starts at
        // 388, which is 356 + 32.
        const float f = percentageWithForContentSubView(section, integerWidth);
        // A section sharing a row gives up half a gap.
        const float share = f < 1 ? float(f - g / (2 * width)) : f;
        // The small tolerance keeps float rounding from pushing an exactly fitting section into a
        // new row.
        if (remaining - share < -0.0001f) {
            y += qreal(rowHeight) + g;
            rowHeight = 0;
            remaining = 1;
        }
        const qint64 w = std::llround(width * share);
        const qint64 h = section->requiredHeightForWidth(w);
        rowHeight = std::max(rowHeight, h);
        if (heights) heights->insert(section->className(), h);
        if (place) {
            const QRectF frame(std::round(r.x() + (1 - remaining) * width), std::round(r.y() + y), qreal(w), qreal(h));
            // Setting the frame comes first, because a section lays out its contents within its
            // new size. Sections already in place are left alone.
            if (frame != section->frame()) {
                section->setFrame(frame);
                section->layoutContentViews();
            }
        }
        // The gap is charged after every section. A full-width one leaves 0 - 32/744, about
        // -0.043, so whatever follows starts a new row.
        remaining = float(remaining - (share + g / width));
    }
    return qint64(std::llround(y)) + rowHeight;
}

qint64 EditSheetViewContentView::requiredHeight() const
{
    return requiredHeightAndFillHeightDictionary(nullptr);
}

qint64 EditSheetViewContentView::requiredHeightAndFillHeightDictionary(QHash<QString, qint64>* heights) const
{
    // The cast is needed because flow can also place sections; with place false it leaves their
    // frames untouched.
    return const_cast<EditSheetViewContentView*>(this)->flow(false, heights);
}

// Returns before the flag is set while the page has no width, so sections hear nothing of visible
// areas until they have been placed.
void EditSheetViewContentView::layoutContentSubViews()
{
    if (!(rectForContent().width() > 0)) return;
    flow(true, nullptr);
    hasLaidOutContentSubViews_ = true;
    // Sections that moved without being resized lay nothing out themselves.
    visibleAreaDidChange();
}

void EditSheetViewContentView::visibleAreaDidChange()
{
    if (!hasLaidOutContentSubViews_) return;
    for (BaseEditSheetContentSubView* section : std::as_const(contentSubViews_)) section->visibleAreaDidChange();
}

void EditSheetViewContentView::adjustFrameToRequiredSizeAndLayout()
{
    if (suspendAdjustCounter_ != 0) return;
    suspendAdjustCounter_ = 1;   // a nested call while adjusting returns at once

    const qint64 m = sheetMargins_;
    // An overlap of 40 with margin 14 gives 26 extra points. The content then starts at 14 + 26 =
    // 40, and the first section, placed 40 higher, begins exactly at the page's top instead of
    // being cut off.
    calculatedTopMargin_ = std::max<qint64>(0, negativeTopPadding_ - m);
    // The visible area's width is the clip view's, however narrow the page
    // is now (a page made before it had a scroll view has no width yet).
    const ScrollView* scrollView = enclosingScrollView();
    const qreal visibleWidth = scrollView ? scrollView->contentView()->bounds().width() : 0;
    // Kept from before the provisional frame below, since the later width comparison needs the
    // width of the last layout.
    const QRectF old = frame();
    // Whole points, but not through integralRect: that gives the zero rect
    // for an empty rect, and a page of no height yet still needs its width
    // for the flow below.
    setFrame(QRectF(0, 0, std::ceil(visibleWidth), std::ceil(old.height())));

    QHash<QString, qint64> heights;
    const qint64 required = requiredHeightAndFillHeightDictionary(&heights);
    // Of the four margins one lies above the content and three below it: with margin 14, 28 points
    // of paper under the last row and 14 of background under the sheet.
    const QRectF adjusted =
        Drawing::integralRect(QRectF(0, 0, visibleWidth, qreal(required + calculatedTopMargin_ + 4 * m)));
    if (adjusted != frame()) setFrame(adjusted);
    if (visibleWidth != old.width() || heights != lastAdjustFrameContentSubViewHeights_) layoutContentSubViews();
    lastAdjustFrameContentSubViewHeights_ = heights;

    if (auto* window = qobject_cast<Window*>(QWidget::window())) window->recalculateKeyViewLoop();
    // Counting down instead of storing 0 preserves a suspension that a section began during the
    // layout and has not ended yet.
    --suspendAdjustCounter_;
}

void EditSheetViewContentView::suspendAdjustFrameToRequiredSizeAndLayout()
{
    ++suspendAdjustCounter_;
}

// Calls nest, and only the one that brings the counter to 0 adjusts, which also covers requests
// dropped meanwhile. A surplus call is ignored, so the counter cannot go negative.
void EditSheetViewContentView::reenableAdjustFrameToRequiredSizeAndLayout()
{
    if (suspendAdjustCounter_ <= 0) return;
    if (--suspendAdjustCounter_ == 0) adjustFrameToRequiredSizeAndLayout();
}

// Accepts only views inside this page. The 10 extra points on each side keep the control off the
// edge of the visible area.
void EditSheetViewContentView::scrollViewToVisible(QWidget* view)
{
    if (!view || !isAncestorOf(view)) return;
    // Qt's rectangle of the control in the page, then the page's own space.
    const QRectF inPage(QPointF(view->mapTo(this, QPoint(0, 0))), QSizeF(view->size()));
    const QRectF rect = QRectF(boundsPointFromWidget(inPage.topLeft()), boundsPointFromWidget(inPage.bottomRight()))
                            .normalized()
                            .adjusted(-10, -10, 10, 10);
    scrollRectToVisible(rect);
}

// ---------------------------------------------------------------- first responder

void EditSheetViewContentView::setIsAnimating(bool animating)
{
    isAnimating_ = animating;
    updateFirstResponder();
}

// Starts the timer for the first section that offers a view. The handler does not clear
// makeFirstResponderTimer_, so later calls return at once and the focus is not taken a second
// time.
void EditSheetViewContentView::updateFirstResponder()
{
    if (isAnimating_ || makeFirstResponderTimer_) return;
    if (!UserDefaults::standardUserDefaults()->boolForKey(QStringLiteral("EditSheetViewAutomaticallySetFirstResponder")))
        return;
    for (BaseEditSheetContentSubView* section : std::as_const(contentSubViews_)) {
        if (QWidget* view = section->firstRespondsView()) {
            // The guarded pointer becomes null if the view is deleted before the timer fires,
            // which the handler checks for.
            QPointer<QWidget> target = view;
            makeFirstResponderTimer_ = RunLoop::main().scheduleTimer(
                this, makeFirstResponderDelay, false, [this, target](Timer&) { makeFirstResponderTimerFired(target); });
            return;
        }
    }
}

void EditSheetViewContentView::makeFirstResponderTimerFired(QWidget* view)
{
    auto* window = qobject_cast<Window*>(QWidget::window());
    if (!window) return;
    // The user has put the focus somewhere already.
    if (window->firstResponder() != window) return;
    // The view may have moved to another window during the delay; focus is given only within the
    // page's own window.
    if (view && view->window() == window) window->makeFirstResponder(view);
}

// ---------------------------------------------------------------- removal and events

void EditSheetViewContentView::contentViewWillBeRemoved()
{
    const QList<BaseEditSheetContentSubView*> sections = contentSubViews_;
    for (BaseEditSheetContentSubView* section : sections) section->setEditSheetView(nullptr);
    for (BaseEditSheetContentSubView* section : sections) section->setEditSheetViewContentView(nullptr);
    for (BaseEditSheetContentSubView* section : sections) section->contentSubViewWillBeRemoved();
}

// A click on the page outside its sections takes the focus away from the control being edited; one
// inside a section's frame changes nothing here.
void EditSheetViewContentView::mouseDown(const Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    for (const BaseEditSheetContentSubView* section : std::as_const(contentSubViews_))
        if (section->frame().contains(point)) return;
    if (auto* window = qobject_cast<Window*>(QWidget::window())) window->makeFirstResponder(nullptr);
}

// ---------------------------------------------------------------- drawing

void EditSheetViewContentView::drawRect(const QRectF& dirtyRect)
{
    const qreal m = qreal(sheetMargins_);
    QRectF r = bounds().adjusted(m, m, -m, -m);
    r.setY(r.y() + qreal(calculatedTopMargin_));   // keeps the bottom edge
    // Between the bowed edges the sheet is a white band with a line on
    // either side, pixel for pixel: a long page scrolled to its middle need
    // not trace the whole outline.
    const QRectF area = dirtyRect.adjusted(0, -8, 0, 8);
    // On a sheet from 14 to 1986, a dirty strip from 500 to 700 widens to 492 to 708 and takes
    // this short path. The 4 points keep clear of the curved edges, and the 8 put the band's ends
    // outside the strip.
    if (area.top() > r.y() + 4 && area.bottom() < r.y() + r.height() - 4) {
        BezierPath band;
        band.moveToPoint(QPointF(r.x() + 0.5, area.top()));
        band.lineToPoint(QPointF(r.x() + r.width() - 0.5, area.top()));
        band.lineToPoint(QPointF(r.x() + r.width() - 0.5, area.bottom()));
        band.lineToPoint(QPointF(r.x() + 0.5, area.bottom()));
        band.closePath();
        Colors::setFill(Colors::whiteColor());
        band.fill();
        // The sides are a path of their own because stroking the closed band would also draw lines
        // across its two ends.
        BezierPath sides;
        sides.moveToPoint(QPointF(r.x() + 0.5, area.top()));
        sides.lineToPoint(QPointF(r.x() + 0.5, area.bottom()));
        sides.moveToPoint(QPointF(r.x() + r.width() - 0.5, area.top()));
        sides.lineToPoint(QPointF(r.x() + r.width() - 0.5, area.bottom()));
        sides.setLineWidth(1);
        Colors::setStroke(Colors::colorWithCalibratedWhite(0, 0.2));
        sides.stroke();
        return;
    }
    // A sheet of paper: the top edge bows up, the bottom edge in.
    BezierPath path;
    path.moveToPoint(QPointF(r.x() + 0.5, r.y()));
    // Control points 3 higher than both ends raise the middle by three quarters of that, 2.25
    // points, which stays within the 4 points allowed for above.
    path.curveToPoint(QPointF(r.x() + r.width() - 0.5, r.y()), QPointF(r.x() + 0.1 * r.width(), r.y() - 3),
                      QPointF(r.x() + 0.9 * r.width(), r.y() - 3));
    path.lineToPoint(QPointF(r.x() + r.width() - 0.5, r.y() + r.height() + 1));
    path.curveToPoint(QPointF(r.x() + 0.5, r.y() + r.height() + 2),
                      QPointF(r.x() + 0.9 * r.width(), r.y() + r.height() - 2),
                      QPointF(r.x() + 0.1 * r.width(), r.y() + r.height() - 2));
    // Closing adds the left side. The fill comes before the stroke, so the white does not cover
    // the inner half of the line.
    path.closePath();
    Colors::setFill(Colors::whiteColor());
    path.fill();
    path.setLineWidth(1);
    Colors::setStroke(Colors::colorWithCalibratedWhite(0, 0.2));
    path.stroke();
}

// ---------------------------------------------------------------- separator

EditSheetViewContentViewSeparator::EditSheetViewContentViewSeparator(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
    // Clicks go to what lies beneath the strip.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void EditSheetViewContentViewSeparator::setIsFlippedVertically(bool flipped)
{
    if (isFlippedVertically_ == flipped) return;
    isFlippedVertically_ = flipped;
    setNeedsDisplay(true);
}

void EditSheetViewContentViewSeparator::drawRect(const QRectF& /*dirtyRect*/)
{
    // One point goes to the line and the rest to the shadow. At height 9 the line is at y 8 with
    // the shadow from 0 to 8; flipped, the line is at 0 and the shadow runs from 1 to 9.
    const qreal w = bounds().width();
    const qreal h = bounds().height();
    const QRectF lineRect = isFlippedVertically_ ? QRectF(0, 0, w, 1) : QRectF(0, h - 1, w, 1);
    const QRectF pictureRect = isFlippedVertically_ ? QRectF(0, 1, w, h - 1) : QRectF(0, 0, w, h - 1);
    const QString picture = isFlippedVertically_ ? QStringLiteral("PartialBottomShadow20") : QStringLiteral("PartialTopShadow20");

    const QColor edge = Colors::colorWithCalibratedWhite(0, 0.15);
    // The same colour at both ends lets the line fade from 0.75 alpha in the middle to 0.15 at
    // either side.
    Gradient({edge, Colors::colorWithCalibratedWhite(0, 0.75), edge}).drawInRect(lineRect, 0);
    Images::drawInRect(Images::imageNamed(picture), pictureRect, QRectF(), CompositingOperation::SourceOver, 0.1);
}

#include "moc_EditSheetViewContentView.cpp"
