/*
 * Turns chart style values, kept as plain strings, numbers and booleans, into colours and fonts
 * and back, and holds the default map of each chart object kind. The two parsers decide what
 * counts as a colour or a font, and both the merging of styles and the typed readers go through
 * them, so a value the merge accepts is one the readers can use. The defaults also act as the
 * schema: their keys and value types decide which overrides mergedStyle lets in. Bad input raises
 * no error; it gives way to the default or to the caller's fallback.
 */
#include "OrvantaCore/Charts/DiagramStyles.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace DiagramStylesDetail {
// Liberation Sans is metric-compatible with the classic sans-serif of print,
// so a chart measures the same wherever it is drawn.
const QString kSansFamily = QStringLiteral("Liberation Sans");


// Callers must go by the result and not by color: an invalid QColor is copied out before false is
// returned, while a refused string leaves color as it was.
bool parseColor(const QVariant& value, QColor* color)
{
    if (value.typeId() == QMetaType::QColor) {
        *color = value.value<QColor>();
        return color->isValid();
    }
    if (value.typeId() != QMetaType::QString) return false;
    const QString text = value.toString().trimmed();
    // "#rrggbb" or "#aarrggbb" only: names and other notations would not
    // survive a round trip through colorString.
    if (!text.startsWith(QLatin1Char('#')) || (text.size() != 7 && text.size() != 9)) return false;
    QColor parsed = QColor::fromString(text);
    if (!parsed.isValid()) return false;
    *color = parsed;
    return true;
}

bool parseFont(const QVariant& value, QFont* font)
{
    // A ready QFont passes through as it is, without the pixel size and hinting set on fonts
    // parsed from text below.
    if (value.typeId() == QMetaType::QFont) {
        *font = value.value<QFont>();
        return true;
    }
    if (value.typeId() != QMetaType::QString) return false;
    // "Family,size" with optional ",bold" and ",italic"; the family may hold
    // commas of its own, so the size is the last number.
    const QStringList parts = value.toString().split(QLatin1Char(','));
    int sizeIndex = -1;
    double size = 0;
    // Searching from the end lets the family keep commas and even numbers: "Foo, Inc,12,bold"
    // skips "bold", takes 12 at index 2 and leaves "Foo, Inc" as the family. Index 0 is not tried,
    // since a family must come before the size.
    for (int i = parts.size() - 1; i >= 1; --i) {
        bool ok = false;
        const double number = parts[i].trimmed().toDouble(&ok);
        if (ok) {
            sizeIndex = i;
            size = number;
            break;
        }
    }
    if (sizeIndex < 1 || !std::isfinite(size) || size < 1 || size > 1000) return false;
    bool bold = false;
    bool italic = false;
    // The flags may come in either order and in any letter case, but one unknown word refuses the
    // whole font.
    for (int i = sizeIndex + 1; i < parts.size(); ++i) {
        const QString flag = parts[i].trimmed().toLower();
        if (flag == QLatin1String("bold")) bold = true;
        else if (flag == QLatin1String("italic")) italic = true;
        else return false;
    }
    const QString family = parts.mid(0, sizeIndex).join(QLatin1Char(',')).trimmed();
    if (family.isEmpty()) return false;
    QFont parsed(family);
    // Pixel sizes are whole numbers, so 10.5 becomes 11.
    parsed.setPixelSize(qMax(1, int(std::lround(size))));
    parsed.setBold(bold);
    parsed.setItalic(italic);
    // Charts are drawn at every zoom: unhinted metrics scale linearly, so a
    // line measured at zoom 1 fits at any other.
    parsed.setHintingPreference(QFont::PreferNoHinting);
    *font = parsed;
    return true;
}

// A value fits the default when it is of the default's kind and readable.
bool fitsDefault(const QVariant& defaultValue, const QVariant& value)
{
    // The default's own text tells what a string setting means: "#dde9f6" parses as a colour, so
    // only colours may replace it, and a family with a size admits only fonts. Numeric types may
    // stand in for each other, so an int 200 fits 170.0, but an int 1 does not fit a bool.
    switch (defaultValue.typeId()) {
    case QMetaType::Bool:
        return value.typeId() == QMetaType::Bool;
    case QMetaType::QString: {
        QColor color;
        QFont font;
        if (parseColor(defaultValue, &color)) return parseColor(value, &color);
        if (parseFont(defaultValue, &font)) return parseFont(value, &font);
        return value.typeId() == QMetaType::QString;
    }
    default:
        return DiagramStyles::isNumber(defaultValue) ? DiagramStyles::isNumber(value) : value.typeId() == defaultValue.typeId();
    }
}
QVariantMap makeDefaultStyleForKind(const QString& kind);
} // namespace DiagramStylesDetail

namespace DiagramStyles {

bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return std::isfinite(value.toDouble());
    default:
        return false;
    }
}

QVariantMap defaultStyleForKind(const QString& kind)
{
    // One shared map per kind: objects made with the defaults share it,
    // which lets their drawing read it once.
    using DiagramStylesDetail::makeDefaultStyleForKind;
    // All three maps are built on a thread's first call, whatever kind is asked for. Returned
    // copies share the map's data until one of them is changed, and each thread has its own set,
    // so no lock is needed.
    thread_local const QVariantMap person = makeDefaultStyleForKind(QStringLiteral("diagramPersonObject"));
    thread_local const QVariantMap line = makeDefaultStyleForKind(QStringLiteral("diagramLineObject"));
    thread_local const QVariantMap text = makeDefaultStyleForKind(QStringLiteral("diagramTextObject"));
    if (kind == QLatin1String("diagramPersonObject")) return person;
    if (kind == QLatin1String("diagramLineObject")) return line;
    if (kind == QLatin1String("diagramTextObject")) return text;
    return {};
}

} // namespace DiagramStyles

namespace DiagramStylesDetail {
// A key must be listed here before a style can set it, and the type written here fixes what is
// accepted: 170.0 takes any finite number, false takes only a bool. A colour or font default that
// did not parse would count as a plain string and let any string through.
QVariantMap makeDefaultStyleForKind(const QString& kind)
{
    const QString& sans = DiagramStylesDetail::kSansFamily;
    if (kind == QLatin1String("diagramPersonObject")) {
        return {
            {QStringLiteral("boxWidth"), 170.0},
            {QStringLiteral("minimumBoxHeight"), 40.0},
            {QStringLiteral("cornerRadius"), 5.0},
            {QStringLiteral("borderWidth"), 0.75},
            {QStringLiteral("borderColor"), QStringLiteral("#8a939c")},
            {QStringLiteral("maleFillColor"), QStringLiteral("#dde9f6")},
            {QStringLiteral("femaleFillColor"), QStringLiteral("#f8e2e8")},
            {QStringLiteral("unknownFillColor"), QStringLiteral("#ecebe6")},
            {QStringLiteral("useGradient"), false},
            {QStringLiteral("baseFont"), QStringLiteral("%1,10").arg(sans)},
            {QStringLiteral("nameFont"), QStringLiteral("%1,12,bold").arg(sans)},
            {QStringLiteral("textColor"), QStringLiteral("#20252b")},
            {QStringLiteral("eventLabelColor"), QStringLiteral("#67717b")},
            {QStringLiteral("showPictures"), true},
            {QStringLiteral("pictureSize"), 36.0},
            {QStringLiteral("showNumbers"), true},
            {QStringLiteral("shadow"), false},
            {QStringLiteral("padding"), 6.0},
            {QStringLiteral("lineSpacing"), 1.5},
        };
    }
    if (kind == QLatin1String("diagramLineObject")) {
        return {
            {QStringLiteral("lineColor"), QStringLiteral("#6f7882")},
            {QStringLiteral("lineWidth"), 1.0},
        };
    }
    if (kind == QLatin1String("diagramTextObject")) {
        return {
            {QStringLiteral("font"), QStringLiteral("%1,24,bold").arg(sans)},
            {QStringLiteral("textColor"), QStringLiteral("#20252b")},
        };
    }
    return {};
}
} // namespace DiagramStylesDetail

namespace DiagramStyles {

// With the person defaults, values of boxWidth 200, showPictures 1 and an unlisted key give
// boxWidth 200, leave showPictures true because 1 is not a bool, and drop the unlisted key.
QVariantMap mergedStyle(const QVariantMap& defaults, const QVariantMap& values)
{
    QVariantMap merged = defaults;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        const auto known = defaults.constFind(it.key());
        if (known == defaults.constEnd()) continue;
        if (DiagramStylesDetail::fitsDefault(known.value(), it.value())) merged.insert(it.key(), it.value());
    }
    return merged;
}

QFont chartFont(qreal size, bool bold)
{
    QFont font(DiagramStylesDetail::kSansFamily);
    // A pixel size must be above zero, so a size that rounds to 0 is raised to 1.
    font.setPixelSize(std::max(1, qRound(size)));
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QColor colorValue(const QVariantMap& style, const QString& key, const QColor& fallback)
{
    QColor color;
    // A missing key yields an invalid QVariant, which parseColor refuses like any unreadable
    // value, so both cases end at the fallback.
    return DiagramStylesDetail::parseColor(style.value(key), &color) ? color : fallback;
}

qreal numberValue(const QVariantMap& style, const QString& key, qreal fallback)
{
    const QVariant value = style.value(key);
    return isNumber(value) ? value.toDouble() : fallback;
}

bool boolValue(const QVariantMap& style, const QString& key, bool fallback)
{
    const QVariant value = style.value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

QFont fontValue(const QVariantMap& style, const QString& key, const QFont& fallback)
{
    QFont font;
    return DiagramStylesDetail::parseFont(style.value(key), &font) ? font : fallback;
}

QString colorString(const QColor& color)
{
    // Both forms are ones parseColor reads back; half-transparent red with alpha 128 becomes
    // "#80ff0000".
    return color.name(color.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

QString fontString(const QFont& font)
{
    // pixelSize is -1 for a font set in points, and then the point size is written instead.
    // parseFont reads the number as pixels, so a 12 point font comes back 12 pixels high.
    const double size = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF();
    QString text = QStringLiteral("%1,%2").arg(font.family()).arg(size);
    if (font.bold()) text += QStringLiteral(",bold");
    if (font.italic()) text += QStringLiteral(",italic");
    return text;
}

} // namespace DiagramStyles
