/*
 * Collects the record holders of a family tree and lays them out as a document, one block a
 * record. records() does the reading: it fetches persons, family events, families and child
 * relations, in that order, and fills hash tables that the later passes look up, so the passes
 * cannot be reordered freely. Each pass gathers candidates with a figure in years or a count, and
 * best() sorts them and cuts them to the number set in the options. generateElements() calls
 * records() once and writes the result as sentences or as boxed tables, finding titles and columns
 * by the numeric value of the Record.
 */
#include "OrvantaCore/Reports/DistinctivePersonReportGenerator.h"

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "OrvantaCore/Reports/TreeListSupport.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace DistinctivePersonReportGeneratorDetail {

using Record = DistinctivePersonReportGenerator::Record;
using Entry = DistinctivePersonReportGenerator::Entry;
using RecordEntries = DistinctivePersonReportGenerator::RecordEntries;
using PersonRef = Platform::Ref<Person>;

const QString kEntriesPerRecord = QStringLiteral("entriesPerRecord");
// Keep this within the 1 to 20 that validatedOptionValue() names, since the constructor puts it
// straight into the option map.
constexpr int DefaultEntries = 5;

// The text key part of each record, in the order of Record.
const char* const kRecordKeys[] = {"OldestAtDeath", "YoungestAtDeath", "LongestMarriage", "MostChildren",
                                   "YoungestParents", "OldestParents", "MostMarriages"};

// The column titles of each record's table (text keys "Column_..."), in the order of Record.
struct ColumnKeys {
    // Each string is the end of a text key: "Life" is looked up as
    // "DistinctivePersonReport_Column_Life".
    const char* first;
    const char* second;
    const char* figure;
};
// Indexed with int(Record), as kRecordKeys is, so a row out of place would put another record's
// titles over the figures.
const ColumnKeys kColumns[] = {
    {"Name", "Life", "Age"},        {"Name", "Life", "Age"},      {"Partners", "Married", "Years"}, {"Name", "Life", "Children"},
    {"Name", "Child", "Age"},       {"Name", "Child", "Age"},     {"Name", "Life", "Marriages"},
};
// Compares the two tables with each other only. A new Record needs a row in both, an entry in the
// list records() returns and a case in the switch of generateElements().
static_assert(std::size(kColumns) == std::size(kRecordKeys));

// Gives null for an object that is not a Person as well as for a null one, so callers test the
// result before using it.
Person* asPerson(const Platform::ManagedObjectRef& object)
{
    return dynamic_cast<Person*>(object.get());
}

// Whole calendar years (1900 to 1912 is twelve, leap days or not), the
// part of the year begun after them as the fraction; negative when to lies
// before from.
double yearsBetween(const QDateTime& from, const QDateTime& to)
{
    // Only the calendar days count; the time of day is dropped. Callers check that both dates are
    // valid first.
    const QDate start = from.date();
    const QDate end = to.date();
    if (end < start) return -1;
    int years = end.year() - start.year();
    // The difference of the year numbers is one too many when the last anniversary has not come
    // round. From 10 June 1900 to 1 March 1912 it is 12, but 10 June 1912 lies after the end, so
    // 11 remain.
    if (start.addYears(years) > end) --years;
    const QDate anniversary = start.addYears(years);
    // Dividing by 366 keeps the fraction below 1, as at most 365 days can follow the last
    // anniversary. In the example above, 265 days after 10 June 1911 give 11 + 265 / 366, about
    // 11.72, which the report prints as 11.
    return years + double(anniversary.daysTo(end)) / 366.0;
}

// The best count entries: the highest figures first (lowest with
// ascending), ties by name.
QList<Entry> best(std::vector<Entry> all, int count, bool ascending)
{
    std::vector<std::pair<QString, size_t>> names;
    // The sort compares the unrounded figures, so marriages of 50.9 and 50.1 years both print as
    // 50 but keep the longer one first. A marriage entry carries the man as its person, so equal
    // marriages go by his name. Entries equal in both respects stay in the order they were
    // collected.
    std::stable_sort(all.begin(), all.end(), [&](const Entry& a, const Entry& b) {
        if (a.figure != b.figure) return ascending ? a.figure < b.figure : a.figure > b.figure;
        const Person* pa = a.person ? a.person.get() : nullptr;
        const Person* pb = b.person ? b.person.get() : nullptr;
        const QString na = pa ? pa->fullNameForSorting() : QString();
        const QString nb = pb ? pb->fullNameForSorting() : QString();
        return na.localeAwareCompare(nb) < 0;
    });
    QList<Entry> kept;
    // Stops at whichever comes first, the end of the candidates or the count, so a small tree
    // gives a shorter list.
    for (size_t i = 0; i < all.size() && kept.size() < count; ++i) kept.append(all[i]);
    return kept;
}

} // namespace DistinctivePersonReportGeneratorDetail

DistinctivePersonReportGenerator::DistinctivePersonReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    optionValues().insert(DistinctivePersonReportGeneratorDetail::kEntriesPerRecord, DistinctivePersonReportGeneratorDetail::DefaultEntries);
}

QString DistinctivePersonReportGenerator::reportName()
{
    return Platform::localizedString(QStringLiteral("_DistinctivePersonReportTitle"), QStringLiteral("CoreDistinctivePersonsReport"),
                                     QStringLiteral("OrvantaCore"));
}

QStringList DistinctivePersonReportGenerator::optionKeys() const
{
    QStringList keys = BaseReportGenerator::optionKeys();
    keys.append(DistinctivePersonReportGeneratorDetail::kEntriesPerRecord);
    return keys;
}

int DistinctivePersonReportGenerator::entriesPerRecord() const
{
    return optionValues().value(DistinctivePersonReportGeneratorDetail::kEntriesPerRecord).toInt();
}

QVariant DistinctivePersonReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    // The lower bound matters: with a count of 0, best() would keep nothing and each record would
    // read as if nobody qualified.
    if (key == DistinctivePersonReportGeneratorDetail::kEntriesPerRecord) return DiagramGeneratorSupport::integerOption(value, 1, 20);
    return BaseReportGenerator::validatedOptionValue(key, value);
}

bool DistinctivePersonReportGenerator::canGenerate(Platform::Error* error) const
{
    return TreeListSupport::hasTree(*this, QStringLiteral("DistinctivePersonReport_Error_NoTree"), error);
}

// Works in passes that build on each other: shown must be filled before visible() is asked,
// divorces before the families are measured, and partners before the child relations are matched
// to parents. Without a context the list itself is empty; with one, all seven records come back,
// some perhaps without entries.
QList<DistinctivePersonReportGenerator::RecordEntries> DistinctivePersonReportGenerator::records() const
{
    using namespace DistinctivePersonReportGeneratorDetail;
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return {};
    const int count = entriesPerRecord();

    // Who may be shown, read once a person.
    QHash<const Person*, bool> shown;
    std::vector<Entry> oldest;
    // Kept for the whole method, because the last pass walks the same list again to pick up the
    // counts.
    const QList<Platform::ManagedObjectRef> persons = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
    shown.reserve(persons.size());
    for (const Platform::ManagedObjectRef& object : persons) {
        Person* person = asPerson(object);
        if (!person) continue;
        const bool visible = !TreeListSupport::detailsHidden(person);
        // Entered before the date checks below, so a person without a birth or death date can
        // still appear in the records of marriages, children and parents.
        shown.insert(person, visible);
        if (!visible || !PersonDates::birthDateAsDate(person).isValid() || !PersonDates::deathDateAsDate(person).isValid()) continue;
        const double age = PersonDates::getPersonAgeIfBirthAndDeathEventPresent(person);
        if (age >= 0) oldest.push_back({PersonRef(person), {}, {}, age});
    }
    // False for a missing partner, and also for a person who was not in the fetch, since the hash
    // answers false for an unknown key.
    const auto visible = [&](const PersonRef& person) { return person && shown.value(person.get()); };

    // Marriages: how often each person married, and how long each lasted
    // (from the marriage to the divorce, else to the first partner's death).
    QHash<const Platform::ManagedObject*, QDateTime> divorces;
    const QString divorceKey = QStringLiteral("_FamilyEvent_Divorce");
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("FamilyEvent")))) {
        auto* event = dynamic_cast<FamilyEvent*>(object.get());
        if (!event || event->isPrivate() || event->eventKey() != divorceKey) continue;
        // An undated divorce is kept too: the marriage ended, nobody knows when.
        const BaseObjectRef family = event->family();
        // With several divorce events for one family, the first valid date stays and an undated
        // one gives way to it. An invalid date in the hash therefore means a divorce is known but
        // no date for it is.
        if (family && !divorces.value(family.get()).isValid()) divorces.insert(family.get(), event->dateAsDate());
    }
    QHash<const Person*, int> marriages;
    QHash<const Platform::ManagedObject*, std::pair<PersonRef, PersonRef>> partners;
    std::vector<Entry> longest;
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Family")))) {
        auto* family = dynamic_cast<Family*>(object.get());
        if (!family) continue;
        const PersonRef man(asPerson(family->man()));
        const PersonRef woman(asPerson(family->woman()));
        // Kept for the child relations, which name a family and not the parents. Man and woman may
        // each be null here.
        partners.insert(family, {man, woman});
        if (family->isPrivate()) continue;
        // A family with only one partner recorded adds no marriage to that person.
        if (man && woman) {
            ++marriages[man.get()];
            ++marriages[woman.get()];
        }
        if (!visible(man) || !visible(woman)) continue;
        const QDateTime married = FamilyDates::marriageDateAsDate(family);
        if (!married.isValid()) continue;
        QDateTime ended = divorces.value(family);
        // contains() tells apart the two ways to get an invalid date. An undated divorce drops the
        // marriage, as its length is unknown; without a divorce the marriage is taken to last
        // until a death.
        if (divorces.contains(family) && !ended.isValid()) continue;
        if (!ended.isValid()) {
            const QDateTime manDied = PersonDates::deathDateAsDate(man.get());
            const QDateTime womanDied = PersonDates::deathDateAsDate(woman.get());
            // Both deaths must be dated. With only one known, the other partner may have died
            // earlier, and the length would come out too long.
            if (!manDied.isValid() || !womanDied.isValid()) continue;
            ended = std::min(manDied, womanDied);
        }
        const double years = yearsBetween(married, ended);
        // A negative result means the end lies before the wedding, and the marriage is left out.
        // The family goes into the entry because the report takes both partners, the date and the
        // place from it.
        if (years >= 0) longest.push_back({man, Platform::Ref<Family>(family), {}, years});
    }

    // Children and the parents' ages at their births.
    QHash<const Person*, int> children;
    // The two extremes for one parent, so that a person stands at most once in each of the two
    // parent records. A mother who was 19, 25 and 41 at three births keeps 19 as youngest and 41
    // as oldest; with a single birth both hold the same age.
    struct ParentAges {
        Entry youngest;
        Entry oldest;
    };
    QHash<const Person*, ParentAges> parentAges;
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("ChildRelation")))) {
        auto* relation = dynamic_cast<ChildRelation*>(object.get());
        if (!relation) continue;
        const PersonRef child(asPerson(relation->child()));
        const Platform::ManagedObjectRef family = relation->family();
        if (!child || !family) continue;
        const auto found = partners.constFind(family.get());
        // A relation whose family was not among those fetched has no known parents and is passed
        // over.
        if (found == partners.constEnd()) continue;
        // An invalid date stands for a hidden child as well as for an unknown birth, so one test
        // in the loop below covers both.
        const QDateTime born = visible(child) ? PersonDates::birthDateAsDate(child.get()) : QDateTime();
        for (const PersonRef& parent : {found->first, found->second}) {
            if (!parent) continue;
            // Counted before the checks that follow, so an adopted child or one without a birth
            // date still adds to the number of children, though it gives no parental age.
            ++children[parent.get()];
            // Ages of the parents by birth only: an adoption says nothing of them.
            if (!born.isValid() || !visible(parent) || relation->type() != ChildRelationTypeBiological) continue;
            const double age = PersonDates::ageAtDate(parent.get(), born);
            if (age < 0) continue;
            auto ages = parentAges.find(parent.get());
            if (ages == parentAges.end()) {
                // The first usable birth sets both extremes. Later ones replace them only when
                // strictly lower or higher, so of twins the one read first stays.
                parentAges.insert(parent.get(), {{parent, {}, child, age}, {parent, {}, child, age}});
                continue;
            }
            if (age < ages->youngest.figure) ages->youngest = {parent, {}, child, age};
            if (age > ages->oldest.figure) ages->oldest = {parent, {}, child, age};
        }
    }

    std::vector<Entry> mostChildren, youngestParents, oldestParents, mostMarriages;
    for (const Platform::ManagedObjectRef& object : persons) {
        Person* person = asPerson(object);
        // The counts above were made without looking at the parent's own privacy; hidden persons
        // are taken out here.
        if (!person || !shown.value(person)) continue;
        if (const int n = children.value(person); n > 0) mostChildren.push_back({PersonRef(person), {}, {}, double(n)});
        // One marriage is no distinction, so this record starts at two, while a single child is
        // enough for the one before.
        if (const int n = marriages.value(person); n > 1) mostMarriages.push_back({PersonRef(person), {}, {}, double(n)});
        if (const auto ages = parentAges.constFind(person); ages != parentAges.constEnd()) {
            youngestParents.push_back(ages->youngest);
            oldestParents.push_back(ages->oldest);
        }
    }
    // This copy has to be made before the return, where oldest is moved into best() and left
    // without usable contents. Both records draw on the same ages and differ only in the direction
    // of the sort.
    std::vector<Entry> youngest = oldest;
    return {
        {Record::OldestAtDeath, best(std::move(oldest), count, false)},
        {Record::YoungestAtDeath, best(std::move(youngest), count, true)},
        {Record::LongestMarriage, best(std::move(longest), count, false)},
        {Record::MostChildren, best(std::move(mostChildren), count, false)},
        {Record::YoungestParents, best(std::move(youngestParents), count, true)},
        {Record::OldestParents, best(std::move(oldestParents), count, false)},
        {Record::MostMarriages, best(std::move(mostMarriages), count, false)},
    };
}

ReportElementList DistinctivePersonReportGenerator::generateElements(Platform::Error* error)
{
    using namespace DistinctivePersonReportGeneratorDetail;
    using namespace GenealogyReportText;
    Q_UNUSED(error);
    ReportBuilder b(*this);
    ReportElementList out;
    out.append(b.titleBlock(b.plain(b.text(QStringLiteral("DistinctivePersonReport_Title")), ReportTextRole::Title),
                            b.text(QStringLiteral("DistinctivePersonReport_Subtitle"))));
    const auto text = [&](const QString& key) { return b.text(QStringLiteral("DistinctivePersonReport_") + key); };
    const QVariantMap& body = b.attributes(ReportTextRole::TableBody);
    const QVariantMap& small = b.attributes(ReportTextRole::Small);
    // "12 March 1850 – 3 May 1910"
    const auto lifeDates = [&](const Person* person) {
        return b.date(PersonDates::birthDate(person)) + QStringLiteral(" – ") + b.date(PersonDates::deathDate(person));
    };
    bool first = true;
    for (const RecordEntries& record : records()) {
        // The table is read by the value of the Record, not by the position in the list, so the
        // order of the report can change without touching the keys.
        const QString key = QLatin1String(kRecordKeys[int(record.record)]);
        const QString title = text(QStringLiteral("Record_") + key);
        // The figure as the record counts it: whole years, or a number.
        const QString figurePattern = text(QStringLiteral("Figure_") + key);
        const QString figureOne = text(QStringLiteral("FigureOne_") + key);
        if (useTextualStyle()) {
            out.append(b.heading(title, 2));
            if (record.entries.isEmpty()) {
                out.append(b.paragraph(b.plain(text(QStringLiteral("None")))));
                continue;
            }
            QList<AttributedString> items;
            for (const Entry& e : record.entries) {
                // Rounded down, as ages are told: 11.72 years count as 11. Only a figure of
                // exactly 1 after rounding takes the singular text; 0 takes the general one.
                const qint64 whole = qint64(std::floor(e.figure));
                const QString figure = whole == 1 ? figureOne : figurePattern.arg(whole);
                QList<AttributedString> pieces;
                if (record.record == Record::LongestMarriage) {
                    // Both partners can be used without a test, since records() admits a marriage
                    // only when man and woman are present and visible. Only these entries have a
                    // family, and only the parent records have a child, so the branches must not
                    // be mixed.
                    const auto [man, woman] = std::pair{asPerson(e.family->man()), asPerson(e.family->woman())};
                    pieces = {b.filled(text(QStringLiteral("Text_Couple")), {personName(b, man, true), personName(b, woman, true)}),
                              b.plain(figure), b.plain(b.datePhrase(FamilyDates::marriageDate(e.family.get())))};
                    items.append(b.filled(text(QStringLiteral("Text_Marriage")), pieces));
                } else if (record.record == Record::YoungestParents || record.record == Record::OldestParents) {
                    pieces = {personName(b, e.person.get(), true), b.plain(figure), personName(b, e.child.get(), false),
                              b.plain(b.datePhrase(PersonDates::birthDate(e.child.get())))};
                    items.append(b.filled(text(QStringLiteral("Text_Parent")), pieces));
                } else {
                    items.append(b.filled(text(QStringLiteral("Text_Entry")), {personName(b, e.person.get(), true), b.plain(figure)}));
                }
            }
            out.append(b.list(items));
            continue;
        }
        // Puts a gap between two boxes but none above the first. The textual branch has already
        // gone on to the next record and never gets here.
        if (!first) out.append(b.spacer());
        first = false;
        Platform::Ref<ReportSectionElement> box = b.boxedSection(title);
        if (record.entries.isEmpty()) {
            box->addChild(b.paragraph(b.plain(text(QStringLiteral("None")))));
            out.append(box);
            continue;
        }
        QList<ReportBuilder::Row> rows;
        QList<ReportBuilder::Column> columns;
        for (const Entry& e : record.entries) {
            // The column title names the unit.
            const QString figure = QString::number(qint64(std::floor(e.figure)));
            ReportBuilder::Row row;
            // The cells of each case follow the order of the titles in kColumns. A Record without
            // a case would give rows with no cells.
            switch (record.record) {
            case Record::LongestMarriage: {
                Person* man = asPerson(e.family->man());
                Person* woman = asPerson(e.family->woman());
                row.cells = {b.link(fullName(b, man), man, ReportTextRole::TableBody),
                             AttributedString(b.date(FamilyDates::marriageDate(e.family.get())), body), AttributedString(figure, body)};
                // The second partner and the place of the marriage go in as further lines for the
                // first two columns, which keeps a couple in one row.
                row.cellLines = {{b.link(fullName(b, woman), woman, ReportTextRole::TableBody)},
                                 {AttributedString(FamilyDates::marriagePlace(e.family.get()), small)}};
                break;
            }
            case Record::YoungestParents:
            case Record::OldestParents:
                row.cells = {b.link(fullName(b, e.person.get()), e.person.get(), ReportTextRole::TableBody),
                             b.link(fullName(b, e.child.get()), e.child.get(), ReportTextRole::TableBody), AttributedString(figure, body)};
                row.cellLines = {{AttributedString(lifeYears(e.person.get()), small)},
                                 {AttributedString(b.date(PersonDates::birthDate(e.child.get())), small)}};
                break;
            case Record::OldestAtDeath:
            case Record::YoungestAtDeath:
                row.cells = {b.link(fullName(b, e.person.get()), e.person.get(), ReportTextRole::TableBody),
                             AttributedString(lifeDates(e.person.get()), body), AttributedString(figure, body)};
                break;
            case Record::MostChildren:
            case Record::MostMarriages:
                row.cells = {b.link(fullName(b, e.person.get()), e.person.get(), ReportTextRole::TableBody),
                             AttributedString(lifeYears(e.person.get()), body), AttributedString(figure, body)};
                break;
            }
            rows.append(row);
        }
        const ColumnKeys& keys = kColumns[int(record.record)];
        box->addChild(b.factTable({{text(QStringLiteral("Column_") + QLatin1String(keys.first)), 0},
                                   {text(QStringLiteral("Column_") + QLatin1String(keys.second)), 0.34},
                                   {text(QStringLiteral("Column_") + QLatin1String(keys.figure)), 0.16}},
                                  rows));
        out.append(box);
    }
    return out;
}
