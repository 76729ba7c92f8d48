#pragma once

#include "Platform/UI/DragAndDrop.h"

#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QStringList>

class QAbstractItemView;
class QDragEnterEvent;
class QDragLeaveEvent;
class QDragMoveEvent;
class QDropEvent;
class QMouseEvent;
class QWidget;

namespace Platform {

class Pasteboard;

// Where a drop goes relative to its row (AppKit's values): onto the row, or
// into the gap above it (the row after the last one is the gap at the end).
enum class TableViewDropOperation : int { On = 0, Above = 1 };

// Rows dragged out of TableView and OutlineView, and drops on them, which
// both derive from this. Built on the drag layer (DragAndDrop.h): the view
// registers as a destination widget, hands its viewport's drag events on,
// and starts its drags with DraggingWidgets::beginDraggingSession, the view
// itself as the drag's source (so that a destination can tell its own drags
// by DraggingInfo::draggingSource()).
//
// A press on a row followed by a move beyond the drag distance asks the
// delegate to write the dragged rows (the selected rows when the pressed row
// is among them, else the pressed row); a refusal leaves the move to the
// view's selection. Over the view, a drag is proposed a target from the
// pointer (the middle half of a row: on it; its upper or lower quarter: the
// gap above or below it; below the rows: the gap at the end), the delegate
// validates it (and may retarget it), and the view draws where it would go:
// a line in the gap, a frame around the row (around the whole view for no
// row). The view does not scroll during a drag.
class TableDraggingSupport : public DraggingDestination {
public:
    // The drag types the view takes (Pasteboard's types); an empty list
    // takes none.
    void registerForDraggedTypes(const QStringList& types);
    void unregisterDraggedTypes();
    QStringList registeredDraggedTypes() const { return draggedTypes_; }
    // What the view's own drags allow (every operation by default).
    DragOperation draggingSourceOperationMask() const { return sourceMask_; }
    void setDraggingSourceOperationMask(DragOperation mask) { sourceMask_ = mask; }

    DragOperation draggingEntered(DraggingInfo& info) override;
    DragOperation draggingUpdated(DraggingInfo& info) override;
    void draggingExited(DraggingInfo& info) override;
    bool performDragOperation(DraggingInfo& info) override;
    void concludeDragOperation(DraggingInfo& info) override;

    // The drop indicator while a drag is over the view: in the viewport's
    // pixels, a thin rectangle for a line or the framed rectangle.
    bool isShowingDropIndicator() const;
    QRect dropIndicatorRect() const { return indicatorRect_; }
    bool dropIndicatorIsLine() const { return indicatorIsLine_; }

protected:
    explicit TableDraggingSupport(QAbstractItemView* view);
    virtual ~TableDraggingSupport();

    // --- what the view answers
    // Proposes the target at point (viewport pixels), asks the delegate,
    // shows or hides the indicator, and answers the delegate's operation.
    virtual DragOperation validateDropAtPoint(DraggingInfo& info, const QPoint& point) = 0;
    // Hands the drop to the delegate at the target validated last.
    virtual bool acceptValidatedDrop(DraggingInfo& info) = 0;
    // Asks the delegate to write the rows; false refuses the drag.
    virtual bool writeRowsForDrag(const QList<int>& rows, Pasteboard& pasteboard) = 0;

    // --- what the view tells
    // From its mouse handlers, after its own handling of the press: a left
    // press on row (-1 for none) may begin a drag; a move answers true when
    // it ran a drag (which has ended by then).
    void dragSourceMousePress(const QMouseEvent* event, int row);
    bool dragSourceMouseMove(const QMouseEvent* event);
    void dragSourceMouseRelease() { pressedRow_ = -1; }
    // Qt's drag events of the viewport.
    void viewportDragEnterEvent(QDragEnterEvent* event);
    void viewportDragMoveEvent(QDragMoveEvent* event);
    void viewportDragLeaveEvent(QDragLeaveEvent* event);
    void viewportDropEvent(QDropEvent* event);
    // The indicator, in viewport pixels.
    void showDropFeedback(const QRect& rect, bool line);
    void hideDropFeedback();
    // Puts the indicator above the row views again.
    void raiseDropFeedback();

private:
    QAbstractItemView* view_;
    QStringList draggedTypes_;
    DragOperation sourceMask_ = DragOperationEvery;
    int pressedRow_ = -1;
    QPoint pressedAt_;
    QPointer<QWidget> indicator_;
    QRect indicatorRect_;
    bool indicatorIsLine_ = false;
};

} // namespace Platform
