#include "MapViewTestHelpers.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"

#include <QtMath>

#include <gtest/gtest.h>

using namespace Platform;
using namespace MapViewTesting;

namespace MapViewTestFile {

constexpr double World = MKMapSizeWorld;

// A map of the given size whose loader keeps its cache in the test's folder.
struct MapFixture {
    std::unique_ptr<TileLoader> loader = testLoader();
    RecordingDelegate delegate;
    std::unique_ptr<MapView> map;

    explicit MapFixture(const QSizeF& size = QSizeF(400, 300))
    {
        map = std::make_unique<MapView>(QRectF(QPointF(0, 0), size), nullptr, loader.get());
        map->setDelegate(&delegate);
    }
};

// Metres on the ground between two coordinates on one meridian (a sphere of
// the equator's circumference).
double metresAlongMeridian(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b)
{
    return std::abs(a.latitude - b.latitude) * 40075016.685578488 / 360;
}

// An annotation that is no point annotation: it announces its moves itself.
class MovableAnnotation : public MapAnnotation {
public:
    CLLocationCoordinate2D coordinate() const override { return coordinate_; }
    void moveTo(const CLLocationCoordinate2D& coordinate)
    {
        willChangeValueForKey(QStringLiteral("coordinate"));
        coordinate_ = coordinate;
        didChangeValueForKey(QStringLiteral("coordinate"));
    }

private:
    CLLocationCoordinate2D coordinate_;
};

} // namespace MapViewTestFile

using namespace MapViewTestFile;

TEST(MapViewProjection, KnownPointsAndRoundTrips)
{
    struct Case {
        const char* label;
        CLLocationCoordinate2D coordinate;
        QPointF mapPoint;
    };
    const Case cases[] = {
        {"the equator at the prime meridian is the world's centre", {0, 0}, {World / 2, World / 2}},
        {"180° W is the left edge", {0, -180}, {0, World / 2}},
        {"180° E is the right edge", {0, 180}, {World, World / 2}},
        {"the top edge", {85.0511287798066, 0}, {World / 2, 0}},
        {"the bottom edge", {-85.0511287798066, 90}, {World * 0.75, World}},
        {"the pole is clamped to the top edge", {90, 0}, {World / 2, 0}},
        {"the south pole to the bottom edge", {-90, 0}, {World / 2, World}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QPointF p = MKMapPointForCoordinate(c.coordinate);
        EXPECT_NEAR(p.x(), c.mapPoint.x(), 1e-3);
        EXPECT_NEAR(p.y(), c.mapPoint.y(), 1.0);
    }

    const CLLocationCoordinate2D places[] = {{0, 0}, {51.5, -0.12}, {-33.86, 151.2}, {64.1, -21.9}, {0, 179.999}, {-85, -179.5}};
    for (const CLLocationCoordinate2D& place : places) {
        const CLLocationCoordinate2D back = MKCoordinateForMapPoint(MKMapPointForCoordinate(place));
        EXPECT_NEAR(back.latitude, place.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, place.longitude, 1e-9);
    }
    // A map point a turn further east is the same place.
    const CLLocationCoordinate2D wrapped = MKCoordinateForMapPoint(MKMapPointForCoordinate({10, 20}) + QPointF(World, 0));
    EXPECT_NEAR(wrapped.longitude, 20, 1e-9);
    EXPECT_NEAR(wrapped.latitude, 10, 1e-9);
}

TEST(MapViewProjection, ValidityAndBoundingRectangles)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        CLLocationCoordinate2D coordinate;
        bool valid;
    } cases[] = {
        {{0, 0}, true}, {{90, 180}, true}, {{-90, -180}, true}, {{90.1, 0}, false}, {{0, -180.5}, false}, {{nan, 0}, false},
        {{0, std::numeric_limits<double>::infinity()}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CLLocationCoordinate2DIsValid(c.coordinate), c.valid) << c.coordinate.latitude << "," << c.coordinate.longitude;

    EXPECT_TRUE(MKMapRectIsNull(mapRectForCoordinates({})));
    const QRectF rect = mapRectForCoordinates({{10, -20}, {-5, 40}, {0, 0}});
    EXPECT_DOUBLE_EQ(rect.left(), MKMapPointForCoordinate({0, -20}).x());
    EXPECT_DOUBLE_EQ(rect.right(), MKMapPointForCoordinate({0, 40}).x());
    EXPECT_DOUBLE_EQ(rect.top(), MKMapPointForCoordinate({10, 0}).y());
    EXPECT_DOUBLE_EQ(rect.bottom(), MKMapPointForCoordinate({-5, 0}).y());
}

// The camera sees 30° vertically: the view's height shows 2·tan(15°)·altitude
// of ground at the centre.
TEST(MapViewCamera, AltitudeShowsTheGroundTheFieldOfViewCovers)
{
    const struct {
        double latitude;
        double altitude;
        double height;
    } cases[] = {{50, 200000, 300}, {0, 200000, 500}, {-33.9, 1500000, 400}, {64, 50000, 300}};
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1° %2 m %3 pt").arg(c.latitude).arg(c.altitude).arg(c.height).toStdString());
        MapFixture f(QSizeF(400, c.height));
        f.map->setCamera({{c.latitude, 10}, c.altitude});
        const CLLocationCoordinate2D top = f.map->convertPointToCoordinate(QPointF(200, 0));
        const CLLocationCoordinate2D bottom = f.map->convertPointToCoordinate(QPointF(200, c.height));
        const double ground = 2 * std::tan(qDegreesToRadians(15.0)) * c.altitude;
        EXPECT_NEAR(metresAlongMeridian(top, bottom), ground, ground * 0.01);
        EXPECT_NEAR(f.map->camera().altitude, c.altitude, c.altitude * 1e-9);
        EXPECT_NEAR(f.map->camera().centerCoordinate.latitude, c.latitude, 1e-9);
    }
    // Half the altitude or twice the height: one level deeper.
    const double zoom = MapView::zoomLevelForAltitude(200000, 47, 300);
    EXPECT_NEAR(MapView::zoomLevelForAltitude(100000, 47, 300), zoom + 1, 1e-9);
    EXPECT_NEAR(MapView::zoomLevelForAltitude(200000, 47, 600), zoom + 1, 1e-9);
    EXPECT_NEAR(MapView::altitudeForZoomLevel(zoom, 47, 300), 200000, 1e-6);
}

TEST(MapViewCamera, ZoomIsClampedToTheLevelsAndTheTileSet)
{
    MapFixture f;
    f.map->setCamera({{48, 2}, 1});
    EXPECT_DOUBLE_EQ(f.map->zoomLevel(), MapView::MaximumZoomLevel);
    f.map->setCamera({{48, 2}, 1e12});
    EXPECT_DOUBLE_EQ(f.map->zoomLevel(), MapView::MinimumZoomLevel);

    // A tile set that stops at 12 is scaled up at most two levels further.
    UserDefaults::standardUserDefaults()->setInteger(12, QStringLiteral("MapTilesSatelliteMaxZoom"));
    f.map->setMapType(MKMapTypeSatellite);
    f.map->setZoomLevel(18);
    EXPECT_DOUBLE_EQ(f.map->zoomLevel(), 14);
    f.map->setMapType(MKMapTypeStandard);
    f.map->setZoomLevel(18);
    EXPECT_DOUBLE_EQ(f.map->zoomLevel(), 18);
    f.map->setMapType(7);
    EXPECT_EQ(f.map->mapType(), MKMapTypeStandard);
}

TEST(MapViewCamera, ACameraSetBeforeTheViewHasASizeTakesEffectWithIt)
{
    auto loader = testLoader();
    MapView map(QRectF(), nullptr, loader.get());
    map.setCamera({{52, 13}, 200000});
    EXPECT_NEAR(map.camera().altitude, 200000, 1e-6);
    map.setFrame(QRectF(0, 0, 400, 300));
    EXPECT_NEAR(map.camera().altitude, 200000, 1);
    EXPECT_NEAR(map.zoomLevel(), MapView::zoomLevelForAltitude(200000, 52, 300), 1e-9);
    EXPECT_NEAR(map.centerCoordinate().longitude, 13, 1e-9);
}

TEST(MapViewCamera, VisibleMapRectFitsTheRectangleInsideThePadding)
{
    const struct {
        QList<CLLocationCoordinate2D> corners;
        QMarginsF padding;
    } cases[] = {
        {{{40, -10}, {55, 30}}, QMarginsF(10, 20, 30, 40)},   // wide
        {{{-40, 5}, {30, 12}}, QMarginsF(0, 0, 0, 0)},        // tall
        {{{0, 0}, {0.01, 0.02}}, QMarginsF(50, 5, 5, 5)},     // small
    };
    for (const auto& c : cases) {
        MapFixture f(QSizeF(800, 400));
        const QRectF rect = mapRectForCoordinates(c.corners);
        f.map->setVisibleMapRect(rect, c.padding);
        const QPointF topLeft = f.map->convertCoordinateToPoint(MKCoordinateForMapPoint(rect.topLeft()));
        const QPointF bottomRight = f.map->convertCoordinateToPoint(MKCoordinateForMapPoint(rect.bottomRight()));
        const QRectF shown(topLeft, bottomRight);
        const QRectF area = QRectF(0, 0, 800, 400).marginsRemoved(c.padding);
        EXPECT_GE(shown.left(), area.left() - 0.5);
        EXPECT_LE(shown.right(), area.right() + 0.5);
        EXPECT_GE(shown.top(), area.top() - 0.5);
        EXPECT_LE(shown.bottom(), area.bottom() + 0.5);
        // Tight along one axis, centred along the other.
        const bool tightWidth = std::abs(shown.width() - area.width()) < 0.5;
        const bool tightHeight = std::abs(shown.height() - area.height()) < 0.5;
        EXPECT_TRUE(tightWidth || tightHeight) << shown.width() << " x " << shown.height();
        EXPECT_NEAR(shown.center().x(), area.center().x(), 0.5);
        EXPECT_NEAR(shown.center().y(), area.center().y(), 0.5);
        EXPECT_EQ(f.delegate.count(QStringLiteral("region")), 1);
        EXPECT_TRUE(f.map->visibleMapRect().contains(rect));
    }
}

TEST(MapViewCamera, ShowAnnotationsFitsAllOrCentresOne)
{
    MapFixture f(QSizeF(500, 400));
    const auto a = pointAnnotation(QStringLiteral("A"), 48.85, 2.35);
    const auto b = pointAnnotation(QStringLiteral("B"), 41.9, 12.5);
    const auto c = pointAnnotation(QStringLiteral("C"), 52.5, 13.4);
    f.map->addAnnotations({a, b, c});
    f.map->showAnnotations(f.map->annotations());
    for (const auto& annotation : {a, b, c}) {
        const QRectF frame = f.map->viewForAnnotation(annotation.get())->frame();
        EXPECT_TRUE(QRectF(0, 0, 500, 400).contains(frame)) << annotation->title().toStdString();
    }
    // The fit is tight: half a level deeper leaves a pin out.
    const double zoom = f.map->zoomLevel();
    f.map->setZoomLevel(zoom + 0.5);
    bool allIn = true;
    for (const auto& annotation : {a, b, c})
        allIn = allIn && QRectF(0, 0, 500, 400).contains(f.map->viewForAnnotation(annotation.get())->frame());
    EXPECT_FALSE(allIn);
    f.map->setZoomLevel(zoom);

    f.map->showAnnotations({b});
    EXPECT_NEAR(f.map->centerCoordinate().latitude, 41.9, 1e-9);
    EXPECT_NEAR(f.map->centerCoordinate().longitude, 12.5, 1e-9);
    EXPECT_DOUBLE_EQ(f.map->zoomLevel(), zoom);

    f.map->showAnnotations({});
    EXPECT_NEAR(f.map->centerCoordinate().longitude, 12.5, 1e-9);
}

TEST(MapViewCamera, AnimatedMovesRunOnTheVirtualClockAndEndExactly)
{
    MapFixture f;
    f.map->setCamera({{0, 0}, 5000000});
    f.delegate.calls.clear();
    int changes = 0;
    QObject::connect(f.map.get(), &MapView::cameraChanged, [&] { ++changes; });

    const MapCamera target{{20, 40}, 800000};
    f.map->setCamera(target, true);
    EXPECT_TRUE(f.map->isAnimatingCamera());
    EXPECT_NEAR(f.map->centerCoordinate().longitude, 0, 1e-9);

    Testing::advance(0.175);
    const double midway = f.map->centerCoordinate().longitude;
    EXPECT_GT(midway, 5);
    EXPECT_LT(midway, 35);
    EXPECT_TRUE(f.delegate.calls.isEmpty());

    Testing::advance(0.25);
    EXPECT_FALSE(f.map->isAnimatingCamera());
    EXPECT_NEAR(f.map->centerCoordinate().latitude, 20, 1e-9);
    EXPECT_NEAR(f.map->centerCoordinate().longitude, 40, 1e-9);
    EXPECT_NEAR(f.map->camera().altitude, 800000, 1e-3);
    EXPECT_EQ(f.delegate.calls, QStringList{QStringLiteral("region:animated")});
    EXPECT_GT(changes, 5);

    Testing::advance(1);
    EXPECT_EQ(f.delegate.calls.size(), 1);
}

TEST(MapViewCamera, AnimationsTakeTheShortWayRoundAndANewMoveReplacesARunningOne)
{
    MapFixture f;
    f.map->setZoomLevel(4);
    f.map->setCenterCoordinate({0, 170});
    f.delegate.calls.clear();
    f.map->setCenterCoordinate({0, -170}, true);
    Testing::advance(0.175);
    EXPECT_GT(std::abs(f.map->centerCoordinate().longitude), 170);

    // Redirected midway: one region change, at the second target.
    f.map->setCenterCoordinate({10, 160}, true);
    Testing::advance(1);
    EXPECT_NEAR(f.map->centerCoordinate().longitude, 160, 1e-9);
    EXPECT_NEAR(f.map->centerCoordinate().latitude, 10, 1e-9);
    EXPECT_EQ(f.delegate.calls, QStringList{QStringLiteral("region:animated")});

    // A move without animation ends at once.
    f.map->setCenterCoordinate({-10, 100}, false);
    EXPECT_FALSE(f.map->isAnimatingCamera());
    EXPECT_NEAR(f.map->centerCoordinate().longitude, 100, 1e-9);
    EXPECT_EQ(f.delegate.calls.last(), QStringLiteral("region"));
}

TEST(MapViewAnnotations, TheDelegateMakesOneViewPerAnnotationAndIsAskedAnewAfterARemoval)
{
    MapFixture f;
    f.delegate.makeView = [](MapAnnotation* annotation) -> MapAnnotationViewRef {
        if (annotation->title() == QLatin1String("default")) return {};
        auto* pin = new MapPinAnnotationView(annotation, QStringLiteral("Pin"));
        pin->setPinColor(MKPinAnnotationColorPurple);
        pin->setCanShowCallout(true);
        return MapAnnotationViewRef(pin);
    };
    const auto a = pointAnnotation(QStringLiteral("A"), 10, 10);
    const auto plain = pointAnnotation(QStringLiteral("default"), 0, 0);
    f.map->addAnnotation(a.get());
    f.map->addAnnotation(plain.get());
    f.map->addAnnotation(a.get());
    EXPECT_EQ(f.map->annotations().size(), 2);
    EXPECT_EQ(f.delegate.asked.size(), 2);

    auto* pin = dynamic_cast<MapPinAnnotationView*>(f.map->viewForAnnotation(a.get()));
    ASSERT_TRUE(pin);
    EXPECT_EQ(pin->reuseIdentifier(), QStringLiteral("Pin"));
    EXPECT_EQ(pin->annotation(), a.get());
    // Null from the delegate: a red pin without callout.
    auto* fallback = dynamic_cast<MapPinAnnotationView*>(f.map->viewForAnnotation(plain.get()));
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->pinColor(), MKPinAnnotationColorRed);
    EXPECT_FALSE(fallback->canShowCallout());

    f.map->removeAnnotation(a.get());
    EXPECT_EQ(f.map->viewForAnnotation(a.get()), nullptr);
    EXPECT_EQ(f.map->annotations().size(), 1);
    f.map->removeAnnotation(a.get()); // not on the map: nothing
    f.map->addAnnotation(a.get());
    EXPECT_EQ(f.delegate.asked.size(), 3);
    EXPECT_TRUE(f.map->viewForAnnotation(a.get()));

    f.map->removeAnnotations(f.map->annotations());
    EXPECT_TRUE(f.map->annotations().isEmpty());
}

TEST(MapViewAnnotations, PinColours)
{
    const struct {
        MKPinAnnotationColor pinColor;
        QColor tint;
        QColor expected;
    } cases[] = {
        {MKPinAnnotationColorRed, QColor(), QColor(222, 40, 36)},
        {MKPinAnnotationColorGreen, QColor(), QColor(46, 174, 52)},
        {MKPinAnnotationColorPurple, QColor(), QColor(150, 70, 200)},
        {MKPinAnnotationColorRed, QColor(Qt::blue), QColor(Qt::blue)},
        {MKPinAnnotationColorPurple, QColor(255, 128, 0), QColor(255, 128, 0)},
    };
    const auto annotation = pointAnnotation(QStringLiteral("A"), 0, 0);
    for (const auto& c : cases) {
        MapPinAnnotationView pin(annotation.get());
        pin.setPinColor(c.pinColor);
        pin.setPinTintColor(c.tint);
        EXPECT_EQ(pin.effectivePinColor(), c.expected) << c.pinColor;
    }
}

TEST(MapViewAnnotations, SelectionTellsTheDelegateAndKeepsOneSelected)
{
    MapFixture f;
    const auto a = pointAnnotation(QStringLiteral("A"), 10, 10);
    const auto b = pointAnnotation(QStringLiteral("B"), 20, 20);
    const auto outside = pointAnnotation(QStringLiteral("X"), 0, 0);
    f.map->addAnnotations({a, b});
    f.delegate.calls.clear();

    f.map->selectAnnotation(a.get());
    f.map->selectAnnotation(a.get());
    f.map->selectAnnotation(b.get());
    f.map->selectAnnotation(outside.get());
    EXPECT_EQ(f.delegate.calls, (QStringList{"select:A", "deselect:A", "select:B"}));
    EXPECT_EQ(f.map->selectedAnnotations(), QList<MapAnnotationRef>{b});
    EXPECT_TRUE(f.map->viewForAnnotation(b.get())->isSelected());
    EXPECT_FALSE(f.map->viewForAnnotation(a.get())->isSelected());

    f.map->deselectAnnotation(a.get());
    f.map->removeAnnotation(b.get());
    EXPECT_EQ(f.delegate.calls, (QStringList{"select:A", "deselect:A", "select:B", "deselect:B"}));
    EXPECT_TRUE(f.map->selectedAnnotations().isEmpty());
}

TEST(MapViewAnnotations, AMovedPointAnnotationMovesItsMarker)
{
    MapFixture f;
    f.map->setZoomLevel(5);
    const auto a = pointAnnotation(QStringLiteral("A"), 0, 0);
    f.map->addAnnotation(a.get());
    MapAnnotationView* view = f.map->viewForAnnotation(a.get());
    EXPECT_EQ(view->frame(), QRectF(QPointF(200 - 8, 150 - 28), QSizeF(16, 28)));

    a->setCoordinate({2, 3});
    const QPointF point = f.map->convertCoordinateToPoint({2, 3});
    EXPECT_NEAR(view->frame().left() + 8, point.x(), 1e-9);
    EXPECT_NEAR(view->frame().bottom(), point.y(), 1e-9);
    EXPECT_EQ(f.map->annotationAtPoint(point - QPointF(0, 20)), a.get());
    EXPECT_EQ(f.map->annotationAtPoint(QPointF(200, 140)), nullptr);

    // The camera moves the frames along.
    f.map->setCenterCoordinate({2, 3});
    EXPECT_NEAR(view->frame().center().x(), 200, 1e-9);

    // While someone else observes the annotation, the map follows it all the same.
    QObject observer;
    int heard = 0;
    a->addObserver(&observer, QStringLiteral("coordinate"), 0,
                   [&](KeyValueCoding*, const QString&, const KeyValueChange& change) { heard += change.isPrior ? 0 : 1; });
    a->setCoordinate({2, 4});
    EXPECT_EQ(heard, 1);
    EXPECT_NEAR(view->frame().bottom(), f.map->convertCoordinateToPoint({2, 4}).y(), 1e-9);
    EXPECT_NEAR(view->frame().left() + 8, f.map->convertCoordinateToPoint({2, 4}).x(), 1e-9);

    // An annotation of its own kind announces its move by key-value coding.
    MovableAnnotation* own = new MovableAnnotation;
    const MapAnnotationRef ownRef(own);
    f.map->addAnnotation(own);
    own->moveTo({-1, 1});
    EXPECT_NEAR(f.map->viewForAnnotation(own)->frame().bottom(), f.map->convertCoordinateToPoint({-1, 1}).y(), 1e-9);
    // Observed keys answer their values.
    EXPECT_EQ(a->valueForKeyPath(QStringLiteral("coordinate.latitude")).toDouble(), 2);
    EXPECT_EQ(a->valueForKey(QStringLiteral("title")).toString(), QStringLiteral("A"));
}

TEST(MapViewAnnotations, TheCalloutAccessoryRunsItsActionThenTellsTheDelegate)
{
    MapFixture f;
    f.map->setZoomLevel(5);
    f.delegate.makeView = [&f](MapAnnotation* annotation) {
        auto* pin = new MapPinAnnotationView(annotation);
        pin->setCanShowCallout(annotation->title() != QLatin1String("quiet"));
        pin->setRightCalloutAccessory([&f, annotation] { f.delegate.calls.append("action:" + annotation->title()); });
        return MapAnnotationViewRef(pin);
    };
    const auto a = pointAnnotation(QStringLiteral("Bergen"), 0, 0, QStringLiteral("1901 - Birth"));
    const auto quiet = pointAnnotation(QStringLiteral("quiet"), 1, 1);
    f.map->addAnnotations({a, quiet});

    f.map->selectAnnotation(quiet.get());
    EXPECT_TRUE(f.map->calloutRect().isNull());
    EXPECT_EQ(f.map->calloutAccessoryButton(), nullptr);

    f.map->selectAnnotation(a.get());
    const QRectF bubble = f.map->calloutRect();
    const QRectF pin = f.map->viewForAnnotation(a.get())->frame();
    EXPECT_LE(bubble.bottom(), pin.top());
    EXPECT_NEAR(bubble.center().x(), pin.center().x(), 0.5);
    Button* accessory = f.map->calloutAccessoryButton();
    ASSERT_TRUE(accessory);
    EXPECT_EQ(accessory->frame().size(), QSizeF(16, 16));
    EXPECT_TRUE(bubble.contains(accessory->frame()));
    EXPECT_FALSE(accessory->isBordered());

    f.delegate.calls.clear();
    click(accessory, QPointF(8, 8));
    EXPECT_EQ(f.delegate.calls, (QStringList{"action:Bergen", "accessory:Bergen"}));
    EXPECT_EQ(f.map->selectedAnnotations(), QList<MapAnnotationRef>{a});

    // A click inside the bubble keeps the selection; the button goes with the callout.
    click(f.map.get(), bubble.topLeft() + QPointF(6, 6));
    EXPECT_EQ(f.map->selectedAnnotations().size(), 1);
    f.map->deselectAnnotation(a.get());
    EXPECT_EQ(f.map->calloutAccessoryButton(), nullptr);
    EXPECT_TRUE(f.map->calloutRect().isNull());
}

TEST(MapViewInteraction, ClicksSelectTheTopmostMarkerAndDeselectElsewhere)
{
    MapFixture f;
    f.map->setZoomLevel(6);
    // Two pins a few points apart: the southern one is drawn over the other.
    const auto north = pointAnnotation(QStringLiteral("N"), 0.3, 0);
    const auto south = pointAnnotation(QStringLiteral("S"), 0, 0);
    f.map->addAnnotations({south, north});
    f.delegate.calls.clear();

    const QRectF southFrame = f.map->viewForAnnotation(south.get())->frame();
    click(f.map.get(), southFrame.center() - QPointF(0, 4));
    EXPECT_EQ(f.delegate.calls, QStringList{"select:S"});

    // A press that wanders up to 3 points is still a click.
    const QRectF northFrame = f.map->viewForAnnotation(north.get())->frame();
    const QPointF head = northFrame.topLeft() + QPointF(8, 3);
    mouse(f.map.get(), QEvent::MouseButtonPress, head);
    mouse(f.map.get(), QEvent::MouseMove, head + QPointF(2, 2));
    mouse(f.map.get(), QEvent::MouseButtonRelease, head + QPointF(2, 2));
    EXPECT_EQ(f.delegate.calls, (QStringList{"select:S", "deselect:S", "select:N"}));

    // A drag from a marker pans and selects nothing.
    const CLLocationCoordinate2D before = f.map->centerCoordinate();
    drag(f.map.get(), southFrame.center(), southFrame.center() + QPointF(40, 0));
    EXPECT_EQ(f.map->selectedAnnotations(), QList<MapAnnotationRef>{north});
    EXPECT_LT(f.map->centerCoordinate().longitude, before.longitude);

    click(f.map.get(), QPointF(20, 20));
    EXPECT_TRUE(f.map->selectedAnnotations().isEmpty());
    EXPECT_EQ(f.delegate.calls.last(), QStringLiteral("deselect:N"));
}

TEST(MapViewInteraction, DraggingPansRoundTheWorldAndStopsAtItsTopAndBottom)
{
    MapFixture f;
    f.map->setZoomLevel(3); // 2048 points round the world
    f.map->setCenterCoordinate({0, 179});
    f.delegate.calls.clear();

    // Dragging the map left brings the east into view, across 180°.
    drag(f.map.get(), QPointF(300, 150), QPointF(270, 150));
    const double expected = 179 + 30 * 360.0 / 2048 - 360;
    EXPECT_NEAR(f.map->centerCoordinate().longitude, expected, 1e-6);
    EXPECT_EQ(f.delegate.calls, QStringList{"region"});

    drag(f.map.get(), QPointF(200, 50), QPointF(200, 290), 2);
    drag(f.map.get(), QPointF(200, 50), QPointF(200, 290), 2);
    drag(f.map.get(), QPointF(200, 50), QPointF(200, 290), 2);
    drag(f.map.get(), QPointF(200, 50), QPointF(200, 290), 2);
    drag(f.map.get(), QPointF(200, 50), QPointF(200, 290), 2);
    EXPECT_NEAR(f.map->visibleMapRect().top(), 0, 1e-6);
    EXPECT_NEAR(f.map->convertPointToCoordinate(QPointF(200, 0)).latitude, 85.0511, 1e-3);
    drag(f.map.get(), QPointF(200, 290), QPointF(200, 0), 1);
    drag(f.map.get(), QPointF(200, 290), QPointF(200, 0), 1);
    drag(f.map.get(), QPointF(200, 290), QPointF(200, 0), 1);
    drag(f.map.get(), QPointF(200, 290), QPointF(200, 0), 1);
    drag(f.map.get(), QPointF(200, 290), QPointF(200, 0), 1);
    drag(f.map.get(), QPointF(200, 290), QPointF(200, 0), 1);
    drag(f.map.get(), QPointF(200, 290), QPointF(200, 0), 1);
    EXPECT_NEAR(f.map->visibleMapRect().bottom(), World, 1e-6);
}

TEST(MapViewInteraction, WheelDoubleClickAndKeysZoomAroundThePointer)
{
    MapFixture f;
    f.map->setCamera({{45, 5}, 2000000});
    const double zoom = f.map->zoomLevel();
    const QPointF pointer(300, 80);
    const CLLocationCoordinate2D under = f.map->convertPointToCoordinate(pointer);

    wheel(f.map.get(), pointer, 120);
    EXPECT_NEAR(f.map->zoomLevel(), zoom + 0.5, 1e-9);
    EXPECT_NEAR(f.map->convertPointToCoordinate(pointer).latitude, under.latitude, 1e-9);
    EXPECT_NEAR(f.map->convertPointToCoordinate(pointer).longitude, under.longitude, 1e-9);
    wheel(f.map.get(), pointer, -240);
    EXPECT_NEAR(f.map->zoomLevel(), zoom - 0.5, 1e-9);
    // The region has changed once the wheel stops turning.
    f.delegate.calls.clear();
    Testing::advance(0.1);
    EXPECT_TRUE(f.delegate.calls.isEmpty());
    Testing::advance(0.5);
    EXPECT_EQ(f.delegate.calls, QStringList{"region"});

    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, pointer, f.map->mapToGlobal(pointer), Qt::LeftButton,
                            Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.map.get(), &doubleClick);
    mouse(f.map.get(), QEvent::MouseButtonRelease, pointer);
    Testing::advance(1);
    EXPECT_NEAR(f.map->zoomLevel(), zoom + 0.5, 1e-9);
    EXPECT_NEAR(f.map->convertPointToCoordinate(pointer).longitude, under.longitude, 1e-9);

    Testing::pressKey(f.map.get(), Qt::Key_Plus, QStringLiteral("+"));
    Testing::advance(1);
    EXPECT_NEAR(f.map->zoomLevel(), zoom + 1.5, 1e-9);
    Testing::pressKey(f.map.get(), Qt::Key_Minus, QStringLiteral("-"));
    Testing::advance(1);
    EXPECT_NEAR(f.map->zoomLevel(), zoom + 0.5, 1e-9);
}

TEST(MapViewInteraction, DisabledScrollingAndZoomingIgnoreDragsWheelsAndKeys)
{
    MapFixture f;
    f.map->setCamera({{45, 5}, 2000000});
    f.map->setScrollEnabled(false);
    f.map->setZoomEnabled(false);
    f.delegate.calls.clear();
    const CLLocationCoordinate2D centre = f.map->centerCoordinate();
    const double zoom = f.map->zoomLevel();

    drag(f.map.get(), QPointF(100, 100), QPointF(250, 200));
    wheel(f.map.get(), QPointF(100, 100), 360);
    Testing::pressKey(f.map.get(), Qt::Key_Plus, QStringLiteral("+"));
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(100, 100), f.map->mapToGlobal(QPointF(100, 100)),
                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(f.map.get(), &doubleClick);
    Testing::advance(1);
    EXPECT_EQ(f.map->centerCoordinate(), centre);
    EXPECT_EQ(f.map->zoomLevel(), zoom);
    EXPECT_TRUE(f.delegate.calls.isEmpty());

    // Code still moves the camera.
    f.map->setZoomLevel(zoom + 1);
    EXPECT_EQ(f.map->zoomLevel(), zoom + 1);
}

TEST(MapViewInteraction, ZoomControlsZoomByALevel)
{
    MapFixture f;
    f.map->setShowsZoomControls(true);
    f.map->setZoomLevel(4);
    // The controls sit in the bottom right corner, above the attribution: + over −.
    click(f.map.get(), QPointF(376, 232));
    Testing::advance(1);
    EXPECT_EQ(f.map->zoomLevel(), 5);
    click(f.map.get(), QPointF(376, 262));
    Testing::advance(1);
    EXPECT_EQ(f.map->zoomLevel(), 4);
    // Hidden controls leave the map's clicks alone.
    f.map->setShowsZoomControls(false);
    click(f.map.get(), QPointF(376, 232));
    Testing::advance(1);
    EXPECT_EQ(f.map->zoomLevel(), 4);
}

// Markers are found on every turn of the world and just beyond the edges,
// where part of them still shows.
TEST(MapViewCulling, MarkersAcrossTheDateLineAndAtTheEdgesAreFound)
{
    MapFixture f;
    f.map->setZoomLevel(6);
    f.map->setCenterCoordinate({0, -179.5});
    const auto east = pointAnnotation(QStringLiteral("E"), 0, 179.5);
    const auto far = pointAnnotation(QStringLiteral("F"), 0, 0);
    f.map->addAnnotations({east, far});
    const QRectF frame = f.map->viewForAnnotation(east.get())->frame();
    EXPECT_TRUE(QRectF(0, 0, 400, 300).contains(frame));
    EXPECT_LT(frame.center().x(), 200);
    EXPECT_EQ(f.map->annotationAtPoint(frame.center()), east.get());

    // The anchor 10 points below the bottom edge: the head shows.
    const CLLocationCoordinate2D below = f.map->convertPointToCoordinate(QPointF(100, 310));
    const auto low = pointAnnotation(QStringLiteral("L"), below.latitude, below.longitude);
    f.map->addAnnotation(low.get());
    EXPECT_EQ(f.map->annotationAtPoint(QPointF(100, 295)), low.get());
    EXPECT_EQ(f.map->annotationAtPoint(f.map->viewForAnnotation(far.get())->frame().center()), nullptr);

    // Zoomed out so far that the world shows more than once: each copy is a marker.
    MapFixture wide(QSizeF(1600, 300));
    wide.map->setZoomLevel(1);
    wide.map->setCenterCoordinate({0, 0});
    const auto pin = pointAnnotation(QStringLiteral("P"), 0, 90);
    wide.map->addAnnotation(pin.get());
    const QPointF point = wide.map->convertCoordinateToPoint({0, 90});
    EXPECT_EQ(wide.map->annotationAtPoint(point - QPointF(0, 20)), pin.get());
    EXPECT_EQ(wide.map->annotationAtPoint(point + QPointF(-512, -20)), pin.get());
    EXPECT_EQ(wide.map->annotationAtPoint(point + QPointF(-256, -20)), nullptr);
}
