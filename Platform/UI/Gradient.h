#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>

namespace Platform {

class BezierPath;
class GraphicsContext;

// A colour gradient as AppKit's: colours at locations 0...1, interpolated
// component by component in RGB, alpha included. Drawing goes into the
// current context (nothing without one), or a given one, with its clip,
// compositing operation and shadow.
class Gradient {
public:
    enum DrawingOption { None = 0, DrawsBeforeStartingLocation = 1, DrawsAfterEndingLocation = 2 };

    Gradient() = default; // no colours: draws nothing
    Gradient(const QColor& startingColor, const QColor& endingColor);
    // Evenly spaced from 0 to 1 (a single colour stands at 0 and 1).
    explicit Gradient(const QList<QColor>& colors);
    // Locations outside 0...1 are clamped; the stops are sorted by location.
    // Fewer locations than colours: the colours without one are dropped.
    Gradient(const QList<QColor>& colors, const QList<qreal>& locations);

    static Gradient initWithStartingColor(const QColor& start, const QColor& end) { return Gradient(start, end); }
    static Gradient initWithColors(const QList<QColor>& colors) { return Gradient(colors); }
    static Gradient initWithColors(const QList<QColor>& colors, const QList<qreal>& locations) { return Gradient(colors, locations); }

    bool isValid() const { return !stops_.isEmpty(); }
    qsizetype numberOfColorStops() const { return stops_.size(); }
    void getColor(QColor* color, qreal* location, qsizetype index) const;
    QColor interpolatedColorAtLocation(qreal location) const;

    // Fills rect with a linear gradient at angle degrees, measured in the
    // current user space: 0 runs from the left edge to the right, 90 from
    // min y to max y (the bottom of an unflipped space, the top of a flipped
    // one), 180 from the right edge to the left. The axis is long enough for
    // the start and end colours to touch the rectangle's corners.
    void drawInRect(const QRectF& rect, qreal angle, GraphicsContext* context = nullptr) const;
    // The same inside a path, the axis laid across the path's bounds.
    void drawInBezierPath(const BezierPath& path, qreal angle, GraphicsContext* context = nullptr) const;
    // Along the line from start to end across the whole clip; beyond the
    // ends only when the options ask for it.
    void drawFromPoint(const QPointF& start, const QPointF& end, int options, GraphicsContext* context = nullptr) const;
    // Radial: from the circle (startCenter, startRadius) to (endCenter, endRadius).
    void drawFromCenter(const QPointF& startCenter, qreal startRadius, const QPointF& endCenter, qreal endRadius,
                        int options, GraphicsContext* context = nullptr) const;

    // The axis drawInRect uses for rect and angle.
    static void axisForRect(const QRectF& rect, qreal angle, QPointF* start, QPointF* end);

private:
    struct Stop {
        qreal location;
        QColor color;
    };
    QList<Stop> stops_;
};

} // namespace Platform
