/*
 * Translates between Qt's drag and drop events and the destination and source calls of views and
 * of widgets registered by hand. Incoming events pass through DraggingWidgets to
 * DraggingDispatcher, which picks a destination by position and pasteboard types, calls it and
 * turns its answer back into a Qt action. Outgoing drags go through runSession, which blocks until
 * the drag ends and then tells the source. The tracked drag, the running session and the widget
 * registry are program-wide statics, so one drag is followed at a time. DragTesting sends the same
 * Qt events by hand, and a test route makes runSession use them in place of QDrag.
 */
#include "Platform/UI/DragAndDrop.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/View.h"

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHash>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QWindow>

namespace Platform {

namespace DragAndDropDetail {

// The first number is 1 and none is given twice. runSession takes one for its session; track takes
// one for a drag that did not begin here and reuses the session's for one that did.
qint64 nextSequenceNumber()
{
    static qint64 last = 0;
    return ++last;
}

// Qt has no counterpart for generic, private and delete, so they fold into its move: copy with
// delete gives CopyAction and MoveAction. An empty mask gives no actions, which runSession
// refuses.
Qt::DropActions qtActionsForMask(DragOperation mask)
{
    Qt::DropActions actions;
    if (mask & DragOperationCopy) actions |= Qt::CopyAction;
    if (mask & (DragOperationMove | DragOperationGeneric | DragOperationPrivate | DragOperationDelete))
        actions |= Qt::MoveAction;
    if (mask & DragOperationLink) actions |= Qt::LinkAction;
    return actions;
}

// What a drag from another program allows, in AppKit's terms.
DragOperation maskForQtActions(Qt::DropActions actions)
{
    DragOperation mask = DragOperationNone;
    if (actions & Qt::CopyAction) mask |= DragOperationCopy;
    // A Qt move also allows generic, so that a destination answering generic is not masked down to
    // nothing in track.
    if (actions & Qt::MoveAction) mask |= DragOperationMove | DragOperationGeneric;
    if (actions & Qt::LinkAction) mask |= DragOperationLink;
    return mask;
}

DragOperation operationForQtAction(Qt::DropAction action)
{
    switch (action) {
    case Qt::CopyAction: return DragOperationCopy;
    case Qt::MoveAction:
    // With TargetMoveAction the target has removed the original itself; for the caller it is still
    // a move.
    case Qt::TargetMoveAction: return DragOperationMove;
    case Qt::LinkAction: return DragOperationLink;
    default: return DragOperationNone;
    }
}

// The Qt action that stands for a destination's answer, among those the drag
// allows; Qt refuses a drop whose action the drag does not allow.
Qt::DropAction qtActionForOperation(DragOperation operation, Qt::DropActions possible)
{
    if (operation == DragOperationNone) return Qt::IgnoreAction;
    if ((operation & DragOperationCopy) && (possible & Qt::CopyAction)) return Qt::CopyAction;
    if ((operation & (DragOperationMove | DragOperationGeneric | DragOperationPrivate | DragOperationDelete))
        && (possible & Qt::MoveAction))
        return Qt::MoveAction;
    if ((operation & DragOperationLink) && (possible & Qt::LinkAction)) return Qt::LinkAction;
    // The answer and the drag's actions have nothing in common here, so the first allowed action
    // in the order copy, move, link stands in. A link answer to a drag that allows just a move
    // becomes MoveAction; with nothing allowed the result is IgnoreAction.
    for (Qt::DropAction action : {Qt::CopyAction, Qt::MoveAction, Qt::LinkAction})
        if (possible & action) return action;
    return Qt::IgnoreAction;
}

// A drag from this program, delivered through DragTesting instead of QDrag:
// where it goes. Set by dragWithin while it moves the mouse.
struct TestRoute {
    QPointer<View> view;     // the point is in its bounds space, or
    QPointer<QWidget> widget; // in this widget's pixels
    QPointF point;
    // Set by runSession when it takes the route. A second drag started during the same test then
    // goes through QDrag, and pressAndDrag can tell that a drag began.
    bool used = false;
    DragOperation result = DragOperationNone; // how the drag ended
};

// Filled by pressAndDrag for the length of its mouse events. Handing out a reference lets
// runSession mark the route as used and write the result back into it.
std::optional<TestRoute>& testRoute()
{
    static std::optional<TestRoute> route;
    return route;
}

} // namespace DragAndDropDetail

// --- DraggingInfo -----------------------------------------------------------

DraggingInfo::DraggingInfo(const QMimeData* data, DragOperation mask, QObject* source, qint64 sequence)
    : pasteboard_(Pasteboard::pasteboardWithMimeData(data, Pasteboard::DragName)),
      mime_(data), mimeIdentity_(data), source_(source), mask_(mask), sequence_(sequence)
{
}

DraggingInfo::~DraggingInfo() = default;

const QMimeData* DraggingInfo::mimeData() const
{
    return mime_.data();
}

// Converted from the stored global position at each call, so it fits the window's place at that
// moment. Once the window is gone the answer is the origin.
QPointF DraggingInfo::draggingLocation() const
{
    QWidget* window = window_.data();
    if (!window) return QPointF();
    return Event::baseLocation(window, window->mapFromGlobal(global_));
}

// Without a view the location stays in window coordinates; the null second argument below marks
// the point as being in those.
QPointF DraggingInfo::draggingLocationInView(const View* view) const
{
    return view ? view->convertPointFromView(draggingLocation(), nullptr) : draggingLocation();
}

QPointF DraggingInfo::draggingLocationInWidget(const QWidget* widget) const
{
    return widget ? widget->mapFromGlobal(global_) : QPointF();
}

// --- DraggingDestination defaults ---------------------------------------------

DragOperation DraggingDestination::draggingEntered(DraggingInfo&) { return DragOperationNone; }
// Repeats the last answer, already masked by track, so a destination that implements just
// draggingEntered keeps its operation while the pointer moves.
DragOperation DraggingDestination::draggingUpdated(DraggingInfo& info) { return info.operation_; }
void DraggingDestination::draggingExited(DraggingInfo&) {}
// True by default, so the drop goes on to performDragOperation without an override. That one
// defaults to false, so a destination must override it to take anything.
bool DraggingDestination::prepareForDragOperation(DraggingInfo&) { return true; }
bool DraggingDestination::performDragOperation(DraggingInfo&) { return false; }
void DraggingDestination::concludeDragOperation(DraggingInfo&) {}

// --- The dispatcher -----------------------------------------------------------

// Turns the Qt drag events that reach views into destination calls. Qt sends
// them to the deepest widget accepting drops and moves between widgets with a
// leave and an enter; one state for the whole program decides which view is
// the destination, so that a change of Qt's receiver alone is no exit.
// Destinations are Views that registered types, and widgets registered
// through DraggingWidgets.
class DraggingDispatcher {
public:
    struct State {
        // Set while a destination takes part in a drag. It outlives Qt's changes of receiver;
        // track drops it when no destination is left, and drop and endDrag move it out.
        std::unique_ptr<DraggingInfo> info;
        // The view or widget last sent draggingEntered. It turns null by itself if that widget is
        // deleted during the drag.
        QPointer<QWidget> target;
        // A leave has come and no enter, move or drop since. track clears it, flushPendingLeave
        // acts on it.
        bool leavePending = false;
    };
    static State& state()
    {
        static State s;
        return s;
    }
    // Points at the session on runSession's stack, so it is non-null just while that call runs. It
    // serves both to refuse a second drag and to recognise our own drag when it comes back as Qt
    // events.
    static DraggingSession*& outgoing()
    {
        static DraggingSession* session = nullptr;
        return session;
    }
    struct Registered {
        // Not owned and not watched: it must live until the widget is unregistered or destroyed.
        DraggingDestination* destination = nullptr;
        QStringList types;
    };
    // Keyed by address. Entries leave on unregistering or through the destroyed signal, so a later
    // widget at the same address does not inherit one.
    static QHash<const QWidget*, Registered>& registered()
    {
        static QHash<const QWidget*, Registered> widgets;
        return widgets;
    }

    // Follows the pointer to event's position; answers whether a view takes
    // part (the drag then stays with Qt's receiver) and the operation.
    static bool track(QWidget* receiver, QDropEvent* event, bool updateSameTarget, DragOperation* operation);
    static void drop(QWidget* receiver, QDropEvent* event);
    static void leave();
    static void flushPendingLeave();
    static DragOperation runSession(QWidget* widget, const Pasteboard& pasteboard, const QImage& image,
                                    const QRectF& imageFrame, const QPointF& pointer, DragOperation mask,
                                    QObject* source);
    // The destination calls of a View or a registered widget; null for others.
    static DraggingDestination* destinationOf(QWidget* widget);
    static const QStringList* typesOf(QWidget* widget);

private:
    static QWidget* destinationAt(QWidget* window, const QPointF& global, const Pasteboard& pasteboard);
    static void endDrag(bool exit);
};

// A View answers for itself even if it was also registered through DraggingWidgets; the registry
// is asked for other widgets.
DraggingDestination* DraggingDispatcher::destinationOf(QWidget* widget)
{
    if (!widget) return nullptr;
    if (auto* view = qobject_cast<View*>(widget)) return view;
    auto it = registered().constFind(widget);
    return it == registered().constEnd() ? nullptr : it->destination;
}

// The pointer leads into the view or the registry, so use it before any call that could change a
// registration. Null means the widget is neither a View nor registered.
const QStringList* DraggingDispatcher::typesOf(QWidget* widget)
{
    if (auto* view = qobject_cast<View*>(widget)) return &view->draggedTypes_;
    if (registered().isEmpty()) return nullptr;
    auto it = registered().constFind(widget);
    return it == registered().constEnd() ? nullptr : &it->types;
}

// Climbs from the deepest widget under the point to the window and returns the first enabled one
// that registered a type on the pasteboard. Over a plain label inside a registered view, the label
// is passed by and the view is returned. A disabled widget is skipped, but its parents still get
// their chance.
QWidget* DraggingDispatcher::destinationAt(QWidget* window, const QPointF& global, const Pasteboard& pasteboard)
{
    if (!window) return nullptr;
    QWidget* widget = window->childAt(window->mapFromGlobal(global).toPoint());
    // childAt answers null where the window itself lies bare; the window may be a destination too.
    if (!widget) widget = window;
    QStringList present;
    bool typesRead = false;
    for (; widget; widget = widget->parentWidget()) {
        const QStringList* types = typesOf(widget);
        if (types && !types->isEmpty() && widget->isEnabled()) {
            // The pasteboard's types are read once, at the first candidate, so moves over widgets
            // without registered types cost no read.
            if (!typesRead) {
                present = pasteboard.types();
                typesRead = true;
            }
            for (const QString& type : *types)
                if (present.contains(type)) return widget;
        }
        // A dialog can have a parent widget in another window; stopping here keeps the drag out of
        // it.
        if (widget->isWindow()) break;
    }
    return nullptr;
}

void DraggingDispatcher::endDrag(bool exit)
{
    // The state is emptied before the destination is called, so a call back into the dispatcher
    // from draggingExited finds no drag to end a second time.
    State& s = state();
    std::unique_ptr<DraggingInfo> info = std::move(s.info);
    QPointer<QWidget> target = s.target;
    s.target = nullptr;
    s.leavePending = false;
    if (exit && target && info) destinationOf(target)->draggingExited(*info);
}

bool DraggingDispatcher::track(QWidget* receiver, QDropEvent* event, bool updateSameTarget, DragOperation* operation)
{
    State& s = state();
    // An event after a leave shows that the drag is still over one of our widgets; clearing the
    // flag turns the queued exit into nothing.
    s.leavePending = false;
    const QMimeData* data = event->mimeData();
    if (!data) return false;
    // The address of the mime data tells one drag from another; it is compared here, not followed.
    if (!s.info || s.info->mimeIdentity_ != data) {
        endDrag(true); // a new drag: the last one's end went unseen
        DraggingSession* session = outgoing();
        if (session && session->mime_ == data) {
            // Our own drag takes mask and source from the session, because Qt's actions have lost
            // detail: a mask of delete alone would come back from MoveAction as move and generic.
            s.info.reset(new DraggingInfo(data, session->mask_, session->source_.data(), session->sequence_));
            s.info->fromThisProgram_ = true;
        } else {
            s.info.reset(new DraggingInfo(data, DragAndDropDetail::maskForQtActions(event->possibleActions()),
                                          event->source(), DragAndDropDetail::nextSequenceNumber()));
        }
    }
    DraggingInfo& info = *s.info;
    // Kept in global coordinates because the receiver can change from event to event within one
    // drag.
    info.global_ = receiver->mapToGlobal(event->position());
    info.window_ = receiver->window();

    // The search starts at the window, not the receiver, so the destination stays the same when Qt
    // merely picks another receiver.
    QWidget* target = destinationAt(receiver->window(), info.global_, *info.pasteboard_);
    // A destination gets no more than the drag allows: with a copy mask, copy and move becomes
    // copy, and move alone becomes none.
    auto masked = [&info](DragOperation answer) { return answer & info.mask_; };
    // The old destination hears its exit before the new one hears its enter. The operation is
    // reset in between, so the new one does not find the old one's answer in info.
    if (target != s.target.data()) {
        if (QWidget* old = s.target.data()) {
            s.target = nullptr;
            destinationOf(old)->draggingExited(info);
        }
        info.operation_ = DragOperationNone;
        s.target = target;
        if (target) info.operation_ = masked(destinationOf(target)->draggingEntered(info));
    } else if (target && updateSameTarget) {
        info.operation_ = masked(destinationOf(target)->draggingUpdated(info));
    }
    // A destination may have gone while it was called.
    if (!s.target || !s.info) {
        s.info.reset();
        s.target = nullptr;
        return false;
    }
    *operation = s.info->operation_;
    return true;
}

void DraggingDispatcher::drop(QWidget* receiver, QDropEvent* event)
{
    DragOperation operation = DragOperationNone;
    // If the pointer reached a new destination since the last move, this sends it draggingEntered
    // first, so no destination is asked to perform without having been entered.
    const bool tracked = track(receiver, event, false, &operation);
    State& s = state();
    DragOperation performed = DragOperationNone;
    // Must be read before info is moved out of the state below.
    const bool fromThisProgram = tracked && s.info->fromThisProgram_;
    if (tracked) {
        // The drag ends here whatever the destination does.
        std::unique_ptr<DraggingInfo> info = std::move(s.info);
        QPointer<QWidget> target = s.target;
        s.target = nullptr;
        // A destination that offered no operation gets an exit in place of the drop, so it can
        // still take back its highlighting.
        if (operation == DragOperationNone) {
            destinationOf(target)->draggingExited(*info);
        } else if (destinationOf(target)->prepareForDragOperation(*info) && target
                   && destinationOf(target)->performDragOperation(*info)) {
            performed = operation;
            if (target) destinationOf(target)->concludeDragOperation(*info);
        }
    }
    // Hands runSession the exact operation, which a Qt action cannot carry: generic and move are
    // both MoveAction. None is recorded as well, meaning the drop landed here and was not taken.
    if (fromThisProgram && outgoing()) outgoing()->droppedHere_ = performed;
    event->setDropAction(DragAndDropDetail::qtActionForOperation(performed, event->possibleActions()));
    event->setAccepted(performed != DragOperationNone && event->dropAction() != Qt::IgnoreAction);
}

void DraggingDispatcher::leave()
{
    State& s = state();
    if (!s.info || s.leavePending) return;
    // Qt says leave both when the pointer leaves the window and when it only
    // passes to another widget, which then gets an enter at once; an exit is
    // sent only when no enter follows.
    s.leavePending = true;
    // Queued, so the enter that Qt sends right after the leave is handled first and can cancel it
    // through track.
    QMetaObject::invokeMethod(qApp, [] { flushPendingLeave(); }, Qt::QueuedConnection);
}

// Does nothing when the flag is clear, so it may run late from the queue or be called directly, as
// DragTesting does to get the exit before it returns.
void DraggingDispatcher::flushPendingLeave()
{
    if (state().leavePending) endDrag(true);
}

// --- View: destination ----------------------------------------------------------

void View::registerForDraggedTypes(const QStringList& types)
{
    // Adds to the types registered before; empty names and repeats are left out.
    for (const QString& type : types)
        if (!type.isEmpty() && !draggedTypes_.contains(type)) draggedTypes_.append(type);
    // Qt sends drag events to widgets that accept drops, so the flag follows whether there are
    // types.
    setAcceptDrops(!draggedTypes_.isEmpty());
}

void View::unregisterDraggedTypes()
{
    draggedTypes_.clear();
    setAcceptDrops(false);
}

void View::setDraggingDestinationDelegate(QObject* delegate)
{
    // The delegate must inherit both QObject and DraggingDestination for this cast to work. Any
    // other object is logged and dropped, and the view then answers for itself.
    if (delegate && !dynamic_cast<DraggingDestination*>(delegate)) {
        log(QStringLiteral("View: a dragging destination delegate must be a DraggingDestination: %1")
                .arg(QString::fromLatin1(delegate->metaObject()->className())));
        delegate = nullptr;
    }
    draggingDestinationDelegate_ = delegate;
}

namespace DragAndDropDetail {

// Null when there is no usable delegate or when the delegate is the view itself; without that
// second test the view's methods would forward to themselves without end.
DraggingDestination* forwardee(const View* view, QObject* delegate)
{
    auto* destination = dynamic_cast<DraggingDestination*>(delegate);
    return destination == static_cast<const DraggingDestination*>(view) ? nullptr : destination;
}

} // namespace DragAndDropDetail

// This and the five methods below ask the delegate first and fall back to the defaults. A subclass
// that overrides one bypasses the delegate unless it calls the View version.
DragOperation View::draggingEntered(DraggingInfo& info)
{
    if (auto* d = DragAndDropDetail::forwardee(this, draggingDestinationDelegate_)) return d->draggingEntered(info);
    return DraggingDestination::draggingEntered(info);
}

DragOperation View::draggingUpdated(DraggingInfo& info)
{
    if (auto* d = DragAndDropDetail::forwardee(this, draggingDestinationDelegate_)) return d->draggingUpdated(info);
    return DraggingDestination::draggingUpdated(info);
}

void View::draggingExited(DraggingInfo& info)
{
    if (auto* d = DragAndDropDetail::forwardee(this, draggingDestinationDelegate_)) d->draggingExited(info);
}

bool View::prepareForDragOperation(DraggingInfo& info)
{
    if (auto* d = DragAndDropDetail::forwardee(this, draggingDestinationDelegate_))
        return d->prepareForDragOperation(info);
    return DraggingDestination::prepareForDragOperation(info);
}

bool View::performDragOperation(DraggingInfo& info)
{
    if (auto* d = DragAndDropDetail::forwardee(this, draggingDestinationDelegate_))
        return d->performDragOperation(info);
    return DraggingDestination::performDragOperation(info);
}

void View::concludeDragOperation(DraggingInfo& info)
{
    if (auto* d = DragAndDropDetail::forwardee(this, draggingDestinationDelegate_)) d->concludeDragOperation(info);
}

// Views use the same entry points as registered widgets, so both kinds share one tracked drag and
// it can pass from one to the other.
void View::dragEnterEvent(QDragEnterEvent* event)
{
    DraggingWidgets::dragEnterEvent(this, event);
}

void View::dragMoveEvent(QDragMoveEvent* event)
{
    DraggingWidgets::dragMoveEvent(this, event);
}

void View::dragLeaveEvent(QDragLeaveEvent* event)
{
    DraggingWidgets::dragLeaveEvent(this, event);
}

void View::dropEvent(QDropEvent* event)
{
    DraggingWidgets::dropEvent(this, event);
}

// --- Widgets that are no View -------------------------------------------------

namespace DraggingWidgets {

// Replaces an earlier registration, where View's version adds to it; no usable type or no
// destination removes it. It does not switch on acceptDrops, and events reach the dispatcher
// through a receiver whose handlers call the functions below.
void registerForDraggedTypes(QWidget* widget, DraggingDestination* destination, const QStringList& types)
{
    if (!widget) return;
    QStringList kept;
    for (const QString& type : types)
        if (!type.isEmpty() && !kept.contains(type)) kept.append(type);
    auto& registered = DraggingDispatcher::registered();
    if (kept.isEmpty() || !destination) {
        registered.remove(widget);
        return;
    }
    const bool known = registered.contains(widget);
    registered.insert(widget, DraggingDispatcher::Registered{destination, kept});
    if (!known) {
        // Used as a hash key and never followed, since the widget is already being destroyed when
        // the signal arrives.
        const QWidget* key = widget;
        QObject::connect(widget, &QObject::destroyed, qApp, [key] { DraggingDispatcher::registered().remove(key); });
    }
}

void unregisterDraggedTypes(QWidget* widget)
{
    DraggingDispatcher::registered().remove(widget);
}

// An unregistered widget gives an empty list, from the default value of the lookup.
QStringList registeredDraggedTypes(const QWidget* widget)
{
    return DraggingDispatcher::registered().value(widget).types;
}

void dragEnterEvent(QWidget* receiver, QDragEnterEvent* event)
{
    DragOperation operation = DragOperationNone;
    // Accepted while a destination takes part, even with no operation yet,
    // so that Qt keeps sending the moves it may change its mind on. Qt
    // follows every enter with a move, which brings the update.
    if (DraggingDispatcher::track(receiver, event, false, &operation)) {
        event->setDropAction(DragAndDropDetail::qtActionForOperation(operation, event->possibleActions()));
        event->accept();
    } else {
        // Ignoring the enter lets Qt offer it to the parent widgets.
        event->ignore();
    }
}

void dragMoveEvent(QWidget* receiver, QDragMoveEvent* event)
{
    DragOperation operation = DragOperationNone;
    const bool tracked = DraggingDispatcher::track(receiver, event, true, &operation);
    const Qt::DropAction action = DragAndDropDetail::qtActionForOperation(operation, event->possibleActions());
    event->setDropAction(action);
    // Stricter than the enter: without an operation the move is refused, so the user sees that a
    // drop would do nothing here. The destination stays tracked and can answer differently on the
    // next move.
    event->setAccepted(tracked && action != Qt::IgnoreAction);
}

// The receiver is not needed, because the dispatcher keeps one destination for the whole program.
void dragLeaveEvent(QWidget*, QDragLeaveEvent* event)
{
    DraggingDispatcher::leave();
    event->accept();
}

void dropEvent(QWidget* receiver, QDropEvent* event)
{
    DraggingDispatcher::drop(receiver, event);
}

// imageFrame and pointer are both in the widget's pixels. Blocks until the drag has ended and
// answers the operation performed, none if it was refused or cancelled.
DragOperation beginDraggingSession(QWidget* widget, const Pasteboard& pasteboard, const QImage& image,
                                   const QRectF& imageFrame, const QPointF& pointer, DragOperation mask,
                                   QObject* source)
{
    if (!widget) return DragOperationNone;
    return DraggingDispatcher::runSession(widget, pasteboard, image, imageFrame, pointer, mask, source);
}

} // namespace DraggingWidgets

// --- View: source -------------------------------------------------------------

DragOperation View::beginDraggingSession(const Pasteboard& pasteboard, const QImage& image, const QRectF& imageFrame,
                                         const Event& event, DragOperation mask, QObject* source)
{
    // From window coordinates to the view's bounds and on to widget pixels, the space runSession
    // expects; the image frame starts in bounds and needs just the last step.
    const QPointF pointer = widgetPointFromBounds(convertPointFromView(event.locationInWindow(), nullptr));
    const QRectF pixels = boundsToWidgetTransform().mapRect(imageFrame);
    return DraggingDispatcher::runSession(this, pasteboard, image, pixels, pointer, mask, source);
}

DragOperation DraggingDispatcher::runSession(QWidget* widget, const Pasteboard& pasteboard, const QImage& image,
                                             const QRectF& imageFrame, const QPointF& pointer, DragOperation mask,
                                             QObject* source)
{
    if (outgoing()) {
        log(QStringLiteral("View: a drag is already running; another cannot begin"));
        return DragOperationNone;
    }
    const Qt::DropActions actions = DragAndDropDetail::qtActionsForMask(mask);
    if (!actions || pasteboard.types().isEmpty()) {
        log(QStringLiteral("View: a drag needs items and an operation"));
        return DragOperationNone;
    }

    DraggingSession session;
    std::unique_ptr<QMimeData> data(pasteboard.copyMimeData());
    // Kept for track to compare with the event's data. The address stays the same when ownership
    // passes to QDrag below.
    session.mime_ = data.get();
    session.pasteboard_ = Pasteboard::pasteboardWithMimeData(data.get(), Pasteboard::DragName);
    session.source_ = source;
    session.mask_ = mask;
    session.sequence_ = DragAndDropDetail::nextSequenceNumber();
    // Must be set before the first drag event is sent, or track would take the drag for one from
    // another program.
    outgoing() = &session;
    // The widget may go while the drag runs (a drop that rebuilds the list).
    const QPointer<QWidget> alive(widget);
    QWidget* top = widget->window();
    const QPointer<QWidget> topAlive(top);

    QPointF endGlobal;
    Qt::DropAction result = Qt::IgnoreAction;
    RunLoop::main().flushEndOfPass();
    // Matched by leaveModal after the drag; keep returns out of the lines between them.
    RunLoop::main().enterModal();
    auto& route = DragAndDropDetail::testRoute();
    const bool tested = route && !route->used;
    if (tested) {
        route->used = true;
        DragTesting::Point to{route->view.data(), route->point, route->view ? nullptr : route->widget.data()};
        QWidget* toWidget = to.view ? static_cast<QWidget*>(to.view) : to.widget;
        // If the route's destination is already gone, nothing is sent and the drag ends with no
        // operation.
        if (toWidget) {
            endGlobal = to.view ? to.view->mapToGlobal(to.view->widgetPointFromBounds(to.point))
                                : toWidget->mapToGlobal(to.point);
            const DragOperation performed = DragTesting::drag(*data, {to}, mask, DragTesting::End::Drop);
            result = DragAndDropDetail::qtActionForOperation(performed, actions);
        }
    } else {
        auto* drag = new QDrag(source ? source : widget); // Qt deletes it after exec
        // QDrag takes over the data, so data is empty from here on. On the test path it stays
        // owned by this function.
        drag->setMimeData(data.release());
        if (!image.isNull() && !imageFrame.isEmpty()) {
            drag->setPixmap(QPixmap::fromImage(image.scaled(imageFrame.size().toSize(), Qt::IgnoreAspectRatio,
                                                            Qt::SmoothTransformation)));
            // The pointer's offset within the image, so the image does not jump when the drag
            // starts: a frame at (10, 20) and a pointer at (25, 32) give (15, 12).
            drag->setHotSpot((pointer - imageFrame.topLeft()).toPoint());
        }
        result = drag->exec(actions, actions & Qt::MoveAction ? Qt::MoveAction : Qt::CopyAction);
        // exec does not say where the drag ended, so the cursor's position is taken.
        endGlobal = QPointF(View::cursorPosition());
    }
    RunLoop::main().leaveModal();
    // Cleared before the source hears of the end, so the source may begin another drag from that
    // call.
    outgoing() = nullptr;

    // A drop on one of our views tells the exact operation; elsewhere Qt's
    // action stands for it.
    const DragOperation operation =
        session.droppedHere_ ? *session.droppedHere_ : (DragAndDropDetail::operationForQtAction(result) & mask);
    // The window may have closed during the drag; the source then gets the origin.
    const QPointF endPoint = topAlive ? Event::baseLocation(top, top->mapFromGlobal(endGlobal)) : QPointF();
    if (tested && route) route->result = operation;
    if (auto* sourceObject = dynamic_cast<DraggingSource*>(source))
        sourceObject->draggingSessionEndedAtPoint(session, endPoint, operation);
    return operation;
}

// --- DragTesting -----------------------------------------------------------------

namespace DragTesting {

// Plays a whole drag along the path through real Qt events, without the platform's drag loop.
// Steps without a widget or window handle are skipped, and with none left the answer is none.
DragOperation drag(const QMimeData& data, const QList<Point>& path, DragOperation mask, End end)
{
    const Qt::DropActions actions = DragAndDropDetail::qtActionsForMask(mask);
    QPointer<QWindow> current;
    QPoint position;
    Qt::DropAction lastAccepted = Qt::IgnoreAction;
    // What the platform sends for each position (as Qt's own drag handling
    // does): an enter on reaching a window, then a move carrying the last
    // accepted action.
    for (const Point& step : path) {
        QWidget* stepWidget = step.view ? static_cast<QWidget*>(step.view) : step.widget;
        if (!stepWidget) continue;
        QWidget* top = stepWidget->window();
        top->winId(); // makes the window's handle
        QWindow* window = top->windowHandle();
        if (!window) continue;
        const QPointF global = step.view ? step.view->mapToGlobal(step.view->widgetPointFromBounds(step.point))
                                         : step.widget->mapToGlobal(step.point);
        position = window->mapFromGlobal(global.toPoint());
        if (window != current) {
            // An action accepted in one window says nothing about the next, so each window starts
            // from none.
            lastAccepted = Qt::IgnoreAction;
            if (current) {
                QDragLeaveEvent leave;
                QCoreApplication::sendEvent(current, &leave);
            }
            current = window;
            QDragEnterEvent enter(position, actions, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(window, &enter);
            if (enter.isAccepted() && enter.dropAction() != Qt::IgnoreAction) lastAccepted = enter.dropAction();
        }
        QDragMoveEvent move(position, actions, &data, Qt::LeftButton, Qt::NoModifier);
        // The move arrives already accepted with the previous action, so a receiver that leaves
        // the event alone keeps its earlier answer.
        if (lastAccepted != Qt::IgnoreAction && (actions & lastAccepted)) {
            move.setDropAction(lastAccepted);
            move.accept();
        }
        QCoreApplication::sendEvent(window, &move);
        lastAccepted = move.isAccepted() ? move.dropAction() : Qt::IgnoreAction;
    }
    if (!current) return DragOperationNone;
    if (end == End::Leave) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(current, &leave);
        // Sends the exit now, so the caller sees it without running the event loop.
        DraggingDispatcher::flushPendingLeave();
        return DragOperationNone;
    }
    // Qt delivers a drop only after an accepted move, as platforms do.
    if (lastAccepted == Qt::IgnoreAction) {
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(current, &leave);
        DraggingDispatcher::flushPendingLeave();
        return DragOperationNone;
    }
    // No button is held any more: the release is what makes the drop.
    QDropEvent dropEvent(position, actions, &data, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(current, &dropEvent);
    DraggingDispatcher::flushPendingLeave();
    if (!dropEvent.isAccepted()) return DragOperationNone;
    return DragAndDropDetail::operationForQtAction(dropEvent.dropAction()) & mask;
}

DragOperation drop(View* view, const QMimeData& data, const QPointF& point, DragOperation mask)
{
    return drag(data, {{view, point}}, mask, End::Drop);
}

namespace DragTestingDetail {

// Presses at from, moves to to (both in widget's pixels) and releases unless
// a drag started meanwhile; the route tells the drag where it goes.
std::optional<DragOperation> pressAndDrag(QWidget* widget, const QPointF& fromWidget, const QPointF& toWidget,
                                          Platform::DragAndDropDetail::TestRoute route)
{
    auto& current = Platform::DragAndDropDetail::testRoute();
    // Set before the press, because the drag may begin in any handler called from here on.
    current = std::move(route);
    QMouseEvent press(QEvent::MouseButtonPress, fromWidget, widget->mapToGlobal(fromWidget), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QMouseEvent move(QEvent::MouseMove, toWidget, widget->mapToGlobal(toWidget), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    // A drag begun by this move runs to its end inside sendEvent, so the route already holds the
    // result afterwards.
    QCoreApplication::sendEvent(widget, &move);
    const bool started = current && current->used;
    const DragOperation ended = current ? current->result : DragOperationNone;
    // Cleared so that a later drag by the user is not sent along the test route.
    current.reset();
    // A drag takes the release for itself, so the widget gets one just when no drag began. No
    // value means no drag started; none means one started and nothing was performed.
    if (!started) {
        QMouseEvent release(QEvent::MouseButtonRelease, toWidget, widget->mapToGlobal(toWidget), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
        return std::nullopt;
    }
    return ended;
}

} // namespace DragTestingDetail

// Both points are in the view's bounds. The mouse events need pixels, while the route keeps the
// bounds point and converts it when the drag runs.
std::optional<DragOperation> dragWithin(View* view, const QPointF& from, const QPointF& to)
{
    if (!view) return std::nullopt;
    Platform::DragAndDropDetail::TestRoute route;
    route.view = view;
    route.point = to;
    return DragTestingDetail::pressAndDrag(view, view->widgetPointFromBounds(from), view->widgetPointFromBounds(to),
                                           std::move(route));
}

std::optional<DragOperation> dragWithinWidget(QWidget* widget, const QPointF& from, const QPointF& to)
{
    if (!widget) return std::nullopt;
    Platform::DragAndDropDetail::TestRoute route;
    route.widget = widget;
    route.point = to;
    return DragTestingDetail::pressAndDrag(widget, from, to, std::move(route));
}

} // namespace DragTesting

} // namespace Platform
