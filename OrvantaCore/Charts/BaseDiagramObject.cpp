/*
 * Keeps a chart object's frame, z position and style, brings its on-screen layer into step with
 * them, and carries out selecting, dragging and resizing. The frame is in chart units with y up;
 * the layer's frame is the same rectangle times the zoom. Setters skip a value equal to the
 * present one, then update the layer if there is one and tell the container. A drag or resize
 * works from the frame stored when it began, so the begin call must come before the dragging
 * calls.
 */
#include "OrvantaCore/Charts/BaseDiagramObject.h"

#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/GraphicsContext.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPen>

#include <cmath>

BaseDiagramObject::BaseDiagramObject() = default;

BaseDiagramObject::~BaseDiagramObject()
{
    if (layer_) {
        // A view may still hold the layer; it must not draw an object that is gone.
        layer_->object_ = nullptr;
        // Comes after the back pointer is cleared, so that nothing set off by the removal can
        // reach this object through the layer.
        layer_->removeFromSuperlayer();
    }
}

void BaseDiagramObject::setFrame(const QRectF& frame)
{
    // QRectF compares approximately, so a difference from rounding alone causes no update and no
    // notice to the container.
    if (frame == frame_) return;
    const bool resized = frame.size() != frame_.size();
    frame_ = frame;
    if (layer_) {
        layer_->setFrame(boundsForZoomFactor(layerZoom_));
        // A pure move keeps the drawn contents, because they are drawn relative to the object's
        // own corner. Only a new size makes them out of date.
        if (resized) {
            // Read before invalidateContents, which may change the answer.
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
    // Runs before objectPropertiesDidChange, since that may redraw at once and should find
    // everything derived from the style up to date.
    styleDidChange();
    objectPropertiesDidChange();
}

QRectF BaseDiagramObject::boundsForZoomFactor(double zoom) const
{
    // A zoom of 0 or less stands for the layer's present zoom. At zoom 2 a frame at (10, 20) sized
    // 100 by 50 becomes (20, 40) sized 200 by 100.
    const double z = zoom > 0 ? zoom : layerZoom_;
    return QRectF(frame_.x() * z, frame_.y() * z, frame_.width() * z, frame_.height() * z);
}

BaseDiagramObjectLayer* BaseDiagramObject::layerForZoomFactor(double zoom)
{
    // The layer is made on first demand. The z position and zoom are handed over here because
    // setZPosition passes a value on only to a layer that already exists.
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
    // The 0 keeps the present zoom; the call also makes the layer if there is none yet.
    layerForZoomFactor(0)->display();
}

void BaseDiagramObject::discardLayerContents()
{
    if (layer_) layer_->discardContents();
}

QTransform BaseDiagramObject::affineTransformForViewDrawing() const
{
    // Moves the origin to the frame's corner and does not scale, so drawing code works from (0, 0)
    // to the frame's size.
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

// --- editing

namespace BaseDiagramObjectDetail {
// Whether a style text is a colour ("#rrggbb" or "#aarrggbb").
bool isColorText(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) return false;
    const QString text = value.toString().trimmed();
    // The length test admits just the two forms with six or eight digits. Others that QColor can
    // read, such as "#rgb" or a colour name, do not count as colours here.
    return text.startsWith(QLatin1Char('#')) && (text.size() == 7 || text.size() == 9) && QColor::fromString(text).isValid();
}

// Whether a style text is a font ("Family,size[,bold][,italic]"): the
// style's own reader answers the same font for two different fallbacks
// only when it could read the text.
bool isFontText(const QVariant& value)
{
    if (value.typeId() != QMetaType::QString) return false;
    const QVariantMap probe{{QStringLiteral("f"), value}};
    const QFont a = DiagramStyles::fontValue(probe, QStringLiteral("f"), QFont(QStringLiteral("BaseDiagramObjectProbeA")));
    const QFont b = DiagramStyles::fontValue(probe, QStringLiteral("f"), QFont(QStringLiteral("BaseDiagramObjectProbeB")));
    return a == b;
}
} // namespace BaseDiagramObjectDetail

void BaseDiagramObject::redrawLayerForEditingState()
{
    // Selection and hovering change only the outline: the layer redraws,
    // the chart itself has not changed (no container notice).
    if (!layer_) return;
    const bool wasDrawn = layer_->hasDrawnContents();
    layer_->invalidateContents();
    if (wasDrawn) layer_->display();
}

void BaseDiagramObject::drawEditOutlineWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context)
{
    Q_UNUSED(zoomFactor);
    // The outline is an editing aid and is left out of output. When the object is both selected
    // and hovered, the selected look wins.
    if (mode == DiagramDrawingModeOutput || (!editSelected_ && !editHovered_)) return;
    QPainter* p = context.painter();
    const QSizeF size = frame_.size();
    // Written as negated comparisons so that a size that is not a number is turned away along with
    // zero and negative ones.
    if (!p || !(size.width() > 0) || !(size.height() > 0)) return;
    p->save();
    p->setRenderHint(QPainter::Antialiasing, true);
    // A hairline (cosmetic pen): as thin at every zoom, a hint rather than a frame.
    QPen pen(editSelected_ ? QColor(40, 110, 210, 170) : QColor(90, 90, 90, 110));
    pen.setCosmetic(true);
    pen.setWidthF(editSelected_ ? 2.0 : 1.0);
    p->setPen(pen);
    p->setBrush(Qt::NoBrush);
    p->drawPath(editOutlinePath());
    p->restore();
}

QPainterPath BaseDiagramObject::editOutlinePath() const
{
    // In the object's own coordinates, starting at (0, 0), not in those of the chart.
    QPainterPath path;
    path.addRect(QRectF(QPointF(0, 0), frame_.size()));
    return path;
}

void BaseDiagramObject::editObjectHasBeenSelected()
{
    if (editSelected_) return;
    editSelected_ = true;
    redrawLayerForEditingState();
}

void BaseDiagramObject::editObjectHasBeenDeselected()
{
    if (!editSelected_) return;
    editSelected_ = false;
    redrawLayerForEditingState();
}

int BaseDiagramObject::editHandlesCount() const
{
    return 8;
}

bool BaseDiagramObject::editIsHandleAtIndexEnabled(int index) const
{
    return index >= 0 && index < editHandlesCount();
}

QPointF BaseDiagramObject::editPositionOfHandleAtIndex(int index) const
{
    // Counter-clockwise from the bottom left (y up): corners and the
    // midpoints of the edges between them.
    const QRectF& f = frame_;
    // QRectF calls the smaller y "top". With y up that is the lower edge, hence the swap of b and
    // t.
    const qreal l = f.left(), r = f.right(), b = f.top(), t = f.bottom();
    const qreal cx = f.center().x(), cy = f.center().y();
    switch (index) {
    case 0: return {l, b};
    case 1: return {cx, b};
    case 2: return {r, b};
    case 3: return {r, cy};
    case 4: return {r, t};
    case 5: return {cx, t};
    case 6: return {l, t};
    case 7: return {l, cy};
    default: return f.center();
    }
}

void BaseDiagramObject::editBeginDraggingAtPoint(const QPointF& point)
{
    Q_UNUSED(point);
    editStartFrame_ = frame_;
}

// The distance is added to the frame stored at the start, not to the current one, so from has to
// remain the point where the drag began. With a start frame at x 10, dragging from 5 to 8 gives
// 13, and then from 5 to 9 gives 14.
void BaseDiagramObject::editObjectDraggedFromPoint(const QPointF& from, const QPointF& to)
{
    // setFrame moves the layer and reports the change to the container.
    setFrame(editStartFrame_.translated(to - from));
}

void BaseDiagramObject::editEndDragging() {}

void BaseDiagramObject::editBeginDragginHandleAtIndex(int index, const QPointF& point)
{
    Q_UNUSED(index);
    Q_UNUSED(point);
    // Moving and resizing share this one stored frame, so only one of them can be under way at a
    // time.
    editStartFrame_ = frame_;
}

QRectF BaseDiagramObject::editResizedFrame(const QRectF& start, int index, const QPointF& delta)
{
    // Each handle moves the edges it sits on; the opposite edges stay put.
    // Dragged past the opposite edge, or below the minimum, the moving edge
    // stops at the minimum size from the fixed one.
    qreal left = start.left(), right = start.right(), bottom = start.top(), top = start.bottom();
    const qreal minimum = editMinimumSize;
    // The indices follow the numbering in editPositionOfHandleAtIndex, and the two must change
    // together. A corner appears in two of these tests: handle 0 moves the left and bottom edges,
    // handle 1 the bottom alone.
    const bool movesLeft = index == 0 || index == 6 || index == 7;
    const bool movesRight = index == 2 || index == 3 || index == 4;
    const bool movesBottom = index == 0 || index == 1 || index == 2;
    const bool movesTop = index == 4 || index == 5 || index == 6;
    // With left 0 and right 100, dragging handle 7 by 30 gives left 30, while dragging it by 150
    // stops at 100 less the minimum. A frame that is already narrower than the minimum is widened
    // to it by the first drag of a side handle, whatever the distance.
    if (movesLeft) left = qMin(left + delta.x(), right - minimum);
    if (movesRight) right = qMax(right + delta.x(), left + minimum);
    if (movesBottom) bottom = qMin(bottom + delta.y(), top - minimum);
    if (movesTop) top = qMax(top + delta.y(), bottom + minimum);
    return QRectF(QPointF(left, bottom), QPointF(right, top));
}

void BaseDiagramObject::editHandleDraggedWithIndex(int index, const QPointF& from, const QPointF& to)
{
    // Indices above 7 are refused even if they count as enabled, because editResizedFrame ties
    // only 0 to 7 to edges.
    if (!editIsHandleAtIndexEnabled(index) || index > 7) return;
    const QRectF resized = editResizedFrame(editStartFrame_, index, to - from);
    editApplyResizedFrame(resized);
}

void BaseDiagramObject::editApplyResizedFrame(const QRectF& frame)
{
    // setFrame redraws the layer at its new size and reports the change.
    setFrame(frame);
}

void BaseDiagramObject::editEndDraggingHandle() {}

void BaseDiagramObject::editMouseEntered()
{
    if (editHovered_) return;
    editHovered_ = true;
    redrawLayerForEditingState();
}

void BaseDiagramObject::editMouseExited()
{
    if (!editHovered_) return;
    editHovered_ = false;
    redrawLayerForEditingState();
}

// The keys of this map are the style keys the object answers to by name, and the kind of each
// default value decides which values its key takes.
QVariantMap BaseDiagramObject::styleDefaults() const
{
    return DiagramStyles::defaultStyleForKind(diagramObjectKind());
}

QVariant BaseDiagramObject::valueForUndefinedKey(const QString& key) const
{
    using namespace BaseDiagramObjectDetail;
    if (key == QLatin1String("frame")) return frame_;
    if (key == QLatin1String("zPosition")) return zPosition_;
    const QVariantMap defaults = styleDefaults();
    const auto it = defaults.constFind(key);
    if (it == defaults.constEnd()) return Platform::Object::valueForUndefinedKey(key);
    // A reference into the local defaults map, which therefore has to stay alive until the end of
    // the method.
    const QVariant& fallback = it.value();
    const QVariantMap merged = DiagramStyles::mergedStyle(defaults, style_);
    // The default decides the type of the answer, not the stored value. Colours and fonts are both
    // kept as text, so they are recognised first; other texts fall through to the last line.
    if (isColorText(fallback))
        return QVariant::fromValue(DiagramStyles::colorValue(merged, key, QColor::fromString(fallback.toString())));
    if (isFontText(fallback)) {
        const QFont defaultFont = DiagramStyles::fontValue(defaults, key);
        return QVariant::fromValue(DiagramStyles::fontValue(merged, key, defaultFont));
    }
    if (fallback.typeId() == QMetaType::Bool) return DiagramStyles::boolValue(merged, key, fallback.toBool());
    if (DiagramStyles::isNumber(fallback)) return DiagramStyles::numberValue(merged, key, fallback.toDouble());
    return merged.value(key, fallback);
}

void BaseDiagramObject::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    using namespace BaseDiagramObjectDetail;
    if (key == QLatin1String("frame")) {
        const QRectF frame = value.toRectF();
        // isValid only asks for a width and height above 0, so a flat frame is refused here. An
        // infinite size, or a position that is infinite or not a number, would pass it, which is
        // why the four finite tests follow.
        if (value.typeId() != QMetaType::QRectF || !frame.isValid() || !std::isfinite(frame.x()) || !std::isfinite(frame.y())
            || !std::isfinite(frame.width()) || !std::isfinite(frame.height())) {
            Platform::log(QStringLiteral("%1: ignored a frame that is not a finite rectangle").arg(diagramObjectKind()));
            return;
        }
        setFrame(frame);
        return;
    }
    if (key == QLatin1String("zPosition")) {
        if (!DiagramStyles::isNumber(value)) {
            Platform::log(QStringLiteral("%1: ignored a z position that is not a number").arg(diagramObjectKind()));
            return;
        }
        setZPosition(value.toDouble());
        return;
    }
    const QVariantMap defaults = styleDefaults();
    const auto it = defaults.constFind(key);
    if (it == defaults.constEnd()) {
        Platform::Object::setValueForUndefinedKey(value, key);
        return;
    }
    const QVariant& fallback = it.value();
    // Stays invalid unless one of the branches accepts the value, so a single check below can
    // refuse every mismatch.
    QVariant stored;
    if (isColorText(fallback)) {
        // A QColor is turned into text so that the style keeps the same form as its defaults; the
        // font branch does likewise.
        if (value.typeId() == QMetaType::QColor && value.value<QColor>().isValid())
            stored = DiagramStyles::colorString(value.value<QColor>());
        else if (isColorText(value))
            stored = value.toString().trimmed();
    } else if (isFontText(fallback)) {
        if (value.typeId() == QMetaType::QFont) stored = DiagramStyles::fontString(value.value<QFont>());
        else if (isFontText(value)) stored = value.toString();
    } else if (fallback.typeId() == QMetaType::Bool) {
        if (value.typeId() == QMetaType::Bool) stored = value.toBool();
    } else if (DiagramStyles::isNumber(fallback)) {
        // Stored as a double even when the default is a whole number.
        if (DiagramStyles::isNumber(value)) stored = value.toDouble();
    } else if (value.typeId() == fallback.typeId()) {
        // The remaining kinds must match the default's type exactly; nothing is converted.
        stored = value;
    }
    if (!stored.isValid()) {
        Platform::log(QStringLiteral("%1: ignored a value of the wrong kind for the style key %2").arg(diagramObjectKind(), key));
        return;
    }
    // The change is made in a copy because setStyle compares its argument with style_. Inserting
    // into style_ directly would make the two equal, and the redraw and the notice to the
    // container would be skipped.
    QVariantMap newStyle = style_;
    newStyle.insert(key, stored);
    setStyle(newStyle);
}
