#pragma once

#include "Platform/Base/Error.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The cloud document storage of this desktop: a folder the user may configure
// (any folder, say one a sync tool keeps), off by default. Its shape follows a
// cloud container: tree packages lie in "<folder>/Databases", and what the
// cloud would know about them (not downloaded yet, downloading, uploading,
// conflict versions) is kept as small files in the hidden state folder
// "<folder>/Databases/.orvanta-cloud". docs/tree-packages.md ("The cloud
// folder") describes the files. Main thread only.
namespace Platform {

// Settings: whether the cloud folder is used (default false) and where it is (a plain path).
inline const QString CloudFolderEnabledKey = QStringLiteral("CloudFolderEnabled");
inline const QString CloudFolderPathKey = QStringLiteral("CloudFolderPath");

// Posted (object: none) when an item's state or a conflict version changes through this class.
inline const QString CloudFolderDidChangeNotification = QStringLiteral("CloudFolderDidChangeNotification");
// Posted when the folder is switched on or off or moved through this class.
inline const QString CloudFolderAvailabilityDidChangeNotification =
    QStringLiteral("CloudFolderAvailabilityDidChangeNotification");

enum class CloudItemStatus {
    Current,       // on this computer and uploaded
    NotDownloaded, // only a placeholder here
    Downloading,   // partly here
    Uploading,     // here, not yet fully uploaded
};

// One database of the cloud folder, present or only announced by a placeholder.
struct CloudItem {
    QString name;                    // file name, "Miller.qvzpkg"
    QString path;                    // "<databases folder>/Miller.qvzpkg"
    CloudItemStatus status = CloudItemStatus::Current;
    bool isPresent = false;          // the package folder exists here
    double percent = 0;              // of the download or upload in progress, 0 to 100
    qint64 size = 0;                 // bytes, as the placeholder announces (else as present)
    QDateTime modificationDate;      // UTC; invalid when unknown
    bool downloadRequested = false;

    bool isDownloaded() const { return isPresent && status != CloudItemStatus::NotDownloaded && status != CloudItemStatus::Downloading; }
    bool isUploading() const { return status == CloudItemStatus::Uploading; }
    bool isUploaded() const { return isDownloaded() && status != CloudItemStatus::Uploading; }
};

// A version of a database: the current one (number 0) or a conflict version
// another computer saved.
struct CloudFileVersion {
    QString itemPath;                // the package the version belongs to
    QString contentPath;             // where its contents lie (the package itself for the current version)
    int number = 0;                  // 0 for the current version
    QString localizedNameOfSavingComputer;
    QDateTime modificationDate;
    bool isConflict = false;
    bool isResolved = false;

    bool isNull() const { return itemPath.isEmpty(); }
};

class CloudFolder {
public:
    static CloudFolder& sharedCloudFolder();

    // --- availability
    bool isEnabled() const;
    void setEnabled(bool enabled);
    QString rootPath() const;
    void setRootPath(const QString& path);
    // Switched on, a folder set, and that folder exists.
    bool isAvailable() const;
    // "<root>/Databases" (created when missing), or empty while not available.
    QString databasesFolderPath() const;

    // --- items
    // Every package of the databases folder and every placeholder, by name.
    QList<CloudItem> items() const;
    // The item at path (a package path in the databases folder); false when there is none.
    bool itemAtPath(const QString& path, CloudItem* item) const;
    // Asks for a placeholder's contents: marks it downloading (0 %) until the
    // contents arrive. False (with an error) for a path that is not an item.
    bool requestDownload(const QString& path, Error* error = nullptr);

    // States, as a sync tool reports them (and as tests put items into them).
    // A placeholder for a database that is not here: name without extension.
    bool setPlaceholder(const QString& name, qint64 size, const QDateTime& modificationDate, Error* error = nullptr);
    bool setDownloading(const QString& path, double percent, Error* error = nullptr);
    bool setUploading(const QString& path, double percent, Error* error = nullptr);
    // Downloaded and uploaded: the state file goes.
    bool markCurrent(const QString& path, Error* error = nullptr);
    // Puts the contents of a package as downloaded at path (a placeholder's or
    // a downloading item's) and marks it current.
    bool completeDownload(const QString& path, const QString& contentsPackage, Error* error = nullptr);

    // Bookkeeping of the databases manager when a package leaves or is renamed.
    void forgetItem(const QString& path);
    void renameItemState(const QString& oldPath, const QString& newPath);

    // --- versions
    CloudFileVersion currentVersionOfItem(const QString& path) const;
    QList<CloudFileVersion> unresolvedConflictVersionsOfItem(const QString& path) const;
    // Every stored version other than the current one, resolved or not.
    QList<CloudFileVersion> otherVersionsOfItem(const QString& path) const;
    // Stores a copy of contentsPackage as a conflict version of the item.
    CloudFileVersion addConflictVersion(const QString& path, const QString& contentsPackage,
                                        const QString& savingComputer, const QDateTime& modificationDate,
                                        Error* error = nullptr);
    // Writes the version's contents to target (replacing what is there).
    bool replaceItem(const CloudFileVersion& version, const QString& target, Error* error = nullptr);
    bool setResolved(const CloudFileVersion& version, bool resolved, Error* error = nullptr);
    bool removeVersion(const CloudFileVersion& version, Error* error = nullptr);

    // --- working copies: a package in the cloud folder is never opened where
    // it lies (a sync tool may replace its files at any moment). It is copied
    // into the cache first and copied back whole after a save.
    QString checkOutItem(const QString& path, Error* error = nullptr);
    bool checkInItem(const QString& workingCopy, const QString& path, Error* error = nullptr);

    // The hidden state folder, "<databases folder>/.orvanta-cloud".
    QString stateFolderPath() const;

private:
    CloudFolder() = default;
    QString stateFilePath(const QString& name) const;
    QString conflictsFolderPath(const QString& name) const;
    bool readState(const QString& name, CloudItem* item) const;
    bool writeState(const CloudItem& item, Error* error);
    bool checkItemPath(const QString& path, QString* name, Error* error) const;
    void postChange() const;
};

} // namespace Platform
