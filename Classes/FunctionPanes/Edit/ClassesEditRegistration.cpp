#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"

#include "Classes/FunctionPanes/Edit/BasePersonAwareEditPane.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesEditClasses()
{
    [[maybe_unused]] Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    registry.registerClass<BaseFunctionPaneControllerClassOf<BasePersonAwareEditPane>>(
        QStringLiteral("BasePersonAwareEditPane"), QStringLiteral("BaseFunctionPaneController"));
    registry.registerClass<BaseFunctionPaneControllerClassOf<EditPersonSheetPane>>(
        EditPersonSheetPane::PaneName, QStringLiteral("BasePersonAwareEditPane"));
    EditPersonSheetPane::registerNib();
}
