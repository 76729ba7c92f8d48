#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/Ref.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QObject;

// The setting holding a databases folder the user chose (a plain path); absent for the default folder.
inline const QString DatabasesManager_CustomLocalDatabasePathKey = QStringLiteral("CustomLocalDatabasePath");

// What the lists show of one database. The manager hands out one object per
// database and updates it in place on every refresh, so the same database
// gives the same object for as long as it stays listed. Observable by key
// (the names of the getters below); changes are announced only when a value
// really changes.
class DatabasesManagerDatabaseInfo : public Platform::Object {
public:
    explicit DatabasesManagerDatabaseInfo(const QString& databaseURL);

    QString databaseURL() const { return databaseURL_; }   // the package path
    QDateTime modificationDate() const { return modificationDate_; } // UTC; invalid when unknown
    bool isDownloaded() const { return isDownloaded_; }
    bool isInValidContainer() const { return isInValidContainer_; }     // local or cloud databases folder
    bool isInOrvanta6Container() const { return isInOrvanta6Container_; } // previous version's folder
    bool isICloudDatabase() const { return isICloudDatabase_; }
    double percentageUploaded() const { return percentageUploaded_; }   // 0 to 100
    bool isUploaded() const { return isUploaded_; }
    bool isUploading() const { return isUploading_; }
    double percentageDownloaded() const { return percentageDownloaded_; } // 0 to 100

    QVariant valueForKey(const QString& key) const override;
    QString description() const override;

    // The values of a refresh; announces each key that changes.
    struct Values {
        QDateTime modificationDate;
        bool isDownloaded = true;
        bool isInValidContainer = false;
        bool isInOrvanta6Container = false;
        bool isICloudDatabase = false;
        double percentageUploaded = 100;
        bool isUploaded = true;
        bool isUploading = false;
        double percentageDownloaded = 100;
    };
    void update(const Values& values);

private:
    const QString databaseURL_;
    QDateTime modificationDate_;
    bool isDownloaded_ = true;
    bool isInValidContainer_ = false;
    bool isInOrvanta6Container_ = false;
    bool isICloudDatabase_ = false;
    double percentageUploaded_ = 100;
    bool isUploaded_ = true;
    bool isUploading_ = false;
    double percentageDownloaded_ = 100;
};

using DatabasesManagerDatabaseInfoRef = Platform::Ref<DatabasesManagerDatabaseInfo>;

// The folders tree databases live in: the local databases folder (default
// "<data folder>/Databases", or the folder of the setting
// "CustomLocalDatabasePath"), the cloud folder's databases folder when the
// cloud folder is available, and the previous major version's folder
// "<data folder>/Databases 6", which is only read. Paths are plain absolute
// paths ("file:" URLs are accepted as well).
//
// Nothing is written, moved or removed outside these folders except the
// original of a database the caller asks to move in. Whether a path lies in a
// folder is decided on canonical path components. After every change it
// makes, the manager posts AvailableDatabasesChangedNotification; when the
// cloud folder is switched on or off, DatabasesManager_iCloudAvailabilityChangedNotificationName.
// Both are posted on the main thread. Main thread only otherwise.
class DatabasesManager {
public:
    static DatabasesManager* sharedDatabasesManager();

    // At launch: creates the local and temporary folders, takes note of the
    // cloud folder's state and drops infos of databases no longer there.
    // Here and on every scan of the lists, the staging folders of imports
    // that ended without finishing (see StagedPackage) are removed.
    void startup();
    // On every activation: posts the availability notification (and a databases
    // change) when the cloud folder was switched or moved meanwhile.
    void checkIfICloudAccountChanged();

    QString pathToOrvantaTempFolder();
    void cleanupOrvantaTempFolder();

    QString localDatabasesURL();
    bool iCloudAvailable();
    QString urlToDatabasesFolderInUbiquityContainer(); // empty while the cloud folder is not available
    QString orvanta6DatabasesURL();

    // Brings a database (a package, or a file of an earlier layout) into the
    // local folder, under "Name 2.ext" and so on when its name is taken.
    // The path of the copy (moved database), or a null string on failure.
    QString copyDatabaseAtURLtoContainer(const QString& url, Platform::Error* error = nullptr);
    QString moveDatabaseAtURLtoContainer(const QString& url, Platform::Error* error = nullptr);

    // The info of a database (listed or not); null when nothing is there.
    DatabasesManagerDatabaseInfoRef databaseInfoForDatabaseURL(const QString& url);

    QStringList localDatabaseNames(); // without extension, sorted
    // "<local folder>/<name>.qvzpkg"; empty for a name that may not be a file name.
    QString urlForLocalDatabaseName(const QString& name);
    // The cloud package of that name (present or announced), else a null string.
    QString urlForiCloudDatabaseName(const QString& name);
    static bool isRunningInSandbox() { return false; }

    bool isDatabaseAtURLInICloud(const QString& url);
    // A null error on success, else the error to present.
    Platform::Error moveDatabaseAtURLToiCloud(const QString& url);
    Platform::Error moveDatabaseAtURLFromiCloud(const QString& url);

    // Renames a package of the local or cloud folder; newName is without extension.
    bool renameDatabaseAtURL(const QString& url, const QString& newName, Platform::Error* error = nullptr);
    // Removes a package of the local or cloud folder (to the desktop trash where there is one).
    bool deleteDatabaseAtURL(const QString& url, Platform::Error* error = nullptr);
    // A cloud database stuck downloading: moves what is here into the local
    // folder; with nothing here yet, asks for the download again and reports that.
    bool rescueDatabaseAtURLFromiCloud(const QString& url, Platform::Error* error = nullptr);

    // Local databases, those of the previous version's folder not yet brought
    // over, and the cloud folder's databases that are here at least in part.
    QList<DatabasesManagerDatabaseInfoRef> allDatabaseInfosIncludingPartialiCloudDatabases();
    // Cloud databases of which nothing is here yet.
    QList<DatabasesManagerDatabaseInfoRef> notDownloadedButAvailableDatabaseInfos();

    void resetCustomLocalDatabaseURLToContainer();
    // Uses path as the local folder (created when missing); with migrate, the
    // databases of the current folder are moved there first. On a failed move
    // the folder is still switched, the databases not moved stay where they were
    // and the error says so.
    bool setCustomLocalDatabaseURL(const QString& path, bool migrateDatabasesAtCurrentURL, Platform::Error* error = nullptr);

    // Whether deleted databases go to the desktop trash (default) or are removed.
    void setMovesDeletedDatabasesToTrash(bool toTrash) { movesToTrash_ = toTrash; }

private:
    DatabasesManager();
    enum class Location { None, Local, Cloud, Orvanta6 };
    Location locationOfPackage(const QString& path);
    QString bringIntoContainer(const QString& url, bool move, Platform::Error* error);
    DatabasesManagerDatabaseInfoRef infoForPath(const QString& path, bool keep);
    bool refreshInfo(DatabasesManagerDatabaseInfo* info);
    void removeAbandonedStagingFolders();
    void postDatabasesChanged();
    void postAvailabilityChanged();
    void cloudAvailabilityMayHaveChanged();
    QString cloudStateSignature();

    std::unique_ptr<QObject> context_; // observations end with the manager
    QHash<QString, DatabasesManagerDatabaseInfoRef> infos_;
    QString lastCloudSignature_;
    bool movesToTrash_ = true;
};
