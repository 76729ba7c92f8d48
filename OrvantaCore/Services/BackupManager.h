#pragma once

#include "Platform/Base/Error.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <functional>


// Posted on the main thread when a backup started by copyDatabaseAtURLToBackup
// has ended. userInfo: "url" (the tree), "backupURL" (empty on failure),
// "error" (the description, empty on success), "automatic" (bool).
inline const QString BackupManagerDidFinishBackupNotification = QStringLiteral("BackupManagerDidFinishBackupNotification");
// The setting that switches automatic backups (on by default).
inline const QString BackupManagerCreateAutomaticBackupsKey = QStringLiteral("CreateAutomaticBackups");
// Where the local databases live when the user chose a folder of their own.
inline const QString BackupManagerCustomLocalDatabasePathKey = QStringLiteral("CustomLocalDatabasePath");

// Backups of tree packages in "<data>/Backups/<tree name>/<timestamp>.qvzpkg".
// The store is copied with SQLite's online backup from a read connection of
// its own, so a tree that is open and being saved copies consistently; the
// media folder and Info.json come along, and Backup.json records when and how
// the backup was made. Only automatic backups are pruned (the newest ten per
// tree stay); the user's own backups stay until the user deletes them.
class BackupManager : public QObject {
public:
    static constexpr int MaximumAutomaticBackupsPerTree = 10;
    static constexpr int ErrorCode = 1100; // domain "Orvanta"

    static BackupManager* sharedBackupManager();

    BackupManager();
    ~BackupManager() override;

    // "<data>/Backups".
    static QString backupsFolder();
    // The setting "CustomLocalDatabasePath", else "<data>/Databases".
    static QString localDatabasesFolder();

    using Completion = std::function<void(const QString& backupURL, const Platform::Error& error)>;
    // Starts the backup on a worker thread; the completion (and the
    // notification) follow on the main thread. False (and nothing started)
    // for an automatic backup while "CreateAutomaticBackups" is off.
    bool copyDatabaseAtURLToBackup(const QString& url, bool isAutomaticBackup, Completion completion = {});
    // The same work on the calling thread: the backup's path, or empty with error.
    QString copyDatabaseAtURLToBackupSynchronously(const QString& url, bool isAutomaticBackup,
                                                   Platform::Error* error = nullptr);
    // Blocks until every started backup has ended (termination, tests); their
    // completions still arrive through the event loop.
    void waitForRunningBackups();

    QStringList allBackupTreeNames() const;
    // Newest first.
    QStringList backupURLsForTreeName(const QString& treeName) const;
    QString displayIconForURL(const QString& url) const;
    QString displayNameForURL(const QString& url) const;
    QString displayBackupDateForURL(const QString& url) const;
    QDateTime backupDateForURL(const QString& url) const;
    // The version of the application that wrote the tree, from its Info.json.
    QString displayQVZVersionForURL(const QString& url) const;
    bool isAutomaticBackupURL(const QString& url) const;

    // Only a backup package inside the backups folder is removed.
    bool deleteBackupAtURL(const QString& url, Platform::Error* error = nullptr);
    // Copies the backup into the local databases folder as a new package
    // "<Name> (restored <date>)"; refused while the original tree is open.
    // The new package's path, or empty with error.
    QString restoreBackupFromDatabaseURL(const QString& url, Platform::Error* error = nullptr);

private:
    void pruneAutomaticBackups(const QString& treeName);

    QThreadPool pool_;
};

// File work shared by the backup manager and the database converter.
namespace BackupManagerFiles {

// Copies the SQLite database at source into a new file destination through
// the online backup API, reading from a connection of its own. The source
// must be a store of ours; it is never written.
bool copyStore(const QString& source, const QString& destination, Platform::Error* error);
Platform::Error makeError(const QString& description, const QString& suggestion = {});

} // namespace BackupManagerFiles
