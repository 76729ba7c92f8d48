#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "tests/FunctionPanes/VirtualGlobe/GlobeResourceTiles.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobeMainViewInterface.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Tiles/TileLoader.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "PlatformMaps/TileServer.h"
#include "PlatformOpenGL/OpenGLTestSupport.h"
#include "VirtualGlobeTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

using namespace Platform;
using namespace OpenGLTesting;

namespace OSMOpenGLViewFrameTestFile {

class TestPane : public VirtualGlobeFunctionPaneInterface, public VirtualGlobeMainViewInterface {
public:
    QVariantMap settings;
    QVariant settingForKey(const QString& key) const override { return settings.value(key); }
    VirtualGlobeFunctionPaneInterface* functionPane() const override { return const_cast<TestPane*>(this); }
    QVariantMap localFunctionPaneAttributes() const override { return {}; }
};

const QColor kNationalColour(200, 60, 40);
const QColor kInternationalColour(40, 90, 210);

// Every resource tile of both sets in one colour per set.
struct ResourceTiles : GlobeResourceTiles {
    ResourceTiles()
        : GlobeResourceTiles(kNationalColour, kInternationalColour)
    {
    }
};

// The tests' tile server as the globe's tile sets, through a loader of the
// test's own with its cache in a temporary folder.
class ServedTiles {
    QTemporaryDir cache_; // outlives the loader

public:
    ServedTiles()
    {
        TileLoader::Configuration configuration;
        configuration.cacheDirectory = cache_.path();
        configuration.maxRequestsPerSecond = 1000;
        configuration.maxConnectionsPerHost = 6;
        loader = std::make_unique<TileLoader>(configuration);
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        defaults->setObject(QStringList{server.globeURLTemplate(0)}, QStringLiteral("MapTilesGlobeNationalURLTemplates"));
        defaults->setObject(QStringList{server.globeURLTemplate(1)},
                            QStringLiteral("MapTilesGlobeInternationalURLTemplates"));
    }
    ~ServedTiles()
    {
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        defaults->removeObjectForKey(QStringLiteral("MapTilesGlobeNationalURLTemplates"));
        defaults->removeObjectForKey(QStringLiteral("MapTilesGlobeInternationalURLTemplates"));
    }

    Testing::TileServer server;
    std::unique_ptr<TileLoader> loader;
};

// A globe view filling a window of 240 × 160 points, its render loop
// stopped: frames are painted when the test reads them.
struct FrameHost {
    Window window{QSizeF(240, 160)};
    View* container = new View(QRectF(0, 0, 240, 160));
    OSMOpenGLView* view;
    TestPane pane;
    explicit FrameHost(TileLoader* loader = nullptr)
        : view(new OSMOpenGLView(QRectF(0, 0, 240, 160), nullptr, loader))
    {
        window.setContentView(container);
        container->addSubview(view);
        view->stopRendering();
        view->setMainView(&pane);
        view->camera().setFirstRunInThisSession(false);
    }
    bool show()
    {
        window.show();
        return waitUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); }) &&
               view->hasContext();
    }
    QImage frame() { return view->readFrame(); }
    // A tick of 0.05 s (tiles fade in over 0.2 s) and a frame. The decoded
    // tiles come through the run loop, whose virtual clock is advanced.
    QImage tickAndFrame()
    {
        RunLoop::main().advance(0.05);
        view->handle(0.05f);
        return frame();
    }
    // Ticks and frames (letting the tiles arrive between them) until the
    // globe is drawn.
    bool frameUntilGlobeDrawn()
    {
        return waitUntil([&] {
            tickAndFrame();
            return view->globeDrawnInLastFrame();
        });
    }
    // Frames until the globe is drawn and no tile is pending, then until the
    // last ones have faded in.
    bool frameUntilTilesLoaded()
    {
        if (!waitUntil([&] {
                tickAndFrame();
                return view->globeDrawnInLastFrame() && view->tileLoadingController()->pendingConnections() == 0;
            }))
            return false;
        for (int i = 0; i < 5; ++i) tickAndFrame();
        return true;
    }
    // Changes the scale until the level of detail settles on zoom level z
    // (the zoom level follows the scale one level per frame).
    bool settleAtZoomLevel(int z)
    {
        for (int attempt = 0; attempt < 6; ++attempt) {
            int previous = -1;
            for (int i = 0; i < 20 && view->zoomLevel() != previous; ++i) {
                previous = view->zoomLevel();
                tickAndFrame();
            }
            if (view->zoomLevel() == z) return true;
            view->setScale(view->scale() * std::pow(2.0f, float(z - view->zoomLevel())));
        }
        return false;
    }
    QColor centre()
    {
        const QImage image = frame();
        return pixelFromBottom(image, image.width() / 2, image.height() / 2);
    }
};

bool near(const QColor& actual, const QColor& expected, int tolerance = 4)
{
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

std::string describe(const QColor& colour)
{
    return QStringLiteral("(%1, %2, %3)").arg(colour.red()).arg(colour.green()).arg(colour.blue()).toStdString();
}

QDateTime utc(int hour)
{
    return QDateTime(QDate(2024, 3, 20), QTime(hour, 0), QTimeZone::utc());
}

} // namespace OSMOpenGLViewFrameTestFile

using namespace OSMOpenGLViewFrameTestFile;

TEST(OSMOpenGLViewFrame, NothingOfTheGlobeUntilTheRootTileIsLoadedThenItsColours)
{
    ResourceTiles tiles;
    FrameHost host;
    host.pane.settings.insert(QStringLiteral("showStars"), 0);
    host.view->setXRot(0);
    host.view->setYRot(0);
    host.view->setScale(0.4f);
    ASSERT_TRUE(host.show()) << qPrintable(host.view->contextFailureReason());

    // The first frame asks for the root's tile: the globe is not covered yet.
    EXPECT_FALSE(host.view->globeDrawnInLastFrame());
    EXPECT_TRUE(near(host.centre(), QColor(0, 0, 0))) << "only the cleared background";
    ASSERT_TRUE(host.frameUntilGlobeDrawn());
    // Lit by the camera, the globe's centre shows the tile as it is.
    EXPECT_TRUE(near(host.centre(), kNationalColour)) << describe(host.centre());
    EXPECT_TRUE(host.view->globeDrawnInLastFrame());

    // Another tile set empties the cache: nothing of the globe until its tiles came.
    host.pane.settings.insert(QStringLiteral("mapLanguage"), 1);
    EXPECT_TRUE(near(host.centre(), QColor(0, 0, 0))) << describe(host.centre());
    EXPECT_FALSE(host.view->globeDrawnInLastFrame());
    ASSERT_TRUE(host.frameUntilGlobeDrawn());
    EXPECT_TRUE(near(host.centre(), kInternationalColour)) << describe(host.centre());
}

TEST(OSMOpenGLViewFrame, TheStarSkyIsDrawnBehindTheGlobeUnlessSwitchedOff)
{
    ResourceTiles tiles;
    FrameHost host;
    host.view->setScale(0.2f);
    ASSERT_TRUE(host.show()) << qPrintable(host.view->contextFailureReason());
    ASSERT_TRUE(host.frameUntilGlobeDrawn());
    ASSERT_NE(host.view->starfieldTexture(), nullptr);

    // A point of the sky, clear of the globe, its glow and the edge shadows.
    const auto skyAlpha = [&] {
        const QImage image = host.frame();
        const QPoint p(int(image.width() * 0.1), int(image.height() * 0.15));
        return qAlpha(image.pixel(p));
    };
    struct Case {
        const char* what;
        QVariant showStars;
        bool sky;
    };
    const Case cases[] = {
        {"the pane's default", QVariant(), true},
        {"switched off", 0, false},
        {"switched on", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.showStars.isValid())
            host.pane.settings.insert(QStringLiteral("showStars"), c.showStars);
        else
            host.pane.settings.remove(QStringLiteral("showStars"));
        const float before = host.view->starfieldRotX();
        host.view->handle(0.5f);
        const int alpha = skyAlpha();
        if (c.sky) {
            EXPECT_EQ(alpha, 255) << "the sky is opaque";
            EXPECT_NEAR(host.view->starfieldRotX() - before, 0.1f, 1e-4f) << "0.2 degrees a second";
        } else {
            EXPECT_EQ(alpha, 0) << "the cleared background";
        }
    }

    // Closing deletes the star texture.
    host.view->prepareForClose();
    EXPECT_EQ(host.view->starfieldTexture(), nullptr);
}

TEST(OSMOpenGLViewFrame, ByTheClockTheNightSideIsDarkUpToZoomLevel5)
{
    ResourceTiles tiles;
    ServedTiles served;
    FrameHost host(served.loader.get());
    host.pane.settings.insert(QStringLiteral("showStars"), 0);
    // Longitude 0 at the view's centre.
    host.view->setXRot(0);
    host.view->setYRot(0);
    host.view->setScale(1);
    ASSERT_TRUE(host.show()) << qPrintable(host.view->contextFailureReason());

    struct Case {
        const char* what;
        int showLights;
        int zoomLevel;
        int hour; // universal time: the sun over longitude 0 at 12:00
        bool lit;
    };
    const Case cases[] = {
        {"noon by the clock at zoom 5", 1, 5, 12, true},
        {"midnight by the clock at zoom 5", 1, 5, 0, false},
        {"midnight at zoom 6: the sun follows the camera", 1, 6, 0, true},
        {"midnight without the clock", 0, 5, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        host.pane.settings.insert(QStringLiteral("showLights"), c.showLights);
        host.view->setCurrentDateProvider([hour = c.hour] { return utc(hour); });
        ASSERT_TRUE(host.settleAtZoomLevel(c.zoomLevel)) << host.view->zoomLevel();
        ASSERT_TRUE(host.frameUntilTilesLoaded());
        ASSERT_EQ(host.view->zoomLevel(), c.zoomLevel);
        EXPECT_EQ(host.view->viewCurrentTime(), c.showLights != 0 && c.zoomLevel < 6);
        // The server's tiles are red 40 · z (mod 256) throughout.
        const int red = (c.zoomLevel * 40) % 256;
        const QColor centre = host.centre();
        if (c.lit)
            EXPECT_GE(centre.red(), red - 6) << describe(centre);
        else
            EXPECT_LE(centre.red(), red / 8) << describe(centre);
    }
}

TEST(OSMOpenGLViewFrame, TheGridDrawsTheTilesEdgesOnly)
{
    ResourceTiles tiles;
    FrameHost host;
    host.pane.settings.insert(QStringLiteral("showStars"), 0);
    // The globe covers the middle of the view at either backing scale.
    host.view->setScale(0.7f);
    ASSERT_TRUE(host.show()) << qPrintable(host.view->contextFailureReason());
    ASSERT_TRUE(host.frameUntilGlobeDrawn());

    // Pixels of the tiles' colour in the middle of the view.
    const auto tilePixels = [&] {
        const QImage image = host.frame();
        int count = 0;
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y)
            for (int x = image.width() / 4; x < image.width() * 3 / 4; ++x)
                count += pixelFromBottom(image, x, y).red() > 60;
        return count;
    };
    const int filled = tilePixels();
    const int area = (host.frame().width() / 2) * (host.frame().height() / 2);
    EXPECT_EQ(filled, area) << "the globe covers the middle";
    host.view->setIsGridVisible(true);
    const int grid = tilePixels();
    EXPECT_GT(grid, 0) << "the lines are drawn";
    EXPECT_LT(grid, area / 2) << "between them the background";
}

// The frame again at backing scale 2: the level of detail then divides its
// measure by 1.5, and the pictures are twice the pixels.
TEST(OSMOpenGLViewFrame, ChildProcessAtBackingScale2Passes)
{
    if (VirtualGlobeTesting::isBackingScale2Child()) GTEST_SKIP();
    VirtualGlobeTesting::expectPassingAtBackingScale2(
        {QStringLiteral("OSMOpenGLViewFrame.NothingOfTheGlobeUntilTheRootTileIsLoadedThenItsColours"),
         QStringLiteral("OSMOpenGLViewFrame.ByTheClockTheNightSideIsDarkUpToZoomLevel5"),
         QStringLiteral("OSMOpenGLViewFrame.TheGridDrawsTheTilesEdgesOnly")});
}
