/*
 * The registration function's body is empty, so calling it changes nothing.
 */
#include "Platform/Store/PlatformStoreRegistration.h"

void registerPlatformStoreClasses()
{
}
