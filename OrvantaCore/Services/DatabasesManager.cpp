/*
 * Lists the databases in the local folder, the previous version's folder and the cloud folder, and
 * brings them in, moves, renames and deletes them. Methods that take a URL string turn it into a
 * path first, and most then let locationOfPackage() decide what is allowed there. After a
 * successful file operation they bring the cloud folder's records up to date where needed, drop
 * the cached info of the old path and post a change notification. infos_ holds one info object per
 * path, which refreshInfo() fills again from the cloud folder or the disk each time it is asked
 * for. Notifications are posted on the main thread.
 */
#include "OrvantaCore/Services/DatabasesManager.h"

#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabaseConverter.h"
#include "OrvantaCore/Services/StagedPackage.h"

#include "OrvantaCore/OrvantaCoreConstants.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Cloud/CloudFolder.h"
#include "Platform/Services/Cloud/PackageFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QSet>
#include <QThread>

#include <algorithm>

// User-visible texts of this file live in the "CoreServices" table.
namespace DatabasesManagerTexts {
QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreServices"), QStringLiteral("OrvantaCore"));
}
} // namespace DatabasesManagerTexts

// Names used below; qualified on purpose, since sources share unity batches.
namespace DatabasesManagerDetail {
using Platform::CloudFolder;
using Platform::CloudItem;
using Platform::Error;
namespace PackageFiles = Platform::PackageFiles;
} // namespace DatabasesManagerDetail

namespace DatabasesManagerDetail {

// Open here or in another process (its lock held); a tree of the cloud folder
// is open from a working copy, so only the registry knows.
bool isTreeInUse(const QString& path)
{
    return PackageFiles::isPackageInUse(path) || CoreDataPackageController::isPackageOpen(path);
}


// Written without the dot, as QFileInfo::suffix() returns them. The comparison is case-sensitive,
// so a file ending in capitals is not recognized.
const QStringList earlierLayoutExtensions = {QStringLiteral("qvz"), QStringLiteral("qvzsql")};

// A database by its kind: a package folder, or a single file of an earlier layout.
bool isDatabaseEntry(const QFileInfo& info)
{
    // Links are turned away before isDir() and isFile() are asked, because both follow a link and
    // would judge its target instead.
    if (info.isSymLink() || info.fileName().startsWith(QLatin1Char('.'))) return false;
    if (info.isDir()) return info.suffix() == PackageFiles::packageExtension;
    return info.isFile() && earlierLayoutExtensions.contains(info.suffix());
}

QFileInfoList databaseEntries(const QString& folder)
{
    QFileInfoList result;
    // QDir treats an empty path as the current directory, so without this test a missing cloud
    // folder would list whatever the process happens to run in.
    if (folder.isEmpty()) return result;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries)
        if (isDatabaseEntry(info)) result.append(info);
    return result;
}

Error managerError(qint64 code, const QString& description, const QString& path = QString())
{
    return PackageFiles::fileError(code, description, path);
}

// Without an application object there is no event loop to queue to, so the caller's thread counts
// as the main one. postOnMainThread() relies on this: when it reaches invokeMethod, instance() was
// not null.
bool onMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void postOnMainThread(const QString& name)
{
    if (onMainThread()) {
        Platform::NotificationCenter::defaultCenter().postNotificationName(name);
        return;
    }
    // The lambda runs later, from the main thread's event loop, so it holds its own copy of name.
    // A caller on another thread therefore goes on before the observers have been told.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [name] { Platform::NotificationCenter::defaultCenter().postNotificationName(name); },
        Qt::QueuedConnection);
}

} // namespace DatabasesManagerDetail

// --- DatabasesManagerDatabaseInfo

DatabasesManagerDatabaseInfo::DatabasesManagerDatabaseInfo(const QString& databaseURL)
    : databaseURL_(databaseURL)
{
}

// The key strings have to stay equal to those update() announces; otherwise an observer told of a
// change could not read the new value under the same key.
QVariant DatabasesManagerDatabaseInfo::valueForKey(const QString& key) const
{
    if (key == QLatin1String("databaseURL")) return databaseURL_;
    if (key == QLatin1String("modificationDate")) return modificationDate_;
    if (key == QLatin1String("isDownloaded")) return isDownloaded_;
    if (key == QLatin1String("isInValidContainer")) return isInValidContainer_;
    if (key == QLatin1String("isInOrvanta6Container")) return isInOrvanta6Container_;
    if (key == QLatin1String("isICloudDatabase")) return isICloudDatabase_;
    if (key == QLatin1String("percentageUploaded")) return percentageUploaded_;
    if (key == QLatin1String("isUploaded")) return isUploaded_;
    if (key == QLatin1String("isUploading")) return isUploading_;
    if (key == QLatin1String("percentageDownloaded")) return percentageDownloaded_;
    return Platform::Object::valueForKey(key);
}

QString DatabasesManagerDatabaseInfo::description() const
{
    return QStringLiteral("<DatabasesManagerDatabaseInfo: %1>").arg(databaseURL_);
}

// Takes over a whole set of values but announces only real differences. If an upload goes from 40
// to 55 percent and nothing else moved, percentageUploaded is the one key reported. databaseURL_
// is not part of the set, which is why a database that gets a new path needs a new info object.
void DatabasesManagerDatabaseInfo::update(const Values& values)
{
    auto set = [this](auto& field, const auto& value, const char* key) {
        if (field == value) return;
        changeValueForKey(QString::fromLatin1(key), [&] { field = value; });
    };
    set(modificationDate_, values.modificationDate, "modificationDate");
    set(isDownloaded_, values.isDownloaded, "isDownloaded");
    set(isInValidContainer_, values.isInValidContainer, "isInValidContainer");
    set(isInOrvanta6Container_, values.isInOrvanta6Container, "isInOrvanta6Container");
    set(isICloudDatabase_, values.isICloudDatabase, "isICloudDatabase");
    set(percentageUploaded_, values.percentageUploaded, "percentageUploaded");
    set(isUploaded_, values.isUploaded, "isUploaded");
    set(isUploading_, values.isUploading, "isUploading");
    set(percentageDownloaded_, values.percentageDownloaded, "percentageDownloaded");
}

// --- DatabasesManager

DatabasesManager* DatabasesManager::sharedDatabasesManager()
{
    // Never deleted, so the this pointer held by the observers registered in the constructor stays
    // valid. Initialization of a local static is thread-safe in C++11 and later.
    static DatabasesManager* shared = new DatabasesManager; // lives for the whole run
    return shared;
}

DatabasesManager::DatabasesManager()
    : context_(std::make_unique<QObject>())
{
    auto& center = Platform::NotificationCenter::defaultCenter();
    center.addObserver(context_.get(), Platform::CloudFolderDidChangeNotification, QVariant(),
                       [this](const Platform::Notification&) { postDatabasesChanged(); });
    center.addObserver(context_.get(), Platform::CloudFolderAvailabilityDidChangeNotification, QVariant(),
                       [this](const Platform::Notification&) { cloudAvailabilityMayHaveChanged(); });
    // Gives the first availability notification something to compare with;
    // cloudAvailabilityMayHaveChanged() stays silent while the signature is the same.
    lastCloudSignature_ = cloudStateSignature();
}

void DatabasesManager::startup()
{
    // This call and the next are made for their side effect: both create their folder when it is
    // missing, and the returned paths are not used.
    localDatabasesURL();
    pathToOrvantaTempFolder();
    removeAbandonedStagingFolders();
    // A conversion killed half-way leaves its copies (gigabytes for a large
    // tree) in the cache.
    DatabaseConverter::removeLeftovers();
    // Taken over without posting, so a change of the cloud folder between construction and startup
    // is not announced from here.
    lastCloudSignature_ = cloudStateSignature();
    // Infos of an earlier folder set-up are dropped when nothing is there any more.
    for (auto it = infos_.begin(); it != infos_.end();) {
        // erase() returns the entry after the removed one, so the iterator is advanced by hand
        // only when the info is kept.
        if (refreshInfo(it.value().get())) ++it;
        else it = infos_.erase(it);
    }
}

// Sums up the cloud state in one comparable string. The folder is part of it, so a switch from one
// folder to another counts as a change although the cloud was on before and after; without a
// folder the answer is "off".
QString DatabasesManager::cloudStateSignature()
{
    const QString folder = Platform::CloudFolder::sharedCloudFolder().databasesFolderPath();
    return folder.isEmpty() ? QStringLiteral("off") : QStringLiteral("on:") + folder;
}

void DatabasesManager::checkIfICloudAccountChanged() { cloudAvailabilityMayHaveChanged(); }

void DatabasesManager::cloudAvailabilityMayHaveChanged()
{
    const QString signature = cloudStateSignature();
    if (signature == lastCloudSignature_) return;
    // Stored before anything is posted: an observer that calls checkIfICloudAccountChanged() in
    // turn finds equal signatures and does not start a second round.
    lastCloudSignature_ = signature;
    postAvailabilityChanged();
    postDatabasesChanged();
}

void DatabasesManager::postDatabasesChanged() { DatabasesManagerDetail::postOnMainThread(AvailableDatabasesChangedNotification); }

void DatabasesManager::postAvailabilityChanged() { DatabasesManagerDetail::postOnMainThread(DatabasesManager_iCloudAvailabilityChangedNotificationName); }

// --- folders

QString DatabasesManager::pathToOrvantaTempFolder()
{
    const QString base = Platform::AppPaths::temporaryDirectory();
    // With an empty base the joined path would be "/Orvanta Temp", a folder at the root of the
    // file system.
    if (base.isEmpty()) return QString();
    return Platform::AppPaths::ensureDirectory(base + QStringLiteral("/Orvanta Temp"));
}

// Empties the folder but keeps the folder itself. An entry that cannot be removed is logged and
// the loop goes on with the others, so callers do not learn of a partial result.
void DatabasesManager::cleanupOrvantaTempFolder()
{
    const QString folder = pathToOrvantaTempFolder();
    // This test must come before the listing: QDir takes an empty path for the current directory,
    // and the loop below would delete its contents.
    if (folder.isEmpty()) return;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        Platform::Error error;
        if (!Platform::PackageFiles::removeItem(entry.filePath(), false, &error)) Platform::log(error.localizedDescription());
    }
}

// Works out the folder afresh on each call and creates it if needed. A custom folder that cannot
// be made ready is passed over for this call only; the setting stays, so the folder is used again
// once it is back. Callers should therefore not expect two calls to give the same path.
QString DatabasesManager::localDatabasesURL()
{
    const QString defaultFolder = Platform::AppPaths::dataDirectory() + QStringLiteral("/Databases");
    const QString custom = Platform::PackageFiles::pathFromURLString(
        Platform::UserDefaults::standardUserDefaults()->stringForKey(DatabasesManager_CustomLocalDatabasePathKey));
    if (!custom.isEmpty()) {
        const QString made = Platform::AppPaths::ensureDirectory(custom);
        if (!made.isEmpty()) return QDir::cleanPath(made);
        Platform::log(QStringLiteral("The databases folder %1 is not available; using %2").arg(custom, defaultFolder));
    }
    Platform::AppPaths::ensureDirectory(defaultFolder);
    return QDir::cleanPath(defaultFolder);
}

bool DatabasesManager::iCloudAvailable() { return Platform::CloudFolder::sharedCloudFolder().isAvailable(); }

QString DatabasesManager::urlToDatabasesFolderInUbiquityContainer()
{
    return Platform::CloudFolder::sharedCloudFolder().databasesFolderPath();
}

// Unlike localDatabasesURL(), this does not create the folder. When it is absent,
// databaseEntries() simply finds nothing in it.
QString DatabasesManager::orvanta6DatabasesURL()
{
    return QDir::cleanPath(Platform::AppPaths::dataDirectory() + QStringLiteral("/Databases 6"));
}

// Only direct children of a folder count, so a package in a subfolder gets None. The local folder
// is tested first and wins if two of the folders are the same. The cloud folder is tested only
// when there is one, as its path is empty otherwise.
DatabasesManager::Location DatabasesManager::locationOfPackage(const QString& path)
{
    if (path.isEmpty()) return Location::None;
    if (Platform::PackageFiles::isDirectChildOfFolder(path, localDatabasesURL())) return Location::Local;
    const QString cloud = urlToDatabasesFolderInUbiquityContainer();
    if (!cloud.isEmpty() && Platform::PackageFiles::isDirectChildOfFolder(path, cloud)) return Location::Cloud;
    if (Platform::PackageFiles::isDirectChildOfFolder(path, orvanta6DatabasesURL())) return Location::Orvanta6;
    return Location::None;
}

// --- bringing databases in

QString DatabasesManager::bringIntoContainer(const QString& url, bool move, Platform::Error* error)
{
    const QString path = Platform::PackageFiles::pathFromURLString(url);
    const QFileInfo info(path);
    // exists() follows links, so an intact link would pass it; isSymLink() is needed to turn that
    // away too.
    if (path.isEmpty() || !info.exists() || info.isSymLink()) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileReadNoSuchFileError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_DatabaseMissing"), url), url);
        return QString();
    }
    // The suffix decides only for single files. A folder has to look like a package by its content
    // or form as PackageFiles judges it, whatever the caller believes it to be.
    const bool isPackage = info.isDir() && Platform::PackageFiles::looksLikePackage(path);
    const bool isEarlierLayout = info.isFile() && DatabasesManagerDetail::earlierLayoutExtensions.contains(info.suffix());
    if (!isPackage && !isEarlierLayout) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileReadCorruptFileError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_NotATreeDatabase"), info.fileName()), path);
        return QString();
    }
    const QString folder = localDatabasesURL();
    // Already in place: the same path is the answer for both copy and move. Copying a database of
    // this folder thus makes no duplicate, and no notification is posted.
    if (Platform::PackageFiles::isDirectChildOfFolder(path, folder)) return path;
    // A package whose files may not be read is left where it is.
    if (isPackage) {
        if (const Platform::Error refused = CoreDataPackageController::refusalForPackageAtURL(path); !refused.isNull()) {
            Platform::log(QStringLiteral("Did not bring %1 into the databases folder: %2").arg(path, refused.localizedDescription()));
            if (error) *error = refused;
            return QString();
        }
    }
    if (move && isPackage && DatabasesManagerDetail::isTreeInUse(path)) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileLockingError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_OpenCannotMove"), Platform::PackageFiles::displayName(path)), path);
        return QString();
    }
    QString name = Platform::PackageFiles::displayName(path);
    if (!Platform::PackageFiles::isValidItemName(name)) name = QStringLiteral("Tree");
    // The source's own suffix is kept, so a single file of an earlier layout is still recognized
    // by isDatabaseEntry() after it was brought in.
    const QString target = Platform::PackageFiles::uniquePath(folder, name, info.suffix());
    // Asked before the move, while path still names something on disk.
    const bool fromCloud = locationOfPackage(path) == Location::Cloud;
    Platform::Error failure;
    const bool ok = move ? Platform::PackageFiles::moveItem(path, target, &failure) : Platform::PackageFiles::copyItem(path, target, &failure);
    if (!ok) {
        Platform::log(QStringLiteral("Could not bring %1 into the databases folder: %2").arg(path, failure.localizedDescription()));
        if (error) *error = failure;
        return QString();
    }
    // Only a move takes the source away. After a copy the original is still there, so its cloud
    // state and its cached info remain in force.
    if (move && fromCloud) Platform::CloudFolder::sharedCloudFolder().forgetItem(path);
    if (move) infos_.remove(path);
    postDatabasesChanged();
    return target;
}

QString DatabasesManager::copyDatabaseAtURLtoContainer(const QString& url, Platform::Error* error)
{
    return bringIntoContainer(url, false, error);
}

QString DatabasesManager::moveDatabaseAtURLtoContainer(const QString& url, Platform::Error* error)
{
    return bringIntoContainer(url, true, error);
}

// --- infos

bool DatabasesManager::refreshInfo(DatabasesManagerDatabaseInfo* info)
{
    // Answers false, leaving info untouched, when there is nothing at its path any more; callers
    // then drop the info. values starts fresh on each call, so a field not set below gets the
    // default of Values and not what an earlier refresh found.
    const QString path = info->databaseURL();
    DatabasesManagerDatabaseInfo::Values values;
    const Location location = locationOfPackage(path);
    if (location == Location::Cloud) {
        Platform::CloudItem item;
        // The cloud folder is asked instead of the disk, because it also knows items that are not
        // present locally. A file test would lose exactly those.
        if (!Platform::CloudFolder::sharedCloudFolder().itemAtPath(path, &item)) return false;
        values.modificationDate = item.modificationDate;
        values.isICloudDatabase = true;
        values.isInValidContainer = true;
        values.isDownloaded = item.isDownloaded();
        // item.percent is one number for whichever transfer is running, so the status decides
        // where it goes. Uploading at 30 gives percentageUploaded 30; downloading at 30 gives
        // percentageDownloaded 30. With no transfer the values are 100 when done and 0 when not.
        values.percentageDownloaded =
            values.isDownloaded ? 100.0 : (item.status == Platform::CloudItemStatus::Downloading ? item.percent : 0.0);
        values.isUploading = item.isUploading();
        values.isUploaded = item.isUploaded();
        values.percentageUploaded = values.isUploading ? item.percent : (values.isUploaded ? 100.0 : 0.0);
    } else {
        const QFileInfo file(path);
        if (!file.exists() || file.isSymLink()) return false;
        values.modificationDate = Platform::PackageFiles::modificationDate(path);
        values.isInValidContainer = location == Location::Local;
        values.isInOrvanta6Container = location == Location::Orvanta6;
    }
    info->update(values);
    return true;
}

DatabasesManagerDatabaseInfoRef DatabasesManager::infoForPath(const QString& path, bool keep)
{
    // A known path gets the same object back, freshly filled, so whoever observes it keeps
    // receiving changes. If the refresh finds nothing, the entry is dropped and the answer is
    // null.
    const auto it = infos_.constFind(path);
    if (it != infos_.constEnd()) {
        DatabasesManagerDatabaseInfoRef info = it.value();
        if (refreshInfo(info.get())) return info;
        infos_.remove(path);
        return nullptr;
    }
    DatabasesManagerDatabaseInfoRef info = Platform::make<DatabasesManagerDatabaseInfo>(path);
    // Refreshed before it is stored, so a path with nothing behind it never enters infos_.
    if (!refreshInfo(info.get())) return nullptr;
    if (keep) infos_.insert(path, info);
    return info;
}

DatabasesManagerDatabaseInfoRef DatabasesManager::databaseInfoForDatabaseURL(const QString& url)
{
    const QString path = Platform::PackageFiles::pathFromURLString(url);
    if (path.isEmpty()) return nullptr;
    // Only databases in one of the known folders are kept. For a path elsewhere each call makes a
    // new info object, and infos_ does not collect places the manager does not look after.
    return infoForPath(path, locationOfPackage(path) != Location::None);
}

void DatabasesManager::removeAbandonedStagingFolders()
{
    StagedPackage::removeAbandonedStagingFolders(localDatabasesURL());
    StagedPackage::removeAbandonedStagingFolders(urlToDatabasesFolderInUbiquityContainer());
}

QList<DatabasesManagerDatabaseInfoRef> DatabasesManager::allDatabaseInfosIncludingPartialiCloudDatabases()
{
    removeAbandonedStagingFolders();
    QStringList paths;
    // Filled from the local folder before the previous version's folder is read, since the loop
    // over the latter depends on it. Display names are compared, not file names.
    QSet<QString> localNames;
    for (const QFileInfo& entry : DatabasesManagerDetail::databaseEntries(localDatabasesURL())) {
        paths.append(QDir::cleanPath(entry.absoluteFilePath()));
        localNames.insert(Platform::PackageFiles::displayName(entry.fileName()));
    }
    // A database of the previous version already brought over is not offered again.
    for (const QFileInfo& entry : DatabasesManagerDetail::databaseEntries(orvanta6DatabasesURL()))
        if (!localNames.contains(Platform::PackageFiles::displayName(entry.fileName()))) paths.append(QDir::cleanPath(entry.absoluteFilePath()));
    // Takes the items that are present; notDownloadedButAvailableDatabaseInfos() takes the others,
    // so a cloud item is in one of the two lists and not in both.
    for (const Platform::CloudItem& item : Platform::CloudFolder::sharedCloudFolder().items())
        if (item.isPresent) paths.append(item.path);

    QList<DatabasesManagerDatabaseInfoRef> result;
    // The info is null when a database vanished between the listing above and this refresh; it is
    // then left out.
    for (const QString& path : std::as_const(paths))
        if (DatabasesManagerDatabaseInfoRef info = infoForPath(path, true)) result.append(info);
    return result;
}

// Infos can be made here without a local file, because refreshInfo() reads cloud paths from the
// cloud folder's records. They are kept in infos_, so the same object goes on reporting once the
// download starts, as long as the path stays the same.
QList<DatabasesManagerDatabaseInfoRef> DatabasesManager::notDownloadedButAvailableDatabaseInfos()
{
    QList<DatabasesManagerDatabaseInfoRef> result;
    for (const Platform::CloudItem& item : Platform::CloudFolder::sharedCloudFolder().items())
        if (!item.isPresent)
            if (DatabasesManagerDatabaseInfoRef info = infoForPath(item.path, true)) result.append(info);
    return result;
}

QStringList DatabasesManager::localDatabaseNames()
{
    StagedPackage::removeAbandonedStagingFolders(localDatabasesURL());
    QStringList names;
    for (const QFileInfo& entry : DatabasesManagerDetail::databaseEntries(localDatabasesURL())) {
        const QString name = Platform::PackageFiles::displayName(entry.fileName());
        // A package and a single file of an earlier layout can share a display name, which should
        // appear once.
        if (!names.contains(name)) names.append(name);
    }
    // QString's operator< compares character codes, so capitals come before small letters:
    // "Zander" stands before "adam".
    std::sort(names.begin(), names.end());
    return names;
}

// Builds the path for a name and does not look whether anything is there; an invalid name gives an
// empty string. urlForiCloudDatabaseName() is stricter and answers only for an item the cloud
// folder knows.
QString DatabasesManager::urlForLocalDatabaseName(const QString& name)
{
    if (!Platform::PackageFiles::isValidItemName(name)) return QString();
    return localDatabasesURL() + QLatin1Char('/') + name + QLatin1Char('.') + Platform::PackageFiles::packageExtension;
}

QString DatabasesManager::urlForiCloudDatabaseName(const QString& name)
{
    const QString folder = urlToDatabasesFolderInUbiquityContainer();
    if (folder.isEmpty() || !Platform::PackageFiles::isValidItemName(name)) return QString();
    const QString path = folder + QLatin1Char('/') + name + QLatin1Char('.') + Platform::PackageFiles::packageExtension;
    return Platform::CloudFolder::sharedCloudFolder().itemAtPath(path, nullptr) ? path : QString();
}

// --- the cloud folder

bool DatabasesManager::isDatabaseAtURLInICloud(const QString& url)
{
    return locationOfPackage(Platform::PackageFiles::pathFromURLString(url)) == Location::Cloud;
}

Platform::Error DatabasesManager::moveDatabaseAtURLToiCloud(const QString& url)
{
    const QString path = Platform::PackageFiles::pathFromURLString(url);
    Platform::CloudFolder& cloud = Platform::CloudFolder::sharedCloudFolder();
    if (!cloud.isAvailable()) return DatabasesManagerDetail::managerError(Platform::FeatureUnsupportedError, DatabasesManagerTexts::text("_DatabasesManager_Error_CloudUnavailable"));
    // Only package folders may go to the cloud folder; a single file of an earlier layout fails
    // the isDir() test and is refused with the same error.
    if (locationOfPackage(path) != Location::Local || !QFileInfo(path).isDir())
        return DatabasesManagerDetail::managerError(Platform::FileReadInvalidFileNameError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_NotInDatabasesFolder"), url), url);
    if (DatabasesManagerDetail::isTreeInUse(path))
        return DatabasesManagerDetail::managerError(Platform::FileLockingError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_OpenCannotMove"), Platform::PackageFiles::displayName(path)), path);
    // A name neither present nor announced by a placeholder in the cloud folder.
    const QString folder = cloud.databasesFolderPath(), base = Platform::PackageFiles::displayName(path);
    QString target = folder + QLatin1Char('/') + base + QLatin1Char('.') + Platform::PackageFiles::packageExtension;
    // Tries "Smith", then "Smith 2", "Smith 3" and so on. isSymLink() is asked separately because
    // exists() is false for a link whose target is gone, although the name is taken. The
    // itemAtPath() test catches names known to the cloud folder without a file on disk.
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink() || cloud.itemAtPath(target, nullptr); ++n)
        target = folder + QStringLiteral("/%1 %2.").arg(base).arg(n) + Platform::PackageFiles::packageExtension;
    Platform::Error error;
    if (!Platform::PackageFiles::moveItem(path, target, &error)) return error;
    infos_.remove(path);
    postDatabasesChanged();
    return Platform::Error();
}

Platform::Error DatabasesManager::moveDatabaseAtURLFromiCloud(const QString& url)
{
    const QString path = Platform::PackageFiles::pathFromURLString(url);
    Platform::CloudItem item;
    // Also fills item, which the download test below reads.
    if (locationOfPackage(path) != Location::Cloud || !Platform::CloudFolder::sharedCloudFolder().itemAtPath(path, &item))
        return DatabasesManagerDetail::managerError(Platform::FileReadInvalidFileNameError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_NotInCloudFolder"), url), url);
    // A package that is not completely here is refused, as the move would separate it from what is
    // still to come. rescueDatabaseAtURLFromiCloud() accepts such a package if something is
    // present.
    if (!item.isDownloaded())
        return DatabasesManagerDetail::managerError(Platform::FileReadNoSuchFileError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_NotDownloaded"), Platform::PackageFiles::displayName(path)), path);
    if (DatabasesManagerDetail::isTreeInUse(path))
        return DatabasesManagerDetail::managerError(Platform::FileLockingError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_OpenCannotMove"), Platform::PackageFiles::displayName(path)), path);
    const QString target = Platform::PackageFiles::uniquePath(localDatabasesURL(), Platform::PackageFiles::displayName(path), Platform::PackageFiles::packageExtension);
    Platform::Error error;
    if (!Platform::PackageFiles::moveItem(path, target, &error)) return error;
    // Done only after the move has succeeded; on failure the package is still in the cloud folder
    // and its record is still needed.
    Platform::CloudFolder::sharedCloudFolder().forgetItem(path);
    infos_.remove(path);
    postDatabasesChanged();
    return Platform::Error();
}

bool DatabasesManager::rescueDatabaseAtURLFromiCloud(const QString& url, Platform::Error* error)
{
    const QString path = Platform::PackageFiles::pathFromURLString(url);
    Platform::CloudFolder& cloud = Platform::CloudFolder::sharedCloudFolder();
    Platform::CloudItem item;
    if (locationOfPackage(path) != Location::Cloud || !cloud.itemAtPath(path, &item)) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileReadInvalidFileNameError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_NotInCloudFolder"), url), url);
        return false;
    }
    // With nothing on disk there is nothing to move, so a download is requested and the call fails
    // all the same. The caller can try again later. An error of the request itself is dropped;
    // what is reported is that nothing has arrived.
    if (!item.isPresent) {
        Platform::Error ignored;
        cloud.requestDownload(path, &ignored);
        if (error)
            *error = DatabasesManagerDetail::managerError(Platform::FileReadNoSuchFileError,
                                  Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_NothingArrived"), Platform::PackageFiles::displayName(path)), path);
        return false;
    }
    const QString target = Platform::PackageFiles::uniquePath(localDatabasesURL(), Platform::PackageFiles::displayName(path), Platform::PackageFiles::packageExtension);
    if (!Platform::PackageFiles::moveItem(path, target, error)) return false;
    cloud.forgetItem(path);
    infos_.remove(path);
    postDatabasesChanged();
    return true;
}

// --- rename and delete

bool DatabasesManager::renameDatabaseAtURL(const QString& url, const QString& newName, Platform::Error* error)
{
    const QString path = Platform::PackageFiles::pathFromURLString(url);
    const Location location = locationOfPackage(path);
    // Databases of the previous version's folder and of places outside the known folders are not
    // renamed.
    if (location != Location::Local && location != Location::Cloud) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileWriteNoPermissionError, DatabasesManagerTexts::text("_DatabasesManager_Error_OnlyDatabasesFolderRename"), url);
        return false;
    }
    QString reason;
    if (!Platform::PackageFiles::isValidItemName(newName, &reason)) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileWriteInvalidFileNameError, reason, url);
        return false;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileReadNoSuchFileError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_TreeNotHere"), Platform::PackageFiles::displayName(path)), path);
        return false;
    }
    // newName comes without an extension: the folder and the last suffix are taken from the old
    // path, so "Smith.qvz" renamed to "Jones" becomes "Jones.qvz" and keeps its kind.
    const QString target = info.absolutePath() + QLatin1Char('/') + newName + (info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix());
    // An unchanged name is a success without a rename or a notification. It has to be caught
    // before the next test, which would find the database itself and report the name as taken.
    if (target == path) return true;
    // A cloud item may hold the name without being on disk, which the file tests cannot see.
    const bool announcedInCloud = location == Location::Cloud && Platform::CloudFolder::sharedCloudFolder().itemAtPath(target, nullptr);
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink() || announcedInCloud) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileWriteFileExistsError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_NameTaken"), newName), target);
        return false;
    }
    if (info.isDir() && DatabasesManagerDetail::isTreeInUse(path)) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileLockingError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_OpenCannotRename"), Platform::PackageFiles::displayName(path)), path);
        return false;
    }
    if (!QDir().rename(path, target)) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileWriteUnknownError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_NotRenamed"), Platform::PackageFiles::displayName(path)), path);
        return false;
    }
    // The cloud state is carried over to the new path, not forgotten as in a move out of the cloud
    // folder, because the database stays there.
    if (location == Location::Cloud) Platform::CloudFolder::sharedCloudFolder().renameItemState(path, target);
    infos_.remove(path);
    postDatabasesChanged();
    return true;
}

bool DatabasesManager::deleteDatabaseAtURL(const QString& url, Platform::Error* error)
{
    const QString path = Platform::PackageFiles::pathFromURLString(url);
    const Location location = locationOfPackage(path);
    const QFileInfo info(path);
    // Something that exists must be a database by its kind, so a stray file or folder in the
    // databases folder cannot be deleted through this method. An item that is not on disk cannot
    // be judged that way and goes on to the cloud test below.
    if ((location != Location::Local && location != Location::Cloud) || (info.exists() && !DatabasesManagerDetail::isDatabaseEntry(info))) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileWriteNoPermissionError, DatabasesManagerTexts::text("_DatabasesManager_Error_OnlyDatabasesFolderDelete"), url);
        return false;
    }
    Platform::CloudItem item;
    const bool inCloud = location == Location::Cloud && Platform::CloudFolder::sharedCloudFolder().itemAtPath(path, &item);
    if (!info.exists() && !inCloud) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileReadNoSuchFileError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_TreeNotHere"), Platform::PackageFiles::displayName(path)), path);
        return false;
    }
    if (info.isDir() && DatabasesManagerDetail::isTreeInUse(path)) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileLockingError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_OpenCannotDelete"), Platform::PackageFiles::displayName(path)), path);
        return false;
    }
    // movesToTrash_ is handed to removeItem() to choose how the item goes. On failure the error is
    // passed on, and cloud state, cached info and observers are left alone.
    if (!Platform::PackageFiles::removeItem(path, movesToTrash_, error)) return false;
    if (location == Location::Cloud) Platform::CloudFolder::sharedCloudFolder().forgetItem(path);
    infos_.remove(path);
    postDatabasesChanged();
    return true;
}

// --- the local folder

void DatabasesManager::resetCustomLocalDatabaseURLToContainer()
{
    auto* defaults = Platform::UserDefaults::standardUserDefaults();
    // Without a stored setting the default folder is in use already, so nothing is changed or
    // announced. Databases in the custom folder are not moved back; only the setting goes.
    if (!defaults->hasPersistentValueForKey(DatabasesManager_CustomLocalDatabasePathKey)) return;
    defaults->removeObjectForKey(DatabasesManager_CustomLocalDatabasePathKey);
    // Creates the default folder if needed, before observers are told to look into it.
    localDatabasesURL();
    postDatabasesChanged();
}

bool DatabasesManager::setCustomLocalDatabaseURL(const QString& url, bool migrateDatabasesAtCurrentURL, Platform::Error* error)
{
    const QString path = Platform::PackageFiles::pathFromURLString(url);
    if (path.isEmpty()) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileReadInvalidFileNameError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_NotAFolderPath"), url), url);
        return false;
    }
    const QString canonical = Platform::PackageFiles::canonicalPath(path);
    // A folder anywhere inside a package is refused, not just the package itself. The test comes
    // before ensureDirectory(), so a refused path leaves no new folder in a package. An empty
    // canonical path has no components and is caught by the next check.
    for (const QString& component : canonical.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (QFileInfo(component).suffix() == Platform::PackageFiles::packageExtension) {
            if (error) *error = DatabasesManagerDetail::managerError(Platform::FileWriteInvalidFileNameError, DatabasesManagerTexts::text("_DatabasesManager_Error_FolderInsidePackage"), path);
            return false;
        }
    }
    if (canonical.isEmpty() || Platform::AppPaths::ensureDirectory(path).isEmpty() || !QFileInfo(path).isDir()) {
        if (error) *error = DatabasesManagerDetail::managerError(Platform::FileWriteUnknownError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_FolderNotMade"), path), path);
        return false;
    }
    // Must be read before the setting is written below, because localDatabasesURL() would then
    // answer with the new folder.
    const QString current = localDatabasesURL();
    Platform::Error failure;
    // Canonical paths are compared, so another spelling of the current folder does not start a
    // move of the databases onto themselves.
    if (migrateDatabasesAtCurrentURL && Platform::PackageFiles::canonicalPath(current) != Platform::PackageFiles::canonicalPath(path)) {
        for (const QFileInfo& entry : DatabasesManagerDetail::databaseEntries(current)) {
            const QString source = QDir::cleanPath(entry.absoluteFilePath());
            Platform::Error moveError;
            if (entry.isDir() && DatabasesManagerDetail::isTreeInUse(source)) {
                moveError = DatabasesManagerDetail::managerError(Platform::FileLockingError, Platform::format(DatabasesManagerTexts::text("_DatabasesManager_Error_OpenNotMoved"), entry.completeBaseName()), source);
            } else {
                const QString target = Platform::PackageFiles::uniquePath(path, Platform::PackageFiles::displayName(source), entry.suffix());
                if (Platform::PackageFiles::moveItem(source, target, &moveError)) {
                    infos_.remove(source);
                    continue;
                }
            }
            Platform::log(QStringLiteral("Could not move %1 to the new databases folder: %2").arg(source, moveError.localizedDescription()));
            // The first failure is the one reported; later ones are only logged. With three
            // databases of which the second is open, the first and third are moved, the second
            // stays, and the caller gets the locking error.
            if (failure.isNull()) failure = moveError;
        }
    }
    // The new folder is set even when some databases stayed behind, so false after this point does
    // not mean that the old folder is still in use. The earlier returns leave the setting as it
    // was.
    Platform::UserDefaults::standardUserDefaults()->setObject(path, DatabasesManager_CustomLocalDatabasePathKey);
    postDatabasesChanged();
    if (!failure.isNull()) {
        if (error) *error = failure;
        return false;
    }
    return true;
}
