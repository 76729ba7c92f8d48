/*
 * Finds the pin under a point in two steps: the quadtree collects candidates around a probe pin,
 * then a linear pass keeps the closest. The caller's candidates buffer carries the pins from one
 * step to the other.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobePicking.h"

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinQuadTreeNode.h"

#include <cmath>
#include <limits>

namespace GlobePicking {

float pinDistance(const PolarLocation& q, float phi, float theta, float earthRadius)
{
    const float dTheta = q.theta - theta;
    // Meridians converge towards the poles, so longitude shrinks with latitude: at 60° a
    // difference of 0.1 counts as 0.05.
    const float dPhi = (q.phi - phi) * std::cos(q.theta);
    return std::sqrt(dTheta * dTheta + dPhi * dPhi) * earthRadius;
}

OSMPin* nearestPin(const std::vector<OSMPin*>& candidates, const PolarLocation& q, float earthRadius)
{
    OSMPin* best = nullptr;
    float bestDistance = std::numeric_limits<float>::max();
    for (OSMPin* pin : candidates) {
        const float d = pinDistance(q, pin->location().phi, pin->location().theta, earthRadius);
        if (d < bestDistance) {
            bestDistance = d;
            best = pin;
        }
    }
    return best;
}

OSMPin* findPinAt(const OSMPinQuadTreeNode* root, const PolarLocation& q, float queryRadius, float earthRadius,
                  std::vector<OSMPin*>& candidates)
{
    // Cleared before the tree is checked, so pins of an earlier query do not linger when there is
    // no tree.
    candidates.clear();
    if (!root) return nullptr;
    // The probe: a pin at q with no pin set, on the globe's surface.
    const OSMPin probe(PolarLocation{earthRadius, q.phi, q.theta}, nullptr, earthRadius);
    root->findAllPinsForPseudoPin(probe, queryRadius, candidates);
    // nearestPin has no radius limit of its own; the tree query alone decides how far a pick
    // reaches.
    return nearestPin(candidates, q, earthRadius);
}

} // namespace GlobePicking
