#include "OrvantaCore/Model/Associate.h"

#include "OrvantaCore/Model/ModelClasses.h"

void registerAssociateClasses()
{
}
