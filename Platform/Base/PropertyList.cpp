/*
 * Converts property-list values held in QVariant to and from tagged JSON, and reads XML property
 * lists into QVariant as well. Encoding takes two passes: normalize reduces the Qt types to a
 * small stored set or rejects the value, then encodeStored writes that set with no error path of
 * its own. The JSON decoder and the XML Reader build values directly by recursion. A Walk travels
 * with each recursive pass that can fail, holding the current path, bounding the depth and keeping
 * the first failure. An invalid QVariant signals failure between these steps, and the public
 * functions then hand out the Walk's text.
 */
#include "Platform/Base/PropertyList.h"

#include "Platform/Base/Error.h"
#include "Platform/Base/SafeFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace Platform {

namespace PropertyListDetail {

// Both names are part of the written format: decodeDocument looks for the same strings, so
// changing one makes existing documents unreadable.
const QString documentFormatKey = QStringLiteral("orvanta.plist");
const QString documentRootKey = QStringLiteral("root");

// The path from the root to the value being looked at, for error texts.
// Kept as a stack while walking, turned into text only on failure.
class Walk {
public:
    // Pairs with leave() only when it answers true. On refusal nothing was appended, so the caller
    // returns without leaving.
    bool enter(QString step)
    {
        // Bounds the recursion of normalize and decode: a value may sit maxDepth steps below the
        // root, but nothing inside it may be entered.
        if (path_.size() >= PropertyList::maxDepth) {
            fail(QStringLiteral("nested deeper than %1 levels").arg(PropertyList::maxDepth));
            return false;
        }
        path_.append(std::move(step));
        return true;
    }
    // Needs a preceding successful enter(), since removeLast() on an empty list is not allowed.
    void leave() { path_.removeLast(); }

    static QString keyStep(const QString& key)
    {
        constexpr qsizetype longestKeyShown = 60;
        // Cutting comes before escaping, so an escape pair is never split; the shown text can
        // therefore exceed 60 characters.
        QString escaped = key.size() > longestKeyShown ? key.left(longestKeyShown) + QStringLiteral("...") : key;
        // Backslashes go first. In the other order, the backslash added before a quote would
        // itself be doubled.
        escaped.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('"'), QLatin1String("\\\""));
        return QStringLiteral("[\"%1\"]").arg(escaped);
    }
    static QString indexStep(qsizetype i) { return QStringLiteral("[%1]").arg(i); }

    // Records the first failure with where it happened; answers an invalid QVariant.
    QVariant fail(const QString& what)
    {
        // Later failures are ignored, so callers can return through many levels without blurring
        // the cause. The two-argument arg() substitutes in one pass, so a %1 inside a key stays as
        // it is.
        if (problem_.isEmpty())
            problem_ = path_.isEmpty() ? what : QStringLiteral("%1 (at %2)").arg(what, pathText());
        return {};
    }
    const QString& problem() const { return problem_; }

private:
    // Deep paths keep their ends: a hostile document must not make a huge log line.
    QString pathText() const
    {
        constexpr qsizetype shownAtEachEnd = 4;
        // Up to 9 steps are shown whole, as an ellipsis would save just one. With 12 steps the
        // first 4 and last 4 remain and the middle 4 are dropped.
        if (path_.size() <= 2 * shownAtEachEnd + 1) return path_.join(QString());
        return path_.mid(0, shownAtEachEnd).join(QString()) + QStringLiteral("...")
            + path_.mid(path_.size() - shownAtEachEnd).join(QString());
    }

    QStringList path_;
    QString problem_;
};

QString typeNameOf(const QVariant& value)
{
    const char* name = value.metaType().name();
    // QMetaType::name() is null when there is no type to name, and fromLatin1 would turn that into
    // an empty word in the message.
    return name ? QString::fromLatin1(name) : QStringLiteral("unknown type");
}

QString nonNull(const QString& s)
{
    // Gives an empty string that is not null, so a null and an empty input end up in the same
    // stored form.
    return s.isNull() ? QStringLiteral("") : s;
}

QByteArray nonNull(const QByteArray& b)
{
    // QByteArray("") is empty but not null, unlike a default-constructed one.
    return b.isNull() ? QByteArray("") : b;
}

// ---------------------------------------------------------------- normalising

QVariant normalize(const QVariant& value, Walk& walk, PropertyList::LargeUnsigned largeUnsigned);

// Mutually recursive with normalize. One bad element discards the whole map, while an empty map is
// a valid result.
QVariant normalizeMap(const QVariantMap& input, Walk& walk, PropertyList::LargeUnsigned largeUnsigned)
{
    QVariantMap map;
    for (auto it = input.constBegin(); it != input.constEnd(); ++it) {
        if (!walk.enter(Walk::keyStep(it.key()))) return {};
        QVariant element = normalize(it.value(), walk, largeUnsigned);
        // Leaving before the validity test keeps the path balanced on both outcomes; the failure
        // text was already fixed inside normalize.
        walk.leave();
        if (!element.isValid()) return {};
        map.insert(it.key(), element);
    }
    return map;
}

// Reduces a value to the stored form: bool, qint64, quint64, double, float, QString, QByteArray,
// UTC QDateTime, QVariantList or QVariantMap. encodeStored has a case for each of these, so a type
// added here needs one there too.
QVariant normalize(const QVariant& value, Walk& walk, PropertyList::LargeUnsigned largeUnsigned)
{
    // In Qt 6 a QVariant holding a null QString is not itself null, so such strings pass this test
    // and become empty ones below.
    if (!value.isValid() || value.isNull()) return walk.fail(QStringLiteral("a null value"));
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        // Every type in this group fits the signed 64-bit range, so no check is needed; the
        // largest 32-bit unsigned value is 4294967295.
        return value.toLongLong();
    // Handled apart because unsigned long is 64 bits wide on some platforms and can then exceed
    // the signed range.
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        // The stored type follows from the number, not from the input type: 9223372036854775807
        // becomes qint64, while 9223372036854775808 stays quint64 or is refused, as the caller
        // chose.
        if (n <= qulonglong(std::numeric_limits<qint64>::max())) return qint64(n);
        if (largeUnsigned == PropertyList::LargeUnsigned::Refused)
            return walk.fail(QStringLiteral("an unsigned integer beyond the 64-bit signed range"));
        return quint64(n);
    }
    case QMetaType::Double:
        return value.toDouble();
    case QMetaType::Float:
        // Kept apart from double so that encoding can tag it "float" and decoding restores the
        // same type.
        return value.toFloat();
    case QMetaType::QString:
        // A null string is stored as the empty one, which is what decoding gives back.
        return nonNull(value.toString());
    case QMetaType::QByteArray:
        return nonNull(value.toByteArray());
    case QMetaType::QDateTime: {
        const QDateTime date = value.toDateTime();
        if (!date.isValid()) return walk.fail(QStringLiteral("an invalid date"));
        const QDateTime utc = date.toUTC();
        // The year is tested after conversion because the offset can move it: 23:30 on 31 December
        // 9999 at UTC-01:00 falls in the year 10000.
        if (utc.date().year() < 1 || utc.date().year() > 9999)
            return walk.fail(QStringLiteral("a date outside the years 1 to 9999"));
        return utc;
    }
    case QMetaType::QStringList: {
        QVariantList list;
        const QStringList input = value.toStringList();
        list.reserve(input.size());
        // The elements are known to be strings, so the null fix is the one thing that normalize
        // would have done to them.
        for (const QString& s : input) list.append(nonNull(s));
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        const QVariantList input = value.toList();
        list.reserve(input.size());
        for (qsizetype i = 0; i < input.size(); ++i) {
            if (!walk.enter(Walk::indexStep(i))) return {};
            QVariant element = normalize(input.at(i), walk, largeUnsigned);
            walk.leave();
            // As with maps, one bad element fails the whole list instead of being left out, which
            // would shift later indexes.
            if (!element.isValid()) return {};
            list.append(element);
        }
        return list;
    }
    case QMetaType::QVariantMap:
        return normalizeMap(value.toMap(), walk, largeUnsigned);
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantHash hash = value.toHash();
        // Copying into a map sorts the keys, so neither the result nor the first failure reported
        // depends on hash order.
        for (auto it = hash.constBegin(); it != hash.constEnd(); ++it) map.insert(it.key(), it.value());
        return normalizeMap(map, walk, largeUnsigned);
    }
    // Also catches typed containers such as QList<int>, whose metatype is not that of
    // QVariantList.
    default:
        return walk.fail(QStringLiteral("a %1, not a property-list type").arg(typeNameOf(value)));
    }
}

// ---------------------------------------------------------------- encoding (stored form only)

// The shortest text that reads back as the same float.
QString shortestFloatText(float f)
{
    // The shortest text of a float is far below 64 characters, so to_chars cannot run out of room
    // here.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    // to_chars writes no terminating zero, so the length has to come from the returned end
    // pointer.
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

// "nan", "inf", "-inf", "-0" as strings: JSON has no numbers for them.
QJsonValue encodeReal(double d, bool isFloat)
{
    if (std::isnan(d)) return QStringLiteral("nan");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    // d == 0 holds for both zeros; signbit tells them apart.
    if (d == 0 && std::signbit(d)) return QStringLiteral("-0");
    // The float's own shortest text, read as a double, reads back as the same float.
    return isFloat ? QJsonValue(shortestFloatText(float(d)).toDouble()) : QJsonValue(d);
}

// value is in stored form (see normalize), so its depth is already bounded.
QJsonObject encodeStored(const QVariant& value)
{
    // No Walk is passed and no failure is possible, so this must be called with the output of
    // normalize and nothing else.
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return {{QStringLiteral("bool"), value.toBool()}};
    case QMetaType::LongLong:
        // Written as text because many JSON readers hold numbers as doubles, which would turn
        // 9007199254740993 into 9007199254740992.
        return {{QStringLiteral("integer"), QString::number(value.toLongLong())}};
    case QMetaType::ULongLong:
        // Shares the tag with signed values; decode tells the two apart by range.
        return {{QStringLiteral("integer"), QString::number(value.toULongLong())}};
    case QMetaType::Double:
        return {{QStringLiteral("real"), encodeReal(value.toDouble(), false)}};
    case QMetaType::Float:
        return {{QStringLiteral("float"), encodeReal(double(value.toFloat()), true)}};
    case QMetaType::QString:
        return {{QStringLiteral("string"), value.toString()}};
    case QMetaType::QDateTime:
        // UTC text ends in Z, so it reads back without regard to the machine's time zone, and the
        // milliseconds are kept.
        return {{QStringLiteral("date"), value.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::QByteArray:
        return {{QStringLiteral("data"), QString::fromLatin1(value.toByteArray().toBase64())}};
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList()) array.append(encodeStored(element));
        return {{QStringLiteral("array"), array}};
    }
    case QMetaType::QVariantMap: {
        QJsonObject dict;
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) dict.insert(it.key(), encodeStored(it.value()));
        return {{QStringLiteral("dict"), dict}};
    }
    default:
        // Not reached for stored values. The empty object would be refused by decode, which wants
        // exactly one member.
        return {};
    }
}

// ---------------------------------------------------------------- decoding

bool decodeReal(const QJsonValue& json, double* out)
{
    // Answers false, leaving *out untouched, for anything but a JSON number or one of the listed
    // words. A number in quotes such as "1.5" is refused.
    if (json.isDouble()) {
        *out = json.toDouble();
        return true;
    }
    // toString() gives an empty string for a value that is not a string, which matches none of the
    // words below.
    const QString s = json.toString();
    if (s == QLatin1String("nan")) *out = std::numeric_limits<double>::quiet_NaN();
    else if (s == QLatin1String("inf") || s == QLatin1String("+inf")) *out = std::numeric_limits<double>::infinity();
    else if (s == QLatin1String("-inf")) *out = -std::numeric_limits<double>::infinity();
    else if (s == QLatin1String("-0")) *out = -0.0;
    else return false;
    return true;
}

// The inverse of encodeStored, but for untrusted shape: each tag checks the JSON type of its
// member first, since Qt's toBool() or toString() would quietly give a default for a wrong type.
QVariant decode(const QJsonValue& json, Walk& walk)
{
    // With exactly one member, begin() is the tag without any doubt about which key counts.
    if (!json.isObject() || json.toObject().size() != 1)
        return walk.fail(QStringLiteral("not a tagged value (an object with exactly one member)"));
    const QJsonObject object = json.toObject();
    const QString tag = object.begin().key();
    const QJsonValue member = object.begin().value();
    auto bad = [&](const char* what) {
        return walk.fail(QStringLiteral("bad \"%1\" value (%2)").arg(tag, QLatin1String(what)));
    };
    if (tag == QLatin1String("bool")) {
        if (!member.isBool()) return bad("not true or false");
        return member.toBool();
    }
    if (tag == QLatin1String("integer")) {
        if (!member.isString()) return bad("not a 64-bit integer in a string");
        const QString text = member.toString();
        bool ok = false;
        const qint64 n = text.toLongLong(&ok);
        // The signed reading comes first, so values in both ranges become qint64 just as in
        // normalize; 9223372036854775808 falls through to the unsigned attempt.
        if (ok) return n;
        // Older writers kept unsigned values beyond the signed range.
        const quint64 u = text.toULongLong(&ok);
        if (ok) return u;
        return bad("not a 64-bit integer in a string");
    }
    if (tag == QLatin1String("real") || tag == QLatin1String("float")) {
        double d = 0;
        if (!decodeReal(member, &d)) return bad("not a number");
        if (tag == QLatin1String("real")) return d;
        // Needed for the largest float itself: its shortest text, 3.4028235e+38, read as a double
        // lies slightly above the float's exact value.
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) {
            // Up to half a unit beyond the largest float still rounds to it.
            if (std::fabs(d) >= std::ldexp(1.0, 128) - std::ldexp(1.0, 103)) return bad("out of float range");
            // Picks the largest float by name and copies the sign, instead of casting a double
            // that lies above the float range.
            return std::copysign(std::numeric_limits<float>::max(), float(d > 0 ? 1 : -1));
        }
        // Infinities and nan skip the range test and keep their meaning in the cast; other values
        // round to a nearby float.
        return float(d);
    }
    if (tag == QLatin1String("string")) {
        if (!member.isString()) return bad("not a string");
        return nonNull(member.toString());
    }
    if (tag == QLatin1String("date")) {
        const QDateTime date = QDateTime::fromString(member.toString(), Qt::ISODateWithMs);
        if (!member.isString() || !date.isValid()) return bad("not an ISO 8601 date");
        // Text with another offset, or with none, which Qt reads as local time, also ends up as
        // UTC, matching normalize.
        return date.toUTC();
    }
    if (tag == QLatin1String("data")) {
        if (!member.isString()) return bad("not base64 text");
        // The abort option matters: by default Qt skips characters outside the base64 alphabet and
        // would return altered bytes without complaint.
        const auto decoded = QByteArray::fromBase64Encoding(member.toString().toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded) return bad("not base64 text");
        return nonNull(*decoded);
    }
    if (tag == QLatin1String("array")) {
        if (!member.isArray()) return bad("not a JSON array");
        QVariantList list;
        const QJsonArray array = member.toArray();
        list.reserve(array.size());
        for (qsizetype i = 0; i < array.size(); ++i) {
            if (!walk.enter(Walk::indexStep(i))) return {};
            QVariant element = decode(array.at(i), walk);
            // Leaving precedes the validity test, so enter and leave stay paired even when the
            // element failed.
            walk.leave();
            if (!element.isValid()) return {};
            list.append(element);
        }
        return list;
    }
    if (tag == QLatin1String("dict")) {
        if (!member.isObject()) return bad("not a JSON object");
        QVariantMap map;
        const QJsonObject dict = member.toObject();
        for (auto it = dict.begin(); it != dict.end(); ++it) {
            if (!walk.enter(Walk::keyStep(it.key()))) return {};
            QVariant element = decode(it.value(), walk);
            walk.leave();
            if (!element.isValid()) return {};
            map.insert(it.key(), element);
        }
        return map;
    }
    // An unknown tag fails the whole decode; skipping it would lose data without notice.
    return walk.fail(QStringLiteral("unknown tag \"%1\"").arg(tag));
}

} // namespace PropertyListDetail

namespace PropertyList {

// why may be null and is written on failure only, so a caller should look at the result's validity
// and not at the text.
QVariant normalized(const QVariant& value, QString* why, LargeUnsigned largeUnsigned)
{
    PropertyListDetail::Walk walk;
    QVariant result = PropertyListDetail::normalize(value, walk, largeUnsigned);
    if (!result.isValid() && why) *why = walk.problem();
    return result;
}

QJsonValue encode(const QVariant& value, QString* why)
{
    // No third argument is given, so the declared default of largeUnsigned decides whether
    // integers beyond the signed range can be encoded.
    const QVariant stored = normalized(value, why);
    // Undefined marks failure because it cannot be confused with a result: encodeStored answers an
    // object.
    if (!stored.isValid()) return QJsonValue(QJsonValue::Undefined);
    return PropertyListDetail::encodeStored(stored);
}

QVariant decode(const QJsonValue& json, QString* problem)
{
    PropertyListDetail::Walk walk;
    QVariant result = PropertyListDetail::decode(json, walk);
    if (!result.isValid() && problem) *problem = walk.problem();
    return result;
}

QByteArray encodeDocument(const QVariant& value, QString* why)
{
    const QJsonValue root = encode(value, why);
    // An empty byte array means failure. A success is never empty, since even an empty dict is
    // wrapped with the format number.
    if (root.isUndefined()) return {};
    const QJsonObject document{{PropertyListDetail::documentFormatKey, 1}, {PropertyListDetail::documentRootKey, root}};
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

// Checks the wrapper only; the shape and depth of the content are checked by decode, whose message
// is passed on unchanged.
QVariant decodeDocument(const QByteArray& json, QString* problem)
{
    auto fail = [problem](const QString& what) {
        if (problem) *problem = what;
        return QVariant();
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
    const QJsonObject top = document.object();
    // object() is empty for a document that is an array, so reading top before the isObject() test
    // does no harm. The format has to be the number 1, not the string.
    if (!document.isObject() || top.value(PropertyListDetail::documentFormatKey) != QJsonValue(1)
        || !top.contains(PropertyListDetail::documentRootKey))
        return fail(QStringLiteral("not a property list of a known format"));
    return decode(top.value(PropertyListDetail::documentRootKey), problem);
}

// ---------------------------------------------------------------- XML

namespace PropertyListXmlDetail {

using PropertyListDetail::Walk;

// A recursive-descent reader over Qt's stream reader: every value is read
// where its start element stands, so the C++ stack depth follows the
// document's nesting, which the limits bound.
class Reader {
public:
    // The clamp lets a caller lower the shared depth limit but not raise it. Reader's own depth
    // test therefore triggers before Walk::enter can refuse a step.
    Reader(const QByteArray& xml, const PropertyList::XmlLimits& limits)
        : xml_(xml), maxDepth_(std::clamp(limits.maxDepth, 0, PropertyList::maxDepth)), maxValues_(limits.maxValues)
    {
    }

    // Accepts one value, either bare or inside a plist element, whose attributes are not looked
    // at. May be called once, as the stream only moves forward.
    QVariant read()
    {
        if (!nextToken()) return {};
        if (xml_.tokenType() != QXmlStreamReader::StartElement) return walk_.fail(QStringLiteral("no value"));
        QVariant root;
        if (xml_.name() == QLatin1String("plist")) {
            if (!nextToken()) return {};
            if (xml_.tokenType() != QXmlStreamReader::StartElement)
                return walk_.fail(QStringLiteral("the plist element holds no value"));
            root = readValue();
            if (!root.isValid()) return {};
            // readValue stops on the value's own end element, so the next token has to be the end
            // of plist.
            if (!nextToken()) return {};
            if (xml_.tokenType() != QXmlStreamReader::EndElement)
                return walk_.fail(QStringLiteral("the plist element holds more than one value"));
        } else {
            root = readValue();
            if (!root.isValid()) return {};
        }
        // Reading on to the end of the document matters even with a complete value in hand: it
        // brings out broken XML that follows.
        if (!nextToken()) return {};
        if (xml_.tokenType() != QXmlStreamReader::EndDocument)
            return walk_.fail(QStringLiteral("content after the property list"));
        return root;
    }

    const QString& problem() const { return walk_.problem(); }

private:
    // Moves to the next element boundary or the document's end, skipping
    // comments, processing instructions and white space. False on failure.
    bool nextToken()
    {
        for (;;) {
            switch (xml_.readNext()) {
            case QXmlStreamReader::Invalid:
                xmlFailure();
                return false;
            case QXmlStreamReader::StartDocument:
            case QXmlStreamReader::Comment:
            case QXmlStreamReader::ProcessingInstruction:
                continue;
            case QXmlStreamReader::DTD:
                // Entity declarations are how expansion attacks begin; no
                // property list needs them.
                if (!xml_.entityDeclarations().isEmpty()) {
                    walk_.fail(QStringLiteral("entity declarations are not accepted"));
                    return false;
                }
                // A DOCTYPE line without entity declarations, as property lists commonly carry, is
                // passed over.
                continue;
            // Qt reports this token for a reference it could not resolve; built-in ones such as
            // &amp; arrive as ordinary text.
            case QXmlStreamReader::EntityReference:
                walk_.fail(QStringLiteral("entity references are not accepted"));
                return false;
            case QXmlStreamReader::Characters:
                if (xml_.isWhitespace()) continue;
                walk_.fail(QStringLiteral("unexpected text \"%1\"").arg(xml_.text().left(40).toString()));
                return false;
            // Start element, end element and end of document all land here, so callers must look
            // at tokenType() before going on.
            default:
                return true;
            }
        }
    }

    void xmlFailure()
    {
        walk_.fail(QStringLiteral("malformed XML: %1 (line %2, column %3)")
                       .arg(xml_.errorString())
                       .arg(xml_.lineNumber())
                       .arg(xml_.columnNumber()));
    }

    // The text of a simple element; a null QString (with the failure
    // recorded) when the element holds elements or the XML breaks.
    QString elementText()
    {
        // name() is a view that stops being valid once the reader moves on, so the name is copied
        // for the error text.
        const QString element = xml_.name().toString();
        // Reads through to the matching end element, which leaves the stream where readValue's
        // callers expect it.
        QString text = xml_.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
        if (xml_.hasError()) {
            if (xml_.error() == QXmlStreamReader::UnexpectedElementError)
                walk_.fail(QStringLiteral("<%1> holds an element").arg(element));
            else
                xmlFailure();
            return {};
        }
        // Null is reserved for failure, so an empty element has to give an empty string that is
        // not null.
        return text.isNull() ? QStringLiteral("") : text;
    }

    // Must be called on a start element. On success the stream stands on the matching end element,
    // and the loops in readDict and readArray rely on that.
    QVariant readValue()
    {
        // Containers count as values but keys do not: with a limit of 3, an array of two strings
        // passes and an array of three is refused.
        if (++values_ > maxValues_) return walk_.fail(QStringLiteral("more than %1 values").arg(maxValues_));
        const QString kind = xml_.name().toString();
        if (kind == QLatin1String("dict") || kind == QLatin1String("array")) {
            // Counts open containers, so even an empty one is refused past the limit. With a limit
            // of 2, an array in an array passes and a third level fails; with 0, just a simple
            // value is accepted.
            if (depth_ >= maxDepth_) return walk_.fail(QStringLiteral("nested deeper than %1 levels").arg(maxDepth_));
            ++depth_;
            QVariant container = kind == QLatin1String("dict") ? readDict() : readArray();
            --depth_;
            return container;
        }
        if (kind == QLatin1String("true") || kind == QLatin1String("false")) {
            // The text is read even though the name decides the value, because this moves the
            // stream to the end element.
            const QString text = elementText();
            if (text.isNull()) return {};
            if (!text.trimmed().isEmpty()) return walk_.fail(QStringLiteral("<%1> holds text").arg(kind));
            return kind == QLatin1String("true");
        }
        if (kind == QLatin1String("string")) {
            const QString text = elementText();
            if (text.isNull()) return {};
            // Returned untrimmed, unlike the numbers and dates, since white space in a string is
            // data.
            return text;
        }
        if (kind == QLatin1String("integer")) return integer();
        if (kind == QLatin1String("real")) return real();
        if (kind == QLatin1String("date")) return date();
        if (kind == QLatin1String("data")) return data();
        return walk_.fail(QStringLiteral("unknown element <%1>").arg(kind.left(40)));
    }

    QVariant readDict()
    {
        QVariantMap map;
        for (;;) {
            if (!nextToken()) return {};
            // Each key and value consumed its own end element, so one met here closes the dict
            // itself.
            if (xml_.tokenType() == QXmlStreamReader::EndElement) return map;
            if (xml_.name() != QLatin1String("key"))
                return walk_.fail(QStringLiteral("<%1> where a <key> belongs").arg(xml_.name().left(40).toString()));
            const QString key = elementText();
            if (key.isNull()) return {};
            // Entered before the value is read, so that a missing or bad value is reported under
            // its key.
            if (!walk_.enter(Walk::keyStep(key))) return {};
            if (!nextToken()) return {};
            if (xml_.tokenType() != QXmlStreamReader::StartElement) return walk_.fail(QStringLiteral("a key without a value"));
            QVariant value = readValue();
            // Returning without leave() is fine here: the message is already composed, and a
            // failure ends the whole read.
            if (!value.isValid()) return {};
            walk_.leave();
            // A repeated key replaces the earlier value, so the last one wins.
            map.insert(key, value);
        }
    }

    QVariant readArray()
    {
        QVariantList list;
        for (;;) {
            if (!nextToken()) return {};
            if (xml_.tokenType() == QXmlStreamReader::EndElement) return list;
            // The current size is the index the next element will get.
            if (!walk_.enter(Walk::indexStep(list.size()))) return {};
            QVariant value = readValue();
            if (!value.isValid()) return {};
            walk_.leave();
            list.append(value);
        }
    }

    QVariant notA(const char* kind, const QString& text)
    {
        return walk_.fail(QStringLiteral("\"%1\" is not %2").arg(text.left(40), QLatin1String(kind)));
    }

    QVariant integer()
    {
        const QString text = elementText();
        if (text.isNull()) return {};
        const QString t = text.trimmed();
        bool ok = false;
        // 0xFF gives 255, and 0xFFFFFFFFFFFFFFFF gives 18446744073709551615, not -1. A leading
        // minus as in -0x10 misses this branch and fails as a decimal.
        if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            const quint64 u = t.mid(2).toULongLong(&ok, 16);
            // Refuses a sign after the prefix, such as 0x+5, which number parsing may accept by
            // itself.
            if (ok && !t.mid(2).startsWith(QLatin1Char('-')) && !t.mid(2).startsWith(QLatin1Char('+')))
                return u <= quint64(std::numeric_limits<qint64>::max()) ? QVariant(qint64(u)) : QVariant(u);
            return notA("an integer", t);
        }
        // The explicit base 10 makes 010 mean ten and not an octal eight.
        const qint64 i = t.toLongLong(&ok, 10);
        if (ok) return i;
        // A negative number below the signed range is kept away from the unsigned attempt, so it
        // is refused and cannot wrap around.
        if (!t.startsWith(QLatin1Char('-'))) {
            const quint64 u = t.toULongLong(&ok, 10);
            if (ok) return u;
        }
        return notA("an integer", t);
    }

    QVariant real()
    {
        const QString text = elementText();
        if (text.isNull()) return {};
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("nan")) return std::numeric_limits<double>::quiet_NaN();
        if (t == QLatin1String("inf") || t == QLatin1String("+inf") || t == QLatin1String("infinity"))
            return std::numeric_limits<double>::infinity();
        if (t == QLatin1String("-inf") || t == QLatin1String("-infinity")) return -std::numeric_limits<double>::infinity();
        bool ok = false;
        const double d = t.toDouble(&ok);
        // A number too large for a double, such as 1e999, is refused; infinity comes only from the
        // words above. The message quotes the text before lower-casing.
        if (!ok || !std::isfinite(d)) return notA("a real number", text.trimmed());
        return d;
    }

    QVariant date()
    {
        const QString text = elementText();
        if (text.isNull()) return {};
        // Stricter than Qt's ISO parser, which also takes bare dates and other offsets. Compiled
        // once and shared by later calls.
        static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}Z$"));
        const QString t = text.trimmed();
        QDateTime when;
        if (form.match(t).hasMatch()) when = QDateTime::fromString(t, Qt::ISODate);
        // One test covers both failures: text of the wrong form leaves when invalid, and so does a
        // well-formed but impossible day such as 2023-02-30.
        if (!when.isValid()) return notA("a date (YYYY-MM-DDTHH:MM:SSZ)", t);
        return when.toUTC();
    }

    QVariant data()
    {
        const QString text = elementText();
        if (text.isNull()) return {};
        QByteArray compact;
        compact.reserve(text.size());
        // White space is dropped because base64 in XML is usually wrapped over lines and strict
        // decoding would reject it. A character outside Latin-1 converts to 0 and is replaced by
        // '!', which is not base64, so it causes a failure instead of vanishing.
        for (QChar c : text)
            if (!c.isSpace()) compact.append(c.toLatin1() ? c.toLatin1() : '!');
        auto decoded = QByteArray::fromBase64Encoding(compact, QByteArray::AbortOnBase64DecodingErrors);
        if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
            return walk_.fail(QStringLiteral("<data> is not base64"));
        return decoded.decoded.isNull() ? QByteArray("") : decoded.decoded;
    }

    QXmlStreamReader xml_;
    Walk walk_;
    // Open containers at this moment, raised and lowered by readValue around each one.
    int depth_ = 0;
    int maxDepth_;
    // A running total for the whole document that never goes down, so wide documents are bounded
    // as well as deep ones.
    qint64 values_ = 0;
    qint64 maxValues_;
};

} // namespace PropertyListXmlDetail

QVariant readXml(const QByteArray& xml, QString* problem, const XmlLimits& limits)
{
    auto fail = [problem](const QString& what) {
        if (problem) *problem = what;
        return QVariant();
    };
    // Tested before any parsing; a document of exactly maxBytes is still accepted.
    if (xml.size() > limits.maxBytes) return fail(QStringLiteral("larger than %1 bytes").arg(limits.maxBytes));
    // The binary format starts with these letters; naming it here is clearer than a malformed XML
    // message.
    if (xml.startsWith("bplist")) return fail(QStringLiteral("a binary property list, which is not read here"));
    PropertyListXmlDetail::Reader reader(xml, limits);
    QVariant result = reader.read();
    if (!result.isValid()) return fail(reader.problem());
    return result;
}

QVariant readXmlFile(const QString& path, Error* error, const XmlLimits& limits)
{
    auto fail = [&](qint64 code, const QString& reason) {
        if (error) {
            // The message shows just the file name, while the full path travels in the error's
            // details.
            const QString name = QFileInfo(path).fileName();
            *error = Error(CocoaErrorDomain, code,
                           QStringLiteral("The file \u201c%1\u201d couldn\u2019t be read: %2.").arg(name, reason), {},
                           {{FilePathErrorKey, path}, {LocalizedFailureReasonErrorKey, reason}});
        }
        return QVariant();
    };
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) return fail(FileReadNoSuchFileError, QStringLiteral("there is no such file"));
    // Gives oversized files their own error code without opening them. The size can change
    // afterwards, so the read below is given the same limit.
    if (info.size() > limits.maxBytes)
        return fail(FileReadTooLargeError, QStringLiteral("it is larger than %1 bytes").arg(limits.maxBytes));
    // Only a plain file is read (a pipe would block, a device never end), and
    // no more than the limit allows should it have grown since it was measured.
    bool ok = false;
    QString why;
    const QByteArray bytes = SafeFile::read(path, {limits.maxBytes, QString(), true}, &ok, &why);
    if (!ok) {
        // The reason is placed inside a sentence that brings its own punctuation, so a final full
        // stop is removed.
        if (why.endsWith(QLatin1Char('.'))) why.chop(1);
        // Measured again with a fresh QFileInfo, because info may hold the size from before the
        // file grew. This comes first so that growth is reported as too large and not as a
        // permission problem.
        if (QFileInfo(path).size() > limits.maxBytes)
            return fail(FileReadTooLargeError, QStringLiteral("it is larger than %1 bytes").arg(limits.maxBytes));
        if (!SafeFile::refusal(path, {}).isEmpty()) return fail(FileReadUnknownError, why);
        return fail(FileReadNoPermissionError, QStringLiteral("it cannot be opened (%1)").arg(why));
    }
    QString problem;
    QVariant result = readXml(bytes, &problem, limits);
    // Every readXml failure gets this code, including a document that is well formed but goes over
    // the depth or value limit.
    if (!result.isValid()) return fail(PropertyListReadCorruptError, problem);
    return result;
}

} // namespace PropertyList

} // namespace Platform
