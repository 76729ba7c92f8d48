/*
 * Keeps the dates of a record up to date and answers the general questions lists and searches ask
 * of it. Stored values arrive through applyValueForKey, which compares old and new and ends in
 * noteRecordChanged; label and note operations change relationships first and then call
 * noteRecordChanged themselves. Both paths meet in stampDate, which writes the date as a primitive
 * value and posts the notification. The descriptive methods are mostly virtual, and
 * registerBaseObjectClasses publishes them as computed keys that call the C++ method, so an
 * override is reached by key as well.
 */
#include "OrvantaCore/Model/BaseObject.h"

#include "OrvantaCore/Model/DateParser.h"

#include "OrvantaCore/Model/ModelClasses.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Store/ManagedObjectContext.h"

namespace BaseObjectFile {

const QString creationDateKey = QStringLiteral("creationDate");
const QString changeDateKey = QStringLiteral("changeDate");
const QString labelsKey = QStringLiteral("labels");
const QString notesKey = QStringLiteral("notes");
const QString mediaRelationsKey = QStringLiteral("mediaRelations");
const QString noteContainerKey = QStringLiteral("noteContainer");

// Object IDs keep the store's sequence number in their low 40 bits.
constexpr qint64 sequenceMask = (qint64(1) << 40) - 1;

// The current moment at the store's precision (milliseconds), so a stamped
// date reads back from the file unchanged.
QDateTime now()
{
    return QDateTime::fromMSecsSinceEpoch(QDateTime::currentMSecsSinceEpoch(), Qt::UTC);
}

// Null when the object is not a BaseObject; the computed keys below turn that into an invalid
// QVariant.
const BaseObject* record(const Platform::KeyValueCoding* object)
{
    return dynamic_cast<const BaseObject*>(object);
}

// The function is captured by value because the class object keeps the closure after registration
// has returned. The dependencies name the keys whose change also changes this answer.
template <class F>
void addRecordKey(Platform::ClassObject* cls, const QString& key, F answer, QStringList dependencies = {})
{
    cls->addComputedKey(
        key,
        [answer](const Platform::KeyValueCoding* object) -> QVariant {
            const BaseObject* r = record(object);
            return r ? QVariant(answer(r)) : QVariant();
        },
        std::move(dependencies));
}

} // namespace BaseObjectFile

QDateTime BaseObject::insertionDate()
{
    return BaseObjectFile::now();
}

// One moment is taken and written twice, so both dates of a new record are equal. Primitive writes
// do not pass through applyValueForKey, so an insertion posts neither date notification.
void BaseObject::awakeFromInsert()
{
    ManagedObject::awakeFromInsert();
    // Part of the insertion: undoing it removes the record, so no undo of its own.
    const QDateTime date = insertionDate();
    setPrimitiveValue(date, BaseObjectFile::creationDateKey);
    setPrimitiveValue(date, BaseObjectFile::changeDateKey);
}

// Compares an attribute before and after the base class has applied it, so setting the value it
// already has leaves the change date alone. Relationships are not compared: setting one counts as
// a change even when it names the same object.
void BaseObject::applyValueForKey(const QVariant& value, const QString& key)
{
    using namespace BaseObjectFile;
    // A key the entity does not declare is left to the base class and does not stamp the record.
    const Platform::EntityDescription::Property* property = entity() ? entity()->property(key) : nullptr;
    if (!property) {
        ManagedObject::applyValueForKey(value, key);
        return;
    }
    const bool isAttribute = property->kind == Platform::EntityDescription::PropertyKind::Attribute;
    const QVariant before = isAttribute ? primitiveValueForKey(key) : QVariant();
    ManagedObject::applyValueForKey(value, key);
    if (isAttribute) {
        const QVariant after = primitiveValueForKey(key);
        // Validity is compared as well, so that going from no value to an empty one, or back,
        // counts as a change.
        if (before == after && before.isValid() == after.isValid()) return;
    }
    // The two dates only announce themselves. Stamping here would overwrite a change date that an
    // importer has just set, and would make a corrected creation date look like an edit. Keys
    // starting with "cached_" do not stamp either.
    if (key == creationDateKey)
        Platform::NotificationCenter::defaultCenter().postNotificationName(BaseObjectCreationDateDidChangeNotificationName,
                                                                           Platform::toVariant(this));
    else if (key == changeDateKey)
        Platform::NotificationCenter::defaultCenter().postNotificationName(BaseObjectChangeDateDidChangeNotificationName,
                                                                           Platform::toVariant(this));
    else if (!key.startsWith(QLatin1String("cached_")))
        noteRecordChanged();
}

void BaseObject::noteRecordChanged()
{
    // A record outside a context or already deleted gets no stamp.
    if (!managedObjectContext() || isDeleted()) return;
    stampDate(BaseObjectFile::changeDateKey, BaseObjectFile::now());
}

// Writes the primitive value inside changeValueForKey, so observers of the key are told while
// applyValueForKey is not entered again. That is why the notification is posted here too.
void BaseObject::stampDate(const QString& key, const QDateTime& date)
{
    const QVariant current = primitiveValueForKey(key);
    // Dates have millisecond precision, so several changes within one millisecond write and
    // announce the date once.
    if (current.isValid() && current.toDateTime() == date) return;
    changeValueForKey(key, [&] { setPrimitiveValue(date, key); });
    Platform::NotificationCenter::defaultCenter().postNotificationName(
        key == BaseObjectFile::changeDateKey ? BaseObjectChangeDateDidChangeNotificationName
                                             : BaseObjectCreationDateDidChangeNotificationName,
        Platform::toVariant(this));
}

// --- labels

namespace BaseObjectFile {

// Compares the exact entity name; an entity derived from Label would not pass.
bool isLabel(const Platform::ManagedObject* object)
{
    return object && object->entity() && object->entity()->name() == QLatin1String("Label");
}

// Compares pointers, not object IDs.
bool containsObject(const QList<Platform::ManagedObjectRef>& list, const Platform::ManagedObject* object)
{
    for (const Platform::ManagedObjectRef& o : list)
        if (o.get() == object) return true;
    return false;
}

} // namespace BaseObjectFile

// The label must live in the same context as the record. The explicit stamp is needed because
// addObject does not go through setValueForKey.
void BaseObject::addLabel(ManagedObject* label)
{
    using namespace BaseObjectFile;
    if (!isLabel(label) || label->managedObjectContext() != managedObjectContext()) return;
    if (containsObject(labels(), label)) return;
    addObject(label, labelsKey);
    noteRecordChanged();
}

void BaseObject::removeLabel(ManagedObject* label)
{
    using namespace BaseObjectFile;
    if (!isLabel(label) || !containsObject(labels(), label)) return;
    removeObject(label, labelsKey);
    noteRecordChanged();
}

// The count sits above bit 40 and the smallest sequence number below it, so the two cannot run
// into each other. Labels with sequence numbers 7 and 3 give 2 * 2^40 + 3 = 2199023255555.
qint64 BaseObject::labelsSorting() const
{
    const QList<Platform::ManagedObjectRef> all = labels();
    if (all.isEmpty()) return 0;
    // Starts at the largest value the mask allows, so the first label can only keep or lower it.
    qint64 oldest = BaseObjectFile::sequenceMask;
    for (const Platform::ManagedObjectRef& label : all)
        oldest = qMin(oldest, label->objectID() & BaseObjectFile::sequenceMask);
    return (qint64(all.size()) << 40) + oldest;
}

// --- notes

BaseObjectRef BaseObject::insertNote(const QString& text)
{
    // The container is set on the note, which stamps the note and not its owner; the owner is
    // therefore stamped separately. The result is empty without a context, for a deleted record,
    // or when the new object is not a BaseObject.
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || isDeleted()) return {};
    BaseObjectRef note(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Note")).get()));
    if (!note) return {};
    note->setValueForKey(text, QStringLiteral("text"));
    note->setObjectForKey(this, BaseObjectFile::noteContainerKey);
    noteRecordChanged();
    return note;
}

BaseObjectRef BaseObject::createNote()
{
    const QString key = QStringLiteral("_Note_NewNotePlaceholder");
    QString text = Platform::localizedString(key, QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
    // Getting the key itself back means the table has no entry for it.
    if (text == key) text = QStringLiteral("New Note"); // until the table carries the text
    return insertNote(text);
}

BaseObjectRef BaseObject::createEmptyNoteWithoutPlaceholder()
{
    return insertNote(QString(QLatin1String("")));
}

// The note must name this record as its container. The stamp comes after the deletion has
// succeeded, so a refused deletion leaves the change date as it was.
bool BaseObject::removeNote(ManagedObject* note)
{
    if (!note || note->isDeleted() || note->objectForKey(BaseObjectFile::noteContainerKey).get() != this) return false;
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || !context->deleteObject(note)) return false;
    noteRecordChanged();
    return true;
}

bool BaseObject::hasNote() const
{
    return countForKey(BaseObjectFile::notesKey) > 0;
}

// --- media and descriptions

bool BaseObject::hasMedia() const
{
    // Entities without the relationship are answered before counting, so the method can be called
    // on any record.
    const Platform::EntityDescription* e = entity();
    if (!e || !e->property(BaseObjectFile::mediaRelationsKey)) return false;
    return countForKey(BaseObjectFile::mediaRelationsKey) > 0;
}

QString BaseObject::localizedEntityName(const QString& entityName)
{
    // The table answers the entity's name itself when it has no text for it.
    return Platform::localizedString(entityName, QStringLiteral("CoreEntityNames"), QStringLiteral("OrvantaCore"));
}

QString BaseObject::objectDescription() const
{
    return entity() ? localizedEntityName(entity()->name()) : QString();
}

// An entity named "Person" gives "PersonIcon"; a record without an entity gets the general icon.
QString BaseObject::objectIcon() const
{
    return entity() ? entity()->name() + QLatin1String("Icon") : QStringLiteral("BaseObjectIcon");
}

// Goes through the virtual method, so a subclass that overrides only objectDescription changes its
// search text too.
QString BaseObject::stringForSearching() const
{
    return objectDescription();
}

QString BaseObject::privateLabelImage()
{
    return QStringLiteral("IsPrivateLockIcon");
}

// A "date" that is a relationship, or no such property, gives an empty string.
QString BaseObject::dateStringForSearching() const
{
    static const QString dateKey = QStringLiteral("date");
    const Platform::EntityDescription::Property* p = entity() ? entity()->property(dateKey) : nullptr;
    if (!p || p->kind != Platform::EntityDescription::PropertyKind::Attribute) return QString();
    return valueForKey(dateKey).toString();
}

// Parses what the virtual method answers, so a subclass overriding the text gets the matching
// moment as well. Blank text gives an invalid date without asking the parser.
QDateTime BaseObject::dateForSearching() const
{
    const QString text = dateStringForSearching();
    return text.trimmed().isEmpty() ? QDateTime() : DateParser::dateFromString(text);
}

// Each relationship is checked on the entity first, as not every record has all three. Objects
// already deleted but still listed do not count.
bool BaseObject::hasNotesMediaOrCitations() const
{
    static const QString keys[] = {QStringLiteral("notes"), QStringLiteral("mediaRelations"), QStringLiteral("sourceRelations")};
    for (const QString& key : keys) {
        const Platform::EntityDescription::Property* p = entity() ? entity()->property(key) : nullptr;
        if (!p || p->kind != Platform::EntityDescription::PropertyKind::ToMany) continue;
        for (const Platform::ManagedObjectRef& o : objectsForKey(key))
            if (o && !o->isDeleted()) return true;
    }
    return false;
}

// The closures call virtual methods, so one registration on the base serves the subclasses; these
// add dependencies on their own class objects where their answers need them.
void registerBaseObjectClasses()
{
    using namespace BaseObjectFile;
    Platform::ClassObject* base = registerModelClass<BaseObject>(QStringLiteral("BaseObject"));
    addRecordKey(base, QStringLiteral("objectDescription"), [](const BaseObject* r) { return r->objectDescription(); });
    addRecordKey(base, QStringLiteral("objectIcon"), [](const BaseObject* r) { return r->objectIcon(); });
    addRecordKey(base, QStringLiteral("stringForSearching"), [](const BaseObject* r) { return r->stringForSearching(); },
                 {QStringLiteral("objectDescription")});
    addRecordKey(base, QStringLiteral("objectIDString"), [](const BaseObject* r) { return r->objectIDString(); });
    addRecordKey(base, QStringLiteral("hasNote"), [](const BaseObject* r) { return r->hasNote(); }, {notesKey});
    addRecordKey(base, QStringLiteral("hasMedia"), [](const BaseObject* r) { return r->hasMedia(); });
    addRecordKey(base, QStringLiteral("labelsSorting"), [](const BaseObject* r) { return r->labelsSorting(); },
                 {labelsKey});
    // Model classes carry their entity's name, as pickers compare it.
    addRecordKey(base, QStringLiteral("className"), [](const BaseObject* r) {
        return r->entity() ? r->entity()->name() : QString();
    });
    addRecordKey(base, QStringLiteral("isEmpty"), [](const BaseObject* r) { return r->isEmpty(); },
                 {notesKey, mediaRelationsKey, QStringLiteral("sourceRelations")});
    addRecordKey(base, QStringLiteral("dateStringForSearching"), [](const BaseObject* r) {
        const QString s = r->dateStringForSearching();
        // No date is answered as an invalid variant, not as empty text.
        return s.isEmpty() ? QVariant() : QVariant(s);
    }, {QStringLiteral("date")});
    // Depends on the text key and not on "date" directly, so a change travels from "date" to
    // dateStringForSearching and from there to this key.
    base->addComputedKey(QStringLiteral("dateForSearching"),
                         [](const Platform::KeyValueCoding* object) -> QVariant {
                             const BaseObject* r = record(object);
                             const QDateTime d = r ? r->dateForSearching() : QDateTime();
                             return d.isValid() ? QVariant(d) : QVariant();
                         },
                         {QStringLiteral("dateStringForSearching")});

    // The abstract kinds of records get their class objects here, so that what
    // only they have is declared once for every entity below them.
    Platform::ClassObject* mediaContainer = registerModelClass<BaseObject>(QStringLiteral("MediaContainer"));
    // Declared here and not on the base, because mediaRelations is not a relationship of every
    // record.
    mediaContainer->setKeyPathsForValuesAffectingKey(QStringLiteral("hasMedia"), {mediaRelationsKey});
    registerModelClass<BaseObject>(QStringLiteral("SourceContainer"));
    registerModelClass<BaseObject>(QStringLiteral("AssociateContainer"));
}
