#include "Classes/Foundation/ClassesFoundationRegistration.h"

void registerClassesFoundationClasses()
{
}
