#pragma once

#include "Platform/UI/BezierPath.h"

#include <QRectF>

// Paths the framework's drawing code builds before it clips or fills.
class VLDrawing_CGContextPathHelper {
public:
    // Appends to path a closed rounded rectangle; the radius is clamped to
    // half the shorter side (0 gives a plain rectangle). The caller then
    // fills, strokes or clips (path.addClip()).
    static void appendRoundRectPathInCGContext(Platform::BezierPath& path, const QRectF& rect, qreal cornerRadius);
    // A new path holding only that rectangle.
    static Platform::BezierPath roundRectPath(const QRectF& rect, qreal cornerRadius);
};
