/*
 * Draws a layer's text by folding the layer's font, size, colour, alignment and wrapping into the
 * runs of one attributed string and drawing that in the bounds. The setters store a value and ask
 * for a redraw; nothing is combined until drawInContext runs, so their order does not matter. A
 * plain string is held as an attributed one too, and isAttributed_ decides whether a run's own
 * font and colour count.
 */
#include "Platform/UI/TextLayer.h"

#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/StringDrawing.h"

#include <algorithm>

namespace Platform {

void TextLayer::setString(const QString& string)
{
    attributed_ = AttributedString(string);
    isAttributed_ = false;
    setNeedsDisplay();
}

void TextLayer::setAttributedString(const AttributedString& string)
{
    attributed_ = string;
    isAttributed_ = true;
    setNeedsDisplay();
}

void TextLayer::setFont(const QFont& font)
{
    font_ = font;
    setNeedsDisplay();
}

void TextLayer::setFontSize(double size)
{
    fontSize_ = size;
    setNeedsDisplay();
}

void TextLayer::setForegroundColor(const QColor& color)
{
    foregroundColor_ = color;
    setNeedsDisplay();
}

void TextLayer::setAlignmentMode(const QString& mode)
{
    alignmentMode_ = mode;
    setNeedsDisplay();
}

void TextLayer::setWrapped(bool wrapped)
{
    wrapped_ = wrapped;
    setNeedsDisplay();
}

void TextLayer::drawInContext(GraphicsContext& context)
{
    Q_UNUSED(context);
    if (attributed_.isEmpty()) return;
    // A mode that equals none of these four strings, natural included, ends as Natural.
    const TextAlignment alignment = alignmentMode_ == kCAAlignmentLeft        ? TextAlignment::Left
                                    : alignmentMode_ == kCAAlignmentRight     ? TextAlignment::Right
                                    : alignmentMode_ == kCAAlignmentCenter    ? TextAlignment::Center
                                    : alignmentMode_ == kCAAlignmentJustified ? TextAlignment::Justified
                                                                              : TextAlignment::Natural;
    QFont font = font_;
    // fontSize_ replaces whatever size font_ carries. 12.4 rounds to 12, and 0 is raised to 1
    // because Qt refuses pixel sizes below one.
    font.setPixelSize(std::max(1, qRound(fontSize_)));
    // The layer's values stand where a run says nothing; the paragraph style
    // is the layer's own.
    MutableAttributedString text(attributed_);
    // The loop reads the stored string and writes to the copy, so the stored runs keep their own
    // attributes and a later change of the layer's font or colour still applies on the next draw.
    for (const AttributedString::Run& run : attributed_.runs()) {
        QVariantMap attributes = run.attributes;
        if (!isAttributed_ || !attributes.contains(AttributeName::Font)) attributes.insert(AttributeName::Font, font);
        if (!isAttributed_ || !attributes.contains(AttributeName::ForegroundColor))
            attributes.insert(AttributeName::ForegroundColor, foregroundColor_);
        attributes.insert(AttributeName::ParagraphStyle,
                          StringDrawing::paragraphStyle(alignment, wrapped_ ? LineBreakMode::WordWrapping
                                                                            : LineBreakMode::TruncatingTail));
        text.setAttributes(attributes, run.start, run.length);
    }
    GraphicsContext::saveGraphicsState();
    text.drawWithRect(bounds(), unsigned(StringDrawingOption::UsesLineFragmentOrigin) |
                                    unsigned(StringDrawingOption::TruncatesLastVisibleLine));
    GraphicsContext::restoreGraphicsState();
}

} // namespace Platform
