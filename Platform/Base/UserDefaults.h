#pragma once

#include "Platform/Base/Object.h"

#include <QByteArray>
#include <QDateTime>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <memory>

class QObject;

namespace Platform {

// The application's settings: typed property-list values by key, kept in one
// JSON file (see docs/settings-file.md), with a volatile registration domain
// of defaults beneath them. Values come back exactly as stored: integers as
// qint64, doubles as double, floats as float, dates as UTC QDateTime with
// millisecond precision, strings, data, lists and string-keyed maps.
//
// Observable per key through the key-value observing mixin: setObject,
// removeObjectForKey, registerDefaults and changes read from the file by
// synchronize() send will/did-change notices for the keys whose value changes.
//
// Reads are thread-safe; writes and notices belong on the main thread. Writes
// to the file are coalesced on the Qt event loop; synchronize() and the
// destructor write at once.
class UserDefaults : public Object {
public:
    // Loads the file if present. A damaged file is logged and left untouched
    // until a value is set; a copy "<file>.damaged" is kept before it is replaced.
    explicit UserDefaults(const QString& filePath);
    ~UserDefaults() override; // writes pending changes

    // The shared instance, on "settings.json" in the configuration directory.
    static UserDefaults* standardUserDefaults();
    // For tests: drops the shared instance (writing it); the next call to
    // standardUserDefaults() makes a new one from the then current path.
    static void resetStandardUserDefaults();

    QString filePath() const { return filePath_; }

    // The persistent value, else the registered default, else an invalid QVariant.
    QVariant objectForKey(const QString& key) const;
    bool hasPersistentValueForKey(const QString& key) const;
    // Stores a property-list value; an invalid or null QVariant removes the key.
    // Anything else (objects, URLs, ...) is logged and not stored.
    void setObject(const QVariant& value, const QString& key);
    void removeObjectForKey(const QString& key);

    // Typed getters convert like their Cocoa counterparts; absent keys answer
    // false, 0, a null string, empty data/lists/maps or an invalid date.
    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    float floatForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QByteArray dataForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;
    QStringList stringArrayForKey(const QString& key) const; // empty if any element is not a string
    QDateTime dateForKey(const QString& key) const;

    void setBool(bool value, const QString& key);
    void setInteger(qint64 value, const QString& key);
    void setDouble(double value, const QString& key);
    void setFloat(float value, const QString& key);

    // The registration domain: volatile, never written to the file; merged
    // over earlier registrations.
    void registerDefaults(const QVariantMap& defaults);
    QVariantMap volatileRegistrationDomain() const;
    QVariantMap persistentDomain() const;
    // The registration domain overlaid by the persistent values.
    QVariantMap dictionaryRepresentation() const;

    // Takes in what another instance wrote to the file meanwhile (for keys not
    // changed here since) and writes pending changes now. False, with a log
    // line, when the file cannot be written.
    bool synchronize();

    // Key-value coding: a key's value is objectForKey(key); setValueForKey
    // stores through setObject, which sends the notices itself.
    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    enum class LoadResult { Missing, Loaded, Damaged };
    LoadResult readFile(QVariantMap* values, QByteArray* digest, QString* problem) const;
    void load();
    bool mergeFromFile(bool notify);
    bool write();
    bool keepDamagedCopy();
    void markDirty(const QString& key);
    void scheduleWrite();
    void replacePersistentDomain(const QVariantMap& values, bool notify);

    const QString filePath_;
    mutable QReadWriteLock lock_;
    QVariantMap persistent_;   // guarded by lock_
    QVariantMap registration_; // guarded by lock_

    // Main thread only.
    QSet<QString> dirtyKeys_;          // changed here since the last write
    bool dirty_ = false;
    bool writeScheduled_ = false;
    bool damaged_ = false;             // the file on disk is damaged and not yet copied aside
    QByteArray fileDigest_;            // of the file as last read or written; detects other writers
    std::unique_ptr<QObject> writeContext_; // scheduled writes die with the instance
};

} // namespace Platform
