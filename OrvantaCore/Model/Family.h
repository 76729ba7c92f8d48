#pragma once

#include "OrvantaCore/Model/BaseObject.h"

#include <QList>
#include <initializer_list>
#include <QString>

class Person;
class Family;
class ChildRelation;
using FamilyRef = Platform::Ref<Family>;
using ChildRelationRef = Platform::Ref<ChildRelation>;

// How a child belongs to a family, stored in ChildRelation "type".
enum ChildRelationType : qint64 {
    ChildRelationTypeBiological = 0,
    ChildRelationTypeAdopted = 1,
    ChildRelationTypeStep = 2,
    ChildRelationTypeFoster = 3,
};

// A child in a family. Deleting the relation removes the child from the
// family and keeps the person. "type" reads 0 (biological) when unset;
// "childBirthDateAsDate" is the child's cached birth date, for sorting.
class ChildRelation : public Platform::ManagedObject {
public:
    Platform::ManagedObjectRef child() const { return objectForKey(QStringLiteral("child")); }
    Platform::ManagedObjectRef family() const { return objectForKey(QStringLiteral("family")); }
    qint64 type() const { return valueForKey(QStringLiteral("type")).toLongLong(); }
    // Values outside 0...3 are refused (nothing changes).
    void setType(qint64 type);
    QVariant childBirthDateAsDate() const;

    // The localisation key of a type ("_ChildRelationType_Adopted", table
    // "CoreChildRelations"); unknown types read as biological.
    static QString keyForType(qint64 type);

    // The persons on both ends of a changed child or family hear that their
    // relatives changed, whichever side the change came from.
    void toOneRelationshipDidChange(const QString& key, ManagedObject* oldDestination, ManagedObject* newDestination) override;
};

// A couple and their children. Either partner may be missing; the children
// keep the user's order (the ordered "childRelations").
//
// familyName: the partners' last names, "Miller & Smith"; one name when only
// one partner has a last name or both have the same; empty without any.
// familyLastName: the man's last name, else the woman's (for sorting).
// isMarried: the family has a marriage event; isDivorced: it has a divorce or
// annulment event (both read the "type" of the family's "events").
class Family : public BaseObject {
public:
    // --- partners
    Platform::ManagedObjectRef man() const { return objectForKey(QStringLiteral("man")); }
    void setMan(Platform::ManagedObject* person) { setObjectForKey(person, QStringLiteral("man")); }
    Platform::ManagedObjectRef woman() const { return objectForKey(QStringLiteral("woman")); }
    void setWoman(Platform::ManagedObject* person) { setObjectForKey(person, QStringLiteral("woman")); }
    // The other partner of person; null when person is no partner here or has none.
    Platform::ManagedObjectRef partnerForPerson(const Platform::ManagedObject* person) const;

    // --- children
    QList<Platform::ManagedObjectRef> childRelations() const { return objectsForKey(QStringLiteral("childRelations")); }
    // The children in the family's order.
    QList<Platform::ManagedObjectRef> allChildsInFamily() const;
    // Man, woman (those present).
    QList<Platform::ManagedObjectRef> allParentsInFamily() const;
    // Parents, then children.
    QList<Platform::ManagedObjectRef> allPersonsInFamily() const;
    // Appends person as a child of the given type and answers the relation.
    // A person already a child here keeps its relation (which is answered,
    // type unchanged); null for null, a non-person, a partner of this family
    // or an object of another context.
    ChildRelationRef addChildToFamily(Platform::ManagedObject* person, qint64 type = ChildRelationTypeBiological);
    ChildRelationRef childRelationForChild(const Platform::ManagedObject* person) const;
    // Deletes the child's relation; false when person is no child here.
    bool removeChild(const Platform::ManagedObject* person);
    // Removes person as man, woman or child (the person itself stays);
    // false when person is not in the family.
    bool removePersonFromFamily(const Platform::ManagedObject* person);

    // --- names
    QString familyName() const;
    QString familyLastName() const;
    // The children's full names, in order, separated by ", ".
    QString stringWithAllChildNames() const;

    // --- state
    bool isMarried() const;
    bool isDivorced() const;
    // No partner, no child, no event, no notes, media or citations.
    bool isEmpty() const override;
    // The marriage date.
    QString dateStringForSearching() const override { return stringValue(QStringLiteral("cached_marriageDate")); }
    // The man, else the woman, else the first child; null for an empty family.
    Platform::ManagedObjectRef representativePerson() const;

    // The family name, or the entity's name when there is none.
    QString objectDescription() const override;

    void willChangeValueForKey(const QString& key) override;
    void didChangeValueForKey(const QString& key) override;

    // Old and new partners and the family's persons hear that their relatives
    // changed, whichever side the change came from.
    void toOneRelationshipDidChange(const QString& key, ManagedObject* oldDestination, ManagedObject* newDestination) override;

private:
    QList<Platform::ManagedObjectRef> personsToNotify_;
    bool hasEventOfTypes(std::initializer_list<qint64> types) const;
};

// Relatives of a person: a category on Person, also reachable by key on every
// person ("familiesWithPersonAsChild", ...; values are lists of objects, or an
// object for "representativeFamily"), each observable: its dependencies
// follow the relationships it is made of.
//
// Order. Families with the person as parent: by marriage date
// ("cached_marriageDateAsDate"), undated ones after dated ones, ties in the
// order the families were made. Families with the person as child: in the
// order the person became their child. Lists of persons follow those family
// orders (children in each family's order) and hold each person once.
//
// Per-object observation follows key paths through to-one links only, so a
// family and a child relation tell the persons concerned themselves when a
// partner, a child or the marriage date changes (before and after the
// change), and removeChild/removePersonFromFamily do so after the deletion.
// Partners and children changed from the person's side of the relationship
// (or whole families deleted) reach per-entity observers only.
namespace PersonRelatives {

QList<FamilyRef> familiesWithPersonAsChild(const Platform::ManagedObject* person);
QList<FamilyRef> familiesWithPersonAsParent(const Platform::ManagedObject* person);
// As parent first, then as child; each family once.
QList<FamilyRef> familiesWithPerson(const Platform::ManagedObject* person);
// The first family as parent, else the first family as child, else null.
FamilyRef representativeFamily(const Platform::ManagedObject* person);
QList<Platform::ManagedObjectRef> allChildren(const Platform::ManagedObject* person);
QList<Platform::ManagedObjectRef> allPartners(const Platform::ManagedObject* person);
// Fathers before mothers within each family.
QList<Platform::ManagedObjectRef> allParents(const Platform::ManagedObject* person);
// Parents, partners, then children; never the person itself.
QList<Platform::ManagedObjectRef> allDirectlyRelatedPersons(const Platform::ManagedObject* person);
// The keys above.
const QStringList& relativesKeys();

} // namespace PersonRelatives
