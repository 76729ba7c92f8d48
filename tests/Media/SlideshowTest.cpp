/*
 * Drives the slideshow view, its layers and its configuration sheet without a person at the
 * screen: a fixture builds a tree of persons and media, the tests step a controlled clock with
 * Testing::advance, send keys and mouse events, and read the state back from the layers. A view
 * takes its options before setObjects, which puts up the first picture; from then on the timer,
 * the keys and the control box move the same current index. Full-screen tests follow the view into
 * its window and out again, where deletion waits until posted deletes are delivered. The sheet
 * tests go through the user defaults, which the sheet fills, shows and passes on to the view it
 * starts. Animation mode, defaults and scripted alert answers are shared by the whole process, so
 * the fixture sets or restores them around the tests.
 */
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/Media/ClassesMediaRegistration.h"
#include "Classes/Media/MediaSheetClasses.h"
#include "Classes/Media/SlideshowConfigurationSheet.h"
#include "Classes/Media/SlideshowLayers.h"
#include "Classes/Media/SlideshowView.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/NarrativeReportGenerator.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/DisplayFade.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/Window.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QImage>
#include <QPointer>
#include <QPainter>
#include <QtMath>

#include <array>
#include <utility>

#include <cmath>
#include <memory>
#include <stdexcept>

namespace SlideshowTestFile {

// Makes a real encoded picture in memory, so tests need no files. The pixel size is what matters
// to callers: the frame tests compute their expected rectangles from it, while the colour is not
// checked.
QByteArray pngOf(const QSize& size, const QColor& color)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QStringList titlesOf(const QList<BaseMediaRef>& media)
{
    QStringList titles;
    for (const BaseMediaRef& m : media) titles.append(m->title());
    return titles;
}

// The event carries the key code and an empty text, so the view has to tell keys apart by code.
Platform::Event key(quint16 code)
{
    return Platform::Event::keyEvent(Platform::EventType::KeyDown, 0, 0, nullptr, QString(), code);
}

// The point is fixed, since the tests care that a movement happened and not where. The same event
// also serves as a click on the control box's buttons.
Platform::Event mouseMove()
{
    return Platform::Event::mouseEvent(Platform::EventType::MouseMoved, QPointF(500, 500), 0, 0, nullptr, 0);
}

// Objects released with deleteLater live on until Qt delivers their DeferredDelete event.
// Delivering those events here makes the deletion happen at a known moment, after which a QPointer
// to such an object reads null.
void finishDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The tilt of a picture layer: the rotation about z of its transform.
double tiltOf(const Platform::Layer* layer)
{
    // The first column of a rotation by t is (cos t, sin t), so atan2 gives t back, and an even
    // scale cancels out. For a tilt of 0.1 the entries are about 0.995 and 0.0998.
    const QMatrix4x4 m = layer->transform();
    return std::atan2(m(1, 0), m(0, 0));
}

// Records how dark the screens were while full screen was entered or left,
// and fails there when asked to.
class ProbeSlideshowView : public SlideshowView {
public:
    using SlideshowView::SlideshowView;
    // Each flag makes one direction of the transition throw; a test sets it before it opens or
    // closes the window.
    bool failEntering = false;
    bool failLeaving = false;
    // Stays at -1 until the hook runs, so a later reading of 1 shows both that the hook was called
    // and that the screens were black.
    double blendSeen = -1;

protected:
    // Called for both directions, with entering telling which. The blend is recorded before the
    // throw, so a test can check the darkness even for a transition that fails.
    void fullscreenTransitionWhileFaded(bool entering) override
    {
        blendSeen = Platform::DisplayFade::currentBlend();
        if (entering ? failEntering : failLeaving) throw std::runtime_error("display lost");
    }
};

} // namespace SlideshowTestFile

// Fixture with a fresh tree for each test and helpers that put records and media into its context.
// Media helpers leave changes pending, apart from pictures(), so a test that calls picture()
// itself processes them before it builds a view.
class SlideshowTest : public TreeFixture {
protected:
    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesSharedSubViewsClasses();
        registerClassesMediaClasses();
        NibCache::removeAllNibs();
        // An alert that no test announced is recorded as a failure, and the test runs on. Tests
        // that want an alert register it with expectAlert first.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }
    void TearDown() override
    {
        // The switch is static and some tests turn it off to watch animations run. Turning it on
        // again here also covers a test that left early through a failed ASSERT.
        Platform::Layer::setAnimationsCompleteImmediately(true);
        SlideshowTestFile::finishDeferredDeletes();
    }

    // The cast gives null for an entity whose class is not a BaseObject, so callers pass entity
    // names that are known to fit.
    BaseObjectRef insert(const char* entity)
    {
        return BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QLatin1String(entity)).get()));
    }
    Platform::Ref<Person> person(const QString& first, const QString& last)
    {
        BaseObjectRef object = insert("Person");
        auto* p = dynamic_cast<Person*>(object.get());
        p->setFirstName(first);
        p->setLastName(last);
        return Platform::Ref<Person>(p);
    }
    // A picture of a record (a fresh person when none is given).
    BaseMediaRef picture(const QString& title, const QString& date = QString(), BaseObject* record = nullptr,
                         const QSize& size = QSize(40, 30))
    {
        // Without a record each picture gets a person of its own, so pictures(3) also adds three
        // persons to the tree. With a record the medium joins that record's others, which the
        // caption tests use to give one person several media.
        BaseObjectRef owner = record ? BaseObjectRef(record) : insert("Person");
        Platform::Ref<MediaPicture> medium = MediaContainer::createNewMediaPicture(owner.get());
        medium->setPictureData(SlideshowTestFile::pngOf(size, Qt::darkCyan));
        medium->setTitle(title);
        // An empty date leaves the field untouched, which is how the sorting test gets a medium
        // without a date.
        if (!date.isEmpty()) medium->setDate(date);
        return BaseMediaRef(medium.get());
    }
    // The titles P0, P1 and so on name the place in the list, so a shown title can be checked
    // against an index. Pending changes are processed once, after the last picture is made.
    QList<BaseMediaRef> pictures(int count)
    {
        QList<BaseMediaRef> made;
        for (int i = 0; i < count; ++i) made.append(picture(QStringLiteral("P%1").arg(i)));
        context->processPendingChanges();
        return made;
    }
    // Options go in before setObjects because the list is ordered and the first picture laid out
    // there. The default order of -1 keeps the list as given, so indexes in the tests match the
    // order of creation.
    std::unique_ptr<SlideshowView> slideshow(const QList<BaseMediaRef>& objects, bool animate = false, int order = -1)
    {
        auto view = std::make_unique<SlideshowView>(QRectF(0, 0, 1000, 800));
        view->setAnimateSlideshow(animate);
        view->setSortingOrder(order);
        view->setObjects(objects);
        return view;
    }
    // Reads the title from the layer on screen and not from the view's list, so a test notices
    // when index and picture drift apart. Without a current layer it is empty.
    static QString shownTitle(const SlideshowView& view)
    {
        return view.currentLayer() ? view.currentLayer()->object()->title() : QString();
    }
    static QString counter(const SlideshowView& view) { return view.controllerLayer()->countLayer()->string(); }
};

TEST_F(SlideshowTest, ObjectsAreOrderedBySortingOrderAndTheFirstIsShown)
{
    const BaseMediaRef c = picture(QStringLiteral("charlie"), QStringLiteral("1950-01-01"));
    const BaseMediaRef a = picture(QStringLiteral("Alpha"), QStringLiteral("1990-06-01"));
    const BaseMediaRef b = picture(QStringLiteral("bravo"), QString());
    const BaseMediaRef d = picture(QStringLiteral("Delta"), QStringLiteral("1900-01-01"));
    context->processPendingChanges();
    // This order differs from both sorted results, so a view that forgot to sort could not pass
    // the date or the description case.
    const QList<BaseMediaRef> given{c, a, b, d};
    struct Case {
        int order;
        QStringList expected;
    };
    // The numbers 7 and -1 stand for orders that do not sort: the list stays as it was given.
    const Case cases[] = {
        // No date sorts first, then the oldest.
        {SlideshowView::SortByDate, {"bravo", "Delta", "charlie", "Alpha"}},
        // Case does not count.
        {SlideshowView::SortByDescription, {"Alpha", "bravo", "charlie", "Delta"}},
        {7, {"charlie", "Alpha", "bravo", "Delta"}},
        {-1, {"charlie", "Alpha", "bravo", "Delta"}},
    };
    // Inside the loop c is the case and hides the medium of the same name declared above.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        auto view = slideshow(given, false, c.order);
        EXPECT_EQ(SlideshowTestFile::titlesOf(view->objects()), c.expected);
        EXPECT_EQ(view->currentObjectIndex(), 0);
        EXPECT_EQ(shownTitle(*view), c.expected.first());
        EXPECT_FALSE(view->isPaused());
        EXPECT_EQ(counter(*view), QStringLiteral("1 of 4"));
    }
    auto random = slideshow(given, false, SlideshowView::SortRandomly);
    // A shuffle has no order to expect, so the titles are sorted again and compared as a set: this
    // catches a medium lost or shown twice. The sort ignores case, as otherwise Delta would come
    // before bravo.
    QStringList shuffled = SlideshowTestFile::titlesOf(random->objects());
    shuffled.sort(Qt::CaseInsensitive);
    EXPECT_EQ(shuffled, (QStringList{"Alpha", "bravo", "charlie", "Delta"}));
}

TEST_F(SlideshowTest, TimerAdvancesEveryIntervalRestartsOnStepsAndPausesAtTheEnd)
{
    auto view = slideshow(pictures(3));
    view->setSecondsToNextObject(4);
    view->startNextObjectTimer();
    // Stopping at 3.9 and then adding 0.1 brackets the tick: nothing may happen before four
    // seconds, and the step must have happened at four.
    Testing::advance(3.9);
    EXPECT_EQ(view->currentObjectIndex(), 0);
    Testing::advance(0.1);
    EXPECT_EQ(view->currentObjectIndex(), 1);
    EXPECT_EQ(counter(*view), QStringLiteral("2 of 3"));

    // A step by hand gives the next picture its full interval.
    Testing::advance(2);
    // The second picture has been up for two seconds here. If the step did not restart the timer,
    // the old tick would come two seconds later and the check at 3.9 would find index 1.
    view->showPreviousObject();
    EXPECT_EQ(view->currentObjectIndex(), 0);
    Testing::advance(3.9);
    EXPECT_EQ(view->currentObjectIndex(), 0);
    Testing::advance(0.1);
    EXPECT_EQ(view->currentObjectIndex(), 1);

    Testing::advance(4);
    EXPECT_EQ(view->currentObjectIndex(), 2);
    // Reaching the last picture does not end the show: it still runs, so the button offers pause,
    // and the picture gets its full interval.
    EXPECT_EQ(view->controllerLayer()->playPauseImageName(), QStringLiteral("SlideshowPauseButton"));
    // The tick past the end pauses on the last picture, counter unchanged.
    Testing::advance(4);
    EXPECT_TRUE(view->isPaused());
    EXPECT_EQ(view->currentObjectIndex(), 2);
    EXPECT_EQ(shownTitle(*view), QStringLiteral("P2"));
    EXPECT_EQ(counter(*view), QStringLiteral("3 of 3"));
    EXPECT_EQ(view->controllerLayer()->playPauseImageName(), QStringLiteral("SlideshowPlayButton"));
    EXPECT_FALSE(view->controllerLayer()->nextButtonLayer()->isEnabled());
    EXPECT_TRUE(view->controllerLayer()->previousButtonLayer()->isEnabled());
    // Five more intervals pass without effect, which shows that the pause stopped the timer and
    // did not just change the button.
    Testing::advance(20);
    EXPECT_EQ(view->currentObjectIndex(), 2);

    // Play on a finished slideshow starts again from the first picture.
    view->controllerLayer()->playPauseButtonPressed();
    EXPECT_FALSE(view->isPaused());
    EXPECT_EQ(view->currentObjectIndex(), 0);
    Testing::advance(4);
    EXPECT_EQ(view->currentObjectIndex(), 1);
    // Pause holds the picture; play in the middle goes on from there.
    view->controllerLayer()->playPauseButtonPressed();
    EXPECT_TRUE(view->isPaused());
    // Time spent paused does not count: after ten seconds the index is still 1, and play then
    // needs four seconds for the next step.
    Testing::advance(10);
    EXPECT_EQ(view->currentObjectIndex(), 1);
    view->controllerLayer()->playPauseButtonPressed();
    Testing::advance(4);
    EXPECT_EQ(view->currentObjectIndex(), 2);
}

TEST_F(SlideshowTest, AnIntervalTooShortOrNoNumberRunsAtHalfASecond)
{
    // NaN is in the list because every ordered comparison with it is false, so a plain check for
    // less than half a second would let it through. The two advances of 0.49 and 0.01 bracket the
    // tick at 0.5.
    for (double seconds : {0.0, -3.0, 0.1, std::nan("")}) {
        SCOPED_TRACE(seconds);
        auto view = slideshow(pictures(3));
        view->setSecondsToNextObject(seconds);
        view->startNextObjectTimer();
        Testing::advance(0.49);
        EXPECT_EQ(view->currentObjectIndex(), 0);
        Testing::advance(0.01);
        EXPECT_EQ(view->currentObjectIndex(), 1);
    }
}

TEST_F(SlideshowTest, OneObjectDisablesStepsPausesAtFirstTickAndPlayResumes)
{
    auto view = slideshow(pictures(1));
    SlideshowControllerLayer* box = view->controllerLayer();
    EXPECT_FALSE(box->nextButtonLayer()->isEnabled());
    EXPECT_FALSE(box->previousButtonLayer()->isEnabled());
    EXPECT_FALSE(view->isPaused());
    // No test code starts a timer here, so the view must have started one itself, with an interval
    // of at most four seconds.
    Testing::advance(4);
    EXPECT_TRUE(view->isPaused());
    EXPECT_EQ(shownTitle(*view), QStringLiteral("P0"));
    SlideshowPictureLayer* before = view->currentLayer();
    box->playPauseButtonPressed();
    EXPECT_FALSE(view->isPaused());
    // Starting again builds a new layer even though the picture is the same. The old layer may be
    // gone by now, so its pointer is compared but not followed.
    EXPECT_NE(view->currentLayer(), before);
    EXPECT_EQ(shownTitle(*view), QStringLiteral("P0"));
    EXPECT_EQ(counter(*view), QStringLiteral("1 of 1"));
}

TEST_F(SlideshowTest, KeysStepAndStopAtTheEnds)
{
    auto view = slideshow(pictures(3));
    // One key press with the index and pause state expected after it. The steps share one view, so
    // each starts from where the one before ended and their order matters.
    struct Step {
        quint16 key;
        int index;
        bool paused;
    };
    // The index runs 0, 1, 2, then stays at 2 while the show pauses, and goes back through 1 to 0.
    // Stepping back does not end the pause, a further step back at 0 changes nothing, and neither
    // does Space there.
    const Step steps[] = {
        {Platform::KeyCodeRightArrow, 1, false}, {Platform::KeyCodeDownArrow, 2, false},
        // Past the end: pauses on the last picture.
        {Platform::KeyCodeRightArrow, 2, true},  {Platform::KeyCodeLeftArrow, 1, true},
        {Platform::KeyCodeUpArrow, 0, true},     {Platform::KeyCodeUpArrow, 0, true},
        {Platform::KeyCodeSpace, 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        view->keyDown(SlideshowTestFile::key(step.key));
        EXPECT_EQ(view->currentObjectIndex(), step.index);
        EXPECT_EQ(view->isPaused(), step.paused);
    }
    // The control box's step buttons do as the arrows, on a release inside.
    SlideshowControllerLayer* box = view->controllerLayer();
    // The event's point (500, 500) lies outside the control box, which ends at a height of 150.
    // The press still counts, because the outcome of the release is handed to mouseUp as
    // arguments.
    const Platform::Event click = SlideshowTestFile::mouseMove();
    // Next comes before previous so that the pair ends on index 0, which the check of the left
    // arrow below needs.
    for (auto [button, index] : {std::pair{box->nextButtonLayer(), 1}, std::pair{box->previousButtonLayer(), 0}}) {
        button->mouseDown(click);
        button->mouseUp(click, true, false);
        EXPECT_EQ(view->currentObjectIndex(), index);
    }
    // Left on the first picture keeps it and gives a running timer its full interval.
    view->startNextObjectTimer();
    // Three of the four seconds are used up before the key. Without a restart the tick would come
    // one second later, well within the following 3.9. No interval is set in this test, so it also
    // pins the default at four seconds.
    Testing::advance(3);
    SlideshowPictureLayer* first = view->currentLayer();
    view->keyDown(SlideshowTestFile::key(Platform::KeyCodeLeftArrow));
    EXPECT_EQ(view->currentLayer(), first);
    Testing::advance(3.9);
    EXPECT_EQ(view->currentObjectIndex(), 0);
    Testing::advance(0.1);
    EXPECT_EQ(view->currentObjectIndex(), 1);
}

TEST_F(SlideshowTest, AnimatedStepsTiltEnterAndFadeTheOldPicturesOldestFirst)
{
    // Animations now run along the test clock instead of ending at once, so their objects and the
    // layers that are fading out can be inspected midway.
    Platform::Layer::setAnimationsCompleteImmediately(false);
    auto view = slideshow(pictures(4), true);
    Platform::Layer* container = view->slideshowLayerContainer();
    SlideshowPictureLayer* first = view->currentLayer();
    ASSERT_TRUE(first);
    // It comes in from a larger, turned start to its own tilt, fading in.
    auto* entry = dynamic_cast<Platform::AnimationGroup*>(first->animationForKey(QStringLiteral("onOrderIn")));
    ASSERT_TRUE(entry);
    EXPECT_DOUBLE_EQ(entry->duration(), 1.5);
    ASSERT_EQ(entry->animations().size(), 2);
    auto* move = dynamic_cast<Platform::BasicAnimation*>(entry->animations().at(0).get());
    ASSERT_TRUE(move);
    EXPECT_EQ(move->keyPath(), QStringLiteral("transform"));
    // The layer already has its final transform while the animation runs. The two must agree, or
    // the picture would jump when the animation ends.
    EXPECT_EQ(move->toValue().value<QMatrix4x4>(), first->transform());
    const QMatrix4x4 start = move->fromValue().value<QMatrix4x4>();
    // The length of the first column is the scale, whatever the turn: a rotation by t at double
    // size has (2 cos t, 2 sin t), of length 2. The tolerance allows for the matrix holding
    // floats.
    EXPECT_NEAR(std::hypot(start(0, 0), start(1, 0)), 2.0, 1e-4);
    auto* appear = dynamic_cast<Platform::BasicAnimation*>(entry->animations().at(1).get());
    ASSERT_TRUE(appear);
    EXPECT_EQ(appear->keyPath(), QStringLiteral("opacity"));
    // The fade takes a third of the whole entry, so the picture is fully visible while it is still
    // moving into place.
    EXPECT_DOUBLE_EQ(appear->duration(), 0.5);
    // The stacking order is by number: fading pictures at 1, the current one at 50 and the control
    // box at 100.
    EXPECT_EQ(first->zPosition(), 50);
    EXPECT_EQ(first->bounds().size(), container->bounds().size());

    // Both steps happen with no time between them, so the fades of the first and second picture
    // start together; the clean-up checks below count on that.
    view->showNextObject();
    view->showNextObject();
    SlideshowPictureLayer* third = view->currentLayer();
    // Two fades queued, oldest first, beneath the current picture.
    ASSERT_EQ(view->layersCurrentlyRemoving().size(), 2);
    EXPECT_EQ(view->layersCurrentlyRemoving().first(), first);
    for (SlideshowPictureLayer* fading : view->layersCurrentlyRemoving()) {
        EXPECT_EQ(fading->zPosition(), 1);
        // Opacity holds the target of the fade from its start, so 0 here does not mean that the
        // fade is over. The list of layers being removed tells that.
        EXPECT_EQ(fading->opacity(), 0);
        EXPECT_TRUE(fading->animationForKey(QStringLiteral("removeAnim")));
    }
    // Two fading pictures and the current one; faded layers stay in the container until their
    // animation ends.
    EXPECT_EQ(container->sublayers().size(), 3);
    EXPECT_EQ(container->sublayersInDrawingOrder().last(), third);

    // Each ended fade takes away the oldest layer: once the first two fades
    // (begun together) are over, only the third picture, begun later, fades.
    Testing::advance(1.0);
    // With the first fades begun at 0 and this one at 1.0, the clock reads 2.05 at the next check
    // and 3.05 at the last. So a fade must last longer than 1.05 seconds and at most 2.05 for the
    // counts 3, 1 and 0 to come out.
    view->showNextObject();
    EXPECT_EQ(view->layersCurrentlyRemoving().size(), 3);
    Testing::advance(1.05);
    ASSERT_EQ(view->layersCurrentlyRemoving().size(), 1);
    EXPECT_EQ(view->layersCurrentlyRemoving().first(), third);
    // The third picture, still fading, and the fourth, now current.
    EXPECT_EQ(container->sublayers().size(), 2);
    Testing::advance(1);
    EXPECT_TRUE(view->layersCurrentlyRemoving().isEmpty());
    EXPECT_EQ(container->sublayers().size(), 1);

    // Every tilt lies between -0.125 and +0.115 radians on a 0.01 step.
    for (int i = 0; i < 30; ++i) {
        view->showFirstObject();
        // Each call to showFirstObject puts up a new layer with a newly drawn tilt, so the loop
        // takes 30 samples of it.
        const double tilt = SlideshowTestFile::tiltOf(view->currentLayer());
        EXPECT_GE(tilt, -0.125 - 1e-6);
        EXPECT_LE(tilt, 0.115 + 1e-6);
        // Scaled this way each allowed tilt is a whole number, from 0 for -0.125 to 24 for 0.115.
        // std::remainder gives the signed distance to the nearest whole number, so 15.9999 counts
        // as -0.0001 and a tiny float error on either side passes.
        EXPECT_NEAR(std::remainder((tilt + 0.125) * 100, 1.0), 0.0, 1e-3);
    }
}

TEST_F(SlideshowTest, WithoutAnimationTheNewPictureReplacesTheOldAtOnce)
{
    // With animations left running, one started by mistake would still be on the layer and show up
    // in animationKeys.
    Platform::Layer::setAnimationsCompleteImmediately(false);
    auto view = slideshow(pictures(3), false);
    EXPECT_TRUE(view->currentLayer()->animationKeys().isEmpty());
    view->showNextObject();
    view->showNextObject();
    EXPECT_TRUE(view->layersCurrentlyRemoving().isEmpty());
    ASSERT_EQ(view->slideshowLayerContainer()->sublayers().size(), 1);
    EXPECT_EQ(view->slideshowLayerContainer()->sublayers().first().get(), view->currentLayer());
    EXPECT_TRUE(view->currentLayer()->animationKeys().isEmpty());
    // The view decides which action a layer runs for a key; with animation off it answers with the
    // null action, so that the layer appears without a transition.
    EXPECT_TRUE(Platform::Layer::isNullAction(view->actionForLayer(view->currentLayer(), QStringLiteral("onOrderIn"))));
}

TEST_F(SlideshowTest, ControlsHideAfterFiveSecondsAndComeBackOnMovement)
{
    Platform::Layer::setAnimationsCompleteImmediately(false);
    auto view = slideshow(pictures(2));
    // Keeps picture steps out of this test. Otherwise the show would step after four seconds and
    // pause on the tick after that, while the control box is being timed.
    view->stopNextObjectTimer();
    SlideshowControllerLayer* box = view->controllerLayer();
    Testing::advance(4.9);
    EXPECT_FALSE(view->isControllerLayerHidden());
    Testing::advance(0.1);
    EXPECT_TRUE(view->isControllerLayerHidden());
    // The view calls the box hidden as soon as its fade starts, and the opacity is at its target
    // at once. The layer's own isHidden turns true when the fade ends.
    EXPECT_EQ(box->opacity(), 0);
    // It fades out over two seconds and is gone only then.
    EXPECT_FALSE(box->isHidden());
    Testing::advance(2.1);
    EXPECT_TRUE(box->isHidden());

    view->mouseMoved(SlideshowTestFile::mouseMove());
    EXPECT_FALSE(view->isControllerLayerHidden());
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->opacity(), 1);
    // Each movement starts the five seconds again.
    Testing::advance(4);
    // Four seconds after the last movement. If this one did not restart the count, the box would
    // be hidden one second later, long before the 4.9 seconds below are over.
    view->mouseMoved(SlideshowTestFile::mouseMove());
    Testing::advance(4.9);
    EXPECT_FALSE(view->isControllerLayerHidden());
    Testing::advance(0.1);
    EXPECT_TRUE(view->isControllerLayerHidden());
    // Moving during the fade out keeps the box.
    Testing::advance(1);
    view->mouseMoved(SlideshowTestFile::mouseMove());
    // This goes past the end of the two-second fade that was interrupted after one second, so its
    // completion must not hide the box any more. It also stays under five seconds from the
    // movement, so no new fade is due.
    Testing::advance(3);
    EXPECT_FALSE(box->isHidden());
    EXPECT_EQ(box->opacity(), 1);
}

TEST_F(SlideshowTest, ControlBoxStaysCentredAtTheBottomAndTheCaptionAtTheTopLeft)
{
    auto view = slideshow(pictures(1));
    SlideshowControllerLayer* box = view->controllerLayer();
    // Centred across: (1000 - 300) / 2 = 350. The y axis points up, so 50 is the distance from the
    // bottom edge.
    EXPECT_EQ(box->frame(), QRectF(350, 50, 300, 100));
    EXPECT_EQ(box->zPosition(), 100);
    EXPECT_EQ(view->slideshowLayerContainer()->frame(), QRectF(50, 50, 900, 700));
    // The resize alone must lay out the existing layers again: the box moves to (1400 - 300) / 2 =
    // 550 and the container becomes 1400 - 100 by 1000 - 100.
    view->setFrameSize(QSizeF(1400, 1000));
    EXPECT_EQ(box->frame(), QRectF(550, 50, 300, 100));
    EXPECT_EQ(view->slideshowLayerContainer()->frame(), QRectF(50, 50, 1300, 900));
    SlideshowInformationLayer* caption = view->informationLayer();
    EXPECT_EQ(caption->frame().left(), 16);
    // QRectF calls the larger y its bottom. With y pointing up that is the caption's upper edge,
    // 16 points below the top of the view.
    EXPECT_EQ(caption->frame().bottom(), 1000 - 16);
    // The tilted picture keeps the container's size and centre.
    EXPECT_EQ(view->currentLayer()->bounds().size(), QSizeF(1300, 900));
    // The position is the layer's centre in the container's space, half of 1300 by 900.
    EXPECT_EQ(view->currentLayer()->position(), QPointF(650, 450));
}

TEST_F(SlideshowTest, CaptionHasTitleRecordsAndOneNarrativePerPerson)
{
    Platform::Ref<Person> ann = person(QStringLiteral("Ann"), QStringLiteral("Miller"));
    Platform::Ref<Person> bob = person(QStringLiteral("Bob"), QStringLiteral("Miller"));
    BaseObjectRef family = insert("Family");
    const BaseMediaRef wedding = picture(QStringLiteral("Wedding"), QString(), ann.get());
    // The wedding picture now belongs to three records, two persons and a family, so the caption
    // has several records to name but two narratives to tell.
    MediaContainer::addMedia(bob.get(), wedding.get());
    MediaContainer::addMedia(family.get(), wedding.get());
    const BaseMediaRef untitled = picture(QString(), QString(), ann.get());
    context->processPendingChanges();
    const QString records = wedding->objectDescriptionsForAllRelatedMediaContainers();
    // An empty text here would make the comparisons below pass without showing that the records
    // appear.
    ASSERT_FALSE(records.isEmpty());

    // Builds the expected text with a generator of its own on the same context, so the test does
    // not depend on the wording of a narrative.
    auto narrativeOf = [this](Person* p) {
        const Platform::Ref<NarrativeReportGenerator> generator(new NarrativeReportGenerator(context.get()));
        generator->setPerson(p);
        return generator->personNarrativeString();
    };

    auto view = slideshow({wedding, untitled});
    SlideshowInformationLayer* caption = view->informationLayer();
    EXPECT_EQ(caption->object(), wedding.get());
    EXPECT_EQ(caption->stringForObject().string(), QStringLiteral("Wedding\r\r") + records);
    EXPECT_EQ(caption->stringForObject().attribute(Platform::AttributeName::Font, 0).value<QFont>().pixelSize(), 16);
    EXPECT_TRUE(caption->stringForObject().attribute(Platform::AttributeName::Font, 0).value<QFont>().bold());
    // "Wedding" takes positions 0 to 6 and the two separators 7 and 8, so 9 is the first character
    // of the records, in the smaller type.
    EXPECT_EQ(caption->stringForObject().attribute(Platform::AttributeName::Font, 9).value<QFont>().pixelSize(), 14);

    // Without a title only the records remain.
    view->showNextObject();
    // The separator goes with the title: a missing title must not leave empty lines at the start.
    EXPECT_EQ(caption->stringForObject().string(), untitled->objectDescriptionsForAllRelatedMediaContainers());

    // Two persons and a family: two narrative paragraphs, in small type.
    auto told = std::make_unique<SlideshowView>(QRectF(0, 0, 1000, 800));
    // Set before setObjects, so that the caption of the first picture is already built with the
    // narratives.
    told->setShowNarrativeReportInDescription(true);
    told->setObjects({wedding});
    const QString text = told->informationLayer()->stringForObject().string();
    const QString annText = narrativeOf(ann.get());
    const QString bobText = narrativeOf(bob.get());
    ASSERT_FALSE(annText.isEmpty());
    ASSERT_FALSE(bobText.isEmpty());
    EXPECT_TRUE(text.startsWith(QStringLiteral("Wedding\r\r") + records + QStringLiteral("\r\r")));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\r") + annText));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\r") + bobText));
    // One separator after the title, one before each of the two narratives. A family paragraph
    // would make a fourth. Which person comes first is left open, which is why the texts are
    // looked for with contains.
    EXPECT_EQ(text.count(QStringLiteral("\r\r")), 3);
    // The last character belongs to a narrative, whichever person it tells of.
    EXPECT_EQ(told->informationLayer()->stringForObject().attribute(Platform::AttributeName::Font, text.size() - 1)
                  .value<QFont>()
                  .pixelSize(),
              10);
}

TEST_F(SlideshowTest, CaptionBoxWrapsAtThreeHundredPointsAndHangsFromTheTopLeft)
{
    const BaseMediaRef shortTitle = picture(QStringLiteral("Hi"));
    const BaseMediaRef longTitle = picture(QStringLiteral("A picnic by the river with the whole family and the neighbours, "
                                                          "taken on a long summer afternoon after the harvest"));
    context->processPendingChanges();
    auto view = slideshow({shortTitle, longTitle});
    SlideshowInformationLayer* caption = view->informationLayer();
    // The caption layer is reused for the next picture, so the bounds are copied before the step.
    const QRectF small = caption->bounds();
    view->showNextObject();
    const QRectF large = caption->bounds();
    EXPECT_LT(small.width(), large.width());
    // The text wraps at 300 points, and 16 more are allowed for the box around it.
    EXPECT_LE(large.width(), 300 + 16);
    EXPECT_GT(large.height(), small.height() + 16);
    EXPECT_EQ(large.width(), std::round(large.width()));
    // Anchored at its top-left corner 16 points in from the view's top left.
    EXPECT_EQ(caption->frame().topLeft() + QPointF(0, large.height()), QPointF(16, 800 - 16));
}

TEST_F(SlideshowTest, BackdropsShadeGreyAndWhiteAlikeAndLeaveBlackPlain)
{
    // Rendered 10 by 200: the rows at the top, middle and bottom.
    auto render = [](int background) {
        // The view has the size of the image, so a row of the image is a row of the backdrop.
        SlideshowView view(QRectF(0, 0, 10, 200));
        view.setBackground(background);
        QImage image(10, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        {
            // The context draws through the painter, so it gets a scope of its own and is gone
            // before painter.end().
            Platform::GraphicsContext context(&painter, false, 200);
            view.backgroundLayer()->drawInContext(context);
        }
        painter.end();
        // A later change of the option leaves the drawn backdrop.
        view.setBackground(background == 1 ? 2 : 1);
        QImage again(10, 200, QImage::Format_ARGB32_Premultiplied);
        QPainter second(&again);
        {
            Platform::GraphicsContext context(&second, false, 200);
            view.backgroundLayer()->drawInContext(context);
        }
        second.end();
        EXPECT_EQ(again, image);
        // Image rows count from the top, so the three values are top, middle and bottom. The outer
        // samples lie a little inside the edges.
        return std::array<int, 3>{qGray(image.pixel(5, 1)), qGray(image.pixel(5, 100)), qGray(image.pixel(5, 198))};
    };
    const auto black = render(SlideshowView::BackgroundBlack);
    // A shade that takes a fraction of the ground leaves black at 0 everywhere.
    EXPECT_EQ(black, (std::array<int, 3>{0, 0, 0}));
    const auto grey = render(SlideshowView::BackgroundDarkGrey);
    const auto white = render(SlideshowView::BackgroundWhite);
    EXPECT_NEAR(white[1], 255, 2);
    EXPECT_NEAR(grey[1], 64, 2);
    // White at 255 in the middle should read about 191 at the top and 128 at the bottom, grey at
    // 64 about 48 and 32. The tolerance leaves room for one grey level of rounding, which at 64 is
    // a ratio of 0.016.
    for (const auto& shaded : {grey, white}) {
        // Darker towards both edges, more so at the bottom: by the same
        // fractions whatever the ground.
        EXPECT_NEAR(double(shaded[0]) / shaded[1], 0.75, 0.02);
        EXPECT_NEAR(double(shaded[2]) / shaded[1], 0.5, 0.02);
    }
}

TEST_F(SlideshowTest, PictureFrameFitsTheAreaOnlyWhenUpscaling)
{
    const BaseMediaRef small = picture(QStringLiteral("small"), QString(), nullptr, QSize(100, 50));
    BaseObjectRef holder = insert("Person");
    // A medium that is a link and has no picture, shown second to check what its layer does.
    Platform::Ref<MediaURL> link = MediaContainer::createNewMediaURL(holder.get());
    link->setTitle(QStringLiteral("Link"));
    context->processPendingChanges();
    for (bool upscale : {true, false}) {
        SCOPED_TRACE(upscale);
        auto view = std::make_unique<SlideshowView>(QRectF(0, 0, 1000, 800));
        view->setUpscaleImages(upscale);
        view->setObjects({small, BaseMediaRef(link.get())});
        SlideshowPictureLayer* layer = view->currentLayer();
        // The container is the view less 50 points; the picture area a further 50.
        const QRectF area = layer->bounds().adjusted(50, 50, -50, -50);
        // 1000 by 800 becomes a container of 900 by 700 and then an area of 800 by 600.
        EXPECT_EQ(area.size(), QSizeF(800, 600));
        const QRectF frame = layer->frameRect();
        EXPECT_EQ(frame.center(), area.center());
        // Enlarging uses the smaller of the two factors, 800 / 100 = 8 and 600 / 50 = 12, so the
        // picture keeps its shape and touches the sides: 800 by 400. Without enlarging it keeps
        // its pixel size.
        EXPECT_EQ(frame.size(), upscale ? QSizeF(800, 400) : QSizeF(100, 50));
        // A changed option leaves the picture on screen as it is.
        view->setUpscaleImages(!upscale);
        EXPECT_EQ(layer->frameRect(), frame);
        // A medium without a picture gets a layer with nothing in it, and a full caption.
        view->showNextObject();
        EXPECT_TRUE(view->currentLayer()->pictureFromObject().isNull());
        EXPECT_TRUE(view->currentLayer()->frameRect().isEmpty());
        EXPECT_TRUE(view->informationLayer()->stringForObject().string().startsWith(QStringLiteral("Link")));
    }
}

// The caption box never covers the picture: a picture it would reach moves
// below it or beside it, whichever leaves the picture larger; one it does not
// reach keeps the middle of the area.
TEST_F(SlideshowTest, PictureFrameKeepsClearOfTheCaption)
{
    const QString sentence = QStringLiteral("A picnic by the river with the whole family and the neighbours. ");
    // A caption text and a picture size, with the place where the picture must end up. The title
    // is repeated to make the caption grow downwards, as its width is limited.
    struct Case {
        const char* name;
        QString title;
        QSize picture;
        bool upscale;
        enum { Middle, Below, Beside } place;
    };
    // A 300 by 400 picture grows by 1.5 to 450 by 600 and leaves 175 points free on either side,
    // room enough for a short caption. A 400 by 300 one doubles to 800 by 600 and fills the area,
    // so a caption that reaches into the area forces it to move and shrink.
    const Case cases[] = {
        {"short caption, tall picture", QStringLiteral("Hi"), QSize(300, 400), true, Case::Middle},
        {"small picture", sentence.repeated(2), QSize(100, 50), false, Case::Middle},
        {"wrapped caption, picture filling the area", sentence.repeated(4), QSize(400, 300), true, Case::Below},
        {"caption down the left side", sentence.repeated(30), QSize(400, 300), true, Case::Beside},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BaseMediaRef medium = picture(c.title, QString(), nullptr, c.picture);
        context->processPendingChanges();
        auto view = std::make_unique<SlideshowView>(QRectF(0, 0, 1000, 800));
        view->setUpscaleImages(c.upscale);
        view->setObjects({medium});
        SlideshowPictureLayer* layer = view->currentLayer();
        SlideshowInformationLayer* captionBox = view->informationLayer();
        const QRectF area = layer->bounds().adjusted(50, 50, -50, -50);
        // At the steepest tilts either way and upright.
        for (const double tilt : {-0.125, 0.0, 0.115}) {
            SCOPED_TRACE(tilt);
            QMatrix4x4 rotation;
            // QMatrix4x4::rotate takes degrees, while the tilts are in radians.
            rotation.rotate(float(qRadiansToDegrees(tilt)), 0, 0, 1);
            // Replaces the tilt the view chose, so that the extremes are tested on every run. The
            // layer must work out the caption's place and the frame from the transform it has now.
            layer->setTransform(rotation);
            // The caption's corners in the tilted layer's own space, boxed.
            const QRectF caption = layer->convertRectFromLayer(captionBox->bounds(), captionBox);
            ASSERT_EQ(layer->captionRect(), caption);
            const QRectF frame = layer->frameRect();
            // An empty rectangle intersects nothing and would pass the next check unseen; its
            // height is also a divisor below.
            ASSERT_FALSE(frame.isEmpty());
            // The caption is widened by 16 points on each side, so the frame must keep a distance
            // and not merely avoid overlapping.
            EXPECT_FALSE(frame.intersects(caption.adjusted(-16, -16, 16, 16)))
                << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
            EXPECT_TRUE(area.contains(frame));
            EXPECT_NEAR(frame.width() / frame.height(), double(c.picture.width()) / c.picture.height(), 0.01);
            switch (c.place) {
            case Case::Middle:
                EXPECT_EQ(frame.center(), area.center());
                break;
            case Case::Below:
                // With y pointing up, below means smaller y: frame.bottom() is the picture's upper
                // edge and caption.top() the caption's lower one.
                EXPECT_LE(frame.bottom(), caption.top() - SlideshowPictureLayer::kCaptionGap);
                EXPECT_NEAR(frame.center().x(), area.center().x(), 0.5) << "centred across";
                break;
            case Case::Beside:
                EXPECT_GE(frame.left(), caption.right() + SlideshowPictureLayer::kCaptionGap);
                // The picture's upper edge lies above the caption's lower edge, so the two share
                // some height and the picture really stands to the right.
                EXPECT_GT(frame.top() + frame.height(), caption.top()) << "beside, not below";
                break;
            }
        }
    }
}

TEST_F(SlideshowTest, FullScreenFadesToBlackAndBackAndEscapeEndsTheShow)
{
    // The test holds the view through a QPointer and does not delete it: once opened, the view
    // goes away together with its window. The QPointer turns null when that happens.
    QPointer<SlideshowTestFile::ProbeSlideshowView> view = new SlideshowTestFile::ProbeSlideshowView(QRectF(0, 0, 1000, 1000));
    view->setObjects(pictures(2));
    ASSERT_TRUE(view->openInFullscreenWindow());
    EXPECT_EQ(view->blendSeen, 1);
    QPointer<SlideshowViewFullscreenWindow> window = view->windowForFullScreen();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->contentView(), view.data());
    EXPECT_EQ(window->level(), Platform::ScreenSaverWindowLevel);
    // When openInFullscreenWindow returns, the fade back is already over and the screens are
    // released.
    EXPECT_EQ(Platform::DisplayFade::currentBlend(), 0);
    EXPECT_FALSE(Platform::DisplayFade::isReserved());

    // Reset, because the value from entering is still 1 and would hide a hook that did not run on
    // the way out.
    view->blendSeen = -1;
    view->keyDown(SlideshowTestFile::key(Platform::KeyCodeEscape));
    EXPECT_EQ(view->blendSeen, 1);
    EXPECT_EQ(Platform::DisplayFade::currentBlend(), 0);
    EXPECT_FALSE(Platform::DisplayFade::isReserved());
    // The view must outlive its own key handler, so closing posts the deletion instead of carrying
    // it out. Until then it is paused and its hide timer is stopped, so neither acts on a view
    // that is about to go.
    ASSERT_TRUE(view);
    EXPECT_TRUE(view->isPaused());
    EXPECT_FALSE(view->isTimeToHideControllerLayerTimerRunning());
    SlideshowTestFile::finishDeferredDeletes();
    EXPECT_FALSE(window);
    EXPECT_FALSE(view);
}

TEST_F(SlideshowTest, ClosingTheFullScreenWindowOtherwiseEndsTheShowTheSameWay)
{
    QPointer<SlideshowView> view = new SlideshowView(QRectF(0, 0, 1000, 1000));
    view->setObjects(pictures(2));
    ASSERT_TRUE(view->openInFullscreenWindow());
    QPointer<SlideshowViewFullscreenWindow> window = view->windowForFullScreen();
    // Sent straight to the window, as when the window system closes it, so the ending has to work
    // without the view's Escape handling.
    QCloseEvent close;
    QCoreApplication::sendEvent(window.data(), &close);
    ASSERT_TRUE(view);
    // The view lets go of its window at once, although the window object itself lives until the
    // deferred deletes are delivered.
    EXPECT_FALSE(view->windowForFullScreen());
    EXPECT_TRUE(view->isPaused());
    EXPECT_EQ(Platform::DisplayFade::currentBlend(), 0);
    EXPECT_FALSE(Platform::DisplayFade::isReserved());
    SlideshowTestFile::finishDeferredDeletes();
    EXPECT_FALSE(window);
    EXPECT_FALSE(view);
}

TEST_F(SlideshowTest, AFailureWhileTheScreensAreDarkStillFadesThemBack)
{
    using SlideshowTestFile::ProbeSlideshowView;
    // On the way in: no window, the view stays with its caller, screens clear.
    auto failing = std::make_unique<ProbeSlideshowView>(QRectF(0, 0, 1000, 1000));
    failing->setObjects(pictures(2));
    failing->failEntering = true;
    // The exception thrown in the dark phase is caught inside and turned into a false result and a
    // log entry.
    EXPECT_FALSE(failing->openInFullscreenWindow());
    EXPECT_EQ(failing->blendSeen, 1);
    EXPECT_EQ(Platform::DisplayFade::currentBlend(), 0);
    EXPECT_FALSE(Platform::DisplayFade::isReserved());
    EXPECT_FALSE(failing->windowForFullScreen());
    // A parent would mean that the window still owns the view, and the view would then be deleted
    // both by it and by the unique_ptr.
    EXPECT_FALSE(failing->parentWidget());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("display lost")));
    SlideshowTestFile::finishDeferredDeletes();

    // On the way out: the window still goes and the screens come back.
    QPointer<ProbeSlideshowView> leaving = new ProbeSlideshowView(QRectF(0, 0, 1000, 1000));
    leaving->setObjects(pictures(2));
    leaving->failLeaving = true;
    ASSERT_TRUE(leaving->openInFullscreenWindow());
    QPointer<SlideshowViewFullscreenWindow> window = leaving->windowForFullScreen();
    // The exception must not leave this call, as the window still has to be put up for deletion
    // and the fade undone after it.
    leaving->closeFullscreenWindow();
    EXPECT_EQ(leaving->blendSeen, 1);
    EXPECT_EQ(Platform::DisplayFade::currentBlend(), 0);
    EXPECT_FALSE(Platform::DisplayFade::isReserved());
    SlideshowTestFile::finishDeferredDeletes();
    EXPECT_FALSE(window);
}

// MARK: - Configuration sheet

TEST_F(SlideshowTest, SheetWritesOnlyMissingDefaultsAndLeavesTheBackgroundUnset)
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // Stored before the sheet is created, so that creating it meets one value already set and has
    // to leave that one alone.
    defaults->setDouble(9.5, SlideshowConfigurationSheet::SecondsToNextObjectKey);
    auto sheet = SlideshowConfigurationSheet::createWithManagedObjectContext(context.get());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(defaults->doubleForKey(SlideshowConfigurationSheet::SecondsToNextObjectKey), 9.5);
    EXPECT_EQ(defaults->objectForKey(SlideshowConfigurationSheet::AnimateKey), QVariant(true));
    EXPECT_EQ(defaults->integerForKey(SlideshowConfigurationSheet::SortingOrderKey), 0);
    // Reading 0 does not tell a stored 0 from a key without a value, hence the separate check that
    // the value was written.
    EXPECT_TRUE(defaults->hasPersistentValueForKey(SlideshowConfigurationSheet::SortingOrderKey));
    EXPECT_EQ(defaults->objectForKey(SlideshowConfigurationSheet::ShowNarrativeReportInDescriptionKey), QVariant(true));
    EXPECT_EQ(defaults->objectForKey(SlideshowConfigurationSheet::UpscaleImagesKey), QVariant(true));
    // The background alone stays unset; the pop-up then shows its first entry.
    EXPECT_FALSE(defaults->hasPersistentValueForKey(SlideshowConfigurationSheet::BackgroundKey));

    // The controls show the settings and store each change.
    EXPECT_EQ(sheet->secondsField()->value(), 9.5);
    EXPECT_TRUE(sheet->animateCheckBox()->isChecked());
    EXPECT_EQ(sheet->backgroundPopUp()->currentIndex(), 0);
    sheet->animateCheckBox()->setChecked(false);
    EXPECT_FALSE(defaults->boolForKey(SlideshowConfigurationSheet::AnimateKey));
    sheet->backgroundPopUp()->setCurrentIndex(2);
    // QComboBox emits activated for a choice made by the user but not for setCurrentIndex, so the
    // test emits it. The check box and the number field signal changes made from code as well.
    emit sheet->backgroundPopUp()->activated(2);
    EXPECT_EQ(defaults->integerForKey(SlideshowConfigurationSheet::BackgroundKey), 2);
    sheet->secondsField()->setValue(6);
    EXPECT_EQ(defaults->doubleForKey(SlideshowConfigurationSheet::SecondsToNextObjectKey), 6);
}

TEST_F(SlideshowTest, SheetShowsEveryPictureOfTheTreeOrExactlyTheMediaHandedIn)
{
    const BaseMediaRef one = picture(QStringLiteral("one"));
    const BaseMediaRef two = picture(QStringLiteral("two"));
    BaseObjectRef holder = insert("Person");
    Platform::Ref<MediaURL> link = MediaContainer::createNewMediaURL(holder.get());
    context->processPendingChanges();
    auto sheet = SlideshowConfigurationSheet::createWithManagedObjectContext(context.get());
    QStringList all = SlideshowTestFile::titlesOf(sheet->mediaPictureObjectsToShow());
    // The order of fetched media is not part of the check, so the titles are sorted. The link is
    // in the tree too, and must be missing here because it is no picture.
    all.sort();
    EXPECT_EQ(all, (QStringList{"one", "two"}));
    // Fetched anew: a picture added later is there.
    picture(QStringLiteral("three"));
    context->processPendingChanges();
    EXPECT_EQ(sheet->mediaPictureObjectsToShow().size(), 3);

    // A list handed in replaces the fetch: it keeps its order, the link stays in although it has
    // no picture, and the other pictures of the tree are left out.
    sheet->setAvailableObjects(QList<BaseMediaRef>{two, BaseMediaRef(link.get())});
    const QList<BaseMediaRef> handedIn = sheet->mediaPictureObjectsToShow();
    ASSERT_EQ(handedIn.size(), 2);
    EXPECT_EQ(handedIn.at(0).get(), two.get());
    EXPECT_EQ(handedIn.at(1).get(), link.get());
}

TEST_F(SlideshowTest, SheetWithoutPicturesShowsTheAlertInsteadOfItself)
{
    // The tree does have a medium, but a link, so the sheet must look for pictures and not just
    // for media.
    BaseObjectRef holder = insert("Person");
    MediaContainer::createNewMediaURL(holder.get());
    context->processPendingChanges();
    Platform::Window window(QSizeF(600, 400));
    window.makeKeyAndOrderFront();
    // The answer must be registered before the sheet opens, or the fixture's handler would report
    // the alert as a failure.
    Testing::answerer().expectAlert(Platform::AlertFirstButtonReturn, QStringLiteral("no pictures"));
    auto sheet = SlideshowConfigurationSheet::createWithManagedObjectContext(context.get());
    sheet->openAsSheetModalForWindow(&window);
    // Lets queued work run, so that the alert has been shown and answered before the checks.
    Testing::runUntilIdle();
    EXPECT_FALSE(sheet->isOpen());
    ASSERT_EQ(Testing::answerer().shownAlerts().size(), 1);
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    // The same through the document's class lookup.
    const auto* contextClass =
        Platform::ClassRegistry::shared().classNamed<ContextSheetClass>(QStringLiteral("SlideshowConfigurationSheet"));
    ASSERT_TRUE(contextClass);
    // Each expectation is used up by one alert, so the second opening needs its own.
    Testing::answerer().expectAlert(Platform::AlertFirstButtonReturn, QStringLiteral("no pictures"));
    std::shared_ptr<BaseSheet> viaDocument = contextClass->createWithManagedObjectContext(context.get());
    viaDocument->openAsSheetModalForWindow(&window);
    Testing::runUntilIdle();
    EXPECT_FALSE(viaDocument->isOpen());
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
}

TEST_F(SlideshowTest, StartingPassesTheSettingsAndOpensTheShowInFullScreen)
{
    const BaseMediaRef late = picture(QStringLiteral("late"), QStringLiteral("2000-01-01"));
    const BaseMediaRef early = picture(QStringLiteral("early"), QStringLiteral("1900-01-01"));
    context->processPendingChanges();
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // The switches are set to false because the sheet would fill in true for each of them; a view
    // that got the defaults instead of the stored settings would fail below.
    defaults->setDouble(7, SlideshowConfigurationSheet::SecondsToNextObjectKey);
    defaults->setBool(false, SlideshowConfigurationSheet::AnimateKey);
    defaults->setBool(false, SlideshowConfigurationSheet::UpscaleImagesKey);
    defaults->setBool(false, SlideshowConfigurationSheet::ShowNarrativeReportInDescriptionKey);
    defaults->setInteger(1, SlideshowConfigurationSheet::BackgroundKey);

    // Found by the media section's lookup, which hands in one record's media.
    const auto* mediaClass =
        Platform::ClassRegistry::shared().classNamed<MediaSlideshowSheetClass>(QStringLiteral("SlideshowConfigurationSheet"));
    ASSERT_TRUE(mediaClass);

    Platform::Window window(QSizeF(600, 400));
    window.makeKeyAndOrderFront();
    auto sheet = SlideshowConfigurationSheet::createWithManagedObjectContext(context.get());
    sheet->setAvailableObjects(QList<BaseMediaRef>{late, early});
    sheet->openAsSheetModalForWindow(&window);
    ASSERT_TRUE(sheet->isOpen());
    // The view belongs to its full-screen window from here on, so the test watches it through a
    // QPointer.
    QPointer<SlideshowView> view = sheet->startSlideshow(sheet->startButton());
    ASSERT_TRUE(view);
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_TRUE(view->windowForFullScreen());
    EXPECT_EQ(view->secondsToNextObject(), 7);
    EXPECT_FALSE(view->animateSlideshow());
    EXPECT_FALSE(view->upscaleImages());
    EXPECT_FALSE(view->showNarrativeReportInDescription());
    EXPECT_EQ(view->background(), 1);
    EXPECT_EQ(view->sortingOrder(), 0);
    // The media were handed in as late, early. The sorting order was not set in this test, so the
    // 0 written by the sheet must have reached the view and sorted them.
    EXPECT_EQ(SlideshowTestFile::titlesOf(view->objects()), (QStringList{"early", "late"}));
    EXPECT_EQ(Platform::DisplayFade::currentBlend(), 0);
    // The timer must already be running with the seven seconds from the settings, since the test
    // does not start it.
    Testing::advance(7);
    EXPECT_EQ(view->currentObjectIndex(), 1);
    // The close button ends the show like Escape does: the view is gone once the deferred deletes
    // are delivered.
    view->controllerLayer()->closeButtonPressed();
    SlideshowTestFile::finishDeferredDeletes();
    EXPECT_FALSE(view);
}
