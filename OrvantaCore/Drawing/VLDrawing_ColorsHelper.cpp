#include "OrvantaCore/Drawing/VLDrawing_ColorsHelper.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Colors.h"

#include <QRegularExpression>
#include <QStringList>
#include <cmath>

namespace VLDrawing_ColorsHelperDetail {

void report(QString* problem, const QString& text)
{
    if (problem) *problem = text;
}

QString hexByte(int value)
{
    return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

// "#RRGGBB" or "#AARRGGBB" (the '#' optional when allowBare).
QColor fromHex(const QString& text, bool allowBare, QString* problem)
{
    QString hex = text.trimmed();
    if (hex.startsWith(QLatin1Char('#'))) hex.remove(0, 1);
    else if (!allowBare) {
        report(problem, QStringLiteral("\"%1\" is not a colour: it does not start with \"#\"").arg(text));
        return {};
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9A-Fa-f]+$"));
    if ((hex.size() != 6 && hex.size() != 8) || !digits.match(hex).hasMatch()) {
        report(problem, QStringLiteral("\"%1\" is not a colour: expected 6 or 8 hexadecimal digits").arg(text));
        return {};
    }
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    const int alpha = hex.size() == 8 ? int((value >> 24) & 0xff) : 255;
    return QColor(int((value >> 16) & 0xff), int((value >> 8) & 0xff), int(value & 0xff), alpha);
}

// "r g b" or "r g b a", numbers 0...1.
QColor fromFloats(const QString& text, QString* problem)
{
    const QStringList parts = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 3 && parts.size() != 4) {
        report(problem, QStringLiteral("\"%1\" is not a colour: expected \"#AARRGGBB\" or \"r g b a\"").arg(text));
        return {};
    }
    float values[4] = {0, 0, 0, 1};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const double v = parts[i].toDouble(&ok);
        if (!ok || std::isnan(v) || v < 0 || v > 1) {
            report(problem, QStringLiteral("\"%1\" is not a colour: component \"%2\" is not a number from 0 to 1")
                                .arg(text, parts[i]));
            return {};
        }
        values[i] = float(v);
    }
    return QColor::fromRgbF(values[0], values[1], values[2], values[3]);
}

} // namespace VLDrawing_ColorsHelperDetail

using VLDrawing_ColorsHelperDetail::hexByte;
using VLDrawing_ColorsHelperDetail::report;

QString VLDrawing_ColorsHelper::stringFromPlattformColor(const QColor& color)
{
    if (!color.isValid()) return {};
    const QColor c = color.toRgb();
    return QLatin1Char('#') + hexByte(c.alpha()) + hexByte(c.red()) + hexByte(c.green()) + hexByte(c.blue());
}

QColor VLDrawing_ColorsHelper::plattformColorFromString(const QString& string, QString* problem)
{
    if (problem) problem->clear();
    if (string.trimmed().isEmpty()) {
        report(problem, QStringLiteral("no colour given"));
        return {};
    }
    if (string.trimmed().startsWith(QLatin1Char('#')))
        return VLDrawing_ColorsHelperDetail::fromHex(string, false, problem);
    return VLDrawing_ColorsHelperDetail::fromFloats(string, problem);
}

QString VLDrawing_ColorsHelper::hexStringFromPlattformColor(const QColor& color)
{
    if (!color.isValid()) return {};
    const QColor c = color.toRgb();
    return QLatin1Char('#') + hexByte(c.red()) + hexByte(c.green()) + hexByte(c.blue());
}

QColor VLDrawing_ColorsHelper::plattformColorFromHexString(const QString& string, QString* problem)
{
    if (problem) problem->clear();
    if (string.trimmed().isEmpty()) {
        report(problem, QStringLiteral("no colour given"));
        return {};
    }
    return VLDrawing_ColorsHelperDetail::fromHex(string, true, problem);
}

QString VLDrawing_ColorsHelper::CSSRGBAStringFromPlattformColor(const QColor& color)
{
    if (!color.isValid()) return {};
    const QColor c = color.toRgb();
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(QString::number(std::round(c.alphaF() * 1000.0) / 1000.0, 'g', 4));
}

QColor VLDrawing_ColorsHelper::plattformColorFromCSSRGBAString(const QString& string, QString* problem)
{
    if (problem) problem->clear();
    static const QRegularExpression form(QStringLiteral(
        R"(^\s*rgba?\(\s*(\d{1,3})\s*,\s*(\d{1,3})\s*,\s*(\d{1,3})\s*(?:,\s*([0-9]*\.?[0-9]+)\s*)?\)\s*$)"));
    const QRegularExpressionMatch match = form.match(string);
    if (!match.hasMatch()) {
        report(problem, QStringLiteral("\"%1\" is not a colour: expected \"rgba(R, G, B, A)\"").arg(string));
        return {};
    }
    const int r = match.captured(1).toInt(), g = match.captured(2).toInt(), b = match.captured(3).toInt();
    const double a = match.captured(4).isEmpty() ? 1.0 : match.captured(4).toDouble();
    if (r > 255 || g > 255 || b > 255 || a > 1.0) {
        report(problem, QStringLiteral("\"%1\" is not a colour: a component is out of range").arg(string));
        return {};
    }
    QColor color(r, g, b);
    color.setAlphaF(float(a));
    return color;
}

bool VLDrawing_ColorsHelper::getRGBAComponents(qreal components[4], const QColor& color)
{
    if (!components) return false;
    if (!color.isValid()) {
        for (int i = 0; i < 4; ++i) components[i] = 0;
        return false;
    }
    const QColor c = color.toRgb();
    components[0] = c.redF();
    components[1] = c.greenF();
    components[2] = c.blueF();
    components[3] = c.alphaF();
    return true;
}

QColor VLDrawing_ColorsHelper::plattformColorBrightness(qreal brightness, qreal alpha)
{
    return Platform::Colors::colorWithCalibratedWhite(brightness, alpha);
}

QColor VLDrawing_ColorsHelper::plattformColorForNameFromPreferences(const QString& key)
{
    if (key.isEmpty()) return {};
    const QVariant stored = Platform::UserDefaults::standardUserDefaults()->objectForKey(key);
    if (!stored.isValid()) return {};
    QString problem;
    const QColor color = stored.typeId() == QMetaType::QString ? plattformColorFromString(stored.toString(), &problem) : QColor();
    if (!color.isValid()) {
        if (problem.isEmpty()) problem = QStringLiteral("the value is not a string");
        Platform::log(QStringLiteral("Colour setting \"%1\" cannot be read: %2").arg(key, problem));
    }
    return color;
}
