/*
 * Lets the user choose, reset and see the folder that holds the family trees, and finds a chosen
 * folder again at a later start. Choosing goes from the open-trees check through the folder panel
 * to selectCustomDatabasePathDidEnd, which checks again, tests writing, asks about moving trees
 * and switches the DatabasesManager. The manager knows the folder in use; the user defaults hold
 * only a bookmark, which restoreCustomDatabasePath turns back into a folder. Choosing and
 * resetting are both refused while a tree is open.
 */
#include "Classes/Application/PreferencePaneDatabase.h"

#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/Window.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QUrl>

namespace PreferencePaneDatabaseFile {

// Text of the main bundle's default table, English when it has none.
QString text(const QString& key, const QString& english)
{
    // A lookup without an entry gives back the key itself, so an answer equal to the key means
    // there is no text and the English one is used.
    const QString found = Platform::localizedString(key);
    return found == key ? english : found;
}

QString canonicalFolder(const QString& path)
{
    // Resolves symbolic links so that two spellings of one folder compare equal. The canonical
    // path is empty when nothing exists there, hence the fallback to the merely cleaned path.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

// Whether files can really be made in the folder (permission bits alone do
// not tell: read-only mounts, access lists).
bool canWriteInFolder(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isDir()) return false;
    // Opening the probe creates a real file with a unique name in place of the X's; it is deleted
    // again when the probe goes out of scope.
    QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".orvanta-write-test-XXXXXX")));
    return probe.open();
}

void showAlert(const QString& message, const QString& informative)
{
    Platform::Alert* alert = Platform::Alert::alertWithMessageText(
        message, Platform::localizedString(QStringLiteral("_Common_OKButton"), QStringLiteral("CoreCommon"),
                                           QStringLiteral("OrvantaCore")),
        QString(), QString(), informative);
    alert->runModal();
}

} // namespace PreferencePaneDatabaseFile

PreferencePaneDatabase::PreferencePaneDatabase(QObject* parent)
    : VLPreferencePane(parent)
{
}

// A bookmark here is the folder's file URL: the folder is found again by its
// path, and a folder no longer there makes the bookmark stale.
QByteArray PreferencePaneDatabase::bookmarkDataForFolder(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isAbsolute() || !QFileInfo(path).isDir()) return {};
    return QUrl::fromLocalFile(PreferencePaneDatabaseFile::canonicalFolder(path)).toEncoded();
}

QString PreferencePaneDatabase::folderForBookmarkData(const QByteArray& data, bool* stale)
{
    // Set before the early returns, so data that cannot be decoded gives an empty path with stale
    // false. Callers have to test both results.
    if (stale) *stale = false;
    const QUrl url = QUrl::fromEncoded(data, QUrl::StrictMode);
    if (data.isEmpty() || !url.isValid() || !url.isLocalFile()) return {};
    const QString path = QDir::cleanPath(url.toLocalFile());
    if (!QFileInfo(path).isAbsolute()) return {};
    // A stale bookmark still returns its path; the flag alone says that the folder is not there at
    // the moment.
    if (stale) *stale = !QFileInfo(path).isDir();
    return path;
}

void PreferencePaneDatabase::restoreCustomDatabasePath()
{
    const QByteArray data = Platform::UserDefaults::standardUserDefaults()->dataForKey(BookmarkDataKey);
    if (data.isEmpty()) return;
    bool stale = false;
    const QString folder = folderForBookmarkData(data, &stale);
    // The default folder stays in use; the bookmark is kept for a later start
    // (a disk that is not mounted now may be again).
    if (stale || folder.isEmpty()) return;
    Platform::Error error;
    // Restoring never moves trees, and a failure is only logged: the bookmark remains and no alert
    // appears.
    if (!DatabasesManager::sharedDatabasesManager()->setCustomLocalDatabaseURL(folder, false, &error))
        Platform::log(QStringLiteral("The databases folder %1 could not be restored: %2").arg(folder, error.localizedDescription()));
}

// Returns true when the caller has to stop; the user has then already seen the alert.
bool PreferencePaneDatabase::checkIfDatabasesAreOpenAndAlertIfOpen()
{
    using PreferencePaneDatabaseFile::text;
    if (!CoreDataPackageController::isAnyPackageControllerInUse()) return false;
    PreferencePaneDatabaseFile::showAlert(
        text(QStringLiteral("_PreferencePaneDatabase_DatabasesInUseMessage"),
             QStringLiteral("Please close all family trees first.")),
        text(QStringLiteral("_PreferencePaneDatabase_DatabasesInUseInformative"),
             QStringLiteral("The folder of your family trees cannot be changed while a family tree is open.")));
    return true;
}

void PreferencePaneDatabase::selectCustomDatabasePathDidEnd(const QString& path, int returnCode)
{
    using PreferencePaneDatabaseFile::text;
    if (returnCode != Platform::ModalResponseOK || path.isEmpty()) return;
    // A tree may have been opened while the panel was up.
    if (checkIfDatabasesAreOpenAndAlertIfOpen()) return;
    // Tested before the question about moving, so the user is not asked about a folder that cannot
    // take the trees.
    if (!PreferencePaneDatabaseFile::canWriteInFolder(path)) {
        PreferencePaneDatabaseFile::showAlert(
            Platform::format(text(QStringLiteral("_PreferencePaneDatabase_FolderNotWritableMessage"),
                                  QStringLiteral("The folder “%@” cannot be used for your family trees.")),
                             QDir::toNativeSeparators(path)),
            text(QStringLiteral("_PreferencePaneDatabase_FolderNotWritableInformative"),
                 QStringLiteral("Files cannot be saved in this folder. Please choose a folder you can write to.")));
        return;
    }

    Platform::Alert* question = Platform::Alert::alertWithMessageText(
        text(QStringLiteral("_PreferencePaneDatabase_MigrateToNewFolderMessage"),
             QStringLiteral("Move your family trees to the new folder?")),
        text(QStringLiteral("_PreferencePaneDatabase_MigrateToNewFolderMigrateButton"), QStringLiteral("Move Trees")),
        text(QStringLiteral("_PreferencePaneDatabase_MigrateToNewFolderDoNotMigrateButton"), QStringLiteral("Don’t Move")),
        QString(),
        text(QStringLiteral("_PreferencePaneDatabase_MigrateToNewFolderInformative"),
             QStringLiteral("The family trees of the current folder can be moved into the new folder. Trees that are "
                            "not moved stay where they are and no longer appear in the list of trees.")));
    // Only the first button moves trees; any other answer still switches the folder but leaves the
    // trees where they are.
    const bool migrate = question->runModal() == Platform::AlertDefaultReturn;

    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    Platform::Error error;
    // A false result does not prove that the folder was refused, since moving trees may have
    // failed after the switch. What gets recorded is decided below by asking the manager.
    if (!manager->setCustomLocalDatabaseURL(path, migrate, &error) && !error.isNull())
        Platform::Alert::alertWithError(error)->runModal();

    // Recorded only when the manager now uses the folder (it refuses some,
    // and keeps the folder when only moving trees failed).
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // Both sides are made canonical, so "/data/trees/" and "/data/trees" count as the same folder
    // and a link to it does not look like a refusal.
    const bool switched = PreferencePaneDatabaseFile::canonicalFolder(manager->localDatabasesURL()) ==
                          PreferencePaneDatabaseFile::canonicalFolder(path);
    if (switched) {
        const QByteArray bookmark = bookmarkDataForFolder(path);
        // Without a new bookmark the old one must go too, or the next start would return to the
        // previous folder.
        if (bookmark.isEmpty()) defaults->removeObjectForKey(BookmarkDataKey);
        else defaults->setObject(bookmark, BookmarkDataKey);
    }
    // Runs after a refusal as well, so the pane shows the folder the manager really uses.
    update();
}

void PreferencePaneDatabase::selectCustomDatabasePath(QObject*)
{
    if (checkIfDatabasesAreOpenAndAlertIfOpen()) return;
    Platform::OpenPanel* panel = Platform::OpenPanel::openPanel();
    panel->setCanChooseDirectories(true);
    panel->setCanChooseFiles(false);
    panel->setCanCreateDirectories(true);
    panel->setDirectoryURL(DatabasesManager::sharedDatabasesManager()->localDatabasesURL());
    QWidget* window = contentView() ? contentView()->window() : nullptr;
    // A host window of another widget class is treated like having no window.
    if (window && !qobject_cast<Platform::Window*>(window)) window = nullptr;
    // The pane or the panel may be destroyed before the answer comes. Without the pane nothing
    // happens; without the panel the path is empty, which ends selectCustomDatabasePathDidEnd at
    // its first test.
    QPointer<PreferencePaneDatabase> self(this);
    QPointer<Platform::OpenPanel> guardedPanel(panel);
    panel->beginSheetModalForWindow(window, [self, guardedPanel](int response) {
        if (!self) return;
        self->selectCustomDatabasePathDidEnd(guardedPanel ? guardedPanel->URL() : QString(), response);
    });
}

void PreferencePaneDatabase::resetCustomDatabasePath(QObject*)
{
    if (checkIfDatabasesAreOpenAndAlertIfOpen()) return;
    DatabasesManager::sharedDatabasesManager()->resetCustomLocalDatabaseURLToContainer();
    // If the bookmark stayed, restoreCustomDatabasePath would bring the custom folder back at a
    // later start.
    Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(BookmarkDataKey);
    update();
}

void PreferencePaneDatabase::update()
{
    VLPreferencePane::update();
    if (currentDatabasePath_)
        currentDatabasePath_->setText(
            QDir::toNativeSeparators(DatabasesManager::sharedDatabasesManager()->localDatabasesURL()));
}

#include "moc_PreferencePaneDatabase.cpp"
