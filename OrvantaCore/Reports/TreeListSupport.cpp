/*
 * Shared helpers for lists that cover a whole tree: locale-aware sort keys, grouping by initial
 * and decade, checks for a tree and for hidden details, and three bulk readers. The readers each
 * make a single pass over an entity's columns and return a hash from a person's or family's id to
 * the facts collected. Something with no matching row has no entry, so callers have to expect
 * missing keys.
 */
#include "OrvantaCore/Reports/TreeListSupport.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Reports/BaseReportGenerator.h"
#include "Platform/Store/DistinctValues.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QLocale>

#include <limits>

namespace TreeListSupportDetail {

// The rank of an event type among those that give a place (lower wins), and
// which place it gives; -1 for other types.
struct Rank {
    int begin = -1;
    int end = -1;
};

// A key that is not listed gives the default Rank, -1 on both sides, which takes part in neither
// place.
Rank rankOf(const QString& key)
{
    static const QHash<QString, Rank> ranks{
        {QStringLiteral("_PersonEvent_Birth"), {0, -1}},  {QStringLiteral("_PersonEvent_Christening"), {1, -1}},
        {QStringLiteral("_PersonEvent_Baptism"), {2, -1}}, {QStringLiteral("_PersonEvent_Death"), {-1, 0}},
        {QStringLiteral("_PersonEvent_Burial"), {-1, 1}}, {QStringLiteral("_PersonEvent_Cremation"), {-1, 2}},
    };
    return ranks.value(key);
}

} // namespace TreeListSupportDetail

namespace TreeListSupport {

// An empty identifier falls back to English. Case is ignored and digits compare as numbers, so
// "Plot 2" sorts before "Plot 10".
SortKeys::SortKeys(const QString& localizationIdentifier)
    : collator_(std::make_unique<QCollator>(QLocale(localizationIdentifier.isEmpty() ? QStringLiteral("en") : localizationIdentifier)))
{
    collator_->setCaseSensitivity(Qt::CaseInsensitive);
    collator_->setNumericMode(true);
}

SortKeys::~SortKeys() = default;

// Keys can be compared only with keys from a collator of the same settings, so one SortKeys object
// should serve a whole list. Making a key once per text is cheaper than collating the texts in
// each comparison.
QCollatorSortKey SortKeys::key(const QString& text) const
{
    return collator_->sortKey(text);
}

// Decomposition splits an accented letter into its base and a mark, so "Élan" is filed under E.
// Characters before the first letter are skipped: "(ábel" gives A. A text without letters gives an
// empty string.
QString initialOf(const QString& text)
{
    for (const QChar c : text.normalized(QString::NormalizationForm_D)) {
        if (c.isLetter()) return QString(c.toUpper());
    }
    return QString();
}

// An invalid date becomes the largest value and so comes last in an ascending sort.
qint64 orderOfDate(const QDateTime& date)
{
    return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
}

QString decadeOf(const QDateTime& date)
{
    if (!date.isValid()) return QString();
    const int year = Event::yearOfDate(date);
    // Rounds down to a multiple of ten for negative years too, where the remainder in C++ is
    // negative or zero. 1987 gives 1980; -5 has remainder -5, so 5 is subtracted and the decade
    // runs from -10 to -1; -10 stays -10 thanks to the outer remainder.
    const int start = year >= 0 ? year - year % 10 : year - (10 + year % 10) % 10;
    return QString::number(start) + QChar(0x2013) + QString::number(start + 9);
}

// The error pointer may be null. The key is used both for the localized message and, unchanged, in
// the error's details.
bool hasTree(const BaseReportGenerator& generator, const QString& errorKey, Platform::Error* error)
{
    if (generator.managedObjectContext()) return true;
    if (error)
        *error = Platform::Error(ReportGeneratorErrorDomain, ReportGeneratorNothingToShowError, generator.localizedString(errorKey),
                                 QString(), {{GenerateErrorKey, errorKey}});
    return false;
}

// A missing person counts as hidden, as does one who is private or living, so callers can pass a
// null pointer.
bool detailsHidden(const Person* person)
{
    return !person || person->isPrivate() || PersonDates::isLiving(person);
}

// The lists read events as columns, not as objects: a whole tree has
// hundreds of thousands of events, and an object for each only to read
// four of its values cost more than the rest of the list.

QHash<qint64, LifePlaces> personPlaces(Platform::ManagedObjectContext* context)
{
    using namespace TreeListSupportDetail;
    struct Found {
        LifePlaces places;
        // Worse than any real rank, which runs from 0 to 2, so the first place found is accepted.
        int beginRank = 99;
        int endRank = 99;
    };
    QHash<qint64, Found> found;
    if (!context) return {};
    // The rows carry the event type as a number, so the ranks are keyed by that number here, once,
    // instead of looking up a text key for each row. The six keys must be the ones rankOf() knows.
    QHash<qint64, Rank> ranks;
    for (const QString& key : {QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
                               QStringLiteral("_PersonEvent_Baptism"), QStringLiteral("_PersonEvent_Death"),
                               QStringLiteral("_PersonEvent_Burial"), QStringLiteral("_PersonEvent_Cremation")})
        ranks.insert(EventCatalogue::eventTypeForKey(EventKind::Person, key), rankOf(key));
    // Read once before the pass, so that all rows are formatted alike.
    const bool complete = Place::showsCompleteLocationString();
    // The values arrive from row[1] on in the order of the columns listed: person, type,
    // isPrivate, date, then the four parts of the place. Changing that list means changing the
    // indexes below.
    Platform::readColumns(*context,
                          {QStringLiteral("PersonEvent"),
                           {QStringLiteral("person"), QStringLiteral("type"), QStringLiteral("isPrivate"), QStringLiteral("date"),
                            QStringLiteral("place"), QStringLiteral("county"), QStringLiteral("state"), QStringLiteral("country")},
                           {},
                           0},
                          [&](const QVariantList& row) {
                              // Events without a person and private ones contribute nothing, not
                              // even the birth and death flags.
                              if (row[1].isNull() || row[3].toLongLong() != 0) return;
                              const auto rank = ranks.constFind(row[2].toLongLong());
                              if (rank == ranks.constEnd()) return;
                              Found& f = found[row[1].toLongLong()];
                              // Rank 0 is the birth or the death itself, so a christening or
                              // burial does not set the flags. This stands before the test for an
                              // empty place because an event with a date but no place still
                              // counts.
                              if (!row[4].toString().trimmed().isEmpty()) {
                                  if (rank->begin == 0) f.places.birthEvent = true;
                                  if (rank->end == 0) f.places.deathEvent = true;
                              }
                              const QString place = Place::locationStringForComponents(
                                                        row[5].toString().trimmed(), row[6].toString().trimmed(),
                                                        row[7].toString().trimmed(), row[8].toString().trimmed(), complete)
                                                        .trimmed();
                              // Leaving before the ranks are touched lets a lesser event fill the
                              // gap: a birth without a place does not keep the christening's place
                              // out.
                              if (place.isEmpty()) return;
                              // Lower rank wins whatever the order of the rows. If a burial (1) is
                              // read first, a later death (0) replaces its place and a cremation
                              // (2) does not; between two of the same type the first read stays.
                              if (rank->begin >= 0 && rank->begin < f.beginRank) {
                                  f.beginRank = rank->begin;
                                  f.places.birth = place;
                              }
                              if (rank->end >= 0 && rank->end < f.endRank) {
                                  f.endRank = rank->end;
                                  f.places.death = place;
                              }
                          });
    // Drops the working ranks. A person whose events gave no place still has an entry, with empty
    // places.
    QHash<qint64, LifePlaces> places;
    places.reserve(found.size());
    for (auto it = found.constBegin(); it != found.constEnd(); ++it) places.insert(it.key(), it.value().places);
    return places;
}

QHash<qint64, MarriageFacts> familyFacts(Platform::ManagedObjectContext* context)
{
    QHash<qint64, MarriageFacts> facts;
    if (!context) return facts;
    const qint64 marriage = EventCatalogue::eventTypeForKey(EventKind::Family, QStringLiteral("_FamilyEvent_Marriage"));
    const qint64 divorce = EventCatalogue::eventTypeForKey(EventKind::Family, QStringLiteral("_FamilyEvent_Divorce"));
    const bool complete = Place::showsCompleteLocationString();
    Platform::readColumns(*context,
                          {QStringLiteral("FamilyEvent"),
                           {QStringLiteral("family"), QStringLiteral("type"), QStringLiteral("isPrivate"), QStringLiteral("date"),
                            QStringLiteral("place"), QStringLiteral("county"), QStringLiteral("state"), QStringLiteral("country")},
                           {},
                           0},
                          [&](const QVariantList& row) {
                              if (row[1].isNull() || row[3].toLongLong() != 0) return;
                              const qint64 type = row[2].toLongLong();
                              if (type != marriage && type != divorce) return;
                              // Created only after the type test, so a family with neither a
                              // marriage nor a divorce that may be shown has no entry.
                              MarriageFacts& f = facts[row[1].toLongLong()];
                              // A lambda, so the place text is put together only for rows that use
                              // it.
                              const auto place = [&] {
                                  return Place::locationStringForComponents(row[5].toString().trimmed(), row[6].toString().trimmed(),
                                                                            row[7].toString().trimmed(), row[8].toString().trimmed(),
                                                                            complete)
                                      .trimmed();
                              };
                              if (type == marriage) {
                                  // The first marriage with a place wins; earlier ones without a
                                  // place leave the field open for the next.
                                  if (f.marriagePlace.isEmpty()) f.marriagePlace = place();
                              } else if (!f.divorced) {
                                  // The first divorce the family records, dated or not.
                                  f.divorced = true;
                                  // Date and place come from the same event. The flag set above
                                  // shuts out later divorces, even if this one left its date or
                                  // place empty.
                                  f.divorceDate = row[4].toString().trimmed();
                                  f.divorcePlace = place();
                              }
                          });
    return facts;
}

// Counts relations per family, so a child related to two families counts in both. Relations
// lacking either end are ignored, and a family without children has no entry, which value() reads
// as 0.
QHash<qint64, int> childCounts(Platform::ManagedObjectContext* context)
{
    QHash<qint64, int> counts;
    if (!context) return counts;
    Platform::readColumns(*context, {QStringLiteral("ChildRelation"), {QStringLiteral("child"), QStringLiteral("family")}, {}, 0},
                          [&](const QVariantList& row) {
                              if (!row[1].isNull() && !row[2].isNull()) ++counts[row[2].toLongLong()];
                          });
    return counts;
}

} // namespace TreeListSupport
