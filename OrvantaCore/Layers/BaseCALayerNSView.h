#pragma once

#include "Platform/UI/Layer.h"
#include "Platform/UI/View.h"

#include <memory>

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
    void updateTrackingAreas() override;

protected:
    // The view's size changed: the root follows.
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;

private:
    void hoverAt(const QPointF& point);
    void setHovered(CALayerResponder* responder);
    QPointF pointOf(const Platform::Event& event) const { return convertPointFromView(event.locationInWindow(), nullptr); }

    Platform::Ref<Platform::Layer> root_;
    Platform::Ref<Platform::Layer> downLayer_;
    Platform::Ref<CALayerResponder> hovered_;
    bool draggedAfterDown_ = false;
    std::shared_ptr<Platform::TrackingArea> trackingArea_;
};
