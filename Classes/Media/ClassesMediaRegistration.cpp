#include "Classes/Media/ClassesMediaRegistration.h"

#include "Platform/Base/ClassRegistry.h"

void registerClassesMediaClasses()
{
    [[maybe_unused]] Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
}
