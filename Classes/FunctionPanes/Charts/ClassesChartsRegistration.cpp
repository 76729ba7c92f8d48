#include "Classes/FunctionPanes/Charts/ClassesChartsRegistration.h"

void registerClassesChartsClasses()
{
}
