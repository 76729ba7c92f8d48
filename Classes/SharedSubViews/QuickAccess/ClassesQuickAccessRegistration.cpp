#include "Classes/SharedSubViews/QuickAccess/ClassesQuickAccessRegistration.h"

#include "Platform/Base/ClassRegistry.h"

void registerClassesQuickAccessClasses()
{
    [[maybe_unused]] Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
}
