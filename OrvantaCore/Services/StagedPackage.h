#pragma once

#include "Platform/Base/Error.h"

#include <QString>

#include <memory>

class CoreDataPackageController;

// A new tree package that appears at its final place only when it is
// complete, so that a crash or a kill at any moment leaves either no tree
// there or a whole one.
//
// The package is built inside a hidden staging folder beside its final place,
//     "<folder>/.orvanta-staging-<uuid>/<Name>.qvzpkg"
// so it keeps the name the user sees (errors name it as they would anyway),
// and lies on the same file system: finishing is one rename(2) of the package
// folder, which refuses a target that exists (also an empty folder). The
// staging folder holds a lock (".orvanta-lock") for as long as its builder
// runs; nothing lists what is inside it (the databases folder's lists skip
// names starting with a dot, the cloud folder lists only "*.qvzpkg").
//
// Use: create, open the packageController() (which makes the package), fill
// and save it, then finish(). Anything else (an error, a cancel, destroying
// the object) deletes the staged package with its staging folder. Folders of
// builders that died meanwhile are removed by removeAbandonedStagingFolders,
// which the databases manager runs at start-up and on every scan.
//
// Errors use the domain "Orvanta", code 1005. Main thread only (one builder
// per object; several builders, in this process or others, may stage beside
// the same place at once: the first to finish wins, the others fail cleanly).
class StagedPackage {
public:
    static inline const QString StagingFolderPrefix = QStringLiteral(".orvanta-staging-");
    // The name a staging folder has while it is made and locked, before it
    // is renamed to its staging name: the prefix, the maker's process number,
    // a dash and a UUID.
    static inline const QString MakingFolderPrefix = QStringLiteral(".orvanta-making-");

    // Makes the staging folder beside finalPath and locks it. Null, with
    // *error set, when something is at finalPath already, when its folder is
    // missing, or when the staging folder cannot be made.
    static std::unique_ptr<StagedPackage> create(const QString& finalPath, Platform::Error* error);
    // Discards the package unless it was finished.
    ~StagedPackage();
    StagedPackage(const StagedPackage&) = delete;
    StagedPackage& operator=(const StagedPackage&) = delete;

    // The controller of the package inside the staging folder, outside the
    // controllers' registry; open() makes the package. Valid until finish or
    // discard.
    CoreDataPackageController* packageController() const { return controller_.get(); }
    QString finalPath() const { return finalPath_; }
    QString stagingPath() const;        // where the package lies while staged
    QString stagingFolderPath() const { return stagingFolder_; }

    // Closes the package (unsaved changes are dropped), writes every file and
    // folder of it to the disk, and renames it to the final path, then syncs
    // the final folder and removes the staging folder. Null on success. On
    // failure, including a final path that was taken meanwhile (which is left
    // as it is), the staged package is deleted and the error says why.
    Platform::Error finish();
    // Closes and deletes the staged package and its staging folder; does
    // nothing after finish or a discard.
    void discard();

    // Whether name is one a staging folder gets, or has while it is made (a
    // prefix, the maker's process number while made, and a UUID).
    static bool isStagingFolderName(const QString& name);
    // The process number in the name of a folder being made; 0 when none.
    static qint64 makerOfFolderName(const QString& name);
    // Removes the staging folders in folder whose builder is gone: the lock is
    // held by no running process or missing; a folder still being made (with
    // the making prefix) without a lock once its maker's process has ended
    // or it has not changed for a minute.
    // Folders of running builders, here or in other processes, are kept.
    // Answers how many were removed; each removal is logged.
    static int removeAbandonedStagingFolders(const QString& folder);

private:
    StagedPackage(const QString& finalPath, const QString& stagingFolder);

    QString finalPath_;
    QString stagingFolder_;
    void releaseLock();

    int lock_ = -1; // the open lock file, locked exclusively while the builder runs
    std::unique_ptr<CoreDataPackageController> controller_;
    bool done_ = false;
};
