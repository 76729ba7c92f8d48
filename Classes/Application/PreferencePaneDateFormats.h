#pragma once

#include "Classes/Application/VLPreferencePane.h"
#include <QAbstractButton>
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Platform/UI/DragAndDrop.h"
#include "Platform/UI/TableDragging.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class QTableView;

namespace Platform {
class Pasteboard;
}

// ---- Tables fed by their pane ------------------------------------------------
// The preference panes feed their tables as a classic data source does: the
// table asks the pane for its rows and values, hands edits back, and lets the
// pane write dragged rows to a pasteboard and judge and take drops. Row drags
// stay within the application, so the pasteboard types are the panes' own.

// Where a drop falls: on a row, or between rows (above the row named).
using Platform::TableViewDropOperation;

// Drag operations a drop allows (the classic mask: none, or every one).
using Platform::DragOperationNone;
using Platform::DragOperationEvery;

class PreferencePaneTableDataSource {
public:
    virtual ~PreferencePaneTableDataSource() = default;
    virtual int numberOfRowsInTableView(QTableView* tableView) const = 0;
    // The value of a column (by identifier) in a row: text, or a QImage for
    // picture columns.
    virtual QVariant tableViewObjectValue(QTableView* tableView, const QString& column, int row) const = 0;
    virtual void tableViewSetObjectValue(QTableView* tableView, const QVariant& value, const QString& column, int row);
    virtual bool tableViewWriteRows(QTableView* tableView, const QList<int>& rows, Platform::Pasteboard& pasteboard);
    virtual Platform::DragOperation tableViewValidateDrop(QTableView* tableView, const Platform::Pasteboard& pasteboard, int row,
                                           TableViewDropOperation operation);
    virtual bool tableViewAcceptDrop(QTableView* tableView, const Platform::Pasteboard& pasteboard, int row,
                                     TableViewDropOperation operation);
    virtual void tableViewSelectionDidChange(QTableView* tableView);
};

// The Qt model between a table and its data source. The nib makes it with
// the table's columns; reloadData() asks the source for the row count again.
class PreferencePaneTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString identifier;
        QString title;
        int width = 0;           // 0: takes the rest of the table's width
        bool editable = false;
        bool picture = false;    // shows a QImage, centred
    };

    PreferencePaneTableModel(QTableView* table, QList<Column> columns, PreferencePaneTableDataSource* source);

    // Installs a new model on table (a plain table or an AquaSelectionTableView).
    static PreferencePaneTableModel* install(QTableView* table, QList<Column> columns,
                                             PreferencePaneTableDataSource* source);
    static PreferencePaneTableModel* of(const QTableView* table);

    void reloadData();
    // The pasteboard types the table takes drops of (and builds a drop's
    // pasteboard from).
    void registerForDraggedTypes(const QStringList& types);
    QStringList registeredDraggedTypes() const { return draggedTypes_; }
    const QList<Column>& columns() const { return columns_; }
    // Column widths: fixed ones as given, the last flexible one the rest.
    void sizeToFit();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    Platform::Pasteboard& dropPasteboard(const QMimeData* data) const;

    QPointer<QTableView> table_;
    QList<Column> columns_;
    PreferencePaneTableDataSource* source_;
    QStringList draggedTypes_;
    int rows_ = 0;
};

// Moves the entry at from so that it lands where a drop above row to puts
// it: when from < to it is inserted at to and then removed at from (ending
// at to - 1), otherwise removed at from and inserted at to. False (nothing
// moved) when from is not a row or to is not 0...count.
template <class T>
bool moveRowForDrop(QList<T>& list, qint64 from, qint64 to)
{
    if (from < 0 || from >= list.size() || to < 0 || to > list.size()) return false;
    const T moved = list.at(from);
    if (from < to) {
        list.insert(to, moved);
        list.removeAt(from);
    } else {
        list.removeAt(from);
        list.insert(to, moved);
    }
    return true;
}

// The row index a pane wrote for a drag: the decimal string under type; -1
// when absent or not a number.
qint64 draggedRowIndex(const Platform::Pasteboard& pasteboard, const QString& type);

// ---- The date formats pane ---------------------------------------------------

// The table of formats: drags show the pane's icon whatever rows are dragged.
class PreferencePaneDateFormatsTableView : public AquaSelectionTableView {
    Q_OBJECT
public:
    explicit PreferencePaneDateFormatsTableView(QWidget* parent = nullptr);
    QImage dragImageForRows(const QList<int>& rows) const;

protected:
    void startDrag(Qt::DropActions supportedActions) override;
};

// Edits the ordered list of date formats the date parser reads and writes
// dates with. Every change is stored at once; storing drops the parser's
// cached dates, rebuilds its formatters and posts "DateFormatsChanged".
class PreferencePaneDateFormats : public VLPreferencePane, public PreferencePaneTableDataSource {
    Q_OBJECT
    Q_PROPERTY(PreferencePaneDateFormatsTableView* dateTableView READ dateTableView WRITE setDateTableView)
    Q_PROPERTY(QAbstractButton* removeButton READ removeButton WRITE setRemoveButton)

public:
    static inline const QString DateIndexPasteboardType = QStringLiteral("dateIndex");
    static inline const QString DateFormatsChangedNotification = QStringLiteral("DateFormatsChanged");
    static inline const QString FormatStringKey = QStringLiteral("formatString");

    Q_INVOKABLE explicit PreferencePaneDateFormats(QObject* parent = nullptr);
    ~PreferencePaneDateFormats() override;

    PreferencePaneDateFormatsTableView* dateTableView() const { return dateTableView_.data(); }
    void setDateTableView(PreferencePaneDateFormatsTableView* table) { dateTableView_ = table; }
    QAbstractButton* removeButton() const { return removeButton_.data(); }
    void setRemoveButton(QAbstractButton* button) { removeButton_ = button; }
    // The working list: one map {"formatString": pattern} per format.
    const QVariantList& dateFormats() const { return dateFormats_; }

    void readArrayFromPrefs();
    void setArrayToPrefs();
    Q_INVOKABLE void add(QObject* sender);
    Q_INVOKABLE void remove(QObject* sender);
    Q_INVOKABLE void setStandard(QObject* sender);

    int numberOfRowsInTableView(QTableView* tableView) const override;
    QVariant tableViewObjectValue(QTableView* tableView, const QString& column, int row) const override;
    void tableViewSelectionDidChange(QTableView* tableView) override;
    void tableViewSetObjectValue(QTableView* tableView, const QVariant& value, const QString& column,
                                 int row) override;
    bool tableViewAcceptDrop(QTableView* tableView, const Platform::Pasteboard& pasteboard, int row,
                             TableViewDropOperation operation) override;
    Platform::DragOperation tableViewValidateDrop(QTableView* tableView, const Platform::Pasteboard& pasteboard, int row,
                                   TableViewDropOperation operation) override;
    bool tableViewWriteRows(QTableView* tableView, const QList<int>& rows, Platform::Pasteboard& pasteboard) override;

    Q_INVOKABLE void awakeFromNib();

private:
    void reloadTable();
    int selectedRow() const;

    QPointer<PreferencePaneDateFormatsTableView> dateTableView_;
    QPointer<QAbstractButton> removeButton_;
    QVariantList dateFormats_;
};
