#pragma once

#include "Platform/UI/TableModels.h"

#include <QHeaderView>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>

class QAbstractItemView;

namespace Platform {

class UserDefaults;

// The saved column state of an autosaving table or outline in the user
// defaults:
//   "NSTableView Columns <name>": the columns in display order as a flat list
//     of strings, identifier then width in points ("120"), for each column;
//     columns saved earlier that the table does not hold at the moment follow
//     with their last widths.
//   "NSTableView Hidden Columns <name>": the identifiers of hidden columns.
// Reading skips what does not parse (a value that is not a list, an
// identifier that is not a string, a width that is not a positive number).
namespace TableColumnAutosave {

QString columnsKey(const QString& name);
QString hiddenColumnsKey(const QString& name);

struct SavedColumn {
    QString identifier;
    double width = -1; // -1 when the stored width did not parse
};

struct SavedState {
    QList<SavedColumn> columns; // each identifier once, in the stored order
    bool hasHiddenList = false;
    QSet<QString> hidden;

    const SavedColumn* column(const QString& identifier) const;
    bool isEmpty() const { return columns.isEmpty() && !hasHiddenList; }
};

SavedState read(const UserDefaults* defaults, const QString& name);
// Writes columns (in their order, with their widths and hidden state),
// keeping previous's entries for identifiers not among them.
void write(UserDefaults* defaults, const QString& name, const QList<TableColumn>& columns,
           const SavedState& previous);

} // namespace TableColumnAutosave

// A header that draws a column's header image (TableColumn::headerImage or
// headerImageName) centred in its section, scaled down to fit, instead of
// the title.
class TableHeaderView : public QHeaderView {
public:
    explicit TableHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

protected:
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
};

// What TableView and OutlineView share about columns: the columns of the
// model shown by the header in model order (a column moved by the user in the
// header is moved in the model instead), widths kept within each column's
// minimum and maximum, hidden columns, header images, sizing to fit, and the
// autosave of order, widths and hidden state. Main thread only.
class TableColumnsSupport {
public:
    // columnsDidChange runs after a column was inserted, removed or moved
    // (the view renews what depends on columns, such as spans).
    TableColumnsSupport(QAbstractItemView* view, QHeaderView* header, std::function<void()> columnsDidChange);
    ~TableColumnsSupport();

    // Applies the model's columns to the header, then the saved state.
    void setModel(TableColumnsModel* model);
    TableColumnsModel* model() const { return model_; }

    QList<TableColumn> tableColumns() const;
    int columnWithIdentifier(const QString& identifier) const;
    const TableColumn* tableColumnWithIdentifier(const QString& identifier) const;
    void addTableColumn(const TableColumn& column);
    TableColumn removeTableColumn(const QString& identifier);
    void moveColumn(int from, int to);
    void setTableColumn(const TableColumn& column);
    void setColumnHidden(int column, bool hidden);
    void setColumnWidth(int column, double width);
    void setColumnMinWidth(int column, double width);
    void setColumnMaxWidth(int column, double width);
    void setColumnResizingMask(int column, unsigned mask);
    void setHeaderImage(int column, const QString& imageName, const QImage& image);
    void sizeToFit();
    void sizeLastColumnToFit();
    bool allowsColumnReordering() const { return allowsReordering_; }
    void setAllowsColumnReordering(bool allows);

    QString autosaveName() const { return autosaveName_; }
    void setAutosaveName(const QString& name);
    bool autosaveTableColumns() const { return autosave_; }
    void setAutosaveTableColumns(bool autosave);
    // Writes the present state when autosaving (after a change made in code
    // that the header does not announce).
    void saveIfAutosaving();

private:
    bool isAutosaving() const { return autosave_ && !autosaveName_.isEmpty(); }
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
    bool isStretched(int logical) const;
    double availableWidth() const;
    void setWidths(const QList<double>& widths);

    QAbstractItemView* view_;
    QPointer<QHeaderView> header_;
    QPointer<TableColumnsModel> model_;
    std::function<void()> columnsDidChange_;
    QString autosaveName_;
    bool autosave_ = false;
    bool allowsReordering_ = true;
    int applying_ = 0; // changes made here, not by the user
    QList<QMetaObject::Connection> connections_;
};

} // namespace Platform
