// bench-maps: the maps controller over a generated tree of 10,000 events, each
// at a place of its own with a coordinate (2,500 persons with a birth, an
// occupation, a residence and a death, in the years 1600 to 1999), read from
// the tree file anew for every run.
//
//   pins-10000-ms  from start() on the all-events selection (every pin laid
//                  out and the camera fitted to all of them in a map view of
//                  1200 × 800 points) to the map drawn into an image once,
//                  the median of several runs
//   pan-frame-ms   the median redraw of the map with those pins while its
//                  centre moves a few points per frame, its tiles all in the
//                  tile cache (stored there beforehand)
//   year-step-ms   the median of one slideshow step to the next year over
//                  the 10,000 events, the range growing a year at a time
//                  from the first year to the last (the pins that come, the
//                  counts of every shown pin and the legend)
//   tile-requests-400-disk-ms
//                  the median time from asking a tile loader for 400 tiles
//                  with requestTile() to all of them answered from its disk
//                  cache (read and checked on its workers)
//   tile-request-cancel-us
//                  the median cost of one requestTile() and its
//                  cancelTileRequest(), asked and cancelled 400 at a time as
//                  a globe moving on does
//
// BENCH_VERBOSE adds the steps with the map drawn after them, and the steps
// of a window of one year moving on.
//
// No tile server is asked: the tile templates point to a closed port of
// 127.0.0.1, so tiles not stored beforehand are simply missing.

#include "BenchSupport.h"
#include "ModelBenchData.h"

#include "OrvantaCore/Maps/MapsController.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Services/Tiles/TileLoader.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/PlatformUIRegistration.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <chrono>
#include <cmath>
#include <vector>

namespace BenchMaps {

constexpr int Persons = 2500;
constexpr int EventsPerPerson = 4;
constexpr int Runs = 7;
constexpr int PanFrames = 60;
constexpr qreal MapWidth = 1200;
constexpr qreal MapHeight = 800;

// Answers only what the benchmark needs: start on all events, fit to all.
class Delegate : public MapsControllerDelegate {
public:
    QRectF mapsControllerRequestsMapRectToDisplayFirst(MapsController*) override { return QRectF(); }
    BaseMapsControllerDataSource* mapsControllerRequestsDataSourceToSelectFirst(MapsController* controller) override
    {
        return controller->dataSourceForIdentifier(QStringLiteral("allEvents"));
    }
    void mapsControllerDidChangeCurrentDataSourceTo(MapsController*, BaseMapsControllerDataSource*) override {}
    void mapsControllerDidMinAndMaxYearForDataSource(MapsController*, BaseMapsControllerDataSource*) override {}
    void mapsControllerDidFromAndToYearForDataSource(MapsController*, BaseMapsControllerDataSource*) override {}
    void mapsControllerDidFinishInitialRebuildForDataSource(MapsController*, BaseMapsControllerDataSource*) override {}
    void mapsControllerDidFinishRebuildForDataSource(MapsController*, BaseMapsControllerDataSource*) override { ++rebuilds; }
    void mapsControllerDidSelectAnnotation(MapsController*, Platform::MapAnnotation*, Platform::MapAnnotationView*) override {}
    void mapsControllerRequestsEditForObject(MapsController*, BaseObject*) override {}
    void mapsControllerDisplayMessage(MapsController*, const QString&) override {}
    void mapsControllerDidStartSlideshow(MapsController*) override {}
    void mapsControllerDidStopSlideshow(MapsController*) override {}
    int rebuilds = 0;
};

// Each event at a place of its own, spread over Europe and beyond.
void makeTree(const QString& path)
{
    Platform::ManagedObjectContext context(orvantaModel());
    if (!context.openStore(path, Platform::ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot create the store");
    QRandomGenerator random(59);
    const qint64 types[EventsPerPerson] = {0, 18, 19, 3};
    int placeNumber = 0;
    for (int p = 0; p < Persons; ++p) {
        auto* person = dynamic_cast<Person*>(context.insertNewObject(QStringLiteral("Person")).get());
        person->setFirstName(StoreBench::firstNames().at(p % StoreBench::firstNames().size()));
        person->setLastName(QStringLiteral("Family %1").arg(p / 4));
        const int born = 1600 + int(random.bounded(320));
        const int ages[EventsPerPerson] = {0, 20 + int(random.bounded(10)), 30 + int(random.bounded(20)), 55 + int(random.bounded(25))};
        for (int e = 0; e < EventsPerPerson; ++e) {
            auto* place = dynamic_cast<Place*>(context.insertNewObject(QStringLiteral("Place")).get());
            place->setPlace(QStringLiteral("Place %1").arg(++placeNumber));
            place->setCountry(QStringLiteral("Country %1").arg(placeNumber % 40));
            Platform::Ref<Coordinate> coordinate = place->createCoordinate();
            coordinate->setLatitude(-40 + random.generateDouble() * 100);
            coordinate->setLongitude(-120 + random.generateDouble() * 180);
            EventRef event = PersonDates::createNewPersonEvent(person);
            event->setType(types[e]);
            event->setDate(QString::number(std::min(1999, born + ages[e])));
            event->setAssignedPlace(place);
        }
    }
    if (!context.save()) qFatal("save failed");
    Platform::RunLoop::main().flushEndOfPass();
}

QImage render(Platform::MapView* map)
{
    QImage image(QSize(int(MapWidth), int(MapHeight)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    map->render(&image);
    return image;
}

// One plain tile picture, stored for every tile of the visible area at the
// map's zoom level and the levels beside it.
void storeVisibleTiles(Platform::MapView* map)
{
    QImage tile(256, 256, QImage::Format_RGB32);
    tile.fill(QColor(222, 232, 214));
    {
        QPainter painter(&tile);
        painter.setPen(QColor(170, 190, 210));
        for (int i = 0; i < 256; i += 32) {
            painter.drawLine(i, 0, i, 255);
            painter.drawLine(0, i, 255, i);
        }
    }
    QByteArray encoded;
    {
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        tile.save(&buffer, "png");
    }
    const QRectF visible = map->visibleMapRect().adjusted(-0.25, -0.25, 0.25, 0.25);
    const QDateTime expires = QDateTime::currentDateTimeUtc().addDays(30);
    Platform::TileLoader& loader = *map->tileLoader();
    const QStringList templates = Platform::tileSetForMapType(map->mapType()).urlTemplates;
    const int zoom = int(std::floor(map->zoomLevel()));
    int stored = 0;
    for (int z = std::max(0, zoom - 1); z <= zoom + 1; ++z) {
        const double tileSize = Platform::MKMapSizeWorld / std::pow(2.0, z);
        const QRectF area = visible.adjusted(-visible.width() * 0.25, -visible.height() * 0.25, visible.width() * 0.25,
                                             visible.height() * 0.25);
        const int tiles = 1 << z;
        for (int y = std::max(0, int(std::floor(area.top() / tileSize))); y <= std::min(tiles - 1, int(area.bottom() / tileSize)); ++y)
            for (int x = int(std::floor(area.left() / tileSize)); x <= int(area.right() / tileSize); ++x)
                for (const QString& urlTemplate : templates) {
                    loader.storeTile({urlTemplate, z, ((x % tiles) + tiles) % tiles, y}, encoded, expires);
                    ++stored;
                }
    }
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) Bench::report(QStringLiteral("tiles-stored"), stored, 0);
}

} // namespace BenchMaps

int main(int argc, char** argv)
{
    using namespace BenchMaps;
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    Bench::prepareOffscreenProcess(dir.path());
    qputenv(Platform::testTemplateVariable, "http://127.0.0.1:9/{z}/{x}/{y}.png");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");

    const QString path = ModelBench::prepareRun(dir.path());
    registerPlatformUIClasses();
    auto start = std::chrono::steady_clock::now();
    makeTree(path);
    if (verbose) Bench::report(QStringLiteral("tree-seconds"), Bench::secondsSince(start));

    // --- pins: a fresh context each run, so every record comes from the file.
    std::vector<double> pinTimes;
    std::vector<double> startTimes;
    for (int run = 0; run < Runs; ++run) {
        Platform::ManagedObjectContext context(orvantaModel());
        ModelBench::openSavedTree(context, path);
        Delegate delegate;
        MapsController controller(&context);
        controller.setDelegate(&delegate);
        controller.mapView()->setFrame(QRectF(0, 0, MapWidth, MapHeight));
        start = std::chrono::steady_clock::now();
        controller.start();
        startTimes.push_back(Bench::millisecondsSince(start));
        const QImage image = render(controller.mapView());
        pinTimes.push_back(Bench::millisecondsSince(start));
        if (controller.shownAnnotations().size() != Persons * EventsPerPerson)
            qFatal("%lld pins instead of %d", qint64(controller.shownAnnotations().size()), Persons * EventsPerPerson);
        if (verbose && run == 0) image.save(dir.filePath(QStringLiteral("pins.png")));
    }
    Bench::report(QStringLiteral("pins-10000-ms"), Bench::median(pinTimes), 1);
    if (verbose) Bench::report(QStringLiteral("pins-start-ms"), Bench::median(startTimes), 1);

    Platform::ManagedObjectContext context(orvantaModel());
    ModelBench::openSavedTree(context, path);
    Delegate delegate;
    MapsController controller(&context);
    controller.setDelegate(&delegate);
    Platform::MapView* map = controller.mapView();
    map->setFrame(QRectF(0, 0, MapWidth, MapHeight));
    controller.start();

    // --- panning over cached tiles
    storeVisibleTiles(map);
    render(map); // tiles into memory
    std::vector<double> frames;
    const QPointF centre(MapWidth / 2, MapHeight / 2);
    for (int frame = 0; frame < PanFrames; ++frame) {
        start = std::chrono::steady_clock::now();
        const QPointF step = frame < PanFrames / 2 ? QPointF(4, 2) : QPointF(-4, -2);
        map->setCenterCoordinate(map->convertPointToCoordinate(centre + step));
        render(map);
        frames.push_back(Bench::millisecondsSince(start));
    }
    Bench::report(QStringLiteral("pan-frame-ms"), Bench::median(frames), 2);

    // --- slideshow steps of one year, through all the years
    Platform::RunLoop& runLoop = Platform::RunLoop::main();
    controller.setSlideshowYearStep(1);
    controller.setSlideshowStepDelay(1.0);
    controller.setSlideshowJumpOverYearsWithoutEvents(false);
    controller.setSlideshowSizeToFitWithEachStep(false);
    controller.setSlideshowAlwaysStartsAtCurrentFromYear(false);
    auto slideshow = [&](bool onlyIncrease, std::vector<double>& steps, std::vector<double>& drawnSteps) {
        controller.setSlideshowOnlyIncreaseToYear(onlyIncrease);
        controller.startSlideshow();
        runLoop.advance(0.5);
        while (controller.slideshowRunning()) {
            const int before = delegate.rebuilds;
            start = std::chrono::steady_clock::now();
            runLoop.advance(1.0);
            steps.push_back(Bench::millisecondsSince(start));
            if (verbose) {
                render(map);
                drawnSteps.push_back(Bench::millisecondsSince(start));
            }
            if (delegate.rebuilds != before + 1) qFatal("a slideshow step did not rebuild once");
        }
    };
    // The pane's way: the range grows a year at a time up to every event.
    std::vector<double> steps;
    std::vector<double> drawnSteps;
    slideshow(true, steps, drawnSteps);
    Bench::report(QStringLiteral("year-step-ms"), Bench::median(steps), 2);
    if (verbose) {
        Bench::report(QStringLiteral("year-step-drawn-ms"), Bench::median(drawnSteps), 2);
        // A window of one year moving on.
        std::vector<double> windowSteps;
        std::vector<double> windowDrawn;
        slideshow(false, windowSteps, windowDrawn);
        Bench::report(QStringLiteral("year-window-step-ms"), Bench::median(windowSteps), 2);
        Bench::report(QStringLiteral("year-window-step-drawn-ms"), Bench::median(windowDrawn), 2);
        Bench::report(QStringLiteral("year-steps"), double(steps.size()), 0);
    }

    // --- tile requests as the globe makes them, on a loader of its own
    {
        Platform::TileLoader::Configuration configuration;
        configuration.cacheDirectory = dir.filePath(QStringLiteral("request-tiles"));
        Platform::TileLoader loader(configuration);
        const QString urlTemplate = Platform::tileSetForMapType(0).urlTemplates.value(0);
        QImage picture(256, 256, QImage::Format_RGB32);
        QByteArray encoded;
        std::vector<Platform::TileAddress> cached;
        for (int i = 0; i < 400; ++i) {
            picture.fill(QColor::fromHsv(i % 360, 80, 220));
            encoded.clear();
            QBuffer buffer(&encoded);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "png");
            cached.push_back({urlTemplate, 9, i % 20, i / 20});
            loader.storeTile(cached.back(), encoded, QDateTime::currentDateTimeUtc().addDays(30));
        }
        loader.clearMemoryCache();
        std::vector<double> answerTimes;
        for (int run = 0; run < Runs; ++run) {
            int answered = 0;
            int failed = 0;
            start = std::chrono::steady_clock::now();
            for (const Platform::TileAddress& address : cached)
                loader.requestTile(address, nullptr, [&](const Platform::TileAnswer& answer) {
                    ++answered;
                    failed += answer.succeeded() ? 0 : 1;
                });
            Bench::runUntil([&] { return answered == int(cached.size()); }, "the disk answers");
            answerTimes.push_back(Bench::millisecondsSince(start));
            if (failed > 0) qFatal("%d tiles on disk were not answered with their bytes", failed);
        }
        Bench::report(QStringLiteral("tile-requests-400-disk-ms"), Bench::median(answerTimes), 1);

        std::vector<double> cancelTimes;
        std::vector<Platform::TileRequestHandle> handles(400);
        for (int run = 0; run < Runs * 3; ++run) {
            int answered = 0;
            start = std::chrono::steady_clock::now();
            for (int i = 0; i < 400; ++i)
                handles[size_t(i)] = loader.requestTile({urlTemplate, 10, i % 20 + run * 20, i / 20}, nullptr,
                                                        [&](const Platform::TileAnswer&) { ++answered; });
            for (Platform::TileRequestHandle handle : handles) loader.cancelTileRequest(handle);
            cancelTimes.push_back(Bench::millisecondsSince(start) * 1000 / 400);
            QCoreApplication::processEvents();
            if (answered > 0 || loader.waitingTileRequestCount() > 0) qFatal("a cancelled tile request was answered");
        }
        Bench::report(QStringLiteral("tile-request-cancel-us"), Bench::median(cancelTimes), 2);
    }
    return 0;
}
