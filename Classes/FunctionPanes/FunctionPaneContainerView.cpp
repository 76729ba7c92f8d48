/*
 * Lays out the sub-views of a function pane in a tree of split and leaf nodes, with dividers that
 * can be dragged. Entering a window starts the first build: the pane controller supplies the names
 * of the open sub-views, each name is made into a controller through the class registry, and the
 * controller's path decides its leaf. updateRootNodeFrame then sizes the tree and this view, links
 * the key views and posts a notice. The tree and subViewControllers_ refer to each other, so
 * teardown keeps one order: clear the controllers' leaf links, release the tree, delete the
 * controllers. Which sub-views are open is stored in the pane controller, not here.
 */
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneSubViewContainerView.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/KeyViewLoop.h"
#include "Platform/UI/ScrollView.h"
#include "Platform/UI/Window.h"

#include <QEvent>
#include <QVariant>

#include <algorithm>

namespace FunctionPaneContainerViewFile {

// The first two keys are read from the pane controller, while layoutGridPath is read from each
// sub-view controller.
const QString openFunctionPaneNamesKey = QStringLiteral("openFunctionPaneNames");
const QString availableFunctionPaneNamesKey = QStringLiteral("availableFunctionPaneNames");
const QString layoutGridPathKey = QStringLiteral("layoutGridPath");
const QString frameDidChangeNotification = QStringLiteral("NSViewFrameDidChangeNotification");

// Room a horizontal (or vertical) scroller takes from the grid.
constexpr qreal scrollerAllowance = 11;

// A key view of this window now.
bool canBecomeKeyView(const QWidget* view, const QWidget* window)
{
    // The window has to match because Qt can only chain widgets of one window; a view that has
    // moved elsewhere must not be linked.
    return view && view->window() == window && Platform::canBecomeKeyView(view);
}

// The widgets of one sub-view's loop as Qt's focus chain has them: from first
// along the chain, staying inside the sub-view, up to last.
QList<QWidget*> focusSegment(QWidget* first, QWidget* last, const QWidget* subView)
{
    // A missing last, a last equal to first or a missing sub-view gives first alone, so the result
    // is never empty.
    QList<QWidget*> segment{first};
    if (!last || last == first || !subView) return segment;
    QWidget* w = first;
    // Bounds the walk, so that a focus chain which never comes back to first cannot hang the
    // program.
    for (int guard = 0; guard < 10000; ++guard) {
        w = w->nextInFocusChain();
        if (!w || w == first) break;
        // Strangers are stepped over and do not end the walk, since the chain may weave through
        // other sub-views. For a chain A, X, B, C with X outside the sub-view, first A and last C,
        // the result is A, B, C.
        if (!subView->isAncestorOf(w)) continue;
        if (w->focusPolicy() & Qt::TabFocus) segment.append(w);
        if (w == last) return segment;
    }
    // last does not follow first inside the sub-view: link the two alone.
    return QList<QWidget*>{first, last};
}

QStringList namesFromValue(const QVariant& value)
{
    // A variant without a list, such as one for a value never stored, gives an empty list.
    return value.toStringList();
}

} // namespace FunctionPaneContainerViewFile

FunctionPaneContainerView::FunctionPaneContainerView(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

FunctionPaneContainerView::~FunctionPaneContainerView()
{
    // Removes the observation kept by its token; the next line removes whatever else is registered
    // for this view.
    if (frameObservation_) Platform::NotificationCenter::defaultCenter().removeObserver(frameObservation_);
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The node belongs to the tree released below, so the drag is dropped first.
    splitterDragNode_ = nullptr;
    // The grid goes first so that no leaf outlives the controllers it names.
    for (BaseFunctionPaneContainerSubViewController* controller : std::as_const(subViewControllers_))
        controller->setLayoutGridLeafNode(nullptr);
    rootNode_ = nullptr;
    discardSubViewControllers();
}

qint64 FunctionPaneContainerView::functionPaneContainerViewStyle() const
{
    BaseFunctionPaneController* pane = functionPaneController();
    return pane ? pane->functionPaneContainerViewStyle() : 0;
}

bool FunctionPaneContainerView::exchangeLayoutGridNode(FunctionPaneLayoutGridBaseNode* oldNode,
                                                       FunctionPaneLayoutGridBaseNode* newNode)
{
    // This view hosts the root of the tree and can exchange only that node. For any other node it
    // returns false and changes nothing.
    if (!oldNode || oldNode != rootNode_.get()) return false;
    // The old root may be the caller's only holder: keep it until we return.
    Platform::Ref<FunctionPaneLayoutGridBaseNode> previous = rootNode_;
    // A null newNode is accepted and leaves the view without a grid, which is why methods here
    // test rootNode_ before using it.
    rootNode_ = newNode;
    if (newNode) newNode->setHostNode(this);
    return true;
}

// --- Window placement -------------------------------------------------------

bool FunctionPaneContainerView::sitsInWindow() const
{
    // Three cases count as not being in a window: no superview, this view being the top itself,
    // and a top that is neither a Platform window nor visible. A plain Qt window therefore counts
    // once it is shown.
    if (!superview()) return false;
    const QWidget* top = QWidget::window();
    if (!top || top == this) return false;
    // A view tree not yet in any window has a bare view as its top.
    return qobject_cast<const Platform::Window*>(top) || top->isVisible();
}

bool FunctionPaneContainerView::event(QEvent* event)
{
    // The base comes first, so its own handling of the change is done before the window is
    // compared and a build may start.
    const bool handled = View::event(event);
    // Qt reports a move into another window by a parent change or, for views
    // below the one that moved, when shown.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        QWidget* now = sitsInWindow() ? QWidget::window() : nullptr;
        // Repeated show events in the same window stop here, so they do not lay out again. Leaving
        // a window stores null, so that coming back to the same one counts as a move.
        if (now != window_.data()) {
            window_ = now;
            if (now) viewDidMoveToWindow();
        }
    }
    return handled;
}

void FunctionPaneContainerView::viewDidMoveToWindow()
{
    // Building adds views and changes frames, which can bring further events to this view. The
    // flag keeps those from starting a second build inside the first.
    if (building_ || !superview()) return;
    building_ = true;
    // Sub-views opened before the view reached a window are kept.
    if (subViewControllers_.isEmpty()) rebuildSubViewsFromDefaultsUsingDefaultPaths(false);
    else updateRootNodeFrame();
    observeFrameChanges();
    building_ = false;
}

void FunctionPaneContainerView::observeFrameChanges()
{
    // Inside a scroll view, the scroll view's frame is the room there is to fill, so that frame is
    // watched; otherwise the view watches its own.
    View* observed = enclosingScrollView();
    if (!observed) observed = this;
    // Already watching the right view. After a move into another scroll view the former
    // observation is removed before a new one is added, so one resize does not lead to two
    // layouts.
    if (observedView_.data() == observed && frameObservation_) return;
    auto& center = Platform::NotificationCenter::defaultCenter();
    if (frameObservation_) center.removeObserver(frameObservation_);
    // Needed for the observer below to hear anything: the observed view has to be told to post its
    // frame changes.
    observed->setPostsFrameChangedNotifications(true);
    observedView_ = observed;
    frameObservation_ = center.addObserver(this, FunctionPaneContainerViewFile::frameDidChangeNotification, QVariant::fromValue<QObject*>(observed),
                                           [this](const Platform::Notification&) { scrollViewChanged(); });
}

void FunctionPaneContainerView::scrollViewChanged()
{
    updateRootNodeFrame();
}

// --- Forwarded pane events --------------------------------------------------

void FunctionPaneContainerView::contentViewWillBeRemovedFromSuperView()
{
    // Walks a copy, since a sub-view's reaction may open or close sub-views and so change the
    // member list during the loop.
    const auto controllers = subViewControllers_;
    for (BaseFunctionPaneContainerSubViewController* controller : controllers) controller->subViewWillBeRemoved();
}

void FunctionPaneContainerView::pathPaneContainerControllerDidFinishAddingPane()
{
    const auto controllers = subViewControllers_;
    for (BaseFunctionPaneContainerSubViewController* controller : controllers)
        controller->pathPaneContainerControllerDidFinishAddingPane();
}

// --- Open sub-views ---------------------------------------------------------

BaseFunctionPaneContainerSubViewController* FunctionPaneContainerView::functionPaneSubViewControllerWithName(
    const QString& name) const
{
    // Names of sub-views are class names: the string matched here is the kind of name the class
    // registry is asked for in makeSubViewControllerNamed.
    for (BaseFunctionPaneContainerSubViewController* controller : subViewControllers_)
        if (controller->className() == name) return controller;
    return nullptr;
}

QStringList FunctionPaneContainerView::openFunctionPaneNames() const
{
    // Read from the pane on each call and not cached, so a change made elsewhere counts at once.
    // Without a pane no sub-view is open.
    BaseFunctionPaneController* pane = functionPaneController();
    return pane ? FunctionPaneContainerViewFile::namesFromValue(pane->valueForKey(FunctionPaneContainerViewFile::openFunctionPaneNamesKey)) : QStringList();
}

void FunctionPaneContainerView::setOpenFunctionPaneNames(const QStringList& names)
{
    if (BaseFunctionPaneController* pane = functionPaneController())
        pane->setValueForKey(QVariant(names), FunctionPaneContainerViewFile::openFunctionPaneNamesKey);
}

bool FunctionPaneContainerView::isFunctionPaneWithNameOpen(const QString& name) const
{
    return openFunctionPaneNames().contains(name);
}

BaseFunctionPaneContainerSubViewController* FunctionPaneContainerView::makeSubViewControllerNamed(const QString& name)
{
    const auto* cls = Platform::ClassRegistry::shared().classNamed<BaseFunctionPaneContainerSubViewControllerClass>(name);
    // An unknown name and a class that declines to make a controller both end as null, are logged
    // alike and leave the list untouched.
    BaseFunctionPaneContainerSubViewController* controller = cls ? cls->createWithFunctionPaneContainerView(this) : nullptr;
    if (!controller) {
        Platform::logf(QStringLiteral("No sub-view could be made for the name %@"), name);
        return nullptr;
    }
    // As a child the controller goes with this view at the latest; closing and rebuilding delete
    // it earlier.
    controller->setParent(this);
    subViewControllers_.append(controller);
    return controller;
}

void FunctionPaneContainerView::placeSubViewController(BaseFunctionPaneContainerSubViewController* controller,
                                                       bool allowEmptySplitViews, bool updateRootNodeAndSortViewOrder,
                                                       bool useDefaultPath)
{
    QVariant path;
    // For a default layout the sub-view's own default path wins, and the function pane's default
    // is asked only when that is null. Otherwise the path now stored for the sub-view is used.
    if (useDefaultPath) {
        path = controller->defaultValueForKey(FunctionPaneContainerViewFile::layoutGridPathKey);
        if (path.isNull()) path = controller->defaultValueForKeyFromFunctionPane(FunctionPaneContainerViewFile::layoutGridPathKey);
    } else {
        path = controller->valueForKey(FunctionPaneContainerViewFile::layoutGridPathKey);
    }
    // Opening before the first build still needs a grid to place into.
    if (!rootNode_) rootNode_ = Platform::make<FunctionPaneLayoutGridLeafNode>(this, this);
    // The leaf is assigned first, then the view is added, and only then is the controller told, so
    // it finds both in place when subViewDidAddToContainerView runs.
    FunctionPaneLayoutGrid::placeSubViewController(this, path.toString(), allowEmptySplitViews, controller);
    if (FunctionPaneSubViewContainerView* view = controller->view()) addSubview(view);
    controller->subViewDidAddToContainerView();
    // A caller adding several sub-views passes false and does the layout and the sorting once at
    // the end, as the rebuild does.
    if (updateRootNodeAndSortViewOrder) {
        updateRootNodeFrame();
        updateSubViewControllersOrder();
    }
}

bool FunctionPaneContainerView::addFunctionPaneWithName(const QString& name, bool allowEmptySplitViews,
                                                        bool updateRootNodeAndSortViewOrder, bool useDefaultPath)
{
    // Does not record the name as open. That suits the rebuild, whose names come from the stored
    // list; openFunctionPaneWithName is the way in that also stores the name.
    BaseFunctionPaneContainerSubViewController* controller = makeSubViewControllerNamed(name);
    if (!controller) return false;
    placeSubViewController(controller, allowEmptySplitViews, updateRootNodeAndSortViewOrder, useDefaultPath);
    return true;
}

void FunctionPaneContainerView::openFunctionPaneWithName(const QString& name, bool allowEmptySplitViews)
{
    QStringList names = openFunctionPaneNames();
    if (names.contains(name)) {
        Platform::logf(QStringLiteral("Trying to open pane which is already open: %@"), name);
        return;
    }
    // A name that makes no sub-view is not recorded, or every later build
    // would try it again.
    BaseFunctionPaneContainerSubViewController* controller = makeSubViewControllerNamed(name);
    if (!controller) return;
    names.append(name);
    setOpenFunctionPaneNames(names);
    // Uses the stored path, not the default, so the sub-view goes where its saved layout puts it.
    // The layout is brought up to date at once.
    placeSubViewController(controller, allowEmptySplitViews, true, false);
    if (rootNode_) rootNode_->updateFrontmostController();
    setNeedsDisplay(true);
}

void FunctionPaneContainerView::closeFunctionPaneWithName(const QString& name)
{
    QStringList names = openFunctionPaneNames();
    if (!names.contains(name)) {
        Platform::logf(QStringLiteral("Trying to close pane which is not open: %@"), name);
        return;
    }
    // Changes only the local copy. The shortened list is stored near the end, when the sub-view
    // has already left the grid and the controller list.
    names.removeAll(name);

    BaseFunctionPaneContainerSubViewController* controller = nullptr;
    // The search also fills in controller through its last argument. The fallback below finds one
    // that is in the list but in no leaf.
    FunctionPaneLayoutGridLeafNode* leaf =
        rootNode_ ? rootNode_->findLeafNodeWithSubViewControllerNamed(name, &controller) : nullptr;
    if (!controller) controller = functionPaneSubViewControllerWithName(name);
    if (controller) {
        // Closing can collapse a split, and that split may be the one held for a drag.
        splitterDragNode_ = nullptr;
        // Sent while the view and its leaf are still in place, so the controller can still use
        // both.
        controller->subViewWillBeRemoved();
        if (FunctionPaneSubViewContainerView* view = controller->view()) view->removeFromSuperview();
        if (leaf) {
            // Held across the collapse, which releases the leaf.
            Platform::Ref<FunctionPaneLayoutGridBaseNode> keepLeaf(leaf);
            auto* host = dynamic_cast<FunctionPaneLayoutGridSplitNode*>(leaf->hostNode());
            // A leaf showing only this sub-view would stay behind as a blank area, so its split is
            // collapsed. A leaf with two sub-views stays and keeps the other one, and a root leaf
            // stays even when empty, since there is no split above it to collapse.
            if (leaf->subViewControllers().size() == 1 && leaf != rootNode_.get() && host) {
                host->collapseByDroppingNode(leaf);
                // Collapsing drops the leaf without going through removeSubViewController, so the
                // controller's link to it is cleared by hand.
                controller->setLayoutGridLeafNode(nullptr);
            } else {
                leaf->removeSubViewController(controller);
            }
        }
        subViewControllers_.removeOne(controller);
        // Later: the close may come from the sub-view's own button.
        controller->deleteLater();
    }
    setOpenFunctionPaneNames(names);
    updateRootNodeFrame();
    setNeedsDisplay(true);
}

void FunctionPaneContainerView::panesMenuChanged(QObject* sender)
{
    BaseFunctionPaneController* pane = functionPaneController();
    if (!sender || !pane) return;
    bool ok = false;
    // A sender without a numeric tag sets ok to false and is ignored, so it is not mistaken for
    // tag 0, the first name.
    const qint64 tag = sender->property("tag").toLongLong(&ok);
    if (!ok) return;
    const QStringList available = FunctionPaneContainerViewFile::namesFromValue(pane->valueForKey(FunctionPaneContainerViewFile::availableFunctionPaneNamesKey));
    // The tag is an index into the available names: with 4 of them, tags 0 to 3 are valid. The
    // menu must therefore be built in the order of that same list.
    if (tag < 0 || tag >= available.size()) return;
    const QString name = available.at(tag);
    if (isFunctionPaneWithNameOpen(name)) closeFunctionPaneWithName(name);
    else openFunctionPaneWithName(name, false);
}

void FunctionPaneContainerView::resetFunctionPanes()
{
    // Written before the rebuild, which reads the open names back from the pane. The paths are
    // saved last, so the default places just used replace those stored before.
    if (BaseFunctionPaneController* pane = functionPaneController())
        pane->setValueForKey(pane->classDefaultValueForKeyFromClassObject(FunctionPaneContainerViewFile::openFunctionPaneNamesKey),
                             FunctionPaneContainerViewFile::openFunctionPaneNamesKey);
    rebuildSubViewsFromDefaultsUsingDefaultPaths(true);
    setNeedsDisplay(true);
    saveLayoutGridPaths();
}

void FunctionPaneContainerView::discardSubViewControllers()
{
    // The member list is emptied before the first delete, so code reached from a controller's
    // destructor finds no controller that is half gone.
    const auto controllers = subViewControllers_;
    subViewControllers_.clear();
    // Each controller takes its wrapper view with it.
    for (BaseFunctionPaneContainerSubViewController* controller : controllers) delete controller;
}

void FunctionPaneContainerView::rebuildSubViewsFromDefaultsUsingDefaultPaths(bool useDefaultPaths)
{
    const auto controllers = subViewControllers_;
    // Told first, while views, leaves and the other controllers all still exist.
    for (BaseFunctionPaneContainerSubViewController* controller : controllers) controller->subViewWillBeRemoved();
    splitterDragNode_ = nullptr;
    for (BaseFunctionPaneContainerSubViewController* controller : controllers)
        controller->setLayoutGridLeafNode(nullptr);
    rootNode_ = nullptr;
    discardSubViewControllers();
    // The list is fetched anew in each round because removing a view changes it.
    while (!subviews().isEmpty()) {
        View* view = subviews().first();
        view->removeFromSuperview();
        delete view; // nothing else owns it once its controller is gone
    }

    // The build starts from a single empty leaf as root, which the paths then split as needed.
    rootNode_ = Platform::make<FunctionPaneLayoutGridLeafNode>(this, this);
    const QStringList names = openFunctionPaneNames();
    // Empty splits are allowed here because sub-views arrive one at a time: the first may need a
    // split whose other side is filled by a later name. The second flag leaves the layout to the
    // calls below.
    for (const QString& name : names) addFunctionPaneWithName(name, true, false, useDefaultPaths);

    // Now that all names are placed, a split side still empty belongs to no sub-view, and its
    // split is removed before sizes are computed.
    if (rootNode_) collapseEmptySplitsForNode(rootNode_.get());
    updateRootNodeFrame();
    updateSubViewControllersOrder();
    if (rootNode_) rootNode_->updateFrontmostController();

    // Comes after the sorting, so the focus goes to the sub-view that is first in view order and
    // not to the one named first.
    if (!subViewControllers_.isEmpty())
        if (QWidget* first = subViewControllers_.first()->firstKeyView()) makeWindowFirstResponder(first);
    if (BaseFunctionPaneController* pane = functionPaneController()) pane->didRebuildFunctionPanes();
}

void FunctionPaneContainerView::collapseEmptySplitsForNode(FunctionPaneLayoutGridBaseNode* node)
{
    FunctionPaneLayoutGrid::collapseEmptySplitsForNode(node);
}

void FunctionPaneContainerView::updateSubViewControllersOrder()
{
    // Stable, so sub-views that compare as equal keep the order they had. The list's order is also
    // the one in which buildKeyViews links the sub-views.
    std::stable_sort(subViewControllers_.begin(), subViewControllers_.end(),
                     [](BaseFunctionPaneContainerSubViewController* a, BaseFunctionPaneContainerSubViewController* b) {
                         return a->compareViewOrdering(b) < 0;
                     });
}

// --- Layout -----------------------------------------------------------------

void FunctionPaneContainerView::updateRootNodeFrame()
{
    // Outside a window there is no useful size to fill. The layout is made up for when the view
    // arrives in one, in viewDidMoveToWindow.
    if (!rootNode_ || !sitsInWindow()) return;
    Platform::ScrollView* scrollView = enclosingScrollView();
    QSizeF space;
    if (scrollView) space = scrollView->frame().size();
    else if (superview()) space = superview()->frame().size();

    // The tree is offered the visible space and answers with the size it takes, which may be
    // larger; inside a scroll view the excess is scrolled.
    QRectF grid = rootNode_->updateFrameWithRect(QRectF(QPointF(0, 0), space));
    if (scrollView) {
        // A grid that is too wide brings a horizontal scroller, which costs height, and the
        // reverse holds for one too tall. For a space of 600 by 400, a grid of 700 by 500 becomes
        // 689 by 489. One of 700 by 405 becomes 700 by 394: the height is cut first and then fits,
        // so the width stays.
        if (grid.width() > space.width()) grid.setHeight(grid.height() - FunctionPaneContainerViewFile::scrollerAllowance);
        if (grid.height() > space.height()) grid.setWidth(grid.width() - FunctionPaneContainerViewFile::scrollerAllowance);
    }
    setFrame(VLDrawing_GeometryHelper::roundRect(grid));
    buildKeyViews();
    // Posted last, so that listeners find the new frame and the key views already linked.
    if (rootNode_)
        Platform::NotificationCenter::defaultCenter().postNotificationName(RootNodeFrameDidUpdateNotification,
                                                                           Platform::toVariant(rootNode_));
}

void FunctionPaneContainerView::resizeWithOldSuperviewSize(const QSizeF& oldSize)
{
    // Autoresizing here would fight the scrollers: a frame shrunk by them
    // hides them again, which grows the frame, which shows them.
    if (qobject_cast<Platform::ClipView*>(superview())) return;
    View::resizeWithOldSuperviewSize(oldSize);
}

// --- Key views --------------------------------------------------------------

QWidget* FunctionPaneContainerView::nextKeyView(const QWidget* view)
{
    return Platform::nextKeyView(view);
}

void FunctionPaneContainerView::buildKeyViews()
{
    const QWidget* window = QWidget::window();
    QWidget* start = nullptr;
    QWidget* end = nullptr;
    // Keeps two orders in step: the explicit next key view and Qt's own focus chain. The widgets
    // are passed as a segment because moving only the first one would leave the rest of its
    // sub-view at their old places in the chain.
    auto link = [window](QWidget* from, QWidget* to, const QList<QWidget*>& segment) {
        Platform::setNextKeyView(from, to);
        // Qt keeps one focus chain per window: move the next sub-view's
        // widgets, in their own order, behind the current end.
        if (!to || segment.isEmpty() || from->window() != window) return;
        QWidget* previous = from;
        for (QWidget* w : segment) {
            // A widget is not chained behind itself, and one in another window is passed over,
            // since setTabOrder needs both in the same window.
            if (w == previous || w->window() != window) continue;
            QWidget::setTabOrder(previous, w);
            previous = w;
        }
    };
    for (BaseFunctionPaneContainerSubViewController* controller : std::as_const(subViewControllers_)) {
        QWidget* first = controller->firstKeyView();
        QWidget* last = controller->lastKeyView();
        if (!start) start = first;
        // The first sub-view with a last key view has nothing before it to link from; it only
        // supplies the end for the next one. With sub-views running from a1 to a2 and from b1 to
        // b2, the links made are a2 to b1 and, after the loop, b2 to a1.
        if (!end) {
            end = last;
            continue;
        }
        if (first && FunctionPaneContainerViewFile::canBecomeKeyView(first, window)) {
            const bool lastUsable = last && FunctionPaneContainerViewFile::canBecomeKeyView(last, window);
            // When the last key view cannot be used, first is passed twice and only that one
            // widget is moved.
            link(end, first, FunctionPaneContainerViewFile::focusSegment(first, lastUsable ? last : first, controller->view()));
        }
        // The end moves on only to a usable view, because the next sub-view is linked from it.
        if (last && FunctionPaneContainerViewFile::canBecomeKeyView(last, window)) end = last;
    }
    // Closing the loop: Tab from the last key view comes back to the first.
    if (end) Platform::setNextKeyView(end, start);
}

void FunctionPaneContainerView::saveLayoutGridPaths()
{
    const auto controllers = subViewControllers_;
    for (BaseFunctionPaneContainerSubViewController* controller : controllers) controller->saveLayoutGridPath();
}

void FunctionPaneContainerView::makeWindowFirstResponder(QWidget* view)
{
    // A Platform window has to make the view its first responder itself; in any other window plain
    // Qt focus is set.
    if (auto* window = qobject_cast<Platform::Window*>(view->window())) window->makeFirstResponder(view);
    else view->setFocus(Qt::OtherFocusReason);
}

// --- Divider dragging -------------------------------------------------------

QPointF FunctionPaneContainerView::locationOfEvent(const Platform::Event& event) const
{
    // The event's position is in window coordinates, and the null view stands for the window as
    // the space to convert from.
    return convertPointFromView(event.locationInWindow(), nullptr);
}

bool FunctionPaneContainerView::checkForSplitterHitWithEvent(const Platform::Event& event) const
{
    // The same search as in mouseDown, so a point reported as a hit here is one where a press
    // starts a drag.
    return rootNode_ && rootNode_->findSplitNodeClickedAtSplitterAtPoint(locationOfEvent(event)) != nullptr;
}

void FunctionPaneContainerView::mouseDown(const Platform::Event& event)
{
    if (!rootNode_) {
        View::mouseDown(event);
        return;
    }
    // Null when the press misses the dividers; the drag events that follow then move nothing. With
    // a grid present the press is not passed on to the base.
    splitterDragNode_ = rootNode_->findSplitNodeClickedAtSplitterAtPoint(locationOfEvent(event));
}

void FunctionPaneContainerView::mouseDragged(const Platform::Event& event)
{
    if (splitterDragNode_) splitterDragNode_->dragSplitterToPoint(locationOfEvent(event));
    View::mouseDragged(event);
}

void FunctionPaneContainerView::mouseUp(const Platform::Event& event)
{
    // The drag ends before the layout below, so the node is not held while the tree is updated.
    splitterDragNode_ = nullptr;
    scrollViewChanged();
    // Paths are saved once on release and not for each step of a drag. They are saved after the
    // layout, so they reflect its final state.
    saveLayoutGridPaths();
    View::mouseUp(event);
}

// --- Drawing ----------------------------------------------------------------

void FunctionPaneContainerView::drawRect(const QRectF& dirtyRect)
{
    View::drawRect(dirtyRect);
    // Drawn after the base, so what the grid paints lies on top of the view's own drawing.
    if (rootNode_) rootNode_->drawRect(dirtyRect);
    didRecieveDrawRectMessageBeforeUnlockFocus_ = true;
}

#include "moc_FunctionPaneContainerView.cpp"
