/*
 * Checks the globe's spherical and tile arithmetic: conversions between longitude/latitude, tile
 * indices and x/y/z, wrap-around at the ±π meridian, rotations, view directions, easing and vertex
 * colour. A table of single values pins the edge cases, while the other tests check properties
 * instead: a brute-force comparison, round trips through inverse functions, and agreement with the
 * OpenGL matrix. Angles are in radians, apart from the camera rotations and the matrix angle,
 * which are in degrees. The tests share nothing but the constants at the top, so they can run in
 * any order.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeGeometry.h"
#include "Platform/UI/OpenGL/Math/GLMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

constexpr double kPi = 3.141592653589793;
// Rounding to float lands slightly above π, at about 3.14159274. So kPiF lies just east of the
// meridian and -kPiF just west of it, which is why the table expects column 8 for one and column
// -1 for the other at zoom 3, where the real columns are 0 to 7.
const float kPiF = static_cast<float>(kPi);
// Latitude of the northern edge of the tile rows: atan(sinh π).
const double kMercatorEdge = std::atan(std::sinh(kPi));

// One row of the edge-case table. The call is wrapped in a function returning double, so that int,
// bool and float results all fit the same table; a bool is therefore expected as 1 or 0.
struct GeometryCase {
    const char* name;
    // Called only when the loop reaches the row, so a failure is reported under that row's name.
    std::function<double()> actual;
    double expected;
    // In the same unit as the result. Zero selects an equality check, so a row whose result
    // carries rounding error needs a positive value here.
    double tolerance; // 0: exactly
};

} // namespace

// The boundaries where the globe's functions are easy to get wrong: the
// meridian at ±π, the poles' tile rows, the origin and the animation's end.
TEST(GlobeGeometryTest, EdgeCases)
{
    // Boxes and tile ranges are given west before east, and west greater than east means crossing
    // the meridian. Some expected values by hand: shortestArc(3, -3) has a raw difference of -6,
    // and -6 + 2π = 0.2832. At zoom 2 a column is π/2 wide, so column 3 starts at -π + 3π/2 = π/2.
    // smoothStep at a quarter is 3·0.25² - 2·0.25³ = 0.15625. Its end value is compared with 0.1f
    // widened to double, because the literal 0.1 is a different double. The colour rows expect
    // 1.24 and -0.04, so components are not clamped to 0..1.
    const GeometryCase cases[] = {
        {"tileX of +π at zoom 0 is one past the last column", [] { return tileXForLongitude(0, kPiF); }, 1, 0},
        {"tileX of +π at zoom 3", [] { return tileXForLongitude(3, kPiF); }, 8, 0},
        {"tileX of +π at zoom 12", [] { return tileXForLongitude(12, kPiF); }, 4096, 0},
        {"tileX just east of −π is column 0", [] { return tileXForLongitude(3, -3.14159f); }, 0, 0},
        // The float nearest −π lies west of it: one before the first column.
        {"tileX of the float −π", [] { return tileXForLongitude(3, -kPiF); }, -1, 0},
        {"tileX of longitude 0 at zoom 1 is the eastern half", [] { return tileXForLongitude(1, 0); }, 1, 0},
        {"tileX just west of 0 at zoom 1", [] { return tileXForLongitude(1, -0.001f); }, 0, 0},
        {"tileY of the equator at zoom 0", [] { return tileYForLatitude(0, 0); }, 0, 0},
        {"tileY of the equator at zoom 1 is the boundary row", [] { return tileYForLatitude(1, 0); }, 1, 0},
        {"tileY north of the tiles is below 0", [] { return tileYForLatitude(2, 1.5f); }, -1, 0},
        {"tileY south of the tiles is 2^z", [] { return tileYForLatitude(2, -1.5f); }, 4, 0},
        {"latitude of row 0 at zoom 0", [] { return latitudeForTileY(0, 0); }, kMercatorEdge, 1e-6},
        {"latitude of row 0 at zoom 5", [] { return latitudeForTileY(5, 0); }, kMercatorEdge, 1e-6},
        {"latitude of row 0 at zoom 12 (about 1.4844)", [] { return latitudeForTileY(12, 0); }, 1.4844, 1e-4},
        {"latitude of row 2^z is the negative of row 0",
         [] { return latitudeForTileY(7, 128) + latitudeForTileY(7, 0); }, 0, 0},
        {"latitude of the middle row is the equator", [] { return latitudeForTileY(3, 4); }, 0, 1e-6},
        {"tile (0, 0, 0) west", [] { return tileBounds(0, 0, 0).west; }, -kPi, 1e-6},
        {"tile (0, 0, 0) east", [] { return tileBounds(0, 0, 0).east; }, kPi, 1e-6},
        {"tile (0, 0, 0) north", [] { return tileBounds(0, 0, 0).north; }, kMercatorEdge, 1e-6},
        {"tile (0, 0, 0) south", [] { return tileBounds(0, 0, 0).south; }, -kMercatorEdge, 1e-6},
        {"tile (3, 1, 2) west", [] { return tileBounds(3, 1, 2).west; }, kPi / 2, 1e-6},
        {"tile (3, 1, 2) south is the equator", [] { return tileBounds(3, 1, 2).south; }, 0, 1e-6},
        {"eastward span across the meridian", [] { return eastwardSpan(3, -3); }, 2 * kPi - 6, 1e-6},
        {"eastward span the long way", [] { return eastwardSpan(-3, 3); }, 6, 1e-6},
        {"eastward span of equal longitudes", [] { return eastwardSpan(1, 1); }, 0, 0},
        {"shortest arc east across the meridian", [] { return shortestArc(3, -3); }, 0.2832, 1e-4},
        {"shortest arc west across the meridian", [] { return shortestArc(-3, 3); }, -0.2832, 1e-4},
        {"shortest arc on one side", [] { return shortestArc(1, 2); }, 1, 0},
        {"shortest arc through 0", [] { return shortestArc(-0.5f, 0.25f); }, 0.75, 1e-6},
        {"shortest arc from 0", [] { return shortestArc(0, -2); }, -2, 0},
        {"westernmost of a box crossing the meridian", [] { return westernmostLongitude(3, -3); }, 3, 0},
        {"easternmost of a box crossing the meridian", [] { return easternmostLongitude(3, -3); }, -3, 0},
        {"westernmost of a plain box", [] { return westernmostLongitude(-1, 1); }, -1, 0},
        {"easternmost of a plain box", [] { return easternmostLongitude(-1, 1); }, 1, 0},
        {"angle in a range crossing the meridian", [] { return isAngleInRange(-3.1f, 3, -3); }, 1, 0},
        {"angle outside a range crossing the meridian", [] { return isAngleInRange(0, 3, -3); }, 0, 0},
        {"angle at a plain range's bound", [] { return isAngleInRange(1, -1, 1); }, 1, 0},
        {"root meets a range at zoom 0", [] { return nodeIntersectsTileRange(0, 0, 0, 0, 0, 0, 0, 0); }, 1, 0},
        {"root meets a corner range at zoom 4",
         [] { return nodeIntersectsTileRange(0, 0, 0, 4, 15, 15, 15, 15); }, 1, 0},
        {"root meets a middle range at zoom 10",
         [] { return nodeIntersectsTileRange(0, 0, 0, 10, 100, 900, 3, 4); }, 1, 0},
        {"western half meets a range crossing the meridian",
         [] { return nodeIntersectsTileRange(0, 0, 1, 3, 6, 1, 0, 7); }, 1, 0},
        {"eastern half meets a range crossing the meridian",
         [] { return nodeIntersectsTileRange(1, 0, 1, 3, 6, 1, 0, 7); }, 1, 0},
        {"a middle tile misses a range crossing the meridian",
         [] { return nodeIntersectsTileRange(1, 0, 2, 3, 6, 1, 0, 7); }, 0, 0},
        {"a tile west of the range", [] { return nodeIntersectsTileRange(0, 0, 2, 3, 3, 5, 0, 7); }, 0, 0},
        {"a tile south of the range", [] { return nodeIntersectsTileRange(0, 1, 1, 3, 0, 7, 0, 3); }, 0, 0},
        {"a tile deeper than the range never meets it",
         [] { return nodeIntersectsTileRange(5, 5, 4, 3, 0, 7, 0, 7); }, 0, 0},
        {"inside a box crossing the meridian: +π", [] { return isInsideBounds({2, kPiF, 0}, 3, -3, -1, 1); }, 1, 0},
        {"inside a box crossing the meridian: −π", [] { return isInsideBounds({2, -kPiF, 0}, 3, -3, -1, 1); }, 1, 0},
        {"outside a box crossing the meridian: 0", [] { return isInsideBounds({2, 0, 0}, 3, -3, -1, 1); }, 0, 0},
        {"outside a box by latitude", [] { return isInsideBounds({2, 3.1f, 1.2f}, 3, -3, -1, 1); }, 0, 0},
        {"inside a plain box at its bounds", [] { return isInsideBounds({2, -1, 1}, -1, 1, -1, 1); }, 1, 0},
        {"the origin in polar form: r", [] { return cartesianToPolar({0, 0, 0}).r; }, 0, 0},
        {"the origin in polar form: phi", [] { return cartesianToPolar({0, 0, 0}).phi; }, 0, 0},
        {"the origin in polar form: theta", [] { return cartesianToPolar({0, 0, 0}).theta; }, 0, 0},
        {"−z is longitude π, not −π", [] { return cartesianToPolar({0, 0, -1}).phi; }, kPiF, 0},
        {"+x is longitude π/2", [] { return cartesianToPolar({1, 0, 0}).phi; }, kPi / 2, 1e-6},
        {"−x is longitude −π/2", [] { return cartesianToPolar({-1, 0, 0}).phi; }, -kPi / 2, 1e-6},
        {"−x−z is longitude −3π/4", [] { return cartesianToPolar({-1, 0, -1}).phi; }, -0.75 * kPi, 1e-6},
        {"+x−z is longitude 3π/4", [] { return cartesianToPolar({1, 0, -1}).phi; }, 0.75 * kPi, 1e-6},
        {"+y is the north pole", [] { return cartesianToPolar({0, 3, 0}).theta; }, kPi / 2, 1e-6},
        {"radius of (0, 3, 4)", [] { return cartesianToPolar({0, 3, 4}).r; }, 5, 1e-6},
        {"longitude π/2 on the equator lies on +x", [] { return polarToCartesian({2, kPiF / 2, 0}).x; }, 2, 1e-6},
        {"longitude 0 on the equator lies on +z", [] { return polarToCartesian({2, 0, 0}).z; }, 2, 1e-6},
        {"the north pole lies on +y", [] { return polarToCartesian({2, 1.2f, kPiF / 2}).y; }, 2, 1e-6},
        {"smoothStep halfway", [] { return smoothStep(0, 1, 0.5, 1); }, 0.5, 0},
        {"smoothStep at a quarter", [] { return smoothStep(0, 1, 0.25, 1); }, 0.15625, 0},
        {"smoothStep at the start", [] { return smoothStep(-170, -125, 0, 1); }, -170, 0},
        {"smoothStep after its time is the end exactly", [] { return smoothStep(0.3f, 0.1f, 1.0001, 1); },
         static_cast<double>(0.1f), 0},
        {"smoothStep of no duration is the end", [] { return smoothStep(2, 5, 0, 0); }, 5, 0},
        {"colour facing the sun: red", [] { return vertexColorForNormal({0, 0, 2}, {0, 0, 1}, 2).red; }, 1.16, 1e-5},
        {"colour facing the sun: blue", [] { return vertexColorForNormal({0, 0, 2}, {0, 0, 1}, 2).blue; }, 1.24,
         1e-5},
        {"colour facing away: green", [] { return vertexColorForNormal({0, 0, -2}, {0, 0, 1}, 2).green; }, -0.04,
         1e-5},
        {"colour facing away: blue", [] { return vertexColorForNormal({0, 0, -2}, {0, 0, 1}, 2).blue; }, 0.2, 1e-5},
        {"colour at the terminator: blue", [] { return vertexColorForNormal({2, 0, 0}, {0, 0, 1}, 2).blue; }, 0.6,
         1e-5},
    };
    // The checks are the EXPECT kind, so a failing row does not stop the rows after it.
    for (const GeometryCase& c : cases) {
        const double actual = c.actual();
        // Exact rows cover indices, yes/no answers and values that must be hit without drift, such
        // as the animation's end; the remaining rows allow for float rounding.
        if (c.tolerance == 0)
            EXPECT_EQ(actual, c.expected) << c.name;
        else
            EXPECT_NEAR(actual, c.expected, c.tolerance) << c.name;
    }
}

// The tile-range test against plain interval overlap, for every node and
// every range of a few small zooms, ranges crossing the meridian included.
TEST(GlobeGeometryTest, NodeIntersectsTileRangeAgreesWithIntervalOverlap)
{
    // Counts the comparisons so that the check at the end can tell a real run from loops that
    // never reached their body.
    int checked = 0;
    for (int rangeZoom = 0; rangeZoom <= 3; ++rangeZoom) {
        const int size = 1 << rangeZoom;
        // Runs past the deepest range zoom on purpose, so that nodes deeper than their range are
        // tried for each range zoom; those must never match.
        for (int zoom = 0; zoom <= 4; ++zoom) {
            const int nodes = 1 << zoom;
            // minX and maxX vary independently, which produces the ranges with minX > maxX that
            // cross the meridian. Rows do not wrap, so maxY starts at minY.
            for (int minX = 0; minX < size; ++minX)
                for (int maxX = 0; maxX < size; ++maxX)
                    for (int minY = 0; minY < size; ++minY)
                        for (int maxY = minY; maxY < size; ++maxY)
                            for (int x = 0; x < nodes; ++x)
                                for (int y = 0; y < nodes; ++y) {
                                    // Stays false when the node is deeper than the range, the same
                                    // rule as the table's "deeper than the range" row.
                                    bool expected = false;
                                    if (zoom <= rangeZoom) {
                                        // How many range-zoom tiles one node spans along a side.
                                        // With rangeZoom 3 and zoom 1 it is 4, so node column 1
                                        // covers columns 4 to 7.
                                        const int h = 1 << (rangeZoom - zoom);
                                        const int first = x * h;
                                        const int last = (x + 1) * h - 1;
                                        // Overlap of two intervals whose ends are both included;
                                        // touching in a single column counts as meeting.
                                        const auto columnsMeet = [&](int lo, int hi) {
                                            return first <= hi && last >= lo;
                                        };
                                        // A wrapped range is two plain ones, from minX to the last
                                        // column and from column 0 to maxX. With size 8 and the
                                        // range 6..1 these are 6..7 and 0..1, so a zoom 2 node at
                                        // column 1, covering 2..3, meets neither.
                                        const bool columns = minX <= maxX
                                                                 ? columnsMeet(minX, maxX)
                                                                 : columnsMeet(minX, size - 1) || columnsMeet(0, maxX);
                                        const bool rows = y * h <= maxY && (y + 1) * h - 1 >= minY;
                                        expected = columns && rows;
                                    }
                                    // ASSERT rather than EXPECT: one mistake in the function could
                                    // fail a great many combinations, and the first one printed is
                                    // enough to reproduce it.
                                    ASSERT_EQ(nodeIntersectsTileRange(x, y, zoom, rangeZoom, minX, maxX, minY, maxY),
                                              expected)
                                        << "node (" << x << ", " << y << ", " << zoom << ") range zoom " << rangeZoom
                                        << " x " << minX << ".." << maxX << " y " << minY << ".." << maxY;
                                    ++checked;
                                }
        }
    }
    // The loops make 2477 ranges times 341 nodes, or 844657 comparisons. The bound is far below
    // that, so it catches a broken loop without having to be updated for small changes of the
    // limits.
    EXPECT_GT(checked, 10000);
}

TEST(GlobeGeometryTest, TileIndicesAndTileBoundsAgree)
{
    // A point inside a tile's bounds maps back to that tile, at every zoom the
    // globe draws.
    for (int zoom = 0; zoom <= 12; zoom += 3) {
        const int tiles = 1 << zoom;
        // Both edges and one column in between; at zoom 3 these are 0, 2 and 7. At zoom 0 all
        // three are 0, which merely repeats the check.
        for (int x : {0, tiles / 3, tiles - 1})
            for (int y : {0, tiles / 2, tiles - 1}) {
                const TileBounds b = tileBounds(x, y, zoom);
                EXPECT_LT(b.west, b.east);
                // Row numbers grow southwards while latitude grows northwards, so the north bound
                // is the larger one.
                EXPECT_GT(b.north, b.south);
                // The midpoint keeps clear of the edges, where float rounding could put the point
                // in the neighbouring tile. In latitude it is not the middle of the row on the
                // Mercator map, but it still lies between the two bounds, which is all the test
                // needs.
                const float longitude = b.west + (b.east - b.west) * 0.5f;
                const float latitude = b.south + (b.north - b.south) * 0.5f;
                EXPECT_EQ(tileXForLongitude(zoom, longitude), x) << "zoom " << zoom;
                EXPECT_EQ(tileYForLatitude(zoom, latitude), y) << "zoom " << zoom;
            }
    }
}

TEST(GlobeGeometryTest, PolarAndCartesianRoundTrip)
{
    // Longitudes stay strictly within ±π and latitudes short of ±π/2. At a pole all longitudes
    // give the same point, so phi could not be recovered, and beyond ±π it would come back as an
    // equivalent angle that differs by 2π.
    for (float phi : {-3.1f, -2.0f, -0.5f, 0.0f, 0.7f, 1.5708f, 2.5f, 3.14f})
        for (float theta : {-1.5f, -0.6f, 0.0f, 0.4f, 1.5f}) {
            const PolarLocation back = cartesianToPolar(polarToCartesian({2.5f, phi, theta}));
            EXPECT_NEAR(back.r, 2.5f, 1e-5);
            EXPECT_NEAR(back.phi, phi, 1e-5) << phi << ", " << theta;
            EXPECT_NEAR(back.theta, theta, 1e-5) << phi << ", " << theta;
        }
}

// The rotation must be the one OpenGL's rotate builds: the globe's camera
// loads those matrices, and picking un-projects through them.
TEST(GlobeGeometryTest, RotationIsOpenGLsRotation)
{
    const CartesianPoint v = {0.3f, -1.2f, 2.0f};
    // Two coordinate axes, a skew one and the diagonal with a half turn. The last two are not of
    // unit length, so the comparison also covers how an axis's length is treated.
    const struct {
        CartesianPoint axis;
        float angle;
    } rotations[] = {{{0, 1, 0}, 0.7f}, {{1, 0, 0}, -1.3f}, {{0.2f, -0.5f, 3.0f}, 2.9f}, {{1, 1, 1}, kPiF}};
    for (const auto& r : rotations) {
        const CartesianPoint actual = rotateVectorAroundAxis(v, r.axis, r.angle);
        // rotationMatrix takes degrees while rotateVectorAroundAxis takes radians, hence the
        // conversion.
        const Platform::GL::Matrix m =
            Platform::GL::rotationMatrix(r.angle * 180.0 / kPi, r.axis.x, r.axis.y, r.axis.z);
        // The matrix is stored column by column, so elements 0, 4 and 8 form its first row. The
        // translation column, 12 to 14, is left out because only the rotation is compared.
        EXPECT_NEAR(actual.x, m[0] * v.x + m[4] * v.y + m[8] * v.z, 1e-5);
        EXPECT_NEAR(actual.y, m[1] * v.x + m[5] * v.y + m[9] * v.z, 1e-5);
        EXPECT_NEAR(actual.z, m[2] * v.x + m[6] * v.y + m[10] * v.z, 1e-5);
    }
}

TEST(GlobeGeometryTest, ViewDirectionsOfACameraLookingAtALocation)
{
    // A camera with xRot −λ and yRot −φ looks at (λ, φ): that point comes out
    // on the viewing axis towards the camera, and back again.
    const struct {
        // Degrees, as the camera's xRot and yRot are; the polar location built from them below is
        // in radians.
        float longitudeDegrees;
        float latitudeDegrees;
    } looks[] = {{0, 0}, {90, 0}, {-170, 45}, {120, -60}, {10, 80}};
    for (const auto& look : looks) {
        const float xRot = -look.longitudeDegrees;
        const float yRot = -look.latitudeDegrees;
        // Radius 1 makes p a unit vector, which is why view.z and the dot product below are both
        // expected to be 1.
        const PolarLocation target = {1, static_cast<float>(look.longitudeDegrees * kPi / 180),
                                      static_cast<float>(look.latitudeDegrees * kPi / 180)};
        const CartesianPoint p = polarToCartesian(target);
        const CartesianPoint view = worldToViewDirection(p, xRot, yRot);
        EXPECT_NEAR(view.x, 0, 1e-5) << look.longitudeDegrees << ", " << look.latitudeDegrees;
        EXPECT_NEAR(view.y, 0, 1e-5) << look.longitudeDegrees << ", " << look.latitudeDegrees;
        EXPECT_NEAR(view.z, 1, 1e-5) << look.longitudeDegrees << ", " << look.latitudeDegrees;
        // The opposite direction of the same statement: the view axis (0, 0, 1) taken into the
        // world must point at p. Two unit vectors have a dot product of 1 only when they coincide.
        const CartesianPoint towardsCamera = viewToWorldDirection({0, 0, 1}, xRot, yRot);
        EXPECT_NEAR(dotProduct(towardsCamera, p), 1, 1e-5);
        // An arbitrary vector, neither on the viewing axis nor of unit length, so the round trip
        // shows that the two functions are inverses and that length is preserved.
        const CartesianPoint q = {0.4f, -0.7f, 1.1f};
        const CartesianPoint back = viewToWorldDirection(worldToViewDirection(q, xRot, yRot), xRot, yRot);
        EXPECT_NEAR(back.x, q.x, 1e-5);
        EXPECT_NEAR(back.y, q.y, 1e-5);
        EXPECT_NEAR(back.z, q.z, 1e-5);
        EXPECT_FALSE(isOnFarSide(target, xRot, yRot));
        // The antipode: half a turn in longitude and the latitude negated. phi is not wrapped, so
        // for the look at 120° it is 300°, and isOnFarSide has to accept longitudes beyond π.
        EXPECT_TRUE(isOnFarSide({1, static_cast<float>(target.phi + kPi), -target.theta}, xRot, yRot));
    }
}

TEST(GlobeGeometryTest, NormalizedVectorHasUnitLength)
{
    // 3² + 4² + 12² = 169 = 13², so the expected components are simple fractions of 13.
    const CartesianPoint n = normalizedVector({3, -4, 12});
    EXPECT_NEAR(n.x, 3.0 / 13, 1e-6);
    EXPECT_NEAR(n.y, -4.0 / 13, 1e-6);
    EXPECT_NEAR(n.z, 12.0 / 13, 1e-6);
    // -2 + 1 + 12 = 11; the inputs are not unit vectors, so dotProduct must not normalize them.
    EXPECT_FLOAT_EQ(dotProduct({1, 2, 3}, {-2, 0.5f, 4}), 11);
}
