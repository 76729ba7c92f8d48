#include "OrvantaCore/Model/ModelClasses.h"

void registerEventClasses()
{
}
