#pragma once

#include "Platform/Base/Guarded.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/NibLoadingPaneController.h"
#include "Classes/FunctionPanes/PathButtonBarView.h"
#include "Classes/FunctionPanes/PathPaneBackgroundView.h"
#include "Classes/FunctionPanes/PathPaneContainerControllerPlaceholder.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/LayerAwareScrollView.h"
#include "Platform/Base/Ref.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace Platform {
class Timer;
}

class BaseFunctionPaneController;
class BasePathPaneContainerControllerPlaceholder;
class PathButtonBarView;
class PathPaneContainerController;
class ProgressIndicatorLayer;

// Supplies the view a pane area shows when no pane can be shown.
class PathPaneContainerControllerPlaceholderDelegateProtocol {
public:
    virtual ~PathPaneContainerControllerPlaceholderDelegateProtocol() = default;
    // A new placeholder; the controller owns it.
    virtual BasePathPaneContainerControllerPlaceholder* pathPaneContainerControllerRequestsPlaceholder(
        PathPaneContainerController* controller) = 0;
};

// The spinner of the loading screen: a 32 by 32 view drawing a spinning
// ray layer for as long as it lives.
class PathPaneContainerProgressIndicator : public Platform::View {
    Q_OBJECT
public:
    explicit PathPaneContainerProgressIndicator(const QRectF& frame, QWidget* parent = nullptr);
    ~PathPaneContainerProgressIndicator() override;
    void startAnimation();
    bool isAnimating() const { return animating_; }
    void drawRect(const QRectF& dirtyRect) override;

private:
    Platform::Ref<ProgressIndicatorLayer> layer_;
    std::shared_ptr<Platform::Timer> redrawTimer_;
    bool animating_ = false;
};

// Runs one pane area: it observes a path (a descriptions container) and keeps
// exactly one live pane, the pane of the path's top description. Each change
// of the path rebuilds the area: the live pane updates itself in place when it
// can, otherwise it is replaced by a new pane made by class name. It owns the
// path bar and fills the bottom bar through the live pane; panes push and pop
// descriptions through it.
//
// Main thread only.
class PathPaneContainerController : public NibLoadingPaneController {
    Q_OBJECT
    Q_PROPERTY(LayerAwareScrollView* scrollViewForCurrentPane READ scrollViewForCurrentPane WRITE setScrollViewForCurrentPane)
    Q_PROPERTY(Platform::View* viewForCurrentPane READ viewForCurrentPane WRITE setViewForCurrentPane)
    Q_PROPERTY(PathPaneBackgroundView* backgroundView READ pathPaneBackgroundView WRITE setBackgroundView)
    Q_PROPERTY(ButtonBar* bottomButtonBar READ bottomButtonBar WRITE setBottomButtonBar)
public:
    static inline const QString NibNameString = QStringLiteral("PathPaneContainerView.nib");
    static constexpr double PlaceholderDelay = 0.25;
    static constexpr qint64 EmptyBackgroundMode = 14;

    explicit PathPaneContainerController(QObject* parent = nullptr);
    ~PathPaneContainerController() override;

    // Registers "PathPaneContainerView": a content view holding, each filling
    // it, the background view behind the plain view and the scroll view that
    // host the live pane. The bottom button bar comes from the window's nib.
    static void registerNib();

    // --- placeholder
    void delayedShowEmptyPanePlaceholder();
    void showEmptyPanePlaceholder();
    void removeCurrentEmptyPanePlaceholder();

    // --- titles
    void addObserverForDisplayNameForPane(BaseFunctionPaneController* pane);
    void removeObserverForDisplayNameForPane(BaseFunctionPaneController* pane);
    void manualUpdateForDisplayNameChange();

    // --- the path
    // Stops observing the previous container, keeps and observes the new one
    // (null for none), hands it to the path bar and rebuilds.
    void setFunctionPaneDescriptionContainer(FunctionPaneDescriptionsContainer* container);
    FunctionPaneDescriptionsContainer* functionPaneDescriptionContainer() const { return container_.get(); }
    void appendFunctionPaneWithFunctionPaneDescription(const FunctionPaneDescriptionRef& description);
    void removeLastFunctionPane();
    void replaceFunctionPaneWithFunctionPaneDescription(const FunctionPaneDescriptionRef& description);
    // Removes every pane at once (the document is closing).
    void flushAllPanes();

    // --- the live pane
    BaseFunctionPaneController* currentPaneController() const { return currentPaneController_; }
    // Takes the pane out of the window; it is deleted at the end of the
    // current event, so that a rebuild started by the pane's own handler
    // leaves the pane alive until that handler has returned.
    void removeCurrentPane();
    // Deletes the removed panes now.
    void deleteRetiredPanes();
    void rebuildPanes() { rebuildPanesOrUpdateIfPossible(true); }
    // false forces a new pane even when the live pane could update in place.
    void rebuildPanesOrUpdateIfPossible(bool updateIfPossible);
    void displayLoadingScreenIfNecessaryForFunctionPaneDescription(FunctionPaneDescription* description);
    void removeLoadingScreenIfNecessary();

    // --- NibLoadingPaneController
    QString nibName() const override { return NibNameString; }
    void nibDidLoad() override;
    void contentViewDidAddToSuperView() override;

    // --- fields
    QObject* document() const { return document_.data(); }
    void setDocument(QObject* document) { document_ = document; }
    PathPaneBackgroundView* pathPaneBackgroundView() const { return backgroundView_.data(); }
    void setBackgroundView(PathPaneBackgroundView* view) { backgroundView_ = view; }
    LayerAwareScrollView* scrollViewForCurrentPane() const { return scrollViewForCurrentPane_.data(); }
    void setScrollViewForCurrentPane(LayerAwareScrollView* view) { scrollViewForCurrentPane_ = view; }
    Platform::View* viewForCurrentPane() const { return viewForCurrentPane_.data(); }
    void setViewForCurrentPane(Platform::View* view) { viewForCurrentPane_ = view; }
    PathButtonBarView* pathButtonBarView() const { return pathButtonBarView_.data(); }
    // Retained: the controller keeps the bar alive (it may also have a superview).
    void setPathButtonBarView(PathButtonBarView* view);
    ButtonBar* bottomButtonBar() const { return bottomButtonBar_.data(); }
    void setBottomButtonBar(ButtonBar* bar) { bottomButtonBar_ = bar; }
    PathPaneContainerControllerPlaceholderDelegateProtocol* placeholderDelegate() const { return placeholderDelegate_; }
    void setPlaceholderDelegate(PathPaneContainerControllerPlaceholderDelegateProtocol* delegate)
    {
        placeholderDelegate_ = delegate;
    }
    BasePathPaneContainerControllerPlaceholder* currentPlaceholder() const { return currentPlaceholder_.data(); }
    PathPaneContainerProgressIndicator* progressIndicator() const { return progressIndicator_.data(); }
    bool isCurrentlyModifyingFunctionPaneDescriptionsContainer() const { return modifyingContainer_; }
    // Whether the rebuild last asked for a layer-backed content view.
    bool contentViewWantsLayer() const { return contentViewWantsLayer_; }

    // The shared document controller's updateHandoffState, run at the start
    // of every rebuild; nothing until one is installed.
    using HandoffStateUpdater = std::function<void()>;
    static void setHandoffStateUpdater(HandoffStateUpdater updater);

private:
    void observeContainer();
    void stopObservingContainer();
    void containerDidChange();
    void setContentViewWantsLayer(bool wantsLayer);

    QPointer<QObject> document_;
    QPointer<LayerAwareScrollView> scrollViewForCurrentPane_;
    QPointer<Platform::View> viewForCurrentPane_;
    QPointer<PathPaneBackgroundView> backgroundView_;
    QPointer<PathButtonBarView> pathButtonBarView_;
    QPointer<ButtonBar> bottomButtonBar_;
    QPointer<PathPaneContainerProgressIndicator> progressIndicator_;
    FunctionPaneDescriptionsContainerRef container_;
    quint64 containerObservation_ = 0;
    BaseFunctionPaneController* currentPaneController_ = nullptr;
    // Removed panes wait for the end of the event that removed them.
    QList<QPointer<BaseFunctionPaneController>> retiredPanes_;
    Platform::Guarded<PathPaneContainerControllerPlaceholderDelegateProtocol> placeholderDelegate_;
    QPointer<BasePathPaneContainerControllerPlaceholder> currentPlaceholder_;
    bool modifyingContainer_ = false;
    bool contentViewWantsLayer_ = false;
    // Title observation of the live pane: the object (held, so that removal
    // reaches the object observed even when the pane's answer has changed
    // since) and its tokens.
    QVariant displayNameObserved_;
    QPointer<QObject> displayNameObservedQObject_; // set when the object is a QObject
    QList<quint64> displayNameObservations_;
    quint64 backgroundModeObservation_ = 0;
};
