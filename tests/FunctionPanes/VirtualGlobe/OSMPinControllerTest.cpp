#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "tests/FunctionPanes/VirtualGlobe/GlobeResourceTiles.h"
#include "tests/FunctionPanes/VirtualGlobeCamera/PinTestThing.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMInfoLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobeMainViewInterface.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "PlatformOpenGL/OpenGLTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Platform;
using namespace OpenGLTesting;

namespace OSMPinControllerTestFile {

constexpr double kPinTestPi = 3.14159265358979323846;
// Low red and high blue keep the bare globe apart from what is drawn over it: 40 fails both the
// yellow test and the line test, which want red above 150.
const QColor kTileColour(40, 90, 210);

// Plays both roles the view asks for: as main view it hands itself out as the function pane, whose
// settings the tests change between frames.
class TestPane : public VirtualGlobeFunctionPaneInterface, public VirtualGlobeMainViewInterface {
public:
    // Stars and connection lines start switched off, so neither can colour a sampled pixel. A key
    // that is not in the map reads as an invalid QVariant.
    QVariantMap settings{{QStringLiteral("showStars"), 0}, {QStringLiteral("showConnectionLines"), 0}};
    QVariant settingForKey(const QString& key) const override { return settings.value(key); }
    VirtualGlobeFunctionPaneInterface* functionPane() const override { return const_cast<TestPane*>(this); }
    QVariantMap localFunctionPaneAttributes() const override { return {}; }
};

struct ResourceTiles : GlobeResourceTiles {
    ResourceTiles()
        : GlobeResourceTiles(kTileColour, kTileColour)
    {
    }
};


// Longitude comes first, then latitude, both in degrees. The date is 1 January of the year, so two
// events of one year have equal dates.
std::shared_ptr<PinTestThing> pinTestEvent(double longitude, double latitude, int year)
{
    auto e = std::make_shared<PinTestThing>(QStringLiteral("event"));
    e->place = OSMCoordinate{longitude, latitude};
    e->date = QDate(year, 1, 1);
    return e;
}

// A globe view filling a window of 240 × 160 points over the resource tiles,
// its render loop stopped: frames are painted when the test reads them.
struct PinHost {
    // Declared first, so the tiles are in place before the view is created and are destroyed after
    // the window.
    ResourceTiles tiles;
    Window window{QSizeF(240, 160)};
    View* container = new View(QRectF(0, 0, 240, 160));
    OSMOpenGLView* view = new OSMOpenGLView(QRectF(0, 0, 240, 160));
    TestPane pane;

    PinHost()
    {
        window.setContentView(container);
        container->addSubview(view);
        view->stopRendering();
        view->setMainView(&pane);
        view->camera().setFirstRunInThisSession(false);
        // With both rotations at 0 the view faces longitude 0, latitude 0, where the line test
        // samples its arc. The scale of 0.7 is below 1, which the expected pin radius of 0.06
        // depends on.
        view->setXRot(0);
        view->setYRot(0);
        view->setScale(0.7f);
    }
    OSMPinController* pins() const { return view->pinController(); }
    bool showGlobe()
    {
        window.show();
        // Ends on a first frame or on a reported context failure, so a machine without OpenGL
        // fails at once instead of using up the wait.
        if (!waitUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); }) ||
            !view->hasContext())
            return false;
        // Nothing paints by itself here, so each check makes its own frame and goes on until the
        // globe is drawn and no tile is pending.
        return waitUntil([&] {
            tickAndFrame();
            return view->globeDrawnInLastFrame() && view->tileLoadingController()->pendingConnections() == 0;
        });
    }
    QImage tickAndFrame(double seconds = 0.05)
    {
        // The order matters: due run loop work is delivered first, the view then moves on by the
        // same time, and the frame read last shows both.
        RunLoop::main().advance(seconds);
        view->handle(float(seconds));
        return view->readFrame();
    }
    // The colour of the frame at a model point (the last frame's projection).
    QColor colourAt(const QImage& image, const CartesianPoint& p) const
    {
        // The image passed in must be the last frame read, or point and picture belong to
        // different projections.
        const CartesianPoint v = view->savedProjection().getViewPositionForX(p.x, p.y, p.z);
        // Turns view points into pixels: at a scale of 2 the point (120, 80) is pixel (240, 160),
        // counted from the bottom.
        const float s = view->hiDPiScale();
        return pixelFromBottom(image, int(v.x * s), int(v.y * s));
    }
};

float pinTestRad(double degrees)
{
    return float(degrees / 180.0 * kPinTestPi);
}

// The middle of a pin's head: the head's centre is at 0.3 of the mesh's unit
// height above its middle, which stands (1 + p) R from the centre.
CartesianPoint headCentre(float longitude, float latitude, float R, float p)
{
    // 1.6 p is p for the middle plus 0.3 of a height of 2 p. With p = 0.06 the head lies at 1.096
    // R.
    return polarToCartesian({R * (1 + 1.6f * p), pinTestRad(longitude), pinTestRad(latitude)});
}

bool isYellow(const QColor& c)
{
    // Blue must be well below red, or white would pass too: with red at 200, blue has to be under
    // 140.
    return c.red() > 150 && c.green() > 150 && c.blue() < c.red() - 60;
}

std::string describePinColour(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3)").arg(c.red()).arg(c.green()).arg(c.blue()).toStdString();
}

} // namespace OSMPinControllerTestFile

using namespace OSMPinControllerTestFile;

TEST(OSMPinController, TheInfoOverlaySaysWhenNoPersonsAreShown)
{
    // No window is needed, as only the overlay's state and the rotation are checked.
    OSMOpenGLView view(QRectF(0, 0, 240, 160));
    OSMPinController* pins = view.pinController();
    pins->setPersonDicts(std::make_shared<OSMPersonDicts>());
    EXPECT_EQ(view.infoLayer()->infoText(),
              localizedString(QStringLiteral("_VirtualGlobePane_NoPersonsPresent"), QStringLiteral("VirtualGlobePane")));
    // Guards the comparison above, which would also hold if the lookup merely gave the key back.
    EXPECT_NE(view.infoLayer()->infoText(), QStringLiteral("_VirtualGlobePane_NoPersonsPresent")) << "a text of the table";
    EXPECT_FALSE(view.infoLayer()->isHidden());

    // A person without any located event still hides it.
    auto dicts = std::make_shared<OSMPersonDicts>();
    dicts->push_back({std::make_shared<PinTestThing>(QStringLiteral("A")), {}});
    pins->setPersonDicts(dicts);
    EXPECT_TRUE(view.infoLayer()->infoText().isEmpty());
    EXPECT_TRUE(view.infoLayer()->isHidden());
    // Compares pointers: the controller hands back the same list, not a copy.
    EXPECT_EQ(pins->personDicts(), dicts);

    // The view frames the persons' box.
    auto framed = std::make_shared<OSMPersonDicts>();
    // The box crosses the 180° meridian: −160° is also 200°, so the middle is 185°, or −175°. The
    // latitudes average 15°, which the view reaches with a rotation of −15°.
    framed->push_back({std::make_shared<PinTestThing>(QStringLiteral("B")), {pinTestEvent(170, 10, 1900), pinTestEvent(-160, 20, 1910)}});
    pins->setPersonDicts(framed);
    view.adjustViewToShowAllPins();
    // Takes the animated move to its end, so that the rotations read below are the final ones.
    view.advanceAnimationsBy(10);
    // Not 5°, the middle of the long way round.
    EXPECT_NEAR(std::fabs(std::remainder(view.xRot(), 360.0)), 175, 0.01)
        << view.xRot() << ": the middle of 170° and −160°, the short way";
    EXPECT_NEAR(view.yRot(), -15, 0.01) << view.yRot();
}

TEST(OSMPinController, ASelectedPinIsYellowAtItsProjectedPointAndPulses)
{
    PinHost host;
    ASSERT_TRUE(host.showGlobe()) << qPrintable(host.view->contextFailureReason());
    OSMPinController* pins = host.pins();
    EXPECT_TRUE(pins->isInitialized()) << "the meshes are loaded on the first frame";
    for (auto mesh : {OSMPinDrawing::PinMesh::Single, OSMPinDrawing::PinMesh::SingleSelected}) {
        const GLEngine3DSMeshInfoStruct info = pins->meshInfo(mesh);
        EXPECT_NE(info.vboID, 0u);
        EXPECT_GT(info.vertexLength, 0u);
        EXPECT_EQ(info.normalLength, info.vertexLength);
    }

    const float R = host.view->earthRadius();
    const float p = pins->pinRadius();
    EXPECT_FLOAT_EQ(p, 0.06f) << "half of 0.12 below scale 1";
    // The same longitude and latitude as the event below, so one point is sampled before and after
    // the pin exists.
    const CartesianPoint head = headCentre(20, 10, R, p);
    QImage frame = host.tickAndFrame();
    const QColor before = host.colourAt(frame, head);
    EXPECT_FALSE(isYellow(before)) << "only the globe there: " << describePinColour(before);

    auto event = pinTestEvent(20, 10, 1900);
    auto dicts = std::make_shared<OSMPersonDicts>();
    dicts->push_back({std::make_shared<PinTestThing>(QStringLiteral("A")), {event}});
    pins->setPersonDicts(dicts);
    pins->setSelectedEventObject(event);
    frame = host.tickAndFrame();
    EXPECT_EQ(pins->lastDrawnPinCount(), 1);
    ASSERT_TRUE(pins->pins().front()->isSelected());
    const QColor pin = host.colourAt(frame, head);
    EXPECT_TRUE(isYellow(pin)) << describePinColour(pin);

    // The pulse: larger at its quarter second than at its three quarters.
    const auto yellowPixels = [&](const QImage& image) {
        int count = 0;
        // Counts over the whole frame, since the pin is the only yellow thing in it and its size
        // is what changes.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += isYellow(pixelFromBottom(image, x, y));
        return count;
    };
    // Set one tick short, because reading the frame first moves the time on by 0.05.
    pins->pins().front()->setTime(0.7);
    const int small = yellowPixels(host.tickAndFrame()); // at 0.75
    pins->pins().front()->setTime(0.2);
    const int large = yellowPixels(host.tickAndFrame()); // at 0.25
    // A floor for the ratio below, which a pin of 0 pixels and then 1 would satisfy. From 100
    // pixels, at least 111 are needed.
    EXPECT_GT(small, 10);
    EXPECT_GT(large, small * 1.1) << small << " then " << large;

    // Closing releases the meshes.
    host.view->prepareForClose();
    EXPECT_FALSE(pins->isInitialized());
    EXPECT_EQ(pins->meshInfo(OSMPinDrawing::PinMesh::Single).vertexLength, 0u);
}

TEST(OSMPinController, ConnectionLinesAreDrawnBetweenAPersonsPlacesWhenSwitchedOn)
{
    PinHost host;
    host.pane.settings.insert(QStringLiteral("animateConnectionLines"), false);
    ASSERT_TRUE(host.showGlobe()) << qPrintable(host.view->contextFailureReason());
    OSMPinController* pins = host.pins();
    auto dicts = std::make_shared<OSMPersonDicts>();
    // One year: the line is red all along.
    dicts->push_back({std::make_shared<PinTestThing>(QStringLiteral("A")), {pinTestEvent(-30, -10, 1900), pinTestEvent(30, 10, 1900)}});
    pins->setPersonDicts(dicts);

    // The top of the arc, half way: e above the globe.
    const float e = 0.06f + 0.12f;
    // The two places mirror each other about longitude 0, latitude 0, so the arc's middle lies
    // there, facing the viewer.
    const CartesianPoint top = polarToCartesian({host.view->earthRadius() + e, 0, 0});
    struct Case {
        int setting;
        bool drawn;
    };
    // Of these settings only 1 draws lines; 2 leaves them out just as 0 does. The second 1 shows
    // that they come back after being off.
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.setting);
        // Only the pane's map changes, with no call to the controller, so the next frame has to
        // pick up the new value itself.
        host.pane.settings.insert(QStringLiteral("showConnectionLines"), c.setting);
        const QImage frame = host.tickAndFrame();
        const QColor colour = host.colourAt(frame, top);
        EXPECT_FALSE(pins->animateConnectionLines());
        if (c.drawn) {
            EXPECT_GT(pins->lastConnectionSegmentCount(), 0);
            EXPECT_GT(colour.red(), 150) << describePinColour(colour);
            EXPECT_LT(colour.blue(), 120) << describePinColour(colour);
        } else {
            EXPECT_EQ(pins->lastConnectionSegmentCount(), 0);
            // Red from 28 to 52 means the bare globe shows through, with no trace of a line.
            EXPECT_NEAR(colour.red(), kTileColour.red(), 12) << describePinColour(colour);
        }
    }
}
