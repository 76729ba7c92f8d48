#pragma once

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace Platform {

// The desktop's media library: the pictures the user keeps in the XDG
// pictures folder, offered as sources, each with a tree of groups (the
// folder and its subfolders) and the pictures of each group.
//
// Everything loads asynchronously, as a library of the system would: the
// sources, then each source's root group, then the objects of a group once
// they are asked for. Folders are read on worker threads; each result is
// applied on the main thread and announced there by a signal, after which the
// getter answers it. Until then the getters answer nothing (nullopt / null).
// Objects live on the main thread only.

// Where the library's sources are, by identifier.
inline const QString MediaSourcePicturesFolderIdentifier = QStringLiteral("org.orvanta.MediaLibrary.PicturesFolder");
// The folder webcam booth programs save their snapshots in (below the
// pictures folder); callers usually leave it out.
inline const QString MediaSourcePhotoBoothIdentifier = QStringLiteral("org.orvanta.MediaLibrary.PhotoBooth");

// Options: which sources to load.
inline const QString MediaLoadSourceTypesKey = QStringLiteral("MediaLoadSourceTypesKey"); // int, bits of MediaSourceType
inline const QString MediaLoadExcludeSourcesKey = QStringLiteral("MediaLoadExcludeSourcesKey"); // QStringList of identifiers
// Where the pictures folder lies (a folder path; by default the user's XDG
// pictures folder). Tests point it at a folder of their own.
inline const QString MediaLoadPicturesFolderKey = QStringLiteral("MediaLoadPicturesFolderKey");
enum MediaSourceType : int { MediaSourceTypeAudio = 1, MediaSourceTypeImage = 2, MediaSourceTypeMovie = 4 };

// The attribute keys of a media object.
inline const QString MediaObjectKeywordsKey = QStringLiteral("Keywords");          // QStringList
inline const QString MediaObjectDateAsTimeIntervalKey = QStringLiteral("DateAsTimerInterval"); // double, seconds after 2001-01-01 UTC

// One picture.
struct MediaObject {
    QString identifier;
    QString name;      // may be empty
    QUrl url;          // the picture's file
    QUrl thumbnailURL; // a file to make its thumbnail of (the picture itself here)
    QVariantMap attributes;

    // For the image browser: "imageUID", "imageRepresentationType" (URL),
    // "imageRepresentation" (the thumbnail URL), "imageTitle" (the name),
    // "imageSubtitle" (the keywords joined by ", ").
    QVariantMap imageBrowserItem() const;
};

class MediaGroup : public QObject {
    Q_OBJECT
public:
    MediaGroup(QString identifier, QString name, QString folderPath, QObject* parent = nullptr);
    ~MediaGroup() override;

    QString identifier() const { return identifier_; }
    QString name() const { return name_; }
    QString folderPath() const { return folderPath_; }
    QList<MediaGroup*> childGroups() const { return children_; }
    void addChildGroup(MediaGroup* group);

    // The group's pictures; nullopt while they load. The first call starts
    // loading them (mediaObjectsChanged() follows).
    std::optional<QList<MediaObject>> mediaObjects();
    // Sets them as loaded and announces them (the loader, or a test's fake).
    void setMediaObjects(const QList<MediaObject>& objects);

signals:
    void mediaObjectsChanged();

private:
    QString identifier_;
    QString name_;
    QString folderPath_;
    QList<MediaGroup*> children_;
    std::optional<QList<MediaObject>> objects_;
    bool loading_ = false;
    QStringList skippedFolders_;
    friend class MediaSource;
};

class MediaSource : public QObject {
    Q_OBJECT
public:
    MediaSource(QString identifier, QString folderPath, QObject* parent = nullptr);
    ~MediaSource() override;

    QString identifier() const { return identifier_; }
    QString folderPath() const { return folderPath_; }
    // Null while it loads.
    MediaGroup* rootMediaGroup() const { return root_.data(); }
    // Takes group (its parent becomes this source) and announces it.
    void setRootMediaGroup(MediaGroup* group);
    // Reads the folder tree on a worker thread; subfolders whose paths are
    // in skippedFolders are left out.
    void startLoading(const QStringList& skippedFolders = {});

signals:
    void rootMediaGroupChanged();

private:
    QString identifier_;
    QString folderPath_;
    QPointer<MediaGroup> root_;
    bool loading_ = false;
};

class MediaLibrary : public QObject {
    Q_OBJECT
public:
    explicit MediaLibrary(const QVariantMap& options = {}, QObject* parent = nullptr);
    ~MediaLibrary() override;

    QVariantMap options() const { return options_; }
    // The sources by identifier; nullopt until they are known. The first
    // call starts loading them (mediaSourcesChanged() follows).
    std::optional<QMap<QString, MediaSource*>> mediaSources();
    // Sets them as loaded (taking them) and announces them (the loader, or
    // a test's fake).
    void setMediaSources(const QMap<QString, MediaSource*>& sources);

    // The user's pictures folder (XDG), or the folder the options name.
    QString picturesFolder() const;
    // The user's pictures folder (XDG); under a testing root of the
    // application paths, its "Pictures" folder, so tests never read the
    // user's home.
    static QString defaultPicturesFolder();

    // Whether pictures of this kind can be read: by the file name's suffix.
    static bool isPictureFileName(const QString& fileName);

signals:
    void mediaSourcesChanged();

protected:
    // Finds the sources on a worker thread and starts loading their groups.
    virtual void loadSources();

private:
    QVariantMap options_;
    std::optional<QMap<QString, MediaSource*>> sources_;
    bool loading_ = false;
};

} // namespace Platform
