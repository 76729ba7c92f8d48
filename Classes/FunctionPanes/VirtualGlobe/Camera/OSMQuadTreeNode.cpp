#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMQuadTreeNode.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMTileCache.h"

// Placeholder bodies: the quadtree's rules replace them.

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
    if (tileCacheObject_) tileCacheObject_->setNode(nullptr);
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

void OSMQuadTreeNode::buildQuadTree() {}
void OSMQuadTreeNode::updateNodeToTargetZoomLevel(int, int, int, int, int) {}
bool OSMQuadTreeNode::isFullyOpaqueAndUpdate(double)
{
    return false;
}
bool OSMQuadTreeNode::isHidden() const
{
    return false;
}
void OSMQuadTreeNode::drawNode(OSMTileQuadSink&) {}
