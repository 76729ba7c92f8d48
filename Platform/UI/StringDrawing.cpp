#include "Platform/UI/StringDrawing.h"

namespace Platform::StringDrawing {

QSizeF sizeWithAttributes(const QString& string, const QVariantMap& attributes)
{
    return AttributedString(string, attributes).size();
}

QRectF boundingRectWithSize(const QString& string, const QSizeF& size, unsigned options,
                            const QVariantMap& attributes)
{
    return AttributedString(string, attributes).boundingRectWithSize(size, options);
}

void drawAtPoint(const QString& string, const QPointF& point, const QVariantMap& attributes)
{
    AttributedString(string, attributes).drawAtPoint(point);
}

void drawInRect(const QString& string, const QRectF& rect, const QVariantMap& attributes)
{
    AttributedString(string, attributes).drawInRect(rect);
}

void drawWithRect(const QString& string, const QRectF& rect, unsigned options, const QVariantMap& attributes)
{
    AttributedString(string, attributes).drawWithRect(rect, options);
}

QString truncatedString(const QString& text, const QFont& font, qreal width, LineBreakMode mode)
{
    const AttributedString attributed(text, QVariantMap{{AttributeName::Font, font}});
    return TextLayout::truncated(attributed, width, mode).string();
}

QVariant paragraphStyle(TextAlignment alignment, LineBreakMode lineBreakMode, qreal maximumLineHeight)
{
    ParagraphStyle style;
    style.alignment = alignment;
    style.lineBreakMode = lineBreakMode;
    style.maximumLineHeight = maximumLineHeight;
    return QVariant::fromValue(style);
}

} // namespace Platform::StringDrawing
