#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"

#include <algorithm>
#include <cmath>

namespace VLDrawing_GeometryHelperDetail {

qreal fitScale(const QRectF& bounds, const QSizeF& size)
{
    return std::min(bounds.width() / size.width(), bounds.height() / size.height());
}

QRectF centred(const QRectF& bounds, qreal width, qreal height)
{
    return QRectF(bounds.x() + (bounds.width() - width) / 2, bounds.y() + (bounds.height() - height) / 2, width, height);
}

} // namespace VLDrawing_GeometryHelperDetail

QRectF VLDrawing_GeometryHelper::fittedRectInBounds(const QRectF& bounds, const QSizeF& size)
{
    if (size.width() <= 0 || size.height() <= 0) return VLDrawing_GeometryHelperDetail::centred(bounds, 0, 0);
    const qreal scale = std::max(qreal(0), VLDrawing_GeometryHelperDetail::fitScale(bounds, size));
    return VLDrawing_GeometryHelperDetail::centred(bounds, size.width() * scale, size.height() * scale);
}

QRectF VLDrawing_GeometryHelper::fittedRectInBoundsWithoutEnlarging(const QRectF& bounds, const QSizeF& size)
{
    if (size.width() <= 0 || size.height() <= 0) return VLDrawing_GeometryHelperDetail::centred(bounds, 0, 0);
    const qreal scale = std::min(qreal(1), std::max(qreal(0), VLDrawing_GeometryHelperDetail::fitScale(bounds, size)));
    return VLDrawing_GeometryHelperDetail::centred(bounds, size.width() * scale, size.height() * scale);
}

QRectF VLDrawing_GeometryHelper::centerRect(const QRectF& rect, const QRectF& inRect)
{
    return VLDrawing_GeometryHelperDetail::centred(inRect, rect.width(), rect.height());
}

QSizeF VLDrawing_GeometryHelper::proportionallyScaleSize(const QSizeF& size, const QSizeF& fitSize)
{
    if (size.width() <= 0 || size.height() <= 0) return size;
    const qreal scale = std::max(qreal(0), std::min(fitSize.width() / size.width(), fitSize.height() / size.height()));
    return QSizeF(size.width() * scale, size.height() * scale);
}

QRectF VLDrawing_GeometryHelper::roundRect(const QRectF& rect)
{
    return QRectF(std::round(rect.x()), std::round(rect.y()), std::round(rect.width()), std::round(rect.height()));
}

QRectF VLDrawing_GeometryHelper::scaleRect(const QRectF& rect, qreal factor)
{
    return QRectF(rect.x() * factor, rect.y() * factor, rect.width() * factor, rect.height() * factor);
}
