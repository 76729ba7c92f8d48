/*
 * Runs the enabled plausibility checks over the tree and turns their findings into report
 * elements. The option table drives the constructor, optionKeys, validatedOptionValue and
 * thresholds, so stored options and the limits given to the checks stay in step. generateElements
 * reads the tree once, lets each enabled analyzer add findings that point into its person rows by
 * index, sets aside those touching a withheld person, and sorts the rest by name. Only then does
 * it build the title, whose subtitle needs the final count, followed by a list or a boxed table
 * for each section.
 */
#include "OrvantaCore/Reports/PlausibilityReportGenerator.h"

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QDateTime>

#include <algorithm>
#include <tuple>
#include <vector>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace PlausibilityReportGeneratorDetail {

// Stored under this name in the option values, so a changed string would no longer match options
// saved earlier.
const QString kEnabledAnalyzers = QStringLiteral("enabledAnalyzerClassNames");

// Ties an option key to the threshold it sets and the range given to validation. The pointer to
// member lets one loop copy every limit without a branch for each key.
struct LimitOption {
    const char* key;
    int PlausibilityThresholds::*field;
    int minimum;
    int maximum;
};
// A new limit needs one row here and a field in PlausibilityThresholds; the constructor,
// optionKeys, validatedOptionValue and thresholds all loop over this table.
const LimitOption kLimits[] = {
    {"minimumParentAge", &PlausibilityThresholds::minimumParentAge, 6, 30},
    {"maximumMotherAge", &PlausibilityThresholds::maximumMotherAge, 30, 80},
    {"maximumFatherAge", &PlausibilityThresholds::maximumFatherAge, 40, 120},
    {"minimumMarriageAge", &PlausibilityThresholds::minimumMarriageAge, 6, 30},
    {"maximumAge", &PlausibilityThresholds::maximumAge, 80, 150},
    {"maximumPartnerAgeGap", &PlausibilityThresholds::maximumPartnerAgeGap, 5, 80},
};

// A person the report names by name only: marked private, or living (no
// death recorded and born less than the oldest age ago), as the other
// reports keep them.
bool isWithheld(const PlausibilityTree::Person& person, qint64 today, int oldest)
{
    // The private mark wins over everything else, so a private person stays withheld even with a
    // death recorded.
    if (person.isPrivate) return true;
    if (person.hasDeathEvent || person.cachedBirthDay == 0) return false;
    // With an oldest age of 110, a person born in 1950 without a death event is withheld until the
    // 110th birthday in 2060; on that day the result equals today and the strict comparison no
    // longer holds.
    return PlausibleDate::addYears(person.cachedBirthDay, oldest) > today;
}

} // namespace PlausibilityReportGeneratorDetail

PlausibilityReportGenerator::PlausibilityReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    using namespace PlausibilityReportGeneratorDetail;
    // Every option gets a value here because enabledAnalyzers and thresholds read the map without
    // a fallback. The limits come from a default-constructed PlausibilityThresholds, which keeps
    // the default numbers in one place.
    optionValues().insert(kEnabledAnalyzers, PlausibilityAnalyzer::allAnalyzerClassNames());
    const PlausibilityThresholds defaults;
    for (const LimitOption& option : kLimits) optionValues().insert(QLatin1String(option.key), defaults.*option.field);
}

QString PlausibilityReportGenerator::reportName()
{
    // A static method has no report language to ask for, so the name is looked up in the default
    // localization.
    return localizedStringInLanguage(QStringLiteral("_PlausibilityReportPaneName"), LocalizationManager::defaultLocalizationIdentifier());
}

QStringList PlausibilityReportGenerator::optionKeys() const
{
    using namespace PlausibilityReportGeneratorDetail;
    QStringList keys = BaseReportGenerator::optionKeys();
    keys.append(kEnabledAnalyzers);
    for (const LimitOption& option : kLimits) keys.append(QLatin1String(option.key));
    return keys;
}

QVariant PlausibilityReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace PlausibilityReportGeneratorDetail;
    if (key == kEnabledAnalyzers) {
        // Both list types are accepted, since a list of names may arrive as plain variants. Any
        // other type gives an invalid variant.
        if (value.typeId() != QMetaType::QStringList && value.typeId() != QMetaType::QVariantList) return {};
        // Names of checks this version does not know (a newer one's, kept in
        // a book) are dropped; the order is always the catalogue's.
        const QStringList given = value.toStringList();
        // Walking the catalogue instead of the given list also removes duplicates: with a
        // catalogue of A, B, C, the input C, A, C becomes A, C. An empty list is a valid result
        // and means that no check runs.
        QStringList names;
        for (const QString& name : PlausibilityAnalyzer::allAnalyzerClassNames())
            if (given.contains(name)) names.append(name);
        return names;
    }
    for (const LimitOption& option : kLimits)
        if (key == QLatin1String(option.key)) return DiagramGeneratorSupport::integerOption(value, option.minimum, option.maximum);
    return BaseReportGenerator::validatedOptionValue(key, value);
}

QList<const PlausibilityAnalyzer*> PlausibilityReportGenerator::enabledAnalyzers() const
{
    using namespace PlausibilityReportGeneratorDetail;
    const QStringList names = optionValues().value(kEnabledAnalyzers).toStringList();
    QList<const PlausibilityAnalyzer*> list;
    // Names are matched against the catalogue's own analyzer pointers, so the list is in catalogue
    // order whatever order the option has.
    for (const PlausibilityAnalyzer* analyzer : PlausibilityAnalyzer::allAnalyzerClasses())
        if (names.contains(analyzer->className())) list.append(analyzer);
    return list;
}

PlausibilityThresholds PlausibilityReportGenerator::thresholds() const
{
    using namespace PlausibilityReportGeneratorDetail;
    PlausibilityThresholds limits;
    // A key missing from the option values would read as 0 here; the constructor's defaults
    // prevent that.
    for (const LimitOption& option : kLimits) limits.*option.field = optionValues().value(QLatin1String(option.key)).toInt();
    return limits;
}

bool PlausibilityReportGenerator::canGenerate(Platform::Error* error) const
{
    // The whole tree is the subject: there is nothing to choose.
    if (managedObjectContext()) return true;
    if (error)
        *error = Platform::Error(ReportGeneratorErrorDomain, ReportGeneratorNothingToShowError,
                                 localizedString(QStringLiteral("_PlausibilityReport_Error_NoTree")), QString(),
                                 {{GenerateErrorKey, QStringLiteral("_PlausibilityReport_Error_NoTree")}});
    return false;
}

ReportElementList PlausibilityReportGenerator::generateElements(Platform::Error* error)
{
    using namespace PlausibilityReportGeneratorDetail;
    using Finding = PlausibilityFinding;
    Platform::ManagedObjectContext* context = managedObjectContext();
    PlausibilityTree tree;
    // A failed read ends with an empty list, and error goes to the reader so that it can give the
    // cause.
    if (!PlausibilityTree::read(*context, &tree, error)) return {};

    const QList<const PlausibilityAnalyzer*> analyzers = enabledAnalyzers();
    const PlausibilityThresholds limits = thresholds();
    // A Julian day number, so that isWithheld can compare it directly with birth days shifted by
    // whole years.
    const qint64 today = QDateTime::currentDateTimeUtc().date().toJulianDay();
    const int oldest = int(PersonDates::maxPersonAge());

    struct Section {
        const PlausibilityAnalyzer* analyzer;
        QList<Finding> findings;
    };
    std::vector<Section> sections;
    qsizetype shown = 0, withheld = 0;
    for (const PlausibilityAnalyzer* analyzer : analyzers) {
        QList<Finding> all;
        analyzer->analyze(tree, limits, all);
        Section section{analyzer, {}};
        for (const Finding& finding : all) {
            // A negative otherPerson means the finding names nobody else, so it has to be tested
            // before it is used as an index. One withheld person of the two is enough to hide the
            // finding.
            const bool hidden = isWithheld(tree.persons[size_t(finding.person)], today, oldest)
                || (finding.otherPerson >= 0 && isWithheld(tree.persons[size_t(finding.otherPerson)], today, oldest));
            // Counts findings, not persons: three hidden findings about one person add three.
            if (hidden) ++withheld;
            else section.findings.append(finding);
        }
        // By name, then in the order found (a person's events by date).
        std::stable_sort(section.findings.begin(), section.findings.end(), [&](const Finding& a, const Finding& b) {
            // Only the name is compared and case is ignored, so findings of one person compare
            // equal and the stable sort leaves them in the analyzer's order.
            return tree.persons[size_t(a.person)].sortingName.compare(tree.persons[size_t(b.person)].sortingName, Qt::CaseInsensitive) < 0;
        });
        // Has to come before the section is moved into the list, which would leave its findings
        // unspecified.
        shown += section.findings.size();
        if (!section.findings.isEmpty()) sections.push_back(std::move(section));
    }

    ReportBuilder b(*this);
    ReportElementList out;
    out.append(b.titleBlock(b.plain(b.text(QStringLiteral("_PlausibilityReportPaneName")), ReportTextRole::Title),
                            b.text(QStringLiteral("_PlausibilityReport_Subtitle"))
                                .arg(QString::number(qsizetype(tree.persons.size())), QString::number(shown))));
    // Without checks the report is just the title and a note; returning here also avoids claiming
    // that nothing was found.
    if (analyzers.isEmpty()) {
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("_PlausibilityReport_NoChecks")))));
        return out;
    }
    out.append(b.paragraph(b.plain(b.text(QStringLiteral("_PlausibilityReport_Intro")), ReportTextRole::Small)));
    if (sections.empty()) out.append(b.paragraph(b.plain(b.text(QStringLiteral("_PlausibilityReport_NoFindings")))));

    // Names and links from the rows read: a report of thousands of findings
    // makes no object of the persons it names.
    const QString unknown = b.text(QStringLiteral("_Report_UnknownName"));
    // Takes an index into the rows of the tree, which therefore has to outlive this lambda.
    const auto name = [&](int index, ReportTextRole role) {
        const PlausibilityTree::Person& person = tree.persons[size_t(index)];
        return b.linkToObjectID(person.name.isEmpty() ? unknown : person.name, context->objectIDString(person.id), role);
    };
    // Turns the finding's pieces, in their order, into styled text and hands them to the sentence
    // whose wording reasonKey selects. Text pieces hold a localization key and are looked up,
    // whereas numbers are used as they are.
    const auto reason = [&](const Finding& finding, ReportTextRole role) {
        QList<AttributedString> pieces;
        for (const Finding::Piece& piece : finding.pieces) {
            switch (piece.kind) {
            case Finding::Piece::Kind::Date: pieces.append(b.plain(b.date(piece.value), role)); break;
            case Finding::Piece::Kind::Number: pieces.append(b.plain(piece.value, role)); break;
            case Finding::Piece::Kind::Text: pieces.append(b.plain(b.text(piece.value), role)); break;
            // This piece kind requires otherPerson to be a valid index, because name does not test
            // for a negative one.
            case Finding::Piece::Kind::OtherPerson: pieces.append(name(finding.otherPerson, role)); break;
            }
        }
        return b.sentence(b.text(finding.reasonKey), pieces, role);
    };

    bool first = true;
    for (const Section& section : sections) {
        // The number counts the findings shown, so a section with three of them ends in " (3)";
        // withheld ones are not in it.
        const QString title = section.analyzer->displayName(localizationIdentifier()) + QStringLiteral(" (")
            + QString::number(section.findings.size()) + QLatin1Char(')');
        if (useTextualStyle()) {
            QList<AttributedString> items;
            for (const Finding& finding : section.findings) {
                MutableAttributedString item(name(finding.person, ReportTextRole::Body));
                item.append(QStringLiteral(": "), b.attributes(ReportTextRole::Body));
                item.appendAttributedString(reason(finding, ReportTextRole::Body));
                items.append(item);
            }
            out.append(b.heading(title));
            out.append(b.list(items));
        } else {
            QList<ReportBuilder::Row> rows;
            for (const Finding& finding : section.findings) {
                ReportBuilder::Row row;
                row.cells = {name(finding.person, ReportTextRole::TableBody), reason(finding, ReportTextRole::TableBody)};
                rows.append(row);
            }
            // The spacer goes between boxes only, hence not before the first one.
            if (!first) out.append(b.spacer());
            Platform::Ref<ReportSectionElement> box = b.boxedSection(title);
            box->addChild(b.factTable({{b.text(QStringLiteral("_PlausibilityReport_Column_Person")), 0.32},
                                       {b.text(QStringLiteral("_PlausibilityReport_Column_Finding")), 0}},
                                      rows));
            out.append(box);
        }
        first = false;
    }
    // Stands outside the loop so that the note also appears when every finding was withheld and no
    // section exists.
    if (withheld > 0) {
        out.append(b.spacer());
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("_PlausibilityReport_Withheld")).arg(withheld), ReportTextRole::Small)));
    }
    return out;
}
