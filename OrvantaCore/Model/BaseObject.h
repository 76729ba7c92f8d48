#pragma once

#include "OrvantaCore/Model/OrvantaModel.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Store/ManagedObject.h"

#include <QDateTime>

// Posted with the record as sender whenever its change date or its creation
// date takes a new value after the record was inserted.
inline const QString BaseObjectChangeDateDidChangeNotificationName = QStringLiteral("BaseObjectChangeDateDidChangeNotificationName");
inline const QString BaseObjectCreationDateDidChangeNotificationName = QStringLiteral("BaseObjectCreationDateDidChangeNotificationName");

class BaseObject;
using BaseObjectRef = Platform::Ref<BaseObject>;

// The root of every record of a tree. Model classes derive from it in C++
// directly; the class registry keeps the entities' chain (BaseObject,
// MediaContainer, SourceContainer, ...) so that computed keys registered on a
// superentity's class object reach every entity below it.
//
// Dates: a new record gets the same creation and change date. The change date
// is stamped again whenever a stored value of the record changes through
// setValueForKey (the two dates themselves excepted) and whenever labels or
// notes are added or removed through the operations below; the save then
// writes it with the rest. An importer that carries its own dates sets
// "changeDate" last. Undoing a change is a change too and stamps the date
// again; the stamp itself is never recorded for undo.
//
// The virtual answers below are reachable by key as well ("objectDescription",
// "objectIcon", "stringForSearching", "hasMedia", "hasNote", "labelsSorting",
// "objectIDString"): subclasses override the method and declare what their
// answer depends on with setKeyPathsForValuesAffectingKey on their class object.
class BaseObject : public Platform::ManagedObject {
public:
    QString stringValue(const QString& key) const { return valueForKey(key).toString(); }
    qint64 integerValue(const QString& key) const { return valueForKey(key).toLongLong(); }
    bool boolValue(const QString& key) const { return valueForKey(key).toBool(); }

    // --- dates
    QDateTime creationDate() const { return valueForKey(QStringLiteral("creationDate")).toDateTime(); }
    void setCreationDate(const QDateTime& date) { setValueForKey(date, QStringLiteral("creationDate")); }
    QDateTime changeDate() const { return valueForKey(QStringLiteral("changeDate")).toDateTime(); }
    void setChangeDate(const QDateTime& date) { setValueForKey(date, QStringLiteral("changeDate")); }

    // --- flags
    bool isPrivate() const { return boolValue(QStringLiteral("isPrivate")); }
    void setIsPrivate(bool flag) { setValueForKey(flag, QStringLiteral("isPrivate")); }
    bool isBookmarked() const { return boolValue(QStringLiteral("isBookmarked")); }
    void setIsBookmarked(bool flag) { setValueForKey(flag, QStringLiteral("isBookmarked")); }

    // --- labels ("labels" ↔ Label."objects")
    QList<Platform::ManagedObjectRef> labels() const { return objectsForKey(QStringLiteral("labels")); }
    // Nothing happens for null, for an object that is not a Label, or for a
    // label the record already has (or, for removeLabel, does not have).
    void addLabel(ManagedObject* label);
    void removeLabel(ManagedObject* label);
    // A number to sort lists by their labels, cheap enough for lists of
    // thousands: 0 without labels, otherwise the number of labels times 2^40
    // plus the sequence number of the record's oldest label, so records with
    // more labels sort later and records with the same oldest label group.
    virtual qint64 labelsSorting() const;

    // --- notes ("notes" ↔ Note."noteContainer", cascade)
    QList<Platform::ManagedObjectRef> notes() const { return objectsForKey(QStringLiteral("notes")); }
    // A new note of this record, its text the localised placeholder for a new note.
    BaseObjectRef createNote();
    // A new note with empty text.
    BaseObjectRef createEmptyNoteWithoutPlaceholder();
    // Deletes a note of this record; false (nothing changed) for null or for a
    // note that belongs elsewhere.
    bool removeNote(ManagedObject* note);
    virtual bool hasNote() const;

    // --- media
    // True when the record shows at least one medium (media containers only).
    virtual bool hasMedia() const;

    // --- descriptions
    // A short text for lists and menus. The base answers the localised name
    // of the entity; subclasses answer their own.
    virtual QString objectDescription() const;
    // The name of the record's image (Resources/images); by default
    // "<Entity>Icon".
    virtual QString objectIcon() const;
    // The text searches match words against; by default the object description.
    virtual QString stringForSearching() const;

    // --- emptiness and searching
    // True for a record that holds nothing worth keeping (maintenance lists
    // and removes such records). The base answers false.
    virtual bool isEmpty() const { return false; }
    // The record's date as text and as a moment, for searches and result
    // columns: the stored "date" text when the entity has one; persons answer
    // their birth date, families their marriage date.
    virtual QString dateStringForSearching() const;
    QDateTime dateForSearching() const;

    // The image name of the mark shown for private records.
    static QString privateLabelImage();

    // The localised text of an entity's name ("Person", "Family", ...).
    static QString localizedEntityName(const QString& entityName);

    void awakeFromInsert() override;
    // The creation and change date a record takes when it is made: now, at the
    // store's precision.
    static QDateTime insertionDate();

protected:
    // The record has notes, media or citations (each only where its entity
    // has the relationship).
    bool hasNotesMediaOrCitations() const;

    void applyValueForKey(const QVariant& value, const QString& key) override;

    // Writes the change date (and posts its notification) without recording
    // undo; for operations that change the record outside setValueForKey.
    void noteRecordChanged();

private:
    void stampDate(const QString& key, const QDateTime& date);
    BaseObjectRef insertNote(const QString& text);
};

// Registers the class T for an entity of the tree's model, under the
// entity's name with its superentity as superclass. Returns the class object,
// on which computed keys and dependencies are declared.
template <class T>
Platform::ClassObject* registerModelClass(const QString& entityName)
{
    const Platform::EntityDescription* entity = orvantaModel()->entity(entityName);
    const QString superclass = entity ? entity->superentityName() : QString();
    return Platform::ClassRegistry::shared().registerClass<Platform::ObjectClass<T>>(entityName, superclass);
}
