/*
 * Lists the events of a whole tree, limited to chosen kinds and a span of years, in groups by
 * decade or by kind of event. events() fetches the entries, filters them and puts them in order;
 * Writer then walks that list once and starts a new group wherever the group title changes, so it
 * depends on the order events() gives. Each group becomes a table or a list of sentences,
 * according to the style. The endnotes are asked of the same ReportBuilder after the groups are
 * written, since the citation marks are set while writing.
 */
#include "OrvantaCore/Reports/EventsReportGenerator.h"

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "Platform/Base/Localization.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <vector>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace EventsReportGeneratorDetail {

using namespace GenealogyReportText;
using Entry = TreeEventList::Entry;
using SortOrder = EventsReportGenerator::SortOrder;

const QString kEnabledEvents = QStringLiteral("enabledEventIdentifiers");
// For both years 0 means that side of the period is open; the filter and the subtitle test them as
// true or false.
const QString kFromYear = QStringLiteral("fromYear");
const QString kToYear = QStringLiteral("toYear");
const QString kIncludeUndated = QStringLiteral("includeUndatedEvents");
const QString kSortOrder = QStringLiteral("sortOrder");
constexpr int kLatestYear = 9999;

QString countText(const ReportBuilder& b, qsizetype count)
{
    // Only exactly one event takes the singular text; an empty report uses the general one with 0.
    if (count == 1) return b.text(QStringLiteral("_EventsReport_EventCount_One"));
    return b.text(QStringLiteral("_EventsReport_EventCount")).arg(count);
}

// Where a type stands among the others: person events in their natural
// order, then family events in theirs.
std::tuple<bool, int, qint64> typeRank(const Entry& e)
{
    const EventKind kind = e.event->eventKind();
    // false sorts before true, which puts person events first. The type comes last as a
    // tie-breaker: two types with the same natural position would otherwise mix by date, and the
    // Writer would break them into many small groups.
    return {kind == EventKind::Family, EventCatalogue::baseNaturalSortingOrderForEventType(kind, e.event->type()), e.event->type()};
}

// The title of the group an event falls in: its decade, or its type.
QString groupTitle(const ReportBuilder& b, const Entry& e, SortOrder order)
{
    if (order == SortOrder::TypeThenDate) return b.text(e.eventKey);
    // Undated events share one title, and so one group, when the report runs by date. By type they
    // stay with their own kind, as the line above has already returned.
    if (!e.date.isValid()) return b.text(QStringLiteral("_EventsReport_Undated"));
    // Integer division drops the last digit: 1912 / 10 * 10 is 1910, giving "1910–1919", and 1920
    // opens the next group.
    const int decade = Event::yearOfDate(e.date) / 10 * 10;
    return QString::number(decade) + QChar(0x2013) + QString::number(decade + 9);
}

AttributedString personsOf(const ReportBuilder& b, const Entry& e, ReportTextRole role)
{
    QList<AttributedString> names;
    for (const Platform::Ref<Person>& person : e.persons) names.append(personName(b, person.get(), true, role));
    // An event with nobody attached still gets a text, so that its row or sentence does not lack a
    // subject.
    if (names.isEmpty()) return b.plain(b.text(QStringLiteral("_Report_UnknownName")), role);
    return b.joined(names, role);
}

QString ageOf(const ReportBuilder& b, const QString& years, bool approximate)
{
    // Without this an unknown age would come out as the word for "about" with nothing after it.
    if (years.isEmpty()) return {};
    return approximate ? b.text(QStringLiteral("_EventsReport_AgeAbout")).arg(years) : years;
}

// The age at the event: the person's; for a family event each partner's,
// man first ("34 / 29", "?" for an unknown one). Private persons show no age.
QString ageCell(const ReportBuilder& b, const Entry& e)
{
    if (e.event->eventKind() == EventKind::Person) {
        if (e.persons.isEmpty() || e.persons.first()->isPrivate()) return {};
        bool approximate = false;
        const QString years = ageAtEvent(e.event.get(), &approximate);
        return ageOf(b, years, approximate);
    }
    QStringList ages;
    bool known = false;
    for (const Platform::Ref<Person>& partner : e.persons) {
        // -1 stands for an age that is not to be shown or cannot be worked out. It falls below the
        // limit of 1 in the next test and becomes "?", as does an age under one year.
        const double age = partner->isPrivate() || !e.date.isValid() ? -1 : PersonDates::ageAtDate(partner.get(), e.date);
        if (age >= 1) {
            known = true;
            // An age is only as exact as both dates behind it, so either the event or the
            // partner's birth being less than a full day marks it as approximate.
            const bool approximate = !ReportBuilder::isExactDay(e.event->date()) || !ReportBuilder::isExactDay(PersonDates::birthDate(partner.get()));
            ages.append(ageOf(b, ReportBuilder::ageText(age), approximate));
        } else {
            // Holds the partner's place, so that "? / 29" still shows which of the two the age
            // belongs to.
            ages.append(QStringLiteral("?"));
        }
    }
    // With no age known the cell stays empty instead of reading "? / ?".
    return known ? ages.join(QStringLiteral(" / ")) : QString();
}

// "at the age of 42" for a person event; none for a family's.
AttributedString agePhrase(const ReportBuilder& b, const Entry& e)
{
    if (e.event->eventKind() != EventKind::Person || e.persons.isEmpty() || e.persons.first()->isPrivate()) return {};
    bool approximate = false;
    const QString years = ageAtEvent(e.event.get(), &approximate);
    if (years.isEmpty()) return {};
    // Approximate is asked first, so an age of about 1 takes the "about" text and not the singular
    // one.
    const QString key = approximate ? QStringLiteral("_Report_AgePhrase_About")
        : years == QLatin1String("1") ? QStringLiteral("_Report_AgePhrase_One")
                                        : QStringLiteral("_Report_AgePhrase");
    return b.plain(b.text(key).arg(years));
}

QString periodText(const ReportBuilder& b, int from, int to)
{
    if (from && to) return b.text(QStringLiteral("_EventsReport_Period_FromTo")).arg(from).arg(to);
    if (from) return b.text(QStringLiteral("_EventsReport_Period_From")).arg(from);
    if (to) return b.text(QStringLiteral("_EventsReport_Period_To")).arg(to);
    // Without limits the result is empty, and write() then leaves out the comma as well.
    return {};
}

// Writes the groups of one report. It keeps references to the generator and the builder, so both
// must outlive it, and reads the sort order once, so that titles and columns agree throughout.
class Writer {
public:
    Writer(EventsReportGenerator& generator, ReportBuilder& b) : g(generator), b(b), order(generator.sortOrder()) {}

    void write(ReportElementList& out, const QList<Entry>& events)
    {
        QString subtitle = countText(b, events.size());
        const QString period = periodText(b, g.fromYear(), g.toYear());
        if (!period.isEmpty()) subtitle += QStringLiteral(", ") + period;
        out.append(b.titleBlock(b.plain(b.text(QStringLiteral("_EventsReport_Title")), ReportTextRole::Title), subtitle));
        if (events.isEmpty()) {
            out.append(b.paragraph(b.plain(b.text(QStringLiteral("_EventsReport_Empty")))));
            return;
        }
        // Cuts the list into runs [start, end) with the same title. Events of 1908, 1911, 1915 and
        // 1923 give the runs 0–1, 1–3 and 3–4, the middle one headed "1910–1919" with a count of
        // 2. As end begins one past start, a run is never empty and the loop always moves on.
        for (qsizetype start = 0; start < events.size();) {
            const QString title = groupTitle(b, events.at(start), order);
            qsizetype end = start + 1;
            while (end < events.size() && groupTitle(b, events.at(end), order) == title) ++end;
            const QString heading = title + QStringLiteral(" (") + countText(b, end - start) + QLatin1Char(')');
            if (g.useTextualStyle())
                textualGroup(out, heading, events, start, end);
            else
                graphicalGroup(out, heading, events, start, end);
            start = end;
        }
    }

private:
    void graphicalGroup(ReportElementList& out, const QString& heading, const QList<Entry>& events, qsizetype start, qsizetype end)
    {
        // By type the heading of the box already names the event, so its column is left out. The
        // rows and the columns below must both follow this flag, or cells would stand under the
        // wrong titles.
        const bool byType = order == SortOrder::TypeThenDate;
        QList<ReportBuilder::Row> rows;
        rows.reserve(end - start);
        for (qsizetype i = start; i < end; ++i) {
            const Entry& e = events.at(i);
            ReportBuilder::Row row;
            MutableAttributedString when(b.plain(b.date(e.event->date()), ReportTextRole::TableBody));
            b.appendCitationMarks(when, e.event.get(), ReportTextRole::TableBody);
            row.cells.append(when);
            if (!byType) row.cells.append(b.plain(eventName(b, e.event.get()), ReportTextRole::TableBody));
            row.cells.append(personsOf(b, e, ReportTextRole::TableBody));
            row.cells.append(place(b, e.event.get(), ReportTextRole::TableBody));
            row.cells.append(b.plain(ageCell(b, e), ReportTextRole::TableBody));
            rows.append(row);
        }
        // The age column keeps room for two partners' ages ("25 / abt. 23").
        QList<ReportBuilder::Column> columns{{b.text(QStringLiteral("_EventsReport_Column_Date")), 0.15}};
        if (!byType) columns.append({b.text(QStringLiteral("_EventsReport_Column_Event")), 0.15});
        // The given widths add up to 0.83 by type and 0.84 otherwise; the share of the missing
        // column goes mainly to persons and places.
        columns.append({b.text(QStringLiteral("_EventsReport_Column_Persons")), byType ? 0.36 : 0.28});
        columns.append({b.text(QStringLiteral("_EventsReport_Column_Place")), byType ? 0.32 : 0.26});
        columns.append({b.text(QStringLiteral("_EventsReport_Column_Age")), 0});
        // Only the first group starts at 0, so the gap comes between boxes and not before the
        // first.
        if (start > 0) out.append(b.spacer());
        Platform::Ref<ReportSectionElement> box = b.boxedSection(heading);
        box->addChild(b.factTable(columns, rows));
        out.append(box);
    }

    void textualGroup(ReportElementList& out, const QString& heading, const QList<Entry>& events, qsizetype start, qsizetype end)
    {
        QList<AttributedString> items;
        for (qsizetype i = start; i < end; ++i) {
            const Entry& e = events.at(i);
            const QString date = b.date(e.event->date());
            const QList<AttributedString> pieces{b.plain(eventName(b, e.event.get())), personsOf(b, e, ReportTextRole::Body),
                                                 placePhrase(b, e.event.get()), agePhrase(b, e), b.plain(date)};
            // The sentence is chosen by the printed date, not by e.date, which the grouping uses.
            // The same five pieces are passed in both cases, the last one empty when there is no
            // date.
            MutableAttributedString sentence(b.sentence(
                b.text(date.isEmpty() ? QStringLiteral("_EventsReport_Sentence_Undated") : QStringLiteral("_EventsReport_Sentence")), pieces));
            b.appendCitationMarks(sentence, e.event.get());
            items.append(sentence);
        }
        out.append(b.heading(heading, 2));
        out.append(b.list(items));
    }

    EventsReportGenerator& g;
    ReportBuilder& b;
    const SortOrder order;
};

} // namespace EventsReportGeneratorDetail

EventsReportGenerator::EventsReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    using namespace EventsReportGeneratorDetail;
    // The defaults filter nothing out: all event keys, no limit on either side and undated events
    // included.
    optionValues().insert(kEnabledEvents, TreeEventList::allEventKeys());
    optionValues().insert(kFromYear, 0);
    optionValues().insert(kToYear, 0);
    optionValues().insert(kIncludeUndated, true);
    optionValues().insert(kSortOrder, int(SortOrder::DateAscending));
}

QString EventsReportGenerator::reportName()
{
    const QString key = QStringLiteral("_EventsReportTitle");
    const QString name = Platform::localizedString(key, QStringLiteral("CoreEventsReport"), QStringLiteral("OrvantaCore"));
    // A lookup that hands back the key itself is taken as a missing text, and the report's title
    // in the default language serves as the name.
    return name != key ? name
                       : localizedStringInLanguage(QStringLiteral("_EventsReport_Title"), LocalizationManager::defaultLocalizationIdentifier());
}

QStringList EventsReportGenerator::optionKeys() const
{
    using namespace EventsReportGeneratorDetail;
    return BaseReportGenerator::optionKeys() << kEnabledEvents << kFromYear << kToYear << kIncludeUndated << kSortOrder;
}

QStringList EventsReportGenerator::enabledEventIdentifiers() const
{
    return optionValues().value(EventsReportGeneratorDetail::kEnabledEvents).toStringList();
}

void EventsReportGenerator::setEnabledEventIdentifiers(const QStringList& identifiers)
{
    setValueForKey(identifiers, EventsReportGeneratorDetail::kEnabledEvents);
}

int EventsReportGenerator::fromYear() const
{
    return optionValues().value(EventsReportGeneratorDetail::kFromYear).toInt();
}

int EventsReportGenerator::toYear() const
{
    return optionValues().value(EventsReportGeneratorDetail::kToYear).toInt();
}

bool EventsReportGenerator::includeUndatedEvents() const
{
    return optionValues().value(EventsReportGeneratorDetail::kIncludeUndated).toBool();
}

EventsReportGenerator::SortOrder EventsReportGenerator::sortOrder() const
{
    return SortOrder(optionValues().value(EventsReportGeneratorDetail::kSortOrder).toInt());
}

QVariant EventsReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace EventsReportGeneratorDetail;
    if (key == kFromYear || key == kToYear) return DiagramGeneratorSupport::integerOption(value, 0, kLatestYear);
    // TypeThenDate is used as the highest allowed number, so it has to stay the last of the sort
    // orders or this bound must move with it. The list of enabled events is not handled here and
    // goes to the base class.
    if (key == kSortOrder) return DiagramGeneratorSupport::integerOption(value, 0, int(SortOrder::TypeThenDate));
    if (key == kIncludeUndated) return DiagramGeneratorSupport::boolOption(value);
    return BaseReportGenerator::validatedOptionValue(key, value);
}

bool EventsReportGenerator::canGenerate(Platform::Error* error) const
{
    if (managedObjectContext()) return true;
    // The caller may pass no error object; the false result alone then tells that there is no
    // tree.
    if (error)
        *error = Platform::Error(ReportGeneratorErrorDomain, ReportGeneratorNothingToShowError,
                                 localizedString(QStringLiteral("_EventsReport_Error_NoTree")), QString(),
                                 {{GenerateErrorKey, QStringLiteral("_EventsReport_Error_NoTree")}});
    return false;
}

// Filters first, then sorts by date, then by type if asked. The order of the last two steps
// matters, because the sort by type relies on the dates being in order already.
QList<TreeEventList::Entry> EventsReportGenerator::events() const
{
    using namespace EventsReportGeneratorDetail;
    QList<Entry> list = TreeEventList::entries(managedObjectContext(), enabledEventIdentifiers());
    // A period given backwards is read the right way round.
    int from = fromYear();
    int to = toYear();
    if (from && to && from > to) std::swap(from, to);
    const bool period = from || to;
    // An undated event cannot be placed inside a period, so setting either year drops such events
    // even when the option includes them.
    const bool undated = includeUndatedEvents() && !period;
    list.removeIf([&](const Entry& e) {
        if (!e.date.isValid()) return !undated;
        const int year = Event::yearOfDate(e.date);
        // True removes the entry. Both limits belong to the period: 1900 to 1910 keeps events of
        // 1900 and of 1910, and a limit of 0 removes nothing.
        return (from && year < from) || (to && year > to);
    });
    const SortOrder order = sortOrder();
    TreeEventList::sortByDate(list, order == SortOrder::DateDescending);
    if (order == SortOrder::TypeThenDate) {
        // Sorts pairs of rank and position instead of the entries, so each rank is worked out
        // once. The stable sort compares the rank alone and so keeps the dates in order within a
        // type: a marriage at 0 and births at 1 and 2 come out as 1, 2, 0.
        std::vector<std::pair<std::tuple<bool, int, qint64>, qsizetype>> keys;
        keys.reserve(size_t(list.size()));
        for (qsizetype i = 0; i < list.size(); ++i) keys.emplace_back(typeRank(list.at(i)), i);
        std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        QList<Entry> sorted;
        sorted.reserve(list.size());
        // Each position occurs once in keys, so no entry is moved from twice; the emptied list is
        // replaced right after.
        for (const auto& k : keys) sorted.append(std::move(list[k.second]));
        list = std::move(sorted);
    }
    return list;
}

ReportElementList EventsReportGenerator::generateElements(Platform::Error* error)
{
    using namespace EventsReportGeneratorDetail;
    Q_UNUSED(error);
    ReportBuilder b(*this);
    const QList<Entry> list = events();
    ReportElementList out;
    Writer(*this, b).write(out, list);
    // Has to come after write(), which sets the citation marks. When there are no notes the result
    // is null, and the gap before them is left out too.
    if (ReportElementRef notes = b.endnotes()) {
        out.append(b.spacer());
        out.append(notes);
    }
    return out;
}
