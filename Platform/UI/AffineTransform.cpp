#include "Platform/UI/AffineTransform.h"

#include "Platform/UI/GraphicsContext.h"

#include <QPainter>
#include <cmath>

namespace Platform {

void AffineTransform::translateXBy(qreal dx, qreal dy) { t_.translate(dx, dy); }
void AffineTransform::scaleBy(qreal factor) { t_.scale(factor, factor); }
void AffineTransform::scaleXBy(qreal sx, qreal sy) { t_.scale(sx, sy); }
void AffineTransform::rotateByDegrees(qreal degrees) { t_.rotate(degrees); }
void AffineTransform::rotateByRadians(qreal radians) { t_.rotateRadians(radians); }

// A QTransform maps row vectors, so "a then b" is a * b.
void AffineTransform::appendTransform(const AffineTransform& other) { t_ = t_ * other.t_; }
void AffineTransform::prependTransform(const AffineTransform& other) { t_ = other.t_ * t_; }

bool AffineTransform::invert()
{
    bool invertible = false;
    const QTransform inverse = t_.inverted(&invertible);
    if (invertible) t_ = inverse;
    return invertible;
}

QPointF AffineTransform::transformPoint(const QPointF& point) const { return t_.map(point); }

QSizeF AffineTransform::transformSize(const QSizeF& size) const
{
    return QSizeF(t_.m11() * size.width() + t_.m21() * size.height(),
                  t_.m12() * size.width() + t_.m22() * size.height());
}

void AffineTransform::concat() const
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !context->painter()) return;
    context->painter()->setWorldTransform(t_, true);
}

void AffineTransform::set() const
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !context->painter()) return;
    context->painter()->setWorldTransform(t_ * context->baseTransform());
}

} // namespace Platform
