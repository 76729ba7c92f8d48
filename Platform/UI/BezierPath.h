#pragma once

#include "Platform/UI/AffineTransform.h"

#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace Platform {

class GraphicsContext;

enum class LineCapStyle { Butt = 0, Round = 1, Square = 2 };
enum class LineJoinStyle { Miter = 0, Round = 1, Bevel = 2 };
enum class WindingRule { NonZero = 0, EvenOdd = 1 };

// A path with its drawing attributes, as AppKit's bezier path: a value type
// over QPainterPath in the user space of whatever context it is drawn into.
// A new path takes the class-wide defaults at the time it is made.
//
// fill() and stroke() draw into the current context (nothing without one),
// with the current fill or stroke colour (Colors), the context's compositing
// operation, and its shadow when one is set.
class BezierPath {
public:
    BezierPath();
    static BezierPath bezierPath() { return {}; }
    static BezierPath bezierPathWithRect(const QRectF& rect);
    static BezierPath bezierPathWithOvalInRect(const QRectF& rect);
    // Radii are clamped to half the width and height.
    static BezierPath bezierPathWithRoundedRect(const QRectF& rect, qreal xRadius, qreal yRadius);

    // Construction.
    void moveToPoint(const QPointF& point);
    void lineToPoint(const QPointF& point);
    void curveToPoint(const QPointF& end, const QPointF& controlPoint1, const QPointF& controlPoint2);
    void relativeMoveToPoint(const QPointF& delta);
    void relativeLineToPoint(const QPointF& delta);
    void relativeCurveToPoint(const QPointF& end, const QPointF& controlPoint1, const QPointF& controlPoint2);
    void closePath();
    void removeAllPoints();
    void appendBezierPath(const BezierPath& path);
    void appendBezierPathWithRect(const QRectF& rect);
    void appendBezierPathWithOvalInRect(const QRectF& rect);
    void appendBezierPathWithRoundedRect(const QRectF& rect, qreal xRadius, qreal yRadius);
    void appendBezierPathWithPoints(const QList<QPointF>& points); // a polyline
    // The outlines of the string's glyphs in font, y up: the first glyph's
    // baseline starts at origin, ascenders reach above it. Kerning and
    // ligatures as the font lays the string out on one line; line breaks
    // are not broken. Fill with the non-zero rule.
    void appendBezierPathWithString(const QString& string, const QFont& font, const QPointF& origin = QPointF());
    static BezierPath bezierPathWithString(const QString& string, const QFont& font, const QPointF& origin = QPointF());
    // Angles in degrees, counter-clockwise from the x axis in the path's own
    // (y-up) terms. A line joins the current point to the arc's start, or the
    // arc starts a new subpath when there is no current point.
    void appendBezierPathWithArcWithCenter(const QPointF& center, qreal radius, qreal startAngle, qreal endAngle,
                                           bool clockwise = false);
    // The arc tangent to the lines current point → point1 and point1 → point2.
    void appendBezierPathWithArcFromPoint(const QPointF& point1, const QPointF& point2, qreal radius);
    void transformUsingAffineTransform(const AffineTransform& transform);

    // Queries.
    bool isEmpty() const { return path_.elementCount() == 0; }
    int elementCount() const { return path_.elementCount(); }
    QPointF currentPoint() const { return path_.currentPosition(); }
    QRectF bounds() const;             // of the curves
    QRectF controlPointBounds() const; // of all points, control points too
    bool containsPoint(const QPointF& point) const; // by the winding rule

    // Attributes.
    qreal lineWidth() const { return lineWidth_; }
    void setLineWidth(qreal width) { lineWidth_ = width < 0 ? 0 : width; }
    LineCapStyle lineCapStyle() const { return cap_; }
    void setLineCapStyle(LineCapStyle style) { cap_ = style; }
    LineJoinStyle lineJoinStyle() const { return join_; }
    void setLineJoinStyle(LineJoinStyle style) { join_ = style; }
    qreal miterLimit() const { return miterLimit_; }
    void setMiterLimit(qreal limit) { miterLimit_ = limit; }
    qreal flatness() const { return flatness_; } // kept for callers; Qt flattens by itself
    void setFlatness(qreal flatness) { flatness_ = flatness; }
    WindingRule windingRule() const { return winding_; }
    void setWindingRule(WindingRule rule) { winding_ = rule; }
    // Lengths in user-space units, alternately on and off; an empty pattern
    // is a solid line.
    void setLineDash(const QList<qreal>& pattern, qreal phase);
    QList<qreal> lineDashPattern() const { return dash_; }
    qreal lineDashPhase() const { return dashPhase_; }

    // Class-wide defaults of new paths.
    static qreal defaultLineWidth();
    static void setDefaultLineWidth(qreal width);
    static LineCapStyle defaultLineCapStyle();
    static void setDefaultLineCapStyle(LineCapStyle style);
    static LineJoinStyle defaultLineJoinStyle();
    static void setDefaultLineJoinStyle(LineJoinStyle style);
    static qreal defaultMiterLimit();
    static void setDefaultMiterLimit(qreal limit);
    static qreal defaultFlatness();
    static void setDefaultFlatness(qreal flatness);
    static WindingRule defaultWindingRule();
    static void setDefaultWindingRule(WindingRule rule);

    // Drawing into the current context.
    void fill() const;
    void stroke() const;
    void addClip() const; // intersects the clip with the path
    void setClip() const; // replaces the clip with the path
    // The same on a given context.
    void fill(GraphicsContext* context) const;
    void stroke(GraphicsContext* context) const;

    // Class operations, with the default attributes.
    static void fillRect(const QRectF& rect);
    static void strokeRect(const QRectF& rect);
    static void clipRect(const QRectF& rect);
    static void strokeLineFromPoint(const QPointF& from, const QPointF& to);

    // The pen a stroke uses (for callers that stroke through Qt directly).
    QPen strokePen(const QColor& color) const;
    // The path with its winding rule, for drawing through Qt directly.
    QPainterPath qPath() const;

private:
    QPainterPath path_;
    qreal lineWidth_;
    LineCapStyle cap_;
    LineJoinStyle join_;
    qreal miterLimit_;
    qreal flatness_;
    WindingRule winding_;
    QList<qreal> dash_;
    qreal dashPhase_ = 0;
};

} // namespace Platform
