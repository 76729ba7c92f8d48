/*
 * Checks a family tree for dates and roles that do not fit together and lists what it finds.
 * PlausibilityTree::read loads persons, families and events into flat vectors that refer to one
 * another by index, with -1 for none. A date text becomes a PlausibleDate, a span in Julian days
 * from the earliest to the latest day it can mean. The analysers read that tree and append to one
 * list of findings; the age checks measure between the span ends that favour the data, so a vague
 * date is not held against a person. A finding carries indices, a reason key and pieces of text,
 * not finished wording.
 */
#include "OrvantaCore/Reports/PlausibilityAnalyzer.h"

#include "OrvantaCore/Charts/DateTextShape.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Reports/BaseReportGenerator.h"
#include "Platform/Store/DistinctValues.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ManagedObjectModel.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <tuple>

namespace PlausibilityAnalyzerDetail {

using Finding = PlausibilityFinding;
using Piece = PlausibilityFinding::Piece;
using Tree = PlausibilityTree;

// --- dates

QDate dayOf(qint64 julianDay)
{
    return QDate::fromJulianDay(julianDay);
}

// The forms a GEDCOM file writes ("12 MAR 1850", "MAR 1850", "1850") read
// without the date parser: a large tree has tens of thousands of distinct
// dates. Every pattern that reads these texts at all reads them as this
// does, so the result is the parser's. False for anything else.
bool readPlainDate(const QString& text, QDate* first, QDate* last)
{
    // Runs of spaces count as one, as empty parts are skipped. More than three words cannot be a
    // plain date and are left to the parser.
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.isEmpty() || parts.size() > 3) return false;
    // Accepts ASCII digits only and checks the length first, so toInt can neither fail nor
    // overflow. A sign or a letter makes the part unreadable here.
    const auto digits = [](const QString& part, int minimum, int maximum, int* value) {
        if (part.size() < minimum || part.size() > maximum) return false;
        for (const QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
        *value = part.toInt();
        return true;
    };
    int year = 0, month = 0, day = 0;
    // The year needs exactly four digits, so "850" goes to the parser. "0000" is refused, because
    // the calendar has no year zero.
    if (!digits(parts.last(), 4, 4, &year) || year < 1) return false;
    if (parts.size() == 1) {
        *first = QDate(year, 1, 1);
        *last = QDate(year, 12, 31);
        return true;
    }
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};
    // The month stands just before the year: index 0 in "MAR 1850", index 1 in "12 MAR 1850". Case
    // does not matter, but the word must be one of the three-letter forms, so "March" goes to the
    // parser.
    const QString name = parts.at(parts.size() - 2).toLower();
    for (int m = 0; m < 12 && !month; ++m)
        if (name == QLatin1String(months[m])) month = m + 1;
    if (!month) return false;
    // Going one month on and one day back finds the month's length, leap years included: "FEB
    // 1852" runs from 1 to 29 February.
    if (parts.size() == 2) {
        *first = QDate(year, month, 1);
        *last = first->addMonths(1).addDays(-1);
        return true;
    }
    // An impossible day such as "30 FEB 1850" is refused here and not rounded to a real one.
    if (!digits(parts.first(), 1, 2, &day) || !QDate::isValid(year, month, day)) return false;
    *first = *last = QDate(year, month, day);
    return true;
}

// One date, perhaps with a qualifier in front.
PlausibleDate qualifiedDate(const QString& text)
{
    // The qualifier needs white space after it, with an optional full stop before that: "abt.
    // 1850" matches, "abt1850" does not. That requirement also makes "cal 1850" match as "cal",
    // although "ca" comes earlier in the list.
    static const QRegularExpression qualifier(
        QStringLiteral(R"(^(abt|about|ca|circa|est|estimated|cal|calculated|bef|before|aft|after)\.?\s+(.+)$)"),
        QRegularExpression::CaseInsensitiveOption);
    QString rest = text.trimmed();
    QString word;
    if (const QRegularExpressionMatch m = qualifier.match(rest); m.hasMatch()) {
        word = m.captured(1).toLower();
        rest = m.captured(2);
    }
    PlausibleDate date;
    QDate first, last;
    // The quick reader goes first, and the parser sees only what it refuses. On refusal first and
    // last are not used until they are set below.
    if (!readPlainDate(rest, &first, &last)) {
        QString pattern;
        const QDateTime read = DateParser::dateFromString(rest, false, &pattern);
        // Unreadable text returns the fresh date, whose valid flag is not set. Callers test that
        // flag before they use the ends.
        if (!read.isValid() || pattern.isNull()) return date;
        const QDate day = read.toTimeZone(QTimeZone::utc()).date();
        first = last = day;
        // The parser returns a single moment even for a bare year or month, so its pattern tells
        // how much was really given. A result read with a year pattern is widened to 1 January to
        // 31 December of that year.
        switch (DateParser::granularityOfPattern(pattern)) {
        case DateParser::Granularity::Day:
            break;
        case DateParser::Granularity::Month:
            first = QDate(day.year(), day.month(), 1);
            last = first.addMonths(1).addDays(-1);
            break;
        case DateParser::Granularity::Year:
            first = QDate(day.year(), 1, 1);
            last = QDate(day.year(), 12, 31);
            break;
        }
    }
    date.valid = true;
    date.earliest = first.toJulianDay();
    date.latest = last.toJulianDay();
    // Only the early end opens; the late end stays at the last day of the named date. "BEF 1850"
    // thus still allows 31 December 1850, which errs on the side of the data. The prefix test
    // covers both "bef" and "before".
    if (word.startsWith(QLatin1String("bef"))) {
        date.earliest = PlausibleDate::kOpenPast;
    } else if (word.startsWith(QLatin1String("aft"))) {
        // The mirror case: "AFT 1850" keeps 1 January 1850 as its earliest day.
        date.latest = PlausibleDate::kOpenFuture;
    } else if (!word.isEmpty()) {
        // The remaining words all mean an approximate date, so both ends move outwards by the same
        // margin. "ABT 1850" starts that many years before 1 January 1850 and ends that many after
        // 31 December 1850.
        date.earliest = first.addYears(-PlausibleDate::aboutMarginYears).toJulianDay();
        date.latest = last.addYears(PlausibleDate::aboutMarginYears).toJulianDay();
    }
    return date;
}

// Reads each distinct date text once: a tree repeats its years many times.
class DateCache {
public:
    // Unreadable texts are stored too, as invalid dates, so they are not parsed again either. The
    // key is the exact text: "MAR 1850" and "Mar 1850" are two entries.
    PlausibleDate of(const QString& text)
    {
        const auto found = known_.constFind(text);
        if (found != known_.constEnd()) return found.value();
        const PlausibleDate date = PlausibleDate::of(text);
        known_.insert(text, date);
        return date;
    }

private:
    QHash<QString, PlausibleDate> known_;
};

// --- reading the tree

qint64 personType(const char* key)
{
    return EventCatalogue::eventTypeForKey(EventKind::Person, QLatin1String(key));
}

// Turns a stored index into a pointer, and -1 into null, which dated accepts. The pointer leads
// into person.events and holds as long as that vector does not change.
const Tree::Event* lifeEvent(const Tree::Person& person, int index)
{
    return index >= 0 ? &person.events[size_t(index)] : nullptr;
}

// The guard before any use of a span: false for a missing event as well as for one whose date
// could not be read.
bool dated(const Tree::Event* event)
{
    return event && event->span.valid;
}

// Both ends known (no BEF, AFT, FROM or TO).
bool closed(const PlausibleDate& date)
{
    return date.valid && !date.isOpenPast() && !date.isOpenFuture();
}

// Carries the date as it was entered, not the span worked out from it.
Piece date(const QString& text)
{
    return Piece{Piece::Kind::Date, text};
}

Piece number(qint64 value)
{
    return Piece{Piece::Kind::Number, QString::number(value)};
}

// Has no text of its own; the person meant is the otherPerson index of the same finding.
Piece other()
{
    return Piece{Piece::Kind::OtherPerson, QString()};
}

// Takes a key, not wording, so the finding does not depend on a language.
Piece text(const QString& key)
{
    return Piece{Piece::Kind::Text, key};
}

// person is the index of the one the finding is filed under and otherPerson may be -1. The reason
// given here is only the end of the key: "DeathBeforeBirth" becomes
// "PlausibilityReport_Reason_DeathBeforeBirth".
void add(QList<Finding>& findings, int person, int otherPerson, const char* reason, const QList<Piece>& pieces)
{
    findings.append(Finding{person, otherPerson, QStringLiteral("PlausibilityReport_Reason_") + QLatin1String(reason), pieces});
}

} // namespace PlausibilityAnalyzerDetail

// --- PlausibleDate

PlausibleDate PlausibleDate::of(const QString& dateText)
{
    using namespace PlausibilityAnalyzerDetail;
    // The shape of the text is settled first, then each single date in it is read by
    // qualifiedDate. In all cases an unreadable part makes the whole date invalid, so no half-read
    // range gets through.
    const DateTextShape shape = DateTextShape::of(dateText);
    PlausibleDate result;
    switch (shape.kind) {
    case DateTextShape::Kind::Empty:
        return result;
    case DateTextShape::Kind::Single:
        return qualifiedDate(shape.first);
    case DateTextShape::Kind::Between:
    case DateTextShape::Kind::FromTo: {
        const PlausibleDate first = qualifiedDate(shape.first);
        const PlausibleDate second = qualifiedDate(shape.second);
        // One readable end is not enough, since the span would then claim more than the text says.
        if (!first.valid || !second.valid) return result;
        result.valid = true;
        // Ends typed the wrong way round still span the days between them.
        result.earliest = std::min(first.earliest, second.earliest);
        // "BET 1850 AND 1852" runs from 1 January 1850 to 31 December 1852, as the later end
        // brings its own last day with it.
        result.latest = std::max(first.latest, second.latest);
        return result;
    }
    case DateTextShape::Kind::From: {
        const PlausibleDate first = qualifiedDate(shape.first);
        if (!first.valid) return result;
        result.valid = true;
        // Only the early end is set; latest keeps the value a new PlausibleDate starts with.
        result.earliest = first.earliest;
        return result;
    }
    case DateTextShape::Kind::To: {
        // The one date of this shape is in shape.first, although it is the end of the period.
        const PlausibleDate second = qualifiedDate(shape.first);
        if (!second.valid) return result;
        result.valid = true;
        result.latest = second.latest;
        return result;
    }
    }
    return result;
}

qint64 PlausibleDate::addYears(qint64 day, int years)
{
    // An open end stands for no real day. It is passed through unchanged, as shifting it would
    // turn it into an ordinary number that the open-end tests no longer recognise.
    if (day <= kOpenPast || day >= kOpenFuture) return day;
    // QDate moves to the last valid day where needed: 29 February 1852 plus one year is 28
    // February 1853.
    return PlausibilityAnalyzerDetail::dayOf(day).addYears(years).toJulianDay();
}

qint64 PlausibleDate::addMonths(qint64 day, int months)
{
    if (day <= kOpenPast || day >= kOpenFuture) return day;
    return PlausibilityAnalyzerDetail::dayOf(day).addMonths(months).toJulianDay();
}

// The age in completed years, negative when to lies before from. Both arguments must be real days,
// so callers rule out open ends first.
int PlausibleDate::wholeYears(qint64 from, qint64 to)
{
    const QDate a = PlausibilityAnalyzerDetail::dayOf(from);
    const QDate b = PlausibilityAnalyzerDetail::dayOf(to);
    // Swapping the arguments and negating the result keeps the birthday rule below to one
    // direction.
    if (to < from) return -wholeYears(to, from);
    // For 12 March 1850 to 11 March 1900 this gives 50, and the birthday not yet reached takes it
    // down to 49. From year -1 to year 1 it gives 2, which the next step corrects to 1.
    int years = b.year() - a.year();
    // The calendar has no year zero.
    if (a.year() < 0 && b.year() > 0) --years;
    if (b.month() < a.month() || (b.month() == a.month() && b.day() < a.day())) --years;
    return years;
}

// --- PlausibilityTree

qint64 PlausibilityTree::birthType() { return PlausibilityAnalyzerDetail::personType("_PersonEvent_Birth"); }
qint64 PlausibilityTree::christeningType() { return PlausibilityAnalyzerDetail::personType("_PersonEvent_Christening"); }
qint64 PlausibilityTree::baptismType() { return PlausibilityAnalyzerDetail::personType("_PersonEvent_Baptism"); }
qint64 PlausibilityTree::deathType() { return PlausibilityAnalyzerDetail::personType("_PersonEvent_Death"); }
qint64 PlausibilityTree::burialType() { return PlausibilityAnalyzerDetail::personType("_PersonEvent_Burial"); }

// Reads in a fixed order: persons, then families, then the children, events and marriages that
// point to them, since each step looks up the indices of the earlier ones. Returns false at the
// first failed read, and the tree then keeps what had been loaded up to that point.
bool PlausibilityTree::read(Platform::ManagedObjectContext& context, PlausibilityTree* tree, Platform::Error* error)
{
    using namespace PlausibilityAnalyzerDetail;
    // These maps lead from a stored ID to a position in the tree's vectors. They are needed while
    // reading; afterwards the tree works with positions alone.
    QHash<qint64, int> personIndex;
    QHash<qint64, int> familyIndex;
    QHash<qint64, bool> privateFamily;
    DateCache dates;
    // A null reference and an ID that was not loaded both give -1, so the callers need one test
    // for both.
    const auto index = [](const QHash<qint64, int>& map, const QVariant& id) {
        return id.isNull() ? -1 : map.value(id.toLongLong(), -1);
    };
    if (!Platform::readColumns(context,
                  {QStringLiteral("Person"),
                   {QStringLiteral("isFemale"), QStringLiteral("isPrivate"), QStringLiteral("cached_hasDeathEvent"),
                    QStringLiteral("cached_birthDateAsDate"), QStringLiteral("cached_fullNameForSorting"),
                    QStringLiteral("cached_fullName")},
                   {},
                   0},
                  [&](const QVariantList& row) {
                      Person person;
                      // The first value of a row is the object's ID; the requested columns follow
                      // from index 1 in the order they were named. Adding a column in the middle
                      // shifts all the indices after it.
                      person.id = row[0].toLongLong();
                      person.female = row[1].toLongLong() != 0;
                      person.isPrivate = row[2].toLongLong() != 0;
                      person.hasDeathEvent = row[3].toLongLong() != 0;
                      // The stored value is in milliseconds and is read in UTC, so the day does
                      // not depend on the machine's time zone.
                      if (!row[4].isNull())
                          person.cachedBirthDay =
                              QDateTime::fromMSecsSinceEpoch(row[4].toLongLong(), QTimeZone::utc()).date().toJulianDay();
                      person.sortingName = row[5].toString();
                      person.name = row[6].toString().simplified();
                      // Taken before the push_back, when the size is still the index the person is
                      // about to get.
                      personIndex.insert(person.id, int(tree->persons.size()));
                      tree->persons.push_back(std::move(person));
                  },
                  error))
        return false;
    if (!Platform::readColumns(context,
                  {QStringLiteral("Family"), {QStringLiteral("man"), QStringLiteral("woman"), QStringLiteral("isPrivate")}, {}, 0},
                  [&](const QVariantList& row) {
                      Family family;
                      family.id = row[0].toLongLong();
                      // A private family never enters familyIndex. Its children and its marriage
                      // therefore find no index later and are left out as well.
                      if (row[3].toLongLong() != 0) {
                          privateFamily.insert(family.id, true);
                          return;
                      }
                      // Either partner may be missing and is then -1, so the analysers test both
                      // before use.
                      family.man = index(personIndex, row[1]);
                      family.woman = index(personIndex, row[2]);
                      familyIndex.insert(family.id, int(tree->families.size()));
                      tree->families.push_back(family);
                  },
                  error))
        return false;
    // Only born children: an adopted, step or foster child may be born at
    // any time of the parents' lives.
    if (!Platform::readColumns(context,
                  {QStringLiteral("ChildRelation"), {QStringLiteral("child"), QStringLiteral("family")}, QStringLiteral("type"), 0},
                  [&](const QVariantList& row) {
                      const int child = index(personIndex, row[1]);
                      const int family = index(familyIndex, row[2]);
                      // A relation counts only if both ends were loaded. The child is added to the
                      // family, with no link back from the person.
                      if (child >= 0 && family >= 0) tree->families[size_t(family)].children.push_back(child);
                  },
                  error))
        return false;
    if (!Platform::readColumns(context,
                  {QStringLiteral("PersonEvent"),
                   {QStringLiteral("person"), QStringLiteral("type"), QStringLiteral("date"), QStringLiteral("isPrivate")},
                   {},
                   0},
                  [&](const QVariantList& row) {
                      const int owner = index(personIndex, row[1]);
                      // Drops events without a loaded owner and private events, so a private date
                      // cannot show up in a finding.
                      if (owner < 0 || row[4].toLongLong() != 0) return;
                      const QString text = row[3].toString().trimmed();
                      if (text.isEmpty()) return;
                      Person& person = tree->persons[size_t(owner)];
                      // An event is kept even if its date cannot be read, its span then being
                      // invalid. Type and text stay available, and the span has to be tested
                      // before use.
                      person.events.push_back(Event{row[2].toLongLong(), text, dates.of(text)});
                  },
                  error))
        return false;
    if (!Platform::readColumns(context,
                  {QStringLiteral("FamilyEvent"), {QStringLiteral("family"), QStringLiteral("date"), QStringLiteral("isPrivate")},
                   QStringLiteral("type"), EventCatalogue::eventTypeForKey(EventKind::Family, QStringLiteral("_FamilyEvent_Marriage"))},
                  [&](const QVariantList& row) {
                      const int family = index(familyIndex, row[1]);
                      if (family < 0 || row[3].toLongLong() != 0) return;
                      const QString text = row[2].toString().trimmed();
                      if (text.isEmpty()) return;
                      Family& f = tree->families[size_t(family)];
                      const PlausibleDate span = dates.of(text);
                      // The first readable marriage date stands for the marriage.
                      if (f.marriage >= 0 && tree->marriages[size_t(f.marriage)].span.valid) return;
                      // An unreadable date holds the place until a better one comes. With
                      // "unknown", "1875" and "1880" in this order, the second replaces the first
                      // in the same slot and the third is ignored.
                      if (f.marriage >= 0) {
                          tree->marriages[size_t(f.marriage)] = Event{0, text, span};
                      } else {
                          f.marriage = int(tree->marriages.size());
                          tree->marriages.push_back(Event{0, text, span});
                      }
                  },
                  error))
        return false;
    // The life events: the first readable one of each type (a second birth
    // date is an alternative, not a second birth).
    const qint64 birth = birthType(), christening = christeningType(), baptism = baptismType(), death = deathType(),
                 burial = burialType();
    // Runs after all events are read, because the indices set here point into each person's
    // finished event list.
    for (Person& person : tree->persons) {
        int baptismIndex = -1;
        for (int i = 0; i < int(person.events.size()); ++i) {
            const Event& event = person.events[size_t(i)];
            // Unreadable dates are passed over, so a later readable event of the same type can
            // take the place. An index set here thus always leads to a valid span.
            if (!event.span.valid) continue;
            if (event.type == birth && person.birth < 0) person.birth = i;
            else if (event.type == christening && person.christening < 0) person.christening = i;
            else if (event.type == baptism && baptismIndex < 0) baptismIndex = i;
            else if (event.type == death && person.death < 0) person.death = i;
            else if (event.type == burial && person.burial < 0) person.burial = i;
        }
        // A baptism stands in for a christening only if no readable christening exists, whichever
        // of the two was read first. With neither, the index stays -1.
        if (person.christening < 0) person.christening = baptismIndex;
    }
    return true;
}

// --- the analysers

QString PlausibilityAnalyzer::displayName(const QString& localizationIdentifier) const
{
    // An empty identifier means the default language.
    const QString language =
        localizationIdentifier.isEmpty() ? LocalizationManager::defaultLocalizationIdentifier() : localizationIdentifier;
    return BaseReportGenerator::localizedStringInLanguage(displayNameKey(), language);
}

// The register of the checks. The objects are static locals, so the pointers stay valid for the
// rest of the program and callers do not own them. A new analyser needs an object here and an
// entry in the list, whose order is also that of allAnalyzerClassNames.
const QList<const PlausibilityAnalyzer*>& PlausibilityAnalyzer::allAnalyzerClasses()
{
    static const DeathBeforeBirthPlausibilityAnalyzer deathBeforeBirth;
    static const ChristeningBeforeBirthPlausibilityAnalyzer christeningBeforeBirth;
    static const EventAfterDeathPlausibilityAnalyzer eventAfterDeath;
    static const ParentAgePlausibilityAnalyzer parentAge;
    static const BirthAfterParentDeathPlausibilityAnalyzer birthAfterParentDeath;
    static const MarriageAgePlausibilityAnalyzer marriageAge;
    static const HighAgePlausibilityAnalyzer highAge;
    static const SiblingSpacingPlausibilityAnalyzer siblingSpacing;
    static const PartnerAgeGapPlausibilityAnalyzer partnerAgeGap;
    static const ParentSexPlausibilityAnalyzer parentSex;
    static const QList<const PlausibilityAnalyzer*> all{&deathBeforeBirth, &christeningBeforeBirth, &eventAfterDeath,
                                                         &parentAge,        &birthAfterParentDeath,  &marriageAge,
                                                         &highAge,          &siblingSpacing,         &partnerAgeGap,
                                                         &parentSex};
    return all;
}

// A linear search by exact, case-sensitive name. An unknown name gives null, so the result has to
// be tested.
const PlausibilityAnalyzer* PlausibilityAnalyzer::analyzerClassNamed(const QString& className)
{
    for (const PlausibilityAnalyzer* analyzer : allAnalyzerClasses())
        if (analyzer->className() == className) return analyzer;
    return nullptr;
}

QStringList PlausibilityAnalyzer::allAnalyzerClassNames()
{
    QStringList names;
    for (const PlausibilityAnalyzer* analyzer : allAnalyzerClasses()) names.append(analyzer->className());
    return names;
}

// Compares whole spans, not the years in them: a birth and a death both given as "1850" overlap
// and raise nothing.
void DeathBeforeBirthPlausibilityAnalyzer::analyze(const PlausibilityTree& tree, const PlausibilityThresholds&,
                                                   QList<PlausibilityFinding>& findings) const
{
    using namespace PlausibilityAnalyzerDetail;
    for (int i = 0; i < int(tree.persons.size()); ++i) {
        const Tree::Person& person = tree.persons[size_t(i)];
        const Tree::Event* birth = lifeEvent(person, person.birth);
        if (!dated(birth)) continue;
        // The burial is looked at only when the death gives no finding, so one wrong birth date is
        // not reported twice. It still counts when the death is missing or undated.
        if (const Tree::Event* death = lifeEvent(person, person.death); dated(death) && death->span.certainlyBefore(birth->span))
            add(findings, i, -1, "DeathBeforeBirth", {date(death->date), date(birth->date)});
        else if (const Tree::Event* burial = lifeEvent(person, person.burial);
                 dated(burial) && burial->span.certainlyBefore(birth->span))
            add(findings, i, -1, "BurialBeforeBirth", {date(burial->date), date(birth->date)});
    }
}

void ChristeningBeforeBirthPlausibilityAnalyzer::analyze(const PlausibilityTree& tree, const PlausibilityThresholds&,
                                                         QList<PlausibilityFinding>& findings) const
{
    using namespace PlausibilityAnalyzerDetail;
    for (int i = 0; i < int(tree.persons.size()); ++i) {
        const Tree::Person& person = tree.persons[size_t(i)];
        const Tree::Event* birth = lifeEvent(person, person.birth);
        const Tree::Event* christening = lifeEvent(person, person.christening);
        // The christening compared here may be a baptism, as read fills the gap with one.
        if (dated(birth) && dated(christening) && christening->span.certainlyBefore(birth->span))
            add(findings, i, -1, "ChristeningBeforeBirth", {date(christening->date), date(birth->date)});
    }
}

void EventAfterDeathPlausibilityAnalyzer::analyze(const PlausibilityTree& tree, const PlausibilityThresholds&,
                                                  QList<PlausibilityFinding>& findings) const
{
    using namespace PlausibilityAnalyzerDetail;
    // What follows a death by nature: the funeral, the estate, and the
    // ordinances performed for the dead; a birth after the death is the
    // death-before-birth check's finding.
    static const QList<qint64> afterDeath{
        personType("_PersonEvent_Birth"),         personType("_PersonEvent_Death"),         personType("_PersonEvent_Burial"),
        personType("_PersonEvent_Cremation"),     personType("_PersonEvent_Probate"),
        personType("_PersonEvent_LDSBaptism"),    personType("_PersonEvent_LDSConfirmation"),
        personType("_PersonEvent_LDSEndowment"),  personType("_PersonEvent_LDSSealingToParents")};
    for (int i = 0; i < int(tree.persons.size()); ++i) {
        const Tree::Person& person = tree.persons[size_t(i)];
        const Tree::Event* death = lifeEvent(person, person.death);
        if (!dated(death)) continue;
        // Goes through the whole event list, not just the chosen life events, so one person can
        // get several findings, each naming its own event.
        for (const Tree::Event& event : person.events) {
            if (afterDeath.contains(event.type) || !death->span.certainlyBefore(event.span)) continue;
            // The first piece is the key of the event type, so the wording can name the event in
            // the reader's language.
            add(findings, i, -1, "EventAfterDeath",
                {text(EventCatalogue::eventKeyForType(EventKind::Person, event.type)), date(event.date), date(death->date)});
        }
    }
}

// Looks at each pair of parent and child and files the finding under the child, with the parent as
// the other person. A pair gets one finding at most, and the tests run from the impossible to the
// merely unlikely.
void ParentAgePlausibilityAnalyzer::analyze(const PlausibilityTree& tree, const PlausibilityThresholds& limits,
                                            QList<PlausibilityFinding>& findings) const
{
    using namespace PlausibilityAnalyzerDetail;
    for (const Tree::Family& family : tree.families) {
        for (const int parentIndex : {family.man, family.woman}) {
            if (parentIndex < 0) continue;
            // Decided by the place in the family, not by the person's recorded sex;
            // ParentSexPlausibilityAnalyzer deals with that.
            const bool mother = parentIndex == family.woman;
            const Tree::Person& parent = tree.persons[size_t(parentIndex)];
            const Tree::Event* parentBirth = lifeEvent(parent, parent.birth);
            if (!dated(parentBirth)) continue;
            const PlausibleDate& born = parentBirth->span;
            const int maximum = mother ? limits.maximumMotherAge : limits.maximumFatherAge;
            for (const int childIndex : family.children) {
                const Tree::Person& child = tree.persons[size_t(childIndex)];
                const Tree::Event* childBirth = lifeEvent(child, child.birth);
                if (!dated(childBirth)) continue;
                const PlausibleDate& childBorn = childBirth->span;
                if (childBorn.certainlyBefore(born)) {
                    add(findings, childIndex, parentIndex, mother ? "BornBeforeMother" : "BornBeforeFather",
                        {date(childBirth->date), other(), date(parentBirth->date)});
                    // A child born before the parent would have a negative age below and be
                    // reported as too young as well.
                    continue;
                }
                // The oldest the parent can have been is from the earliest
                // birth to the latest birth of the child, and the other way.
                if (!born.isOpenPast() && !childBorn.isOpenFuture()) {
                    // A parent born "1850" and a child born "MAR 1862" give 1 January 1850 to 31
                    // March 1862, so 12 years. If even this reading is under the minimum, no other
                    // can reach it.
                    const int oldest = PlausibleDate::wholeYears(born.earliest, childBorn.latest);
                    if (oldest < limits.minimumParentAge) {
                        add(findings, childIndex, parentIndex, mother ? "MotherTooYoung" : "FatherTooYoung",
                            {date(childBirth->date), other(), date(parentBirth->date), number(oldest)});
                        continue;
                    }
                }
                if (!born.isOpenFuture() && !childBorn.isOpenPast()) {
                    // The same dates the other way round: 31 December 1850 to 1 March 1862 gives
                    // 11 years. Only if this lowest age is above the limit is the parent surely
                    // too old.
                    const int youngest = PlausibleDate::wholeYears(born.latest, childBorn.earliest);
                    // An age equal to the limit still passes.
                    if (youngest > maximum)
                        add(findings, childIndex, parentIndex, mother ? "MotherTooOld" : "FatherTooOld",
                            {date(childBirth->date), other(), date(parentBirth->date), number(youngest)});
                }
            }
        }
    }
}

void BirthAfterParentDeathPlausibilityAnalyzer::analyze(const PlausibilityTree& tree, const PlausibilityThresholds& limits,
                                                        QList<PlausibilityFinding>& findings) const
{
    using namespace PlausibilityAnalyzerDetail;
    Q_UNUSED(limits);
    for (const Tree::Family& family : tree.families) {
        for (const int parentIndex : {family.man, family.woman}) {
            if (parentIndex < 0) continue;
            const bool mother = parentIndex == family.woman;
            const Tree::Person& parent = tree.persons[size_t(parentIndex)];
            const Tree::Event* death = lifeEvent(parent, parent.death);
            // A death known only as "after" some date has no last day, so no birth can be shown to
            // come later.
            if (!dated(death) || death->span.isOpenFuture()) continue;
            // A father may die before the birth of his child, the pregnancy
            // running on.
            PlausibleDate last = death->span;
            // Only the father's late end moves, and on a copy, so the tree stays as it was read.
            // For a death in "1850" the months are counted from 31 December 1850, the latest day
            // it can mean.
            if (!mother) last.latest = PlausibleDate::addMonths(last.latest, PlausibilityThresholds::posthumousBirthMonths);
            for (const int childIndex : family.children) {
                const Tree::Person& child = tree.persons[size_t(childIndex)];
                const Tree::Event* birth = lifeEvent(child, child.birth);
                // The mother's date was not moved, so for her a birth just after the last possible
                // day of death already counts.
                if (dated(birth) && last.certainlyBefore(birth->span))
                    add(findings, childIndex, parentIndex, mother ? "BornAfterMotherDied" : "BornLongAfterFatherDied",
                        {date(birth->date), other(), date(death->date)});
            }
        }
    }
}

// Checks each partner separately against the family's one marriage date. The tests form a chain,
// so a partner gets one finding at most, and a marriage after death is tested only if the birth
// raised nothing.
void MarriageAgePlausibilityAnalyzer::analyze(const PlausibilityTree& tree, const PlausibilityThresholds& limits,
                                              QList<PlausibilityFinding>& findings) const
{
    using namespace PlausibilityAnalyzerDetail;
    for (const Tree::Family& family : tree.families) {
        if (family.marriage < 0) continue;
        const Tree::Event& marriage = tree.marriages[size_t(family.marriage)];
        // A family can keep a marriage whose date was never readable, so the index alone does not
        // prove a usable span.
        if (!marriage.span.valid) continue;
        for (const int partnerIndex : {family.man, family.woman}) {
            if (partnerIndex < 0) continue;
            const Tree::Person& partner = tree.persons[size_t(partnerIndex)];
            // May be -1 when the family has one partner; the finding is made all the same.
            const int otherPartner = partnerIndex == family.man ? family.woman : family.man;
            const Tree::Event* birth = lifeEvent(partner, partner.birth);
            const Tree::Event* death = lifeEvent(partner, partner.death);
            if (dated(birth) && marriage.span.certainlyBefore(birth->span)) {
                add(findings, partnerIndex, otherPartner, "MarriedBeforeBirth", {date(marriage.date), date(birth->date)});
            } else if (dated(birth) && !birth->span.isOpenPast() && !marriage.span.isOpenFuture()
                       && PlausibleDate::wholeYears(birth->span.earliest, marriage.span.latest) < limits.minimumMarriageAge) {
                // Uses the highest age the dates allow: born "1850" and married "1862" gives 1
                // January 1850 to 31 December 1862, so 12 years. The open ends were ruled out
                // above, because wholeYears needs real days.
                add(findings, partnerIndex, otherPartner, "MarriedTooYoung",
                    {date(marriage.date), date(birth->date),
                     number(PlausibleDate::wholeYears(birth->span.earliest, marriage.span.latest))});
            } else if (dated(death) && death->span.certainlyBefore(marriage.span)) {
                add(findings, partnerIndex, otherPartner, "MarriedAfterDeath", {date(marriage.date), date(death->date)});
            }
        }
    }
}

void HighAgePlausibilityAnalyzer::analyze(const PlausibilityTree& tree, const PlausibilityThresholds& limits,
                                          QList<PlausibilityFinding>& findings) const
{
    using namespace PlausibilityAnalyzerDetail;
    for (int i = 0; i < int(tree.persons.size()); ++i) {
        const Tree::Person& person = tree.persons[size_t(i)];
        const Tree::Event* birth = lifeEvent(person, person.birth);
        // A birth "after" some date has no latest day to count from, so no lowest age can be
        // given.
        if (!dated(birth) || birth->span.isOpenFuture()) continue;
        // A dated death takes precedence, and the burial stands in only without one. If the death
        // is open towards the past, the person is skipped even when a burial is known.
        const bool byDeath = dated(lifeEvent(person, person.death));
        const Tree::Event* end = byDeath ? lifeEvent(person, person.death) : lifeEvent(person, person.burial);
        if (!dated(end) || end->span.isOpenPast()) continue;
        // The lowest age the dates allow: born "1850" and died "1955" gives 31 December 1850 to 1
        // January 1955, so 104 years, not 105.
        const int youngest = PlausibleDate::wholeYears(birth->span.latest, end->span.earliest);
        if (youngest > limits.maximumAge)
            add(findings, i, -1, byDeath ? "DiedTooOld" : "BuriedTooOld", {date(birth->date), date(end->date), number(youngest)});
    }
}

void SiblingSpacingPlausibilityAnalyzer::analyze(const PlausibilityTree& tree, const PlausibilityThresholds&,
                                                 QList<PlausibilityFinding>& findings) const
{
    using namespace PlausibilityAnalyzerDetail;
    // Counted in days, which lets the code below work directly on differences of Julian days.
    constexpr qint64 spacing = PlausibilityThresholds::minimumSiblingSpacingDays;
    struct Born {
        int person;
        const Tree::Event* birth;
    };
    // Declared outside the loop and cleared for each family, so its memory is reused.
    std::vector<Born> born;
    for (const Tree::Family& family : tree.families) {
        if (family.children.size() < 2) continue;
        born.clear();
        for (const int childIndex : family.children) {
            const Tree::Person& child = tree.persons[size_t(childIndex)];
            const Tree::Event* birth = lifeEvent(child, child.birth);
            // Both distances below are day counts between span ends, so a birth with an open end
            // has to stay out.
            if (dated(birth) && closed(birth->span)) born.push_back({childIndex, birth});
        }
        // The early exit below depends on this order. The latest day and the index break ties, so
        // the same tree gives the same findings in the same order.
        std::sort(born.begin(), born.end(), [](const Born& a, const Born& b) {
            return std::tie(a.birth->span.earliest, a.birth->span.latest, a.person)
                < std::tie(b.birth->span.earliest, b.birth->span.latest, b.person);
        });
        for (size_t i = 0; i < born.size(); ++i) {
            const PlausibleDate& a = born[i].birth->span;
            for (size_t j = i + 1; j < born.size(); ++j) {
                const PlausibleDate& b = born[j].birth->span;
                // Sorted by the earliest day: once even the nearest days lie
                // far enough apart, so do those of every later child.
                if (b.earliest - a.latest >= spacing) break;
                // The widest distance the dates allow. For "MAR 1850" and "20 APR 1850" it runs
                // from 1 March to 20 April, which is 50 days, while nearest is the 20 days from 31
                // March.
                const qint64 farthest = std::max(b.latest - a.earliest, a.latest - b.earliest);
                const qint64 nearest = std::max<qint64>({0, b.earliest - a.latest, a.earliest - b.latest});
                // Twins (or a birth either side of midnight) are one day apart at most.
                if (farthest >= spacing || nearest <= 1) continue;
                // With two exact days the number is the true distance; otherwise it is an upper
                // bound, and the other reason says so.
                const bool exact = a.earliest == a.latest && b.earliest == b.latest;
                // Filed under the child that comes later in the order, with the earlier one as the
                // other person.
                add(findings, born[j].person, born[i].person, exact ? "SiblingBornDaysAfter" : "SiblingBornAtMostDaysAfter",
                    {date(born[j].birth->date), other(), date(born[i].birth->date), number(farthest)});
            }
        }
    }
}

void PartnerAgeGapPlausibilityAnalyzer::analyze(const PlausibilityTree& tree, const PlausibilityThresholds& limits,
                                                QList<PlausibilityFinding>& findings) const
{
    using namespace PlausibilityAnalyzerDetail;
    for (const Tree::Family& family : tree.families) {
        if (family.man < 0 || family.woman < 0) continue;
        const Tree::Person& man = tree.persons[size_t(family.man)];
        const Tree::Person& woman = tree.persons[size_t(family.woman)];
        const Tree::Event* manBorn = lifeEvent(man, man.birth);
        const Tree::Event* womanBorn = lifeEvent(woman, woman.birth);
        if (!dated(manBorn) || !dated(womanBorn)) continue;
        // The smallest gap the dates allow: from the older one's latest day
        // to the younger one's earliest.
        int gap = -1;
        // Settles first which partner is surely the older. If the spans overlap, neither branch
        // applies and gap stays -1. Births in "1820" and "1860" give 31 December 1820 to 1 January
        // 1860, so 39 years.
        if (manBorn->span.certainlyBefore(womanBorn->span))
            gap = PlausibleDate::wholeYears(manBorn->span.latest, womanBorn->span.earliest);
        else if (womanBorn->span.certainlyBefore(manBorn->span))
            gap = PlausibleDate::wholeYears(womanBorn->span.latest, manBorn->span.earliest);
        // One finding for the couple, filed under the man even if the woman is the older.
        if (gap > limits.maximumPartnerAgeGap)
            add(findings, family.man, family.woman, "PartnersYearsApart",
                {date(manBorn->date), other(), date(womanBorn->date), number(gap)});
    }
}

void ParentSexPlausibilityAnalyzer::analyze(const PlausibilityTree& tree, const PlausibilityThresholds&,
                                            QList<PlausibilityFinding>& findings) const
{
    using namespace PlausibilityAnalyzerDetail;
    for (const Tree::Family& family : tree.families) {
        // The two places are tested independently, so a couple entered the wrong way round gives
        // two findings, while two women or two men give one. The key ending in "Of" is used when
        // there is a partner to name, and only then is the other-person piece added.
        if (family.man >= 0 && tree.persons[size_t(family.man)].female)
            add(findings, family.man, family.woman, family.woman >= 0 ? "WomanAsHusbandOf" : "WomanAsHusband",
                family.woman >= 0 ? QList<Piece>{other()} : QList<Piece>{});
        if (family.woman >= 0 && !tree.persons[size_t(family.woman)].female)
            add(findings, family.woman, family.man, family.man >= 0 ? "ManAsWifeOf" : "ManAsWife",
                family.man >= 0 ? QList<Piece>{other()} : QList<Piece>{});
    }
}
