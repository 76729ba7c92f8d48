#pragma once

// What the three-dimensional tree engine asks of the view that shows it and
// tells the pane that hosts it.

#include <QPointF>
#include <QRectF>

class QWidget;
class VirtualTreeObject;

namespace Platform {
class Layer;
}

class VirtualTreeControllerViewDelegateProtocol {
public:
    virtual ~VirtualTreeControllerViewDelegateProtocol() = default;
    // A motion starts or ends: the view renders faster while one runs.
    virtual void didStartAnimation() = 0;
    virtual void didStopAnimation() = 0;
    // The view's bounds in backing-store pixels, and a point of the view
    // (points) in backing-store pixels.
    virtual QRectF hiDPiBounds() const = 0;
    virtual QPointF hiDPiLocation(const QPointF& point) const = 0;
    // The overlay root layer over the OpenGL scene.
    virtual Platform::Layer* rootLayerFromView() const = 0;
    virtual void makeOpenGLContextCurrent() = 0;
    virtual QWidget* getWindow() const = 0;
    virtual void didDoubleClickTreeObject(VirtualTreeObject* object) = 0;
};

class VirtualTreeControllerDelegateProtocol {
public:
    virtual ~VirtualTreeControllerDelegateProtocol() = default;
    // The selected object changed by the user's doing in the tree.
    virtual void mainOpenGLViewDidChangeSelection() = 0;
    // Optional: whether a double-click may start editing the object.
    virtual bool delegateShouldStartEditingObject(VirtualTreeObject* object)
    {
        (void)object;
        return true;
    }
};
