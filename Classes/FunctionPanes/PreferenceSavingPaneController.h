#pragma once

#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/UI/ObjectController.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace Platform {
class UserDefaults;
}

// The root of pane and sub-view controllers: every key the controller does
// not declare itself (a Q_PROPERTY, a computed key of its class object, or a
// key a subclass answers in valueForKey/applyValueForKey) is a setting of the
// user defaults, stored under "<settings name>_<key>" (see globalKeyForKey).
//
// Reading a key looks, in this order, at the instance's cache, the user
// defaults (registered defaults included), the instance's defaultValueForKey,
// and the class object's defaultValueForKey. What was found is cached under
// the plain key; a default is never written to the user defaults. Storing a
// key tells observers of the key (will/did), writes the setting and the cache,
// then calls preferenceValueForKeyHasBeenChanged.
//
// Class operations (nameForSavingPreferences, defaultValueForKey) live on the
// class object, a PreferenceSavingPaneControllerClass. A subclass provides them
// as static functions and registers with PreferenceSavingPaneControllerClassOf:
//
//     static QString nameForSavingPreferences();             // null: the class name
//     static QVariant classDefaultValueForKey(const QString&); // nil: no default
//
// Main thread only.
class PreferenceSavingPaneController : public QObject, public Platform::KeyValueCoding {
    Q_OBJECT
    Q_PROPERTY(Platform::ObjectController* UIBindingsController READ UIBindingsController WRITE setUIBindingsController)
public:
    explicit PreferenceSavingPaneController(QObject* parent = nullptr);
    ~PreferenceSavingPaneController() override;

    // --- class operations, reached through the class object; the C++ forms
    // the class object template forwards to.
    static QString nameForSavingPreferences() { return QString(); }
    static QVariant classDefaultValueForKey(const QString& key) { Q_UNUSED(key); return QVariant(); }

    // The settings name of this instance's class: the class object's
    // nameForSavingPreferences, or the class name when the class is not
    // registered as a PreferenceSavingPaneControllerClass.
    QString classNameForSavingPreferences() const;
    // The class object's defaultValueForKey, from the nearest class up the
    // superclass chain that is a PreferenceSavingPaneControllerClass; nil without one.
    QVariant classDefaultValueForKeyFromClassObject(const QString& key) const;

    // --- instance operations
    Q_INVOKABLE virtual void awakeFromNib() {}

    // The outlet to the nib's object controller (not owned).
    Platform::ObjectController* UIBindingsController() const { return UIBindingsController_.data(); }
    void setUIBindingsController(Platform::ObjectController* controller) { UIBindingsController_ = controller; }
    // Makes the controller the content of UIBindingsController (when set).
    virtual void enableUIBindings();
    // Sets the content of UIBindingsController to nil (when set).
    virtual void disableUIBindings();

    // Declared properties are answered here; every other key is a setting.
    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;
    QVariant valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const QVariant& value, const QString& key) override;

    // The settings key: settings name, "_", key.
    virtual QString globalKeyForKey(const QString& key) const;
    // The store of the setting for key: the standard user defaults.
    virtual Platform::UserDefaults* dictionaryForKey(const QString& key) const;
    // Asked before the class operation of the same name; nil in the base.
    virtual QVariant defaultValueForKey(const QString& key) const;
    // Called after every stored setting; nothing in the base.
    virtual void preferenceValueForKeyHasBeenChanged(const QString& key);

    const QVariantMap& localPreferencesCache() const { return localPreferencesCache_; }
    const QString& cachedNameForSavingPreferences() const { return cachedNameForSavingPreferences_; }

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;
    // True for keys the controller declares itself (Q_PROPERTY or computed key).
    virtual bool isDeclaredKey(const QString& key) const;

private:
    QPointer<Platform::ObjectController> UIBindingsController_;
    mutable QVariantMap localPreferencesCache_;
    mutable QString cachedNameForSavingPreferences_;
};

// The class object of PreferenceSavingPaneController and its subclasses.
class PreferenceSavingPaneControllerClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    // The settings name; the class name in the base.
    virtual QString nameForSavingPreferences() const { return className(); }
    // The class-wide default of a key; nil in the base.
    virtual QVariant defaultValueForKey(const QString& key) const { Q_UNUSED(key); return QVariant(); }
};

// Registers T with its class operations forwarded to T's static functions (a
// subclass without its own inherits its superclass's, as class methods do).
template <class T, class Base = PreferenceSavingPaneControllerClass>
class PreferenceSavingPaneControllerClassOf : public Platform::QObjectClass<T, Base> {
public:
    using Platform::QObjectClass<T, Base>::QObjectClass;
    QString nameForSavingPreferences() const override
    {
        const QString name = T::nameForSavingPreferences();
        return name.isNull() ? this->className() : name;
    }
    QVariant defaultValueForKey(const QString& key) const override { return T::classDefaultValueForKey(key); }
};
