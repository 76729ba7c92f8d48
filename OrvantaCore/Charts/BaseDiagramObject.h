#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/Ref.h"

#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariantMap>

namespace Platform {
class GraphicsContext;
}
class BaseDiagramObjectLayer;
class DiagramObjectsContainer;
class Person;

// How an object draws: on screen (its layer), or for print, PDF and PNG,
// where nothing interactive (hover, selection, handles) is drawn.
enum DiagramDrawingMode {
    DiagramDrawingModeScreen = 1,
    DiagramDrawingModeEditing = 2,
    DiagramDrawingModeOutput = 3,
};

// One object of a chart: a person box, a line, a text. Its frame is in the
// chart's object space (points at zoom 1, y up); it draws itself in its own
// space, (0, 0) at the frame's bottom left, y up. A layer made on demand
// shows it on screen at a zoom; print, PDF and PNG draw it directly through
// drawObjectWithMode with the same drawing.
class BaseDiagramObject : public Platform::Object {
public:
    BaseDiagramObject();
    ~BaseDiagramObject() override;

    // The archive's type tag and the key of the object's style in the
    // generator's diagramObjectConfigurationDictionaries ("diagramPersonObject",
    // "diagramLineObject", "diagramTextObject").
    virtual QString diagramObjectKind() const = 0;

    QRectF frame() const { return frame_; }
    void setFrame(const QRectF& frame);
    void moveBy(qreal dx, qreal dy);

    double zPosition() const { return zPosition_; }
    void setZPosition(double z);

    // The style values of the object's kind (colours, fonts, line widths);
    // missing keys take the kind's defaults (DiagramStyles).
    QVariantMap style() const { return style_; }
    void setStyle(const QVariantMap& style);

    // The container holding the object (not retained), or null.
    DiagramObjectsContainer* container() const { return container_; }

    // The frame scaled by zoom (0: the zoom the layer was last laid out for).
    QRectF boundsForZoomFactor(double zoom) const;
    // The object's layer, made on first request and laid out for zoom
    // (0: keep the current zoom): frame = boundsForZoomFactor(zoom).
    BaseDiagramObjectLayer* layerForZoomFactor(double zoom);
    // The layer if one has been made.
    BaseDiagramObjectLayer* existingLayer() const { return layer_.get(); }
    double currentZoomFactor() const { return layerZoom_; }
    // Draws the layer's contents for its current zoom and scale (nothing
    // when it is already drawn for them); discardLayerContents frees them.
    void displayLayer();
    void discardLayerContents();

    // From the object's own space to the chart's object space (a
    // translation to the frame's origin).
    virtual QTransform affineTransformForViewDrawing() const;
    // Draws the object in its own space on context (y up, unflipped).
    virtual void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) = 0;

    // Whether a point of object space is on the object, for clicks and
    // hovering: anywhere in the frame unless the object's shape says less.
    virtual bool containsPointInObjectSpace(const QPointF& point) const { return frame_.contains(point); }

    // The person a person box shows (null for other objects and for boxes
    // read from an archive whose person is not known).
    virtual Person* person() const { return nullptr; }

    // The archive: the object's own values (besides kind, frame, z and
    // style, which the container writes) as plain values, and reading them
    // back; a value of the wrong type or out of range is an error.
    virtual QVariantMap archiveProperties() const { return {}; }
    virtual bool readArchiveProperties(const QVariantMap& properties, Platform::Error* error);

    // Marks the object changed: its layer is laid out and drawn anew, and
    // the container (when in changes) reports it.
    void objectPropertiesDidChange();

protected:
    // For subclasses whose frame follows their own values (a line's points):
    // sets the frame without a notice, as the caller gives one after.
    void setFrameWithoutNotice(const QRectF& frame) { frame_ = frame; }
    // Called by setStyle before the change is reported (a line's frame grows
    // with its width).
    virtual void styleDidChange() {}

private:
    friend class DiagramObjectsContainer;
    QRectF frame_;
    double zPosition_ = 0;
    QVariantMap style_;
    DiagramObjectsContainer* container_ = nullptr;
    Platform::Ref<BaseDiagramObjectLayer> layer_;
    double layerZoom_ = 1;
};
