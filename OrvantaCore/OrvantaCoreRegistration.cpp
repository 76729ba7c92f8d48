#include "OrvantaCore/OrvantaCoreRegistration.h"

#include "OrvantaCore/Model/ModelClasses.h"

void registerOrvantaCoreClasses()
{
    registerModelClasses();
}
