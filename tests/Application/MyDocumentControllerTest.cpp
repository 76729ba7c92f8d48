/*
 * Drives the document controller through launch, defaults, autosave, opening, migration and GEDCOM
 * import, and checks the outcome on disk as well as in return values. The fixture builds a new
 * controller and chooser for each test, while user defaults, the databases manager and the
 * scripted answerer are reached through shared accessors. Dialogs block their caller, so a test
 * queues its answers first, in the answerer or in a polling timer, and then makes the call that
 * shows them. Teardown fails a test that leaves a queued answer unused. Delays are stepped through
 * with Testing::advance, so the tests can check both sides of a time limit.
 */
#include "Classes/Application/MyDocumentController.h"

#include "Classes/Application/AvailableTreesLayer.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Application/StartupWindowController.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "OrvantaCore/Services/BackupManager.h"
#include "OrvantaCore/Services/CoreDataModelHelper.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "OrvantaCore/Services/StagedPackage.h"
#include "OrvantaCore/Model/DateParser.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"
#include "benchmarks/GedcomBenchData.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <sqlite3.h>

using Platform::Error;
using Platform::UserDefaults;

namespace MyDocumentControllerTestFile {

// Dereferences current() without a check, so an answerer has to be installed before a test body or
// TearDown calls this.
Platform::ScriptedAnswerer& scripted()
{
    return *Platform::ScriptedAnswerer::current();
}

// Looks the string up at run time, so an expectation compares with the same localized text the
// controller shows and does not depend on the language. The key is read as Latin-1.
QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key));
}

// Counts what the controller asks of it; nothing on disk.
class CountingDocument : public Platform::Document {
public:
    // Public so that the autosave test can compare it after each stretch of time. The override
    // below does not call the base class, so a tick of the timer changes nothing but this number.
    int autosaves = 0;
    void autosaveDocument() override { ++autosaves; }
};

// Stands in for the tools' warnings dialog: remembers the importer it was made with.
class FakeWarningSheet : public GedcomImporterWarningSheetInterface {
public:
    explicit FakeWarningSheet(std::shared_ptr<GedcomImporter> importer) : importer(std::move(importer)) {}
    void prepareOpenWithManagedObjectContext(Platform::ManagedObjectContext*) override {}
    void setWindowForSheet(Platform::Window*) override {}
    // Reports that no sheet was opened, which leaves a test without a further dialog to answer.
    bool openSheetIfNeccessary() override { return false; }
    // Shared ownership keeps the importer alive after the import has returned; the import test
    // reads its dropped lines through this pointer.
    std::shared_ptr<GedcomImporter> importer;
};

// Factory for the fake sheet. The first name given to the base class has to equal the one SetUp
// looks up in the registry, since that lookup decides whether this class is registered at all.
class FakeWarningSheetClass : public GedcomImporterWarningSheetClass {
public:
    FakeWarningSheetClass() : GedcomImporterWarningSheetClass(QStringLiteral("GedcomImporterWarningSheet"), QStringLiteral("BaseSheet")) {}
    std::shared_ptr<GedcomImporterWarningSheetInterface> createWithGedcomImporter(std::shared_ptr<GedcomImporter> importer,
                                                                                  Platform::Window*) const override
    {
        return std::make_shared<FakeWarningSheet>(std::move(importer));
    }
};

// Returns void because ASSERT_TRUE needs that. A failed assertion leaves just this helper: the
// failure is recorded, but the calling test goes on. The bytes are flushed when the QFile goes out
// of scope at the end.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A tree package with a few persons, saved and closed.
QString makePackage(const QString& path, int persons = 3)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    CoreDataPackageController package(path);
    // Uses EXPECT and an early return where other helpers use ASSERT, because ASSERT cannot be
    // used in a function that returns a value.
    const Error error = package.open();
    EXPECT_TRUE(error.isNull()) << error.description().toStdString();
    // The path is returned on failure too, so callers can nest this call in an expression. The
    // expectation above has already marked the test as failed.
    if (!package.isOpen()) return path;
    // The persons carry no data. Their number is what identifies a tree later on, which is why
    // some tests pass a count other than the default of 3.
    for (int i = 0; i < persons; ++i) package.managedObjectContext()->insertNewObject(QStringLiteral("Person"));
    EXPECT_TRUE(package.save().isNull());
    package.close();
    return path;
}

// Writes metadata values into a store as another version of the application would.
void writeStoreMetadata(const QString& storePath, const QList<QPair<QString, qint64>>& values)
{
    sqlite3* db = nullptr;
    // sqlite3_open creates a file that is not there, so a wrong path does not fail here but at the
    // prepare below, where the table is missing.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(storePath).constData(), &db), SQLITE_OK);
    for (const auto& [key, value] : values) {
        sqlite3_stmt* statement = nullptr;
        // INSERT OR REPLACE lets a value overwrite the one the package was saved with, for example
        // a database version, instead of failing on the existing key.
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO orvanta_metadata(key, value) VALUES (?, ?)", -1, &statement, nullptr),
                  SQLITE_OK);
        const QByteArray k = key.toUtf8();
        // Values are stored as encoded property list documents in a blob, so a plain SQL integer
        // would not have the form this helper is meant to write.
        const QByteArray v = Platform::PropertyList::encodeDocument(value);
        // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the bytes during the
        // bind, so the statement does not depend on how long the two arrays live.
        sqlite3_bind_text(statement, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(statement, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
        // Each statement has to be finalized before the database is closed: sqlite3_close refuses
        // with SQLITE_BUSY while one is still open, and the connection would stay on the file.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

// Gives -1 for a null context, a value no count can have, so a document without a store fails the
// comparison instead of passing as an empty tree.
qint64 personCount(Platform::ManagedObjectContext* context)
{
    return context ? context->countForFetchRequest(Platform::FetchRequest(QStringLiteral("Person"))) : -1;
}

// Two INDI records, so an import has to yield 2 persons. The month "Foo" and the tag ZZZZ are not
// valid GEDCOM and give the importer something to report; the import test requires that its list
// of dropped lines is not empty.
const QByteArray kGedcom = "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME John /Miller/\n1 BIRT\n2 DATE 12 Foo 1850\n"
                           "1 ZZZZ an unknown tag\n0 @I2@ INDI\n1 NAME Mary /Miller/\n0 TRLR\n";

} // namespace MyDocumentControllerTestFile

namespace mdc = MyDocumentControllerTestFile;

// googletest makes a new instance for each test, so the members start fresh. The registries and
// shared managers used in SetUp live outside it, and what a test changes there has to be set again
// or cleared.
class MyDocumentControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        // TearDown empties the nib cache, so the nibs are registered again for each test and not
        // once for the whole run.
        PathPaneContainerController::registerNib();
        StartupWindowController::registerNib();
        MainWindow::registerDocumentNib();
        // TearDown does not remove registered classes, so in a run of several tests the fake is
        // still there from the first one. The lookup keeps a second SetUp from registering the
        // same name again.
        if (!Platform::ClassRegistry::shared().classNamed(QStringLiteral("GedcomImporterWarningSheet")))
            Platform::ClassRegistry::shared().registerClass<mdc::FakeWarningSheetClass>();
        root = QDir(Testing::testRoot());
        DatabasesManager::sharedDatabasesManager()->setMovesDeletedDatabasesToTrash(false);
        controller = std::make_unique<MyDocumentController>();
        // The shared pointer does not own the controller. TearDown sets it back to null so that it
        // does not go on pointing at the destroyed object.
        Platform::DocumentController::setSharedDocumentController(controller.get());
        startup = new StartupWindowController(controller.get());
        controller->setStartupWindowController(startup);
        // A small package in the test root takes the part of the bundled sample tree, so the
        // launch tests have a source to copy that they know exists.
        controller->setSampleTreeResourcePath(mdc::makePackage(root.filePath(QStringLiteral("resources/Sample Tree.qvzpkg"))));
    }

    void TearDown() override
    {
        for (Platform::Document* document : controller->documents())
            if (document) document->close();
        // Lets work that closing has scheduled run while the controller still exists. The chooser,
        // for one, comes back 0.1 seconds after the last document has gone, and that must not
        // happen after the reset below.
        Testing::advance(1);
        controller.reset();
        Platform::DocumentController::setSharedDocumentController(nullptr);
        // The document windows cached the application's nibs; later tests register their own.
        NibCache::removeAllNibs();
        // An answer that was queued but not asked for means that an expected alert or panel did
        // not appear. The message lists the ones left over.
        EXPECT_EQ(mdc::scripted().pendingExpectations(), 0) << mdc::scripted().pendingExpectationDescriptions().join(QLatin1Char('\n')).toStdString();
    }

    // A missing window counts as closed, so this can be called before the chooser has been shown
    // for the first time.
    bool chooserIsOpen() const { return startup->startupWindow() && startup->startupWindow()->isVisible(); }

    QString localFolder() const { return DatabasesManager::sharedDatabasesManager()->localDatabasesURL(); }
    // The file name is used as given, so callers include the extension.
    QString localPath(const QString& fileName) const { return QDir(localFolder()).filePath(fileName); }

    // Answers the GEDCOM naming dialog, once per run, with each name in turn
    // (an empty name cancels it); records the name the field showed when it came up.
    void scriptNamingDialog(const QStringList& names)
    {
        // The answers are members because the timer's slot uses them after this method has
        // returned. Calling it again starts a new list and forgets the names recorded so far.
        answers = names;
        shownNames.clear();
        // The controller is the timer's parent, so a timer whose dialog never appears is destroyed
        // with the controller in TearDown.
        auto* poll = new QTimer(controller.get());
        // A zero interval fires on each pass of the event loop, including the nested loop of a
        // modal dialog. That is how the dialog gets its answer while the test itself is still
        // blocked inside open().
        poll->setInterval(0);
        QObject::connect(poll, &QTimer::timeout, poll, [this, poll] {
            Platform::Window* window = Platform::ModalSession::modalWindow();
            // No dialog is up yet; the next tick looks again.
            if (!window) return;
            auto* field = window->findChild<Platform::TextField*>(QStringLiteral("saveName"));
            // A modal window without this field is a different dialog, such as an alert, and must
            // not use up a name.
            if (!field) return;
            shownNames.append(field->text());
            // With the names Taken and Miller Family, the first dialog gets Taken and the second
            // gets Miller Family. A list that has run out counts as an empty name, so one dialog
            // too many is cancelled and does not block the run.
            const QString name = answers.isEmpty() ? QString() : answers.takeFirst();
            // The timer is deleted later because this code runs inside its own slot: deleting it
            // at once would destroy the lambda and its captures while they are in use. It is asked
            // for before the click, which may close the dialog and let the import go on.
            if (answers.isEmpty()) poll->deleteLater();
            if (name.isEmpty()) {
                window->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
            } else {
                field->setText(name);
                window->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
            }
        });
        poll->start();
    }

    // The caller owns the returned document and closes it before letting it go. The empty type
    // name leaves it to the controller to tell from the file what kind of document it is.
    std::unique_ptr<Platform::Document> open(const QString& path, Error* error)
    {
        return controller->makeDocumentWithContentsOfURL(QUrl::fromLocalFile(path), QString(), error);
    }

    QDir root;
    std::unique_ptr<MyDocumentController> controller;
    // Not owned by the fixture, which hands the pointer to the controller and never deletes it.
    StartupWindowController* startup = nullptr;
    // Names still to be typed into the naming dialog; the polling slot takes them from the front.
    QStringList answers;
    // What the name field held each time the dialog came up, before the slot typed into it.
    QStringList shownNames;
};

TEST_F(MyDocumentControllerTest, FirstLaunchWritesEveryDefaultOpensTheChooserAndCopiesTheSampleTree)
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    controller->applicationStarted();

    // The type of each QVariant selects the getter used below: a bool is read with boolForKey, an
    // int with integerForKey, and the rest as a string. A row therefore has to be written with the
    // type the setting has.
    const QList<QPair<QString, QVariant>> table{
        {QStringLiteral("panesBackgroundColor"), 0},
        {QStringLiteral("maxPersonAge"), 100},
        {QStringLiteral("reduceLargePictureSizesForMedia"), false},
        {QStringLiteral("showHelpTextInEmptyList"), true},
        {QStringLiteral("alwaysSizeToFitCharts"), true},
        {QStringLiteral("AutoStartSlideShowInMediaPane"), true},
        {QStringLiteral("adjustDateDateFormat"), QStringLiteral("MM/dd/yyyy")},
        {QStringLiteral("AutoCompletitionEnabled"), true},
        {QStringLiteral("showCompleteLocationString"), true},
        {QStringLiteral("dateFormatForDatePicker"), DateParser::standardSystemDateFormat()},
        {coreDataPackageController_NameFormatUserDefaultsKey, 0},
        {coreDataPackageController_NameFormatForSortingUserDefaultsKey, 0},
        {coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey, true},
        {QStringLiteral("reopenStartupWindowOnLastDocumentClose"), true},
        {QStringLiteral("imagesViewerReflectionEnabled"), true},
        {QStringLiteral("EditSheetView_ShowCounts"), true},
        {QStringLiteral("automaticallyAddLastNamesToInsertedChildrenAndParents"), true},
        {QStringLiteral("automaticallyAddLastNamesToInsertedPartners"), true},
        {QStringLiteral("SharedSubView_SectionedPersonList_UsesSections"), true},
        {QStringLiteral("SharedSubView_SectionedFamilyList_UsesSections"), true},
        {QStringLiteral("SharedSubView_SectionedPlaceList_UsesSections"), true},
        {QStringLiteral("EditSheetView_AnimationsEnabled"), true},
        {QStringLiteral("iCloudLinkExpirationDays"), 14},
        {QStringLiteral("useContextSpecificWindowTintColor"), true},
        {QStringLiteral("EditSheetViewAutomaticallySetFirstResponder"), true},
        {QStringLiteral("familySearchStartBackgroundTaskMatch"), true},
        {QStringLiteral("familySearchStartBackgroundTaskCheckUpdate"), true},
        {QStringLiteral("familySearchStartBackgroundTaskCheckFurtherInfo"), true},
        {QStringLiteral("familySearchBackgroundTaskCheckFurtherInfoParents"), true},
        {QStringLiteral("familySearchBackgroundTaskCheckFurtherInfoParters"), true},
        {QStringLiteral("familySearchBackgroundTaskCheckFurtherInfoEvents"), true},
        {QStringLiteral("familySearchOnlyShowPendingRecordMatchesCount"), false},
        {QStringLiteral("AutoSaveActive"), false},
        {QStringLiteral("AutoSaveInterval"), 10},
        {QStringLiteral("CreateAutomaticBackups"), true},
    };
    for (const auto& [key, value] : table) {
        SCOPED_TRACE(key.toStdString());
        // Checked apart from the value, because a row expecting false or 0 could also be met by a
        // getter that found nothing stored.
        EXPECT_TRUE(defaults->hasPersistentValueForKey(key));
        if (value.typeId() == QMetaType::Bool)
            EXPECT_EQ(defaults->boolForKey(key), value.toBool());
        else if (value.typeId() == QMetaType::Int)
            EXPECT_EQ(defaults->integerForKey(key), value.toLongLong());
        else
            EXPECT_EQ(defaults->stringForKey(key), value.toString());
    }
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("ApplePersistenceIgnoreState")));
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("LaunchCountV74")), 1);
    // User quests are held back on the first launch. The two further launches simulated below
    // bring the count to 3, where they are allowed; the state at 2 is not checked.
    EXPECT_FALSE(controller->isUserQuestAllowedNow());
    EXPECT_TRUE(chooserIsOpen());
    EXPECT_EQ(controller->windowForUserQuestAlert(), startup->startupWindow());

    const QString sample = localPath(mdc::text("_MyDocumentController_SampleTreeName") + QStringLiteral(".qvzpkg"));
    // A folder of the right name would not be enough. Metadata that can be read shows that the
    // copy is a package with a usable store.
    EXPECT_EQ(CoreDataPackageController::metadataForPackageAtURL(sample).isEmpty(), false) << sample.toStdString();
    EXPECT_TRUE(defaults->boolForKey(QStringLiteral("SampleTreeHasBeenCopied")));

    // Later launches count on and never copy the sample again, even once the user deleted it.
    ASSERT_TRUE(QDir(sample).removeRecursively());
    // Each call counts as one launch, so two of them take the counter from 1 to 3. The flag set by
    // the first launch keeps the deleted sample from returning.
    controller->applicationWillFinishLaunching();
    controller->applicationWillFinishLaunching();
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("LaunchCountV74")), 3);
    EXPECT_TRUE(controller->isUserQuestAllowedNow());
    EXPECT_FALSE(QFileInfo::exists(sample));
}

TEST_F(MyDocumentControllerTest, AMissingSampleTreeLeavesTheFlagUnsetForTheNextLaunch)
{
    // Setting a path that does not exist is not enough by itself, since sampleTreeResourcePath()
    // may still come up with another one. The checks run only if its answer is not a folder.
    controller->setSampleTreeResourcePath(root.filePath(QStringLiteral("nowhere/Sample Tree.qvzpkg")));
    // The search beside the resources must not find the build's own package either.
    if (!QFileInfo(controller->sampleTreeResourcePath()).isDir()) {
        controller->copySampleTreeIfNecessary();
        // The key has to be absent, not merely false, so that nothing about the failed copy is
        // remembered.
        EXPECT_FALSE(UserDefaults::standardUserDefaults()->hasPersistentValueForKey(QStringLiteral("SampleTreeHasBeenCopied")));
    }
}

TEST_F(MyDocumentControllerTest, StoredValuesAreNeverOverwrittenAndDeletedOnesComeBack)
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    // False and 0 are chosen on purpose: they are stored values like others and must not be taken
    // for missing ones. The defaults for these two keys are true and 100.
    defaults->setBool(false, QStringLiteral("showHelpTextInEmptyList"));
    defaults->setInteger(0, QStringLiteral("maxPersonAge"));
    defaults->setInteger(3, QStringLiteral("AutoSaveInterval"));
    defaults->setInteger(2, coreDataPackageController_NameFormatUserDefaultsKey);
    controller->setStandardUserDefaults();
    EXPECT_FALSE(defaults->boolForKey(QStringLiteral("showHelpTextInEmptyList")));
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("maxPersonAge")), 0);
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("AutoSaveInterval")), 3);
    // The sorting format starts as a copy of the stored name format.
    EXPECT_EQ(defaults->integerForKey(coreDataPackageController_NameFormatForSortingUserDefaultsKey), 2);

    // The second call has to fill in just what is missing, so a removed key gets 100 again where
    // the stored 0 was left alone before.
    defaults->removeObjectForKey(QStringLiteral("maxPersonAge"));
    controller->setStandardUserDefaults();
    EXPECT_EQ(defaults->integerForKey(QStringLiteral("maxPersonAge")), 100);
}

TEST_F(MyDocumentControllerTest, TheStartupActionDecidesWhatAppearsAtLaunch)
{
    const QString tree = mdc::makePackage(localPath(QStringLiteral("Recent.qvzpkg")));
    struct Case {
        const char* what;
        QVariant action;
        bool withRecent;
        bool chooser;
        bool document;
    };
    // Action 1 opens the most recent document and falls back to the chooser when there is none.
    // Action 2 shows neither, even though a recent document exists. The first row has an invalid
    // QVariant and stands for a setting that was never made.
    const Case cases[] = {
        {"absent", QVariant(), false, true, false},
        {"0", 0, true, true, false},
        {"1 with recent documents", 1, true, false, true},
        {"1 without", 1, false, true, false},
        {"2", 2, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UserDefaults::standardUserDefaults()->setObject(c.action, QStringLiteral("startupAction"));
        // Both the recent list and the setting outlast a pass of the loop, so each case starts by
        // replacing them.
        controller->clearRecentDocuments();
        if (c.withRecent) controller->noteNewRecentDocumentURL(QUrl::fromLocalFile(tree));
        controller->applicationWillFinishLaunching();
        EXPECT_EQ(chooserIsOpen(), c.chooser);
        // An assertion, because first() below needs a list that is not empty.
        ASSERT_EQ(controller->documents().size(), c.document ? 1 : 0);
        if (c.document) {
            auto* document = qobject_cast<MyDocument*>(controller->documents().first());
            ASSERT_TRUE(document);
            // The 3 persons are makePackage's default and show that the store itself was opened,
            // not just a document object made.
            EXPECT_EQ(mdc::personCount(document->managedObjectContext()), 3);
            document->close();
        }
        // The next case must start without a chooser, or one left open here would pass for one
        // that the launch had shown. The second that follows lets pending work finish.
        startup->close(nullptr);
        Testing::advance(1);
    }
}

TEST_F(MyDocumentControllerTest, TheChooserComesBackOnlyWhenTheLastDocumentClosesAndTheSettingSaysSo)
{
    controller->setStandardUserDefaults();
    for (bool reopen : {true, false}) {
        SCOPED_TRACE(reopen);
        UserDefaults::standardUserDefaults()->setBool(reopen, QStringLiteral("reopenStartupWindowOnLastDocumentClose"));
        auto* first = new mdc::CountingDocument;
        auto* second = new mdc::CountingDocument;
        controller->addDocument(first);
        controller->addDocument(second);
        controller->removeDocument(first);
        // Longer than the 0.1 seconds the chooser waits, so a chooser wrongly scheduled by the
        // first removal would be visible by now.
        Testing::advance(0.2);
        EXPECT_FALSE(chooserIsOpen()); // one is still open
        controller->removeDocument(second);
        // The two steps lie on either side of the delay: at 0.05 seconds the chooser must still be
        // closed, and at 0.05 + 0.1 = 0.15 seconds it must follow the setting.
        Testing::advance(0.05);
        EXPECT_FALSE(chooserIsOpen()); // not before 0.1 seconds
        Testing::advance(0.1);
        EXPECT_EQ(chooserIsOpen(), reopen);
        startup->close(nullptr);
        Testing::advance(1);
    }
    // With no window left, activating the application brings the chooser back.
    EXPECT_FALSE(controller->applicationShouldHandleReopen(false));
    // The last pass of the loop left the reopen setting at false, so this also shows that
    // activating the application does not depend on it.
    EXPECT_TRUE(chooserIsOpen());
    EXPECT_FALSE(controller->applicationShouldOpenUntitledFile());
}

TEST_F(MyDocumentControllerTest, AutoSaveFollowsItsSettingsWhileRunning)
{
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    // Called once, before the settings change. From here on the timer has to follow each change to
    // the defaults by itself, with no further call from the test.
    controller->awakeFromNib();
    EXPECT_FALSE(controller->autoSaveTimer());
    auto* document = new mdc::CountingDocument;
    controller->addDocument(document);

    defaults->setBool(true, QStringLiteral("AutoSaveActive"));
    ASSERT_TRUE(controller->autoSaveTimer());
    // The test has stored no interval yet, so the default of 10 minutes applies: 10 * 60 = 600
    // seconds.
    EXPECT_EQ(controller->autoSaveTimer()->interval(), 600);
    EXPECT_TRUE(controller->autoSaveTimer()->repeats());

    defaults->setInteger(5, QStringLiteral("AutoSaveInterval"));
    ASSERT_TRUE(controller->autoSaveTimer());
    // 5 * 60 = 300 seconds. The running timer has to be replaced or changed, not left at 600 until
    // it next fires.
    EXPECT_EQ(controller->autoSaveTimer()->interval(), 300);
    // One second short of the interval, then exactly at it: 299 gives no save and 300 gives the
    // first. The further 300 show that the timer repeats.
    Testing::advance(299);
    EXPECT_EQ(document->autosaves, 0);
    Testing::advance(1);
    EXPECT_EQ(document->autosaves, 1);
    Testing::advance(300);
    EXPECT_EQ(document->autosaves, 2);

    // Less than a minute is not meaningful.
    defaults->setInteger(0, QStringLiteral("AutoSaveInterval"));
    // An interval of 0 minutes is raised to one minute, so the timer cannot fire without pause.
    EXPECT_EQ(controller->autoSaveTimer()->interval(), 60);

    defaults->setBool(false, QStringLiteral("AutoSaveActive"));
    EXPECT_FALSE(controller->autoSaveTimer());
    // An hour would have been 60 ticks at the interval set last, so an unchanged count proves that
    // the timer is really gone and not merely no longer returned.
    Testing::advance(3600);
    EXPECT_EQ(document->autosaves, 2);
    controller->removeDocument(document);
}

TEST_F(MyDocumentControllerTest, TemporaryFilesGetUniqueNamesInThePrivateFolder)
{
    // Both files get the same extension and are made one right after the other, so a name built
    // from the extension or a coarse clock alone would collide.
    const QString first = controller->createTemporaryFileForData(QByteArrayLiteral("one"), QStringLiteral("png"));
    const QString second = controller->createTemporaryFileForData(QByteArrayLiteral("two"), QStringLiteral("png"));
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(first.endsWith(QStringLiteral(".png")));
    EXPECT_TRUE(MyDocumentController::isPathInsideFolder(first, DatabasesManager::sharedDatabasesManager()->pathToOrvantaTempFolder()));
    QFile file(second);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArrayLiteral("two"));
    // The controller keeps the paths in order of creation. This list is what lets it find the
    // files again at the end, where both have to be deleted.
    EXPECT_EQ(controller->temporaryFilePaths(), (QStringList{first, second}));

    controller->applicationWillTerminate();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_FALSE(QFileInfo::exists(second));
}

TEST_F(MyDocumentControllerTest, NamingRules)
{
    struct Extension {
        const char* path;
        bool database;
    };
    // The extension is compared without regard to case. The last path has no dot: its whole name
    // is qvzpkg, which must not count as an extension.
    for (const Extension& c : {Extension{"/a/Family.qvzpkg", true}, Extension{"/a/Family.QVZPKG", true},
                               Extension{"/a/Old.qvz", true}, Extension{"/a/Old.qvzsql", true},
                               Extension{"/a/Family.ged", false}, Extension{"/a/qvzpkg", false}})
        EXPECT_EQ(MyDocumentController::isDatabaseFile(QString::fromLatin1(c.path)), c.database) << c.path;

    struct Inside {
        const char* path;
        bool inside;
    };
    const QString trees = root.filePath(QStringLiteral("Trees"));
    // The folder itself counts as inside. Trees2 shares the leading characters but is a different
    // folder, so comparing bare string prefixes would be wrong, and the path with ".." has to be
    // resolved before it is compared.
    for (const Inside& c : {Inside{"Trees/A.qvzpkg", true}, Inside{"Trees/sub/A.qvzpkg", true}, Inside{"Trees", true},
                            Inside{"Trees2/A.qvzpkg", false}, Inside{"Trees/../Other/A.qvzpkg", false}})
        EXPECT_EQ(MyDocumentController::isPathInsideFolder(root.filePath(QString::fromLatin1(c.path)), trees), c.inside) << c.path;

    EXPECT_EQ(MyDocumentController::databaseNameForURL(QUrl::fromLocalFile(QStringLiteral("/x/Müller Family.qvzpkg"))),
              QStringLiteral("Müller Family"));

    // Family.qvz beside Family.qvzpkg and Family 2.qvzpkg becomes Family 3.qvzpkg;
    // an older Family.qvzpkg keeps its own name.
    const QString folder = root.filePath(QStringLiteral("naming"));
    // Empty folders are enough here, since the target name depends on which names are taken and
    // not on what is in them.
    QDir().mkpath(folder + QStringLiteral("/Family.qvzpkg"));
    QDir().mkpath(folder + QStringLiteral("/Family 2.qvzpkg"));
    mdc::writeFile(folder + QStringLiteral("/Family.qvz"), "x");
    EXPECT_EQ(MyDocumentController::migrationTargetPathForDatabaseAtPath(folder + QStringLiteral("/Family.qvz")),
              folder + QStringLiteral("/Family 3.qvzpkg"));
    EXPECT_EQ(MyDocumentController::migrationTargetPathForDatabaseAtPath(folder + QStringLiteral("/Family.qvzpkg")),
              folder + QStringLiteral("/Family.qvzpkg"));
}

TEST_F(MyDocumentControllerTest, ADatabaseOutsideTheFolderIsCopiedNeverMovedOrRefused)
{
    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    manager->startup();
    const QString previous = mdc::makePackage(QDir(manager->orvanta6DatabasesURL()).filePath(QStringLiteral("Previous.qvzpkg")));
    const QString desktop = mdc::makePackage(root.filePath(QStringLiteral("Desktop/Loose.qvzpkg")));
    // A folder whose name merely begins like the databases folder's is outside it.
    const QString lookalike = mdc::makePackage(localFolder() + QStringLiteral("2/Lookalike.qvzpkg"));

    // The first button agrees to bring the tree in, and the second, used further down, declines.
    // Each open() needs its own queued answer.
    mdc::scripted().expectAlert(Platform::AlertFirstButtonReturn, mdc::text("_MyDocument_DatabaseNotInContainerMessage"));
    Error error;
    auto copied = open(previous, &error);
    ASSERT_TRUE(copied) << error.description().toStdString();
    EXPECT_TRUE(QFileInfo::exists(previous)); // the old version's copy stays
    EXPECT_TRUE(MyDocumentController::isPathInsideFolder(copied->fileURL().toLocalFile(), localFolder()));
    copied->close();

    // Never moved: the user's own file stays where they keep it.
    mdc::scripted().expectAlert(Platform::AlertFirstButtonReturn, mdc::text("_MyDocument_DatabaseNotInContainerMessage"));
    auto brought = open(desktop, &error);
    ASSERT_TRUE(brought) << error.description().toStdString();
    // The store file is checked, not just the package folder, because a move could leave an empty
    // folder behind.
    EXPECT_TRUE(QFileInfo(CoreDataPackageController::storePathForPackage(desktop)).isFile());
    EXPECT_EQ(brought->fileURL().toLocalFile(), localPath(QStringLiteral("Loose.qvzpkg")));
    EXPECT_EQ(mdc::personCount(qobject_cast<MyDocument*>(brought.get())->managedObjectContext()), 3);
    brought->close();

    mdc::scripted().expectAlert(Platform::AlertSecondButtonReturn, mdc::text("_MyDocument_DatabaseNotInContainerMessage"));
    EXPECT_FALSE(open(lookalike, &error));
    // Declining is reported as a user cancel, and its description tells why the tree was not
    // opened. No further alert is queued, so the refusal must not raise one.
    EXPECT_EQ(error.domain(), Platform::CocoaErrorDomain);
    EXPECT_EQ(error.code(), Platform::UserCancelledError);
    EXPECT_EQ(error.localizedDescription(), mdc::text("_MyDocument_DatabaseCannotBeOpenedWhenOutsideContainerError"));
    EXPECT_TRUE(QFileInfo::exists(lookalike));
    EXPECT_TRUE(chooserIsOpen());

    // A failed move is explained, not swallowed.
    startup->close(nullptr);
    mdc::scripted().expectAlert(Platform::AlertFirstButtonReturn, mdc::text("_MyDocument_DatabaseNotInContainerMessage"));
    // Queued without a text, since the message contains the tree's name and is compared in full
    // below.
    mdc::scripted().expectAlert(Platform::AlertFirstButtonReturn);
    EXPECT_FALSE(open(root.filePath(QStringLiteral("Desktop/Gone.qvzpkg")), &error));
    // error still held the cancel error of the previous call, so a null value also shows that
    // open() clears it. The alert has already told the user, and a second report would repeat it.
    EXPECT_TRUE(error.isNull());
    // One question for each of the first three trees, then the question and the failure message
    // for the last: 3 + 2 = 5.
    ASSERT_EQ(mdc::scripted().shownAlerts().size(), 5);
    EXPECT_EQ(mdc::scripted().shownAlerts().last().messageText,
              Platform::formatList(mdc::text("_MyDocumentController_CopyToContainerFailedMessage"), {QStringLiteral("Gone")}));
    EXPECT_FALSE(mdc::scripted().shownAlerts().last().informativeText.isEmpty());
}

// A tree from a stranger is checked where it is before anything of it is
// copied: one that would be refused is neither copied nor moved, the user is
// not asked to bring it in, and the chooser is there after the refusal. A
// pipe here has no writer: anything that opened it would wait for good.
TEST_F(MyDocumentControllerTest, AHostileTreeFromElsewhereIsRefusedWhereItIsAndTheChooserShows)
{
    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    manager->startup();
    mdc::makePackage(localPath(QStringLiteral("Kept.qvzpkg")));
    // Each of these makers puts something in place of a package file and returns whether that
    // worked, so a case cannot pass because its setup failed.
    const auto pipe = [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
    // A link to a device that delivers bytes without end. Reading it to the end would never
    // finish, so the kind of file has to be checked before the contents.
    const auto zero = [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); };
    // An ordinary file of 4 * 1024 * 1024 = 4194304 bytes, so here it is the size and not the kind
    // that has to lead to the refusal.
    const auto large = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.resize(4 * 1024 * 1024);
    };
    const auto folder = [](const QString& path) { return QDir().mkdir(path); };
    // An ordinary small file with well-formed JSON. It passes the checks on kind and size and
    // fails on its content, which is why its row expects a different code.
    const auto foreign = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(R"({"format": "another program"})") > 0;
    };
    // The name serves twice: it names the package, and the error message has to contain it. The
    // file column is the entry inside the package that gets replaced.
    const struct {
        const char* name;
        const char* file;
        std::function<bool(const QString&)> make;
        qint64 code;
    } cases[] = {
        {"InfoPipe", "Info.json", pipe, CoreDataPackageControllerUnsafeFileError},
        {"InfoDevice", "Info.json", zero, CoreDataPackageControllerUnsafeFileError},
        {"InfoTooLarge", "Info.json", large, CoreDataPackageControllerUnsafeFileError},
        {"InfoFolder", "Info.json", folder, CoreDataPackageControllerUnsafeFileError},
        {"InfoForeign", "Info.json", foreign, CoreDataPackageControllerNotAPackageError},
        {"StorePipe", "Tree.sqlite", pipe, CoreDataPackageControllerUnsafeFileError},
    };
    // Taken once, before the loop, so a tree brought in by an earlier case would also show in the
    // later comparisons.
    const QStringList listed = manager->localDatabaseNames();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString package = mdc::makePackage(root.filePath(QStringLiteral("Desktop/%1.qvzpkg").arg(QString::fromLatin1(c.name))));
        const QString hostile = QDir(package).filePath(QString::fromLatin1(c.file));
        // The original has to go first, because mkfifo, link and mkdir all fail on a path that
        // exists.
        QFile::remove(hostile);
        ASSERT_TRUE(c.make(hostile));
        // The answerer keeps its alerts across the loop, so the check compares the count with the
        // one before the call.
        const int alertsBefore = int(mdc::scripted().shownAlerts().size());
        startup->close(nullptr);

        // As "--open" does it.
        bool answered = false;
        Error error;
        // The callback captures local variables by reference, so it has to run before this call
        // returns; the assertion on answered checks that it did.
        controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(package), true,
                                                  [&](Platform::Document* document, bool, const Error* failure) {
                                                      answered = true;
                                                      EXPECT_FALSE(document);
                                                      // Copied, because the pointer is the controller's
                                                      // and is used here only during the callback.
                                                      if (failure) error = *failure;
                                                  });
        ASSERT_TRUE(answered);
        EXPECT_EQ(error.domain(), QStringLiteral("Orvanta"));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_TRUE(error.localizedDescription().contains(QString::fromLatin1(c.name))) << error.localizedDescription().toStdString();
        EXPECT_EQ(mdc::scripted().shownAlerts().size(), alertsBefore) << "not asked to bring in what would be refused";
        EXPECT_TRUE(chooserIsOpen());
        EXPECT_TRUE(controller->documents().isEmpty());
        // Still where the user had it, as it was; nothing new in the list.
        EXPECT_TRUE(QFileInfo(hostile).exists() || QFileInfo(hostile).isSymLink());
        // exists() looks at the file's attributes and does not open it, so it returns at once even
        // where the store has become a pipe.
        EXPECT_TRUE(QFileInfo(CoreDataPackageController::storePathForPackage(package)).exists());
        EXPECT_EQ(manager->localDatabaseNames(), listed);
    }
}

// A tree in the folder whose files may not be read is refused when opened,
// with the chooser back and the other trees still there.
TEST_F(MyDocumentControllerTest, AHostileTreeInTheFolderIsRefusedAndTheChooserComesBack)
{
    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    manager->startup();
    mdc::makePackage(localPath(QStringLiteral("Kept.qvzpkg")));
    const QString hostile = mdc::makePackage(localPath(QStringLiteral("Hostile.qvzpkg")));
    const QString store = CoreDataPackageController::storePathForPackage(hostile);
    // The package is made properly first and then loses just its store, so the name and the
    // information file are in order and the refusal has to come from the store.
    QFile::remove(store);
    ASSERT_EQ(::mkfifo(QFile::encodeName(store).constData(), 0600), 0);
    startup->close(nullptr);

    Error error;
    EXPECT_FALSE(open(hostile, &error));
    EXPECT_EQ(error.code(), CoreDataPackageControllerUnsafeFileError);
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("Tree.sqlite")));
    EXPECT_TRUE(chooserIsOpen());
    // The refused tree stays in the list: refusing to open it neither hides nor deletes it.
    EXPECT_EQ(manager->localDatabaseNames(), (QStringList{QStringLiteral("Hostile"), QStringLiteral("Kept")}));
    auto kept = open(localPath(QStringLiteral("Kept.qvzpkg")), &error);
    ASSERT_TRUE(kept) << error.description().toStdString();
    kept->close();
}

TEST_F(MyDocumentControllerTest, ADatabaseOfANewerVersionIsRefused)
{
    const QString tree = mdc::makePackage(localPath(QStringLiteral("Future.qvzpkg")));
    // One above the current version is the smallest difference that counts as newer.
    mdc::writeStoreMetadata(CoreDataPackageController::storePathForPackage(tree),
                       {{CoreDataModelHelper::DatabaseVersionKey, CoreDataModelHelper::currentDatabaseVersion() + 1}});
    Error error;
    EXPECT_FALSE(open(tree, &error));
    EXPECT_EQ(error.domain(), QStringLiteral("Orvanta"));
    EXPECT_EQ(error.code(), 1000);
    EXPECT_EQ(error.localizedDescription(), mdc::text("_DatabaseMigration_CreatedWithNewerVersionInformativeText"));
    EXPECT_TRUE(QFileInfo::exists(tree));
    // The refusal reaches the caller as an error, without the question that an older database
    // would raise.
    EXPECT_TRUE(mdc::scripted().shownAlerts().isEmpty());
}

TEST_F(MyDocumentControllerTest, AnOlderDatabaseIsMigratedKeptWhenDeclinedAndBackedUp)
{
    // A bare store of an earlier layout, beside packages holding the first names.
    const QString bare = localPath(QStringLiteral("Family.qvzsql"));
    {
        // The inner block closes the context before the controller opens the same file. The 4
        // persons tell this tree from the two packages made below with 1 each.
        Platform::ManagedObjectContext context(CoreDataModelHelper::mainCurrentDatabaseModel());
        ASSERT_TRUE(context.openStore(bare, Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
        for (int i = 0; i < 4; ++i) context.insertNewObject(QStringLiteral("Person"));
        ASSERT_TRUE(context.save());
    }
    mdc::makePackage(localPath(QStringLiteral("Family.qvzpkg")), 1);
    mdc::makePackage(localPath(QStringLiteral("Family 2.qvzpkg")), 1);

    mdc::scripted().expectAlert(Platform::AlertSecondButtonReturn, mdc::text("_DatabaseMigration_MessageText"));
    Error error;
    EXPECT_FALSE(open(bare, &error));
    // Declining leaves no error, so the caller has nothing to report, and the old file stays
    // usable for the second attempt below.
    EXPECT_TRUE(error.isNull());
    EXPECT_TRUE(QFileInfo(bare).isFile());
    EXPECT_FALSE(QFileInfo::exists(localPath(QStringLiteral("Family 3.qvzpkg"))));
    EXPECT_TRUE(chooserIsOpen());

    mdc::scripted().expectAlert(Platform::AlertFirstButtonReturn, mdc::text("_DatabaseMigration_MessageText"));
    auto document = open(bare, &error);
    ASSERT_TRUE(document) << error.description().toStdString();
    // Family and Family 2 are taken, so the converted tree becomes Family 3. The old file is gone
    // afterwards, and the 4 persons show that its content went along.
    EXPECT_EQ(document->fileURL().toLocalFile(), localPath(QStringLiteral("Family 3.qvzpkg")));
    EXPECT_EQ(mdc::personCount(qobject_cast<MyDocument*>(document.get())->managedObjectContext()), 4);
    EXPECT_FALSE(QFileInfo::exists(bare));
    const auto alerts = mdc::scripted().shownAlerts();
    ASSERT_GE(alerts.size(), 2);
    // Index 0 is the question that was declined, and index 1 the one accepted just now.
    EXPECT_TRUE(alerts[1].informativeText.startsWith(mdc::text("_DatabaseMigration_InformativeText")));
    EXPECT_FALSE(alerts[1].informativeText.endsWith(QStringLiteral("\r")));
    document->close();

    // A conversion that fails hands its error back and leaves the old database alone, without a backup.
    const QString damaged = localPath(QStringLiteral("Damaged.qvz"));
    // 8 bytes of text and 4088 filler bytes make 4096, the size checked after the failure to show
    // that the file was not cut or replaced.
    mdc::writeFile(damaged, QByteArrayLiteral("ORVZQVZ1") + QByteArray(4088, '\7'));
    mdc::scripted().expectAlert(Platform::AlertFirstButtonReturn, mdc::text("_DatabaseMigration_MessageText"));
    EXPECT_FALSE(open(damaged, &error));
    EXPECT_EQ(error.domain(), QStringLiteral("Orvanta"));
    EXPECT_EQ(error.code(), 1200);
    EXPECT_EQ(QFileInfo(damaged).size(), 4096);
    EXPECT_FALSE(QFileInfo::exists(localPath(QStringLiteral("Damaged.qvzpkg"))));
    EXPECT_TRUE(BackupManager::sharedBackupManager()->backupURLsForTreeName(QStringLiteral("Damaged")).isEmpty());

    // An older package keeps its name.
    const QString older = mdc::makePackage(localPath(QStringLiteral("Older.qvzpkg")), 2);
    // One below the current version is enough to ask for a migration. The tree is otherwise a
    // current package, so its name and its 2 persons have to come through unchanged.
    mdc::writeStoreMetadata(CoreDataPackageController::storePathForPackage(older),
                       {{QStringLiteral("_modelVersion"), 1},
                        {CoreDataModelHelper::DatabaseVersionKey, CoreDataModelHelper::currentDatabaseVersion() - 1}});
    mdc::scripted().expectAlert(Platform::AlertFirstButtonReturn, mdc::text("_DatabaseMigration_MessageText"));
    auto migrated = open(older, &error);
    ASSERT_TRUE(migrated) << error.description().toStdString();
    EXPECT_EQ(migrated->fileURL().toLocalFile(), older);
    EXPECT_EQ(mdc::personCount(qobject_cast<MyDocument*>(migrated.get())->managedObjectContext()), 2);
    EXPECT_FALSE(BackupManager::sharedBackupManager()->backupURLsForTreeName(QStringLiteral("Older")).isEmpty());
    // Hidden entries are included, since a working copy left by the migration might not show in a
    // plain listing.
    const QStringList leftovers = QDir(localFolder()).entryList({QStringLiteral("*migrating*")}, QDir::AllEntries | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(QLatin1Char(',')).toStdString();
    migrated->close();
}

TEST_F(MyDocumentControllerTest, AGedcomFileIsImportedIntoANewNamedTreeWithItsWarnings)
{
    mdc::makePackage(localPath(QStringLiteral("Taken.qvzpkg")), 1);
    const QString gedcom = root.filePath(QStringLiteral("in/Miller.ged"));
    mdc::writeFile(gedcom, mdc::kGedcom);

    // The first name is in use: the alert, then the dialog again with that name.
    scriptNamingDialog({QStringLiteral("Taken"), QStringLiteral("Miller Family")});
    mdc::scripted().expectAlert(Platform::AlertFirstButtonReturn);
    Error error;
    auto document = open(gedcom, &error);
    ASSERT_TRUE(document) << error.description().toStdString();
    // The first suggestion comes from the file name Miller.ged. After the refusal the field shows
    // the name just tried, so the user can correct it without typing it again.
    EXPECT_EQ(shownNames, (QStringList{QStringLiteral("Miller"), QStringLiteral("Taken")}));
    ASSERT_EQ(mdc::scripted().shownAlerts().size(), 1);
    EXPECT_EQ(mdc::scripted().shownAlerts().first().messageText,
              Platform::localizedStringFromTable(QStringLiteral("_AvailableTreesLayer_CouldNotRenameMessage"), QStringLiteral("AvailableTreesLayer")));

    auto* tree = qobject_cast<MyDocument*>(document.get());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->fileURL().toLocalFile(), localPath(QStringLiteral("Miller Family.qvzpkg")));
    EXPECT_EQ(mdc::personCount(tree->managedObjectContext()), 2);
    // Gives null if a sheet class other than the fake was registered under that name, in which
    // case the assertion below stops the test before the importer is read.
    auto* sheet = dynamic_cast<mdc::FakeWarningSheet*>(tree->gedcomImporterWarningSheetToPresentAfterOpen());
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(sheet->importer);
    EXPECT_FALSE(sheet->importer->droppedLines().isEmpty());
    // The name that was in use must not leave its package open: checking for a clash may look at
    // it but not hold on to it.
    EXPECT_FALSE(CoreDataPackageController::getPackageControllerForURL(localPath(QStringLiteral("Taken.qvzpkg"))));
    document->close();
}

TEST_F(MyDocumentControllerTest, GedcomImportFailuresLeaveNothingBehind)
{
    const QString empty = root.filePath(QStringLiteral("in/Empty.ged"));
    mdc::writeFile(empty, "0 HEAD\n1 CHAR UTF-8\n0 TRLR\n");
    const QString unreadable = root.filePath(QStringLiteral("in/Unreadable.ged"));
    QDir().mkpath(unreadable); // a folder where a file is expected

    struct Case {
        const char* what;
        QString path;
        QString name;   // empty: cancelled
        QString domain; // empty: no error
        qint64 code;
    };
    // An empty file cannot be told from a good one until it has been read, so its error comes
    // after the name was given. In the last row -1 means that the code is not compared, only the
    // domain.
    const Case cases[] = {
        {"cancelled", empty, QString(), QString(), 0},
        {"nothing to import", empty, QStringLiteral("Empty Tree"), QStringLiteral("Gedcom Import"), 1},
        {"unreadable", unreadable, QStringLiteral("Broken Tree"), QStringLiteral("Gedcom Import"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startup->close(nullptr);
        // The cancelled case passes one empty name, which makes the polling slot press Cancel.
        scriptNamingDialog({c.name});
        Error error;
        EXPECT_FALSE(open(c.path, &error));
        EXPECT_EQ(error.domain(), c.domain);
        if (c.code >= 0) {
            EXPECT_EQ(error.code(), c.code);
        }
        if (c.code == 1) {
            EXPECT_EQ(error.localizedDescription(), mdc::text("_MyDocumentController_NoGEDCOMDataImportedHeadline"));
            EXPECT_EQ(error.localizedRecoverySuggestion(), mdc::text("_MyDocumentController_NoGEDCOMDataImportedInformative"));
        }
        EXPECT_TRUE(chooserIsOpen());
        // None of the cases may add a tree, so the list has to stay empty over the whole loop.
        EXPECT_TRUE(DatabasesManager::sharedDatabasesManager()->localDatabaseNames().isEmpty());
        if (!c.name.isEmpty()) {
            EXPECT_FALSE(CoreDataPackageController::getPackageControllerForURL(localPath(c.name + QStringLiteral(".qvzpkg"))));
        }
    }
}

TEST_F(MyDocumentControllerTest, TheImportCommandOffersGedcomFilesAndOpensTheChosenOne)
{
    const QString gedcom = root.filePath(QStringLiteral("in/Chosen.ged"));
    mdc::writeFile(gedcom, mdc::kGedcom);
    // An empty list stands for a panel that was cancelled. No naming dialog is scripted for this
    // call, because none may follow.
    mdc::scripted().expectOpenPanel({});
    controller->importGedcomFile(nullptr);
    EXPECT_TRUE(controller->documents().isEmpty());

    mdc::scripted().expectOpenPanel({gedcom});
    scriptNamingDialog({QStringLiteral("Chosen Tree")});
    controller->importGedcomFile(nullptr);
    const auto panels = mdc::scripted().shownPanels();
    ASSERT_EQ(panels.size(), 2);
    // Both panels are recorded, the cancelled one too, so the offered file types can be read from
    // the first.
    EXPECT_EQ(panels[0].allowedFileTypes, (QStringList{QStringLiteral("ged"), QStringLiteral("gedcom"), QStringLiteral("uged"),
                                                       QStringLiteral("uged16"), QStringLiteral("txt")}));
    ASSERT_EQ(controller->documents().size(), 1);
    EXPECT_EQ(controller->documents().first()->fileURL().toLocalFile(), localPath(QStringLiteral("Chosen Tree.qvzpkg")));
    EXPECT_FALSE(chooserIsOpen());
}

namespace MyDocumentControllerTestFile {

// Hidden entries are listed, so a staging folder cannot go unnoticed, and System adds pipes and
// other special files. A folder that does not exist gives an empty list.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Calls action once, with the progress window, as soon as an import shows it.
void whileImporting(QObject* owner, std::function<void(QWidget* progressWindow)> action)
{
    auto* poll = new QTimer(owner);
    poll->setInterval(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, action] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // The progress window is recognised by its child named indicator. Hidden windows are
            // passed over, because one may exist before or after it is shown.
            if (!window->isVisible() || !window->findChild<QWidget*>(QStringLiteral("indicator"))) continue;
            // Stopped before the action runs: a click can start event handling of its own, and a
            // tick in there would run the action a second time.
            poll->stop();
            poll->deleteLater();
            action(window);
            // Leaves at once, because the action may have closed windows that are still in the
            // list being walked.
            return;
        }
    });
    poll->start();
}

// The staging folder of an import killed midway: a package and the lock of a
// process that has ended (the lock file's lines: process ID, application, host).
QString makeLeftoverOfKilledImport(const QString& folder, const QString& treeName)
{
    const QString staging = QDir(folder).filePath(StagedPackage::StagingFolderPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces));
    makePackage(QDir(staging).filePath(treeName + QStringLiteral(".qvzpkg")));
    QProcess process;
    // The program true ends immediately, which yields a process ID that was really given out but
    // no longer belongs to a running process.
    process.start(QStringLiteral("true"), {});
    EXPECT_TRUE(process.waitForStarted());
    // Read before waiting for the end, since QProcess no longer reports an ID once the process has
    // finished.
    const qint64 pid = process.processId();
    EXPECT_TRUE(process.waitForFinished());
    QFile lock(QDir(staging).filePath(CoreDataPackageController::LockFileName));
    EXPECT_TRUE(lock.open(QIODevice::WriteOnly));
    // Three lines as described above: the ID, the application name true, and an empty host.
    lock.write(QByteArray::number(pid) + "\ntrue\n\n");
    return staging;
}

} // namespace MyDocumentControllerTestFile

TEST_F(MyDocumentControllerTest, AnImportIntoANewTreeThatIsCancelledOrFailsLeavesNothingInTheDatabasesFolder)
{
    // Large enough to be still running when the progress window shows.
    const QString large = root.filePath(QStringLiteral("in/Large.ged"));
    QDir().mkpath(root.filePath(QStringLiteral("in")));
    ASSERT_GT(GedcomBench::writeSyntheticFile(large, 20000), 0);
    const QString unreadable = root.filePath(QStringLiteral("in/Unreadable.ged"));
    QDir().mkpath(unreadable); // a folder where a file is expected
    const QString taken = localPath(QStringLiteral("Taken Meanwhile.qvzpkg"));

    struct Case {
        const char* what;
        QString gedcom;
        QString name;
        // Runs from the event loop while open() is still busy with the import, so it can act on
        // the progress window or on the folder in the middle of the work.
        std::function<void(QWidget*)> duringImport; // null: nothing
        QString domain;
        qint64 code;
        QStringList left; // in the databases folder afterwards, hidden entries included
    };
    // The last case has to stay last: it leaves a folder behind, which would appear in the listing
    // of a case that came after it. Its folder is made while the import runs, so the name was free
    // when it was chosen and is taken when the finished tree is put in place.
    const Case cases[] = {
        {"cancelled while importing", large, QStringLiteral("Cancelled"),
         [](QWidget* progress) { progress->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click(); }, GedcomImportErrorDomain,
         GedcomImportCancelledError, {}},
        {"unreadable", unreadable, QStringLiteral("Broken"), nullptr, GedcomImportErrorDomain, -1, {}},
        {"the place taken while importing", large, QStringLiteral("Taken Meanwhile"),
         [taken](QWidget*) { QDir().mkdir(taken); }, OrvantaErrorDomain, CoreDataPackageControllerFileError,
         {QStringLiteral("Taken Meanwhile.qvzpkg")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startup->close(nullptr);
        scriptNamingDialog({c.name});
        // Set up before open(), which does not return until the import has ended.
        if (c.duringImport) mdc::whileImporting(controller.get(), c.duringImport);
        Error error;
        EXPECT_FALSE(open(c.gedcom, &error));
        EXPECT_EQ(error.domain(), c.domain);
        if (c.code >= 0) {
            EXPECT_EQ(error.code(), c.code);
        }
        EXPECT_TRUE(chooserIsOpen());
        // The whole folder is compared, hidden entries included, so a staging folder left behind
        // fails the case just as a finished package would.
        EXPECT_EQ(mdc::entriesOf(localFolder()), c.left);
        EXPECT_TRUE(controller->documents().isEmpty());
    }
    // What took the place is left as it was.
    EXPECT_EQ(mdc::entriesOf(taken), QStringList());
}

TEST_F(MyDocumentControllerTest, ALeftoverOfAKilledImportIsNeitherListedNorKept)
{
    DatabasesManager* manager = DatabasesManager::sharedDatabasesManager();
    QDir().mkpath(localFolder());
    const QString atLaunch = mdc::makeLeftoverOfKilledImport(localFolder(), QStringLiteral("Killed At Launch"));
    // An import still running (here or in another program) keeps its folder.
    std::unique_ptr<StagedPackage> running = StagedPackage::create(localPath(QStringLiteral("Running.qvzpkg")), nullptr);
    ASSERT_TRUE(running);
    // Opened so that the staging folder is in use by a living process, in contrast to the one
    // above, whose process has ended.
    ASSERT_TRUE(running->packageController()->open().isNull());

    controller->applicationStarted();
    Testing::advance(1);
    ASSERT_TRUE(chooserIsOpen());
    // Reads the names from the chooser's cards, so it checks what the user sees. Cards of other
    // kinds are skipped by the cast, and sorting makes the result independent of their order.
    auto listed = [&] {
        QStringList names;
        for (BaseAvailableTreeLayer* card : startup->availableTreesLayer()->availableTreeLayers())
            if (auto* tree = dynamic_cast<AvailableTreeLayer*>(card)) names.append(QFileInfo(tree->databaseInfo()->databaseURL()).completeBaseName());
        names.sort();
        return names;
    };
    const QString sampleName = mdc::text("_MyDocumentController_SampleTreeName");
    // Neither staging folder may show: the finished one has been removed, and the running one is
    // kept but not offered as a tree.
    EXPECT_EQ(listed(), QStringList{sampleName});
    EXPECT_FALSE(QFileInfo::exists(atLaunch));
    EXPECT_TRUE(QFileInfo(running->stagingPath()).isDir());

    // One left while the application runs goes at the next scan of the folder.
    const QString later = mdc::makeLeftoverOfKilledImport(localFolder(), QStringLiteral("Killed Later"));
    // The listing itself removes the leftover, so this call has to come before the check that the
    // folder is gone.
    EXPECT_EQ(manager->localDatabaseNames(), QStringList{sampleName});
    EXPECT_FALSE(QFileInfo::exists(later));
    EXPECT_TRUE(QFileInfo(running->stagingPath()).isDir());

    // finish() puts the tree at its final path. From then on it is listed like the others, which
    // shows that the scans in between did not disturb it.
    ASSERT_TRUE(running->finish().isNull());
    QStringList names{QStringLiteral("Running"), sampleName};
    // The sample's name is localized, so its place relative to Running is not fixed.
    names.sort();
    EXPECT_EQ(manager->localDatabaseNames(), names);
    QStringList entries{QStringLiteral("Running.qvzpkg"), sampleName + QStringLiteral(".qvzpkg")};
    entries.sort();
    // The folder holds just the two packages, so the staging folder of the finished import has
    // gone as well.
    EXPECT_EQ(mdc::entriesOf(localFolder()), entries);
    // The launch opened the history database; the application's end closes it.
    controller->applicationWillTerminate();
}
