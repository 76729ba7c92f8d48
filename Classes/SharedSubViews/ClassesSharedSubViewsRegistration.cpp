#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"

#include "Classes/SharedSubViews/PersonAgeString.h"
#include "Classes/SharedSubViews/PersonGenderIcons.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPersonList.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesSharedSubViewsClasses()
{
    // Keys of the model classes: call after registerModelClasses().
    PersonGenderIcons::registerPersonGenderIcons();
    PersonAgeString::registerPersonAgeString();
    // The person list, made by name by the panes' layout grids.
    Platform::ClassRegistry::shared()
        .registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<SharedSubView_SectionedPersonList>>(
            QStringLiteral("SharedSubView_SectionedPersonList"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    SharedSubView_SectionedPersonList::registerNib();
}
