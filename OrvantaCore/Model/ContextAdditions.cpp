/*
 * Creates, removes, counts and looks up the family tree records held in a context. The public
 * functions mostly just supply an entity name to a few file-local helpers, which do the store and
 * type checks in one place. No state is kept here: everything is read from or written to the
 * context passed in. Without a store, creation and fetches give empty results and counts give 0,
 * whereas removal depends on the object belonging to the context. Nothing here saves, so that step
 * is left to the caller.
 */
#include "OrvantaCore/Model/ContextAdditions.h"

#include "Platform/Store/Predicate.h"

namespace ContextAdditions {

namespace {

// The result is empty when there is no store, and also when the inserted object is not a
// BaseObject, because the dynamic_cast then yields null. Callers must test it before use.
BaseObjectRef insertRecord(Context& context, const QString& entityName)
{
    if (!context.hasStore()) return {};
    ManagedObjectRef object = context.insertNewObject(entityName);
    return BaseObjectRef(dynamic_cast<BaseObject*>(object.get()));
}

// Contexts are compared by address, so an object from another context is refused even if it stands
// for the same record. The final entity test lets isKindOf dereference entity() without a check of
// its own.
bool isObjectOfContext(const Context& context, const Platform::ManagedObject* object)
{
    return object && !object->isDeleted() && object->managedObjectContext() == &context && object->entity();
}

bool isKindOf(const Context& context, const Platform::ManagedObject* object, const QString& entityName)
{
    if (!isObjectOfContext(context, object)) return false;
    const Platform::EntityDescription* kind = context.entity(entityName);
    // An entity name the context does not know gives a null kind and counts as no match. Entities
    // derived from the named one are accepted too.
    return kind && object->entity()->isKindOfEntity(kind);
}

// Null, already deleted, foreign and wrongly typed objects all fail the same check and report the
// same error, so removing a record twice returns false the second time. The error pointer may be
// null; past the check, it is handed to deleteObject.
bool removeRecord(Context& context, Platform::ManagedObject* object, const QString& entityName, Platform::Error* error)
{
    if (!isKindOf(context, object, entityName)) {
        if (error)
            *error = Platform::Error(ContextAdditionsErrorDomain, ContextAdditionsWrongObjectError,
                                     QStringLiteral("The object to remove is not a %1 of this tree.").arg(entityName));
        return false;
    }
    return context.deleteObject(object, error);
}

qint64 countOf(Context& context, const QString& entityName)
{
    if (!context.hasStore()) return 0;
    // A negative count from the context is raised to 0, so callers can use the result as a size.
    return qMax<qint64>(0, context.countForFetchRequest(Platform::FetchRequest(entityName)));
}

QList<ManagedObjectRef> allOf(Context& context, const QString& entityName, const Platform::Predicate& predicate = {})
{
    if (!context.hasStore()) return {};
    return context.executeFetchRequest(Platform::FetchRequest(entityName, predicate));
}

} // namespace

BaseObjectRef createNewPerson(Context& context) { return insertRecord(context, QStringLiteral("Person")); }
BaseObjectRef createNewFamily(Context& context) { return insertRecord(context, QStringLiteral("Family")); }
BaseObjectRef createNewSource(Context& context) { return insertRecord(context, QStringLiteral("Source")); }
BaseObjectRef createNewToDo(Context& context) { return insertRecord(context, QStringLiteral("ToDo")); }
BaseObjectRef createNewSourceRepository(Context& context) { return insertRecord(context, QStringLiteral("SourceRepository")); }

bool removePerson(Context& context, Platform::ManagedObject* person, Platform::Error* error)
{
    return removeRecord(context, person, QStringLiteral("Person"), error);
}
bool removeFamily(Context& context, Platform::ManagedObject* family, Platform::Error* error)
{
    return removeRecord(context, family, QStringLiteral("Family"), error);
}
bool removeSource(Context& context, Platform::ManagedObject* source, Platform::Error* error)
{
    return removeRecord(context, source, QStringLiteral("Source"), error);
}
bool removeSourceRelation(Context& context, Platform::ManagedObject* sourceRelation, Platform::Error* error)
{
    return removeRecord(context, sourceRelation, QStringLiteral("SourceRelation"), error);
}
bool removeToDo(Context& context, Platform::ManagedObject* toDo, Platform::Error* error)
{
    return removeRecord(context, toDo, QStringLiteral("ToDo"), error);
}
bool removePlace(Context& context, Platform::ManagedObject* place, Platform::Error* error)
{
    return removeRecord(context, place, QStringLiteral("Place"), error);
}
bool removeSourceRepository(Context& context, Platform::ManagedObject* repository, Platform::Error* error)
{
    return removeRecord(context, repository, QStringLiteral("SourceRepository"), error);
}

qint64 personCountInContext(Context& context) { return countOf(context, QStringLiteral("Person")); }
qint64 familyCountInContext(Context& context) { return countOf(context, QStringLiteral("Family")); }
qint64 sourceCountInContext(Context& context) { return countOf(context, QStringLiteral("Source")); }
qint64 placeCountInContext(Context& context) { return countOf(context, QStringLiteral("Place")); }
qint64 toDoCountInContext(Context& context) { return countOf(context, QStringLiteral("ToDo")); }

QList<ManagedObjectRef> allLabelsInContext(Context& context) { return allOf(context, QStringLiteral("Label")); }
QList<ManagedObjectRef> allSourceRepositoriesInContext(Context& context)
{
    return allOf(context, QStringLiteral("SourceRepository"));
}
QList<ManagedObjectRef> allPersonsInContext(Context& context) { return allOf(context, QStringLiteral("Person")); }
QList<ManagedObjectRef> allFamiliesInContext(Context& context) { return allOf(context, QStringLiteral("Family")); }

namespace {

QList<ManagedObjectRef> startPersons(Context& context)
{
    return allOf(context, QStringLiteral("Person"), Platform::Predicate::predicateWithFormat(QStringLiteral("isStartPerson == 1")));
}

} // namespace

// Gives an empty reference when no person is marked. With several marked, the lowest object ID
// wins, whatever order the fetch returns.
ManagedObjectRef startPerson(Context& context)
{
    const QList<ManagedObjectRef> persons = startPersons(context);
    if (persons.isEmpty()) return {};
    // Should a damaged tree mark several, the answer is still stable.
    ManagedObjectRef first = persons.first();
    for (const ManagedObjectRef& p : persons)
        if (p->objectID() < first->objectID()) first = p;
    return first;
}

// Passing null clears the start person. Otherwise the mark moves to the given person, who must be
// a live Person of this context; a refused call returns false before any flag is touched.
bool setStartPerson(Context& context, Platform::ManagedObject* person)
{
    if (person && !isKindOf(context, person, QStringLiteral("Person"))) return false;
    if (!context.hasStore()) return false;
    const QString key = QStringLiteral("isStartPerson");
    // Only persons that are marked now are fetched, and the new one is skipped. If A is marked and
    // B is passed, A is cleared here and B is set below; if A is passed again, nothing is written.
    for (const ManagedObjectRef& p : startPersons(context))
        if (p.get() != person) p->setValueForKey(false, key);
    if (person && !person->valueForKey(key).toBool()) person->setValueForKey(true, key);
    return true;
}

ManagedObjectRef objectForID(Context& context, const QString& idString)
{
    if (idString.isEmpty() || !context.hasStore()) return {};
    return context.objectForID(idString);
}

QString idForObject(const Platform::ManagedObject* object)
{
    // Null gives an empty string, which objectForID turns back into an empty reference, so "no
    // object" survives the round trip.
    return object ? object->objectIDString() : QString();
}

ManagedObjectRef personForFamilySearchID(Context& context, const QString& familySearchID)
{
    // An empty ID stops here, so it is never compared with the stored values.
    if (familySearchID.isEmpty()) return {};
    const QList<ManagedObjectRef> persons = allOf(
        context, QStringLiteral("Person"),
        Platform::Predicate::predicateWithFormat(QStringLiteral("familySearchID == %@"), {familySearchID}));
    return persons.isEmpty() ? ManagedObjectRef() : persons.first();
}

// Null means that the role is vacant, not that any partner will do. With a man and a null woman,
// only his families without a woman are returned; with both null, only families lacking both
// partners.
QList<ManagedObjectRef> allFamiliesWithMan(Context& context, Platform::ManagedObject* man, Platform::ManagedObject* woman)
{
    const QString manKey = QStringLiteral("man");
    const QString womanKey = QStringLiteral("woman");
    if ((man && !isKindOf(context, man, QStringLiteral("Person"))) ||
        (woman && !isKindOf(context, woman, QStringLiteral("Person"))))
        return {};
    // Start from a partner's own families where there is one: no fetch needed.
    QList<ManagedObjectRef> candidates;
    if (man)
        candidates = man->objectsForKey(QStringLiteral("familiesAsMan"));
    else if (woman)
        candidates = woman->objectsForKey(QStringLiteral("familiesAsWoman"));
    else
        candidates = allOf(context, QStringLiteral("Family"),
                           Platform::Predicate::predicateWithFormat(QStringLiteral("man == NULL AND woman == NULL")));
    QList<ManagedObjectRef> families;
    for (const ManagedObjectRef& family : candidates) {
        if (family->isDeleted()) continue;
        // Needed because a partner's own list covers all families in that role. If a man has one
        // family with B and one with C, asking for B must drop the second.
        if (family->objectForKey(manKey).get() == man && family->objectForKey(womanKey).get() == woman)
            families.append(family);
    }
    // The candidates come from a relationship or a fetch, so sorting by object ID gives callers
    // one order in every case.
    std::sort(families.begin(), families.end(),
              [](const ManagedObjectRef& a, const ManagedObjectRef& b) { return a->objectID() < b->objectID(); });
    return families;
}

} // namespace ContextAdditions
