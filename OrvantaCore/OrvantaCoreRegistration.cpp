#include "OrvantaCore/OrvantaCoreRegistration.h"

void registerOrvantaCoreClasses()
{
}
