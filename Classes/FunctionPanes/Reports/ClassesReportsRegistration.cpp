#include "Classes/FunctionPanes/Reports/ClassesReportsRegistration.h"

#include "Classes/FunctionPanes/Reports/BaseFamilySelectReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/BaseFullsizeReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/BasePersonSelectReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/BaseReportFunctionPaneController.h"
#include "Classes/FunctionPanes/Reports/PersonSelectReportFunctionPaneControllerDiagram.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesReportsClasses()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    const QString base = QStringLiteral("BaseReportFunctionPaneController");
    registry.registerClass<BaseReportFunctionPaneControllerClassOf<BaseReportFunctionPaneController>>(
        base, QStringLiteral("BaseOptionsFunctionPaneController"));
    // The three layouts the report panes are built on.
    registry.registerClass<BaseReportFunctionPaneControllerClassOf<BasePersonSelectReportFunctionPaneController>>(
        QStringLiteral("BasePersonSelectReportFunctionPaneController"), base);
    registry.registerClass<BaseReportFunctionPaneControllerClassOf<BaseFamilySelectReportFunctionPaneController>>(
        QStringLiteral("BaseFamilySelectReportFunctionPaneController"), base);
    registry.registerClass<BaseReportFunctionPaneControllerClassOf<BaseFullsizeReportFunctionPaneController>>(
        QStringLiteral("BaseFullsizeReportFunctionPaneController"), base);
    registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<PersonSelectReportFunctionPaneControllerDiagram>>(
        PersonSelectReportFunctionPaneControllerDiagram::SubViewName, QStringLiteral("BaseFunctionPaneContainerSubViewController"));
}
