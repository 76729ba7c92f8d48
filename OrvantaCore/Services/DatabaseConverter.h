#pragma once

#include "Platform/Base/Error.h"

#include <QString>

#include <atomic>

class ProgressWindowProtocol;

// Turns a tree of an earlier layout into a current package:
//  - ".qvzsql": a bare store file;
//  - ".qvz": the bare store compressed with qCompress after the bytes "ORVZQVZ1"
//    (uncompressed a piece at a time, to at most 2 GiB);
//  - ".qvzpkg" packages whose store has an older database version.
// The work is done on copies in the temporary folder; the new package is built
// under a hidden name beside the target, checked (it opens with the current
// model and holds as many objects of every entity as the source) and only then
// moved to the target. The original is never written; on failure or cancel
// only the half-made copies are removed.
// A job on a worker thread passes a ProgressWindowProxy as its window.
class DatabaseConverter {
public:
    static constexpr int ErrorCode = 1200;          // domain "Orvanta": conversion failed
    static constexpr int CancelledErrorCode = 1201; // the user cancelled

    // The database version of the tree at path when it must be converted
    // (a bare layout always must; its store's version, 0 when it has none),
    // else -1. A version above the current one means a newer application
    // wrote it: the caller refuses it.
    static int checkIfDatabaseAtPathNeedsMigration(const QString& path);
    // What changes for the user when converting from version (possibly empty).
    static QString changesStringForConversionFromVersion(int version);
    // A fresh package path in the temporary folder that does not exist yet.
    static QString randomIntermediateTargetPathForMigration();
    // "<cache>/orvanta-temp".
    static QString temporaryFolder();
    // Removes from the temporary folder what conversions of processes that
    // are gone left there (a kill or a crash half-way). What a running
    // instance is working on stays: its items carry the id of a lock it holds.
    static void removeLeftovers();

    DatabaseConverter() = default;

    // Shown and updated during convertDatabaseAtPath; not owned.
    void setProgressWindow(ProgressWindowProtocol* window) { progressWindow_ = window; }
    ProgressWindowProtocol* progressWindow() const { return progressWindow_; }

    // A null error on success; then targetPath is a current package.
    Platform::Error convertDatabaseAtPath(const QString& path, int version, const QString& targetPath);

    // Any thread; the conversion stops at its next step.
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const;

private:
    ProgressWindowProtocol* progressWindow_ = nullptr;
    std::atomic<bool> cancelled_{false};
};
