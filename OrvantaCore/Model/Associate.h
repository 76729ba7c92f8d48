#pragma once

#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Base/Error.h"

#include <QList>
#include <QString>

class AssociateRelation;
using AssociateRelationRef = Platform::Ref<AssociateRelation>;

// A typed relation between a person or a family (the holder, an
// "AssociateContainer") and another person: "associatedPerson" is the
// person named, "associatedContainer" the holder. Read it as "the associated
// person is the holder's <type>": a person holding a "Godparent" relation to
// Bob has Bob as godparent. "type" is a number of the associate catalogue
// (EventCatalogue::associateRelationTypes), "date" the date as typed.
//
// Deleting either the holder or the associated person deletes the relation.
class AssociateRelation : public BaseObject {
public:
    Platform::ManagedObjectRef associatedPerson() const { return objectForKey(QStringLiteral("associatedPerson")); }
    Platform::ManagedObjectRef associatedContainer() const { return objectForKey(QStringLiteral("associatedContainer")); }
    qint64 type() const { return integerValue(QStringLiteral("type")); }
    void setType(qint64 type) { setValueForKey(type, QStringLiteral("type")); }
    QString date() const { return stringValue(QStringLiteral("date")); }
    void setDate(const QString& date) { setValueForKey(date, QStringLiteral("date")); }

    // The type's name ("Godparent"); empty for an unknown type.
    static QString localizedAssociateRelationType(qint64 type);
    // The relation seen from the associated person's side, naming what the
    // holder (object) is to that person. A person holder is named by the
    // catalogue's inverted name ("Godchild", "Employee"); a family holder by
    // the family form of table "CoreAssociates" ("Witnessed Family"), so the
    // text fits the family shown beside it. Without an object (or with any
    // other object) the person form. Empty for an unknown type.
    static QString localizedInvertedAssociateRelationType(qint64 type, const Platform::ManagedObject* object);

    // "<type>: <associated person>", e.g. "Godparent: Bob Miller"; the type
    // alone without a person.
    QString objectDescription() const override;
};

// Error domain and codes of the associate operations.
inline const QString AssociateContainerErrorDomain = QStringLiteral("OrvantaAssociateContainerErrorDomain");
enum AssociateContainerErrorCode {
    AssociateContainerNotAContainerError = 1,   // the holder is not a person or family of a tree
    AssociateContainerWrongPersonError = 2,     // null, not a person, another tree, deleted, or the holder itself
    AssociateContainerUnavailableTypeError = 3, // the type is not offered for this holder
    AssociateContainerWrongRelationError = 4,   // the relation neither held by nor naming the holder
};

// The associate operations of persons and families (entity
// "AssociateContainer"); a category, so free functions taking the holder
// first. "availableAssociateRelationTypes" is reachable by key as well.
namespace AssociateContainer {

// The types offered for the holder, in menu order. A person is offered every
// type of the catalogue; a family only those that make sense for a couple
// (witness, friend, neighbour, informant, other). Empty for anything else.
QList<qint64> availableAssociateRelationTypes(const Platform::ManagedObject* container);

// A new relation held by container naming person, of the given type. Refused
// (null, nothing changed, error set) when container is not a live person or
// family of a tree, when person is null, not a person, of another context,
// deleted or the container itself, or when type is not available for the
// container.
AssociateRelationRef createNewAssociateRelationToPerson(Platform::ManagedObject* container, Platform::ManagedObject* person,
                                                        qint64 type, Platform::Error* error = nullptr);

// Deletes a relation that container holds or that names container (so a
// person's sheet can remove the relations others hold about it). False,
// nothing changed, for anything else.
bool removeAssociateRelation(Platform::ManagedObject* container, Platform::ManagedObject* relation,
                             Platform::Error* error = nullptr);

} // namespace AssociateContainer
