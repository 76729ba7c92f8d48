/*
 * Builds small family trees in an open document and checks the bar that shows a person's partners
 * and children: its layout, its menus and what their actions do to the model. The fixture opens
 * one document and its edit pane, and its helpers make persons, families and bars from them. Tests
 * set up the model first and then build a bar, because a bar shows the families as they were when
 * it was made. They run menu actions or call the bar's methods, then look at the families, the
 * pane's selection and the undo manager. Letting time pass between steps separates the undo
 * groups, so the order of these pauses matters wherever undo is checked.
 */
#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/FunctionPanes/Edit/BorderBarViewButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_PartnersAndChildsBorderBarView.h"
#include "Classes/FunctionPanes/Edit/OldestAncestorsWidget.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "Classes/SharedSubViews/PersonSelectionWidget.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Menu.h"

#include <memory>
#include <set>
#include <vector>

namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewTestFile {

using Platform::ClassRegistry;
using Platform::ManagedObjectContext;
using Platform::ManagedObjectRef;
using Platform::Menu;
using Platform::MenuItem;
using Platform::Ref;
using Platform::UserDefaults;
using PartnersBar = EditPersonSheetPane_PartnersAndChildsBorderBarView;
using AddTile = PlaceholderPersonConnectionBorderBarViewSubView;
using PartnerTile = PersonConnectionBorderBarViewSubView;

// The two settings are independent: the first governs the names of new partners, the second the
// last name of a new child. The tests for names switch them by these keys.
const QString PartnersKey = QStringLiteral("automaticallyAddLastNamesToInsertedPartners");
const QString ChildrenKey = QStringLiteral("automaticallyAddLastNamesToInsertedChildrenAndParents");

// Holds the open document, its context and its edit pane for one test, and owns the bars that the
// test makes. Bars stay alive until TearDown, so references to a bar's groups and tiles can be
// used after the model has changed or a newer bar was made.
class PartnersAndChildsBarTest : public TreeDocumentFixture {
protected:
    void registerPanes(ClassRegistry&) override
    {
        registerAllClasses();
        registerClassesToolsClasses();
        registerClassesEditClasses();
    }
    // The order is fixed: the base class must be set up before the controller is used, the context
    // comes from the opened document, and the pane is found through that document. A failed ASSERT
    // here ends SetUp, and the test body is then not run.
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // A question that no test has prepared an answer for becomes a test failure. This is what
        // lets the delete test claim that nothing is asked.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        // Both settings start switched on, so a test that does not touch them sees last names
        // being handed on. The two tests about names set theirs again for each row.
        UserDefaults::standardUserDefaults()->setBool(true, PartnersKey);
        UserDefaults::standardUserDefaults()->setBool(true, ChildrenKey);
        document = openTree(QStringLiteral("Partners"), {QStringLiteral("Anna")});
        ASSERT_TRUE(document);
        context = document->managedObjectContext();
        pane = openPane();
        ASSERT_TRUE(pane);
        ASSERT_TRUE(pane->editSheetView());
    }
    // Runs against the order of creation: an open widget goes first, then the bars, and the base
    // class comes last, because the bars were built on the pane and the context of its document.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        bars.clear();
        TreeDocumentFixture::TearDown();
    }

    // Opens the edit pane the way a user does, by selecting its entry in the functions list, and
    // returns the pane that is then current. The result is null if the category or the entry is
    // missing, or if another kind of pane is current; SetUp asserts on it.
    EditPersonSheetPane* openPane()
    {
        MainWindowFunctionsListCategory* category =
            document->mainWindowFunctionsList()->categoryForIdentifier(QStringLiteral("editCategory"));
        MainWindowFunctionsListItem* item =
            category ? category->itemForFunctionIdentifier(QStringLiteral("EditPersonSheet")) : nullptr;
        if (!item) return nullptr;
        document->mainWindowFunctionsList()->setSelectedItem(item, category);
        // The current pane is read only after this pause, which gives the selection time to take
        // effect.
        Testing::advance(0.5);
        return qobject_cast<EditPersonSheetPane*>(document->pathPaneContainerController()->currentPaneController());
    }

    // Makes a person in the test's context. Last name and married name are empty unless given, so
    // tests about structure need not care about names.
    Ref<Person> person(const QString& first, bool female, const QString& last = {}, const QString& married = {})
    {
        Ref<Person> p(dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get()));
        p->setFirstName(first);
        p->setIsFemale(female);
        p->setLastName(last);
        p->setMarriedName(married);
        return p;
    }

    // Makes a family with any mix of roles. A null man or woman leaves that role free, which is
    // how the tests get a group with an add-partner tile. Children are added in list order, which
    // need not be the order the bar shows.
    FamilyRef family(Person* man, Person* woman, const QList<Person*>& children = {})
    {
        FamilyRef f(dynamic_cast<Family*>(ContextAdditions::createNewFamily(*context).get()));
        if (man) f->setMan(man);
        if (woman) f->setWoman(woman);
        for (Person* child : children) f->addChildToFamily(child);
        return f;
    }

    // Gives the person a birth event with the date as text; a bare year such as "1850" is enough
    // for the bar's sorting by birth.
    static void born(Person* p, const QString& date)
    {
        EventRef event = PersonDates::createNewPersonEvent(p);
        event->setEventKey(QStringLiteral("_PersonEvent_Birth"));
        event->setDate(date);
    }

    // A bar for p laid out for the sheet width, as the pane would make it.
    PartnersBar* bar(Person* p, qint64 width = 800)
    {
        // Pending model changes are processed before the bar is built, so that it reads finished
        // families and relations.
        context->processPendingChanges();
        PartnersBar* made = BaseEditSheetBorderBarView::create<PartnersBar>(pane->editSheetView(), pane, p);
        // The fixture takes ownership here; the returned pointer is only borrowed and ends with
        // TearDown. Do not delete it in a test.
        bars.emplace_back(made);
        made->setFrame(QRectF(0, 0, qreal(width), 300));
        made->layoutSubviewsForWidth(width);
        return made;
    }

    // Ends the current pass, so that the undo manager closes its group.
    void settle() { Testing::advance(0.5); }

    // Finds the first item with the given action, or null. A null menu is accepted, so the result
    // of menuOf can be passed straight in and a missing tile shows up as a missing item.
    static MenuItem* itemWithAction(Menu* menu, const char* action)
    {
        if (!menu) return nullptr;
        for (MenuItem* item : menu->items())
            if (item->action() == QLatin1String(action)) return item;
        return nullptr;
    }

    // Both kinds of tile have an actions menu, but it is reached through the concrete type, hence
    // the two casts. A null view fails both casts and gives null.
    static Menu* menuOf(BasePersonConnectionBorderBarViewSubView* view)
    {
        if (auto* tile = qobject_cast<PartnerTile*>(view)) return tile->actionsMenu();
        if (auto* placeholder = qobject_cast<AddTile*>(view)) return placeholder->actionsMenu();
        return nullptr;
    }

    // Relies on the rule that the add-child tile is the last entry of a group. If a person tile
    // were last, the cast would give null, so a non-null result also proves the position.
    static AddTile* addChildTile(const PartnersBar::PartnerInfo& group)
    {
        return group.childs.isEmpty() ? nullptr : qobject_cast<AddTile*>(group.childs.last().data());
    }

    // Returns the persons in the order of their tiles and skips the add tile, so a comparison with
    // a list checks the sorting as well as the members.
    static QList<Person*> childPersons(const PartnersBar::PartnerInfo& group)
    {
        QList<Person*> persons;
        for (const auto& view : group.childs)
            if (auto* tile = qobject_cast<PartnerTile*>(view.data())) persons.append(tile->person());
        return persons;
    }

    // Families in which the person is man or woman. Families in which the person is a child are
    // asked for separately with familiesWithPersonAsChild.
    QList<FamilyRef> familiesOf(Person* p) const { return PersonRelatives::familiesWithPersonAsParent(p); }

    // The new person the last action made: the only person that is not in before.
    Person* newPersonSince(const QList<ManagedObjectRef>& before) const
    {
        // Compares the context with the earlier list, so that list must be taken after all set-up
        // persons exist and just before the action. Several new persons fail the EXPECT but do not
        // stop the loop, and the last one found is returned; with none the result is null.
        Person* found = nullptr;
        for (const ManagedObjectRef& object : ContextAdditions::allPersonsInContext(*context)) {
            if (before.contains(object)) continue;
            EXPECT_EQ(found, nullptr) << "one new person";
            found = dynamic_cast<Person*>(object.get());
        }
        return found;
    }

    Platform::UndoManager* undoManager() const { return context->undoManager(); }

    // The three pointers are set in SetUp and not owned here.
    MyDocument* document = nullptr;
    ManagedObjectContext* context = nullptr;
    EditPersonSheetPane* pane = nullptr;
    std::vector<std::unique_ptr<PartnersBar>> bars;
};


// A person without a family as partner: the caption, one add-partner and one
// add-child tile in their places, no buttons.
TEST_F(PartnersAndChildsBarTest, APersonWithoutFamiliesShowsTheTwoAddTiles)
{
    const Ref<Person> ben = person(QStringLiteral("Ben"), false);
    PartnersBar* b = bar(ben.get());
    // Without a family there is still one group, with a null family, so that there is a place for
    // the add tiles.
    ASSERT_EQ(b->partnerInfoDictionaries().size(), 1);
    const PartnersBar::PartnerInfo& group = b->partnerInfoDictionaries().first();
    EXPECT_FALSE(group.family);
    auto* partner = qobject_cast<AddTile*>(group.partner.data());
    ASSERT_TRUE(partner);
    // The columns follow from this tile: it ends at 8 + 175 = 183, and the child column starts 8
    // further on, at 191. The child row lies 20 lower than the partner, at 42 instead of 22.
    EXPECT_EQ(partner->frame(), QRectF(8, 22, 175, 40));
    // The tile carries no user info, as there is no family that a new partner could join.
    EXPECT_FALSE(partner->userInfo().isValid());
    ASSERT_EQ(group.childs.size(), 1);
    AddTile* child = addChildTile(group);
    ASSERT_TRUE(child);
    EXPECT_EQ(child->frame().topLeft(), QPointF(191, 42));
    ASSERT_TRUE(b->partnersText());
    EXPECT_EQ(b->partnersText()->frame(), QRectF(16, 8, 175, 13));
    EXPECT_FALSE(b->partnersText()->text().isEmpty());
    EXPECT_FALSE(b->youngestDescendantsButton());
    EXPECT_FALSE(b->addFurtherPartnerButton());
    // The child row decides the height: it starts at 42, is 40 high and has 8 below it, 90 in all.
    // The partner tile already ends at 62.
    EXPECT_EQ(b->requiredHeightForWidth(800), 42 + 40 + 8);

    // Both add tiles carry their two menu items.
    ASSERT_TRUE(itemWithAction(partner->actionsMenu(), "actionsMenuAddNewPartner:"));
    ASSERT_TRUE(itemWithAction(partner->actionsMenu(), "actionsMenuAddExistingPersonAsPartner:"));
    ASSERT_TRUE(itemWithAction(child->actionsMenu(), "actionsMenuAddNewChild:"));
    ASSERT_TRUE(itemWithAction(child->actionsMenu(), "actionsMenuAddExistingPersonAsChild:"));
}

// Families in their order, each with its partner (or add tile), children
// earliest-born first, relations without a child left out, the add-child
// tile last; the buttons appear only when there is something for them.
TEST_F(PartnersAndChildsBarTest, RowGroupsFollowTheFamiliesWithChildrenEarliestBornFirst)
{
    const Ref<Person> ben = person(QStringLiteral("Ben"), false);
    const Ref<Person> cleo = person(QStringLiteral("Cleo"), true);
    const Ref<Person> late = person(QStringLiteral("Late"), false);
    const Ref<Person> early = person(QStringLiteral("Early"), true);
    const Ref<Person> middle = person(QStringLiteral("Middle"), false);
    born(late.get(), QStringLiteral("1890"));
    born(early.get(), QStringLiteral("1850"));
    born(middle.get(), QStringLiteral("1870"));
    // The children go in as 1890, 1850, 1870, so neither the order of insertion nor its reverse
    // would pass for the order by birth.
    const FamilyRef first = family(ben.get(), cleo.get(), {late.get(), early.get(), middle.get()});
    const FamilyRef second = family(ben.get(), nullptr);
    // A relation whose child is gone.
    ChildRelationRef orphan = first->addChildToFamily(person(QStringLiteral("Gone"), false).get());
    ASSERT_TRUE(orphan);
    // Clears only the child of the relation; the relation itself stays in the family. That leaves
    // four relations but three children, and the bar has to show three person tiles.
    orphan->setValueForKey(QVariant(), QStringLiteral("child"));
    context->processPendingChanges();
    ASSERT_EQ(first->childRelations().size(), 4);

    PartnersBar* b = bar(ben.get());
    ASSERT_EQ(b->partnerInfoDictionaries().size(), 2);
    const PartnersBar::PartnerInfo& one = b->partnerInfoDictionaries().at(0);
    const PartnersBar::PartnerInfo& two = b->partnerInfoDictionaries().at(1);
    EXPECT_EQ(one.family, first);
    EXPECT_EQ(two.family, second);
    auto* partnerTile = qobject_cast<PartnerTile*>(one.partner.data());
    ASSERT_TRUE(partnerTile);
    EXPECT_EQ(partnerTile->person(), cleo.get());
    EXPECT_EQ(partnerTile->role(), PartnerTile::RolePartner);
    // The add tile is not part of this list and the childless relation gave no tile, so exactly
    // the three born children remain, 1850 before 1870 before 1890.
    EXPECT_EQ(childPersons(one), (QList<Person*>{early.get(), middle.get(), late.get()}));
    EXPECT_TRUE(addChildTile(one));
    for (const auto& view : one.childs)
        if (auto* tile = qobject_cast<PartnerTile*>(view.data())) EXPECT_EQ(tile->role(), PartnerTile::RoleChild);
    EXPECT_TRUE(qobject_cast<AddTile*>(two.partner.data()));
    EXPECT_TRUE(childPersons(two).isEmpty());
    ASSERT_EQ(two.childs.size(), 1);

    // The second group starts 48 below the first's child row; the partner
    // line joins the two partners.
    EXPECT_EQ(two.partner->frame(), QRectF(8, 22 + 20 + 48, 175, 40));
    ASSERT_TRUE(b->partnerConnection());
    // The line keeps 3 away from both tiles: it runs from 62 + 3 = 65 to 90 - 3 = 87. The points
    // are stored as optionals, so the expected point is wrapped to match.
    EXPECT_TRUE(b->partnerConnection()->points().contains(std::optional<QPointF>(QPointF(113, 22 + 40 + 3))));
    EXPECT_TRUE(b->partnerConnection()->points().contains(std::optional<QPointF>(QPointF(113, 90 - 3))));
    EXPECT_TRUE(b->youngestDescendantsButton());
    ASSERT_TRUE(b->addFurtherPartnerButton());
    EXPECT_EQ(b->addFurtherPartnerButton()->frame().y(), two.partner->frame().bottom() + 4);

    // The buttons sit centred at the top and under the last partner; they
    // fade in while the pointer is over the bar.
    const QRectF youngest = b->youngestDescendantsButton()->frame();
    EXPECT_EQ(youngest.y(), 5);
    // The centre is taken between margins of 8 on each side: (800 - 16) / 2 + 8 = 400. A
    // difference of up to 1 is allowed.
    EXPECT_NEAR(youngest.center().x(), (800 - 16) / 2 + 8, 1);
    EXPECT_NEAR(b->addFurtherPartnerButton()->frame().center().x(), two.partner->frame().center().x(), 1);
    // Expected opacity of both buttons for one pointer state. Outside the bar the
    // youngest-descendants button is invisible, while the further-partner button stays half
    // visible.
    struct Hover {
        bool inside;
        qreal youngestAlpha;
        qreal furtherAlpha;
    };
    // Outside, inside and outside again, so the last pass proves that the fade also runs back.
    for (const Hover& h : {Hover{false, 0, 0.5}, Hover{true, 1, 1}, Hover{false, 0, 0.5}}) {
        if (h.inside)
            b->mouseEntered(Platform::Event());
        else
            b->mouseExited(Platform::Event());
        // The fade takes time, so the end values can only be compared exactly after this pause.
        Testing::advance(1);
        EXPECT_EQ(b->youngestDescendantsButton()->alphaValue(), h.youngestAlpha);
        EXPECT_EQ(b->addFurtherPartnerButton()->alphaValue(), h.furtherAlpha);
    }

    // A family without children only: no youngest-descendants button.
    const Ref<Person> dora = person(QStringLiteral("Dora"), true);
    // Dora has a family but neither partner nor child in it. The family alone is enough for the
    // further-partner button, which a person without any family does not get.
    family(nullptr, dora.get());
    PartnersBar* childless = bar(dora.get());
    EXPECT_FALSE(childless->youngestDescendantsButton());
    EXPECT_TRUE(childless->addFurtherPartnerButton());
}

// Columns and tile widths of the children grid over sheet widths and
// numbers of children; ten children (eleven entries) narrow the tiles, also
// for the next family. Narrow sheets keep one column of usable tiles.
TEST_F(PartnersAndChildsBarTest, ChildrenGridColumnsAndTileWidths)
{
    // One row of the table. The number of children does not count the add tile, and columns is the
    // number of distinct x positions in use, not the number that would fit.
    struct Case {
        qint64 width;
        int children;
        qint64 tileWidth;
        int columns;
    };
    // The step from nine to ten children is the important edge: at width 800 the tiles shrink from
    // 142 to 95 and the columns grow from four to five, and at 1000 from five to seven. Below
    // that, the minimum tile width takes over and one column is left, even for widths as small as
    // 150.
    const Case cases[] = {
        {800, 1, 142, 2},   // two entries, both in the first row
        {800, 9, 142, 4},
        {800, 10, 95, 5},
        {800, 30, 95, 5},
        {1000, 9, 152, 5},
        {1000, 10, 101, 7},
        {400, 1, 92, 2},
        {400, 9, 92, 2},
        {200, 1, PartnersBar::minimumChildTileWidth, 1},
        {199, 9, PartnersBar::minimumChildTileWidth, 1},
        {150, 1, PartnersBar::minimumChildTileWidth, 1},
        {150, 10, PartnersBar::minimumChildTileWidth, 1},
    };
    const Ref<Person> ben = person(QStringLiteral("Ben"), false);
    const Ref<Person> cleo = person(QStringLiteral("Cleo"), true);
    const FamilyRef big = family(ben.get(), cleo.get());
    // A second family after it, with one child.
    family(ben.get(), nullptr, {person(QStringLiteral("Later"), false).get()});
    int made = 0;
    // All rows work on the same family, so its children are topped up or removed to reach the
    // wanted number. The rows can therefore be in any order.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << ", " << c.children << " children");
        while (made < c.children) {
            big->addChildToFamily(person(QStringLiteral("Child %1").arg(made), made % 2).get());
            ++made;
        }
        while (made > c.children) {
            // Which child goes does not matter, because only the number of entries affects the
            // grid.
            big->removeChild(big->allChildsInFamily().last().get());
            --made;
        }
        PartnersBar* b = bar(ben.get(), c.width);
        ASSERT_EQ(b->partnerInfoDictionaries().size(), 2);
        const PartnersBar::PartnerInfo& group = b->partnerInfoDictionaries().first();
        // One more than the children, for the add-child tile, which takes a grid place like any
        // other entry.
        ASSERT_EQ(group.childs.size(), c.children + 1);

        // Sets drop equal values, so their sizes and ends give the columns in use and the first
        // and last row.
        std::set<qreal> xs;
        std::set<qreal> ys;
        for (const auto& view : group.childs) {
            const QRectF frame = view->frame();
            EXPECT_EQ(frame.width(), c.tileWidth);
            EXPECT_EQ(frame.height(), 40);
            EXPECT_GE(frame.x(), 191);
            xs.insert(frame.x());
            ys.insert(frame.y());
        }
        EXPECT_EQ(int(xs.size()), c.columns);
        // Rows 48 apart from y 42 down; the next family 48 below the last row.
        const int rows = (c.children + 1 + c.columns - 1) / c.columns;
        // With nine children and four columns there are ten entries, and (10 + 3) / 4 = 3 rows.
        // The last row is then at 42 + 96 = 138 and the next family at 186.
        EXPECT_EQ(*ys.begin(), 42);
        EXPECT_EQ(*ys.rbegin(), 42 + 48 * (rows - 1));
        const PartnersBar::PartnerInfo& next = b->partnerInfoDictionaries().at(1);
        EXPECT_EQ(next.partner->frame().y(), 42 + 48 * (rows - 1) + 48);
        // The following family keeps the narrower tiles.
        EXPECT_EQ(next.childs.first()->frame().width(), c.tileWidth);
        // Lines reach each child of the first row from the partner's side.
        const auto& points = b->partnerChildConnections().first()->points();
        // The start of the lines is 4 to the right of the partner tile, 183 + 4 = 187, and 7 below
        // its top, 22 + 7 = 29.
        EXPECT_TRUE(points.contains(std::optional<QPointF>(QPointF(187, 29))));
    }
}

// Where a new partner goes, with its gender, for each family shape. A family
// that has no free role any more (both partners, or none) never leaves the
// new partner outside a family: the person and the partner get their own.
TEST_F(PartnersAndChildsBarTest, NewPartnerGoesIntoTheFamilyOrANewOne)
{
    // The state of the person's families when the action runs. In the two shapes ending in
    // Meanwhile the family is changed after the bar was built, so the tile still refers to a
    // family whose roles no longer fit.
    enum class Shape { NoFamily, PersonAlone, BothSetMeanwhile, NoneLeftMeanwhile, SecondOfSeveral, FurtherPartnerMenu };
    struct Case {
        const char* what;
        Shape shape;
        bool female;
        bool intoExistingFamily;
    };
    const Case cases[] = {
        {"a man without family", Shape::NoFamily, false, false},
        {"a woman without family", Shape::NoFamily, true, false},
        {"a man alone in his family", Shape::PersonAlone, false, true},
        {"a woman alone in her family", Shape::PersonAlone, true, true},
        {"the family got both partners meanwhile", Shape::BothSetMeanwhile, false, false},
        {"the family lost the person meanwhile", Shape::NoneLeftMeanwhile, true, false},
        {"the second of several families", Shape::SecondOfSeveral, false, true},
        {"the further-partner pop-up", Shape::FurtherPartnerMenu, true, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The running number gives each row its own person, as persons from earlier rows stay in
        // the context.
        const Ref<Person> p = person(QStringLiteral("P%1").arg(n++), c.female);
        FamilyRef target;
        if (c.shape == Shape::SecondOfSeveral) family(p.get(), person(QStringLiteral("First wife"), true).get());
        // The person takes the role of their gender and the other role stays free. For the two
        // excluded shapes the target stays null, because there the partner is expected in a new
        // family.
        if (c.shape != Shape::NoFamily && c.shape != Shape::FurtherPartnerMenu)
            target = c.female ? family(nullptr, p.get()) : family(p.get(), nullptr);
        if (c.shape == Shape::FurtherPartnerMenu) family(nullptr, p.get(), {person(QStringLiteral("Kid"), false).get()});
        PartnersBar* b = bar(p.get());
        ASSERT_FALSE(b->partnerInfoDictionaries().isEmpty());
        // The last group is the one under test. For a person with several families this is the
        // second family, whose partner is still missing; the first already has both.
        QObject* sender = b->partnerInfoDictionaries().last().partner.data();
        // From here on the bar is out of date on purpose. It must not be rebuilt before the
        // action, or the stale tile would not be tested.
        if (c.shape == Shape::BothSetMeanwhile) target->setWoman(person(QStringLiteral("Other"), true).get());
        if (c.shape == Shape::NoneLeftMeanwhile) target->removePersonFromFamily(p.get());
        if (c.shape == Shape::FurtherPartnerMenu) {
            ASSERT_TRUE(b->addFurtherPartnerButton());
            // The pop-up has its own action name, different from the one in the tile's menu.
            sender = itemWithAction(b->addFurtherPartnerButton()->menu(), "addNewPartner:");
        }
        ASSERT_TRUE(sender);
        // Closes the undo group of the set-up. Without it, the undo below could take back the
        // person and the families made for this row too.
        settle();
        const QList<FamilyRef> familiesBefore = familiesOf(p.get());
        const QList<ManagedObjectRef> before = ContextAdditions::allPersonsInContext(*context);

        // The sender is either the pop-up's item itself or an add tile, whose menu item has to be
        // looked up first.
        if (auto* item = qobject_cast<MenuItem*>(sender))
            ASSERT_TRUE(Menu::performActionForItem(item));
        else
            ASSERT_TRUE(Menu::performActionForItem(itemWithAction(menuOf(qobject_cast<AddTile*>(sender)),
                                                                  "actionsMenuAddNewPartner:")));
        settle();
        Person* partner = newPersonSince(before);
        ASSERT_TRUE(partner);
        EXPECT_EQ(partner->isFemale(), !c.female) << "a man's partner is a woman, a woman's keeps the default";

        const QList<FamilyRef> partnerFamilies = familiesOf(partner);
        ASSERT_EQ(partnerFamilies.size(), 1) << "never without a family";
        const FamilyRef& joined = partnerFamilies.first();
        // Seen from the person, the new one must be the partner in the same family, which a family
        // holding just the new partner would not satisfy.
        EXPECT_EQ(joined->partnerForPerson(p.get()).get(), partner);
        // The new partner must be in the role opposite to the person's: the man for a woman, the
        // woman for a man.
        EXPECT_EQ(c.female ? joined->man().get() : joined->woman().get(), partner);
        // In the two changed families the partner must not land in the old one. When the person
        // was removed, the list from before is empty, so a new family for both is required.
        EXPECT_EQ(familiesBefore.contains(joined), c.intoExistingFamily);
        if (c.intoExistingFamily) EXPECT_EQ(joined, target);
        EXPECT_EQ(pane->selectedPerson(), partner) << "the new partner is selected";

        // One undo step takes the partner and any new family away again.
        undoManager()->undo();
        settle();
        // An undone insertion may leave the object marked as deleted or without a context; both
        // count as gone.
        EXPECT_TRUE(partner->isDeleted() || !partner->managedObjectContext());
        EXPECT_EQ(familiesOf(p.get()), familiesBefore);
    }
}

// The last names a new partner takes, with the setting on and off.
TEST_F(PartnersAndChildsBarTest, NewPartnerLastNames)
{
    // Texts are never null here, so an empty string means that the name is expected to be, or is
    // given as, empty.
    struct Case {
        const char* what;
        bool female;
        const char* last;
        const char* married;
        bool setting;
        const char* partnerLast;
        const char* partnerMarried;
    };
    // Names cross over between roles: a woman's married name becomes her partner's last name, and
    // a man's last name becomes his partner's married name. "Born" is given to the women so that
    // handing on their last name instead would be noticed.
    const Case cases[] = {
        {"a woman's partner takes her married name", true, "Born", "Miller", true, "Miller", ""},
        {"a woman without married name", true, "Born", "", true, "", ""},
        {"a man's partner gets his name as married name", false, "Smith", "", true, "", "Smith"},
        {"a man without last name", false, "", "", true, "", ""},
        {"setting off, woman", true, "Born", "Miller", false, "", ""},
        {"setting off, man", false, "Smith", "", false, "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each row before the action runs, so a row does not inherit the value of the
        // one before.
        UserDefaults::standardUserDefaults()->setBool(c.setting, PartnersKey);
        const Ref<Person> p = person(QStringLiteral("P%1").arg(n++), c.female, QLatin1String(c.last), QLatin1String(c.married));
        PartnersBar* b = bar(p.get());
        const QList<ManagedObjectRef> before = ContextAdditions::allPersonsInContext(*context);
        // Calls the bar directly with the tile as sender instead of using its menu. Nothing is
        // undone here; the list of persons is taken afresh in each pass, so earlier partners do
        // not count as new.
        b->addNewPartner(b->partnerInfoDictionaries().first().partner.data());
        Person* partner = newPersonSince(before);
        ASSERT_TRUE(partner);
        EXPECT_EQ(partner->lastName(), QLatin1String(c.partnerLast));
        EXPECT_EQ(partner->marriedName(), QLatin1String(c.partnerMarried));
    }
}

// Where a new child goes and the last name it takes: the father's last name,
// else the mother's married name, else none; nothing with the setting off.
TEST_F(PartnersAndChildsBarTest, NewChildJoinsTheFamilyWithItsLastName)
{
    // For the two parents null and empty differ: null makes no person at all, while an empty
    // string makes a parent without that name.
    struct Case {
        const char* what;
        bool personFemale;
        bool withFamily;
        const char* fatherLast;   // null: no father
        const char* motherMarried;   // null: no mother
        bool setting;
        const char* childLast;
    };
    const Case cases[] = {
        {"father's last name", false, true, "Smith", "Miller", true, "Smith"},
        {"father without last name: mother's married name", true, true, "", "Miller", true, "Miller"},
        {"only a mother with married name", true, true, nullptr, "Miller", true, "Miller"},
        {"neither", true, true, "", "", true, ""},
        {"setting off", false, true, "Smith", "Miller", false, ""},
        {"no family: a new one with the father", false, false, "Smith", nullptr, true, "Smith"},
        {"no family: a new one with the mother", true, false, nullptr, "Miller", true, "Miller"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::standardUserDefaults()->setBool(c.setting, ChildrenKey);
        // The null test must come before the conversion to a string, since a null text stands for
        // a missing father.
        Ref<Person> father = c.fatherLast ? person(QStringLiteral("F%1").arg(n), false, QLatin1String(c.fatherLast)) : Ref<Person>();
        // The mother's last name is "Born" in each row. No row expects it for the child, so taking
        // her last name instead of her married name would fail.
        Ref<Person> mother =
            c.motherMarried ? person(QStringLiteral("M%1").arg(n), true, QStringLiteral("Born"), QLatin1String(c.motherMarried))
                            : Ref<Person>();
        ++n;
        const Ref<Person>& p = c.personFemale ? mother : father;
        // A row must name the parent whose bar is shown: a row for a woman needs a married name,
        // even an empty one, and a row for a man needs a last name.
        ASSERT_TRUE(p);
        FamilyRef target = c.withFamily ? family(father.get(), mother.get()) : FamilyRef();
        PartnersBar* b = bar(p.get());
        AddTile* add = addChildTile(b->partnerInfoDictionaries().first());
        ASSERT_TRUE(add);
        const QList<ManagedObjectRef> before = ContextAdditions::allPersonsInContext(*context);
        ASSERT_TRUE(Menu::performActionForItem(itemWithAction(add->actionsMenu(), "actionsMenuAddNewChild:")));
        settle();
        Person* child = newPersonSince(before);
        ASSERT_TRUE(child);
        const QList<FamilyRef> parents = PersonRelatives::familiesWithPersonAsChild(child);
        ASSERT_EQ(parents.size(), 1);
        // Without a target the family is a new one, and the next check only demands that it has
        // the person as a parent.
        if (target) EXPECT_EQ(parents.first(), target);
        EXPECT_TRUE(parents.first()->allParentsInFamily().contains(ManagedObjectRef(p.get())));
        EXPECT_EQ(child->lastName(), QLatin1String(c.childLast));
        EXPECT_EQ(pane->selectedPerson(), child);

        undoManager()->undo();
        settle();
        EXPECT_TRUE(child->isDeleted() || !child->managedObjectContext()) << "one undo step";
    }
}

// Picked partners and children: who is left out of the pickers and where the
// picked person goes; a picked partner for a family without a free role gets
// a new family with the person.
TEST_F(PartnersAndChildsBarTest, PickingExistingPartnersAndChildren)
{
    const Ref<Person> ben = person(QStringLiteral("Ben"), false);
    const Ref<Person> cleo = person(QStringLiteral("Cleo"), true);
    const Ref<Person> mother = person(QStringLiteral("Mother"), true);
    const Ref<Person> kid = person(QStringLiteral("Kid"), false);
    const Ref<Person> stranger = person(QStringLiteral("Stranger"), true);
    const Ref<Person> other = person(QStringLiteral("Other"), false);
    // Ben is a child here, which gives him a parent that the pickers have to leave out.
    family(nullptr, mother.get(), {ben.get()});
    const FamilyRef withCleo = family(ben.get(), cleo.get(), {kid.get()});
    const FamilyRef alone = family(ben.get(), nullptr);
    PartnersBar* b = bar(ben.get());
    ASSERT_EQ(b->partnerInfoDictionaries().size(), 2);
    // This reference stays valid through all the changes below, because the bar is not altered in
    // place and the fixture keeps it.
    const PartnersBar::PartnerInfo& aloneGroup = b->partnerInfoDictionaries().at(1);
    ASSERT_EQ(aloneGroup.family, alone);

    // A partner from the add-partner tile's menu.
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(menuOf(aloneGroup.partner.data()), "actionsMenuAddExistingPersonAsPartner:")));
    // The menu action only opens the picker; it is found as the topmost floating widget, so an
    // earlier one must be closed before the next is opened.
    auto* picker = qobject_cast<PersonSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->commitAction(), QStringLiteral("addExistingPersonAsPartnerWidgetFromActionsMenuDidCommit:"));
    // The list filteredPersons holds those who are hidden from the picker, so containing a person
    // means that the person cannot be chosen.
    for (const Ref<Person>& leftOut : {ben, cleo, mother, kid})
        EXPECT_TRUE(picker->filteredPersons().contains(Platform::toVariant(leftOut))) << leftOut->firstName().toStdString();
    EXPECT_FALSE(picker->filteredPersons().contains(Platform::toVariant(stranger)));
    ASSERT_TRUE(picker->personArrayController());
    picker->personArrayController()->setSelectedObjects({Platform::toVariant(stranger)});
    // The commit is called directly on the bar with a prepared selection. The widget is not closed
    // by this test step itself, which is why it is closed explicitly afterwards.
    b->addExistingPersonAsPartnerWidgetFromActionsMenuDidCommit(picker);
    EXPECT_EQ(alone->woman().get(), stranger.get());
    BaseFloatingWidget::closeCurrentTopmostWidget();
    // Separates this pick from the next one, so that the later undo takes back only the second.
    settle();

    // The same family again: it has both partners now, so the picked
    // partner and Ben get a family of their own.
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(menuOf(aloneGroup.partner.data()), "actionsMenuAddExistingPersonAsPartner:")));
    picker = qobject_cast<PersonSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(picker);
    picker->personArrayController()->setSelectedObjects({Platform::toVariant(other)});
    b->addExistingPersonAsPartnerWidgetFromActionsMenuDidCommit(picker);
    // The occupied role must not be overwritten by the second pick.
    EXPECT_EQ(alone->woman().get(), stranger.get());
    ASSERT_EQ(familiesOf(other.get()).size(), 1);
    EXPECT_EQ(familiesOf(other.get()).first()->partnerForPerson(ben.get()).get(), other.get());
    BaseFloatingWidget::closeCurrentTopmostWidget();
    settle();
    // Takes back the picked partner's new family and membership together; the family with Stranger
    // belongs to an earlier undo group.
    undoManager()->undo();
    settle();
    EXPECT_TRUE(familiesOf(other.get()).isEmpty()) << "one undo step";

    // A child: Ben, his partners and his parents are left out.
    AddTile* addChild = addChildTile(b->partnerInfoDictionaries().first());
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(addChild->actionsMenu(), "actionsMenuAddExistingPersonAsChild:")));
    picker = qobject_cast<PersonSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->commitAction(), QStringLiteral("addExistingPersonAsChildWidgetDidCommit:"));
    for (const Ref<Person>& leftOut : {ben, cleo, mother})
        EXPECT_TRUE(picker->filteredPersons().contains(Platform::toVariant(leftOut))) << leftOut->firstName().toStdString();
    // Other may be chosen as a child again, because the undo above removed him from Ben's
    // partners.
    EXPECT_FALSE(picker->filteredPersons().contains(Platform::toVariant(other)));
    picker->personArrayController()->setSelectedObjects({Platform::toVariant(other)});
    b->addExistingPersonAsChildWidgetDidCommit(picker);
    // The picker was opened from the add-child tile of the first group, so the child joins the
    // family with Cleo and not the other one.
    EXPECT_TRUE(withCleo->allChildsInFamily().contains(ManagedObjectRef(other.get())));

    // Committing without a choice changes nothing.
    const int families = int(ContextAdditions::familyCountInContext(*context));
    // An empty selection is handed to both commit handlers with the same picker; the number of
    // families must stay as it was.
    picker->personArrayController()->setSelectedObjects({});
    b->addExistingPersonAsChildWidgetDidCommit(picker);
    b->addExistingPersonAsPartnerWidgetDidCommit(picker);
    EXPECT_EQ(ContextAdditions::familyCountInContext(*context), families);
}

// The child's relation type: the submenu checks the current type; choosing
// Step stores 2 (one undo step) and the rebuilt bar checks Step.
TEST_F(PartnersAndChildsBarTest, ChildRelationTypeSubmenu)
{
    const Ref<Person> ben = person(QStringLiteral("Ben"), false, QStringLiteral("Smith"));
    const Ref<Person> cleo = person(QStringLiteral("Cleo"), true, QStringLiteral("Miller"));
    const Ref<Person> kid = person(QStringLiteral("Kid"), false);
    const FamilyRef parents = family(ben.get(), cleo.get(), {kid.get()});
    // Makes Kid a parent as well, so his tile offers two families to edit.
    const FamilyRef kidsOwn = family(kid.get(), nullptr);
    settle();

    // Takes the first child of the first group and the first item that has a submenu, and looks up
    // Step by its tag. The result is null if any of these is missing, which the callers assert on.
    auto stepItem = [this](PartnersBar* b) -> MenuItem* {
        auto* tile = qobject_cast<PartnerTile*>(b->partnerInfoDictionaries().first().childs.first().data());
        if (!tile || !tile->actionsMenu()) return nullptr;
        for (MenuItem* item : tile->actionsMenu()->items())
            if (item->hasSubmenu()) return item->submenu()->itemWithTag(ChildRelationTypeStep);
        return nullptr;
    };
    PartnersBar* b = bar(ben.get());
    auto* tile = qobject_cast<PartnerTile*>(b->partnerInfoDictionaries().first().childs.first().data());
    ASSERT_TRUE(tile);
    Menu* menu = tile->actionsMenu();
    ASSERT_TRUE(menu);
    // Edit the parents' family, then the child's own families.
    QStringList editTitles;
    for (MenuItem* item : menu->items())
        if (item->action() == QLatin1String("actionsMenuEditFamily:")) editTitles.append(item->title());
    ASSERT_EQ(editTitles.size(), 2);
    // The family's name in parentheses tells the two otherwise similar items apart, and the order
    // matters: the family shown in the bar comes first.
    EXPECT_TRUE(editTitles.at(0).endsWith(QStringLiteral(" (") + parents->familyName() + QLatin1Char(')')));
    EXPECT_TRUE(editTitles.at(1).endsWith(QStringLiteral(" (") + kidsOwn->familyName() + QLatin1Char(')')));

    MenuItem* step = stepItem(b);
    ASSERT_TRUE(step);
    // An item's menu is the one that contains it, so this is the submenu with all relation types.
    Menu* submenu = step->menu();
    ASSERT_TRUE(submenu);
    // Exactly the current type is checked. A relation made by adding a child starts as biological.
    for (MenuItem* item : submenu->items())
        EXPECT_EQ(item->state(), item->tag() == ChildRelationTypeBiological ? Platform::ControlStateValueOn : Platform::ControlStateValueOff);

    ASSERT_TRUE(Menu::performActionForItem(step));
    EXPECT_EQ(parents->childRelationForChild(kid.get())->type(), ChildRelationTypeStep);
    settle();
    // The checks are read from a new bar, because the old bar's menus still show the state in
    // which they were built.
    PartnersBar* rebuilt = bar(ben.get());
    MenuItem* rebuiltStep = stepItem(rebuilt);
    ASSERT_TRUE(rebuiltStep);
    for (MenuItem* item : rebuiltStep->menu()->items())
        EXPECT_EQ(item->state(), item->tag() == ChildRelationTypeStep ? Platform::ControlStateValueOn : Platform::ControlStateValueOff);

    undoManager()->undo();
    settle();
    EXPECT_EQ(parents->childRelationForChild(kid.get())->type(), ChildRelationTypeBiological);
}

// Deleting a partner or a child asks nothing and is one undo step that
// brings the person back with every family link.
TEST_F(PartnersAndChildsBarTest, EveryDeleteIsUndoneInOneStep)
{
    const Ref<Person> ben = person(QStringLiteral("Ben"), false);
    const Ref<Person> cleo = person(QStringLiteral("Cleo"), true);
    const Ref<Person> kid = person(QStringLiteral("Kid"), false);
    const Ref<Person> grandMother = person(QStringLiteral("Grandmother"), true);
    const Ref<Person> kidsWife = person(QStringLiteral("Wife"), true);
    const Ref<Person> grandchild = person(QStringLiteral("Grandchild"), true);
    // Both persons to be deleted have links in two directions: Cleo is a partner here and a child
    // of her mother, and Kid is a child here and a parent of Grandchild. The undo has to restore
    // both kinds.
    const FamilyRef main = family(ben.get(), cleo.get(), {kid.get()});
    const FamilyRef cleosParents = family(nullptr, grandMother.get(), {cleo.get()});
    const FamilyRef kidsOwn = family(kid.get(), kidsWife.get(), {grandchild.get()});
    settle();

    struct Case {
        const char* what;
        Person* deleted;
        bool isChild;
    };
    const Case cases[] = {{"the partner", cleo.get(), false}, {"the child", kid.get(), true}};
    // The second pass uses the same tree, so it also depends on the first undo having restored it
    // completely.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lists of families from before the deletion; comparing them later covers their order as
        // well.
        const QList<FamilyRef> asParent = PersonRelatives::familiesWithPersonAsParent(c.deleted);
        const QList<FamilyRef> asChild = PersonRelatives::familiesWithPersonAsChild(c.deleted);
        const qint64 type = main->childRelationForChild(kid.get())->type();
        PartnersBar* b = bar(ben.get());
        const PartnersBar::PartnerInfo& group = b->partnerInfoDictionaries().first();
        BasePersonConnectionBorderBarViewSubView* view = c.isChild ? group.childs.first().data() : group.partner.data();
        ASSERT_TRUE(qobject_cast<PartnerTile*>(view));
        EXPECT_EQ(qobject_cast<PartnerTile*>(view)->person(), c.deleted);
        ASSERT_TRUE(Menu::performActionForItem(itemWithAction(menuOf(view), "actionsMenuDeletePerson:")));
        // Checked before any time passes: the person is gone as soon as the action returns.
        EXPECT_TRUE(c.deleted->isDeleted() || !c.deleted->managedObjectContext());
        settle();
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);

        undoManager()->undo();
        settle();
        ASSERT_FALSE(c.deleted->isDeleted());
        EXPECT_EQ(PersonRelatives::familiesWithPersonAsParent(c.deleted), asParent);
        EXPECT_EQ(PersonRelatives::familiesWithPersonAsChild(c.deleted), asChild);
        EXPECT_EQ(main->man().get(), ben.get());
        EXPECT_EQ(main->woman().get(), cleo.get());
        EXPECT_TRUE(main->allChildsInFamily().contains(ManagedObjectRef(kid.get())));
        // The relation is fetched again through the family, so its type must have come back with
        // the link.
        EXPECT_EQ(main->childRelationForChild(kid.get())->type(), type);
        EXPECT_EQ(kidsOwn->man().get(), kid.get());
        EXPECT_TRUE(kidsOwn->allChildsInFamily().contains(ManagedObjectRef(grandchild.get())));
        EXPECT_TRUE(cleosParents->allChildsInFamily().contains(ManagedObjectRef(cleo.get())));
    }
}

// Removing from a family keeps the person and is one undo step; actions
// whose data lacks the person or the family do nothing.
TEST_F(PartnersAndChildsBarTest, RemovingFromTheFamily)
{
    const Ref<Person> ben = person(QStringLiteral("Ben"), false);
    const Ref<Person> cleo = person(QStringLiteral("Cleo"), true);
    const Ref<Person> kid = person(QStringLiteral("Kid"), false);
    const FamilyRef main = family(ben.get(), cleo.get(), {kid.get()});
    settle();
    PartnersBar* b = bar(ben.get());
    const PartnersBar::PartnerInfo& group = b->partnerInfoDictionaries().first();
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(menuOf(group.childs.first().data()), "actionsMenuRemovePersonFromFamily:")));
    // Keeps the two removals in separate undo groups, which the two undo calls below take back one
    // at a time, last first.
    settle();
    // The same bar serves for the second removal; its partner tile still refers to Cleo and the
    // family.
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(menuOf(group.partner.data()), "actionsMenuRemovePersonFromFamily:")));
    EXPECT_FALSE(kid->isDeleted());
    EXPECT_TRUE(main->allChildsInFamily().isEmpty());
    EXPECT_FALSE(main->woman());
    settle();
    undoManager()->undo();
    settle();
    EXPECT_EQ(main->woman().get(), cleo.get());
    EXPECT_TRUE(main->allChildsInFamily().isEmpty()) << "only the last removal is undone";
    undoManager()->undo();
    settle();
    EXPECT_TRUE(main->allChildsInFamily().contains(ManagedObjectRef(kid.get())));

    // A hand-made item lets the test pass incomplete data, which the bar's own menus are not asked
    // for here.
    Menu stray;
    MenuItem* item = stray.addItemWithTitle(QStringLiteral("stray"), QStringLiteral("actionsMenuRemovePersonFromFamily:"));
    item->setTarget(b);
    // Person without family first, then family without person. The second form also goes to the
    // delete action, which needs a person.
    item->setRepresentedObject(QVariantMap{{QStringLiteral("person"), Platform::toVariant(kid)}});
    b->actionsMenuRemovePersonFromFamily(item);
    item->setRepresentedObject(QVariantMap{{QStringLiteral("family"), Platform::toVariant(main)}});
    b->actionsMenuRemovePersonFromFamily(item);
    b->actionsMenuDeletePerson(item);
    EXPECT_TRUE(main->allChildsInFamily().contains(ManagedObjectRef(kid.get())));
    EXPECT_EQ(main->woman().get(), cleo.get());
}

// Clicking a tile selects its person in the pane; the youngest descendants
// widget's choice does too; edit family asks the pane to edit the family.
TEST_F(PartnersAndChildsBarTest, NavigationSelectsThroughThePane)
{
    const Ref<Person> ben = person(QStringLiteral("Ben"), false);
    const Ref<Person> cleo = person(QStringLiteral("Cleo"), true);
    const Ref<Person> kid = person(QStringLiteral("Kid"), false);
    const Ref<Person> grandchild = person(QStringLiteral("Grandchild"), true);
    family(ben.get(), cleo.get(), {kid.get()});
    // Adds a generation below Kid, so the youngest descendant is reached through a child of the
    // shown family and is not itself in the bar.
    family(kid.get(), nullptr, {grandchild.get()});
    settle();
    PartnersBar* b = bar(ben.get());
    const PartnersBar::PartnerInfo& group = b->partnerInfoDictionaries().first();

    b->jumpToPerson(group.partner.data());
    settle();
    EXPECT_EQ(pane->selectedPerson(), cleo.get());
    b->jumpToPerson(group.childs.first().data());
    settle();
    EXPECT_EQ(pane->selectedPerson(), kid.get());
    // The selection must stay on Kid rather than be cleared.
    b->jumpToPerson(addChildTile(group));
    settle();
    EXPECT_EQ(pane->selectedPerson(), kid.get()) << "an add tile has no person";

    ASSERT_TRUE(b->youngestDescendantsButton());
    // The bar makes itself the widget's delegate, which is how the choice gets back to it.
    b->showYoungestDescendants(b->youngestDescendantsButton());
    auto* widget = qobject_cast<YoungestDescendantsWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->youngestDescendantsWidgetDelegate(), b);
    bool listed = false;
    for (const auto& row : widget->rows()) listed = listed || row.person.get() == grandchild.get();
    EXPECT_TRUE(listed);
    // Plays the widget's part by reporting the choice to the bar, which passes it on to the pane.
    b->youngestDescendantsWidget(widget, grandchild.get());
    settle();
    EXPECT_EQ(pane->selectedPerson(), grandchild.get());
}

// The sheet's pane, counting the bars it is asked for and the objects it is asked to edit.
class CountingSheetDelegate : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    // The sheet gets no content and no bars from this delegate, so whatever the test builds stays
    // under its own control.
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {}; }
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override
    {
        // A request for the bottom bar is the sign that the sheet wants a replacement. Null is
        // returned, so the test's own bar is neither replaced nor taken over.
        ++barsAsked;
        return nullptr;
    }
    // Q_INVOKABLE lets the request be called by name through the meta object. Q_OBJECT in a .cpp
    // needs the .moc include at the end of the source to link.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject*, QVariant object) { editRequests.append(object); }

    int barsAsked = 0;
    QVariantList editRequests;
};

// The bar never changes in place: a change of a shown family replaces it
// after the coalescing delay, a deletion and a new relation type at once.
// Edit family goes to the sheet's pane.
TEST_F(PartnersAndChildsBarTest, ChangesReplaceTheBarAndEditFamilyGoesToThePane)
{
    const Ref<Person> ben = person(QStringLiteral("Ben"), false);
    const Ref<Person> cleo = person(QStringLiteral("Cleo"), true);
    const Ref<Person> kid = person(QStringLiteral("Kid"), false);
    const Ref<Person> dora = person(QStringLiteral("Dora"), true);
    const FamilyRef main = family(ben.get(), cleo.get(), {kid.get()});
    const FamilyRef second = family(ben.get(), nullptr);
    settle();
    // Declared before the sheet, which keeps a pointer to it, and so destroyed after it.
    CountingSheetDelegate delegate;
    EditSheetView sheet(QRectF(0, 0, 800, 600));
    sheet.setEditSheetViewDelegate(&delegate);
    // Unlike the fixture's bar(), this uses the local sheet and gives the bar to the caller, so
    // the test decides when it ends.
    auto make = [&]() {
        std::unique_ptr<PartnersBar> made(BaseEditSheetBorderBarView::create<PartnersBar>(&sheet, pane, ben.get()));
        made->layoutSubviewsForWidth(800);
        return made;
    };

    std::unique_ptr<PartnersBar> b = make();
    // Only differences to this count are checked, because building the sheet and the bar may
    // already have asked for bars.
    int asked = delegate.barsAsked;
    // Two changes in two different families, made without a pause, so that they fall into one
    // burst.
    second->setWoman(dora.get());
    main->addChildToFamily(person(QStringLiteral("Second kid"), true).get());
    EXPECT_EQ(delegate.barsAsked, asked) << "not before the delay";
    // Long enough for the delayed replacement to happen. The longer pause that follows must bring
    // no second one.
    Testing::advance(0.2);
    EXPECT_GT(delegate.barsAsked, asked) << "a family change replaces the bar";
    asked = delegate.barsAsked;
    Testing::advance(0.5);
    EXPECT_EQ(delegate.barsAsked, asked) << "one burst, one replacement";

    // The bar made before the changes is released and the next checks use one that shows them.
    b = make();
    const PartnersBar::PartnerInfo& group = b->partnerInfoDictionaries().first();
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(menuOf(group.partner.data()), "actionsMenuEditFamily:")));
    ASSERT_EQ(delegate.editRequests.size(), 1);
    EXPECT_EQ(Platform::objectFromVariant(delegate.editRequests.first()), main.get());

    asked = delegate.barsAsked;
    auto* kidTile = qobject_cast<PartnerTile*>(group.childs.first().data());
    ASSERT_TRUE(kidTile);
    Menu* submenu = nullptr;
    for (MenuItem* item : kidTile->actionsMenu()->items())
        if (item->hasSubmenu()) submenu = item->submenu();
    ASSERT_TRUE(submenu);
    // No time passes between this action and the check, which separates an immediate replacement
    // from a delayed one. The same holds for the deletion below.
    ASSERT_TRUE(Menu::performActionForItem(submenu->itemWithTag(ChildRelationTypeFoster)));
    EXPECT_GT(delegate.barsAsked, asked) << "a new relation type replaces the bar at once";

    // The new relation type has already raised the count, so it is read again before the deletion.
    asked = delegate.barsAsked;
    ASSERT_TRUE(Menu::performActionForItem(itemWithAction(kidTile->actionsMenu(), "actionsMenuDeletePerson:")));
    EXPECT_GT(delegate.barsAsked, asked) << "a deletion replaces the bar at once";
    // The bar goes while the sheet and the delegate still exist, and before the last pause lets
    // any delayed work run.
    b.reset();
    settle();
}

} // namespace EditPersonSheetPane_PartnersAndChildsBorderBarViewTestFile

#include "EditPersonSheetPane_PartnersAndChildsBorderBarViewTest.moc"
