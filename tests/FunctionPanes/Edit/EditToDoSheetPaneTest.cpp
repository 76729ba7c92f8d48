/*
 * Drives the to-do pane inside an opened tree and checks that its list, edit sheet, path title,
 * history and handoff data agree after each kind of change. A test fills a document through the
 * fixture's helpers, opens the pane from the functions list, acts on it by clicks, typing or
 * direct calls, and then compares the list's selection with the sheet's root object.
 * Testing::advance gives the pane time to follow a change before the result is read. The user
 * defaults, the alert answerer and the class registry are shared between tests, so SetUp and a
 * scope guard put them back into a known state.
 */
#include "Application/TreeDocumentFixture.h"
#include "FunctionPanes/Edit/RecordListSheetPaneTestSupport.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/EditSheet/BaseEditSheetViewPlaceholderView.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditToDoSheetPane.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/TextField.h"

#include <QCheckBox>

namespace EditToDoSheetPaneTestFile {

namespace Support = RecordListSheetPaneTestSupport;
using Support::pathOf;

using Platform::AlertFirstButtonReturn;
using Platform::AlertSecondButtonReturn;
using Platform::ClassRegistry;
using Platform::FetchRequest;
using Platform::ManagedObjectContext;
using Platform::ManagedObjectRef;
using Platform::UserDefaults;
using Platform::View;
using Platform::objectFromVariant;

class EditToDoSheetPaneTest : public TreeDocumentFixture {
protected:
    // The registry passed in goes unused because the three registration functions take no
    // argument. None of them makes a wizard button appear: the adding test expects none, and the
    // wizard test has to register its own class.
    void registerPanes(ClassRegistry&) override
    {
        registerAllClasses();
        registerClassesToolsClasses();
        registerClassesEditClasses();
    }
    void SetUp() override
    {
        // The base class goes first because the controller used on the next line is inherited from
        // it.
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // User defaults outlast a single test. If a deleting test left this key set, the next one
        // would skip the question it expects.
        UserDefaults::standardUserDefaults()->removeObjectForKey(EditToDoSheetPane::SuppressDeleteAlertKey);
        // Anything the answerer was not told to expect becomes a test failure carrying its
        // description. ADD_FAILURE does not end the test, so the later checks still report.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }

    // A tree with these to-dos (title and status), opened.
    MyDocument* openTreeWithToDos(const QString& name, const QList<QPair<QString, qint64>>& toDos)
    {
        MyDocument* document = openTree(name);
        // A fatal assertion cannot be used in a function that returns a value, so null is handed
        // to the caller, whose ASSERT_TRUE(document) then stops the test.
        if (!document) return nullptr;
        ManagedObjectContext* context = document->managedObjectContext();
        for (const auto& [title, status] : toDos) {
            auto* toDo = dynamic_cast<ToDo*>(ContextAdditions::createNewToDo(*context).get());
            toDo->setTitle(title);
            toDo->setStatus(status);
        }
        // Called once after the loop, so the whole batch is processed before a test opens the
        // pane. It also runs for an empty list, which is how the placeholder test gets a tree
        // without to-dos.
        context->processPendingChanges();
        return document;
    }

    // A tree with open to-dos of these titles, opened.
    MyDocument* openTreeWithOpenToDos(const QString& name, const QStringList& titles)
    {
        QList<QPair<QString, qint64>> toDos;
        for (const QString& title : titles) toDos.append({title, ToDo::StatusOpen});
        return openTreeWithToDos(name, toDos);
    }

    // One to-do for each of the four statuses, so switching one status off hides exactly one
    // title. The two titles containing "archive" have different statuses, open and in progress,
    // which lets a test tell the search apart from the status filter.
    MyDocument* openFourToDos(const QString& name)
    {
        return openTreeWithToDos(name, {{QStringLiteral("Visit archive"), ToDo::StatusOpen},
                                        {QStringLiteral("Write letter"), ToDo::StatusWaiting},
                                        {QStringLiteral("Call archive"), ToDo::StatusInProgress},
                                        {QStringLiteral("Order records"), ToDo::StatusClosed}});
    }

    // Takes the route through the functions list instead of constructing the pane, so the
    // registrations made in registerPanes must be in place.
    static EditToDoSheetPane* openPane(MyDocument* document)
    {
        return Support::openPaneFromFunctionsList<EditToDoSheetPane>(document, QStringLiteral("EditToDoSheet"));
    }

    static EditToDoSheetPane* currentPane(MyDocument* document) { return Support::currentPaneOf<EditToDoSheetPane>(document); }

    // Tests also use this to prove absence: a null result after a delete means no to-do of that
    // title is left. Titles within one test's tree must therefore differ.
    static ToDo* toDoTitled(MyDocument* document, const QString& title)
    {
        return Support::recordTitled<ToDo>(document, QStringLiteral("ToDo"), title);
    }

    // Reads the arranged objects, meaning what is left after filtering, and sorts the titles.
    // Expected lists must be written in alphabetical order, whatever order the list itself uses.
    static QStringList shownTitles(EditToDoSheetPane* pane)
    {
        return Support::sortedTitles<ToDo>(pane->toDoList()->arrayController()->arrangedObjects());
    }

    // The object the sheet is editing. It is compared with selectedToDo() throughout, because the
    // list and the sheet could otherwise drift apart unnoticed.
    static ToDo* rootOf(EditToDoSheetPane* pane) { return Support::sheetRootOf<ToDo>(pane->editSheetView()); }

    // Counts in the context and not in the list, so filters and searches have no influence on the
    // number.
    static qint64 toDoCount(MyDocument* document)
    {
        return ContextAdditions::toDoCountInContext(*document->managedObjectContext());
    }

    // Sets the selection on the list, not on the pane, so the pane has to pick it up by itself.
    // The wait is included here, and callers can check the result straight away.
    static void select(EditToDoSheetPane* pane, ToDo* toDo)
    {
        pane->toDoList()->setSelectedToDo(toDo);
        Testing::advance(0.5);
    }
};

// A wizard class, so that the bar offers its button.
class WizardClass : public ContextSheetClass {
public:
    using ContextSheetClass::ContextSheetClass;
    // Returning null lets the wizard test press the button without a sheet opening.
    std::shared_ptr<BaseSheet> createWithManagedObjectContext(ManagedObjectContext*) const override { return nullptr; }
};

} // namespace EditToDoSheetPaneTestFile

using namespace EditToDoSheetPaneTestFile;

// The steps build on one another: each part has to switch its settings back on before the next,
// because the last check expects all four to-dos.
TEST_F(EditToDoSheetPaneTest, TheStatusSettingsAndTheSearchFieldFilterTheList)
{
    MyDocument* document = openFourToDos(QStringLiteral("Filter"));
    ASSERT_TRUE(document);
    EditToDoSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->toDoList());
    ASSERT_TRUE(pane->editSheetView());
    const QStringList all = {"Call archive", "Order records", "Visit archive", "Write letter"};
    EXPECT_EQ(shownTitles(pane), all);

    // Each setting hides its status; with all four off nothing is left, and
    // switching them on again brings every to-do back.
    struct Step {
        const QString& key;
        bool on;
        QStringList shown;
    };
    // The rows are cumulative, so their order matters. Starting from four titles, closed off
    // removes "Order records", open off removes "Visit archive", waiting off leaves "Call archive"
    // and in progress off leaves nothing. The fifth row turns closed back on while the other three
    // are still off, so only "Order records" returns.
    const Step steps[] = {
        {EditToDoSheetPane::ShowClosedToDosKey, false, {"Call archive", "Visit archive", "Write letter"}},
        {EditToDoSheetPane::ShowOpenToDosKey, false, {"Call archive", "Write letter"}},
        {EditToDoSheetPane::ShowWaitingToDosKey, false, {"Call archive"}},
        {EditToDoSheetPane::ShowInProgressToDosKey, false, {}},
        {EditToDoSheetPane::ShowClosedToDosKey, true, {"Order records"}},
        {EditToDoSheetPane::ShowOpenToDosKey, true, {"Order records", "Visit archive"}},
        {EditToDoSheetPane::ShowWaitingToDosKey, true, {"Order records", "Visit archive", "Write letter"}},
        {EditToDoSheetPane::ShowInProgressToDosKey, true, all},
    };
    for (const Step& step : steps) {
        // Names the failing row, for example the key followed by " off", since all rows share the
        // same check.
        SCOPED_TRACE(step.key.toStdString() + (step.on ? " on" : " off"));
        pane->setValueForKey(step.on, step.key);
        EXPECT_EQ(shownTitles(pane), step.shown);
    }

    // The filter popover's boxes show and store the same settings.
    pane->setValueForKey(false, EditToDoSheetPane::ShowWaitingToDosKey);
    // Opened while the waiting setting is already off, so the boxes have to read the stored values
    // and cannot pass by all starting out checked.
    pane->openFilterOptionsWidget(pane->filterOptionsButton());
    ASSERT_TRUE(pane->filterOptionsWidget());
    ASSERT_TRUE(pane->filterOptionsView());
    const QList<QCheckBox*> boxes = pane->filterOptionsView()->findChildren<QCheckBox*>();
    // Without this count the loops below would pass on an empty list of boxes.
    ASSERT_EQ(boxes.size(), 4);
    // Each box carries its setting's key as its object name. Only the waiting box has a name equal
    // to the key, so the right side is false for it and true for the other three.
    for (QCheckBox* box : boxes) EXPECT_EQ(box->isChecked(), box->objectName() != EditToDoSheetPane::ShowWaitingToDosKey);
    // The change now runs the other way, from a click on the box to the pane's value and on to the
    // list.
    for (QCheckBox* box : boxes)
        if (box->objectName() == EditToDoSheetPane::ShowClosedToDosKey) box->click();
    EXPECT_FALSE(pane->valueForKey(EditToDoSheetPane::ShowClosedToDosKey).toBool());
    // Closed and waiting are both off here, which leaves the open and the in-progress to-do.
    EXPECT_EQ(shownTitles(pane), (QStringList{"Call archive", "Visit archive"}));
    pane->filterOptionsWidget()->close();
    // Closed and waiting go back on, so that from here on only the search or the open setting can
    // hide a title.
    pane->setValueForKey(true, EditToDoSheetPane::ShowWaitingToDosKey);
    pane->setValueForKey(true, EditToDoSheetPane::ShowClosedToDosKey);

    // Typing into the bar's field searches the titles, on top of the status filter.
    ASSERT_TRUE(pane->searchField());
    Testing::typeText(pane->searchField(), QStringLiteral("archive"));
    EXPECT_EQ(shownTitles(pane), (QStringList{"Call archive", "Visit archive"}));
    // Both matches are still listed at this point. Hiding open to-dos takes "Visit archive" away
    // and leaves "Call archive", which shows that a title must pass the search and the status
    // filter together.
    pane->setValueForKey(false, EditToDoSheetPane::ShowOpenToDosKey);
    EXPECT_EQ(shownTitles(pane), QStringList{"Call archive"});
    pane->setValueForKey(true, EditToDoSheetPane::ShowOpenToDosKey);
    // Selecting a to-do the search hides drops the search, field included.
    select(pane, toDoTitled(document, QStringLiteral("Order records")));
    // "Order records" does not contain "archive" and its status is switched on, so only the search
    // was hiding it. Seeing all four titles again shows the search was dropped as a whole and not
    // just bypassed for the selected to-do.
    EXPECT_EQ(shownTitles(pane), all);
    EXPECT_TRUE(pane->searchField()->stringValue().isEmpty());
    EXPECT_EQ(rootOf(pane), toDoTitled(document, QStringLiteral("Order records")));
}

// Follows one new to-do through every place that mirrors it: the list's selection, the sheet, the
// path description with its title, and the handoff data.
TEST_F(EditToDoSheetPaneTest, AddingSelectsTheNewToDoWhichTheSheetEditsAndTheTitleFollows)
{
    MyDocument* document = openTreeWithOpenToDos(QStringLiteral("Adding"), {"Visit archive"});
    ASSERT_TRUE(document);
    EditToDoSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ToDo* visit = toDoTitled(document, QStringLiteral("Visit archive"));
    // The test has selected nothing yet, so the pane itself chose the tree's only to-do on
    // opening.
    EXPECT_EQ(pane->selectedToDo(), visit);
    EXPECT_EQ(rootOf(pane), visit);
    const QString paneName = Platform::localizedString(QStringLiteral("_EditToDoSheetPane"), EditToDoSheetPane::StringsTable);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), paneName + QStringLiteral(" Visit archive"));
    EXPECT_EQ(pane->wizardButton(), nullptr) << "no wizard class registered";
    // These buttons are dereferenced further down, so a missing one has to end the test here.
    ASSERT_TRUE(pane->addButton() && pane->removeButton() && pane->showLargeToDoListButton() && pane->filterOptionsButton());
    EXPECT_TRUE(pane->removeButton()->isEnabled());

    clickWithMouse(pane->addButton());
    Testing::advance(0.5);
    EXPECT_EQ(toDoCount(document), 2);
    ToDo* added = pane->selectedToDo();
    ASSERT_TRUE(added);
    EXPECT_NE(added, visit);
    EXPECT_EQ(rootOf(pane), added);
    // The path description holds the to-do itself as an attribute, which is what lets history
    // bring the pane back to it.
    EXPECT_EQ(objectFromVariant<ToDo>(pane->functionPaneDescription()->localFunctionPaneAttributes().value(EditToDoSheetPane::ToDoAttribute)),
              added);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), paneName) << "an untitled to-do shows the pane name alone";
    EXPECT_EQ(pane->handoffUserInformation().value(EditToDoSheetPane::HandoffIDKey).toString(), added->objectIDString());

    // The sheet's title field writes the to-do, and the path's title follows.
    added->setTitle(QStringLiteral("Draft"));
    Testing::advance(0.5);
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), paneName + QStringLiteral(" Draft"));
    Platform::TextField* titleField = nullptr;
    // The field is recognised by its content alone, which is why the title was set to "Draft"
    // first. The new to-do's empty title could not have singled out one field.
    for (Platform::TextField* field : pane->editSheetView()->findChildren<Platform::TextField*>())
        if (field->stringValue() == QLatin1String("Draft")) titleField = field;
    ASSERT_TRUE(titleField) << "the information form shows the title";
    // With the old text selected, typing replaces "Draft" instead of adding to it. The check below
    // expects exactly "Census 1900".
    titleField->selectAll();
    Testing::typeText(titleField, QStringLiteral("Census 1900"));
    // The edit is ended before the to-do is read, so the check sees the finished entry and not one
    // still being typed.
    titleField->endEditing();
    Testing::advance(0.5);
    EXPECT_EQ(added->title(), QStringLiteral("Census 1900"));
    EXPECT_EQ(pane->functionPaneDescription()->displayTitle(), paneName + QStringLiteral(" Census 1900"));

    // The large list picks a to-do for the pane's list.
    pane->openLargeToDoListWidget(pane->showLargeToDoListButton());
    auto* large = qobject_cast<LargeToDoListWidget*>(pane->largeToDoListWidgetShown());
    ASSERT_TRUE(large);
    EXPECT_EQ(large->largeToDoListWidgetDelegate(), pane);
    // Calls the delegate method directly with the large list and a to-do, in place of a choice
    // made in the list. "Visit archive" is not the current selection, so the checks below prove a
    // real change.
    pane->largeToDoListWidget(large, visit);
    Testing::advance(0.5);
    EXPECT_EQ(pane->selectedToDo(), visit);
    EXPECT_EQ(rootOf(pane), visit);
    // The large list is a floating widget and would otherwise still be open when the test ends.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Testing::advance(0.5);
}

TEST_F(EditToDoSheetPaneTest, TheWizardButtonExistsOnlyWithAWizardClass)
{
    // Registered before the pane is opened, so the class is already known when the pane sets up
    // its bar.
    ClassRegistry::shared().registerClass<WizardClass>(QStringLiteral("ToDoWizardSheet"), QStringLiteral("BaseSheet"));
    // The other tests run without a wizard: a bare class object of that name offers none.
    struct Unregister {
        // A destructor runs even when one of the assertions below returns early. The registry is
        // shared, so the name is registered again with a plain class object that replaces
        // WizardClass.
        ~Unregister()
        {
            ClassRegistry::shared().registerClass(
                std::make_unique<Platform::ClassObject>(QStringLiteral("ToDoWizardSheet"), QStringLiteral("BaseSheet")));
        }
    } unregister;
    MyDocument* document = openTreeWithOpenToDos(QStringLiteral("Wizard"), {"Visit archive"});
    ASSERT_TRUE(document);
    EditToDoSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->wizardButton());
    pane->openWizard(pane->wizardButton()); // the class makes no sheet: nothing happens
}

TEST_F(EditToDoSheetPaneTest, DeletingAsksUnlessSuppressedAndEveryAnswerStoresTheBox)
{
    MyDocument* document = openTreeWithOpenToDos(QStringLiteral("Deleting"), {"Alpha", "Bravo", "Charlie", "Delta"});
    ASSERT_TRUE(document);
    EditToDoSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    // The cases run in table order on one document, and a to-do deleted by one case stays deleted
    // for those after it. Each record must therefore still exist when its turn comes.
    for (const Support::DeleteQuestionCase& c : Support::deleteQuestionCases) {
        SCOPED_TRACE(c.what);
        ToDo* toDo = toDoTitled(document, QLatin1String(c.record));
        ASSERT_TRUE(toDo);
        select(pane, toDo);
        // The shared helper receives the count and the removal as callbacks, so it can trigger the
        // delete itself and count to-dos when it needs to. The title is read before the call,
        // while the to-do certainly still exists.
        Support::runDeleteQuestionCase(c, EditToDoSheetPane::SuppressDeleteAlertKey, toDo->title(),
                                       [&] { return toDoCount(document); }, [&] { pane->removeToDo(pane->removeButton()); });
        if (c.deleted) {
            // The sheet let go of the deleted to-do; nothing is left to remove.
            EXPECT_EQ(rootOf(pane), nullptr);
            EXPECT_EQ(pane->selectedToDo(), nullptr);
            EXPECT_FALSE(pane->removeButton()->isEnabled());
            // An empty sheet has two causes. Here nothing is selected although to-dos remain, so
            // no placeholder may appear; the placeholder belongs to a tree without any to-do.
            EXPECT_EQ(pane->editSheetView()->currentPlaceholderView(), nullptr) << "the tree still has to-dos";
        } else {
            EXPECT_EQ(rootOf(pane), toDo);
        }
    }

    // The last delete is undone: the to-do is back.
    document->undoManager()->undo();
    // A single undo must be enough. The check names Charlie, so Charlie has to be the last record
    // the case table deletes.
    Testing::advance(0.5);
    EXPECT_TRUE(toDoTitled(document, QStringLiteral("Charlie")));
}

TEST_F(EditToDoSheetPaneTest, TheListsDeleteCommandAsksForEachSelectedToDo)
{
    MyDocument* document = openTreeWithOpenToDos(QStringLiteral("ListDelete"), {"Alpha", "Bravo", "Charlie"});
    ASSERT_TRUE(document);
    EditToDoSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ToDo* alpha = toDoTitled(document, QStringLiteral("Alpha"));
    ToDo* bravo = toDoTitled(document, QStringLiteral("Bravo"));
    // Goes to the array controller because the select helper sets only one to-do.
    pane->toDoList()->arrayController()->setSelectedObjects({Platform::toVariant(alpha), Platform::toVariant(bravo)});
    Testing::advance(0.5);
    // One question per to-do: the first is kept, the second deleted.
    Testing::answerer().expectAlert(AlertSecondButtonReturn, QStringLiteral("Alpha"), true);
    Testing::answerer().expectAlert(AlertFirstButtonReturn, QStringLiteral("Bravo"));
    pane->toDoList()->deleteToDo();
    Testing::advance(0.5);
    // Zero shows that both questions were really asked. A question about Charlie would have had no
    // expectation and would have failed through the handler set in SetUp.
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    EXPECT_TRUE(toDoTitled(document, QStringLiteral("Alpha")));
    EXPECT_FALSE(toDoTitled(document, QStringLiteral("Bravo")));
    EXPECT_TRUE(toDoTitled(document, QStringLiteral("Charlie")));
    EXPECT_FALSE(UserDefaults::standardUserDefaults()->boolForKey(EditToDoSheetPane::SuppressDeleteAlertKey));
}

TEST_F(EditToDoSheetPaneTest, SelectingOneAfterAnotherBuildsAHistoryThatBackStepsThrough)
{
    MyDocument* document = openTreeWithOpenToDos(QStringLiteral("History"), {"Alpha", "Bravo", "Charlie"});
    ASSERT_TRUE(document);
    EditToDoSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ToDo* alpha = toDoTitled(document, QStringLiteral("Alpha"));
    ToDo* bravo = toDoTitled(document, QStringLiteral("Bravo"));
    ToDo* charlie = toDoTitled(document, QStringLiteral("Charlie"));
    select(pane, alpha);
    // Measured after Alpha is selected, so the test does not depend on how many entries opening
    // the pane and the first selection leave behind. If the size is 2 here, it must be 4 after
    // Bravo and Charlie.
    const qsizetype start = pathOf(document)->functionPaneDescriptionsHistory().size();
    select(pane, bravo);
    select(pane, charlie);
    EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), start + 2);

    // Back updates the same pane in place and takes no snapshot of its own.
    struct Back {
        ToDo* shown;
        const char* title;
    };
    // Charlie is showing at the start, so the first step back leads to Bravo and the second to
    // Alpha.
    for (const Back& step : {Back{bravo, "Bravo"}, Back{alpha, "Alpha"}}) {
        SCOPED_TRACE(step.title);
        // The helper is given the pane so that it can tell an in-place update from a newly built
        // pane. Stopping on failure keeps the checks below from using a pane that may have been
        // replaced.
        ASSERT_TRUE(Support::goBackInPlace(document, pane));
        EXPECT_EQ(pane->selectedToDo(), step.shown);
        EXPECT_EQ(rootOf(pane), step.shown);
        EXPECT_TRUE(pane->functionPaneDescription()->displayTitle().endsWith(QLatin1String(step.title)));
    }
    // Bravo and Charlie now lie ahead. Had going back recorded entries of its own, this way
    // forward would be lost.
    EXPECT_TRUE(pathOf(document)->canGoForwardInHistory());

    // A description naming a deleted to-do is not taken in place.
    FunctionPaneDescriptionRef stale = FunctionPaneDescription::create(EditToDoSheetPane::PaneName, document->managedObjectContext());
    stale->setLocalFunctionPaneAttribute(EditToDoSheetPane::ToDoAttribute, Platform::toVariant(charlie));
    // Accepted while Charlie exists, so the refusal after the removal can only come from the
    // deletion.
    EXPECT_TRUE(pane->canUpdateWithFunctionPaneDescription(stale.get()));
    // Removes the to-do directly in the context, which bypasses the pane's question, so no alert
    // has to be expected.
    ContextAdditions::removeToDo(*document->managedObjectContext(), charlie);
    document->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(pane->canUpdateWithFunctionPaneDescription(stale.get()));
}

TEST_F(EditToDoSheetPaneTest, HandoffIsTakenOnlyForAToDoOfThisTree)
{
    MyDocument* document = openTreeWithOpenToDos(QStringLiteral("Handoff"), {"Alpha", "Bravo"});
    MyDocument* elsewhere = openTreeWithOpenToDos(QStringLiteral("Elsewhere"), {"Zulu"});
    ASSERT_TRUE(document && elsewhere);
    EditToDoSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ToDo* bravo = toDoTitled(document, QStringLiteral("Bravo"));
    ToDo* zulu = toDoTitled(elsewhere, QStringLiteral("Zulu"));
    // value(0) gives an empty reference when no person is found, and the assertion below then
    // reports it. The person is needed as an object of this same tree that is not a to-do.
    const ManagedObjectRef personRef =
        document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Person"))).value(0);
    auto* person = dynamic_cast<Person*>(personRef.get());
    ASSERT_TRUE(bravo && zulu && person);
    // Zulu has Alpha's number in its tree: only the store in the ID tells them apart.
    const QString foreignID = zulu->objectIDString();
    // Kept as a string because Bravo is deleted before its ID is used for the last time.
    const QString bravoID = bravo->objectIDString();

    // Three IDs cover the cases: a to-do of this tree, a to-do of another tree, and a person of
    // this tree.
    Support::expectHandoffCases<EditToDoSheetPane>(
        Support::recordHandoffCases(bravo->objectIDString(), foreignID, person->objectIDString()), EditToDoSheetPane::HandoffIDKey,
        document);
    // Even a valid ID is refused when there is no document to look it up in.
    EXPECT_FALSE(EditToDoSheetPane::canUpdateWithHandoffUserInformation({{EditToDoSheetPane::HandoffIDKey, bravo->objectIDString()}},
                                                                        nullptr));

    pane->updateWithHandoffUserInformation({{EditToDoSheetPane::HandoffIDKey, bravo->objectIDString()}});
    Testing::advance(0.5);
    EXPECT_EQ(pane->selectedToDo(), bravo);
    // Neither the foreign to-do nor the person may disturb the pane: Bravo stays selected, and the
    // pane goes on offering Bravo's ID for handoff.
    pane->updateWithHandoffUserInformation({{EditToDoSheetPane::HandoffIDKey, foreignID}});
    pane->updateWithHandoffUserInformation({{EditToDoSheetPane::HandoffIDKey, person->objectIDString()}});
    Testing::advance(0.5);
    EXPECT_EQ(pane->selectedToDo(), bravo);
    EXPECT_EQ(pane->handoffUserInformation(), (QVariantMap{{EditToDoSheetPane::HandoffIDKey, bravo->objectIDString()}}));

    // A deleted to-do is refused as well.
    ContextAdditions::removeToDo(*document->managedObjectContext(), bravo);
    document->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(EditToDoSheetPane::canUpdateWithHandoffUserInformation({{EditToDoSheetPane::HandoffIDKey, bravoID}}, document));
    // The other tree takes its own to-do.
    EXPECT_TRUE(EditToDoSheetPane::canUpdateWithHandoffUserInformation({{EditToDoSheetPane::HandoffIDKey, foreignID}}, elsewhere));
}

// With nothing to edit, the pane must have no selection, no handoff data and a disabled remove
// button. One press of the placeholder's button has to reverse all of this.
TEST_F(EditToDoSheetPaneTest, ATreeWithoutToDosShowsThePlaceholderWhoseButtonAddsOne)
{
    MyDocument* document = openTreeWithToDos(QStringLiteral("Empty"), {});
    ASSERT_TRUE(document);
    EditToDoSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->selectedToDo(), nullptr);
    EXPECT_TRUE(pane->handoffUserInformation().isEmpty());
    EXPECT_FALSE(pane->removeButton()->isEnabled());
    auto* placeholder = qobject_cast<BaseEditSheetViewPlaceholderView*>(pane->editSheetView()->currentPlaceholderView());
    ASSERT_TRUE(placeholder) << "the sheet shows the pane's placeholder";
    // Compared with the localized string, not with fixed words, so the test holds in any language.
    EXPECT_EQ(placeholder->placeholderText(),
              Platform::localizedString(QStringLiteral("_EditToDoSheet_NoToDoPresentMessage"), EditToDoSheetPane::StringsTable));
    ASSERT_TRUE(placeholder->button());
    EXPECT_EQ(placeholder->button()->title(),
              Platform::localizedString(QStringLiteral("_EditToDoSheet_CreateToDoButton"), EditToDoSheetPane::StringsTable));

    placeholder->button()->performClick();
    Testing::advance(0.5);
    EXPECT_EQ(toDoCount(document), 1);
    ASSERT_TRUE(pane->selectedToDo());
    EXPECT_EQ(rootOf(pane), pane->selectedToDo());
    EXPECT_EQ(pane->editSheetView()->currentPlaceholderView(), nullptr);
    // The line above looks at what the sheet is showing. This one asks the pane directly, which
    // must no longer supply a placeholder once a to-do exists.
    EXPECT_EQ(pane->placeholderViewForNoRootObject(), nullptr);
    EXPECT_TRUE(pane->removeButton()->isEnabled());
}
