#pragma once

class OSMOpenGLView;

// A node of the globe's tile quadtree: the tile (tileX, tileY) of zoom level
// zoom, the zoom level it refines towards and the range of tiles below it
// that the view wants. The root is tile (0, 0, 0). Until the tiles come,
// the tree is the root alone: buildQuadTree makes no children and the node
// holds no tile picture.
class OSMQuadTreeNode {
public:
    OSMQuadTreeNode(int tileX, int tileY, int zoom, int targetZoom, int xMin, int xMax, int yMin, int yMax,
                    OSMQuadTreeNode* parent, OSMOpenGLView* view);
    OSMQuadTreeNode(const OSMQuadTreeNode&) = delete;
    OSMQuadTreeNode& operator=(const OSMQuadTreeNode&) = delete;

    int tileX() const { return tileX_; }
    int tileY() const { return tileY_; }
    int zoom() const { return zoom_; }
    int targetZoom() const { return targetZoom_; }
    int xMin() const { return xMin_; }
    int xMax() const { return xMax_; }
    int yMin() const { return yMin_; }
    int yMax() const { return yMax_; }
    OSMQuadTreeNode* parent() const { return parent_; }
    OSMOpenGLView* openGLView() const { return view_; }

    // Makes the children the target zoom and range ask for: none yet.
    void buildQuadTree();
    int childCount() const { return 0; }
    bool hasTexture() const { return false; }

private:
    int tileX_;
    int tileY_;
    int zoom_;
    int targetZoom_;
    int xMin_;
    int xMax_;
    int yMin_;
    int yMax_;
    OSMQuadTreeNode* parent_;
    OSMOpenGLView* view_;
};
