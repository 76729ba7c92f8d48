#pragma once

#include "Platform/Base/ClassRegistry.h"

#include <QVariantList>

namespace Platform {
class ManagedObjectContext;
class Window;
} // namespace Platform

// The slideshow's configuration sheet, registered by name
// ("SlideshowConfigurationSheet") when the slideshow is built: the media
// section offers its slideshow button only then. The sheet is opened on the
// window with the media to show and keeps itself alive while shown.
class MediaSlideshowSheetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual void openForObjects(Platform::ManagedObjectContext* context, const QVariantList& availableObjects,
                                Platform::Window* window) const = 0;
};
