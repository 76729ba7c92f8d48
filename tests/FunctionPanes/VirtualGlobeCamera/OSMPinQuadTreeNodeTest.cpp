/*
 * Checks the quadtree that indexes pins by longitude and latitude: when leaves split, which
 * quarter a pin goes to, and how close pins are folded or found. Pins are owned outside the tree,
 * which refers to them by pointer. Each clustering pass starts by resetting the pins' cluster
 * state; marking then folds neighbours into a pin, and finding reads the state that marking left
 * behind. The larger comparison test sets the tree's results against a plain scan of all pins.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinQuadTreeNode.h"
#include "Platform/Base/Log.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <deque>
#include <random>
#include <vector>

namespace OSMPinQuadTreeNodeTestFile {

constexpr double kPi = 3.14159265358979323846;
constexpr float kR = 2;

// A whole-globe root and the pins it indexes (the tree owns none).
struct Tree {
    Tree()
        : root(20, static_cast<float>(-kPi), static_cast<float>(kPi), static_cast<float>(-kPi / 2),
               static_cast<float>(kPi / 2), nullptr, nullptr)
    {
    }
    OSMPin* add(float phi, float theta)
    {
        // The tree keeps the address of the pin, and a deque does not move its elements when it
        // grows at the end. A vector would leave the tree with dangling pointers after
        // reallocating.
        pins.emplace_back(PolarLocation{kR, phi, theta}, nullptr, kR);
        root.addPin(&pins.back());
        return &pins.back();
    }
    // The leaf holding pin, by walking the tree.
    const OSMPinQuadTreeNode* leafOf(const OSMPin* pin) const { return leafOf(&root, pin); }
    // Searches the nodes' pin lists without using bounds, so a pin filed in the wrong quarter is
    // still found and can be reported.
    static const OSMPinQuadTreeNode* leafOf(const OSMPinQuadTreeNode* node, const OSMPin* pin)
    {
        for (const OSMPin* p : node->nodePins())
            if (p == pin) return node;
        if (node->isLeaf()) return nullptr;
        for (const OSMPinQuadTreeNode* child :
             {node->topLeftNode(), node->topRightNode(), node->bottomLeftNode(), node->bottomRightNode()}) {
            if (const OSMPinQuadTreeNode* found = leafOf(child, pin)) return found;
        }
        return nullptr;
    }
    // Folding skips pins that are already folded, so state from an earlier pass would change the
    // next one.
    void resetClusterState()
    {
        for (OSMPin& pin : pins) pin.resetClusterState(false);
    }

    OSMPinQuadTreeNode root;
    std::deque<OSMPin> pins;
};

TEST(OSMPinQuadTreeNodeTest, SplitsAtTheTwentyFirstDistinctPlace)
{
    struct Case {
        const char* name;
        int places;
        int pinsPerPlace;
        bool split;
    };
    // The limit of 20 counts distinct places, not pins: 600 pins at 20 places stay in one leaf, as
    // does any number at a single place, which no split could separate.
    const Case cases[] = {
        {"twenty places", 20, 1, false},
        {"twenty-one places", 21, 1, true},
        {"twenty-one pins at one place", 1, 21, false},
        {"twenty places, many pins each", 20, 30, false},
        {"twenty-one places, two pins each", 21, 2, true},
    };
    for (const Case& c : cases) {
        Tree tree;
        for (int place = 0; place < c.places; ++place)
            for (int i = 0; i < c.pinsPerPlace; ++i) tree.add(-2.0f + 0.1f * float(place), 0.3f);
        const int total = c.places * c.pinsPerPlace;
        EXPECT_EQ(!tree.root.isLeaf(), c.split) << c.name;
        if (c.split) {
            // On splitting, a node hands its pins down and keeps neither pins nor a count of
            // places.
            EXPECT_TRUE(tree.root.nodePins().empty()) << c.name;
            EXPECT_EQ(tree.root.differentPins(), 0) << c.name;
            // Every pin in exactly one leaf, one whose bounds hold it, in
            // the order of insertion.
            int counted = 0;
            for (const OSMPinQuadTreeNode* child : {tree.root.topLeftNode(), tree.root.topRightNode(),
                                                    tree.root.bottomLeftNode(), tree.root.bottomRightNode()}) {
                EXPECT_EQ(child->parentNode(), &tree.root);
                EXPECT_EQ(child->maxPins(), 20);
                // Counting direct children is enough because none of them splits again: the places
                // run from −2 to 0, so twenty fall into the top-left quarter and the last, on the
                // middle line, into the top-right one.
                counted += int(child->nodePins().size());
            }
            EXPECT_EQ(counted, total) << c.name;
            for (const OSMPin& pin : tree.pins) {
                const OSMPinQuadTreeNode* leaf = tree.leafOf(&pin);
                ASSERT_NE(leaf, nullptr) << c.name;
                // Both bounds are inclusive here, since a pin may lie exactly on an edge that two
                // quarters share.
                EXPECT_GE(pin.location().phi, leaf->phiMin());
                EXPECT_LE(pin.location().phi, leaf->phiMax());
                EXPECT_GE(pin.location().theta, leaf->thetaMin());
                EXPECT_LE(pin.location().theta, leaf->thetaMax());
            }
        } else {
            EXPECT_EQ(tree.root.differentPins(), c.places) << c.name;
            EXPECT_EQ(int(tree.root.nodePins().size()), total) << c.name;
            EXPECT_EQ(tree.root.nodePins().front(), &tree.pins.front()) << c.name;
            EXPECT_EQ(tree.root.nodePins().back(), &tree.pins.back()) << c.name;
        }
    }
}

TEST(OSMPinQuadTreeNodeTest, ChildrenBoundsAndMidpointsGoTopOrRight)
{
    Tree tree;
    // Twenty-one places split the root; no quarter gets enough to split.
    for (int i = 0; i < 11; ++i) tree.add(-2.0f - 0.01f * float(i), -1.0f);
    // Eleven places at the bottom left and ten at the top right: 21 together split the root, and
    // both quarters have room for the pins added below.
    for (int i = 0; i < 10; ++i) tree.add(1.0f + 0.01f * float(i), 1.0f);
    ASSERT_FALSE(tree.root.isLeaf());
    const float pi = static_cast<float>(kPi);
    const float halfPi = static_cast<float>(kPi / 2);
    EXPECT_EQ(tree.root.topLeftNode()->phiMin(), -pi);
    EXPECT_EQ(tree.root.topLeftNode()->phiMax(), 0.0f);
    EXPECT_EQ(tree.root.topLeftNode()->thetaMin(), 0.0f);
    EXPECT_EQ(tree.root.topLeftNode()->thetaMax(), halfPi);
    EXPECT_EQ(tree.root.bottomRightNode()->phiMin(), 0.0f);
    EXPECT_EQ(tree.root.bottomRightNode()->phiMax(), pi);
    EXPECT_EQ(tree.root.bottomRightNode()->thetaMin(), -halfPi);
    EXPECT_EQ(tree.root.bottomRightNode()->thetaMax(), 0.0f);

    struct Case {
        float phi;
        float theta;
        const OSMPinQuadTreeNode* child;
    };
    // A pin on a middle line belongs to the right or upper quarter, and the tiniest step below 0
    // moves it to the left or lower one. The outer corner at π and π/2 is still inside the tree.
    const Case cases[] = {
        {0, 0.3f, tree.root.topRightNode()},
        {0, -0.3f, tree.root.bottomRightNode()},
        {-1, 0, tree.root.topLeftNode()},
        {0, 0, tree.root.topRightNode()},
        {-1e-7f, -1e-7f, tree.root.bottomLeftNode()},
        {pi, halfPi, tree.root.topRightNode()},
    };
    for (const Case& c : cases) {
        const OSMPin* pin = tree.add(c.phi, c.theta);
        const OSMPinQuadTreeNode* leaf = tree.leafOf(pin);
        ASSERT_NE(leaf, nullptr);
        EXPECT_EQ(leaf, c.child) << c.phi << ", " << c.theta;
    }
}

TEST(OSMPinQuadTreeNodeTest, QueryNearTheMeridianDoesNotCrossIt)
{
    Tree tree;
    const float pi = static_cast<float>(kPi);
    OSMPin* east = tree.add(pi - 0.001f, 0);
    OSMPin* nearby = tree.add(pi - 0.02f, 0);
    OSMPin* across = tree.add(-pi + 0.001f, 0);
    // Enough places elsewhere that the three lie in different subtrees.
    for (int i = 0; i < 60; ++i) tree.add(-1.5f + 0.05f * float(i), 0.5f - 0.02f * float(i));
    // If the pins shared a leaf, the test would not show how the search behaves between subtrees.
    ASSERT_NE(tree.leafOf(east), tree.leafOf(across));

    tree.resetClusterState();
    tree.root.markAllOverlappedPinsForPin(*east, 0.1f);
    // Across the meridian the pin is just 0.002 × 2 = 0.004 away, well within 0.1, and nearer than
    // the folded one at 0.038. It stays out because longitudes are compared without wrapping.
    EXPECT_EQ(east->representedPins(), std::vector<OSMPin*>{nearby});
    EXPECT_FALSE(across->isOverlapped());

    // Marking has folded the nearby pin, and finding skips folded pins, so the state is cleared
    // first.
    tree.resetClusterState();
    std::vector<OSMPin*> found;
    OSMPin probe({kR, pi - 0.0005f, 0}, nullptr, kR);
    tree.root.findAllPinsForPseudoPin(probe, 0.1f, found);
    // The probe is not in the tree, so the pin closest to it is reported too, unlike in marking,
    // where a pin leaves itself out.
    EXPECT_EQ(found, (std::vector<OSMPin*>{east, nearby}));
}

TEST(OSMPinQuadTreeNodeTest, MarkingNeverFoldsAPinTwice)
{
    Tree tree;
    OSMPin* a = tree.add(0, 0);
    OSMPin* b = tree.add(0.03f, 0);
    OSMPin* c = tree.add(0.045f, 0);
    tree.resetClusterState();
    // B takes C, then A takes B (which gives up its own cluster) but not C.
    tree.root.markAllOverlappedPinsForPin(*b, 0.04f);
    // On radius 2, B is 0.06 from A and 0.03 from C, so a radius of 0.04 takes C alone.
    EXPECT_EQ(b->representedPins(), std::vector<OSMPin*>{c});
    // Selected after it was folded, so B has not taken the selection over.
    c->setSelected(true);
    tree.root.markAllOverlappedPinsForPin(*a, 0.1f);
    // C is 0.09 from A and within the radius of 0.1, but it is already folded and is passed over.
    EXPECT_EQ(a->representedPins(), std::vector<OSMPin*>{b});
    EXPECT_EQ(b->representingPin(), a);
    EXPECT_FALSE(b->hasRepresentedPins());
    // Although B gave up its list, C still points to B. The two directions need not agree once a
    // representative has itself been folded.
    EXPECT_EQ(c->representingPin(), b);
    // C's selection did not pass through: it was not folded this time.
    EXPECT_FALSE(a->isSelected());
    // Again with a wider radius: nothing left to fold, and never itself.
    tree.root.markAllOverlappedPinsForPin(*a, 1.0f);
    EXPECT_EQ(a->representedPins(), std::vector<OSMPin*>{b});
    EXPECT_FALSE(a->isOverlapped());
    EXPECT_EQ(a->representingPin(), nullptr);
}

TEST(OSMPinQuadTreeNodeTest, MarkingAndFindingMatchAScanOfAllPins)
{
    // Random pins over a deep tree, some places shared: every cluster the
    // tree forms is the one a scan of all pins in insertion order forms.
    Tree tree;
    // The fixed seed repeats the same sequence of raw numbers, but standard libraries may turn
    // them into floats differently. The checks therefore compare with a scan of the same pins and
    // do not expect particular clusters.
    std::mt19937 random(83);
    std::uniform_real_distribution<float> phi(-3.1f, 3.1f);
    std::uniform_real_distribution<float> theta(-1.4f, 1.4f);
    for (int i = 0; i < 3000; ++i) {
        // Every seventh pin takes the place of an earlier one, for example pin 6 that of pin 3, so
        // that leaves also hold several pins at one place.
        if (i % 7 == 6) {
            const OSMPin& earlier = tree.pins[std::size_t(i) / 2];
            tree.add(earlier.location().phi, earlier.location().theta);
        } else {
            tree.add(phi(random), theta(random));
        }
    }
    ASSERT_FALSE(tree.root.isLeaf());
    const float radius = 0.08f;
    std::vector<std::vector<OSMPin*>> expected;
    std::vector<bool> overlapped(tree.pins.size(), false);
    // The order decides the result: an earlier pin takes its neighbours first, and a pin once
    // taken neither forms a cluster nor joins another.
    for (std::size_t i = 0; i < tree.pins.size(); ++i) {
        std::vector<OSMPin*> cluster;
        if (!overlapped[i]) {
            for (std::size_t j = 0; j < tree.pins.size(); ++j) {
                if (j != i && !overlapped[j] && tree.pins[i].overlappsPin(tree.pins[j], radius)) {
                    overlapped[j] = true;
                    cluster.push_back(&tree.pins[j]);
                }
            }
        }
        // Folded pins get an empty list, which keeps the indexes of both vectors in step.
        expected.push_back(cluster);
    }
    tree.resetClusterState();
    int clusters = 0;
    for (std::size_t i = 0; i < tree.pins.size(); ++i) {
        OSMPin& pin = tree.pins[i];
        // Matches the scan, where a pin that is already overlapped gathers none.
        if (pin.isOverlapped()) continue;
        tree.root.markAllOverlappedPinsForPin(pin, radius);
        // The order within a cluster follows the tree's leaves; compare sets.
        std::vector<OSMPin*> got = pin.representedPins();
        std::vector<OSMPin*> want = expected[i];
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << "pin " << i;
        clusters += pin.hasRepresentedPins() ? 1 : 0;
    }
    // Makes sure the comparison had real clusters to work on; with few or none it would pass
    // without proving much.
    EXPECT_GT(clusters, 50);

    // Finding: the unfolded visible pins near a probe, as a scan finds them.
    for (int k = 0; k < 200; ++k) {
        OSMPin probe({kR, phi(random), theta(random)}, nullptr, kR);
        std::vector<OSMPin*> found;
        tree.root.findAllPinsForPseudoPin(probe, 0.2f, found);
        std::vector<OSMPin*> want;
        // Testing for a representative is enough in this scan, as no pin has been hidden since the
        // reset.
        for (OSMPin& pin : tree.pins)
            if (!pin.representingPin() && probe.overlappsPin(pin, 0.2f)) want.push_back(&pin);
        std::sort(found.begin(), found.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(found, want) << "probe " << k;
    }
}

TEST(OSMPinQuadTreeNodeTest, FindingSkipsFoldedAndHiddenPins)
{
    Tree tree;
    OSMPin* shown = tree.add(0, 0);
    OSMPin* folded = tree.add(0.001f, 0);
    OSMPin* hidden = tree.add(0.002f, 0);
    OSMPin* far = tree.add(1, 0);
    tree.resetClusterState();
    // All three pins lie within 0.003 of the probe, far inside the radius of 0.05, so their state
    // alone decides which are found.
    shown->representPin(*folded);
    hidden->setVisibleOnScreen(false);
    // Starts with a pin that the query cannot reach, 2 units away, to show that earlier contents
    // are kept.
    std::vector<OSMPin*> found{far};
    OSMPin probe({kR, 0.0005f, 0}, nullptr, kR);
    tree.root.findAllPinsForPseudoPin(probe, 0.05f, found);
    // Appended to what the list held.
    EXPECT_EQ(found, (std::vector<OSMPin*>{far, shown}));
}

TEST(OSMPinQuadTreeNodeTest, PrintDescriptionLogsNodesDepthFirst)
{
    Tree tree;
    for (int i = 0; i < 11; ++i) tree.add(0.1f * float(i), 0.1f);
    // The pins go to two opposite quarters, eleven to the top right and ten to the bottom left,
    // which leaves the other two children empty but still logged.
    for (int i = 0; i < 10; ++i) tree.add(-0.1f * float(i + 1), -0.1f);
    QStringList lines;
    const Platform::LogHandler previous = Platform::setLogHandler([&lines](const QString& line) { lines << line; });
    tree.root.printDescription();
    // Restored before the assertions: a failing ASSERT returns at once, and the handler would then
    // go on writing to a list that no longer exists.
    Platform::setLogHandler(previous);
    // The root, its top-left child, the top-right child and its 11 pins, the
    // bottom-left child and its 10 pins, the bottom-right child.
    ASSERT_EQ(lines.size(), 5 + 21);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("OSMPinQuadTreeNode")));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  OSMPinQuadTreeNode")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("11 pins at 11 places")));
    // Pins follow their own node directly, so the first of the eleven comes right after the
    // top-right child.
    EXPECT_TRUE(lines[3].contains(QStringLiteral("<OSMPin")));
}

} // namespace OSMPinQuadTreeNodeTestFile
