#include "Platform/UI/TableModels.h"

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/ValueTransformer.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/TableCells.h"

#include <QFont>
#include <QPixmap>
#include <QSize>
#include <algorithm>

namespace Platform {

namespace TableModels {

QString firstKey(const QString& keyPath)
{
    return keyPath.section(QLatin1Char('.'), 0, 0);
}

QVariant readKeyPath(const QVariant& object, const QString& keyPath)
{
    if (keyPath.isEmpty() || keyPath == QLatin1String("self")) return object;
    if (const KeyValueCoding* o = kvcFromVariant(object)) return o->valueForKeyPath(keyPath);
    if (object.metaType().id() == QMetaType::QVariantMap) return object.toMap().value(keyPath);
    return QVariant();
}

// Writes value to the column's key path of object, reversing the transformer;
// false when the column or the transformer cannot.
bool writeColumn(const TableColumn& column, const QVariant& object, const QVariant& value)
{
    if (!column.editable || column.keyPath.isEmpty()) return false;
    KeyValueCoding* o = kvcFromVariant(object);
    if (!o) return false;
    QVariant stored = value;
    if (!column.valueTransformerName.isEmpty()) {
        ValueTransformer* t = ValueTransformer::valueTransformerForName(column.valueTransformerName);
        if (!t || !t->allowsReverseTransformation()) return false;
        stored = t->reverseTransformedValue(value);
    }
    o->setValueForKeyPath(stored, column.keyPath);
    return true;
}

QVariant sizeHint(const RowHeightProvider& provider, int row, const QVariant& object)
{
    if (!provider) return QVariant();
    return QSize(-1, qRound(provider(row, object)));
}

} // namespace TableModels

QVariant tableColumnValue(const TableColumn& column, const QVariant& object)
{
    const QVariant value = TableModels::readKeyPath(object, column.keyPath);
    if (column.valueTransformerName.isEmpty()) return value;
    ValueTransformer* t = ValueTransformer::valueTransformerForName(column.valueTransformerName);
    return t ? t->transformedValue(value) : value;
}

// ================================================================ TableColumn

QImage TableColumn::headerImageForDisplay() const
{
    if (!headerImage.isNull()) return headerImage;
    return headerImageName.isEmpty() ? QImage() : Images::imageNamed(headerImageName);
}

double TableColumn::clampedWidth(double proposed) const
{
    const double low = std::max(0.0, minWidth);
    return std::max(low, std::min(proposed, std::max(low, maxWidth)));
}

// ================================================================ ItemIdentity

ItemIdentity::ItemIdentity(const QVariant& item)
{
    if (item.metaType() == QMetaType::fromType<ObjectRef>())
        address_ = static_cast<const ObjectRef*>(item.constData())->get(); // no copy of the reference
    else if (item.metaType().flags() & QMetaType::PointerToQObject)
        address_ = qvariant_cast<QObject*>(item);
    else
        value_ = item;
}

bool ItemIdentity::operator==(const ItemIdentity& other) const
{
    if (address_ || other.address_) return address_ == other.address_;
    if (!value_.isValid() || !other.value_.isValid()) return value_.isValid() == other.value_.isValid();
    return value_ == other.value_;
}

size_t ItemIdentity::hash(size_t seed) const
{
    // Equal plain values of different types (1 and 1.0) share their text, so
    // the text is the hash.
    if (address_) return ::qHash(quintptr(address_), seed);
    return ::qHash(value_.toString(), seed);
}

// ================================================================ TableColumnsModel

TableColumnsModel::TableColumnsModel(QList<TableColumn> columns, QObject* parent)
    : QAbstractItemModel(parent), columns_(std::move(columns))
{
}

int TableColumnsModel::columnForIdentifier(const QString& identifier) const
{
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (columns_[i].identifier == identifier) return int(i);
    return -1;
}

void TableColumnsModel::insertTableColumn(int at, const TableColumn& column)
{
    at = std::clamp(at, 0, int(columns_.size()));
    beginInsertColumns(QModelIndex(), at, at);
    columns_.insert(at, column);
    endInsertColumns();
    columnsDidChange();
}

TableColumn TableColumnsModel::removeTableColumn(int at)
{
    if (at < 0 || at >= columns_.size()) return TableColumn();
    beginRemoveColumns(QModelIndex(), at, at);
    TableColumn removed = columns_.takeAt(at);
    endRemoveColumns();
    columnsDidChange();
    return removed;
}

bool TableColumnsModel::moveTableColumn(int from, int to)
{
    const int count = int(columns_.size());
    if (from < 0 || from >= count || to < 0 || to >= count) return false;
    if (from == to) return true;
    // Qt names the column before which the moved one lands, in the old order.
    if (!beginMoveColumns(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to)) return false;
    columns_.move(from, to);
    endMoveColumns();
    return true;
}

void TableColumnsModel::replaceTableColumn(int at, const TableColumn& column)
{
    if (at < 0 || at >= columns_.size()) return;
    const bool newKeys = columns_[at].keyPath != column.keyPath;
    columns_[at] = column;
    if (newKeys) columnsDidChange();
    emit headerDataChanged(Qt::Horizontal, at, at);
    const int rows = rowCount();
    if (rows > 0) emit dataChanged(index(0, at), index(rows - 1, at));
}

void TableColumnsModel::noteColumnWidth(int at, double width)
{
    if (at >= 0 && at < columns_.size()) columns_[at].width = width;
}

void TableColumnsModel::noteColumnHidden(int at, bool hidden)
{
    if (at >= 0 && at < columns_.size()) columns_[at].hidden = hidden;
}

bool TableColumnsModel::isGroupRow(int row) const
{
    Q_UNUSED(row);
    return false;
}

int TableColumnsModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return int(columns_.size());
}

QVariant TableColumnsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size()) return QVariant();
    const TableColumn& column = columns_[section];
    switch (role) {
    case Qt::DisplayRole:
        return column.hasHeaderImage() ? QVariant(QString()) : QVariant(column.title);
    case Qt::DecorationRole:
        return column.hasHeaderImage() ? QVariant(column.headerImageForDisplay()) : QVariant();
    case Qt::ToolTipRole:
        return column.hasHeaderImage() && !column.title.isEmpty() ? QVariant(column.title) : QVariant();
    case Qt::TextAlignmentRole:
        return int(column.alignment);
    default:
        return QVariant();
    }
}

// ================================================================ ArrayControllerTableModel

ArrayControllerTableModel::ArrayControllerTableModel(ArrayController* controller, QList<TableColumn> columns,
                                                     QObject* parent)
    : TableColumnsModel(std::move(columns), parent), controller_(controller)
{
    if (!controller) return;
    arranged_ = controller->arrangedObjects();
    controller->addObserver(this, QStringLiteral("arrangedObjects"), 0,
                            [this](KeyValueCoding*, const QString&, const KeyValueChange&) { arrangedObjectsDidChange(); });
    observeShownKeys();
}

// Out of line: QPointer needs the controller's whole class.
ArrayController* ArrayControllerTableModel::controller() const
{
    return controller_;
}

ArrayControllerTableModel::~ArrayControllerTableModel()
{
    stopObservingShownKeys();
    if (controller_) controller_->removeObserver(this);
}

bool ArrayControllerTableModel::isInStep() const
{
    return !controller_ || arranged_.isSharedWith(controller_->arrangedObjects())
        || (arranged_.isEmpty() && controller_->arrangedObjects().isEmpty());
}

void ArrayControllerTableModel::arrangedObjectsDidChange()
{
    const QVariantList next = controller_->arrangedObjects();
    const qsizetype oldCount = arranged_.size();
    const qsizetype newCount = next.size();
    // One contiguous run inserted or removed: common prefix plus common suffix
    // cover the shorter list.
    if (allowsFineUpdates() && oldCount != newCount) {
        const qsizetype shorter = std::min(oldCount, newCount);
        qsizetype prefix = 0;
        while (prefix < shorter && isSameObject(arranged_[prefix], next[prefix])) ++prefix;
        qsizetype suffix = 0;
        while (suffix < shorter - prefix
               && isSameObject(arranged_[oldCount - 1 - suffix], next[newCount - 1 - suffix]))
            ++suffix;
        if (prefix + suffix == shorter) {
            indexValid_ = false;
            if (newCount > oldCount) {
                beginInsertRows(QModelIndex(), int(prefix), int(prefix + newCount - oldCount - 1));
                arranged_ = next;
                endInsertRows();
            } else {
                beginRemoveRows(QModelIndex(), int(prefix), int(prefix + oldCount - newCount - 1));
                arranged_ = next;
                endRemoveRows();
            }
            observeShownKeys();
            return;
        }
    }
    beginResetModel();
    arranged_ = next;
    indexValid_ = false;
    arrangementWillReset();
    endResetModel();
    observeShownKeys();
}

void ArrayControllerTableModel::stopObservingShownKeys()
{
    if (entityToken_) {
        if (observedContext_) static_cast<ManagedObjectContext*>(observedContext_.data())->removeEntityObserver(entityToken_);
        entityToken_ = 0;
    }
    observedContext_ = nullptr;
    delete objectObserverOwner_;
    objectObserverOwner_ = nullptr;
}

void ArrayControllerTableModel::observeShownKeys()
{
    if (!controller_) return;
    QStringList keyPaths;
    for (const TableColumn& c : std::as_const(columns_))
        if (!c.keyPath.isEmpty() && c.keyPath != QLatin1String("self")) keyPaths.append(c.keyPath);
    keyPaths.removeDuplicates();

    if (controller_->usesEntityMode()) {
        ManagedObjectContext* context = controller_->managedObjectContext();
        if (entityToken_ && observedContext_ == context) return; // one observation for the entity, kept
        stopObservingShownKeys();
        QStringList keys;
        for (const QString& path : std::as_const(keyPaths)) keys.append(TableModels::firstKey(path));
        keys.removeDuplicates();
        if (keys.isEmpty()) return;
        observedContext_ = context;
        entityToken_ = context->addEntityObserver(this, controller_->entityName(), keys,
                                                  [this](const EntityChanges& changes) { entityDidChange(changes); });
        return;
    }
    stopObservingShownKeys();
    if (keyPaths.isEmpty()) return;
    objectObserverOwner_ = new QObject(this);
    for (const QVariant& v : std::as_const(arranged_)) {
        KeyValueCoding* object = kvcFromVariant(v);
        if (!object) continue;
        for (const QString& path : std::as_const(keyPaths))
            object->addObserver(objectObserverOwner_, path, 0,
                                [this](KeyValueCoding* o, const QString&, const KeyValueChange&) { objectDidChange(o); });
    }
}

int ArrayControllerTableModel::arrangedIndexOfObject(const KeyValueCoding* object) const
{
    if (!indexValid_) {
        indexOfObject_.clear();
        indexOfObject_.reserve(arranged_.size());
        for (qsizetype i = 0; i < arranged_.size(); ++i)
            if (const KeyValueCoding* o = kvcFromVariant(arranged_[i]); o && !indexOfObject_.contains(o))
                indexOfObject_.insert(o, int(i));
        indexValid_ = true;
    }
    return indexOfObject_.value(object, -1);
}

void ArrayControllerTableModel::objectDidChange(const KeyValueCoding* object)
{
    const int row = rowForArrangedIndex(arrangedIndexOfObject(object));
    if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ArrayControllerTableModel::entityDidChange(const EntityChanges& changes)
{
    if (changes.allObjects) {
        if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    for (const ManagedObjectRef& object : changes.objects) objectDidChange(object.get());
}

void ArrayControllerTableModel::columnsDidChange()
{
    // New columns may show keys nobody observes yet.
    stopObservingShownKeys();
    observeShownKeys();
}

void ArrayControllerTableModel::reloadData()
{
    if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QModelIndex ArrayControllerTableModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columns_.size()) return QModelIndex();
    return createIndex(row, column);
}

QModelIndex ArrayControllerTableModel::parent(const QModelIndex& child) const
{
    Q_UNUSED(child);
    return QModelIndex();
}

QModelIndex ArrayControllerTableModel::sibling(int row, int column, const QModelIndex& index) const
{
    Q_UNUSED(index);
    return this->index(row, column);
}

int ArrayControllerTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(arranged_.size());
}

int ArrayControllerTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

bool ArrayControllerTableModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && rowCount() > 0;
}

int ArrayControllerTableModel::arrangedIndexForRow(int row) const
{
    return row >= 0 && row < arranged_.size() ? row : -1;
}

int ArrayControllerTableModel::rowForArrangedIndex(qint64 index) const
{
    return index >= 0 && index < arranged_.size() ? int(index) : -1;
}

bool ArrayControllerTableModel::isGroupRow(int row) const
{
    Q_UNUSED(row);
    return false;
}

QVariant ArrayControllerTableModel::objectAtRow(int row) const
{
    const int i = arrangedIndexForRow(row);
    return i >= 0 ? arranged_[i] : QVariant();
}

QVariant ArrayControllerTableModel::groupRowData(int row, int column, int role) const
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    Q_UNUSED(role);
    return QVariant();
}

QVariant ArrayControllerTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columns_.size()) return QVariant();
    const int row = index.row();
    if (role == IsGroupRowRole) return isGroupRow(row);
    if (role == ArrangedIndexRole) return arrangedIndexForRow(row);
    if (isGroupRow(row)) {
        if (role == Qt::SizeHintRole) return TableModels::sizeHint(heightProvider_, row, QVariant());
        return groupRowData(row, index.column(), role);
    }
    const QVariant object = objectAtRow(row);
    const TableColumn& column = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column.dataCellKind == TableCellKind::ImageAndText)
            return TableCells::cellData(column, tableColumnValue(column, object), role);
        return tableColumnValue(column, object);
    case Qt::TextAlignmentRole:
        return int(column.alignment);
    case Qt::SizeHintRole:
        return TableModels::sizeHint(heightProvider_, row, object);
    case ObjectRole:
        return object;
    case Qt::CheckStateRole:
    case Qt::DecorationRole:
        return TableCells::cellData(column, tableColumnValue(column, object), role);
    default:
        return QVariant();
    }
}

bool ArrayControllerTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if ((role != Qt::EditRole && role != Qt::CheckStateRole) || !index.isValid() || index.column() >= columns_.size()
        || isGroupRow(index.row()))
        return false;
    const TableColumn& column = columns_[index.column()];
    const QVariant object = objectAtRow(index.row());
    const QVariant stored = role == Qt::CheckStateRole
        ? TableCells::checkBoxValue(Qt::CheckState(value.toInt()), tableColumnValue(column, object))
        : value;
    if (!TableModels::writeColumn(column, object, stored)) return false;
    // Observation reports the change; plain values without observers still repaint.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ArrayControllerTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() < columns_.size()) f |= TableCells::cellFlags(columns_[index.column()]);
    return f;
}

void ArrayControllerTableModel::sort(int column, Qt::SortOrder order)
{
    if (!controller_ || column < 0 || column >= columns_.size() || !columns_[column].isSortable()) return;
    SortDescriptor first = columns_[column].sortDescriptorPrototype();
    if (order == Qt::DescendingOrder) first = first.reversedSortDescriptor();
    QList<SortDescriptor> descriptors{first};
    for (const SortDescriptor& d : controller_->sortDescriptors())
        if (d.key() != first.key()) descriptors.append(d);
    controller_->setSortDescriptors(descriptors);
}

int ArrayControllerTableModel::sortColumn() const
{
    if (!controller_ || controller_->sortDescriptors().isEmpty()) return -1;
    const SortDescriptor& first = controller_->sortDescriptors().first();
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (columns_[i].isSortable() && columns_[i].sortKey == first.key()) return int(i);
    return -1;
}

Qt::SortOrder ArrayControllerTableModel::sortOrder() const
{
    const int column = sortColumn();
    if (column < 0) return Qt::AscendingOrder;
    const bool ascending = controller_->sortDescriptors().first().ascending();
    return ascending == columns_[column].sortAscending ? Qt::AscendingOrder : Qt::DescendingOrder;
}

// ================================================================ GroupedTableModel

GroupedTableModel::GroupedTableModel(ArrayController* controller, QList<TableColumn> columns,
                                     const QString& groupKeyPath, QObject* parent)
    : GroupedTableModel(controller, std::move(columns),
                        GroupProvider([groupKeyPath](const QVariant& o) { return TableModels::readKeyPath(o, groupKeyPath); }),
                        parent)
{
}

GroupedTableModel::GroupedTableModel(ArrayController* controller, QList<TableColumn> columns, GroupProvider provider,
                                     QObject* parent)
    : ArrayControllerTableModel(controller, std::move(columns), parent), provider_(std::move(provider))
{
    regroup();
}

void GroupedTableModel::setGroupTitleProvider(GroupTitleProvider provider)
{
    titleProvider_ = std::move(provider);
    for (int row = 0; row < int(rowToArranged_.size()); ++row)
        if (isGroupRow(row)) emit dataChanged(index(row, 0), index(row, 0));
}

void GroupedTableModel::arrangementWillReset()
{
    regroup();
}

void GroupedTableModel::regroup()
{
    rowToArranged_.clear();
    arrangedToRow_.clear();
    groupValues_.clear();
    const QVariantList& objects = arranged();
    rowToArranged_.reserve(size_t(objects.size()) + 8);
    arrangedToRow_.reserve(size_t(objects.size()));
    for (qsizetype i = 0; i < objects.size(); ++i) {
        const QVariant value = provider_ ? provider_(objects[i]) : QVariant();
        if (groupValues_.isEmpty() || !isSameObject(groupValues_.last(), value)) {
            rowToArranged_.push_back(-1 - int(groupValues_.size()));
            groupValues_.append(value);
        }
        arrangedToRow_.push_back(int(rowToArranged_.size()));
        rowToArranged_.push_back(int(i));
    }
}

QVariant GroupedTableModel::groupValueAtRow(int row) const
{
    if (!isGroupRow(row)) return QVariant();
    return groupValues_.value(-1 - rowToArranged_[size_t(row)]);
}

int GroupedTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rowToArranged_.size());
}

Qt::ItemFlags GroupedTableModel::flags(const QModelIndex& index) const
{
    if (index.isValid() && isGroupRow(index.row())) return Qt::ItemIsEnabled;
    return ArrayControllerTableModel::flags(index);
}

int GroupedTableModel::arrangedIndexForRow(int row) const
{
    if (row < 0 || row >= int(rowToArranged_.size())) return -1;
    return std::max(-1, rowToArranged_[size_t(row)]);
}

int GroupedTableModel::rowForArrangedIndex(qint64 index) const
{
    return index >= 0 && index < qint64(arrangedToRow_.size()) ? arrangedToRow_[size_t(index)] : -1;
}

bool GroupedTableModel::isGroupRow(int row) const
{
    return row >= 0 && row < int(rowToArranged_.size()) && rowToArranged_[size_t(row)] < 0;
}

QVariant GroupedTableModel::groupRowData(int row, int column, int role) const
{
    if (column != 0) return QVariant();
    if (role == Qt::FontRole) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
    const QVariant value = groupValueAtRow(row);
    return titleProvider_ ? QVariant(titleProvider_(value)) : QVariant(value.toString());
}

// ================================================================ OutlineItemsModel

bool OutlineItemsModel::isGroupItem(const QModelIndex& index) const
{
    Q_UNUSED(index);
    return false;
}

bool OutlineItemsModel::showsOutlineCell(const QModelIndex& index) const
{
    Q_UNUSED(index);
    return true;
}

bool OutlineItemsModel::isExpanded(const QVariant& item) const
{
    const ItemIdentity key(item);
    return !key.isNull() && expanded_.contains(key);
}

void OutlineItemsModel::setExpanded(const QVariant& item, bool expanded)
{
    const ItemIdentity key(item);
    if (key.isNull()) return;
    if (expanded)
        expanded_.insert(key, item);
    else
        expanded_.remove(key);
}

void OutlineItemsModel::Node::setChildren(const QVariantList& items)
{
    children.clear();
    children.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto child = std::make_unique<Node>();
        child->item = items[i];
        child->parent = this;
        child->row = int(i);
        children.push_back(std::move(child));
    }
    loaded = true;
}

void OutlineItemsModel::noteViewRow(const QModelIndex& index, int row, quint64 stamp) const
{
    if (!index.isValid() || index.model() != this) return;
    const Node* node = nodeFor(index);
    node->viewRow = row;
    node->viewRowStamp = stamp;
}

int OutlineItemsModel::viewRow(const QModelIndex& index, quint64 stamp) const
{
    if (!index.isValid() || index.model() != this) return -1;
    const Node* node = nodeFor(index);
    return node->viewRowStamp == stamp ? node->viewRow : -1;
}

OutlineItemsModel::Node* OutlineItemsModel::nodeFor(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

QVariant OutlineItemsModel::itemForIndex(const QModelIndex& index) const
{
    return index.isValid() ? nodeFor(index)->item : QVariant();
}

QModelIndex OutlineItemsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= columns_.size() || (parent.isValid() && parent.column() != 0)) return QModelIndex();
    Node* node = nodeFor(parent);
    loadChildren(node);
    if (row < 0 || row >= int(node->children.size())) return QModelIndex();
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex OutlineItemsModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) return QModelIndex();
    Node* parent = nodeFor(child)->parent;
    if (!parent || parent == root_.get()) return QModelIndex();
    return createIndex(parent->row, 0, parent);
}

int OutlineItemsModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    Node* node = nodeFor(parent);
    loadChildren(node);
    return int(node->children.size());
}

// ================================================================ OutlineModel

OutlineModel::OutlineModel(QVariantList roots, QString childrenKeyPath, QList<TableColumn> columns, QObject* parent)
    : OutlineItemsModel(std::move(columns), parent), roots_(std::move(roots)),
      childrenKeyPath_(std::move(childrenKeyPath))
{
    root_->setChildren(roots_);
}

OutlineModel::~OutlineModel() = default;

void OutlineModel::setRoots(const QVariantList& roots)
{
    beginResetModel();
    roots_ = roots;
    root_ = std::make_unique<Node>();
    root_->setChildren(roots_);
    endResetModel();
}

void OutlineModel::reloadData()
{
    setRoots(roots_);
}


void OutlineModel::loadChildren(Node* node) const
{
    if (node->loaded) return;
    bool isList = false;
    node->setChildren(listFromVariant(TableModels::readKeyPath(node->item, childrenKeyPath_), &isList));
}

QModelIndex OutlineModel::indexForItem(const QVariant& object, int column) const
{
    // Breadth-first over the loaded nodes only: asking never reads new children.
    std::vector<Node*> queue{root_.get()};
    for (size_t i = 0; i < queue.size(); ++i) {
        for (const auto& child : queue[i]->children) {
            if (isSameObject(child->item, object)) return createIndex(child->row, column, child.get());
            if (child->loaded) queue.push_back(child.get());
        }
    }
    return QModelIndex();
}

bool OutlineModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columns_.size()) return QVariant();
    const Node* node = nodeFor(index);
    const TableColumn& column = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::CheckStateRole:
    case Qt::DecorationRole:
        return TableCells::cellData(column, tableColumnValue(column, node->item), role);
    case Qt::TextAlignmentRole:
        return int(column.alignment);
    case Qt::SizeHintRole:
        return TableModels::sizeHint(heightProvider_, index.row(), node->item);
    case ObjectRole:
        return node->item;
    case IsGroupRowRole:
        return false;
    default:
        return QVariant();
    }
}

bool OutlineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if ((role != Qt::EditRole && role != Qt::CheckStateRole) || !index.isValid() || index.column() >= columns_.size())
        return false;
    const TableColumn& column = columns_[index.column()];
    const QVariant object = nodeFor(index)->item;
    const QVariant stored = role == Qt::CheckStateRole
        ? TableCells::checkBoxValue(Qt::CheckState(value.toInt()), tableColumnValue(column, object))
        : value;
    if (!TableModels::writeColumn(column, object, stored)) return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags OutlineModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() < columns_.size()) f |= TableCells::cellFlags(columns_[index.column()]);
    return f;
}

} // namespace Platform
