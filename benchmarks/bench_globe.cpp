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
//   pick-us             the median hover test (the ray at the pointer and the
//                       nearest pin, up to the balloon) with those 10,000
//                       pins framed, at 1,000 pointer positions on the globe
//   open-100000-ms      the person list's first setup on the generated tree
//                       of 100,000 persons (the benchmarks' tree), its
//                       births, marriages and deaths at places with
//                       coordinates: from the fetches until the list is
//                       loaded, the all-persons row selected and the pins
//                       rebuilt from the dictionaries given
//
// gl-renderer is printed first; with BENCH_VERBOSE the resident memory with
// the view shown and nothing loaded, and the flight's tile counts follow.

#include "BenchSupport.h"
#include "GlobePinsBenchData.h"
#include "TreeBenchData.h"

#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPersonSelectionCells.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane_PersonSelection.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobeMainViewInterface.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/MemoryRelease.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Services/Tiles/TileLoader.h"
#include "Platform/UI/PlatformUIRegistration.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Place.h"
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
#include <cstdint>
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

// The generated tree of 100,000 persons saved at path, every birth, death and
// marriage event at one of a pool of places with coordinates (each village
// its own cluster of places round a centre in Europe), so the list has every
// event of the tree to show.
constexpr int PlacesPerVillage = 40;

void makeLocatedTree(const QString& path)
{
    using namespace Platform;
    ManagedObjectContext context(orvantaModel());
    if (!context.openStore(path, ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot create the store");
    TreeBench::TreeMaker(context).make();
    std::vector<Ref<Place>> places;
    for (int village = 0; village < TreeBench::Villages; ++village) {
        const double longitude = -5 + 30.0 * (village % 8) / 7;
        const double latitude = 40 + 20.0 * (village / 8) / 3;
        for (int k = 0; k < PlacesPerVillage; ++k) {
            Ref<Place> place(dynamic_cast<Place*>(context.insertNewObject(QStringLiteral("Place")).get()));
            place->setPlace(QStringLiteral("Place %1-%2").arg(village).arg(k));
            Ref<Coordinate> coordinate = place->createCoordinate();
            coordinate->setLatitude(latitude + 0.05 * (k % 7) - 0.15);
            coordinate->setLongitude(longitude + 0.05 * (k / 7) - 0.15);
            places.push_back(place);
        }
    }
    int located = 0;
    for (const QString& entity : {QStringLiteral("PersonEvent"), QStringLiteral("FamilyEvent")})
        for (const auto& event : context.executeFetchRequest(FetchRequest(entity))) {
            const qint64 type = event->valueForKey(QStringLiteral("type")).toLongLong();
            // Persons: 0 birth, 3 death; families: 0 marriage.
            if (!(type == 0 || (type == 3 && entity == QLatin1String("PersonEvent")))) continue;
            event->setObjectForKey(places[size_t(located++ % int(places.size()))].get(), QStringLiteral("assignedPlace"));
        }
    if (located < TreeBench::Persons) qFatal("only %d events were given places", located);
    if (!context.save()) qFatal("save failed");
    RunLoop::main().flushEndOfPass();
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) Bench::report(QStringLiteral("open-100000-located-events"), double(located), 0);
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

    // The hover test with the 10,000 pins framed: the pointer at 1,000 places
    // on the globe, each test timed alone. Measured before the flights, so
    // the first flight still has no pins.
    {
        view->pinController()->setPersonDicts(GlobePinsBenchData::mapsBenchmarkPersons());
        view->adjustViewToShowAllPins();
        view->advanceAnimationsBy(10);
        view->handle(0.02f);
        view->readFrame(); // the clustering pass the picking reads
        window.makeKeyAndOrderFront();
        const GlobeProjection projection = view->savedProjection();
        std::vector<QPointF> positions;
        std::uint32_t seed = 12345;
        const auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return double(seed >> 8) / double(1u << 24);
        };
        CartesianPoint hits[2];
        while (positions.size() < 1000) {
            const QPointF p(1 + next() * (Width - 2), 1 + next() * (Height - 2));
            if (projection.intersectionPoints(hits, float(p.x()), float(p.y()), {0, 0, 0}, view->earthRadius()))
                positions.push_back(p);
        }
        std::vector<double> times;
        int withPin = 0;
        for (const QPointF& p : positions) {
            View::setCursorPositionForTesting(container->mapToGlobal(QPoint(qRound(p.x()), qRound(Height - p.y()))));
            const auto start = std::chrono::steady_clock::now();
            view->checkPinUnderMouse();
            times.push_back(Bench::millisecondsSince(start) * 1000);
            withPin += view->pinUnderMouse() != nullptr;
        }
        View::setCursorPositionForTesting(std::nullopt);
        if (withPin == 0) qFatal("no pointer position found a pin");
        Bench::report(QStringLiteral("pick-us"), Bench::median(times), 2);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
            Bench::report(QStringLiteral("pick-positions-on-a-pin"), double(withPin), 0);
        view->pinController()->setPersonDicts(nullptr);
        view->checkPinUnderMouse();
    }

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

    // The person list opening on the large tree, the globe view's pins
    // rebuilt from what it gives.
    registerModelClasses();
    const QString treePath = dir.path() + QStringLiteral("/tree.sqlite");
    makeLocatedTree(treePath);
    {
        ManagedObjectContext context(orvantaModel());
        if (!context.openStore(treePath, ManagedObjectContext::OpenMode::OpenExisting)) qFatal("open failed");
        OSMPersonSelectionOutlineView outline;
        TableColumn column(VirtualGlobePane_PersonSelection::PersonColumn, QString(), QString());
        column.width = 250;
        outline.addTableColumn(column);
        VirtualGlobePane_PersonSelection list;
        list.setManagedObjectContext(&context);
        list.setPersonOutlineView(&outline);
        list.setOpenGLView(view);
        const auto start = std::chrono::steady_clock::now();
        list.awakeFromNib();
        const double openMilliseconds = Bench::millisecondsSince(start);
        if (list.personDicts().size() < 50000) qFatal("only %d persons listed", int(list.personDicts().size()));
        if (outline.selectedRowIndexes() != QList<int>{0}) qFatal("the all-persons row is not selected");
        if (list.givenPersonDicts() != view->pinController()->personDicts() || view->pinController()->pins().empty())
            qFatal("the pins were not rebuilt from the list");
        Bench::report(QStringLiteral("open-100000-ms"), openMilliseconds, 1);
        if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
            Bench::report(QStringLiteral("open-100000-persons-listed"), double(list.personDicts().size()), 0);
            Bench::report(QStringLiteral("open-100000-pins"), double(view->pinController()->pins().size()), 0);
        }
        view->pinController()->setPersonDicts(nullptr);
    }

    view->prepareForClose();
    server.closeWriteChannel();
    server.waitForFinished(5000);
    Bench::report(QStringLiteral("peak-rss-mb"), Bench::peakRssMegabytes(), 1);
    return 0;
}
