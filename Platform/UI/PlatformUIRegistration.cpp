#include "Platform/UI/PlatformUIRegistration.h"

#include "Platform/UI/Bindings.h"

void registerPlatformUIClasses()
{
    Platform::installNibBindingHook();
}
