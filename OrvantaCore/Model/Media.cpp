#include "OrvantaCore/Model/Media.h"

#include "OrvantaCore/Model/ModelClasses.h"

void registerMediaClasses()
{
}
