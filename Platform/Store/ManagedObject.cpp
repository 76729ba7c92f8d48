/*
 * Gives access by key to the values of an object whose slots are filled on first use. An accessor
 * looks the key up in the entity, calls fireFault so that the slots exist, and then reads or
 * writes them through ObjectSlots. Relationships are kept as IDs, which the context resolves to
 * objects, and changes to them are passed to the context. Attribute changes are made here,
 * together with undo, the dirty flag and the notices. Without an entity no key is known, and the
 * calls fall back to Object or do nothing.
 */
#include "Platform/Store/ManagedObject.h"

#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Log.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QDateTime>

namespace Platform {

namespace managed_object_detail {
const QList<qint64>& emptyIDs()
{
    static const QList<qint64> empty;
    return empty;
}

// The stored form of an attribute's value: nil stays nil, everything else is
// converted to the attribute's type.
QVariant coerce(const AttributeDescription& attribute, const QVariant& value)
{
    if (!value.isValid()) return QVariant();
    switch (attribute.type) {
    case AttributeType::String:
        // A null QString counts as nil, while an empty but non-null one stays a value.
        if (value.metaType().id() == QMetaType::QString) return value.toString().isNull() ? QVariant() : value;
        return value.isNull() ? QVariant() : QVariant(value.toString());
    // The number is whatever QVariant's conversion gives: "42" becomes 42, and text that is no
    // number becomes 0, not nil.
    case AttributeType::Integer: return value.isNull() ? QVariant() : QVariant(value.toLongLong());
    case AttributeType::Double: return value.isNull() ? QVariant() : QVariant(value.toDouble());
    case AttributeType::Boolean: return value.isNull() ? QVariant() : QVariant(value.toBool());
    case AttributeType::Date: {
        const QDateTime d = value.toDateTime();
        // Dates are held in UTC, so the same moment given in two time zones is stored alike.
        // Whatever does not convert to a valid date becomes nil.
        return d.isValid() ? QVariant(d.toUTC()) : QVariant();
    }
    case AttributeType::Binary: return value.isNull() ? QVariant() : QVariant(value.toByteArray());
    case AttributeType::Transformable: return value;
    }
    return value;
}
} // namespace managed_object_detail

using namespace managed_object_detail;

ManagedObject::ManagedObject() = default;

ManagedObject::~ManagedObject()
{
    // The context is told first, while the object still has its ID, entity and slots.
    if (context_) context_->unregisterObject(this);
    discardSlots();
}

void ManagedObject::discardSlots()
{
    // The entity is needed to destroy the slots because it describes their layout. Setting the
    // pointer to null turns the object back into a fault, so the next access loads it again.
    if (slots_ && entity_) ObjectSlots::destroy(entity_, slots_);
    slots_ = nullptr;
}

// Only records where the object belongs; no values are loaded, so it stays a fault. The destructor
// deletes neither the context nor the entity.
void ManagedObject::attach(ManagedObjectContext* context, const EntityDescription* entity, qint64 id)
{
    context_ = context;
    entity_ = entity;
    id_ = id;
}

QString ManagedObject::className() const
{
    return entity_ ? entity_->className() : QStringLiteral("ManagedObject");
}

const ClassObject* ManagedObject::classObject() const
{
    return entity_ ? entity_->classObject() : Object::classObject();
}

QString ManagedObject::description() const
{
    return QStringLiteral("<%1: %2>").arg(className(), objectIDString());
}

QString ManagedObject::objectIDString() const
{
    return context_ ? context_->objectIDString(id_) : QString();
}

void ManagedObject::allocateSlots() const
{
    // slots_ is mutable so that reading a const object can fill it. Existing slots are kept, and
    // without an entity there is no layout to allocate.
    if (!slots_ && entity_) slots_ = ObjectSlots::allocate(entity_);
}

// The context gets the first chance to load the values. If it leaves the slots empty, or there is
// no context, blank ones are allocated. Callers that found a property through entity_ can
// therefore count on slots_ afterwards.
void ManagedObject::fireFault() const
{
    if (slots_) return;
    if (context_) {
        context_->loadValues(const_cast<ManagedObject*>(this));
        if (slots_) return;
    }
    allocateSlots();
}

// Needs slots that already exist, so callers fire the fault first. Without a context there is no
// string pool and null is passed.
void ManagedObject::setSlotValue(const Property& p, const QVariant& v)
{
    ObjectSlots::setValue(slots_, p, v, context_ ? context_->stringPool() : nullptr);
}

QList<qint64>& ManagedObject::toManyIDs(const Property& property) const
{
    fireFault();
    // The list is loaded separately from the other values, on its first use, so firing the fault
    // alone is not enough.
    if (!ObjectSlots::isToManyLoaded(slots_, property) && context_) context_->loadToMany(const_cast<ManagedObject*>(this), property);
    return ObjectSlots::ensureToMany(slots_, property);
}

const QList<qint64>& ManagedObject::readToManyIDs(const Property& property) const
{
    fireFault();
    if (!ObjectSlots::isToManyLoaded(slots_, property) && context_) context_->loadToMany(const_cast<ManagedObject*>(this), property);
    return ObjectSlots::toManyIDs(slots_, property);
}

QVariant ManagedObject::valueForKey(const QString& key) const
{
    const EntityDescription::Property* p = entity_ ? entity_->property(key) : nullptr;
    // A key the entity does not know is left to the general lookup of Object.
    if (!p) return Object::valueForKey(key);
    switch (p->kind) {
    case EntityDescription::PropertyKind::Attribute:
        fireFault();
        return slotValue(*p);
    case EntityDescription::PropertyKind::ToOne: {
        ManagedObjectRef object = objectForKey(key);
        return object ? toVariant(object) : QVariant();
    }
    case EntityDescription::PropertyKind::ToMany: {
        QVariantList list;
        for (const ManagedObjectRef& o : objectsForKey(key)) list.append(toVariant(o));
        return list;
    }
    }
    return QVariant();
}

ManagedObjectRef ManagedObject::objectForKey(const QString& key) const
{
    const EntityDescription::Property* p = entity_ ? entity_->property(key) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::ToOne) return {};
    fireFault();
    const qint64 id = toOneID(*p);
    // An ID of 0 stands for no destination.
    if (!id || !context_) return {};
    return context_->objectWithID(id);
}

QList<ManagedObjectRef> ManagedObject::objectsForKey(const QString& key) const
{
    const EntityDescription::Property* p = entity_ ? entity_->property(key) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::ToMany || !context_) return {};
    // This is a copy, so the loop is not disturbed if the object's own list changes while objects
    // are looked up.
    const QList<qint64> ids = readToManyIDs(*p);
    QList<ManagedObjectRef> objects;
    objects.reserve(ids.size());
    // IDs for which the context has no object are passed over, so the result can be shorter than
    // countForKey, which counts the IDs.
    for (qint64 id : ids)
        if (ManagedObjectRef o = context_->objectWithID(id)) objects.append(o);
    return objects;
}

qint64 ManagedObject::countForKey(const QString& key) const
{
    const EntityDescription::Property* p = entity_ ? entity_->property(key) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::ToMany) return 0;
    return readToManyIDs(*p).size();
}

void ManagedObject::setObjectForKey(ManagedObject* object, const QString& key)
{
    // A null object is passed on as nil, which clears the relationship.
    setValueForKey(object ? toVariant(object) : QVariant(), key);
}

void ManagedObject::addObject(ManagedObject* object, const QString& toManyKey)
{
    const EntityDescription::Property* p = entity_ ? entity_->property(toManyKey) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::ToMany || !object || !context_) return;
    context_->changeToMany(this, *p, object, true);
}

void ManagedObject::removeObject(ManagedObject* object, const QString& toManyKey)
{
    const EntityDescription::Property* p = entity_ ? entity_->property(toManyKey) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::ToMany || !object || !context_) return;
    context_->changeToMany(this, *p, object, false);
}

void ManagedObject::insertObject(ManagedObject* object, qint64 index, const QString& orderedKey)
{
    const EntityDescription::Property* p = entity_ ? entity_->property(orderedKey) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::ToMany || !object || !context_) return;
    context_->changeToMany(this, *p, object, true, index);
}

// Objects that are no longer wanted are removed first, then the given ones are added in turn. With
// A, B, C present and C, null, A given, B is removed, C goes to index 0 and A to index 1, as a
// null entry uses up no index. Relationships that are not ordered get -1 as the index.
void ManagedObject::setObjects(const QList<ManagedObjectRef>& objects, const QString& toManyKey)
{
    const EntityDescription::Property* p = entity_ ? entity_->property(toManyKey) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::ToMany || !context_) return;
    QSet<qint64> wanted;
    for (const ManagedObjectRef& o : objects)
        if (o) wanted.insert(o->objectID());
    // objectsForKey returns a separate list, so removing members during the loop is possible.
    for (const ManagedObjectRef& current : objectsForKey(toManyKey))
        if (!wanted.contains(current->objectID())) context_->changeToMany(this, *p, current.get(), false);
    qint64 index = 0;
    for (const ManagedObjectRef& o : objects) {
        if (!o) continue;
        context_->changeToMany(this, *p, o.get(), true, p->relationship->ordered ? index : -1);
        ++index;
    }
}

void ManagedObject::applyValueForKey(const QVariant& value, const QString& key)
{
    const EntityDescription::Property* p = entity_ ? entity_->property(key) : nullptr;
    if (!p) {
        Object::applyValueForKey(value, key);
        return;
    }
    switch (p->kind) {
    case EntityDescription::PropertyKind::Attribute: {
        // The fault has to be fired before the comparison, or the old value for undo would not be
        // the stored one.
        fireFault();
        const QVariant coerced = coerce(*p->attribute, value);
        const QVariant current = slotValue(*p);
        // Comparing after coercion means that "5" given to an integer attribute holding 5 is no
        // change: no undo step, no dirty row, no notice. The second test keeps nil apart from a
        // value.
        if (current == coerced && current.isValid() == coerced.isValid()) return;
        // An object that is deleted or has no context just gets the value, without undo or
        // notices.
        if (context_ && !isDeleted()) {
            if (!context_->undoIsImpliedByInsertion(this)) {
                // The reference held by the undo step keeps the object alive as long as the step
                // exists. Changing "A" to "B" records "A", which undo puts back through
                // setValueForKey and not directly into the slot.
                ManagedObjectRef self(this);
                context_->registerUndo(this, [self, key, current] { self->setValueForKey(current, key); });
            }
            setSlotValue(*p, coerced);
            // Despite its name, objectWillChange is called when the slot already holds the new
            // value, and so is noteKeyChanged.
            context_->objectWillChange(this);
            state_ |= RowDirty;
            context_->noteKeyChanged(this, key);
        } else {
            setSlotValue(*p, coerced);
        }
        return;
    }
    case EntityDescription::PropertyKind::ToOne:
        // The context makes the whole change; without one the value is dropped.
        if (context_) context_->setToOne(this, *p, objectFromVariant<ManagedObject>(value));
        return;
    case EntityDescription::PropertyKind::ToMany: {
        QList<ManagedObjectRef> objects;
        // Elements that are not managed objects are left out. A nil value gives an empty list, and
        // setObjects then removes all members.
        const QVariantList list = value.toList();
        for (const QVariant& v : list)
            if (auto* o = objectFromVariant<ManagedObject>(v)) objects.append(ManagedObjectRef(o));
        // Notices come from the individual changes.
        setObjects(objects, key);
        return;
    }
    }
}

QVariant ManagedObject::primitiveValueForKey(const QString& key) const
{
    const EntityDescription::Property* p = entity_ ? entity_->property(key) : nullptr;
    // Relationships and unknown keys have no primitive form here and take the usual way.
    if (!p || p->kind != EntityDescription::PropertyKind::Attribute) return valueForKey(key);
    fireFault();
    return slotValue(*p);
}

void ManagedObject::setPrimitiveValue(const QVariant& value, const QString& key)
{
    const EntityDescription::Property* p = entity_ ? entity_->property(key) : nullptr;
    if (!p || p->kind != EntityDescription::PropertyKind::Attribute) return;
    fireFault();
    // Unlike applyValueForKey, this does not compare with the old value, and it records no undo
    // step and no key notice. The object is still reported to the context and its row marked
    // dirty, even if the same value is written again.
    setSlotValue(*p, coerce(*p->attribute, value));
    if (context_ && !isDeleted()) {
        context_->objectWillChange(this);
        state_ |= RowDirty;
    }
}

} // namespace Platform
