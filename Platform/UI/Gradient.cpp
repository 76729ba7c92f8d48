#include "Platform/UI/Gradient.h"

#include "Platform/UI/BezierPath.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Shadow.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace Platform {

namespace GradientDetail {

constexpr qreal pi = 3.14159265358979323846;
// Far enough to stand for "the whole clip" in any user space we draw in.
constexpr qreal far = 1.0e6;

template <typename QtGradient>
void setStops(QtGradient& gradient, const Gradient& source)
{
    QGradientStops stops;
    QColor color;
    qreal location = 0;
    for (qsizetype i = 0; i < source.numberOfColorStops(); ++i) {
        source.getColor(&color, &location, i);
        stops.append({location, color});
    }
    // Qt wants the ends covered; the end colours pad outwards as AppKit's do.
    if (!stops.isEmpty() && stops.first().first > 0) stops.prepend({0.0, stops.first().second});
    if (!stops.isEmpty() && stops.last().first < 1) stops.append({1.0, stops.last().second});
    gradient.setStops(stops);
}

GraphicsContext* contextOr(GraphicsContext* context)
{
    return context ? context : GraphicsContext::current();
}

} // namespace GradientDetail

Gradient::Gradient(const QColor& startingColor, const QColor& endingColor)
    : Gradient(QList<QColor>{startingColor, endingColor}, QList<qreal>{0.0, 1.0})
{
}

Gradient::Gradient(const QList<QColor>& colors)
{
    if (colors.size() == 1) {
        stops_ = {{0.0, colors.first().toRgb()}, {1.0, colors.first().toRgb()}};
        return;
    }
    for (qsizetype i = 0; i < colors.size(); ++i)
        stops_.append({qreal(i) / qreal(colors.size() - 1), colors[i].toRgb()});
}

Gradient::Gradient(const QList<QColor>& colors, const QList<qreal>& locations)
{
    const qsizetype count = std::min(colors.size(), locations.size());
    for (qsizetype i = 0; i < count; ++i)
        stops_.append({std::clamp(locations[i], qreal(0), qreal(1)), colors[i].toRgb()});
    std::stable_sort(stops_.begin(), stops_.end(), [](const Stop& a, const Stop& b) { return a.location < b.location; });
}

void Gradient::getColor(QColor* color, qreal* location, qsizetype index) const
{
    if (index < 0 || index >= stops_.size()) return;
    if (color) *color = stops_[index].color;
    if (location) *location = stops_[index].location;
}

QColor Gradient::interpolatedColorAtLocation(qreal location) const
{
    if (stops_.isEmpty()) return {};
    if (location <= stops_.first().location) return stops_.first().color;
    if (location >= stops_.last().location) return stops_.last().color;
    for (qsizetype i = 1; i < stops_.size(); ++i) {
        const Stop& a = stops_[i - 1];
        const Stop& b = stops_[i];
        if (location > b.location) continue;
        const qreal span = b.location - a.location;
        const qreal t = span > 0 ? (location - a.location) / span : 1.0;
        auto mix = [t](float x, float y) { return float(qreal(x) + (qreal(y) - qreal(x)) * t); };
        return QColor::fromRgbF(mix(a.color.redF(), b.color.redF()), mix(a.color.greenF(), b.color.greenF()),
                                mix(a.color.blueF(), b.color.blueF()), mix(a.color.alphaF(), b.color.alphaF()));
    }
    return stops_.last().color;
}

void Gradient::axisForRect(const QRectF& rect, qreal angle, QPointF* start, QPointF* end)
{
    const QRectF r = rect.normalized();
    const qreal radians = angle * GradientDetail::pi / 180.0;
    qreal c = std::cos(radians), s = std::sin(radians);
    // Right angles exactly, so 90 degrees does not leak a trace of x.
    if (std::abs(c) < 1e-12) c = 0;
    if (std::abs(s) < 1e-12) s = 0;
    const qreal half = r.width() / 2 * std::abs(c) + r.height() / 2 * std::abs(s);
    const QPointF center = r.center();
    *start = center - QPointF(c, s) * half;
    *end = center + QPointF(c, s) * half;
}

void Gradient::drawInRect(const QRectF& rect, qreal angle, GraphicsContext* context) const
{
    drawInBezierPath(BezierPath::bezierPathWithRect(rect), angle, context);
}

void Gradient::drawInBezierPath(const BezierPath& path, qreal angle, GraphicsContext* context) const
{
    context = GradientDetail::contextOr(context);
    if (!context || !context->painter() || stops_.isEmpty() || path.isEmpty()) return;
    QPointF start, end;
    axisForRect(path.bounds(), angle, &start, &end);
    QLinearGradient gradient(start, end);
    GradientDetail::setStops(gradient, *this);
    gradient.setSpread(QGradient::PadSpread);
    const QPainterPath shape = path.qPath();
    drawWithShadow(context, [&](QPainter* painter) { painter->fillPath(shape, gradient); });
}

void Gradient::drawFromPoint(const QPointF& start, const QPointF& end, int options, GraphicsContext* context) const
{
    context = GradientDetail::contextOr(context);
    if (!context || !context->painter() || stops_.isEmpty()) return;
    QLinearGradient gradient(start, end);
    GradientDetail::setStops(gradient, *this);
    gradient.setSpread(QGradient::PadSpread);
    // The band the gradient covers, in a frame along the axis: u from start
    // to end, v across it; either end may extend without limit.
    QPointF axis = end - start;
    const qreal length = std::hypot(axis.x(), axis.y());
    QPainterPath band;
    if (length <= 0) {
        // No direction: AppKit draws nothing unless both sides extend.
        if (!(options & DrawsBeforeStartingLocation) || !(options & DrawsAfterEndingLocation)) return;
        band.addRect(QRectF(-GradientDetail::far, -GradientDetail::far, 2 * GradientDetail::far, 2 * GradientDetail::far));
    } else {
        axis /= length;
        const QPointF across(-axis.y(), axis.x());
        const qreal u0 = (options & DrawsBeforeStartingLocation) ? -GradientDetail::far : 0.0;
        const qreal u1 = (options & DrawsAfterEndingLocation) ? length + GradientDetail::far : length;
        const qreal v = GradientDetail::far;
        band.moveTo(start + axis * u0 - across * v);
        band.lineTo(start + axis * u1 - across * v);
        band.lineTo(start + axis * u1 + across * v);
        band.lineTo(start + axis * u0 + across * v);
        band.closeSubpath();
    }
    drawWithShadow(context, [&](QPainter* painter) { painter->fillPath(band, gradient); });
}

void Gradient::drawFromCenter(const QPointF& startCenter, qreal startRadius, const QPointF& endCenter,
                              qreal endRadius, int options, GraphicsContext* context) const
{
    context = GradientDetail::contextOr(context);
    if (!context || !context->painter() || stops_.isEmpty()) return;
    QRadialGradient gradient(endCenter, std::max(endRadius, qreal(0)), startCenter, std::max(startRadius, qreal(0)));
    GradientDetail::setStops(gradient, *this);
    gradient.setSpread(QGradient::PadSpread);
    QPainterPath area;
    if (options & DrawsAfterEndingLocation)
        area.addRect(QRectF(-GradientDetail::far, -GradientDetail::far, 2 * GradientDetail::far, 2 * GradientDetail::far));
    else
        area.addEllipse(endCenter, endRadius, endRadius);
    if (!(options & DrawsBeforeStartingLocation) && startRadius > 0) {
        QPainterPath inner;
        inner.addEllipse(startCenter, startRadius, startRadius);
        area = area.subtracted(inner);
    }
    drawWithShadow(context, [&](QPainter* painter) { painter->fillPath(area, gradient); });
}

} // namespace Platform
