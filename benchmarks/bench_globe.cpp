// bench-globe: the virtual globe's frame in a globe view of 1280 × 800 points
// at backing scale 1 (the view's own pixel format, 4 samples, the software
// renderer of a private X server). The camera flies from zoom level 0 down to
// 12 over Europe, circles there, and climbs back to 0, turning all the way;
// the tiles come from the tests' tile server on 127.0.0.1 through a tile
// loader of the benchmark's own (the server in a child process).
//
//   quadtree-update-ms  the median per frame of the root's update to the
//                       target zoom and range plus its opacity pass
//   globe-frame-ms      the median frame from the tick to the end of the
//                       overlay's drawing (stars and atmosphere on, no pins)
//   globe-rss-mb        resident memory once the flight has used more than
//                       2,000 different tiles and the cache holds 600
//   globe-frame-10000-ms  the median frame of the same flight again with
//                       10,000 pins of 2,500 persons at 10,000 places (the
//                       maps benchmark's tree) and all their connection
//                       lines, animated
//
// gl-renderer is printed first; with BENCH_VERBOSE the resident memory with
// the view shown and nothing loaded, and the flight's tile counts follow.

#include "BenchSupport.h"
#include "GlobePinsBenchData.h"

#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobeMainViewInterface.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/MemoryRelease.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Tiles/TileLoader.h"
#include "Platform/UI/PlatformUIRegistration.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "PlatformMaps/TileServer.h"
#include "support/PrivateXServer.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QProcess>
#include <QSet>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <vector>

#include <unistd.h>

namespace BenchGlobe {

constexpr int Width = 1280;
constexpr int Height = 800;
constexpr int DescentFrames = 480;
constexpr int CircleFrames = 900;
constexpr int ClimbFrames = 480;
constexpr int DistinctTilesForMemory = 2000;
// Over Europe: longitude and latitude of the flight's centre, degrees.
constexpr double CentreLongitude = 10;
constexpr double CentreLatitude = 50;

class Pane : public VirtualGlobeFunctionPaneInterface, public VirtualGlobeMainViewInterface {
public:
    QVariantMap settings{{QStringLiteral("showStars"), 1}, {QStringLiteral("showLights"), 0}};
    QVariant settingForKey(const QString& key) const override { return settings.value(key); }
    VirtualGlobeFunctionPaneInterface* functionPane() const override { return const_cast<Pane*>(this); }
    QVariantMap localFunctionPaneAttributes() const override { return {}; }
};

// Times each frame from the tick before it to the end of its drawing.
class TimedGlobeView : public OSMOpenGLView {
public:
    using OSMOpenGLView::OSMOpenGLView;
    std::chrono::steady_clock::time_point tickStart;
    std::vector<double> frameTimes;
    std::vector<double> updateTimes;
    bool recording = false;
    std::function<void()> frameObserver;

    void drawRect(const QRectF& dirtyRect) override
    {
        OSMOpenGLView::drawRect(dirtyRect);
        QOpenGLContext::currentContext()->functions()->glFinish();
        if (!recording) return;
        if (frameObserver) frameObserver();
        frameTimes.push_back(Bench::millisecondsSince(tickStart));
        updateTimes.push_back(lastQuadTreeUpdateMilliseconds());
    }
};

// Plain resource tiles when the build drew none.
void writeResourceTilesIfMissing(const QString& folder)
{
    if (QFileInfo::exists(OSMTileLoadingController::resourceTilePath(0, 0, 0, 0))) return;
    OSMTileLoadingController::setResourceTilesDirectoryForTesting(folder);
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(170, 211, 223));
    for (int set = 0; set < 2; ++set)
        for (int z = 0; z <= OSMTileLoadingController::kMaxZoomLevelInResources; ++z)
            for (int y = 0; y < (1 << z); ++y)
                for (int x = 0; x < (1 << z); ++x) {
                    const QString path = OSMTileLoadingController::resourceTilePath(set, x, y, z);
                    QDir().mkpath(QFileInfo(path).path());
                    tile.save(path, "PNG");
                }
}

// The tile server runs in a child process of its own, as a real one would:
// neither its memory nor its work counts as the globe's.
int serveTiles(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Testing::TileServer server;
    if (!server.isListening()) return 1;
    printf("%d\n", int(server.port()));
    fflush(stdout);
    // Ends with its parent: standard input closes.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        if (read(0, buffer, sizeof buffer) <= 0) app.quit();
    });
    return app.exec();
}

double liveResidentMegabytes()
{
    Platform::releaseFreeMemoryToSystem();
    return Bench::residentMegabytes();
}

} // namespace BenchGlobe

int main(int argc, char** argv)
{
    using namespace BenchGlobe;
    using namespace Platform;
    if (argc > 1 && qstrcmp(argv[1], "--serve-tiles") == 0) return serveTiles(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    Bench::redirectUserFolders(dir.path());
    Testing::PrivateXServer::startForProcess("bench-globe");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    RunLoop::main().setVirtualClock(false);
    registerPlatformUIClasses();

    QProcess server;
    server.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serve-tiles")});
    if (!server.waitForReadyRead(10000)) qFatal("the tile server did not start");
    const int port = server.readLine().trimmed().toInt();
    if (port <= 0) qFatal("the tile server could not listen");
    // Only 127.0.0.1 is ever asked, whatever the settings say.
    const QString national = QStringLiteral("http://127.0.0.1:%1/national/{z}/{y}/{x}.png").arg(port);
    qputenv(testTemplateVariable, national.toUtf8());
    UserDefaults::standardUserDefaults()->setObject(QStringList{national},
                                                    QStringLiteral("MapTilesGlobeNationalURLTemplates"));
    writeResourceTilesIfMissing(dir.path() + QStringLiteral("/VirtualGlobeTiles"));

    TileLoader::Configuration configuration;
    configuration.cacheDirectory = dir.path() + QStringLiteral("/TileCache");
    configuration.maxRequestsPerSecond = 100000;
    configuration.maxConnectionsPerHost = 8;
    TileLoader loader(configuration);

    Window window{QSizeF(Width, Height)};
    auto* container = new View(QRectF(0, 0, Width, Height));
    window.setContentView(container);
    auto* view = new TimedGlobeView(QRectF(0, 0, Width, Height), nullptr, &loader);
    container->addSubview(view);
    view->stopRendering();
    Pane pane;
    view->setMainView(&pane);
    view->camera().setFirstRunInThisSession(false);
    window.show();
    Bench::runUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); },
                    "the view's first frame");
    if (!view->hasContext()) qFatal("no OpenGL context: %s", qPrintable(view->contextFailureReason()));
    if (view->hiDPiScale() != 1) qFatal("the view's backing scale is %g, not 1", double(view->hiDPiScale()));
    Bench::report(QStringLiteral("gl-renderer"), view->rendererString());
    const double rssWithView = liveResidentMegabytes();

    OSMTileLoadingController* controller = view->tileLoadingController();
    QSet<QString> usedTiles;
    double rssMegabytes = -1;
    int framesWithGlobe = 0;
    int deepestZoomLevel = 0;

    // The globe whole before the flight: its resource tiles arrive.
    view->setXRot(float(-CentreLongitude));
    view->setYRot(float(-CentreLatitude));
    view->setScale(0.1f);
    Bench::runUntil(
        [&] {
            view->handle(0.02f);
            view->readFrame();
            QCoreApplication::processEvents();
            return view->globeDrawnInLastFrame();
        },
        "the globe's first tiles", 30);

    // The camera circles the centre; its angular speed shrinks with the
    // scale, so the ground passes at about the same speed on screen at
    // every zoom level.
    const int totalFrames = DescentFrames + CircleFrames + ClimbFrames;
    const auto fly = [&] {
        double heading = 0;
        double longitude = CentreLongitude;
        double latitude = CentreLatitude;
        view->frameTimes.clear();
        view->updateTimes.clear();
        view->recording = true;
        for (int frame = 0; frame < totalFrames; ++frame) {
            double zoom;
            if (frame < DescentFrames)
                zoom = 12.0 * frame / DescentFrames;
            else if (frame < DescentFrames + CircleFrames)
                zoom = 12;
            else
                zoom = 12.0 * (totalFrames - 1 - frame) / ClimbFrames;
            // The level of detail measures longitude per point, which grows with
            // latitude (by 1.6 at 50 degrees): this scale reaches zoom level 12
            // over Europe.
            const double scale = 0.25 * std::pow(2.0, zoom);
            // About 60 points a frame along the heading (6.27 · scale points a
            // degree of a great circle).
            const double step = std::min(2.0, 60.0 / (6.27 * scale));
            heading += 0.4;
            longitude += step * std::cos(heading * std::numbers::pi / 180) / std::cos(latitude * std::numbers::pi / 180);
            latitude = std::clamp(latitude + step * std::sin(heading * std::numbers::pi / 180), 35.0, 65.0);
            view->tickStart = std::chrono::steady_clock::now();
            view->setScale(float(scale));
            view->setXRot(float(-longitude));
            view->setYRot(float(-latitude));
            view->handle(0.02f);
            view->readFrame();
            framesWithGlobe += view->globeDrawnInLastFrame();
            deepestZoomLevel = std::max(deepestZoomLevel, view->zoomLevel());
            // Answers of the server and the loader, decoded tiles.
            QCoreApplication::processEvents();
            for (const QString& key : controller->tileCache().keysInOrder()) usedTiles.insert(key);
            if (rssMegabytes < 0 && usedTiles.size() > DistinctTilesForMemory &&
                controller->cachedTileCount() >= controller->tileCache().maxTileCacheSize())
                rssMegabytes = liveResidentMegabytes();
        }
        view->recording = false;
    };
    fly();

    Bench::report(QStringLiteral("quadtree-update-ms"), Bench::median(view->updateTimes), 3);
    Bench::report(QStringLiteral("globe-frame-ms"), Bench::median(view->frameTimes), 1);
    if (rssMegabytes < 0) {
        logf(QStringLiteral("bench-globe: the flight used %d tiles, %d cached; memory taken at its end"),
             int(usedTiles.size()), controller->cachedTileCount());
        rssMegabytes = liveResidentMegabytes();
    }
    Bench::report(QStringLiteral("globe-rss-mb"), rssMegabytes, 1);
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        Bench::report(QStringLiteral("globe-rss-with-view-mb"), rssWithView, 1);
        Bench::report(QStringLiteral("globe-tiles-used"), double(usedTiles.size()), 0);
        Bench::report(QStringLiteral("globe-frames-drawn"), double(framesWithGlobe), 0);
        Bench::report(QStringLiteral("globe-deepest-zoom"), double(deepestZoomLevel), 0);
    }

    // The same flight with the pins of 2,500 persons at 10,000 places and
    // every connection line, animated.
    pane.settings.insert(QStringLiteral("showConnectionLines"), 1);
    pane.settings.insert(QStringLiteral("animateConnectionLines"), true);
    view->pinController()->setPersonDicts(GlobePinsBenchData::mapsBenchmarkPersons());
    if (view->pinController()->pins().size() != 10000) qFatal("expected 10,000 pins");
    int mostPinsDrawn = 0;
    int mostSegments = 0;
    view->frameObserver = [&] {
        mostPinsDrawn = std::max(mostPinsDrawn, view->pinController()->lastDrawnPinCount());
        mostSegments = std::max(mostSegments, view->pinController()->lastConnectionSegmentCount());
    };
    fly();
    view->frameObserver = nullptr;
    Bench::report(QStringLiteral("globe-frame-10000-ms"), Bench::median(view->frameTimes), 1);
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        Bench::report(QStringLiteral("globe-frame-10000-max-pins-drawn"), double(mostPinsDrawn), 0);
        Bench::report(QStringLiteral("globe-frame-10000-max-segments"), double(mostSegments), 0);
    }

    view->prepareForClose();
    server.closeWriteChannel();
    server.waitForFinished(5000);
    Bench::report(QStringLiteral("peak-rss-mb"), Bench::peakRssMegabytes(), 1);
    return 0;
}
