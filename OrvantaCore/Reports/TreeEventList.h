#pragma once

#include "OrvantaCore/Model/Event.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

class Family;
class Person;
class Place;
namespace Platform {
class ManagedObjectContext;
}

// The events of a whole tree of the chosen types, as the lists of places and
// of events show them: each with its owner (the person, or the family and
// its partners), its place and its date read once.
//
// Read in bulk: one query per entity (persons, families, places,
// coordinates, person and family events), so that following an event to its
// owner or place never asks the store again, however large the tree.
//
// Privacy, as the other reports keep it: private events, the events of a
// private person and those of a private family are left out.
namespace TreeEventList {

struct Entry {
    EventRef event;
    QString eventKey;
    QDateTime date;                         // invalid: no readable date
    QList<Platform::Ref<Person>> persons;   // the owner, or the partners (man first)
    Platform::Ref<Family> family;           // a family event's family
    Platform::Ref<Place> place;             // null: no place
};

// Every person and family event key of the catalogue (the default choice).
QStringList allEventKeys();

// The entries of the enabled event keys, in no particular order. Without
// withDates the dates are left unread (invalid): for counting, reading a
// date text is most of the cost of an event.
QList<Entry> entries(Platform::ManagedObjectContext* context, const QStringList& enabledKeys, bool withDates = true);

// Date order: dated events first by date, then by the natural order of the
// types (birth before christening), then by the first person's sorting
// name; undated ones last in the same order. descending turns the dated
// part round (the undated ones stay last).
void sortByDate(QList<Entry>& entries, bool descending = false);

} // namespace TreeEventList
