#pragma once

#include "Platform/UI/DragAndDrop.h"
#include "Platform/UI/TableModels.h"

#include <QPointer>
#include <memory>
#include <vector>

namespace Platform {

class ButtonCell;
class Cell;
class Pasteboard;
class TableRowView;
class View;

// What a table asks of the object that feeds it: its data source and its
// delegate in one interface (the classic informal protocols). Every call has
// a default, so a caller answers only what it needs. Main thread only.
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    // --- data
    virtual int numberOfRowsInTableView(TableView* tableView);
    // The cell's value, as the column's cell kind expects it (see TableCellKind).
    virtual QVariant tableViewObjectValue(TableView* tableView, const TableColumn& column, int row);
    // An edit or a check-box click on an editable column.
    virtual void tableViewSetObjectValue(TableView* tableView, const QVariant& value, const TableColumn& column,
                                         int row);

    // --- delegate
    virtual bool tableViewShouldEditTableColumn(TableView* tableView, const TableColumn& column, int row);
    // The row's height in points; 0 or less for the table's own row height.
    virtual double tableViewHeightOfRow(TableView* tableView, int row);
    // A group row spans every column and draws as a group header.
    virtual bool tableViewIsGroupRow(TableView* tableView, int row);
    virtual bool tableViewShouldSelectRow(TableView* tableView, int row);
    virtual void tableViewSelectionDidChange(TableView* tableView);
    // The table's sortDescriptors() changed (a header click, or set in code).
    virtual void tableViewSortDescriptorsDidChange(TableView* tableView, const QList<SortDescriptor>& oldDescriptors);
    virtual void tableViewDidClickTableColumn(TableView* tableView, const TableColumn& column);

    // --- views in rows (see TableRowViewsSupport)
    // The view of a cell: one the table gives back through
    // makeViewWithIdentifier, or a new one whose identifier the delegate
    // sets (the table owns it from then on); null draws the classic cell.
    // For a group row one view spans the row: column is then an empty column
    // (no identifier). An override answers null itself: the defaults tell
    // the table that the delegate answers no views.
    virtual View* tableViewViewForTableColumn(TableView* tableView, const TableColumn& column, int row);
    // A row view of the delegate's own class (the table owns it); null for
    // the table's own.
    virtual TableRowView* tableViewRowViewForRow(TableView* tableView, int row);

    // --- dragging rows
    // Writes the rows on the pasteboard (already cleared); true starts a drag.
    virtual bool tableViewWriteRowsWithIndexes(TableView* tableView, const QList<int>& rows, Pasteboard& pasteboard);
    // The operation a drop at the proposed row would perform (none refuses);
    // may retarget the drop with the table's setDropRow.
    virtual DragOperation tableViewValidateDrop(TableView* tableView, DraggingInfo& info, int proposedRow,
                                                TableViewDropOperation proposedDropOperation);
    // Performs the drop validated last; false when it could not.
    virtual bool tableViewAcceptDrop(TableView* tableView, DraggingInfo& info, int row,
                                     TableViewDropOperation dropOperation);
};

// What an outline asks of its data source and delegate. Items are QVariants:
// model objects (Ref<Object>), QObject pointers or plain values; the root is
// the null QVariant. The outline keeps an item's identity (see ItemIdentity)
// to find it again, so an item should be the same object, or an equal plain
// value, each time it is answered.
class OutlineViewDataSource {
public:
    virtual ~OutlineViewDataSource() = default;

    // --- data
    virtual int outlineViewNumberOfChildrenOfItem(OutlineView* outlineView, const QVariant& item);
    virtual QVariant outlineViewChild(OutlineView* outlineView, int index, const QVariant& item);
    // Whether item can show children; by default whether it has any.
    virtual bool outlineViewIsItemExpandable(OutlineView* outlineView, const QVariant& item);
    virtual QVariant outlineViewObjectValue(OutlineView* outlineView, const TableColumn& column, const QVariant& item);
    virtual void outlineViewSetObjectValue(OutlineView* outlineView, const QVariant& value, const TableColumn& column,
                                           const QVariant& item);

    // --- delegate
    virtual bool outlineViewShouldEditTableColumn(OutlineView* outlineView, const TableColumn& column,
                                                  const QVariant& item);
    // 0 or less for the outline's own row height.
    virtual double outlineViewHeightOfRowByItem(OutlineView* outlineView, const QVariant& item);
    // Whether every row has the outline's own height, so that the outline
    // never asks the height of a row (long lists lay out in constant time).
    virtual bool outlineViewRowsHaveUniformHeight(OutlineView* outlineView);
    // A group item spans every column (showing the first column value that is
    // not empty) and draws as a group header.
    virtual bool outlineViewIsGroupItem(OutlineView* outlineView, const QVariant& item);
    virtual bool outlineViewShouldSelectItem(OutlineView* outlineView, const QVariant& item);
    // false hides the item's disclosure triangle (the user cannot collapse it).
    virtual bool outlineViewShouldShowOutlineCellForItem(OutlineView* outlineView, const QVariant& item);
    virtual void outlineViewSelectionDidChange(OutlineView* outlineView);
    virtual void outlineViewSortDescriptorsDidChange(OutlineView* outlineView,
                                                     const QList<SortDescriptor>& oldDescriptors);
    virtual void outlineViewDidClickTableColumn(OutlineView* outlineView, const TableColumn& column);
    // Asked before an item expands or collapses, by the user or through
    // expandItem and collapseItem; false leaves it as it is.
    virtual bool outlineViewShouldExpandItem(OutlineView* outlineView, const QVariant& item);
    virtual bool outlineViewShouldCollapseItem(OutlineView* outlineView, const QVariant& item);

    // The rows the selection becomes when the user changes it (a click, a
    // drag, the keyboard): proposedSelectionIndexes are the rows the change
    // would select (sorted). The answer replaces them; rows out of range or
    // that cannot be selected are dropped, and an empty answer where the
    // outline allows no empty selection keeps the selection as it was.
    // Selections made in code are not asked. By default the proposal.
    virtual QList<int> outlineViewSelectionIndexesForProposedSelection(OutlineView* outlineView,
                                                                       const QList<int>& proposedSelectionIndexes);

    // --- cells of rows the outline draws itself (see OutlineView)
    // The cell that draws item in column: a new one (the outline keeps it
    // while it draws or asks about it), or null for the column's own
    // drawing. Asked first with an empty column (no identifier): a cell
    // answered then spans the whole row.
    virtual std::shared_ptr<Cell> outlineViewDataCellForTableColumn(OutlineView* outlineView,
                                                                    const TableColumn& column, const QVariant& item);
    // Before the disclosure triangle of item draws: cell's state is on when
    // the item is expanded; images set on it replace the standard triangle
    // (the image while closed, the alternate image while open).
    virtual void outlineViewWillDisplayOutlineCell(OutlineView* outlineView, ButtonCell& cell,
                                                   const TableColumn& column, const QVariant& item);
    // The tool tip of a cell under the pointer (mouseLocation and rect in the
    // outline's coordinates; rect, the cell's frame, may be changed to the
    // area the tip belongs to); empty for none.
    virtual QString outlineViewToolTipForCell(OutlineView* outlineView, Cell& cell, QRectF& rect,
                                              const TableColumn& column, const QVariant& item,
                                              const QPointF& mouseLocation);

    // --- views in rows (as TableViewDataSource's)
    virtual View* outlineViewViewForTableColumn(OutlineView* outlineView, const TableColumn& column,
                                                const QVariant& item);
    virtual TableRowView* outlineViewRowViewForItem(OutlineView* outlineView, const QVariant& item);

    // --- dragging items
    // Writes the items on the pasteboard (already cleared); true starts a drag.
    virtual bool outlineViewWriteItems(OutlineView* outlineView, const QVariantList& items, Pasteboard& pasteboard);
    // The operation a drop at the proposed place would perform: among
    // proposedItem's children at proposedChildIndex, or on proposedItem
    // itself for -1 (a null item is the root). May retarget the drop with
    // the outline's setDropItem.
    virtual DragOperation outlineViewValidateDrop(OutlineView* outlineView, DraggingInfo& info,
                                                  const QVariant& proposedItem, int proposedChildIndex);
    virtual bool outlineViewAcceptDrop(OutlineView* outlineView, DraggingInfo& info, const QVariant& item,
                                       int childIndex);
};

// The model of a TableView fed by a data source. The number of rows is asked
// on reloadData() and kept until the next; values, heights, group rows and
// selectability are asked when the view needs them.
class TableDataSourceModel : public TableColumnsModel {
public:
    TableDataSourceModel(TableView* view, QList<TableColumn> columns, QObject* parent = nullptr);

    TableViewDataSource* dataSource() const { return dataSource_; }
    // Sets the source and reloads.
    void setDataSource(TableViewDataSource* dataSource);
    void reloadData();
    // The data source already answers the new rows: rows come at the
    // indexes of the new state, go from those of the old one, or one row
    // moves (to its index in the new state); announced as such.
    void insertRowsAtIndexes(const QList<int>& indexes);
    void removeRowsAtIndexes(const QList<int>& indexes);
    void moveRowAtIndex(int from, int to);

    bool mayHaveGroupRows() const override { return dataSource_ != nullptr; }
    bool isGroupRow(int row) const override;
    bool hasRowHeightProvider() const override { return dataSource_ != nullptr; }

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QPointer<TableView> view_;
    TableViewDataSource* dataSource_ = nullptr;
    int rows_ = 0;
};

// The model of an OutlineView fed by a data source: its flat rows (see
// OutlineItemsModel). Children are asked when an item first shows them (or is
// asked whether it has any) and kept until reloadData() or reloadItem() with
// its children.
class OutlineDataSourceModel : public OutlineItemsModel {
public:
    OutlineDataSourceModel(OutlineView* view, QList<TableColumn> columns, QObject* parent = nullptr);
    ~OutlineDataSourceModel() override;

    OutlineViewDataSource* dataSource() const { return dataSource_; }
    // Sets the source and reads everything anew (a reset).
    void setDataSource(OutlineViewDataSource* dataSource);
    // Reads every item read so far anew and announces only what differs:
    // rows whose item went are removed, rows of new items inserted, and
    // remaining items put in their new order as one layout change. Rows and
    // expanded items that remain stay as they are, so that a change of a few
    // rows in a long outline costs the view no more than those rows.
    // Items are matched by identity among the children of one parent. A
    // change that would take many announcements (a new search) resets the
    // model instead, which costs the view only the rows it then shows.
    void reloadData() override;
    // The item's row repaints; with reloadChildren, children read so far are
    // read anew (announced as removed and inserted rows).
    void reloadItem(const QVariant& item, bool reloadChildren);

    bool isGroupItem(const QModelIndex& index) const override;
    bool showsOutlineCell(const QModelIndex& index) const override;
    bool mayHaveGroupRows() const override { return dataSource_ != nullptr; }
    bool isGroupRow(int row) const override { return isGroupItem(index(row, 0)); }
    bool hasRowHeightProvider() const override { return dataSource_ != nullptr; }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    struct ChildrenChange;
    void loadChildren(Node* node) const override;
    QVariant readChild(const Node* node, int index) const override;
    bool canHaveChildren(const Node* node) const override;
    QVariantList childrenOf(const Node* node) const;
    QVariant cellValue(const Node* node, int column) const;
    void resetAll();
    static int announcementsOf(const std::vector<ChildrenChange>& changes);
    // The three steps of reloadData: removals (done at once), then the new
    // order and the insertions of every changed parent, parents first.
    void readChildrenAgain(Node* node, std::vector<ChildrenChange>& changes);
    void applyRemovals(std::vector<ChildrenChange>& changes);
    void applyNewOrder(std::vector<ChildrenChange>& changes);
    void applyInsertions(std::vector<ChildrenChange>& changes);

    QPointer<OutlineView> view_;
    OutlineViewDataSource* dataSource_ = nullptr;
};

} // namespace Platform
