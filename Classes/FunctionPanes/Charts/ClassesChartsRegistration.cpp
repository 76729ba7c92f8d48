#include "Classes/FunctionPanes/Charts/ClassesChartsRegistration.h"

#include "Classes/FunctionPanes/Charts/AncestorDiagramPane.h"
#include "Classes/FunctionPanes/Charts/BaseDiagramFunctionPaneController.h"
#include "Classes/FunctionPanes/Charts/DescendantDiagramPane.h"
#include "Classes/FunctionPanes/Charts/SinglePersonDiagramPane.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesChartsClasses()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    registry.registerClass<BaseFunctionPaneControllerClassOf<BaseDiagramFunctionPaneController>>(
        QStringLiteral("BaseDiagramFunctionPaneController"), QStringLiteral("BaseOptionsFunctionPaneController"));
    registry.registerClass<BaseFunctionPaneControllerClassOf<SinglePersonDiagramPane>>(
        QStringLiteral("SinglePersonDiagramPane"), QStringLiteral("BaseDiagramFunctionPaneController"));
    registry.registerClass<BaseFunctionPaneControllerClassOf<AncestorDiagramPane>>(AncestorDiagramPane::PaneName,
                                                                                    QStringLiteral("SinglePersonDiagramPane"));
    registry.registerClass<BaseFunctionPaneControllerClassOf<DescendantDiagramPane>>(DescendantDiagramPane::PaneName,
                                                                                      QStringLiteral("SinglePersonDiagramPane"));
    BaseDiagramFunctionPaneController::registerNibs();
}
