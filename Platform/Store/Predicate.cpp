/*
 * Parses textual predicates into a tree of nodes, evaluates that tree against objects, maps or
 * plain values, prints it back as text and lists the key paths it reads. A format string passes
 * through a lexer, which also draws the arguments in order, into a recursive-descent parser that
 * throws at the first error; the public entry point turns the throw into an Error. Constant right
 * operands are prepared during parsing and only read afterwards, while other right operands are
 * prepared again for each evaluation. Evaluation hands a small context of object, variables and
 * subquery bindings down the tree. A single classification of values decides what counts as nil,
 * equal or ordered.
 */
#include "Platform/Store/Predicate.h"

#include "Platform/Base/Format.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Object.h"
#include "Platform/Store/TextFolding.h"

#include <QDateTime>
#include <QObject>
#include <QRegularExpression>
#include <QSequentialIterable>
#include <QSet>
#include <QTimeZone>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

namespace Platform {

// Constant operands of a comparison, prepared once: strings folded with the
// comparison's options, IN lists indexed, LIKE patterns folded, MATCHES
// expressions compiled. Built at parse time for constants and at evaluation
// time for operands that come from the object.
struct PredicatePreparedOperand {
    // Kept unfolded: equality and ordering fall back on it when no options are set or the two
    // sides are not both strings.
    QVariant value;
    int valueClass = 0;
    QString folded; // strings: the value folded with the options (or itself without options)
    // Lets a comparison with ASCII text skip folding the other side, since Qt's own
    // case-insensitive functions then give the same answer.
    bool foldedAscii = false;
    QVariantList list; // lists
    // Set by the list conversion itself, so it is the flag to test before reading list; valueClass
    // alone only says that the value looked like a list.
    bool isList = false;
    // An index of a constant IN list.
    bool indexed = false;
    // Makes nil IN {1, nil} true; nil has no entry in the sets below.
    bool hasNull = false;
    // Addresses, because objects are equal here only when they are the same object. They are
    // compared and never dereferenced through this set.
    QSet<const void*> objects;
    // Folded with the comparison's options, so a value to look up has to be folded the same way
    // first.
    QSet<QString> strings;
    // Numbers of any type that equal a 64-bit integer: 1, 1.0 and true all become the key 1.
    QSet<qint64> integers;
    // Elements that fit none of the sets, such as 2.5, dates or nested lists; these are compared
    // one by one.
    QVariantList others;
    // Stays empty when the right operand is not a string, which makes MATCHES false.
    std::optional<QRegularExpression> regex; // MATCHES
};

namespace PredicateDetail {

// ---------------------------------------------------------------- values

enum ValueClass { NullClass, NumberClass, StringClass, DateClass, ObjectClass, ListClass, BytesClass, OtherClass };

// Bool is among the numbers, so true equals 1 and is ordered against other numbers. The character
// types count by their numeric value.
bool isNumberTypeImpl(int id)
{
    switch (id) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Reads the string in place without a copy. The variant must hold exactly a QString, which callers
// establish through classify; the reference lives only as long as the variant.
inline const QString& stringOf(const QVariant& v) { return *static_cast<const QString*>(v.constData()); }

// Sorts a value into the class that drives every comparison here. Null strings, invalid dates,
// null byte arrays and null object pointers all count as nil, like an invalid variant; an empty
// but non-null string stays a string. The order of the tests matters: exact types come first and
// the broad conversion test last.
ValueClass classify(const QVariant& v)
{
    if (!v.isValid()) return NullClass;
    const QMetaType type = v.metaType();
    const int id = type.id();
    if (id == QMetaType::QString) return stringOf(v).isNull() ? NullClass : StringClass;
    if (isNumberTypeImpl(id)) return NumberClass;
    if (id == QMetaType::QDateTime) return static_cast<const QDateTime*>(v.constData())->isValid() ? DateClass : NullClass;
    if (type == QMetaType::fromType<ObjectRef>())
        return static_cast<const ObjectRef*>(v.constData())->get() ? ObjectClass : NullClass;
    // The flag covers pointers to QObject subclasses too. Qt requires QObject to be the first base
    // of such a class, so the stored pointer can be read as a QObject pointer.
    if (type.flags() & QMetaType::PointerToQObject)
        return *static_cast<QObject* const*>(v.constData()) ? ObjectClass : NullClass;
    if (id == QMetaType::QVariantList || id == QMetaType::QStringList) return ListClass;
    if (id == QMetaType::QByteArray) return static_cast<const QByteArray*>(v.constData())->isNull() ? NullClass : BytesClass;
    if (id == QMetaType::Nullptr) return NullClass;
    if (id == QMetaType::QVariantMap || id == QMetaType::QVariantHash) return OtherClass;
    // Catches other sequential containers that Qt can turn into a list. Maps are taken out just
    // above so that they are not judged by this test.
    if (v.canConvert<QVariantList>()) return ListClass;
    return OtherClass;
}

// The address that stands for an object in equality tests and in the IN index; null for values
// that are not objects.
const void* objectIdentity(const QVariant& v)
{
    const QMetaType type = v.metaType();
    if (type == QMetaType::fromType<ObjectRef>()) return static_cast<const ObjectRef*>(v.constData())->get();
    if (type.flags() & QMetaType::PointerToQObject) return *static_cast<QObject* const*>(v.constData());
    return nullptr;
}

// One number in the widest type of its kind. Exactly one of i, u and d is meaningful: d when
// integral is false, u when isUnsigned is set, otherwise i. Keeping integers apart avoids the
// rounding a double would bring beyond 2^53.
struct Number {
    bool integral = true;
    bool isUnsigned = false;
    qint64 i = 0;
    quint64 u = 0;
    double d = 0;
};

// Widens a value already classified as a number. Anything that is neither floating nor 64-bit
// unsigned goes through qint64, including booleans, which become 0 or 1.
Number numberOf(const QVariant& v)
{
    Number n;
    switch (v.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
        n.integral = false;
        n.d = v.toDouble();
        break;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        n.isUnsigned = true;
        n.u = v.toULongLong();
        break;
    default:
        n.i = v.toLongLong();
        break;
    }
    return n;
}

// Used when at least one side of a comparison is floating, and for sums. How exactly large 64-bit
// integers survive depends on the platform's long double.
long double asLongDouble(const Number& n)
{
    if (!n.integral) return n.d;
    return n.isUnsigned ? static_cast<long double>(n.u) : static_cast<long double>(n.i);
}

// <0, 0, >0; false in *ok for NaN.
int compareNumbers(const Number& a, const Number& b, bool* ok)
{
    *ok = true;
    // Integers are compared without any floating conversion, so neighbouring values near the
    // 64-bit limits stay distinct.
    if (a.integral && b.integral) {
        if (!a.isUnsigned && !b.isUnsigned) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
        if (a.isUnsigned && b.isUnsigned) return a.u < b.u ? -1 : (a.u > b.u ? 1 : 0);
        // The sign has to be checked before the cast. With 5 unsigned against -1, the test answers
        // 1 at once; casting -1 would give 18446744073709551615 and make 5 look smaller.
        if (a.isUnsigned) return b.i < 0 ? 1 : (a.u < quint64(b.i) ? -1 : (a.u > quint64(b.i) ? 1 : 0));
        return a.i < 0 ? -1 : (quint64(a.i) < b.u ? -1 : (quint64(a.i) > b.u ? 1 : 0));
    }
    const long double x = asLongDouble(a);
    const long double y = asLongDouble(b);
    // NaN has no order, so the result is 0 with ok false. Callers must look at ok before they read
    // 0 as equal.
    if (std::isnan(x) || std::isnan(y)) {
        *ok = false;
        return 0;
    }
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The integer a number equals, when it equals one (for IN indexes).
bool integerKey(const Number& n, qint64* key)
{
    if (n.integral) {
        // Unsigned values above the signed maximum have no key; casting them would produce a
        // negative one that could collide with a real negative number.
        if (n.isUnsigned && n.u > quint64(std::numeric_limits<qint64>::max())) return false;
        *key = n.isUnsigned ? qint64(n.u) : n.i;
        return true;
    }
    // The negated test also rejects NaN, for which the comparison is false. The bound 9.0e18 lies
    // below 2^63, about 9.22e18, so the cast that follows cannot overflow. For example 3.0 gives
    // key 3, while 3.5 fails because truncation changes it.
    if (!(std::abs(n.d) < 9.0e18) || std::trunc(n.d) != n.d) return false;
    *key = qint64(n.d);
    return true;
}

// Orders two strings and reduces Qt's result to -1, 0 or 1 when no options are set; with options
// the folding comparison decides.
inline int textOrder(const QString& a, const QString& b, unsigned options)
{
    if (options) return compareFolded(a, b, options);
    const int c = QStringView(a).compare(QStringView(b));
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QVariantList listOf(const QVariant& value, bool* ok)
{
    return listFromVariant(value, ok);
}

// Equality across all value classes. Values of different classes are never equal, so 1 and "1"
// differ, and no conversion is tried. Nil equals only nil, whatever type the nil value was stored
// as.
bool valuesEqual(const QVariant& a, const QVariant& b, unsigned options)
{
    const ValueClass ca = classify(a);
    const ValueClass cb = classify(b);
    // Tested before the classes are compared further, because a null string and an invalid variant
    // both arrive here as nil and must be equal.
    if (ca == NullClass || cb == NullClass) return ca == cb;
    if (ca == ObjectClass || cb == ObjectClass) return ca == cb && objectIdentity(a) == objectIdentity(b);
    if (ca != cb) return false;
    switch (ca) {
    case StringClass: {
        const QString& x = stringOf(a);
        const QString& y = stringOf(b);
        return options ? compareFolded(x, y, options) == 0 : x == y;
    }
    case NumberClass: {
        bool ok = false;
        // ok has to be part of the answer: a NaN on either side compares as 0 and would otherwise
        // pass for equal.
        return compareNumbers(numberOf(a), numberOf(b), &ok) == 0 && ok;
    }
    case DateClass:
        // Compares instants, so 12:00 UTC equals 13:00 at an offset of one hour.
        return a.toDateTime().toMSecsSinceEpoch() == b.toDateTime().toMSecsSinceEpoch();
    case ListClass: {
        bool okA = false;
        bool okB = false;
        const QVariantList x = listOf(a, &okA);
        const QVariantList y = listOf(b, &okB);
        // Lists are equal element by element and in order: {1, 2} equals {1.0, 2.0} but not {2,
        // 1}. Checking the sizes first keeps the index in range for both lists.
        if (x.size() != y.size()) return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!valuesEqual(x[i], y[i], options)) return false;
        return true;
    }
    default:
        return a == b;
    }
}

// Orders two values of the same class and reports through ok whether an order exists. Differing
// classes, nil, objects, lists and byte arrays have none, so even nil against nil leaves ok false.
int orderValues(const QVariant& a, const QVariant& b, unsigned options, bool* ok)
{
    *ok = false;
    const ValueClass ca = classify(a);
    const ValueClass cb = classify(b);
    if (ca != cb) return 0;
    switch (ca) {
    case StringClass:
        *ok = true;
        return textOrder(stringOf(a), stringOf(b), options);
    case NumberClass:
        return compareNumbers(numberOf(a), numberOf(b), ok);
    case DateClass: {
        *ok = true;
        const qint64 x = a.toDateTime().toMSecsSinceEpoch();
        const qint64 y = b.toDateTime().toMSecsSinceEpoch();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Left to Qt, and only for identical types, so that no conversion between types slips in. An
    // unordered result keeps ok false.
    case OtherClass: {
        if (a.metaType() != b.metaType()) return 0;
        const QPartialOrdering order = QVariant::compare(a, b);
        if (order == QPartialOrdering::Less) { *ok = true; return -1; }
        if (order == QPartialOrdering::Greater) { *ok = true; return 1; }
        if (order == QPartialOrdering::Equivalent) { *ok = true; return 0; }
        return 0;
    }
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- LIKE and MATCHES

inline qsizetype nextCodePoint(QStringView t, qsizetype i)
{
    // Steps over a surrogate pair as one unit; a lone surrogate counts by itself. The index must
    // be inside the text.
    if (t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate()) return i + 2;
    return i + 1;
}

// Reads the full code point first, since combining marks outside the basic plane are stored as
// surrogate pairs and neither half alone has their category.
inline bool isNonSpacingMarkAt(QStringView t, qsizetype i)
{
    char32_t cp = t[i].unicode();
    if (t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate())
        cp = QChar::surrogateToUcs4(t[i], t[i + 1]);
    return QChar::category(cp) == QChar::Mark_NonSpacing;
}

// One character for '?': a code point and the combining marks after it.
qsizetype likeCharacterEnd(QStringView t, qsizetype i)
{
    // An "e" followed by a combining acute accent is two code units but is consumed by a single
    // question mark.
    i = nextCodePoint(t, i);
    while (i < t.size() && isNonSpacingMarkAt(t, i)) i = nextCodePoint(t, i);
    return i;
}

// Matches the whole text against a pattern with * for any run, ? for one character and a backslash
// to escape. Only the last star is remembered, which is enough because an earlier star never needs
// to give way once a later one is reached. For "abcbd" against "a*bd", the star first takes
// nothing, fails at c, then grows to "bc" and the rest "bd" matches. No folding happens here;
// callers fold both sides beforehand.
bool likeMatch(QStringView t, QStringView p)
{
    qsizetype ti = 0;
    qsizetype pi = 0;
    qsizetype starPattern = -1;
    qsizetype starText = 0;
    while (ti < t.size()) {
        if (pi < p.size()) {
            const QChar pc = p[pi];
            if (pc == u'*') {
                // Remembers where the pattern resumes after the star and where the text stood. The
                // star starts out empty and takes text only after a mismatch.
                starPattern = ++pi;
                starText = ti;
                continue;
            }
            if (pc == u'?') {
                ti = likeCharacterEnd(t, ti);
                ++pi;
                continue;
            }
            QChar literal = pc;
            qsizetype width = 1;
            // An escaped character stands for itself, so \* matches an asterisk. A backslash at
            // the very end of the pattern has nothing to escape and is matched literally.
            if (pc == u'\\' && pi + 1 < p.size()) {
                literal = p[pi + 1];
                width = 2;
            }
            if (t[ti] == literal) {
                ++ti;
                pi += width;
                continue;
            }
        }
        // Without an earlier star there is no other way to line up the text, so the mismatch is
        // final.
        if (starPattern < 0) return false;
        // Let the last star take one more code point and try again from there.
        starText = nextCodePoint(t, starText);
        // Rewinds both positions to the retry point. starText moves forward on each retry, so the
        // loop ends at the latest when the star has taken all the text.
        ti = starText;
        pi = starPattern;
    }
    while (pi < p.size() && p[pi] == u'*') ++pi;
    // The text is used up here, and stars left in the pattern were skipped as empty. Any other
    // remainder means the pattern wanted more text.
    return pi == p.size();
}

// Builds an expression that must cover the whole text: "b+" matches "bb" but not "abb". The same
// options must be given to matchesRegex, since diacritics are folded on both sides.
QRegularExpression compileMatches(const QString& pattern, unsigned options)
{
    QRegularExpression::PatternOptions flags = QRegularExpression::UseUnicodePropertiesOption
                                               | QRegularExpression::DontCaptureOption;
    // Case is left to the regex engine instead of being folded into the pattern, where lowercasing
    // \S would turn it into \s and reverse its meaning.
    if (options & FoldCase) flags |= QRegularExpression::CaseInsensitiveOption;
    const QString source = (options & FoldDiacritics) ? foldString(pattern, FoldDiacritics) : pattern;
    return QRegularExpression(QRegularExpression::anchoredPattern(source), flags);
}

bool matchesRegex(const QRegularExpression& re, const QString& text, unsigned options)
{
    // An invalid expression matches nothing. This covers patterns that come from the object, whose
    // errors surface only at evaluation.
    if (!re.isValid()) return false;
    return re.match((options & FoldDiacritics) ? foldString(text, FoldDiacritics) : text).hasMatch();
}

// ---------------------------------------------------------------- preparing operands

// Prepares the right operand of op. Answers false with a reason for constants
// that can never work (parse errors); evaluation treats such operands as false.
bool prepareOperand(PredicatePreparedOperand& p, const QVariant& value, PredicateOperator op, unsigned options,
                    bool index, QString* reason)
{
    p.value = value;
    const ValueClass cls = classify(value);
    p.valueClass = cls;
    if (cls == StringClass) {
        // LIKE uses this as its pattern and the other text operators as their needle, so the left
        // side only needs folding with the same options.
        p.folded = options ? foldString(stringOf(value), options) : stringOf(value);
        p.foldedAscii = isAsciiText(p.folded);
    } else if (cls == ListClass) {
        p.list = listOf(value, &p.isList);
    }
    switch (op) {
    case PredicateOperator::Between:
        // Checked again in compareOne, because an operand computed at evaluation gets there even
        // when this check fails.
        if (!p.isList || p.list.size() != 2) {
            if (reason) *reason = QStringLiteral("BETWEEN needs a pair {lower, upper} on its right side");
            return false;
        }
        break;
    case PredicateOperator::In:
        // Nil is let through so that a constant nil parses; the comparison then finds neither list
        // nor string and is false.
        if (cls != ListClass && cls != StringClass && cls != NullClass) {
            if (reason) *reason = QStringLiteral("IN needs a collection or a string on its right side");
            return false;
        }
        // The index is asked for only with constants, where its cost is paid once for many
        // evaluations. An operand computed per object is scanned instead.
        if (index && p.isList) {
            p.indexed = true;
            for (const QVariant& e : std::as_const(p.list)) {
                switch (classify(e)) {
                case NullClass:
                    p.hasNull = true;
                    break;
                case ObjectClass:
                    p.objects.insert(objectIdentity(e));
                    break;
                case StringClass:
                    p.strings.insert(options ? foldString(stringOf(e), options) : stringOf(e));
                    break;
                case NumberClass: {
                    qint64 key = 0;
                    // Numbers without an integer key, such as 2.5, go to others and are compared
                    // by value.
                    if (integerKey(numberOf(e), &key))
                        p.integers.insert(key);
                    else
                        p.others.append(e);
                    break;
                }
                default:
                    p.others.append(e);
                    break;
                }
            }
        }
        break;
    case PredicateOperator::Matches:
        if (cls == StringClass) {
            p.regex = compileMatches(stringOf(value), options);
            // For a constant pattern the reason ends up in the parse error. At evaluation no
            // reason is wanted and matchesRegex answers false for the invalid expression.
            if (!p.regex->isValid()) {
                if (reason) *reason = QStringLiteral("Invalid regular expression (%1)").arg(p.regex->errorString());
                return false;
            }
        }
        break;
    default:
        break;
    }
    return true;
}

// Looks a value up in a prepared IN list. Nil, objects, strings and numbers with an integer key
// are settled by one lookup, with strings folded as the index was. What remains is compared with
// the elements in others: for 2.5 IN {1, 2.5}, integerKey fails and the scan finds 2.5.
bool inIndex(const PredicatePreparedOperand& p, const QVariant& v, unsigned options)
{
    switch (classify(v)) {
    case NullClass:
        return p.hasNull;
    case ObjectClass:
        return p.objects.contains(objectIdentity(v));
    case StringClass:
        return p.strings.contains(options ? foldString(stringOf(v), options) : stringOf(v));
    case NumberClass: {
        const Number n = numberOf(v);
        qint64 key = 0;
        if (integerKey(n, &key)) return p.integers.contains(key);
        break;
    }
    default:
        break;
    }
    for (const QVariant& e : p.others)
        if (valuesEqual(v, e, options)) return true;
    return false;
}

// ---------------------------------------------------------------- comparing

enum class TextSearch { Contains, BeginsWith, EndsWith };

inline bool searchText(const QString& hay, const QString& needle, Qt::CaseSensitivity cs, TextSearch how)
{
    switch (how) {
    case TextSearch::Contains:
        return hay.contains(needle, cs);
    case TextSearch::BeginsWith:
        return hay.startsWith(needle, cs);
    case TextSearch::EndsWith:
        return hay.endsWith(needle, cs);
    }
    return false;
}

// hay (unfolded) against a needle already folded with options.
bool textSearch(const QString& hay, const PredicatePreparedOperand& needle, unsigned options, TextSearch how)
{
    // An empty needle finds nothing. Qt's own functions would answer true, which would make
    // CONTAINS "" match every string.
    if (needle.folded.isEmpty()) return false;
    if (!options) return searchText(hay, needle.folded, Qt::CaseSensitive, how);
    // ASCII against ASCII: Qt's case-insensitive search is exactly the fold.
    if (needle.foldedAscii && isAsciiText(hay))
        return searchText(hay, needle.folded, (options & FoldCase) ? Qt::CaseInsensitive : Qt::CaseSensitive, how);
    return searchText(foldString(hay, options), needle.folded, Qt::CaseSensitive, how);
}

// Equality against a prepared operand, avoiding a second folding of the right side. The shortcut
// needs options and strings on both sides; everything else goes through valuesEqual on the
// unfolded value.
bool equalToPrepared(const QVariant& l, const PredicatePreparedOperand& r, unsigned options)
{
    if (options && r.valueClass == StringClass && classify(l) == StringClass) {
        const QString& s = stringOf(l);
        if (r.foldedAscii && isAsciiText(s))
            return s.compare(r.folded, (options & FoldCase) ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
        return foldString(s, options) == r.folded;
    }
    return valuesEqual(l, r.value, options);
}

// Both sides are already folded when two strings meet, so compareFolded is called with options 0.
// Other values use the general ordering and its ok result.
int orderToPrepared(const QVariant& l, const PredicatePreparedOperand& r, unsigned options, bool* ok)
{
    if (options && r.valueClass == StringClass && classify(l) == StringClass) {
        *ok = true;
        return compareFolded(foldString(stringOf(l), options), r.folded, 0);
    }
    return orderValues(l, r.value, options, ok);
}

// Applies one operator to one left value; ANY and ALL call it once per element. A comparison that
// makes no sense for the classes involved is false and not an error, with the exception of
// inequality, which is then true.
bool compareOne(const PredicateNode& node, const QVariant& l, const PredicatePreparedOperand& r)
{
    const unsigned options = node.options;
    bool ok = false;
    switch (node.op) {
    case PredicateOperator::EqualTo:
        return equalToPrepared(l, r, options);
    case PredicateOperator::NotEqualTo:
        // A plain negation of equality: nil != 1 and "1" != 1 are both true.
        return !equalToPrepared(l, r, options);
    case PredicateOperator::LessThan: {
        const int c = orderToPrepared(l, r, options, &ok);
        // Needs ok as well as the sign, so nil < 5 is false, and so is nil >= 5. Negating one
        // ordering operator is therefore not the same as using its opposite.
        return ok && c < 0;
    }
    case PredicateOperator::LessThanOrEqualTo: {
        const int c = orderToPrepared(l, r, options, &ok);
        return ok && c <= 0;
    }
    case PredicateOperator::GreaterThan: {
        const int c = orderToPrepared(l, r, options, &ok);
        return ok && c > 0;
    }
    case PredicateOperator::GreaterThanOrEqualTo: {
        const int c = orderToPrepared(l, r, options, &ok);
        return ok && c >= 0;
    }
    case PredicateOperator::Between: {
        // Repeats the check from prepareOperand, whose failure is ignored for operands computed at
        // evaluation; without it the two element accesses below could run past the list.
        if (!r.isList || r.list.size() != 2) return false;
        bool okLow = false;
        bool okHigh = false;
        const int low = orderValues(l, r.list[0], options, &okLow);
        if (!okLow || low < 0) return false;
        const int high = orderValues(l, r.list[1], options, &okHigh);
        // Both bounds are included. For {1, 5}, the value 5 gives low 1 and high 0 and passes,
        // while 6 gives high 1 and fails. Reversed bounds such as {5, 1} match nothing.
        return okHigh && high <= 0;
    }
    case PredicateOperator::In: {
        if (r.isList) {
            if (r.indexed) return inIndex(r, l, options);
            for (const QVariant& e : r.list)
                if (valuesEqual(l, e, options)) return true;
            return false;
        }
        // With a string on the right, IN is a substring test: "b" IN "abc" is true. An empty left
        // string is in nothing, in line with CONTAINS.
        if (r.valueClass == StringClass && classify(l) == StringClass) {
            const QString needle = options ? foldString(stringOf(l), options) : stringOf(l);
            return !needle.isEmpty() && r.folded.contains(needle);
        }
        return false;
    }
    case PredicateOperator::Contains: {
        const ValueClass lc = classify(l);
        if (lc == StringClass) return r.valueClass == StringClass && textSearch(stringOf(l), r, options, TextSearch::Contains);
        // On a list, CONTAINS looks for an equal element and not for a part of one: {"abc"}
        // CONTAINS "b" is false.
        if (lc == ListClass) {
            bool isList = false;
            const QVariantList list = listOf(l, &isList);
            for (const QVariant& e : list)
                if (equalToPrepared(e, r, options)) return true;
        }
        return false;
    }
    case PredicateOperator::BeginsWith:
        return r.valueClass == StringClass && classify(l) == StringClass
               && textSearch(stringOf(l), r, options, TextSearch::BeginsWith);
    case PredicateOperator::EndsWith:
        return r.valueClass == StringClass && classify(l) == StringClass
               && textSearch(stringOf(l), r, options, TextSearch::EndsWith);
    case PredicateOperator::Like:
        if (r.valueClass != StringClass || classify(l) != StringClass) return false;
        // Both sides carry the same folding; the pattern was folded when the operand was prepared.
        return likeMatch(options ? foldString(stringOf(l), options) : stringOf(l), r.folded);
    case PredicateOperator::Matches:
        // regex is missing when the right operand is not a string, so the test has to come before
        // the dereference.
        if (!r.regex || classify(l) != StringClass) return false;
        return matchesRegex(*r.regex, stringOf(l), options);
    }
    return false;
}

// ---------------------------------------------------------------- evaluating

struct Binding {
    // One subquery variable in a chain from the innermost subquery outwards. The nodes live on the
    // stack of evaluateExpression and only borrow the name and value, so a chain must not be kept
    // after the evaluation returns.
    const QString* name;
    const QVariant* value;
    const Binding* next;
};

// What an evaluation reads from. object is the value itself and kvc its key-value view where it
// has one; either may be null. A subquery creates its own context for each element but passes on
// variables and the chain of bindings. Nothing here is owned.
struct Context {
    const QVariant* object = nullptr;
    const KeyValueCoding* kvc = nullptr;
    const QVariantMap* variables = nullptr;
    const Binding* bindings = nullptr;
};

// The value of SELF. The original variant is preferred; when evaluation began from a bare
// key-value object, a variant is built around it, or an invalid one is returned when that cannot
// be done.
QVariant selfValue(const Context& ctx)
{
    if (ctx.object) return *ctx.object;
    if (!ctx.kvc) return QVariant();
    if (const QObject* qobject = dynamic_cast<const QObject*>(ctx.kvc))
        return QVariant::fromValue(const_cast<QObject*>(qobject));
    // An object nobody holds yet must not be wrapped: the temporary Ref would delete it.
    if (const Object* object = dynamic_cast<const Object*>(ctx.kvc); object && object->retainCount() > 0)
        return QVariant::fromValue(ObjectRef(const_cast<Object*>(object)));
    return QVariant();
}

QVariant valueForPath(const QVariant& base, QStringView path);

// Applies an operator such as @sum to a list. rest is the path after the operator: in "@sum.price"
// each element's price is read first and then added up. Unknown operators give nil.
QVariant collectionOperator(const QVariantList& list, QStringView op, QStringView rest)
{
    // Answered before any element is read, since the count does not depend on the rest of the
    // path.
    if (op == u"@count") return qint64(list.size());
    QVariantList values;
    values.reserve(list.size());
    for (const QVariant& e : list) values.append(rest.isEmpty() ? e : valueForPath(e, rest));
    if (op == u"@sum" || op == u"@avg") {
        double sum = 0;
        bool integers = true;
        for (const QVariant& v : std::as_const(values)) {
            // Values that are not numbers, nil among them, add nothing to the sum.
            if (classify(v) != NumberClass) continue;
            const Number n = numberOf(v);
            if (!n.integral) integers = false;
            sum += double(asLongDouble(n));
        }
        // Stays an integer as long as every number was one: {1, 2} gives 3, and {1, 2.5} gives the
        // double 3.5. An empty list sums to the integer 0.
        if (op == u"@sum") return integers ? QVariant(qint64(sum)) : QVariant(sum);
        // An empty list has no average and gives nil, which also avoids dividing by zero.
        return values.isEmpty() ? QVariant() : QVariant(sum / double(values.size()));
    }
    if (op == u"@min" || op == u"@max") {
        QVariant best;
        for (const QVariant& v : std::as_const(values)) {
            // Nil is skipped, so it can never become the minimum; a list with nothing but nil
            // yields nil.
            if (classify(v) == NullClass) continue;
            if (!best.isValid()) {
                best = v;
                continue;
            }
            bool ok = false;
            const int c = orderValues(v, best, 0, &ok);
            // Strict comparisons keep the first of equal values. A value that cannot be ordered
            // against the current best is passed over.
            if (ok && ((op == u"@min" && c < 0) || (op == u"@max" && c > 0))) best = v;
        }
        return best;
    }
    return QVariant();
}

// A key path read from any value: objects through key-value coding, maps by
// key, lists element by element (operators over the whole list).
QVariant valueForPath(const QVariant& base, QStringView path)
{
    // Ends the recursion: once all keys are consumed, the value reached is the result.
    if (path.isEmpty()) return base;
    // An object receives the whole remaining path at once and resolves the later keys itself; the
    // splitting below is for plain values.
    if (KeyValueCoding* object = kvcFromVariant(base)) return object->valueForKeyPath(path.toString());
    const qsizetype dot = path.indexOf(u'.');
    const QStringView key = dot < 0 ? path : path.left(dot);
    const QStringView rest = dot < 0 ? QStringView() : path.mid(dot + 1);
    bool isList = false;
    const QVariantList list = listOf(base, &isList);
    // Operators are tested before the mapping over elements, because they need the list as a
    // whole. On anything that is not a list they give nil.
    if (key.startsWith(u'@')) return isList ? collectionOperator(list, key, rest) : QVariant();
    if (isList) {
        QVariantList mapped;
        mapped.reserve(list.size());
        // Each element gets the full path, not just its first key, so the result has one entry per
        // element and may contain nested lists. flattenInto levels those for ANY and ALL.
        for (const QVariant& e : list) mapped.append(valueForPath(e, path));
        return mapped;
    }
    if (base.metaType().id() == QMetaType::QVariantMap)
        return valueForPath(static_cast<const QVariantMap*>(base.constData())->value(key.toString()), rest);
    return QVariant();
}

bool evaluateNode(const PredicateNode& node, const Context& ctx);

// Computes the value of an expression in the given context. Paths that lead nowhere and unknown
// variables give nil and not an error, so a comparison on them is decided by the nil rules.
QVariant evaluateExpression(const PredicateExpression& e, const Context& ctx)
{
    switch (e.kind) {
    case PredicateExpression::Constant:
        return e.constant;
    case PredicateExpression::KeyPath:
        // The key-value view goes first. Without one, as for a map or a number, the path is walked
        // through the plain value.
        if (ctx.kvc) return ctx.kvc->valueForKeyPath(e.keyPath);
        return ctx.object ? valueForPath(*ctx.object, e.keyPath) : QVariant();
    case PredicateExpression::Self:
        return selfValue(ctx);
    case PredicateExpression::Variable: {
        // Searched from the innermost binding, so a nested subquery that reuses a name hides the
        // outer one, and subquery variables hide the caller's variables.
        for (const Binding* b = ctx.bindings; b; b = b->next)
            if (*b->name == e.variable) return valueForPath(*b->value, e.keyPath);
        if (ctx.variables) {
            auto it = ctx.variables->constFind(e.variable);
            if (it != ctx.variables->constEnd()) return valueForPath(*it, e.keyPath);
        }
        return QVariant();
    }
    case PredicateExpression::Aggregate: {
        QVariantList values;
        values.reserve(e.elements.size());
        // Only aggregates with at least one non-constant element get here; the parser has already
        // turned fully constant ones into a constant list.
        for (const auto& element : e.elements) values.append(evaluateExpression(*element, ctx));
        return values;
    }
    case PredicateExpression::Subquery: {
        bool isList = false;
        // Held in a local for the whole loop, because the bindings and inner contexts point
        // straight at its elements.
        const QVariantList collection = listOf(evaluateExpression(*e.collection, ctx), &isList);
        QVariantList kept;
        for (const QVariant& element : collection) {
            Binding binding{&e.variable, &element, ctx.bindings};
            Context inner;
            // Inside the subquery, SELF and bare key paths refer to the element. Outer subquery
            // variables stay reachable through the chain of bindings.
            inner.object = &element;
            inner.kvc = kvcFromVariant(element);
            inner.variables = ctx.variables;
            inner.bindings = &binding;
            if (evaluateNode(*e.predicate, inner)) kept.append(element);
        }
        // The trailing path applies to the filtered list, which is how SUBQUERY(...).@count yields
        // the number of elements kept.
        return valueForPath(QVariant(kept), e.keyPath);
    }
    }
    return QVariant();
}

// The elements ANY and ALL range over: nested lists (paths through two to-many
// relationships) are flattened; a single value counts as a list of one.
void flattenInto(const QVariant& value, QVariantList& out, int depth)
{
    const ValueClass cls = classify(value);
    // Nil adds no element, so a nil left side behaves like an empty list under ANY and ALL.
    if (cls == NullClass) return;
    // The depth limit bounds the recursion. A list nested 16 levels down is added as a single
    // value and not opened.
    if (cls == ListClass && depth < 16) {
        bool isList = false;
        const QVariantList list = listOf(value, &isList);
        for (const QVariant& e : list) flattenInto(e, out, depth + 1);
        return;
    }
    out.append(value);
}

// Evaluates one comparison, using the operand prepared by the parser where there is one. The left
// side is computed once, and ANY or ALL then test its elements against the same prepared right
// side.
bool evaluateComparison(const PredicateNode& node, const Context& ctx)
{
    const QVariant l = evaluateExpression(*node.left, ctx);
    const PredicatePreparedOperand* r = node.preparedRight.get();
    // Declared outside the branch because r may point at it until the function returns.
    PredicatePreparedOperand dynamic;
    if (!r) {
        // The returned flag is ignored on purpose: compareOne checks the shape of the operand
        // again and answers false for one that does not fit.
        prepareOperand(dynamic, evaluateExpression(*node.right, ctx), node.op, node.options, false, nullptr);
        r = &dynamic;
    }
    if (node.modifier == PredicateModifier::Direct) return compareOne(node, l, *r);
    QVariantList elements;
    flattenInto(l, elements, 0);
    const bool any = node.modifier == PredicateModifier::Any;
    for (const QVariant& e : std::as_const(elements)) {
        // One test serves both modifiers: ANY stops at the first true, ALL at the first false. For
        // ALL > 4 over {3, 5}, the 3 gives false, which equals any, so false is returned.
        if (compareOne(node, e, *r) == any) return any;
    }
    // Reached when nothing settled the matter earlier. With no elements at all, ANY is false and
    // ALL is true.
    return !any;
}

// Walks the tree from left to right and stops as soon as the result is known, so later
// subpredicates may not be evaluated. An empty AND is true and an empty OR is false.
bool evaluateNode(const PredicateNode& node, const Context& ctx)
{
    switch (node.kind) {
    case PredicateNode::True:
        return true;
    case PredicateNode::False:
        return false;
    case PredicateNode::And:
        for (const auto& sub : node.subpredicates)
            if (!evaluateNode(*sub, ctx)) return false;
        return true;
    case PredicateNode::Or:
        for (const auto& sub : node.subpredicates)
            if (evaluateNode(*sub, ctx)) return true;
        return false;
    case PredicateNode::Not:
        return !node.subpredicates.isEmpty() && !evaluateNode(*node.subpredicates.first(), ctx);
    case PredicateNode::Comparison:
        return evaluateComparison(node, ctx);
    }
    return false;
}

// ---------------------------------------------------------------- parsing

constexpr int maximumNesting = 200;

const QSet<QString>& reservedWords()
{
    // Upper case only, because isReservedWord converts its argument before the lookup. Some of
    // these words, such as FIRST and SIZE, have no meaning in the parser; reserving them makes it
    // reject them as bare keys, so a key of that name has to be written #size.
    static const QSet<QString> words{
        QStringLiteral("AND"),        QStringLiteral("OR"),         QStringLiteral("NOT"),
        QStringLiteral("IN"),         QStringLiteral("BETWEEN"),    QStringLiteral("CONTAINS"),
        QStringLiteral("BEGINSWITH"), QStringLiteral("ENDSWITH"),   QStringLiteral("LIKE"),
        QStringLiteral("MATCHES"),    QStringLiteral("ANY"),        QStringLiteral("SOME"),
        QStringLiteral("ALL"),        QStringLiteral("NONE"),       QStringLiteral("NULL"),
        QStringLiteral("NIL"),        QStringLiteral("SELF"),       QStringLiteral("TRUE"),
        QStringLiteral("FALSE"),      QStringLiteral("YES"),        QStringLiteral("NO"),
        QStringLiteral("TRUEPREDICATE"), QStringLiteral("FALSEPREDICATE"), QStringLiteral("SUBQUERY"),
        QStringLiteral("FIRST"),      QStringLiteral("LAST"),       QStringLiteral("SIZE"),
        QStringLiteral("ANYKEY"),     QStringLiteral("CAST"),       QStringLiteral("FETCH"),
        QStringLiteral("FUNCTION"),
    };
    return words;
}

bool isReservedWord(const QString& word) { return reservedWords().contains(word.toUpper()); }

// Thrown by the lexer and parser and caught in predicateWithFormat. position is an index into the
// format in UTF-16 code units, counted from 0.
struct ParseFailure {
    qsizetype position;
    QString reason;
};

// One unit of the format. Which of text and value is filled depends on the type, and position is
// where the token starts, for error messages.
struct Token {
    enum Type {
        End,
        LParen,
        RParen,
        LBrace,
        RBrace,
        LBracket,
        RBracket,
        Comma,
        Dot,
        Operator,     // text: == != < <= > >= && || !
        Identifier,   // text; escaped when written with '#'
        AtIdentifier, // text: "@count"
        Variable,     // text: the name
        Literal,      // value: a number or a quoted string
        Argument,     // value: a %@ (or %d, %f, %s) argument
        KeyPathArgument, // text: a %K argument
    };
    Type type = End;
    QString text;
    QVariant value;
    qsizetype position = 0;
    // Keeps a key written as #and from being taken for the keyword AND.
    bool escaped = false;
};

inline bool isIdentifierStart(QChar c) { return c.isLetter() || c == u'_'; }
inline bool isIdentifierPart(QChar c) { return c.isLetterOrNumber() || c == u'_'; }

// Splits a format into tokens on demand. Arguments are drawn as their specifiers are read, so each
// token must be read exactly once and in order. The format and the argument list are held by
// reference and must outlive the lexer.
class Lexer {
public:
    Lexer(const QString& format, const QVariantList& arguments) : s_(format), arguments_(arguments) {}

    // Returns the next token, or End once the text is used up; calling it again then gives End
    // again.
    Token next()
    {
        while (i_ < s_.size() && s_[i_].isSpace()) ++i_;
        Token t;
        t.position = i_;
        if (i_ >= s_.size()) return t;
        const QChar c = s_[i_];
        auto single = [&](Token::Type type) {
            ++i_;
            t.type = type;
            return t;
        };
        auto op = [&](const char* text, int width) {
            i_ += width;
            t.type = Token::Operator;
            // Alternative spellings are reduced to one text per operator, so the parser only has
            // to know "==", "<=", ">=" and "!=".
            t.text = QLatin1String(text);
            return t;
        };
        // A null character at the end of the text, so the two-character tests below fail without a
        // bounds check of their own.
        const QChar n = i_ + 1 < s_.size() ? s_[i_ + 1] : QChar();
        switch (c.unicode()) {
        case u'(': return single(Token::LParen);
        case u')': return single(Token::RParen);
        case u'{': return single(Token::LBrace);
        case u'}': return single(Token::RBrace);
        case u'[': return single(Token::LBracket);
        case u']': return single(Token::RBracket);
        case u',': return single(Token::Comma);
        case u'.': return single(Token::Dot);
        case u'=':
            if (n == u'=') return op("==", 2);
            if (n == u'<') return op("<=", 2);
            if (n == u'>') return op(">=", 2);
            return op("==", 1);
        case u'!':
            if (n == u'=') return op("!=", 2);
            return op("!", 1);
        case u'<':
            if (n == u'=') return op("<=", 2);
            if (n == u'>') return op("!=", 2);
            return op("<", 1);
        case u'>':
            if (n == u'=') return op(">=", 2);
            return op(">", 1);
        case u'&':
            // A single & or | is no operator; it falls out of the switch and ends in the
            // unexpected-character error.
            if (n == u'&') return op("&&", 2);
            break;
        case u'|':
            if (n == u'|') return op("||", 2);
            break;
        case u'\'':
        case u'"':
            return string(t);
        case u'$':
            ++i_;
            t.type = Token::Variable;
            t.text = identifierText();
            if (t.text.isEmpty()) throw ParseFailure{t.position, QStringLiteral("Expected a variable name after \"$\"")};
            return t;
        case u'#':
            ++i_;
            t.type = Token::Identifier;
            t.escaped = true;
            t.text = identifierText();
            if (t.text.isEmpty()) throw ParseFailure{t.position, QStringLiteral("Expected a key after \"#\"")};
            return t;
        case u'@':
            ++i_;
            t.type = Token::AtIdentifier;
            t.text = QLatin1Char('@') + identifierText();
            if (t.text.size() == 1) throw ParseFailure{t.position, QStringLiteral("Expected an operator name after \"@\"")};
            return t;
        case u'%':
            return argument(t);
        default:
            break;
        }
        // There is no arithmetic, so a minus sign can only begin a number. "-.5" is accepted, but
        // ".5" starts with a Dot token.
        if (c.isDigit() || (c == u'-' && (n.isDigit() || (n == u'.' && i_ + 2 < s_.size() && s_[i_ + 2].isDigit()))))
            return number(t);
        if (isIdentifierStart(c)) {
            t.type = Token::Identifier;
            t.text = identifierText();
            return t;
        }
        throw ParseFailure{t.position, QStringLiteral("Unexpected character \"%1\"").arg(c)};
    }

private:
    // Returns an empty string and does not move when no identifier starts here. The callers for $,
    // # and @ turn that into an error.
    QString identifierText()
    {
        const qsizetype start = i_;
        if (i_ < s_.size() && isIdentifierStart(s_[i_])) {
            ++i_;
            while (i_ < s_.size() && isIdentifierPart(s_[i_])) ++i_;
        }
        return s_.mid(start, i_ - start);
    }

    // Reads a decimal or hexadecimal number, starting at its digit, point or minus sign. Integers
    // become qint64; a fraction or an exponent makes the value a double.
    Token number(Token& t)
    {
        const qsizetype start = i_;
        if (s_[i_] == u'-') ++i_;
        bool isDouble = false;
        if (s_[i_] == u'0' && i_ + 1 < s_.size() && (s_[i_ + 1] == u'x' || s_[i_ + 1] == u'X')) {
            i_ += 2;
            const qsizetype digits = i_;
            while (i_ < s_.size() && isHexDigit(s_[i_])) ++i_;
            // Rejects a bare "0x" and digits that run into letters, such as "0x1G".
            if (i_ == digits || (i_ < s_.size() && isIdentifierPart(s_[i_])))
                throw ParseFailure{start, QStringLiteral("Malformed number")};
            bool ok = false;
            const qint64 magnitude = QStringView(s_).mid(digits, i_ - digits).toLongLong(&ok, 16);
            if (!ok) throw ParseFailure{start, QStringLiteral("Number out of range")};
            t.type = Token::Literal;
            // The sign is applied after conversion, so -0x10 gives -16.
            t.value = s_[start] == u'-' ? -magnitude : magnitude;
            return t;
        }
        while (i_ < s_.size() && s_[i_].isDigit()) ++i_;
        // The point belongs to the number only if a digit follows; otherwise it is left to become
        // a Dot token.
        if (i_ + 1 < s_.size() && s_[i_] == u'.' && s_[i_ + 1].isDigit()) {
            isDouble = true;
            ++i_;
            while (i_ < s_.size() && s_[i_].isDigit()) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == u'e' || s_[i_] == u'E')) {
            // Looks ahead without moving. If no digit follows the e, as in "1e", the letter stays
            // unread and the check below reports a malformed number.
            qsizetype j = i_ + 1;
            if (j < s_.size() && (s_[j] == u'+' || s_[j] == u'-')) ++j;
            if (j < s_.size() && s_[j].isDigit()) {
                isDouble = true;
                i_ = j;
                while (i_ < s_.size() && s_[i_].isDigit()) ++i_;
            }
        }
        if (i_ < s_.size() && isIdentifierPart(s_[i_])) throw ParseFailure{start, QStringLiteral("Malformed number")};
        const QStringView text = QStringView(s_).mid(start, i_ - start);
        t.type = Token::Literal;
        bool ok = false;
        if (!isDouble) {
            const qint64 v = text.toLongLong(&ok);
            if (ok) {
                t.value = v;
                return t;
            }
        }
        // Also reached by integers too large for 64 bits: 9223372036854775808 becomes a double and
        // is not rejected.
        const double d = text.toDouble(&ok);
        if (!ok) throw ParseFailure{start, QStringLiteral("Malformed number")};
        t.value = d;
        return t;
    }

    static bool isHexDigit(QChar c)
    {
        return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    }

    // Reads a quoted string up to the same kind of quote that opened it, resolving escapes. Format
    // specifiers are not expanded inside quotes, so '%@' is the two characters themselves and uses
    // no argument.
    Token string(Token& t)
    {
        const QChar quote = s_[i_++];
        QString out = QStringLiteral(""); // '' is the empty string, not NULL
        while (true) {
            if (i_ >= s_.size()) throw ParseFailure{t.position, QStringLiteral("Unterminated string")};
            const QChar c = s_[i_];
            if (c == quote) {
                ++i_;
                break;
            }
            if (c == u'\\' && i_ + 1 < s_.size()) {
                const QChar e = s_[i_ + 1];
                i_ += 2;
                switch (e.unicode()) {
                case u'n': out.append(u'\n'); break;
                case u't': out.append(u'\t'); break;
                case u'r': out.append(u'\r'); break;
                case u'0': out.append(QChar(0)); break;
                case u'\\': out.append(u'\\'); break;
                case u'\'': out.append(u'\''); break;
                case u'"': out.append(u'"'); break;
                case u'u': {
                    bool ok = false;
                    const uint code = i_ + 4 <= s_.size() ? QStringView(s_).mid(i_, 4).toUInt(&ok, 16) : 0;
                    if (!ok) throw ParseFailure{i_ - 2, QStringLiteral("Malformed \\u escape")};
                    out.append(QChar(char16_t(code)));
                    i_ += 4;
                    break;
                }
                default:
                    // Kept as written, so that LIKE patterns can escape * and ?.
                    out.append(u'\\');
                    out.append(e);
                    break;
                }
                continue;
            }
            // A doubled percent sign means one, also inside quotes; a single one is kept as it is.
            // quoted() doubles them when printing to match.
            if (c == u'%' && i_ + 1 < s_.size() && s_[i_ + 1] == u'%') {
                out.append(u'%');
                i_ += 2;
                continue;
            }
            out.append(c);
            ++i_;
        }
        t.type = Token::Literal;
        t.value = out;
        return t;
    }

    // Hands out the arguments from left to right and fails when they run out. Arguments left over
    // at the end are not reported.
    QVariant takeArgument(qsizetype position)
    {
        if (nextArgument_ >= arguments_.size())
            throw ParseFailure{position, QStringLiteral("Too few arguments for the format")};
        return arguments_[nextArgument_++];
    }

    // Reads a printf-like specifier and takes its argument. %@ keeps the value's type, %K turns
    // the text into a key path, and the remaining conversions force a number or a string.
    Token argument(Token& t)
    {
        ++i_;
        // Flags, width and precision are accepted and ignored.
        while (i_ < s_.size() && QStringView(u"-+ 0#").contains(s_[i_])) ++i_;
        while (i_ < s_.size() && (s_[i_].isDigit() || s_[i_] == u'.')) ++i_;
        while (i_ < s_.size() && QStringView(u"hlqLzjt").contains(s_[i_])) ++i_;
        if (i_ >= s_.size()) throw ParseFailure{t.position, QStringLiteral("Incomplete format specifier")};
        const QChar conversion = s_[i_++];
        switch (conversion.unicode()) {
        case u'@':
            t.type = Token::Argument;
            t.value = takeArgument(t.position);
            return t;
        case u'K': {
            const QVariant v = takeArgument(t.position);
            const int id = v.metaType().id();
            if (id != QMetaType::QString && id != QMetaType::QByteArray)
                throw ParseFailure{t.position, QStringLiteral("%K needs a key path string as its argument")};
            t.type = Token::KeyPathArgument;
            t.text = v.toString();
            return t;
        }
        case u'd': case u'i': case u'o': case u'u': case u'x': case u'X': case u'D': case u'U': case u'O': {
            const QVariant v = takeArgument(t.position);
            bool ok = false;
            qint64 n = 0;
            if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float) {
                // Cuts off the fraction as a C cast does, so %d with 2.9 gives 2.
                n = qint64(v.toDouble());
                ok = true;
            } else if (v.metaType().id() == QMetaType::ULongLong || v.metaType().id() == QMetaType::ULong) {
                t.type = Token::Argument;
                // Kept unsigned, because values above the signed maximum would not survive the
                // conversion to qint64.
                t.value = v.toULongLong();
                return t;
            } else {
                n = v.toLongLong(&ok);
            }
            if (!ok) throw ParseFailure{t.position, QStringLiteral("The argument for %1 is not a number").arg(s_.mid(t.position, i_ - t.position))};
            t.type = Token::Argument;
            t.value = n;
            return t;
        }
        case u'f': case u'F': case u'e': case u'E': case u'g': case u'G': case u'a': case u'A': {
            const QVariant v = takeArgument(t.position);
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok) throw ParseFailure{t.position, QStringLiteral("The argument for %1 is not a number").arg(s_.mid(t.position, i_ - t.position))};
            t.type = Token::Argument;
            t.value = d;
            return t;
        }
        case u's': case u'S': {
            const QVariant v = takeArgument(t.position);
            t.type = Token::Argument;
            // An invalid argument stays nil and does not become an empty string, since the two
            // compare differently.
            t.value = v.isValid() ? QVariant(v.toString()) : QVariant();
            return t;
        }
        case u'c': case u'C': {
            const QVariant v = takeArgument(t.position);
            t.type = Token::Argument;
            t.value = QString(QChar(char16_t(v.toUInt())));
            return t;
        }
        default:
            throw ParseFailure{t.position, QStringLiteral("Unknown format specifier \"%1\"").arg(s_.mid(t.position, i_ - t.position))};
        }
    }

    // References into the caller's data; predicateWithFormat keeps both alive while its parser
    // runs.
    const QString& s_;
    const QVariantList& arguments_;
    qsizetype i_ = 0;
    qsizetype nextArgument_ = 0;
};

using NodePtr = std::shared_ptr<PredicateNode>;
using ExprPtr = std::shared_ptr<PredicateExpression>;

ExprPtr makeConstant(const QVariant& value)
{
    auto e = std::make_shared<PredicateExpression>();
    e->kind = PredicateExpression::Constant;
    e->constant = value;
    return e;
}

// A key path from text (a %K argument): "SELF" or "SELF.x" or "a.b.@count".
ExprPtr keyPathFromText(const QString& text, qsizetype position)
{
    // Empty parts are kept by the split and rejected by the check below, so "a..b" and a trailing
    // dot are errors.
    const QStringList parts = text.split(QLatin1Char('.'));
    for (const QString& part : parts) {
        const bool op = part.startsWith(QLatin1Char('@'));
        const QStringView name = op ? QStringView(part).mid(1) : QStringView(part);
        bool valid = !name.isEmpty() && isIdentifierStart(name[0]);
        for (QChar c : name) valid = valid && isIdentifierPart(c);
        if (!valid) throw ParseFailure{position, QStringLiteral("\"%1\" is not a key path").arg(text)};
    }
    auto e = std::make_shared<PredicateExpression>();
    // SELF is recognised in any case, as in the format itself. "SELF.x" is reduced to the path
    // "x", because paths already start at the evaluated object.
    if (parts.first().compare(QLatin1String("SELF"), Qt::CaseInsensitive) == 0) {
        if (parts.size() == 1) {
            e->kind = PredicateExpression::Self;
            return e;
        }
        e->kind = PredicateExpression::KeyPath;
        e->keyPath = parts.mid(1).join(QLatin1Char('.'));
        return e;
    }
    // An operator needs a list in front of it, so "@count" alone is refused while "SELF.@count"
    // was accepted above.
    if (parts.first().startsWith(QLatin1Char('@'))) throw ParseFailure{position, QStringLiteral("\"%1\" is not a key path").arg(text)};
    e->kind = PredicateExpression::KeyPath;
    // Reserved words are not checked here, so a key named "size" can be passed through %K without
    // the # mark.
    e->keyPath = text;
    return e;
}

// The zero point for CAST, used both in parsing and in printing: CAST(86400, "NSDate") is midnight
// UTC on 2 January 2001.
QDateTime referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());
}

// A recursive-descent parser with one token of lookahead. OR binds loosest, then AND, then NOT,
// then single comparisons and parentheses, one method for each level. Errors leave through
// ParseFailure, so a node that is returned is complete.
class Parser {
public:
    Parser(const QString& format, const QVariantList& arguments) : lexer_(format, arguments) {}

    NodePtr parse()
    {
        NodePtr node = parseOr(0);
        const Token t = peek();
        // Without this check, text after a complete predicate, such as a stray closing
        // parenthesis, would be dropped silently.
        if (t.type != Token::End) throw ParseFailure{t.position, QStringLiteral("Unexpected text after the predicate")};
        return node;
    }

private:
    // The reference is to the single lookahead slot, whose content is moved out by next() and
    // replaced by the following peek. Take what you need from the token before advancing.
    const Token& peek()
    {
        if (!peeked_) {
            lookahead_ = lexer_.next();
            peeked_ = true;
        }
        return lookahead_;
    }

    Token next()
    {
        peek();
        // Marks the slot as empty, so the moved-from token is never looked at and the following
        // peek reads on.
        peeked_ = false;
        return std::move(lookahead_);
    }

    static bool isKeyword(const Token& t, const char* word)
    {
        // Keywords match in any case, and only unescaped identifiers can be keywords.
        return t.type == Token::Identifier && !t.escaped && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    static bool isOperator(const Token& t, const char* text)
    {
        return t.type == Token::Operator && t.text == QLatin1String(text);
    }

    void expect(Token::Type type, const char* what)
    {
        const Token t = next();
        if (t.type != type) throw ParseFailure{t.position, QStringLiteral("Expected %1").arg(QLatin1String(what))};
    }

    static void checkDepth(int depth, qsizetype position)
    {
        // Bounds the recursion, so a deeply nested format ends in an error before it can exhaust
        // the stack. The top level has depth 0, so 200 nested parentheses are accepted and 201 are
        // not. A long chain of ANDs adds no depth because it becomes one flat node.
        if (depth > maximumNesting) throw ParseFailure{position, QStringLiteral("The predicate is nested too deeply")};
    }

    NodePtr compound(PredicateNode::Kind kind, QList<std::shared_ptr<const PredicateNode>> subs)
    {
        auto node = std::make_shared<PredicateNode>();
        node->kind = kind;
        node->subpredicates = std::move(subs);
        return node;
    }

    NodePtr parseOr(int depth)
    {
        checkDepth(depth, peek().position);
        // Operands at the same level are gathered in one list: a OR b OR c becomes one node with
        // three children.
        QList<std::shared_ptr<const PredicateNode>> subs{parseAnd(depth)};
        while (isOperator(peek(), "||") || isKeyword(peek(), "OR")) {
            next();
            subs.append(parseAnd(depth));
        }
        // A single operand is returned without a wrapper, which keeps the tree small and spares
        // the printer needless parentheses.
        return subs.size() == 1 ? std::const_pointer_cast<PredicateNode>(subs.first()) : compound(PredicateNode::Or, subs);
    }

    NodePtr parseAnd(int depth)
    {
        QList<std::shared_ptr<const PredicateNode>> subs{parseNot(depth)};
        while (isOperator(peek(), "&&") || isKeyword(peek(), "AND")) {
            next();
            subs.append(parseNot(depth));
        }
        return subs.size() == 1 ? std::const_pointer_cast<PredicateNode>(subs.first()) : compound(PredicateNode::And, subs);
    }

    // NOT applies to the next primary only, so NOT a == 1 AND b == 2 negates just the first
    // comparison. Repeated NOTs recurse and count towards the depth limit.
    NodePtr parseNot(int depth)
    {
        checkDepth(depth, peek().position);
        if (isOperator(peek(), "!") || isKeyword(peek(), "NOT")) {
            next();
            return compound(PredicateNode::Not, {parseNot(depth + 1)});
        }
        return parsePrimary(depth);
    }

    NodePtr parsePrimary(int depth)
    {
        const Token& t = peek();
        // A parenthesis here always opens a predicate and never an expression, so (a) == 1 fails
        // because an operator is expected before the closing parenthesis.
        if (t.type == Token::LParen) {
            next();
            NodePtr inner = parseOr(depth + 1);
            expect(Token::RParen, "\")\"");
            return inner;
        }
        if (isKeyword(t, "TRUEPREDICATE") || isKeyword(t, "FALSEPREDICATE")) {
            const bool value = isKeyword(t, "TRUEPREDICATE");
            next();
            auto node = std::make_shared<PredicateNode>();
            node->kind = value ? PredicateNode::True : PredicateNode::False;
            return node;
        }
        return parseComparison(depth);
    }

    // Reads an optional modifier, the left side, the operator with its options and the right side.
    // Operator and options have to be stored in the node before the right side is prepared,
    // because the preparation depends on them.
    NodePtr parseComparison(int depth)
    {
        auto node = std::make_shared<PredicateNode>();
        node->kind = PredicateNode::Comparison;
        bool none = false;
        const Token& first = peek();
        if (isKeyword(first, "ANY") || isKeyword(first, "SOME")) {
            node->modifier = PredicateModifier::Any;
            next();
        } else if (isKeyword(first, "ALL")) {
            node->modifier = PredicateModifier::All;
            next();
        } else if (isKeyword(first, "NONE")) {
            // NONE has no modifier of its own; it is stored as ANY and wrapped in a NOT at the
            // end. It therefore prints as NOT ANY, and it is true for an empty collection.
            node->modifier = PredicateModifier::Any;
            none = true;
            next();
        }
        node->left = parseExpression(depth);

        const Token opToken = next();
        if (!operatorFor(opToken, &node->op))
            throw ParseFailure{opToken.position, opToken.type == Token::End ? QStringLiteral("Expected an operator, found the end of the format")
                                                                             : QStringLiteral("Expected an operator")};
        // The option letters come from the lexer as one identifier, so [cd] is three tokens. An
        // empty pair of brackets is an error.
        if (peek().type == Token::LBracket) {
            next();
            const Token letters = next();
            if (letters.type != Token::Identifier || letters.escaped)
                throw ParseFailure{letters.position, QStringLiteral("Expected comparison options (c, d, n)")};
            for (QChar c : letters.text) {
                switch (c.toLower().unicode()) {
                case u'c': node->options |= FoldCase; break;
                case u'd': node->options |= FoldDiacritics; break;
                // Accepted but without effect: neither letter sets a flag.
                case u'n': case u'l': break;
                default: throw ParseFailure{letters.position, QStringLiteral("Unknown comparison option \"%1\"").arg(c)};
                }
            }
            expect(Token::RBracket, "\"]\"");
        }
        // Noted before the expression is consumed, so an error about the operand points at its
        // start.
        const qsizetype rightPosition = peek().position;
        node->right = parseExpression(depth);
        // Folding, indexing and compiling happen once here, and errors such as a bad regular
        // expression show up at parse time. For other kinds preparedRight stays null, which tells
        // the evaluation to prepare the operand itself.
        if (node->right->kind == PredicateExpression::Constant) {
            auto prepared = std::make_shared<PredicatePreparedOperand>();
            QString reason;
            if (!prepareOperand(*prepared, node->right->constant, node->op, node->options, true, &reason))
                throw ParseFailure{rightPosition, reason};
            node->preparedRight = prepared;
        }
        if (none) return compound(PredicateNode::Not, {node});
        return node;
    }

    // Translates a token into an operator, whether written as a symbol or a word. On false, op is
    // left unchanged and the caller reports the error.
    static bool operatorFor(const Token& t, PredicateOperator* op)
    {
        if (t.type == Token::Operator) {
            if (t.text == QLatin1String("==")) *op = PredicateOperator::EqualTo;
            else if (t.text == QLatin1String("!=")) *op = PredicateOperator::NotEqualTo;
            else if (t.text == QLatin1String("<")) *op = PredicateOperator::LessThan;
            else if (t.text == QLatin1String("<=")) *op = PredicateOperator::LessThanOrEqualTo;
            else if (t.text == QLatin1String(">")) *op = PredicateOperator::GreaterThan;
            else if (t.text == QLatin1String(">=")) *op = PredicateOperator::GreaterThanOrEqualTo;
            else return false;
            return true;
        }
        static const std::pair<const char*, PredicateOperator> words[] = {
            {"BETWEEN", PredicateOperator::Between},       {"IN", PredicateOperator::In},
            {"CONTAINS", PredicateOperator::Contains},     {"BEGINSWITH", PredicateOperator::BeginsWith},
            {"ENDSWITH", PredicateOperator::EndsWith},     {"LIKE", PredicateOperator::Like},
            {"MATCHES", PredicateOperator::Matches},
        };
        for (const auto& [word, value] : words) {
            if (isKeyword(t, word)) {
                *op = value;
                return true;
            }
        }
        return false;
    }

    // Parses one value and the keys that follow it. takesKeys stays true for forms that can hold a
    // path, namely key paths, variables, SELF and SUBQUERY; constants and aggregates refuse a
    // following dot.
    ExprPtr parseExpression(int depth)
    {
        checkDepth(depth, peek().position);
        Token t = next();
        ExprPtr e;
        bool takesKeys = true;
        switch (t.type) {
        case Token::Literal:
        case Token::Argument:
            e = makeConstant(t.value);
            takesKeys = false;
            break;
        case Token::KeyPathArgument:
            e = keyPathFromText(t.text, t.position);
            break;
        case Token::Variable:
            e = std::make_shared<PredicateExpression>();
            e->kind = PredicateExpression::Variable;
            e->variable = t.text;
            break;
        case Token::LBrace:
            e = parseAggregate(depth);
            takesKeys = false;
            break;
        case Token::Identifier:
            if (!t.escaped && isReservedWord(t.text)) {
                const QString word = t.text.toUpper();
                if (word == QLatin1String("YES") || word == QLatin1String("TRUE")) {
                    e = makeConstant(true);
                    takesKeys = false;
                } else if (word == QLatin1String("NO") || word == QLatin1String("FALSE")) {
                    e = makeConstant(false);
                    takesKeys = false;
                } else if (word == QLatin1String("NULL") || word == QLatin1String("NIL")) {
                    e = makeConstant(QVariant());
                    takesKeys = false;
                } else if (word == QLatin1String("SELF")) {
                    e = std::make_shared<PredicateExpression>();
                    e->kind = PredicateExpression::Self;
                } else if (word == QLatin1String("SUBQUERY")) {
                    e = parseSubquery(depth);
                } else if (word == QLatin1String("CAST")) {
                    e = parseCast(depth, t.position);
                    takesKeys = false;
                } else {
                    // Reached by operator words and by reserved words without a meaning here. The
                    // message shows the # form, which makes the word an ordinary key.
                    throw ParseFailure{t.position, QStringLiteral("Unexpected keyword \"%1\" (write #%1 for a key of that name)").arg(t.text)};
                }
            } else {
                e = std::make_shared<PredicateExpression>();
                e->kind = PredicateExpression::KeyPath;
                e->keyPath = t.text;
            }
            break;
        case Token::End:
            throw ParseFailure{t.position, QStringLiteral("Expected an expression, found the end of the format")};
        default:
            throw ParseFailure{t.position, QStringLiteral("Expected an expression")};
        }
        while (peek().type == Token::Dot) {
            const Token dot = next();
            if (!takesKeys) throw ParseFailure{dot.position, QStringLiteral("A key cannot follow a constant")};
            const Token key = next();
            // Only the first key of a path is checked against the reserved words, so order.size
            // needs no # mark.
            if (key.type != Token::Identifier && key.type != Token::AtIdentifier)
                throw ParseFailure{key.position, QStringLiteral("Expected a key after \".\"")};
            // SELF followed by a key becomes a plain key path, so SELF.name and name produce the
            // same node.
            if (e->kind == PredicateExpression::Self) {
                e->kind = PredicateExpression::KeyPath;
                e->keyPath = key.text;
            } else {
                if (!e->keyPath.isEmpty()) e->keyPath += QLatin1Char('.');
                e->keyPath += key.text;
            }
        }
        return e;
    }

    // Called after the opening brace has been read. An empty aggregate is allowed, but a trailing
    // comma is not, since an expression must follow each comma.
    ExprPtr parseAggregate(int depth)
    {
        QList<std::shared_ptr<const PredicateExpression>> elements;
        bool allConstant = true;
        if (peek().type == Token::RBrace) {
            next();
        } else {
            while (true) {
                ExprPtr element = parseExpression(depth + 1);
                allConstant = allConstant && element->kind == PredicateExpression::Constant;
                elements.append(element);
                const Token t = next();
                if (t.type == Token::RBrace) break;
                if (t.type != Token::Comma) throw ParseFailure{t.position, QStringLiteral("Expected \",\" or \"}\" in an aggregate")};
            }
        }
        // Folding constant elements into one constant list lets IN {1, 2, 3} be indexed and
        // BETWEEN {1, 5} be checked at parse time. Nested constant aggregates fold in the same
        // way.
        if (allConstant) {
            QVariantList values;
            for (const auto& element : std::as_const(elements)) values.append(element->constant);
            return makeConstant(values);
        }
        auto e = std::make_shared<PredicateExpression>();
        e->kind = PredicateExpression::Aggregate;
        e->elements = elements;
        return e;
    }

    // Reads the form (collection, $variable, predicate). The depth carries on from the surrounding
    // predicate, so nested subqueries share the same limit.
    ExprPtr parseSubquery(int depth)
    {
        expect(Token::LParen, "\"(\" after SUBQUERY");
        auto e = std::make_shared<PredicateExpression>();
        e->kind = PredicateExpression::Subquery;
        e->collection = parseExpression(depth + 1);
        expect(Token::Comma, "\",\" after the SUBQUERY collection");
        const Token variable = next();
        if (variable.type != Token::Variable) throw ParseFailure{variable.position, QStringLiteral("Expected a $variable in SUBQUERY")};
        e->variable = variable.text;
        expect(Token::Comma, "\",\" after the SUBQUERY variable");
        e->predicate = parseOr(depth + 1);
        expect(Token::RParen, "\")\" closing SUBQUERY");
        return e;
    }

    ExprPtr parseCast(int depth, qsizetype position)
    {
        expect(Token::LParen, "\"(\" after CAST");
        const ExprPtr value = parseExpression(depth + 1);
        expect(Token::Comma, "\",\" in CAST");
        const ExprPtr type = parseExpression(depth + 1);
        expect(Token::RParen, "\")\" closing CAST");
        // Both parts must be constants, so the date is computed once here and the expression
        // becomes an ordinary constant.
        if (value->kind != PredicateExpression::Constant || type->kind != PredicateExpression::Constant
            || type->constant.toString() != QLatin1String("NSDate") || classify(value->constant) != NumberClass)
            throw ParseFailure{position, QStringLiteral("Only CAST(<seconds>, \"NSDate\") is supported")};
        const double seconds = value->constant.toDouble();
        // Written as a negation so that NaN is refused too. The bound keeps the milliseconds below
        // 1e16, well within a 64-bit integer.
        if (!(std::abs(seconds) < 1.0e13)) throw ParseFailure{position, QStringLiteral("Date out of range")};
        // Rounded to whole milliseconds: 1.25 seconds lands 1250 ms after the reference date.
        return makeConstant(referenceDate().addMSecs(qint64(std::llround(seconds * 1000.0))));
    }

    Lexer lexer_;
    // Meaningful only while peeked_ is true.
    Token lookahead_;
    bool peeked_ = false;
};

// ---------------------------------------------------------------- printing

QString formatNumber(const QVariant& v)
{
    const Number n = numberOf(v);
    // Tested before the integer case, because a boolean is also a number and would print as 1 or
    // 0.
    if (v.metaType().id() == QMetaType::Bool) return v.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
    if (n.integral) return n.isUnsigned ? QString::number(n.u) : QString::number(n.i);
    // The shortest text that reads back as the same double. A whole value such as 3.0 prints as
    // "3" and is parsed as an integer, which still compares equal to it.
    return QString::number(n.d, 'g', QLocale::FloatingPointShortest);
}

// The reverse of the lexer's string reading: what is escaped here comes back unchanged when
// parsed. The text 5% is written as "5%%", and each backslash is doubled, which preserves escapes
// in LIKE patterns.
QString quoted(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out.append(u'"');
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'"': out.append(QLatin1String("\\\"")); break;
        case u'\n': out.append(QLatin1String("\\n")); break;
        case u'\t': out.append(QLatin1String("\\t")); break;
        case u'\r': out.append(QLatin1String("\\r")); break;
        case u'%': out.append(QLatin1String("%%")); break;
        case u'\\': out.append(QLatin1String("\\\\")); break;
        default:
            if (c.unicode() == 0) out.append(QLatin1String("\\0"));
            else out.append(c);
            break;
        }
    }
    out.append(u'"');
    return out;
}

QString formatConstant(const QVariant& v)
{
    switch (classify(v)) {
    case NullClass:
        return QStringLiteral("nil");
    case NumberClass:
        return formatNumber(v);
    case StringClass:
        return quoted(stringOf(v));
    case DateClass: {
        // Dates are written as seconds from the reference date, the one form the parser accepts
        // for them.
        const double seconds = double(referenceDate().msecsTo(v.toDateTime())) / 1000.0;
        return QStringLiteral("CAST(%1, \"NSDate\")").arg(QString::number(seconds, 'g', QLocale::FloatingPointShortest));
    }
    case ListClass: {
        bool ok = false;
        QStringList parts;
        for (const QVariant& e : listOf(v, &ok)) parts.append(formatConstant(e));
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    default:
        return describeValue(v);
    }
}

QString formatKeyPath(const QString& path)
{
    // An operator cannot begin an expression in the grammar, so SELF is put in front; parsing
    // drops it again and yields the same path.
    if (path.startsWith(QLatin1Char('@'))) return QStringLiteral("SELF.") + path; // SELF.@count
    QStringList parts = path.split(QLatin1Char('.'));
    // Only the first key can be mistaken for a keyword: "size.width" is written as "#size.width".
    if (!parts.isEmpty() && isReservedWord(parts.first())) parts.first().prepend(QLatin1Char('#'));
    return parts.join(QLatin1Char('.'));
}

QString formatNode(const PredicateNode& node);

QString formatExpression(const PredicateExpression& e)
{
    // Adds the trailing path for the kinds that carry one besides their own content. SELF needs
    // none, as the parser turns SELF with keys into a key path.
    auto withPath = [&](QString head) {
        if (!e.keyPath.isEmpty()) head += QLatin1Char('.') + e.keyPath;
        return head;
    };
    switch (e.kind) {
    case PredicateExpression::Constant:
        return formatConstant(e.constant);
    case PredicateExpression::KeyPath:
        return formatKeyPath(e.keyPath);
    case PredicateExpression::Self:
        return QStringLiteral("SELF");
    case PredicateExpression::Variable:
        return withPath(QLatin1Char('$') + e.variable);
    case PredicateExpression::Aggregate: {
        QStringList parts;
        for (const auto& element : e.elements) parts.append(formatExpression(*element));
        return QLatin1Char('{') + parts.join(QLatin1String(", ")) + QLatin1Char('}');
    }
    case PredicateExpression::Subquery:
        // One call with three arguments replaces all the markers in a single pass. Chained calls
        // would also replace a %2 that happens to stand inside the printed collection.
        return withPath(QStringLiteral("SUBQUERY(%1, $%2, %3)")
                            .arg(formatExpression(*e.collection), e.variable, formatNode(*e.predicate)));
    }
    return QString();
}

// The texts are the spellings that operatorFor recognises, so printed predicates parse back to the
// same operator.
const char* operatorText(PredicateOperator op)
{
    switch (op) {
    case PredicateOperator::LessThan: return "<";
    case PredicateOperator::LessThanOrEqualTo: return "<=";
    case PredicateOperator::GreaterThan: return ">";
    case PredicateOperator::GreaterThanOrEqualTo: return ">=";
    case PredicateOperator::EqualTo: return "==";
    case PredicateOperator::NotEqualTo: return "!=";
    case PredicateOperator::Matches: return "MATCHES";
    case PredicateOperator::Like: return "LIKE";
    case PredicateOperator::BeginsWith: return "BEGINSWITH";
    case PredicateOperator::EndsWith: return "ENDSWITH";
    case PredicateOperator::In: return "IN";
    case PredicateOperator::Contains: return "CONTAINS";
    case PredicateOperator::Between: return "BETWEEN";
    }
    return "";
}

// Decides whether a child needs parentheses. An AND or OR with fewer than two children prints no
// joining word, so nothing could bind wrongly.
bool isCompound(const PredicateNode& node)
{
    return (node.kind == PredicateNode::And || node.kind == PredicateNode::Or) && node.subpredicates.size() > 1;
}

QString formatNode(const PredicateNode& node)
{
    switch (node.kind) {
    case PredicateNode::True:
        return QStringLiteral("TRUEPREDICATE");
    case PredicateNode::False:
        return QStringLiteral("FALSEPREDICATE");
    case PredicateNode::And:
    case PredicateNode::Or: {
        // An empty compound is printed as the constant it evaluates to.
        if (node.subpredicates.isEmpty())
            return node.kind == PredicateNode::And ? QStringLiteral("TRUEPREDICATE") : QStringLiteral("FALSEPREDICATE");
        QStringList parts;
        for (const auto& sub : node.subpredicates)
            parts.append(isCompound(*sub) ? QLatin1Char('(') + formatNode(*sub) + QLatin1Char(')') : formatNode(*sub));
        return parts.join(node.kind == PredicateNode::And ? QLatin1String(" AND ") : QLatin1String(" OR "));
    }
    case PredicateNode::Not: {
        if (node.subpredicates.isEmpty()) return QStringLiteral("TRUEPREDICATE");
        const PredicateNode& sub = *node.subpredicates.first();
        return QStringLiteral("NOT ") + (isCompound(sub) ? QLatin1Char('(') + formatNode(sub) + QLatin1Char(')') : formatNode(sub));
    }
    case PredicateNode::Comparison: {
        QString out;
        if (node.modifier == PredicateModifier::Any) out = QStringLiteral("ANY ");
        else if (node.modifier == PredicateModifier::All) out = QStringLiteral("ALL ");
        out += formatExpression(*node.left);
        out += QLatin1Char(' ');
        out += QLatin1String(operatorText(node.op));
        if (node.options) {
            out += QLatin1Char('[');
            if (node.options & FoldCase) out += QLatin1Char('c');
            if (node.options & FoldDiacritics) out += QLatin1Char('d');
            out += QLatin1Char(']');
        }
        out += QLatin1Char(' ');
        out += formatExpression(*node.right);
        return out;
    }
    }
    return QString();
}

// ---------------------------------------------------------------- key paths

void collectNodePaths(const PredicateNode& node, const QString& prefix, const QHash<QString, QString>& variables,
                      QStringList& out);

// The path of e from the evaluated object ("" for SELF), or a null string when
// it is not a path from there.
QString pathFromObject(const PredicateExpression& e, const QString& prefix, const QHash<QString, QString>& variables)
{
    // Joins without a stray dot when either side is empty, as at the top level, where the prefix
    // is empty.
    auto join = [](const QString& a, const QString& b) {
        if (a.isEmpty()) return b;
        if (b.isEmpty()) return a;
        return a + QLatin1Char('.') + b;
    };
    switch (e.kind) {
    case PredicateExpression::KeyPath:
        return join(prefix, e.keyPath);
    case PredicateExpression::Self:
        // The result must be non-null even at the top level, since a null string means that there
        // is no path.
        return prefix.isNull() ? QString(QLatin1String("")) : prefix;
    case PredicateExpression::Variable: {
        auto it = variables.constFind(e.variable);
        // A variable that belongs to no surrounding subquery is supplied by the caller and has no
        // path from the object.
        if (it == variables.constEnd()) return QString();
        return join(*it, e.keyPath);
    }
    default:
        return QString();
    }
}

// Keeps the paths unique and in the order in which they are first met.
void addPath(QStringList& out, const QString& path)
{
    if (!path.isEmpty() && !out.contains(path)) out.append(path);
}

// Gathers the paths an expression reads. For SUBQUERY(orders, $o, $o.total > 5) the collection
// gives "orders", $o is mapped to that path, and the inner predicate then gives "orders.total".
void collectExpressionPaths(const PredicateExpression& e, const QString& prefix, const QHash<QString, QString>& variables,
                            QStringList& out)
{
    switch (e.kind) {
    case PredicateExpression::KeyPath:
    case PredicateExpression::Variable:
        addPath(out, pathFromObject(e, prefix, variables));
        break;
    case PredicateExpression::Aggregate:
        for (const auto& element : e.elements) collectExpressionPaths(*element, prefix, variables, out);
        break;
    case PredicateExpression::Subquery: {
        collectExpressionPaths(*e.collection, prefix, variables, out);
        const QString collection = pathFromObject(*e.collection, prefix, variables);
        if (collection.isEmpty()) break;
        // A copy, so the variable is visible only inside this subquery and an outer one with the
        // same name keeps its own path afterwards.
        QHash<QString, QString> inner = variables;
        inner.insert(e.variable, collection);
        // The collection's path becomes the prefix, because bare keys in the inner predicate are
        // read from the elements.
        collectNodePaths(*e.predicate, collection, inner, out);
        break;
    }
    default:
        break;
    }
}

void collectNodePaths(const PredicateNode& node, const QString& prefix, const QHash<QString, QString>& variables,
                      QStringList& out)
{
    for (const auto& sub : node.subpredicates) collectNodePaths(*sub, prefix, variables, out);
    // Only comparison nodes are given left and right expressions by the parser; dereferencing them
    // on other kinds would follow null pointers.
    if (node.kind == PredicateNode::Comparison) {
        collectExpressionPaths(*node.left, prefix, variables, out);
        collectExpressionPaths(*node.right, prefix, variables, out);
    }
}

} // namespace PredicateDetail

// ---------------------------------------------------------------- Predicate

Predicate::Predicate() = default;

// Parses a format with its arguments. On failure the result is a null predicate, and evaluating
// that answers true for every object, so callers have to check for the failure before using it.
// The details go to error where one is given.
Predicate Predicate::predicateWithFormat(const QString& format, const QVariantList& arguments, Error* error)
{
    try {
        PredicateDetail::Parser parser(format, arguments);
        return Predicate(parser.parse());
    } catch (const PredicateDetail::ParseFailure& failure) {
        if (error) {
            *error = Error(PredicateErrorDomain, PredicateFormatError,
                           QStringLiteral("Unable to parse the format string \"%1\"").arg(format),
                           QStringLiteral("%1 at position %2.").arg(failure.reason).arg(failure.position),
                           QVariantMap{{QStringLiteral("PredicateFormatPosition"), qint64(failure.position)},
                                       {LocalizedFailureReasonErrorKey, failure.reason}});
        }
        return Predicate();
    }
}

Predicate Predicate::predicateWithValue(bool value)
{
    auto node = std::make_shared<PredicateNode>();
    node->kind = value ? PredicateNode::True : PredicateNode::False;
    return Predicate(std::move(node));
}

namespace PredicateDetail {
// Combines predicates for AND and OR. Null ones are left out; if none remain, AND gives true and
// OR gives false. A single one is returned as it is, and the nodes are shared instead of copied.
Predicate makeCompound(PredicateNode::Kind kind, const QList<Predicate>& predicates)
{
    QList<std::shared_ptr<const PredicateNode>> subs;
    for (const Predicate& p : predicates)
        if (!p.isNull()) subs.append(p.sharedNode());
    if (subs.isEmpty()) return Predicate::predicateWithValue(kind == PredicateNode::And);
    if (subs.size() == 1) return Predicate(subs.first());
    auto node = std::make_shared<PredicateNode>();
    node->kind = kind;
    node->subpredicates = subs;
    return Predicate(std::move(node));
}
} // namespace PredicateDetail

Predicate Predicate::andPredicate(const QList<Predicate>& subpredicates)
{
    return PredicateDetail::makeCompound(PredicateNode::And, subpredicates);
}

Predicate Predicate::orPredicate(const QList<Predicate>& subpredicates)
{
    return PredicateDetail::makeCompound(PredicateNode::Or, subpredicates);
}

// Requires every word to match at least one format. With the words "red" and "car" and two formats
// it builds (f1(red) OR f2(red)) AND (f1(car) OR f2(car)). Each format should take exactly one
// argument, the word. No words match everything, while words without formats match nothing.
Predicate Predicate::predicateMatchingEveryWord(const QStringList& words, const QStringList& formats)
{
    QList<Predicate> all;
    all.reserve(words.size());
    for (const QString& word : words) {
        QList<Predicate> any;
        any.reserve(formats.size());
        for (const QString& format : formats) any << predicateWithFormat(format, {word});
        all << orPredicate(any);
    }
    if (all.isEmpty()) return predicateWithValue(true);
    return all.size() == 1 ? all.first() : andPredicate(all);
}

Predicate Predicate::notPredicate(const Predicate& predicate)
{
    // A null predicate has no node to negate, so the result is null as well.
    if (predicate.isNull()) return Predicate();
    auto node = std::make_shared<PredicateNode>();
    node->kind = PredicateNode::Not;
    node->subpredicates = {predicate.sharedNode()};
    return Predicate(std::move(node));
}

bool Predicate::evaluateWithObject(const QVariant& object, const QVariantMap& variables) const
{
    // A null predicate sets no condition and accepts everything. The context below only points at
    // the parameters, so it must not outlive this call.
    if (!root_) return true;
    PredicateDetail::Context ctx;
    ctx.object = &object;
    ctx.kvc = kvcFromVariant(object);
    ctx.variables = &variables;
    return PredicateDetail::evaluateNode(*root_, ctx);
}

bool Predicate::evaluateWithObject(const KeyValueCoding* object, const QVariantMap& variables) const
{
    if (!root_) return true;
    PredicateDetail::Context ctx;
    // object stays null here: key paths go through the key-value interface, and SELF is rebuilt
    // from it by selfValue.
    ctx.kvc = object;
    ctx.variables = &variables;
    return PredicateDetail::evaluateNode(*root_, ctx);
}

QString Predicate::predicateFormat() const
{
    return root_ ? PredicateDetail::formatNode(*root_) : QString();
}

// Lists the paths read from the evaluated object, without duplicates, for example "name" and
// "orders.total". A null predicate gives an empty list.
QStringList Predicate::keyPaths() const
{
    QStringList out;
    if (root_) PredicateDetail::collectNodePaths(*root_, QString(), {}, out);
    return out;
}

// ---------------------------------------------------------------- shared rules

namespace PredicateValues {

bool isNull(const QVariant& value)
{
    return PredicateDetail::classify(value) == PredicateDetail::NullClass;
}

bool equal(const QVariant& a, const QVariant& b, unsigned options)
{
    // The mask drops bits that are not folding options, so callers may pass a wider set of flags.
    return PredicateDetail::valuesEqual(a, b, options & FoldAll);
}

int order(const QVariant& a, const QVariant& b, unsigned options, bool* ok)
{
    // Stands in when the caller passes no ok pointer, since orderValues writes through it
    // unconditionally. Without ok, a returned 0 can mean equal or not comparable.
    bool dummy = false;
    return PredicateDetail::orderValues(a, b, options & FoldAll, ok ? ok : &dummy);
}

// Case and diacritics count here. For a folded match the caller folds both the text and the
// pattern first.
bool likeMatches(QStringView text, QStringView pattern)
{
    return PredicateDetail::likeMatch(text, pattern);
}

bool isNumberType(int metaTypeId)
{
    return PredicateDetail::isNumberTypeImpl(metaTypeId);
}

QVariantList toList(const QVariant& value, bool* ok)
{
    bool dummy = false;
    return PredicateDetail::listOf(value, ok ? ok : &dummy);
}

// Pair this with matchesText and pass the same options to both, because diacritics are removed
// from the pattern here and from the text there. Check the result with isValid; an invalid
// expression matches nothing.
QRegularExpression matchesExpression(const QString& pattern, unsigned options)
{
    return PredicateDetail::compileMatches(pattern, options & FoldAll);
}

bool matchesText(const QRegularExpression& expression, const QString& text, unsigned options)
{
    return PredicateDetail::matchesRegex(expression, text, options & FoldAll);
}

} // namespace PredicateValues

} // namespace Platform
