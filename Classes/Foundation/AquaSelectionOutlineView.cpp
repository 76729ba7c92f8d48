/*
 * Draws tree lists whose stripes and selection are painted beneath Qt's cells. A paint event first
 * runs paintBackground, which lays down the stripes and then the selected rows in content space,
 * and only then lets OutlineView draw the cells. The info layer adds help text to the background
 * step and starts a check when data is reloaded, reset or about to be removed. The contextual
 * layer builds a menu from the selected rows and offers keys to a delegate before the Return
 * handling and Qt's own. Row numbers count visible rows, so expanding an item renumbers the rows
 * below it.
 */
#include "Classes/Foundation/AquaSelectionOutlineView.h"

#include "Classes/Foundation/AquaSelectionListSupport.h"
#include "Classes/Foundation/AquaSelectionTableRowView.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

using namespace Platform;
namespace OutlineSupport = AquaSelectionListSupport;

// ---------------------------------------------------------------------------
// AquaSelectionOutlineView

AquaSelectionOutlineView::AquaSelectionOutlineView(QWidget* parent) : OutlineView(parent)
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setUniformRowHeights(true);
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::NoFrame);
    AquaSelectionListSupport::installPlainCellStyle(this);
    clearQtHighlight();
    observeChanges();
    // The qualified call names this class's version, since a derived part does not exist yet;
    // derived constructors make their own call.
    AquaSelectionOutlineView::awakeFromNib();
}

AquaSelectionOutlineView::~AquaSelectionOutlineView() = default;

void AquaSelectionOutlineView::awakeFromNib()
{
    // Derived versions call this one again, so the flag keeps a later call from undoing a value
    // set through setUseAlternateColorIfNotFirstResponder.
    if (awakeFromNibAlreadyCalled_) return;
    awakeFromNibAlreadyCalled_ = true;
    useAlternateColorIfNotFirstResponder_ = true;
}

void AquaSelectionOutlineView::setUseAlternateColorIfNotFirstResponder(bool flag)
{
    useAlternateColorIfNotFirstResponder_ = flag;
    viewport()->update();
}

void AquaSelectionOutlineView::setRowHeight(qreal height)
{
    // A height of 0 or less becomes 1, so the pitch stays positive. In this class the value only
    // spaces the stripes of an empty outline; real rows keep the height Qt gives them.
    rowHeight_ = height > 0 ? height : 1;
    viewport()->update();
}

void AquaSelectionOutlineView::setUsesAlternatingRowBackgroundColors(bool on)
{
    alternatingRows_ = on;
    viewport()->update();
}

void AquaSelectionOutlineView::clearQtHighlight()
{
    OutlineSupport::clearQtHighlight(this, clearingPalette_);
}

void AquaSelectionOutlineView::observeChanges()
{
    OutlineSupport::observeWindowChanges(this);
}

QVariant AquaSelectionOutlineView::itemAtRow(int row) const
{
    const QModelIndex index = indexOfRow(row);
    if (!index.isValid()) return {};
    // Falls back to the index's ObjectRole data when there is no outline model to ask.
    if (auto* outline = outlineModel()) return outline->objectForIndex(index);
    return index.data(ObjectRole);
}

qreal AquaSelectionOutlineView::contentWidth() const
{
    // With a 300 point viewport and columns 420 long this gives 420, so selection and stripes
    // reach the end of the last column when scrolled sideways.
    return std::max<qreal>(viewport()->width(), header()->length());
}

int AquaSelectionOutlineView::uniformRowHeight() const
{
    // Every row is as high as the one at the top of the viewport; asking
    // there keeps Qt's search for the row short.
    const QModelIndex top = indexAt(QPoint(0, 0));
    const QModelIndex index = top.isValid() ? top : indexOfRow(0);
    // The result is 0 while the outline has no rows.
    return index.isValid() ? visualRect(index).height() : 0;
}

QRectF AquaSelectionOutlineView::rectOfRow(int row) const
{
    if (uniformRowHeights()) {
        // Worked out, not asked: Qt finds a row's rectangle by searching its rows.
        if (row < 0 || row >= numberOfRows()) return {};
        const int height = uniformRowHeight();
        // Row 5 at a height of 18 starts at 90. This holds only while all rows share one height;
        // the branch below serves outlines that turn uniform heights off.
        return QRectF(0, qreal(row) * height, contentWidth(), height);
    }
    const QModelIndex index = indexOfRow(row);
    if (!index.isValid()) return {};
    const QRect rect = visualRect(index);
    // visualRect answers in viewport coordinates, so the scroll offset is added to get back to
    // content space.
    return QRectF(0, rect.y() + verticalOffset(), contentWidth(), rect.height());
}

int AquaSelectionOutlineView::rowAtPoint(const QPointF& point) const
{
    // Goes the other way from rectOfRow: indexAt expects viewport coordinates, so a content y of
    // 130 scrolled by 100 is looked up at 30. A point that hits no item gives -1.
    const QModelIndex index = indexAt(QPoint(int(point.x()) - horizontalOffset(), int(point.y()) - verticalOffset()));
    return index.isValid() ? rowForIndex(index) : -1;
}

QSizeF AquaSelectionOutlineView::frameSize() const
{
    const int rows = numberOfRows();
    // The bottom of the last row is the content's height. Ten rows of 18 make 180, which a 400
    // point viewport raises to 400.
    const qreal contentHeight = rows > 0 ? rectOfRow(rows - 1).bottom() : 0;
    return QSizeF(contentWidth(), std::max<qreal>(viewport()->height(), contentHeight));
}

bool AquaSelectionOutlineView::sendDoubleAction()
{
    return OutlineSupport::sendDoubleAction(target(), doubleAction());
}

void AquaSelectionOutlineView::keyDown(const Event& event, QKeyEvent* qtEvent)
{
    // Return is tried first, because Qt's own key handling would otherwise see it before the
    // double action is sent.
    if (OutlineSupport::handleReturnKey(event, qtEvent, target(), doubleAction())) return;
    // Without a Qt event there is nothing to hand on, and a key that is not Return ends here.
    if (qtEvent) OutlineView::keyPressEvent(qtEvent);
}

void AquaSelectionOutlineView::keyPressEvent(QKeyEvent* event)
{
    // Goes through the virtual keyDown so that a subclass can take the key before this class does.
    keyDown(Event::fromKeyEvent(EventType::KeyDown, *event, this), event);
}

void AquaSelectionOutlineView::focusInEvent(QFocusEvent* event)
{
    OutlineView::focusInEvent(event);
    // The selection's shade depends on focus through isKeyView, so the selected rows must be
    // repainted when focus arrives or leaves.
    viewport()->update();
}

void AquaSelectionOutlineView::focusOutEvent(QFocusEvent* event)
{
    OutlineView::focusOutEvent(event);
    viewport()->update();
}

void AquaSelectionOutlineView::changeEvent(QEvent* event)
{
    OutlineView::changeEvent(event);
    // A new palette can bring Qt's highlight colours back, so they are cleared again. Clearing
    // changes the palette too and re-enters this method; the flag stops that from recursing.
    if (event->type() == QEvent::PaletteChange && !clearingPalette_) clearQtHighlight();
}

QColor AquaSelectionOutlineView::alternateBackgroundColor() const
{
    return OutlineSupport::alternateBackgroundColor(this);
}

void AquaSelectionOutlineView::drawBackgroundInClipRect(const QRectF& clip)
{
    OutlineSupport::RowGeometry rows;
    rows.boundsX = 0;
    rows.boundsWidth = frameSize().width();
    rows.numberOfRows = numberOfRows();
    // Rows are as high as the first one (uniform heights); the set height
    // stands in while the outline is empty.
    rows.rowHeight = rows.numberOfRows > 0 ? rectOfRow(0).height() : rowHeight_;
    // The callback captures this and serves only the drawing call below. The grid flag stays at
    // its default of false here.
    rows.rectOfRow = [this](int row) { return rectOfRow(row); };
    OutlineSupport::drawStripedBackground(clip, alternateBackgroundColor(), alternatingRows_, rows);
}

bool AquaSelectionOutlineView::isKeyView() const
{
    if (OutlineSupport::isFirstResponderOfKeyWindow(this)) return true;
    // With the flag off the list counts as the key view even without focus, so its selection keeps
    // the darker shade.
    return !useAlternateColorIfNotFirstResponder_;
}

void AquaSelectionOutlineView::drawRow(int row, const QRectF&)
{
    const QModelIndex index = indexOfRow(row);
    if (!index.isValid() || !selectionModel() || !selectionModel()->isSelected(index)) return;
    // Needs a current graphics context, which paintBackground sets up; the rectangle is in content
    // coordinates and spans the full content width, not just the columns.
    AquaSelectionTableRowView::drawSelectionInRect(rectOfRow(row), OutlineSupport::windowTint(this), isKeyView());
}

void AquaSelectionOutlineView::paintBackground(QPainter& painter, const QRect& viewportRect)
{
    const QPointF offset(horizontalOffset(), verticalOffset());
    OutlineSupport::paintInContentSpace(painter, viewport()->height(), offset, viewportRect, [this](const QRectF& clip) {
        drawBackgroundInClipRect(clip);
        // The clip is in content space but indexAt wants viewport coordinates, hence the
        // subtraction. With a scroll of 100, rows 20 high and a clip from 130 to 160, the lookup
        // at 30 finds row 6; rows 6 and 7 are drawn, and row 8 at 160 ends the loop.
        const QModelIndex top = indexAt(QPoint(0, qMax(0, int(clip.top() - verticalOffset()))));
        for (int row = top.isValid() ? rowForIndex(top) : 0; row >= 0 && row < numberOfRows(); ++row) {
            const QRectF rect = rectOfRow(row);
            // Matters when the lookup found no item and the loop began at row 0: rows wholly above
            // the clip are passed over.
            if (rect.bottom() <= clip.top()) continue;
            if (rect.top() >= clip.bottom()) break;
            drawRow(row, clip);
        }
    });
}

void AquaSelectionOutlineView::paintEvent(QPaintEvent* event)
{
    {
        // This painter must be gone before the base class opens its own on the same viewport,
        // which is why it has its own scope.
        QPainter painter(viewport());
        paintBackground(painter, event->rect());
    }
    OutlineView::paintEvent(event);
}

QImage AquaSelectionOutlineView::renderBackgroundForTesting()
{
    return OutlineSupport::renderViewport(viewport(), [this](QPainter& painter, const QRect& rect) { paintBackground(painter, rect); });
}

// ---------------------------------------------------------------------------
// AquaSelectionInfoOutlineView

AquaSelectionInfoOutlineView::AquaSelectionInfoOutlineView(QWidget* parent)
    : AquaSelectionOutlineView(parent), EmptyListInfo(this, OutlineSupport::Family::Outline)
{
    // The base constructor has already run its own awakeFromNib, so the repeated base call returns
    // at once and only the help text setup is new.
    AquaSelectionInfoOutlineView::awakeFromNib();
}

AquaSelectionInfoOutlineView::~AquaSelectionInfoOutlineView()
{
    // A pending check counts rows through this object, so it is stopped while the outline is still
    // whole.
    stopCheckTimer();
}

void AquaSelectionInfoOutlineView::awakeFromNib()
{
    AquaSelectionOutlineView::awakeFromNib();
    awakeEmptyListInfo(header());
}

bool AquaSelectionInfoOutlineView::listHasRows() const
{
    // Looks at the model's top-level rows, which is enough to tell whether the outline is empty
    // whatever is expanded.
    return model() && model()->rowCount() > 0;
}

int AquaSelectionInfoOutlineView::recountRows()
{
    return numberOfRows();
}

void AquaSelectionInfoOutlineView::reloadData()
{
    OutlineView::reloadData();
    viewport()->update();
    startCheckTimer();
}

void AquaSelectionInfoOutlineView::reset()
{
    AquaSelectionOutlineView::reset();
    viewport()->update();
    // A reset may be followed at once by new rows; holding the text back until the check fires
    // avoids a brief flash of it.
    startCheckTimer();
}

void AquaSelectionInfoOutlineView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    AquaSelectionOutlineView::rowsAboutToBeRemoved(parent, start, end);
    // The rows are still in the model at this moment, so whether the list ends up empty can only
    // be judged later, when the timer fires.
    startCheckTimer();
}

void AquaSelectionInfoOutlineView::drawBackgroundInClipRect(const QRectF& clip)
{
    AquaSelectionOutlineView::drawBackgroundInClipRect(clip);
    // Comes after the stripes so that they do not cover the text. It is centred in the whole
    // content frame, not in the clip.
    drawEmptyListInfo(frameSize());
}

// ---------------------------------------------------------------------------
// AquaSelectionContextualOutlineView

AquaSelectionContextualOutlineView::AquaSelectionContextualOutlineView(QWidget* parent)
    : AquaSelectionInfoOutlineView(parent)
{
}

Menu* AquaSelectionContextualOutlineView::menuForEvent(const Event& event)
{
    // With fewer than two selected rows a right click moves the selection to the clicked row. With
    // two or more the selection stays as it is, wherever the click lands, so the menu serves the
    // whole group.
    if (selectionModel() && selectionModel()->selectedRows().size() < 2) {
        const int row =
            rowAtPoint(OutlineSupport::contentPointOfEvent(event, viewport(), QPointF(horizontalOffset(), verticalOffset())));
        if (row >= 0) {
            const QVariant item = itemAtRow(row);
            // The delegate is asked only if it has the method. A refusal leaves the selection
            // untouched and shows no menu.
            if (OutlineSupport::answersShouldSelectItem(delegate())
                && !OutlineSupport::shouldSelectItem(delegate(), this, item))
                return nullptr;
            const QModelIndex index = indexOfRow(row);
            // A row its model makes unselectable (a data source's answer) is refused alike.
            if (!(index.flags() & Qt::ItemIsSelectable)) return nullptr;
            // Selecting whole rows matters: selectedRows, read below, lists a row only when all
            // its columns are selected.
            selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
    if (!OutlineSupport::answersMenuForSelectedObjects(contextualMenuDelegate_)) return nullptr;
    QList<int> selectedRows;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const int row = rowForIndex(index);
        if (row >= 0) selectedRows << row;
    }
    // The selection model promises no order, so rows picked as 7 then 2 are put back as 2, 7 and
    // the delegate gets the items from top to bottom.
    std::sort(selectedRows.begin(), selectedRows.end());
    QVariantList items;
    for (int row : selectedRows) {
        const QVariant item = itemAtRow(row);
        // Rows without an object are left out, so the delegate's list can be shorter than the
        // selection, or empty.
        if (item.isValid()) items << item;
    }
    return OutlineSupport::menuForSelectedObjects(contextualMenuDelegate_, items);
}

void AquaSelectionContextualOutlineView::contextMenuEvent(QContextMenuEvent* event)
{
    Menu* menu = menuForEvent(OutlineSupport::rightClickEvent(viewport(), *event));
    // Accepted even when there is no menu, so the request does not travel on to the parent widget.
    event->accept();
    if (menu) OutlineSupport::popUpContextualMenu(menu, viewport(), event->pos());
}

void AquaSelectionContextualOutlineView::keyDown(const Event& event, QKeyEvent* qtEvent)
{
    // The keyboard delegate has first say; only keys it does not take reach the Return handling
    // and then Qt.
    if (OutlineSupport::handleDelegateKey(keyboardDelegate_, event, qtEvent)) return;
    AquaSelectionInfoOutlineView::keyDown(event, qtEvent);
}

bool AquaSelectionContextualOutlineView::validateMenuItem(MenuItem* item)
{
    return OutlineSupport::validateMenuItem(keyboardDelegate_, item);
}

void AquaSelectionContextualOutlineView::delete_(QObject*)
{
    // The delegate is told only that a delete was asked for; no rows are passed, so it must know
    // the selection itself.
    OutlineSupport::deleteSelection(keyboardDelegate_);
}

#include "moc_AquaSelectionOutlineView.cpp"
