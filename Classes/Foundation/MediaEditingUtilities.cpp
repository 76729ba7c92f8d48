/*
 * Paints the handle in two layers around the given point, with the shadow switched on for the disc
 * only.
 */
#include "Classes/Foundation/MediaEditingUtilities.h"

#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/Shadow.h"

using namespace Platform;

void MediaEditingUtilities::drawHandleAtPoint(const QPointF& point)
{
    const qreal px = point.x();
    const qreal py = point.y();

    Shadow shadow;
    shadow.setShadowColor(Colors::blackColor());
    shadow.setShadowBlurRadius(3.0);
    shadow.setShadowOffset(QSizeF(1.5, -1.5));
    shadow.set();

    // For a point at x = 50 the disc spans 44 to 56 and the dot 48 to 52.
    const BezierPath disc = BezierPath::bezierPathWithOvalInRect(QRectF(px - 6, py - 6, 12, 12));
    Colors::setFill(Colors::whiteColor());
    disc.fill();
    Gradient(Colors::colorWithCalibratedWhite(0.8, 1), Colors::whiteColor()).drawInBezierPath(disc, 90);

    // Cleared before the dot, which would otherwise cast a shadow of its own.
    Shadow::clear();

    const BezierPath dot = BezierPath::bezierPathWithOvalInRect(QRectF(px - 2, py - 2, 4, 4));
    Gradient(Colors::colorWithCalibratedWhite(0.5, 1), Colors::colorWithCalibratedWhite(0, 1)).drawInBezierPath(dot, 90);
}
