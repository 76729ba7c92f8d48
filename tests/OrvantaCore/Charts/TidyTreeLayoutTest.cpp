// The tidy tree layout on its own: exact places for small trees, and on
// random trees of boxes of random sizes the rules every chart relies on (no
// overlap, order kept, parents centred, subtrees packed, rows).

#include "OrvantaCore/Charts/TidyTreeLayout.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>

namespace TidyTreeLayoutTestFile {

constexpr qreal kEpsilon = 1e-6;

qreal centreX(const TidyTreeLayout& layout, int node)
{
    return layout.frameOfNode(node).center().x();
}

// The nodes of each depth in the tree's left-to-right order (depth first).
std::map<int, QList<int>> nodesByDepthInOrder(const TidyTreeLayout& layout)
{
    std::map<int, QList<int>> rows;
    QList<int> stack{0};
    while (!stack.isEmpty()) {
        const int v = stack.takeLast();
        rows[layout.depthOfNode(v)].append(v);
        const QList<int> children = layout.childrenOfNode(v);
        for (auto it = children.rbegin(); it != children.rend(); ++it) stack.append(*it);
    }
    return rows;
}

// count boxes 40 to 200 wide, 20 to 90 high; each parent drawn from the
// boxes made so far, with a bias to recent ones so that trees grow deep, and
// a sibling group of 0 or 1. Answers each box's group.
QList<int> makeRandomTree(TidyTreeLayout& layout, int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QList<int> groups{0};
    layout.addNode(40 + random.bounded(160), 20 + random.bounded(70));
    for (int i = 1; i < count; ++i) {
        const int parent = random.bounded(4) == 0 ? random.bounded(i) : std::max(0, i - 1 - random.bounded(std::min(i, 6)));
        const qreal width = 40 + random.bounded(160);
        const qreal height = 20 + random.bounded(70);
        groups.append(random.bounded(2));
        layout.addNode(width, height, parent, groups.last());
    }
    return groups;
}

qreal requiredDistance(const TidyTreeLayout& layout, int a, int b, const TidyTreeLayout::Options& o, const QList<int>& groups)
{
    const bool siblings = layout.parentOfNode(a) == layout.parentOfNode(b) && groups[a] == groups[b];
    return (layout.frameOfNode(a).width() + layout.frameOfNode(b).width()) / 2 + (siblings ? o.siblingGap : o.subtreeGap);
}

// Checks every rule on a laid-out tree; groups[i] is box i's sibling group.
void expectTidy(const TidyTreeLayout& layout, const QList<int>& groups)
{
    const TidyTreeLayout::Options& o = layout.options();
    const bool down = o.direction == TidyTreeLayout::Direction::Down;

    // Boxes of a row keep the tree's order and their distances.
    for (const auto& [depth, row] : nodesByDepthInOrder(layout)) {
        for (int i = 1; i < row.size(); ++i) {
            const qreal gap = centreX(layout, row[i]) - centreX(layout, row[i - 1]);
            ASSERT_GE(gap + kEpsilon, requiredDistance(layout, row[i - 1], row[i], o, groups))
                << "boxes " << row[i - 1] << " and " << row[i] << " at depth " << depth;
        }
    }
    // Parents over the middle of their children; the root on x = 0.
    EXPECT_NEAR(centreX(layout, 0), 0, kEpsilon);
    for (int v = 0; v < layout.nodeCount(); ++v) {
        const QList<int> children = layout.childrenOfNode(v);
        if (children.isEmpty()) continue;
        EXPECT_NEAR(centreX(layout, v), (centreX(layout, children.first()) + centreX(layout, children.last())) / 2, kEpsilon)
            << "parent " << v;
    }
    // Rows: the tallest box sets the height, the others sit on the edge that
    // faces the root, rows levelGap apart.
    for (int v = 0; v < layout.nodeCount(); ++v) {
        const QRectF f = layout.frameOfNode(v);
        const int r = layout.depthOfNode(v);
        ASSERT_LT(r, layout.rowCount());
        EXPECT_LE(f.height(), layout.rowTop(r) - layout.rowBottom(r) + kEpsilon);
        if (down)
            EXPECT_NEAR(f.y() + f.height(), layout.rowTop(r), kEpsilon);
        else
            EXPECT_NEAR(f.y(), layout.rowBottom(r), kEpsilon);
    }
    for (int r = 1; r < layout.rowCount(); ++r) {
        const qreal gap = down ? layout.rowBottom(r - 1) - layout.rowTop(r) : layout.rowBottom(r) - layout.rowTop(r - 1);
        EXPECT_NEAR(gap, o.levelGap, kEpsilon) << "row " << r;
    }
}

// Each box's subtree, per depth: the leftmost and rightmost box.
struct Outline {
    std::map<int, std::pair<int, int>> extremes;
};

void collectOutline(const TidyTreeLayout& layout, int v, Outline& outline)
{
    QList<int> stack{v};
    while (!stack.isEmpty()) {
        const int n = stack.takeLast();
        auto [it, inserted] = outline.extremes.try_emplace(layout.depthOfNode(n), n, n);
        if (!inserted) {
            if (centreX(layout, n) < centreX(layout, it->second.first)) it->second.first = n;
            if (centreX(layout, n) > centreX(layout, it->second.second)) it->second.second = n;
        }
        stack.append(layout.childrenOfNode(n));
    }
}


TEST(TidyTreeLayout, SmallTreesTakeTheirExactPlaces)
{
    TidyTreeLayout::Options o;
    o.siblingGap = 10;
    o.subtreeGap = 30;
    o.levelGap = 20;

    // A root over three children of 100: centres 110 apart, the root over the middle one.
    {
        TidyTreeLayout layout(o);
        layout.addNode(100, 50);
        for (int i = 0; i < 3; ++i) layout.addNode(100, 40, 0);
        layout.layout();
        EXPECT_EQ(layout.frameOfNode(0), QRectF(-50, -50, 100, 50));
        EXPECT_EQ(layout.frameOfNode(1), QRectF(-160, -110, 100, 40));
        EXPECT_EQ(layout.frameOfNode(2), QRectF(-50, -110, 100, 40));
        EXPECT_EQ(layout.frameOfNode(3), QRectF(60, -110, 100, 40));
    }
    // Boxes of different widths keep the gap between their edges; two sibling
    // groups keep the subtree gap between them.
    {
        TidyTreeLayout layout(o);
        layout.addNode(80, 30);
        layout.addNode(40, 30, 0, 0);
        layout.addNode(120, 30, 0, 0);
        layout.addNode(60, 30, 0, 1);
        layout.layout();
        // Edges: 40 | 10 | 120 | 30 | 60  -> total 260, centred under the root.
        EXPECT_NEAR(layout.frameOfNode(2).x() - (layout.frameOfNode(1).x() + 40), 10, kEpsilon);
        EXPECT_NEAR(layout.frameOfNode(3).x() - (layout.frameOfNode(2).x() + 120), 30, kEpsilon);
        EXPECT_NEAR((centreX(layout, 1) + centreX(layout, 3)) / 2, 0, kEpsilon);
    }
    // Going up the rows stack above the root, each standing on its bottom.
    {
        o.direction = TidyTreeLayout::Direction::Up;
        TidyTreeLayout layout(o);
        layout.addNode(100, 50);
        layout.addNode(100, 70, 0);
        layout.addNode(100, 30, 0);
        layout.addNode(100, 30, 1);
        layout.layout();
        EXPECT_EQ(layout.frameOfNode(0), QRectF(-50, 0, 100, 50));
        EXPECT_EQ(layout.frameOfNode(1), QRectF(-105, 70, 100, 70));
        EXPECT_EQ(layout.frameOfNode(2), QRectF(5, 70, 100, 30));
        EXPECT_EQ(layout.frameOfNode(3), QRectF(-105, 160, 100, 30));
    }
}

// Small subtrees between two wide ones are spread evenly between them
// instead of crowding to the left (the point of Walker's rules).
TEST(TidyTreeLayout, SmallSubtreesBetweenWideOnesAreSpreadEvenly)
{
    TidyTreeLayout::Options o;
    o.siblingGap = 10;
    o.subtreeGap = 10;
    TidyTreeLayout layout(o);
    layout.addNode(50, 20);
    const int a = layout.addNode(50, 20, 0);
    const int b = layout.addNode(50, 20, 0);
    const int c = layout.addNode(50, 20, 0);
    const int d = layout.addNode(50, 20, 0);
    // a and d carry six grandchildren each: 6 * 60 - 10 = 350 wide.
    for (int i = 0; i < 6; ++i) layout.addNode(50, 20, a);
    for (int i = 0; i < 6; ++i) layout.addNode(50, 20, d);
    layout.layout();

    const qreal ab = centreX(layout, b) - centreX(layout, a);
    const qreal bc = centreX(layout, c) - centreX(layout, b);
    const qreal cd = centreX(layout, d) - centreX(layout, c);
    EXPECT_NEAR(ab, bc, kEpsilon);
    EXPECT_NEAR(bc, cd, kEpsilon);
    // a's and d's grandchildren are packed: exactly one gap apart.
    const qreal lastOfA = layout.frameOfNode(10).x() + 50;
    const qreal firstOfD = layout.frameOfNode(11).x();
    EXPECT_NEAR(firstOfD - lastOfA, 10, kEpsilon);
}

TEST(TidyTreeLayout, RandomTreesAreTidyAndPackedInBothDirections)
{
    for (quint32 seed : {1u, 2u, 3u, 17u, 99u, 1234u}) {
        for (int count : {2, 7, 40, 300}) {
            for (auto direction : {TidyTreeLayout::Direction::Down, TidyTreeLayout::Direction::Up}) {
                SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << count << " boxes, "
                                                << (direction == TidyTreeLayout::Direction::Down ? "down" : "up"));
                TidyTreeLayout::Options o;
                o.direction = direction;
                o.siblingGap = 8 + seed % 5;
                o.subtreeGap = 20 + seed % 7;
                TidyTreeLayout layout(o);
                const QList<int> groups = makeRandomTree(layout, count, seed);
                layout.layout();
                expectTidy(layout, groups);
                if (testing::Test::HasFatalFailure()) return;

                // Packed: every last child's subtree touches the subtrees of
                // its elder siblings somewhere, at exactly the required distance.
                for (int v = 0; v < layout.nodeCount(); ++v) {
                    const QList<int> children = layout.childrenOfNode(v);
                    if (children.size() < 2) continue;
                    Outline left;
                    for (int i = 0; i + 1 < children.size(); ++i) collectOutline(layout, children[i], left);
                    Outline right;
                    collectOutline(layout, children.last(), right);
                    qreal slack = std::numeric_limits<qreal>::max();
                    for (const auto& [depth, ext] : right.extremes) {
                        auto it = left.extremes.find(depth);
                        if (it == left.extremes.end()) continue;
                        const int l = it->second.second;
                        const int r = ext.first;
                        slack = std::min(slack, centreX(layout, r) - centreX(layout, l) - requiredDistance(layout, l, r, o, groups));
                    }
                    EXPECT_NEAR(slack, 0, 1e-6) << "children of " << v;
                }
            }
        }
    }
}

TEST(TidyTreeLayout, ALineOfThousandsOfGenerationsNeedsNoDeepStack)
{
    TidyTreeLayout layout;
    layout.addNode(100, 40);
    for (int i = 1; i < 20000; ++i) layout.addNode(60 + i % 3 * 20, 40, i - 1);
    layout.layout();
    EXPECT_EQ(layout.rowCount(), 20000);
    for (int i = 0; i < layout.nodeCount(); i += 997) EXPECT_NEAR(centreX(layout, i), 0, kEpsilon);
}

TEST(TidyTreeLayout, AnEmptyLayoutAndAStrayParentAreHarmless)
{
    TidyTreeLayout empty;
    empty.layout();
    EXPECT_EQ(empty.rowCount(), 0);

    // A parent that is not an earlier box makes the box a child of the root.
    TidyTreeLayout layout;
    layout.addNode(50, 20);
    const int stray = layout.addNode(50, 20, 7);
    const int self = layout.addNode(50, 20, 2);
    layout.layout();
    EXPECT_EQ(layout.parentOfNode(stray), 0);
    EXPECT_EQ(layout.parentOfNode(self), 0);
    expectTidy(layout, {0, 0, 0});
}

} // namespace TidyTreeLayoutTestFile
