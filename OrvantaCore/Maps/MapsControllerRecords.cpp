#include "OrvantaCore/Maps/MapsControllerRecords.h"

#include "OrvantaCore/Model/EventCatalogue.h"
#include "Platform/Store/ManagedObjectContext.h"

namespace MapsControllerDetail {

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
    const int fallback = kind == EventKind::Family ? OtherFamilyGroup : OtherPersonGroup;
    return info ? groups.value(info->eventKey, fallback) : fallback;
}

Snapshot readSnapshot(Platform::ManagedObjectContext* context)
{
    Snapshot snapshot;
    if (!context || !context->hasStore()) return snapshot;

    const QList<Platform::ManagedObjectRef> places = context->executeFetchRequest(
        Platform::FetchRequest(QStringLiteral("Place"), Platform::Predicate::predicateWithFormat(QStringLiteral("coordinate != NULL"))));
    if (places.isEmpty()) return snapshot;
    // Registers every coordinate with its values in one query.
    const QList<Platform::ManagedObjectRef> coordinates = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Coordinate")));
    struct Located {
        Platform::Ref<Place> place;
        Platform::CLLocationCoordinate2D coordinate;
    };
    QHash<qint64, Located> located;
    located.reserve(places.size());
    for (const Platform::ManagedObjectRef& object : places) {
        auto* place = dynamic_cast<Place*>(object.get());
        if (!place || place->isDeleted()) continue;
        const Platform::Ref<Coordinate> coordinate = place->coordinate();
        if (!coordinate || coordinate->isEmpty()) continue;
        const Platform::CLLocationCoordinate2D c{coordinate->latitude(), coordinate->longitude()};
        if (!Platform::CLLocationCoordinate2DIsValid(c)) continue;
        located.insert(place->objectID(), {Platform::Ref<Place>(place), c});
    }
    if (located.isEmpty()) return snapshot;

    const QList<Platform::ManagedObjectRef> events = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Event")));
    snapshot.records.reserve(events.size());
    QHash<qint64, int> familyEventsStart;
    QHash<qint64, QList<int>> eventsOfFamily;
    for (const Platform::ManagedObjectRef& object : events) {
        auto* event = dynamic_cast<Event*>(object.get());
        if (!event || event->isDeleted()) continue;
        const Platform::ManagedObjectRef placeObject = event->objectForKey(QStringLiteral("assignedPlace"));
        if (!placeObject) continue;
        const auto it = located.constFind(placeObject->objectID());
        if (it == located.constEnd()) continue;
        Record record;
        record.event = event;
        record.place = it->place;
        record.coordinate = it->coordinate;
        const QDateTime date = event->dateAsDate();
        if (date.isValid()) {
            const int year = Event::yearOfDate(date);
            record.year = year > 0 ? year : -1;
            record.dateKey = date.toMSecsSinceEpoch();
        }
        record.isFamilyEvent = event->eventKind() == EventKind::Family;
        const qint64 type = event->type();
        record.group = groupForType(event->eventKind(), type);
        if (const EventTypeInfo* info = EventCatalogue::eventTypeInfo(event->eventKind(), type)) record.naturalOrder = info->naturalOrder;
        const Platform::ManagedObjectRef owner = event->objectForKey(record.isFamilyEvent ? QStringLiteral("family") : QStringLiteral("person"));
        record.ownerID = owner ? owner->objectID() : 0;
        const int index = int(snapshot.records.size());
        snapshot.records.append(std::move(record));
        const Record& stored = snapshot.records.constLast();
        if (!stored.ownerID) continue;
        if (stored.isFamilyEvent) {
            eventsOfFamily[stored.ownerID].append(index);
        } else {
            snapshot.eventsOfPerson[stored.ownerID].append(index);
            if (stored.group == BirthGroup) {
                // Birth before christening before baptism; the first of each.
                const int existing = snapshot.birthOfPerson.value(stored.ownerID, -1);
                if (existing < 0 || event->type() < snapshot.records[existing].event->type())
                    snapshot.birthOfPerson.insert(stored.ownerID, index);
            }
        }
    }

    // Families: their partners and children, for the migrations and for the
    // partners' life paths.
    const QList<Platform::ManagedObjectRef> families = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Family")));
    if (families.isEmpty()) return snapshot;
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
        records.events = eventsOfFamily.value(records.id);
        for (qint64 partner : {records.man, records.woman})
            if (partner) snapshot.eventsOfPerson[partner].append(records.events);
        snapshot.families.append(std::move(records));
    }
    return snapshot;
}

} // namespace MapsControllerDetail
