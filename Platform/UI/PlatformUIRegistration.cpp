#include "Platform/UI/PlatformUIRegistration.h"

void registerPlatformUIClasses()
{
}
