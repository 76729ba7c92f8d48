/*
 * Gives the data sources their default answers and turns a data source into Qt item models, one
 * flat and one tree-shaped. Cell values are not stored in the models: data() asks the data source
 * each time, while setData() checks permission, hands the value over and announces the change. The
 * table model keeps only a row count, so inserts, removals and moves adjust that count and tell
 * the view. The outline model keeps nodes holding items, reads children when first asked, and on
 * reload compares fresh items with the nodes by identity. The differences are then applied as
 * removals, new order and insertions, in that sequence, or the whole tree is reset when there are
 * too many.
 */
#include "Platform/UI/TableDataSource.h"

#include "Platform/UI/Cell.h"
#include "Platform/UI/TableCells.h"
#include "Platform/UI/TableRowViews.h"

#include <QSize>

#include <algorithm>

namespace Platform {

// ================================================================ TableViewDataSource

int TableViewDataSource::numberOfRowsInTableView(TableView*)
{
    // With no override the table is empty, since reloadData takes its row count from here.
    return 0;
}

QVariant TableViewDataSource::tableViewObjectValue(TableView*, const TableColumn&, int)
{
    return QVariant();
}

// An edit that reaches this default is dropped: setData still announces a change, and the redraw
// reads the old value again.
void TableViewDataSource::tableViewSetObjectValue(TableView*, const QVariant&, const TableColumn&, int) {}

bool TableViewDataSource::tableViewShouldEditTableColumn(TableView*, const TableColumn&, int)
{
    // Permission here does not make a cell editable by itself: setData checks the column's
    // editable flag first and asks this afterwards.
    return true;
}

double TableViewDataSource::tableViewHeightOfRow(TableView*, int)
{
    // Zero means no height of its own: heightHint turns it into an invalid QVariant, so the view
    // gets no size hint for the row.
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

View* TableViewDataSource::tableViewViewForTableColumn(TableView*, const TableColumn&, int)
{
    // The note is made only when this default runs. An override that returns null without calling
    // the base leaves no note, so the two null answers can be told apart.
    TableRowViewsDefaults::noteDefaultAnswer();
    return nullptr;
}

TableRowView* TableViewDataSource::tableViewRowViewForRow(TableView*, int)
{
    TableRowViewsDefaults::noteDefaultAnswer();
    return nullptr;
}

bool TableViewDataSource::tableViewWriteRowsWithIndexes(TableView*, const QList<int>&, Pasteboard&)
{
    return false;
}

DragOperation TableViewDataSource::tableViewValidateDrop(TableView*, DraggingInfo&, int, TableViewDropOperation)
{
    // Refuses every drop; a data source that takes drops has to override this as well as
    // tableViewAcceptDrop.
    return DragOperationNone;
}

bool TableViewDataSource::tableViewAcceptDrop(TableView*, DraggingInfo&, int, TableViewDropOperation)
{
    return false;
}

// ================================================================ OutlineViewDataSource

int OutlineViewDataSource::outlineViewNumberOfChildrenOfItem(OutlineView*, const QVariant&)
{
    // Zero children for the root as well, so an outline without an override has no rows.
    return 0;
}

QVariant OutlineViewDataSource::outlineViewChild(OutlineView*, int, const QVariant&)
{
    return QVariant();
}

bool OutlineViewDataSource::outlineViewIsItemExpandable(OutlineView* outlineView, const QVariant& item)
{
    // Derived from the child count, so a data source with a cheap count need not override it.
    // Where counting is costly an override pays off: childrenOf asks this before it asks for the
    // count, and canHaveChildren asks it for items whose children are not yet read.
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
    // As in the table, zero leads to no size hint for the row.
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

bool OutlineViewDataSource::outlineViewShouldExpandItem(OutlineView*, const QVariant&)
{
    return true;
}

bool OutlineViewDataSource::outlineViewShouldCollapseItem(OutlineView*, const QVariant&)
{
    return true;
}

QList<int> OutlineViewDataSource::outlineViewSelectionIndexesForProposedSelection(OutlineView*,
                                                                                  const QList<int>& proposed)
{
    // The proposed rows are accepted unchanged; an override can return another list.
    return proposed;
}

std::shared_ptr<Cell> OutlineViewDataSource::outlineViewDataCellForTableColumn(OutlineView*, const TableColumn&,
                                                                               const QVariant&)
{
    return nullptr;
}

void OutlineViewDataSource::outlineViewWillDisplayOutlineCell(OutlineView*, ButtonCell&, const TableColumn&,
                                                              const QVariant&)
{
}

QString OutlineViewDataSource::outlineViewToolTipForCell(OutlineView*, Cell&, QRectF&, const TableColumn&,
                                                         const QVariant&, const QPointF&)
{
    return QString();
}

View* OutlineViewDataSource::outlineViewViewForTableColumn(OutlineView*, const TableColumn&, const QVariant&)
{
    // Notes that the default answered, as the table's view methods do, before returning null.
    TableRowViewsDefaults::noteDefaultAnswer();
    return nullptr;
}

TableRowView* OutlineViewDataSource::outlineViewRowViewForItem(OutlineView*, const QVariant&)
{
    TableRowViewsDefaults::noteDefaultAnswer();
    return nullptr;
}

bool OutlineViewDataSource::outlineViewWriteItems(OutlineView*, const QVariantList&, Pasteboard&)
{
    return false;
}

DragOperation OutlineViewDataSource::outlineViewValidateDrop(OutlineView*, DraggingInfo&, const QVariant&, int)
{
    return DragOperationNone;
}

bool OutlineViewDataSource::outlineViewAcceptDrop(OutlineView*, DraggingInfo&, const QVariant&, int)
{
    return false;
}

// ================================================================ TableDataSourceModel

namespace TableDataSourceDetail {

// Height in points to a size hint: 17.6 gives QSize(-1, 18), where the width of -1 leaves the
// width open. Zero or a negative height gives an invalid QVariant, which Qt reads as no hint.
QVariant heightHint(double height)
{
    return height > 0 ? QVariant(QSize(-1, qRound(height))) : QVariant();
}

} // namespace TableDataSourceDetail

// The view is kept because each data source call passes it as the first argument; the columns
// belong to the base model.
TableDataSourceModel::TableDataSourceModel(TableView* view, QList<TableColumn> columns, QObject* parent)
    : TableColumnsModel(std::move(columns), parent), view_(view)
{
}

// Accepts null, which leaves the model with no rows. The reload resets the model, so indexes taken
// from the previous data source become invalid.
void TableDataSourceModel::setDataSource(TableViewDataSource* dataSource)
{
    dataSource_ = dataSource;
    reloadData();
}

void TableDataSourceModel::reloadData()
{
    // The count must change between the begin and end calls, as views drop what they know about
    // the model at that point. A negative count from the data source is treated as zero.
    beginResetModel();
    rows_ = dataSource_ ? std::max(0, dataSource_->numberOfRowsInTableView(view_)) : 0;
    endResetModel();
}

// The data source must already hold the new rows, because the view may read them as soon as
// endInsertRows runs. It is not asked for its count again: rows_ grows by the number of indexes
// inserted.
void TableDataSourceModel::insertRowsAtIndexes(const QList<int>& indexes)
{
    // Indexes of the new state: each run of them is inserted where it ends up.
    const QList<int> sorted = sortedIndexesWithin(indexes, rows_ + int(indexes.size()));
    // Runs go in ascending order, since each index counts the rows inserted before it. With 5 rows
    // and indexes 2, 3 and 6, rows 2 to 3 come first and make 7 rows, then row 6 makes 8.
    for (qsizetype i = 0; i < sorted.size();) {
        qsizetype j = i + 1;
        while (j < sorted.size() && sorted[j] == sorted[j - 1] + 1) ++j;
        // An index past the current end would leave a gap that Qt does not allow, so such a run is
        // appended.
        const int first = std::min(sorted[i], rows_);
        const int count = int(j - i);
        beginInsertRows(QModelIndex(), first, first + count - 1);
        rows_ += count;
        endInsertRows();
        i = j;
    }
}

// As with inserting, the data source must already be without these rows, and the count follows the
// indexes rather than a new question to it.
void TableDataSourceModel::removeRowsAtIndexes(const QList<int>& indexes)
{
    // Indexes of the old state: runs go from the last back.
    const QList<int> sorted = sortedIndexesWithin(indexes, rows_);
    // Going backwards keeps the smaller indexes valid. With 6 rows and indexes 1, 2 and 5, row 5
    // goes first and leaves 5 rows, then rows 1 to 2 go and leave 3.
    for (qsizetype j = sorted.size(); j > 0;) {
        qsizetype i = j - 1;
        while (i > 0 && sorted[i - 1] == sorted[i] - 1) --i;
        beginRemoveRows(QModelIndex(), sorted[i], sorted[j - 1]);
        // Changed after beginRemoveRows, so that views can still look at the rows while they
        // prepare for the removal.
        rows_ -= int(j - i);
        endRemoveRows();
        j = i;
    }
}

// No data moves here, as the model holds only a count: the data source must already answer in the
// new order. Here to is the row's final place; moving 1 to 3 passes 4 to Qt, and moving 3 to 1
// passes 1.
void TableDataSourceModel::moveRowAtIndex(int from, int to)
{
    // Equal rows have to be left out: Qt refuses a move onto itself, and endMoveRows may not
    // follow a refused beginMoveRows.
    if (from < 0 || from >= rows_ || to < 0 || to >= rows_ || from == to) return;
    // Qt names the row the moved one goes before, counted before the move.
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    endMoveRows();
}

bool TableDataSourceModel::isGroupRow(int row) const
{
    // The range check keeps an outdated row number from reaching the data source.
    return dataSource_ && row >= 0 && row < rows_ && dataSource_->tableViewIsGroupRow(view_, row);
}

QModelIndex TableDataSourceModel::index(int row, int column, const QModelIndex& parent) const
{
    // The table is flat, so nothing lies below a valid parent. Rows and columns outside the
    // current counts give an invalid index instead of one that data() would have to reject.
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

// Each role is a separate question to the data source, so drawing one cell can fetch its value
// several times; tableViewObjectValue should therefore be quick.
QVariant TableDataSourceModel::data(const QModelIndex& index, int role) const
{
    // An index can outlive the rows or columns it was made for, so both are checked against the
    // present counts before columns_ is accessed.
    if (!dataSource_ || !index.isValid() || index.row() >= rows_ || index.column() >= columns_.size()) return QVariant();
    const TableColumn& column = columns_[index.column()];
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
    case Qt::CheckStateRole:
    case Qt::DecorationRole:
        // The one object value serves all four roles; cellData picks what the role needs according
        // to the column's cell.
        return TableCells::cellData(column, dataSource_->tableViewObjectValue(view_, column, row), role);
    case Qt::TextAlignmentRole:
        return int(column.alignment);
    case Qt::SizeHintRole:
        // Height belongs to the row: the column plays no part, and each column's index gives the
        // same answer.
        return TableDataSourceDetail::heightHint(dataSource_->tableViewHeightOfRow(view_, row));
    case IsGroupRowRole:
        return isGroupRow(row);
    default:
        return QVariant();
    }
}

bool TableDataSourceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only typed values and check box clicks are stored; other roles are refused before the data
    // source is involved.
    if ((role != Qt::EditRole && role != Qt::CheckStateRole) || !dataSource_ || !index.isValid()
        || index.row() >= rows_ || index.column() >= columns_.size())
        return false;
    const TableColumn& column = columns_[index.column()];
    // The data source is asked last, so it never has to answer for image cells or for columns that
    // are not editable.
    if (!column.editable || column.dataCellKind == TableCellKind::Image
        || !dataSource_->tableViewShouldEditTableColumn(view_, column, index.row()))
        return false;
    // A check box delivers a Qt::CheckState, not the value to store. checkBoxValue gets the
    // current object value along with the new state to work out what goes to the data source.
    const QVariant stored = role == Qt::CheckStateRole
        ? TableCells::checkBoxValue(Qt::CheckState(value.toInt()),
                                    dataSource_->tableViewObjectValue(view_, column, index.row()))
        : value;
    dataSource_->tableViewSetObjectValue(view_, stored, column, index.row());
    // Sent after storing, because the view answers by reading the value again through data().
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags TableDataSourceModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Selectability is decided per row, so all cells of a row get the same answer, while editing
    // and checking depend on the column.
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
    // Nodes hold items of the previous data source, so nothing is compared with the new one: the
    // tree starts over.
    dataSource_ = dataSource;
    resetAll();
}

void OutlineDataSourceModel::resetAll()
{
    resetTree({});
}

// What happened to the children of one loaded node. For rows A, B, C and fresh items C, X, A,
// remains is true, false, true, isNew is false, true, false, kept is C, A and reordered is true.
// The number of kept nodes equals the true entries of remains and the false entries of isNew. The
// node pointers do not own anything, so a change must be applied before the tree is altered in
// another way.
struct OutlineDataSourceModel::ChildrenChange {
    Node* node = nullptr;
    QVariantList fresh;
    std::vector<bool> isNew;     // per fresh item: no row had it
    std::vector<bool> remains;   // per row before the reload: its item is still there
    std::vector<Node*> kept;     // the remaining rows in their new order
    bool reordered = false;
};

namespace TableDataSourceDetail {

// Runs of true values: each is one announcement to the view.
int runsOf(const std::vector<bool>& flags, bool value)
{
    // A run is counted at its first element: true, false, false, true, false holds two runs of
    // false.
    int runs = 0;
    for (size_t i = 0; i < flags.size(); ++i)
        if (flags[i] == value && (i == 0 || flags[i - 1] != value)) ++runs;
    return runs;
}

} // namespace TableDataSourceDetail

// Counts the removals and insertions that applying the changes would announce. Reordering is not
// counted, since applyNewOrder passes all nodes on in a single call.
int OutlineDataSourceModel::announcementsOf(const std::vector<ChildrenChange>& changes)
{
    int announcements = 0;
    for (const ChildrenChange& change : changes)
        announcements += TableDataSourceDetail::runsOf(change.remains, false) + TableDataSourceDetail::runsOf(change.isNew, true);
    return announcements;
}

// Keeps the nodes whose items are still there, so their indexes and loaded children survive; a
// reset gives that up and is used where the step-by-step way would cost more.
void OutlineDataSourceModel::reloadData()
{
    // Nothing read yet, or nothing to read from: start afresh.
    if (!dataSource_ || !root_->loaded) {
        resetAll();
        return;
    }
    std::vector<ChildrenChange> changes;
    readChildrenAgain(root_.get(), changes);
    if (announcementsOf(changes) > MostAnnouncementsOfAChange) {
        resetAll();
        return;
    }
    // Most rows going (another sort's sections) cost less read anew as well.
    qsizetype removed = 0;
    // Walks the subtrees of the rows that would go, because a removed node takes its loaded
    // descendants with it. This has to happen before applyRemovals, while remains still matches
    // the children. An explicit stack avoids deep recursion.
    std::vector<const Node*> stack;
    for (const ChildrenChange& change : changes)
        for (size_t i = 0; i < change.remains.size(); ++i)
            if (!change.remains[i]) stack.push_back(change.node->children[i].get());
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        ++removed;
        for (const auto& child : node->children) stack.push_back(child.get());
    }
    // Both conditions must hold. With 10000 rows, removing 6000 resets the tree, while removing
    // 4500 stays below half and is applied step by step; in a small outline even removing
    // everything is.
    if (removed > 4096 && removed * 2 > qsizetype(rows_.size())) {
        resetAll();
        return;
    }
    // The order is fixed. kept lists exactly the old rows that stay, so the others must be gone
    // before reordering, and the positions in fresh are right for inserting only once the kept
    // rows stand in their new order.
    applyRemovals(changes);
    applyNewOrder(changes);
    applyInsertions(changes);
    // Values are read when drawn; every row shows them anew.
    const int rows = rowCount();
    if (rows > 0 && !columns_.isEmpty()) emit dataChanged(index(0, 0), index(rows - 1, int(columns_.size()) - 1));
}

// Needs a data source; the callers check for one. The root is not an item the data source knows,
// so it is not asked whether the root can expand. For other items that cannot expand, neither
// count nor children are requested.
QVariantList OutlineDataSourceModel::childrenOf(const Node* node) const
{
    const bool expandable = node == root_.get() || dataSource_->outlineViewIsItemExpandable(view_, node->item);
    const int count = expandable ? std::max(0, dataSource_->outlineViewNumberOfChildrenOfItem(view_, node->item)) : 0;
    QVariantList items;
    items.reserve(count);
    for (int i = 0; i < count; ++i) items << dataSource_->outlineViewChild(view_, i, node->item);
    return items;
}

// Compares a node's rows with the data source and appends a ChildrenChange where they differ, then
// goes down into the rows that stay. The tree itself is left untouched, so the caller can still
// choose a reset. A parent's change comes before those of its descendants, and removed rows are
// not entered, so applying removals never deletes a node that a later change refers to.
void OutlineDataSourceModel::readChildrenAgain(Node* node, std::vector<ChildrenChange>& changes)
{
    if (!node->loaded) return; // read when first asked
    QVariantList fresh = childrenOf(node);
    const int count = int(fresh.size());
    auto& children = node->children;

    // The usual case, settled by comparing row by row without building a hash. No change is
    // recorded for this level, though deeper levels may still add some.
    bool same = int(children.size()) == count;
    for (int i = 0; same && i < count; ++i) same = ItemIdentity(children[size_t(i)]->item) == ItemIdentity(fresh[i]);
    if (same) {
        // Rows keep their items: an equal identity is the same object or value.
        for (int i = 0; i < count; ++i) readChildrenAgain(children[size_t(i)].get(), changes);
        return;
    }

    // The same rows mirrored (a list turned to descending order): no search.
    bool mirrored = int(children.size()) == count && count > 1;
    for (int i = 0; mirrored && i < count; ++i)
        mirrored = ItemIdentity(children[size_t(count - 1 - i)]->item) == ItemIdentity(fresh[i]);
    if (mirrored) {
        ChildrenChange change;
        change.node = node;
        change.isNew.assign(size_t(count), false);
        change.remains.assign(size_t(count), true);
        for (int i = 0; i < count; ++i) change.kept.push_back(children[size_t(count - 1 - i)].get());
        change.reordered = true;
        change.fresh = std::move(fresh);
        // Copied before the change is moved into the list; the calls below append to that list and
        // may relocate its elements, so a reference into it would not last.
        const std::vector<Node*> keptNodes = change.kept;
        changes.push_back(std::move(change));
        for (Node* kept : keptNodes) readChildrenAgain(kept, changes);
        return;
    }

    // Match the fresh items with the rows by identity; an identity that
    // repeats is matched once, its other rows are new.
    QHash<ItemIdentity, int> rowOfItem;
    rowOfItem.reserve(qsizetype(children.size()));
    // When an identity repeats among the old rows, the later insert replaces the earlier one, so
    // the last such row is the one that can be matched. For old A, A and fresh A, row 1 stays and
    // row 0 is removed.
    for (size_t i = 0; i < children.size(); ++i) rowOfItem.insert(ItemIdentity(children[i]->item), int(i));
    std::vector<Node*> oldNodes;
    oldNodes.reserve(children.size());
    for (const auto& child : children) oldNodes.push_back(child.get());
    std::vector<bool> used(children.size(), false);
    ChildrenChange change;
    change.node = node;
    change.isNew.assign(size_t(count), true);
    std::vector<Node*> keptInFreshOrder;
    for (int j = 0; j < count; ++j) {
        auto it = rowOfItem.constFind(ItemIdentity(fresh[j]));
        // Skipped items keep isNew at true: either no row had them, or their row was already taken
        // by an earlier equal item.
        if (it == rowOfItem.constEnd() || used[size_t(it.value())]) continue;
        used[size_t(it.value())] = true;
        change.isNew[size_t(j)] = false;
        keptInFreshOrder.push_back(oldNodes[size_t(it.value())]);
    }

    // The remaining rows keep their order unless the fresh items have another.
    size_t next = 0;
    // Walks the used rows in their old order next to the same nodes in fresh order; the first
    // mismatch means a reorder. Both sequences have the same length, so next stays within range.
    for (size_t i = 0; i < oldNodes.size(); ++i) {
        if (!used[i]) continue;
        if (oldNodes[i] != keptInFreshOrder[next]) change.reordered = true;
        ++next;
    }
    change.remains = std::move(used);
    change.kept = std::move(keptInFreshOrder);
    change.fresh = std::move(fresh);
    const std::vector<Node*> keptNodes = change.kept; // changes grows below
    changes.push_back(std::move(change));
    for (Node* kept : keptNodes) readChildrenAgain(kept, changes);
}

// For remains of true, false, false, true, false this removes row 4, then rows 1 to 2. The nodes
// are deleted from the tree here, so remains no longer matches the children afterwards.
void OutlineDataSourceModel::applyRemovals(std::vector<ChildrenChange>& changes)
{
    for (ChildrenChange& change : changes) {
        const std::vector<bool>& remains = change.remains;
        // From the last run back, so that the earlier rows keep their places.
        for (int i = int(remains.size()) - 1; i >= 0;) {
            if (remains[size_t(i)]) {
                --i;
                continue;
            }
            const int last = i;
            while (i >= 0 && !remains[size_t(i)]) --i;
            removeChildren(change.node, i + 1, last);
        }
    }
}

// Collects the new order of every affected node and passes them on together. Each list must name
// exactly the node's present children, which holds after the removals and before the insertions.
void OutlineDataSourceModel::applyNewOrder(std::vector<ChildrenChange>& changes)
{
    std::vector<std::pair<Node*, std::vector<Node*>>> orders;
    for (ChildrenChange& change : changes)
        if (change.reordered) orders.emplace_back(change.node, change.kept);
    if (!orders.empty()) reorderChildren(orders);
}

// Goes forward, because first is a position in the final list: by the time a run is reached, all
// places before it are filled. With C, A present and fresh C, X, A, the item X goes in at 1.
void OutlineDataSourceModel::applyInsertions(std::vector<ChildrenChange>& changes)
{
    for (ChildrenChange& change : changes) {
        const int count = int(change.fresh.size());
        for (int j = 0; j < count;) {
            if (!change.isNew[size_t(j)]) {
                ++j;
                continue;
            }
            const int first = j;
            while (j < count && change.isNew[size_t(j)]) ++j;
            std::vector<std::unique_ptr<Node>> added;
            added.reserve(size_t(j - first));
            for (int k = first; k < j; ++k) {
                auto child = std::make_unique<Node>();
                // Only the item is set; the children of the new node are unread, and its place in
                // the tree is left to insertChildren.
                child->item = change.fresh[k];
                added.push_back(std::move(child));
            }
            insertChildren(change.node, first, std::move(added));
        }
    }
}

// An invalid item stands for the root: with reloadChildren the whole outline is reloaded, without
// it there is nothing to redraw. An item that has no node in the tree is ignored.
void OutlineDataSourceModel::reloadItem(const QVariant& item, bool reloadChildren)
{
    if (!item.isValid()) {
        if (reloadChildren) reloadData();
        return;
    }
    Node* node = nodeForItem(item);
    if (!node) return;
    // Children that were never read need no comparison, as they come fresh from the data source
    // when first asked for.
    if (reloadChildren && node->loaded && dataSource_) {
        // As reloadData, for this item's rows only.
        std::vector<ChildrenChange> changes;
        readChildrenAgain(node, changes);
        if (announcementsOf(changes) <= MostAnnouncementsOfAChange) {
            applyRemovals(changes);
            applyNewOrder(changes);
            applyInsertions(changes);
        } else {
            // Read anew as a whole: its rows go, the fresh ones come.
            if (!node->children.empty()) removeChildren(node, 0, int(node->children.size()) - 1);
            std::vector<std::unique_ptr<Node>> fresh;
            for (const QVariant& child : childrenOf(node)) {
                fresh.push_back(std::make_unique<Node>());
                fresh.back()->item = child;
            }
            insertChildren(node, 0, std::move(fresh));
        }
    }
    // Without a valid index the node has no row to redraw.
    const QModelIndex first = indexOfNode(node, 0);
    if (!first.isValid() || columns_.isEmpty()) return;
    // Rows that stayed in place may still show changed values: the whole
    // subtree is drawn again, which costs only its own rows.
    const int last = reloadChildren ? std::max(first.row(), endOfSubtree(node) - 1) : first.row();
    emit dataChanged(first, index(last, int(columns_.size()) - 1));
}

// Fills a node on first use. It announces nothing to the view and sets parent and row itself,
// unlike the path through insertChildren.
void OutlineDataSourceModel::loadChildren(Node* node) const
{
    if (node->loaded) return;
    // Set before the data source is asked, so a call that comes back for the same node returns at
    // once. Without a data source the node counts as loaded and empty.
    node->loaded = true;
    node->children.clear();
    if (!dataSource_) return;
    const QVariantList items = childrenOf(node);
    node->children.reserve(size_t(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        auto child = std::make_unique<Node>();
        child->item = items[i];
        child->parent = node;
        child->row = int(i);
        node->children.push_back(std::move(child));
    }
}

// Fetches one child's item without creating a node or marking anything as loaded. The root is
// passed to the data source as an invalid QVariant.
QVariant OutlineDataSourceModel::readChild(const Node* node, int index) const
{
    if (!dataSource_) return QVariant();
    return dataSource_->outlineViewChild(view_, index, node == root_.get() ? QVariant() : node->item);
}

bool OutlineDataSourceModel::canHaveChildren(const Node* node) const
{
    if (node->loaded || node == root_.get()) return OutlineItemsModel::canHaveChildren(node);
    // Whether an item can expand is asked without reading its children.
    return dataSource_ && dataSource_->outlineViewIsItemExpandable(view_, node->item);
}

bool OutlineDataSourceModel::isGroupItem(const QModelIndex& index) const
{
    return dataSource_ && index.isValid() && dataSource_->outlineViewIsGroupItem(view_, nodeFor(index)->item);
}

// Answers true when there is no data source or no valid index, in line with the data source's own
// default.
bool OutlineDataSourceModel::showsOutlineCell(const QModelIndex& index) const
{
    return !dataSource_ || !index.isValid()
        || dataSource_->outlineViewShouldShowOutlineCellForItem(view_, nodeFor(index)->item);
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
        // A group row's title starts at the left, whatever the first column's alignment.
        if (index.column() == 0 && isGroupItem(index)) return int(Qt::AlignLeft | Qt::AlignVCenter);
        return int(column.alignment);
    case Qt::SizeHintRole:
        return TableDataSourceDetail::heightHint(dataSource_->outlineViewHeightOfRowByItem(view_, node->item));
    // Gives callers the data source's item behind an index, the same for every column.
    case ObjectRole:
        return node->item;
    case IsGroupRowRole:
        return isGroupItem(index);
    default:
        return QVariant();
    }
}

// Follows the table's setData, with the item in place of the row number: the column's own limits
// come first, then the data source's permission, then storing and announcing.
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
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Asked for the item, so every column of its row is selectable or none is.
    if (dataSource_ && dataSource_->outlineViewShouldSelectItem(view_, nodeFor(index)->item)) f |= Qt::ItemIsSelectable;
    if (index.column() < columns_.size()) f |= TableCells::cellFlags(columns_[index.column()]);
    return f;
}

} // namespace Platform
