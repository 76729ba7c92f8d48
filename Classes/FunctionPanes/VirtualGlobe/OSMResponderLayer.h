#pragma once

#include "Platform/UI/Layer.h"

// An overlay layer that takes the mouse: the globe view hands it the press,
// the drags and the release that began on it, each point in the layer's own
// coordinates. The base passes them on to its superlayer, converted, when
// that is a responder as well (so a part of a responder answers as the
// whole), and otherwise does nothing.
class OSMResponderLayer : public Platform::Layer {
public:
    static Platform::Ref<OSMResponderLayer> layer() { return Platform::make<OSMResponderLayer>(); }
    virtual void selectionDownAtPoint(const QPointF& point)
    {
        if (OSMResponderLayer* up = responderSuperlayer()) up->selectionDownAtPoint(pointInSuperlayer(point));
    }
    virtual void selectionDraggedToPoint(const QPointF& point)
    {
        if (OSMResponderLayer* up = responderSuperlayer()) up->selectionDraggedToPoint(pointInSuperlayer(point));
    }
    virtual void selectionUpAtPoint(const QPointF& point)
    {
        if (OSMResponderLayer* up = responderSuperlayer()) up->selectionUpAtPoint(pointInSuperlayer(point));
    }

private:
    OSMResponderLayer* responderSuperlayer() const { return dynamic_cast<OSMResponderLayer*>(superlayer()); }
    QPointF pointInSuperlayer(const QPointF& point) const { return superlayer()->convertPointFromLayer(point, this); }
};
