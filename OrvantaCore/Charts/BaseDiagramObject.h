#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/Ref.h"

#include <QPainterPath>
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

    // --- editing in the chart editor. Points are in object space (zoom 1,
    // y up). The edit view decides which objects get which call; the object
    // decides what a drag or a handle does to it. The defaults make a
    // rectangle that moves as a whole and resizes by eight handles (corners
    // and edge midpoints, counter-clockwise from the bottom left); kinds
    // that are not boxes (lines) answer their own handles.
    virtual void editObjectHasBeenSelected();
    virtual void editObjectHasBeenDeselected();
    bool isEditSelected() const { return editSelected_; }
    virtual int editHandlesCount() const;
    virtual bool editIsHandleAtIndexEnabled(int index) const;
    virtual QPointF editPositionOfHandleAtIndex(int index) const;
    // A move: from is where the drag began (the same point for every step),
    // to where the pointer is now; the object lands at its starting frame
    // moved by to - from.
    virtual void editBeginDraggingAtPoint(const QPointF& point);
    virtual void editObjectDraggedFromPoint(const QPointF& from, const QPointF& to);
    virtual void editEndDragging();
    // A handle drag, measured from the drag's start as a move is.
    virtual void editBeginDragginHandleAtIndex(int index, const QPointF& point);
    virtual void editHandleDraggedWithIndex(int index, const QPointF& from, const QPointF& to);
    virtual void editEndDraggingHandle();
    virtual void editMouseEntered();
    virtual void editMouseExited();
    bool isEditHovered() const { return editHovered_; }
    // The class name of the inspector view that edits this kind (one of the
    // editor's "DiagramEditViewInspector...View" classes); empty: the
    // inspector shows nothing for it.
    virtual QString classForInspectorView() const { return QString(); }
    // The smallest size a handle drag leaves a box.
    static constexpr qreal editMinimumSize = 10;
    // The frame a handle drag of a box makes: start with the edges under
    // handle index moved by delta; the opposite edges stay, and no side
    // gets shorter than editMinimumSize (a handle dragged across the
    // opposite edge stops there).
    static QRectF editResizedFrame(const QRectF& start, int index, const QPointF& delta);
    // In screen and editing modes, a thin outline of the frame while the
    // object is selected or hovered; nothing in output mode. The object's
    // layer draws it over the object.
    void drawEditOutlineWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context);
    // The outline's shape in the object's own space: the frame's rectangle
    // unless the object's shape says otherwise (a fan sector).
    virtual QPainterPath editOutlinePath() const;

    // Key-value coding of the style: a key of the kind's default style
    // answers the style's value (the default when unset) and setting it
    // stores a value of the default's type through setStyle ("frame" and
    // "zPosition" read and set those too). Subclasses answer their own keys
    // first.
    QVariant valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;
    // The style keys of the object's kind with their defaults: the keys the
    // style's key-value coding answers (DiagramStyles' defaults of the kind
    // unless the kind keeps its own).
    virtual QVariantMap styleDefaults() const;

protected:
    // For subclasses whose frame follows their own values (a line's points):
    // sets the frame without a notice, as the caller gives one after.
    void setFrameWithoutNotice(const QRectF& frame) { frame_ = frame; }
    // Called by setStyle before the change is reported (a line's frame grows
    // with its width).
    virtual void styleDidChange() {}
    // Takes the frame a handle drag made (editResizedFrame of the start):
    // the default sets it; kinds whose contents follow the size (a text's
    // wrapping) override.
    virtual void editApplyResizedFrame(const QRectF& frame);
    // The frame when the current drag began.
    QRectF editStartFrame() const { return editStartFrame_; }

private:
    friend class DiagramObjectsContainer;
    void redrawLayerForEditingState();
    QRectF frame_;
    double zPosition_ = 0;
    QVariantMap style_;
    DiagramObjectsContainer* container_ = nullptr;
    Platform::Ref<BaseDiagramObjectLayer> layer_;
    double layerZoom_ = 1;
    // Editing state: the frame when a drag (a move or a handle's) began.
    QRectF editStartFrame_;
    bool editSelected_ = false;
    bool editHovered_ = false;
};
