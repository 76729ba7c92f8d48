#pragma once

#include "Platform/Base/Guarded.h"
#include "Platform/Base/Error.h"

#include <QImage>
#include <QLockFile>
#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <memory>

namespace Platform { class ManagedObjectContext; }

// Error domain and codes of the framework.
inline const QString OrvantaErrorDomain = QStringLiteral("Orvanta");
enum CoreDataPackageControllerErrorCode {
    CoreDataPackageControllerNewerDatabaseVersionError = 1000, // written by a newer version: refused
    CoreDataPackageControllerNeedsMigrationError = 1001,       // an older database version: convert first
    CoreDataPackageControllerNotAPackageError = 1002,          // not a tree package (or a missing store file)
    CoreDataPackageControllerDamagedError = 1003,              // the store cannot be read
    CoreDataPackageControllerInUseError = 1004,                // locked by another opener
    CoreDataPackageControllerFileError = 1005,                 // a file could not be written, copied or moved
    CoreDataPackageControllerNotOpenError = 1006,
    CoreDataPackageControllerUnsafeFileError = 1007,           // a file of the package is no plain file, too large or leads out of it
};

// Optional calls a package controller makes on its owner (none are made yet;
// the document adopts it without answering any).
class CoreDataPackageControllerDelegateProtocol {
public:
    virtual ~CoreDataPackageControllerDelegateProtocol() = default;
};

// One tree package: a folder "<Name>.qvzpkg" holding the store "Tree.sqlite",
// the media folder "Media" and "Info.json" (see docs/tree-packages.md).
//
// Controllers live in a registry keyed by the package path. Every controller
// handed out by getOrCreatePackageControllerForURL or getPackageControllerForURL
// is handed back with removePackageController; the registry forgets it when
// the last user has handed it back.
//
// Errors use the domain OrvantaErrorDomain ("Orvanta"). A package that is
// refused is left exactly as it was: checks read the store read-only before
// the package is locked or anything is written.
class CoreDataPackageController : public QObject {
public:
    static inline const QString PackageExtension = QStringLiteral("qvzpkg");
    static inline const QString StoreFileName = QStringLiteral("Tree.sqlite");
    static inline const QString MediaFolderName = QStringLiteral("Media");
    static inline const QString InfoFileName = QStringLiteral("Info.json");
    static inline const QString LockFileName = QStringLiteral(".orvanta-lock");
    // Further metadata keys (besides the exported ones in OrvantaCoreConstants.h).
    static inline const QString MetadataApplicationVersionKey = QStringLiteral("applicationVersion");
    static inline const QString MetadataModificationDateKey = QStringLiteral("modificationDate");
    static inline const QString MetadataDatabaseVersionKey = QStringLiteral("databaseVersion");

    // --- the registry
    // The controller for the path, made and registered when there is none.
    // An empty path makes a new tree at a fresh place in the temporary folder
    // (isTemporaryURL() is true until the package is moved out of it).
    static std::shared_ptr<CoreDataPackageController> getOrCreatePackageControllerForURL(const QString& path);
    // The controller of a tree that is open now, else null.
    static std::shared_ptr<CoreDataPackageController> getPackageControllerForURL(const QString& path);
    static void removePackageController(const std::shared_ptr<CoreDataPackageController>& controller);
    // Whether the tree at path is open in this process now (also a tree of
    // the cloud folder, whose lock lies in its working copy). Takes no use.
    static bool isPackageOpen(const QString& path);
    static void removePackageController(CoreDataPackageController* controller);
    // Whether any registered controller has its tree open.
    static bool isAnyPackageControllerInUse();

    // A controller outside the registry (workers, tests).
    explicit CoreDataPackageController(const QString& path);
    ~CoreDataPackageController() override;

    // Opens the package, making it first when nothing is at the path. Null on
    // success. Older model versions are upgraded (and the stored caches
    // recomputed); a newer database or model version is refused with code 1000.
    Platform::Error open();
    bool isOpen() const { return context_ != nullptr; }
    Platform::ManagedObjectContext* managedObjectContext() const { return context_.get(); }
    // Saves the context together with the metadata (database ID, counts,
    // versions), then rewrites Info.json. Null on success.
    Platform::Error save();
    // Releases the store and the lock; unsaved changes are dropped.
    void close();
    // Closes, then removes the package folder. Null on success.
    Platform::Error deletePackage();

    // A tree of the cloud folder answers its place there, not its working copy.
    QString url() const { return cloudPath_.isEmpty() ? path_ : cloudPath_; }
    // Moves the package (open or not) to a new path and posts
    // CoreDataPackageControllerURLDidChange with this controller. Moving to
    // the current path does nothing. Null on success.
    Platform::Error changeURLTo(const QString& path);
    // A new tree never saved anywhere: its package lies in the temporary folder.
    bool isTemporaryURL() const;

    // The metadata of the open store (pending values included), else of the package on disk.
    QVariant metadataValueForKey(const QString& key) const;

    // Copies the package to a new path that must not exist yet. An open store
    // is copied as last saved, through SQLite's online backup, so the copy is
    // consistent while the tree changes. Media are copied when
    // includingResources, else the copy gets an empty media folder.
    Platform::Error copyToURL(const QString& path, bool includingResources) const;

    CoreDataPackageControllerDelegateProtocol* delegate() const { return delegate_; }
    void setDelegate(CoreDataPackageControllerDelegateProtocol* delegate) { delegate_ = delegate; }

    // --- packages on disk, without opening them
    // Info.json's values (falling back to the store, read-only, when it is
    // missing or damaged); empty when neither can be read. Never writes.
    static QVariantMap metadataForPackageAtURL(const QString& path);
    // Why the files of the package may not be read (a package made elsewhere
    // may hold a device, a pipe or a link where its metadata, store or lock
    // file belongs, or an info file too large to be one): the error, or a
    // null error when they may. Opens nothing, so it never blocks.
    static Platform::Error refusalForPackageAtURL(const QString& path);
    // What opening the package would refuse, found read-only before anything
    // of it is copied or moved: its files (as above), an info file that is
    // not one of ours, a store that is missing, damaged, not a tree's or of a
    // newer version. A store that must be converted first passes.
    static Platform::Error checkPackageAtURL(const QString& path);
    // A picture of the package. Mode 0: a card with the initial of the tree's
    // name. Mode 1: the same card with the tree's name and person count below.
    static QImage generateIconForPackageControllerAtURL(const QString& path, const QSize& size, int mode);
    static QImage generateIconForPackageControllerAtURL(const QString& path);
    // The name a user sees: the folder name without the extension.
    static QString displayNameForPackageAtURL(const QString& path);
    static QString storePathForPackage(const QString& packagePath);

    // Registers the defaults of the name and date format settings (name
    // format 0, sorting format = the name format, sorting includes name
    // prefix YES, the standard date formats).
    static void setStandardUserDefaults();

private:
    Platform::Error createPackage();
    Platform::Error openExisting();
    Platform::Error openFromCloudFolder();
    Platform::Error checkInToCloudFolder();
    void discardWorkingCopy();
    void writeInfoFile() const;
    QVariantMap currentMetadata() const;
    void releaseLock();

    QString path_;
    // Set while a tree of the cloud folder is open from its working copy (path_).
    QString cloudPath_;
    std::unique_ptr<Platform::ManagedObjectContext> context_;
    std::unique_ptr<QLockFile> lock_;
    QString databaseID_;
    Platform::Guarded<CoreDataPackageControllerDelegateProtocol> delegate_;
};
