/*
 * Looks up user-visible texts in JSON string tables, which are read on first use and then shared
 * between threads through one cache. A lookup turns its bundle argument into a folder name, takes
 * the table from the cache or the disk, and answers the key itself when no text is found. The
 * cache holds tables of one resources directory generation, and a lookup that sees another number
 * empties it first. Bundle identifiers live in a separate map under their own mutex, which is
 * released before the cache lock is taken.
 */
#include "Platform/Base/Localization.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Log.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QWriteLocker>

#include <memory>

namespace Platform {

namespace LocalizationDetail {

using StringTable = QHash<QString, QString>;

struct Cache {
    QReadWriteLock lock;
    // "bundle/table" -> texts; a missing or unreadable table is cached empty.
    QHash<QString, std::shared_ptr<const StringTable>> tables;
    // The AppPaths generation the tables were read under; they count only while the two numbers
    // are equal.
    quint64 resourcesGeneration = 0;
};

Cache& cache()
{
    static Cache c;
    return c;
}

void logLine(const QString& line)
{
    Platform::log(line);
}

// Table and bundle names become path components; anything that could leave
// the strings folder is refused.
bool isSafeName(const QString& name)
{
    // The leading dot rule covers "." and ".." as well as hidden names.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

StringTable loadTable(const QString& bundle, const QString& table)
{
    StringTable texts;
    // The empty result is cached like any other, so the refusal is logged once per load and not at
    // each lookup.
    if (!isSafeName(bundle) || !isSafeName(table)) {
        logLine(QStringLiteral("Localization: refusing string table \"%1\" of bundle \"%2\": not a plain name")
                    .arg(table, bundle));
        return texts;
    }
    const QString path = AppPaths::resourcesDirectory() + QStringLiteral("/strings/") + bundle
        + QLatin1Char('/') + table + QStringLiteral(".json");
    QFile file(path);
    if (!file.exists())
        return texts; // a table that is not there is simply empty
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(QStringLiteral("Localization: cannot read string table %1: %2").arg(path, file.errorString()));
        return texts;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        logLine(QStringLiteral("Localization: malformed string table %1: %2 at offset %3; using the keys instead")
                    .arg(path, error.errorString())
                    .arg(error.offset));
        return texts;
    }
    // A top-level array is valid JSON and passes the parse check, so it has to be caught here.
    if (!document.isObject()) {
        logLine(QStringLiteral("Localization: malformed string table %1: not a JSON object; using the keys instead")
                    .arg(path));
        return texts;
    }
    const QJsonObject object = document.object();
    texts.reserve(object.size());
    QStringList ignored;
    // With {"a": "x", "b": 3}, "a" is stored and "b" goes into the single log line below; looking
    // up "b" then yields "b".
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.value().isString())
            texts.insert(it.key(), it.value().toString());
        else
            ignored.append(it.key());
    }
    if (!ignored.isEmpty())
        logLine(QStringLiteral("Localization: string table %1: ignoring entries that are not texts: %2")
                    .arg(path, ignored.join(QStringLiteral(", "))));
    return texts;
}

std::shared_ptr<const StringTable> tableFor(const QString& bundle, const QString& table)
{
    Cache& c = cache();
    // The pairs "a/b" + "c" and "a" + "b/c" share a key, but loadTable refuses both, so the shared
    // entry is empty for either.
    const QString cacheKey = bundle + QLatin1Char('/') + table;
    // Taken before the load: if the number moves on meanwhile, the cache still carries the older
    // one and the next lookup empties it.
    const quint64 generation = AppPaths::resourcesDirectoryGeneration();
    {
        // Hits share this lock. The inner scope must end before the write lock is requested, since
        // a QReadWriteLock cannot be upgraded and the thread would wait for itself.
        QReadLocker read(&c.lock);
        if (c.resourcesGeneration == generation) {
            const auto it = c.tables.constFind(cacheKey);
            if (it != c.tables.constEnd())
                return it.value();
        }
    }
    QWriteLocker write(&c.lock);
    if (c.resourcesGeneration != generation) {
        c.tables.clear();
        c.resourcesGeneration = generation;
    }
    // Another thread may have loaded it while we waited for the lock.
    const auto it = c.tables.constFind(cacheKey);
    if (it != c.tables.constEnd())
        return it.value();
    // Loading under the write lock means that threads missing the same table read its file once;
    // other lookups wait meanwhile.
    auto loaded = std::make_shared<const StringTable>(loadTable(bundle, table));
    c.tables.insert(cacheKey, loaded);
    return loaded;
}

QMutex identifiersMutex;
// Hands out a reference to the shared map, so callers hold identifiersMutex for as long as they
// use it.
QHash<QString, QString>& bundleIdentifiers()
{
    static QHash<QString, QString> identifiers;
    return identifiers;
}

QString bundleForName(const QString& name)
{
    QMutexLocker locker(&identifiersMutex);
    // An unregistered name maps to itself. The result is not looked up again, so identifiers do
    // not chain.
    return bundleIdentifiers().value(name, name);
}

} // namespace LocalizationDetail

void registerBundleIdentifier(const QString& identifier, const QString& bundle)
{
    // A second registration of the same identifier replaces the first.
    QMutexLocker locker(&LocalizationDetail::identifiersMutex);
    LocalizationDetail::bundleIdentifiers().insert(identifier, bundle);
}

QString localizedString(const QString& key, const QString& table, const QString& bundle)
{
    if (key.isEmpty())
        return key;
    const QString bundleName = bundle.isEmpty() ? QStringLiteral("main") : LocalizationDetail::bundleForName(bundle);
    const QString tableName = table.isEmpty() ? QStringLiteral("Localizable") : table;
    // The shared pointer keeps the table alive through the search, even if another thread clears
    // the cache now. A key whose text is empty counts as found and yields the empty text.
    const auto texts = LocalizationDetail::tableFor(bundleName, tableName);
    const auto it = texts->constFind(key);
    return it != texts->constEnd() ? it.value() : key;
}

QString localizedStringFromTable(const QString& key, const QString& table)
{
    return localizedString(key, table, QString());
}

void resetLocalizationCache()
{
    LocalizationDetail::Cache& c = LocalizationDetail::cache();
    QWriteLocker write(&c.lock);
    c.tables.clear();
}

} // namespace Platform
