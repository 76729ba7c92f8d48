/*
 * Reduces the rows of the Person entity to a list of persons or a tally of values, then lays the
 * result out as report elements. analyze() does the reading: it loads the persons into PersonRow
 * records, lets the current mode's relation queries mark those that have what is looked for, and
 * fills an Analysis. generateElements() calls it first and works from that result, going back to
 * the context for the object IDs behind the links. The mode and the two switches live in the base
 * class's option values, which the accessors read afresh at each call.
 */
#include "OrvantaCore/Reports/PersonAnalysisReportGenerator.h"

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "OrvantaCore/Reports/TreeListSupport.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/DistinctValues.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace PersonAnalysisReportGeneratorDetail {

using G = PersonAnalysisReportGenerator;

// An option is known in four places: its default in the constructor, its key in optionKeys(), its
// check in validatedOptionValue() and its accessor. A new one needs an entry in each.
const QString kDataMode = QStringLiteral("dataMode");
const QString kOnlyCount = QStringLiteral("onlyShowCountOfObjects");
const QString kHidePrivate = QStringLiteral("hidePrivateInfo");

// Pairs a mode with the key of its title. The key points at a string literal, so nothing here owns
// or frees it.
struct ModeText {
    int mode;
    const char* titleKey;
};

// Whole literal keys, so that the resource check finds each.
const ModeText kModeTexts[] = {
    {G::WithoutBirthDate, "_PersonAnalysisReport_Mode_WithoutBirthDate"},
    {G::WithoutDeathDate, "_PersonAnalysisReport_Mode_WithoutDeathDate"},
    {G::WithoutEvents, "_PersonAnalysisReport_Mode_WithoutEvents"},
    {G::WithoutParents, "_PersonAnalysisReport_Mode_WithoutParents"},
    {G::WithoutPartner, "_PersonAnalysisReport_Mode_WithoutPartner"},
    {G::WithoutSources, "_PersonAnalysisReport_Mode_WithoutSources"},
    {G::WithoutPictures, "_PersonAnalysisReport_Mode_WithoutPictures"},
    {G::LastNames, "_PersonAnalysisReport_Mode_LastNames"},
    {G::MaleFirstNames, "_PersonAnalysisReport_Mode_MaleFirstNames"},
    {G::FemaleFirstNames, "_PersonAnalysisReport_Mode_FemaleFirstNames"},
    {G::BirthPlaces, "_PersonAnalysisReport_Mode_BirthPlaces"},
    {G::DeathPlaces, "_PersonAnalysisReport_Mode_DeathPlaces"},
    {G::BirthDecades, "_PersonAnalysisReport_Mode_BirthDecades"},
    {G::AgeAtDeath, "_PersonAnalysisReport_Mode_AgeAtDeath"},
};

// Returns null for a number that is no mode. validatedOptionValue() uses that to refuse a value,
// so a mode without a row in kModeTexts can't be chosen.
const char* titleKeyOf(int mode)
{
    for (const ModeText& text : kModeTexts)
        if (text.mode == mode) return text.titleKey;
    return nullptr;
}

// Rests on the list modes being numbered 0 to 6 without a gap. The stored numbers are fixed, so a
// new list mode would come after 13 and need its own test here.
bool isListMode(int mode)
{
    return mode >= G::WithoutBirthDate && mode <= G::WithoutPictures;
}

// The title of the value column of a count mode.
QString valueColumnKey(int mode)
{
    // generateElements() asks for this after the list modes have returned, so of the modes that
    // get here just AgeAtDeath falls to the default.
    switch (mode) {
    case G::LastNames: return QStringLiteral("_PersonAnalysisReport_Column_LastName");
    case G::MaleFirstNames:
    case G::FemaleFirstNames: return QStringLiteral("_PersonAnalysisReport_Column_FirstName");
    case G::BirthPlaces:
    case G::DeathPlaces: return QStringLiteral("_PersonAnalysisReport_Column_Place");
    case G::BirthDecades: return QStringLiteral("_PersonAnalysisReport_Column_Decade");
    default: return QStringLiteral("_PersonAnalysisReport_Column_Age");
    }
}

std::optional<QDate> dayOf(const QVariant& value)
{
    // Without this test a null would turn into 0 below and give 1 January 1970 as a real date.
    if (value.isNull() || !value.isValid()) return std::nullopt;
    // The column holds milliseconds since 1970 in UTC. Reading the day in UTC too keeps it the
    // same on every machine: 0 is 1 January 1970, where a local time west of Greenwich would make
    // it 31 December 1969.
    return QDateTime::fromMSecsSinceEpoch(value.toLongLong(), QTimeZone::utc()).date();
}

// Full years from one day to another; nullopt when impossible.
std::optional<int> fullYears(const std::optional<QDate>& from, const std::optional<QDate>& to)
{
    if (!from || !to || !from->isValid() || !to->isValid()) return std::nullopt;
    int years = to->year() - from->year();
    // Takes off the year whose anniversary isn't reached yet: from 12 May 1850 to 11 May 1900 the
    // years differ by 50, but 49 are full; on 12 May 1900 it is 50.
    if (to->month() < from->month() || (to->month() == from->month() && to->day() < from->day())) --years;
    // A death before the birth gives no age, so such a person drops out of the age count instead
    // of landing in a false band.
    if (years < 0) return std::nullopt;
    return years;
}

// What analyze() keeps of a person, so that the later steps need no further query for a single
// one. The date texts are what a report shows; the parsed dates serve for comparing and for ages.
struct PersonRow {
    qint64 id = 0;
    QString name;
    QString firstName;
    QString lastName;
    bool female = false;
    bool isPrivate = false;
    bool hasDeathEvent = false;
    // Both texts are read for the list modes alone and stay empty in the count modes.
    QString birthText;
    QString deathText;
    std::optional<QDate> birth;
    std::optional<QDate> death;
    bool found = false; // the mode's relation or record exists
};

// Gives an invalid QVariant for a null column, which mark() in analyze() skips as it does any
// null.
QVariant idOrNull(const QVariant& value)
{
    return value.isNull() ? QVariant() : value;
}

} // namespace PersonAnalysisReportGeneratorDetail

PersonAnalysisReportGenerator::PersonAnalysisReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    using namespace PersonAnalysisReportGeneratorDetail;
    // The defaults go straight into the option values without passing validatedOptionValue(), so
    // they have to be valid as written.
    optionValues().insert(kDataMode, int(WithoutBirthDate));
    optionValues().insert(kOnlyCount, false);
    optionValues().insert(kHidePrivate, false);
}

QString PersonAnalysisReportGenerator::reportName()
{
    return Platform::localizedString(QStringLiteral("_PersonAnalysisReportGeneratorTitle"), QStringLiteral("CorePersonAnalysisReport"),
                                     QStringLiteral("OrvantaCore"));
}

QVariantList PersonAnalysisReportGenerator::allDataModes()
{
    // A null QVariant converts to 0, which is WithoutBirthDate, so a caller must test for null
    // before it reads an entry as a mode.
    const QVariant separator;
    return {WithoutBirthDate, WithoutDeathDate, WithoutEvents, separator, WithoutParents, WithoutPartner, separator,
            WithoutSources,   WithoutPictures,  separator,     LastNames, MaleFirstNames, FemaleFirstNames, separator,
            BirthPlaces,      DeathPlaces,      separator,     BirthDecades, AgeAtDeath};
}

bool PersonAnalysisReportGenerator::canOnlyShowCountOfObjectsForDataMode(int mode)
{
    return PersonAnalysisReportGeneratorDetail::isListMode(mode);
}

bool PersonAnalysisReportGenerator::canHidePrivateInfoForDataMode(int mode)
{
    // The counts of places, decades and ages never take the facts of private
    // or living persons, so the option has nothing to hide there.
    return PersonAnalysisReportGeneratorDetail::isListMode(mode) || mode == LastNames || mode == MaleFirstNames
        || mode == FemaleFirstNames;
}

QString PersonAnalysisReportGenerator::titleOfDataMode(int mode, const QString& localizationIdentifier)
{
    const char* key = PersonAnalysisReportGeneratorDetail::titleKeyOf(mode);
    if (!key) return QString();
    return localizedStringInLanguage(QLatin1String(key), localizationIdentifier.isEmpty() ? LocalizationManager::defaultLocalizationIdentifier()
                                                                                          : localizationIdentifier);
}

QStringList PersonAnalysisReportGenerator::optionKeys() const
{
    using namespace PersonAnalysisReportGeneratorDetail;
    return BaseReportGenerator::optionKeys() << kDataMode << kOnlyCount << kHidePrivate;
}

QVariant PersonAnalysisReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace PersonAnalysisReportGeneratorDetail;
    if (key == kDataMode) {
        const QVariant mode = DiagramGeneratorSupport::integerOption(value, WithoutBirthDate, AgeAtDeath);
        // The range alone isn't enough: the number must also have a title. An invalid QVariant is
        // returned otherwise.
        return mode.isValid() && titleKeyOf(mode.toInt()) ? mode : QVariant();
    }
    if (key == kOnlyCount || key == kHidePrivate) return DiagramGeneratorSupport::boolOption(value);
    return BaseReportGenerator::validatedOptionValue(key, value);
}

int PersonAnalysisReportGenerator::dataMode() const
{
    return optionValues().value(PersonAnalysisReportGeneratorDetail::kDataMode).toInt();
}

bool PersonAnalysisReportGenerator::onlyShowCountOfObjects() const
{
    return optionValues().value(PersonAnalysisReportGeneratorDetail::kOnlyCount).toBool();
}

bool PersonAnalysisReportGenerator::hidePrivateInfo() const
{
    return optionValues().value(PersonAnalysisReportGeneratorDetail::kHidePrivate).toBool();
}

QDate PersonAnalysisReportGenerator::referenceDate() const
{
    // An unset date is read from the clock at each call, so a caller that compares many persons
    // should fetch it once, as analyze() does.
    return referenceDate_.isValid() ? referenceDate_ : QDateTime::currentDateTimeUtc().date();
}

bool PersonAnalysisReportGenerator::canGenerate(Platform::Error* error) const
{
    return TreeListSupport::hasTree(*this, QStringLiteral("_PersonAnalysisReport_Error_NoTree"), error);
}

bool PersonAnalysisReportGenerator::analyze(Analysis* analysis, Platform::Error* error) const
{
    using namespace PersonAnalysisReportGeneratorDetail;
    Platform::ManagedObjectContext* context = managedObjectContext();
    // Ends with false and leaves error untouched when there is no context or nowhere to put the
    // result.
    if (!context || !analysis) return false;
    const int mode = dataMode();
    // Held for the whole run, so that all persons are measured against the same day even when
    // midnight passes meanwhile.
    const QDate today = referenceDate();
    // The stored option may still be on from another mode; it takes effect just where the current
    // mode supports it.
    const bool hide = hidePrivateInfo() && canHidePrivateInfoForDataMode(mode);
    *analysis = Analysis();
    analysis->isList = isListMode(mode);

    std::vector<PersonRow> persons;
    // Maps a person's id to its index in persons, which lets the relation queries below find their
    // person without a search.
    QHash<qint64, qsizetype> indexOf;
    const bool withDateTexts = analysis->isList;
    QStringList keys{QStringLiteral("cached_fullName"), QStringLiteral("firstName"),
                     QStringLiteral("lastName"), QStringLiteral("isFemale"), QStringLiteral("isPrivate"),
                     QStringLiteral("cached_hasDeathEvent"), QStringLiteral("cached_birthDateAsDate"),
                     QStringLiteral("cached_deathDateAsDate")};
    if (withDateTexts) keys << QStringLiteral("cached_birthDate") << QStringLiteral("cached_deathDate");
    // A row starts with the object's id, followed by the columns in the order of keys. The indexes
    // below depend on that order, so a new key belongs at the end or all later indexes shift; the
    // two date texts are therefore added last, as row[9] and row[10].
    if (!Platform::readColumns(*context, {QStringLiteral("Person"), keys, {}, 0}, [&](const QVariantList& row) {
            PersonRow p;
            p.id = row[0].toLongLong();
            // simplified() trims and folds inner runs of white space, so that "Anna  Maria" and
            // "Anna Maria" count as one value later on.
            p.name = row[1].toString().simplified();
            p.firstName = row[2].toString().simplified();
            p.lastName = row[3].toString().simplified();
            p.female = row[4].toLongLong() != 0;
            p.isPrivate = row[5].toLongLong() != 0;
            p.hasDeathEvent = row[6].toLongLong() != 0;
            p.birth = dayOf(row[7]);
            p.death = dayOf(row[8]);
            if (withDateTexts) {
                p.birthText = row[9].toString().trimmed();
                p.deathText = row[10].toString().trimmed();
            }
            // Must come before the push_back, while the size is still the index the new person
            // will get.
            indexOf.insert(p.id, qsizetype(persons.size()));
            persons.push_back(std::move(p));
        }, error))
        return false;
    analysis->personsInTree = qint64(persons.size());
    // Notes that a person has what the mode looks for. Null ids and ids that belong to no person
    // read above are passed over, so the queries can hand in whatever a relation holds.
    const auto mark = [&](const QVariant& id) {
        if (id.isNull()) return;
        const auto it = indexOf.constFind(id.toLongLong());
        if (it != indexOf.constEnd()) persons[size_t(*it)].found = true;
    };

    // What the list modes look for, in as few statements as the mode needs.
    switch (mode) {
    case WithoutEvents:
        if (!Platform::readColumns(*context, {QStringLiteral("PersonEvent"), {QStringLiteral("person")}, {}, 0},
                      [&](const QVariantList& row) { mark(row[1]); }, error))
            return false;
        break;
    // Takes two steps: first the families with a man or a woman in them, then the child links into
    // those families. The order matters, since a link to a family with neither must not count as
    // having parents.
    case WithoutParents: {
        QSet<qint64> parented;
        if (!Platform::readColumns(*context, {QStringLiteral("Family"), {QStringLiteral("man"), QStringLiteral("woman")}, {}, 0},
                      [&](const QVariantList& row) {
                          if (!row[1].isNull() || !row[2].isNull()) parented.insert(row[0].toLongLong());
                      }, error))
            return false;
        if (!Platform::readColumns(*context, {QStringLiteral("ChildRelation"), {QStringLiteral("child"), QStringLiteral("family")}, {}, 0},
                      [&](const QVariantList& row) {
                          if (!row[2].isNull() && parented.contains(row[2].toLongLong())) mark(row[1]);
                      }, error))
            return false;
        break;
    }
    case WithoutPartner:
        if (!Platform::readColumns(*context, {QStringLiteral("Family"), {QStringLiteral("man"), QStringLiteral("woman")}, {}, 0},
                      [&](const QVariantList& row) {
                          // Both places must be filled: a family with one known partner, such as a
                          // single parent's, doesn't give that person a partner.
                          if (row[1].isNull() || row[2].isNull()) return;
                          mark(row[1]);
                          mark(row[2]);
                      }, error))
            return false;
        break;
    case WithoutSources: {
        // A citation of the person, of one of its events or of one of its facts.
        QHash<qint64, qint64> ownerOf;
        // Events and facts are gathered first, because a citation names just its container and the
        // person behind it has to be looked up.
        for (const char* entity : {"PersonEvent", "PersonFact"})
            if (!Platform::readColumns(*context, {QLatin1String(entity), {QStringLiteral("person")}, {}, 0},
                          [&](const QVariantList& row) {
                              if (!row[1].isNull()) ownerOf.insert(row[0].toLongLong(), row[1].toLongLong());
                          }, error))
                return false;
        if (!Platform::readColumns(*context, {QStringLiteral("SourceRelation"), {QStringLiteral("sourceContainer")}, {}, 0},
                      [&](const QVariantList& row) {
                          if (row[1].isNull()) return;
                          const qint64 container = row[1].toLongLong();
                          // An id found in ownerOf stands for the event's or fact's person; any
                          // other is tried as a person's own id. This relies on ids not repeating
                          // between persons, events and facts.
                          mark(ownerOf.contains(container) ? QVariant(ownerOf.value(container)) : QVariant(container));
                      }, error))
            return false;
        break;
    }
    case WithoutPictures: {
        // Holds the ids of the pictures alone, so that a link to another kind of medium doesn't
        // count. The title column is asked for but not used; the id in row[0] is what matters.
        QSet<qint64> pictures;
        if (!Platform::readColumns(*context, {QStringLiteral("MediaPicture"), {QStringLiteral("title")}, {}, 0},
                      [&](const QVariantList& row) { pictures.insert(row[0].toLongLong()); }, error))
            return false;
        if (!Platform::readColumns(*context, {QStringLiteral("MediaRelation"), {QStringLiteral("mediaContainer"), QStringLiteral("baseMedia")}, {}, 0},
                      [&](const QVariantList& row) {
                          if (!row[2].isNull() && pictures.contains(row[2].toLongLong())) mark(idOrNull(row[1]));
                      }, error))
            return false;
        break;
    }
    // The two date modes and the count modes need no marks from a relation.
    default:
        break;
    }

    const qint64 maxAge = PersonDates::maxPersonAge();
    // Takes a person as living when no death event is known and the birth lies less than the
    // maximum age back. Were that age 120, someone born on 1 May 1910 would count as living up to
    // 30 April 2030. Without a birth date the person isn't taken as living.
    const auto living = [&](const PersonRow& p) { return !p.hasDeathEvent && p.birth && p.birth->addYears(int(maxAge)) > today; };

    if (analysis->isList) {
        // Pointers into persons stay valid because nothing is added to that vector after the
        // reading.
        std::vector<const PersonRow*> listed;
        for (const PersonRow& p : persons) {
            bool wanted = false;
            switch (mode) {
            // A text that gave no parsed date still counts as a birth date, so both must be
            // missing.
            case WithoutBirthDate: wanted = !p.birth && p.birthText.isEmpty(); break;
            case WithoutDeathDate:
                // Needs a known birth: with 110 years, someone born on 1 January 1900 is listed
                // from 2 January 2010 on. Persons without a birth date are left to the mode before
                // this one.
                wanted = p.deathText.isEmpty() && !p.death && p.birth && p.birth->addYears(OldAgeYears) < today;
                break;
            // The modes with a relation query list those that no row marked.
            default: wanted = !p.found; break;
            }
            if (!wanted) continue;
            const bool hidden = p.isPrivate || living(p);
            // Counted as left out after the test above, so the number covers just the persons this
            // list would have shown.
            if (hidden && hide) {
                ++analysis->leftOut;
                continue;
            }
            listed.push_back(&p);
        }
        // Sort keys are made once a person, which spares working out the language's collation anew
        // at every comparison.
        const TreeListSupport::SortKeys sortKeys(localizationIdentifier());
        // By last name, then the name as shown; no last name last.
        struct Keyed {
            bool noLastName;
            QCollatorSortKey last;
            QCollatorSortKey name;
            const PersonRow* p;
        };
        std::vector<Keyed> keyed;
        keyed.reserve(listed.size());
        for (const PersonRow* p : listed) keyed.push_back({p->lastName.isEmpty(), sortKeys.key(p->lastName), sortKeys.key(p->name), p});
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            // Where just one of the two has no last name, a comes first exactly when b is the one
            // without.
            if (a.noLastName != b.noLastName) return b.noLastName;
            if (const int c = a.last.compare(b.last)) return c < 0;
            return a.name.compare(b.name) < 0;
        });
        analysis->persons.reserve(qsizetype(keyed.size()));
        for (const Keyed& k : keyed) {
            const PersonRow* p = k.p;
            ListedPerson l;
            l.id = p->id;
            l.name = p->name;
            // Here hidden persons are still in the list when the option is off. Their date texts
            // stay empty, so whoever lays out the list can't show them by mistake.
            l.hidden = p->isPrivate || living(*p);
            if (!l.hidden) {
                l.birthDate = p->birthText;
                l.deathDate = p->deathText;
            }
            analysis->persons.append(l);
        }
        return true;
    }

    // Count modes.
    QHash<QString, qint64> counts;
    QHash<QString, qint64> order; // a value's rank where numbers order it (decades, ages)
    const bool namesMode = mode == LastNames || mode == MaleFirstNames || mode == FemaleFirstNames;
    QHash<qint64, TreeListSupport::LifePlaces> placesById;
    // The places are read for the whole tree at once, and just for the two modes that use them.
    if (mode == BirthPlaces || mode == DeathPlaces) placesById = TreeListSupport::personPlaces(context);
    for (const PersonRow& p : persons) {
        const bool hidden = p.isPrivate || living(p);
        // A name may be counted for a hidden person while the option is off; a place, decade or
        // age is left out whatever the option says.
        if (hidden && (!namesMode || hide)) {
            ++analysis->leftOut;
            continue;
        }
        QString value;
        qint64 rank = 0;
        switch (mode) {
        case LastNames: value = p.lastName; break;
        case MaleFirstNames:
            if (p.female) continue;
            value = p.firstName;
            break;
        case FemaleFirstNames:
            if (!p.female) continue;
            value = p.firstName;
            break;
        case BirthPlaces:
        case DeathPlaces: {
            // A person missing from the map keeps an empty value and is dropped below, like one
            // whose place is empty.
            const auto found = placesById.constFind(p.id);
            if (found != placesById.constEnd()) value = mode == BirthPlaces ? found->birth : found->death;
            break;
        }
        case BirthDecades:
            if (p.birth) {
                // Noon UTC falls on the same calendar day at any offset of less than twelve hours,
                // so a birth on 1 January can't slip into the decade before.
                value = TreeListSupport::decadeOf(QDateTime(*p.birth, QTime(12, 0), QTimeZone::utc()));
                // Ranks decades by number instead of by their text: a birth in 1857 gives 185,
                // which comes before 186.
                rank = p.birth->year() / 10;
            }
            break;
        case AgeAtDeath:
            if (const std::optional<int> age = fullYears(p.birth, p.death)) {
                // Bands of ten years, with everything from 100 up in one: 47 gives band 4 and
                // "40–49", 103 gives band 10 and "100+". The rank is needed because as text "100+"
                // could sort before "20–29".
                const int band = std::min(*age / 10, 10);
                rank = band;
                value = band == 10 ? QStringLiteral("100+") : QStringLiteral("%1–%2").arg(band * 10).arg(band * 10 + 9);
            }
            break;
        default: break;
        }
        // A person without a value isn't counted at all, so the shares in the report are of the
        // persons with a value and not of the whole tree.
        if (value.isEmpty()) continue;
        ++analysis->counted;
        ++counts[value];
        // The same value always comes with the same rank, so writing it again changes nothing. In
        // the name and place modes the rank stays 0 and leaves the order to the collation.
        order.insert(value, rank);
    }
    const TreeListSupport::SortKeys sortKeys(localizationIdentifier());
    struct Keyed {
        QString value;
        qint64 count;
        qint64 rank;
        QCollatorSortKey key;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(counts.size()));
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        keyed.push_back({it.key(), it.value(), order.value(it.key()), sortKeys.key(it.key())});
    // Most frequent first, then rank, then the language's order. The plain comparison at the end
    // separates values the collation holds equal; since values are unique, the result doesn't
    // depend on the hash's iteration order.
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.count != b.count) return a.count > b.count;
        if (a.rank != b.rank) return a.rank < b.rank;
        if (const int c = a.key.compare(b.key)) return c < 0;
        return a.value < b.value;
    });
    for (const Keyed& k : keyed) analysis->values.append({k.value, k.count});
    return true;
}

ReportElementList PersonAnalysisReportGenerator::generateElements(Platform::Error* error)
{
    using namespace PersonAnalysisReportGeneratorDetail;
    ReportBuilder b(*this);
    const int mode = dataMode();
    Analysis analysis;
    // An empty element list goes back on failure, with whatever error the read has set.
    if (!analyze(&analysis, error)) return {};
    // Numbers follow the report's language and not the system's; without one they are written the
    // English way.
    const QLocale locale(localizationIdentifier().isEmpty() ? QStringLiteral("en") : localizationIdentifier());
    const auto count = [&](qint64 n) { return locale.toString(n); };

    ReportElementList out;
    out.append(b.titleBlock(b.plain(b.text(QStringLiteral("_PersonAnalysisReport_Title")), ReportTextRole::Title),
                            titleOfDataMode(mode, localizationIdentifier())));

    QStringList notes;
    if (analysis.isList) {
        // Both numbers go into one arg() call, which fills the places in a single pass, so text
        // put in first is not searched again for placeholders.
        notes.append(b.text(QStringLiteral("_PersonAnalysisReport_Summary_List"))
                         .arg(count(analysis.persons.size()), count(analysis.personsInTree)));
    } else {
        notes.append(b.text(QStringLiteral("_PersonAnalysisReport_Summary_Count"))
                         .arg(count(analysis.counted), count(analysis.personsInTree), count(analysis.values.size())));
    }
    if (analysis.leftOut > 0) notes.append(b.text(QStringLiteral("_PersonAnalysisReport_LeftOut")).arg(count(analysis.leftOut)));
    out.append(b.paragraph(b.plain(notes.join(QLatin1Char(' ')))));

    if (analysis.isList) {
        // Comes before the count-only test, so an empty list says so in words in either case.
        if (analysis.persons.isEmpty()) {
            out.append(b.paragraph(b.plain(b.text(QStringLiteral("_PersonAnalysisReport_NoPersons")))));
            return out;
        }
        // The summary paragraph above already holds the number, so nothing more is added.
        if (onlyShowCountOfObjects()) return out;
        Platform::ManagedObjectContext* context = managedObjectContext();
        const QString unknown = b.text(QStringLiteral("_Report_UnknownName"));
        // Date texts repeat (years above all): each read once.
        QHash<QString, QString> dates;
        const auto date = [&](const QString& text) {
            if (text.isEmpty()) return QString();
            auto found = dates.constFind(text);
            if (found == dates.constEnd()) found = dates.insert(text, b.date(text));
            return *found;
        };
        if (useTextualStyle()) {
            QList<AttributedString> items;
            items.reserve(analysis.persons.size());
            const QString lifeSpan = b.text(QStringLiteral("_PersonAnalysisReport_Text_LifeSpan"));
            const QString bornOnly = b.text(QStringLiteral("_PersonAnalysisReport_Text_BornOnly"));
            const QString diedOnly = b.text(QStringLiteral("_PersonAnalysisReport_Text_DiedOnly"));
            for (const ListedPerson& p : analysis.persons) {
                // Each entry starts with the linked name, and a person without a name gets the
                // placeholder text so that there is still something to click.
                MutableAttributedString item(b.linkToObjectID(p.name.isEmpty() ? unknown : p.name, context->objectIDString(p.id)));
                // This string hides the cache of the same name inside the loop; date() captured
                // the cache and goes on using it.
                QString dates;
                // Whole sentence patterns are chosen by which dates exist, since a language may
                // word a span differently from two single dates. A hidden person has neither and
                // ends with the name.
                if (!p.birthDate.isEmpty() && !p.deathDate.isEmpty()) dates = lifeSpan.arg(date(p.birthDate), date(p.deathDate));
                else if (!p.birthDate.isEmpty()) dates = bornOnly.arg(date(p.birthDate));
                else if (!p.deathDate.isEmpty()) dates = diedOnly.arg(date(p.deathDate));
                if (!dates.isEmpty()) item.append(dates, b.attributes(ReportTextRole::Body));
                items.append(item);
            }
            out.append(b.list(items));
        } else {
            // Made without rows, so factTable() supplies the header and columns while the rows are
            // added by hand below. Each row must have its cells in this column order.
            Platform::Ref<ReportTableElement> table = b.factTable({{b.text(QStringLiteral("_PersonAnalysisReport_Column_Name")), 0},
                                                                   {b.text(QStringLiteral("_PersonAnalysisReport_Column_Born")), 0.25},
                                                                   {b.text(QStringLiteral("_PersonAnalysisReport_Column_Died")), 0.25}},
                                                                  {});
            // The rows as factTable makes them, the style's padding and rules
            // read once for the list rather than once a cell (a list of the
            // whole tree has hundreds of thousands of cells).
            const double padding = b.style().cellPadding();
            // Top and bottom get three quarters of the side padding: 4 at the sides gives 3 above
            // and below.
            const QMarginsF margins(padding, padding * 0.75, padding, padding * 0.75);
            const QColor ruleColor = b.style().colorWithKey(RuleColorKey);
            const QColor rule = ruleColor.isValid() ? ruleColor : QColor(160, 160, 160);
            const QList<double> borders{0, 0, b.style().tableBorderWidth(), 0};
            const QVariantMap& body = b.attributes(ReportTextRole::TableBody);
            const auto cell = [&](const AttributedString& text) {
                Platform::Ref<ReportTableCellElement> c = ReportTableCellElement::create();
                c->setPadding(margins);
                c->addChild(ReportTextElement::create(text));
                c->setBorderWidths(borders);
                c->setBottomBorderColor(rule);
                return c;
            };
            for (const ListedPerson& p : analysis.persons) {
                Platform::Ref<ReportTableRowElement> row = ReportTableRowElement::create();
                row->addCell(cell(b.linkToObjectID(p.name.isEmpty() ? unknown : p.name, context->objectIDString(p.id), ReportTextRole::TableBody)));
                // A missing date gives an empty text but still a cell, which keeps the later cells
                // in their columns.
                row->addCell(cell(AttributedString(date(p.birthDate), body)));
                row->addCell(cell(AttributedString(date(p.deathDate), body)));
                table->addRow(row);
            }
            out.append(table);
        }
        return out;
    }

    if (analysis.values.isEmpty()) {
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("_PersonAnalysisReport_NoValues")))));
        return out;
    }
    // The share of the persons with a value, to one decimal: 1 of 3 gives 33.3. The no-break space
    // keeps number and sign on one line, and the test for 0 guards the division.
    const auto share = [&](qint64 n) {
        return locale.toString(analysis.counted > 0 ? 100.0 * double(n) / double(analysis.counted) : 0.0, 'f', 1)
            + QStringLiteral("\u00a0%");
    };
    if (useTextualStyle()) {
        const QString line = b.text(QStringLiteral("_PersonAnalysisReport_Text_CountLine"));
        const QString lineOfOne = b.text(QStringLiteral("_PersonAnalysisReport_Text_CountLineOne"));
        QList<AttributedString> items;
        for (const CountedValue& v : analysis.values)
            items.append(b.filled(v.count == 1 ? lineOfOne : line, {b.bold(v.value), b.plain(count(v.count)), b.plain(share(v.count))}));
        out.append(b.list(items));
    } else {
        QList<ReportBuilder::Row> rows;
        for (const CountedValue& v : analysis.values) {
            ReportBuilder::Row row;
            row.cells = {b.plain(v.value, ReportTextRole::TableBody), b.plain(count(v.count), ReportTextRole::TableBody),
                         b.plain(share(v.count), ReportTextRole::TableBody)};
            rows.append(row);
        }
        // The name of the value column depends on the mode; the other two are the same for all
        // count modes.
        out.append(b.factTable({{b.text(valueColumnKey(mode)), 0},
                                {b.text(QStringLiteral("_PersonAnalysisReport_Column_Persons")), 0.18},
                                {b.text(QStringLiteral("_PersonAnalysisReport_Column_Share")), 0.18}},
                               rows));
    }
    return out;
}
