#include "Classes/FunctionPanes/Reports/ClassesReportsRegistration.h"

#include "Classes/FunctionPanes/Reports/BaseReportFunctionPaneController.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesReportsClasses()
{
    Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    registry.registerClass<BaseReportFunctionPaneControllerClassOf<BaseReportFunctionPaneController>>(
        QStringLiteral("BaseReportFunctionPaneController"), QStringLiteral("BaseOptionsFunctionPaneController"));
}
