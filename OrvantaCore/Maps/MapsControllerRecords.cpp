/*
 * Builds the in-memory picture of the tree's events that have a place with a usable position. The
 * snapshot is read in two stages: readSnapshot joins coordinates to events by the place's object
 * ID and fills the records with position, year, date key and group, then readOwners adds who each
 * event belongs to and the families. The second stage depends on the first, because it walks the
 * finished records and refers to them by index. Those indexes also make up the year order, the
 * per-person lists and the birth lookup, so records must not be reordered or removed once they are
 * filled.
 */
#include "OrvantaCore/Maps/MapsControllerRecords.h"

#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "Platform/Store/ManagedObjectContext.h"

namespace MapsControllerDetail {

// The table is built on the first call and kept. The numeric type is turned into its catalogue key
// first, so a new type needs a row here only if it should leave the "other" groups.
int groupForType(EventKind kind, qint64 type)
{
    // By the catalogue's keys, so the grouping reads as the types are named.
    static const QHash<QString, int> groups = {
        {QStringLiteral("_PersonEvent_Birth"), BirthGroup},
        {QStringLiteral("_PersonEvent_Christening"), BirthGroup},
        {QStringLiteral("_PersonEvent_Baptism"), BirthGroup},
        {QStringLiteral("_PersonEvent_Death"), DeathGroup},
        {QStringLiteral("_PersonEvent_Burial"), DeathGroup},
        {QStringLiteral("_PersonEvent_Cremation"), DeathGroup},
        {QStringLiteral("_PersonEvent_Residence"), ResidenceGroup},
        {QStringLiteral("_FamilyEvent_Marriage"), UnionGroup},
        {QStringLiteral("_FamilyEvent_MarriageBanns"), UnionGroup},
        {QStringLiteral("_FamilyEvent_MarriageContract"), UnionGroup},
        {QStringLiteral("_FamilyEvent_MarriageLicense"), UnionGroup},
        {QStringLiteral("_FamilyEvent_MarriageSettlement"), UnionGroup},
        {QStringLiteral("_FamilyEvent_Engagement"), UnionGroup},
        {QStringLiteral("_FamilyEvent_LDSSealingToSpouse"), UnionGroup},
    };
    const EventTypeInfo* info = EventCatalogue::eventTypeInfo(kind, type);
    // Used twice over: for a type the catalogue does not know, and for a known type without a row
    // above. A family event thus never lands in the persons' "other" group.
    const int fallback = kind == EventKind::Family ? OtherFamilyGroup : OtherPersonGroup;
    return info ? groups.value(info->eventKey, fallback) : fallback;
}

// Works by a hash join: places with a valid position are collected by object ID, then each event
// looks up its assigned place there. An event whose place has no usable position is left out, so
// the records can be fewer than the tree's events. Owner IDs stay 0 until readOwners has run.
Snapshot readSnapshot(Platform::ManagedObjectContext* context)
{
    Snapshot snapshot;
    if (!context || !context->hasStore()) return snapshot;

    // The coordinates in one query, each naming its place; the places stay
    // unread until a pin's title is asked for.
    const QList<Platform::ManagedObjectRef> coordinates = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Coordinate")));
    // Without a position no event can become a record, so the event query is spared.
    if (coordinates.isEmpty()) return snapshot;
    struct Located {
        Platform::Ref<Place> place;
        Platform::CLLocationCoordinate2D coordinate;
    };
    const QString latitudeKey = QStringLiteral("latitude");
    const QString longitudeKey = QStringLiteral("longitude");
    const QString placeKey = QStringLiteral("place");
    QHash<qint64, Located> located;
    located.reserve(coordinates.size());
    for (const Platform::ManagedObjectRef& object : coordinates) {
        auto* coordinate = dynamic_cast<Coordinate*>(object.get());
        if (!coordinate || coordinate->isDeleted()) continue;
        // A coordinate made but never filled in is no position.
        const QVariant latitude = coordinate->valueForKey(latitudeKey);
        const QVariant longitude = coordinate->valueForKey(longitudeKey);
        // A null value would convert to 0.0 and put the place on the equator or the prime
        // meridian, so it is dropped before the conversion.
        if (!latitude.isValid() || latitude.isNull() || !longitude.isValid() || longitude.isNull()) continue;
        const Platform::CLLocationCoordinate2D c{latitude.toDouble(), longitude.toDouble()};
        if (!Platform::CLLocationCoordinate2DIsValid(c)) continue;
        Platform::Ref<Place> place(dynamic_cast<Place*>(coordinate->objectForKey(placeKey).get()));
        if (!place || place->isDeleted()) continue;
        // Keyed by place, so if two coordinates name the same place, the one fetched later
        // replaces the earlier.
        located.insert(place->objectID(), {place, c});
    }
    if (located.isEmpty()) return snapshot;

    const QList<Platform::ManagedObjectRef> events = context->executeFetchRequest(
        Platform::FetchRequest(QStringLiteral("Event"), Platform::Predicate::predicateWithFormat(QStringLiteral("assignedPlace != NULL"))));
    snapshot.records.reserve(events.size());
    QHash<qint64, QList<int>> eventsOfFamily;
    // Trees repeat date texts (years above all): each is read once.
    struct Read {
        qint64 year = -1;
        qint64 dateKey = std::numeric_limits<qint64>::max();
    };
    QHash<QString, Read> dates;
    // Group and natural order per kind and type, looked up once.
    QHash<qint64, std::pair<int, int>> typeInfos;
    const QString assignedPlaceKey = QStringLiteral("assignedPlace");
    const QString dateKey = QStringLiteral("date");

    for (const Platform::ManagedObjectRef& object : events) {
        auto* event = dynamic_cast<Event*>(object.get());
        if (!event || event->isDeleted()) continue;
        const Platform::ManagedObjectRef placeObject = event->objectForKey(assignedPlaceKey);
        if (!placeObject) continue;
        // Only the place's ID is needed for the lookup; the position and the place come from the
        // entry collected above.
        const auto it = located.constFind(placeObject->objectID());
        if (it == located.constEnd()) continue;
        Record record;
        record.event = event;
        record.place = it->place;
        record.coordinate = it->coordinate;
        const QString text = event->valueForKey(dateKey).toString();
        // A blank date keeps the record's defaults, year -1 and the largest date key: it comes
        // first in the year order but last under recordPrecedes.
        if (!text.trimmed().isEmpty()) {
            auto read = dates.constFind(text);
            if (read == dates.constEnd()) {
                Read value;
                const QDateTime date = DateParser::dateFromString(text);
                if (date.isValid()) {
                    const int year = Event::yearOfDate(date);
                    // A parsed date with a year of 0 or below counts as having no year, yet still
                    // keeps its real date key on the next line.
                    value.year = year > 0 ? year : -1;
                    value.dateKey = date.toMSecsSinceEpoch();
                }
                // Stored even when the text could not be parsed, so an unreadable text that occurs
                // a hundred times is also tried once.
                read = dates.insert(text, value);
            }
            record.year = read->year;
            record.dateKey = read->dateKey;
        }
        const EventKind kind = event->eventKind();
        record.isFamilyEvent = kind == EventKind::Family;
        const qint64 type = event->type();
        // Person and family types are separate number ranges that may overlap, so family types are
        // mirrored below zero to share one hash: person type 3 stays 3, family type 3 becomes -4
        // and family type 0 becomes -1. This holds as long as type numbers are not negative.
        const qint64 typeKey = record.isFamilyEvent ? -1 - type : type;
        auto info = typeInfos.constFind(typeKey);
        if (info == typeInfos.constEnd()) {
            const EventTypeInfo* typeInfo = EventCatalogue::eventTypeInfo(kind, type);
            // A type missing from the catalogue gets natural order 0 and its kind's "other" group.
            info = typeInfos.insert(typeKey, {groupForType(kind, type), typeInfo ? typeInfo->naturalOrder : 0});
        }
        record.group = info->first;
        record.naturalOrder = info->second;
        snapshot.records.append(std::move(record));
    }

    snapshot.byYear.reserve(snapshot.records.size());
    for (int i = 0; i < snapshot.records.size(); ++i) snapshot.byYear.append(i);
    // Sorts indexes and leaves the records in place. Years 1900, -1, 1850 give the order 1, 2, 0.
    // Being stable, it keeps records of one year in fetch order; they are not sorted by day within
    // the year.
    std::stable_sort(snapshot.byYear.begin(), snapshot.byYear.end(),
                     [&](int a, int b) { return snapshot.records[a].year < snapshot.records[b].year; });

    return snapshot;
}

// Runs in two passes: the first gives each record its owner and gathers the indexes per person and
// per family, the second hands each family's indexes to its partners. A person's list therefore
// holds the own events first and the family events after them, not in date order.
void readOwners(Snapshot& snapshot, Platform::ManagedObjectContext* context)
{
    if (snapshot.ownersRead) return;
    // Set before the checks below, so a call that finds no store or no records also counts as the
    // one read; later calls on the same snapshot return at once.
    snapshot.ownersRead = true;
    if (!context || !context->hasStore() || snapshot.records.isEmpty()) return;
    const QString personKey = QStringLiteral("person");
    const QString familyKey = QStringLiteral("family");
    QHash<qint64, QList<int>> eventsOfFamily;
    for (int index = 0; index < snapshot.records.size(); ++index) {
        Record& record = snapshot.records[index];
        const Platform::ManagedObjectRef owner = record.event->objectForKey(record.isFamilyEvent ? familyKey : personKey);
        record.ownerID = owner ? owner->objectID() : 0;
        // 0 stands for no owner. Such a record stays in the snapshot but enters no person's or
        // family's list.
        if (!record.ownerID) continue;
        if (record.isFamilyEvent) {
            eventsOfFamily[record.ownerID].append(index);
        } else {
            snapshot.eventsOfPerson[record.ownerID].append(index);
            if (record.group == BirthGroup) {
                // Birth before christening before baptism; the first of each.
                const int existing = snapshot.birthOfPerson.value(record.ownerID, -1);
                // The lower type number wins, whatever the dates. On a tie the strict comparison
                // keeps the record met first, so a second birth does not replace the first.
                if (existing < 0 || record.event->type() < snapshot.records[existing].event->type())
                    snapshot.birthOfPerson.insert(record.ownerID, index);
            }
        }
    }

    // Families: their partners and children, for the migrations and for the
    // partners' life paths.
    const QList<Platform::ManagedObjectRef> families = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Family")));
    if (families.isEmpty()) return;
    // Registers the children's relations with their values in one query.
    const QList<Platform::ManagedObjectRef> childRelations = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("ChildRelation")));
    Q_UNUSED(childRelations);
    snapshot.families.reserve(families.size());
    for (const Platform::ManagedObjectRef& family : families) {
        if (family->isDeleted()) continue;
        FamilyRecords records;
        records.id = family->objectID();
        if (auto man = family->objectForKey(QStringLiteral("man"))) records.man = man->objectID();
        if (auto woman = family->objectForKey(QStringLiteral("woman"))) records.woman = woman->objectID();
        for (const Platform::ManagedObjectRef& relation : family->objectsForKey(QStringLiteral("childRelations")))
            if (auto child = relation->objectForKey(QStringLiteral("child"))) records.children.append(child->objectID());
        // Gives an empty list for a family without geolocated events; the family is still kept for
        // its partners and children.
        records.events = eventsOfFamily.value(records.id);
        // Both partners receive the same indexes, so one marriage record appears in two persons'
        // lists. A missing partner has ID 0 and is skipped, which keeps 0 from becoming a key.
        for (qint64 partner : {records.man, records.woman})
            if (partner) snapshot.eventsOfPerson[partner].append(records.events);
        snapshot.families.append(std::move(records));
    }
}

} // namespace MapsControllerDetail
