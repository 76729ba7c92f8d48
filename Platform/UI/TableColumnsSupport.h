#pragma once

#include "Platform/UI/TableModels.h"

#include <QHeaderView>
#include <QSet>
#include <QString>

// What TableColumnsSupport (declared in TableModels.h, the base of TableView
// and OutlineView) stands on: the saved column state and the header view.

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

} // namespace Platform
