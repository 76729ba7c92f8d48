/*
 * Builds the description of a store's entities and turns it into a memory layout for their
 * objects. Entities and properties are first recorded by name only; finalize then resolves those
 * names to pointers, copies inherited properties down, and assigns slots, bits and byte offsets.
 * The lookups by property, the name lists and the slot buffer sizes have content only after that
 * pass. ObjectSlots relies on the offsets and the initial bitmap computed here, so the two must
 * change together. The model owns its entities, and each entity owns the descriptions it declares;
 * everything else refers to them by plain pointer.
 */
#include "Platform/Store/ManagedObjectModel.h"

#include "Platform/Base/ClassRegistry.h"
#include "Platform/Store/ManagedObject.h"

#include <QRegularExpression>
#include <cstring>

namespace Platform {

namespace model_detail {
// The first character is mandatory, so an empty name fails: "note_2" passes, "2notes" does not.
// The pattern is static and so compiled once.
bool isValidName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return pattern.match(name).hasMatch();
}
} // namespace model_detail

// className_ copies name_, not the parameter, which has been moved from by then. This depends on
// name_ being declared before className_ in the class.
EntityDescription::EntityDescription(QString name, QString superentityName, bool isAbstract)
    : name_(std::move(name)), superentityName_(std::move(superentityName)), className_(name_), abstract_(isAbstract)
{
}

// Normalises the flags before storing: a text index survives only on strings, and it forces
// searchable on because the index is built over the folded copy. The description lives on the
// heap, so the pointers that properties hold to it stay valid as the vector grows.
EntityDescription& EntityDescription::addAttribute(AttributeDescription attribute)
{
    attribute.textIndexed = attribute.textIndexed && attribute.type == AttributeType::String;
    attribute.searchable = attribute.searchable || attribute.textIndexed;
    ownAttributes_.push_back(std::make_unique<AttributeDescription>(std::move(attribute)));
    return *this;
}

// Searchable is dropped for any type but String, then the other overload does the storing.
EntityDescription& EntityDescription::addAttribute(const QString& name, AttributeType type, QVariant defaultValue, bool searchable)
{
    AttributeDescription a;
    a.name = name;
    a.type = type;
    a.defaultValue = std::move(defaultValue);
    a.searchable = searchable && type == AttributeType::String;
    return addAttribute(std::move(a));
}

// Destination and inverse are only names here, so entities may be declared in any order. An empty
// inverse makes the relationship one-sided.
EntityDescription& EntityDescription::addToOne(const QString& name, const QString& destination, const QString& inverse, DeleteRule rule)
{
    auto r = std::make_unique<RelationshipDescription>();
    r->name = name;
    r->destinationEntityName = destination;
    r->inverseName = inverse;
    r->toMany = false;
    r->deleteRule = rule;
    ownRelationships_.push_back(std::move(r));
    return *this;
}

EntityDescription& EntityDescription::addToMany(const QString& name, const QString& destination, const QString& inverse,
                                                DeleteRule rule, bool ordered)
{
    auto r = std::make_unique<RelationshipDescription>();
    r->name = name;
    r->destinationEntityName = destination;
    r->inverseName = inverse;
    r->toMany = true;
    r->ordered = ordered;
    r->deleteRule = rule;
    ownRelationships_.push_back(std::move(r));
    return *this;
}

// Reads the laid-out properties, so inherited names come first and the list is empty before
// finalize.
QStringList EntityDescription::attributeNames() const
{
    QStringList names;
    for (const Property& p : properties_)
        if (p.kind == PropertyKind::Attribute) names << p.attribute->name;
    return names;
}

QStringList EntityDescription::relationshipNames() const
{
    QStringList names;
    for (const Property& p : properties_)
        if (p.kind != PropertyKind::Attribute) names << p.relationship->name;
    return names;
}

// Walks up the superentity links, counting the entity as a kind of itself. A null argument gives
// false, and before finalize there are no links to follow.
bool EntityDescription::isKindOfEntity(const EntityDescription* other) const
{
    for (const EntityDescription* e = this; e; e = e->superentity_)
        if (e == other) return true;
    return false;
}

const ClassObject* EntityDescription::classObject() const
{
    // Looked up again after any registration (tests register classes anew).
    const ClassRegistry& registry = ClassRegistry::shared();
    // The generation guards against a cached pointer from before a later registration. A class
    // that was not found is looked up again on every call, since null never counts as cached.
    if (!classObject_ || classGeneration_ != registry.generation()) {
        classObject_ = registry.classNamed(className_);
        classGeneration_ = registry.generation();
    }
    return classObject_;
}

// Both paths return an object carrying one reference that belongs to the caller. If the registered
// class makes something other than a ManagedObject, that object is released with its Ref and a
// plain one is made instead.
ManagedObject* EntityDescription::instantiate() const
{
    if (const ClassObject* c = classObject()) {
        Ref<Object> made = c->createObject();
        if (auto* managed = dynamic_cast<ManagedObject*>(made.get())) {
            made.leak(); // the caller adopts this first reference
            return managed;
        }
    }
    ManagedObject* plain = new ManagedObject;
    plain->retain();
    return plain;
}

ManagedObjectModel::ManagedObjectModel(int version) : version_(version) {}

// The returned reference stays valid when more entities are added, since each is allocated
// separately. Adding one clears the finalized flag, so finalize has to run again.
EntityDescription& ManagedObjectModel::addEntity(const QString& name, const QString& superentity, bool isAbstract)
{
    auto entity = std::make_unique<EntityDescription>(name, superentity, isAbstract);
    EntityDescription* raw = entity.get();
    ordered_.push_back(std::move(entity));
    entities_.insert(name, raw);
    finalized_ = false;
    return *raw;
}

QList<const EntityDescription*> ManagedObjectModel::entities() const
{
    QList<const EntityDescription*> list;
    for (const auto& e : ordered_) list.append(e.get());
    return list;
}

QList<const EntityDescription*> ManagedObjectModel::concreteEntities() const
{
    QList<const EntityDescription*> list;
    for (const auto& e : ordered_)
        if (!e->isAbstract()) list.append(e.get());
    return list;
}

// Works in passes, each needing the one before: superentity links, cycle check, slots,
// destinations and inverses, subentity lists, buffer layout. The first inconsistency stops it,
// leaving earlier passes' results in place; the reason is written only if problem is given.
// Derived state is rebuilt from the declarations, so it can be run again.
bool ManagedObjectModel::finalize(QString* problem)
{
    auto fail = [problem](const QString& why) {
        if (problem) *problem = why;
        return false;
    };
    // Superentities, without cycles.
    for (auto& e : ordered_) {
        if (!model_detail::isValidName(e->name_)) return fail(QStringLiteral("invalid entity name \"%1\"").arg(e->name_));
        e->superentity_ = nullptr;
        if (!e->superentityName_.isEmpty()) {
            EntityDescription* super = entities_.value(e->superentityName_);
            if (!super) return fail(QStringLiteral("entity %1: unknown superentity %2").arg(e->name_, e->superentityName_));
            e->superentity_ = super;
        }
        // The subentity pass below only appends, so a second run would otherwise list entities
        // twice.
        e->selfAndSubentities_.clear();
        e->tableName_ = e->abstract_ ? QString() : QStringLiteral("e_") + e->name_;
    }
    for (auto& e : ordered_) {
        // Counts the entity itself, so a chain of 64 passes and one of 65 is rejected as a cycle.
        // This must precede the layout step, whose recursion up the superentities would not end on
        // a real cycle.
        int depth = 0;
        for (const EntityDescription* s = e.get(); s; s = s->superentity_)
            if (++depth > 64) return fail(QStringLiteral("entity %1: superentity cycle").arg(e->name_));
    }
    // Properties: the superentity's first, so that slots of inherited properties agree.
    QList<EntityDescription*> done;
    std::function<bool(EntityDescription*)> layout = [&](EntityDescription* e) -> bool {
        // A superentity may already have been laid out through one of its subentities, whatever
        // order they were added in.
        if (done.contains(e)) return true;
        if (e->superentity_ && !layout(const_cast<EntityDescription*>(e->superentity_))) return false;
        // Starting from a copy keeps inherited slots the same: if the superentity has an attribute
        // in slot 0 and a relationship in slot 1, the first property declared here gets slot 2.
        // Own attributes therefore follow inherited relationships.
        e->properties_ = e->superentity_ ? e->superentity_->properties_ : std::vector<EntityDescription::Property>();
        e->propertyIndex_ = e->superentity_ ? e->superentity_->propertyIndex_ : QHash<QString, int>();
        for (const auto& a : e->ownAttributes_) {
            // The index already holds inherited names and is shared by attributes and
            // relationships, so a clash with either is caught.
            if (!model_detail::isValidName(a->name) || e->propertyIndex_.contains(a->name))
                return fail(QStringLiteral("entity %1: invalid or duplicate property \"%2\"").arg(e->name_, a->name));
            EntityDescription::Property p{EntityDescription::PropertyKind::Attribute, int(e->properties_.size())};
            p.attribute = a.get();
            e->propertyIndex_.insert(a->name, p.slot);
            e->properties_.push_back(p);
        }
        for (const auto& r : e->ownRelationships_) {
            if (!model_detail::isValidName(r->name) || e->propertyIndex_.contains(r->name))
                return fail(QStringLiteral("entity %1: invalid or duplicate property \"%2\"").arg(e->name_, r->name));
            // Subentities share this description, so it keeps naming the declaring entity even
            // when reached through an inherited copy.
            r->entityName = e->name_;
            EntityDescription::Property p{r->toMany ? EntityDescription::PropertyKind::ToMany : EntityDescription::PropertyKind::ToOne,
                                          int(e->properties_.size())};
            p.relationship = r.get();
            e->propertyIndex_.insert(r->name, p.slot);
            e->properties_.push_back(p);
        }
        done.append(e);
        return true;
    };
    for (auto& e : ordered_)
        if (!layout(e.get())) return false;
    // Destinations and inverses (on every entity's copy of the property).
    for (auto& e : ordered_) {
        // Needs every entity laid out first, since the inverse is searched among the destination's
        // complete properties.
        for (auto& p : e->properties_) {
            if (p.kind == EntityDescription::PropertyKind::Attribute) continue;
            const RelationshipDescription* r = p.relationship;
            const EntityDescription* destination = entities_.value(r->destinationEntityName);
            if (!destination)
                return fail(QStringLiteral("relationship %1.%2: unknown destination %3").arg(e->name_, r->name, r->destinationEntityName));
            p.destination = destination;
            p.inverse = nullptr;
            if (!r->inverseName.isEmpty()) {
                const EntityDescription::Property* inverse = nullptr;
                // The destination's property may be declared on it or inherited.
                for (const auto& dp : destination->properties_)
                    if (dp.kind != EntityDescription::PropertyKind::Attribute && dp.relationship->name == r->inverseName) inverse = &dp;
                if (!inverse)
                    return fail(QStringLiteral("relationship %1.%2: unknown inverse %3").arg(e->name_, r->name, r->inverseName));
                // Keeps the shared description rather than the address of the destination's
                // Property, which lives in a vector that a later finalize replaces.
                p.inverse = inverse->relationship;
                if (p.inverse->inverseName != r->name)
                    return fail(QStringLiteral("relationship %1.%2: inverse %3 does not point back").arg(e->name_, r->name, r->inverseName));
            }
            // Both sides build the same two strings, swapped, so with different names exactly one
            // side owns the table. For tags and notes, "notes.tags" sorts before "tags.notes", so
            // the side declaring notes owns it.
            if (r->toMany && p.inverse && p.inverse->toMany) {
                const QString mine = p.inverse ? r->name + QLatin1Char('.') + p.inverse->name : r->name;
                const QString theirs = p.inverse->name + QLatin1Char('.') + r->name;
                p.ownsJoinTable = mine < theirs;
            } else if (r->toMany && !p.inverse) {
                p.ownsJoinTable = true; // a one-sided to-many keeps its own join table
            }
            p.storesInverseOrder = !r->toMany && p.inverse && p.inverse->toMany && p.inverse->ordered;
        }
    }
    for (auto& e : ordered_) {
        // Adds the entity to its own list and to that of every ancestor, in the order entities
        // were added. An entity is thus not first in its own list if a subentity was added before
        // it.
        for (EntityDescription* s = e.get(); s; s = const_cast<EntityDescription*>(s->superentity_))
            s->selfAndSubentities_.append(e.get());
    }
    // Slot buffers (see ObjectSlots): the first word addresses the block of
    // to-many lists (none until one is not empty) and counts its cells in
    // its top 16 bits; then a bitmap: a nil bit per scalar, a "not loaded"
    // bit per to-many list and a value bit per boolean; then one 8-byte cell
    // per attribute that is not a boolean and per to-one. A to-many list's
    // offset is that of its cell in the block.
    using Storage = EntityDescription::Storage;
    // Example: a string, a boolean, an integer, a to-one and a to-many, in that order. The boolean
    // takes bits 64 (nil) and 65 (value), the integer bit 66, the list bit 67. That makes 68 bits,
    // so 9 bytes, rounded up to 16. The string, integer and to-one cells then sit at 16, 24 and
    // 32, and the buffer is 40 bytes.
    for (auto& e : ordered_) {
        int bits = 64; // after the first word
        int lists = 0;
        for (auto& p : e->properties_) {
            if (p.kind == EntityDescription::PropertyKind::ToOne) {
                p.storage = Storage::ToOneID;
            } else if (p.kind == EntityDescription::PropertyKind::ToMany) {
                p.storage = Storage::ToManyList;
            } else {
                switch (p.attribute->type) {
                case AttributeType::String: p.storage = Storage::String; break;
                case AttributeType::Integer: p.storage = Storage::Int64; break;
                case AttributeType::Double: p.storage = Storage::Double; break;
                case AttributeType::Boolean: p.storage = Storage::Bool; break;
                case AttributeType::Date: p.storage = Storage::DateMs; break;
                case AttributeType::Binary: p.storage = Storage::Bytes; break;
                case AttributeType::Transformable: p.storage = Storage::Variant; break;
                }
            }
            const bool scalar = p.storage == Storage::Int64 || p.storage == Storage::Double || p.storage == Storage::Bool
                || p.storage == Storage::DateMs || p.storage == Storage::ToManyList; // for lists: "not loaded"
            // Strings, binaries, transformables and to-one IDs get no bit because a zero cell
            // already means nil; for numbers and dates zero is a real value.
            p.nullBit = scalar ? bits++ : -1;
            // A bit number counted from the start of the buffer, unlike the byte offsets of other
            // kinds.
            if (p.storage == Storage::Bool) p.offset = bits++; // the value bit
            else if (p.storage == Storage::ToManyList) p.offset = 8 * lists++;
        }
        // Rounds up to a multiple of 8, because cells are accessed as 64-bit numbers.
        auto align = [](int n) { return (n + 7) & ~7; };
        int offset = align((bits + 7) / 8);
        e->initialNilBitmap_ = QByteArray(offset, '\0');
        // Only the count is set, the address bits staying zero; ObjectSlots reads the count to
        // size the block when the first list is stored.
        const quint64 first = quint64(lists) << 48;
        std::memcpy(e->initialNilBitmap_.data(), &first, sizeof first);
        for (const auto& p : e->properties_)
            if (p.nullBit >= 0) e->initialNilBitmap_[p.nullBit >> 3] = char(e->initialNilBitmap_[p.nullBit >> 3] | (1 << (p.nullBit & 7)));
        // A separate loop, since cells can be placed only once the bitmap's length is known.
        for (auto& p : e->properties_) {
            if (p.storage == Storage::Bool || p.storage == Storage::ToManyList) continue;
            p.offset = offset;
            offset += 8;
        }
        e->slotBufferSize_ = offset;
    }
    finalized_ = true;
    return true;
}

} // namespace Platform
