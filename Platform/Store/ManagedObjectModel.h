#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace Platform {

class ManagedObject;
class ClassObject;

enum class AttributeType { String, Integer, Double, Boolean, Date, Binary, Transformable };

enum class DeleteRule { Nullify, Cascade, Deny, NoAction };

struct AttributeDescription {
    QString name;
    AttributeType type = AttributeType::String;
    QVariant defaultValue;          // invalid: none (nil)
    bool searchable = false;        // strings: keep a folded copy for case- and diacritic-insensitive search and sorting
    // Searchable strings that lists search by substring: the store also keeps a
    // trigram index of the folded copy, so that CONTAINS and BEGINSWITH of
    // three characters or more find their rows without reading every row.
    bool textIndexed = false;
    bool indexed = false;
    QString valueTransformerName;   // transformable: empty means "PropertyListJSONTransformer"
};

struct RelationshipDescription {
    QString name;
    QString entityName;             // the entity that declares it (join tables are named after it)
    QString destinationEntityName;
    QString inverseName;
    bool toMany = false;
    bool ordered = false;
    DeleteRule deleteRule = DeleteRule::Nullify;
};

class ManagedObjectModel;

// One entity: its own and inherited properties, laid out once in slots. Every
// property has a slot index in the objects of this entity; attributes come
// first, then relationships.
class EntityDescription {
public:
    enum class PropertyKind { Attribute, ToOne, ToMany };
    // How a property's value is kept in its 8-byte cell of an object's slot
    // buffer (ObjectSlots).
    enum class Storage : quint8 { String, Int64, Double, Bool, DateMs, Bytes, Variant, ToOneID, ToManyList };
    struct Property {
        PropertyKind kind;
        int slot;
        Storage storage = Storage::Variant;
        // Of its cell in the slot buffer; for a boolean, its value bit; for
        // a to-many list, of its cell in the buffer's block of lists.
        int offset = 0;
        int nullBit = -1;  // for scalars: the bit that says "nil"; for to-many lists: "not loaded"
        const AttributeDescription* attribute = nullptr;        // for attributes
        const RelationshipDescription* relationship = nullptr;  // for relationships
        const EntityDescription* destination = nullptr;
        const RelationshipDescription* inverse = nullptr;
        // For many-to-many relationships: whether this side writes the join table.
        bool ownsJoinTable = false;
        // For to-one relationships whose inverse is an ordered to-many: the
        // position column on this entity's table.
        bool storesInverseOrder = false;
    };

    EntityDescription(QString name, QString superentityName = QString(), bool isAbstract = false);

    const QString& name() const { return name_; }
    const QString& superentityName() const { return superentityName_; }
    const EntityDescription* superentity() const { return superentity_; }
    bool isAbstract() const { return abstract_; }
    // The class registered in the class registry that instances are made of;
    // by default the entity's name. A missing class makes plain ManagedObjects.
    const QString& className() const { return className_; }
    void setClassName(const QString& name) { className_ = name; }

    EntityDescription& addAttribute(AttributeDescription attribute);
    EntityDescription& addAttribute(const QString& name, AttributeType type, QVariant defaultValue = QVariant(), bool searchable = false);
    EntityDescription& addToOne(const QString& name, const QString& destination, const QString& inverse,
                                DeleteRule rule = DeleteRule::Nullify);
    EntityDescription& addToMany(const QString& name, const QString& destination, const QString& inverse,
                                 DeleteRule rule = DeleteRule::Nullify, bool ordered = false);

    // --- after the model is finalised
    int propertyCount() const { return int(properties_.size()); }
    const Property* property(const QString& key) const
    {
        auto it = propertyIndex_.constFind(key);
        return it == propertyIndex_.constEnd() ? nullptr : &properties_[it.value()];
    }
    const Property& propertyAt(int slot) const { return properties_[slot]; }
    const std::vector<Property>& properties() const { return properties_; }
    QStringList attributeNames() const;
    QStringList relationshipNames() const;
    // This entity and every entity below it.
    const QList<const EntityDescription*>& selfAndSubentities() const { return selfAndSubentities_; }
    int slotBufferSize() const { return slotBufferSize_; }
    // The leading bytes of a new slot buffer: its first word (no lists yet)
    // and the bitmap, every scalar nil and every to-many list not loaded.
    const QByteArray& initialNilBitmap() const { return initialNilBitmap_; }
    bool isKindOfEntity(const EntityDescription* other) const;
    const QString& tableName() const { return tableName_; }

    // Makes an instance (of the registered class, or a plain ManagedObject).
    ManagedObject* instantiate() const;
    // The registered class object of className(), or null.
    const ClassObject* classObject() const;

private:
    friend class ManagedObjectModel;
    QString name_;
    QString superentityName_;
    QString className_;
    bool abstract_;
    QString tableName_;
    const EntityDescription* superentity_ = nullptr;
    std::vector<std::unique_ptr<AttributeDescription>> ownAttributes_;
    std::vector<std::unique_ptr<RelationshipDescription>> ownRelationships_;
    std::vector<Property> properties_;
    QHash<QString, int> propertyIndex_;
    QList<const EntityDescription*> selfAndSubentities_;
    int slotBufferSize_ = 0;
    QByteArray initialNilBitmap_;
    mutable const ClassObject* classObject_ = nullptr;
    mutable quint64 classGeneration_ = 0;
};

// The description of every entity of a store, written once in code. Its
// version is compared with the store's: a store written by a newer model is
// refused; additive changes migrate silently.
class ManagedObjectModel {
public:
    explicit ManagedObjectModel(int version = 1);
    ManagedObjectModel(const ManagedObjectModel&) = delete;
    ManagedObjectModel& operator=(const ManagedObjectModel&) = delete;

    int version() const { return version_; }
    EntityDescription& addEntity(const QString& name, const QString& superentity = QString(), bool isAbstract = false);

    // Resolves inheritance, destinations and inverses and lays out the slots.
    // Returns false (with a reason) on an inconsistent model.
    bool finalize(QString* problem = nullptr);
    bool isFinalized() const { return finalized_; }

    const EntityDescription* entity(const QString& name) const { return entities_.value(name); }
    EntityDescription* mutableEntity(const QString& name) { return entities_.value(name); }
    QList<const EntityDescription*> entities() const; // in the order added
    QList<const EntityDescription*> concreteEntities() const;

private:
    int version_;
    bool finalized_ = false;
    std::vector<std::unique_ptr<EntityDescription>> ordered_;
    QHash<QString, EntityDescription*> entities_;
};

} // namespace Platform
