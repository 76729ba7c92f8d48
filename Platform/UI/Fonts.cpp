#include "Platform/UI/Fonts.h"

#include "Platform/Base/Log.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>

namespace Platform::Fonts {

namespace FontsFile {

const QString kLiberationSans = QStringLiteral("Liberation Sans");

QString normalised(const QString& name)
{
    QString n = name.trimmed().toLower();
    n.remove(QLatin1Char(' '));
    n.remove(QLatin1Char('-'));
    return n;
}

// Names that stand for the system font family, with whether they are bold.
struct Alias {
    const char* name;
    bool bold;
    bool italic;
};
const Alias kAliases[] = {
    {"helvetica", false, false},
    {"helveticaneue", false, false},
    {"helveticabold", true, false},
    {"helveticaneuebold", true, false},
    {"helveticaoblique", false, true},
    {"helveticaboldoblique", true, true},
    {"lucidagrande", false, false},
    {"lucidagrandebold", true, false},
    {"arial", false, false},
    {"arialmt", false, false},
    {"arialboldmt", true, false},
    {"system", false, false},
    {".applesystemuifont", false, false},
    {"liberationsans", false, false},
    {"liberationsansbold", true, false},
};

const Alias* aliasFor(const QString& name)
{
    const QString n = normalised(name);
    for (const Alias& alias : kAliases) {
        if (n == QLatin1String(alias.name))
            return &alias;
    }
    return nullptr;
}

int pixelSizeFor(qreal size)
{
    return std::max(1, int(std::lround(size)));
}

QFont makeFont(const QString& family, qreal size, bool bold, bool italic)
{
    QFont font(family);
    font.setPixelSize(pixelSizeFor(size));
    font.setBold(bold);
    font.setItalic(italic);
    font.setKerning(true);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

} // namespace FontsFile

QString systemFontFamily()
{
    static QMutex mutex;
    static QString family;
    QMutexLocker lock(&mutex);
    if (family.isEmpty()) {
        if (QFontDatabase::families().contains(FontsFile::kLiberationSans)) {
            family = FontsFile::kLiberationSans;
        } else {
            family = QGuiApplication::font().family();
            log(QStringLiteral("Font not found: %1; using %2").arg(FontsFile::kLiberationSans, family));
        }
    }
    return family;
}

qreal systemFontSize() { return 13; }
qreal smallSystemFontSize() { return 11; }
qreal labelFontSize() { return 10; }

QFont systemFontOfSize(qreal size)
{
    return FontsFile::makeFont(systemFontFamily(), size > 0 ? size : systemFontSize(), false, false);
}

QFont boldSystemFontOfSize(qreal size)
{
    return FontsFile::makeFont(systemFontFamily(), size > 0 ? size : systemFontSize(), true, false);
}

QFont labelFontOfSize(qreal size)
{
    return FontsFile::makeFont(systemFontFamily(), size > 0 ? size : labelFontSize(), false, false);
}

bool hasFontNamed(const QString& name)
{
    if (FontsFile::aliasFor(name))
        return true;
    return !name.trimmed().isEmpty() && QFontDatabase::families().contains(name.trimmed(), Qt::CaseInsensitive);
}

QFont fontWithName(const QString& name, qreal size)
{
    if (size <= 0)
        size = systemFontSize();
    if (const FontsFile::Alias* alias = FontsFile::aliasFor(name))
        return FontsFile::makeFont(systemFontFamily(), size, alias->bold, alias->italic);
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty()) {
        const QStringList families = QFontDatabase::families();
        for (const QString& family : families) {
            if (family.compare(trimmed, Qt::CaseInsensitive) == 0)
                return FontsFile::makeFont(family, size, false, false);
        }
    }
    return systemFontOfSize(size);
}

QFont fontWithFamily(const QString& family, qreal size, int weight, bool italic)
{
    QFont font = FontsFile::makeFont(family, size > 0 ? size : systemFontSize(), false, italic);
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    return font;
}

QFont convertFont(const QFont& font, unsigned traitMask)
{
    QFont result = font;
    if (traitMask & BoldFontMask)
        result.setBold(true);
    if (traitMask & UnboldFontMask)
        result.setBold(false);
    if (traitMask & ItalicFontMask)
        result.setItalic(true);
    if (traitMask & UnitalicFontMask)
        result.setItalic(false);
    return result;
}

QFont convertFont(const QFont& font, qreal size)
{
    QFont result = font;
    result.setPixelSize(FontsFile::pixelSizeFor(size));
    return result;
}

qreal pointSize(const QFont& font)
{
    return font.pixelSize() > 0 ? qreal(font.pixelSize()) : font.pointSizeF();
}

bool isBold(const QFont& font) { return font.weight() >= QFont::DemiBold; }
bool isItalic(const QFont& font) { return font.italic(); }

qreal ascender(const QFont& font) { return QFontMetricsF(font).ascent(); }
qreal descender(const QFont& font) { return -QFontMetricsF(font).descent(); }
qreal leading(const QFont& font) { return std::max<qreal>(0, QFontMetricsF(font).leading()); }
qreal lineHeight(const QFont& font) { return ascender(font) - descender(font) + leading(font); }
qreal capHeight(const QFont& font) { return QFontMetricsF(font).capHeight(); }
qreal xHeight(const QFont& font) { return QFontMetricsF(font).xHeight(); }

} // namespace Platform::Fonts
