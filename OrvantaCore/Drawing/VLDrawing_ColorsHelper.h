#pragma once

#include <QColor>
#include <QString>

// Colours as the framework stores and exchanges them. QColor serves as the
// platform colour and as the Core Graphics colour alike, so the conversions
// between the two are identities.
//
// The stored form is "#AARRGGBB" (hexadecimal, sRGB, 8 bits a component):
// written by stringFromPlattformColor and read back to the same string.
// Reading also takes "#RRGGBB" (opaque) and four numbers 0...1 separated by
// spaces, "r g b a" (three numbers: opaque).
class VLDrawing_ColorsHelper {
public:
    // A null string for an invalid colour.
    static QString stringFromPlattformColor(const QColor& color);
    // An invalid colour for a null, empty or unreadable string; problem (when
    // given) then tells what was wrong, else it is cleared.
    static QColor plattformColorFromString(const QString& string, QString* problem = nullptr);

    // "#RRGGBB" for web pages (alpha dropped); read back from "#RRGGBB",
    // "RRGGBB" or "#AARRGGBB".
    static QString hexStringFromPlattformColor(const QColor& color);
    static QColor plattformColorFromHexString(const QString& string, QString* problem = nullptr);
    // "rgba(R, G, B, A)" with R, G, B 0...255 and A 0...1, and back.
    static QString CSSRGBAStringFromPlattformColor(const QColor& color);
    static QColor plattformColorFromCSSRGBAString(const QString& string, QString* problem = nullptr);

    // Red, green, blue and alpha (0...1) into components[0...3]. False, and
    // all 0, for a colour that has no such components (an invalid colour).
    static bool getRGBAComponents(qreal components[4], const QColor& color);
    // A grey of the given brightness and opacity (each clamped to 0...1).
    static QColor plattformColorBrightness(qreal brightness, qreal alpha);

    // The colour stored as a string under key in the standard user
    // defaults; invalid when absent or unreadable (the latter is logged).
    static QColor plattformColorForNameFromPreferences(const QString& key);

    static QColor plattformColorFromCGColorRef(const QColor& color) { return color; }
    static QColor createCGColorRefFromPlattformColor(const QColor& color) { return color; }
};
