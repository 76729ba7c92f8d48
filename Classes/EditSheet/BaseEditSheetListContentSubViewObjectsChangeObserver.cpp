/*
 * Turns bursts of key-value changes on a set of objects into one delayed call-out. Each
 * observation feeds the changed object and key path into two parallel lists, and the first entry
 * of a burst schedules a timed call on the main run loop, which empties the lists and runs the
 * action. The observed set and the recorded changes are separate state, so the set can be renewed
 * without losing changes that wait for delivery.
 */
#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/RunLoop.h"

BaseEditSheetListContentSubViewObjectsChangeObserver::BaseEditSheetListContentSubViewObjectsChangeObserver(
    QObject* target, Action action)
    : target_(target)
    , action_(std::move(action))
{
}

BaseEditSheetListContentSubViewObjectsChangeObserver::~BaseEditSheetListContentSubViewObjectsChangeObserver()
{
    flushObservedObjects();
}

void BaseEditSheetListContentSubViewObjectsChangeObserver::setObjectsToObserve(const QVariantList& objects,
                                                                                const QStringList& keys)
{
    flushObservedObjects();
    objects_ = objects;
    keys_ = keys;
    // The observations name their object by index, not by a captured
    // reference, so that an observed object does not keep itself alive.
    for (qsizetype index = 0; index < objects_.size(); ++index) {
        Platform::KeyValueCoding* kvc = Platform::kvcFromVariant(objects_.at(index));
        if (!kvc) continue;
        for (const QString& key : std::as_const(keys_)) {
            kvc->addObserver(this, key, Platform::KeyValueObservingOptionNew,
                             [this, index](Platform::KeyValueCoding*, const QString& keyPath,
                                           const Platform::KeyValueChange& change) {
                                 // The list may since have been replaced by a shorter one, so the
                                 // index is checked before it is used. Prior notices, sent before
                                 // the value changes, are not recorded.
                                 if (change.isPrior || index >= objects_.size()) return;
                                 objectDidChange(objects_.at(index), keyPath);
                             });
        }
    }
}

void BaseEditSheetListContentSubViewObjectsChangeObserver::flushObservedObjects()
{
    // Unregistering needs the objects, so it comes before the lists are cleared.
    for (const QVariant& object : std::as_const(objects_)) {
        if (Platform::KeyValueCoding* kvc = Platform::kvcFromVariant(object)) kvc->removeObserver(this);
    }
    objects_.clear();
    keys_.clear();
}

void BaseEditSheetListContentSubViewObjectsChangeObserver::objectDidChange(const QVariant& object,
                                                                           const QString& keyPath)
{
    changedKeys_.append(keyPath);
    changedObjects_.append(object);
    // The flag lets only the first change of a burst start the timer: changes at 0, 4 and 8 ms
    // share the one call due at 10 ms.
    if (willCallOut_) return;
    willCallOut_ = true;
    Platform::RunLoop::main().performAfterDelay(this, 0.01, [this] { callTarget(); });
}

void BaseEditSheetListContentSubViewObjectsChangeObserver::callTarget()
{
    // Taken first: the action usually renews the observations and may cause
    // changes that start the next burst.
    const QStringList keys = std::exchange(changedKeys_, {});
    const QVariantList objects = std::exchange(changedObjects_, {});
    willCallOut_ = false;
    if (!target_ || !action_ || keys.isEmpty()) return;
    // A copy, so that an action which calls setAction() does not destroy the function that is
    // running.
    const Action action = action_;
    if (onlyMostRecent_) {
        action(objects.last(), keys.last());
        return;
    }
    for (qsizetype i = 0; i < keys.size(); ++i) action(objects.at(i), keys.at(i));
}

#include "moc_BaseEditSheetListContentSubViewObjectsChangeObserver.cpp"
