#pragma once

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneLayoutGrid.h"
#include "Platform/Base/Ref.h"
#include "Platform/UI/View.h"

#include <QList>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

class BaseFunctionPaneContainerSubViewController;
class BaseFunctionPaneController;

// The content view of a multi-view pane. It owns the pane's layout grid and
// the open sub-view controllers (as their QObject parent), opens and closes
// sub-views by class name and records which are open in the pane's setting
// "openFunctionPaneNames"; it lays the grid out whenever its space changes
// size and takes the grid's size as its frame, so an enclosing scroll view
// scrolls when the sub-views' minimum sizes do not fit; it links the
// sub-views' key views and drives divider drags.
//
// The pane creates it (frame 0, 0, 300, 300; flexible width and height),
// sets itself with setFunctionPaneController and makes it its content view.
// The sub-views are built the first time the view sits in a window with a
// superview.
//
// Main thread only.
class FunctionPaneContainerView : public Platform::View, public FunctionPaneLayoutGridContainer {
    Q_OBJECT
public:
    explicit FunctionPaneContainerView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~FunctionPaneContainerView() override;

    bool isFlipped() const override { return true; }

    void setFunctionPaneController(BaseFunctionPaneController* controller) { functionPaneController_ = controller; }
    BaseFunctionPaneController* functionPaneController() const { return functionPaneController_.data(); }

    // --- FunctionPaneLayoutGridContainer
    FunctionPaneLayoutGridBaseNode* layoutGridRootNode() const override { return rootNode_.get(); }
    qint64 functionPaneContainerViewStyle() const override;
    void setNeedsDisplayInRect(const QRectF& rect) override { View::setNeedsDisplayInRect(rect); }
    // When oldNode is the root, newNode becomes the root and its host is this view.
    bool exchangeLayoutGridNode(FunctionPaneLayoutGridBaseNode* oldNode, FunctionPaneLayoutGridBaseNode* newNode) override;

    // The open sub-view controllers, in key-view order after each rebuild or opening.
    const QList<BaseFunctionPaneContainerSubViewController*>& subViewControllers() const { return subViewControllers_; }
    // The first open sub-view controller whose class name is name; null when none.
    BaseFunctionPaneContainerSubViewController* functionPaneSubViewControllerWithName(const QString& name) const;
    // Whether "openFunctionPaneNames" holds name.
    bool isFunctionPaneWithNameOpen(const QString& name) const;

    // Opens one sub-view and records it. A name that makes no sub-view is
    // not recorded (so it is not tried again at every build).
    void openFunctionPaneWithName(const QString& name, bool allowEmptySplitViews);
    // Closes one sub-view; its leaf's area goes to the sibling when it was
    // the leaf's last sub-view.
    void closeFunctionPaneWithName(const QString& name);
    // Sender's "tag" indexes "availableFunctionPaneNames": that name is
    // closed when open, else opened (never into an empty split).
    Q_INVOKABLE void panesMenuChanged(QObject* sender);
    // The pane class's default sub-views at their default places, stored.
    void resetFunctionPanes();
    // Builds the grid anew from "openFunctionPaneNames".
    void rebuildSubViewsFromDefaultsUsingDefaultPaths(bool useDefaultPaths);
    // Creates and places one sub-view; false when no controller could be made.
    bool addFunctionPaneWithName(const QString& name, bool allowEmptySplitViews, bool updateRootNodeAndSortViewOrder,
                                 bool useDefaultPath);
    void collapseEmptySplitsForNode(FunctionPaneLayoutGridBaseNode* node);
    void updateSubViewControllersOrder();
    // Lays the grid out in the space offered (the scroll view's or the
    // superview's size) and takes the grid's rounded rectangle as frame.
    void updateRootNodeFrame();
    void buildKeyViews();
    void saveLayoutGridPaths();

    // Whether the event (in window coordinates) lands on a divider.
    bool checkForSplitterHitWithEvent(const Platform::Event& event) const;
    void mouseDown(const Platform::Event& event) override;
    void mouseDragged(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    FunctionPaneLayoutGridSplitNode* splitterDragNode() const { return splitterDragNode_.get(); }

    // Forwarded by the pane.
    Q_INVOKABLE void contentViewWillBeRemovedFromSuperView();
    Q_INVOKABLE void pathPaneContainerControllerDidFinishAddingPane();
    void scrollViewChanged();

    void drawRect(const QRectF& dirtyRect) override;
    // As the document view of a scroll view the grid sets the size: the clip
    // view's changes (scrollers coming and going) do not resize the view.
    void resizeWithOldSuperviewSize(const QSizeF& oldSize) override;

    // The key view that follows view in the sub-views' loop (set by
    // buildKeyViews); null when none was set.
    static QWidget* nextKeyView(const QWidget* view);

    // Posted after every layout of the grid in a window, object the root node.
    static inline const QString RootNodeFrameDidUpdateNotification = QStringLiteral("RootNodeFrameDidUpdate");

protected:
    bool event(QEvent* event) override;

private:
    bool sitsInWindow() const;
    void viewDidMoveToWindow();
    void observeFrameChanges();
    QStringList openFunctionPaneNames() const;
    void setOpenFunctionPaneNames(const QStringList& names);
    BaseFunctionPaneContainerSubViewController* makeSubViewControllerNamed(const QString& name);
    void placeSubViewController(BaseFunctionPaneContainerSubViewController* controller,
                                bool allowEmptySplitViews, bool updateRootNodeAndSortViewOrder, bool useDefaultPath);
    void discardSubViewControllers();
    void makeWindowFirstResponder(QWidget* view);
    QPointF locationOfEvent(const Platform::Event& event) const;

    QPointer<BaseFunctionPaneController> functionPaneController_;
    QList<BaseFunctionPaneContainerSubViewController*> subViewControllers_; // children of this view
    Platform::Ref<FunctionPaneLayoutGridBaseNode> rootNode_;
    Platform::Ref<FunctionPaneLayoutGridSplitNode> splitterDragNode_;
    QPointer<QWidget> window_;
    QPointer<QObject> observedView_;
    quint64 frameObservation_ = 0;
    bool building_ = false;
    bool didRecieveDrawRectMessageBeforeUnlockFocus_ = false;
};
