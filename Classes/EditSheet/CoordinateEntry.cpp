/*
 * Turns typed coordinates into numbers or cleaned-up fields, and numbers back into text. A single
 * text goes through parseDecimalText, which strips the hemisphere letter and the sign, reads the
 * rest as a plain number or else as degrees with marks, and then applies the axis limit and the
 * sign. Three separate fields go through parseDegreeFields, which works with whole numbers and
 * returns no sign. Nothing is kept between calls, and bad input is reported through the status.
 */
#include "Classes/EditSheet/CoordinateEntry.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace CoordinateEntryDetail {

using CoordinateEntry::DecimalResult;
using CoordinateEntry::Status;

DecimalResult invalid()
{
    return DecimalResult{Status::Invalid, 0};
}

bool isMinus(QChar c, const QLocale& locale)
{
    return c == QLatin1Char('-') || c == QChar(0x2212) || QString(c) == locale.negativeSign();
}

bool isPlus(QChar c, const QLocale& locale)
{
    return c == QLatin1Char('+') || QString(c) == locale.positiveSign();
}

// A plain unsigned number in the locale's notation: digits with at most one
// decimal separator, nothing else (no sign, exponent or group separator).
bool parseUnsigned(const QString& text, const QLocale& locale, double* out)
{
    // With a decimal comma, "1,5" and ",5" pass, while "1.5" and a lone "," fail.
    if (text.isEmpty()) return false;
    const QString point = locale.decimalPoint();
    int separators = 0;
    bool digits = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits = true;
        } else if (text.mid(i, point.size()) == point) {
            ++separators;
            // Skips the rest of a separator longer than one character; the loop's own ++i takes
            // the last step.
            i += point.size() - 1;
        } else {
            return false;
        }
    }
    if (!digits || separators > 1) return false;
    QString plain = text;
    plain.replace(point, QStringLiteral("."));
    bool ok = false;
    *out = plain.toDouble(&ok);
    return ok && std::isfinite(*out);
}

// Degrees with marks: "52°", "52°31'", "52°31'12"", decimals only in the
// last part; minutes and seconds below 60.
bool parseDegreesMinutesSeconds(const QString& text, const QLocale& locale, double* out)
{
    // The seconds group is nested in the minutes group, so seconds without minutes never match.
    // Captures can therefore be missing only at the end, and the index in parts is also the unit:
    // 0 degrees, 1 minutes, 2 seconds.
    static const QRegularExpression form(
        QStringLiteral("^([^°'′\"″\\s]+)\\s*°\\s*(?:([^°'′\"″\\s]+)\\s*['′]\\s*(?:([^°'′\"″\\s]+)\\s*(?:\"|″|'')\\s*)?)?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch()) return false;
    QStringList parts;
    for (int i = 1; i <= 3; ++i)
        if (match.hasCaptured(i) && !match.captured(i).isEmpty()) parts << match.captured(i);
    double values[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!parseUnsigned(parts.at(i), locale, &values[i])) return false;
        const bool last = i == parts.size() - 1;
        // "52°30.5'" passes, but "52.5°30'" fails because its fraction is not in the last part.
        if (!last && values[i] != std::floor(values[i])) return false;
    }
    // Degrees have no bound here; the caller checks the total. For example, 52°31'12" gives 52 +
    // 31/60 + 12/3600 = 52.52.
    if (values[1] >= 60 || values[2] >= 60) return false;
    *out = values[0] + values[1] / 60.0 + values[2] / 3600.0;
    return true;
}

// A whole number ≥ 0 of ASCII digits; *negative is set for "-digits".
bool parseWholeField(const QString& field, qint64* out, bool* negative)
{
    *out = 0;
    *negative = false;
    QString text = field.trimmed();
    // An empty field counts as 0 and is no error; the caller looks at the text again to tell it
    // from a typed 0.
    if (text.isEmpty()) return true;
    if (text.startsWith(QLatin1Char('-')) || text.startsWith(QChar(0x2212))) {
        *negative = true;
        text = text.mid(1);
    }
    // A lone minus fails here. Twelve digits at most keep the conversion below within qint64.
    if (text.isEmpty() || text.size() > 12) return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    *out = text.toLongLong();
    if (*negative) *out = 0;
    return true;
}

} // namespace CoordinateEntryDetail

namespace CoordinateEntry {

double limitForAxis(Coordinate::Axis axis)
{
    return axis == Coordinate::Axis::Latitude ? 90.0 : 180.0;
}

DecimalResult parseDecimalText(const QString& text, Coordinate::Axis axis, const QLocale& locale)
{
    using namespace CoordinateEntryDetail;
    QString rest = text.trimmed();
    if (rest.isEmpty()) return DecimalResult{Status::Empty, 0};

    // The hemisphere letter, capital only.
    const QChar last = rest.back();
    const bool latitude = axis == Coordinate::Axis::Latitude;
    bool hasLetter = false, letterSouthOrWest = false;
    if (last == QLatin1Char('N') || last == QLatin1Char('S') || last == QLatin1Char('E') || last == QLatin1Char('W')) {
        const bool ofLatitude = last == QLatin1Char('N') || last == QLatin1Char('S');
        // A letter of the other axis makes the whole text invalid, such as "12 E" for a latitude.
        if (ofLatitude != latitude) return invalid();
        hasLetter = true;
        letterSouthOrWest = last == QLatin1Char('S') || last == QLatin1Char('W');
        rest.chop(1);
        rest = rest.trimmed();
    }

    bool negative = false;
    if (!rest.isEmpty() && isMinus(rest.front(), locale)) {
        negative = true;
        rest = rest.mid(1).trimmed();
    } else if (!rest.isEmpty() && isPlus(rest.front(), locale)) {
        rest = rest.mid(1).trimmed();
    }
    // A minus contradicts N or E. With S or W it is merely redundant: "-12 S" gives -12, not 12.
    if (negative && hasLetter && !letterSouthOrWest) return invalid();

    double magnitude = 0;
    if (!parseUnsigned(rest, locale, &magnitude) && !parseDegreesMinutesSeconds(rest, locale, &magnitude))
        return invalid();
    // The limit itself is allowed: latitude 90 is valid, 90°0'1" is not.
    if (magnitude > limitForAxis(axis)) return invalid();
    const bool southOrWest = negative || letterSouthOrWest;
    // No "-0": the equator and the prime meridian have one value.
    const double value = magnitude == 0 ? 0.0 : (southOrWest ? -magnitude : magnitude);
    return DecimalResult{Status::Valid, value};
}

DegreeResult parseDegreeFields(const QString& degrees, const QString& minutes, const QString& seconds,
                               Coordinate::Axis axis)
{
    using namespace CoordinateEntryDetail;
    DegreeResult result;
    qint64 d = 0, m = 0, s = 0;
    if (!parseWholeField(degrees, &d, &result.clearDegrees) || !parseWholeField(minutes, &m, &result.clearMinutes)
        || !parseWholeField(seconds, &s, &result.clearSeconds)) {
        result.status = Status::Invalid;
        return result;
    }
    // A negative field does not count as typed. "-5" alone leaves the status as it was and only
    // sets its clear flag, while "-5" with minutes "30" is valid with 0 degrees.
    const bool typed = (!degrees.trimmed().isEmpty() && !result.clearDegrees)
        || (!minutes.trimmed().isEmpty() && !result.clearMinutes)
        || (!seconds.trimmed().isEmpty() && !result.clearSeconds);
    if (!typed) return result;   // Empty

    const double limit = limitForAxis(axis);
    // Too many degrees are cut to the limit before the sum is tested. For a latitude, "95" alone
    // becomes 90, but "95" with minutes "30" gives 90.5 and is invalid.
    d = std::min(d, qint64(limit));
    if (m >= 60 || s >= 60 || double(d) + m / 60.0 + s / 3600.0 > limit) {
        result.status = Status::Invalid;
        return result;
    }
    result.status = Status::Valid;
    const auto entry = [](qint64 n) { return n > 0 ? QString::number(n) : QString(); };
    result.degrees = entry(d);
    result.minutes = entry(m);
    result.seconds = entry(s);
    // Zeros come back as empty texts, so this flag is what tells a typed 0°0'0" by its fields.
    result.isZero = d == 0 && m == 0 && s == 0;
    return result;
}

QString decimalText(double value, const QLocale& locale)
{
    // Works on a copy, so the caller's locale keeps its number options.
    QLocale plain = locale;
    plain.setNumberOptions(QLocale::OmitGroupSeparator);
    // The 'f' format avoids exponents, which parseDecimalText rejects, and the shortest precision
    // still reads back as the same double. The comparison also turns -0.0 into 0.0, so no "-0" is
    // shown.
    return plain.toString(value == 0 ? 0.0 : value, 'f', QLocale::FloatingPointShortest);
}

} // namespace CoordinateEntry
