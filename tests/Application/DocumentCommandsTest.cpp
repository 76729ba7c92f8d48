/*
 * Runs a tree document's commands and its controller's services: adding and merging GEDCOM files,
 * backups, dialogs, cloud links, deferred pane windows and export. A test usually opens a tree
 * through the fixture, queues the user's answers on the scripted answerer, calls the command,
 * advances the test time and then looks at the context, the alerts or the disk. Answers must be
 * queued before the command that asks for them. Fake dialog classes go into the class registry and
 * note what they were asked in one shared Requests record, which the fixture clears when it sets
 * up and tears down.
 */
#include "Classes/Application/MyDocument.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Application/PathPaneDeferedWindowController.h"
#include "Classes/Application/StartupWindowController.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/Gedcom/PersonDuplicateSearch.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "OrvantaCore/Services/BackupManager.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "Application/TreeDocumentFixture.h"
#include "OrvantaCore/Gedcom/RealGedcomFiles.h"

using Platform::Error;

namespace DocumentCommandsTestFile {

using TreePackageFixtures::firstNames;
using TreePackageFixtures::makePackage;

// Replaces whatever the file held and hands the path back, so a call can stand right inside
// expectOpenPanel. A failed open fails the test but does not stop it. The bytes reach the disk
// when the QFile is destroyed on return, before a command reads them.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Two persons, Erik and Maja, joined in one family. The tests count on just these two first names,
// and the merge test puts another Erik in its tree to get a likely duplicate.
const QByteArray kGedcom = "0 HEAD\n1 SOUR Test\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                           "0 @I1@ INDI\n1 NAME Erik /Lund/\n1 SEX M\n"
                           "0 @I2@ INDI\n1 NAME Maja /Lund/\n1 SEX F\n"
                           "0 @F1@ FAM\n1 HUSB @I1@\n1 WIFE @I2@\n0 TRLR\n";

// What the fake dialog classes were asked.
struct Requests {
    // Holds names in the order the fake sheet classes were asked; the Kekule generator class adds
    // none.
    QStringList classes;
    // The last context given to a fake, not owned. A test that checks two commands has to clear it
    // in between.
    Platform::ManagedObjectContext* context = nullptr;
    // Shared ownership lets a test examine the search after the command that built it has
    // returned.
    std::shared_ptr<PersonDuplicateSearch> search;
    int kekuleResets = 0;
};

// One record for the whole process, because the registry makes the fake class objects from their
// type alone and leaves no way to hand them a recorder.
Requests& requests()
{
    static Requests r;
    return r;
}

class FakeContextSheetClass : public ContextSheetClass {
public:
    using ContextSheetClass::ContextSheetClass;
    // Returns no sheet, so nothing opens and the command has to cope with a null result.
    std::shared_ptr<BaseSheet> createWithManagedObjectContext(Platform::ManagedObjectContext* context) const override
    {
        requests().classes << className();
        requests().context = context;
        return nullptr;
    }
};

class FakeDuplicateSearchSheetClass : public PersonDuplicateSearchSheetClass {
public:
    using PersonDuplicateSearchSheetClass::PersonDuplicateSearchSheetClass;
    // Keeps the search and returns no sheet, so a test can look at how the search was set up
    // without a dialog.
    std::shared_ptr<BaseSheet> createWithPersonDuplicateSearch(std::shared_ptr<PersonDuplicateSearch> search) const override
    {
        requests().classes << className();
        requests().search = std::move(search);
        return nullptr;
    }
};

// Only the reset is counted; the two generate calls do nothing here.
class FakeKekuleGenerator : public KekuleNumberGeneratorInterface {
public:
    void resetKekuleNumbers() override { ++requests().kekuleResets; }
    void generateKekuleNumberForPerson(Person*) override {}
    void generateKekuleNumberForFamily(Family*) override {}
};

class FakeKekuleGeneratorClass : public KekuleNumberGeneratorClass {
public:
    using KekuleNumberGeneratorClass::KekuleNumberGeneratorClass;
    // Unlike the sheet fakes this returns a working object, since the command has to call the
    // reset on it before the counter can move.
    std::unique_ptr<KekuleNumberGeneratorInterface> createWithManagedObjectContext(Platform::ManagedObjectContext* context) const override
    {
        requests().context = context;
        return std::make_unique<FakeKekuleGenerator>();
    }
};

// A pane with an empty content view.
class DCPlainPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QString displayNameWithDescription(FunctionPaneDescription*) { return QStringLiteral("Persons"); }
    // The same name is given to registerPlainPaneNib in registerPanes; the two have to agree.
    QString nibName() const override { return QStringLiteral("DCPlainPane"); }
};

// Dereferences the current answerer without a check, so call it only while one is installed.
Platform::ScriptedAnswerer& answerer()
{
    return *Platform::ScriptedAnswerer::current();
}

} // namespace DocumentCommandsTestFile

namespace DCT = DocumentCommandsTestFile;

class DocumentCommandsTest : public TreeDocumentFixture {
protected:
    // Doubles as this class's set-up, which has no SetUp of its own: the work folder and the empty
    // record are prepared here as well.
    void registerPanes(Platform::ClassRegistry& registry) override
    {
        registry.registerClass<BaseFunctionPaneControllerClassOf<DCT::DCPlainPane>>(QStringLiteral("DCPlainPane"),
                                                                                   QStringLiteral("BaseFunctionPaneController"));
        registerPlainPaneNib(QStringLiteral("DCPlainPane"));
        // A default QDir means the current directory, so without this line import.ged would land
        // wherever the test program was started.
        root = QDir(Testing::testRoot());
        DCT::requests() = DCT::Requests();
    }

    // The record is cleared last, so that anything still noted while the base fixture closes down
    // is dropped too.
    void TearDown() override
    {
        TreeDocumentFixture::TearDown();
        DCT::requests() = DCT::Requests();
    }

    // Each call writes to the same import.ged, so a second call in one test replaces the first
    // file.
    QString gedcomFile(const QByteArray& bytes = DCT::kGedcom) const
    {
        return DCT::writeFile(root.filePath(QStringLiteral("import.ged")), bytes);
    }

    QDir root;
};

// An import has to form one undo group: a single undo takes Erik and Maja out again, while Anna,
// who was there before, stays.
TEST_F(DocumentCommandsTest, AddingAGedcomFileIsOneUndoableStep)
{
    MyDocument* document = openTree(QStringLiteral("Add Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    Platform::ManagedObjectContext* context = document->managedObjectContext();

    DCT::answerer().expectOpenPanel({gedcomFile()});
    document->addGedcomFile(nullptr);
    // Gives work that the command puts off a chance to finish before the context is read.
    Testing::advance(0.5);
    EXPECT_EQ(DCT::firstNames(context), (QStringList{QStringLiteral("Anna"), QStringLiteral("Erik"), QStringLiteral("Maja")}));
    // A file that cannot be read shows an alert, as the broken-file test checks, so an empty list
    // rules that out here.
    EXPECT_TRUE(DCT::answerer().shownAlerts().isEmpty());
    EXPECT_TRUE(document->isDocumentEdited());
    // ASSERT rather than EXPECT, because calling first() on an empty list is undefined.
    ASSERT_EQ(DCT::answerer().shownPanels().size(), 1);
    EXPECT_EQ(DCT::answerer().shownPanels().first().message,
              Platform::localizedString(QStringLiteral("_MyDocument_AddGedcomFileOpenPanelMessage")));

    document->undoManager()->undo();
    Testing::advance(0);
    EXPECT_EQ(DCT::firstNames(context), QStringList{QStringLiteral("Anna")});
    // This proves the single step: had the import registered two groups, one would still be left
    // after the first undo.
    EXPECT_FALSE(document->undoManager()->canUndo());
}

// Counts persons instead of naming them: Anna alone gives 1, adding makes it 1 + 31 = 32, and
// merging the same file makes it 32 + 31 = 63. Merging inserts duplicates too and leaves finding
// them to the search.
TEST_F(DocumentCommandsTest, AddingAndMergingAnotherProgramsFileBringsAllItsPersons)
{
    const QString file = QDir(RealGedcomFiles::folder()).filePath(QStringLiteral("shakespeare.ged"));
    if (!QFileInfo::exists(file)) GTEST_SKIP() << "the exported GEDCOM files are not beside the project";
    // The file holds 31 individual records.
    auto& registry = Platform::ClassRegistry::shared();
    // The merge reaches its sheet through this class name, so the fake has to be registered before
    // the command runs.
    registry.registerClass<DCT::FakeDuplicateSearchSheetClass>(QStringLiteral("PersonDuplicateSearchSheet"), QString());
    MyDocument* document = openTree(QStringLiteral("Real Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    Platform::ManagedObjectContext* context = document->managedObjectContext();
    // Fetches anew on each call, so the count follows the context as the commands change it.
    auto persons = [&] { return context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person"))).size(); };

    DCT::answerer().expectOpenPanel({file});
    document->addGedcomFile(nullptr);
    Testing::advance(0.5);
    EXPECT_TRUE(DCT::answerer().shownAlerts().isEmpty());
    const qsizetype afterAdd = persons();
    EXPECT_EQ(afterAdd, 1 + 31);

    DCT::answerer().expectOpenPanel({file});
    document->mergeGedcomFile(nullptr);
    Testing::advance(0.5);
    EXPECT_EQ(persons(), afterAdd + 31);
    // The persons already there are searched against the new ones.
    ASSERT_NE(DCT::requests().search, nullptr);
    // Expects 32, Anna and the 31 from the first import, and not the 63 persons now in the tree.
    EXPECT_EQ(DCT::requests().search->personsToMatch().size(), afterAdd);
}

// A failed import must leave no trace, whichever of the two commands started it.
TEST_F(DocumentCommandsTest, ABrokenGedcomFileIsReportedAndChangesNothing)
{
    MyDocument* document = openTree(QStringLiteral("Broken Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    QByteArray garbage;
    // A fixed pattern, so each run gets the same 4096 bytes; it begins 0, 138, 25. The largest
    // product, 4095 * 7919 = 32,428,305, stays well inside an int.
    for (int i = 0; i < 4096; ++i) garbage.append(char((i * 7919) % 251));

    // Both commands share one signature, so a loop over member pointers covers them with the same
    // checks.
    for (auto command : {&MyDocument::addGedcomFile, &MyDocument::mergeGedcomFile}) {
        // Forgets the alert from the first round; otherwise the second round would count two
        // instead of one.
        DCT::answerer().reset();
        DCT::answerer().expectOpenPanel({gedcomFile(garbage)});
        DCT::answerer().expectAlert(Platform::AlertFirstButtonReturn);
        (document->*command)(nullptr);
        Testing::advance(0.5);
        EXPECT_EQ(DCT::answerer().shownAlerts().size(), 1);
        EXPECT_EQ(DCT::firstNames(document->managedObjectContext()), QStringList{QStringLiteral("Anna")});
        // Checked apart from the names, because an import that was rolled back could leave the
        // right persons and still mark the context or the document as changed.
        EXPECT_FALSE(document->managedObjectContext()->hasChanges());
        EXPECT_FALSE(document->isDocumentEdited());
    }
}

TEST_F(DocumentCommandsTest, CancellingTheOpenPanelChangesNothing)
{
    MyDocument* document = openTree(QStringLiteral("Cancel Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    for (auto command : {&MyDocument::addGedcomFile, &MyDocument::mergeGedcomFile}) {
        // An empty list stands for Cancel. No reset is needed in this loop, since nothing here
        // counts panels or alerts.
        DCT::answerer().expectOpenPanel({});
        (document->*command)(nullptr);
        Testing::advance(0.5);
        EXPECT_EQ(DCT::firstNames(document->managedObjectContext()), QStringList{QStringLiteral("Anna")});
        EXPECT_FALSE(document->isDocumentEdited());
        EXPECT_FALSE(document->managedObjectContext()->hasChanges());
    }
}

TEST_F(DocumentCommandsTest, MergingBringsThePersonsInAndSearchesTheOldOnesAgainstThem)
{
    auto& registry = Platform::ClassRegistry::shared();
    registry.registerClass<DCT::FakeDuplicateSearchSheetClass>(QStringLiteral("PersonDuplicateSearchSheet"), QString());
    MyDocument* document = openTree(QStringLiteral("Merge Tree"), {QStringLiteral("Anna"), QStringLiteral("Erik")});
    ASSERT_NE(document, nullptr);
    Platform::ManagedObjectContext* context = document->managedObjectContext();
    // Fetched before the merge, so it holds just Anna and the first Erik; a later fetch would
    // include the newcomers and spoil the comparison.
    const auto oldPersons = context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));

    DCT::answerer().expectOpenPanel({gedcomFile()});
    document->mergeGedcomFile(nullptr);
    Testing::advance(0.5);
    // Erik appears twice: the merge puts the file's persons in as they are and joins nobody by
    // itself.
    EXPECT_EQ(DCT::firstNames(context), (QStringList{QStringLiteral("Anna"), QStringLiteral("Erik"), QStringLiteral("Erik"),
                                                     QStringLiteral("Maja")}));
    EXPECT_TRUE(document->isDocumentEdited());
    ASSERT_NE(DCT::requests().search, nullptr);
    // Compares addresses, because the search has to work in the document's own context.
    EXPECT_EQ(&DCT::requests().search->context(), context);
    EXPECT_EQ(DCT::requests().search->personsToMatch().size(), oldPersons.size());
    // As many persons are left out of the matches as were in the tree before, two here. Only the
    // number is compared, while the loop below checks the persons to match one by one.
    EXPECT_EQ(DCT::requests().search->personsToExcludeFromMatches().size(), oldPersons.size());
    for (const auto& person : oldPersons) EXPECT_TRUE(DCT::requests().search->personsToMatch().contains(person));
}

TEST_F(DocumentCommandsTest, AManualBackupAppearsInTheBackupList)
{
    MyDocument* document = openTree(QStringLiteral("Backup Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    // validateAction returns an optional; comparing it with a filled one fails on an empty answer
    // as well as on false.
    EXPECT_EQ(document->validateAction(QStringLiteral("createBackup:")), std::optional<bool>(true));
    BackupManager* backups = BackupManager::sharedBackupManager();
    // Starting from an empty list makes the one entry found later the one this test made.
    ASSERT_TRUE(backups->backupURLsForTreeName(QStringLiteral("Backup Tree")).isEmpty());

    document->createBackup(nullptr);
    // The backup can still be running when createBackup returns, so listing without this wait
    // could come too early.
    backups->waitForRunningBackups();
    Testing::advance(0.5);
    const QStringList made = backups->backupURLsForTreeName(QStringLiteral("Backup Tree"));
    ASSERT_EQ(made.size(), 1);
    EXPECT_FALSE(backups->isAutomaticBackupURL(made.first()));
    EXPECT_TRUE(DCT::answerer().shownAlerts().isEmpty());
}

// An untitled document has no package on disk yet, so there is nothing to copy and both commands
// have to be off.
TEST_F(DocumentCommandsTest, ABackupOrExportNeedsAFile)
{
    Error error;
    auto* document = qobject_cast<MyDocument*>(controller->openUntitledDocumentAndDisplay(true, &error));
    Testing::advance(0.2);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->validateAction(QStringLiteral("createBackup:")), std::optional<bool>(false));
    EXPECT_EQ(document->validateAction(QStringLiteral("exportQVZ:")), std::optional<bool>(false));
}

// A dialog command is on when a class is registered under the name it looks up, and off otherwise,
// so a program can leave out dialogs without changing the document.
TEST_F(DocumentCommandsTest, DialogCommandsFollowTheRegistrationOfTheirClasses)
{
    auto& registry = Platform::ClassRegistry::shared();
    registry.registerClass<DCT::FakeContextSheetClass>(QStringLiteral("EditLabelsSheet"), QString());
    registry.registerClass<DCT::FakeKekuleGeneratorClass>(QStringLiteral("KekuleNumberGenerator"), QString());
    MyDocument* document = openTree(QStringLiteral("Dialog Tree"), {});
    ASSERT_NE(document, nullptr);

    // Registered by no library of this test program: off, and nothing happens.
    for (const char* action : {"openAdressBookImport:", "openFindMissingCoordinatesForPlacesSheet:",
                               "openSearchAndReplaceSheet:", "openEditSourceRepositoriesSheet:",
                               "showSlideshowConfigurationSheet:"}) {
        // Names the action in a failure message, since the check is the same line for all of them.
        SCOPED_TRACE(action);
        EXPECT_EQ(document->validateAction(QString::fromLatin1(action)), std::optional<bool>(false));
    }
    // A direct call goes past the menu's validation, so the commands themselves have to put up
    // with a missing class.
    document->showSlideshowConfigurationSheet(nullptr);
    document->openAdressBookImport(nullptr);
    EXPECT_TRUE(DCT::requests().classes.isEmpty());

    EXPECT_EQ(document->validateAction(QStringLiteral("openEditLabelsSheet:")), std::optional<bool>(true));
    document->openEditLabelsSheet(nullptr);
    EXPECT_EQ(DCT::requests().classes, QStringList{QStringLiteral("EditLabelsSheet")});
    EXPECT_EQ(DCT::requests().context, document->managedObjectContext());

    // Cleared so that the context found below can come only from the generator class and not from
    // the label sheet before it.
    DCT::requests().context = nullptr;
    EXPECT_EQ(document->validateAction(QStringLiteral("resetKekuleNumbers:")), std::optional<bool>(true));
    document->resetKekuleNumbers(nullptr);
    EXPECT_EQ(DCT::requests().kekuleResets, 1);
    EXPECT_EQ(DCT::requests().context, document->managedObjectContext());
}

// Zero counts like a missing setting: unset and 0 both give 14 days, while 30 and 1 are taken as
// they are.
TEST_F(DocumentCommandsTest, DownloadLinksExpireAfterTheSetDays)
{
    struct Case {
        QVariant days;
        qint64 expectedDays;
    };
    const Case cases[] = {{QVariant(), 14}, {QVariant(0), 14}, {QVariant(30), 30}, {QVariant(1), 1}};
    auto* defaults = Platform::UserDefaults::standardUserDefaults();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.days.toString().toStdString());
        // An invalid QVariant stands for no setting at all, so the key is removed rather than
        // written.
        if (c.days.isValid()) defaults->setObject(c.days, MyDocumentController::ICloudLinkExpirationDaysKey);
        else defaults->removeObjectForKey(MyDocumentController::ICloudLinkExpirationDaysKey);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        const QDateTime date = controller->expirationDate();
        const qint64 seconds = before.secsTo(date);
        // The expiration date is taken slightly later than the time before it, hence two seconds
        // of leeway either way. For 30 days the range is 2,591,998 to 2,592,002 seconds.
        EXPECT_GE(seconds, c.expectedDays * 86400 - 2);
        EXPECT_LE(seconds, c.expectedDays * 86400 + 2);
    }
}

TEST_F(DocumentCommandsTest, SharingNeedsATreeInTheCloudAndAPublishedLink)
{
    const QString local = DCT::makePackage(root.filePath(QStringLiteral("Local.qvzpkg")), {});
    // A package in the test's own folder does not lie in the cloud, so there is no menu for it.
    EXPECT_EQ(controller->iCloudSharingMenuForiCloudDatabaseAtURL(QUrl::fromLocalFile(local)), nullptr);

    // No link comes back: the failure alert, and the clipboard keeps what it had.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    Platform::MenuItem item;
    item.setRepresentedObject(QUrl::fromLocalFile(local));
    DCT::answerer().expectAlert(Platform::AlertFirstButtonReturn);
    controller->copyDownloadLinkToClipboard(&item);
    ASSERT_EQ(DCT::answerer().shownAlerts().size(), 1);
    EXPECT_EQ(DCT::answerer().shownAlerts().first().messageText,
              Platform::localizedString(QStringLiteral("_MyDocumentController_iCloudSharing_FailedMessage")));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));

    // A published link goes to the clipboard, asked with the expiration date.
    QDateTime askedDate;
    // Answers for the expected package only; another path gives an empty URL, and the clipboard
    // check then fails. It captures locals by reference, so it must not be called after this test
    // ends.
    controller->setDownloadLinkPublisher([&](const QString& path, const QDateTime& date, Error*) {
        askedDate = date;
        return path == local ? QUrl(QStringLiteral("https://example.invalid/share/abc")) : QUrl();
    });
    controller->copyDownloadLinkToClipboard(&item);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("https://example.invalid/share/abc"));
    // 14 days is what the controller uses when nothing is set, and this test sets nothing.
    EXPECT_LE(std::abs(askedDate.secsTo(QDateTime::currentDateTimeUtc().addSecs(14 * 86400))), 2);
}

TEST_F(DocumentCommandsTest, ADeferredPaneWindowOpensThirtyTwoPointsRightAndDown)
{
    MyDocument* document = openTree(QStringLiteral("Window Tree"), {});
    ASSERT_NE(document, nullptr);
    Platform::Window* window = document->windowForSheet();
    ASSERT_NE(window, nullptr);
    MyDocument::setWindowFrame(window, QRectF(200, 300, 900, 600));
    // Read back instead of reusing the rectangle above, in case the window adjusted it.
    const QRectF documentFrame = MyDocument::windowFrame(window);

    PathPaneDeferedWindowController* deferred = document->newPathPaneDeferedWindowForFunctionPaneDescription(
        FunctionPaneDescription::create(QStringLiteral("DCPlainPane"), document->managedObjectContext()));
    ASSERT_NE(deferred, nullptr);
    EXPECT_TRUE(document->windowControllers().contains(deferred));
    ASSERT_NE(deferred->window(), nullptr);
    EXPECT_TRUE(deferred->window()->isVisible());
    // y grows upwards in these frames, so down is negative: an origin of (200, 300) becomes (232,
    // 268), with the size unchanged.
    EXPECT_EQ(MyDocument::windowFrame(deferred->window()), documentFrame.translated(32, -32));
}

TEST_F(DocumentCommandsTest, ExportCopiesThePackageAndReopensTheTree)
{
    MyDocument* document = openTree(QStringLiteral("Export Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    // Copied before the export, which closes and reopens the tree; from then on documents are
    // looked up by this URL and the old pointer is left alone.
    const QUrl source = document->fileURL();
    // Bert is put in without saving, so at this point he exists in the context alone. The value
    // comes before the key in setValueForKey.
    document->managedObjectContext()->insertNewObject(QStringLiteral("Person"))->setValueForKey(QStringLiteral("Bert"), QStringLiteral("firstName"));
    Testing::advance(0);

    const QString target = root.filePath(QStringLiteral("Exported.qvzpkg"));
    EXPECT_TRUE(controller->exportQVZFileAtURL(source, QUrl::fromLocalFile(target), true).isNull());
    Testing::advance(0.2);
    // Saved before the copy, so the copy holds the unsaved person too.
    CoreDataPackageController copy(target);
    // Opens the copy from disk on its own, so what it holds does not depend on the document's
    // context.
    ASSERT_TRUE(copy.open().isNull());
    EXPECT_EQ(DCT::firstNames(copy.managedObjectContext()), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert")}));
    // Closing leaves the package at the target path, and that is what makes the second export
    // fail.
    copy.close();
    auto* reopened = qobject_cast<MyDocument*>(controller->documentForURL(source));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(DCT::firstNames(reopened->managedObjectContext()), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert")}));

    // A target that exists already: the copy's error, and nothing reopened.
    EXPECT_FALSE(controller->exportQVZFileAtURL(source, QUrl::fromLocalFile(target), true).isNull());
    Testing::advance(0.2);
    // After a failed copy the tree is no longer open; a caller that wants to go on with it has to
    // open it again.
    EXPECT_EQ(controller->documentForURL(source), nullptr);
}

// Starts from the document's command instead of the controller, so the target comes from the save
// panel.
TEST_F(DocumentCommandsTest, TheExportCommandAsksForTheTarget)
{
    MyDocument* document = openTree(QStringLiteral("Command Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    const QUrl source = document->fileURL();
    const QString target = root.filePath(QStringLiteral("Chosen.qvzpkg"));
    DCT::answerer().expectSavePanel(target);
    document->exportQVZ(nullptr);
    Testing::advance(0.2);
    // A package is a folder, not a single file.
    EXPECT_TRUE(QFileInfo(target).isDir());
    // Looked up by URL, since the document pointer from before the export may no longer be valid.
    EXPECT_NE(controller->documentForURL(source), nullptr);
}

#include "DocumentCommandsTest.moc"
