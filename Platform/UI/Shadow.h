#pragma once

#include "Platform/UI/GraphicsContext.h"

#include <QColor>
#include <QSizeF>

#include <functional>

namespace Platform {

// A drop shadow as AppKit describes it. The offset is in the base space of
// the destination, whatever the current transform and flippedness: a positive
// height always moves the shadow visually up, a positive width to the right.
class Shadow {
public:
    Shadow(); // offset (0, 0), blur 0, black at alpha 1/3

    QSizeF shadowOffset() const { return offset_; }
    void setShadowOffset(const QSizeF& offset) { offset_ = offset; }
    qreal shadowBlurRadius() const { return blurRadius_; }
    void setShadowBlurRadius(qreal radius) { blurRadius_ = radius < 0 ? 0 : radius; }
    QColor shadowColor() const { return color_; }
    void setShadowColor(const QColor& color) { color_ = color; } // invalid: no shadow

    // Makes this the shadow of what the current context draws next (nothing
    // without a context). Undone by restoring a saved graphics state or by
    // setting a shadow with an invalid colour, or clear().
    void set() const;
    static void clear();

private:
    QSizeF offset_;
    qreal blurRadius_ = 0;
    QColor color_;
};

// Runs draw on the painter of the current context, with that context's shadow
// beneath what it paints: draw is first rendered into an offscreen layer,
// whose alpha is blurred, offset and tinted with the shadow colour, and
// composited; then draw paints for real. Without a shadow draw simply runs;
// without a current context nothing happens. For everything that paints
// shapes, text or images.
void drawWithCurrentShadow(const std::function<void(QPainter*)>& draw);
// The same on a given context (current or not).
void drawWithShadow(GraphicsContext* context, const std::function<void(QPainter*)>& draw);

} // namespace Platform
