/*
 * Drives preference panes through the controls in their loaded nibs and checks what arrives in the
 * user defaults and in the shared services behind them. A scripted answerer stands in for the
 * user: a test queues replies to panels and alerts, clicks a button, then reads back what was
 * shown. The defaults, the databases manager, the statistics service and the colour cache are
 * shared objects, so several tests put them back or clear them before ending. The database tests
 * add a folder fixture and imitate a new launch by rereading the settings and restarting the
 * manager.
 */
#include "Classes/Application/PreferencePaneColors.h"
#include "Classes/Application/PreferencePaneDatabase.h"
#include "Classes/Application/PreferencePaneGeneral.h"
#include "Classes/Application/PreferencePaneMaps.h"
#include "Classes/Application/PreferencePaneNibs.h"
#include "Classes/Application/VLPreferencePane.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "OrvantaCore/Drawing/CommonColorsHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ColorsHelper.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TextField.h"
#include "support/TestSupport.h"
#include "TreePackageFixtures.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <gtest/gtest.h>

#include <unistd.h>


class PreferencePanesGeneralTest : public ::testing::Test {
protected:
    // Dereferenced without a check, so a current answerer has to exist before a test body or
    // TearDown() runs.
    static Platform::ScriptedAnswerer& answerer() { return *Platform::ScriptedAnswerer::current(); }
    // Looked up on each call instead of being stored, so that code running after
    // resetStandardUserDefaults() does not hold on to a pointer from before the reset.
    static Platform::UserDefaults* defaults() { return Platform::UserDefaults::standardUserDefaults(); }
    // Resolves symbolic links so that two spellings of one folder compare equal. Qt returns an
    // empty string for a path that does not exist, so two missing folders would also compare
    // equal; use this where at least one side is known to exist.
    static QString canonical(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

    template <class Pane>
    static std::unique_ptr<Pane> loadedPane(const QString& nibName)
    {
        // The nib name has to be set before loadNib(). A missing content view is only recorded as
        // a failure, because gtest's ASSERT macros cannot be used in a function that returns a
        // value; the pane is returned either way.
        auto pane = std::make_unique<Pane>();
        pane->setNibName(nibName);
        pane->loadNib();
        EXPECT_NE(pane->contentView(), nullptr) << nibName.toStdString();
        return pane;
    }

    template <class T>
    static T* control(VLPreferencePane& pane, const QString& name)
    {
        // The search covers all descendants and needs both the object name and the type to match,
        // so a control of another type also gives null. Callers that chain straight onto the
        // result would then dereference null; check it with ASSERT_TRUE first where a clean stop
        // matters.
        T* found = pane.contentView() ? pane.contentView()->findChild<T*>(name) : nullptr;
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }

    void SetUp() override
    {
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        registerPreferencePaneNibs();
    }
    void TearDown() override
    {
        // A reply still queued here means that a panel or alert the test counted on never
        // appeared. The descriptions of those replies become the failure message.
        EXPECT_EQ(answerer().pendingExpectations(), 0)
            << answerer().pendingExpectationDescriptions().join(u'\n').toStdString();
    }
};

// --- general ------------------------------------------------------------------

TEST_F(PreferencePanesGeneralTest, ResettingWarningsAsksEveryQuestionAgainOnce)
{
    const QStringList keys = {"SuppressDeletePersonAlert",       "SuppressDeleteFamilyAlert",
                              "SuppressDeleteSourceAlert",       "SuppressDeleteToDoAlert",
                              "SuppressFamilySearchLogoutAlert", "SuppressDeleteSavedReportAlert",
                              "SuppressDeleteSavedViewsAlert",   "SuppressDeleteBookItemAlert",
                              "SuppressDeletePlaceAlert"};
    // This compares lists, so the order of the keys counts as well as their names.
    EXPECT_EQ(PreferencePaneGeneral::warningKeys(), keys);
    for (const QString& key : keys) defaults()->setBool(true, key);
    defaults()->setBool(true, QStringLiteral("AutoSaveActive")); // not a warning

    auto pane = loadedPane<PreferencePaneGeneral>(QStringLiteral("PreferencePaneGeneral.nib"));
    auto* button = control<QPushButton>(*pane, QStringLiteral("_ResetWarningsButton"));
    ASSERT_TRUE(button);
    button->click();

    // Looks for a missing value instead of a false one: boolForKey() would give false in both
    // cases and could not show that the key was removed.
    for (const QString& key : keys) EXPECT_FALSE(defaults()->objectForKey(key).isValid()) << key.toStdString();
    EXPECT_TRUE(defaults()->boolForKey(QStringLiteral("AutoSaveActive")));
    EXPECT_FALSE(button->isEnabled());
    pane->update(); // showing the pane again does not enable it
    EXPECT_FALSE(button->isEnabled());

    // A sender that cannot be disabled is fine too.
    defaults()->setBool(true, keys.first());
    // A bare QObject has no enabled state, and the call after it passes no sender at all. The key
    // set just above must be removed by these calls, since the button path is not used here.
    QObject plain;
    pane->resetAllWarnings(&plain);
    pane->resetAllWarnings(nullptr);
    EXPECT_FALSE(defaults()->objectForKey(keys.first()).isValid());
}

TEST_F(PreferencePanesGeneralTest, TheStatisticsCheckBoxFollowsAndDrivesTheService)
{
    auto pane = loadedPane<PreferencePaneGeneral>(QStringLiteral("PreferencePaneGeneral.nib"));
    QAbstractButton* box = pane->velmoraStatsCheckbox();
    ASSERT_NE(box, nullptr);
    VelmoraStats* stats = VelmoraStats::sharedStats();
    // Whatever the service starts with, the second and third values are real changes, so a box
    // that ignores update() cannot pass. Ending on true also fixes what the two clicks below do:
    // first off, then on.
    for (bool allowed : {true, false, true}) {
        stats->setCollectingStatsAllowed(allowed);
        pane->update();
        EXPECT_EQ(box->isChecked(), allowed);
    }
    box->click(); // off
    EXPECT_FALSE(stats->collectingStatsAllowed());
    box->click(); // on
    EXPECT_TRUE(stats->collectingStatsAllowed());
    // The service object is shared, so the permission is switched off again instead of being left
    // on for whatever runs next.
    stats->setCollectingStatsAllowed(false);
}

// --- database -----------------------------------------------------------------

class PreferencePaneDatabaseTest : public PreferencePanesGeneralTest {
protected:
    void SetUp() override
    {
        // The base class registers the nibs, so it has to run before the pane is loaded. The
        // default folder is noted before a test can change it, and the chosen folder is really
        // created because canonical() needs it to exist.
        PreferencePanesGeneralTest::SetUp();
        pane = loadedPane<PreferencePaneDatabase>(QStringLiteral("PreferencePaneDatabase.nib"));
        defaultFolder = manager()->localDatabasesURL();
        chosen = Testing::testRoot() + QStringLiteral("/Chosen Trees");
        QDir().mkpath(chosen);
    }

    static DatabasesManager* manager() { return DatabasesManager::sharedDatabasesManager(); }

    // Picks folder in the panel and answers the move question.
    void chooseFolder(const QString& folder, int moveAnswer)
    {
        // Both replies are queued before the click, since the click is what brings up the panel
        // and the question. AlertDefaultReturn as moveAnswer moves the trees and
        // AlertAlternateReturn leaves them where they are. A folder that is refused never gets to
        // the question, so such tests queue their own replies.
        answerer().expectOpenPanel({folder});
        answerer().expectAlert(moveAnswer, QStringLiteral("Move your family trees"));
        control<QPushButton>(*pane, QStringLiteral("_ChooseFolderButton"))->click();
        Testing::advance(0);
    }

    std::unique_ptr<PreferencePaneDatabase> pane;
    QString defaultFolder;
    QString chosen;
};

TEST_F(PreferencePaneDatabaseTest, AChosenFolderIsUsedShownAndRecorded)
{
    // Gives the default folder something that could be moved, so that the checks on both folders
    // below mean something.
    const QString tree = TreePackageFixtures::makePackage(defaultFolder + QStringLiteral("/Family.qvzpkg"), {"Anna"});
    pane->update();
    EXPECT_EQ(pane->currentDatabasePath()->text(), QDir::toNativeSeparators(defaultFolder));

    chooseFolder(chosen, Platform::AlertAlternateReturn);

    const auto panels = answerer().shownPanels();
    ASSERT_EQ(panels.size(), 1);
    EXPECT_EQ(panels[0].kind, QStringLiteral("open"));
    EXPECT_EQ(canonical(manager()->localDatabasesURL()), canonical(chosen));
    EXPECT_EQ(pane->currentDatabasePath()->text(), QDir::toNativeSeparators(manager()->localDatabasesURL()));
    EXPECT_TRUE(QFileInfo::exists(tree)); // not moved
    EXPECT_FALSE(QFileInfo::exists(chosen + QStringLiteral("/Family.qvzpkg")));
    // The record is decoded back to a folder instead of being compared as bytes, which keeps the
    // test independent of how a bookmark is encoded.
    EXPECT_EQ(PreferencePaneDatabase::folderForBookmarkData(defaults()->dataForKey(PreferencePaneDatabase::BookmarkDataKey)),
              canonical(chosen));
}

TEST_F(PreferencePaneDatabaseTest, TheMoveButtonMovesTheTrees)
{
    const QString tree = TreePackageFixtures::makePackage(defaultFolder + QStringLiteral("/Family.qvzpkg"), {"Anna"});
    chooseFolder(chosen, Platform::AlertDefaultReturn);
    // The variable still holds the old path, so this shows that the package left the default
    // folder and was not merely copied.
    EXPECT_FALSE(QFileInfo::exists(tree));
    EXPECT_TRUE(QFileInfo::exists(chosen + QStringLiteral("/Family.qvzpkg")));
    EXPECT_EQ(canonical(manager()->localDatabasesURL()), canonical(chosen));
}

TEST_F(PreferencePaneDatabaseTest, TheFolderIsKeptAcrossLaunchesUntilReset)
{
    chooseFolder(chosen, Platform::AlertAlternateReturn);
    // The settings must be in their file before the reset below, or the imitated new run would not
    // find the pane's record.
    ASSERT_TRUE(defaults()->synchronize());

    // A new run: the settings read again from their file. The pane's record
    // alone brings the folder back.
    Platform::UserDefaults::resetStandardUserDefaults();
    // With the manager's own key gone, startup() falls back to the default folder. The check after
    // it confirms that starting point, so the later change can only come from
    // restoreCustomDatabasePath().
    defaults()->removeObjectForKey(DatabasesManager_CustomLocalDatabasePathKey);
    manager()->startup();
    EXPECT_EQ(canonical(manager()->localDatabasesURL()), canonical(defaultFolder));
    PreferencePaneDatabase::restoreCustomDatabasePath();
    EXPECT_EQ(canonical(manager()->localDatabasesURL()), canonical(chosen));

    // Back to the standard folder, for this run and the next.
    control<QPushButton>(*pane, QStringLiteral("_ResetFolderButton"))->click();
    EXPECT_EQ(canonical(manager()->localDatabasesURL()), canonical(defaultFolder));
    EXPECT_FALSE(defaults()->objectForKey(PreferencePaneDatabase::BookmarkDataKey).isValid());
    EXPECT_EQ(pane->currentDatabasePath()->text(), QDir::toNativeSeparators(manager()->localDatabasesURL()));
    // A second imitated launch, this time without removing the manager's key by hand. It would
    // bring the chosen folder back if the reset button had left either record behind.
    ASSERT_TRUE(defaults()->synchronize());
    Platform::UserDefaults::resetStandardUserDefaults();
    manager()->startup();
    PreferencePaneDatabase::restoreCustomDatabasePath();
    EXPECT_EQ(canonical(manager()->localDatabasesURL()), canonical(defaultFolder));
}

TEST_F(PreferencePaneDatabaseTest, AFolderThatIsGoneAtStartLeavesTheStandardFolderAndTheRecord)
{
    const QString gone = Testing::testRoot() + QStringLiteral("/Unplugged Disk/Trees");
    QDir().mkpath(gone);
    // The bookmark is made while the folder still exists; its parent is deleted afterwards, so the
    // whole path is gone when the bookmark is read.
    const QByteArray bookmark = PreferencePaneDatabase::bookmarkDataForFolder(gone);
    ASSERT_FALSE(bookmark.isEmpty());
    QDir(Testing::testRoot() + QStringLiteral("/Unplugged Disk")).removeRecursively();
    bool stale = false;
    // Compared as plain text, because canonical() would turn the missing folder into an empty
    // string. The path is still returned, and the stale flag alone tells the caller that the
    // folder is not there.
    EXPECT_EQ(PreferencePaneDatabase::folderForBookmarkData(bookmark, &stale), gone);
    EXPECT_TRUE(stale);

    // Three unusable records: a folder that is gone, text that is no bookmark, and a relative
    // path. Each has to leave the manager on the default folder and the stored bytes untouched, so
    // a later start can try the same record again.
    for (const QByteArray& data : {bookmark, QByteArray("not a bookmark"), QByteArray("file:relative/path")}) {
        defaults()->setObject(data, PreferencePaneDatabase::BookmarkDataKey);
        PreferencePaneDatabase::restoreCustomDatabasePath();
        EXPECT_EQ(canonical(manager()->localDatabasesURL()), canonical(defaultFolder));
        EXPECT_EQ(defaults()->dataForKey(PreferencePaneDatabase::BookmarkDataKey), data);
    }
    // Restoring must not create the missing folder, which would put an empty one where the disk
    // used to be.
    EXPECT_FALSE(QFileInfo::exists(gone));
}

TEST_F(PreferencePaneDatabaseTest, NothingChangesWhileATreeIsOpen)
{
    // Choosing a folder first creates a record, so the comparison at the end is made against real
    // data and not against two missing values.
    chooseFolder(chosen, Platform::AlertAlternateReturn);
    const QString before = manager()->localDatabasesURL();
    const QByteArray record = defaults()->dataForKey(PreferencePaneDatabase::BookmarkDataKey);

    std::shared_ptr<CoreDataPackageController> open =
        CoreDataPackageController::getOrCreatePackageControllerForURL(before + QStringLiteral("/Open.qvzpkg"));
    ASSERT_TRUE(open->open().isNull());
    ASSERT_TRUE(CoreDataPackageController::isAnyPackageControllerInUse());
    // Forgets the panel and the alert from chooseFolder(). Without this the lists below would hold
    // three alerts and one panel instead of two and none.
    answerer().reset();
    for (const char* button : {"_ChooseFolderButton", "_ResetFolderButton"}) {
        // One alert per click and no open panel: the check for open trees comes before the user is
        // asked for a folder.
        answerer().expectAlert(Platform::AlertDefaultReturn, QStringLiteral("close all family trees"));
        control<QPushButton>(*pane, QString::fromLatin1(button))->click();
        Testing::advance(0);
    }
    const auto alerts = answerer().shownAlerts();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0].buttons, QStringList{QStringLiteral("OK")});
    EXPECT_GT(alerts[0].modalDepth, 0); // application-modal
    EXPECT_TRUE(answerer().shownPanels().isEmpty());
    EXPECT_EQ(manager()->localDatabasesURL(), before);
    EXPECT_EQ(defaults()->dataForKey(PreferencePaneDatabase::BookmarkDataKey), record);
    // Controllers are found again by URL through static functions, so this one is closed and taken
    // out of that shared set. Left in use, it would make isAnyPackageControllerInUse() true for
    // later tests as well.
    open->close();
    CoreDataPackageController::removePackageController(open);
}

TEST_F(PreferencePaneDatabaseTest, CancellingOrAnUnwritableFolderChangesNothing)
{
    // An empty list of paths plays the part of the user cancelling the panel.
    answerer().expectOpenPanel({});
    control<QPushButton>(*pane, QStringLiteral("_ChooseFolderButton"))->click();
    Testing::advance(0);
    EXPECT_TRUE(answerer().shownAlerts().isEmpty());

    // Permissions do not stop the superuser; nothing can be made in /proc.
    QString readOnly = Testing::testRoot() + QStringLiteral("/Read Only");
    QDir().mkpath(readOnly);
    QFile::setPermissions(readOnly, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (geteuid() == 0) readOnly = QStringLiteral("/proc");
    answerer().expectOpenPanel({readOnly});
    answerer().expectAlert(Platform::AlertDefaultReturn, QStringLiteral("cannot be used"));
    control<QPushButton>(*pane, QStringLiteral("_ChooseFolderButton"))->click();
    Testing::advance(0);

    // The single alert is the refusal, so the folder is tested before the move question is asked.
    // Asking first would offer to move trees into a place that cannot take them.
    EXPECT_EQ(answerer().shownAlerts().size(), 1); // no question about moving
    EXPECT_EQ(manager()->localDatabasesURL(), defaultFolder);
    EXPECT_FALSE(defaults()->objectForKey(PreferencePaneDatabase::BookmarkDataKey).isValid());
    // Two separate records exist, the pane's bookmark and the manager's path. Both must stay
    // absent, or the refused folder could return at the next launch.
    EXPECT_FALSE(defaults()->objectForKey(DatabasesManager_CustomLocalDatabasePathKey).isValid());
}

// --- colours ------------------------------------------------------------------

TEST_F(PreferencePanesGeneralTest, ColourChangesFromAnywhereReachTheColourCache)
{
    const QColor green(20, 180, 40), blue(20, 40, 180);
    // The cache is static, so colours read by an earlier test could otherwise still be in it.
    CommonColorsHelper::resetColorCache();
    {
        // The inner scope sets the pane's lifetime. It needs no nib: the object alone watches the
        // defaults, and the checks after the scope show that the watching ends with it.
        PreferencePaneColors pane;
        for (const QString& key : PreferencePaneColors::observedColorKeys()) {
            SCOPED_TRACE(key.toStdString());
            // Without these reads the cache might be empty, and the new colour would be read fresh
            // even if the pane had done nothing.
            CommonColorsHelper::manColor(); // fills the cache
            CommonColorsHelper::womanColor();
            CommonColorsHelper::childColor();
            defaults()->setObject(VLDrawing_ColorsHelper::stringFromPlattformColor(green), key);
            // Any key other than the first two is taken to be the child colour. If
            // observedColorKeys() gains another key, it needs its own branch here. The comparison
            // uses rgb(), which leaves alpha out.
            const QColor now = key == QStringLiteral("manColor")     ? CommonColorsHelper::manColor()
                               : key == QStringLiteral("womanColor") ? CommonColorsHelper::womanColor()
                                                                     : CommonColorsHelper::childColor();
            EXPECT_EQ(now.rgb(), green.rgb());
        }
    }
    // Without the pane nobody empties the cache.
    EXPECT_EQ(CommonColorsHelper::womanColor().rgb(), green.rgb());
    defaults()->setObject(VLDrawing_ColorsHelper::stringFromPlattformColor(blue), QStringLiteral("womanColor"));
    EXPECT_EQ(CommonColorsHelper::womanColor().rgb(), green.rgb());
    // Drops the stale green so that the next reader gets what the defaults hold.
    CommonColorsHelper::resetColorCache();
}

TEST_F(PreferencePanesGeneralTest, RestoringTheStandardColoursOverwritesTheUsersAndTheCache)
{
    auto pane = loadedPane<PreferencePaneColors>(QStringLiteral("PreferencePaneColors.nib"));
    auto* well = control<PreferenceColorWell>(*pane, QStringLiteral("manColor"));
    ASSERT_TRUE(well);
    const QColor mine(200, 10, 10);
    well->setColor(mine);
    // The first colour goes in through its well, this one straight into the defaults, so the reset
    // is tested for both ways of changing a colour.
    defaults()->setObject(VLDrawing_ColorsHelper::stringFromPlattformColor(mine), QStringLiteral("editFunctionTintColor"));
    EXPECT_EQ(CommonColorsHelper::manColor().rgb(), mine.rgb());

    control<QPushButton>(*pane, QStringLiteral("_ResetColorsButton"))->click();

    const QColor standard = CommonColorsHelper::standardColorForKey(QStringLiteral("manColor"));
    EXPECT_EQ(defaults()->stringForKey(QStringLiteral("manColor")), VLDrawing_ColorsHelper::stringFromPlattformColor(standard));
    EXPECT_EQ(CommonColorsHelper::manColor().rgb(), standard.rgb());
    EXPECT_EQ(well->color().rgb(), standard.rgb());
    EXPECT_EQ(VLDrawing_ColorsHelper::plattformColorFromString(defaults()->stringForKey(QStringLiteral("editFunctionTintColor"))).rgb(),
              CommonColorsHelper::standardColorForKey(QStringLiteral("editFunctionTintColor")).rgb());
}

// --- the panes that are their nibs --------------------------------------------

TEST_F(PreferencePanesGeneralTest, NibOnlyPanesEditTheirSettings)
{
    // One pop-up and the setting behind it: index is the row to pick and stored the integer
    // expected in the defaults. They differ for the picture quality, where row 1 stores 150, so
    // the row's item data is saved and not its position.
    struct Case {
        const char* nib;
        const char* combo;
        QString key;
        int index;
        qint64 stored;
    };
    const Case cases[] = {
        {"PreferencePaneNameFormat.nib", "nameFormatPopUp", coreDataPackageController_NameFormatUserDefaultsKey, 4, 4},
        {"PreferencePaneNameFormat.nib", "sortingNameFormatPopUp", coreDataPackageController_NameFormatForSortingUserDefaultsKey, 7, 7},
        {"PreferencePaneMaps.nib", "placeMapTypePopUp", PreferencePanes_EditPlaceSheetMapTypeKey, 2, 2},
        {"PreferencePaneMaps.nib", "widgetMapTypePopUp", PreferencePanes_MapKitWidgetMapTypeKey, 1, 1},
        {"PreferencePanePDF.nib", "pictureQualityPopUp", PreferencePanes_PDFImageResolutionKey, 1, 150},
        {"PreferencePaneGeneral.nib", "startupActionPopUp", QStringLiteral("startupAction"), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combo);
        // Loaded with the plain pane class even where a subclass exists, which shows that the nib
        // itself connects these pop-ups to their settings.
        auto pane = loadedPane<VLPreferencePane>(QString::fromLatin1(c.nib));
        auto* combo = control<QComboBox>(*pane, QString::fromLatin1(c.combo));
        ASSERT_TRUE(combo);
        combo->setCurrentIndex(c.index);
        // In Qt, setCurrentIndex() does not emit activated(), which is reserved for a choice made
        // by the user, so the signal is sent by hand.
        emit combo->activated(c.index);
        EXPECT_EQ(defaults()->integerForKey(c.key), c.stored);
        // Every case picked a row other than 0, so going back to row 0 is a visible change that
        // can only come from the defaults.
        defaults()->setInteger(combo->itemData(0).toLongLong(), c.key); // and back from the settings
        EXPECT_EQ(combo->currentIndex(), 0);
    }

    // The name formats are shown by example.
    auto names = loadedPane<VLPreferencePane>(QStringLiteral("PreferencePaneNameFormat.nib"));
    auto* format = control<QComboBox>(*names, QStringLiteral("nameFormatPopUp"));
    ASSERT_EQ(format->count(), 8);
    EXPECT_EQ(format->itemText(0), QStringLiteral("Dr. John William Miller Jr."));
    EXPECT_EQ(format->itemText(7), QStringLiteral("Miller, John"));
    auto* prefix = control<QCheckBox>(*names, QStringLiteral("_SortWithPrefixCheckBox"));
    EXPECT_TRUE(prefix->isChecked()); // the standard value while unset
    prefix->click();
    EXPECT_FALSE(defaults()->boolForKey(coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey));

    auto pdf = loadedPane<VLPreferencePane>(QStringLiteral("PreferencePanePDF.nib"));
    auto* author = control<Platform::TextField>(*pdf, QStringLiteral("authorField"));
    // The field gets the focus before the typing, and Return ends the editing, after which the
    // text is expected in the defaults.
    author->setFocus();
    Testing::typeText(author, QStringLiteral("Ann"));
    Testing::pressKey(author, Qt::Key_Return);
    EXPECT_EQ(defaults()->stringForKey(PreferencePanes_PDFDocumentAuthorKey), QStringLiteral("Ann"));

    // The auto-save interval can only be edited while auto-save is on, and never below a minute.
    auto general = loadedPane<PreferencePaneGeneral>(QStringLiteral("PreferencePaneGeneral.nib"));
    auto* interval = control<QSpinBox>(*general, QStringLiteral("AutoSaveInterval"));
    // Relies on AutoSaveActive being off when the test starts; the click below turns it on and
    // unlocks the field in the same step.
    EXPECT_FALSE(interval->isEnabled());
    EXPECT_EQ(interval->minimum(), 1);
    control<QCheckBox>(*general, QStringLiteral("_AutoSaveCheckBox"))->click();
    EXPECT_TRUE(defaults()->boolForKey(QStringLiteral("AutoSaveActive")));
    EXPECT_TRUE(interval->isEnabled());
}
