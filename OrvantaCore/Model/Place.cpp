#include "OrvantaCore/Model/ModelClasses.h"

void registerPlaceClasses()
{
}
