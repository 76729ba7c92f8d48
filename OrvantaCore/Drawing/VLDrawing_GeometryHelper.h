#pragma once

#include <QRectF>
#include <QSizeF>

// Rectangle and size arithmetic of the framework's drawing code.
class VLDrawing_GeometryHelper {
public:
    // size scaled down, keeping its proportions, until it fits bounds, and
    // centred in bounds. A size that already fits keeps its own size (callers
    // rely on small pictures not being enlarged). An empty size gives an
    // empty rectangle at the centre of bounds.
    static QRectF fittedRectInBounds(const QRectF& bounds, const QSizeF& size);
    // The largest rectangle of size's proportions in bounds, centred
    // (enlarges as well as shrinks).
    static QRectF scaledRectInBounds(const QRectF& bounds, const QSizeF& size);
    // rect's size centred in inRect.
    static QRectF centerRect(const QRectF& rect, const QRectF& inRect);
    // size scaled, keeping its proportions, to the largest size that fits
    // fitSize (up or down). An empty size stays as it is.
    static QSizeF proportionallyScaleSize(const QSizeF& size, const QSizeF& fitSize);
    // Origin and size rounded to whole points.
    static QRectF roundRect(const QRectF& rect);
    // Origin and size multiplied by factor.
    static QRectF scaleRect(const QRectF& rect, qreal factor);
};
