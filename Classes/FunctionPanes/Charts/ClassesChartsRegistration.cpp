/*
 * Puts the chart panes, their common bases and their sub-views into the shared class registry,
 * pairing a name with the name of a superclass. The three base panes go in first, so a concrete
 * pane registered here by registerPane names a super that the registry already has. Relationship,
 * statistics, maps, saved diagrams and the edit window bring their own registration functions,
 * which are called in the same run. Nothing is returned or kept here: the registry is the state
 * that this code changes.
 */
#include "Classes/FunctionPanes/Charts/ClassesChartsRegistration.h"

#include "Classes/FunctionPanes/Charts/AncestorDiagramPane.h"
#include "Classes/FunctionPanes/Charts/BaseDiagramFunctionPaneController.h"
#include "Classes/FunctionPanes/Charts/BaseFullsizeDiagramFunctionPaneController.h"
#include "Classes/FunctionPanes/Charts/BasePersonSelectDiagramFunctionPaneController.h"
#include "Classes/FunctionPanes/Charts/DescendantDiagramPane.h"
#include "Classes/FunctionPanes/Charts/DiagramEditWindowController.h"
#include "Classes/FunctionPanes/Charts/DiagramOptionsPresenter.h"
#include "Classes/FunctionPanes/Charts/DoubleAncestorDiagramPane.h"
#include "Classes/FunctionPanes/Charts/FanDiagramPane.h"
#include "Classes/FunctionPanes/Charts/FractalAncestorDiagramPane.h"
#include "Classes/FunctionPanes/Charts/GenogramDiagramPane.h"
#include "Classes/FunctionPanes/Charts/HourglassDiagramPane.h"
#include "Classes/FunctionPanes/Charts/MapKitWidget.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane_EventSelectionView.h"
#include "Classes/FunctionPanes/Charts/MapsDiagramPane_MapView.h"
#include "Classes/FunctionPanes/Charts/NameDistributionDiagramPane.h"
#include "Classes/FunctionPanes/Charts/PersonSelectDiagramFunctionPaneControllerDiagram.h"
#include "Classes/FunctionPanes/Charts/RelationshipDiagramPane.h"
#include "Classes/FunctionPanes/Charts/SavedDiagramsPane.h"
#include "Classes/FunctionPanes/Charts/StatisticsDiagramPane.h"
#include "Classes/FunctionPanes/Charts/TimelineDiagramPane.h"
#include "Classes/FunctionPanes/Charts/TreeDiagramPane.h"
#include "Platform/Base/ClassRegistry.h"

namespace ClassesChartsRegistrationFile {

// Wraps T in BaseFunctionPaneControllerClassOf, so the registry gets a class object for the pane
// and no pane is built by this code. The super is passed as plain text and the compiler does not
// compare it with T's C++ base, so the two have to be kept in step by hand.
template <class T>
void registerPane(Platform::ClassRegistry& registry, const QString& name, const QString& superName)
{
    registry.registerClass<BaseFunctionPaneControllerClassOf<T>>(name, superName);
}

} // namespace ClassesChartsRegistrationFile

void registerClassesChartsClasses()
{
    using ClassesChartsRegistrationFile::registerPane;
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    // Each of these three names serves twice, as the name a base is registered under and as the
    // super of later panes. Sharing one constant keeps the two uses equal.
    const QString base = QStringLiteral("BaseDiagramFunctionPaneController");
    const QString personSelect = QStringLiteral("BasePersonSelectDiagramFunctionPaneController");
    const QString fullsize = QStringLiteral("BaseFullsizeDiagramFunctionPaneController");
    // Builds the chain from the top down. AncestorDiagramPane, for example, leads to
    // BasePersonSelectDiagramFunctionPaneController, then BaseDiagramFunctionPaneController, then
    // BaseOptionsFunctionPaneController.
    registerPane<BaseDiagramFunctionPaneController>(registry, base, QStringLiteral("BaseOptionsFunctionPaneController"));
    registerPane<BasePersonSelectDiagramFunctionPaneController>(registry, personSelect, base);
    registerPane<BaseFullsizeDiagramFunctionPaneController>(registry, fullsize, base);
    registerDiagramOptionsPresenters();
    // Sub-views need a different class wrapper from panes, so they go to the registry directly
    // rather than through registerPane.
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<PersonSelectDiagramFunctionPaneControllerDiagram>>(
        PersonSelectDiagramFunctionPaneControllerDiagram::SubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    // The maps chart's map and event selection sub-views.
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<MapsDiagramPane_MapView>>(
        MapsDiagramPane_MapView::SubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<MapsDiagramPane_EventSelectionView>>(
        MapsDiagramPane_EventSelectionView::SubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"));

    // The eight charts that start from a chosen person share the person select base. PaneName, as
    // in DescendantDiagramPane, is a static QString set up at program start, so this function has
    // to run after static initialization.
    registerPane<AncestorDiagramPane>(registry, AncestorDiagramPane::PaneName, personSelect);
    registerPane<DescendantDiagramPane>(registry, DescendantDiagramPane::PaneName, personSelect);
    registerPane<DoubleAncestorDiagramPane>(registry, DoubleAncestorDiagramPane::PaneName, personSelect);
    registerPane<FanDiagramPane>(registry, FanDiagramPane::PaneName, personSelect);
    registerPane<FractalAncestorDiagramPane>(registry, FractalAncestorDiagramPane::PaneName, personSelect);
    registerPane<GenogramDiagramPane>(registry, GenogramDiagramPane::PaneName, personSelect);
    registerPane<HourglassDiagramPane>(registry, HourglassDiagramPane::PaneName, personSelect);
    registerPane<TreeDiagramPane>(registry, TreeDiagramPane::PaneName, personSelect);
    RelationshipDiagramPane::registerClasses();
    StatisticsDiagramPane::registerClasses();
    // These two name the fullsize base as their super instead of the person select one.
    registerPane<NameDistributionDiagramPane>(registry, NameDistributionDiagramPane::PaneName, fullsize);
    registerPane<TimelineDiagramPane>(registry, TimelineDiagramPane::PaneName, fullsize);
    MapsDiagramPane::registerClasses(registry);
    BaseDiagramFunctionPaneController::registerNibs();
    SavedDiagramsPane::registerClasses(registry);
    DiagramEditWindowController::registerClass(registry);
    // The map places widget, made by name (offered nowhere while it reports itself unavailable).
    registerMapKitWidgetClass();
}
