#include "Platform/Store/StringPool.h"

#include <QHash>
#include <unordered_set>

namespace Platform {

namespace string_pool_detail {
struct Hash {
    using is_transparent = void;
    size_t operator()(QStringView text) const noexcept { return size_t(qHash(text)); }
};
struct Equal {
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};
struct Usage {
    quint32 lookups = 0;
    quint32 hits = 0;
    bool pooled = true;
};
} // namespace string_pool_detail

using namespace string_pool_detail;

struct StringPool::Impl {
    std::unordered_set<QString, Hash, Equal> strings;
    QHash<const AttributeDescription*, Usage> usage;
    // The attribute asked last: rows fill one attribute after the other, so this saves most lookups of usage.
    const AttributeDescription* lastAttribute = nullptr;
    Usage* lastUsage = nullptr;

    Usage& usageOf(const AttributeDescription* attribute)
    {
        if (attribute != lastAttribute || !lastUsage) {
            lastUsage = &usage[attribute];
            lastAttribute = attribute;
        }
        return *lastUsage;
    }

    // Counts a lookup; after the sample, an attribute with fewer than one
    // repeat in four lookups leaves the pool.
    void count(Usage& u, bool hit)
    {
        if (u.lookups >= Sample) return;
        ++u.lookups;
        if (hit) ++u.hits;
        if (u.lookups == Sample && u.hits * 4 < u.lookups) u.pooled = false;
    }
};

StringPool::StringPool() : d(std::make_unique<Impl>()) {}
StringPool::~StringPool() = default;

QString StringPool::intern(const AttributeDescription* attribute, QStringView text)
{
    if (text.isEmpty()) return QString(QLatin1String(""));
    if (text.size() > LongestPooled) return text.toString();
    Usage& u = d->usageOf(attribute);
    if (!u.pooled) return text.toString();
    auto found = d->strings.find(text);
    d->count(u, found != d->strings.end());
    if (found != d->strings.end()) return *found;
    return *d->strings.insert(text.toString()).first;
}

QString StringPool::intern(const AttributeDescription* attribute, const QString& text)
{
    if (text.isEmpty()) return text.isNull() ? QString(QLatin1String("")) : text;
    if (text.size() > LongestPooled) return text;
    Usage& u = d->usageOf(attribute);
    if (!u.pooled) return text;
    auto found = d->strings.find(QStringView(text));
    d->count(u, found != d->strings.end());
    if (found != d->strings.end()) return *found;
    // A literal or a piece of a longer string is copied so that the pool holds exactly the text.
    const bool exact = text.data_ptr().isMutable() && text.data_ptr().freeSpaceAtBegin() == 0 && text.capacity() == text.size();
    return *d->strings.insert(exact ? text : QString(text.constData(), text.size())).first;
}

qsizetype StringPool::size() const
{
    return qsizetype(d->strings.size());
}

void StringPool::clear()
{
    d->strings.clear();
    d->usage.clear();
    d->lastAttribute = nullptr;
    d->lastUsage = nullptr;
}

} // namespace Platform
