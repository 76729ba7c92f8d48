/*
 * Tests the two border bars of the family edit sheet, one with the partners' parents and one with
 * the children. The tests build people and families in the fixture's context, make a bar for one
 * family and trigger its handlers or menu items directly. The results show in the model or in
 * RecordingPane, which acts as the sheet's delegate and the bars' host and records what it is
 * asked for. Bars learn of model changes when the context processes its pending changes. Tests of
 * undo first settle and clear the undo manager, so that one undo matches one action.
 */
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPaneBarHost.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_ChildsBorderBarView.h"
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_ParentsBorderBarView.h"
#include "Classes/FunctionPanes/Edit/PersonEditWidget.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/PersonSelectionWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "OrvantaCore/TreeFixture.h"

namespace EditFamilySheetPaneBarsTestFile {

using Platform::ManagedObjectRef;
using Platform::Menu;
using Platform::MenuItem;
using ParentsBar = EditFamilySheetPane_ParentsBorderBarView;
using ChildsBar = EditFamilySheetPane_ChildsBorderBarView;
using Tile = PersonConnectionBorderBarViewSubView;
using AddTile = PlaceholderPersonConnectionBorderBarViewSubView;

// The defaults key is taken from the bar itself, so that the tests switch the same setting the bar
// reads when it names a new child.
const QString LastNamesKey = EditFamilySheetPane_ChildsBorderBarView::AddLastNamesKey;

// Expected texts come from the pane's own string table, so the checks hold in whatever language
// the tests run.
QString paneText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("EditFamilySheetPane"));
}

// The family pane as the bars see it: the sheet's delegate (counting the
// bars it is asked for, recording edit requests) and the host that selects
// families.
class RecordingPane : public QObject, public EditSheetViewDelegate, public EditFamilySheetPaneBarHost {
    Q_OBJECT
public:
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {}; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override
    {
        // Only requests for the top bar are counted, so one replacement of the sheet's bars adds
        // one and not two. The null answer means that no new bar is made here, and a test goes on
        // with the bar it created.
        ++barsAsked;
        return nullptr;
    }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Not an override but a method invoked by name, so the compiler does not notice when its
    // signature drifts from what the caller expects. The object comes wrapped in a variant and has
    // to be unwrapped before it is compared.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject*, QVariant object) { editRequests.append(object); }
    // Records the request and does nothing else: the sheet does not move to the other family, so a
    // test can go on clicking in the same bar.
    void selectFamily(Family* family, const QRectF& rectInSheet) override
    {
        selected.append(family);
        selectedRects.append(rectInSheet);
    }

    int barsAsked = 0;
    QVariantList editRequests;
    QList<Family*> selected;
    QList<QRectF> selectedRects;
};

// Holds the window, sheet and undo manager that the bars need, and builders for people and
// families. The builders return plain pointers, so the objects rely on the context to keep them
// and must not be used after TearDown has released it.
class EditFamilySheetPaneBarsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        registerClassesEditClasses();
        StandardUserDefaults::setStandardUserDefaults();
        Platform::UserDefaults::standardUserDefaults()->setBool(false, QStringLiteral("EditSheetView_AnimationsEnabled"));
        // Turns a question or alert that no test has prepared for into a failure. This is what
        // lets the delete test claim that nothing is asked.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        // Puts the pointer far outside the window, so that the real mouse position cannot hover
        // over a tile and change what a test sees. TearDown gives the real position back.
        Platform::View::setCursorPositionForTesting(QPoint(-10000, -10000));
        // The context gets a pointer to a member of the fixture, which is why TearDown has to take
        // it away again before the context goes.
        context->setUndoManager(&undo);
        window = std::make_unique<Platform::Window>(QSizeF(900, 600));
        // The fixture keeps a plain pointer and does not delete the sheet itself; the sheet
        // becomes the window's content, and the pointer is not to be used once the window is
        // reset.
        sheet = new EditSheetView(QRectF(0, 0, 900, 600));
        window->setContentView(sheet);
        window->makeKeyAndOrderFront();
        sheet->setEditSheetViewDelegate(&pane);
    }

    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        // The bars go before the window, because they were created with the sheet and some tests
        // also add them to it as subviews, while the vector still owns them.
        bars.clear();
        window.reset();
        Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(LastNamesKey);
        Platform::View::setCursorPositionForTesting(std::nullopt);
        // The undo manager lives on as a member until the fixture is destroyed. Detaching it first
        // keeps the end of the context from recording anything there.
        context->setUndoManager(nullptr);
        context.reset();
    }

    // Empty names are left unset instead of being stored as empty text, so a person without a last
    // name really has none when the naming rules for children are tested.
    Person* person(const QString& first, bool female, const QString& last = {}, const QString& married = {})
    {
        auto* p = dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get());
        p->setFirstName(first);
        p->setIsFemale(female);
        if (!last.isEmpty()) p->setLastName(last);
        if (!married.isEmpty()) p->setMarriedName(married);
        return p;
    }

    // A null man or woman leaves that place empty, which is how the tests get missing parents and
    // partners. Processing the changes at the end lets the links settle before a bar reads them.
    Family* family(Person* man, Person* woman, const QList<Person*>& children = {})
    {
        auto* f = dynamic_cast<Family*>(ContextAdditions::createNewFamily(*context).get());
        if (man) f->setMan(man);
        if (woman) f->setWoman(woman);
        for (Person* child : children) f->addChildToFamily(child);
        context->processPendingChanges();
        return f;
    }

    // Adds a birth event with the given date. Nothing is processed here, so the caller has to
    // settle before it makes a bar that sorts by birth.
    static void born(Person* p, const QString& date)
    {
        EventRef event = PersonDates::createNewPersonEvent(p);
        event->setEventKey(QStringLiteral("_PersonEvent_Birth"));
        event->setDate(date);
    }

    // Ends the pass, so that the undo manager closes its automatic group;
    // then only what the bars do is undoable.
    void settle()
    {
        context->processPendingChanges();
        Testing::advance(0.5);
    }
    // The order matters: settling closes the group that holds the test's own inserts, and only
    // then can the clearing drop it. Cleared first, those inserts would end up on the stack
    // afterwards and be undone with the action under test.
    void startUndoableActions()
    {
        settle();
        undo.removeAllActions();
    }

    // Makes a bar of the given type for a family and lays it out at once. Pending changes are
    // processed first, so that the new bar does not take the building of the family for a later
    // change. The fixture owns the bar, and the returned pointer is valid until TearDown.
    template <class Bar>
    Bar* bar(Family* f, qint64 width = 600)
    {
        context->processPendingChanges();
        Bar* made = BaseEditSheetBorderBarView::create<Bar>(sheet, &pane, f);
        bars.emplace_back(made);
        made->setFrame(QRectF(0, 0, qreal(width), 400));
        // The layout is run by hand, so that the frames can be read without waiting for the window
        // to lay out its views.
        made->layoutSubviewsForWidth(width);
        return made;
    }

    // Gives null for a null menu and for an action that is not offered; the children test relies
    // on the latter to show that an entry is absent. Submenus are not searched.
    static MenuItem* itemWithAction(Menu* menu, const char* action)
    {
        if (!menu) return nullptr;
        for (MenuItem* item : menu->items())
            if (item->action() == QLatin1String(action)) return item;
        return nullptr;
    }

    // Takes a plain QObject because the two bars hand out their views under different types.
    // Person tiles and add tiles each have their own actionsMenu, hence one cast for each.
    static Menu* menuOf(QObject* view)
    {
        if (auto* tile = qobject_cast<Tile*>(view)) return tile->actionsMenu();
        if (auto* placeholder = qobject_cast<AddTile*>(view)) return placeholder->actionsMenu();
        return nullptr;
    }

    // Null for an add tile, which the tests use to skip it when they collect the people shown.
    static Person* personOf(QObject* view)
    {
        auto* tile = qobject_cast<Tile*>(view);
        return tile ? tile->person() : nullptr;
    }

    // The person the last action made: the only one not in before.
    Person* newPersonSince(const QList<ManagedObjectRef>& before) const
    {
        // Stays null when nobody was added, which the parents test expects of its "new" entry. A
        // second new person fails the expectation, but the loop goes on and the last one found is
        // returned.
        Person* found = nullptr;
        for (const ManagedObjectRef& object : ContextAdditions::allPersonsInContext(*context)) {
            if (before.contains(object)) continue;
            EXPECT_EQ(found, nullptr) << "one new person";
            found = dynamic_cast<Person*>(object.get());
        }
        return found;
    }

    // Destruction runs from the bottom up: bars, window, pane, undo manager. The delegate and the
    // undo manager thus outlive the views and the context's use of them; keep this order when
    // adding members.
    Platform::UndoManager undo;
    RecordingPane pane;
    std::unique_ptr<Platform::Window> window;
    EditSheetView* sheet = nullptr;
    std::vector<std::unique_ptr<BaseEditSheetBorderBarView>> bars;
};


// --- parents bar ---------------------------------------------------------------------

// The man's parent families at the left, the woman's at the right, a third of
// the width wide; father above mother, 48 apart, 8 more between families; a
// partner without parents has one add-parents tile without menu; both
// columns' lines end at the same height.
TEST_F(EditFamilySheetPaneBarsTest, ParentsBarShowsBothPartnersParentColumns)
{
    Person* ben = person(QStringLiteral("Ben"), false, QStringLiteral("Smith"));
    Person* cleo = person(QStringLiteral("Cleo"), true);
    Person* father = person(QStringLiteral("Father"), false);
    Person* mother = person(QStringLiteral("Mother"), true);
    Person* stepMother = person(QStringLiteral("Stepmother"), true);
    Family* bensParents = family(father, mother, {ben});
    // The same father again but no mother, so that this entry shows a person tile above an add
    // tile and the column holds two families.
    Family* bensSecond = family(father, nullptr, {ben});
    Family* edited = family(ben, cleo);
    family(nullptr, stepMother);   // unrelated

    ParentsBar* b = bar<ParentsBar>(edited, 600);
    ASSERT_EQ(b->manParents().size(), 2);
    // Cleo has no parent family, yet her column has one entry: it holds the placeholder tile
    // instead of a man and a woman.
    ASSERT_EQ(b->womanParents().size(), 1);
    EXPECT_EQ(b->manParents().at(0).family.get(), bensParents);
    EXPECT_EQ(personOf(b->manParents().at(0).man), father);
    EXPECT_EQ(personOf(b->manParents().at(0).woman), mother);
    EXPECT_EQ(b->manParents().at(1).family.get(), bensSecond);
    EXPECT_EQ(personOf(b->manParents().at(1).man), father);
    // This add tile belongs to an existing family and has a menu for a new or an existing parent.
    // The add-parents tile below has no family to add to yet, and so no menu.
    auto* missingMother = qobject_cast<AddTile*>(b->manParents().at(1).woman.data());
    ASSERT_TRUE(missingMother);
    EXPECT_TRUE(missingMother->actionsMenu());
    AddTile* addParents = b->womanParents().at(0).placeholder.data();
    ASSERT_TRUE(addParents);
    EXPECT_FALSE(addParents->actionsMenu());
    EXPECT_EQ(addParents->text(),
              Platform::format(paneText("_EditFamilySheetPane_ParentsBorderBarView_AddParents"), cleo->fullName()));
    EXPECT_EQ(missingMother->text(),
              Platform::format(paneText("_EditFamilySheetPane_ParentsBorderBarView_AddMother"), ben->fullName()));

    // Columns of 200 at 8 and at 600 - 8 - 200.
    const QList<QRectF> manFrames{QRectF(8, 8, 200, 40), QRectF(8, 56, 200, 40), QRectF(8, 112, 200, 40),
                                  QRectF(8, 160, 200, 40)};
    // Flattens both entries into one list, man before woman. The tops follow from the steps: 8,
    // then 8 + 48 = 56, then 56 + 48 + 8 = 112 for the next family, then 112 + 48 = 160.
    QList<QRectF> shown;
    for (const auto& entry : b->manParents())
        for (auto* view : entry.views()) shown.append(view->frame());
    EXPECT_EQ(shown, manFrames);
    EXPECT_EQ(addParents->frame(), QRectF(392, 8, 200, 40));

    // Lines: one between each pair of tiles, then down to the longer column's end (216).
    const QList<std::optional<QPointF>> manLines{QPointF(108, 50),  QPointF(108, 54),  std::nullopt,     QPointF(108, 98),
                                                 QPointF(108, 110), std::nullopt,      QPointF(108, 154), QPointF(108, 158),
                                                 std::nullopt,      QPointF(108, 202), QPointF(108, 216)};
    // The lines run through the column's centre, 8 + 200 / 2 = 108, and stay 2 points clear of the
    // tiles. The first tile ends at 8 + 40 = 48 and the next starts at 56, which gives 50 to 54.
    // An empty point ends a line, so that the next one does not join it.
    ASSERT_TRUE(b->manParentsConnection());
    EXPECT_EQ(b->manParentsConnection()->points(), manLines);
    // The centre is 392 + 200 / 2 = 492. The only tile ends at 48, so the line starts at 50 and
    // runs down to 216, the end of the longer column on the other side.
    const QList<std::optional<QPointF>> womanLines{QPointF(492, 50), QPointF(492, 216)};
    ASSERT_TRUE(b->womanParentsConnection());
    EXPECT_EQ(b->womanParentsConnection()->points(), womanLines);
}

// Missing partners: only the other column; neither partner: nothing at all.
TEST_F(EditFamilySheetPaneBarsTest, ParentsBarWithMissingPartners)
{
    Person* ben = person(QStringLiteral("Ben"), false);
    Person* cleo = person(QStringLiteral("Cleo"), true);
    Person* grandma = person(QStringLiteral("Grandma"), true);
    // Gives Cleo a real parent family, while Ben has none. Both count as one entry below, one
    // through a family and the other through the placeholder.
    family(nullptr, grandma, {cleo});

    struct Case {
        const char* what;
        Person* man;
        Person* woman;
        qsizetype manEntries;
        qsizetype womanEntries;
    };
    const Case cases[] = {
        {"man only", ben, nullptr, 1, 0},
        {"woman only", nullptr, cleo, 0, 1},
        {"neither", nullptr, nullptr, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ParentsBar* b = bar<ParentsBar>(family(c.man, c.woman), 600);
        EXPECT_EQ(b->manParents().size(), c.manEntries);
        EXPECT_EQ(b->womanParents().size(), c.womanEntries);
        if (!c.man && !c.woman) {
            // With neither partner not even the connection views are there, so the checks of an
            // empty connection further down have to be skipped.
            EXPECT_TRUE(b->subViews().isEmpty());
            continue;
        }
        // The empty column's connection stays hidden.
        ConnectionPersonConnectionBorderBarViewSubView* empty =
            c.man ? b->womanParentsConnection() : b->manParentsConnection();
        ASSERT_TRUE(empty);
        EXPECT_TRUE(empty->isHidden());
        EXPECT_TRUE(empty->points().isEmpty());
    }
}

// A parent tile opens its parent family in the sheet; a missing parent
// opens the family it is missing from; the add-parents tile makes an empty
// family with the partner as child (one undo step) and opens it. A right
// click and "edit person" go to the sheet's delegate.
TEST_F(EditFamilySheetPaneBarsTest, ParentsBarClicksOpenParentFamilies)
{
    Person* ben = person(QStringLiteral("Ben"), false);
    Person* cleo = person(QStringLiteral("Cleo"), true);
    Person* father = person(QStringLiteral("Father"), false);
    Family* bensParents = family(father, nullptr, {ben});
    Family* edited = family(ben, cleo);
    startUndoableActions();

    ParentsBar* b = bar<ParentsBar>(edited);
    // A click passes on the tile's rectangle in the sheet, so the bar has to sit in the sheet for
    // that rectangle to mean anything.
    sheet->addSubview(b);
    auto* fatherTile = qobject_cast<Tile*>(b->manParents().at(0).man.data());
    ASSERT_TRUE(fatherTile);
    b->jumpToParent(fatherTile);
    ASSERT_EQ(pane.selected, QList<Family*>{bensParents});
    EXPECT_EQ(pane.selectedRects.last().size(), fatherTile->frame().size()) << "grows out of the tile";

    // The mother is missing from a family that exists, so this opens that family and makes no new
    // one, unlike the same call with the add-parents tile at the end of the test.
    b->addParents(b->manParents().at(0).woman.data());
    EXPECT_EQ(pane.selected.last(), bensParents);
    EXPECT_FALSE(bensParents->woman()) << "the parent is added in the parent family's sheet";

    // Not a placeholder, or a tile without its family: nothing.
    pane.selected.clear();
    b->addParents(fatherTile);
    b->addParents(nullptr);
    // The tile carries its parent family in the user info. Without it jumpToParent has nothing to
    // open and must leave the host alone.
    fatherTile->setUserInfo(QVariant());
    b->jumpToParent(fatherTile);
    EXPECT_TRUE(pane.selected.isEmpty());

    // The right click and the menu's edit person ask for the parent's own pane.
    b->openEditPersonSheetPane(fatherTile);
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(fatherTile->actionsMenu(), "actionsMenuEditPerson:")));
    // One request from the direct call that stands for the right click and one from the menu item.
    ASSERT_EQ(pane.editRequests.size(), 2);
    for (const QVariant& request : pane.editRequests) EXPECT_EQ(Platform::objectFromVariant(request), father);
    // The tile's user info was emptied above, and still the family opens: the menu entry does not
    // depend on it.
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(fatherTile->actionsMenu(), "actionsMenuEditFamily:")));
    EXPECT_EQ(pane.selected, QList<Family*>{bensParents});

    // Cleo has no parents: a new family with her as child opens.
    AddTile* addParents = b->womanParents().at(0).placeholder.data();
    ASSERT_TRUE(addParents);
    b->addParents(addParents);
    const QList<FamilyRef> cleosParents = PersonRelatives::familiesWithPersonAsChild(cleo);
    ASSERT_EQ(cleosParents.size(), 1);
    EXPECT_FALSE(cleosParents.first()->man());
    EXPECT_FALSE(cleosParents.first()->woman());
    EXPECT_EQ(pane.selected.last(), cleosParents.first().get());
    EXPECT_EQ(b->family(), nullptr) << "the bar let go of the family before changing the model";
    // Closes the undo group of the action. The single undo that follows must then take back both
    // the new family and Cleo's link to it.
    settle();
    undo.undo();
    settle();
    EXPECT_TRUE(PersonRelatives::familiesWithPersonAsChild(cleo).isEmpty());
}

// The bar watches the edited family only: a new partner replaces it once, a
// renamed partner only retitles the add tiles.
TEST_F(EditFamilySheetPaneBarsTest, ParentsBarFollowsTheFamily)
{
    Person* ben = person(QStringLiteral("Ben"), false);
    Person* dan = person(QStringLiteral("Dan"), false);
    Person* cleo = person(QStringLiteral("Cleo"), true);
    Family* edited = family(ben, cleo);
    ParentsBar* b = bar<ParentsBar>(edited);
    AddTile* addParents = b->manParents().at(0).placeholder.data();
    ASSERT_TRUE(addParents);

    // Taken as a starting value, because only requests after this point say something about the
    // changes below.
    const int asked = pane.barsAsked;
    ben->setFirstName(QStringLiteral("Benjamin"));
    // The bar hears of the new name here. The tile pointer taken before the change is read again
    // afterwards, which shows that the same tile got a new text and was not replaced.
    context->processPendingChanges();
    EXPECT_EQ(pane.barsAsked, asked);
    EXPECT_EQ(addParents->text(),
              Platform::format(paneText("_EditFamilySheetPane_ParentsBorderBarView_AddParents"), ben->fullName()));

    // Two changes to the family fall into one pass, so a bar that reacted to each of them would
    // ask twice.
    edited->setMan(dan);
    edited->setWoman(nullptr);
    context->processPendingChanges();
    EXPECT_EQ(pane.barsAsked, asked + 1) << "replaced once";
}

// Adding a parent from an add tile's menu: "new" opens the parent family in
// the sheet (whose partner sections add the parent) and creates nobody; a
// picked person goes into the family, one undo step.
TEST_F(EditFamilySheetPaneBarsTest, ParentsBarAddsNewAndExistingParents)
{
    for (bool mother : {false, true}) {
        SCOPED_TRACE(mother ? "mother" : "father");
        Person* ben = person(QStringLiteral("Ben"), false, QStringLiteral("Smith"));
        // A family without father and mother, so that both tiles are add tiles and the loop can
        // try either one.
        Family* parents = family(nullptr, nullptr, {ben});
        Family* edited = family(ben, nullptr);
        ParentsBar* b = bar<ParentsBar>(edited);
        const auto& entry = b->manParents().at(0);
        AddTile* tile = qobject_cast<AddTile*>((mother ? entry.woman : entry.man).data());
        ASSERT_TRUE(tile);
        // The list from before the click is what newPersonSince compares with; taken later, it
        // would already contain a person made by the click.
        const QList<ManagedObjectRef> before = ContextAdditions::allPersonsInContext(*context);
        ASSERT_TRUE(Menu::performActionForItem(itemWithAction(tile->actionsMenu(), "actionsMenuAddNewParent:")));
        EXPECT_EQ(newPersonSince(before), nullptr);
        EXPECT_FALSE(parents->man());
        EXPECT_FALSE(parents->woman());
        EXPECT_EQ(pane.selected.last(), parents) << "the parent family opens";
        settle();
    }

    // A picked parent: the family's own members are left out.
    Person* ben = person(QStringLiteral("Ben"), false);
    Person* cleo = person(QStringLiteral("Cleo"), true);
    Person* kid = person(QStringLiteral("Kid"), false);
    Person* eva = person(QStringLiteral("Eva"), true);
    Family* parents = family(nullptr, nullptr, {ben});
    Family* edited = family(ben, cleo, {kid});
    // Comes after the family is built and before the bar is used, so that the undo at the end can
    // only reach the picked parent.
    startUndoableActions();
    ParentsBar* b = bar<ParentsBar>(edited);
    auto* motherTile = qobject_cast<AddTile*>(b->manParents().at(0).woman.data());
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(motherTile->actionsMenu(), "actionsMenuAddExistingParent:")));
    auto* picker = qobject_cast<PersonSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->commitAction(), QStringLiteral("addExistingPersonWidgetDidCommit:"));
    // The filter lists the people who are left out, so being contained means that the picker does
    // not offer them. Eva, who is related to nobody here, must not be in it.
    for (Person* leftOut : {ben, cleo, kid}) EXPECT_TRUE(picker->filteredPersons().contains(Platform::toVariant(leftOut)));
    EXPECT_FALSE(picker->filteredPersons().contains(Platform::toVariant(eva)));

    picker->personArrayController()->setSelectedObjects({});
    b->addExistingPersonWidgetDidCommit(picker);
    EXPECT_FALSE(parents->woman()) << "nothing picked";
    // Ben is filtered out of the picker, so he is selected from code. The commit handler has to
    // refuse him by itself and may not count on the filter.
    picker->personArrayController()->setSelectedObjects({Platform::toVariant(ben)});
    b->addExistingPersonWidgetDidCommit(picker);
    EXPECT_FALSE(parents->woman()) << "nobody is their own parent";

    // Read again only now, so that the two refused commits cannot be taken for the update that
    // follows the accepted one.
    const int asked = pane.barsAsked;
    picker->personArrayController()->setSelectedObjects({Platform::toVariant(eva)});
    b->addExistingPersonWidgetDidCommit(picker);
    EXPECT_EQ(parents->woman().get(), eva);
    EXPECT_GT(pane.barsAsked, asked) << "the bar shows the new parent";
    BaseFloatingWidget::closeCurrentTopmostWidget();
    settle();
    undo.undo();
    settle();
    EXPECT_FALSE(parents->woman());
}

// --- children bar --------------------------------------------------------------------

// Latest-born first, undated children last, then the add tile.
TEST_F(EditFamilySheetPaneBarsTest, ChildrenBarOrdersLatestBornFirst)
{
    Person* ben = person(QStringLiteral("Ben"), false);
    Person* older = person(QStringLiteral("Older"), false);
    Person* younger = person(QStringLiteral("Younger"), true);
    Person* middle = person(QStringLiteral("Middle"), false);
    Person* undated = person(QStringLiteral("Undated"), true);
    born(older, QStringLiteral("1990"));
    born(younger, QStringLiteral("2000"));
    born(middle, QStringLiteral("1995"));
    // The children are added in an order that is neither by birth nor its reverse, with the
    // undated one in between, so a bar that merely kept the order of adding would fail.
    Family* f = family(ben, nullptr, {older, undated, younger, middle});
    settle();

    ChildsBar* b = bar<ChildsBar>(f);
    QList<Person*> shown;
    for (auto* view : b->childSubViews())
        if (Person* p = personOf(view)) shown.append(p);
    // Born 2000, 1995 and 1990, then the child without a date. The add tile has no person and is
    // missing from this list; it is checked on its own below.
    EXPECT_EQ(shown, (QList<Person*>{younger, middle, older, undated}));
    auto* add = qobject_cast<AddTile*>(b->childSubViews().last());
    ASSERT_TRUE(add);
    EXPECT_EQ(add->text(), paneText("_EditPersonSheetPane_ChildsBorderBarView_AddChild"));
    EXPECT_EQ(Platform::objectFromVariant(add->userInfo()), f);
    auto* tile = qobject_cast<Tile*>(b->childSubViews().first());
    EXPECT_EQ(tile->role(), Tile::RoleParent);
}

// Centred rows: at most the column count per row, rows 48 apart, each row
// centred on the bar, tiles never overlapping and never narrower than the
// minimum, at least one column on sheets of 16 points or less.
TEST_F(EditFamilySheetPaneBarsTest, ChildrenBarLaysOutCentredRows)
{
    struct Case {
        int children;
        qint64 width;
        qint64 columns;
        qint64 tileWidth;
        QList<int> rows;   // entries per row
        qint64 firstX;     // of the first row
    };
    // The tile widths agree with (width - 16) / columns - 8, rounded down and at least 40: 784 / 4
    // - 8 = 188. Four such tiles with three gaps of 8 take 776 of 800 points, which leaves 12 at
    // each side. Ten entries still get four columns at 800, eleven get six. On a bar narrower than
    // its tile the row sticks out evenly, so x is negative: (0 - 40) / 2 = -20.
    const Case cases[] = {
        {0, 800, 4, 188, {1}, 306},
        {1, 800, 4, 188, {2}, 208},
        {3, 500, 3, 153, {3, 1}, 13},
        {7, 800, 4, 188, {4, 4}, 12},
        {25, 800, 6, 122, {6, 6, 6, 6, 2}, 14},
        {9, 800, 4, 188, {4, 4, 2}, 12},
        {10, 800, 6, 122, {6, 5}, 14},   // eleven entries: the narrow unit
        {2, 100, 1, 76, {1, 1, 1}, 12},
        {2, 17, 1, 40, {1, 1, 1}, -12},
        {2, 16, 1, 40, {1, 1, 1}, -12},
        {1, 8, 1, 40, {1, 1}, -16},
        {1, 0, 1, 40, {1, 1}, -20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.children << " children at " << c.width);
        QList<Person*> children;
        for (int i = 0; i < c.children; ++i) children.append(person(QStringLiteral("Child %1").arg(i), i % 2));
        Family* f = family(person(QStringLiteral("Dad"), false), nullptr, children);
        // The grid counts entries, not children, so the add tile has to be included: nine children
        // make ten entries.
        const ChildsBar::Grid grid = ChildsBar::gridForWidth(c.width, c.children + 1);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.tileWidth, c.tileWidth);

        ChildsBar* b = bar<ChildsBar>(f, c.width);
        const QList<BasePersonConnectionBorderBarViewSubView*>& views = b->childSubViews();
        ASSERT_EQ(views.size(), c.children + 1);
        EXPECT_EQ(views.first()->frame().x(), qreal(c.firstX));
        qsizetype index = 0;
        for (qsizetype row = 0; row < c.rows.size(); ++row) {
            const qreal y = 8 + 48 * qreal(row);
            const int inRow = c.rows.at(row);
            // Fatal, because the frames are read by index right after it and a wrong row table
            // would run past the end of the list.
            ASSERT_LE(index + inRow, views.size());
            // The first and last frame of a row show whether it is centred. At 500 points three
            // tiles of 153 take 475, so the row starts at 13 and ends at 488, with 12 left over;
            // hence the tolerance of one point.
            const QRectF first = views.at(index)->frame();
            const QRectF last = views.at(index + inRow - 1)->frame();
            // Centred: as much room left of the row as right of it (within the rounding of a point).
            EXPECT_NEAR(first.left() - 0, qreal(c.width) - last.right(), 1.0) << "row " << row;
            for (int i = 0; i < inRow; ++i) {
                const QRectF frame = views.at(index + i)->frame();
                EXPECT_EQ(frame.y(), y) << "row " << row << " entry " << i;
                EXPECT_EQ(frame.width(), qreal(c.tileWidth));
                EXPECT_EQ(frame.height(), 40);
                if (i > 0) EXPECT_EQ(frame.x(), views.at(index + i - 1)->frame().right() + 8);
            }
            index += inRow;
        }
        EXPECT_EQ(index, views.size());
        // A margin above, 48 for each further row, the last tile's 40 and a margin below: two rows
        // need 8 + 48 + 40 + 8 = 104.
        EXPECT_EQ(b->requiredHeightForWidth(c.width), qint64(8 + 48 * (c.rows.size() - 1) + 40 + 8));
    }
}

// The relation submenu checks the current type (none counts as biological);
// choosing one stores it (one undo step) and moves the check mark.
TEST_F(EditFamilySheetPaneBarsTest, ChildrenBarAssignsChildRelationTypes)
{
    Person* ben = person(QStringLiteral("Ben"), false);
    Person* kid = person(QStringLiteral("Kid"), false);
    Family* f = family(ben, nullptr, {kid});
    startUndoableActions();
    ChildsBar* b = bar<ChildsBar>(f);
    auto* tile = qobject_cast<Tile*>(b->childSubViews().first());
    ASSERT_TRUE(tile && tile->actionsMenu());
    // The relation submenu is found by its place as the first entry, so a new entry put before it
    // would break this test.
    Menu* submenu = tile->actionsMenu()->items().first()->submenu();
    ASSERT_TRUE(submenu);
    EXPECT_EQ(tile->actionsMenu()->items().first()->title(), paneText("_EditFamilySheetPane_ChildsBorderBarView_ChildRelation"));

    // Collects the tags of all checked items and not just the first one, so a check mark left
    // behind on the old type is noticed as well.
    auto checked = [&]() {
        QList<qint64> tags;
        for (MenuItem* item : submenu->items())
            if (item->state() == Platform::ControlStateValueOn) tags.append(item->tag());
        return tags;
    };
    EXPECT_EQ(checked(), QList<qint64>{ChildRelationTypeBiological});
    const int asked = pane.barsAsked;
    // Starts with a type other than the current one and ends with biological, so each choice is a
    // real change. The last undo then has to lead back to foster, the choice before it.
    for (qint64 type : {ChildRelationTypeAdopted, ChildRelationTypeStep, ChildRelationTypeFoster, ChildRelationTypeBiological}) {
        SCOPED_TRACE(type);
        ASSERT_TRUE(Menu::performActionForItem(submenu->itemWithTag(type)));
        EXPECT_EQ(f->childRelationForChild(kid)->type(), type);
        EXPECT_EQ(checked(), QList<qint64>{type});
        // Ends the undo group inside the loop; otherwise the four choices could merge into one
        // step and the undo would take back more than the last.
        settle();
    }
    EXPECT_EQ(pane.barsAsked, asked) << "the bar is not rebuilt for a relation type";
    undo.undo();
    settle();
    EXPECT_EQ(f->childRelationForChild(kid)->type(), ChildRelationTypeFoster) << "one step per choice";
}

// New children take the man's last name, else the woman's married name,
// while the setting is on; they are not selected. A picked child keeps its
// names; the family's members cannot be picked.
TEST_F(EditFamilySheetPaneBarsTest, ChildrenBarAddsNewAndExistingChildren)
{
    struct Case {
        const char* what;
        bool setting;
        QString manLast;
        QString womanMarried;
        QString expected;
    };
    // The woman's own last name is "Born" in each case and is expected in none: only her married
    // name counts. The first row has both names, which shows that the man's goes first.
    const Case cases[] = {
        {"the man's last name", true, QStringLiteral("Smith"), QStringLiteral("Jones"), QStringLiteral("Smith")},
        {"the woman's married name", true, QString(), QStringLiteral("Jones"), QStringLiteral("Jones")},
        {"neither", true, QString(), QString(), QString()},
        {"setting off", false, QStringLiteral("Smith"), QStringLiteral("Jones"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform::UserDefaults::standardUserDefaults()->setBool(c.setting, LastNamesKey);
        Family* f = family(person(QStringLiteral("Ben"), false, c.manLast),
                           person(QStringLiteral("Cleo"), true, QStringLiteral("Born"), c.womanMarried));
        startUndoableActions();
        ChildsBar* b = bar<ChildsBar>(f);
        const int asked = pane.barsAsked;
        const QList<ManagedObjectRef> before = ContextAdditions::allPersonsInContext(*context);
        ASSERT_TRUE(Menu::performActionForItem(itemWithAction(menuOf(b->childSubViews().last()), "actionsMenuAddNewChild:")));
        Person* child = newPersonSince(before);
        ASSERT_TRUE(child);
        EXPECT_TRUE(f->childRelationForChild(child));
        EXPECT_EQ(child->lastName(), c.expected);
        // The new child's own families are not opened, so the host must not have been asked for
        // anything.
        EXPECT_TRUE(pane.selected.isEmpty());
        EXPECT_EQ(pane.barsAsked, asked + 1);
        settle();
        undo.undo();
        settle();
        // The single undo has to remove the link to the family that came with the new child.
        EXPECT_TRUE(f->allChildsInFamily().isEmpty());
    }

    // Switched on again after the last case, so that the picked child keeping "Other" shows a rule
    // for existing people and not just the setting being off.
    Platform::UserDefaults::standardUserDefaults()->setBool(true, LastNamesKey);
    Person* ben = person(QStringLiteral("Ben"), false, QStringLiteral("Smith"));
    Person* cleo = person(QStringLiteral("Cleo"), true);
    Person* kid = person(QStringLiteral("Kid"), false);
    Person* foundling = person(QStringLiteral("Foundling"), true, QStringLiteral("Other"));
    Family* f = family(ben, cleo, {kid});
    startUndoableActions();
    ChildsBar* b = bar<ChildsBar>(f);
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(menuOf(b->childSubViews().last()), "actionsMenuAddExistingPerson:")));
    auto* picker = qobject_cast<PersonSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(picker);
    for (Person* leftOut : {ben, cleo, kid}) EXPECT_TRUE(picker->filteredPersons().contains(Platform::toVariant(leftOut)));
    EXPECT_FALSE(picker->filteredPersons().contains(Platform::toVariant(foundling)));

    // Cleo is not on offer in the picker and is selected from code, so the refusal has to come
    // from the commit handler.
    picker->personArrayController()->setSelectedObjects({Platform::toVariant(cleo)});
    b->addExistingPersonWidgetDidCommit(picker);
    EXPECT_FALSE(f->childRelationForChild(cleo)) << "a partner is no child of the family";
    picker->personArrayController()->setSelectedObjects({Platform::toVariant(foundling)});
    b->addExistingPersonWidgetDidCommit(picker);
    EXPECT_TRUE(f->childRelationForChild(foundling));
    EXPECT_EQ(foundling->lastName(), QStringLiteral("Other"));
    BaseFloatingWidget::closeCurrentTopmostWidget();
    settle();
    undo.undo();
    settle();
    EXPECT_FALSE(f->childRelationForChild(foundling));
}

// A left click opens the child's quick-edit popover, a right click and
// "edit person" its own pane; the child's families open in the sheet, and
// "new family" makes one with the child as partner.
TEST_F(EditFamilySheetPaneBarsTest, ChildrenBarClicksAndFamilies)
{
    Person* ben = person(QStringLiteral("Ben"), false);
    Person* daughter = person(QStringLiteral("Daughter"), true);
    Person* son = person(QStringLiteral("Son"), false);
    Family* f = family(ben, nullptr, {daughter, son});
    // Only the daughter has a family of her own, so the two tiles differ in whether their menu can
    // open one.
    Family* daughtersOwn = family(nullptr, daughter);
    startUndoableActions();
    ChildsBar* b = bar<ChildsBar>(f);
    sheet->addSubview(b);
    Testing::advance(1);   // past the tiles' click guard

    QList<Tile*> tiles;
    for (auto* view : b->childSubViews())
        if (auto* tile = qobject_cast<Tile*>(view)) tiles.append(tile);
    ASSERT_EQ(tiles.size(), 2);
    for (Tile* tile : tiles) {
        SCOPED_TRACE(tile->person()->firstName().toStdString());
        b->editChild(tile);
        ASSERT_TRUE(tile->currentPersonEditWidget());
        EXPECT_EQ(tile->currentPersonEditWidget()->person(), tile->person());
        // Closed before the next tile's turn, so that each popover is opened and checked on its
        // own.
        tile->currentPersonEditWidget()->close();

        pane.editRequests.clear();
        b->openEditPersonSheetPane(tile);
        ASSERT_TRUE(Menu::performActionForItem(itemWithAction(tile->actionsMenu(), "actionsMenuEditPerson:")));
        ASSERT_EQ(pane.editRequests.size(), 2);
        for (const QVariant& request : pane.editRequests) EXPECT_EQ(Platform::objectFromVariant(request), tile->person());
    }

    // Both children are undated, so the test does not rely on their order and finds the tiles by
    // person.
    Tile* daughterTile = tiles.at(0)->person() == daughter ? tiles.at(0) : tiles.at(1);
    Tile* sonTile = daughterTile == tiles.at(0) ? tiles.at(1) : tiles.at(0);
    EXPECT_FALSE(itemWithAction(sonTile->actionsMenu(), "actionsMenuEditFamily:")) << "the son has no family";
    MenuItem* editOwn = itemWithAction(daughterTile->actionsMenu(), "actionsMenuEditFamily:");
    ASSERT_TRUE(editOwn);
    EXPECT_EQ(editOwn->title(), Platform::format(paneText("_EditFamilySheetPane_ChildsBorderBarView_ActionsMenuEditFamily"),
                                                 daughtersOwn->familyName()));
    ASSERT_TRUE(Menu::performActionForItem(editOwn));
    ASSERT_EQ(pane.selected, QList<Family*>{daughtersOwn});
    EXPECT_EQ(pane.selectedRects.last().size(), daughterTile->frame().size());

    struct Case {
        Tile* tile;
        const char* role;
    };
    // The child's sex decides which place it takes in the new family, so the test needs one child
    // of each.
    for (const Case& c : {Case{daughterTile, "woman"}, Case{sonTile, "man"}}) {
        SCOPED_TRACE(c.role);
        Person* child = c.tile->person();
        // One family for the daughter and none for the son. The new one is found by comparing the
        // lists, and the count may grow by exactly one.
        const QList<FamilyRef> before = PersonRelatives::familiesWithPersonAsParent(child);
        ASSERT_TRUE(Menu::performActionForItem(itemWithAction(c.tile->actionsMenu(), "actionsMenuNewFamily:")));
        const QList<FamilyRef> after = PersonRelatives::familiesWithPersonAsParent(child);
        ASSERT_EQ(after.size(), before.size() + 1);
        Family* made = nullptr;
        for (const FamilyRef& own : after)
            if (!before.contains(own)) made = own.get();
        ASSERT_TRUE(made);
        EXPECT_EQ(made->objectForKey(QLatin1String(c.role)).get(), child);
        EXPECT_EQ(pane.selected.last(), made);
    }
}

// Deleting asks nothing and is one undo step that brings the person back
// with every family link; removing a child from the family keeps the person.
TEST_F(EditFamilySheetPaneBarsTest, EveryDeleteIsUndoneInOneStep)
{
    Person* ben = person(QStringLiteral("Ben"), false);
    Person* cleo = person(QStringLiteral("Cleo"), true);
    Person* kid = person(QStringLiteral("Kid"), false);
    Person* father = person(QStringLiteral("Father"), false);
    Person* mother = person(QStringLiteral("Mother"), true);
    Person* aunt = person(QStringLiteral("Aunt"), true);
    Person* grandchild = person(QStringLiteral("Grandchild"), true);
    Person* fathersMother = person(QStringLiteral("Grandmother"), true);
    // The links are chosen so that deleting has much to restore: the father is the man in two
    // families and a child in a third, and the kid is a child here and the man in a family with a
    // child.
    Family* edited = family(ben, cleo, {kid});
    Family* bensParents = family(father, mother, {ben, aunt});
    Family* fathersSecond = family(father, nullptr);
    Family* fathersParents = family(nullptr, fathersMother, {father});
    Family* kidsOwn = family(kid, nullptr, {grandchild});
    ChildRelation* kidsRelation = edited->childRelationForChild(kid).get();
    // A type other than biological, because a relation without a type counts as biological and a
    // lost type would then go unnoticed after the undo.
    kidsRelation->setType(ChildRelationTypeAdopted);
    Q_UNUSED(fathersSecond);
    Q_UNUSED(fathersParents);
    Q_UNUSED(kidsOwn);

    struct Case {
        const char* what;
        Person* deleted;
        bool inChildrenBar;
    };
    const Case cases[] = {{"a parent", father, false}, {"a child", kid, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startUndoableActions();
        // The references are kept across the delete, so that the lists after the undo can be
        // compared with the very same families and in the same order.
        const QList<FamilyRef> asParent = PersonRelatives::familiesWithPersonAsParent(c.deleted);
        const QList<FamilyRef> asChild = PersonRelatives::familiesWithPersonAsChild(c.deleted);
        QList<QList<ManagedObjectRef>> childrenOfFamilies;
        // The children of the families in which the person is a parent are noted as well, since
        // deleting a parent must not cost the family its children once it is undone.
        for (const FamilyRef& own : asParent) childrenOfFamilies.append(own->allChildsInFamily());
        QObject* view = nullptr;
        if (c.inChildrenBar)
            view = bar<ChildsBar>(edited)->childSubViews().first();
        else
            view = bar<ParentsBar>(edited)->manParents().at(0).man.data();
        ASSERT_EQ(personOf(view), c.deleted);
        const int asked = pane.barsAsked;
        ASSERT_TRUE(Menu::performActionForItem(itemWithAction(menuOf(view), "actionsMenuDeletePerson:")));
        // Either state will do, because the pass has not ended: the person may be marked as
        // deleted or may have left the context already.
        EXPECT_TRUE(c.deleted->isDeleted() || !c.deleted->managedObjectContext());
        EXPECT_GT(pane.barsAsked, asked);
        // No question: the answerer fails the test on any alert.
        settle();

        undo.undo();
        settle();
        // Read through the old pointer: the undo has to bring back the same object, not a copy
        // with the same data.
        ASSERT_FALSE(c.deleted->isDeleted());
        EXPECT_EQ(PersonRelatives::familiesWithPersonAsParent(c.deleted), asParent);
        EXPECT_EQ(PersonRelatives::familiesWithPersonAsChild(c.deleted), asChild);
        for (qsizetype i = 0; i < asParent.size(); ++i)
            EXPECT_EQ(asParent.at(i)->allChildsInFamily(), childrenOfFamilies.at(i));
        EXPECT_EQ(bensParents->man().get(), father);
        EXPECT_EQ(edited->childRelationForChild(kid)->type(), ChildRelationTypeAdopted);
        // The stack was emptied before the delete, so anything left after one undo would mean that
        // the delete was split into several steps.
        EXPECT_FALSE(undo.canUndo()) << "one step";
    }

    // Removing: the child relation goes, the person stays; the parent
    // leaves the parent family. Each one step.
    startUndoableActions();
    ChildsBar* childs = bar<ChildsBar>(edited);
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(menuOf(childs->childSubViews().first()), "actionsMenuRemovePersonFromFamily:")));
    EXPECT_FALSE(kid->isDeleted());
    EXPECT_FALSE(edited->childRelationForChild(kid));
    EXPECT_EQ(PersonRelatives::familiesWithPersonAsParent(kid).size(), 1);
    // Separates the two removals into steps of their own, which the two undos at the end depend
    // on.
    settle();
    ParentsBar* parents = bar<ParentsBar>(edited);
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(menuOf(parents->manParents().at(0).woman.data()), "actionsMenuRemovePersonFromFamily:")));
    EXPECT_FALSE(bensParents->woman());
    EXPECT_FALSE(mother->isDeleted());
    settle();
    // Undo goes backwards: this one brings back the mother, removed last, and the next one the
    // kid's relation together with its type.
    undo.undo();
    settle();
    EXPECT_EQ(bensParents->woman().get(), mother);
    EXPECT_FALSE(edited->childRelationForChild(kid)) << "only the last removal is undone";
    undo.undo();
    settle();
    ASSERT_TRUE(edited->childRelationForChild(kid));
    EXPECT_EQ(edited->childRelationForChild(kid)->type(), ChildRelationTypeAdopted);
}

} // namespace EditFamilySheetPaneBarsTestFile

#include "EditFamilySheetPaneBarsTest.moc"
