/*
 * Defines a registration hook whose body is empty.
 */
#include "Platform/Base/PlatformBaseRegistration.h"

void registerPlatformBaseClasses()
{
}
