#pragma once

#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Platform/Base/Error.h"
#include "Platform/Services/Cloud/CloudFolder.h"
#include "Platform/UI/ArrayController.h"

#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariantMap>

#include <memory>

// The dialog shown instead of opening a tree of the cloud folder that has
// unresolved conflict versions. It lists the current version and every
// conflict version, and either keeps all of them (each conflict version
// becomes a tree of its own in the local databases folder) or resolves the
// conflict to the selected version. Run application-modally; its result is 1
// when the conflict was resolved to one version (the caller opens the tree
// again), otherwise 0.
//
// Nothing is given up before its replacement is safe: a conflict version is
// removed only after its copy is complete in place, and a copy, replacement
// or resolution that fails is reported and removes no version (the dialog
// then stays open).
class iCloudConflictsSheet : public BaseSheet {
    Q_OBJECT
public:
    static constexpr const char* kNibName = "iCloudConflictsSheet";

    // Keeps the package path and reads its versions; call init() (or use
    // initWithConflictedICloudURL) before opening.
    explicit iCloudConflictsSheet(const QString& conflictedURL);
    ~iCloudConflictsSheet() override;

    // Registers the nib and makes the dialog for the package.
    static std::shared_ptr<iCloudConflictsSheet> initWithConflictedICloudURL(const QString& conflictedURL);
    // Makes the dialog, runs it application-modally and answers its result:
    // 1 resolved to one version, 0 otherwise.
    static int runForConflictedPath(const QString& packagePath);
    // Registers the nib "iCloudConflictsSheet" (once).
    static void registerNib();

    // --- BaseSheet hooks
    QString nibName() const override { return QString::fromLatin1(kNibName); }
    QString titleForHeader() const override;
    void nibDidLoad() override;
    void sheetWillAppear() override;
    QSizeF minSheetSize() const override { return QSizeF(480, 320); }

    // --- actions
    Q_INVOKABLE void keepAllVersions(QObject* sender = nullptr);
    Q_INVOKABLE void resolveConflict(QObject* sender = nullptr);

    // --- state
    QString conflictedURL() const { return conflictedURL_; }
    // The rows: the current version first (when there is one), then the
    // unresolved conflict versions in the cloud's order.
    const QList<Platform::CloudFileVersion>& allConflicts() const { return allConflicts_; }
    Platform::CloudFileVersion currentVersion() const { return currentVersion_; }
    Platform::ArrayController* conflictsArrayController() const { return conflictsArrayController_.data(); }
    void setConflictsArrayController(Platform::ArrayController* controller) { conflictsArrayController_ = controller; }
    AquaSelectionInfoTableView* tableView() const { return tableView_.data(); }
    void setTableView(AquaSelectionInfoTableView* view) { tableView_ = view; }

    // --- naming of kept versions
    // A computer's name made safe as part of a file name: path separators and
    // control characters become spaces, runs of spaces one, leading dots go,
    // trimmed, at most 64 characters; an empty result gives a neutral word.
    static QString sanitizedComputerName(const QString& name);
    // The first free "<base> <computer>.qvzpkg", "<base> <computer> 1.qvzpkg",
    // "<base> <computer> 2.qvzpkg", ... in folder, base being the package's
    // name without its extension. The name never leaves folder.
    static QString pathForKeptVersion(const QString& packagePath, const QString& savingComputer, const QString& folder);

    // The row shown for a version: "savingComputer", "modificationDate" (as
    // text), "modificationDateForSorting", "isCurrent" and "index" (into allConflicts).
    static QVariantMap rowForVersion(const Platform::CloudFileVersion& version, qint64 index);

private:
    // Copies every unresolved conflict version into the local databases
    // folder; on failure removes the copies it made and answers false.
    bool copyConflictVersions(const QList<Platform::CloudFileVersion>& conflicts, QStringList* copies,
                              Platform::Error* error);
    void reportError(const Platform::Error& error);

    QString conflictedURL_;
    QList<Platform::CloudFileVersion> allConflicts_;
    Platform::CloudFileVersion currentVersion_;
    QPointer<Platform::ArrayController> conflictsArrayController_;
    QPointer<AquaSelectionInfoTableView> tableView_;
};
