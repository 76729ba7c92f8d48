#include "Classes/EditSheet/SharedSections/ClassesEditSheetSectionsRegistration.h"

#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_SourcesContentView.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesEditSheetSectionsClasses()
{
    [[maybe_unused]] Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    registry.registerClass<BaseEditSheetContentSubViewClassOf<SharedEditSheetContentSubView_SourcesContentView>>(
        QStringLiteral("SharedEditSheetContentSubView_SourcesContentView"), QStringLiteral("BaseEditSheetListContentSubView"));
}
