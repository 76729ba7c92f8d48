#include "OrvantaCore/OrvantaCoreRegistration.h"

#include "OrvantaCore/Model/ModelClasses.h"
#include "Platform/Base/Localization.h"

void registerOrvantaCoreClasses()
{
    // Callers name the framework's string tables by its bundle identifier too.
    Platform::registerBundleIdentifier(QStringLiteral("com.velmora.orvanta7core"), QStringLiteral("OrvantaCore"));
    registerModelClasses();
}
