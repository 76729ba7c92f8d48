#pragma once

// The globe's coordinate functions: geographic angles, map-tile indices,
// points of the globe's model space and the camera's frame. Pure and
// allocation-free: they run for every vertex of every visible tile and for
// every pin in every frame, so they work in single precision except where a
// formula needs double (noted per function).
//
// Model space: the globe's centre is the origin, y points to the north pole,
// longitude 0 on the equator lies on +z and longitude +π/2 on +x. Angles are
// radians unless a name says degrees. Tiles are numbered as the usual Web
// Mercator tile servers number them: 2^z columns from longitude −π and 2^z
// rows from the northern edge (about +85.0511°).

// A point in polar form: distance from the centre (model units), longitude
// (east positive, normally in (−π, π]) and latitude (north positive).
struct PolarLocation {
    float r = 0;
    float phi = 0;
    float theta = 0;
};

struct CartesianPoint {
    float x = 0;
    float y = 0;
    float z = 0;
};

// A vertex the globe draws (tiles, sky, atmosphere): model position, texture
// coordinate and colour.
struct GlobeVertex {
    float x = 0;
    float y = 0;
    float z = 0;
    float s = 0;
    float t = 0;
    float r = 1;
    float g = 1;
    float b = 1;
    float a = 1;
};

// The longitudes and latitudes of a tile's edges.
struct TileBounds {
    float west = 0;
    float east = 0;
    float north = 0;
    float south = 0;
};

// A vertex colour; not clamped (the pipeline clamps).
struct GlobeVertexColor {
    float red = 0;
    float green = 0;
    float blue = 0;
};

// The column of longitude at zoom z: ⌊(λ + π) / 2π · 2^z⌋ in double. π itself
// gives 2^z, one past the last column; callers use it as a range bound.
int tileXForLongitude(int zoom, float longitude);
// The row of latitude at zoom z (double precision). Latitudes poleward of
// about ±85.0511° give rows below 0 or at 2^z and beyond.
int tileYForLatitude(int zoom, float latitude);
// The latitude of the northern edge of row y (y may be fractional).
float latitudeForTileY(int zoom, float y);
TileBounds tileBounds(int x, int y, int zoom);

CartesianPoint polarToCartesian(const PolarLocation& p);
// (0, 0, 0) for the origin; phi in (−π, π].
PolarLocation cartesianToPolar(const CartesianPoint& v);

// How far east from a to b, in [0, 2π).
float eastwardSpan(float a, float b);
// The signed shortest turn from longitude a to b (never the long way round
// for inputs in [−π, π]).
float shortestArc(float a, float b);
// Of a box's two edges, the western (eastern) one: the box is taken to be the
// shorter eastward stretch between them, so (3, −3) crosses the meridian.
float westernmostLongitude(float a, float b);
float easternmostLongitude(float a, float b);
// low ≤ a ≤ high; a range with high < low crosses the 180-degree meridian.
bool isAngleInRange(float angle, float low, float high);
// Whether tile (x, y, z) meets the inclusive tile range [minX, maxX] ×
// [minY, maxY] given at zoom rangeZoom; minX > maxX crosses the meridian. A
// tile deeper than the range's zoom never meets it.
bool nodeIntersectsTileRange(int x, int y, int zoom, int rangeZoom, int minX, int maxX, int minY, int maxY);

float dotProduct(const CartesianPoint& a, const CartesianPoint& b);
// v divided by its length (the zero vector has no direction: NaNs).
CartesianPoint normalizedVector(const CartesianPoint& v);
// v rotated by angle (radians) about the normalised axis, right-handed: the
// matrix OpenGL's rotate builds for the same axis and angle.
CartesianPoint rotateVectorAroundAxis(const CartesianPoint& v, const CartesianPoint& axis, float angle);
// A model-space direction in the camera's frame (the camera looks along −z):
// the rotations of the globe's model-view transform (GlobeCamera).
CartesianPoint worldToViewDirection(const CartesianPoint& v, float xRotDegrees, float yRotDegrees);
// The inverse; of (0, 0, 1) the direction from the centre towards the camera.
CartesianPoint viewToWorldDirection(const CartesianPoint& v, float xRotDegrees, float yRotDegrees);
// Whether p lies on the hemisphere turned away from the camera.
bool isOnFarSide(const PolarLocation& p, float xRotDegrees, float yRotDegrees);
// Whether p lies in the longitude and latitude box; phiMax ≤ phiMin is a box
// crossing the 180-degree meridian.
bool isInsideBounds(const PolarLocation& p, float phiMin, float phiMax, float thetaMin, float thetaMax);
// The day and night shading of a vertex at p on a sphere of radius R lit from
// the unit direction sun: (1.16, 1.16, 1.24) facing it, a dark blue away.
GlobeVertexColor vertexColorForNormal(const CartesianPoint& p, const CartesianPoint& sun, float radius);
// Eased value from start to end after elapsed of duration seconds; exactly end
// once elapsed has passed duration (and for a duration not above 0).
float smoothStep(float start, float end, double elapsed, double duration);
