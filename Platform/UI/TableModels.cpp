#include "Platform/UI/TableModels.h"

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/ValueTransformer.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ArrayController.h"

#include <QFont>
#include <QHeaderView>
#include <QItemSelectionModel>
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

QVariant headerData(const QList<TableColumn>& columns, int section, Qt::Orientation orientation, int role)
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columns.size()) return QVariant();
    if (role == Qt::DisplayRole) return columns[section].title;
    if (role == Qt::TextAlignmentRole) return int(columns[section].alignment);
    return QVariant();
}

} // namespace TableModels

QVariant tableColumnValue(const TableColumn& column, const QVariant& object)
{
    const QVariant value = TableModels::readKeyPath(object, column.keyPath);
    if (column.valueTransformerName.isEmpty()) return value;
    ValueTransformer* t = ValueTransformer::valueTransformerForName(column.valueTransformerName);
    return t ? t->transformedValue(value) : value;
}

// ================================================================ ArrayControllerTableModel

ArrayControllerTableModel::ArrayControllerTableModel(ArrayController* controller, QList<TableColumn> columns,
                                                     QObject* parent)
    : QAbstractTableModel(parent), controller_(controller), columns_(std::move(columns))
{
    if (!controller) return;
    arranged_ = controller->arrangedObjects();
    controller->addObserver(this, QStringLiteral("arrangedObjects"), 0,
                            [this](KeyValueCoding*, const QString&, const KeyValueChange&) { arrangedObjectsDidChange(); });
    observeShownKeys();
}

ArrayControllerTableModel::~ArrayControllerTableModel()
{
    stopObservingShownKeys();
    if (controller_) controller_->removeObserver(this);
}

int ArrayControllerTableModel::columnForIdentifier(const QString& identifier) const
{
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (columns_[i].identifier == identifier) return int(i);
    return -1;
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

int ArrayControllerTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(arranged_.size());
}

int ArrayControllerTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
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
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return tableColumnValue(columns_[index.column()], object);
    case Qt::TextAlignmentRole:
        return int(columns_[index.column()].alignment);
    case Qt::SizeHintRole:
        return TableModels::sizeHint(heightProvider_, row, object);
    case ObjectRole:
        return object;
    default:
        return QVariant();
    }
}

bool ArrayControllerTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() >= columns_.size() || isGroupRow(index.row()))
        return false;
    if (!TableModels::writeColumn(columns_[index.column()], objectAtRow(index.row()), value)) return false;
    // Observation reports the change; plain values without observers still repaint.
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ArrayControllerTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() < columns_.size() && columns_[index.column()].editable) f |= Qt::ItemIsEditable;
    return f;
}

QVariant ArrayControllerTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return TableModels::headerData(columns_, section, orientation, role);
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

// ================================================================ OutlineModel

struct OutlineModel::Node {
    QVariant object;
    Node* parent = nullptr;
    int row = 0;
    bool loaded = false;
    std::vector<std::unique_ptr<Node>> children;

    void setChildren(const QVariantList& objects)
    {
        children.clear();
        children.reserve(size_t(objects.size()));
        for (qsizetype i = 0; i < objects.size(); ++i) {
            auto child = std::make_unique<Node>();
            child->object = objects[i];
            child->parent = this;
            child->row = int(i);
            children.push_back(std::move(child));
        }
        loaded = true;
    }
};

OutlineModel::OutlineModel(QVariantList roots, QString childrenKeyPath, QList<TableColumn> columns, QObject* parent)
    : QAbstractItemModel(parent), roots_(std::move(roots)), childrenKeyPath_(std::move(childrenKeyPath)),
      columns_(std::move(columns)), root_(std::make_unique<Node>())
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

bool OutlineModel::isExpanded(const QVariant& object) const
{
    const KeyValueCoding* o = kvcFromVariant(object);
    return o && expanded_.contains(o);
}

void OutlineModel::setExpanded(const QVariant& object, bool expanded)
{
    const KeyValueCoding* o = kvcFromVariant(object);
    if (!o) return;
    if (expanded)
        expanded_.insert(o, object);
    else
        expanded_.remove(o);
}

OutlineModel::Node* OutlineModel::nodeFor(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

void OutlineModel::loadChildren(Node* node) const
{
    if (node->loaded) return;
    bool isList = false;
    node->setChildren(listFromVariant(TableModels::readKeyPath(node->object, childrenKeyPath_), &isList));
}

QVariant OutlineModel::objectForIndex(const QModelIndex& index) const
{
    return index.isValid() ? nodeFor(index)->object : QVariant();
}

QModelIndex OutlineModel::indexForObject(const QVariant& object, int column) const
{
    // Breadth-first over the loaded nodes only: asking never reads new children.
    std::vector<Node*> queue{root_.get()};
    for (size_t i = 0; i < queue.size(); ++i) {
        for (const auto& child : queue[i]->children) {
            if (isSameObject(child->object, object)) return createIndex(child->row, column, child.get());
            if (child->loaded) queue.push_back(child.get());
        }
    }
    return QModelIndex();
}

QModelIndex OutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= columns_.size() || (parent.isValid() && parent.column() != 0)) return QModelIndex();
    Node* node = nodeFor(parent);
    loadChildren(node);
    if (row < 0 || row >= int(node->children.size())) return QModelIndex();
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex OutlineModel::parent(const QModelIndex& child) const
{
    if (!child.isValid()) return QModelIndex();
    Node* parent = nodeFor(child)->parent;
    if (!parent || parent == root_.get()) return QModelIndex();
    return createIndex(parent->row, 0, parent);
}

int OutlineModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0) return 0;
    Node* node = nodeFor(parent);
    loadChildren(node);
    return int(node->children.size());
}

int OutlineModel::columnCount(const QModelIndex& parent) const
{
    Q_UNUSED(parent);
    return int(columns_.size());
}

bool OutlineModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

QVariant OutlineModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.column() >= columns_.size()) return QVariant();
    const Node* node = nodeFor(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return tableColumnValue(columns_[index.column()], node->object);
    case Qt::TextAlignmentRole:
        return int(columns_[index.column()].alignment);
    case Qt::SizeHintRole:
        return TableModels::sizeHint(heightProvider_, index.row(), node->object);
    case ObjectRole:
        return node->object;
    case IsGroupRowRole:
        return false;
    default:
        return QVariant();
    }
}

bool OutlineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() >= columns_.size()) return false;
    if (!TableModels::writeColumn(columns_[index.column()], nodeFor(index)->object, value)) return false;
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags OutlineModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() < columns_.size() && columns_[index.column()].editable) f |= Qt::ItemIsEditable;
    return f;
}

QVariant OutlineModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    return TableModels::headerData(columns_, section, orientation, role);
}

// ================================================================ TableView

TableView::TableView(QWidget* parent) : QTableView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    connect(horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            [this](int section, Qt::SortOrder order) { headerSortDidChange(section, order); });
}

TableView::~TableView()
{
    delete observerOwner_;
}

void TableView::setTableModel(ArrayControllerTableModel* model)
{
    if (model_) disconnect(model_, nullptr, this, nullptr);
    delete observerOwner_;
    observerOwner_ = nullptr;
    model_ = model;
    QItemSelectionModel* old = selectionModel();
    QTableView::setModel(model);
    delete old;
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
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { viewSelectionDidChange(); });
    if (ArrayController* controller = model->controller()) {
        observerOwner_ = new QObject;
        controller->addObserver(observerOwner_, QStringLiteral("selectionIndexes"), 0,
                                [this](KeyValueCoding*, const QString&, const KeyValueChange&) {
                                    if (!pushing_) syncFromController();
                                });
    }
    modelDidReset();
}

void TableView::modelDidReset()
{
    applySpansAndHeights();
    updateSortIndicator();
    syncFromController();
}

void TableView::applySpansAndHeights()
{
    if (!model_) return;
    clearSpans();
    const int rows = model_->rowCount();
    const int columns = model_->columnCount();
    const bool heights = model_->hasRowHeightProvider();
    for (int row = 0; row < rows; ++row) {
        if (model_->isGroupRow(row) && columns > 1) setSpan(row, 0, 1, columns);
        if (heights) {
            const QSize size = model_->index(row, 0).data(Qt::SizeHintRole).toSize();
            if (size.height() > 0) setRowHeight(row, size.height());
        }
    }
}

void TableView::updateSortIndicator()
{
    if (!model_) return;
    const QSignalBlocker blocker(horizontalHeader());
    horizontalHeader()->setSortIndicator(model_->sortColumn(), model_->sortOrder());
}

void TableView::headerSortDidChange(int section, Qt::SortOrder order)
{
    if (!model_ || syncing_) return;
    if (section < 0 || section >= model_->columns().size() || !model_->columns()[section].isSortable()) {
        updateSortIndicator();
        return;
    }
    model_->sort(section, order);
    updateSortIndicator();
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
    if (syncing_ || !model_ || !model_->controller() || !model_->isInStep()) return;
    QList<qint64> indexes;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const int i = model_->arrangedIndexForRow(index.row());
        if (i >= 0) indexes.append(i);
    }
    std::sort(indexes.begin(), indexes.end());
    pushing_ = true;
    model_->controller()->setSelectionIndexes(indexes);
    pushing_ = false;
    // The controller may differ (an empty selection it avoids): show its choice.
    if (model_->controller()->selectionIndexes() != indexes) syncFromController();
}

// ================================================================ OutlineView

OutlineView::OutlineView(QWidget* parent) : QTreeView(parent)
{
    setSelectionBehavior(QAbstractItemView::SelectRows);
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (model_ && !restoring_) model_->setExpanded(model_->objectForIndex(index), true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (model_ && !restoring_) model_->setExpanded(model_->objectForIndex(index), false);
    });
}

void OutlineView::setOutlineModel(OutlineModel* model)
{
    if (model_) disconnect(model_, nullptr, this, nullptr);
    model_ = model;
    QItemSelectionModel* old = selectionModel();
    QTreeView::setModel(model);
    delete old;
    if (!model) return;
    connect(model, &QAbstractItemModel::modelReset, this, [this] { restoreExpansion(QModelIndex()); });
    restoreExpansion(QModelIndex());
}

void OutlineView::restoreExpansion(const QModelIndex& parent)
{
    if (!model_) return;
    restoring_ = true;
    const int rows = model_->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = model_->index(row, 0, parent);
        if (model_->isExpanded(model_->objectForIndex(index))) {
            expand(index);
            restoreExpansion(index);
        }
    }
    restoring_ = false;
}

} // namespace Platform
