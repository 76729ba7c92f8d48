#pragma once

#include "Platform/Store/SortDescriptor.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QHash>
#include <QPointer>
#include <QTableView>
#include <QTreeView>
#include <functional>
#include <memory>
#include <vector>

namespace Platform {

class ArrayController;
class KeyValueCoding;
class ManagedObjectContext;
struct EntityChanges;

// One column of a table or outline: what it shows (a key path read from the
// row's object, optionally through a registered value transformer), how it
// sorts (its sort-descriptor prototype; an empty sortKey makes it unsortable),
// how its text aligns and whether it writes edits back through the key path.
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

    bool isSortable() const { return !sortKey.isEmpty(); }
    SortDescriptor sortDescriptorPrototype() const { return SortDescriptor(sortKey, sortAscending, sortComparison); }
};

// Roles beyond Qt's own answered by the table and outline models.
enum TableModelRole {
    ObjectRole = Qt::UserRole + 100, // the row's object (invalid for group rows)
    IsGroupRowRole,                  // bool
    ArrangedIndexRole,               // the row's index in arrangedObjects (-1 for group rows)
};

// Per-row heights, in points, answered as the height of SizeHintRole.
using RowHeightProvider = std::function<double(int row, const QVariant& object)>;

// The value a column shows for an object (transformed), or for EditRole the same.
QVariant tableColumnValue(const TableColumn& column, const QVariant& object);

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
//
// sort() puts the column's sort descriptor first and the controller's previous
// descriptors (without that key) after, as the classic table does, and the
// controller rearranges. Qt::AscendingOrder applies the column's prototype as
// it is, Qt::DescendingOrder its reverse.
class ArrayControllerTableModel : public QAbstractTableModel {
public:
    ArrayControllerTableModel(ArrayController* controller, QList<TableColumn> columns, QObject* parent = nullptr);
    ~ArrayControllerTableModel() override;

    ArrayController* controller() const { return controller_; }
    const QList<TableColumn>& columns() const { return columns_; }
    int columnForIdentifier(const QString& identifier) const;
    void setRowHeightProvider(RowHeightProvider provider) { heightProvider_ = std::move(provider); }
    bool hasRowHeightProvider() const { return bool(heightProvider_); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The column and order of the controller's first sort descriptor, when a
    // column sorts by it; -1 otherwise.
    int sortColumn() const;
    Qt::SortOrder sortOrder() const;

    // Rows and arranged indexes; a group row has no arranged index (-1).
    virtual int arrangedIndexForRow(int row) const;
    virtual int rowForArrangedIndex(qint64 index) const;
    virtual bool isGroupRow(int row) const;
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

private:
    void arrangedObjectsDidChange();
    void observeShownKeys();
    void stopObservingShownKeys();
    void objectDidChange(const KeyValueCoding* object);
    void entityDidChange(const EntityChanges& changes);
    int arrangedIndexOfObject(const KeyValueCoding* object) const;

    QPointer<ArrayController> controller_;
    QList<TableColumn> columns_;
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

// A tree of objects: root objects and, below each, the objects of its children
// key path (a list, read when first needed), with the same columns as tables.
// Expanded state is kept by object identity, so it survives new roots, a
// re-sort and reloaded children.
class OutlineModel : public QAbstractItemModel {
public:
    OutlineModel(QVariantList roots, QString childrenKeyPath, QList<TableColumn> columns, QObject* parent = nullptr);
    ~OutlineModel() override;

    void setRoots(const QVariantList& roots);
    const QVariantList& roots() const { return roots_; }
    const QList<TableColumn>& columns() const { return columns_; }
    void setRowHeightProvider(RowHeightProvider provider) { heightProvider_ = std::move(provider); }
    // Reads every shown node's children anew (after the tree changed).
    void reloadData();

    bool isExpanded(const QVariant& object) const;
    void setExpanded(const QVariant& object, bool expanded);
    QVariant objectForIndex(const QModelIndex& index) const;
    // The index of object among the loaded nodes (invalid when not loaded).
    QModelIndex indexForObject(const QVariant& object, int column = 0) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    struct Node;
    Node* nodeFor(const QModelIndex& index) const;
    void loadChildren(Node* node) const;

    QVariantList roots_;
    QString childrenKeyPath_;
    QList<TableColumn> columns_;
    RowHeightProvider heightProvider_;
    std::unique_ptr<Node> root_;
    QHash<const KeyValueCoding*, QVariant> expanded_; // the value holds the object
};

// A table view over an ArrayControllerTableModel (or a GroupedTableModel):
// the view's selection and the controller's selectionIndexes follow each other
// (by row mapping, without loops), a header click sorts through the model,
// group rows span every column and rows take the model's heights.
class TableView : public QTableView {
public:
    explicit TableView(QWidget* parent = nullptr);
    ~TableView() override;

    void setTableModel(ArrayControllerTableModel* model);
    ArrayControllerTableModel* tableModel() const { return model_; }

private:
    void setModel(QAbstractItemModel* model) override { QTableView::setModel(model); }
    void modelDidReset();
    void syncFromController();
    void viewSelectionDidChange();
    void headerSortDidChange(int section, Qt::SortOrder order);
    void updateSortIndicator();
    void applySpansAndHeights();

    QPointer<ArrayControllerTableModel> model_;
    QObject* observerOwner_ = nullptr;
    bool syncing_ = false;
    bool pushing_ = false;
};

// A tree view over an OutlineModel that keeps the model's expanded objects
// expanded after resets, and tells the model what the user expands.
class OutlineView : public QTreeView {
public:
    explicit OutlineView(QWidget* parent = nullptr);
    void setOutlineModel(OutlineModel* model);
    OutlineModel* outlineModel() const { return model_; }

private:
    void restoreExpansion(const QModelIndex& parent);

    QPointer<OutlineModel> model_;
    bool restoring_ = false;
};

} // namespace Platform
