#pragma once

#include <QPointF>
#include <QSizeF>
#include <QTransform>

namespace Platform {

// An affine transform with AppKit's conventions: translate, scale and rotate
// act before the transform as it stands (in the transformed space), angles
// turn counter-clockwise in a y-up space (x towards y).
class AffineTransform {
public:
    AffineTransform() = default; // identity
    explicit AffineTransform(const QTransform& transform) : t_(transform) {}
    static AffineTransform transform() { return {}; }

    void translateXBy(qreal dx, qreal dy);
    void scaleBy(qreal factor);
    void scaleXBy(qreal sx, qreal sy);
    void rotateByDegrees(qreal degrees);
    void rotateByRadians(qreal radians);
    // append: other acts after this one; prepend: before it.
    void appendTransform(const AffineTransform& other);
    void prependTransform(const AffineTransform& other);
    // Leaves a singular transform unchanged and answers false.
    bool invert();

    QPointF transformPoint(const QPointF& point) const;
    QSizeF transformSize(const QSizeF& size) const; // no translation

    // Onto the current context (nothing without one). concat() acts before
    // the current user space (as further drawing sees it); set() makes the
    // user space the context's base space (its flipped or unflipped space as
    // the context set it up on its destination) followed by this transform.
    void concat() const;
    void set() const;

    const QTransform& qTransform() const { return t_; }
    bool operator==(const AffineTransform& other) const { return t_ == other.t_; }

private:
    QTransform t_;
};

} // namespace Platform
