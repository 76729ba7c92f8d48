#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMQuadTreeNode.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeCamera.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMTileCache.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace OSMQuadTreeNodeDrawing {

constexpr double kPi = 3.141592653589793;
// Seconds⁻¹ of the fades: a full fade in or out takes 0.2 s.
constexpr double kFadeRate = 5.0;

// The quads of one node are gathered here and handed to the sink before its
// children draw, so one buffer serves the whole tree; it keeps its capacity,
// and a warm frame allocates nothing. Main thread only.
std::vector<GlobeTileVertex>& scratchVertices()
{
    static std::vector<GlobeTileVertex> vertices;
    return vertices;
}

// One grid line of a node: a vertex per column edge, shared by the rows above
// and below it.
std::vector<GlobeTileVertex>& scratchLine(int which)
{
    static std::vector<GlobeTileVertex> lines[2];
    return lines[which];
}

struct ColumnEdge {
    float sinLon = 0;
    float cosLon = 0;
    float u = 0;
};

std::vector<ColumnEdge>& scratchColumns()
{
    static std::vector<ColumnEdge> columns;
    return columns;
}

// What every vertex of one node shares.
struct NodeShading {
    float radius = 0;
    CartesianPoint sun;
    float alpha = 0;
};

// A vertex on the sphere at the latitude of (sinLat, cosLat) and the
// longitude of edge: polarToCartesian's arithmetic, with the sines taken once
// per row and column instead of once per vertex.
GlobeTileVertex sphereVertex(const NodeShading& shading, float sinLat, float cosLat, const ColumnEdge& edge, float t)
{
    GlobeTileVertex v;
    const float rCos = shading.radius * cosLat;
    v.x = rCos * edge.sinLon;
    v.y = shading.radius * sinLat;
    v.z = rCos * edge.cosLon;
    v.s = edge.u;
    v.t = t;
    const GlobeVertexColor color = vertexColorForNormal({v.x, v.y, v.z}, shading.sun, shading.radius);
    v.r = color.red;
    v.g = color.green;
    v.b = color.blue;
    v.a = shading.alpha;
    return v;
}

// The same vertex with another texture row (the caps mirror their cell's
// texture strip).
GlobeTileVertex withT(GlobeTileVertex v, float t)
{
    v.t = t;
    return v;
}

// Slot i holds child (2x + i % 2, 2y + i / 2): top-left, top-right,
// bottom-left, bottom-right.
int childX(int x, int slot)
{
    return 2 * x + (slot & 1);
}
int childY(int y, int slot)
{
    return 2 * y + (slot >> 1);
}

} // namespace OSMQuadTreeNodeDrawing

using OSMQuadTreeNodeDrawing::childX;
using OSMQuadTreeNodeDrawing::childY;

OSMQuadTreeNode::OSMQuadTreeNode(int x, int y, int z, int targetZoomLevel, int minX, int maxX, int minY, int maxY,
                                 OSMQuadTreeNode* parentNode, OSMQuadTreeHost* openGLMapView)
    : nodeX_(x)
    , nodeY_(y)
    , nodeZ_(z)
    , targetZoomLevel_(targetZoomLevel)
    , minX_(minX)
    , maxX_(maxX)
    , minY_(minY)
    , maxY_(maxY)
    , parentNode_(parentNode)
    , view_(openGLMapView)
{
}

OSMQuadTreeNode::~OSMQuadTreeNode()
{
    // The entry stays in the cache for the next node that wants the tile.
    if (tileCacheObject_) tileCacheObject_->setNode(nullptr);
    tileCacheObject_ = nullptr;
}

int OSMQuadTreeNode::childCount() const
{
    int count = 0;
    for (const auto& child : children_)
        if (child) ++count;
    return count;
}

int OSMQuadTreeNode::subtreeNodeCount() const
{
    int count = 1;
    for (const auto& child : children_)
        if (child) count += child->subtreeNodeCount();
    return count;
}

void OSMQuadTreeNode::buildQuadTree()
{
    if (nodeZ_ == targetZoomLevel_) return;
    for (int slot = 0; slot < 4; ++slot) {
        const int x = childX(nodeX_, slot);
        const int y = childY(nodeY_, slot);
        if (!nodeIntersectsTileRange(x, y, nodeZ_ + 1, targetZoomLevel_, minX_, maxX_, minY_, maxY_)) continue;
        children_[slot] = std::make_unique<OSMQuadTreeNode>(x, y, nodeZ_ + 1, targetZoomLevel_, minX_, maxX_, minY_,
                                                            maxY_, this, view_);
        children_[slot]->buildQuadTree();
    }
}

void OSMQuadTreeNode::updateNodeToTargetZoomLevel(int targetZoomLevel, int minX, int maxX, int minY, int maxY)
{
    targetZoomLevel_ = targetZoomLevel;
    minX_ = minX;
    maxX_ = maxX;
    minY_ = minY;
    maxY_ = maxY;

    // At the target level children left from a deeper zoom go once they have
    // faded out.
    if (nodeZ_ == targetZoomLevel_)
        for (auto& child : children_)
            if (child && child->alpha_ == 0) child.reset();

    for (int slot = 0; slot < 4; ++slot) {
        std::unique_ptr<OSMQuadTreeNode>& child = children_[slot];
        const int x = childX(nodeX_, slot);
        const int y = childY(nodeY_, slot);
        if (!child) {
            if (nodeZ_ < targetZoomLevel_
                && nodeIntersectsTileRange(x, y, nodeZ_ + 1, targetZoomLevel_, minX_, maxX_, minY_, maxY_)) {
                child = std::make_unique<OSMQuadTreeNode>(x, y, nodeZ_ + 1, targetZoomLevel_, minX_, maxX_, minY_,
                                                          maxY_, this, view_);
                child->buildQuadTree();
            }
        } else if (nodeZ_ < targetZoomLevel_) {
            if (nodeIntersectsTileRange(x, y, nodeZ_ + 1, targetZoomLevel_, minX_, maxX_, minY_, maxY_))
                child->updateNodeToTargetZoomLevel(targetZoomLevel_, minX_, maxX_, minY_, maxY_);
            else
                child.reset();
        } else if (child->alpha_ != 0) {
            // Below the target after zooming out: kept while it fades.
            child->updateNodeToTargetZoomLevel(targetZoomLevel_, minX_, maxX_, minY_, maxY_);
        } else {
            child.reset();
        }
    }
}

bool OSMQuadTreeNode::isFullyOpaqueAndUpdate(double dt)
{
    // Every child is asked (each one fades and requests its tile), no short cut.
    int childrenCount = 0;
    int opaqueChildren = 0;
    for (auto& child : children_) {
        if (!child) continue;
        ++childrenCount;
        if (child->isFullyOpaqueAndUpdate(dt)) ++opaqueChildren;
    }
    const bool covered = childrenCount > 0 && opaqueChildren == childrenCount;

    if (covered && nodeZ_ <= targetZoomLevel_) {
        // The children show everything of this node's area.
        needsDrawing_ = false;
        alpha_ = 0;
        targetAlpha_ = 0;
    } else {
        needsDrawing_ = true;
        if (!tileCacheObject_) view_->connectTileCacheObjectToNode(*this);
        // Keeps the tiles on screen the recently used ones, so the cache
        // evicts tiles out of sight rather than one that is drawn.
        if (tileCacheObject_) view_->tileCacheObjectInUse(*tileCacheObject_);
        if (nodeZ_ < targetZoomLevel_) {
            if (textureLoaded_) alpha_ = 1;
            targetAlpha_ = 1;
        } else if (nodeZ_ == targetZoomLevel_) {
            // Opaque at once over children fading out; a node without
            // children fades in.
            if (textureLoaded_ && childrenCount > 0) alpha_ = 1;
            targetAlpha_ = 1;
        } else {
            targetAlpha_ = 0;
        }
    }

    const float step = static_cast<float>(OSMQuadTreeNodeDrawing::kFadeRate * dt);
    if (targetAlpha_ - alpha_ > 0)
        alpha_ = std::min(alpha_ + step, 1.0f);
    else if (targetAlpha_ - alpha_ < 0)
        alpha_ = std::max(alpha_ - step, 0.0f);

    return covered || (alpha_ == 1 && textureLoaded_);
}

bool OSMQuadTreeNode::isHidden() const
{
    if (!parentNode_) return false;
    const GlobeCamera& camera = view_->quadTreeCamera();
    const CartesianPoint towardsCamera = viewToWorldDirection({0, 0, 1}, camera.xRot(), camera.yRot());
    const double width = 2.0 * OSMQuadTreeNodeDrawing::kPi / std::ldexp(1.0, nodeZ_);
    const float west = static_cast<float>(nodeX_ * width - OSMQuadTreeNodeDrawing::kPi);
    const float east = static_cast<float>(nodeX_ * width + width - OSMQuadTreeNodeDrawing::kPi);
    const float north = latitudeForTileY(nodeZ_, static_cast<float>(nodeY_));
    const float south = latitudeForTileY(nodeZ_, static_cast<float>(nodeY_ + 1));
    const PolarLocation corners[4] = {{1, west, north}, {1, east, north}, {1, west, south}, {1, east, south}};
    for (const PolarLocation& corner : corners)
        if (dotProduct(towardsCamera, polarToCartesian(corner)) >= 0) return false;
    return true;
}

OSMQuadTreeNode::GridRange OSMQuadTreeNode::gridRange() const
{
    using std::int64_t;
    const int gridZoomLevel = view_->quadTreeCamera().gridZoomLevel();
    GridRange range;
    // A node left over from a deeper zoom may lie below the grid's level: one
    // quad for it then.
    range.n = int(int64_t(1) << std::max(gridZoomLevel - nodeZ_, 0));
    // Target tiles per side of the node (below 1 for nodes deeper than the
    // target) and quads per target tile.
    const double s = std::ldexp(1.0, targetZoomLevel_ - nodeZ_);
    const int64_t g = int64_t(1) << std::max(gridZoomLevel - targetZoomLevel_, 0);
    const int64_t x0 = static_cast<int64_t>(std::floor(nodeX_ * s));
    const int64_t y0 = static_cast<int64_t>(std::floor(nodeY_ * s));
    const int64_t n = range.n;
    const auto clip = [n](int64_t value) { return int(std::clamp<int64_t>(value, 0, n)); };

    range.r0 = clip((minY_ - y0) * g);
    range.r1 = clip((maxY_ - y0 + 1) * g);
    if (minX_ <= maxX_) {
        range.spans[0] = {clip((minX_ - x0) * g), clip((maxX_ - x0 + 1) * g)};
    } else {
        // The range crosses the 180-degree meridian: its western part runs
        // from column 0 to maxX, its eastern part from minX to the last
        // column. A node inside one part draws that part's columns; a node
        // holding both (an inner node wider than the gap) draws both spans.
        const std::pair<int, int> west{0, clip((maxX_ - x0 + 1) * g)};
        const std::pair<int, int> east{clip((minX_ - x0) * g), int(n)};
        if (west.first >= west.second)
            range.spans[0] = east;
        else if (east.first >= east.second)
            range.spans[0] = west;
        else if (east.first <= west.second)
            range.spans[0] = {0, int(n)};
        else
            range.spans = {west, east};
    }
    return range;
}

void OSMQuadTreeNode::drawNode(OSMTileQuadSink& sink)
{
    const GlobeCamera& camera = view_->quadTreeCamera();
    if (needsDrawing_ && textureLoaded_ && texture_ && (camera.intersects() || !isHidden())) {
        std::vector<GlobeTileVertex>& vertices = OSMQuadTreeNodeDrawing::scratchVertices();
        vertices.clear();
        appendQuads(vertices);
        if (!vertices.empty()) sink.drawTileQuads(*texture_, vertices.data(), int(vertices.size()));
    }
    for (auto& child : children_)
        if (child) child->drawNode(sink);
}

void OSMQuadTreeNode::appendQuads(std::vector<GlobeTileVertex>& vertices) const
{
    using namespace OSMQuadTreeNodeDrawing;
    const GridRange range = gridRange();
    if (range.r0 >= range.r1) return;
    const int n = range.n;
    const OSMQuadTreeHost& host = *view_;
    const NodeShading shading{host.quadTreeCamera().earthRadius(), host.sunDirectionCart(), alpha_};
    const double tileWidth = 2.0 * kPi / std::ldexp(1.0, nodeZ_);
    const double west = nodeX_ * tileWidth - kPi;
    const double delta = tileWidth / n;
    const bool northCap = nodeY_ == 0 && range.r0 == 0;
    const bool southCap = std::int64_t(nodeY_) == (std::int64_t(1) << nodeZ_) - 1;

    for (const auto& [c0, c1] : range.spans) {
        if (c0 >= c1) continue;
        // The column edges c0 … c1 of this span.
        std::vector<ColumnEdge>& columns = scratchColumns();
        columns.resize(size_t(c1 - c0 + 1));
        for (int c = c0; c <= c1; ++c) {
            const float longitude = static_cast<float>(west + c * delta);
            columns[size_t(c - c0)] = {std::sin(longitude), std::cos(longitude), float(c) / float(n)};
        }
        const auto gridLine = [&](std::vector<GlobeTileVertex>& line, int row) {
            const float latitude = latitudeForTileY(nodeZ_, float(nodeY_) + float(row) / float(n));
            const float sinLat = std::sin(latitude);
            const float cosLat = std::cos(latitude);
            const float t = float(row) / float(n);
            line.resize(columns.size());
            for (size_t i = 0; i < columns.size(); ++i) line[i] = sphereVertex(shading, sinLat, cosLat, columns[i], t);
        };
        const auto poleLine = [&](std::vector<GlobeTileVertex>& line, float latitude) {
            line.resize(columns.size());
            for (size_t i = 0; i < columns.size(); ++i)
                line[i] = sphereVertex(shading, std::sin(latitude), std::cos(latitude), columns[i], 0);
        };

        std::vector<GlobeTileVertex>* north = &scratchLine(0);
        std::vector<GlobeTileVertex>* south = &scratchLine(1);
        const size_t quadsPerRow = size_t(c1 - c0);
        vertices.reserve(vertices.size() + 4 * quadsPerRow * size_t(range.r1 - range.r0 + 2));

        gridLine(*north, range.r0);
        if (northCap) {
            // A cell's texture strip mirrored up to the pole: its north edge
            // takes the strip's lower texture row, the pole its upper one.
            std::vector<GlobeTileVertex>& pole = *south;
            poleLine(pole, static_cast<float>(kPi / 2));
            const float t1 = 1.0f / float(n);
            for (size_t i = 0; i < quadsPerRow; ++i) {
                vertices.push_back(withT((*north)[i], t1));
                vertices.push_back(withT((*north)[i + 1], t1));
                vertices.push_back(withT(pole[i + 1], 0));
                vertices.push_back(withT(pole[i], 0));
            }
        }
        for (int r = range.r0; r < range.r1; ++r) {
            gridLine(*south, r + 1);
            for (size_t i = 0; i < quadsPerRow; ++i) {
                vertices.push_back((*south)[i]);
                vertices.push_back((*south)[i + 1]);
                vertices.push_back((*north)[i + 1]);
                vertices.push_back((*north)[i]);
            }
            std::swap(north, south);
        }
        if (southCap) {
            // Below the last row drawn, down to the south pole; *north now
            // holds that row's southern edge.
            const float t0 = float(range.r1 - 1) / float(n);
            const float t1 = float(range.r1) / float(n);
            std::vector<GlobeTileVertex>& pole = *south;
            poleLine(pole, static_cast<float>(-kPi / 2));
            for (size_t i = 0; i < quadsPerRow; ++i) {
                vertices.push_back(withT(pole[i], t1));
                vertices.push_back(withT(pole[i + 1], t1));
                vertices.push_back(withT((*north)[i + 1], t0));
                vertices.push_back(withT((*north)[i], t0));
            }
        }
    }
}
