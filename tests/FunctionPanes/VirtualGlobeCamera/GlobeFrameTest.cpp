#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeCamera.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeFrame.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cmath>
#include <functional>

namespace GlobeFrameTestFile {

constexpr double kPi = 3.141592653589793;
// The view of the tests: 800 × 600 points.
const QRectF kViewBounds(0, 0, 800, 600);

GlobeProjection viewProjection(const GlobeCamera& camera, float backingScale = 1)
{
    return camera.projection(800 * backingScale, 600 * backingScale, backingScale);
}

double degrees(double radians)
{
    return radians * 180 / kPi;
}

float radians(double degrees)
{
    return static_cast<float>(degrees * kPi / 180);
}

// A camera looking at longitude, latitude (degrees) from scale.
GlobeCamera cameraLookingAt(double longitude, double latitude, float scale)
{
    GlobeCamera camera;
    camera.setXRot(static_cast<float>(-longitude));
    camera.setYRot(static_cast<float>(-latitude));
    camera.setScale(scale);
    return camera;
}

// --- Level of detail ----------------------------------------------------------------------

TEST(GlobeFrameTest, LevelOfDetailThresholdsAndLimits)
{
    const struct {
        const char* name;
        int zoom;
        float measured;
        float hiDPiScale;
        int expectedZoom;
        float expectedTexels;
        bool maxReached;
        bool minReached;
    } cases[] = {
        {"1.4 changes nothing", 5, 1.4f, 1, 5, 1.4f, false, false},
        {"0.6 changes nothing", 5, 0.6f, 1, 5, 0.6f, false, false},
        {"1.41 lowers the zoom level by one", 5, 1.41f, 1, 4, 1.41f, false, false},
        {"0.59 raises it by one", 5, 0.59f, 1, 6, 0.59f, false, false},
        {"far off still moves one step only", 5, 40, 1, 4, 40, false, false},
        {"far under, one step only", 5, 0.01f, 1, 6, 0.01f, false, false},
        {"backing scale 2: 2.0 / 1.5 changes nothing", 5, 2.0f, 2, 5, 2.0f / 1.5f, false, false},
        {"backing scale 2: 2.115 / 1.5 = 1.41 lowers", 5, 2.115f, 2, 4, 1.41f, false, false},
        {"backing scale 2: 0.885 / 1.5 = 0.59 raises", 5, 0.885f, 2, 6, 0.59f, false, false},
        {"backing scale 2: 1.41 / 1.5 changes nothing", 5, 1.41f, 2, 5, 0.94f, false, false},
        {"backing scale 1.5 is not divided", 5, 1.41f, 1.5f, 4, 1.41f, false, false},
        {"zoom 12 under one texel: no larger", 12, 0.9f, 1, 12, 0.9f, true, false},
        {"zoom 12 at one texel: still larger", 12, 1.0f, 1, 12, 1.0f, false, false},
        {"zoom 12 under 0.6 stays at 12", 12, 0.5f, 1, 12, 0.5f, true, false},
        {"zoom 11 stepping to 12 under one texel", 11, 0.5f, 1, 12, 0.5f, true, false},
        {"zoom 0 over one texel: no smaller", 0, 1.2f, 1, 0, 1.2f, false, true},
        {"zoom 0 at one texel: still smaller", 0, 1.0f, 1, 0, 1.0f, false, false},
        {"zoom 0 over 1.4 stays at 0", 0, 1.5f, 1, 0, 1.5f, false, true},
        {"zoom 1 stepping to 0 over one texel", 1, 1.5f, 1, 0, 1.5f, false, true},
        {"zoom 12 over one texel", 12, 1.2f, 1, 12, 1.2f, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GlobeCamera camera;
        camera.setZoomLevel(c.zoom);
        camera.setMaxScaleReached(!c.maxReached);
        camera.setMinScaleReached(!c.minReached);
        GlobeFrame::applyLevelOfDetail(camera, c.measured, c.hiDPiScale);
        EXPECT_EQ(camera.zoomLevel(), c.expectedZoom);
        EXPECT_FLOAT_EQ(camera.texelsPerPixel(), c.expectedTexels);
        EXPECT_EQ(camera.maxScaleReached(), c.maxReached);
        EXPECT_EQ(camera.minScaleReached(), c.minReached);
        // The grid follows the zoom level.
        EXPECT_EQ(camera.gridZoomLevel(), std::max(c.expectedZoom + 3, 6));
    }
}

TEST(GlobeFrameTest, TheScaleLimitsBlockTheCamera)
{
    GlobeCamera camera;
    camera.setScale(8);
    camera.setZoomLevel(12);
    GlobeFrame::applyLevelOfDetail(camera, 0.5f, 1);
    camera.setScale(9);
    EXPECT_EQ(camera.scale(), 8);
    camera.setScale(7);
    EXPECT_EQ(camera.scale(), 7);

    camera.setZoomLevel(0);
    GlobeFrame::applyLevelOfDetail(camera, 1.3f, 1);
    camera.setScale(6);
    EXPECT_EQ(camera.scale(), 7);
}

// One view point's texels at the view's centre, against the same measure
// worked out in the eye's frame: the ray one point right of the axis meets
// the globe (radius scale·R, centre offset + scale·R ahead) at angle Δφ
// from the centre's hit, and a tile at zoom z is 2π / 2^z wide.
TEST(GlobeFrameTest, TexelsPerPixelAtTheCentre)
{
    const struct {
        float scale;
        int zoom;
        float backingScale;
    } cases[] = {{1, 0, 1}, {1, 3, 1}, {4, 5, 1}, {4, 5, 2}, {0.5f, 2, 1}, {60, 11, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " zoom " << c.zoom << " backing " << c.backingScale);
        GlobeCamera camera = cameraLookingAt(0, 0, c.scale);
        camera.setZoomLevel(c.zoom);
        const float measured = GlobeFrame::texelsPerPixelForViewBounds(
            viewProjection(camera, c.backingScale), kViewBounds, camera.earthRadius(), camera.zoomLevel());

        const double rho = double(c.scale) * camera.earthRadius();
        const double centre = camera.offsetToEarthSurface() + rho;
        // Slope of the ray: backing pixels of one point over the focal length
        // in pixels.
        const double a = c.backingScale / (GlobeCamera::kFrustumPixelsPerUnit * camera.zNear());
        const double t = (centre - std::sqrt(centre * centre - (a * a + 1) * (centre * centre - rho * rho))) / (a * a + 1);
        const double dPhi = std::asin(a * t / rho);
        const double expected = dPhi / (2 * kPi / std::ldexp(1.0, c.zoom)) * 256;
        EXPECT_NEAR(measured, expected, expected * 1e-3);
    }
    // Tiles of another width scale the measure.
    GlobeCamera camera = cameraLookingAt(0, 0, 1);
    camera.setZoomLevel(3);
    const GlobeProjection projection = viewProjection(camera);
    EXPECT_NEAR(GlobeFrame::texelsPerPixelForViewBounds(projection, kViewBounds, 2, 3, 512),
                2 * GlobeFrame::texelsPerPixelForViewBounds(projection, kViewBounds, 2, 3), 1e-4);
}

TEST(GlobeFrameTest, TexelsPerPixelAnswersThePreviousMeasureWhenARayMisses)
{
    GlobeCamera camera = cameraLookingAt(0, 0, 0.1f);
    const GlobeProjection projection = viewProjection(camera);
    // The centre of a rect in the corner of the view is beside the small globe.
    EXPECT_EQ(GlobeFrame::texelsPerPixelForViewBounds(projection, QRectF(0, 0, 20, 20), 2, 0), 1);
    // The centre on the globe's right edge, the point beside it off: also 1.
    float edge = 400;
    CartesianPoint hits[2];
    while (projection.intersectionPoints(hits, edge + 1, 300, {0, 0, 0}, 2)) edge += 1;
    ASSERT_TRUE(projection.intersectionPoints(hits, edge, 300, {0, 0, 0}, 2));
    ASSERT_LT(edge, 790);
    EXPECT_EQ(GlobeFrame::texelsPerPixelForViewBounds(projection, QRectF(edge - 10, 290, 20, 20), 2, 0), 1);
    // A step to the left both hit: a real measure, far above one texel.
    EXPECT_GT(GlobeFrame::texelsPerPixelForViewBounds(projection, QRectF(edge - 11, 290, 20, 20), 2, 0), 1.5f);
    // The frame passes its previous measure: a miss answers it, a hit does not.
    EXPECT_EQ(GlobeFrame::texelsPerPixelForViewBounds(projection, QRectF(edge - 10, 290, 20, 20), 2, 0, 256, 0.7f),
              0.7f);
    EXPECT_EQ(GlobeFrame::texelsPerPixelForViewBounds(projection, QRectF(0, 0, 20, 20), 2, 0, 256, 3.5f), 3.5f);
    EXPECT_EQ(GlobeFrame::texelsPerPixelForViewBounds(projection, QRectF(edge - 11, 290, 20, 20), 2, 0, 256, 0.7f),
              GlobeFrame::texelsPerPixelForViewBounds(projection, QRectF(edge - 11, 290, 20, 20), 2, 0));

    // A frame's update on a miss leaves the zoom level and the last measure
    // alone, however coarse that measure was; on a hit it keeps the new one.
    camera.setZoomLevel(5);
    float last = 2.5f;
    EXPECT_FALSE(GlobeFrame::updateLevelOfDetail(camera, projection, QRectF(0, 0, 20, 20), 2, 256, 1, last));
    EXPECT_FALSE(GlobeFrame::updateLevelOfDetail(camera, projection, QRectF(0, 0, 20, 20), 2, 256, 1, last));
    EXPECT_EQ(camera.zoomLevel(), 5);
    EXPECT_EQ(last, 2.5f);
    EXPECT_TRUE(GlobeFrame::updateLevelOfDetail(camera, projection, QRectF(edge - 11, 290, 20, 20), 2, 256, 1, last));
    EXPECT_EQ(last, GlobeFrame::texelsPerPixelForViewBounds(projection, QRectF(edge - 11, 290, 20, 20), 2, 5));
}

// --- The area in view ---------------------------------------------------------------------

TEST(GlobeFrameTest, SixProbeBoxAcrossTheMeridian)
{
    GlobeCamera camera = cameraLookingAt(180, 0, 4);
    ASSERT_TRUE(GlobeFrame::mapBoundsForViewBounds(camera, viewProjection(camera), kViewBounds));
    // West of the meridian to east of it: phiMin above phiMax.
    EXPECT_GT(camera.phiMin(), 2.8f);
    EXPECT_LT(camera.phiMax(), -2.8f);
    EXPECT_NEAR(camera.phiMin(), -camera.phiMax(), 1e-4);
    EXPECT_NEAR(camera.thetaMin(), -camera.thetaMax(), 1e-4);
    EXPECT_GT(camera.thetaMax(), 0.1f);
    EXPECT_TRUE(isInsideBounds({1, static_cast<float>(kPi), 0}, camera.phiMin(), camera.phiMax(), camera.thetaMin(),
                               camera.thetaMax()));
    EXPECT_FALSE(isInsideBounds({1, 0, 0}, camera.phiMin(), camera.phiMax(), camera.thetaMin(), camera.thetaMax()));
    // Wider than tall, as the view.
    EXPECT_GT(2 * kPi - (camera.phiMin() - camera.phiMax()), camera.thetaMax() - camera.thetaMin());
}

TEST(GlobeFrameTest, SixProbeBoxOfATiltedView)
{
    // Looking at 10° E, 45° N: the top edge's probes reach further north than
    // the centre, the bottom edge's less far.
    GlobeCamera camera = cameraLookingAt(10, 45, 4);
    const GlobeProjection projection = viewProjection(camera);
    ASSERT_TRUE(GlobeFrame::mapBoundsForViewBounds(camera, projection, kViewBounds));
    EXPECT_LT(camera.thetaMin(), radians(45));
    EXPECT_GT(camera.thetaMax(), radians(45));
    EXPECT_LT(camera.phiMin(), radians(10));
    EXPECT_GT(camera.phiMax(), radians(10));
    // The box's edges are the probes' own latitudes and longitudes.
    const auto probe = [&](float x, float y) {
        CartesianPoint hits[2];
        EXPECT_TRUE(projection.intersectionPoints(hits, x, y, {0, 0, 0}, camera.earthRadius()));
        return cartesianToPolar(hits[1]);
    };
    EXPECT_FLOAT_EQ(camera.thetaMax(), std::max({probe(0, 600).theta, probe(800, 600).theta, probe(400, 600).theta}));
    EXPECT_FLOAT_EQ(camera.thetaMin(), std::min({probe(0, 0).theta, probe(800, 0).theta, probe(400, 0).theta}));
    EXPECT_FLOAT_EQ(camera.phiMin(), westernmostLongitude(probe(0, 600).phi, probe(0, 0).phi));
    EXPECT_FLOAT_EQ(camera.phiMax(), easternmostLongitude(probe(800, 0).phi, probe(800, 600).phi));
    // The top corners, further away and nearer the pole, span more
    // longitude than the bottom ones.
    EXPECT_FLOAT_EQ(camera.phiMin(), probe(0, 600).phi);
    EXPECT_FLOAT_EQ(camera.phiMax(), probe(800, 600).phi);
    // Circles of latitude curve round the pole: the top edge's middle lies
    // furthest north.
    EXPECT_FLOAT_EQ(camera.thetaMax(), probe(400, 600).theta);
    EXPECT_GT(camera.thetaMax(), probe(0, 600).theta);

    // Seen from the south the bottom edge's middle lies furthest south.
    GlobeCamera south = cameraLookingAt(10, -45, 4);
    const GlobeProjection southProjection = viewProjection(south);
    ASSERT_TRUE(GlobeFrame::mapBoundsForViewBounds(south, southProjection, kViewBounds));
    CartesianPoint hits[2];
    ASSERT_TRUE(southProjection.intersectionPoints(hits, 400, 0, {0, 0, 0}, 2));
    EXPECT_FLOAT_EQ(south.thetaMin(), cartesianToPolar(hits[1]).theta);
    ASSERT_TRUE(southProjection.intersectionPoints(hits, 0, 0, {0, 0, 0}, 2));
    EXPECT_LT(south.thetaMin(), cartesianToPolar(hits[1]).theta);
}

// When a probe misses the globe, the box stays as it was and the answer is
// false: each corner alone off the globe, and the view beside it.
TEST(GlobeFrameTest, BoxIsKeptWhenAProbeMisses)
{
    GlobeCamera camera = cameraLookingAt(0, 0, 1);
    const GlobeProjection projection = viewProjection(camera);
    const auto onGlobe = [&](double x, double y) {
        CartesianPoint hits[2];
        return projection.intersectionPoints(hits, float(x), float(y), {0, 0, 0}, camera.earthRadius());
    };
    const struct {
        const char* name;
        double dx, dy; // the corner's side
    } corners[] = {{"top-left", -1, 1}, {"top-right", 1, 1}, {"bottom-left", -1, -1}, {"bottom-right", 1, -1}};
    for (const auto& corner : corners) {
        SCOPED_TRACE(corner.name);
        // Slide a 40 × 40 rect from the centre towards the corner's side
        // until that corner leaves the globe.
        const double step = 1 / std::sqrt(2.0);
        double cx = 400;
        double cy = 300;
        while (onGlobe(cx + corner.dx * 20, cy + corner.dy * 20)) {
            cx += corner.dx * step;
            cy += corner.dy * step;
        }
        const QRectF rect(cx - 20, cy - 20, 40, 40);
        // Only that corner is off.
        int off = 0;
        for (const QPointF p : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight(),
                                QPointF(rect.center().x(), rect.top()), QPointF(rect.center().x(), rect.bottom())})
            off += onGlobe(p.x(), p.y()) ? 0 : 1;
        ASSERT_EQ(off, 1);
        camera.setMapBounds(0.1f, 0.2f, 0.3f, 0.4f);
        EXPECT_FALSE(GlobeFrame::mapBoundsForViewBounds(camera, projection, rect));
        EXPECT_EQ(camera.phiMin(), 0.1f);
        EXPECT_EQ(camera.phiMax(), 0.2f);
        EXPECT_EQ(camera.thetaMin(), 0.3f);
        EXPECT_EQ(camera.thetaMax(), 0.4f);
        // Back inside by a step: the box is taken.
        const QRectF inside = rect.translated(-corner.dx * 2, -corner.dy * 2);
        EXPECT_TRUE(GlobeFrame::mapBoundsForViewBounds(camera, projection, inside));
        EXPECT_NE(camera.phiMin(), 0.1f);
    }
    // The whole view at this scale: its corners are off the globe.
    camera.setMapBounds(0.1f, 0.2f, 0.3f, 0.4f);
    EXPECT_FALSE(GlobeFrame::mapBoundsForViewBounds(camera, projection, kViewBounds));
    EXPECT_EQ(camera.phiMax(), 0.2f);
}

TEST(GlobeFrameTest, ZoomCapWhileTheViewLeavesTheGlobe)
{
    const struct {
        bool intersects;
        int zoom;
        int expected;
    } cases[] = {{false, 5, 4}, {false, 12, 4}, {false, 4, 4}, {false, 3, 3}, {false, 0, 0}, {true, 5, 5}, {true, 12, 12}};
    for (const auto& c : cases) {
        GlobeCamera camera;
        camera.setIntersects(c.intersects);
        camera.setZoomLevel(c.zoom);
        GlobeFrame::capZoomLevelWhenNotIntersecting(camera);
        EXPECT_EQ(camera.zoomLevel(), c.expected) << c.intersects << " " << c.zoom;
        EXPECT_EQ(camera.gridZoomLevel(), std::max(c.expected + 3, 6));
    }
}

// --- Tile range -------------------------------------------------------------------------

TEST(GlobeFrameTest, TileRangeOfTheBox)
{
    const struct {
        const char* name;
        int zoom;
        float phiMin, phiMax, thetaMin, thetaMax;
        GlobeFrame::TileRange expected;
    } cases[] = {
        {"around 0, 0 at zoom 3", 3, -0.1f, 0.1f, -0.1f, 0.1f, {3, 4, 3, 4}},
        {"across the meridian", 3, 3, -3, -0.1f, 0.1f, {7, 0, 3, 4}},
        {"to +π: one past the last column", 2, 2, static_cast<float>(kPi), 0.2f, 0.3f, {3, 4, 1, 1}},
        {"beyond the tiles' latitudes", 2, -0.1f, 0.1f, -1.5f, 1.5f, {1, 2, -1, 4}},
        {"zoom 0", 0, -1, 1, -1, 1, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A camera whose poles are out of view (looking at the equator, close).
        GlobeCamera camera = cameraLookingAt(0, 0, 4);
        camera.setZoomLevel(c.zoom);
        camera.setIntersects(true);
        camera.setMapBounds(c.phiMin, c.phiMax, c.thetaMin, c.thetaMax);
        EXPECT_EQ(GlobeFrame::visibleTileRange(camera, viewProjection(camera), kViewBounds), c.expected);
    }
}

TEST(GlobeFrameTest, TileRangeIsTheWholeWorldWithoutIntersects)
{
    for (int zoom : {0, 3, 4}) {
        GlobeCamera camera = cameraLookingAt(0, 0, 4);
        camera.setZoomLevel(zoom);
        camera.setMapBounds(-0.1f, 0.1f, -0.1f, 0.1f);
        const int last = (1 << zoom) - 1;
        EXPECT_EQ(GlobeFrame::visibleTileRange(camera, viewProjection(camera), kViewBounds),
                  (GlobeFrame::TileRange{0, last, 0, last}));
    }
}

// A pole in view widens the range to every column and to its edge row.
TEST(GlobeFrameTest, TileRangeWithAPoleInView)
{
    const struct {
        const char* name;
        double latitude;
        float scale;
        bool setBoxFromView; // else intersects is set by hand on a small globe
        bool north, south;
    } cases[] = {
        {"north pole near the top", 80, 4, true, true, false},
        {"south pole near the bottom", -80, 4, true, false, true},
        {"no pole in view", 30, 4, true, false, false},
        // Both poles project into the view of a small globe; only the nearer counts.
        {"north pole behind the globe, south pole in front", -30, 0.1f, false, false, true},
        {"south pole behind the globe, north pole in front", 30, 0.1f, false, true, false},
        {"both at the same depth", 0, 0.1f, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        GlobeCamera camera = cameraLookingAt(20, c.latitude, c.scale);
        camera.setZoomLevel(4);
        const GlobeProjection projection = viewProjection(camera);
        if (c.setBoxFromView) {
            ASSERT_TRUE(GlobeFrame::mapBoundsForViewBounds(camera, projection, kViewBounds));
        } else {
            camera.setMapBounds(radians(10), radians(30), radians(c.latitude - 10), radians(c.latitude + 10));
        }
        camera.setIntersects(true);
        const GlobeFrame::TileRange box{tileXForLongitude(4, camera.phiMin()), tileXForLongitude(4, camera.phiMax()),
                                        tileYForLatitude(4, camera.thetaMax()), tileYForLatitude(4, camera.thetaMin())};
        GlobeFrame::TileRange expected = box;
        if (c.north || c.south) {
            expected.minX = 0;
            expected.maxX = 15;
        }
        if (c.north) expected.minY = 0;
        if (c.south) expected.maxY = 15;
        EXPECT_EQ(GlobeFrame::visibleTileRange(camera, projection, kViewBounds), expected);
        if (c.north || c.south) {
            EXPECT_FALSE(box == expected);
        }
    }
}

// --- The sun ---------------------------------------------------------------------------

TEST(GlobeFrameTest, SunFromTheClock)
{
    const QDate day(2026, 6, 21);
    const struct {
        const char* name;
        QTime local;
        int offsetSeconds;
        double longitude; // degrees
        float currentTime;
    } cases[] = {
        {"12:00 universal time: longitude 0", QTime(12, 0), 0, 0, 12},
        {"the same instant at 14:00 two hours east", QTime(14, 0), 7200, 0, 14},
        {"18:00 universal time: 90° W", QTime(18, 0), 0, -90, 18},
        {"06:00 universal time: 90° E", QTime(6, 0), 0, 90, 6},
        {"midnight universal time: the date line", QTime(0, 0), 0, 180, 0},
        {"00:00 two hours east (22:00 universal time), brought back once: 150° W", QTime(0, 0), 7200, -150, 0},
        {"18:30 five hours west (23:30 universal time)", QTime(18, 30), -18000, -172.5, 18.5f},
        {"minutes count, seconds do not", QTime(12, 15, 59), 0, -3.75, 12.25f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QDateTime date(day, c.local, QTimeZone(c.offsetSeconds));
        float currentTime = -1;
        const PolarLocation sun = GlobeFrame::sunDirectionForDate(date, &currentTime);
        EXPECT_EQ(sun.r, 1);
        EXPECT_EQ(sun.theta, 0);
        EXPECT_NEAR(degrees(sun.phi), c.longitude, 1e-4);
        EXPECT_GT(sun.phi, -kPi - 1e-6);
        EXPECT_LE(sun.phi, kPi + 1e-6);
        EXPECT_FLOAT_EQ(currentTime, c.currentTime);
    }
    // Independent of the machine's zone: the same instant in universal time.
    const QDateTime utcNoon(day, QTime(12, 0), QTimeZone::utc());
    EXPECT_NEAR(GlobeFrame::sunDirectionForDate(utcNoon).phi, 0, 1e-6);
}

TEST(GlobeFrameTest, SunFollowingTheCameraFacesTheViewer)
{
    const struct {
        float xRot, yRot;
        double longitude, latitude;
    } cases[] = {{0, 0, 0, 0}, {-60, 0, 60, 0}, {45, 20, -45, -20}, {-170, -45, 170, 45}};
    for (const auto& c : cases) {
        const PolarLocation sun = GlobeFrame::sunDirectionFollowingCamera(c.xRot, c.yRot);
        EXPECT_NEAR(sun.r, 1, 1e-6);
        EXPECT_NEAR(degrees(sun.phi), c.longitude, 1e-3) << c.xRot << " " << c.yRot;
        EXPECT_NEAR(degrees(sun.theta), c.latitude, 1e-3) << c.xRot << " " << c.yRot;
    }
}

TEST(GlobeFrameTest, DayAndNightOnlyUpToZoomLevel5)
{
    EXPECT_TRUE(GlobeFrame::viewCurrentTimeForFrame(true, 0));
    EXPECT_TRUE(GlobeFrame::viewCurrentTimeForFrame(true, 5));
    EXPECT_FALSE(GlobeFrame::viewCurrentTimeForFrame(true, 6));
    EXPECT_FALSE(GlobeFrame::viewCurrentTimeForFrame(true, 12));
    EXPECT_FALSE(GlobeFrame::viewCurrentTimeForFrame(false, 0));
}

// --- Star sky and atmosphere --------------------------------------------------------------

TEST(GlobeFrameTest, StarSkyDrifts)
{
    // Ten seconds at the resting rate of 20 frames a second: 2 degrees.
    float rotation = 0;
    for (int frame = 0; frame < 200; ++frame) rotation = GlobeFrame::advanceStarfieldRotation(rotation, 0.05);
    EXPECT_NEAR(rotation, 2, 1e-4);

    const struct {
        float from;
        double dt;
        float expected;
    } cases[] = {
        {0, 1, 0.2f},          {179.9f, 1, -179.9f}, {180, 0, 180},   {-180, 0, -180},
        {-179.9f, -1, 179.9f}, {10, 0, 10},          {-5, 100, 15},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(GlobeFrame::advanceStarfieldRotation(c.from, c.dt), c.expected, 1e-4) << c.from << " " << c.dt;
}

TEST(GlobeFrameTest, StarSkyIsASphereOf256QuadsEachWithTheWholeImage)
{
    const std::vector<GlobeFrame::FrameVertex>& quads = GlobeFrame::starfieldQuads();
    ASSERT_EQ(quads.size(), 16u * 16u * 4u);
    EXPECT_EQ(&GlobeFrame::starfieldQuads(), &quads);
    const float textures[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (size_t i = 0; i < quads.size(); ++i) {
        const GlobeFrame::FrameVertex& v = quads[i];
        ASSERT_NEAR(std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z), 10, 1e-4);
        ASSERT_EQ(v.s, textures[i % 4][0]);
        ASSERT_EQ(v.t, textures[i % 4][1]);
        ASSERT_TRUE(v.r == 1 && v.g == 1 && v.b == 1 && v.a == 1);
    }
    // Band i, sector j: from latitude i·π/16 − π/2 and longitude j·2π/16 − π.
    const auto corner = [&](int band, int sector, int k) {
        return cartesianToPolar({quads[size_t((band * 16 + sector) * 4 + k)].x,
                                 quads[size_t((band * 16 + sector) * 4 + k)].y,
                                 quads[size_t((band * 16 + sector) * 4 + k)].z});
    };
    EXPECT_NEAR(corner(0, 0, 0).theta, -kPi / 2, 1e-3);
    EXPECT_NEAR(corner(15, 0, 3).theta, kPi / 2, 1e-3);
    const PolarLocation middle = corner(8, 8, 0);
    EXPECT_NEAR(middle.phi, 0, 1e-5);
    EXPECT_NEAR(middle.theta, 0, 1e-5);
    const PolarLocation far = corner(8, 9, 2);
    EXPECT_NEAR(far.phi, 4 * kPi / 16, 1e-5);
    EXPECT_NEAR(far.theta, kPi / 16, 1e-5);
}

TEST(GlobeFrameTest, AtmosphereRingAroundTheOutline)
{
    const float scale = 1;
    const float radius = 2;
    const CartesianPoint sunUp{0, 1, 0};
    const std::vector<GlobeFrame::FrameVertex> quads = GlobeFrame::atmosphereQuads(sunUp, scale, radius, 0.3f, 10);
    ASSERT_EQ(quads.size(), 64u * 3u * 4u);

    const double alpha = std::asin(scale * radius / (0.3 + 10 + scale * radius));
    const double rc = radius * std::cos(alpha);
    const double depth = radius * std::sin(alpha);
    const double ringRadii[3][4] = {
        {0.9 * rc, 0.9 * rc, rc, rc}, {rc, rc, 1.0625 * rc, 1.0625 * rc},
        {1.0625 * rc, 1.0625 * rc, 1.3625 * rc, 1.3625 * rc}};
    // The colours' rgb and the alphas' factors, per quad and corner.
    const double blue[3] = {135 / 255.0, 176 / 255.0, 1};
    for (size_t i = 0; i < quads.size(); ++i) {
        const GlobeFrame::FrameVertex& v = quads[i];
        const int part = int(i / 4 % 3);
        const int k = int(i % 4);
        ASSERT_NEAR(v.z, depth, 1e-5);
        ASSERT_NEAR(std::hypot(v.x, v.y), ringRadii[part][k], 1e-4) << i;
        const bool outerCorner = k >= 2;
        if (part == 0 || (part == 1 && !outerCorner)) {
            ASSERT_TRUE(v.r == 1 && v.g == 1 && v.b == 1) << i;
        } else if (part == 2 && outerCorner) {
            ASSERT_TRUE(v.r == 0 && v.g == 0 && v.b == 0 && v.a == 0) << i;
        } else {
            ASSERT_NEAR(v.r, blue[0], 1e-6);
            ASSERT_NEAR(v.g, blue[1], 1e-6);
            ASSERT_NEAR(v.b, blue[2], 1e-6);
        }
        if (part == 0 && !outerCorner) {
            ASSERT_EQ(v.a, 0);
        }
    }
    // Segment k runs from angle (k − 1)·2π/64 to k·2π/64, direction (sin a,
    // cos a): the first starts straight up.
    EXPECT_NEAR(quads[0].x, 0, 1e-6);
    EXPECT_NEAR(quads[0].y, 0.9 * rc, 1e-5);
    EXPECT_NEAR(quads[1].x, 0.9 * rc * std::sin(2 * kPi / 64), 1e-5);
    EXPECT_NEAR(quads[1].y, 0.9 * rc * std::cos(2 * kPi / 64), 1e-5);

    // Brightest towards the sun: straight up the weight is sin(π/3), straight
    // down 0; the rim's white is 0.5 of it, the blue 0.4.
    const auto rimAlphaAt = [&](size_t segment) { return quads[segment * 12 + 4].a; }; // rim, r1·u(a0)
    EXPECT_NEAR(rimAlphaAt(0), 0.5 * std::sin(kPi / 3), 1e-5);
    EXPECT_NEAR(rimAlphaAt(32), 0, 1e-5);
    EXPECT_NEAR(quads[0 * 12 + 7].a, 0.4 * std::sin(kPi / 3), 1e-5);
    for (size_t segment = 1; segment <= 32; ++segment) EXPECT_LE(rimAlphaAt(segment), rimAlphaAt(segment - 1) + 1e-6);

    // A sun behind the viewer lights the ring evenly.
    const std::vector<GlobeFrame::FrameVertex> even = GlobeFrame::atmosphereQuads({0, 0, 1}, 1, 2, 0.3f, 10);
    for (size_t segment = 0; segment < 64; ++segment)
        EXPECT_NEAR(even[segment * 12 + 4].a, 0.5 * std::sin(kPi / 3), 1e-5);

    // The buffer form gives the same and reuses its storage.
    std::vector<GlobeFrame::FrameVertex> buffer;
    GlobeFrame::atmosphereQuads(buffer, sunUp, scale, radius, 0.3f, 10);
    const GlobeFrame::FrameVertex* storage = buffer.data();
    GlobeFrame::atmosphereQuads(buffer, sunUp, scale, radius, 0.3f, 10);
    EXPECT_EQ(buffer.data(), storage);
    ASSERT_EQ(buffer.size(), quads.size());
    EXPECT_EQ(buffer[100].a, quads[100].a);
    EXPECT_EQ(buffer[100].x, quads[100].x);
}

} // namespace GlobeFrameTestFile
