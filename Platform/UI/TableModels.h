#pragma once

#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/TableDragging.h"
#include "Platform/UI/TableRowViews.h"

#include <QAbstractItemModel>
#include <QHash>
#include <QImage>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSet>
#include <QTableView>
#include <QTreeView>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QHeaderView;

namespace Platform {

class ArrayController;
class KeyValueCoding;
class ManagedObjectContext;
struct EntityChanges;

// How a column resizes (AppKit's resizing mask bits).
enum TableColumnResizing : unsigned {
    TableColumnNoResizing = 0,
    TableColumnAutoresizingMask = 1u << 0, // sizeToFit and sizeLastColumnToFit may change its width
    TableColumnUserResizingMask = 1u << 1, // the user may drag its edge in the header
};

// How the columns follow a change of the view's width (AppKit's numbers).
// None: they keep their widths and the last one reaches to the edge. Uniform:
// the change is spread evenly over the visible autoresizing columns, within
// their limits, as sizeToFit spreads a difference.
enum class TableColumnAutoresizingStyle : int { None = 0, Uniform = 1 };

// What a column's cells show. Text (the default) shows the value as text, or
// draws it when it is an AttributedString. Image shows a QImage or QPixmap,
// or the image of that name (Platform::Images), scaled down proportionally to
// fit and centred. CheckBox shows 0 off, 1 (or true) on and -1 mixed; a click
// on an editable column writes the next state back (mixed and off turn on, on
// turns off), as the same type (bool or number) the value had. ImageAndText
// shows a map {"image": image or name, "text": text} as an icon before the
// text (a plain text or image alone also works).
enum class TableCellKind { Text, Image, CheckBox, ImageAndText };

// One column of a table or outline: what it shows (a key path read from the
// row's object, optionally through a registered value transformer, for the
// models over objects; data sources answer by column), how it sorts (its
// sort-descriptor prototype; an empty sortKey makes it unsortable), how its
// text aligns, what kind of cell it has and whether it writes edits back.
//
// width, minWidth, maxWidth, resizingMask and hidden are applied when the
// column enters a view; the view then keeps them current (a column read back
// from a view carries its present width and hidden state). A width of 0 or
// less means the header's default width.
struct TableColumn {
    TableColumn() = default;
    TableColumn(QString identifier, QString title, QString keyPath, QString sortKey = {},
                SortDescriptor::Comparison sortComparison = SortDescriptor::Compare)
        : identifier(std::move(identifier)), title(std::move(title)), keyPath(std::move(keyPath)),
          sortKey(std::move(sortKey)), sortComparison(sortComparison)
    {
    }

    QString identifier;
    QString title;
    QString keyPath;
    QString valueTransformerName;
    QString sortKey;
    bool sortAscending = true;
    SortDescriptor::Comparison sortComparison = SortDescriptor::Compare;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool editable = false;
    TableCellKind dataCellKind = TableCellKind::Text;

    // A header image replaces the title in the header; the title becomes its
    // tool tip. headerImage wins over headerImageName.
    QString headerImageName;
    QImage headerImage;

    double width = 0;
    double minWidth = 10;
    double maxWidth = 100000;
    unsigned resizingMask = TableColumnAutoresizingMask | TableColumnUserResizingMask;
    bool hidden = false;

    bool isSortable() const { return !sortKey.isEmpty(); }
    SortDescriptor sortDescriptorPrototype() const { return SortDescriptor(sortKey, sortAscending, sortComparison); }
    bool hasHeaderImage() const { return !headerImage.isNull() || !headerImageName.isEmpty(); }
    // The header image to draw (looked up by name when only a name is set).
    QImage headerImageForDisplay() const;
    // width clamped to minWidth ... maxWidth.
    double clampedWidth(double proposed) const;
};

// How inserted, removed and moved rows are animated (AppKit's values). The
// options are accepted; every change completes at once.
enum TableViewAnimationOptions : unsigned {
    TableViewAnimationEffectNone = 0x0,
    TableViewAnimationEffectFade = 0x1,
    TableViewAnimationEffectGap = 0x2,
    TableViewAnimationSlideUp = 0x10,
    TableViewAnimationSlideDown = 0x20,
    TableViewAnimationSlideLeft = 0x30,
    TableViewAnimationSlideRight = 0x40,
};

// Roles beyond Qt's own answered by the table and outline models.
enum TableModelRole {
    ObjectRole = Qt::UserRole + 100, // the row's object or item (invalid for group rows of grouped tables)
    IsGroupRowRole,                  // bool
    ArrangedIndexRole,               // the row's index in arrangedObjects (-1 for group rows)
};

// Per-row heights, in points, answered as the height of SizeHintRole.
using RowHeightProvider = std::function<double(int row, const QVariant& object)>;

// Row or column indexes sorted, each once, within 0 ... end - 1.
QList<int> sortedIndexesWithin(QList<int> indexes, int end);

// The value a column shows for an object (transformed), or for EditRole the same.
QVariant tableColumnValue(const TableColumn& column, const QVariant& object);

// The identity of an item: model objects (Ref<Object>) and QObjects by
// address, plain values (strings, numbers, ...) by value. Hashable, so that
// outlines find and remember items without walking their rows.
class ItemIdentity {
public:
    ItemIdentity() = default;
    explicit ItemIdentity(const QVariant& item);
    bool operator==(const ItemIdentity& other) const;
    bool isNull() const { return !address_ && !value_.isValid(); }
    size_t hash(size_t seed) const;

private:
    const void* address_ = nullptr;
    QVariant value_; // plain values only
};

inline size_t qHash(const ItemIdentity& key, size_t seed = 0)
{
    return key.hash(seed);
}

// The columns every table and outline model shares: the list, its header
// (titles, header images with the title as tool tip, alignment) and column
// inserts, removes and moves announced as Qt column changes, so that views
// follow without the rows being read again. The views own the columns' widths
// and hidden state and note them here, so that columns() reads current.
class TableColumnsModel : public QAbstractItemModel {
public:
    explicit TableColumnsModel(QList<TableColumn> columns, QObject* parent = nullptr);

    const QList<TableColumn>& columns() const { return columns_; }
    int columnForIdentifier(const QString& identifier) const;

    // at is clamped to 0 ... columns().size().
    void insertTableColumn(int at, const TableColumn& column);
    // The removed column; an empty column (no identifier) for a bad index.
    TableColumn removeTableColumn(int at);
    // The column at from ends at to; false (nothing moved) for bad indexes.
    bool moveTableColumn(int from, int to);
    // Replaces a column's description (title, header image, cell kind, ...);
    // its header and cells repaint.
    void replaceTableColumn(int at, const TableColumn& column);
    // The view's present state of a column, recorded without signals.
    void noteColumnWidth(int at, double width);
    void noteColumnHidden(int at, bool hidden);

    // Announces that the cells of rows (all for an empty list) in columns
    // (all for an empty list) show something new: they are drawn, and their
    // views asked for, again.
    void noteCellsChanged(const QList<int>& rows, const QList<int>& columns);

    // Whether some row may be a group row (tables then look for spans).
    virtual bool mayHaveGroupRows() const { return false; }
    virtual bool isGroupRow(int row) const;
    virtual bool hasRowHeightProvider() const { return false; }

    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

protected:
    // The columns changed (inserted, removed or replaced): observations of
    // shown keys follow here.
    virtual void columnsDidChange() {}

    QList<TableColumn> columns_;
};

// A table over an array controller's arrangedObjects, one row per arranged
// object.
//
// It follows the controller's "arrangedObjects": a change that inserts or
// removes one contiguous run of objects (an added or a deleted object) becomes
// row inserts or removes, anything else a model reset. Changes of the shown
// keys become dataChanged of the changed object's row only. In entity mode
// that is one per-entity observation of the columns' first keys in the
// controller's context (the store tells which objects changed; the row is
// found through an identity index built when first needed), so a table of
// 100,000 objects adds no per-object observers; otherwise each arranged object
// is observed for the columns' key paths (small lists of plain objects).
// Adding or removing a column renews these observations.
//
// sort() puts the column's sort descriptor first and the controller's previous
// descriptors (without that key) after, as the classic table does, and the
// controller rearranges. Qt::AscendingOrder applies the column's prototype as
// it is, Qt::DescendingOrder its reverse.
class ArrayControllerTableModel : public TableColumnsModel {
public:
    ArrayControllerTableModel(ArrayController* controller, QList<TableColumn> columns, QObject* parent = nullptr);
    ~ArrayControllerTableModel() override;

    ArrayController* controller() const;
    void setRowHeightProvider(RowHeightProvider provider) { heightProvider_ = std::move(provider); }
    bool hasRowHeightProvider() const override { return bool(heightProvider_); }
    // Every cell repaints (the rows stay).
    void reloadData();

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The column and order of the controller's first sort descriptor, when a
    // column sorts by it; -1 otherwise.
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;

    // Rows and arranged indexes; a group row has no arranged index (-1).
    virtual int arrangedIndexForRow(int row) const;
    virtual int rowForArrangedIndex(qint64 index) const;
    bool isGroupRow(int row) const override;
    QVariant objectAtRow(int row) const;
    // Whether the rows reflect the controller's present arrangement (they lag
    // behind while the controller announces a change).
    bool isInStep() const;

protected:
    // The arrangement changed: subclasses that map rows rebuild here.
    virtual void arrangementWillReset() {}
    virtual bool allowsFineUpdates() const { return true; }
    virtual QVariant groupRowData(int row, int column, int role) const;
    const QVariantList& arranged() const { return arranged_; }
    void columnsDidChange() override;

private:
    void arrangedObjectsDidChange();
    void observeShownKeys();
    void stopObservingShownKeys();
    void objectDidChange(const KeyValueCoding* object);
    void entityDidChange(const EntityChanges& changes);
    int arrangedIndexOfObject(const KeyValueCoding* object) const;

    QPointer<ArrayController> controller_;
    QVariantList arranged_;
    RowHeightProvider heightProvider_;
    mutable QHash<const KeyValueCoding*, int> indexOfObject_;
    mutable bool indexValid_ = false;
    quint64 entityToken_ = 0;
    QPointer<QObject> observedContext_; // the ManagedObjectContext observed
    QObject* objectObserverOwner_ = nullptr;
};

// A flat table with a group row before each run of arranged objects whose
// group value (the grouping key path's value, or the provider's answer) is
// the same. Sections are always expanded; group rows are not selectable and
// show the group value (its title) in the first column, spanning the row in
// a TableView.
class GroupedTableModel : public ArrayControllerTableModel {
public:
    using GroupProvider = std::function<QVariant(const QVariant& object)>;
    using GroupTitleProvider = std::function<QString(const QVariant& groupValue)>;

    GroupedTableModel(ArrayController* controller, QList<TableColumn> columns, const QString& groupKeyPath,
                      QObject* parent = nullptr);
    GroupedTableModel(ArrayController* controller, QList<TableColumn> columns, GroupProvider provider,
                      QObject* parent = nullptr);

    void setGroupTitleProvider(GroupTitleProvider provider);
    QVariant groupValueAtRow(int row) const;

    bool mayHaveGroupRows() const override { return true; }
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    int arrangedIndexForRow(int row) const override;
    int rowForArrangedIndex(qint64 index) const override;
    bool isGroupRow(int row) const override;

protected:
    void arrangementWillReset() override;
    bool allowsFineUpdates() const override { return false; }
    QVariant groupRowData(int row, int column, int role) const override;

private:
    void regroup();

    GroupProvider provider_;
    GroupTitleProvider titleProvider_;
    std::vector<int> rowToArranged_; // -1 - group number for group rows
    std::vector<int> arrangedToRow_;
    QVariantList groupValues_;
};

// What OutlineView shows: the items of a tree as one flat list of rows, the
// visible rows (every item whose ancestors are all expanded) from the top,
// group rows and their children alike, one row each.
//
// The tree behind the rows is read lazily (a node's children when it first
// shows them) and kept by item identity; the rows are one array of its
// nodes. Every change is announced on the flat rows as ranges: an expansion
// or collapse, or children read again, as the runs of rows inserted and
// removed, a new order of remaining rows as one layout change. A change of
// rows costs the array's move of pointers and the rows in it, never a walk of
// the whole tree: the row of a node is numbered again only from the first
// changed row up to where it is asked. Expansion lives here (by item
// identity, so that it outlives reloads), not in the view.
class OutlineItemsModel : public TableColumnsModel {
public:
    explicit OutlineItemsModel(QList<TableColumn> columns, QObject* parent = nullptr);
    ~OutlineItemsModel() override;

    virtual QVariant itemForIndex(const QModelIndex& index) const;
    // The index of item's row while it shows (invalid when it is not read,
    // or under a collapsed item): asking never reads new children.
    QModelIndex indexForItem(const QVariant& item, int column = 0) const;
    // Reads every item anew; expanded items stay expanded.
    virtual void reloadData() = 0;
    virtual bool isGroupItem(const QModelIndex& index) const;
    virtual bool showsOutlineCell(const QModelIndex& index) const;

    // --- rows
    int numberOfRows() const { return int(rows_.size()); }
    QVariant itemAtRow(int row) const;
    // -1 when item is not read or does not show.
    int rowForItem(const QVariant& item) const;
    int levelForRow(int row) const;
    // Whether a row's item can show children (asked without reading them),
    // and whether it does.
    bool isRowExpandable(int row) const;
    bool isRowExpanded(int row) const;

    // --- the tree read so far
    // 0 for a top-level item, -1 for an item not read.
    int levelForItem(const QVariant& item) const;
    QVariant parentForItem(const QVariant& item) const;

    // --- expansion
    bool isExpanded(const QVariant& item) const;
    // Expands or collapses item (every top-level item for a null item), with
    // recursively every item below it too. An item not read yet is
    // remembered for when it shows. Rows that come or go are announced as
    // runs; a change of very many runs (every section of a long list at
    // once) as a reset, which costs the view only the rows it then shows.
    // shouldChange, when given, is asked for each item before its state
    // changes; a refusal leaves that item (and what is below it) as it is.
    void setExpanded(const QVariant& item, bool expanded, bool recursively = false,
                     const std::function<bool(const QVariant& item)>& shouldChange = {});
    // Every item read so far has its children in the opposite order, as a
    // source turned to descending order answers them: the rows follow as one
    // layout change, without reading any item again.
    void reverseChildren();

    // --- changes the source already answers (an outline's update calls)
    // Children of parent (null: the root) come at indexes of the new state,
    // read from the source; go from indexes of the old state; or one child
    // moves to index to of another (or the same) parent, keeping its rows,
    // its children read so far and their expansion. A parent whose children
    // were never read reads them in their new state when first asked, so
    // nothing is announced for it. Every change is announced as rows
    // inserted, removed or moved.
    void insertItemsAtIndexes(const QList<int>& indexes, const QVariant& parent);
    void removeItemsAtIndexes(const QList<int>& indexes, const QVariant& parent);
    void moveItemAtIndex(int from, const QVariant& oldParent, int to, const QVariant& newParent);
    // The children read so far: how many parent has (-1 when they are not
    // read), the one at an index, and an item's index among its siblings.
    int numberOfChildrenOfItem(const QVariant& parent) const;
    QVariant childOfItem(int index, const QVariant& parent) const;
    int childIndexForItem(const QVariant& item) const;
    // The row after a shown item's own rows and those of the items below it
    // (-1 when it does not show).
    int rowAfterItemAndChildren(const QVariant& item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

    // More announcements than this make one reset instead.
    static constexpr int MostAnnouncementsOfAChange = 64;

protected:
    // An item with the children read for it so far; the root node stands for
    // the invisible root, each index points at its row's node.
    struct Node {
        QVariant item;
        Node* parent = nullptr;
        std::vector<std::unique_ptr<Node>> children;
        int row = 0;              // among its siblings
        mutable int viewRow = -1; // its flat row, when numbered (see rowOfNode)
        int level = -1;           // the root's is -1
        bool loaded = false;
        bool expanded = false;    // shows its children (the root always does)

        // Makes children of items, in their order, and marks them read.
        void setChildren(const QVariantList& items);
    };

    // The node of a row's index (the root for an invalid one).
    Node* nodeFor(const QModelIndex& index) const;
    Node* nodeAtRow(int row) const { return row >= 0 && row < int(rows_.size()) ? rows_[size_t(row)] : nullptr; }
    // The first node read for item, or null.
    Node* nodeForItem(const QVariant& item) const;
    // Reads node's children (and marks them read) unless they are read.
    virtual void loadChildren(Node* node) const = 0;
    // The child at index of node as the source answers it now.
    virtual QVariant readChild(const Node* node, int index) const = 0;
    // Whether node can show children, asked without reading them.
    virtual bool canHaveChildren(const Node* node) const;
    // Reads node's children unless they are read, and prepares them.
    void ensureLoaded(Node* node) const;
    // A node made by a subclass: its level and expanded state from the
    // remembered expansion.
    void prepareNode(Node* node) const;

    // The flat row of a shown node, or -1.
    int rowOfNode(const Node* node) const;
    // The flat row after node's shown descendants (node shows).
    int endOfSubtree(const Node* node) const;
    // Appends the rows node's children show (node expanded), reading
    // children of expanded nodes as needed.
    void appendShownRows(Node* node, std::vector<Node*>& rows) const;
    bool showsChildren(const Node* node) const;
    QModelIndex indexOfNode(const Node* node, int column = 0) const;

    // Announced changes of the tree, for subclasses: children removed
    // (first ... last of parent), inserted (at, already prepared), new
    // orders of children (one layout change for all), everything anew.
    void removeChildren(Node* parent, int first, int last);
    void insertChildren(Node* parent, int at, std::vector<std::unique_ptr<Node>> nodes);
    void reorderChildren(const std::vector<std::pair<Node*, std::vector<Node*>>>& orders);
    // Runs build (which sets the root's children) inside a reset.
    void resetTree(const std::function<void()>& build);
    // The node and the nodes below it leave the identity index.
    void forgetSubtree(const Node* node);
    void noteNode(Node* node) const;

    std::unique_ptr<Node> root_ = std::make_unique<Node>();
    std::vector<Node*> rows_;

private:
    void rebuildRows();
    void ensureNodeIndex() const;
    // Rows of node's subtree after an expansion change, announced as runs
    // (or a reset).
    void replaceSubtreeRows(const Node* node, std::vector<Node*> fresh);
    // Whether any node's state changed.
    bool setNodeExpanded(Node* node, bool expanded, bool recursively,
                         const std::function<bool(const QVariant&)>& shouldChange);
    // The node standing for parent: the root for a null item, null when
    // parent was never read.
    Node* parentNodeFor(const QVariant& parent) const;
    void markRowsChanged(size_t from) const
    {
        if (from < numbered_) numbered_ = from;
    }

    // Rows below numbered_ know their row (Node::viewRow).
    mutable size_t numbered_ = 0;
    // The first node read for each item identity; rebuilt when stale. An
    // item read under two parents for a moment (moved from one section to
    // another, the new one read first) keeps its other nodes aside, so that
    // one of them answers when the first goes.
    mutable QHash<ItemIdentity, Node*> nodeOfItem_;
    mutable QMultiHash<ItemIdentity, Node*> otherNodesOfItem_;
    mutable bool nodeIndexValid_ = false;
    QHash<ItemIdentity, QVariant> expanded_; // the value holds the item
};

// A tree of objects: root objects and, below each, the objects of its children
// key path (a list, read when first needed), with the same columns as tables.
// Expanded state is kept by object identity, so it survives new roots, a
// re-sort and reloaded children.
class OutlineModel : public OutlineItemsModel {
public:
    OutlineModel(QVariantList roots, QString childrenKeyPath, QList<TableColumn> columns, QObject* parent = nullptr);
    ~OutlineModel() override;

    void setRoots(const QVariantList& roots);
    const QVariantList& roots() const { return roots_; }
    void setRowHeightProvider(RowHeightProvider provider) { heightProvider_ = std::move(provider); }
    bool hasRowHeightProvider() const override { return bool(heightProvider_); }
    // Reads every shown node's children anew (after the tree changed).
    void reloadData() override;

    QVariant objectForIndex(const QModelIndex& index) const { return itemForIndex(index); }
    // The index of object's row while it shows.
    QModelIndex indexForObject(const QVariant& object, int column = 0) const { return indexForItem(object, column); }

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void loadChildren(Node* node) const override;
    QVariant readChild(const Node* node, int index) const override;

    QVariantList roots_;
    QString childrenKeyPath_;
    RowHeightProvider heightProvider_;
};

class Cell;
class TableViewDataSource;
class TableDataSourceModel;
class OutlineViewDataSource;
class OutlineDataSourceModel;

// The columns of TableView and OutlineView, which both derive from this: the
// shown model's columns in the header in model order (a column the user drags
// in the header moves in the model instead), widths kept within each column's
// minimum and maximum, hidden columns, header images, sizing to fit, and the
// autosave of order, widths and hidden state (see TableView). Main thread
// only.
class TableColumnsSupport {
public:
    // --- columns
    QList<TableColumn> tableColumns() const;
    int numberOfColumns() const;
    int columnWithIdentifier(const QString& identifier) const;
    // Valid until the columns next change; null when there is no such column.
    const TableColumn* tableColumnWithIdentifier(const QString& identifier) const;
    // Appends the column (with its width and hidden state, or the ones saved
    // for its identifier while autosaving).
    void addTableColumn(const TableColumn& column);
    // The removed column with its present width; an empty column when none.
    TableColumn removeTableColumn(const QString& identifier);
    void moveColumn(int from, int to);
    // Replaces the description of the column with the same identifier.
    void setTableColumn(const TableColumn& column);
    void setColumnHidden(const QString& identifier, bool hidden);
    void setColumnHidden(int column, bool hide);
    void hideColumn(int column) { setColumnHidden(column, true); }
    void showColumn(int column) { setColumnHidden(column, false); }
    void setColumnWidth(const QString& identifier, double width);
    void setColumnMinWidth(const QString& identifier, double width);
    void setColumnMaxWidth(const QString& identifier, double width);
    void setColumnResizingMask(const QString& identifier, unsigned mask);
    void setHeaderImage(const QString& identifier, const QString& imageName);
    void setHeaderImage(const QString& identifier, const QImage& image);
    // Spreads the difference between the columns' total width and the
    // visible width evenly over the visible autoresizing columns (within
    // their minimum and maximum widths).
    void sizeToFit();
    // The last visible column takes the rest of the visible width.
    void sizeLastColumnToFit();
    TableColumnAutoresizingStyle columnAutoresizingStyle() const { return autoresizingStyle_; }
    void setColumnAutoresizingStyle(TableColumnAutoresizingStyle style);
    bool allowsColumnReordering() const { return allowsReordering_; }
    void setAllowsColumnReordering(bool allows);

    // --- autosave
    QString autosaveName() const { return autosaveName_; }
    void setAutosaveName(const QString& name);
    bool autosaveTableColumns() const { return autosave_; }
    void setAutosaveTableColumns(bool autosave);

protected:
    TableColumnsSupport();
    virtual ~TableColumnsSupport();
    // Takes the view's header over (once, from the view's constructor).
    void setUpColumnsHeader(QAbstractItemView* view, QHeaderView* header);
    // Applies the model's columns to the header, then the saved state.
    void setColumnsModel(TableColumnsModel* model);
    // From the view's resizeEvent: its viewport's width may have changed.
    void viewportDidResize();

private:
    // The view's own model, made for a column added while it shows none.
    virtual void makeOwnColumnsModel() = 0;
    // After a column was inserted, removed or moved: the view renews what
    // depends on columns (spans, visible rows, the sort indicator).
    virtual void tableColumnsDidChange() = 0;

    bool isAutosaving() const { return autosave_ && !autosaveName_.isEmpty(); }
    // Writes the present state when autosaving (after a change made in code
    // that the header does not announce).
    void saveIfAutosaving();
    // Makes the header show the model's columns: visual order as the model's,
    // widths, hidden state and resize modes.
    void applyColumnsToHeader();
    void applyColumnToHeader(int column);
    void restoreSavedState();
    void sectionResized(int logical, int oldSize, int newSize);
    void sectionMoved(int logical, int oldVisual, int newVisual);
    // Runs change with the view's selected rows kept as whole rows and the
    // selection model quiet (removedColumn: the column change removes).
    void keepingSelectedRows(const std::function<void()>& change, int removedColumn = -1);
    // Notes the header's widths and hidden state in the model, so that they
    // survive a change of the columns.
    void captureHeaderState();
    void setWidthOfColumn(int column, double width);
    bool isStretched(int logical) const;
    double availableWidth() const;
    void setWidths(const QList<double>& widths);
    // Adds delta to the visible autoresizing columns in even shares; a column
    // held by its minimum or maximum drops out and the rest share what it
    // could not take.
    void spreadOverAutoresizingColumns(double delta);

    QAbstractItemView* view_ = nullptr;
    QPointer<QHeaderView> header_;
    QPointer<TableColumnsModel> shownModel_; // the view's model, whose columns the header shows
    QString autosaveName_;
    bool autosave_ = false;
    bool allowsReordering_ = true;
    int applying_ = 0; // changes made here, not by the user
    QList<QMetaObject::Connection> connections_;
    TableColumnAutoresizingStyle autoresizingStyle_ = TableColumnAutoresizingStyle::None;
    double followedWidth_ = -1; // the viewport width the columns last followed
    bool stretchedLastSection_ = false; // the header's own setting, while uniform columns replace it
};

// The selection settings, the clicked row and column and the double action
// of TableView and OutlineView, which both derive from this.
class TableSelectionSupport {
public:
    // Clears the selection unless an empty selection is disallowed.
    void deselectAll();
    bool allowsEmptySelection() const { return allowsEmptySelection_; }
    void setAllowsEmptySelection(bool allows) { allowsEmptySelection_ = allows; }
    bool allowsMultipleSelection() const;
    void setAllowsMultipleSelection(bool allows);
    // The row and column of the last mouse press or double click (-1 outside
    // the rows or columns).
    int clickedRow() const { return clickedRow_; }
    int clickedColumn() const { return clickedColumn_; }
    // A double click anywhere in the rows' area sends the double action to
    // the target with the view as sender: `Q_INVOKABLE void name(QObject*)`.
    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString doubleAction() const { return doubleAction_; }
    void setDoubleAction(const QString& action) { doubleAction_ = action; }

protected:
    explicit TableSelectionSupport(QAbstractItemView* view) : selectionView_(view) {}
    ~TableSelectionSupport() = default;
    // The view's own command for a selection change at index (viewCommand),
    // or none when it would select a row that cannot be selected, or leave
    // nothing selected where an empty selection is disallowed.
    QItemSelectionModel::SelectionFlags
    selectionCommandFor(const QModelIndex& index,
                        const std::function<QItemSelectionModel::SelectionFlags()>& viewCommand) const;
    void noteClick(int row, int column)
    {
        clickedRow_ = row;
        clickedColumn_ = column;
    }
    void sendDoubleAction();

private:
    QAbstractItemView* selectionView_;
    QPointer<QObject> target_;
    QString doubleAction_;
    int clickedRow_ = -1;
    int clickedColumn_ = -1;
    bool allowsEmptySelection_ = true;
};

// A table view over an ArrayControllerTableModel (or a GroupedTableModel), or
// over a data source (TableViewDataSource) that answers rows and values
// itself.
//
// With a controller model the view's selection and the controller's
// selectionIndexes follow each other (by row mapping, without loops), a
// header click sorts through the model (and the controller); a data source
// set beside such a model only hears of the user's selection changes, header
// clicks and sort changes (the controller's own changes are observed on the
// controller). With a data source alone the view keeps its own sort
// descriptors and tells the data source when a header click changes them.
// Group rows span every column, draw as group headers, and rows take the
// model's heights.
//
// Columns are addressed by display position (hidden columns count) or by
// identifier; moving a column moves it in the model, so the model's column
// order is always the order on screen. The cells are drawn by a delegate that
// knows the cell kinds of TableColumn; a caller's own delegate may replace it.
//
// Autosave: with an autosave name and autosaveTableColumns on, the columns'
// order, widths and hidden state go to the user defaults whenever they change
// (by the user or in code) and are restored when the name (or the flag, or a
// model) is set; see docs/ui-layers-controllers.md for the keys and format.
// Stored values that do not parse are ignored.
//
// View-based rows (TableRowViewsSupport): a data source that answers views
// for cells (tableViewViewForTableColumn) or rows (tableViewRowViewForRow)
// has its rows drawn by row views holding its cell views. Rows change in
// place with insertRowsAtIndexes, removeRowsAtIndexes and moveRowAtIndex
// (the data source already answers the new rows), grouped by beginUpdates
// and endUpdates; the selected rows that remain stay selected. Rows are
// dragged and dropped through the data source (TableDraggingSupport). These
// changes apply to a data-source table; beside a controller model the rows
// follow the controller.
class TableView : public QTableView,
                  public TableColumnsSupport,
                  public TableSelectionSupport,
                  public TableRowViewsSupport,
                  public TableDraggingSupport {
public:
    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    void setTableModel(ArrayControllerTableModel* model);
    ArrayControllerTableModel* tableModel() const { return model_; }

    // --- data source (not owned; cleared when it is a QObject that goes)
    void setDataSource(TableViewDataSource* dataSource);
    TableViewDataSource* dataSource() const { return dataSource_; }
    // Asks the data source for its rows again (the selected rows that still
    // exist stay selected); with a controller model every cell repaints.
    void reloadData();
    // The model whose columns the view shows (a controller model or the
    // view's own data-source model); null before either is set.
    TableColumnsModel* columnsModel() const;

    // --- columns and autosave: TableColumnsSupport's; these names are Qt's
    // view's as well, and the support's calls are the ones that answer
    using TableColumnsSupport::hideColumn;
    using TableColumnsSupport::setColumnHidden;
    using TableColumnsSupport::showColumn;
    using QTableView::setColumnWidth;
    using TableColumnsSupport::setColumnWidth;

    // --- sorting
    QList<SortDescriptor> sortDescriptors() const;
    // Shows the indicator on the column sorting by the first descriptor; a
    // data source hears of a change.
    void setSortDescriptors(const QList<SortDescriptor>& descriptors);

    // --- rows, selection and clicks (and TableSelectionSupport's)
    int numberOfRows() const;
    int selectedRow() const; // the first selected row, or -1
    QList<int> selectedRowIndexes() const;
    void selectRowIndexes(const QList<int>& rows, bool byExtendingSelection);
    void scrollRowToVisible(int row);

    // --- changes of rows (the data source already answers the new state)
    // Nestable; row views are laid out once, at the last end.
    void beginUpdates();
    void endUpdates();
    // indexes of the new state for an insert, of the old one for a removal;
    // a moved row ends at to.
    void insertRowsAtIndexes(const QList<int>& indexes,
                             TableViewAnimationOptions animation = TableViewAnimationEffectNone);
    void removeRowsAtIndexes(const QList<int>& indexes,
                             TableViewAnimationOptions animation = TableViewAnimationEffectNone);
    void moveRowAtIndex(int from, int to);
    // The cells are drawn again and their views asked for again (all
    // columns for an empty list).
    void reloadDataForRowIndexes(const QList<int>& rows, const QList<int>& columns = {});
    // The rows' heights are asked again (only theirs).
    void noteHeightOfRowsWithIndexesChanged(const QList<int>& rows);

    // --- dropping (during tableViewValidateDrop: retargets the drop)
    void setDropRow(int row, TableViewDropOperation operation);
    int dropRow() const { return dropRow_; }
    TableViewDropOperation dropOperation() const { return dropOperation_; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override { viewportDragEnterEvent(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { viewportDragMoveEvent(event); }
    void dragLeaveEvent(QDragLeaveEvent* event) override { viewportDragLeaveEvent(event); }
    void dropEvent(QDropEvent* event) override { viewportDropEvent(event); }
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    // TableRowViewsSupport
    bool delegateMayAnswerViews() const override { return dataSource_ != nullptr; }
    View* delegateViewForCell(int column, int row) override;
    TableRowView* delegateRowView(int row) override;
    bool rowIsGroupRow(int row) const override;
    int rowAtViewportY(int y) const override { return rowAt(y); }
    QRect rowRectInViewport(int row) const override;
    QRect cellRectInViewport(int column, int row) const override;
    void paintClassicParts(QPainter* painter, const TableRowView* rowView, int row) override;
    QColor horizontalGridColor() const override;
    QHeaderView* columnsHeader() const override;
    void rowViewsDidLayOut() override { raiseDropFeedback(); }
    // TableDraggingSupport
    DragOperation validateDropAtPoint(DraggingInfo& info, const QPoint& point) override;
    bool acceptValidatedDrop(DraggingInfo& info) override;
    bool writeRowsForDrag(const QList<int>& rows, Pasteboard& pasteboard) override;
    QRect dropTargetRect(int row, TableViewDropOperation operation) const;

    void setModel(QAbstractItemModel* model) override { QTableView::setModel(model); }
    // Spans and heights of rows first ... last only.
    void applySpansAndHeights(int first, int last);
    void attachModel(TableColumnsModel* model);
    TableDataSourceModel* ownModel();
    void makeOwnColumnsModel() override { ownModel(); }
    void tableColumnsDidChange() override;
    void modelDidReset();
    void syncFromController();
    void viewSelectionDidChange();
    void headerSortDidChange(int section, Qt::SortOrder order);
    void headerClicked(int section);
    void updateSortIndicator();
    void applySpansAndHeights();
    void recordClick(const QPoint& position);

    QPointer<ArrayControllerTableModel> model_;
    QPointer<TableColumnsModel> columnsModel_;
    TableDataSourceModel* ownModel_ = nullptr; // owned by the view (Qt parent)
    TableViewDataSource* dataSource_ = nullptr;
    QMetaObject::Connection dataSourceGuard_;
    QList<SortDescriptor> sortDescriptors_; // without a controller
    QObject* observerOwner_ = nullptr;
    bool syncing_ = false;
    bool pushing_ = false;
    bool reloading_ = false;
    int dropRow_ = -1;
    TableViewDropOperation dropOperation_ = TableViewDropOperation::On;
};

// An outline over an OutlineModel, or over a data source
// (OutlineViewDataSource) that answers items and values itself.
//
// The view shows its model's flat rows (OutlineItemsModel): Qt's tree view
// sees a list, every row at the top level, and the outline draws each row's
// indentation and disclosure triangle in the first column itself and toggles
// expansion on a click in the triangle's place, a double click and the arrow
// keys. The model keeps what is expanded. So a change of rows costs the view
// the rows announced and one walk of its list, never the tree's expansions.
//
// Rows are the visible rows from the top (items under a collapsed item have
// none). A group item spans every column and draws as a group header; the
// data source decides whether a row can be selected and whether it shows its
// disclosure triangle. A header click on a sortable column puts that column's
// descriptor first (ascending, or toggled when it already sorts) and tells
// the data source, as TableView does.
//
// Columns, autosave, header images, double action and clicked row and column
// work as in TableView (the tree column is the first one). Indentation and
// triangles are drawn by the view's TableCellDelegate (a caller's delegate
// for the first column draws neither).
//
// View-based rows, changes of items inside beginUpdates and endUpdates, and
// dragging work as in TableView, with items: insertItemsAtIndexes,
// removeItemsAtIndexes and moveItemAtIndex change the rows in place (the
// data source already answers the new state), keeping the expansion and the
// selection of the items that remain. A drop targets an item and a child
// index (-1: onto the item). The delegate is asked before an item expands or
// collapses (outlineViewShouldExpandItem / ...ShouldCollapseItem), by a
// click, a double click, the arrow keys or expandItem / collapseItem.
//
// Rows the outline draws itself (not view-based) are drawn the classic way:
// each paint first calls highlightSelectionInClipRect, then drawRow for each
// row on screen, whose default is the platform's drawing of the row. Both are
// subclass hooks, called with the current GraphicsContext set up in the
// outline's own coordinates: flipped, x from the columns' left edge and y from
// the top of the first row (scrolling moves the viewport over them, so
// rectOfRow does not change with it). A data source may answer a Cell per
// item and column (a full-width one per row first), drawn at
// frameOfCellAtColumn in place of the column's own drawing, highlighted in
// selected rows, and asked for its tool tip; images for an item's disclosure
// triangle; and the selection a user's change ends in
// (outlineViewSelectionIndexesForProposedSelection). Cells are plain objects
// made for the rows drawn, so long lists cost nothing per row off screen.
class OutlineView : public QTreeView,
                    public TableColumnsSupport,
                    public TableSelectionSupport,
                    public TableRowViewsSupport,
                    public TableDraggingSupport {
public:
    explicit OutlineView(QWidget* parent = nullptr);
    ~OutlineView() override;

    void setOutlineModel(OutlineModel* model);
    OutlineModel* outlineModel() const { return model_; }
    OutlineItemsModel* itemsModel() const { return itemsModel_; }

    // --- data source (not owned; cleared when it is a QObject that goes)
    void setDataSource(OutlineViewDataSource* dataSource);
    OutlineViewDataSource* dataSource() const { return dataSource_; }
    // Reads every item anew; expanded and selected items that remain stay so.
    void reloadData();
    // Repaints the item's row; with reloadChildren its children are read
    // anew. A null item with reloadChildren reloads everything.
    void reloadItem(const QVariant& item, bool reloadChildren = false);
    // reloadItem for each item, with the selection kept once for all.
    void reloadItems(const QVariantList& items, bool reloadChildren = false);
    // The data source now answers every item's children in the opposite
    // order (a list turned to descending order): the rows follow without
    // asking it again; what is expanded and selected stays so.
    void reverseItemOrder();

    // --- items (a null item stands for the root)
    // Expands the item (every top-level item for a null item), and with
    // expandChildren every item below it. An item not read yet is remembered
    // as expanded for when it shows.
    void expandItem(const QVariant& item, bool expandChildren = false);
    void collapseItem(const QVariant& item, bool collapseChildren = false);
    bool isItemExpanded(const QVariant& item) const;
    int numberOfRows() const;
    // The visible row of item, or -1 (not read yet, or under a collapsed item).
    int rowForItem(const QVariant& item) const;
    // The first column's index of a visible row, and the visible row of an
    // index (any column); invalid and -1 when there is none.
    QModelIndex indexOfRow(int row) const;
    int rowForIndex(const QModelIndex& index) const;
    QVariant itemAtRow(int row) const;
    // 0 for a top-level item; -1 for an item not read yet.
    int levelForItem(const QVariant& item) const;
    int levelForRow(int row) const;
    QVariant parentForItem(const QVariant& item) const;
    double indentationPerLevel() const { return indentation_; }
    void setIndentationPerLevel(double points);
    // Qt's names for the same, for rows of the model: an index's row shows
    // its children; group rows span the row.
    bool isExpanded(const QModelIndex& index) const;
    void expand(const QModelIndex& index);
    void collapse(const QModelIndex& index);
    bool isFirstColumnSpanned(int row, const QModelIndex& parent) const;
    // Where the first column's content starts in its cell (indentation and
    // the triangle's place), and the triangle's place in the viewport.
    int contentInset(const QModelIndex& index) const;
    QRect disclosureRect(const QModelIndex& index) const;

    // --- columns and autosave: TableColumnsSupport's; these names are Qt's
    // view's as well, and the support's calls are the ones that answer
    using TableColumnsSupport::hideColumn;
    using TableColumnsSupport::setColumnHidden;
    using TableColumnsSupport::showColumn;
    using QTreeView::setColumnWidth;
    using TableColumnsSupport::setColumnWidth;

    // --- sorting
    QList<SortDescriptor> sortDescriptors() const { return sortDescriptors_; }
    void setSortDescriptors(const QList<SortDescriptor>& descriptors);

    // --- selection and clicks (and TableSelectionSupport's)
    int selectedRow() const;
    QList<int> selectedRowIndexes() const;
    void selectRowIndexes(const QList<int>& rows, bool byExtendingSelection);
    void scrollRowToVisible(int row);

    // --- changes of items (the data source already answers the new state)
    // Nestable; row views are laid out once, at the last end.
    void beginUpdates();
    void endUpdates();
    // Children of parent (null: the root): at indexes of the new state for
    // an insert, of the old state for a removal; one moved child ends at to.
    void insertItemsAtIndexes(const QList<int>& indexes, const QVariant& parent,
                              TableViewAnimationOptions animation = TableViewAnimationEffectNone);
    void removeItemsAtIndexes(const QList<int>& indexes, const QVariant& parent,
                              TableViewAnimationOptions animation = TableViewAnimationEffectNone);
    void moveItemAtIndex(int from, const QVariant& oldParent, int to, const QVariant& newParent);
    void reloadDataForRowIndexes(const QList<int>& rows, const QList<int>& columns = {});
    // The rows' heights are asked again (only theirs; nothing to do when
    // rows have a uniform height).
    void noteHeightOfRowsWithIndexesChanged(const QList<int>& rows);
    // The children read so far: their number (-1 when not read), one of them,
    // and an item's index among its siblings (-1 when not read).
    int numberOfChildrenOfItem(const QVariant& item) const;
    QVariant childOfItem(int index, const QVariant& item) const;
    int childIndexForItem(const QVariant& item) const;

    // --- dropping (during outlineViewValidateDrop: retargets the drop)
    void setDropItem(const QVariant& item, int childIndex);
    QVariant dropItem() const { return dropItem_; }
    int dropChildIndex() const { return dropChildIndex_; }

    // --- geometry and drawing of rows, in the outline's coordinates (above)
    struct RowRange {
        qint64 location = 0;
        qint64 length = 0;
    };
    // A row across the columns (and the viewport when it is wider); empty
    // for a row that does not exist.
    QRectF rectOfRow(qint64 row) const;
    // The rows that meet rect (length 0 for none).
    RowRange rowsInRect(const QRectF& rect) const;
    // -1 when no row or column is there.
    qint64 rowAtPoint(const QPointF& point) const;
    qint64 columnAtPoint(const QPointF& point) const;
    bool isRowSelected(qint64 row) const;
    // Where a row's data cell in a column draws and finds its tool tip: the
    // column's part of the row, the first column's after the indentation and
    // the triangle's place. Empty for a hidden column or a row that does not
    // exist.
    virtual QRectF frameOfCellAtColumn(qint64 column, qint64 row) const;
    // Draws the selection behind the selected rows that meet clipRect: fills
    // them with the palette's highlight (nothing where it is transparent).
    virtual void highlightSelectionInClipRect(const QRectF& clipRect);
    // Draws one row: its cells (data cells at their frames, or the columns'
    // own drawing), a group row's title and the disclosure triangle. A
    // subclass draws its row background first and then calls this.
    virtual void drawRow(qint64 row, const QRectF& clipRect);
    // The data source's cell for a row and column (-1: the full-width cell),
    // with the column's value for the item and highlighted when the row is
    // selected; null when it answers none.
    std::shared_ptr<Cell> preparedCellAtColumn(qint64 column, qint64 row);
    // The data source's tool tip for the cell at point, and in rect the area
    // it belongs to; empty for none. The outline shows it on a tool tip event.
    QString toolTipForCellAtPoint(const QPointF& point, QRectF* rect = nullptr);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override { viewportDragEnterEvent(event); }
    void dragMoveEvent(QDragMoveEvent* event) override { viewportDragMoveEvent(event); }
    void dragLeaveEvent(QDragLeaveEvent* event) override { viewportDragLeaveEvent(event); }
    void dropEvent(QDropEvent* event) override { viewportDropEvent(event); }
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    // TableRowViewsSupport
    bool delegateMayAnswerViews() const override { return dataSource_ != nullptr; }
    View* delegateViewForCell(int column, int row) override;
    TableRowView* delegateRowView(int row) override;
    bool rowIsGroupRow(int row) const override;
    int rowAtViewportY(int y) const override;
    QRect rowRectInViewport(int row) const override;
    QRect cellRectInViewport(int column, int row) const override;
    void paintClassicParts(QPainter* painter, const TableRowView* rowView, int row) override;
    QHeaderView* columnsHeader() const override;
    void rowViewsDidLayOut() override { raiseDropFeedback(); }
    // TableDraggingSupport
    DragOperation validateDropAtPoint(DraggingInfo& info, const QPoint& point) override;
    bool acceptValidatedDrop(DraggingInfo& info) override;
    bool writeRowsForDrag(const QList<int>& rows, Pasteboard& pasteboard) override;
    // Where a drop among item's children (or onto it) is shown, and whether as a line.
    QRect dropTargetRect(const QVariant& item, int childIndex, bool* line) const;
    // Whether the data source lets item expand or collapse.
    std::function<bool(const QVariant&)> expansionQuestion(bool expand);
    // The item's row (and row view) is drawn again: its triangle may change.
    void redisplayItem(const QVariant& item);
    // The group row's title across the visible columns, from the first one.
    void paintGroupTitle(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                         int top, int height, int dx) const;

    void attachModel(OutlineItemsModel* model);
    OutlineDataSourceModel* ownModel();
    void makeOwnColumnsModel() override { ownModel(); }
    void tableColumnsDidChange() override;
    void headerSortDidChange(int section, Qt::SortOrder order);
    void headerClicked(int section);
    void updateSortIndicator();
    void selectionDidChange();
    QVariantList selectedItems() const;
    QVariantList selectedItemsInAnyOrder() const;
    void selectItems(const QVariantList& items);
    // Runs change keeping the selected items selected; the data source hears
    // of a change only when the selected items differ afterwards.
    void keepingSelectedItems(const std::function<void()>& change);
    void setRowExpanded(const QModelIndex& index, bool expanded);
    // Whether the row shows a triangle the user may click.
    bool showsDisclosure(const QModelIndex& index) const;
    void recordClick(const QPoint& position);

    // The cells of the row being drawn by drawRow, for the delegate's
    // cell painter.
    struct RowCells {
        qint64 row = -1;
        std::shared_ptr<Cell> fullWidth;
        std::vector<std::shared_ptr<Cell>> columns;
    };
    // The row Qt's tree is drawing: its option and the painter's hints
    // before the outline's coordinates were set up.
    struct RowPainting {
        const QStyleOptionViewItem* option = nullptr;
        int row = -1;
        int renderHints = 0;
    };
    // The platform's drawing of a row, in the viewport's pixels.
    void paintRowInViewport(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool paintDataCell(QPainter* painter, const QModelIndex& index) const;
    // The triangle (or the data source's images for it) in rect of painter.
    void paintDisclosure(QPainter* painter, const QRect& rect, int row, bool selected) const;
    QPointF contentOffset() const;
    // The user's selection change: the data source's answer to proposed.
    QList<int> answerProposedSelection(const QList<int>& before, const QList<int>& proposed);
    void installSelectionModel();
    // After a user's change: the current row is a selected one.
    void currentFollowsSelection();

    QPointer<OutlineModel> model_;
    QPointer<OutlineItemsModel> itemsModel_;
    OutlineDataSourceModel* ownModel_ = nullptr; // owned by the view (Qt parent)
    OutlineViewDataSource* dataSource_ = nullptr;
    QMetaObject::Connection dataSourceGuard_;
    QList<SortDescriptor> sortDescriptors_;
    double indentation_ = 20;
    bool reloading_ = false;
    QVariant dropItem_;
    int dropChildIndex_ = -1;
    mutable const RowCells* rowCells_ = nullptr;
    mutable const RowPainting* rowPainting_ = nullptr;
    QRectF paintClip_;           // of the paint under way, in the outline's coordinates
    int userSelecting_ = 0;      // inside the user's mouse and key events
    std::optional<QList<int>> selectionBeforeProposal_;
    bool selectionAnswered_ = false;
};

} // namespace Platform
