#pragma once

#include <QColor>
#include <QList>
#include <QPointF>

namespace Platform { class GraphicsContext; }

// Linear gradients drawn straight into a context: along the line from one
// point to the other, the end colours continuing beyond both ends over the
// whole clip (callers clip to the shape first). context null means the
// current context; nothing is drawn without one.
class VLDrawing_CGContextDrawingHelper {
public:
    // Locations 0...1, one per colour; empty locations space the colours evenly.
    static void drawGradientFromPoint(const QPointF& from, const QPointF& to, const QList<QColor>& colors,
                                      const QList<qreal>& locations, Platform::GraphicsContext* context = nullptr);
    static void drawGradientFromPoint(const QPointF& from, const QPointF& to, const QColor& startColor,
                                      const QColor& endColor, Platform::GraphicsContext* context = nullptr);
};
