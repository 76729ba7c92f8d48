#pragma once

#include <QRectF>
#include <QSizeF>

// Rectangle and size arithmetic of the framework's drawing code.
class VLDrawing_GeometryHelper {
public:
    // The largest rectangle of size's proportions in bounds, centred: a
    // larger size shrinks, a smaller one grows (a 64-point spinner fills a
    // larger layer). An empty size gives an empty rectangle at the centre of
    // bounds. docs/ui-drawing.md lists which callers use which form.
    static QRectF fittedRectInBounds(const QRectF& bounds, const QSizeF& size);
    // The same, except that a size that already fits keeps its own size,
    // centred: for pictures that must not grow past their own size.
    static QRectF fittedRectInBoundsWithoutEnlarging(const QRectF& bounds, const QSizeF& size);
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
