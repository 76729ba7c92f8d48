#pragma once

#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Base/Error.h"
#include "Platform/Store/ManagedObjectContext.h"

// Operations of the tree's context that every pane uses: making, removing,
// counting and finding records. A category on the context, so free functions
// taking the context first.
namespace ContextAdditions {

using Context = Platform::ManagedObjectContext;
using Platform::ManagedObjectRef;

// --- making records: insert and answer a new object (null without a store)
BaseObjectRef createNewPerson(Context& context);
BaseObjectRef createNewFamily(Context& context);
BaseObjectRef createNewSource(Context& context);
BaseObjectRef createNewToDo(Context& context);
BaseObjectRef createNewSourceRepository(Context& context);

// --- removing records: delete one object of the named kind with its cascade.
// False, and nothing changed, for null, an object of another kind or context,
// or an object already deleted (error: ContextAdditionsErrorDomain,
// ContextAdditionsWrongObjectError), or when a delete rule refuses (the
// store's error).
inline const QString ContextAdditionsErrorDomain = QStringLiteral("OrvantaContextAdditionsErrorDomain");
enum ContextAdditionsErrorCode { ContextAdditionsWrongObjectError = 1 };

bool removePerson(Context& context, Platform::ManagedObject* person, Platform::Error* error = nullptr);
bool removeFamily(Context& context, Platform::ManagedObject* family, Platform::Error* error = nullptr);
bool removeSource(Context& context, Platform::ManagedObject* source, Platform::Error* error = nullptr);
bool removeSourceRelation(Context& context, Platform::ManagedObject* sourceRelation, Platform::Error* error = nullptr);
bool removeToDo(Context& context, Platform::ManagedObject* toDo, Platform::Error* error = nullptr);
bool removePlace(Context& context, Platform::ManagedObject* place, Platform::Error* error = nullptr);
bool removeSourceRepository(Context& context, Platform::ManagedObject* repository, Platform::Error* error = nullptr);

// --- counts (unsaved inserts and deletes included)
qint64 personCountInContext(Context& context);
qint64 familyCountInContext(Context& context);
qint64 sourceCountInContext(Context& context);
qint64 placeCountInContext(Context& context);
qint64 toDoCountInContext(Context& context);

// --- lists (unordered)
QList<ManagedObjectRef> allLabelsInContext(Context& context);
QList<ManagedObjectRef> allSourceRepositoriesInContext(Context& context);
QList<ManagedObjectRef> allPersonsInContext(Context& context);
QList<ManagedObjectRef> allFamiliesInContext(Context& context);

// --- the tree's start person: the person whose "isStartPerson" is set
ManagedObjectRef startPerson(Context& context);
// Makes person the only start person (null: none). Each person whose flag
// changes notifies "isStartPerson". Anything but a person of this context is
// refused and changes nothing.
bool setStartPerson(Context& context, Platform::ManagedObject* person);

// --- object IDs
// The object for an object-ID string; null when malformed, of another store,
// deleted or absent.
ManagedObjectRef objectForID(Context& context, const QString& idString);
// The object's ID string, stable across saves (IDs are permanent at insert);
// empty for null or an object without a context.
QString idForObject(const Platform::ManagedObject* object);

// The person with this FamilySearch ID, or null (an empty ID finds no one).
ManagedObjectRef personForFamilySearchID(Context& context, const QString& familySearchID);

// The families whose man is exactly man and whose woman is exactly woman
// (null stands for "no one" in that role).
QList<ManagedObjectRef> allFamiliesWithMan(Context& context, Platform::ManagedObject* man, Platform::ManagedObject* woman);

} // namespace ContextAdditions
