#pragma once

#include "Platform/Base/Object.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/Store/ObjectSlots.h"

#include <QList>
#include <memory>

namespace Platform {

class ManagedObjectContext;
class ManagedObject;
using ManagedObjectRef = Ref<ManagedObject>;

// An object of a managed object context. Its values live in a slot array laid
// out by its entity, filled when first touched (a fault until then). To-one
// relationships hold the destination's ID and to-many relationships a list of
// IDs, so objects never keep each other alive; the context's identity map
// answers the objects and keeps each one until the context closes.
class ManagedObject : public Object {
public:
    ManagedObject();
    ~ManagedObject() override;

    QString className() const override;
    const ClassObject* classObject() const override;
    QString description() const override;

    ManagedObjectContext* managedObjectContext() const { return context_; }
    const EntityDescription* entity() const { return entity_; }
    qint64 objectID() const { return id_; }
    // "x-orvanta://<store identifier>/<Entity>/p<number>"; empty without a context.
    QString objectIDString() const;

    bool isFault() const { return !slots_; }
    bool isInserted() const { return state_ & Inserted; }
    bool isDeleted() const { return state_ & Deleted; }
    bool isUpdated() const { return state_ & Updated; }
    bool hasChanges() const { return state_ & (Inserted | Deleted | Updated); }

    // Key-value coding: attributes as values, to-one relationships as the
    // object (Ref<Object>), to-many relationships as a list of objects.
    QVariant valueForKey(const QString& key) const override;

    // Typed access for the model classes.
    ManagedObjectRef objectForKey(const QString& key) const;               // to-one
    QList<ManagedObjectRef> objectsForKey(const QString& key) const;       // to-many (ordered ones in order)
    qint64 countForKey(const QString& key) const;                          // to-many, without making objects
    void setObjectForKey(ManagedObject* object, const QString& key);       // to-one
    void addObject(ManagedObject* object, const QString& toManyKey);
    void removeObject(ManagedObject* object, const QString& toManyKey);
    void insertObject(ManagedObject* object, qint64 index, const QString& orderedKey);
    void setObjects(const QList<ManagedObjectRef>& objects, const QString& toManyKey);

    // The stored values without key-value notices, undo or change tracking (for
    // derived caches the model keeps itself).
    QVariant primitiveValueForKey(const QString& key) const;
    void setPrimitiveValue(const QVariant& value, const QString& key);

    // Hooks for model classes.
    virtual void awakeFromInsert() {}
    virtual void awakeFromFetch() {}
    virtual void prepareForDeletion() {}
    // Called on the stored side of a to-one relationship after it changed,
    // wherever the change came from (its setter, the inverse to-many, undo).
    virtual void toOneRelationshipDidChange(const QString& key, ManagedObject* oldDestination, ManagedObject* newDestination)
    {
        Q_UNUSED(key);
        Q_UNUSED(oldDestination);
        Q_UNUSED(newDestination);
    }
    // Called after undo brought a deleted object back.
    virtual void awakeFromUndelete() {}

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;

private:
    friend class ManagedObjectContext;
    friend class SqliteStore;

    enum State : quint8 { Inserted = 1, Deleted = 2, Updated = 4, RowDirty = 8 };

    void attach(ManagedObjectContext* context, const EntityDescription* entity, qint64 id);
    using Property = EntityDescription::Property;
    void fireFault() const;
    void allocateSlots() const;
    void discardSlots();
    QVariant slotValue(const Property& p) const { return ObjectSlots::value(slots_, p); }
    // Texts are shared through the context's pool.
    void setSlotValue(const Property& p, const QVariant& v);
    qint64 toOneID(const Property& p) const { return ObjectSlots::toOneID(slots_, p); }
    void setToOneID(const Property& p, qint64 id) { ObjectSlots::setToOneID(slots_, p, id); }
    // The IDs of a to-many relationship, loaded first when needed, to change in place.
    QList<qint64>& toManyIDs(const Property& property) const;
    // The same to read only (an empty list keeps nothing apart).
    const QList<qint64>& readToManyIDs(const Property& property) const;

    ManagedObjectContext* context_ = nullptr;
    const EntityDescription* entity_ = nullptr;
    qint64 id_ = 0;
    mutable char* slots_ = nullptr;
    quint8 state_ = 0;
    quint32 insertGroup_ = 0; // the undo group that inserted it, while that group is open
};

} // namespace Platform
