#include "Platform/UI/GraphicsContext.h"

namespace Platform {

namespace GraphicsContextDetail {

std::vector<GraphicsContext*>& stack()
{
    thread_local std::vector<GraphicsContext*> contexts;
    return contexts;
}

} // namespace GraphicsContextDetail

GraphicsContext::GraphicsContext(QPainter* painter, bool flipped, qreal height)
    : painter_(painter), flipped_(flipped), height_(height)
{
    if (painter_) {
        painter_->save();
        if (!flipped_) {
            // AppKit's unflipped space: origin at the bottom left, y up.
            painter_->translate(0, height_);
            painter_->scale(1, -1);
        }
        painter_->setRenderHint(QPainter::Antialiasing, true);
        painter_->setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter_->setRenderHint(QPainter::TextAntialiasing, true);
        painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
        base_ = painter_->worldTransform();
    }
    GraphicsContextDetail::stack().push_back(this);
}

GraphicsContext::~GraphicsContext()
{
    auto& contexts = GraphicsContextDetail::stack();
    if (!contexts.empty() && contexts.back() == this) contexts.pop_back();
    else std::erase(contexts, this);
    if (painter_ && painter_->isActive()) {
        // States saved and never restored are dropped with the context.
        for (size_t i = 0; i < saved_.size(); ++i) painter_->restore();
        painter_->restore();
    }
}

GraphicsContext* GraphicsContext::current()
{
    auto& contexts = GraphicsContextDetail::stack();
    return contexts.empty() ? nullptr : contexts.back();
}

void GraphicsContext::saveGraphicsState()
{
    GraphicsContext* context = current();
    if (!context) return;
    context->saved_.push_back(context->state_);
    if (context->painter_) context->painter_->save();
}

void GraphicsContext::restoreGraphicsState()
{
    GraphicsContext* context = current();
    if (!context || context->saved_.empty()) return;
    context->state_ = context->saved_.back();
    context->saved_.pop_back();
    if (context->painter_) context->painter_->restore();
}

void GraphicsContext::setCompositingOperation(CompositingOperation operation)
{
    state_.operation = operation;
    if (painter_) painter_->setCompositionMode(qtCompositionMode(operation));
}

void GraphicsContext::setShouldAntialias(bool on)
{
    state_.antialias = on;
    if (painter_) painter_->setRenderHint(QPainter::Antialiasing, on);
}

QRectF GraphicsContext::deviceRect(const QRectF& rect) const
{
    if (!painter_) return rect;
    return painter_->transform().mapRect(rect.normalized());
}

QPainter::CompositionMode GraphicsContext::qtCompositionMode(CompositingOperation operation)
{
    switch (operation) {
    case CompositingOperation::Clear: return QPainter::CompositionMode_Clear;
    case CompositingOperation::Copy: return QPainter::CompositionMode_Source;
    case CompositingOperation::SourceOver: return QPainter::CompositionMode_SourceOver;
    case CompositingOperation::SourceIn: return QPainter::CompositionMode_SourceIn;
    case CompositingOperation::SourceOut: return QPainter::CompositionMode_SourceOut;
    case CompositingOperation::SourceAtop: return QPainter::CompositionMode_SourceAtop;
    case CompositingOperation::DestinationOver: return QPainter::CompositionMode_DestinationOver;
    case CompositingOperation::DestinationIn: return QPainter::CompositionMode_DestinationIn;
    case CompositingOperation::DestinationOut: return QPainter::CompositionMode_DestinationOut;
    case CompositingOperation::DestinationAtop: return QPainter::CompositionMode_DestinationAtop;
    case CompositingOperation::XOR: return QPainter::CompositionMode_Xor;
    case CompositingOperation::PlusDarker: return QPainter::CompositionMode_Multiply;
    case CompositingOperation::PlusLighter: return QPainter::CompositionMode_Plus;
    }
    return QPainter::CompositionMode_SourceOver;
}

// ---- ImageFocus ------------------------------------------------------------

ImageFocus::ImageFocus(QImage& image, bool flipped)
    : target_(&image)
{
    if (target_->format() != QImage::Format_ARGB32_Premultiplied)
        *target_ = target_->convertToFormat(QImage::Format_ARGB32_Premultiplied);
    painter_ = std::make_unique<QPainter>(target_);
    context_ = std::make_unique<GraphicsContext>(painter_.get(), flipped, qreal(target_->height()));
}

ImageFocus::ImageFocus(const QSize& size, bool flipped)
    : own_(size, QImage::Format_ARGB32_Premultiplied), target_(&own_)
{
    own_.fill(Qt::transparent);
    painter_ = std::make_unique<QPainter>(target_);
    context_ = std::make_unique<GraphicsContext>(painter_.get(), flipped, qreal(target_->height()));
}

ImageFocus::~ImageFocus()
{
    context_.reset();
    if (painter_ && painter_->isActive()) painter_->end();
}

QImage ImageFocus::image()
{
    // The context stays current, so later drawing in the scope goes nowhere
    // rather than into another destination.
    if (painter_ && painter_->isActive()) {
        const bool flipped = context_->isFlipped();
        context_.reset();
        painter_->end();
        context_ = std::make_unique<GraphicsContext>(nullptr, flipped, qreal(target_->height()));
    }
    return *target_;
}

} // namespace Platform
