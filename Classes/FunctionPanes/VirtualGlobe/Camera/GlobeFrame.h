#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeGeometry.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeProjection.h"

#include <QDateTime>
#include <QRectF>

#include <vector>

class GlobeCamera;

// The decisions of one globe frame, apart from the drawing: which zoom level
// the tiles are taken from, which tiles the view can see, where the sun
// stands, how far the star sky has drifted, the globe area the view shows,
// and the geometry of the star sky and the atmosphere. Pure or acting on a
// GlobeCamera only, so they are tested without a context. The globe view's
// draw() calls them in the frame's order.
namespace GlobeFrame {

// --- Level of detail --------------------------------------------------------------------
// The tile texels one view point covers at the view's centre (rays at the
// centre and one point to its right against the globe, at the camera's zoom
// level, tiles tileWidth texels wide). When either ray misses the globe it
// answers valueOnMiss: the frame passes the previous measure, so the zoom
// level stays where it was (1 by default, neutral as well).
float texelsPerPixelForViewBounds(const GlobeProjection& projection, const QRectF& viewBounds, float earthRadius,
                                  int zoomLevel, float tileWidth = 256, float valueOnMiss = 1);
// Applies a measure to the camera: t = measured / 1.5 when hiDPiScale is
// exactly 2, else measured; texelsPerPixel = t; one zoom level coarser when
// t > 1.4, else one finer when t < 0.6; maxScaleReached = (zoom 12 and
// t < 1), minScaleReached = (zoom 0 and t > 1).
void applyLevelOfDetail(GlobeCamera& camera, float measuredTexelsPerPixel, float hiDPiScale);
// A frame's level of detail: measures at the camera's zoom level and applies
// the measure, keeping it in lastMeasure. When a ray misses, nothing changes:
// applying the previous measure again would step the zoom level each frame.
// Answers whether the rays hit.
bool updateLevelOfDetail(GlobeCamera& camera, const GlobeProjection& projection, const QRectF& viewBounds,
                         float earthRadius, float tileWidth, float hiDPiScale, float& lastMeasure);

// --- The area in view --------------------------------------------------------------------
// Casts rays at the six probe points of viewBounds (corners, top and bottom
// middle) against the globe. When all hit, stores the box in the camera
// (setMapBounds: westernmost of the left corners, easternmost of the right,
// lowest latitude of the bottom probes, highest of the top) and answers
// true; otherwise leaves the box as it was and answers false. Does not set
// intersects (the frame stores the answer).
bool mapBoundsForViewBounds(GlobeCamera& camera, const GlobeProjection& projection, const QRectF& viewBounds);
// When the view's corners left the globe (intersects false) at zoom level 5
// or more, the zoom level drops to 4: a globe seen whole never asks for deep
// tiles of the whole world.
void capZoomLevelWhenNotIntersecting(GlobeCamera& camera);

// The inclusive tile range the view can see at the camera's zoom level;
// minX above maxX crosses the 180-degree meridian.
struct TileRange {
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    bool operator==(const TileRange& other) const = default;
};
// Without intersects the whole world; otherwise the tiles of the camera's
// box, widened to every column and to the first (last) row when the north
// (south) pole is inside viewBounds and nearer than the other pole, by the
// projection of the rotated model-view.
TileRange visibleTileRange(const GlobeCamera& camera, const GlobeProjection& projection, const QRectF& viewBounds);

// --- The sun ---------------------------------------------------------------------------
// Lit by the clock: over the longitude where it is noon by universal time at
// date (its own time zone's hour and minute and offset), on the equator,
// r = 1. currentTime, when given, receives the local hour + minute / 60.
PolarLocation sunDirectionForDate(const QDateTime& date, float* currentTime = nullptr);
// Lit by the camera: the lit hemisphere faces the viewer.
PolarLocation sunDirectionFollowingCamera(float xRotDegrees, float yRotDegrees);
// Whether this frame shades day and night from the clock: the "showLights"
// setting, and only at zoom levels 0 to 5.
bool viewCurrentTimeForFrame(bool showLights, int zoomLevel);

// --- Star sky and atmosphere -------------------------------------------------------------
// The sky's drift: rotation + 0.2 degrees per second of dt, brought back
// into [−180, 180] once.
float advanceStarfieldRotation(float rotationDegrees, double dt);

// A vertex of the sky or the atmosphere.
using FrameVertex = GlobeVertex;
// The sky: a sphere of radius 10 as 16 × 16 quads (four vertices each, in
// drawing order), each showing the whole star image, opaque white.
const std::vector<FrameVertex>& starfieldQuads();
// The atmosphere's glow around the globe's outline: 64 segments of three
// quads (inner glow, rim, outer fade; four vertices each) in the plane
// z = D of the camera's frame, brightest towards sunInView (the sun's
// direction in the camera's frame).
std::vector<FrameVertex> atmosphereQuads(const CartesianPoint& sunInView, float scale, float earthRadius,
                                         float zNear, float offsetToEarthSurface);
// The same into out (cleared first), so a frame can reuse one buffer.
void atmosphereQuads(std::vector<FrameVertex>& out, const CartesianPoint& sunInView, float scale, float earthRadius,
                     float zNear, float offsetToEarthSurface);

} // namespace GlobeFrame
