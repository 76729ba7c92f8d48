/*
 * Opens, creates, saves, copies, moves and deletes tree packages, which are folders holding a
 * SQLite store, a media folder, a lock file and an Info.json summary. A registry keyed by cleaned
 * path hands out one shared controller per package and counts its uses. Opening probes the files
 * read-only, takes the lock and then opens the store; saving writes the store first, then
 * Info.json, then the cloud copy if there is one. For a tree in the cloud folder, path_ points to
 * a working copy while cloudPath_ keeps the real place. The static functions also answer for
 * packages that are not open.
 */
#include "OrvantaCore/Services/CoreDataPackageController.h"

#include "Platform/Services/Cloud/CloudFolder.h"
#include "Platform/Services/Cloud/PackageFiles.h"

#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/CoreDataModelHelper.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/SqliteStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFontMetricsF>
#include <QLocale>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QUuid>
#include <sqlite3.h>

// User-visible texts of this file live in the "CoreServices" table.
namespace CoreDataPackageControllerTexts {
QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreServices"), QStringLiteral("OrvantaCore"));
}
} // namespace CoreDataPackageControllerTexts

using Platform::Error;

namespace CoreDataPackageControllerDetail {

// The store keeps its model version under this metadata key (see SqliteStore).
const QString StoreModelVersionKey = QStringLiteral("_modelVersion");
// The "format" value that marks an Info.json as ours; readInfoFile treats a file with another
// value as no info at all.
const QString InfoFormat = QStringLiteral("orvanta-tree");
constexpr int PackageVersion = 1;

Error packageError(qint64 code, const QString& description, const QString& suggestion = QString())
{
    return Error(OrvantaErrorDomain, code, description, suggestion);
}

// Brings different spellings of a path to one key: with "/data" as the working folder,
// "trees/../Family/" becomes "/data/Family". Symbolic links are not resolved. An empty path stays
// empty, which callers test for.
QString registryKey(const QString& path)
{
    if (path.isEmpty()) return QString();
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// Info.json is a small summary; a larger one is not ours.
constexpr qint64 MaxInfoFileBytes = 1024 * 1024;
// The lock file holds a process number, a host and an application name.
constexpr qint64 MaxLockFileBytes = 64 * 1024;

// QFileInfo::exists follows links, so a link whose target is missing would count as absent without
// the second test.
bool existsOrIsLink(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Why a file of the package may not be read: every one must be a plain file
// of the package itself (a link is not followed), within its bound. Missing
// files are not refused here.
QString packageFileRefusal(const QString& packagePath)
{
    const QDir package(packagePath);
    const QString store = CoreDataPackageController::storePathForPackage(packagePath);
    // The info and lock files have a byte limit because they are read as small texts. The three
    // database files grow with the tree and carry -1 instead.
    const struct {
        QString path;
        qint64 maxBytes;
    } files[] = {
        {package.filePath(CoreDataPackageController::InfoFileName), MaxInfoFileBytes},
        {store, -1},
        {store + QStringLiteral("-wal"), -1},
        {store + QStringLiteral("-shm"), -1},
        {package.filePath(CoreDataPackageController::LockFileName), MaxLockFileBytes},
    };
    for (const auto& file : files) {
        if (!existsOrIsLink(file.path)) continue;
        const QString why = Platform::SafeFile::refusal(file.path, {file.maxBytes, packagePath, false});
        if (!why.isEmpty()) return why;
    }
    return QString();
}

Error unsafeFileError(const QString& packagePath, const QString& why)
{
    return packageError(CoreDataPackageControllerUnsafeFileError,
                        Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_UnsafeFile"),
                                         CoreDataPackageController::displayNameForPackageAtURL(packagePath), why));
}

// What a read-only look at a store tells.
struct StoreProbe {
    // Null when the store can be opened as it is. The fields below are filled in even when this
    // reports a newer version or a needed conversion, which lets metadataForPackageAtURL still
    // describe such trees.
    Error error;
    QVariantMap metadata;   // decoded values, internal keys included
    int modelVersion = 0;
    int databaseVersion = 0;
};

// Reads a store without taking the package's lock or writing to it. The checks run from cheap to
// deep: the kind of files, the application id, the metadata, the entity table and last the
// versions. The first one that fails decides the error.
StoreProbe probeStore(const QString& packagePath)
{
    StoreProbe probe;
    const QString storePath = CoreDataPackageController::storePathForPackage(packagePath);
    const QString name = CoreDataPackageController::displayNameForPackageAtURL(packagePath);
    // SQLite would wait for good on a pipe and read a device without end:
    // the store, its log and the lock are checked before any is opened.
    if (const QString why = packageFileRefusal(packagePath); !why.isEmpty()) {
        probe.error = unsafeFileError(packagePath, why);
        return probe;
    }
    if (!QFileInfo(storePath).isFile()) {
        probe.error = packageError(CoreDataPackageControllerNotAPackageError,
                                   Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_DatabaseFileMissing"), name));
        return probe;
    }
    const Error notATree = packageError(CoreDataPackageControllerNotAPackageError,
                                        Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NotATreeDatabase"), name));
    const Error damaged = packageError(CoreDataPackageControllerDamagedError,
                                       Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_Damaged"), name),
                                       CoreDataPackageControllerTexts::text("_CoreDataPackageController_Recovery_RestoreFromBackup"));
    sqlite3* db = Platform::SqliteStore::openConnectionForReading(storePath);
    if (!db) {
        probe.error = damaged;
        return probe;
    }
    sqlite3_stmt* statement = nullptr;
    // This is the first real read of the file, so a file that is not a SQLite database shows
    // itself here and not when the connection is opened.
    int rc = sqlite3_prepare_v2(db, "PRAGMA application_id", -1, &statement, nullptr);
    int applicationID = 0;
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) applicationID = sqlite3_column_int(statement, 0);
    }
    // Finalizing a null statement does nothing, so this also fits the case where the prepare
    // failed.
    sqlite3_finalize(statement);
    if (rc != SQLITE_ROW) {
        // The low byte is SQLite's primary result code; extended codes add detail in the higher
        // bits. For example SQLITE_IOERR_READ, 266, masks to 10, SQLITE_IOERR. A foreign file is
        // reported as not a tree, any other failure as damage.
        probe.error = (sqlite3_errcode(db) & 0xff) == SQLITE_NOTADB ? notATree : damaged;
        sqlite3_close_v2(db);
        return probe;
    }
    // A sound SQLite database of another application ends here, before its tables are queried.
    if (applicationID != Platform::SqliteStore::ApplicationID) {
        probe.error = notATree;
        sqlite3_close_v2(db);
        return probe;
    }
    rc = sqlite3_prepare_v2(db, "SELECT key, value FROM orvanta_metadata", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        // The loop leaves rc at SQLITE_DONE when every row was read, and at an error code when
        // reading broke off. The checks below depend on that value.
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            const QString key = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
            // The byte array copies the value, because SQLite's column pointers are valid only
            // until the next step or the finalize.
            const QByteArray value(static_cast<const char*>(sqlite3_column_blob(statement, 1)), sqlite3_column_bytes(statement, 1));
            probe.metadata.insert(key, Platform::PropertyList::decodeDocument(value));
        }
    }
    sqlite3_finalize(statement);
    // The entity table must be readable too; a store whose pages are garbage fails here.
    if (rc == SQLITE_DONE) {
        rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM orvanta_entities", -1, &statement, nullptr);
        // The count query must yield a row. That success is turned into SQLITE_DONE so that the
        // single test below covers both queries.
        if (rc == SQLITE_OK) rc = sqlite3_step(statement) == SQLITE_ROW ? SQLITE_DONE : SQLITE_ERROR;
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    if (rc != SQLITE_DONE) {
        probe.error = damaged;
        return probe;
    }
    // A missing key converts to 0, which is reported as damage below, since a store of ours has a
    // model version of at least 1.
    probe.modelVersion = int(probe.metadata.value(StoreModelVersionKey).toLongLong());
    const QVariant databaseVersion = probe.metadata.value(CoreDataModelHelper::DatabaseVersionKey);
    // With the current database version at 1, a store without the key counts as 1 and passes, a
    // stored 0 needs conversion and a stored 2 is too new.
    probe.databaseVersion = databaseVersion.isValid() ? int(databaseVersion.toLongLong()) : CoreDataModelHelper::currentDatabaseVersion();
    // Newer is tested before older, so a store with a newer model but an older database version is
    // refused and not offered for conversion. An older model version alone is no error:
    // openExisting upgrades such a store.
    if (probe.modelVersion <= 0) {
        probe.error = damaged;
    } else if (probe.databaseVersion > CoreDataModelHelper::currentDatabaseVersion()
               || probe.modelVersion > CoreDataModelHelper::currentModelVersion()) {
        probe.error = packageError(CoreDataPackageControllerNewerDatabaseVersionError,
                                   Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NewerVersion"), name),
                                   CoreDataPackageControllerTexts::text("_CoreDataPackageController_Recovery_OpenWithNewestVersion"));
    } else if (probe.databaseVersion < CoreDataModelHelper::currentDatabaseVersion()) {
        probe.error = packageError(CoreDataPackageControllerNeedsMigrationError,
                                   Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NeedsConversion"), name));
    }
    return probe;
}

// A store error as the framework reports it.
Error errorFromStore(const Error& storeError, const QString& name)
{
    switch (storeError.code()) {
    case Platform::StoreNewerModelError:
        return packageError(CoreDataPackageControllerNewerDatabaseVersionError,
                            Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NewerVersion"), name),
                            CoreDataPackageControllerTexts::text("_CoreDataPackageController_Recovery_OpenWithNewestVersion"));
    case Platform::StoreNotAStoreError:
    case Platform::StoreMissingError:
        return packageError(CoreDataPackageControllerNotAPackageError,
                            Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NotATreeDatabase"), name));
    case Platform::StoreDamagedError:
        return packageError(CoreDataPackageControllerDamagedError,
                            Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_Damaged"), name),
                            CoreDataPackageControllerTexts::text("_CoreDataPackageController_Recovery_RestoreFromBackup"));
    default:
        // An unlisted store error keeps its own description in the suggestion's place, so the
        // detail still reaches the user.
        return packageError(CoreDataPackageControllerFileError,
                            Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_ReadWrite"), name),
                            storeError.localizedDescription());
    }
}

// Info.json's values when it is a valid info file, else empty (logged when
// the file may not be read at all).
QVariantMap readInfoFile(const QString& packagePath)
{
    const QString path = QDir(packagePath).filePath(CoreDataPackageController::InfoFileName);
    if (!existsOrIsLink(path)) return {};
    bool ok = false;
    QString why;
    // The size limit and the link check are applied by the read itself, so this function can be
    // called without packageFileRefusal before it.
    const QByteArray bytes = Platform::SafeFile::read(path, {MaxInfoFileBytes, packagePath, false}, &ok, &why);
    if (!ok) {
        Platform::logf(QStringLiteral("Ignored the info file of %@: %@"), packagePath, why);
        return {};
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    // Damaged JSON, a wrong format and a missing identifier all give the same empty map. Callers
    // take empty as no usable info and either fall back to the store or refuse the package.
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return {};
    const QVariantMap info = document.object().toVariantMap();
    if (info.value(QStringLiteral("format")).toString() != InfoFormat) return {};
    if (info.value(coreDataPackageController_MetadataDatabaseIDKey).toString().isEmpty()) return {};
    return info;
}

// The public metadata of a store (internal keys start with "_").
QVariantMap publicMetadata(const QVariantMap& metadata)
{
    // For example "_modelVersion" is left out while "databaseVersion" is kept.
    QVariantMap result;
    for (auto it = metadata.constBegin(); it != metadata.constEnd(); ++it)
        if (!it.key().startsWith(QLatin1Char('_'))) result.insert(it.key(), it.value());
    return result;
}

// Copies the whole database of source into a new file at targetPath.
bool backupDatabase(sqlite3* source, const QString& targetPath, QString* why)
{
    sqlite3* target = nullptr;
    // SQLite usually hands back a connection even when opening fails. It is needed for the error
    // message and must still be closed. The connection stays within this function, so it does
    // without SQLite's own mutex.
    if (sqlite3_open_v2(QFile::encodeName(targetPath).constData(), &target,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        *why = QString::fromUtf8(sqlite3_errmsg(target));
        sqlite3_close_v2(target);
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    int rc = SQLITE_ERROR;
    if (backup) {
        // -1 copies all remaining pages in one step. Any result but SQLITE_DONE, a busy source
        // included, counts as failure, and there is no retry.
        rc = sqlite3_backup_step(backup, -1);
        // The backup must be finished before its target connection is closed. Finishing also
        // leaves any error of the copy on the target, where the message is read next.
        sqlite3_backup_finish(backup);
    }
    if (rc != SQLITE_DONE) *why = QString::fromUtf8(sqlite3_errmsg(target));
    // The copy is a tree of its own: let its log go with the connection.
    if (rc == SQLITE_DONE) sqlite3_exec(target, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
    sqlite3_close_v2(target);
    return rc == SQLITE_DONE;
}

// Open and registered controllers, main thread only.
struct RegistryEntry {
    std::shared_ptr<CoreDataPackageController> controller;
    // Raised by each getOrCreatePackageControllerForURL and each successful
    // getPackageControllerForURL, lowered by removePackageController. The entry goes when it
    // reaches 0.
    int uses = 0;
};

QHash<QString, RegistryEntry>& registry()
{
    static QHash<QString, RegistryEntry> entries;
    return entries;
}

// Searches by identity and not by path, because the path_ of an open cloud tree names its working
// copy while the registry still holds the original path.
QString registryKeyOf(const CoreDataPackageController* controller)
{
    const auto& entries = registry();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
        if (it.value().controller.get() == controller) return it.key();
    return QString();
}

// save() compares this text with the stored one, so a tree first saved by another application
// version is written again even without other changes.
QString applicationVersionText()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("1.0") : version;
}

} // namespace CoreDataPackageControllerDetail

namespace Detail = CoreDataPackageControllerDetail;

// ---------------------------------------------------------------- registry

std::shared_ptr<CoreDataPackageController> CoreDataPackageController::getOrCreatePackageControllerForURL(const QString& path)
{
    // Every call adds a use that the caller must give back with removePackageController. The
    // controller may be new and is not opened here.
    QString packagePath = path;
    if (packagePath.isEmpty()) {
        // A new untitled tree: its own folder in the temporary folder, so that
        // the package keeps the plain name the user sees.
        const QString temporary = Platform::AppPaths::temporaryDirectory();
        if (temporary.isEmpty()) return nullptr;
        const QString folder = QDir(temporary).filePath(QStringLiteral("Untitled Trees/")
                                                        + QUuid::createUuid().toString(QUuid::WithoutBraces));
        if (Platform::AppPaths::ensureDirectory(folder).isEmpty()) return nullptr;
        packagePath = QDir(folder).filePath(QStringLiteral("Untitled.") + PackageExtension);
    }
    // The key is made from the cleaned path, so two spellings of one place share a controller and
    // do not compete for its lock.
    const QString key = Detail::registryKey(packagePath);
    auto& entries = Detail::registry();
    auto it = entries.find(key);
    // A new entry starts at 0 and is raised to 1 just below, the same step that takes an existing
    // entry from 1 to 2.
    if (it == entries.end()) it = entries.insert(key, {std::make_shared<CoreDataPackageController>(packagePath), 0});
    ++it->uses;
    return it->controller;
}

// Finds a controller that is already open and creates none. A result that is not null counts as a
// use and must be given back; a null result adds none.
std::shared_ptr<CoreDataPackageController> CoreDataPackageController::getPackageControllerForURL(const QString& path)
{
    auto& entries = Detail::registry();
    auto it = entries.find(Detail::registryKey(path));
    if (it == entries.end() || !it->controller->isOpen()) return nullptr;
    ++it->uses;
    return it->controller;
}

// Only looks, so no use is added and nothing has to be given back.
bool CoreDataPackageController::isPackageOpen(const QString& path)
{
    const auto& entries = Detail::registry();
    auto it = entries.find(Detail::registryKey(path));
    return it != entries.end() && it->controller->isOpen();
}

void CoreDataPackageController::removePackageController(const std::shared_ptr<CoreDataPackageController>& controller)
{
    removePackageController(controller.get());
}

// Gives back one use. With two uses the first call lowers the count to 1 and the second drops the
// entry. If no one else holds the controller, it is then destroyed, which closes it. A controller
// that is not registered is ignored.
void CoreDataPackageController::removePackageController(CoreDataPackageController* controller)
{
    if (!controller) return;
    auto& entries = Detail::registry();
    const QString key = Detail::registryKeyOf(controller);
    auto it = entries.find(key);
    if (it == entries.end()) return;
    if (--it->uses > 0) return;
    // Keep the controller alive until the entry is gone: erasing may drop the last reference.
    const std::shared_ptr<CoreDataPackageController> keep = it->controller;
    entries.erase(it);
}

// Controllers that are registered but not open do not count.
bool CoreDataPackageController::isAnyPackageControllerInUse()
{
    const auto& entries = Detail::registry();
    for (const auto& entry : entries)
        if (entry.controller->isOpen()) return true;
    return false;
}

// ---------------------------------------------------------------- life

CoreDataPackageController::CoreDataPackageController(const QString& path) : path_(Detail::registryKey(path)) {}

// Closes without calling save(), so whoever wants the latest changes kept must save before giving
// up the last reference.
CoreDataPackageController::~CoreDataPackageController()
{
    close();
}

QString CoreDataPackageController::storePathForPackage(const QString& packagePath)
{
    return QDir(packagePath).filePath(StoreFileName);
}

// Only the last suffix is removed, and only when it is the package extension: "Family.v2" followed
// by that extension shows as "Family.v2", while "notes.txt" stays whole. Cleaning the path first
// drops a trailing slash, which would otherwise leave an empty name.
QString CoreDataPackageController::displayNameForPackageAtURL(const QString& path)
{
    const QFileInfo info(QDir::cleanPath(path));
    return info.suffix().compare(PackageExtension, Qt::CaseInsensitive) == 0 ? info.completeBaseName() : info.fileName();
}

Error CoreDataPackageController::open()
{
    // Opening an open controller succeeds and changes nothing, so several users of one shared
    // controller may each call this.
    if (isOpen()) return Error();
    if (path_.isEmpty())
        return Detail::packageError(CoreDataPackageControllerNotAPackageError, CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NoTreeGiven"));
    const Platform::CloudFolder& cloud = Platform::CloudFolder::sharedCloudFolder();
    // The empty cloudPath_ shows that the tree is not checked out yet; a working copy must not be
    // checked out a second time.
    if (cloudPath_.isEmpty() && cloud.isAvailable() && Platform::PackageFiles::isInsideFolder(path_, cloud.databasesFolderPath()))
        return openFromCloudFolder();
    const QFileInfo info(path_);
    // A link whose target is missing goes to openExisting, which refuses links, and no package is
    // created in its place.
    if (!info.exists() && !info.isSymLink()) return createPackage();
    return openExisting();
}

// A sync tool may replace the files of the cloud folder at any moment, and a
// store's journal must never be synchronised half-written: the tree is opened
// from a working copy, and every save puts a clean copy of it back whole.
Error CoreDataPackageController::openFromCloudFolder()
{
    Error error;
    const QString workingCopy = Platform::CloudFolder::sharedCloudFolder().checkOutItem(path_, &error);
    if (workingCopy.isEmpty()) return error;
    // The user's path must be kept before path_ is replaced. With cloudPath_ set, a save made
    // during the opening, such as after a model upgrade, is also put back into the cloud folder.
    cloudPath_ = path_;
    path_ = workingCopy;
    const Error opened = openExisting();
    // Restores path_ to the cloud place, so the controller can be opened again later. When
    // openExisting has already closed itself after a failed save, this second call finds
    // cloudPath_ empty and does nothing.
    if (!opened.isNull()) discardWorkingCopy();
    return opened;
}

// Puts the saved state into the cloud folder by way of a complete temporary copy made by
// copyToURL. The temporary folder lies beside the working copy, so anything left of it goes when
// the working copy is discarded.
Error CoreDataPackageController::checkInToCloudFolder()
{
    // The copy leaves out the lock and the journal of the open store.
    const QString folder = QDir(QFileInfo(path_).absolutePath()).filePath(QStringLiteral("check-in-") +
                                                                          QUuid::createUuid().toString(QUuid::WithoutBraces));
    const QString clean = QDir(folder).filePath(QFileInfo(path_).fileName());
    // copyToURL needs an existing parent folder and a target that does not exist, so the outer
    // folder is made here and the package inside it is not.
    if (!QDir().mkpath(folder))
        return Detail::packageError(CoreDataPackageControllerFileError,
                                    Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NotCopied"),
                                                     displayNameForPackageAtURL(cloudPath_)));
    Error error = copyToURL(clean, true);
    if (error.isNull()) Platform::CloudFolder::sharedCloudFolder().checkInItem(clean, cloudPath_, &error);
    // Removed after success and failure alike; the cloud folder got its own copy or none.
    QDir(folder).removeRecursively();
    return error;
}

// Removes the working copy and makes path_ the user's place again. The store must be closed and
// the lock released before, because their files lie in the removed folder; close() keeps this
// order.
void CoreDataPackageController::discardWorkingCopy()
{
    if (cloudPath_.isEmpty()) return;
    // The working copy lies alone in a folder of its own.
    QDir(QFileInfo(path_).absolutePath()).removeRecursively();
    path_ = cloudPath_;
    cloudPath_.clear();
}

// Builds a new package step by step: folder, media folder, lock, store, and a first save that
// writes the metadata and Info.json. If any step after the folder fails, the whole folder is
// removed again.
Error CoreDataPackageController::createPackage()
{
    const QString name = displayNameForPackageAtURL(path_);
    const Error failed = Detail::packageError(CoreDataPackageControllerFileError,
                                              Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NotCreated"), name));
    if (!QFileInfo(QFileInfo(path_).absolutePath()).isDir()) return failed;
    // mkdir fails when something already exists at the path, so the undo below cannot remove a
    // folder that was there before.
    if (!QDir().mkdir(path_)) return failed;
    // From here on the folder is ours: a failure removes it again.
    auto undo = [this](const Error& error) {
        // Store and lock let go of their files before the folder holding them is removed.
        context_.reset();
        releaseLock();
        QDir(path_).removeRecursively();
        return error;
    };
    if (!QDir(path_).mkdir(MediaFolderName)) return undo(failed);
    lock_ = std::make_unique<QLockFile>(QDir(path_).filePath(LockFileName));
    // QLockFile by default regards a lock older than 30 seconds as left over. Zero turns this off,
    // so a tree that stays open for hours keeps its lock.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) return undo(failed);
    auto context = std::make_unique<Platform::ManagedObjectContext>(CoreDataModelHelper::mainCurrentDatabaseModel());
    Error storeError;
    if (!context->openStore(storePathForPackage(path_), Platform::ManagedObjectContext::OpenMode::CreateIfMissing, &storeError))
        return undo(Detail::errorFromStore(storeError, name));
    MediaStorage::setMediaFolder(context.get(), QDir(path_).filePath(MediaFolderName));
    // save() works on context_, so the context must be handed over before the first save below.
    context_ = std::move(context);
    // The identifier the tree keeps from now on. save() stores it in the metadata, and
    // openExisting reads it back from there.
    databaseID_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // Even an empty tree is written here, because its new metadata differs from what the store
    // holds.
    const Error saveError = save();
    if (!saveError.isNull()) return undo(saveError);
    return Error();
}

// Opens a package that is already on disk: probe, lock, store, media folder, then repairs to
// identifier, cached columns and Info.json. A refusal by the probe leaves the package untouched,
// and a failure after the lock is taken gives the lock back.
Error CoreDataPackageController::openExisting()
{
    const QString name = displayNameForPackageAtURL(path_);
    const QFileInfo info(path_);
    if (!info.isDir() || info.isSymLink())
        return Detail::packageError(CoreDataPackageControllerNotAPackageError,
                                    Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NotATree"), name));
    // Everything that can refuse the package is checked before anything is written.
    const Detail::StoreProbe probe = Detail::probeStore(path_);
    if (!probe.error.isNull()) return probe.error;

    lock_ = std::make_unique<QLockFile>(QDir(path_).filePath(LockFileName));
    lock_->setStaleLockTime(0);
    // A wait of 0 answers at once when another process or controller holds the tree, so the user
    // gets the message without delay.
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return Detail::packageError(CoreDataPackageControllerInUseError,
                                    Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_AlreadyOpen"), name),
                                    CoreDataPackageControllerTexts::text("_CoreDataPackageController_Recovery_CloseElsewhere"));
    }
    auto context = std::make_unique<Platform::ManagedObjectContext>(CoreDataModelHelper::mainCurrentDatabaseModel());
    Error storeError;
    if (!context->openStore(storePathForPackage(path_), Platform::ManagedObjectContext::OpenMode::OpenExisting, &storeError)) {
        releaseLock();
        return Detail::errorFromStore(storeError, name);
    }
    const QString media = QDir(path_).filePath(MediaFolderName);
    // Does nothing when the folder exists and restores it when a package arrives without one.
    QDir().mkpath(media);
    MediaStorage::setMediaFolder(context.get(), media);
    context_ = std::move(context);

    databaseID_ = context_->metadataValueForKey(coreDataPackageController_MetadataDatabaseIDKey).toString();
    bool mustSave = false;
    if (databaseID_.isEmpty()) {
        // A store made elsewhere (a converted file) keeps its store identifier as the tree's.
        databaseID_ = context_->storeIdentifier();
        mustSave = true;
    }
    // The version must come from the probe, made before opening, because by now the open store has
    // been upgraded and no longer shows how old it was.
    if (probe.modelVersion < CoreDataModelHelper::currentModelVersion()) {
        // The upgraded store has new cache columns: fill them from the records.
        const qint64 dates = PersonDates::updateAllCachedDates(*context_);
        const qint64 marriages = FamilyDates::updateAllCachedMarriageDates(*context_);
        const qint64 names = Person::updateAllCachedNames(*context_);
        Platform::logf(QStringLiteral("Upgraded tree model from version %d to %d (%ld dates, %ld marriages, %ld names updated)"),
                       probe.modelVersion, CoreDataModelHelper::currentModelVersion(), dates, marriages, names);
        mustSave = true;
    }
    // save() writes Info.json itself, so this path skips the comparison further down.
    if (mustSave) {
        const Error error = save();
        if (!error.isNull()) {
            // Undoes the whole opening, including the lock and a cloud working copy, so a failed
            // open leaves the controller closed.
            close();
            return error;
        }
        return Error();
    }
    // Info.json is a cache of the store's metadata: rebuild it when missing, damaged or stale.
    const QVariantMap cached = Detail::readInfoFile(path_);
    const QVariantMap expected = currentMetadata();
    bool stale = cached.isEmpty();
    // Checks the expected keys only; extra keys in the file do not make it stale. One differing
    // value, such as a person count, is enough to rewrite it.
    for (auto it = expected.constBegin(); !stale && it != expected.constEnd(); ++it)
        if (cached.value(it.key()) != it.value()) stale = true;
    if (stale) writeInfoFile();
    return Error();
}

// The metadata Info.json holds, from the open store as last saved.
QVariantMap CoreDataPackageController::currentMetadata() const
{
    QVariantMap values;
    values.insert(QStringLiteral("format"), Detail::InfoFormat);
    values.insert(QStringLiteral("packageVersion"), Detail::PackageVersion);
    values.insert(coreDataPackageController_MetadataDatabaseIDKey, databaseID_);
    // A store without a database version is reported as current, the same rule probeStore uses, so
    // Info.json and the probe agree.
    const QVariant databaseVersion = context_->metadataValueForKey(MetadataDatabaseVersionKey);
    values.insert(MetadataDatabaseVersionKey,
                  databaseVersion.isValid() ? databaseVersion.toLongLong() : qint64(CoreDataModelHelper::currentDatabaseVersion()));
    // Counts are missing until a save has stored them; they are then left out and not shown as 0.
    for (const QString& key : {coreDataPackageController_MetadataPersonCount, coreDataPackageController_MetadataFamilyCount}) {
        const QVariant count = context_->metadataValueForKey(key);
        if (count.isValid()) values.insert(key, count.toLongLong());
    }
    for (const QString& key : {MetadataApplicationVersionKey, MetadataModificationDateKey}) {
        const QVariant value = context_->metadataValueForKey(key);
        if (value.isValid()) values.insert(key, value.toString());
    }
    // Compare as JSON would read them back.
    return QJsonObject::fromVariantMap(values).toVariantMap();
}

void CoreDataPackageController::writeInfoFile() const
{
    // QSaveFile writes to a temporary file and replaces Info.json at commit, so a broken write
    // leaves the old file in place. Failures are only logged, because the store holds the same
    // facts and the next opening rebuilds the file.
    QSaveFile file(QDir(path_).filePath(InfoFileName));
    if (!file.open(QIODevice::WriteOnly)) {
        Platform::logf(QStringLiteral("Could not write %@"), file.fileName());
        return;
    }
    file.write(QJsonDocument(QJsonObject::fromVariantMap(currentMetadata())).toJson(QJsonDocument::Indented));
    if (!file.commit()) Platform::logf(QStringLiteral("Could not write %@"), file.fileName());
}

// Writes pending changes together with fresh counts and versions, then Info.json, then the cloud
// copy. When neither records nor metadata changed and Info.json exists, nothing is written and the
// modification date stays.
Error CoreDataPackageController::save()
{
    const QString name = displayNameForPackageAtURL(path_);
    if (!isOpen())
        return Detail::packageError(CoreDataPackageControllerNotOpenError,
                                    Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NotOpen"), name));
    Error error;
    const qint64 persons = context_->countForFetchRequest(Platform::FetchRequest(QStringLiteral("Person")), &error);
    // Skipped when the first count failed, so that the first error is the one reported.
    const qint64 families = error.isNull() ? context_->countForFetchRequest(Platform::FetchRequest(QStringLiteral("Family")), &error) : 0;
    if (!error.isNull()) return Detail::errorFromStore(error, name);
    const QVariantMap values{
        {coreDataPackageController_MetadataDatabaseIDKey, databaseID_},
        {MetadataDatabaseVersionKey, qint64(CoreDataModelHelper::currentDatabaseVersion())},
        {coreDataPackageController_MetadataPersonCount, persons},
        {coreDataPackageController_MetadataFamilyCount, families},
        {MetadataApplicationVersionKey, Detail::applicationVersionText()},
    };
    // Metadata alone can make a save necessary: after an update of the application the stored
    // version text differs, and the tree is written although no record changed.
    bool changed = context_->hasChanges();
    for (auto it = values.constBegin(); !changed && it != values.constEnd(); ++it)
        if (context_->metadataValueForKey(it.key()) != it.value()) changed = true;
    // With a missing Info.json but no changes, the store is left alone and only the summary is
    // written again, followed by the check-in for a cloud tree.
    const bool hasInfo = QFileInfo::exists(QDir(path_).filePath(InfoFileName));
    if (!changed && hasInfo) return Error(); // nothing new: keep the modification date
    if (changed) {
        // The values are set before the context is saved, so that one save carries the records and
        // the counts that belong to them.
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) context_->setMetadataValueForKey(it.value(), it.key());
        context_->setMetadataValueForKey(QDateTime::currentDateTimeUtc().toString(Qt::ISODate), MetadataModificationDateKey);
        if (!context_->save(&error)) return Detail::errorFromStore(error, name);
    }
    writeInfoFile();
    // Comes last, so the copy put back contains both the saved store and the matching Info.json.
    if (!cloudPath_.isEmpty()) return checkInToCloudFolder();
    return Error();
}

void CoreDataPackageController::releaseLock()
{
    if (lock_) lock_->unlock();
    lock_.reset();
}

// Releases things in the order they depend on each other: store, lock, working copy. Calling it on
// a closed controller does nothing, which the destructor and deletePackage rely on. It does not
// call save().
void CoreDataPackageController::close()
{
    if (context_) {
        context_->closeStore();
        context_.reset();
    }
    releaseLock();
    discardWorkingCopy();
}

Error CoreDataPackageController::deletePackage()
{
    // For a cloud tree this also turns path_ back to the cloud place, so the tree itself is
    // removed below and not just its working copy.
    close();
    const QFileInfo info(path_);
    // A package that is already gone counts as deleted.
    if (!info.exists()) return Error();
    // Guards the recursive removal: the path must be a real folder that has the package extension
    // or contains a store file. An ordinary folder or a link is refused.
    const bool looksLikePackage = info.isDir() && !info.isSymLink()
        && (info.suffix().compare(PackageExtension, Qt::CaseInsensitive) == 0 || QFileInfo(storePathForPackage(path_)).isFile());
    if (!looksLikePackage)
        return Detail::packageError(CoreDataPackageControllerNotAPackageError,
                                    Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NotATree"), displayNameForPackageAtURL(path_)));
    const bool temporary = isTemporaryURL();
    if (!QDir(path_).removeRecursively())
        return Detail::packageError(CoreDataPackageControllerFileError,
                                    Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NotDeleted"), displayNameForPackageAtURL(path_)));
    // rmdir removes empty folders only, so anything else lying there keeps the folder.
    if (temporary) QDir().rmdir(info.absolutePath()); // the untitled tree's own folder, when empty
    return Error();
}

bool CoreDataPackageController::isTemporaryURL() const
{
    return Platform::PackageFiles::isInsideFolder(path_, Platform::AppPaths::temporaryDirectory());
}

// Gives the tree a new place. If the package is still at the old path it is moved; if it has
// already gone from there, the controller just takes over the folder found at the new path.
// Registry key, media folder and listeners follow in both cases.
Error CoreDataPackageController::changeURLTo(const QString& path)
{
    const QString target = Detail::registryKey(path);
    if (target.isEmpty() || target == path_) return Error();
    const QString name = displayNameForPackageAtURL(path_);
    const QFileInfo targetInfo(target);
    const QFileInfo sourceInfo(path_);
    if (sourceInfo.exists()) {
        // Move the package. On Linux an open store keeps working across a rename
        // in the same file system: SQLite holds its files open. The lock is
        // taken again at the new place.
        if (targetInfo.exists() || targetInfo.isSymLink() || !QFileInfo(targetInfo.absolutePath()).isDir())
            return Detail::packageError(CoreDataPackageControllerFileError,
                                        Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_MovePlaceTaken"), name));
        const bool wasLocked = lock_ != nullptr;
        // The lock file moves with the folder, but QLockFile remembers the old path, so the lock
        // is released before the move and made anew afterwards.
        releaseLock();
        const bool wasTemporary = isTemporaryURL();
        const bool moved = QDir().rename(path_, target);
        if (wasLocked) {
            // After a failed rename the tree still lies at the old path and is locked there again,
            // so it stays protected either way.
            lock_ = std::make_unique<QLockFile>(QDir(moved ? target : path_).filePath(LockFileName));
            lock_->setStaleLockTime(0);
            // Failing to lock again is only logged; the move itself is not taken back.
            if (!lock_->tryLock(0)) Platform::logf(QStringLiteral("Could not lock %@ again"), moved ? target : path_);
        }
        if (!moved)
            return Detail::packageError(CoreDataPackageControllerFileError,
                                        Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NotMoved"), name));
        if (wasTemporary) QDir().rmdir(sourceInfo.absolutePath());
    } else if (!targetInfo.isDir()) {
        return Detail::packageError(CoreDataPackageControllerNotAPackageError,
                                    Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NothingAtNewPlace"), name));
    }
    // Registered under the new path from now on.
    auto& entries = Detail::registry();
    // Must happen while path_ is still the old key. The identity check leaves an entry alone that
    // belongs to another controller for the same path.
    auto it = entries.find(path_);
    if (it != entries.end() && it->controller.get() == this) {
        // Copied before erasing, so the number of uses survives and the controller keeps a
        // reference while it is in no entry.
        Detail::RegistryEntry entry = *it;
        entries.erase(it);
        entries.insert(target, entry);
    }
    path_ = target;
    // The open context still points to the media folder at the old path, where files would no
    // longer be found.
    if (context_) MediaStorage::setMediaFolder(context_.get(), QDir(path_).filePath(MediaFolderName));
    Platform::NotificationCenter::defaultCenter().postNotificationName(CoreDataPackageControllerURLDidChange,
                                                                       QVariant::fromValue<QObject*>(this));
    return Error();
}

QVariant CoreDataPackageController::metadataValueForKey(const QString& key) const
{
    // An open tree answers from its store. A closed one reads the package on disk again at each
    // call, which costs file access.
    if (context_) {
        if (key == coreDataPackageController_MetadataDatabaseIDKey) return databaseID_;
        return context_->metadataValueForKey(key);
    }
    return metadataForPackageAtURL(path_).value(key);
}

// Copies the package, open or closed, to a place that must not exist yet inside a folder that
// must. With includingResources false the copy gets an empty media folder. On failure the partial
// copy is removed and the target never appears.
Error CoreDataPackageController::copyToURL(const QString& path, bool includingResources) const
{
    const QString name = displayNameForPackageAtURL(path_);
    const QString target = Detail::registryKey(path);
    const QFileInfo targetInfo(target);
    const Error failed = Detail::packageError(CoreDataPackageControllerFileError,
                                              Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NotCopied"), name));
    if (target.isEmpty() || targetInfo.exists() || targetInfo.isSymLink() || !QFileInfo(targetInfo.absolutePath()).isDir())
        return failed;
    // An open store is copied through its own connection; for a closed one a separate reading
    // connection is made below and closed here again.
    sqlite3* source = context_ && context_->store() ? context_->store()->db() : nullptr;
    sqlite3* ownConnection = nullptr;
    if (!source) {
        const Detail::StoreProbe probe = Detail::probeStore(path_);
        // A tree that still needs conversion may be copied as it is; any other problem found by
        // the probe stops the copy.
        if (!probe.error.isNull() && probe.error.code() != CoreDataPackageControllerNeedsMigrationError) return probe.error;
        source = ownConnection = Platform::SqliteStore::openConnectionForReading(storePathForPackage(path_));
        if (!source) return failed;
    }
    // Built under a hidden name beside the target, then moved into place.
    const QString partial = QDir(targetInfo.absolutePath())
                                .filePath(QStringLiteral(".") + targetInfo.fileName() + QStringLiteral(".partial-")
                                          + QUuid::createUuid().toString(QUuid::WithoutBraces));
    QString why;
    // From here each step runs only while ok holds, so the first failure skips the rest and leads
    // to the cleanup below.
    bool ok = QDir().mkdir(partial);
    ok = ok && Detail::backupDatabase(source, storePathForPackage(partial), &why);
    if (ownConnection) sqlite3_close_v2(ownConnection);
    const QString info = QDir(path_).filePath(InfoFileName);
    // Info.json only as a small regular file of the package; the store holds the same facts.
    if (ok && QFileInfo::exists(info)) ok = Platform::PackageFiles::copyPackageFile(info, QDir(partial).filePath(InfoFileName), 1 << 20);
    const QString media = QDir(path_).filePath(MediaFolderName);
    if (ok) ok = includingResources ? Platform::PackageFiles::copyFolderContents(media, QDir(partial).filePath(MediaFolderName))
                                    : QDir(partial).mkdir(MediaFolderName);
    // Both names lie in the same folder, so this is a plain rename and the finished package
    // appears whole under its final name.
    ok = ok && QDir().rename(partial, target);
    if (!ok) {
        QDir(partial).removeRecursively();
        // Only the database copy fills in a reason; other failed steps return the general error
        // without a log line.
        if (!why.isEmpty()) Platform::logf(QStringLiteral("Copying %@ failed: %@"), path_, why);
        return failed;
    }
    return Error();
}

// ---------------------------------------------------------------- packages on disk

Error CoreDataPackageController::refusalForPackageAtURL(const QString& path)
{
    const QString why = Detail::packageFileRefusal(path);
    return why.isEmpty() ? Error() : Detail::unsafeFileError(path, why);
}

Error CoreDataPackageController::checkPackageAtURL(const QString& path)
{
    const QString name = displayNameForPackageAtURL(path);
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return Detail::packageError(CoreDataPackageControllerNotAPackageError,
                                    Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NotATree"), name));
    if (const Error refused = refusalForPackageAtURL(path); !refused.isNull()) return refused;
    // A missing Info.json is accepted because it can be rebuilt from the store, but one that
    // exists and is not valid marks the folder as not ours.
    if (Detail::existsOrIsLink(QDir(path).filePath(InfoFileName)) && Detail::readInfoFile(path).isEmpty())
        return Detail::packageError(CoreDataPackageControllerNotAPackageError,
                                    Platform::format(CoreDataPackageControllerTexts::text("_CoreDataPackageController_Error_NotATree"), name));
    const Detail::StoreProbe probe = Detail::probeStore(path);
    // An older tree is a proper package that can be converted, so this check lets it through.
    if (probe.error.code() == CoreDataPackageControllerNeedsMigrationError) return Error();
    return probe.error;
}

QVariantMap CoreDataPackageController::metadataForPackageAtURL(const QString& path)
{
    // A package whose files may not be read tells nothing, not even from an info file that may.
    if (!Detail::packageFileRefusal(path).isEmpty()) return {};
    // A valid Info.json answers without opening the database. The store is probed only when the
    // file is missing or not valid.
    const QVariantMap info = Detail::readInfoFile(path);
    if (!info.isEmpty()) return info;
    const Detail::StoreProbe probe = Detail::probeStore(path);
    if (probe.metadata.isEmpty()) return {};
    // A probe that failed late may already hold some metadata; it is dropped here. Trees that are
    // too new or need conversion pass and are still described.
    if (probe.error.code() == CoreDataPackageControllerNotAPackageError || probe.error.code() == CoreDataPackageControllerDamagedError)
        return {};
    return Detail::publicMetadata(probe.metadata);
}

QImage CoreDataPackageController::generateIconForPackageControllerAtURL(const QString& path)
{
    return generateIconForPackageControllerAtURL(path, QSize(256, 256), 0);
}

// Draws a coloured card with the tree's initial in a circle. Mode 1 shrinks the circle's area and
// adds the name and, when known, the number of persons below; other modes show the circle alone.
// An empty size gives a null image.
QImage CoreDataPackageController::generateIconForPackageControllerAtURL(const QString& path, const QSize& size, int mode)
{
    if (size.isEmpty()) return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the area around the card must be cleared first.
    image.fill(Qt::transparent);
    const QString name = displayNameForPackageAtURL(path);
    const QVariantMap metadata = metadataForPackageAtURL(path);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // All measures are fractions of the shorter side, so the icon scales. At 256 by 256 the margin
    // is 15.36 and the card is 225.28 wide and high.
    const qreal side = qMin(size.width(), size.height());
    const QRectF card = QRectF(QPointF(0, 0), QSizeF(size)).adjusted(side * 0.06, side * 0.06, -side * 0.06, -side * 0.06);
    // Each tree keeps its colour: the hue follows its identifier (or name).
    const QString seed = metadata.value(coreDataPackageController_MetadataDatabaseIDKey).toString() + name;
    // Gives a hue from 0 to 359, the range QColor::fromHsv takes for coloured values.
    const int hue = int(qHash(seed) % 360);
    QLinearGradient gradient(card.topLeft(), card.bottomLeft());
    gradient.setColorAt(0, QColor::fromHsv(hue, 90, 235));
    gradient.setColorAt(1, QColor::fromHsv(hue, 150, 180));
    QPainterPath outline;
    outline.addRoundedRect(card, side * 0.08, side * 0.08);
    painter.fillPath(outline, gradient);
    painter.setPen(QPen(QColor::fromHsv(hue, 160, 130), qMax(1.0, side * 0.01)));
    painter.drawPath(outline);

    const QRectF upper = mode == 1 ? QRectF(card.left(), card.top(), card.width(), card.height() * 0.62) : card;
    // On the 225.28 card the circle is about 158 across. In mode 1 the upper part is 62 percent of
    // the height, about 140, and the circle shrinks to about 98.
    const qreal circleSide = qMin(upper.width(), upper.height()) * 0.7;
    const QRectF circle(upper.center() - QPointF(circleSide / 2, circleSide / 2), QSizeF(circleSide, circleSide));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 220));
    painter.drawEllipse(circle);
    QFont font;
    font.setBold(true);
    // Font pixel sizes must be above zero, and on a tiny icon the product would round down to 0.
    font.setPixelSize(qMax(1, int(circleSide * 0.55)));
    painter.setFont(font);
    painter.setPen(QColor::fromHsv(hue, 170, 110));
    // A blank name shows "?"; otherwise the first character after leading spaces is used, in upper
    // case.
    const QString initial = name.trimmed().isEmpty() ? QStringLiteral("?") : name.trimmed().left(1).toUpper();
    painter.drawText(circle, Qt::AlignCenter, initial);

    if (mode == 1) {
        const QRectF lower(card.left() + side * 0.05, upper.bottom(), card.width() - side * 0.1, card.bottom() - upper.bottom());
        QFont nameFont;
        nameFont.setBold(true);
        nameFont.setPixelSize(qMax(1, int(side * 0.075)));
        painter.setFont(nameFont);
        painter.setPen(Qt::white);
        const QRectF nameRect(lower.left(), lower.top(), lower.width(), lower.height() * 0.5);
        // A name that is too wide loses its middle, so its beginning and end stay readable.
        painter.drawText(nameRect, Qt::AlignCenter, QFontMetricsF(nameFont).elidedText(name, Qt::ElideMiddle, nameRect.width()));
        const QVariant persons = metadata.value(coreDataPackageController_MetadataPersonCount);
        // The number is left out when neither Info.json nor the store gave a count, so an unknown
        // count is not shown as 0.
        if (persons.isValid()) {
            // A small person figure and the number, free of any language.
            const qreal figure = lower.height() * 0.32;
            QFont countFont;
            countFont.setPixelSize(qMax(1, int(side * 0.065)));
            const QString count = QLocale().toString(persons.toLongLong());
            const qreal textWidth = QFontMetricsF(countFont).horizontalAdvance(count);
            const qreal total = figure + side * 0.02 + textWidth;
            // Figure, gap and number are centred as one group, which is why the text width is
            // measured before anything is drawn.
            const qreal left = lower.center().x() - total / 2;
            const qreal top = lower.top() + lower.height() * 0.55;
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::white);
            // The ellipse is the head and the rounded rectangle below it the shoulders, both sized
            // from the figure's side.
            painter.drawEllipse(QRectF(left + figure * 0.3, top, figure * 0.4, figure * 0.4));
            painter.drawRoundedRect(QRectF(left + figure * 0.1, top + figure * 0.45, figure * 0.8, figure * 0.55), figure * 0.2,
                                    figure * 0.2);
            painter.setFont(countFont);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(left + figure + side * 0.02, top, textWidth + 2, figure), Qt::AlignLeft | Qt::AlignVCenter, count);
        }
    }
    // Painting must end before the image is returned, since the painter still works on it.
    painter.end();
    return image;
}

void CoreDataPackageController::setStandardUserDefaults()
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // Read before anything is registered. A name format the user has chosen, say 2, also becomes
    // the default for sorting; without a choice both defaults are 0.
    const QVariant nameFormat = defaults->objectForKey(coreDataPackageController_NameFormatUserDefaultsKey);
    defaults->registerDefaults({
        {coreDataPackageController_NameFormatUserDefaultsKey, qint64(0)},
        {coreDataPackageController_NameFormatForSortingUserDefaultsKey, nameFormat.isValid() ? nameFormat : QVariant(qint64(0))},
        {coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey, true},
    });
    DateParser::setStandardDateFormatsIfNecessary();
}
