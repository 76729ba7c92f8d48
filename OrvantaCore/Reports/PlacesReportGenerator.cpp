/*
 * Builds a report of a tree's places from the events that happened there. generateElements gets
 * the groups from placeGroups, passes them to a Writer and then appends the endnotes, if there are
 * any. placeGroups files the events under their places and sorts the groups by country, region and
 * name; Writer walks that flat list and finds its headings as runs of neighbours with the same
 * country or region. Both the Writer and the text helpers work through one ReportBuilder, so its
 * endnotes are asked for once the writing is done. The listEvents option decides how events are
 * read as well as how they are shown.
 */
#include "OrvantaCore/Reports/PlacesReportGenerator.h"

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QHash>

#include <algorithm>
#include <tuple>
#include <vector>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace PlacesReportGeneratorDetail {

using namespace GenealogyReportText;
using Entry = TreeEventList::Entry;
using PlaceGroup = PlacesReportGenerator::PlaceGroup;

// The constructor stores the defaults under these keys and the accessors read them back, so both
// sides have to go through the same constants.
const QString kEnabledEvents = QStringLiteral("enabledEventIdentifiers");
const QString kListEvents = QStringLiteral("listEvents");
const QString kIncludeEmpty = QStringLiteral("includePlacesWithoutEvents");

// Blank parts are dropped before joining, so no stray comma appears: {" Springfield ", ""} gives
// "Springfield". A list of blanks gives an empty string, which callers take to mean that there is
// no name at this level.
QString joinedParts(const QStringList& parts)
{
    QStringList kept;
    for (const QString& part : parts)
        if (!part.trimmed().isEmpty()) kept.append(part.simplified());
    return kept.join(QStringLiteral(", "));
}

// Empty fields stay empty here, because the sorting, the headings and displayName each read
// emptiness as a level of the hierarchy. simplified() evens out white space, so "New  York" and
// "New York" come under one heading.
PlaceGroup groupOf(Place* place)
{
    PlaceGroup group;
    group.place = Platform::Ref<Place>(place);
    group.country = place->country().simplified();
    group.region = place->state().simplified();
    group.name = joinedParts({place->place(), place->county()});
    return group;
}

// Names compared as a reader looks them up: case aside, an empty one (the
// country's or region's own place) first, no country last.
int compareNames(const QString& a, const QString& b)
{
    // Two empty names pass this test and compare as equal below.
    if (a.isEmpty() != b.isEmpty()) return a.isEmpty() ? -1 : 1;
    return a.compare(b, Qt::CaseInsensitive);
}

// A strict order for std::sort that goes down the hierarchy and stops at the first level where the
// two groups differ.
bool inReportOrder(const PlaceGroup& a, const PlaceGroup& b)
{
    // Tested before compareNames, which would put the empty country first. Past this line either
    // both countries are empty or neither is.
    if (a.country.isEmpty() != b.country.isEmpty()) return !a.country.isEmpty();
    if (const int c = compareNames(a.country, b.country)) return c < 0;
    if (const int c = compareNames(a.region, b.region)) return c < 0;
    if (const int c = compareNames(a.name, b.name)) return c < 0;
    // Two places can share all their names. The object ID then decides, as std::sort would
    // otherwise leave their order open.
    return a.place->objectID() < b.place->objectID();
}

// key for several ("%1 events"), oneKey for one ("1 event").
QString countText(const ReportBuilder& b, const QString& key, const QString& oneKey, qsizetype count)
{
    // The singular text takes no argument. Zero goes to the other text, so it reads "0 events".
    if (count == 1) return b.text(oneKey);
    return b.text(key).arg(count);
}

QString coordinatesText(const Place* place)
{
    // A missing coordinate and an empty one give the same empty string: placeHeading then leaves
    // it out of the small print, and placesTable shows a blank cell.
    const Platform::Ref<Coordinate> coordinate = place->coordinate();
    if (!coordinate || coordinate->isEmpty()) return {};
    return Coordinate::userReadableLatitude(float(coordinate->latitude())) + QLatin1Char(' ')
        + Coordinate::userReadableLongitude(float(coordinate->longitude()));
}

// The name a place goes by under its heading: the town, else the region or
// country it is itself.
QString displayName(const PlaceGroup& g)
{
    if (!g.name.isEmpty()) return g.name;
    return g.region.isEmpty() ? g.country : g.region;
}

// The persons of an event, each a link with the years of life; "unknown"
// for a family without partners.
AttributedString personsOf(const ReportBuilder& b, const Entry& e, ReportTextRole role)
{
    QList<AttributedString> names;
    for (const Platform::Ref<Person>& person : e.persons) names.append(personName(b, person.get(), true, role));
    if (names.isEmpty()) return b.plain(b.text(QStringLiteral("_Report_UnknownName")), role);
    return b.joined(names, role);
}

// Counts over the half-open range from..to, the same form runEnd produces, so the bounds of a run
// can be passed straight in for the count in its heading.
qsizetype eventCount(const QList<PlaceGroup>& groups, qsizetype from, qsizetype to)
{
    qsizetype n = 0;
    for (qsizetype i = from; i < to; ++i) n += groups.at(i).events.size();
    return n;
}

// The end of the run of groups from start that share what same compares.
template <class Same>
qsizetype runEnd(const QList<PlaceGroup>& groups, qsizetype start, qsizetype end, Same same)
{
    // With an equality test for same, the group at start matches itself, so the result is at least
    // start + 1 for a non-empty range. The callers' loops rely on this to move forward.
    qsizetype i = start;
    while (i < end && same(groups.at(start), groups.at(i))) ++i;
    return i;
}

// Turns the sorted groups into report elements. It keeps references to the generator and the
// builder, so it must not outlive either; generateElements uses it as a temporary within one
// statement.
class Writer {
public:
    Writer(PlacesReportGenerator& generator, ReportBuilder& b) : g(generator), b(b) {}

    void write(ReportElementList& out, const QList<PlaceGroup>& groups, qsizetype withoutPlace)
    {
        // Written even when there are no groups, with both counts at 0. The event count covers the
        // events filed under a place; those without one get their own line at the end.
        out.append(b.titleBlock(b.plain(b.text(QStringLiteral("_PlacesReport_Title")), ReportTextRole::Title),
                                countText(b, QStringLiteral("_PlacesReport_PlaceCount"), QStringLiteral("_PlacesReport_PlaceCount_One"), groups.size()) + QStringLiteral(", ")
                                    + countText(b, QStringLiteral("_PlacesReport_EventCount"), QStringLiteral("_PlacesReport_EventCount_One"), eventCount(groups, 0, groups.size()))));
        if (groups.isEmpty()) out.append(b.paragraph(b.plain(b.text(QStringLiteral("_PlacesReport_Empty")))));
        // The loop has no step of its own, since start jumps to the end of the run. Countries A,
        // A, B lead to two calls, for the ranges 0..2 and 2..3.
        for (qsizetype start = 0; start < groups.size();) {
            const qsizetype end = runEnd(groups, start, groups.size(), [](const PlaceGroup& a, const PlaceGroup& x) { return a.country == x.country; });
            country(out, groups, start, end);
            start = end;
        }
        if (withoutPlace > 0) {
            out.append(b.spacer());
            out.append(b.paragraph(b.plain(countText(b, QStringLiteral("_PlacesReport_WithoutPlace"), QStringLiteral("_PlacesReport_WithoutPlace_One"), withoutPlace), ReportTextRole::Small)));
        }
    }

private:
    QString titleWithCount(const QString& title, qsizetype events) const
    {
        return title + QStringLiteral(" (") + countText(b, QStringLiteral("_PlacesReport_EventCount"), QStringLiteral("_PlacesReport_EventCount_One"), events) + QLatin1Char(')');
    }

    // The range shares one country, so its first group can speak for the heading. With listed
    // events the range is cut again into runs of one region; without them it becomes a single
    // table, whichever style is chosen.
    void country(ReportElementList& out, const QList<PlaceGroup>& groups, qsizetype start, qsizetype end)
    {
        const QString name = groups.at(start).country.isEmpty() ? b.text(QStringLiteral("_PlacesReport_OtherPlaces")) : groups.at(start).country;
        out.append(b.heading(titleWithCount(name, eventCount(groups, start, end)), 1));
        if (!g.listEvents()) {
            placesTable(out, groups, start, end);
            return;
        }
        for (qsizetype i = start; i < end;) {
            const qsizetype regionEnd = runEnd(groups, i, end, [](const PlaceGroup& a, const PlaceGroup& x) { return a.region == x.region; });
            // The country's own places need no second heading of its name.
            const QString& region = groups.at(i).region;
            // An empty title means no heading in the textual style and is handed to boxedSection
            // as it is in the graphical one.
            const QString title = region.isEmpty() ? QString() : titleWithCount(region, eventCount(groups, i, regionEnd));
            if (g.useTextualStyle()) {
                if (!title.isEmpty()) out.append(b.heading(title, 2));
                for (qsizetype p = i; p < regionEnd; ++p) textualPlace(out, groups.at(p));
            } else {
                Platform::Ref<ReportSectionElement> box = b.boxedSection(title);
                for (qsizetype p = i; p < regionEnd; ++p) graphicalPlace(box.get(), groups.at(p));
                out.append(box);
                out.append(b.spacer());
            }
            i = regionEnd;
        }
    }

    // The place's name as a heading that links to it, then its coordinates
    // and count in small print.
    void placeHeading(ReportContainerElement* into, const PlaceGroup& group)
    {
        Platform::Ref<ReportTextElement> heading =
            ReportTextElement::create(b.link(displayName(group), group.place.get(), ReportTextRole::Heading3));
        // Keeps the heading together with the small print that follows it.
        heading->setKeepWithNext(true);
        heading->setOutlineLevel(3);
        into->addChild(heading);
        QStringList facts;
        const QString coordinates = coordinatesText(group.place.get());
        if (!coordinates.isEmpty()) facts.append(coordinates);
        facts.append(group.events.isEmpty() ? b.text(QStringLiteral("_PlacesReport_NoEvents"))
                                            : countText(b, QStringLiteral("_PlacesReport_EventCount"), QStringLiteral("_PlacesReport_EventCount_One"), group.events.size()));
        Platform::Ref<ReportTextElement> line = ReportTextElement::create(b.plain(facts.join(QStringLiteral(" · ")), ReportTextRole::Small));
        // The small print is tied to what follows only if the place has events. Otherwise the next
        // element belongs to another place.
        line->setKeepWithNext(!group.events.isEmpty());
        into->addChild(line);
    }

    void graphicalPlace(ReportSectionElement* box, const PlaceGroup& group)
    {
        placeHeading(box, group);
        // Without events there is no table; the heading and the "no events" line are all such a
        // place shows.
        if (group.events.isEmpty()) return;
        QList<ReportBuilder::Row> rows;
        rows.reserve(group.events.size());
        for (const Entry& e : group.events) {
            ReportBuilder::Row row;
            // The date cell is mutable so that the event's citation marks can be added behind the
            // date.
            MutableAttributedString when(b.plain(b.date(e.event->date()), ReportTextRole::TableBody));
            b.appendCitationMarks(when, e.event.get(), ReportTextRole::TableBody);
            row.cells = {b.plain(eventName(b, e.event.get()), ReportTextRole::TableBody), when, personsOf(b, e, ReportTextRole::TableBody)};
            rows.append(row);
        }
        box->addChild(b.factTable({{b.text(QStringLiteral("_PlacesReport_Column_Event")), 0.24},
                                   {b.text(QStringLiteral("_PlacesReport_Column_Date")), 0.2},
                                   {b.text(QStringLiteral("_PlacesReport_Column_Persons")), 0}},
                                  rows));
    }

    void textualPlace(ReportElementList& out, const PlaceGroup& group)
    {
        // placeHeading adds to a container, not to an element list, so each place gets a section
        // of its own to hold its heading and its sentences.
        Platform::Ref<ReportSectionElement> section = ReportSectionElement::create();
        placeHeading(section.get(), group);
        QList<AttributedString> items;
        for (const Entry& e : group.events) {
            // The arguments go in by position: event name, persons, date phrase. Whoever changes
            // this order has to change the localized sentence with it.
            MutableAttributedString sentence(b.sentence(b.text(QStringLiteral("_PlacesReport_Sentence")),
                                                        {b.plain(eventName(b, e.event.get())), personsOf(b, e, ReportTextRole::Body),
                                                         b.plain(b.datePhrase(e.event->date()))}));
            b.appendCitationMarks(sentence, e.event.get());
            items.append(sentence);
        }
        if (!items.isEmpty()) section->addChild(b.list(items));
        out.append(section);
    }

    // Without the events: one table of the country's places.
    void placesTable(ReportElementList& out, const QList<PlaceGroup>& groups, qsizetype start, qsizetype end)
    {
        QList<ReportBuilder::Row> rows;
        for (qsizetype i = start; i < end; ++i) {
            const PlaceGroup& group = groups.at(i);
            ReportBuilder::Row row;
            // This table has no region headings, so the region joins the name: "Springfield" in
            // "Illinois" gives "Springfield, Illinois". If both are empty, displayName falls back
            // to the country.
            const QString name = joinedParts({group.name, group.region});
            row.cells = {b.link(name.isEmpty() ? displayName(group) : name, group.place.get(), ReportTextRole::TableBody),
                         b.plain(coordinatesText(group.place.get()), ReportTextRole::TableBody),
                         b.plain(QString::number(group.events.size()), ReportTextRole::TableBody)};
            rows.append(row);
        }
        out.append(b.factTable({{b.text(QStringLiteral("_PlacesReport_Column_Place")), 0.5},
                                {b.text(QStringLiteral("_PlacesReport_Column_Coordinates")), 0.32},
                                {b.text(QStringLiteral("_PlacesReport_Column_Events")), 0}},
                               rows));
        out.append(b.spacer());
    }

    PlacesReportGenerator& g;
    ReportBuilder& b;
};

} // namespace PlacesReportGeneratorDetail

PlacesReportGenerator::PlacesReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    using namespace PlacesReportGeneratorDetail;
    optionValues().insert(kEnabledEvents, TreeEventList::allEventKeys());
    optionValues().insert(kListEvents, true);
    optionValues().insert(kIncludeEmpty, false);
}

QString PlacesReportGenerator::reportName()
{
    // A result equal to the key is taken as a missing text. The report's title in the default
    // language then serves as the name.
    const QString key = QStringLiteral("_PlacesReportGeneratorTitle");
    const QString name = Platform::localizedString(key, QStringLiteral("CorePlacesReport"), QStringLiteral("OrvantaCore"));
    return name != key ? name
                       : localizedStringInLanguage(QStringLiteral("_PlacesReport_Title"), LocalizationManager::defaultLocalizationIdentifier());
}

QStringList PlacesReportGenerator::optionKeys() const
{
    using namespace PlacesReportGeneratorDetail;
    return BaseReportGenerator::optionKeys() << kEnabledEvents << kListEvents << kIncludeEmpty;
}

QStringList PlacesReportGenerator::enabledEventIdentifiers() const
{
    return optionValues().value(PlacesReportGeneratorDetail::kEnabledEvents).toStringList();
}

void PlacesReportGenerator::setEnabledEventIdentifiers(const QStringList& identifiers)
{
    setValueForKey(identifiers, PlacesReportGeneratorDetail::kEnabledEvents);
}

bool PlacesReportGenerator::listEvents() const
{
    return optionValues().value(PlacesReportGeneratorDetail::kListEvents).toBool();
}

bool PlacesReportGenerator::includePlacesWithoutEvents() const
{
    return optionValues().value(PlacesReportGeneratorDetail::kIncludeEmpty).toBool();
}

// The two switches are turned into booleans here. Other keys, the event list among them, are left
// to the base class.
QVariant PlacesReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace PlacesReportGeneratorDetail;
    if (key == kListEvents || key == kIncludeEmpty) return DiagramGeneratorSupport::boolOption(value);
    return BaseReportGenerator::validatedOptionValue(key, value);
}

// A context is enough, whatever it holds: a tree without places still gets a report, with the
// paragraph for the empty case. error may be null, and the caller then learns no more than false.
bool PlacesReportGenerator::canGenerate(Platform::Error* error) const
{
    if (managedObjectContext()) return true;
    if (error)
        *error = Platform::Error(ReportGeneratorErrorDomain, ReportGeneratorNothingToShowError,
                                 localizedString(QStringLiteral("_PlacesReport_Error_NoTree")), QString(),
                                 {{GenerateErrorKey, QStringLiteral("_PlacesReport_Error_NoTree")}});
    return false;
}

QList<PlacesReportGenerator::PlaceGroup> PlacesReportGenerator::placeGroups(qsizetype* eventsWithoutPlace) const
{
    using namespace PlacesReportGeneratorDetail;
    // Reset before the early return, so the caller's count is defined even without a context.
    if (eventsWithoutPlace) *eventsWithoutPlace = 0;
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return {};
    // Without the events listed only their number shows: no dates, no order.
    QList<Entry> events = TreeEventList::entries(context, enabledEventIdentifiers(), listEvents());
    if (listEvents()) TreeEventList::sortByDate(events);
    QList<PlaceGroup> groups;
    // Holds positions, not references, because groups may move its elements as it grows. The sort
    // at the end makes the positions stale, so no lookup may follow it.
    QHash<const Place*, qsizetype> indexOf;
    // Finds the group of a place or creates it on first sight. The returned reference holds only
    // until the next append, so callers use it at once and do not keep it.
    auto groupFor = [&](Place* place) -> PlaceGroup& {
        auto found = indexOf.constFind(place);
        if (found != indexOf.constEnd()) return groups[*found];
        // The size before the append is the index the new group will have, so the insert has to
        // come first.
        indexOf.insert(place, groups.size());
        groups.append(groupOf(place));
        return groups.last();
    };
    // Gives each stored place its group before the events are filed, so places that receive none
    // stay in the list. Without this option a group comes into being with its first event.
    if (includePlacesWithoutEvents()) {
        for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Place"))))
            if (auto* place = dynamic_cast<Place*>(object.get()); place && !place->isDeleted()) groupFor(place);
    }
    for (Entry& e : events) {
        // An event at a deleted place counts as one without a place.
        if (!e.place || e.place->isDeleted()) {
            if (eventsWithoutPlace) ++*eventsWithoutPlace;
            continue;
        }
        Place* place = e.place.get();
        // The entry is moved away here, so its place was fetched beforehand. Appending keeps the
        // date order, because the events were sorted before they were distributed.
        groupFor(place).events.append(std::move(e));
    }
    std::sort(groups.begin(), groups.end(), inReportOrder);
    return groups;
}

ReportElementList PlacesReportGenerator::generateElements(Platform::Error* error)
{
    using namespace PlacesReportGeneratorDetail;
    Q_UNUSED(error);
    ReportBuilder b(*this);
    qsizetype withoutPlace = 0;
    const QList<PlaceGroup> groups = placeGroups(&withoutPlace);
    ReportElementList out;
    Writer(*this, b).write(out, groups, withoutPlace);
    // Asked for after the writing, since the citation marks are added through b while the events
    // are written.
    if (ReportElementRef notes = b.endnotes()) {
        out.append(b.spacer());
        out.append(notes);
    }
    return out;
}
