#pragma once

#include <QList>
#include <QRectF>
#include <QtGlobal>

// A tidy layout of a rooted tree of boxes of varying sizes, in linear time
// (Walker's rules with Buchheim's threads and shifts):
// - siblings keep their order, at least siblingGap apart (subtreeGap between
//   boxes of different parents, or of different sibling groups of one parent);
// - a parent is centred over its first and last child;
// - no two boxes of a generation overlap, and a subtree is pushed only as far
//   as its outline needs;
// - every generation has a row of its own; the tallest box of a generation
//   sets the row's height and rows are levelGap apart. Boxes sit on the row's
//   edge that faces the root, so the lines to them start level.
//
// Coordinates are the charts' object space (y up). Direction Down puts the
// root's row at the top (its top edge at y = 0, later generations below, as
// descendants are drawn); Up puts it at the bottom (its bottom edge at
// y = 0, later generations above, as ancestors are drawn). The root is
// centred on x = 0.
//
// Right and Left lay the tree on its side: each generation is a column, the
// widest box of a generation sets its width, columns are levelGap apart, and
// siblings stack from the top down (the first child highest). Right puts the
// root's column at the left (its left edge at x = 0, later generations to
// the right); Left at the right (its right edge at x = 0). Boxes sit on the
// column's edge facing the root; the root is centred on y = 0. For these,
// rowTop() and rowBottom() answer the column's right and left edges (x).
class TidyTreeLayout {
public:
    enum class Direction { Down, Up, Right, Left };

    struct Options {
        qreal siblingGap = 16;
        qreal subtreeGap = 32;
        qreal levelGap = 48;
        Direction direction = Direction::Down;
    };

    TidyTreeLayout() = default;
    explicit TidyTreeLayout(const Options& options) : options_(options) {}

    const Options& options() const { return options_; }
    void setOptions(const Options& options) { options_ = options; }

    // Adds a box and answers its index. The first box is the root (parent
    // -1); every later one names an earlier box as its parent and becomes its
    // last child. siblingGroup separates children of one parent into groups
    // (a person's children by family) that keep subtreeGap between them. A
    // parent that is not an earlier box makes the box a child of the root.
    int addNode(qreal width, qreal height, int parent = -1, int siblingGroup = 0);
    int nodeCount() const { return int(nodes_.size()); }
    void reserve(int count) { nodes_.reserve(count); }
    void clear() { nodes_.clear(); rowTops_.clear(); rowHeights_.clear(); }

    // Places every box; frames are valid afterwards until the next addNode.
    void layout();

    // The box's frame (x, y = its bottom left corner; y up).
    QRectF frameOfNode(int index) const;
    int parentOfNode(int index) const { return nodes_[index].parent; }
    int depthOfNode(int index) const { return nodes_[index].depth; }
    QList<int> childrenOfNode(int index) const;
    // A row's edges (y up): top() > bottom() in value. Rows count from the root's (0).
    int rowCount() const { return int(rowHeights_.size()); }
    qreal rowTop(int row) const { return rowTops_[row]; }
    qreal rowBottom(int row) const { return rowTops_[row] - rowHeights_[row]; }

private:
    // A node's width runs along its row and its height across rows: for the
    // sideways directions they are the box's height and width.
    struct Node {
        qreal width = 0;
        qreal height = 0;
        int parent = -1;
        int group = 0;
        int depth = 0;
        int firstChild = -1;
        int lastChild = -1;
        int nextSibling = -1;
        int previousSibling = -1;
        int number = 0; // 1-based position among its siblings
        // Layout state (Buchheim et al.).
        qreal prelim = 0;
        qreal mod = 0;
        qreal change = 0;
        qreal shift = 0;
        int thread = -1;
        int ancestor = -1;
        qreal x = 0; // centre
        qreal y = 0; // bottom
    };

    qreal distance(int left, int right) const;
    int nextLeft(int v) const;
    int nextRight(int v) const;
    void firstWalk(int v);
    int apportion(int v, int defaultAncestor);
    void moveSubtree(int wm, int wp, qreal shift);
    void executeShifts(int v);
    void placeRows();
    bool horizontal() const { return options_.direction == Direction::Right || options_.direction == Direction::Left; }

    Options options_;
    QList<Node> nodes_;
    QList<qreal> rowTops_;
    QList<qreal> rowHeights_;
};
