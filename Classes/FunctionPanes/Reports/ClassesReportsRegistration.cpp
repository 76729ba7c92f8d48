/*
 * Enters the report panes into the shared class registry, each under a string name together with
 * the name of the class it builds on. The names form a tree: the base report controller comes
 * first, then three layouts that name it as their parent, then the concrete panes, which each name
 * one of the layouts. A small template picks that layout from compile-time flags on the pane type,
 * so the list of panes holds nothing but types. The nibs and presenters of the report options are
 * registered last.
 */
#include "Classes/FunctionPanes/Reports/ClassesReportsRegistration.h"

#include "Classes/FunctionPanes/Reports/BaseFamilySelectReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/BaseFullsizeReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/BasePersonSelectReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/BaseReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/NarrativeReportPane.h"
#include "Classes/FunctionPanes/Reports/PersonSelectReportFunctionPaneControllerDiagram.h"
#include "Classes/FunctionPanes/Reports/ReportOptionsNibs.h"
#include "Classes/FunctionPanes/Reports/ReportOptionsPresenters.h"
#include "Classes/FunctionPanes/Reports/ReportPanes.h"
#include "Platform/Base/ClassRegistry.h"

namespace ClassesReportsRegistrationFile {

// Pane must supply PaneName and the constants IsPersonSelect and IsFamilySelect; both flags are
// read in if constexpr, so a pane without them does not compile.
template <class Pane>
void registerPane(Platform::ClassRegistry& registry)
{
    QString layout = QStringLiteral("BaseFullsizeReportFunctionPaneController");
    // The two tests are independent, not an else chain. With both flags false the full-size layout
    // stays; with both true the family layout wins, because it is assigned last.
    if constexpr (Pane::IsPersonSelect) layout = QStringLiteral("BasePersonSelectReportFunctionPaneController");
    if constexpr (Pane::IsFamilySelect) layout = QStringLiteral("BaseFamilySelectReportFunctionPaneController");
    registry.registerClass<BaseReportFunctionPaneControllerClassOf<Pane>>(Pane::PaneName, layout);
}

} // namespace ClassesReportsRegistrationFile

void registerClassesReportsClasses()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    const QString base = QStringLiteral("BaseReportFunctionPaneController");
    // The parent named here is not registered in this function, unlike the base name that the
    // three layouts below refer to.
    registry.registerClass<BaseReportFunctionPaneControllerClassOf<BaseReportFunctionPaneController>>(
        base, QStringLiteral("BaseOptionsFunctionPaneController"));
    // The three layouts the report panes are built on.
    registry.registerClass<BaseReportFunctionPaneControllerClassOf<BasePersonSelectReportFunctionPaneController>>(
        QStringLiteral("BasePersonSelectReportFunctionPaneController"), base);
    registry.registerClass<BaseReportFunctionPaneControllerClassOf<BaseFamilySelectReportFunctionPaneController>>(
        QStringLiteral("BaseFamilySelectReportFunctionPaneController"), base);
    registry.registerClass<BaseReportFunctionPaneControllerClassOf<BaseFullsizeReportFunctionPaneController>>(
        QStringLiteral("BaseFullsizeReportFunctionPaneController"), base);
    // This one stands outside the report tree: it uses a different class wrapper and parent, and
    // takes its name from the type's own SubViewName constant.
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<PersonSelectReportFunctionPaneControllerDiagram>>(
        PersonSelectReportFunctionPaneControllerDiagram::SubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"));

    // The report panes, in the sidebar's order.
    using ClassesReportsRegistrationFile::registerPane;
    // A new pane needs one line here, and its position in the list counts, since the order follows
    // the sidebar.
    registerPane<PersonReportPane>(registry);
    registerPane<FamilyGroupReportPane>(registry);
    registerPane<KinshipAnalyzerReportPane>(registry);
    registerPane<NarrativeReportPane>(registry);
    registerPane<PlacesReportPane>(registry);
    registerPane<EventsReportPane>(registry);
    registerPane<PlausibilityReportPane>(registry);
    registerPane<DistinctivePersonReportPane>(registry);
    registerPane<AnniversaryReportPane>(registry);
    registerPane<PersonAnalysisReportPane>(registry);
    registerPane<PersonListReportPane>(registry);
    registerPane<MarriageListReportPane>(registry);
    registerPane<MapReportPane>(registry);
    registerPane<ToDoReportPane>(registry);
    registerPane<SourcesReportPane>(registry);
    registerPane<AhnentafelReportPane>(registry);
    registerPane<DescendancyReportPane>(registry);
    ReportOptionsNibs::registerNibs();
    registerReportOptionsPresenters();
}
