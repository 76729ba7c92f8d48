#pragma once

#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "Platform/Base/Error.h"

#include <QPointer>

class DiagramView;
class ErrorBadgeLayer;
namespace Platform {
class Scroller;
}

// What a chart view asks and tells its delegate (the chart pane). Every
// operation is optional: the defaults answer as an absent delegate would.
class DiagramViewDelegateProtocol {
public:
    virtual ~DiagramViewDelegateProtocol() = default;
    virtual bool respondsToDiagramObjectValidForMouseDown() const { return false; }
    virtual bool diagramObjectValidForMouseDown(BaseDiagramObject* object) { Q_UNUSED(object); return true; }
    virtual void diagramObjectHasBeenClicked(BaseDiagramObject* object) { Q_UNUSED(object); }
    virtual void mouseHasEnteredDiagramObject(BaseDiagramObject* object) { Q_UNUSED(object); }
    virtual void mouseHasExitedDiagramObject(BaseDiagramObject* object) { Q_UNUSED(object); }
    virtual void zoomFactorChanged() {}
    // Both must be answered (respondsToZoomLimits) for gesture limits to apply.
    virtual bool respondsToZoomLimits() const { return false; }
    virtual float maximumZoomFactor() { return 0; }
    virtual float minimumZoomFactor() { return 0; }
    virtual void diagramViewDidScroll(DiagramView* view) { Q_UNUSED(view); }
};

// Shows one objects container as layers: one per object inside a container
// layer whose sublayer transform scrolls the chart; zoom, fit, centring,
// two thin scrollers beside the view, panning and gesture zoom, an error
// badge and one pop-up layer. Object space is the container's at zoom 1;
// zoomed space is that times the zoom factor; y points up.
class DiagramView : public BaseCALayerNSView,
                    public BaseDiagramObjectLayerViewProtocol,
                    public DiagramObjectsContainerDelegateProtocol {
    Q_OBJECT

public:
    static constexpr qreal scrollerThickness = 11;
    static constexpr qreal scrollAreaMargin = 20;
    static constexpr float fitFactor = 0.99f;

    explicit DiagramView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~DiagramView() override;

    DiagramObjectsContainer* objectsContainer() const { return objectsContainer_.get(); }
    virtual void setObjectsContainer(DiagramObjectsContainer* container);
    // A QObject adopting DiagramViewDelegateProtocol (not retained).
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    Platform::Scroller* verticalScroller() const;
    Platform::Scroller* horizontalScroller() const;

    Platform::Layer* objectsContainerLayer() const { return objectsContainerLayer_.get(); }

    float zoomFactor() const { return zoomFactor_; }
    virtual void setZoomFactor(float zoom, bool animated);
    // Modes: 0 fit both ways (and centre first), 10 fit the width, 11 the height.
    void setZoomFactorToFitWithMaxZoomFactor(float maximum, float minimum, int mode);
    void focusOnDiagramObject(BaseDiagramObject* object);

    QPointF centerOfCurrentViewRectInObjectSpace() const;
    virtual QRectF smallestScrollAreaRect() const;
    QRectF boundsOfObjects() const { return boundsOfObjects_; }
    QRectF zoomedBoundsOfObjects() const { return zoomedBoundsOfObjects_; }
    QRectF currentScrollArea() const { return currentScrollArea_; }
    QRectF currentViewRect() const { return currentViewRect_; }
    // The rectangle drawn: currentViewRect widened by the hidden scrollers' space.
    QRectF visibleRect() const;
    bool currentViewIsLocked() const { return currentViewIsLocked_; }
    void setCurrentViewIsLocked(bool locked) { currentViewIsLocked_ = locked; }

    void updateViewFrameSize();
    void updateContainerTransformAnimated(bool animated);
    void updateScrollerVisibilityAndPositionsWithVerticalVisible(bool vertical, bool horizontal);
    // objects: null for all of the container's.
    void rebuildLayersForObjects(const QList<BaseDiagramObject*>* objects, bool displayVisibleLayers);

    void presentErrorBadgeWithError(const Platform::Error& error);
    void removeErrorBadge();
    ErrorBadgeLayer* errorBadgeLayer() const { return errorBadgeLayer_.get(); }

    // The pop-up shown over an object (the person bubble).
    void presentPopup(Platform::Layer* popup, BaseDiagramObject* object);
    void removeCurrentPopup();
    Platform::Layer* currentPopup() const { return currentPopup_.get(); }

    Q_INVOKABLE void horizontalScrollerChanged(QObject* sender);
    Q_INVOKABLE void verticalScrollerChanged(QObject* sender);

    // BaseDiagramObjectLayerViewProtocol
    QRectF currentlyVisibleRectForDiagramObjectLayer(BaseDiagramObjectLayer* layer) override;
    QRectF onScreenRectOfDiagramObjectLayer(BaseDiagramObjectLayer* layer) override;
    // DiagramObjectsContainerDelegateProtocol
    void objectsPropertiesDidChange(DiagramObjectsContainer* container) override;

    // BaseCALayerNSView hooks
    bool mouseEnteredInLayer(Platform::Layer* layer) override;
    bool mouseExitedInLayer(Platform::Layer* layer) override;
    bool mouseDownInLayer(const Platform::Event& event, Platform::Layer* layer) override;
    bool mouseUpInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside, bool mouseDraggedAfterDown) override;
    bool mouseDownWithoutResponderHit(const Platform::Event& event) override;
    bool mouseDraggedWithoutResponderHit(const Platform::Event& event, const QPointF& delta) override;
    void viewFrameDidChange(const QRectF& frame) override;
    void scrollWheel(const Platform::Event& event) override;
    void magnifyWithEvent(const Platform::Event& event) override;
    // A second click on an object clicks it as the first did.
    bool mouseDoubleClickInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside,
                                 bool mouseDraggedAfterDown) override;
    void viewDidMoveToSuperview() override;
    void viewDidChangeBackingProperties() override;

protected:
    DiagramViewDelegateProtocol* viewDelegate() const;

private:
    // The object layer at or above layer, below the container layer.
    BaseDiagramObjectLayer* objectLayerFor(Platform::Layer* layer) const;
    // A gesture's zoom within the delegate's limits (when it gives both).
    float limitedGestureZoom(float zoom) const;
    // A scroller's value after its last hit part.
    double scrollerValueAfterHit(Platform::Scroller* scroller) const;
    void updateContainerTransformInTransaction(bool animated);
    void removeObjectLayersOfContainer(DiagramObjectsContainer* container);

private:
    Platform::Ref<DiagramObjectsContainer> objectsContainer_;
    Platform::Ref<Platform::Layer> objectsContainerLayer_;
    QPointer<QObject> delegate_;
    QRectF boundsOfObjects_;
    QRectF zoomedBoundsOfObjects_;
    QRectF currentScrollArea_;
    QRectF currentViewRect_;
    bool currentViewIsLocked_ = false;
    float zoomFactor_ = 1.0f;
    QPointer<Platform::Scroller> verticalScroller_;
    QPointer<Platform::Scroller> horizontalScroller_;
    bool viewFrameDidChangeSuspended_ = false;
    Platform::Ref<Platform::Layer> currentPopup_;
    Platform::Ref<ErrorBadgeLayer> errorBadgeLayer_;
};
