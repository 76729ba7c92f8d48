#include "tests/FunctionPanes/VirtualGlobe/RecordingResponderLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMConnectionProblemLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMCopyrightLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMInfoLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMQuadTreeNode.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMResponderLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTimelineLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobeMainViewInterface.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/OpenGL/GL.h"
#include "Platform/UI/Window.h"
#include "PlatformOpenGL/OpenGLTestSupport.h"
#include "VirtualGlobeTestSupport.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QProcess>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>

using namespace Platform;
using namespace OpenGLTesting;

namespace OSMOpenGLViewTestFile {

// The globe pane as far as the view reads it: settings by key and the
// camera its main sub-view stored.
class TestPane : public VirtualGlobeFunctionPaneInterface, public VirtualGlobeMainViewInterface {
public:
    // Looked up at each call, so a test can change an entry after the view has been given the
    // pane; a key that is not in the map yields an invalid QVariant.
    QVariantMap settings;
    QVariantMap attributes;
    QVariant settingForKey(const QString& key) const override { return settings.value(key); }
    VirtualGlobeFunctionPaneInterface* functionPane() const override
    {
        return const_cast<TestPane*>(this);
    }
    QVariantMap localFunctionPaneAttributes() const override { return attributes; }
};

// A window holding a container (not flipped) that holds the globe view at
// (10, 10); the render loop's timer stopped, so the camera moves only when
// the test ticks.
struct GlobeHost {
    Window window{QSizeF(220, 120)};
    View* container = new View(QRectF(0, 0, 220, 120));
    // The view is 200 by 100, so its centre in its own points is (100, 50). The drag and
    // double-click numbers below rest on this size.
    OSMOpenGLView* view = new OSMOpenGLView(QRectF(10, 10, 200, 100));
    TestPane pane;
    GlobeHost()
    {
        window.setContentView(container);
        container->addSubview(view);
        view->stopRendering();
        view->setMainView(&pane);
    }
    // A mouse event at a point of the view.
    Event mouse(EventType type, QPointF viewPoint, double timestamp, quint64 flags = 0, qint64 clicks = 1)
    {
        // Tests give points of the view, while events carry points of the window; the offset is
        // the view's origin in the container, so (100, 50) is sent as (110, 60).
        return Event::mouseEvent(type, viewPoint + QPointF(10, 10), flags, timestamp, &window, clicks);
    }
    void tick(double seconds, int times = 1)
    {
        for (int i = 0; i < times; ++i) view->handle(float(seconds));
    }
    // Waits for a first frame or a context failure, whichever comes first, and reports true only
    // with a context. Callers print the failure reason when it is false.
    bool showAndDraw()
    {
        window.show();
        return waitUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); }) &&
               view->hasContext();
    }
    // Draws one more frame with the camera as it is now.
    bool redraw()
    {
        // The count is read before the redraw is requested, so the wait ends with a frame drawn
        // after the call and not with an earlier one.
        const qint64 frames = view->frameCount();
        view->setNeedsDisplay(true);
        return waitUntil([&] { return view->frameCount() > frames; });
    }
};

// The tolerance is relative for large elements and absolute for small ones: an expected 200 allows
// 0.002, while an expected 0 allows 0.00001. A purely relative limit would leave no room at all
// around zero.
void expectMatrixNear(const std::array<double, 16>& actual, const std::array<double, 16>& expected)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5 * std::max(1.0, std::fabs(expected[i]))) << "element " << i;
}

// Double-clicks the globe off its centre, with or without Shift, lets the
// camera's second pass and checks that the clicked point sits at the view's
// centre and the scale doubled or halved.
void checkDoubleClickBringsThePointToTheCentre(double expectedScale)
{
    GlobeHost host;
    // Otherwise the first frame would start turning the camera towards the pins, and the clicked
    // point would move while the test measures it.
    host.view->camera().setFirstRunInThisSession(false);
    host.view->setScale(1);
    ASSERT_TRUE(host.showAndDraw()) << qPrintable(host.view->contextFailureReason());
    // The parameter is the backing scale, pixels per point, and not the camera's scale, which
    // starts at 1 here.
    ASSERT_EQ(host.view->hiDPiScale(), float(expectedScale));
    EXPECT_EQ(host.view->hiDPiBounds().size(), QSizeF(200 * expectedScale, 100 * expectedScale));
    host.window.makeKeyAndOrderFront();

    struct Case {
        const char* what;
        quint64 flags;
        float scaleFactor;
        QPointF click;
    };
    const Case cases[] = {
        {"no Shift doubles", 0, 2, QPointF(130, 70)},
        {"Shift halves", EventModifierShift, 0.5f, QPointF(70, 35)},
    };
    double time = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The saved projection has to match the camera as the previous case left it, or the click
        // would be traced to the wrong point of the globe.
        ASSERT_TRUE(host.redraw());
        CartesianPoint hits[2];
        ASSERT_TRUE(host.view->savedProjection().intersectionPoints(hits, float(c.click.x()), float(c.click.y()),
                                                                    CartesianPoint{0, 0, 0}, 2));
        // The line through the click meets the globe twice, and both points project onto the
        // click. The second is taken as the visible one; the check after the animation would fail
        // for the other, because turning the clicked point to the centre moves the far one
        // elsewhere.
        const CartesianPoint clicked = hits[1];
        // In backing pixels, with the frame's own matrices.
        const std::array<float, 3> before = host.view->screenCoordinatesForVertex({clicked.x, clicked.y, clicked.z});
        // At backing scale 2 a click at (130, 70) has to come out at (260, 140) pixels, within
        // half a pixel.
        EXPECT_NEAR(before[0], c.click.x() * expectedScale, 0.5);
        EXPECT_NEAR(before[1], c.click.y() * expectedScale, 0.5);
        const float scaleBefore = host.view->scale();
        // The window has to be key again after the waiting above, since a double-click in a titled
        // window that is not key counts as a plain release.
        host.window.makeKeyAndOrderFront();
        host.view->mouseDown(host.mouse(EventType::LeftMouseDown, c.click, time, c.flags, 2));
        host.view->mouseUp(host.mouse(EventType::LeftMouseUp, c.click, time += 0.05, c.flags, 2));
        EXPECT_EQ(host.view->shiftModifierKeyPressed(), c.flags != 0);
        EXPECT_TRUE(host.view->camera().animatingScale());
        // Five ticks of 0.25 s give 1.25 s, enough for the turn and the scaling to finish before
        // the results are read.
        host.tick(0.25, 5);
        EXPECT_FALSE(host.view->camera().animatingXRot());
        // The cases share one host, so the scale goes from 1 to 2 in the first and from 2 back to
        // 1 in the second.
        EXPECT_NEAR(host.view->scale(), scaleBefore * c.scaleFactor, 1e-5);
        ASSERT_TRUE(host.redraw());
        const std::array<float, 3> after = host.view->screenCoordinatesForVertex({clicked.x, clicked.y, clicked.z});
        // The view's centre in pixels: (100, 50) at backing scale 1 and (200, 100) at 2. The
        // redraw above is needed because the conversion uses the last frame's matrices.
        EXPECT_NEAR(after[0], 100 * expectedScale, 0.5);
        EXPECT_NEAR(after[1], 50 * expectedScale, 0.5);
        time += 10;
    }
}

} // namespace OSMOpenGLViewTestFile

using namespace OSMOpenGLViewTestFile;

TEST(OSMOpenGLViewCreation, MakesTheEmptyGlobesPartsAndTheOverlaysInOrder)
{
    GlobeHost host;
    OSMOpenGLView* view = host.view;
    EXPECT_TRUE(view->useCALayerOverlay());

    OSMQuadTreeNode* root = view->quadTreeRootNode();
    ASSERT_NE(root, nullptr);
    // The root of an empty globe has node, target zoom level and tile range all at zero: eight
    // values compared with a vector of eight zeros.
    EXPECT_EQ(std::vector<int>({root->nodeX(), root->nodeY(), root->nodeZ(), root->targetZoomLevel(), root->minX(),
                                root->maxX(), root->minY(), root->maxY()}),
              std::vector<int>(8, 0));
    EXPECT_EQ(root->parentNode(), nullptr);
    // The node stores its host as a base class pointer, and the cast makes the view's pointer
    // comparable with it even if that base does not sit at the view's own address.
    EXPECT_EQ(root->openGLMapView(), static_cast<OSMQuadTreeHost*>(view));
    EXPECT_EQ(root->childCount(), 0);
    ASSERT_NE(view->tileLoadingController(), nullptr);
    EXPECT_EQ(view->tileLoadingController()->openGLView(), view);
    EXPECT_EQ(view->tileLoadingController()->cachedTileCount(), 0);
    ASSERT_NE(view->pinController(), nullptr);
    EXPECT_EQ(view->pinController()->personDicts(), nullptr);
    // Without persons the box collapses to zeros, so a caller that frames the pins gets a usable
    // box at longitude 0, latitude 0 instead of inverted limits.
    const OSMPinBox none = view->pinController()->boxForPersons({});
    EXPECT_EQ((std::array<float, 4>{none.phiMin, none.phiMax, none.thetaMin, none.thetaMax}),
              (std::array<float, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(view->drawPins());
    EXPECT_FALSE(view->isGridVisible());
    EXPECT_FALSE(view->hasPinUnderMouse());

    ASSERT_NE(view->timelineLayer(), nullptr);
    EXPECT_TRUE(view->timelineLayer()->timelineHidden());
    EXPECT_EQ(view->timelineLayer()->opacity(), 0);
    EXPECT_EQ(view->timelineLayer()->openGLView(), view);
    EXPECT_EQ(view->openStreetMapCopyRightLayer()->copyRightText(), QStringLiteral("\u00a9 OpenStreetMap"));

    // The overlays in their order, the shadows last.
    const std::array<ImageLayer*, 4> shadows = view->shadowLayers();
    // The order matters because later sublayers are drawn over earlier ones: the shadows lie on
    // top of the other overlays.
    const QList<Layer*> expected = {view->timelineLayer(),           view->infoLayer(),
                                    view->connectionProblemLayer(),  view->openStreetMapCopyRightLayer(),
                                    shadows[0], shadows[1], shadows[2], shadows[3]};
    QList<Layer*> actual;
    for (const Ref<Layer>& layer : view->rootLayer()->sublayers()) actual << layer.get();
    EXPECT_EQ(actual, expected);

    const QSizeF size = view->rootLayer()->bounds().size();
    const double w = size.width();
    const double h = size.height();
    struct Shadow {
        QRectF frame;
        double opacity;
        unsigned mask;
    };
    // One strip 8 points thick for each edge of the root layer. Each mask stretches the strip
    // along its edge and leaves the opposite margin flexible, so the left one keeps x at 0 and the
    // right one stays at w - 8 when the layer is resized.
    const Shadow shadowCases[4] = {
        {QRectF(0, 0, 8, h), 0.25, kCALayerMaxXMargin | kCALayerHeightSizable},
        {QRectF(w - 8, 0, 8, h), 0.125, kCALayerMinXMargin | kCALayerHeightSizable},
        {QRectF(0, 0, w, 8), 0.1, kCALayerWidthSizable | kCALayerMaxYMargin},
        {QRectF(0, h - 8, w, 8), 0.15, kCALayerWidthSizable | kCALayerMinYMargin},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shadows[i]->frame(), shadowCases[i].frame);
        EXPECT_DOUBLE_EQ(shadows[i]->opacity(), shadowCases[i].opacity);
        EXPECT_EQ(shadows[i]->autoresizingMask(), shadowCases[i].mask);
        EXPECT_EQ(shadows[i]->imageScaling(), 1);
        EXPECT_FALSE(shadows[i]->shouldFlipImage());
        EXPECT_FALSE(shadows[i]->image().isNull());
    }

    // The camera as a new globe has it; the first frame frames the pins.
    EXPECT_EQ(view->xRot(), -170.0f);
    EXPECT_EQ(view->yRot(), -45.0f);
    EXPECT_EQ(view->scale(), 0.1f);
    EXPECT_EQ(view->gridZoomLevel(), 6);
    EXPECT_TRUE(view->firstRunInThisSession());

    // Lit by the camera from the start: the sun stands behind the viewer.
    EXPECT_FALSE(view->viewCurrentTime());
    // Turned into the camera's axes, a sun behind the viewer is the direction (0, 0, 1), whatever
    // the rotation. The comparison therefore needs no world coordinates of its own.
    const CartesianPoint sunInView = worldToViewDirection(view->sunDirectionCart(), view->xRot(), view->yRot());
    EXPECT_NEAR(sunInView.x, 0, 1e-4);
    EXPECT_NEAR(sunInView.y, 0, 1e-4);
    EXPECT_NEAR(sunInView.z, 1, 1e-4);
}

TEST(OSMOpenGLViewCreation, DestructionAndCloseReachTheControllers)
{
    GlobeHost host;
    // One call on the view has to reach both controllers, since each keeps its own record of being
    // prepared.
    host.view->prepareForClose();
    EXPECT_TRUE(host.view->pinController()->isPreparedForClose());
    EXPECT_TRUE(host.view->tileLoadingController()->isPreparedForClose());
}

TEST(OSMOpenGLViewPane, SettingsAndTheSavedCameraComeThroughTheMainView)
{
    GlobeHost host;
    host.pane.settings.insert(QStringLiteral("showGrid"), true);
    EXPECT_EQ(host.view->functionPaneSettingForKey(QStringLiteral("showGrid")), QVariant(true));
    EXPECT_FALSE(host.view->functionPaneSettingForKey(QStringLiteral("unknown")).isValid());

    // Nothing saved: the first frame frames the (absent) pins.
    host.view->awakeFromNib();
    EXPECT_TRUE(host.view->firstRunInThisSession());
    EXPECT_EQ(host.view->xRot(), -170.0f);

    host.pane.attributes = {{QStringLiteral("rotationX"), 100.0}, {QStringLiteral("rotationY"), 30.0},
                            {QStringLiteral("scale"), 0.8}};
    host.view->awakeFromNib();
    EXPECT_FALSE(host.view->firstRunInThisSession());
    // The saved rotation of 100 does not appear at once: the camera starts at its negative, -100,
    // and turns to 100 during the ticks below. The tilt of 30 is there from the start.
    EXPECT_EQ(host.view->xRot(), -100.0f);
    EXPECT_EQ(host.view->yRot(), 30.0f);
    host.tick(0.25, 5);
    EXPECT_FLOAT_EQ(host.view->xRot(), 100.0f);
    EXPECT_FLOAT_EQ(host.view->scale(), 0.8f);

    // Without a main view there is no pane to ask, so even a key that was set a moment ago gives
    // an invalid value.
    host.view->setMainView(nullptr);
    EXPECT_FALSE(host.view->functionPaneSettingForKey(QStringLiteral("showGrid")).isValid());
}

TEST(OSMOpenGLViewFrameRates, MovementRaisesTheRenderLoopAndRestLowersIt)
{
    GlobeHost host;
    OSMOpenGLView* view = host.view;
    struct Step {
        const char* what;
        std::function<void()> act;
        qint64 rate;
    };
    // The steps share one view and have to run in this order, because each starts from the state
    // the one before left behind. The rate is 50 while something moves, is pressed or is hovered,
    // and 20 at rest.
    const Step steps[] = {
        {"a tick at rest", [&] { host.tick(0.02); }, 20},
        {"a scale animation started and ticking", [&] { view->zoomIn(); host.tick(0.02); }, 50},
        {"the animation over", [&] { host.tick(0.5, 3); }, 20},
        {"a press on the globe", [&] { view->mouseDown(host.mouse(EventType::LeftMouseDown, {50, 50}, 1)); }, 50},
        {"the release and a tick at rest", [&] {
             // The press raised the rate without a tick. It comes down with a tick after the
             // release, and since nothing was dragged, there is no glide to keep it up.
             view->mouseUp(host.mouse(EventType::LeftMouseUp, {50, 50}, 1.5));
             host.tick(0.02);
         }, 20},
        {"a move to a place", [&] { view->moveToLocation(PolarLocation{2, 1, 0.5f}); }, 50},
        {"its turn ticking", [&] { host.tick(0.1); }, 50},
        {"its turn over", [&] { host.tick(0.5, 3); }, 20},
        {"a pin hovered at rest", [&] { view->setHasPinUnderMouse(true); host.tick(0.02); }, 50},
        {"the pin left", [&] { view->setHasPinUnderMouse(false); host.tick(0.02); }, 20},
        {"hovered again, through advanceAnimationsBy", [&] {
             view->setHasPinUnderMouse(true);
             // Moves the animations on by another route than handle(), so the hover has to raise
             // the rate here too, while the 0.5 must not appear as the last delta below.
             view->advanceAnimationsBy(0.5);
         }, 50},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_EQ(view->foregroundFramesPerSecond(), step.rate);
    }
    // The seconds went through a float, and 0.02f widened to double differs from 0.02 by more than
    // this comparison allows, so the expected value is widened the same way.
    EXPECT_DOUBLE_EQ(view->lastDelta(), double(0.02f)) << "the last tick's seconds, not advanceAnimationsBy's";
}

TEST(OSMOpenGLViewMouse, DragsTurnTheGlobeAndGlideOnlyAfterAQuickRelease)
{
    struct Case {
        const char* what;
        QPointF to;          // the drag's end, from (100, 50)
        double releaseAfter; // seconds after the last drag event
        float xRot;
        float yRot;
        bool glides;
    };
    // A step of 10 points turns by 10 / 5 / 0.1 = 20 degrees; the view is not
    // flipped, so dragging up tilts the other way than the desktop's deltas.
    const Case cases[] = {
        {"to the right, quick release", {110, 50}, 0.05, -150, -45, true},
        {"upwards, quick release", {100, 60}, 0.09, -170, -25, true},
        {"down-left, late release", {95, 45}, 0.15, -180, -55, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new host for each case, so every drag starts at the default rotation of -170 and -45
        // with scale 0.1, which the expected values build on.
        GlobeHost host;
        OSMOpenGLView* view = host.view;
        view->setScaleT(0.5, 1); // a press stops it
        view->mouseDown(host.mouse(EventType::LeftMouseDown, {100, 50}, 10));
        EXPECT_FALSE(view->camera().animatingScale());
        view->mouseDragged(host.mouse(EventType::LeftMouseDragged, c.to, 10.2));
        EXPECT_TRUE(view->dragging());
        // With 2 degrees per point, 10 points to the right give -170 + 20 = -150, 10 points up
        // give -45 + 20 = -25, and 5 points left and down give -180 and -55.
        EXPECT_NEAR(view->xRot(), c.xRot, 1e-3);
        EXPECT_NEAR(view->yRot(), c.yRot, 1e-3);
        // Releases 0.05 s and 0.09 s after the last drag event let the globe glide on, and one
        // after 0.15 s does not, so the limit lies somewhere between 0.09 and 0.15 s.
        view->mouseUp(host.mouse(EventType::LeftMouseUp, c.to, 10.2 + c.releaseAfter));
        EXPECT_FALSE(view->dragging());
        host.tick(0.02);
        // After one tick a gliding globe has left the drag's end. For the late release the
        // comparison is exact, so the rotation must be precisely -180 and -55, stricter than the
        // tolerance above.
        EXPECT_EQ(view->xRot() != c.xRot || view->yRot() != c.yRot, c.glides);
    }
}

TEST(OSMOpenGLViewMouse, WheelScalesAtOnce)
{
    struct Case {
        const char* what;
        QPoint pixelDelta;
        QPoint angleDelta;
        double factor;
    };
    // Down divides by the factor that up multiplies with, so opposite movements cancel: a notch up
    // takes 0.1 to 0.11, and a notch down takes 0.11 back to 0.1.
    const Case cases[] = {
        {"a wheel notch up", {}, {0, 120}, 1.1},
        {"a wheel notch down", {}, {0, -120}, 1 / 1.1},
        {"a trackpad up", {0, 6}, {0, 48}, 1.02},
        {"a trackpad down", {0, -6}, {0, -48}, 1 / 1.02},
        {"no vertical movement", {}, {30, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GlobeHost host;
        host.tick(0.02); // at rest: 20 frames a second
        ASSERT_EQ(host.view->foregroundFramesPerSecond(), 20);
        QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), c.pixelDelta, c.angleDelta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        host.view->scrollWheel(Event::fromWheelEvent(wheel, host.view));
        EXPECT_FLOAT_EQ(host.view->scale(), float(0.1 * c.factor));
        // Holds for the sideways wheel as well: its factor of 1 leaves the scale alone, yet the
        // event still raises the rate from 20 to 50.
        EXPECT_EQ(host.view->foregroundFramesPerSecond(), 50);
        EXPECT_FALSE(host.view->camera().animatingScale());
    }
}

TEST(OSMOpenGLViewMouse, TheAttributionsHitLayerTakesThePressBeforeTheGlobe)
{
    GlobeHost host;
    ASSERT_TRUE(host.showAndDraw()) << qPrintable(host.view->contextFailureReason());
    const double s = VirtualGlobeTesting::isBackingScale2Child() ? 2 : 1;
    ASSERT_EQ(host.view->hiDPiScale(), float(s));
    Ref<VirtualGlobeTesting::RecordingResponderLayer> hit = make<VirtualGlobeTesting::RecordingResponderLayer>();
    hit->setName(QStringLiteral("CopyRightHitLayer"));
    hit->setFrame(QRectF(150, 0, 50, 20));
    host.view->rootLayer()->addSublayer(hit.get());
    // The running scale animation is the test's detector: a press that reaches the globe stops it,
    // and one taken by the layer leaves it running.
    host.view->setScaleT(0.5, 1);

    host.view->mouseDown(host.mouse(EventType::LeftMouseDown, {160, 5}, 1));
    host.view->mouseDragged(host.mouse(EventType::LeftMouseDragged, {170, 6}, 1.1));
    host.view->mouseUp(host.mouse(EventType::LeftMouseUp, {170, 6}, 1.2));
    // The layer gets points in its own coordinates: with its frame starting at x = 150, the view's
    // (160, 5) becomes (10, 5) and (170, 6) becomes (20, 6), at either backing scale.
    EXPECT_EQ(hit->calls, QStringList({"down 10 5", "dragged 20 6", "up 20 6"}));
    EXPECT_TRUE(host.view->camera().animatingScale()) << "the globe never saw the press";
    EXPECT_EQ(host.view->xRot(), -170.0f);

    // A responder of another name is the timeline's business; it is hidden.
    hit->setName(QStringLiteral("Other"));
    host.view->mouseDown(host.mouse(EventType::LeftMouseDown, {160, 5}, 2));
    // Still the three calls from before: the renamed layer got nothing, and the stopped animation
    // shows that the press went on to the globe.
    EXPECT_EQ(hit->calls.size(), 3);
    EXPECT_FALSE(host.view->camera().animatingScale());
    hit->removeFromSuperlayer();
}

TEST(OSMOpenGLViewDrawing, TheFrameLoadsTheCamerasProjectionAndTransform)
{
    GlobeHost host;
    host.view->setXRot(30);
    host.view->setYRot(-20);
    host.view->setScale(0.7f);
    ASSERT_TRUE(host.showAndDraw()) << qPrintable(host.view->contextFailureReason());
    // The first frame framed the empty globe's pins: towards longitude 0, latitude 0.
    EXPECT_FALSE(host.view->firstRunInThisSession());
    EXPECT_TRUE(host.view->camera().animatingXRot());
    EXPECT_EQ(host.view->camera().xRotT(), 0.0f);
    // The framing animation has to end before the camera is compared with the saved matrices, and
    // the scale is set again because the framing may have changed it.
    host.view->stopAllAnimations();
    host.view->setScale(0.7f);
    ASSERT_TRUE(host.redraw());

    const int s = int(host.view->hiDPiScale());
    expectMatrixNear(host.view->savedModelMatrix(), host.view->camera().modelViewMatrix());
    // The projection is built for the size in backing pixels, as the viewport is, so the view's
    // 200 by 100 points are multiplied by the backing scale.
    expectMatrixNear(host.view->savedProjectionMatrix(), host.view->camera().projectionMatrix(200 * s, 100 * s));
    EXPECT_EQ(host.view->savedViewPort(), (std::array<int, 4>{0, 0, 200 * s, 100 * s}));

    // A double-click beside the globe misses it: the camera stays.
    host.window.makeKeyAndOrderFront();
    host.view->setScale(0.1f);
    ASSERT_TRUE(host.redraw());
    host.window.makeKeyAndOrderFront();
    // A release alone is enough here: the double-click is recognised from the click count of 2 on
    // the mouse-up, without a press before it.
    host.view->mouseUp(host.mouse(EventType::LeftMouseUp, {5, 5}, 1, 0, 2));
    EXPECT_FALSE(host.view->camera().animatingScale());
    EXPECT_FALSE(host.view->camera().animatingXRot());
    EXPECT_EQ(host.view->scale(), 0.1f);

    // On the globe, but in a titled window that is not key: a plain release.
    ASSERT_NE(host.window.styleMask(), 0u);
    {
        // The other window lives only in this block, so it is gone before the host's window is
        // made key again for the counter-check.
        Window other{QSizeF(50, 50)};
        other.makeKeyAndOrderFront();
        ASSERT_FALSE(host.window.isKeyWindow());
        host.view->mouseUp(host.mouse(EventType::LeftMouseUp, {100, 50}, 2, 0, 2));
        EXPECT_FALSE(host.view->camera().animatingScale());
    }
    host.window.makeKeyAndOrderFront();
    host.view->mouseUp(host.mouse(EventType::LeftMouseUp, {100, 50}, 3, 0, 2));
    EXPECT_TRUE(host.view->camera().animatingScale()) << "the same double-click in the key window";
    // A single click, or one on the view's edge, is no double-click (the
    // globe fills the view at scale 1, so both would meet it).
    host.view->stopAllAnimations();
    host.view->setScale(1);
    ASSERT_TRUE(host.redraw());
    for (const auto& [point, clicks] : {std::pair{QPointF(100, 50), 1}, std::pair{QPointF(0, 50), 2}}) {
        host.view->stopAllAnimations();
        host.window.makeKeyAndOrderFront();
        host.view->mouseUp(host.mouse(EventType::LeftMouseUp, point, 4, 0, clicks));
        EXPECT_FALSE(host.view->camera().animatingScale()) << point.x() << " " << clicks;
    }
}

TEST(OSMOpenGLViewMouse, DoubleClickBringsThePointToTheCentreAtBackingScale1)
{
    // The backing scale is fixed for a whole process, so this test runs in the parent and the next
    // one in the child; each skips where the other belongs.
    if (VirtualGlobeTesting::isBackingScale2Child()) GTEST_SKIP();
    checkDoubleClickBringsThePointToTheCentre(1);
}

TEST(OSMOpenGLViewMouse, DoubleClickBringsThePointToTheCentreAtBackingScale2)
{
    if (!VirtualGlobeTesting::isBackingScale2Child()) GTEST_SKIP() << "runs in a child process at backing scale 2";
    checkDoubleClickBringsThePointToTheCentre(2);
}

// The double-click, the overlays' frames and their hit test again at backing
// scale 2.
TEST(OSMOpenGLViewMouse, ChildProcessAtBackingScale2Passes)
{
    // The skip keeps a child from starting a child of its own.
    if (VirtualGlobeTesting::isBackingScale2Child()) GTEST_SKIP();
    // The tests are named as strings, so renaming one means changing it here as well. The first is
    // skipped in the parent and runs only through this list; the other two run at both scales.
    VirtualGlobeTesting::expectPassingAtBackingScale2({QStringLiteral("OSMOpenGLViewMouse.DoubleClickBringsThePointToTheCentreAtBackingScale2"),
                                                       QStringLiteral("OSMOpenGLViewDrawing.ANewFrameRefreshesTheBackingBoundsAndPlacesTheOverlays"),
                                                       QStringLiteral("OSMOpenGLViewMouse.TheAttributionsHitLayerTakesThePressBeforeTheGlobe")});
}

TEST(OSMOpenGLViewDrawing, ANewFrameRefreshesTheBackingBoundsAndPlacesTheOverlays)
{
    GlobeHost host;
    ASSERT_TRUE(host.showAndDraw()) << qPrintable(host.view->contextFailureReason());
    const double s = host.view->hiDPiScale();
    host.view->setFrame(QRectF(10, 10, 150, 80));
    // The bounds in pixels follow the new frame at once, before any drawing: 150 by 80 points give
    // 300 by 160 pixels at backing scale 2.
    EXPECT_EQ(host.view->hiDPiBounds(), QRectF(0, 0, 150 * s, 80 * s));
    const QRectF points(0, 0, 150, 80); // the overlay's root scales points onto the pixels
    EXPECT_EQ(host.view->timelineLayer()->frame(), host.view->timelineLayer()->frameForViewBounds(points));
    EXPECT_EQ(host.view->infoLayer()->frame(), host.view->infoLayer()->frameForViewBounds(points));
    EXPECT_EQ(host.view->connectionProblemLayer()->frame(),
              host.view->connectionProblemLayer()->frameForViewBounds(points));
    EXPECT_EQ(host.view->openStreetMapCopyRightLayer()->frame(),
              host.view->openStreetMapCopyRightLayer()->frameForViewBounds(points));
    // A fixed position in addition to the comparison above, which takes its expected value from
    // the layer itself and would accept whatever the layer computes.
    EXPECT_EQ(host.view->openStreetMapCopyRightLayer()->frame().topLeft(), QPointF(10, 10));

    ASSERT_TRUE(host.redraw());
    // Unlike the bounds, the saved viewport belongs to the last frame, so it is checked after a
    // redraw at the new size.
    EXPECT_EQ(host.view->savedViewPort(), (std::array<int, 4>{0, 0, int(150 * s), int(80 * s)}));
}
