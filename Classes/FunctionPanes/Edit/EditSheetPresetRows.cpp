/*
 * Keeps a map from row keys to objects in step with a model, and derives a section's row list from
 * it. An update first drops stale map entries, then fills preset rows, then rebuilds the rows.
 * Edits go the other way: they change the model through the callbacks and adjust the map, but
 * leave the row list as it was until the next update. Lookups therefore read the map, not the
 * rows, and see an edit at once.
 */
#include "Classes/FunctionPanes/Edit/EditSheetPresetRows.h"

#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QSet>

namespace EditSheetPresetRowsDetail {

// A value that must not make an object: an empty text or an empty place.
bool valueDoesNotCreate(const QVariant& value)
{
    // The stored type is tested before each conversion, because a conversion alone would mislead:
    // the number 5 converted to a map is empty, yet it must create an object.
    if (value.typeId() == QMetaType::QString) return value.toString().isEmpty();
    if (value.typeId() == QMetaType::QVariantMap) return value.toMap().isEmpty();
    if (value.typeId() == QMetaType::QVariantHash) return value.toHash().isEmpty();
    return false;
}

} // namespace EditSheetPresetRowsDetail

EditSheetPresetRows::EditSheetPresetRows(Callbacks callbacks)
    : callbacks_(std::move(callbacks))
{
}

EditSheetPresetRows::EditSheetPresetRows(Callbacks callbacks, Options options)
    : callbacks_(std::move(callbacks))
    , options_(std::move(options))
{
}

QString EditSheetPresetRows::composeRowKey(const QString& presetKey, const QString& groupID)
{
    return presetKey + RowKeySeparator + groupID;
}

std::pair<QString, QString> EditSheetPresetRows::splitRowKey(const QString& rowKey)
{
    // The first separator decides, so a group ID may itself contain one but a preset key may not:
    // "K:::::F1" gives "K" and "F1", and "K:::::F1:::::x" gives "K" and "F1:::::x".
    const qsizetype at = rowKey.indexOf(RowKeySeparator);
    if (at < 0) return {rowKey, QString()};
    return {rowKey.left(at), rowKey.mid(at + RowKeySeparator.size())};
}

QString EditSheetPresetRows::presetKeyOfRowKey(const QString& rowKey) const
{
    return options_.grouped ? splitRowKey(rowKey).first : rowKey;
}

void EditSheetPresetRows::setInitialPresetKeys(const QStringList& keys)
{
    presetKeys_.clear();
    // The first occurrence keeps its place: A, B, A becomes A, B. A repeat would otherwise append
    // the same preset row twice.
    for (const QString& key : keys)
        if (!presetKeys_.contains(key)) presetKeys_.append(key);
}

void EditSheetPresetRows::setPresetKeys(const QStringList& keys)
{
    setInitialPresetKeys(keys);
    isFirstUpdate_ = true;
    map_.clear();
}

void EditSheetPresetRows::update(const QList<Platform::ManagedObjectRef>& objects)
{
    allObjects_ = objects;
    // Raw pointers are enough for comparing identity here, since the list of references keeps
    // these objects alive during the call.
    QSet<const Platform::ManagedObject*> present;
    present.reserve(objects.size());
    for (const auto& object : objects) present.insert(object.get());

    // Entries of objects that went away, or whose type changed, leave no
    // entry behind.
    for (auto it = map_.begin(); it != map_.end();) {
        // Null markers pass this test untouched, so they can go on blocking a row in later
        // updates. An erased entry leaves no marker, so its row is open again even when
        // nullMarkerBlocksFilling is on.
        if (it.value() && (!present.contains(it.value().get()) || !objectFitsRowKey(it.value().get(), it.key())))
            it = map_.erase(it);
        else
            ++it;
    }

    // Fill the preset rows: the first object of each preset type, in order,
    // that no preset row shows yet (a retyped object stays where it is).
    QSet<const Platform::ManagedObject*> shown;
    for (auto it = map_.cbegin(); it != map_.cend(); ++it)
        if (it.value()) shown.insert(it.value().get());
    QStringList keysOfObjects;
    // Each object's preset key is asked for once here, instead of again for every preset in the
    // loop below. Index i in this list belongs to index i in objects.
    if (!presetKeys_.isEmpty()) {
        keysOfObjects.reserve(objects.size());
        for (const auto& object : objects) keysOfObjects.append(callbacks_.presetKeyOfObject(object.get()));
    }
    for (const QString& key : std::as_const(presetKeys_)) {
        const auto entry = map_.constFind(key);
        const bool open = entry == map_.constEnd() || (!entry.value() && !options_.nullMarkerBlocksFilling);
        bool taken = false;
        for (qsizetype i = 0; open && i < objects.size(); ++i) {
            // With objects x and y both of type K and no entry for K, x fills the row and y stays
            // a plain row. If the map already shows y, the row is not open and x is the plain one.
            if (keysOfObjects.at(i) != key || shown.contains(objects.at(i).get())) continue;
            map_.insert(key, objects.at(i));
            shown.insert(objects.at(i).get());
            taken = true;
            break;
        }
        // A row that was not open also arrives here with taken false, so the check for an entry
        // keeps a null marker from overwriting the object it shows.
        if (!taken && isFirstUpdate_ && !map_.contains(key)) map_.insert(key, Platform::ManagedObjectRef());
    }

    rows_.clear();
    // The sum is an upper bound, because an object in a preset row is listed only by its key:
    // three objects, one of them shown, and two presets give two plain rows and two preset rows,
    // four of the five reserved.
    rows_.reserve(objects.size() + presetKeys_.size());
    for (const auto& object : objects)
        if (!shown.contains(object.get())) rows_.append(Platform::toVariant(object));
    for (const QString& key : std::as_const(presetKeys_)) rows_.append(key);
    isFirstUpdate_ = false;
}

void EditSheetPresetRows::updateGrouped(const QList<Group>& groups)
{
    allObjects_.clear();
    rows_.clear();
    QSet<QString> presets(presetKeys_.cbegin(), presetKeys_.cend());
    // An event whose type changed leaves the row of its old type.
    for (auto it = map_.begin(); it != map_.end();) {
        // This has to run before the groups are filled. An entry left under the old type would
        // keep the row occupied, and another object of that type would become a plain row.
        if (it.value() && !objectFitsRowKey(it.value().get(), it.key()))
            it = map_.erase(it);
        else
            ++it;
    }
    for (const Group& group : groups) {
        QStringList pending = presetKeys_;
        for (const auto& object : group.objects) {
            allObjects_.append(object);
            const QString key = callbacks_.presetKeyOfObject(object.get());
            if (!presets.contains(key)) {
                rows_.append(Platform::toVariant(object));
                continue;
            }
            // The group is part of the key, so one preset has a separate entry in each group, such
            // as "K:::::F1" and "K:::::F2".
            const QString rowKey = composeRowKey(key, group.groupID);
            const auto entry = map_.constFind(rowKey);
            // A null marker does not block here; nullMarkerBlocksFilling is read only by the
            // ungrouped update.
            if (entry == map_.constEnd() || !entry.value()) {
                map_.insert(rowKey, object);
                rows_.append(rowKey);
                pending.removeOne(key);
            } else if (entry.value().get() != object.get()) {
                rows_.append(Platform::toVariant(object));
            }
        }
        // Pending keys are those not newly filled in this pass. They include rows that already
        // showed their object, which matched neither branch above; the check for an entry leaves
        // that object in place. A newly filled row thus stands where its object came in the group,
        // and the others follow in preset order.
        for (const QString& key : std::as_const(pending)) {
            const QString rowKey = composeRowKey(key, group.groupID);
            rows_.append(rowKey);
            if (!map_.contains(rowKey)) map_.insert(rowKey, Platform::ManagedObjectRef());
        }
    }
    // Whether an object is gone can be judged only now, when allObjects_ holds the objects of
    // every group.
    QSet<const Platform::ManagedObject*> present;
    for (const auto& object : std::as_const(allObjects_)) present.insert(object.get());
    for (auto it = map_.begin(); it != map_.end(); ++it)
        if (it.value() && !present.contains(it.value().get())) it.value() = Platform::ManagedObjectRef();
    isFirstUpdate_ = false;
}

bool EditSheetPresetRows::isPresetRow(const QVariant& rowObject)
{
    return rowObject.typeId() == QMetaType::QString;
}

QString EditSheetPresetRows::rowKeyOfRow(const QVariant& rowObject)
{
    return isPresetRow(rowObject) ? rowObject.toString() : QString();
}

EditSheetPresetRows::Entry EditSheetPresetRows::entryForRowKey(const QString& rowKey) const
{
    const auto entry = map_.constFind(rowKey);
    if (entry == map_.constEnd()) return Entry::None;
    return entry.value() ? Entry::Object : Entry::NullMarker;
}

Platform::ManagedObject* EditSheetPresetRows::objectForRowKey(const QString& rowKey) const
{
    // An object undone or deleted elsewhere counts as gone before the next
    // update drops it.
    Platform::ManagedObject* object = map_.value(rowKey).get();
    return object && !object->isDeleted() ? object : nullptr;
}

Platform::ManagedObject* EditSheetPresetRows::resolve(const QVariant& rowObject) const
{
    if (isPresetRow(rowObject)) return objectForRowKey(rowObject.toString());
    return Platform::objectFromVariant<Platform::ManagedObject>(rowObject);
}

Platform::ManagedObject* EditSheetPresetRows::resolveCreating(const QVariant& rowObject)
{
    if (auto* object = resolve(rowObject)) return object;
    if (isPresetRow(rowObject)) return forceCreate(rowObject.toString());
    return nullptr;
}

QVariant EditSheetPresetRows::valueForPresetRow(const QString& rowKey, const QString& keyPath) const
{
    if (auto* object = objectForRowKey(rowKey)) return object->valueForKeyPath(keyPath);
    return QVariant();
}

Platform::ManagedObject* EditSheetPresetRows::forceCreate(const QString& rowKey)
{
    // Covers whatever the callback changes while it makes the object. When setValue is the caller,
    // this group lies inside the one it has already opened.
    Platform::UndoGrouping group(context_);
    Platform::ManagedObjectRef object = callbacks_.createObject ? callbacks_.createObject(rowKey) : Platform::ManagedObjectRef();
    if (!object) return nullptr;
    map_.insert(rowKey, object);
    return object.get();
}

Platform::ManagedObject* EditSheetPresetRows::setValue(const QVariant& value, const QString& rowKey, const QString& valueKey)
{
    // The argument is a reference, and creating the object may change the storage it refers to, so
    // the value is copied before anything in the model is touched.
    const QVariant copy = value;
    Platform::UndoGrouping group(context_);
    Platform::ManagedObjectRef object(objectForRowKey(rowKey));
    if (!object) {
        // Tested before creation, so that clearing a row that is already empty does not make an
        // object only to remove it again. An existing object skips this test and does receive the
        // empty value.
        if (EditSheetPresetRowsDetail::valueDoesNotCreate(copy)) return nullptr;
        object = Platform::ManagedObjectRef(forceCreate(rowKey));
        if (!object) return nullptr;
    }
    object->setValueForKey(copy, valueKey);
    // Emptiness is judged after the value is set, because this value may be the one that empties
    // or fills the object. While a hold is counted, the emptied object stays in its row until a
    // sweep.
    if (dontRemoveEmptyEventsFromMap_ == 0 && objectIsEmpty(object.get())) {
        removeEmptiedObject(object.get(), options_.keyToClearBeforeRemoval);
        // The whole row key equals the preset key only when ungrouped, so the grouped case is
        // decided first and isPresetKey() is not relied on for a composed key.
        if (options_.grouped || !isPresetKey(rowKey))
            map_.remove(rowKey);
        else
            map_.insert(rowKey, Platform::ManagedObjectRef());
        return nullptr;
    }
    return object.get();
}

void EditSheetPresetRows::sweep()
{
    QList<std::pair<QString, Platform::ManagedObjectRef>> emptied;
    // Candidates are collected before any is removed, because the callbacks and the insert below
    // can change the map and invalidate its iterators. The copied references also keep the objects
    // alive until their turn.
    for (auto it = map_.cbegin(); it != map_.cend(); ++it)
        if (it.value() && !it.value()->isDeleted() && isPresetKey(presetKeyOfRowKey(it.key())) &&
            objectIsEmpty(it.value().get()))
            emptied.append({it.key(), it.value()});
    // Returning here avoids opening an undo group that would hold no change.
    if (emptied.isEmpty()) return;
    Platform::UndoGrouping group(context_);
    for (const auto& [rowKey, object] : std::as_const(emptied)) {
        removeEmptiedObject(object.get(), options_.keyToClearBeforeSweepRemoval);
        map_.insert(rowKey, Platform::ManagedObjectRef());
    }
}

void EditSheetPresetRows::sweepAndRelease()
{
    // The hold still counts during the sweep, so a setValue called from a removal callback does
    // not remove objects on its own. With two holds the counter goes from 2 to 1, and removal
    // stays held for the other widget.
    sweep();
    if (dontRemoveEmptyEventsFromMap_ > 0) --dontRemoveEmptyEventsFromMap_;
}

void EditSheetPresetRows::removeEmptiedObject(Platform::ManagedObject* object, const QString& clearKey)
{
    // Keep the object alive through its removal: the map may hold the last reference.
    Platform::ManagedObjectRef keep(object);
    if (!clearKey.isEmpty()) object->setValueForKey(-1, clearKey);
    if (callbacks_.removeObject) callbacks_.removeObject(object);
}

bool EditSheetPresetRows::objectFitsRowKey(const Platform::ManagedObject* object, const QString& rowKey) const
{
    // Only the type is compared: a grouped key loses its group ID first, so "K:::::F1" is tested
    // as "K".
    return callbacks_.presetKeyOfObject(object) == presetKeyOfRowKey(rowKey);
}

bool EditSheetPresetRows::objectIsEmpty(const Platform::ManagedObject* object) const
{
    // No object is not an empty object, so a null never leads to a removal. The callback, when
    // given, decides alone; without it, an object that is no BaseObject is kept.
    if (!object) return false;
    if (callbacks_.isEmpty) return callbacks_.isEmpty(object);
    if (auto* base = dynamic_cast<const BaseObject*>(object)) return base->isEmpty();
    return false;
}
