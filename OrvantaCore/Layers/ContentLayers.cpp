/*
 * Draws an image or a text into a layer's bounds. Setters keep their values, some limited to a
 * valid range first, and ask for a redraw; drawInContext reads them and works out the placing each
 * time, so no layout is stored between drawings. The text layer has two drawing paths, the string
 * helper by default and the platform's string drawing when a maximum line height is set. Both
 * paths run under the same shadow, inside one saved graphics state.
 */
#include "OrvantaCore/Layers/ContentLayers.h"

#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Shadow.h"
#include "Platform/UI/StringDrawing.h"

// ---- ImageLayer ---------------------------------------------------------------

ImageLayer::ImageLayer()
{
    // The image is placed from the bounds, so a change of size must draw it again.
    setNeedsDisplayOnBoundsChange(true);
}

void ImageLayer::setImage(const QImage& image)
{
    image_ = image;
    setNeedsDisplay();
}

void ImageLayer::setImageScaling(qint64 scaling)
{
    // The range is checked here because drawInContext casts the number straight to the enum. A
    // value such as 5 leaves the earlier scaling in place.
    if (scaling < qint64(Platform::ImageScaling::ProportionallyDown)
        || scaling > qint64(Platform::ImageScaling::ProportionallyUpOrDown)) {
        Platform::logf(QStringLiteral("ImageLayer: image scaling %ld ignored"), scaling);
        return;
    }
    if (scaling == imageScaling_) return;
    imageScaling_ = scaling;
    setNeedsDisplay();
}

void ImageLayer::setShouldFlipImage(bool flip)
{
    if (flip == shouldFlipImage_) return;
    shouldFlipImage_ = flip;
    setNeedsDisplay();
}

void ImageLayer::drawInContext(Platform::GraphicsContext& context)
{
    Q_UNUSED(context);
    if (image_.isNull() || bounds().isEmpty()) return;
    // The image's own size at its pixel ratio, placed by the scaling.
    const QSizeF size = QSizeF(image_.size()) / image_.devicePixelRatio();
    // Sizes are in points: 200 x 100 pixels at ratio 2 count as 100 x 50. With the default scaling
    // in bounds of 50 x 50 that gives 50 x 25, centred with 12.5 points above and below.
    const QRectF target = Platform::ImageView::rectForImageSize(size, bounds(), Platform::ImageScaling(imageScaling_),
                                                                Platform::ImageAlignment::Center, false);
    if (target.isEmpty()) return;
    if (!shouldFlipImage_) {
        Platform::Images::drawInRect(image_, target);
        return;
    }
    // Only the rows change places, so the target worked out for image_ fits the copy as well. The
    // pixel ratio is set on the copy so that both stand for the same size in points.
    QImage flipped = image_.mirrored(false, true);
    flipped.setDevicePixelRatio(image_.devicePixelRatio());
    Platform::Images::drawInRect(flipped, target);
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

// Kept as given, without a range check; drawInContext limits it to 0 to 5 only on the line height
// path.
void AdvancedTextLayer::setLineBreakMode(int mode)
{
    lineBreakMode_ = mode;
    setNeedsDisplay();
}

// Not limited either: on the line height path anything other than 1 or 2 is drawn as left.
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
    // Zero is the switch between the two drawing paths, so a negative height counts as no limit.
    maximumLineHeight_ = std::max(0.0, height);
    setNeedsDisplay();
}

QSizeF AdvancedTextLayer::requiredSize() const
{
    return VLDrawing_StringDrawingHelper::sizeOfString(string_, font_);
}

double AdvancedTextLayer::calculateMinimumRequiredHeightForWidth(double width) const
{
    // The width makes the text wrap, while the height of 100000 is just a bound large enough not
    // to matter for ordinary text.
    return VLDrawing_StringDrawingHelper::sizeOfString(string_, font_, QSizeF(width, 100000)).height();
}

void AdvancedTextLayer::drawInContext(Platform::GraphicsContext& context)
{
    Q_UNUSED(context);
    // Returns before the state is saved, so each save below meets its restore.
    if (string_.isEmpty()) return;
    // Keeps the shadow set below from reaching later drawing.
    Platform::GraphicsContext::saveGraphicsState();
    if (textShadowOpacity_ > 0) {
        Platform::Shadow shadow;
        QColor color = textShadowColor_;
        // The opacity multiplies the colour's own alpha: a shadow colour at 0.5 with opacity 0.4
        // is drawn at 0.2. An opacity of 0 skips the shadow altogether.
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
        // The line height travels in a paragraph style, which the helper call in the other branch
        // has no argument for. The break mode is clamped before the cast, so 7 becomes 5.
        const QVariant style = Platform::StringDrawing::paragraphStyle(
            alignment, Platform::LineBreakMode(std::clamp(lineBreakMode_, 0, 5)), maximumLineHeight_);
        Platform::StringDrawing::drawInRect(string_, bounds(),
                                            {{Platform::AttributeName::Font, font_},
                                             {Platform::AttributeName::ForegroundColor, color_},
                                             {Platform::AttributeName::ParagraphStyle, style}});
    } else {
        // Here alignment and break mode go to the helper in its own numbering, with no conversion.
        VLDrawing_StringDrawingHelper::drawString(string_, bounds(), font_, color_, alignment_, lineBreakMode_);
    }
    Platform::GraphicsContext::restoreGraphicsState();
}
