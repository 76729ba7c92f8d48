/*
 * Answers settings through a proxy object, so that a binding to "values.<key>" can read, write and
 * observe one setting. A read looks first among the kept changes, then in the defaults, then among
 * the initial values. A write goes straight to the defaults or is kept, as appliesImmediately_
 * says. Reading or writing a key also starts an observation on the defaults, whose notices are
 * repeated on the proxy; while a change to that key is kept they are held back, because the shown
 * value stays the same.
 */
#include "Platform/UI/UserDefaultsController.h"

#include "Platform/Base/Object.h"
#include "Platform/Base/UserDefaults.h"

namespace Platform {

// The object behind "values": its keys are the settings.
class UserDefaultsControllerValues : public Object {
public:
    explicit UserDefaultsControllerValues(UserDefaultsController* controller) : controller_(controller) {}
    QString className() const override { return QStringLiteral("UserDefaultsControllerValues"); }
    QVariant valueForKey(const QString& key) const override
    {
        return controller_ ? controller_->valueForSetting(key) : QVariant();
    }
    // Notices come from the defaults (or the controller, for kept values).
    bool automaticallyNotifiesObserversForKey(const QString&) const override { return false; }
    void detach() { controller_ = nullptr; }

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (controller_) controller_->setValueForSetting(value, key);
    }

private:
    // Not owned. The proxy can outlive the controller, since values() hands it out; detach() then
    // clears this.
    UserDefaultsController* controller_;
};

UserDefaultsController::UserDefaultsController(UserDefaults* defaults, const QVariantMap& initialValues, QObject* parent)
    : QObject(parent), fixedDefaults_(defaults), values_(new UserDefaultsControllerValues(this)),
      initialValues_(initialValues)
{
}

UserDefaultsController::~UserDefaultsController()
{
    // Whoever still holds the proxy now reads invalid values and has writes ignored, instead of
    // reaching a destroyed controller.
    values_->detach();
    // The observation handlers hold a bare pointer to this controller, so they must end with it.
    delete followOwner_;
}

UserDefaultsController* UserDefaultsController::sharedUserDefaultsController()
{
    static UserDefaultsController* shared = new UserDefaultsController;
    return shared;
}

UserDefaults* UserDefaultsController::defaults() const
{
    // Without fixed defaults the standard ones are looked up at each call, so a replacement is
    // picked up at the next read or write, where followKey() re-attaches.
    return fixedDefaults_ ? fixedDefaults_ : UserDefaults::standardUserDefaults();
}

QVariant UserDefaultsController::values() const
{
    return toVariant(values_);
}

void UserDefaultsController::followKey(const QString& key) const
{
    UserDefaults* current = defaults();
    if (followed_.get() != current) {
        delete followOwner_; // ends the observations of the previous defaults
        followOwner_ = new QObject;
        followedKeys_.clear();
        followed_ = Ref<UserDefaults>(current);
    }
    if (!current || followedKeys_.contains(key)) return;
    followedKeys_.insert(key);
    UserDefaultsControllerValues* values = values_.get();
    const UserDefaultsController* self = this;
    // The prior option brings two calls per change, one before and one after, which map onto the
    // two halves of the proxy's own notice.
    current->addObserver(followOwner_, key, KeyValueObservingOptionPrior,
                         [values, self, key](KeyValueCoding*, const QString&, const KeyValueChange& change) {
                             // A kept value hides the stored one.
                             if (self->unapplied_.contains(key)) return;
                             if (change.isPrior) values->willChangeValueForKey(key);
                             else values->didChangeValueForKey(key);
                         });
}

QVariant UserDefaultsController::valueForSetting(const QString& key) const
{
    followKey(key);
    // With 5 kept, 3 stored and 1 initial this answers 5; after revert() it answers 3, and 1 when
    // nothing is stored either.
    if (unapplied_.contains(key)) return unapplied_.value(key);
    const QVariant stored = defaults() ? defaults()->objectForKey(key) : QVariant();
    return stored.isValid() ? stored : initialValues_.value(key);
}

void UserDefaultsController::setValueForSetting(const QVariant& value, const QString& key)
{
    // Followed before writing, so that the write's notice is passed on even for a key that has not
    // been read yet.
    followKey(key);
    if (appliesImmediately_) {
        if (defaults()) defaults()->setObject(value, key); // its notice reaches observers of "values.<key>"
        return;
    }
    changeUnapplied([&] { unapplied_.insert(key, value); }, {key});
}

void UserDefaultsController::changeUnapplied(const std::function<void()>& change, const QStringList& keys)
{
    const bool had = hasUnappliedChanges();
    // The "will" notices go out before change() runs, while the old values can still be read; the
    // "did" notices follow in reverse order, so that the pairs nest.
    willChangeValueForKey(QStringLiteral("hasUnappliedChanges"));
    for (const QString& k : keys) values_->willChangeValueForKey(k);
    change();
    for (auto it = keys.crbegin(); it != keys.crend(); ++it) values_->didChangeValueForKey(*it);
    (void)had;
    didChangeValueForKey(QStringLiteral("hasUnappliedChanges"));
}

void UserDefaultsController::setInitialValues(const QVariantMap& values)
{
    setValueForKey(values, QStringLiteral("initialValues"));
}

void UserDefaultsController::setAppliesImmediately(bool flag)
{
    setValueForKey(flag, QStringLiteral("appliesImmediately"));
}

void UserDefaultsController::save(QObject*)
{
    if (unapplied_.isEmpty()) return;
    const QVariantMap kept = unapplied_;
    // Dropped first, so that the defaults' notices reach the observers.
    willChangeValueForKey(QStringLiteral("hasUnappliedChanges"));
    unapplied_.clear();
    if (UserDefaults* d = defaults()) {
        for (auto it = kept.cbegin(); it != kept.cend(); ++it) d->setObject(it.value(), it.key());
    }
    didChangeValueForKey(QStringLiteral("hasUnappliedChanges"));
}

void UserDefaultsController::revert(QObject*)
{
    if (unapplied_.isEmpty()) return;
    // keys() is evaluated before the call, so the list of keys to announce is complete although
    // the lambda empties the map.
    changeUnapplied([this] { unapplied_.clear(); }, unapplied_.keys());
}

void UserDefaultsController::revertToInitialValues(QObject*)
{
    for (auto it = initialValues_.cbegin(); it != initialValues_.cend(); ++it) setValueForSetting(it.value(), it.key());
}

QVariant UserDefaultsController::valueForKey(const QString& key) const
{
    if (key == QLatin1String("values")) return values();
    if (key == QLatin1String("hasUnappliedChanges")) return hasUnappliedChanges();
    if (key == QLatin1String("appliesImmediately")) return appliesImmediately_;
    if (key == QLatin1String("initialValues")) return initialValues_;
    return KeyValueCoding::valueForKey(key);
}

bool UserDefaultsController::automaticallyNotifiesObserversForKey(const QString& key) const
{
    // Announced by hand in changeUnapplied() and save(), since it is derived from unapplied_ and
    // has no setter.
    if (key == QLatin1String("hasUnappliedChanges")) return false;
    return KeyValueCoding::automaticallyNotifiesObserversForKey(key);
}

void UserDefaultsController::applyValueForKey(const QVariant& value, const QString& key)
{
    if (key == QLatin1String("appliesImmediately")) {
        appliesImmediately_ = value.toBool();
        // Turning it on applies what was kept.
        if (appliesImmediately_) save();
    } else if (key == QLatin1String("initialValues")) {
        initialValues_ = value.toMap();
    } else {
        KeyValueCoding::applyValueForKey(value, key);
    }
}

} // namespace Platform
