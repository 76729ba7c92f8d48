#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"

void registerClassesSharedSubViewsClasses()
{
}
