#pragma once

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Services/Maps/MapView.h"

#include <QHash>
#include <QList>

namespace Platform {
class ManagedObjectContext;
}

// The tree's geolocated events as the maps controller's data sources read
// them: read in bulk once per rebuild and shared by every selection.
namespace MapsControllerDetail {

// The kinds events are shown as.
enum Group { BirthGroup, DeathGroup, UnionGroup, ResidenceGroup, OtherPersonGroup, OtherFamilyGroup, GroupCount };

// How a selection joins its events.
enum class Lines { None, LifePaths, Migrations };

int groupForType(EventKind kind, qint64 type);

struct Record {
    EventRef event;
    Platform::Ref<Place> place;
    Platform::CLLocationCoordinate2D coordinate;
    qint64 year = -1;                                 // -1: no readable date
    qint64 dateKey = std::numeric_limits<qint64>::max(); // ms since the epoch; undated last
    int naturalOrder = 0;
    int group = OtherPersonGroup;
    qint64 ownerID = 0; // the person's or the family's (once the owners are read)
    bool isFamilyEvent = false;
};

// Earlier dates first; on one day, the natural order of the types.
inline bool recordPrecedes(const Record& a, const Record& b)
{
    if (a.dateKey != b.dateKey) return a.dateKey < b.dateKey;
    if (a.naturalOrder != b.naturalOrder) return a.naturalOrder < b.naturalOrder;
    return a.event->objectID() < b.event->objectID();
}

struct FamilyRecords {
    qint64 id = 0;
    qint64 man = 0;
    qint64 woman = 0;
    QList<qint64> children; // in the family's order
    QList<int> events;      // geolocated family events (record indexes)
};

struct Snapshot {
    QList<Record> records;
    // The records' indexes by year (undated ones first), so that selections
    // come out in order without sorting.
    QList<int> byYear;
    // Each person's geolocated events: their own and those of their families.
    QHash<qint64, QList<int>> eventsOfPerson;
    // The record of a person's birth place: the first birth, else
    // christening, else baptism with a geolocated place.
    QHash<qint64, int> birthOfPerson;
    QList<FamilyRecords> families;
    bool ownersRead = false;
};

// Two fetches (the coordinates with their places' identities, the events)
// and two more for the families and their children; nothing per event.
Snapshot readSnapshot(Platform::ManagedObjectContext* context);
// Who each event belongs to, the persons' events and birth places and the
// families: what life paths and migrations need, read when one of them is
// first shown.
void readOwners(Snapshot& snapshot, Platform::ManagedObjectContext* context);

} // namespace MapsControllerDetail
