/*
 * Draws flat table lists whose stripes and selection lie beneath Qt's cells. A paint event runs
 * paintBackground, which sets up content space, paints the stripes and then the selected rows, and
 * afterwards TableView draws the cells. Row geometry comes from the vertical header, so
 * applyRowHeight has to run whenever the row height or the grid changes. The info layer puts help
 * text into the background step and starts a check when rows may have gone. The contextual layer
 * takes its menu's objects from an array controller and lets a delegate see keys first.
 */
#include "Classes/Foundation/AquaSelectionTableView.h"

#include "Classes/Foundation/AquaSelectionListSupport.h"
#include "Classes/Foundation/AquaSelectionTableRowView.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

using namespace Platform;
namespace Support = AquaSelectionListSupport;

// ---------------------------------------------------------------------------
// AquaSelectionTableView

AquaSelectionTableView::AquaSelectionTableView(QWidget* parent) : TableView(parent)
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setShowGrid(false);
    // paintBackground covers the viewport itself, so Qt need not fill it beforehand.
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    AquaSelectionListSupport::installPlainCellStyle(this);
    clearQtHighlight();
    applyRowHeight();
    observeWindowChanges();
    // Qualified because a derived part is not built yet; the derived constructor calls its own
    // version afterwards.
    AquaSelectionTableView::awakeFromNib();
}

AquaSelectionTableView::~AquaSelectionTableView() = default;

void AquaSelectionTableView::awakeFromNib()
{
    // Later calls from derived versions stop here, so they cannot reset the flag below after
    // someone has changed it.
    if (awakeFromNibAlreadyCalled_) return;
    awakeFromNibAlreadyCalled_ = true;
    useAlternateColorIfNotFirstResponder_ = true;
}

void AquaSelectionTableView::setUseAlternateColorIfNotFirstResponder(bool flag)
{
    useAlternateColorIfNotFirstResponder_ = flag;
    viewport()->update();
}

void AquaSelectionTableView::setRowHeight(qreal height)
{
    // A height of 0 or less is stored as 1, which keeps the header's section size positive.
    rowHeight_ = height > 0 ? height : 1;
    applyRowHeight();
}

void AquaSelectionTableView::setGridStyleMask(unsigned mask)
{
    gridStyleMask_ = mask;
    setShowGrid(mask != 0);
    // Bit 8 decides the line style, so a mask of 2 | 8 gives dashed lines. Qt has one style for
    // the whole grid.
    setGridStyle((mask & 8u) ? Qt::DashLine : Qt::SolidLine);
    // The mask decides whether rows need room for a line, so the pitch is worked out again.
    applyRowHeight();
}

void AquaSelectionTableView::setUsesAlternatingRowBackgroundColors(bool on)
{
    alternatingRows_ = on;
    viewport()->update();
}

void AquaSelectionTableView::applyRowHeight()
{
    // Grid lines take their 2 points inside Qt's row pitch.
    const int pitch = qRound(rowHeight_ + ((gridStyleMask_ & (2u | 8u)) ? 2 : 0));
    // Lowered so that small rows are not bounded by the style's own minimum; without a horizontal
    // grid the pitch can be as little as 1.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(pitch);
    // Fixed sections keep the user and the cell contents from changing heights that the stripes
    // rely on.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void AquaSelectionTableView::clearQtHighlight()
{
    Support::clearQtHighlight(this, clearingPalette_);
}

void AquaSelectionTableView::observeWindowChanges()
{
    Support::observeWindowChanges(this);
}

int AquaSelectionTableView::numberOfRows() const
{
    return model() ? model()->rowCount() : 0;
}

QRectF AquaSelectionTableView::rectOfRow(int row) const
{
    if (row < 0 || row >= numberOfRows()) return {};
    const QSizeF frame = frameSize();
    // The header's section positions already count from the top of the content, so no scroll
    // offset is added here.
    return QRectF(0, verticalHeader()->sectionPosition(row), frame.width(), verticalHeader()->sectionSize(row));
}

int AquaSelectionTableView::rowAtPoint(const QPointF& point) const
{
    // Tested before the cast to int below, which rounds toward zero: -0.5 would become 0 and
    // wrongly hit the first row.
    if (point.y() < 0) return -1;
    // logicalIndexAt adds the header's offset itself, so it is taken off first. The x coordinate
    // plays no part: a point to the right of the last column still finds its row.
    const int row = verticalHeader()->logicalIndexAt(int(point.y()) - verticalHeader()->offset());
    return row >= 0 && row < numberOfRows() ? row : -1;
}

QRectF AquaSelectionTableView::visibleRect() const
{
    // The scroll offsets are the content coordinates of the viewport's top left corner.
    return QRectF(horizontalOffset(), verticalOffset(), viewport()->width(), viewport()->height());
}

QSizeF AquaSelectionTableView::frameSize() const
{
    // The frame is never smaller than the viewport: columns 250 long in a 300 point viewport give
    // a width of 300, and columns 420 long give 420.
    const qreal width = std::max<qreal>(viewport()->width(), horizontalHeader()->length());
    const qreal height = std::max<qreal>(viewport()->height(), verticalHeader()->length());
    return QSizeF(width, height);
}

bool AquaSelectionTableView::sendDoubleAction()
{
    return Support::sendDoubleAction(target(), doubleAction());
}

void AquaSelectionTableView::keyDown(const Event& event, QKeyEvent* qtEvent)
{
    // Return goes to the double action before Qt can handle it; other keys continue only when
    // there is a Qt event to pass on.
    if (Support::handleReturnKey(event, qtEvent, target(), doubleAction())) return;
    if (qtEvent) TableView::keyPressEvent(qtEvent);
}

void AquaSelectionTableView::keyPressEvent(QKeyEvent* event)
{
    // The detour through the virtual keyDown lets the contextual subclass offer the key to its
    // delegate first.
    keyDown(Event::fromKeyEvent(EventType::KeyDown, *event, this), event);
}

void AquaSelectionTableView::focusInEvent(QFocusEvent* event)
{
    TableView::focusInEvent(event);
    // Focus decides between the two selection shades, so a full repaint is needed here and when
    // focus leaves.
    viewport()->update();
}

void AquaSelectionTableView::focusOutEvent(QFocusEvent* event)
{
    TableView::focusOutEvent(event);
    viewport()->update();
}

void AquaSelectionTableView::changeEvent(QEvent* event)
{
    TableView::changeEvent(event);
    // Qt's highlight colours can return with a new palette. The flag is set while this class
    // changes the palette itself, which stops endless re-entry.
    if (event->type() == QEvent::PaletteChange && !clearingPalette_) clearQtHighlight();
}

QColor AquaSelectionTableView::alternateBackgroundColor() const
{
    return Support::alternateBackgroundColor(this);
}

void AquaSelectionTableView::drawBackgroundInClipRect(const QRectF& clip)
{
    const QColor alternate = alternateBackgroundColor();
    Support::RowGeometry rows;
    const QSizeF frame = frameSize();
    rows.boundsX = 0;
    rows.boundsWidth = frame.width();
    rows.numberOfRows = numberOfRows();
    // The plain height is passed, not the pitch from applyRowHeight: the striping adds the 2
    // points itself when horizontalGrid is set, and passing 19 for a height of 17 would count them
    // twice.
    rows.rowHeight = rowHeight_;
    rows.horizontalGrid = gridStyleMask_ & (2u | 8u);
    rows.rectOfRow = [this](int row) { return rectOfRow(row); };
    Support::drawStripedBackground(clip, alternate, alternatingRows_, rows);
}

bool AquaSelectionTableView::isKeyView() const
{
    if (Support::isFirstResponderOfKeyWindow(this)) return true;
    // When the alternate colour is switched off, the selection looks focused at all times.
    return !useAlternateColorIfNotFirstResponder_;
}

void AquaSelectionTableView::drawRow(int row, const QRectF&)
{
    // isRowSelected holds only when the entire row is selected, so a single selected cell gets no
    // fill.
    if (!selectionModel() || !model() || !selectionModel()->isRowSelected(row, QModelIndex())) return;
    AquaSelectionTableRowView::drawSelectionInRect(rectOfRow(row), Support::windowTint(this), isKeyView());
}

void AquaSelectionTableView::paintBackground(QPainter& painter, const QRect& viewportRect)
{
    const QPointF offset(horizontalOffset(), verticalOffset());
    Support::paintInContentSpace(painter, viewport()->height(), offset, viewportRect, [this](const QRectF& clip) {
        // Virtual, so the info subclass can add its text here; it runs before the rows so that the
        // selection lies over the stripes.
        drawBackgroundInClipRect(clip);
        // rowAtPoint gives -1 when no row lies at the clip's top, and the loop then starts at row
        // 0. With a pitch of 20 and a clip from 130 to 160, rows 6 and 7 are drawn and row 8,
        // starting at 160, ends the loop.
        const int first = std::max(0, rowAtPoint(QPointF(0, clip.top())));
        for (int row = first; row < numberOfRows(); ++row) {
            if (rectOfRow(row).top() >= clip.bottom()) break;
            drawRow(row, clip);
        }
    });
}

void AquaSelectionTableView::paintEvent(QPaintEvent* event)
{
    {
        // The scope closes this painter before TableView opens another one on the viewport.
        QPainter painter(viewport());
        paintBackground(painter, event->rect());
    }
    TableView::paintEvent(event);
}

QImage AquaSelectionTableView::renderBackgroundForTesting()
{
    return Support::renderViewport(viewport(), [this](QPainter& painter, const QRect& rect) { paintBackground(painter, rect); });
}

// ---------------------------------------------------------------------------
// AquaSelectionInfoTableView

AquaSelectionInfoTableView::AquaSelectionInfoTableView(QWidget* parent)
    : AquaSelectionTableView(parent), EmptyListInfo(this, Support::Family::Table)
{
    // The base part is already set up at this point; this call adds the help text, which needs the
    // EmptyListInfo base to be constructed.
    AquaSelectionInfoTableView::awakeFromNib();
}

AquaSelectionInfoTableView::~AquaSelectionInfoTableView()
{
    // Stopped here so that the check cannot fire and count the rows of a table that is being
    // destroyed.
    stopCheckTimer();
}

void AquaSelectionInfoTableView::awakeFromNib()
{
    AquaSelectionTableView::awakeFromNib();
    awakeEmptyListInfo(horizontalHeader());
}

bool AquaSelectionInfoTableView::listHasRows() const
{
    return numberOfRows() > 0;
}

int AquaSelectionInfoTableView::recountRows()
{
    return numberOfRows();
}

void AquaSelectionInfoTableView::reloadData()
{
    TableView::reloadData();
    viewport()->update();
    startCheckTimer();
}

void AquaSelectionInfoTableView::reset()
{
    AquaSelectionTableView::reset();
    viewport()->update();
    // New rows often follow a reset, so the help text waits for the check instead of flashing up
    // in between.
    startCheckTimer();
}

void AquaSelectionInfoTableView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    AquaSelectionTableView::rowsAboutToBeRemoved(parent, start, end);
    viewport()->update();
    // The model still holds the rows at this point; the delayed check counts after they are gone.
    startCheckTimer();
}

void AquaSelectionInfoTableView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    AquaSelectionTableView::rowsInserted(parent, start, end);
    // No check is started: added rows mean the list is not empty, and the repaint is enough to
    // remove the help text.
    viewport()->update();
}

void AquaSelectionInfoTableView::drawBackgroundInClipRect(const QRectF& clip)
{
    AquaSelectionTableView::drawBackgroundInClipRect(clip);
    drawEmptyListInfo(frameSize());
}

// ---------------------------------------------------------------------------
// AquaSelectionContextualTableView

AquaSelectionContextualTableView::AquaSelectionContextualTableView(QWidget* parent)
    : AquaSelectionInfoTableView(parent)
{
}

ArrayController* AquaSelectionContextualTableView::arrayControllerForContextualMenuSelection() const
{
    // Any QObject can be set as the controller; one of another type gives null here and is treated
    // as no controller.
    return dynamic_cast<ArrayController*>(arrayControllerForContextualMenuSelection_.data());
}

void AquaSelectionContextualTableView::setArrayControllerForContextualMenuSelection(QObject* controller)
{
    arrayControllerForContextualMenuSelection_ = controller;
}

Menu* AquaSelectionContextualTableView::menuForEvent(const Event& event)
{
    // A right click selects the row under it only while fewer than two rows are selected. A larger
    // selection is kept, and a click below the rows changes nothing.
    if (selectionModel() && selectionModel()->selectedRows().size() < 2) {
        // The event's location is in the window's base space (y up).
        const int row =
            rowAtPoint(Support::contentPointOfEvent(event, viewport(), QPointF(horizontalOffset(), verticalOffset())));
        if (row >= 0) selectRow(row);
    }
    if (!Support::answersMenuForSelectedObjects(contextualMenuDelegate_)) return nullptr;
    ArrayController* controller = arrayControllerForContextualMenuSelection();
    // The objects come from the controller's selection, not from the table's rows, so the two have
    // to be kept in step. Without a controller the delegate is asked with an empty list.
    const QVariantList selected = controller ? controller->selectedObjects() : QVariantList();
    return Support::menuForSelectedObjects(contextualMenuDelegate_, selected);
}

void AquaSelectionContextualTableView::contextMenuEvent(QContextMenuEvent* event)
{
    Menu* menu = menuForEvent(Support::rightClickEvent(viewport(), *event));
    // Accepting in either case keeps a parent widget from answering the same request with its own
    // menu.
    event->accept();
    if (menu) Support::popUpContextualMenu(menu, viewport(), event->pos());
}

void AquaSelectionContextualTableView::keyDown(const Event& event, QKeyEvent* qtEvent)
{
    // Keys the delegate does not take fall through to the base class, where Return is tried before
    // Qt's handling.
    if (Support::handleDelegateKey(keyboardDelegate_, event, qtEvent)) return;
    AquaSelectionInfoTableView::keyDown(event, qtEvent);
}

bool AquaSelectionContextualTableView::validateMenuItem(MenuItem* item)
{
    return Support::validateMenuItem(keyboardDelegate_, item);
}

void AquaSelectionContextualTableView::delete_(QObject*)
{
    // The sender is ignored, and the delegate learns nothing about the rows from this call.
    Support::deleteSelection(keyboardDelegate_);
}

#include "moc_AquaSelectionTableView.cpp"
