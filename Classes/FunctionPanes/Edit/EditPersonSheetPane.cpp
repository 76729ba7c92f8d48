/*
 * Runs the pane in which a person is edited beside the list of persons. The list holds the
 * selection: widgets, context view, Handoff and commands set the person there, and the list
 * reports back to sectionedPersonListDidSelectPerson(). That method stores the person in the
 * description, rebuilds the sheet and updates the bar, the context view and the FamilySearch
 * status. Commands read the person back through selectedPerson(), which is null while there is no
 * list. Optional widgets are looked up by class name at run time, and their buttons are left out
 * when the class is not registered.
 */
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane.h"

#include "Classes/FunctionPanes/Edit/EditPersonSheetPaneNoPersonsPlaceholderView.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_ParentsBorderBarView.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_PartnersAndChildsBorderBarView.h"

#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/SharedSubView_EditSheetView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/SharedSubViews/ReferenceNumbersWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "OrvantaCore/Services/FamilySearchPersonStatusController.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

using Platform::ManagedObjectRef;

namespace EditPersonSheetPaneFile {

QString text(const QString& key) { return Platform::localizedString(key, EditPersonSheetPane::StringsTable); }

const QString personAttribute = QStringLiteral("personObject");
const QString editSheetSubView = QStringLiteral("SharedSubView_EditSheetView");
const QString personListSubView = QStringLiteral("SharedSubView_SectionedPersonList");
const QString personContextSubView = QStringLiteral("SharedSubView_PersonContext");

Person* personOf(const QVariant& value) { return Platform::objectFromVariant<Person>(value); }

// A person must be both undeleted and in a context, as either alone does not show that it can
// still be edited.
bool isLivePerson(const Person* person) { return person && !person->isDeleted() && person->managedObjectContext(); }

// The lookup by name spares this code a direct tie to the widget's class; a null result is how
// callers learn that the widget is not there.
template <class T>
const T* classNamed(const char* name)
{
    return Platform::ClassRegistry::shared().classNamed<T>(QLatin1String(name));
}

} // namespace EditPersonSheetPaneFile

using namespace EditPersonSheetPaneFile;

EditPersonSheetPane::EditPersonSheetPane(FunctionPaneDescription* description, QObject* parent)
    : BasePersonAwareEditPane(description, parent)
{
    // The default sub-views and the bar both depend on this setting, so a change while the pane is
    // open has to reach it.
    defaultsToken_ = Platform::UserDefaults::standardUserDefaults()->addObserver(
        this, ShowPersonContextKey, Platform::KeyValueObservingOptionNew,
        [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange& change) {
            // A prior notice comes before the new value is in place; acting on it would rebuild
            // the pane with the old setting.
            if (!change.isPrior) showPersonContextSettingChanged();
        });
    // Login and logout share one handler, since the rebuild asks for the login state itself and
    // need not know which of the two happened.
    for (const QString& name : {FamilySearchDidLogInNotificationName, FamilySearchDidLogOutNotificationName})
        notificationTokens_.append(Platform::NotificationCenter::defaultCenter().addObserver(
            this, name, QVariant(), [this](const Platform::Notification&) { familySearchLoginChanged(); }));
}

EditPersonSheetPane::~EditPersonSheetPane()
{
    // The blocks registered in the constructor hold a bare this, so they are taken back before the
    // pane is gone.
    if (defaultsToken_) Platform::UserDefaults::standardUserDefaults()->removeObserver(defaultsToken_);
    for (quint64 token : std::as_const(notificationTokens_)) Platform::NotificationCenter::defaultCenter().removeObserver(token);
    // Called here as well because a pane can be destroyed without paneWillBeRemoved() having run.
    stopFamilySearch();
}

void EditPersonSheetPane::registerNib() { registerPaneNib(PaneName); }

// ---------------------------------------------------------------- class operations

QString EditPersonSheetPane::displayNameWithDescription(FunctionPaneDescription* description)
{
    // A person without a name leaves the bare title, with no blank at its end.
    QString name = text(QStringLiteral("_EditPersonSheetPaneName"));
    if (description)
        if (Person* person = personOf(description->localFunctionPaneAttributes().value(personAttribute)))
            if (const QString full = person->fullName(); !full.isEmpty()) name += QLatin1Char(' ') + full;
    return name;
}

QImage EditPersonSheetPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("EditPersonMaskIcon"));
}

QVariant EditPersonSheetPane::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("availableFunctionPaneNames") || key == QLatin1String("openFunctionPaneNames")) {
        QStringList names = {editSheetSubView, personListSubView};
        // The same setting decides in populateBottomButtonBar(): with it on, the context is a
        // sub-view of the pane; with it off, a button opens it as a widget.
        if (Platform::UserDefaults::standardUserDefaults()->boolForKey(ShowPersonContextKey)) names.append(personContextSubView);
        return names;
    }
    if (key == QLatin1String("SharedSubView_EditSheetView_layoutGridPath")) return QStringLiteral("L;0.8;V");
    if (key == QLatin1String("SharedSubView_SectionedPersonList_layoutGridPath")) return QStringLiteral("R");
    // Answered whether or not the context view is among the open sub-views, as the list of names
    // and the layout are asked for under separate keys.
    if (key == QLatin1String("SharedSubView_PersonContext_layoutGridPath")) return QStringLiteral("R/L;0.5;H");
    return BasePersonAwareEditPane::classDefaultValueForKey(key);
}

Person* EditPersonSheetPane::personForHandoffUserInformation(const QVariantMap& userInfo, Platform::ManagedObjectContext* context)
{
    // The key must stay the same as the one handoffUserInformation() writes.
    return handoffObject<Person>(userInfo, QStringLiteral("personID"), context, "person");
}

bool EditPersonSheetPane::canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document)
{
    // The context comes from the document handed in, not from a pane. A document of another class
    // is refused, as is a person that cannot be found in it.
    auto* myDocument = qobject_cast<MyDocument*>(document);
    return myDocument && personForHandoffUserInformation(userInfo, myDocument->managedObjectContext());
}

// ---------------------------------------------------------------- sub-views

EditSheetView* EditPersonSheetPane::editSheetView() const
{
    // Null when the sub-view is not there or is of another class, so users of the sheet test it
    // first.
    auto* host = dynamic_cast<SharedSubView_EditSheetView*>(subViewControllerNamed(editSheetSubView));
    return host ? host->editSheetView() : nullptr;
}

SharedSubView_SectionedPersonList* EditPersonSheetPane::sectionedPersonList() const
{
    return dynamic_cast<SharedSubView_SectionedPersonList*>(subViewControllerNamed(personListSubView));
}

SharedSubView_PersonContext* EditPersonSheetPane::personContext() const
{
    return dynamic_cast<SharedSubView_PersonContext*>(subViewControllerNamed(personContextSubView));
}

Person* EditPersonSheetPane::selectedPerson() const
{
    // The pane keeps no person of its own; without a list nothing counts as selected.
    SharedSubView_SectionedPersonList* list = sectionedPersonList();
    return list ? list->selectedPerson() : nullptr;
}

Family* EditPersonSheetPane::familyToUseForBottomBarButtons() const
{
    Person* person = selectedPerson();
    // Without a selected person there is no family either.
    return person ? PersonRelatives::representativeFamily(person).get() : nullptr;
}

QList<ManagedObjectRef> EditPersonSheetPane::objectsToAddToToDo() const
{
    if (Person* person = selectedPerson()) return {ManagedObjectRef(person)};
    return {};
}

QVariant EditPersonSheetPane::objectToObserveForDisplayNameChange() const
{
    // Read from the description and not from the list, because displayNameWithDescription() builds
    // the title from the description too. The observed person and the shown name thus belong
    // together.
    Person* person = functionPaneDescription() ? personOf(functionPaneDescription()->localFunctionPaneAttributes().value(personAttribute))
                                               : nullptr;
    return person ? Platform::toVariant(person) : QVariant();
}

// The full name is the part of the person that appears in the title; without this key a renamed
// person would keep the old title.
QStringList EditPersonSheetPane::keysForObjectToObserveForDisplayNameChange() const { return {QStringLiteral("fullName")}; }

QObject* EditPersonSheetPane::document() const
{
    // Null while the pane is in no path. The FamilySearch coordinator is then null too, and the
    // pane counts as logged out.
    return pathPaneContainerController() ? pathPaneContainerController()->document() : nullptr;
}

FamilySearchCoordinator* EditPersonSheetPane::familySearchCoordinator() const
{
    auto* myDocument = qobject_cast<MyDocument*>(document());
    return myDocument ? myDocument->familySearchCoordinator() : nullptr;
}

bool EditPersonSheetPane::isLoggedInToFamilySearch() const
{
    FamilySearchCoordinator* coordinator = familySearchCoordinator();
    // A missing coordinator counts as logged out, so the button, the list's column and the status
    // check drop out together.
    return coordinator && coordinator->isLoggedIn();
}

// ---------------------------------------------------------------- bottom bar

void EditPersonSheetPane::populateBottomButtonBar(ButtonBar* bar)
{
    // Builds the bar from the centre to the right: the buttons for the person, the menu of further
    // actions, the base's contents, then the large list and the search field. Buttons that are
    // kept in members are needed later by updateButtonsForSelection().
    if (!bar) return;
    // Makes a centre button that sends the named action to this pane, and returns it so that the
    // caller can keep it.
    auto button = [this, bar](const char* image, const char* label, const char* action) {
        auto* b = new ButtonBarButton(Platform::Images::imageNamed(QLatin1String(image)), text(QLatin1String(label)), QString(),
                                      this, QLatin1String(action));
        bar->addView(b, true, int(ButtonBarPositionCenter));
        return b;
    };
    // Offered when the context is not already shown as a sub-view.
    if (!Platform::UserDefaults::standardUserDefaults()->boolForKey(ShowPersonContextKey))
        showPersonContextWidgetButton_ = button("OpenPersonContextWidget", "_OpenPersonContextViewWidget", "openPersonContextWidget:");
    // Two conditions: the class must be registered, and it must also report that the map can be
    // used.
    if (const auto* mapClass = classNamed<MapKitWidgetClass>("MapKitWidget"); mapClass && mapClass->isMapKitWidgetAvailable())
        showMapWidgetButton_ = button("OpenMapWidget", "_OpenMapWidget", "openMapWidget:");
    if (classNamed<HistoryWidgetClass>("HistoryWidget"))
        showHistoryWidgetButton_ = button("OpenHistoryWidget", "_OpenHistoryWidget", "openHistoryWidget:");
    // Null without a login or without the widget's class; the bar then does without the button. A
    // login or logout asks the path for a rebuild, which lets the button come and go.
    if (ButtonBarButton* familySearch = makeFamilySearchButton()) {
        familySearchButton_ = familySearch;
        bar->addView(familySearch, true, int(ButtonBarPositionCenter));
    }

    // Without a target or an action of its own, since the work is done by the items of its menu.
    auto* actions = new ButtonBarPopUpButton(Platform::Images::imageNamed(QStringLiteral("FurtherActionsButton")),
                                             text(QStringLiteral("_FurtherActionsButton")), QString(), nullptr, QString());
    furtherActionsButton_ = actions;
    bar->addView(actions, true, int(ButtonBarPositionCenter));
    auto* menu = new Platform::Menu(QString(), actions);
    // Setting the target to the pane also puts the item under the rule of validateMenuItem(),
    // which passes items of other targets unseen.
    auto item = [this, menu](const char* key, const char* action) {
        menu->addItemWithTitle(text(QLatin1String(key)), QLatin1String(action))->setTarget(this);
    };
    item("_AddNewPerson", "addPerson:");
    menu->addItem(Platform::MenuItem::separatorItem());
    item("_DeletePerson", "deletePerson:");
    // The separator is added together with the item, so that two separators do not meet when the
    // duplicate search is missing.
    if (classNamed<PersonDuplicateSearchSheetClass>("PersonDuplicateSearchSheet")) {
        menu->addItem(Platform::MenuItem::separatorItem());
        item("_SearchForDuplicatePersons", "searchForDuplicatePersons:");
    }
    menu->addItem(Platform::MenuItem::separatorItem());
    item("_ShowReferenceNumbers", "showReferenceNumbers:");
    menu->addItem(Platform::MenuItem::separatorItem());
    item("_AssignKekuleNumbers", "setKekuleNumber:");
    item("_ResetKekuleNumbers", "resetKekuleNumber:");
    actions->setMenu(menu);

    // Must come before updateButtonsForSelection() below, which also sets buttons that are not
    // made in this method, such as the to-do button.
    BasePersonAwareEditPane::populateBottomButtonBar(bar);

    auto* list = new ButtonBarButton(Platform::Images::imageNamed(QStringLiteral("OpenLargePersonsListWidget")),
                                     text(QStringLiteral("_OpenLargePersonsListWidget")), QString(), this,
                                     QStringLiteral("openLargePersonsListWidget:"));
    showLargePersonsListButton_ = list;
    bar->addView(list, true, int(ButtonBarPositionRight));
    // Made with the bar but used by the person list, which receives it when the pane has been
    // added to the path.
    searchField_ = addSearchFieldToBar(bar, 140);
    // The bar can be filled while a person is already selected, so the buttons start from the
    // present state and do not wait for the next selection.
    updateButtonsForSelection(selectedPerson() != nullptr);
}

ButtonBarButton* EditPersonSheetPane::makeFamilySearchButton()
{
    // A login alone is not enough: a click has to open a widget, whose class must be registered.
    if (!isLoggedInToFamilySearch() || !classNamed<FamilySearchPersonStatusViewWidgetClass>("FamilySearchPersonStatusViewWidget"))
        return nullptr;
    return new ButtonBarButton(Platform::Images::imageNamed(QStringLiteral("FamilySearchButton")),
                               text(QStringLiteral("_FamilySearchButton")), QString(), this,
                               QStringLiteral("familySearchButtonClicked:"));
}

void EditPersonSheetPane::updateButtonsForSelection(bool hasPerson)
{
    // Buttons left out of the bar are null here, hence the test in the loop.
    for (ButtonBarButton* button : {showPersonContextWidgetButton_.data(), showMapWidgetButton_.data(),
                                    showHistoryWidgetButton_.data(), static_cast<ButtonBarButton*>(furtherViewsButton()),
                                    familySearchButton_.data()})
        if (button) button->setEnabled(hasPerson);
    if (ButtonBarButton* toDo = toDoButtonForBottomBar()) toDo->setEnabled(hasPerson);
    // Stays on without a person because its menu holds the command that adds one; the menu's other
    // commands are switched off one by one in validateMenuItem().
    if (furtherActionsButton_) furtherActionsButton_->setEnabled(true);
}

bool EditPersonSheetPane::validateMenuItem(Platform::MenuItem* item)
{
    // Items aimed at another target are not this pane's to judge and stay enabled.
    if (!item || item->target() != this) return true;
    // With nothing selected, adding a person is the one command of this pane left enabled.
    return selectedPerson() || item->action() == QLatin1String("addPerson:");
}

// ---------------------------------------------------------------- pane framework

bool EditPersonSheetPane::canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const
{
    // Accepts a description for this same pane whose person is live, so that the pane can be kept
    // and just change its selection. A deleted person, or one without a context, is refused.
    if (!description || description->functionPaneName() != PaneName) return false;
    return isLivePerson(personOf(description->localFunctionPaneAttributes().value(personAttribute)));
}

void EditPersonSheetPane::updateWithFunctionPaneDescription(FunctionPaneDescription* description)
{
    // Tells sectionedPersonListDidSelectPerson() that the selection comes from a description and
    // not from the user, so that no history snapshot is taken. This relies on the list reporting
    // back before setSelectedPerson() returns; the flag is down again right after it.
    isCurrentlyUpdatingFunctionPaneDescription_ = true;
    BasePersonAwareEditPane::updateWithFunctionPaneDescription(description);
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList())
        list->setSelectedPerson(personOf(description->localFunctionPaneAttributes().value(personAttribute)));
    isCurrentlyUpdatingFunctionPaneDescription_ = false;
}

void EditPersonSheetPane::pathPaneContainerControllerDidFinishAddingPane()
{
    BasePersonAwareEditPane::pathPaneContainerControllerDidFinishAddingPane();
    // Joins the bar's search field to the list. The field is made in populateBottomButtonBar() and
    // is null until that has run.
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setExternalProvidedSearchField(searchField_.data());
    countPaneUse();
}

void EditPersonSheetPane::paneWillBeRemoved()
{
    BasePersonAwareEditPane::paneWillBeRemoved();
    // Ended already here, so that the status check does not run on in a pane that has left the
    // path but still exists.
    stopFamilySearch();
}

QVariantMap EditPersonSheetPane::handoffUserInformation() const
{
    QVariantMap info;
    // With nothing selected the map stays empty and so names no person to hand over.
    if (Person* person = selectedPerson()) info.insert(QStringLiteral("personID"), person->objectIDString());
    return info;
}

void EditPersonSheetPane::updateWithHandoffUserInformation(const QVariantMap& userInfo)
{
    // A person that cannot be found in this pane's context leaves the selection as it is.
    if (Person* person = personForHandoffUserInformation(userInfo, managedObjectContext()))
        if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(person);
}

// ---------------------------------------------------------------- the sheet's delegate

QStringList EditPersonSheetPane::contentSubViewClassNamesForEditSheetView(EditSheetView*)
{
    // The list is fixed: it depends neither on the sheet nor on the selected person. Sections are
    // named by class as strings, so a renamed class must be changed here by hand.
    return {QStringLiteral("EditPersonSheetPane_TitleContentView"),
            QStringLiteral("EditPersonSheetPane_NameContentView"),
            QStringLiteral("EditPersonSheetPane_AdditionalNamesContentView"),
            QStringLiteral("EditPersonSheetPane_PersonEventsContentView"),
            QStringLiteral("EditPersonSheetPane_FamilyEventsContentView"),
            QStringLiteral("EditPersonSheetPane_PersonFactsContentView"),
            QStringLiteral("SharedEditSheetContentSubView_LabelsContentView"),
            QStringLiteral("SharedEditSheetContentSubView_MediaContentView"),
            QStringLiteral("SharedEditSheetContentSubView_NotesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_SourcesContentView"),
            QStringLiteral("SharedEditSheetContentSubView_Associates"),
            QStringLiteral("SharedEditSheetContentSubView_ChangeAndCreationDate"),
            QStringLiteral("SharedEditSheetContentSubView_ToDosContentView")};
}

BaseEditSheetBorderBarView* EditPersonSheetPane::topBorderViewForEditSheetView(EditSheetView* sheet)
{
    Person* person = selectedPerson();
    // Without a person there is nothing to build the bar from, and null leaves the sheet without a
    // top bar. The bottom bar follows the same rule.
    if (!person) return nullptr;
    auto* bar = BaseEditSheetBorderBarView::create<EditPersonSheetPane_ParentsBorderBarView>(sheet, this, person);
    bar->setBottomSpacing(2);
    return bar;
}

BaseEditSheetBorderBarView* EditPersonSheetPane::bottomBorderViewForEditSheetView(EditSheetView* sheet)
{
    Person* person = selectedPerson();
    if (!person) return nullptr;
    // The pane is handed over with the person, just as for the top bar; the two bars differ in
    // class and in spacing, 8 here against 2 there.
    auto* bar = BaseEditSheetBorderBarView::create<EditPersonSheetPane_PartnersAndChildsBorderBarView>(sheet, this, person);
    bar->setBottomSpacing(8);
    return bar;
}

Platform::View* EditPersonSheetPane::placeholderViewForNoRootObject()
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    // In a tree that has persons an empty sheet just means that none is selected, so no
    // placeholder is given. A count of 0, or a pane without a context, gets the view with the
    // create button.
    if (context && ContextAdditions::personCountInContext(*context) > 0) return nullptr;
    // The action named here leads back to createFirstPerson().
    return new EditPersonSheetPaneNoPersonsPlaceholderView(this, QStringLiteral("createFirstPerson:"),
                                                           text(QStringLiteral("_EditPersonSheet_CreatePersonButton")));
}

void EditPersonSheetPane::editSheetViewRequestsEditForObject(QObject*, QVariant object)
{
    const FunctionPaneDescriptionRef description =
        ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(Platform::objectFromVariant<BaseObject>(object));
    // The object opens in a pane of its own on the path. An object without an edit description, or
    // a pane outside a path, makes this a request without effect.
    if (description && pathPaneContainerController()) pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void EditPersonSheetPane::editSheetViewRequestsSelectionOfObjct(QObject*, QVariant object)
{
    // The sheet is not rebuilt from here: the list takes the selection and its report does the
    // rest, so list, sheet and bar stay in step.
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(personOf(object));
}

// ---------------------------------------------------------------- selection

QVariant EditPersonSheetPane::personToSelectInitiallyForSectionedPersonList(QObject*)
{
    // The selection handler keeps this attribute up to date, so a pane made again from its
    // description starts with the person it last showed.
    return functionPaneDescription() ? functionPaneDescription()->localFunctionPaneAttributes().value(personAttribute) : QVariant();
}

// Carries a change of selection to the rest of the pane. The order counts: the history snapshot is
// taken first, then the title's observer moves from the old person to the new one around the
// change of the description, and after that sheet, FamilySearch, buttons, context view and Handoff
// follow.
void EditPersonSheetPane::sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList*, Person* person)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    // Nothing selected in a tree that has persons: keep the sheet as it is.
    if (!person && context && ContextAdditions::personCountInContext(*context) > 0) return;
    EditSheetView* sheet = editSheetView();
    PathPaneContainerController* path = pathPaneContainerController();
    // The snapshot has to come before the description changes, or the history would hold the new
    // person instead of the one being left. It is skipped while a description is being applied,
    // and also for a first selection, when the sheet has no root object yet.
    if (!isCurrentlyUpdatingFunctionPaneDescription_ && sheet && sheet->currentRootObject().isValid() && path &&
        path->functionPaneDescriptionContainer())
        path->functionPaneDescriptionContainer()->takeHistorySnapshot();
    // The observed object is read from the description by objectToObserveForDisplayNameChange().
    // Removing the observer after the change below would ask for the new person and miss the old
    // one.
    if (path) path->removeObserverForDisplayNameForPane(this);
    // No person is stored as an invalid variant, so the description does not keep the earlier one.
    if (functionPaneDescription())
        functionPaneDescription()->setLocalFunctionPaneAttribute(personAttribute, person ? Platform::toVariant(person) : QVariant());
    if (path) {
        path->addObserverForDisplayNameForPane(this);
        // The observer reports later changes of the name; the switch to another person is no such
        // change and has to be announced by hand.
        path->manualUpdateForDisplayNameChange();
    }
    if (sheet) sheet->rebuildWithRootObject(person ? Platform::toVariant(person) : QVariant(), rectForEditSheetAnimation_);
    // The rectangle from selectPerson() is meant for one rebuild. Left in place, it would be used
    // again for the next person picked in the list.
    rectForEditSheetAnimation_ = QRectF();
    updateFamilySearchStateWithNewPerson(person);
    updateButtonsForSelection(person != nullptr);
    // Null when the context is not shown as a sub-view.
    if (SharedSubView_PersonContext* context = personContext()) context->setPerson(person);
    if (auto* controller = qobject_cast<MyDocumentController*>(Platform::DocumentController::sharedDocumentController()))
        controller->updateHandoffState();
}

void EditPersonSheetPane::selectPerson(Person* person, const QRectF& rect)
{
    // Set before the list is told, because the list's report uses up the rectangle in
    // sectionedPersonListDidSelectPerson().
    rectForEditSheetAnimation_ = rect;
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(person);
}

bool EditPersonSheetPane::shouldShowFamilySearchColumn() { return isLoggedInToFamilySearch(); }

// The person comes from the list and need not be the selected one; the deletion below tells the
// two cases apart.
void EditPersonSheetPane::deletePersonFromPersonList(QVariant person) { deletePersonWithSafetyQuestion(personOf(person)); }

void EditPersonSheetPane::sharedSubViewPersonContextViewDidSelectPerson(Person* person)
{
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(person);
}

void EditPersonSheetPane::personContextWidgetDidSelectPerson(PersonContextWidget* widget, Person* person)
{
    // Selecting through the list updates the sheet and the rest of the pane; after that the widget
    // has done its work and closes.
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(person);
    if (widget) widget->close();
}

void EditPersonSheetPane::mapKitWidget(MapKitWidget*, Place* place)
{
    // A place chosen on the map opens in its own edit pane, and the person selected here stays
    // selected.
    const FunctionPaneDescriptionRef description = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(place);
    if (description && pathPaneContainerController()) pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(description);
}

void EditPersonSheetPane::largePersonsListWidget(LargePersonsListWidget*, Person* person)
{
    // A report without a person leaves the selection alone instead of clearing it.
    if (!person) return;
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(person);
}

void EditPersonSheetPane::largePersonsListWidget(QObject*, QVariant person1, QVariant person2)
{
    openMergeSheetForPersons(personOf(person1), personOf(person2));
}

// ---------------------------------------------------------------- FamilySearch

void EditPersonSheetPane::updateFamilySearchStateWithNewPerson(Person* person)
{
    // The glow belonged to the previous person, so it goes out first, whatever happens below.
    if (familySearchButton_) familySearchButton_->setGlows(false);
    if (!isLoggedInToFamilySearch()) return;
    // The running controller and its observer belong to the earlier person. They must end before
    // the members are filled again, or the old token would be lost.
    stopFamilySearch();
    if (!person) return;
    familySearchStatus_ = std::make_unique<FamilySearchPersonStatusController>(person, familySearchCoordinator());
    familySearchStateToken_ = familySearchStatus_->addObserver(
        this, FamilySearchPersonStatusController::StateKey, Platform::KeyValueObservingOptionNew,
        [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange& change) {
            // A prior notice does not bring the new state yet, and without a controller there is
            // no state to read.
            if (change.isPrior || !familySearchStatus_) return;
            const int state = familySearchStatus_->state();
            // The glow is set anew at each change, so it can also go out again: a move from state
            // 3 to 4 lights the button, and one from 6 to 7 puts it out.
            if (familySearchButton_) familySearchButton_->setGlows(state == 4 || state == 5 || state == 6);
        });
    // Started after the observer is in place, so that an early change of state is not missed.
    familySearchStatus_->start();
}

void EditPersonSheetPane::stopFamilySearch()
{
    // Makes repeated calls harmless: a new selection, the removal from the path and the destructor
    // may each come here with nothing running.
    if (!familySearchStatus_) return;
    // The observer goes before stop(), so a change of state caused by stopping does not reach the
    // pane. The controller itself is let go last, after its token has been given back.
    if (familySearchStateToken_) familySearchStatus_->removeObserver(familySearchStateToken_);
    familySearchStateToken_ = 0;
    familySearchStatus_->stop();
    familySearchStatus_.reset();
}

void EditPersonSheetPane::familySearchLoginChanged()
{
    // The FamilySearch button and the list's column depend on the login, so the path is asked to
    // build its panes again.
    if (PathPaneContainerController* path = pathPaneContainerController()) path->rebuildPanesOrUpdateIfPossible(false);
}

void EditPersonSheetPane::showPersonContextSettingChanged()
{
    // The default sub-view list applies again, with or without the context.
    setValueForKey(QVariant(), QStringLiteral("openFunctionPaneNames"));
    // The rebuild serves the bar as well, whose button for the context widget is there when the
    // setting is off.
    if (PathPaneContainerController* path = pathPaneContainerController()) path->rebuildPanesOrUpdateIfPossible(false);
}

void EditPersonSheetPane::familySearchButtonClicked(QObject* sender)
{
    // Closes an open widget first, even if no new one follows, so that floating widgets do not
    // pile up.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    const auto* widgetClass = classNamed<FamilySearchPersonStatusViewWidgetClass>("FamilySearchPersonStatusViewWidget");
    // Without a person selected during a login there is no status controller, and so nothing for
    // the widget to show.
    if (!widgetClass || !familySearchStatus_) return;
    showWidget(widgetClass->createWithStatusController(familySearchStatus_.get(), paneWindow()), sender);
}

// ---------------------------------------------------------------- commands

void EditPersonSheetPane::showWidget(BaseFloatingWidget* widget, QObject* sender, const QSizeF& size)
{
    // Null is accepted, so callers can pass on what a widget class has created without a test of
    // their own.
    if (!widget) return;
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // A sender that is not a view cannot carry the widget; the button for further actions stands
    // in for it.
    if (!anchor) anchor = furtherActionsButton_.data();
    if (anchor) widget->showAttachedToView(anchor, size, Platform::RectEdge::MinY);
    // The caller's reference is given up here, whether the widget was shown or not, so callers
    // must not use the widget after this call.
    widget->release();
}

void EditPersonSheetPane::addPerson(QObject*)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    BaseObjectRef person = ContextAdditions::createNewPerson(*context);
    // Lets the context report the new person before the list is asked to select it; otherwise the
    // list might not know the person yet.
    context->processPendingChanges();
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(dynamic_cast<Person*>(person.get()));
}

void EditPersonSheetPane::createFirstPerson(QObject* sender)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    BaseObjectRef person = ContextAdditions::createNewPerson(*context);
    // The first person also becomes the start person of the tree, unless the tree already has one.
    if (!ContextAdditions::startPerson(*context)) ContextAdditions::setStartPerson(*context, person.get());
    context->processPendingChanges();
    QRectF rect;
    auto* view = qobject_cast<Platform::View*>(sender);
    // The clicked button's bounds, turned into the sheet's coordinates, give the place from which
    // the new sheet is animated. Without a view or a sheet the rectangle stays empty.
    if (view && editSheetView()) rect = view->convertRectToView(view->bounds(), editSheetView());
    // Goes through selectPerson() and not straight to the list, as addPerson() does, because the
    // rectangle has to travel along.
    selectPerson(dynamic_cast<Person*>(person.get()), rect);
}

void EditPersonSheetPane::deletePerson(QObject*) { deletePersonWithSafetyQuestion(selectedPerson()); }

void EditPersonSheetPane::deletePersonWithSafetyQuestion(Person* person)
{
    // Serves the menu, which may find nobody selected, and the person list alike.
    if (!person) return;
    // The localized text carries "%@" at the place of the person, which is filled in here by a
    // plain replacement.
    const QString message =
        text(QStringLiteral("_DeletePersonAlertMessage")).replace(QLatin1String("%@"), person->fullNameWithBirthDateIfAvailable());
    // The block may run well after this method has returned, so it holds a counted reference to
    // the person and not the bare pointer.
    deleteAfterSafetyQuestion(message, SuppressDeleteAlertKey, [this, held = ManagedObjectRef(person)] {
        Platform::ManagedObjectContext* context = held->managedObjectContext();
        // The person may have been deleted in some other way while the question was open; then
        // nothing is left to do.
        if (!context || held->isDeleted()) return;
        // The sheet has to let go of its root before the person is removed, or it would go on
        // showing a deleted object. If another person is selected, the sheet is left as it is.
        if (held.get() == selectedPerson())
            if (EditSheetView* sheet = editSheetView()) sheet->currentRootObjectHasBecomeInvalid();
        ContextAdditions::removePerson(*context, held.get());
    });
}

void EditPersonSheetPane::searchForDuplicatePersons(QObject*) { searchForDuplicatesOfPerson(selectedPerson()); }

void EditPersonSheetPane::showReferenceNumbers(QObject*)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Person* person = selectedPerson();
    if (!person) return;
    // Called from the menu of further actions, so the widget hangs on that menu's button and the
    // sender is not used.
    showWidget(new ReferenceNumbersWidget(person), furtherActionsButton_.data());
}

// The numbering starts from the selected person, while the reset below takes no person.
void EditPersonSheetPane::setKekuleNumber(QObject*) { generateKekuleNumbersFromPerson(selectedPerson()); }

void EditPersonSheetPane::resetKekuleNumber(QObject*) { resetAllKekuleNumbers(); }

void EditPersonSheetPane::openPersonContextWidget(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Person* person = selectedPerson();
    if (!person) return;
    auto* widget = new PersonContextWidget(person);
    // Set before the widget is shown, so that a choice made in it reaches
    // personContextWidgetDidSelectPerson().
    widget->setPersonContextWidgetDelegate(this);
    showWidget(widget, sender);
}

void EditPersonSheetPane::openMapWidget(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    const auto* widgetClass = classNamed<MapKitWidgetClass>("MapKitWidget");
    Person* person = selectedPerson();
    Platform::ManagedObjectContext* context = managedObjectContext();
    // Tested again at the click, because the bar checked the class and its availability when it
    // was filled, and the person and the context can have gone since.
    if (!widgetClass || !widgetClass->isMapKitWidgetAvailable() || !person || !context) return;
    showWidget(widgetClass->createWithObjectsForPlaces({ManagedObjectRef(person)}, context, this), sender);
}

void EditPersonSheetPane::openHistoryWidget(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    const auto* widgetClass = classNamed<HistoryWidgetClass>("HistoryWidget");
    Person* person = selectedPerson();
    if (!widgetClass || !person) return;
    // The history is limited to the person's span of life, from the birth to the projected death.
    const QDateTime start = PersonDates::birthDateAsDate(person);
    const QDateTime end = PersonDates::projectedDeathDateAsDate(person, false);
    showWidget(widgetClass->createWithObjectForHistory(person, start, end, this), sender);
}

void EditPersonSheetPane::openLargePersonsListWidget(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    // A context is all this needs; the selected person may be null. That is why
    // updateButtonsForSelection() leaves the button for this list alone.
    auto* widget = new LargePersonsListWidget(context, selectedPerson());
    widget->setLargePersonsListWidgetDelegate(this);
    // Unlike the other widgets this one gets a size from the pane, as a long list needs the room.
    showWidget(widget, sender, largeListWidgetSize());
}

#include "moc_EditPersonSheetPane.cpp"
