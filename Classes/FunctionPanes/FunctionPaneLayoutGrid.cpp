/*
 * Divides the rectangle of a container view among sub view controllers by means of a binary tree.
 * Leaves hold one or more controllers as tabs that share a frame, and split nodes cut their
 * rectangle in two at a fractional divider position. Rectangles travel down the tree through
 * updateFrameWithRect, while minimum and maximum sizes are gathered upwards and may move a
 * divider. Nodes are inserted and removed by asking the host to exchange one node for another, so
 * a host pointer must be right before a leaf is split or a split is collapsed. Inserting a node
 * does not divide the frames; that takes a new layout pass.
 */
#include "Classes/FunctionPanes/FunctionPaneLayoutGrid.h"

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/FunctionPaneSubViewContainerView.h"
#include "Classes/Foundation/CocoaAdditions.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Shadow.h"
#include "Platform/UI/StringDrawing.h"

#include <QRegularExpression>
#include <QVariantMap>

#include <cfloat>
#include <cmath>

using Platform::Ref;

namespace FunctionPaneLayoutGridFile {

constexpr double kPlaceholderTimerInterval = 0.05;
// Multiplied by the time that has really passed, so a late timer does not slow the dashes: a tick
// 0.05 seconds after the last one adds 1.5.
constexpr float kPlaceholderPhasePerSecond = 30.0f;

// Whether p lies in r, as the system's point-in-rectangle test: the minimum
// edges belong to the rectangle, the maximum edges do not.
bool pointInRect(const QPointF& p, const QRectF& r)
{
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

// Without a leaf the result is -1, less than the 0 of a leaf that has no size yet.
float area(const FunctionPaneLayoutGridLeafNode* leaf)
{
    if (!leaf) return -1.0f;
    const QRectF r = leaf->rect();
    return float(r.width()) * float(r.height());
}

// False for a split and for null, so collapsing leaves both of them in place. A leaf whose
// controllers have all been destroyed counts as empty, because subViewControllers() skips dead
// entries.
bool isEmptyLeaf(FunctionPaneLayoutGridBaseNode* node)
{
    auto* leaf = dynamic_cast<FunctionPaneLayoutGridLeafNode*>(node);
    return leaf && leaf->subViewControllers().isEmpty();
}

// Reads a size that a controller may give either as a size value or as text. ok must not be null:
// it is written on every way out and is the sole sign that tells a missing setting from a real
// size.
QSizeF frameSizeSetting(const BaseFunctionPaneContainerSubViewController* c, const QString& key, bool* ok)
{
    const QVariant value = c->valueForKey(key);
    if (value.typeId() == QMetaType::QSizeF || value.typeId() == QMetaType::QSize) {
        *ok = true;
        return value.toSizeF();
    }
    if (!value.isValid() || !value.canConvert<QString>()) {
        *ok = false;
        return QSizeF();
    }
    return SubViewFrameSizes::sizeFromString(value.toString(), ok);
}

} // namespace FunctionPaneLayoutGridFile

using namespace FunctionPaneLayoutGridFile;

// ===========================================================================
// Base node

FunctionPaneLayoutGridBaseNode::FunctionPaneLayoutGridBaseNode(FunctionPaneLayoutGridNodeSplittingProtocol* host,
                                                               FunctionPaneLayoutGridContainer* containerView)
    : host_(host), containerView_(containerView)
{
}

FunctionPaneLayoutGridBaseNode::~FunctionPaneLayoutGridBaseNode() = default;

// Plain storage of the rectangle. Leaf and split override it to pass the space on to their
// controllers or sub nodes.
QRectF FunctionPaneLayoutGridBaseNode::updateFrameWithRect(const QRectF& r)
{
    rect_ = r;
    return r;
}

// The lookups of the base node find nothing; null tells a searching split to go on with its other
// side.
FunctionPaneLayoutGridLeafNode* FunctionPaneLayoutGridBaseNode::findLeafNodeWithSubViewController(
    BaseFunctionPaneContainerSubViewController* c)
{
    Q_UNUSED(c);
    return nullptr;
}

FunctionPaneLayoutGridLeafNode* FunctionPaneLayoutGridBaseNode::findLeafNodeWithSubViewControllerNamed(
    const QString& className, BaseFunctionPaneContainerSubViewController** controller)
{
    Q_UNUSED(className);
    Q_UNUSED(controller);
    return nullptr;
}

FunctionPaneLayoutGridLeafNode* FunctionPaneLayoutGridBaseNode::findNodeAtPoint(const QPointF& p)
{
    Q_UNUSED(p);
    return nullptr;
}

FunctionPaneLayoutGridSplitNode* FunctionPaneLayoutGridBaseNode::findSplitNodeClickedAtSplitterAtPoint(const QPointF& p)
{
    Q_UNUSED(p);
    return nullptr;
}

QSizeF FunctionPaneLayoutGridBaseNode::minimumSize() const
{
    return QSizeF(0, 0);
}

// FLT_MAX stands for no limit. The layout computes in float, and a larger double would not fit
// there. A split falls back on this value while one of its sides is still unset.
QSizeF FunctionPaneLayoutGridBaseNode::maximumSize() const
{
    return QSizeF(FLT_MAX, FLT_MAX);
}

void FunctionPaneLayoutGridBaseNode::drawRect(const QRectF& dirty)
{
    Q_UNUSED(dirty);
}

// Style 0 is the one in which a split reserves room for its divider and paints it; a node without
// a container view is treated the same way.
qint64 FunctionPaneLayoutGridBaseNode::containerViewStyle() const
{
    return containerView_ ? containerView_->functionPaneContainerViewStyle() : 0;
}

// ===========================================================================
// Leaf node

FunctionPaneLayoutGridLeafNode::FunctionPaneLayoutGridLeafNode(FunctionPaneLayoutGridNodeSplittingProtocol* host,
                                                               FunctionPaneLayoutGridContainer* containerView)
    : FunctionPaneLayoutGridBaseNode(host, containerView)
{
}

FunctionPaneLayoutGridLeafNode::~FunctionPaneLayoutGridLeafNode()
{
    stopPlaceholderAnimationTimer();
    // The controllers outlive the grid (the container view owns them); a
    // cleared back-pointer is safer for them than one to a dead leaf.
    for (const auto& c : subViewControllers_)
        if (c && c->layoutGridLeafNode() == this) c->setLayoutGridLeafNode(nullptr);
}

void FunctionPaneLayoutGridLeafNode::stopPlaceholderAnimationTimer()
{
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
    // A fresh start sets this again before the first tick, so the time the animation was stopped
    // never enters the phase.
    lastFireTime_ = 0;
}

void FunctionPaneLayoutGridLeafNode::startPlaceholderAnimationTimer()
{
    stopPlaceholderAnimationTimer();
    Platform::RunLoop& loop = Platform::RunLoop::main();
    lastFireTime_ = loop.now();
    // The leaf invalidates the timer before it goes away, so the handler never
    // sees a dead leaf.
    timer_ = loop.scheduleTimer(nullptr, kPlaceholderTimerInterval, true,
                                [this](Platform::Timer&) { placeholderLinePhaseTimer(); });
}

void FunctionPaneLayoutGridLeafNode::placeholderLinePhaseTimer()
{
    // A leaf that has lost its last controller ends its own animation at the next tick. The
    // placeholder flag is not touched, so the outline is still drawn, only without movement.
    if (subViewControllers().isEmpty()) {
        stopPlaceholderAnimationTimer();
        return;
    }
    const double now = Platform::RunLoop::main().now();
    placeholderLinePhase_ += kPlaceholderPhasePerSecond * float(now - lastFireTime_);
    // The phase is used in drawRect alone, so without this request the dashes would move only when
    // something else caused a redraw.
    if (containerView_) containerView_->setNeedsDisplayInRect(rect_);
    lastFireTime_ = now;
}

void FunctionPaneLayoutGridLeafNode::setIsPlaceholderForSubViewController(bool on)
{
    isPlaceholder_ = on;
    if (on)
        startPlaceholderAnimationTimer();
    else
        stopPlaceholderAnimationTimer();
    // Gives the tabs their frames again within the same rectangle; the leaf neither grows nor
    // shrinks.
    updateFrameWithRect(rect_);
}

int FunctionPaneLayoutGridLeafNode::indexOf(const BaseFunctionPaneContainerSubViewController* c) const
{
    // An entry whose controller was destroyed reads as null, so a search for null would match it
    // without this test.
    if (!c) return -1;
    for (int i = 0; i < subViewControllers_.size(); ++i)
        if (subViewControllers_.at(i).data() == c) return i;
    return -1;
}

void FunctionPaneLayoutGridLeafNode::dropDeadControllers()
{
    subViewControllers_.removeIf([](const QPointer<BaseFunctionPaneContainerSubViewController>& c) { return c.isNull(); });
}

QList<BaseFunctionPaneContainerSubViewController*> FunctionPaneLayoutGridLeafNode::subViewControllers() const
{
    QList<BaseFunctionPaneContainerSubViewController*> result;
    result.reserve(subViewControllers_.size());
    for (const auto& c : subViewControllers_)
        if (c) result.append(c.data());
    return result;
}

void FunctionPaneLayoutGridLeafNode::updateFrontmostController()
{
    // The loops below use the entries without a null check, so destroyed controllers have to go
    // first. It also makes front an index into the cleaned list.
    dropDeadControllers();
    const int front = indexOf(frontmost_.data());
    if (front < 0) return;
    // The others from the outside in, so that the front tab's neighbours end
    // up nearest to it; the front tab last, on top, with its content shown.
    for (int i = 0; i < front; ++i)
        subViewControllers_.at(i)->hideContentView(true, true, false);
    for (int i = subViewControllers_.size() - 1; i > front; --i)
        subViewControllers_.at(i)->hideContentView(true, true, false);
    frontmost_->hideContentView(false, true, true);
}

void FunctionPaneLayoutGridLeafNode::makeFrontmostController(BaseFunctionPaneContainerSubViewController* c)
{
    frontmost_ = c;
    updateFrontmostController();
}

void FunctionPaneLayoutGridLeafNode::addSubViewController(BaseFunctionPaneContainerSubViewController* c)
{
    if (!c) return;
    subViewControllers_.append(c);
    c->setLayoutGridLeafNode(this);
    // The first tab comes to the front, and later ones join behind it. A front controller that was
    // destroyed also reads as null here, and the new one then takes over.
    if (!frontmost_) frontmost_ = c;
    // Called even when the front tab stays the same, because the newly added tab still has to have
    // its content hidden behind it.
    makeFrontmostController(frontmost_.data());
    updateFrameWithRect(rect_);
}

void FunctionPaneLayoutGridLeafNode::removeSubViewController(BaseFunctionPaneContainerSubViewController* c)
{
    const int index = indexOf(c);
    if (index < 0) return; // not ours: its back-pointer belongs to another leaf
    c->setLayoutGridLeafNode(nullptr);
    // The index is used before dropDeadControllers runs, since dropping earlier entries would
    // shift it.
    subViewControllers_.removeAt(index);
    dropDeadControllers();
    // When the front tab leaves, or was destroyed before, the first remaining tab takes its place.
    // Removing a tab from the back leaves the front one as it is.
    if (frontmost_.data() == c || !frontmost_)
        frontmost_ = subViewControllers_.isEmpty() ? nullptr : subViewControllers_.first().data();
    updateFrontmostController();
    updateFrameWithRect(rect_);
}

void FunctionPaneLayoutGridLeafNode::reorderSubViewController(BaseFunctionPaneContainerSubViewController* c, int index)
{
    const int from = indexOf(c);
    // The index is the final position of the tab and must lie within the list: moving A to 2 in A,
    // B, C gives B, C, A. The front tab stays the same controller.
    if (from < 0 || index < 0 || index >= subViewControllers_.size() || index == from) return;
    subViewControllers_.move(from, index);
}

void FunctionPaneLayoutGridLeafNode::removeAllSubViewControllers()
{
    // Without this a destroyed controller at the head would be passed on as null, which
    // removeSubViewController ignores, and the loop would never end. Each removal drops dead
    // entries again, so the head stays valid.
    dropDeadControllers();
    while (!subViewControllers_.isEmpty())
        removeSubViewController(subViewControllers_.first().data());
    updateFrameWithRect(rect_);
}

// Puts a new split in the place of this leaf and makes the leaf and the given node its two sides.
// The split takes over the leaf's rectangle, but the two sides keep their old ones until
// updateFrameWithRect runs on the split or on a node above it.
Ref<FunctionPaneLayoutGridSplitNode> FunctionPaneLayoutGridLeafNode::splitNodeWithNewNode(
    const Ref<FunctionPaneLayoutGridBaseNode>& node, bool newNodeIsFirstNode, bool isVertical)
{
    auto split = Platform::make<FunctionPaneLayoutGridSplitNode>(host_, containerView_, isVertical);
    split->updateFrameWithRect(rect_);
    // The host lets go of this leaf in the exchange; the split takes it next.
    Ref<FunctionPaneLayoutGridBaseNode> keepAlive(this);
    // Must come before the sub nodes are set: setFirstSubNode and setSecondSubNode point host_ of
    // this leaf at the split, and the exchange would then be asked of the split instead of the
    // former host.
    if (host_) host_->exchangeLayoutGridNode(this, split.get());
    if (newNodeIsFirstNode) {
        split->setFirstSubNode(node);
        split->setSecondSubNode(keepAlive);
    } else {
        split->setFirstSubNode(keepAlive);
        split->setSecondSubNode(node);
    }
    return split;
}

Ref<FunctionPaneLayoutGridSplitNode> FunctionPaneLayoutGridLeafNode::splitNodeWithNewNode(
    const Ref<FunctionPaneLayoutGridBaseNode>& node, const QPointF& point)
{
    const float dx = float(point.x()) - float(rect_.center().x());
    const float dy = float(point.y()) - float(rect_.center().y());
    // The axis on which the point lies further from the centre decides. In a leaf of 400 by 300 at
    // the origin, the point (60, 100) gives dx -140 and dy -50: a vertical split with the new node
    // first, on the left. Equal distances give a horizontal split.
    const bool vertical = std::fabs(dx) > std::fabs(dy);
    const bool newNodeIsFirst = vertical ? dx < 0 : dy < 0;
    return splitNodeWithNewNode(node, newNodeIsFirst, vertical);
}

QString FunctionPaneLayoutGridLeafNode::layoutGridPathForController(BaseFunctionPaneContainerSubViewController* c) const
{
    auto* split = dynamic_cast<FunctionPaneLayoutGridSplitNode*>(host_);
    // A leaf that is the root has no split above it and so no path. placeSubViewController treats
    // an empty path as a request for default placement.
    if (!split) return QString();
    return split->layoutGridPathForNode(const_cast<FunctionPaneLayoutGridLeafNode*>(this), c);
}

void FunctionPaneLayoutGridLeafNode::redirectMouseDownEvent(const Platform::Event& event,
                                                            BaseFunctionPaneContainerSubViewController* except)
{
    // Copy: a view's handler may change the tabs.
    const QList<BaseFunctionPaneContainerSubViewController*> controllers = subViewControllers();
    for (BaseFunctionPaneContainerSubViewController* c : controllers) {
        if (c == except) continue;
        if (FunctionPaneSubViewContainerView* view = c->view()) view->mouseDown(event, true);
    }
}

// Stores the offered rectangle unchanged and gives each tab a whole-number frame fitted to its own
// limits. A tab's frame can therefore differ from rect_, while splitting and hit tests go by
// rect_.
QRectF FunctionPaneLayoutGridLeafNode::updateFrameWithRect(const QRectF& r)
{
    rect_ = r;
    for (BaseFunctionPaneContainerSubViewController* c : subViewControllers()) {
        QRectF f = Platform::Drawing::integralRect(r);
        // Too small to be useful, as in a leaf not laid out yet: the controllers then keep the
        // frame they had.
        if (f.width() > 20 && f.height() > 20) {
            const QSizeF minSize = FunctionPaneLayoutGrid::minimumFrameSizeOf(c);
            const QSizeF maxSize = FunctionPaneLayoutGrid::maximumFrameSizeOf(c);
            float w = float(f.width());
            float h = float(f.height());
            w = std::max(w, float(minSize.width()));
            h = std::max(h, float(minSize.height()));
            // The maximum is applied after the minimum, so it wins if a controller's limits
            // contradict each other.
            w = std::min(w, float(maxSize.width()));
            h = std::min(h, float(maxSize.height()));
            f.setSize(QSizeF(w, h));
            c->setContainerFrame(f);
        }
    }
    return r;
}

FunctionPaneLayoutGridLeafNode* FunctionPaneLayoutGridLeafNode::findLeafNodeWithSubViewController(
    BaseFunctionPaneContainerSubViewController* c)
{
    return indexOf(c) >= 0 ? this : nullptr;
}

// controller is written only on a match, so a caller that reads it must set it beforehand or check
// the returned leaf.
FunctionPaneLayoutGridLeafNode* FunctionPaneLayoutGridLeafNode::findLeafNodeWithSubViewControllerNamed(
    const QString& className, BaseFunctionPaneContainerSubViewController** controller)
{
    for (BaseFunctionPaneContainerSubViewController* c : subViewControllers()) {
        if (c->className() == className) {
            if (controller) *controller = c;
            return this;
        }
    }
    return nullptr;
}

FunctionPaneLayoutGridLeafNode* FunctionPaneLayoutGridLeafNode::findNodeAtPoint(const QPointF& p)
{
    // The far edges are excluded, so a point on an edge shared by two leaves belongs to just one
    // of them. A point in the gap of a divider belongs to neither.
    return pointInRect(p, rect_) ? this : nullptr;
}

// The tabs share one space, so the largest minimum among them counts: 200 by 100 and 150 by 120
// give 200 by 120.
QSizeF FunctionPaneLayoutGridLeafNode::minimumSize() const
{
    const QList<BaseFunctionPaneContainerSubViewController*> controllers = subViewControllers();
    if (controllers.isEmpty()) return QSizeF(0, 0);
    // FLT_MIN is the smallest normal positive float, not a negative number. It marks that no limit
    // has been seen, and an ordinary size replaces it at once.
    float w = FLT_MIN;
    float h = FLT_MIN;
    for (BaseFunctionPaneContainerSubViewController* c : controllers) {
        bool hasLimit = false;
        const QSizeF s = FunctionPaneLayoutGrid::minimumFrameSizeOf(c, &hasLimit);
        if (!hasLimit) continue;
        w = std::max(w, float(s.width()));
        h = std::max(h, float(s.height()));
    }
    if (w == FLT_MIN || h == FLT_MIN) return QSizeF(0, 0);
    return QSizeF(w, h);
}

// The smallest maximum among the tabs counts, since no tab should be given more than it allows. An
// empty leaf has no limit and answers FLT_MAX both ways.
QSizeF FunctionPaneLayoutGridLeafNode::maximumSize() const
{
    float w = FLT_MAX;
    float h = FLT_MAX;
    for (BaseFunctionPaneContainerSubViewController* c : subViewControllers()) {
        const QSizeF s = FunctionPaneLayoutGrid::maximumFrameSizeOf(c);
        w = std::min(w, float(s.width()));
        h = std::min(h, float(s.height()));
    }
    return QSizeF(w, h);
}

void FunctionPaneLayoutGridLeafNode::drawRect(const QRectF& dirty)
{
    Q_UNUSED(dirty);
    // Applies to everything drawn until it is cleared at the end, so a new early return in between
    // would leave the shadow on for later drawing.
    Platform::Shadow shadow;
    shadow.setShadowColor(Platform::Colors::colorWithCalibratedWhite(1.0, 0.8));
    shadow.setShadowBlurRadius(1);
    shadow.setShadowOffset(QSizeF(1.5, -1.5));
    shadow.set();

    if (isPlaceholder_) {
        const bool stacked = subViewControllers().size() > 1;
        const QColor ink = Platform::Colors::colorWithCalibratedWhite(0.0, 0.5);

        Platform::BezierPath outline =
            Platform::BezierPath::bezierPathWithRoundedRect(rect_.adjusted(15, 15, -15, -15), 15, 15);
        outline.setLineWidth(10);
        // The pattern for a single window is 20 plus 10, or 30 long, so at 30 a second it moves on
        // by its own length every second. The stacked pattern is 70 long and takes a little over
        // two.
        outline.setLineDash(stacked ? QList<qreal>{50, 20} : QList<qreal>{20, 10}, placeholderLinePhase_);
        Platform::Colors::setStroke(ink);
        outline.stroke();

        const QString text = Platform::localizedString(stacked ? QStringLiteral("_LayoutGrid_StackWindowHere")
                                                               : QStringLiteral("_LayoutGrid_PlaceWindowHere"));
        QVariantMap attributes;
        attributes.insert(Platform::AttributeName::Font, Platform::Fonts::boldSystemFontOfSize(16));
        attributes.insert(Platform::AttributeName::ForegroundColor, ink);
        attributes.insert(Platform::AttributeName::ParagraphStyle,
                          Platform::StringDrawing::paragraphStyle(Platform::TextAlignment::Center));
        const QRectF box = rect_.adjusted(40, 40, -40, -40);
        const float h = NSStringAdditions::heightOfStringWhenDrawingWithWidth(text, box.width(), attributes);
        // The text is left out when it does not fit. A leaf 100 high has a box of 20, so a text 22
        // high is not drawn; a text that fits is centred on the middle of the leaf.
        if (box.height() > h)
            Platform::StringDrawing::drawInRect(text, QRectF(box.x(), rect_.center().y() - h / 2, box.width(), h),
                                                attributes);
    }

    Platform::Shadow::clear();
}

// ===========================================================================
// Split node

FunctionPaneLayoutGridSplitNode::FunctionPaneLayoutGridSplitNode(FunctionPaneLayoutGridNodeSplittingProtocol* host,
                                                                 FunctionPaneLayoutGridContainer* containerView,
                                                                 bool isVertical)
    : FunctionPaneLayoutGridBaseNode(host, containerView), isVertical_(isVertical)
{
}

FunctionPaneLayoutGridSplitNode::~FunctionPaneLayoutGridSplitNode() = default;

// Sets the link in both directions. The sub node needs the host pointer for splitting itself and
// for building its path, so first_ and second_ should not be assigned without it.
void FunctionPaneLayoutGridSplitNode::setFirstSubNode(const Ref<FunctionPaneLayoutGridBaseNode>& node)
{
    first_ = node;
    if (node) node->setHostNode(this);
}

void FunctionPaneLayoutGridSplitNode::setSecondSubNode(const Ref<FunctionPaneLayoutGridBaseNode>& node)
{
    second_ = node;
    if (node) node->setHostNode(this);
}

// Removes this split from the tree by handing its other side to the host. The dropped node leaves
// together with the split, and the side that stays gets its new rectangle at the next layout pass.
void FunctionPaneLayoutGridSplitNode::collapseByDroppingNode(FunctionPaneLayoutGridBaseNode* node)
{
    Ref<FunctionPaneLayoutGridBaseNode> other;
    if (node && node == first_.get())
        other = second_;
    else if (node && node == second_.get())
        other = first_;
    else {
        Platform::log(QStringLiteral("Collapse Drop Node not found!"));
        return;
    }
    // The host releases this split in the exchange; it must live until then.
    Ref<FunctionPaneLayoutGridBaseNode> keepAlive(this);
    if (host_) host_->exchangeLayoutGridNode(this, other.get());
}

// Swaps one direct sub node for another and makes this split the new node's host. The result is
// false, with the tree unchanged, when the old node is not a direct sub node; null never matches
// an unset side.
bool FunctionPaneLayoutGridSplitNode::exchangeLayoutGridNode(FunctionPaneLayoutGridBaseNode* oldNode,
                                                             FunctionPaneLayoutGridBaseNode* newNode)
{
    if (oldNode && oldNode == first_.get()) {
        setFirstSubNode(Ref<FunctionPaneLayoutGridBaseNode>(newNode));
        return true;
    }
    if (oldNode && oldNode == second_.get()) {
        setSecondSubNode(Ref<FunctionPaneLayoutGridBaseNode>(newNode));
        return true;
    }
    return false;
}

void FunctionPaneLayoutGridSplitNode::dragSplitterToPoint(const QPointF& p)
{
    const float f = dividerPosition_;
    const float origin = float(isVertical_ ? rect_.x() : rect_.y());
    const float length = float(isVertical_ ? rect_.width() : rect_.height());
    const float point = float(isVertical_ ? p.x() : p.y());
    if (length <= 0) return; // nothing laid out yet: no divider to move
    // Turns the distance between the divider and the point into a fraction. With origin 100,
    // length 400 and position 0.5 the divider is at 300, and a drag to 340 gives 0.5 + 40 / 400 =
    // 0.6.
    dividerPosition_ = f + (point - (origin + length * f)) / length;
    // Laying out again applies the size limits, which may move the divider back from where the
    // point asked for it.
    updateFrameWithRect(rect_);
    if (containerView_) containerView_->setNeedsDisplayInRect(rect_);
}

// Derived from the space the layout left between the two sides, so it is up to date only after
// updateFrameWithRect. If the first side ends at 200 and the second starts at 201, the divider is
// 1 wide.
QRectF FunctionPaneLayoutGridSplitNode::splitterRect() const
{
    if (containerViewStyle() != 0 || !first_ || !second_) return QRectF();
    const QRectF a = first_->rect();
    const QRectF b = second_->rect();
    if (isVertical_) return QRectF(a.x() + a.width(), a.y(), b.x() - (a.x() + a.width()), a.height());
    return QRectF(a.x(), a.y() + a.height(), a.width(), b.y() - (a.y() + a.height()));
}

// Describes the way from the root to the node, one component for each split, joined by slashes.
// For the second side of a horizontal split at 0.25, itself the first side of a vertical split at
// 0.5, the result is L;0.5;V/R;0.25;H. placeSubViewController reads the same form.
QString FunctionPaneLayoutGridSplitNode::layoutGridPathForNode(FunctionPaneLayoutGridBaseNode* node,
                                                                BaseFunctionPaneContainerSubViewController* c) const
{
    QString path;
    // The host's part is built first, so the component of the root leads.
    if (auto* hostSplit = dynamic_cast<FunctionPaneLayoutGridSplitNode*>(host_))
        path = hostSplit->layoutGridPathForNode(const_cast<FunctionPaneLayoutGridSplitNode*>(this), c);
    if (!path.isEmpty()) path += QLatin1Char('/');
    // L means the first side and R the second, in horizontal splits too, where they are above and
    // below.
    path += node == first_.get() ? QStringLiteral("L;") : QStringLiteral("R;");
    path += FunctionPaneLayoutGrid::fractionText(dividerPosition_);
    path += isVertical_ ? QStringLiteral(";V") : QStringLiteral(";H");
    if (auto* leaf = dynamic_cast<FunctionPaneLayoutGridLeafNode*>(node)) {
        // The front mark matters only among several tabs. It can appear in the last component
        // alone, because the calls up the tree pass a split rather than a leaf.
        if (c && leaf->subViewControllers().size() > 1 && leaf->frontmostController() == c)
            path += QStringLiteral(";F");
    }
    return path;
}

// Divides r between the two sides within their limits and returns the rectangle really used, which
// can be smaller or larger than r. A limit that moves the divider is written back to
// dividerPosition_, so the old position does not return when the space grows again.
QRectF FunctionPaneLayoutGridSplitNode::updateFrameWithRect(const QRectF& r)
{
    // 1. A split being built has no layout of its own.
    if (!first_ || !second_) {
        rect_ = r;
        return r;
    }

    const QSizeF min1s = first_->minimumSize();
    const QSizeF max1s = first_->maximumSize();
    const QSizeF min2s = second_->minimumSize();
    const QSizeF max2s = second_->maximumSize();
    // From here on only two directions matter: min and max run along the split, cmin across it.
    // This lets one calculation serve vertical and horizontal splits.
    const float min1 = float(isVertical_ ? min1s.width() : min1s.height());
    const float max1 = float(isVertical_ ? max1s.width() : max1s.height());
    const float min2 = float(isVertical_ ? min2s.width() : min2s.height());
    const float max2 = float(isVertical_ ? max2s.width() : max2s.height());
    const float cmin1 = float(isVertical_ ? min1s.height() : min1s.width());
    const float cmin2 = float(isVertical_ ? min2s.height() : min2s.width());

    // 2. A side whose minimum meets its maximum pins the divider for good.
    if (std::round(min1) >= std::round(max1) || std::round(min2) >= std::round(max2)) isFixed_ = true;

    // 3.-5.
    const float g = (containerViewStyle() == 0 && !isFixed_) ? 1.0f : 0.0f;
    float L = float(isVertical_ ? r.width() : r.height());
    float C = float(isVertical_ ? r.height() : r.width());
    float f = dividerPosition_;
    // A vertical split takes the divider off the shared length here, a horizontal one off the
    // second frame's height further down. At position 0.5, a width of 401 gives 200, the divider
    // and 200, while a height of 400 gives 200, the divider and 199.
    if (isVertical_) L = L - g;
    // Two sides without a limit add up to infinity in float, which no length exceeds, so nothing
    // is cut.
    if (L > max1 + max2) L = max1 + max2 - g;

    // 6. Maximums. (A zero length gives no position to derive; f stays.)
    if (L > 0) {
        // With L 400, position 0.5 and a maximum of 150 for the first side, f becomes 0.375 and
        // the second side gets the other 250. L has been cut to the sum of the maximums, so both
        // sides cannot be over theirs at once.
        if (f * L > max1) {
            f = max1 / L;
            dividerPosition_ = f;
        } else if ((1 - f) * L > max2) {
            f = 1 - max2 / L;
            dividerPosition_ = f;
        }
    }

    // 7.-8. The minimums win, even over the rectangle offered.
    C = std::max({C, cmin1, cmin2});
    // With no divider (g is 0), minimums of 150 and 100 in a length of 200 raise L to 250.
    // Position 0.5 would then give the first side only 125, so the step below moves it to 0.6,
    // which makes 150 and 100.
    if (min1 + min2 > L) L = min1 + min2 - g;

    // 9.
    if (L > 0) {
        if (min1 > f * L) {
            f = min1 / L;
            dividerPosition_ = f;
        } else if (min2 + g > (1 - f) * L) {
            f = 1 - (min2 + g) / L;
            dividerPosition_ = f;
        }
    }

    // 10. Halves round away from zero (std::round).
    const float x = float(r.x());
    const float y = float(r.y());
    QRectF firstFrame;
    QRectF secondFrame;
    if (isVertical_) {
        // Position and size are each rounded separately, so that frames start on whole points and
        // have whole sizes.
        firstFrame = QRectF(std::round(x), std::round(y), std::round(f * L), std::round(C));
        secondFrame = QRectF(std::round(x + f * L + g), std::round(y), std::round((1 - f) * L), std::round(C));
    } else {
        firstFrame = QRectF(std::round(x), std::round(y), std::round(C), std::round(f * L));
        secondFrame = QRectF(std::round(x), std::round(y + f * L + g), std::round(C), std::round((1 - f) * L - g));
    }

    // 11.-12. Keep the sub-nodes alive while they lay themselves out.
    Ref<FunctionPaneLayoutGridBaseNode> a = first_;
    Ref<FunctionPaneLayoutGridBaseNode> b = second_;
    a->updateFrameWithRect(firstFrame);
    b->updateFrameWithRect(secondFrame);
    // Taken from the two frames computed here, including the gap between them. What the sub nodes
    // return is not used.
    rect_ = firstFrame.united(secondFrame);
    return rect_;
}

// Goes down to every leaf below, each of which puts its own front tab on top again.
void FunctionPaneLayoutGridSplitNode::updateFrontmostController()
{
    if (first_) first_->updateFrontmostController();
    if (second_) second_->updateFrontmostController();
}

FunctionPaneLayoutGridLeafNode* FunctionPaneLayoutGridSplitNode::findLargestLeafNode()
{
    FunctionPaneLayoutGridLeafNode* a = first_ ? first_->findLargestLeafNode() : nullptr;
    FunctionPaneLayoutGridLeafNode* b = second_ ? second_->findLargestLeafNode() : nullptr;
    if (!a) return b;
    if (!b) return a;
    // On equal areas the first side wins. The areas come from the last layout, so a leaf added
    // since then does not count with its coming size.
    return area(a) >= area(b) ? a : b;
}

FunctionPaneLayoutGridLeafNode* FunctionPaneLayoutGridSplitNode::findLeafNodeWithSubViewController(
    BaseFunctionPaneContainerSubViewController* c)
{
    FunctionPaneLayoutGridLeafNode* leaf = first_ ? first_->findLeafNodeWithSubViewController(c) : nullptr;
    if (!leaf && second_) leaf = second_->findLeafNodeWithSubViewController(c);
    return leaf;
}

FunctionPaneLayoutGridLeafNode* FunctionPaneLayoutGridSplitNode::findLeafNodeWithSubViewControllerNamed(
    const QString& className, BaseFunctionPaneContainerSubViewController** controller)
{
    FunctionPaneLayoutGridLeafNode* leaf =
        first_ ? first_->findLeafNodeWithSubViewControllerNamed(className, controller) : nullptr;
    if (!leaf && second_) leaf = second_->findLeafNodeWithSubViewControllerNamed(className, controller);
    return leaf;
}

FunctionPaneLayoutGridLeafNode* FunctionPaneLayoutGridSplitNode::findNodeAtPoint(const QPointF& p)
{
    FunctionPaneLayoutGridLeafNode* leaf = first_ ? first_->findNodeAtPoint(p) : nullptr;
    if (!leaf && second_) leaf = second_->findNodeAtPoint(p);
    return leaf;
}

FunctionPaneLayoutGridSplitNode* FunctionPaneLayoutGridSplitNode::findSplitNodeClickedAtSplitterAtPoint(const QPointF& p)
{
    // A 2-point margin makes thin (and fixed, zero-thickness) dividers hittable.
    if (pointInRect(p, splitterRect().adjusted(-2, -2, 2, 2))) return this;
    FunctionPaneLayoutGridSplitNode* split = first_ ? first_->findSplitNodeClickedAtSplitterAtPoint(p) : nullptr;
    if (!split && second_) split = second_->findSplitNodeClickedAtSplitterAtPoint(p);
    return split;
}

// Adds up along the split and takes the larger value across it: 100 by 50 beside 150 by 80 needs
// 250 by 80. The thickness of the divider is not included; the layout accounts for it separately.
QSizeF FunctionPaneLayoutGridSplitNode::minimumSize() const
{
    if (!first_ || !second_) return FunctionPaneLayoutGridBaseNode::minimumSize();
    const QSizeF a = first_->minimumSize();
    const QSizeF b = second_->minimumSize();
    if (isVertical_)
        return QSizeF(float(a.width()) + float(b.width()), std::max(float(a.height()), float(b.height())));
    return QSizeF(std::max(float(a.width()), float(b.width())), float(a.height()) + float(b.height()));
}

// Along the split the two maximums are added. Two unlimited sides overflow float to infinity,
// which the comparisons in updateFrameWithRect still treat as no limit.
QSizeF FunctionPaneLayoutGridSplitNode::maximumSize() const
{
    if (!first_ || !second_) return FunctionPaneLayoutGridBaseNode::maximumSize();
    const QSizeF a = first_->maximumSize();
    const QSizeF b = second_->maximumSize();
    if (isVertical_)
        return QSizeF(float(a.width()) + float(b.width()), std::max(float(a.height()), float(b.height())));
    return QSizeF(std::max(float(a.width()), float(b.width())), float(a.height()) + float(b.height()));
}

void FunctionPaneLayoutGridSplitNode::drawRect(const QRectF& dirty)
{
    // Held for the length of the drawing, so that a change of the tree meanwhile cannot destroy a
    // node that is being drawn.
    Ref<FunctionPaneLayoutGridBaseNode> a = first_;
    Ref<FunctionPaneLayoutGridBaseNode> b = second_;
    if (a) a->drawRect(dirty);
    if (b) b->drawRect(dirty);
    // A fixed divider cannot be moved and gets no thickness in the layout, so there is nothing to
    // paint.
    if (isFixed_ || containerViewStyle() != 0) return;
    Platform::Colors::setFill(Platform::Colors::grayColor());
    Platform::Drawing::rectFill(splitterRect());
}

// ===========================================================================
// Placement, collapsing, texts

namespace FunctionPaneLayoutGrid {

// Fills the largest leaf if it is empty, otherwise splits it and puts the controller into the new
// second half. The caller has to lay out the grid afterwards, as the split does not divide the
// frames itself.
void placeSubViewControllerByDefault(FunctionPaneLayoutGridContainer* container,
                                     BaseFunctionPaneContainerSubViewController* controller)
{
    FunctionPaneLayoutGridBaseNode* root = container ? container->layoutGridRootNode() : nullptr;
    Ref<FunctionPaneLayoutGridLeafNode> largest(root ? root->findLargestLeafNode() : nullptr);
    if (!largest) return; // no grid yet
    if (largest->subViewControllers().isEmpty()) {
        largest->addSubViewController(controller);
        return;
    }
    auto leaf = Platform::make<FunctionPaneLayoutGridLeafNode>(nullptr, container);
    const QRectF r = largest->rect();
    // Cuts across the longer side: a leaf of 600 by 400 gets the new one on its right, a leaf of
    // 400 by 600 or a square gets it below.
    largest->splitNodeWithNewNode(leaf, false, r.width() > r.height());
    // Follows the split, so the leaf already has its host when the controller arrives.
    leaf->addSubViewController(controller);
}

// Follows a path made by layoutGridPathForNode from the root down. With allowEmptySplitViews,
// splits that do not exist yet are created on the way: from a single leaf, L;0.5;V/R;0.25;H first
// makes a left half and then a lower part within it, where the controller goes. The parts left
// empty wait for controllers placed later, and collapseEmptySplitsForNode can remove them.
void placeSubViewController(FunctionPaneLayoutGridContainer* container, const QString& path,
                            bool allowEmptySplitViews, BaseFunctionPaneContainerSubViewController* controller)
{
    if (!container || !controller) return;
    if (!path.isEmpty()) {
        Ref<FunctionPaneLayoutGridBaseNode> node(container->layoutGridRootNode());
        bool front = false;
        const QStringList components = path.split(QLatin1Char('/'));
        for (const QString& component : components) {
            if (!node) break;
            const QStringList fields = component.split(QLatin1Char(';'));
            const qsizetype count = fields.size();
            // A component is a side alone, a side with fraction and direction, or these with a
            // front mark. Others are logged and skipped, and the walk goes on from the same node.
            if (count != 1 && count != 3 && count != 4) {
                Platform::logf(QStringLiteral("Invalid Path found: %@"), component);
                continue;
            }
            const bool first = fields.at(0) == QLatin1String("L");
            // A side alone leaves the fraction at 0, which the steps below take as a sign to keep
            // the divider as it is.
            const float fraction = count >= 3 ? leadingFloatValue(fields.at(1)) : 0.0f;
            const bool vertical = count >= 3 && fields.at(2) == QLatin1String("V");
            // Kept across the loop, because the mark belongs to the controller and is used only
            // after the target leaf has been found.
            if (count == 4) front = fields.at(3) == QLatin1String("F");

            if (auto* leaf = dynamic_cast<FunctionPaneLayoutGridLeafNode*>(node.get())) {
                if (!allowEmptySplitViews) break; // joins this leaf as a further tab
                auto newLeaf = Platform::make<FunctionPaneLayoutGridLeafNode>(nullptr, container);
                // The new leaf goes to the side the path names and the existing leaf, with its
                // tabs, to the other one.
                Ref<FunctionPaneLayoutGridSplitNode> split = leaf->splitNodeWithNewNode(newLeaf, first, vertical);
                if (fraction > 0) split->setDividerPosition(fraction);
                node = newLeaf;
            } else if (auto* split = dynamic_cast<FunctionPaneLayoutGridSplitNode*>(node.get())) {
                if (fraction > 0) split->setDividerPosition(fraction);
                // For a split that already exists only the side and the fraction count. Its
                // direction stays, even if the path names the other one.
                node = first ? split->firstSubNode() : split->secondSubNode();
            }
        }
        // A path that ends at a split or at a missing node falls through to default placement.
        // Divider positions set on the way stay changed.
        if (auto* leaf = dynamic_cast<FunctionPaneLayoutGridLeafNode*>(node.get())) {
            leaf->addSubViewController(controller);
            // Adding a tab leaves the present front tab in place, so the mark needs this separate
            // step.
            if (front) leaf->makeFrontmostController(controller);
            return;
        }
    }
    placeSubViewControllerByDefault(container, controller);
}

// Removes splits that have an empty leaf on one or both sides, so that the neighbour can use the
// space. After collapsing a split it returns without looking into the side that stays; it descends
// only when neither side is an empty leaf.
void collapseEmptySplitsForNode(FunctionPaneLayoutGridBaseNode* node)
{
    Ref<FunctionPaneLayoutGridSplitNode> split(dynamic_cast<FunctionPaneLayoutGridSplitNode*>(node));
    if (!split) return;
    // References rather than plain pointers, because the collapse takes nodes out of the tree.
    // Collapsing within a can even move b up to another host before b is visited.
    Ref<FunctionPaneLayoutGridBaseNode> a(split->firstSubNode());
    Ref<FunctionPaneLayoutGridBaseNode> b(split->secondSubNode());
    const bool aEmpty = isEmptyLeaf(a.get());
    const bool bEmpty = isEmptyLeaf(b.get());
    if (aEmpty && bEmpty) {
        // With both sides empty the whole split goes and its sibling takes the room. A split at
        // the root has no sibling and stays as it is.
        if (auto* host = dynamic_cast<FunctionPaneLayoutGridSplitNode*>(split->hostNode()))
            host->collapseByDroppingNode(split.get());
        return;
    }
    if (aEmpty) {
        split->collapseByDroppingNode(a.get());
        return;
    }
    if (bEmpty) {
        split->collapseByDroppingNode(b.get());
        return;
    }
    collapseEmptySplitsForNode(a.get());
    collapseEmptySplitsForNode(b.get());
}

// Seven significant digits without trailing zeros, so a half becomes 0.5 and a third 0.3333333.
// The decimal sign is a point whatever the user's locale, as leadingFloatValue expects.
QString fractionText(float fraction)
{
    return QString::number(double(fraction), 'g', 7);
}

// Reads the number at the start of the text and ignores what follows: 0.25abc gives 0.25. Text
// without a number, or one too large for float, gives 0, which placement takes as no fraction.
float leadingFloatValue(const QString& text)
{
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*([+-]?(?:\d+\.?\d*|\.\d+)(?:[eE][+-]?\d+)?))"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch()) return 0.0f;
    bool ok = false;
    const float value = match.captured(1).toFloat(&ok);
    return ok ? value : 0.0f;
}

// Without a limit the answer is 0 by 0, which changes nothing when the larger value is taken.
// Callers that must tell this from a limit of zero pass hasLimit; the others may leave it null.
QSizeF minimumFrameSizeOf(const BaseFunctionPaneContainerSubViewController* c, bool* hasLimit)
{
    bool ok = false;
    const QSizeF size = c ? frameSizeSetting(c, QStringLiteral("minFrameSize"), &ok) : QSizeF();
    if (hasLimit) *hasLimit = ok;
    return ok ? size : QSizeF(0, 0);
}

// The counterpart for the upper limit: FLT_MAX changes nothing when the smaller value is taken, so
// callers need no special case for a controller without a setting.
QSizeF maximumFrameSizeOf(const BaseFunctionPaneContainerSubViewController* c, bool* hasLimit)
{
    bool ok = false;
    const QSizeF size = c ? frameSizeSetting(c, QStringLiteral("maxFrameSize"), &ok) : QSizeF();
    if (hasLimit) *hasLimit = ok;
    return ok ? size : QSizeF(FLT_MAX, FLT_MAX);
}

} // namespace FunctionPaneLayoutGrid
