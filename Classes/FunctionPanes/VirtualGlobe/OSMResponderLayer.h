#pragma once

#include "Platform/UI/Layer.h"

// An overlay layer that takes the mouse: the globe view hands it the press,
// the drags and the release that began on it, each point in the layer's own
// coordinates. The base takes them and does nothing.
class OSMResponderLayer : public Platform::Layer {
public:
    static Platform::Ref<OSMResponderLayer> layer() { return Platform::make<OSMResponderLayer>(); }
    virtual void selectionDownAtPoint(const QPointF& point) { Q_UNUSED(point); }
    virtual void selectionDraggedToPoint(const QPointF& point) { Q_UNUSED(point); }
    virtual void selectionUpAtPoint(const QPointF& point) { Q_UNUSED(point); }
};
