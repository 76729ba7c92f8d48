#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeFrame.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeCamera.h"

#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstdint>

namespace GlobeFrame {

namespace {

constexpr double kFramePi = 3.141592653589793;

// Zoom levels are stepped while a view point covers more than this many tile
// texels (coarser) or fewer than the lower bound (finer).
constexpr float kCoarserAbove = 1.4f;
constexpr float kFinerBelow = 0.6f;
// On a display with two pixels per point the texels are measured per point
// but looked at per pixel: the thresholds apply to the measure / 1.5.
constexpr float kHiDPiDivisor = 1.5f;
// The zoom level a globe seen whole is held to.
constexpr int kWholeGlobeZoomLevel = 4;
// The star sky drifts by this many degrees a second.
constexpr double kStarfieldDegreesPerSecond = 0.2;
constexpr float kStarfieldRadius = 10;
constexpr int kStarfieldBands = 16;
constexpr int kAtmosphereSegments = 64;

} // namespace

float texelsPerPixelForViewBounds(const GlobeProjection& projection, const QRectF& viewBounds, float earthRadius,
                                  int zoomLevel, float tileWidth, float valueOnMiss)
{
    const float cx = static_cast<float>(viewBounds.x() + viewBounds.width() / 2);
    const float cy = static_cast<float>(viewBounds.y() + viewBounds.height() / 2);
    CartesianPoint centreHits[2];
    CartesianPoint besideHits[2];
    // A ray beside the globe has no texels under it: the caller's value, so
    // the zoom level stays where it is.
    if (!projection.intersectionPoints(centreHits, cx, cy, {0, 0, 0}, earthRadius)
        || !projection.intersectionPoints(besideHits, cx + 1, cy, {0, 0, 0}, earthRadius))
        return valueOnMiss;
    const PolarLocation centre = cartesianToPolar(centreHits[1]);
    const PolarLocation beside = cartesianToPolar(besideHits[1]);
    const TileBounds tile =
        tileBounds(tileXForLongitude(zoomLevel, centre.phi), tileYForLatitude(zoomLevel, centre.theta), zoomLevel);
    return std::fabs(shortestArc(centre.phi, beside.phi)) / (tile.east - tile.west) * tileWidth;
}

bool updateLevelOfDetail(GlobeCamera& camera, const GlobeProjection& projection, const QRectF& viewBounds,
                         float earthRadius, float tileWidth, float hiDPiScale, float& lastMeasure)
{
    const float measure = texelsPerPixelForViewBounds(projection, viewBounds, earthRadius, camera.zoomLevel(), tileWidth,
                                                      std::numeric_limits<float>::quiet_NaN());
    if (std::isnan(measure)) return false;
    lastMeasure = measure;
    applyLevelOfDetail(camera, measure, hiDPiScale);
    return true;
}

void applyLevelOfDetail(GlobeCamera& camera, float measuredTexelsPerPixel, float hiDPiScale)
{
    const float t = hiDPiScale == 2 ? measuredTexelsPerPixel / kHiDPiDivisor : measuredTexelsPerPixel;
    camera.setTexelsPerPixel(t);
    // The same t decides both, so the zoom level moves one step a frame at most.
    if (t > kCoarserAbove) camera.setZoomLevel(camera.zoomLevel() - 1);
    if (t < kFinerBelow) camera.setZoomLevel(camera.zoomLevel() + 1);
    camera.setMaxScaleReached(camera.zoomLevel() == camera.maxZoomLevel() && t < 1);
    camera.setMinScaleReached(camera.zoomLevel() == 0 && t > 1);
}

bool mapBoundsForViewBounds(GlobeCamera& camera, const GlobeProjection& projection, const QRectF& viewBounds)
{
    const float x = static_cast<float>(viewBounds.x());
    const float y = static_cast<float>(viewBounds.y());
    const float w = static_cast<float>(viewBounds.width());
    const float h = static_cast<float>(viewBounds.height());
    // Top-left, top-right, bottom-left, bottom-right, top-middle, bottom-middle
    // (the view's y grows upwards).
    const float probes[6][2] = {{x, y + h}, {x + w, y + h}, {x, y}, {x + w, y}, {x + w / 2, y + h}, {x + w / 2, y}};
    PolarLocation hit[6];
    for (int i = 0; i < 6; ++i) {
        CartesianPoint points[2];
        if (!projection.intersectionPoints(points, probes[i][0], probes[i][1], {0, 0, 0}, camera.earthRadius()))
            return false;
        hit[i] = cartesianToPolar(points[1]);
    }
    enum { A, B, C, D, E, F };
    camera.setMapBounds(westernmostLongitude(hit[A].phi, hit[C].phi), easternmostLongitude(hit[D].phi, hit[B].phi),
                        std::min({hit[C].theta, hit[D].theta, hit[F].theta}),
                        std::max({hit[A].theta, hit[B].theta, hit[E].theta}));
    return true;
}

void capZoomLevelWhenNotIntersecting(GlobeCamera& camera)
{
    if (!camera.intersects() && camera.zoomLevel() > kWholeGlobeZoomLevel) camera.setZoomLevel(kWholeGlobeZoomLevel);
}

TileRange visibleTileRange(const GlobeCamera& camera, const GlobeProjection& projection, const QRectF& viewBounds)
{
    const int zoom = camera.zoomLevel();
    const int last = static_cast<int>((std::int64_t(1) << zoom) - 1);
    if (!camera.intersects()) return {0, last, 0, last};

    TileRange range{tileXForLongitude(zoom, camera.phiMin()), tileXForLongitude(zoom, camera.phiMax()),
                    tileYForLatitude(zoom, camera.thetaMax()), tileYForLatitude(zoom, camera.thetaMin())};
    // A pole in view is not inside any box of longitudes: the box's corners
    // lie all around it. Its tiles then span every column up to the edge row.
    const float radius = camera.earthRadius();
    const CartesianPoint north = projection.getViewPositionForX(0, radius, 0);
    const CartesianPoint south = projection.getViewPositionForX(0, -radius, 0);
    const auto inView = [&viewBounds](const CartesianPoint& p) { return viewBounds.contains(QPointF(p.x, p.y)); };
    if (inView(north) && north.z < south.z) {
        range.minY = 0;
        range.minX = 0;
        range.maxX = last;
    }
    if (inView(south) && south.z < north.z) {
        range.maxY = last;
        range.minX = 0;
        range.maxX = last;
    }
    return range;
}

PolarLocation sunDirectionForDate(const QDateTime& date, float* currentTime)
{
    // The date's own zone, so the answer does not depend on the machine's.
    const double zoneHours = date.offsetFromUtc() / 60.0 / 60.0;
    const QTime time = date.time();
    const double hours = time.hour() + time.minute() / 60.0;
    if (currentTime) *currentTime = static_cast<float>(hours);
    double phi = -2 * kFramePi * hours / 24 + 2 * kFramePi * zoneHours / 24 + kFramePi;
    if (phi > kFramePi)
        phi -= 2 * kFramePi;
    else if (phi < -kFramePi)
        phi += 2 * kFramePi;
    return {1, static_cast<float>(phi), 0};
}

PolarLocation sunDirectionFollowingCamera(float xRotDegrees, float yRotDegrees)
{
    return cartesianToPolar(viewToWorldDirection({0, 0, 1}, xRotDegrees, yRotDegrees));
}

bool viewCurrentTimeForFrame(bool showLights, int zoomLevel)
{
    return showLights && zoomLevel < 6;
}

float advanceStarfieldRotation(float rotationDegrees, double dt)
{
    float rotation = static_cast<float>(rotationDegrees + dt * kStarfieldDegreesPerSecond);
    if (rotation > 180)
        rotation -= 360;
    else if (rotation < -180)
        rotation += 360;
    return rotation;
}

namespace {

FrameVertex frameVertex(const CartesianPoint& p, float s, float t, float r, float g, float b, float a)
{
    FrameVertex v;
    v.x = p.x;
    v.y = p.y;
    v.z = p.z;
    v.s = s;
    v.t = t;
    v.r = r;
    v.g = g;
    v.b = b;
    v.a = a;
    return v;
}

std::vector<FrameVertex> makeStarfieldQuads()
{
    std::vector<FrameVertex> quads;
    quads.reserve(kStarfieldBands * kStarfieldBands * 4);
    for (int i = 0; i < kStarfieldBands; ++i) {
        const float theta0 = static_cast<float>(i * kFramePi / kStarfieldBands - kFramePi / 2);
        const float theta1 = static_cast<float>((i + 1) * kFramePi / kStarfieldBands - kFramePi / 2);
        for (int j = 0; j < kStarfieldBands; ++j) {
            const float phi0 = static_cast<float>(double(j) / kStarfieldBands * 2 * kFramePi - kFramePi);
            const float phi1 = static_cast<float>(double(j + 1) / kStarfieldBands * 2 * kFramePi - kFramePi);
            // Every quad shows the whole star image.
            quads.push_back(frameVertex(polarToCartesian({kStarfieldRadius, phi0, theta0}), 0, 0, 1, 1, 1, 1));
            quads.push_back(frameVertex(polarToCartesian({kStarfieldRadius, phi1, theta0}), 1, 0, 1, 1, 1, 1));
            quads.push_back(frameVertex(polarToCartesian({kStarfieldRadius, phi1, theta1}), 1, 1, 1, 1, 1, 1));
            quads.push_back(frameVertex(polarToCartesian({kStarfieldRadius, phi0, theta1}), 0, 1, 1, 1, 1, 1));
        }
    }
    return quads;
}

} // namespace

const std::vector<FrameVertex>& starfieldQuads()
{
    static const std::vector<FrameVertex> quads = makeStarfieldQuads();
    return quads;
}

void atmosphereQuads(std::vector<FrameVertex>& out, const CartesianPoint& sunInView, float scale, float earthRadius,
                     float zNear, float offsetToEarthSurface)
{
    out.clear();
    out.reserve(kAtmosphereSegments * 3 * 4);
    const double radius = earthRadius;
    // The globe's outline seen from the eye: a ring of radius rc in the plane
    // z = depth.
    const double alpha = std::asin(scale * radius / (zNear + offsetToEarthSurface + scale * radius));
    const float rc = static_cast<float>(radius * std::cos(alpha));
    const float depth = static_cast<float>(radius * std::sin(alpha));
    const float r0 = rc - 0.1f * rc;
    const float r1 = rc;
    const float r2 = rc + 0.0625f * rc;
    const float r3 = r2 + 0.3f * rc;
    constexpr float blueR = 135 / 255.0f;
    constexpr float blueG = 176 / 255.0f;
    constexpr float blueB = 1;
    const float sunZ = std::fabs(sunInView.z);

    // Largest on the side of the outline facing the sun, between 0 and 1.
    const auto weight = [&](float sinA, float cosA) {
        const float towardsSun = dotProduct(sunInView, {-sinA, -cosA, 0});
        return static_cast<float>(std::sin((1 - towardsSun + sunZ) / 3 * kFramePi / 2));
    };
    const auto at = [depth](float r, float sinA, float cosA) { return CartesianPoint{r * sinA, r * cosA, depth}; };

    float sin0 = 0;
    float cos0 = 1;
    float w0 = weight(sin0, cos0);
    for (int k = 1; k <= kAtmosphereSegments; ++k) {
        const float a1 = static_cast<float>(k * 2 * kFramePi / kAtmosphereSegments);
        const float sin1 = std::sin(a1);
        const float cos1 = std::cos(a1);
        const float w1 = weight(sin1, cos1);
        // Inner glow: from nothing inside the outline to white on it.
        out.push_back(frameVertex(at(r0, sin0, cos0), 0, 0, 1, 1, 1, 0));
        out.push_back(frameVertex(at(r0, sin1, cos1), 0, 0, 1, 1, 1, 0));
        out.push_back(frameVertex(at(r1, sin1, cos1), 0, 0, 1, 1, 1, 0.5f * w1));
        out.push_back(frameVertex(at(r1, sin0, cos0), 0, 0, 1, 1, 1, 0.5f * w0));
        // Rim: white on the outline to light blue just outside it.
        out.push_back(frameVertex(at(r1, sin0, cos0), 0, 0, 1, 1, 1, 0.5f * w0));
        out.push_back(frameVertex(at(r1, sin1, cos1), 0, 0, 1, 1, 1, 0.5f * w1));
        out.push_back(frameVertex(at(r2, sin1, cos1), 0, 0, blueR, blueG, blueB, 0.4f * w1));
        out.push_back(frameVertex(at(r2, sin0, cos0), 0, 0, blueR, blueG, blueB, 0.4f * w0));
        // Outer fade into the sky.
        out.push_back(frameVertex(at(r2, sin0, cos0), 0, 0, blueR, blueG, blueB, 0.4f * w0));
        out.push_back(frameVertex(at(r2, sin1, cos1), 0, 0, blueR, blueG, blueB, 0.4f * w1));
        out.push_back(frameVertex(at(r3, sin1, cos1), 0, 0, 0, 0, 0, 0));
        out.push_back(frameVertex(at(r3, sin0, cos0), 0, 0, 0, 0, 0, 0));
        sin0 = sin1;
        cos0 = cos1;
        w0 = w1;
    }
}

std::vector<FrameVertex> atmosphereQuads(const CartesianPoint& sunInView, float scale, float earthRadius, float zNear,
                                         float offsetToEarthSurface)
{
    std::vector<FrameVertex> out;
    atmosphereQuads(out, sunInView, scale, earthRadius, zNear, offsetToEarthSurface);
    return out;
}

} // namespace GlobeFrame
