/*
 * Builds the common parts of the large record lists: columns, cell drawing, the empty-list help
 * text and the nib with the popover's content. A list widget passes its columns and buttons to
 * registerListNib() once; the stored function then makes a fresh content view, controller and
 * table each time the nib is loaded. Column titles are looked up when the columns are made, button
 * titles and the search placeholder at each load.
 */
#include "Classes/SharedSubViews/LargeRecordListsSupport.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/SharedSubViews/BaseLargeObjectsListWidget.h"
#include "Classes/SharedSubViews/LargeListContentView.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/TextField.h"

#include <QPointer>

namespace LargeRecordListsSupport {

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), StringsTable);
}

Platform::TableColumn textColumn(const QString& identifier, const char* titleKey, const QString& keyPath, double width,
                                 const QString& sortKey)
{
    // An empty sortKey falls back to keyPath, so the "county" column shows and sorts by "county".
    // The comparison ignores case and follows the locale.
    Platform::TableColumn column(identifier, text(titleKey), keyPath, sortKey.isEmpty() ? keyPath : sortKey,
                                 Platform::SortDescriptor::LocalizedCaseInsensitiveCompare);
    column.width = width;
    return column;
}

Platform::TableColumn iconColumn(const QString& identifier, const char* titleKey, const QString& keyPath)
{
    Platform::TableColumn column(identifier, text(titleKey), keyPath);
    column.dataCellKind = Platform::TableCellKind::Image;
    // Equal minimum and maximum leave 20 as the only possible width, and the zero resizing mask
    // below gives the column no share in resizing.
    column.width = column.minWidth = column.maxWidth = 20;
    column.resizingMask = 0;
    column.alignment = Qt::AlignCenter;
    return column;
}

void BoldColumnCellDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    // Goes first because it fills the option, font included; a bold font set before it could be
    // overwritten.
    TableCellDelegate::initStyleOption(option, index);
    // The column is looked up by identifier at each call, so the bold font follows it when columns
    // move. An index of another kind of model keeps the normal font.
    const auto* model = dynamic_cast<const Platform::TableColumnsModel*>(index.model());
    if (model && index.column() == model->columnForIdentifier(identifier_))
        option->font = Platform::Fonts::boldSystemFontOfSize(12);
}

void showHelpTextWhileNotSearching(Platform::TextField* searchField, AquaSelectionContextualTableView* table,
                                   const QString& helpText)
{
    if (!searchField || !table) return;
    table->setEmptyListInformativeString(helpText);
    const QPointer<AquaSelectionContextualTableView> guarded(table);
    // The words are split as in the lists' search filters, so blanks alone still count as not
    // searching: "  " shows the help text, "ann" hides it.
    const auto follow = [guarded](const QString& text) {
        if (guarded)
            guarded->setShowEmptyListInformativeString(text.split(QLatin1Char(' '), Qt::SkipEmptyParts).isEmpty());
    };
    QObject::connect(searchField, &QLineEdit::textChanged, table, follow);
    // textChanged reports only later changes, so the text already in the field is applied once
    // here.
    follow(searchField->stringValue());
}

void registerListNib(const QString& nibName, const QList<Platform::TableColumn>& columns,
                     const QList<ButtonSpec>& leftButtons, const QList<ButtonSpec>& rightButtons)
{
    // The first registration of a name stays in force; a second call changes nothing, even with
    // other columns or buttons.
    if (Platform::Nib::hasNib(nibName)) return;
    // The lists are captured by value because the function runs after this call has returned. Only
    // the pointer in ButtonSpec::titleKey is copied, so the keys must be string literals or live
    // as long.
    Platform::Nib::registerNib(nibName, [columns, leftButtons, rightButtons](Platform::NibContext& context) {
        auto* content = context.make<LargeListContentView>(QRectF(0, 0, 640, 420));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        // The table model needs the controller, so it is made before the table. QObject deletes
        // children in the order they were added, which is why it is attached again further down.
        auto* controller = new PreferenceSavingArrayController({}, content);
        auto* table = new AquaSelectionContextualTableView(content);
        table->setTableModel(new Platform::ArrayControllerTableModel(controller, columns, table));
        table->setAllowsMultipleSelection(true);
        // Last among the content's children, so that it goes after the table that shows it.
        controller->setParent(nullptr);
        controller->setParent(content);
        auto* search = new Platform::TextField(content);
        search->setObjectName(QStringLiteral("searchField"));
        search->setPlaceholderText(text("_LargeRecordLists_SearchPlaceholder"));
        search->setClearButtonEnabled(true);
        content->searchField = search;
        content->table = table;
        for (const ButtonSpec& spec : leftButtons)
            content->leftButtons << BaseLargeObjectsListWidget::makeListButton(content, spec.objectName,
                                                                               text(spec.titleKey));
        for (const ButtonSpec& spec : rightButtons)
            content->rightButtons << BaseLargeObjectsListWidget::makeListButton(content, spec.objectName,
                                                                                text(spec.titleKey));
        // Comes after the search field, table and buttons are assigned, so that all of them are
        // there to be laid out.
        content->layOut();
        context.addTopLevelObject(content);
        context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
    });
}

} // namespace LargeRecordListsSupport
