#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"

#include "Platform/Base/ClassRegistry.h"

void registerClassesEditSheetSectionsClasses()
{
    [[maybe_unused]] Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
}
