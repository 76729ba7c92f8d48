#pragma once

#include "Platform/Base/ClassRegistry.h"

#include <QString>
#include <QVariantList>

#include <memory>

class BaseMedia;
class BaseObject;
class BaseSheet;
class QObject;

namespace Platform {
class Window;
}

// The recording, scanning and photo-library sheets are reached by class
// name: a sheet class that is not registered (or registers a class object of
// another type) is simply not offered. These are the shapes the add-media
// chooser asks of them; the sheets implement them and register class objects
// of these types under the names given.
//
// Photo import dictionaries (how the photo-library sheets hand chosen photos
// over, one QVariantMap per photo): "imagePath" (QString, the photo's file,
// always), "title" (QString, when the photo has one), "date" (QDateTime, when
// the photo was taken; only from the media-library sheet).

// A sheet working on one record: opened on a window for the record, it keeps
// itself alive while shown.
class MediaContainerSheetInterface {
public:
    virtual ~MediaContainerSheetInterface() = default;
    virtual void openSheetWithSheetWindow(Platform::Window* window, BaseObject* mediaContainer) = 0;
};

// Told by the microphone sheet of the medium it made of a recording.
class RecordAudioSheetDelegateProtocol {
public:
    virtual ~RecordAudioSheetDelegateProtocol() = default;
    virtual void recordAudioSheetDidAddMedia(BaseMedia* media) = 0;
};

// Told by the camera-video sheet of the medium it made of a recording.
class RecordVideoSheetDelegateProtocol {
public:
    virtual ~RecordVideoSheetDelegateProtocol() = default;
    virtual void recordVideoSheetDidAddMedia(BaseMedia* media) = 0;
};

// Told by the photo-library sheet of the photos chosen (import dictionaries).
class ApertureIPhotoSheetDelegateProtocol {
public:
    virtual ~ApertureIPhotoSheetDelegateProtocol() = default;
    virtual void apertureIPhotoSheetImportPhotos(const QVariantList& photos) = 0;
};

// Told by the media-library sheet of the photos chosen (import dictionaries).
class AppleMediaLibrarySheetDelegate {
public:
    virtual ~AppleMediaLibrarySheetDelegate() = default;
    virtual void appleMediaLibrarySheet(QObject* sheet, const QVariantList& photos) = 0;
};

// "RecordPictureSheet": a still picture from the camera, added to the record
// by the sheet itself.
class RecordPictureSheetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    // A camera exists.
    virtual bool canRecordPictureWithSheet() const = 0;
    virtual std::shared_ptr<MediaContainerSheetInterface> createRecordPictureSheet() const = 0;
};

// "ScanPictureSheet": a scanned picture, added to the record by the sheet itself.
class ScanPictureSheetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual bool isScanPictureSheetAvailable() const = 0;
    virtual std::shared_ptr<MediaContainerSheetInterface> createScanPictureSheet() const = 0;
};

// "RecordAudioSheet": a microphone recording; the delegate (held weakly)
// adopts RecordAudioSheetDelegateProtocol.
class RecordAudioSheetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual std::shared_ptr<MediaContainerSheetInterface> createRecordAudioSheet(QObject* delegate) const = 0;
};

// "RecordVideoSheet": a camera recording; the delegate (held weakly) adopts
// RecordVideoSheetDelegateProtocol.
class RecordVideoSheetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    // A camera exists.
    virtual bool canRecordVideoWithSheet() const = 0;
    virtual std::shared_ptr<MediaContainerSheetInterface> createRecordVideoSheet(QObject* delegate) const = 0;
};

// "AppleMediaLibrarySheet": photos of the desktop's media library; the
// delegate (held weakly) adopts AppleMediaLibrarySheetDelegate.
class AppleMediaLibrarySheetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual bool appleMediaLibrarySheetIsAvailable() const = 0;
    virtual std::shared_ptr<BaseSheet> createAppleMediaLibrarySheet(QObject* delegate) const = 0;
};

// "ApertureIPhotoSheet": photos of a photo-library application's library,
// mode 0 (iPhoto) or 1 (Aperture); the delegate (held weakly) adopts
// ApertureIPhotoSheetDelegateProtocol.
class ApertureIPhotoSheetClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    virtual std::shared_ptr<BaseSheet> createApertureIPhotoSheet(int mode, QObject* delegate) const = 0;
};
