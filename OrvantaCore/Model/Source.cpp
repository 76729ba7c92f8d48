#include "OrvantaCore/Model/Source.h"

#include "OrvantaCore/Model/ModelClasses.h"

void registerSourceClasses()
{
}
