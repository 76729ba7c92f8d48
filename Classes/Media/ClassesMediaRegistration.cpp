#include "Classes/Media/ClassesMediaRegistration.h"

#include "Classes/Media/ImagesViewer.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesMediaClasses()
{
    [[maybe_unused]] Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    // The quick-edit widgets' nibs make their images viewer by name.
    registry.registerClass<Platform::QObjectClass<ImagesViewer>>(QStringLiteral("ImagesViewer"), QStringLiteral("NSView"));
}
