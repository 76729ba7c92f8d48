/*
 * Converts between longitudes and latitudes, map-tile indices, points in model space and
 * directions in the camera's frame. Nothing is kept between calls, so the functions can be called
 * in any order. The helpers that order two longitudes rest on eastwardSpan, which measures
 * eastwards only, and the far-side test rests on the camera rotations. The two camera rotations
 * undo each other, so a changed sign or order in one needs the matching change in the other.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeGeometry.h"

#include <cmath>
#include <cstdint>

namespace {

// The one π of the globe, in double; float expressions that use it are
// evaluated in double and rounded once at the end.
constexpr double kGlobePi = 3.141592653589793;

float degreesToRadians(float degrees)
{
    return static_cast<float>(degrees * kGlobePi / 180.0);
}

} // namespace

int tileXForLongitude(int zoom, float longitude)
{
    // The floor matters west of −π, where a plain cast would round −0.5 up to column 0 instead of
    // −1. At zoom 3 longitude 0 gives 0.5 · 8 = 4.
    return static_cast<int>(std::floor((longitude + kGlobePi) / (2.0 * kGlobePi) * std::ldexp(1.0, zoom)));
}

int tileYForLatitude(int zoom, float latitude)
{
    const double phi = latitude;
    // At the equator the logarithm is 0, which leaves half the rows: at zoom 1 it falls in row 1,
    // the southern one.
    return static_cast<int>(
        std::floor((1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kGlobePi) * 0.5 * std::ldexp(1.0, zoom)));
}

float latitudeForTileY(int zoom, float y)
{
    // Undoes tileYForLatitude: y = 0 gives a = π, the northern edge, and y at half the rows gives
    // a = 0, the equator.
    const double a = kGlobePi - 2.0 * kGlobePi * y / std::ldexp(1.0, zoom);
    // sinh written out: the same value at both edges, only the sign differs.
    return static_cast<float>(std::atan((std::exp(a) - std::exp(-a)) * 0.5));
}

TileBounds tileBounds(int x, int y, int zoom)
{
    const double columns = std::ldexp(1.0, zoom);
    TileBounds bounds;
    bounds.west = static_cast<float>(x / columns * 2.0 * kGlobePi - kGlobePi);
    // The same expression as west, with x + 1, so the east edge of one tile equals the west edge
    // of the next exactly and no seam opens.
    bounds.east = static_cast<float>((x + 1) / columns * 2.0 * kGlobePi - kGlobePi);
    bounds.north = latitudeForTileY(zoom, static_cast<float>(y));
    bounds.south = latitudeForTileY(zoom, static_cast<float>(y + 1));
    return bounds;
}

CartesianPoint polarToCartesian(const PolarLocation& p)
{
    const float cosTheta = std::cos(p.theta);
    return {p.r * cosTheta * std::sin(p.phi), p.r * std::sin(p.theta), p.r * cosTheta * std::cos(p.phi)};
}

PolarLocation cartesianToPolar(const CartesianPoint& v)
{
    const float r = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (r == 0.0f) return {};
    PolarLocation p;
    p.r = r;
    p.theta = std::asin(v.y / r);
    // atan alone covers only z > 0, so points with z < 0 are shifted by π to the side x lies on:
    // (1, 0, −1) gives −π/4 + π = 3π/4. On the polar axis, where x and z are both 0, the longitude
    // is 0.
    if (v.z > 0)
        p.phi = std::atan(v.x / v.z);
    else if (v.z == 0)
        p.phi = v.x > 0 ? static_cast<float>(kGlobePi / 2) : v.x < 0 ? static_cast<float>(-kGlobePi / 2) : 0.0f;
    else if (v.x >= 0)
        p.phi = static_cast<float>(std::atan(v.x / v.z) + kGlobePi);
    else
        p.phi = static_cast<float>(std::atan(v.x / v.z) - kGlobePi);
    return p;
}

float eastwardSpan(float a, float b)
{
    if (b >= a) return b - a;
    // Adds a single turn, so a and b must be less than a turn apart: from 3 to −3 gives about
    // 0.283.
    return static_cast<float>(b - a + 2.0 * kGlobePi);
}

float shortestArc(float a, float b)
{
    // Within [−π, π] only angles of opposite sign can lie more than half a turn apart. From 3 to
    // −3, e = 6 becomes d = 0.283, positive because east is the short way; from −3 to 3 the result
    // is −0.283.
    if (a * b < 0) {
        const float e = std::fabs(a) + std::fabs(b);
        const float d = e > kGlobePi ? static_cast<float>(2.0 * kGlobePi - e) : e;
        return eastwardSpan(a, b) < kGlobePi ? d : -d;
    }
    return b - a;
}

float westernmostLongitude(float a, float b)
{
    // The order of the edges does not matter: (3, −3) spans 0.283 and (−3, 3) spans 6, and both
    // answer 3.
    return eastwardSpan(a, b) < kGlobePi ? a : b;
}

float easternmostLongitude(float a, float b)
{
    return eastwardSpan(a, b) < kGlobePi ? b : a;
}

bool isAngleInRange(float angle, float low, float high)
{
    if (high >= low) return low <= angle && angle <= high;
    return angle >= low || angle <= high;
}

bool nodeIntersectsTileRange(int x, int y, int zoom, int rangeZoom, int minX, int maxX, int minY, int maxY)
{
    if (minX > maxX) {
        // A range across the meridian is tested as two plain ones: columns 6 to 1 at zoom 3 become
        // 6 to 7 and 0 to 1.
        const int lastColumn = static_cast<int>((std::int64_t(1) << rangeZoom) - 1);
        return nodeIntersectsTileRange(x, y, zoom, rangeZoom, minX, lastColumn, minY, maxY)
            || nodeIntersectsTileRange(x, y, zoom, rangeZoom, 0, maxX, minY, maxY);
    }
    // The columns and rows the node covers at the range's zoom; none for a
    // node deeper than it.
    const std::int64_t h = zoom > rangeZoom ? 0 : std::int64_t(1) << (rangeZoom - zoom);
    // The node covers columns x · h to (x + 1) · h − 1: x = 1 at zoom 1 covers 4 to 7 at zoom 3.
    // With h = 0 the second test rejects a deeper node for any minX from 0 up.
    if (x * h > maxX || (x + 1) * h <= minX || (y + 1) * h <= minY) return false;
    return y * h <= maxY;
}

float dotProduct(const CartesianPoint& a, const CartesianPoint& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

CartesianPoint normalizedVector(const CartesianPoint& v)
{
    const float length = std::sqrt(dotProduct(v, v));
    return {v.x / length, v.y / length, v.z / length};
}

CartesianPoint rotateVectorAroundAxis(const CartesianPoint& v, const CartesianPoint& axis, float angle)
{
    const CartesianPoint n = normalizedVector(axis);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    return {(n.x * n.x * t + c) * v.x + (n.x * n.y * t - n.z * s) * v.y + (n.x * n.z * t + n.y * s) * v.z,
            (n.y * n.x * t + n.z * s) * v.x + (n.y * n.y * t + c) * v.y + (n.y * n.z * t - n.x * s) * v.z,
            (n.x * n.z * t - n.y * s) * v.x + (n.y * n.z * t + n.x * s) * v.y + (n.z * n.z * t + c) * v.z};
}

namespace {

// The axis the camera tilts about: the east-west axis at the longitude it
// looks at.
CartesianPoint tiltAxis(float xRotDegrees)
{
    // The camera looks at longitude −xRot, and this is the unit vector pointing east there.
    const float xRot = degreesToRadians(xRotDegrees);
    return {std::cos(xRot), 0.0f, std::sin(xRot)};
}

} // namespace

CartesianPoint worldToViewDirection(const CartesianPoint& v, float xRotDegrees, float yRotDegrees)
{
    // The tilt comes first because its axis is given in model space; turning about y first would
    // leave that axis pointing the wrong way.
    const CartesianPoint tilted = rotateVectorAroundAxis(v, tiltAxis(xRotDegrees), degreesToRadians(-yRotDegrees));
    return rotateVectorAroundAxis(tilted, {0, 1, 0}, degreesToRadians(xRotDegrees));
}

CartesianPoint viewToWorldDirection(const CartesianPoint& v, float xRotDegrees, float yRotDegrees)
{
    const CartesianPoint turned = rotateVectorAroundAxis(v, {0, 1, 0}, degreesToRadians(-xRotDegrees));
    return rotateVectorAroundAxis(turned, tiltAxis(xRotDegrees), degreesToRadians(yRotDegrees));
}

bool isOnFarSide(const PolarLocation& p, float xRotDegrees, float yRotDegrees)
{
    // Only the sign counts, so p.r may be any positive length; a point exactly on the dividing
    // plane counts as near.
    return dotProduct(polarToCartesian(p), viewToWorldDirection({0, 0, 1}, xRotDegrees, yRotDegrees)) < 0;
}

bool isInsideBounds(const PolarLocation& p, float phiMin, float phiMax, float thetaMin, float thetaMax)
{
    // Equal limits take the crossing branch and admit every longitude, unlike isAngleInRange,
    // where they admit a single angle.
    const bool longitudeInside =
        phiMax > phiMin ? phiMin <= p.phi && p.phi <= phiMax : p.phi >= phiMin || p.phi <= phiMax;
    return longitudeInside && thetaMin <= p.theta && p.theta <= thetaMax;
}

GlobeVertexColor vertexColorForNormal(const CartesianPoint& p, const CartesianPoint& sun, float radius)
{
    // With p at distance radius, d is the cosine of the angle to the sun. Directly opposite, d =
    // −1 and e = 4 give (−0.04, −0.04, 0.2).
    const float d = dotProduct(p, sun) / radius;
    const float e = std::pow(2.0f, 1.0f - d);
    const float redGreen = (0.2f * e - 0.05f * (1.0f - d) + d) * 0.8f + 0.2f;
    const float blue = (0.3f * e - 0.1f * (1.0f - d) + d) * 0.8f + 0.2f;
    return {redGreen, redGreen, blue};
}

float smoothStep(float start, float end, double elapsed, double duration)
{
    // A duration not above 0 has no course to ease along: it is over at once.
    if (elapsed > duration || duration <= 0) return end;
    // The curve starts and ends with no slope; a quarter of the way through, 0 to 10 has reached
    // 1.5625. A negative elapsed is not caught, so callers must start from 0.
    const double u = elapsed / duration;
    return static_cast<float>(start + (end - start) * (3.0 * u * u - 2.0 * u * u * u));
}
