/*
 * Drives the main window of a tree document and checks what the sidebar list, the pane path, the
 * window and the user defaults hold afterwards. A test opens a tree with openTree, reaches the
 * list, the window and the pane container through the document, changes one of them and reads the
 * others, since a selection in the list also decides the shown path and the tint. User defaults,
 * the notification centre and the class registry are shared by the documents of the program, so a
 * change there can reach trees that are already open or opened later. Some effects arrive late:
 * row layers need flushPendingLayerUpdate, and counts and edit requests need Testing::advance
 * before they can be checked.
 */
#include "Classes/Application/MainWindow.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MainWindowFunctionsListLayers.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/FunctionPanes/PathPaneContainerControllerPlaceholder.h"
#include "Classes/Application/PathPaneDeferedWindowController.h"
#include "Classes/Application/StartupWindowController.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/BlurredBackgroundView.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "OrvantaCore/Reports/MapReportGenerator.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include "Application/TreeDocumentFixture.h"

namespace MainWindowTestFile {

// A pane with an empty content view, standing in for the person list.
class MWPlainPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QString displayNameWithDescription(FunctionPaneDescription*) { return QStringLiteral("Plain"); }
    // Must equal the nib name registered in registerPanes. The class is registered there under two
    // names, and both load this same empty view.
    QString nibName() const override { return QStringLiteral("MWPlainPane"); }
};

// Processes the context's pending changes before returning, so a caller need not do it again for
// the insert. Setting values on the object afterwards is a new change that this call does not
// cover.
Platform::ManagedObjectRef insert(Platform::ManagedObjectContext* context, const char* entity)
{
    Platform::ManagedObjectRef object = context->insertNewObject(QLatin1String(entity));
    context->processPendingChanges();
    return object;
}

// Posts through the shared notification centre without naming a tree or window. The record under
// the "object" key is the sole clue to which open document should react, which is what the edit
// test relies on with its two trees.
void postEditRequest(Platform::ManagedObject* object)
{
    QVariantMap request;
    request.insert(QStringLiteral("object"), Platform::toVariant(object));
    Platform::NotificationCenter::defaultCenter().postNotificationName(ShowEditForObjectNotificationName, request);
}

// A bookmarks or labels controller standing in for the object lists' ones.
class MWQuickAccess : public QObject {
    Q_OBJECT
public:
    // The menu is a child of the controller and dies with it. The controller itself gets no parent
    // here; the quick access test expects the document to have become its parent.
    MWQuickAccess(MyDocument* document, const QString& title) : document(document), menu(new Platform::Menu(title, this)) {}
    // Q_INVOKABLE makes the two getters callable by name through the meta-object, so no common
    // interface is needed. Both give the same menu, as an instance serves either as bookmarks or
    // as labels controller.
    Q_INVOKABLE Platform::Menu* menuForQuickAccessController() { return menu; }
    Q_INVOKABLE Platform::Menu* menuForLabelsQuickAccessController() { return menu; }
    // A QPointer turns null when the document is destroyed, so a controller that outlives its
    // document holds no dangling pointer.
    QPointer<MyDocument> document;
    Platform::Menu* menu;
};

class MWQuickAccessClass : public DocumentQuickAccessControllerClass {
public:
    using DocumentQuickAccessControllerClass::DocumentQuickAccessControllerClass;
    // The class name becomes the menu title. One class registered under two names thus gives two
    // distinguishable controllers, and a test can tell from the title which one filled a pop-up.
    QObject* createWithDocument(MyDocument* document) const override { return new MWQuickAccess(document, className()); }
};

} // namespace MainWindowTestFile

namespace MWT = MainWindowTestFile;

class MainWindowTest : public TreeDocumentFixture {
protected:
    void registerPanes(Platform::ClassRegistry& registry) override
    {
        // The person list's pane class stands in for the real one.
        registry.registerClass<BaseFunctionPaneControllerClassOf<MWT::MWPlainPane>>(
            QStringLiteral("EditPersonSheetPane"), QStringLiteral("BaseFunctionPaneController"));
        // The same pane under a name of its own, which tests use to put a second pane above the
        // root of a path.
        registry.registerClass<BaseFunctionPaneControllerClassOf<MWT::MWPlainPane>>(
            QStringLiteral("MWPlainPane"), QStringLiteral("BaseFunctionPaneController"));
        registerPlainPaneNib(QStringLiteral("MWPlainPane"));
    }

    // Finds an item by category and function identifier and gives null when the category is
    // unknown, so callers can assert on the result instead of checking both steps. It searches the
    // catalogue, which keeps disabled functions too.
    static MainWindowFunctionsListItem* item(MainWindowFunctionsList* list, const char* category, const char* function)
    {
        MainWindowFunctionsListCategory* c = list->categoryForIdentifier(QLatin1String(category));
        return c ? c->itemForFunctionIdentifier(QLatin1String(function)) : nullptr;
    }
};

// Pins down the catalogue: the order of the categories, the number of functions in each, some
// neighbours within a category and the root pane of selected functions. Adding, removing or moving
// a function means adjusting the numbers here.
TEST_F(MainWindowTest, TheSidebarListsEveryFunctionOfTheFourCategories)
{
    MyDocument* document = openTree(QStringLiteral("Catalogue"));
    ASSERT_TRUE(document);
    MainWindowFunctionsList* list = document->mainWindowFunctionsList();
    ASSERT_TRUE(list);
    ASSERT_EQ(document->mainWindow()->functionsList(), list);

    // Runs parallel to counts: index 0 is editCategory with 13 items, index 3 is publishCategory
    // with 4. Reordering one list requires reordering the other.
    const QStringList categories = {QStringLiteral("editCategory"), QStringLiteral("viewCategory"),
                                    QStringLiteral("reportsCategory"), QStringLiteral("publishCategory")};
    const QList<int> counts = {13, 16, 18, 4};
    // Asserted rather than expected, because the loop below indexes the list up to 3 and would run
    // past the end of a shorter one.
    ASSERT_EQ(list->categories().size(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(list->categories()[i]->identifier(), categories[i]);
        EXPECT_EQ(list->categories()[i]->items().size(), counts[i]) << categories[i].toStdString();
        // Localisation keys start with an underscore, like the one in the placeholder test, so a
        // name that still starts with one is an untranslated key.
        EXPECT_FALSE(list->categories()[i]->displayName().startsWith(QLatin1Char('_')));
    }
    // Every function has its own path whose root names its pane class, on the tree's context.
    MainWindowFunctionsListItem* persons = item(list, "editCategory", "EditPersonSheet");
    ASSERT_TRUE(persons);
    const FunctionPaneDescriptionRef root = persons->functionPaneDescriptionsContainer()->functionPaneDescriptions().first();
    EXPECT_EQ(root->functionPaneName(), QStringLiteral("EditPersonSheetPane"));
    EXPECT_EQ(root->managedObjectContext(), document->managedObjectContext());
    EXPECT_EQ(persons->displayName(), QStringLiteral("Persons"));
    // Row heights depend on the kind of function: 30 for this report against 32 for the persons
    // row below.
    EXPECT_EQ(item(list, "reportsCategory", "PersonReport")->proposedHeight(), 30);
    EXPECT_EQ(persons->proposedHeight(), 32);
    // The cast gives null for a plain list item, so this proves that the row is of the subclass
    // whose badge follows the login.
    EXPECT_TRUE(qobject_cast<FamilySearchMainWindowFunctionsListItem*>(item(list, "editCategory", "FamilySearchIntegration")));
    // The map report is there as its generator says, after the marriage list.
    const QList<MainWindowFunctionsListItem*> reports = list->categoryForIdentifier(QStringLiteral("reportsCategory"))->items();
    MainWindowFunctionsListItem* map = item(list, "reportsCategory", "MapReport");
    ASSERT_EQ(map != nullptr, MapReportGenerator::appleMapKitIsAvailable());
    EXPECT_EQ(reports.indexOf(map), reports.indexOf(item(list, "reportsCategory", "MarriageListReport")) + 1);
    EXPECT_EQ(reports.indexOf(item(list, "reportsCategory", "ToDoReport")), reports.indexOf(map) + 1);
    EXPECT_EQ(map->functionPaneDescriptionsContainer()->functionPaneDescriptions().first()->functionPaneName(),
              QStringLiteral("MapReportPane"));
    // The maps chart follows the timeline among the charts.
    const QList<MainWindowFunctionsListItem*> charts = list->categoryForIdentifier(QStringLiteral("viewCategory"))->items();
    MainWindowFunctionsListItem* maps = item(list, "viewCategory", "MapsDiagram");
    ASSERT_TRUE(maps);
    EXPECT_EQ(charts.indexOf(maps), charts.indexOf(item(list, "viewCategory", "TimelineDiagram")) + 1);
    EXPECT_EQ(maps->functionPaneDescriptionsContainer()->functionPaneDescriptions().first()->functionPaneName(),
              QStringLiteral("MapsDiagramPane"));
    const FunctionPaneDescriptionRef website =
        item(list, "publishCategory", "WebSiteCreate")->functionPaneDescriptionsContainer()->functionPaneDescriptions().first();
    // A missing key would give an invalid QVariant, which differs from an integer 0, so the mode
    // has to be stored explicitly in the root's attributes.
    EXPECT_EQ(website->localFunctionPaneAttributes().value(QStringLiteral("WEBSITE_EXPORT_PREVIEW_PANE_MODE_KEY")), QVariant(0));

    // A tree opened for the first time starts in the Edit category without a function.
    EXPECT_EQ(list->selectedCategory(), list->categories().first());
    EXPECT_EQ(list->selectedItem(), nullptr);
}

// Follows two levels of memory: an item owns its path, and a category remembers the item last
// selected in it. The steps build on one another, so their order matters.
TEST_F(MainWindowTest, EveryFunctionKeepsItsOwnPathAndEachCategoryItsLastFunction)
{
    MyDocument* document = openTree(QStringLiteral("Paths"));
    ASSERT_TRUE(document);
    MainWindowFunctionsList* list = document->mainWindowFunctionsList();
    PathPaneContainerController* panes = document->pathPaneContainerController();
    MainWindowFunctionsListItem* persons = item(list, "editCategory", "EditPersonSheet");
    MainWindowFunctionsListItem* places = item(list, "editCategory", "EditPlaceSheet");
    MainWindowFunctionsListItem* fan = item(list, "viewCategory", "FanDiagram");

    list->setSelectedItem(persons);
    // Compares pointers: the pane container works on the item's own path object, not on a copy.
    // That is why panes appended through it below show up in the item.
    EXPECT_EQ(panes->functionPaneDescriptionContainer(), persons->functionPaneDescriptionsContainer());
    EXPECT_TRUE(panes->currentPaneController());
    // Appended through the pane container but counted in the persons item: the root plus this pane
    // makes 2.
    panes->appendFunctionPaneWithFunctionPaneDescription(
        FunctionPaneDescription::create(QStringLiteral("MWPlainPane"), document->managedObjectContext()));
    ASSERT_EQ(persons->functionPaneDescriptionsContainer()->functionPaneDescriptions().size(), 2);

    list->setSelectedItem(places);
    EXPECT_EQ(panes->functionPaneDescriptionContainer(), places->functionPaneDescriptionsContainer());
    list->setSelectedCategory(list->categoryForIdentifier(QStringLiteral("viewCategory")));
    // No function has been chosen in this category yet, so switching to it leaves the list without
    // a selection instead of picking a first item.
    EXPECT_EQ(list->selectedItem(), nullptr);
    list->setSelectedItem(fan);

    // Back in Edit: the function last used there, with its path unchanged.
    list->setSelectedCategory(list->categories().first());
    // Places was selected after persons, so it is the one remembered for Edit.
    EXPECT_EQ(list->selectedItem(), places);
    // The path of two panes survived the switch to places, to another category and back.
    list->setSelectedItem(persons);
    EXPECT_EQ(panes->functionPaneDescriptionContainer()->functionPaneDescriptions().size(), 2);
    list->setSelectedCategory(list->categoryForIdentifier(QStringLiteral("viewCategory")));
    EXPECT_EQ(list->selectedItem(), fan);

    // Cutting the shown path back to its root is one history step; a root alone stays as it is.
    list->setSelectedCategory(list->categories().first());
    // Persons was the last function chosen in Edit, so the collapse below acts on its path. The
    // size is read after the append, so that step is already part of the baseline.
    const qsizetype historyBefore = persons->functionPaneDescriptionsContainer()->functionPaneDescriptionsHistory().size();
    list->collapseAllFunctionPaneDescriptionsToBase();
    EXPECT_EQ(persons->functionPaneDescriptionsContainer()->functionPaneDescriptions().size(), 1);
    EXPECT_EQ(persons->functionPaneDescriptionsContainer()->functionPaneDescriptionsHistory().size(), historyBefore + 1);
    // The path is now a root alone, so this second call must add nothing: the history stays at
    // historyBefore + 1, not + 2.
    list->collapseAllFunctionPaneDescriptionsToBase();
    EXPECT_EQ(persons->functionPaneDescriptionsContainer()->functionPaneDescriptionsHistory().size(), historyBefore + 1);
}

// The selection is stored in the user defaults under keys that begin with the tree's database
// identifier, which keeps the choices of different trees apart.
TEST_F(MainWindowTest, TheSelectionOfATreeIsRestoredNextTime)
{
    MyDocument* document = openTree(QStringLiteral("Restore"));
    ASSERT_TRUE(document);
    const QString identifier = document->databaseIdentifier();
    // With an empty identifier the keys below would lose their prefix and be the same for each
    // such tree.
    ASSERT_FALSE(identifier.isEmpty());
    MainWindowFunctionsList* list = document->mainWindowFunctionsList();
    list->setSelectedItem(item(list, "reportsCategory", "PlacesReport"),
                          list->categoryForIdentifier(QStringLiteral("reportsCategory")));
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    EXPECT_EQ(defaults->stringForKey(identifier + QStringLiteral("_selectedCategory")), QStringLiteral("reportsCategory"));
    EXPECT_EQ(defaults->stringForKey(identifier + QStringLiteral("_selectedItem")), QStringLiteral("PlacesReport"));

    // A later choice without a function leaves the stored one.
    list->setSelectedCategory(list->categoryForIdentifier(QStringLiteral("publishCategory")));
    EXPECT_EQ(defaults->stringForKey(identifier + QStringLiteral("_selectedItem")), QStringLiteral("PlacesReport"));

    // This selection has no function either and must not replace the stored category. Restoring
    // therefore leads from Edit back to reportsCategory and PlacesReport.
    list->setSelectedCategory(list->categories().first());
    list->restoreSelectionFromPreferences();
    EXPECT_EQ(list->selectedCategory()->identifier(), QStringLiteral("reportsCategory"));
    EXPECT_EQ(list->selectedItem()->functionIdentifier(), QStringLiteral("PlacesReport"));

    // A category that no longer exists gives the first one.
    defaults->setObject(QStringLiteral("gone"), identifier + QStringLiteral("_selectedCategory"));
    list->restoreSelectionFromPreferences();
    EXPECT_EQ(list->selectedCategory(), list->categories().first());
}

// Disabling works on rows, not on the catalogue: the item object stays and its layer leaves the
// list. Enabling it again brings the row back for the same item.
TEST_F(MainWindowTest, DisablingAFunctionRemovesItsRowAndClearsTheSelection)
{
    MyDocument* document = openTree(QStringLiteral("Enabling"));
    ASSERT_TRUE(document);
    MainWindowFunctionsList* list = document->mainWindowFunctionsList();
    MainWindowFunctionsListItem* familySearch = item(list, "editCategory", "FamilySearchIntegration");
    list->setSelectedItem(item(list, "editCategory", "EditPersonSheet"));
    // Row layers are updated later, not at the time of the change. Without this flush, rowShown
    // could look at a list that is not yet laid out.
    list->flushPendingLayerUpdate();
    // Evaluated anew at each call. A row counts as shown when its item has a layer and that layer
    // sits in the container now in use; a layer that is missing or detached counts as hidden.
    auto rowShown = [&] {
        return familySearch->existingLayer() && familySearch->existingLayer()->superlayer() == list->currentContainerLayer();
    };
    ASSERT_TRUE(rowShown());

    // A static call that names no list: the state is kept in the user defaults, and the list
    // already open has to pick it up by itself.
    MainWindowFunctionsList::setIsFunctionEnabled(false, QStringLiteral("FamilySearchIntegration"));
    EXPECT_TRUE(MainWindowFunctionsList::isFunctionWithIdentifierDisabled(QStringLiteral("FamilySearchIntegration")));
    EXPECT_FALSE(MainWindowFunctionsList::isFunctionWithIdentifierDisabled(QStringLiteral("Search")));
    // An empty identifier counts as enabled.
    EXPECT_FALSE(MainWindowFunctionsList::isFunctionWithIdentifierDisabled(QString()));
    list->flushPendingLayerUpdate();
    EXPECT_FALSE(rowShown());
    // The selected function was EditPersonSheet, not the one disabled. The selection is cleared
    // all the same, and the pane container loses its path with it.
    EXPECT_EQ(list->selectedItem(), nullptr);
    EXPECT_EQ(document->pathPaneContainerController()->functionPaneDescriptionContainer(), nullptr);
    // Still in the catalogue, found by its identifier.
    EXPECT_EQ(item(list, "editCategory", "FamilySearchIntegration"), familySearch);

    MainWindowFunctionsList::setIsFunctionEnabled(true, QStringLiteral("FamilySearchIntegration"));
    list->flushPendingLayerUpdate();
    EXPECT_TRUE(rowShown());
    // Enabling removes the entry instead of storing an "enabled" value, so with nothing disabled
    // the dictionary is empty again.
    EXPECT_TRUE(Platform::UserDefaults::standardUserDefaults()
                    ->dictionaryForKey(MainWindowFunctionsList::DisabledFunctionsKey)
                    .isEmpty());
}

// Follows the number beside a function through an insert and a delete, starting from a tree with
// two named persons.
TEST_F(MainWindowTest, CountsFollowInsertsAndDeletes)
{
    MyDocument* document = openTree(QStringLiteral("Counts"), {QStringLiteral("Anna"), QStringLiteral("Bo")});
    ASSERT_TRUE(document);
    MainWindowFunctionsList* list = document->mainWindowFunctionsList();
    MainWindowFunctionsListItem* persons = item(list, "editCategory", "EditPersonSheet");
    MainWindowFunctionsListItem* places = item(list, "editCategory", "EditPlaceSheet");
    EXPECT_EQ(persons->countDisplayNumber(), 2);
    EXPECT_EQ(places->countDisplayNumber(), 0);
    // -1 means that a function has no number to show, as opposed to 0 for places, which is a real
    // count.
    EXPECT_EQ(item(list, "editCategory", "MyTreeEdit")->countDisplayNumber(), -1);

    Platform::ManagedObjectContext* context = document->managedObjectContext();
    // The reference is kept because the person is deleted again below.
    Platform::ManagedObjectRef carl = MWT::insert(context, "Person");
    MWT::insert(context, "Place");
    // Counts are refreshed after a delay, so the clock has to move before they are read: 2 + 1
    // persons and 0 + 1 places.
    Testing::advance(0.1);
    EXPECT_EQ(persons->countDisplayNumber(), 3);
    EXPECT_EQ(places->countDisplayNumber(), 1);
    context->deleteObject(carl.get());
    // insert() does this for new objects; a delete has to be followed by it here, before the clock
    // is advanced.
    context->processPendingChanges();
    Testing::advance(0.1);
    EXPECT_EQ(persons->countDisplayNumber(), 2);
}

// Uses the two special values of the number: -1 while logged out, when there is no badge, and 0
// right after login, when there is one.
TEST_F(MainWindowTest, TheFamilySearchBadgeShowsOnlyWhileLoggedIn)
{
    MyDocument* document = openTree(QStringLiteral("FamilySearch"));
    ASSERT_TRUE(document);
    auto* familySearch = qobject_cast<FamilySearchMainWindowFunctionsListItem*>(
        item(document->mainWindowFunctionsList(), "editCategory", "FamilySearchIntegration"));
    ASSERT_TRUE(familySearch);
    // The item must hold the document's own coordinator, or the login and logout made through the
    // document below would not reach it.
    ASSERT_EQ(familySearch->familySearchCoordinator(), document->familySearchCoordinator());
    EXPECT_EQ(familySearch->countDisplayNumber(), -1);
    document->familySearchCoordinator()->simulateLoginForTesting();
    EXPECT_EQ(familySearch->countDisplayNumber(), 0);
    document->familySearchCoordinator()->logout();
    EXPECT_EQ(familySearch->countDisplayNumber(), -1);
}

// An edit request is a broadcast, so two trees are open and just the one whose context holds the
// record may react. An event is resolved to the person or family it belongs to, and that object is
// shown at the root of its function.
TEST_F(MainWindowTest, AnEditRequestShowsThePersonOrFamilyOfTheRecordInItsOwnTree)
{
    MyDocument* document = openTree(QStringLiteral("Edit"));
    MyDocument* other = openTree(QStringLiteral("Other"));
    ASSERT_TRUE(document && other);
    Platform::ManagedObjectContext* context = document->managedObjectContext();
    Platform::ManagedObjectRef person = MWT::insert(context, "Person");
    Platform::ManagedObjectRef event = MWT::insert(context, "PersonEvent");
    // This relation is what leads from the event to the person; the request itself carries just
    // the event.
    event->setValueForKey(Platform::toVariant(person.get()), QStringLiteral("person"));
    Platform::ManagedObjectRef family = MWT::insert(context, "Family");
    Platform::ManagedObjectRef familyEvent = MWT::insert(context, "FamilyEvent");
    familyEvent->setValueForKey(Platform::toVariant(family.get()), QStringLiteral("family"));
    Platform::ManagedObjectRef place = MWT::insert(context, "Place");

    MainWindowFunctionsList* list = document->mainWindowFunctionsList();
    MainWindowFunctionsList* otherList = other->mainWindowFunctionsList();
    MainWindowFunctionsListItem* persons = item(list, "editCategory", "EditPersonSheet");
    FunctionPaneDescriptionsContainer* path = persons->functionPaneDescriptionsContainer();
    // Starts away from Edit, so the request has to change both the category and the function to
    // pass.
    list->setSelectedCategory(list->categoryForIdentifier(QStringLiteral("viewCategory")));

    // The root alone: replaced without a history step.
    const qsizetype history = path->functionPaneDescriptionsHistory().size();
    MWT::postEditRequest(event.get());
    // Handling is delayed on purpose of the check: nothing may have happened after 0.05, while
    // after 0.05 + 0.1 = 0.15 in all the selection must be there.
    Testing::advance(0.05);
    EXPECT_NE(list->selectedItem(), persons);
    Testing::advance(0.1);
    EXPECT_EQ(list->selectedItem(), persons);
    EXPECT_EQ(list->selectedCategory()->identifier(), QStringLiteral("editCategory"));
    ASSERT_EQ(path->functionPaneDescriptions().size(), 1);
    // The root carries the person, not the event that was posted.
    EXPECT_EQ(path->functionPaneDescriptions().first()->localFunctionPaneAttributes().value(QStringLiteral("personObject")),
              Platform::toVariant(person.get()));
    EXPECT_EQ(path->functionPaneDescriptionsHistory().size(), history);
    // The other tree received the same notification, but the record is not from its context, so
    // its selection stays empty.
    EXPECT_EQ(otherList->selectedItem(), nullptr);

    // With panes above the root: one history step removes them.
    document->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
        FunctionPaneDescription::create(QStringLiteral("MWPlainPane"), context));
    // Read after the append, so the one step expected below comes from the request and not from
    // adding the pane.
    const qsizetype before = path->functionPaneDescriptionsHistory().size();
    MWT::postEditRequest(person.get());
    Testing::advance(0.2);
    EXPECT_EQ(path->functionPaneDescriptions().size(), 1);
    EXPECT_EQ(path->functionPaneDescriptionsHistory().size(), before + 1);

    // A family event goes to its family; a place is not the main window's business.
    MWT::postEditRequest(familyEvent.get());
    Testing::advance(0.2);
    EXPECT_EQ(list->selectedItem(), item(list, "editCategory", "EditFamilySheet"));
    // Clears the selection, so that a reaction to the place would show up as a function being
    // selected.
    list->setSelectedItem(nullptr);
    MWT::postEditRequest(place.get());
    Testing::advance(0.2);
    EXPECT_EQ(list->selectedItem(), nullptr);
}

// The tint comes from the selected category's colour, which is read from the user defaults, and a
// switch in the defaults can turn it off. The test goes through selecting, recolouring, switching
// off and switching on again.
TEST_F(MainWindowTest, TheWindowTakesTheTintOfTheSelectedCategory)
{
    MyDocument* document = openTree(QStringLiteral("Tint"));
    ASSERT_TRUE(document);
    MainWindow* window = document->mainWindow();
    MainWindowFunctionsList* list = document->mainWindowFunctionsList();
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    defaults->setObject(QStringLiteral("0.8 0.2 0.2 1.0"), QStringLiteral("reportsFunctionTintColor"));
    int notices = 0;
    // Serves as the observer's identity. The callback counts into notices by reference, which is
    // declared earlier and therefore destroyed after the listener.
    QObject listener;
    Platform::NotificationCenter::defaultCenter().addObserver(&listener, windowTintColorDidChangeNotificationName, QVariant(),
                                                              [&](const Platform::Notification&) { ++notices; });

    MainWindowFunctionsListCategory* reports = list->categoryForIdentifier(QStringLiteral("reportsCategory"));
    ASSERT_TRUE(reports->color().isValid());
    list->setSelectedCategory(reports);
    EXPECT_EQ(window->tintColor(), reports->color());
    // At least one, since selecting a category may tint more than once. The counter is reset
    // before the later steps, which demand exactly one notice.
    EXPECT_GE(notices, 1);

    // A new colour for the shown category re-tints at once.
    notices = 0;
    // Nothing is selected anew here: the change of the default alone must reach the window. The
    // category's colour is read again below, so both sides have to follow it.
    defaults->setObject(QStringLiteral("0.1 0.6 0.2 1.0"), QStringLiteral("reportsFunctionTintColor"));
    EXPECT_EQ(window->tintColor(), reports->color());
    EXPECT_EQ(notices, 1);

    // Switched off, the window has no tint, whatever the category; the views hear of it.
    notices = 0;
    defaults->setBool(false, MainWindow::UseContextSpecificTintKey);
    // An invalid colour is the sign for "no tint"; the selected category is still reports.
    EXPECT_FALSE(window->tintColor().isValid());
    EXPECT_EQ(notices, 1);
    defaults->setBool(true, MainWindow::UseContextSpecificTintKey);
    // Switching on again gives the current colour, which is the second one stored, without a new
    // selection.
    EXPECT_EQ(window->tintColor(), reports->color());
}

// Checks the layout arithmetic of the sidebar: the pane area takes up exactly what the sidebar
// gives away, and expanding restores the former frames.
TEST_F(MainWindowTest, CollapsingNarrowsTheSidebarColumnToSeventyTwoPoints)
{
    MyDocument* document = openTree(QStringLiteral("Collapse"));
    ASSERT_TRUE(document);
    MainWindow* window = document->mainWindow();
    Platform::View* paneArea = document->pathPaneContainerController()->containerView();
    const QRectF expandedPane = paneArea->frame();
    const qreal expanded = window->leftBackgroundView()->frame().width();
    // The remembered width is a whole number while frames are floating point, hence the cast.
    EXPECT_EQ(window->originalMainFunctionsListWidth(), qint64(expanded));

    window->setMainFunctionsListCollapsed(true);
    EXPECT_EQ(window->leftBackgroundView()->frame().width(), 72);
    EXPECT_EQ(document->mainWindowFunctionsList()->frame().width(), 72);
    EXPECT_EQ(paneArea->frame().x(), 72);
    // The pane area grows by the width the sidebar loses: with a sidebar of 200, collapsing to 72
    // would add 128.
    EXPECT_EQ(paneArea->frame().width(), expandedPane.width() + expanded - 72);
    // The key has no tree identifier, unlike the stored selection, so the state is shared and
    // applies to the tree opened further down.
    EXPECT_TRUE(Platform::UserDefaults::standardUserDefaults()->boolForKey(MainWindow::CollapsedKey));
    // Collapsing twice must not move the pane area a second time.
    window->setMainFunctionsListCollapsed(true);
    EXPECT_EQ(paneArea->frame().x(), 72);

    // Goes through the list instead of the window; both ways must act on the same state.
    document->mainWindowFunctionsList()->toggleCollapseFunctionsList();
    EXPECT_FALSE(window->mainFunctionsListCollapsed());
    EXPECT_EQ(window->leftBackgroundView()->frame().width(), expanded);
    EXPECT_EQ(paneArea->frame(), expandedPane);

    // The state applies to trees opened later.
    window->setMainFunctionsListCollapsed(true);
    MyDocument* next = openTree(QStringLiteral("Collapse2"));
    ASSERT_TRUE(next);
    EXPECT_TRUE(next->mainWindow()->mainFunctionsListCollapsed());
    EXPECT_EQ(next->mainWindow()->leftBackgroundView()->frame().width(), 72);
    // A window that opens collapsed must still know the expanded width, not 72, or it could not be
    // expanded to the right size.
    EXPECT_EQ(next->mainWindow()->originalMainFunctionsListWidth(), qint64(expanded));
}

TEST_F(MainWindowTest, AnEmptyTreeShowsThePlaceholderWordsForNoPersons)
{
    // An empty tree without a chosen function shows the words for no persons.
    MyDocument* document = openTree(QStringLiteral("Empty"), {});
    ASSERT_TRUE(document);
    // This category has no function chosen yet, so no path is shown and the placeholder takes its
    // place.
    document->mainWindowFunctionsList()->setSelectedCategory(
        document->mainWindowFunctionsList()->categoryForIdentifier(QStringLiteral("viewCategory")));
    // Gives the placeholder time to appear before it is read.
    Testing::advance(0.5);
    // The cast gives null if there is no placeholder or if it is of another kind than text with
    // image.
    auto* placeholder = qobject_cast<PathPaneContainerControllerTextAndImagePlaceholder*>(
        document->pathPaneContainerController()->currentPlaceholder());
    ASSERT_TRUE(placeholder);
    // Compared with the localised string rather than fixed words, so the check holds in whatever
    // language the program runs.
    EXPECT_EQ(placeholder->text(), Platform::localizedString(QStringLiteral("_PathPanePlaceholder_ViewCategory_NoPersonsPresent")));
    EXPECT_FALSE(placeholder->image().isNull());
}

// The command has to do three things at once: switch the category, select the function and cut its
// path back to the root.
TEST_F(MainWindowTest, TheSearchCommandShowsTheSearchFunctionAtItsRoot)
{
    MyDocument* document = openTree(QStringLiteral("Search"));
    ASSERT_TRUE(document);
    MainWindowFunctionsList* list = document->mainWindowFunctionsList();
    MainWindowFunctionsListItem* search = item(list, "editCategory", "Search");
    // Added straight to the item's own path while the function is not selected, so the path has
    // two panes before the command and must have one after it.
    search->functionPaneDescriptionsContainer()->addFunctionPaneDescription(
        FunctionPaneDescription::create(QStringLiteral("MWPlainPane"), document->managedObjectContext()), true);
    list->setSelectedCategory(list->categoryForIdentifier(QStringLiteral("publishCategory")));

    document->performSearch(nullptr);
    EXPECT_EQ(list->selectedItem(), search);
    EXPECT_EQ(list->selectedCategory(), list->categories().first());
    EXPECT_EQ(search->functionPaneDescriptionsContainer()->functionPaneDescriptions().size(), 1);
}

TEST_F(MainWindowTest, RegisteredQuickAccessControllersAreMadeWithEachDocumentAndFillThePopUps)
{
    auto& registry = Platform::ClassRegistry::shared();
    const QStringList names{QStringLiteral("QuickAccessController"), QStringLiteral("LabelsQuickAccessController")};
    for (const QString& name : names) registry.registerClass<MWT::MWQuickAccessClass>(name, QString());
    MyDocument* document = openTree(QStringLiteral("Quick Access"));
    // Later documents of this program have none again.
    for (const QString& name : names) registry.registerClass(std::make_unique<Platform::ClassObject>(name, QString()));
    ASSERT_TRUE(document);

    auto* bookmarks = qobject_cast<MWT::MWQuickAccess*>(document->quickAccessController());
    auto* labels = qobject_cast<MWT::MWQuickAccess*>(document->labelsQuickAccessController());
    ASSERT_TRUE(bookmarks && labels);
    // One class under two names must still give two separate controllers.
    EXPECT_NE(bookmarks, labels);
    EXPECT_EQ(bookmarks->document, document);
    // Being a child ties the controller's lifetime to the document, which the end of the test
    // relies on.
    EXPECT_EQ(bookmarks->parent(), document);
    EXPECT_EQ(labels->document, document);

    MainWindow* window = document->mainWindow();
    ASSERT_TRUE(window->quickAccessPopUpButton() && window->labelsQuickAccessPopUpButton());
    EXPECT_TRUE(window->quickAccessPopUpButton()->isEnabled());
    EXPECT_TRUE(window->labelsQuickAccessPopUpButton()->isEnabled());
    Platform::Menu* menu = window->menuForButtonBarPopUpButton(window->quickAccessPopUpButton());
    ASSERT_TRUE(menu);
    // The title is the registered class name, so this proves that the pop-up got its menu from the
    // bookmarks controller and not from the labels one.
    EXPECT_EQ(menu->title(), QStringLiteral("QuickAccessController"));
    menu = window->menuForButtonBarPopUpButton(window->labelsQuickAccessPopUpButton());
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->title(), QStringLiteral("LabelsQuickAccessController"));

    // They go with their document.
    QPointer<QObject> gone(bookmarks);
    document->close();
    // Deferred deletions normally wait for the event loop, which does not run here, so they are
    // carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());
}

// Looks at the state without quick access controllers, the counterpart of the test before, and at
// how the bar lines up with the sidebar.
TEST_F(MainWindowTest, TheTopBarHoldsThePopUpsThePathBarAndTheDeferButton)
{
    MyDocument* document = openTree(QStringLiteral("TopBar"));
    ASSERT_TRUE(document);
    MainWindow* window = document->mainWindow();
    ButtonBar* bar = window->topButtonBar();
    ASSERT_TRUE(bar);
    // Stops here if a button is missing, as the checks below dereference them.
    ASSERT_TRUE(window->quickAccessPopUpButton() && window->labelsQuickAccessPopUpButton() && window->deferWindowButton());
    EXPECT_TRUE(bar->leftViews().contains(window->quickAccessPopUpButton()));
    EXPECT_TRUE(bar->leftViews().contains(window->labelsQuickAccessPopUpButton()));
    EXPECT_TRUE(bar->rightViews().contains(window->deferWindowButton()));
    // No quick-access controllers yet: the pop-ups are off and offer no menu.
    EXPECT_FALSE(window->quickAccessPopUpButton()->isEnabled());
    EXPECT_EQ(window->menuForButtonBarPopUpButton(window->quickAccessPopUpButton()), nullptr);
    // The cloud pop-up stays hidden without the cloud.
    ASSERT_TRUE(window->moveToiCloudPopUpButton());
    EXPECT_TRUE(window->moveToiCloudPopUpButton()->isHidden());

    // The path bar starts at the sidebar column's edge, collapsed or not.
    bar->alignViews();
    EXPECT_EQ(window->pathButtonBarView()->frame().x(), MainWindow::ExpandedSidebarWidth);
    window->setMainFunctionsListCollapsed(true);
    EXPECT_EQ(window->pathButtonBarView()->frame().x(), MainWindow::CollapsedSidebarWidth);

    // The defer button moves the current pane into a window of its own.
    MainWindowFunctionsList* list = document->mainWindowFunctionsList();
    // Selecting a function gives the window a current pane, which is what the defer button needs
    // to move.
    list->setSelectedItem(item(list, "editCategory", "EditPersonSheet"));
    // Counted after the selection, so the one controller more can be put down to the deferred
    // window.
    const qsizetype controllers = document->windowControllers().size();
    window->createDeferredWindow();
    EXPECT_EQ(document->windowControllers().size(), controllers + 1);
}

#include "MainWindowTest.moc"
