#pragma once

#include "Platform/UI/Layer.h"

#include <QObject>
#include <QPointer>
#include <QRectF>

class BaseDiagramObject;
class BaseDiagramObjectLayer;

// What an object layer asks the view showing it (adopted by the chart view).
class BaseDiagramObjectLayerViewProtocol {
public:
    virtual ~BaseDiagramObjectLayerViewProtocol() = default;
    // The visible part of the container layer, in its (zoomed) space.
    virtual QRectF currentlyVisibleRectForDiagramObjectLayer(BaseDiagramObjectLayer* layer) = 0;
    // The layer's bounds in the container layer's space (zero for null).
    virtual QRectF onScreenRectOfDiagramObjectLayer(BaseDiagramObjectLayer* layer) = 0;
};

// The layer of one chart object: its frame is the object's bounds at the
// layer's zoom; its contents are the object drawn for that zoom and the
// layer's contents scale, made by display() and dropped again when the
// object leaves the visible area.
class BaseDiagramObjectLayer : public Platform::Layer {
public:
    explicit BaseDiagramObjectLayer(BaseDiagramObject* object);

    // The object drawn (not retained: the object owns its layer).
    BaseDiagramObject* diagramObject() const { return object_; }

    // The view showing the layer: a QObject adopting
    // BaseDiagramObjectLayerViewProtocol (not retained).
    void setDiagramLayerView(QObject* view) { view_ = view; }
    BaseDiagramObjectLayerViewProtocol* diagramLayerView() const;

    double zoomFactor() const { return zoom_; }
    void setZoomFactor(double zoom);
    // Whether the contents hold the drawing for the current zoom and scale.
    bool hasDrawnContents() const { return drawnZoom_ > 0; }
    // Draws the object into the contents when they are missing or stale.
    void display() override;
    void discardContents();
    void invalidateContents() { drawnZoom_ = 0; }
    // An object layer moves and resizes with the zoom at once (thousands of
    // implicit animations would only trail behind the view); changes of its
    // appearance animate as usual.
    QVariant defaultActionForKey(const QString& key) override;
    // Within the bounds and on the object's own shape (frames of round or
    // slanted objects overlap).
    bool containsPoint(const QPointF& point) const override;

private:
    friend class BaseDiagramObject;
    BaseDiagramObject* object_;
    QPointer<QObject> view_;
    double zoom_ = 1;
    double drawnZoom_ = 0;
    double drawnScale_ = 0;
};
