#pragma once

#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/EventCatalogue.h"

#include <QDateTime>
#include <QString>

namespace Platform { class ManagedObjectContext; }
class Place;

// An event of a person or a family (abstract: the store makes PersonEvents and
// FamilyEvents). "type" is a number of the event catalogue of its kind; "date"
// is the text as the user typed it, read by DateParser whenever a date is
// needed ("dateAsDate").
//
// Keys reachable by key-value coding (with their dependencies declared):
// "dateAsDate", "hasValidDate", "eventKey", "localizedEventTypeString",
// "naturalSortingOrder", "objectDescription".
class Event : public BaseObject {
public:
    // The catalogue the type belongs to (the entity is abstract; the store
    // only makes the subclasses).
    virtual EventKind eventKind() const { return EventKind::Person; }

    qint64 type() const { return integerValue(QStringLiteral("type")); }
    void setType(qint64 type) { setValueForKey(type, QStringLiteral("type")); }
    QString date() const { return stringValue(QStringLiteral("date")); }
    void setDate(const QString& date) { setValueForKey(date, QStringLiteral("date")); }

    // The date the text means (partial dates included), or an invalid QDateTime.
    QDateTime dateAsDate() const;
    bool hasValidDate() const { return dateAsDate().isValid(); }

    // The catalogue key of the type ("_PersonEvent_Birth"); empty when unknown.
    QString eventKey() const;
    void setEventKey(const QString& eventKey);
    QString localizedEventTypeString() const;
    // Where the type stands among the others (birth before christening ...
    // death before burial); unknown types last.
    int naturalSortingOrder() const;

    // "Birth" or, with a date, "Birth (12 May 1900)".
    QString objectDescription() const override;
    // The same for an event known only by its values (a row written in bulk).
    static QString objectDescriptionForValues(EventKind kind, qint64 type, const QString& date, const QString& entityName);

    // The image name of the type's icon (the user's own picture when there is
    // one, see EventCatalogue::iconNameForEvent); null for an unknown type.
    QString icon() const;
    // An LDS ordinance (temple and status apply).
    bool isLDSEvent() const;

    // --- ages at the event
    // A person event: the owner's age at the event's date. A family event:
    // the man's age, or the woman's when the man's is unknown (the text names
    // both, see ageOfPersonAtEventString). Negative when unknown: no owner or
    // partner, an unreadable date or birth date, or an event before the birth.
    virtual double ageOfPersonAtEvent() const { return -1.0; }
    // The same, but an event after the death gives the age at death.
    virtual double ageOfPersonAtEventClampedAtDeath() const { return -1.0; }
    // The age as text ("42 years"); for a family event the partners' known
    // ages, man first, joined by " / ". Null when no age is known.
    virtual QString ageOfPersonAtEventString() const { return QString(); }
    virtual QString ageOfPersonAtEventStringClampedAtDeath() const { return QString(); }

    // No date, no place text, no description, no notes, media or citations
    // (the type alone does not count).
    bool isEmpty() const override;
    QString dateStringForSearching() const override { return date(); }
    // The calendar year of a date (UTC, as parsed dates are); 0 for an invalid one.
    static int yearOfDate(const QDateTime& date);

    // --- where it happened
    // The event keeps the place as text ("place", "county", "state",
    // "country") and refers to the tree's Place with exactly these components
    // ("assignedPlace"), which holds the coordinate and gathers the events.
    //
    // The components as one dictionary: "place", "county", "state", "country"
    // (absent when empty), "latitude" and "longitude" (of the assigned place's
    // coordinate, when it has one), "locationString" and "assignedPlace".
    QVariantMap placeComponentsDictionary() const;
    // Takes the four components of the dictionary (absent ones become empty)
    // and assigns the place with exactly these components, making one when the
    // tree has none (no place when all are empty). A "latitude" and
    // "longitude" in the dictionary become the place's coordinate. Entries
    // "locationString" and "assignedPlace" are ignored: the place follows
    // from the components.
    void setPlaceComponentsDictionary(const QVariantMap& components);
    // The components composed as a place's location string is.
    QString locationString() const;
    Platform::Ref<Place> assignedPlace() const;
    // Assigns place (null: none) and takes its components as the event's text.
    void setAssignedPlace(Place* place);
    // The keys "place", "county", "state", "country", and the texts (trimmed)
    // an event takes from its assigned place under them.
    static const QStringList& componentKeys();
    static QStringList componentsOfPlace(const Place* place);

    // The place of the context whose components equal these (trimmed, an
    // empty component equal to an absent one); prefer is answered when it
    // matches. Null when there is none.
    static Platform::Ref<Place> placeMatchingComponents(Platform::ManagedObjectContext* context, const QStringList& components,
                                                        Place* prefer = nullptr);

protected:
    // Writing a component by key (as a form bound to the event does) keeps the
    // event on a place matching its text: the existing one, or none; places
    // are only made from whole dictionaries, so that typing the components
    // one by one leaves no half-named places behind. Writing "assignedPlace"
    // by key takes the place's text. Undo and redo restore both as recorded.
    void applyValueForKey(const QVariant& value, const QString& key) override;
    // Assigned from either side, the event takes the place's text.
    void toOneRelationshipDidChange(const QString& key, ManagedObject* oldDestination, ManagedObject* newDestination) override;

private:
    bool settingPlace_ = false;
    QStringList components() const;
    void writeComponents(const QStringList& components);
    void assignPlace(Place* place);
};
using EventRef = Platform::Ref<Event>;

class PersonEvent : public Event {
public:
    EventKind eventKind() const override { return EventKind::Person; }
    BaseObjectRef person() const;

    double ageOfPersonAtEvent() const override;
    double ageOfPersonAtEventClampedAtDeath() const override;
    QString ageOfPersonAtEventString() const override;
    QString ageOfPersonAtEventStringClampedAtDeath() const override;

    void prepareForDeletion() override;
    // A change of owner, from either side, keeps both owners' stored birth and
    // death dates right, and so does an undone deletion.
    void toOneRelationshipDidChange(const QString& key, ManagedObject* oldDestination, ManagedObject* newDestination) override;
    void awakeFromUndelete() override;

protected:
    // A change of date or type keeps the owner's stored birth and death dates
    // right (undo and redo included).
    void applyValueForKey(const QVariant& value, const QString& key) override;
};

class FamilyEvent : public Event {
public:
    EventKind eventKind() const override { return EventKind::Family; }
    BaseObjectRef family() const;

    double ageOfPersonAtEvent() const override;
    double ageOfPersonAtEventClampedAtDeath() const override;
    QString ageOfPersonAtEventString() const override;
    QString ageOfPersonAtEventStringClampedAtDeath() const override;

    // As for person events: the family's stored marriage date stays right
    // whichever side changes, and through undo.
    void prepareForDeletion() override;
    void toOneRelationshipDidChange(const QString& key, ManagedObject* oldDestination, ManagedObject* newDestination) override;
    void awakeFromUndelete() override;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override;
};

// A fact of a person (eye colour, height, ...): "type" from the fact catalogue
// and the "value" as typed. Keys: "factKey", "localizedFactTypeString",
// "objectDescription".
class PersonFact : public BaseObject {
public:
    qint64 type() const { return integerValue(QStringLiteral("type")); }
    void setType(qint64 type) { setValueForKey(type, QStringLiteral("type")); }
    QString value() const { return stringValue(QStringLiteral("value")); }
    void setValue(const QString& value) { setValueForKey(value, QStringLiteral("value")); }
    BaseObjectRef person() const;

    QString factKey() const { return EventCatalogue::factKeyForType(type()); }
    QString localizedFactTypeString() const;
    // "Eye colour: blue"; the type alone without a value.
    QString objectDescription() const override;
    // No value, no notes, media or citations.
    bool isEmpty() const override;
};

// The "maxPersonAge" setting: how many years after birth a person without a
// death event still counts as living.
inline const QString MaxPersonAgeUserDefaultsKey = QStringLiteral("maxPersonAge");

// Dates, ages and events of persons (a category on Person; the same answers are
// reachable by key on every person: "birthDate", "deathDate",
// "birthDateAsDate", "deathDateAsDate", "isLiving", "displayPersonAge",
// "getPersonAgeIfBirthAndDeathEventPresent").
//
// The birth date is the date text of the person's first birth event with a
// date, or failing that of the first christening (then baptism) event with a
// date; the death date likewise from death, then burial, then cremation
// events. "First" is the order of the person's events. They are stored in
// "cached_birthDate"/"cached_deathDate" (text) and
// "cached_birthDateAsDate"/"cached_deathDateAsDate" (the text read by
// DateParser, nil when unreadable) so that lists can sort and search by them;
// "cached_hasDeathEvent" records a death, burial or cremation event, dated or
// not. Living and ages read only these, never the events.
//
// Ages are floating-point years (whole years plus the elapsed part of the
// current year); a negative number means "no age".
namespace PersonDates {

QString birthDate(const BaseObject* person);
QString deathDate(const BaseObject* person);
QDateTime birthDateAsDate(const BaseObject* person);
QDateTime deathDateAsDate(const BaseObject* person);
// Writes the date of the first birth (death) event, making one when the person
// has none. An empty text clears the date but keeps the event.
void setBirthDate(BaseObject* person, const QString& date);
void setDeathDate(BaseObject* person, const QString& date);

// Recomputes the four caches from the events; eventToIgnore (an event on its
// way out) is left out. True when any cache changed.
bool updateCachedDates(BaseObject* person, const Platform::ManagedObject* eventToIgnore = nullptr);
// What the caches are made of: the live events' types and date texts, in the
// person's order of "events".
struct EventTypeAndDate {
    qint64 type = 0;
    QString date;
};
// The values of "cached_birthDate", "cached_deathDate",
// "cached_birthDateAsDate", "cached_deathDateAsDate" and "cached_hasDeathEvent"
// (nil where there is none), in the order of cachedDateKeys().
QList<QVariant> cachedDatesForEvents(const QList<EventTypeAndDate>& events);
// The same with the events' dates already read: dates[i] is what events[i]'s
// text reads as (nil where it is no date).
QList<QVariant> cachedDatesForEvents(const QList<EventTypeAndDate>& events, const QList<QVariant>& dates);
const QStringList& cachedDateKeys();
// Whether an event of the type can change its person's cached dates.
bool typeAffectsCachedDates(qint64 type);
// The same for every person of the context; answers how many changed.
qint64 updateAllCachedDates(Platform::ManagedObjectContext& context);

// "maxPersonAge", 100 when absent or not positive.
qint64 maxPersonAge();
// A person is living when they have no death, burial or cremation event (dated
// or not), and a readable birth date less than maxPersonAge years before
// today. Without a readable birth date the person is not known to be living.
bool isLiving(const BaseObject* person);

// Years from the birth date to date; negative when the birth date or date is
// unreadable or date lies before the birth.
double ageAtDate(const BaseObject* person, const QDateTime& date);
double ageAtEvent(const BaseObject* person, const Event* event);
// Age at death when both dates are readable; age today for a living person
// with a readable birth date; otherwise negative (a death before the birth
// gives a negative age as well).
double getPersonAgeIfBirthAndDeathEventPresent(const BaseObject* person);
// getPersonAgeIfBirthAndDeathEventPresent as text ("42 years"); a null string
// when there is no age.
QString displayPersonAge(const BaseObject* person);
// The death date when readable. Otherwise, with a readable birth date: today
// when useTodayForLiving is true and the person is living, else the birth date
// plus maxPersonAge years. Invalid when nothing is known.
QDateTime projectedDeathDateAsDate(const BaseObject* person, bool useTodayForLiving);

// The location text of the event that gives the birth (death) date by the
// same preference, or failing that of the first such event with a place.
QString birthPlace(const BaseObject* person);
QString deathPlace(const BaseObject* person);
// Writes the place of the event birthPlace (deathPlace) reads: the event
// giving the date, else the first such event with a place, else the first
// birth (death) event, made when the person has none (an empty text then
// changes nothing). The text is the event's placeComponentsDictionary, so the
// tree's Place is found or made: four comma-separated parts are taken as
// place, county, state and country; any other text is the place alone. An
// empty text clears the event's place but keeps the event.
void setBirthPlace(BaseObject* person, const QString& place);
void setDeathPlace(BaseObject* person, const QString& place);

// Age at the date, but a date after the readable death date gives the age at
// death. Negative when unknown.
double ageAtDateClampedAtDeath(const BaseObject* person, const QDateTime& date);

// --- events and facts
QList<EventRef> events(const BaseObject* person);
// The events of every family in which the person is a partner, family by
// family in the order of familiesWithPersonAsParent.
QList<EventRef> allFamilyEvents(const BaseObject* person);
// The first event of the type in the order of the person's events, or null.
EventRef firstEventOfType(const BaseObject* person, qint64 type);
// A new event of the person with the model's default type.
EventRef createNewPersonEvent(BaseObject* person);
// The same, its type taken from the creation order in the settings when
// setDefaultType is true (see EventCatalogue::defaultTypeForNewEvent).
EventRef createNewPersonEventAndSetDefaultTypeFromPrefs(BaseObject* person, bool setDefaultType);
// Deletes an event of the person (its type set to -1 first); false, changing
// nothing, for null or an event that belongs to someone else.
bool removePersonEvent(BaseObject* person, Platform::ManagedObject* event);
Platform::Ref<PersonFact> createNewPersonFact(BaseObject* person);
bool removePersonFact(BaseObject* person, Platform::ManagedObject* fact);

} // namespace PersonDates

// Dates and events of families (a category on Family; by key on every family:
// "marriageDate", "marriageDateAsDate").
//
// The marriage date is the date text of the family's first marriage event with
// a date (other events of the marriage, such as banns or a licence, do not
// stand in for it). It is stored in "cached_marriageDate" and
// "cached_marriageDateAsDate" (nil when unreadable), which order a person's
// families and sort family lists.
namespace FamilyDates {

QString marriageDate(const BaseObject* family);
// The location text of the marriage event, as birthPlace does for persons.
QString marriagePlace(const BaseObject* family);
QDateTime marriageDateAsDate(const BaseObject* family);
// Writes the date of the first marriage event, making one when there is none
// (an empty text then changes nothing).
void setMarriageDate(BaseObject* family, const QString& date);
// Recomputes both caches, leaving eventToIgnore out; true when one changed.
bool updateCachedMarriageDate(BaseObject* family, const Platform::ManagedObject* eventToIgnore = nullptr);
// The values of "cached_marriageDate" and "cached_marriageDateAsDate" for a
// family's live events (in its order), in the order of cachedMarriageDateKeys().
QList<QVariant> cachedMarriageDateForEvents(const QList<PersonDates::EventTypeAndDate>& events);
// The same with the events' dates already read (as PersonDates::cachedDatesForEvents takes them).
QList<QVariant> cachedMarriageDateForEvents(const QList<PersonDates::EventTypeAndDate>& events, const QList<QVariant>& dates);
const QStringList& cachedMarriageDateKeys();
qint64 updateAllCachedMarriageDates(Platform::ManagedObjectContext& context);

QList<EventRef> events(const BaseObject* family);
EventRef firstEventOfType(const BaseObject* family, qint64 type);
EventRef createNewFamilyEvent(BaseObject* family);
// Its type taken from the creation order in the settings when setDefaultType is true.
EventRef createNewFamilyEventAndSetDefaultTypeFromPrefs(BaseObject* family, bool setDefaultType);
// Deletes an event of the family (type set to -1 first); false, changing
// nothing, for null or an event of another family.
bool removeFamilyEvent(BaseObject* family, Platform::ManagedObject* event);

// The earliest readable birth date and the latest death date of the man and
// the woman (a partner without a death date counts with their projected one,
// today for the living). Either is invalid when nothing is known.
QDateTime earliestDateOfPartners(const BaseObject* family);
QDateTime latestDateOfPartners(const BaseObject* family);

} // namespace FamilyDates
