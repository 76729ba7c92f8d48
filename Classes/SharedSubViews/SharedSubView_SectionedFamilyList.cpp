/*
 * Shows a tree's families in a sectioned outline and turns the user's actions on them into calls
 * to the hosting pane. The base class builds the outline and the fetch controller and calls the
 * overrides here for columns, search keys, first selection and menu. The selected family lives in
 * the fetch controller, and most actions start from it. Editing and deleting go to the pane
 * through callbacks found by name, labels are edited through the document, and the bookmark and
 * private flags are written to the family directly. Partner column titles follow a user default
 * observed from set-up until destruction.
 */
#include "Classes/SharedSubViews/SharedSubView_SectionedFamilyList.h"

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/SharedSubViews/LabelMenus.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Menu.h"

using namespace Platform;

namespace SharedSubView_SectionedFamilyListFile {

const QString labelStyleKey = QStringLiteral("familyMemberLabelDisplayStyle");
// The nib, the column informations and the header retitling match columns by these identifiers, so
// each must use the same constants.
const QString manColumn = QStringLiteral("manName");
const QString womanColumn = QStringLiteral("womanName");
const QString familyLabelColumn = QStringLiteral("labelImage");

QString commonText(const char* key)
{
    return localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"),
                           QStringLiteral("com.velmora.orvanta7core"));
}

QString listText(const char* key)
{
    return localizedString(QString::fromLatin1(key), QStringLiteral("SharedSubViews"));
}

// Names compare ignoring case; the labels' sort number as a number.
QList<SortDescriptor> familySortDescriptors(const QStringList& sortKeys)
{
    QList<SortDescriptor> sorts;
    for (const QString& key : sortKeys) {
        // The ending decides the comparison: "man.cached_fullName" and "woman.cached_fullName"
        // compare without case, while "labelsSorting" takes the plain comparison.
        const bool name = key.endsWith(QLatin1String("cached_fullName"));
        sorts << SortDescriptor(key, true, name ? SortDescriptor::CaseInsensitiveCompare : SortDescriptor::Compare);
    }
    return sorts;
}

} // namespace SharedSubView_SectionedFamilyListFile

using namespace SharedSubView_SectionedFamilyListFile;

SharedSubView_SectionedFamilyList::SharedSubView_SectionedFamilyList(QObject* parent)
    : SharedSubView_SectionedObjectList(parent)
{
}

SharedSubView_SectionedFamilyList::~SharedSubView_SectionedFamilyList()
{
    // The observer's callback captures this list, and the shared defaults outlive it, so the
    // observation has to end here. A zero token means set-up never ran.
    if (labelStyleObserverToken_) UserDefaults::standardUserDefaults()->removeObserver(labelStyleObserverToken_);
}

void SharedSubView_SectionedFamilyList::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    SharedSubView_SectionedObjectList::initWithFunctionPaneContainerView(containerView);
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QStringLiteral("SharedSubView_SectionedFamilyList"));
    // The base's set-up has to come first: it finds the outline, and the immediate first notice
    // calls updateTableHeaders, which does nothing without one.
    labelStyleObserverToken_ = UserDefaults::standardUserDefaults()->addObserver(
        this, labelStyleKey, KeyValueObservingOptionInitial,
        [this](KeyValueCoding*, const QString&, const KeyValueChange&) { updateTableHeaders(); });
}

void SharedSubView_SectionedFamilyList::updateTableHeaders()
{
    AquaSelectionContextualOutlineView* outline = outlineView();
    if (!outline) return;
    QString man, woman;
    switch (UserDefaults::standardUserDefaults()->integerForKey(labelStyleKey)) {
    case 0:
        man = commonText("_Common_Man");
        woman = commonText("_Common_Woman");
        break;
    case 1:
        man = commonText("_Common_Partner1");
        woman = commonText("_Common_Partner2");
        break;
    default: return;
    }
    for (const auto& [identifier, title] : {std::pair{manColumn, man}, std::pair{womanColumn, woman}}) {
        const TableColumn* existing = outline->tableColumnWithIdentifier(identifier);
        if (!existing) continue;
        // The column is copied, retitled and put back whole, so that its width, cell kind and key
        // path stay as they are.
        TableColumn changed = *existing;
        changed.title = title;
        outline->setTableColumn(changed);
    }
}

// The order counts: the man column is at index 0, which the base's defaultColumnIndex picks for
// the default sort and for the section titles. Both partner columns take their sections from the
// last name but sort by the full name. The labels column passes an empty section key. It sorts by
// labels first, then by the man's name, then by the woman's: two families with equal label numbers
// and the same man are ordered by the woman.
QList<SectionedFetchController::ColumnInformation> SharedSubView_SectionedFamilyList::makeColumnInformation() const
{
    const QString manName = QStringLiteral("man.cached_fullName");
    const QString womanName = QStringLiteral("woman.cached_fullName");
    const QString labels = QStringLiteral("labelsSorting");
    // A section name is a plain string, so the descriptor compares the string itself through
    // "self".
    const QList<SortDescriptor> bySectionName = {
        SortDescriptor(QStringLiteral("self"), true, SortDescriptor::CaseInsensitiveCompare)};
    using Info = SectionedFetchControllerColumnInformation;
    return {
        Info::make(manColumn, QStringLiteral("man.fullNameWithGenderIcon"), QStringLiteral("man.lastName"),
                   familySortDescriptors({manName}), {manName}, bySectionName),
        Info::make(womanColumn, QStringLiteral("woman.fullNameWithGenderIcon"), QStringLiteral("woman.lastName"),
                   familySortDescriptors({womanName}), {womanName}, bySectionName),
        Info::make(familyLabelColumn, QStringLiteral("labelImage"), QString(),
                   familySortDescriptors({labels, manName, womanName}), {labels, manName, womanName}),
    };
}

void SharedSubView_SectionedFamilyList::configureColumns()
{
    if (AquaSelectionContextualOutlineView* outline = outlineView())
        outline->setHeaderImage(familyLabelColumn, QStringLiteral("LabelTableHeader"));
}

void SharedSubView_SectionedFamilyList::configureFetchController(SectionedFetchController& controller)
{
    const QStringList partnerNames = {QStringLiteral("man.cached_fullName"), QStringLiteral("woman.cached_fullName")};
    // A renamed partner refreshes an active search: the partners' names are
    // what the search reads, so they are observed and count as search keys.
    controller.setKeyPathsAffectingSearchPredicate({QStringLiteral("place"), QStringLiteral("country"),
                                                    QStringLiteral("county"), QStringLiteral("state"),
                                                    partnerNames.at(0), partnerNames.at(1)});
    controller.setAdditionalKeyPathsToObserve(partnerNames);
    controller.setSearchKeyPaths(partnerNames, {});
    // Rows, sorting and search all read both partners, so they are fetched ahead with the families
    // instead of one by one as each is first read.
    controller.setRelationshipKeyPathsForPrefetching({QStringLiteral("man"), QStringLiteral("woman")});
}

ManagedObjectRef SharedSubView_SectionedFamilyList::objectToSelectInitiallyFromPane()
{
    QVariant answer;
    // The list passes itself as the argument. When the pane lacks the callback, the empty
    // reference makes the base skip setting a first selection.
    if (!callPane("familyToSelectInitiallyForSectionedFamilyList", {QVariant::fromValue<QObject*>(this)}, &answer))
        return {};
    return ManagedObjectRef(objectFromVariant<Family>(answer));
}

void SharedSubView_SectionedFamilyList::selectedObjectDidChange(ManagedObject* object)
{
    // A null object stays null through the cast, so the pane also hears when the selection becomes
    // empty.
    if (auto* pane = dynamic_cast<SharedSubView_SectionedFamilyListProtocol*>(functionPane()))
        pane->sectionedFamilyList(this, dynamic_cast<Family*>(object));
}

Family* SharedSubView_SectionedFamilyList::selectedFamily() const
{
    SectionedFetchController* controller = sectionedFetchController();
    return controller ? dynamic_cast<Family*>(controller->selectedObject().get()) : nullptr;
}

void SharedSubView_SectionedFamilyList::setSelectedFamily(Family* family)
{
    // Before the pane has finished adding the list there is no fetch controller, and the family is
    // dropped rather than kept for later.
    if (SectionedFetchController* controller = sectionedFetchController()) controller->setSelectedObject(toVariant(family));
}

void SharedSubView_SectionedFamilyList::performDelete()
{
    deleteFamily(nullptr);
}

void SharedSubView_SectionedFamilyList::deleteFamily(QObject* sender)
{
    Q_UNUSED(sender);
    Family* family = selectedFamily();
    // The Delete key comes here as well as the menu item, so a missing menu item alone does not
    // stop a deletion. It takes a selected family, a pane method with one argument and a yes from
    // the pane; if one of them is lacking, nothing happens.
    if (!family || !paneAnswers("deleteFamilyFromFamilyList", 1) || !paneAnswersYes("familyListAllowsDeletition")) return;
    callPane("deleteFamilyFromFamilyList", {QVariant::fromValue(ObjectRef(family))});
}

void SharedSubView_SectionedFamilyList::editLabels(QObject* sender)
{
    PathPaneContainerController* path = pathPaneContainerController();
    // The label sheet belongs to the document, which is reached through the path container and not
    // through the hosting pane. The sender is handed on to it.
    QObject* document = path ? path->document() : nullptr;
    callInformalMethod(document, "openEditLabelsSheet", {QVariant::fromValue(sender)});
}

void SharedSubView_SectionedFamilyList::toggleFamilyBookmarked(QObject* sender)
{
    Q_UNUSED(sender);
    if (Family* family = selectedFamily()) {
        const QString key = QStringLiteral("isBookmarked");
        // A flag without a value reads as false, so the first toggle sets it to true.
        family->setValueForKey(!family->valueForKey(key).toBool(), key);
    }
}

void SharedSubView_SectionedFamilyList::toggleFamilyPrivate(QObject* sender)
{
    auto* item = qobject_cast<MenuItem*>(sender);
    // The family is the one buildMenuForSelectedObjects stored in the menu item. A sender that is
    // not a menu item, or an item without a family, changes nothing.
    auto* family = item ? objectFromVariant<Family>(item->representedObject()) : nullptr;
    if (!family) return;
    const QString key = QStringLiteral("isPrivate");
    family->setValueForKey(!family->valueForKey(key).toBool(), key);
}

// The null check sits here so that both callers can pass selectedFamily() as it is. A pane without
// the callback leaves the call without effect.
void SharedSubView_SectionedFamilyList::tellPaneToEdit(Family* family)
{
    if (family) callPane("familyListDidClickEditButtonForFamily", {QVariant::fromValue(ObjectRef(family))});
}

void SharedSubView_SectionedFamilyList::editButtonClicked(QObject* sender)
{
    Q_UNUSED(sender);
    tellPaneToEdit(selectedFamily());
}

void SharedSubView_SectionedFamilyList::rowDoubleClicked(QObject* sender)
{
    // Any clicked row edits the selected family, a section row included.
    AquaSelectionContextualOutlineView* outline = outlineView();
    // A negative clicked row means that the double-click hit no row, so nothing is edited: -1
    // returns, row 0 goes on. A null sender skips the test, since then there was no click to
    // place.
    if (sender && outline && outline->clickedRow() < 0) return;
    tellPaneToEdit(selectedFamily());
}

Menu* SharedSubView_SectionedFamilyList::buildMenuForSelectedObjects(const QList<ManagedObjectRef>& objects)
{
    // The base returns no menu for an empty selection before it calls this, which is why first()
    // can be used without a check.
    auto* first = dynamic_cast<Family*>(objects.first().get());
    if (!first) return nullptr;
    auto* menu = new Menu();
    // Editing needs exactly one family and a pane that can edit. With two selected, the item and
    // its separator are both left out.
    if (objects.size() == 1 && paneAnswers("familyListDidClickEditButtonForFamily", 1)) {
        menu->addItemWithTitle(listText("_SharedSubView_SectionedFamilyList_EditFamilyContextualMenuItem"),
                               QStringLiteral("editButtonClicked:"))
            ->setTarget(this);
        menu->addItem(MenuItem::separatorItem());
    }
    // With several families selected, the titles of the bookmark and private items describe the
    // state of the first one only.
    const bool bookmarked = first->valueForKey(QStringLiteral("isBookmarked")).toBool();
    MenuItem* bookmark = menu->addItemWithTitle(
        listText(bookmarked ? "_SharedSubView_SectionedFamilyList_RemoveBookmarkMenuItem"
                            : "_SharedSubView_SectionedFamilyList_AddBookmarkMenuItem"),
        QStringLiteral("toggleFamilyBookmarked:"));
    bookmark->setTarget(this);
    bookmark->setRepresentedObject(toVariant(first));
    const bool isPrivate = first->valueForKey(QStringLiteral("isPrivate")).toBool();
    MenuItem* privacy = menu->addItemWithTitle(
        listText(isPrivate ? "_SharedSubView_SectionedFamilyList_SetIsNotPrivateInformation"
                           : "_SharedSubView_SectionedFamilyList_SetIsPrivateInformation"),
        QStringLiteral("toggleFamilyPrivate:"));
    privacy->setTarget(this);
    privacy->setRepresentedObject(toVariant(first));
    menu->addItem(MenuItem::separatorItem());
    // The item has no action of its own and only opens the submenu. The submenu gets the whole
    // selection, unlike the two items above, which carry the first family.
    MenuItem* labels = menu->addItemWithTitle(commonText("_Common_ContextualMenu_ChangeLabel"));
    if (ManagedObjectContext* context = managedObjectContext())
        labels->setSubmenu(LabelMenus::labelMenuWithManagedObjectContext(*context, objects, this));
    // The pane is asked anew for each menu, so its answer may change while the list is shown.
    // deleteFamily asks again before it acts.
    if (paneAnswersYes("familyListAllowsDeletition")) {
        menu->addItem(MenuItem::separatorItem());
        menu->addItemWithTitle(listText("_SharedSubView_SectionedFamilyList_DeleteFamily"), QStringLiteral("deleteFamily:"))
            ->setTarget(this);
    }
    return menu;
}

void SharedSubView_SectionedFamilyList::registerNib()
{
    auto partner = [](const QString& identifier, const QString& keyPath) {
        TableColumn column(identifier, identifier, keyPath);
        column.dataCellKind = TableCellKind::Text;
        column.width = 160;
        return column;
    };
    TableColumn labels(familyLabelColumn, QString(), QStringLiteral("labelImage"));
    labels.dataCellKind = TableCellKind::Image;
    labels.width = 24;
    labels.minWidth = 24;
    // Equal minimum and maximum widths hold the icon column at 24 points, so changes of the list's
    // width fall to the two partner columns.
    labels.maxWidth = 24;
    SharedSubView_SectionedObjectList::registerNib(
        QStringLiteral("SharedSubView_SectionedFamilyList"),
        {partner(manColumn, QStringLiteral("man.fullNameWithGenderIcon")),
         partner(womanColumn, QStringLiteral("woman.fullNameWithGenderIcon")), labels});
}

#include "moc_SharedSubView_SectionedFamilyList.cpp"
