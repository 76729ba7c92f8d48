/*
 * Gives the object pickers their common behaviour and builds the views they show. A subclass
 * supplies an array controller, a predicate for the typed text and a test for a chosen object;
 * text from the search field passes through pickerPredicate into the controller's filter, and
 * Return leads to commit. buildContent puts a table, a search field and buttons over one
 * controller, with the nib's owner as the buttons' target. searchWords prepares the words that
 * everyWordContainedIn takes, and both predicate helpers return a null predicate when they have
 * nothing to test. Field and table are held in QPointers, so they are checked for null before use.
 */
#include "Classes/SharedSubViews/SelectionWidgetSupport.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

BaseSelectionWidget::BaseSelectionWidget(Platform::ManagedObjectContext* context, QObject* parent)
    : BaseFloatingWidget(parent), context_(context)
{
}

void BaseSelectionWidget::setUpWithManagedObjectContext(QObject* context)
{
    // The cast gives null for an object of another kind, so such a call leaves the widget without
    // a context rather than with its former one.
    context_ = dynamic_cast<Platform::ManagedObjectContext*>(context);
}

void BaseSelectionWidget::searchFieldChanged(QObject* sender)
{
    auto* field = qobject_cast<Platform::TextField*>(sender);
    // Without a text field as sender, as with the default null, the widget's own field is read; if
    // that is gone too, the predicate is built for a null string.
    if (!field) field = searchField_.data();
    Platform::ArrayController* controller = pickerArrayController();
    if (!controller) return;
    controller->setFilterPredicate(pickerPredicate(field ? field->stringValue() : QString()));
}

bool BaseSelectionWidget::keyPressed(QString characters)
{
    // The whole string must be one carriage return; anything else is reported as not handled.
    // Return counts as handled even when nothing is chosen and no commit follows.
    if (characters != QLatin1String("\r")) return false;
    if (hasChosenObject()) commit(this);
    return true;
}

void BaseSelectionWidget::widgetDidOpen()
{
    BaseFloatingWidget::widgetDidOpen();
    SelectionWidgetSupport::pickerDidOpen(searchField_.data(), tableView_.data());
}

namespace SelectionWidgetSupport {

namespace File {

Platform::Button* makeButton(QWidget* parent, const QString& objectName, const QString& title, QObject* target,
                             const QString& action)
{
    auto* button = new Platform::Button(QRectF(0, 0, 90, 24), parent);
    button->setObjectName(objectName);
    button->setTitle(title);
    button->setBezelStyle(Platform::BezelStyle::Rounded);
    button->setTarget(target);
    button->setAction(action);
    // The 90 by 24 frame is only a start: the size is fitted last because title and bezel style
    // decide it.
    button->sizeToFit();
    return button;
}

} // namespace File

QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key));
}

Platform::TableColumn iconColumn(const QString& identifier, const char* titleKey, const QString& keyPath,
                                 const QString& headerImageName)
{
    Platform::TableColumn column(identifier, text(titleKey), keyPath);
    column.dataCellKind = Platform::TableCellKind::Image;
    column.width = 20;
    column.minWidth = 20;
    // Equal minimum and maximum pin the width at 20, so the icon column takes no part when the
    // other columns are stretched.
    column.maxWidth = 20;
    column.resizingMask = 0;
    column.alignment = Qt::AlignCenter;
    column.headerImageName = headerImageName;
    return column;
}

// Only a null sortKey falls back to keyPath: with keyPath "title" and no sortKey the column sorts
// by "title", while an empty but non-null string is passed on as the sort key.
Platform::TableColumn textColumn(const QString& identifier, const char* titleKey, const QString& keyPath, double width,
                                 const QString& sortKey)
{
    // Names sort as readers expect: case and accents second.
    Platform::TableColumn column(identifier, text(titleKey), keyPath, sortKey.isNull() ? keyPath : sortKey,
                                 Platform::SortDescriptor::LocalizedCaseInsensitiveCompare);
    column.width = width;
    return column;
}

NibParts buildContent(Platform::NibContext& context, Platform::ArrayController* controller,
                      const QList<Platform::TableColumn>& columns, const QString& commitButtonName, const QSizeF& size)
{
    NibParts parts;
    QObject* owner = context.owner();
    auto* content = context.make<SelectionWidgetContentView>(QRectF(QPointF(0, 0), size));
    content->searchFieldWidth = 0;
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    controller->setAvoidsEmptySelection(false);

    auto* table = new AquaSelectionContextualTableView(content);
    table->setObjectName(QStringLiteral("tableView"));
    table->setTableModel(new Platform::ArrayControllerTableModel(controller, columns, table));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAllowsMultipleSelection(false);
    table->setKeyboardDelegate(owner);
    // Last among the content's children, so that it goes after the table that shows it.
    controller->setParent(nullptr);
    // QObject destroys children in the order they were added, and setParent changes nothing when
    // the parent stays the same. Detaching first therefore moves a controller that already belongs
    // to content behind the table.
    controller->setParent(content);

    auto* search = new Platform::TextField(content);
    search->setObjectName(QStringLiteral("searchField"));
    search->setPlaceholderText(text("_SelectionWidget_SearchPlaceholder"));
    search->setClearButtonEnabled(true);

    content->searchField = search;
    content->table = table;
    parts.cancelButton = File::makeButton(content, QStringLiteral("cancelButton"),
                                    Platform::localizedString(QStringLiteral("_Common_CancelButton"), QStringLiteral("CoreCommon"),
                                                              QStringLiteral("OrvantaCore")),
                                    owner, QStringLiteral("cancel:"));
    content->leftButtons = {parts.cancelButton};
    if (!commitButtonName.isEmpty()) {
        parts.commitButton = File::makeButton(content, commitButtonName,
                                        Platform::localizedString(QStringLiteral("_Common_SelectButton"), QStringLiteral("CoreCommon"),
                                                                  QStringLiteral("OrvantaCore")),
                                        owner, QStringLiteral("commit:"));
        content->rightButtons = {parts.commitButton};
    }
    // Comes after the field, the table and the buttons have been handed to content, so that they
    // are there to be placed.
    content->layOut();
    context.addTopLevelObject(content);
    context.connectOutlet(owner, QStringLiteral("contentView"), content);

    parts.content = content;
    parts.searchField = search;
    parts.table = table;
    return parts;
}

QStringList searchWords(const QString& text)
{
    // Other white space inside the text does not separate words: "  old\tmill  road\n" is trimmed
    // at both ends and gives two words, "old\tmill" and "road".
    return text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

Platform::Predicate everyWordContainedIn(const QString& keyPath, const QStringList& words)
{
    if (words.isEmpty()) return Platform::Predicate();
    // The key path is ours; the word is the one %@ argument, a value, never syntax.
    return Platform::Predicate::predicateMatchingEveryWord(words, {keyPath + QStringLiteral(" CONTAINS[cd] %@")});
}

Platform::Predicate notAmong(const QVariantList& objects)
{
    if (objects.isEmpty()) return Platform::Predicate();
    // The list is wrapped in one QVariant to fill the single %@ as a collection; passing objects
    // itself as the arguments would give one argument per object.
    return Platform::Predicate::predicateWithFormat(QStringLiteral("NOT (SELF IN %@)"), {QVariant(objects)});
}

void pickerDidOpen(Platform::TextField* field, AquaSelectionContextualTableView* table)
{
    if (table) table->sizeToFit();
    if (!field) return;
    // A Platform::Window is told of its first responder itself; under any other top-level widget
    // the field takes the focus through Qt.
    if (auto* window = qobject_cast<Platform::Window*>(field->window())) window->makeFirstResponder(field);
    else field->setFocus();
}

} // namespace SelectionWidgetSupport

#include "moc_SelectionWidgetSupport.cpp"
