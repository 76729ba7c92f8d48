#include "Classes/Application/ClassesApplicationRegistration.h"

#include "Classes/Application/ObjectEditFunctionPaneDescriptions.h"

void registerClassesApplicationClasses()
{
    // After the model's classes: the key is added to their class objects.
    ObjectEditFunctionPaneDescriptions::registerObjectEditFunctionPaneDescriptions();
}
