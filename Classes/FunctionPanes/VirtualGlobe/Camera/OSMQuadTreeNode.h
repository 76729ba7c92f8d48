#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeGeometry.h"

#include <array>
#include <memory>
#include <utility>
#include <vector>

class GlobeCamera;
class OSMQuadTreeNode;
class OSMTileCacheObject;
class OSMTileTexture;

// One vertex of a tile quad (t = 0 is the tile's northern edge; the colour
// is the day and night shading with the node's fade as alpha).
using GlobeTileVertex = GlobeVertex;

// Receives the quads a node draws: vertexCount / 4 quads, four vertices
// each in drawing order, all with the node's texture.
class OSMTileQuadSink {
public:
    virtual ~OSMTileQuadSink() = default;
    virtual void drawTileQuads(const OSMTileTexture& texture, const GlobeTileVertex* vertices, int vertexCount) = 0;
};

// What the quadtree needs of its globe: the camera (xRot, yRot, intersects,
// earthRadius, gridZoomLevel), the sun, and the tile cache. The globe view
// implements it; tests give a small one.
class OSMQuadTreeHost {
public:
    virtual ~OSMQuadTreeHost() = default;
    virtual const GlobeCamera& quadTreeCamera() const = 0;
    // Unit vector towards the sun in model space.
    virtual CartesianPoint sunDirectionCart() const = 0;
    // Gives the node its cached tile or starts loading it (the tile loading
    // controller's connectTileCacheObjectToNode).
    virtual void connectTileCacheObjectToNode(OSMQuadTreeNode& node) = 0;
    // The node's entry is drawn in this frame: the cache keeps it as recently
    // used, so tiles on screen are not the ones evicted.
    virtual void tileCacheObjectInUse(OSMTileCacheObject& entry) = 0;
};

// A node of the globe's tile quadtree: tile (nodeX, nodeY) of zoom level
// nodeZ, the zoom level the tree grows towards and the inclusive tile range
// (at that level) the view wants; minX above maxX crosses the 180-degree
// meridian. The root is tile (0, 0, 0). A node owns its children; it and its
// cache entry point at each other without owning (the cache owns entries).
// Main thread only, no OpenGL: drawing hands quads to a sink.
class OSMQuadTreeNode {
public:
    OSMQuadTreeNode(int x, int y, int z, int targetZoomLevel, int minX, int maxX, int minY, int maxY,
                    OSMQuadTreeNode* parentNode, OSMQuadTreeHost* openGLMapView);
    // Clears its entry's node reference (the entry stays in the cache).
    ~OSMQuadTreeNode();
    OSMQuadTreeNode(const OSMQuadTreeNode&) = delete;
    OSMQuadTreeNode& operator=(const OSMQuadTreeNode&) = delete;

    int nodeX() const { return nodeX_; }
    int nodeY() const { return nodeY_; }
    int nodeZ() const { return nodeZ_; }
    int targetZoomLevel() const { return targetZoomLevel_; }
    int minX() const { return minX_; }
    int maxX() const { return maxX_; }
    int minY() const { return minY_; }
    int maxY() const { return maxY_; }
    OSMQuadTreeNode* parentNode() const { return parentNode_; }
    OSMQuadTreeHost* openGLMapView() const { return view_; }

    // Children (2x, 2y), (2x + 1, 2y), (2x, 2y + 1), (2x + 1, 2y + 1) at
    // nodeZ + 1; the top pair lies to the north. Null where none.
    OSMQuadTreeNode* topLeftNode() const { return children_[0].get(); }
    OSMQuadTreeNode* topRightNode() const { return children_[1].get(); }
    OSMQuadTreeNode* bottomLeftNode() const { return children_[2].get(); }
    OSMQuadTreeNode* bottomRightNode() const { return children_[3].get(); }
    int childCount() const;
    // The nodes of the subtree, this one included.
    int subtreeNodeCount() const;

    // Grows the subtree towards the target zoom inside the range.
    void buildQuadTree();
    // Once per frame on the root: the new target zoom and range; grows what
    // entered the range and drops what left it or has faded out.
    void updateNodeToTargetZoomLevel(int targetZoomLevel, int minX, int maxX, int minY, int maxY);
    // Once per frame on the root, dt seconds after the last: asks the
    // children, requests the tiles of nodes that would be drawn (and reports
    // their entries as in use), fades, and answers whether the node's area is
    // covered by opaque loaded tiles.
    bool isFullyOpaqueAndUpdate(double dt);
    // Whether all four corners of the tile face away from the camera (never
    // for the root).
    bool isHidden() const;
    // Hands the node's quads (when it draws itself: it needs drawing, its
    // texture is loaded, and intersects is true or it is not hidden) in one
    // call, and then its children's, top-left, top-right, bottom-left,
    // bottom-right, to the sink.
    void drawNode(OSMTileQuadSink& sink);

    // The cells of the node's grid it draws: n × n quads cover the tile
    // (n = 2^(gridZoomLevel − nodeZ), at least 1); rows r0 ≤ r < r1 and the
    // columns of up to two spans [first, second) lie in the tile range. A
    // range crossing the meridian gives the node one span on either side of
    // it when the node holds both; otherwise the second span is empty (and
    // an empty first span means nothing to draw).
    struct GridRange {
        int n = 1;
        int r0 = 0;
        int r1 = 0;
        std::array<std::pair<int, int>, 2> spans{};
    };
    GridRange gridRange() const;
    // Appends the node's quads (grid cells in the range, row by row from the
    // north, and the polar caps of the first and last tile rows) to vertices.
    void appendQuads(std::vector<GlobeTileVertex>& vertices) const;

    OSMTileCacheObject* tileCacheObject() const { return tileCacheObject_; }
    void setTileCacheObject(OSMTileCacheObject* entry) { tileCacheObject_ = entry; }
    // The tile's texture (owned by the cache entry), null until uploaded.
    const OSMTileTexture* texture() const { return texture_; }
    void setTexture(const OSMTileTexture* texture) { texture_ = texture; }
    bool textureLoaded() const { return textureLoaded_; }
    void setTextureLoaded(bool loaded) { textureLoaded_ = loaded; }
    float alpha() const { return alpha_; }
    void setAlpha(float alpha) { alpha_ = alpha; }
    float targetAlpha() const { return targetAlpha_; }
    void setTargetAlpha(float alpha) { targetAlpha_ = alpha; }
    bool needsDrawing() const { return needsDrawing_; }

private:
    int nodeX_;
    int nodeY_;
    int nodeZ_;
    int targetZoomLevel_;
    int minX_;
    int maxX_;
    int minY_;
    int maxY_;
    OSMQuadTreeNode* parentNode_;
    OSMQuadTreeHost* view_;
    std::array<std::unique_ptr<OSMQuadTreeNode>, 4> children_;
    OSMTileCacheObject* tileCacheObject_ = nullptr;
    const OSMTileTexture* texture_ = nullptr;
    bool textureLoaded_ = false;
    float alpha_ = 0;
    float targetAlpha_ = 0;
    bool needsDrawing_ = false;
};
