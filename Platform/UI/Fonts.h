#pragma once

#include <QFont>
#include <QString>

// Fonts as the drawing code names them. A font of N points is a QFont with a
// pixel size of N, so that measured layouts are the same on every machine.
// The system font and "Helvetica" (with the names that stand for it) are
// Liberation Sans, whose metrics Helvetica shares.
namespace Platform::Fonts {

// NSFontTraitMask values used with convertFont.
enum FontTrait : unsigned {
    ItalicFontMask = 0x00000001,
    BoldFontMask = 0x00000002,
    UnboldFontMask = 0x00000004,
    UnitalicFontMask = 0x01000000,
};

// The family that stands for the system font ("Liberation Sans" when
// installed; otherwise the application default, logged once).
QString systemFontFamily();

qreal systemFontSize();        // 13
qreal smallSystemFontSize();   // 11
qreal labelFontSize();         // 10

// A size of 0 or less means the standard size (systemFontSize, or
// labelFontSize for the label font).
QFont systemFontOfSize(qreal size);
QFont boldSystemFontOfSize(qreal size);
QFont labelFontOfSize(qreal size);

// Whether a font of that name can be had ("Helvetica", "Helvetica Bold",
// "Helvetica-Bold", "LucidaGrande" and the families installed count).
bool hasFontNamed(const QString& name);
// The named font; an unknown name falls back to the system font of the size.
QFont fontWithName(const QString& name, qreal size);

// A font of that family exactly (installed or not), made as the named fonts
// are made; weight is Qt's (CSS) weight, 400 regular and 700 bold. For fonts
// read back from stored text, whose family must survive a machine without it.
QFont fontWithFamily(const QString& family, qreal size, int weight, bool italic);

// NSFontManager: the font with a trait added or removed, and at another size.
QFont convertFont(const QFont& font, unsigned traitMask);
QFont convertFont(const QFont& font, qreal size);
inline QFont convertFont(const QFont& font, int size) { return convertFont(font, qreal(size)); }

// The font's size in points (its pixel size).
qreal pointSize(const QFont& font);
bool isBold(const QFont& font);
bool isItalic(const QFont& font);

// Metrics in points: ascender above the baseline (positive), descender below
// it (negative, as AppKit reports it), and the default line height
// (ascender − descender + leading).
qreal ascender(const QFont& font);
qreal descender(const QFont& font);
qreal leading(const QFont& font);
qreal lineHeight(const QFont& font);
qreal capHeight(const QFont& font);
qreal xHeight(const QFont& font);

} // namespace Platform::Fonts
