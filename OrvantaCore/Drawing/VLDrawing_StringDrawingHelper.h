#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>
#include <QString>

// The framework's string measuring and drawing on the current graphics
// context. Alignment: 0 left, 1 centred, 2 right. Word wrap: a line-break
// mode by AppKit's numbers (0 word wrap, 1 character wrap, 2 clip, 3, 4 and
// 5 one line truncated at the head, tail or middle).
class VLDrawing_StringDrawingHelper {
public:
    // One line per paragraph; and wrapped to the constraint's width (a width
    // of 0 or less means unlimited); the height is not clipped.
    static QSizeF sizeOfString(const QString& string, const QFont& font);
    static QSizeF sizeOfString(const QString& string, const QFont& font, const QSizeF& constrainedToSize);
    // Lines no taller than maximumLineHeight (0 = no maximum), as drawString
    // with the same maximum lays them out.
    static QSizeF sizeOfString(const QString& string, const QFont& font, qreal maximumLineHeight,
                               const QSizeF& constrainedToSize);
    // sizeOfString(string, font, QSizeF(width, unlimited)).height(), without
    // laying out a plain one-line string that plainly fits: list cells
    // measure hundreds of them for every page.
    static qreal heightOfString(const QString& string, const QFont& font, qreal width);

    // Without a colour the text is black.
    static void drawString(const QString& string, const QRectF& rect, const QFont& font, int alignment,
                           int wordWrap);
    static void drawString(const QString& string, const QRectF& rect, const QFont& font, const QColor& color,
                           int alignment, int wordWrap);
    // maximumLineHeight 0 = no maximum; a smaller one packs the lines closer.
    static void drawString(const QString& string, const QRectF& rect, const QFont& font, const QColor& color,
                           int alignment, int wordWrap, qreal maximumLineHeight);

    // Black text with a white copy one point below it (visually); the copy's
    // alpha is the emboss strength, the text's the opacity.
    static void drawBlackEmbossedString(const QString& string, const QRectF& rect, const QFont& font, int alignment,
                                        int wordWrap);
    static void drawBlackEmbossedString(const QString& string, const QRectF& rect, const QFont& font, int alignment,
                                        int wordWrap, qreal embossStrength, qreal opacity);
    // maximumLineHeight 0 = no maximum.
    static void drawBlackEmbossedString(const QString& string, const QRectF& rect, const QFont& font, int alignment,
                                        int wordWrap, qreal embossStrength, qreal opacity,
                                        qreal maximumLineHeight);
    // White text with a black copy one point below it (visually).
    static void drawWhiteEmbossedString(const QString& string, const QRectF& rect, const QFont& font, int alignment,
                                        int wordWrap, qreal embossStrength, qreal opacity);

    // The defaults of the short form.
    static constexpr qreal kDefaultEmbossStrength = 0.5;
    static constexpr qreal kDefaultOpacity = 1.0;

private:
    static void drawEmbossed(const QString& string, const QRectF& rect, const QFont& font, int alignment,
                             int wordWrap, const QColor& textColor, const QColor& embossColor,
                             qreal maximumLineHeight);
};
