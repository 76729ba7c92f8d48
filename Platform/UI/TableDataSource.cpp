#include "Platform/UI/TableDataSource.h"

#include "Platform/UI/TableCells.h"

#include <QSize>

namespace Platform {

// ================================================================ TableViewDataSource

int TableViewDataSource::numberOfRowsInTableView(TableView*)
{
    return 0;
}

QVariant TableViewDataSource::tableViewObjectValue(TableView*, const TableColumn&, int)
{
    return QVariant();
}

void TableViewDataSource::tableViewSetObjectValue(TableView*, const QVariant&, const TableColumn&, int) {}

bool TableViewDataSource::tableViewShouldEditTableColumn(TableView*, const TableColumn&, int)
{
    return true;
}

double TableViewDataSource::tableViewHeightOfRow(TableView*, int)
{
    return 0;
}

bool TableViewDataSource::tableViewIsGroupRow(TableView*, int)
{
    return false;
}

bool TableViewDataSource::tableViewShouldSelectRow(TableView*, int)
{
    return true;
}

void TableViewDataSource::tableViewSelectionDidChange(TableView*) {}

void TableViewDataSource::tableViewSortDescriptorsDidChange(TableView*, const QList<SortDescriptor>&) {}

void TableViewDataSource::tableViewDidClickTableColumn(TableView*, const TableColumn&) {}

// ================================================================ OutlineViewDataSource

int OutlineViewDataSource::outlineViewNumberOfChildrenOfItem(OutlineView*, const QVariant&)
{
    return 0;
}

QVariant OutlineViewDataSource::outlineViewChild(OutlineView*, int, const QVariant&)
{
    return QVariant();
}

bool OutlineViewDataSource::outlineViewIsItemExpandable(OutlineView* outlineView, const QVariant& item)
{
    return outlineViewNumberOfChildrenOfItem(outlineView, item) > 0;
}

QVariant OutlineViewDataSource::outlineViewObjectValue(OutlineView*, const TableColumn&, const QVariant&)
{
    return QVariant();
}

void OutlineViewDataSource::outlineViewSetObjectValue(OutlineView*, const QVariant&, const TableColumn&,
                                                      const QVariant&)
{
}

bool OutlineViewDataSource::outlineViewShouldEditTableColumn(OutlineView*, const TableColumn&, const QVariant&)
{
    return true;
}

double OutlineViewDataSource::outlineViewHeightOfRowByItem(OutlineView*, const QVariant&)
{
    return 0;
}

bool OutlineViewDataSource::outlineViewRowsHaveUniformHeight(OutlineView*)
{
    return false;
}

bool OutlineViewDataSource::outlineViewIsGroupItem(OutlineView*, const QVariant&)
{
    return false;
}

bool OutlineViewDataSource::outlineViewShouldSelectItem(OutlineView*, const QVariant&)
{
    return true;
}

bool OutlineViewDataSource::outlineViewShouldShowOutlineCellForItem(OutlineView*, const QVariant&)
{
    return true;
}

void OutlineViewDataSource::outlineViewSelectionDidChange(OutlineView*) {}

void OutlineViewDataSource::outlineViewSortDescriptorsDidChange(OutlineView*, const QList<SortDescriptor>&) {}

void OutlineViewDataSource::outlineViewDidClickTableColumn(OutlineView*, const TableColumn&) {}

// ================================================================ TableDataSourceModel

namespace TableDataSourceDetail {

QVariant heightHint(double height)
{
    return height > 0 ? QVariant(QSize(-1, qRound(height))) : QVariant();
}

} // namespace TableDataSourceDetail

TableDataSourceModel::TableDataSourceModel(TableView* view, QList<TableColumn> columns, QObject* parent)
    : TableColumnsModel(std::move(columns), parent), view_(view)
{
}

void TableDataSourceModel::setDataSource(TableViewDataSource* dataSource)
{
    dataSource_ = dataSource;
    reloadData();
}

void TableDataSourceModel::reloadData()
{
    beginResetModel();
    rows_ = dataSource_ ? std::max(0, dataSource_->numberOfRowsInTableView(view_)) : 0;
    endResetModel();
}

bool TableDataSourceModel::isGroupRow(int row) const
{
    return dataSource_ && row >= 0 && row < rows_ && dataSource_->tableViewIsGroupRow(view_, row);
}

QModelIndex TableDataSourceModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= rows_ || column < 0 || column >= columns_.size()) return QModelIndex();
    return createIndex(row, column);
}

QModelIndex TableDataSourceModel::parent(const QModelIndex& child) const
{
    Q_UNUSED(child);
    return QModelIndex();
}

int TableDataSourceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rows_;
}

int TableDataSourceModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

bool TableDataSourceModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rows_ > 0;
}

QVariant TableDataSourceModel::data(const QModelIndex& index, int role) const
{
    if (!dataSource_ || !index.isValid() || index.row() >= rows_ || index.column() >= columns_.size()) return QVariant();
    const TableColumn& column = columns_[index.column()];
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::CheckStateRole:
    case Qt::DecorationRole:
        return TableCells::cellData(column, dataSource_->tableViewObjectValue(view_, column, row), role);
    case Qt::TextAlignmentRole:
        return int(column.alignment);
    case Qt::SizeHintRole:
        return TableDataSourceDetail::heightHint(dataSource_->tableViewHeightOfRow(view_, row));
    case IsGroupRowRole:
        return isGroupRow(row);
    default:
        return QVariant();
    }
}

bool TableDataSourceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if ((role != Qt::EditRole && role != Qt::CheckStateRole) || !dataSource_ || !index.isValid()
        || index.row() >= rows_ || index.column() >= columns_.size())
        return false;
    const TableColumn& column = columns_[index.column()];
    if (!column.editable || column.dataCellKind == TableCellKind::Image
        || !dataSource_->tableViewShouldEditTableColumn(view_, column, index.row()))
        return false;
    const QVariant stored = role == Qt::CheckStateRole
        ? TableCells::checkBoxValue(Qt::CheckState(value.toInt()),
                                    dataSource_->tableViewObjectValue(view_, column, index.row()))
        : value;
    dataSource_->tableViewSetObjectValue(view_, stored, column, index.row());
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TableDataSourceModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (dataSource_ && dataSource_->tableViewShouldSelectRow(view_, index.row())) f |= Qt::ItemIsSelectable;
    if (index.column() < columns_.size()) f |= TableCells::cellFlags(columns_[index.column()]);
    return f;
}

// ================================================================ OutlineDataSourceModel

OutlineDataSourceModel::OutlineDataSourceModel(OutlineView* view, QList<TableColumn> columns, QObject* parent)
    : OutlineItemsModel(std::move(columns), parent), view_(view)
{
}

OutlineDataSourceModel::~OutlineDataSourceModel() = default;

void OutlineDataSourceModel::setDataSource(OutlineViewDataSource* dataSource)
{
    dataSource_ = dataSource;
    reloadData();
}

void OutlineDataSourceModel::reloadData()
{
    beginResetModel();
    root_ = std::make_unique<Node>();
    nodeOfItem_.clear();
    nodeIndexValid_ = true;
    endResetModel();
}

void OutlineDataSourceModel::reloadItem(const QVariant& item, bool reloadChildren)
{
    if (!item.isValid()) {
        if (reloadChildren) reloadData();
        return;
    }
    const QModelIndex first = indexForItem(item, 0);
    if (!first.isValid()) return;
    Node* node = nodeFor(first);
    if (reloadChildren && node->loaded) {
        if (!node->children.empty()) {
            beginRemoveRows(first, 0, int(node->children.size()) - 1);
            node->children.clear();
            nodeIndexValid_ = false;
            endRemoveRows();
        }
        // Read now, inside the insert, so that the view never sees children
        // it was not told of.
        const int count = dataSource_ ? std::max(0, dataSource_->outlineViewNumberOfChildrenOfItem(view_, item)) : 0;
        if (count > 0) {
            beginInsertRows(first, 0, count - 1);
            node->loaded = false;
            loadChildren(node);
            endInsertRows();
        }
    }
    if (!columns_.isEmpty()) emit dataChanged(first, first.siblingAtColumn(int(columns_.size()) - 1));
}

void OutlineDataSourceModel::loadChildren(Node* node) const
{
    if (node->loaded) return;
    node->loaded = true;
    node->children.clear();
    if (!dataSource_) return;
    if (node != root_.get() && !dataSource_->outlineViewIsItemExpandable(view_, node->item)) return;
    const int count = std::max(0, dataSource_->outlineViewNumberOfChildrenOfItem(view_, node->item));
    node->children.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        auto child = std::make_unique<Node>();
        child->item = dataSource_->outlineViewChild(view_, i, node->item);
        child->parent = node;
        child->row = i;
        if (nodeIndexValid_) {
            const ItemIdentity key(child->item);
            if (!nodeOfItem_.contains(key)) nodeOfItem_.insert(key, child.get());
        }
        node->children.push_back(std::move(child));
    }
}

QModelIndex OutlineDataSourceModel::indexForItem(const QVariant& item, int column) const
{
    if (!item.isValid()) return QModelIndex();
    if (!nodeIndexValid_) {
        nodeOfItem_.clear();
        std::vector<const Node*> queue{root_.get()};
        for (size_t i = 0; i < queue.size(); ++i)
            for (const auto& child : queue[i]->children) {
                const ItemIdentity key(child->item);
                if (!nodeOfItem_.contains(key)) nodeOfItem_.insert(key, child.get());
                if (child->loaded) queue.push_back(child.get());
            }
        nodeIndexValid_ = true;
    }
    Node* node = nodeOfItem_.value(ItemIdentity(item), nullptr);
    return node ? createIndex(node->row, column, node) : QModelIndex();
}

bool OutlineDataSourceModel::isGroupItem(const QModelIndex& index) const
{
    return dataSource_ && index.isValid() && dataSource_->outlineViewIsGroupItem(view_, nodeFor(index)->item);
}

bool OutlineDataSourceModel::showsOutlineCell(const QModelIndex& index) const
{
    return !dataSource_ || !index.isValid()
        || dataSource_->outlineViewShouldShowOutlineCellForItem(view_, nodeFor(index)->item);
}

bool OutlineDataSourceModel::hasChildren(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return false;
    Node* node = nodeFor(parent);
    if (node->loaded) return !node->children.empty();
    // Whether an item can expand is asked without reading its children.
    if (node != root_.get()) return dataSource_ && dataSource_->outlineViewIsItemExpandable(view_, node->item);
    return rowCount(parent) > 0;
}

QVariant OutlineDataSourceModel::cellValue(const Node* node, int column) const
{
    if (!dataSource_ || column < 0 || column >= columns_.size()) return QVariant();
    return dataSource_->outlineViewObjectValue(view_, columns_[column], node->item);
}

QVariant OutlineDataSourceModel::data(const QModelIndex& index, int role) const
{
    if (!dataSource_ || !index.isValid() || index.column() >= columns_.size()) return QVariant();
    const Node* node = nodeFor(index);
    const TableColumn& column = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::CheckStateRole:
    case Qt::DecorationRole: {
        // A group row spans the first column: it shows the first value any
        // column gives (the section title may belong to a later column).
        if (index.column() == 0 && role == Qt::DisplayRole && isGroupItem(index)) {
            for (int c = 0; c < columns_.size(); ++c) {
                const QVariant value = cellValue(node, c);
                if (value.isValid() && !(value.metaType().id() == QMetaType::QString && value.toString().isEmpty()))
                    return TableCells::cellData(columns_[c], value, role);
            }
            return QVariant();
        }
        return TableCells::cellData(column, cellValue(node, index.column()), role);
    }
    case Qt::TextAlignmentRole:
        return int(column.alignment);
    case Qt::SizeHintRole:
        return TableDataSourceDetail::heightHint(dataSource_->outlineViewHeightOfRowByItem(view_, node->item));
    case ObjectRole:
        return node->item;
    case IsGroupRowRole:
        return isGroupItem(index);
    default:
        return QVariant();
    }
}

bool OutlineDataSourceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if ((role != Qt::EditRole && role != Qt::CheckStateRole) || !dataSource_ || !index.isValid()
        || index.column() >= columns_.size())
        return false;
    const TableColumn& column = columns_[index.column()];
    const QVariant item = nodeFor(index)->item;
    if (!column.editable || column.dataCellKind == TableCellKind::Image
        || !dataSource_->outlineViewShouldEditTableColumn(view_, column, item))
        return false;
    const QVariant stored = role == Qt::CheckStateRole
        ? TableCells::checkBoxValue(Qt::CheckState(value.toInt()), cellValue(nodeFor(index), index.column()))
        : value;
    dataSource_->outlineViewSetObjectValue(view_, stored, column, item);
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags OutlineDataSourceModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    if (dataSource_ && dataSource_->outlineViewShouldSelectItem(view_, nodeFor(index)->item)) f |= Qt::ItemIsSelectable;
    if (index.column() < columns_.size()) f |= TableCells::cellFlags(columns_[index.column()]);
    return f;
}

} // namespace Platform
