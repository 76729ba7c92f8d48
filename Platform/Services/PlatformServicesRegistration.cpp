/*
 * Defines a registration function whose body is empty: calling it does nothing.
 */
#include "Platform/Services/PlatformServicesRegistration.h"

void registerPlatformServicesClasses()
{
}
