#pragma once

#include "OrvantaCore/Services/VLAds.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Error.h"
#include "Platform/Services/Handoff/ActivityChannel.h"
#include "Platform/Services/Handoff/UserActivity.h"
#include "Platform/UI/DocumentController.h"

#include <QByteArray>
#include <QList>
#include <QVariantMap>
#include <QDateTime>
#include <QIODevice>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

class StartupWindowController;
class QWidget;

namespace Platform {
class Document;
class Menu;
class Timer;
}
class MyDocument;

// The application's shared document controller and its application delegate
// in one: it writes the application-wide settings, runs the launch and
// termination steps, saves open trees on a timer, keeps the start-up tree
// chooser on screen when no tree is open, and turns every file it is asked
// to open into a document: a tree database (after checking its place, its
// cloud state and its version) or a GEDCOM file imported into a new tree.
//
// Made once at start-up and set as the shared document controller; lives to
// the end of the process. Main thread only.
class MyDocumentController : public Platform::DocumentController,
                             public VLAdsDelegateProtocol,
                             public VelmoraStatsDelegateProtocol {
    Q_OBJECT

public:
    static inline const QString DatabaseDocumentType = QStringLiteral("com.velmora.orvantasqlitepackage");
    static inline const QString GedcomDocumentType = QStringLiteral("Orvanta GED File");
    // The product name: the domain of the newer-version error.
    static inline const QString ProductErrorDomain = QStringLiteral("Orvanta");
    static constexpr qint64 NewerVersionErrorCode = 1000;
    static inline const QString GedcomImportDomain = QStringLiteral("Gedcom Import");
    static constexpr qint64 NoGedcomDataImportedErrorCode = 1;
    // Where the support pages live; each address is a setting so that it can be changed.
    static inline const QString FeedbackURLKey = QStringLiteral("MyDocumentController_FeedbackURL");
    static inline const QString VideoTutorialsURLKey = QStringLiteral("MyDocumentController_VideoTutorialsURL");
    static inline const QString FAQsURLKey = QStringLiteral("MyDocumentController_FAQsURL");

    explicit MyDocumentController(QObject* parent = nullptr);
    ~MyDocumentController() override;

    // The shared document controller when it is one of these, else null.
    static MyDocumentController* shared();

    // --- start-up and termination
    // The wake-up steps (temporary-files list, defaults, auto-save, window
    // observation), then the launch sequence. Makes a start-up window
    // controller of its own when none was set.
    void applicationStarted();
    void awakeFromNib();
    void applicationWillFinishLaunching();
    void setStandardUserDefaults();
    static void setStandardUserDefaultColors(bool overwrite);
    // Opens the chooser when no window is visible; always false.
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    bool applicationShouldOpenUntitledFile() const { return false; }
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    StartupWindowController* startupWindowController() const;
    // Not owned (the chooser belongs to whoever made it).
    void setStartupWindowController(StartupWindowController* controller);
    QObject* preferenceWindowController() const { return preferenceWindowController_.data(); }
    void setPreferenceWindowController(QObject* controller) { preferenceWindowController_ = controller; }

    // The packaged sample tree copied at first launch; found beside the
    // resources unless set.
    QString sampleTreeResourcePath() const;
    void setSampleTreeResourcePath(const QString& path) { sampleTreeResourcePath_ = path; }
    void copySampleTreeIfNecessary();

    // --- documents closing
    void removeDocument(Platform::Document* document) override;
    void delayedCheckStartupWindowNeedsReopening();
    void checkIfStartupWindowShouldBeOpened();

    // --- auto-save
    void initAutoSave();
    void updateAutoSave();
    void autoSaveTimerFired();
    void terminateAutoSave();
    // The running timer; null while auto-save is off.
    std::shared_ptr<Platform::Timer> autoSaveTimer() const { return autoSaveTimer_; }

    // --- Handoff: the one place windows and documents report changes.
    // The controller keeps one current activity describing the frontmost
    // pane window's pane, and continues activities handed to it: the same
    // tree, sidebar function and selection.
    static inline const QString HandoffActivityType = QStringLiteral("com.velmora.orvanta7.openPaneInTree");
    static constexpr double HandoffUpdateDelay = 0.1;
    // Schedules delayedUpdateHandoffState after HandoffUpdateDelay, cancelling
    // a pending one, so that a burst of changes makes one update.
    void updateHandoffState();
    void keyWindowChanged();
    // Replaces the current activity by one for the frontmost pane window's
    // pane, or leaves none (no pane window, a pane class that does not take
    // part, an untitled tree).
    void delayedUpdateHandoffState();
    // Cancels a pending update and ends the current activity.
    void stopHandoff();
    // The current activity (owned), or null.
    Platform::UserActivity* currentHandoffActivity() const { return currentHandoffActivity_.get(); }

    // The activity's delegate calls; they do nothing.
    Q_INVOKABLE void userActivityWillSave(Platform::UserActivity* activity);
    Q_INVOKABLE void userActivityWasContinued(Platform::UserActivity* activity);
    Q_INVOKABLE void userActivityDidReceiveInputStream(Platform::UserActivity* activity, QIODevice* inputStream,
                                                       QIODevice* outputStream);
    // The application delegate's calls. willContinue answers true for every
    // type; continue opens the activity's tree and shows its function (false,
    // after one of the two alerts, when it cannot); the failure and update
    // calls sound the beep.
    bool applicationWillContinueUserActivityWithType(const QString& activityType);
    bool applicationContinueUserActivity(Platform::UserActivity* activity,
                                         const std::function<void(const QList<QObject*>&)>& restorationHandler = {});
    void applicationDidFailToContinueUserActivityWithType(const QString& activityType, const Platform::Error& error);
    void applicationDidUpdateUserActivity(Platform::UserActivity* activity);

    // Activities arrive from later starts of the application over the
    // per-user channel at socketPath (see ActivityChannel); false with the
    // reason when it cannot listen there (another instance does already).
    bool startReceivingHandoffActivities(const QString& socketPath, Platform::Error* error = nullptr);
    Platform::ActivityChannel* handoffActivityChannel() const { return handoffActivityChannel_.data(); }
    // Takes an activity handed over (by the channel, or by this start's
    // command line): asks willContinue, then continues it from the main run
    // loop. Whether it was taken.
    bool receiveHandoffActivity(const Platform::UserActivityMessage& message);
    // The tree an activity's "fileName" names: a plain file name (an optional
    // ".qvzpkg" extension), found in the cloud folder, else in the local
    // databases folder, and lying directly inside that folder. Empty for
    // anything else.
    static QString handoffDatabasePathForFileName(const QString& fileName);

    // --- temporary files
    // Writes the data atomically to a new file with a unique name ending in
    // ".suffix" in the framework's temporary folder; the path, or empty when
    // it could not be written.
    QString createTemporaryFileForData(const QByteArray& data, const QString& suffix);
    void addPathToTemporaryFiles(const QString& path);
    QStringList temporaryFilePaths() const { return temporaryFilePaths_; }

    // --- commands
    Q_INVOKABLE void showHelp(QObject* sender);
    Q_INVOKABLE void openQuickstartGuide(QObject* sender);
    Q_INVOKABLE void sendFeedback(QObject* sender);
    Q_INVOKABLE void openVideoTutorials(QObject* sender);
    Q_INVOKABLE void openFAQs(QObject* sender);
    Q_INVOKABLE void showBackupManager(QObject* sender);
    Q_INVOKABLE void importGedcomFile(QObject* sender);

    // --- services for one open tree
    static inline const QString ICloudLinkExpirationDaysKey = QStringLiteral("iCloudLinkExpirationDays");
    static constexpr qint64 DefaultICloudLinkExpirationSeconds = 1209600; // 14 days
    // Saves and closes the source when it is open, copies its package with
    // its media to target (which must not exist), and with reopen opens the
    // source again. A null error on success; the copy's error (nothing
    // reopened) or the reopening's error otherwise.
    Platform::Error exportQVZFileAtURL(const QUrl& source, const QUrl& target, bool reopen);
    // The sharing commands of a tree in the cloud folder (the caller owns the
    // menu); null for any other tree. Items carry the tree's URL as
    // represented object.
    std::unique_ptr<Platform::Menu> iCloudSharingMenuForiCloudDatabaseAtURL(const QUrl& url);
    // Publishes the sender's represented object (a tree URL) and puts the
    // link on the clipboard; the sharing-failed alert when no link comes back.
    Q_INVOKABLE void copyDownloadLinkToClipboard(QObject* sender);
    // Now plus "iCloudLinkExpirationDays" days (14 days when 0 or absent).
    QDateTime expirationDate() const;
    void showiCloudShareFailedMessage();
    // Publishing a download link belongs to the cloud service; the folder
    // stand-in publishes nothing, so without a publisher every link fails.
    using DownloadLinkPublisher = std::function<QUrl(const QString& path, const QDateTime& expirationDate, Platform::Error* error)>;
    void setDownloadLinkPublisher(DownloadLinkPublisher publisher) { downloadLinkPublisher_ = std::move(publisher); }

    // --- ads and statistics delegates
    QString applicationIdentifierForAds(VLAds* ads) override;
    QString applicationVersionForAds(VLAds* ads) override;
    QString applicationLanguageIdentifierForAds(VLAds* ads) override;
    bool isUserQuestAllowedNow() override;
    QWidget* windowForUserQuestAlert() override;
    void updateStatisticValuesBeforeFinishedForStats(VelmoraStats* stats) override;

    // --- opening tree databases
    QString typeForContentsOfURL(const QUrl& url, Platform::Error* error) override;
    std::unique_ptr<Platform::Document> makeDocumentWithContentsOfURL(const QUrl& url, const QString& type,
                                                                      Platform::Error* error) override;
    std::unique_ptr<Platform::Document> makeDocumentWithQVZDatabaseAtPath(const QUrl& url, const QString& type,
                                                                          Platform::Error* error);
    std::unique_ptr<Platform::Document> makeDocumentWithGEDCOMFileAtPath(const QUrl& url, Platform::Error* error);
    std::unique_ptr<Platform::Document> makeUntitledDocumentOfType(const QString& type, Platform::Error* error) override;
    bool checkForiCloudConflictsOfDatabaseAtURL(const QUrl& url);
    void delayedOpeniCloudConflictsSheet(const QUrl& url);
    // The conflicts sheet comes from the sheet's own library: it answers
    // non-zero when the user resolved the conflict to one version.
    using ConflictsSheetRunner = std::function<int(const QString& path)>;
    void setICloudConflictsSheetRunner(ConflictsSheetRunner runner) { conflictsSheetRunner_ = std::move(runner); }

    // --- naming rules
    // "qvzpkg", "qvz" or "qvzsql", in any case.
    static bool isDatabaseFile(const QString& path);
    // Whether path lies in folder (or is it), by path components.
    static bool isPathInsideFolder(const QString& path, const QString& folder);
    // The name progress windows show: the file name without its extension, unescaped.
    static QString databaseNameForURL(const QUrl& url);
    // The first free "<name>.qvzpkg", "<name> 2.qvzpkg", ... beside the old database.
    static QString migrationTargetPathForDatabaseAtPath(const QString& oldPath);
    // Why a database outside the databases folders may not be brought in
    // (its files, its info file or its store would refuse it), read-only; a
    // null error when it may, or when nothing is there (the copy says so).
    static Platform::Error checkDatabaseFromElsewhere(const QString& path);

private:
    void openStartupWindow();
    void closeStartupWindow();
    QString supportURL(const QString& key, const QString& fallback) const;
    bool bringDatabaseIntoContainer(QString* path);
    bool migrateDatabase(QString* path, int version, Platform::Error* error, bool* abandoned);
    void recompressMediaIfNeeded(const QString& path, int oldVersion);

    QPointer<StartupWindowController> startupWindowController_;
    QPointer<QObject> preferenceWindowController_;
    QStringList temporaryFilePaths_;
    std::shared_ptr<Platform::Timer> autoSaveTimer_;
    bool autoSaveObserved_ = false;
    bool windowsObserved_ = false;
    QString sampleTreeResourcePath_;
    ConflictsSheetRunner conflictsSheetRunner_;
    DownloadLinkPublisher downloadLinkPublisher_;
    // Handoff
    bool showHandoffFunctionInDocument(MyDocument* document, const QVariantMap& userInfo);
    std::unique_ptr<Platform::UserActivity> currentHandoffActivity_;
    QPointer<Platform::ActivityChannel> handoffActivityChannel_;
};
