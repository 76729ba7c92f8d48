// Hovering and clicking the globe's pins on the virtual clock: the pin under
// the pointer, the balloon shown 0.2 s after, the states that keep or remove it.

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMConnectionProblemLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobeMainViewInterface.h"
#include "OrvantaCore/Layers/ObjectInfoLayer.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "PlatformOpenGL/OpenGLTestSupport.h"
#include "tests/FunctionPanes/VirtualGlobe/GlobeResourceTiles.h"
#include "tests/FunctionPanes/VirtualGlobe/VirtualGlobePersonListFixture.h"

#include <gtest/gtest.h>

#include <optional>

namespace OSMOpenGLViewPickingTestFile {

class PickingPane : public VirtualGlobeFunctionPaneInterface, public VirtualGlobeMainViewInterface {
public:
    // Two keys are answered with 0; every other key gets an invalid QVariant, which is how a
    // setting without a value looks to the view.
    QVariant settingForKey(const QString& key) const override
    {
        if (key == QLatin1String("showStars") || key == QLatin1String("showConnectionLines")) return 0;
        return {};
    }
    // The interface asks for a non-const pointer from a const method, so the constness is cast
    // away; the pane serves as both the main view and its function pane.
    VirtualGlobeFunctionPaneInterface* functionPane() const override { return const_cast<PickingPane*>(this); }
    QVariantMap localFunctionPaneAttributes() const override { return {}; }
};

// Puts the globe in a 240 by 160 window with the camera facing 0°, 0°. The render loop is stopped,
// so a test sets the pointer with pointAt() and then calls frame() to let time pass, draw and have
// the view notice the pointer.
class OSMOpenGLViewPickingTest : public VirtualGlobePersonListFixture {
protected:
    void SetUp() override
    {
        VirtualGlobePersonListFixture::SetUp();
        // The tile source exists before the view does, and TearDown releases the two in the
        // reverse order.
        tiles = std::make_unique<GlobeResourceTiles>(QColor(40, 90, 210), QColor(40, 90, 210));
        window = std::make_unique<Platform::Window>(QSizeF(240, 160));
        container = new Platform::View(QRectF(0, 0, 240, 160));
        view = new OSMOpenGLView(QRectF(0, 0, 240, 160));
        window->setContentView(container);
        container->addSubview(view);
        view->stopRendering();
        view->setMainView(&pane);
        // On a first run the first frame turns the camera towards the pins. With the flag cleared,
        // the rotations and the scale set below still hold when the tests compute where a pin
        // stands.
        view->camera().setFirstRunInThisSession(false);
        view->setXRot(0);
        view->setYRot(0);
        view->setScale(0.7f);

        // Anna born at 20° E, 10° N and married there; Ben born at 20° W, 5° S.
        Platform::Ref<Person> anna = newPerson(QStringLiteral("Anna"), QStringLiteral("Berg"));
        Platform::Ref<Person> ben = newPerson(QStringLiteral("Ben"), QStringLiteral("Dahl"));
        Platform::Ref<Place> east = newPlace(QStringLiteral("Eastplace"), 20, 10);
        Platform::Ref<Place> west = newPlace(QStringLiteral("Westplace"), -20, -5);
        auto dicts = std::make_shared<OSMPersonDicts>();
        dicts->push_back({handle(anna, "Berg Anna"),
                          {handle(personEvent(anna.get(), 0, QStringLiteral("1900"), east.get()), "", 1900, {20, 10}),
                           handle(personEvent(anna.get(), 19, QStringLiteral("1920"), east.get()), "", 1920, {20, 10})}});
        dicts->push_back({handle(ben, "Dahl Ben"),
                          {handle(personEvent(ben.get(), 0, QStringLiteral("1910"), west.get()), "", 1910, {-20, -5})}});
        view->pinController()->setPersonDicts(dicts);
        // Both are raw pointers into the controller's pins. Anna's two events come first in the
        // dicts, which is why Ben's single pin is at index 2; another event for Anna would shift
        // it. After a later setPersonDicts() they no longer stand for current pins and serve only
        // for comparison.
        annaPin = view->pinController()->pins()[0].get();
        benPin = view->pinController()->pins()[2].get();
    }
    void TearDown() override
    {
        // The test cursor is static state shared by all views, so a position left here would carry
        // over into the next test.
        Platform::View::setCursorPositionForTesting(std::nullopt);
        window.reset();
        tiles.reset();
        VirtualGlobePersonListFixture::TearDown();
    }

    // A person's handle has neither date nor coordinate, just the model object and the name to
    // sort by; the overload below makes the handles for events.
    static OSMCoreDataObjectRef handle(const Platform::Ref<Person>& person, const char* sortName)
    {
        return std::make_shared<VirtualGlobeCoreDataObject>(Platform::Ref<BaseObject>(person.get()), std::nullopt,
                                                            std::nullopt, QString::fromLatin1(sortName));
    }
    // The text argument is unnamed and ignored, so callers pass "". The year becomes 1 January of
    // that year, and the coordinate lists longitude before latitude: {20, 10} is 20° E, 10° N.
    static OSMCoreDataObjectRef handle(const Platform::Ref<BaseObject>& event, const char*, int year, OSMCoordinate at)
    {
        return std::make_shared<VirtualGlobeCoreDataObject>(event, QDate(year, 1, 1), at, QString());
    }

    // Returns true once the globe itself has been drawn and no tile connection is pending. Callers
    // assert on it, because pointOf() reads the projection of the last frame and means nothing
    // before one exists.
    bool showGlobe()
    {
        window->show();
        window->makeKeyAndOrderFront();
        // A context failure ends this wait too, instead of letting it run on for a frame that
        // cannot come; hasContext() then tells the two outcomes apart.
        if (!OpenGLTesting::waitUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); }) ||
            !view->hasContext())
            return false;
        return OpenGLTesting::waitUntil([&] {
            // With the render loop stopped, polling has to produce the frames itself, and each
            // poll also moves the virtual clock by 0.02 s.
            frame();
            return view->globeDrawnInLastFrame() && view->tileLoadingController()->pendingConnections() == 0;
        });
    }
    // Moves the clock, then draws a frame, whose end runs the hover test.
    void frame(double seconds = 0.02)
    {
        // Timers due within these seconds fire before the drawing, so they still act on the pin
        // found by the previous frame. That is why the tests call frame() once to find a pin and
        // again to let the balloon's delay run out.
        Platform::RunLoop::main().advance(seconds);
        view->handle(float(seconds));
        view->readFrame();
    }
    // The pointer at a point of the view (points, from the bottom left).
    void pointAt(const QPointF& viewPoint)
    {
        // View points count y from the bottom and the cursor's from the top, hence 160 - y: a
        // point 10 above the lower edge becomes 150. The cursor also lands on whole points, so it
        // can be up to half a point off the pin.
        Platform::View::setCursorPositionForTesting(
            container->mapToGlobal(QPoint(qRound(viewPoint.x()), qRound(160 - viewPoint.y()))));
    }
    // Where a pin stands in the view after the last frame.
    QPointF pointOf(const OSMPin* pin) const
    {
        // Aims at half the pin's height, which is given in earth radii: a height of 0.1 would put
        // the point at 1.05 radii. That keeps it on the pin's body instead of its foot.
        const float r = (view->pinController()->pinHeight() * 0.5f + 1) * view->earthRadius();
        const CartesianPoint p = polarToCartesian(PolarLocation{r, pin->location().phi, pin->location().theta});
        const CartesianPoint v = view->savedProjection().getViewPositionForX(p.x, p.y, p.z);
        return QPointF(v.x, v.y);
    }
    // The balloons in the overlay.
    QList<ObjectInfoLayer*> balloons() const
    {
        // Searches the layer tree instead of asking nameLayer(), so a balloon the view has
        // forgotten but left in the overlay is counted as well.
        QList<ObjectInfoLayer*> found;
        for (const auto& layer : view->rootLayer()->sublayers())
            if (auto* balloon = dynamic_cast<ObjectInfoLayer*>(layer.get())) found << balloon;
        return found;
    }
    // Joins the titles of the balloon's rows with slashes; without a balloon the result is empty,
    // so a test for a name in it fails instead of crashing.
    QString balloonText() const
    {
        QStringList lines;
        if (ObjectInfoLayer* balloon = view->nameLayer())
            for (const auto& row : balloon->rows()) lines << row.title;
        return lines.join(QLatin1Char('/'));
    }
    Platform::Event mouse(Platform::EventType type, const QPointF& viewPoint, double timestamp)
    {
        // The view point can serve as the window point because the container and the view both
        // start at the window's origin. Every event has no modifiers and a click count of 1.
        return Platform::Event::mouseEvent(type, viewPoint, 0, timestamp, window.get(), 1);
    }

    std::unique_ptr<GlobeResourceTiles> tiles;
    std::unique_ptr<Platform::Window> window;
    Platform::View* container = nullptr;
    OSMOpenGLView* view = nullptr;
    PickingPane pane;
    OSMPin* annaPin = nullptr;
    OSMPin* benPin = nullptr;
};

} // namespace OSMOpenGLViewPickingTestFile

using namespace OSMOpenGLViewPickingTestFile;

TEST_F(OSMOpenGLViewPickingTest, TheBalloonFollowsTheHoveredPinAfterAFifthOfASecond)
{
    ASSERT_TRUE(showGlobe()) << qPrintable(view->contextFailureReason());
    ASSERT_GT(view->pinController()->pinRadius(), 0) << "the pins were drawn";
    const QPointF annaPoint = pointOf(annaPin);
    const QPointF benPoint = pointOf(benPin);
    // If a pin stood outside the view, the pointer would be ignored and the hover checks below
    // would fail for the wrong reason.
    ASSERT_TRUE(view->bounds().contains(annaPoint) && view->bounds().contains(benPoint));
    const QPointF nothing(120, 80); // the globe at 0°, 0°

    // A pin: hovered at once, its balloon 0.2 s later.
    pointAt(annaPoint);
    frame();
    EXPECT_EQ(view->pinUnderMouse(), annaPin);
    EXPECT_TRUE(view->hasPinUnderMouse());
    // The location is compared with the pin's projected point, not with the cursor, which
    // pointAt() rounded to whole points.
    EXPECT_NEAR(view->pinUnderMouseLocation().x(), annaPoint.x(), 1e-3);
    // The hit point lies on the globe's surface, although the pointer aims at a point above it.
    EXPECT_NEAR(view->hitPoint().r, view->earthRadius(), 1e-6);
    EXPECT_EQ(view->nameLayer(), nullptr);
    // The delay starts with the hover test that ended the frame above. 0.15 s is too short, and
    // 0.15 + 0.06 = 0.21 s is enough, which also shows that finding the same pin again in between
    // does not restart the delay.
    frame(0.15);
    EXPECT_EQ(view->nameLayer(), nullptr) << "0.15 s";
    frame(0.06);
    ASSERT_NE(view->nameLayer(), nullptr) << "0.21 s";
    EXPECT_TRUE(balloonText().contains(QStringLiteral("Anna"))) << qPrintable(balloonText());
    EXPECT_FALSE(balloonText().contains(QStringLiteral("Ben")));
    EXPECT_EQ(view->nameLayer()->maximumHeight(), 160 - 32);
    // The tip is converted from the balloon's own coordinates to the root layer's, where it has to
    // meet the pin exactly.
    EXPECT_EQ(view->nameLayer()->convertPointToLayer(view->nameLayer()->pointerTip(), view->rootLayer()),
              view->pinUnderMouseLocation());

    // The same pin over many frames: one balloon, the same one.
    ObjectInfoLayer* first = view->nameLayer();
    // Thirty frames of 0.02 s make 0.6 s, three times the delay, so a timer started again by each
    // hover test would have had time to add or replace a balloon.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(view->nameLayer(), first);
    EXPECT_EQ(balloons().size(), 1);

    // Another pin: the balloon goes at once, the new one comes 0.2 s later.
    pointAt(benPoint);
    frame();
    EXPECT_EQ(view->pinUnderMouse(), benPin);
    EXPECT_EQ(view->lastPinUnderMouse(), annaPin);
    EXPECT_EQ(view->nameLayer(), nullptr);
    EXPECT_TRUE(balloons().isEmpty());
    frame(0.25);
    ASSERT_NE(view->nameLayer(), nullptr);
    EXPECT_TRUE(balloonText().contains(QStringLiteral("Ben"))) << qPrintable(balloonText());
    EXPECT_EQ(balloons().size(), 1);

    // No pin: the balloon goes, and no other comes.
    pointAt(nothing);
    frame();
    EXPECT_EQ(view->pinUnderMouse(), nullptr);
    EXPECT_EQ(view->lastPinUnderMouse(), benPin) << "kept from the last test that found a pin";
    EXPECT_FALSE(view->hasPinUnderMouse());
    EXPECT_TRUE(balloons().isEmpty());
    frame(0.5);
    EXPECT_TRUE(balloons().isEmpty());

    // A pin left within 0.2 s: no balloon at all, not even an empty one.
    pointAt(annaPoint);
    frame();
    EXPECT_EQ(view->pinUnderMouse(), annaPin);
    // 0.1 s here and 0.02 s in the next frame make 0.12 s, so the pointer is seen to have left
    // before the 0.2 s are over. The half second that follows would bring out a balloon still
    // pending.
    frame(0.1);
    pointAt(nothing);
    frame();
    frame(0.5);
    EXPECT_EQ(view->nameLayer(), nullptr);
    EXPECT_TRUE(balloons().isEmpty());

    // Rebuilt pins are new pins: the old ones are never answered again.
    pointAt(annaPoint);
    frame();
    ASSERT_EQ(view->pinUnderMouse(), annaPin);
    view->pinController()->setPersonDicts(std::make_shared<OSMPersonDicts>());
    // No frame lies between the rebuild and this check: replacing the dicts has to clear both pins
    // at once, along with the balloon pending since the frame before.
    EXPECT_EQ(view->pinUnderMouse(), nullptr);
    EXPECT_EQ(view->lastPinUnderMouse(), nullptr);
    frame(0.3);
    EXPECT_TRUE(balloons().isEmpty());

    // A pin whose handles carry no model object: hovered, but no empty balloon.
    auto bare = std::make_shared<OSMPersonDicts>();
    bare->push_back({std::make_shared<VirtualGlobeCoreDataObject>(Platform::Ref<BaseObject>(), std::nullopt, std::nullopt,
                                                                  QStringLiteral("Nobody")),
                     {std::make_shared<VirtualGlobeCoreDataObject>(Platform::Ref<BaseObject>(), QDate(1900, 1, 1),
                                                                   OSMCoordinate{20, 10}, QString())}});
    view->pinController()->setPersonDicts(bare);
    // The pointer has not moved since Anna's point, and the new pin stands at the same 20° E, 10°
    // N, so drawing is enough to have it hovered.
    frame();
    frame();
    ASSERT_NE(view->pinUnderMouse(), nullptr);
    frame(0.3);
    EXPECT_EQ(view->nameLayer(), nullptr);
    EXPECT_TRUE(balloons().isEmpty());
}

TEST_F(OSMOpenGLViewPickingTest, ClosingTheViewCancelsAPendingBalloon)
{
    ASSERT_TRUE(showGlobe()) << qPrintable(view->contextFailureReason());
    pointAt(pointOf(annaPin));
    frame();
    ASSERT_EQ(view->pinUnderMouse(), annaPin);
    view->prepareForClose();
    // Advances the run loop alone, without drawing, so a balloon could come only from a timer that
    // survived the close.
    Platform::RunLoop::main().advance(0.5);
    EXPECT_EQ(view->nameLayer(), nullptr);
    EXPECT_TRUE(balloons().isEmpty());
}

TEST_F(OSMOpenGLViewPickingTest, NoPinWhileDraggingAndNothingButTheNoticeInAnInactiveWindow)
{
    ASSERT_TRUE(showGlobe()) << qPrintable(view->contextFailureReason());
    const QPointF annaPoint = pointOf(annaPin);
    pointAt(annaPoint);
    frame();
    frame(0.25);
    ASSERT_NE(view->nameLayer(), nullptr);

    // A drag on the pin: no pin under the pointer, so the balloon goes.
    view->mouseDown(mouse(Platform::EventType::LeftMouseDown, annaPoint, 10));
    // The drag ends where it began, so the globe does not turn and the pointer stays on the pin.
    // Only the dragging state can take the pin away, and annaPoint is still right after the
    // release.
    view->mouseDragged(mouse(Platform::EventType::LeftMouseDragged, annaPoint, 10.01));
    ASSERT_TRUE(view->dragging());
    frame();
    EXPECT_EQ(view->pinUnderMouse(), nullptr);
    EXPECT_TRUE(balloons().isEmpty());
    frame(0.5);
    EXPECT_TRUE(balloons().isEmpty());
    view->mouseUp(mouse(Platform::EventType::LeftMouseUp, annaPoint, 10.02));
    EXPECT_FALSE(view->dragging());
    frame();
    frame(0.25);
    ASSERT_EQ(view->pinUnderMouse(), annaPin);
    ObjectInfoLayer* shown = view->nameLayer();
    ASSERT_NE(shown, nullptr);

    // Another window is key: hovering changes nothing here...
    Platform::Window other(QSizeF(60, 40));
    other.show();
    other.makeKeyAndOrderFront();
    ASSERT_FALSE(window->isKeyWindow());
    ASSERT_NE(window->styleMask(), 0u) << "a titled window";
    // The notice is there: a tile failed.
    view->connectionProblemLayer()->setDisconnected(true);
    frame();
    const QRectF notice = view->connectionProblemLayer()->frame();
    ASSERT_FALSE(notice.isEmpty());
    // In the key window the empty globe would remove the balloon and Ben's pin would replace it.
    // Each point gets 0.3 s, longer than the delay, so a change merely postponed would show as
    // well.
    for (const QPointF& p : {QPointF(120, 80), pointOf(benPin), notice.center()}) {
        pointAt(p);
        frame();
        frame(0.3);
        EXPECT_EQ(view->pinUnderMouse(), annaPin);
        EXPECT_EQ(view->nameLayer(), shown);
        EXPECT_EQ(balloons().size(), 1);
        // ...but the connection notice still unfolds under the pointer.
        EXPECT_EQ(view->connectionProblemLayer()->showInfoText(), view->connectionProblemLayer()->frame().contains(p));
    }
    // A pointer outside the view changes nothing either, even in the key window.
    window->makeKeyAndOrderFront();
    pointAt(QPointF(-5, 80));
    frame();
    EXPECT_EQ(view->pinUnderMouse(), annaPin);
    // The counterpart to the pointer outside: in the same key window, a point inside the view
    // without a pin does clear the hover and its balloon.
    pointAt(QPointF(120, 80));
    frame();
    EXPECT_EQ(view->pinUnderMouse(), nullptr);
    EXPECT_TRUE(balloons().isEmpty());
}
