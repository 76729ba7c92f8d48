/*
 * Shows the pane for the last description of a path and swaps it when the path changes. The path
 * lives in a container object; the methods that append, remove or replace descriptions edit that
 * container, and the observation set up by observeContainer brings the change back as a rebuild.
 * rebuildPanesOrUpdateIfPossible does the main work: it retires the old pane, drops invalid
 * descriptions from the end of the path, creates and places the new pane, and connects its title,
 * buttons and background mode. With no pane to show, a placeholder is put up after a delay.
 * Replaced panes are kept in a retired list and deleted later, because their own code may still be
 * running.
 */
#include "Classes/FunctionPanes/PathPaneContainerController.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/PathButtonBarView.h"
#include "Classes/FunctionPanes/PathPaneBackgroundView.h"
#include "Classes/FunctionPanes/PathPaneContainerControllerPlaceholder.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/LayerAwareScrollView.h"
#include "Classes/Foundation/ProgressIndicatorLayer.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Nib.h"

#include <QMetaObject>
#include <QPointer>

#include <cmath>

namespace PathPaneContainerControllerCpp {

const QString BackgroundModeKey = QStringLiteral("pathPaneBackgroundMode");

// Flexible left, right, bottom and top margins: stays centred.
constexpr quint64 CentredMask = 45;
// Flexible width and height.
constexpr quint64 FillMask = 18;

// One updater is shared by the controllers of the whole program. Keeping it as a local static
// means it is constructed on first use, whichever code asks first.
PathPaneContainerController::HandoffStateUpdater& handoffStateUpdater()
{
    static PathPaneContainerController::HandoffStateUpdater updater;
    return updater;
}

// The pane class of a description, or null when its name names none.
const BaseFunctionPaneControllerClass* paneClassOf(FunctionPaneDescription* description)
{
    return description ? functionPaneControllerClassNamed(description->functionPaneName()) : nullptr;
}

} // namespace PathPaneContainerControllerCpp

using namespace PathPaneContainerControllerCpp;

// --- PathPaneContainerProgressIndicator

PathPaneContainerProgressIndicator::PathPaneContainerProgressIndicator(const QRectF& frame, QWidget* parent)
    : Platform::View(frame, parent)
{
}

// The timer repeats and its callback holds a bare this, so it has to stop before the view is gone.
PathPaneContainerProgressIndicator::~PathPaneContainerProgressIndicator()
{
    if (redrawTimer_) redrawTimer_->invalidate();
}

void PathPaneContainerProgressIndicator::startAnimation()
{
    // A second call changes nothing, so there is one layer and one timer for the life of the view.
    if (animating_) return;
    animating_ = true;
    layer_ = ProgressIndicatorLayer::layer();
    layer_->setColor(QColor(80, 80, 80));
    layer_->setBounds(QRectF(QPointF(0, 0), frameSize()));
    // Redraw at the layer's tick so the rays are seen to move.
    redrawTimer_ = Platform::RunLoop::main().scheduleTimer(
        this, ProgressIndicatorLayer::kTickInterval, true, [this](Platform::Timer&) { setNeedsDisplay(true); });
}

void PathPaneContainerProgressIndicator::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    Platform::GraphicsContext* context = Platform::GraphicsContext::current();
    if (!layer_ || !context) return;
    layer_->drawInContext(*context);
}

// --- PathPaneContainerController

PathPaneContainerController::PathPaneContainerController(QObject* parent)
    : NibLoadingPaneController(parent)
{
    // The lookup captures nothing, so it does not depend on the controller that installed it, and
    // installing it again from another controller has the same effect.
    BaseFunctionPaneController::setBottomButtonBarLookup(
        [](PathPaneContainerController* controller) -> ButtonBar* {
            return controller ? controller->bottomButtonBar() : nullptr;
        });
}

PathPaneContainerController::~PathPaneContainerController()
{
    // removeCurrentPane merely retires the pane, so the retired list is emptied straight away
    // instead of waiting for the end of the pass. The observation is then ended while container_
    // is still set, because the token has to be given back to that container.
    removeCurrentPane();
    deleteRetiredPanes();
    stopObservingContainer();
    container_ = FunctionPaneDescriptionsContainerRef();
    removeCurrentEmptyPanePlaceholder();
    removeLoadingScreenIfNecessary();
    Platform::RunLoop::main().cancelPreviousPerformRequests(this);
    if (pathButtonBarView_) {
        pathButtonBarView_->setFunctionPaneDescriptionsContainer(nullptr);
        // A bar with a parent is left to that parent, as Qt parents delete their children; one
        // without a parent would have no other owner here.
        if (!pathButtonBarView_->parent()) delete pathButtonBarView_.data();
    }
}

void PathPaneContainerController::setHandoffStateUpdater(HandoffStateUpdater updater)
{
    handoffStateUpdater() = std::move(updater);
}

// --- placeholder

void PathPaneContainerController::delayedShowEmptyPanePlaceholder()
{
    removeCurrentEmptyPanePlaceholder();
    // Checked again when the delay is over, since a pane may have come up in the meantime.
    if (currentPaneController_ || !placeholderDelegate_) return;

    Platform::Transaction::begin();
    // Implicit layer animations are off while the placeholder is put in place, so it appears at
    // once instead of sliding or fading in.
    Platform::Transaction::setDisableActions(true);
    BasePathPaneContainerControllerPlaceholder* placeholder =
        placeholderDelegate_->pathPaneContainerControllerRequestsPlaceholder(this);
    if (placeholder) {
        currentPlaceholder_ = placeholder;
        placeholder->setPathPaneContainerController(this);
        if (backgroundView_) {
            placeholder->setFrame(backgroundView_->frame());
            placeholder->setAutoresizingMask(FillMask);
            backgroundView_->addSubview(placeholder);
        }
        placeholder->didAddToPathPaneContainerController();
        placeholder->viewDidChangeBackingProperties();
    }
    Platform::Transaction::commit();
}

// Each call cancels the pending request before making a new one, so a quick run of rebuilds ends
// in one placeholder, timed from the last of them. The guarded pointer lets the callback do
// nothing if the controller has gone.
void PathPaneContainerController::showEmptyPanePlaceholder()
{
    removeCurrentEmptyPanePlaceholder();
    Platform::RunLoop::main().cancelPreviousPerformRequests(this);
    QPointer<PathPaneContainerController> self(this);
    Platform::RunLoop::main().performAfterDelay(this, PlaceholderDelay, [self] {
        if (self) self->delayedShowEmptyPanePlaceholder();
    });
}

void PathPaneContainerController::removeCurrentEmptyPanePlaceholder()
{
    if (!currentPlaceholder_) return;
    BasePathPaneContainerControllerPlaceholder* placeholder = currentPlaceholder_.data();
    // Cleared before the placeholder is told, so that a call back into this method returns early
    // and cannot delete it twice.
    currentPlaceholder_ = nullptr;
    placeholder->willBeRemovedFromPathPaneContainerController();
    placeholder->removeFromSuperview();
    delete placeholder;
}

// --- titles

void PathPaneContainerController::addObserverForDisplayNameForPane(BaseFunctionPaneController* pane)
{
    if (!pane) return;
    const QVariant object = pane->objectToObserveForDisplayNameChange();
    Platform::KeyValueCoding* observed = Platform::kvcFromVariant(object);
    if (!observed) return;
    // One observed object at a time.
    if (!displayNameObservations_.isEmpty()) removeObserverForDisplayNameForPane(pane);
    displayNameObserved_ = object;
    // Filled just for variants that hold a QObject pointer. For other types it is null, and the
    // removal does not consult it.
    displayNameObservedQObject_ = object.metaType().flags().testFlag(QMetaType::PointerToQObject) ? object.value<QObject*>() : nullptr;
    for (const QString& keyPath : pane->keysForObjectToObserveForDisplayNameChange()) {
        displayNameObservations_.append(observed->addObserver(
            this, keyPath, Platform::KeyValueObservingOptionNew,
            [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                manualUpdateForDisplayNameChange();
            }));
    }
}

void PathPaneContainerController::removeObserverForDisplayNameForPane(BaseFunctionPaneController* pane)
{
    // The pane is tested for null and otherwise not used: what gets undone comes from the stored
    // object and tokens.
    if (!pane) return;
    // A QObject that went away took its observations with it.
    const bool isQObject = displayNameObserved_.metaType().flags().testFlag(QMetaType::PointerToQObject);
    if (!isQObject || displayNameObservedQObject_)
        if (Platform::KeyValueCoding* observed = Platform::kvcFromVariant(displayNameObserved_))
            for (quint64 token : std::as_const(displayNameObservations_)) observed->removeObserver(token);
    displayNameObservations_.clear();
    displayNameObserved_ = QVariant();
}

void PathPaneContainerController::manualUpdateForDisplayNameChange()
{
    if (pathButtonBarView_) pathButtonBarView_->update();
}

// --- the path

void PathPaneContainerController::observeContainer()
{
    if (!container_) return;
    containerObservation_ = container_->addObserver(
        this, FunctionPaneDescriptionsContainer::FunctionPaneDescriptionsKey, Platform::KeyValueObservingOptionNew,
        [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange& change) {
            // A prior notice comes before the change, while the container still holds the old
            // path; rebuilding then would show the old pane again.
            if (!change.isPrior) containerDidChange();
        });
}

void PathPaneContainerController::stopObservingContainer()
{
    // Must run before container_ is given a new value, because the token is valid for the
    // container that issued it. A token of 0 means that nothing is observed.
    if (container_ && containerObservation_) container_->removeObserver(containerObservation_);
    containerObservation_ = 0;
}

void PathPaneContainerController::containerDidChange()
{
    // Set while a rebuild edits the path itself; without this test such an edit would start a
    // second rebuild inside the first.
    if (modifyingContainer_) return;
    rebuildPanes();
}

// The old container is let go before the new one is stored and observed. The rebuild comes last
// and runs for null too, which clears the pane and leads to the placeholder.
void PathPaneContainerController::setFunctionPaneDescriptionContainer(FunctionPaneDescriptionsContainer* container)
{
    stopObservingContainer();
    container_ = FunctionPaneDescriptionsContainerRef(container);
    if (pathButtonBarView_) pathButtonBarView_->setFunctionPaneDescriptionsContainer(container);
    observeContainer();
    rebuildPanes();
}

void PathPaneContainerController::appendFunctionPaneWithFunctionPaneDescription(
    const FunctionPaneDescriptionRef& description)
{
    if (!container_) {
        auto empty = Platform::make<FunctionPaneDescriptionsContainer>();
        setFunctionPaneDescriptionContainer(empty.get());
    }
    // No rebuild is requested here; it follows from the observation of the container's
    // descriptions.
    container_->addFunctionPaneDescription(description, true);
}

void PathPaneContainerController::removeLastFunctionPane()
{
    if (container_) container_->removeLastFunctionPaneDescriptionAndTakeHistorySnapshot(true);
}

void PathPaneContainerController::replaceFunctionPaneWithFunctionPaneDescription(
    const FunctionPaneDescriptionRef& description)
{
    // With an empty path there is nothing to replace, and the description is ignored rather than
    // appended.
    if (container_ && !container_->functionPaneDescriptions().isEmpty())
        container_->replaceFunctionPaneWithFunctionPaneDescription(description, true);
}

void PathPaneContainerController::flushAllPanes()
{
    // The pane goes first, so that it hears of its removal while the container is still in place.
    removeCurrentPane();
    setFunctionPaneDescriptionContainer(nullptr);
    // The document is closing: its panes go before its context does.
    deleteRetiredPanes();
}

void PathPaneContainerController::deleteRetiredPanes()
{
    // The list is emptied before the first delete, so a call that comes in from a pane's
    // destructor finds nothing to delete twice. Panes that have already gone are null here, and
    // deleting null does nothing.
    const QList<QPointer<BaseFunctionPaneController>> retired = std::exchange(retiredPanes_, {});
    for (const QPointer<BaseFunctionPaneController>& pane : retired) delete pane.data();
}

// --- the live pane

void PathPaneContainerController::removeCurrentPane()
{
    if (!currentPaneController_) return;
    BaseFunctionPaneController* pane = currentPaneController_;
    removeObserverForDisplayNameForPane(pane);
    // The pane is told while its view is still in place and its link to this controller still set,
    // so it can use both to finish its work.
    pane->paneWillBeRemoved();
    if (backgroundModeObservation_) pane->removeObserver(backgroundModeObservation_);
    backgroundModeObservation_ = 0;
    pane->removeFromSuperView();
    pane->setPathPaneContainerController(nullptr);
    currentPaneController_ = nullptr;
    // The rebuild may run inside one of the pane's own handlers (a button of
    // its sheet asking to edit another object): it goes once that event is
    // over, as the bar's buttons do.
    retiredPanes_.append(pane);
    // Two panes retired in one pass are both on the list: the first run deletes them, and a
    // further run would find it empty.
    Platform::RunLoop::main().callAtEndOfPass(this, QStringLiteral("deleteRetiredPanes"), [this] { deleteRetiredPanes(); });
    if (bottomButtonBar_) bottomButtonBar_->flush();
}

void PathPaneContainerController::setContentViewWantsLayer(bool wantsLayer)
{
    // The wish is stored even when the content view does not exist yet.
    contentViewWantsLayer_ = wantsLayer;
    if (contentView()) contentView()->setProperty("wantsLayer", wantsLayer);
}

// Closes any open floating widget and runs the handoff updater first, even if the present pane is
// then kept. With updateIfPossible, a pane that accepts the new last description is updated in
// place; otherwise it is replaced by a new one.
void PathPaneContainerController::rebuildPanesOrUpdateIfPossible(bool updateIfPossible)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    if (handoffStateUpdater()) handoffStateUpdater()();

    const bool hasPath = container_ && !container_->functionPaneDescriptions().isEmpty();

    // A pane that can show the new top description keeps everything as it is.
    if (updateIfPossible && currentPaneController_ && hasPath) {
        FunctionPaneDescription* top = container_->functionPaneDescriptions().last().get();
        if (currentPaneController_->canUpdateWithFunctionPaneDescription(top)) {
            currentPaneController_->updateWithFunctionPaneDescription(top);
            return;
        }
    }

    removeCurrentPane();

    // Edits made by the class and the validity pass are not announced as new rebuilds.
    FunctionPaneDescriptionsContainerRef container = container_;
    modifyingContainer_ = true;
    if (hasPath) {
        if (const BaseFunctionPaneControllerClass* paneClass =
                paneClassOf(container->functionPaneDescriptions().last().get()))
            paneClass->modifyFunctionPaneDescriptionContainerPriorToRebuilding(container.get());
    }
    modifyingContainer_ = false;

    // Asked of the container again instead of relying on hasPath, because the class may have just
    // edited the path.
    if (container && !container->functionPaneDescriptions().isEmpty()) {
        FunctionPaneDescriptionRef top = container->functionPaneDescriptions().last();
        const BaseFunctionPaneControllerClass* paneClass = paneClassOf(top.get());
        // Drops descriptions from the end until one is valid or a single one is left. With A, B,
        // C, where B and C are invalid, C goes, then B, and A stays without being checked. A name
        // with no pane class counts as invalid.
        while (container->functionPaneDescriptions().size() >= 2
               && !(paneClass && paneClass->isPaneValidForFunctionPaneDescription(top.get()))) {
            modifyingContainer_ = true;
            container->removeLastFunctionPaneDescriptionAndTakeHistorySnapshot(false);
            modifyingContainer_ = false;
            top = container->functionPaneDescriptions().last();
            paneClass = paneClassOf(top.get());
        }

        setContentViewWantsLayer(paneClass && paneClass->supportsLayerBackedView());
        // Comes before the pane is created and its nib loaded, the steps that the loading screen
        // is meant to cover.
        displayLoadingScreenIfNecessaryForFunctionPaneDescription(top.get());

        QObject* created = paneClass ? top->functionPaneForDescription() : nullptr;
        auto* pane = qobject_cast<BaseFunctionPaneController*>(created);
        // An object of another type cannot be shown and would leak, so it is deleted; for null
        // this does nothing.
        if (!pane) delete created;
        if (pane) {
            // Set before the nib is loaded, so that the pane can already reach its container
            // controller during loading.
            pane->setPathPaneContainerController(this);
            pane->loadNib();
            if (pane->outerScrollViewForPane() && scrollViewForCurrentPane_) {
                // One scroll view serves successive panes, so its scrollers and cursor are set
                // anew for the pane that now uses it. The plain view is hidden in exchange, and
                // the other branch does the reverse.
                scrollViewForCurrentPane_->setAutohidesScrollers(
                    pane->automaticallyHideScrollBarsOnOuterScrollViewForPane());
                scrollViewForCurrentPane_->contentView()->setCursor(Qt::ArrowCursor);
                pane->addAsSubViewToScrollView(scrollViewForCurrentPane_.data());
                scrollViewForCurrentPane_->setHidden(false);
                if (viewForCurrentPane_) viewForCurrentPane_->setHidden(true);
            } else {
                if (viewForCurrentPane_) pane->addAsSubViewToContainerView(viewForCurrentPane_.data());
                if (scrollViewForCurrentPane_) scrollViewForCurrentPane_->setHidden(true);
                if (viewForCurrentPane_) viewForCurrentPane_->setHidden(false);
            }
            currentPaneController_ = pane;
            pane->startBottomButtonBarPopulate();
            addObserverForDisplayNameForPane(pane);
        }
    } else {
        if (scrollViewForCurrentPane_) scrollViewForCurrentPane_->setHidden(true);
        setContentViewWantsLayer(true);
    }

    if (currentPaneController_) {
        BaseFunctionPaneController* pane = currentPaneController_;
        backgroundModeObservation_ = pane->addObserver(
            this, BackgroundModeKey, Platform::KeyValueObservingOptionNew,
            [this, pane](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange& change) {
                // Comparing with the current pane ignores a late notice from one that has been
                // replaced.
                if (change.isPrior || pane != currentPaneController_) return;
                if (backgroundView_) backgroundView_->setBackgroundMode(int(pane->pathPaneBackgroundMode()));
            });
        // The observation reports later changes, so the mode the pane starts with has to be
        // applied by hand.
        if (backgroundView_) backgroundView_->setBackgroundMode(int(pane->pathPaneBackgroundMode()));
    } else if (backgroundView_) {
        backgroundView_->setBackgroundMode(int(EmptyBackgroundMode));
    }

    if (container_ && containerView()) containerView()->setNeedsDisplay(true);
    if (currentPaneController_) currentPaneController_->pathPaneContainerControllerDidFinishAddingPane();
    removeLoadingScreenIfNecessary();
    // A pane that could not be created ends up here as well, and is treated like an empty path.
    if (currentPaneController_)
        removeCurrentEmptyPanePlaceholder();
    else
        showEmptyPanePlaceholder();
}

void PathPaneContainerController::displayLoadingScreenIfNecessaryForFunctionPaneDescription(
    FunctionPaneDescription* description)
{
    const BaseFunctionPaneControllerClass* paneClass = paneClassOf(description);
    if (!paneClass || !paneClass->displayLoadingScreenPriorToOpen()) return;
    removeCurrentEmptyPanePlaceholder();
    Platform::View* content = contentView();
    // An indicator that is already up is reused, so the screen is not stacked twice.
    if (!progressIndicator_) {
        const QSizeF size = content ? content->bounds().size() : QSizeF();
        // Centres a 32 by 32 square, rounding to whole units so its edges stay sharp: a content
        // view of 601 by 400 gives 301 - 16 = 285 and 200 - 16 = 184.
        const QRectF frame(std::round(size.width() / 2) - 16, std::round(size.height() / 2) - 16, 32, 32);
        auto* indicator = new PathPaneContainerProgressIndicator(frame);
        indicator->setAutoresizingMask(CentredMask);
        indicator->startAnimation();
        progressIndicator_ = indicator;
        if (content) content->addSubview(indicator);
    }
    if (scrollViewForCurrentPane_) scrollViewForCurrentPane_->setHidden(true);
    if (backgroundView_) backgroundView_->setBackgroundMode(0);
    // Draws at once. The pane is created in the same pass, so an ordinary repaint request would
    // not be served until the loading was over.
    if (content) content->display();
}

void PathPaneContainerController::removeLoadingScreenIfNecessary()
{
    if (!progressIndicator_) return;
    PathPaneContainerProgressIndicator* indicator = progressIndicator_.data();
    // Forgotten before it is deleted, so the member does not point to a view on its way out; the
    // indicator's destructor stops its timer.
    progressIndicator_ = nullptr;
    indicator->removeFromSuperview();
    delete indicator;
}

// --- NibLoadingPaneController

void PathPaneContainerController::registerNib()
{
    const QString name = Platform::Nib::canonicalName(NibNameString);
    // Registered once under its name; later calls find it and leave it alone.
    if (Platform::Nib::hasNib(name)) return;
    Platform::Nib::registerNib(name, [](Platform::NibContext& nib) {
        const QRectF area(0, 0, 600, 400);
        const quint64 filling = Platform::ViewWidthSizable | Platform::ViewHeightSizable;
        auto* content = nib.make<Platform::View>(area);
        content->setAutoresizingMask(filling);
        auto* background = nib.make<PathPaneBackgroundView>(area);
        auto* plain = nib.make<Platform::View>(area);
        auto* scroll = nib.make<LayerAwareScrollView>(area);
        scroll->setHasVerticalScroller(true);
        scroll->setHasHorizontalScroller(true);
        scroll->setHidden(true);
        // The order sets the stacking: the background is added first and lies lowest, with the
        // plain view and then the scroll view above it.
        for (Platform::View* view : {static_cast<Platform::View*>(background), plain, static_cast<Platform::View*>(scroll)}) {
            view->setAutoresizingMask(filling);
            content->addSubview(view);
        }
        nib.addTopLevelObject(content);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("backgroundView"), background);
        nib.connectOutlet(nib.owner(), QStringLiteral("viewForCurrentPane"), plain);
        nib.connectOutlet(nib.owner(), QStringLiteral("scrollViewForCurrentPane"), scroll);
    });
}

void PathPaneContainerController::nibDidLoad()
{
    NibLoadingPaneController::nibDidLoad();
    if (bottomButtonBar_) {
        bottomButtonBar_->setDrawBlackLineAtBottom(false);
        bottomButtonBar_->setSpaceBetweenViews(12);
    }
    // A path may have been set before the views existed, so the pane is built again now that there
    // is somewhere to put it.
    rebuildPanes();
}

void PathPaneContainerController::contentViewDidAddToSuperView()
{
    NibLoadingPaneController::contentViewDidAddToSuperView();
    QWidget* window = contentView() ? contentView()->window() : nullptr;
    // A pane window registers its controller and hands back its path bar.
    if (window && window->inherits("PathPaneContainerWindow"))
        QMetaObject::invokeMethod(window, "setPathPaneContainerController", Q_ARG(QObject*, this));
}

void PathPaneContainerController::setPathButtonBarView(PathButtonBarView* view)
{
    if (pathButtonBarView_ == view) return;
    PathButtonBarView* old = pathButtonBarView_.data();
    pathButtonBarView_ = view;
    // The member already points to the new bar when the old one is deleted, and an old bar with a
    // parent is left to that parent.
    if (old && !old->parent()) delete old;
    if (view) view->setFunctionPaneDescriptionsContainer(container_.get());
}

#include "moc_PathPaneContainerController.cpp"
