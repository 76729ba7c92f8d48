#include "OrvantaCore/Charts/TidyTreeLayout.h"

#include <algorithm>

int TidyTreeLayout::addNode(qreal width, qreal height, int parent, int siblingGroup)
{
    Node node;
    if (horizontal()) std::swap(width, height);
    node.width = std::max<qreal>(0, width);
    node.height = std::max<qreal>(0, height);
    node.group = siblingGroup;
    const int index = int(nodes_.size());
    if (index > 0) {
        if (parent < 0 || parent >= index) parent = 0;
        Node& p = nodes_[parent];
        node.parent = parent;
        node.depth = p.depth + 1;
        node.previousSibling = p.lastChild;
        node.number = p.lastChild < 0 ? 1 : nodes_[p.lastChild].number + 1;
        if (p.lastChild >= 0)
            nodes_[p.lastChild].nextSibling = index;
        else
            p.firstChild = index;
        p.lastChild = index;
    } else {
        node.number = 1;
    }
    nodes_.append(node);
    return index;
}

QList<int> TidyTreeLayout::childrenOfNode(int index) const
{
    QList<int> children;
    for (int c = nodes_[index].firstChild; c >= 0; c = nodes_[c].nextSibling) children.append(c);
    return children;
}

QRectF TidyTreeLayout::frameOfNode(int index) const
{
    const Node& n = nodes_[index];
    // Sideways, the row coordinate is x and the position along the row runs
    // downwards, so the first child stands highest.
    if (horizontal()) return QRectF(n.y, -n.x - n.width / 2, n.height, n.width);
    return QRectF(n.x - n.width / 2, n.y, n.width, n.height);
}

qreal TidyTreeLayout::distance(int left, int right) const
{
    const Node& a = nodes_[left];
    const Node& b = nodes_[right];
    const bool siblings = a.parent == b.parent && a.group == b.group;
    return (a.width + b.width) / 2 + (siblings ? options_.siblingGap : options_.subtreeGap);
}

int TidyTreeLayout::nextLeft(int v) const
{
    return nodes_[v].firstChild >= 0 ? nodes_[v].firstChild : nodes_[v].thread;
}

int TidyTreeLayout::nextRight(int v) const
{
    return nodes_[v].lastChild >= 0 ? nodes_[v].lastChild : nodes_[v].thread;
}

void TidyTreeLayout::moveSubtree(int wm, int wp, qreal shift)
{
    const qreal subtrees = nodes_[wp].number - nodes_[wm].number;
    if (subtrees <= 0) return; // cannot happen for a true left ancestor; guards the division
    nodes_[wp].change -= shift / subtrees;
    nodes_[wp].shift += shift;
    nodes_[wm].change += shift / subtrees;
    nodes_[wp].prelim += shift;
    nodes_[wp].mod += shift;
}

void TidyTreeLayout::executeShifts(int v)
{
    qreal shift = 0;
    qreal change = 0;
    for (int w = nodes_[v].lastChild; w >= 0; w = nodes_[w].previousSibling) {
        Node& n = nodes_[w];
        n.prelim += shift;
        n.mod += shift;
        change += n.change;
        shift += n.shift + change;
    }
}

int TidyTreeLayout::apportion(int v, int defaultAncestor)
{
    const int w = nodes_[v].previousSibling;
    if (w < 0) return defaultAncestor;
    int vip = v;
    int vop = v;
    int vim = w;
    int vom = nodes_[nodes_[v].parent].firstChild;
    qreal sip = nodes_[vip].mod;
    qreal sop = nodes_[vop].mod;
    qreal sim = nodes_[vim].mod;
    qreal som = nodes_[vom].mod;
    while (nextRight(vim) >= 0 && nextLeft(vip) >= 0) {
        vim = nextRight(vim);
        vip = nextLeft(vip);
        vom = nextLeft(vom);
        vop = nextRight(vop);
        nodes_[vop].ancestor = v;
        const qreal shift = (nodes_[vim].prelim + sim) - (nodes_[vip].prelim + sip) + distance(vim, vip);
        if (shift > 0) {
            // The left subtree that vim belongs to, if it is a sibling of v.
            const int a = nodes_[vim].ancestor;
            const int leftAncestor = (a >= 0 && nodes_[a].parent == nodes_[v].parent) ? a : defaultAncestor;
            moveSubtree(leftAncestor, v, shift);
            sip += shift;
            sop += shift;
        }
        sim += nodes_[vim].mod;
        sip += nodes_[vip].mod;
        som += nodes_[vom].mod;
        sop += nodes_[vop].mod;
    }
    if (nextRight(vim) >= 0 && nextRight(vop) < 0) {
        nodes_[vop].thread = nextRight(vim);
        nodes_[vop].mod += sim - sop;
    }
    if (nextLeft(vip) >= 0 && nextLeft(vom) < 0) {
        nodes_[vom].thread = nextLeft(vip);
        nodes_[vom].mod += sip - som;
        defaultAncestor = v;
    }
    return defaultAncestor;
}

void TidyTreeLayout::firstWalk(int v)
{
    // Called in post-order: v's children are walked and apportioned, and its
    // elder siblings are walked and apportioned (so their prelims hold their
    // shifts).
    Node& node = nodes_[v];
    const int left = node.previousSibling;
    if (node.firstChild < 0) {
        node.prelim = left >= 0 ? nodes_[left].prelim + distance(left, v) : 0;
        return;
    }
    executeShifts(v);
    Node& n = nodes_[v];
    const qreal midpoint = (nodes_[n.firstChild].prelim + nodes_[n.lastChild].prelim) / 2;
    if (left >= 0) {
        n.prelim = nodes_[left].prelim + distance(left, v);
        n.mod = n.prelim - midpoint;
    } else {
        n.prelim = midpoint;
    }
}

void TidyTreeLayout::layout()
{
    const int count = int(nodes_.size());
    if (count == 0) return;
    for (Node& n : nodes_) {
        n.prelim = n.mod = n.change = n.shift = 0;
        n.thread = -1;
    }
    for (int i = 0; i < count; ++i) nodes_[i].ancestor = i;

    // The first walk in post-order, children left to right, without
    // recursion: a tree as deep as it is long needs no deep stack.
    QList<int> order;
    order.reserve(count);
    {
        QList<int> stack;
        stack.append(0);
        while (!stack.isEmpty()) {
            const int v = stack.takeLast();
            order.append(v);
            for (int c = nodes_[v].firstChild; c >= 0; c = nodes_[c].nextSibling) stack.append(c);
        }
        // order is a pre-order with children visited right to left; reversed,
        // it is a post-order visiting children left to right.
        std::reverse(order.begin(), order.end());
    }
    // Each parent's default ancestor while its children are apportioned.
    QList<int> defaultAncestors(count, -1);
    for (int v : order) {
        firstWalk(v);
        const int parent = nodes_[v].parent;
        if (parent < 0) continue;
        int& defaultAncestor = defaultAncestors[parent];
        if (defaultAncestor < 0) defaultAncestor = nodes_[parent].firstChild;
        defaultAncestor = apportion(v, defaultAncestor);
    }

    // Second walk (pre-order): x = prelim + the sum of the ancestors' mods.
    {
        QList<std::pair<int, qreal>> stack;
        stack.append({0, -nodes_[0].prelim});
        while (!stack.isEmpty()) {
            const auto [v, m] = stack.takeLast();
            Node& n = nodes_[v];
            n.x = n.prelim + m;
            for (int c = n.firstChild; c >= 0; c = nodes_[c].nextSibling) stack.append({c, m + n.mod});
        }
    }
    placeRows();
}

void TidyTreeLayout::placeRows()
{
    int rows = 0;
    for (const Node& n : nodes_) rows = std::max(rows, n.depth + 1);
    rowHeights_.fill(0, rows);
    rowTops_.fill(0, rows);
    for (const Node& n : nodes_) rowHeights_[n.depth] = std::max(rowHeights_[n.depth], n.height);

    // Left runs as Down and Right as Up, along x instead of y.
    const bool down = options_.direction == Direction::Down || options_.direction == Direction::Left;
    qreal edge = 0; // the top of the next row going down, the bottom going up
    for (int r = 0; r < rows; ++r) {
        if (down) {
            rowTops_[r] = edge;
            edge -= rowHeights_[r] + options_.levelGap;
        } else {
            rowTops_[r] = edge + rowHeights_[r];
            edge += rowHeights_[r] + options_.levelGap;
        }
    }
    for (Node& n : nodes_) {
        // On the edge facing the root: hanging from the row's top going
        // down, standing on its bottom going up.
        n.y = down ? rowTops_[n.depth] - n.height : rowTops_[n.depth] - rowHeights_[n.depth];
    }
}
