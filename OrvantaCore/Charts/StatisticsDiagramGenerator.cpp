/*
 * Turns the records of a family tree into one chosen statistic and lays it out as a diagram. The
 * chosen type decides which tables readTree loads; statistic() then counts them into labelled
 * categories with one value a series, and buildDiagramInObjectsContainer draws those as a pie, a
 * ranking of horizontal bars or groups of vertical bars. Counting and drawing meet only in the
 * Statistic, so a new statistic that fits one of the three layouts needs no drawing code. Records
 * that lack the needed data are tallied separately and reported in the caption. The layout uses
 * coordinates in which y grows upwards.
 */
#include "OrvantaCore/Charts/StatisticsDiagramGenerator.h"

#include "OrvantaCore/Charts/DiagramArchive.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "OrvantaCore/Charts/StatisticsChartObjects.h"
#include "OrvantaCore/Model/DateParser.h"
#include "Platform/Store/DistinctValues.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ManagedObjectModel.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace StatisticsDiagramGeneratorDetail {

const QString kType = QStringLiteral("type");
const QString kPerson = QStringLiteral("Person");
const QString kFamily = QStringLiteral("Family");
const QString kChildRelation = QStringLiteral("ChildRelation");
const QString kPersonEvent = QStringLiteral("PersonEvent");
constexpr qint64 kBirthEventType = 0;
// Ranked lists show this many entries.
constexpr int kRankedEntries = 15;
// Ages beyond this are taken for wrong dates and left out.
constexpr int kOldestAge = 130;

// The English name and description are also the keys handed to localizedString.
struct TypeText {
    int type;
    const char* name;
    const char* description;
};
// The order matters: allAvailableTypes returns the types in this order, and validatedOptionValue
// falls back to the first entry.
const TypeText kTypes[] = {
    {StatisticsDiagramGenerator::AgeAtDeath, "Age at Death",
     "How old men and women were when they died, in bands of ten years. Persons with a birth and a death date count."},
    {StatisticsDiagramGenerator::AgeAtFirstMarriage, "Age at First Marriage",
     "How old men and women were at their first dated marriage, in bands of five years."},
    {StatisticsDiagramGenerator::ParentAgeAtChildBirth, "Age of Parents at a Child's Birth",
     "How old fathers and mothers were when each of their children was born, in bands of five years."},
    {StatisticsDiagramGenerator::BirthsPerDecade, "Births per Decade", "How many persons of the tree were born in each decade."},
    {StatisticsDiagramGenerator::DeathsPerDecade, "Deaths per Decade", "How many persons of the tree died in each decade."},
    {StatisticsDiagramGenerator::MarriagesPerDecade, "Marriages per Decade", "How many couples married in each decade."},
    {StatisticsDiagramGenerator::LifespanByBirthCentury, "Lifespan by Century of Birth",
     "The average age at death of men and women, by the century they were born in."},
    {StatisticsDiagramGenerator::ChildrenPerFamily, "Children per Family", "How many families have no child, one child, two children and so on."},
    {StatisticsDiagramGenerator::FirstNames, "Most Frequent First Names", "The fifteen first names given most often in the tree."},
    {StatisticsDiagramGenerator::LastNames, "Most Frequent Last Names", "The fifteen last names borne most often in the tree."},
    {StatisticsDiagramGenerator::BirthPlaces, "Most Frequent Places of Birth", "The fifteen places where most persons of the tree were born."},
    {StatisticsDiagramGenerator::BirthMonths, "Births by Month", "In which month of the year persons were born. Only full dates count."},
    {StatisticsDiagramGenerator::DeathMonths, "Deaths by Month", "In which month of the year persons died. Only full dates count."},
    {StatisticsDiagramGenerator::GenderRatio, "Men and Women", "The shares of men and women among the persons of the tree."},
    {StatisticsDiagramGenerator::LivingAndDeceased, "Living and Deceased",
     "The shares of persons with a recorded death and of those without one, who may still be living."},
};

// Returns a pointer into the static table, or null for an unknown type, which the callers turn
// into an empty string.
const TypeText* typeText(int type)
{
    for (const TypeText& text : kTypes)
        if (text.type == type) return &text;
    return nullptr;
}

// Series and pie slices take their colour by position, modulo the length of the list. In charts by
// sex, men therefore get the first colour and women the second, in the bars and the legend alike.
const QList<QColor>& palette()
{
    static const QList<QColor> colors{QColor(0x5b, 0x8f, 0xc7), QColor(0xd9, 0x73, 0x8c), QColor(0x7f, 0xb0, 0x69), QColor(0xe0, 0xa4, 0x58),
                                      QColor(0x8e, 0x7c, 0xc3), QColor(0x59, 0xb3, 0xb3), QColor(0xc9, 0xa9, 0x5b), QColor(0xa0, 0xa7, 0xb0)};
    return colors;
}

// --- reading the tree

using Day = std::optional<QDate>;

// The stored value is milliseconds since 1970. It is read as UTC so that the day does not shift
// with the computer's time zone: 0 is 1 January 1970 everywhere. Null, non-numeric and
// unrepresentable values all give nullopt.
Day dayOf(const QVariant& value)
{
    if (value.isNull() || !value.isValid()) return std::nullopt;
    bool ok = false;
    const qint64 ms = value.toLongLong(&ok);
    if (!ok) return std::nullopt;
    const QDate date = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()).date();
    return date.isValid() ? Day(date) : std::nullopt;
}

// Years counted without a year zero, as the calendar has none.
int astronomicalYear(const QDate& date)
{
    // QDate goes from year -1 straight to year 1. Moving the negative years up by one makes
    // differences right: from -1 to 1 is one year, not two.
    return date.year() < 0 ? date.year() + 1 : date.year();
}

// Full years from one day to another; nullopt when either is missing or the
// age is impossible.
std::optional<int> fullYears(const Day& from, const Day& to)
{
    if (!from || !to) return std::nullopt;
    int years = astronomicalYear(*to) - astronomicalYear(*from);
    // The last year counts only once the birthday has been reached: 15 June 1900 to 14 June 1950
    // gives 50 − 1 = 49.
    if (to->month() < from->month() || (to->month() == from->month() && to->day() < from->day())) --years;
    if (years < 0 || years > kOldestAge) return std::nullopt;
    return years;
}

int floorTo(int value, int step)
{
    // Integer division would round towards zero and put the years just before and just after 0
    // into one period. With floor, -5 goes to -10 and 5 to 0 for a step of 10; 1987 goes to 1980.
    return int(std::floor(double(value) / step)) * step;
}

// One person's columns, as readTree fills them.
struct PersonData {
    QString firstName;
    QString lastName;
    bool female = false;
    Day birth;
    Day death;
    // Also true for a death without a usable date. This tells a deceased person whose date is
    // missing from one with no recorded death, and only the former is reported as lacking data.
    bool hasDeath = false;
    // The two texts stay empty unless NeedDateTexts was asked for.
    QString birthText;
    QString deathText;
};

// The partners are keys into Tree::persons, with 0 for none. The children are not a column of the
// family but are tallied while the child relations are read.
struct FamilyData {
    qint64 man = 0;
    qint64 woman = 0;
    Day marriage;
    int children = 0;
};

// What readTree has loaded, keyed by record id. Containers whose need was not requested stay
// empty, so a statistic may use only what needsOfType lists for it.
struct Tree {
    QHash<qint64, PersonData> persons;
    QHash<qint64, FamilyData> families;
    QList<QPair<qint64, qint64>> childRelations; // child, family
    QList<QString> birthPlaces;                   // one per birth event, trimmed
};

// Bit flags, to be combined with |, so each new one must be the next power of two.
enum Need { NeedPersons = 1, NeedFamilies = 2, NeedChildren = 4, NeedBirthEvents = 8, NeedDateTexts = 16 };

// A statistic that starts using another container of Tree must ask for it here, or it will count
// over an empty one. The default covers the types that need nothing but persons, and unknown types
// as well.
int needsOfType(int type)
{
    using G = StatisticsDiagramGenerator;
    switch (type) {
    case G::AgeAtFirstMarriage: return NeedPersons | NeedFamilies;
    case G::ParentAgeAtChildBirth: return NeedPersons | NeedFamilies | NeedChildren;
    case G::MarriagesPerDecade: return NeedFamilies;
    case G::ChildrenPerFamily: return NeedFamilies | NeedChildren;
    case G::BirthPlaces: return NeedBirthEvents;
    case G::BirthMonths:
    case G::DeathMonths: return NeedPersons | NeedDateTexts;
    default: return NeedPersons;
    }
}

// Loads the requested tables in one pass each. In every row, row[0] is the record's id and the
// requested columns follow from row[1] in the order of the keys. The first failing read ends it
// with false, and the tree may then be partly filled.
bool readTree(Platform::ManagedObjectContext& context, int needs, Tree* tree, Platform::Error* error)
{
    if (needs & NeedPersons) {
        QStringList keys{QStringLiteral("firstName"), QStringLiteral("lastName"), QStringLiteral("isFemale"),
                         QStringLiteral("cached_birthDateAsDate"), QStringLiteral("cached_deathDateAsDate"),
                         QStringLiteral("cached_hasDeathEvent")};
        // Appended last so that the indexes 1 to 6 hold with or without them. Rows have a seventh
        // and eighth column only in this case, hence the check of texts below.
        if (needs & NeedDateTexts) keys << QStringLiteral("cached_birthDate") << QStringLiteral("cached_deathDate");
        const bool texts = needs & NeedDateTexts;
        if (!Platform::readColumns(context, {kPerson, keys, {}, 0}, [&](const QVariantList& row) {
                PersonData& person = tree->persons[row[0].toLongLong()];
                person.firstName = row[1].toString();
                person.lastName = row[2].toString();
                person.female = row[3].toLongLong() != 0;
                person.birth = dayOf(row[4]);
                person.death = dayOf(row[5]);
                // A dated death counts as a death even when the flag column is not set.
                person.hasDeath = row[6].toLongLong() != 0 || person.death.has_value();
                if (texts) {
                    person.birthText = row[7].toString();
                    person.deathText = row[8].toString();
                }
            }, error))
            return false;
    }
    if (needs & NeedFamilies) {
        const QStringList keys{QStringLiteral("man"), QStringLiteral("woman"), QStringLiteral("cached_marriageDateAsDate")};
        if (!Platform::readColumns(context, {kFamily, keys, {}, 0}, [&](const QVariantList& row) {
                FamilyData& family = tree->families[row[0].toLongLong()];
                family.man = row[1].toLongLong();
                family.woman = row[2].toLongLong();
                family.marriage = dayOf(row[3]);
            }, error))
            return false;
    }
    // Has to come after the families, because each relation raises the count of a family already
    // in the hash.
    if (needs & NeedChildren) {
        if (!Platform::readColumns(context, {kChildRelation, {QStringLiteral("child"), QStringLiteral("family")}, {}, 0}, [&](const QVariantList& row) {
                const qint64 family = row[2].toLongLong();
                tree->childRelations.append({row[1].toLongLong(), family});
                // find is used instead of operator[], which would add an empty family for a
                // relation pointing to an unknown one and so distort the number of families.
                const auto it = tree->families.find(family);
                if (it != tree->families.end()) ++it->children;
            }, error))
            return false;
    }
    if (needs & NeedBirthEvents) {
        // Only events of the birth type are read. Empty places are kept, so that they can be
        // reported as lacking data.
        if (!Platform::readColumns(context, {kPersonEvent, {QStringLiteral("place")}, QStringLiteral("type"), kBirthEventType},
                      [&](const QVariantList& row) { tree->birthPlaces.append(row[1].toString().trimmed()); }, error))
            return false;
    }
    return true;
}

// --- counting

// Bands of width years from first (everything below it in one band "under
// first") to last (everything from it on in one band "last+").
struct Bands {
    // last − first has to be a multiple of width. Otherwise count() and the bands laid out by
    // bandCategories would differ in number.
    int first;
    int last;
    int width;
    // Ages start at 0: bands from 0 have no band below them.
    int under() const { return first > 0 ? 1 : 0; }
    // For 15 to 50 in steps of 5 this is 1 + 7 + 1 = 9: "under 15", seven bands of five years and
    // "50+".
    int count() const { return under() + (last - first) / width + 1; }
    // The result is a position in the list bandCategories builds. With bands from 15 to 50 by 5,
    // age 14 gives 0, 15 gives 1, 49 gives 1 + 34 / 5 = 7 and 50 gives 8. Values below first need
    // a band of their own; with first at 0 there is none, and fullYears yields no negative ages.
    int index(int value) const
    {
        if (value < first) return 0;
        if (value >= last) return count() - 1;
        return under() + (value - first) / width;
    }
};

// Builds the empty categories in the order Bands::index counts them, so the two must be changed
// together. Each band's label ends one below the next band's start, as in "15–19" and "20–24".
QList<StatisticsDiagramGenerator::Category> bandCategories(const Bands& bands, int series, const QLocale& locale, const QString& underFormat)
{
    QList<StatisticsDiagramGenerator::Category> categories;
    const QList<double> zeros(series, 0.0);
    if (bands.first > 0) categories.append({underFormat.arg(locale.toString(bands.first)), zeros});
    for (int from = bands.first; from < bands.last; from += bands.width)
        categories.append({QStringLiteral("%1–%2").arg(locale.toString(from), locale.toString(from + bands.width - 1)), zeros});
    categories.append({locale.toString(bands.last) + QLatin1Char('+'), zeros});
    return categories;
}

// Periods (decades, centuries) from the first to the last one that has a
// count, empty ones between them included.
QList<StatisticsDiagramGenerator::Category> periodCategories(const QMap<int, QList<double>>& counts, int step, int series,
                                                             const QLocale& locale)
{
    QList<StatisticsDiagramGenerator::Category> categories;
    // firstKey and lastKey must not be called on an empty map.
    if (counts.isEmpty()) return categories;
    const int first = counts.firstKey(), last = counts.lastKey();
    // Years are written without digit grouping, in any language.
    Q_UNUSED(locale);
    // The keys come from floorTo with the same step, so the loop meets each of them. Counts for
    // 1850 and 1880 give four categories, with zeros for 1860 and 1870.
    for (int period = first; period <= last; period += step)
        categories.append({QString::number(period), counts.value(period, QList<double>(series, 0.0))});
    return categories;
}

QList<StatisticsDiagramGenerator::Category> rankedCategories(const QHash<QString, qint64>& counts)
{
    QList<QPair<QString, qint64>> entries;
    entries.reserve(counts.size());
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) entries.append({it.key(), it.value()});
    // The hash has no stable order, so ties must be settled completely: by name without regard to
    // case, then by exact name. Otherwise equal counts could change places between runs, and so
    // could the entry that just makes the list.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        if (a.second != b.second) return a.second > b.second;
        const int folded = a.first.compare(b.first, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a.first < b.first;
    });
    QList<StatisticsDiagramGenerator::Category> categories;
    // Names beyond the limit are dropped from the chart, yet the count in the caption still
    // includes them.
    for (int i = 0; i < entries.size() && i < kRankedEntries; ++i) categories.append({entries[i].first, {double(entries[i].second)}});
    return categories;
}

// Cuts at the first white space after trimming: "Anna Maria" counts as "Anna", while "Hans-Peter"
// stays whole.
QString firstGivenName(const QString& value)
{
    const QString trimmed = value.trimmed();
    for (qsizetype i = 0; i < trimmed.size(); ++i)
        if (trimmed[i].isSpace()) return trimmed.left(i);
    return trimmed;
}

// Whether a date text names a day and month, not just a year or a span:
// parsed once a distinct text.
class FullDates {
public:
    // Looks the text up before parsing it, as many persons may share the same date text. An empty
    // text is not full.
    bool isFull(const QString& text)
    {
        if (text.isEmpty()) return false;
        const auto it = known_.constFind(text);
        if (it != known_.constEnd()) return *it;
        const bool full = DateParser::dateFromString(text, true).isValid();
        known_.insert(text, full);
        return full;
    }

private:
    QHash<QString, bool> known_;
};

// --- drawing

// A text of one line centred vertically on row, aligned in it (0 left, 1
// centre, 2 right).
Platform::Ref<DiagramTextObject> addText(DiagramObjectsContainer* container, const QString& text, const QVariantMap& style, const QFont& font,
                                         int alignment, const QRectF& row)
{
    // The style and alignment are set before sizeToFitHeight, since the height depends on the
    // font. The frame's first height of 10 is a placeholder; the measured one then centres the
    // text: 14 high in a row from 0 to 20, it starts at y = 3.
    QVariantMap textStyle = style;
    textStyle.insert(QStringLiteral("font"), DiagramStyles::fontString(font));
    Platform::Ref<DiagramTextObject> object = DiagramTextObject::textObject(text, QRectF(row.x(), 0, row.width(), 10));
    object->setStyle(textStyle);
    object->setAlignment(alignment);
    object->sizeToFitHeight();
    const qreal height = object->frame().height();
    object->setFrame(QRectF(row.x(), row.center().y() - height / 2, row.width(), height));
    // Three layers are used: lines at 0, bars and slices at 1, texts at 2. Grid lines thus pass
    // behind the bars, and numbers stay readable on top.
    object->setZPosition(2);
    container->addDiagramObject(object.get());
    return object;
}

void addLine(DiagramObjectsContainer* container, const QPointF& from, const QPointF& to, const QString& color, double width)
{
    Platform::Ref<DiagramLineObject> line = DiagramLineObject::lineFromPoint(from, to);
    line->setStyle({{QStringLiteral("lineColor"), color}, {QStringLiteral("lineWidth"), width}});
    line->setZPosition(0);
    container->addDiagramObject(line.get());
}

void addBar(DiagramObjectsContainer* container, const QRectF& frame, const QColor& color, double value)
{
    Platform::Ref<StatisticsBarObject> bar = StatisticsBarObject::barObject();
    bar->setColor(color);
    bar->setValue(value);
    bar->setFrame(frame);
    bar->setZPosition(1);
    container->addDiagramObject(bar.get());
}

// A step of 1, 2 or 5 times a power of ten giving about five ticks up to
// the largest value.
double niceStep(double largest)
{
    if (largest <= 0) return 1;
    const double rough = largest / 5;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (factor * power >= rough) return std::max(factor * power, 1.0);
    // Reached only if rounding leaves ten times the power below the rough step.
    return std::max(10 * power, 1.0);
}

// Whole numbers are written without decimals, others, such as averages, with one.
QString numberText(const QLocale& locale, double value)
{
    return value == std::floor(value) ? locale.toString(qint64(value)) : locale.toString(value, 'f', 1);
}

} // namespace StatisticsDiagramGeneratorDetail

StatisticsDiagramGenerator::StatisticsDiagramGenerator()
{
    optionValues().insert(StatisticsDiagramGeneratorDetail::kType, int(AgeAtDeath));
}

void StatisticsDiagramGenerator::registerClass()
{
    BaseDiagramGenerator::registerGeneratorClass<StatisticsDiagramGenerator>(QStringLiteral("StatisticsDiagramGenerator"));
    // A kind is registered under the same string its objects return from diagramObjectKind, so
    // that an archived bar or slice can be created again by name.
    DiagramArchive::registerObjectKind(StatisticsBarObject::kind(),
                                       [] { return Platform::Ref<BaseDiagramObject>(StatisticsBarObject::barObject()); });
    DiagramArchive::registerObjectKind(StatisticsPieSliceObject::kind(),
                                       [] { return Platform::Ref<BaseDiagramObject>(StatisticsPieSliceObject::sliceObject()); });
}

QList<int> StatisticsDiagramGenerator::allAvailableTypes()
{
    QList<int> types;
    for (const auto& text : StatisticsDiagramGeneratorDetail::kTypes) types.append(text.type);
    return types;
}

QString StatisticsDiagramGenerator::nameOfStatisticType(int type) const
{
    // An unknown type gives an empty name, which diagramName replaces by a general one.
    const auto* text = StatisticsDiagramGeneratorDetail::typeText(type);
    return text ? localizedString(QLatin1String(text->name)) : QString();
}

QString StatisticsDiagramGenerator::longDescriptionOfStatisticType(int type) const
{
    const auto* text = StatisticsDiagramGeneratorDetail::typeText(type);
    return text ? localizedString(QLatin1String(text->description)) : QString();
}

QStringList StatisticsDiagramGenerator::optionKeys() const
{
    return BaseDiagramGenerator::optionKeys() + QStringList{StatisticsDiagramGeneratorDetail::kType};
}

QVariant StatisticsDiagramGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    if (key == StatisticsDiagramGeneratorDetail::kType) {
        // A type this build does not know (a damaged setting, a newer
        // device) shows the first statistic rather than nothing.
        bool ok = false;
        const double number = value.toDouble(&ok);
        const QList<int> types = allAvailableTypes();
        // The number is checked as a double so that a fraction such as 2.5 is refused, not cut to
        // 2. Text is refused even if it spells a number.
        if (ok && value.typeId() != QMetaType::QString && number == std::floor(number) && types.contains(int(number)) && std::abs(number) < 1e6)
            return int(number);
        return types.first();
    }
    return BaseDiagramGenerator::validatedOptionValue(key, value);
}

QString StatisticsDiagramGenerator::diagramName() const
{
    const QString name = nameOfStatisticType(optionValues().value(StatisticsDiagramGeneratorDetail::kType).toInt());
    return name.isEmpty() ? localizedString(QStringLiteral("Statistics")) : name;
}

// Reads the tree and counts the chosen statistic. Without a context the result is empty and no
// error is set. A failed read also returns an empty result, so the caller has to look at the error
// to tell the two apart.
StatisticsDiagramGenerator::Statistic StatisticsDiagramGenerator::statistic(Platform::Error* error) const
{
    using namespace StatisticsDiagramGeneratorDetail;
    Statistic result;
    // Set before any early return, so that even an empty result can be named.
    result.type = optionValues().value(kType).toInt();
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return result;
    Tree tree;
    Platform::Error readError;
    if (!readTree(*context, needsOfType(result.type), &tree, &readError)) {
        if (error) *error = readError;
        return result;
    }
    const QLocale locale(localizationIdentifier());
    const QString men = localizedString(QStringLiteral("Men")), women = localizedString(QStringLiteral("Women"));
    const QString persons = localizedString(QStringLiteral("Persons"));
    const QString under = localizedString(QStringLiteral("under %1"));
    // Each visitor is handed a function to call once an age. The categories must exist before the
    // visit, since every age is written straight to its band: a woman who died at 67 adds 1 to the
    // second value of "60–69", at index 6.
    const auto ageStatistic = [&](const Bands& bands, auto&& visitAges) {
        result.seriesNames = {men, women};
        result.categories = bandCategories(bands, 2, locale, under);
        result.categoryAxisTitle = localizedString(QStringLiteral("Age in years"));
        visitAges([&](int age, bool female) {
            result.categories[bands.index(age)].values[female ? 1 : 0] += 1;
            ++result.counted;
        });
    };
    // The range of periods is known only after all days have been visited, so the counts are
    // gathered in a sorted map first. A missing day is tallied as not counted; visitors leave out
    // records that should not be mentioned at all.
    const auto perPeriod = [&](int step, const QString& series, auto&& visitDays) {
        QMap<int, QList<double>> counts;
        visitDays([&](const Day& day) {
            if (!day) {
                ++result.notCounted;
                return;
            }
            QList<double>& values = counts[floorTo(astronomicalYear(*day), step)];
            // operator[] creates an empty list for a new period, which needs its one value before
            // it can be raised.
            if (values.isEmpty()) values = {0.0};
            values[0] += 1;
            ++result.counted;
        });
        result.seriesNames = {series};
        result.categories = periodCategories(counts, step, 1, locale);
        result.categoryAxisTitle = localizedString(step == 100 ? QStringLiteral("Century") : QStringLiteral("Decade"));
    };
    const auto perMonth = [&](bool births) {
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        // All twelve months are laid out first, in calendar order, so that month − 1 is the index:
        // March goes to 2.
        for (const char* month : months) result.categories.append({localizedString(QLatin1String(month)), {0.0}});
        FullDates fullDates;
        for (const PersonData& person : std::as_const(tree.persons)) {
            const Day& day = births ? person.birth : person.death;
            if (!day) continue;
            // A QDate always carries a month, so the date alone cannot show whether the month was
            // recorded. The original text decides. Persons with no date at all were passed over
            // above and do not appear among those not counted.
            if (!fullDates.isFull(births ? person.birthText : person.deathText)) {
                ++result.notCounted;
                continue;
            }
            result.categories[day->month() - 1].values[0] += 1;
            ++result.counted;
        }
        result.seriesNames = {localizedString(births ? QStringLiteral("Births") : QStringLiteral("Deaths"))};
        result.categoryAxisTitle = localizedString(QStringLiteral("Month"));
    };
    // Also sets the series name to persons; a ranking of anything else must set its own name
    // afterwards.
    const auto ranked = [&](const QHash<QString, qint64>& counts) {
        result.isRanking = true;
        result.categories = rankedCategories(counts);
        result.seriesNames = {persons};
    };

    switch (result.type) {
    case AgeAtDeath:
        ageStatistic(Bands{0, 100, 10}, [&](auto&& add) {
            for (const PersonData& person : std::as_const(tree.persons)) {
                // An age may be missing because the person has no recorded death. That is not a
                // gap in the data, so only those with a death are tallied as not counted.
                const std::optional<int> age = fullYears(person.birth, person.death);
                if (age) add(*age, person.female);
                else if (person.hasDeath) ++result.notCounted;
            }
        });
        break;
    case AgeAtFirstMarriage: {
        // The earliest dated marriage of each person over all their families. With marriages in
        // 1871 and 1865, the one of 1865 stays, whatever order the hash yields the families in.
        QHash<qint64, QDate> firstMarriage;
        for (const FamilyData& family : std::as_const(tree.families)) {
            if (!family.marriage) continue;
            for (const qint64 partner : {family.man, family.woman}) {
                if (!partner) continue;
                auto it = firstMarriage.find(partner);
                if (it == firstMarriage.end()) firstMarriage.insert(partner, *family.marriage);
                else if (*family.marriage < *it) *it = *family.marriage;
            }
        }
        ageStatistic(Bands{15, 50, 5}, [&](auto&& add) {
            for (auto it = firstMarriage.constBegin(); it != firstMarriage.constEnd(); ++it) {
                const auto person = tree.persons.constFind(it.key());
                // A family may name a partner who is not among the persons read; such a partner is
                // in neither tally.
                if (person == tree.persons.constEnd()) continue;
                const std::optional<int> age = fullYears(person->birth, Day(it.value()));
                if (age) add(*age, person->female);
                else ++result.notCounted;
            }
        });
        break;
    }
    case ParentAgeAtChildBirth:
        ageStatistic(Bands{15, 50, 5}, [&](auto&& add) {
            // Counts ages, not persons: each child relation adds up to two, one a parent, so a
            // mother of five children can appear five times.
            for (const auto& [childID, familyID] : std::as_const(tree.childRelations)) {
                const auto child = tree.persons.constFind(childID);
                const auto family = tree.families.constFind(familyID);
                if (child == tree.persons.constEnd() || family == tree.families.constEnd()) continue;
                for (const qint64 parentID : {family->man, family->woman}) {
                    const auto parent = tree.persons.constFind(parentID);
                    // An id of 0 stands for no parent recorded, which is not tallied as missing
                    // data.
                    if (!parentID || parent == tree.persons.constEnd()) continue;
                    const std::optional<int> age = fullYears(parent->birth, child->birth);
                    if (age) add(*age, parent->female);
                    else ++result.notCounted;
                }
            }
        });
        // Must follow ageStatistic, which sets the series to men and women.
        result.seriesNames = {localizedString(QStringLiteral("Fathers")), localizedString(QStringLiteral("Mothers"))};
        break;
    case BirthsPerDecade:
        perPeriod(10, localizedString(QStringLiteral("Births")), [&](auto&& add) {
            for (const PersonData& person : std::as_const(tree.persons)) add(person.birth);
        });
        break;
    case DeathsPerDecade:
        perPeriod(10, localizedString(QStringLiteral("Deaths")), [&](auto&& add) {
            // Only persons with a recorded death are visited, so those without one are not
            // reported as lacking a date.
            for (const PersonData& person : std::as_const(tree.persons))
                if (person.hasDeath) add(person.death);
        });
        break;
    case MarriagesPerDecade:
        perPeriod(10, localizedString(QStringLiteral("Marriages")), [&](auto&& add) {
            for (const FamilyData& family : std::as_const(tree.families)) add(family.marriage);
        });
        break;
    case LifespanByBirthCentury: {
        // Both maps hold men at 0 and women at 1 for each century, and get their keys together.
        QMap<int, QList<double>> sums, counts;
        for (const PersonData& person : std::as_const(tree.persons)) {
            const std::optional<int> age = fullYears(person.birth, person.death);
            if (!age) {
                if (person.hasDeath) ++result.notCounted;
                continue;
            }
            // The century is named by its first year: a birth in 1850 goes to 1800.
            const int century = floorTo(astronomicalYear(*person.birth), 100);
            QList<double>& sum = sums[century];
            QList<double>& count = counts[century];
            // One test serves both lists, as they are created in the same pass.
            if (sum.isEmpty()) sum = count = {0.0, 0.0};
            sum[person.female ? 1 : 0] += *age;
            count[person.female ? 1 : 0] += 1;
            ++result.counted;
        }
        QMap<int, QList<double>> averages;
        for (auto it = sums.constBegin(); it != sums.constEnd(); ++it) {
            const QList<double>& count = counts[it.key()];
            // A sex without any age in a century stays at 0, which avoids a division by zero and
            // draws no bar. The others are rounded to one decimal: 190 years over 3 persons give
            // 1900 / 3 = 633.3, rounded to 633, so 63.3.
            QList<double> average{0.0, 0.0};
            for (int i = 0; i < 2; ++i)
                if (count[i] > 0) average[i] = std::round(10 * it.value()[i] / count[i]) / 10;
            averages.insert(it.key(), average);
        }
        result.seriesNames = {men, women};
        result.categories = periodCategories(averages, 100, 2, locale);
        result.categoryAxisTitle = localizedString(QStringLiteral("Century of birth"));
        // Set here because the averages are not a number of records; the general title below is
        // used only where none is set.
        result.valueAxisTitle = localizedString(QStringLiteral("Average age at death"));
        break;
    }
    case ChildrenPerFamily: {
        constexpr int kMostChildren = 10;
        // The labels run from 0 to 9 with "10+" last, so the number of children is itself the
        // index. A family with 13 is held at 10 by the min below.
        for (int i = 0; i < kMostChildren; ++i) result.categories.append({locale.toString(i), {0.0}});
        result.categories.append({locale.toString(kMostChildren) + QLatin1Char('+'), {0.0}});
        for (const FamilyData& family : std::as_const(tree.families)) {
            result.categories[std::min(family.children, kMostChildren)].values[0] += 1;
            ++result.counted;
        }
        result.seriesNames = {localizedString(QStringLiteral("Families"))};
        result.categoryAxisTitle = localizedString(QStringLiteral("Children"));
        break;
    }
    case FirstNames:
    case LastNames: {
        QHash<QString, qint64> counts;
        for (const PersonData& person : std::as_const(tree.persons)) {
            // First names are cut to the first one given, last names taken whole. The names are
            // hash keys, so spellings that differ only in case are counted apart.
            const QString name = result.type == FirstNames ? firstGivenName(person.firstName) : person.lastName.trimmed();
            if (name.isEmpty()) ++result.notCounted;
            else {
                ++counts[name];
                ++result.counted;
            }
        }
        ranked(counts);
        break;
    }
    case BirthPlaces: {
        QHash<QString, qint64> counts;
        for (const QString& place : std::as_const(tree.birthPlaces)) {
            if (place.isEmpty()) ++result.notCounted;
            else {
                ++counts[place];
                ++result.counted;
            }
        }
        ranked(counts);
        // Replaces the series name that ranked has just set, as events are counted here, not
        // persons.
        result.seriesNames = {localizedString(QStringLiteral("Births"))};
        break;
    }
    case BirthMonths: perMonth(true); break;
    case DeathMonths: perMonth(false); break;
    case GenderRatio:
    case LivingAndDeceased: {
        const bool gender = result.type == GenderRatio;
        double first = 0, second = 0;
        // The inner choice yields the variable to raise: second for women or the deceased, first
        // for everyone else. Each person falls into one of the two, so nothing is left as not
        // counted.
        for (const PersonData& person : std::as_const(tree.persons)) ((gender ? person.female : person.hasDeath) ? second : first) += 1;
        result.isPie = true;
        result.categories = {{gender ? men : localizedString(QStringLiteral("No recorded death")), {first}},
                             {gender ? women : localizedString(QStringLiteral("Deceased")), {second}}};
        result.seriesNames = {persons};
        result.counted = qint64(first + second);
        break;
    }
    // An unknown type leaves the categories empty, and the diagram then shows its message instead
    // of a chart.
    default: break;
    }
    // Fills in a title for the value axis where the case above set none. Without a series nothing
    // was counted, and the title stays empty.
    if (result.valueAxisTitle.isEmpty() && !result.seriesNames.isEmpty())
        result.valueAxisTitle = result.type == ChildrenPerFamily ? localizedString(QStringLiteral("Families"))
            : result.type == MarriagesPerDecade                 ? localizedString(QStringLiteral("Marriages"))
                                                                 : localizedString(QStringLiteral("Number"));
    return result;
}

// Builds the whole chart anew from the current options. A failed read returns its error before
// anything has been added to the container. On success the root is either the message or the
// caption.
Platform::Error StatisticsDiagramGenerator::buildDiagramInObjectsContainer(DiagramObjectsContainer* container)
{
    using namespace StatisticsDiagramGeneratorDetail;
    // Cleared first so that no early return leaves an object of an earlier build as the root.
    setRootObject(nullptr);
    if (!managedObjectContext())
        return DiagramGeneratorSupport::noTreeError(*this);
    if (!container) return {};
    Platform::Error error;
    const Statistic data = statistic(&error);
    if (!error.isNull()) return error;

    const QLocale locale(localizationIdentifier());
    const QVariantMap textStyle = styleForKind(QStringLiteral("diagramTextObject"));
    const QFont labelFontSmall = DiagramGeneratorSupport::labelFont(textStyle, 11, false);
    const QFont legendFont = DiagramGeneratorSupport::labelFont(textStyle, 12, false);
    const QFont titleFont = DiagramGeneratorSupport::labelFont(textStyle, 12, true);
    const QFont captionFont = DiagramGeneratorSupport::labelFont(textStyle, 14, false);
    const QFontMetricsF labelMetrics(labelFontSmall);
    const QString axisColor = QStringLiteral("#4a525a");
    const QString gridColor = QStringLiteral("#d5d9de");

    // The total decides whether there is anything to show and scales the pie; the largest single
    // value of any series scales the axes.
    double total = 0, largest = 0;
    for (const Category& category : data.categories)
        for (double value : category.values) {
            total += value;
            largest = std::max(largest, value);
        }
    QString caption = nameOfStatisticType(data.type);
    if (data.counted > 0) caption += QStringLiteral(": ") + localizedString(QStringLiteral("%1 counted")).arg(locale.toString(data.counted));
    if (data.notCounted > 0)
        caption += QStringLiteral("; ") + localizedString(QStringLiteral("%1 without the data needed")).arg(locale.toString(data.notCounted));

    // Bands and months are laid out even when nothing falls into them, so the list alone does not
    // show an empty statistic. Leaving here when the total is 0 also keeps the divisions by total
    // and axisMaximum below from dividing by zero.
    if (data.categories.isEmpty() || total <= 0) {
        Platform::Ref<DiagramTextObject> message = addText(
            container, localizedString(QStringLiteral("The tree holds nothing to count for “%1”.")).arg(nameOfStatisticType(data.type)), textStyle,
            captionFont, 1, QRectF(0, 0, 560, 30));
        setRootObject(message.get());
        return {};
    }

    // The legend: a swatch and a name a series, or a category of a pie.
    const auto addLegend = [&](qreal left, qreal top, const QStringList& names, const QStringList& values) {
        // y is the upper edge of the next row, and the rows run downwards by 20 each. The swatches
        // are ordinary bar objects with the value 0. The values may be fewer than the names, or
        // none.
        qreal y = top;
        for (int i = 0; i < names.size(); ++i) {
            const QRectF row(left, y - 20, 260, 20);
            addBar(container, QRectF(left, row.center().y() - 6, 12, 12), palette()[i % palette().size()], 0);
            addText(container, names[i] + (i < values.size() ? QStringLiteral("  ") + values[i] : QString()), textStyle, legendFont, 0,
                    QRectF(left + 18, row.y(), row.width() - 18, row.height()));
            y -= 20;
        }
    };

    qreal chartWidth = 0, chartTop = 0;
    if (data.isPie) {
        constexpr qreal kRadius = 130;
        const QRectF circle(0, 0, 2 * kRadius, 2 * kRadius);
        // The first slice starts at twelve o'clock, and the others follow counter-clockwise. With
        // values 60 and 180 the spans are 90 and 270 degrees, so the second slice starts at 180.
        double angle = 90;
        QStringList names, values;
        for (int i = 0; i < data.categories.size(); ++i) {
            const double value = data.categories[i].values.value(0);
            const double span = 360.0 * value / total;
            Platform::Ref<StatisticsPieSliceObject> slice = StatisticsPieSliceObject::sliceObject();
            slice->setColor(palette()[i % palette().size()]);
            slice->setAngles(angle, span);
            slice->setValue(value);
            // All slices share the full circle's frame; only the angles tell them apart.
            slice->setFrame(circle);
            slice->setZPosition(1);
            container->addDiagramObject(slice.get());
            angle += span;
            names.append(data.categories[i].label);
            values.append(QStringLiteral("%1 (%2 %)").arg(numberText(locale, value), locale.toString(100.0 * value / total, 'f', 1)));
        }
        // Half the legend's height is 10 a name, so it is centred on the circle: two names start
        // at 130 + 20 = 150 and end at 110.
        addLegend(circle.right() + 30, circle.center().y() + 10 * names.size(), names, values);
        chartWidth = circle.right() + 300;
        chartTop = circle.bottom();
    } else if (data.isRanking) {
        // Horizontal bars, the most frequent on top, the value axis below.
        constexpr qreal kPitch = 22, kBar = 14, kLongest = 420;
        qreal nameColumn = 0;
        for (const Category& category : data.categories) nameColumn = std::max(nameColumn, labelMetrics.horizontalAdvance(category.label));
        // The column is at most 220 wide so that one long place name cannot push the bars away.
        // Longer names are elided to the column less its margin of 10.
        nameColumn = std::min<qreal>(std::ceil(nameColumn) + 10, 220);
        const double step = niceStep(largest);
        // Rounded up to a whole step, so the longest bar ends at or before the last tick: a
        // largest value of 23 has a step of 5 and an axis up to 25.
        const double axisMaximum = std::ceil(largest / step) * step;
        const qreal height = kPitch * data.categories.size();
        for (int i = 0; i < data.categories.size(); ++i) {
            // Counted down from the top, as y grows upwards: with 15 entries the height is 330 and
            // the first bar is centred at 319.
            const qreal centre = height - kPitch * (i + 0.5);
            const double value = data.categories[i].values.value(0);
            // At least 1 long, so that a small count beside a very large one can still be seen.
            const qreal length = std::max<qreal>(1, kLongest * value / axisMaximum);
            addText(container, labelMetrics.elidedText(data.categories[i].label, Qt::ElideRight, nameColumn - 10), textStyle, labelFontSmall, 2,
                    QRectF(0, centre - kPitch / 2, nameColumn - 6, kPitch));
            addBar(container, QRectF(nameColumn, centre - kBar / 2, length, kBar), palette()[0], value);
            addText(container, numberText(locale, value), textStyle, labelFontSmall, 0, QRectF(nameColumn + length + 4, centre - kPitch / 2, 80, kPitch));
        }
        addLine(container, QPointF(nameColumn, 0), QPointF(nameColumn + kLongest, 0), axisColor, 1);
        addLine(container, QPointF(nameColumn, 0), QPointF(nameColumn, height), axisColor, 1);
        // The half step of tolerance keeps rounding in the repeated addition from dropping the
        // last tick. The vertical chart uses the same bound.
        for (double tick = 0; tick <= axisMaximum + step / 2; tick += step) {
            const qreal x = nameColumn + kLongest * tick / axisMaximum;
            addLine(container, QPointF(x, 0), QPointF(x, -4), axisColor, 1);
            // No grid line at 0, where the axis itself is drawn.
            if (tick > 0) addLine(container, QPointF(x, 0), QPointF(x, height), gridColor, 0.5);
            addText(container, numberText(locale, tick), textStyle, labelFontSmall, 1, QRectF(x - 40, -20, 80, 14));
        }
        addText(container, data.valueAxisTitle, textStyle, titleFont, 1, QRectF(nameColumn, -40, kLongest, 16));
        addLegend(nameColumn + kLongest + 70, height, data.seriesNames, {});
        chartWidth = nameColumn + kLongest + 300;
        chartTop = height;
    } else {
        // Vertical bars, one group a category, one bar a series.
        constexpr qreal kHeight = 280;
        const int count = int(data.categories.size());
        const int series = std::max<int>(1, int(data.seriesNames.size()));
        // The chart aims at a width of 660 but keeps each group between 8 and 56. Nine bands would
        // get 73 each and are held to 56; 200 decades would get 3.3 and get 8, which makes the
        // plot 1600 wide.
        const qreal group = std::clamp<qreal>(660.0 / count, 8, 56);
        const qreal plotWidth = group * count;
        // The bars of a group share 80 percent of it, which leaves a tenth free on either side.
        // Two series in a group of 56 get 22.4 each.
        const qreal barWidth = group * 0.8 / series;
        const double step = niceStep(largest);
        const double axisMaximum = std::ceil(largest / step) * step;
        // Labels where there is room: every n-th when they are wider than a group.
        qreal widestLabel = 0;
        for (const Category& category : data.categories) widestLabel = std::max(widestLabel, labelMetrics.horizontalAdvance(category.label));
        // The 6 added is the least gap between labels. A widest label of 40 in groups of 10 gives
        // 46 / 10, rounded up to 5, so every fifth category is labelled.
        const int labelEvery = std::max(1, int(std::ceil((widestLabel + 6) / group)));
        // Numbers above the bars need room: only a single series with at most 22 categories has
        // groups of 30 or more.
        const bool valuesOnBars = series == 1 && group >= 30;
        for (int i = 0; i < count; ++i) {
            const qreal left = group * i + group * 0.1;
            for (int s = 0; s < series; ++s) {
                const double value = data.categories[i].values.value(s);
                const qreal height = kHeight * value / axisMaximum;
                // An empty category gets no bar at all, while any count above 0 gets one at least
                // 1 high, so the two can be told apart.
                if (value > 0)
                    addBar(container, QRectF(left + s * barWidth, 0, barWidth, std::max<qreal>(height, 1)), palette()[s % palette().size()], value);
                if (valuesOnBars && value > 0)
                    addText(container, numberText(locale, value), textStyle, labelFontSmall, 1, QRectF(group * i - 10, height + 2, group + 20, 14));
            }
            if (i % labelEvery == 0) {
                // The label's box is as wide as all the groups it stands for and centred on its
                // own group, so neighbouring boxes touch but do not overlap.
                const qreal width = group * labelEvery;
                addText(container, data.categories[i].label, textStyle, labelFontSmall, 1,
                        QRectF(group * (i + 0.5) - width / 2, -20, width, 14));
            }
        }
        addLine(container, QPointF(0, 0), QPointF(plotWidth, 0), axisColor, 1);
        addLine(container, QPointF(0, 0), QPointF(0, kHeight), axisColor, 1);
        for (double tick = 0; tick <= axisMaximum + step / 2; tick += step) {
            const qreal y = kHeight * tick / axisMaximum;
            addLine(container, QPointF(-4, y), QPointF(0, y), axisColor, 1);
            if (tick > 0) addLine(container, QPointF(0, y), QPointF(plotWidth, y), gridColor, 0.5);
            addText(container, numberText(locale, tick), textStyle, labelFontSmall, 2, QRectF(-70, y - 7, 64, 14));
        }
        // Written above the top end of the value axis, starting at the left edge of the tick
        // labels.
        addText(container, data.valueAxisTitle, textStyle, titleFont, 0, QRectF(-70, kHeight + 10, 300, 16));
        addText(container, data.categoryAxisTitle, textStyle, titleFont, 1, QRectF(0, -44, plotWidth, 16));
        addLegend(plotWidth + 24, kHeight, data.seriesNames, {});
        chartWidth = plotWidth + 200;
        // The extra 30 leaves room for the axis title, which takes up 290 to 306, so the caption
        // above does not run into it.
        chartTop = kHeight + 30;
    }
    // Added last, because its place depends on the top and width that each layout has worked out.
    // It starts at -70, where the tick labels of the vertical chart begin.
    Platform::Ref<DiagramTextObject> captionObject =
        addText(container, caption, textStyle, captionFont, 0, QRectF(-70, chartTop + 20, chartWidth + 70, 24));
    setRootObject(captionObject.get());
    return {};
}
