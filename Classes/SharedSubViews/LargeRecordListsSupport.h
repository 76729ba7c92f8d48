#pragma once

#include "Platform/UI/Nib.h"
#include "Platform/UI/TableCells.h"
#include "Platform/UI/TableModels.h"

#include <QList>
#include <QString>

// What the large source, place and to-do lists share in their nibs: the
// texts (main table "LargeRecordListWidgets"), the column kinds and the
// popover content (search field, table over a PreferenceSavingArrayController
// that is the content's child, a row of buttons), built the way
// BaseLargeObjectsListWidget finds its parts by object name.
namespace Platform {
class TextField;
}
class AquaSelectionContextualTableView;

namespace LargeRecordListsSupport {

inline const QString StringsTable = QStringLiteral("LargeRecordListWidgets");

QString text(const char* key);

// A text column sorted by its own key unless another is given.
Platform::TableColumn textColumn(const QString& identifier, const char* titleKey, const QString& keyPath, double width,
                                 const QString& sortKey = QString());
// A fixed 20-point image column (its header image is set by the widget).
Platform::TableColumn iconColumn(const QString& identifier, const char* titleKey, const QString& keyPath);

// Draws the cells of the column with the given identifier in the bold
// system font of 12 points, the others as the table's own cells.
class BoldColumnCellDelegate : public Platform::TableCellDelegate {
public:
    BoldColumnCellDelegate(const QString& identifier, QObject* parent) : TableCellDelegate(parent), identifier_(identifier) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    QString identifier_;
};

struct ButtonSpec {
    QString objectName;
    const char* titleKey;
};

// The table shows its empty-list help text (the given text) only while the
// search field holds no word: an empty search result shows an empty list.
void showHelpTextWhileNotSearching(Platform::TextField* searchField, AquaSelectionContextualTableView* table,
                                   const QString& helpText);

// Registers a nib named nibName whose content view holds the list; the
// owner's outlet "contentView" gets it. The table allows several selected
// rows; the search field is named "searchField".
void registerListNib(const QString& nibName, const QList<Platform::TableColumn>& columns,
                     const QList<ButtonSpec>& leftButtons, const QList<ButtonSpec>& rightButtons);

} // namespace LargeRecordListsSupport
