/*
 * Drives a real PersonContextView with made-up mouse and key events and checks what its delegate
 * hears, where its boxes stand and what it paints. A test builds relatives in the fixture's
 * context, lets the changes settle, roots the view on someone and then acts on the elements it
 * gets back. The recording delegate is shared state: it logs callbacks in order and also answers
 * the view's questions about ghosts and FamilySearch, so changing its fields changes how the view
 * behaves. Much of the checking concerns stability, meaning which boxes keep their identity and
 * place on screen when tree, settings or root change.
 */
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "OrvantaCore/TreeView/PersonContextView.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/GraphicsContext.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "TreeFixture.h"

using namespace Platform;
using Platform::EventType;

namespace PersonContextViewTestSupport {

// Records every callback as "name:element name".
class RecordingDelegate : public PersonContextViewDelegateProtocol {
public:
    // Holds the callbacks in the order they came. Generating a tree adds a "regenerate:" entry as
    // well, so tests clear the list just before the action they want to observe.
    QStringList calls;
    // The answer to shouldShowGhostPersons. Tests flip it in the middle of a run to see whether
    // the view asks again.
    bool ghosts = true;
    // Borrowed, not owned. It stays null except in the FamilySearch test, which points it at a
    // local coordinator.
    FamilySearchCoordinator* coordinator = nullptr;

    // Chooses the text by the element's dynamic type: a full name for persons, the family name for
    // connections, the role number for ghosts, so a brother ghost becomes "7". A connection
    // without a family gives an empty name, and "?" marks an element of some other type.
    static QString nameOf(PersonContextViewElement* element)
    {
        if (auto* person = dynamic_cast<PersonContextViewPerson*>(element)) return person->personFullName();
        if (auto* family = dynamic_cast<PersonContextViewFamilyConnection*>(element))
            return family->family() ? family->family()->familyName() : QString();
        if (auto* ghost = dynamic_cast<PersonContextViewGhostPerson*>(element)) return QString::number(ghost->role());
        return QStringLiteral("?");
    }
    void didClickOnPerson(PersonContextViewPerson* e) override { calls << QStringLiteral("click:") + nameOf(e); }
    void didDoubleClickOnPerson(PersonContextViewPerson* e) override { calls << QStringLiteral("double:") + nameOf(e); }
    void didRightClickOnPerson(PersonContextViewPerson* e) override { calls << QStringLiteral("right:") + nameOf(e); }
    void didClickEditButtonForPerson(PersonContextViewPerson* e) override { calls << QStringLiteral("edit:") + nameOf(e); }
    void didClickEditButtonForFamilyConnection(PersonContextViewFamilyConnection* e) override
    {
        calls << QStringLiteral("editFamily:") + nameOf(e);
    }
    void didDoubleClickOnFamilyConnection(PersonContextViewFamilyConnection* e) override
    {
        calls << QStringLiteral("doubleFamily:") + nameOf(e);
    }
    void didClickOnPlaceholerPerson(PersonContextViewDuplicatePlaceholderPerson* e) override
    {
        calls << QStringLiteral("placeholder:") + nameOf(e);
    }
    void didClickOnGhost(PersonContextViewGhostPerson* e) override { calls << QStringLiteral("ghost:") + nameOf(e); }
    void personContextViewWantsToDeletePerson(PersonContextView*, Person* p) override
    {
        calls << QStringLiteral("delete:") + p->fullName();
    }
    // A null person is logged as "-", so that such a call still leaves a readable entry.
    void personContextViewWillRegenerateForPerson(PersonContextView*, Person* p) override
    {
        calls << QStringLiteral("regenerate:") + (p ? p->fullName() : QStringLiteral("-"));
    }
    bool shouldShowGhostPersons() override { return ghosts; }
    FamilySearchCoordinator* familySearchCoordinator() override { return coordinator; }
};

class PersonContextViewTest : public TreeFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the view lives entirely within
        // that span.
        TreeFixture::SetUp();
        view = std::make_unique<PersonContextView>(QRectF(0, 0, 1200, 800));
        // The view is handed the delegate's address. A test that installs a local delegate has to
        // put this one back before the local one goes out of scope.
        view->setDelegate(&delegate);
    }
    void TearDown() override
    {
        // The view goes while the delegate and the fixture's objects still stand.
        view.reset();
        TreeFixture::TearDown();
    }

    // The person is inserted but not saved, and the view learns of changes made here once settle()
    // has run.
    Ref<Person> person(const QString& first, bool female = false)
    {
        Ref<Person> p(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        p->setFirstName(first);
        p->setLastName(QStringLiteral("Vell"));
        p->setIsFemale(female);
        return p;
    }

    FamilyRef family(Person* man, Person* woman, std::initializer_list<Person*> children = {})
    {
        FamilyRef f(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        if (man) f->setMan(man);
        if (woman) f->setWoman(woman);
        for (Person* child : children) f->addChildToFamily(child);
        return f;
    }

    // A press and release at a point of the view's bounds space.
    void click(const QPointF& point, qint64 clicks = 1)
    {
        // Events carry base coordinates, and converting to a null view yields those. Press and
        // release use the same point, so the view takes them for a click and not for a drag.
        const QPointF base = view->convertPointToView(point, nullptr);
        // The click count is passed straight on. A count of 2 sends just the second press of a
        // double click, without the single click that would come before it in real use.
        view->mouseDown(Platform::Event::mouseEvent(EventType::LeftMouseDown, base, 0, 0, view.get(), clicks));
        view->mouseUp(Platform::Event::mouseEvent(EventType::LeftMouseUp, base, 0, 0, view.get(), clicks));
    }
    void rightClick(const QPointF& point)
    {
        // The press alone is enough: the right click callback is expected without a release.
        view->rightMouseDown(Platform::Event::mouseEvent(EventType::RightMouseDown, view->convertPointToView(point, nullptr), 0, 0,
                                               view.get(), 1));
    }

    // Filters by dynamic type, so objects of derived classes match too. The pointers are borrowed
    // from the view and should be fetched again after anything that may rebuild the tree.
    template <class T>
    QList<T*> elementsOf() const
    {
        QList<T*> out;
        for (const auto& e : view->elements())
            if (auto* t = dynamic_cast<T*>(e.get())) out.append(t);
        return out;
    }
    // Returns null when the role is not offered, for instance because the root already has that
    // relative.
    PersonContextViewGhostPerson* ghost(int role) const
    {
        for (auto* g : elementsOf<PersonContextViewGhostPerson>())
            if (g->role() == role) return g;
        return nullptr;
    }

    // Lets the view follow the context's changes.
    void settle()
    {
        // The order counts: the context works through its changes first, and the idle loop then
        // runs whatever that has queued.
        context->processPendingChanges();
        Testing::runUntilIdle();
    }

    // Declared before the view, so it is destroyed after it.
    RecordingDelegate delegate;
    std::unique_ptr<PersonContextView> view;
};

} // namespace PersonContextViewTestSupport

using namespace PersonContextViewTestSupport;

// Fires one kind of input per table row and compares the complete call log, which also catches
// extra callbacks. The handlers of this delegate just write to the log, so the element pointers
// taken before the table remain good for all rows.
TEST_F(PersonContextViewTest, EachClickKindReachesItsCallbackWithTheElement)
{
    auto anna = person(QStringLiteral("Anna"), true);
    auto bert = person(QStringLiteral("Bert"));
    auto carl = person(QStringLiteral("Carl"));
    auto dora = person(QStringLiteral("Dora"), true);
    auto emil = person(QStringLiteral("Emil"));
    auto gus = person(QStringLiteral("Gus"));
    // Carl's parents are half-siblings: their father Gus stands above Bert,
    // and a placeholder stands for him above Anna.
    family(gus.get(), nullptr, {bert.get()});
    family(gus.get(), nullptr, {anna.get()});
    family(bert.get(), anna.get(), {carl.get()});
    family(carl.get(), dora.get(), {emil.get()});
    settle();
    view->generateForRootPerson(carl.get());
    ASSERT_TRUE(view->rootPerson());
    EXPECT_EQ(view->rootPerson()->personFullName(), carl->fullName());
    ASSERT_FALSE(elementsOf<PersonContextViewDuplicatePlaceholderPerson>().isEmpty());

    auto* bertBox = view->personContextViewPersonForPerson(bert.get());
    // Gus is the one person met twice here, so the first placeholder is his.
    auto* placeholder = elementsOf<PersonContextViewDuplicatePlaceholderPerson>().front();
    // Whichever connection comes first will do, because the expected texts are read from that same
    // connection.
    auto* connection = elementsOf<PersonContextViewFamilyConnection>().front();
    ASSERT_TRUE(bertBox && connection);
    // Drops the "regenerate:" entry that rooting the tree on Carl has just made.
    delegate.calls.clear();

    struct Case {
        const char* what;
        std::function<void()> act;
        QString expected;
    };
    const QList<Case> cases = {
        {"click", [&] { click(bertBox->positionInView()); }, QStringLiteral("click:") + bert->fullName()},
        {"double click", [&] { click(bertBox->positionInView(), 2); }, QStringLiteral("double:") + bert->fullName()},
        {"right click", [&] { rightClick(bertBox->positionInView()); }, QStringLiteral("right:") + bert->fullName()},
        {"edit button", [&] { click(view->editButtonFrameForElement(bertBox).center()); }, QStringLiteral("edit:") + bert->fullName()},
        {"family button", [&] { click(connection->editButtonFrameInView().center()); },
         QStringLiteral("editFamily:") + connection->family()->familyName()},
        {"family double click", [&] { click(connection->editButtonFrameInView().center(), 2); },
         QStringLiteral("doubleFamily:") + connection->family()->familyName()},
        {"placeholder", [&] { click(placeholder->positionInView()); }, QStringLiteral("placeholder:") + placeholder->personFullName()},
        {"ghost", [&] { click(ghost(PersonContextLayoutElement::GhostBrother)->positionInView()); }, QStringLiteral("ghost:7")},
        {"delete key", [&] { view->keyDown(Platform::Event::keyEvent(EventType::KeyDown, 0, 0, view.get(), QString(), KeyCodeDelete)); },
         QStringLiteral("delete:") + carl->fullName()},
        {"empty space", [&] { click(QPointF(2, 2)); }, QString()},
    };
    // The delete key row expects Carl, the root, although other boxes were clicked in the rows
    // before it. A double click on a family's button must report the double click alone and not an
    // edit. The empty space row has no expected text, since nothing lies at (2, 2).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        delegate.calls.clear();
        c.act();
        // An empty expectation stands for no calls at all and must become an empty list; a list
        // holding one empty string would not compare equal to the log.
        EXPECT_EQ(delegate.calls, c.expected.isEmpty() ? QStringList() : QStringList{c.expected});
    }

    // A press that drags moves the tree and clicks nothing.
    delegate.calls.clear();
    // Both values are taken before the press, because the drag moves the box as well as the
    // origin.
    const QPointF start = bertBox->positionInView();
    const QPointF origin = view->treeOrigin();
    view->mouseDown(Platform::Event::mouseEvent(EventType::LeftMouseDown, view->convertPointToView(start, nullptr), 0, 0, view.get(), 1));
    // The pointer travels 40 right and 30 down, and the origin must move by just that amount. The
    // release at the new point must not count as a click on Bert.
    view->mouseDragged(Platform::Event::mouseEvent(EventType::LeftMouseDragged, view->convertPointToView(start + QPointF(40, 30), nullptr), 0,
                                         0, view.get(), 1));
    view->mouseUp(Platform::Event::mouseEvent(EventType::LeftMouseUp, view->convertPointToView(start + QPointF(40, 30), nullptr), 0, 0,
                                    view.get(), 1));
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_EQ(view->treeOrigin(), origin + QPointF(40, 30));
}

// Separates two ways of having no ghosts: hiding those already laid out, and generating a tree
// without them.
TEST_F(PersonContextViewTest, GhostsAreOfferedPerRoleAndHiddenOnTheDelegatesWord)
{
    auto lone = person(QStringLiteral("Ida"), true);
    settle();
    view->generateForRootPerson(lone.get());
    QList<int> roles;
    for (auto* g : elementsOf<PersonContextViewGhostPerson>()) roles.append(g->role());
    // Sorted because the order of the elements is not the order of the roles.
    std::sort(roles.begin(), roles.end());
    EXPECT_EQ(roles, (QList<int>{1, 2, 3, 4, 5, 7, 8})); // a woman is offered a husband
    auto* mother = ghost(PersonContextLayoutElement::GhostMother);
    ASSERT_TRUE(mother);
    // Hit testing at the ghost's own centre must find that ghost, which gives the later null
    // result its meaning.
    EXPECT_EQ(view->elementAtPoint(mother->positionInView()), mother);

    // While the owner says no (a widget is open) ghosts are neither drawn nor hit,
    // and the rest of the tree does not move.
    const QRectF rootFrame = view->rootPerson()->frameInView();
    // The mother ghost is still asked for its position after this, so hiding has to leave the
    // element and its layout in place.
    delegate.ghosts = false;
    view->removeGhostPersonsIfNecessary();
    EXPECT_FALSE(view->ghostsVisible());
    EXPECT_EQ(view->elementAtPoint(mother->positionInView()), nullptr);
    EXPECT_EQ(view->rootPerson()->frameInView(), rootFrame);
    // No regeneration happens in between: visibility follows the delegate's current answer.
    delegate.ghosts = true;
    EXPECT_TRUE(view->ghostsVisible());

    // A tree generated while the owner says no lays out no ghosts at all.
    delegate.ghosts = false;
    // With the answer already no at generation time, no ghost elements come into being, in
    // contrast to the hidden ones above.
    view->generateForRootPerson(lone.get());
    EXPECT_TRUE(elementsOf<PersonContextViewGhostPerson>().isEmpty());
}

// Edits the family step by step, from a rename to the removal of the root, and checks after each
// settle() that the view has followed without a new call to generateForRootPerson.
TEST_F(PersonContextViewTest, FollowsEditsOfTheTreeWithoutRegenerating)
{
    auto father = person(QStringLiteral("Olaf"));
    auto mother = person(QStringLiteral("Petra"), true);
    auto root = person(QStringLiteral("Rolf"));
    family(father.get(), mother.get(), {root.get()});
    settle();
    // Birth dates have to be shown, or the date set below would not appear among the text lines.
    view->setShowPersonBirthDates(true);
    view->generateForRootPerson(root.get());
    auto* fatherBox = view->personContextViewPersonForPerson(father.get());
    ASSERT_TRUE(fatherBox);
    // This reference keeps the element alive after the view has let go of it, so that it can still
    // be questioned at the end.
    const Ref<PersonContextViewElement> keep(fatherBox);
    const QRectF rootFrame = view->rootPerson()->frameInView();
    delegate.calls.clear();

    // A rename and a birth date: same element, new text.
    father->setFirstName(QStringLiteral("Olav"));
    PersonDates::setBirthDate(father.get(), QStringLiteral("1901"));
    settle();
    EXPECT_EQ(view->personContextViewPersonForPerson(father.get()), fatherBox);
    EXPECT_TRUE(view->textLinesForElement(fatherBox).contains(father->fullName()));
    // QStringList::contains matches whole lines. The year may stand inside a longer line, so the
    // lines are joined and searched as one string.
    EXPECT_TRUE(view->textLinesForElement(fatherBox).join(QLatin1Char('|')).contains(QLatin1String("1901")));

    // A new child appears; the root stays where it stood on the screen.
    auto child = person(QStringLiteral("Sven"));
    auto wife = person(QStringLiteral("Tove"), true);
    family(root.get(), wife.get(), {child.get()});
    settle();
    EXPECT_TRUE(view->personContextViewPersonForPerson(child.get()));
    EXPECT_TRUE(view->personContextViewPersonForPerson(wife.get()));
    EXPECT_EQ(view->personContextViewPersonForPerson(father.get()), fatherBox);
    // Wife and child enlarge the tree, yet the root's frame in view coordinates must be exactly
    // what it was before the edits.
    EXPECT_EQ(view->rootPerson()->frameInView(), rootFrame);
    // Following an edit is not a regeneration, and the delegate must not be told of one.
    EXPECT_TRUE(delegate.calls.filter(QStringLiteral("regenerate:")).isEmpty());

    // A removed relative leaves; its element no longer answers a view.
    context->deleteObject(father.get());
    settle();
    // The local reference still holds the deleted father, so his pointer can be used for the
    // lookup.
    EXPECT_EQ(view->personContextViewPersonForPerson(father.get()), nullptr);
    // An element that has left the tree must answer with no view and an empty frame instead of its
    // last position.
    EXPECT_EQ(keep->personContextView(), nullptr);
    EXPECT_TRUE(keep->frameInView().isEmpty());

    // The root deleted: an empty view.
    context->deleteObject(root.get());
    settle();
    // Deleting the root takes the remaining relatives off the view as well, since there is nobody
    // left to lay them out around.
    EXPECT_EQ(view->rootPerson(), nullptr);
    EXPECT_TRUE(view->elements().isEmpty());
}

TEST_F(PersonContextViewTest, ABoxFollowsItsPersonsNameAloneSavedOrNot)
{
    // Only the name changes: no event, family or other person comes along
    // that would make the tree lay out again anyway.
    for (const bool saved : {false, true}) {
        SCOPED_TRACE(saved ? "saved person" : "person not saved yet");
        auto father = person(QStringLiteral("Olaf"));
        auto root = person(QStringLiteral("Rolf"));
        family(father.get(), nullptr, {root.get()});
        // Without a save the person is still a new object to the context when the rename comes;
        // after it, the rename is a change to a stored one. The box must follow in both
        // situations.
        if (saved) ASSERT_TRUE(context->save());
        settle();
        view->generateForRootPerson(root.get());
        auto* fatherBox = view->personContextViewPersonForPerson(father.get());
        ASSERT_TRUE(fatherBox);
        delegate.calls.clear();

        father->setFirstName(QStringLiteral("Olav"));
        settle();
        // The pointer comparison shows that the existing box took the new text and was not
        // replaced by another.
        EXPECT_EQ(view->personContextViewPersonForPerson(father.get()), fatherBox) << "the same box";
        EXPECT_TRUE(view->textLinesForElement(fatherBox).contains(father->fullName()))
            << view->textLinesForElement(fatherBox).join(QLatin1Char('|')).toStdString();
        // The root's own box too, and a rename of someone not shown changes nothing.
        root->setFirstName(QStringLiteral("Rolv"));
        auto stranger = person(QStringLiteral("Sten"));
        settle();
        EXPECT_TRUE(view->textLinesForElement(view->rootPerson()).contains(root->fullName()));
        // Both renames must reach the boxes without a "regenerate:" call, so the log that was
        // cleared after rooting holds none.
        EXPECT_TRUE(delegate.calls.filter(QStringLiteral("regenerate:")).isEmpty());
    }
}

TEST_F(PersonContextViewTest, AReRootedTreeStaysInSightAndADoubleClickKeepsToTheFirstClicksPerson)
{
    // Rolf's wife Tove has parents and a child: re-rooted on her, the tree
    // grows around her box.
    auto rolf = person(QStringLiteral("Rolf"));
    auto tove = person(QStringLiteral("Tove"), true);
    auto father = person(QStringLiteral("Ulf"));
    auto mother = person(QStringLiteral("Una"), true);
    auto child = person(QStringLiteral("Vidar"));
    family(rolf.get(), tove.get(), {child.get()});
    family(father.get(), mother.get(), {tove.get()});
    settle();
    delegate.ghosts = false;
    // With no parent levels Ulf and Una are left out at first. They come in when the limit is
    // raised and the tree is rooted on Tove, which is what makes it grow around her box.
    view->setMaxParentLevel(0);
    view->generateForRootPerson(rolf.get());

    // Each row pushes Tove's box partly over one edge of the 1200 by 800 view. In the "right" row
    // it starts at x = 1160, so a strip 40 wide stays visible.
    struct Case {
        const char* edge;
        QPointF boxAt; // where Tove's box is moved before the click (its top left)
    };
    const Case cases[] = {
        {"right", QPointF(1200 - 40, 300)},
        {"left", QPointF(-60, 300)},
        {"bottom", QPointF(500, 800 - 30)},
        {"top", QPointF(500, -80)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        view->setMaxParentLevel(0);
        view->generateForRootPerson(rolf.get());
        auto* toveBox = view->personContextViewPersonForPerson(tove.get());
        ASSERT_TRUE(toveBox);
        // The distance to scroll is the wanted corner minus the present one: a box at (500, 300)
        // needs (660, 0) to reach (1160, 300).
        view->scrollTreeBy(c.boxAt - toveBox->frameInView().topLeft(), true);
        // The "left" and "top" rows depend on the box being wider than 60 and taller than 80. If
        // it were smaller it would be out of sight and the row would test something else.
        ASSERT_TRUE(view->bounds().intersects(toveBox->frameInView())) << "partly visible, so re-rooting keeps its place";

        view->setMaxParentLevel(1);
        view->generateForRootPerson(tove.get());
        // Collects the union of the person boxes, leaving family connections out. The first box
        // replaces the null rectangle, and later ones widen it.
        QRectF tree;
        for (const auto& element : view->elements())
            if (!dynamic_cast<PersonContextViewFamilyConnection*>(element.get()))
                tree = tree.isNull() ? element->frameInView() : tree.united(element->frameInView());
        EXPECT_TRUE(view->bounds().contains(tree)) << "the whole tree is in sight";
    }

    // A double click whose first click re-roots the tree opens the person
    // clicked, although her box moved away from under the pointer.
    view->setMaxParentLevel(0);
    view->generateForRootPerson(rolf.get());
    auto* toveBox = view->personContextViewPersonForPerson(tove.get());
    ASSERT_TRUE(toveBox);
    view->scrollTreeBy(QPointF(1200 - 40, 300) - toveBox->frameInView().topLeft(), true);
    // The point (20, 20) inside the box lies at x = 1180, within the strip that is still visible
    // and so can be clicked.
    const QPointF pointer = toveBox->frameInView().topLeft() + QPointF(20, 20);
    view->setMaxParentLevel(1);
    // Plays an owner that re-roots the tree on a single click, so the tree is generated anew while
    // the view is still handling that click. The base class logs first, which puts "click:" ahead
    // of "regenerate:". Only local persons can become the root this way, hence the cast.
    struct ReRootingDelegate : RecordingDelegate {
        PersonContextView* view = nullptr;
        void didClickOnPerson(PersonContextViewPerson* e) override
        {
            RecordingDelegate::didClickOnPerson(e);
            if (auto* local = dynamic_cast<PersonContextViewLocalPerson*>(e)) view->generateForRootPerson(local->person());
        }
    } reRooting;
    reRooting.ghosts = false;
    reRooting.view = view.get();
    view->setDelegate(&reRooting);
    click(pointer, 1);
    ASSERT_EQ(view->rootPerson()->personFullName(), tove->fullName());
    // This makes the next click meaningful: looking up what now lies under the pointer would not
    // find Tove's root box.
    EXPECT_FALSE(view->rootPerson()->frameInView().contains(pointer)) << "the box moved into sight";
    // The second press comes at the same screen point with a count of 2, and must be credited to
    // the person of the first press.
    click(pointer, 2);
    EXPECT_EQ(reRooting.calls, (QStringList{QStringLiteral("click:") + tove->fullName(), QStringLiteral("regenerate:") + tove->fullName(),
                                            QStringLiteral("double:") + tove->fullName()}));

    // A new first click starts over: a double click elsewhere opens what is there.
    reRooting.calls.clear();
    auto* childBox = view->personContextViewPersonForPerson(child.get());
    ASSERT_TRUE(childBox);
    click(childBox->positionInView(), 1);
    // The single click has re-rooted the tree on Vidar and may have moved his box, so it is looked
    // up again before the second press.
    childBox = view->personContextViewPersonForPerson(child.get());
    click(childBox->positionInView(), 2);
    EXPECT_EQ(reRooting.calls.last(), QStringLiteral("double:") + child->fullName());
    // The local delegate ends with this function, so the fixture's own one takes over again.
    view->setDelegate(&delegate);
}

// Changes one setting after another on the same view and checks that the tree responds at once,
// while the point or box the user is looking at stays put.
TEST_F(PersonContextViewTest, SettingsZoomAndRegenerationKeepTheTreeInPlace)
{
    auto father = person(QStringLiteral("Ulf"));
    auto root = person(QStringLiteral("Vera"), true);
    auto grandfather = person(QStringLiteral("Walt"));
    family(father.get(), nullptr, {root.get()});
    family(grandfather.get(), nullptr, {father.get()});
    settle();
    delegate.ghosts = false;
    view->setMaxParentLevel(1);
    view->generateForRootPerson(root.get());
    EXPECT_FALSE(view->personContextViewPersonForPerson(grandfather.get()));
    // Raising the limit is enough to bring in the grandfather; the test does not generate the tree
    // again.
    view->setMaxParentLevel(2);
    EXPECT_TRUE(view->personContextViewPersonForPerson(grandfather.get()));

    // Boxes grow with what they show.
    const double plain = view->rootPerson()->frameInTree().height();
    // Dates and kinships add text to the box, so its height is compared with the plain one
    // measured before.
    view->setShowPersonDeathDates(true);
    view->setShowPersonKinships(true);
    EXPECT_GT(view->rootPerson()->frameInTree().height(), plain);
    EXPECT_TRUE(view->textLinesForElement(view->personContextViewPersonForPerson(father.get())).contains(QStringLiteral("Father")));
    view->setPersonXWidth(180);
    // The frame is read in tree coordinates, where the set width appears unchanged by zoom.
    EXPECT_EQ(view->rootPerson()->frameInTree().width(), 180);

    // Zoom is clamped and keeps the centre of the view where it is.
    const QPointF centre = view->bounds().center();
    // A tree point is drawn at origin + point * zoom, and this line inverts that. With the centre
    // at (600, 400), an origin of (100, 50) and a zoom of 2 it gives (250, 175).
    const QPointF treePoint = (centre - view->treeOrigin()) / view->zoomScale();
    for (double zoom : {0.1, 0.35, 1.5, 2.0, 5.0}) {
        view->setZoomScale(zoom);
        // Zoom is held between 0.35 and 2.0: 0.1 becomes 0.35, 5.0 becomes 2.0, and the two limits
        // themselves pass unchanged. The centre has to hold in the clamped steps as well.
        EXPECT_EQ(view->zoomScale(), std::clamp(zoom, 0.35, 2.0));
        const QPointF now = (centre - view->treeOrigin()) / view->zoomScale();
        EXPECT_NEAR(now.x(), treePoint.x(), 1e-6);
        EXPECT_NEAR(now.y(), treePoint.y(), 1e-6);
    }
    view->setZoomScale(1.0);

    // Re-rooting on a shown relative keeps that relative's box under the pointer
    // (with room above it for the grandfather, the new tree is in sight there).
    view->scrollTreeBy(QPointF(0, 120), false);
    const QPointF fatherAt = view->personContextViewPersonForPerson(father.get())->frameInView().topLeft();
    view->generateForRootPerson(father.get());
    // The new root is drawn exactly where the same person stood as a relative, so the box does not
    // jump when the tree is laid out around it.
    EXPECT_EQ(view->rootPerson()->frameInView().topLeft(), fatherAt);
    EXPECT_TRUE(delegate.calls.contains(QStringLiteral("regenerate:") + father->fullName()));

    // Scrolling the root out of sight, then asking for a centre, brings it back.
    view->scrollTreeBy(QPointF(-5000, 0), true);
    // The shift by 5000 carries the tree far beyond a view 1200 wide, which is the condition for
    // this call to move anything.
    view->centerViewIfNoPersonIsVisible();
    EXPECT_TRUE(view->bounds().contains(view->rootPerson()->frameInView()));
}

// The interface exists only between login and the moment the extension is switched off, and the
// checks go through these states in that order.
TEST_F(PersonContextViewTest, FamilySearchAnswersNothingWhileLoggedOut)
{
    FamilySearchCoordinator coordinator(context.get());
    delegate.coordinator = &coordinator;
    // Asking while logged out must leave the interface null, although a coordinator is present.
    view->checkAndAllocateFamilySearchInterface();
    EXPECT_EQ(view->familySearchInterface(), nullptr);
    coordinator.simulateLoginForTesting();
    view->checkAndAllocateFamilySearchInterface();
    ASSERT_NE(view->familySearchInterface(), nullptr);
    // An ID for which nothing has been loaded gives an invalid entry and not a failure.
    EXPECT_FALSE(view->familySearchInterface()->familySearchEntryForFamilySearchID(QStringLiteral("KW7S-ABC")).isValid());
    view->setExtentTreeWithFamilySearchIfAvailable(false);
    EXPECT_EQ(view->familySearchInterface(), nullptr);

    // A FamilySearch root stands alone and is reported as a person.
    view->generateForRootPerson(QStringLiteral("KW7S-ABC"));
    auto* root = dynamic_cast<PersonContextViewFamilySearchPerson*>(view->rootPerson());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->familySearchID(), QStringLiteral("KW7S-ABC"));
    // The delegate allows ghosts here, yet a FamilySearch root gets neither ghosts nor relatives.
    EXPECT_EQ(view->elements().size(), 1);
    delegate.calls.clear();
    click(root->positionInView());
    // The interface is gone by now, so no name is known and the ID itself serves as the person's
    // name.
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("click:KW7S-ABC")});
}

// Imports the sample GEDCOM file into the fixture's context and paints its busiest person's tree
// into an image, as a check of the path from file to pixels.
TEST_F(PersonContextViewTest, DrawsTheSampleTree)
{
    GedcomImporter importer(*context);
    const Platform::Error error = importer.importFileAtPath(QStringLiteral(ORVANTA_RESOURCES_DIR "/sample/Sample Tree.ged"));
    ASSERT_TRUE(error.isNull()) << error.localizedDescription().toStdString();
    // The person with the most relatives around is a good root.
    Ref<Person> best;
    // Starting at -1 lets even a person without relatives be chosen, so best stays null only if no
    // person was imported.
    int bestCount = -1;
    for (const ManagedObjectRef& object : context->executeFetchRequest(FetchRequest(QStringLiteral("Person"))))
        if (auto* p = dynamic_cast<Person*>(object.get())) {
            const int count = int(PersonRelatives::allDirectlyRelatedPersons(p).size());
            // The strict comparison keeps the first person fetched when several have the same
            // number of relatives.
            if (count > bestCount) best = p, bestCount = count;
        }
    ASSERT_TRUE(best);
    view->setShowPersonKinships(true);
    view->setShowPersonDeathDates(true);
    view->generateForRootPerson(best.get());
    EXPECT_GT(elementsOf<PersonContextViewLocalPerson>().size(), 5);
    const QImage image = view->cacheDisplayInRect(view->bounds());
    ASSERT_FALSE(image.isNull());
    // Boxes and lines were drawn: far more than one colour.
    QSet<QRgb> colours;
    // Every seventh pixel in both directions is enough: an image of 1200 by 800 gives 172 * 115 =
    // 19780 samples. A blank image would yield a single colour.
    for (int y = 0; y < image.height(); y += 7)
        for (int x = 0; x < image.width(); x += 7) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 20);
    // For looking at the result by eye: with TREE_VIEW_PNG set to a path the image is written
    // there, and when it is unset or empty nothing is saved.
    if (const QByteArray out = qgetenv("TREE_VIEW_PNG"); !out.isEmpty()) image.save(QString::fromLocal8Bit(out));
}

TEST_F(PersonContextViewTest, OwnerBackgroundAndOverlayLieAroundTheTree)
{
    struct PaintingDelegate : RecordingDelegate {
        bool drawBackground = true;
        // Returning true tells the view that the background has been painted; after false the view
        // has to provide its own.
        bool drawPersonContextViewBackground(PersonContextView*, const QRectF& bounds, Platform::GraphicsContext* context) override
        {
            if (!drawBackground) return false;
            context->painter()->fillRect(bounds, QColor(10, 200, 30));
            return true;
        }
    } painting;
    view->setDelegate(&painting);
    auto root = person(QStringLiteral("Xaver"));
    settle();
    view->generateForRootPerson(root.get());
    // Close to the corner, away from the boxes, so the pixel shows the background and not the
    // tree.
    const QPoint corner(3, 3);
    EXPECT_EQ(view->cacheDisplayInRect(view->bounds()).pixelColor(corner), QColor(10, 200, 30));
    painting.drawBackground = false;
    // The same pixel must lose the owner's colour on the next drawing, so the answer is asked for
    // anew and not remembered.
    EXPECT_NE(view->cacheDisplayInRect(view->bounds()).pixelColor(corner), QColor(10, 200, 30));

    // The overlay covers the whole view, over the tree, until it is removed.
    auto overlay = Platform::Layer::layer();
    overlay->setBackgroundColor(QColor(200, 20, 20));
    view->setOverlayLayer(overlay);
    EXPECT_EQ(view->overlayLayer(), overlay.get());
    const QPoint rootCentre = view->rootPerson()->positionInView().toPoint();
    QImage covered = view->cacheDisplayInRect(view->bounds());
    // Checked both at the root's centre and in the corner: the overlay has to hide the boxes as
    // well as the empty space around them.
    EXPECT_EQ(covered.pixelColor(rootCentre), QColor(200, 20, 20));
    EXPECT_EQ(covered.pixelColor(corner), QColor(200, 20, 20));
    // After the resize the point (890, 490) lies 10 short of the far corner in both directions and
    // must still be covered.
    view->setFrameSize(QSizeF(900, 500));
    EXPECT_EQ(view->cacheDisplayInRect(view->bounds()).pixelColor(QPoint(890, 490)), QColor(200, 20, 20));
    view->setOverlayLayer(nullptr);
    // The centre is read again because the resize may have moved the tree within the view.
    EXPECT_NE(view->cacheDisplayInRect(view->bounds()).pixelColor(view->rootPerson()->positionInView().toPoint()),
              QColor(200, 20, 20));
    // The painting delegate is local to this test, so the view must let go of it before the
    // function returns.
    view->setDelegate(&delegate);
}
