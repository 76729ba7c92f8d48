#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"

#include "Platform/Base/ClassRegistry.h"

void registerClassesEditClasses()
{
    [[maybe_unused]] Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
}
