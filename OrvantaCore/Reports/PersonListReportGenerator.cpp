/*
 * Lists every person of the tree in one of four orders, as tables or as lines of text, with
 * optional headings between groups. entries() fetches the persons and works out their sort keys
 * and group label in one go, then sorts them. generateElements() walks the sorted vector in runs
 * of equal group, asks factsOf() for what may be shown of each person, and hands the result to
 * lifePhrase() for text or to RowMaker and DateTexts for tables. Whether a person is hidden is
 * settled once in entries() and respected from there on.
 */
#include "OrvantaCore/Reports/PersonListReportGenerator.h"

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "OrvantaCore/Reports/ReportElements.h"
#include "OrvantaCore/Reports/TreeListSupport.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <algorithm>
#include <optional>
#include <vector>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace PersonListReportGeneratorDetail {

using SortOrder = PersonListReportGenerator::SortOrder;

const QString kSortOrder = QStringLiteral("sortOrder");
const QString kGroupHeadings = QStringLiteral("groupHeadings");
const QString kShowSex = QStringLiteral("showSex");
const QString kShowPlaces = QStringLiteral("showPlaces");
const QString kShowAge = QStringLiteral("showAge");
// The constructor, optionKeys() and validatedOptionValue() loop over this table, so a new switch
// added here gets its default of true, its key and its check; generateElements() must still read
// it.
const QString* const kFlags[] = {&kGroupHeadings, &kShowSex, &kShowPlaces, &kShowAge};

// A person of the list with what it is sorted and grouped by, read once.
struct Entry {
    Platform::Ref<Person> person;
    // Shown by name only. factsOf() returns nothing for such a person.
    bool hidden = false;
    // Optional because a QCollatorSortKey can't be made empty. Each case of the switch in
    // entries() fills both, and the comparison reads them without a test.
    std::optional<QCollatorSortKey> first;
    std::optional<QCollatorSortKey> second;
    // Stays false in the two date orders, where names do no more than break ties.
    bool firstEmpty = false;
    // Numbers from orderOfDate() that can be compared directly, which spares the sort any date
    // reading.
    qint64 birth = 0;
    qint64 death = 0;
    // The heading text itself. Persons belong together when these strings are equal, so it is the
    // same in the report's language for all of a group.
    QString group;
};

// Leaves out blank parts, so that a missing middle name or place causes no double or trailing
// space: "Anna", "" and "Maria" give "Anna Maria".
QString joinedWords(const QStringList& words)
{
    QStringList kept;
    for (const QString& word : words)
        if (!word.trimmed().isEmpty()) kept.append(word.trimmed());
    return kept.join(QLatin1Char(' '));
}

std::vector<Entry> entries(const PersonListReportGenerator& generator, SortOrder order, const ReportBuilder& b)
{
    using namespace TreeListSupport;
    const SortKeys keys(generator.localizationIdentifier());
    std::vector<Entry> list;
    Platform::ManagedObjectContext* context = generator.managedObjectContext();
    const QList<Platform::ManagedObjectRef> persons = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
    list.reserve(size_t(persons.size()));
    for (const Platform::ManagedObjectRef& object : persons) {
        auto* person = dynamic_cast<Person*>(object.get());
        // Objects that aren't of the Person class are skipped and don't show in the report's total
        // either.
        if (!person) continue;
        Entry e;
        e.person = Platform::Ref<Person>(person);
        e.hidden = detailsHidden(person);
        const QString last = person->lastName().trimmed();
        const QString given = joinedWords({person->firstName(), person->nameMiddle()});
        // Null dates for a hidden person, so that neither its place in a date order nor its decade
        // heading gives away what the row leaves out.
        const QDateTime born = e.hidden ? QDateTime() : PersonDates::birthDateAsDate(person);
        const QDateTime died = e.hidden ? QDateTime() : PersonDates::deathDateAsDate(person);
        e.birth = orderOfDate(born);
        e.death = orderOfDate(died);
        switch (order) {
        case SortOrder::LastName:
            e.first = keys.key(last);
            e.second = keys.key(given);
            e.firstEmpty = last.isEmpty();
            e.group = initialOf(last);
            // The label is set here because initialOf() gives an empty string without a name, and
            // an empty heading would say nothing.
            if (e.group.isEmpty()) e.group = b.text(QStringLiteral("_PersonListReport_Group_NoLastName"));
            break;
        case SortOrder::FirstName:
            e.first = keys.key(given);
            e.second = keys.key(last);
            e.firstEmpty = given.isEmpty();
            e.group = initialOf(given);
            if (e.group.isEmpty()) e.group = b.text(QStringLiteral("_PersonListReport_Group_NoFirstName"));
            break;
        // Both date orders sort equal dates by name; the decade comes from the same date that is
        // sorted by, so the headings follow the order.
        case SortOrder::BirthDate:
        case SortOrder::DeathDate:
            e.first = keys.key(last);
            e.second = keys.key(given);
            e.group = decadeOf(order == SortOrder::BirthDate ? born : died);
            if (e.group.isEmpty()) e.group = b.text(QStringLiteral("_PersonListReport_Group_NoDate"));
            break;
        }
        list.push_back(std::move(e));
    }
    // Here a and b are entries, and b hides the report builder of that name. An empty leading name
    // goes last, whatever the collation makes of an empty string.
    const auto byNames = [](const Entry& a, const Entry& b) {
        if (a.firstEmpty != b.firstEmpty) return b.firstEmpty;
        if (const int c = a.first->compare(*b.first)) return c < 0;
        return a.second->compare(*b.second) < 0;
    };
    // Stable, so persons equal in all that is compared keep the order of the fetch.
    std::stable_sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
        switch (order) {
        case SortOrder::LastName:
        case SortOrder::FirstName:
            if (byNames(a, b)) return true;
            // Asked both ways round: when neither person comes before the other by name, the
            // earlier birth decides, which puts namesakes in order of age.
            if (byNames(b, a)) return false;
            return a.birth < b.birth;
        case SortOrder::BirthDate:
            if (a.birth != b.birth) return a.birth < b.birth;
            return byNames(a, b);
        case SortOrder::DeathDate:
            if (a.death != b.death) return a.death < b.death;
            return byNames(a, b);
        }
        // Reached by no known order; treating all entries as equal keeps the comparison valid.
        return false;
    });
    return list;
}

// The name as the list shows it: last name first in last-name order.
QString listName(const ReportBuilder& b, const Person* person, SortOrder order)
{
    if (order == SortOrder::LastName && !person->lastName().trimmed().isEmpty()) {
        // Keeps the lowest two bits of the name format in use and adds 4: a format of 2 becomes 6,
        // and one of 7 stays 7. An empty result falls through to the full name.
        const QString name = Person::formattedName(person->nameParts(), 4 | (Person::nameFormat() & 3)).simplified();
        if (!name.isEmpty()) return name;
    }
    return GenealogyReportText::fullName(b, person);
}

// The facts of a row, empty for a person shown by name only.
struct Facts {
    QString sex, born, bornPlace, died, diedPlace, age;
    // The dates come from a christening (burial), no birth (death) being dated.
    bool christened = false;
    bool buried = false;
};

Facts factsOf(const ReportBuilder& b, const Entry& e, const TreeListSupport::LifePlaces& places, bool withPlaces)
{
    // Returned before any date, place or sex is read, so both layouts get blank facts for a hidden
    // person without testing each one.
    if (e.hidden) return {};
    const Person* person = e.person.get();
    Facts f;
    f.sex = GenealogyReportText::sex(b, person, true);
    f.born = PersonDates::birthDate(person).trimmed();
    f.died = PersonDates::deathDate(person).trimmed();
    // A date without a birth event must come from the christening, and likewise from the burial
    // for a death. This is why the places map is needed even when places aren't shown.
    f.christened = !f.born.isEmpty() && !places.birthEvent;
    f.buried = !f.died.isEmpty() && !places.deathEvent;
    if (withPlaces) {
        f.bornPlace = places.birth;
        f.diedPlace = places.death;
    }
    // Without a valid death date no age is worked out and -1 goes to ageText(), so a person with
    // no dated death isn't given an age up to today.
    const double age = PersonDates::deathDateAsDate(person).isValid() ? PersonDates::getPersonAgeIfBirthAndDeathEventPresent(person) : -1;
    f.age = ReportBuilder::ageText(age);
    return f;
}

// "born on 12 May 1850 in Bremen"; empty without date and place.
QString lifePhrase(const ReportBuilder& b, const std::pair<QString, QString>& keys, bool female, const QString& date,
                   const QString& place)
{
    // Date and place are each optional: either alone still makes a phrase, and joinedWords() drops
    // the missing one.
    const QString what = joinedWords(
        {b.datePhrase(date), place.isEmpty() ? QString() : b.text(QStringLiteral("_PersonListReport_Text_InPlace")).arg(place)});
    if (what.isEmpty()) return QString();
    // Keys holds the male pattern first and the female second, as whole sentences, because in some
    // languages the verb changes with the sex.
    return b.text(female ? keys.second : keys.first).arg(what);
}

// Table rows as ReportBuilder::factTable makes them, the style's padding,
// rule and border read once for the whole list rather than once a cell (a
// list of the whole tree has half a million cells).
class RowMaker {
public:
    // Copies what it needs from the style, so later changes to the style don't reach the rows, and
    // the builder isn't needed after construction.
    explicit RowMaker(const ReportBuilder& b)
        : empty_(QString(), b.attributes(ReportTextRole::TableBody))
    {
        const double padding = b.style().cellPadding();
        padding_ = QMarginsF(padding, padding * 0.75, padding, padding * 0.75);
        const QColor rule = b.style().colorWithKey(RuleColorKey);
        rule_ = rule.isValid() ? rule : QColor(160, 160, 160);
        border_ = {0, 0, b.style().tableBorderWidth(), 0};
    }

    // Makes a cell of each inner list and a text element of each line in it. Blank lines are
    // dropped, so a date without a place takes up one line and not two.
    Platform::Ref<ReportTableRowElement> row(const QList<QList<AttributedString>>& cells) const
    {
        Platform::Ref<ReportTableRowElement> row = ReportTableRowElement::create();
        for (const QList<AttributedString>& lines : cells) {
            Platform::Ref<ReportTableCellElement> cell = ReportTableCellElement::create();
            cell->setPadding(padding_);
            bool any = false;
            for (const AttributedString& line : lines) {
                if (line.isEmpty()) continue;
                cell->addChild(ReportTextElement::create(line));
                any = true;
            }
            // An empty cell still holds an empty line, so the row keeps its height.
            if (!any) cell->addChild(ReportTextElement::create(empty_));
            cell->setBorderWidths(border_);
            cell->setBottomBorderColor(rule_);
            row->addCell(cell);
        }
        return row;
    }

private:
    AttributedString empty_;
    QMarginsF padding_;
    QColor rule_;
    QList<double> border_;
};

// Dates as the report shows them, each text read once: a tree repeats its
// dates (years above all) many times.
class DateTexts {
public:
    explicit DateTexts(const ReportBuilder& b) : b_(b) {}
    QString operator()(const QString& text)
    {
        auto found = cache_.constFind(text);
        if (found == cache_.constEnd()) found = cache_.insert(text, b_.date(text));
        return *found;
    }

private:
    // A reference, so the builder has to outlive this object; in generateElements() it does, being
    // declared first.
    const ReportBuilder& b_;
    // Keyed by the date text as stored. A tree with a thousand births in "1850" has it formatted
    // once.
    QHash<QString, QString> cache_;
};

} // namespace PersonListReportGeneratorDetail

PersonListReportGenerator::PersonListReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    using namespace PersonListReportGeneratorDetail;
    optionValues().insert(kSortOrder, int(SortOrder::LastName));
    for (const QString* key : kFlags) optionValues().insert(*key, true);
}

QString PersonListReportGenerator::reportName()
{
    return localizedStringInLanguage(QStringLiteral("_PersonListReport_Name"), LocalizationManager::defaultLocalizationIdentifier());
}

QStringList PersonListReportGenerator::optionKeys() const
{
    using namespace PersonListReportGeneratorDetail;
    QStringList keys = BaseReportGenerator::optionKeys();
    keys.append(kSortOrder);
    for (const QString* key : kFlags) keys.append(*key);
    return keys;
}

PersonListReportGenerator::SortOrder PersonListReportGenerator::sortOrder() const
{
    // The cast checks nothing; it relies on validatedOptionValue() limiting the number to 0 to 3.
    return SortOrder(optionValues().value(PersonListReportGeneratorDetail::kSortOrder).toInt());
}

bool PersonListReportGenerator::flag(const QString& key) const
{
    return optionValues().value(key).toBool();
}

QVariant PersonListReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace PersonListReportGeneratorDetail;
    if (key == kSortOrder) return DiagramGeneratorSupport::integerOption(value, 0, 3);
    for (const QString* flagKey : kFlags)
        if (*flagKey == key) return DiagramGeneratorSupport::boolOption(value);
    return BaseReportGenerator::validatedOptionValue(key, value);
}

bool PersonListReportGenerator::canGenerate(Platform::Error* error) const
{
    return TreeListSupport::hasTree(*this, QStringLiteral("_PersonListReport_Error_NoTree"), error);
}

ReportElementList PersonListReportGenerator::generateElements(Platform::Error* error)
{
    using namespace PersonListReportGeneratorDetail;
    Q_UNUSED(error);
    ReportBuilder b(*this);
    const SortOrder order = sortOrder();
    const bool grouped = flag(kGroupHeadings);
    const bool withSex = flag(kShowSex);
    const bool withPlaces = flag(kShowPlaces);
    const bool withAge = flag(kShowAge);
    const bool textual = useTextualStyle();

    // Everything sorted is held in memory for the whole run; the loop below refers to its entries
    // in place.
    const std::vector<Entry> list = entries(*this, order, b);
    // Read once for the whole tree and looked up by object ID. It is needed without showPlaces
    // too, since it tells a birth from a christening and a death from a burial.
    const QHash<qint64, TreeListSupport::LifePlaces> places = TreeListSupport::personPlaces(managedObjectContext());

    ReportElementList out;
    out.append(b.titleBlock(b.plain(b.text(QStringLiteral("_PersonListReport_Title")), ReportTextRole::Title),
                            b.text(QStringLiteral("_PersonListReport_Subtitle")).arg(list.size())));
    if (list.empty()) {
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("_PersonListReport_Empty")))));
        return out;
    }

    // The cells of each row below are added under the same switches and in this same order: name,
    // sex, born, died, age. A change to one needs the same change to the other.
    QList<ReportBuilder::Column> columns{{b.text(QStringLiteral("_PersonListReport_Column_Name")), 0}};
    if (withSex) columns.append({b.text(QStringLiteral("_PersonListReport_Column_Sex")), 0.06});
    columns.append({b.text(QStringLiteral("_PersonListReport_Column_Born")), 0.25});
    columns.append({b.text(QStringLiteral("_PersonListReport_Column_Died")), 0.25});
    if (withAge) columns.append({b.text(QStringLiteral("_PersonListReport_Column_Age")), 0.07});

    const QVariantMap& body = b.attributes(ReportTextRole::TableBody);
    const QVariantMap& small = b.attributes(ReportTextRole::Small);
    const auto bornKey = std::pair(QStringLiteral("_PersonListReport_Text_Born_Male"), QStringLiteral("_PersonListReport_Text_Born_Female"));
    const auto diedKey = std::pair(QStringLiteral("_PersonListReport_Text_Died_Male"), QStringLiteral("_PersonListReport_Text_Died_Female"));
    const auto christenedKey = std::pair(QStringLiteral("_PersonListReport_Text_Christened_Male"), QStringLiteral("_PersonListReport_Text_Christened_Female"));
    const auto buriedKey = std::pair(QStringLiteral("_PersonListReport_Text_Buried_Male"), QStringLiteral("_PersonListReport_Text_Buried_Female"));
    const QString christenedMark = b.text(QStringLiteral("_PersonListReport_Christened"));
    const QString buriedMark = b.text(QStringLiteral("_PersonListReport_Buried"));
    const QString agedKey = b.text(QStringLiteral("_PersonListReport_Text_Aged"));
    const QString sexPattern = b.text(QStringLiteral("_PersonListReport_Text_Sex"));

    const RowMaker rows(b);
    DateTexts dates(b);
    // One turn for each group, with start and end marking its half-open range. For groups A, A, B
    // the ranges are 0 to 2 and 2 to 3. Without headings the single range is the whole list.
    for (size_t start = 0; start < list.size();) {
        size_t end = start + 1;
        if (grouped)
            while (end < list.size() && list[end].group == list[start].group) ++end;
        else
            end = list.size();
        if (grouped) out.append(b.heading(list[start].group, 2));
        if (textual) {
            QList<AttributedString> items;
            items.reserve(qsizetype(end - start));
            for (size_t i = start; i < end; ++i) {
                const Entry& e = list[i];
                // A person missing from the map gets a default LifePlaces.
                const Facts f = factsOf(b, e, places.value(e.person->objectID()), withPlaces);
                MutableAttributedString item(b.link(listName(b, e.person.get(), order), e.person.get()));
                // A hidden person's line ends after the linked name.
                if (!e.hidden) {
                    const bool female = e.person->isFemale();
                    QStringList parts;
                    if (withSex && !f.sex.isEmpty()) item.append(sexPattern.arg(f.sex), b.attributes(ReportTextRole::Body));
                    // Takes the date as stored, because lifePhrase() words it through
                    // datePhrase(); the table goes through the cache instead.
                    parts.append(lifePhrase(b, f.christened ? christenedKey : bornKey, female, f.born, f.bornPlace));
                    parts.append(lifePhrase(b, f.buried ? buriedKey : diedKey, female, f.died, f.diedPlace));
                    if (withAge && !f.age.isEmpty()) parts.append(agedKey.arg(f.age));
                    // lifePhrase() gives an empty string when it knows nothing. Such parts must go
                    // before the join, or the line would show two commas in a row.
                    parts.removeAll(QString());
                    if (!parts.isEmpty()) item.append(QStringLiteral(", ") + parts.join(QStringLiteral(", ")), b.attributes(ReportTextRole::Body));
                }
                items.append(item);
            }
            out.append(b.list(items));
        } else {
            // Each group gets a table of its own, so the column titles stand again under every
            // heading.
            Platform::Ref<ReportTableElement> table = b.factTable(columns, {});
            QList<QList<AttributedString>> cells;
            for (size_t i = start; i < end; ++i) {
                const Entry& e = list[i];
                const Facts f = factsOf(b, e, places.value(e.person->objectID()), withPlaces);
                // The list is used again for each row and must be emptied first, or the row would
                // start with the cells of the person before.
                cells.clear();
                cells.append({b.link(listName(b, e.person.get(), order), e.person.get(), ReportTextRole::TableBody)});
                if (withSex) cells.append({AttributedString(f.sex, body)});
                const QString born = dates(f.born);
                const QString died = dates(f.died);
                // Two lines in one cell, the date over the place in small type. The christening
                // mark is put around the date, and f.christened is true just when there is a date
                // to mark.
                cells.append({AttributedString(f.christened ? christenedMark.arg(born) : born, body), AttributedString(f.bornPlace, small)});
                cells.append({AttributedString(f.buried ? buriedMark.arg(died) : died, body), AttributedString(f.diedPlace, small)});
                if (withAge) cells.append({AttributedString(f.age, body)});
                table->addRow(rows.row(cells));
            }
            out.append(table);
        }
        // Moves on to the first person after the group. As end is at least start + 1, the loop
        // comes to an end.
        start = end;
    }
    return out;
}
