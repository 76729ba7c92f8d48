/*
 * Runs the application around its open trees: launch and shutdown, the tree chooser, timed
 * auto-saving, handing the current pane to another device, and turning files into documents.
 * makeDocumentWithContentsOfURL closes the chooser and splits by file suffix. A database passes
 * the folder, conflict, download and version checks before the base class reads it; another file
 * is imported as GEDCOM into a staged package, which then takes the same database route. Openings
 * that are refused or cancelled lead back to the chooser. awakeFromNib has to run before
 * applicationWillFinishLaunching, which reads the defaults it sets up. The auto-save timer and the
 * Handoff activity are replaced, not stacked.
 */
#include "Classes/Application/MyDocumentController.h"

#include "Classes/Application/PreferencePaneDatabase.h"
#include "Classes/Application/VLPreferenceWindowController.h"
#include "Classes/Application/iCloudConflictsSheet.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/FunctionPanes/PathPaneContainerWindow.h"
#include "Classes/FunctionPanes/PathButtonBarView.h"
#include "Classes/FunctionPanes/PathPaneContainerControllerPlaceholder.h"
#include "Classes/Application/StartupWindowController.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/CustomSaveSheetController.h"
#include "Classes/Foundation/ProgressWindow.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Label.h"
#include "OrvantaCore/Services/BackupManager.h"
#include "OrvantaCore/Services/CoreDataModelHelper.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabaseConverter.h"
#include "OrvantaCore/Services/DatabaseMediaRecompressor.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "OrvantaCore/Services/HistoryDatabase.h"
#include "OrvantaCore/Services/StagedPackage.h"
#include "Platform/Base/MemoryRelease.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Base/Workspace.h"
#include "Platform/Services/Cloud/CloudFolder.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/Sound.h"
#include "Platform/UI/Window.h"
#include "Platform/UI/WindowController.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTemporaryFile>

using Platform::Document;
using Platform::Error;
using Platform::UserDefaults;

namespace MyDocumentControllerFile {

const QString kAutoSaveActive = QStringLiteral("AutoSaveActive");
const QString kAutoSaveInterval = QStringLiteral("AutoSaveInterval");
// Raised by one in applicationWillFinishLaunching and read again by isUserQuestAllowedNow.
const QString kLaunchCount = QStringLiteral("LaunchCountV74");
// 1 opens the first recent document, or the chooser when there is none; 0 opens the chooser; with
// another value the launch opens neither.
const QString kStartupAction = QStringLiteral("startupAction");
const QString kSampleTreeHasBeenCopied = QStringLiteral("SampleTreeHasBeenCopied");
const QString kReopenStartupWindow = QStringLiteral("reopenStartupWindowOnLastDocumentClose");
// Kept without its dot, so code that builds or strips a file name has to add the dot itself.
const QString kPackageExtension = QStringLiteral("qvzpkg");

// Looks the key up in the default table. The key has to be plain Latin-1, because it is converted
// with fromLatin1.
QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key));
}

// Titles shared with the core library, such as those of the OK and Cancel buttons, come from its
// own table and bundle; text() would look for them in the wrong place.
QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// An application-modal alert; the response.
int runAlert(const QString& message, const QString& informative, const QStringList& buttons,
             const QString& iconName = QString())
{
    Platform::Alert alert;
    alert.setMessageText(message);
    alert.setInformativeText(informative);
    // The order of the titles matters: callers that ask a question put the confirming button first
    // and compare the response with AlertFirstButtonReturn, so swapping two titles would turn a
    // refusal into consent.
    for (const QString& button : buttons) alert.addButtonWithTitle(button);
    if (!iconName.isEmpty()) alert.setIconName(iconName);
    return alert.runModal();
}

// A free-standing, indeterminate progress window, opened.
std::shared_ptr<ProgressWindow> openProgressWindow(const QString& icon, const QString& headline,
                                                   const QString& informative, const QString& underIndicator = {})
{
    auto window = ProgressWindow::initWithWindowForSheet(nullptr);
    window->setIcon(icon);
    window->setHeadlineTextString(headline);
    window->setInformativeTextString(informative);
    if (!underIndicator.isEmpty()) window->setProgressTextUnderIndicator(underIndicator);
    window->setProgress(-1);
    window->open();
    // Closing is left to the caller. The functions here close the window before they show a
    // further alert or return, on their failure paths as well.
    return window;
}

// Resolves links for a path that exists. For one that does not, canonicalFilePath() is empty and
// the path is just made absolute and cleaned, so "/t/a/../b" becomes "/t/b". Two spellings of one
// existing item therefore compare equal, while a path yet to be created keeps links in its parent
// folders unresolved. That matters when it is compared with a folder that does exist.
QString absoluteClean(const QString& path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return QDir::cleanPath(canonical.isEmpty() ? info.absoluteFilePath() : canonical);
}

// Removes a file, or a folder with its contents. A link to a folder is removed as a link, so that
// the folder it points to keeps its contents. A path where nothing exists counts as success, which
// lets callers clean up without checking first.
bool removeItem(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) return QDir(path).removeRecursively();
    // exists() follows links and is false for a dangling one, so the link is asked for separately;
    // otherwise it would be left in place and reported as removed.
    if (info.exists() || info.isSymLink()) return QFile::remove(path);
    return true;
}

// Copies a file, or a folder with its subfolders and hidden entries. It stops at the first failure
// and leaves behind what it has copied so far, so the callers remove the destination themselves.
// QFile::copy does not overwrite: a file already present under the same name makes the copy fail.
bool copyTree(const QString& source, const QString& destination)
{
    const QFileInfo info(source);
    if (!info.isDir()) return QFile::copy(source, destination);
    if (!QDir().mkpath(destination)) return false;
    const QDir from(source);
    for (const QFileInfo& entry : from.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (!copyTree(entry.filePath(), QDir(destination).filePath(entry.fileName()))) return false;
    }
    return true;
}

// A rename, or across file systems a copy followed by removing the original.
bool moveItem(const QString& source, const QString& destination)
{
    // An existing destination is refused up front. Without this, the clean-up after a failed copy
    // below would delete something this call did not write.
    if (QFileInfo::exists(destination)) return false;
    if (QDir().rename(source, destination)) return true;
    if (!copyTree(source, destination)) {
        removeItem(destination);
        return false;
    }
    // The original goes last, once the whole copy has succeeded, so that an interrupted move still
    // leaves it complete.
    removeItem(source);
    return true;
}

// A converted package that opens with the current model and version.
bool isUsablePackage(const QString& path)
{
    // Both halves are needed: the store file has to be there, and -1 is the answer for a version
    // that needs no migration. makeDocumentWithQVZDatabaseAtPath reads the same value in the same
    // way.
    return QFileInfo(CoreDataPackageController::storePathForPackage(path)).isFile()
        && DatabaseConverter::checkIfDatabaseAtPathNeedsMigration(path) == -1;
}

// Callers may pass a null pointer when they do not want the reason, so results are stored through
// this helper instead of through the pointer directly.
void setError(Error* error, const Error& value)
{
    if (error) *error = value;
}

} // namespace MyDocumentControllerFile

using namespace MyDocumentControllerFile;

// Registers the database type with its three suffixes and the document class, then installs two
// hooks: the dialog runner for cloud conflicts and the callback that refreshes the Handoff state.
MyDocumentController::MyDocumentController(QObject* parent) : Platform::DocumentController(parent)
{
    registerDocumentType(DatabaseDocumentType, {kPackageExtension, QStringLiteral("qvz"), QStringLiteral("qvzsql")});
    MyDocument::registerDocumentClass(*this);
    // Conflicting cloud versions are settled in their dialog.
    conflictsSheetRunner_ = &iCloudConflictsSheet::runForConflictedPath;
    // Every rebuild of a pane area may change what the current activity describes.
    PathPaneContainerController::setHandoffStateUpdater([] {
        // The controller is looked up at the time of the call instead of being captured, so a pane
        // rebuilt while no controller of this class exists does nothing here.
        if (MyDocumentController* controller = shared()) controller->updateHandoffState();
    });
}

// Timer, defaults observers and notification observers call back into this object, so they are
// taken down before its members go.
MyDocumentController::~MyDocumentController()
{
    terminateAutoSave();
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Null when there is no shared document controller or it is of another class, so callers outside
// this class have to test the result.
MyDocumentController* MyDocumentController::shared()
{
    return qobject_cast<MyDocumentController*>(Platform::DocumentController::sharedDocumentController());
}

// --- start-up

StartupWindowController* MyDocumentController::startupWindowController() const
{
    return startupWindowController_.data();
}

void MyDocumentController::setStartupWindowController(StartupWindowController* controller)
{
    startupWindowController_ = controller;
}

// A window controller set beforehand, for example through setStartupWindowController, is kept; a
// missing one is created with this object as its parent. Both exist before the launch steps run,
// because those open the chooser and fill the preference panes, and openStartupWindow does nothing
// without its controller.
void MyDocumentController::applicationStarted()
{
    if (!startupWindowController_) startupWindowController_ = new StartupWindowController(this);
    if (!preferenceWindowController_) preferenceWindowController_ = new VLPreferenceWindowController(this);
    awakeFromNib();
    applicationWillFinishLaunching();
}

// The defaults are set before initAutoSave, which reads the auto-save settings at once to decide
// whether a timer is needed.
void MyDocumentController::awakeFromNib()
{
    temporaryFilePaths_.clear();
    setStandardUserDefaults();
    initAutoSave();
    // Keeps a repeated call from adding the observers twice, which would run keyWindowChanged
    // twice for one change of window.
    if (!windowsObserved_) {
        windowsObserved_ = true;
        auto& center = Platform::NotificationCenter::defaultCenter();
        for (const QString& name : {Platform::WindowDidBecomeKeyNotification, Platform::WindowDidBecomeMainNotification})
            center.addObserver(this, name, QVariant(), [this](const Platform::Notification&) { keyWindowChanged(); });
    }
}

void MyDocumentController::setStandardUserDefaults()
{
    // The store and the date formatters here have no system switches, so the
    // framework's and the application's defaults are all there is.
    StandardUserDefaults::setStandardUserDefaults();
}

void MyDocumentController::setStandardUserDefaultColors(bool overwrite)
{
    StandardUserDefaults::setStandardUserDefaultColors(overwrite);
}

// The launch steps in their required order: defaults and services first, then the first document
// or the chooser, then the sample tree, and last the ads and statistics, which may ask
// isUserQuestAllowedNow for the launch count raised here.
void MyDocumentController::applicationWillFinishLaunching()
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    defaults->setBool(true, QStringLiteral("ApplePersistenceIgnoreState"));
    defaults->setInteger(defaults->integerForKey(kLaunchCount) + 1, kLaunchCount);

    DateParser::initDateParser();
    // The manager and the folder chosen by the user have to be ready before a tree is opened or
    // the sample tree copied below, since both steps ask the manager for the databases folder.
    DatabasesManager::sharedDatabasesManager()->startup();
    // The databases folder the user chose in the preferences.
    PreferencePaneDatabase::restoreCustomDatabasePath();
    // The value transformers are registered with the foundation's classes.
    if (auto* preferences = qobject_cast<VLPreferenceWindowController*>(preferenceWindowController_.data()))
        if (preferences->panes().isEmpty()) VLPreferenceWindowController::registerStandardPanes(*preferences);
    HistoryDatabase::initializeHistoryDatabase();

    // A document that is already open at this point, for instance one the application was started
    // with, takes the place of the start-up action, and no chooser is put over it.
    if (documents().isEmpty()) {
        const qint64 action = defaults->integerForKey(kStartupAction);
        if (action == 1) {
            // The result of the opening is ignored here because a refused tree already brings back
            // the chooser on its way through makeDocumentWithQVZDatabaseAtPath.
            const QList<QUrl> recent = recentDocumentURLs();
            if (!recent.isEmpty())
                openDocumentWithContentsOfURL(recent.first(), true, [](Document*, bool, const Error*) {});
            else
                openStartupWindow();
        } else if (action == 0) {
            openStartupWindow();
        }
    }

    // Comes after the chooser may have been opened, which is why the copy announces itself with a
    // notification.
    copySampleTreeIfNecessary();
    VLAds::sharedVLAds()->checkAndShowAdsWithDelegate(this);
    VelmoraStats::sharedStats()->initWithDelegate(this, true);
}

// Answers the folder of the bundled sample tree, or an empty string. A path set in
// sampleTreeResourcePath_ is the sole candidate: if it is not a folder the result is empty, and
// the standard places are not tried.
QString MyDocumentController::sampleTreeResourcePath() const
{
    if (!sampleTreeResourcePath_.isEmpty()) return QFileInfo(sampleTreeResourcePath_).isDir() ? sampleTreeResourcePath_ : QString();
    const QString fileName = QStringLiteral("Sample Tree.") + kPackageExtension;
    // The build writes the package beside the installed resources
    // ("share/orvanta"); a resources folder may carry one of its own.
    const QStringList candidates{
        QDir(Platform::AppPaths::resourcesDirectory()).filePath(fileName),
        QDir(Platform::AppPaths::resourcesDirectory()).filePath(QStringLiteral("../") + fileName),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../share/orvanta/") + fileName),
    };
    // The first candidate that is a folder wins, so a package inside the resources folder goes
    // before one beside it.
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isDir()) return QDir::cleanPath(candidate);
    return QString();
}

// Puts the sample tree into the local databases folder once. The flag in the defaults and not the
// presence of the tree decides, so a user who deletes or renames the sample does not get it back
// at the next launch.
void MyDocumentController::copySampleTreeIfNecessary()
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    if (defaults->boolForKey(kSampleTreeHasBeenCopied)) return;
    const QString source = sampleTreeResourcePath();
    if (source.isEmpty()) return; // tried again at the next launch
    const QString folder = DatabasesManager::sharedDatabasesManager()->localDatabasesURL();
    const QString target = QDir(folder).filePath(text("_MyDocumentController_SampleTreeName") + QLatin1Char('.') + kPackageExtension);
    // A tree already stored under the localized sample name is left untouched; the flag is then
    // set without copying.
    if (!QFileInfo::exists(target)) {
        QDir().mkpath(folder);
        if (!copyTree(source, target)) {
            // copyTree leaves a partial folder behind when it fails, and that would show up in the
            // list as a damaged tree.
            removeItem(target);
            Platform::logf(QStringLiteral("Could not copy the sample tree to %@"), target);
        } else {
            // The chooser may already show the list of trees.
            Platform::NotificationCenter::defaultCenter().postNotificationName(AvailableDatabasesChangedNotification);
        }
    }
    defaults->setBool(true, kSampleTreeHasBeenCopied);
}

// The chooser appears when the application is activated again with no window showing. The false
// result says that the request has been dealt with here, so no default action such as a new
// untitled document follows.
bool MyDocumentController::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    if (!hasVisibleWindows) openStartupWindow();
    return false;
}

void MyDocumentController::applicationDidBecomeActive()
{
    DatabasesManager::sharedDatabasesManager()->checkIfICloudAccountChanged();
}

// The history database is closed before the temporary folder is cleaned. Clearing
// temporaryFilePaths_ merely forgets the recorded paths; no file is deleted through that list.
void MyDocumentController::applicationWillTerminate()
{
    VelmoraStats::sharedStats()->appWillTerminate();
    HistoryDatabase::closeHistoryDatabase();
    DatabasesManager::sharedDatabasesManager()->cleanupOrvantaTempFolder();
    temporaryFilePaths_.clear();
}

// --- the start-up tree chooser

void MyDocumentController::openStartupWindow()
{
    if (startupWindowController_) startupWindowController_->open(this);
}

void MyDocumentController::closeStartupWindow()
{
    if (startupWindowController_) startupWindowController_->close(this);
}

// The base class takes the document out of the list first, so the later check sees the remaining
// ones. The check waits 0.1 seconds: a tree that is closed and reopened straight away, as
// exportQVZFileAtURL does, is back in the list by then and the chooser need not appear.
void MyDocumentController::removeDocument(Document* document)
{
    Platform::DocumentController::removeDocument(document);
    if (UserDefaults::standardUserDefaults()->boolForKey(kReopenStartupWindow))
        Platform::RunLoop::main().performAfterDelay(this, QStringLiteral("delayedCheckStartupWindowNeedsReopening"), 0.1,
                                                    [this] { delayedCheckStartupWindowNeedsReopening(); });
}

void MyDocumentController::delayedCheckStartupWindowNeedsReopening()
{
    checkIfStartupWindowShouldBeOpened();
}

// Opens the chooser when no document is left. The delayed check after a close uses it, and so do
// openings that were refused, which keeps the user from ending up with no window while leaving
// other open trees undisturbed.
void MyDocumentController::checkIfStartupWindowShouldBeOpened()
{
    if (documents().isEmpty()) openStartupWindow();
}

// --- auto-save

void MyDocumentController::initAutoSave()
{
    // Calling this again renews the timer but does not observe the settings a second time.
    // terminateAutoSave resets the flag, so a later call would observe them anew.
    if (!autoSaveObserved_) {
        autoSaveObserved_ = true;
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        const auto changed = [this](Platform::KeyValueCoding*, const QString& keyPath, const Platform::KeyValueChange&) {
            if (keyPath == kAutoSaveActive || keyPath == kAutoSaveInterval) updateAutoSave();
        };
        defaults->addObserver(this, kAutoSaveActive, Platform::KeyValueObservingOptionNew, changed);
        defaults->addObserver(this, kAutoSaveInterval, Platform::KeyValueObservingOptionNew, changed);
    }
    updateAutoSave();
}

// Rebuilds the timer from the current settings. The old timer is invalidated first, as two running
// timers would save twice per interval. An AutoSaveActive of 0 leaves auto-saving without a timer.
// The interval is in minutes and is raised to at least 1: a stored 5 gives 300 seconds, a stored 0
// or -3 gives 60.
void MyDocumentController::updateAutoSave()
{
    if (autoSaveTimer_) autoSaveTimer_->invalidate();
    autoSaveTimer_.reset();
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    if (defaults->integerForKey(kAutoSaveActive) == 0) return;
    // Saving more often than once a minute would interrupt the user's work.
    const qint64 minutes = std::max<qint64>(1, defaults->integerForKey(kAutoSaveInterval));
    autoSaveTimer_ = Platform::RunLoop::main().scheduleTimer(this, double(minutes) * 60.0, true,
                                                             [this](Platform::Timer&) { autoSaveTimerFired(); });
}

void MyDocumentController::autoSaveTimerFired()
{
    // Runs over the list that documents() returns and skips null entries; whether a document has
    // anything to save is left to the document.
    for (Document* document : documents())
        if (document) document->autosaveDocument();
}

// Undoes initAutoSave. The observers are removed only if they were added, so it can be called
// repeatedly or without a preceding initAutoSave.
void MyDocumentController::terminateAutoSave()
{
    if (autoSaveTimer_) autoSaveTimer_->invalidate();
    autoSaveTimer_.reset();
    if (autoSaveObserved_) {
        autoSaveObserved_ = false;
        UserDefaults* defaults = UserDefaults::standardUserDefaults();
        defaults->removeObserver(this, kAutoSaveActive);
        defaults->removeObserver(this, kAutoSaveInterval);
    }
}

// --- Handoff

namespace MyDocumentControllerHandoff {

// updateHandoffState schedules under this key and stopHandoff cancels under it, so both have to
// use the same string.
const QString kUpdateKey = QStringLiteral("delayedUpdateHandoffState");
// The two entries that a sender puts in and a receiver looks up. They have to stay the same on
// both sides, or an activity sent by another instance is no longer understood.
const QString kFunctionPaneIdentifier = QStringLiteral("functionPaneIdentifier");
const QString kFileName = QStringLiteral("fileName");

// The text of key, or the English text while the table lacks it.
QString text(const char* key, const char* english)
{
    // A lookup that finds nothing is recognized by the key coming back unchanged. Had the table an
    // entry equal to its own key, the English text would be used as well.
    const QString name = QString::fromLatin1(key);
    const QString value = Platform::localizedString(name);
    return value == name ? QString::fromUtf8(english) : value;
}

// Only strings cross between instances: anything else in the user
// information is ignored.
QVariantMap stringEntries(const QVariantMap& userInfo)
{
    QVariantMap strings;
    for (auto it = userInfo.constBegin(); it != userInfo.constEnd(); ++it)
        if (it.value().typeId() == QMetaType::QString) strings.insert(it.key(), it.value());
    return strings;
}

// The registered class of a live pane: the one its description was made by.
const BaseFunctionPaneControllerClass* classOfPane(const BaseFunctionPaneController* pane)
{
    if (FunctionPaneDescription* description = pane->functionPaneDescription())
        if (const auto* paneClass = functionPaneControllerClassNamed(description->functionPaneName())) return paneClass;
    return functionPaneControllerClassNamed(QString::fromLatin1(pane->metaObject()->className()));
}

// The document of a pane window, through its window controller.
Document* documentOfWindow(Platform::Window* window)
{
    if (auto* controller = qobject_cast<Platform::WindowController*>(window->windowController()))
        if (Document* document = controller->document()) return document;
    return qobject_cast<Document*>(window->document());
}

void showAlert(const QString& message, const QString& informative)
{
    runAlert(message, informative, {commonText("_Common_OKButton")});
}

} // namespace MyDocumentControllerHandoff

// Asks for a refresh after HandoffUpdateDelay instead of doing it at once, so the window order and
// the panes can settle before delayedUpdateHandoffState looks at them.
void MyDocumentController::updateHandoffState()
{
    Platform::RunLoop::main().performAfterDelay(this, MyDocumentControllerHandoff::kUpdateKey, HandoffUpdateDelay,
                                                [this] { delayedUpdateHandoffState(); });
}

// Called for the key and main window notifications observed in awakeFromNib, since either change
// can bring another tree's pane to the front.
void MyDocumentController::keyWindowChanged()
{
    updateHandoffState();
}

// Withdraws the current activity and announces a new one for the pane in the first pane window.
// The old activity goes before the checks below, so when one of them ends the method nothing
// outdated stays on offer. An activity is created only when a pane whose class supports Handoff, a
// local document and a usable file name have all been found.
void MyDocumentController::delayedUpdateHandoffState()
{
    namespace H = MyDocumentControllerHandoff;
    if (currentHandoffActivity_) currentHandoffActivity_->invalidate();
    currentHandoffActivity_.reset();

    // A failed cast writes null into this variable, so it is null after the loop unless the loop
    // ended on a pane window.
    PathPaneContainerWindow* window = nullptr;
    for (Platform::Window* candidate : Platform::Window::orderedWindows())
        if ((window = qobject_cast<PathPaneContainerWindow*>(candidate))) break;
    if (!window) return;
    PathPaneContainerController* container = window->pathPaneContainerController();
    BaseFunctionPaneController* pane = container ? container->currentPaneController() : nullptr;
    if (!pane) return;
    const BaseFunctionPaneControllerClass* paneClass = H::classOfPane(pane);
    if (!paneClass || !paneClass->supportsHandoff()) return;

    Document* document = H::documentOfWindow(window);
    if (!document || !document->fileURL().isLocalFile()) return;
    // A new tree still in the temporary folder has no name another instance could find.
    if (auto* tree = qobject_cast<MyDocument*>(document))
        if (tree->coreDataPackageController() && tree->coreDataPackageController()->isTemporaryURL()) return;
    // Just the file name is sent, not the folder, because the same tree lies in a different place
    // on another computer. cleanPath drops a trailing slash, without which fileName() would be
    // empty: ".../Smith.qvzpkg/" yields "Smith.qvzpkg".
    const QString fileName = QFileInfo(QDir::cleanPath(document->fileURL().toLocalFile())).fileName();
    if (fileName.isEmpty()) return;

    QVariantMap userInfo;
    userInfo.insert(H::kFunctionPaneIdentifier, paneClass->handoffFunctionPaneIdentifier());
    userInfo.insert(H::kFileName, fileName);
    const QVariantMap paneInfo = pane->handoffUserInformation();
    // Added after the two fixed entries, so a pane entry with the same key would replace one of
    // them. The receiver keeps string values only, so panes have to supply strings for what should
    // arrive.
    for (auto it = paneInfo.constBegin(); it != paneInfo.constEnd(); ++it) userInfo.insert(it.key(), it.value());

    auto activity = std::make_unique<Platform::UserActivity>(HandoffActivityType);
    activity->setDelegate(this);
    activity->setNeedsSave(true);
    activity->setUserInfo(userInfo);
    activity->becomeCurrent();
    currentHandoffActivity_ = std::move(activity);
}

// The pending refresh is cancelled before the activity is withdrawn; otherwise the delayed call
// would announce a new activity shortly after Handoff was stopped.
void MyDocumentController::stopHandoff()
{
    Platform::RunLoop::main().cancelPreviousPerformRequests(this, MyDocumentControllerHandoff::kUpdateKey);
    if (currentHandoffActivity_) currentHandoffActivity_->invalidate();
    currentHandoffActivity_.reset();
}

void MyDocumentController::userActivityWillSave(Platform::UserActivity*) {}

void MyDocumentController::userActivityWasContinued(Platform::UserActivity*) {}

void MyDocumentController::userActivityDidReceiveInputStream(Platform::UserActivity*, QIODevice*, QIODevice*) {}

bool MyDocumentController::applicationWillContinueUserActivityWithType(const QString&)
{
    // The application tells the user itself what becomes of the activity.
    return true;
}

// Logs the reason and beeps. It also serves as the failure handler of the activity channel, which
// reports its errors under HandoffActivityType.
void MyDocumentController::applicationDidFailToContinueUserActivityWithType(const QString& activityType, const Error& error)
{
    Platform::logf(QStringLiteral("Could not continue an activity of type %@: %@"), activityType, error.localizedDescription());
    Platform::beep();
}

void MyDocumentController::applicationDidUpdateUserActivity(Platform::UserActivity*)
{
    Platform::beep();
}

// Turns the file name from an activity into a path in one of the databases folders, or an empty
// string. The package extension is removed first, so "Smith.qvzpkg" and "Smith" lead to the same
// tree, and ".qvzpkg" alone is refused because no name remains. The cloud folder is asked first:
// if it has a path for the name, that path decides and the local folder is not consulted. A
// returned path need not exist yet.
QString MyDocumentController::handoffDatabasePathForFileName(const QString& fileName)
{
    // A plain file name only: nothing that could lead out of the databases folders.
    if (fileName.isEmpty() || fileName == QLatin1String(".") || fileName == QLatin1String("..")
        || fileName.contains(QLatin1Char('/')) || fileName.contains(QLatin1Char('\\')) || fileName.contains(QChar(0)))
        return QString();
    QString name = fileName;
    const QString extension = QLatin1Char('.') + kPackageExtension;
    if (name.endsWith(extension)) name.chop(extension.size());
    if (name.isEmpty()) return QString();

    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    // In the folder itself, and (a link) not leading out of it.
    const auto directlyInside = [](const QString& path, const QString& folder) {
        if (path.isEmpty() || folder.isEmpty()) return false;
        // Compares the resolved parent with the resolved folder, so the item has to lie directly
        // in it and not in a subfolder.
        if (absoluteClean(QFileInfo(path).absolutePath()) != absoluteClean(folder)) return false;
        // A path where nothing exists passes. An existing item is resolved once more, so a link
        // placed in the folder is accepted only if its target lies inside the folder too and is
        // not the folder itself.
        const QFileInfo item(path);
        return !(item.exists() || item.isSymLink()) || (isPathInsideFolder(path, folder) && absoluteClean(path) != absoluteClean(folder));
    };
    const QString cloud = manager->urlForiCloudDatabaseName(name);
    if (!cloud.isEmpty()) return directlyInside(cloud, manager->urlToDatabasesFolderInUbiquityContainer()) ? cloud : QString();
    const QString local = manager->urlForLocalDatabaseName(name);
    return directlyInside(local, manager->localDatabasesURL()) ? local : QString();
}

bool MyDocumentController::applicationContinueUserActivity(Platform::UserActivity* activity,
                                                           const std::function<void(const QList<QObject*>&)>&)
{
    namespace H = MyDocumentControllerHandoff;
    // This is where the type is checked: applicationWillContinueUserActivityWithType accepts all
    // types.
    if (!activity || activity->activityType() != HandoffActivityType) return false;
    // Reduced to strings before anything is read, so the file name and the pane data further down
    // cannot be of another type.
    const QVariantMap userInfo = H::stringEntries(activity->userInfo());
    const QString fileName = userInfo.value(H::kFileName).toString();

    // 2. and 3. The tree, only inside the databases folders and only when it is here.
    const QString path = handoffDatabasePathForFileName(fileName);
    // An empty path gives an empty reference without asking the manager. An unknown tree and a
    // cloud tree that is not downloaded end in the same message.
    const DatabasesManagerDatabaseInfoRef info =
        path.isEmpty() ? DatabasesManagerDatabaseInfoRef() : DatabasesManager::sharedDatabasesManager()->databaseInfoForDatabaseURL(path);
    if (!info || (info->isICloudDatabase() && !info->isDownloaded())) {
        H::showAlert(Platform::formatList(H::text("_MyDocumentController_Handoff_DatabaseNotFoundMessage",
                                                  "The family tree “%@” could not be found."),
                                          {fileName}),
                     H::text("_MyDocumentController_Handoff_DatabaseNotFoundInformative",
                             "The tree may have been renamed, deleted or not yet downloaded to this computer."));
        return false;
    }

    // 4. An open tree comes forward; another one opens with its own dialogs.
    QPointer<Document> opened;
    // The callback writes into a local variable, so this relies on the opening calling it before
    // it returns. A refused opening leaves the pointer null, and showHandoffFunctionInDocument
    // then answers false. QPointer also becomes null if the document is deleted in between.
    openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true,
                                  [&opened](Document* document, bool, const Error*) { opened = document; });

    // 5. and 6.
    if (showHandoffFunctionInDocument(qobject_cast<MyDocument*>(opened.data()), userInfo)) return true;
    H::showAlert(H::text("_MyDocumentController_Handoff_ObjectNotFoundMessage", "The item could not be shown."),
                 H::text("_MyDocumentController_Handoff_ObjectNotFoundInformative",
                         "The tree was opened, but what was shown on the other device could not be found in it."));
    return false;
}

// Selects the function that the activity names. Each item of the functions list is judged by the
// class of its first pane: its Handoff identifier has to match and it has to accept the user
// information for this document. The first match is shown and the search ends; false means that
// nothing in the list fitted.
bool MyDocumentController::showHandoffFunctionInDocument(MyDocument* document, const QVariantMap& userInfo)
{
    MainWindowFunctionsList* list = document ? document->mainWindowFunctionsList() : nullptr;
    if (!list) return false;
    const QString identifier = userInfo.value(MyDocumentControllerHandoff::kFunctionPaneIdentifier).toString();
    // Panes that do not take part answer an empty identifier.
    if (identifier.isEmpty()) return false;
    for (MainWindowFunctionsListCategory* category : list->categories()) {
        for (MainWindowFunctionsListItem* item : category->items()) {
            FunctionPaneDescriptionsContainer* container = item->functionPaneDescriptionsContainer();
            if (!container || container->functionPaneDescriptions().isEmpty()) continue;
            const FunctionPaneDescriptionRef root = container->functionPaneDescriptions().first();
            const BaseFunctionPaneControllerClass* paneClass = root ? functionPaneControllerClassNamed(root->functionPaneName()) : nullptr;
            if (!paneClass || paneClass->handoffFunctionPaneIdentifier() != identifier
                || !paneClass->canUpdateWithHandoffUserInformation(userInfo, document))
                continue;
            // The item's pane path is cut back to index 0 before the item is selected, because the
            // match was made with the root pane. The pane that is then current receives the
            // information.
            container->removeFunctionPaneDescriptionsToIndex(0, true);
            list->setSelectedItem(item, category);
            if (MainWindow* window = document->mainWindow())
                if (PathPaneContainerController* controller = window->pathPaneContainerController())
                    if (BaseFunctionPaneController* pane = controller->currentPaneController())
                        pane->updateWithHandoffUserInformation(userInfo);
            return true;
        }
    }
    return false;
}

// Creates the channel and its two handlers at the first call and reuses them later; listen() is
// called each time with the given path. The channel is a child of this object, which the handlers
// capture.
bool MyDocumentController::startReceivingHandoffActivities(const QString& socketPath, Error* error)
{
    if (!handoffActivityChannel_) {
        handoffActivityChannel_ = new Platform::ActivityChannel(this);
        handoffActivityChannel_->setReceiver([this](const Platform::UserActivityMessage& message) {
            return receiveHandoffActivity(message);
        });
        handoffActivityChannel_->setFailureHandler([this](const Error& failure) {
            applicationDidFailToContinueUserActivityWithType(HandoffActivityType, failure);
        });
    }
    return handoffActivityChannel_->listen(socketPath, error);
}

// Answers the sender at once and continues the activity in a later pass of the run loop. True
// therefore means that the activity was accepted, not that the tree was found or shown. The
// message is captured by value because the reference may be gone by then.
bool MyDocumentController::receiveHandoffActivity(const Platform::UserActivityMessage& message)
{
    if (!applicationWillContinueUserActivityWithType(message.type)) return false;
    // Continuing may ask the user (alerts, the opening dialogs): never while
    // the sender waits for its answer.
    Platform::RunLoop::main().performAfterDelay(this, 0, [this, message] {
        Platform::UserActivity activity(message);
        applicationContinueUserActivity(&activity);
    });
    return true;
}

// --- temporary files

QString MyDocumentController::createTemporaryFileForData(const QByteArray& data, const QString& suffix)
{
    const QString folder = DatabasesManager::sharedDatabasesManager()->pathToOrvantaTempFolder();
    if (folder.isEmpty() || !QDir().mkpath(folder)) return QString();
    // Reserve a name no other file has, then fill it in one step, so that a
    // reader never sees half the data.
    QTemporaryFile reservation(QDir(folder).filePath(QStringLiteral("TempXXXXXX.") + suffix));
    // The file has to outlive this object: with automatic removal the reserved name would be given
    // up again when the function returns.
    reservation.setAutoRemove(false);
    if (!reservation.open()) return QString();
    const QString path = reservation.fileName();
    reservation.close();
    QSaveFile file(path);
    // A short write counts as a failure, and commit() reports errors that appear only when the
    // data is flushed and renamed. In both cases the empty reservation is removed.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        QFile::remove(path);
        return QString();
    }
    addPathToTemporaryFiles(path);
    return path;
}

void MyDocumentController::addPathToTemporaryFiles(const QString& path)
{
    temporaryFilePaths_.append(path);
}

// --- commands

void MyDocumentController::showHelp(QObject* sender)
{
    openQuickstartGuide(sender);
}

// Opens a copy of the localized guide in its viewer, so the installed file itself is not handed
// out. Each failing step ends the method without a message.
void MyDocumentController::openQuickstartGuide(QObject*)
{
    const QString fileName = text("_QuickStartGuideFileName");
    const QDir resources(Platform::AppPaths::resourcesDirectory());
    QString source;
    // The loop runs to the end, so a guide in the "help" subfolder wins over one directly in the
    // resources folder when both exist.
    for (const QString& candidate : {resources.filePath(fileName), resources.filePath(QStringLiteral("help/") + fileName)})
        if (QFileInfo(candidate).isFile()) source = candidate;
    if (source.isEmpty()) return;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) return;
    const QByteArray data = in.readAll();
    // A folder of its own keeps the file's name for the viewer's title while
    // no other program can have placed a file there.
    const QString temp = DatabasesManager::sharedDatabasesManager()->pathToOrvantaTempFolder();
    if (temp.isEmpty() || !QDir().mkpath(temp)) return;
    QTemporaryDir folder(QDir(temp).filePath(QStringLiteral("GuideXXXXXX")));
    if (!folder.isValid()) return;
    // The viewer reads the file after this method has returned, so the folder must not vanish
    // together with this object.
    folder.setAutoRemove(false);
    // Any folder part in the localized name is dropped here, because the new folder has no
    // subfolders.
    const QString path = folder.filePath(QFileInfo(fileName).fileName());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) return;
    addPathToTemporaryFiles(path);
    Platform::Workspace::sharedWorkspace().openFile(path);
}

// An address stored in the defaults replaces the built-in one; an empty or missing value selects
// the fallback.
QString MyDocumentController::supportURL(const QString& key, const QString& fallback) const
{
    const QString stored = UserDefaults::standardUserDefaults()->stringForKey(key);
    return stored.isEmpty() ? fallback : stored;
}

void MyDocumentController::sendFeedback(QObject*)
{
    Platform::Workspace::sharedWorkspace().openURL(
        QUrl(supportURL(FeedbackURLKey, QStringLiteral("https://www.velmora.example/support/contact"))));
}

void MyDocumentController::openVideoTutorials(QObject*)
{
    Platform::Workspace::sharedWorkspace().openURL(
        QUrl(supportURL(VideoTutorialsURLKey, QStringLiteral("https://www.velmora.example/orvanta/videos"))));
}

void MyDocumentController::openFAQs(QObject*)
{
    Platform::Workspace::sharedWorkspace().openURL(
        QUrl(supportURL(FAQsURLKey, QStringLiteral("https://www.velmora.example/support/faq"))));
}

void MyDocumentController::showBackupManager(QObject*)
{
    if (startupWindowController_) startupWindowController_->manageBackups(this);
}

// Lets the user pick a file and sends it through the normal opening. Its suffix is none of the
// database suffixes, so it ends in makeDocumentWithGEDCOMFileAtPath.
void MyDocumentController::importGedcomFile(QObject*)
{
    Platform::OpenPanel* panel = Platform::OpenPanel::openPanel();
    panel->setAllowedFileTypes({QStringLiteral("ged"), QStringLiteral("gedcom"), QStringLiteral("uged"),
                                QStringLiteral("uged16"), QStringLiteral("txt")});
    if (panel->runModal() != Platform::ModalResponseOK || panel->URLs().isEmpty()) return;
    const QUrl url = QUrl::fromLocalFile(panel->URLs().first());
    // Cancelling the name dialog yields no document and no error, so a null error is passed over
    // silently instead of being shown as a failure.
    openDocumentWithContentsOfURL(url, true, [this](Document*, bool, const Error* error) {
        if (error && !error->isNull()) presentError(*error);
    });
}

// --- services for one open tree

Error MyDocumentController::exportQVZFileAtURL(const QUrl& source, const QUrl& target, bool reopen)
{
    using namespace MyDocumentControllerFile;
    // 1. The open tree is saved and closed, so that the copy holds everything.
    if (Document* open = documentForURL(source)) {
        open->saveDocument();
        open->close();
    }
    // 2.
    auto progress = openProgressWindow(QStringLiteral("DocIcon.icns"), text("_MyDocumentController_ExportingQVZDatabaseHeadline"),
                                       databaseNameForURL(source));
    // 3.
    const QString sourcePath = source.toLocalFile();
    // A package controller already registered for the path is reused; a new one is made only when
    // there is none. It is unregistered after the copy, before the reopening makes its own use of
    // the package.
    std::shared_ptr<CoreDataPackageController> package = CoreDataPackageController::getPackageControllerForURL(sourcePath);
    if (!package) package = CoreDataPackageController::getOrCreatePackageControllerForURL(sourcePath);
    const Error copyError = package->copyToURL(target.toLocalFile(), true);
    CoreDataPackageController::removePackageController(package);
    progress->close();
    // 4.
    if (!copyError.isNull() || !reopen) return copyError;
    // Filled in by the callback through a reference, so this too relies on the opening calling
    // back before it returns.
    Error reopenError;
    openDocumentWithContentsOfURL(source, true, [&reopenError](Document*, bool, const Error* error) {
        if (error) reopenError = *error;
    });
    return reopenError;
}

// Null unless the address is an item below the cloud databases folder. isPathInsideFolder also
// accepts the folder itself, hence the extra comparison. The caller owns the menu, while its item
// targets this controller, which therefore has to outlive it.
std::unique_ptr<Platform::Menu> MyDocumentController::iCloudSharingMenuForiCloudDatabaseAtURL(const QUrl& url)
{
    Platform::CloudFolder& cloud = Platform::CloudFolder::sharedCloudFolder();
    if (!url.isLocalFile() || !cloud.isAvailable()) return nullptr;
    const QString folder = cloud.databasesFolderPath();
    const QString path = url.toLocalFile();
    if (folder.isEmpty() || !isPathInsideFolder(path, folder)
        || MyDocumentControllerFile::absoluteClean(path) == MyDocumentControllerFile::absoluteClean(folder))
        return nullptr;
    auto menu = std::make_unique<Platform::Menu>();
    Platform::MenuItem* item = menu->addItemWithTitle(
        MyDocumentControllerFile::text("_MyDocumentController_iCloudSharing_CopyDownloadLink"),
        QStringLiteral("copyDownloadLinkToClipboard:"));
    item->setTarget(this);
    item->setRepresentedObject(url);
    return menu;
}

// Publishes the tree and puts the link on the clipboard. The address comes from the menu item or,
// for a different sender, from its "representedObject" property. Without a local address, without
// a publisher or after a failure the link stays empty, and that single case shows the message;
// details go to the log.
void MyDocumentController::copyDownloadLinkToClipboard(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    const QVariant represented = item ? item->representedObject() : (sender ? sender->property("representedObject") : QVariant());
    const QUrl url = represented.toUrl();
    QUrl link;
    if (url.isLocalFile() && downloadLinkPublisher_) {
        Error error;
        link = downloadLinkPublisher_(url.toLocalFile(), expirationDate(), &error);
        if (!error.isNull()) Platform::logf(QStringLiteral("Publishing %@ failed: %@"), url.toLocalFile(), error.localizedDescription());
    }
    if (link.isEmpty()) {
        showiCloudShareFailedMessage();
        return;
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(link.toString(QUrl::FullyEncoded));
}

// The stored number of days is used when it is above 0: 7 days become 604800 seconds. Zero or a
// negative number selects the default duration. The result is in UTC, so a change of time zone or
// daylight saving does not shift it.
QDateTime MyDocumentController::expirationDate() const
{
    const qint64 days = UserDefaults::standardUserDefaults()->integerForKey(ICloudLinkExpirationDaysKey);
    const qint64 seconds = days > 0 ? days * 86400 : DefaultICloudLinkExpirationSeconds;
    return QDateTime::currentDateTimeUtc().addSecs(seconds);
}

void MyDocumentController::showiCloudShareFailedMessage()
{
    using namespace MyDocumentControllerFile;
    runAlert(text("_MyDocumentController_iCloudSharing_FailedMessage"), text("_MyDocumentController_iCloudSharing_FailedInformative"),
             {commonText("_Common_OKButton")});
}

// --- ads and statistics

QString MyDocumentController::applicationIdentifierForAds(VLAds*)
{
    return QStringLiteral("Orvanta");
}

QString MyDocumentController::applicationVersionForAds(VLAds*)
{
    return QCoreApplication::applicationVersion();
}

QString MyDocumentController::applicationLanguageIdentifierForAds(VLAds*)
{
    const QStringList languages = QLocale().uiLanguages();
    return languages.isEmpty() ? QString() : languages.first();
}

// applicationWillFinishLaunching raises the count before the ads and statistics start. Counting
// from 0, the first launch makes it 1 and the third makes it 3, so the answer is true from the
// third launch on.
bool MyDocumentController::isUserQuestAllowedNow()
{
    return UserDefaults::standardUserDefaults()->integerForKey(kLaunchCount) > 2;
}

QWidget* MyDocumentController::windowForUserQuestAlert()
{
    return startupWindowController_ ? startupWindowController_->startupWindow() : nullptr;
}

void MyDocumentController::updateStatisticValuesBeforeFinishedForStats(VelmoraStats*) {}

// --- naming rules

bool MyDocumentController::isDatabaseFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix();
    for (const QString& extension : {kPackageExtension, QStringLiteral("qvz"), QStringLiteral("qvzsql")})
        if (suffix.compare(extension, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Decides whether a database outside the databases folders may be copied in; a null error means
// yes. A missing item passes, since there is nothing to inspect, and the copy will then report the
// failure. Real folders are checked as packages. Links, including links to folders, go to the
// check for plain files.
Error MyDocumentController::checkDatabaseFromElsewhere(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink()) return Error();
    if (info.isDir() && !info.isSymLink()) return CoreDataPackageController::checkPackageAtURL(path);
    // A database of an earlier layout is one plain file, read once copied.
    const QString why = Platform::SafeFile::refusal(path, {-1, QString(), false});
    if (why.isEmpty()) return Error();
    return Error(OrvantaErrorDomain, CoreDataPackageControllerUnsafeFileError,
                 Platform::format(Platform::localizedString(QStringLiteral("_CoreDataPackageController_Error_UnsafeFile"),
                                                            QStringLiteral("CoreServices"), QStringLiteral("OrvantaCore")),
                                  databaseNameForURL(QUrl::fromLocalFile(path)), why));
}

// Both paths are resolved first, so links and ".." cannot make an outside path look like an inside
// one when it exists. The folder itself counts as inside, and callers that must not accept it
// compare once more with absoluteClean.
bool MyDocumentController::isPathInsideFolder(const QString& path, const QString& folder)
{
    if (path.isEmpty() || folder.isEmpty()) return false;
    const QString item = absoluteClean(path);
    QString base = absoluteClean(folder);
    if (item == base) return true;
    // The closing slash makes the prefix end at a folder boundary: without it "/data/Trees2/a"
    // would count as inside "/data/Trees".
    if (!base.endsWith(QLatin1Char('/'))) base += QLatin1Char('/');
    return item.startsWith(base);
}

QString MyDocumentController::databaseNameForURL(const QUrl& url)
{
    QString last = url.toString(QUrl::FullyEncoded);
    while (last.endsWith(QLatin1Char('/'))) last.chop(1);
    last = last.section(QLatin1Char('/'), -1);
    const int dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot > 0) last.truncate(dot);
    return QUrl::fromPercentEncoding(last.toUtf8());
}

// Finds a free package name beside the old database. "Smith.qvz" becomes "Smith.qvzpkg", or "Smith
// 2.qvzpkg" when another tree has the first name, then "Smith 3.qvzpkg" and so on. For
// "Smith.qvzpkg" itself the answer is its own path, and migrateDatabase has to treat that case
// separately.
QString MyDocumentController::migrationTargetPathForDatabaseAtPath(const QString& oldPath)
{
    const QFileInfo old(oldPath);
    const QDir folder = old.absoluteDir();
    const QString base = old.completeBaseName();
    const QString oldClean = absoluteClean(oldPath);
    // The old database itself is replaced by the converted one, so its own
    // name counts as free.
    for (int number = 1;; ++number) {
        const QString name = number == 1 ? base : QStringLiteral("%1 %2").arg(base).arg(number);
        const QString candidate = folder.filePath(name + QLatin1Char('.') + kPackageExtension);
        if (!QFileInfo::exists(candidate) || absoluteClean(candidate) == oldClean) return candidate;
    }
}

// --- opening

QString MyDocumentController::typeForContentsOfURL(const QUrl& url, Error* error)
{
    if (isDatabaseFile(url.toLocalFile())) return DatabaseDocumentType;
    const QString type = Platform::DocumentController::typeForContentsOfURL(url, error);
    return type.isEmpty() ? GedcomDocumentType : type;
}

// The one entrance for files. The error is cleared first, so a null result with a null error means
// that the user was already told or cancelled. The chooser is closed here, which obliges both
// routes to bring it back when they return no document.
std::unique_ptr<Document> MyDocumentController::makeDocumentWithContentsOfURL(const QUrl& url, const QString& type,
                                                                              Error* error)
{
    setError(error, Error());
    closeStartupWindow();
    if (isDatabaseFile(url.toLocalFile())) return makeDocumentWithQVZDatabaseAtPath(url, type, error);
    return makeDocumentWithGEDCOMFileAtPath(url, error);
}

// Replaces the path with that of the copy and returns true. On failure the path is unchanged and
// the reason has been shown, so the caller passes on no further error.
bool MyDocumentController::bringDatabaseIntoContainer(QString* path)
{
    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    const QString name = databaseNameForURL(QUrl::fromLocalFile(*path));
    // Always a copy: the user's own file stays where they keep it, whatever
    // becomes of the copy.
    Error failure;
    QString result;
    {
        auto progress = openProgressWindow(QStringLiteral("DocIcon.icns"), text("_MyDocumentController_CopyToContainerHeadline"), name);
        result = manager->copyDatabaseAtURLtoContainer(*path, &failure);
        // Closed before the failure alert below, so that the alert does not compete with a window
        // that still shows progress.
        progress->close();
    }
    if (result.isEmpty()) {
        // Say why instead of leaving the user with nothing.
        const QString reason = failure.isNull() ? text("_MyDocumentController_CopyToContainerFailedInformative")
                                                : failure.localizedDescription();
        runAlert(Platform::formatList(text("_MyDocumentController_CopyToContainerFailedMessage"), {name}), reason,
                 {commonText("_Common_OKButton")});
        return false;
    }
    *path = result;
    return true;
}

// Takes a database through its checks in a fixed order: place, conflicts, download, readable
// files, version. From the copy step on, path and not the given address names the tree. The last
// step calls the base class by its qualified name; the overridden method would lead straight back
// here.
std::unique_ptr<Document> MyDocumentController::makeDocumentWithQVZDatabaseAtPath(const QUrl& url, const QString&,
                                                                                  Error* error)
{
    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    QString path = url.toLocalFile();

    // A refused tree leaves the user at the chooser, never with no window.
    const auto refuse = [this, error](const Error& why) -> std::unique_ptr<Document> {
        // A null error leaves the caller's error as it is, either because the user has just seen
        // an alert or because a called method has already filled it in.
        if (!why.isNull()) setError(error, why);
        checkIfStartupWindowShouldBeOpened();
        return nullptr;
    };

    // 1. Trees are opened only inside the databases folders.
    const bool inside = isPathInsideFolder(path, manager->localDatabasesURL())
        || (manager->iCloudAvailable() && isPathInsideFolder(path, manager->urlToDatabasesFolderInUbiquityContainer()));
    if (!inside) {
        // A tree from elsewhere is checked before anything of it is copied:
        // one that would be refused stays where it is and never lands in the list.
        if (const Error refused = checkDatabaseFromElsewhere(path); !refused.isNull()) return refuse(refused);
        const int response = runAlert(text("_MyDocument_DatabaseNotInContainerMessage"),
                                      text("_MyDocument_DatabaseNotInContainerInformative"),
                                      {commonText("_Common_OKButton"), commonText("_Common_CancelButton")});
        // Cancelling is reported with the UserCancelledError code, which lets callers tell it from
        // a real failure.
        if (response != Platform::AlertFirstButtonReturn) {
            checkIfStartupWindowShouldBeOpened();
            setError(error, Error(Platform::CocoaErrorDomain, Platform::UserCancelledError,
                                  text("_MyDocument_DatabaseCannotBeOpenedWhenOutsideContainerError")));
            return nullptr;
        }
        if (!bringDatabaseIntoContainer(&path)) return refuse(Error());
    }

    // 2. Conflict versions are resolved first (the sheet follows).
    if (!checkForiCloudConflictsOfDatabaseAtURL(QUrl::fromLocalFile(path))) return nullptr;

    // 3. A cloud tree not here yet cannot be opened.
    const DatabasesManagerDatabaseInfoRef info = manager->databaseInfoForDatabaseURL(path);
    // A tree without an entry in the manager is not held back here; only a known cloud tree that
    // is still missing locally is.
    if (info && info->isICloudDatabase() && !info->isDownloaded()) {
        runAlert(Platform::formatList(text("_MyDocumentController_DatabaseNotDownloadedMessage"), {databaseNameForURL(QUrl::fromLocalFile(path))}),
                 text("_MyDocumentController_DatabaseNotDownloadedInformative"), {commonText("_Common_OKButton")});
        return refuse(Error());
    }

    // Reading the version opens the store: a package whose files may not be
    // read (a pipe or a device where its store belongs) goes no further.
    if (QFileInfo(path).isDir())
        if (const Error refused = CoreDataPackageController::refusalForPackageAtURL(path); !refused.isNull()) return refuse(refused);

    // 4. and 5. The version.
    const int version = DatabaseConverter::checkIfDatabaseAtPathNeedsMigration(path);
    // -1 means that the version is current. Another value is the tree's version: if the current
    // one were 12, a tree of version 13 would be refused as too new, before the migration is
    // offered, and one of version 11 would be migrated.
    if (version != -1) {
        if (version > CoreDataModelHelper::currentDatabaseVersion())
            return refuse(Error(ProductErrorDomain, NewerVersionErrorCode, text("_DatabaseMigration_CreatedWithNewerVersionInformativeText")));
        bool abandoned = false;
        if (!migrateDatabase(&path, version, error, &abandoned)) return refuse(Error());
    }

    // 6. The document reads the package.
    std::unique_ptr<Document> document =
        Platform::DocumentController::makeDocumentWithContentsOfURL(QUrl::fromLocalFile(path), DatabaseDocumentType, error);
    // The base class has been given error itself, so nothing is added to it here.
    if (!document) return refuse(Error());
    return document;
}

// Asks the user, converts the old database into an intermediate package, makes a backup and moves
// the package to its final name. True means that path now names the converted tree, which may
// differ from the old name; with false, path is unchanged. A cancelled question sets no error.
bool MyDocumentController::migrateDatabase(QString* path, int version, Error* error, bool* abandoned)
{
    const QString oldPath = *path;
    QString informative = text("_DatabaseMigration_InformativeText");
    const QString changes = DatabaseConverter::changesStringForConversionFromVersion(version);
    if (!changes.isEmpty())
        informative += QStringLiteral("\r\r") + text("_DatabaseMigration_ChangesInfo") + QStringLiteral("\r") + changes;
    if (runAlert(text("_DatabaseMigration_MessageText"), informative,
                 {commonText("_Common_OKButton"), commonText("_Common_CancelButton")})
        != Platform::AlertFirstButtonReturn) {
        *abandoned = true;
        return false;
    }

    auto progress = openProgressWindow(QStringLiteral("DocIcon.icns"), text("_MyDocument_MigratingQVZDatabaseProgressHeadline"),
                                       databaseNameForURL(QUrl::fromLocalFile(oldPath)),
                                       text("_MyDocument_MigratingQVZDatabaseProgressProgressText"));
    const QString intermediate = DatabaseConverter::randomIntermediateTargetPathForMigration();
    DatabaseConverter converter;
    // The conversion writes to an intermediate path, so a failure here needs nothing more than
    // removing that path; the final name has not been used yet.
    const Error conversion = converter.convertDatabaseAtPath(oldPath, version, intermediate);
    if (!conversion.isNull()) {
        progress->close();
        removeItem(intermediate);
        setError(error, conversion);
        return false;
    }

    // The backup is a copy of the old database, made while it still has its own name.
    Error backupError;
    // An empty result means that there is no backup. This is logged, and the migration goes on.
    if (BackupManager::sharedBackupManager()->copyDatabaseAtURLToBackupSynchronously(oldPath, false, &backupError).isEmpty())
        Platform::logf(QStringLiteral("No backup of the migrated database %@: %@"), oldPath, backupError.localizedDescription());

    // The old database stays until the converted one is in place and opens:
    // when the new name is the old one's, the old is first set aside beside it.
    const QString target = migrationTargetPathForDatabaseAtPath(oldPath);
    // True when the old database already carries the package extension, as with "Smith.qvzpkg"; a
    // "Smith.qvz" gets a new name and can stay where it is during the move.
    const bool replacesOld = absoluteClean(target) == absoluteClean(oldPath);
    QString aside;
    if (replacesOld) {
        aside = oldPath + QStringLiteral(".orvanta-migrating");
        // Looks for a name that nothing uses, for example one left by an interrupted migration:
        // after ".orvanta-migrating" come ".orvanta-migrating-2", "-3" and so on.
        for (int n = 2; QFileInfo::exists(aside); ++n) aside = oldPath + QStringLiteral(".orvanta-migrating-%1").arg(n);
    }
    const auto failMove = [&](const QString& why) {
        removeItem(target);
        if (!aside.isEmpty() && QFileInfo::exists(aside)) QDir().rename(aside, oldPath);
        removeItem(intermediate);
        progress->close();
        setError(error, Error(OrvantaErrorDomain, CoreDataPackageControllerFileError, why));
        return false;
    };
    if (replacesOld && !QDir().rename(oldPath, aside)) return failMove(text("_MyDocumentController_MigrationMoveFailed"));
    // moveItem refuses an existing target, which is why an old package of the same name has to be
    // renamed before this step. The moved package is then examined at its final place.
    if (!moveItem(intermediate, target) || !isUsablePackage(target))
        return failMove(text("_MyDocumentController_MigrationMoveFailed"));

    // Reached only after isUsablePackage has accepted the package at its final place. The old data
    // is under the name set aside or, if the names differ, still under its own.
    removeItem(replacesOld ? aside : oldPath);
    progress->close();
    *path = target;

    // Needs the version from before the conversion, which can no longer be read from the new
    // package. Its outcome does not affect the migration: a user who postpones it still gets the
    // converted tree.
    recompressMediaIfNeeded(target, version);
    return true;
}

// Offers to recompress the media of a migrated tree and does so at once if the user agrees. The
// other button, "later", returns without changing anything.
void MyDocumentController::recompressMediaIfNeeded(const QString& path, int oldVersion)
{
    if (!DatabaseMediaRecompressor::needsToRecompressMediaForDatabaseAtPath(path, oldVersion)) return;
    if (runAlert(text("_MyDocument_DatabaseOptimizeMediaText"), text("_MyDocument_DatabaseOptimizeMediaInformative"),
                 {commonText("_Common_OKButton"), commonText("_Common_LaterButton")}, QStringLiteral("MediaDocIcon"))
        != Platform::AlertFirstButtonReturn)
        return;
    auto progress = openProgressWindow(QStringLiteral("MediaDocIcon"), text("_MyDocument_DatabaseOptimizeMediaProgressHeadline"),
                                       databaseNameForURL(QUrl::fromLocalFile(path)),
                                       text("_MyDocument_DatabaseOptimizeMediaProgressText"));
    DatabaseMediaRecompressor recompressor(path);
    const qint64 count = recompressor.recompressMedia();
    progress->close();
    Platform::logf(QStringLiteral("Recompressed Images: %d"), int(count));
}

bool MyDocumentController::checkForiCloudConflictsOfDatabaseAtURL(const QUrl& url)
{
    const QString path = url.toLocalFile();
    if (!DatabasesManager::sharedDatabasesManager()->isDatabaseAtURLInICloud(path)) return true;
    if (Platform::CloudFolder::sharedCloudFolder().unresolvedConflictVersionsOfItem(path).isEmpty()) return true;
    Platform::RunLoop::main().performAfterDelay(this, 0.1, [this, url] { delayedOpeniCloudConflictsSheet(url); });
    return false;
}

// A result other than 0 opens the tree again from the start, including the conflict check, so
// versions that are still unresolved bring the dialog back. With 0, or without a runner, the
// chooser appears if no document is open. This is why the given-up opening does not call the
// chooser itself.
void MyDocumentController::delayedOpeniCloudConflictsSheet(const QUrl& url)
{
    const int result = conflictsSheetRunner_ ? conflictsSheetRunner_(url.toLocalFile()) : 0;
    if (result != 0)
        openDocumentWithContentsOfURL(url, true, [](Document*, bool, const Error*) {});
    else
        checkIfStartupWindowShouldBeOpened();
}

std::unique_ptr<Document> MyDocumentController::makeUntitledDocumentOfType(const QString& type, Error* error)
{
    // A failed creation gives a null document; the cast below then yields null too, and the null
    // is returned with the error of the base class.
    std::unique_ptr<Document> document = Platform::DocumentController::makeUntitledDocumentOfType(type, error);
    if (auto* tree = dynamic_cast<MyDocument*>(document.get()))
        if (Platform::ManagedObjectContext* context = tree->managedObjectContext()) ContextAdditions::addStandardLabels(*context);
    return document;
}

// Imports a GEDCOM file into a new local tree and opens it. The user names the tree, the import
// fills a staged package, and the finished package is opened by the normal route. What may lie at
// the chosen path without being a listed tree is removed beforehand, but never the databases
// folder itself. Cancelling returns null without an error; each way out without a document opens
// the chooser.
std::unique_ptr<Document> MyDocumentController::makeDocumentWithGEDCOMFileAtPath(const QUrl& url, Error* error)
{
    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    const QString gedcomPath = url.toLocalFile();

    // 1. and 2. The new tree's name: one no local tree has.
    auto naming = CustomSaveSheetController::initWithSaveName(QFileInfo(gedcomPath).completeBaseName());
    naming->setDiscardButtonHidden(true);
    naming->setMessageText(text("_MyDocument_GEDCOMImportChooseNameMessage"));
    naming->setInformativeText(text("_MyDocument_GEDCOMImportChooseNameInformative"));
    naming->setSaveButtonTitle(commonText("_Common_ImportButton"));
    naming->setModalWindowTitle(text("_MyDocument_GEDCOMImportWindowTitle"));
    naming->setIcon(Platform::Images::imageNamed(QStringLiteral("GedcomIcon.icns")));
    QString name;
    QString packagePath;
    // Repeats until the name is usable or the user cancels. A rejected name leaves packagePath
    // empty, so after cancelling it is empty even if names were tried before, and the test below
    // the loop needs no separate flag.
    for (;;) {
        naming->runModal();
        if (!naming->saveButtonPressed()) break;
        name = naming->saveName();
        const bool inUse = manager->localDatabaseNames().contains(name);
        // The path stays empty for a name in use as well as for one the manager gives no path for;
        // inUse then selects the message that fits.
        packagePath = inUse ? QString() : manager->urlForLocalDatabaseName(name);
        if (!packagePath.isEmpty()) break;
        if (inUse)
            runAlert(Platform::localizedStringFromTable(QStringLiteral("_AvailableTreesLayer_CouldNotRenameMessage"), QStringLiteral("AvailableTreesLayer")),
                     Platform::localizedStringFromTable(QStringLiteral("_AvailableTreesLayer_CouldNotRenameInformative"), QStringLiteral("AvailableTreesLayer")),
                     {commonText("_Common_OKButton")});
        else
            runAlert(text("_MyDocumentController_InvalidTreeNameMessage"), text("_MyDocumentController_InvalidTreeNameInformative"),
                     {commonText("_Common_OKButton")});
    }
    // 3. Cancelled.
    if (packagePath.isEmpty()) {
        openStartupWindow();
        return nullptr;
    }

    // 4. Media: outside a sandbox the importer finds them beside the file.
    bool importMedia = true;
    QString mediaFolder;
    // In a sandbox the application may read only what the user has picked, so the media folder has
    // to be chosen explicitly. Cancelling this panel does not stop the import; the tree is then
    // made without media.
    if (DatabasesManager::isRunningInSandbox()) {
        Platform::OpenPanel* panel = Platform::OpenPanel::openPanel();
        panel->setCanChooseFiles(false);
        panel->setCanChooseDirectories(true);
        panel->setMessage(text("_MyDocument_GEDCOMImportSelectMediaFolderMessage"));
        importMedia = panel->runModal() == Platform::ModalResponseOK && !panel->URLs().isEmpty();
        if (importMedia) mediaFolder = panel->URLs().first();
    }

    // 5. The package: made beside its place under a hidden name and moved
    // there only when the import is complete, so that a crash or a kill never
    // leaves a half-written tree in the list.
    if (isPathInsideFolder(packagePath, manager->localDatabasesURL()) && absoluteClean(packagePath) != absoluteClean(manager->localDatabasesURL()))
        removeItem(packagePath);
    std::unique_ptr<Document> document;
    Error failure;
    std::unique_ptr<StagedPackage> staged = StagedPackage::create(packagePath, &failure);
    CoreDataPackageController* package = staged ? staged->packageController() : nullptr;
    // Creating, opening, importing, saving and finishing share the one failure variable, and a
    // later step runs only while it is null.
    if (package) failure = package->open();

    // 6. and 7. The import.
    std::shared_ptr<GedcomImporter> importer;
    std::shared_ptr<GedcomImporterWarningSheetInterface> warnings;
    // Inside this branch the importer is created, so importer is set whenever failure is null
    // further down. The code below relies on that when it calls anyDataImported().
    if (failure.isNull()) {
        Platform::ManagedObjectContext* context = package->managedObjectContext();
        importer = std::make_shared<GedcomImporter>(*context);
        importer->setShouldImportMedia(importMedia);
        importer->setPathToImportMedia(mediaFolder);
        auto progress = ProgressWindow::initWithWindowForSheet(nullptr);
        importer->setProgressWindow(progress.get());
        importer->setSaveWhileImporting(true);
        // Without an undo manager the context does not record the import for undoing, which would
        // cost memory for each imported object.
        context->setUndoManager(nullptr);
        failure = importer->importFileAtPath(gedcomPath);
        // A file without data is not treated as a failure here. The staged package is then not
        // moved into place, and the code below reports the empty import with its own message.
        if (failure.domain() == GedcomImportErrorDomain && failure.code() == GedcomImportNoDataError) failure = Error();
        if (failure.isNull()) {
            ContextAdditions::addStandardLabels(*context);
            // The sheet class is found by name in the registry, so the import also works when it
            // is not registered; warnings then stays null.
            if (const auto* sheetClass = Platform::ClassRegistry::shared().classNamed<GedcomImporterWarningSheetClass>(
                    QStringLiteral("GedcomImporterWarningSheet")))
                warnings = sheetClass->createWithGedcomImporter(importer, nullptr);
            failure = package->save();
        }
    }
    // Only a complete tree takes its place; anything else goes with the staging folder.
    if (failure.isNull() && importer->anyDataImported()) failure = staged->finish();
    // Gives up the staging before the tree is opened from its final place. package was obtained
    // from it and must not be used after this line.
    staged.reset();
    // The import's working set (the parsed file, its records) is gone: its
    // pages go back before the new tree opens on top of them.
    Platform::releaseFreeMemoryToSystem();

    // 8. The document, or the empty-import error.
    if (failure.isNull()) {
        if (importer->anyDataImported()) {
            // Goes through the normal entrance, so the new tree passes the same checks as any
            // other database before it is read.
            document = makeDocumentWithContentsOfURL(QUrl::fromLocalFile(packagePath), DatabaseDocumentType, error);
            if (auto* tree = dynamic_cast<MyDocument*>(document.get()))
                tree->setGedcomImporterWarningSheetToPresentAfterOpen(warnings);
            // A tree that cannot be opened straight after its import is deleted again, so it does
            // not stay in the list and its name is free for another attempt.
            if (!document) CoreDataPackageController(packagePath).deletePackage();
        } else {
            setError(error, Error(GedcomImportDomain, NoGedcomDataImportedErrorCode,
                                  text("_MyDocumentController_NoGEDCOMDataImportedHeadline"),
                                  text("_MyDocumentController_NoGEDCOMDataImportedInformative")));
        }
    } else {
        setError(error, failure);
    }

    // 9.
    if (!document) openStartupWindow();
    return document;
}

#include "moc_MyDocumentController.cpp"
