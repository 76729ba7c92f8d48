#include "Classes/Application/ClassesApplicationRegistration.h"

void registerClassesApplicationClasses()
{
}
