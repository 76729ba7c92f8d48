/*
 * Puts an AppKit-style view tree on top of QWidget. Each view keeps a fractional frame (in its
 * superview's bounds space) and bounds of its own; transforms built from the two place the
 * integer-sized widget, convert coordinates and set up drawing. Changes made through Qt are read
 * back into the frame, and placing_ marks the view's own widget changes so that they are not
 * mistaken for those. Qt events become Event objects for overridable handlers, and passedOn_
 * decides whether Qt sees them as accepted. Tracking areas are judged apart from that, on cursor
 * moves and after geometry or visibility changes.
 */
#include "Platform/UI/View.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/ViewAnimation.h"
#include "Platform/UI/Window.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QHoverEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>

namespace Platform {

namespace ViewDetail {

// Rounds each edge on its own, so that neighbouring frames stay neighbours.
QRect pixelRect(const QRectF& r)
{
    // Adding 0.5 and flooring rounds halves upward for negative values too. Frames spanning 0 to
    // 10.5 and 10.5 to 21 become 0 to 11 and 11 to 21: widths 11 and 10, with neither gap nor
    // overlap.
    const int left = int(std::floor(r.left() + 0.5));
    const int top = int(std::floor(r.top() + 0.5));
    const int right = int(std::floor(r.right() + 0.5));
    const int bottom = int(std::floor(r.bottom() + 0.5));
    return QRect(left, top, right - left, bottom - top);
}

// AppKit's NSMouseInRect: the edge at max y is inside in an unflipped space,
// the one at min y in a flipped one.
bool mouseInRect(const QPointF& p, const QRectF& r, bool flipped)
{
    // One edge per axis is left out, so a point on the border between two neighbours belongs to
    // just one of them. For y from 0 to 10, an unflipped space takes 10 and refuses 0; a flipped
    // one does the reverse.
    if (p.x() < r.left() || p.x() >= r.right()) return false;
    return flipped ? (p.y() >= r.top() && p.y() < r.bottom()) : (p.y() > r.top() && p.y() <= r.bottom());
}

// One axis of the autoresizing rule.
void resizeAxis(qreal& position, qreal& size, qreal oldTotal, qreal newTotal, bool minFlexible,
                bool sizeFlexible, bool maxFlexible)
{
    // The change is shared among the flexible parts in proportion to their old lengths. Position
    // 10 and size 30 in a total of 100 growing to 160, with the min margin and the size flexible:
    // 60 is split 10 to 30, giving position 25 and size 75, and the max margin stays 60.
    const qreal delta = newTotal - oldTotal;
    const int flexibleParts = int(minFlexible) + int(sizeFlexible) + int(maxFlexible);
    if (delta == 0 || flexibleParts == 0) return;
    // A negative margin (a view hanging over the edge) counts as 0, so it takes no share and
    // cannot turn the proportions around.
    const qreal minPart = minFlexible ? std::max<qreal>(position, 0) : 0;
    const qreal sizePart = sizeFlexible ? std::max<qreal>(size, 0) : 0;
    const qreal maxPart = maxFlexible ? std::max<qreal>(oldTotal - position - size, 0) : 0;
    const qreal total = minPart + sizePart + maxPart;
    qreal minShare, sizeShare;
    if (total > 0) {
        minShare = delta * minPart / total;
        sizeShare = delta * sizePart / total;
    } else {
        // The flexible parts all have length 0, so there is no proportion to keep and each gets an
        // equal share. A view of size 0 whose size alone is flexible takes the whole change.
        minShare = minFlexible ? delta / flexibleParts : 0;
        sizeShare = sizeFlexible ? delta / flexibleParts : 0;
    }
    position += minShare;
    size = std::max<qreal>(size + sizeShare, 0);
}

double eventTimestamp()
{
    // The clock starts at the first call, so the result is in seconds since then and is good for
    // comparing events, not as a time of day.
    static QElapsedTimer clock = [] { QElapsedTimer t; t.start(); return t; }();
    return double(clock.elapsed()) / 1000.0;
}

std::optional<QPoint>& testCursor()
{
    // Handed out by reference so that setCursorPositionForTesting() can set it. While it holds a
    // value, cursorPosition() answers it and CursorWatcher ignores the real pointer.
    static std::optional<QPoint> position;
    return position;
}

// Views holding tracking areas, judged on every cursor move in the order
// they got their first area. A sheet holds thousands of them and views come
// and go by the hundred, so adding and removing one must not scan them all:
// each view's entry is keyed by its sequence number.
class TrackedViews {
public:
    void add(View* view)
    {
        // A view already listed keeps its number, and with it its place in the order.
        if (sequenceOf_.contains(view)) return;
        const quint64 sequence = ++lastSequence_;
        sequenceOf_.insert(view, sequence);
        views_.emplace(sequence, view);
    }
    void remove(const View* view)
    {
        const auto found = sequenceOf_.constFind(view);
        if (found == sequenceOf_.cend()) return;
        views_.erase(found.value());
        sequenceOf_.erase(found);
    }
    QList<QPointer<View>> views() const
    {
        // A copy of guarded pointers: handlers called while the caller walks the list may add,
        // remove or destroy views without disturbing the walk.
        QList<QPointer<View>> list;
        list.reserve(qsizetype(views_.size()));
        for (const auto& entry : views_) list.append(entry.second);
        return list;
    }

private:
    quint64 lastSequence_ = 0;
    // Keyed by bare address, so an entry must be gone before its view's memory can be reused; the
    // View destructor sees to that.
    QHash<const View*, quint64> sequenceOf_;
    std::map<quint64, QPointer<View>> views_;
};

TrackedViews& trackedViews()
{
    static TrackedViews views;
    return views;
}

// Sees every mouse move and crossing the windows receive (whether or not a
// widget tracks the mouse) and judges the tracking areas.
class CursorWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseMove:
        case QEvent::Enter:
        case QEvent::Leave:
            // Qt delivers a mouse move to the QWindow first and then to widgets; judging only at
            // the window avoids doing the work again for the same move.
            if (watched->isWindowType() && !testCursor()) View::cursorDidMove();
            break;
        default:
            break;
        }
        return false;
    }
};

void installCursorWatcher()
{
    static CursorWatcher* watcher = nullptr;
    // Without an application object nothing is installed, and the next addTrackingArea() tries
    // again.
    if (watcher || !qApp) return;
    watcher = new CursorWatcher;
    watcher->setParent(qApp);
    qApp->installEventFilter(watcher);
}

const QString frameDidChange = QStringLiteral("NSViewFrameDidChangeNotification");
const QString boundsDidChange = QStringLiteral("NSViewBoundsDidChangeNotification");

} // namespace ViewDetail

// --- TrackingArea -----------------------------------------------------------

std::shared_ptr<TrackingArea> TrackingArea::create(const QRectF& rect, quint64 options, QObject* owner,
                                                   const QVariantMap& userInfo)
{
    std::shared_ptr<TrackingArea> area(new TrackingArea);
    area->rect_ = rect;
    area->options_ = options;
    area->owner_ = owner;
    area->userInfo_ = userInfo;
    // The starting state decides the first event: an area assumed inside sends an exit if the
    // pointer turns out to be elsewhere, and any other area sends an entry if the pointer is
    // already in it.
    area->inside_ = (options & TrackingAssumeInside) != 0;
    return area;
}

// --- Construction -----------------------------------------------------------

View::View(const QRectF& frame, QWidget* parent)
    : QWidget(qobject_cast<View*>(parent) ? nullptr : parent),
      frame_(frame), bounds_(QPointF(0, 0), frame.size())
{
    // A View parent is withheld from the QWidget constructor, so that addSubview() below does the
    // whole attachment, with superview_, subviews_ and stacking kept in step.
    placing_ = true;
    QWidget::setGeometry(ViewDetail::pixelRect(frame_));
    placing_ = false;
    if (View* superview = qobject_cast<View*>(parent)) superview->addSubview(this);
}

View::~View()
{
    ViewDetail::trackedViews().remove(this);
    // The areas are shared and may outlive the view, so their way back to it is cut.
    for (const auto& area : std::as_const(trackingAreas_)) area->view_ = nullptr;
    // Qt deletes the children after this destructor; they must not reach back.
    for (View* subview : std::as_const(subviews_)) subview->superview_ = nullptr;
    subviews_.clear();
    if (superview_) superview_->subviews_.removeOne(this);
    superview_ = nullptr;
}

// --- Geometry ---------------------------------------------------------------

QRectF View::frame() const
{
    // Qt holds back the move and resize events of a hidden widget until it is shown, so a reader
    // cannot rely on them and compares the geometry itself.
    const_cast<View*>(this)->syncFrameFromQt();
    return frame_;
}

void View::setFrame(const QRectF& frame)
{
    // Taken first, so that the animation and the comparison below start from where the widget
    // really is.
    syncFrameFromQt();
    // A direct change ends the frame's animation (or starts an implicit one).
    if (ViewAnimation::viewWillSetFrame(this, frame)) return;
    if (frame != frame_) applyFrame(frame);
}

void View::setFrameOrigin(const QPointF& origin)
{
    syncFrameFromQt();
    setFrame(QRectF(origin, frame_.size()));
}

void View::setFrameSize(const QSizeF& size)
{
    syncFrameFromQt();
    setFrame(QRectF(frame_.topLeft(), size));
}

void View::applyFrame(const QRectF& frame)
{
    const QRectF old = frame_;
    // Autoresizing works in bounds units, because subview frames are expressed in them; the old
    // size must be read before it is overwritten.
    const QSizeF oldBoundsSize = bounds_.size();
    const bool sizeChanged = old.size() != frame.size();
    frame_ = frame;
    if (sizeChanged) {
        // The bounds follow the frame's size, keeping any scale they had.
        QSizeF boundsSize = frame.size();
        // A frame 100 by 50 with bounds 200 by 100 that grows to 150 by 50 gets bounds 300 by 100,
        // so one bounds unit still covers half a frame unit. An old frame with a zero side has no
        // scale to keep, and the bounds then simply take the frame's size.
        if (oldBoundsSize != old.size() && old.width() != 0 && old.height() != 0)
            boundsSize = QSizeF(frame.width() * oldBoundsSize.width() / old.width(),
                                frame.height() * oldBoundsSize.height() / old.height());
        bounds_.setSize(boundsSize);
    }
    // The widget must have its new height before the subviews are laid out, since the transform of
    // an unflipped view reads height().
    placeWidget();
    if (sizeChanged) {
        // Needed even for subviews whose frames stay as they are: in an unflipped view they are
        // measured from the bottom, so a new height moves their widgets.
        layoutSubviewWidgets();
        if (autoresizesSubviews_) resizeSubviewsWithOldSize(oldBoundsSize);
    }
    // Observers and the superview hear of the change only now, when this view and its subviews are
    // in their new places.
    postFrameChanged();
    trackingAreasNeedUpdate();
    if (superview_) superview_->subviewFrameDidChange(this);
}

void View::syncFrameFromQt()
{
    // The change comes from this class itself, and frame_ already holds the exact value behind the
    // rounded geometry.
    if (placing_) return;
    if (!superview_) {
        // Only a difference in whole pixels counts as a move. A frame at x 10.3 sits at pixel 10
        // and keeps its fraction until the widget is really somewhere else.
        const QRect g = geometry();
        if (ViewDetail::pixelRect(frame_) != g) applyFrame(QRectF(g));
        return;
    }
    // Someone moved the widget through Qt: take its place as the new frame.
    const QTransform toWidget = superview_->boundsToWidgetTransform();
    if (ViewDetail::pixelRect(toWidget.mapRect(frame_)) != geometry())
        applyFrame(toWidget.inverted().mapRect(QRectF(geometry())));
}

void View::placeWidget()
{
    const QRect target = superview_ ? ViewDetail::pixelRect(superview_->boundsToWidgetTransform().mapRect(frame_))
                                    : ViewDetail::pixelRect(frame_);
    // Leaving an unchanged widget alone spares Qt's move and resize handling.
    if (geometry() == target) return;
    placing_ = true;
    QWidget::setGeometry(target);
    placing_ = false;
}

void View::layoutSubviewWidgets()
{
    // The subviews' frames do not change here, only the pixels they fall on, so no frame notices
    // are sent.
    for (View* subview : std::as_const(subviews_)) subview->placeWidget();
}

void View::setBounds(const QRectF& bounds)
{
    if (bounds == bounds_) return;
    const QRectF old = bounds_;
    bounds_ = bounds;
    // Subview frames are fixed in bounds space, so moving or scaling the bounds shifts their
    // widgets; this is how scrolling takes effect.
    layoutSubviewWidgets();
    QWidget::update();
    boundsDidChange(old);
    if (postsBoundsChanged_)
        NotificationCenter::defaultCenter().postNotificationName(ViewDetail::boundsDidChange,
                                                                 QVariant::fromValue(static_cast<QObject*>(this)));
    trackingAreasNeedUpdate();
}

void View::setBoundsOrigin(const QPointF& origin)
{
    setBounds(QRectF(origin, bounds_.size()));
}

void View::setBoundsSize(const QSizeF& size)
{
    setBounds(QRectF(bounds_.topLeft(), size));
}

void View::boundsDidChange(const QRectF&) {}

void View::subviewFrameDidChange(View*) {}

QTransform View::boundsToWidgetTransform() const
{
    // A bounds side of 0 gives no usable ratio, so the scale falls back to 1.
    const qreal sx = bounds_.width() != 0 ? frame_.width() / bounds_.width() : 1;
    const qreal sy = bounds_.height() != 0 ? frame_.height() / bounds_.height() : 1;
    if (isFlipped()) return QTransform(sx, 0, 0, sy, -sx * bounds_.x(), -sy * bounds_.y());
    // Widget y runs downward while an unflipped view's y runs upward. With height 100, scale 1 and
    // bounds at 0, the point y 30 lands on widget y 70, and y 0 on the bottom edge at 100.
    return QTransform(sx, 0, 0, -sy, -sx * bounds_.x(), height() + sy * bounds_.y());
}

QPointF View::boundsPointFromWidget(const QPointF& point) const
{
    return boundsToWidgetTransform().inverted().map(point);
}

QTransform View::transformToSuperview() const
{
    const qreal sx = bounds_.width() != 0 ? frame_.width() / bounds_.width() : 1;
    const qreal sy = bounds_.height() != 0 ? frame_.height() / bounds_.height() : 1;
    // Bounds space to the frame's own space (origin at the frame's min corner).
    const QTransform toLocal(sx, 0, 0, sy, -sx * bounds_.x(), -sy * bounds_.y());
    if (superview_) {
        // Both spaces run the same way, so moving to the frame's origin is enough.
        if (superview_->isFlipped() == isFlipped())
            return toLocal * QTransform(1, 0, 0, 1, frame_.x(), frame_.y());
        // The y axes are opposed, so y is mirrored about the frame. For a frame from y 20 to 70,
        // local 0 goes to 70 and local 50 to 20.
        return toLocal * QTransform(1, 0, 0, -1, frame_.x(), frame_.bottom());
    }
    // No superview: through this widget's place in its window to the base space.
    const QWidget* top = QWidget::window();
    // Base space has its origin at the window's bottom left with y upward. An unflipped root view
    // 100 high, 40 below the top of a window 300 high, has its local y 0 at 300 - 40 - 100 = 160;
    // a flipped one has it at 260.
    const QPoint offset = top == this ? QPoint() : mapTo(top, QPoint(0, 0));
    const qreal windowHeight = top->height();
    if (isFlipped()) return toLocal * QTransform(1, 0, 0, -1, offset.x(), windowHeight - offset.y());
    return toLocal * QTransform(1, 0, 0, 1, offset.x(), windowHeight - offset.y() - height());
}

QTransform View::transformToBase() const
{
    QTransform t = transformToSuperview();
    // QTransform products apply the left factor first, so each outer step is multiplied on the
    // right.
    for (const View* v = superview_; v; v = v->superview_) t = t * v->transformToSuperview();
    return t;
}

QPointF View::convertPointFromView(const QPointF& point, const View* view) const
{
    // A null view stands for the window's base space, here and in the other conversions.
    const QPointF base = view ? view->transformToBase().map(point) : point;
    return transformToBase().inverted().map(base);
}

QPointF View::convertPointToView(const QPointF& point, const View* view) const
{
    const QPointF base = transformToBase().map(point);
    return view ? view->transformToBase().inverted().map(base) : base;
}

QRectF View::convertRectFromView(const QRectF& rect, const View* view) const
{
    const QRectF base = view ? view->transformToBase().mapRect(rect) : rect;
    return transformToBase().inverted().mapRect(base);
}

QRectF View::convertRectToView(const QRectF& rect, const View* view) const
{
    const QRectF base = transformToBase().mapRect(rect);
    return view ? view->transformToBase().inverted().mapRect(base) : base;
}

QSizeF View::convertSizeFromView(const QSizeF& size, const View* view) const
{
    // Converted as a rectangle, because mapRect() gives a positive width and height even when the
    // two spaces are flipped against each other.
    return convertRectFromView(QRectF(QPointF(), size), view).size();
}

QSizeF View::convertSizeToView(const QSizeF& size, const View* view) const
{
    return convertRectToView(QRectF(QPointF(), size), view).size();
}

QRectF View::visibleRect() const
{
    if (isHiddenOrHasHiddenAncestor()) return QRectF();
    QRectF visible = transformToBase().mapRect(bounds_);
    // Clipping happens in base space, where the bounds of all superviews can be compared; the
    // result is mapped back into this view's own units at the end.
    for (const View* v = superview_; v; v = v->superview_) visible &= v->transformToBase().mapRect(v->bounds_);
    if (visible.isEmpty()) return QRectF();
    return transformToBase().inverted().mapRect(visible);
}

// --- Hierarchy --------------------------------------------------------------

void View::addSubview(View* view)
{
    // isDescendantOf() also refuses a view that is an ancestor of this one, which would close the
    // tree into a loop.
    if (!view || view == this || isDescendantOf(view)) return;
    attachSubview(view, -1);
}

void View::addSubview(View* view, WindowOrderingMode place, View* relativeTo)
{
    if (!view || view == this || isDescendantOf(view)) return;
    // When a view only changes its place, it is taken out first so that the index fits the list
    // without it. Moving A above C in [A, B, C] leaves [B, C], finds C at 1, and inserts at 2 to
    // give [B, C, A].
    if (view->superview_ == this) subviews_.removeOne(view);
    qsizetype index = relativeTo ? subviews_.indexOf(relativeTo) : -1;
    // Without a known neighbour, Below means behind all the others and anything else in front:
    // subviews_ runs from back to front.
    if (index < 0) index = place == WindowOrderingMode::Below ? 0 : subviews_.size();
    else if (place != WindowOrderingMode::Below) ++index;
    attachSubview(view, index);
}

void View::attachSubview(View* view, qsizetype index)
{
    // The old window and scale are read before anything moves, since they decide below which hooks
    // are called.
    QWidget* const oldWindow = view->windowOfView();
    QWidget* const newWindow = windowAbove(this);
    const double oldScale = view->backingScaleFactor();
    // The "will" hooks run while the view is still in its old place. For a mere reordering this
    // one is skipped, though viewDidMoveToSuperview() is still called at the end.
    if (view->superview_ != this) view->viewWillMoveToSuperview(this);
    if (newWindow != oldWindow) view->sendWillMoveToWindow(newWindow);
    if (view->superview_) view->detachFromSuperview();
    // Checked after the hooks and the detaching, both of which can shorten the list the index was
    // worked out for.
    if (index < 0 || index > subviews_.size()) index = subviews_.size();
    const bool onTop = index == subviews_.size();
    subviews_.insert(index, view);
    view->superview_ = this;
    // Changing parents makes Qt hide the widget and may move it; placing_ keeps that out of
    // hidden_ and frame_.
    view->placing_ = true;
    view->QWidget::setParent(this);
    view->placing_ = false;
    view->placeWidget();
    // Qt leaves a reparented widget hidden, so it is shown again unless the view's own flag says
    // otherwise. The base class is called directly, as the flag does not change.
    if (!view->hidden_) view->QWidget::setVisible(true);
    // At the end of the list one raise is enough; anywhere else the whole stack is raised in
    // order.
    if (onTop) view->raise();
    else restackSubviews();
    view->trackingAreasNeedUpdate();
    if (newWindow != oldWindow && view->backingScaleFactor() != oldScale) view->sendDidChangeBackingProperties();
    view->viewDidMoveToSuperview();
}

void View::detachFromSuperview()
{
    if (!superview_) return;
    superview_->subviews_.removeOne(this);
    // The vacated area must be repainted, and geometry() is in the superview's coordinates only as
    // long as the widget is still its child.
    superview_->QWidget::update(geometry());
    superview_ = nullptr;
    placing_ = true;
    QWidget::setParent(nullptr);
    // Without a superview the frame is used as it is, with no bounds transform, just as
    // placeWidget() would do. The view now has no Qt parent that would delete it.
    QWidget::setGeometry(ViewDetail::pixelRect(frame_));
    placing_ = false;
}

void View::removeFromSuperview()
{
    if (!superview_) return;
    viewWillMoveToSuperview(nullptr);
    // The window hook is sent only when there is a window to leave, and before detaching, so that
    // handlers can still reach it.
    if (windowOfView()) sendWillMoveToWindow(nullptr);
    detachFromSuperview();
    viewDidMoveToSuperview();
}

void View::replaceSubview(View* oldView, View* newView)
{
    if (!oldView || oldView->superview_ != this || oldView == newView) return;
    // The new view goes in directly above the old one, which is removed afterwards, so it ends up
    // in the same place in the order. With a null new view this is a plain removal.
    if (newView && newView != this && !isDescendantOf(newView)) addSubview(newView, WindowOrderingMode::Above, oldView);
    oldView->removeFromSuperview();
}

QWidget* View::windowAbove(const QWidget* parent)
{
    if (!parent) return nullptr;
    QWidget* top = parent->window();
    // A detached tree of views is in no window, even though Qt treats its
    // root as a top-level widget.
    return qobject_cast<View*>(top) ? nullptr : top;
}

QWidget* View::windowOfView() const
{
    // Asked of the parent, because a view without one would answer itself as its window.
    return windowAbove(parentWidget());
}

void View::sendWillMoveToWindow(QWidget* newWindow)
{
    // The hook may destroy this view, after which its subview list must not be read.
    const QPointer<View> guard(this);
    viewWillMoveToWindow(newWindow);
    if (!guard) return;
    // A copy, since the hooks may add or remove subviews during the walk.
    const QList<View*> subviews = subviews_;
    for (View* subview : subviews) subview->sendWillMoveToWindow(newWindow);
}

void View::sendDidChangeBackingProperties()
{
    viewDidChangeBackingProperties();
    const QList<View*> subviews = subviews_;
    for (View* subview : subviews) subview->sendDidChangeBackingProperties();
}

double View::backingScaleFactor() const
{
    // The platform's own window can answer its own scale; in any other window Qt's ratio for the
    // widget is used.
    if (const auto* window = qobject_cast<const Window*>(QWidget::window())) return window->backingScaleFactor();
    return devicePixelRatioF();
}

QRectF View::convertRectToBacking(const QRectF& rect) const
{
    const QSizeF frameSize = frame_.size();
    const double sx = bounds_.width() > 0 ? frameSize.width() / bounds_.width() : 1;
    const double sy = bounds_.height() > 0 ? frameSize.height() / bounds_.height() : 1;
    // Only scales are applied; the origin is neither shifted nor flipped. With a frame twice the
    // size of the bounds and a backing scale of 2, a width of 10 becomes 40.
    const double scale = backingScaleFactor();
    return QRectF(rect.x() * sx * scale, rect.y() * sy * scale, rect.width() * sx * scale, rect.height() * sy * scale);
}

QRectF View::convertRectFromBacking(const QRectF& rect) const
{
    // The image of a unit square gives the scale of each axis; a scale of 0 cannot be undone and
    // gives an empty rectangle.
    const QRectF unit = convertRectToBacking(QRectF(0, 0, 1, 1));
    if (unit.width() <= 0 || unit.height() <= 0) return QRectF();
    return QRectF(rect.x() / unit.width(), rect.y() / unit.height(), rect.width() / unit.width(),
                  rect.height() / unit.height());
}

void View::sortSubviewsUsingFunction(const std::function<int(View* a, View* b)>& compare)
{
    if (!compare || subviews_.size() < 2) return;
    const QList<View*> before = subviews_;
    // A negative result puts a before b. Views that compare equal keep their order, and the
    // widgets are restacked only if the list really changed.
    std::stable_sort(subviews_.begin(), subviews_.end(), [&](View* a, View* b) { return compare(a, b) < 0; });
    if (subviews_ != before) restackSubviews();
}

void View::restackSubviews()
{
    // Each raise puts a widget on top of those before it, so the last subview ends up in front,
    // matching the order hitTest() relies on.
    for (View* subview : std::as_const(subviews_)) subview->raise();
}

bool View::isDescendantOf(const View* view) const
{
    for (const View* v = this; v; v = v->superview_)
        if (v == view) return true;
    return false;
}

// --- Autoresizing -----------------------------------------------------------

QRectF View::autoresizedFrame(const QRectF& frame, quint64 mask, const QSizeF& oldSize, const QSizeF& newSize)
{
    qreal x = frame.x(), y = frame.y(), w = frame.width(), h = frame.height();
    ViewDetail::resizeAxis(x, w, oldSize.width(), newSize.width(), mask & ViewMinXMargin, mask & ViewWidthSizable,
                           mask & ViewMaxXMargin);
    ViewDetail::resizeAxis(y, h, oldSize.height(), newSize.height(), mask & ViewMinYMargin,
                           mask & ViewHeightSizable, mask & ViewMaxYMargin);
    return QRectF(x, y, w, h);
}

void View::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    // Frame changes can run code that rearranges the tree, so a copy is walked and a subview that
    // has moved elsewhere is passed over.
    const QList<View*> subviews = subviews_;
    for (View* subview : subviews)
        if (subview->superview_ == this) subview->resizeWithOldSuperviewSize(oldSize);
}

void View::resizeWithOldSuperviewSize(const QSizeF& oldSize)
{
    if (!superview_ || autoresizingMask_ == ViewNotSizable) return;
    // The superview's bounds already have their new size when applyFrame() gets here, so only the
    // old one is passed in. Going through setFrame() carries the resizing on down the tree.
    setFrame(autoresizedFrame(frame_, autoresizingMask_, oldSize, superview_->bounds_.size()));
}

// --- Drawing ----------------------------------------------------------------

void View::drawRect(const QRectF&) {}

void View::setNeedsDisplay(bool flag)
{
    // Clearing the flag does not withdraw an update already asked of Qt; it only makes
    // displayIfNeeded() do nothing.
    needsDisplay_ = flag;
    if (flag) QWidget::update();
}

void View::setNeedsDisplayInRect(const QRectF& rect)
{
    needsDisplay_ = true;
    // The aligned rectangle grows outward to whole pixels, so that partly covered pixels are
    // redrawn too.
    QWidget::update(boundsToWidgetTransform().mapRect(rect).toAlignedRect());
}

void View::display()
{
    QWidget::repaint();
    // Cleared here as well as in paintEvent(), since Qt does not paint a widget that is not
    // visible.
    needsDisplay_ = false;
}

void View::displayIfNeeded()
{
    if (needsDisplay_) display();
}

void View::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    GraphicsContext context(&painter, isFlipped(), height());
    const qreal sx = bounds_.width() != 0 ? frame_.width() / bounds_.width() : 1;
    const qreal sy = bounds_.height() != 0 ? frame_.height() / bounds_.height() : 1;
    // Scaling first and translating second puts the translation in bounds units, so the bounds
    // origin lands on the view's corner and drawRect() works in bounds coordinates.
    painter.scale(sx, sy);
    painter.translate(-bounds_.x(), -bounds_.y());
    context.setBaseTransformToCurrent();
    const QRectF dirty = boundsToWidgetTransform().inverted().mapRect(QRectF(event->rect()));
    // Cleared before drawing, so that a drawRect() asking for another display keeps the flag set.
    needsDisplay_ = false;
    drawRect(dirty & bounds_);
}

void View::setHidden(bool hidden)
{
    if (hidden == hidden_) return;
    // Showing a widget without a parent would open it as a window of its own. Only the flag is
    // changed then, and attachSubview() shows the view later.
    if (parentWidget() || hidden) setVisible(!hidden);
    else hidden_ = hidden;
}

void View::setVisible(bool visible)
{
    if (placing_) {
        // Qt hides a created widget while it changes parents; not the view's own flag.
        QWidget::setVisible(visible);
        return;
    }
    // Qt's show() and hide() arrive here too, so hidden_ follows them as well as setHidden().
    const bool wasHidden = hidden_;
    hidden_ = !visible;
    QWidget::setVisible(visible);
    if (wasHidden != hidden_) trackingAreasNeedUpdate();
}

bool View::isHiddenOrHasHiddenAncestor() const
{
    // The views' own flags are read instead of Qt's isVisible(), which is also false when the
    // window has simply not been shown yet.
    for (const View* v = this; v; v = v->superview_)
        if (v->hidden_) return true;
    return false;
}

void View::setAlphaValue(qreal alpha)
{
    // A direct change ends the alpha's animation (or starts an implicit one).
    if (ViewAnimation::viewWillSetAlphaValue(this, alpha)) return;
    // Limited after the animation has been asked, so 1.5 counts as 1 and gives no signal when the
    // view is already opaque.
    alpha = std::clamp<qreal>(alpha, 0, 1);
    if (alpha == alphaValue_) return;
    alphaValue_ = alpha;
    if (alpha >= 1) {
        // A fully opaque view goes without an effect, which would have it drawn through an
        // offscreen pixmap; Qt deletes the old one.
        setGraphicsEffect(nullptr);
    } else {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect;
            setGraphicsEffect(effect);   // the widget owns it
        }
        effect->setOpacity(alpha);
    }
    emit alphaValueChanged(alpha);
}

// --- Snapshots --------------------------------------------------------------

QImage View::cacheDisplayInRect(const QRectF& rect)
{
    // The image has one pixel per bounds unit, whatever the view's scale or the screen's.
    const QSize size(int(std::lround(rect.width())), int(std::lround(rect.height())));
    // Negative sizes are raised to 0. An empty size makes a null image, which is returned before a
    // painter is opened on it.
    QImage image(size.expandedTo(QSize(0, 0)), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1);
    image.fill(Qt::transparent);
    if (image.isNull()) return image;
    const QRectF source = boundsToWidgetTransform().mapRect(rect);
    const QRect sourcePixels = ViewDetail::pixelRect(source);
    if (sourcePixels.isEmpty()) return image;
    QPainter painter(&image);
    // Fits the widget pixels to the image: a rectangle of 100 by 50 units that covers 200 by 100
    // pixels is drawn at 0.5.
    painter.scale(qreal(size.width()) / sourcePixels.width(), qreal(size.height()) / sourcePixels.height());
    // Only DrawChildren is given, without the window background, so pixels nobody draws stay
    // transparent.
    render(&painter, QPoint(0, 0), QRegion(sourcePixels), QWidget::DrawChildren);
    painter.end();
    return image;
}

QImage View::imageWithSubviews()
{
    return cacheDisplayInRect(bounds_);
}

// --- Events -----------------------------------------------------------------

View* View::hitTest(const QPointF& point)
{
    if (hidden_) return nullptr;
    const QTransform toSuper = transformToSuperview();
    // The point is in the superview's space, where the frame applies; for a root view it is in
    // base space, so the bounds are mapped there, and base space counts as unflipped.
    const QRectF area = superview_ ? frame_ : toSuper.mapRect(bounds_);
    if (!ViewDetail::mouseInRect(point, area, superview_ ? superview_->isFlipped() : false)) return nullptr;
    const QPointF local = toSuper.inverted().map(point);
    // Walked from the back of the list, so the frontmost subview under the point wins. If none
    // takes it, the view itself is hit.
    for (qsizetype i = subviews_.size() - 1; i >= 0; --i)
        if (View* hit = subviews_[i]->hitTest(local)) return hit;
    return this;
}

bool View::acceptsFirstMouse(const Event*) const { return false; }

// The event methods below clear passedOn_ before calling a handler and read it afterwards. An
// override that does not call passOn() therefore accepts the event; a passed on one is left
// unaccepted, and Qt offers it to the parent widget.
void View::mouseDown(const Event&) { passOn(); }
void View::mouseUp(const Event&) { passOn(); }
void View::mouseDragged(const Event&) { passOn(); }
void View::mouseMoved(const Event&) { passOn(); }
void View::rightMouseDown(const Event&) { passOn(); }
void View::rightMouseUp(const Event&) { passOn(); }
void View::rightMouseDragged(const Event&) { passOn(); }
void View::scrollWheel(const Event&) { passOn(); }
// These three pass nothing on: they are addressed to the owner of one tracking area, not routed up
// the tree.
void View::mouseEntered(const Event&) {}
void View::mouseExited(const Event&) {}
void View::cursorUpdate(const Event&) {}
void View::keyDown(const Event&) { passOn(); }
void View::keyUp(const Event&) { passOn(); }

void View::handlePress(QMouseEvent* event, bool secondOfDouble)
{
    const quint64 time = event->timestamp();
    // Quick presses of one button near the same spot count 1, 2, 3. If Qt reports a double click
    // that misses our limits, the count still goes up by one, or starts at 2 when this view has no
    // earlier press of that button to build on.
    const bool sameButton = event->button() == lastButton_ && clickCount_ > 0;
    const bool repeated = sameButton && time - lastPressTime_ <= quint64(QApplication::doubleClickInterval())
        && (event->position() - lastPressPosition_).manhattanLength() <= QApplication::startDragDistance();
    // A press Qt reported as a double click repeats the last one, whatever our own timing says.
    clickCount_ = repeated ? clickCount_ + 1 : (secondOfDouble ? (sameButton ? clickCount_ + 1 : 2) : 1);
    lastButton_ = event->button();
    lastPressTime_ = time;
    lastPressPosition_ = event->position();

    passedOn_ = false;
    // The handler may destroy this view (an action that rebuilds the views
    // around its button): nothing of it is read afterwards.
    const QPointer<View> alive(this);
    if (event->button() == Qt::LeftButton)
        mouseDown(Event::fromMouseEvent(EventType::LeftMouseDown, *event, this, clickCount_));
    else if (event->button() == Qt::RightButton)
        rightMouseDown(Event::fromMouseEvent(EventType::RightMouseDown, *event, this, clickCount_));
    else
        passedOn_ = true;
    // With the view gone, the test stops before reading passedOn_, and the event counts as
    // handled.
    event->setAccepted(alive.isNull() || !passedOn_);
}

void View::mousePressEvent(QMouseEvent* event)
{
    handlePress(event);
}

void View::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's widgets get this in place of the second press of a double click:
    // it is that press, with its click count.
    handlePress(event, true);
}

void View::mouseReleaseEvent(QMouseEvent* event)
{
    passedOn_ = false;
    const QPointer<View> alive(this);
    // The count of the press is kept, so the release of a double click carries 2 as well.
    if (event->button() == Qt::LeftButton)
        mouseUp(Event::fromMouseEvent(EventType::LeftMouseUp, *event, this, clickCount_));
    else if (event->button() == Qt::RightButton)
        rightMouseUp(Event::fromMouseEvent(EventType::RightMouseUp, *event, this, clickCount_));
    else
        passedOn_ = true;
    event->setAccepted(alive.isNull() || !passedOn_);
}

void View::mouseMoveEvent(QMouseEvent* event)
{
    passedOn_ = false;
    const QPointer<View> alive(this);
    // With several buttons held, the left one decides. A move without a button belongs to no click
    // and carries a count of 0; Qt sends such moves only to widgets that track the mouse.
    if (event->buttons() & Qt::LeftButton)
        mouseDragged(Event::fromMouseEvent(EventType::LeftMouseDragged, *event, this, clickCount_));
    else if (event->buttons() & Qt::RightButton)
        rightMouseDragged(Event::fromMouseEvent(EventType::RightMouseDragged, *event, this, clickCount_));
    else
        mouseMoved(Event::fromMouseEvent(EventType::MouseMoved, *event, this, 0));
    event->setAccepted(alive.isNull() || !passedOn_);
}

void View::wheelEvent(QWheelEvent* event)
{
    passedOn_ = false;
    const QPointer<View> alive(this);
    // Qt reports the Command key as ControlModifier on macOS. A purely horizontal turn has no
    // vertical step to magnify by and scrolls instead.
    if (magnifiesOnCommandScroll_ && (event->modifiers() & Qt::ControlModifier) && event->angleDelta().y() != 0)
        magnifyWithEvent(Event::magnifyEventFromWheel(*event, this));
    else
        scrollWheel(Event::fromWheelEvent(*event, this));
    event->setAccepted(alive.isNull() || !passedOn_);
}

void View::magnifyWithEvent(const Event&) { passOn(); }

bool View::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // Other gestures leave the switch and get Qt's usual handling.
        if (gesture->gestureType() != Qt::ZoomNativeGesture) break;
        // Up the superviews until one magnifies (the event is in window space).
        const Event magnify = Event::fromNativeGesture(*gesture, this);
        for (View* view = this; view; view = view->superview_) {
            view->passedOn_ = false;
            view->magnifyWithEvent(magnify);
            if (!view->passedOn_) {
                event->accept();
                return true;
            }
        }
        event->ignore();
        return false;
    }
    case QEvent::ScreenChangeInternal:
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    case QEvent::DevicePixelRatioChange:
#endif
        viewDidChangeBackingProperties();
        break;
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
        // Views with no rectangles and nothing stale are left out, so hovering does not touch a
        // cursor set by other means.
        if (!cursorRects_.isEmpty() || !cursorRectsValid_)
            applyCursorRectsAt(static_cast<QHoverEvent*>(event)->position());
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// MARK: Cursor rectangles

void View::takePartInCursorRects()
{
    // Hover events reach the view without turning on its mouse-moved events.
    if (!testAttribute(Qt::WA_Hover)) setAttribute(Qt::WA_Hover, true);
}

void View::addCursorRect(const QRectF& rect, const QCursor& cursor)
{
    takePartInCursorRects();
    cursorRects_.append({rect, cursor});
    // Marked as valid for the present bounds, or the next cursorForPoint() would throw the new
    // rectangle away and rebuild.
    cursorRectsValid_ = true;
    cursorRectsBounds_ = bounds();
    // The pointer may already rest inside the new rectangle, and no hover event would come until
    // it moves.
    const QPoint inside = mapFromGlobal(cursorPosition());
    if (this->rect().contains(inside)) applyCursorRectsAt(inside);
}

void View::discardCursorRects()
{
    cursorRects_.clear();
    // Only a cursor that came from a rectangle is taken back; one set directly on the widget
    // stays.
    if (cursorFromRects_) {
        unsetCursor();
        cursorFromRects_ = false;
    }
}

void View::invalidateCursorRects()
{
    takePartInCursorRects();
    // The old rectangles stay for now. The next lookup discards them and calls resetCursorRects(),
    // so repeated invalidation costs one rebuild.
    cursorRectsValid_ = false;
}

std::optional<QCursor> View::cursorForPoint(const QPointF& point)
{
    // Rectangles made for other bounds are stale as well.
    if (!cursorRectsValid_ || cursorRectsBounds_ != bounds()) {
        discardCursorRects();
        cursorRectsValid_ = true; // before asking, so addCursorRect does not ask again
        cursorRectsBounds_ = bounds();
        resetCursorRects();
    }
    // Searched from the end, so where rectangles overlap the one added last wins.
    for (qsizetype i = cursorRects_.size() - 1; i >= 0; --i)
        if (cursorRects_[i].rect.contains(point)) return cursorRects_[i].cursor;
    return std::nullopt;
}

void View::applyCursorRectsAt(const QPointF& widgetPoint)
{
    const std::optional<QCursor> cursor = cursorForPoint(boundsPointFromWidget(widgetPoint));
    if (cursor) {
        setCursor(*cursor);
        cursorFromRects_ = true;
    } else if (cursorFromRects_) {
        unsetCursor();
        cursorFromRects_ = false;
    }
}

void View::keyPressEvent(QKeyEvent* event)
{
    // As with the mouse, a key that is passed on stays unaccepted, and Qt tries the parent widget
    // next.
    passedOn_ = false;
    const QPointer<View> alive(this);
    keyDown(Event::fromKeyEvent(EventType::KeyDown, *event, this));
    event->setAccepted(alive.isNull() || !passedOn_);
}

void View::keyReleaseEvent(QKeyEvent* event)
{
    passedOn_ = false;
    const QPointer<View> alive(this);
    keyUp(Event::fromKeyEvent(EventType::KeyUp, *event, this));
    event->setAccepted(alive.isNull() || !passedOn_);
}

void View::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Does nothing for moves made by placeWidget(), which sets placing_; a layout or a direct
    // setGeometry() becomes the new frame here.
    syncFrameFromQt();
}

void View::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    syncFrameFromQt();
}

// --- Tracking areas ---------------------------------------------------------

void View::addTrackingArea(const std::shared_ptr<TrackingArea>& area)
{
    if (!area || trackingAreas_.contains(area)) return;
    area->view_ = this;
    trackingAreas_.append(area);
    // Has an effect only for the view's first area; the watcher after it is likewise installed
    // just once.
    ViewDetail::trackedViews().add(this);
    ViewDetail::installCursorWatcher();
}

void View::removeTrackingArea(const std::shared_ptr<TrackingArea>& area)
{
    if (!area || !trackingAreas_.removeOne(area)) return;
    // A judgeTrackingAreas() under way still holds this area in its copy and recognises by the
    // null view that it must be skipped.
    area->view_ = nullptr;
    if (trackingAreas_.isEmpty()) ViewDetail::trackedViews().remove(this);
}

void View::replaceBoundsTrackingArea(std::shared_ptr<TrackingArea>& area)
{
    if (area) removeTrackingArea(area);
    // The bounds given here are only a starting value: TrackingInVisibleRect makes judging use the
    // visible rectangle, so the area follows later resizing.
    area = TrackingArea::create(bounds(), TrackingMouseEnteredAndExited | TrackingActiveAlways | TrackingInVisibleRect,
                                this);
    addTrackingArea(area);
    // The pointer may already be inside, or have left while the view moved.
    const QPointF pointer = boundsPointFromWidget(mapFromGlobal(QPointF(cursorPosition())));
    // Brings the view's hover state up to date at once, with an empty event that carries no
    // location. The new area itself still counts as outside, so the next judgement with the
    // pointer inside sends mouseEntered() again; overrides must bear the repetition.
    if (bounds().contains(pointer) && !isHiddenOrHasHiddenAncestor())
        mouseEntered(Event());
    else
        mouseExited(Event());
}

void View::updateTrackingAreas() {}

void View::trackingAreasNeedUpdate()
{
    // The hook comes first so that a view can replace its areas before they are judged. The
    // subviews follow, because a change here can move them or alter what is visible of them.
    updateTrackingAreas();
    judgeTrackingAreas(true);
    const QList<View*> subviews = subviews_;
    for (View* subview : subviews) subview->trackingAreasNeedUpdate();
}

QPoint View::cursorPosition()
{
    const auto& test = ViewDetail::testCursor();
    return test ? *test : QCursor::pos();
}

void View::setCursorPositionForTesting(std::optional<QPoint> globalPosition)
{
    ViewDetail::testCursor() = globalPosition;
    // Setting a position acts like a real move and sends the events at once; clearing it only
    // returns to the real pointer.
    if (globalPosition) cursorDidMove();
}

void View::cursorDidMove()
{
    const QList<QPointer<View>> views = ViewDetail::trackedViews().views();
    for (const QPointer<View>& view : views)
        if (view) view->judgeTrackingAreas(false);
}

void View::judgeTrackingAreas(bool afterUpdate)
{
    if (trackingAreas_.isEmpty()) return;
    const QPointF widgetPoint = mapFromGlobal(QPointF(cursorPosition()));
    const QPointF local = boundsPointFromWidget(widgetPoint);
    const bool visible = !isHiddenOrHasHiddenAncestor();
    const QRectF visibleArea = visible ? visibleRect() : QRectF();
    const QPointF location = Event::baseLocation(this, widgetPoint);
    QWidget* top = QWidget::window();
    // The copy shares ownership, so areas stay alive and the walk stays sound while handlers add
    // or remove some.
    const QList<std::shared_ptr<TrackingArea>> areas = trackingAreas_;
    for (const std::shared_ptr<TrackingArea>& area : areas) {
        if (area->view_ != this) continue;   // removed by an earlier handler
        const QRectF rect = (area->options_ & TrackingInVisibleRect) ? visibleArea : area->rect_;
        // A hidden view counts as outside, so hiding it under the pointer sends the exit.
        const bool inside = visible && ViewDetail::mouseInRect(local, rect, isFlipped());
        const double time = ViewDetail::eventTimestamp();
        if (inside != area->inside_) {
            // Stored before the event goes out, so that a handler which causes another judgement
            // does not get the same event twice.
            area->inside_ = inside;
            if (area->options_ & TrackingMouseEnteredAndExited)
                dispatchToOwner(*area, Event::enterExitEvent(inside ? EventType::MouseEntered : EventType::MouseExited,
                                                             location, time, top, area.get()));
            if (inside && (area->options_ & TrackingCursorUpdate))
                dispatchToOwner(*area, Event::enterExitEvent(EventType::CursorUpdate, location, time, top, area.get()));
        } else if (inside && !afterUpdate && (area->options_ & TrackingMouseMoved)) {
            dispatchToOwner(*area, Event::enterExitEvent(EventType::MouseMoved, location, time, top, area.get()));
        }
    }
}

void View::dispatchToOwner(TrackingArea& area, const Event& event)
{
    QObject* owner = area.owner();
    if (!owner) return;
    // A view is called directly through its virtual handlers; any other object is called by name
    // through Qt's meta-object system below.
    if (View* view = qobject_cast<View*>(owner)) {
        switch (event.type()) {
        case EventType::MouseEntered: view->mouseEntered(event); break;
        case EventType::MouseExited: view->mouseExited(event); break;
        case EventType::CursorUpdate: view->cursorUpdate(event); break;
        case EventType::MouseMoved: view->mouseMoved(event); break;
        default: break;
        }
        return;
    }
    const char* name = nullptr;
    switch (event.type()) {
    case EventType::MouseEntered: name = "mouseEntered"; break;
    case EventType::MouseExited: name = "mouseExited"; break;
    case EventType::CursorUpdate: name = "cursorUpdate"; break;
    case EventType::MouseMoved: name = "mouseMoved"; break;
    default: return;
    }
    const QByteArray signature = QByteArray(name) + "(Platform::Event)";
    // Checked first because invokeMethod() prints a warning for a missing method. The owner needs
    // a slot or invokable method whose parameter type is spelled Platform::Event; a const
    // reference to it matches as well.
    if (owner->metaObject()->indexOfMethod(signature.constData()) < 0) return;
    QMetaObject::invokeMethod(owner, name, Qt::DirectConnection, Q_ARG(Platform::Event, event));
}

// --- Notifications ----------------------------------------------------------

void View::postFrameChanged()
{
    if (!postsFrameChanged_) return;
    NotificationCenter::defaultCenter().postNotificationName(ViewDetail::frameDidChange,
                                                             QVariant::fromValue(static_cast<QObject*>(this)));
}

// --- Scrolling --------------------------------------------------------------

ScrollView* View::enclosingScrollView() const
{
    // Starts at the superview, so a scroll view asked for its own answers the one around it, or
    // null.
    for (View* v = superview_; v; v = v->superview_)
        if (auto* scrollView = qobject_cast<ScrollView*>(v)) return scrollView;
    return nullptr;
}

void View::scrollPoint(const QPointF& point)
{
    for (View* v = superview_; v; v = v->superview_) {
        if (auto* clip = qobject_cast<ClipView*>(v)) {
            // Only the nearest clip view scrolls; the point is first converted into its
            // coordinates.
            clip->scrollToPoint(clip->convertPointFromView(point, this));
            return;
        }
    }
}

bool View::scrollRectToVisible(const QRectF& rect)
{
    ClipView* clip = nullptr;
    for (View* v = superview_; v && !clip; v = v->superview_) clip = qobject_cast<ClipView*>(v);
    if (!clip) return false;
    const QRectF target = clip->convertRectFromView(rect, this);
    const QRectF visible = clip->bounds();
    // With 0 to 100 visible, a target from 120 to 150 gives min(120, 50) = 50, just enough to show
    // its end. One from 120 to 300 does not fit and gives min(120, 200) = 120, so its start is
    // shown.
    QPointF origin = visible.topLeft();
    // Move as little as possible along each axis.
    if (target.left() < visible.left()) origin.setX(target.left());
    else if (target.right() > visible.right()) origin.setX(std::min(target.left(), target.right() - visible.width()));
    if (target.top() < visible.top()) origin.setY(target.top());
    else if (target.bottom() > visible.bottom()) origin.setY(std::min(target.top(), target.bottom() - visible.height()));
    if (origin == visible.topLeft()) return false;
    clip->scrollToPoint(origin);
    // The bounds are read again because the clip view has the last word on where it scrolls; the
    // answer is whether it really moved.
    return clip->bounds().topLeft() != visible.topLeft();
}

} // namespace Platform

#include "moc_View.cpp"
