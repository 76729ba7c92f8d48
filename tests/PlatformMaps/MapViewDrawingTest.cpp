#include "MapViewTestHelpers.h"
#include "TileServer.h"

#include "Platform/Base/UserDefaults.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

using namespace Platform;
using namespace MapViewTesting;

namespace MapViewDrawingTestFile {

// The map at zoom 2 centred on (0, 0) in 512 × 512 points shows the four
// middle tiles of level 2, one in each quarter, unscaled.
struct DrawingFixture {
    std::unique_ptr<Testing::TileServer> server;
    std::unique_ptr<TileLoader> loader;
    std::unique_ptr<MapView> map;

    explicit DrawingFixture(bool serveTiles)
    {
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        if (serveTiles) {
            server = std::make_unique<Testing::TileServer>();
            defaults->setObject(QStringList{server->urlTemplate()}, QStringLiteral("MapTilesStandardURLTemplates"));
        }
        defaults->setObject(QStringLiteral("© Test Tiles and their makers"), QStringLiteral("MapTilesStandardAttribution"));
        loader = testLoader();
        map = std::make_unique<MapView>(QRectF(0, 0, 512, 512), nullptr, loader.get());
        map->setZoomLevel(2);
        map->setCenterCoordinate({0, 0});
    }

    QImage render() { return map->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    // Paints until the tiles asked for are in the loader's memory.
    bool renderUntilCached(const QList<TileAddress>& tiles)
    {
        return Testing::TileServer::waitUntil([&] {
            render();
            Testing::advance(0.05);
            for (const TileAddress& tile : tiles)
                if (loader->cachedTile(tile).isNull()) return false;
            return true;
        });
    }

    TileAddress address(int z, int x, int y) const { return {server->urlTemplate(), z, x, y}; }
};

bool isNear(const QColor& a, const QColor& b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The pixels of area whose colour is within tolerance of colour.
int countNear(const QImage& image, const QRect& area, const QColor& colour, int tolerance)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isNear(image.pixelColor(x, y), colour, tolerance)) ++count;
    return count;
}

// Dark red text: the offline notice's ink.
int noticeInk(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 100; x < 412; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > c.green() + 60 && c.red() > c.blue() + 60 && c.red() < 230) ++count;
        }
    return count;
}

std::string describe(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()).toStdString();
}

} // namespace MapViewDrawingTestFile

using namespace MapViewDrawingTestFile;

TEST(MapViewDrawing, TilesFromTheServerFillTheViewAtWholeAndFractionalLevels)
{
    DrawingFixture f(true);
    ASSERT_TRUE(f.renderUntilCached({f.address(2, 1, 1), f.address(2, 2, 1), f.address(2, 1, 2), f.address(2, 2, 2)}));
    const QImage image = f.render();
    const struct {
        QPoint pixel;
        int x, y;
    } quarters[] = {{{64, 64}, 1, 1}, {{448, 64}, 2, 1}, {{64, 400}, 1, 2}, {{400, 400}, 2, 2}, {{255, 255}, 1, 1}, {{256, 256}, 2, 2}};
    for (const auto& q : quarters)
        EXPECT_EQ(image.pixelColor(q.pixel), tileColour(2, q.x, q.y)) << q.pixel.x() << "," << q.pixel.y();

    // Half a level deeper the same tiles are drawn larger.
    f.map->setZoomLevel(2.5);
    const QImage larger = f.render();
    for (const QPoint pixel : {QPoint(40, 40), QPoint(470, 60), QPoint(200, 300)}) {
        const QPointF mapPoint = MKMapPointForCoordinate(f.map->convertPointToCoordinate(pixel + QPointF(0.5, 0.5)));
        const int x = int(mapPoint.x() / (MKMapSizeWorld / 4)), y = int(mapPoint.y() / (MKMapSizeWorld / 4));
        EXPECT_TRUE(isNear(larger.pixelColor(pixel), tileColour(2, x, y))) << pixel.x() << "," << pixel.y();
    }
}

TEST(MapViewDrawing, AMissingTileShowsItsCachedParentScaledUp)
{
    DrawingFixture f(true);
    ASSERT_TRUE(f.renderUntilCached({f.address(2, 1, 1), f.address(2, 2, 1), f.address(2, 1, 2), f.address(2, 2, 2)}));
    f.server->setStatus(404);
    f.map->setZoomLevel(3);
    // Level 3 shows tiles 3…4 across; each is a quarter of a level-2 tile.
    const QImage image = f.render();
    EXPECT_EQ(image.pixelColor(100, 100), tileColour(2, 1, 1));
    EXPECT_EQ(image.pixelColor(400, 100), tileColour(2, 2, 1));
    EXPECT_EQ(image.pixelColor(400, 400), tileColour(2, 2, 2));
    EXPECT_EQ(countNear(image, QRect(0, 0, 512, 480), GridFill, 1), 0);
}

TEST(MapViewDrawing, PinsAreDrawnInTheirColoursOverTheTiles)
{
    DrawingFixture f(true);
    ASSERT_TRUE(f.renderUntilCached({f.address(2, 1, 1), f.address(2, 2, 1), f.address(2, 1, 2), f.address(2, 2, 2)}));
    RecordingDelegate delegate;
    delegate.makeView = [](MapAnnotation* annotation) {
        auto* pin = new MapPinAnnotationView(annotation);
        if (annotation->title() == QLatin1String("green")) pin->setPinColor(MKPinAnnotationColorGreen);
        if (annotation->title() == QLatin1String("tinted")) pin->setPinTintColor(QColor(20, 60, 230));
        return MapAnnotationViewRef(pin);
    };
    f.map->setDelegate(&delegate);
    const auto red = pointAnnotation(QStringLiteral("red"), 0, 0);
    const auto green = pointAnnotation(QStringLiteral("green"), 30, -60);
    const auto tinted = pointAnnotation(QStringLiteral("tinted"), -30, 60);
    f.map->addAnnotations({red, green, tinted});
    f.map->setShowsZoomControls(true);
    f.map->setShowsCompass(true);
    f.map->selectAnnotation(green.get());
    const QImage image = f.render();
    const struct {
        MapAnnotation* annotation;
        QColor colour;
    } pins[] = {{red.get(), QColor(222, 40, 36)}, {green.get(), QColor(46, 174, 52)}, {tinted.get(), QColor(20, 60, 230)}};
    for (const auto& pin : pins) {
        const QRectF frame = f.map->viewForAnnotation(pin.annotation)->frame();
        // The head's lower half is the pin's own colour, shaded a little.
        const int matching = countNear(image, QRect(int(frame.left()) + 4, int(frame.top()) + 7, 8, 5), pin.colour, 40);
        EXPECT_GE(matching, 10) << pin.annotation->title().toStdString();
        // The needle's tip is on the coordinate; beside it the tile shows.
        const QPoint tip = f.map->convertCoordinateToPoint(pin.annotation->coordinate()).toPoint();
        EXPECT_FALSE(isNear(image.pixelColor(tip + QPoint(0, -6)), image.pixelColor(tip + QPoint(6, -6)), 10));
    }
}

TEST(MapViewDrawing, WithoutTilesTheGridShowsAndOfflineSaysSoWithPinsAndLinesStillDrawn)
{
    DrawingFixture f(false); // the tile sets point at a closed port
    const auto pin = pointAnnotation(QStringLiteral("pin"), -20, 20);
    f.map->addAnnotation(pin.get());
    Ref<MapPolyline> line(new MapPolyline({{-40, -40}, {-40, 40}}));
    line->setStrokeColor(QColor(0, 0, 255));
    line->setLineWidth(4);
    f.map->addOverlay(line.get());

    const QImage first = f.render();
    EXPECT_TRUE(isNear(first.pixelColor(100, 100), GridFill, 0));
    // A thin line along each tile's edge.
    EXPECT_FALSE(isNear(first.pixelColor(256, 100), GridFill, 0));
    EXPECT_TRUE(isNear(first.pixelColor(258, 100), GridFill, 0));

    ASSERT_TRUE(Testing::TileServer::waitUntil([&] {
        f.render();
        Testing::advance(0.05);
        return f.loader->isOffline();
    }));
    EXPECT_TRUE(f.map->isOffline());
    const QImage offline = f.render();
    EXPECT_GT(noticeInk(offline), 20);
    EXPECT_TRUE(isNear(offline.pixelColor(100, 100), GridFill, 0));
    const QRectF frame = f.map->viewForAnnotation(pin.get())->frame();
    EXPECT_GE(countNear(offline, QRect(int(frame.left()) + 4, int(frame.top()) + 7, 8, 5), QColor(222, 40, 36), 40), 10);
    const QPointF lineMiddle = f.map->convertCoordinateToPoint({-40, 0});
    EXPECT_EQ(offline.pixelColor(lineMiddle.toPoint()), QColor(0, 0, 255));
    // The attribution is drawn all the same, on a lighter strip in the corner.
    EXPECT_GT(countNear(offline, QRect(380, 496, 132, 16), QColor(40, 40, 40), 60), 10);
}

TEST(MapViewDrawing, LinesAreDashedAndCarryArrowHeadsWhenAsked)
{
    DrawingFixture f(false);
    const struct {
        bool dashed;
        bool arrows;
    } cases[] = {{false, false}, {true, false}, {false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("dashed %1 arrows %2").arg(c.dashed).arg(c.arrows).toStdString());
        f.map->removeOverlays(f.map->overlays());
        Ref<MapPolyline> line(new MapPolyline({{0, -60}, {0, 60}}));
        line->setStrokeColor(QColor(0, 0, 255));
        line->setLineWidth(4);
        line->setDashed(c.dashed);
        line->setShowsArrows(c.arrows);
        f.map->addOverlay(line.get());
        // A line whose box lies far from the view.
        Ref<MapPolyline> elsewhere(new MapPolyline({{70, 100}, {60, 120}}));
        f.map->addOverlay(elsewhere.get());
        const QImage image = f.render();
        const QPointF from = f.map->convertCoordinateToPoint({0, -60});
        const QPointF to = f.map->convertCoordinateToPoint({0, 60});
        const int y = int(from.y());
        int blue = 0, length = 0;
        for (int x = int(from.x()) + 4; x < int(to.x()) - 20; ++x, ++length)
            if (isNear(image.pixelColor(x, y), QColor(0, 0, 255), 30)) ++blue;
        if (c.dashed) {
            EXPECT_LT(blue, length * 0.8);
            EXPECT_GT(blue, length * 0.4);
        } else {
            EXPECT_EQ(blue, length);
        }
        // Beside the line near its end: only an arrow head reaches there.
        const QColor besideTheEnd = image.pixelColor(QPoint(int(to.x()) - 13, y + 4));
        EXPECT_EQ(isNear(besideTheEnd, QColor(0, 0, 255), 40), c.arrows) << describe(besideTheEnd);
    }
}

TEST(MapViewDrawing, TheMapDrawsWithItsAlphaAndItsCalloutOnTop)
{
    DrawingFixture f(false);
    RecordingDelegate delegate;
    delegate.makeView = [](MapAnnotation* annotation) {
        auto* pin = new MapPinAnnotationView(annotation);
        pin->setCanShowCallout(true);
        pin->setRightCalloutAccessory([] {});
        return MapAnnotationViewRef(pin);
    };
    f.map->setDelegate(&delegate);
    const auto pin = pointAnnotation(QStringLiteral("Trondheim"), 0, 0, QStringLiteral("1850 - Birth, 1911 - Death"));
    f.map->addAnnotation(pin.get());
    f.map->selectAnnotation(pin.get());
    const QImage image = f.render();
    const QRectF bubble = f.map->calloutRect();
    ASSERT_FALSE(bubble.isNull());
    // White where no text is, dark where the title is.
    EXPECT_EQ(image.pixelColor(QPoint(int(bubble.left()) + 4, int(bubble.center().y()))), QColor(Qt::white));
    EXPECT_GT(countNear(image, bubble.toRect(), QColor(20, 20, 20), 60), 20);

    f.map->setAlphaValue(0.15);
    const QImage faded = f.map->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor grid = faded.pixelColor(100, 100);
    EXPECT_NEAR(grid.alphaF(), 0.15, 0.02) << describe(grid);
}

// A hybrid map draws its layers bottom up; an upper layer that cannot be had
// leaves the lower one showing.
TEST(MapViewDrawing, HybridLayersAreDrawnBottomUp)
{
    Testing::TileServer pictures;
    Testing::TileServer labels;
    labels.setGeneration(1);
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    defaults->setObject(QStringList{pictures.urlTemplate(), labels.urlTemplate()}, QStringLiteral("MapTilesHybridURLTemplates"));
    auto loader = testLoader();
    MapView map(QRectF(0, 0, 512, 512), nullptr, loader.get());
    map.setMapType(MKMapTypeHybrid);
    map.setZoomLevel(2);
    const auto render = [&map] { return map.grab().toImage().convertToFormat(QImage::Format_ARGB32); };
    ASSERT_TRUE(Testing::TileServer::waitUntil([&] {
        render();
        Testing::advance(0.05);
        return !loader->cachedTile({pictures.urlTemplate(), 2, 1, 1}).isNull()
            && !loader->cachedTile({labels.urlTemplate(), 2, 1, 1}).isNull();
    }));
    EXPECT_EQ(render().pixelColor(64, 64), Testing::TileServer::tileImage(2, 1, 1, 1).pixelColor(0, 0));

    defaults->setObject(QStringList{pictures.urlTemplate(), QStringLiteral("http://127.0.0.1:9/{z}/{x}/{y}.png")},
                        QStringLiteral("MapTilesHybridURLTemplates"));
    map.setMapType(MKMapTypeHybrid);
    EXPECT_EQ(render().pixelColor(64, 64), Testing::TileServer::tileImage(2, 1, 1, 0).pixelColor(0, 0));
}

// A shown map paints again when a tile it asked for arrives.
TEST(MapViewDrawing, AnArrivingTileRepaintsTheMap)
{
    class CountingMap : public MapView {
    public:
        using MapView::MapView;
        int draws = 0;
        void drawRect(const QRectF& dirty) override
        {
            ++draws;
            MapView::drawRect(dirty);
        }
    };
    Testing::TileServer server;
    server.setDelayMs(30);
    UserDefaults::standardUserDefaults()->setObject(QStringList{server.urlTemplate()},
                                                    QStringLiteral("MapTilesStandardURLTemplates"));
    auto loader = testLoader();
    CountingMap map(QRectF(0, 0, 512, 512), nullptr, loader.get());
    map.setZoomLevel(2);
    int drawsAtLastArrival = -1;
    int arrivals = 0;
    QObject::connect(loader.get(), &TileLoader::tileArrived, [&] {
        ++arrivals;
        drawsAtLastArrival = map.draws;
    });
    map.show();
    ASSERT_TRUE(Testing::TileServer::waitUntil([&] {
        Testing::advance(0.05);
        return arrivals >= 4;
    }));
    Testing::TileServer::waitUntil([&] { return map.draws > drawsAtLastArrival; }, 1000);
    EXPECT_GT(map.draws, drawsAtLastArrival);
    // A tile of another level arriving is none of the map's business.
    const int draws = map.draws;
    loader->tile({server.urlTemplate(), 5, 3, 3});
    ASSERT_TRUE(Testing::TileServer::waitUntil([&] {
        Testing::advance(0.05);
        return !loader->cachedTile({server.urlTemplate(), 5, 3, 3}).isNull();
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(map.draws, draws);
}
