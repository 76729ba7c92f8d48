/*
 * Installs the nib binding hook and the application activation, in that order.
 */
#include "Platform/UI/PlatformUIRegistration.h"

#include "Platform/UI/ApplicationActivation.h"
#include "Platform/UI/Bindings.h"

void registerPlatformUIClasses()
{
    Platform::installNibBindingHook();
    Platform::ApplicationActivation::install();
}
