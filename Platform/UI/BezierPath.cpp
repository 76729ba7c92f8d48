/*
 * Builds vector outlines in a QPainterPath and draws or clips with them through the current
 * graphics context. Each path copies its stroke and fill attributes from shared defaults when
 * constructed, then grows through the append and point methods, whose coordinates and angles are y
 * up. Drawing turns those attributes into Qt terms only at the last moment: qPath puts the winding
 * rule on a copy, and strokePen derives a QPen. Colours are not held by the path but read from the
 * painter's brush or pen, so they must be set on the context before fill or stroke.
 */
#include "Platform/UI/BezierPath.h"

#include "Platform/UI/Colors.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Shadow.h"

#include <QPainter>
#include <cmath>

namespace Platform {

namespace BezierPathDetail {

// Class-wide defaults, as AppKit keeps them (main thread drawing).
struct Defaults {
    qreal lineWidth = 1.0;
    LineCapStyle cap = LineCapStyle::Butt;
    LineJoinStyle join = LineJoinStyle::Miter;
    qreal miterLimit = 10.0;
    qreal flatness = 0.6;
    WindingRule winding = WindingRule::NonZero;
};

// The function-local static is built on first use, so paths constructed during static
// initialisation still see valid defaults.
Defaults& defaults()
{
    static Defaults values;
    return values;
}

Qt::FillRule fillRule(WindingRule rule)
{
    return rule == WindingRule::EvenOdd ? Qt::OddEvenFill : Qt::WindingFill;
}

constexpr qreal pi = 3.14159265358979323846;

} // namespace BezierPathDetail

using BezierPathDetail::defaults;

// Attributes are copied here, so a later change to a default affects new paths only. The dash
// pattern has no default to copy.
BezierPath::BezierPath()
    : lineWidth_(defaults().lineWidth), cap_(defaults().cap), join_(defaults().join),
      miterLimit_(defaults().miterLimit), flatness_(defaults().flatness), winding_(defaults().winding)
{
}

BezierPath BezierPath::bezierPathWithRect(const QRectF& rect)
{
    BezierPath path;
    path.appendBezierPathWithRect(rect);
    return path;
}

BezierPath BezierPath::bezierPathWithOvalInRect(const QRectF& rect)
{
    BezierPath path;
    path.appendBezierPathWithOvalInRect(rect);
    return path;
}

BezierPath BezierPath::bezierPathWithRoundedRect(const QRectF& rect, qreal xRadius, qreal yRadius)
{
    BezierPath path;
    path.appendBezierPathWithRoundedRect(rect, xRadius, yRadius);
    return path;
}

void BezierPath::moveToPoint(const QPointF& point) { path_.moveTo(point); }
void BezierPath::lineToPoint(const QPointF& point) { path_.lineTo(point); }

void BezierPath::curveToPoint(const QPointF& end, const QPointF& controlPoint1, const QPointF& controlPoint2)
{
    // Qt takes the end point last, while this method takes it first.
    path_.cubicTo(controlPoint1, controlPoint2, end);
}

void BezierPath::relativeMoveToPoint(const QPointF& delta) { path_.moveTo(currentPoint() + delta); }
void BezierPath::relativeLineToPoint(const QPointF& delta) { path_.lineTo(currentPoint() + delta); }

// All three offsets count from the point that was current before the curve, not from each other.
// From (10, 10), an end of (5, 0) lands on (15, 10).
void BezierPath::relativeCurveToPoint(const QPointF& end, const QPointF& controlPoint1, const QPointF& controlPoint2)
{
    const QPointF origin = currentPoint();
    path_.cubicTo(origin + controlPoint1, origin + controlPoint2, origin + end);
}

void BezierPath::closePath() { path_.closeSubpath(); }

// Drops the outline only; line width, dash and the other attributes stay.
void BezierPath::removeAllPoints()
{
    path_ = QPainterPath();
}

// Takes over the other path's outline alone; its width, dash and winding rule are left behind.
void BezierPath::appendBezierPath(const BezierPath& path) { path_.addPath(path.path_); }

// Normalizing turns negative sizes round: x 10 with width -4 becomes x 6 with width 4.
void BezierPath::appendBezierPathWithRect(const QRectF& rect) { path_.addRect(rect.normalized()); }

void BezierPath::appendBezierPathWithOvalInRect(const QRectF& rect) { path_.addEllipse(rect.normalized()); }

void BezierPath::appendBezierPathWithRoundedRect(const QRectF& rect, qreal xRadius, qreal yRadius)
{
    const QRectF r = rect.normalized();
    // Radii stop at half the side, so a 10 by 4 rectangle with radii of 8 gets 5 and 2. The
    // normalized size is what keeps the upper bound from falling below zero, which std::clamp
    // requires.
    const qreal rx = std::clamp(xRadius, qreal(0), r.width() / 2);
    const qreal ry = std::clamp(yRadius, qreal(0), r.height() / 2);
    if (rx <= 0 || ry <= 0) path_.addRect(r);
    else path_.addRoundedRect(r, rx, ry, Qt::AbsoluteSize);
}

void BezierPath::appendBezierPathWithPoints(const QList<QPointF>& points)
{
    if (points.isEmpty()) return;
    // On a path that already has content the points carry on from it with a joining line instead
    // of starting a new subpath.
    if (isEmpty()) path_.moveTo(points.first());
    else path_.lineTo(points.first());
    for (qsizetype i = 1; i < points.size(); ++i) path_.lineTo(points[i]);
}

void BezierPath::appendBezierPathWithString(const QString& string, const QFont& font, const QPointF& origin)
{
    if (string.isEmpty()) return;
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, 0), font, string);
    // Qt lays text out with y down from the baseline; paths here are y up.
    const QTransform place = QTransform::fromScale(1, -1) * QTransform::fromTranslate(origin.x(), origin.y());
    // The flip must come before the move, or origin.y would be negated too. With origin (10, 20),
    // a glyph point at (2, -7) becomes (2, 7), then (12, 27).
    QPainterPath placed = place.map(glyphs);
    placed.setFillRule(Qt::WindingFill);
    path_.addPath(placed);
}

BezierPath BezierPath::bezierPathWithString(const QString& string, const QFont& font, const QPointF& origin)
{
    BezierPath path;
    path.appendBezierPathWithString(string, font, origin);
    return path;
}

// Appends a circular arc with angles in degrees, joined by a line to whatever is already there. A
// radius of zero or less adds nothing.
void BezierPath::appendBezierPathWithArcWithCenter(const QPointF& center, qreal radius, qreal startAngle,
                                                   qreal endAngle, bool clockwise)
{
    if (radius <= 0) return;
    qreal sweep = clockwise ? std::fmod(startAngle - endAngle, 360.0) : std::fmod(endAngle - startAngle, 360.0);
    // std::fmod keeps the sign of its first argument. Going counterclockwise from 350 to 10 gives
    // -340, which becomes 20.
    if (sweep < 0) sweep += 360.0;
    // Different angles a whole number of turns apart, such as 0 and 360, mean a full circle; equal
    // angles give no sweep.
    if (sweep == 0 && startAngle != endAngle) sweep = 360.0;
    if (clockwise) sweep = -sweep;
    const qreal a = startAngle * BezierPathDetail::pi / 180.0;
    const QPointF start(center.x() + radius * std::cos(a), center.y() + radius * std::sin(a));
    // Without this move, arcTo on an empty path would draw a line from Qt's implicit start at (0,
    // 0).
    if (isEmpty()) path_.moveTo(start);
    else path_.lineTo(start);
    // Qt measures arc angles with y pointing down; negating them gives the
    // y-up angles of the path's own terms.
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    path_.arcTo(box, -startAngle, -sweep);
}

// Rounds the corner at point1 between the line from the current point and the line towards point2.
// The path ends where the arc touches the second line, not at point2. From (0, 0) with point1 (10,
// 0), point2 (10, 10) and radius 2, the arc runs from (8, 0) to (10, 2) around (8, 2).
void BezierPath::appendBezierPathWithArcFromPoint(const QPointF& point1, const QPointF& point2, qreal radius)
{
    if (isEmpty()) return;
    const QPointF p0 = currentPoint();
    const QPointF v1 = p0 - point1;
    const QPointF v2 = point2 - point1;
    const qreal l1 = std::hypot(v1.x(), v1.y());
    const qreal l2 = std::hypot(v2.x(), v2.y());
    // With no radius or a side of no length there is no corner to round, and the divisions by l1
    // and l2 below would fail.
    if (radius <= 0 || l1 == 0 || l2 == 0) {
        path_.lineTo(point1);
        return;
    }
    const QPointF u1 = v1 / l1, u2 = v2 / l2;
    // Rounding can push the dot product just past 1 or -1, where std::acos returns NaN.
    const qreal cosTheta = std::clamp(u1.x() * u2.x() + u1.y() * u2.y(), qreal(-1), qreal(1));
    const qreal theta = std::acos(cosTheta);
    // At an angle of 0 the tangent below is zero, and at 180 degrees u1 and u2 cancel, leaving a
    // bisector of no length; both would divide by zero.
    if (theta < 1e-9 || std::abs(theta - BezierPathDetail::pi) < 1e-9) {
        path_.lineTo(point1); // collinear: no arc fits
        return;
    }
    // Distance from the corner to each point where the circle touches a side. A right angle gives
    // the radius itself.
    const qreal tangentLength = radius / std::tan(theta / 2);
    const QPointF t1 = point1 + u1 * tangentLength;
    const QPointF t2 = point1 + u2 * tangentLength;
    QPointF bisector = u1 + u2;
    bisector /= std::hypot(bisector.x(), bisector.y());
    const QPointF center = point1 + bisector * (radius / std::sin(theta / 2));
    const qreal a1 = std::atan2(t1.y() - center.y(), t1.x() - center.x()) * 180.0 / BezierPathDetail::pi;
    const qreal a2 = std::atan2(t2.y() - center.y(), t2.x() - center.x()) * 180.0 / BezierPathDetail::pi;
    // The short way round from t1 to t2.
    qreal sweep = std::fmod(a2 - a1, 360.0);
    // Angles of 170 and -170 differ by -340, which becomes a sweep of 20.
    if (sweep > 180) sweep -= 360;
    if (sweep < -180) sweep += 360;
    path_.lineTo(t1);
    const QRectF box(center.x() - radius, center.y() - radius, 2 * radius, 2 * radius);
    path_.arcTo(box, -a1, -sweep);
}

// Maps the points themselves; line width and dash lengths are not scaled.
void BezierPath::transformUsingAffineTransform(const AffineTransform& transform)
{
    if (!isEmpty()) path_ = transform.qTransform().map(path_);
}

// Neither rectangle allows for line width. The control point one can be larger, since a curve need
// not reach its control points.
QRectF BezierPath::bounds() const { return path_.boundingRect(); }
QRectF BezierPath::controlPointBounds() const { return path_.controlPointRect(); }

// Goes through qPath because path_ does not carry winding_, which decides whether a point in a
// hole counts as inside.
bool BezierPath::containsPoint(const QPointF& point) const { return qPath().contains(point); }

QPainterPath BezierPath::qPath() const
{
    // The rule is applied to a copy: setting it on the path itself would give
    // an empty path Qt's implicit first point, which would then count as a
    // current point.
    QPainterPath path = path_;
    if (path.elementCount() > 0) path.setFillRule(BezierPathDetail::fillRule(winding_));
    return path;
}

// Lengths are stored as given; strokePen clamps negatives and converts to Qt's units.
void BezierPath::setLineDash(const QList<qreal>& pattern, qreal phase)
{
    dash_ = pattern;
    dashPhase_ = phase;
}

qreal BezierPath::defaultLineWidth() { return defaults().lineWidth; }
// Negative widths become 0, which strokes as the thinnest line.
void BezierPath::setDefaultLineWidth(qreal width) { defaults().lineWidth = width < 0 ? 0 : width; }
LineCapStyle BezierPath::defaultLineCapStyle() { return defaults().cap; }
void BezierPath::setDefaultLineCapStyle(LineCapStyle style) { defaults().cap = style; }
LineJoinStyle BezierPath::defaultLineJoinStyle() { return defaults().join; }
void BezierPath::setDefaultLineJoinStyle(LineJoinStyle style) { defaults().join = style; }
qreal BezierPath::defaultMiterLimit() { return defaults().miterLimit; }
void BezierPath::setDefaultMiterLimit(qreal limit) { defaults().miterLimit = limit; }
qreal BezierPath::defaultFlatness() { return defaults().flatness; }
void BezierPath::setDefaultFlatness(qreal flatness) { defaults().flatness = flatness; }
WindingRule BezierPath::defaultWindingRule() { return defaults().winding; }
void BezierPath::setDefaultWindingRule(WindingRule rule) { defaults().winding = rule; }

QPen BezierPath::strokePen(const QColor& color) const
{
    QPen pen(color);
    // Width 0 is the thinnest line the device can show, as Qt's cosmetic pen.
    pen.setWidthF(lineWidth_);
    pen.setCapStyle(cap_ == LineCapStyle::Round ? Qt::RoundCap : cap_ == LineCapStyle::Square ? Qt::SquareCap : Qt::FlatCap);
    pen.setJoinStyle(join_ == LineJoinStyle::Round ? Qt::RoundJoin : join_ == LineJoinStyle::Bevel ? Qt::BevelJoin : Qt::MiterJoin);
    // AppKit's limit is miter length over line width; Qt's counts from the
    // join point, half of that length.
    pen.setMiterLimit(miterLimit_ / 2);
    // Negative lengths count as zero, and a pattern that adds up to nothing leaves the line solid.
    qreal total = 0;
    for (qreal length : dash_) total += std::max(length, qreal(0));
    if (!dash_.isEmpty() && total > 0) {
        // Qt counts dashes in pen widths and wants pairs; an odd pattern
        // repeats to make them.
        const qreal unit = lineWidth_ > 0 ? lineWidth_ : 1.0;
        QList<qreal> pattern;
        for (qreal length : dash_) pattern.append(std::max(length, qreal(0)) / unit);
        if (pattern.size() % 2 == 1) pattern += pattern;
        pen.setDashPattern(pattern);
        pen.setDashOffset(dashPhase_ / unit);
    }
    return pen;
}

void BezierPath::fill() const { fill(GraphicsContext::current()); }
void BezierPath::stroke() const { stroke(GraphicsContext::current()); }

// Only the brush's colour is used, not its style or texture. Without a context or painter nothing
// is drawn.
void BezierPath::fill(GraphicsContext* context) const
{
    if (!context || !context->painter()) return;
    const QColor color = context->painter()->brush().color();
    const QPainterPath path = qPath();
    drawWithShadow(context, [&](QPainter* painter) { painter->fillPath(path, color); });
}

void BezierPath::stroke(GraphicsContext* context) const
{
    if (!context || !context->painter()) return;
    const QPen pen = strokePen(context->painter()->pen().color());
    // The winding rule has no bearing on an outline, so the path is used without it.
    const QPainterPath path = path_;
    drawWithShadow(context, [&](QPainter* painter) { painter->strokePath(path, pen); });
}

// Narrows the clip: an existing one is intersected with this path, and with none active this path
// becomes the clip.
void BezierPath::addClip() const
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !context->painter()) return;
    QPainter* painter = context->painter();
    painter->setClipPath(qPath(), painter->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
}

// Discards any existing clip, so this can widen the drawable area where addClip cannot.
void BezierPath::setClip() const
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !context->painter()) return;
    context->painter()->setClipPath(qPath(), Qt::ReplaceClip);
}

void BezierPath::fillRect(const QRectF& rect) { bezierPathWithRect(rect).fill(); }
// The temporary path takes its line width, cap, join and miter limit from the class-wide defaults,
// as strokeLineFromPoint does too.
void BezierPath::strokeRect(const QRectF& rect) { bezierPathWithRect(rect).stroke(); }
void BezierPath::clipRect(const QRectF& rect) { bezierPathWithRect(rect).addClip(); }

void BezierPath::strokeLineFromPoint(const QPointF& from, const QPointF& to)
{
    BezierPath path;
    path.moveToPoint(from);
    path.lineToPoint(to);
    path.stroke();
}

} // namespace Platform
