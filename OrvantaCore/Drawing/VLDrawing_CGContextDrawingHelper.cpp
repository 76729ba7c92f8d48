#include "OrvantaCore/Drawing/VLDrawing_CGContextDrawingHelper.h"

#include "Platform/UI/Gradient.h"

void VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(const QPointF& from, const QPointF& to,
                                                             const QList<QColor>& colors, const QList<qreal>& locations,
                                                             Platform::GraphicsContext* context)
{
    if (colors.isEmpty()) return;
    const Platform::Gradient gradient = locations.isEmpty() ? Platform::Gradient(colors) : Platform::Gradient(colors, locations);
    gradient.drawFromPoint(from, to,
                           Platform::Gradient::DrawsBeforeStartingLocation | Platform::Gradient::DrawsAfterEndingLocation,
                           context);
}

void VLDrawing_CGContextDrawingHelper::drawGradientFromPoint(const QPointF& from, const QPointF& to,
                                                             const QColor& startColor, const QColor& endColor,
                                                             Platform::GraphicsContext* context)
{
    drawGradientFromPoint(from, to, QList<QColor>{startColor, endColor}, QList<qreal>{0.0, 1.0}, context);
}
