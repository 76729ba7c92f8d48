/*
 * Gathers the person and family events of a tree into flat entries and, as a separate step, puts
 * them in date order. entries() loads owners and places first, then walks the events, dropping
 * those that are deleted, private, not enabled or without a usable owner. sortByDate() works on
 * the dates stored in the entries and reads none itself, so a list gathered without dates is
 * ordered by event type and name alone.
 */
#include "OrvantaCore/Reports/TreeEventList.h"

#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QSet>

#include <algorithm>
#include <limits>
#include <tuple>
#include <vector>

namespace TreeEventList {

// Person keys come before family keys, each group in the catalogue's order.
QStringList allEventKeys()
{
    QStringList keys;
    for (EventKind kind : {EventKind::Person, EventKind::Family})
        for (const EventTypeInfo& info : EventCatalogue::eventTypes(kind)) keys.append(info.eventKey);
    return keys;
}

// No context or no enabled key gives an empty list before anything is fetched.
QList<Entry> entries(Platform::ManagedObjectContext* context, const QStringList& enabledKeys, bool withDates)
{
    QList<Entry> found;
    if (!context || enabledKeys.isEmpty()) return found;
    // The owners and places first, so that the events' references find them
    // registered instead of reading them one by one; kept while the events are read.
    QList<Platform::ManagedObjectRef> held;
    for (const char* entity : {"Person", "Family", "Place", "Coordinate"})
        held += context->executeFetchRequest(Platform::FetchRequest(QLatin1String(entity)));
    const QSet<QString> enabled(enabledKeys.begin(), enabledKeys.end());
    for (const char* entity : {"PersonEvent", "FamilyEvent"}) {
        for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QLatin1String(entity)))) {
            auto* event = dynamic_cast<Event*>(object.get());
            if (!event || event->isDeleted() || event->isPrivate()) continue;
            Entry entry;
            entry.eventKey = event->eventKey();
            // Checked before the owner is followed, so that events of unwanted types cost no
            // further work.
            if (!enabled.contains(entry.eventKey)) continue;
            if (auto* personEvent = dynamic_cast<PersonEvent*>(event)) {
                auto* person = dynamic_cast<Person*>(personEvent->person().get());
                if (!person || person->isPrivate()) continue;
                entry.persons.append(Platform::Ref<Person>(person));
            } else if (auto* familyEvent = dynamic_cast<FamilyEvent*>(event)) {
                auto* family = dynamic_cast<Family*>(familyEvent->family().get());
                if (!family || family->isPrivate()) continue;
                entry.family = Platform::Ref<Family>(family);
                // A missing partner is skipped, so persons holds none, one or two, and its first
                // entry is the woman when there is no man.
                for (const Platform::ManagedObjectRef& partner : {family->man(), family->woman()})
                    if (auto* person = dynamic_cast<Person*>(partner.get())) entry.persons.append(Platform::Ref<Person>(person));
            } else {
                continue;
            }
            entry.event = EventRef(event);
            if (withDates) entry.date = event->dateAsDate();
            entry.place = event->assignedPlace();
            found.append(std::move(entry));
        }
    }
    return found;
}

void sortByDate(QList<Entry>& list, bool descending)
{
    // Holds the sort values plus the entry's position, so the sort moves these small records and
    // computes each name once.
    struct Key {
        bool undated;
        qint64 date;
        int natural;
        QString name;
        qsizetype index;
    };
    std::vector<Key> keys;
    keys.reserve(size_t(list.size()));
    for (qsizetype i = 0; i < list.size(); ++i) {
        const Entry& e = list.at(i);
        const bool undated = !e.date.isValid();
        qint64 date = undated ? 0 : e.date.toMSecsSinceEpoch();
        // Negating the milliseconds reverses the dated part under the same ascending comparison:
        // 1950 is negative and turns positive, 2000 turns negative and comes first. Undated
        // entries stay at 0.
        if (descending) date = -date;
        keys.push_back({undated, date, e.event->naturalSortingOrder(),
                        e.persons.isEmpty() ? QString() : e.persons.first()->fullNameForSorting(), i});
    }
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        // Tested before the date, which keeps undated entries last in both directions. The type
        // and name tie-breaks below are not reversed either.
        if (a.undated != b.undated) return !a.undated;
        if (a.date != b.date) return a.date < b.date;
        if (a.natural != b.natural) return a.natural < b.natural;
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    QList<Entry> sorted;
    sorted.reserve(list.size());
    // Moving out of the list is sound because each index occurs exactly once among the keys; the
    // emptied list is replaced right after.
    for (const Key& k : keys) sorted.append(std::move(list[k.index]));
    list = std::move(sorted);
}

} // namespace TreeEventList
