/*
 * Keeps a line through several points and derives its frame from them. The points are stored
 * relative to the frame's top left corner, while callers, handles and the archive work with
 * absolute ones. Changes of points go through setPoints, which calls updateFrame to compute the
 * frame and the relative points together; a style change needs updateFrame too, as the stroke
 * width is part of the frame. Code that sets the frame or localPoints_ alone moves the line.
 */
#include "OrvantaCore/Charts/DiagramLineObject.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "Platform/UI/GraphicsContext.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>

namespace DiagramLineObjectDetail {

// The stroke of the style: 0 draws a hairline; a wild value from a damaged
// or hand-edited style is kept within reason.
constexpr qreal kMaximumLineWidth = 100;

// A width of 250 becomes 100 and -3 becomes 0. Infinity and NaN are caught first, since clamping
// would let NaN through into the frame.
qreal lineWidth(const QVariantMap& style)
{
    const qreal width = DiagramStyles::numberValue(style, QStringLiteral("lineWidth"), 1);
    return std::isfinite(width) ? std::clamp<qreal>(width, 0, kMaximumLineWidth) : 1;
}

// Half the stroke, at least half a point, so that a straight line still has
// an area to hit and to draw into.
qreal halfWidth(const QVariantMap& style)
{
    return std::max<qreal>(0.5, lineWidth(style) / 2);
}

// Both the frame and the drawing take their stroke width from this merged style; if they differed,
// the stroke could stick out of its frame.
QVariantMap effectiveStyle(const BaseDiagramObject& object)
{
    return DiagramStyles::mergedStyle(DiagramStyles::defaultStyleForKind(object.diagramObjectKind()), object.style());
}

} // namespace DiagramLineObjectDetail

DiagramLineObject::DiagramLineObject() = default;

Platform::Ref<DiagramLineObject> DiagramLineObject::lineFromPoint(const QPointF& from, const QPointF& to)
{
    return lineThroughPoints({from, to});
}

Platform::Ref<DiagramLineObject> DiagramLineObject::lineThroughPoints(const QList<QPointF>& points)
{
    Platform::Ref<DiagramLineObject> line = lineObject();
    line->setPoints(points);
    return line;
}

QList<QPointF> DiagramLineObject::points() const
{
    const QPointF origin = frame().topLeft();
    QList<QPointF> points;
    points.reserve(localPoints_.size());
    for (const QPointF& p : localPoints_) points.append(p + origin);
    return points;
}

void DiagramLineObject::setPoints(const QList<QPointF>& points)
{
    // Absolute for a moment (against a frame at the origin); updateFrame
    // makes them relative to the new frame.
    localPoints_ = points;
    // The old frame has to go before updateFrame reads points(), or its origin would be added to
    // points that are already absolute: with a frame at (100, 50), a point (10, 20) would end up
    // at (110, 70).
    setFrameWithoutNotice(QRectF());
    updateFrame();
    // Reported only now, when frame and points agree again.
    objectPropertiesDidChange();
}

void DiagramLineObject::updateFrame()
{
    // Taken before the frame changes, because points() adds the present origin.
    const QList<QPointF> absolute = points();
    // Without points the frame shrinks to zero size at its place; first() below needs at least one
    // point.
    if (absolute.isEmpty()) {
        setFrameWithoutNotice(QRectF(frame().topLeft(), QSizeF()));
        localPoints_.clear();
        return;
    }
    qreal left = absolute.first().x(), right = left, bottom = absolute.first().y(), top = bottom;
    for (const QPointF& p : absolute) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        bottom = std::min(bottom, p.y());
        top = std::max(top, p.y());
    }
    const qreal half = DiagramLineObjectDetail::halfWidth(DiagramLineObjectDetail::effectiveStyle(*this));
    // Points (10, 20) and (30, 20) with a stroke of 1 give half = 0.5 and the frame (9.5, 19.5,
    // 21, 1); the first point is then stored as (0.5, 0.5). The margin also gives a level line
    // some height.
    const QRectF newFrame(left - half, bottom - half, right - left + 2 * half, top - bottom + 2 * half);
    localPoints_.clear();
    for (const QPointF& p : absolute) localPoints_.append(p - newFrame.topLeft());
    setFrameWithoutNotice(newFrame);
}

void DiagramLineObject::styleDidChange()
{
    // A thicker stroke moves the frame's origin outwards, and the relative points are recomputed
    // with it, so the line itself stays where it is.
    updateFrame();
}

int DiagramLineObject::editHandlesCount() const
{
    return int(localPoints_.size());
}

QPointF DiagramLineObject::editPositionOfHandleAtIndex(int index) const
{
    // An index without a point answers the frame's centre.
    if (index < 0 || index >= localPoints_.size()) return frame().center();
    return localPoints_.at(index) + frame().topLeft();
}

void DiagramLineObject::editBeginDragginHandleAtIndex(int index, const QPointF& point)
{
    BaseDiagramObject::editBeginDragginHandleAtIndex(index, point);
    // The drag works from this copy, since setPoints replaces the points at each step.
    editStartPoints_ = points();
}

void DiagramLineObject::editHandleDraggedWithIndex(int index, const QPointF& from, const QPointF& to)
{
    // Checked against the copy, so a drag that was never begun, with the copy still empty, does
    // nothing.
    if (index < 0 || index >= editStartPoints_.size()) return;
    QList<QPointF> moved = editStartPoints_;
    // The whole way from the start is added to the starting point, so from must stay the point
    // where the drag began. A point at x = 10 dragged from 10 to 15 and then to 18 ends at 18;
    // adding up the steps would give 23.
    moved[index] += to - from;
    setPoints(moved);
}

void DiagramLineObject::drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context)
{
    Q_UNUSED(mode);
    Q_UNUSED(zoomFactor);
    QPainter* painter = context.painter();
    if (!painter || localPoints_.size() < 2) return;
    const QVariantMap style = DiagramLineObjectDetail::effectiveStyle(*this);
    QPen pen(DiagramStyles::colorValue(style, QStringLiteral("lineColor"), Qt::black));
    pen.setWidthF(DiagramLineObjectDetail::lineWidth(style));
    // Round joins and caps reach no further than half the stroke from the points, which is the
    // margin updateFrame leaves; a mitred corner could stick out.
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    // The relative points are used as they are, because the painter is already in the object's own
    // space.
    QPainterPath path(localPoints_.first());
    for (qsizetype i = 1; i < localPoints_.size(); ++i) path.lineTo(localPoints_.at(i));
    painter->save();
    painter->setPen(pen);
    // With a brush the open path would be filled as an area.
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(path);
    painter->restore();
}

QVariantMap DiagramLineObject::archiveProperties() const
{
    QVariantList list;
    // Absolute points are written, so reading can rebuild the frame from them alone.
    for (const QPointF& p : points()) list.append(QVariant(QVariantList{p.x(), p.y()}));
    return QVariantMap{{QStringLiteral("points"), list}};
}

bool DiagramLineObject::readArchiveProperties(const QVariantMap& properties, Platform::Error* error)
{
    const auto fail = [error](const QString& reason) {
        if (error) *error = DiagramArchive::damagedError(reason);
        return false;
    };
    const QVariant value = properties.value(QStringLiteral("points"));
    if (value.typeId() != QMetaType::QVariantList) return fail(QStringLiteral("the line has no list of points"));
    const QVariantList list = value.toList();
    // One point makes no line, and the upper limit is checked before room is reserved for the
    // points.
    if (list.size() < 2 || list.size() > DiagramArchive::kMaximumLinePoints)
        return fail(QStringLiteral("the line has %1 points").arg(list.size()));
    QList<QPointF> points;
    points.reserve(list.size());
    for (const QVariant& item : list) {
        if (item.typeId() != QMetaType::QVariantList) return fail(QStringLiteral("a point is not a pair of numbers"));
        const QVariantList pair = item.toList();
        double x = 0, y = 0;
        if (pair.size() != 2 || !DiagramArchive::finiteNumber(pair.at(0), &x) || !DiagramArchive::finiteNumber(pair.at(1), &y))
            return fail(QStringLiteral("a point is not a pair of numbers"));
        if (std::abs(x) > DiagramArchive::kMaximumCoordinate || std::abs(y) > DiagramArchive::kMaximumCoordinate)
            return fail(QStringLiteral("a point lies outside the chart's range"));
        points.append(QPointF(x, y));
    }
    // Reached only when each point has passed, so a damaged archive leaves the line unchanged.
    setPoints(points);
    return true;
}
