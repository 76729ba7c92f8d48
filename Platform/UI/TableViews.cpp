// TableView, OutlineView and the selection support they share (declared in TableModels.h).

#include "Platform/UI/TableModels.h"

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TableCells.h"
#include "Platform/UI/TableColumnsSupport.h"
#include "Platform/UI/TableDataSource.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QSignalBlocker>
#include <algorithm>

namespace Platform {

namespace TableViewsDetail {

// The descriptors after a header click on column: its prototype first
// (reversed for a descending click), the previous ones without its key after.
QList<SortDescriptor> descriptorsForClick(const TableColumn& column, Qt::SortOrder order,
                                          const QList<SortDescriptor>& previous)
{
    SortDescriptor first = column.sortDescriptorPrototype();
    if (order == Qt::DescendingOrder) first = first.reversedSortDescriptor();
    QList<SortDescriptor> descriptors{first};
    for (const SortDescriptor& d : previous)
        if (d.key() != first.key()) descriptors.append(d);
    return descriptors;
}

// The column showing the indicator for descriptors, and its direction
// (relative to the column's prototype, as the controller tables show it).
std::pair<int, Qt::SortOrder> indicatorFor(const QList<TableColumn>& columns, const QList<SortDescriptor>& descriptors)
{
    if (descriptors.isEmpty()) return {-1, Qt::AscendingOrder};
    const SortDescriptor& first = descriptors.first();
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (columns[i].isSortable() && columns[i].sortKey == first.key())
            return {int(i), first.ascending() == columns[i].sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder};
    return {-1, Qt::AscendingOrder};
}

bool isSelectable(const QModelIndex& index)
{
    return (index.flags() & (Qt::ItemIsSelectable | Qt::ItemIsEnabled)) == (Qt::ItemIsSelectable | Qt::ItemIsEnabled);
}

// Rows of a flat selection, sorted, each once (rows that cannot be selected
// do not count).
QList<int> selectedRows(const QItemSelectionModel* selection)
{
    QList<int> rows;
    if (!selection || !selection->model()) return rows;
    for (const QItemSelectionRange& range : selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (isSelectable(selection->model()->index(row, range.left(), range.parent()))) rows << row;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

// Whether a selection command would leave nothing selected: a click beside
// the rows, or deselecting the only selected row.
bool emptiesSelection(const QItemSelectionModel* selection, const QModelIndex& index,
                      QItemSelectionModel::SelectionFlags command)
{
    if (!selection || !selection->hasSelection() || command == QItemSelectionModel::NoUpdate) return false;
    if (!index.isValid()) return command & (QItemSelectionModel::Clear | QItemSelectionModel::Deselect);
    if (!(command & (QItemSelectionModel::Deselect | QItemSelectionModel::Toggle))) return false;
    const QModelIndexList selected = selection->selectedRows();
    return selected.size() == 1 && selected.first().row() == index.row() && selected.first().parent() == index.parent();
}

// Shows model in view: the view's previous selection model goes, and so does
// the view's own model when another takes its place.
template <class OwnModel>
void showModel(QAbstractItemView* view, QAbstractItemModel* model, OwnModel*& ownModel)
{
    QItemSelectionModel* old = view->selectionModel();
    view->setModel(model);
    delete old;
    if (ownModel && ownModel != model) {
        delete ownModel;
        ownModel = nullptr;
    }
}

// Puts dataSource in held; a data source that is a QObject is forgotten there
// and in the view's own model when it goes.
template <class DataSource, class OwnModel>
void holdDataSource(QObject* view, DataSource* dataSource, DataSource*& held, OwnModel* const& ownModel,
                    QMetaObject::Connection& guard)
{
    if (guard) QObject::disconnect(guard);
    held = dataSource;
    if (auto* object = dynamic_cast<QObject*>(dataSource)) {
        guard = QObject::connect(object, &QObject::destroyed, view, [&held, &ownModel] {
            held = nullptr;
            if (ownModel) ownModel->setDataSource(nullptr);
        });
    }
}

} // namespace TableViewsDetail

// ================================================================ TableSelectionSupport

void TableSelectionSupport::deselectAll()
{
    QItemSelectionModel* selection = selectionView_->selectionModel();
    if (!selection || (!allowsEmptySelection_ && selection->hasSelection())) return;
    selection->clearSelection();
}

bool TableSelectionSupport::allowsMultipleSelection() const
{
    const QAbstractItemView::SelectionMode mode = selectionView_->selectionMode();
    return mode == QAbstractItemView::ExtendedSelection || mode == QAbstractItemView::MultiSelection;
}

void TableSelectionSupport::setAllowsMultipleSelection(bool allows)
{
    selectionView_->setSelectionMode(allows ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

QItemSelectionModel::SelectionFlags TableSelectionSupport::selectionCommandFor(
    const QModelIndex& index, const std::function<QItemSelectionModel::SelectionFlags()>& viewCommand) const
{
    // A click on a row that cannot be selected leaves the selection as it is.
    if (index.isValid() && !TableViewsDetail::isSelectable(index)) return QItemSelectionModel::NoUpdate;
    const QItemSelectionModel::SelectionFlags command = viewCommand();
    if (!allowsEmptySelection_ && TableViewsDetail::emptiesSelection(selectionView_->selectionModel(), index, command))
        return QItemSelectionModel::NoUpdate;
    return command;
}

void TableSelectionSupport::sendDoubleAction()
{
    if (!target_ || doubleAction_.isEmpty() || !Menu::answersAction(target_, doubleAction_)) return;
    Menu::sendAction(doubleAction_, target_, selectionView_);
}

// ================================================================ TableView

TableView::TableView(QWidget* parent) : QTableView(parent), TableSelectionSupport(this)
{
    auto* header = new TableHeaderView(Qt::Horizontal, this);
    header->setSectionsClickable(true);
    header->setHighlightSections(true);
    setHorizontalHeader(header);
    setItemDelegate(new TableCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalHeader()->hide();
    // Rows as low as a data source asks (group rows of 14 points).
    verticalHeader()->setMinimumSectionSize(1);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) { headerSortDidChange(section, order); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) { headerClicked(section); });
    setUpColumnsHeader(this, header);
}

TableView::~TableView()
{
    delete observerOwner_;
}

TableColumnsModel* TableView::columnsModel() const
{
    return columnsModel_;
}

void TableView::attachModel(TableColumnsModel* model)
{
    if (columnsModel_) disconnect(columnsModel_, nullptr, this, nullptr);
    columnsModel_ = model;
    TableViewsDetail::showModel(this, model, ownModel_);
    setColumnsModel(model);
    if (!model) return;
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { viewSelectionDidChange(); });
}

void TableView::tableColumnsDidChange()
{
    applySpansAndHeights();
    updateSortIndicator();
}

TableDataSourceModel* TableView::ownModel()
{
    if (!ownModel_) {
        if (model_) disconnect(model_, nullptr, this, nullptr);
        delete observerOwner_;
        observerOwner_ = nullptr;
        model_ = nullptr;
        auto* own = new TableDataSourceModel(this, {}, this);
        attachModel(own);
        ownModel_ = own;
        connect(own, &QAbstractItemModel::modelReset, this, [this] { modelDidReset(); });
    }
    return ownModel_;
}

void TableView::setTableModel(ArrayControllerTableModel* model)
{
    if (model_) disconnect(model_, nullptr, this, nullptr);
    delete observerOwner_;
    observerOwner_ = nullptr;
    model_ = model;
    attachModel(model);
    if (!model) return;
    // While rows change, the selection model's own adjustments are not the
    // user's: the controller has already chosen, and is shown afterwards.
    const auto rowsWillChange = [this] { syncing_ = true; };
    const auto rowsDidChange = [this] {
        syncing_ = false;
        modelDidReset();
    };
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, rowsWillChange);
    connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this, rowsWillChange);
    connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this, rowsWillChange);
    connect(model, &QAbstractItemModel::modelReset, this, rowsDidChange);
    connect(model, &QAbstractItemModel::rowsInserted, this, rowsDidChange);
    connect(model, &QAbstractItemModel::rowsRemoved, this, rowsDidChange);
    if (ArrayController* controller = model->controller()) {
        observerOwner_ = new QObject;
        controller->addObserver(observerOwner_, QStringLiteral("selectionIndexes"), 0,
                                [this](KeyValueCoding*, const QString&, const KeyValueChange&) {
                                    if (!pushing_) syncFromController();
                                });
    }
    modelDidReset();
}

void TableView::setDataSource(TableViewDataSource* dataSource)
{
    TableViewsDetail::holdDataSource(this, dataSource, dataSource_, ownModel_, dataSourceGuard_);
    if (model_) return; // beside a controller model it only hears what happens
    TableDataSourceModel* own = ownModel();
    reloading_ = true;
    own->setDataSource(dataSource);
    reloading_ = false;
}

void TableView::reloadData()
{
    if (reloading_) return;
    if (model_) {
        model_->reloadData();
        return;
    }
    if (!ownModel_) return;
    const QList<int> selected = selectedRowIndexes();
    QList<int> kept;
    reloading_ = true;
    ownModel_->reloadData();
    for (int row : selected)
        if (row < ownModel_->rowCount()) kept << row;
    selectRowIndexes(kept, false);
    reloading_ = false;
    if (kept != selected && dataSource_) dataSource_->tableViewSelectionDidChange(this);
}

void TableView::modelDidReset()
{
    applySpansAndHeights();
    updateSortIndicator();
    syncFromController();
}

void TableView::applySpansAndHeights()
{
    TableColumnsModel* model = columnsModel_;
    if (!model) return;
    clearSpans();
    const bool groups = model->mayHaveGroupRows();
    const bool heights = model->hasRowHeightProvider();
    if (!groups && !heights) return;
    const int rows = model->rowCount();
    const int columns = model->columnCount();
    for (int row = 0; row < rows; ++row) {
        if (groups && columns > 1 && model->isGroupRow(row)) setSpan(row, 0, 1, columns);
        if (heights) {
            const QSize size = model->index(row, 0).data(Qt::SizeHintRole).toSize();
            if (size.height() > 0) setRowHeight(row, size.height());
        }
    }
}

QList<SortDescriptor> TableView::sortDescriptors() const
{
    if (model_) return model_->controller() ? model_->controller()->sortDescriptors() : QList<SortDescriptor>();
    return sortDescriptors_;
}

void TableView::setSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    const QList<SortDescriptor> old = sortDescriptors();
    if (model_) {
        if (model_->controller()) model_->controller()->setSortDescriptors(descriptors);
    } else {
        sortDescriptors_ = descriptors;
    }
    updateSortIndicator();
    if (dataSource_ && sortDescriptors() != old) dataSource_->tableViewSortDescriptorsDidChange(this, old);
}

void TableView::updateSortIndicator()
{
    if (!columnsModel_) return;
    const QSignalBlocker blocker(horizontalHeader());
    if (model_) {
        horizontalHeader()->setSortIndicator(model_->sortColumn(), model_->sortOrder());
        return;
    }
    const auto [column, order] = TableViewsDetail::indicatorFor(columnsModel_->columns(), sortDescriptors_);
    horizontalHeader()->setSortIndicator(column, order);
}

void TableView::headerSortDidChange(int section, Qt::SortOrder order)
{
    if (!columnsModel_ || syncing_) return;
    const QList<TableColumn>& columns = columnsModel_->columns();
    if (section < 0 || section >= columns.size() || !columns[section].isSortable()) {
        updateSortIndicator();
        return;
    }
    if (model_) {
        const QList<SortDescriptor> old = sortDescriptors();
        model_->sort(section, order);
        updateSortIndicator();
        if (dataSource_ && sortDescriptors() != old) dataSource_->tableViewSortDescriptorsDidChange(this, old);
        return;
    }
    setSortDescriptors(TableViewsDetail::descriptorsForClick(columns[section], order, sortDescriptors_));
}

void TableView::headerClicked(int section)
{
    if (!dataSource_ || !columnsModel_ || section < 0 || section >= columnsModel_->columns().size()) return;
    dataSource_->tableViewDidClickTableColumn(this, columnsModel_->columns()[section]);
}

void TableView::syncFromController()
{
    if (!model_ || !model_->controller() || !selectionModel()) return;
    // While the controller announces a new arrangement the rows still show the
    // old one; the model's reset brings us back here.
    if (!model_->isInStep()) return;
    syncing_ = true;
    QItemSelection selection;
    const int lastColumn = model_->columnCount() - 1;
    for (qint64 i : model_->controller()->selectionIndexes()) {
        const int row = model_->rowForArrangedIndex(i);
        if (row >= 0 && lastColumn >= 0) selection.select(model_->index(row, 0), model_->index(row, lastColumn));
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (!selection.isEmpty()) selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
    syncing_ = false;
}

void TableView::viewSelectionDidChange()
{
    if (model_ && !syncing_ && model_->controller() && model_->isInStep()) {
        QList<qint64> indexes;
        for (int row : TableViewsDetail::selectedRows(selectionModel())) {
            const int i = model_->arrangedIndexForRow(row);
            if (i >= 0) indexes.append(i);
        }
        std::sort(indexes.begin(), indexes.end());
        pushing_ = true;
        model_->controller()->setSelectionIndexes(indexes);
        pushing_ = false;
        // The controller may differ (an empty selection it avoids): show its choice.
        if (model_->controller()->selectionIndexes() != indexes) syncFromController();
    }
    if (dataSource_ && !reloading_ && !syncing_) dataSource_->tableViewSelectionDidChange(this);
}

// --- rows, selection and clicks

int TableView::numberOfRows() const
{
    return model() ? model()->rowCount() : 0;
}

QList<int> TableView::selectedRowIndexes() const
{
    return TableViewsDetail::selectedRows(selectionModel());
}

int TableView::selectedRow() const
{
    const QList<int> rows = selectedRowIndexes();
    return rows.isEmpty() ? -1 : rows.first();
}

void TableView::selectRowIndexes(const QList<int>& rows, bool byExtendingSelection)
{
    if (!selectionModel() || !model()) return;
    QItemSelection selection;
    const int last = model()->columnCount() - 1;
    for (int row : rows)
        if (row >= 0 && row < model()->rowCount() && last >= 0)
            selection.select(model()->index(row, 0), model()->index(row, last));
    selectionModel()->select(selection, byExtendingSelection ? QItemSelectionModel::Select
                                                             : QItemSelectionModel::ClearAndSelect);
    if (!selection.isEmpty()) selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
}

void TableView::scrollRowToVisible(int row)
{
    if (model() && row >= 0 && row < model()->rowCount()) scrollTo(model()->index(row, 0));
}

QItemSelectionModel::SelectionFlags TableView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    return selectionCommandFor(index, [&] { return QTableView::selectionCommand(index, event); });
}

void TableView::recordClick(const QPoint& position)
{
    noteClick(rowAt(position.y()), columnAt(position.x()));
}

void TableView::mousePressEvent(QMouseEvent* event)
{
    recordClick(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void TableView::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    viewportDidResize();
}

void TableView::mouseDoubleClickEvent(QMouseEvent* event)
{
    recordClick(event->position().toPoint());
    QTableView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) sendDoubleAction();
}

// ================================================================ OutlineView

OutlineView::OutlineView(QWidget* parent) : QTreeView(parent), TableSelectionSupport(this)
{
    auto* header = new TableHeaderView(Qt::Horizontal, this);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setHeader(header);
    // setHeader() turned sorting off; header clicks sort here, not in Qt's tree.
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    header->setSortIndicator(-1, Qt::AscendingOrder);
    setItemDelegate(new TableCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(header, &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) { headerSortDidChange(section, order); });
    connect(header, &QHeaderView::sectionClicked, this, [this](int section) { headerClicked(section); });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        invalidateVisibleRows();
        if (itemsModel_ && !restoring_) itemsModel_->setExpanded(itemsModel_->itemForIndex(index), true);
        applyGroupSpans(index);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        invalidateVisibleRows();
        if (itemsModel_ && !restoring_) itemsModel_->setExpanded(itemsModel_->itemForIndex(index), false);
    });
    setUpColumnsHeader(this, header);
}

OutlineView::~OutlineView() = default;

void OutlineView::attachModel(OutlineItemsModel* model)
{
    if (itemsModel_) disconnect(itemsModel_, nullptr, this, nullptr);
    itemsModel_ = model;
    TableViewsDetail::showModel(this, model, ownModel_);
    invalidateVisibleRows();
    setColumnsModel(model);
    if (!model) return;
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        invalidateVisibleRows();
        spannedNodes_.clear();
        restoreExpansion(QModelIndex());
        applyGroupSpans(QModelIndex());
        updateSortIndicator();
    });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex& parent, int first, int last) {
        invalidateVisibleRows();
        applyGroupSpans(parent, first, last);
        restoreExpansion(parent, first, last);
    });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { invalidateVisibleRows(); });
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] { invalidateVisibleRows(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { invalidateVisibleRows(); });
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionDidChange(); });
    restoreExpansion(QModelIndex());
    applyGroupSpans(QModelIndex());
    updateSortIndicator();
}

void OutlineView::tableColumnsDidChange()
{
    invalidateVisibleRows();
    updateSortIndicator();
}

void OutlineView::setOutlineModel(OutlineModel* model)
{
    model_ = model;
    attachModel(model);
}

OutlineDataSourceModel* OutlineView::ownModel()
{
    if (!ownModel_) {
        model_ = nullptr;
        auto* own = new OutlineDataSourceModel(this, {}, this);
        attachModel(own);
        ownModel_ = own;
    }
    return ownModel_;
}

void OutlineView::setDataSource(OutlineViewDataSource* dataSource)
{
    TableViewsDetail::holdDataSource(this, dataSource, dataSource_, ownModel_, dataSourceGuard_);
    if (model_) return; // beside an OutlineModel it only hears what happens
    OutlineDataSourceModel* own = ownModel();
    // Rows may differ in height (the data source answers per item) unless it says they do not.
    setUniformRowHeights(dataSource && dataSource->outlineViewRowsHaveUniformHeight(this));
    reloading_ = true;
    own->setDataSource(dataSource);
    reloading_ = false;
}

void OutlineView::keepingSelectedItems(const std::function<void()>& change)
{
    // By item, not by row: rows of a long outline would have to be counted
    // before and after the change.
    const QVariantList selected = selectedItemsInAnyOrder();
    const bool wasReloading = reloading_;
    reloading_ = true;
    // Without a current row, Qt does not move it (and lay every row out to
    // scroll to it) when its row goes; the selection sets it again, and
    // without one the former current row returns when it is still there.
    const QPersistentModelIndex current = currentIndex();
    if (selectionModel()) selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    change();
    selectItems(selected);
    if (selectionModel() && !currentIndex().isValid() && current.isValid())
        selectionModel()->setCurrentIndex(current, QItemSelectionModel::NoUpdate);
    reloading_ = wasReloading;
    const QVariantList now = selectedItemsInAnyOrder();
    QSet<ItemIdentity> before;
    for (const QVariant& item : selected) before.insert(ItemIdentity(item));
    QSet<ItemIdentity> after;
    for (const QVariant& item : now) after.insert(ItemIdentity(item));
    if (before != after && dataSource_ && !reloading_) dataSource_->outlineViewSelectionDidChange(this);
}

QVariantList OutlineView::selectedItemsInAnyOrder() const
{
    QVariantList items;
    if (!selectionModel() || !itemsModel_) return items;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        if (TableViewsDetail::isSelectable(index) && isShownIndex(index)) items << itemsModel_->itemForIndex(index);
    return items;
}

bool OutlineView::isShownIndex(const QModelIndex& index) const
{
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        if (!isExpanded(parent) || isRowHidden(parent.row(), parent.parent())) return false;
    return index.isValid() && !isRowHidden(index.row(), index.parent());
}

void OutlineView::reloadData()
{
    if (reloading_ || !itemsModel_) return;
    keepingSelectedItems([this] { itemsModel_->reloadData(); });
}

void OutlineView::reloadItem(const QVariant& item, bool reloadChildren)
{
    if (!itemsModel_) return;
    if (!reloadChildren) {
        if (ownModel_)
            ownModel_->reloadItem(item, false);
        else
            viewport()->update();
        return;
    }
    if (!ownModel_ || !item.isValid()) {
        reloadData();
        return;
    }
    if (reloading_) return;
    keepingSelectedItems([this, &item] { ownModel_->reloadItem(item, true); });
}

void OutlineView::restoreExpansion(const QModelIndex& parent, int first, int last)
{
    if (!itemsModel_) return;
    std::vector<QModelIndex> toExpand;
    const std::function<void(const QModelIndex&, int, int)> gather = [&](const QModelIndex& under, int from, int to) {
        const int rows = to < 0 ? itemsModel_->rowCount(under) : std::min(to + 1, itemsModel_->rowCount(under));
        for (int row = std::max(0, from); row < rows; ++row) {
            const QModelIndex index = itemsModel_->index(row, 0, under);
            if (!itemsModel_->isExpanded(itemsModel_->itemForIndex(index))) continue;
            if (!isExpanded(index)) toExpand.push_back(index);
            gather(index, 0, -1);
        }
    };
    gather(parent, first, last);
    const bool wasRestoring = restoring_;
    restoring_ = true;
    expandIndexes(toExpand);
    restoring_ = wasRestoring;
}

void OutlineView::expandIndexes(const std::vector<QModelIndex>& indexes)
{
    // Qt lays the rows out again after each expansion of a shown tree; many
    // at once are laid out once, when next needed.
    if (indexes.size() > 8) scheduleDelayedItemsLayout();
    for (const QModelIndex& index : indexes) expand(index);
}

void OutlineView::applyGroupSpans(const QModelIndex& parent, int first, int last)
{
    if (!itemsModel_ || !itemsModel_->mayHaveGroupRows()) return;
    const int rows = last < 0 ? itemsModel_->rowCount(parent) : std::min(last + 1, itemsModel_->rowCount(parent));
    for (int row = std::max(0, first); row < rows; ++row) {
        const QModelIndex index = itemsModel_->index(row, 0, parent);
        const bool group = itemsModel_->isGroupItem(index);
        // Qt answers whether a row spans through a persistent index made for
        // the question; rows never spanned here are not asked.
        if (!group && !spannedNodes_.contains(index.internalPointer())) continue;
        if (group != isFirstColumnSpanned(row, parent)) setFirstColumnSpanned(row, parent, group);
        if (group)
            spannedNodes_.insert(index.internalPointer());
        else
            spannedNodes_.remove(index.internalPointer());
    }
}

// --- items

void OutlineView::collapseIndex(const QModelIndex& index, bool recursively)
{
    if (!index.isValid()) return;
    if (recursively) {
        const int rows = itemsModel_->rowCount(index);
        for (int row = 0; row < rows; ++row) collapseIndex(itemsModel_->index(row, 0, index), true);
    }
    if (isExpanded(index)) collapse(index);
}

void OutlineView::expandItem(const QVariant& item, bool expandChildren)
{
    setItemExpanded(item, true, expandChildren);
}

void OutlineView::collapseItem(const QVariant& item, bool collapseChildren)
{
    setItemExpanded(item, false, collapseChildren);
}

void OutlineView::setItemExpanded(const QVariant& item, bool expanded, bool recursively)
{
    if (!itemsModel_) return;
    std::vector<QModelIndex> toExpand;
    const std::function<void(const QModelIndex&)> gather = [&](const QModelIndex& index) {
        if (!index.isValid() || !itemsModel_->hasChildren(index)) return;
        if (!isExpanded(index)) toExpand.push_back(index);
        if (!recursively) return;
        const int rows = itemsModel_->rowCount(index);
        for (int row = 0; row < rows; ++row) gather(itemsModel_->index(row, 0, index));
    };
    const auto apply = [&](const QModelIndex& index) {
        if (expanded)
            gather(index);
        else
            collapseIndex(index, recursively);
    };
    if (!item.isValid()) {
        const int rows = itemsModel_->rowCount();
        for (int row = 0; row < rows; ++row) apply(itemsModel_->index(row, 0));
        expandIndexes(toExpand);
        return;
    }
    const QModelIndex index = itemsModel_->indexForItem(item);
    if (!index.isValid()) {
        itemsModel_->setExpanded(item, expanded);
        return;
    }
    apply(index);
    expandIndexes(toExpand);
}

bool OutlineView::isItemExpanded(const QVariant& item) const
{
    if (!itemsModel_) return false;
    const QModelIndex index = itemsModel_->indexForItem(item);
    return index.isValid() ? isExpanded(index) : itemsModel_->isExpanded(item);
}

const std::vector<QModelIndex>& OutlineView::visibleRows() const
{
    if (visibleRowsValid_) return visibleRows_;
    const size_t before = visibleRows_.size();
    visibleRows_.clear();
    visibleRows_.reserve(before);
    // Every list of rows has a stamp of its own; notes of an older one say nothing.
    static quint64 lastStamp = 0;
    visibleRowsStamp_ = ++lastStamp;
    if (itemsModel_) {
        std::vector<QModelIndex> stack; // depth first, in row order
        const int top = itemsModel_->rowCount();
        for (int row = top - 1; row >= 0; --row) stack.push_back(itemsModel_->index(row, 0));
        while (!stack.empty()) {
            const QModelIndex index = stack.back();
            stack.pop_back();
            if (isRowHidden(index.row(), index.parent())) continue;
            itemsModel_->noteViewRow(index, int(visibleRows_.size()), visibleRowsStamp_);
            visibleRows_.push_back(index);
            if (!isExpanded(index)) continue;
            const int rows = itemsModel_->rowCount(index);
            for (int row = rows - 1; row >= 0; --row) stack.push_back(itemsModel_->index(row, 0, index));
        }
    }
    visibleRowsValid_ = true;
    return visibleRows_;
}

int OutlineView::numberOfRows() const
{
    return int(visibleRows().size());
}

int OutlineView::rowForItem(const QVariant& item) const
{
    if (!itemsModel_) return -1;
    const QModelIndex index = itemsModel_->indexForItem(item);
    if (!index.isValid()) return -1;
    visibleRows();
    return noteOfRow(index);
}

int OutlineView::noteOfRow(const QModelIndex& index) const
{
    if (!itemsModel_) return -1;
    const int row = itemsModel_->viewRow(index, visibleRowsStamp_);
    if (row >= 0 || !index.isValid()) return row;
    // Not noted with this list: hidden, or another view of the model noted
    // its own rows since. Searching settles it.
    const auto found = std::find(visibleRows_.begin(), visibleRows_.end(), index.siblingAtColumn(0));
    return found == visibleRows_.end() ? -1 : int(found - visibleRows_.begin());
}

QModelIndex OutlineView::indexOfRow(int row) const
{
    const auto& rows = visibleRows();
    return row >= 0 && row < int(rows.size()) ? rows[size_t(row)] : QModelIndex();
}

int OutlineView::rowForIndex(const QModelIndex& index) const
{
    if (!index.isValid() || index.model() != itemsModel_) return -1;
    visibleRows();
    return noteOfRow(index.siblingAtColumn(0));
}

QVariant OutlineView::itemAtRow(int row) const
{
    const auto& rows = visibleRows();
    if (!itemsModel_ || row < 0 || row >= int(rows.size())) return QVariant();
    return itemsModel_->itemForIndex(rows[size_t(row)]);
}

int OutlineView::levelForItem(const QVariant& item) const
{
    if (!itemsModel_) return -1;
    QModelIndex index = itemsModel_->indexForItem(item);
    if (!index.isValid()) return -1;
    int level = 0;
    for (index = index.parent(); index.isValid(); index = index.parent()) ++level;
    return level;
}

int OutlineView::levelForRow(int row) const
{
    const auto& rows = visibleRows();
    if (row < 0 || row >= int(rows.size())) return -1;
    int level = 0;
    for (QModelIndex index = rows[size_t(row)].parent(); index.isValid(); index = index.parent()) ++level;
    return level;
}

QVariant OutlineView::parentForItem(const QVariant& item) const
{
    if (!itemsModel_) return QVariant();
    const QModelIndex index = itemsModel_->indexForItem(item);
    return index.isValid() ? itemsModel_->itemForIndex(index.parent()) : QVariant();
}

// --- sorting

void OutlineView::setSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    if (descriptors == sortDescriptors_) {
        updateSortIndicator();
        return;
    }
    const QList<SortDescriptor> old = sortDescriptors_;
    sortDescriptors_ = descriptors;
    updateSortIndicator();
    if (dataSource_) dataSource_->outlineViewSortDescriptorsDidChange(this, old);
}

void OutlineView::updateSortIndicator()
{
    if (!itemsModel_) return;
    const QSignalBlocker blocker(header());
    const auto [column, order] = TableViewsDetail::indicatorFor(itemsModel_->columns(), sortDescriptors_);
    header()->setSortIndicator(column, order);
}

void OutlineView::headerSortDidChange(int section, Qt::SortOrder order)
{
    if (!itemsModel_) return;
    const QList<TableColumn>& columns = itemsModel_->columns();
    if (section < 0 || section >= columns.size() || !columns[section].isSortable()) {
        updateSortIndicator();
        return;
    }
    setSortDescriptors(TableViewsDetail::descriptorsForClick(columns[section], order, sortDescriptors_));
}

void OutlineView::headerClicked(int section)
{
    if (!dataSource_ || !itemsModel_ || section < 0 || section >= itemsModel_->columns().size()) return;
    dataSource_->outlineViewDidClickTableColumn(this, itemsModel_->columns()[section]);
}

// --- selection and clicks

QList<int> OutlineView::selectedRowIndexes() const
{
    QList<int> rows;
    if (!selectionModel() || !itemsModel_) return rows;
    visibleRows();
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row) {
            const QModelIndex index = itemsModel_->index(row, 0, range.parent());
            if (!TableViewsDetail::isSelectable(index)) continue;
            const int visible = noteOfRow(index);
            if (visible >= 0) rows << visible;
        }
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

int OutlineView::selectedRow() const
{
    const QList<int> rows = selectedRowIndexes();
    return rows.isEmpty() ? -1 : rows.first();
}

void OutlineView::selectRowIndexes(const QList<int>& rows, bool byExtendingSelection)
{
    if (!selectionModel() || !itemsModel_) return;
    const auto& visible = visibleRows();
    const int last = itemsModel_->columnCount() - 1;
    QItemSelection selection;
    for (int row : rows)
        if (row >= 0 && row < int(visible.size()) && last >= 0)
            selection.select(visible[size_t(row)], visible[size_t(row)].siblingAtColumn(last));
    selectionModel()->select(selection, byExtendingSelection ? QItemSelectionModel::Select
                                                             : QItemSelectionModel::ClearAndSelect);
    if (!selection.isEmpty()) selectionModel()->setCurrentIndex(selection.first().topLeft(), QItemSelectionModel::NoUpdate);
}

void OutlineView::scrollRowToVisible(int row)
{
    const auto& rows = visibleRows();
    if (row >= 0 && row < int(rows.size())) scrollTo(rows[size_t(row)]);
}

QVariantList OutlineView::selectedItems() const
{
    QVariantList items;
    for (int row : selectedRowIndexes()) items << itemAtRow(row);
    return items;
}

void OutlineView::selectItems(const QVariantList& items)
{
    if (!selectionModel() || !itemsModel_) return;
    const int last = itemsModel_->columnCount() - 1;
    QItemSelection selection;
    QModelIndex first;
    for (const QVariant& item : items) {
        const QModelIndex index = itemsModel_->indexForItem(item);
        if (!index.isValid() || !isShownIndex(index) || last < 0) continue;
        selection.select(index, index.siblingAtColumn(last));
        if (!first.isValid() || rowForIndex(index) < rowForIndex(first)) first = index;
    }
    if (selection.isEmpty()) {
        selectionModel()->clearSelection();
        return;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
}

void OutlineView::selectionDidChange()
{
    if (dataSource_ && !reloading_) dataSource_->outlineViewSelectionDidChange(this);
}

QItemSelectionModel::SelectionFlags OutlineView::selectionCommand(const QModelIndex& index, const QEvent* event) const
{
    return selectionCommandFor(index, [&] { return QTreeView::selectionCommand(index, event); });
}

void OutlineView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // A group row's band runs under its indentation too.
    if (itemsModel_ && itemsModel_->mayHaveGroupRows() && itemsModel_->isGroupItem(index))
        painter->fillRect(QRect(0, option.rect.y(), viewport()->width(), option.rect.height()), TableCells::groupRowColor());
    QTreeView::drawRow(painter, option, index);
}

void OutlineView::drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const
{
    if (itemsModel_ && !itemsModel_->showsOutlineCell(index)) {
        // No disclosure triangle: only the selection reaches into its place.
        if (selectionModel() && selectionModel()->isSelected(index))
            painter->fillRect(rect, palette().brush(QPalette::Highlight));
        return;
    }
    QTreeView::drawBranches(painter, rect, index);
}

void OutlineView::recordClick(const QPoint& position)
{
    const QModelIndex index = indexAt(position);
    int row = -1;
    if (index.isValid()) {
        visibleRows();
        row = noteOfRow(index.siblingAtColumn(0));
    }
    noteClick(row, columnAt(position.x()));
}

void OutlineView::mousePressEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    recordClick(position);
    // A row without its disclosure triangle does not toggle from a click in
    // the triangle's place.
    const QModelIndex index = indexAt(position);
    if (index.isValid() && itemsModel_ && !itemsModel_->showsOutlineCell(index.siblingAtColumn(0))
        && position.x() < visualRect(index.siblingAtColumn(0)).x()) {
        QAbstractItemView::mousePressEvent(event);
        return;
    }
    QTreeView::mousePressEvent(event);
}

void OutlineView::resizeEvent(QResizeEvent* event)
{
    QTreeView::resizeEvent(event);
    viewportDidResize();
}

void OutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QPoint position = event->position().toPoint();
    recordClick(position);
    const QModelIndex index = indexAt(position);
    const bool hidesCell = index.isValid() && itemsModel_ && !itemsModel_->showsOutlineCell(index.siblingAtColumn(0));
    const bool expands = expandsOnDoubleClick();
    if (hidesCell) setExpandsOnDoubleClick(false);
    QTreeView::mouseDoubleClickEvent(event);
    if (hidesCell) setExpandsOnDoubleClick(expands);
    if (event->button() == Qt::LeftButton) sendDoubleAction();
}

} // namespace Platform
