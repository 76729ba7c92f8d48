#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeGeometry.h"

#include <vector>

class OSMPin;
class OSMPinQuadTreeNode;

// Picking a pin under the pointer: the nearest of the pins the pin quadtree
// finds around a point of the globe. Pure, so it is tested without a
// context; the globe view's findPinAt calls it.
namespace GlobePicking {

// The distance on the globe between q and a pin at (phi, theta):
// R·√(Δθ² + (Δφ·cos θq)²), longitudes subtracted without wrapping.
float pinDistance(const PolarLocation& q, float phi, float theta, float earthRadius);
// The candidate nearest to q, the first of equals; null for none.
OSMPin* nearestPin(const std::vector<OSMPin*>& candidates, const PolarLocation& q, float earthRadius);
// The nearest pin within queryRadius of q that the last clustering pass
// left visible and unfolded (the probe's query does not wrap across the
// 180-degree meridian). candidates is scratch storage, kept by the caller so
// a hover test allocates nothing once warm. Null without a tree or a pin.
OSMPin* findPinAt(const OSMPinQuadTreeNode* root, const PolarLocation& q, float queryRadius, float earthRadius,
                  std::vector<OSMPin*>& candidates);

} // namespace GlobePicking
