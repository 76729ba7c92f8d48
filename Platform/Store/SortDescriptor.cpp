#include "Platform/Store/SortDescriptor.h"

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Store/Predicate.h"
#include "Platform/Store/TextFolding.h"

#include <QDateTime>
#include <QHash>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>
#include <vector>

namespace Platform {

namespace SortDescriptorDetail {

enum Rank : quint8 { NullRank, NumberRank, StringRank, DateRank, OtherRank };

// One value made ready for comparing: its kind, and its number, instant or
// string. A string's first comparison reads its primary form: the folded
// string, or, for ASCII text, the raw string with A-Z lowered on the fly (the
// fold of ASCII), so that the common case allocates nothing.
struct SortKey {
    quint8 rank = NullRank;
    bool integral = true;
    bool nan = false;
    bool lowerAscii = false; // the primary form is raw, lowered while reading
    union {
        qint64 i = 0; // integral numbers, instants
        double d;     // other numbers
    };
    QString raw;     // strings: the unfolded value
    QString primary; // strings: the folded value when it is not raw (null otherwise)
};

struct TextView {
    const char16_t* p;
    qsizetype n;
    bool lower;
};

inline TextView primaryView(const SortKey& k)
{
    const QString& s = k.primary.isNull() ? k.raw : k.primary;
    return {reinterpret_cast<const char16_t*>(s.constData()), s.size(), k.primary.isNull() && k.lowerAscii};
}

inline char16_t unitAt(const TextView& v, qsizetype i)
{
    const char16_t c = v.p[i];
    return v.lower && char16_t(c - u'A') < 26 ? char16_t(c + 32) : c;
}

inline int sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

inline int binary(const QString& a, const QString& b) { return sign(QStringView(a).compare(QStringView(b))); }

int compareViews(const TextView& a, const TextView& b)
{
    if (!a.lower && !b.lower) return sign(QStringView(a.p, a.n).compare(QStringView(b.p, b.n)));
    const qsizetype n = qMin(a.n, b.n);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = unitAt(a, i);
        const char16_t y = unitAt(b, i);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.n < b.n ? -1 : (a.n > b.n ? 1 : 0);
}

inline bool isAsciiDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Runs of ASCII digits compare by numeric value, everything else by code unit.
int numericCompare(const TextView& a, const TextView& b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.n && j < b.n) {
        const char16_t x = unitAt(a, i);
        const char16_t y = unitAt(b, j);
        if (isAsciiDigit(x) && isAsciiDigit(y)) {
            qsizetype ei = i;
            while (ei < a.n && isAsciiDigit(a.p[ei])) ++ei;
            qsizetype ej = j;
            while (ej < b.n && isAsciiDigit(b.p[ej])) ++ej;
            qsizetype zi = i;
            while (zi < ei - 1 && a.p[zi] == u'0') ++zi;
            qsizetype zj = j;
            while (zj < ej - 1 && b.p[zj] == u'0') ++zj;
            if (ei - zi != ej - zj) return ei - zi < ej - zj ? -1 : 1;
            for (qsizetype k = 0; k < ei - zi; ++k)
                if (a.p[zi + k] != b.p[zj + k]) return a.p[zi + k] < b.p[zj + k] ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (x != y) return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.n) return 1;
    if (j < b.n) return -1;
    return 0;
}

void makeTextKey(SortKey& key, const QString& s, SortDescriptor::Comparison comparison)
{
    key.rank = StringRank;
    key.raw = s;
    switch (comparison) {
    case SortDescriptor::Compare:
    case SortDescriptor::NumericCompare:
        return;
    case SortDescriptor::CaseInsensitiveCompare:
    case SortDescriptor::LocalizedCompare:
    case SortDescriptor::LocalizedCaseInsensitiveCompare:
    case SortDescriptor::LocalizedStandardCompare:
        if (isAsciiText(s)) {
            key.lowerAscii = true;
        } else {
            key.primary = foldString(s, comparison == SortDescriptor::CaseInsensitiveCompare ? unsigned(FoldCase) : unsigned(FoldAll));
            if (key.primary.isNull()) key.primary = QStringLiteral("");
        }
        return;
    }
}

SortKey makeKey(const QVariant& v, SortDescriptor::Comparison comparison)
{
    SortKey key;
    if (PredicateValues::isNull(v)) return key;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        key.rank = NumberRank;
        key.i = v.toLongLong();
        return key;
    case QMetaType::ULongLong:
    case QMetaType::ULong: {
        key.rank = NumberRank;
        const quint64 u = v.toULongLong();
        if (u <= quint64(std::numeric_limits<qint64>::max())) {
            key.i = qint64(u);
        } else {
            key.integral = false;
            key.d = double(u);
        }
        return key;
    }
    case QMetaType::Double:
    case QMetaType::Float:
        key.rank = NumberRank;
        key.integral = false;
        key.d = v.toDouble();
        key.nan = std::isnan(key.d);
        return key;
    case QMetaType::QString:
        makeTextKey(key, *static_cast<const QString*>(v.constData()), comparison);
        return key;
    case QMetaType::QDateTime:
        key.rank = DateRank;
        key.i = v.toDateTime().toMSecsSinceEpoch();
        return key;
    case QMetaType::QDate:
        key.rank = DateRank;
        key.i = v.toDate().startOfDay(QTimeZone::utc()).toMSecsSinceEpoch();
        return key;
    default:
        key.rank = OtherRank;
        return key;
    }
}

int compareNumbers(const SortKey& a, const SortKey& b)
{
    if (a.nan || b.nan) return a.nan == b.nan ? 0 : (a.nan ? 1 : -1);
    if (a.integral && b.integral) return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    const long double x = a.integral ? static_cast<long double>(a.i) : a.d;
    const long double y = b.integral ? static_cast<long double>(b.i) : b.d;
    return x < y ? -1 : (x > y ? 1 : 0);
}

inline bool hasBinaryPrimary(SortDescriptor::Comparison comparison)
{
    return comparison != SortDescriptor::LocalizedStandardCompare && comparison != SortDescriptor::NumericCompare;
}

// The first comparison: what the descriptor's comparison calls equal is 0.
int comparePrimary(const SortKey& a, const SortKey& b, SortDescriptor::Comparison comparison)
{
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    switch (a.rank) {
    case NumberRank:
        return compareNumbers(a, b);
    case DateRank:
        return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    case StringRank:
        if (hasBinaryPrimary(comparison)) return compareViews(primaryView(a), primaryView(b));
        return numericCompare(primaryView(a), primaryView(b));
    default:
        return 0;
    }
}

// The tie-break of strings the localized and numeric comparisons call equal,
// so that their order is total: accents (LocalizedCompare), then the unfolded text.
int compareTieBreak(const SortKey& a, const SortKey& b, SortDescriptor::Comparison comparison)
{
    if (a.rank != StringRank || b.rank != StringRank) return 0;
    switch (comparison) {
    case SortDescriptor::Compare:
    case SortDescriptor::CaseInsensitiveCompare:
        return 0;
    case SortDescriptor::LocalizedCompare:
        if (const int r = compareFolded(a.raw, b.raw, FoldCase)) return r;
        return binary(a.raw, b.raw);
    default:
        return binary(a.raw, b.raw);
    }
}

int compareKeys(const SortKey& a, const SortKey& b, SortDescriptor::Comparison comparison)
{
    if (const int r = comparePrimary(a, b, comparison)) return r;
    return compareTieBreak(a, b, comparison);
}

// What the sort moves around: a row's index and, inline, enough of its first
// two keys to order most pairs without reading the keys themselves (which lie
// in row order, far apart once sorting has begun): the first eight code units
// of a string's primary form (sixteen for a single key), or an integer or instant.
constexpr qsizetype inlineKeys = 2;
constexpr quint8 inlineLong = 0xFF;    // a string longer than the prefix
constexpr quint8 inlineNumber = 0xFE;  // an integer or instant: the prefix is exact
constexpr quint8 inlineNothing = 0xFD; // nothing inline

struct SortEntry {
    quint64 prefix[inlineKeys * 2]; // two words a key; a single key may take all four
    quint32 index;
    quint8 rank[inlineKeys];
    quint8 length[inlineKeys]; // a string's length when the prefix holds it all, or the above
};

// units: how many code units of a string fit: 8, or 16 when a sort has a
// single descriptor and its string takes both slots (names then rarely need
// the keys themselves).
void fillInline(SortEntry& e, qsizetype j, const SortKey& k, SortDescriptor::Comparison comparison, qsizetype units)
{
    e.rank[j] = k.rank;
    quint64* words = e.prefix + 2 * j;
    for (qsizetype w = 0; w < units / 4; ++w) words[w] = 0;
    e.length[j] = inlineNothing;
    if ((k.rank == NumberRank && k.integral) || k.rank == DateRank) {
        e.length[j] = inlineNumber;
        words[0] = quint64(k.i) ^ (quint64(1) << 63); // order-preserving for signed values
    } else if (k.rank == StringRank && hasBinaryPrimary(comparison)) {
        const TextView v = primaryView(k);
        for (qsizetype i = 0; i < units; ++i) {
            const quint64 unit = i < v.n ? unitAt(v, i) : 0;
            words[i / 4] |= unit << (48 - 16 * (i % 4));
        }
        e.length[j] = v.n <= units ? quint8(v.n) : inlineLong;
    }
}

// <0, 0 or >0 as comparePrimary answers for key j; 2 when the inline parts cannot tell.
inline int compareInline(const SortEntry& a, const SortEntry& b, qsizetype j, qsizetype units)
{
    if (a.rank[j] != b.rank[j]) return a.rank[j] < b.rank[j] ? -1 : 1;
    if (a.rank[j] == NullRank || a.rank[j] == OtherRank) return 0;
    if (a.length[j] == inlineNothing || b.length[j] == inlineNothing) return 2;
    const quint64* x = a.prefix + 2 * j;
    const quint64* y = b.prefix + 2 * j;
    for (qsizetype w = 0; w < units / 4; ++w)
        if (x[w] != y[w]) return x[w] < y[w] ? -1 : 1;
    return a.length[j] == b.length[j] && a.length[j] != inlineLong ? 0 : 2;
}

bool isSelfKey(const QString& key) { return key.isEmpty() || key.compare(QLatin1String("self"), Qt::CaseInsensitive) == 0; }

// "self.rest" → "rest"; otherwise a null string.
QString afterSelf(const QString& key)
{
    if (key.size() > 5 && key.at(4) == u'.' && QStringView(key).left(4).compare(QLatin1String("self"), Qt::CaseInsensitive) == 0)
        return key.mid(5);
    return QString();
}

QVariant valueOfObject(const KeyValueCoding* object, const QString& key)
{
    if (!object) return QVariant();
    if (isSelfKey(key)) return QVariant::fromValue(QVariantMap()); // an object: compares equal to objects
    const QString rest = afterSelf(key);
    return object->valueForKeyPath(rest.isNull() ? key : rest);
}

// Cocoa's reading of a string's leading number: blanks, a sign, digits.
double leadingNumber(const QString& s, bool integer)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n && s[i].isSpace()) ++i;
    const qsizetype start = i;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) ++i;
    while (i < n && isAsciiDigit(s[i].unicode())) ++i;
    if (!integer) {
        if (i < n && s[i] == u'.') {
            ++i;
            while (i < n && isAsciiDigit(s[i].unicode())) ++i;
        }
        if (i < n && (s[i] == u'e' || s[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < n && (s[j] == u'+' || s[j] == u'-')) ++j;
            if (j < n && isAsciiDigit(s[j].unicode())) {
                i = j;
                while (i < n && isAsciiDigit(s[i].unicode())) ++i;
            }
        }
    }
    bool ok = false;
    const double d = QStringView(s).mid(start, i - start).toDouble(&ok);
    return ok ? d : 0.0;
}

QVariant transformValue(const QVariant& v, const QString& name)
{
    if (PredicateValues::isNull(v)) return QVariant();
    const bool isString = v.metaType().id() == QMetaType::QString;
    if (name == QLatin1String("intValue") || name == QLatin1String("integerValue") || name == QLatin1String("longValue")
        || name == QLatin1String("longLongValue")) {
        if (isString) return qint64(leadingNumber(v.toString(), true));
        return v.toLongLong();
    }
    if (name == QLatin1String("doubleValue") || name == QLatin1String("floatValue"))
        return isString ? leadingNumber(v.toString(), false) : v.toDouble();
    if (name == QLatin1String("boolValue")) {
        if (!isString) return v.toBool();
        const QString s = v.toString().trimmed();
        const QChar c = s.isEmpty() ? QChar() : s.at(0).toUpper();
        return c == u'Y' || c == u'T' || (c.isDigit() && c != u'0') || leadingNumber(s, false) != 0.0;
    }
    if (name == QLatin1String("stringValue") || name == QLatin1String("description")) return v.toString();
    if (name == QLatin1String("lowercaseString")) return v.toString().toLower();
    if (name == QLatin1String("uppercaseString")) return v.toString().toUpper();
    if (name == QLatin1String("length") && isString) return qint64(v.toString().size());
    return QVariant();
}

QVariant valueOfVariant(const QVariant& v, const QString& key)
{
    if (isSelfKey(key)) return v;
    const QString rest = afterSelf(key);
    if (KeyValueCoding* object = kvcFromVariant(v)) return object->valueForKeyPath(rest.isNull() ? key : rest);
    if (!rest.isNull()) return transformValue(v, rest);
    if (v.metaType().id() == QMetaType::QVariantMap) {
        QVariant current = v;
        for (const QString& part : key.split(QLatin1Char('.'))) {
            if (current.metaType().id() != QMetaType::QVariantMap) return QVariant();
            current = current.toMap().value(part);
        }
        return current;
    }
    return QVariant();
}

// Replaces descriptor j's keys by their rank among the distinct values under
// the full comparison (first comparison, then tie-break): equal values share a
// rank. Lists have few distinct names, so sorting them once and the rows by
// small integers is much cheaper than comparing the strings row by row.
void rankKeys(const std::vector<SortKey>& keys, qsizetype n, qsizetype d, qsizetype j, SortDescriptor::Comparison comparison,
              std::vector<quint32>& ranks)
{
    std::vector<qsizetype> distinct; // a row holding each distinct value
    std::vector<quint32> group(static_cast<size_t>(n));
    QHash<QString, quint32> strings;
    std::unordered_map<qint64, quint32> integers;
    std::unordered_map<qint64, quint32> instants;
    std::unordered_map<quint64, quint32> doubles;
    quint32 nullGroup = UINT32_MAX, otherGroup = UINT32_MAX;
    auto groupOf = [&](auto& map, auto value, qsizetype row) {
        const auto [it, inserted] = map.try_emplace(value, quint32(distinct.size()));
        if (inserted) distinct.push_back(row);
        return it->second;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const SortKey& k = keys[size_t(i * d + j)];
        quint32 g = 0;
        if (k.rank == StringRank) {
            auto it = strings.constFind(k.raw);
            if (it == strings.constEnd()) {
                it = strings.insert(k.raw, quint32(distinct.size()));
                distinct.push_back(i);
            }
            g = *it;
        } else if (k.rank == DateRank) {
            g = groupOf(instants, k.i, i);
        } else if (k.rank == NumberRank && k.integral) {
            g = groupOf(integers, k.i, i);
        } else if (k.rank == NumberRank) {
            quint64 bits = 0;
            std::memcpy(&bits, &k.d, sizeof bits);
            g = groupOf(doubles, bits, i);
        } else {
            quint32& shared = k.rank == NullRank ? nullGroup : otherGroup;
            if (shared == UINT32_MAX) {
                shared = quint32(distinct.size());
                distinct.push_back(i);
            }
            g = shared;
        }
        group[size_t(i)] = g;
    }
    std::vector<quint32> order(distinct.size());
    for (size_t g = 0; g < order.size(); ++g) order[g] = quint32(g);
    auto keyOf = [&](quint32 g) -> const SortKey& { return keys[size_t(distinct[g] * d + j)]; };
    std::sort(order.begin(), order.end(),
              [&](quint32 a, quint32 b) { return compareKeys(keyOf(a), keyOf(b), comparison) < 0; });
    std::vector<quint32> rankOfGroup(distinct.size());
    quint32 rank = 0;
    for (size_t r = 0; r < order.size(); ++r) {
        if (r > 0 && compareKeys(keyOf(order[r - 1]), keyOf(order[r]), comparison) != 0) ++rank;
        rankOfGroup[order[r]] = rank;
    }
    for (qsizetype i = 0; i < n; ++i) ranks[size_t(i * d + j)] = rankOfGroup[group[size_t(i)]];
}

// <0, 0 or >0: by the first of d ranks that differ, in its descriptor's direction.
inline int compareRanks(const quint32* x, const quint32* y, qsizetype d, const std::vector<bool>& ascending)
{
    for (qsizetype j = 0; j < d; ++j)
        if (x[j] != y[j]) return (x[j] < y[j]) == bool(ascending[size_t(j)]) ? -1 : 1;
    return 0;
}

// From this many rows on, sorts go by the ranks of distinct values.
constexpr qsizetype rankedSortFrom = 4096;

// Ranks of one descriptor's values straight from the rows (see rankKeys):
// a key is made only for each distinct value, so that a text is folded
// once, not once per row. Answers false as soon as there are more than
// mostDistinct distinct values.
template <class Value>
bool rankValues(const QList<Value>& items, QVariant (*read)(const Value&, const QString&), const SortDescriptor& descriptor,
                qsizetype d, qsizetype j, qsizetype mostDistinct, std::vector<quint32>& full, std::vector<quint32>& primary)
{
    const qsizetype n = items.size();
    const SortDescriptor::Comparison comparison = descriptor.comparison();
    std::vector<SortKey> distinct;
    std::vector<quint32> group(static_cast<size_t>(n));
    QHash<QString, quint32> strings;
    std::unordered_map<quint64, quint32> others[3]; // integers, other numbers (by their bits), instants
    quint32 nullGroup = UINT32_MAX, otherGroup = UINT32_MAX;
    for (qsizetype i = 0; i < n; ++i) {
        const QVariant v = read(items[i], descriptor.key());
        quint32 g = 0;
        if (v.metaType().id() == QMetaType::QString) {
            const QString& text = *static_cast<const QString*>(v.constData());
            auto it = strings.constFind(text);
            if (it == strings.constEnd()) {
                it = strings.insert(text, quint32(distinct.size()));
                distinct.push_back(makeKey(v, comparison));
            }
            g = *it;
        } else {
            SortKey key = makeKey(v, comparison);
            if (key.rank == NullRank || key.rank == OtherRank || key.rank == StringRank) {
                quint32& shared = key.rank == NullRank ? nullGroup : otherGroup;
                if (key.rank == StringRank) {
                    // A text of another type (never for the model's strings): its own group.
                    g = quint32(distinct.size());
                    distinct.push_back(std::move(key));
                } else {
                    if (shared == UINT32_MAX) {
                        shared = quint32(distinct.size());
                        distinct.push_back(std::move(key));
                    }
                    g = shared;
                }
            } else {
                quint64 bits = quint64(key.i);
                int table = key.rank == DateRank ? 2 : 0;
                if (key.rank == NumberRank && !key.integral) {
                    std::memcpy(&bits, &key.d, sizeof bits);
                    table = 1;
                }
                const auto [it, inserted] = others[table].try_emplace(bits, quint32(distinct.size()));
                if (inserted) distinct.push_back(std::move(key));
                g = it->second;
            }
        }
        if (qsizetype(distinct.size()) > mostDistinct) return false;
        group[size_t(i)] = g;
    }
    std::vector<quint32> order(distinct.size());
    for (size_t g = 0; g < order.size(); ++g) order[g] = quint32(g);
    std::sort(order.begin(), order.end(),
              [&](quint32 a, quint32 b) { return compareKeys(distinct[a], distinct[b], comparison) < 0; });
    std::vector<quint32> rankOfGroup(distinct.size());
    std::vector<quint32> primaryRankOfGroup(distinct.size());
    quint32 rank = 0;
    quint32 primaryRank = 0;
    for (size_t r = 0; r < order.size(); ++r) {
        // The full order refines the first comparison's: one sort serves both.
        if (r > 0 && compareKeys(distinct[order[r - 1]], distinct[order[r]], comparison) != 0) {
            ++rank;
            if (comparePrimary(distinct[order[r - 1]], distinct[order[r]], comparison) != 0) ++primaryRank;
        }
        rankOfGroup[order[r]] = rank;
        primaryRankOfGroup[order[r]] = primaryRank;
    }
    for (qsizetype i = 0; i < n; ++i) {
        full[size_t(i * d + j)] = rankOfGroup[group[size_t(i)]];
        primary[size_t(i * d + j)] = primaryRankOfGroup[group[size_t(i)]];
    }
    return true;
}

// Decorate, sort stably, undecorate.
template <class Value>
std::vector<SortEntry> sortedOrder(const QList<Value>& items, const QList<SortDescriptor>& descriptors,
                                   QVariant (*read)(const Value&, const QString&), bool eachDescriptorSettlesTies = false)
{
    const qsizetype n = items.size();
    const qsizetype d = descriptors.size();
    std::vector<SortDescriptor::Comparison> comparisons;
    std::vector<bool> ascending;
    for (const SortDescriptor& s : descriptors) {
        comparisons.push_back(s.comparison());
        ascending.push_back(s.ascending());
    }
    if (n >= rankedSortFrom && !eachDescriptorSettlesTies && d > 0) {
        // Every descriptor's first comparison, then the tie-breaks (as
        // below), on small integers: each descriptor's distinct values are
        // sorted once (a tree's 100,000 persons have a few thousand last and
        // first names) and every row gets their ranks under the first
        // comparison and under the whole one. Values that hardly repeat
        // (full names) sort better by their inline prefixes, below.
        std::vector<quint32> primary(size_t(n * d));
        std::vector<quint32> full(size_t(n * d));
        bool ranked = true;
        for (qsizetype j = 0; j < d && ranked; ++j)
            ranked = rankValues(items, read, descriptors[j], d, j, n / 4, full, primary);
        if (ranked) {
            std::vector<SortEntry> entries(static_cast<size_t>(n));
            for (qsizetype i = 0; i < n; ++i) entries[size_t(i)].index = quint32(i);
            std::stable_sort(entries.begin(), entries.end(), [&](const SortEntry& x, const SortEntry& y) {
                const size_t ix = size_t(x.index) * size_t(d);
                const size_t iy = size_t(y.index) * size_t(d);
                if (const int c = compareRanks(&primary[ix], &primary[iy], d, ascending)) return c < 0;
                return compareRanks(&full[ix], &full[iy], d, ascending) < 0;
            });
            return entries;
        }
    }
    std::vector<SortKey> keys(static_cast<size_t>(n * d));
    // One descriptor: its key takes both inline slots.
    const qsizetype inlineUnits = d == 1 ? 16 : 8;
    std::vector<SortEntry> entries(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        SortEntry& entry = entries[size_t(i)];
        entry.index = quint32(i);
        for (qsizetype j = 0; j < d; ++j) {
            SortKey& key = keys[size_t(i * d + j)];
            key = makeKey(read(items[i], descriptors[j].key()), comparisons[size_t(j)]);
            if (j < inlineKeys && !eachDescriptorSettlesTies) fillInline(entry, j, key, comparisons[size_t(j)], inlineUnits);
        }
    }
    if (eachDescriptorSettlesTies) {
        std::vector<quint32> ranks(size_t(n * d));
        for (qsizetype j = 0; j < d; ++j) rankKeys(keys, n, d, j, comparisons[size_t(j)], ranks);
        keys.clear();
        keys.shrink_to_fit();
        std::stable_sort(entries.begin(), entries.end(), [&](const SortEntry& x, const SortEntry& y) {
            return compareRanks(&ranks[size_t(x.index) * size_t(d)], &ranks[size_t(y.index) * size_t(d)], d, ascending) < 0;
        });
        return entries;
    }
    // Every descriptor's first comparison, then (only among rows those call
    // equal) the tie-breaks in the same order: "MULLER, Anna" and "muller,
    // Hans" order by first name, and the order stays total.
    std::stable_sort(entries.begin(), entries.end(), [&](const SortEntry& x, const SortEntry& y) {
        const SortKey* kx = &keys[size_t(x.index) * size_t(d)];
        const SortKey* ky = &keys[size_t(y.index) * size_t(d)];
        for (qsizetype j = 0; j < d; ++j) {
            int c = j < inlineKeys ? compareInline(x, y, j, inlineUnits) : 2;
            if (c == 2) c = comparePrimary(kx[j], ky[j], comparisons[size_t(j)]);
            if (c != 0) return ascending[size_t(j)] ? c < 0 : c > 0;
        }
        for (qsizetype j = 0; j < d; ++j) {
            const int c = compareTieBreak(kx[j], ky[j], comparisons[size_t(j)]);
            if (c != 0) return ascending[size_t(j)] ? c < 0 : c > 0;
        }
        return false;
    });
    return entries;
}

QVariant readObject(const Ref<Object>& object, const QString& key) { return valueOfObject(object.get(), key); }

QVariant readVariant(const QVariant& value, const QString& key) { return valueOfVariant(value, key); }

} // namespace SortDescriptorDetail

SortDescriptor::SortDescriptor(QString key, bool ascending, Comparison comparison)
    : key_(std::move(key)), ascending_(ascending), comparison_(comparison)
{
}

SortDescriptor SortDescriptor::sortDescriptorWithKey(const QString& key, bool ascending, Comparison comparison)
{
    return SortDescriptor(key, ascending, comparison);
}

SortDescriptor SortDescriptor::reversedSortDescriptor() const
{
    return SortDescriptor(key_, !ascending_, comparison_);
}

int SortDescriptor::compareObjects(const KeyValueCoding* a, const KeyValueCoding* b) const
{
    using namespace SortDescriptorDetail;
    const int c = compareKeys(makeKey(valueOfObject(a, key_), comparison_), makeKey(valueOfObject(b, key_), comparison_),
                              comparison_);
    return ascending_ ? c : -c;
}

int SortDescriptor::compareValues(const QVariant& a, const QVariant& b, Comparison comparison)
{
    using namespace SortDescriptorDetail;
    return compareKeys(makeKey(a, comparison), makeKey(b, comparison), comparison);
}

void sortObjects(QList<Ref<Object>>& objects, const QList<SortDescriptor>& descriptors)
{
    if (objects.size() < 2 || descriptors.isEmpty()) return;
    const auto order = SortDescriptorDetail::sortedOrder(objects, descriptors, &SortDescriptorDetail::readObject);
    QList<Ref<Object>> sorted;
    sorted.reserve(objects.size());
    for (const auto& entry : order) sorted.append(std::move(objects[entry.index]));
    objects = std::move(sorted);
}

void sortVariants(QVariantList& values, const QList<SortDescriptor>& descriptors, bool eachDescriptorSettlesTies)
{
    if (values.size() < 2 || descriptors.isEmpty()) return;
    const auto order =
        SortDescriptorDetail::sortedOrder(values, descriptors, &SortDescriptorDetail::readVariant, eachDescriptorSettlesTies);
    QVariantList sorted;
    sorted.reserve(values.size());
    for (const auto& entry : order) sorted.append(std::move(values[entry.index]));
    values = std::move(sorted);
}

} // namespace Platform
