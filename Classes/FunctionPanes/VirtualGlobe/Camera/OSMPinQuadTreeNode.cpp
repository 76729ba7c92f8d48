/*
 * Sorts pins into a tree of longitude and latitude rectangles so that neighbour searches can skip
 * far regions. A pin enters through addPin, which walks down to a leaf and calls insert; an
 * overfull leaf splits and sends its pins back through addPin. Both searches compute one query box
 * at the start node and pass it down, where meets prunes children and the pin's own overlap test
 * settles each candidate.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinQuadTreeNode.h"

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "Platform/Base/Log.h"

#include <algorithm>

OSMPinQuadTreeNode::OSMPinQuadTreeNode(int maxPins, float phiMin, float phiMax, float thetaMin, float thetaMax,
                                       OSMPinQuadTreeNode* parentNode, OSMPinSet* pinController)
    : pinController_(pinController)
    , parentNode_(parentNode)
    , maxPins_(maxPins)
    , phiMin_(phiMin)
    , phiMax_(phiMax)
    , thetaMin_(thetaMin)
    , thetaMax_(thetaMax)
{
}

// The children go with their parent, so dropping the root frees the whole tree; nodePins_ holds
// plain pointers and leaves the pins alive.
OSMPinQuadTreeNode::~OSMPinQuadTreeNode() = default;

void OSMPinQuadTreeNode::addPin(OSMPin* pin)
{
    OSMPinQuadTreeNode* node = this;
    while (!node->isLeaf()) {
        // The bottom-left child's far edges are the midpoints.
        const OSMPinQuadTreeNode& bottomLeft = *node->children_[2];
        const bool bottom = pin->location().theta < bottomLeft.thetaMax_;
        const bool left = pin->location().phi < bottomLeft.phiMax_;
        // With midpoints at 0, a pin at phi 0.5 and theta -0.2 is bottom but not left, so the
        // index is 2 + 1 = 3, the bottom-right child.
        node = node->children_[(bottom ? 2 : 0) + (left ? 0 : 1)].get();
    }
    node->insert(pin);
}

void OSMPinQuadTreeNode::insert(OSMPin* pin)
{
    const std::pair<float, float> location(pin->location().phi, pin->location().theta);
    if (std::find(locations_.begin(), locations_.end(), location) == locations_.end()) {
        locations_.push_back(location);
        ++differentPins_;
    }
    nodePins_.push_back(pin);
    // With maxPins_ at 20, the 21st distinct place splits the leaf; a further pin at a known place
    // does not, as differentPins_ stays put.
    if (differentPins_ > maxPins_) split();
}

void OSMPinQuadTreeNode::split()
{
    const float phiMid = phiMin_ + 0.5f * (phiMax_ - phiMin_);
    const float thetaMid = thetaMin_ + 0.5f * (thetaMax_ - thetaMin_);
    children_[0] = std::make_unique<OSMPinQuadTreeNode>(maxPins_, phiMin_, phiMid, thetaMid, thetaMax_, this, pinController_);
    children_[1] = std::make_unique<OSMPinQuadTreeNode>(maxPins_, phiMid, phiMax_, thetaMid, thetaMax_, this, pinController_);
    children_[2] = std::make_unique<OSMPinQuadTreeNode>(maxPins_, phiMin_, phiMid, thetaMin_, thetaMid, this, pinController_);
    children_[3] = std::make_unique<OSMPinQuadTreeNode>(maxPins_, phiMid, phiMax_, thetaMin_, thetaMid, this, pinController_);
    std::vector<OSMPin*> pins;
    // The list must be emptied before the pins are redistributed. The children exist by now, so
    // this node is no longer a leaf and addPin sends each pin into a quadrant; if all land in one,
    // its insert splits again.
    pins.swap(nodePins_);
    std::vector<std::pair<float, float>>().swap(locations_);
    differentPins_ = 0;
    for (OSMPin* pin : pins) addPin(pin);
}

OSMPinQuadTreeNode::QueryBox OSMPinQuadTreeNode::queryBox(const OSMPin& pin, float queryRadius)
{
    const float r = pin.earthRadius();
    const float dTheta = queryRadius / r;
    // Parallels shrink towards the poles, so the same distance spans more longitude there. With r
    // 2 and queryRadius 0.1, dTheta is 0.05; where cosTheta is 0.5, dPhi is 0.1.
    const float dPhi = queryRadius / (r * pin.cosTheta());
    const PolarLocation& p = pin.location();
    return {p.phi - dPhi, p.phi + dPhi, p.theta - dTheta, p.theta + dTheta};
}

bool OSMPinQuadTreeNode::meets(const QueryBox& box) const
{
    // The node's upper edges are exclusive because addPin sends a pin on a midpoint to the top or
    // right neighbour.
    return thetaMin_ <= box.thetaHigh && thetaMax_ > box.thetaLow && phiMin_ <= box.phiHigh && phiMax_ > box.phiLow;
}

void OSMPinQuadTreeNode::markAllOverlappedPinsForPin(OSMPin& pin, float queryRadius)
{
    mark(pin, queryRadius, queryBox(pin, queryRadius));
}

void OSMPinQuadTreeNode::mark(OSMPin& pin, float queryRadius, const QueryBox& box)
{
    for (OSMPin* other : nodePins_) {
        // Pins already overlapped stay with the pin that folded them first.
        if (other != &pin && !other->isOverlapped() && pin.overlappsPin(*other, queryRadius)) pin.representPin(*other);
    }
    if (isLeaf()) return;
    for (const auto& child : children_) {
        if (child->meets(box)) child->mark(pin, queryRadius, box);
    }
}

void OSMPinQuadTreeNode::findAllPinsForPseudoPin(const OSMPin& pseudoPin, float queryRadius,
                                                 std::vector<OSMPin*>& foundPins) const
{
    // At a pole the longitude span of the box is unbounded: the search stays
    // in the node it starts from.
    const bool descend = pseudoPin.earthRadius() * pseudoPin.cosTheta() != 0;
    find(pseudoPin, queryRadius, queryBox(pseudoPin, queryRadius), descend, foundPins);
}

void OSMPinQuadTreeNode::find(const OSMPin& pseudoPin, float queryRadius, const QueryBox& box, bool descend,
                              std::vector<OSMPin*>& foundPins) const
{
    for (OSMPin* pin : nodePins_) {
        // These flags come from the last clustering pass, so the result is only as fresh as that
        // pass.
        if (pin->visibleOnScreen() && !pin->representingPin() && pseudoPin.overlappsPin(*pin, queryRadius))
            foundPins.push_back(pin);
    }
    if (isLeaf() || !descend) return;
    for (const auto& child : children_) {
        if (child->meets(box)) child->find(pseudoPin, queryRadius, box, descend, foundPins);
    }
}

void OSMPinQuadTreeNode::printDescription() const
{
    printDescription(0);
}

void OSMPinQuadTreeNode::printDescription(int depth) const
{
    Platform::log(QStringLiteral("%1OSMPinQuadTreeNode phi %2 … %3 theta %4 … %5, %6 pins at %7 places")
                      .arg(QString(depth * 2, QLatin1Char(' ')))
                      .arg(double(phiMin_))
                      .arg(double(phiMax_))
                      .arg(double(thetaMin_))
                      .arg(double(thetaMax_))
                      .arg(nodePins_.size())
                      .arg(differentPins_));
    for (const OSMPin* pin : nodePins_) Platform::log(QString(depth * 2 + 2, QLatin1Char(' ')) + pin->description());
    if (isLeaf()) return;
    for (const auto& child : children_) child->printDescription(depth + 1);
}
