/*
 * Finds picture folders and the pictures in them on worker threads and publishes them as objects
 * on the main thread. Loading is lazy: the first request to a library or group starts a worker and
 * returns an unset value, and a change signal tells the caller when to ask again. An unset value
 * means not loaded yet, an empty one loaded with nothing found. Sources start reading their folder
 * trees once the library has published them, while a group's pictures wait until they are asked
 * for. Workers handle only copied values; the QObjects are made and parented on the main thread.
 */
#include "Platform/Media/MediaLibrary.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/UI/ImageBrowserView.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QSet>
#include <QStandardPaths>
#include <QThreadPool>

#include <algorithm>
#include <functional>

namespace MediaLibraryDetail {

// Deep folder trees are cut off here; symbolic links are never followed, so
// no group reaches outside its source or loops.
constexpr int maximumFolderDepth = 12;

// The webcam booth folder, below the pictures folder.
const QString photoBoothFolderName = QStringLiteral("Webcam");

// A folder tree as plain values, which a worker thread can build and hand over. Media groups are
// QObjects and have to be made in the thread of their parent.
struct GroupData {
    QString name;
    QString path;
    QList<GroupData> children;
};

// Walks depth first, with the root at depth 0. Folders at depth 12 still become groups, but
// without children, so anything deeper is missing from the tree.
GroupData readFolderTree(const QString& path, const QSet<QString>& skipped, int depth)
{
    GroupData group;
    group.path = path;
    group.name = QFileInfo(path).fileName();
    if (depth >= maximumFolderDepth) return group;
    QDir dir(path);
    // A folder that cannot be listed gives no entries and so a group without children, not an
    // error.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Readable, QDir::Name | QDir::LocaleAware);
    for (const QFileInfo& info : entries) {
        const QString childPath = info.absoluteFilePath();
        // Leaves out the folder with everything below it. Both sides are cleaned paths, because
        // the comparison is purely textual.
        if (skipped.contains(QDir::cleanPath(childPath))) continue;
        group.children.append(readFolderTree(childPath, skipped, depth + 1));
    }
    return group;
}

// Turns the values into groups on the main thread, each owned by the group above it. The folder
// path serves as the identifier too.
Platform::MediaGroup* makeGroups(const GroupData& data, QObject* parent)
{
    auto* group = new Platform::MediaGroup(data.path, data.name, data.path, parent);
    for (const GroupData& child : data.children) group->addChildGroup(makeGroups(child, group));
    return group;
}

// Lists the pictures directly in the folder, since subfolders are groups of their own. Files are
// chosen by name alone and not opened, so a damaged picture is listed as well.
QList<Platform::MediaObject> readPictures(const QString& path)
{
    QList<Platform::MediaObject> objects;
    QDir dir(path);
    const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Readable, QDir::Name | QDir::LocaleAware);
    for (const QFileInfo& info : files) {
        if (!Platform::MediaLibrary::isPictureFileName(info.fileName())) continue;
        Platform::MediaObject object;
        object.identifier = info.absoluteFilePath();
        // Drops only the last suffix: "beach.2.jpg" is named "beach.2".
        object.name = info.completeBaseName();
        object.url = QUrl::fromLocalFile(info.absoluteFilePath());
        // No smaller picture is made; the thumbnail is the file itself.
        object.thumbnailURL = object.url;
        objects.append(object);
    }
    return objects;
}

// Runs work on a worker thread and then done(result) on the main thread,
// unless guard is gone by then.
template <class Result, class Target>
void runInBackground(Target* target, std::function<Result()> work, std::function<void(Target*, Result)> done)
{
    // The worker only carries this guard along. It is tested on the main thread, where the target
    // is deleted, so the target cannot vanish between the test and the call.
    QPointer<Target> guard(target);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), done = std::move(done)]() mutable {
        Result result = work();
        // The call is posted to the application object rather than to the target, which may be
        // gone by the time the work is done.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, result = std::move(result), done = std::move(done)]() {
                if (guard) done(guard.data(), result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace MediaLibraryDetail

namespace Platform {

// The thumbnail's address doubles as the unique id, so two objects with the same thumbnail get the
// same id. Keywords "sea" and "sun" give the subtitle "sea, sun"; without keywords it is empty.
QVariantMap MediaObject::imageBrowserItem() const
{
    QVariantMap item;
    item.insert(QStringLiteral("imageUID"), thumbnailURL.toString());
    item.insert(QStringLiteral("imageRepresentationType"), ImageBrowserURLRepresentationType);
    item.insert(QStringLiteral("imageRepresentation"), thumbnailURL);
    item.insert(QStringLiteral("imageTitle"), name);
    item.insert(QStringLiteral("imageSubtitle"), attributes.value(MediaObjectKeywordsKey).toStringList().join(QStringLiteral(", ")));
    return item;
}

// --- MediaGroup -------------------------------------------------------------

MediaGroup::MediaGroup(QString identifier, QString name, QString folderPath, QObject* parent)
    : QObject(parent), identifier_(std::move(identifier)), name_(std::move(name)), folderPath_(std::move(folderPath))
{
}

MediaGroup::~MediaGroup() = default;

// Takes over ownership of the group; null is ignored.
void MediaGroup::addChildGroup(MediaGroup* group)
{
    if (!group) return;
    group->setParent(this);
    children_.append(group);
}

std::optional<QList<MediaObject>> MediaGroup::mediaObjects()
{
    // The loading flag keeps repeated calls from starting a second worker. A group without a
    // folder starts none and stays unset until setMediaObjects() is called. Once set, the list is
    // not read again here, so later changes in the folder do not show.
    if (!objects_ && !loading_ && !folderPath_.isEmpty()) {
        loading_ = true;
        // Copied so that the worker does not touch the group, which may be deleted meanwhile.
        const QString path = folderPath_;
        MediaLibraryDetail::runInBackground<QList<MediaObject>, MediaGroup>(
            this, [path] { return MediaLibraryDetail::readPictures(path); },
            [](MediaGroup* group, const QList<MediaObject>& objects) { group->setMediaObjects(objects); });
    }
    return objects_;
}

void MediaGroup::setMediaObjects(const QList<MediaObject>& objects)
{
    loading_ = false;
    // Stored before the signal, so a listener that calls mediaObjects() at once gets the new list.
    objects_ = objects;
    emit mediaObjectsChanged();
}

// --- MediaSource ------------------------------------------------------------

MediaSource::MediaSource(QString identifier, QString folderPath, QObject* parent)
    : QObject(parent), identifier_(std::move(identifier)), folderPath_(std::move(folderPath))
{
}

MediaSource::~MediaSource() = default;

// Takes ownership of the new group and deletes the old one at once with all its children, so
// pointers to old groups are invalid when the signal arrives.
void MediaSource::setRootMediaGroup(MediaGroup* group)
{
    loading_ = false;
    // Setting the same group again must not reach the delete below, which would destroy the group
    // being set.
    if (root_ == group) return;
    if (group) group->setParent(this);
    delete root_.data();
    root_ = group;
    emit rootMediaGroupChanged();
}

void MediaSource::startLoading(const QStringList& skippedFolders)
{
    // Runs once: a root already set, a load under way or an empty folder path makes the call do
    // nothing.
    if (root_ || loading_ || folderPath_.isEmpty()) return;
    loading_ = true;
    QSet<QString> skipped;
    // Brought into the form readFolderTree() compares with: "/home/Pictures/Webcam/" becomes
    // "/home/Pictures/Webcam".
    for (const QString& folder : skippedFolders) skipped.insert(QDir::cleanPath(folder));
    const QString path = folderPath_;
    MediaLibraryDetail::runInBackground<MediaLibraryDetail::GroupData, MediaSource>(
        this, [path, skipped] { return MediaLibraryDetail::readFolderTree(path, skipped, 0); },
        [](MediaSource* source, const MediaLibraryDetail::GroupData& data) {
            source->setRootMediaGroup(MediaLibraryDetail::makeGroups(data, source));
        });
}

// --- MediaLibrary -----------------------------------------------------------

MediaLibrary::MediaLibrary(const QVariantMap& options, QObject* parent) : QObject(parent), options_(options) {}

MediaLibrary::~MediaLibrary() = default;

// A folder given in the options wins over the default. The result need not exist; loadSources()
// checks that.
QString MediaLibrary::picturesFolder() const
{
    const QString given = options_.value(MediaLoadPicturesFolderKey).toString();
    if (!given.isEmpty()) return QDir::cleanPath(given);
    return defaultPicturesFolder();
}

QString MediaLibrary::defaultPicturesFolder()
{
    // With a testing root set, the user's own pictures folder is not consulted.
    const QString testingRoot = AppPaths::rootForTesting();
    if (!testingRoot.isEmpty()) return QDir(testingRoot).filePath(QStringLiteral("Pictures"));
    return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
}

bool MediaLibrary::isPictureFileName(const QString& fileName)
{
    // Built once, from the formats Qt can read on this machine. Initialising a local static is
    // thread-safe, which matters because several workers may call this at the same time.
    static const QSet<QString> suffixes = [] {
        QSet<QString> set;
        for (const QByteArray& format : QImageReader::supportedImageFormats()) set.insert(QString::fromLatin1(format).toLower());
        // Vector and container formats Qt may list are no photographs.
        for (const char* other : {"svg", "svgz", "pdf", "ico", "cur", "icns", "xpm", "xbm", "pbm", "pgm", "ppm"})
            set.remove(QString::fromLatin1(other));
        return set;
    }();
    // Suffixes are compared in lower case, so "photo.JPG" is looked up as "jpg".
    return suffixes.contains(QFileInfo(fileName).suffix().toLower());
}

std::optional<QMap<QString, MediaSource*>> MediaLibrary::mediaSources()
{
    if (!sources_ && !loading_) loadSources();
    return sources_;
}

void MediaLibrary::loadSources()
{
    loading_ = true;
    const QString pictures = picturesFolder();
    // Without the type option images are included; with it, only if the image bit is set.
    const bool images = !options_.contains(MediaLoadSourceTypesKey) ||
                        (options_.value(MediaLoadSourceTypesKey).toInt() & MediaSourceTypeImage);
    const QStringList excluded = options_.value(MediaLoadExcludeSourcesKey).toStringList();
    struct Found {
        QList<std::pair<QString, QString>> sources; // identifier, folder
    };
    // The folder checks touch the disk, so they run on the worker, which returns only identifiers
    // and paths.
    MediaLibraryDetail::runInBackground<Found, MediaLibrary>(
        this,
        [pictures, images, excluded] {
            Found found;
            // An empty result is still published, so listeners get their signal and the sources
            // become an empty map instead of staying unset.
            if (!images || pictures.isEmpty() || !QFileInfo(pictures).isDir()) return found;
            if (!excluded.contains(MediaSourcePicturesFolderIdentifier))
                found.sources.append({MediaSourcePicturesFolderIdentifier, pictures});
            const QString booth = QDir(pictures).filePath(MediaLibraryDetail::photoBoothFolderName);
            // Listed independently of the pictures source, which may be excluded, but only if the
            // folder exists.
            if (!excluded.contains(MediaSourcePhotoBoothIdentifier) && QFileInfo(booth).isDir())
                found.sources.append({MediaSourcePhotoBoothIdentifier, booth});
            return found;
        },
        [pictures](MediaLibrary* library, const Found& found) {
            QMap<QString, MediaSource*> sources;
            for (const auto& [identifier, folder] : found.sources) {
                auto* source = new MediaSource(identifier, folder, library);
                sources.insert(identifier, source);
            }
            // Publishes the sources before their trees are read; each tree follows later with its
            // source's own signal.
            library->setMediaSources(sources);
            // The booth's snapshots belong to their own source only.
            const QString booth = QDir(pictures).filePath(MediaLibraryDetail::photoBoothFolderName);
            // Only the pictures source skips the booth folder, and it does so even when the
            // booth's own source is excluded.
            for (MediaSource* source : sources)
                source->startLoading(source->identifier() == MediaSourcePicturesFolderIdentifier ? QStringList{booth}
                                                                                                 : QStringList{});
        });
}

// Replaces the whole map. Old sources that are also in the new map are kept; the others go through
// deleteLater(), so code still running in one of them can finish first.
void MediaLibrary::setMediaSources(const QMap<QString, MediaSource*>& sources)
{
    loading_ = false;
    if (sources_)
        for (MediaSource* old : *sources_)
            if (!sources.values().contains(old)) old->deleteLater();
    // The library owns whatever it publishes, including sources handed in by a caller.
    for (MediaSource* source : sources) source->setParent(this);
    sources_ = sources;
    emit mediaSourcesChanged();
}

} // namespace Platform

#include "moc_MediaLibrary.cpp"
