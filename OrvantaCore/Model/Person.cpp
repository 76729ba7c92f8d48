#include "OrvantaCore/Model/ModelClasses.h"

void registerPersonClasses()
{
}
