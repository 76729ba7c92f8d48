#include "Classes/Media/ClassesMediaRegistration.h"

#include "Classes/Media/ApertureIPhotoSheet.h"
#include "Classes/Media/AppleMediaLibrarySheet.h"
#include "Classes/Media/ImagesViewer.h"
#include "Classes/Media/MediaGalleryPane.h"
#include "Classes/Media/RecordSheets.h"
#include "Classes/Media/ScanPictureSheet.h"
#include "Classes/Media/SlideshowConfigurationSheet.h"
#include "Platform/Base/ClassRegistry.h"

void registerClassesMediaClasses()
{
    [[maybe_unused]] Platform::ClassRegistry& registry = Platform::ClassRegistry::shared();
    // The quick-edit widgets' nibs make their images viewer by name.
    registry.registerClass<Platform::QObjectClass<ImagesViewer>>(QStringLiteral("ImagesViewer"), QStringLiteral("NSView"));
    // The media section's slideshow button and the document's command appear with it.
    SlideshowConfigurationSheetClass::registerClass();
    // The sidebar's media gallery makes its root pane by this name.
    MediaGalleryPane::registerClasses(registry);
    // The chooser offers the pictures-folder row while a pictures folder exists.
    AppleMediaLibrarySheetClassObject::registerClass();
    // The chooser offers the photo-library rows while this class is registered.
    ApertureIPhotoSheetClassObject::registerClass();
    // The chooser's camera and microphone rows (the camera ones while a camera exists).
    RecordSheetClasses::registerRecordPictureSheetClass();
    RecordSheetClasses::registerRecordVideoSheetClass();
    RecordSheetClasses::registerRecordAudioSheetClass();
    // The chooser offers the scanner row while this class is registered.
    ScanPictureSheetClassObject::registerClass();
}
