#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QObject;

namespace Platform {

class ClassObject;
struct ObservationInfo;

enum KeyValueObservingOption : unsigned {
    KeyValueObservingOptionNew = 0x01,
    KeyValueObservingOptionOld = 0x02,
    KeyValueObservingOptionInitial = 0x04,
    KeyValueObservingOptionPrior = 0x08,
};

enum class KeyValueChangeKind { Setting = 1, Insertion = 2, Removal = 3, Replacement = 4 };

// What an observer is told. oldValue/newValue are filled only when the
// observer asked for them; isPrior marks the notice sent before a change.
struct KeyValueChange {
    KeyValueChangeKind kind = KeyValueChangeKind::Setting;
    QVariant oldValue;
    QVariant newValue;
    QList<qint64> indexes; // for insertions, removals and replacements in ordered to-many keys
    bool isPrior = false;
};

class KeyValueCoding;
using KeyValueObserver = std::function<void(KeyValueCoding* object, const QString& keyPath, const KeyValueChange& change)>;

// Key-value coding and observation, mixed into Platform::Object (model objects)
// and into QObject-based controllers alike. Objects travel in QVariants as
// Ref<Object> or as QObject*; both are reached through kvcFromVariant().
class KeyValueCoding {
public:
    KeyValueCoding() = default;
    KeyValueCoding(const KeyValueCoding&) = delete;
    KeyValueCoding& operator=(const KeyValueCoding&) = delete;
    virtual ~KeyValueCoding();

    // The name under which the class is registered (ClassRegistry); by default
    // the unqualified C++ class name.
    virtual QString className() const;
    // The registered class object, or null; computed keys and dependencies live there.
    virtual const ClassObject* classObject() const;

    // --- coding
    // Subclasses answer their own keys and call the base for the others; the
    // base answers computed keys of the class object, then valueForUndefinedKey.
    virtual QVariant valueForKey(const QString& key) const;
    // Sets a value, wrapped in will/did-change notices when the class notifies
    // automatically for the key. Stores through applyValueForKey.
    void setValueForKey(const QVariant& value, const QString& key);
    // Key paths: "a.b.c", with "@count" (and the other collection operators
    // @sum, @avg, @min, @max) over list values; a list value in the middle of a
    // path maps the rest of the path over its elements.
    QVariant valueForKeyPath(const QString& keyPath) const;
    void setValueForKeyPath(const QVariant& value, const QString& keyPath);

    virtual QVariant valueForUndefinedKey(const QString& key) const;
    virtual void setValueForUndefinedKey(const QVariant& value, const QString& key);

    // --- observation
    virtual bool automaticallyNotifiesObserversForKey(const QString& key) const;
    // Hooks around every change; overriders must call the base.
    virtual void willChangeValueForKey(const QString& key);
    virtual void didChangeValueForKey(const QString& key);
    void willChange(KeyValueChangeKind kind, const QList<qint64>& indexes, const QString& key);
    void didChange(KeyValueChangeKind kind, const QList<qint64>& indexes, const QString& key);

    // Observes a key or key path. The observation ends when the owner QObject is
    // destroyed, when removed by token or owner, or when this object goes away.
    // Returns a token (never 0).
    quint64 addObserver(QObject* owner, const QString& keyPath, unsigned options, KeyValueObserver observer);
    void removeObserver(quint64 token);
    // Removes every observation of this object made by owner (for the key path, when given).
    void removeObserver(QObject* owner, const QString& keyPath = QString());
    bool hasObservers() const;
    bool isObserved(const QString& key) const;

    // Runs f between will- and didChangeValueForKey(key) when the class
    // notifies automatically for key; typed setters use it.
    template <class F>
    void changeValueForKey(const QString& key, F&& f)
    {
        const bool notify = observationInfo_ && automaticallyNotifiesObserversForKey(key);
        if (notify) willChangeValueForKey(key);
        f();
        if (notify) didChangeValueForKey(key);
    }

protected:
    // Stores a value for setValueForKey. The base sets computed keys that have
    // a setter, otherwise calls setValueForUndefinedKey.
    virtual void applyValueForKey(const QVariant& value, const QString& key);

private:
    friend struct ObservationInfo;
    friend class KeyValueObservationCenter;
    ObservationInfo* observationInfo_ = nullptr;
};

// The object a QVariant holds, if it holds a Ref<Object> or a QObject that
// mixes in KeyValueCoding; null otherwise.
KeyValueCoding* kvcFromVariant(const QVariant& value);

// Lists (QVariantList, QStringList and other sequences) as a QVariantList;
// *isList false (and an empty list) for anything else, strings and maps included.
QVariantList listFromVariant(const QVariant& value, bool* isList);

// Two values name the same object (pointer identity for objects, equality otherwise).
bool isSameObject(const QVariant& a, const QVariant& b);

} // namespace Platform
