#include "Platform/UI/Drawing.h"

#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/Shadow.h"

#include <QBitmap>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <memory>
#include <vector>

namespace Platform::Drawing {

namespace DrawingDetail {

QPainter* painter()
{
    GraphicsContext* context = GraphicsContext::current();
    return context && context->painter() && context->painter()->isActive() ? context->painter() : nullptr;
}

// Source alpha multiplied by fraction: AppKit applies the fraction to the
// source before compositing, whatever the operation (Qt's opacity would
// blend towards the destination under Copy).
QImage withFraction(const QImage& image, qreal fraction)
{
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    painter.fillRect(result.rect(), QColor(0, 0, 0, int(std::lround(std::clamp(fraction, 0.0, 1.0) * 255))));
    return result;
}

struct Layer {
    GraphicsContext* outer = nullptr;
    QImage image;
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<GraphicsContext> context;
    qreal ratio = 1;
};

std::vector<std::unique_ptr<Layer>>& layers()
{
    thread_local std::vector<std::unique_ptr<Layer>> stack;
    return stack;
}

} // namespace DrawingDetail

void rectFill(const QRectF& rect)
{
    BezierPath::fillRect(rect);
}

void rectFillUsingOperation(const QRectF& rect, CompositingOperation operation)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context) return;
    const CompositingOperation before = context->compositingOperation();
    context->setCompositingOperation(operation);
    rectFill(rect);
    context->setCompositingOperation(before);
}

void frameRect(const QRectF& rect) { frameRectWithWidth(rect, 1.0); }

void frameRectWithWidth(const QRectF& rect, qreal width)
{
    const QRectF r = rect.normalized();
    if (r.isEmpty() || width <= 0) return;
    const qreal w = std::min(width, r.width() / 2);
    const qreal h = std::min(width, r.height() / 2);
    BezierPath path;
    path.appendBezierPathWithRect(QRectF(r.left(), r.top(), r.width(), h));
    path.appendBezierPathWithRect(QRectF(r.left(), r.bottom() - h, r.width(), h));
    path.appendBezierPathWithRect(QRectF(r.left(), r.top() + h, w, r.height() - 2 * h));
    path.appendBezierPathWithRect(QRectF(r.right() - w, r.top() + h, w, r.height() - 2 * h));
    path.fill();
}

void frameRectWithWidthUsingOperation(const QRectF& rect, qreal width, CompositingOperation operation)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context) return;
    const CompositingOperation before = context->compositingOperation();
    context->setCompositingOperation(operation);
    frameRectWithWidth(rect, width);
    context->setCompositingOperation(before);
}

void rectClip(const QRectF& rect)
{
    BezierPath::clipRect(rect);
}

void eraseRect(const QRectF& rect)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context) return;
    GraphicsContext::saveGraphicsState();
    Shadow::clear();
    Colors::setFill(Colors::whiteColor());
    context->setCompositingOperation(CompositingOperation::Copy);
    rectFill(rect);
    GraphicsContext::restoreGraphicsState();
}

QRectF integralRect(const QRectF& rect)
{
    const QRectF r = rect.normalized();
    if (r.width() <= 0 || r.height() <= 0) return {};
    const qreal left = std::floor(r.left()), top = std::floor(r.top());
    const qreal right = std::ceil(r.right()), bottom = std::ceil(r.bottom());
    return QRectF(left, top, right - left, bottom - top);
}

void drawImage(const QImage& image, const QRectF& inRect, const QRectF& fromRect, CompositingOperation operation,
               qreal fraction, bool respectFlipped, const QVariantMap& hints)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!DrawingDetail::painter() || image.isNull() || inRect.isEmpty() || fraction <= 0) return;
    // fromRect counts from the image's bottom left; Qt's images from the top left.
    QRectF source(0, 0, image.width(), image.height());
    if (!fromRect.isEmpty()) {
        const QRectF f = fromRect.normalized();
        source = QRectF(f.x(), image.height() - f.y() - f.height(), f.width(), f.height())
                     .intersected(QRectF(0, 0, image.width(), image.height()));
        if (source.isEmpty()) return;
    }
    const QImage drawn = fraction < 1.0 ? DrawingDetail::withFraction(image, fraction) : image;
    const QRectF target = inRect.normalized();
    const bool smooth = hints.value(QStringLiteral("interpolation"), true).toBool();
    // The user space is flipped only where y grows down; there the image
    // stands upright as Qt draws it. Elsewhere it is turned about the
    // rectangle's middle to stand upright.
    const bool turn = !context->isFlipped() || !respectFlipped;
    drawWithShadow(context, [&](QPainter* painter) {
        painter->save();
        painter->setCompositionMode(GraphicsContext::qtCompositionMode(operation));
        painter->setRenderHint(QPainter::SmoothPixmapTransform, smooth);
        if (turn) {
            painter->translate(0, target.top() + target.bottom());
            painter->scale(1, -1);
        }
        painter->drawImage(target, drawn, source);
        painter->restore();
    });
}

void clipToImageMask(const QImage& image, const QRectF& rect)
{
    QPainter* painter = DrawingDetail::painter();
    if (!painter || image.isNull()) return;
    const QRectF r = rect.normalized();
    const QRect device = painter->worldTransform().mapRect(r).toAlignedRect();
    if (device.isEmpty()) {
        painter->setClipRect(QRectF(), Qt::IntersectClip);
        return;
    }
    // The mask as it shows on the device: upright (its top row at the
    // visual top whatever the user space), scaled to the rectangle.
    const QImage mask = image.convertToFormat(QImage::Format_ARGB32)
                            .scaled(device.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QRegion region(QBitmap::fromImage(mask.createAlphaMask()));
    region.translate(device.topLeft());
    const QTransform kept = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    if (painter->hasClipping()) region = painter->clipRegion().intersected(region);
    painter->setClipRegion(region, Qt::ReplaceClip);
    painter->setWorldTransform(kept);
}

void beginTransparencyLayer(const QRectF& bounds)
{
    GraphicsContext* outer = GraphicsContext::current();
    QPainter* outerPainter = DrawingDetail::painter();
    if (!outer || !outerPainter) return;
    auto layer = std::make_unique<DrawingDetail::Layer>();
    layer->outer = outer;
    QPaintDevice* device = outerPainter->device();
    layer->ratio = device->devicePixelRatioF();
    layer->image = QImage(QSize(int(std::ceil(device->width() * layer->ratio)), int(std::ceil(device->height() * layer->ratio))),
                          QImage::Format_ARGB32_Premultiplied);
    layer->image.fill(Qt::transparent);
    layer->image.setDevicePixelRatio(layer->ratio);
    layer->painter = std::make_unique<QPainter>(&layer->image);
    layer->context = std::make_unique<GraphicsContext>(layer->painter.get(), outer->isFlipped(), outer->height());
    QPainter* inner = layer->painter.get();
    inner->setWorldTransform(outerPainter->worldTransform());
    inner->setBrush(outerPainter->brush());
    inner->setPen(outerPainter->pen());
    inner->setFont(outerPainter->font());
    inner->setRenderHints(outerPainter->renderHints());
    if (outerPainter->hasClipping()) inner->setClipPath(outerPainter->clipPath());
    if (!bounds.isNull()) inner->setClipRect(bounds, inner->hasClipping() ? Qt::IntersectClip : Qt::ReplaceClip);
    DrawingDetail::layers().push_back(std::move(layer));
}

void endTransparencyLayer()
{
    auto& layers = DrawingDetail::layers();
    if (layers.empty()) return;
    std::unique_ptr<DrawingDetail::Layer> layer = std::move(layers.back());
    layers.pop_back();
    layer->context.reset();
    layer->painter->end();
    GraphicsContext* outer = layer->outer;
    const QImage image = layer->image;
    // The image lies in the painter's device space (the view's own pixels).
    // The shadow's painter carries the outer painter's whole device
    // transform (with a view's offset in its window) as its world transform:
    // taking off only the outer world transform leaves each painter the
    // mapping from that space to its pixels.
    const QTransform outerWorld = outer->painter() ? outer->painter()->worldTransform() : QTransform();
    const QTransform undoWorld = outerWorld.isInvertible() ? outerWorld.inverted() : QTransform();
    drawWithShadow(outer, [&](QPainter* painter) {
        painter->save();
        painter->setWorldTransform(undoWorld * painter->worldTransform());
        painter->drawImage(QPointF(0, 0), image);
        painter->restore();
    });
}

void fillPathWithGradient(const BezierPath& path, const QColor& from, const QColor& to, qreal angle)
{
    Gradient(from, to).drawInBezierPath(path, angle);
}

void fillRectWithGradient(const QRectF& rect, const QColor& from, const QColor& to, qreal angle)
{
    Gradient(from, to).drawInRect(rect, angle);
}

} // namespace Platform::Drawing
