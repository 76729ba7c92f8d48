#pragma once

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Ref.h"
#include "Platform/Base/UserDefaults.h"

#include <QObject>
#include <QSet>
#include <functional>
#include <QVariantMap>

namespace Platform {

class UserDefaultsControllerValues;

// A controller over the user defaults that controls bind to: "values.<key>"
// reads and writes the setting <key>, and observers of "values.<key>" hear
// when the setting changes from anywhere (once the key has been read through
// "values", as a binding does when it first shows it).
//
// With appliesImmediately (the default) a write goes to the defaults at once;
// without it writes are kept here (and shown) until save(), and revert()
// drops them. A key neither kept here nor in the defaults answers its value
// in initialValues.
//
// Observable keys: "values", "hasUnappliedChanges", "appliesImmediately",
// "initialValues".
class UserDefaultsController : public QObject, public KeyValueCoding {
public:
    // defaults null: always the then standard defaults (tests replace them).
    explicit UserDefaultsController(UserDefaults* defaults = nullptr, const QVariantMap& initialValues = {},
                                    QObject* parent = nullptr);
    ~UserDefaultsController() override;

    static UserDefaultsController* sharedUserDefaultsController();

    UserDefaults* defaults() const;
    // The proxy (a Ref<Object>) answering "<key>".
    QVariant values() const;

    const QVariantMap& initialValues() const { return initialValues_; }
    void setInitialValues(const QVariantMap& values);
    bool appliesImmediately() const { return appliesImmediately_; }
    void setAppliesImmediately(bool flag);
    bool hasUnappliedChanges() const { return !unapplied_.isEmpty(); }

    // The value shown for key, and writing it (through appliesImmediately).
    QVariant valueForSetting(const QString& key) const;
    void setValueForSetting(const QVariant& value, const QString& key);

    // Writes the kept changes to the defaults.
    Q_INVOKABLE void save(QObject* sender = nullptr);
    // Drops the kept changes.
    Q_INVOKABLE void revert(QObject* sender = nullptr);
    // Sets every key of initialValues to its initial value (kept or applied
    // as appliesImmediately says).
    Q_INVOKABLE void revertToInitialValues(QObject* sender = nullptr);

    QVariant valueForKey(const QString& key) const override;
    bool automaticallyNotifiesObserversForKey(const QString& key) const override;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    friend class UserDefaultsControllerValues;
    // Follows key on the defaults (re-attaching when the standard defaults changed).
    void followKey(const QString& key) const;
    void changeUnapplied(const std::function<void()>& change, const QStringList& keys);

    UserDefaults* fixedDefaults_;
    Ref<UserDefaultsControllerValues> values_;
    QVariantMap initialValues_;
    QVariantMap unapplied_;
    bool appliesImmediately_ = true;
    mutable Ref<UserDefaults> followed_;   // held so that its address cannot be reused
    mutable QSet<QString> followedKeys_;
    mutable QObject* followOwner_ = nullptr;
};

} // namespace Platform
