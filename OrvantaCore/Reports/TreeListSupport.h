#pragma once

#include "OrvantaCore/Reports/ReportBuilder.h"

#include <QByteArray>
#include <QCollator>
#include <QDateTime>
#include <QHash>
#include <QString>

#include <memory>

class BaseReportGenerator;
class Person;
namespace Platform {
class Error;
class ManagedObjectContext;
}

// What the reports listing the whole tree share: names compared in the
// report's language, the heading a row is grouped under, and the places of
// births, deaths and marriages read in one query for the whole tree (the
// lists name every person, so one query a person would make them crawl).
namespace TreeListSupport {

// Sort keys of texts in the report's language ("Ärger" beside "Arndt" in
// German), each made once, so a sort of the whole tree compares keys
// rather than collating texts again at every comparison.
class SortKeys {
public:
    explicit SortKeys(const QString& localizationIdentifier);
    ~SortKeys();
    QCollatorSortKey key(const QString& text) const;

private:
    std::unique_ptr<QCollator> collator_;
};

// The letter a text is listed under: its first letter without accents, as a
// capital ("Österreicher" under "O"); empty for a text without letters.
QString initialOf(const QString& text);

// A date as milliseconds for ordering; the largest number for none, so
// undated rows come last.
qint64 orderOfDate(const QDateTime& date);

// "1850–1859": the decade of a date, a heading of a list in date order;
// empty for an invalid date.
QString decadeOf(const QDateTime& date);

// Whether the generator has a tree to report on; false with an error of
// the text key otherwise (what canGenerate answers for a whole-tree report).
bool hasTree(const BaseReportGenerator& generator, const QString& errorKey, Platform::Error* error);

// A person marked private, or living, is named only.
bool detailsHidden(const Person* person);

// The place texts of the events that begin and end each life and of each
// marriage and divorce, by the owner's object ID: the place of the first such event of the
// preferred type with a place (birth before christening and baptism, death
// before burial and cremation). Private events are left out.
// birthEvent and deathEvent: whether a birth (death) event gives the date,
// so that a date from a christening or burial can be marked as such.
struct LifePlaces {
    QString birth;
    QString death;
    bool birthEvent = false;
    bool deathEvent = false;
};
QHash<qint64, LifePlaces> personPlaces(Platform::ManagedObjectContext* context);

struct MarriageFacts {
    QString marriagePlace;
    bool divorced = false;
    QString divorceDate;
    QString divorcePlace;
};
QHash<qint64, MarriageFacts> familyFacts(Platform::ManagedObjectContext* context);

// The number of children of each family, by its object ID, counted in one
// query.
QHash<qint64, int> childCounts(Platform::ManagedObjectContext* context);

} // namespace TreeListSupport
