#pragma once

#include "OrvantaCore/Model/BaseObject.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

namespace Platform {
class ManagedObjectContext;
}

class BaseMedia;
class MediaPicture;
class MediaRelation;
class MediaRelationAssignmentPicture;
using BaseMediaRef = Platform::Ref<BaseMedia>;
using MediaRelationRef = Platform::Ref<MediaRelation>;

// A medium of the tree: a picture, a PDF document, an audio or video file or
// a web address. The files live in the tree's media folder (see MediaStorage);
// the medium keeps only the file's name there ("...FileIdentifier") and the
// name the file had when it was added ("originalFileName").
//
// Keys: "title", "userDescription", "date", "originalFileName",
// "mediaContainerRelations" (stored); computed "objectDescription" (the title,
// else the original file name), "objectIcon" (per kind), "thumbnail" and
// "picture" (QImage, null when there is none), "dateForSearching" (the date as
// a moment), "objectDescriptionsForAllRelatedMediaContainers".
class BaseMedia : public BaseObject {
public:
    QString title() const { return stringValue(QStringLiteral("title")); }
    void setTitle(const QString& v) { setValueForKey(v, QStringLiteral("title")); }
    QString userDescription() const { return stringValue(QStringLiteral("userDescription")); }
    void setUserDescription(const QString& v) { setValueForKey(v, QStringLiteral("userDescription")); }
    QString date() const { return stringValue(QStringLiteral("date")); }
    void setDate(const QString& v) { setValueForKey(v, QStringLiteral("date")); }
    QString originalFileName() const { return stringValue(QStringLiteral("originalFileName")); }
    void setOriginalFileName(const QString& v) { setValueForKey(v, QStringLiteral("originalFileName")); }

    // The relations to the records that show the medium, and those records.
    QList<MediaRelationRef> mediaContainerRelations() const;
    QList<BaseObjectRef> allMediaContainers() const;
    // The descriptions of the records that show the medium, joined by ", ".
    QString objectDescriptionsForAllRelatedMediaContainers() const;

    // The attribute naming the medium's file; empty for kinds without a file.
    virtual QString fileIdentifierKey() const { return QString(); }
    QString fileIdentifier() const;
    // The absolute path of the medium's file in the media folder when the
    // file is there; empty otherwise.
    QString filePath() const;

    // A small picture of the medium (at most 256 px), null when there is none.
    virtual QImage thumbnail() const;
    // The full picture; null for every kind but pictures.
    virtual QImage picture() const { return QImage(); }

    // The date as a moment, for sorting; invalid when the text is no date.
    QDateTime dateForSearching() const;

    QString objectDescription() const override;
    QString objectIcon() const override;

protected:
    QImage thumbnailFromData() const;
};

class MediaPicture : public BaseMedia {
public:
    QString fileIdentifierKey() const override { return QStringLiteral("pictureFileIdentifier"); }
    QByteArray pictureData() const { return valueForKey(QStringLiteral("pictureData")).toByteArray(); }
    void setPictureData(const QByteArray& data) { setValueForKey(data, QStringLiteral("pictureData")); }
    // Replaces the picture with JPEG bytes (a camera's still image).
    void setPictureJPEGData(const QByteArray& data) { setPictureData(data); }

    // Picture bytes written after the medium was made (an edited picture)
    // win over the file; otherwise the file in the media folder. Null when
    // neither can be read.
    QImage picture() const override;
    QImage thumbnail() const override;

    // The position a camera recorded in the picture's EXIF data (the GPS
    // latitude and longitude, in decimal degrees, negative south and west).
    // The bytes are the stored "pictureData" when there are any, else the
    // picture's file. Pictures without EXIF, without a position in it, or
    // with malformed or cut-off data have no coordinate; the latitude and
    // longitude then answer 0.
    bool hasCoordinateFromExif() const;
    double latitudeFromExifData() const;
    double longitudeFromExifData() const;

    // Reads the GPS position from JPEG bytes or from the eXIf chunk of PNG
    // bytes (an edited picture is stored as PNG); false (outputs untouched) when
    // there is none or the data is malformed. Never reads outside data.
    static bool coordinateFromExifData(const QByteArray& data, double* latitude, double* longitude);

protected:
    // The stored thumbnail follows the picture.
    void applyValueForKey(const QVariant& value, const QString& key) override;
};

class MediaPDF : public BaseMedia {
public:
    QString fileIdentifierKey() const override { return QStringLiteral("pdfFileIdentifier"); }
    QString pdfFilePath() const { return filePath(); }
    // The document's bytes; empty when the file is missing.
    QByteArray pdfData() const;
};

class MediaAudio : public BaseMedia {
public:
    QString fileIdentifierKey() const override { return QStringLiteral("audioFileIdentifier"); }
    QString audioFilePath() const { return filePath(); }
};

class MediaVideo : public BaseMedia {
public:
    QString fileIdentifierKey() const override { return QStringLiteral("videoFileIdentifier"); }
    QString videoFilePath() const { return filePath(); }
};

class MediaURL : public BaseMedia {
public:
    QString url() const { return stringValue(QStringLiteral("url")); }
    void setUrl(const QString& v) { setValueForKey(v, QStringLiteral("url")); }
};

// A medium shown by a record: "baseMedia", "mediaContainer", "order" (the
// position among the record's media, lowest first) and, for pictures, the
// region showing the record ("mediaRelationAssignment").
class MediaRelation : public Platform::ManagedObject {
public:
    qint64 order() const { return valueForKey(QStringLiteral("order")).toLongLong(); }
    void setOrder(qint64 order) { setValueForKey(order, QStringLiteral("order")); }
    BaseMediaRef baseMedia() const;
    BaseObjectRef mediaContainer() const;
    Platform::Ref<MediaRelationAssignmentPicture> mediaRelationAssignment() const;

    bool hasMediaRelationAssignment() const;
    // true gives the relation a region (the middle half of the picture) unless
    // it has one; false deletes the region. Only pictures have regions: for
    // other kinds nothing happens and false is answered.
    bool setHasMediaRelationAssignment(bool flag);

protected:
    // A new order is a change of the record's "mediaRelations" (and of what
    // depends on it), also when undo brings an old order back.
    void applyValueForKey(const QVariant& value, const QString& key) override;
};

// The region of a picture that shows the record of a relation: "x", "y",
// "width", "height" as fractions of the picture's size, origin lower left.
class MediaRelationAssignmentPicture : public Platform::ManagedObject {
public:
    QRectF rect() const;
    // Clamped to the picture (0...1 on both axes).
    void setRect(const QRectF& rect);
    MediaRelationRef mediaRelation() const;
};

// The operations of records that show media (every entity under
// "MediaContainer": persons, families, events, facts, places, sources and
// media). Each takes the record; null records and records of other entities
// are answered with nothing done.
namespace MediaContainer {

bool isMediaContainer(const Platform::ManagedObject* object);

// The record's relations and media in the record's order.
QList<MediaRelationRef> mediaRelations(const BaseObject* container);
QList<BaseMediaRef> allMedia(const BaseObject* container);
MediaRelationRef relationForMedia(const BaseObject* container, const BaseMedia* media);

// Links an existing medium behind the record's media; answers the relation
// (the existing one when the record already shows the medium).
MediaRelationRef addMedia(BaseObject* container, BaseMedia* media);
// Deletes one relation of the record; the medium stays.
bool removeMediaRelation(BaseObject* container, MediaRelation* relation);
// Deletes the record's relation to the medium; the medium stays.
bool removeMedia(BaseObject* container, BaseMedia* media);
// Deletes the relation, and the medium as well when no other record shows it.
bool removeMediaRelationAndMediaIfEmpty(BaseObject* container, MediaRelation* relation);

// Moves the medium to the index among the record's media (clamped).
void orderMedia(BaseObject* container, BaseMedia* media, qint64 toIndex);
void orderMediaToFront(BaseObject* container, BaseMedia* media);
void orderMediaToBack(BaseObject* container, BaseMedia* media);
// True for the record's first medium.
bool isMediaFrontMedia(const BaseObject* container, const BaseMedia* media);

// The first picture among the record's media; also the computed key
// "findBestMediaPictureRepresentation".
Platform::Ref<MediaPicture> findBestMediaPictureRepresentation(const BaseObject* container);
// That picture's thumbnail (or picture, when the size asks for more) scaled
// to fit in size keeping its proportions; null without one.
QImage bestThumbnailImageWithSize(const BaseObject* container, const QSize& size);

// Whether a medium can be made from the path (a local path or a "file:" URL):
// a web address, or an existing, readable regular file whose name gives its
// kind and whose content is of that kind (a picture that can be read, a PDF
// document, a sound or film container recognised by its first bytes). When it
// cannot, reason (if given) says why in a sentence for the user.
bool canCreateNewMediaWithPath(const BaseObject* container, const QString& path, QString* reason = nullptr);
// Copies the file into the media folder and makes a medium of the kind the
// file is, linked behind the record's media; null (and nothing changed, the
// reason set as above) when it cannot be made. A web address makes a MediaURL.
BaseMediaRef createNewMediaWithPath(BaseObject* container, const QString& path, QString* reason = nullptr);
Platform::Ref<MediaPicture> createNewMediaPictureWithPath(BaseObject* container, const QString& path,
                                                          QString* reason = nullptr);
Platform::Ref<MediaPDF> createNewMediaPDFWithPath(BaseObject* container, const QString& path, QString* reason = nullptr);
Platform::Ref<MediaAudio> createNewMediaAudioWithPath(BaseObject* container, const QString& path,
                                                      QString* reason = nullptr);
Platform::Ref<MediaVideo> createNewMediaVideoWithPath(BaseObject* container, const QString& path,
                                                      QString* reason = nullptr);
// An empty linked picture (the caller sets its data and title) and an empty
// linked web address.
Platform::Ref<MediaPicture> createNewMediaPicture(BaseObject* container);
Platform::Ref<MediaURL> createNewMediaURL(BaseObject* container);

} // namespace MediaContainer

// Where a tree keeps its media files.
namespace MediaStorage {

// The entity a path would make ("MediaPicture", "MediaPDF", "MediaAudio",
// "MediaVideo", "MediaURL"), judged by its extension or its form alone; empty
// when unknown. The file's content must then agree (contentReason).
QString mediaEntityForPath(const QString& path);

// The largest file taken as a medium of each kind.
inline constexpr qint64 maximumPictureBytes = qint64(256) << 20;
inline constexpr qint64 maximumPDFBytes = qint64(1) << 30;
inline constexpr qint64 maximumRecordingBytes = qint64(8) << 30; // sound and film
// The bound for the entity's files; -1 for an entity that has no file.
qint64 maximumBytesForEntity(const QString& entity);

// Why the file at path may not become a medium of the entity, in a sentence
// naming the file; empty when it may. The file is opened as a regular file
// within the kind's bound (links followed), and its content must be of the
// kind: a picture decodes, a PDF has its header and its end marker, a sound
// or film carries its container's signature.
QString contentReason(const QString& path, const QString& entity);

// The media folder: the one set for the context, else "Media" beside the
// store file; empty for a context without a store.
QString mediaFolder(const Platform::ManagedObjectContext* context);
void setMediaFolder(Platform::ManagedObjectContext* context, const QString& path);

// The absolute path of a file identifier in the folder; empty for an
// identifier that is not a plain file name.
QString pathForFileIdentifier(const Platform::ManagedObjectContext* context, const QString& identifier);

// Copies a file that is a medium of the entity (empty: the one its extension
// names) into the folder under a name no file there has (the file's own name
// where free); answers the new file's name. The content is checked before and
// again on the copy, which is removed when it does not pass: empty, with
// reason (if given) saying why, when the file is no such medium or cannot be
// copied.
QString copyFileIntoMediaFolder(const Platform::ManagedObjectContext* context, const QString& sourcePath,
                                const QString& entity = QString(), QString* reason = nullptr);

// The absolute paths of the folder's files that no medium of the context
// names, sorted. Files of deleted media stay until a clean-up removes them,
// so that undo can bring the media back.
QStringList unusedMediaFiles(Platform::ManagedObjectContext* context);

} // namespace MediaStorage
