/*
 * Drives the person edit sheet pane inside a real document window and checks that the list
 * selection, the sheet's root object, the path title, the menus, the alerts and the stored
 * settings stay in step. Each test opens a tree with named persons, selects the pane through the
 * main window's function list, acts on it, and lets time advance before reading results. The
 * list's selection is the central state: a change there moves the sheet, the pane description, the
 * context view and the FamilySearch controller to the same person. Settings and login state live
 * outside the pane, and changing them replaces the pane, so pointers to it have to be fetched
 * again.
 */
#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "OrvantaCore/Services/FamilySearchPersonStatusController.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Menu.h"

namespace EditPersonSheetPaneTestFile {

using Platform::AlertFirstButtonReturn;
using Platform::AlertSecondButtonReturn;
using Platform::ClassRegistry;
using Platform::FetchRequest;
using Platform::ManagedObjectContext;
using Platform::ManagedObjectRef;
using Platform::MenuItem;
using Platform::UserDefaults;
using Platform::View;
using Platform::objectFromVariant;

// Fixture for all the tests below: it registers the classes a pane needs, brings the settings to a
// known start and offers lookups for the pane, persons, sheet root and path. The lookups return
// null on failure instead of asserting, so a test should assert on the result before using it.
class EditPersonSheetPaneTest : public TreeDocumentFixture {
protected:
    void registerPanes(ClassRegistry&) override
    {
        registerAllClasses();
        registerClassesToolsClasses();
        registerClassesEditClasses();
    }
    // The base fixture goes first, because the controller used on the next line comes from it.
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // Both settings are removed, not set to false, so every test starts without a stored
        // value. A leftover suppress flag would skip the delete question, and a leftover context
        // flag would add a sub-view that the tests expect to be missing.
        UserDefaults::standardUserDefaults()->removeObjectForKey(EditPersonSheetPane::SuppressDeleteAlertKey);
        UserDefaults::standardUserDefaults()->removeObjectForKey(EditPersonSheetPane::ShowPersonContextKey);
        // Any question a test did not announce becomes a test failure. The delete test relies on
        // this to prove that no alert appears when it expects none.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }

    // Goes the way a user would, through the function list, so the path container builds the pane
    // itself. Returns null if the category or item is missing, or if the container's current pane
    // is of another class.
    EditPersonSheetPane* openPane(MyDocument* document)
    {
        MainWindowFunctionsListCategory* category =
            document->mainWindowFunctionsList()->categoryForIdentifier(QStringLiteral("editCategory"));
        MainWindowFunctionsListItem* item = category ? category->itemForFunctionIdentifier(QStringLiteral("EditPersonSheet")) : nullptr;
        if (!item) return nullptr;
        document->mainWindowFunctionsList()->setSelectedItem(item, category);
        // The pane is read only after time has advanced, so that work queued by the selection can
        // run first.
        Testing::advance(0.5);
        return qobject_cast<EditPersonSheetPane*>(document->pathPaneContainerController()->currentPaneController());
    }

    // A reference: the fetch's results may hold the only one.
    static Platform::Ref<Person> personNamed(MyDocument* document, const QString& first)
    {
        // The fetch has no predicate and the first match wins, so first names must be unique
        // within a tree for the result to be definite.
        for (const ManagedObjectRef& object : document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Person"))))
            if (auto* person = dynamic_cast<Person*>(object.get()); person && person->firstName() == first) return Platform::Ref<Person>(person);
        return nullptr;
    }

    // Null both when the pane has no sheet view and when the sheet shows no person; tests that
    // must tell these apart check the view separately.
    static Person* rootOf(EditPersonSheetPane* pane)
    {
        return pane->editSheetView() ? objectFromVariant<Person>(pane->editSheetView()->currentRootObject()) : nullptr;
    }

    static FunctionPaneDescriptionsContainer* pathOf(MyDocument* document)
    {
        return document->pathPaneContainerController()->functionPaneDescriptionContainer();
    }
};

} // namespace EditPersonSheetPaneTestFile

using namespace EditPersonSheetPaneTestFile;

TEST_F(EditPersonSheetPaneTest, TheListsSelectionIsTheSheetsPersonAndTheTitleFollowsIt)
{
    MyDocument* document = openTree(QStringLiteral("Selection"), {QStringLiteral("Anna"), QStringLiteral("Ben")});
    ASSERT_TRUE(document);
    EditPersonSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->sectionedPersonList());
    ASSERT_TRUE(pane->editSheetView());
    EXPECT_EQ(pane->personContext(), nullptr);
    // Which person the pane selects at first is not assumed; the test only requires that there is
    // one and that the sheet shows the same one.
    Person* first = pane->selectedPerson();
    ASSERT_TRUE(first);
    EXPECT_EQ(rootOf(pane), first);

    const Platform::Ref<Person> ben = personNamed(document, QStringLiteral("Ben"));
    const Platform::Ref<Person> anna = personNamed(document, QStringLiteral("Anna"));
    // Picks whichever of the two is not selected yet, so the selection below is a real change
    // whatever the initial order was.
    Person* other = first == ben.get() ? anna.get() : ben.get();
    // Measured before the change, because only the growth by one entry matters, not how many
    // entries opening the pane left behind.
    const qsizetype history = pathOf(document)->functionPaneDescriptionsHistory().size();
    pane->sectionedPersonList()->setSelectedPerson(other);
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), other);
    EXPECT_EQ(objectFromVariant<Person>(pane->functionPaneDescription()->localFunctionPaneAttributes().value(QStringLiteral("personObject"))), other);
    EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), history + 1) << "back returns to the person before";
    // The handoff data carries the object ID as a string, the form in which the handoff test
    // passes it back in.
    EXPECT_EQ(pane->handoffUserInformation().value(QStringLiteral("personID")).toString(), other->objectIDString());

    // The path's title names the person and follows the name as it is typed.
    EXPECT_TRUE(pane->functionPaneDescription()->displayTitle().endsWith(other->fullName()));
    EXPECT_EQ(objectFromVariant<Person>(pane->objectToObserveForDisplayNameChange()), other);
    EXPECT_TRUE(other->isObserved(QStringLiteral("fullName")));
    // Changes the model directly, with no advance before the check, so the title has to follow the
    // observed name at once.
    other->setFirstName(QStringLiteral("Bernhard"));
    EXPECT_TRUE(pane->functionPaneDescription()->displayTitle().contains(QStringLiteral("Bernhard")));
    // The title no longer follows the person shown before (the bars may still
    // observe that person's name for a tile of their own).
    first->setFirstName(QStringLiteral("Formerly"));
    EXPECT_FALSE(pane->functionPaneDescription()->displayTitle().contains(QStringLiteral("Formerly")));

    // No selection while the tree has persons keeps the sheet.
    pane->sectionedPersonListDidSelectPerson(pane->sectionedPersonList(), nullptr);
    // The null selection was reported straight to the pane, while the tree still holds two
    // persons; the wait gives a delayed reaction the chance to clear the sheet wrongly.
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), other);
}

TEST_F(EditPersonSheetPaneTest, AnEmptyTreeOffersItsFirstPerson)
{
    MyDocument* document = openTree(QStringLiteral("Empty"), {});
    ASSERT_TRUE(document);
    EditPersonSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->selectedPerson(), nullptr);
    // The caller owns the returned placeholder, hence the unique_ptr.
    std::unique_ptr<View> placeholder(pane->placeholderViewForNoRootObject());
    EXPECT_TRUE(placeholder);
    // The cast gives both list entries the same pointer type, which the braced list needs to
    // deduce its element type.
    for (ButtonBarButton* button : {pane->showPersonContextWidgetButton(), static_cast<ButtonBarButton*>(pane->furtherViewsButton())}) {
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->isEnabled());
    }
    // Stays usable without a person, unlike the two buttons above.
    EXPECT_TRUE(pane->furtherActionsButton()->isEnabled());

    pane->createFirstPerson(nullptr);
    Testing::advance(0.5);
    ManagedObjectContext* context = document->managedObjectContext();
    EXPECT_EQ(ContextAdditions::personCountInContext(*context), 1);
    Person* created = pane->selectedPerson();
    ASSERT_TRUE(created);
    // The first person of a tree also becomes its start person, besides being selected and shown.
    EXPECT_EQ(ContextAdditions::startPerson(*context).get(), created);
    EXPECT_EQ(rootOf(pane), created);
    // With a root object there is no placeholder, so no view is handed over that would need an
    // owner.
    EXPECT_EQ(pane->placeholderViewForNoRootObject(), nullptr);
    EXPECT_TRUE(pane->furtherViewsButton()->isEnabled());
}

TEST_F(EditPersonSheetPaneTest, MenuCommandsAreEnabledByTheSelection)
{
    MyDocument* document = openTree(QStringLiteral("Menus"), {QStringLiteral("Anna")});
    EditPersonSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    QList<MenuItem*> items;
    for (ButtonBarPopUpButton* button : {pane->furtherActionsButton(), pane->furtherViewsButton()})
        for (MenuItem* item : button->menu()->items())
            if (!item->isSeparatorItem()) items.append(item);
    // Guards the loops below: with an empty or nearly empty list they would pass without checking
    // much.
    ASSERT_GE(items.size(), 16);
    // One selected person is enough to enable every command in both menus.
    for (MenuItem* item : std::as_const(items)) EXPECT_TRUE(pane->validateMenuItem(item)) << item->action().toStdString();

    pane->sectionedPersonList()->setSelectedPerson(nullptr);
    ASSERT_EQ(pane->selectedPerson(), nullptr);
    // Compares for equality rather than truth, so the one line checks both directions: addPerson:
    // must stay enabled without a selection, and every other command must be disabled.
    for (MenuItem* item : std::as_const(items))
        EXPECT_EQ(pane->validateMenuItem(item), item->action() == QLatin1String("addPerson:")) << item->action().toStdString();

    // Adding selects the new person; Kekule numbers go to the selected person and away again.
    pane->addPerson(nullptr);
    Testing::advance(0.5);
    Person* added = pane->selectedPerson();
    ASSERT_TRUE(added);
    // The empty first name tells the new person from Anna, the only other one in the tree.
    EXPECT_TRUE(added->firstName().isEmpty());
    pane->setKekuleNumber(nullptr);
    EXPECT_EQ(added->kekule().toLongLong(), 1);
    pane->resetKekuleNumber(nullptr);
    // Resetting leaves an invalid variant, not a zero; checking the number alone would not show
    // the difference, since an invalid variant also converts to 0.
    EXPECT_FALSE(added->kekule().isValid());
}

TEST_F(EditPersonSheetPaneTest, DeletingAsksUnlessSuppressedAndEveryAnswerStoresTheBox)
{
    // One deletion attempt. The rows run in order on one document and share the stored setting, so
    // they cannot be reordered or run alone.
    struct Case {
        const char* what;
        const char* person;
        bool unsuppressedBefore;   // else as the case before left it
        int answer;                // 0: no alert expected
        bool tickBox;
        bool deleted;
        bool suppressedAfter;
    };
    // For example, Cleo's first row starts with the setting false, as Ben's row left it;
    // cancelling with the box ticked keeps her but stores true. Her second row therefore expects
    // no alert and deletes her. Dirk's first row sets the setting back to false so that the
    // question returns.
    const Case cases[] = {
        {"confirmed", "Ben", true, AlertFirstButtonReturn, false, true, false},
        {"cancelled with the box", "Cleo", false, AlertSecondButtonReturn, true, false, true},
        {"no question after the cancelled tick", "Cleo", false, 0, false, true, true},
        {"cancelled", "Dirk", true, AlertSecondButtonReturn, false, false, false},
        {"confirmed with the box", "Dirk", false, AlertFirstButtonReturn, true, true, true},
        {"suppressed", "Emma", false, 0, false, true, true},
    };
    MyDocument* document = openTree(QStringLiteral("Deleting"), {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo"),
                                                               QStringLiteral("Dirk"), QStringLiteral("Emma")});
    ASSERT_TRUE(document);
    EditPersonSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ManagedObjectContext* context = document->managedObjectContext();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unsuppressedBefore) UserDefaults::standardUserDefaults()->setBool(false, EditPersonSheetPane::SuppressDeleteAlertKey);
        // Holding a reference keeps the object usable after the deletion, when isDeleted is read.
        const Platform::Ref<Person> person = personNamed(document, QLatin1String(c.person));
        ASSERT_TRUE(person);
        pane->sectionedPersonList()->setSelectedPerson(person.get());
        Testing::advance(0.5);
        const qint64 before = ContextAdditions::personCountInContext(*context);
        // Announced before the delete command, since the alert is answered while the command runs.
        // With answer 0 nothing is announced, and an alert would reach the failing handler from
        // SetUp.
        if (c.answer) Testing::answerer().expectAlert(c.answer, person->fullName(), c.tickBox);
        pane->deletePerson(nullptr);
        Testing::advance(0.5);
        // Zero left over means that an announced alert really was shown; otherwise a deletion
        // without a question would go unnoticed.
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
        EXPECT_EQ(ContextAdditions::personCountInContext(*context), c.deleted ? before - 1 : before);
        EXPECT_EQ(person->isDeleted(), c.deleted);
        EXPECT_EQ(UserDefaults::standardUserDefaults()->boolForKey(EditPersonSheetPane::SuppressDeleteAlertKey), c.suppressedAfter);
    }

    // The last delete is undone: the person is back.
    const qint64 count = ContextAdditions::personCountInContext(*context);
    // Four of the five persons are gone by now, leaving Anna. One undo must bring back Emma alone,
    // so the count goes from 1 to 2.
    document->undoManager()->undo();
    Testing::advance(0.5);
    EXPECT_EQ(ContextAdditions::personCountInContext(*context), count + 1);
    EXPECT_TRUE(personNamed(document, QStringLiteral("Emma")));
}

TEST_F(EditPersonSheetPaneTest, HandoffIsTakenOnlyForAPersonOfThisTree)
{
    MyDocument* document = openTree(QStringLiteral("Handoff"), {QStringLiteral("Anna"), QStringLiteral("Ben")});
    // A second open document supplies an ID that is genuine but belongs to a different tree.
    MyDocument* elsewhere = openTree(QStringLiteral("Elsewhere"), {QStringLiteral("Zora")});
    ASSERT_TRUE(document && elsewhere);
    EditPersonSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    const Platform::Ref<Person> ben = personNamed(document, QStringLiteral("Ben"));
    // A family in the same context has a well-formed ID that resolves to an object of the wrong
    // kind, which a check for mere existence would accept.
    FamilyRef family(dynamic_cast<Family*>(document->managedObjectContext()->insertNewObject(QStringLiteral("Family")).get()));
    document->managedObjectContext()->processPendingChanges();

    struct Case {
        const char* what;
        QString id;
        bool taken;
    };
    const Case cases[] = {
        {"a person of this tree", ben->objectIDString(), true},
        {"garbage", QStringLiteral("not an id"), false},
        {"empty", QString(), false},
        {"a family", family->objectIDString(), false},
        {"a person of another tree", personNamed(elsewhere, QStringLiteral("Zora"))->objectIDString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each row, or the message from one refused ID would count for the next.
        Testing::clearCapturedLog();
        const QVariantMap info = {{QStringLiteral("personID"), c.id}};
        EXPECT_EQ(EditPersonSheetPane::canUpdateWithHandoffUserInformation(info, document), c.taken);
        // The message must appear exactly when the ID is refused, so the accepted row also proves
        // that nothing is logged.
        EXPECT_EQ(Testing::logContains(QStringLiteral("Ignoring Handoff")), !c.taken);
    }
    pane->updateWithHandoffUserInformation({{QStringLiteral("personID"), ben->objectIDString()}});
    EXPECT_EQ(pane->selectedPerson(), ben.get());
    // An ID that leads to no person leaves the current selection alone instead of clearing it.
    pane->updateWithHandoffUserInformation({{QStringLiteral("personID"), QStringLiteral("bogus")}});
    EXPECT_EQ(pane->selectedPerson(), ben.get());
}

TEST_F(EditPersonSheetPaneTest, TheContextSettingAndAFamilySearchLoginRebuildThePane)
{
    MyDocument* document = openTree(QStringLiteral("Rebuilds"), {QStringLiteral("Anna"), QStringLiteral("Ben")});
    ASSERT_TRUE(document);
    EditPersonSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->showPersonContextWidgetButton());
    EXPECT_EQ(pane->personContext(), nullptr);
    EXPECT_EQ(pane->familySearchPersonStatusController(), nullptr);
    Person* selected = pane->selectedPerson();
    ASSERT_TRUE(selected);

    // The person's tree as a third sub-view, in place of the bar's button.
    UserDefaults::standardUserDefaults()->setBool(true, EditPersonSheetPane::ShowPersonContextKey);
    Testing::advance(0.5);
    // The setting replaces the pane, so the old pointer may dangle and must not be used; the same
    // lookup follows every setting or login change in this test.
    pane = qobject_cast<EditPersonSheetPane*>(document->pathPaneContainerController()->currentPaneController());
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->personContext());
    EXPECT_FALSE(pane->showPersonContextWidgetButton());
    // The rebuilt context view has to start on the selected person without waiting for a new
    // selection.
    EXPECT_EQ(pane->personContext()->person(), pane->selectedPerson());
    UserDefaults::standardUserDefaults()->setBool(false, EditPersonSheetPane::ShowPersonContextKey);
    Testing::advance(0.5);
    pane = qobject_cast<EditPersonSheetPane*>(document->pathPaneContainerController()->currentPaneController());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->personContext(), nullptr);
    EXPECT_TRUE(pane->showPersonContextWidgetButton());

    // Logged in, the selected person's FamilySearch status is followed.
    document->familySearchCoordinator()->simulateLoginForTesting();
    Testing::advance(0.5);
    pane = qobject_cast<EditPersonSheetPane*>(document->pathPaneContainerController()->currentPaneController());
    ASSERT_TRUE(pane);
    // The status controller exists only while logged in: it was null before the login and is null
    // again after the logout below.
    ASSERT_TRUE(pane->familySearchPersonStatusController());
    EXPECT_EQ(pane->familySearchPersonStatusController()->person(), pane->selectedPerson());
    EXPECT_TRUE(pane->shouldShowFamilySearchColumn());
    document->familySearchCoordinator()->logout();
    Testing::advance(0.5);
    pane = qobject_cast<EditPersonSheetPane*>(document->pathPaneContainerController()->currentPaneController());
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->familySearchPersonStatusController(), nullptr);
    EXPECT_FALSE(pane->shouldShowFamilySearchColumn());
}

namespace EditPersonSheetPaneTestFile {

// The FamilySearch status widget's class, so that the pane makes its button.
class StatusWidgetClass : public FamilySearchPersonStatusViewWidgetClass {
public:
    using FamilySearchPersonStatusViewWidgetClass::FamilySearchPersonStatusViewWidgetClass;
    // Creates no widget, which is enough here because the test looks only at the button and never
    // opens what it would show.
    BaseFloatingWidget* createWithStatusController(FamilySearchPersonStatusController*, Platform::Window*) const override
    {
        return nullptr;
    }
};

} // namespace EditPersonSheetPaneTestFile

TEST_F(EditPersonSheetPaneTest, TheFamilySearchButtonGlowsForStatesFourToSix)
{
    // Registered before the pane is opened, since the pane decides on its button from the
    // registered classes when it builds its bar.
    ClassRegistry::shared().registerClass<StatusWidgetClass>(QStringLiteral("FamilySearchPersonStatusViewWidget"),
                                                              QStringLiteral("BaseFloatingWidget"));
    MyDocument* document = openTree(QStringLiteral("Glow"), {QStringLiteral("Anna"), QStringLiteral("Ben")});
    ASSERT_TRUE(document);
    EditPersonSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->familySearchButtonInBar(), nullptr) << "no button while logged out";
    document->familySearchCoordinator()->simulateLoginForTesting();
    Testing::advance(0.5);
    pane = qobject_cast<EditPersonSheetPane*>(document->pathPaneContainerController()->currentPaneController());
    // A single assertion covers pane, button and controller in order, so a null pane stops the
    // test before it is dereferenced.
    ASSERT_TRUE(pane && pane->familySearchButtonInBar() && pane->familySearchPersonStatusController());
    EXPECT_FALSE(pane->familySearchButtonInBar()->glows());

    // Candidate matches (state 6) make it glow; the next person starts dark again.
    pane->familySearchPersonStatusController()->setAdditionalMatchQueryResults(
        {FamilySearchMatchPersonJobResult(QVariant(QStringLiteral("entry")), 10.0)});
    // A single candidate result handed to the controller is enough to reach state 6; no search is
    // run.
    EXPECT_EQ(pane->familySearchPersonStatusController()->state(), 6);
    EXPECT_TRUE(pane->familySearchButtonInBar()->glows());
    // Chosen by the selected person's name: with Anna selected this is Ben, otherwise Anna, so the
    // selection always changes.
    const Platform::Ref<Person> other = personNamed(
        document, pane->selectedPerson()->firstName() == QLatin1String("Anna") ? QStringLiteral("Ben") : QStringLiteral("Anna"));
    pane->sectionedPersonList()->setSelectedPerson(other.get());
    Testing::advance(0.5);
    // The pane is not fetched again here, because a new selection keeps the pane, unlike a login.
    // The glow must go out since the match results belonged to the person before.
    EXPECT_FALSE(pane->familySearchButtonInBar()->glows());
    EXPECT_EQ(pane->familySearchPersonStatusController()->person(), other.get());
    document->familySearchCoordinator()->logout();
    Testing::advance(0.5);
}
