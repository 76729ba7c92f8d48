/*
 * Serves nibs from one table shared by both methods, filling it at the first successful request
 * for a name.
 */
#include "Classes/Foundation/NibCache.h"

#include <QHash>

namespace NibCacheFile {

QHash<QString, std::shared_ptr<Platform::Nib>>& nibs()
{
    static QHash<QString, std::shared_ptr<Platform::Nib>> dictionary;
    return dictionary;
}

} // namespace NibCacheFile

std::shared_ptr<Platform::Nib> NibCache::nibNamed(const QString& name)
{
    if (name.isNull()) return nullptr;
    auto& nibs = NibCacheFile::nibs();
    const auto found = nibs.constFind(name);
    if (found != nibs.constEnd()) return found.value();
    if (!Platform::Nib::hasNib(name)) return nullptr;
    std::shared_ptr<Platform::Nib> nib = Platform::Nib::nibNamed(name);
    if (!nib || !nib->isValid()) return nullptr;
    // Only a nib that passed both checks is stored, so a hit above is returned without testing it
    // again.
    nibs.insert(name, nib);
    return nib;
}

void NibCache::removeAllNibs()
{
    NibCacheFile::nibs().clear();
}
