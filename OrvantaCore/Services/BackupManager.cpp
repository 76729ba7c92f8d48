/*
 * Makes, lists, prunes, deletes and restores backups of tree packages, which are folders holding a
 * SQLite store, media and small JSON files. A queued backup runs on a one-thread pool, is
 * assembled under a temporary name beside its final place, then renamed, and its outcome is passed
 * to the application object's thread. Restoring copies the other way and yields a new tree instead
 * of replacing the original. The Backup.json stored with a backup feeds listing, display and
 * pruning; without it, name and date come from the path and the backup counts as manual. Queries
 * read the folders afresh, so no cached list can go stale.
 */
#include "OrvantaCore/Services/BackupManager.h"

#include "OrvantaCore/OrvantaCoreConstants.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Cloud/PackageFiles.h"
#include "Platform/Store/SqliteStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSaveFile>
#include <QUuid>

#include <sqlite3.h>

#include <algorithm>

// User-visible texts of this file live in the "CoreServices" table.
namespace BackupManagerTexts {
QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreServices"), QStringLiteral("OrvantaCore"));
}
} // namespace BackupManagerTexts

namespace BackupManagerDetail {

// Bound as a reference, so the string defined elsewhere is not read while static objects are still
// being set up in an unspecified order across files.
const QString& PackageExtension = Platform::PackageFiles::packageExtension;
const QString StoreFileName = QStringLiteral("Tree.sqlite");
const QString MediaFolderName = QStringLiteral("Media");
const QString InfoFileName = QStringLiteral("Info.json");
// Info.json is a few hundred bytes; a larger one is left out of a copy.
constexpr qint64 InfoFileMaximumBytes = 1 << 20;
const QString BackupInfoFileName = QStringLiteral("Backup.json");
// Used both to write a backup's name and to read its date back. It gives a fixed 19 characters,
// such as "20240131-142530-123", and backupDateForURL cuts names to that length, so a new format
// must keep output and pattern equally long.
const QString StampFormat = QStringLiteral("yyyyMMdd-HHmmss-zzz");

// Gives an empty object for a file that is missing, unreadable, malformed or not a JSON object.
// Callers therefore chain value() without checks and get an empty string or false.
QJsonObject readJson(const QString& path)
{
    // A backup's small summary: a plain file of at most 1 MiB, never a pipe or a device.
    bool ok = false;
    const QByteArray bytes = Platform::SafeFile::read(path, {1 << 20, QString(), false}, &ok);
    if (!ok) return {};
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    return document.isObject() ? document.object() : QJsonObject();
}

// QSaveFile writes to a temporary file and puts it under the real name only in commit(), so a
// failed write leaves no half-written file at the path.
bool writeJson(const QString& path, const QJsonObject& object, Platform::Error* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(object).toJson()) < 0 || !file.commit()) {
        if (error) *error = BackupManagerFiles::makeError(Platform::format(BackupManagerTexts::text("_BackupManager_Error_CouldNotWrite"), path));
        return false;
    }
    return true;
}

QString treeNameOfPackage(const QString& packagePath)
{
    // cleanPath drops a trailing slash, which would otherwise leave an empty file name. Only the
    // last suffix is cut: "/trees/Smith.v2.qvzpkg/" gives "Smith.v2".
    return QFileInfo(QDir::cleanPath(packagePath)).completeBaseName();
}

// Tree names become folder names below Backups and the databases folder, so a name has to be one
// plain path component. "../Other" fails on its slash and ".Smith" on its leading dot.
bool isUsableName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.startsWith(QLatin1Char('.')))
        return false;
    // Both kinds of slash are refused on every platform, so a name is judged the same wherever the
    // backup was made.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control) return false;
    return true;
}

// A package holding a store: the folder exists and has Tree.sqlite.
bool isPackage(const QString& path)
{
    // The suffix comparison is case-sensitive, so a folder whose extension is in capitals does not
    // count as a package.
    const QFileInfo info(path);
    return info.isDir() && info.suffix() == PackageExtension && QFileInfo(QDir(path).filePath(StoreFileName)).isFile();
}

} // namespace BackupManagerDetail

namespace BackupManagerDetailNs = BackupManagerDetail;

// --- shared file work

namespace BackupManagerFiles {

Platform::Error makeError(const QString& description, const QString& suggestion)
{
    return Platform::Error(QStringLiteral("Orvanta"), BackupManager::ErrorCode, description, suggestion);
}

// Copies a store through SQLite's backup interface, not as a plain file, because recent changes of
// an open database may still be in its write-ahead log. The copy is checked before success is
// reported, and a failed copy is removed again.
bool copyStore(const QString& source, const QString& destination, Platform::Error* error)
{
    auto fail = [&](const QString& what) {
        if (error) *error = makeError(what);
        Platform::log(QStringLiteral("Store copy failed: %1").arg(what));
        return false;
    };
    if (!QFileInfo(source).isFile()) return fail(Platform::format(BackupManagerTexts::text("_BackupManager_Error_StoreMissing"), source));
    // An existing destination is refused, so the removals further down can only hit a file this
    // call has created.
    if (QFileInfo::exists(destination)) return fail(Platform::format(BackupManagerTexts::text("_BackupManager_Error_AlreadyExists"), destination));

    sqlite3* from = Platform::SqliteStore::openConnectionForReading(source);
    if (!from) return fail(Platform::format(BackupManagerTexts::text("_BackupManager_Error_StoreNotOpened"), source));
    // Lets reads of the source wait up to ten seconds for another connection's lock before they
    // report busy.
    sqlite3_busy_timeout(from, 10000);
    int applicationID = 0;
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(from, "PRAGMA application_id", -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            applicationID = sqlite3_column_int(statement, 0);
        // Statements have to be finalized before their connection is closed; sqlite3_close refuses
        // with SQLITE_BUSY while one is still open.
        sqlite3_finalize(statement);
    }
    if (applicationID != 0x4F52565A) {
        sqlite3_close(from);
        return fail(Platform::format(BackupManagerTexts::text("_BackupManager_Error_NotAStore"), source));
    }

    sqlite3* to = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(destination).constData(), &to,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it must still be
        // closed. Closing a null one does nothing.
        sqlite3_close(to);
        sqlite3_close(from);
        QFile::remove(destination);
        return fail(Platform::format(BackupManagerTexts::text("_BackupManager_Error_NotCreated"), destination));
    }
    // One step copies every page inside one read transaction of the source,
    // so a writer saving meanwhile is either wholly in the copy or not at all.
    int rc = SQLITE_ERROR;
    // A null handle means the backup could not start. rc then keeps SQLITE_ERROR, and the reason
    // is found on the destination connection.
    if (sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main")) {
        do {
            // The -1 asks for all remaining pages at once. Busy and locked are passing states, so
            // the step is repeated after 20 ms; any other result ends the loop.
            rc = sqlite3_backup_step(backup, -1);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
        } while (rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
        sqlite3_backup_finish(backup);
    }
    // Fetched now because later calls on this connection replace the message and closing it ends
    // its lifetime.
    const QString sqliteMessage = QString::fromUtf8(sqlite3_errmsg(to));
    bool ok = rc == SQLITE_DONE;
    if (ok) {
        sqlite3_stmt* statement = nullptr;
        // quick_check answers with a single row "ok" for a sound database and with descriptions of
        // problems otherwise, so the first row decides.
        ok = sqlite3_prepare_v2(to, "PRAGMA quick_check", -1, &statement, nullptr) == SQLITE_OK
             && sqlite3_step(statement) == SQLITE_ROW
             && QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) == QLatin1String("ok");
        sqlite3_finalize(statement);
    }
    // The result of closing the written side counts as part of the copy; the source was only read,
    // so its result is ignored.
    const bool closed = sqlite3_close(to) == SQLITE_OK;
    sqlite3_close(from);
    if (!ok || !closed) {
        QFile::remove(destination);
        // A copy of a store in write-ahead mode keeps that mode, so checking it may have created
        // these side files.
        QFile::remove(destination + QStringLiteral("-wal"));
        QFile::remove(destination + QStringLiteral("-shm"));
        return fail(Platform::format(BackupManagerTexts::text("_BackupManager_Error_StoreNotCopied"), source, sqliteMessage));
    }
    return true;
}

} // namespace BackupManagerFiles

// --- BackupManager

BackupManager* BackupManager::sharedBackupManager()
{
    // Created at the first call and not deleted here, so the wait in the destructor does not run
    // for it at exit. waitForRunningBackups offers the same wait.
    static BackupManager* shared = new BackupManager();
    return shared;
}

BackupManager::BackupManager()
{
    // One backup at a time: the keep-ten rule then sees every finished backup.
    pool_.setMaxThreadCount(1);
}

BackupManager::~BackupManager()
{
    // Queued jobs hold a plain pointer to this object, so it must outlive them.
    pool_.waitForDone();
}

// Only computes the path. Backups lie below it as <tree name>/<time stamp>.qvzpkg, a depth that
// deleteBackupAtURL insists on.
QString BackupManager::backupsFolder()
{
    return QDir(Platform::AppPaths::dataDirectory()).filePath(QStringLiteral("Backups"));
}

// A folder chosen by the user takes precedence over the default one. backupsFolder does not follow
// this setting.
QString BackupManager::localDatabasesFolder()
{
    const QString custom =
        Platform::UserDefaults::standardUserDefaults()->stringForKey(BackupManagerCustomLocalDatabasePathKey);
    if (!custom.isEmpty()) return QDir::cleanPath(custom);
    return QDir(Platform::AppPaths::dataDirectory()).filePath(QStringLiteral("Databases"));
}

static bool backupManagerAutomaticBackupsOn()
{
    // Read as a variant to tell a setting never made, which counts as on, from one explicitly set
    // to false.
    const QVariant value = Platform::UserDefaults::standardUserDefaults()->objectForKey(BackupManagerCreateAutomaticBackupsKey);
    return !value.isValid() || value.toBool();
}

// True means only that the job was queued; success or failure arrives through the completion and
// the notification. When it returns false, neither follows.
bool BackupManager::copyDatabaseAtURLToBackup(const QString& url, bool isAutomaticBackup, Completion completion)
{
    if (isAutomaticBackup && !backupManagerAutomaticBackupsOn()) return false;
    pool_.start([this, url, isAutomaticBackup, completion = std::move(completion)] {
        Platform::Error error;
        const QString backupURL = copyDatabaseAtURLToBackupSynchronously(url, isAutomaticBackup, &error);
        // A path means success, so receivers get either a path or an error, not both.
        if (!backupURL.isEmpty()) error = Platform::Error();
        QCoreApplication* app = QCoreApplication::instance();
        // Without an application object there is no thread to report to, so the outcome is dropped
        // though the backup itself stays on disk.
        if (!app) return;
        // The queued call runs in the application object's thread once its event loop gets to it,
        // so completions and observers do not run on the pool thread.
        QMetaObject::invokeMethod(
            app,
            [url, backupURL, error, isAutomaticBackup, completion] {
                if (completion) completion(backupURL, error);
                Platform::NotificationCenter::defaultCenter().postNotificationName(
                    BackupManagerDidFinishBackupNotification, QVariant(),
                    {{QStringLiteral("url"), url},
                     {QStringLiteral("backupURL"), backupURL},
                     {QStringLiteral("error"), error ? error.localizedDescription() : QString()},
                     {QStringLiteral("automatic"), isAutomaticBackup}});
            },
            Qt::QueuedConnection);
    });
    return true;
}

// Does the whole backup on the calling thread and returns its path, or an empty string after any
// failure. All steps before the rename work in the temporary folder, so each failure there only
// has to discard that folder.
QString BackupManager::copyDatabaseAtURLToBackupSynchronously(const QString& url, bool isAutomaticBackup,
                                                              Platform::Error* error)
{
    auto fail = [&](const Platform::Error& e) {
        if (error) *error = e;
        Platform::log(QStringLiteral("Backup of %1 failed: %2").arg(url, e.localizedDescription()));
        return QString();
    };
    // Asked again here because the setting may have been switched off while the job waited in the
    // queue.
    if (isAutomaticBackup && !backupManagerAutomaticBackupsOn())
        return fail(BackupManagerFiles::makeError(BackupManagerTexts::text("_BackupManager_Error_AutomaticBackupsOff")));
    const QString package = QDir::cleanPath(url);
    if (!BackupManagerDetailNs::isPackage(package))
        return fail(BackupManagerFiles::makeError(Platform::format(BackupManagerTexts::text("_BackupManager_Error_NotATree"), url)));
    const QString treeName = BackupManagerDetailNs::treeNameOfPackage(package);
    if (!BackupManagerDetailNs::isUsableName(treeName))
        return fail(BackupManagerFiles::makeError(Platform::format(BackupManagerTexts::text("_BackupManager_Error_NoUsableTreeName"), url)));

    const QString treeFolder = Platform::AppPaths::ensureDirectory(QDir(backupsFolder()).filePath(treeName));
    if (treeFolder.isEmpty())
        return fail(BackupManagerFiles::makeError(BackupManagerTexts::text("_BackupManager_Error_BackupsFolderNotMade")));

    // Taken once and in UTC, so the name and the recorded date agree and a change of clock time or
    // time zone does not upset the order.
    const QDateTime date = QDateTime::currentDateTimeUtc();
    QString stamp = date.toString(BackupManagerDetailNs::StampFormat);
    QString finalPath = QDir(treeFolder).filePath(stamp + QLatin1Char('.') + BackupManagerDetailNs::PackageExtension);
    // A stamp already taken gets a number: "20240131-142530-123-2" follows "20240131-142530-123".
    for (int n = 2; QFileInfo::exists(finalPath); ++n)
        finalPath = QDir(treeFolder).filePath(QStringLiteral("%1-%2.%3").arg(stamp).arg(n).arg(BackupManagerDetailNs::PackageExtension));

    // Built under a hidden name, so a half-made backup is never listed.
    const QString partial = QDir(treeFolder).filePath(
        QStringLiteral(".partial-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    auto discard = [&] { QDir(partial).removeRecursively(); };
    Platform::Error e;
    if (!QDir().mkpath(partial)) return fail(BackupManagerFiles::makeError(Platform::format(BackupManagerTexts::text("_BackupManager_Error_CouldNotMake"), partial)));
    if (!BackupManagerFiles::copyStore(QDir(package).filePath(BackupManagerDetailNs::StoreFileName), QDir(partial).filePath(BackupManagerDetailNs::StoreFileName), &e)) {
        discard();
        return fail(e);
    }
    const QString media = QDir(package).filePath(BackupManagerDetailNs::MediaFolderName);
    if (!Platform::PackageFiles::copyFolderContents(media, QDir(partial).filePath(BackupManagerDetailNs::MediaFolderName), &e)) {
        discard();
        return fail(e);
    }
    const QString info = QDir(package).filePath(BackupManagerDetailNs::InfoFileName);
    // A package without Info.json is still backed up, but if the file exists and cannot be copied,
    // the whole backup fails.
    if (QFileInfo::exists(info)
        && !Platform::PackageFiles::copyPackageFile(info, QDir(partial).filePath(BackupManagerDetailNs::InfoFileName),
                                                    BackupManagerDetailNs::InfoFileMaximumBytes)) {
        discard();
        return fail(BackupManagerFiles::makeError(Platform::format(BackupManagerTexts::text("_BackupManager_Error_NotCopied"), info)));
    }
    // Read back later: treeName for display and restoring, originalPath to see whether the tree is
    // open, backupDate for sorting, and automatic for pruning.
    QJsonObject backupInfo;
    backupInfo.insert(QStringLiteral("treeName"), treeName);
    backupInfo.insert(QStringLiteral("originalPath"), QFileInfo(package).absoluteFilePath());
    backupInfo.insert(QStringLiteral("backupDate"), date.toString(Qt::ISODateWithMs));
    backupInfo.insert(QStringLiteral("automatic"), isAutomaticBackup);
    if (!BackupManagerDetailNs::writeJson(QDir(partial).filePath(BackupManagerDetailNs::BackupInfoFileName), backupInfo, &e)) {
        discard();
        return fail(e);
    }
    // Source and target share a parent folder, so this is a rename within one directory, and the
    // backup appears under its listed name only when complete.
    if (!QDir().rename(partial, finalPath)) {
        discard();
        return fail(BackupManagerFiles::makeError(Platform::format(BackupManagerTexts::text("_BackupManager_Error_BackupNotMoved"), finalPath)));
    }
    Platform::log(QStringLiteral("Backup of %1 written to %2").arg(treeName, finalPath));
    // Runs after the rename so that the new backup is counted too. A failure to prune does not
    // turn the finished backup into a failed one.
    if (isAutomaticBackup) pruneAutomaticBackups(treeName);
    return finalPath;
}

void BackupManager::waitForRunningBackups()
{
    // Waits for the pool only. Completions posted to the application's thread may still be pending
    // when this returns.
    pool_.waitForDone();
}

void BackupManager::pruneAutomaticBackups(const QString& treeName)
{
    int kept = 0;
    // Relies on the newest-first order: with a limit of ten and twelve automatic backups, the
    // count reaches 11 and 12 at the two oldest, which are deleted. Manual backups are neither
    // counted nor removed.
    for (const QString& url : backupURLsForTreeName(treeName)) {
        if (!isAutomaticBackupURL(url)) continue;
        if (++kept <= MaximumAutomaticBackupsPerTree) continue;
        Platform::Error error;
        if (!deleteBackupAtURL(url, &error))
            Platform::log(QStringLiteral("Old backup %1 not removed: %2").arg(url, error.localizedDescription()));
    }
}

QStringList BackupManager::allBackupTreeNames() const
{
    QStringList names;
    const QDir folder(backupsFolder());
    // Folders without a single valid backup are left out, for example one whose only backup
    // failed.
    for (const QString& name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (!backupURLsForTreeName(name).isEmpty()) names.append(name);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) { return QString::localeAwareCompare(a, b) < 0; });
    return names;
}

QStringList BackupManager::backupURLsForTreeName(const QString& treeName) const
{
    // Keeps the lookup inside the backups folder, since a name with a slash could lead out of it.
    if (!BackupManagerDetailNs::isUsableName(treeName)) return {};
    const QDir folder(QDir(backupsFolder()).filePath(treeName));
    // Holds the date beside the path because finding it means reading a file, which should not
    // happen at each comparison of the sort.
    struct Entry {
        QDateTime date;
        QString path;
    };
    QList<Entry> entries;
    // Temporary ".partial-" folders do not match this pattern, so a backup still being built is
    // not picked up.
    for (const QString& name : folder.entryList({QStringLiteral("*.") + BackupManagerDetailNs::PackageExtension}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString path = folder.filePath(name);
        if (BackupManagerDetailNs::isPackage(path)) entries.append({backupDateForURL(path), path});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.date != b.date) return a.date > b.date;
        return a.path > b.path; // same moment: the later suffix is newer
    });
    QStringList urls;
    for (const Entry& entry : entries) urls.append(entry.path);
    return urls;
}

QString BackupManager::displayIconForURL(const QString& url) const
{
    return isAutomaticBackupURL(url) ? QStringLiteral("BackupAutomaticDocIcon") : QStringLiteral("DocIcon");
}

QString BackupManager::displayNameForURL(const QString& url) const
{
    const QString name = BackupManagerDetailNs::readJson(QDir(url).filePath(BackupManagerDetailNs::BackupInfoFileName)).value(QStringLiteral("treeName")).toString();
    if (!name.isEmpty()) return name;
    // Without a record, the enclosing folder gives the name:
    // "Backups/Smith/20240131-142530-123.qvzpkg" yields "Smith".
    return QFileInfo(QDir::cleanPath(url)).dir().dirName();
}

QDateTime BackupManager::backupDateForURL(const QString& url) const
{
    const QString text = BackupManagerDetailNs::readJson(QDir(url).filePath(BackupManagerDetailNs::BackupInfoFileName)).value(QStringLiteral("backupDate")).toString();
    QDateTime date = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (date.isValid()) return date.toUTC();
    // A backup without its record: the time in its name, else the folder's.
    const QString base = QFileInfo(QDir::cleanPath(url)).completeBaseName().left(BackupManagerDetailNs::StampFormat.size());
    // The cut to 19 characters removes a number added to a taken stamp, so "20240131-142530-123-2"
    // still gives its date.
    date = QDateTime::fromString(base, BackupManagerDetailNs::StampFormat);
    if (date.isValid()) {
        // The parsed text is taken as local time although the stamp was written in UTC. This
        // relabels it and keeps the digits, where toUTC() would shift them by the zone's offset.
        date.setTimeSpec(Qt::UTC);
        return date;
    }
    return QFileInfo(url).lastModified().toUTC();
}

QString BackupManager::displayBackupDateForURL(const QString& url) const
{
    const QDateTime date = backupDateForURL(url);
    if (!date.isValid()) return QString();
    return QLocale().toString(date.toLocalTime(), QLocale::ShortFormat);
}

QString BackupManager::displayQVZVersionForURL(const QString& url) const
{
    // Read from the Info.json copied along with the tree, not from the backup's own record; empty
    // if that file or value is missing.
    return BackupManagerDetailNs::readJson(QDir(url).filePath(BackupManagerDetailNs::InfoFileName)).value(QStringLiteral("applicationVersion")).toString();
}

bool BackupManager::isAutomaticBackupURL(const QString& url) const
{
    // A missing or unreadable record gives false, so such a backup is treated as manual and
    // pruning leaves it alone.
    return BackupManagerDetailNs::readJson(QDir(url).filePath(BackupManagerDetailNs::BackupInfoFileName)).value(QStringLiteral("automatic")).toBool();
}

// Removes a folder tree, so the place is checked first: "Backups/Smith/x.qvzpkg" passes, while
// "Backups/x.qvzpkg" and "Backups/Smith/old/x.qvzpkg" are refused for their depth. Canonical paths
// are compared, so a backups folder reached through a link still matches.
bool BackupManager::deleteBackupAtURL(const QString& url, Platform::Error* error)
{
    const QString path = QDir::cleanPath(url);
    const QFileInfo info(path);
    const QString treeFolder = info.dir().absolutePath();
    // Exactly Backups/<tree>/<backup>.qvzpkg, and a real folder (not a link out).
    const bool placed = !info.isSymLink() && info.isDir() && info.suffix() == BackupManagerDetailNs::PackageExtension
                        && Platform::PackageFiles::isInsideFolder(path, backupsFolder())
                        && QFileInfo(QFileInfo(treeFolder).dir().absolutePath()).canonicalFilePath()
                               == QFileInfo(backupsFolder()).canonicalFilePath();
    if (!placed) {
        if (error)
            *error = BackupManagerFiles::makeError(Platform::format(BackupManagerTexts::text("_BackupManager_Error_NotABackupNotRemoved"), url));
        return false;
    }
    if (!QDir(path).removeRecursively()) {
        if (error) *error = BackupManagerFiles::makeError(Platform::format(BackupManagerTexts::text("_BackupManager_Error_BackupNotRemoved"), url));
        return false;
    }
    QDir().rmdir(treeFolder); // only when it is empty now
    return true;
}

// Builds a new package in the databases folder from the backup and returns its path, or an empty
// string on failure. Neither the backup nor the original tree is changed.
QString BackupManager::restoreBackupFromDatabaseURL(const QString& url, Platform::Error* error)
{
    auto fail = [&](const QString& description, const QString& suggestion = {}) {
        if (error) *error = BackupManagerFiles::makeError(description, suggestion);
        Platform::log(QStringLiteral("Restore of %1 failed: %2").arg(url, description));
        return QString();
    };
    const QString backup = QDir::cleanPath(url);
    if (!Platform::PackageFiles::isInsideFolder(backup, backupsFolder()) || !BackupManagerDetailNs::isPackage(backup))
        return fail(Platform::format(BackupManagerTexts::text("_BackupManager_Error_NotABackup"), url));

    // This name may come from the backup's JSON file and goes into a new path, hence the test that
    // follows.
    const QString treeName = displayNameForURL(backup);
    if (!BackupManagerDetailNs::isUsableName(treeName)) return fail(Platform::format(BackupManagerTexts::text("_BackupManager_Error_BackupNoUsableTreeName"), url));
    const QString databases = Platform::AppPaths::ensureDirectory(localDatabasesFolder());
    if (databases.isEmpty()) return fail(BackupManagerTexts::text("_BackupManager_Error_DatabasesFolderNotMade"));

    // The original is open while its package lock is held by anyone.
    QStringList originals{QDir(databases).filePath(treeName + QLatin1Char('.') + BackupManagerDetailNs::PackageExtension)};
    // The tree may have been backed up from outside the databases folder, so the recorded place is
    // checked for an open tree as well as the usual one.
    const QString recorded = BackupManagerDetailNs::readJson(QDir(backup).filePath(BackupManagerDetailNs::BackupInfoFileName)).value(QStringLiteral("originalPath")).toString();
    if (!recorded.isEmpty()) originals.append(recorded);
    for (const QString& original : originals) {
        // An original that no longer exists cannot be open and does not stop the restore.
        if (QFileInfo(original).isDir() && Platform::PackageFiles::isPackageInUse(original))
            return fail(Platform::format(BackupManagerTexts::text("_BackupManager_Error_TreeIsOpen"), treeName),
                        BackupManagerTexts::text("_BackupManager_Recovery_CloseTreeBeforeRestore"));
    }

    // The moment of the backup, not of the restore, in local time, as in "Smith (restored
    // 2024-01-31 15.25.30)". Dots stand in for colons, which Windows does not allow in file names.
    const QString stamp = backupDateForURL(backup).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    const QString baseName = QStringLiteral("%1 (restored %2)").arg(treeName, stamp);
    const QString target = Platform::PackageFiles::uniquePath(QDir::cleanPath(databases), baseName, BackupManagerDetailNs::PackageExtension);

    // Placed in the databases folder itself, so the final rename stays within one directory.
    const QString partial = QDir(databases).filePath(
        QStringLiteral(".restoring-%1").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    Platform::Error e;
    // The chain stops at the first failure, which leaves its reason in e. Backup.json is not among
    // the files copied, so the restored tree carries no backup record.
    bool ok = QDir().mkpath(partial)
              && BackupManagerFiles::copyStore(QDir(backup).filePath(BackupManagerDetailNs::StoreFileName), QDir(partial).filePath(BackupManagerDetailNs::StoreFileName), &e)
              && Platform::PackageFiles::copyFolderContents(QDir(backup).filePath(BackupManagerDetailNs::MediaFolderName), QDir(partial).filePath(BackupManagerDetailNs::MediaFolderName), &e);
    const QString info = QDir(backup).filePath(BackupManagerDetailNs::InfoFileName);
    if (ok && QFileInfo::exists(info))
        ok = Platform::PackageFiles::copyPackageFile(info, QDir(partial).filePath(BackupManagerDetailNs::InfoFileName),
                                                     BackupManagerDetailNs::InfoFileMaximumBytes, &e);
    if (ok) ok = QDir().rename(partial, target);
    if (!ok) {
        QDir(partial).removeRecursively();
        // e is still empty when making the folder or the final rename failed, as those calls do
        // not fill it; the general message is used then.
        return fail(e ? e.localizedDescription() : Platform::format(BackupManagerTexts::text("_BackupManager_Error_BackupNotCopied"), target));
    }
    Platform::log(QStringLiteral("Backup %1 restored to %2").arg(backup, target));
    // Posted after the rename, so observers that read the folder again find the restored tree.
    Platform::NotificationCenter::defaultCenter().postNotificationName(AvailableDatabasesChangedNotification);
    return target;
}
