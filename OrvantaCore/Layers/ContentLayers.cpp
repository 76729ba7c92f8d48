#include "OrvantaCore/Layers/ContentLayers.h"

#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Shadow.h"
#include "Platform/UI/StringDrawing.h"

// ---- ImageLayer ---------------------------------------------------------------

ImageLayer::ImageLayer()
{
    setNeedsDisplayOnBoundsChange(true);
}

void ImageLayer::setImage(const QImage& image)
{
    image_ = image;
    setNeedsDisplay();
}

void ImageLayer::drawInContext(Platform::GraphicsContext& context)
{
    Q_UNUSED(context);
    if (image_.isNull() || bounds().isEmpty()) return;
    // The image's own size at its pixel ratio, scaled up or down to fit.
    const QSizeF size = QSizeF(image_.size()) / image_.devicePixelRatio();
    const qreal scale = std::min(bounds().width() / size.width(), bounds().height() / size.height());
    const QSizeF fitted = size * scale;
    const QRectF target(bounds().center().x() - fitted.width() / 2, bounds().center().y() - fitted.height() / 2, fitted.width(),
                        fitted.height());
    Platform::Images::drawInRect(image_, target);
}

// ---- AdvancedTextLayer --------------------------------------------------------

AdvancedTextLayer::AdvancedTextLayer()
    : font_(Platform::Fonts::systemFontOfSize(13))
{
    setNeedsDisplayOnBoundsChange(true);
}

void AdvancedTextLayer::setString(const QString& string)
{
    if (string == string_) return;
    string_ = string;
    setNeedsDisplay();
}

void AdvancedTextLayer::setFont(const QFont& font)
{
    font_ = font;
    setNeedsDisplay();
}

void AdvancedTextLayer::setColor(const QColor& color)
{
    color_ = color;
    setNeedsDisplay();
}

void AdvancedTextLayer::setLineBreakMode(int mode)
{
    lineBreakMode_ = mode;
    setNeedsDisplay();
}

void AdvancedTextLayer::setAlignment(int alignment)
{
    alignment_ = alignment;
    setNeedsDisplay();
}

void AdvancedTextLayer::setTextShadowOpacity(double opacity)
{
    textShadowOpacity_ = std::clamp(opacity, 0.0, 1.0);
    setNeedsDisplay();
}

void AdvancedTextLayer::setTextShadowColor(const QColor& color)
{
    textShadowColor_ = color;
    setNeedsDisplay();
}

void AdvancedTextLayer::setTextShadowBlurRadius(double radius)
{
    textShadowBlurRadius_ = std::max(0.0, radius);
    setNeedsDisplay();
}

void AdvancedTextLayer::setTextShadowOffset(const QSizeF& offset)
{
    textShadowOffset_ = offset;
    setNeedsDisplay();
}

void AdvancedTextLayer::setMaximumLineHeight(double height)
{
    maximumLineHeight_ = std::max(0.0, height);
    setNeedsDisplay();
}

QSizeF AdvancedTextLayer::requiredSize() const
{
    return VLDrawing_StringDrawingHelper::sizeOfString(string_, font_);
}

double AdvancedTextLayer::calculateMinimumRequiredHeightForWidth(double width) const
{
    return VLDrawing_StringDrawingHelper::sizeOfString(string_, font_, QSizeF(width, 100000)).height();
}

void AdvancedTextLayer::drawInContext(Platform::GraphicsContext& context)
{
    Q_UNUSED(context);
    if (string_.isEmpty()) return;
    Platform::GraphicsContext::saveGraphicsState();
    if (textShadowOpacity_ > 0) {
        Platform::Shadow shadow;
        QColor color = textShadowColor_;
        color.setAlphaF(color.alphaF() * textShadowOpacity_);
        shadow.setShadowColor(color);
        shadow.setShadowOffset(textShadowOffset_);
        shadow.setShadowBlurRadius(textShadowBlurRadius_);
        shadow.set();
    }
    if (maximumLineHeight_ > 0) {
        // The helper's numbering (0 left, 1 centred, 2 right) in the text system's.
        const Platform::TextAlignment alignment = alignment_ == 1   ? Platform::TextAlignment::Center
                                                  : alignment_ == 2 ? Platform::TextAlignment::Right
                                                                    : Platform::TextAlignment::Left;
        const QVariant style = Platform::StringDrawing::paragraphStyle(
            alignment, Platform::LineBreakMode(std::clamp(lineBreakMode_, 0, 5)), maximumLineHeight_);
        Platform::StringDrawing::drawInRect(string_, bounds(),
                                            {{Platform::AttributeName::Font, font_},
                                             {Platform::AttributeName::ForegroundColor, color_},
                                             {Platform::AttributeName::ParagraphStyle, style}});
    } else {
        VLDrawing_StringDrawingHelper::drawString(string_, bounds(), font_, color_, alignment_, lineBreakMode_);
    }
    Platform::GraphicsContext::restoreGraphicsState();
}
