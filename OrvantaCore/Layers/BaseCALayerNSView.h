#pragma once

#include "Platform/UI/Layer.h"
#include "Platform/UI/View.h"

#include <functional>
#include <memory>
#include <optional>

class BaseCALayerNSView;

// A layer that receives the pointer from the view hosting its tree: hover
// (entered, exited), presses and the wheel. Each callback answers whether it
// handled the event.
class CALayerResponder : public Platform::Layer {
public:
    CALayerResponder() = default;
    static Platform::Ref<CALayerResponder> layer() { return Platform::make<CALayerResponder>(); }

    virtual bool mouseEntered() { return false; }
    virtual bool mouseExited() { return false; }
    virtual bool mouseDown(const Platform::Event& event) { Q_UNUSED(event); return false; }
    virtual bool mouseUp(const Platform::Event& event, bool inside, bool mouseDraggedAfterDown)
    {
        Q_UNUSED(event);
        Q_UNUSED(inside);
        Q_UNUSED(mouseDraggedAfterDown);
        return false;
    }
    // A second click released over the view: inside and mouseDraggedAfterDown
    // as for mouseUp. Not handled (false, the default): mouseUp gets it as a
    // plain release.
    virtual bool mouseDoubleClick(const Platform::Event& event, bool inside, bool mouseDraggedAfterDown)
    {
        Q_UNUSED(event);
        Q_UNUSED(inside);
        Q_UNUSED(mouseDraggedAfterDown);
        return false;
    }
    // delta: the wheel's movement in points (x sideways, y upwards).
    virtual bool scrollWheelChanged(const QPointF& delta) { Q_UNUSED(delta); return false; }

    // The nearest responder at or above layer, or null.
    static CALayerResponder* responderFor(Platform::Layer* layer);
};

// A view that hosts a layer tree (its root fills the view's bounds) and hands
// the pointer to it: presses go to the subclass with the layer hit
// (mouseDownInLayer and friends); hover and the wheel go to the
// CALayerResponder under the pointer, the nearest one at or above the layer
// hit. The tree redraws when any of its layers asks.
//
// A press runs in one of two ways, chosen when the button goes down:
// - on a layer: mouseDownInLayer, else the responder's mouseDown; drags go
//   to mouseDraggedInLayer with the layer pressed; the release goes to
//   mouseUpInLayer (mouseDoubleClickInLayer for a second click), else to the
//   responder (mouseDoubleClick, then mouseUp);
// - when neither takes the press: mouseDownWithoutResponderHit, and when
//   that answers true, its drags and release go to the "without responder
//   hit" hooks (panning, rubber bands).
// What nobody takes passes on to the superview. Drag deltas are the
// pointer's movement since the previous drag event, x to the right and y
// downwards (as an event's deltas); drag points are in the view's bounds
// space. While a handler runs, currentMouseEvent() answers its event.
class BaseCALayerNSView : public Platform::View {
    Q_OBJECT

public:
    explicit BaseCALayerNSView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~BaseCALayerNSView() override;

    // The root of the hosted tree (its frame follows the view's bounds).
    Platform::Layer* hostLayer() const { return root_.get(); }

    // --- what a subclass answers (true: handled)
    virtual bool mouseDownInLayer(const Platform::Event& event, Platform::Layer* layer);
    virtual bool mouseUpInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside, bool mouseDraggedAfterDown);
    virtual bool mouseDoubleClickInLayer(const Platform::Event& event, Platform::Layer* layer, bool inside, bool mouseDraggedAfterDown);
    // After every change of the frame.
    virtual void viewFrameDidChange(const QRectF& frame) { Q_UNUSED(frame); }
    // The pointer moved onto or off a layer: the deepest layer under it (the
    // root counts as none). Exit comes before entry.
    virtual bool mouseEnteredInLayer(Platform::Layer* layer) { Q_UNUSED(layer); return false; }
    virtual bool mouseExitedInLayer(Platform::Layer* layer) { Q_UNUSED(layer); return false; }
    virtual bool mouseDraggedInLayer(const Platform::Event& event, Platform::Layer* layer, const QPointF& point,
                                     const QPointF& delta);
    virtual bool mouseDownWithoutResponderHit(const Platform::Event& event);
    virtual bool mouseDraggedWithoutResponderHit(const Platform::Event& event, const QPointF& delta);
    virtual bool mouseUpWithoutResponderHit(const Platform::Event& event);
    // True: the right button presses, drags and releases as the left one
    // does. False (the default): they pass on (context menus).
    virtual bool handleRightMouseDownAsMouseDown() const { return false; }

    // The responder at a point of the window's base space (an event's
    // locationInWindow), or null.
    CALayerResponder* responderAtPoint(const QPointF& pointInWindow) const;
    // The event being handled, or null outside a mouse handler.
    const Platform::Event* currentMouseEvent() const { return currentEvent_ ? &*currentEvent_ : nullptr; }
    // The layer the pointer is over (null: none or the root).
    Platform::Layer* enteredLayer() const { return entered_.get(); }

    // On: the wheel never reaches the layers and passes on to the superview.
    bool ignoreScrollWheelEvents() const { return ignoreScrollWheelEvents_; }
    void setIgnoreScrollWheelEvents(bool ignore) { ignoreScrollWheelEvents_ = ignore; }
    // On: the view is flipped and the root lays its sublayers out from the
    // top (geometryFlipped), so frames read as in a flipped view; drawing
    // stays upright.
    bool contentsAreFlipped() const { return contentsAreFlipped_; }
    void setContentsAreFlipped(bool flipped);
    bool isFlipped() const override { return contentsAreFlipped_; }

    // Brings every layer of the hosted tree to the screen's scale (the
    // window's device pixel ratio), with actions off.
    void adjustContentScaleOfAllCALayers();

    // The small pop-up bounce added to badges under the key "popup".
    static Platform::Ref<Platform::Animation> popUpAnimation();

    // The responder the pointer is over (for tests and subclasses).
    CALayerResponder* hoveredResponder() const { return hovered_.get(); }
    // The layer the hosted tree has at a point of the view's bounds space.
    Platform::Layer* layerAtPoint(const QPointF& point) const;

    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Platform::Event& event) override;
    void mouseDragged(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    void mouseMoved(const Platform::Event& event) override;
    void mouseEntered(const Platform::Event& event) override;
    void mouseExited(const Platform::Event& event) override;
    void scrollWheel(const Platform::Event& event) override;
    void rightMouseDown(const Platform::Event& event) override;
    void rightMouseDragged(const Platform::Event& event) override;
    void rightMouseUp(const Platform::Event& event) override;
    void updateTrackingAreas() override;

protected:
    // The view's size changed: the root follows.
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;

private:
    // Runs handle with event as the current mouse event (restoring the one before).
    void withCurrentEvent(const Platform::Event& event, const std::function<void()>& handle);
    void pressDown(const Platform::Event& event);
    void pressDragged(const Platform::Event& event);
    void pressUp(const Platform::Event& event);
    void setEntered(Platform::Layer* layer);
    void hoverAt(const QPointF& point);
    void setHovered(CALayerResponder* responder);
    QPointF pointOf(const Platform::Event& event) const { return convertPointFromView(event.locationInWindow(), nullptr); }

    Platform::Ref<Platform::Layer> root_;
    Platform::Ref<Platform::Layer> downLayer_;
    Platform::Ref<CALayerResponder> hovered_;
    Platform::Ref<Platform::Layer> entered_;
    bool draggedAfterDown_ = false;
    bool pressWithoutResponder_ = false;
    bool rightPressAsLeft_ = false;
    bool ignoreScrollWheelEvents_ = false;
    bool contentsAreFlipped_ = false;
    QPointF lastDragLocation_;
    std::optional<Platform::Event> currentEvent_;
    std::shared_ptr<Platform::TrackingArea> trackingArea_;
};
