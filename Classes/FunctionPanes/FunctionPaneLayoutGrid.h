#pragma once

// Complete: leaves hold their controllers through QPointer.
#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/Ref.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>

namespace Platform {
class Event;
class Timer;
}

class BaseFunctionPaneContainerSubViewController;
class FunctionPaneLayoutGridBaseNode;
class FunctionPaneLayoutGridLeafNode;
class FunctionPaneLayoutGridSplitNode;

// What can hold a node: a split, or the container view (for the root).
class FunctionPaneLayoutGridNodeSplittingProtocol {
public:
    virtual ~FunctionPaneLayoutGridNodeSplittingProtocol() = default;
    // Puts newNode in the place of oldNode; false when oldNode is not held here.
    virtual bool exchangeLayoutGridNode(FunctionPaneLayoutGridBaseNode* oldNode, FunctionPaneLayoutGridBaseNode* newNode) = 0;
};

// What the grid asks of its container view (FunctionPaneContainerView
// implements it). All geometry is in the container's flipped coordinates.
class FunctionPaneLayoutGridContainer : public FunctionPaneLayoutGridNodeSplittingProtocol {
public:
    virtual FunctionPaneLayoutGridBaseNode* layoutGridRootNode() const = 0;
    virtual qint64 functionPaneContainerViewStyle() const = 0; // the pane's; 0 without a pane
    virtual void setNeedsDisplayInRect(const QRectF& rect) = 0;
};

// A node of the layout grid: a tree whose splits cut a rectangle in two and
// whose leaves stack sub-views as tabs. Nodes are reference counted; a split
// holds its two sub-nodes, the container view holds the root. The host and
// the container view are not held.
class FunctionPaneLayoutGridBaseNode : public Platform::Object {
public:
    FunctionPaneLayoutGridBaseNode(FunctionPaneLayoutGridNodeSplittingProtocol* host,
                                   FunctionPaneLayoutGridContainer* containerView);
    ~FunctionPaneLayoutGridBaseNode() override;

    FunctionPaneLayoutGridNodeSplittingProtocol* hostNode() const { return host_; }
    void setHostNode(FunctionPaneLayoutGridNodeSplittingProtocol* host) { host_ = host; }
    FunctionPaneLayoutGridContainer* containerView() const { return containerView_; }
    // The last rectangle laid out; all zero at creation.
    QRectF rect() const { return rect_; }

    // Lays the node out in r; answers the rectangle the node takes.
    virtual QRectF updateFrameWithRect(const QRectF& r);
    virtual void updateFrontmostController() {}

    virtual FunctionPaneLayoutGridLeafNode* findLargestLeafNode() { return nullptr; }
    virtual FunctionPaneLayoutGridLeafNode* findLeafNodeWithSubViewController(BaseFunctionPaneContainerSubViewController* c);
    virtual FunctionPaneLayoutGridLeafNode* findLeafNodeWithSubViewControllerNamed(
        const QString& className, BaseFunctionPaneContainerSubViewController** controller = nullptr);
    virtual FunctionPaneLayoutGridLeafNode* findNodeAtPoint(const QPointF& p);
    virtual FunctionPaneLayoutGridSplitNode* findSplitNodeClickedAtSplitterAtPoint(const QPointF& p);

    virtual QSizeF minimumSize() const;
    virtual QSizeF maximumSize() const;
    virtual void drawRect(const QRectF& dirty);

    // The container view's style (0 without a container).
    qint64 containerViewStyle() const;

protected:
    FunctionPaneLayoutGridNodeSplittingProtocol* host_;
    FunctionPaneLayoutGridContainer* containerView_;
    QRectF rect_;
};

// A leaf: one or more sub-views stacked as tabs, exactly one of them in front
// (none while the leaf is empty). The leaf does not own its controllers (the
// container view does); it forgets those that go away.
class FunctionPaneLayoutGridLeafNode : public FunctionPaneLayoutGridBaseNode {
public:
    FunctionPaneLayoutGridLeafNode(FunctionPaneLayoutGridNodeSplittingProtocol* host,
                                   FunctionPaneLayoutGridContainer* containerView);
    ~FunctionPaneLayoutGridLeafNode() override;

    // --- placeholder mode (a dashed outline with a hint, animated)
    void stopPlaceholderAnimationTimer();
    void startPlaceholderAnimationTimer();
    // One animation step (the timer's action).
    void placeholderLinePhaseTimer();
    bool isPlaceholderForSubViewController() const { return isPlaceholder_; }
    void setIsPlaceholderForSubViewController(bool on);
    float placeholderLinePhase() const { return placeholderLinePhase_; }
    bool isPlaceholderAnimationRunning() const { return timer_ != nullptr; }

    // --- tabs
    BaseFunctionPaneContainerSubViewController* frontmostController() const { return frontmost_.data(); }
    void updateFrontmostController() override;
    void makeFrontmostController(BaseFunctionPaneContainerSubViewController* c);
    void addSubViewController(BaseFunctionPaneContainerSubViewController* c);
    void removeSubViewController(BaseFunctionPaneContainerSubViewController* c);
    // Moves c to index when held and the index is another valid position.
    void reorderSubViewController(BaseFunctionPaneContainerSubViewController* c, int index);
    void removeAllSubViewControllers();
    QList<BaseFunctionPaneContainerSubViewController*> subViewControllers() const;

    // Splits this leaf: a new split takes its place in the host, holding the
    // new node and this leaf. The sub-nodes are laid out by the next layout.
    Platform::Ref<FunctionPaneLayoutGridSplitNode> splitNodeWithNewNode(
        const Platform::Ref<FunctionPaneLayoutGridBaseNode>& node, bool newNodeIsFirstNode, bool isVertical);
    // The same with the side and orientation chosen by where point lies from the centre.
    Platform::Ref<FunctionPaneLayoutGridSplitNode> splitNodeWithNewNode(
        const Platform::Ref<FunctionPaneLayoutGridBaseNode>& node, const QPointF& point);

    // The path from the root to this leaf for c; empty for a root leaf.
    QString layoutGridPathForController(BaseFunctionPaneContainerSubViewController* c) const;
    // Hands a mouse-down to every other tab's view, as a redirect.
    void redirectMouseDownEvent(const Platform::Event& event, BaseFunctionPaneContainerSubViewController* except);

    // --- overrides
    QRectF updateFrameWithRect(const QRectF& r) override;
    FunctionPaneLayoutGridLeafNode* findLargestLeafNode() override { return this; }
    FunctionPaneLayoutGridLeafNode* findLeafNodeWithSubViewController(BaseFunctionPaneContainerSubViewController* c) override;
    FunctionPaneLayoutGridLeafNode* findLeafNodeWithSubViewControllerNamed(
        const QString& className, BaseFunctionPaneContainerSubViewController** controller = nullptr) override;
    FunctionPaneLayoutGridLeafNode* findNodeAtPoint(const QPointF& p) override;
    QSizeF minimumSize() const override;
    QSizeF maximumSize() const override;
    void drawRect(const QRectF& dirty) override;

private:
    int indexOf(const BaseFunctionPaneContainerSubViewController* c) const;
    void dropDeadControllers();

    QList<QPointer<BaseFunctionPaneContainerSubViewController>> subViewControllers_;
    QPointer<BaseFunctionPaneContainerSubViewController> frontmost_;
    bool isPlaceholder_ = false;
    float placeholderLinePhase_ = 0;
    std::shared_ptr<Platform::Timer> timer_;
    double lastFireTime_ = 0;
};

// A split: two sub-nodes side by side (vertical divider) or stacked
// (horizontal divider), the first taking dividerPosition of the length.
class FunctionPaneLayoutGridSplitNode : public FunctionPaneLayoutGridBaseNode,
                                        public FunctionPaneLayoutGridNodeSplittingProtocol {
public:
    FunctionPaneLayoutGridSplitNode(FunctionPaneLayoutGridNodeSplittingProtocol* host,
                                    FunctionPaneLayoutGridContainer* containerView, bool isVertical);
    ~FunctionPaneLayoutGridSplitNode() override;

    // Holds the node and becomes its host; the previous one is released.
    void setFirstSubNode(const Platform::Ref<FunctionPaneLayoutGridBaseNode>& node);
    void setSecondSubNode(const Platform::Ref<FunctionPaneLayoutGridBaseNode>& node);
    FunctionPaneLayoutGridBaseNode* firstSubNode() const { return first_.get(); }
    FunctionPaneLayoutGridBaseNode* secondSubNode() const { return second_.get(); }
    void setDividerPosition(float position) { dividerPosition_ = position; }
    float dividerPosition() const { return dividerPosition_; }
    bool isVertical() const { return isVertical_; }
    // Set by a layout once one side cannot change its length; never cleared.
    bool isFixed() const { return isFixed_; }

    // The other sub-node takes this split's place in the host.
    void collapseByDroppingNode(FunctionPaneLayoutGridBaseNode* node);
    bool exchangeLayoutGridNode(FunctionPaneLayoutGridBaseNode* oldNode, FunctionPaneLayoutGridBaseNode* newNode) override;
    // Moves the divider to p (container coordinates) and lays out again.
    void dragSplitterToPoint(const QPointF& p);
    // The gap between the sub-nodes (style 0), else the zero rectangle.
    QRectF splitterRect() const;
    // The path down to node (a sub-node of this split) for c.
    QString layoutGridPathForNode(FunctionPaneLayoutGridBaseNode* node, BaseFunctionPaneContainerSubViewController* c) const;

    // --- overrides
    QRectF updateFrameWithRect(const QRectF& r) override;
    void updateFrontmostController() override;
    FunctionPaneLayoutGridLeafNode* findLargestLeafNode() override;
    FunctionPaneLayoutGridLeafNode* findLeafNodeWithSubViewController(BaseFunctionPaneContainerSubViewController* c) override;
    FunctionPaneLayoutGridLeafNode* findLeafNodeWithSubViewControllerNamed(
        const QString& className, BaseFunctionPaneContainerSubViewController** controller = nullptr) override;
    FunctionPaneLayoutGridLeafNode* findNodeAtPoint(const QPointF& p) override;
    FunctionPaneLayoutGridSplitNode* findSplitNodeClickedAtSplitterAtPoint(const QPointF& p) override;
    QSizeF minimumSize() const override;
    QSizeF maximumSize() const override;
    void drawRect(const QRectF& dirty) override;

private:
    Platform::Ref<FunctionPaneLayoutGridBaseNode> first_;
    Platform::Ref<FunctionPaneLayoutGridBaseNode> second_;
    bool isFixed_ = false;
    float dividerPosition_ = 0.5f;
    bool isVertical_;
};

namespace FunctionPaneLayoutGrid {

// Places a sub-view by its layout-grid path: walks (and, with
// allowEmptySplitViews, splits) from the root, honours the front-tab mark, and
// falls back to the default placement in the largest leaf. The root is read
// from container->layoutGridRootNode() each time (splitting can replace it).
void placeSubViewController(FunctionPaneLayoutGridContainer* container, const QString& path,
                            bool allowEmptySplitViews, BaseFunctionPaneContainerSubViewController* controller);
// The default placement alone: into the largest leaf, or beside/below it.
void placeSubViewControllerByDefault(FunctionPaneLayoutGridContainer* container,
                                     BaseFunctionPaneContainerSubViewController* controller);
// Removes empty leaves after a rebuild (run once on the root).
void collapseEmptySplitsForNode(FunctionPaneLayoutGridBaseNode* node);
// 7 significant digits, trailing zeros dropped: 0.5, 0.8, 0.3333333.
QString fractionText(float fraction);
// The leading number of text, as a text-to-float conversion reads it; 0 when
// the text does not begin with a number.
float leadingFloatValue(const QString& text);

// A sub-view's "minFrameSize" / "maxFrameSize" setting. An unreadable or
// missing text means no limit: *hasLimit false (and 0 / FLT_MAX returned).
QSizeF minimumFrameSizeOf(const BaseFunctionPaneContainerSubViewController* c, bool* hasLimit = nullptr);
QSizeF maximumFrameSizeOf(const BaseFunctionPaneContainerSubViewController* c, bool* hasLimit = nullptr);

} // namespace FunctionPaneLayoutGrid
