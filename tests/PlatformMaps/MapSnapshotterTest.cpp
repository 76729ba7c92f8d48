#include "MapViewTestHelpers.h"
#include "TileServer.h"

#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Maps/MapSnapshotter.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>

using namespace Platform;
using namespace MapViewTesting;

namespace MapSnapshotterTestFile {

// The whole world in 512 × 512 points: zoom level 1, its four tiles one in
// each quarter, unscaled.
MapSnapshotOptions worldOptions(double scale = 1)
{
    MapSnapshotOptions options;
    options.setMapRect(QRectF(0, 0, MKMapSizeWorld, MKMapSizeWorld));
    options.setSize(QSizeF(512, 512));
    options.setScale(scale);
    return options;
}

struct Completion {
    int calls = 0;
    MapSnapshot snapshot;
    Error error;
    MapSnapshotter::CompletionHandler handler()
    {
        return [this](const MapSnapshot& s, const Error& e) {
            calls += 1;
            snapshot = s;
            error = e;
        };
    }
};

class CountingDelegate : public MapSnapshotterDelegate {
public:
    int told = 0;
    void mapSnapshotterDidLoadTiles(MapSnapshotter*) override { told += 1; }
};

// A tile server the standard tile set points at, and a loader caching in
// the test's folder.
struct ServedTiles {
    Testing::TileServer server;
    std::unique_ptr<TileLoader> loader;
    ServedTiles()
    {
        UserDefaults::standardUserDefaults()->setObject(QStringList{server.urlTemplate()},
                                                        QStringLiteral("MapTilesStandardURLTemplates"));
        loader = testLoader();
    }
};

} // namespace MapSnapshotterTestFile

using namespace MapSnapshotterTestFile;

TEST(MapSnapshotter, TheRegionIsFittedCentredAndWhollyInView)
{
    auto loader = testLoader();
    const struct {
        CLLocationCoordinate2D centre;
        MKCoordinateSpan span;
        QSizeF size;
    } cases[] = {
        {{50, 10}, {2, 4}, {400, 300}},       // wide region in a wide picture
        {{-33.9, 151.2}, {6, 1}, {300, 500}}, // tall region, southern hemisphere
        {{0, 179}, {10, 10}, {256, 256}},     // across the date line
    };
    for (const auto& c : cases) {
        MapSnapshotOptions options;
        options.setRegion(MKCoordinateRegionMake(c.centre, c.span));
        options.setSize(c.size);
        MapSnapshotter snapshotter(options, loader.get());
        const QPointF centre = snapshotter.pointForCoordinate(c.centre);
        EXPECT_NEAR(centre.x(), c.size.width() / 2, 1e-6);
        EXPECT_NEAR(centre.y(), c.size.height() / 2, 1e-6);
        const QPointF northWest = snapshotter.pointForCoordinate(
            {c.centre.latitude + c.span.latitudeDelta / 2, c.centre.longitude - c.span.longitudeDelta / 2});
        const QPointF southEast = snapshotter.pointForCoordinate(
            {c.centre.latitude - c.span.latitudeDelta / 2, c.centre.longitude + c.span.longitudeDelta / 2});
        const QRectF region(northWest, southEast);
        const QRectF picture(QPointF(0, 0), c.size);
        EXPECT_TRUE(picture.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(region)) << c.centre.latitude;
        // Tight along one side: the full width, or the latitude farther from the centre at the edge.
        const double halfHeight = std::max(c.size.height() / 2 - region.top(), region.bottom() - c.size.height() / 2);
        EXPECT_TRUE(std::abs(region.width() - c.size.width()) < 1e-6 || std::abs(halfHeight - c.size.height() / 2) < 1e-6)
            << c.centre.latitude;
    }

    // The region reads back as set; a map rectangle replaces it.
    MapSnapshotOptions options;
    const MKCoordinateRegion region = MKCoordinateRegionMake({48.1, 11.6}, {0.5, 0.8});
    options.setRegion(region);
    EXPECT_EQ(options.region(), region);
    options.setRegion(MKCoordinateRegionMake({100, 0}, {1, 1})); // invalid: ignored
    EXPECT_EQ(options.region(), region);
    const QRectF rect(1000, 2000, 4000, 3000);
    options.setMapRect(rect);
    EXPECT_EQ(options.mapRect(), rect);
    EXPECT_NEAR(options.region().span.longitudeDelta, 4000 / MKMapSizeWorld * 360, 1e-9);

    // A single coordinate is shown as closely as the map allows.
    options.setRegion(MKCoordinateRegionMake({10, 10}, {0, 0}));
    EXPECT_EQ(MapSnapshotter(options, loader.get()).zoomLevel(), 19);
}

TEST(MapSnapshotter, OfflineItDrawsTheMapViewsEmptyGridAtItsSize)
{
    auto loader = testLoader(); // the tile sets point at a closed port
    MapSnapshotter snapshotter(worldOptions(), loader.get());
    const MapSnapshot snapshot = snapshotter.snapshot();
    const QImage image = snapshot.image().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.size(), QSize(512, 512));
    EXPECT_FALSE(snapshot.isComplete());
    EXPECT_EQ(image.pixelColor(100, 100), GridFill);
    EXPECT_NE(image.pixelColor(256, 100), GridFill); // the line along a tile's edge
    EXPECT_EQ(image.pixelColor(258, 100), GridFill);

    // Pixel for pixel what the map view draws for the same region (above
    // the view's corner and below its offline notice).
    MapView map(QRectF(0, 0, 512, 512), nullptr, loader.get());
    map.setZoomLevel(1);
    map.setCenterCoordinate({0, 0});
    const QImage view = map.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(view.copy(0, 60, 512, 420), image.copy(0, 60, 512, 420));

    // Two pixels a point: twice the pixels, the next level's cells.
    const QImage sharp = MapSnapshotter(worldOptions(2), loader.get()).snapshot().image();
    EXPECT_EQ(sharp.size(), QSize(1024, 1024));
    EXPECT_EQ(sharp.devicePixelRatio(), 2);
    EXPECT_NE(sharp.convertToFormat(QImage::Format_ARGB32).pixelColor(512, 300), GridFill);

    // Once the loader knows it is offline, a start completes with an error
    // and the grid.
    Completion completion;
    snapshotter.startWithCompletionHandler(completion.handler());
    ASSERT_TRUE(Testing::TileServer::waitUntil([&] {
        Testing::advance(0.05);
        return completion.calls > 0;
    }));
    EXPECT_EQ(completion.error.domain(), MKErrorDomain);
    EXPECT_EQ(completion.error.code(), MKErrorServerFailure);
    EXPECT_FALSE(completion.error.localizedDescription().isEmpty());
    EXPECT_EQ(completion.snapshot.image().convertToFormat(QImage::Format_ARGB32).pixelColor(100, 100), GridFill);
    EXPECT_FALSE(snapshotter.isLoading());
    Testing::advance(60);
    EXPECT_EQ(completion.calls, 1);

    // Drawn into a painter, at its origin.
    QImage canvas(600, 600, QImage::Format_ARGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        painter.translate(40, 50);
        EXPECT_FALSE(snapshotter.drawInPainter(painter));
    }
    EXPECT_EQ(canvas.pixelColor(20, 20), QColor(Qt::black));
    EXPECT_EQ(canvas.pixelColor(140, 150), GridFill);
    EXPECT_EQ(canvas.pixelColor(580, 580), QColor(Qt::black));
}

TEST(MapSnapshotter, TilesFromTheServerArriveAndAreDrawn)
{
    ServedTiles tiles;
    MapSnapshotter snapshotter(worldOptions(), tiles.loader.get());
    CountingDelegate delegate;
    snapshotter.setDelegate(&delegate);

    // Nothing cached yet: the grid, and the tiles asked for.
    const MapSnapshot first = snapshotter.snapshot();
    EXPECT_FALSE(first.isComplete());
    EXPECT_EQ(first.image().convertToFormat(QImage::Format_ARGB32).pixelColor(100, 100), GridFill);
    EXPECT_TRUE(snapshotter.isLoading());

    Completion completion;
    snapshotter.startWithCompletionHandler(completion.handler());
    ASSERT_TRUE(Testing::TileServer::waitUntil([&] { return completion.calls > 0; }));
    EXPECT_TRUE(completion.error.isNull()) << completion.error.description().toStdString();
    EXPECT_GE(delegate.told, 1);
    EXPECT_FALSE(snapshotter.isLoading());

    const struct {
        QPoint pixel;
        int x, y;
    } quarters[] = {{{100, 100}, 0, 0}, {{400, 100}, 1, 0}, {{100, 400}, 0, 1}, {{400, 400}, 1, 1}};
    const QImage done = completion.snapshot.image().convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(completion.snapshot.isComplete());
    for (const auto& q : quarters) EXPECT_EQ(done.pixelColor(q.pixel), tileColour(1, q.x, q.y)) << q.pixel.x() << "," << q.pixel.y();
    const MapSnapshot again = snapshotter.snapshot();
    EXPECT_TRUE(again.isComplete());
    EXPECT_EQ(again.image().convertToFormat(QImage::Format_ARGB32).pixelColor(400, 100), tileColour(1, 1, 0));
    EXPECT_EQ(tiles.server.requestCount(QStringLiteral("/1/1/0.png")), 1);

    // Twice the pixels take the next level's tiles, drawn unscaled.
    MapSnapshotter sharp(worldOptions(2), tiles.loader.get());
    Completion sharpCompletion;
    sharp.startWithCompletionHandler(sharpCompletion.handler());
    ASSERT_TRUE(Testing::TileServer::waitUntil([&] { return sharpCompletion.calls > 0; }));
    const QImage sharpImage = sharpCompletion.snapshot.image().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(sharpImage.pixelColor(100, 100), tileColour(2, 0, 0));
    EXPECT_EQ(sharpImage.pixelColor(600, 300), tileColour(2, 2, 1));
}

TEST(MapSnapshotter, TilesThatNeverComeEndTheWaitAfterTheTimeoutAndCancelSilences)
{
    ServedTiles tiles;
    tiles.server.setStatus(404);
    MapSnapshotter snapshotter(worldOptions(), tiles.loader.get());
    snapshotter.setTimeout(10);
    Completion completion;
    snapshotter.startWithCompletionHandler(completion.handler());
    ASSERT_TRUE(Testing::TileServer::waitUntil([&] { return tiles.server.totalRequests() >= 4; }));
    Testing::advance(9);
    EXPECT_EQ(completion.calls, 0);
    EXPECT_TRUE(snapshotter.isLoading());
    Testing::advance(2);
    ASSERT_EQ(completion.calls, 1);
    EXPECT_EQ(completion.error.code(), MKErrorServerFailure);
    EXPECT_FALSE(completion.snapshot.isComplete());

    // Cancelled, or replaced by a new start: the handler hears nothing.
    Completion cancelled, replaced, latest;
    snapshotter.startWithCompletionHandler(cancelled.handler());
    snapshotter.cancel();
    EXPECT_FALSE(snapshotter.isLoading());
    snapshotter.startWithCompletionHandler(replaced.handler());
    snapshotter.startWithCompletionHandler(latest.handler());
    Testing::advance(20);
    EXPECT_EQ(cancelled.calls, 0);
    EXPECT_EQ(replaced.calls, 0);
    EXPECT_EQ(latest.calls, 1);
    EXPECT_EQ(completion.calls, 1);
}
