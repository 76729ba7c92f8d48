/*
 * Runs both ends of a drag for an item view and keeps the overlay that marks where a drop would
 * land. Qt's viewport events go out through the viewport methods to DraggingWidgets; the
 * destination calls turn the pointer into viewport pixels and leave the decision to the derived
 * view's virtual methods. As a source, a press is remembered until a move goes far enough; then
 * the rows are written to the drag pasteboard and a session starts. The indicator is made on first
 * use and afterwards only shown and hidden.
 */
#include "Platform/UI/TableDragging.h"

#include "Platform/Base/Pasteboard.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDragEnterEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QWidget>

#include <algorithm>

namespace Platform {

namespace TableDraggingDetail {

// Draws where a drop would go, above the rows and their views; the pointer
// passes through it.
class DropIndicator : public QWidget {
public:
    explicit DropIndicator(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    QRect target;
    bool line = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
        if (line) {
            // A line with a small ring at its start, as the gap between rows.
            painter.setRenderHint(QPainter::Antialiasing);
            const int y = target.center().y();
            // The ring is centred 4 pixels in with radius 3 and the bar starts at 6, so the two
            // meet. The max keeps a very narrow target from giving the bar a negative width.
            painter.fillRect(QRect(target.left() + 6, y - 1, std::max(0, target.width() - 6), 2), colour);
            painter.setPen(QPen(colour, 2));
            painter.setBrush(Qt::NoBrush);
            painter.drawEllipse(QPointF(target.left() + 4, y), 3, 3);
            return;
        }
        painter.setPen(QPen(colour, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 pixel pen is centred on the outline, so going 1 pixel inwards keeps the whole
        // frame within target.
        painter.drawRect(target.adjusted(1, 1, -1, -1));
    }
};

} // namespace TableDraggingDetail

TableDraggingSupport::TableDraggingSupport(QAbstractItemView* view) : view_(view) {}

TableDraggingSupport::~TableDraggingSupport()
{
    // The dispatcher must not call a destination that is going.
    DraggingWidgets::unregisterDraggedTypes(view_);
}

// Types add up over several calls, and the whole list is registered again each time, not just the
// new ones.
void TableDraggingSupport::registerForDraggedTypes(const QStringList& types)
{
    for (const QString& type : types)
        if (!type.isEmpty() && !draggedTypes_.contains(type)) draggedTypes_.append(type);
    DraggingWidgets::registerForDraggedTypes(view_, this, draggedTypes_);
    view_->viewport()->setAcceptDrops(!draggedTypes_.isEmpty());
}

void TableDraggingSupport::unregisterDraggedTypes()
{
    draggedTypes_.clear();
    DraggingWidgets::unregisterDraggedTypes(view_);
    view_->viewport()->setAcceptDrops(false);
}

DragOperation TableDraggingSupport::draggingEntered(DraggingInfo& info)
{
    return draggingUpdated(info);
}

DragOperation TableDraggingSupport::draggingUpdated(DraggingInfo& info)
{
    const QPoint point = info.draggingLocationInWidget(view_->viewport()).toPoint();
    return validateDropAtPoint(info, point);
}

void TableDraggingSupport::draggingExited(DraggingInfo&)
{
    hideDropFeedback();
}

bool TableDraggingSupport::performDragOperation(DraggingInfo& info)
{
    // Hidden first, so that the indicator is already gone while the drop changes the rows.
    hideDropFeedback();
    return acceptValidatedDrop(info);
}

void TableDraggingSupport::concludeDragOperation(DraggingInfo&)
{
    hideDropFeedback();
}

bool TableDraggingSupport::isShowingDropIndicator() const
{
    return indicator_ && indicator_->isVisible();
}

void TableDraggingSupport::showDropFeedback(const QRect& rect, bool line)
{
    QWidget* viewport = view_->viewport();
    // The viewport owns the indicator as its parent. The QPointer turns null if the indicator is
    // deleted with it, and the next call then makes a new one.
    if (!indicator_) indicator_ = new TableDraggingDetail::DropIndicator(viewport);
    auto* indicator = static_cast<TableDraggingDetail::DropIndicator*>(indicator_.data());
    indicatorRect_ = rect;
    indicatorIsLine_ = line;
    indicator->target = rect;
    indicator->line = line;
    // The overlay covers the whole viewport and paints only at target, so target can stay in
    // viewport coordinates. The geometry is set anew each time because the viewport may have been
    // resized.
    indicator->setGeometry(viewport->rect());
    indicator->show();
    indicator->raise();
    // An indicator that is already visible would not repaint for a new target through show()
    // alone.
    indicator->update();
}

void TableDraggingSupport::hideDropFeedback()
{
    indicatorRect_ = QRect();
    if (indicator_) indicator_->hide();
}

void TableDraggingSupport::raiseDropFeedback()
{
    if (indicator_ && indicator_->isVisible()) indicator_->raise();
}

void TableDraggingSupport::dragSourceMousePress(const QMouseEvent* event, int row)
{
    // A press with another button forgets an earlier left press.
    pressedRow_ = event->button() == Qt::LeftButton ? row : -1;
    pressedAt_ = event->position().toPoint();
}

bool TableDraggingSupport::dragSourceMouseMove(const QMouseEvent* event)
{
    if (pressedRow_ < 0 || !(event->buttons() & Qt::LeftButton)) return false;
    if ((event->position().toPoint() - pressedAt_).manhattanLength() < QApplication::startDragDistance()) return false;
    // Cleared before anything below can refuse, so one press asks for at most one drag and later
    // moves return false at the top.
    const int pressed = std::exchange(pressedRow_, -1);
    QAbstractItemModel* model = view_->model();
    // The model may have lost rows since the press.
    if (!model || pressed >= model->rowCount()) return false;

    // The selected rows when the pressed one is among them, else that one.
    QList<int> rows;
    if (const QItemSelectionModel* selection = view_->selectionModel())
        for (const QModelIndex& index : selection->selectedRows()) rows << index.row();
    std::sort(rows.begin(), rows.end());
    if (!rows.contains(pressed)) rows = {pressed};

    Pasteboard& pasteboard = Pasteboard::pasteboardWithName(Pasteboard::DragName);
    pasteboard.clearContents();
    if (!writeRowsForDrag(rows, pasteboard)) return false;

    // The dragged rows as they look, as far as they show.
    QWidget* viewport = view_->viewport();
    QRect shown;
    for (int row : std::as_const(rows)) {
        const QRect cell = view_->visualRect(model->index(row, 0));
        // Column 0 gives only the height; the row counts across the full viewport width. Rows
        // scrolled out of view are cut off below, and if none show the drag has no image.
        shown |= QRect(0, cell.y(), viewport->width(), cell.height());
    }
    shown &= viewport->rect();
    const QImage image = shown.isEmpty() ? QImage() : viewport->grab(shown).toImage();
    DraggingWidgets::beginDraggingSession(viewport, pasteboard, image, QRectF(shown), QPointF(pressedAt_), sourceMask_,
                                          view_);
    return true;
}

void TableDraggingSupport::viewportDragEnterEvent(QDragEnterEvent* event)
{
    DraggingWidgets::dragEnterEvent(view_->viewport(), event);
}

void TableDraggingSupport::viewportDragMoveEvent(QDragMoveEvent* event)
{
    DraggingWidgets::dragMoveEvent(view_->viewport(), event);
}

void TableDraggingSupport::viewportDragLeaveEvent(QDragLeaveEvent* event)
{
    DraggingWidgets::dragLeaveEvent(view_->viewport(), event);
}

void TableDraggingSupport::viewportDropEvent(QDropEvent* event)
{
    DraggingWidgets::dropEvent(view_->viewport(), event);
}

} // namespace Platform
