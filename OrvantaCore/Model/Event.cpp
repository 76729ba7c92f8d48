/*
 * Keeps the birth, death and marriage dates shown for persons and families in step with the events
 * they own, and works out ages and places from them. When an event changes its type, date or
 * owner, or is deleted or restored, it has the owner recompute its caches: one event is chosen by
 * type preference, its text read by DateParser, and text and date stored under cached_ keys. Date
 * getters read those keys; setters write to an event and let the caches follow. Places are not
 * cached but read from the events. registerEventClasses publishes the results as observable keys
 * and needs Person and Family registered beforehand.
 */
#include "OrvantaCore/Model/Event.h"

#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <cmath>

using Platform::ManagedObject;
using Platform::ManagedObjectRef;

namespace EventModel {

const QString kType = QStringLiteral("type");
const QString kDate = QStringLiteral("date");
const QString kPerson = QStringLiteral("person");
const QString kEvents = QStringLiteral("events");
const QString kFacts = QStringLiteral("facts");
// The text as typed and the date it reads as are kept side by side on the person, so that sorting
// and ages need neither the events nor the parser. The flag is stored apart because a death event
// may have no date at all.
const QString kCachedBirthDate = QStringLiteral("cached_birthDate");
const QString kCachedDeathDate = QStringLiteral("cached_deathDate");
const QString kCachedBirthDateAsDate = QStringLiteral("cached_birthDateAsDate");
const QString kCachedDeathDateAsDate = QStringLiteral("cached_deathDateAsDate");
const QString kCachedHasDeathEvent = QStringLiteral("cached_hasDeathEvent");

// Catalogue types, in order of preference, that give the birth and death dates.
const QList<qint64>& birthTypes()
{
    // Looked up in the catalogue once, on the first call, and kept for the life of the process.
    // The order is the preference, and the first entry is also the type that setBirthDate and
    // setBirthPlace give to an event they create.
    static const QList<qint64> types{
        EventCatalogue::eventTypeForKey(EventKind::Person, QStringLiteral("_PersonEvent_Birth")),
        EventCatalogue::eventTypeForKey(EventKind::Person, QStringLiteral("_PersonEvent_Christening")),
        EventCatalogue::eventTypeForKey(EventKind::Person, QStringLiteral("_PersonEvent_Baptism"))};
    return types;
}

const QList<qint64>& deathTypes()
{
    // The same rules as for birthTypes: a burial or cremation stands in when no death has a date,
    // and new events get the first entry.
    static const QList<qint64> types{
        EventCatalogue::eventTypeForKey(EventKind::Person, QStringLiteral("_PersonEvent_Death")),
        EventCatalogue::eventTypeForKey(EventKind::Person, QStringLiteral("_PersonEvent_Burial")),
        EventCatalogue::eventTypeForKey(EventKind::Person, QStringLiteral("_PersonEvent_Cremation"))};
    return types;
}

// Whether an event of the type can change its person's cached dates.
bool affectsCachedDates(qint64 type)
{
    return birthTypes().contains(type) || deathTypes().contains(type);
}

// The first event of the most preferred type that has a date text; -1 for none.
qsizetype indexOfDateEvent(const QList<PersonDates::EventTypeAndDate>& events, const QList<qint64>& types)
{
    // The types are the outer loop, so preference beats the order of the events. With a
    // christening "5 May 1850" at index 0 and a birth with a blank date at index 1, the birth is
    // tried first and passed over, and the result is 0.
    for (qint64 type : types) {
        for (qsizetype i = 0; i < events.size(); ++i) {
            if (events.at(i).type != type) continue;
            if (!events.at(i).date.trimmed().isEmpty()) return i;
        }
    }
    return -1;
}

// The date text of the first event of the most preferred type that has one.
QString dateTextFromEvents(const QList<PersonDates::EventTypeAndDate>& events, const QList<qint64>& types)
{
    const qsizetype i = indexOfDateEvent(events, types);
    // The text is returned as typed, untrimmed, because placeTextFromEvents compares it with the
    // events' own date texts.
    return i < 0 ? QString() : events.at(i).date;
}

// The live events' types and dates, leaving ignore out.
QList<PersonDates::EventTypeAndDate> typesAndDates(const QList<ManagedObjectRef>& events, const ManagedObject* ignore)
{
    QList<PersonDates::EventTypeAndDate> result;
    result.reserve(events.size());
    for (const ManagedObjectRef& e : events) {
        // Skipped entries leave no gap, so an index into the result is not an index into the list
        // passed in. The ignore pointer is for an event that is on its way out but may not be
        // marked deleted yet.
        if (!e || e.get() == ignore || e->isDeleted()) continue;
        result.append({e->valueForKey(kType).toLongLong(), e->valueForKey(kDate).toString()});
    }
    return result;
}

QString dateTextFromEvents(const QList<ManagedObjectRef>& events, const QList<qint64>& types, const ManagedObject* ignore)
{
    return dateTextFromEvents(typesAndDates(events, ignore), types);
}

// The location text of the event of the most preferred type: the one that
// gives the date when it has a place, else the first with a place.
QString placeTextFromEvents(const QList<ManagedObjectRef>& events, const QList<qint64>& types)
{
    // The event that gives the date is recognised by its date text, not by identity. If a birth
    // "1850" has no place and a christening "1851" has one, nothing matches and the christening's
    // place is returned as the fallback.
    const QString dated = dateTextFromEvents(events, types, nullptr);
    QString fallback;
    for (qint64 type : types) {
        for (const ManagedObjectRef& o : events) {
            auto* e = dynamic_cast<Event*>(o.get());
            if (!e || e->isDeleted() || e->type() != type) continue;
            const QString where = e->locationString();
            if (where.isEmpty()) continue;
            if (!dated.isEmpty() && e->date() == dated) return where;
            // Only the first place found is kept, which is the one of the most preferred type
            // because the types are the outer loop.
            if (fallback.isEmpty()) fallback = where;
        }
    }
    return fallback;
}

QVariant dateOrNil(const QString& text)
{
    // An absent date is an invalid QVariant rather than an invalid QDateTime wrapped in a valid
    // one, so that writeCaches can tell nothing from something by isValid().
    if (text.isEmpty()) return QVariant();
    const QDateTime d = DateParser::dateFromString(text);
    return d.isValid() ? QVariant(d) : QVariant();
}

// Years between two dates: whole years plus the elapsed share of the next one.
double yearsBetween(const QDate& from, const QDate& to)
{
    // The value -1 stands for an unknown age throughout, and callers test for >= 0. Equal dates
    // pass this test and give 0.
    if (!from.isValid() || !to.isValid() || to < from) return -1.0;
    // From 1 March 1900 to 31 August 1942 the years differ by 42 and the anniversary has passed,
    // so 183 of 365 days are added: about 42.50. To 1 February 1942 the anniversary is still
    // ahead, so the count drops to 41 and 337 of 365 days give about 41.92.
    int years = to.year() - from.year();
    if (from.addYears(years) > to) --years;
    // QDate::addYears turns 29 February into 28 February in a common year, so someone born on 29
    // February 2000 is exactly 1 on 28 February 2001. Both ends are counted from the original
    // date, so the shift does not carry over from year to year.
    const QDate start = from.addYears(years);
    const QDate next = from.addYears(years + 1);
    const double span = double(start.daysTo(next));
    return years + (span > 0 ? double(start.daysTo(to)) / span : 0.0);
}

QDate todayUtc()
{
    return QDateTime::currentDateTimeUtc().date();
}

QDateTime utcMidnight(const QDate& date)
{
    // The same form as DateParser's results, so that today can be compared with parsed dates
    // without a time zone moving the day.
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

// A reference, not a bare pointer: the store makes related objects on demand
// and keeps them only while someone holds them.
BaseObjectRef ownerOf(const ManagedObject* event)
{
    return BaseObjectRef(Platform::objectFromVariant<BaseObject>(event->valueForKey(kPerson)));
}

const QString kFamily = QStringLiteral("family");
const QString kCachedMarriageDate = QStringLiteral("cached_marriageDate");
const QString kCachedMarriageDateAsDate = QStringLiteral("cached_marriageDateAsDate");

BaseObjectRef familyOf(const ManagedObject* event)
{
    return BaseObjectRef(Platform::objectFromVariant<BaseObject>(event->valueForKey(kFamily)));
}

const QList<qint64>& marriageTypes()
{
    // With a single entry no other family event stands in for an undated marriage. It is still a
    // list so that the search helpers for births and deaths work for it too.
    static const QList<qint64> types{
        EventCatalogue::eventTypeForKey(EventKind::Family, QStringLiteral("_FamilyEvent_Marriage"))};
    return types;
}

// Writes the caches whose values differ, so that observers hear each change
// and undo records none of them (undoing the source change recomputes them).
bool writeCaches(BaseObject* object, const QString* keys, const QVariant* values, int count)
{
    // The two arrays are paired by position and must both hold count entries. This is why the
    // functions that list the cache keys and those that compute the values have to keep the same
    // order.
    bool changed = false;
    for (int i = 0; i < count; ++i) {
        const QVariant current = object->primitiveValueForKey(keys[i]);
        // Validity is compared first because a missing value and an empty text must count as
        // different, however == judges the pair. Equal values are skipped, so a recompute that
        // finds nothing new stays silent and does not count as a change.
        if (current.isValid() == values[i].isValid() && current == values[i]) continue;
        object->changeValueForKey(keys[i], [&] { object->setPrimitiveValue(values[i], keys[i]); });
        changed = true;
    }
    return changed;
}

QList<EventRef> liveEvents(const BaseObject* owner)
{
    QList<EventRef> result;
    if (!owner) return result;
    // Entries that are null, deleted or not an Event are dropped. The result holds references, so
    // the events stay alive while the caller works with the list.
    for (const ManagedObjectRef& o : owner->objectsForKey(kEvents))
        if (auto* e = dynamic_cast<Event*>(o.get()); e && !e->isDeleted()) result.append(EventRef(e));
    return result;
}

EventRef firstOfType(const QList<EventRef>& events, qint64 type)
{
    // Takes the first match in list order whether or not it has a date, unlike indexOfDateEvent.
    // The result is a null reference when there is no match.
    for (const EventRef& e : events)
        if (e->type() == type) return e;
    return {};
}

EventRef insertEvent(BaseObject* owner, const QString& entity, const QString& ownerKey)
{
    // An owner that is null, deleted or outside a context gets no event. Callers receive a null
    // reference and must test for it.
    if (!owner || !owner->managedObjectContext() || owner->isDeleted()) return {};
    ManagedObjectRef o = owner->managedObjectContext()->insertNewObject(entity);
    auto* event = dynamic_cast<Event*>(o.get());
    if (!event) return {};
    // The event is linked to its owner before the caller gives it a type or a date, so that those
    // later changes find the owner and refresh its caches.
    event->setObjectForKey(owner, ownerKey);
    return EventRef(event);
}

bool deleteEvent(BaseObject* owner, Event* event, BaseObject* actualOwner)
{
    // The owner named by the caller must be the one the event is really linked to. Removing an
    // event through the wrong person or family changes nothing and returns false.
    if (!owner || !event || event->isDeleted() || actualOwner != owner) return false;
    Platform::ManagedObjectContext* context = owner->managedObjectContext();
    if (!context) return false;
    // The type change is recorded for undo before the delete, so undoing runs
    // it after the event is back and the owner's dates are recomputed.
    event->setType(-1);
    return context->deleteObject(event);
}

} // namespace EventModel

// ---------------------------------------------------------------- Event

QDateTime Event::dateAsDate() const
{
    const QString text = date();
    if (text.trimmed().isEmpty()) return {};
    return DateParser::dateFromString(text);
}

QString Event::eventKey() const
{
    return EventCatalogue::eventKeyForType(eventKind(), type());
}

void Event::setEventKey(const QString& eventKey)
{
    const qint64 t = EventCatalogue::eventTypeForKey(eventKind(), eventKey);
    // A negative number means that the key has no type. The event then keeps the type it had, so
    // an unknown key cannot clear it.
    if (t >= 0) setType(t);
}

QString Event::localizedEventTypeString() const
{
    return EventCatalogue::localizedNameForType(eventKind(), type());
}

int Event::naturalSortingOrder() const
{
    return EventCatalogue::baseNaturalSortingOrderForEventType(eventKind(), type());
}

QString Event::objectDescription() const
{
    return objectDescriptionForValues(eventKind(), type(), date(), entity() ? entity()->name() : QString());
}

QString Event::objectDescriptionForValues(EventKind kind, qint64 type, const QString& date, const QString& entityName)
{
    QString name = EventCatalogue::localizedNameForType(kind, type);
    // An event whose type has no name is called after its entity. With a name "Birth" and a date "
    // 3 May 1850 " the result is "Birth (3 May 1850)"; with a blank date it is the name alone.
    if (name.isEmpty() && !entityName.isEmpty()) name = localizedEntityName(entityName);
    const QString d = date.trimmed();
    return d.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, d);
}

QString Event::icon() const
{
    // A type without catalogue info gives a null string, which the registered icon key passes on
    // as an absent value.
    if (!EventCatalogue::eventTypeInfo(eventKind(), type())) return QString();
    return EventCatalogue::iconNameForEvent(eventKind(), type());
}

bool Event::isLDSEvent() const
{
    const EventTypeInfo* info = EventCatalogue::eventTypeInfo(eventKind(), type());
    return info && info->isLDS;
}

bool Event::isEmpty() const
{
    // The type does not count, so an event with nothing but a type is empty. Texts made only of
    // whitespace count as nothing too.
    static const QString keys[] = {QStringLiteral("date"), QStringLiteral("userDescription"), QStringLiteral("place"),
                                   QStringLiteral("county"), QStringLiteral("state"), QStringLiteral("country")};
    for (const QString& key : keys)
        if (!valueForKey(key).toString().trimmed().isEmpty()) return false;
    return !hasNotesMediaOrCitations();
}

int Event::yearOfDate(const QDateTime& date)
{
    // The year is taken in UTC because parsed dates are UTC midnight: in a zone west of Greenwich,
    // 1 January 1850 would otherwise fall in 1849. The value 0 means no date and cannot clash with
    // a parsed year, since those start at 1.
    return date.isValid() ? date.toUTC().date().year() : 0;
}

// ---------------------------------------------------------------- PersonEvent

BaseObjectRef PersonEvent::person() const
{
    return EventModel::ownerOf(this);
}

void PersonEvent::toOneRelationshipDidChange(const QString& key, ManagedObject* oldDestination, ManagedObject* newDestination)
{
    Event::toOneRelationshipDidChange(key, oldDestination, newDestination);
    if (key != EventModel::kPerson) return;
    // Only births and deaths (and their stand-ins) feed the person's caches;
    // skipping the others keeps a person with many events linear to build.
    if (!EventModel::affectsCachedDates(type())) return;
    // The person left behind is recomputed without this event, whether or not its list of events
    // has already let go of it. When old and new are the same person, the second update is enough.
    if (auto* old = dynamic_cast<BaseObject*>(oldDestination); old && old != newDestination) PersonDates::updateCachedDates(old, this);
    if (auto* fresh = dynamic_cast<BaseObject*>(newDestination)) PersonDates::updateCachedDates(fresh);
}

void PersonEvent::awakeFromUndelete()
{
    Event::awakeFromUndelete();
    // There is no type test here, because the type may still be the -1 that deleteEvent sets
    // before deleting. An update that finds the same dates writes nothing.
    if (const BaseObjectRef p = EventModel::ownerOf(this)) PersonDates::updateCachedDates(p.get());
}

void PersonEvent::applyValueForKey(const QVariant& value, const QString& key)
{
    // The value is stored first, since the update below reads the type and date back from the
    // event.
    Event::applyValueForKey(value, key);
    // A type change may take the event out of the births and deaths, so it always counts.
    if (key == EventModel::kType || (key == EventModel::kDate && EventModel::affectsCachedDates(type()))) {
        if (const BaseObjectRef p = EventModel::ownerOf(this)) PersonDates::updateCachedDates(p.get());
    }
}

void PersonEvent::prepareForDeletion()
{
    Event::prepareForDeletion();
    // After removePersonEvent the type is already -1 and the person has been refreshed by that
    // change. The work below is for a birth or death that is deleted in another way and still has
    // its type.
    if (!EventModel::affectsCachedDates(type())) return;
    // The event is passed along to be left out, because it may still be listed by the person and
    // not yet count as deleted.
    if (const BaseObjectRef p = EventModel::ownerOf(this)) PersonDates::updateCachedDates(p.get(), this);
}

namespace EventModel {

QString ageText(double age)
{
    // The comparison is false for NaN as well as for -1, so neither reaches the formatter.
    return age >= 0 ? DateParser::stringFromAge(float(age)) : QString();
}

QList<BaseObjectRef> partners(const ManagedObject* event)
{
    QList<BaseObjectRef> result;
    const BaseObjectRef family = familyOf(event);
    if (!family) return result;
    // The man comes before the woman, an order that the ages of a FamilyEvent rely on. A missing
    // partner is left out rather than kept as a null entry.
    for (const char* key : {"man", "woman"})
        if (BaseObjectRef p{Platform::objectFromVariant<BaseObject>(family->valueForKey(QLatin1String(key)))}) result.append(p);
    return result;
}

// The partners' ages at the event, man first; unknown ages left out.
QList<double> partnerAges(const Event* event, bool clamped)
{
    QList<double> ages;
    // Read once for both partners. Without a readable date both ages are -1 and the list stays
    // empty.
    const QDateTime date = event->dateAsDate();
    for (const BaseObjectRef& p : partners(event)) {
        const double age = clamped ? PersonDates::ageAtDateClampedAtDeath(p.get(), date) : PersonDates::ageAtDate(p.get(), date);
        // Since unknown ages are dropped, a list of one does not say whose age it is: if the man's
        // birth date is missing, the first entry is the woman's.
        if (age >= 0) ages.append(age);
    }
    return ages;
}

QString partnerAgesText(const Event* event, bool clamped)
{
    QStringList texts;
    for (double age : partnerAges(event, clamped)) {
        const QString text = ageText(age);
        if (!text.isEmpty()) texts.append(text);
    }
    // Two known ages read like "42 years / 39 years"; a single one stands without the separator.
    // With none the result is a null string, which the registered keys turn into an absent value.
    return texts.isEmpty() ? QString() : texts.join(QStringLiteral(" / "));
}

} // namespace EventModel

double PersonEvent::ageOfPersonAtEvent() const
{
    // The temporary reference lives until the whole expression is done, which keeps the person
    // alive while its raw pointer is in use.
    return PersonDates::ageAtEvent(EventModel::ownerOf(this).get(), this);
}

double PersonEvent::ageOfPersonAtEventClampedAtDeath() const
{
    return PersonDates::ageAtDateClampedAtDeath(EventModel::ownerOf(this).get(), dateAsDate());
}

QString PersonEvent::ageOfPersonAtEventString() const
{
    return EventModel::ageText(ageOfPersonAtEvent());
}

QString PersonEvent::ageOfPersonAtEventStringClampedAtDeath() const
{
    return EventModel::ageText(ageOfPersonAtEventClampedAtDeath());
}

// ---------------------------------------------------------------- FamilyEvent

double FamilyEvent::ageOfPersonAtEvent() const
{
    const QList<double> ages = EventModel::partnerAges(this, false);
    // The man's age when it is known, else the woman's, and -1 when neither is known.
    return ages.isEmpty() ? -1.0 : ages.first();
}

double FamilyEvent::ageOfPersonAtEventClampedAtDeath() const
{
    const QList<double> ages = EventModel::partnerAges(this, true);
    return ages.isEmpty() ? -1.0 : ages.first();
}

QString FamilyEvent::ageOfPersonAtEventString() const
{
    return EventModel::partnerAgesText(this, false);
}

QString FamilyEvent::ageOfPersonAtEventStringClampedAtDeath() const
{
    return EventModel::partnerAgesText(this, true);
}

BaseObjectRef FamilyEvent::family() const
{
    return EventModel::familyOf(this);
}

void FamilyEvent::toOneRelationshipDidChange(const QString& key, ManagedObject* oldDestination, ManagedObject* newDestination)
{
    Event::toOneRelationshipDidChange(key, oldDestination, newDestination);
    if (key != EventModel::kFamily) return;
    // Only marriages feed the family's cached date.
    if (!EventModel::marriageTypes().contains(type())) return;
    // As with persons, the family left behind is recomputed without this event, and the new one
    // then with it.
    if (auto* old = dynamic_cast<BaseObject*>(oldDestination); old && old != newDestination)
        FamilyDates::updateCachedMarriageDate(old, this);
    if (auto* fresh = dynamic_cast<BaseObject*>(newDestination)) FamilyDates::updateCachedMarriageDate(fresh);
}

void FamilyEvent::awakeFromUndelete()
{
    Event::awakeFromUndelete();
    if (const BaseObjectRef f = EventModel::familyOf(this)) FamilyDates::updateCachedMarriageDate(f.get());
}

void FamilyEvent::applyValueForKey(const QVariant& value, const QString& key)
{
    Event::applyValueForKey(value, key);
    // A type change counts whatever the new type is: a marriage turned into something else must
    // give up its date, and by now the former type can no longer be read from the event.
    if (key == EventModel::kType || (key == EventModel::kDate && EventModel::marriageTypes().contains(type()))) {
        if (const BaseObjectRef f = EventModel::familyOf(this)) FamilyDates::updateCachedMarriageDate(f.get());
    }
}

void FamilyEvent::prepareForDeletion()
{
    Event::prepareForDeletion();
    if (!EventModel::marriageTypes().contains(type())) return;
    // The event still has its marriage type at this point, so it has to be left out explicitly for
    // another marriage, or none, to take its place.
    if (const BaseObjectRef f = EventModel::familyOf(this)) FamilyDates::updateCachedMarriageDate(f.get(), this);
}

// ---------------------------------------------------------------- PersonFact

BaseObjectRef PersonFact::person() const
{
    return EventModel::ownerOf(this);
}

QString PersonFact::localizedFactTypeString() const
{
    const QString key = factKey();
    return key.isEmpty() ? QString() : EventCatalogue::localizedStringForFactKey(key);
}

QString PersonFact::objectDescription() const
{
    QString name = localizedFactTypeString();
    // A fact whose type has no name falls back to the general description, so that a value still
    // gets some label in front of it.
    if (name.isEmpty()) name = BaseObject::objectDescription();
    const QString v = value().trimmed();
    return v.isEmpty() ? name : QStringLiteral("%1: %2").arg(name, v);
}

bool PersonFact::isEmpty() const
{
    return value().trimmed().isEmpty() && !hasNotesMediaOrCitations();
}

// ---------------------------------------------------------------- PersonDates

namespace PersonDates {

QString birthDate(const BaseObject* person)
{
    // This may be the text of a christening or baptism when no birth has a date. It is kept as
    // typed, even if it cannot be read as a date.
    return person ? person->stringValue(EventModel::kCachedBirthDate) : QString();
}

QString deathDate(const BaseObject* person)
{
    return person ? person->stringValue(EventModel::kCachedDeathDate) : QString();
}

QDateTime birthDateAsDate(const BaseObject* person)
{
    // Invalid when there is no birth text and also when the text cannot be read, so a person can
    // have a birthDate without having this.
    return person ? person->valueForKey(EventModel::kCachedBirthDateAsDate).toDateTime() : QDateTime();
}

QDateTime deathDateAsDate(const BaseObject* person)
{
    return person ? person->valueForKey(EventModel::kCachedDeathDateAsDate).toDateTime() : QDateTime();
}

static void setDateOfFirstEvent(BaseObject* person, qint64 type, const QString& date)
{
    if (!person) return;
    EventRef event = firstEventOfType(person, type);
    if (!event) {
        if (date.trimmed().isEmpty()) return;
        event = createNewPersonEvent(person);
        if (!event) return;
        event->setType(type);
    }
    event->setDate(date);
}

void setBirthDate(BaseObject* person, const QString& date)
{
    setDateOfFirstEvent(person, EventModel::birthTypes().first(), date);
}

void setDeathDate(BaseObject* person, const QString& date)
{
    setDateOfFirstEvent(person, EventModel::deathTypes().first(), date);
}

const QStringList& cachedDateKeys()
{
    // The order is the one in which cachedDates returns its values: both texts, both dates, then
    // the flag. A key added here needs a value at the same position there.
    static const QStringList keys{EventModel::kCachedBirthDate, EventModel::kCachedDeathDate, EventModel::kCachedBirthDateAsDate,
                                  EventModel::kCachedDeathDateAsDate, EventModel::kCachedHasDeathEvent};
    return keys;
}

bool typeAffectsCachedDates(qint64 type)
{
    return EventModel::affectsCachedDates(type);
}

namespace {
// The cached values, with dateAt(i) what the date of events[i] reads as.
template <class DateAt>
QList<QVariant> cachedDates(const QList<EventTypeAndDate>& events, const DateAt& dateAt)
{
    // The choice looks at the text alone, not at whether it can be read. A birth dated "unknown"
    // is taken before a christening "5 May 1850", which gives the text "unknown" and no date.
    const qsizetype birth = EventModel::indexOfDateEvent(events, EventModel::birthTypes());
    const qsizetype death = EventModel::indexOfDateEvent(events, EventModel::deathTypes());
    // A death, burial or cremation counts with or without a date, so a person with an undated
    // burial is not taken for living.
    bool hasDeathEvent = false;
    for (const EventTypeAndDate& e : events)
        if (EventModel::deathTypes().contains(e.type)) {
            hasDeathEvent = true;
            break;
        }
    return {birth < 0 ? QVariant() : QVariant(events.at(birth).date), death < 0 ? QVariant() : QVariant(events.at(death).date),
            birth < 0 ? QVariant() : dateAt(birth), death < 0 ? QVariant() : dateAt(death), QVariant(hasDeathEvent)};
}
} // namespace

QList<QVariant> cachedDatesForEvents(const QList<EventTypeAndDate>& events, const QList<QVariant>& dates)
{
    // For callers that have read the dates already: dates must run parallel to events.
    // QList::value gives an invalid QVariant past the end, so a list that is too short means
    // absent dates rather than a failure.
    return cachedDates(events, [&](qsizetype i) { return dates.value(i); });
}

QList<QVariant> cachedDatesForEvents(const QList<EventTypeAndDate>& events)
{
    // Parses only the texts of the chosen events, at most two, however many events there are.
    return cachedDates(events, [&](qsizetype i) { return EventModel::dateOrNil(events.at(i).date); });
}

bool updateCachedDates(BaseObject* person, const ManagedObject* eventToIgnore)
{
    if (!person || person->isDeleted()) return false;
    // The values are computed afresh from the events instead of being adjusted, so the result does
    // not depend on which change led here, and calling this once too often does no harm.
    const QList<QVariant> values =
        cachedDatesForEvents(EventModel::typesAndDates(person->objectsForKey(EventModel::kEvents), eventToIgnore));
    return EventModel::writeCaches(person, cachedDateKeys().constData(), values.constData(), int(values.size()));
}

qint64 updateAllCachedDates(Platform::ManagedObjectContext& context)
{
    qint64 count = 0;
    Platform::FetchRequest request(QStringLiteral("Person"));
    // Counts the persons whose stored values had to change, not those visited, so 0 means that the
    // caches already matched the events.
    for (const ManagedObjectRef& o : context.executeFetchRequest(request))
        if (auto* p = dynamic_cast<BaseObject*>(o.get()); p && updateCachedDates(p)) ++count;
    return count;
}

qint64 maxPersonAge()
{
    const QVariant v = Platform::UserDefaults::standardUserDefaults()->objectForKey(MaxPersonAgeUserDefaultsKey);
    bool ok = false;
    const qint64 years = v.toLongLong(&ok);
    // A setting that is absent, not a number, zero or negative counts as 100, so the functions
    // that add this age to a birth date get a positive number.
    return ok && years > 0 ? years : 100;
}

bool isLiving(const BaseObject* person)
{
    // The stored flag, so that lists of every person need not load events.
    if (!person || person->valueForKey(EventModel::kCachedHasDeathEvent).toBool()) return false;
    const QDateTime birth = birthDateAsDate(person);
    // Without a readable birth date nobody is taken for living, even if no death is recorded.
    if (!birth.isValid()) return false;
    // The comparison is strict: with a maximum of 100, someone born on 1 May 1930 counts as living
    // through 30 April 2030 and no longer on 1 May 2030.
    return birth.date().addYears(int(maxPersonAge())) > EventModel::todayUtc();
}

double ageAtDate(const BaseObject* person, const QDateTime& date)
{
    const QDateTime birth = birthDateAsDate(person);
    if (!birth.isValid() || !date.isValid()) return -1.0;
    // Partial dates take part with the day DateParser gives them. A birth "1850" reads as 1
    // January 1850, so an event on 1 July 1892 gives 42 years and 182 of 366 days, about 42.50. A
    // date before the birth gives -1.
    return EventModel::yearsBetween(birth.toUTC().date(), date.toUTC().date());
}

double ageAtEvent(const BaseObject* person, const Event* event)
{
    return event ? ageAtDate(person, event->dateAsDate()) : -1.0;
}

double ageAtDateClampedAtDeath(const BaseObject* person, const QDateTime& date)
{
    const QDateTime death = deathDateAsDate(person);
    // An event after the death, such as a burial some days later, gets the age reached at death.
    // Without a readable death date, or when the given date is invalid, the plain age is used,
    // which is -1 in the second case.
    if (death.isValid() && date.isValid() && date > death) return ageAtDate(person, death);
    return ageAtDate(person, date);
}

double getPersonAgeIfBirthAndDeathEventPresent(const BaseObject* person)
{
    const QDateTime death = deathDateAsDate(person);
    // A readable death date decides, even where the age is then -1 because the birth is missing or
    // later. A death event without one makes isLiving false, so the age is unknown instead of
    // being counted up to today.
    if (death.isValid()) return ageAtDate(person, death);
    if (isLiving(person)) return ageAtDate(person, EventModel::utcMidnight(EventModel::todayUtc()));
    return -1.0;
}

QString displayPersonAge(const BaseObject* person)
{
    const double age = getPersonAgeIfBirthAndDeathEventPresent(person);
    // The negated test turns away NaN together with -1, which age < 0 would not do.
    if (!(age >= 0)) return QString();
    const QString text = DateParser::stringFromAge(float(age));
    return text.isEmpty() ? QString() : text;
}

QDateTime projectedDeathDateAsDate(const BaseObject* person, bool useTodayForLiving)
{
    const QDateTime death = deathDateAsDate(person);
    if (death.isValid()) return death;
    const QDateTime birth = birthDateAsDate(person);
    if (!birth.isValid()) return {};
    if (useTodayForLiving && isLiving(person)) return EventModel::utcMidnight(EventModel::todayUtc());
    // Estimates the end of life: a birth "1850" and a maximum age of 100 give 1 January 1950. This
    // also serves a person whose death is recorded without a readable date, and a living one when
    // today was not asked for.
    return EventModel::utcMidnight(birth.toUTC().date().addYears(int(maxPersonAge())));
}

QString birthPlace(const BaseObject* person)
{
    // Goes through the person's events on each call, unlike the birth date, so asking for it in a
    // long list costs more.
    return person ? EventModel::placeTextFromEvents(person->objectsForKey(EventModel::kEvents), EventModel::birthTypes()) : QString();
}

QString deathPlace(const BaseObject* person)
{
    return person ? EventModel::placeTextFromEvents(person->objectsForKey(EventModel::kEvents), EventModel::deathTypes()) : QString();
}

// The event whose place birthPlace (deathPlace) reads, or the one to give a
// place: see setBirthPlace.
static EventRef eventForPlace(const BaseObject* person, const QList<qint64>& types)
{
    // Follows the order in which a place is read, so that a new place replaces the one shown: the
    // dated event if it has a place, else the first with a place. Failing both, it is the dated
    // event without a place, then the first event of the main type.
    const QList<EventRef> all = events(person);
    EventRef dated;
    for (qint64 type : types) {
        for (const EventRef& e : all)
            if (e->type() == type && !e->date().trimmed().isEmpty()) { dated = e; break; }
        // The inner break ends only the loop over the events. Without this one a less preferred
        // type could replace the event already found.
        if (dated) break;
    }
    if (dated && !dated->locationString().isEmpty()) return dated;
    for (qint64 type : types)
        for (const EventRef& e : all)
            if (e->type() == type && !e->locationString().isEmpty()) return e;
    if (dated) return dated;
    // A christening with neither date nor place is not chosen. If there is no birth either, the
    // result is null and setPlaceOfEvent creates a birth for the place.
    return EventModel::firstOfType(all, types.first());
}

static void setPlaceOfEvent(BaseObject* person, const QList<qint64>& types, const QString& text)
{
    if (!person || person->isDeleted()) return;
    const QString trimmed = text.trimmed();
    EventRef event = eventForPlace(person, types);
    if (!event) {
        // A blank text never creates an event, but for an existing one it goes on and is passed
        // down as an empty set of components.
        if (trimmed.isEmpty()) return;
        event = createNewPersonEvent(person);
        if (!event) return;
        event->setType(types.first());
    }
    // A text written as a complete location string gives all four parts;
    // anything else names the place alone.
    QVariantMap components;
    // "Leeds, Yorkshire, England, UK" has four parts and fills place, county, state and country in
    // that order, while ", , , France" gives the country alone because blank parts are left out.
    // "Leeds, UK" has two parts and becomes the place as a whole, comma included.
    const QStringList parts = trimmed.split(QLatin1Char(','));
    if (parts.size() == 4) {
        const char* const keys[] = {"place", "county", "state", "country"};
        for (int i = 0; i < 4; ++i)
            if (!parts.at(i).trimmed().isEmpty()) components.insert(QLatin1String(keys[i]), parts.at(i).trimmed());
    } else if (!trimmed.isEmpty()) {
        components.insert(QStringLiteral("place"), trimmed);
    }
    event->setPlaceComponentsDictionary(components);
}

void setBirthPlace(BaseObject* person, const QString& place)
{
    setPlaceOfEvent(person, EventModel::birthTypes(), place);
}

void setDeathPlace(BaseObject* person, const QString& place)
{
    setPlaceOfEvent(person, EventModel::deathTypes(), place);
}

QList<EventRef> events(const BaseObject* person)
{
    return EventModel::liveEvents(person);
}

QList<EventRef> allFamilyEvents(const BaseObject* person)
{
    // Covers the families in which the person is a parent. The person's own events are not among
    // the result.
    QList<EventRef> result;
    for (const FamilyRef& family : PersonRelatives::familiesWithPersonAsParent(person))
        result += EventModel::liveEvents(family.get());
    return result;
}

EventRef firstEventOfType(const BaseObject* person, qint64 type)
{
    return EventModel::firstOfType(events(person), type);
}

EventRef createNewPersonEvent(BaseObject* person)
{
    return EventModel::insertEvent(person, QStringLiteral("PersonEvent"), EventModel::kPerson);
}

EventRef createNewPersonEventAndSetDefaultTypeFromPrefs(BaseObject* person, bool setDefaultType)
{
    // The types are gathered before the insert, so that the new event is not counted among those
    // the person already has when the default is chosen.
    QList<qint64> existing;
    for (const EventRef& e : events(person)) existing.append(e->type());
    EventRef event = createNewPersonEvent(person);
    if (event && setDefaultType) event->setType(EventCatalogue::defaultTypeForNewEvent(EventKind::Person, existing));
    return event;
}

bool removePersonEvent(BaseObject* person, ManagedObject* event)
{
    auto* e = dynamic_cast<PersonEvent*>(event);
    // A null pointer or an object that is not a PersonEvent gives false. The owner is looked up
    // from the event itself, for deleteEvent to compare with the given person.
    return e && EventModel::deleteEvent(person, e, EventModel::ownerOf(e).get());
}

Platform::Ref<PersonFact> createNewPersonFact(BaseObject* person)
{
    // The same steps and conditions as in insertEvent, which cannot be used here because it
    // returns nothing but an Event.
    if (!person || !person->managedObjectContext() || person->isDeleted()) return {};
    ManagedObjectRef o = person->managedObjectContext()->insertNewObject(QStringLiteral("PersonFact"));
    auto* fact = dynamic_cast<PersonFact*>(o.get());
    if (!fact) return {};
    fact->setObjectForKey(person, EventModel::kPerson);
    return Platform::Ref<PersonFact>(fact);
}

bool removePersonFact(BaseObject* person, ManagedObject* fact)
{
    auto* f = dynamic_cast<PersonFact*>(fact);
    // Only a fact that is linked to this very person is deleted. The type change that deleteEvent
    // makes first is not needed, since the cached dates are computed from events alone.
    if (!person || !f || f->isDeleted() || EventModel::ownerOf(f).get() != person) return false;
    Platform::ManagedObjectContext* context = person->managedObjectContext();
    return context && context->deleteObject(f);
}

} // namespace PersonDates

// ---------------------------------------------------------------- FamilyDates

namespace FamilyDates {

QString marriageDate(const BaseObject* family)
{
    return family ? family->stringValue(EventModel::kCachedMarriageDate) : QString();
}

QString marriagePlace(const BaseObject* family)
{
    return family ? EventModel::placeTextFromEvents(family->objectsForKey(EventModel::kEvents), EventModel::marriageTypes()) : QString();
}

QDateTime marriageDateAsDate(const BaseObject* family)
{
    return family ? family->valueForKey(EventModel::kCachedMarriageDateAsDate).toDateTime() : QDateTime();
}

// Works like the setters for birth and death: the first marriage is changed whether or not it has
// a date, a missing one is created, and a blank text creates nothing. The cached date follows from
// the event's own change, so it is not written here.
void setMarriageDate(BaseObject* family, const QString& date)
{
    if (!family) return;
    const qint64 type = EventModel::marriageTypes().first();
    EventRef event = firstEventOfType(family, type);
    if (!event) {
        if (date.trimmed().isEmpty()) return;
        event = createNewFamilyEvent(family);
        if (!event) return;
        event->setType(type);
    }
    event->setDate(date);
}

const QStringList& cachedMarriageDateKeys()
{
    // Text first, then date, as cachedMarriageDate returns them.
    static const QStringList keys{EventModel::kCachedMarriageDate, EventModel::kCachedMarriageDateAsDate};
    return keys;
}

namespace {
// The cached values, with dateAt(i) what the date of events[i] reads as.
template <class DateAt>
QList<QVariant> cachedMarriageDate(const QList<PersonDates::EventTypeAndDate>& events, const DateAt& dateAt)
{
    const qsizetype marriage = EventModel::indexOfDateEvent(events, EventModel::marriageTypes());
    // Both values come from the same event or are both absent. The list has two entries in either
    // case, so an outdated cache is cleared when the last dated marriage goes.
    if (marriage < 0) return {QVariant(), QVariant()};
    return {QVariant(events.at(marriage).date), dateAt(marriage)};
}
} // namespace

QList<QVariant> cachedMarriageDateForEvents(const QList<PersonDates::EventTypeAndDate>& events, const QList<QVariant>& dates)
{
    return cachedMarriageDate(events, [&](qsizetype i) { return dates.value(i); });
}

QList<QVariant> cachedMarriageDateForEvents(const QList<PersonDates::EventTypeAndDate>& events)
{
    // The parser sees only the text of the chosen marriage; the other events cost no parsing.
    return cachedMarriageDate(events, [&](qsizetype i) { return EventModel::dateOrNil(events.at(i).date); });
}

bool updateCachedMarriageDate(BaseObject* family, const ManagedObject* eventToIgnore)
{
    if (!family || family->isDeleted()) return false;
    // Recomputed in full from the live events, as for persons; a family that is null or deleted
    // was turned away above.
    const QList<QVariant> values =
        cachedMarriageDateForEvents(EventModel::typesAndDates(family->objectsForKey(EventModel::kEvents), eventToIgnore));
    return EventModel::writeCaches(family, cachedMarriageDateKeys().constData(), values.constData(), int(values.size()));
}

qint64 updateAllCachedMarriageDates(Platform::ManagedObjectContext& context)
{
    qint64 count = 0;
    Platform::FetchRequest request(QStringLiteral("Family"));
    // The count is of families whose stored values changed.
    for (const ManagedObjectRef& o : context.executeFetchRequest(request))
        if (auto* f = dynamic_cast<BaseObject*>(o.get()); f && updateCachedMarriageDate(f)) ++count;
    return count;
}

QList<EventRef> events(const BaseObject* family)
{
    return EventModel::liveEvents(family);
}

EventRef firstEventOfType(const BaseObject* family, qint64 type)
{
    return EventModel::firstOfType(events(family), type);
}

EventRef createNewFamilyEvent(BaseObject* family)
{
    return EventModel::insertEvent(family, QStringLiteral("FamilyEvent"), EventModel::kFamily);
}

EventRef createNewFamilyEventAndSetDefaultTypeFromPrefs(BaseObject* family, bool setDefaultType)
{
    QList<qint64> existing;
    for (const EventRef& e : events(family)) existing.append(e->type());
    // Inserted after the loop over the existing events, so its own type does not influence the
    // default it is given.
    EventRef event = createNewFamilyEvent(family);
    if (event && setDefaultType) event->setType(EventCatalogue::defaultTypeForNewEvent(EventKind::Family, existing));
    return event;
}

bool removeFamilyEvent(BaseObject* family, ManagedObject* event)
{
    auto* e = dynamic_cast<FamilyEvent*>(event);
    // The family is read from the event and must be the given one, otherwise nothing is deleted.
    return e && EventModel::deleteEvent(family, e, EventModel::familyOf(e).get());
}

static QList<BaseObjectRef> partnersOf(const BaseObject* family)
{
    QList<BaseObjectRef> partners;
    if (!family) return partners;
    // The list holds references, since a related object may exist only while someone holds it. A
    // family with one partner gives a list of one.
    for (const char* key : {"man", "woman"})
        if (BaseObjectRef p{Platform::objectFromVariant<BaseObject>(family->valueForKey(QLatin1String(key)))}) partners.append(p);
    return partners;
}

QDateTime earliestDateOfPartners(const BaseObject* family)
{
    QDateTime earliest;
    for (const BaseObjectRef& p : partnersOf(family)) {
        const QDateTime d = PersonDates::birthDateAsDate(p.get());
        // Only births count here. A partner without a readable birth date is passed over, and the
        // result is invalid when neither has one.
        if (d.isValid() && (!earliest.isValid() || d < earliest)) earliest = d;
    }
    return earliest;
}

QDateTime latestDateOfPartners(const BaseObject* family)
{
    QDateTime latest;
    for (const BaseObjectRef& p : partnersOf(family)) {
        // Living partners count up to today, others up to their death or the estimate from birth.
        // With a man who died in "1900", a woman born in "1850" without a death and a maximum age
        // of 100, the dates are 1 January 1900 and 1 January 1950, and the later one is returned.
        const QDateTime d = PersonDates::projectedDeathDateAsDate(p.get(), true);
        if (d.isValid() && (!latest.isValid() || d > latest)) latest = d;
    }
    return latest;
}

} // namespace FamilyDates

// ---------------------------------------------------------------- registration

void registerEventClasses()
{
    using Platform::KeyValueCoding;
    // Turns a function on Event into a getter for any coded object. An object of another class
    // gives an absent value instead of a bad cast.
    auto eventGetter = [](auto fn) {
        return [fn](const KeyValueCoding* o) -> QVariant {
            const auto* e = dynamic_cast<const Event*>(o);
            return e ? fn(e) : QVariant();
        };
    };
    Platform::ClassObject* event = registerModelClass<Event>(QStringLiteral("Event"));
    // The last argument names the keys the value is computed from, so that observers hear of a
    // change. A getter that comes to read another key needs that key listed as well.
    event->addComputedKey(QStringLiteral("dateAsDate"), eventGetter([](const Event* e) {
        const QDateTime d = e->dateAsDate();
        // An invalid date is published as an absent value, so that readers have one form of "no
        // date" to test for.
        return d.isValid() ? QVariant(d) : QVariant();
    }), {EventModel::kDate});
    event->addComputedKey(QStringLiteral("hasValidDate"), eventGetter([](const Event* e) { return QVariant(e->hasValidDate()); }),
                          {EventModel::kDate});
    event->addComputedKey(QStringLiteral("eventKey"), eventGetter([](const Event* e) { return QVariant(e->eventKey()); }),
                          {EventModel::kType});
    event->addComputedKey(QStringLiteral("localizedEventTypeString"),
                          eventGetter([](const Event* e) { return QVariant(e->localizedEventTypeString()); }), {EventModel::kType});
    event->addComputedKey(QStringLiteral("naturalSortingOrder"),
                          eventGetter([](const Event* e) { return QVariant(e->naturalSortingOrder()); }), {EventModel::kType});
    // Declares only what the description depends on; no getter is given for it here.
    event->setKeyPathsForValuesAffectingKey(QStringLiteral("objectDescription"), {EventModel::kType, EventModel::kDate});
    const QStringList placeText{QStringLiteral("place"), QStringLiteral("county"), QStringLiteral("state"),
                                QStringLiteral("country")};
    // Besides the four text keys the location depends on a setting, which is passed separately
    // from the key paths.
    event->addComputedKey(QStringLiteral("locationString"), eventGetter([](const Event* e) { return QVariant(e->locationString()); }),
                          placeText, {Place::showCompleteLocationStringKey});
    Platform::ComputedKey components;
    components.getter = eventGetter([](const Event* e) { return QVariant(e->placeComponentsDictionary()); });
    // A value that is not a map arrives as an empty one, because QVariant::toMap gives an empty
    // map for it.
    components.setter = [](KeyValueCoding* o, const QVariant& v) {
        if (auto* e = dynamic_cast<Event*>(o)) e->setPlaceComponentsDictionary(v.toMap());
    };
    // The dictionary also follows the assigned place and its coordinate. Latitude and longitude
    // are listed in addition, so that a change inside the coordinate is noticed and not just its
    // replacement.
    components.dependentKeyPaths = placeText + QStringList{QStringLiteral("assignedPlace"), QStringLiteral("assignedPlace.coordinate"),
                                                           QStringLiteral("assignedPlace.coordinate.latitude"),
                                                           QStringLiteral("assignedPlace.coordinate.longitude")};
    components.dependentSettings = {Place::showCompleteLocationStringKey};
    event->addComputedKey(QStringLiteral("placeComponentsDictionary"), components);
    event->setKeyPathsForValuesAffectingKey(QStringLiteral("isEmpty"), placeText + QStringList{EventModel::kDate, QStringLiteral("userDescription")});
    event->addComputedKey(QStringLiteral("icon"), eventGetter([](const Event* e) {
        const QString name = e->icon();
        return name.isEmpty() ? QVariant() : QVariant(name);
    }), {EventModel::kType}, {EventCatalogue::eventInfosUserDefaultsKey()});
    event->addComputedKey(QStringLiteral("isLDSEvent"), eventGetter([](const Event* e) { return QVariant(e->isLDSEvent()); }),
                          {EventModel::kType});

    // Ages follow the event's date and the owner's (partners') birth and death.
    auto addAgeKeys = [eventGetter](Platform::ClassObject* cls, const QStringList& dependencies) {
        // An unknown age has two forms: the numeric keys publish -1, while the text keys publish
        // an absent value.
        auto textOrNil = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
        cls->addComputedKey(QStringLiteral("ageOfPersonAtEvent"),
                            eventGetter([](const Event* e) { return QVariant(e->ageOfPersonAtEvent()); }), dependencies);
        cls->addComputedKey(QStringLiteral("ageOfPersonAtEventClampedAtDeath"),
                            eventGetter([](const Event* e) { return QVariant(e->ageOfPersonAtEventClampedAtDeath()); }),
                            dependencies);
        cls->addComputedKey(QStringLiteral("ageOfPersonAtEventString"),
                            eventGetter([textOrNil](const Event* e) { return textOrNil(e->ageOfPersonAtEventString()); }),
                            dependencies);
        cls->addComputedKey(QStringLiteral("ageOfPersonAtEventStringClampedAtDeath"),
                            eventGetter([textOrNil](const Event* e) { return textOrNil(e->ageOfPersonAtEventStringClampedAtDeath()); }),
                            dependencies);
    };
    // The person is listed as well as its cached dates, because moving the event to someone else
    // changes the age although neither person's birth or death is edited.
    addAgeKeys(registerModelClass<PersonEvent>(QStringLiteral("PersonEvent")),
               {EventModel::kDate, EventModel::kPerson, QStringLiteral("person.cached_birthDateAsDate"),
                QStringLiteral("person.cached_deathDateAsDate")});
    // A family event reaches the dates through the partners, so a change of family, of a partner
    // or of a partner's dates has to be followed.
    addAgeKeys(registerModelClass<FamilyEvent>(QStringLiteral("FamilyEvent")),
               {EventModel::kDate, EventModel::kFamily, QStringLiteral("family.man"), QStringLiteral("family.woman"),
                QStringLiteral("family.man.cached_birthDateAsDate"), QStringLiteral("family.man.cached_deathDateAsDate"),
                QStringLiteral("family.woman.cached_birthDateAsDate"),
                QStringLiteral("family.woman.cached_deathDateAsDate")});

    auto factGetter = [](auto fn) {
        return [fn](const KeyValueCoding* o) -> QVariant {
            const auto* f = dynamic_cast<const PersonFact*>(o);
            return f ? fn(f) : QVariant();
        };
    };
    Platform::ClassObject* fact = registerModelClass<PersonFact>(QStringLiteral("PersonFact"));
    fact->addComputedKey(QStringLiteral("factKey"), factGetter([](const PersonFact* f) { return QVariant(f->factKey()); }),
                         {EventModel::kType});
    fact->addComputedKey(QStringLiteral("localizedFactTypeString"),
                         factGetter([](const PersonFact* f) { return QVariant(f->localizedFactTypeString()); }), {EventModel::kType});
    fact->setKeyPathsForValuesAffectingKey(QStringLiteral("objectDescription"), {EventModel::kType, QStringLiteral("value")});
    fact->setKeyPathsForValuesAffectingKey(QStringLiteral("isEmpty"), {QStringLiteral("value")});

    // The person's dates and ages, as a category on the Person class.
    Platform::ClassObject* person = Platform::ClassRegistry::shared().mutableClassNamed(QStringLiteral("Person"));
    if (!person) return;
    auto personGetter = [](auto fn) {
        return [fn](const KeyValueCoding* o) -> QVariant {
            // The cast is to BaseObject and not to Person, which is why the Family keys below can
            // use the same helper.
            const auto* p = dynamic_cast<const BaseObject*>(o);
            return p ? fn(p) : QVariant();
        };
    };
    auto dateOrNil = [](const QDateTime& d) { return d.isValid() ? QVariant(d) : QVariant(); };
    auto textOrNil = [](const QString& s) { return s.isEmpty() ? QVariant() : QVariant(s); };
    // The flag is listed with the dates because adding an undated death ends isLiving without
    // changing either date.
    const QStringList birthAndDeath{EventModel::kCachedBirthDateAsDate, EventModel::kCachedDeathDateAsDate,
                                    EventModel::kCachedHasDeathEvent};
    const QStringList maxAge{MaxPersonAgeUserDefaultsKey};

    Platform::ComputedKey birth;
    birth.getter = personGetter([textOrNil](const BaseObject* p) { return textOrNil(PersonDates::birthDate(p)); });
    // An absent value arrives as an empty text, so setting nil clears the date of an existing
    // birth and creates no event.
    birth.setter = [](KeyValueCoding* o, const QVariant& v) {
        if (auto* p = dynamic_cast<BaseObject*>(o)) PersonDates::setBirthDate(p, v.toString());
    };
    // The cached text is the only dependency needed: the setter changes an event, the event
    // refreshes the cache, and observers of this key hear of it through the cache.
    birth.dependentKeyPaths = {EventModel::kCachedBirthDate};
    person->addComputedKey(QStringLiteral("birthDate"), birth);

    Platform::ComputedKey death;
    death.getter = personGetter([textOrNil](const BaseObject* p) { return textOrNil(PersonDates::deathDate(p)); });
    death.setter = [](KeyValueCoding* o, const QVariant& v) {
        if (auto* p = dynamic_cast<BaseObject*>(o)) PersonDates::setDeathDate(p, v.toString());
    };
    death.dependentKeyPaths = {EventModel::kCachedDeathDate};
    person->addComputedKey(QStringLiteral("deathDate"), death);

    person->addComputedKey(QStringLiteral("birthDateAsDate"),
                           personGetter([dateOrNil](const BaseObject* p) { return dateOrNil(PersonDates::birthDateAsDate(p)); }),
                           {EventModel::kCachedBirthDateAsDate});
    person->addComputedKey(QStringLiteral("deathDateAsDate"),
                           personGetter([dateOrNil](const BaseObject* p) { return dateOrNil(PersonDates::deathDateAsDate(p)); }),
                           {EventModel::kCachedDeathDateAsDate});
    // Places have no cache to observe, so the events' own keys are listed. Type and date belong
    // here because they decide which event gives the place.
    const QStringList eventPlaces{QStringLiteral("events.type"), QStringLiteral("events.date"), QStringLiteral("events.place"),
                                  QStringLiteral("events.county"), QStringLiteral("events.state"), QStringLiteral("events.country")};
    Platform::ComputedKey birthPlace;
    birthPlace.getter = personGetter([textOrNil](const BaseObject* p) { return textOrNil(PersonDates::birthPlace(p)); });
    birthPlace.setter = [](KeyValueCoding* o, const QVariant& v) {
        if (auto* p = dynamic_cast<BaseObject*>(o)) PersonDates::setBirthPlace(p, v.toString());
    };
    birthPlace.dependentKeyPaths = eventPlaces;
    birthPlace.dependentSettings = {Place::showCompleteLocationStringKey};
    person->addComputedKey(QStringLiteral("birthPlace"), birthPlace);
    // The copy takes over the dependencies, which are the same for both. Getter and setter come
    // along too and must both be replaced, or the death place would read or write the birth.
    Platform::ComputedKey deathPlace = birthPlace;
    deathPlace.getter = personGetter([textOrNil](const BaseObject* p) { return textOrNil(PersonDates::deathPlace(p)); });
    deathPlace.setter = [](KeyValueCoding* o, const QVariant& v) {
        if (auto* p = dynamic_cast<BaseObject*>(o)) PersonDates::setDeathPlace(p, v.toString());
    };
    person->addComputedKey(QStringLiteral("deathPlace"), deathPlace);
    person->addComputedKey(QStringLiteral("allFamilyEvents"), personGetter([](const BaseObject* p) {
                               // The events are wrapped one by one, since a key's value has to be
                               // a single QVariant.
                               QVariantList list;
                               for (const EventRef& e : PersonDates::allFamilyEvents(p)) list.append(Platform::toVariant(e));
                               return QVariant(list);
                           }),
                           {QStringLiteral("familiesWithPersonAsParent"), QStringLiteral("familiesAsMan.events"),
                            QStringLiteral("familiesAsWoman.events")});
    // Besides the dates and the flag, the maximum age setting counts, because changing it can turn
    // a person without a recorded death from living to not living.
    person->addComputedKey(QStringLiteral("isLiving"),
                           personGetter([](const BaseObject* p) { return QVariant(PersonDates::isLiving(p)); }), birthAndDeath,
                           maxAge);
    person->addComputedKey(QStringLiteral("getPersonAgeIfBirthAndDeathEventPresent"),
                           personGetter([](const BaseObject* p) {
                               return QVariant(PersonDates::getPersonAgeIfBirthAndDeathEventPresent(p));
                           }),
                           birthAndDeath, maxAge);
    person->addComputedKey(QStringLiteral("displayPersonAge"),
                           personGetter([textOrNil](const BaseObject* p) { return textOrNil(PersonDates::displayPersonAge(p)); }),
                           birthAndDeath, maxAge);

    // The family's marriage date, as a category on the Family class.
    Platform::ClassObject* family = Platform::ClassRegistry::shared().mutableClassNamed(QStringLiteral("Family"));
    if (!family) return;
    Platform::ComputedKey marriage;
    // The helper works on any BaseObject, so the family is passed to FamilyDates in the same way
    // as a person above.
    marriage.getter = personGetter([textOrNil](const BaseObject* f) { return textOrNil(FamilyDates::marriageDate(f)); });
    marriage.setter = [](KeyValueCoding* o, const QVariant& v) {
        if (auto* f = dynamic_cast<BaseObject*>(o)) FamilyDates::setMarriageDate(f, v.toString());
    };
    marriage.dependentKeyPaths = {EventModel::kCachedMarriageDate};
    family->addComputedKey(QStringLiteral("marriageDate"), marriage);
    // Registered without a setter, so unlike birthPlace and deathPlace it can only be read through
    // this key. It shares their event paths, which here start from the family.
    family->addComputedKey(QStringLiteral("marriagePlace"),
                           personGetter([textOrNil](const BaseObject* f) { return textOrNil(FamilyDates::marriagePlace(f)); }),
                           eventPlaces, {Place::showCompleteLocationStringKey});
    // Only the dependency is added: the search text is announced as changed whenever the cached
    // marriage text is written.
    family->setKeyPathsForValuesAffectingKey(QStringLiteral("dateStringForSearching"), {EventModel::kCachedMarriageDate});
    family->addComputedKey(QStringLiteral("marriageDateAsDate"),
                           personGetter([dateOrNil](const BaseObject* f) { return dateOrNil(FamilyDates::marriageDateAsDate(f)); }),
                           {EventModel::kCachedMarriageDateAsDate});
}
