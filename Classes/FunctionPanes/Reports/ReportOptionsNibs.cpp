#include "Classes/FunctionPanes/Reports/ReportOptionsNibs.h"

#include "Classes/FunctionPanes/OptionsNibRows.h"
#include "Platform/UI/Nib.h"

#include <QList>

namespace ReportOptionsNibsFile {

using OptionsNibRows::Kind;
using OptionsNibRows::Option;

struct OptionsNib {
    const char* name;
    QList<Option> options;
};

// The ranges are the generators' own (validatedOptionValue).
const QList<OptionsNib>& nibs()
{
    static const Option textual{"useTextualStyle", Kind::Bool, 0, 1, "_ReportOptions_TextualStyle", {}};
    static const QList<OptionsNib> all{
        {"PersonReportOptionsPresenter", {textual}},
        {"FamilyGroupReportOptionsPresenter", {textual}},
        {"NarrativeReportOptionsPresenter",
         {{"numberingSystem", Kind::Choice, 0, 2, "_ReportOptions_Numbering",
           {"_ReportOptions_NumberingRegister", "_ReportOptions_NumberingNGSQ", "_ReportOptions_NumberingAhnentafel"}},
          {"numberOfGenerations", Kind::Integer, 1, 99, "_ReportOptions_Generations", {}},
          {"showIndex", Kind::Bool, 0, 1, "_ReportOptions_ShowIndex", {}}}},
        {"AhnentafelReportOptionsPresenter",
         {textual, {"numberOfGenerations", Kind::Integer, 1, 30, "_ReportOptions_Generations", {}}}},
        {"DescendancyReportOptionsPresenter",
         {{"numberOfGenerations", Kind::Integer, 1, 30, "_ReportOptions_Generations", {}},
          {"numberingSystem", Kind::Choice, 0, 3, "_ReportOptions_Numbering",
           {"_ReportOptions_NumberingGenerations", "_ReportOptions_NumberingDAboville", "_ReportOptions_NumberingHenry",
            "_ReportOptions_NumberingHenryModified"}},
          {"showPartners", Kind::Bool, 0, 1, "_ReportOptions_ShowPartners", {}}}},
        {"KinshipAnalyzerReportOptionsPresenter", {textual}},
        {"MapReportOptionsPresenter", {}},
    };
    return all;
}

void build(Platform::NibContext& nib, const OptionsNib& description)
{
    OptionsNibRows::connectToOwner(nib, OptionsNibRows::build(nib, description.options, QStringLiteral("BaseReportAndDiagramPanes")));
}

} // namespace ReportOptionsNibsFile

void ReportOptionsNibs::registerNibs()
{
    for (const ReportOptionsNibsFile::OptionsNib& description : ReportOptionsNibsFile::nibs()) {
        const QString name = QLatin1String(description.name);
        if (Platform::Nib::hasNib(name)) continue;
        const ReportOptionsNibsFile::OptionsNib copy = description;
        Platform::Nib::registerNib(name, [copy](Platform::NibContext& nib) { ReportOptionsNibsFile::build(nib, copy); });
    }
}
