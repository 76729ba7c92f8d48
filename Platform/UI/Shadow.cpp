#include "Platform/UI/Shadow.h"

#include "Platform/UI/Colors.h"

#include <QPaintEngine>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace Platform {

namespace ShadowDetail {

// One pass of a running-sum box blur of the given radius along rows (or
// columns), in place.
void boxBlur(std::vector<int>& values, int width, int height, int radius, bool horizontal)
{
    if (radius <= 0) return;
    const int length = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    const int window = 2 * radius + 1;
    std::vector<int> line(size_t(length), 0);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> int& {
            return horizontal ? values[size_t(l) * size_t(width) + size_t(i)]
                              : values[size_t(i) * size_t(width) + size_t(l)];
        };
        for (int i = 0; i < length; ++i) line[size_t(i)] = at(i);
        long sum = 0;
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < length) sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            at(i) = int(sum / window);
            const int out = i - radius;
            const int in = i + radius + 1;
            if (out >= 0) sum -= line[size_t(out)];
            if (in < length) sum += line[size_t(in)];
        }
    }
}

// The bounding box of the pixels that are not fully transparent.
QRect opaqueBounds(const QImage& image)
{
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (right < 0) return {};
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The tinted, blurred shadow of layer's content, and where its top left goes
// (in the layer's pixels).
QImage shadowImage(const QImage& layer, qreal blurPixels, const QColor& color, QPoint* origin)
{
    const QRect content = opaqueBounds(layer);
    if (content.isEmpty()) return {};
    // Three box passes come close to a Gaussian of sigma = blur / 2.
    const qreal sigma = blurPixels / 2.0;
    const int boxRadius = sigma > 0 ? int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)) : 0;
    const int blurRadius = boxRadius > 0 ? boxRadius : (blurPixels > 0.5 ? 1 : 0);
    const int margin = 3 * blurRadius + 1;
    const QRect area = content.adjusted(-margin, -margin, margin, margin);
    const int w = area.width(), h = area.height();
    std::vector<int> alpha(size_t(w) * size_t(h), 0);
    for (int y = 0; y < content.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(layer.constScanLine(content.top() + y));
        for (int x = 0; x < content.width(); ++x)
            alpha[size_t(y + margin) * size_t(w) + size_t(x + margin)] = qAlpha(row[content.left() + x]);
    }
    for (int pass = 0; pass < 3; ++pass) {
        boxBlur(alpha, w, h, blurRadius, true);
        boxBlur(alpha, w, h, blurRadius, false);
    }
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    const QColor c = color.toRgb();
    const int shadowAlpha = c.alpha();
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = alpha[size_t(y) * size_t(w) + size_t(x)] * shadowAlpha / 255;
            row[x] = qPremultiply(qRgba(c.red(), c.green(), c.blue(), a));
        }
    }
    *origin = area.topLeft();
    return result;
}

} // namespace ShadowDetail

Shadow::Shadow()
    : color_(Colors::colorWithCalibratedWhite(0, 1.0 / 3.0))
{
}

void Shadow::set() const
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context) return;
    GraphicsContext::ShadowState state;
    state.offset = QPointF(offset_.width(), offset_.height());
    state.blurRadius = blurRadius_;
    state.color = color_;
    context->setShadow(state);
}

void Shadow::clear()
{
    if (GraphicsContext* context = GraphicsContext::current())
        context->setShadow(GraphicsContext::ShadowState{});
}

void drawWithCurrentShadow(const std::function<void(QPainter*)>& draw)
{
    drawWithShadow(GraphicsContext::current(), draw);
}

void drawWithShadow(GraphicsContext* context, const std::function<void(QPainter*)>& draw)
{
    if (!context || !context->painter() || !context->painter()->isActive() || !draw) return;
    QPainter* painter = context->painter();
    const GraphicsContext::ShadowState& shadow = context->shadow();
    if (!shadow.isSet()) {
        draw(painter);
        return;
    }
    // The device painted on: a view inside a window paints into the window's
    // backing store (or a grab's pixmap), not into a device of its own size.
    QPaintDevice* device = painter->paintEngine() && painter->paintEngine()->paintDevice()
                               ? painter->paintEngine()->paintDevice()
                               : painter->device();
    const qreal ratio = device->devicePixelRatioF();
    // The layer covers the device pixel for pixel; the painter's own device
    // transform (logical to pixels) is carried over whole.
    const QSize pixels(int(std::ceil(device->width() * ratio)), int(std::ceil(device->height() * ratio)));
    if (pixels.isEmpty()) {
        draw(painter);
        return;
    }
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QPainter layerPainter(&layer);
        layerPainter.setRenderHints(painter->renderHints());
        layerPainter.setTransform(painter->deviceTransform());
        layerPainter.setBrush(painter->brush());
        layerPainter.setPen(painter->pen());
        layerPainter.setFont(painter->font());
        draw(&layerPainter);
    }
    QPoint origin;
    const QImage shadowLayer = ShadowDetail::shadowImage(layer, shadow.blurRadius * ratio, shadow.color, &origin);
    if (!shadowLayer.isNull()) {
        painter->save();
        painter->setOpacity(1.0);
        // In the device's own space, where y grows downwards: the base
        // space's positive height moves the shadow up.
        painter->setWorldTransform(QTransform());
        // What the painter still applies below the world transform (a child
        // view's offset in its window, the device's scale) is already in the
        // layer, which was drawn with the whole device transform: undone here,
        // so that the layer's pixels land on the device's pixels.
        const QTransform residual = painter->deviceTransform();
        if (!residual.isIdentity() && residual.isInvertible())
            painter->setWorldTransform(QTransform::fromScale(ratio, ratio) * residual.inverted());
        const QPointF at = QPointF(origin) / ratio + QPointF(shadow.offset.x(), -shadow.offset.y());
        QImage scaled = shadowLayer;
        scaled.setDevicePixelRatio(ratio);
        painter->drawImage(at, scaled);
        painter->restore();
    }
    draw(painter);
}

} // namespace Platform
