#include "Platform/Store/SortDescriptor.h"

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Store/Predicate.h"
#include "Platform/Store/TextFolding.h"

#include <QDateTime>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>
#include <QElapsedTimer>
#include <cstdio>

namespace Platform {

namespace SortDescriptorDetail {

enum Rank { NullRank, NumberRank, StringRank, DateRank, OtherRank };

// One value made ready for comparing: its kind, and its number, instant or
// (folded) string.
struct SortKey {
    int rank = NullRank;
    bool integral = true;
    bool nan = false;
    qint64 i = 0;
    double d = 0;
    QString primary; // strings: the form compared first
    QString raw;     // strings: the unfolded value, for tie-breaks
};

inline int sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

inline int binary(const QString& a, const QString& b) { return sign(QStringView(a).compare(QStringView(b))); }

inline bool isAsciiDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }

// Runs of ASCII digits compare by numeric value, everything else by code unit.
int numericCompare(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    const qsizetype na = a.size();
    const qsizetype nb = b.size();
    while (i < na && j < nb) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            qsizetype ei = i;
            while (ei < na && isAsciiDigit(a[ei])) ++ei;
            qsizetype ej = j;
            while (ej < nb && isAsciiDigit(b[ej])) ++ej;
            qsizetype zi = i;
            while (zi < ei - 1 && a[zi] == u'0') ++zi;
            qsizetype zj = j;
            while (zj < ej - 1 && b[zj] == u'0') ++zj;
            if (ei - zi != ej - zj) return ei - zi < ej - zj ? -1 : 1;
            for (qsizetype k = 0; k < ei - zi; ++k)
                if (a[zi + k] != b[zj + k]) return a[zi + k] < b[zj + k] ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < na) return 1;
    if (j < nb) return -1;
    return 0;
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
    case QMetaType::QString: {
        key.rank = StringRank;
        key.raw = v.toString();
        switch (comparison) {
        case SortDescriptor::Compare:
        case SortDescriptor::NumericCompare:
            key.primary = key.raw;
            break;
        case SortDescriptor::CaseInsensitiveCompare:
            key.primary = foldString(key.raw, FoldCase);
            break;
        case SortDescriptor::LocalizedCompare:
        case SortDescriptor::LocalizedCaseInsensitiveCompare:
        case SortDescriptor::LocalizedStandardCompare:
            key.primary = foldString(key.raw, FoldAll);
            break;
        }
        return key;
    }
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
        switch (comparison) {
        case SortDescriptor::Compare:
        case SortDescriptor::CaseInsensitiveCompare:
        case SortDescriptor::LocalizedCompare:
        case SortDescriptor::LocalizedCaseInsensitiveCompare:
            return binary(a.primary, b.primary);
        case SortDescriptor::LocalizedStandardCompare:
        case SortDescriptor::NumericCompare:
            return numericCompare(a.primary, b.primary);
        }
        return 0;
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
    while (i < n && isAsciiDigit(s[i])) ++i;
    if (!integer) {
        if (i < n && s[i] == u'.') {
            ++i;
            while (i < n && isAsciiDigit(s[i])) ++i;
        }
        if (i < n && (s[i] == u'e' || s[i] == u'E')) {
            qsizetype j = i + 1;
            if (j < n && (s[j] == u'+' || s[j] == u'-')) ++j;
            if (j < n && isAsciiDigit(s[j])) {
                i = j;
                while (i < n && isAsciiDigit(s[i])) ++i;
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

// Decorate, sort the indexes stably, undecorate.
template <class Value>
std::vector<qsizetype> sortedOrder(const QList<Value>& items, const QList<SortDescriptor>& descriptors,
                                  QVariant (*read)(const Value&, const QString&))
{
    QElapsedTimer timerX; timerX.start();
    const qsizetype n = items.size();
    const qsizetype d = descriptors.size();
    std::vector<SortKey> keys(static_cast<size_t>(n * d));
    for (qsizetype i = 0; i < n; ++i)
        for (qsizetype j = 0; j < d; ++j)
            keys[size_t(i * d + j)] = makeKey(read(items[i], descriptors[j].key()), descriptors[j].comparison());
    fprintf(stderr, "decorate %lld\n", timerX.elapsed());
    std::vector<qsizetype> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::vector<SortDescriptor::Comparison> comparisons;
    std::vector<bool> ascending;
    for (const SortDescriptor& s : descriptors) {
        comparisons.push_back(s.comparison());
        ascending.push_back(s.ascending());
    }
    // Every descriptor's first comparison, then (only among rows those call
    // equal) the tie-breaks in the same order: "MULLER, Anna" and "muller,
    // Hans" order by first name, and the order stays total.
    std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
        const SortKey* kx = &keys[size_t(x * d)];
        const SortKey* ky = &keys[size_t(y * d)];
        for (qsizetype j = 0; j < d; ++j) {
            const int c = comparePrimary(kx[j], ky[j], comparisons[size_t(j)]);
            if (c != 0) return ascending[size_t(j)] ? c < 0 : c > 0;
        }
        for (qsizetype j = 0; j < d; ++j) {
            const int c = compareTieBreak(kx[j], ky[j], comparisons[size_t(j)]);
            if (c != 0) return ascending[size_t(j)] ? c < 0 : c > 0;
        }
        return false;
    });
    fprintf(stderr, "sorted %lld\n", timerX.elapsed());
    return order;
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
    const std::vector<qsizetype> order = SortDescriptorDetail::sortedOrder(objects, descriptors, &SortDescriptorDetail::readObject);
    QList<Ref<Object>> sorted;
    sorted.reserve(objects.size());
    for (qsizetype i : order) sorted.append(std::move(objects[i]));
    objects = std::move(sorted);
}

void sortVariants(QVariantList& values, const QList<SortDescriptor>& descriptors)
{
    if (values.size() < 2 || descriptors.isEmpty()) return;
    const std::vector<qsizetype> order = SortDescriptorDetail::sortedOrder(values, descriptors, &SortDescriptorDetail::readVariant);
    QVariantList sorted;
    sorted.reserve(values.size());
    for (qsizetype i : order) sorted.append(std::move(values[i]));
    values = std::move(sorted);
}

} // namespace Platform
