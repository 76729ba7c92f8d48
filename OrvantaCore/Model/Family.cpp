#include "OrvantaCore/Model/ModelClasses.h"

void registerFamilyClasses()
{
}
