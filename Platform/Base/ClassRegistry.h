#pragma once

#include "Platform/Base/Object.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace Platform {

// A computed key: answered by a getter rather than stored, with the key paths
// (on the same object) and the user-defaults keys its value depends on.
struct ComputedKey {
    std::function<QVariant(const KeyValueCoding*)> getter;
    std::function<void(KeyValueCoding*, const QVariant&)> setter; // optional
    QStringList dependentKeyPaths;
    QStringList dependentSettings;
};

// The class object of a registered class: its name, its superclass, how to
// make an instance, and the class-wide key-value description. Class operations
// that subclasses override live on subclasses of ClassObject with virtual
// methods (see docs/architecture.md).
class ClassObject {
public:
    ClassObject(QString name, QString superclassName);
    virtual ~ClassObject();

    const QString& className() const { return name_; }
    const QString& superclassName() const { return superclassName_; }
    const ClassObject* superclass() const;
    // True for the class itself and every class below it.
    bool isSubclassOfClass(const QString& name) const;

    virtual Ref<Object> createObject() const { return {}; }
    virtual QObject* createQObject(QObject* parent = nullptr) const { Q_UNUSED(parent); return nullptr; }

    // --- key-value description (inherited by subclasses)
    void addComputedKey(const QString& key, ComputedKey computed);
    void addComputedKey(const QString& key, std::function<QVariant(const KeyValueCoding*)> getter,
                        QStringList dependentKeyPaths = {}, QStringList dependentSettings = {});
    // Declares that key's value changes when any of the key paths changes
    // (for stored keys as well as computed ones).
    void setKeyPathsForValuesAffectingKey(const QString& key, const QStringList& keyPaths);
    void setSettingsAffectingKey(const QString& key, const QStringList& settingsKeys);

    const ComputedKey* computedKey(const QString& key) const;
    // Direct dependencies, merged along the superclass chain.
    QStringList keyPathsForValuesAffectingKey(const QString& key) const;
    QStringList settingsAffectingKey(const QString& key) const;
    // Every key path that key depends on, through dependent keys of the same
    // object, computed once and cached.
    const QStringList& dependencyClosureForKey(const QString& key) const;
    // The keys of this class (and its superclasses) that depend on settingsKey.
    QStringList keysAffectedBySetting(const QString& settingsKey) const;

private:
    QString name_;
    QString superclassName_;
    QHash<QString, ComputedKey> computed_;
    QHash<QString, QStringList> affecting_;
    QHash<QString, QStringList> settings_;
    mutable QHash<QString, QStringList> closureCache_;
    mutable QHash<QString, QStringList> affectingCache_;
    mutable QHash<QString, QStringList> settingsCache_;
    friend class ClassRegistry;
};

template <class T, class Base = ClassObject>
class ObjectClass : public Base {
public:
    using Base::Base;
    Ref<Object> createObject() const override { return Ref<Object>(make<T>().get()); }
};

template <class T, class Base = ClassObject>
class QObjectClass : public Base {
public:
    using Base::Base;
    QObject* createQObject(QObject* parent = nullptr) const override { return new T(parent); }
};

// Finds classes by name. Registration is explicit: each library has one
// function that registers its classes, called at start-up and by tests.
class ClassRegistry {
public:
    static ClassRegistry& shared();

    // Registers (or replaces) a class object; returns it.
    ClassObject* registerClass(std::unique_ptr<ClassObject> classObject);
    template <class Meta, class... Args>
    Meta* registerClass(Args&&... args)
    {
        return static_cast<Meta*>(registerClass(std::make_unique<Meta>(std::forward<Args>(args)...)));
    }
    // Removes a class, so that lookups answer null as before it was
    // registered (tests of callers that wait for a class); the class object
    // stays alive for callers that cached it.
    void unregisterClass(const QString& name);
    // A plain class object for a class that needs no factory, so that its key-value
    // description has somewhere to live.
    ClassObject* ensureClass(const QString& name, const QString& superclassName = QString());

    const ClassObject* classNamed(const QString& name) const;
    ClassObject* mutableClassNamed(const QString& name);
    template <class Meta>
    const Meta* classNamed(const QString& name) const { return dynamic_cast<const Meta*>(classNamed(name)); }

    Ref<Object> createObject(const QString& name) const;
    QObject* createQObject(const QString& name, QObject* parent = nullptr) const;

    QStringList classNames() const;
    QStringList subclassesOfClass(const QString& name) const;

    void invalidateCaches();
    // Goes up with every registration, so that callers caching class objects
    // can tell when to look again.
    quint64 generation() const { return generation_; }

private:
    QHash<QString, std::shared_ptr<ClassObject>> classes_;
    std::vector<std::shared_ptr<ClassObject>> retired_;
    quint64 generation_ = 0;
};

} // namespace Platform
