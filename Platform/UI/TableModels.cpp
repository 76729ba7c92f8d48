/*
 * Feeds table and outline views from objects read by key path, with columns that say what a cell
 * reads, shows and writes. TableColumnsModel keeps the columns; ArrayControllerTableModel adds
 * rows from a snapshot of a controller's arranged objects, refreshed by observation, and
 * GroupedTableModel lays heading rows between them. OutlineItemsModel holds a tree of nodes read
 * on demand and flattens its expanded part into rows_, so that views see a plain table;
 * OutlineModel supplies the children. Changes to the rows must stay between the matching Qt
 * announcements, since views may read the model in answer to them.
 */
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

// The part before the first dot: "owner.name" gives "owner", and a path without a dot comes back
// whole.
QString firstKey(const QString& keyPath)
{
    return keyPath.section(QLatin1Char('.'), 0, 0);
}

// An empty path or "self" means the object itself. A map is asked for the whole path as one key,
// so "a.b" looks for an entry named "a.b" and does not descend into "a". Anything else reads as an
// invalid variant.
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
        // An unknown transformer refuses the write, whereas tableColumnValue shows the plain value
        // for one. Storing the displayed form unreversed would put the wrong kind of value into
        // the object.
        if (!t || !t->allowsReverseTransformation()) return false;
        stored = t->reverseTransformedValue(value);
    }
    o->setValueForKeyPath(stored, column.keyPath);
    return true;
}

// Only the height is given; the width of -1 leaves the size hint without one. Without a provider
// the invalid variant leaves the height to the view. Heights are rounded, so 21.6 becomes 22.
QVariant sizeHint(const RowHeightProvider& provider, int row, const QVariant& object)
{
    if (!provider) return QVariant();
    return QSize(-1, qRound(provider(row, object)));
}

} // namespace TableModels

// Sorts, drops repeats and keeps only 0 up to but not including end: [5, 2, 2, -1, 9] with end 6
// gives [2, 5]. The callers rely on the ascending order without repeats to find runs of
// neighbours.
QList<int> sortedIndexesWithin(QList<int> indexes, int end)
{
    std::sort(indexes.begin(), indexes.end());
    // std::unique only drops neighbouring repeats, so the sort has to come first.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    indexes.erase(std::remove_if(indexes.begin(), indexes.end(), [end](int i) { return i < 0 || i >= end; }),
                  indexes.end());
    return indexes;
}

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
    // An image set directly wins over one given by name.
    if (!headerImage.isNull()) return headerImage;
    return headerImageName.isEmpty() ? QImage() : Images::imageNamed(headerImageName);
}

// The minimum wins over a smaller maximum, and a negative minimum counts as 0. With a minimum of
// 50 and a maximum of 40, every proposal gives 50.
double TableColumn::clampedWidth(double proposed) const
{
    const double low = std::max(0.0, minWidth);
    return std::max(low, std::min(proposed, std::max(low, maxWidth)));
}

// ================================================================ ItemIdentity

ItemIdentity::ItemIdentity(const QVariant& item)
{
    // Objects are told apart by address, plain values by what they hold. A null reference or
    // pointer leaves no address and no value, the same state as an invalid item.
    if (item.metaType() == QMetaType::fromType<ObjectRef>())
        address_ = static_cast<const ObjectRef*>(item.constData())->get(); // no copy of the reference
    else if (item.metaType().flags() & QMetaType::PointerToQObject)
        address_ = qvariant_cast<QObject*>(item);
    else
        value_ = item;
}

// If either side has an address, the addresses decide alone, so an object never equals a plain
// value. Two empty identities are equal, an empty one and a filled one are not.
bool ItemIdentity::operator==(const ItemIdentity& other) const
{
    if (address_ || other.address_) return address_ == other.address_;
    if (!value_.isValid() || !other.value_.isValid()) return value_.isValid() == other.value_.isValid();
    return value_ == other.value_;
}

// Follows operator==: what compares equal must hash equal, so objects hash by address as they
// compare. Unequal values that share their text merely collide, which slows a lookup but does not
// break it.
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

// The first column with the identifier wins; -1 when there is none.
int TableColumnsModel::columnForIdentifier(const QString& identifier) const
{
    for (qsizetype i = 0; i < columns_.size(); ++i)
        if (columns_[i].identifier == identifier) return int(i);
    return -1;
}

// Positions outside the list are clamped, so a negative one puts the column first and one that is
// too large puts it last.
void TableColumnsModel::insertTableColumn(int at, const TableColumn& column)
{
    at = std::clamp(at, 0, int(columns_.size()));
    beginInsertColumns(QModelIndex(), at, at);
    columns_.insert(at, column);
    endInsertColumns();
    // Told only after endInsertColumns, so that a subclass reacting to it finds the model whole
    // again.
    columnsDidChange();
}

// An index out of range removes nothing and gives a default column.
TableColumn TableColumnsModel::removeTableColumn(int at)
{
    if (at < 0 || at >= columns_.size()) return TableColumn();
    beginRemoveColumns(QModelIndex(), at, at);
    TableColumn removed = columns_.takeAt(at);
    endRemoveColumns();
    columnsDidChange();
    return removed;
}

// Here to is the index the column has afterwards. Moving 1 to 3 passes 4 to Qt, as the column
// lands before old column 4; moving 3 to 1 passes 1. The set of key paths stays the same, so
// columnsDidChange is not called.
bool TableColumnsModel::moveTableColumn(int from, int to)
{
    const int count = int(columns_.size());
    if (from < 0 || from >= count || to < 0 || to >= count) return false;
    // Qt refuses a move onto the same place, so this case is answered as a success before asking
    // it.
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
    // Compared before the old column is overwritten. Only another key path can change what has to
    // be observed; a new title or width cannot.
    const bool newKeys = columns_[at].keyPath != column.keyPath;
    columns_[at] = column;
    if (newKeys) columnsDidChange();
    emit headerDataChanged(Qt::Horizontal, at, at);
    const int rows = rowCount();
    if (rows > 0) emit dataChanged(index(0, at), index(rows - 1, at));
}

// Only stores the width, without clamping it and without a signal, so views learn nothing from
// this call.
void TableColumnsModel::noteColumnWidth(int at, double width)
{
    if (at >= 0 && at < columns_.size()) columns_[at].width = width;
}

void TableColumnsModel::noteColumnHidden(int at, bool hidden)
{
    if (at >= 0 && at < columns_.size()) columns_[at].hidden = hidden;
}

// An empty list stands for all rows or all columns. With five columns, rows [4, 1, 2] and no
// columns named give two announcements: rows 1 to 2 and row 4, each over columns 0 to 4.
void TableColumnsModel::noteCellsChanged(const QList<int>& rows, const QList<int>& columns)
{
    const int rowCount = this->rowCount();
    const int columnCount = int(columns_.size());
    if (rowCount == 0 || columnCount == 0) return;
    const QList<int> rowList = rows.isEmpty() ? QList<int>{} : sortedIndexesWithin(rows, rowCount);
    const QList<int> columnList = columns.isEmpty() ? QList<int>{} : sortedIndexesWithin(columns, columnCount);
    // Runs of rows by runs of columns, one announcement each.
    const auto runs = [](const QList<int>& list, int count) {
        QList<QPair<int, int>> result;
        // Empty means everything here, which is why lists that became empty by filtering must be
        // stopped before runs is called.
        if (list.isEmpty()) {
            result.append({0, count - 1});
            return result;
        }
        // Each turn takes one run: i is its start and j the first position after it, so [1, 2, 4]
        // gives (1, 2) and (4, 4).
        for (qsizetype i = 0; i < list.size();) {
            qsizetype j = i + 1;
            while (j < list.size() && list[j] == list[j - 1] + 1) ++j;
            result.append({list[i], list[j - 1]});
            i = j;
        }
        return result;
    };
    // Indexes were named but none exists, so nothing changed. Going on would announce every row.
    if (!rows.isEmpty() && rowList.isEmpty()) return;
    if (!columns.isEmpty() && columnList.isEmpty()) return;
    for (const auto& [top, bottom] : runs(rowList, rowCount))
        for (const auto& [left, right] : runs(columnList, columnCount))
            emit dataChanged(index(top, left), index(bottom, right));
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
        // With a header image the title gives way to it and moves to the tool tip.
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
    // Without a controller the model stays empty, and there is nothing to observe.
    if (!controller) return;
    // The model answers from this copy of the list, not from the controller, so that its rows
    // change only between its own announcements.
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

// The observers call back into this model, so they go before it does. The controller may have been
// destroyed earlier, in which case controller_ is null and there is nothing to take back.
ArrayControllerTableModel::~ArrayControllerTableModel()
{
    stopObservingShownKeys();
    if (controller_) controller_->removeObserver(this);
}

// Compares whether both lists share their storage, which costs the same for any length. It can
// answer false for lists with equal contents; two empty lists need not share storage, so they are
// asked about separately.
bool ArrayControllerTableModel::isInStep() const
{
    return !controller_ || arranged_.isSharedWith(controller_->arrangedObjects())
        || (arranged_.isEmpty() && controller_->arrangedObjects().isEmpty());
}

// Tries to announce a single insertion or removal, which lets views keep selection and scroll
// position, and falls back to a reset. The fine path uses arranged indexes as rows and does not
// call arrangementWillReset, so a subclass that lays out its rows differently must not allow fine
// updates.
void ArrayControllerTableModel::arrangedObjectsDidChange()
{
    const QVariantList next = controller_->arrangedObjects();
    const qsizetype oldCount = arranged_.size();
    const qsizetype newCount = next.size();
    // One contiguous run inserted or removed: common prefix plus common suffix
    // cover the shorter list.
    if (allowsFineUpdates() && oldCount != newCount) {
        // From [A, B, C] to [A, X, Y, B, C] the prefix is 1 and the suffix 2, together the shorter
        // length 3, so rows 1 to 2 are inserted. The way back removes rows 1 to 2.
        const qsizetype shorter = std::min(oldCount, newCount);
        qsizetype prefix = 0;
        while (prefix < shorter && isSameObject(arranged_[prefix], next[prefix])) ++prefix;
        qsizetype suffix = 0;
        // The suffix may use only what the prefix left, or repeated objects would count twice: [A,
        // A] to [A, A, A] gives prefix 2 and suffix 0, so row 2 is new.
        while (suffix < shorter - prefix
               && isSameObject(arranged_[oldCount - 1 - suffix], next[newCount - 1 - suffix]))
            ++suffix;
        if (prefix + suffix == shorter) {
            // The objects after the change have moved, so the map from object to index must be
            // built anew at the next lookup.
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
            // The list holds other objects now, and observation object by object follows the list.
            observeShownKeys();
            return;
        }
    }
    // Reached when the count is unchanged, as after sorting, when the change is not one single
    // run, or when fine updates are not allowed.
    beginResetModel();
    arranged_ = next;
    indexValid_ = false;
    // Placed after the new list is in and before endResetModel, so that a subclass can rebuild its
    // row maps before views ask for rows.
    arrangementWillReset();
    endResetModel();
    observeShownKeys();
}

// Ends whichever of the two kinds of observation is running, and does nothing when neither is. The
// observation of arrangedObjects is registered for this, not for objectObserverOwner_, and stays.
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

// Watches the key paths the columns show, in one of two ways: a single observer on the context for
// a controller in entity mode, or an observer for each object and path otherwise. Columns showing
// the whole object have no path to watch.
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
        // The entity observer gets first keys only. "owner.name" and "owner.age" both become
        // "owner", hence the second removal of duplicates.
        for (const QString& path : std::as_const(keyPaths)) keys.append(TableModels::firstKey(path));
        keys.removeDuplicates();
        if (keys.isEmpty()) return;
        observedContext_ = context;
        entityToken_ = context->addEntityObserver(this, controller_->entityName(), keys,
                                                  [this](const EntityChanges& changes) { entityDidChange(changes); });
        return;
    }
    // Object by object, nothing can be kept: the list may hold other objects than before, so the
    // old observers go first.
    stopObservingShownKeys();
    if (keyPaths.isEmpty()) return;
    // An owner of their own lets these observers be dropped together without touching the one on
    // the controller.
    objectObserverOwner_ = new QObject(this);
    for (const QVariant& v : std::as_const(arranged_)) {
        KeyValueCoding* object = kvcFromVariant(v);
        // Plain values and maps cannot be observed; setData announces their edits itself.
        if (!object) continue;
        for (const QString& path : std::as_const(keyPaths))
            object->addObserver(objectObserverOwner_, path, 0,
                                [this](KeyValueCoding* o, const QString&, const KeyValueChange&) { objectDidChange(o); });
    }
}

// Looks the object up in a map that is built at the first call after a change, so a burst of
// notifications does not search the list each time. An object listed twice answers with its first
// index, an unknown one with -1.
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

// Goes from object to arranged index to row through the virtual rowForArrangedIndex, so it also
// serves a model with heading rows. An object that is not listed gives -1 and is ignored, which
// happens when an entity observer reports objects the controller does not arrange.
void ArrayControllerTableModel::objectDidChange(const KeyValueCoding* object)
{
    const int row = rowForArrangedIndex(arrangedIndexOfObject(object));
    if (row >= 0) emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void ArrayControllerTableModel::entityDidChange(const EntityChanges& changes)
{
    if (changes.allObjects) {
        // The change names no single objects here, so all rows are announced.
        if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        return;
    }
    for (const ManagedObjectRef& object : changes.objects) objectDidChange(object.get());
}

void ArrayControllerTableModel::columnsDidChange()
{
    // New columns may show keys nobody observes yet.
    stopObservingShownKeys();
    // The stop before is needed in entity mode: observeShownKeys keeps a running observation of
    // the same context, which would still have the old keys.
    observeShownKeys();
}

// Has the views read all cells again. The rows themselves are left alone, since their number and
// order come from the controller by observation.
void ArrayControllerTableModel::reloadData()
{
    if (rowCount() > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// The bound is the virtual rowCount, so heading rows of a subclass get indexes too.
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

// All rows lie on one level, so the way through parent() that Qt takes by default is not needed.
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

// Rows and arranged indexes are the same here. Callers still go through this pair of methods,
// because a subclass may place other rows between the objects.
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

// A row without an object, such as a group heading, gives an invalid variant.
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
    // Settled before any object is read, as a heading has none. Its height is asked for with an
    // invalid object, and its other roles go to groupRowData.
    if (isGroupRow(row)) {
        if (role == Qt::SizeHintRole) return TableModels::sizeHint(heightProvider_, row, QVariant());
        return groupRowData(row, index.column(), role);
    }
    const QVariant object = objectAtRow(row);
    const TableColumn& column = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // This kind of cell holds more than one thing in its value, so cellData picks out the part
        // for the role. Other kinds hand out the column's value as it is, after its transformer.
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
    // The check state is not stored as such: checkBoxValue turns it into a value for the column,
    // given the one there now.
    const QVariant stored = role == Qt::CheckStateRole
        ? TableCells::checkBoxValue(Qt::CheckState(value.toInt()), tableColumnValue(column, object))
        : value;
    // False here means a column that is not editable, an object that takes no values or a
    // transformer without a way back; nothing is announced then.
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

// Puts the column's descriptor first and keeps the others behind it to settle ties, without a
// second one for the same key. With rows sorted by name, sorting by date gives date, then name.
// The rows are not touched here: the controller rearranges, and the observer of arrangedObjects
// brings the new order in.
void ArrayControllerTableModel::sort(int column, Qt::SortOrder order)
{
    if (!controller_ || column < 0 || column >= columns_.size() || !columns_[column].isSortable()) return;
    SortDescriptor first = columns_[column].sortDescriptorPrototype();
    // Descending means against the column's own direction, so a column whose prototype sorts
    // downwards sorts upwards here.
    if (order == Qt::DescendingOrder) first = first.reversedSortDescriptor();
    QList<SortDescriptor> descriptors{first};
    for (const SortDescriptor& d : controller_->sortDescriptors())
        if (d.key() != first.key()) descriptors.append(d);
    controller_->setSortDescriptors(descriptors);
}

// Only the first descriptor counts, since the ones after it merely settle ties. The answer is -1
// when no sortable column has its key.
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
    // The reverse of sort(): ascending means the column's own direction. A column with
    // sortAscending false and a descending descriptor compares equal and so reports
    // AscendingOrder.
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
    // The base constructor has taken the arranged objects but could not reach an override of this
    // class, so the first grouping is done here. It needs provider_, which is set by now.
    regroup();
}

// The grouping stays as it is. Only cell 0 of the heading rows is announced, as the title appears
// nowhere else.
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

// Lays the objects out in rows with a heading before each run of equal group values. Values A, A,
// B give the rows [-1, 0, 1, -2, 2] and the object rows [1, 2, 4]. Groups are runs, not sets: A,
// B, A gives three headings, so the list should arrive sorted by group.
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
            // A heading is stored as -1 minus its group number, so that one list serves for both
            // kinds of row: group 0 is -1, group 1 is -2. This must come before the append, while
            // the size is still the new group's number.
            rowToArranged_.push_back(-1 - int(groupValues_.size()));
            groupValues_.append(value);
        }
        // Stored before the object's own entry is added, when the size is exactly the row it will
        // get.
        arrangedToRow_.push_back(int(rowToArranged_.size()));
        rowToArranged_.push_back(int(i));
    }
}

QVariant GroupedTableModel::groupValueAtRow(int row) const
{
    if (!isGroupRow(row)) return QVariant();
    // Undoes the coding of regroup: -2 gives group 1.
    return groupValues_.value(-1 - rowToArranged_[size_t(row)]);
}

int GroupedTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rowToArranged_.size());
}

// Headings can be neither selected nor edited.
Qt::ItemFlags GroupedTableModel::flags(const QModelIndex& index) const
{
    if (index.isValid() && isGroupRow(index.row())) return Qt::ItemIsEnabled;
    return ArrayControllerTableModel::flags(index);
}

int GroupedTableModel::arrangedIndexForRow(int row) const
{
    if (row < 0 || row >= int(rowToArranged_.size())) return -1;
    // Every heading, whatever its group number, becomes -1, so the coding does not leave this
    // class as an index.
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
    // The heading speaks through column 0 alone; the other cells of the row stay empty.
    if (column != 0) return QVariant();
    if (role == Qt::FontRole) {
        QFont font;
        font.setBold(true);
        return font;
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole) return QVariant();
    const QVariant value = groupValueAtRow(row);
    // Without a title provider the group value's own text is the title.
    return titleProvider_ ? QVariant(titleProvider_(value)) : QVariant(value.toString());
}

// ================================================================ OutlineItemsModel

OutlineItemsModel::OutlineItemsModel(QList<TableColumn> columns, QObject* parent)
    : TableColumnsModel(std::move(columns), parent)
{
    // The root stands for the whole tree and has no row of its own; its children always show.
    root_->expanded = true;
}

OutlineItemsModel::~OutlineItemsModel() = default;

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

// Replaces the children and numbers them. Old child nodes are destroyed, so nothing in rows_ or
// the node index may still point to them. Level and expansion are not set here but by prepareNode.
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
    // Set for an empty list too, so that an item without children is not asked again.
    loaded = true;
}

// Trusts the index's internal pointer, so the index must come from this model and its node must
// still exist. An invalid index means the root.
OutlineItemsModel::Node* OutlineItemsModel::nodeFor(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : root_.get();
}

// Reads a node's children once, at the first need, and leaves the grandchildren unread. It is
// const because it only fills in what the source already holds.
void OutlineItemsModel::ensureLoaded(Node* node) const
{
    if (node->loaded) return;
    loadChildren(node);
    for (const auto& child : node->children) {
        prepareNode(child.get());
        noteNode(child.get());
    }
}

// Whether there are children is known only by reading them, so asking this loads one level.
bool OutlineItemsModel::canHaveChildren(const Node* node) const
{
    ensureLoaded(const_cast<Node*>(node));
    return !node->children.empty();
}

// Takes the level from the parent, which must be prepared first, and the expansion from expanded_.
// That is how an item keeps its expansion when its node is built anew after a reset. The isEmpty
// test spares making an identity for each node while nothing is expanded.
void OutlineItemsModel::prepareNode(Node* node) const
{
    node->level = node->parent ? node->parent->level + 1 : 0;
    node->expanded = !expanded_.isEmpty() && expanded_.contains(ItemIdentity(node->item));
}

// An item may appear at several places in the tree. Its first node goes into nodeOfItem_ and is
// the one lookups find; the others wait in otherNodesOfItem_. While the index is not valid nothing
// is noted, as ensureNodeIndex will walk the whole tree anyway.
void OutlineItemsModel::noteNode(Node* node) const
{
    if (!nodeIndexValid_) return;
    const ItemIdentity key(node->item);
    auto it = nodeOfItem_.constFind(key);
    if (it == nodeOfItem_.constEnd())
        nodeOfItem_.insert(key, node);
    else if (it.value() != node)
        otherNodesOfItem_.insert(key, node);
}

void OutlineItemsModel::ensureNodeIndex() const
{
    if (nodeIndexValid_) return;
    nodeOfItem_.clear();
    otherNodesOfItem_.clear();
    nodeOfItem_.reserve(qsizetype(rows_.size()));
    // Set before the walk, because noteNode does nothing while this is false.
    nodeIndexValid_ = true;
    std::vector<Node*> queue{root_.get()};
    // Goes level by level, so for an item that appears more than once the node nearest the root is
    // noted first. The loop counts by index because the queue grows while it runs. Only nodes
    // already read are entered; none is loaded for this.
    for (size_t i = 0; i < queue.size(); ++i)
        for (const auto& child : queue[i]->children) {
            noteNode(child.get());
            if (child->loaded) queue.push_back(child.get());
        }
}

// Takes a node and everything below it out of the index. It must run while the nodes still exist,
// since their items are the keys and the index would otherwise keep pointers to destroyed nodes.
void OutlineItemsModel::forgetSubtree(const Node* node)
{
    if (nodeIndexValid_) {
        const ItemIdentity key(node->item);
        auto it = nodeOfItem_.find(key);
        if (it != nodeOfItem_.end() && it.value() == node) {
            auto other = otherNodesOfItem_.find(key);
            if (other == otherNodesOfItem_.end()) {
                nodeOfItem_.erase(it);
            } else {
                // Another node with the same item takes the place of the one that goes, so that
                // the item can still be found.
                it.value() = other.value();
                otherNodesOfItem_.erase(other);
            }
        } else if (!otherNodesOfItem_.isEmpty()) {
            otherNodesOfItem_.remove(key, const_cast<Node*>(node));
        }
    }
    for (const auto& child : node->children) forgetSubtree(child.get());
}

// Finds only items whose nodes have been read; an item below a parent not yet read gives null,
// just as an unknown one does.
OutlineItemsModel::Node* OutlineItemsModel::nodeForItem(const QVariant& item) const
{
    if (!item.isValid()) return nullptr;
    ensureNodeIndex();
    return nodeOfItem_.value(ItemIdentity(item), nullptr);
}

// Gives -1 for the root and for a node below a collapsed one. Row numbers are kept in the nodes
// and renewed only as far as needed: with 100 rows, numbered_ at 10 and the node in row 40, rows
// 10 to 40 are numbered and numbered_ becomes 41. The pointers in rows_ must all be live, since
// this writes through them.
int OutlineItemsModel::rowOfNode(const Node* node) const
{
    if (!node || node == root_.get()) return -1;
    for (const Node* parent = node->parent; parent && parent != root_.get(); parent = parent->parent)
        if (!parent->expanded) return -1;
    const int known = node->viewRow;
    // The stored number may be left over from before a change, so it counts only below numbered_
    // and if that row really holds the node.
    if (known >= 0 && size_t(known) < numbered_ && rows_[size_t(known)] == node) return known;
    // Rows below numbered_ are numbered and the node is not among them:
    // number on until it is found.
    for (size_t i = numbered_; i < rows_.size(); ++i) {
        rows_[i]->viewRow = int(i);
        if (rows_[i] == node) {
            numbered_ = i + 1;
            return int(i);
        }
    }
    numbered_ = rows_.size();
    return -1;
}

// Gives the row after the last shown descendant. With rows A, A1, A2, B, both A and A2 give 3, the
// row of B, and B gives 4, the row count. A null node or the root gives the row count. The node
// must be shown, or the sibling found may have no row.
int OutlineItemsModel::endOfSubtree(const Node* node) const
{
    // The row of the next sibling of node or of its nearest ancestor that has one.
    for (const Node* n = node; n && n != root_.get(); n = n->parent) {
        const auto& siblings = n->parent->children;
        if (size_t(n->row) + 1 < siblings.size()) return rowOfNode(siblings[size_t(n->row) + 1].get());
    }
    return int(rows_.size());
}

// Expanded alone is not enough, because an ancestor may be collapsed.
bool OutlineItemsModel::showsChildren(const Node* node) const
{
    return node == root_.get() || (node->expanded && rowOfNode(node) >= 0);
}

// Adds the rows below node in the order they show, each child followed by its own expanded
// children, and reads children as it goes. Whether node itself is expanded is for the caller to
// check. It leaves rows_ alone unless that is the list passed in.
void OutlineItemsModel::appendShownRows(Node* node, std::vector<Node*>& rows) const
{
    ensureLoaded(node);
    for (const auto& child : node->children) {
        rows.push_back(child.get());
        if (child->expanded) appendShownRows(child.get(), rows);
    }
}

// Sends no signals, so callers put it between their own announcements.
void OutlineItemsModel::rebuildRows()
{
    rows_.clear();
    appendShownRows(root_.get(), rows_);
    // The numbers in the nodes belong to the old rows, so numbering starts over.
    numbered_ = 0;
}

QModelIndex OutlineItemsModel::indexOfNode(const Node* node, int column) const
{
    const int row = rowOfNode(node);
    return row < 0 ? QModelIndex() : createIndex(row, column, const_cast<Node*>(node));
}

// Rebuilds the tree from its source; build changes that source inside the reset, so that views
// never see new data with old rows. expanded_ is left alone, which lets items that come back open
// as they were.
void OutlineItemsModel::resetTree(const std::function<void()>& build)
{
    beginResetModel();
    if (build) build();
    root_->children.clear();
    root_->loaded = false;
    nodeOfItem_.clear();
    otherNodesOfItem_.clear();
    // With the index off, building the rows does not fill it; the next lookup by item does.
    nodeIndexValid_ = false;
    rebuildRows();
    endResetModel();
}

// Removes children first to last, both included, with all rows below them. The items stay in
// expanded_, so one that is inserted again later opens as it was.
void OutlineItemsModel::removeChildren(Node* parent, int first, int last)
{
    auto& children = parent->children;
    if (first < 0 || last >= int(children.size()) || first > last) return;
    const bool shown = showsChildren(parent);
    int from = 0;
    int to = 0;
    if (shown) {
        // Measured while the rows are still whole; to is the row after the last one removed.
        from = rowOfNode(children[size_t(first)].get());
        to = endOfSubtree(children[size_t(last)].get());
        beginRemoveRows(QModelIndex(), from, to - 1);
    }
    // The index and then the rows let go of the nodes before the erase below destroys them.
    for (int k = first; k <= last; ++k) forgetSubtree(children[size_t(k)].get());
    if (shown) {
        rows_.erase(rows_.begin() + from, rows_.begin() + to);
        markRowsChanged(size_t(from));
    }
    children.erase(children.begin() + first, children.begin() + last + 1);
    for (size_t k = size_t(first); k < children.size(); ++k) children[k]->row = int(k);
    if (shown) endRemoveRows();
}

// Takes over ready nodes and puts them before child at. Under a parent whose children do not show,
// only the tree changes and no rows are announced.
void OutlineItemsModel::insertChildren(Node* parent, int at, std::vector<std::unique_ptr<Node>> nodes)
{
    auto& children = parent->children;
    at = std::clamp(at, 0, int(children.size()));
    if (nodes.empty()) return;
    const bool shown = showsChildren(parent);
    // Where the rows go: before the sibling that will follow them.
    const int position = !shown ? 0
        : at < int(children.size()) ? rowOfNode(children[size_t(at)].get())
                                    : endOfSubtree(parent == root_.get() ? nullptr : parent);
    // The new nodes' rows, including those below nodes that were expanded before, since
    // prepareNode brings that back. The list must be complete before beginInsertRows, which needs
    // the count.
    std::vector<Node*> added;
    for (auto& node : nodes) {
        node->parent = parent;
        prepareNode(node.get());
        if (!shown) continue;
        added.push_back(node.get());
        if (node->expanded) appendShownRows(node.get(), added);
    }
    if (shown) beginInsertRows(QModelIndex(), position, position + int(added.size()) - 1);
    for (auto& node : nodes) noteNode(node.get());
    children.insert(children.begin() + at, std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
    // Every child from the insertion on has moved, and row must match its place, as endOfSubtree
    // finds the next sibling by it.
    for (size_t k = size_t(at); k < children.size(); ++k) children[k]->row = int(k);
    if (shown) {
        rows_.insert(rows_.begin() + position, added.begin(), added.end());
        markRowsChanged(size_t(position));
        endInsertRows();
    }
}

// Gives several parents a new order of children in one layout change. Each order must name every
// child of its parent exactly once, because a child left out would be destroyed with the old list.
void OutlineItemsModel::reorderChildren(const std::vector<std::pair<Node*, std::vector<Node*>>>& orders)
{
    // The rows of each shown parent not inside another reordered one: the
    // same rows in a new order, found before the order changes.
    QSet<const Node*> reordered;
    for (const auto& order : orders) reordered.insert(order.first);
    std::vector<std::pair<Node*, int>> blocks;
    for (const auto& order : orders) {
        Node* parent = order.first;
        bool inner = false;
        // A reordered parent below another one lies within the outer block, which is rebuilt as a
        // whole, so it needs no block of its own.
        for (const Node* up = parent->parent; up && !inner; up = up->parent) inner = reordered.contains(up);
        if (inner || !showsChildren(parent)) continue;
        blocks.emplace_back(parent, parent == root_.get() ? 0 : rowOfNode(parent) + 1);
    }
    QModelIndexList before;
    if (!blocks.empty()) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        before = persistentIndexList();
    }
    for (const auto& [parent, order] : orders) {
        auto& children = parent->children;
        std::vector<std::unique_ptr<Node>> ordered;
        ordered.reserve(children.size());
        // The node's row is still its old place here, as the renumbering comes only after the
        // whole list is built.
        for (Node* node : order) ordered.push_back(std::move(children[size_t(node->row)]));
        children = std::move(ordered);
        for (size_t k = 0; k < children.size(); ++k) children[k]->row = int(k);
    }
    if (blocks.empty()) return;
    std::vector<Node*> block;
    for (const auto& [parent, start] : blocks) {
        block.clear();
        appendShownRows(parent, block);
        // The order changes but not the number of rows, so the block fits exactly over the old
        // one.
        std::copy(block.begin(), block.end(), rows_.begin() + start);
        markRowsChanged(size_t(start));
    }
    QModelIndexList after;
    after.reserve(before.size());
    // Nodes change hands but keep their addresses, so the pointer in an old index still leads to
    // the right node, whose row is then looked up anew.
    for (const QModelIndex& index : std::as_const(before)) after << indexOfNode(nodeFor(index), index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Swaps the rows below node for fresh and announces only the differences. Old rows [A, B] and
// fresh rows [A, A1, A2, B] give one run from 1 to 3, so two rows are inserted behind A and B
// keeps its selection.
void OutlineItemsModel::replaceSubtreeRows(const Node* node, std::vector<Node*> fresh)
{
    const int start = node == root_.get() ? 0 : rowOfNode(node) + 1;
    if (start < 0 || (node != root_.get() && start == 0)) return; // the node does not show
    const int end = endOfSubtree(node == root_.get() ? nullptr : node);
    const std::vector<Node*> old(rows_.begin() + start, rows_.begin() + end);
    // An expansion only adds rows and a collapse only takes them away: the
    // shorter list is the longer one with runs left out.
    const bool adds = fresh.size() >= old.size();
    const std::vector<Node*>& longer = adds ? fresh : old;
    const std::vector<Node*>& shorter = adds ? old : fresh;
    std::vector<std::pair<size_t, size_t>> runs; // in the longer list: first, end
    // Walks both lists together; whatever the longer one has in between becomes a run. An empty
    // shorter list makes the longer one a single run.
    size_t j = 0;
    for (size_t i = 0; i < longer.size();) {
        if (j < shorter.size() && longer[i] == shorter[j]) {
            ++i;
            ++j;
            continue;
        }
        const size_t first = i;
        while (i < longer.size() && !(j < shorter.size() && longer[i] == shorter[j])) ++i;
        runs.emplace_back(first, i);
    }
    if (runs.empty()) return;
    // If j did not reach the end, the shorter list is not the longer one with gaps, and runs
    // cannot describe the change. Beyond the limit, one reset takes the place of a long series of
    // announcements.
    if (j != shorter.size() || int(runs.size()) > MostAnnouncementsOfAChange) {
        beginResetModel();
        rows_.erase(rows_.begin() + start, rows_.begin() + end);
        rows_.insert(rows_.begin() + start, fresh.begin(), fresh.end());
        markRowsChanged(size_t(start));
        endResetModel();
        return;
    }
    if (adds) {
        // Positions in the longer list are rows once the runs before are in.
        for (const auto& [first, last] : runs) {
            beginInsertRows(QModelIndex(), start + int(first), start + int(last) - 1);
            rows_.insert(rows_.begin() + start + qsizetype(first), fresh.begin() + qsizetype(first),
                         fresh.begin() + qsizetype(last));
            markRowsChanged(size_t(start) + first);
            endInsertRows();
        }
        return;
    }
    // From the last run back, so that earlier rows keep their numbers.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        beginRemoveRows(QModelIndex(), start + int(run->first), start + int(run->second) - 1);
        rows_.erase(rows_.begin() + start + qsizetype(run->first), rows_.begin() + start + qsizetype(run->second));
        markRowsChanged(size_t(start) + run->first);
        endRemoveRows();
    }
}

// Changes only the state of the nodes and expanded_, and tells whether anything changed; the
// caller brings the rows up to date afterwards. A refusal by shouldChange also stops the way down
// to the items below.
bool OutlineItemsModel::setNodeExpanded(Node* node, bool expanded, bool recursively,
                                        const std::function<bool(const QVariant&)>& shouldChange)
{
    bool changed = false;
    if (expanded) {
        // Items that cannot have children stay as they are; so do their rows.
        if (!canHaveChildren(node)) return false;
        if (!node->expanded) {
            if (shouldChange && !shouldChange(node->item)) return false;
            node->expanded = true;
            // Remembered by item and not by node, so that it outlives the node.
            expanded_.insert(ItemIdentity(node->item), node->item);
            changed = true;
        }
        if (recursively) {
            ensureLoaded(node);
            // The call stands before changed in the expression, since the other way round the
            // first change would keep the remaining children from being visited.
            for (const auto& child : node->children)
                changed = setNodeExpanded(child.get(), true, true, shouldChange) || changed;
        }
        return changed;
    }
    if (node->expanded) {
        if (shouldChange && !shouldChange(node->item)) return false;
        node->expanded = false;
        changed = true;
    }
    // Done even if the node was already collapsed, so that no memory of an expansion is left
    // behind.
    expanded_.remove(ItemIdentity(node->item));
    if (recursively)
        for (const auto& child : node->children)
            changed = setNodeExpanded(child.get(), false, true, shouldChange) || changed;
    return changed;
}

// An invalid item stands for the root and applies the change to all items at the top. The state is
// changed first, then the rows are compared once, so a recursive change does not announce itself
// node by node.
void OutlineItemsModel::setExpanded(const QVariant& item, bool expanded, bool recursively,
                                    const std::function<bool(const QVariant&)>& shouldChange)
{
    Node* node = item.isValid() ? nodeForItem(item) : root_.get();
    if (!node) {
        // No node has been read for the item. The wish is kept in expanded_, and prepareNode
        // applies it when the node is made.
        const ItemIdentity key(item);
        if (key.isNull() || expanded_.contains(key) == expanded) return;
        if (shouldChange && !shouldChange(item)) return;
        if (expanded)
            expanded_.insert(key, item);
        else
            expanded_.remove(key);
        return;
    }
    bool changed = false;
    if (node == root_.get()) {
        ensureLoaded(node);
        for (const auto& child : node->children)
            changed = setNodeExpanded(child.get(), expanded, recursively, shouldChange) || changed;
    } else {
        changed = setNodeExpanded(node, expanded, recursively, shouldChange);
    }
    if (!changed || (node != root_.get() && rowOfNode(node) < 0)) return; // nothing shows differently
    std::vector<Node*> fresh;
    // After a collapse fresh stays empty, so all rows below the node are taken away.
    if (showsChildren(node)) appendShownRows(node, fresh);
    replaceSubtreeRows(node, std::move(fresh));
}

OutlineItemsModel::Node* OutlineItemsModel::parentNodeFor(const QVariant& parent) const
{
    return parent.isValid() ? nodeForItem(parent) : root_.get();
}


// The indexes are those the new items have afterwards, and readChild must already find them there.
// With three children and the indexes [1, 2, 5], items go in at 1 and 2, which makes five, and
// then one at 5, the end.
void OutlineItemsModel::insertItemsAtIndexes(const QList<int>& indexes, const QVariant& parent)
{
    Node* node = parentNodeFor(parent);
    // A parent not yet read needs nothing: it finds the new items when it is first read.
    if (!node || !node->loaded) return;
    const int count = int(node->children.size());
    // The bound is the number of children after the insertion, as no index can lie beyond that.
    const QList<int> sorted = sortedIndexesWithin(indexes, count + int(indexes.size()));
    // Ascending, each run where it ends up: the runs before it are in place.
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i + 1;
        while (j < sorted.size() && sorted[j] == sorted[j - 1] + 1) ++j;
        std::vector<std::unique_ptr<Node>> nodes;
        for (qsizetype k = i; k < j; ++k) {
            nodes.push_back(std::make_unique<Node>());
            nodes.back()->item = readChild(node, sorted[k]);
        }
        insertChildren(node, sorted[i], std::move(nodes));
        i = j;
    }
}

// The indexes are those before the removal. [1, 2, 5] removes 5 first and then 1 to 2 in one go.
void OutlineItemsModel::removeItemsAtIndexes(const QList<int>& indexes, const QVariant& parent)
{
    Node* node = parentNodeFor(parent);
    if (!node || !node->loaded) return;
    const QList<int> sorted = sortedIndexesWithin(indexes, int(node->children.size()));
    // From the last run back, so that the earlier ones keep their indexes.
    for (qsizetype j = sorted.size(); j > 0;) {
        qsizetype i = j - 1;
        while (i > 0 && sorted[i - 1] == sorted[i] - 1) --i;
        removeChildren(node, sorted[i], sorted[j - 1]);
        j = i;
    }
}

// Moves a node with all that is below it, so nodes, expansion and persistent indexes survive where
// both places show. The index to counts after the item has been taken out of its old place. The
// node index needs no change, as the nodes stay the same.
void OutlineItemsModel::moveItemAtIndex(int from, const QVariant& oldParent, int to, const QVariant& newParent)
{
    Node* source = parentNodeFor(oldParent);
    Node* target = parentNodeFor(newParent);
    const bool targetRead = target && target->loaded;
    if (!source || !source->loaded || from < 0 || from >= int(source->children.size())) {
        // Never read where it was: where it goes it is new.
        if (targetRead) insertItemsAtIndexes({to}, newParent);
        return;
    }
    Node* node = source->children[size_t(from)].get();
    // Goes up from the target; meeting the node on the way means it would become its own ancestor,
    // and the subtree would be cut off from the root.
    for (const Node* up = target; up; up = up->parent)
        if (up == node) return; // into itself
    if (!targetRead) {
        // Its new parent reads it when it first shows its children.
        removeChildren(source, from, from);
        return;
    }

    const bool wasShown = showsChildren(source);
    const bool willShow = showsChildren(target);
    // Taken before the tree changes, because both are worked out from the node's old parent and
    // siblings.
    const int first = wasShown ? rowOfNode(node) : -1;
    const int end = wasShown ? endOfSubtree(node) : -1;
    std::unique_ptr<Node> moving = std::move(source->children[size_t(from)]);
    source->children.erase(source->children.begin() + from);
    for (size_t k = size_t(from); k < source->children.size(); ++k) source->children[k]->row = int(k);
    to = std::clamp(to, 0, int(target->children.size()));
    // Where its rows go, counted while the rows still hold them.
    const int destination = !willShow ? -1
        : to < int(target->children.size()) ? rowOfNode(target->children[size_t(to)].get())
                                             : endOfSubtree(target == root_.get() ? nullptr : target);
    moving->parent = target;
    target->children.insert(target->children.begin() + to, std::move(moving));
    for (size_t k = size_t(to); k < target->children.size(); ++k) target->children[k]->row = int(k);
    const int oldLevel = node->level;
    // Goes from the node downwards, so each parent has its new level before its children read it.
    std::vector<Node*> stack{node};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->level = n->parent->level + 1;
        for (const auto& child : n->children) stack.push_back(child.get());
    }
    const bool levelChanged = node->level != oldLevel;

    if (wasShown && willShow) {
        // A destination from the block's first row to the row after it changes no order, and Qt
        // refuses such a move.
        if (destination >= first && destination <= end) {
            // The rows stay where they are (a new level at most).
            if (levelChanged && !columns_.isEmpty())
                emit dataChanged(index(first, 0), index(end - 1, int(columns_.size()) - 1));
            return;
        }
        beginMoveRows(QModelIndex(), first, end - 1, QModelIndex(), destination);
        const std::vector<Node*> block(rows_.begin() + first, rows_.begin() + end);
        rows_.erase(rows_.begin() + first, rows_.begin() + end);
        // The destination counts with the block still in place. Rows 2 to 3 moving before row 7 go
        // in at 5, because two rows above have gone.
        const int at = destination > end ? destination - (end - first) : destination;
        rows_.insert(rows_.begin() + at, block.begin(), block.end());
        // Rows change from the upper of the two places on, whichever way the block went.
        markRowsChanged(size_t(std::min(first, at)));
        endMoveRows();
        if (levelChanged && !columns_.isEmpty()) {
            const int row = rowOfNode(node);
            emit dataChanged(index(row, 0), index(row + int(block.size()) - 1, int(columns_.size()) - 1));
        }
    } else if (wasShown) {
        // The new parent is collapsed or hidden, so for the views this is a removal, although the
        // nodes live on.
        beginRemoveRows(QModelIndex(), first, end - 1);
        rows_.erase(rows_.begin() + first, rows_.begin() + end);
        markRowsChanged(size_t(first));
        endRemoveRows();
    } else if (willShow) {
        // The other way round: rows appear that were hidden before, including those below the node
        // if it is expanded.
        std::vector<Node*> added{node};
        if (node->expanded) appendShownRows(node, added);
        beginInsertRows(QModelIndex(), destination, destination + int(added.size()) - 1);
        rows_.insert(rows_.begin() + destination, added.begin(), added.end());
        markRowsChanged(size_t(destination));
        endInsertRows();
    }
}

// Answers -1 for a parent that is unknown or not yet read, which sets it apart from one known to
// have no children.
int OutlineItemsModel::numberOfChildrenOfItem(const QVariant& parent) const
{
    const Node* node = parentNodeFor(parent);
    return node && node->loaded ? int(node->children.size()) : -1;
}

QVariant OutlineItemsModel::childOfItem(int index, const QVariant& parent) const
{
    const Node* node = parentNodeFor(parent);
    if (!node || !node->loaded || index < 0 || index >= int(node->children.size())) return QVariant();
    return node->children[size_t(index)]->item;
}

int OutlineItemsModel::childIndexForItem(const QVariant& item) const
{
    const Node* node = nodeForItem(item);
    return node ? node->row : -1;
}

int OutlineItemsModel::rowAfterItemAndChildren(const QVariant& item) const
{
    const Node* node = nodeForItem(item);
    return node && rowOfNode(node) >= 0 ? endOfSubtree(node) : -1;
}

// Turns round the children of every node read so far, keeping the nodes themselves, and hands
// persistent indexes over to their new rows. Expansion and levels are unaffected.
void OutlineItemsModel::reverseChildren()
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<Node*> stack{root_.get()};
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        auto& children = node->children;
        std::reverse(children.begin(), children.end());
        for (size_t k = 0; k < children.size(); ++k) {
            children[k]->row = int(k);
            if (children[k]->loaded) stack.push_back(children[k].get());
        }
    }
    // Comes before the new indexes are made, since those take their row from the rebuilt list.
    rebuildRows();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before) after << indexOfNode(nodeFor(index), index.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Falls back on expanded_ for an item whose node is not read yet, matching what setExpanded stores
// for it.
bool OutlineItemsModel::isExpanded(const QVariant& item) const
{
    if (const Node* node = nodeForItem(item)) return node->expanded;
    const ItemIdentity key(item);
    return !key.isNull() && expanded_.contains(key);
}

QVariant OutlineItemsModel::itemForIndex(const QModelIndex& index) const
{
    // The model is checked because the internal pointer of another model's index would be taken
    // for a node.
    return index.isValid() && index.model() == this ? nodeFor(index)->item : QVariant();
}

QModelIndex OutlineItemsModel::indexForItem(const QVariant& item, int column) const
{
    if (column < 0 || column >= columns_.size()) return QModelIndex();
    return indexOfNode(nodeForItem(item), column);
}

QVariant OutlineItemsModel::itemAtRow(int row) const
{
    const Node* node = nodeAtRow(row);
    return node ? node->item : QVariant();
}

int OutlineItemsModel::rowForItem(const QVariant& item) const
{
    return rowOfNode(nodeForItem(item));
}

int OutlineItemsModel::levelForRow(int row) const
{
    const Node* node = nodeAtRow(row);
    return node ? node->level : -1;
}

bool OutlineItemsModel::isRowExpandable(int row) const
{
    const Node* node = nodeAtRow(row);
    return node && canHaveChildren(node);
}

bool OutlineItemsModel::isRowExpanded(int row) const
{
    const Node* node = nodeAtRow(row);
    return node && node->expanded;
}

int OutlineItemsModel::levelForItem(const QVariant& item) const
{
    const Node* node = nodeForItem(item);
    return node ? node->level : -1;
}

// An item at the top and an unknown item both give an invalid variant.
QVariant OutlineItemsModel::parentForItem(const QVariant& item) const
{
    const Node* node = nodeForItem(item);
    return node && node->parent != root_.get() ? node->parent->item : QVariant();
}

QModelIndex OutlineItemsModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || row >= int(rows_.size()) || column < 0 || column >= columns_.size())
        return QModelIndex();
    // The index carries its node, so that after a reordering the node can be found from an old
    // index even though its row has changed.
    return createIndex(row, column, rows_[size_t(row)]);
}

QModelIndex OutlineItemsModel::parent(const QModelIndex& child) const
{
    Q_UNUSED(child);
    return QModelIndex();
}

QModelIndex OutlineItemsModel::sibling(int row, int column, const QModelIndex& index) const
{
    Q_UNUSED(index);
    return this->index(row, column);
}

// The tree appears to views as one flat list; depth is told only through the level.
int OutlineItemsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

bool OutlineItemsModel::hasChildren(const QModelIndex& parent) const
{
    return !parent.isValid() && !rows_.empty();
}

// ================================================================ OutlineModel

OutlineModel::OutlineModel(QVariantList roots, QString childrenKeyPath, QList<TableColumn> columns, QObject* parent)
    : OutlineItemsModel(std::move(columns), parent), roots_(std::move(roots)),
      childrenKeyPath_(std::move(childrenKeyPath))
{
    // Called here and not in the base constructor, because reading the top items goes through
    // loadChildren, which only reaches this class once its own construction has begun.
    resetTree({});
}

OutlineModel::~OutlineModel() = default;

void OutlineModel::setRoots(const QVariantList& roots)
{
    resetTree([&] { roots_ = roots; });
}

// Reads everything from the source again. Nodes are made anew, while items recognised by their
// identity stay expanded.
void OutlineModel::reloadData()
{
    resetTree({});
}

void OutlineModel::loadChildren(Node* node) const
{
    if (node->loaded) return;
    if (node == root_.get()) {
        // Top items come from roots_; those below come from the item's own value at the children
        // key path.
        node->setChildren(roots_);
        return;
    }
    bool isList = false;
    node->setChildren(listFromVariant(TableModels::readKeyPath(node->item, childrenKeyPath_), &isList));
}

// Reads the list afresh instead of using the nodes, since it is asked for items that have no node
// yet. An index outside the list gives an invalid variant.
QVariant OutlineModel::readChild(const Node* node, int index) const
{
    if (node == root_.get()) return roots_.value(index);
    bool isList = false;
    return listFromVariant(TableModels::readKeyPath(node->item, childrenKeyPath_), &isList).value(index);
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
        // The value passes through the column's transformer first, then cellData picks what the
        // role shows.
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

// Writes through the column's key path and announces just the one cell. Other rows showing the
// same object are not announced from here.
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
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() < columns_.size()) f |= TableCells::cellFlags(columns_[index.column()]);
    return f;
}

} // namespace Platform
