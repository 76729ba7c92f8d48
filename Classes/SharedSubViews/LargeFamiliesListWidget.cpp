/*
 * Shows a tree's families in a popover table and turns its buttons into select, add and delete
 * commands. The builder in registerNib creates the view, the columns and the buttons. nibDidLoad
 * then finds these parts by object name, so the names in both places have to agree. Select and add
 * both end in hand(), which tells the delegate and closes the popover, while delete goes through
 * the shared removal of the base class instead.
 */
#include "Classes/SharedSubViews/LargeFamiliesListWidget.h"

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "OrvantaCore/Model/Event.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"

using namespace Platform;

namespace LargeFamiliesListWidgetFile {

// Looks the key up in the strings table of the persons list, which is why keys with either prefix
// work in this popover.
QString largeFamiliesText(const char* key) { return localizedString(QString::fromLatin1(key), LargePersonsListWidget::StringsTable); }

// The object name is what nibDidLoad later uses to find the button, so it is part of the wiring
// and not a mere label.
Button* largeFamiliesButton(QWidget* parent, const QString& objectName, const char* titleKey)
{
    return BaseLargeObjectsListWidget::makeListButton(parent, objectName, largeFamiliesText(titleKey));
}

} // namespace LargeFamiliesListWidgetFile

using namespace LargeFamiliesListWidgetFile;

LargeFamiliesListWidget::LargeFamiliesListWidget(ManagedObjectContext* context, Family* familyToSelectFirst, QObject* parent)
    : BaseLargeObjectsListWidget(context, familyToSelectFirst, parent)
{
}

LargeFamiliesListWidget::~LargeFamiliesListWidget() = default;

// Has to equal the name that registerNib passes to Nib::registerNib, or the builder is not found.
QString LargeFamiliesListWidget::nibName() const { return QStringLiteral("LargeFamiliesListWidget"); }

void LargeFamiliesListWidget::nibDidLoad()
{
    // Built once and shared by all instances, which works because it holds nothing but strings.
    // The three actions stand in the same order as the three button names: select, add, remove.
    static const ListParts parts = {
        QStringLiteral("Family"), TableAutosaveName, KeyForPreferences, QStringLiteral("man.cached_fullNameForSorting"),
        QStringLiteral("selectFamilyButton"), QStringLiteral("addFamilyButton"), QStringLiteral("deleteFamilyButton"),
        QStringLiteral("selectFamily:"), QStringLiteral("addFamily:"), QStringLiteral("removeFamily:")};
    connectListParts(parts);
    prepareListContent(parts);
    // Runs last, when the parts are connected and the content is prepared, so that the buttons
    // start out matching the first selection.
    selectionDidChange();
}

Predicate LargeFamiliesListWidget::searchPredicateForString(const QString& text)
{
    // An empty predicate means no filter at all, so clearing the search field brings the whole
    // list back.
    if (text.isEmpty()) return Predicate();
    // The word is an argument of each format, so it is a value, never syntax.
    static const QStringList formats = {
        QStringLiteral("man.fullName CONTAINS[cd] %@"),
        QStringLiteral("ANY man.additionalNames.fullAdditionalName CONTAINS[cd] %@"),
        QStringLiteral("woman.fullName CONTAINS[cd] %@"),
        QStringLiteral("ANY woman.additionalNames.fullAdditionalName CONTAINS[cd] %@"),
        QStringLiteral("stringWithAllChildNames CONTAINS[cd] %@"),
    };
    // Each word needs a hit in at least one format, but different words may hit different ones.
    // "anna berg" finds a family whose woman matches "anna" and whose man matches "berg". Double
    // spaces add no empty word.
    return Predicate::predicateMatchingEveryWord(text.split(QLatin1Char(' '), Qt::SkipEmptyParts), formats);
}

void LargeFamiliesListWidget::hand(Family* family)
{
    // The cast gives null both for a missing delegate and for one that does not adopt the
    // protocol. The popover closes in either case, after the delegate has been told.
    if (auto* delegate = dynamic_cast<LargeFamiliesListWidgetDelegateProtocol*>(delegate_.data()))
        delegate->largeFamiliesListWidget(this, family);
    close();
}

void LargeFamiliesListWidget::selectFamily(QObject* sender)
{
    // When objectToHand sets ignore, the delegate is not called and the popover stays open. A null
    // object without ignore is passed on as "nothing selected".
    bool ignore = false;
    ManagedObject* object = objectToHand(sender, &ignore);
    if (!ignore) hand(dynamic_cast<Family*>(object));
}

void LargeFamiliesListWidget::addFamily(QObject*)
{
    if (!context_) return;
    // The reference lives until the method returns, so the plain pointer taken from it stays valid
    // while the delegate works with it.
    const BaseObjectRef created = ContextAdditions::createNewFamily(*context_);
    auto* family = dynamic_cast<Family*>(created.get());
    if (!family) return;
    // Pending changes are processed before the delegate sees the new family.
    context_->processPendingChanges();
    hand(family);
}

void LargeFamiliesListWidget::removeFamily(QObject*)
{
    // The callback removes one family; the base class supplies the selected ones. The two texts
    // name the undo step for one family and for several.
    removeSelectedObjects([this](ManagedObject* family) { ContextAdditions::removeFamily(*context_, family); },
                          largeFamiliesText("_LargeFamiliesListWidget_DeleteFamilyUndo"),
                          largeFamiliesText("_LargeFamiliesListWidget_DeleteFamiliesUndo"));
}

void LargeFamiliesListWidget::registerNib()
{
    // The builder captures nothing and runs when the nib is loaded, so registration has to come
    // before the first show.
    Nib::registerNib(QStringLiteral("LargeFamiliesListWidget"), [](NibContext& context) {
        auto* content = context.make<LargeListContentView>(QRectF(0, 0, 640, 420));
        content->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        auto* controller = new PreferenceSavingArrayController({}, content);
        // The partner columns show the name with the married name but sort by the cached sorting
        // name.
        auto partner = [](const QString& identifier, const char* titleKey, const QString& keyPath, const QString& sortKey) {
            TableColumn c(identifier, largeFamiliesText(titleKey), keyPath, sortKey);
            c.width = 190;
            return c;
        };
        // Equal minimum and maximum widths and an empty resizing mask keep an icon column at 20
        // when the table is fitted.
        auto icon = [](const QString& identifier, const char* titleKey, const QString& keyPath) {
            TableColumn c(identifier, largeFamiliesText(titleKey), keyPath);
            c.dataCellKind = TableCellKind::Image;
            c.width = c.minWidth = c.maxWidth = 20;
            c.resizingMask = 0;
            c.alignment = Qt::AlignCenter;
            return c;
        };
        TableColumn children(QStringLiteral("children"), largeFamiliesText("_LargeFamiliesListWidget_ChildrenColumn"),
                             QStringLiteral("stringWithAllChildNames"));
        children.width = 180;
        const QList<TableColumn> columns = {
            partner(QStringLiteral("man"), "_LargeFamiliesListWidget_ManColumn", QStringLiteral("man.fullNameWithMarriedName"),
                    QStringLiteral("man.cached_fullNameForSorting")),
            partner(QStringLiteral("woman"), "_LargeFamiliesListWidget_WomanColumn",
                    QStringLiteral("woman.fullNameWithMarriedName"), QStringLiteral("woman.cached_fullNameForSorting")),
            children,
            icon(QStringLiteral("label"), "_LargePersonsListWidget_LabelColumn", QStringLiteral("labelImage")),
            icon(QStringLiteral("hasMedia"), "_LargePersonsListWidget_MediaColumn", QStringLiteral("hasMediaIcon")),
            icon(QStringLiteral("hasNote"), "_LargePersonsListWidget_NoteColumn", QStringLiteral("hasNoteIcon")),
        };
        auto* table = new AquaSelectionContextualTableView(content);
        table->setTableModel(new ArrayControllerTableModel(controller, columns, table));
        table->setAllowsMultipleSelection(true);
        // Last among the content's children, so that it goes after the table that shows it.
        controller->setParent(nullptr);
        // Setting a parent that is already set changes nothing, hence the step through null.
        // Adding the controller anew puts it behind the table in the child list, which is deleted
        // from the front.
        controller->setParent(content);
        auto* search = new TextField(content);
        search->setObjectName(QStringLiteral("searchField"));
        search->setPlaceholderText(largeFamiliesText("_LargePersonsListWidget_SearchPlaceholder"));
        search->setClearButtonEnabled(true);
        content->searchField = search;
        content->table = table;
        content->leftButtons = {largeFamiliesButton(content, QStringLiteral("addFamilyButton"), "_LargeFamiliesListWidget_AddButton"),
                                largeFamiliesButton(content, QStringLiteral("deleteFamilyButton"), "_LargeFamiliesListWidget_DeleteButton")};
        content->rightButtons = {largeFamiliesButton(content, QStringLiteral("selectFamilyButton"), "_LargeFamiliesListWidget_SelectButton")};
        // The size was given before the parts existed, so they are placed here once by hand.
        content->layOut();
        context.addTopLevelObject(content);
        context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
    });
}

#include "moc_LargeFamiliesListWidget.cpp"
