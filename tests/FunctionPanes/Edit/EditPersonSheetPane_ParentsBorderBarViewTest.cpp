/*
 * Exercises the bar of father and mother tiles at the border of the person edit sheet, together
 * with its menus, pop-up button, layout and undo steps. Each test runs on a fresh tree holding a
 * person named Kim: the fixture opens the tree and the pane, helpers add people and families, and
 * the test makes the bar itself. Actions are triggered through menu items or by calling the bar's
 * handlers, then checked in three places: the family data, the pane's selection and the rectangle
 * its next sheet grows from. Much of the work is deferred, so whatever must be seen before it runs
 * is read first and the rest after settle(). Two tests use a bare sheet with a counting delegate
 * instead of the pane's sheet.
 */
#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/FunctionPanes/Edit/BorderBarViewButtons.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_ParentsBorderBarView.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "Classes/SharedSubViews/PersonSelectionWidget.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace EditPersonSheetPane_ParentsBorderBarViewTestFile {

using ParentsBar = EditPersonSheetPane_ParentsBorderBarView;
using Platform::ManagedObjectContext;
using Platform::ManagedObjectRef;
using Platform::Menu;
using Platform::MenuItem;
using Platform::UserDefaults;

// Expected texts come from the bar's own strings table, so the comparisons hold in whatever
// language the tests run.
QString barText(const char* key) { return Platform::localizedString(QLatin1String(key), ParentsBar::StringsTable); }

// The item of menu with this title; null when there is none.
MenuItem* barMenuItem(Menu* menu, const QString& title)
{
    // A null menu is allowed, so a caller can look for an item without first checking that the
    // button or its menu exists.
    return menu ? menu->itemWithTitle(title) : nullptr;
}

// Separators become "---", so one list comparison checks the titles, their order and the place of
// each separator. A null menu gives an empty list.
QStringList barMenuTitles(Menu* menu)
{
    QStringList titles;
    if (!menu) return titles;
    for (MenuItem* item : menu->items()) titles.append(item->isSeparatorItem() ? QStringLiteral("---") : item->title());
    return titles;
}

// The pane's sheet asks for no bars of its own; the test makes the bar for it.
class ParentsBarTest : public TreeDocumentFixture {
protected:
    void registerPanes(Platform::ClassRegistry&) override
    {
        registerAllClasses();
        registerClassesToolsClasses();
        registerClassesEditClasses();
    }

    // A fatal assertion here makes GoogleTest skip the test body, so the tests can use document,
    // pane, context and kim without checking them again.
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // A question no test announced with expectAlert is reported as a failure, so silence is
        // checked in every test built on this fixture.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        // Set explicitly so that a value left in the user defaults cannot change which last names
        // new parents get. TearDown removes the key again.
        UserDefaults::standardUserDefaults()->setBool(true, ParentsBar::AddLastNamesKey);
        document = openTree(QStringLiteral("Parents"), {QStringLiteral("Kim")});
        ASSERT_TRUE(document);
        MainWindowFunctionsListCategory* category =
            document->mainWindowFunctionsList()->categoryForIdentifier(QStringLiteral("editCategory"));
        MainWindowFunctionsListItem* item =
            category ? category->itemForFunctionIdentifier(QStringLiteral("EditPersonSheet")) : nullptr;
        ASSERT_TRUE(item);
        document->mainWindowFunctionsList()->setSelectedItem(item, category);
        // The pane is created in response to the selection, so time has to pass before the current
        // pane controller can be read.
        Testing::advance(0.5);
        pane = qobject_cast<EditPersonSheetPane*>(document->pathPaneContainerController()->currentPaneController());
        ASSERT_TRUE(pane && pane->editSheetView());
        context = document->managedObjectContext();
        kim = personNamed(QStringLiteral("Kim"));
        ASSERT_TRUE(kim);
        // The last name is set after the tree is opened and then settled, so this change is not
        // still pending when a test starts.
        kim->setLastName(QStringLiteral("Berg"));
        settle();
    }

    void TearDown() override
    {
        // The bar goes first, while the document it looks at still exists. The pointer is null
        // when the bar is already gone, and deleting null does nothing.
        delete bar.data();
        UserDefaults::standardUserDefaults()->removeObjectForKey(ParentsBar::AddLastNamesKey);
        TreeDocumentFixture::TearDown();
    }

    // Half a second is enough for the deferred work checked here: the rebuild after a family
    // change, for example, comes between 0.05 and 0.25 seconds.
    static void settle() { Testing::advance(0.5); }

    // Skips deleted people and returns the first match, so a name looked up this way has to be
    // unique in the tree. It is needed after an undo, when an older pointer may no longer stand
    // for the living person.
    Person* personNamed(const QString& first) const
    {
        for (const ManagedObjectRef& object : ContextAdditions::allPersonsInContext(*context))
            if (auto* p = dynamic_cast<Person*>(object.get()); p && !p->isDeleted() && p->firstName() == first) return p;
        return nullptr;
    }

    // The person has no family and no last name yet. Unlike family(), this does not process the
    // pending changes, so tests settle or build a family before they rely on the result.
    Person* person(const QString& first, bool female = false)
    {
        auto* p = dynamic_cast<Person*>(ContextAdditions::createNewPerson(*context).get());
        p->setFirstName(first);
        p->setIsFemale(female);
        return p;
    }

    // A family of father and mother (either may be null) with the children.
    Family* family(Person* father, Person* mother, const QList<Person*>& children = {})
    {
        auto* f = dynamic_cast<Family*>(ContextAdditions::createNewFamily(*context).get());
        f->setMan(father);
        f->setWoman(mother);
        // Children are added in list order. The sibling menu and the family descriptions depend on
        // that order.
        for (Person* child : children) f->addChildToFamily(child);
        // Processes the changes now, so the whole family is announced together and not piece by
        // piece later.
        context->processPendingChanges();
        return f;
    }

    // A new bar for p, laid out as the sheet lays it out, on the sheet.
    ParentsBar* makeBar(Person* p, qint64 width = 616)
    {
        // There is one bar at a time: a pointer from an earlier makeBar call, and the tiles and
        // buttons taken from it, are invalid after this line.
        delete bar.data();
        EditSheetView* sheet = pane->editSheetView();
        bar = BaseEditSheetBorderBarView::create<ParentsBar>(sheet, pane.data(), p);
        // The height of 100 is provisional. The first layout runs with it, then the bar gets the
        // height it asks for, such as 64 for one row at width 616.
        bar->setFrame(QRectF(0, 0, qreal(width), 100));
        sheet->addSubview(bar);
        bar->layoutSubviewsForWidth(width);
        bar->setFrame(QRectF(0, 0, qreal(width), qreal(bar->requiredHeightForWidth(width))));
        // The second layout is needed because the buttons are placed from the bottom edge, which
        // has just moved with the new height.
        bar->layoutSubviewsForWidth(width);
        return bar;
    }

    QRectF inSheet(Platform::View* view) const
    {
        // A frame is in the coordinates of the view's parent, so this is right only for direct
        // subviews of the bar. A null view gives an empty rectangle at the bar's origin, converted
        // to the sheet.
        return bar->convertRectToView(view ? view->frame() : QRectF(), pane->editSheetView());
    }

    // Every family of the tree as "man + woman: children", sorted, for
    // comparing a tree before an action and after its undo.
    QStringList familiesDescription() const
    {
        // Names are compared instead of pointers, so a tree still matches when an undo brings a
        // person back as another object. A father Paul with no mother and two children reads "Paul
        // + -: Anna,Ben". The lines are sorted but the children are not, so a changed order of
        // children counts as a difference.
        QStringList lines;
        const auto name = [](const ManagedObjectRef& object) {
            auto* p = dynamic_cast<Person*>(object.get());
            return p ? p->firstName() : QStringLiteral("-");
        };
        for (const ManagedObjectRef& object : ContextAdditions::allFamiliesInContext(*context)) {
            auto* f = dynamic_cast<Family*>(object.get());
            // A deleted family may still be handed out by the context. It is left out so that it
            // does not look like a remaining one.
            if (!f || f->isDeleted()) continue;
            QStringList children;
            for (const ManagedObjectRef& child : f->allChildsInFamily()) children.append(name(child));
            lines.append(name(f->man()) + QStringLiteral(" + ") + name(f->woman()) + QStringLiteral(": ") +
                         children.join(QLatin1Char(',')));
        }
        lines.sort();
        return lines;
    }

    // Where the pane's next sheet grows from: the pane keeps the rectangle
    // until the list's selection reaches it, the sheet until its deferred rebuild.
    QRectF selectionStartRect() const
    {
        const QRectF rect = pane->rectForEditSheetAnimation();
        // QRectF::isNull looks at the size alone: a rectangle of zero width and height counts as
        // none wherever it lies, and then the sheet's rectangle is used.
        return rect.isNull() ? pane->editSheetView()->scrollRectPlaceholderAnimationStartRect() : rect;
    }

    void undo()
    {
        // Takes back one undo group. Tests count the calls to prove how many steps an action made.
        document->undoManager()->undo();
        settle();
    }

    MyDocument* document = nullptr;
    // The guarded pointers pane and bar turn null when the application destroys the object. The
    // raw pointers beside them are not owned and get no such notice.
    QPointer<EditPersonSheetPane> pane;
    ManagedObjectContext* context = nullptr;
    Person* kim = nullptr;
    QPointer<ParentsBar> bar;
};

} // namespace EditPersonSheetPane_ParentsBorderBarViewTestFile

using namespace EditPersonSheetPane_ParentsBorderBarViewTestFile;

// Where a new father or mother goes, for each shape of the person's
// families as a child and each way of asking; gender and last name follow.
TEST_F(ParentsBarTest, ANewParentGoesIntoTheRightFamily)
{
    // The placeholder paths start at a tile, by click or by its menu item. The further paths start
    // at the options pop-up, or call the bar directly when there is no such button.
    enum Path { PlaceholderClick, PlaceholderItem, FurtherFather, FurtherMother };
    struct Case {
        const char* name;
        QStringList shape;     // per family: "f" father only, "m" mother only, "fm" both
        Path path;
        bool mother;           // which parent the placeholder adds
        int row;               // the placeholder's row
        int expectedFamily;    // index into the shape; -1: a new family with Kim as only child
        bool addLastNames;
        // Given to the child made for the case, as each case uses a person of its own. An empty
        // name checks that a new parent then gets none either.
        QString kimsLastName;
    };
    // Further parents go to the first family lacking that parent. With the shape fm, f, m the
    // first two families have a father, so a further father lands at index 2. The placeholder in
    // row 1 instead fills exactly its own family, index 1, with a mother.
    const Case cases[] = {
        {"no family, father placeholder", {}, PlaceholderClick, false, 0, -1, true, "Berg"},
        {"no family, mother item", {}, PlaceholderItem, true, 0, -1, false, "Berg"},
        {"no family, further father without options button", {}, FurtherFather, false, 0, -1, true, ""},
        {"only a mother: the row's placeholder fills that family", {"m"}, PlaceholderItem, false, 0, 0, true, "Berg"},
        {"only a mother: further father fills it too", {"m"}, FurtherFather, false, 0, 0, false, "Berg"},
        {"only a mother: further mother makes a family", {"m"}, FurtherMother, true, 0, -1, true, "Berg"},
        {"only a father: the mother placeholder fills it", {"f"}, PlaceholderClick, true, 0, 0, true, "Berg"},
        {"only a father: further mother fills it", {"f"}, FurtherMother, true, 0, 0, true, ""},
        {"only a father: further father makes a family", {"f"}, FurtherFather, false, 0, -1, false, "Berg"},
        {"both parents: further father makes a family", {"fm"}, FurtherFather, false, 0, -1, true, "Berg"},
        {"both parents: further mother makes a family", {"fm"}, FurtherMother, true, 0, -1, true, "Berg"},
        {"several: the second row's placeholder", {"fm", "f", "m"}, PlaceholderItem, true, 1, 1, true, "Berg"},
        {"several: further father, first without one", {"fm", "f", "m"}, FurtherFather, false, 0, 2, true, "Berg"},
        {"several: further mother, first without one", {"fm", "m", "f"}, FurtherMother, true, 0, 2, false, "Berg"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new child for every case keeps the families of earlier cases out of the counts, as
        // only families with this child are looked at.
        Person* child = person(QStringLiteral("Child%1").arg(++n));
        child->setLastName(c.kimsLastName);
        QList<Family*> families;
        for (const QString& shape : c.shape)
            families.append(family(shape.contains(QLatin1Char('f')) ? person(QStringLiteral("Dad")) : nullptr,
                                   shape.contains(QLatin1Char('m')) ? person(QStringLiteral("Mum"), true) : nullptr,
                                   {child}));
        UserDefaults::standardUserDefaults()->setBool(c.addLastNames, ParentsBar::AddLastNamesKey);
        // The families must be complete before the bar is made, because the bar reads them to
        // build its rows.
        settle();
        ParentsBar* b = makeBar(child);
        // A person without families still gets one row with two placeholders, hence at least 1.
        ASSERT_EQ(b->fatherSubViews().size(), std::max<qsizetype>(1, c.shape.size()));
        const QList<FamilyRef> familiesBefore = PersonRelatives::familiesWithPersonAsChild(child);

        // Null when the row shows a real parent or does not exist, as for a further father with
        // the shape fm. Only the two placeholder paths need it and assert it.
        auto* placeholder = qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(
            (c.mother ? b->motherSubViews() : b->fatherSubViews()).value(c.row));
        QRectF expectedRect;
        switch (c.path) {
        case PlaceholderClick:
            ASSERT_TRUE(placeholder);
            // Taken before the action, since adding a parent can lead to the bar and its tiles
            // being replaced.
            expectedRect = inSheet(placeholder);
            c.mother ? b->addNewMother(placeholder) : b->addNewFather(placeholder);
            break;
        case PlaceholderItem: {
            ASSERT_TRUE(placeholder);
            MenuItem* item = barMenuItem(placeholder->actionsMenu(), barText("_ActionsMenuAddNewPersonAsParent"));
            ASSERT_TRUE(item);
            // The item sits in the tile's menu, yet the new sheet grows out of the options button.
            // Without families there is no button, and inSheet(null) gives the bar's origin.
            expectedRect = inSheet(b->parentsOptionsPopUpButton());
            ASSERT_TRUE(Menu::performActionForItem(item));
            break;
        }
        case FurtherFather:
        case FurtherMother: {
            Menu* options = b->parentsOptionsPopUpButton() ? b->parentsOptionsPopUpButton()->menu() : nullptr;
            // The pop-up exists exactly when the person has at least one family as a child.
            EXPECT_EQ(options != nullptr, !c.shape.isEmpty());
            expectedRect = inSheet(b->parentsOptionsPopUpButton());
            MenuItem* item = barMenuItem(options, barText(c.path == FurtherFather ? "_AddFurtherFatherButton" : "_AddFurtherMotherButton"));
            // With no item to choose, the handler is called with a null sender, which it has to
            // accept.
            if (item) ASSERT_TRUE(Menu::performActionForItem(item));
            else c.path == FurtherFather ? b->addNewFather(nullptr) : b->addNewMother(nullptr);
            break;
        }
        }
        // Has to be read before settle(): once the selection and the rebuild have run, the pane
        // and the sheet no longer keep the rectangle.
        const QRectF startRect = selectionStartRect();

        const QList<FamilyRef> familiesAfter = PersonRelatives::familiesWithPersonAsChild(child);
        Family* target = nullptr;
        if (c.expectedFamily < 0) {
            ASSERT_EQ(familiesAfter.size(), familiesBefore.size() + 1);
            // A new family is expected at the end of the list. The next check makes sure that the
            // last entry was not there before.
            target = familiesAfter.last().get();
            EXPECT_FALSE(familiesBefore.contains(familiesAfter.last()));
            EXPECT_EQ(target->allChildsInFamily(), QList<ManagedObjectRef>{ManagedObjectRef(child)});
        } else {
            // Filling a gap must not create a family, so the list stays the same in content and
            // order.
            EXPECT_EQ(familiesAfter, familiesBefore);
            target = families.at(c.expectedFamily);
        }
        auto* added = dynamic_cast<Person*>((c.mother ? target->woman() : target->man()).get());
        ASSERT_TRUE(added);
        EXPECT_NE(added->firstName(), c.mother ? QStringLiteral("Mum") : QStringLiteral("Dad")) << "an existing parent stays";
        EXPECT_EQ(added->isFemale(), c.mother);
        // With the preference off the name must be empty. QString() and "" compare equal, so the
        // case with an empty last name fits as well.
        EXPECT_EQ(added->lastName(), c.addLastNames ? c.kimsLastName : QString());
        // The other parent of that family is untouched.
        if (c.expectedFamily >= 0) {
            // Looks for the letter of the parent that was not added. For the shape m with a new
            // father it finds "m", so the mother must still be there.
            const bool hadOther = c.shape.at(c.expectedFamily).contains(QLatin1Char(c.mother ? 'f' : 'm'));
            EXPECT_EQ(bool(c.mother ? target->man() : target->woman()), hadOther);
        }

        // The pane selects the new parent, growing out of the placeholder, or
        // out of the options button for menu items (the bar's origin without it).
        settle();
        EXPECT_EQ(pane->selectedPerson(), added);
        EXPECT_EQ(startRect, expectedRect);

        // One undo step takes the parent (and a new family) away again.
        undo();
        // Undoing an insertion can leave the object marked as deleted or detached from its
        // context. Either one means the person is gone.
        EXPECT_TRUE(added->isDeleted() || !added->managedObjectContext());
        EXPECT_EQ(PersonRelatives::familiesWithPersonAsChild(child), familiesBefore);
    }
}

// Picking an existing parent: the picker leaves out the person, its children
// and partners; a couple that then has exactly two families is asked to merge.
TEST_F(ParentsBarTest, PickingAnExistingParentChecksForADuplicateFamily)
{
    // Silent stands for no question at all, so no alert is announced and none may appear.
    enum Answer { Merge, Cancel, Silent };
    struct Case {
        const char* name;
        bool kimAlreadyChildOfOld;
        bool thirdFamily;
        Answer answer;
    };
    const Case cases[] = {
        {"merge: Kim joins the old family, the edited one goes", false, false, Merge},
        {"merge while Kim is already a child of the old family: the edited one still goes", true, false, Merge},
        {"cancel keeps both families", false, false, Cancel},
        {"three families of the couple: no question", false, true, Silent},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        Person* child = person(QStringLiteral("Kid%1").arg(n));
        Person* brother = person(QStringLiteral("Brother%1").arg(n));
        Person* dad = person(QStringLiteral("Paul%1").arg(n));
        Person* mum = person(QStringLiteral("Maria%1").arg(n), true);
        Person* partner = person(QStringLiteral("Partner%1").arg(n), true);
        Person* son = person(QStringLiteral("Son%1").arg(n));
        // Gives the child a partner and a son, the two relations besides the person that the
        // picker has to leave out.
        family(child, partner, {son});
        Family* old = family(dad, mum, c.kimAlreadyChildOfOld ? QList<Person*>{child} : QList<Person*>{});
        if (c.thirdFamily) family(dad, mum);
        // This family lacks only the father. Once dad is picked it has the same couple as the old
        // family, which is what makes it a duplicate.
        Family* edited = family(nullptr, mum, {brother, child});
        settle();
        ParentsBar* b = makeBar(child);
        // The tiles use the same index as families(). The row has to be looked up because the
        // child can belong to the old family too, and then the bar has two rows.
        const int row = int(b->families().indexOf(FamilyRef(edited)));
        ASSERT_GE(row, 0);
        auto* placeholder = qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(b->fatherSubViews().value(row));
        ASSERT_TRUE(placeholder);
        ASSERT_TRUE(Menu::performActionForItem(barMenuItem(placeholder->actionsMenu(), barText("_ActionsMenuAddExistingPersonAsParent"))));
        auto* picker = qobject_cast<PersonSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
        ASSERT_TRUE(picker);
        EXPECT_EQ(picker->attachedToView(), placeholder);
        // The picker's filter lists the people it hides, so dad has to be absent from it to be
        // offered.
        QList<Person*> leftOut;
        for (const QVariant& v : picker->filteredPersons()) leftOut.append(Platform::objectFromVariant<Person>(v));
        for (Person* p : {child, son, partner}) EXPECT_TRUE(leftOut.contains(p)) << p->firstName().toStdString();
        EXPECT_FALSE(leftOut.contains(dad));

        const QStringList before = familiesDescription();
        // The answer is queued before the pick, because the alert is answered by script as soon as
        // it is shown.
        if (c.answer == Merge) Testing::answerer().expectAlert(Platform::AlertDefaultReturn, barText("_EditPersonSheetPane_ParentsBorderBarView_DuplicateFamilyInformative"));
        if (c.answer == Cancel) Testing::answerer().expectAlert(Platform::AlertAlternateReturn);
        // The record of alerts grows over all cases, so only the difference from this count
        // belongs to the current one.
        const qsizetype alertsBefore = Testing::answerer().shownAlerts().size();
        picker->personArrayController()->setSelectedObjects({Platform::toVariant(dad)});
        b->addExistingPersonWidgetDidCommig(picker);
        // The father is set at once, before the question about merging is answered. Cancelling
        // therefore leaves him in the edited family.
        EXPECT_EQ(edited->man().get(), dad);
        // The tree between the two undo steps: the pick is done and the merge is not.
        const QStringList afterPick = familiesDescription();
        // The answer comes after the sheet may have replaced the bar.
        delete bar.data();
        settle();
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);

        const QList<Platform::ScriptedAnswerer::AlertRecord> alerts = Testing::answerer().shownAlerts();
        if (c.answer == Silent) {
            EXPECT_EQ(alerts.size(), alertsBefore);
        } else {
            ASSERT_GT(alerts.size(), alertsBefore);
            const Platform::ScriptedAnswerer::AlertRecord& alert = alerts.last();
            EXPECT_TRUE(alert.sheet);
            EXPECT_EQ(alert.informativeText,
                      Platform::format(barText("_EditPersonSheetPane_ParentsBorderBarView_DuplicateFamilyMessage"), dad->fullName(), mum->fullName()));
            EXPECT_EQ(alert.buttons.value(0), barText("_EditPersonSheetPane_ParentsBorderBarView_DuplicateFamilyMergeButton"));
        }
        if (c.answer == Merge) {
            EXPECT_TRUE(edited->isDeleted() || !edited->managedObjectContext());
            EXPECT_FALSE(old->isDeleted());
            QList<ManagedObjectRef> expected{ManagedObjectRef(child), ManagedObjectRef(brother)};
            // Two children in both merge cases. When the child was already in the old family only
            // the brother moves over, and the child must not be entered twice.
            EXPECT_EQ(old->allChildsInFamily().size(), 2);
            for (const ManagedObjectRef& kid : expected) EXPECT_TRUE(old->childRelationForChild(kid.get())) << "nobody loses the parents";
            EXPECT_EQ(PersonRelatives::familiesWithPersonAsChild(child), QList<FamilyRef>{FamilyRef(old)});
            // The merge is one undo step, the pick another.
            undo();
            EXPECT_EQ(familiesDescription(), afterPick);
        } else {
            EXPECT_FALSE(edited->isDeleted());
            EXPECT_EQ(familiesDescription(), afterPick);
        }
        // Takes back the pick. After a merge this is the second undo, otherwise the only one, and
        // both ways end at the tree from before.
        undo();
        EXPECT_EQ(familiesDescription(), before);
    }
}

// The options pop-up: further father and mother, then per family its other
// children (a separator only after some) and the add-brother and add-sister items.
TEST_F(ParentsBarTest, TheSiblingsMenuListsTheOtherChildren)
{
    Person* dad = person(QStringLiteral("Paul"));
    dad->setLastName(QStringLiteral("Berg"));
    Person* anna = person(QStringLiteral("Anna"), true);
    Person* ben = person(QStringLiteral("Ben"));
    // Kim stands between the two others, so the submenu has to drop a child from the middle and
    // keep Anna before Ben.
    Family* full = family(dad, nullptr, {anna, kim, ben});
    Family* alone = family(nullptr, person(QStringLiteral("Vera"), true), {kim});
    ParentsBar* b = makeBar(kim);
    ASSERT_TRUE(b->parentsOptionsPopUpButton());
    Menu* menu = b->parentsOptionsPopUpButton()->menu();
    const QString siblingsHeader = Platform::format(barText("_BrotherOrSisterOfFamilyMenuItem"), kim->fullName());
    EXPECT_EQ(barMenuTitles(menu), (QStringList{barText("_AddFurtherFatherButton"), barText("_AddFurtherMotherButton"), QStringLiteral("---"),
                                           siblingsHeader, full->familyName(), alone->familyName()}));
    const QList<MenuItem*> items = menu->items();
    // Positions 0 and 1 add a parent, 2 is the separator and 3 the header, so the families start
    // at 4 in the order of the rows.
    MenuItem* fullItem = items.value(4);
    MenuItem* aloneItem = items.value(5);
    ASSERT_TRUE(fullItem && fullItem->submenu() && aloneItem && aloneItem->submenu());
    EXPECT_EQ(barMenuTitles(fullItem->submenu()),
              (QStringList{anna->fullNameWithBirthDateIfAvailable(), ben->fullNameWithBirthDateIfAvailable(), QStringLiteral("---"),
                           barText("_AddBrotherMenuItem"), barText("_AddSisterMenuItem")}));
    // Kim has no siblings here, so the list starts with the two add items and no separator stands
    // in front of them.
    EXPECT_EQ(barMenuTitles(aloneItem->submenu()), (QStringList{barText("_AddBrotherMenuItem"), barText("_AddSisterMenuItem")}));
    MenuItem* annaItem = fullItem->submenu()->itemAtIndex(0);
    EXPECT_EQ(Platform::objectFromVariant<Person>(annaItem->representedObject()), anna);
    EXPECT_FALSE(annaItem->image().isNull());

    // Choosing a sibling selects it from the options button.
    ASSERT_TRUE(Menu::performActionForItem(annaItem));
    EXPECT_EQ(selectionStartRect(), inSheet(b->parentsOptionsPopUpButton()));
    settle();
    EXPECT_EQ(pane->selectedPerson(), anna);

    // A sister for the family of Kim alone: a girl without the family's last name, in one undo step.
    ASSERT_TRUE(Menu::performActionForItem(barMenuItem(aloneItem->submenu(), barText("_AddSisterMenuItem"))));
    const QList<ManagedObjectRef> children = alone->allChildsInFamily();
    ASSERT_EQ(children.size(), 2);
    auto* sister = dynamic_cast<Person*>(children.last().get());
    ASSERT_TRUE(sister);
    EXPECT_TRUE(sister->isFemale());
    // The last name preference is on and Kim is called Berg, but the mother has no last name and
    // there is no father. The empty name shows that it is not copied from the sibling.
    EXPECT_TRUE(sister->lastName().isEmpty());
    settle();
    EXPECT_EQ(pane->selectedPerson(), sister);
    ASSERT_TRUE(Menu::performActionForItem(barMenuItem(fullItem->submenu(), barText("_AddBrotherMenuItem"))));
    auto* brother = dynamic_cast<Person*>(full->allChildsInFamily().last().get());
    // Ben was the last child until now, so the comparison proves that a new one was appended.
    ASSERT_TRUE(brother && brother != ben);
    EXPECT_FALSE(brother->isFemale());
    settle();
    undo();
    // The undo takes back only the brother: this family goes from four children to three, and the
    // sister's family keeps its two.
    EXPECT_EQ(full->allChildsInFamily().size(), 3);
    EXPECT_EQ(alone->allChildsInFamily().size(), 2) << "the sister was an action of its own";
}

// A person without families as a child: one row of two add tiles, no
// buttons; their texts follow the person's name while the bar lives.
TEST_F(ParentsBarTest, PlaceholderTextsFollowTheName)
{
    ParentsBar* b = makeBar(kim);
    ASSERT_EQ(b->fatherSubViews().size(), 1);
    EXPECT_TRUE(b->families().isEmpty());
    EXPECT_FALSE(b->oldestAncestorsButton());
    EXPECT_FALSE(b->parentsOptionsPopUpButton());
    auto* father = qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(b->fatherSubViews().first());
    auto* mother = qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(b->motherSubViews().first());
    ASSERT_TRUE(father && mother);
    // The tile carries only its role. There is no family to name, which is how a new one comes to
    // be made for the person.
    EXPECT_EQ(father->userInfo().toMap(), (QVariantMap{{QStringLiteral("role"), QStringLiteral("man")}}));
    EXPECT_EQ(mother->userInfo().toMap(), (QVariantMap{{QStringLiteral("role"), QStringLiteral("woman")}}));

    struct Step {
        QString first, last;
    };
    // Goes from a full name to blank and back to a first name, so the text has to change between
    // its two forms in both directions.
    const Step steps[] = {{"Kim", "Berg"}, {"Kimberly", "Berg"}, {"", ""}, {"Ann", ""}};
    for (const Step& step : steps) {
        kim->setFirstName(step.first);
        kim->setLastName(step.last);
        const QString name = kim->fullName();
        SCOPED_TRACE(name.toStdString());
        // There is no settle() after the renaming, so the tile has to update its text at once.
        EXPECT_EQ(father->text(), name.isEmpty() ? barText("_EditPersonSheetPane_ParentsBorderBarView_AddFather")
                                                 : Platform::format(barText("_EditPersonSheetPane_ParentsBorderBarView_AddFatherWithName"), name));
        EXPECT_EQ(mother->text(), name.isEmpty() ? barText("_EditPersonSheetPane_ParentsBorderBarView_AddMother")
                                                 : Platform::format(barText("_EditPersonSheetPane_ParentsBorderBarView_AddMotherWithName"), name));
    }
    settle();
    // The same tile object after the deferred work has run proves that its text was updated in
    // place.
    EXPECT_EQ(b->fatherSubViews().first(), father) << "renaming rebuilds nothing";
}

// Tiles on whole points in the outer thirds, rows 54 points apart, a stub
// 8 points long 3 points below every tile, a line between the partners, the
// buttons at the bottom of the middle third; the height ends 2 below the stubs.
TEST_F(ParentsBarTest, LayoutOfOneAndTwoRows)
{
    struct Case {
        const char* name;
        int rows;
        qint64 width;
        QRectF father0, mother0;
        qint64 height;
    };
    // Width 616 less 8 on each side leaves 600, so a third is 200 and the mother's tile starts at
    // 8 + 400 = 408. At 617 a third is 200.33: the father's tile ends at 208.33, widened to 209,
    // and the mother's starts at 408.67, lowered to 408. Both become 201 wide. A second row adds
    // 54 to the height: 64 + 54 = 118.
    const Case cases[] = {
        {"one row", 1, 616, QRectF(8, 8, 200, 40), QRectF(408, 8, 200, 40), 64},
        {"two rows, fractional thirds", 2, 617, QRectF(8, 8, 201, 40), QRectF(408, 8, 201, 40), 118},
    };
    Person* dad = person(QStringLiteral("Paul"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new child per case keeps the number of rows right, while dad is shared and simply
        // becomes the father of another family.
        Person* child = person(QStringLiteral("Child"));
        family(dad, nullptr, {child});
        if (c.rows == 2) family(nullptr, person(QStringLiteral("Vera"), true), {child});
        ParentsBar* b = makeBar(child, c.width);
        ASSERT_EQ(b->fatherSubViews().size(), c.rows);
        EXPECT_EQ(b->requiredHeightForWidth(c.width), c.height);
        EXPECT_EQ(qobject_cast<PersonConnectionBorderBarViewSubView*>(b->fatherSubViews().first())->person(), dad);
        for (int row = 0; row < c.rows; ++row) {
            const qreal dy = 54 * row;
            EXPECT_EQ(b->fatherSubViews().at(row)->frame(), c.father0.translated(0, dy));
            EXPECT_EQ(b->motherSubViews().at(row)->frame(), c.mother0.translated(0, dy));
        }
        // An empty entry starts a new stroke, so each segment takes three entries. In the first
        // row at 616 the father's stub runs from (108, 59) up to (108, 51), and the line between
        // the partners from (210, 28) to (406, 28). At 617 the centre 108.5 is rounded to 109.
        QList<std::optional<QPointF>> stubs, lines;
        for (int row = 0; row < c.rows; ++row) {
            const qreal y = 8 + 54 * row;
            for (const QRectF& tile : {c.father0, c.mother0})
                stubs << std::nullopt << QPointF(std::round(tile.center().x()), y + 51) << QPointF(std::round(tile.center().x()), y + 43);
            lines << std::nullopt << QPointF(c.father0.right() + 2, y + 20) << QPointF(c.mother0.left() - 2, y + 20);
        }
        EXPECT_EQ(b->bottomToTopConnection()->points(), stubs);
        EXPECT_EQ(b->fatherToMotherConnection()->points(), lines);
        EXPECT_FALSE(b->bottomToTopConnection()->isHidden());

        BorderBarViewButton* oldest = b->oldestAncestorsButton();
        auto* options = b->parentsOptionsPopUpButton();
        ASSERT_TRUE(oldest && options);
        const QRectF button = oldest->frame();
        EXPECT_EQ(button.height(), 18);
        EXPECT_GE(button.width(), oldest->requiredSize().width());
        EXPECT_EQ(button.bottom(), b->bounds().height() - 5);
        // For the width 616 this is 300 - 8 = 292, with one point of slack either way.
        EXPECT_NEAR(button.center().x(), (c.width - 16) / 2.0 - 8, 1);
        // The options button is an 18 point square, 8 points to the right. Subtracting 9, half its
        // height, puts both buttons on one centre line.
        EXPECT_EQ(options->frame(), QRectF(button.right() + 8, button.center().y() - 9, 18, 18));
        // The buttons fade in while the pointer is over the bar.
        EXPECT_EQ(oldest->alphaValue(), 0);
        b->mouseEntered(Platform::Event());
        // One second is long enough for the fade to end, so the values can be compared exactly.
        Testing::advance(1);
        EXPECT_EQ(oldest->alphaValue(), 1);
        EXPECT_EQ(options->alphaValue(), 1);
        b->mouseExited(Platform::Event());
        Testing::advance(1);
        EXPECT_EQ(oldest->alphaValue(), 0);
        EXPECT_EQ(options->alphaValue(), 0);
    }
}

// Deleting a parent asks nothing; it, removing a parent from the family and
// each other change are one undo step that brings every link back.
TEST_F(ParentsBarTest, EveryDeleteIsUndoneInOneStep)
{
    Person* grandpa = person(QStringLiteral("Grandpa"));
    Person* dad = person(QStringLiteral("Paul"));
    Person* mum = person(QStringLiteral("Maria"), true);
    Person* second = person(QStringLiteral("Sofia"), true);
    Person* sister = person(QStringLiteral("Lena"), true);
    Person* halfBrother = person(QStringLiteral("Tom"));
    // Paul is a father in two families and a child in a third. Undoing his deletion has to restore
    // all three links, and removing him from one family must leave the others alone.
    Family* parents = family(dad, mum, {kim, sister});
    family(dad, second, {halfBrother});
    family(grandpa, nullptr, {dad});
    settle();

    struct Case {
        const char* name;
        const char* item;
    };
    const Case cases[] = {
        {"delete the father", "_ActionsMenuDeletePerson"},
        {"remove the father from the family", "_ActionsMenuRemovePersonFromFamily"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QStringList before = familiesDescription();
        // Each case needs a new bar, because the one before was built for a tree that has since
        // been changed and restored.
        ParentsBar* b = makeBar(kim);
        auto* tile = qobject_cast<PersonConnectionBorderBarViewSubView*>(b->fatherSubViews().value(0));
        ASSERT_TRUE(tile && tile->person() == dad);
        MenuItem* item = barMenuItem(tile->actionsMenu(), barText(c.item));
        ASSERT_TRUE(item);
        // The item carries the family as well as the person, since Paul alone would not tell which
        // of his two families is meant.
        EXPECT_EQ(item->representedObject().toMap(),
                  (QVariantMap{{QStringLiteral("person"), Platform::toVariant(dad)}, {QStringLiteral("family"), Platform::toVariant(parents)}}));
        ASSERT_TRUE(Menu::performActionForItem(item));
        settle();
        EXPECT_TRUE(Testing::answerer().shownAlerts().isEmpty()) << "no question";
        // Holds for both items: whether he is deleted or only removed, the family itself stays and
        // loses its father.
        EXPECT_FALSE(parents->man());
        EXPECT_NE(familiesDescription(), before);

        undo();
        EXPECT_EQ(familiesDescription(), before);
        // Looked up by name because the person may come back from the undo as another object. The
        // result replaces dad below, so the next case does not use an outdated pointer.
        Person* back = personNamed(QStringLiteral("Paul"));
        ASSERT_TRUE(back);
        EXPECT_EQ(parents->man().get(), back);
        EXPECT_EQ(PersonRelatives::familiesWithPersonAsParent(back).size(), 2);
        EXPECT_EQ(PersonRelatives::allParents(back), QList<ManagedObjectRef>{ManagedObjectRef(grandpa)});
        dad = back;
    }
}

// Actions whose data lacks the person or the family change nothing; the
// tile's click and the edit item go to the pane and the sheet's delegate.
TEST_F(ParentsBarTest, NavigationAndIncompleteActions)
{
    Person* dad = person(QStringLiteral("Paul"));
    Family* parents = family(dad, nullptr, {kim});
    settle();
    ParentsBar* b = makeBar(kim);
    const QStringList before = familiesDescription();

    auto* stray = new MenuItem(QStringLiteral("stray"), QString());
    // The item belongs to no menu, so the test owns it, and it is freed even when an assertion
    // ends the test early.
    std::unique_ptr<MenuItem> held(stray);
    const QVariantMap onlyPerson{{QStringLiteral("person"), Platform::toVariant(dad)}};
    const QVariantMap onlyFamily{{QStringLiteral("family"), Platform::toVariant(parents)}};
    for (const QVariant& data : {QVariant(), QVariant(onlyPerson), QVariant(onlyFamily)}) {
        stray->setRepresentedObject(data);
        // Each action gets only data that lacks something it needs: deleting runs without a
        // person, editing without a family. Removing and jumping are tried with all three.
        if (data.toMap().contains(QStringLiteral("family"))) {
            b->actionsMenuDeletePerson(stray);
        } else {
            b->actionsMenuEditFamily(stray);
            if (data.isNull()) b->actionsMenuDeletePerson(stray);
        }
        b->actionsMenuRemovePersonFromFamily(stray);
        b->jumpToParent(stray);
    }
    // The family has no mother, so this tile is a placeholder without a person to jump to.
    b->jumpToParent(b->motherSubViews().first());
    settle();
    EXPECT_EQ(familiesDescription(), before);
    EXPECT_FALSE(dad->isDeleted());
    EXPECT_EQ(pane->selectedPerson(), kim);

    auto* tile = qobject_cast<PersonConnectionBorderBarViewSubView*>(b->fatherSubViews().first());
    ASSERT_TRUE(tile);
    b->jumpToParent(tile);
    // Checked before settle(), while the rectangle of the clicked tile is still kept.
    EXPECT_EQ(selectionStartRect(), inSheet(tile));
    settle();
    EXPECT_EQ(pane->selectedPerson(), dad);

    // The oldest ancestors open at their button; the chosen one is selected from it.
    ASSERT_TRUE(b->oldestAncestorsButton());
    b->showOldestAncestors(b->oldestAncestorsButton());
    auto* widget = qobject_cast<OldestAncestorsWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->person(), kim);
    EXPECT_EQ(widget->attachedToView(), b->oldestAncestorsButton());
    EXPECT_EQ(widget->oldestAncestorsWidgetDelegate(), b);
    // Calls the delegate method directly with Kim in the role of the chosen ancestor. The pane
    // shows Paul after the jump, so a return to Kim proves that the choice was followed.
    b->oldestAncestorsWidget(widget, kim);
    EXPECT_EQ(selectionStartRect(), inSheet(b->oldestAncestorsButton()));
    BaseFloatingWidget::closeCurrentTopmostWidget();
    settle();
    EXPECT_EQ(pane->selectedPerson(), kim);
}

namespace EditPersonSheetPane_ParentsBorderBarViewTestFile {

// A bare sheet whose delegate counts the bars it is asked for.
class CountingSheetDelegate : public QObject, public EditSheetViewDelegate {
    Q_OBJECT
public:
    // With no content views the sheet stays empty, and the tests see only what the bar does.
    QStringList contentSubViewClassNamesForEditSheetView(EditSheetView*) override { return {}; }
    // A rebuilding sheet asks for its top bar, so the count shows how often a rebuild took place.
    // The null answer means that no bar takes the place of the one the test owns.
    BaseEditSheetBorderBarView* topBorderViewForEditSheetView(EditSheetView*) override
    {
        ++barsAsked;
        return nullptr;
    }
    BaseEditSheetBorderBarView* bottomBorderViewForEditSheetView(EditSheetView*) override { return nullptr; }
    // Not an override: Q_INVOKABLE makes it callable by name through the meta-object. As the class
    // is declared in a source file, its generated moc code has to be included at the end.
    Q_INVOKABLE void editSheetViewRequestsEditForObject(QObject*, QVariant object) { editRequests.append(object); }
    int barsAsked = 0;
    QVariantList editRequests;
};

} // namespace EditPersonSheetPane_ParentsBorderBarViewTestFile

// A burst of family changes, from either side, replaces the bar once.
TEST_F(ParentsBarTest, FamilyChangesReplaceTheBarOnce)
{
    Person* dad = person(QStringLiteral("Paul"));
    Family* parents = family(dad, nullptr, {kim});
    settle();
    CountingSheetDelegate delegate;
    // Declared after the delegate and before the bar. Locals are destroyed in reverse order, so
    // the bar goes first, then the sheet, then the delegate it points to.
    EditSheetView sheet(QRectF(0, 0, 600, 400));
    sheet.setEditSheetViewDelegate(&delegate);
    // The bar knows the sheet but is not added to it as a subview, so the test stays its only
    // owner. It has no pane.
    std::unique_ptr<ParentsBar> own(BaseEditSheetBorderBarView::create<ParentsBar>(&sheet, nullptr, kim));
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"a mother and a sibling at once", [&] {
             parents->setWoman(person(QStringLiteral("Maria"), true));
             parents->addChildToFamily(person(QStringLiteral("Lena"), true));
         }},
        {"a new family as a child", [&] { family(nullptr, person(QStringLiteral("Vera"), true), {kim}); }},
        {"the father's name is the tile's business", [&] { dad->setFirstName(QStringLiteral("Paulus")); }},
    };
    // One entry per step. The first step makes two changes and still expects one rebuild. The last
    // only renames the father, which alters a tile's text but not the families.
    const int expected[] = {1, 1, 0};
    int i = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Measured anew for each step, as the counter runs on through the whole test.
        const int asked = delegate.barsAsked;
        step.change();
        context->processPendingChanges();
        // The two waits bracket the delay: nothing may happen by 0.05 seconds, and the single
        // rebuild must be done by 0.25.
        Testing::advance(0.05);
        EXPECT_EQ(delegate.barsAsked, asked) << "not before the burst is over";
        Testing::advance(0.2);
        EXPECT_EQ(delegate.barsAsked - asked, expected[i++]);
    }
}

// "Edit family" hands the row's family to the sheet's delegate.
TEST_F(ParentsBarTest, EditFamilyGoesToTheSheetsDelegate)
{
    Family* parents = family(person(QStringLiteral("Paul")), nullptr, {kim});
    settle();
    CountingSheetDelegate delegate;
    EditSheetView sheet(QRectF(0, 0, 600, 400));
    sheet.setEditSheetViewDelegate(&delegate);
    // There is no pane here either, so the request can reach the delegate only by way of the
    // sheet.
    std::unique_ptr<ParentsBar> own(BaseEditSheetBorderBarView::create<ParentsBar>(&sheet, nullptr, kim));
    auto* tile = qobject_cast<PersonConnectionBorderBarViewSubView*>(own->fatherSubViews().value(0));
    ASSERT_TRUE(tile);
    ASSERT_TRUE(Menu::performActionForItem(barMenuItem(tile->actionsMenu(), barText("_ActionsMenuEditFamily"))));
    ASSERT_EQ(delegate.editRequests.size(), 1);
    EXPECT_EQ(Platform::objectFromVariant<Family>(delegate.editRequests.first()), parents);
}

// An existing parent for a person without parents makes the family with the
// person as its only child; one partner alone is no duplicate. Committing
// without a choice changes nothing.
TEST_F(ParentsBarTest, AnExistingParentForAPersonWithoutParents)
{
    Person* mum = person(QStringLiteral("Maria"), true);
    // The mother already has a family with neither a man nor children. It must not be reused for
    // Kim, nor lead to a question about merging.
    family(nullptr, mum);
    settle();
    ParentsBar* b = makeBar(kim);
    auto* placeholder = qobject_cast<PlaceholderPersonConnectionBorderBarViewSubView*>(b->motherSubViews().value(0));
    ASSERT_TRUE(placeholder);
    ASSERT_TRUE(Menu::performActionForItem(barMenuItem(placeholder->actionsMenu(), barText("_ActionsMenuAddExistingPersonAsParent"))));
    auto* picker = qobject_cast<PersonSelectionWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(picker);
    const QStringList before = familiesDescription();
    picker->personArrayController()->setSelectedObjects({});
    // Committing an empty selection also leaves the picker usable, as the same one is committed
    // again below with a choice.
    b->addExistingPersonWidgetDidCommig(picker);
    EXPECT_EQ(familiesDescription(), before);

    picker->personArrayController()->setSelectedObjects({Platform::toVariant(mum)});
    b->addExistingPersonWidgetDidCommig(picker);
    const QList<FamilyRef> families = PersonRelatives::familiesWithPersonAsChild(kim);
    ASSERT_EQ(families.size(), 1);
    EXPECT_EQ(families.first()->woman().get(), mum);
    EXPECT_FALSE(families.first()->man());
    EXPECT_EQ(families.first()->allChildsInFamily(), QList<ManagedObjectRef>{ManagedObjectRef(kim)});
    settle();
    EXPECT_TRUE(Testing::answerer().shownAlerts().isEmpty());
    // Creating the family, adding Kim and setting the mother form one step, so a single undo
    // removes all of it.
    undo();
    EXPECT_EQ(familiesDescription(), before);
}

#include "EditPersonSheetPane_ParentsBorderBarViewTest.moc"
