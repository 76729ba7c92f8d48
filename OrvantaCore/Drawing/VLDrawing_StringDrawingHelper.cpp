/*
 * Turns plain arguments (font, colour, alignment and wrap numbers) into attribute maps and hands
 * them to Platform::StringDrawing for measuring or drawing. The shorter drawing forms fill in
 * defaults and end in one full form, and the embossed ones end in drawEmbossed, which draws the
 * text twice. heightOfString avoids layouts with a quick estimate and two caches, which are per
 * thread and so need no lock.
 */
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"

#include "Platform/UI/AttributedString.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/StringDrawing.h"

#include <QFontMetricsF>
#include <QHash>

#include <algorithm>

namespace VLDrawing_StringDrawingHelperFile {

using namespace Platform;

// Unknown numbers fall back to left, so a bad value still draws.
TextAlignment textAlignment(int alignment)
{
    switch (alignment) {
    case 1:
        return TextAlignment::Center;
    case 2:
        return TextAlignment::Right;
    default:
        return TextAlignment::Left;
    }
}

// The cast relies on LineBreakMode having the values 0 to 5 in AppKit's order. The range check
// keeps other numbers out of it: -1 or 6 becomes word wrapping.
LineBreakMode lineBreakMode(int wordWrap)
{
    return wordWrap >= 0 && wordWrap <= 5 ? LineBreakMode(wordWrap) : LineBreakMode::WordWrapping;
}

// Measuring with a line height limit and drawing both build their attributes here, which keeps a
// measured height in step with what is drawn.
QVariantMap attributes(const QFont& font, const QColor& color, int alignment, int wordWrap,
                       qreal maximumLineHeight = 0)
{
    return QVariantMap{
        {AttributeName::Font, font},
        {AttributeName::ForegroundColor, color},
        {AttributeName::ParagraphStyle,
         StringDrawing::paragraphStyle(textAlignment(alignment), lineBreakMode(wordWrap), maximumLineHeight)},
    };
}

// Replaces the colour's alpha rather than multiplying it. Values outside 0 to 1 are clamped first,
// so 1.5 gives an opaque colour.
QColor withAlpha(QColor color, qreal alpha)
{
    color.setAlphaF(float(std::clamp<qreal>(alpha, 0, 1)));
    return color;
}

// Text the font itself draws on one line: no line or paragraph breaks, no
// tabs, and only Latin letters, which every text font has (another script
// may come from a fallback font with other metrics).
bool isPlainLatinLine(const QString& string)
{
    // 0x180 is the end of Latin Extended-A: "é" (0xE9) passes, while Greek, an ellipsis (0x2026)
    // and surrogate halves do not. An empty string passes too, so heightOfString deals with it
    // beforehand.
    for (const QChar c : string)
        if (c.unicode() < 0x20 || c.unicode() >= 0x180 || c.unicode() == 0x7f) return false;
    return true;
}

// The height of one line of the font as the text layout gives it, by font.
qreal oneLineHeight(const QFont& font)
{
    // Keyed by QFont::key(), so equal fonts share one entry. It is not bounded, as it grows by
    // font and not by text.
    static thread_local QHash<QString, qreal> heights;
    const QString key = font.key();
    const auto found = heights.constFind(key);
    if (found != heights.constEnd()) return found.value();
    // A width of 0 means unlimited, so the X cannot wrap. This calls sizeOfString and not
    // heightOfString, which would come back here.
    const qreal height = VLDrawing_StringDrawingHelper::sizeOfString(QStringLiteral("X"), font, QSizeF(0, 0)).height();
    heights.insert(key, height);
    return height;
}

} // namespace VLDrawing_StringDrawingHelperFile

using namespace VLDrawing_StringDrawingHelperFile;

QSizeF VLDrawing_StringDrawingHelper::sizeOfString(const QString& string, const QFont& font)
{
    return Platform::StringDrawing::sizeWithAttributes(string, {{Platform::AttributeName::Font, font}});
}

QSizeF VLDrawing_StringDrawingHelper::sizeOfString(const QString& string, const QFont& font,
                                                   const QSizeF& constrainedToSize)
{
    return Platform::StringDrawing::boundingRectWithSize(string, constrainedToSize,
                                                         Platform::UsesLineFragmentOrigin,
                                                         {{Platform::AttributeName::Font, font}})
        .size();
}

QSizeF VLDrawing_StringDrawingHelper::sizeOfString(const QString& string, const QFont& font, qreal maximumLineHeight,
                                                   const QSizeF& constrainedToSize)
{
    // The black colour, left alignment and word wrap are fillers for the map; the font and the
    // line height limit are what the caller asked for.
    return Platform::StringDrawing::boundingRectWithSize(string, constrainedToSize, Platform::UsesLineFragmentOrigin,
                                                         attributes(font, Qt::black, 0, 0, maximumLineHeight))
        .size();
}

qreal VLDrawing_StringDrawingHelper::heightOfString(const QString& string, const QFont& font, qreal width)
{
    // An empty string would pass as a plain line and get a full line's height; the layout decides
    // here instead. The height 1000000 stands for unlimited.
    if (string.isEmpty()) return sizeOfString(string, font, QSizeF(width, 1000000)).height();
    if (isPlainLatinLine(string)) {
        // Hinted and design advances differ by a little; the margin keeps
        // every string near the edge on the laying-out path.
        const qreal advance = QFontMetricsF(font).horizontalAdvance(string);
        // With an advance of 100 the limit is 100 * 1.05 + 2 = 107: a width of 110 takes the short
        // way, one of 107 is laid out. A width of 0 or less never wraps, so it needs no
        // comparison.
        if (width <= 0 || advance * 1.05 + 2 < width) return oneLineHeight(font);
    }
    // Wrapped texts recur in a column (ages, places, types): they are laid
    // out once. The bound keeps a long session's memory flat.
    static thread_local QHash<QString, qreal> measured;
    // The separators keep the parts apart: without them width 1 with text "23" and width 12 with
    // text "3" would share a key.
    const QString key = font.key() + QChar(0x1f) + QString::number(width) + QChar(0x1f) + string;
    const auto found = measured.constFind(key);
    if (found != measured.constEnd()) return found.value();
    const qreal height = sizeOfString(string, font, QSizeF(width, 1000000)).height();
    // The whole cache is dropped, since no record is kept of which entries are still in use; later
    // calls fill it again.
    if (measured.size() >= 4096) measured.clear();
    measured.insert(key, height);
    return height;
}

void VLDrawing_StringDrawingHelper::drawString(const QString& string, const QRectF& rect, const QFont& font,
                                               int alignment, int wordWrap)
{
    drawString(string, rect, font, Qt::black, alignment, wordWrap, 0);
}

void VLDrawing_StringDrawingHelper::drawString(const QString& string, const QRectF& rect, const QFont& font,
                                               const QColor& color, int alignment, int wordWrap)
{
    drawString(string, rect, font, color, alignment, wordWrap, 0);
}

void VLDrawing_StringDrawingHelper::drawString(const QString& string, const QRectF& rect, const QFont& font,
                                               const QColor& color, int alignment, int wordWrap,
                                               qreal maximumLineHeight)
{
    // The shorter forms arrive here with a maximum line height of 0, and the two without a colour
    // parameter of their own with black.
    Platform::StringDrawing::drawInRect(string, rect,
                                        attributes(font, color, alignment, wordWrap, maximumLineHeight));
}

void VLDrawing_StringDrawingHelper::drawBlackEmbossedString(const QString& string, const QRectF& rect,
                                                            const QFont& font, int alignment, int wordWrap)
{
    drawBlackEmbossedString(string, rect, font, alignment, wordWrap, kDefaultEmbossStrength, kDefaultOpacity, 0);
}

void VLDrawing_StringDrawingHelper::drawBlackEmbossedString(const QString& string, const QRectF& rect,
                                                            const QFont& font, int alignment, int wordWrap,
                                                            qreal embossStrength, qreal opacity)
{
    drawBlackEmbossedString(string, rect, font, alignment, wordWrap, embossStrength, opacity, 0);
}

void VLDrawing_StringDrawingHelper::drawBlackEmbossedString(const QString& string, const QRectF& rect,
                                                            const QFont& font, int alignment, int wordWrap,
                                                            qreal embossStrength, qreal opacity,
                                                            qreal maximumLineHeight)
{
    // The opacity applies to the black text and the emboss strength to the white copy, each
    // independently of the other.
    drawEmbossed(string, rect, font, alignment, wordWrap, withAlpha(Qt::black, opacity),
                 withAlpha(Qt::white, embossStrength), maximumLineHeight);
}

void VLDrawing_StringDrawingHelper::drawWhiteEmbossedString(const QString& string, const QRectF& rect,
                                                            const QFont& font, int alignment, int wordWrap,
                                                            qreal embossStrength, qreal opacity)
{
    drawEmbossed(string, rect, font, alignment, wordWrap, withAlpha(Qt::white, opacity),
                 withAlpha(Qt::black, embossStrength), 0);
}

void VLDrawing_StringDrawingHelper::drawEmbossed(const QString& string, const QRectF& rect, const QFont& font,
                                                 int alignment, int wordWrap, const QColor& textColor,
                                                 const QColor& embossColor, qreal maximumLineHeight)
{
    Platform::GraphicsContext* context = Platform::GraphicsContext::current();
    // The direction of the copy depends on the current context, so without one nothing is drawn,
    // not even the plain text.
    if (!context)
        return;
    // One point visually lower: a larger y when flipped, a smaller one otherwise.
    const qreal down = context->isFlipped() ? 1 : -1;
    // The copy goes first so that the text covers it where they overlap. A strength of 0 skips the
    // extra layout, as does a tiny one such as 0.001, because alpha() is a whole number from 0 to
    // 255.
    if (embossColor.alpha() > 0)
        Platform::StringDrawing::drawInRect(string, rect.translated(0, down),
                                            attributes(font, embossColor, alignment, wordWrap, maximumLineHeight));
    Platform::StringDrawing::drawInRect(string, rect,
                                        attributes(font, textColor, alignment, wordWrap, maximumLineHeight));
}
