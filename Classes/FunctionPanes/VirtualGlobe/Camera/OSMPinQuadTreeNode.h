#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

class OSMPin;
class OSMPinSet;

// The spatial index of the globe's pins over the longitude and latitude
// plane (phi −π … π, theta −π/2 … π/2, radians). Only leaves hold pins. A
// leaf splits into four when it reaches more than maxPins distinct locations
// (equal phi and theta), so any number of events at one place never deepen
// the tree. Children: top is north (larger theta), left is west; a pin on a
// midpoint goes top or right. The tree never removes pins or merges nodes:
// the pin set replaces the whole tree at a rebuild. It does not own the pins.
class OSMPinQuadTreeNode {
public:
    OSMPinQuadTreeNode(int maxPins, float phiMin, float phiMax, float thetaMin, float thetaMax,
                       OSMPinQuadTreeNode* parentNode, OSMPinSet* pinController);
    ~OSMPinQuadTreeNode();
    OSMPinQuadTreeNode(const OSMPinQuadTreeNode&) = delete;
    OSMPinQuadTreeNode& operator=(const OSMPinQuadTreeNode&) = delete;

    OSMPinSet* pinController() const { return pinController_; }
    OSMPinQuadTreeNode* parentNode() const { return parentNode_; }
    OSMPinQuadTreeNode* topLeftNode() const { return children_[0].get(); }
    OSMPinQuadTreeNode* topRightNode() const { return children_[1].get(); }
    OSMPinQuadTreeNode* bottomLeftNode() const { return children_[2].get(); }
    OSMPinQuadTreeNode* bottomRightNode() const { return children_[3].get(); }
    bool isLeaf() const { return !children_[0]; }
    const std::vector<OSMPin*>& nodePins() const { return nodePins_; }
    int maxPins() const { return maxPins_; }
    int differentPins() const { return differentPins_; }
    float phiMin() const { return phiMin_; }
    float phiMax() const { return phiMax_; }
    float thetaMin() const { return thetaMin_; }
    float thetaMax() const { return thetaMax_; }

    void addPin(OSMPin* pin);
    // Folds into pin every pin of the tree that is not pin itself, not yet
    // folded and within queryRadius of it (pin's overlap test), visiting
    // only the nodes that meet the query box around pin. The box does not
    // wrap across the 180-degree meridian.
    void markAllOverlappedPinsForPin(OSMPin& pin, float queryRadius);
    // Appends the pins within queryRadius of the probe that were visible and
    // not folded into another pin in the last clustering pass.
    void findAllPinsForPseudoPin(const OSMPin& pseudoPin, float queryRadius, std::vector<OSMPin*>& foundPins) const;
    // Logs every node's bounds and pins, depth first.
    void printDescription() const;

private:
    struct QueryBox {
        float phiLow;
        float phiHigh;
        float thetaLow;
        float thetaHigh;
    };
    static QueryBox queryBox(const OSMPin& pin, float queryRadius);
    bool meets(const QueryBox& box) const;
    void insert(OSMPin* pin);
    void split();
    void mark(OSMPin& pin, float queryRadius, const QueryBox& box);
    void find(const OSMPin& pseudoPin, float queryRadius, const QueryBox& box, bool descend,
              std::vector<OSMPin*>& foundPins) const;
    void printDescription(int depth) const;

    OSMPinSet* pinController_;
    OSMPinQuadTreeNode* parentNode_;
    std::array<std::unique_ptr<OSMPinQuadTreeNode>, 4> children_;
    std::vector<OSMPin*> nodePins_;
    // The distinct locations among nodePins_ (at most maxPins + 1 before the
    // split), so that a leaf with many pins at one place checks a new pin
    // against its places, not against all its pins.
    std::vector<std::pair<float, float>> locations_;
    int maxPins_;
    int differentPins_ = 0;
    float phiMin_;
    float phiMax_;
    float thetaMin_;
    float thetaMax_;
};
