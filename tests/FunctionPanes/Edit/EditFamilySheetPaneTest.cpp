/*
 * Drives the family pane of a real tree document through gtest: each test opens a tree of named
 * persons, builds families over them, opens the pane through the main window's functions list and
 * compares what its parts report. The family list's selection is the centre of it; the sheet's
 * root object, the path's description, the buttons and the handoff data are expected to follow it.
 * Changes to the selection or the page are given time with Testing::advance before the sheet is
 * read, while titles and redraw flags are read straight after a rename. Alerts are answered by the
 * scripted Testing::answerer, and one test swaps the history widget's class for a recorder. The
 * fixture holds references to the objects it hands out, so tests can work with plain pointers.
 */
#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/SharedSubViews/LargeFamiliesListWidget.h"
#include "Classes/SharedSubViews/PersonContextWidget.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPaneNoFamilyPlaceholderView.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_TitleContentView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Menu.h"

namespace EditFamilySheetPaneTestFile {

using Platform::ClassRegistry;
using Platform::FetchRequest;
using Platform::ManagedObjectRef;
using Platform::objectFromVariant;

// Fixture for the tests below. A test usually calls openTree, then makeFamily, then openPane, so
// that the pane already finds families when it comes up; the test without families skips the
// middle step on purpose.
class EditFamilySheetPaneTest : public TreeDocumentFixture {
protected:
    // The names the tests use, kept in the fixture (the tests' bodies see them).
    using ManagedObjectContext = Platform::ManagedObjectContext;
    using MenuItem = Platform::MenuItem;
    using UserDefaults = Platform::UserDefaults;
    using View = Platform::View;
    // Kept as plain int so that the delete cases can store them in one field in which 0 stands for
    // "no alert expected".
    static constexpr int AlertFirstButtonReturn = Platform::AlertFirstButtonReturn;
    static constexpr int AlertSecondButtonReturn = Platform::AlertSecondButtonReturn;

    // Tools and edit classes are registered beside the general ones, since openPane finds the pane
    // by its identifiers in the functions list and does not construct it itself.
    void registerPanes(ClassRegistry&) override
    {
        registerAllClasses();
        registerClassesToolsClasses();
        registerClassesEditClasses();
    }
    // The base set-up has to run first, as the controller is used right after it. The rest puts
    // every test on the same footing: no stored answer about delete alerts, and no question that
    // goes unnoticed.
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // The setting lives in the standard user defaults, which tests in one process share.
        // Without the removal, a test that stores true, as the delete tests do, would silence the
        // alert in the next one.
        UserDefaults::standardUserDefaults()->removeObjectForKey(EditFamilySheetPane::SuppressDeleteAlertKey);
        // A question that no test announced becomes a test failure carrying its text, so a case
        // that expects no alert needs no check of its own.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }

    // Selects the pane's entry in the functions list, as a user would. Returns null when the
    // category or the entry is missing, or when another pane is current afterwards, so callers
    // assert the result before using it.
    EditFamilySheetPane* openPane(MyDocument* document)
    {
        MainWindowFunctionsListCategory* category =
            document->mainWindowFunctionsList()->categoryForIdentifier(QStringLiteral("editCategory"));
        MainWindowFunctionsListItem* item = category ? category->itemForFunctionIdentifier(QStringLiteral("EditFamilySheet")) : nullptr;
        if (!item) return nullptr;
        document->mainWindowFunctionsList()->setSelectedItem(item, category);
        // Gives the switch of panes time to finish; the current pane is read only after that.
        Testing::advance(0.5);
        return currentPane(document);
    }

    // The cast gives null if the current pane is of another class, for example after the sheet has
    // opened a partner in the person pane.
    static EditFamilySheetPane* currentPane(MyDocument* document)
    {
        return qobject_cast<EditFamilySheetPane*>(document->pathPaneContainerController()->currentPaneController());
    }

    // The context holds fetched objects weakly: the fixture keeps what it hands out.
    Person* personNamed(MyDocument* document, const QString& first)
    {
        // The first person with that first name wins and null means there is none, so first names
        // should be unique within a test's tree. The match is on the first name alone, which is
        // why makeFamily may change last names freely.
        for (const ManagedObjectRef& object : document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Person"))))
            if (auto* person = dynamic_cast<Person*>(object.get()); person && person->firstName() == first) {
                held.append(object);
                return person;
            }
        return nullptr;
    }

    // A family of the named persons (either may be empty), the partners
    // getting the given last names.
    Family* makeFamily(MyDocument* document, const QString& man, const QString& manLast, const QString& woman = QString(),
                              const QString& womanLast = QString())
    {
        ManagedObjectContext* context = document->managedObjectContext();
        // The new family is put into the held list before anything else happens to it, so the
        // plain pointer returned below outlives this function's own reference.
        const BaseObjectRef made = ContextAdditions::createNewFamily(*context);
        held.append(ManagedObjectRef(made.get()));
        auto* family = dynamic_cast<Family*>(made.get());
        // An empty name skips the lookup and leaves the partner unset, which is how tests build
        // families with one parent. A name that is not in the tree has the same result, without a
        // failure here.
        if (Person* person = man.isEmpty() ? nullptr : personNamed(document, man)) {
            person->setLastName(manLast);
            family->setMan(person);
        }
        if (Person* person = woman.isEmpty() ? nullptr : personNamed(document, woman)) {
            person->setLastName(womanLast);
            family->setWoman(person);
        }
        // Has the context work off the creation and the partner changes now, so that they are not
        // still pending when the test opens the pane or makes its next change.
        context->processPendingChanges();
        return family;
    }

    // Null means either that there is no sheet or that its root object is not a family, which
    // covers the placeholder state too.
    static Family* rootOf(EditFamilySheetPane* pane)
    {
        return pane->editSheetView() ? objectFromVariant<Family>(pane->editSheetView()->currentRootObject()) : nullptr;
    }

    // Reads the family out of the path's description and not from the list or the sheet, so a test
    // can tell whether the description kept up with them.
    static Family* familyOfAttribute(EditFamilySheetPane* pane)
    {
        return objectFromVariant<Family>(
            pane->functionPaneDescription()->localFunctionPaneAttributes().value(EditFamilySheetPane::FamilyAttribute));
    }

    static FunctionPaneDescriptionsContainer* pathOf(MyDocument* document)
    {
        return document->pathPaneContainerController()->functionPaneDescriptionContainer();
    }

    // Mirror image of SetUp: the references to managed objects are dropped first, and only then
    // does the base class tear down what they came from.
    void TearDown() override
    {
        held.clear();
        TreeDocumentFixture::TearDown();
    }

    // Strong references to the families and persons handed out as plain pointers. A test may
    // therefore still ask a family whether it is deleted after the delete; entries stay until
    // TearDown.
    QList<ManagedObjectRef> held;

    // Collects the items of both pop-up buttons, skipping a button that is missing or has no menu.
    // Separators are left out because the tests validate the items as commands by their action.
    // The items still belong to their menus.
    static QList<MenuItem*> menuItems(EditFamilySheetPane* pane)
    {
        QList<MenuItem*> items;
        for (ButtonBarPopUpButton* button : {pane->furtherActionsButton(), pane->furtherViewsButton()})
            if (button && button->menu())
                for (MenuItem* item : button->menu()->items())
                    if (!item->isSeparatorItem()) items.append(item);
        return items;
    }
};

} // namespace EditFamilySheetPaneTestFile

using EditFamilySheetPaneTestFile::EditFamilySheetPaneTest;

// Walks through the ways a family can become the selected one (list, description, bar, sheet
// request) and checks after each that the sheet has followed.
TEST_F(EditFamilySheetPaneTest, TheListsSelectionIsTheSheetsFamilyAndThePathTitleFollowsThePartners)
{
    MyDocument* document = openTree(QStringLiteral("Selection"), {QStringLiteral("Anna"), QStringLiteral("Ben"),
                                                                  QStringLiteral("Carl"), QStringLiteral("Dora")});
    ASSERT_TRUE(document);
    // Two families with both partners set, so either one can play the part whose man and woman are
    // renamed further down.
    Family* miller = makeFamily(document, QStringLiteral("Ben"), QStringLiteral("Miller"), QStringLiteral("Anna"), QStringLiteral("Smith"));
    Family* berg = makeFamily(document, QStringLiteral("Carl"), QStringLiteral("Berg"), QStringLiteral("Dora"), QStringLiteral("Berg"));
    EditFamilySheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->familyList());
    ASSERT_TRUE(pane->editSheetView());
    // Whichever family the pane selected on opening. The test takes it as given and does not rely
    // on how the list sorts.
    Family* first = pane->selectedFamily();
    ASSERT_TRUE(first);
    EXPECT_EQ(rootOf(pane), first);
    EXPECT_EQ(pane->currentFamily(), first);
    EXPECT_EQ(pane->familyList()->externalProvidedSearchField(), pane->searchField());

    // Picking the one not shown makes sure that the next selection is a real change; selecting the
    // same family again would prove nothing.
    Family* other = first == miller ? berg : miller;
    // Taken before the selection so that the growth by exactly one entry can be checked.
    const qsizetype history = pathOf(document)->functionPaneDescriptionsHistory().size();
    pane->familyList()->setSelectedFamily(other);
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), other);
    EXPECT_EQ(pane->currentFamily(), other);
    EXPECT_EQ(pane->familyToUseForBottomBarButtons(), other);
    EXPECT_EQ(familyOfAttribute(pane), other);
    EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), history + 1) << "back returns to the family before";
    EXPECT_EQ(pane->handoffUserInformation().value(QStringLiteral("familyID")).toString(), other->objectIDString());
    // Asserted and not just expected, because the next line takes the first element of the list.
    ASSERT_EQ(pane->objectsToAddToToDo().size(), 1);
    EXPECT_EQ(pane->objectsToAddToToDo().first().get(), other);

    // The path's title names the family and follows both partners' names.
    EXPECT_TRUE(pane->functionPaneDescription()->displayTitle().endsWith(other->familyName()));
    auto* man = dynamic_cast<Person*>(other->man().get());
    auto* woman = dynamic_cast<Person*>(other->woman().get());
    ASSERT_TRUE(man && woman);
    // No time is advanced between a rename and the check of the title, so the title has to be up
    // to date as soon as the setter returns.
    man->setLastName(QStringLiteral("Hart"));
    EXPECT_TRUE(pane->functionPaneDescription()->displayTitle().contains(QStringLiteral("Hart")));
    woman->setLastName(QStringLiteral("Lind"));
    EXPECT_TRUE(pane->functionPaneDescription()->displayTitle().contains(QStringLiteral("Lind")));
    // Not the family shown before.
    auto* formerMan = dynamic_cast<Person*>(first->man().get());
    ASSERT_TRUE(formerMan);
    // This man belongs to the family shown earlier. If the pane still followed its former
    // partners, or took the title from them, his new name would turn up in the path.
    formerMan->setLastName(QStringLiteral("Formerly"));
    EXPECT_FALSE(pane->functionPaneDescription()->displayTitle().contains(QStringLiteral("Formerly")));

    // No selection while the tree has families keeps the sheet.
    pane->sectionedFamilyList(pane->familyList(), nullptr);
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), other);

    // Following a description selects its family without a snapshot.
    FunctionPaneDescriptionRef description = FunctionPaneDescription::create(EditFamilySheetPane::PaneName, document->managedObjectContext());
    description->setLocalFunctionPaneAttribute(EditFamilySheetPane::FamilyAttribute, Platform::toVariant(first));
    ASSERT_TRUE(pane->canUpdateWithFunctionPaneDescription(description.get()));
    // Unlike the list selection above, which added one entry, following a description must leave
    // the history at this size; otherwise moving along the path would keep lengthening it.
    const qsizetype before = pathOf(document)->functionPaneDescriptionsHistory().size();
    pane->updateWithFunctionPaneDescription(description.get());
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), first);
    EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), before);

    // The bars select a family with the rectangle its page grows out of.
    auto* host = dynamic_cast<EditFamilySheetPaneBarHost*>(pane);
    ASSERT_TRUE(host);
    const QRectF tile(40, 10, 120, 60);
    // The rectangle is checked before time advances: by the end of the call the sheet already has
    // it, and the pane's own copy is empty again, so a later selection cannot reuse it.
    host->selectFamily(other, tile);
    EXPECT_EQ(pane->editSheetView()->scrollRectPlaceholderAnimationStartRect(), tile);
    EXPECT_EQ(pane->rectForEditSheetAnimation(), QRectF()) << "used once";
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), other);
    // An empty rectangle is allowed too and selects the family just the same.
    host->selectFamily(first, QRectF());
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), first);

    // The sheet's requests: select a family, open a partner in its own pane.
    pane->editSheetViewRequestsSelectionOfObjct(pane->editSheetView(), Platform::toVariant(other));
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), other);
    // Kept for last because it replaces the current pane by the person's; the result is therefore
    // read from the container and not through the family pane.
    pane->editSheetViewRequestsEditForObject(pane->editSheetView(), Platform::toVariant(man));
    Testing::advance(0.5);
    EXPECT_EQ(document->pathPaneContainerController()->currentPaneController()->functionPaneDescription()->functionPaneName(),
              QStringLiteral("EditPersonSheetPane"));
}

// Covers the empty state from both sides: how the pane behaves with no family at all, and how it
// leaves that state by the placeholder's button and returns to it by undo.
TEST_F(EditFamilySheetPaneTest, ATreeWithoutFamiliesOffersItsFirstFamily)
{
    MyDocument* document = openTree(QStringLiteral("NoFamilies"), {QStringLiteral("Anna")});
    ASSERT_TRUE(document);
    EditFamilySheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->selectedFamily(), nullptr);
    EXPECT_EQ(pane->handoffUserInformation(), QVariantMap());
    EXPECT_TRUE(pane->objectsToAddToToDo().isEmpty());
    // The cast gives both list elements the same pointer type, which the braced list needs for its
    // type to be deduced.
    for (ButtonBarButton* button : {pane->showPersonContextWidgetButton(), static_cast<ButtonBarButton*>(pane->furtherViewsButton())}) {
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->isEnabled());
    }
    // Stays enabled in contrast to the two buttons above, as a command that needs no selection,
    // such as adding a family, must remain within reach.
    EXPECT_TRUE(pane->furtherActionsButton()->isEnabled());

    // The sheet shows the placeholder; its button creates the first family.
    auto* placeholder = qobject_cast<EditFamilySheetPaneNoFamilyPlaceholderView*>(pane->editSheetView()->currentPlaceholderView());
    ASSERT_TRUE(placeholder);
    EXPECT_FALSE(placeholder->placeholderText().isEmpty());
    EXPECT_NE(placeholder->placeholderText(), QStringLiteral("_EditFamilySheet_NoFamilyPresentMessage")) << "a text of the table";
    Platform::Button* button = placeholder->button();
    ASSERT_TRUE(button);
    EXPECT_FALSE(button->title().isEmpty());
    // Target and action are checked before the click because they are what connects the button to
    // the pane; the click below then goes through that same route.
    EXPECT_EQ(button->target(), pane);
    EXPECT_EQ(button->action(), QStringLiteral("createFirstFamily:"));

    button->performClick();
    Testing::advance(0.5);
    ManagedObjectContext* context = document->managedObjectContext();
    EXPECT_EQ(ContextAdditions::familyCountInContext(*context), 1);
    Family* created = pane->selectedFamily();
    ASSERT_TRUE(created);
    EXPECT_EQ(rootOf(pane), created);
    EXPECT_EQ(pane->rectForEditSheetAnimation(), QRectF()) << "reset after the rebuild";
    // The pane offers a placeholder only while the tree has no family. The unique_ptr takes over
    // whatever is returned, so a view handed back by mistake would fail the check without leaking.
    EXPECT_EQ(std::unique_ptr<View>(pane->placeholderViewForNoRootObject()), nullptr);
    EXPECT_TRUE(pane->furtherViewsButton()->isEnabled());
    EXPECT_TRUE(pane->showPersonContextWidgetButton()->isEnabled());

    // A family without names: the bare pane name in the path, its object description as title.
    EXPECT_EQ(EditFamilySheetPane::displayNameWithDescription(pane->functionPaneDescription()),
              EditFamilySheetPane::displayNameWithDescription(nullptr));
    EditSheetViewContentView* page = pane->editSheetView()->currentContentView();
    ASSERT_TRUE(page);
    // Looks the section up by its class name; a missing section and one of another type both come
    // out as null and stop at the assertion.
    auto* title = qobject_cast<EditFamilySheetPane_TitleContentView*>(page->subViewWithClass(QStringLiteral("EditFamilySheetPane_TitleContentView")));
    ASSERT_TRUE(title);
    // The new family has no partners to take a name from, so the title uses the general
    // description of the object.
    EXPECT_EQ(title->title(), created->objectDescription());

    // Creating is one undo step; undone, the placeholder is back.
    document->undoManager()->undo();
    Testing::advance(0.5);
    EXPECT_EQ(ContextAdditions::familyCountInContext(*context), 0);
    EXPECT_TRUE(qobject_cast<EditFamilySheetPaneNoFamilyPlaceholderView*>(pane->editSheetView()->currentPlaceholderView()));
}

// Checks each command of both menus twice, with a family selected and with none, and then runs the
// one command that works without a selection.
TEST_F(EditFamilySheetPaneTest, MenuCommandsAreEnabledByTheSelection)
{
    MyDocument* document = openTree(QStringLiteral("Menus"), {QStringLiteral("Anna"), QStringLiteral("Ben")});
    ASSERT_TRUE(document);
    makeFamily(document, QStringLiteral("Ben"), QStringLiteral("Miller"), QStringLiteral("Anna"), QStringLiteral("Smith"));
    EditFamilySheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ASSERT_TRUE(pane->selectedFamily());
    // The same item pointers are used before and after the selection is cleared, so the two rounds
    // differ in the selection alone.
    const QList<MenuItem*> items = menuItems(pane);
    QStringList actions;
    for (MenuItem* item : items) actions << item->action();
    // These assertions guard the loops below: with empty menus the loops would run over nothing
    // and pass.
    ASSERT_TRUE(actions.contains(QStringLiteral("addFamily:")));
    ASSERT_TRUE(actions.contains(QStringLiteral("deleteFamily:")));
    ASSERT_TRUE(actions.contains(QStringLiteral("createFamilyGroupReport:")));
    for (MenuItem* item : items) EXPECT_TRUE(pane->validateMenuItem(item)) << item->action().toStdString();

    pane->familyList()->setSelectedFamily(nullptr);
    ASSERT_EQ(pane->selectedFamily(), nullptr);
    // The expected value is the comparison itself: addFamily: has to validate as true, while
    // deleteFamily: and createFamilyGroupReport: compare unequal and have to validate as false.
    for (MenuItem* item : items)
        EXPECT_EQ(pane->validateMenuItem(item), item->action() == QLatin1String("addFamily:")) << item->action().toStdString();

    // Adding selects the new, empty family; one undo takes it away again.
    ManagedObjectContext* context = document->managedObjectContext();
    // Called while nothing is selected. The count goes from one family to two here, and back to
    // one with the undo below.
    pane->addFamily(nullptr);
    Testing::advance(0.5);
    Family* added = pane->selectedFamily();
    ASSERT_TRUE(added);
    EXPECT_TRUE(added->isEmpty());
    EXPECT_EQ(rootOf(pane), added);
    EXPECT_EQ(ContextAdditions::familyCountInContext(*context), 2);
    document->undoManager()->undo();
    Testing::advance(0.5);
    EXPECT_EQ(ContextAdditions::familyCountInContext(*context), 1);
}

// Runs the delete command through a table whose rows build on one another: the suppress setting
// and the remaining families carry over from row to row, so the order of the rows matters.
TEST_F(EditFamilySheetPaneTest, DeletingAsksUnlessSuppressedAndEveryAnswerStoresTheBox)
{
    // One delete attempt: how the setting and the scripted answer are prepared, and what must hold
    // afterwards. The text in what is used for the trace of a failing row.
    struct Case {
        const char* what;
        int family;                // index into the families below; Anna's (0) stays
        // Chooses the way in: the family list's own delete command or the pane's. Both have to
        // respect the same setting.
        bool fromList;
        bool unsuppressedBefore;   // else as the case before left it
        int answer;                // 0: no alert expected
        // Whether the alert's suppress box gets ticked before the answer. The tick has to be
        // stored even if the delete is cancelled.
        bool tickBox;
        bool deleted;
        bool suppressedAfter;
    };
    // Starting from five families the count runs 4, 4, 3, 2, 1: the second row cancels, so the
    // third can delete the same family. That third row sees no alert because the cancelled one
    // stored its tick; the fourth resets the setting and ticks again, which the fifth then relies
    // on.
    const Case cases[] = {
        {"confirmed", 1, false, true, AlertFirstButtonReturn, false, true, false},
        {"cancelled with the box", 2, false, false, AlertSecondButtonReturn, true, false, true},
        {"no question after the cancelled tick, from the list", 2, true, false, 0, false, true, true},
        {"confirmed with the box, from the list", 3, true, true, AlertFirstButtonReturn, true, true, true},
        {"suppressed", 4, false, false, 0, false, true, true},
    };
    MyDocument* document = openTree(QStringLiteral("Deleting"), {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo"),
                                                               QStringLiteral("Dirk"), QStringLiteral("Emma")});
    ASSERT_TRUE(document);
    QList<Family*> families;
    // The order of the names fixes the indices used in the table. Every family gets just a man,
    // with a last name made from his first, such as "Benson", so the alert's text can be matched
    // to one family.
    for (const char* name : {"Anna", "Ben", "Cleo", "Dirk", "Emma"})
        families << makeFamily(document, QLatin1String(name), QLatin1String(name) + QStringLiteral("son"));
    EditFamilySheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ManagedObjectContext* context = document->managedObjectContext();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only rows that ask for it reset the setting; the others test what the row before has
        // stored.
        if (c.unsuppressedBefore) UserDefaults::standardUserDefaults()->setBool(false, EditFamilySheetPane::SuppressDeleteAlertKey);
        Family* family = families.at(c.family);
        pane->familyList()->setSelectedFamily(family);
        Testing::advance(0.5);
        // Makes sure the delete acts on the intended family, since a wrong one would still give
        // the right count.
        ASSERT_EQ(rootOf(pane), family);
        const qint64 before = ContextAdditions::familyCountInContext(*context);
        // The answer has to be queued before the command runs. With 0 nothing is queued, and an
        // alert that appears all the same ends in the handler set by SetUp.
        if (c.answer) Testing::answerer().expectAlert(c.answer, family->familyName(), c.tickBox);
        if (c.fromList)
            pane->familyList()->deleteFamily(nullptr);
        else
            pane->deleteFamily(nullptr);
        Testing::advance(0.5);
        // Shows that a queued answer was really used up, meaning that the alert did appear.
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
        EXPECT_EQ(ContextAdditions::familyCountInContext(*context), c.deleted ? before - 1 : before);
        // The pointer can still be read after the delete because the fixture holds a reference to
        // the family.
        EXPECT_EQ(family->isDeleted(), c.deleted);
        EXPECT_EQ(UserDefaults::standardUserDefaults()->boolForKey(EditFamilySheetPane::SuppressDeleteAlertKey), c.suppressedAfter);
        if (c.deleted) {
            EXPECT_NE(rootOf(pane), family);
        }
    }

    // The last delete is one undo step: the family is back with its partner.
    const qint64 count = ContextAdditions::familyCountInContext(*context);
    // A single undo has to bring the count from one back to two. If the delete were spread over
    // several undo steps, the family or its link to the partner would still be missing.
    document->undoManager()->undo();
    Testing::advance(0.5);
    EXPECT_EQ(ContextAdditions::familyCountInContext(*context), count + 1);
    // Emma's family was the one deleted in the last row. Finding it through her shows that the
    // link to the partner was restored along with the family.
    EXPECT_EQ(PersonRelatives::familiesWithPersonAsParent(personNamed(document, QStringLiteral("Emma"))).size(), 1);
}

// The reverse way into the empty state: the pane has shown a family and must let go of it in the
// sheet, in the path's description and in its buttons.
TEST_F(EditFamilySheetPaneTest, DeletingTheLastFamilyShowsThePlaceholder)
{
    MyDocument* document = openTree(QStringLiteral("LastFamily"), {QStringLiteral("Anna")});
    ASSERT_TRUE(document);
    makeFamily(document, QString(), QString(), QStringLiteral("Anna"), QStringLiteral("Smith"));
    EditFamilySheetPane* pane = openPane(document);
    ASSERT_TRUE(pane && pane->selectedFamily());
    // Skips the question, which is not the subject here; an alert without a queued answer would
    // fail the test.
    UserDefaults::standardUserDefaults()->setBool(true, EditFamilySheetPane::SuppressDeleteAlertKey);
    pane->deleteFamily(nullptr);
    Testing::advance(0.5);
    EXPECT_EQ(ContextAdditions::familyCountInContext(*document->managedObjectContext()), 0);
    EXPECT_EQ(rootOf(pane), nullptr);
    // The description must drop the family as well, or the path would go on pointing at a deleted
    // object.
    EXPECT_EQ(familyOfAttribute(pane), nullptr);
    EXPECT_TRUE(qobject_cast<EditFamilySheetPaneNoFamilyPlaceholderView*>(pane->editSheetView()->currentPlaceholderView()));
    EXPECT_FALSE(pane->furtherViewsButton()->isEnabled());
}

// Handoff data comes in as a map holding an ID string. The test checks which IDs are accepted,
// that applying one selects its family, and that a deleted family is refused by handoff and
// description alike.
TEST_F(EditFamilySheetPaneTest, HandoffIsTakenOnlyForAFamilyOfThisTree)
{
    MyDocument* document = openTree(QStringLiteral("Handoff"), {QStringLiteral("Anna"), QStringLiteral("Ben")});
    // A second open document supplies an ID that is well formed and names a real family, only not
    // one of the tree asked about.
    MyDocument* elsewhere = openTree(QStringLiteral("Elsewhere"), {QStringLiteral("Zora")});
    ASSERT_TRUE(document && elsewhere);
    Family* first = makeFamily(document, QStringLiteral("Ben"), QStringLiteral("Miller"));
    Family* second = makeFamily(document, QString(), QString(), QStringLiteral("Anna"), QStringLiteral("Smith"));
    Family* foreign = makeFamily(elsewhere, QString(), QString(), QStringLiteral("Zora"), QStringLiteral("Kahn"));
    EditFamilySheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);

    struct Case {
        const char* what;
        QString id;
        bool taken;
    };
    // The refused IDs fail at different points: two are no IDs at all, one leads to an object of
    // this tree that is no family, and one belongs to another document.
    const Case cases[] = {
        {"a family of this tree", second->objectIDString(), true},
        {"garbage", QStringLiteral("not an id"), false},
        {"empty", QString(), false},
        {"a person", personNamed(document, QStringLiteral("Anna"))->objectIDString(), false},
        {"a family of another tree", foreign->objectIDString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each row, so that a message logged for an earlier refusal cannot count for
        // this one.
        Testing::clearCapturedLog();
        const QVariantMap info = {{QStringLiteral("familyID"), c.id}};
        EXPECT_EQ(EditFamilySheetPane::canUpdateWithHandoffUserInformation(info, document), c.taken);
        // The log message has to appear exactly when the data is refused, so an accepted ID must
        // stay silent.
        EXPECT_EQ(Testing::logContains(QStringLiteral("Ignoring Handoff")), !c.taken);
    }
    // Even a valid ID is refused when there is no document to look it up in.
    EXPECT_FALSE(EditFamilySheetPane::canUpdateWithHandoffUserInformation({{QStringLiteral("familyID"), second->objectIDString()}}, nullptr));

    // Starts from the first family so that the move to the second one is visible.
    pane->familyList()->setSelectedFamily(first);
    pane->updateWithHandoffUserInformation({{QStringLiteral("familyID"), second->objectIDString()}});
    Testing::advance(0.5);
    EXPECT_EQ(pane->selectedFamily(), second);
    EXPECT_EQ(rootOf(pane), second);
    // An unknown ID leaves the selection as it is and does not clear it.
    pane->updateWithHandoffUserInformation({{QStringLiteral("familyID"), QStringLiteral("bogus")}});
    EXPECT_EQ(pane->selectedFamily(), second);
    // A deleted family is not found (and its description is no longer valid).
    FunctionPaneDescriptionRef description = FunctionPaneDescription::create(EditFamilySheetPane::PaneName, document->managedObjectContext());
    // The description is built while the family is alive and checked again after the delete, so
    // the same object goes from valid to invalid.
    description->setLocalFunctionPaneAttribute(EditFamilySheetPane::FamilyAttribute, Platform::toVariant(first));
    EXPECT_TRUE(EditFamilySheetPane::isPaneValidForFunctionPaneDescription(description.get()));
    // Read before the delete, because the check afterwards needs the ID that the family had while
    // it existed.
    const QString firstID = first->objectIDString();
    // Removes the family through the model and not by the pane's command, so no alert comes into
    // play.
    ContextAdditions::removeFamily(*document->managedObjectContext(), first);
    document->managedObjectContext()->processPendingChanges();
    EXPECT_FALSE(EditFamilySheetPane::canUpdateWithHandoffUserInformation({{QStringLiteral("familyID"), firstID}}, document));
    EXPECT_FALSE(EditFamilySheetPane::isPaneValidForFunctionPaneDescription(description.get()));
    EXPECT_FALSE(pane->canUpdateWithFunctionPaneDescription(description.get()));
}

// Compares two checks on the same descriptions: the static one, which judges the family attribute,
// and the pane's own, which also looks at the pane name.
TEST_F(EditFamilySheetPaneTest, DescriptionsAreValidOnlyForALiveFamily)
{
    MyDocument* document = openTree(QStringLiteral("Valid"), {QStringLiteral("Anna")});
    ASSERT_TRUE(document);
    Family* family = makeFamily(document, QString(), QString(), QStringLiteral("Anna"), QStringLiteral("Smith"));
    EditFamilySheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    struct Case {
        const char* what;
        QString paneName;
        QVariant object;
        bool valid;
    };
    // The last row separates the two checks: its attribute holds a live family, so the static
    // check accepts it, but the pane refuses to update because the description is meant for
    // another pane.
    const Case cases[] = {
        {"a family", EditFamilySheetPane::PaneName, Platform::toVariant(family), true},
        {"nothing", EditFamilySheetPane::PaneName, QVariant(), false},
        {"a person", EditFamilySheetPane::PaneName, Platform::toVariant(personNamed(document, QStringLiteral("Anna"))), false},
        {"another pane's description", QStringLiteral("EditPersonSheetPane"), Platform::toVariant(family), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FunctionPaneDescriptionRef description = FunctionPaneDescription::create(c.paneName, document->managedObjectContext());
        description->setLocalFunctionPaneAttribute(EditFamilySheetPane::FamilyAttribute, c.object);
        EXPECT_EQ(EditFamilySheetPane::isPaneValidForFunctionPaneDescription(description.get()), c.valid);
        EXPECT_EQ(pane->canUpdateWithFunctionPaneDescription(description.get()), c.valid && c.paneName == EditFamilySheetPane::PaneName);
    }
    // The leading blank is part of the check: the family's name is appended to the pane's name as
    // a word of its own.
    EXPECT_TRUE(EditFamilySheetPane::displayNameWithDescription(pane->functionPaneDescription()).endsWith(QStringLiteral(" Smith")));
}

// Looks at the page built for one family: its title section, the order and width of the sections
// after it, and how the title reacts when a partner changes.
TEST_F(EditFamilySheetPaneTest, TheTitleSectionNamesTheFamilyAndRedrawsWhenAPartnerIsRenamed)
{
    MyDocument* document = openTree(QStringLiteral("Title"), {QStringLiteral("Anna"), QStringLiteral("Ben")});
    ASSERT_TRUE(document);
    Family* family = makeFamily(document, QStringLiteral("Ben"), QStringLiteral("Miller"), QStringLiteral("Anna"), QStringLiteral("Smith"));
    EditFamilySheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ASSERT_EQ(rootOf(pane), family);
    EditSheetViewContentView* page = pane->editSheetView()->currentContentView();
    ASSERT_TRUE(page);
    // Must hold before first() is called on the list below.
    ASSERT_FALSE(page->contentSubViews().isEmpty());
    auto* title = qobject_cast<EditFamilySheetPane_TitleContentView*>(page->contentSubViews().first());
    ASSERT_TRUE(title) << "the title comes first";
    EXPECT_EQ(title->family(), family);
    EXPECT_EQ(title->title(), family->familyName());
    EXPECT_TRUE(title->title().contains(QStringLiteral("Miller")));
    EXPECT_EQ(title->objectToBookmark().get(), family);
    EXPECT_EQ(title->objectForMedia().get(), family);
    EXPECT_TRUE(title->subTitle().isEmpty());
    // The shared sections follow in their order; media takes 0.6 of a row at any width.
    QStringList order;
    for (BaseEditSheetContentSubView* section : page->contentSubViews()) order << section->className();
    const QStringList shared = {QStringLiteral("SharedEditSheetContentSubView_LabelsContentView"),
                                QStringLiteral("SharedEditSheetContentSubView_MediaContentView"),
                                QStringLiteral("SharedEditSheetContentSubView_NotesContentView"),
                                QStringLiteral("SharedEditSheetContentSubView_SourcesContentView")};
    // Compares neighbours by their position and not the whole list, so other sections may stand
    // between the shared ones.
    for (qsizetype k = 1; k < shared.size(); ++k) {
        ASSERT_TRUE(order.contains(shared.at(k))) << shared.at(k).toStdString();
        EXPECT_LT(order.indexOf(shared.at(k - 1)), order.indexOf(shared.at(k)));
    }
    BaseEditSheetContentSubView* media = page->subViewWithClass(QStringLiteral("SharedEditSheetContentSubView_MediaContentView"));
    BaseEditSheetContentSubView* notes = page->subViewWithClass(QStringLiteral("SharedEditSheetContentSubView_NotesContentView"));
    ASSERT_TRUE(media && notes);
    // One narrow and one wide page. Media must give 0.6 on both, whereas notes is the counterpart
    // without a special rule: the page passes on what that section itself answers for the width.
    for (qint64 width : {300, 900}) {
        EXPECT_FLOAT_EQ(page->percentageWithForContentSubView(media, width), 0.6f);
        EXPECT_FLOAT_EQ(page->percentageWithForContentSubView(notes, width), notes->percentageOfContentViewWidth(width));
    }

    auto* ben = dynamic_cast<Person*>(family->man().get());
    auto* anna = dynamic_cast<Person*>(family->woman().get());
    ASSERT_TRUE(ben && anna);
    for (Person* partner : {ben, anna}) {
        SCOPED_TRACE(partner->firstName().toStdString());
        // The flag is cleared before each rename, so it can only be set again by this partner's
        // change and not by the first drawing or the other partner.
        title->setNeedsDisplay(false);
        // Appending a letter makes sure the name really differs, as "Ben" becomes "Benx"; the flag
        // is checked at once, without advancing time.
        partner->setFirstName(partner->firstName() + QStringLiteral("x"));
        EXPECT_TRUE(title->needsDisplay());
    }
    ben->setLastName(QStringLiteral("Hart"));
    EXPECT_TRUE(title->title().contains(QStringLiteral("Hart")));

    // A section made for a root object that is no family has no title.
    EditFamilySheetPane_TitleContentView loose;
    // Built without any root object, so the section has to cope with having no family when asked
    // for its title or its bookmark object.
    EXPECT_TRUE(loose.title().isEmpty());
    EXPECT_FALSE(loose.objectToBookmark());
}

namespace EditFamilySheetPaneTestFile {

// Records what the pane asks of the history widget.
struct HistoryRequest {
    // Not owned, just kept for comparison. It stays null until a request has been recorded, so a
    // request that never came cannot match the family.
    Platform::ManagedObject* object = nullptr;
    QDateTime start;
    QDateTime end;
    QObject* pane = nullptr;
};

// The one record shared by the recorder and the test. The widget class is registered by type and
// its creation method is const, so neither a member nor a handle on the instance would serve. It
// keeps its value until the next request overwrites it.
HistoryRequest& lastHistoryRequest()
{
    static HistoryRequest request;
    return request;
}

// Takes the place of the history widget's class and inherits its constructors, so it can be
// registered in the same way.
class RecordingHistoryWidgetClass : public HistoryWidgetClass {
public:
    using HistoryWidgetClass::HistoryWidgetClass;
    // Stores the arguments and returns null, so no widget is created and the test sees just what
    // the pane asked for.
    BaseFloatingWidget* createWithObjectForHistory(Platform::ManagedObject* object, const QDateTime& start, const QDateTime& end,
                                                   QObject* pane) const override
    {
        lastHistoryRequest() = {object, start, end, pane};
        return nullptr;
    }
};

} // namespace EditFamilySheetPaneTestFile

// Each widget is opened from its button's command, and its choice is then reported by calling the
// pane's callback directly, without simulated clicks inside the widget.
TEST_F(EditFamilySheetPaneTest, TheWidgetsWorkOnTheSelectedFamilyAndSelectWhatIsChosenInThem)
{
    // Registered under the name of the history widget before the tree and the pane are opened;
    // from then on a request for that widget ends in the recorder.
    Platform::ClassRegistry::shared().registerClass<EditFamilySheetPaneTestFile::RecordingHistoryWidgetClass>(
        QStringLiteral("HistoryWidget"), QStringLiteral("BaseFloatingWidget"));
    MyDocument* document = openTree(QStringLiteral("Widgets"), {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Carl"),
                                                                QStringLiteral("Dora")});
    ASSERT_TRUE(document);
    Family* miller = makeFamily(document, QStringLiteral("Ben"), QStringLiteral("Miller"), QStringLiteral("Anna"), QStringLiteral("Smith"));
    // Carl is passed as the second partner and has no man beside him, so choosing him later shows
    // that a person's family is found from that place too.
    Family* berg = makeFamily(document, QString(), QString(), QStringLiteral("Carl"), QStringLiteral("Berg"));
    Person* ben = personNamed(document, QStringLiteral("Ben"));
    Person* anna = personNamed(document, QStringLiteral("Anna"));
    Person* carl = personNamed(document, QStringLiteral("Carl"));
    Person* dora = personNamed(document, QStringLiteral("Dora"));
    // The man has the earlier birth (1948 against 1950) and the woman the later death (2010
    // against 2001), so the expected span takes one end from each partner.
    PersonDates::setBirthDate(anna, QStringLiteral("1950"));
    PersonDates::setBirthDate(ben, QStringLiteral("1948"));
    PersonDates::setDeathDate(ben, QStringLiteral("2001"));
    PersonDates::setDeathDate(anna, QStringLiteral("2010"));
    EditFamilySheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    // Selected explicitly because the pane may have opened on the other family.
    pane->familyList()->setSelectedFamily(miller);
    Testing::advance(0.5);

    // History: the family with the man's birth and the woman's death as the age span.
    ASSERT_TRUE(pane->showHistoryWidgetButton());
    pane->openHistoryWidget(pane->showHistoryWidgetButton());
    const EditFamilySheetPaneTestFile::HistoryRequest request = EditFamilySheetPaneTestFile::lastHistoryRequest();
    EXPECT_EQ(request.object, miller);
    EXPECT_EQ(request.pane, pane);
    EXPECT_EQ(request.start.date().year(), 1948);
    EXPECT_EQ(request.end.date().year(), 2010);

    // The person context opens on the family's man; a click selects a person's family.
    pane->openPersonContextWidget(pane->showPersonContextWidgetButton());
    Testing::advance(0.5);
    auto* context = qobject_cast<PersonContextWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(context);
    EXPECT_EQ(context->person(), ben);
    // Carl is not in the family now shown, so the choice has to move the selection from Miller to
    // Berg.
    pane->personContextWidgetDidSelectPerson(context, carl);
    Testing::advance(0.5);
    EXPECT_EQ(pane->selectedFamily(), berg);
    EXPECT_EQ(rootOf(pane), berg);
    pane->personContextWidgetDidSelectPerson(nullptr, dora);   // no family: the selection stays
    EXPECT_EQ(pane->selectedFamily(), berg);

    // The large list opens with the selected family and selects what is chosen in it.
    pane->openLargeFamiliesListWidget(pane->showLargeFamiliesListButton());
    Testing::advance(0.5);
    auto* list = qobject_cast<LargeFamiliesListWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->largeFamiliesListWidgetDelegate(), pane);
    // The selection is on Berg at this point, so choosing Miller in the large list is a visible
    // change.
    pane->largeFamiliesListWidget(list, miller);
    Testing::advance(0.5);
    EXPECT_EQ(pane->selectedFamily(), miller);
    // Null, as when nothing is chosen in the list, must not clear the pane's selection.
    pane->largeFamiliesListWidget(list, nullptr);
    EXPECT_EQ(pane->selectedFamily(), miller);
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Testing::advance(0.5);
}
