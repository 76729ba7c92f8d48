/*
 * Finds the events in a tree whose anniversaries fall within a period and lays them out month by
 * month, as tables or as sentences. The options sit in the option map: the constructor fills in
 * defaults, validatedOptionValue sets the ranges, and the getters read them back. periodRange
 * turns them, together with the reference date, into a first and last day. anniversaries queries
 * the chosen event types, keeps those with an exact day in that range and a presentable owner, and
 * sorts them. generateElements relies on that order, since it forms its month groups by walking
 * the list once.
 */
#include "OrvantaCore/Reports/AnniversaryReportGenerator.h"

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QDateTime>

#include <algorithm>
#include <tuple>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace AnniversaryReportGeneratorDetail {

using Anniversary = AnniversaryReportGenerator::Anniversary;

// The option keys are shared by the constructor's defaults, optionKeys, the validation and the
// getters, so a new option has to be entered in each of these.
const QString kEnabledEvents = QStringLiteral("enabledEventIdentifiers");
const QString kPeriod = QStringLiteral("period");
const QString kNumberOfDays = QStringLiteral("numberOfDays");
const QString kMonth = QStringLiteral("month");
const QString kOnlyLiving = QStringLiteral("onlyLivingPersons");
constexpr int DefaultDays = 30;
// 366 days is enough to begin and end on the same calendar day: from 24 December 2024 the last day
// is 24 December 2025.
constexpr int MaximumDays = 366;

// These keys are compared with Event::eventKey() to pick the wording and the rank, and they are
// also the event types enabled by default.
const QString kBirth = QStringLiteral("_PersonEvent_Birth");
const QString kMarriage = QStringLiteral("_FamilyEvent_Marriage");
const QString kDeath = QStringLiteral("_PersonEvent_Death");

const char* const kMonthKeys[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};

QString monthName(const ReportBuilder& b, int month)
{
    // The month must be 1 to 12, as it indexes the table directly: December, 12, reads entry 11.
    return b.text(QLatin1String(kMonthKeys[month - 1]));
}

QString dayText(const ReportBuilder& b, int day)
{
    // The first of the month has a text of its own, so a language can write it differently from
    // the plain number.
    return day == 1 ? b.text(QStringLiteral("FirstDayOfMonth")) : QString::number(day);
}

// "24 December" in the report's language.
QString dayAndMonth(const ReportBuilder& b, const QDate& date)
{
    // Day and month go in as numbered arguments of one call, so a translation can put them in its
    // own order.
    return b.text(QStringLiteral("AnniversaryReport_DayMonth")).arg(dayText(b, date.day()), monthName(b, date.month()));
}

QString dayMonthYear(const ReportBuilder& b, const QDate& date)
{
    return b.text(QStringLiteral("DayMonthYear")).arg(dayText(b, date.day()), monthName(b, date.month()), QString::number(date.year()));
}

QString monthAndYear(const ReportBuilder& b, const QDate& date)
{
    return b.text(QStringLiteral("MonthYear")).arg(monthName(b, date.month()), QString::number(date.year()));
}

// "85th", "85.", "85e", "85.º": English needs the last digits, French a
// form of its own for the first.
QString ordinal(const ReportBuilder& b, int n)
{
    // This text is returned as it stands, without a number filled in.
    if (n == 1) return b.text(QStringLiteral("AnniversaryReport_Ordinal_First"));
    const int lastTwo = n % 100;
    const char* key = "AnniversaryReport_Ordinal";
    // 11, 12 and 13 keep the general form whatever their last digit: 111 has lastTwo 11 and stays
    // general, while 21 and 101 take the form for one. 85 matches none of the three digits and
    // stays general too.
    if (lastTwo < 11 || lastTwo > 13) {
        if (n % 10 == 1) key = "AnniversaryReport_Ordinal_One";
        if (n % 10 == 2) key = "AnniversaryReport_Ordinal_Two";
        if (n % 10 == 3) key = "AnniversaryReport_Ordinal_Three";
    }
    return b.text(QLatin1String(key)).arg(n);
}

// "85th birthday", "60th wedding anniversary", "Emigration, 50th anniversary".
QString occasion(const ReportBuilder& b, const Anniversary& a)
{
    const QString key = a.event->eventKey();
    const QString nth = ordinal(b, a.years);
    if (key == kBirth) return b.text(QStringLiteral("AnniversaryReport_Occasion_Birth")).arg(nth);
    if (key == kMarriage) return b.text(QStringLiteral("AnniversaryReport_Occasion_Marriage")).arg(nth);
    if (key == kDeath) return b.text(QStringLiteral("AnniversaryReport_Occasion_Death")).arg(nth);
    // Types without a wording of their own pass the event's name as a second argument beside the
    // ordinal.
    return b.text(QStringLiteral("AnniversaryReport_Occasion_Other")).arg(nth, GenealogyReportText::eventName(b, a.event.get()));
}

// Birthdays first on a day, then weddings, deaths, the other types.
int kindRank(const Event* event)
{
    // The rank is the second sort key in anniversaries, after the day, so it orders entries within
    // one day and not across the list.
    const QString key = event->eventKey();
    if (key == kBirth) return 0;
    if (key == kMarriage) return 1;
    if (key == kDeath) return 2;
    return 3;
}

Person* asPerson(const Platform::ManagedObjectRef& object)
{
    // The cast gives null for an object that is not a person, and callers treat null as an unknown
    // partner.
    return dynamic_cast<Person*>(object.get());
}

// Living on the day: no death, burial or cremation recorded, and born less
// than the tree's maximum age before it (the test of PersonDates::isLiving,
// counted from the report's day rather than the clock's).
bool livingOn(const Person* person, const QDate& day)
{
    // A person with no readable birth date counts as not living, because the age test below has
    // nothing to start from.
    if (!person || person->boolValue(QStringLiteral("cached_hasDeathEvent"))) return false;
    const QDateTime birth = PersonDates::birthDateAsDate(person);
    // The comparison is strict. If the maximum age were 110, someone born on 1 May 1915 would
    // count as living up to 30 April 2025 and no longer on 1 May 2025.
    return birth.isValid() && birth.toUTC().date().addYears(int(PersonDates::maxPersonAge())) > day;
}

// The name column: a person with life years, a family as its couple.
AttributedString ownerName(const ReportBuilder& b, const Platform::ManagedObject* owner, ReportTextRole role)
{
    using namespace GenealogyReportText;
    if (auto* person = dynamic_cast<const Person*>(owner)) return personName(b, person, true, role);
    auto* family = dynamic_cast<const Family*>(owner);
    Person* man = family ? asPerson(family->man()) : nullptr;
    Person* woman = family ? asPerson(family->woman()) : nullptr;
    if (man && woman)
        return b.filled(b.text(QStringLiteral("_Report_CoupleTitle")), {personName(b, man, false, role), personName(b, woman, false, role)}, role);
    // With one partner known, that person stands for the family; with neither, the link below
    // shows the text for an unknown family.
    if (man || woman) return personName(b, man ? man : woman, false, role);
    return b.link(b.text(QStringLiteral("_Report_UnknownFamily")), family, role);
}

QString sortName(const Platform::ManagedObject* owner)
{
    // Sorting needs a plain string, not the styled name from ownerName. An owner of another type
    // gets an empty name, which sorts before the others when day, rank and natural order are
    // equal.
    if (auto* person = dynamic_cast<const Person*>(owner)) return person->fullNameForSorting();
    if (auto* family = dynamic_cast<const Family*>(owner)) return family->familyName();
    return {};
}

// The day of a date text that names one exact day; invalid for any other.
// Read once: a tree has a birth for nearly everyone. A text that begins
// with its day ("24 DEC 1940") has no qualifier word before it, so only a
// range after it is left to rule out; other texts take the full test.
QDate exactDay(const QString& dateText)
{
    // Collapsing runs of white space to single blanks is what lets the range words below, written
    // with one blank on each side, match reliably.
    const QString text = dateText.simplified();
    if (text.isEmpty()) return {};
    QString pattern;
    const QDateTime when = DateParser::dateFromString(text, false, &pattern);
    // The pattern that matched tells how precise the text is, so a month or a bare year is turned
    // away here even though it parses to a valid date.
    if (!when.isValid() || DateParser::granularityOfPattern(pattern) != DateParser::Granularity::Day) return {};
    if (text.front().isDigit()) {
        // "24 DEC 1940 TO 26 DEC 1940" begins with a digit and is rejected by " to ", as case is
        // ignored; "24 DEC 1940" contains none of the words and passes.
        for (const char* word : {" to ", " and ", " - "})
            if (text.contains(QLatin1String(word), Qt::CaseInsensitive)) return {};
    } else if (!ReportBuilder::isExactDay(text)) {
        return {};
    }
    // The day is taken in UTC, as are the birth date in livingOn and the clock date in
    // referenceDate.
    return when.toUTC().date();
}

// The event types of a kind among the keys, as the store's type numbers.
QVariantList typesOf(EventKind kind, const QStringList& keys)
{
    QVariantList types;
    for (const QString& key : keys) {
        const qint64 type = EventCatalogue::eventTypeForKey(kind, key);
        // Keys that have no type for this kind are dropped, so the same mixed list of person and
        // family keys can be passed for both kinds.
        if (type >= 0) types.append(type);
    }
    return types;
}

} // namespace AnniversaryReportGeneratorDetail

AnniversaryReportGenerator::AnniversaryReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    using namespace AnniversaryReportGeneratorDetail;
    // The getters convert whatever the map holds, and an absent value would read as 0, which is
    // neither a month nor a usable number of days. Every option therefore needs a default here.
    optionValues().insert(kEnabledEvents, QStringList{kBirth, kMarriage, kDeath});
    optionValues().insert(kPeriod, int(NextDays));
    optionValues().insert(kNumberOfDays, DefaultDays);
    optionValues().insert(kMonth, 1);
    optionValues().insert(kOnlyLiving, false);
}

QString AnniversaryReportGenerator::reportName()
{
    return Platform::localizedString(QStringLiteral("_AnniversaryReportGeneratorTitle"), QStringLiteral("CoreAnniversaryReport"),
                                     QStringLiteral("OrvantaCore"));
}

QStringList AnniversaryReportGenerator::optionKeys() const
{
    using namespace AnniversaryReportGeneratorDetail;
    return BaseReportGenerator::optionKeys() << kEnabledEvents << kPeriod << kNumberOfDays << kMonth << kOnlyLiving;
}

QVariant AnniversaryReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace AnniversaryReportGeneratorDetail;
    // The bounds take NextDays as the lowest and ChosenMonth as the highest value of Period; a
    // period added outside them needs new bounds.
    if (key == kPeriod) return DiagramGeneratorSupport::integerOption(value, NextDays, ChosenMonth);
    if (key == kNumberOfDays) return DiagramGeneratorSupport::integerOption(value, 1, MaximumDays);
    // periodRange builds a date from this number, and monthName later uses that date's month as an
    // index, so 1 to 12 must hold.
    if (key == kMonth) return DiagramGeneratorSupport::integerOption(value, 1, 12);
    if (key == kOnlyLiving) return DiagramGeneratorSupport::boolOption(value);
    // The enabled events have no check of their own and go to the base class along with the
    // inherited options.
    return BaseReportGenerator::validatedOptionValue(key, value);
}

QStringList AnniversaryReportGenerator::enabledEventIdentifiers() const
{
    return optionValues().value(AnniversaryReportGeneratorDetail::kEnabledEvents).toStringList();
}

void AnniversaryReportGenerator::setEnabledEventIdentifiers(const QStringList& identifiers)
{
    setValueForKey(identifiers, AnniversaryReportGeneratorDetail::kEnabledEvents);
}

AnniversaryReportGenerator::Period AnniversaryReportGenerator::period() const
{
    // A number that matches no case in periodRange would leave its switch and get the range of the
    // next days.
    return Period(optionValues().value(AnniversaryReportGeneratorDetail::kPeriod).toInt());
}

int AnniversaryReportGenerator::numberOfDays() const
{
    return optionValues().value(AnniversaryReportGeneratorDetail::kNumberOfDays).toInt();
}

int AnniversaryReportGenerator::month() const
{
    return optionValues().value(AnniversaryReportGeneratorDetail::kMonth).toInt();
}

bool AnniversaryReportGenerator::onlyLivingPersons() const
{
    return optionValues().value(AnniversaryReportGeneratorDetail::kOnlyLiving).toBool();
}

QDate AnniversaryReportGenerator::referenceDate() const
{
    // Without a date that was set, the clock is read in UTC, so near midnight the day can differ
    // from the local one.
    return referenceDate_.isValid() ? referenceDate_ : QDateTime::currentDateTimeUtc().date();
}

void AnniversaryReportGenerator::setReferenceDate(const QDate& date)
{
    // An invalid date, such as a default QDate, returns the choice to the clock.
    referenceDate_ = date;
}

QPair<QDate, QDate> AnniversaryReportGenerator::periodRange() const
{
    // Both ends of the returned range belong to the period, and the comparisons in anniversaries
    // depend on that.
    const QDate today = referenceDate();
    switch (period()) {
    case ThisMonth: {
        const QDate first(today.year(), today.month(), 1);
        // Stepping a month ahead and a day back finds the last day whatever the month's length:
        // for February 2024 it goes to 1 March and back to the 29th. Days of the month already
        // past are included.
        return {first, first.addMonths(1).addDays(-1)};
    }
    case ChosenMonth: {
        // A month already past this year means next year's.
        const int year = month() < today.month() ? today.year() + 1 : today.year();
        // With a reference date in March 2025, month 2 gives February 2026, while month 3 gives
        // the whole of March 2025, including the days already gone.
        const QDate first(year, month(), 1);
        return {first, first.addMonths(1).addDays(-1)};
    }
    case NextDays:
        break;
    }
    // The reference day itself counts as the first, hence the minus one: 30 days from 1 June end
    // on 30 June, and 1 day gives a range of a single date.
    return {today, today.addDays(numberOfDays() - 1)};
}

QDate AnniversaryReportGenerator::anniversaryInYear(int month, int day, int year)
{
    // 29 February moves to the 28th in common years. Without this the date would be invalid there
    // and would drop out of the range test in anniversaries.
    if (month == 2 && day == 29 && !QDate::isLeapYear(year)) return QDate(year, 2, 28);
    return QDate(year, month, day);
}

bool AnniversaryReportGenerator::canGenerate(Platform::Error* error) const
{
    // A report of the whole tree needs the tree, and nothing chosen in it.
    if (managedObjectContext()) return true;
    // The caller may pass no error object; the return value alone then reports the failure.
    if (error)
        *error = Platform::Error(ReportGeneratorErrorDomain, ReportGeneratorNothingToShowError,
                                 localizedString(QStringLiteral("AnniversaryReport_Error_NoTree")), QString(),
                                 {{GenerateErrorKey, QStringLiteral("AnniversaryReport_Error_NoTree")}});
    return false;
}

QList<AnniversaryReportGenerator::Anniversary> AnniversaryReportGenerator::anniversaries() const
{
    using namespace AnniversaryReportGeneratorDetail;
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return {};
    const auto [first, last] = periodRange();
    // The living test uses the reference day and not the start of the period, which for a month
    // report can be earlier or later.
    const QDate today = referenceDate();
    const bool living = onlyLivingPersons();
    const QStringList keys = enabledEventIdentifiers();

    // The days an event's anniversary falls on in the period: one, or two
    // when the period is a whole year and the day begins and ends it.
    const auto fallsOn = [&](const QDate& date) {
        QList<QDate> days;
        // A period can cross New Year, so each year it touches is tried. For 20 December 2024 to
        // 18 January 2025, an event on 5 January fails with 2024 and fits with 2025. An event
        // outside the period yields an empty list.
        for (int year = first.year(); year <= last.year(); ++year) {
            const QDate day = anniversaryInYear(date.month(), date.day(), year);
            if (day >= first && day <= last) days.append(day);
        }
        return days;
    };

    QList<Anniversary> found;
    // One query per kind for the chosen types; the date is read only for
    // events with an exact day, the owner only for events in the period.
    const auto collect = [&](const QString& entity, EventKind kind) {
        const QVariantList types = typesOf(kind, keys);
        // When no type of this kind is chosen there is nothing to query.
        if (types.isEmpty()) return;
        const Platform::FetchRequest request(entity, Platform::Predicate::predicateWithFormat(QStringLiteral("type IN %@"), {QVariant(types)}));
        for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(request)) {
            auto* event = dynamic_cast<Event*>(object.get());
            if (!event || event->isPrivate()) continue;
            const QDate date = exactDay(event->date());
            if (!date.isValid()) continue;
            QList<QDate> days = fallsOn(date);
            // This removes the event's own year and the years before it: an event of 3 May 2025 is
            // not its own anniversary in May 2025. The count of years is therefore at least 1 from
            // here on, as ordinal expects.
            days.removeIf([&](const QDate& day) { return day.year() - date.year() < 1; });
            if (days.isEmpty()) continue;
            Platform::ManagedObjectRef owner;
            if (auto* personEvent = dynamic_cast<PersonEvent*>(event)) {
                const BaseObjectRef person = personEvent->person();
                auto* p = dynamic_cast<Person*>(person.get());
                if (!p || p->isPrivate() || (living && !livingOn(p, today))) continue;
                owner = Platform::ManagedObjectRef(p);
            } else if (auto* familyEvent = dynamic_cast<FamilyEvent*>(event)) {
                const BaseObjectRef familyObject = familyEvent->family();
                auto* family = dynamic_cast<Family*>(familyObject.get());
                if (!family || family->isPrivate()) continue;
                if (living) {
                    Person* man = asPerson(family->man());
                    Person* woman = asPerson(family->woman());
                    // At least one partner must be known, and no known partner may fail the living
                    // test. A living husband with no wife recorded keeps the wedding; a living
                    // husband whose wife has died drops it.
                    if ((!man && !woman) || (man && !livingOn(man, today)) || (woman && !livingOn(woman, today))) continue;
                }
                owner = Platform::ManagedObjectRef(family);
            }
            // An event that is neither a person's nor a family's has no owner by now and is left
            // out.
            if (!owner) continue;
            // The count is the difference of the calendar years: a birth on 24 December 1940 gives
            // 85 for 24 December 2025. If the period holds that day twice, the event makes two
            // entries, 84 and 85.
            for (const QDate& day : days) found.append({day, day.year() - date.year(), Platform::Ref<Event>(event), owner});
        }
    };
    collect(QStringLiteral("PersonEvent"), EventKind::Person);
    collect(QStringLiteral("FamilyEvent"), EventKind::Family);

    // The sort keys are worked out once per entry, so that names and ranks are not fetched again
    // at each comparison; index leads back to the entry in found.
    struct Keyed {
        QDate day;
        int rank, natural;
        QString name;
        qsizetype index;
    };
    std::vector<Keyed> sorted;
    sorted.reserve(size_t(found.size()));
    for (qsizetype i = 0; i < found.size(); ++i) {
        const Anniversary& a = found.at(i);
        sorted.push_back({a.day, kindRank(a.event.get()), a.event->naturalSortingOrder(), sortName(a.owner.get()), i});
    }
    // Keys count from left to right, so on one day a birth precedes a wedding whatever the names.
    // Entries equal in all four keep the order in which they were found, persons' events before
    // families'.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Keyed& a, const Keyed& b) {
        return std::tie(a.day, a.rank, a.natural, a.name) < std::tie(b.day, b.rank, b.natural, b.name);
    });
    QList<Anniversary> list;
    list.reserve(found.size());
    // The indexes hold because found is not changed after the keys were taken.
    for (const Keyed& k : sorted) list.append(found.at(k.index));
    return list;
}

ReportElementList AnniversaryReportGenerator::generateElements(Platform::Error* error)
{
    using namespace AnniversaryReportGeneratorDetail;
    // No error is set here: a period without anniversaries still gives a report, with the title
    // and one paragraph saying so.
    Q_UNUSED(error);
    ReportBuilder b(*this);
    const auto [first, last] = periodRange();
    QString subtitle;
    if (period() == NextDays)
        subtitle = first == last ? dayMonthYear(b, first)
                                 : b.text(QStringLiteral("AnniversaryReport_Period")).arg(dayMonthYear(b, first), dayMonthYear(b, last));
    else
        subtitle = monthAndYear(b, first);
    ReportElementList out;
    out.append(b.titleBlock(b.plain(b.text(QStringLiteral("AnniversaryReport_Title")), ReportTextRole::Title), subtitle));

    const QList<Anniversary> list = anniversaries();
    if (list.isEmpty()) {
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("AnniversaryReport_None")))));
        return out;
    }
    // Each pass handles one month and sets start to end at the bottom. The entry at start matches
    // its own month, so end advances by at least one and the loop finishes. The year is part of
    // the comparison, which keeps December 2024 and December 2025 apart.
    for (qsizetype start = 0; start < list.size();) {
        const QDate monthStart(list.at(start).day.year(), list.at(start).day.month(), 1);
        qsizetype end = start;
        while (end < list.size() && QDate(list.at(end).day.year(), list.at(end).day.month(), 1) == monthStart) ++end;
        const QString title = monthAndYear(b, monthStart);
        if (useTextualStyle()) {
            QList<AttributedString> items;
            for (qsizetype i = start; i < end; ++i) {
                const Anniversary& a = list.at(i);
                // The values are listed as day, owner, occasion and event date, whereas the table
                // below puts the occasion before the owner; the item text has to fit this order.
                items.append(b.filled(b.text(QStringLiteral("AnniversaryReport_Item")),
                                      {b.bold(dayAndMonth(b, a.day)), ownerName(b, a.owner.get(), ReportTextRole::Body),
                                       b.plain(occasion(b, a)), b.plain(b.date(a.event->date()))}));
            }
            // A period of one month has its month as subtitle already.
            if (first.month() != last.month() || first.year() != last.year()) out.append(b.heading(title));
            out.append(b.list(items));
        } else {
            QList<ReportBuilder::Row> rows;
            for (qsizetype i = start; i < end; ++i) {
                const Anniversary& a = list.at(i);
                ReportBuilder::Row row;
                row.cells = {b.plain(dayAndMonth(b, a.day), ReportTextRole::TableBody), b.plain(occasion(b, a), ReportTextRole::TableBody),
                             ownerName(b, a.owner.get(), ReportTextRole::TableBody),
                             b.plain(b.date(a.event->date()), ReportTextRole::TableBody)};
                rows.append(row);
            }
            // The spacer separates the boxes, so the first one gets none.
            if (start > 0) out.append(b.spacer());
            Platform::Ref<ReportSectionElement> box = b.boxedSection(title);
            // The columns must stay in the order of row.cells above, as the two are matched by
            // position.
            box->addChild(b.factTable({{b.text(QStringLiteral("AnniversaryReport_Column_Day")), 0.17},
                                       {b.text(QStringLiteral("AnniversaryReport_Column_Anniversary")), 0.3},
                                       {b.text(QStringLiteral("AnniversaryReport_Column_Name")), 0},
                                       {b.text(QStringLiteral("AnniversaryReport_Column_EventDate")), 0.2}},
                                      rows));
            out.append(box);
        }
        // The loop header has no increment, so this step is what moves on to the next month.
        start = end;
    }
    return out;
}
