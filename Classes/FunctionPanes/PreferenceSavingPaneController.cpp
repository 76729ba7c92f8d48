/*
 * Answers key-value reads and writes for a pane controller, turning undeclared keys into stored
 * settings. valueForKey and applyValueForKey try the Qt property table first and pass the rest to
 * KeyValueCoding; the undefined-key pair works on the user defaults and the per-instance cache.
 * Both of these build the stored key through globalKeyForKey, so a subclass that changes it moves
 * reads and writes together.
 */
#include "Classes/FunctionPanes/PreferenceSavingPaneController.h"

#include "Platform/Base/UserDefaults.h"

#include <QMetaObject>
#include <QMetaProperty>

using namespace Platform;

PreferenceSavingPaneController::PreferenceSavingPaneController(QObject* parent)
    : QObject(parent)
{
}

PreferenceSavingPaneController::~PreferenceSavingPaneController() = default;

QString PreferenceSavingPaneController::classNameForSavingPreferences() const
{
    // The cast also gives null for a missing class object, so that case ends at className() too.
    if (auto* cls = dynamic_cast<const PreferenceSavingPaneControllerClass*>(classObject()))
        return cls->nameForSavingPreferences();
    return className();
}

QVariant PreferenceSavingPaneController::classDefaultValueForKeyFromClassObject(const QString& key) const
{
    // The nearest matching class object ends the walk even when its answer is invalid; classes
    // further up are then not asked.
    for (const ClassObject* cls = classObject(); cls; cls = cls->superclass()) {
        if (auto* paneClass = dynamic_cast<const PreferenceSavingPaneControllerClass*>(cls))
            return paneClass->defaultValueForKey(key);
    }
    return QVariant();
}

void PreferenceSavingPaneController::enableUIBindings()
{
    // The cast fixes the variant's type as QObject*, whatever the subclass.
    if (ObjectController* controller = UIBindingsController_.data())
        controller->setContent(QVariant::fromValue(static_cast<QObject*>(this)));
}

void PreferenceSavingPaneController::disableUIBindings()
{
    if (ObjectController* controller = UIBindingsController_.data()) controller->setContent(QVariant());
}

bool PreferenceSavingPaneController::isDeclaredKey(const QString& key) const
{
    if (key.isEmpty()) return false;
    if (metaObject()->indexOfProperty(key.toUtf8().constData()) >= 0) return true;
    const ClassObject* cls = classObject();
    return cls && cls->computedKey(key);
}

QVariant PreferenceSavingPaneController::valueForKey(const QString& key) const
{
    const int index = key.isEmpty() ? -1 : metaObject()->indexOfProperty(key.toUtf8().constData());
    if (index >= 0) return metaObject()->property(index).read(this);
    return KeyValueCoding::valueForKey(key);
}

void PreferenceSavingPaneController::applyValueForKey(const QVariant& value, const QString& key)
{
    const int index = key.isEmpty() ? -1 : metaObject()->indexOfProperty(key.toUtf8().constData());
    // A declared property ends the call even when it is read-only, so its name doesn't fall
    // through to the settings.
    if (index >= 0) {
        const QMetaProperty property = metaObject()->property(index);
        if (property.isWritable()) property.write(this, value);
        return;
    }
    KeyValueCoding::applyValueForKey(value, key);
}

bool PreferenceSavingPaneController::automaticallyNotifiesObserversForKey(const QString& key) const
{
    // Settings announce their change themselves, around the store and before
    // the subclass hook.
    return isDeclaredKey(key);
}

QVariant PreferenceSavingPaneController::valueForUndefinedKey(const QString& key) const
{
    if (key.isNull()) return QVariant();
    // A cached value hides the store until setValueForUndefinedKey replaces or drops it.
    const auto cached = localPreferencesCache_.constFind(key);
    if (cached != localPreferencesCache_.cend()) return cached.value();

    QVariant value;
    if (UserDefaults* store = dictionaryForKey(key)) value = store->objectForKey(globalKeyForKey(key));
    if (!value.isValid()) value = defaultValueForKey(key);
    if (!value.isValid()) value = classDefaultValueForKeyFromClassObject(key);
    // A key with no value anywhere is not cached, so the next read searches again.
    if (value.isValid()) localPreferencesCache_.insert(key, value);
    return value;
}

void PreferenceSavingPaneController::setValueForUndefinedKey(const QVariant& value, const QString& key)
{
    if (key.isNull()) return;
    // The store and cache change between will and did, and the subclass hook runs last, when a
    // read already gives the new value.
    willChangeValueForKey(key);
    if (UserDefaults* store = dictionaryForKey(key)) {
        // An invalid or null value deletes the setting, so the next read falls back to the
        // defaults.
        if (value.isValid() && !value.isNull())
            store->setObject(value, globalKeyForKey(key));
        else
            store->removeObjectForKey(globalKeyForKey(key));
    }
    if (value.isValid() && !value.isNull())
        localPreferencesCache_.insert(key, value);
    else
        localPreferencesCache_.remove(key);
    didChangeValueForKey(key);
    preferenceValueForKeyHasBeenChanged(key);
}

QString PreferenceSavingPaneController::globalKeyForKey(const QString& key) const
{
    // The first use fixes the name for this instance. With the name "Pane", key "width" becomes
    // "Pane_width".
    if (cachedNameForSavingPreferences_.isNull()) cachedNameForSavingPreferences_ = classNameForSavingPreferences();
    return cachedNameForSavingPreferences_ + QLatin1Char('_') + key;
}

UserDefaults* PreferenceSavingPaneController::dictionaryForKey(const QString& key) const
{
    Q_UNUSED(key);
    return UserDefaults::standardUserDefaults();
}

QVariant PreferenceSavingPaneController::defaultValueForKey(const QString& key) const
{
    Q_UNUSED(key);
    return QVariant();
}

void PreferenceSavingPaneController::preferenceValueForKeyHasBeenChanged(const QString& key)
{
    Q_UNUSED(key);
}

#include "moc_PreferenceSavingPaneController.cpp"
