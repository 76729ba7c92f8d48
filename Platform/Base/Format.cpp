/*
 * Expands printf-style format strings over QVariant arguments, appending the pieces to one
 * QString. A single left-to-right scan in formatArguments parses each '%' sequence into a Spec,
 * fetches its argument through a Formatter and hands both to the appender for that conversion.
 * Numeric appenders first normalise the argument with integerValue or doubleValue, then use
 * std::to_chars for simple cases and snprintf under the C locale for the rest. The "%@" path goes
 * through appendDescription, which recurses with appendList and appendMap for nested collections.
 * Star widths and precisions draw on the same argument counter as values, so the parsing order
 * decides which argument each one gets.
 */
#include "Platform/Base/Format.h"

#include "Platform/Base/Error.h"

#include <QByteArray>
#include <QDateTime>
#include <QMetaObject>
#include <QStringList>
#include <QTimeZone>
#include <QUrl>
#include <QVariantHash>
#include <QVariantMap>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <locale.h>
#include <string>

namespace Platform {
namespace FormatImpl {

// Width and precision beyond this are clamped, so that a hostile format
// string cannot make one call allocate gigabytes.
constexpr int MaxFieldWidth = 10000;

// The integer conversions treat only None, Char and Short specially; the other lengths keep all 64
// bits. Long also makes %c read a code point instead of a byte.
enum class Length : unsigned char { None, Char, Short, Long, LongLong, LongDouble, Size, PtrDiff, IntMax };

// One parsed conversion, built afresh for each '%' sequence. The appenders that need to change a
// field work on their own copy.
struct Spec {
    bool leftAlign = false;
    bool plus = false;
    bool space = false;
    bool zeroPad = false;
    bool alternate = false;
    // For width and precision -1 means "not given", which differs from 0: "%.0s" prints no
    // characters, while "%s" prints the whole string.
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    char conversion = 0;
};

// snprintf follows LC_NUMERIC, which QCoreApplication sets from the
// environment; format() always prints the "C" decimal point.
class CLocaleScope {
public:
    // uselocale switches the calling thread only, so other threads keep their locale. The scope
    // should enclose just the snprintf call, because the destructor is what puts the previous
    // locale back.
    CLocaleScope() : previous_(uselocale(cLocale())) {}
    ~CLocaleScope() { uselocale(previous_); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    static locale_t cLocale()
    {
        // Created once, on first use, and kept for the life of the process, so entering a scope
        // allocates nothing after that.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        return c;
    }
    locale_t previous_;
};

inline void appendAscii(QString& out, const char* s, qsizetype n)
{
    // Each byte becomes one UTF-16 unit as Latin-1, so this must not be given UTF-8 text beyond
    // ASCII.
    out.append(QLatin1String(s, n));
}

inline void appendAscii(QString& out, const char* s)
{
    appendAscii(out, s, qsizetype(std::strlen(s)));
}

template <class Int>
void appendInteger(QString& out, Int value)
{
    // The longest 64-bit values, -9223372036854775808 and 18446744073709551615, take 20
    // characters, so to_chars cannot run out of room and its error code needs no check.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    appendAscii(out, buf, r.ptr - buf);
}

// Builds "%<flags><width>.<precision><length><conversion>" for snprintf.
// The width and precision are passed literally (already resolved from '*').
std::string printfSpec(const Spec& spec, const char* length, char conversion)
{
    // A Spec with leftAlign, width 8 and precision 3, length "ll" and conversion 'd' gives
    // "%-8.3lld". The caller supplies the length text, so spec.length plays no part here.
    std::string f;
    f.reserve(24);
    f += '%';
    if (spec.leftAlign) f += '-';
    if (spec.plus) f += '+';
    if (spec.space) f += ' ';
    if (spec.zeroPad) f += '0';
    if (spec.alternate) f += '#';
    // Negative width and precision are left out altogether, which makes snprintf apply its own
    // defaults, such as six decimals for %f.
    if (spec.width >= 0) f += std::to_string(spec.width);
    if (spec.precision >= 0) {
        f += '.';
        f += std::to_string(spec.precision);
    }
    f += length;
    f += conversion;
    return f;
}

// T must be exactly the type that fmt names, since snprintf reads its variable arguments
// unchecked: long long for "lld", unsigned long long for "llu" or "llx", double for an unprefixed
// "f" or "g".
template <class T>
void appendPrintf(QString& out, const std::string& fmt, T value)
{
    char stackBuffer[128];
    int n;
    {
        CLocaleScope cLocale;
        n = std::snprintf(stackBuffer, sizeof stackBuffer, fmt.c_str(), value);
    }
    if (n < 0) return;
    // snprintf returns the full length it needed without the terminator, so a result of 128 or
    // more means the stack text was cut. A width of 200, for example, takes the second pass below
    // with a buffer of 201 bytes.
    if (n < int(sizeof stackBuffer)) {
        appendAscii(out, stackBuffer, n);
        return;
    }
    std::string big(size_t(n) + 1, '\0');
    {
        CLocaleScope cLocale;
        n = std::snprintf(big.data(), big.size(), fmt.c_str(), value);
    }
    if (n > 0) appendAscii(out, big.data(), qMin<qsizetype>(n, qsizetype(big.size()) - 1));
}

// Pads (and, with a precision, truncates) a string field as %s and %@ do.
void appendStringField(QString& out, QStringView text, const Spec& spec)
{
    // Precision and width count UTF-16 units, not visible characters. With width 6 and precision
    // 2, "abcd" is first cut to "ab" and then gets four spaces in front, or behind when
    // left-aligned. The zero flag has no effect on string fields.
    if (spec.precision >= 0 && text.size() > spec.precision) {
        qsizetype cut = spec.precision;
        // Never split a surrogate pair.
        if (cut > 0 && text[cut - 1].isHighSurrogate()) --cut;
        text = text.first(cut);
    }
    const qsizetype pad = spec.width > text.size() ? spec.width - text.size() : 0;
    if (pad && !spec.leftAlign) out.append(QString(pad, QLatin1Char(' ')));
    out.append(text);
    if (pad && spec.leftAlign) out.append(QString(pad, QLatin1Char(' ')));
}

// ---------------------------------------------------------------- numbers

bool isSignedIntegerType(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
        return true;
    default:
        return false;
    }
}

bool isUnsignedIntegerType(int type)
{
    switch (type) {
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

qint64 doubleToInt64(double d)
{
    // Converting NaN or an out-of-range double to an integer is undefined in C++, so those inputs
    // are settled before the cast. What remains is truncated toward zero: -2.9 gives -2.
    if (std::isnan(d)) return 0;
    // This literal rounds to 2^63 as a double, one more than the largest qint64, so ">=" is needed
    // to catch 2^63 itself.
    if (d >= 9223372036854775807.0) return std::numeric_limits<qint64>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<qint64>::min();
    return qint64(d);
}

// The integer an argument stands for; `isUnsigned` tells how its bits are meant.
quint64 integerValue(const QVariant& v, bool& isUnsigned)
{
    isUnsigned = false;
    const int type = v.typeId();
    // Negative values are carried as two's complement bits: -1 comes back as 0xFFFFFFFFFFFFFFFF
    // with isUnsigned false. Callers must look at isUnsigned before reading the result as a
    // number.
    if (isSignedIntegerType(type)) return quint64(v.toLongLong());
    if (isUnsignedIntegerType(type)) {
        isUnsigned = true;
        return v.toULongLong();
    }
    switch (type) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Double:
    case QMetaType::Float:
        return quint64(doubleToInt64(v.toDouble()));
    case QMetaType::QChar:
        return v.toChar().unicode();
    case QMetaType::QString: {
        // Three readings are tried in turn. "42" parses as signed, "18446744073709551615" only as
        // unsigned, and "3.9" only as a double, which truncates to 3. Text such as "42abc" fails
        // all three and gives 0.
        const QString s = v.toString().trimmed();
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        if (ok) return quint64(n);
        const quint64 u = s.toULongLong(&ok);
        if (ok) {
            isUnsigned = true;
            return u;
        }
        const double d = s.toDouble(&ok);
        return ok ? quint64(doubleToInt64(d)) : 0;
    }
    default:
        break;
    }
    // Objects stand for their address, which is what lets %p print it through this same function.
    if (const Object* object = objectFromVariant(v)) return quint64(quintptr(object));
    if (type == QMetaType::QObjectStar) return quint64(quintptr(v.value<QObject*>()));
    bool ok = false;
    const qint64 n = v.toLongLong(&ok);
    return ok ? quint64(n) : 0;
}

double doubleValue(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return v.toDouble();
    case QMetaType::UnknownType:
        return 0.0;
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    default:
        break;
    }
    bool isUnsigned = false;
    const int type = v.typeId();
    // Integers go through integerValue so that the sign flag picks the right cast. An unsigned
    // 18446744073709551615 becomes about 1.8e19, where a signed reading would make it -1.
    if (isSignedIntegerType(type) || isUnsignedIntegerType(type) || type == QMetaType::Bool
        || type == QMetaType::QChar) {
        const quint64 bits = integerValue(v, isUnsigned);
        return isUnsigned ? double(bits) : double(qint64(bits));
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

// Lays out the shortest round-trip digits of a floating-point number the way
// NSNumber describes itself: %g rules with 17 significant digits, so 0.5
// prints "0.5", 3.0 prints "3" and 1e20 prints "1e+20".
template <class Float>
void appendNumberDescription(QString& out, Float value)
{
    if (std::isnan(value)) {
        appendAscii(out, "nan", 3);
        return;
    }
    if (std::isinf(value)) {
        appendAscii(out, value < 0 ? "-inf" : "inf");
        return;
    }
    if (value == 0) {
        appendAscii(out, std::signbit(value) ? "-0" : "0");
        return;
    }
    char sci[48];
    const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    const char* p = sci;
    const bool negative = *p == '-';
    if (negative) ++p;
    char digits[24];
    int count = 0;
    while (p < r.ptr && *p != 'e') {
        // The point is dropped because its place follows from the exponent. At most 17 digits
        // arrive here, the longest shortest-form a double needs, so the array has room to spare.
        if (*p != '.') digits[count++] = *p;
        ++p;
    }
    int exponent = 0;
    // from_chars rejects a leading '+' but accepts '-', so only the plus sign is skipped along
    // with the 'e'.
    if (p < r.ptr) std::from_chars(p + (p[1] == '+' ? 2 : 1), r.ptr, exponent);

    char buf[64];
    int n = 0;
    if (negative) buf[n++] = '-';
    constexpr int precision = 17;
    // Exponent -4 still prints in fixed form and -5 does not: 0.0001 stays "0.0001", while 0.00001
    // becomes "1e-05".
    if (exponent < -4 || exponent >= precision) {
        buf[n++] = digits[0];
        if (count > 1) {
            buf[n++] = '.';
            for (int i = 1; i < count; ++i) buf[n++] = digits[i];
        }
        buf[n++] = 'e';
        buf[n++] = exponent < 0 ? '-' : '+';
        const int e = exponent < 0 ? -exponent : exponent;
        // The exponent has at least two digits, as printf writes it.
        if (e < 10) buf[n++] = '0';
        n += int(std::to_chars(buf + n, buf + sizeof buf, e).ptr - (buf + n));
    } else if (exponent >= 0) {
        // Zeros fill the places between the last digit and the point: 1200 has digits "12" and
        // exponent 3, so two zeros follow.
        for (int i = 0; i <= exponent; ++i) buf[n++] = i < count ? digits[i] : '0';
        if (count > exponent + 1) {
            buf[n++] = '.';
            for (int i = exponent + 1; i < count; ++i) buf[n++] = digits[i];
        }
    } else {
        buf[n++] = '0';
        buf[n++] = '.';
        // Writes one zero fewer than the size of the exponent: 0.00012 has digits "12" and
        // exponent -4, so three zeros come after "0.".
        for (int i = -1; i > exponent; --i) buf[n++] = '0';
        for (int i = 0; i < count; ++i) buf[n++] = digits[i];
    }
    appendAscii(out, buf, n);
}

// ---------------------------------------------------------------- descriptions

void appendDescription(QString& out, const QVariant& value, int level, bool inCollection);

void appendIndent(QString& out, int level)
{
    for (int i = 0; i < level; ++i) appendAscii(out, "    ", 4);
}

// Strings inside collections are quoted unless they are a plain word, as in
// the property-list form. Non-ASCII text stays readable (not \U escaped).
void appendCollectionString(QString& out, const QString& s)
{
    // An empty string is not a plain word and prints as a pair of quotes, since otherwise the
    // entry would vanish from the output.
    bool plain = !s.isEmpty();
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (!((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '$')) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out.append(s);
        return;
    }
    out.append(QLatin1Char('"'));
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': appendAscii(out, "\\\"", 2); break;
        case '\\': appendAscii(out, "\\\\", 2); break;
        case '\n': appendAscii(out, "\\n", 2); break;
        case '\r': appendAscii(out, "\\r", 2); break;
        case '\t': appendAscii(out, "\\t", 2); break;
        default: out.append(c); break;
        }
    }
    out.append(QLatin1Char('"'));
}

void appendList(QString& out, const QVariantList& list, int level)
{
    // The opening bracket is indented here even when the caller has already indented the line or
    // written "key = ". A list nested in a map therefore reads "key =     (" at level 1, and a
    // list in a list has its bracket indented twice. The closing bracket gets the indent once.
    appendIndent(out, level);
    appendAscii(out, "(\n", 2);
    for (qsizetype i = 0; i < list.size(); ++i) {
        appendIndent(out, level + 1);
        appendDescription(out, list.at(i), level + 1, true);
        // Commas go between elements only; map entries, by contrast, each end in a semicolon.
        if (i + 1 < list.size()) out.append(QLatin1Char(','));
        out.append(QLatin1Char('\n'));
    }
    appendIndent(out, level);
    out.append(QLatin1Char(')'));
}

template <class Map>
void appendMap(QString& out, const Map& map, int level)
{
    appendIndent(out, level);
    appendAscii(out, "{\n", 2);
    auto entry = [&](const QString& key, const QVariant& value) {
        appendIndent(out, level + 1);
        appendCollectionString(out, key);
        appendAscii(out, " = ", 3);
        appendDescription(out, value, level + 1, true);
        appendAscii(out, ";\n", 2);
    };
    // A QVariantMap already iterates in key order, while a QVariantHash has no fixed order.
    // Sorting the keys makes the output the same from run to run.
    if constexpr (std::is_same_v<Map, QVariantHash>) {
        // Sorted, as a dictionary of string keys describes itself.
        QStringList keys = map.keys();
        keys.sort();
        for (const QString& key : keys) entry(key, map.value(key));
    } else {
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) entry(it.key(), it.value());
    }
    appendIndent(out, level);
    out.append(QLatin1Char('}'));
}

// Data describes itself by length and bytes; long data shows its first 16
// and last 8 bytes.
void appendDataDescription(QString& out, const QByteArray& data)
{
    appendAscii(out, "{length = ");
    appendInteger(out, data.size());
    appendAscii(out, ", bytes = 0x");
    static const char hexDigits[] = "0123456789abcdef";
    auto hex = [&](qsizetype from, qsizetype to) {
        for (qsizetype i = from; i < to; ++i) {
            // Through a signed char, a byte such as 0xFF would shift to a negative index into
            // hexDigits.
            const auto b = static_cast<unsigned char>(data[i]);
            const char pair[2] = {hexDigits[b >> 4], hexDigits[b & 15]};
            appendAscii(out, pair, 2);
        }
    };
    // 24 bytes print in full, exactly the 16 and 8 that the short form shows, so the two ranges
    // never overlap. With 25 bytes one byte is left out. Empty data prints "{length = 0, bytes =
    // 0x}".
    if (data.size() > 24) {
        hex(0, 16);
        appendAscii(out, " ... ");
        hex(data.size() - 8, data.size());
    } else {
        hex(0, data.size());
    }
    out.append(QLatin1Char('}'));
}

void appendPointer(QString& out, const void* p)
{
    // The buffer holds "0x" and the 16 hex digits of a 64-bit address. A null pointer gives "0x0".
    char buf[24];
    buf[0] = '0';
    buf[1] = 'x';
    const auto r = std::to_chars(buf + 2, buf + sizeof buf, quintptr(p), 16);
    appendAscii(out, buf, r.ptr - buf);
}

bool isCollectionOrNumber(int type)
{
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash:
        return true;
    default:
        return isSignedIntegerType(type) || isUnsignedIntegerType(type);
    }
}

void appendDescription(QString& out, const QVariant& value, int level, bool inCollection)
{
    // `level` is the nesting depth used for indentation and `inCollection` turns on quoting. Lists
    // and maps pass level + 1 and true for their elements; describeValue starts at 0 and false.
    const int type = value.typeId();
    if (inCollection && !isCollectionOrNumber(type)) {
        // Inside a collection every other value prints as its description
        // string, quoted unless a plain word (so null prints "<null>").
        if (type == QMetaType::UnknownType)
            appendCollectionString(out, QStringLiteral("<null>"));
        else if (type == QMetaType::QString)
            appendCollectionString(out, *static_cast<const QString*>(value.constData()));
        else
            appendCollectionString(out, describeValue(value));
        return;
    }
    switch (type) {
    case QMetaType::UnknownType:
        appendAscii(out, "(null)");
        return;
    case QMetaType::QString:
        out.append(*static_cast<const QString*>(value.constData()));
        return;
    case QMetaType::Bool:
        out.append(QLatin1Char(value.toBool() ? '1' : '0'));
        return;
    case QMetaType::Double:
        appendNumberDescription(out, value.toDouble());
        return;
    case QMetaType::Float:
        // Float keeps its own instantiation: 0.1f describes itself as "0.1", whereas widening it
        // to double first would print 0.10000000149011612.
        appendNumberDescription(out, value.toFloat());
        return;
    case QMetaType::QVariantList:
        appendList(out, value.toList(), level);
        return;
    case QMetaType::QStringList: {
        const QStringList strings = value.toStringList();
        // Rewrapped as variants so that each string takes the quoting path of a collection
        // element.
        appendList(out, QVariantList(strings.cbegin(), strings.cend()), level);
        return;
    }
    case QMetaType::QVariantMap:
        appendMap(out, value.toMap(), level);
        return;
    case QMetaType::QVariantHash:
        appendMap(out, value.toHash(), level);
        return;
    case QMetaType::QByteArray:
        appendDataDescription(out, value.toByteArray());
        return;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid()) {
            appendAscii(out, "(null)");
            return;
        }
        out.append(dt.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        appendAscii(out, " +0000");
        return;
    }
    case QMetaType::QUrl:
        out.append(value.toUrl().toString(QUrl::FullyEncoded));
        return;
    case QMetaType::QChar:
        out.append(value.toChar());
        return;
    case QMetaType::QObjectStar: {
        const QObject* object = value.value<QObject*>();
        if (!object) {
            appendAscii(out, "(null)");
            return;
        }
        out.append(QLatin1Char('<'));
        appendAscii(out, object->metaObject()->className());
        appendAscii(out, ": ", 2);
        appendPointer(out, object);
        out.append(QLatin1Char('>'));
        return;
    }
    default:
        break;
    }
    if (isSignedIntegerType(type)) {
        appendInteger(out, value.toLongLong());
        return;
    }
    if (isUnsignedIntegerType(type)) {
        appendInteger(out, value.toULongLong());
        return;
    }
    // ObjectRef and Error are compared by meta type because their type ids are assigned at run
    // time and cannot be case labels. Both tests come before the general string conversion, so
    // their own description() is used.
    if (value.metaType() == QMetaType::fromType<ObjectRef>()) {
        const Object* object = objectFromVariant(value);
        if (object)
            out.append(object->description());
        else
            appendAscii(out, "(null)");
        return;
    }
    if (value.metaType() == QMetaType::fromType<Error>()) {
        out.append(value.value<Error>().description());
        return;
    }
    if (value.canConvert<QString>()) {
        out.append(value.toString());
        return;
    }
    // Last resort for a type with no text form: its registered type name in angle brackets.
    out.append(QLatin1Char('<'));
    appendAscii(out, value.metaType().name() ? value.metaType().name() : "unknown");
    out.append(QLatin1Char('>'));
}

// The text %s and %S print: strings and UTF-8 bytes as they are.
QString stringArgument(const QVariant& v)
{
    // A QByteArray is decoded as text here, while %@ prints the same value as its length and hex
    // bytes.
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return describeValue(v);
    }
}

// ---------------------------------------------------------------- conversions

void appendCharacter(QString& out, const QVariant& v, const Spec& spec)
{
    QString text;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString();
        // Takes the first character of the string, keeping both halves when it is a surrogate
        // pair. An empty string leaves the text empty, but a width still pads the field.
        if (!s.isEmpty()) text = s.left(s.at(0).isHighSurrogate() && s.size() > 1 ? 2 : 1);
    } else if (v.typeId() == QMetaType::QChar) {
        text = QString(v.toChar());
    } else {
        bool isUnsigned = false;
        const quint64 n = integerValue(v, isUnsigned);
        if (spec.conversion == 'c' && spec.length != Length::Long) {
            // A C char: one byte, read as Latin-1.
            const auto byte = static_cast<unsigned char>(n);
            if (byte) text = QString(QChar(byte));
        } else {
            // %C and %lc read a whole code point. Zero and values above 0x10FFFF give no
            // character, only the padding.
            const char32_t code = char32_t(n);
            if (code && code <= 0x10FFFF) text = QString::fromUcs4(&code, 1);
        }
    }
    Spec field = spec;
    // A precision is dropped because appendStringField would take it as a cut, and "%.0c" would
    // lose its character.
    field.precision = -1;
    appendStringField(out, text, field);
}

void appendIntegerConversion(QString& out, const QVariant& v, Spec spec)
{
    // Works on the 64-bit pattern from integerValue: first narrows it as the length modifier asks,
    // then prints it directly or through snprintf. Without a modifier wide values are not cut, so
    // %d prints a 64-bit argument in full.
    bool isUnsigned = false;
    quint64 bits = integerValue(v, isUnsigned);
    char conversion = spec.conversion;
    const bool signedConversion = conversion == 'd' || conversion == 'i';

    switch (spec.length) {
    case Length::Char:
        // The cast wraps as in C: 200 prints as -56 with %hhd, and -1 prints as 255 with %hhu. The
        // result is sign-extended or zero-extended back to 64 bits, and isUnsigned is reset to
        // match the conversion.
        bits = signedConversion ? quint64(qint64(static_cast<signed char>(bits))) : quint64(static_cast<unsigned char>(bits));
        isUnsigned = !signedConversion;
        break;
    case Length::Short:
        bits = signedConversion ? quint64(qint64(static_cast<short>(bits))) : quint64(static_cast<unsigned short>(bits));
        isUnsigned = !signedConversion;
        break;
    case Length::None:
        // An unsigned conversion of a negative int shows its 32 bits, as
        // with an int in C; wider values keep all their bits.
        if (!signedConversion && !isUnsigned && qint64(bits) < 0 && qint64(bits) >= std::numeric_limits<qint32>::min())
            bits = quint64(quint32(bits));
        break;
    default:
        break;
    }

    if (signedConversion && isUnsigned && bits > quint64(std::numeric_limits<qint64>::max())) {
        // Too big for a signed field: print the unsigned value.
        conversion = 'u';
    }

    const bool plain = !spec.leftAlign && !spec.plus && !spec.space && !spec.zeroPad && !spec.alternate
                       && spec.width < 0 && spec.precision < 0;
    if (plain && (conversion == 'd' || conversion == 'i' || conversion == 'u')) {
        if (conversion == 'u' || isUnsigned)
            appendInteger(out, bits);
        else
            appendInteger(out, qint64(bits));
        return;
    }
    // The length is a fixed "ll" because bits has already been narrowed; the casts below must stay
    // in step with it.
    const std::string fmt = printfSpec(spec, "ll", conversion);
    if (conversion == 'd' || conversion == 'i')
        appendPrintf(out, fmt, static_cast<long long>(bits));
    else
        appendPrintf(out, fmt, static_cast<unsigned long long>(bits));
}

void appendFloatConversion(QString& out, const QVariant& v, const Spec& spec)
{
    const double d = doubleValue(v);
    // Precision is not part of this test, unlike for integers, because to_chars takes it as a
    // parameter.
    const bool plain = !spec.leftAlign && !spec.plus && !spec.space && !spec.zeroPad && !spec.alternate
                       && spec.width < 0;
    // Below 1e17 the integer part has at most 17 digits. With a sign, the point and up to 30
    // decimals that makes 49 characters, which fit in buf. Infinities, NaN and everything else go
    // to snprintf.
    if (plain && spec.conversion == 'f' && std::isfinite(d) && std::fabs(d) < 1e17) {
        char buf[64];
        const int precision = spec.precision < 0 ? 6 : spec.precision;
        if (precision <= 30) {
            const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, precision);
            if (r.ec == std::errc()) {
                appendAscii(out, buf, r.ptr - buf);
                return;
            }
        }
    }
    // No length modifier is passed even for "%Lf", since the value is a double by now.
    appendPrintf(out, printfSpec(spec, "", spec.conversion), d);
}

void appendPointerConversion(QString& out, const QVariant& v, const Spec& spec)
{
    bool isUnsigned = false;
    // An object gives its address, a number its bits in hex, and a null variant "0x0".
    const quint64 bits = integerValue(v, isUnsigned);
    QString text;
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, bits, 16);
    text.reserve(20);
    appendAscii(text, "0x", 2);
    appendAscii(text, buf, r.ptr - buf);
    Spec field = spec;
    field.precision = -1;
    appendStringField(out, text, field);
}

// Reads a decimal number; returns false when there is none.
inline bool parseNumber(const QChar*& p, const QChar* end, int& value)
{
    const QChar* start = p;
    qint64 n = 0;
    while (p < end && p->unicode() >= '0' && p->unicode() <= '9') {
        // Further digits are consumed but ignored once n reaches 100000000, so the result stays
        // below 1000000000 and fits an int. "123456789012" reads as 123456789. With no digits,
        // value is set to 0 and p does not move.
        if (n < 100000000) n = n * 10 + (p->unicode() - '0');
        ++p;
    }
    value = int(n);
    return p != start;
}

// Hands out arguments by position or in sequence. It only borrows the array, which must outlive
// it.
class Formatter {
public:
    Formatter(const QVariant* arguments, qsizetype count) : arguments_(arguments), count_(count) {}

    const QVariant* argument(int position)
    {
        // Positions count from 1, and 0 means "the next one". An explicit position leaves the
        // counter alone, so in "%2$@ %@" the second conversion takes argument 1. Past the end the
        // result is null.
        const qsizetype index = position > 0 ? position - 1 : next_++;
        return index >= 0 && index < count_ ? &arguments_[index] : nullptr;
    }

    // A '*' width or precision: from the next argument or from "*N$".
    const QVariant* starArgument(const QChar*& p, const QChar* end)
    {
        // Scans with a copy, so that p moves only when a complete "N$" is found.
        const QChar* q = p;
        int position = 0;
        if (parseNumber(q, end, position) && q < end && *q == QLatin1Char('$') && position > 0) {
            p = q + 1;
            return argument(position);
        }
        return argument(0);
    }

private:
    const QVariant* arguments_;
    qsizetype count_;
    qsizetype next_ = 0;
};

} // namespace FormatImpl

QString describeValue(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) return value.toString();
    QString out;
    FormatImpl::appendDescription(out, value, 0, false);
    return out;
}

QString formatList(const QString& format, const QVariantList& arguments)
{
    return formatArguments(format, arguments.constData(), arguments.size());
}

QString formatArguments(const QString& format, const QVariant* arguments, qsizetype count)
{
    using namespace FormatImpl;

    const QChar* const begin = format.constData();
    const QChar* const end = begin + format.size();
    const qsizetype firstPercent = format.indexOf(QLatin1Char('%'));
    // Without any '%' the format is returned as it is, and no output buffer is built.
    if (firstPercent < 0) return format;

    QString out;
    // Twelve characters per argument is only a starting guess; the string grows when the output is
    // longer.
    out.reserve(format.size() + count * 12 + 16);
    Formatter formatter(arguments, count < 0 ? 0 : count);

    const QChar* p = begin;
    qsizetype percent = firstPercent;
    while (true) {
        const QChar* const start = begin + percent;
        if (start > p) out.append(p, start - p);
        const QChar* q = start + 1;
        // A lone '%' at the very end prints as itself.
        if (q >= end) {
            out.append(QLatin1Char('%'));
            break;
        }
        if (*q == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            p = q + 1;
        } else {
            Spec spec;
            int position = 0;
            {
                // Looks ahead for "N$" without committing. In "%08d" the digits are not followed
                // by '$', so q stays put and the flag loop below still sees the '0'.
                const QChar* r = q;
                int n = 0;
                if (parseNumber(r, end, n) && r < end && *r == QLatin1Char('$') && n > 0) {
                    position = n;
                    q = r + 1;
                }
            }
            for (; q < end; ++q) {
                const char16_t c = q->unicode();
                if (c == '-') spec.leftAlign = true;
                else if (c == '+') spec.plus = true;
                else if (c == ' ') spec.space = true;
                else if (c == '0') spec.zeroPad = true;
                else if (c == '#') spec.alternate = true;
                else if (c == '\'') {} // digit grouping: none in the "C" locale
                else break;
            }
            const QVariant* widthArgument = nullptr;
            bool widthFromArgument = false;
            if (q < end && *q == QLatin1Char('*')) {
                ++q;
                widthFromArgument = true;
                // The argument slot is taken now, although the value is applied only once the
                // conversion is known. This keeps the C order of width, precision, value: "%*d"
                // with 5 and 42 prints 42 in a field of five.
                widthArgument = formatter.starArgument(q, end);
            } else if (int w = 0; parseNumber(q, end, w)) {
                spec.width = qMin(w, MaxFieldWidth);
            }
            const QVariant* precisionArgument = nullptr;
            bool precisionFromArgument = false;
            if (q < end && *q == QLatin1Char('.')) {
                ++q;
                if (q < end && *q == QLatin1Char('*')) {
                    ++q;
                    precisionFromArgument = true;
                    precisionArgument = formatter.starArgument(q, end);
                } else {
                    int precision = 0;
                    // A point without digits means precision 0, so "%.f" prints no decimals.
                    parseNumber(q, end, precision);
                    spec.precision = qMin(precision, MaxFieldWidth);
                }
            }
            for (; q < end; ++q) {
                const char16_t c = q->unicode();
                // A repeated letter changes the length: "hh" ends as Char and "ll" as LongLong.
                if (c == 'h') spec.length = spec.length == Length::Short ? Length::Char : Length::Short;
                else if (c == 'l') spec.length = spec.length == Length::Long ? Length::LongLong : Length::Long;
                else if (c == 'q') spec.length = Length::LongLong;
                else if (c == 'L') spec.length = Length::LongDouble;
                else if (c == 'z') spec.length = Length::Size;
                else if (c == 't') spec.length = Length::PtrDiff;
                else if (c == 'j') spec.length = Length::IntMax;
                else break;
            }
            if (q >= end) {
                // An unfinished conversion prints as written.
                out.append(start, end - start);
                break;
            }
            char conversion = 0;
            switch (q->unicode()) {
            case '@': case 'd': case 'i': case 'u': case 'x': case 'X': case 'o': case 'c': case 'C':
            case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
            case 's': case 'S': case 'p': case 'D': case 'U': case 'O': case '%':
                conversion = char(q->unicode());
                break;
            default:
                break;
            }
            // Moved past the conversion before it is handled, so literal text resumes here
            // whichever branch runs.
            p = q + 1;
            if (!conversion) {
                // Unknown conversion: the text stays as written.
                out.append(start, p - start);
            } else if (conversion == '%') {
                // A form such as "%5%" prints one percent sign and takes no value argument.
                out.append(QLatin1Char('%'));
            } else {
                if (widthFromArgument && widthArgument) {
                    bool isUnsigned = false;
                    const qint64 w = qint64(integerValue(*widthArgument, isUnsigned));
                    // A negative star width asks for left alignment: -8 gives a field of eight
                    // with the padding on the right.
                    if (w < 0) spec.leftAlign = true;
                    spec.width = int(qMin<qint64>(w < 0 ? -w : w, MaxFieldWidth));
                }
                if (precisionFromArgument && precisionArgument) {
                    bool isUnsigned = false;
                    const qint64 precision = qint64(integerValue(*precisionArgument, isUnsigned));
                    // A negative star precision counts as not given, so -1 with %f falls back to
                    // six decimals.
                    spec.precision = precision < 0 ? -1 : int(qMin<qint64>(precision, MaxFieldWidth));
                }
                // These are the old spellings of %ld, %lu and %lo. Setting Long also keeps a
                // negative value at 64 bits instead of the 32 that a bare %u would show.
                if (conversion == 'D' || conversion == 'U' || conversion == 'O') {
                    conversion = char(conversion - 'A' + 'a');
                    spec.length = Length::Long;
                }
                spec.conversion = conversion;
                // A missing argument prints nothing at all, not even the padding of its width.
                if (const QVariant* value = formatter.argument(position)) {
                    switch (conversion) {
                    case '@':
                        // Without width or precision the description goes straight into the
                        // output; a field needs the finished text first, to measure and cut it.
                        if (spec.width < 0 && spec.precision < 0) {
                            appendDescription(out, *value, 0, false);
                        } else {
                            appendStringField(out, describeValue(*value), spec);
                        }
                        break;
                    case 's':
                    case 'S':
                        appendStringField(out, stringArgument(*value), spec);
                        break;
                    case 'c':
                    case 'C':
                        appendCharacter(out, *value, spec);
                        break;
                    case 'p':
                        appendPointerConversion(out, *value, spec);
                        break;
                    case 'd': case 'i': case 'u': case 'x': case 'X': case 'o':
                        appendIntegerConversion(out, *value, spec);
                        break;
                    default:
                        appendFloatConversion(out, *value, spec);
                        break;
                    }
                }
            }
        }
        if (p >= end) break;
        // The next '%' is searched from p, so a percent sign just handled is not seen again.
        percent = format.indexOf(QLatin1Char('%'), p - begin);
        if (percent < 0) {
            out.append(p, end - p);
            break;
        }
    }
    return out;
}

} // namespace Platform
