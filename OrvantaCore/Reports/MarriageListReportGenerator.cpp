/*
 * Builds the marriage list of a tree: one row for each family with at least one partner, either as
 * a table or as a list of sentences. Generation runs in one pass: the options are read, entries()
 * fetches and sorts the families, facts and child counts are looked up by the family's object ID,
 * and the sorted list is cut into sections. Sections are runs of neighbouring entries with the
 * same group text, so the grouping relies on the sort having been done first. The options live in
 * the base class's value map, under the keys declared here.
 */
#include "OrvantaCore/Reports/MarriageListReportGenerator.h"

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Reports/GenealogyReportText.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "OrvantaCore/Reports/TreeListSupport.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <algorithm>
#include <optional>
#include <vector>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace MarriageListReportGeneratorDetail {

using SortOrder = MarriageListReportGenerator::SortOrder;
using PersonRef = Platform::Ref<Person>;

const QString kSortOrder = QStringLiteral("sortOrder");
const QString kGroupHeadings = QStringLiteral("groupHeadings");
const QString kShowPlaces = QStringLiteral("showPlaces");
const QString kShowChildren = QStringLiteral("showChildren");
// The constructor, optionKeys() and validatedOptionValue() all loop over this array, so an on/off
// option added here gets its default of true, its listing and its boolean check together.
const QString* const kFlags[] = {&kGroupHeadings, &kShowPlaces, &kShowChildren};

// One family with all that sorting and grouping need, worked out once so that comparisons don't
// read the model again. The two collation keys are optional because QCollatorSortKey has no
// default constructor; entries() fills both before it stores an entry, and the sort dereferences
// them without a check.
struct Entry {
    Platform::Ref<Family> family;
    PersonRef man;
    PersonRef woman;
    // True when the family is private or either partner's details are hidden. The family is still
    // listed, but with its partners only.
    bool hidden = false;
    std::optional<QCollatorSortKey> first;
    std::optional<QCollatorSortKey> second;
    bool firstEmpty = false;
    qint64 married = 0;
    // The heading text itself. Sections are told apart by comparing this string.
    QString group;
};

// Gives null for a null reference as well as for an object of another type, so callers need only
// one test.
Person* asPerson(const Platform::ManagedObjectRef& object)
{
    return dynamic_cast<Person*>(object.get());
}

// A missing partner counts as having an empty name, so the sort keys can be built without testing
// for one.
QString lastNameOf(const PersonRef& person)
{
    return person ? person->lastName().trimmed() : QString();
}

// Also folds inner runs of white space, so that "Anna  Maria" and "Anna Maria" get the same sort
// key.
QString givenNameOf(const PersonRef& person)
{
    return person ? person->firstName().simplified() : QString();
}

// Collects the families, gives each its sort keys and group text, and returns them in the
// requested order.
std::vector<Entry> entries(const MarriageListReportGenerator& generator, SortOrder order, const ReportBuilder& b)
{
    using namespace TreeListSupport;
    const SortKeys keys(generator.localizationIdentifier());
    std::vector<Entry> list;
    const QList<Platform::ManagedObjectRef> families =
        generator.managedObjectContext()->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Family")));
    list.reserve(size_t(families.size()));
    for (const Platform::ManagedObjectRef& object : families) {
        auto* family = dynamic_cast<Family*>(object.get());
        if (!family) continue;
        Entry e;
        e.family = Platform::Ref<Family>(family);
        e.man = PersonRef(asPerson(family->man()));
        e.woman = PersonRef(asPerson(family->woman()));
        if (!e.man && !e.woman) continue; // children without parents: no marriage to list
        e.hidden = family->isPrivate() || (e.man && detailsHidden(e.man.get())) || (e.woman && detailsHidden(e.woman.get()));
        // A hidden family is treated as undated from here on, so that neither its position nor its
        // decade heading tells when the marriage took place.
        const QDateTime married = e.hidden ? QDateTime() : FamilyDates::marriageDateAsDate(family);
        e.married = orderOfDate(married);
        // The partner the list is ordered by, else the other one.
        const PersonRef& lead = order == SortOrder::WomanLastName ? (e.woman ? e.woman : e.man) : (e.man ? e.man : e.woman);
        // With one partner missing, lead is the partner who is there and other is the null one,
        // whose names come out empty below.
        const PersonRef& other = lead == e.man ? e.woman : e.man;
        const QString last = lastNameOf(lead);
        e.first = keys.key(last);
        // Ties on the lead's last name are broken by this one combined key. For a lead with the
        // given name Karl and a partner Anna Weber it is made from "Karl Weber Anna".
        e.second = keys.key(givenNameOf(lead) + QLatin1Char(' ') + lastNameOf(other) + QLatin1Char(' ') + givenNameOf(other));
        e.firstEmpty = last.isEmpty();
        // The group has to follow the leading sort criterion, or equal groups would not end up
        // side by side and a heading would appear twice: decades for the date order, initials of
        // the lead's last name for the two name orders.
        if (order == SortOrder::MarriageDate) {
            e.group = decadeOf(married);
            if (e.group.isEmpty()) e.group = b.text(QStringLiteral("_MarriageListReport_Group_NoDate"));
        } else {
            e.group = initialOf(last);
            if (e.group.isEmpty()) e.group = b.text(QStringLiteral("_MarriageListReport_Group_NoLastName"));
        }
        list.push_back(std::move(e));
    }
    // Entries without a last name go to the end: if just one of the two is empty, a comes first
    // exactly when b is the empty one. Otherwise the last name decides, then the combined key.
    const auto byNames = [](const Entry& a, const Entry& b) {
        if (a.firstEmpty != b.firstEmpty) return b.firstEmpty;
        if (const int c = a.first->compare(*b.first)) return c < 0;
        return a.second->compare(*b.second) < 0;
    };
    // A stable sort keeps families that tie on names and date in the order in which they were
    // fetched.
    std::stable_sort(list.begin(), list.end(), [&](const Entry& a, const Entry& b) {
        if (order == SortOrder::MarriageDate) {
            if (a.married != b.married) return a.married < b.married;
            return byNames(a, b);
        }
        // Asking both ways round finds out whether the names are equal. Only then does the date
        // count, so two marriages of partners with the same names, in 1875 and 1890, are listed in
        // that order.
        if (byNames(a, b)) return true;
        if (byNames(b, a)) return false;
        return a.married < b.married;
    });
    return list;
}

// A known partner becomes a link to the person; a missing one gets placeholder text without a
// link.
AttributedString partnerName(const ReportBuilder& b, const PersonRef& person, ReportTextRole role)
{
    if (!person) return b.plain(b.text(QStringLiteral("_Report_UnknownPartner")), role);
    return b.link(GenealogyReportText::fullName(b, person.get()), person.get(), role);
}

// The facts of a row, empty for a family shown by its partners only.
struct Facts {
    QString married, marriedPlace, divorced, divorcedPlace, children;
    bool divorce = false;
};

Facts factsOf(const Entry& e, const QHash<qint64, TreeListSupport::MarriageFacts>& facts,
              const QHash<qint64, int>& children, bool withPlaces, bool withChildren)
{
    // Returning before any lookup keeps dates, places, divorce and child count of a hidden family
    // out of both report styles.
    if (e.hidden) return {};
    Facts f;
    // QHash::value() gives a default-constructed value for a family that has no entry, so no
    // separate test is needed.
    const TreeListSupport::MarriageFacts found = facts.value(e.family->objectID());
    f.married = FamilyDates::marriageDate(e.family.get()).trimmed();
    f.divorce = found.divorced;
    f.divorced = found.divorceDate;
    if (withPlaces) {
        f.marriedPlace = found.marriagePlace;
        f.divorcedPlace = found.divorcePlace;
    }
    if (withChildren) {
        const int count = children.value(e.family->objectID());
        // A count of zero leaves the text empty, which gives a blank table cell and no phrase in
        // the sentence.
        if (count > 0) f.children = QString::number(count);
    }
    return f;
}

// Drops blank parts before joining, so a missing date leaves no stray space: "" and "in Bremen"
// give "in Bremen".
QString joinedWords(const QStringList& words)
{
    QStringList kept;
    for (const QString& word : words)
        if (!word.trimmed().isEmpty()) kept.append(word.trimmed());
    return kept.join(QLatin1Char(' '));
}

// "married on 18 June 1875 in Bremen"; empty without date and place unless
// always (a divorce known without date or place).
QString eventPhrase(const ReportBuilder& b, const QString& key, const QString& date, const QString& place, bool always)
{
    const QString what = joinedWords(
        {b.datePhrase(date), place.isEmpty() ? QString() : b.text(QStringLiteral("_MarriageListReport_Text_InPlace")).arg(place)});
    if (what.isEmpty() && !always) return QString();
    // With always set and nothing known, the pattern is filled with an empty string; trimming
    // removes the space that would be left at its end.
    return b.text(key).arg(what).trimmed();
}

} // namespace MarriageListReportGeneratorDetail

MarriageListReportGenerator::MarriageListReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    using namespace MarriageListReportGeneratorDetail;
    optionValues().insert(kSortOrder, int(SortOrder::ManLastName));
    for (const QString* key : kFlags) optionValues().insert(*key, true);
}

QString MarriageListReportGenerator::reportName()
{
    return localizedStringInLanguage(QStringLiteral("_MarriageListReport_Name"), LocalizationManager::defaultLocalizationIdentifier());
}

QStringList MarriageListReportGenerator::optionKeys() const
{
    using namespace MarriageListReportGeneratorDetail;
    QStringList keys = BaseReportGenerator::optionKeys();
    keys.append(kSortOrder);
    for (const QString* key : kFlags) keys.append(*key);
    return keys;
}

MarriageListReportGenerator::SortOrder MarriageListReportGenerator::sortOrder() const
{
    // The cast checks nothing itself; the range 0 to 2 is laid down in validatedOptionValue().
    return SortOrder(optionValues().value(MarriageListReportGeneratorDetail::kSortOrder).toInt());
}

bool MarriageListReportGenerator::flag(const QString& key) const
{
    return optionValues().value(key).toBool();
}

QVariant MarriageListReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace MarriageListReportGeneratorDetail;
    // The upper bound has to grow along with SortOrder, as must the handling of each order in
    // entries().
    if (key == kSortOrder) return DiagramGeneratorSupport::integerOption(value, 0, 2);
    for (const QString* flagKey : kFlags)
        if (*flagKey == key) return DiagramGeneratorSupport::boolOption(value);
    return BaseReportGenerator::validatedOptionValue(key, value);
}

bool MarriageListReportGenerator::canGenerate(Platform::Error* error) const
{
    return TreeListSupport::hasTree(*this, QStringLiteral("_MarriageListReport_Error_NoTree"), error);
}

ReportElementList MarriageListReportGenerator::generateElements(Platform::Error* error)
{
    using namespace MarriageListReportGeneratorDetail;
    Q_UNUSED(error);
    ReportBuilder b(*this);
    const SortOrder order = sortOrder();
    const bool grouped = flag(kGroupHeadings);
    const bool withPlaces = flag(kShowPlaces);
    const bool withChildren = flag(kShowChildren);
    const bool textual = useTextualStyle();

    const std::vector<Entry> list = entries(*this, order, b);
    // Facts and child counts are gathered once for the whole tree, so each row costs only a hash
    // lookup. The counts are skipped when they are not to be shown.
    const auto facts = TreeListSupport::familyFacts(managedObjectContext());
    const auto children = withChildren ? TreeListSupport::childCounts(managedObjectContext()) : QHash<qint64, int>();

    ReportElementList out;
    // The number in the subtitle is that of the listed families, hidden ones included and those
    // without partners left out.
    out.append(b.titleBlock(b.plain(b.text(QStringLiteral("_MarriageListReport_Title")), ReportTextRole::Title),
                            b.text(QStringLiteral("_MarriageListReport_Subtitle")).arg(list.size())));
    if (list.empty()) {
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("_MarriageListReport_Empty")))));
        return out;
    }

    // The order of the columns must match the cells filled for each row below; the children column
    // is last because it is optional in both places.
    QList<ReportBuilder::Column> columns{{b.text(QStringLiteral("_MarriageListReport_Column_Partners")), 0},
                                         {b.text(QStringLiteral("_MarriageListReport_Column_Married")), 0.25},
                                         {b.text(QStringLiteral("_MarriageListReport_Column_Divorced")), 0.2}};
    if (withChildren) columns.append({b.text(QStringLiteral("_MarriageListReport_Column_Children")), 0.13});

    const QVariantMap& body = b.attributes(ReportTextRole::TableBody);
    const QVariantMap& small = b.attributes(ReportTextRole::Small);
    const QString andPattern = b.text(QStringLiteral("_MarriageListReport_Text_And"));
    // Each pass handles the entries from start up to, but not including, end. Groups A, A, B give
    // the passes 0 to 2 and 2 to 3; without headings a single pass takes the whole list. As end is
    // at least start + 1, the loop always moves on.
    for (size_t start = 0; start < list.size();) {
        size_t end = start + 1;
        if (grouped)
            while (end < list.size() && list[end].group == list[start].group) ++end;
        else
            end = list.size();
        if (grouped) out.append(b.heading(list[start].group, 2));
        if (textual) {
            QList<AttributedString> items;
            for (size_t i = start; i < end; ++i) {
                const Entry& e = list[i];
                const Facts f = factsOf(e, facts, children, withPlaces, withChildren);
                MutableAttributedString item(b.filled(andPattern, {partnerName(b, e.man, ReportTextRole::Body),
                                                                   partnerName(b, e.woman, ReportTextRole::Body)}));
                QStringList parts{eventPhrase(b, QStringLiteral("_MarriageListReport_Text_Married"), f.married, f.marriedPlace, false)};
                // A divorce is mentioned even if neither its date nor its place is known, hence
                // the true passed as the last argument.
                if (f.divorce)
                    parts.append(eventPhrase(b, QStringLiteral("_MarriageListReport_Text_Divorced"), f.divorced, f.divorcedPlace, true));
                if (!f.children.isEmpty())
                    parts.append(f.children == QLatin1String("1") ? b.text(QStringLiteral("_MarriageListReport_Text_OneChild"))
                                                                  : b.text(QStringLiteral("_MarriageListReport_Text_Children")).arg(f.children));
                // eventPhrase() returns an empty string for a marriage without date and place;
                // left in, it would produce a doubled comma. If nothing remains, the item is just
                // the two names.
                parts.removeAll(QString());
                if (!parts.isEmpty()) item.append(QStringLiteral(", ") + parts.join(QStringLiteral(", ")), b.attributes(ReportTextRole::Body));
                items.append(item);
            }
            out.append(b.list(items));
        } else {
            QList<ReportBuilder::Row> rows;
            rows.reserve(qsizetype(end - start));
            for (size_t i = start; i < end; ++i) {
                const Entry& e = list[i];
                const Facts f = factsOf(e, facts, children, withPlaces, withChildren);
                ReportBuilder::Row row;
                // The man and the marriage and divorce dates go into the cells; the woman and the
                // places follow in cellLines under the same indexes. The divorce cell says
                // "undated" only if no place is shown either, so with places switched off a
                // divorce known by its place alone gets that text too.
                row.cells = {partnerName(b, e.man, ReportTextRole::TableBody), AttributedString(b.date(f.married), body),
                             AttributedString(f.divorce && f.divorced.isEmpty() && f.divorcedPlace.isEmpty()
                                                  ? b.text(QStringLiteral("_MarriageListReport_Text_DivorcedUndated"))
                                                  : b.date(f.divorced),
                                              body)};
                row.cellLines = {{partnerName(b, e.woman, ReportTextRole::TableBody)},
                                 f.marriedPlace.isEmpty() ? QList<AttributedString>() : QList<AttributedString>{AttributedString(f.marriedPlace, small)},
                                 f.divorcedPlace.isEmpty() ? QList<AttributedString>() : QList<AttributedString>{AttributedString(f.divorcedPlace, small)}};
                // Appended after the three fixed cells, without an entry in cellLines, since a
                // child count has no second line.
                if (withChildren) row.cells.append(AttributedString(f.children, body));
                rows.append(std::move(row));
            }
            out.append(b.factTable(columns, rows));
        }
        start = end;
    }
    return out;
}
