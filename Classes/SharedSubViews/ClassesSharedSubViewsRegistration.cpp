#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"

#include "Classes/SharedSubViews/PersonAgeString.h"
#include "Classes/SharedSubViews/PersonGenderIcons.h"

void registerClassesSharedSubViewsClasses()
{
    // Keys of the model classes: call after registerModelClasses().
    PersonGenderIcons::registerPersonGenderIcons();
    PersonAgeString::registerPersonAgeString();
}
