#pragma once

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QStringList>

#include <memory>
#include <optional>

class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QImage;
class QMimeData;
class QObject;
class QRectF;
class QWidget;

namespace Platform {

class Pasteboard;
class View;

// Drag operations (AppKit's bit values). A source allows a mask of them; a
// destination answers the one it would perform.
enum DragOperationBits : quint64 {
    DragOperationNone = 0,
    DragOperationCopy = 1,
    DragOperationLink = 2,
    DragOperationGeneric = 4,
    DragOperationPrivate = 8,
    DragOperationMove = 16,
    DragOperationDelete = 32,
    DragOperationEvery = ~quint64(0),
};
using DragOperation = quint64;

// What a destination learns about the drag over it. Made by the drag
// machinery for each drag that reaches a view of this program; the same
// object is passed to every destination call of that drag.
//
// Drags from other programs offer Qt's three actions; their mask reads Copy
// for copy, Move | Generic for move and Link for link. A drag started in this
// program (View::beginDraggingSession) carries its source's mask unchanged.
class DraggingInfo {
public:
    DraggingInfo(const DraggingInfo&) = delete;
    DraggingInfo& operator=(const DraggingInfo&) = delete;
    ~DraggingInfo();

    // The pointer in the base space of the destination's window (origin at
    // the bottom left, y up), as AppKit gives it.
    QPointF draggingLocation() const;
    // The pointer in view's own bounds space, flipped or not: the same as
    // view->convertPointFromView(draggingLocation(), nullptr).
    QPointF draggingLocationInView(const View* view) const;
    // The pointer in a widget's Qt pixels (origin at the top left, y down),
    // for destinations that are no View (DraggingWidgets).
    QPointF draggingLocationInWidget(const QWidget* widget) const;
    // The dragged data through the pasteboard's types (file names, TIFF,
    // strings, URLs, this program's own types). Read-only.
    const Pasteboard& draggingPasteboard() const { return *pasteboard_; }
    DragOperation draggingSourceOperationMask() const { return mask_; }
    // The object that started the drag, when it is in this program; else null.
    QObject* draggingSource() const { return source_.data(); }
    // One number per drag; the calls of one drag share it.
    qint64 draggingSequenceNumber() const { return sequence_; }
    QWidget* draggingDestinationWindow() const { return window_.data(); }
    // The dragged data as Qt has it (null once it is gone).
    const QMimeData* mimeData() const;

private:
    friend class DraggingDestination;
    friend class DraggingDispatcher;
    DraggingInfo(const QMimeData* data, DragOperation mask, QObject* source, qint64 sequence);

    std::unique_ptr<Pasteboard> pasteboard_;
    QPointer<const QMimeData> mime_;
    const QMimeData* mimeIdentity_ = nullptr;
    QPointer<QObject> source_;
    DragOperation mask_ = DragOperationNone;
    qint64 sequence_ = 0;
    QPointF global_;                    // Qt's global pixels
    QPointer<QWidget> window_;
    DragOperation operation_ = DragOperationNone; // the destination's last answer
    bool fromThisProgram_ = false;
};

// The calls a drag destination gets, in AppKit's order:
//   draggingEntered when the drag comes over it (answers an operation),
//   draggingUpdated as it moves (answers again),
//   draggingExited when it leaves, is cancelled, or is dropped while the
//     answer was DragOperationNone,
//   on a drop with another answer: prepareForDragOperation, and when that
//     says yes performDragOperation, and when that says yes
//     concludeDragOperation.
// An answer outside the source's mask counts as DragOperationNone.
//
// View implements it; any other object may too (a controller that a view
// forwards to, see View::setDraggingDestinationDelegate). The defaults are
// what AppKit does for a method the destination lacks.
class DraggingDestination {
public:
    virtual ~DraggingDestination() = default;
    virtual DragOperation draggingEntered(DraggingInfo& info);        // DragOperationNone
    virtual DragOperation draggingUpdated(DraggingInfo& info);        // the answer so far
    virtual void draggingExited(DraggingInfo& info);                  // nothing
    virtual bool prepareForDragOperation(DraggingInfo& info);         // true
    virtual bool performDragOperation(DraggingInfo& info);            // false
    virtual void concludeDragOperation(DraggingInfo& info);           // nothing
};

// A drag started by View::beginDraggingSession, as its source sees it.
class DraggingSession {
public:
    qint64 draggingSequenceNumber() const { return sequence_; }
    DragOperation operationMask() const { return mask_; }
    // The dragged items (read-only).
    const Pasteboard& draggingPasteboard() const { return *pasteboard_; }

private:
    friend class DraggingDispatcher;
    DraggingSession() = default;
    std::unique_ptr<Pasteboard> pasteboard_;
    const QMimeData* mime_ = nullptr;
    QPointer<QObject> source_;
    DragOperation mask_ = DragOperationNone;
    qint64 sequence_ = 0;
    std::optional<DragOperation> droppedHere_; // set when a view of this program took or refused the drop
};

// The source of a drag started by View::beginDraggingSession hears how it
// ended (draggingSession:endedAtPoint:operation:). The point is where the
// pointer was, in the base space of the source view's window (there is no
// AppKit screen space here); the operation is what the destination
// performed, DragOperationNone when the drop was refused or cancelled.
class DraggingSource {
public:
    virtual ~DraggingSource() = default;
    virtual void draggingSessionEndedAtPoint(DraggingSession& session, const QPointF& point,
                                             DragOperation operation) = 0;
};

// Widgets that are no View (tables and outlines, which are Qt's item views)
// take part in drags as a View does. A destination registers the types it
// takes with the object that answers the destination calls for it (usually
// itself), and hands the Qt drag events of the widget that receives them (an
// item view's viewport) to the functions below; the dispatcher then treats
// it exactly as a registered View: the deepest registered widget or view
// under the pointer is the destination. A source starts its drags with
// beginDraggingSession. Main thread only.
namespace DraggingWidgets {

// Registering again replaces the types; an empty list unregisters. The entry
// goes with the widget.
void registerForDraggedTypes(QWidget* widget, DraggingDestination* destination, const QStringList& types);
void unregisterDraggedTypes(QWidget* widget);
QStringList registeredDraggedTypes(const QWidget* widget);

// Qt's drag events as received by receiver (the registered widget or one
// inside it), with positions in receiver's pixels.
void dragEnterEvent(QWidget* receiver, QDragEnterEvent* event);
void dragMoveEvent(QWidget* receiver, QDragMoveEvent* event);
void dragLeaveEvent(QWidget* receiver, QDragLeaveEvent* event);
void dropEvent(QWidget* receiver, QDropEvent* event);

// View::beginDraggingSession for any widget: the pointer where the drag
// began and the image's frame are in widget's pixels.
DragOperation beginDraggingSession(QWidget* widget, const Pasteboard& pasteboard, const QImage& image,
                                   const QRectF& imageFrame, const QPointF& pointer, DragOperation mask,
                                   QObject* source);

} // namespace DraggingWidgets

// Drives drags without a windowing system (the offscreen platform cannot run
// QDrag): each call sends the window events that the platform sends during a
// real drag (enter, move, leave, drop), so the views' destination calls come
// exactly as they would. Main thread only; the views' windows must be shown.
namespace DragTesting {

// A point in a view's own bounds space; or, with widget set instead of view,
// in that widget's pixels (a table's viewport).
struct Point {
    View* view = nullptr;
    QPointF point;
    QWidget* widget = nullptr;
};
inline Point pointInWidget(QWidget* widget, const QPointF& pixels)
{
    return Point{nullptr, pixels, widget};
}

enum class End { Drop, Leave };

// A drag of data from another program moved over the points in turn, then
// dropped at the last one or taken out of the window. Answers the operation
// the drop was performed with (DragOperationNone when refused or left).
DragOperation drag(const QMimeData& data, const QList<Point>& path, DragOperation mask = DragOperationEvery,
                   End end = End::Drop);
DragOperation drop(View* view, const QMimeData& data, const QPointF& point, DragOperation mask = DragOperationEvery);

// Presses the left button at from (in view's space), drags to to and lets go,
// as the user would. When the view starts a drag meanwhile
// (beginDraggingSession), that drag goes to to and is dropped there instead
// of running QDrag, and no release follows (a real drag takes it). Answers
// the operation the drag ended with, or nothing when no drag started.
std::optional<DragOperation> dragWithin(View* view, const QPointF& from, const QPointF& to);
// The same for a widget that is no View (a table's viewport), in its pixels.
std::optional<DragOperation> dragWithinWidget(QWidget* widget, const QPointF& from, const QPointF& to);

} // namespace DragTesting

} // namespace Platform
