#include "tests/FunctionPanes/VirtualGlobeCamera/FakeTileTexture.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeCamera.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMQuadTreeNode.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMTileCache.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QSet>
#include <QStringList>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace OSMQuadTreeNodeTestFile {

constexpr double kPi = 3.141592653589793;
// One frame of the render loop while things move (50 frames a second would
// be 0.02; 0.05 makes the fades whole steps of a quarter).
constexpr double kFrame = 0.05;

using FakeTexture = FakeTileTexture;

// The globe as the quadtree sees it: a camera the test sets up, a fixed sun
// and a tile cache. A connect records the request and, unless the test holds
// tiles back, gives the node a cache entry; the tile arrives at once
// (loadOnConnect) or when the test delivers it.
class FakeHost : public OSMQuadTreeHost {
public:
    const GlobeCamera& quadTreeCamera() const override { return camera; }
    CartesianPoint sunDirectionCart() const override { return sun; }
    void connectTileCacheObjectToNode(OSMQuadTreeNode& node) override
    {
        const QString key = OSMTileCache::tileKeyForX(node.nodeX(), node.nodeY(), node.nodeZ());
        requests << key;
        if (unavailable.contains(key)) return;
        OSMTileCacheObject* entry = cache.objectForKey(key);
        if (entry) {
            entry->setNode(&node);
            node.setTileCacheObject(entry);
            cache.touch(entry);
        } else {
            entry = cache.addObject(key, {node.nodeX(), node.nodeY(), node.nodeZ()}, &node);
        }
        if (loadOnConnect && !entry->texture()) deliver(key);
        if (entry->texture()) {
            node.setTexture(entry->texture().get());
            node.setTextureLoaded(true);
        }
    }
    void tileCacheObjectInUse(OSMTileCacheObject& entry) override
    {
        inUse << entry.tileKey();
        cache.touch(&entry);
    }

    // The tile's texture is uploaded: its node (if any) can draw it.
    void deliver(const QString& key)
    {
        OSMTileCacheObject* entry = cache.objectForKey(key);
        ASSERT_NE(entry, nullptr) << key.toStdString();
        entry->setTexture(std::make_shared<FakeTexture>(++textureNames));
        entry->setHasDecodedData(true);
        if (OSMQuadTreeNode* node = entry->node()) {
            node->setTexture(entry->texture().get());
            node->setTextureLoaded(true);
        }
    }

    GlobeCamera camera;
    CartesianPoint sun{0, 0, 1};
    OSMTileCache cache;
    bool loadOnConnect = true;
    QSet<QString> unavailable;
    QStringList requests;
    QStringList inUse;
    unsigned textureNames = 0;
};

// What the sink was given: one call per node that drew.
struct DrawCall {
    unsigned texture = 0;
    std::vector<GlobeTileVertex> vertices;
};

class RecordingSink : public OSMTileQuadSink {
public:
    void drawTileQuads(const OSMTileTexture& texture, const GlobeTileVertex* vertices, int vertexCount) override
    {
        calls.push_back({texture.glName(), std::vector<GlobeTileVertex>(vertices, vertices + vertexCount)});
    }
    std::vector<DrawCall> calls;
};

QString keyOf(const OSMQuadTreeNode& node)
{
    return OSMTileCache::tileKeyForX(node.nodeX(), node.nodeY(), node.nodeZ());
}

void collect(const OSMQuadTreeNode& node, const std::function<void(const OSMQuadTreeNode&)>& visit)
{
    visit(node);
    for (const OSMQuadTreeNode* child :
         {node.topLeftNode(), node.topRightNode(), node.bottomLeftNode(), node.bottomRightNode()})
        if (child) collect(*child, visit);
}

QSet<QString> keysOfTree(const OSMQuadTreeNode& root)
{
    QSet<QString> keys;
    collect(root, [&](const OSMQuadTreeNode& node) { keys << keyOf(node); });
    return keys;
}

const OSMQuadTreeNode* find(const OSMQuadTreeNode& root, int x, int y, int z)
{
    const OSMQuadTreeNode* found = nullptr;
    collect(root, [&](const OSMQuadTreeNode& node) {
        if (node.nodeX() == x && node.nodeY() == y && node.nodeZ() == z) found = &node;
    });
    return found;
}

double degrees(double radians)
{
    return radians * 180 / kPi;
}

// A root, its host and a frame as the globe view runs it.
class OSMQuadTreeNodeTest : public ::testing::Test {
protected:
    OSMQuadTreeNodeTest()
        : root(0, 0, 0, 0, 0, 0, 0, 0, nullptr, &host)
    {
        root.buildQuadTree();
    }

    // Update and coverage of one frame at zoom level z; answers the root's
    // answer.
    bool frame(int z, int minX, int maxX, int minY, int maxY, double dt = kFrame)
    {
        host.camera.setZoomLevel(z);
        root.updateNodeToTargetZoomLevel(z, minX, maxX, minY, maxY);
        return root.isFullyOpaqueAndUpdate(dt);
    }
    bool wholeWorld(int z, double dt = kFrame)
    {
        const int last = (1 << z) - 1;
        return frame(z, 0, last, 0, last, dt);
    }
    std::vector<DrawCall> draw()
    {
        RecordingSink sink;
        root.drawNode(sink);
        return sink.calls;
    }

    FakeHost host;
    OSMQuadTreeNode root;
};

QSet<QString> keySet(std::initializer_list<const char*> keys)
{
    QSet<QString> set;
    for (const char* key : keys) set << QString::fromLatin1(key);
    return set;
}


// The nodes that exist for a target zoom and a range, grown at once by
// buildQuadTree and frame by frame by the update.
TEST_F(OSMQuadTreeNodeTest, ShapesOfTheTree)
{
    const struct {
        const char* name;
        int z, minX, maxX, minY, maxY;
        QSet<QString> expected; // empty: only the count is checked
        int count;
    } cases[] = {
        {"zoom 0: the root alone", 0, 0, 0, 0, 0, keySet({"0;0;0"}), 1},
        {"zoom 1, whole world", 1, 0, 1, 0, 1, keySet({"0;0;0", "0;0;1", "1;0;1", "0;1;1", "1;1;1"}), 5},
        {"zoom 3, whole world", 3, 0, 7, 0, 7, {}, 1 + 4 + 16 + 64},
        {"zoom 2, two tiles across the middle", 2, 1, 2, 1, 1,
         keySet({"0;0;0", "0;0;1", "1;0;1", "1;1;2", "2;1;2"}), 5},
        // The range crosses the 180-degree meridian: columns 6, 7, 0 and 1.
        {"zoom 3, minX 6, maxX 1", 3, 6, 1, 3, 3,
         keySet({"0;0;0", "0;0;1", "1;0;1", "0;1;2", "3;1;2", "0;3;3", "1;3;3", "6;3;3", "7;3;3"}), 9},
        {"zoom 3, minX 6, maxX 1, all rows", 3, 6, 1, 0, 7, {}, 1 + 4 + 8 + 32},
        // tileXForLongitude(π) is one past the last column: nothing is made of it.
        {"zoom 1, columns 1 to 2", 1, 1, 2, 0, 0, keySet({"0;0;0", "1;0;1"}), 2},
        {"zoom 2, rows below 0 and at 2^z", 2, 0, 0, -1, 4, keySet({"0;0;0", "0;0;1", "0;1;1", "0;0;2", "0;1;2",
                                                                    "0;2;2", "0;3;2"}),
         7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHost builtHost;
        OSMQuadTreeNode built(0, 0, 0, c.z, c.minX, c.maxX, c.minY, c.maxY, nullptr, &builtHost);
        built.buildQuadTree();
        OSMQuadTreeNode updated(0, 0, 0, 0, 0, 0, 0, 0, nullptr, &builtHost);
        updated.buildQuadTree();
        EXPECT_EQ(updated.subtreeNodeCount(), 1);
        updated.updateNodeToTargetZoomLevel(c.z, c.minX, c.maxX, c.minY, c.maxY);

        EXPECT_EQ(built.subtreeNodeCount(), c.count);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(keysOfTree(built), c.expected);
        }
        EXPECT_EQ(keysOfTree(updated), keysOfTree(built));
        collect(updated, [&](const OSMQuadTreeNode& node) {
            EXPECT_EQ(node.targetZoomLevel(), c.z);
            EXPECT_EQ(node.minX(), c.minX);
            EXPECT_EQ(node.maxY(), c.maxY);
        });
    }
}

TEST_F(OSMQuadTreeNodeTest, ChildrenSitInTheirSlotsWithTheirParent)
{
    wholeWorld(1);
    const OSMQuadTreeNode* children[] = {root.topLeftNode(), root.topRightNode(), root.bottomLeftNode(),
                                      root.bottomRightNode()};
    const int expected[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(children[i], nullptr);
        EXPECT_EQ(children[i]->nodeX(), expected[i][0]);
        EXPECT_EQ(children[i]->nodeY(), expected[i][1]);
        EXPECT_EQ(children[i]->nodeZ(), 1);
        EXPECT_EQ(children[i]->parentNode(), &root);
        EXPECT_EQ(children[i]->openGLMapView(), &host);
    }
    EXPECT_EQ(root.parentNode(), nullptr);
    EXPECT_EQ(root.childCount(), 4);
}

TEST_F(OSMQuadTreeNodeTest, NodesLeavingTheRangeGoAndTheirTilesStayCached)
{
    frame(2, 0, 0, 0, 0);
    EXPECT_EQ(keysOfTree(root), keySet({"0;0;0", "0;0;1", "0;0;2"}));
    ASSERT_NE(host.cache.objectForKey("0;0;2"), nullptr);
    EXPECT_NE(host.cache.objectForKey("0;0;2")->node(), nullptr);

    frame(2, 3, 3, 3, 3);
    EXPECT_EQ(keysOfTree(root), keySet({"0;0;0", "1;1;1", "3;3;2"}));
    // The entries of the removed nodes stay, without a node.
    for (const char* key : {"0;0;1", "0;0;2"}) {
        ASSERT_NE(host.cache.objectForKey(key), nullptr) << key;
        EXPECT_EQ(host.cache.objectForKey(key)->node(), nullptr) << key;
    }
}

// Zooming in and out frame by frame: new tiles fade in over 0.2 s over their
// parent, which stops drawing once they are opaque; after zooming out the
// deeper tiles fade out over 0.2 s and go in the next update after.
TEST_F(OSMQuadTreeNodeTest, ZoomingInAndOutFades)
{
    // The root's tile fades in: the globe is shown once it is opaque.
    const float rootFade[] = {0.25f, 0.5f, 0.75f, 1};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(wholeWorld(0), i == 3) << "frame " << i;
        EXPECT_FLOAT_EQ(root.alpha(), rootFade[i]);
        EXPECT_TRUE(root.needsDrawing());
    }
    EXPECT_EQ(host.requests, QStringList{"0;0;0"});

    // In: the four tiles of zoom 1 fade in while the root draws opaque.
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(wholeWorld(1)) << "frame " << i;
        EXPECT_EQ(root.childCount(), 4);
        collect(root, [&](const OSMQuadTreeNode& node) {
            if (node.nodeZ() == 1) {
                EXPECT_FLOAT_EQ(node.alpha(), rootFade[i]);
            }
        });
        // Still drawn until the frame in which all children are opaque.
        EXPECT_EQ(root.needsDrawing(), i < 3) << "frame " << i;
        EXPECT_EQ(draw().size(), size_t(i < 3 ? 5 : 4));
    }
    EXPECT_EQ(root.alpha(), 0);
    EXPECT_EQ(root.targetAlpha(), 0);
    EXPECT_EQ(host.requests.size(), 5);

    // Out: the root is opaque at once over its fading children.
    const float childFade[] = {0.75f, 0.5f, 0.25f, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(wholeWorld(0)) << "frame " << i;
        EXPECT_EQ(root.alpha(), 1);
        EXPECT_TRUE(root.needsDrawing());
        ASSERT_EQ(root.childCount(), 4) << "frame " << i;
        collect(root, [&](const OSMQuadTreeNode& node) {
            if (node.nodeZ() == 1) {
                EXPECT_FLOAT_EQ(node.alpha(), childFade[i]);
                EXPECT_EQ(node.targetAlpha(), 0);
                EXPECT_TRUE(node.needsDrawing());
            }
        });
        // Fading children are still drawn over the root, with their alpha.
        const std::vector<DrawCall> calls = draw();
        ASSERT_EQ(calls.size(), 5u);
        EXPECT_FLOAT_EQ(calls[1].vertices.front().a, childFade[i]);
    }
    // The first update after alpha 0 removes them.
    wholeWorld(0);
    EXPECT_EQ(root.childCount(), 0);
    EXPECT_EQ(host.cache.tileCacheSize(), 5);
}

TEST_F(OSMQuadTreeNodeTest, ZoomingOutTwoLevelsKeepsTheFadingSubtree)
{
    for (int i = 0; i < 4; ++i) wholeWorld(0);
    for (int i = 0; i < 4; ++i) wholeWorld(1);
    for (int i = 0; i < 4; ++i) wholeWorld(2);
    ASSERT_EQ(root.subtreeNodeCount(), 21);
    // Zoom 2 → 1: the zoom 2 tiles fade over the zoom 1 tiles.
    wholeWorld(1);
    EXPECT_EQ(root.subtreeNodeCount(), 21);
    const OSMQuadTreeNode* deep = find(root, 3, 3, 2);
    ASSERT_NE(deep, nullptr);
    EXPECT_FLOAT_EQ(deep->alpha(), 0.75f);
    // Zoom 1 → 0 a frame later: zoom 1 tiles (opaque) fade out too, their
    // children go on fading below them.
    wholeWorld(0);
    EXPECT_EQ(root.subtreeNodeCount(), 21);
    EXPECT_FLOAT_EQ(find(root, 3, 3, 2)->alpha(), 0.5f);
    EXPECT_FLOAT_EQ(find(root, 1, 1, 1)->alpha(), 0.75f);
    wholeWorld(0);
    wholeWorld(0);
    // Zoom 2 tiles reached 0 in the last frame: the next update drops them.
    wholeWorld(0);
    EXPECT_EQ(root.subtreeNodeCount(), 5);
    EXPECT_EQ(find(root, 3, 3, 2), nullptr);
    wholeWorld(0);
    EXPECT_EQ(root.subtreeNodeCount(), 1);
}

TEST_F(OSMQuadTreeNodeTest, RequestsOnlyWithoutAnEntryAndKeepsDrawnTilesRecent)
{
    host.loadOnConnect = false;
    wholeWorld(0);
    EXPECT_EQ(host.requests, QStringList{"0;0;0"});
    EXPECT_FALSE(wholeWorld(0));
    EXPECT_FALSE(wholeWorld(0));
    // The entry exists: no second request while it loads.
    EXPECT_EQ(host.requests, QStringList{"0;0;0"});
    // A node that needs drawing keeps its entry recently used, every frame.
    EXPECT_EQ(host.inUse, (QStringList{"0;0;0", "0;0;0", "0;0;0"}));
    EXPECT_TRUE(draw().empty());

    // The fade ran on while the tile loaded: it shows from the next frame,
    // at full opacity.
    EXPECT_FLOAT_EQ(root.alpha(), 0.75f);
    host.deliver("0;0;0");
    EXPECT_TRUE(wholeWorld(0));
    EXPECT_EQ(draw().size(), 1u);

    // Evicted: the node loses its tile and asks again in its next frame.
    host.cache.removeObject(root.tileCacheObject());
    EXPECT_FALSE(root.textureLoaded());
    EXPECT_EQ(root.texture(), nullptr);
    EXPECT_TRUE(draw().empty());
    wholeWorld(0);
    EXPECT_EQ(host.requests, (QStringList{"0;0;0", "0;0;0"}));
}

TEST_F(OSMQuadTreeNodeTest, ATileOnScreenIsNotTheOneEvicted)
{
    for (int i = 0; i < 4; ++i) wholeWorld(0);
    // Tiles of elsewhere arrive after the root's: it would be the least
    // recently used, but drawing it keeps it at the recent end.
    for (int x = 0; x < 3; ++x) host.cache.addObject(OSMTileCache::tileKeyForX(x, 9, 5), {x, 9, 5}, nullptr);
    EXPECT_EQ(host.cache.firstTileCacheObject()->tileKey(), "0;0;0");
    wholeWorld(0);
    EXPECT_EQ(host.cache.lastTileCacheObject()->tileKey(), "0;0;0");
    EXPECT_TRUE(host.cache.removeFirstTileCacheObject());
    EXPECT_TRUE(root.textureLoaded());
    EXPECT_EQ(host.cache.objectForKey("0;9;5"), nullptr);
}

TEST_F(OSMQuadTreeNodeTest, ATileThatNeverLoadsLeavesTheParentDrawing)
{
    for (int i = 0; i < 4; ++i) wholeWorld(0);
    host.unavailable << "1;1;1";
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(wholeWorld(1));
    const OSMQuadTreeNode* missing = find(root, 1, 1, 1);
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->textureLoaded());
    EXPECT_EQ(missing->tileCacheObject(), nullptr);
    // The parent goes on drawing its coarser tile under the three others.
    EXPECT_TRUE(root.needsDrawing());
    EXPECT_EQ(root.alpha(), 1);
    EXPECT_EQ(draw().size(), 4u);
    // Without an entry the node asks in every frame it would be drawn (the
    // loading decides whether to try again).
    EXPECT_EQ(host.requests.count("1;1;1"), 6);
}

// ------------------------------------------------------------------------------------
// Drawing

// A node of its own (under a parent, so not the root) at the camera's zoom,
// its tile loaded and opaque.
struct LoneNode {
    LoneNode(FakeHost& host, int x, int y, int z, int targetZ, int minX, int maxX, int minY, int maxY)
        : parent(0, 0, 0, targetZ, minX, maxX, minY, maxY, nullptr, &host)
        , node(x, y, z, targetZ, minX, maxX, minY, maxY, &parent, &host)
    {
        host.camera.setZoomLevel(targetZ);
        node.isFullyOpaqueAndUpdate(1);
        node.setAlpha(1);
    }
    std::vector<DrawCall> draw()
    {
        RecordingSink sink;
        node.drawNode(sink);
        return sink.calls;
    }
    OSMQuadTreeNode parent;
    OSMQuadTreeNode node;
};

PolarLocation polarOf(const GlobeTileVertex& v)
{
    return cartesianToPolar({v.x, v.y, v.z});
}

// The grid cells a node draws: n = 2^(grid zoom − node zoom) per side, clipped
// to the range, with the meridian case's wrap east and west.
TEST_F(OSMQuadTreeNodeTest, GridRanges)
{
    using Span = std::pair<int, int>;
    const struct {
        const char* name;
        int x, y, z, targetZ, minX, maxX, minY, maxY;
        int n, r0, r1;
        Span span0, span1;
    } cases[] = {
        {"root at zoom 0: 64 × 64", 0, 0, 0, 0, 0, 0, 0, 0, 64, 0, 64, {0, 64}, {0, 0}},
        {"target tile at zoom 3: 8 × 8", 5, 2, 3, 3, 5, 5, 2, 2, 8, 0, 8, {0, 8}, {0, 0}},
        {"target tile at zoom 9: grid zoom 12", 5, 2, 9, 9, 5, 5, 2, 2, 8, 0, 8, {0, 8}, {0, 0}},
        {"no wrap, columns 2 to 4 of zoom 3, rows 1 to 2", 0, 0, 1, 3, 2, 4, 1, 2, 32, 8, 24, {16, 32}, {0, 0}},
        {"no wrap, range west of the node", 1, 0, 1, 3, 0, 2, 0, 7, 32, 0, 32, {0, 0}, {0, 0}},
        {"wrap, node between the parts", 1, 0, 2, 3, 6, 1, 0, 7, 16, 0, 16, {0, 0}, {0, 0}},
        {"columns past the grid are clipped", 1, 0, 1, 3, 6, 8, 0, 7, 32, 0, 32, {16, 32}, {0, 0}},
        {"rows beyond both poles are clipped", 0, 0, 1, 3, 0, 3, -1, 8, 32, 0, 32, {0, 32}, {0, 0}},
        // minX 6, maxX 1 at zoom 3: the node of columns 4 to 7 draws 6 and 7,
        // the one of columns 0 to 3 draws 0 and 1.
        {"wrap, node in the eastern part", 1, 0, 1, 3, 6, 1, 0, 7, 32, 0, 32, {16, 32}, {0, 0}},
        {"wrap, node in the western part", 0, 0, 1, 3, 6, 1, 0, 7, 32, 0, 32, {0, 16}, {0, 0}},
        {"wrap, target tile east", 7, 3, 3, 3, 6, 1, 0, 7, 8, 0, 8, {0, 8}, {0, 0}},
        {"wrap, target tile west", 0, 3, 3, 3, 6, 1, 0, 7, 8, 0, 8, {0, 8}, {0, 0}},
        // A node holding both parts draws both (the root while its children load).
        {"wrap, root holding both parts", 0, 0, 0, 3, 6, 1, 0, 7, 64, 0, 64, {0, 16}, {48, 64}},
        {"wrap, zoom 1 node holding both", 0, 0, 1, 3, 3, 1, 0, 7, 32, 0, 32, {0, 16}, {24, 32}},
        {"wrap, parts touching", 0, 0, 1, 3, 2, 1, 0, 7, 32, 0, 32, {0, 32}, {0, 0}},
        // Left over after zooming out: drawn whole while its target tile is in range.
        {"deeper than the target", 6, 5, 4, 2, 1, 1, 1, 1, 4, 0, 4, {0, 4}, {0, 0}},
        {"deeper than the grid", 100, 3, 7, 1, 0, 1, 0, 1, 1, 0, 1, {0, 1}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.camera.setZoomLevel(c.targetZ);
        OSMQuadTreeNode node(c.x, c.y, c.z, c.targetZ, c.minX, c.maxX, c.minY, c.maxY, &root, &host);
        const OSMQuadTreeNode::GridRange range = node.gridRange();
        EXPECT_EQ(range.n, c.n);
        EXPECT_EQ(range.r0, c.r0);
        EXPECT_EQ(range.r1, c.r1);
        // Empty spans may be given as any empty pair.
        const auto same = [](Span actual, Span expected) {
            return actual.first >= actual.second ? expected.first >= expected.second : actual == expected;
        };
        EXPECT_TRUE(same(range.spans[0], c.span0)) << range.spans[0].first << ".." << range.spans[0].second;
        EXPECT_TRUE(same(range.spans[1], c.span1)) << range.spans[1].first << ".." << range.spans[1].second;
    }
}

// Every quad: corners in the order (west, south), (east, south), (east,
// north), (west, north) on the sphere of the earth's radius, the texture's
// t = 0 at the tile's north edge, the shading of its position and the node's
// alpha.
TEST_F(OSMQuadTreeNodeTest, QuadsOfATargetTile)
{
    host.sun = normalizedVector({0.3f, 0.5f, 0.8f});
    host.camera.setIntersects(true);
    LoneNode lone(host, 5, 2, 3, 3, 5, 5, 2, 2);
    lone.node.setAlpha(0.5f);
    const std::vector<DrawCall> calls = lone.draw();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].texture, lone.node.texture()->glName());
    const std::vector<GlobeTileVertex>& v = calls[0].vertices;
    ASSERT_EQ(v.size(), 8u * 8u * 4u);

    const TileBounds tile = tileBounds(5, 2, 3);
    const float radius = host.camera.earthRadius();
    for (size_t q = 0; q < v.size() / 4; ++q) {
        const int r = int(q / 8);
        const int c = int(q % 8);
        const float west = static_cast<float>(tile.west + (tile.east - tile.west) * c / 8.0);
        const float east = static_cast<float>(tile.west + (tile.east - tile.west) * (c + 1) / 8.0);
        const float north = latitudeForTileY(3, 2 + r / 8.0f);
        const float south = latitudeForTileY(3, 2 + (r + 1) / 8.0f);
        const float corners[4][4] = {{west, south, c / 8.0f, (r + 1) / 8.0f},
                                     {east, south, (c + 1) / 8.0f, (r + 1) / 8.0f},
                                     {east, north, (c + 1) / 8.0f, r / 8.0f},
                                     {west, north, c / 8.0f, r / 8.0f}};
        for (int k = 0; k < 4; ++k) {
            const GlobeTileVertex& vertex = v[q * 4 + size_t(k)];
            const PolarLocation p = polarOf(vertex);
            ASSERT_NEAR(p.r, radius, 1e-5) << q;
            ASSERT_NEAR(p.phi, corners[k][0], 1e-5) << "quad " << q << " corner " << k;
            ASSERT_NEAR(p.theta, corners[k][1], 1e-5) << "quad " << q << " corner " << k;
            ASSERT_FLOAT_EQ(vertex.s, corners[k][2]);
            ASSERT_FLOAT_EQ(vertex.t, corners[k][3]);
            const GlobeVertexColor shade = vertexColorForNormal({vertex.x, vertex.y, vertex.z}, host.sun, radius);
            ASSERT_NEAR(vertex.r, shade.red, 1e-5);
            ASSERT_NEAR(vertex.g, shade.green, 1e-5);
            ASSERT_NEAR(vertex.b, shade.blue, 1e-5);
            ASSERT_EQ(vertex.a, 0.5f);
        }
    }
}

TEST_F(OSMQuadTreeNodeTest, DayAndNightShading)
{
    host.sun = {0, 0, 1};
    host.camera.setIntersects(true);
    // Tiles facing the sun (around longitude 0) and facing away (around ±π).
    LoneNode day(host, 4, 3, 3, 3, 4, 4, 3, 3);
    LoneNode night(host, 0, 3, 3, 3, 0, 0, 3, 3);
    // The south-west corner of the last grid row's first cell: (0, 0).
    const GlobeTileVertex noon = day.draw()[0].vertices[56 * 4];
    EXPECT_NEAR(polarOf(noon).phi, 0, 1e-6);
    EXPECT_NEAR(polarOf(noon).theta, 0, 1e-6);
    EXPECT_NEAR(noon.r, 1.16f, 1e-5);
    EXPECT_NEAR(noon.b, 1.24f, 1e-5);
    const GlobeTileVertex midnight = night.draw()[0].vertices[56 * 4];
    EXPECT_LT(midnight.r, 0);
    EXPECT_NEAR(midnight.b, 0.2f, 0.01f);
}

// Caps close the grid to the poles: above row 0 of a node of the first tile
// row, below the last row drawn of a node of the last tile row.
TEST_F(OSMQuadTreeNodeTest, CapsAtTheFirstAndLastRow)
{
    host.camera.setIntersects(true);
    const struct {
        const char* name;
        int x, y, z, minY, maxY;
        int rows;       // grid rows drawn
        bool northCap;  // before the rows
        bool southCap;  // after them
    } cases[] = {
        {"first row", 2, 0, 2, 0, 0, 16, true, false},
        {"last row", 2, 3, 2, 3, 3, 16, false, true},
        {"a middle row", 2, 1, 2, 1, 1, 16, false, false},
        {"the root is both", 0, 0, 0, 0, 0, 64, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LoneNode lone(host, c.x, c.y, c.z, c.z, c.x, c.x, c.minY, c.maxY);
        const std::vector<DrawCall> calls = lone.draw();
        ASSERT_EQ(calls.size(), 1u);
        const std::vector<GlobeTileVertex>& v = calls[0].vertices;
        const size_t columns = size_t(lone.node.gridRange().n);
        const size_t quads = columns * size_t(c.rows + c.northCap + c.southCap);
        ASSERT_EQ(v.size(), quads * 4);
        const float pole = static_cast<float>(kPi / 2);
        const float radius = host.camera.earthRadius();
        const float n = float(lone.node.gridRange().n);
        if (c.northCap) {
            // (west, north edge) and (east, north edge) with the first row's
            // lower texture row, the pole's corners with its upper one.
            for (size_t q = 0; q < columns; ++q) {
                const GlobeTileVertex* cap = &v[q * 4];
                EXPECT_NEAR(polarOf(cap[0]).theta, latitudeForTileY(c.z, float(c.y)), 1e-5);
                EXPECT_NEAR(polarOf(cap[1]).theta, latitudeForTileY(c.z, float(c.y)), 1e-5);
                EXPECT_NEAR(polarOf(cap[2]).theta, pole, 1e-3);
                EXPECT_NEAR(polarOf(cap[3]).theta, pole, 1e-3);
                EXPECT_NEAR(cap[2].y, radius, 1e-5);
                EXPECT_FLOAT_EQ(cap[0].t, 1 / n);
                EXPECT_FLOAT_EQ(cap[1].t, 1 / n);
                EXPECT_EQ(cap[2].t, 0);
                EXPECT_EQ(cap[3].t, 0);
                EXPECT_FLOAT_EQ(cap[0].s, q / n);
                EXPECT_FLOAT_EQ(cap[1].s, (q + 1) / n);
                EXPECT_FLOAT_EQ(cap[2].s, (q + 1) / n);
                EXPECT_FLOAT_EQ(cap[3].s, q / n);
                EXPECT_EQ(cap[3].a, 1);
            }
        } else {
            EXPECT_LT(polarOf(v[3]).theta, 1.49f);
        }
        if (c.southCap) {
            for (size_t q = 0; q < columns; ++q) {
                const GlobeTileVertex* cap = &v[v.size() - columns * 4 + q * 4];
                EXPECT_NEAR(polarOf(cap[0]).theta, -pole, 1e-3);
                EXPECT_NEAR(polarOf(cap[1]).theta, -pole, 1e-3);
                EXPECT_NEAR(cap[0].y, -radius, 1e-5);
                EXPECT_NEAR(polarOf(cap[2]).theta, latitudeForTileY(c.z, float(c.y + 1)), 1e-5);
                EXPECT_NEAR(polarOf(cap[3]).theta, latitudeForTileY(c.z, float(c.y + 1)), 1e-5);
                EXPECT_FLOAT_EQ(cap[0].t, 1);
                EXPECT_FLOAT_EQ(cap[1].t, 1);
                EXPECT_FLOAT_EQ(cap[2].t, (n - 1) / n);
                EXPECT_FLOAT_EQ(cap[3].t, (n - 1) / n);
                EXPECT_FLOAT_EQ(cap[1].s, (q + 1) / n);
            }
        } else {
            EXPECT_GT(polarOf(v.back()).theta, -1.49f);
        }
    }
}

TEST_F(OSMQuadTreeNodeTest, SouthCapFollowsTheLastRowDrawn)
{
    host.camera.setIntersects(true);
    // A zoom 1 node of the last row with the range ending at zoom 3 row 5:
    // its grid rows 0 … 23 are drawn and the cap closes below row 23.
    LoneNode lone(host, 0, 1, 1, 3, 0, 3, 4, 5);
    const std::vector<GlobeTileVertex>& v = lone.draw()[0].vertices;
    ASSERT_EQ(v.size(), size_t(32 * (16 + 1) * 4));
    const GlobeTileVertex* cap = &v[v.size() - 4];
    EXPECT_NEAR(polarOf(cap[0]).theta, -kPi / 2, 1e-3);
    EXPECT_NEAR(polarOf(cap[3]).theta, latitudeForTileY(3, 6), 1e-5);
    // The mirrored strip of that row: its upper texture row at the edge.
    EXPECT_FLOAT_EQ(cap[3].t, 15 / 32.0f);
    EXPECT_FLOAT_EQ(cap[0].t, 16 / 32.0f);
}

// The meridian case drawn: the zoom 1 node of columns 4 to 7 draws only the
// cells of zoom 3 columns 6 and 7, the one of columns 0 to 3 only 0 and 1.
TEST_F(OSMQuadTreeNodeTest, DrawingAcrossTheMeridian)
{
    host.camera.setIntersects(true);
    const struct {
        int x;
        double west, east; // degrees
    } cases[] = {{1, 90, 180}, {0, -180, -90}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        LoneNode lone(host, c.x, 0, 1, 3, 6, 1, 3, 3);
        const std::vector<DrawCall> calls = lone.draw();
        ASSERT_EQ(calls.size(), 1u);
        double west = 360;
        double east = -360;
        for (const GlobeTileVertex& v : calls[0].vertices) {
            double phi = degrees(polarOf(v).phi);
            // The meridian itself, on the side of the node.
            if (c.x == 1 && phi < -179.99) phi += 360;
            if (c.x == 0 && phi > 179.99) phi -= 360;
            west = std::min(west, phi);
            east = std::max(east, phi);
        }
        EXPECT_NEAR(west, c.west, 1e-3);
        EXPECT_NEAR(east, c.east, 1e-3);
        EXPECT_EQ(calls[0].vertices.size(), size_t(16 * 8 * 4));
    }
}

// A node whose corners all face away from the camera is not drawn while the
// view's corners are off the globe (intersects false); its children still
// draw. The camera looks at longitude −45°, latitude −20°: the zoom 2 tile
// (1, 0) (longitudes −90° to 0°, the northernmost row) faces away at all four
// corners, its child (3, 1, 3) does not.
TEST_F(OSMQuadTreeNodeTest, ANodeFacingAwayIsNotDrawnWithoutIntersects)
{
    host.camera.setXRot(45);
    host.camera.setYRot(20);
    const PolarLocation eye = cartesianToPolar(viewToWorldDirection({0, 0, 1}, 45, 20));
    ASSERT_NEAR(degrees(eye.phi), -45, 1e-3);
    ASSERT_NEAR(degrees(eye.theta), -20, 1e-3);

    for (int i = 0; i < 4; ++i) frame(2, 1, 1, 0, 0);
    // One frame at zoom 3: the new tile fades in, so every node on its way
    // still draws.
    frame(3, 3, 3, 1, 1);
    const OSMQuadTreeNode* away = find(root, 1, 0, 2);
    const OSMQuadTreeNode* facing = find(root, 3, 1, 3);
    ASSERT_TRUE(away && facing);
    EXPECT_TRUE(away->isHidden());
    EXPECT_FALSE(facing->isHidden());
    EXPECT_FALSE(root.isHidden());
    ASSERT_TRUE(away->needsDrawing() && away->textureLoaded());

    const auto drawnKeys = [&] {
        QStringList keys;
        QHash<unsigned, QString> byTexture;
        collect(root, [&](const OSMQuadTreeNode& node) {
            if (node.texture()) byTexture.insert(node.texture()->glName(), keyOf(node));
        });
        for (const DrawCall& call : draw()) keys << byTexture.value(call.texture);
        return keys;
    };
    host.camera.setIntersects(false);
    EXPECT_EQ(drawnKeys(), QStringList{"3;1;3"});
    host.camera.setIntersects(true);
    EXPECT_EQ(drawnKeys(), (QStringList{"1;0;2", "3;1;3"}));
}

TEST_F(OSMQuadTreeNodeTest, IsHiddenOnlyWhenAllFourCornersFaceAway)
{
    const struct {
        const char* name;
        float xRot, yRot;
        int x, y, z;
        bool hidden;
    } cases[] = {
        {"facing the camera", 0, 0, 4, 3, 3, false},
        {"on the far side", 0, 0, 0, 3, 3, true},
        {"half turned away", 0, 0, 2, 3, 3, false},
        {"far side seen from longitude 120°", -120, 0, 1, 1, 2, true},
        {"zoom 1 tiles always hold a corner facing the camera", 0, 60, 1, 0, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.camera.setXRot(c.xRot);
        host.camera.setYRot(c.yRot);
        OSMQuadTreeNode node(c.x, c.y, c.z, c.z, 0, 0, 0, 0, &root, &host);
        EXPECT_EQ(node.isHidden(), c.hidden);
    }
}

TEST_F(OSMQuadTreeNodeTest, NothingIsDrawnWithoutTextureOrNeed)
{
    host.camera.setIntersects(true);
    LoneNode lone(host, 4, 3, 3, 3, 4, 4, 3, 3);
    lone.node.setTextureLoaded(false);
    EXPECT_TRUE(lone.draw().empty());
    lone.node.setTextureLoaded(true);
    EXPECT_EQ(lone.draw().size(), 1u);
    // Out of the range: no cells, so no call at all.
    OSMQuadTreeNode outside(0, 0, 3, 3, 4, 4, 3, 3, &root, &host);
    outside.isFullyOpaqueAndUpdate(1);
    ASSERT_TRUE(outside.textureLoaded());
    RecordingSink sink;
    outside.drawNode(sink);
    EXPECT_TRUE(sink.calls.empty());
}

TEST_F(OSMQuadTreeNodeTest, AWarmFrameReusesItsVertexBuffer)
{
    host.camera.setIntersects(true);
    for (int i = 0; i < 5; ++i) wholeWorld(2);
    struct CountingSink : OSMTileQuadSink {
        void drawTileQuads(const OSMTileTexture&, const GlobeTileVertex* vertices, int count) override
        {
            buffers.insert(vertices);
            total += count;
        }
        QSet<const GlobeTileVertex*> buffers;
        int total = 0;
    };
    CountingSink first;
    root.drawNode(first);
    CountingSink second;
    root.drawNode(second);
    // Sixteen tiles of 16 × 16 cells, the top and bottom four with a cap row.
    EXPECT_EQ(first.total, (16 * 16 * 16 + 8 * 16) * 4);
    // One buffer, the same in every frame once it is large enough.
    CountingSink third;
    root.drawNode(third);
    EXPECT_EQ(second.buffers.size(), 1);
    EXPECT_EQ(third.buffers, second.buffers);
    EXPECT_EQ(third.total, first.total);
}

} // namespace OSMQuadTreeNodeTestFile
