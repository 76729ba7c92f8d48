/*
 * Implements the associates of persons and families: naming a relation from either side, listing
 * the types a holder may use, and creating and removing relations. The list of available types is
 * the single rule for what is allowed: creation checks against it, and it is also published as a
 * computed key on the container class. Creation and removal test everything before they touch the
 * context, so a refused call changes nothing and reports its reason through the optional error.
 * The registration at the end ties these functions to the key-value layer.
 */
#include "OrvantaCore/Model/Associate.h"

#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"

namespace AssociateFile {

const QString associatedPersonKey = QStringLiteral("associatedPerson");
const QString associatedContainerKey = QStringLiteral("associatedContainer");

// Compares entities of the model rather than C++ classes, and accepts sub-entities, so a general
// name such as "AssociateContainer" can be asked for as well. A null object, an object without an
// entity or a name the model lacks gives false, which lets callers pass unchecked pointers.
bool isKind(const Platform::ManagedObject* object, const char* entityName)
{
    if (!object || !object->entity()) return false;
    const Platform::EntityDescription* kind = orvantaModel()->entity(QLatin1String(entityName));
    return kind && object->entity()->isKindOfEntity(kind);
}

// A family's associates: the types that fit a couple, by catalogue key.
const char* const familyTypeKeys[] = {"_AssociateRelation_Witness", "_AssociateRelation_Friend",
                                      "_AssociateRelation_Neighbour", "_AssociateRelation_Informant",
                                      "_AssociateRelation_Other"};

// Keeps the catalogue's order, which becomes the order offered to a person.
QList<qint64> allTypes()
{
    QList<qint64> types;
    for (const CatalogueEntry& entry : EventCatalogue::associateRelationTypes()) types.append(entry.type);
    return types;
}

// Callers may pass no error object; the refusal then shows only in their return value.
void fail(Platform::Error* error, qint64 code, const QString& text)
{
    if (error) *error = Platform::Error(AssociateContainerErrorDomain, code, text);
}

} // namespace AssociateFile

// --- AssociateRelation

QString AssociateRelation::localizedAssociateRelationType(qint64 type)
{
    return EventCatalogue::localizedAssociateRelationType(type);
}

// Tries the family wording first and falls back to the catalogue's person wording, so a type
// without a family text still gets a name.
QString AssociateRelation::localizedInvertedAssociateRelationType(qint64 type, const Platform::ManagedObject* object)
{
    // The plain name serves as the test for a known type; an unknown one ends here before any key
    // is built.
    if (EventCatalogue::localizedAssociateRelationType(type).isEmpty()) return QString();
    if (AssociateFile::isKind(object, "Family")) {
        for (const CatalogueEntry& entry : EventCatalogue::associateRelationTypes()) {
            if (entry.type != type) continue;
            const QString key = entry.key + QLatin1String("_InvertedFamily");
            const QString text = Platform::localizedString(key, QStringLiteral("CoreAssociates"), QStringLiteral("OrvantaCore"));
            // A lookup that returns the key itself is taken as having no translation, so a raw key
            // is not shown to the user.
            if (text != key) return text;
        }
    }
    return EventCatalogue::localizedInvertedAssociateRelationType(type);
}

QString AssociateRelation::objectDescription() const
{
    const QString typeName = localizedAssociateRelationType(type());
    const Platform::ManagedObjectRef person = associatedPerson();
    const BaseObject* named = dynamic_cast<const BaseObject*>(person.get());
    // A deleted person counts as unnamed, and the description shrinks to the type name alone. The
    // cast also yields null for a missing person, which takes the same path.
    const QString name = named && !named->isDeleted() ? named->objectDescription() : QString();
    if (name.isEmpty()) return typeName;
    if (typeName.isEmpty()) return name;
    return Platform::format(Platform::localizedString(QStringLiteral("_AssociateRelation_DescriptionFormat"),
                                                      QStringLiteral("CoreAssociates"), QStringLiteral("OrvantaCore")),
                            typeName, name);
}

// --- the container operations

namespace AssociateContainer {

QList<qint64> availableAssociateRelationTypes(const Platform::ManagedObject* container)
{
    if (AssociateFile::isKind(container, "Person")) return AssociateFile::allTypes();
    if (AssociateFile::isKind(container, "Family")) {
        QList<qint64> types;
        // The outer loop runs over the family keys, so the menu follows that array and not the
        // catalogue. A key the catalogue lacks simply adds no type.
        for (const char* key : AssociateFile::familyTypeKeys)
            for (const CatalogueEntry& entry : EventCatalogue::associateRelationTypes())
                if (entry.key == QLatin1String(key)) types.append(entry.type);
        return types;
    }
    return {};
}

// The checks build on one another: the holder is proven first, as its context is what the person
// is compared with and its kind decides which types are offered. The relation is inserted only
// after the last check. Its date is left for the caller to set.
AssociateRelationRef createNewAssociateRelationToPerson(Platform::ManagedObject* container, Platform::ManagedObject* person,
                                                        qint64 type, Platform::Error* error)
{
    using namespace AssociateFile;
    Platform::ManagedObjectContext* context = container ? container->managedObjectContext() : nullptr;
    // The kind test comes before isDeleted because it also rules out null.
    if (!isKind(container, "AssociateContainer") || !context || container->isDeleted()) {
        fail(error, AssociateContainerNotAContainerError, QStringLiteral("Only persons and families of a tree have associates."));
        return {};
    }
    // Both objects must live in the same context, since the relation inserted below links them
    // there.
    if (!isKind(person, "Person") || person->managedObjectContext() != context || person->isDeleted()) {
        fail(error, AssociateContainerWrongPersonError, QStringLiteral("An associate must be a person of the same tree."));
        return {};
    }
    // Can only apply to a person as holder, as a family has already failed the person test above.
    if (person == container) {
        fail(error, AssociateContainerWrongPersonError, QStringLiteral("A person cannot be its own associate."));
        return {};
    }
    // A type from the catalogue can still be refused here: a family is offered only the types in
    // familyTypeKeys, a person all of them.
    if (!availableAssociateRelationTypes(container).contains(type)) {
        fail(error, AssociateContainerUnavailableTypeError,
             QStringLiteral("The associate type %1 is not offered for this record.").arg(type));
        return {};
    }
    AssociateRelationRef relation(dynamic_cast<AssociateRelation*>(context->insertNewObject(QStringLiteral("AssociateRelation")).get()));
    if (!relation) return {};
    relation->setType(type);
    relation->setObjectForKey(person, associatedPersonKey);
    relation->setObjectForKey(container, associatedContainerKey);
    return relation;
}

// Works from both ends of the relation: the holder can drop it, and so can the person it names.
bool removeAssociateRelation(Platform::ManagedObject* container, Platform::ManagedObject* relation, Platform::Error* error)
{
    using namespace AssociateFile;
    // The order matters: the container and the relation are proven non-null before their contexts
    // and links are read. The two links are compared by object identity, so being of the same tree
    // is not enough.
    const bool belongs = container && isKind(relation, "AssociateRelation") && !relation->isDeleted()
        && relation->managedObjectContext() == container->managedObjectContext()
        && (relation->objectForKey(associatedContainerKey).get() == container
            || relation->objectForKey(associatedPersonKey).get() == container);
    if (!belongs) {
        fail(error, AssociateContainerWrongRelationError, QStringLiteral("The relation is not an associate of this record."));
        return false;
    }
    // From here on, success and any error are those of the context's delete.
    return container->managedObjectContext()->deleteObject(relation, error);
}

} // namespace AssociateContainer

void registerAssociateClasses()
{
    using namespace AssociateFile;
    Platform::ClassObject* relation = registerModelClass<AssociateRelation>(QStringLiteral("AssociateRelation"));
    // Lists what objectDescription is built from, so observers of the description are told when
    // the type changes, when another person is set or when that person's name changes. The date is
    // absent because the description does not use it. A new ingredient of the description must be
    // added here too.
    relation->setKeyPathsForValuesAffectingKey(
        QStringLiteral("objectDescription"),
        {QStringLiteral("type"), associatedPersonKey, associatedPersonKey + QLatin1String(".cached_fullName")});

    // Extends a class that must already be registered under this name; if it is not found, the key
    // is left out without an error.
    if (Platform::ClassObject* container = Platform::ClassRegistry::shared().mutableClassNamed(QStringLiteral("AssociateContainer"))) {
        container->addComputedKey(QStringLiteral("availableAssociateRelationTypes"),
                                  [](const Platform::KeyValueCoding* object) -> QVariant {
                                      QVariantList list;
                                      // An object that is not a managed object casts to null, for
                                      // which the function returns an empty list, so reading the
                                      // key is harmless there. The list is computed afresh at each
                                      // read.
                                      for (qint64 type : AssociateContainer::availableAssociateRelationTypes(
                                               dynamic_cast<const Platform::ManagedObject*>(object)))
                                          list.append(type);
                                      return list;
                                  });
    }
    registerLabelClasses();
}
