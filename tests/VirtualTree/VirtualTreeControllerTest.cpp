/*
 * Exercises the tree view's engine from the outside: building a scene around a person, picking and
 * selecting, camera motion, following changes in the store, and drawing. A replaced build function
 * supplies small scenes with known positions, and two recording delegates note what the engine
 * reports back. The first fixture has no OpenGL context and reads the camera's matrices from the
 * thread's state, so a test has to draw before it projects a point. Motions advance when the run
 * loop's virtual clock is moved while a timer ticks the engine. The second fixture adds a shown
 * view with a real context and judges pixels of the frames it reads back.
 */
#include "OrvantaCore/TreeFixture.h"
#include "PlatformOpenGL/OpenGLTestSupport.h"

#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/VirtualTree/VirtualTreeController.h"
#include "OrvantaCore/VirtualTree/VirtualTreeRenderer.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/OpenGL/GL.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QWidget>

using namespace Platform;

namespace VirtualTreeControllerTestFile {

// The delegate's bounds, the viewport used for projecting and the shown view all take their size
// from here, so a projected point can be handed straight to the engine as a pointer position.
constexpr int viewSide = 240;

// A stand-in for the builder: the person, its families below it (a ring
// between the partners) and their children a level lower, in a row.
std::unique_ptr<VirtualTreeScene> smallBuild(ManagedObjectContext*, const PersonRef& root, const VirtualTreeLayoutOptions&)
{
    // A null root gives a scene without objects, links or trees, since everything below
    // dereferences the root.
    auto scene = std::make_unique<VirtualTreeScene>();
    if (!root) return scene;
    const auto addPerson = [&](const PersonRef& person, QVector3D at, bool isRoot) {
        auto object = std::make_unique<VirtualTreePersonObject>(person, isRoot);
        object->objectID = person->objectID();
        object->name = person->fullName();
        object->female = person->isFemale();
        object->position = at;
        object->halfExtents = QVector3D(1, 0.6f, 0.1f);
        // Read before the push, the size is the index this object is about to get. The map and the
        // vector have to agree, because links and lookups go by index.
        scene->indexOfObjectID.insert(object->objectID, int(scene->objects.size()));
        scene->objects.push_back(std::move(object));
        return int(scene->objects.size() - 1);
    };
    scene->rootIndex = addPerson(root, {0, 0, 0}, true);
    // Runs on across families and is not reset. With Berta and Carl the ring lies at x 0, Berta at
    // 0 and Carl at 3, and x ends at 6.
    float x = 0;
    for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsParent(root.get())) {
        auto object = std::make_unique<VirtualTreeFamilyObject>(family);
        object->objectID = family->objectID();
        object->position = QVector3D(x, -1.5f, 0);
        object->halfExtents = QVector3D(0.4f, 0.4f, 0.1f);
        object->generation = 0;
        scene->indexOfObjectID.insert(object->objectID, int(scene->objects.size()));
        scene->objects.push_back(std::move(object));
        const int familyIndex = int(scene->objects.size() - 1);
        scene->links.push_back({scene->rootIndex, familyIndex, VirtualTreeLink::Partner, 0});
        for (const auto& relation : family->childRelations()) {
            const auto* childRelation = dynamic_cast<const ChildRelation*>(relation.get());
            const PersonRef child = Platform::ref_cast<Person>(childRelation->child());
            // A child that is already in the scene is skipped, link included, because the map
            // holds one index for each object ID.
            if (!child || scene->indexOf(child->objectID()) >= 0) continue;
            const int index = addPerson(child, {x, -3, 0}, false);
            scene->objects[size_t(index)]->generation = 1;
            scene->links.push_back({familyIndex, index, VirtualTreeLink::Birth, 0});
            x += 3;
        }
    }
    // The lowest edge is a child's middle at -3 less its half height of 0.6. On the right the
    // bound is x, 6 for two children, but at least 1, the half width of a root without children.
    scene->boundsMin = QVector3D(-1, -3.6f, -0.1f);
    scene->boundsMax = QVector3D(std::max(1.f, x), 0.6f, 0.1f);
    scene->trees.append(VirtualTreeDisjunctTree{root, int(scene->objects.size()), int(scene->objects.size())});
    return scene;
}

// The view side of the engine, recording what it is told.
class RecordingViewDelegate : public VirtualTreeControllerViewDelegateProtocol {
public:
    // Tests compare the whole list, so an extra start, a missing stop or an unexpected request for
    // the context fails them as well as a wrong order.
    QStringList calls;
    // Empty in the tests without a context, where the request is only recorded; the drawing
    // fixture binds the shown view's context here.
    std::function<void()> makeCurrent;
    QWidget* window = nullptr;
    void didStartAnimation() override { calls << QStringLiteral("start"); }
    void didStopAnimation() override { calls << QStringLiteral("stop"); }
    QRectF hiDPiBounds() const override { return QRectF(0, 0, viewSide, viewSide); }
    // Points pass unchanged, so tests speak in the same pixels that projected() returns.
    QPointF hiDPiLocation(const QPointF& point) const override { return point; }
    Platform::Layer* rootLayerFromView() const override { return nullptr; }
    void makeOpenGLContextCurrent() override
    {
        calls << QStringLiteral("makeCurrent");
        if (makeCurrent) makeCurrent();
    }
    QWidget* getWindow() const override { return window; }
    void didDoubleClickTreeObject(VirtualTreeObject* object) override
    {
        calls << QStringLiteral("doubleClick %1").arg(object ? object->objectID : 0);
    }
};

class RecordingDelegate : public VirtualTreeControllerDelegateProtocol {
public:
    // Goes up for clicks in the tree. Selections made by calling the engine are expected to leave
    // it alone.
    int selectionChanges = 0;
    void mainOpenGLViewDidChangeSelection() override { ++selectionChanges; }
};

// A small family in a store: Anna and her partner, two children.
class VirtualTreeControllerTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        // The build function is set by a static call and not on one engine, so it outlives the
        // test unless TearDown() clears it. This one also keeps the options of the last build; a
        // test that installs its own builder no longer updates lastOptions.
        VirtualTreeController::setBuildFunctionForTesting(
            [this](ManagedObjectContext* c, const PersonRef& root, const VirtualTreeLayoutOptions& options) {
                lastOptions = options;
                return smallBuild(c, root, options);
            });
        anna = newPerson(QStringLiteral("Anna"), true);
        paul = newPerson(QStringLiteral("Paul"), false);
        family = Platform::ref_cast<Family>(context->insertNewObject(QStringLiteral("Family")));
        family->setWoman(anna.get());
        family->setMan(paul.get());
        first = newPerson(QStringLiteral("Berta"), true);
        second = newPerson(QStringLiteral("Carl"), false);
        family->addChildToFamily(first.get());
        family->addChildToFamily(second.get());
        // Processed before the engine exists, so that setting up the family is not itself a change
        // for it to follow.
        context->processPendingChanges();
        engine = std::make_unique<VirtualTreeController>(context.get());
        engine->setVirtualTreeControllerViewDelegate(&view);
        engine->setVirtualTreeControllerDelegate(&delegate);
    }
    void TearDown() override
    {
        // The engine may be gone already: one test and the drawing fixture reset it themselves. It
        // has to be closed and destroyed before the base class takes down the store it works on.
        if (engine) engine->prepareForClose();
        engine.reset();
        VirtualTreeController::setBuildFunctionForTesting({});
        TreeFixture::TearDown();
    }

    // The new person stays a pending change. A test that wants the engine to notice calls
    // processPendingChanges() and then advances the clock by 0.
    PersonRef newPerson(const QString& name, bool female)
    {
        PersonRef person = Platform::ref_cast<Person>(context->insertNewObject(QStringLiteral("Person")));
        person->setFirstName(name);
        person->setIsFemale(female);
        return person;
    }

    // Where an object is on the view now (pixels, y up), from the matrices the
    // last draw left (without a context: the thread's own).
    QPointF projected(const VirtualTreeObject* object)
    {
        // The selected object is drawn raised by selectionLift times its full height, which is 1.2
        // for a card with a half height of 0.6. Its stored position does not include this, so
        // without the correction the point would lie below the card's middle.
        QVector3D p = object->position;
        if (object == engine->selectedObject()) p.setY(p.y() + VirtualTreeRenderer::selectionLift * 2 * object->halfExtents.y());
        return projectedPoint(p);
    }
    // Takes a place in the scene as it is, without the selection's lift. The result holds for the
    // last draw; after a motion or a rebuild the engine has to draw again first.
    QPointF projectedPoint(const QVector3D& p)
    {
        double model[16], proj[16];
        GL::getDoublev(GL::MatrixMode::ModelView, model);
        GL::getDoublev(GL::MatrixMode::Projection, proj);
        const int viewport[4] = {0, 0, viewSide, viewSide};
        double x = 0, y = 0, z = 0;
        EXPECT_TRUE(GL::gluProject(p.x(), p.y(), p.z(), model, proj, viewport, &x, &y, &z));
        return QPointF(x, y);
    }

    // Needs a scene, so a build must have come first. The object belongs to that scene and a
    // rebuild brings new ones, which is why tests look it up again instead of keeping the pointer.
    // A person without an object gives null.
    VirtualTreeObject* objectFor(const PersonRef& person)
    {
        const int index = engine->scene()->indexOf(person->objectID());
        return index >= 0 ? engine->scene()->objects[size_t(index)].get() : nullptr;
    }

    // Ticks the engine on the run loop's virtual clock, 50 times a second.
    void runFor(double seconds)
    {
        // The step handed to the engine equals the timer's interval, so its time keeps pace with
        // the virtual clock: runFor(0.5) is about 25 ticks. Once the timer is invalidated, later
        // advances no longer move the engine.
        auto timer = RunLoop::main().scheduleTimer(nullptr, 0.02, true, [this](Timer&) { engine->handleWithTimeDelta(0.02f); });
        Testing::advance(seconds);
        timer->invalidate();
    }

    PersonRef anna, paul, first, second;
    FamilyRef family;
    RecordingViewDelegate view;
    RecordingDelegate delegate;
    VirtualTreeLayoutOptions lastOptions;
    // Declared last, so it is destroyed before the delegates it was given, which are members of
    // this fixture.
    std::unique_ptr<VirtualTreeController> engine;
};

TEST_F(VirtualTreeControllerTest, PicksTheNearestObjectUnderAPoint)
{
    engine->rebuildForPerson(anna);
    // A build selects its root at once, so projected() counts Anna as lifted and the two children
    // as not.
    ASSERT_EQ(engine->selectedObject(), objectFor(anna));
    engine->draw(); // no context: the camera's matrices still land in the thread's state
    for (const PersonRef& person : {anna, first, second}) {
        const VirtualTreeObject* object = objectFor(person);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(engine->objectAtPoint(projected(object)), object) << qPrintable(person->fullName());
    }
    // With y up this is the top left corner, (2, 238).
    EXPECT_EQ(engine->objectAtPoint(QPointF(2, viewSide - 2)), nullptr) << "the empty corner";

    // Two objects on one line of sight: the nearer answers.
    auto scene = smallBuild(context.get(), anna, {});
    VirtualTreeController::setBuildFunctionForTesting([&](ManagedObjectContext* c, const PersonRef& root, const VirtualTreeLayoutOptions& o) {
        auto built = smallBuild(c, root, o);
        const int b = built->indexOf(second->objectID());
        const int f = built->indexOf(first->objectID());
        // Berta is at (0, -3, 0), so Carl goes to (0, -3, -6), further away for a camera that
        // looks along -z.
        built->objects[size_t(b)]->position = built->objects[size_t(f)]->position - QVector3D(0, 0, 6);
        return built;
    });
    // Carl's place changes, so this rebuild starts a glide. projected() uses the final positions,
    // which match the view only when the glide is over.
    engine->rebuildForPerson(anna);
    runFor(2); // the glide ends
    engine->draw();
    EXPECT_EQ(engine->objectAtPoint(projected(objectFor(first))), objectFor(first));
}

TEST_F(VirtualTreeControllerTest, ClicksSelectAndDoubleClicksOpenDragsTurn)
{
    engine->rebuildForPerson(anna);
    engine->draw();
    // Used for the double click as well: no tick comes in between, so the camera has not moved and
    // the same pixel still meets Berta.
    const QPointF at = projected(objectFor(first));
    engine->downAt(at);
    engine->upAt(at);
    EXPECT_EQ(engine->selectedObject(), objectFor(first));
    EXPECT_EQ(delegate.selectionChanges, 1);
    engine->downAt(at);
    engine->doubleClickUpAt(at);
    EXPECT_TRUE(view.calls.contains(QStringLiteral("doubleClick %1").arg(first->objectID())));
    EXPECT_EQ(delegate.selectionChanges, 1) << "the same object again";

    // A drag turns the camera and selects nothing.
    runFor(2);
    engine->draw();
    const double turn = engine->xRot();
    const QPointF other = projected(objectFor(second));
    // The press lands on Carl, who would be selected if the release counted as a click. The move
    // in between makes it a drag, so Berta has to stay selected.
    engine->downAt(other);
    engine->movedTo(other + QPointF(20, 0), QPointF(20, 0));
    engine->upAt(other + QPointF(20, 0));
    // Twenty pixels add 10 to the turn, half a unit for each pixel. No tick has passed since the
    // release, so momentum has added nothing yet.
    EXPECT_NEAR(engine->xRot(), turn + 10, 1e-9);
    EXPECT_EQ(engine->selectedObject(), objectFor(first));
    EXPECT_EQ(delegate.selectionChanges, 1);
}

TEST_F(VirtualTreeControllerTest, EveryMotionIsBracketedOnceEvenWhenMotionsOverlap)
{
    engine->rebuildForPerson(anna);
    // Drops what the build reported, so the list starts with the motion under test.
    view.calls.clear();
    engine->selectProperPersonObjectForPerson(second);
    EXPECT_EQ(engine->selectedObject(), objectFor(second));
    // The start is reported inside the selecting call, before the first tick.
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("start")});
    runFor(0.5);
    // A zoom and a spin start while the flight runs: still one motion.
    engine->scaleBy(1.1);
    engine->downAt(QPointF(1, 1));
    engine->movedTo(QPointF(30, 1), QPointF(29, 0));
    engine->upAt(QPointF(30, 1));
    // This makes 0.9 seconds since the selection, still within the flight. The zoom and the spin
    // joined a running motion, so neither may report a start of its own.
    runFor(0.4);
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("start")}) << "the flight takes about a second";
    // Long enough for flight, zoom and spin to end at different times; only the last one to end
    // may report the stop.
    runFor(3);
    EXPECT_EQ(view.calls, (QStringList{QStringLiteral("start"), QStringLiteral("stop")}));
    EXPECT_FALSE(engine->isAnimating());
    // The camera arrived: the selection sits in the middle of the view.
    engine->draw();
    // The camera aims at the card's lifted middle, as projected() does, so it lands at (120, 120).
    // Zoom and spin change the distance and the angle around that point, not the point itself.
    const QPointF centre = projected(objectFor(second));
    EXPECT_NEAR(centre.x(), viewSide / 2.0, 0.5);
    EXPECT_NEAR(centre.y(), viewSide / 2.0, 0.5);

    // Selecting the selected person again moves nothing.
    engine->selectProperPersonObjectForPerson(second);
    runFor(0.1);
    EXPECT_EQ(view.calls.size(), 2);
}

TEST_F(VirtualTreeControllerTest, ADragSpinsOnWithMomentumUntilItFades)
{
    engine->rebuildForPerson(anna);
    view.calls.clear();
    engine->downAt(QPointF(10, 10));
    engine->movedTo(QPointF(16, 10), QPointF(6, 0));
    EXPECT_TRUE(view.calls.isEmpty()) << "the hand moves the tree: no motion of its own yet";
    const double released = engine->xRot();
    // The release hands the motion over from the pointer to the engine, which is where the start
    // belongs.
    engine->upAt(QPointF(16, 10));
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("start")});
    runFor(0.1);
    EXPECT_GT(engine->xRot(), released) << "it spins on";
    runFor(3);
    EXPECT_EQ(view.calls, (QStringList{QStringLiteral("start"), QStringLiteral("stop")}));
    const double rested = engine->xRot();
    // Compared exactly afterwards: once the stop is reported, further ticks may not turn the
    // camera even slightly.
    runFor(1);
    EXPECT_EQ(engine->xRot(), rested);

    // Grabbing a spinning tree stops it.
    engine->downAt(QPointF(10, 10));
    engine->movedTo(QPointF(30, 10), QPointF(20, 0));
    engine->upAt(QPointF(30, 10));
    // The press alone has to end the spin, without waiting for a tick.
    engine->downAt(QPointF(30, 10));
    EXPECT_EQ(view.calls.last(), QStringLiteral("stop"));
    // Released without a move, so there is no momentum and no third motion: the count stays at two
    // starts and two stops.
    engine->upAt(QPointF(30, 10));
    EXPECT_EQ(view.calls.size(), 4);
}

TEST_F(VirtualTreeControllerTest, SelectingAPersonOutsideTheTreeBuildsAroundIt)
{
    EXPECT_TRUE(engine->sortedDisjunctTrees().isEmpty()) << "before the first build";
    EXPECT_EQ(engine->selectedObject(), nullptr);
    const PersonRef stranger = newPerson(QStringLiteral("Xaver"), false);
    engine->rebuildForPerson(anna);
    ASSERT_EQ(engine->sortedDisjunctTrees().size(), 1);
    EXPECT_EQ(engine->sortedDisjunctTrees().first().rootPerson, anna);
    // The builds so far serve as the baseline, so the checks below don't depend on how many the
    // first call took.
    const int builds = engine->statistics().builds;
    engine->selectProperPersonObjectForPerson(second);
    EXPECT_EQ(engine->statistics().builds, builds) << "in the tree: only selected";
    // Xaver is in no family with Anna, so the scene has no object for him. The engine can select
    // him only after building a new tree with him as its root.
    engine->selectProperPersonObjectForPerson(stranger);
    EXPECT_EQ(engine->statistics().builds, builds + 1);
    ASSERT_NE(engine->selectedObject(), nullptr);
    EXPECT_EQ(engine->selectedObject()->representedPerson(), stranger);
    EXPECT_EQ(engine->sortedDisjunctTrees().first().rootPerson, stranger);
    // A null person clears the selection instead of asking for a build.
    engine->selectProperPersonObjectForPerson(PersonRef());
    EXPECT_EQ(engine->selectedObject(), nullptr);
    EXPECT_EQ(delegate.selectionChanges, 0) << "none of this was the user's doing in the tree";
}

TEST_F(VirtualTreeControllerTest, ARebuildGlidesObjectsInBothTrees)
{
    engine->rebuildForPerson(anna);
    // A copy of the position, because the object itself does not survive the rebuild as the
    // scene's object for Berta.
    const QVector3D before = objectFor(first)->position;
    VirtualTreeController::setBuildFunctionForTesting([](ManagedObjectContext* c, const PersonRef& root, const VirtualTreeLayoutOptions& o) {
        auto built = smallBuild(c, root, o);
        for (auto& object : built->objects) object->position += QVector3D(0, 10, 0);
        return built;
    });
    view.calls.clear();
    engine->rebuildForPerson(anna);
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("start")});
    runFor(0.4);
    engine->draw();
    // Half way: neither at its old nor at its new place.
    const QPointF halfway = projected(objectFor(first));
    // projected() reads the new scene's position, which Berta has not reached on the view yet, so
    // picking there finds nothing.
    EXPECT_EQ(engine->objectAtPoint(halfway), nullptr);
    runFor(2);
    EXPECT_EQ(view.calls, (QStringList{QStringLiteral("start"), QStringLiteral("stop")}));
    engine->draw();
    EXPECT_EQ(engine->objectAtPoint(projected(objectFor(first))), objectFor(first));
    // The glide is a matter of display. The scene keeps exactly what the builder gave, here (0, 7,
    // 0) instead of (0, -3, 0).
    EXPECT_EQ(objectFor(first)->position, before + QVector3D(0, 10, 0));
}

TEST_F(VirtualTreeControllerTest, CollectModeClampsAndRebuilds)
{
    // Codes outside 0 to 2 become 0 and not the nearest valid code: 3 gives 0, not 2. The second 2
    // is there so that the 3 after it changes the mode and has to rebuild, while -1 and 99 find 0
    // already set and must not.
    const struct {
        qint64 code;
        qint64 expected;
    } cases[] = {{1, 1}, {2, 2}, {0, 0}, {2, 2}, {3, 0}, {-1, 0}, {99, 0}};
    engine->rebuildForPerson(anna);
    for (const auto& c : cases) {
        const int builds = engine->statistics().builds;
        const qint64 before = engine->collectMode();
        engine->setCollectMode(c.code);
        EXPECT_EQ(engine->collectMode(), c.expected) << c.code;
        // Holds without a rebuild too, since the options of the last build then still carry the
        // same mode.
        EXPECT_EQ(lastOptions.collectMode, c.expected) << c.code;
        EXPECT_EQ(engine->statistics().builds, builds + (before != c.expected ? 1 : 0)) << c.code;
    }
    // Options that change sizes rebuild too; colours do not.
    const int builds = engine->statistics().builds;
    engine->setPersonObjectRepresentation(2);
    EXPECT_EQ(lastOptions.personObjectRepresentation, 2);
    engine->setEnlargeBookmarkedPersons(true);
    EXPECT_TRUE(lastOptions.enlargeBookmarkedPersons);
    // Neither this setting nor the lighting mode may reach the builder, so only the two calls
    // above count as builds.
    engine->setPersonColorRepresentation(4);
    engine->setLightingMode(7);
    EXPECT_EQ(engine->statistics().builds, builds + 2);
}

TEST_F(VirtualTreeControllerTest, TheCameraStaysWithinItsLimits)
{
    engine->rebuildForPerson(anna);
    engine->setYRot(500);
    EXPECT_LE(engine->yRot(), 80);
    engine->setYRot(-500);
    EXPECT_GE(engine->yRot(), -80);
    engine->setXRot(725);
    // Kept as given and not wrapped round to 5.
    EXPECT_EQ(engine->xRot(), 725) << "turning has no limit";
    // The ends of the range are read back instead of being written into the test. A larger scale
    // means closer.
    engine->setMouseScale(1e6);
    const double nearest = engine->mouseScale();
    EXPECT_LT(nearest, 1e6);
    engine->setMouseScale(-1e6);
    const double farthest = engine->mouseScale();
    EXPECT_GT(farthest, -1e6);
    // Zoomed in as far as it goes, the selected card is still whole in front of the eye.
    engine->setMouseScale(nearest);
    engine->draw();
    double model[16];
    GL::getDoublev(GL::MatrixMode::ModelView, model);
    const QVector3D p = engine->selectedObject()->position;
    // The matrix is stored column by column, so elements 2, 6, 10 and 14 form the row that gives z
    // in eye space. The eye looks along -z, hence the minus sign. With Anna at the origin only
    // element 14 counts.
    const double eyeDistance = -(model[2] * p.x() + model[6] * p.y() + model[10] * p.z() + model[14]);
    // The length of the half extents (1, 0.6, 0.1) is about 1.17, the distance from the card's
    // middle to a corner. An eye further away than that is outside the card from whichever side it
    // looks.
    EXPECT_GT(eyeDistance, engine->selectedObject()->halfExtents.length());
    // Wheel steps zoom smoothly towards their target; raw deltas too.
    engine->setMouseScale(0);
    engine->scaleBy(1.1);
    EXPECT_EQ(engine->mouseScale(), 0) << "not at once";
    runFor(1);
    // Zooming by a factor adds 20 times its natural logarithm to the scale, about 1.91 for 1.1.
    // Factors therefore add up: two steps of 1.1 end where one step of 1.21 does.
    EXPECT_NEAR(engine->mouseScale(), 20 * std::log(1.1), 0.02);
    engine->alternateScaleBy(-10);
    runFor(1);
    EXPECT_LT(engine->mouseScale(), 20 * std::log(1.1) - 0.5);
    // Zero and NaN have no finite logarithm to add. They must be dropped before they become a
    // target that the zoom could never reach.
    engine->scaleBy(0);
    engine->scaleBy(std::nan(""));
    runFor(0.2);
    EXPECT_FALSE(engine->isAnimating());
}

TEST_F(VirtualTreeControllerTest, FollowsRenamesNewChildrenAndDeletions)
{
    engine->rebuildForPerson(anna);
    engine->selectProperPersonObjectForPerson(first);
    const int builds = engine->statistics().builds;

    // A rename refreshes a label without a rebuild.
    first->setFirstName(QStringLiteral("Bertha"));
    // Following takes two steps: this call publishes the change, and advancing the clock by 0 lets
    // the run loop carry out what is due without any time passing.
    context->processPendingChanges();
    Testing::advance(0);
    EXPECT_EQ(engine->statistics().builds, builds);

    // Two new children in one pass: one rebuild, both in the tree.
    const PersonRef third = newPerson(QStringLiteral("Dora"), true);
    const PersonRef fourth = newPerson(QStringLiteral("Emil"), false);
    family->addChildToFamily(third.get());
    family->addChildToFamily(fourth.get());
    // Both children are published together, so the engine has to gather them into one rebuild.
    context->processPendingChanges();
    Testing::advance(0);
    EXPECT_EQ(engine->statistics().builds, builds + 1);
    EXPECT_NE(objectFor(third), nullptr);
    EXPECT_NE(objectFor(fourth), nullptr);
    // The scene is a new one, so the selection must have moved on to the new object that stands
    // for Berta.
    EXPECT_EQ(engine->selectedObject(), objectFor(first)) << "the selection stays";

    // A change far from the tree rebuilds nothing.
    const PersonRef stranger = newPerson(QStringLiteral("Xaver"), false);
    auto other = Platform::ref_cast<Family>(context->insertNewObject(QStringLiteral("Family")));
    other->setMan(stranger.get());
    // Neither Xaver nor his family is linked to anyone in the tree, so the change must not count
    // as one of its own.
    context->processPendingChanges();
    Testing::advance(0);
    EXPECT_EQ(engine->statistics().builds, builds + 1);

    // The selected person deleted: not selected any more, and gone from the tree.
    ASSERT_TRUE(context->deleteObject(first.get()));
    context->processPendingChanges();
    Testing::advance(0);
    EXPECT_EQ(objectFor(first), nullptr);
    VirtualTreeObject* selected = engine->selectedObject();
    // Leaves open whether nothing is selected or someone else is; it only may not be Berta.
    EXPECT_TRUE(!selected || selected->representedPerson() != first);
}

TEST_F(VirtualTreeControllerTest, PrepareForCloseEndsMotionsAndStopsFollowing)
{
    engine->rebuildForPerson(anna);
    engine->selectProperPersonObjectForPerson(second);
    // Makes sure there is a motion to end, or the stop expected below would prove nothing.
    ASSERT_TRUE(engine->isAnimating());
    view.calls.clear();
    engine->prepareForClose();
    EXPECT_EQ(view.calls, QStringList{QStringLiteral("stop")}) << "no GL resources yet: the context is not needed";
    const int builds = engine->statistics().builds;
    // The same kind of change that causes a rebuild while the engine follows the store; after
    // closing it has to go unnoticed.
    family->addChildToFamily(newPerson(QStringLiteral("Fritz"), false).get());
    context->processPendingChanges();
    Testing::advance(0);
    EXPECT_EQ(engine->statistics().builds, builds);
    EXPECT_EQ(engine->virtualTreeControllerViewDelegate(), nullptr);
    engine.reset();
}

// --- Drawing, on the private X server

class VirtualTreeDrawingTest : public VirtualTreeControllerTest {
protected:
    void SetUp() override
    {
        VirtualTreeControllerTest::SetUp();
        shown = std::make_unique<OpenGLTesting::ShownView>(QSize(viewSide, viewSide));
        // Without a context SetUp() returns here and the test body is skipped. TearDown() still
        // runs, so it has to cope with a fixture that is only half set up.
        ASSERT_TRUE(shown->view->hasContext()) << qPrintable(shown->view->contextFailureReason());
        view.window = &shown->window;
        view.makeCurrent = [this] { shown->view->makeCurrentContext(); };
        // The centres are measured in the same call that draws, while the matrices are still those
        // of this frame. A person without an object is left out and the later entries move up, so
        // tests check for three before they index.
        shown->view->draw = [this] {
            engine->draw();
            centres.clear();
            for (const PersonRef& person : {anna, first, second})
                if (VirtualTreeObject* object = objectFor(person)) centres << projected(object);
        };
    }
    void TearDown() override
    {
        // The engine is closed while the shown view still exists, because releasing its GL
        // resources asks for that view's context. The base class then finds the engine already
        // gone.
        if (engine) engine->prepareForClose();
        engine.reset();
        shown.reset();
        VirtualTreeControllerTest::TearDown();
    }
    QImage frame() { return shown->view->readFrame(); }
    // Takes points with y up, as projected() gives them, and cuts the fractions off.
    QColor at(const QImage& image, const QPointF& p) { return OpenGLTesting::pixelFromBottom(image, int(p.x()), int(p.y())); }

    std::unique_ptr<OpenGLTesting::ShownView> shown;
    QList<QPointF> centres; // Anna, Berta, Carl
};

// Compares channel by channel and ignores alpha. With the default tolerance 200 and 214 match, 200
// and 215 don't.
bool near(const QColor& a, const QColor& b, int tolerance = 14)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

TEST_F(VirtualTreeDrawingTest, GenderColoursFollowTheSetting)
{
    engine->setPersonObjectRepresentation(1); // spheres: their middle is all colour
    engine->setLightingMode(0);
    engine->setBackgroundColorMode(0);
    engine->setFamilyObjectRepresentation(0);
    engine->setPersonColorRepresentation(4);
    engine->rebuildForPerson(anna);
    engine->selectProperPersonObjectForPerson(first);
    runFor(2);
    QImage image = frame();
    ASSERT_EQ(centres.size(), 3);
    const auto& look = VirtualTreeLook{};
    // These two are not part of the scene. They only carry the flag that personColor() is asked
    // about, so the drawn pixels are compared with the renderer's own answer and not with fixed
    // colours.
    VirtualTreePersonObject female(first), male(second);
    female.female = true;
    VirtualTreeLook gender = look;
    gender.personColor = 4;
    EXPECT_TRUE(near(at(image, centres[1]), VirtualTreeRenderer::personColor(female, gender))) << qPrintable(at(image, centres[1]).name());
    EXPECT_TRUE(near(at(image, centres[2]), VirtualTreeRenderer::personColor(male, gender))) << qPrintable(at(image, centres[2]).name());
    // Guards the two checks above, which would also pass if both persons had one and the same
    // colour.
    EXPECT_FALSE(near(at(image, centres[1]), at(image, centres[2]), 40));
    EXPECT_EQ(at(image, QPointF(2, 2)), QColor(Qt::black)) << "the background";

    engine->setPersonColorRepresentation(0);
    // The camera has not moved since the last frame, so only the colours may differ.
    image = frame();
    EXPECT_TRUE(near(at(image, centres[1]), at(image, centres[2]), 4)) << "one colour for all";

    engine->setBackgroundColorMode(1);
    image = frame();
    EXPECT_EQ(at(image, QPointF(2, 2)), QColor(Qt::white));
}

TEST_F(VirtualTreeDrawingTest, DistantObjectsFadeTowardsTheBackground)
{
    VirtualTreeController::setBuildFunctionForTesting([this](ManagedObjectContext* c, const PersonRef& root, const VirtualTreeLayoutOptions& o) {
        auto built = smallBuild(c, root, o);
        // Carl far behind Berta and beside her, both in view.
        auto& carl = built->objects[size_t(built->indexOf(second->objectID()))];
        // Shifted sideways and up as well, so that Berta does not hide him.
        carl->position = QVector3D(15, 5, -60);
        // The scene's bounds have to enclose Carl too, whose far side is at -60.1.
        built->boundsMin.setZ(-61);
        return built;
    });
    engine->setPersonObjectRepresentation(1);
    engine->setLightingMode(0);
    engine->setBackgroundColorMode(0);
    engine->setFamilyObjectRepresentation(0);
    engine->rebuildForPerson(anna);
    engine->selectProperPersonObjectForPerson(first);
    runFor(2);
    const QImage image = frame();
    ASSERT_EQ(centres.size(), 3);
    const QColor nearer = at(image, centres[1]), farther = at(image, centres[2]);
    // The background is black here, so fading shows as a darker colour. Blue has to drop by more
    // than 40, beyond what small rounding in the frame could explain.
    EXPECT_LT(farther.blue() + 40, nearer.blue()) << qPrintable(nearer.name()) << " " << qPrintable(farther.name());
    EXPECT_GT(farther.blue(), 0) << "faded, not gone";
}

TEST_F(VirtualTreeDrawingTest, LabelsAreDrawnOnceAndAgainWhenTheirPersonChanges)
{
    engine->rebuildForPerson(anna);
    // Brings the cards close enough for their names to be drawn.
    engine->setMouseScale(16);
    runFor(2);
    frame();
    const int drawn = engine->statistics().labelRasterizations;
    EXPECT_GE(drawn, 3) << "the near cards show their names";
    EXPECT_GE(engine->statistics().labelsShown, 3);
    // The second frame has the same camera and data, so both the drawn labels and the instance
    // data must be reused.
    const int rebuilds = engine->statistics().instanceRebuilds;
    frame();
    EXPECT_EQ(engine->statistics().labelRasterizations, drawn) << "nothing changed: nothing drawn again";
    EXPECT_EQ(engine->statistics().instanceRebuilds, rebuilds);

    // Renames one of the three persons shown, so a single label goes stale.
    second->setFirstName(QStringLiteral("Karl"));
    context->processPendingChanges();
    Testing::advance(0);
    frame();
    EXPECT_EQ(engine->statistics().labelRasterizations, drawn + 1) << "only the renamed person's label";
}

TEST_F(VirtualTreeDrawingTest, CardsShowThePersonsPictureOnceDecoded)
{
    QImage green(120, 150, QImage::Format_RGB32);
    // One flat colour stored as PNG, which loses nothing, so any pixel of the picture can be
    // compared with it.
    green.fill(QColor(0, 200, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    green.save(&buffer, "PNG");
    MediaContainer::createNewMediaPicture(first.get())->setPictureData(png);
    context->processPendingChanges();
    Testing::advance(0);

    engine->setLightingMode(0);
    engine->setViewPersonPictures(true);
    engine->rebuildForPerson(anna);
    engine->selectProperPersonObjectForPerson(first);
    engine->setMouseScale(16);
    runFor(2);
    // Left of the card's middle, where the picture sits.
    QPointF pictureArea;
    // Takes the place of the fixture's hook, so centres is not filled in this test.
    shown->view->draw = [this, &pictureArea] {
        engine->draw();
        const VirtualTreeObject* card = objectFor(first);
        const QPointF middle = projected(card);
        const QVector3D lifted = card->position + QVector3D(0, VirtualTreeRenderer::selectionLift * 2 * card->halfExtents.y(), 0);
        // The camera looks along -z here: the card's width runs along x on the screen.
        const double halfWidth = projectedPoint(lifted + QVector3D(1.12f * card->halfExtents.x(), 0, 0)).x() - middle.x();
        // The projected right edge gives half the card's width in pixels. If that were 50, the
        // sample would lie 30 to the left of the middle.
        pictureArea = QPointF(middle.x() - 0.6 * halfWidth, middle.y());
    };
    // The picture is decoded on a worker: until it comes the silhouette shows.
    QImage image;
    // Each try runs what is due on the main loop, draws a new frame and looks again, so a picture
    // finished since the last try can show up.
    const bool arrived = OpenGLTesting::waitUntil([&] {
        Testing::advance(0);
        image = frame();
        return near(at(image, pictureArea), QColor(0, 200, 0), 30);
    });
    EXPECT_TRUE(arrived) << qPrintable(at(image, pictureArea).name());

    // The picture has been shown by now, so it is the setting alone that has to hide it.
    engine->setViewPersonPictures(false);
    image = frame();
    EXPECT_FALSE(near(at(image, pictureArea), QColor(0, 200, 0), 30)) << "the silhouette instead";
}

TEST_F(VirtualTreeDrawingTest, EveryRepresentationDrawsAndCloseReleasesWithTheContext)
{
    engine->rebuildForPerson(anna);
    for (int representation : {0, 1, 2})
        for (int thickness : {0, 1, 2})
            for (int family : {0, 1, 2}) {
                engine->setPersonObjectRepresentation(representation);
                engine->setConnectionThickness(thickness);
                engine->setFamilyObjectRepresentation(family);
                engine->setBackgroundColorMode(2);
                const QImage image = frame();
                ASSERT_EQ(centres.size(), 3);
                // The selected person is lifted and drawn over the gradient.
                EXPECT_NE(at(image, centres[0]), at(image, QPointF(centres[0].x(), 2))) << representation << thickness << family;
            }
    // GL holds an error until it is read, so one check after the loop covers all 27 combinations.
    EXPECT_EQ(GL::error(), 0u);
    view.calls.clear();
    engine->prepareForClose();
    // Frames have been drawn, so there are resources to release and the context is asked for,
    // unlike closing an engine that never had one.
    EXPECT_TRUE(view.calls.contains(QStringLiteral("makeCurrent")));
    engine.reset();
}

} // namespace VirtualTreeControllerTestFile
