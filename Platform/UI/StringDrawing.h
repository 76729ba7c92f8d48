#pragma once

#include "Platform/UI/AttributedString.h"

#include <QFont>
#include <QRectF>
#include <QString>
#include <QVariantMap>

// Measuring and drawing plain strings with attributes (NSString's drawing
// additions) on the current GraphicsContext. Text is upright in flipped and
// unflipped spaces; in an unflipped space a rectangle's text starts at its
// top, as in AppKit. Attributes are keyed by the names of AttributeName;
// without a font the text is "Helvetica" 12, without a colour black.
namespace Platform::StringDrawing {

QSizeF sizeWithAttributes(const QString& string, const QVariantMap& attributes);
// options: StringDrawingOption flags (UsesLineFragmentOrigin lays the text
// out in lines of size.width; without it one line with its baseline at y 0).
QRectF boundingRectWithSize(const QString& string, const QSizeF& size, unsigned options,
                            const QVariantMap& attributes);
void drawAtPoint(const QString& string, const QPointF& point, const QVariantMap& attributes);
void drawInRect(const QString& string, const QRectF& rect, const QVariantMap& attributes);
void drawWithRect(const QString& string, const QRectF& rect, unsigned options, const QVariantMap& attributes);

// The one line drawn for text in width with a truncating mode: the text when
// it fits, otherwise text cut at the head, middle or tail with "…".
QString truncatedString(const QString& text, const QFont& font, qreal width, LineBreakMode mode);

// A paragraph style attribute value, for building attribute maps.
QVariant paragraphStyle(TextAlignment alignment, LineBreakMode lineBreakMode = LineBreakMode::WordWrapping,
                        qreal maximumLineHeight = 0);

} // namespace Platform::StringDrawing
