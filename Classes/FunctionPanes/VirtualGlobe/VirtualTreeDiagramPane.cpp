/*
 * Shows a family tree in 3D around one person, with a person list beside it. The pane owns the
 * engine that lays out the tree; the views are attached to it only once the pane has been added,
 * and let go again in the destructor. The person list is the hub of selection: picks in the tree,
 * the scope widget, a new description and Handoff set the person there, and the list's report
 * moves the engine, the description and the history on. Settings run one way, from the pane's
 * stored values into the engine, except for the collect mode, which is read back because the
 * engine may correct it.
 */
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/ObjectSelectPaneSupport.h"
#include "Classes/FunctionPanes/OptionsNibRows.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane_MainViewController.h"
#include "Classes/SharedSubViews/PersonScopeWidget.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "OrvantaCore/VirtualTree/VirtualTreeController.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Object.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

namespace VirtualTreeDiagramPaneFile {

// Looks the key up in the pane's own strings table. Keys are plain Latin-1 literals, so the tables
// of this file can hold them as const char pointers and translate late.
QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), VirtualTreeDiagramPane::StringsTable);
}

// The options popover: every setting the engine takes, as a labelled row.
void buildOptionsNib(Platform::NibContext& nib)
{
    using OptionsNibRows::Kind;
    // The keys must match those in engineSettingKeys, classDefaultValueForKey and
    // passSettingToEngine: a new setting needs an entry in all four places. The titles of a choice
    // stand in code order, so moving one changes what a stored number means; the default 4 of
    // personColorRepresentation, for example, is the fifth title, by gender.
    static const QList<OptionsNibRows::Option> options{
        {"personObjectRepresentation", Kind::Choice, 0, 0, "_Options_PersonObjectRepresentation",
         {"_Options_PersonObject_Cards", "_Options_PersonObject_Spheres", "_Options_PersonObject_Boxes"}},
        {"personColorRepresentation", Kind::Choice, 0, 0, "_Options_PersonColorRepresentation",
         {"_Options_PersonColor_OneColor", "_Options_PersonColor_ByGeneration", "_Options_PersonColor_ByLine",
          "_Options_PersonColor_ByCentury", "_Options_PersonColor_ByGender"}},
        {"showDeadPersonsDarker", Kind::Bool, 0, 0, "_Options_ShowDeadPersonsDarker", {}},
        {"enlargeBookmarkedPersons", Kind::Bool, 0, 0, "_Options_EnlargeBookmarkedPersons", {}},
        {"viewPersonPictures", Kind::Bool, 0, 0, "_Options_ViewPersonPictures", {}},
        {"familyObjectRepresentation", Kind::Choice, 0, 0, "_Options_FamilyObjectRepresentation",
         {"_Options_FamilyObject_None", "_Options_FamilyObject_Ring", "_Options_FamilyObject_LinkedRings"}},
        {"familyColorRepresentation", Kind::Choice, 0, 0, "_Options_FamilyColorRepresentation",
         {"_Options_FamilyColor_Neutral", "_Options_FamilyColor_ByGeneration", "_Options_FamilyColor_ByMarriageDecade"}},
        {"enlargeBookmarkedFamilies", Kind::Bool, 0, 0, "_Options_EnlargeBookmarkedFamilies", {}},
        {"connectionThickness", Kind::Choice, 0, 0, "_Options_ConnectionThickness",
         {"_Options_Connection_ThinLines", "_Options_Connection_Tubes", "_Options_Connection_ThickTubes"}},
        {"connectionColorRepresentation", Kind::Choice, 0, 0, "_Options_ConnectionColorRepresentation",
         {"_Options_ConnectionColor_Neutral", "_Options_ConnectionColor_ByGeneration", "_Options_ConnectionColor_ByKind"}},
        {"lightingMode", Kind::Choice, 0, 0, "_Options_LightingMode",
         {"_Options_Lighting_Flat", "_Options_Lighting_SoftFromAbove", "_Options_Lighting_StrongSide"}},
        {"backgroundColorMode", Kind::Choice, 0, 0, "_Options_BackgroundColorMode",
         {"_Options_Background_Black", "_Options_Background_White", "_Options_Background_Gradient",
          "_Options_Background_WindowTint"}},
        // The pop-up's rows follow the codes (0 all, 1 two, 2 three generations).
        {"collectMode", Kind::Choice, 0, 0, "_Options_CollectMode",
         {"_CollectMode_AllGenerations", "_CollectMode_TwoGenerations", "_CollectMode_ThreeGenerations"}},
    };
    const OptionsNibRows::Rows rows = OptionsNibRows::build(nib, options, VirtualTreeDiagramPane::StringsTable, 0, 340);
    // Connecting needs the finished rows, so it comes after the build.
    OptionsNibRows::connectToOwner(nib, rows);
}

} // namespace VirtualTreeDiagramPaneFile

VirtualTreeDiagramPane::VirtualTreeDiagramPane(FunctionPaneDescription* description, QObject* parent)
    : BaseOptionsFunctionPaneController(description, parent)
{
    // The engine is made with the pane's tree at once, so it exists before any view does. It gets
    // its settings and its first person later, in pathPaneContainerControllerDidFinishAddingPane.
    virtualTreeController_ = VirtualTreeController::create(managedObjectContext());
}

// The order matters: the engine is told to close first, then the view drops its plain pointer to
// it, and only then is the engine released. Releasing it earlier would leave the view with a
// dangling pointer. The sub-view or its view may be gone already, hence the null checks.
VirtualTreeDiagramPane::~VirtualTreeDiagramPane()
{
    if (virtualTreeController_) virtualTreeController_->prepareForClose();
    // The view may outlive the pane for a moment (its sub-view goes later):
    // it must not reach the engine any more.
    if (VirtualTreeDiagramPane_MainViewController* main = mainViewController())
        if (VirtualTreeDiagramPane_MainOpenGLView* view = main->mainOpenGLView()) view->setVirtualTreeController(nullptr);
    // The bar owns its buttons and the search field.
    virtualTreeController_.reset();
}

// --- class operations --------------------------------------------------------

QStringList VirtualTreeDiagramPane::engineSettingKeys()
{
    // The keys pushed into the engine when the pane has been added. A key listed here but not
    // handled in passSettingToEngine would have no effect.
    return {QStringLiteral("personObjectRepresentation"),
            QStringLiteral("personColorRepresentation"),
            QStringLiteral("enlargeBookmarkedPersons"),
            QStringLiteral("showDeadPersonsDarker"),
            QStringLiteral("viewPersonPictures"),
            QStringLiteral("familyObjectRepresentation"),
            QStringLiteral("familyColorRepresentation"),
            QStringLiteral("enlargeBookmarkedFamilies"),
            QStringLiteral("connectionColorRepresentation"),
            QStringLiteral("connectionThickness"),
            QStringLiteral("lightingMode"),
            QStringLiteral("backgroundColorMode"),
            CollectModeKey};
}

// Answers in three steps: the two sub-view name lists, then the table of this pane, then the base
// class for keys unknown here.
QVariant VirtualTreeDiagramPane::classDefaultValueForKey(const QString& key)
{
    // Built once, on the first call. The layout keys are put together from the sub-view's name and
    // a suffix, so renaming a sub-view also changes the key its layout is stored under.
    static const QVariantMap defaults{
        {QStringLiteral("personObjectRepresentation"), 0},
        {QStringLiteral("personColorRepresentation"), 4},
        {QStringLiteral("showDeadPersonsDarker"), false},
        {QStringLiteral("enlargeBookmarkedPersons"), false},
        {QStringLiteral("enlargeBookmarkedFamilies"), false},
        {QStringLiteral("viewPersonPictures"), false},
        {QStringLiteral("familyObjectRepresentation"), 1},
        {QStringLiteral("familyColorRepresentation"), 1},
        {QStringLiteral("connectionThickness"), 0},
        {QStringLiteral("connectionColorRepresentation"), 2},
        {QStringLiteral("lightingMode"), 1},
        {QStringLiteral("backgroundColorMode"), 2},
        {QStringLiteral("collectMode"), 0},
        {MainViewSubViewName + QLatin1String("_layoutGridPath"), QStringLiteral("L;0.99;V")},
        {PersonListSubViewName + QLatin1String("_layoutGridPath"), QStringLiteral("R")},
        {NavigationSubViewName + QLatin1String("_layoutGridPath"), QStringLiteral("R/L;0.99;H")},
    };
    // Open and available are the same list, so all three sub-views are open by default.
    if (key == QLatin1String("openFunctionPaneNames") || key == QLatin1String("availableFunctionPaneNames"))
        return QStringList{MainViewSubViewName, PersonListSubViewName, NavigationSubViewName};
    const auto found = defaults.constFind(key);
    if (found != defaults.constEnd()) return found.value();
    return BaseOptionsFunctionPaneController::classDefaultValueForKey(key);
}

QString VirtualTreeDiagramPane::displayNameWithDescription(FunctionPaneDescription*)
{
    // A fresh copy the caller may change.
    return QString(VirtualTreeDiagramPaneFile::text("_VirtualTreeDiagramPaneName"));
}

QImage VirtualTreeDiagramPane::displayIconWithDescription(FunctionPaneDescription*)
{
    return Platform::Images::imageNamed(QStringLiteral("VirtualTreeMaskIcon"));
}

// Null when there is no person to be had under PersonObjectKey. The result is a plain pointer that
// the caller does not own.
Person* VirtualTreeDiagramPane::personOfDescription(FunctionPaneDescription* description)
{
    return ObjectSelectPaneSupport::describedObject<Person>(description, PersonObjectKey);
}

bool VirtualTreeDiagramPane::isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
{
    // Naming a person is not enough: one that has been deleted since makes the description
    // invalid.
    return ObjectSelectPaneSupport::isLiveObject(personOfDescription(description));
}

// Returns a holding reference, null when the information does not lead to a person in the given
// context. Both the check and the update go through here, so they accept the same input.
Platform::Ref<Person> VirtualTreeDiagramPane::handoffPerson(const QVariantMap& userInfo, Platform::ManagedObjectContext* context)
{
    // The same rule as the person charts: a well-formed ID of this store naming a live person.
    return ObjectSelectPaneSupport::handoffObject<Person>(userInfo, QStringLiteral("personID"), context, "person");
}

bool VirtualTreeDiagramPane::canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document)
{
    // A document of another class casts to null and is refused before its context is asked for.
    auto* tree = qobject_cast<MyDocument*>(document);
    return tree && handoffPerson(userInfo, tree->managedObjectContext()) != nullptr;
}

void VirtualTreeDiagramPane::registerClasses(Platform::ClassRegistry& registry)
{
    // The base class is given by name, as a string, so it has to follow if the C++ base class
    // changes.
    registry.registerClass<BaseFunctionPaneControllerClassOf<VirtualTreeDiagramPane>>(
        PaneName, QStringLiteral("BaseOptionsFunctionPaneController"));
    // The content is made in code; the nib only gives the pane its moment to do so.
    if (!Platform::Nib::hasNib(QStringLiteral("VirtualTreeDiagramPane.nib")))
        Platform::Nib::registerNib(QStringLiteral("VirtualTreeDiagramPane.nib"), [](Platform::NibContext&) {});
    // Each nib has its own check, so a repeated call does not register it a second time.
    if (!Platform::Nib::hasNib(QStringLiteral("VirtualTreeDiagramOptionsPresenter.nib")))
        Platform::Nib::registerNib(QStringLiteral("VirtualTreeDiagramOptionsPresenter.nib"),
                                   &VirtualTreeDiagramPaneFile::buildOptionsNib);
}

// --- content -----------------------------------------------------------------

void VirtualTreeDiagramPane::nibDidLoad()
{
    BaseOptionsFunctionPaneController::nibDidLoad();
    // A content view that is already there is kept; replacing it would lose the sub-views it
    // holds.
    if (contentView()) return;
    // The size is only a start: with both sizable flags set the view follows its surroundings.
    auto* content = new FunctionPaneContainerView(QRectF(0, 0, 300, 300));
    content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    content->setFunctionPaneController(this);
    setContentView(content);
}

// Looked up by name on each call and not kept, so there is no stored pointer to go stale. Null
// before the content exists, when the sub-view is not there, or when it is of another class;
// callers have to test it.
SharedSubView_SectionedPersonList* VirtualTreeDiagramPane::sectionedPersonList() const
{
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    return container ? qobject_cast<SharedSubView_SectionedPersonList*>(container->functionPaneSubViewControllerWithName(PersonListSubViewName))
                     : nullptr;
}

// Same lookup as for the person list, with the same null cases.
VirtualTreeDiagramPane_MainViewController* VirtualTreeDiagramPane::mainViewController() const
{
    auto* container = qobject_cast<FunctionPaneContainerView*>(contentView());
    return container ? qobject_cast<VirtualTreeDiagramPane_MainViewController*>(
                           container->functionPaneSubViewControllerWithName(MainViewSubViewName))
                     : nullptr;
}

// The person behind the selected tree object, if that object stands for a person.
Person* VirtualTreeDiagramPane::personShownInTree() const
{
    VirtualTreeObject* selected = virtualTreeController_ ? virtualTreeController_->selectedObject() : nullptr;
    if (!selected) return nullptr;
    const int type = selected->treeObjectType();
    // Other kinds of objects, such as families, count as no person. Selecting one therefore leaves
    // the person list as it is.
    if (type != VirtualTreeObject::RootPersonType && type != VirtualTreeObject::PersonType) return nullptr;
    return selected->representedPerson().get();
}

void VirtualTreeDiagramPane::pathPaneContainerControllerDidFinishAddingPane()
{
    // The list makes its first selection here and reports it back.
    BaseOptionsFunctionPaneController::pathPaneContainerControllerDidFinishAddingPane();
    SharedSubView_SectionedPersonList* list = sectionedPersonList();
    // The field was made in populateBottomButtonBar; the list does the searching, the bar only
    // shows the field.
    if (list) list->setExternalProvidedSearchField(searchField_.data());
    VirtualTreeController* engine = virtualTreeController_.get();
    if (engine) {
        VirtualTreeDiagramPane_MainViewController* main = mainViewController();
        VirtualTreeDiagramPane_MainOpenGLView* view = main ? main->mainOpenGLView() : nullptr;
        // Both delegates are set before the settings and the rebuild, so that what the engine
        // reports during these reaches the view and the pane. The view is null when the main
        // sub-view is absent.
        engine->setVirtualTreeControllerViewDelegate(view);
        engine->setVirtualTreeControllerDelegate(this);
        if (view) view->setVirtualTreeController(engine);
        // Settings go in before the rebuild, so the first tree is already built with the stored
        // collect mode and looks.
        for (const QString& key : engineSettingKeys()) passSettingToEngine(key);
        // With no list or nothing selected the engine is given a null person.
        engine->rebuildForPerson(PersonRef(list ? list->selectedPerson() : nullptr));
    }
    // Counted under the runtime class name, once for each time the pane finishes being added.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QString::fromLatin1(metaObject()->className()));
}

// --- settings ----------------------------------------------------------------

void VirtualTreeDiagramPane::passSettingToEngine(const QString& key)
{
    VirtualTreeController* engine = virtualTreeController_.get();
    if (!engine) return;
    const QVariant value = valueForKey(key);
    // The value is read both ways up front and each branch takes the one it needs. A missing or
    // unreadable value becomes code 0 and flag false.
    const qint64 code = value.toLongLong();
    const bool flag = value.toBool();
    // Keys the engine does not know, such as the layout paths, fall through without effect, so
    // callers may pass any changed key.
    if (key == QLatin1String("personObjectRepresentation")) engine->setPersonObjectRepresentation(code);
    else if (key == QLatin1String("personColorRepresentation")) engine->setPersonColorRepresentation(code);
    else if (key == QLatin1String("showDeadPersonsDarker")) engine->setShowDeadPersonsDarker(flag);
    else if (key == QLatin1String("enlargeBookmarkedPersons")) engine->setEnlargeBookmarkedPersons(flag);
    else if (key == QLatin1String("enlargeBookmarkedFamilies")) engine->setEnlargeBookmarkedFamilies(flag);
    else if (key == QLatin1String("viewPersonPictures")) engine->setViewPersonPictures(flag);
    else if (key == QLatin1String("familyObjectRepresentation")) engine->setFamilyObjectRepresentation(code);
    else if (key == QLatin1String("familyColorRepresentation")) engine->setFamilyColorRepresentation(code);
    else if (key == QLatin1String("connectionThickness")) engine->setConnectionThickness(code);
    else if (key == QLatin1String("connectionColorRepresentation")) engine->setConnectionColorRepresentation(code);
    else if (key == QLatin1String("lightingMode")) engine->setLightingMode(code);
    else if (key == QLatin1String("backgroundColorMode")) engine->setBackgroundColorMode(code);
    else if (key == CollectModeKey) engine->setCollectMode(code);
}

void VirtualTreeDiagramPane::preferenceValueForKeyHasBeenChanged(const QString& key)
{
    passSettingToEngine(key);
    // A change made in the options popover has to move the tick in the bar's menu as well. The
    // mode is read from the engine and not from the setting, so the tick shows what is in force.
    if (key == CollectModeKey && virtualTreeController_) updateCollectModeWithSelectedCollectMode(virtualTreeController_->collectMode());
    BaseOptionsFunctionPaneController::preferenceValueForKeyHasBeenChanged(key);
}

// --- bottom bar --------------------------------------------------------------

void VirtualTreeDiagramPane::populateBottomButtonBar(ButtonBar* bar)
{
    using namespace VirtualTreeDiagramPaneFile;
    BaseOptionsFunctionPaneController::populateBottomButtonBar(bar);
    // The base class accepts the call first; without a bar there is nothing to fill, and the
    // button pointers stay null, which the methods using them allow for.
    if (!bar) return;
    bar->addSpacerWithWidth(16, int(ButtonBarPositionRight));
    searchField_ = ObjectSelectPaneSupport::addSearchFieldToBar(bar, 200);

    collectModePopUpButton_ = new ButtonBarPopUpButton(Platform::Images::imageNamed(QStringLiteral("VirtualTreeDiagramPaneCollectModeButton")),
                                                       text("_CollectModeButton"), QString(), this,
                                                       QStringLiteral("collectModeChanged:"));
    auto* menu = new Platform::Menu(QString(), collectModePopUpButton_.data());
    // The menu order differs from the code order: its first row, two generations, has code 1, and
    // its last, all generations, has code 0. The code travels as the item's represented object, so
    // rows can be moved without changing what they mean.
    const std::pair<const char*, int> modes[] = {
        {"_CollectMode_TwoGenerations", 1}, {"_CollectMode_ThreeGenerations", 2}, {"_CollectMode_AllGenerations", 0}};
    for (const auto& [title, code] : modes) {
        Platform::MenuItem* item = menu->addItemWithTitle(text(title), QStringLiteral("collectModeChanged:"));
        item->setTarget(this);
        item->setRepresentedObject(code);
    }
    collectModePopUpButton_->setMenu(menu);
    bar->addView(collectModePopUpButton_.data(), true, int(ButtonBarPositionCenter));
    // The first tick comes from the stored setting, since the engine is only given its settings
    // once the pane has been added.
    updateCollectModeWithSelectedCollectMode(valueForKey(CollectModeKey).toLongLong());

    personScopeButton_ = new ButtonBarButton(Platform::Images::imageNamed(QStringLiteral("VirtualTreeDiagramPanePersonScopeButton")),
                                             text("_PersonScopeButton"), QString(), this,
                                             QStringLiteral("openPersonScopeWidget:"));
    bar->addView(personScopeButton_.data(), true, int(ButtonBarPositionCenter));
}

void VirtualTreeDiagramPane::updateCollectModeWithSelectedCollectMode(qint64 code)
{
    // The setting can change before the bar has been filled, or after its button has gone.
    if (!collectModePopUpButton_ || !collectModePopUpButton_->menu()) return;
    // Every item is set, on or off, so the old tick goes away. A code that no item carries leaves
    // the menu without a tick.
    for (Platform::MenuItem* item : collectModePopUpButton_->menu()->items())
        item->setState(item->representedObject().toLongLong() == code ? Platform::ControlStateValueOn
                                                                        : Platform::ControlStateValueOff);
}

void VirtualTreeDiagramPane::collectModeChanged(QObject* sender)
{
    // The button names this same action as its menu items do. Only an item carries a code, so a
    // call from the button itself ends here.
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    VirtualTreeController* engine = virtualTreeController_.get();
    if (!item || !engine) return;
    engine->setCollectMode(item->representedObject().toLongLong());
    // The engine has the last word: a mode it does not take is corrected there.
    const qint64 inForce = engine->collectMode();
    updateCollectModeWithSelectedCollectMode(inForce);
    // Stored last and from the engine's answer, so a refused mode does not end up in the settings.
    // Picking two generations, for example, sends 1; if the engine keeps 1, then 1 is ticked and
    // stored.
    setValueForKey(inForce, CollectModeKey);
}

// Opens the widget on the person selected in the list; with nobody selected there is nothing to
// scope and nothing opens.
void VirtualTreeDiagramPane::openPersonScopeWidget(QObject* sender)
{
    SharedSubView_SectionedPersonList* list = sectionedPersonList();
    Person* person = list ? list->selectedPerson() : nullptr;
    if (!person) return;
    auto* widget = new PersonScopeWidget(person);
    widget->setCommitTarget(this);
    widget->setCommitAction(QStringLiteral("personScopeWidgetDidCommit:"));
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // A sender that is not a view cannot hold the popover, so the pane's own button takes its
    // place.
    if (!anchor) anchor = personScopeButton_.data();
    if (anchor) widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    // The widget keeps itself alive while shown.
    widget->release();
}

// The chosen person goes to the list rather than to the engine, so the history, the description
// and Handoff follow as they do for a click in the list. A commit without a person changes
// nothing.
void VirtualTreeDiagramPane::personScopeWidgetDidCommit(QObject* widget)
{
    auto* scope = qobject_cast<PersonScopeWidget*>(widget);
    if (!scope || !scope->selectedPerson()) return;
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(scope->selectedPerson());
}

// --- person list -------------------------------------------------------------

void VirtualTreeDiagramPane::sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList*, Person* person)
{
    FunctionPaneDescription* description = functionPaneDescription();
    PathPaneContainerController* path = pathPaneContainerController();
    VirtualTreeController* engine = virtualTreeController_.get();
    // The snapshot must come before the description changes below, or Back would return to the new
    // person. It is left out while a description is being applied, since going back must not add a
    // step, and for the first selection, when the engine has no trees yet. Moving from A to B
    // records A, then turns the engine to B, then writes B into the description.
    if (!isCurrentlyUpdatingFunctionPaneDescription_ && person && engine && !engine->sortedDisjunctTrees().isEmpty()
        && personOfDescription(description) && path && path->functionPaneDescriptionContainer())
        path->functionPaneDescriptionContainer()->takeHistorySnapshotOfCurrentFunctionPaneDescriptions();
    // A person picked in the tree is shown already: the engine is not asked again.
    if (person != personShownInTree() && engine) engine->selectProperPersonObjectForPerson(PersonRef(person));
    // The description follows the list either way, so that Back, the path's
    // titles and Handoff name the person the tree centres on.
    if (description && personOfDescription(description) != person) {
        // Clearing the selection writes an empty value. Titles are refreshed only when the person
        // really changed.
        description->setLocalFunctionPaneAttribute(PersonObjectKey, person ? Platform::toVariant(person) : QVariant());
        if (path) path->manualUpdateForDisplayNameChange();
    }
    // Done for every report, even when the description already named this person.
    if (auto* documentController = qobject_cast<MyDocumentController*>(Platform::DocumentController::sharedDocumentController()))
        documentController->updateHandoffState();
}

// Hands the list the description's stored value as it is; an invalid value means no person is
// asked for.
QVariant VirtualTreeDiagramPane::personToSelectInitiallyForSectionedPersonList(QObject*)
{
    FunctionPaneDescription* description = functionPaneDescription();
    return description ? description->localFunctionPaneAttributes().value(PersonObjectKey) : QVariant();
}

void VirtualTreeDiagramPane::personListDidClickEditButtonForPerson(QVariant person)
{
    ObjectSelectPaneSupport::appendEditPaneForObject(this, Platform::objectFromVariant<Person>(person));
}

// Carries a pick in the tree over to the list. The circle ends by comparison: after a pick of B
// the list reports B, the engine is not asked again because the tree shows B already, and a
// further notice finds B in the list and returns here.
void VirtualTreeDiagramPane::mainOpenGLViewDidChangeSelection()
{
    Person* shown = personShownInTree();
    SharedSubView_SectionedPersonList* list = sectionedPersonList();
    if (!shown || !list || shown == list->selectedPerson()) return;
    list->setSelectedPerson(shown);
}

// --- pane framework ----------------------------------------------------------

bool VirtualTreeDiagramPane::canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const
{
    // Descriptions are matched by runtime class name, so the pane's registered name and its class
    // name have to agree. The person must also still be live.
    if (!description || description->functionPaneName() != QLatin1String(metaObject()->className())) return false;
    return ObjectSelectPaneSupport::isLiveObject(personOfDescription(description));
}

void VirtualTreeDiagramPane::updateWithFunctionPaneDescription(FunctionPaneDescription* description)
{
    // Raised before the base class runs and lowered after the list has its person, so that a
    // selection reported in between takes no history snapshot.
    isCurrentlyUpdatingFunctionPaneDescription_ = true;
    BaseOptionsFunctionPaneController::updateWithFunctionPaneDescription(description);
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(personOfDescription(description));
    isCurrentlyUpdatingFunctionPaneDescription_ = false;
}

QVariantMap VirtualTreeDiagramPane::handoffUserInformation() const
{
    SharedSubView_SectionedPersonList* list = sectionedPersonList();
    // The list wins whenever it exists, even with nobody selected; the description is asked only
    // when there is no list. Without a person the ID is an empty string, but the key is still
    // present.
    Person* person = list ? list->selectedPerson() : personOfDescription(functionPaneDescription());
    return {{QStringLiteral("personID"), person ? person->objectIDString() : QString()}};
}

void VirtualTreeDiagramPane::updateWithHandoffUserInformation(const QVariantMap& userInfo)
{
    // The reference holds the person until the list has taken the selection. An ID that leads to
    // nobody leaves the present selection alone.
    const Platform::Ref<Person> person = handoffPerson(userInfo, managedObjectContext());
    if (!person) return;
    // The updating flag is not raised here, so unlike a new description, a Handoff to another
    // person can be undone with Back.
    if (SharedSubView_SectionedPersonList* list = sectionedPersonList()) list->setSelectedPerson(person.get());
}
