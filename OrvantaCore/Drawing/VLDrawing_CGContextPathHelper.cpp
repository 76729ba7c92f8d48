#include "OrvantaCore/Drawing/VLDrawing_CGContextPathHelper.h"

#include <algorithm>

void VLDrawing_CGContextPathHelper::appendRoundRectPathInCGContext(Platform::BezierPath& path, const QRectF& rect,
                                                                   qreal cornerRadius)
{
    const QRectF r = rect.normalized();
    const qreal radius = std::clamp(cornerRadius, qreal(0), std::min(r.width(), r.height()) / 2);
    if (radius <= 0) path.appendBezierPathWithRect(r);
    else path.appendBezierPathWithRoundedRect(r, radius, radius);
}

Platform::BezierPath VLDrawing_CGContextPathHelper::roundRectPath(const QRectF& rect, qreal cornerRadius)
{
    Platform::BezierPath path;
    appendRoundRectPathInCGContext(path, rect, cornerRadius);
    return path;
}
