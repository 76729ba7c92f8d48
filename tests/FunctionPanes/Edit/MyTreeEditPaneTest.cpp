/*
 * Drives the tree editing pane inside opened tree documents and checks both what it shows and what
 * it stores. The fixture resets the user defaults, finds the pane through the document's function
 * list and builds persons and families directly in the document's context; the tests then act
 * through ghosts, the person list, floating widgets, settings and mouse or key events. Many
 * effects come later, so tests move time with Testing::advance before they read the pane, and call
 * processPendingChanges before they count objects. Raw Person and Family pointers stay usable
 * because the fixture keeps a reference to what it made or fetched until TearDown.
 */
#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane.h"
#include "Classes/FunctionPanes/Edit/FamilyEditWidget.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPane.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPanePersonEditWidget.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPanePlaceholderPersonWidget.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPane_PersonContext.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Layers/ButtonLayers.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/TextLayer.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>

namespace MyTreeEditPaneTestFile {

using Platform::AlertFirstButtonReturn;
using Platform::AlertSecondButtonReturn;
using Platform::ClassRegistry;
using Platform::FetchRequest;
using Platform::ManagedObjectContext;
using Platform::ManagedObjectRef;
using Platform::Ref;
using Platform::UserDefaults;
using Platform::objectFromVariant;

// Unscoped, so a value converts to the plain int that ghosts report and createPersonForGhostRole
// takes. The values run from 1 (Son) to 8 (Sister), and their order matters: one check uses role
// <= Daughter to tell the root's children from siblings, and 9 serves as a role that does not
// exist.
enum Role { Son = 1, Daughter, Father, Mother, Husband, Wife, Brother, Sister };

// Common ground for the tests. SetUp clears stored settings so that no test sees what an earlier
// one saved, the helpers find or build model objects and pane elements, and held keeps the objects
// alive while tests work with raw pointers. Helpers that look something up answer null when
// nothing matches, so callers assert before using the result.
class MyTreeEditPaneTest : public TreeDocumentFixture {
protected:
    // The registry passed in is not used, as the three registration functions take no argument.
    void registerPanes(ClassRegistry&) override
    {
        registerAllClasses();
        registerClassesToolsClasses();
        registerClassesEditClasses();
    }
    // The base set-up comes first because the next line already uses the controller. The settings
    // are removed rather than set, so the pane falls back to its defaults, which the settings test
    // compares one by one.
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        // These three keys are stored under their own names, while the view settings in the next
        // loop are stored with a prefix.
        for (const QString& key : {MyTreeEditPane::SuppressDeleteAlertKey, MyTreeEditPane::AddLastNamesToPartnersKey,
                                   MyTreeEditPane::AddLastNamesToChildrenAndParentsKey})
            defaults->removeObjectForKey(key);
        // View settings and the open-after-create switch live under the prefix MyTreeEditPane_
        // plus the key, so they must be removed under that full name. Tests that go through
        // setValueForKey use the bare key.
        for (const QString& key : MyTreeEditPane::viewSettingKeys() + QStringList{MyTreeEditPane::OpenEditWindowAfterCreateKey})
            defaults->removeObjectForKey(QStringLiteral("MyTreeEditPane_") + key);
        // An alert that no test announced becomes a test failure. The delete tests lean on this: a
        // case without an expected alert fails if the pane asks after all.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }
    // Order matters: the open widget is closed while its document is still there, then the held
    // references are dropped, so that none of them outlives the base class's teardown.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        held.clear();
        TreeDocumentFixture::TearDown();
    }

    // Goes the way a user goes, by selecting the function in the document's list, and then gives
    // the pane half a second to appear. Answers null if the category or the item is missing, or if
    // the pane now in front is of another class.
    MyTreeEditPane* openPane(MyDocument* document)
    {
        MainWindowFunctionsListCategory* category =
            document->mainWindowFunctionsList()->categoryForIdentifier(QStringLiteral("editCategory"));
        MainWindowFunctionsListItem* item = category ? category->itemForFunctionIdentifier(QStringLiteral("MyTreeEdit")) : nullptr;
        if (!item) return nullptr;
        document->mainWindowFunctionsList()->setSelectedItem(item, category);
        Testing::advance(0.5);
        return qobject_cast<MyTreeEditPane*>(document->pathPaneContainerController()->currentPaneController());
    }

    // The person is held for the rest of the test (a stored person lives
    // only while someone holds it).
    Person* personNamed(MyDocument* document, const QString& first)
    {
        // Fetches all persons and compares first names in memory, so with two persons of the same
        // name the first one fetched wins.
        for (const ManagedObjectRef& object : document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Person"))))
            if (auto* person = dynamic_cast<Person*>(object.get()); person && person->firstName() == first) {
                // The reference is stored before the raw pointer leaves, because the fetched list
                // ends with this loop and may be the last holder of the object.
                held.append(object);
                return person;
            }
        return nullptr;
    }

    // Answers null in three cases: there is no tree view yet, the tree has no root, or the root is
    // not a local person, for example a FamilySearch one. A null result therefore does not prove
    // that the tree is empty.
    static Person* rootOf(MyTreeEditPane* pane)
    {
        auto* root = pane->personContextView() ? dynamic_cast<PersonContextViewLocalPerson*>(pane->personContextView()->rootPerson()) : nullptr;
        return root ? root->person() : nullptr;
    }

    // The ghost belongs to the view's element list and is only borrowed here. The tests look it up
    // again before each click instead of keeping it, since the tree is built anew as persons are
    // added. The pane must already have its tree view.
    static PersonContextViewGhostPerson* ghostWithRole(MyTreeEditPane* pane, int role)
    {
        for (const auto& element : pane->personContextView()->elements())
            if (auto* ghost = dynamic_cast<PersonContextViewGhostPerson*>(element.get()); ghost && ghost->role() == role) return ghost;
        return nullptr;
    }

    // Changes are left pending, so a caller that wants exact counts calls processPendingChanges
    // first. The cast is not checked for null: the context must answer a Person here.
    Person* newPerson(ManagedObjectContext* context, const QString& name, bool female = false)
    {
        const BaseObjectRef made = ContextAdditions::createNewPerson(*context);
        held.append(made);
        auto* person = dynamic_cast<Person*>(made.get());
        person->setFirstName(name);
        person->setIsFemale(female);
        return person;
    }

    // A null man or woman leaves that place empty, which is how the tests build one-parent
    // families and families that hold nothing but a child. Children are added in list order. As in
    // newPerson, the changes stay pending.
    Family* newFamily(ManagedObjectContext* context, Person* man, Person* woman, const QList<Person*>& children = {})
    {
        const BaseObjectRef made = ContextAdditions::createNewFamily(*context);
        held.append(made);
        auto* family = dynamic_cast<Family*>(made.get());
        if (man) family->setMan(man);
        if (woman) family->setWoman(woman);
        for (Person* child : children) family->addChildToFamily(child);
        return family;
    }

    static FunctionPaneDescriptionsContainer* pathOf(MyDocument* document)
    {
        return document->pathPaneContainerController()->functionPaneDescriptionContainer();
    }

    // A partner ghost: the husband of a woman, the wife of a man.
    static PersonContextViewGhostPerson* partnerGhost(MyTreeEditPane* pane)
    {
        // The Husband role is looked for first and Wife is the fallback; the answer is null if the
        // tree offers neither.
        PersonContextViewGhostPerson* ghost = ghostWithRole(pane, Husband);
        return ghost ? ghost : ghostWithRole(pane, Wife);
    }

    // Owning references behind the raw pointers that personNamed, newPerson and newFamily hand
    // out. It only grows during a test and is emptied in TearDown.
    QList<ManagedObjectRef> held;
};

} // namespace MyTreeEditPaneTestFile

using namespace MyTreeEditPaneTestFile;

// ---------------------------------------------------------------- ghost roles

TEST_F(MyTreeEditPaneTest, EachGhostRolePlacesTheNewRelativeInTheRightFamily)
{
    // Table test: each row gives a fresh root its own family shape, asks the pane for a relative
    // of one role, and then finds the new person's place by walking the families. It calls
    // createPersonForGhostRole directly, so no ghost needs to be visible for a row and impossible
    // roles can be tried too.
    MyDocument* document = openTree(QStringLiteral("GhostRoles"), {QStringLiteral("Anna")});
    ASSERT_TRUE(document);
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ManagedObjectContext* context = document->managedObjectContext();

    // Where the new person must stand, found from the root after the click.
    enum class Expect { ChildOfFamily, ChildOfNewFamily, PartnerInFamily, PartnerInNewFamily, ParentInFamily, ParentInNewFamily, Nobody };
    // One row: the shape function prepares the root's families and names the family to join,
    // expect says where the new person must stand, and newFemale is the gender the role must
    // produce.
    struct Case {
        const char* what;
        int role;
        // Also decides which place the root takes in a family: woman if true, man if false. The
        // partner and child checks read it for that.
        bool rootFemale;
        // Builds the root's families; answers the family the new person must join (null: a new one).
        std::function<Family*(Person* root)> shape;
        Expect expect;
        bool newFemale;
    };
    // All rows work in the same document, so persons and families from earlier rows remain. That
    // is why the loop compares counts with a baseline taken for each row and not with fixed
    // totals.
    const Case cases[] = {
        {"a son of a man without family", Son, false, [](Person*) { return nullptr; }, Expect::ChildOfNewFamily, false},
        {"a daughter of a woman without family", Daughter, true, [](Person*) { return nullptr; }, Expect::ChildOfNewFamily, true},
        {"a son joins the first of two families", Son, false,
         [this, context](Person* root) {
             // Both families fit as the son's home. The first one is returned, so a son placed
             // with Wife2 fails the comparison with expectedFamily.
             Family* first = newFamily(context, root, newPerson(context, QStringLiteral("Wife1"), true));
             newFamily(context, root, newPerson(context, QStringLiteral("Wife2"), true));
             return first;
         },
         Expect::ChildOfFamily, false},
        {"a father of a person without parents", Father, false, [](Person*) { return nullptr; }, Expect::ParentInNewFamily, false},
        {"a father joins the family that has only a mother", Father, true,
         [this, context](Person* root) { return newFamily(context, nullptr, newPerson(context, QStringLiteral("Mum"), true), {root}); },
         Expect::ParentInFamily, false},
        {"a mother joins the family that has a father but no mother", Mother, false,
         [this, context](Person* root) { return newFamily(context, newPerson(context, QStringLiteral("Dad")), nullptr, {root}); },
         Expect::ParentInFamily, true},
        {"a mother of a person whose only parent family has a mother", Mother, false,
         [this, context](Person* root) {
             // The mother's place is already taken here, so null is returned to say that a second
             // parent family must be made. The root is then a child of two families.
             newFamily(context, nullptr, newPerson(context, QStringLiteral("Mum"), true), {root});
             return nullptr;
         },
         Expect::ParentInNewFamily, true},
        {"a wife of a man whose only family has a wife", Wife, false,
         [this, context](Person* root) {
             // The man's family already has a wife, so a further wife must not replace her: the
             // row expects a second family with the same man.
             newFamily(context, root, newPerson(context, QStringLiteral("Wife1"), true));
             return nullptr;
         },
         Expect::PartnerInNewFamily, true},
        {"a husband joins the woman's family without a man", Husband, true,
         [this, context](Person* root) { return newFamily(context, nullptr, root, {newPerson(context, QStringLiteral("Kid"))}); },
         Expect::PartnerInFamily, false},
        {"a partner ghost gives the opposite gender whatever its role", Husband, false,
         [](Person*) { return nullptr; }, Expect::PartnerInNewFamily, true},
        {"a brother joins the one parent family", Brother, true,
         [this, context](Person* root) { return newFamily(context, newPerson(context, QStringLiteral("Dad")), nullptr, {root}); },
         Expect::ChildOfFamily, false},
        {"a sister joins the one parent family", Sister, false,
         [this, context](Person* root) { return newFamily(context, nullptr, nullptr, {root}); }, Expect::ChildOfFamily, true},
        {"a sibling of a person with two parent families", Sister, false,
         [this, context](Person* root) {
             // With two parent families it is not clear whose child the sibling should be. The row
             // expects that nothing is made, neither a person nor a family.
             newFamily(context, newPerson(context, QStringLiteral("Dad")), nullptr, {root});
             newFamily(context, newPerson(context, QStringLiteral("Stepdad")), nullptr, {root});
             return nullptr;
         },
         Expect::Nobody, false},
        {"a sibling of a person without parents", Brother, false, [](Person*) { return nullptr; }, Expect::Nobody, false},
        {"an unknown role", 9, false, [](Person*) { return nullptr; }, Expect::Nobody, false},
    };
    // Each turn builds its root and shape, takes the counts, makes the relative, and then checks
    // in this order: whether somebody was made, the gender, the number of families, and the place
    // in the family.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Person* root = newPerson(context, QStringLiteral("Root"), c.rootFemale);
        Family* expectedFamily = c.shape(root);
        // Pending changes are processed before the baseline is taken, so that the root and its
        // prepared families are already in it and only the ghost's own additions show as a
        // difference.
        context->processPendingChanges();
        const qint64 persons = ContextAdditions::personCountInContext(*context);
        const qint64 families = ContextAdditions::familyCountInContext(*context);
        Person* added = pane->createPersonForGhostRole(c.role, root);
        context->processPendingChanges();
        // Refusal means a null answer and unchanged counts, so a half-done job, such as an empty
        // family left behind, is caught as well. The continue keeps the null pointer away from the
        // checks below.
        if (c.expect == Expect::Nobody) {
            EXPECT_EQ(added, nullptr);
            EXPECT_EQ(ContextAdditions::personCountInContext(*context), persons);
            EXPECT_EQ(ContextAdditions::familyCountInContext(*context), families);
            continue;
        }
        ASSERT_TRUE(added);
        EXPECT_EQ(ContextAdditions::personCountInContext(*context), persons + 1);
        EXPECT_EQ(added->isFemale(), c.newFemale);
        // Tells the rows that add a family from those that join one. A son of a man without family
        // expects one family more; a son who joins the first of two families expects the same
        // number as before.
        const bool inNewFamily =
            c.expect == Expect::ChildOfNewFamily || c.expect == Expect::PartnerInNewFamily || c.expect == Expect::ParentInNewFamily;
        EXPECT_EQ(ContextAdditions::familyCountInContext(*context), families + (inNewFamily ? 1 : 0));
        switch (c.expect) {
        case Expect::ChildOfFamily:
        case Expect::ChildOfNewFamily: {
            // Exactly one parent family is required, so a child that was put into both of the
            // root's families fails even though one of them is the right one.
            const QList<FamilyRef> parents = PersonRelatives::familiesWithPersonAsChild(added);
            ASSERT_EQ(parents.size(), 1);
            if (expectedFamily) EXPECT_EQ(parents.first().get(), expectedFamily);
            // Roles 1 and 2 are Son and Daughter, where the root must be a parent in the family.
            // The other roles that reach this branch are Brother and Sister, where the root must
            // be a child of the same family.
            if (c.role <= Daughter) {
                // The man or woman is read by key so that the row's gender can choose the place.
                // Addresses are compared, so it must be the root itself and not a person who
                // merely looks the same.
                EXPECT_EQ(parents.first()->objectForKey(c.rootFemale ? QStringLiteral("woman") : QStringLiteral("man")).get(), root);
            } else {
                EXPECT_TRUE(PersonRelatives::familiesWithPersonAsChild(root).contains(parents.first()));
            }
            break;
        }
        case Expect::PartnerInFamily:
        case Expect::PartnerInNewFamily: {
            const QList<FamilyRef> own = PersonRelatives::familiesWithPersonAsParent(added);
            ASSERT_EQ(own.size(), 1);
            if (expectedFamily) EXPECT_EQ(own.first().get(), expectedFamily);
            // The root keeps the place of its gender and the new person takes the other. In the
            // row with role Husband and a male root, the root must be the man and the new person
            // the woman, although the role says husband.
            EXPECT_EQ(own.first()->man().get(), c.rootFemale ? static_cast<Platform::ManagedObject*>(added) : root);
            EXPECT_EQ(own.first()->woman().get(), c.rootFemale ? static_cast<Platform::ManagedObject*>(root) : added);
            break;
        }
        case Expect::ParentInFamily:
        case Expect::ParentInNewFamily: {
            // Here the new person is the parent, so its own families are looked up from the other
            // side than for a child.
            const QList<FamilyRef> own = PersonRelatives::familiesWithPersonAsParent(added);
            ASSERT_EQ(own.size(), 1);
            if (expectedFamily) EXPECT_EQ(own.first().get(), expectedFamily);
            EXPECT_EQ(own.first()->objectForKey(c.role == Father ? QStringLiteral("man") : QStringLiteral("woman")).get(), added);
            // Membership is asked rather than a count of one, since the root can have two parent
            // families by now: in the row whose mother's place was taken, the old family with Mum
            // is still there.
            EXPECT_TRUE(PersonRelatives::familiesWithPersonAsChild(root).contains(own.first()));
            break;
        }
        case Expect::Nobody:
            break;
        }
    }

    // A click is one undo step: the person and the family it made go together.
    Person* root = newPerson(context, QStringLiteral("Undone"));
    context->processPendingChanges();
    // The new root is processed and the undo stack is then emptied, so the single undo() below can
    // reach nothing but the ghost's work. This root has no parents, so making the father adds one
    // person and one family, and both counts must return to the baseline.
    document->undoManager()->removeAllActions();
    const qint64 persons = ContextAdditions::personCountInContext(*context);
    const qint64 families = ContextAdditions::familyCountInContext(*context);
    ASSERT_TRUE(pane->createPersonForGhostRole(Father, root));
    document->undoManager()->undo();
    context->processPendingChanges();
    EXPECT_EQ(ContextAdditions::personCountInContext(*context), persons);
    EXPECT_EQ(ContextAdditions::familyCountInContext(*context), families);
}

// Runs the same creation call with the two name settings in different states. The rows differ in
// which of the root's names is used: a husband takes the woman's married name as his last name, a
// wife takes the man's last name as her married name, and blood relatives take the root's last
// name.
TEST_F(MyTreeEditPaneTest, NewRelativesTakeLastNamesAsTheUserDefaultsSay)
{
    MyDocument* document = openTree(QStringLiteral("GhostNames"), {QStringLiteral("Anna")});
    ASSERT_TRUE(document);
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ManagedObjectContext* context = document->managedObjectContext();
    // partnersOn and childrenAndParentsOn are the two switches; newLast and newMarried are what
    // the new person must carry afterwards.
    struct Case {
        const char* what;
        int role;
        bool rootFemale;
        const char* rootLast;
        const char* rootMarried;
        bool partnersOn;
        bool childrenAndParentsOn;
        const char* newLast;
        const char* newMarried;
    };
    // Worked example from the first row: the woman is Berg by last name and Holm by marriage, so
    // her husband becomes Holm. In the child row the same woman passes on Berg, because there the
    // last name counts and not the married one. The rows with one switch on and the other off show
    // that neither stands in for the other.
    const Case cases[] = {
        {"a woman's married name becomes her husband's last name", Husband, true, "Berg", "Holm", true, false, "Holm", ""},
        {"a woman without married name gives nothing", Husband, true, "Berg", "", true, true, "", ""},
        {"a man's last name becomes his wife's married name", Wife, false, "Holm", "", true, false, "", "Holm"},
        {"partners get nothing while the setting is off", Wife, false, "Holm", "", false, true, "", ""},
        {"a child gets the root's last name", Daughter, true, "Berg", "Holm", false, true, "Berg", ""},
        {"a parent gets the root's last name", Father, false, "Holm", "", false, true, "Holm", ""},
        {"a sibling gets the root's last name", Brother, false, "Holm", "", false, true, "Holm", ""},
        {"children and parents get nothing while the setting is off", Mother, false, "Holm", "", true, false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both settings are written for every row, as a value left by the row before would
        // otherwise decide the result.
        UserDefaults::standardUserDefaults()->setBool(c.partnersOn, MyTreeEditPane::AddLastNamesToPartnersKey);
        UserDefaults::standardUserDefaults()->setBool(c.childrenAndParentsOn, MyTreeEditPane::AddLastNamesToChildrenAndParentsKey);
        Person* root = newPerson(context, QStringLiteral("Root"), c.rootFemale);
        root->setLastName(QLatin1String(c.rootLast));
        root->setMarriedName(QLatin1String(c.rootMarried));
        // A sibling needs a parent family to join; for a root without one the pane makes nobody.
        // The family needs no parents in it, a child is enough.
        if (c.role == Brother) newFamily(context, nullptr, nullptr, {root});
        Person* added = pane->createPersonForGhostRole(c.role, root);
        ASSERT_TRUE(added);
        EXPECT_EQ(added->lastName(), QLatin1String(c.newLast));
        EXPECT_EQ(added->marriedName(), QLatin1String(c.newMarried));
    }
}

// ---------------------------------------------------------------- clicks, the timer and the widget

TEST_F(MyTreeEditPaneTest, AGhostClickOpensTheNewPersonsWidgetOnceTheTreeShowsIt)
{
    // Follows one click from the new person through the waiting time to the open widget, then
    // checks that a later request takes the place of a waiting one. The short advances matter:
    // 0.05 s after the click nothing may be open, 0.15 s after it the widget must be.
    MyDocument* document = openTree(QStringLiteral("GhostClick"), {QStringLiteral("Anna")});
    ASSERT_TRUE(document);
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    Person* anna = personNamed(document, QStringLiteral("Anna"));
    ASSERT_EQ(rootOf(pane), anna);
    PersonContextView* view = pane->personContextView();
    ASSERT_TRUE(view->ghostsVisible());

    PersonContextViewGhostPerson* father = ghostWithRole(pane, Father);
    ASSERT_TRUE(father);
    // The person is made during the click itself; only the opening of its widget is put off. So
    // the pending timer can be asked for the new father before any time has passed.
    pane->didClickOnGhost(father);
    Person* dad = pane->personOfPendingEditTimer();
    ASSERT_TRUE(dad);
    Testing::advance(0.05);
    EXPECT_EQ(pane->currentWidget(), nullptr) << "the widget waits for the tree to show the person";
    // The tree is already redrawn at this point. The widget needs an element to stand beside, so
    // the element has to come first.
    EXPECT_TRUE(view->personContextViewPersonForPerson(dad)) << "the tree shows the new father";
    Testing::advance(0.1);
    auto* widget = qobject_cast<MyTreeEditPanePersonEditWidget*>(pane->currentWidget());
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->person(), dad);
    // The focused element must be the one in the tree as it is now, after the redraw, since the
    // widget takes its place from that element.
    EXPECT_EQ(pane->focusedElementForWidget(), view->personContextViewPersonForPerson(dad));
    EXPECT_FALSE(pane->hasPendingEditTimer());
    // While a widget is open no ghosts are offered.
    EXPECT_FALSE(pane->shouldShowGhostPersons());
    EXPECT_FALSE(view->ghostsVisible());
    // Closing the widget brings the ghosts back, which the next clicks need: they look the ghosts
    // up in the redrawn tree.
    pane->closeCurrentWidget();
    Testing::advance(0.1);
    EXPECT_EQ(pane->currentWidget(), nullptr);
    EXPECT_TRUE(view->ghostsVisible());

    // A second request replaces the first; a sibling ghost that makes nobody
    // (Anna is a child of one family now, so make it two) only cancels.
    pane->didClickOnGhost(ghostWithRole(pane, Mother));
    Person* mum = pane->personOfPendingEditTimer();
    ASSERT_TRUE(mum);
    // No time is advanced between these clicks, so the mother's request is still waiting when the
    // son's arrives. Both persons have been made; just the person whose widget is to open changes.
    pane->didClickOnGhost(ghostWithRole(pane, Son));
    Person* son = pane->personOfPendingEditTimer();
    EXPECT_NE(son, mum);
    // Anna became a child of one family when her father was made. This second one makes the
    // sister's place ambiguous, which is the case where the pane creates nobody.
    Family* second = newFamily(document->managedObjectContext(), nullptr, nullptr, {anna});
    ASSERT_TRUE(second);
    PersonContextViewGhostPerson* sister = ghostWithRole(pane, Sister);
    ASSERT_TRUE(sister);
    // Counted after the mother and the son were made, so the partner created at the end is the
    // only addition and the last check can ask for persons + 1.
    const qint64 persons = ContextAdditions::personCountInContext(*document->managedObjectContext());
    pane->didClickOnGhost(sister);
    EXPECT_FALSE(pane->hasPendingEditTimer());
    // Half a second is well beyond the time in which the first widget opened, so a request that
    // had survived would show itself here.
    Testing::advance(0.5);
    EXPECT_EQ(pane->currentWidget(), nullptr);
    EXPECT_EQ(ContextAdditions::personCountInContext(*document->managedObjectContext()), persons);

    // With the setting off, new persons open nothing.
    pane->setValueForKey(false, MyTreeEditPane::OpenEditWindowAfterCreateKey);
    pane->didClickOnGhost(partnerGhost(pane));
    // The setting stops the widget and not the creation: no timer is started, yet the person count
    // still rises by one.
    EXPECT_FALSE(pane->hasPendingEditTimer());
    Testing::advance(0.5);
    EXPECT_EQ(pane->currentWidget(), nullptr);
    EXPECT_EQ(ContextAdditions::personCountInContext(*document->managedObjectContext()), persons + 1);
}

// Opens widgets one after the other, for a person, for another person and for the family line
// between them, without closing any by hand. Each new one must take the place of the last, and the
// open one must keep its place beside its element when the tree scrolls or zooms.
TEST_F(MyTreeEditPaneTest, OneWidgetAtATimeFollowsItsElementWhileTheTreeScrolls)
{
    MyDocument* document = openTree(QStringLiteral("OneWidget"), {QStringLiteral("Anna"), QStringLiteral("Ben")});
    ASSERT_TRUE(document);
    ManagedObjectContext* context = document->managedObjectContext();
    Person* anna = personNamed(document, QStringLiteral("Anna"));
    Person* ben = personNamed(document, QStringLiteral("Ben"));
    // The gender is set before the family is made, so that Anna stands in it as the woman beside
    // Ben.
    anna->setIsFemale(true);
    newFamily(context, ben, anna);
    context->processPendingChanges();
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    // The root is chosen explicitly, so that the test does not depend on which of the two persons
    // the pane selects at first.
    pane->sectionedPersonList()->setSelectedPerson(anna);
    Testing::advance(0.5);
    PersonContextView* view = pane->personContextView();
    PersonContextViewLocalPerson* annaElement = view->personContextViewPersonForPerson(anna);
    PersonContextViewLocalPerson* benElement = view->personContextViewPersonForPerson(ben);
    ASSERT_TRUE(annaElement && benElement);
    // The loop keeps the last connection it meets. Just one family was made, so there is no need
    // to tell several apart.
    PersonContextViewFamilyConnection* connection = nullptr;
    for (const auto& element : view->elements())
        if (auto* c = dynamic_cast<PersonContextViewFamilyConnection*>(element.get())) connection = c;
    ASSERT_TRUE(connection);

    pane->didClickEditButtonForPerson(annaElement);
    // A QPointer turns null if the widget is deleted, so the later check can ask about the first
    // widget whether it was merely closed or already destroyed.
    QPointer<BaseFloatingWidget> first = pane->currentWidget();
    ASSERT_TRUE(first && first->isOpen());
    EXPECT_EQ(first->popover()->positioningView(), view);
    // For a person the popover is centred on the element's position; for the family connection
    // further down it is centred on the middle of the connection's frame.
    EXPECT_EQ(first->popover()->positioningRect().center(), annaElement->positionInView());

    pane->didRightClickOnPerson(benElement);
    Testing::advance(0.1);
    // Either outcome counts as closed. The test does not fix when the old widget is deleted, only
    // that it is no longer open.
    EXPECT_TRUE(!first || !first->isOpen());
    auto* second = qobject_cast<MyTreeEditPanePersonEditWidget*>(pane->currentWidget());
    ASSERT_TRUE(second);
    EXPECT_EQ(second->person(), ben);
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 1);

    // The widget stays by its person as the tree moves.
    view->scrollTreeBy(QPointF(40, -25), true);
    // No time is advanced after the scroll, so the popover has to be moved during the call. The
    // same holds for the zoom that follows.
    EXPECT_EQ(second->popover()->positioningRect().center(), benElement->positionInView());
    view->setZoomScale(1.5);
    EXPECT_EQ(second->popover()->positioningRect().center(), benElement->positionInView());

    pane->didClickEditButtonForFamilyConnection(connection);
    Testing::advance(0.1);
    auto* family = qobject_cast<FamilyEditWidget*>(pane->currentWidget());
    ASSERT_TRUE(family);
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 1);
    view->scrollTreeBy(QPointF(-10, 30), true);
    EXPECT_EQ(family->popover()->positioningRect().center(), connection->frameInView().center());

    // A click on a person closes the widget.
    pane->didClickOnPerson(annaElement);
    Testing::advance(0.1);
    EXPECT_EQ(pane->currentWidget(), nullptr);
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 0);
}

// ---------------------------------------------------------------- selection

TEST_F(MyTreeEditPaneTest, TheTreeRegeneratesOnlyForANewRoot)
{
    // Checks when a selection counts as a change. Selecting the root again must leave the tree and
    // the path history alone, while another person, or any person after a FamilySearch root, must
    // give a new tree and one history step.
    MyDocument* document = openTree(QStringLiteral("Regenerate"), {QStringLiteral("Anna"), QStringLiteral("Ben")});
    ASSERT_TRUE(document);
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    PersonContextView* view = pane->personContextView();
    ASSERT_TRUE(view);
    // Which of the two persons comes up first is not assumed; the test asks the pane and takes the
    // remaining one as other.
    Person* first = pane->selectedPerson();
    ASSERT_TRUE(first);
    EXPECT_EQ(rootOf(pane), first);
    Person* other = first == personNamed(document, QStringLiteral("Anna")) ? personNamed(document, QStringLiteral("Ben"))
                                                                            : personNamed(document, QStringLiteral("Anna"));

    // The same person again: the same tree, no history step.
    const Ref<PersonContextViewPerson> rootElement(view->rootPerson());
    const qsizetype history = pathOf(document)->functionPaneDescriptionsHistory().size();
    pane->sectionedPersonListDidSelectPerson(pane->sectionedPersonList(), first);
    // rootElement still holds the old element, so equal addresses prove that the tree was not
    // rebuilt. Without that reference a new element could be given the same address and pass the
    // comparison.
    EXPECT_EQ(view->rootPerson(), rootElement.get());
    EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), history);

    // Another person: a new tree, one history step, the widget closed.
    pane->didClickEditButtonForPerson(view->personContextViewPersonForPerson(first));
    ASSERT_TRUE(pane->currentWidget());
    pane->sectionedPersonList()->setSelectedPerson(other);
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), other);
    EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), history + 1);
    EXPECT_EQ(pane->currentWidget(), nullptr);
    // The new person must reach the pane's description as well as the tree: the attributes hold
    // the object, the title ends with the full name, and the Handoff data carries the object's ID
    // as a string.
    EXPECT_EQ(objectFromVariant<Person>(pane->functionPaneDescription()->localFunctionPaneAttributes().value(QStringLiteral("personObject"))),
              other);
    EXPECT_TRUE(pane->functionPaneDescription()->displayTitle().endsWith(other->fullName()));
    EXPECT_EQ(pane->handoffUserInformation().value(QStringLiteral("personID")).toString(), other->objectIDString());

    // A FamilySearch root gives way to any person, the selected one too.
    view->generateForRootPerson(QStringLiteral("KWZ1-ABC"));
    ASSERT_TRUE(dynamic_cast<PersonContextViewFamilySearchPerson*>(view->rootPerson()));
    // The person passed is still the selected one, so a comparison with the selection alone would
    // ignore the call. What counts is that the current root is not this local person.
    pane->sectionedPersonListDidSelectPerson(pane->sectionedPersonList(), other);
    EXPECT_EQ(rootOf(pane), other);
    // Two steps more than at the start: one for the change to the other person and one for the
    // return from the FamilySearch root.
    EXPECT_EQ(pathOf(document)->functionPaneDescriptionsHistory().size(), history + 2);
}

// Walks through the life of an empty tree: overlay and disabled controls, the first person made by
// the overlay's button, the tree and its widget appearing at different times, and the overlay's
// return once that person is deleted.
TEST_F(MyTreeEditPaneTest, AnEmptyTreeShowsTheOverlayWhoseButtonAddsTheFirstPerson)
{
    MyDocument* document = openTree(QStringLiteral("EmptyTree"), {});
    ASSERT_TRUE(document);
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    MyTreeEditPane_PersonContext* sub = pane->personContextSubView();
    ASSERT_TRUE(sub);
    PersonContextView* view = pane->personContextView();
    ASSERT_TRUE(view->overlayLayer());
    // The view must show the very layer the sub view owns, so the layout checks below, which go
    // through the sub view, speak about what is on screen.
    EXPECT_EQ(view->overlayLayer(), sub->noPersonsOverlayLayer().get());
    EXPECT_EQ(pane->selectedPerson(), nullptr);
    ASSERT_TRUE(pane->zoomSlider() && pane->furtherActionsButton() && pane->furtherViewsButton());
    EXPECT_FALSE(pane->zoomSlider()->isEnabled());
    EXPECT_FALSE(pane->furtherActionsButton()->isEnabled());
    EXPECT_FALSE(pane->furtherViewsButton()->isEnabled());
    // The to-do button may be absent, so it is tested only if the pane has one.
    if (ButtonBarButton* toDo = pane->toDoButtonForBottomBar()) EXPECT_FALSE(toDo->isEnabled());

    // Layout: the picture above, the headline below, one button centred (the
    // research assistant does not exist yet).
    Platform::Layer* overlay = view->overlayLayer();
    EXPECT_EQ(sub->startResearchAssistantButtonLayer(), nullptr);
    // The numbers follow from a margin of 25 on each side. Width: 650 - 50 = 600. Height: 451 - 50
    // = 401, split into 160 for the headline and 241 for the picture. The picture starts at 25 +
    // 160 = 185, and as y grows upwards it stands above the headline. The button is centred: (650
    // - 220) / 2 = 215.
    overlay->setBounds(QRectF(0, 0, 650, 451));
    sub->layoutSublayersOfLayer(overlay);
    EXPECT_EQ(sub->imageLayer()->frame(), QRectF(25, 185, 600, 241));
    EXPECT_EQ(sub->headlineLayer()->frame(), QRectF(25, 25, 600, 160));
    EXPECT_EQ(sub->addStartPersonButtonLayer()->frame(), QRectF(215, 25, 220, 32));
    EXPECT_TRUE(Platform::Layer::isNullAction(sub->actionForLayer(sub->imageLayer(), QStringLiteral("position"))));
    EXPECT_TRUE(sub->headlineLayer()->attributedString().string().contains(QLatin1Char('\r')));

    // The button: a start person, the tree around it, its widget after 0.75 s.
    sub->addStartPersonButtonLayer()->mouseDown(Platform::Event());
    // Press and release are both sent, so the button's own action is tested and not just the
    // method behind it.
    sub->addStartPersonButtonLayer()->mouseUp(Platform::Event(), true, false);
    ManagedObjectContext* context = document->managedObjectContext();
    // Counted before any time is advanced: the person is in the store at once, while the tree and
    // the widget follow later.
    ASSERT_EQ(ContextAdditions::personCountInContext(*context), 1);
    auto* first = dynamic_cast<Person*>(ContextAdditions::startPerson(*context).get());
    ASSERT_TRUE(first);
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), first);
    EXPECT_EQ(view->overlayLayer(), nullptr);
    EXPECT_TRUE(pane->zoomSlider()->isEnabled());
    // At 0.5 s the tree is there and the widget is not. The next 0.3 s bring the total to 0.8 s,
    // just past the 0.75 s after which it opens.
    EXPECT_EQ(pane->currentWidget(), nullptr);
    Testing::advance(0.3);
    auto* widget = qobject_cast<MyTreeEditPanePersonEditWidget*>(pane->currentWidget());
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->person(), first);

    // Deleting the only person brings the overlay back.
    pane->closeCurrentWidget();
    // With the question suppressed the deletion runs straight through. Otherwise the alert would
    // come unannounced and fail the test through the handler from SetUp.
    UserDefaults::standardUserDefaults()->setBool(true, MyTreeEditPane::SuppressDeleteAlertKey);
    // The null argument names nobody; the pane deletes the person that is selected, here the only
    // one.
    pane->deletePerson(nullptr);
    Testing::advance(0.5);
    EXPECT_EQ(ContextAdditions::personCountInContext(*context), 0);
    // The list's report of an empty selection is given by hand, and the overlay must be back right
    // after that call.
    pane->sectionedPersonListDidSelectPerson(pane->sectionedPersonList(), nullptr);
    EXPECT_EQ(view->overlayLayer(), sub->noPersonsOverlayLayer().get());
}

// ---------------------------------------------------------------- settings

TEST_F(MyTreeEditPaneTest, EachSettingReachesItsSetterAndTheSliderDrivesTheZoom)
{
    // Checks each setting twice, once for its default in the view and once after a change through
    // the pane, then from the other side: the options popover and the slider must show the stored
    // values and write new ones.
    MyDocument* document = openTree(QStringLiteral("Settings"), {QStringLiteral("Anna")});
    ASSERT_TRUE(document);
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    PersonContextView* view = pane->personContextView();
    ASSERT_TRUE(view);
    // read fetches the value from the view and not from the pane, so a setting that is stored but
    // not passed on to the view fails.
    struct Case {
        const char* key;
        QVariant byDefault;
        QVariant changed;
        std::function<QVariant(PersonContextView*)> read;
    };
    const Case cases[] = {
        {"personYSpacingV2", 75.0, 90.0, [](PersonContextView* v) { return QVariant(v->personYSpacing()); }},
        {"personXWidth", 100.0, 140.0, [](PersonContextView* v) { return QVariant(v->personXWidth()); }},
        {"maxParentLevel", 2, 4, [](PersonContextView* v) { return QVariant(v->maxParentLevel()); }},
        {"maxChildLevel", 2, 3, [](PersonContextView* v) { return QVariant(v->maxChildLevel()); }},
        {"showPersonPictures", true, false, [](PersonContextView* v) { return QVariant(v->showPersonPictures()); }},
        {"coloringMode", 0, 2, [](PersonContextView* v) { return QVariant(v->coloringMode()); }},
        {"extentTreeWithFamilySearchIfAvailable", true, false,
         [](PersonContextView* v) { return QVariant(v->extentTreeWithFamilySearchIfAvailable()); }},
        {"showPersonBirthDates", true, false, [](PersonContextView* v) { return QVariant(v->showPersonBirthDates()); }},
        {"showPersonDeathDates", false, true, [](PersonContextView* v) { return QVariant(v->showPersonDeathDates()); }},
        {"showPersonKinships", false, true, [](PersonContextView* v) { return QVariant(v->showPersonKinships()); }},
        {"generationBandMode", 2, 0, [](PersonContextView* v) { return QVariant(v->generationBandMode()); }},
        {"zoom", 1.0, 1.25, [](PersonContextView* v) { return QVariant(v->zoomScale()); }},
    };
    // Ties the table to the pane's list of keys by number: a setting added there without a row
    // here stops the test at this line.
    ASSERT_EQ(std::size(cases), size_t(MyTreeEditPane::viewSettingKeys().size()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Holds only because SetUp removed the stored values. Each default is read just before its
        // own row changes it, so a row that altered another setting would be noticed when that
        // setting's turn comes.
        EXPECT_EQ(c.read(view), c.byDefault) << "the view starts with the default";
        pane->setValueForKey(c.changed, QLatin1String(c.key));
        EXPECT_EQ(c.read(view), c.changed);
    }

    // The options popover shows the stored values and stores what is changed in it.
    ASSERT_TRUE(pane->optionsButton() && pane->optionsView());
    pane->openOptionsWidget(pane->optionsButton());
    ASSERT_TRUE(pane->optionsWidget() && pane->optionsWidget()->isOpen());
    // The controls are told apart by their index in the child list. As the checks below use them,
    // the first number box is the ancestor generations, the first choice is the colouring and the
    // second the generation bands. Reordering the controls in the view moves these indexes.
    const QList<QSpinBox*> numbers = pane->optionsView()->findChildren<QSpinBox*>();
    const QList<QComboBox*> choices = pane->optionsView()->findChildren<QComboBox*>();
    ASSERT_EQ(numbers.size(), 4);
    ASSERT_EQ(choices.size(), 2);
    // The 4 was stored by the maxParentLevel row above, and the 0 in the next check by the
    // generationBandMode row.
    EXPECT_EQ(numbers[0]->value(), 4) << "ancestor generations as stored";
    EXPECT_EQ(choices[1]->currentData().toInt(), 0) << "generation bands as stored";
    numbers[0]->setValue(3);
    EXPECT_EQ(view->maxParentLevel(), 3);
    // The entry is found by its data and not by its text or position, so neither wording nor order
    // matters.
    choices[0]->setCurrentIndex(choices[0]->findData(int(PersonContextView::ColoringNone)));
    // Qt sends activated only when a user picks an entry, not for setCurrentIndex, so the test
    // sends it itself. The number box above needs no such help, as its setValue reports the
    // change.
    emit choices[0]->activated(choices[0]->currentIndex());
    EXPECT_EQ(view->coloringMode(), int(PersonContextView::ColoringNone));
    pane->optionsWidget()->close();

    // The slider: 0.35 to 2.0, stored continuously, begin and end told to the view.
    NSBeginEndSlider* slider = pane->zoomSlider();
    ASSERT_TRUE(slider);
    // The slider works in whole numbers, thousandths of the zoom factor: 350 is 0.35 and 2000 is
    // 2.0. The 1250 below is the zoom of 1.25 stored by the last row of the table.
    EXPECT_EQ(slider->minimum(), 350);
    EXPECT_EQ(slider->maximum(), 2000);
    EXPECT_EQ(slider->value(), 1250) << "the slider shows the stored zoom";
    pane->zoomSliderDidBegin(slider);
    EXPECT_TRUE(view->isChangingZoom());
    // One value within the range and one beyond each end. 1800 gives a zoom of 1.8, 5000 is held
    // at 2000 and gives 2.0, and 100 is held at 350 and gives 0.35. The checks therefore compare
    // with slider->value() and not with the number put in.
    for (int value : {1800, 5000, 100}) {
        slider->setValue(value);
        pane->zoomSliderChanged(slider);
        EXPECT_NEAR(pane->valueForKey(MyTreeEditPane::ZoomKey).toDouble(), slider->value() / 1000.0, 1e-6);
        EXPECT_NEAR(view->zoomScale(), slider->value() / 1000.0, 1e-6);
    }
    // The loop ends on the value below the range, so the view must now stand at the lower limit.
    EXPECT_NEAR(view->zoomScale(), 0.35, 1e-6);
    pane->zoomSliderDidEnd(slider);
    EXPECT_FALSE(view->isChangingZoom());
}

// ---------------------------------------------------------------- a tree from nothing

TEST_F(MyTreeEditPaneTest, AFiveGenerationTreeGrowsFromAnEmptyOneByGhostClicksAlone)
{
    // Builds a whole family through the pane alone, going up generation by generation and then
    // down and sideways from the start person. Afterwards it checks the store, not the picture:
    // who stands in which family, which last names were passed on, and that no spare persons or
    // families were made.
    MyDocument* document = openTree(QStringLiteral("FromNothing"), {});
    ASSERT_TRUE(document);
    // Set before the first ghost click, since a new relative gets its last name when it is made.
    UserDefaults::standardUserDefaults()->setBool(true, MyTreeEditPane::AddLastNamesToChildrenAndParentsKey);
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ManagedObjectContext* context = document->managedObjectContext();
    PersonContextView* view = pane->personContextView();
    MyTreeEditPane_PersonContext* sub = pane->personContextSubView();
    ASSERT_TRUE(sub && sub->addStartPersonButtonLayer());
    sub->addStartPerson();
    // One second is longer than the 0.75 s after which the start person's widget opens, so that
    // widget is already up when the first step closes it.
    Testing::advance(1);
    auto* me = dynamic_cast<Person*>(ContextAdditions::startPerson(*context).get());
    ASSERT_TRUE(me);
    me->setFirstName(QStringLiteral("Me"));
    // Holm is entered before any relative is made. Each father takes it from the child below him,
    // so it has to be at the bottom of the line first.
    me->setLastName(QStringLiteral("Holm"));

    // Each click: the ghost of the root, the widget that opens, closed again.
    auto click = [&](int role, const QString& name) -> Person* {
        // Ghosts are not offered while a widget is open, and the one from the step before still
        // is. It is closed, and the tree gets 0.1 s to show its ghosts again, before one is looked
        // up.
        pane->closeCurrentWidget();
        Testing::advance(0.1);
        PersonContextViewGhostPerson* ghost = ghostWithRole(pane, role);
        if (!ghost) {
            // ADD_FAILURE with a null result is used because this lambda returns a value, and
            // GoogleTest's ASSERT macros need a function that returns nothing. Callers check the
            // pointers they get back.
            ADD_FAILURE() << "no ghost of role " << role << " around " << rootOf(pane)->fullName().toStdString();
            return nullptr;
        }
        pane->didClickOnGhost(ghost);
        // The pending timer is the way to learn who was made, and it must be asked before time
        // moves on: once the widget opens there is no pending timer any more.
        Person* added = pane->personOfPendingEditTimer();
        Testing::advance(0.2);
        if (added) added->setFirstName(name);
        EXPECT_TRUE(qobject_cast<MyTreeEditPanePersonEditWidget*>(pane->currentWidget()));
        return added;
    };
    // A click on the person in the tree, or in the list when the tree does not show it.
    auto reRoot = [&](Person* person) {
        // Closes the widget first, so that the new root's ghosts can be shown for the click that
        // follows.
        pane->closeCurrentWidget();
        if (PersonContextViewLocalPerson* element = view->personContextViewPersonForPerson(person))
            pane->didClickOnPerson(element);
        else
            pane->sectionedPersonList()->setSelectedPerson(person);
        Testing::advance(0.2);
        // On failure this leaves only the lambda, and the test goes on; the null checks on the
        // clicked persons then stop it.
        ASSERT_EQ(rootOf(pane), person);
    };

    // Up four generations on the father's side, with each mother.
    Person* child = me;
    // The male line from bottom to top. After the loop it holds me and Father1 to Father4, so
    // line[i + 1] is the father of line[i].
    QList<Person*> line = {me};
    for (int generation = 1; generation <= 4; ++generation) {
        reRoot(child);
        // The father is made first and founds the parent family; the mother then finds a family
        // without a woman and joins it. Each turn thus adds two persons and one family. In the
        // first turn the root is me, in the second Father1, and so on up to Father3.
        Person* father = click(Father, QStringLiteral("Father%1").arg(generation));
        Person* mother = click(Mother, QStringLiteral("Mother%1").arg(generation));
        ASSERT_TRUE(father && mother);
        child = father;
        line.append(father);
    }
    // Down from me: a wife, a son and a daughter, and a sister beside me.
    reRoot(me);
    // The wife comes first, so the family exists when the son and the daughter are added and both
    // join it. The sister joins the one parent family that was made in the first turn of the loop.
    Person* wife = click(Wife, QStringLiteral("Wife"));
    Person* son = click(Son, QStringLiteral("Son"));
    Person* daughter = click(Daughter, QStringLiteral("Daughter"));
    Person* sister = click(Sister, QStringLiteral("Sister"));
    ASSERT_TRUE(wife && son && daughter && sister);
    pane->closeCurrentWidget();

    // The store: every generation's parents in one family with the child.
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        SCOPED_TRACE(line[i]->firstName().toStdString());
        const QList<FamilyRef> parents = PersonRelatives::familiesWithPersonAsChild(line[i]);
        ASSERT_EQ(parents.size(), 1);
        EXPECT_EQ(parents.first()->man().get(), line[i + 1]);
        ASSERT_TRUE(parents.first()->woman());
        EXPECT_TRUE(dynamic_cast<Person*>(parents.first()->woman().get())->isFemale());
        EXPECT_EQ(line[i + 1]->lastName(), QStringLiteral("Holm")) << "fathers take the child's last name";
    }
    const QList<FamilyRef> mine = PersonRelatives::familiesWithPersonAsParent(me);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine.first()->man().get(), me);
    EXPECT_EQ(mine.first()->woman().get(), wife);
    // The order counts too: the son was clicked before the daughter, and the list must keep it
    // that way.
    EXPECT_EQ(PersonRelatives::allChildren(me), (QList<ManagedObjectRef>{ManagedObjectRef(son), ManagedObjectRef(daughter)}));
    EXPECT_FALSE(son->isFemale());
    EXPECT_TRUE(daughter->isFemale());
    EXPECT_EQ(PersonRelatives::familiesWithPersonAsChild(sister), PersonRelatives::familiesWithPersonAsChild(me));
    // Thirteen persons: me, two parents in each of four generations, and the wife, son, daughter
    // and sister. Five families: one for each pair of parents and my own. One more in either count
    // means that a click made something extra or did not join the family it should have.
    EXPECT_EQ(ContextAdditions::personCountInContext(*context), 1 + 8 + 4);
    EXPECT_EQ(ContextAdditions::familyCountInContext(*context), 4 + 1);
}

// ---------------------------------------------------------------- widgets of the tree

TEST_F(MyTreeEditPaneTest, ThePlaceholderWidgetReRootsOnItsPersonOrOpensAFamily)
{
    // Root's parents are siblings, so their parents stand twice in the tree.
    MyDocument* document = openTree(QStringLiteral("Placeholder"), {QStringLiteral("Root")});
    ASSERT_TRUE(document);
    ManagedObjectContext* context = document->managedObjectContext();
    Person* root = personNamed(document, QStringLiteral("Root"));
    Person* father = newPerson(context, QStringLiteral("Father"));
    Person* mother = newPerson(context, QStringLiteral("Mother"), true);
    Person* grandfather = newPerson(context, QStringLiteral("Grandfather"));
    Person* grandmother = newPerson(context, QStringLiteral("Grandmother"), true);
    // Father and mother are both children of this family, so the way up from the root reaches the
    // grandparents twice, and the tree puts placeholders for the second meeting.
    Family* grandparents = newFamily(context, grandfather, grandmother, {father, mother});
    newFamily(context, father, mother, {root});
    context->processPendingChanges();
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    pane->sectionedPersonList()->setSelectedPerson(root);
    Testing::advance(0.5);
    ASSERT_EQ(rootOf(pane), root);
    PersonContextView* view = pane->personContextView();
    // The loop keeps the last placeholder found. Which grandparent it stands for is left open, and
    // the check on twice accepts either.
    PersonContextViewDuplicatePlaceholderPerson* placeholder = nullptr;
    for (const auto& element : view->elements())
        if (auto* p = dynamic_cast<PersonContextViewDuplicatePlaceholderPerson*>(element.get())) placeholder = p;
    ASSERT_TRUE(placeholder);
    // The placeholder refers to the element it stands for, and that element leads to the person in
    // the store.
    auto* original = dynamic_cast<PersonContextViewLocalPerson*>(placeholder->placeholderForPerson());
    ASSERT_TRUE(original);
    Person* twice = original->person();
    ASSERT_TRUE(twice == grandfather || twice == grandmother);

    pane->didClickOnPlaceholerPerson(placeholder);
    auto* widget = qobject_cast<MyTreeEditPanePlaceholderPersonWidget*>(pane->currentWidget());
    ASSERT_TRUE(widget && widget->isOpen());
    EXPECT_EQ(widget->nameTextField()->text(), twice->fullName());
    ASSERT_TRUE(widget->familiesArrayController());
    // The list must hold the one family in which the grandparent is a parent, and nothing else.
    EXPECT_EQ(widget->familiesArrayController()->arrangedObjects(), QVariantList{Platform::toVariant(grandparents)});

    // Edit Family: the family's pane opens after the tree.
    const qsizetype panes = pathOf(document)->functionPaneDescriptions().size();
    // showSelectedFamily works from the selection in the array controller, so the row is chosen
    // before the call.
    widget->familiesArrayController()->setSelectionIndexes({0});
    widget->showSelectedFamily(nullptr);
    Testing::advance(0.5);
    ASSERT_EQ(pathOf(document)->functionPaneDescriptions().size(), panes + 1);
    EXPECT_EQ(objectFromVariant<Family>(pathOf(document)->functionPaneDescriptions().last()->localFunctionPaneAttributes().value(
                  QStringLiteral("familyObject"))),
              grandparents);
    // Takes the family's pane off the path again. The tree pane is then fetched anew from the
    // container, and so are its view and its placeholder, because the pointers from before the
    // change cannot be relied on.
    pathOf(document)->removeLastFunctionPaneDescriptionAndTakeHistorySnapshot(true);
    Testing::advance(0.5);
    pane = qobject_cast<MyTreeEditPane*>(document->pathPaneContainerController()->currentPaneController());
    ASSERT_TRUE(pane);
    view = pane->personContextView();

    // Show Person: the tree roots on the person met twice, which closes the widget.
    placeholder = nullptr;
    for (const auto& element : view->elements())
        if (auto* p = dynamic_cast<PersonContextViewDuplicatePlaceholderPerson*>(element.get())) placeholder = p;
    ASSERT_TRUE(placeholder);
    pane->didClickOnPlaceholerPerson(placeholder);
    widget = qobject_cast<MyTreeEditPanePlaceholderPersonWidget*>(pane->currentWidget());
    ASSERT_TRUE(widget);
    widget->showPerson(nullptr);
    Testing::advance(0.5);
    EXPECT_EQ(rootOf(pane), twice);
    EXPECT_EQ(pane->currentWidget(), nullptr);

    // A placeholder of a FamilySearch person lists nothing and re-roots nothing.
    auto remote = Platform::make<PersonContextViewFamilySearchPerson>(QStringLiteral("KWZ1-ABC"));
    auto remotePlaceholder = Platform::make<PersonContextViewDuplicatePlaceholderPerson>(remote.get());
    // The widget is opened directly and anchored to the element of the present root, since the
    // hand-made placeholder has no place in the view.
    pane->showFloatingWidget(new MyTreeEditPanePlaceholderPersonWidget(remotePlaceholder.get(), pane),
                             view->personContextViewPersonForPerson(twice));
    widget = qobject_cast<MyTreeEditPanePlaceholderPersonWidget*>(pane->currentWidget());
    ASSERT_TRUE(widget && widget->isOpen());
    // There is no local person to take a name from, so the field shows the FamilySearch ID.
    EXPECT_EQ(widget->nameTextField()->text(), QStringLiteral("KWZ1-ABC"));
    EXPECT_TRUE(widget->familiesArrayController()->arrangedObjects().isEmpty());
    widget->showPerson(nullptr);
    Testing::advance(0.2);
    EXPECT_EQ(rootOf(pane), twice);
    // With a local person, showPerson changed the root and thereby closed the widget. Here nothing
    // changes, so the same widget must still be open.
    EXPECT_EQ(pane->currentWidget(), widget);
}

// Opens the same person's widget before and after a login. Before it, both the status controller
// and the button must be missing, not merely disabled; afterwards both must exist.
TEST_F(MyTreeEditPaneTest, ThePersonWidgetOffersFamilySearchOnlyWhileLoggedIn)
{
    MyDocument* document = openTree(QStringLiteral("TreeFamilySearch"), {QStringLiteral("Anna")});
    ASSERT_TRUE(document);
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    Person* anna = personNamed(document, QStringLiteral("Anna"));
    PersonContextView* view = pane->personContextView();

    pane->didClickEditButtonForPerson(view->personContextViewPersonForPerson(anna));
    auto* widget = qobject_cast<MyTreeEditPanePersonEditWidget*>(pane->currentWidget());
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->familySearchPersonStatusController(), nullptr);
    EXPECT_EQ(widget->familySearchButton(), nullptr);
    EXPECT_TRUE(widget->deletePersonButton()) << "the person widget's own buttons are there";

    // Logging in rebuilds the pane; the new widget checks the person and has its button.
    document->familySearchCoordinator()->simulateLoginForTesting();
    Testing::advance(0.5);
    // The pane and its view are fetched again, as the pointers from before the login belong to the
    // old pane. Anna's own pointer stays valid, since the fixture holds her.
    pane = qobject_cast<MyTreeEditPane*>(document->pathPaneContainerController()->currentPaneController());
    ASSERT_TRUE(pane);
    view = pane->personContextView();
    ASSERT_TRUE(view->personContextViewPersonForPerson(anna));
    pane->didClickEditButtonForPerson(view->personContextViewPersonForPerson(anna));
    widget = qobject_cast<MyTreeEditPanePersonEditWidget*>(pane->currentWidget());
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->familySearchPersonStatusController());
    EXPECT_TRUE(widget->familySearchButton());
}

// ---------------------------------------------------------------- delete and Handoff

TEST_F(MyTreeEditPaneTest, DeletingAsksAndEveryAnswerStoresTheBox)
{
    // Runs the deletion through every mix of answer and tick box that the table lists. The tick is
    // stored even if the deletion itself is cancelled, so the answer and the box are checked
    // separately.
    struct Case {
        const char* what;
        const char* person;
        bool unsuppressedBefore; // else as the case before left it
        int answer;              // 0: no alert expected
        bool tickBox;
        bool deleted;
        bool suppressedAfter;
    };
    // The rows build on each other and must stay in this order. Anna is kept by the first row,
    // whose ticked box suppresses the question, so the second row deletes her without one. The
    // third row switches the question on again and keeps Ben, the fourth deletes him, and the
    // fifth deletes Cleo and stores the tick. Dora is not touched, so the tree does not become
    // empty.
    const Case cases[] = {
        {"cancelled with the box", "Anna", false, AlertSecondButtonReturn, true, false, true},
        {"no question after the cancelled tick", "Anna", false, 0, false, true, true},
        {"cancelled", "Ben", true, AlertSecondButtonReturn, false, false, false},
        {"confirmed", "Ben", false, AlertFirstButtonReturn, false, true, false},
        {"confirmed with the box", "Cleo", false, AlertFirstButtonReturn, true, true, true},
    };
    MyDocument* document = openTree(QStringLiteral("TreeDeleting"), {QStringLiteral("Anna"), QStringLiteral("Ben"), QStringLiteral("Cleo"),
                                                                   QStringLiteral("Dora")});
    ASSERT_TRUE(document);
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    ManagedObjectContext* context = document->managedObjectContext();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.unsuppressedBefore) UserDefaults::standardUserDefaults()->setBool(false, MyTreeEditPane::SuppressDeleteAlertKey);
        // The lookup also holds the person, which lets the check of isDeleted() below read the
        // object after it has left the store.
        Person* person = personNamed(document, QLatin1String(c.person));
        ASSERT_TRUE(person);
        // The person is selected and becomes the root first, as the call below is the view's
        // request to delete its root.
        pane->sectionedPersonList()->setSelectedPerson(person);
        Testing::advance(0.5);
        ASSERT_EQ(pane->selectedPerson(), person);
        const qint64 before = ContextAdditions::personCountInContext(*context);
        // The expected alert must be announced before the deletion starts, together with the name
        // it has to mention. For a 0 nothing is announced, and any question then ends in the
        // handler from SetUp.
        if (c.answer) Testing::answerer().expectAlert(c.answer, person->fullName(), c.tickBox);
        // The tree asks to delete its root with the Delete key.
        pane->personContextViewWantsToDeletePerson(pane->personContextView(), person);
        Testing::advance(0.5);
        // Nothing may be left over: a remaining expectation means that the pane deleted or gave up
        // without asking.
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
        EXPECT_EQ(ContextAdditions::personCountInContext(*context), c.deleted ? before - 1 : before);
        EXPECT_EQ(person->isDeleted(), c.deleted);
        EXPECT_EQ(UserDefaults::standardUserDefaults()->boolForKey(MyTreeEditPane::SuppressDeleteAlertKey), c.suppressedAfter);
    }
}

// Tries IDs of several kinds against a pane: the check whether the data can be used and the update
// itself must agree. A refused ID has to leave the selection as it was.
TEST_F(MyTreeEditPaneTest, HandoffIsTakenOnlyForAPersonOfThisTree)
{
    MyDocument* document = openTree(QStringLiteral("TreeHandoff"), {QStringLiteral("Anna"), QStringLiteral("Ben")});
    MyDocument* elsewhere = openTree(QStringLiteral("TreeElsewhere"), {QStringLiteral("Zora")});
    ASSERT_TRUE(document && elsewhere);
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    Person* ben = personNamed(document, QStringLiteral("Ben"));
    // An empty family gives an ID that is valid in this very tree but names the wrong kind of
    // object, so resolving the ID alone is not enough to accept it.
    Family* family = newFamily(document->managedObjectContext(), nullptr, nullptr);
    document->managedObjectContext()->processPendingChanges();
    struct Case {
        const char* what;
        QString id;
        bool taken;
    };
    // The valid row comes first and selects Ben. The rows after it must all leave him selected,
    // which the check of the root after the loop confirms once more.
    const Case cases[] = {
        {"a person of this tree", ben->objectIDString(), true},
        {"garbage", QStringLiteral("not an id"), false},
        {"a family", family->objectIDString(), false},
        {"a person of another tree", personNamed(elsewhere, QStringLiteral("Zora"))->objectIDString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVariantMap info = {{QStringLiteral("personID"), c.id}};
        EXPECT_EQ(MyTreeEditPane::canUpdateWithHandoffUserInformation(info, document), c.taken);
        Person* before = pane->selectedPerson();
        // The update is called even when the check above said no, so the pane has to refuse
        // unusable data by itself.
        pane->updateWithHandoffUserInformation(info);
        Testing::advance(0.5);
        EXPECT_EQ(pane->selectedPerson(), c.taken ? ben : before);
    }
    EXPECT_EQ(rootOf(pane), ben);
}

// ---------------------------------------------------------------- the mouse and the keyboard

TEST_F(MyTreeEditPaneTest, ADoubleClickOnABoxOpensThatPersonsPane)
{
    // The clicks come as the window system delivers them to widgets: the
    // second press of a double click arrives as the double click event alone.
    for (const bool onRoot : {true, false}) {
        // Each round opens its own document under its own name, so the second does not start from
        // the person pane that the first one left on the path.
        SCOPED_TRACE(onRoot ? "the root" : "a relative");
        MyDocument* document = openTree(onRoot ? QStringLiteral("DoubleRoot") : QStringLiteral("DoubleRelative"),
                                        {QStringLiteral("Anna"), QStringLiteral("Ben")});
        ASSERT_TRUE(document);
        ManagedObjectContext* context = document->managedObjectContext();
        Person* anna = personNamed(document, QStringLiteral("Anna"));
        Person* ben = personNamed(document, QStringLiteral("Ben"));
        anna->setIsFemale(true);
        newFamily(context, ben, anna);
        context->processPendingChanges();
        MyTreeEditPane* pane = openPane(document);
        ASSERT_TRUE(pane);
        // Anna is the root in both rounds; the second round clicks on Ben, who stands beside her
        // as her partner.
        pane->sectionedPersonList()->setSelectedPerson(anna);
        Testing::advance(0.5);
        Person* target = onRoot ? anna : ben;
        PersonContextView* view = pane->personContextView();
        PersonContextViewLocalPerson* box = view->personContextViewPersonForPerson(target);
        ASSERT_TRUE(box);
        // The element's frame is in the view's own bounds coordinates, while a mouse event carries
        // widget coordinates, so the point is converted before it is used.
        const QPointF at = view->widgetPointFromBounds(box->frameInView().center() + QPointF(0, 10));
        auto send = [&](QEvent::Type type, quint64 time) {
            // For a release, Qt reports the button that was let go but no longer lists it among
            // those held down, hence the two different button arguments.
            QMouseEvent event(type, at, view->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            // An event made by hand carries no useful time of its own. The times used below put
            // the second press 150 ms after the first, as in a quick double click.
            event.setTimestamp(time);
            // sendEvent delivers the event at once and does not take it over, so a local object is
            // enough.
            QApplication::sendEvent(view, &event);
        };
        send(QEvent::MouseButtonPress, 5000);
        send(QEvent::MouseButtonRelease, 5050);
        send(QEvent::MouseButtonDblClick, 5150);
        send(QEvent::MouseButtonRelease, 5200);
        Testing::advance(0.5);
        auto* personPane = qobject_cast<EditPersonSheetPane*>(document->pathPaneContainerController()->currentPaneController());
        // The press that starts a double click is a click of its own, which on a relative may move
        // the tree. Whatever it does, the pane at the end must be the one for the box that was
        // clicked.
        ASSERT_TRUE(personPane) << "the person's edit pane is on the path";
        EXPECT_EQ(objectFromVariant<Person>(personPane->functionPaneDescription()->localFunctionPaneAttributes().value(
                      QStringLiteral("personObject"))),
                  target);
    }
}

// Checks that a user can type straight away after opening the widget, and follows the typed text
// into the store and back into the tree.
TEST_F(MyTreeEditPaneTest, TheQuickEditorOpensWithTheFirstNameReadyForTyping)
{
    MyDocument* document = openTree(QStringLiteral("QuickEditor"), {QStringLiteral("Anna")});
    ASSERT_TRUE(document);
    MyTreeEditPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    PersonContextView* view = pane->personContextView();
    ASSERT_TRUE(view && view->rootPerson());
    pane->didClickEditButtonForPerson(view->rootPerson());
    auto* widget = qobject_cast<MyTreeEditPanePersonEditWidget*>(pane->currentWidget());
    ASSERT_TRUE(widget && widget->isOpen());
    AutoCompletitionComboBox* firstName = widget->firstNameAutocompletitionComboBox();
    ASSERT_TRUE(firstName);
    // The window's own focus widget is asked, because it is known even if the window is not the
    // active one, which is common in a test run. The combo box may hold the focus itself or leave
    // it to its line edit, so both are accepted.
    QWidget* focus = firstName->window()->focusWidget();
    EXPECT_TRUE(focus && (focus == firstName || focus == firstName->lineEdit()))
        << (focus ? focus->metaObject()->className() : "no focus");

    // What is typed goes into the person's first name, and the box follows.
    firstName->lineEdit()->selectAll();
    // The old name was selected just before, so typing replaces it; otherwise the letters would be
    // added to Anna.
    Testing::typeText(firstName->lineEdit(), QStringLiteral("Annabel"));
    Testing::pressKey(firstName->lineEdit(), Qt::Key_Return);
    Testing::advance(0.1);
    // The lookup uses the new name and reads the store, so it finds somebody only if Return has
    // written the text to the person.
    Person* anna = personNamed(document, QStringLiteral("Annabel"));
    ASSERT_TRUE(anna) << "the name is stored";
    // The box must show the full name as the person now gives it, which proves that the tree
    // picked up the change without a new root being chosen.
    EXPECT_TRUE(view->textLinesForElement(view->personContextViewPersonForPerson(anna)).contains(anna->fullName()));
}
