#include "OrvantaCore/Charts/BaseDiagramObject.h"

#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"

BaseDiagramObject::BaseDiagramObject() = default;

BaseDiagramObject::~BaseDiagramObject()
{
    if (layer_) {
        // A view may still hold the layer; it must not draw an object that is gone.
        layer_->object_ = nullptr;
        layer_->removeFromSuperlayer();
    }
}

void BaseDiagramObject::setFrame(const QRectF& frame)
{
    if (frame == frame_) return;
    const bool resized = frame.size() != frame_.size();
    frame_ = frame;
    if (layer_) {
        layer_->setFrame(boundsForZoomFactor(layerZoom_));
        if (resized) {
            const bool wasDrawn = layer_->hasDrawnContents();
            layer_->invalidateContents();
            if (wasDrawn) layer_->display();
        }
    }
    if (container_) container_->objectDidChange(this);
}

void BaseDiagramObject::moveBy(qreal dx, qreal dy)
{
    if (dx == 0 && dy == 0) return;
    setFrame(frame_.translated(dx, dy));
}

void BaseDiagramObject::setZPosition(double z)
{
    if (z == zPosition_) return;
    zPosition_ = z;
    if (layer_) layer_->setZPosition(z);
    if (container_) container_->objectDidChange(this);
}

void BaseDiagramObject::setStyle(const QVariantMap& style)
{
    if (style == style_) return;
    style_ = style;
    styleDidChange();
    objectPropertiesDidChange();
}

QRectF BaseDiagramObject::boundsForZoomFactor(double zoom) const
{
    const double z = zoom > 0 ? zoom : layerZoom_;
    return QRectF(frame_.x() * z, frame_.y() * z, frame_.width() * z, frame_.height() * z);
}

BaseDiagramObjectLayer* BaseDiagramObject::layerForZoomFactor(double zoom)
{
    if (!layer_) {
        layer_ = Platform::make<BaseDiagramObjectLayer>(this);
        layer_->setZPosition(zPosition_);
        layer_->setZoomFactor(layerZoom_);
    }
    if (zoom > 0 && zoom != layerZoom_) {
        layerZoom_ = zoom;
        layer_->setZoomFactor(zoom);
    }
    const QRectF bounds = boundsForZoomFactor(layerZoom_);
    if (layer_->frame() != bounds) layer_->setFrame(bounds);
    return layer_.get();
}

void BaseDiagramObject::displayLayer()
{
    layerForZoomFactor(0)->display();
}

void BaseDiagramObject::discardLayerContents()
{
    if (layer_) layer_->discardContents();
}

QTransform BaseDiagramObject::affineTransformForViewDrawing() const
{
    return QTransform::fromTranslate(frame_.x(), frame_.y());
}

bool BaseDiagramObject::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    Q_UNUSED(properties);
    Q_UNUSED(error);
    return true;
}

void BaseDiagramObject::objectPropertiesDidChange()
{
    if (layer_) {
        layer_->setFrame(boundsForZoomFactor(layerZoom_));
        // Contents on screen are redrawn at once; others wait until shown.
        const bool wasDrawn = layer_->hasDrawnContents();
        layer_->invalidateContents();
        if (wasDrawn) layer_->display();
    }
    if (container_) container_->objectDidChange(this);
}

// --- editing (first cut: moves only; handles and resizing follow)

void BaseDiagramObject::editObjectHasBeenSelected() { editSelected_ = true; }
void BaseDiagramObject::editObjectHasBeenDeselected() { editSelected_ = false; }
int BaseDiagramObject::editHandlesCount() const { return 0; }
bool BaseDiagramObject::editIsHandleAtIndexEnabled(int index) const { return index >= 0 && index < editHandlesCount(); }
QPointF BaseDiagramObject::editPositionOfHandleAtIndex(int index) const
{
    Q_UNUSED(index);
    return frame_.center();
}
void BaseDiagramObject::editBeginDraggingAtPoint(const QPointF& point)
{
    Q_UNUSED(point);
    editStartFrame_ = frame_;
}
void BaseDiagramObject::editObjectDraggedFromPoint(const QPointF& from, const QPointF& to)
{
    setFrame(editStartFrame_.translated(to - from));
}
void BaseDiagramObject::editEndDragging() {}
void BaseDiagramObject::editBeginDragginHandleAtIndex(int index, const QPointF& point)
{
    Q_UNUSED(index);
    Q_UNUSED(point);
    editStartFrame_ = frame_;
}
void BaseDiagramObject::editHandleDraggedWithIndex(int index, const QPointF& from, const QPointF& to)
{
    Q_UNUSED(index);
    Q_UNUSED(from);
    Q_UNUSED(to);
}
void BaseDiagramObject::editEndDraggingHandle() {}
void BaseDiagramObject::editMouseEntered() { editHovered_ = true; }
void BaseDiagramObject::editMouseExited() { editHovered_ = false; }

QVariant BaseDiagramObject::valueForUndefinedKey(const QString& key) const
{
    return Platform::Object::valueForUndefinedKey(key);
}

void BaseDiagramObject::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    Platform::Object::setValueForUndefinedKey(value, key);
}
