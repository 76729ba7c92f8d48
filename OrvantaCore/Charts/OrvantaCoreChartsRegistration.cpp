#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"

void registerOrvantaCoreChartsClasses()
{
}
