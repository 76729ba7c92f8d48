/*
 * Shows the persons of a tree in a sectioned outline and links that list to the pane that embeds
 * it. The base class drives it: it calls the overrides here for columns, sort rules, search and
 * the first selection. Questions and requests to the pane go by callback name, so a pane may leave
 * out what it does not support. A selection change travels outwards, first into the document and
 * then to the pane. The columns must be configured before their sort information is made, and the
 * destructor has to undo the observer and the model connections made in configureFetchController.
 */
#include "Classes/SharedSubViews/SharedSubView_SectionedPersonList.h"

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/SharedSubViews/LabelMenus.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

#include <QAbstractItemModel>
#include <QResizeEvent>
#include <cfloat>

using namespace Platform;

namespace SharedSubView_SectionedPersonListFile {

// Read for the first selection and written on each reported selection change, so both sides must
// use the same key.
const QString GlobalPersonKey = QStringLiteral("globalPersonToSelectFirst");
const QString CoreCommonTable = QStringLiteral("CoreCommon");
const QString CoreBundle = QStringLiteral("com.velmora.orvanta7core");
const QString NameColumn = QStringLiteral("name");
// Serves as column identifier, value key path and the mark by which makeColumnInformation sees
// whether the column was kept.
const QString FamilySearchColumn = QStringLiteral("isConnectedToFamilySearchIcon");
// The context menu tests for this callback, and the edit action and the double click call it.
const char* const PersonEditCallback = "personListDidClickEditButtonForPerson";

// Holds the bar's search field, which is a line edit and not a view.
class SearchFieldHolder : public View {
public:
    using View::View;

protected:
    // The holder has no layout, so the field is fitted by hand whenever the size changes. Only
    // direct children are resized, as rect() is in the holder's own coordinates and would be wrong
    // for a field nested deeper.
    void resizeEvent(QResizeEvent* event) override
    {
        View::resizeEvent(event);
        for (auto* field : findChildren<TextField*>(Qt::FindDirectChildrenOnly)) field->setGeometry(rect());
    }
};

Person* personOf(const QVariant& value) { return objectFromVariant<Person>(value); }

// A null person becomes an invalid variant and not a variant that wraps a null reference, so
// clearing the selection hands over a plain empty value.
QVariant toVariant(Person* person) { return person ? QVariant::fromValue(ObjectRef(person)) : QVariant(); }

// The parameter type makes the variant hold a QObject*, which is what the pane's callbacks
// declare. Passing the list's own pointer type straight to fromValue would store a different type.
QVariant personListArgument(QObject* list) { return QVariant::fromValue(list); }

// Gives null for a sender that is not a menu item and also for a null sender. deletePerson relies
// on this to tell the Delete command from the menu item.
Person* representedPerson(QObject* sender)
{
    auto* item = qobject_cast<MenuItem*>(sender);
    return item ? personOf(item->representedObject()) : nullptr;
}

SortDescriptor ascending(const QString& key, SortDescriptor::Comparison comparison = SortDescriptor::Compare)
{
    return SortDescriptor(key, true, comparison);
}

} // namespace SharedSubView_SectionedPersonListFile

using namespace SharedSubView_SectionedPersonListFile;

SharedSubView_SectionedPersonList::SharedSubView_SectionedPersonList(QObject* parent)
    : SharedSubView_SectionedObjectList(parent)
{
}

SharedSubView_SectionedPersonList::~SharedSubView_SectionedPersonList()
{
    // The base releases the controller, whose reload must not reach this
    // half-destroyed list.
    if (SectionedFetchController* controller = sectionedFetchController(); controller && searchPredicateObserverToken_)
        controller->removeObserver(searchPredicateObserverToken_);
    // Qt would cut these connections only in the QObject destructor, long after this class's part
    // is gone. A model reset during the base's teardown would then still call updateNumberOfItems.
    if (AquaSelectionContextualOutlineView* outline = outlineView()) {
        if (QAbstractItemModel* model = outline->model()) model->disconnect(this);
    }
}

QString SharedSubView_SectionedPersonList::subViewDisplayNameForClass()
{
    return localizedString(QStringLiteral("_Common_Persons"), CoreCommonTable, CoreBundle);
}

QVariant SharedSubView_SectionedPersonList::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, FLT_MAX));
    return SharedSubView_SectionedObjectList::classDefaultValueForKey(key);
}

// ---------------------------------------------------------------- the pane

QObject* SharedSubView_SectionedPersonList::document() const
{
    // Null without a container. Callers can pass the result straight to dynamic_cast, which turns
    // null into null.
    PathPaneContainerController* container = pathPaneContainerController();
    return container ? container->document() : nullptr;
}

bool SharedSubView_SectionedPersonList::showHeaderTab() const
{
    return paneAnswersYes("showPersonListSubViewHeader");
}

bool SharedSubView_SectionedPersonList::usesDelayedInitialFetch() const
{
    return paneAnswersYes("personListShouldUseDelayedFetching");
}

// ---------------------------------------------------------------- set-up

void SharedSubView_SectionedPersonList::populateBottomButtonBar()
{
    ButtonBar* bar = bottomButtonBar();
    QVariant show;
    // The answer is read only if callPane reports that the callback ran. No bar, no callback and a
    // plain no all leave the bar as it is.
    if (!bar || !callPane("shouldShowSearchFieldInSectionedPersonList", {personListArgument(this)}, &show)
        || !show.toBool())
        return;
    // The size is only a starting value; once the bar resizes the holder, resizeEvent stretches
    // the field to match.
    auto* holder = new SearchFieldHolder(QRectF(0, 0, 100, 15));
    auto* field = new TextField(holder);
    field->setGeometry(holder->rect());
    field->setFont(Fonts::systemFontOfSize(8));
    field->setPlaceholderText(localizedString(QStringLiteral("_Common_Search"), CoreCommonTable, CoreBundle));
    field->setClearButtonEnabled(true);
    // Turns off the macOS focus ring, which is drawn outside the field's edge and has little room
    // in a bar this low.
    field->setAttribute(Qt::WA_MacShowFocusRect, false);
    bar->addView(holder, false, int(ButtonBarPositionLeft));
    // The frame is read back after addView so that the shift applies to the position inside the
    // bar. moveTop keeps the size, so the field needs no new fit.
    QRectF frame = holder->frame();
    frame.moveTop(frame.y() - 1);
    holder->setFrame(frame);
    // From here on searchPredicateDidChange finds the field through externalProvidedSearchField
    // and can clear it.
    setExternalProvidedSearchField(field);
}

void SharedSubView_SectionedPersonList::configureColumns()
{
    AquaSelectionContextualOutlineView* outline = outlineView();
    if (!outline) return;
    outline->setHeaderImage(QStringLiteral("genderIcon"), QStringLiteral("GenderTableHeader"));
    outline->setHeaderImage(QStringLiteral("hasMediaIcon"), QStringLiteral("HasMediaTableHeader"));
    outline->setHeaderImage(QStringLiteral("labelImage"), QStringLiteral("LabelTableHeader"));
    // The nib always contains this column. Here it either gets its header image or is taken out,
    // and makeColumnInformation later goes by what is left.
    if (paneAnswersYes("shouldShowFamilySearchColumn"))
        outline->setHeaderImage(FamilySearchColumn, QStringLiteral("IsConnectedToFamilySearchTableHeader"));
    else
        outline->removeTableColumn(FamilySearchColumn);
}

// Each entry ties a column to its value, its section key and its sort order; an empty section key
// means no grouping. The icon and date columns sort by name second, so two persons with the same
// birth date still come in name order. Decade sections are sorted by self.intValue, as numbers:
// 980 comes before 1850, where a text comparison would put 1850 first.
QList<SectionedFetchController::ColumnInformation> SharedSubView_SectionedPersonList::makeColumnInformation() const
{
    const auto caseless = SortDescriptor::CaseInsensitiveCompare;
    const QString fullName = QStringLiteral("fullName");
    const QString cachedFullName = QStringLiteral("cached_fullName");
    using Info = SectionedFetchControllerColumnInformation;
    // The name column stays at defaultColumnIndex().
    QList<SectionedFetchController::ColumnInformation> columns = {
        Info::make(QStringLiteral("genderIcon"), QStringLiteral("genderIcon"), QString(),
                   {ascending(QStringLiteral("isFemale")), ascending(fullName)}, {QStringLiteral("isFemale"), cachedFullName}),
        Info::make(NameColumn, QStringLiteral("fullNameWithMarriedName"), QStringLiteral("lastName"),
                   {ascending(cachedFullName, caseless)}, {fullName}, {ascending(QStringLiteral("self"), caseless)}),
        Info::make(QStringLiteral("birthDate"), QStringLiteral("birthDate"), QStringLiteral("birthDateDecadeString"),
                   {ascending(QStringLiteral("cached_birthDateAsDate")), ascending(cachedFullName)},
                   {QStringLiteral("cached_birthDateAsDate"), fullName}, {ascending(QStringLiteral("self.intValue"))}),
        Info::make(QStringLiteral("hasMediaIcon"), QStringLiteral("hasMediaIcon"), QString(),
                   {ascending(QStringLiteral("hasMedia")), ascending(cachedFullName)}, {}),
        Info::make(QStringLiteral("labelImage"), QStringLiteral("labelImage"), QString(),
                   {ascending(QStringLiteral("labelsSorting")), ascending(cachedFullName)},
                   {QStringLiteral("labelsSorting"), fullName}),
    };
    // configureColumns has left the FamilySearch column only when the pane asked for it.
    AquaSelectionContextualOutlineView* outline = outlineView();
    // Added at the end so that the name column keeps index 1 whether or not this entry exists.
    // Without an outline there is no column to describe and the entry is left out.
    if (outline && outline->tableColumnWithIdentifier(FamilySearchColumn))
        columns << Info::make(FamilySearchColumn, FamilySearchColumn, QString(),
                              {ascending(QStringLiteral("isConnectedToFamilySearch")), ascending(cachedFullName)},
                              {QStringLiteral("isConnectedToFamilySearch"), fullName});
    return columns;
}

void SharedSubView_SectionedPersonList::configureFetchController(SectionedFetchController& controller)
{
    controller.setKeyPathsAffectingSearchPredicate({QStringLiteral("fullName")});
    // Loads these relations along with the persons instead of one person at a time; the search,
    // for one, reads additionalNames.
    controller.setRelationshipKeyPathsForPrefetching(
        {QStringLiteral("mediaRelations"), QStringLiteral("additionalNames"), QStringLiteral("labels")});
    // The callback captures this list, so it must not outlive it. The token is kept for the
    // destructor, where 0 means that no observer was ever added.
    searchPredicateObserverToken_ = controller.addObserver(
        this, QStringLiteral("searchPredicate"), 0,
        [this](KeyValueCoding*, const QString&, const KeyValueChange&) { searchPredicateDidChange(); });
    if (AquaSelectionContextualOutlineView* outline = outlineView()) {
        if (QAbstractItemModel* model = outline->model()) {
            // These three signals cover the ways the number of rows can change. Each only causes a
            // fresh read of the controller's count, so repeated signals do no harm and no running
            // total can drift.
            connect(model, &QAbstractItemModel::modelReset, this, &SharedSubView_SectionedPersonList::updateNumberOfItems);
            connect(model, &QAbstractItemModel::rowsInserted, this, &SharedSubView_SectionedPersonList::updateNumberOfItems);
            connect(model, &QAbstractItemModel::rowsRemoved, this, &SharedSubView_SectionedPersonList::updateNumberOfItems);
        }
    }
}

ManagedObjectRef SharedSubView_SectionedPersonList::objectToSelectInitiallyFromPane()
{
    ManagedObjectRef first;
    QVariant answer;
    if (callPane("personToSelectInitiallyForSectionedPersonList", {personListArgument(this)}, &answer))
        first = ManagedObjectRef(personOf(answer));
    // A pane that answers without a person is treated like one that has no callback: both go on to
    // the document.
    if (!first) {
        // The document takes part only if it supports key-value coding; a null document fails the
        // cast and falls through to the start person.
        if (auto* kvc = dynamic_cast<KeyValueCoding*>(document()))
            first = ManagedObjectRef(personOf(kvc->valueForKey(GlobalPersonKey)));
    }
    if (!first) {
        if (ManagedObjectContext* context = managedObjectContext()) first = ContextAdditions::startPerson(*context);
    }
    // Still null if neither the pane nor the document named a person and there is no context to
    // ask.
    return first;
}

void SharedSubView_SectionedPersonList::pathPaneContainerControllerDidFinishAddingPane()
{
    // The base goes first because updateNumberOfItems does nothing until there is a fetch
    // controller. The call after it sets the count even if the model has sent no signal since it
    // was connected.
    SharedSubView_SectionedObjectList::pathPaneContainerControllerDidFinishAddingPane();
    updateNumberOfItems();
}

// ---------------------------------------------------------------- selection

Person* SharedSubView_SectionedPersonList::selectedPerson() const
{
    SectionedFetchController* controller = sectionedFetchController();
    // The cast also covers an empty selection, as a null object stays null.
    return controller ? dynamic_cast<Person*>(controller->selectedObject().get()) : nullptr;
}

void SharedSubView_SectionedPersonList::setSelectedPerson(Person* person)
{
    if (SectionedFetchController* controller = sectionedFetchController()) controller->setSelectedObject(toVariant(person));
}

void SharedSubView_SectionedPersonList::selectedObjectDidChange(ManagedObject* object)
{
    auto* protocol = dynamic_cast<SharedSubView_SectionedPersonListProtocol*>(functionPane());
    if (!protocol) return;
    auto* person = dynamic_cast<Person*>(object);
    // Stored before the pane is told, so that a pane which reads the document's person in its
    // callback finds the new one. An empty selection stores an empty value and so clears the old
    // person.
    if (auto* kvc = dynamic_cast<KeyValueCoding*>(document())) kvc->setValueForKey(toVariant(person), GlobalPersonKey);
    protocol->sectionedPersonListDidSelectPerson(this, person);
}

void SharedSubView_SectionedPersonList::updateNumberOfItems()
{
    // Asks the controller and not the model, whose rows also include the section rows. Without a
    // controller the number shown stays as it was.
    if (SectionedFetchController* controller = sectionedFetchController())
        setNumberOfItemsForDisplayName(controller->numberOfObjects());
}

// ---------------------------------------------------------------- search

void SharedSubView_SectionedPersonList::applySearchText(SectionedFetchController& controller, const QString& text)
{
    // Empty text gives a null predicate, which lifts the filter. Setting the predicate also
    // reaches searchPredicateDidChange through the observer.
    controller.setSearchPredicate(searchPredicateForString(text));
}

void SharedSubView_SectionedPersonList::searchPredicateDidChange()
{
    // The controller drops a search that would hide every selectable person;
    // the field must not keep showing it.
    TextField* field = externalProvidedSearchField();
    SectionedFetchController* controller = sectionedFetchController();
    // A null predicate with text still in the field marks a dropped search: if "Xyz" finds nobody,
    // the predicate goes back to null while the field says "Xyz", and the field is cleared. If the
    // user empties the field, the text is already gone and nothing is written. That test also ends
    // the round should clearing the field start another search.
    if (field && controller && controller->searchPredicate().isNull() && !field->stringValue().isEmpty())
        field->setStringValue(QString());
}

Predicate SharedSubView_SectionedPersonList::searchPredicateForString(const QString& text)
{
    // Only truly empty text stops here. A text of spaces goes on and yields an empty word list.
    if (text.isEmpty()) return Predicate();
    // Each format takes one word, and a word needs to match just one of them. Names match
    // anywhere, the ID numbers only from the start, so "12" finds the number 1204 but not 3120.
    static const QStringList formats = {
        QStringLiteral("cached_fullName CONTAINS[cd] %@"),
        QStringLiteral("ANY additionalNames.lastName CONTAINS[cd] %@"),
        QStringLiteral("ANY additionalNames.firstName CONTAINS[cd] %@"),
        QStringLiteral("ancestralFileNumberID BEGINSWITH[c] %@"),
        QStringLiteral("referenceNumberID BEGINSWITH[c] %@"),
        QStringLiteral("familySearchID BEGINSWITH[c] %@"),
        QStringLiteral("gedcomID BEGINSWITH[d] %@"),
    };
    // Each word is tested by itself, so the order of typing does not matter: both "anna smi" and
    // "smi anna" find Anna Smith.
    return Predicate::predicateMatchingEveryWord(text.split(QLatin1Char(' '), Qt::SkipEmptyParts), formats);
}

// ---------------------------------------------------------------- menu

void SharedSubView_SectionedPersonList::addMenuItem(Menu* menu, const QString& key, const char* action, Person* person)
{
    // The action is a method name with a trailing colon, so "deletePerson:" reaches the invokable
    // deletePerson of the target with the item as sender.
    MenuItem* item = menu->addItemWithTitle(localizedString(key, StringsTable), QString::fromLatin1(action));
    item->setTarget(this);
    // The item carries its person, so the action works on the one the menu was built for even if
    // the selection has changed by then.
    item->setRepresentedObject(toVariant(person));
}

Menu* SharedSubView_SectionedPersonList::buildMenuForSelectedObjects(const QList<ManagedObjectRef>& objects)
{
    QList<ManagedObjectRef> persons;
    for (const ManagedObjectRef& object : objects) {
        if (dynamic_cast<Person*>(object.get())) persons << object;
    }
    // Past this point the list has a first element, which the next line depends on.
    if (persons.isEmpty()) return nullptr;
    // The static cast holds because the loop let through only objects that passed the dynamic
    // cast.
    auto* person = static_cast<Person*>(persons.first().get());
    const bool single = persons.size() == 1;
    auto* menu = new Menu(QString(), this);
    // paneAnswers only asks whether the callback exists with one argument and does not call it.
    // The separator belongs to this branch so that the menu does not open with one when the edit
    // item is left out.
    if (single && paneAnswers(PersonEditCallback, 1)) {
        addMenuItem(menu, QStringLiteral("_SharedSubView_PersonList_EditPersonContextualMenuItem"), "editButtonClicked:",
                    person);
        menu->addItem(MenuItem::separatorItem());
    }
    // The title names the change a click will make and is chosen from the person's state now; the
    // action reads the state again when it runs.
    addMenuItem(menu,
                person->isBookmarked() ? QStringLiteral("_SharedSubView_PersonList_RemoveBookmarkMenuItem")
                                       : QStringLiteral("_SharedSubView_PersonList_AddBookmarkMenuItem"),
                "togglePersonBookmarked:", person);
    // Left out for several persons, since a tree has one start person, and for the person who
    // already is it.
    if (single && !person->boolValue(QStringLiteral("isStartPerson")))
        addMenuItem(menu, QStringLiteral("_SharedSubView_PersonList_SetStartPersonMenuItem"), "setStartPerson:", person);
    addMenuItem(menu,
                person->isPrivate() ? QStringLiteral("_SharedSubView_PersonList_SetIsNotPrivateInformation")
                                    : QStringLiteral("_SharedSubView_PersonList_SetIsPrivateInformation"),
                "togglePersonPrivate:", person);
    menu->addItem(MenuItem::separatorItem());
    MenuItem* labels = menu->addItemWithTitle(
        localizedString(QStringLiteral("_Common_ContextualMenu_ChangeLabel"), CoreCommonTable, CoreBundle));
    // The submenu gets all selected persons, not just the first. The list is passed along as well
    // because it has an editLabels command.
    if (ManagedObjectContext* context = person->managedObjectContext())
        labels->setSubmenu(LabelMenus::labelMenuWithManagedObjectContext(*context, persons, this));
    // deletePerson asks the same question again, since the Delete command gets there without this
    // menu.
    if (paneAnswersYes("personListAllowsDeletition")) {
        menu->addItem(MenuItem::separatorItem());
        addMenuItem(menu, QStringLiteral("_SharedSubView_PersonList_DeletePerson"), "deletePerson:", person);
    }
    return menu;
}

// ---------------------------------------------------------------- actions

void SharedSubView_SectionedPersonList::togglePersonBookmarked(QObject* sender)
{
    if (Person* person = representedPerson(sender)) person->setIsBookmarked(!person->isBookmarked());
}

void SharedSubView_SectionedPersonList::togglePersonPrivate(QObject* sender)
{
    if (Person* person = representedPerson(sender)) person->setIsPrivate(!person->isPrivate());
}

void SharedSubView_SectionedPersonList::setStartPerson(QObject* sender)
{
    Person* person = representedPerson(sender);
    // The context comes from the person itself, so the start person is set in the tree that person
    // belongs to.
    ManagedObjectContext* context = person ? person->managedObjectContext() : nullptr;
    if (context) ContextAdditions::setStartPerson(*context, person);
}

void SharedSubView_SectionedPersonList::editButtonClicked(QObject* sender)
{
    if (Person* person = representedPerson(sender)) callPane(PersonEditCallback, {toVariant(person)});
}

void SharedSubView_SectionedPersonList::editLabels(QObject* sender)
{
    Q_UNUSED(sender);
    // The document shows the sheet, and not every document has that action, so it is asked first.
    // The list is passed as the sender.
    if (QObject* doc = document(); doc && Menu::answersAction(doc, QStringLiteral("openEditLabelsSheet:")))
        Menu::sendAction(QStringLiteral("openEditLabelsSheet:"), doc, this);
}

void SharedSubView_SectionedPersonList::deletePerson(QObject* sender)
{
    if (!paneAnswersYes("personListAllowsDeletition")) return;
    Person* person = representedPerson(sender);
    // performDelete passes no sender, so the Delete command ends up here and means the selected
    // person.
    if (!person) person = selectedPerson();
    if (person) callPane("deletePersonFromPersonList", {toVariant(person)});
}

void SharedSubView_SectionedPersonList::rowDoubleClicked(QObject* sender)
{
    Q_UNUSED(sender);
    AquaSelectionContextualOutlineView* outline = outlineView();
    // A missing outline gives row -1, so the row test below also guards the use of the outline.
    const int row = outline ? outline->clickedRow() : -1;
    // A section row or no row: nothing to edit.
    if (Person* person = row >= 0 ? personOf(outline->itemAtRow(row)) : nullptr)
        callPane(PersonEditCallback, {toVariant(person)});
}

// ---------------------------------------------------------------- nib

void SharedSubView_SectionedPersonList::registerNib()
{
    // The identifier doubles as the key path. Equal width, minimum and maximum together with a
    // resizing mask of 0 hold the column at 20 when the outline is resized.
    const auto iconColumn = [](const QString& identifier, const QString& title) {
        TableColumn c(identifier, title, identifier);
        c.dataCellKind = TableCellKind::Image;
        c.width = 20;
        c.minWidth = 20;
        c.maxWidth = 20;
        c.resizingMask = 0;
        c.alignment = Qt::AlignCenter;
        return c;
    };
    // Identifier and key path differ here: the column is known as "name" but shows the name with
    // the married name.
    TableColumn name(NameColumn, QStringLiteral("Name"), QStringLiteral("fullNameWithMarriedName"));
    name.width = 180;
    TableColumn birth(QStringLiteral("birthDate"), QStringLiteral("Birth"), QStringLiteral("birthDate"));
    birth.width = 80;
    // The FamilySearch column is registered for every pane because the nib is shared;
    // configureColumns removes it from a list that does not want it.
    SharedSubView_SectionedObjectList::registerNib(
        QStringLiteral("SharedSubView_SectionedPersonList"),
        {iconColumn(QStringLiteral("genderIcon"), QStringLiteral("Gender")), name, birth,
         iconColumn(QStringLiteral("hasMediaIcon"), QStringLiteral("Media")),
         iconColumn(QStringLiteral("labelImage"), QStringLiteral("Labels")),
         iconColumn(FamilySearchColumn, QStringLiteral("FamilySearch"))});
}

#include "moc_SharedSubView_SectionedPersonList.cpp"
