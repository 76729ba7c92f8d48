#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// Observes given key paths of given objects and calls its target once, 0.01
// seconds after the first change of a burst, so that a section reloads once
// however many of its row objects changed together.
//
// Objects are model objects (Ref<Object>) or key-value coding QObjects in
// QVariants; the observer keeps them alive while it observes them. The call
// goes out only while the target lives. By default the call carries the most
// recent change only; with onlyCallWithMostRecentChangeIfMultipleChanges off
// every recorded change is delivered, in order. Main thread only.
class BaseEditSheetListContentSubViewObjectsChangeObserver : public QObject {
    Q_OBJECT
public:
    // Called with the changed object (as observed) and the key path.
    using Action = std::function<void(const QVariant& object, const QString& keyPath)>;

    BaseEditSheetListContentSubViewObjectsChangeObserver(QObject* target, Action action);
    ~BaseEditSheetListContentSubViewObjectsChangeObserver() override;

    // Drops the current observations, then observes every key path of every
    // object. Objects that are not key-value coding are skipped. A pending
    // call-out still goes out.
    void setObjectsToObserve(const QVariantList& objects, const QStringList& keys);
    // Stops every observation and drops the objects and keys.
    void flushObservedObjects();

    bool onlyCallWithMostRecentChangeIfMultipleChanges() const { return onlyMostRecent_; }
    void setOnlyCallWithMostRecentChangeIfMultipleChanges(bool on) { onlyMostRecent_ = on; }
    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    const Action& action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }

    const QVariantList& observedObjects() const { return objects_; }
    const QStringList& observedKeys() const { return keys_; }
    bool willCallOut() const { return willCallOut_; }

private:
    void objectDidChange(const QVariant& object, const QString& keyPath);
    void callTarget();

    QVariantList objects_;
    QStringList keys_;
    QPointer<QObject> target_;
    Action action_;
    QStringList changedKeys_;
    QVariantList changedObjects_;
    bool willCallOut_ = false;
    bool onlyMostRecent_ = true;
};
