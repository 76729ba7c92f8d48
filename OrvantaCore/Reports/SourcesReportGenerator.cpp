/*
 * Builds a report of a tree's sources, each with its bibliographic data, the repository that holds
 * it and the records that cite it. entries fetches and sorts the sources and citations, leaving
 * out private ones, and generateElements turns them into report elements through a ReportBuilder,
 * as running text or as boxed tables depending on useTextualStyle. Two options, on by default,
 * control the listing of citations and of sources without any. canGenerate reports a missing
 * context as an error, whereas generateElements then just says that there are no sources.
 */
#include "OrvantaCore/Reports/SourcesReportGenerator.h"

#include "OrvantaCore/Charts/DiagramPersonBoxBuilder.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/Reports/ReportBuilder.h"
#include "OrvantaCore/Reports/ReportRecordText.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QHash>

#include <algorithm>

using Platform::AttributedString;
using Platform::MutableAttributedString;

namespace SourcesReportGeneratorDetail {

using Entry = SourcesReportGenerator::Entry;
using CitationRef = Platform::Ref<SourceRelation>;

// Each key is used in four places: the default in the constructor, optionKeys,
// validatedOptionValue and the getter. A further option needs all four.
const QString kShowCitations = QStringLiteral("showCitations");
const QString kShowUncited = QStringLiteral("showUncitedSources");

// A title of nothing but spaces counts as untitled, by the same simplified() test that entries
// uses to sort such sources last.
QString titleOf(const ReportBuilder& b, const Source* source)
{
    const QString title = source->title().simplified();
    return title.isEmpty() ? b.text(QStringLiteral("_Report_UntitledSource")) : title;
}

QString quality(const ReportBuilder& b, const SourceRelation* citation)
{
    const QVariant value = citation->quality();
    // A quality that was not entered gets its own text and is not mixed up with a stored 0.
    if (!value.isValid() || value.isNull()) return b.text(QStringLiteral("SourcesReport_NotAssessed"));
    // The clamp keeps the text key within the endings 0 to 2: a stored 5 uses the text for 2, and
    // -1 the one for 0.
    return b.text(QStringLiteral("SourcesReport_Quality_") + QString::number(std::clamp<qint64>(value.toLongLong(), 0, 2)));
}

// The number and type of the reference ("B 1234 (microfilm)").
QString reference(const ReportBuilder& b, const Source* source)
{
    const QString number = source->referenceNumber().simplified();
    const QString type = source->referenceType().simplified();
    // A type without a number says nothing useful by itself, so the result is empty and
    // bibliography leaves the row out.
    if (number.isEmpty()) return {};
    // Both values go into one arg call, so a "%2" typed in the number is not taken for a
    // placeholder.
    return type.isEmpty() ? number : b.text(QStringLiteral("SourcesReport_Reference")).arg(number, type);
}

// The repository's name (linked) and how to reach it, one line each.
QList<AttributedString> repositoryLines(const ReportBuilder& b, const Source* source, ReportTextRole role)
{
    auto* repository = dynamic_cast<SourceRepository*>(source->sourceRepository().get());
    // The cast also fails when the source has no repository. A private repository is treated as if
    // there were none.
    if (!repository || repository->isPrivate()) return {};
    // The name comes first even if it is blank. The boxed style relies on this, as it takes the
    // first line as the cell and the rest as lines below it.
    QList<AttributedString> lines{b.link(repository->objectDescription().simplified(), repository, role)};
    for (const QString& line : {repository->address(), repository->phoneNumber(), repository->email(), repository->url()})
        if (!line.simplified().isEmpty()) lines.append(b.plain(line.simplified(), role));
    return lines;
}

// The bibliographic data as label and value, in the order of a citation.
QList<QPair<QString, QString>> bibliography(const ReportBuilder& b, const Source* source)
{
    QList<QPair<QString, QString>> rows;
    // Blank values add no row, so callers can test for an empty list. simplified() also turns line
    // breaks inside a value into spaces.
    const auto add = [&](const char* label, const QString& value) {
        if (!value.simplified().isEmpty()) rows.append({b.text(QLatin1String(label)), value.simplified()});
    };
    add("SourcesReport_Label_Author", source->author());
    add("SourcesReport_Label_Publication", source->publication());
    add("SourcesReport_Label_Date", b.date(source->date()));
    add("SourcesReport_Label_Place", source->place());
    add("SourcesReport_Label_Agency", source->agency());
    add("SourcesReport_Label_Abbreviation", source->abbreviation());
    add("SourcesReport_Label_Reference", reference(b, source));
    return rows;
}

} // namespace SourcesReportGeneratorDetail

SourcesReportGenerator::SourcesReportGenerator(Platform::ManagedObjectContext* context)
    : BaseReportGenerator(context)
{
    using namespace SourcesReportGeneratorDetail;
    // These defaults make the getters return true until an option is changed; without them
    // toBool() on a missing value would give false.
    optionValues().insert(kShowCitations, true);
    optionValues().insert(kShowUncited, true);
}

QString SourcesReportGenerator::reportName()
{
    return Platform::localizedString(QStringLiteral("_SourcesReportGeneratorTitle"), QStringLiteral("CoreSourcesReport"),
                                     QStringLiteral("OrvantaCore"));
}

QStringList SourcesReportGenerator::optionKeys() const
{
    using namespace SourcesReportGeneratorDetail;
    return BaseReportGenerator::optionKeys() << kShowCitations << kShowUncited;
}

QVariant SourcesReportGenerator::validatedOptionValue(const QString& key, const QVariant& value) const
{
    using namespace SourcesReportGeneratorDetail;
    // Only this class's own keys are handled here; the rest must go on to the base class, whose
    // keys optionKeys lists as well.
    if (key == kShowCitations || key == kShowUncited) return DiagramGeneratorSupport::boolOption(value);
    return BaseReportGenerator::validatedOptionValue(key, value);
}

bool SourcesReportGenerator::showCitations() const
{
    return optionValues().value(SourcesReportGeneratorDetail::kShowCitations).toBool();
}

bool SourcesReportGenerator::showUncitedSources() const
{
    return optionValues().value(SourcesReportGeneratorDetail::kShowUncited).toBool();
}

bool SourcesReportGenerator::canGenerate(Platform::Error* error) const
{
    // A report of the whole tree needs the tree, and nothing chosen in it.
    if (managedObjectContext()) return true;
    // error may be null. When set, it carries both the localized message and, under
    // GenerateErrorKey, the text key itself.
    if (error)
        *error = Platform::Error(ReportGeneratorErrorDomain, ReportGeneratorNothingToShowError,
                                 localizedString(QStringLiteral("SourcesReport_Error_NoTree")), QString(),
                                 {{GenerateErrorKey, QStringLiteral("SourcesReport_Error_NoTree")}});
    return false;
}

// Returns the sources in report order, each with its citations sorted. The citations are included
// even when showCitations is off, because the summary counts them.
QList<SourcesReportGenerator::Entry> SourcesReportGenerator::entries() const
{
    using namespace SourcesReportGeneratorDetail;
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context) return {};
    // All citations in one query, gathered by source, rather than one query
    // for the citations of each source.
    QHash<const Source*, QList<CitationRef>> citationsOf;
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("SourceRelation")))) {
        auto* citation = dynamic_cast<SourceRelation*>(object.get());
        // A citation without a container has no record to name, and the later code uses
        // sourceContainer() without checking it again.
        if (!citation || citation->isPrivate() || !citation->sourceContainer()) continue;
        const Platform::ManagedObjectRef source = citation->source();
        if (auto* s = dynamic_cast<const Source*>(source.get())) citationsOf[s].append(CitationRef(citation));
    }
    QList<Entry> list;
    const bool uncited = showUncitedSources();
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Source")))) {
        auto* source = dynamic_cast<Source*>(object.get());
        if (!source || source->isPrivate()) continue;
        QList<CitationRef> citations = citationsOf.value(source);
        // A source whose citations were all skipped above counts as uncited here, so it appears
        // only with the option on.
        if (citations.isEmpty() && !uncited) continue;
        // The sort keys are worked out once per citation here instead of again in each comparison.
        struct Keyed {
            QString record, page;
            CitationRef citation;
        };
        std::vector<Keyed> keyed;
        for (const CitationRef& c : citations)
            keyed.push_back({ReportRecordText::sortKey(c->sourceContainer().get()), c->page().simplified(), c});
        std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
            // Orders by citing record and then by page, where pages compare as text. Citations
            // equal in both keep the order in which they were fetched.
            const int byRecord = a.record.localeAwareCompare(b.record);
            return byRecord != 0 ? byRecord < 0 : a.page.localeAwareCompare(b.page) < 0;
        });
        citations.clear();
        for (const Keyed& k : keyed) citations.append(k.citation);
        list.append({Platform::Ref<Source>(source), citations});
    }
    // Untitled sources last, rather than before every titled one.
    std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
        const QString first = a.source->title().simplified();
        const QString second = b.source->title().simplified();
        // When just one title is blank, the titled source goes first. Two blank titles compare as
        // equal and keep their fetched order.
        if (first.isEmpty() != second.isEmpty()) return second.isEmpty();
        return first.localeAwareCompare(second) < 0;
    });
    return list;
}

// Reports no failure of its own: error is left untouched, and a tree with nothing to show gives a
// title block and a short notice.
ReportElementList SourcesReportGenerator::generateElements(Platform::Error* error)
{
    using namespace SourcesReportGeneratorDetail;
    Q_UNUSED(error);
    ReportBuilder b(*this);
    const QList<Entry> list = entries();
    // The total is needed before the first source is written, since the title block shows it. It
    // covers the listed entries only, so private citations are not counted.
    qsizetype citationCount = 0;
    for (const Entry& e : list) citationCount += e.citations.size();
    ReportElementList out;
    out.append(b.titleBlock(b.plain(b.text(QStringLiteral("SourcesReport_Title")), ReportTextRole::Title),
                            b.text(QStringLiteral("SourcesReport_Summary")).arg(list.size()).arg(citationCount)));
    if (list.isEmpty()) {
        out.append(b.paragraph(b.plain(b.text(QStringLiteral("SourcesReport_None")))));
        return out;
    }
    const bool citations = showCitations();
    // Used by the boxed style alone, to put a spacer between boxes but none before the first.
    bool first = true;
    for (const Entry& entry : list) {
        const Source* source = entry.source.get();
        const QString title = titleOf(b, source);
        if (useTextualStyle()) {
            out.append(b.heading(title));
            QStringList parts;
            for (const auto& [label, value] : bibliography(b, source)) parts.append(label + QStringLiteral(": ") + value);
            // Gives one sentence in the form "label: value; label: value." and no paragraph at all
            // when every field is blank.
            if (!parts.isEmpty()) out.append(b.paragraph(b.plain(parts.join(QStringLiteral("; ")) + QLatin1Char('.'))));
            const QList<AttributedString> repository = repositoryLines(b, source, ReportTextRole::Body);
            if (!repository.isEmpty()) {
                // Joined as attributed strings and not as plain text, so that the link on the
                // repository's name is kept.
                MutableAttributedString held;
                for (qsizetype i = 0; i < repository.size(); ++i) {
                    if (i > 0) held.append(QStringLiteral(", "), b.attributes(ReportTextRole::Body));
                    held.appendAttributedString(repository.at(i));
                }
                out.append(b.paragraph(b.sentence(b.text(QStringLiteral("SourcesReport_HeldAt")), {held})));
            }
            // Leaves only the textual branch's remaining part, which is all about citations; the
            // boxed branch tests the same flag around its own.
            if (!citations) continue;
            // Reached only when uncited sources are included, as entries drops them otherwise.
            if (entry.citations.isEmpty()) {
                out.append(b.paragraph(b.plain(b.text(QStringLiteral("SourcesReport_NoCitations")), ReportTextRole::Small)));
                continue;
            }
            out.append(b.paragraph(b.plain(b.text(QStringLiteral("SourcesReport_CitedBy")).arg(entry.citations.size()))));
            QList<AttributedString> items;
            for (const CitationRef& c : entry.citations) {
                MutableAttributedString item(ReportRecordText::recordName(b, c->sourceContainer().get()));
                QStringList details;
                // The page as typed ("p. 112", "fol. 3r"): pages often carry commas.
                if (!c->page().simplified().isEmpty()) details.append(c->page().simplified());
                // Always added, also for a citation without an assessment, so the brackets below
                // are never empty. With a page the item ends like "(p. 112; ...)", without one it
                // holds just the quality.
                details.append(quality(b, c.get()));
                item.append(QStringLiteral(" (") + details.join(QStringLiteral("; ")) + QLatin1Char(')'), b.attributes(ReportTextRole::Body));
                items.append(item);
            }
            out.append(b.list(items));
        } else {
            if (!first) out.append(b.spacer());
            first = false;
            Platform::Ref<ReportSectionElement> box = b.boxedSection(title);
            QList<QPair<QString, ReportBuilder::Row>> rows;
            for (const auto& [label, value] : bibliography(b, source)) {
                ReportBuilder::Row row;
                row.cells = {b.plain(value, ReportTextRole::TableBody)};
                rows.append({label, row});
            }
            const QList<AttributedString> repository = repositoryLines(b, source, ReportTextRole::TableBody);
            if (!repository.isEmpty()) {
                ReportBuilder::Row row;
                // The name fills the cell and the contact details follow as further lines in it,
                // so the repository takes a single table row.
                row.cells = {repository.first()};
                row.cellLines = {repository.mid(1)};
                rows.append({b.text(QStringLiteral("SourcesReport_Label_Repository")), row});
            }
            // A source with a title and nothing else gets no empty table in its box.
            if (!rows.isEmpty()) box->addChild(b.labelledTable(rows));
            if (citations) {
                if (entry.citations.isEmpty()) {
                    box->addChild(b.paragraph(b.plain(b.text(QStringLiteral("SourcesReport_NoCitations")), ReportTextRole::Small)));
                } else {
                    QList<ReportBuilder::Row> citationRows;
                    for (const CitationRef& c : entry.citations) {
                        ReportBuilder::Row row;
                        // The three cells must stay in the order of the columns given to factTable
                        // below. A blank page keeps its empty cell here, whereas the textual style
                        // leaves it out.
                        row.cells = {ReportRecordText::recordName(b, c->sourceContainer().get(), ReportTextRole::TableBody),
                                     b.plain(c->page().simplified(), ReportTextRole::TableBody),
                                     b.plain(quality(b, c.get()), ReportTextRole::TableBody)};
                        citationRows.append(row);
                    }
                    box->addChild(b.heading(b.text(QStringLiteral("SourcesReport_CitedBy")).arg(entry.citations.size()), 3));
                    box->addChild(b.factTable({{b.text(QStringLiteral("SourcesReport_Column_Record")), 0},
                                               {b.text(QStringLiteral("SourcesReport_Column_Page")), 0.25},
                                               {b.text(QStringLiteral("SourcesReport_Column_Quality")), 0.2}},
                                              citationRows));
                }
            }
            out.append(box);
        }
    }
    return out;
}
