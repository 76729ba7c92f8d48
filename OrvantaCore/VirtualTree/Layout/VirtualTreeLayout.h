#pragma once

// The geometry of the three-dimensional tree, without the store: blocks of
// objects on generation rows laid out as tidy trees, then each row wrapped
// round the vertical axis (docs/virtual-tree-layout.md).

#include <QVector3D>

#include <vector>

namespace VirtualTreeLayout {

// A block: objects side by side on one row (a person with its partners and
// the families between them), and the blocks hanging from it on the next
// row (children below, parents above).
struct Node {
    int level = 0;
    std::vector<int> items;    // object indices, left to right
    std::vector<int> children; // node indices, left to right
    // What the block centres over its children: the middle of the block, or
    // the centre of items[anchorItem]. Parents centre over the anchor item
    // of their first and last child block.
    bool centreWholeBlock = true;
    int anchorItem = 0;
    // A family block between a father's and a mother's block: it moves to
    // the middle of the gap between them once they are placed.
    bool betweenNeighbours = false;

    // Results: the block's left edge relative to its parent's, then absolute.
    double offset = 0;
    double left = 0;
};

struct Metrics {
    double spacing = 0.5; // the gap between two slots of a row
    // The arc length a wrapped row leaves open between its ends, which also
    // sets how quickly a widening row curves round (its radius is
    // (width + openArc) / 2π).
    double openArc = 160;
};

// Slot width of an object on its row: its horizontal extent widened so that
// neighbours still clear each other's axis-aligned bounds where the ring
// turns them by 45°.
double slotWidth(double halfWidth);

class Forest {
public:
    std::vector<Node> nodes;

    int add(Node node)
    {
        nodes.push_back(std::move(node));
        return int(nodes.size()) - 1;
    }

    // Lays out the tree under root as a tidy tree with root's left edge at
    // left; writes the centre x of every item into x (indexed by object).
    // slot: each object's slot width.
    void layout(int root, double left, const std::vector<double>& slot, const Metrics& metrics, std::vector<double>& x);

    // The x of items[item] of node relative to the node's left edge.
    double itemCentre(const Node& node, int item, const std::vector<double>& slot, double spacing) const;
};

// Wraps flat rows round the vertical axis. For each object: flat x, its row
// (level) and its height y; slot as in Forest. x0 is the flat x that faces
// the front. Each row's arc keeps the flat distances as arc lengths, spans
// 2π·w/(w + openArc) for a row of width w and touches the plane z = 0 at x0,
// curving back from there, so a narrow row stays a nearly straight line, a
// wide one curves round without its ends meeting, and the column of x0 stays
// vertical through every row.
std::vector<QVector3D> wrap(const std::vector<double>& x, const std::vector<int>& level, const std::vector<double>& y,
                            const std::vector<double>& slot, double x0, const Metrics& metrics);

} // namespace VirtualTreeLayout
