#include "OrvantaCore/VirtualTree/Layout/VirtualTreeLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

namespace VirtualTreeLayout {

namespace {

// Per depth below (or above) a block: the leftmost and rightmost x its
// subtree occupies, relative to the block's left edge.
using Contour = std::vector<std::pair<double, double>>;

double blockWidth(const Node& node, const std::vector<double>& slot, double spacing)
{
    double width = 0;
    for (int item : node.items) width += slot[size_t(item)];
    return width + spacing * double(std::max<size_t>(node.items.size(), 1) - 1);
}

} // namespace

double slotWidth(double halfWidth)
{
    // Neighbours on a ring are apart by at least their chord; axis-aligned
    // bounds clear each other when the larger of |dx| and |dz| does, which is
    // the chord divided by up to √2. The few per cent more cover the chord
    // being a little shorter than the arc.
    return 2 * halfWidth * std::sqrt(2.0) * 1.04;
}

double Forest::itemCentre(const Node& node, int item, const std::vector<double>& slot, double spacing) const
{
    double x = 0;
    for (int i = 0; i < item; ++i) x += slot[size_t(node.items[size_t(i)])] + spacing;
    return x + slot[size_t(node.items[size_t(item)])] / 2;
}

void Forest::layout(int root, double left, const std::vector<double>& slot, const Metrics& metrics, std::vector<double>& x)
{
    const double spacing = metrics.spacing;
    // Post-order without recursion: a malformed tree may be very deep.
    std::vector<int> order;
    {
        std::vector<int> stack{root};
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            order.push_back(n);
            for (int c : nodes[size_t(n)].children) stack.push_back(c);
        }
    }
    std::vector<Contour> contours(nodes.size());
    auto anchorOf = [&](const Node& node) {
        return itemCentre(node, std::clamp(node.anchorItem, 0, int(node.items.size()) - 1), slot, spacing);
    };
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        Node& node = nodes[size_t(*it)];
        const double width = blockWidth(node, slot, spacing);
        Contour own{{0.0, width}};
        if (!node.children.empty()) {
            Contour acc;
            std::vector<double> offsets;
            offsets.reserve(node.children.size());
            for (int c : node.children) {
                Contour& sub = contours[size_t(c)];
                double offset = 0;
                if (!offsets.empty()) {
                    offset = -std::numeric_limits<double>::infinity();
                    for (size_t d = 0; d < std::min(sub.size(), acc.size()); ++d)
                        offset = std::max(offset, acc[d].second + spacing - sub[d].first);
                }
                offsets.push_back(offset);
                if (acc.size() < sub.size()) acc.resize(sub.size(), {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()});
                for (size_t d = 0; d < sub.size(); ++d) {
                    acc[d].first = std::min(acc[d].first, sub[d].first + offset);
                    acc[d].second = std::max(acc[d].second, sub[d].second + offset);
                }
                Contour().swap(sub);
            }
            const Node& first = nodes[size_t(node.children.front())];
            const Node& last = nodes[size_t(node.children.back())];
            const double middle = (offsets.front() + anchorOf(first) + offsets.back() + anchorOf(last)) / 2;
            const double centre = node.centreWholeBlock || node.items.empty() ? width / 2 : anchorOf(node);
            const double shift = middle - centre;
            for (size_t i = 0; i < offsets.size(); ++i) nodes[size_t(node.children[i])].offset = offsets[i] - shift;
            own.reserve(acc.size() + 1);
            for (const auto& [l, r] : acc) own.push_back({l - shift, r - shift});
        }
        contours[size_t(*it)] = std::move(own);
    }

    // Absolute positions, parents before children.
    nodes[size_t(root)].left = left;
    for (int n : order) {
        Node& node = nodes[size_t(n)];
        for (int c : node.children) nodes[size_t(c)].left = node.left + nodes[size_t(c)].offset;
    }
    for (int n : order) {
        const Node& node = nodes[size_t(n)];
        double at = node.left;
        for (int item : node.items) {
            x[size_t(item)] = at + slot[size_t(item)] / 2;
            at += slot[size_t(item)] + spacing;
        }
    }
    // A parents' family block moves to the middle of the gap between the
    // father's and the mother's blocks (their own ancestors may have pushed
    // them apart); that gap holds nothing else on their row.
    for (int n : order) {
        const Node& node = nodes[size_t(n)];
        for (size_t i = 1; i + 1 < node.children.size(); ++i) {
            Node& between = nodes[size_t(node.children[i])];
            if (!between.betweenNeighbours || between.items.empty()) continue;
            const Node& before = nodes[size_t(node.children[i - 1])];
            const Node& after = nodes[size_t(node.children[i + 1])];
            const double gapLeft = before.left + blockWidth(before, slot, spacing);
            const double gapRight = after.left;
            const double width = blockWidth(between, slot, spacing);
            const double newLeft = (gapLeft + gapRight) / 2 - width / 2;
            const double delta = newLeft - between.left;
            between.left = newLeft;
            for (int item : between.items) x[size_t(item)] += delta;
        }
    }
}

std::vector<QVector3D> wrap(const std::vector<double>& x, const std::vector<int>& level, const std::vector<double>& y,
                            const std::vector<double>& slot, double x0, const Metrics& metrics)
{
    struct Extent {
        double min = std::numeric_limits<double>::infinity();
        double max = -std::numeric_limits<double>::infinity();
    };
    std::map<int, Extent> rows;
    for (size_t i = 0; i < x.size(); ++i) {
        Extent& e = rows[level[i]];
        e.min = std::min(e.min, x[i] - slot[i] / 2);
        e.max = std::max(e.max, x[i] + slot[i] / 2);
    }
    struct Ring {
        double radius, centreX, centreZ;
    };
    std::map<int, Ring> rings;
    constexpr double pi = 3.14159265358979323846;
    for (const auto& [row, e] : rows) {
        const double width = std::max(0.0, e.max - e.min);
        const double radius = (width + metrics.openArc) / (2 * pi);
        // Every ring touches the front plane (z 0) at the column of x0, the
        // build's person: what stands above or below it in the flat rows
        // stays above or below it, and each row curves back from there.
        rings[row] = Ring{radius, 0, -radius};
    }
    std::vector<QVector3D> out(x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const Ring& ring = rings[level[i]];
        const double angle = (x[i] - x0) / ring.radius;
        out[i] = QVector3D(float(ring.centreX + ring.radius * std::sin(angle)), float(y[i]),
                           float(ring.centreZ + ring.radius * std::cos(angle)));
    }
    return out;
}

} // namespace VirtualTreeLayout
