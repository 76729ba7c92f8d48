/*
 * Keeps one in-memory object per store ID, records what is inserted, updated and deleted, and
 * writes those changes to SQLite in one transaction. Stored objects begin as faults and take their
 * values from a row when touched or fetched. Relationship changes alter both ends together, mark
 * what a save must write and feed pending_, which processPendingChanges later turns into
 * notifications and observer calls. Fetches run SQL over the stored rows and judge changed objects
 * in memory, so results include unsaved work. Inserting and fetching need an open store; closing
 * it drops unsaved changes and lets go of the objects.
 */
#include "Platform/Store/ManagedObjectContext.h"

#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/MemoryRelease.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/PredicateSql.h"
#include "Platform/Store/SqliteStore.h"
#include "Platform/Store/StringPool.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <algorithm>

namespace Platform {

using PropertyKind = EntityDescription::PropertyKind;

// One registered entity observer, with its keys worked out in advance so that noteKeyChanged can
// test a change by set lookups. It is held through shared pointers, because processPendingChanges
// runs over a copy of the observers while their callbacks may remove some.
struct ManagedObjectContext::EntityObservation {
    quint64 token = 0;
    QPointer<QObject> owner;
    // Tells an observer registered without an owner from one whose owner has been destroyed. In
    // both cases the QPointer is null, but processPendingChanges skips only the second.
    bool hasOwner = false;
    const EntityDescription* entity = nullptr;
    QSet<QString> keys;
    // For each observed key, what it depends on (its closure), once.
    QHash<QString, QStringList> closures;
    // One hop across a relationship: an observed key that is, or depends on,
    // "r.key" changes when the object at the other end of r changes key or
    // anything key depends on there.
    struct Hop {
        // The key as the observer asked for it. A change at the far end is reported under this
        // key, on the near object, and not under the destination key that really changed.
        QString observedKey;
        const EntityDescription::Property* relationship = nullptr;
        // The part of the path after its first dot, plus what that key depends on in the
        // destination's class. If "r.name" is observed and name depends on first and last, the set
        // holds name, first and last.
        QSet<QString> destinationKeys;
    };
    QList<Hop> hops;
    EntityObserver observer;
    // Settings observers registered on behalf of this observation. Their callbacks capture the
    // context, so they have to be removed together with the observation or when the context is
    // destroyed.
    QList<quint64> settingsTokens;
};

// What happened since the last processPendingChanges.
struct ManagedObjectContext::Pending {
    QSet<qint64> inserted, updated;                // resolved through the context's change sets
    QHash<qint64, ManagedObjectRef> deleted;       // kept: an inserted object deleted again is nowhere else
    // The reference keeps the changed object alive until observers are told. The set holds
    // observed keys, already translated from the key that changed, for all observers together;
    // processPendingChanges picks out those of each observer.
    QHash<qint64, QPair<ManagedObjectRef, QSet<QString>>> keyChanges; // only while entity observers exist
    QHash<quint64, QSet<QString>> settingsChanges;                      // observer token → keys
    bool isEmpty() const
    {
        return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty() && keyChanges.isEmpty() && settingsChanges.isEmpty();
    }
};

namespace context_detail {

// The main run loop belongs to the main thread; a context a worker made
// processes its changes when it saves (or when asked) instead.
bool isOnMainThread(const QObject* object)
{
    // Without an application object there is no main thread to compare with, and the object is
    // treated as being on it.
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || object->thread() == app->thread();
}

} // namespace context_detail
using namespace context_detail;

// A fault takes the values of its row.
void ManagedObjectContext::fillFromRow(ManagedObject* object, const SqliteStore::Row& row)
{
    // Takes the object off the fault list, so that a later loadValues does not ask for its row
    // again. The emptiness check avoids creating an entry for the entity through operator[] when
    // no faults are known.
    if (!faults_.isEmpty()) faults_[object->entity()].remove(object->objectID());
    // The slots must exist before the row is written into them, and awakeFromFetch comes last so
    // that it finds the values in place.
    object->allocateSlots();
    row.fill(object->slots_, strings_.get());
    object->awakeFromFetch();
}

ManagedObjectContext::ManagedObjectContext(std::shared_ptr<const ManagedObjectModel> model, QObject* parent)
    : QObject(parent), model_(std::move(model)), strings_(std::make_unique<StringPool>()), pending_(std::make_unique<Pending>())
{
}

ManagedObjectContext::~ManagedObjectContext()
{
    // The scheduled call captures this context and must not run after it is gone.
    // scheduleProcessing posts to the run loop only on the main thread, so only there is anything
    // to cancel.
    if (isOnMainThread(this)) RunLoop::main().cancelPreviousPerformRequests(this);
    for (auto it = entityObservers_.begin(); it != entityObservers_.end(); ++it)
        for (quint64 t : it.value()->settingsTokens) UserDefaults::standardUserDefaults()->removeObserver(t);
    // The change sets hold references, and dropping them first leaves the identity map to let go
    // of its objects in one place. An empty Pending is put in, not null, so that code running
    // while objects are released can still dereference pending_.
    pending_.reset(new Pending);
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
    // Objects that outlive the context keep their values but no longer reach it.
    releaseRegisteredObjects();
    // Small contexts (a sheet's, a test's) leave too little to be worth it.
    releaseMemoryWhenDestroyed_.armed = mostRegistered_ >= 20000;
}

// Done in a member's destructor because members are destroyed after the body of the context's
// destructor, when the objects have already been let go. What else is gone by then depends on the
// order in which the class declares its members, so moving this member changes how much memory can
// be handed back. The context arms it when at least 20000 objects were registered at one time.
ManagedObjectContext::ReleaseMemoryWhenDestroyed::~ReleaseMemoryWhenDestroyed()
{
    if (armed) releaseFreeMemoryToSystem();
}

bool ManagedObjectContext::openStore(const QString& path, OpenMode mode, Error* error)
{
    // A store already open is closed before anything is checked, and its unsaved changes go with
    // it. If opening then fails, the context is left without a store.
    closeStore();
    if (!model_->isFinalized()) {
        if (error) *error = Error(StoreErrorDomain, StoreIOError, QStringLiteral("The model is not finalised."));
        return false;
    }
    store_ = SqliteStore::open(path, model_, mode == OpenMode::CreateIfMissing, error);
    return bool(store_);
}

void ManagedObjectContext::closeStore()
{
    if (!store_) return;
    // The order matters: rollback retires the unsaved inserts and empties the change sets and
    // undo, then the objects are released, and the string pool used to fill them is cleared after
    // that. The store goes last.
    rollback();
    releaseRegisteredObjects();
    strings_->clear();
    store_.reset();
}

QString ManagedObjectContext::storePath() const
{
    return store_ ? store_->path() : QString();
}

QString ManagedObjectContext::storeIdentifier() const
{
    return store_ ? store_->identifier() : QString();
}

// ---------------------------------------------------------------- identity

// The map holds a reference to every object it answers, so that an object
// handed out stays alive, whoever still points at it, until the context closes.
void ManagedObjectContext::registerObject(ManagedObject* object)
{
    auto it = registered_.find(object->objectID());
    if (it != registered_.end()) {
        // Registering the same object again adds no second reference; the map owns exactly one for
        // each entry, which retireObject or releaseRegisteredObjects later takes over or gives
        // back.
        if (it.value() == object) return;
        // Another object already answers for this ID. It is retired first, so that one ID never
        // leads to two objects through the map.
        retireObject(it.value());
    }
    object->retain();
    registered_.insert(object->objectID(), object);
    mostRegistered_ = std::max(mostRegistered_, registered_.size());
}

// Only reached by an object that dies while still in the map, which the map's
// own reference rules out; kept so that such an object never leaves a
// dangling entry behind.
void ManagedObjectContext::unregisterObject(ManagedObject* object)
{
    // The pointer is compared as well as the ID, since a newer object may have taken over the same
    // ID, and its entry must stay.
    auto it = registered_.find(object->objectID());
    if (it != registered_.end() && it.value() == object) {
        registered_.erase(it);
        if (object->isFault()) faults_[object->entity()].remove(object->objectID());
    }
}

// An object whose deletion was saved, or whose insert was rolled back, leaves
// the map and the context but is kept until the context closes: lists, sheets
// and undo may still point at it, and find it deleted instead of freed.
void ManagedObjectContext::retireObject(ManagedObject* object)
{
    auto it = registered_.find(object->objectID());
    if (it == registered_.end() || it.value() != object) return;
    registered_.erase(it);
    if (object->isFault()) faults_[object->entity()].remove(object->objectID());
    // A null context is also the mark by which undelete recognises an object whose deletion has
    // been saved.
    object->context_ = nullptr;
    retired_.insert(ManagedObjectRef::adopt(object)); // takes over the map's reference
}

void ManagedObjectContext::releaseRegisteredObjects()
{
    // The map is emptied before any object is released. An object that dies in the loop then finds
    // no entry of its own in unregisterObject, and the loop runs over a separate hash that nothing
    // else changes.
    const QHash<qint64, ManagedObject*> objects = std::exchange(registered_, {});
    faults_.clear();
    for (ManagedObject* o : objects) o->context_ = nullptr;
    // Released after every object has left, since one may take others with it.
    for (ManagedObject* o : objects) o->release();
    retired_.clear();
}

QList<ManagedObjectRef> ManagedObjectContext::registeredObjects() const
{
    QList<ManagedObjectRef> objects;
    objects.reserve(registered_.size());
    for (ManagedObject* o : registered_) objects.append(ManagedObjectRef(o));
    return objects;
}

// Makes an object and enters it in the identity map. The reference from instantiate is adopted
// without adding one, and the map retains its own, so the object outlives the reference returned
// here. The ID must be set by attach before registerObject, which uses it as the key.
ManagedObjectRef ManagedObjectContext::makeObject(const EntityDescription* entity, qint64 id)
{
    ManagedObject* raw = entity->instantiate();
    ManagedObjectRef object = ManagedObjectRef::adopt(raw);
    object->attach(this, entity, id);
    registerObject(object.get());
    return object;
}

const EntityDescription* ManagedObjectContext::entityForObjectID(qint64 id) const
{
    return store_ ? store_->entityForID(id) : nullptr;
}

ManagedObjectRef ManagedObjectContext::objectWithID(qint64 id)
{
    // An object that is registered is returned as it is, even when it is marked deleted;
    // existingObjectWithID is the variant that filters those out.
    if (ManagedObject* o = registered_.value(id)) return ManagedObjectRef(o);
    const EntityDescription* e = entityForObjectID(id);
    if (!e || e->isAbstract()) return {};
    // Listed as a fault so that loadValues can bring it along with others of its entity. Nothing
    // checks here that the row exists; a missing row shows up on first use, when loadValues logs
    // it and leaves the object empty.
    faults_[e].insert(id);
    return makeObject(e, id); // a fault, filled when touched
}

ManagedObjectRef ManagedObjectContext::existingObjectWithID(qint64 id)
{
    // An object deleted but not yet saved still has its row, so the store would say it exists. The
    // object in memory decides, and the answer is null.
    if (ManagedObject* o = registered_.value(id)) return o->isDeleted() ? ManagedObjectRef() : ManagedObjectRef(o);
    if (!store_ || !store_->rowExists(id)) return {};
    return objectWithID(id);
}

// Builds the text form that objectForID reads back, from the store's identifier, the entity name
// and the sequence part of the ID. Sequence 42 of an entity Note gives a string ending in
// /Note/p42. An ID whose entity is unknown gives an empty string.
QString ManagedObjectContext::objectIDString(qint64 id) const
{
    const EntityDescription* e = entityForObjectID(id);
    if (!e) return QString();
    return QStringLiteral("x-orvanta://%1/%2/p%3").arg(store_->identifier(), e->name()).arg(SqliteStore::sequenceOfID(id));
}

ManagedObjectRef ManagedObjectContext::objectForID(const QString& objectIDString)
{
    // Compiled once and shared between calls. The limit of thirteen digits keeps the conversion
    // below from overflowing, as 9999999999999 fits easily into 64 bits.
    static const QRegularExpression pattern(QStringLiteral("^x-orvanta://([0-9A-Fa-f-]{36})/([A-Za-z_][A-Za-z0-9_]*)/p([0-9]{1,13})$"));
    if (!store_) return {};
    const QRegularExpressionMatch match = pattern.match(objectIDString);
    if (!match.hasMatch()) return {};
    // IDs mean something only within their own store. A string written for another store is
    // refused even if the same entity and sequence exist here. Case is ignored because the
    // identifier is hexadecimal.
    if (match.captured(1).compare(store_->identifier(), Qt::CaseInsensitive) != 0) return {};
    const EntityDescription* e = model_->entity(match.captured(2));
    if (!e || e->isAbstract()) return {};
    bool ok = false;
    const qint64 sequence = match.captured(3).toLongLong(&ok);
    // The sequence must fit into SequenceBits bits, because makeID combines it with the entity's
    // code and a larger number would not describe a row of that entity. Zero is refused as well.
    if (!ok || sequence <= 0 || sequence >= (qint64(1) << SqliteStore::SequenceBits)) return {};
    return existingObjectWithID(SqliteStore::makeID(store_->codeForEntity(e), sequence));
}

// There are no temporary IDs to convert: insertNewObject already takes the final ID from the
// store. What remains is a check that each object belongs to this context and has a positive ID.
// The first one that does not, a null reference included, ends the check with an error.
bool ManagedObjectContext::obtainPermanentIDsForObjects(const QList<ManagedObjectRef>& objects, Error* error) const
{
    for (const ManagedObjectRef& object : objects) {
        if (object && object->managedObjectContext() == this && object->objectID() > 0) continue;
        if (error)
            *error = Error(StoreErrorDomain, StoreForeignObjectError,
                           QStringLiteral("An object does not belong to this context."));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- faults

void ManagedObjectContext::loadValues(ManagedObject* object)
{
    const EntityDescription* e = object->entity();
    // An inserted object has no row yet, and without a store or entity there is nothing to ask.
    // The object gets empty slots instead of a query.
    if (!store_ || !e || object->isInserted()) {
        object->allocateSlots();
        return;
    }
    // The faults of the same entity registered right now come along, in one query.
    QSet<qint64>& pending = faults_[e];
    // Removed before the list is built, so that the object's own ID is not requested twice.
    pending.remove(object->objectID());
    QList<qint64> ids{object->objectID()};
    // At most 64 IDs go into one query: the touched object and up to 63 others. With 100 faults
    // waiting, the rest stay listed for a later call. The IDs are copied because fillFromRow takes
    // entries out of this same set while the rows arrive.
    for (auto it = pending.constBegin(); it != pending.constEnd() && ids.size() < 64; ++it) ids.append(*it);
    Error error;
    const bool ok = store_->loadRows(e, ids, [&](qint64 id, const SqliteStore::Row& row) {
        ManagedObject* target = registered_.value(id);
        // An awakeFromFetch run for an earlier row may already have touched and filled this
        // object. Filling it again would overwrite values that may have been changed since.
        if (!target || !target->isFault()) return;
        fillFromRow(target, row);
    }, &error);
    if (!ok) logf(QStringLiteral("Objects could not be read: %@"), error.description());
    // Still a fault means that the read failed or that the row is not there. Empty slots let the
    // caller go on reading the object.
    if (object->isFault()) {
        logf(QStringLiteral("An object of %@ could not be read from the store (%@); it is shown empty."), e->name(), object->objectIDString());
        object->allocateSlots();
    }
}

void ManagedObjectContext::loadToMany(ManagedObject* object, const EntityDescription::Property& property)
{
    QList<qint64> ids;
    // An inserted object has no stored relationships, so its list starts out empty without a
    // query.
    if (store_ && !object->isInserted()) {
        Error error;
        if (!store_->toManyIDs(property, object->objectID(), &ids, &error))
            logf(QStringLiteral("A relationship could not be read: %@"), error.description());
    }
    // Deleted members whose deletion is not saved yet are gone already.
    if (!deleted_.isEmpty()) ids.removeIf([this](qint64 id) { return deleted_.contains(id); });
    // The slot array has to exist before a list can be stored in it; the object itself may still
    // be a fault at this point.
    object->allocateSlots();
    ObjectSlots::setToMany(object->slots_, property, std::move(ids));
}

// ---------------------------------------------------------------- changes

void ManagedObjectContext::scheduleProcessing()
{
    // Many changes lead to one call at the end of the pass. On a worker thread the flag is set but
    // nothing is posted, and the changes wait in pending_ until save or an explicit call.
    // processPendingChanges and rollback clear the flag.
    if (processingScheduled_) return;
    processingScheduled_ = true;
    if (!isOnMainThread(this)) return;
    RunLoop::main().callAtEndOfPass(this, QStringLiteral("processPendingChanges"), [this] { processPendingChanges(); });
}

void ManagedObjectContext::objectWillChange(ManagedObject* object)
{
    // A deleted object must not enter the updated set, or save would try to update a row that it
    // is about to delete.
    if (object->isDeleted()) {
        scheduleProcessing();
        return;
    }
    if (object->isInserted()) {
        // Announced as updated once its insert was announced in an earlier
        // pass (within the same pass the insert covers it): lists showing
        // an object made and not yet saved follow its later changes.
        pending_->updated.insert(object->objectID());
        scheduleProcessing();
        return;
    }
    // The state bit guards updated_, so the reference is stored once per save. The pending set is
    // filled on every change instead, because it is emptied after each pass while updated_ lasts
    // until the save. RowDirty is not set here: an object of which only a to-many list changed
    // counts as updated, but its row need not be written.
    if (!(object->state_ & ManagedObject::Updated)) {
        object->state_ |= ManagedObject::Updated;
        updated_.insert(object->objectID(), ManagedObjectRef(object));
    }
    pending_->updated.insert(object->objectID());
    scheduleProcessing();
}

void ManagedObjectContext::registerUndo(ManagedObject* target, std::function<void()> action)
{
    if (undoManager_ && undoManager_->isUndoRegistrationEnabled()) undoManager_->registerUndo(target, std::move(action));
}

// True while the undo group in which the object was inserted is still open. Undoing that group
// deletes the object, so undo entries for its single values would add nothing. An insertGroup_ of
// 0 means that no group was recorded, and the serial is cut to 32 bits because it is stored that
// way.
bool ManagedObjectContext::undoIsImpliedByInsertion(const ManagedObject* object) const
{
    return object->isInserted() && object->insertGroup_ != 0 && undoManager_
        && quint32(undoManager_->openGroupSerial()) == object->insertGroup_;
}

// Records the list by its slot, once, for save to write. Which object and slot to pass matters:
// save writes join rows only through the property that owns the join table.
void ManagedObjectContext::markToManyDirty(ManagedObject* object, int slot)
{
    QVarLengthArray<int, 2>& dirty = dirtyToMany_[object->objectID()];
    if (!dirty.contains(slot)) dirty.append(slot);
}

// Changes a to-one relationship together with its inverse: all will notices, then both ends, then
// all did notices, then undo and observers. Passing null clears the relationship. changeToMany
// uses this for one-to-many lists as well, since the member's to-one is what the store keeps.
void ManagedObjectContext::setToOne(ManagedObject* object, const EntityDescription::Property& property, ManagedObject* destination,
                                    bool notifySelf)
{
    // Objects of another context or of an unsuitable entity are refused with a log entry, before
    // anything has been touched.
    if (destination && (destination->managedObjectContext() != this || !destination->entity()->isKindOfEntity(property.destination))) {
        logf(QStringLiteral("%@.%@ cannot hold %@"), object->entity()->name(), property.relationship->name, destination->description());
        return;
    }
    object->fireFault();
    const qint64 oldID = object->toOneID(property);
    const qint64 newID = destination ? destination->objectID() : 0;
    // Setting the value already there sends no notice, marks nothing for saving and leaves no undo
    // entry. changeToMany relies on this when it only moves a member within its list.
    if (oldID == newID) return;
    // References to all ends are held from here on, because observers run in between and the undo
    // action needs the objects later.
    ManagedObjectRef keepObject(object);
    ManagedObjectRef old = oldID ? objectWithID(oldID) : ManagedObjectRef();
    ManagedObjectRef fresh(destination);
    // Both ends are written below: they must hold their values first.
    if (old) old->fireFault();
    if (fresh) fresh->fireFault();
    const RelationshipDescription* inverse = property.inverse;
    const EntityDescription::Property* oldInverse = old && inverse ? old->entity()->property(inverse->name) : nullptr;
    const EntityDescription::Property* newInverse = fresh && inverse ? fresh->entity()->property(inverse->name) : nullptr;

    // One-to-one: the destination's current partner lets go first.
    if (newInverse && !inverse->toMany) {
        fresh->fireFault();
        const qint64 partner = fresh->toOneID(*newInverse);
        if (partner && partner != object->objectID()) {
            // If A is paired with X and B is now given X, A is first set to null through this same
            // method, which also clears X's side and records its own undo. Only then are B and X
            // joined, so X is not claimed by two partners.
            if (ManagedObjectRef previous = objectWithID(partner)) setToOne(previous.get(), property, nullptr, true);
        }
    }

    // Positions are taken before anything changes, and the same numbers serve the will and the did
    // notice. A new member is appended, so for a list of three the new index is 3.
    qint64 oldIndex = -1, newIndex = -1;
    if (oldInverse && inverse->toMany) {
        oldIndex = old->toManyIDs(*oldInverse).indexOf(object->objectID());
        old->willChange(KeyValueChangeKind::Removal, {oldIndex}, inverse->name);
    }
    if (newInverse && inverse->toMany) {
        newIndex = fresh->toManyIDs(*newInverse).size();
        fresh->willChange(KeyValueChangeKind::Insertion, {newIndex}, inverse->name);
    }
    if (oldInverse && !inverse->toMany) old->willChangeValueForKey(inverse->name);
    if (newInverse && !inverse->toMany) fresh->willChangeValueForKey(inverse->name);
    // With notifySelf false the object's own will and did notices are left out; those of the
    // inverse still go out.
    if (notifySelf) object->willChangeValueForKey(property.relationship->name);

    object->setToOneID(property, newID);
    objectWillChange(object);
    // The to-one is part of the object's row, and save updates only rows with this bit.
    // objectWillChange alone would have the change announced but not written.
    object->state_ |= ManagedObject::RowDirty;
    if (oldInverse) {
        if (inverse->toMany) {
            old->toManyIDs(*oldInverse).removeAll(object->objectID());
            // Membership is stored in the member's row, so the list itself needs saving only when
            // its order counts.
            if (inverse->ordered) markToManyDirty(old.get(), oldInverse->slot);
        } else {
            old->setToOneID(*oldInverse, 0);
            // In a one-to-one relationship both ends hold a to-one value, so the other row has to
            // be written too.
            old->state_ |= ManagedObject::RowDirty;
        }
        objectWillChange(old.get());
    }
    if (newInverse) {
        if (inverse->toMany) {
            fresh->toManyIDs(*newInverse).append(object->objectID());
            if (inverse->ordered) markToManyDirty(fresh.get(), newInverse->slot);
        } else {
            fresh->setToOneID(*newInverse, object->objectID());
            fresh->state_ |= ManagedObject::RowDirty;
        }
        objectWillChange(fresh.get());
    }

    // The did notices go out in the exact reverse order of the will notices, so that the pairs are
    // nested and observers see both ends already changed.
    if (notifySelf) object->didChangeValueForKey(property.relationship->name);
    if (newInverse && !inverse->toMany) fresh->didChangeValueForKey(inverse->name);
    if (oldInverse && !inverse->toMany) old->didChangeValueForKey(inverse->name);
    if (newInverse && inverse->toMany) fresh->didChange(KeyValueChangeKind::Insertion, {newIndex}, inverse->name);
    if (oldInverse && inverse->toMany) old->didChange(KeyValueChangeKind::Removal, {oldIndex}, inverse->name);

    // Undo is recorded on this side only; undoing restores the inverse with it,
    // back at its old position in an ordered list.
    const QString key = property.relationship->name;
    if (!undoIsImpliedByInsertion(object)) {
        // Setting the old value again would append the object to the old owner's list. If it stood
        // at position 1 of an ordered list, undo therefore inserts it at 1, which sets the to-one
        // back as well.
        const bool restorePosition = oldInverse && inverse->toMany && inverse->ordered && oldIndex >= 0;
        const QString inverseName = inverse ? inverse->name : QString();
        registerUndo(object, [keepObject, key, old, restorePosition, oldIndex, inverseName] {
            if (restorePosition && !old->isDeleted())
                old->insertObject(keepObject.get(), oldIndex, inverseName);
            else
                keepObject->setValueForKey(old ? toVariant(old) : QVariant(), key);
        });
    }
    // Up to three objects have changed: this one, the old owner and the new one. Each is noted
    // under its own key, since observers may watch any of these entities. The object's own hook
    // runs last, when values, notices and undo are complete.
    noteKeyChanged(object, key);
    if (old && inverse) noteKeyChanged(old.get(), inverse->name);
    if (fresh && inverse) noteKeyChanged(fresh.get(), inverse->name);
    object->toOneRelationshipDidChange(key, old.get(), fresh.get());
}

// Adds or removes one member of a to-many list and keeps the inverse in step. A negative index
// means at the end, and an index past the end is brought back to it. Three cases follow: the
// inverse is a to-one, the inverse is a list, or there is no inverse.
void ManagedObjectContext::changeToMany(ManagedObject* owner, const EntityDescription::Property& property, ManagedObject* other,
                                        bool add, qint64 index)
{
    if (other->managedObjectContext() != this || !other->entity()->isKindOfEntity(property.destination)) {
        logf(QStringLiteral("%@.%@ cannot hold %@"), owner->entity()->name(), property.relationship->name, other->description());
        return;
    }
    const RelationshipDescription* inverse = property.inverse;
    const EntityDescription::Property* inverseProperty = inverse ? other->entity()->property(inverse->name) : nullptr;
    if (inverseProperty && !inverse->toMany) {
        // One-to-many: the member's to-one is the stored side.
        if (add) {
            // setToOne does the whole link, including notices and undo, and appends the member to
            // the list. What follows only puts it in its place.
            setToOne(other, *inverseProperty, owner, true);
            if (property.relationship->ordered && index >= 0) {
                QList<qint64>& ids = owner->toManyIDs(property);
                const qint64 from = ids.indexOf(other->objectID());
                // Adding D at index 1 to A, B, C first gives A, B, C, D; D then moves from 3 to 1,
                // giving A, D, B, C. Index 9 is limited to 3, and nothing moves. A member already
                // in the list is only moved, which is how reordering works.
                const qint64 to = qMin<qint64>(index, ids.size() - 1);
                if (from >= 0 && from != to) {
                    owner->willChangeValueForKey(property.relationship->name);
                    ids.move(from, to);
                    markToManyDirty(owner, property.slot);
                    owner->didChangeValueForKey(property.relationship->name);
                    ManagedObjectRef keep(owner), member(other);
                    const QString key = property.relationship->name;
                    // The move has an undo entry of its own, which puts the member back where it
                    // stood before; the link itself was recorded by setToOne.
                    registerUndo(owner, [keep, member, from, key] { keep->insertObject(member.get(), from, key); });
                }
            }
        } else {
            other->fireFault();
            // The member may already belong to another owner. Clearing its to-one without this
            // test would cut that other link.
            if (other->toOneID(*inverseProperty) == owner->objectID()) setToOne(other, *inverseProperty, nullptr, true);
        }
        return;
    }
    // Many-to-many (or one-sided): both lists change; the join table's owner records undo.
    QList<qint64>& ownIDs = owner->toManyIDs(property);
    const qint64 present = ownIDs.indexOf(other->objectID());
    // Adding a member already present or removing an absent one changes nothing, so there is no
    // notice and no undo entry. In this case an index does not move a member that is already in
    // the list.
    if ((add && present >= 0) || (!add && present < 0)) return;
    // An insert goes to the given index, limited to the end, and a removal uses the position
    // found. Undoing the removal inserts the member at this same position again.
    const qint64 ownIndex = add ? (index >= 0 ? qMin<qint64>(index, ownIDs.size()) : ownIDs.size()) : present;
    // Stays -1 without an inverse, and the other object's list and notices are then left alone. On
    // the inverse side a new entry goes to the end, whatever index was asked for.
    qint64 otherIndex = -1;
    if (inverseProperty) {
        const QList<qint64>& others = other->toManyIDs(*inverseProperty);
        otherIndex = add ? others.size() : others.indexOf(owner->objectID());
    }
    const auto kind = add ? KeyValueChangeKind::Insertion : KeyValueChangeKind::Removal;
    owner->willChange(kind, {ownIndex}, property.relationship->name);
    if (inverseProperty && otherIndex >= 0) other->willChange(kind, {otherIndex}, inverse->name);
    // Observers of the will notices have run since the list was first looked up, so it is fetched
    // again instead of using the earlier reference.
    QList<qint64>& ownList = owner->toManyIDs(property);
    if (add)
        ownList.insert(ownIndex, other->objectID());
    else
        ownList.removeAt(ownIndex);
    if (inverseProperty && otherIndex >= 0) {
        QList<qint64>& otherList = other->toManyIDs(*inverseProperty);
        if (add)
            otherList.append(owner->objectID());
        else
            otherList.removeAt(otherIndex);
    }
    objectWillChange(owner);
    objectWillChange(other);
    // Both lists changed, but one join table stores them. The side whose property owns that table
    // is marked, because save writes join rows from there; a relationship without an inverse is
    // marked on its only side.
    ManagedObject* joinOwner = property.ownsJoinTable || !inverseProperty ? owner : other;
    const EntityDescription::Property& joinProperty = property.ownsJoinTable || !inverseProperty ? property : *inverseProperty;
    markToManyDirty(joinOwner, joinProperty.slot);
    if (inverseProperty && otherIndex >= 0) other->didChange(kind, {otherIndex}, inverse->name);
    owner->didChange(kind, {ownIndex}, property.relationship->name);

    ManagedObjectRef keepOwner(owner), keepOther(other);
    const QString key = property.relationship->name;
    // Undo goes through the ordinary calls for adding and removing, so the inverse list, the
    // notices and the marks for saving follow without being handled here.
    registerUndo(joinOwner, [keepOwner, keepOther, key, add, ownIndex] {
        if (add)
            keepOwner->removeObject(keepOther.get(), key);
        else
            keepOwner->insertObject(keepOther.get(), ownIndex, key);
    });
    noteKeyChanged(owner, key);
    if (inverse) noteKeyChanged(other, inverse->name);
}

// Creates an object with its final ID, filled with defaults, and records it as inserted. The row
// itself is written by save. An unknown or abstract entity, or a context without a store, gives a
// null reference and a log entry.
ManagedObjectRef ManagedObjectContext::insertNewObject(const QString& entityName)
{
    const EntityDescription* e = model_->entity(entityName);
    if (!e || e->isAbstract() || !store_) {
        logf(QStringLiteral("Cannot insert an object of entity %@"), entityName);
        return {};
    }
    ManagedObjectRef object = makeObject(e, store_->allocateID(e));
    object->allocateSlots();
    // Each to-many list is set as loaded and empty, so that reading it does not go to the store.
    // To-one relationships and attributes without a default stay as allocateSlots left them.
    for (const auto& p : e->properties()) {
        if (p.kind == PropertyKind::Attribute && p.attribute->defaultValue.isValid())
            object->setSlotValue(p, p.attribute->defaultValue);
        else if (p.kind == PropertyKind::ToMany)
            ObjectSlots::setToMany(object->slots_, p, {}); // loaded, and empty
    }
    object->state_ |= ManagedObject::Inserted;
    inserted_.insert(object->objectID(), object);
    pending_->inserted.insert(object->objectID());
    if (undoManager_ && undoManager_->isUndoRegistrationEnabled()) {
        const bool plain = !undoManager_->isUndoing() && !undoManager_->isRedoing();
        // Inserts that follow each other directly share one undo action. The group must be the
        // same and nothing else may have been registered since; otherwise a new batch begins, so
        // that undo keeps the order in which things happened. Three inserts in a row make one
        // action with a list of three, while a value change recorded after the second splits them
        // into two.
        if (plain && insertBatch_ && undoManager_->openGroupSerial() == insertBatchGroup_
            && undoManager_->registrationCount() == insertBatchRegistration_) {
            insertBatch_->append(object);
        } else {
            auto batch = std::make_shared<QList<ManagedObjectRef>>(QList<ManagedObjectRef>{object});
            // The action shares the list with insertBatch_, so objects appended later are covered
            // by the action already registered. They are deleted from the newest to the oldest.
            registerUndo(object.get(), [this, batch] {
                for (qsizetype i = batch->size() - 1; i >= 0; --i) deleteObject(batch->at(i).get());
            });
            // While undoing or redoing, batches are not continued: each insert then gets its own
            // action, and the next ordinary insert starts afresh.
            insertBatch_ = plain ? batch : nullptr;
            insertBatchGroup_ = undoManager_->openGroupSerial();
            // Read after registerUndo, so that the count includes the batch's own action. Any
            // difference later means that something else was registered.
            insertBatchRegistration_ = undoManager_->registrationCount();
        }
        if (plain) object->insertGroup_ = quint32(undoManager_->openGroupSerial());
    }
    // Called once the object is marked inserted and its undo group is known. Relationships set in
    // here are then covered by the insert, for saving and for undo alike.
    object->awakeFromInsert();
    scheduleProcessing();
    return object;
}

namespace context_detail {
// Every object a delete would remove (the object and its cascade), or the
// first one a deny rule protects.
bool collectCascade(ManagedObject* object, QList<ManagedObjectRef>* all, QSet<qint64>* seen, QString* denied)
{
    // Stops at objects already visited, so that cascades that form a circle come to an end and no
    // object is listed twice.
    if (seen->contains(object->objectID())) return true;
    seen->insert(object->objectID());
    all->append(ManagedObjectRef(object));
    for (const auto& p : object->entity()->properties()) {
        if (p.kind == PropertyKind::Attribute) continue;
        const DeleteRule rule = p.relationship->deleteRule;
        // Only these two rules need to know the destinations. Relationships with other rules are
        // not read, which saves loading them just to collect the cascade.
        if (rule != DeleteRule::Deny && rule != DeleteRule::Cascade) continue;
        QList<ManagedObjectRef> destinations;
        if (p.kind == PropertyKind::ToOne) {
            if (ManagedObjectRef d = object->objectForKey(p.relationship->name)) destinations << d;
        } else {
            destinations = object->objectsForKey(p.relationship->name);
        }
        // Objects already deleted but not yet saved neither block a deny rule nor need deleting
        // again.
        destinations.removeIf([](const ManagedObjectRef& d) { return d->isDeleted(); });
        // Any remaining destination blocks the delete, even one that the same cascade would have
        // removed. The list may be partly filled by then, but nothing has been changed yet.
        if (rule == DeleteRule::Deny && !destinations.isEmpty()) {
            *denied = object->entity()->name() + QLatin1Char('.') + p.relationship->name;
            return false;
        }
        if (rule == DeleteRule::Cascade)
            for (const ManagedObjectRef& d : destinations)
                if (!collectCascade(d.get(), all, seen, denied)) return false;
    }
    return true;
}
} // namespace context_detail

// Deletes an object with its cascade, or changes nothing when a deny rule objects. It works in
// passes: collect, prepare, cut the links, then mark. Deleting an object that is already deleted
// succeeds without a second undo entry, while a null or foreign object gives false without filling
// in the error.
bool ManagedObjectContext::deleteObject(ManagedObject* object, Error* error)
{
    if (!object || object->managedObjectContext() != this) return false;
    if (object->isDeleted()) return true;
    QList<ManagedObjectRef> doomed;
    QSet<qint64> seen;
    QString denied;
    if (!collectCascade(object, &doomed, &seen, &denied)) {
        if (error)
            *error = Error(StoreErrorDomain, StoreDeleteDeniedError,
                           QStringLiteral("The object cannot be deleted while %1 is not empty.").arg(denied));
        return false;
    }
    // Called while nothing has been unlinked, so every object can still reach its relationships,
    // including those to others about to go.
    for (const ManagedObjectRef& o : doomed) o->prepareForDeletion();
    // Links of every doomed object are cut through the ordinary setters, so
    // inverses, notices and undo follow.
    for (const ManagedObjectRef& o : doomed) {
        for (const auto& p : o->entity()->properties()) {
            if (p.kind == PropertyKind::Attribute || p.relationship->deleteRule == DeleteRule::NoAction) continue;
            if (p.kind == PropertyKind::ToOne) {
                if (o->toOneID(p)) o->setValueForKey(QVariant(), p.relationship->name);
            } else {
                for (const ManagedObjectRef& member : o->objectsForKey(p.relationship->name))
                    o->removeObject(member.get(), p.relationship->name);
            }
        }
    }
    // Marking waits until the links of the whole cascade are cut, because objectWillChange no
    // longer records updates for an object marked deleted.
    for (const ManagedObjectRef& o : doomed) {
        const bool wasInserted = o->isInserted();
        const qint64 id = o->objectID();
        o->state_ = quint8((o->state_ & ~(ManagedObject::Inserted | ManagedObject::Updated)) | ManagedObject::Deleted);
        updated_.remove(id);
        pending_->updated.remove(id);
        // An object not yet saved has no row to delete, so it simply leaves the inserted set. The
        // pending entry is then what still tells observers that it is gone.
        if (wasInserted) {
            inserted_.remove(id);
            pending_->inserted.remove(id);
        } else {
            deleted_.insert(id, o);
        }
        pending_->deleted.insert(id, o);
        dirtyToMany_.remove(id);
        // Registered after the undo entries of the cut links. Undo runs from the last entry to the
        // first, so the object is live again before its relationships are restored.
        registerUndo(o.get(), [this, o, wasInserted] { undelete(o, wasInserted); });
    }
    scheduleProcessing();
    return true;
}

// Reverses a delete, whether or not it has been saved. Links are not restored here; they return
// through the undo entries that deleteObject's setters recorded.
void ManagedObjectContext::undelete(const ManagedObjectRef& object, bool wasInserted)
{
    const qint64 id = object->objectID();
    if (!object->context_) {
        // The deletion was saved: the object comes back as a new row.
        object->context_ = this;
        registerObject(object.get());
        retired_.erase(object);
        // The old row is gone, so the object has to be inserted and not updated, although it keeps
        // its old ID. It entered the map again before leaving the retired set, so a reference is
        // held throughout.
        wasInserted = true;
    }
    object->state_ = quint8(object->state_ & ~ManagedObject::Deleted);
    deleted_.remove(id);
    pending_->deleted.remove(id);
    if (wasInserted) {
        object->state_ |= ManagedObject::Inserted;
        inserted_.insert(id, object);
        pending_->inserted.insert(id);
    } else {
        object->state_ |= ManagedObject::Updated | ManagedObject::RowDirty;
        updated_.insert(id, object);
        // Announced as inserted although save will update its row: those who heard that the object
        // was deleted have to add it again. updated_ decides what is written, pending_ what is
        // announced.
        pending_->inserted.insert(id);
    }
    // The counterpart of the entry in deleteObject, so that each of the two can reverse the other.
    registerUndo(object.get(), [this, object] { deleteObject(object.get()); });
    scheduleProcessing();
    object->awakeFromUndelete();
}

// ---------------------------------------------------------------- entity observation

quint64 ManagedObjectContext::addEntityObserver(QObject* owner, const QString& entityName, const QStringList& keys, EntityObserver observer)
{
    const EntityDescription* e = model_->entity(entityName);
    // An unknown entity gives 0, which stands for no observer; tokens are counted up before use.
    if (!e) return 0;
    auto observation = std::make_shared<EntityObservation>();
    observation->token = ++lastEntityObserverToken_;
    observation->owner = owner;
    observation->hasOwner = owner != nullptr;
    observation->entity = e;
    observation->observer = std::move(observer);
    QSet<QString> settings;
    const ClassObject* cls = ClassRegistry::shared().classNamed(e->className());
    for (const QString& key : keys) {
        observation->keys.insert(key);
        QStringList closure = cls ? cls->dependencyClosureForKey(key) : QStringList();
        // The observed key and what it depends on are searched for dotted paths. Observing
        // "folder.title" adds "folder" to the closure, so that another folder is noticed, and a
        // hop for title, so that a new title of the same folder is noticed.
        QStringList paths = closure;
        paths.prepend(key);
        for (const QString& path : std::as_const(paths)) {
            const int dot = path.indexOf(QLatin1Char('.'));
            if (dot < 0) continue;
            // Another object at the end of the relationship changes the path too.
            if (!closure.contains(path.left(dot))) closure << path.left(dot);
            const EntityDescription::Property* r = e->property(path.left(dot));
            // Without an inverse there is no way back from the changed destination to the objects
            // that refer to it, so no hop is made.
            if (!r || r->kind == PropertyKind::Attribute || !r->inverse || !r->destination) continue;
            const QString tail = path.mid(dot + 1);
            EntityObservation::Hop hop{key, r, {tail}};
            if (const ClassObject* destination = ClassRegistry::shared().classNamed(r->destination->className()))
                for (const QString& k : destination->dependencyClosureForKey(tail)) hop.destinationKeys.insert(k);
            observation->hops.append(std::move(hop));
        }
        observation->closures.insert(key, closure);
        // A setting counts if it affects the key itself or anything the key depends on. The set
        // keeps a setting shared by several keys from being observed twice.
        if (cls) {
            closure.prepend(key);
            for (const QString& k : std::as_const(closure))
                for (const QString& s : cls->settingsAffectingKey(k)) settings.insert(s);
        }
    }
    const quint64 token = observation->token;
    for (const QString& s : std::as_const(settings)) {
        observation->settingsTokens << UserDefaults::standardUserDefaults()->addObserver(
            this, s, 0, [this, token, s](KeyValueCoding*, const QString&, const KeyValueChange&) {
                // The callback holds the token, not the observation. It therefore does not keep
                // the observation alive, and it finds nothing once the observer has been removed.
                auto it = entityObservers_.constFind(token);
                if (it == entityObservers_.constEnd()) return;
                const ClassObject* c = ClassRegistry::shared().classNamed(it.value()->entity->className());
                QSet<QString>& affected = pending_->settingsChanges[token];
                for (const QString& key : std::as_const(it.value()->keys)) {
                    QStringList all = it.value()->closures.value(key);
                    all.prepend(key);
                    // Works out which observed keys this setting affects. No objects are named:
                    // processPendingChanges reports the change as one that concerns all objects of
                    // the entity.
                    for (const QString& k : std::as_const(all))
                        if (c && c->settingsAffectingKey(k).contains(s)) affected.insert(key);
                }
                scheduleProcessing();
            });
    }
    entityObservers_.insert(token, observation);
    return token;
}

void ManagedObjectContext::removeEntityObserver(quint64 token)
{
    auto observation = entityObservers_.take(token);
    if (!observation) return;
    for (quint64 t : observation->settingsTokens) UserDefaults::standardUserDefaults()->removeObserver(t);
    // Settings changes are stored under the token and would serve nobody now. Key changes can
    // stay, as they are matched against the observers present when they are delivered.
    pending_->settingsChanges.remove(token);
}

// Translates one changed key into the observed keys it affects and stores them for the next
// processPendingChanges. Setters call it after both ends of a relationship hold their new values,
// since the walk back through the inverse reads them.
void ManagedObjectContext::noteKeyChanged(ManagedObject* object, const QString& key)
{
    if (entityObservers_.isEmpty()) return;
    auto addChange = [this](ManagedObject* o, const QString& k) {
        auto& entry = pending_->keyChanges[o->objectID()];
        if (!entry.first) entry.first = ManagedObjectRef(o);
        entry.second.insert(k);
    };
    for (const auto& observation : std::as_const(entityObservers_)) {
        const EntityDescription* observed = observation->entity;
        const bool sameKind = object->entity()->isKindOfEntity(observed);
        for (auto it = observation->closures.constBegin(); it != observation->closures.constEnd(); ++it) {
            // The direct case: the object is of the observed entity, and the observed key is the
            // changed key or depends on it. It is recorded under the observed key.
            if (sameKind && (it.key() == key || it.value().contains(key))) addChange(object, it.key());
        }
        // Reached back through the relationship's inverse from the changed object.
        for (const EntityObservation::Hop& hop : observation->hops) {
            // The case across a relationship. If notes are observed for "folder.title" and a
            // folder's title changes, the folder's inverse leads to its notes, and each of them is
            // noted with "folder.title" although none of them was modified.
            if (!hop.destinationKeys.contains(key) || !object->entity()->isKindOfEntity(hop.relationship->destination)) continue;
            const EntityDescription::Property* back = object->entity()->property(hop.relationship->inverse->name);
            if (!back) continue;
            if (back->kind == PropertyKind::ToOne) {
                if (ManagedObjectRef owner = object->objectForKey(back->relationship->name))
                    if (owner->entity()->isKindOfEntity(observed)) addChange(owner.get(), hop.observedKey);
            } else {
                for (const ManagedObjectRef& owner : object->objectsForKey(back->relationship->name))
                    if (owner->entity()->isKindOfEntity(observed)) addChange(owner.get(), hop.observedKey);
            }
        }
    }
    scheduleProcessing();
}

// ---------------------------------------------------------------- notifications

void ManagedObjectContext::processPendingChanges()
{
    // Cleared before anyone is called, so that changes made by observers schedule a pass of their
    // own.
    processingScheduled_ = false;
    if (pending_->isEmpty()) return;
    // The collected changes are moved out and a fresh Pending takes their place before observers
    // run. What they change is gathered for the next pass and does not disturb the lists being
    // read here.
    std::unique_ptr<Pending> pending = std::move(pending_);
    pending_ = std::make_unique<Pending>();

    // Inserted objects are not reported as updated as well.
    for (qint64 id : std::as_const(pending->inserted)) pending->updated.remove(id);
    // Building the sorted lists costs time with many changes, so it is left out when nobody
    // listens for the notification.
    if ((!pending->inserted.isEmpty() || !pending->updated.isEmpty() || !pending->deleted.isEmpty())
        && NotificationCenter::defaultCenter().hasObserversForName(ManagedObjectContextObjectsDidChangeNotification)) {
        auto listOf = [this](const QSet<qint64>& ids) {
            QList<qint64> sorted(ids.begin(), ids.end());
            std::sort(sorted.begin(), sorted.end());
            QVariantList list;
            list.reserve(sorted.size());
            for (qint64 id : sorted) {
                // IDs are resolved at this moment, and objects that are no longer registered or
                // are deleted drop out. Deleted objects come from the references in pending,
                // because one inserted and deleted again is in no other set.
                ManagedObject* o = registered_.value(id);
                if (o && !o->isDeleted()) list.append(toVariant(o));
            }
            return list;
        };
        QList<qint64> deletedIDs = pending->deleted.keys();
        std::sort(deletedIDs.begin(), deletedIDs.end());
        QVariantList deleted;
        for (qint64 id : std::as_const(deletedIDs)) deleted.append(toVariant(pending->deleted.value(id)));
        QVariantMap info;
        info.insert(InsertedObjectsKey, listOf(pending->inserted));
        info.insert(UpdatedObjectsKey, listOf(pending->updated));
        info.insert(DeletedObjectsKey, deleted);
        NotificationCenter::defaultCenter().postNotificationName(ManagedObjectContextObjectsDidChangeNotification,
                                                                 QVariant::fromValue<QObject*>(this), info);
    }
    if (pending->keyChanges.isEmpty() && pending->settingsChanges.isEmpty()) return;
    QList<qint64> changedIDs = pending->keyChanges.keys();
    std::sort(changedIDs.begin(), changedIDs.end());
    // A copy, since a callback may add or remove observers. The shared pointers keep each
    // observation valid until the loop has finished.
    const auto observers = entityObservers_;
    for (const auto& observation : observers) {
        if (observation->hasOwner && !observation->owner) continue;
        EntityChanges changes;
        changes.entityName = observation->entity->name();
        auto settings = pending->settingsChanges.constFind(observation->token);
        if (settings != pending->settingsChanges.constEnd() && !settings->isEmpty()) {
            // A changed setting may affect any object of the entity, loaded or not, so the
            // observer is told about all of them and given the keys.
            changes.allObjects = true;
            changes.allObjectsKeys = settings.value();
        }
        for (qint64 id : std::as_const(changedIDs)) {
            const auto& entry = pending->keyChanges[id];
            if (!entry.first->entity()->isKindOfEntity(observation->entity) || entry.first->isDeleted()) continue;
            QSet<QString> keys = entry.second;
            // The stored keys are those of all observers together. An object changed only in keys
            // that this observer did not ask for is left out.
            keys.intersect(observation->keys);
            if (keys.isEmpty()) continue;
            changes.objects.append(entry.first);
            // Kept parallel to objects: the keys at one index belong to the object at the same
            // index.
            changes.keys.append(keys);
        }
        if (changes.allObjects || !changes.objects.isEmpty()) observation->observer(changes);
    }
}

// ---------------------------------------------------------------- saving

bool ManagedObjectContext::hasChanges() const
{
    // Covers objects only. Metadata and reordered lists can be waiting as well, and save checks
    // those separately.
    return !inserted_.isEmpty() || !updated_.isEmpty() || !deleted_.isEmpty();
}

QList<ManagedObjectRef> ManagedObjectContext::insertedObjects() const { return inserted_.values(); }
QList<ManagedObjectRef> ManagedObjectContext::updatedObjects() const { return updated_.values(); }
QList<ManagedObjectRef> ManagedObjectContext::deletedObjects() const { return deleted_.values(); }

// Writes inserts, updates, deletes, lists and metadata in one transaction. The sets in memory are
// cleared only after the commit, so a failed save leaves everything as it was and can be tried
// again.
bool ManagedObjectContext::save(Error* error)
{
    if (!store_) {
        if (error) *error = Error(StoreErrorDomain, StoreSaveFailedError, QStringLiteral("There is no store to save to."));
        return false;
    }
    // Observers hear of the changes first, and whatever they modify in response becomes part of
    // this same save.
    processPendingChanges();
    if (!hasChanges() && pendingMetadata_.isEmpty() && dirtyToMany_.isEmpty()) return true;
    if (!store_->begin(error)) return false;
    bool ok = true;
    // In ID order: rows and index entries then go to the end of their B-trees
    // instead of all over the file.
    auto sortedIDs = [](const auto& hash) {
        QList<qint64> ids = hash.keys();
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    auto byID = [](const QHash<qint64, ManagedObjectRef>& objects) {
        std::vector<ManagedObject*> list;
        list.reserve(size_t(objects.size()));
        for (const ManagedObjectRef& o : objects) list.push_back(o.get());
        std::sort(list.begin(), list.end(), [](const ManagedObject* a, const ManagedObject* b) { return a->objectID() < b->objectID(); });
        return list;
    };
    for (ManagedObject* o : byID(inserted_)) {
        if (!(ok = store_->insertRow(o, error))) break;
    }
    for (ManagedObject* o : byID(updated_)) {
        if (!ok) break;
        // Objects of which only to-many lists changed are in updated_ without this bit. Their row
        // is unchanged, and their lists are handled below.
        if (o->state_ & ManagedObject::RowDirty) ok = store_->updateRow(o, error);
    }
    for (qint64 id : sortedIDs(deleted_)) {
        if (!ok) break;
        ok = store_->deleteRow(id, error);
    }
    // Lists come after the rows, when newly inserted members have been written. Owners that are
    // deleted or no longer registered are passed over.
    for (qint64 ownerID : sortedIDs(dirtyToMany_)) {
        if (!ok) break;
        const auto it = dirtyToMany_.constFind(ownerID);
        ManagedObject* owner = registered_.value(it.key());
        if (!owner || owner->isDeleted()) continue;
        for (int slot : it.value()) {
            const EntityDescription::Property& p = owner->entity()->propertyAt(slot);
            const QList<qint64> members = owner->readToManyIDs(p);
            // A join table is rewritten for its owner as a whole. An ordered list without one
            // keeps its order with the members, so their positions are rewritten instead.
            if (p.ownsJoinTable)
                ok = ok && store_->rewriteJoinRows(p, owner->objectID(), members, error);
            else if (p.relationship->ordered)
                ok = ok && store_->rewriteOrder(p, members, error);
        }
    }
    ok = ok && store_->writeMetadata(pendingMetadata_, error);
    if (!ok) {
        store_->rollbackTransaction();
        return false;
    }
    if (!store_->commit(error)) return false;

    const bool announce = NotificationCenter::defaultCenter().hasObserversForName(ManagedObjectContextDidSaveNotification);
    QVariantList inserted, updated, deleted;
    for (const ManagedObjectRef& o : std::as_const(inserted_)) {
        // Clears the inserted, updated and row bits together, so that the next change enters the
        // object in updated_ again. Deleted objects are not reset below: they stay marked as
        // deleted for whoever still holds them.
        o->state_ = 0;
        if (announce) inserted.append(toVariant(o));
    }
    for (const ManagedObjectRef& o : std::as_const(updated_)) {
        o->state_ = 0;
        if (announce) updated.append(toVariant(o));
    }
    for (const ManagedObjectRef& o : std::as_const(deleted_)) {
        if (announce) deleted.append(toVariant(o));
        retireObject(o.get()); // a deleted object leaves its context once the deletion is saved
    }
    // Cleared before the notification is posted, so that its observers find a context without
    // changes and may modify it again.
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
    dirtyToMany_.clear();
    pendingMetadata_.clear();
    if (announce) {
        QVariantMap info;
        info.insert(InsertedObjectsKey, inserted);
        info.insert(UpdatedObjectsKey, updated);
        info.insert(DeletedObjectsKey, deleted);
        NotificationCenter::defaultCenter().postNotificationName(ManagedObjectContextDidSaveNotification, QVariant::fromValue<QObject*>(this), info);
    }
    return true;
}

// Drops unsaved work without touching the store. Changes not announced yet are forgotten with the
// old Pending. closeStore depends on this to empty the change sets before it releases the objects.
void ManagedObjectContext::rollback()
{
    processingScheduled_ = false;
    pending_ = std::make_unique<Pending>();
    for (const ManagedObjectRef& o : std::as_const(inserted_)) {
        // An insert that is rolled back has no row to return to. It leaves the context and is
        // marked deleted, so that anyone still holding it can tell.
        retireObject(o.get());
        o->state_ = ManagedObject::Deleted;
    }
    // Everything else is read again from the store when next touched.
    const auto objects = registered_;
    // Objects deleted but not saved are still registered, so this brings them back to life as
    // well. They are listed as faults again, which lets loadValues read them in groups.
    for (ManagedObject* o : objects) {
        o->discardSlots();
        o->state_ = 0;
        faults_[o->entity()].insert(o->objectID());
    }
    inserted_.clear();
    updated_.clear();
    deleted_.clear();
    dirtyToMany_.clear();
    pendingMetadata_.clear();
    // The recorded actions refer to changes that no longer exist, and running them would apply old
    // values to freshly read objects.
    if (undoManager_) undoManager_->removeAllActions();
}

QVariant ManagedObjectContext::metadataValueForKey(const QString& key) const
{
    // Tested by presence and not by value, so that an empty value set but not yet saved hides the
    // one in the store.
    if (pendingMetadata_.contains(key)) return pendingMetadata_.value(key);
    return store_ ? store_->metadataValue(key) : QVariant();
}

void ManagedObjectContext::setMetadataValueForKey(const QVariant& value, const QString& key)
{
    pendingMetadata_.insert(key, value);
}

// ---------------------------------------------------------------- fetching

namespace context_detail {
// sortObjects works on plain object references, so the list is converted and back again. The cast
// is valid because nothing but managed objects went in.
void sortManagedObjects(QList<ManagedObjectRef>& objects, const QList<SortDescriptor>& descriptors)
{
    QList<Ref<Object>> plain;
    plain.reserve(objects.size());
    for (ManagedObjectRef& o : objects) plain.append(Ref<Object>(std::move(o)));
    sortObjects(plain, descriptors);
    objects.clear();
    for (const Ref<Object>& o : std::as_const(plain)) objects.append(ManagedObjectRef(static_cast<ManagedObject*>(o.get())));
}

// A text key for comparing values of mixed types. The type name keeps the number 1 (int:1) apart
// from the string "1" (QString:1). Dates are compared as instants: 12:00 UTC and 13:00 at one hour
// ahead of it give the same key.
QString distinctKey(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QDateTime) return QStringLiteral("d:") + QString::number(v.toDateTime().toMSecsSinceEpoch());
    return QString::fromLatin1(v.metaType().name()) + QLatin1Char(':') + v.toString();
}

QList<const EntityDescription*> concreteEntities(const EntityDescription* e, bool includesSubentities)
{
    QList<const EntityDescription*> list;
    if (!includesSubentities) {
        if (!e->isAbstract()) list << e;
        return list;
    }
    for (const EntityDescription* s : e->selfAndSubentities())
        if (!s->isAbstract()) list << s;
    return list;
}
} // namespace context_detail

namespace context_detail {
// Stands between the predicate translator and the store's resolver. A condition on related objects
// must not be answered from their rows while some of them have unsaved changes, because those rows
// are out of date. In that case it offers no related rows; everything else is passed on.
class ChangeAwareResolver : public SqlColumnResolver {
public:
    ChangeAwareResolver(const EntityDescription* entity, std::unique_ptr<SqlColumnResolver> store,
                        std::function<bool(const EntityDescription*)> hasUnsavedChanges)
        : entity_(entity), store_(std::move(store)), hasUnsavedChanges_(std::move(hasUnsavedChanges))
    {
    }
    std::optional<SqlColumn> columnForKeyPath(const QString& keyPath) const override { return store_->columnForKeyPath(keyPath); }
    std::optional<qint64> objectIDForValue(const QVariant& value) const override { return store_->objectIDForValue(value); }
    QList<SqlRelatedRows> relatedRowsForToMany(const QString& relationship) const override
    {
        const EntityDescription::Property* p = entity_->property(relationship);
        if (!p || !p->destination || hasUnsavedChanges_(p->destination)) return {};
        return store_->relatedRowsForToMany(relationship);
    }

private:
    const EntityDescription* entity_;
    std::unique_ptr<SqlColumnResolver> store_;
    std::function<bool(const EntityDescription*)> hasUnsavedChanges_;
};
} // namespace context_detail

bool ManagedObjectContext::hasUnsavedChangesOfEntity(const EntityDescription* entity) const
{
    // Deleted objects count too, as their rows are still in the store. Subentities are included,
    // since a relationship to an entity may lead to any of them.
    for (const auto* objects : {&inserted_, &updated_, &deleted_})
        for (const ManagedObjectRef& o : *objects)
            if (o->entity()->isKindOfEntity(entity)) return true;
    return false;
}

std::unique_ptr<SqlColumnResolver> ManagedObjectContext::resolverForFetch(const EntityDescription* concrete) const
{
    return std::make_unique<ChangeAwareResolver>(
        concrete, store_->resolverForEntity(concrete),
        [this](const EntityDescription* entity) { return hasUnsavedChangesOfEntity(entity); });
}

// Merges two sources: stored rows chosen by SQL, leaving out objects that are updated or deleted,
// and changed objects tested in memory. Sorting, offset and limit therefore follow at the end,
// when both are together. Without sort descriptors, updated objects come after the stored ones and
// inserted ones last.
QList<ManagedObjectRef> ManagedObjectContext::executeFetchRequest(const FetchRequest& request, Error* error)
{
    const EntityDescription* e = model_->entity(request.entityName);
    if (!e || !store_) {
        if (error) *error = Error(StoreErrorDomain, StoreFetchFailedError, QStringLiteral("There is no entity named %1.").arg(request.entityName));
        return {};
    }
    const QList<const EntityDescription*> entities = concreteEntities(e, request.includesSubentities);
    QList<ManagedObjectRef> results;
    const bool hasPredicate = !request.predicate.isNull();
    for (const EntityDescription* c : entities) {
        SqlTranslation translation;
        if (hasPredicate) translation = translatePredicateToSql(request.predicate, *resolverForFetch(c));
        // When the SQL does not express the whole predicate, the rows it returns are only
        // candidates, and each is tested again in memory.
        const bool exact = !hasPredicate || translation.exact;
        auto fill = [&](qint64 id, const SqliteStore::Row& row) {
            ManagedObject* object = registered_.value(id);
            if (object) {
                // A registered object that already has its values keeps them and the row is
                // ignored, so a fetch does not replace what callers are working with. Only faults
                // are filled.
                if (object->isFault()) fillFromRow(object, row);
                return ManagedObjectRef(object);
            }
            ManagedObjectRef ref = makeObject(c, id);
            fillFromRow(ref.get(), row);
            return ref;
        };
        if (exact && translation.textIndexed) {
            // The index names the rows: their IDs first, then the rows of
            // only those objects that are not in memory yet. A search of a
            // tree whose list is open reads no row at all.
            QList<qint64> ids;
            if (!store_->selectIDs(c, translation.where, translation.bindings, &ids, error)) return {};
            ids.removeIf([this](qint64 id) { return deleted_.contains(id) || updated_.contains(id); });
            QList<qint64> missing;
            for (qint64 id : std::as_const(ids)) {
                // Faults count as missing too, as they have no values yet. If 3 of 50 IDs found
                // are absent or faults, just those 3 rows are read.
                const ManagedObject* object = registered_.value(id);
                if (!object || object->isFault()) missing.append(id);
            }
            if (!missing.isEmpty() && !store_->loadRows(c, missing, [&](qint64 id, const SqliteStore::Row& row) { fill(id, row); }, error))
                return {};
            results.reserve(results.size() + ids.size());
            // Goes through the IDs again and not the loaded rows, so that the order given by the
            // index is kept. An ID for which no row was read is left out.
            for (qint64 id : std::as_const(ids))
                if (ManagedObject* object = registered_.value(id)) results.append(ManagedObjectRef(object));
            continue;
        }
        const bool ok = store_->selectRows(c, translation.where, translation.bindings, [&](qint64 id, const SqliteStore::Row& row) {
            if (deleted_.contains(id) || updated_.contains(id)) return; // changed objects are judged in memory below
            ManagedObjectRef ref = fill(id, row);
            if (!exact && !request.predicate.evaluateWithObject(static_cast<const KeyValueCoding*>(ref.get()))) return;
            results.append(std::move(ref));
        }, error);
        if (!ok) return {};
    }
    // Changed objects follow in the order they were made (their IDs), so that
    // two fetches of the same unsaved objects answer them in the same order.
    // Only those of the fetched entities are sorted: a large unsaved import
    // of other entities must not slow every small fetch.
    auto considerChanged = [&](const QHash<qint64, ManagedObjectRef>& objects) {
        QList<std::pair<qint64, const ManagedObjectRef*>> matching;
        for (auto it = objects.cbegin(); it != objects.cend(); ++it)
            if (entities.contains(it.value()->entity())) matching.append({it.key(), &it.value()});
        std::sort(matching.begin(), matching.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [id, o] : std::as_const(matching)) {
            if (hasPredicate && !request.predicate.evaluateWithObject(static_cast<const KeyValueCoding*>(o->get())))
                continue;
            results.append(*o);
        }
    };
    considerChanged(updated_);
    considerChanged(inserted_);

    // Prefetching: the named to-many relationships of every result, in one
    // query each. To-one destinations are read when first touched, together
    // with the other faults of their entity.
    for (const QString& key : request.relationshipKeyPathsForPrefetching) {
        const EntityDescription::Property* p = e->property(key);
        if (p && p->kind == PropertyKind::ToMany) {
            QHash<qint64, QList<qint64>> byOwner;
            if (!store_->allToManyIDs(*p, &byOwner, error)) return {};
            for (const ManagedObjectRef& o : std::as_const(results)) {
                // The slot is taken from the object's own entity, which may be a subentity of the
                // one asked for.
                const EntityDescription::Property& own = *o->entity()->property(key);
                // A list already loaded may hold unsaved changes, and the stored one must not
                // replace it.
                if (ObjectSlots::isToManyLoaded(o->slots_, own)) continue;
                // An owner without members does not appear in the hash and gets an empty list,
                // which saves a query for it later.
                QList<qint64> ids = byOwner.value(o->objectID());
                if (!deleted_.isEmpty()) ids.removeIf([this](qint64 id) { return deleted_.contains(id); });
                ObjectSlots::setToMany(o->slots_, own, std::move(ids));
            }
        }
    }

    if (!request.sortDescriptors.isEmpty()) sortManagedObjects(results, request.sortDescriptors);
    // Offset before limit: of 10 results, an offset of 8 with a limit of 5 leaves 2. An offset
    // beyond the end gives an empty list, and a limit of 0 means no limit.
    if (request.fetchOffset > 0) results = results.mid(qMin<qint64>(request.fetchOffset, results.size()));
    if (request.fetchLimit > 0 && results.size() > request.fetchLimit) results.resize(request.fetchLimit);
    return results;
}

// Tries the cheapest way first: counting in SQL, then counting with corrections for unsaved
// changes, and a full fetch when neither applies. Errors give -1, so that 0 can mean that nothing
// matched.
qint64 ManagedObjectContext::countForFetchRequest(const FetchRequest& request, Error* error)
{
    const EntityDescription* e = model_->entity(request.entityName);
    if (!e || !store_) {
        if (error) *error = Error(StoreErrorDomain, StoreFetchFailedError, QStringLiteral("There is no entity named %1.").arg(request.entityName));
        return -1;
    }
    const QList<const EntityDescription*> entities = concreteEntities(e, request.includesSubentities);
    bool changed = false;
    for (const auto* objects : {&inserted_, &updated_, &deleted_})
        for (const ManagedObjectRef& o : *objects)
            if (entities.contains(o->entity())) changed = true;
    if (!changed && request.fetchLimit == 0 && request.fetchOffset == 0) {
        qint64 total = 0;
        bool exact = true;
        for (const EntityDescription* c : entities) {
            SqlTranslation t;
            if (!request.predicate.isNull()) t = translatePredicateToSql(request.predicate, *resolverForFetch(c));
            // One entity whose predicate cannot be expressed exactly in SQL is enough to give up
            // the partial total and count by fetching.
            if (!request.predicate.isNull() && !t.exact) {
                exact = false;
                break;
            }
            const qint64 n = store_->countRows(c, t.where, t.bindings, error);
            if (n < 0) return -1;
            total += n;
        }
        if (exact) return total;
    }
    // Without a predicate the unsaved changes are counted in memory: the
    // stored rows, less the deleted objects (each has a row), plus the
    // inserted ones. Updated objects keep their row. Reading every object of
    // a large tree to count it took a tenth of a second after each edit.
    if (changed && request.predicate.isNull() && request.fetchLimit == 0 && request.fetchOffset == 0) {
        qint64 total = 0;
        for (const EntityDescription* c : entities) {
            const qint64 n = store_->countRows(c, QString(), {}, error);
            if (n < 0) return -1;
            total += n;
        }
        // With 10 stored rows, 2 deleted and 3 inserted objects the result is 11. This works
        // because deleted_ holds only objects that have a row and inserted_ only those that have
        // none.
        for (const ManagedObjectRef& o : std::as_const(deleted_))
            if (entities.contains(o->entity())) --total;
        for (const ManagedObjectRef& o : std::as_const(inserted_))
            if (entities.contains(o->entity())) ++total;
        return total;
    }
    FetchRequest plain = request;
    // The order does not change the number, so the sort is spared. Offset and limit stay in force,
    // as they do affect it.
    plain.sortDescriptors.clear();
    // A separate error tells a failed fetch from an empty one, even when the caller passed no
    // error to fill.
    Error fetchError;
    const QList<ManagedObjectRef> objects = executeFetchRequest(plain, &fetchError);
    if (!fetchError.isNull()) {
        if (error) *error = fetchError;
        return -1;
    }
    return objects.size();
}

QVariantList ManagedObjectContext::distinctValuesForKey(const QString& entityName, const QString& key, const Predicate& predicate, Error* error)
{
    const EntityDescription* e = model_->entity(entityName);
    QVariantList values;
    if (!e || !store_) {
        if (error) *error = Error(StoreErrorDomain, StoreFetchFailedError, QStringLiteral("There is no entity named %1.").arg(entityName));
        return values;
    }
    const EntityDescription::Property* p = e->property(key);
    const QList<const EntityDescription*> entities = concreteEntities(e, true);
    bool changed = false;
    for (const auto* objects : {&inserted_, &updated_, &deleted_})
        for (const ManagedObjectRef& o : *objects)
            if (entities.contains(o->entity())) changed = true;
    QSet<QString> seen;
    // Keeps the first of equal values, in the order in which they arrive, and leaves out null
    // ones.
    auto add = [&](const QVariant& v) {
        if (!v.isValid() || v.isNull()) return;
        if (!seen.contains(distinctKey(v))) {
            seen.insert(distinctKey(v));
            values.append(v);
        }
    };
    // SQL can answer only for a stored attribute without unsaved changes. Other keys, such as
    // computed ones, are read from the objects further down.
    if (!changed && p && p->kind == PropertyKind::Attribute) {
        bool exact = true;
        // Gathered for all entities before use. If one of them turns out not to be exact, the
        // values are dropped and the fetch below starts over, so nothing half collected is
        // returned.
        QVariantList fromStore;
        for (const EntityDescription* c : entities) {
            SqlTranslation t;
            if (!predicate.isNull()) t = translatePredicateToSql(predicate, *resolverForFetch(c));
            if (!predicate.isNull() && !t.exact) {
                exact = false;
                break;
            }
            if (!store_->selectDistinct(c, key, t.where, t.bindings, &fromStore, error)) return {};
        }
        if (exact) {
            // Each entity delivers its own distinct values; passing them through add removes those
            // that occur in more than one.
            for (const QVariant& v : std::as_const(fromStore)) add(v);
            return values;
        }
    }
    for (const ManagedObjectRef& o : executeFetchRequest(FetchRequest(entityName, predicate), error)) add(o->valueForKey(key));
    return values;
}

} // namespace Platform
