/*
 * Keeps class objects by name and answers questions about them by walking from a class up through
 * its superclasses. Each class object holds its own computed keys and dependency tables;
 * dependency lookups merge these along the chain and keep results in per-class caches, so const
 * methods still write. A superclass is stored as a name and looked up in the shared registry each
 * time, so registering, replacing or removing one class can change the chains of others. That is
 * why a change to a table or to the registry empties the caches of all registered classes.
 */
#include "Platform/Base/ClassRegistry.h"

#include <QSet>

namespace Platform {

ClassObject::ClassObject(QString name, QString superclassName)
    : name_(std::move(name)), superclassName_(std::move(superclassName))
{
}

ClassObject::~ClassObject() = default;

// Null both for a root class and for a superclass whose name is not registered at the moment, so
// either one ends a walk up the chain.
const ClassObject* ClassObject::superclass() const
{
    return superclassName_.isEmpty() ? nullptr : ClassRegistry::shared().classNamed(superclassName_);
}

bool ClassObject::isSubclassOfClass(const QString& name) const
{
    // Bounded walk: a mistaken registration cycle must not hang the caller.
    int depth = 0;
    for (const ClassObject* c = this; c && depth < 64; c = c->superclass(), ++depth)
        if (c->name_ == name) return true;
    return false;
}

void ClassObject::addComputedKey(const QString& key, ComputedKey computed)
{
    // Copied first, because computed is moved into its table below. The dependencies go into the
    // same tables that serve stored keys, so the dependency lookups need not know which kind a key
    // is.
    const QStringList paths = computed.dependentKeyPaths;
    const QStringList settings = computed.dependentSettings;
    computed_.insert(key, std::move(computed));
    if (!paths.isEmpty()) affecting_[key] = paths;
    if (!settings.isEmpty()) settings_[key] = settings;
    ClassRegistry::shared().invalidateCaches();
}

void ClassObject::addComputedKey(const QString& key, std::function<QVariant(const KeyValueCoding*)> getter,
                                 QStringList dependentKeyPaths, QStringList dependentSettings)
{
    ComputedKey computed;
    computed.getter = std::move(getter);
    computed.dependentKeyPaths = std::move(dependentKeyPaths);
    computed.dependentSettings = std::move(dependentSettings);
    addComputedKey(key, std::move(computed));
}

void ClassObject::setKeyPathsForValuesAffectingKey(const QString& key, const QStringList& keyPaths)
{
    affecting_[key] = keyPaths;
    ClassRegistry::shared().invalidateCaches();
}

void ClassObject::setSettingsAffectingKey(const QString& key, const QStringList& settingsKeys)
{
    settings_[key] = settingsKeys;
    ClassRegistry::shared().invalidateCaches();
}

// The nearest class wins, so a subclass replaces an inherited computed key. The pointer leads into
// that class's hash, so do not keep it across a later addComputedKey on the class.
const ComputedKey* ClassObject::computedKey(const QString& key) const
{
    int depth = 0;
    for (const ClassObject* c = this; c && depth < 64; c = c->superclass(), ++depth) {
        auto it = c->computed_.constFind(key);
        if (it != c->computed_.constEnd()) return &it.value();
    }
    return nullptr;
}

QStringList ClassObject::keyPathsForValuesAffectingKey(const QString& key) const
{
    // Asked for each key of each object observed: a page observing hundreds
    // of events asks thousands of times.
    const auto cached = affectingCache_.constFind(key);
    if (cached != affectingCache_.constEnd()) return cached.value();
    // Lists add up along the chain instead of replacing each other, nearest class first: a, b here
    // and b, c in the superclass give a, b, c.
    QStringList result;
    int depth = 0;
    for (const ClassObject* c = this; c && depth < 64; c = c->superclass(), ++depth) {
        for (const QString& path : c->affecting_.value(key))
            if (!result.contains(path)) result.append(path);
    }
    // Empty results are cached too, so a key without dependencies also skips the walk next time.
    affectingCache_.insert(key, result);
    return result;
}

QStringList ClassObject::settingsAffectingKey(const QString& key) const
{
    const auto cached = settingsCache_.constFind(key);
    if (cached != settingsCache_.constEnd()) return cached.value();
    QStringList result;
    int depth = 0;
    for (const ClassObject* c = this; c && depth < 64; c = c->superclass(), ++depth) {
        for (const QString& s : c->settings_.value(key))
            if (!result.contains(s)) result.append(s);
    }
    settingsCache_.insert(key, result);
    return result;
}

// The reference points into closureCache_. A later insertion for another key, or invalidateCaches,
// can end its validity, so copy the list if it must last.
const QStringList& ClassObject::dependencyClosureForKey(const QString& key) const
{
    auto it = closureCache_.constFind(key);
    if (it != closureCache_.constEnd()) return it.value();
    // Breadth-first over dependent keys of the same object; a key path's first
    // key is what may itself be a dependent key here.
    QStringList closure;
    QSet<QString> visited{key};
    QStringList queue{key};
    // If total depends on price and order.count, and price on base, the closure is price,
    // order.count, base: a dotted path is listed but not followed. visited keeps keys that depend
    // on each other from looping.
    while (!queue.isEmpty()) {
        const QString current = queue.takeFirst();
        for (const QString& path : keyPathsForValuesAffectingKey(current)) {
            if (!closure.contains(path)) closure.append(path);
            const QString first = path.section(QLatin1Char('.'), 0, 0);
            if (!visited.contains(first) && path == first) {
                visited.insert(first);
                queue.append(first);
            }
        }
    }
    return closureCache_.insert(key, closure).value();
}

QStringList ClassObject::keysAffectedBySetting(const QString& settingsKey) const
{
    QStringList keys;
    int depth = 0;
    for (const ClassObject* c = this; c && depth < 64; c = c->superclass(), ++depth) {
        for (auto it = c->settings_.constBegin(); it != c->settings_.constEnd(); ++it)
            if (it.value().contains(settingsKey) && !keys.contains(it.key())) keys.append(it.key());
    }
    // Keys depending on those keys change as well.
    for (int i = 0; i < keys.size(); ++i) {
        // keys grows while it is walked, so indirect dependents are reached: with a setting behind
        // A, B depending on A, and C on B, the result is A, B, C.
        for (const ClassObject* c = this; c; c = c->superclass()) {
            for (auto it = c->affecting_.constBegin(); it != c->affecting_.constEnd(); ++it)
                if (it.value().contains(keys[i]) && !keys.contains(it.key())) keys.append(it.key());
            // depth carries on across all keys, so a superclass cycle cannot keep this loop
            // running forever.
            if (++depth > 4096) break;
        }
    }
    return keys;
}

ClassRegistry& ClassRegistry::shared()
{
    static ClassRegistry registry;
    return registry;
}

ClassObject* ClassRegistry::registerClass(std::unique_ptr<ClassObject> classObject)
{
    std::shared_ptr<ClassObject> shared(std::move(classObject));
    ClassObject* raw = shared.get();
    // A replaced class object stays alive: callers may have cached it.
    if (auto old = classes_.value(raw->className())) retired_.push_back(std::move(old));
    classes_.insert(raw->className(), std::move(shared));
    ++generation_;
    invalidateCaches();
    return raw;
}

void ClassRegistry::unregisterClass(const QString& name)
{
    auto old = classes_.take(name);
    if (!old) return;
    retired_.push_back(std::move(old));
    ++generation_;
    invalidateCaches();
}

ClassObject* ClassRegistry::ensureClass(const QString& name, const QString& superclassName)
{
    // An existing class is returned as it is; superclassName is used only when a new one is made.
    if (ClassObject* existing = mutableClassNamed(name)) return existing;
    return registerClass(std::make_unique<ClassObject>(name, superclassName));
}

const ClassObject* ClassRegistry::classNamed(const QString& name) const
{
    auto it = classes_.constFind(name);
    return it == classes_.constEnd() ? nullptr : it.value().get();
}

ClassObject* ClassRegistry::mutableClassNamed(const QString& name)
{
    auto it = classes_.constFind(name);
    return it == classes_.constEnd() ? nullptr : it.value().get();
}

// A null Ref means either an unknown name or a class object without a factory, since
// ClassObject::createObject returns null by default.
Ref<Object> ClassRegistry::createObject(const QString& name) const
{
    const ClassObject* c = classNamed(name);
    return c ? c->createObject() : Ref<Object>();
}

QObject* ClassRegistry::createQObject(const QString& name, QObject* parent) const
{
    const ClassObject* c = classNamed(name);
    return c ? c->createQObject(parent) : nullptr;
}

QStringList ClassRegistry::classNames() const
{
    QStringList names = classes_.keys();
    names.sort();
    return names;
}

// Leaves out the class itself. Sorting gives a stable order, which iterating a QHash does not.
QStringList ClassRegistry::subclassesOfClass(const QString& name) const
{
    QStringList names;
    for (auto it = classes_.constBegin(); it != classes_.constEnd(); ++it)
        if (it.value()->className() != name && it.value()->isSubclassOfClass(name)) names.append(it.key());
    names.sort();
    return names;
}

void ClassRegistry::invalidateCaches()
{
    for (const auto& c : std::as_const(classes_)) {
        c->closureCache_.clear();
        c->affectingCache_.clear();
        c->settingsCache_.clear();
    }
}

} // namespace Platform
