#include "Classes/FunctionPanes/VirtualGlobe/OSMQuadTreeNode.h"

OSMQuadTreeNode::OSMQuadTreeNode(int tileX, int tileY, int zoom, int targetZoom, int xMin, int xMax, int yMin,
                                 int yMax, OSMQuadTreeNode* parent, OSMOpenGLView* view)
    : tileX_(tileX)
    , tileY_(tileY)
    , zoom_(zoom)
    , targetZoom_(targetZoom)
    , xMin_(xMin)
    , xMax_(xMax)
    , yMin_(yMin)
    , yMax_(yMax)
    , parent_(parent)
    , view_(view)
{
}

void OSMQuadTreeNode::buildQuadTree()
{
    // Without tiles there is nothing to refine: the root stays a leaf.
}
