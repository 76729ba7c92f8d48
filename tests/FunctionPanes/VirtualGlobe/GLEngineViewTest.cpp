/*
 * Tests the engine view from its render timer up to its OpenGL frames. The timing tests drive a
 * virtual clock and read back the seconds that reach the scene; the drawing tests wait for a real
 * frame, read it back and probe single pixels. Nearly everything runs through a small host, a
 * window with a container holding a recording subclass of the view, so full screen has a superview
 * to leave and return to. The texture and hint tests add a fixture that points the resource lookup
 * at a temporary folder. A backing scale of 2 needs a process of its own, so one test starts a
 * child that runs another.
 */
#include "Classes/FunctionPanes/VirtualGlobe/GLEngineFullScreenWindow.h"
#include "Classes/FunctionPanes/VirtualGlobe/GLEngineString.h"
#include "Classes/FunctionPanes/VirtualGlobe/GLEngineTexture.h"
#include "Classes/FunctionPanes/VirtualGlobe/GLEngineView.h"
#include "OrvantaCore/Layers/NonRetainingTimer.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/ApplicationActivation.h"
#include "Platform/UI/DisplayFade.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/OpenGL/GL.h"
#include "PlatformOpenGL/OpenGLTestSupport.h"
#include "VirtualGlobeTestSupport.h"
#include "Platform/UI/OpenGL/LayerRenderer.h"
#include "Platform/UI/Window.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace Platform;
using namespace OpenGLTesting;

namespace GLEngineViewTestFile {

// An engine view recording the seconds each tick passes, drawing what the
// test hands it.
class TestEngineView : public GLEngineView {
public:
    // The overlay flag goes straight to the base class; tickWhenHidden is what the override below
    // answers. With its default of true, ticks go on behind a hidden view, so a test that wants
    // them to stop must pass false.
    explicit TestEngineView(const QRectF& frame, bool overlay = false, bool tickWhenHidden = true)
        : GLEngineView(frame, overlay)
        , tickWhenHidden_(tickWhenHidden)
    {
    }
    // Gets one entry per handle call and is not emptied by the class, so tests clear it before the
    // stretch they want to count.
    QList<float> deltas;
    // May be left empty, in which case a frame shows just what the base class puts there.
    std::function<void()> scene;
    void handle(float seconds) override { deltas << seconds; }
    void draw() override
    {
        if (scene) scene();
    }
    bool shouldCallHandleWhenNotVisible() const override { return tickWhenHidden_; }

private:
    bool tickWhenHidden_;
};

// A plain view remembering the keys that reached it.
class KeyRecordingView : public View {
public:
    using View::View;
    QList<quint16> keys;
    // Stores the key and does not pass it on, so a key that the engine view hands up the chain
    // ends here and can be counted.
    void keyDown(const Event& event) override { keys << event.keyCode(); }
};

// A window holding a container view that holds the engine view.
struct Host {
    // The window is not shown by the host. The render timer runs all the same, so the timing tests
    // need no visible window; tests that read frames or press keys call show() themselves.
    Window window{QSizeF(200, 100)};
    KeyRecordingView* container = new KeyRecordingView(QRectF(0, 0, 200, 100));
    // A raw pointer that the host does not delete. A test may therefore destroy the view itself,
    // or hold it in a unique_ptr while it is out of the container, as long as it does not use this
    // pointer after the view is gone.
    TestEngineView* view;
    explicit Host(const QRectF& frame = QRectF(10, 10, 50, 40), bool tickWhenHidden = true)
        : view(new TestEngineView(frame, false, tickWhenHidden))
    {
        window.setContentView(container);
        container->addSubview(view);
    }
};

void postActivation(const QString& name)
{
    // The cast makes the variant hold a plain QObject pointer to the application, which is the
    // sender the notification carries.
    NotificationCenter::defaultCenter().postNotificationName(name, QVariant::fromValue(static_cast<QObject*>(qApp)));
}

} // namespace GLEngineViewTestFile

using namespace GLEngineViewTestFile;

// Ticks made by hand at chosen times of the virtual clock (the timer itself
// stopped): the seconds handed to the scene.
TEST(GLEngineViewRenderLoop, TickPassesTheSecondsSinceTheLastWithGapsOfTheFirstSecondDropped)
{
    Host host;
    // With the timer running, advancing the clock would add ticks of its own, and the count of one
    // entry per step below would fail.
    host.view->stopRendering();
    struct Step {
        const char* what;
        double advance; // before the tick
        bool reset;     // resetTiming before advancing
        float expected;
    };
    // The steps run on one view and build on each other. The clock stands at 0.05, 0.55 and 0.65 s
    // for the first three ticks, so the 0.5 s gap falls within the first second and gives 0, while
    // 0.1 s passes. The 3 s pause ends at 3.65 s, past the first second, and passes whole. After
    // the reset the count starts again: the ticks come at 0.3, 0.6 and 0.8 s, and of the last two
    // gaps just the one of 0.2 s is under the limit.
    const Step steps[] = {
        {"the first tick", 0.05, false, 0},
        {"a pause over 0.21 s within the first second", 0.5, false, 0},
        {"a short pause within the first second", 0.1, false, 0.1f},
        {"a pause of 3 s after the first second", 3.0, false, 3.0f},
        {"a regular frame", 0.02, false, 0.02f},
        {"the first tick after a reset", 0.3, true, 0},
        {"a pause over 0.21 s within the first second after the reset", 0.3, false, 0},
        {"a pause under 0.21 s passes", 0.2, false, 0.2f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The reset comes before the clock moves, so the 0.3 s that follow lie between the reset
        // and the tick and are still expected to give 0.
        if (step.reset) host.view->resetTiming();
        Testing::advance(step.advance);
        host.view->deltas.clear();
        host.view->timerFired();
        ASSERT_EQ(host.view->deltas.size(), 1);
        EXPECT_NEAR(host.view->deltas.first(), step.expected, 1e-5);
    }
    // The clock has moved 0.3 + 0.3 + 0.2 = 0.8 s since the reset, and the value expected is that
    // sum with a minus sign. Callers have to reckon with a negative elapsed time.
    EXPECT_NEAR(host.view->totalTimeElapsed(), -0.8, 1e-9);
    EXPECT_EQ(host.view->timeSinceStart(), host.view->totalTimeElapsed());
}

TEST(GLEngineViewRenderLoop, TimerTicksInAWindowHiddenOrNotAndStopsWhenTheViewLeavesIt)
{
    Host host;
    ASSERT_TRUE(host.view->timer()->isRunning());
    host.view->timer()->setNewFrameRate(10);
    // At 10 frames a second the ticks fall at 0.1 to 1.0 s, which makes ten. The extra 0.05 s
    // keeps the end of the stretch away from a tick, so rounding cannot add or lose one; the next
    // two stretches keep that offset.
    Testing::advance(1.05);
    EXPECT_EQ(host.view->deltas.size(), 10);
    EXPECT_EQ(host.view->deltas.first(), 0.0f);
    // The tolerance is needed because the seconds are floats, and 0.1 has no exact float value.
    EXPECT_NEAR(host.view->deltas.last(), 0.1, 1e-5);

    host.view->deltas.clear();
    host.view->setHidden(true);
    Testing::advance(1.0);
    EXPECT_EQ(host.view->deltas.size(), 10) << "a hidden view goes on ticking";

    host.view->deltas.clear();
    host.container->setHidden(true); // a hidden ancestor too
    Testing::advance(0.5);
    EXPECT_EQ(host.view->deltas.size(), 5);
    host.container->setHidden(false);

    host.view->deltas.clear();
    host.view->removeFromSuperview();
    // A view without a superview has no owner here, so the unique_ptr holds it until it is handed
    // back below. host.view stays usable in the meantime because it points at the same object.
    std::unique_ptr<TestEngineView> removed(host.view);
    EXPECT_FALSE(host.view->timer()->isRunning());
    Testing::advance(1.0);
    EXPECT_TRUE(host.view->deltas.isEmpty()) << "a view out of its window stops ticking";
    host.view->timerFired(); // a tick arriving anyway does nothing without a window
    EXPECT_TRUE(host.view->deltas.isEmpty());

    // release() gives the ownership up as the container takes the view in; keeping it in the
    // unique_ptr as well would delete the view twice.
    host.container->addSubview(removed.release());
    EXPECT_TRUE(host.view->timer()->isRunning());
    Testing::advance(0.5);
    EXPECT_EQ(host.view->deltas.size(), 5);
}

TEST(GLEngineViewRenderLoop, SubclassMayStopTicksWhileHidden)
{
    // Passing false makes shouldCallHandleWhenNotVisible answer false. Hiding the container is
    // enough to make the view count as not visible, although the view's own hidden flag is
    // untouched.
    Host host(QRectF(10, 10, 50, 40), false);
    host.view->timer()->setNewFrameRate(10);
    host.container->setHidden(true);
    Testing::advance(1.05);
    EXPECT_TRUE(host.view->deltas.isEmpty());
    host.container->setHidden(false);
    // Showing the container again is all it takes for handle to be called again: no restart of the
    // timer is asked for, and a full second gives the full ten ticks.
    Testing::advance(1.0);
    EXPECT_EQ(host.view->deltas.size(), 10);
}

// Each step and the rate the timer runs at afterwards.
TEST(GLEngineViewFrameRates, RequestsAndActivationChangesReachTheTimerAsTheyShould)
{
    Host host;
    NonRetainingTimer* timer = host.view->timer();
    EXPECT_EQ(host.view->foregroundFramesPerSecond(), 50);
    // The view's own figure and the timer's rate can differ from the start. The timer keeps its
    // default until a foreground rate other than the recorded one is set.
    EXPECT_EQ(timer->frameRate(), NonRetainingTimer::DefaultFrameRate) << "50 is recorded, not passed";
    struct Step {
        const char* what;
        std::function<void()> act;
        qint64 foreground;
        qint64 timerRate;
    };
    GLEngineView* view = host.view;
    // The order matters, since each step starts from the rates the one before left. Resigning puts
    // the timer at 8 and leaves the foreground rate alone: 20 stays 20. Setting 20 again then
    // changes nothing and the timer stays at 8, whereas setting 50 goes through at once even
    // though the application is inactive. Activating brings the timer back to the recorded rate,
    // 30 by then.
    const Step steps[] = {
        {"the same value again sends nothing", [&] { view->setForegroundFramesPerSecond(50); }, 50,
         NonRetainingTimer::DefaultFrameRate},
        {"a new value is sent at once", [&] { view->setForegroundFramesPerSecond(20); }, 20, 20},
        {"resigning", [] { postActivation(ApplicationWillResignActiveNotification); }, 20, 8},
        {"the same value while inactive sends nothing", [&] { view->setForegroundFramesPerSecond(20); }, 20, 8},
        {"a new value while inactive replaces 8", [&] { view->setForegroundFramesPerSecond(50); }, 50, 50},
        {"resigning again", [] { postActivation(ApplicationWillResignActiveNotification); }, 50, 8},
        {"a new value while inactive", [&] { view->setForegroundFramesPerSecond(30); }, 30, 30},
        {"activating sets the foreground rate of the moment",
         [] { postActivation(ApplicationWillBecomeActiveNotification); }, 30, 30},
        {"resigning from any sender", [] {
             // No sender is given here, so this step passes only if the view listens for the name
             // whatever object posted it.
             NotificationCenter::defaultCenter().postNotificationName(ApplicationWillResignActiveNotification);
         }, 30, 8},
        {"activating", [] { postActivation(ApplicationWillBecomeActiveNotification); }, 30, 30},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(view->foregroundFramesPerSecond(), step.foreground);
        EXPECT_EQ(timer->frameRate(), step.timerRate);
    }
    // The rate is the one ticks come at.
    host.view->deltas.clear();
    // At 30 frames a second a period is 1/30 s, so the added 1/60 s is half a period: it puts the
    // end of the stretch between tick 30 and tick 31.
    Testing::advance(1.0 + 1.0 / 60);
    EXPECT_EQ(host.view->deltas.size(), 30);
}

// --- In OpenGL ------------------------------------------------------------------

namespace GLEngineViewTestFile {

// Compared exactly with pixels read back, so it has to match the colour leftHalfScene sets, (0, 1,
// 0) in GL's range of 0 to 1.
const QColor sceneColor(0, 255, 0);
const QColor overlayColor(0, 0, 255);
const QColor clearColor(0, 0, 0);

// Fills the left half of the view, whatever its size, in a projection of its own.
void leftHalfScene()
{
    GL::matrixMode(GL::MatrixMode::Projection);
    // ortho multiplies onto the current matrix, so without the identity first the projection would
    // change from frame to frame.
    GL::loadIdentity();
    GL::ortho(-1, 1, -1, 1, -1, 1);
    GL::matrixMode(GL::MatrixMode::ModelView);
    GL::loadIdentity();
    GL::color4f(0, 1, 0, 1);
    GL::begin(GL::Primitive::Quads);
    // The projection runs from -1 to 1 on both axes, so x from -1 to 0 is the left half. In a
    // viewport 240 pixels wide, that is pixels 0 to 119.
    GL::vertex2f(-1, -1);
    GL::vertex2f(0, -1);
    GL::vertex2f(0, 1);
    GL::vertex2f(-1, 1);
    GL::end();
}

// A 120 × 60 point view whose scene fills its left half (in its own
// projection, so the viewport decides where) and whose overlay holds a
// square at (70, 10, 20, 20) points: both must land where they belong on a
// drawable of the backing scale's pixels.
void checkSceneAndOverlayAtTheirPlaces(double expectedScale, bool firstViewsOfTheProcess)
{
    Window window(QSizeF(120, 60));
    auto* view = new TestEngineView(QRectF(0, 0, 120, 60), true);
    window.setContentView(view);
    view->scene = leftHalfScene;
    Ref<Layer> square = Layer::layer();
    square->setFrame(QRectF(70, 10, 20, 20));
    square->setBackgroundColor(overlayColor);
    view->rootLayer()->addSublayer(square.get());
    window.show();
    // Ends on a frame or on a reason why there is no context, so a machine without OpenGL fails on
    // the next line with that reason instead of a bare timeout. A failed ASSERT leaves just this
    // helper, not the test that called it.
    ASSERT_TRUE(waitUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); }));
    ASSERT_TRUE(view->hasContext()) << qPrintable(view->contextFailureReason());

    ASSERT_EQ(window.backingScaleFactor(), expectedScale);
    // Pixel positions below are whole numbers of points times s, so the helper works for whole
    // scales such as 1 and 2.
    const int s = int(expectedScale);
    EXPECT_EQ(view->hiDPIScaling(), float(s));
    EXPECT_EQ(view->viewToHiDPIPosition(QPointF(3, 4)), QPointF(3 * s, 4 * s));
    EXPECT_EQ(view->hiDPIToViewPosition(QPointF(3 * s, 4 * s)), QPointF(3, 4));
    ASSERT_TRUE(view->makeCurrentContext());
    int viewport[4] = {};
    GL::getViewport(viewport);
    // At scale 2 the viewport is 240 × 120 pixels for a view of 120 × 60 points. A viewport left
    // in points would squeeze the scene into the lower left quarter of the drawable.
    EXPECT_EQ(QRect(viewport[0], viewport[1], viewport[2], viewport[3]), QRect(0, 0, 120 * s, 60 * s));
    EXPECT_EQ(view->caRendererRootLayer()->transform().map(QVector3D(1, 1, 0)), QVector3D(s, s, 0));
    // The root layer covers the view in points; the scale above maps it onto the pixels.
    EXPECT_EQ(view->rootLayer()->frame(), QRectF(0, 0, 120, 60));

    // The square was added to the layer tree by hand; flushing commits such pending changes before
    // the frame that is to show them.
    Transaction::flush();
    const QImage frame = view->readFrame();
    ASSERT_EQ(frame.size(), QSize(120 * s, 60 * s));
    // The scene ends at x = 60 points, and the probes at 58 and 61 stay off that edge, where
    // multisampling could blend the colours.
    EXPECT_EQ(pixelFromBottom(frame, 2 * s, 2 * s), sceneColor);
    EXPECT_EQ(pixelFromBottom(frame, 58 * s, 58 * s), sceneColor);
    EXPECT_EQ(pixelFromBottom(frame, 61 * s, 30 * s), clearColor);
    EXPECT_EQ(pixelFromBottom(frame, 120 * s - 1, 60 * s - 1), clearColor);
    // The square is probed right at its edges, so a shift of one pixel shows. At scale 2 it covers
    // x from 140 to 179 and y from 20 to 59, counted from the bottom: (140, 20) and (179, 59) must
    // be blue, while x = 139, x = 180, y = 60 and y = 19 must be clear.
    EXPECT_EQ(pixelFromBottom(frame, 70 * s, 10 * s), overlayColor);
    EXPECT_EQ(pixelFromBottom(frame, 90 * s - 1, 30 * s - 1), overlayColor);
    EXPECT_EQ(pixelFromBottom(frame, 70 * s - 1, 20 * s), clearColor);
    EXPECT_EQ(pixelFromBottom(frame, 90 * s, 20 * s), clearColor);
    EXPECT_EQ(pixelFromBottom(frame, 80 * s, 30 * s), clearColor);
    EXPECT_EQ(pixelFromBottom(frame, 80 * s, 10 * s - 1), clearColor);

    // The log line can be counted only where no earlier view of the process has already caused it.
    // At backing scale 1 the tests before this one make views too, so that run stops here.
    if (!firstViewsOfTheProcess) return;
    // What the system gave differs from the format asked for (no 32-bit
    // depth buffer on the software renderer): said once, for all views.
    auto* second = new TestEngineView(QRectF(0, 0, 120, 60));
    Window otherWindow(QSizeF(120, 60));
    otherWindow.setContentView(second);
    otherWindow.show();
    ASSERT_TRUE(waitUntil([&] { return second->frameCount() > 0; }));
    second->readFrame();
    const QStringList lines = Testing::capturedLog().filter(QStringLiteral("GLEngineView: asked for"));
    // The expected count depends on the machine: no line if the system gave at least 32 bits of
    // depth and exactly 4 samples, otherwise one line for the two views together, carrying the
    // values it gave.
    if (view->depthBufferSize() >= 32 && view->samples() == 4) {
        EXPECT_TRUE(lines.isEmpty());
    } else {
        ASSERT_EQ(lines.size(), 1) << qPrintable(Testing::capturedLog().join(QLatin1Char('\n')));
        EXPECT_EQ(lines.first(), QStringLiteral("GLEngineView: asked for a 32-bit depth buffer and 4 samples, "
                                                "the system gave %1 and %2")
                                     .arg(view->depthBufferSize())
                                     .arg(view->samples()));
    }
}

} // namespace GLEngineViewTestFile

using namespace GLEngineViewTestFile;

TEST(GLEngineViewDrawing, SceneAndOverlayAtTheirPlacesAtBackingScale1)
{
    // In the child the screens have a scale of 2, so the check for a scale of 1 would fail there.
    if (VirtualGlobeTesting::isBackingScale2Child()) GTEST_SKIP();
    checkSceneAndOverlayAtTheirPlaces(1, false);
}

// Run in a child process whose screens have a device pixel ratio of 2; its
// views are the first of their process.
TEST(GLEngineViewDrawing, SceneAndOverlayAtTheirPlacesAtBackingScale2)
{
    if (!VirtualGlobeTesting::isBackingScale2Child()) GTEST_SKIP() << "runs in a child process at backing scale 2";
    checkSceneAndOverlayAtTheirPlaces(2, true);
}

TEST(GLEngineViewDrawing, ChildProcessAtBackingScale2Passes)
{
    // Skipped in the child so that a child does not start another one.
    if (VirtualGlobeTesting::isBackingScale2Child()) GTEST_SKIP();
    // The name has to stay the same as that of the test above. Run directly in the parent that
    // test skips itself, so it is this call that gets it to run.
    VirtualGlobeTesting::expectPassingAtBackingScale2({QStringLiteral("GLEngineViewDrawing.SceneAndOverlayAtTheirPlacesAtBackingScale2")});
}

// --- Full screen ------------------------------------------------------------------

TEST(GLEngineViewFullScreen, EscReturnsTheViewToItsSuperviewWithTheSuperviewsBounds)
{
    Host host;
    host.window.show();
    TestEngineView* view = host.view;
    view->scene = leftHalfScene;
    // A missing context ends the wait too. The pixel checks below are guarded by hasContext, so
    // the window handling is still tested on a machine without OpenGL.
    ASSERT_TRUE(waitUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); }));
    view->openAsFullScreen();
    ASSERT_TRUE(view->isFullScreen());
    if (view->hasContext()) {
        // The view draws in the full-screen window's context.
        const QImage frame = view->readFrame();
        EXPECT_EQ(pixelFromBottom(frame, 2, 2), sceneColor);
        // Near the right edge, thus in the empty half. The position comes from the frame's own
        // width because the size of the screen is not known beforehand.
        EXPECT_EQ(pixelFromBottom(frame, frame.width() - 3, 2), clearColor);
    }
    GLEngineFullScreenWindow* full = view->windowForFullScreen();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->contentView(), view);
    // A view that is a window's content view has no superview, which is why the way back depends
    // on the superview remembered on entering.
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_EQ(view->previousSuperView(), host.container);
    EXPECT_EQ(full->level(), int(ScreenSaverWindowLevel));
    EXPECT_EQ(full->styleMask(), quint64(0));
    EXPECT_TRUE(full->canBecomeKeyWindow());
    EXPECT_TRUE(full->canBecomeMainWindow());
    EXPECT_EQ(Window::keyWindow(), full);
    EXPECT_TRUE(view->timer()->isRunning());
    EXPECT_EQ(view->frame().size(), QSizeF(full->screenFrame().size()));
    EXPECT_FALSE(DisplayFade::isReserved()) << "the fades end with the way in";
    EXPECT_EQ(DisplayFade::currentBlend(), 0.0);
    // Timing starts anew: the first tick in full screen passes 0.
    view->deltas.clear();
    Testing::advance(0.5);
    ASSERT_FALSE(view->deltas.isEmpty());
    EXPECT_EQ(view->deltas.first(), 0.0f);

    view->openAsFullScreen(); // already there: nothing
    EXPECT_EQ(view->windowForFullScreen(), full);

    Testing::pressKey(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isFullScreen());
    EXPECT_EQ(view->windowForFullScreen(), nullptr);
    EXPECT_EQ(view->superview(), host.container);
    // The view comes back filling the container, 200 × 100, and not with the frame of (10, 10, 50,
    // 40) it had before. The frame size and the probe at x = 197 below follow from that.
    EXPECT_EQ(view->frame(), host.container->bounds());
    EXPECT_EQ(view->windowOfView(), &host.window);
    EXPECT_TRUE(view->timer()->isRunning());
    EXPECT_TRUE(host.container->keys.isEmpty()) << "Esc is not passed on";
    if (view->hasContext()) {
        const QImage frame = view->readFrame();
        EXPECT_EQ(frame.size(), QSize(200, 100));
        EXPECT_EQ(pixelFromBottom(frame, 2, 2), sceneColor);
        EXPECT_EQ(pixelFromBottom(frame, 197, 2), clearColor);
    }
    EXPECT_FALSE(DisplayFade::isReserved());
    EXPECT_EQ(DisplayFade::currentBlend(), 0.0);
    view->deltas.clear();
    Testing::advance(0.5);
    EXPECT_FALSE(view->deltas.isEmpty()) << "ticks go on in the window";
}

TEST(GLEngineViewFullScreen, EscOutsideFullScreenChangesNothingAndOtherKeysPassOn)
{
    Host host;
    host.window.show();
    const QRectF frame = host.view->frame();
    // Esc is consumed by the view even when there is no full screen to leave, so a superview
    // cannot count on seeing it; the next key shows that others do travel up.
    Testing::pressKey(host.view, Qt::Key_Escape);
    EXPECT_FALSE(host.view->isFullScreen());
    EXPECT_EQ(host.view->superview(), host.container);
    EXPECT_EQ(host.view->frame(), frame);
    EXPECT_TRUE(host.container->keys.isEmpty()) << "Esc is swallowed";
    Testing::pressKey(host.view, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(host.container->keys.size(), 1) << "other keys go on up";
    host.view->switchBackToWindowed(); // not in full screen: nothing
    EXPECT_EQ(host.view->superview(), host.container);
    EXPECT_EQ(host.view->frame(), frame);
}

TEST(GLEngineViewFullScreen, ViewDestroyedInFullScreenTakesItsWindowAlong)
{
    Host host;
    host.window.show();
    // A QPointer turns null when its object is destroyed, so the check at the end tells whether
    // the window went, without touching freed memory.
    QPointer<TestEngineView> view = host.view;
    view->openAsFullScreen();
    QPointer<GLEngineFullScreenWindow> full = view->windowForFullScreen();
    ASSERT_TRUE(full);
    delete view.data();
    EXPECT_FALSE(full);
}

// A new backing scale reaches every overlay layer's contents scale and the
// overlay's geometry at once, before any frame.
TEST(GLEngineViewDrawing, BackingScaleChangeRescalesTheOverlay)
{
    Window window(QSizeF(100, 50));
    auto* view = new TestEngineView(QRectF(0, 0, 100, 50), true);
    window.setContentView(view);
    Ref<Layer> square = Layer::layer();
    Ref<Layer> inner = Layer::layer();
    // Nested one level down, so the new scale has to be carried through the whole layer tree and
    // not just to the root's direct sublayers.
    square->addSublayer(inner.get());
    view->rootLayer()->addSublayer(square.get());
    // Going up, down and up again shows that each scale replaces the last. Were it multiplied on,
    // the transform would read 2, 2 and 6 instead of 2, 1 and 3.
    for (const double scale : {2.0, 1.0, 3.0}) {
        SCOPED_TRACE(scale);
        window.setBackingScaleFactorForTesting(scale);
        EXPECT_EQ(square->contentsScale(), scale);
        EXPECT_EQ(inner->contentsScale(), scale);
        EXPECT_EQ(view->caRendererRootLayer()->contentsScale(), scale);
        EXPECT_EQ(view->caRendererRootLayer()->transform().map(QVector3D(1, 1, 0)),
                  QVector3D(float(scale), float(scale), 0));
        // Two units are at work. The layers keep their geometry in points, 100 × 50 at any scale,
        // and the renderer's bounds are in pixels, 300 × 150 at scale 3.
        EXPECT_EQ(view->caRendererRootLayer()->bounds(), QRectF(0, 0, 100, 50));
        EXPECT_EQ(view->rootLayer()->frame(), QRectF(0, 0, 100, 50));
        EXPECT_EQ(view->caRenderer()->bounds(), QRectF(0, 0, 100 * scale, 50 * scale));
        EXPECT_EQ(view->hiDPIScaling(), float(scale));
    }
}

TEST(GLEngineViewDrawing, ViewWithoutOverlayHasNoRenderer)
{
    TestEngineView view(QRectF(0, 0, 40, 40));
    EXPECT_FALSE(view.useCALayerOverlay());
    EXPECT_EQ(view.caRenderer(), nullptr);
    EXPECT_EQ(view.rootLayer(), nullptr);
    // Both calls must return without a renderer, so code that draws or reshapes need not ask first
    // whether the view has an overlay.
    view.renderCARenderer(); // nothing to render
    view.reshapeCARenderer();
}

TEST(GLEngineViewFullScreen, ViewWithoutSuperviewStaysWhereItIs)
{
    Window window(QSizeF(100, 50));
    auto* view = new TestEngineView(QRectF(0, 0, 100, 50));
    // As the content view of its window it has no superview, so there would be nothing to put it
    // back into. The request is refused before anything is moved or faded, and logged.
    window.setContentView(view);
    view->openAsFullScreen();
    EXPECT_FALSE(view->isFullScreen());
    EXPECT_EQ(window.contentView(), view);
    EXPECT_EQ(view->windowOfView(), &window);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("GLEngineView: a view without a superview does not go to full screen")));
    EXPECT_FALSE(DisplayFade::isReserved());
}

// --- Textures and the full-screen hint ----------------------------------------------

namespace GLEngineViewTestFile {

const QString hintText = QStringLiteral("Esc takes you back");

// A shown host whose images and strings come from a folder of the test's own:
// pictures by name and the hint's text.
class EngineViewResources : public ::testing::Test {
protected:
    // A fatal failure in here makes gtest skip the test body, so the tests may rely on a shown
    // host with a context. TearDown still runs, and copes with a host that was not made.
    void SetUp() override
    {
        ASSERT_TRUE(resources.isValid());
        QDir dir(resources.path());
        ASSERT_TRUE(dir.mkpath(QStringLiteral("images")));
        ASSERT_TRUE(dir.mkpath(QStringLiteral("strings/main")));
        QFile table(dir.filePath(QStringLiteral("strings/main/Localizable.json")));
        ASSERT_TRUE(table.open(QIODevice::WriteOnly));
        // The key is the one under which the hint's text is looked up; the file name and the
        // folder are part of that lookup too.
        table.write(QStringLiteral("{\"_GLEngineView_PressEscToQuitFullscreen\": \"%1\"}").arg(hintText).toUtf8());
        table.close();
        // Kept before it is replaced, so that TearDown can put it back for the tests that follow.
        // The new folder is set before the host exists, so nothing the host looks up comes from
        // the old one.
        previousResources = AppPaths::resourcesDirectoryForTesting();
        AppPaths::setResourcesDirectoryForTesting(resources.path());
        host = std::make_unique<Host>();
        host->window.show();
        TestEngineView* view = host->view;
        ASSERT_TRUE(waitUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); }));
        ASSERT_TRUE(view->hasContext()) << qPrintable(view->contextFailureReason());
    }
    void TearDown() override
    {
        // The host goes first, while its folder is still in place. The image cache is emptied
        // because it could otherwise answer later tests with pictures from a folder that is about
        // to be deleted.
        host.reset();
        Images::clearCache();
        AppPaths::setResourcesDirectoryForTesting(previousResources);
    }
    QString writeImage(const QString& name, QSize size)
    {
        const QString path = resources.path() + QStringLiteral("/images/") + name + QStringLiteral(".png");
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 40, 10));
        // EXPECT and not ASSERT, since a fatal assertion can only be used in a function returning
        // void.
        EXPECT_TRUE(image.save(path));
        return path;
    }

    QTemporaryDir resources;
    QString previousResources;
    std::unique_ptr<Host> host;
};

// Pixels of the frame's top-left corner (where the hint goes) that are white
// or nearly so.
int whitePixelsAtTopLeft(const QImage& frame)
{
    // Gives the pixels a known format whatever readFrame returned. Row 0 is the top of the image
    // here, unlike in pixelFromBottom.
    const QImage image = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int count = 0;
    for (int y = 0; y < qMin(60, image.height()); ++y)
        for (int x = 0; x < qMin(400, image.width()); ++x) {
            const QRgb p = image.pixel(x, y);
            // The threshold of 200 on all three channels lets in slightly blended text and keeps
            // out the green scene, whose red and blue are 0.
            if (qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200) ++count;
        }
    return count;
}

// A scene whose projection has its y axis pointing down, in backing-store
// pixels, that draws the hint over it.
void hintScene(GLEngineView* view)
{
    const QRectF pixels = view->convertRectToBacking(view->bounds());
    GL::matrixMode(GL::MatrixMode::Projection);
    GL::loadIdentity();
    // The bottom is given as the height and the top as 0, which turns the y axis over: (10, 10) is
    // then ten pixels down from the top left corner.
    GL::gluOrtho2D(0, pixels.width(), pixels.height(), 0);
    GL::matrixMode(GL::MatrixMode::ModelView);
    GL::loadIdentity();
    view->drawPressEscToCloseString();
}

} // namespace GLEngineViewTestFile

using namespace GLEngineViewTestFile;

// The view answers its texture operations with its own context current,
// whichever context was current before.
TEST_F(EngineViewResources, TexturesByNameAreMadeOnceAndFoundAgain)
{
    GLEngineView* view = host->view;
    const QString path = writeImage(QStringLiteral("EngineViewPicture"), QSize(32, 16));
    // With no context current, making the texture can work only if the view makes its own context
    // current first.
    view->clearCurrentContext();
    GLEngineTexture* first = view->textureForFileName(QStringLiteral("EngineViewPicture"));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first->glTextureID(), 0u);
    EXPECT_EQ(first->textureMode(), GLEngineTexture::TextureRectangle) << "a rectangle texture unless asked otherwise";
    EXPECT_EQ(first->size(), QSizeF(32, 16));

    // A second load would fail without the file: the list answers the first.
    ASSERT_TRUE(QFile::remove(path));
    Images::clearCache();
    view->clearCurrentContext();
    // The name alone decides. Asking for a Texture2D still gives the rectangle texture made first,
    // so a caller must look at textureMode() and not assume the mode it asked for.
    EXPECT_EQ(view->textureForFileName(QStringLiteral("EngineViewPicture"), GLEngineTexture::Texture2D), first);
    EXPECT_EQ(view->findTextureForFileName(QStringLiteral("EngineViewPicture")), first);
    EXPECT_EQ(view->textures().count(), 1);

    // A missing name gives nothing and leaves the list as it was.
    EXPECT_EQ(view->textureForFileName(QStringLiteral("NoSuchEngineViewPicture")), nullptr);
    EXPECT_EQ(view->findTextureForFileName(QStringLiteral("NoSuchEngineViewPicture")), nullptr);
    EXPECT_EQ(view->textures().count(), 1);
}

TEST_F(EngineViewResources, TexturesFromImagesAndTheirRemoval)
{
    GLEngineView* view = host->view;
    writeImage(QStringLiteral("EngineViewNamed"), QSize(8, 8));
    GLEngineTexture* named = view->textureForFileName(QStringLiteral("EngineViewNamed"));
    ASSERT_NE(named, nullptr);
    QImage image(QSize(16, 8), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    view->clearCurrentContext();
    GLEngineTexture* fromImage = view->createTextureForImage(image, GLEngineTexture::Texture2D);
    ASSERT_NE(fromImage, nullptr);
    EXPECT_NE(fromImage->glTextureID(), 0u);
    // The image is 16 × 8 and the texture reports 16 × 16. A Texture2D's size need not be that of
    // its image, whereas the rectangle texture above kept its 32 × 16.
    EXPECT_EQ(fromImage->size(), QSizeF(16, 16));
    EXPECT_TRUE(fromImage->fileName().isEmpty());
    // The texture made from an image has an empty file name, and a search for an empty name must
    // not match it.
    EXPECT_EQ(view->findTextureForFileName(QString()), nullptr) << "never found by name";
    ASSERT_EQ(view->textures().count(), 2);
    EXPECT_EQ(view->textures().at(1), fromImage);

    view->removeTexture(named);
    ASSERT_EQ(view->textures().count(), 1);
    EXPECT_EQ(view->textures().at(0), fromImage);
    EXPECT_EQ(view->findTextureForFileName(QStringLiteral("EngineViewNamed")), nullptr);
    view->removeTexture(named); // no longer in the list: nothing
    EXPECT_EQ(view->textures().count(), 1);

    view->removeAllTextures();
    EXPECT_EQ(view->textures().count(), 0);
    // Asked again, the name loads again.
    EXPECT_NE(view->textureForFileName(QStringLiteral("EngineViewNamed")), nullptr);
    EXPECT_EQ(view->textures().count(), 1);
}

// Each move and whether the textures survive it.
TEST_F(EngineViewResources, TexturesGoWhenTheViewLeavesItsWindowOnly)
{
    writeImage(QStringLiteral("EngineViewKept"), QSize(8, 8));
    TestEngineView* view = host->view;
    auto* sibling = new View(QRectF(100, 0, 100, 100));
    host->container->addSubview(sibling);
    Window otherWindow(QSizeF(120, 80));
    auto* otherContainer = new View(QRectF(0, 0, 120, 80));
    otherWindow.setContentView(otherContainer);
    // Holds the view between the last step and the end of the test, while no superview owns it.
    std::unique_ptr<TestEngineView> detached;
    struct Step {
        const char* what;
        std::function<void()> move;
        bool kept;
    };
    // Each step starts where the one before left the view, and the one that takes it out of its
    // window has to come last, as the others need it in one. Even a move to another window keeps
    // the textures, so moving must not be treated as leaving.
    const Step steps[] = {
        {"into another view of the same window", [&] { sibling->addSubview(view); }, true},
        {"back within the window", [&] { host->container->addSubview(view); }, true},
        {"into another window", [&] { otherContainer->addSubview(view); }, true},
        {"back into the first window", [&] { host->container->addSubview(view); }, true},
        {"into full screen and back", [&] {
             view->openAsFullScreen();
             // Inside a lambda a failed ASSERT ends just the lambda, so the loop goes on to its
             // own checks.
             ASSERT_TRUE(view->isFullScreen());
             view->switchBackToWindowed();
         }, true},
        {"out of its window", [&] {
             view->removeFromSuperview();
             detached.reset(view);
         }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // After a step that kept the texture this finds it in the list; it loads the file only
        // when the list is empty.
        GLEngineTexture* texture = view->textureForFileName(QStringLiteral("EngineViewKept"));
        ASSERT_NE(texture, nullptr);
        ASSERT_EQ(view->textures().count(), 1);
        step.move();
        EXPECT_EQ(view->textures().count(), step.kept ? 1 : 0);
        // The pointer is compared only if the texture was kept; after the other step it must not
        // be used any more.
        if (step.kept) {
            EXPECT_EQ(view->findTextureForFileName(QStringLiteral("EngineViewKept")), texture);
        }
    }
    // Shown again, it loads what it asks for anew.
    host->container->addSubview(detached.release());
    EXPECT_NE(view->textureForFileName(QStringLiteral("EngineViewKept")), nullptr);
    EXPECT_EQ(view->textures().count(), 1);
}

TEST_F(EngineViewResources, TheHintIsMadeOnEnteringFullScreenDrawnAndReleasedOnLeaving)
{
    TestEngineView* view = host->view;
    // The scene asks for the hint in every frame, in the window as well. No white pixels there
    // thus means that the drawing call itself does nothing while there is no hint.
    view->scene = [view] { hintScene(view); };
    EXPECT_EQ(view->pressEscToReturnString(), nullptr);
    ASSERT_TRUE(view->makeCurrentContext());
    EXPECT_EQ(whitePixelsAtTopLeft(view->readFrame()), 0) << "no hint outside full screen";

    view->openAsFullScreen();
    ASSERT_TRUE(view->isFullScreen());
    GLEngineString* hint = view->pressEscToReturnString();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->string().string(), hintText);
    const QFont font = hint->string().attribute(AttributeName::Font, 0).value<QFont>();
    EXPECT_TRUE(font.bold());
    EXPECT_EQ(Fonts::pointSize(font), 24);
    EXPECT_EQ(font.family(), Fonts::systemFontFamily());
    EXPECT_EQ(hint->textColor(), QColor(Qt::white));
    EXPECT_EQ(hint->boxColor().alpha(), 0);
    EXPECT_EQ(hint->borderColor().alpha(), 0);

    // The hint's texture is made when it is first drawn, not when full screen is entered, so the
    // frame has to be read before texName and texSize mean anything.
    const QImage frame = view->readFrame();
    ASSERT_TRUE(hint->texName() != 0) << "the first frame made the texture";
    EXPECT_GT(whitePixelsAtTopLeft(frame), 50) << "the hint's white text shows";
    // At (10, 10) from the top left: nothing white above or left of it.
    const QImage image = frame.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Looking at red is enough: this scene draws nothing but the hint, so a pixel is either the
    // black background or part of the white text.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) ASSERT_LT(qRed(image.pixel(x, y)), 200) << x << "," << y;
    // And nothing below the hint's texture.
    const int bottom = 10 + int(hint->texSize().height());
    for (int x = 0; x < 400 && x < image.width(); ++x) ASSERT_LT(qRed(image.pixel(x, bottom + 2)), 200) << x;

    Testing::pressKey(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isFullScreen());
    EXPECT_EQ(view->pressEscToReturnString(), nullptr);
    EXPECT_EQ(whitePixelsAtTopLeft(view->readFrame()), 0) << "no hint back in the window";
}

// Teardown in full screen: the window, the hint and the textures go, in the
// view's context, without touching what went before them.
TEST_F(EngineViewResources, ViewDestroyedInFullScreenWithTexturesAndHint)
{
    TestEngineView* view = host->view;
    writeImage(QStringLiteral("EngineViewGone"), QSize(8, 8));
    ASSERT_NE(view->textureForFileName(QStringLiteral("EngineViewGone")), nullptr);
    view->openAsFullScreen();
    ASSERT_NE(view->pressEscToReturnString(), nullptr);
    view->readFrame();
    QPointer<GLEngineFullScreenWindow> full = view->windowForFullScreen();
    // The host's own pointer dangles from here on. That does no harm in TearDown, as the host does
    // not delete the view through it.
    delete view; // the hint, the textures and the window go with it
    EXPECT_FALSE(full);
}
