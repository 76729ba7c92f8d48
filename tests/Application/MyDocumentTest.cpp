/*
 * Drives real documents through a document controller and checks what reaches the window, the
 * object context and the package on disk. The fixture registers classes and nibs and installs the
 * controller before a test; afterwards it closes the documents still open and fails if a scripted
 * alert was never shown. Packages are built under the test root and opened through the fixture,
 * and Testing::advance then lets timers and deferred work run before anything is checked. Several
 * tests close a document and read its package again, because only that shows what was written
 * rather than what is held in memory.
 */
#include "Classes/Application/MyDocument.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/PathButtonBarView.h"
#include "Classes/FunctionPanes/PathPaneContainerControllerPlaceholder.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ProgressWindow.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "Platform/UI/WindowController.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include "Application/TreePackageFixtures.h"

using Platform::Error;

namespace MyDocumentTestFile {

using TreePackageFixtures::firstNames;
using TreePackageFixtures::makePackage;

// The tools' warnings dialog, counting what the document asks of it.
class FakeWarningSheet : public GedcomImporterWarningSheetInterface {
public:
    void prepareOpenWithManagedObjectContext(Platform::ManagedObjectContext* c) override { context = c; }
    void setWindowForSheet(Platform::Window* w) override { window = w; }
    // Returns true on each call, so the count shows how often the document asked, not whether
    // there were warnings to show.
    bool openSheetIfNeccessary() override
    {
        ++opened;
        return true;
    }
    // Context and window are borrowed from the document and kept just for comparison; the fake
    // neither uses nor deletes them.
    Platform::ManagedObjectContext* context = nullptr;
    Platform::Window* window = nullptr;
    int opened = 0;
};

// A key window offering something to print, or printing by itself.
class PrintingWindow : public Platform::Window {
    Q_OBJECT
public:
    // Q_INVOKABLE puts these three into the meta-object, so a caller that holds a plain
    // Platform::Window can find them by name without knowing this class.
    Q_INVOKABLE QObject* objectForPrinting() const { return printable; }
    Q_INVOKABLE bool handlesPrintingWithoutDocument() const { return printsItself; }
    Q_INVOKABLE bool printNowWithoutDocument()
    {
        // Counted even when the answer is false, so an unwanted call shows up as well.
        ++printedWithoutDocument;
        return printsItself;
    }
    // Not owned. The test points it at a view on its own stack and sets it back to null before
    // that view goes.
    QObject* printable = nullptr;
    bool printsItself = false;
    int printedWithoutDocument = 0;
};

// Dereferences the current answerer, so one has to be installed before a test or TearDown calls
// this.
Platform::ScriptedAnswerer& answerer()
{
    return *Platform::ScriptedAnswerer::current();
}

} // namespace MyDocumentTestFile

namespace MDT = MyDocumentTestFile;

// Fixture that owns the document controller for the length of one test. Documents returned by its
// helpers belong to that controller, so tests hold them as plain pointers and must not use them
// after close.
class MyDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Classes and nibs are registered before the controller exists, so that they are known by
        // the time the first document is read and builds its window.
        registerOrvantaCoreClasses();
        registerClassesFoundationClasses();
        PathPaneContainerController::registerNib();
        MainWindow::registerDocumentNib();
        // Databases deleted by a test are removed directly instead of filling the user's trash.
        DatabasesManager::sharedDatabasesManager()->setMovesDeletedDatabasesToTrash(false);
        controller = std::make_unique<Platform::DocumentController>();
        // The shared controller is a plain pointer to the one held here; ownership stays with the
        // fixture.
        Platform::DocumentController::setSharedDocumentController(controller.get());
        MyDocument::registerDocumentClass(*controller);
        root = QDir(Testing::testRoot());
    }

    void TearDown() override
    {
        for (Platform::Document* document : controller->documents())
            if (document) document->close();
        // Gives the closed documents a second to finish timers and deferred deletions while their
        // controller still exists.
        Testing::advance(1);
        controller.reset();
        Platform::DocumentController::setSharedDocumentController(nullptr);
        // An alert that was scripted but never appeared fails the test here, with the leftover
        // descriptions in the message. A test therefore need not check for itself that its
        // expected alert came up.
        EXPECT_EQ(MDT::answerer().pendingExpectations(), 0)
            << MDT::answerer().pendingExpectationDescriptions().join(QLatin1Char('\n')).toStdString();
    }

    // Opens the package as the application does: document, window, shown.
    MyDocument* open(const QString& path, Error* error = nullptr)
    {
        // Filled in by the callback below, which writes to locals by reference and so has to run
        // before this function returns. It stays null when the read fails or yields a document of
        // another class.
        MyDocument* opened = nullptr;
        controller->openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true,
                                                  [&](Platform::Document* document, bool, const Error* e) {
                                                      opened = qobject_cast<MyDocument*>(document);
                                                      // The error is copied out only if there is one and
                                                      // the caller asked for it; otherwise the caller's
                                                      // object keeps its old value.
                                                      if (e && error) *error = *e;
                                                  });
        Testing::advance(0.2); // the progress window's delayed close and the pane restore
        return opened;
    }

    // Opens a new, unnamed tree with its window. The error is not passed on, so callers have to
    // check the result for null.
    MyDocument* openUntitled()
    {
        Error error;
        auto* document = qobject_cast<MyDocument*>(controller->openUntitledDocumentAndDisplay(true, &error));
        Testing::advance(0.2);
        return document;
    }

    // Answers the naming dialogs of a new tree, one name each in turn (empty: Cancel).
    void scriptNamingDialog(const QStringList& names)
    {
        // The naming dialog is modal and runs inside saveDocument(), so the test cannot act on it
        // after the call. A timer with interval 0 fires from the dialog's own event loop instead.
        // It has to be started before the save, and being a child of the controller it is gone
        // with it at the latest.
        auto* poll = new QTimer(controller.get());
        poll->setInterval(0);
        // Shared with the lambda, which is still running long after this function has returned.
        auto remaining = std::make_shared<QStringList>(names);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, remaining] {
            Platform::Window* window = Platform::ModalSession::modalWindow();
            auto* field = window ? window->findChild<Platform::TextField*>(QStringLiteral("saveName")) : nullptr;
            // Without a modal window, or with one that has no name field, the tick does nothing
            // and the next name is kept for the next naming dialog.
            if (!field || remaining->isEmpty()) return;
            // The name is taken off the list before the click, so a tick that comes while the
            // click is handled cannot use it twice. With {"Taken", "Miller Tree"} the first dialog
            // gets "Taken" and the one after the refusal gets "Miller Tree".
            const QString name = remaining->takeFirst();
            // After the last name the timer has no more work. deleteLater() rather than delete,
            // because this code runs inside the timer's own signal.
            if (remaining->isEmpty()) poll->deleteLater();
            if (name.isEmpty()) {
                window->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
            } else {
                field->setText(name);
                window->findChild<QPushButton*>(QStringLiteral("saveButton"))->click();
            }
        });
        poll->start();
    }

    // Takes the bare name and adds the package extension, so "Family" becomes Family.qvzpkg in the
    // test root.
    QString path(const QString& name) const { return root.filePath(name + QStringLiteral(".qvzpkg")); }

    std::unique_ptr<Platform::DocumentController> controller;
    QDir root;
};

// Checks the shortening on plain strings first, then that an opened document uses the result for
// both its name and its window title.
TEST_F(MyDocumentTest, DisplayNamesAreShortenedAndLoseTheirExtension)
{
    // The results fit a cut to 30 characters plus an ellipsis, followed by dropping everything
    // from the last dot. "The descendants of John Miller" is exactly 30 long, but with its
    // extension the string has 37, so it is cut and keeps the ellipsis. In the "Miller.and.Smith"
    // case the cut leaves "….families.1850…", and the last dot then takes "1850…" away, ellipsis
    // included.
    const struct {
        QString standard;
        QString shown;
    } cases[] = {
        {QStringLiteral("Family.qvzpkg"), QStringLiteral("Family")},
        {QStringLiteral("Untitled"), QStringLiteral("Untitled")},
        {QString(30, QLatin1Char('a')), QString(30, QLatin1Char('a'))},
        {QString(31, QLatin1Char('a')), QString(30, QLatin1Char('a')) + QStringLiteral("…")},
        {QStringLiteral("The descendants of John Miller.qvzpkg"), QStringLiteral("The descendants of John Miller…")},
        // A dot among the first 30 characters: what follows it counts as the extension.
        {QStringLiteral("Miller.and.Smith.families.1850-1950.qvzpkg"), QStringLiteral("Miller.and.Smith.families")},
    };
    for (const auto& c : cases) EXPECT_EQ(MyDocument::shortenedDisplayName(c.standard), c.shown) << c.standard.toStdString();

    MyDocument* document = open(MDT::makePackage(path(QStringLiteral("Family")), {}));
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->displayName(), QStringLiteral("Family"));
    EXPECT_EQ(document->windowForSheet()->title(), QStringLiteral("Family"));
}

// Follows the links set up by opening an existing package: context, undo manager, coordinator,
// identifier, window and pane container must all refer to the same document.
TEST_F(MyDocumentTest, OpeningAPackageWiresTheTreeToTheDocument)
{
    const QString file = MDT::makePackage(path(QStringLiteral("Wired")), {QStringLiteral("Anna")});
    MyDocument* document = open(file);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(document->isPreexistingDocument());
    ASSERT_NE(document->managedObjectContext(), nullptr);
    // One undo manager for both, so a change to an object in the tree also counts as an edit of
    // the document.
    EXPECT_EQ(document->managedObjectContext()->undoManager(), document->undoManager());
    ASSERT_NE(document->familySearchCoordinator(), nullptr);
    EXPECT_EQ(document->familySearchCoordinator()->managedObjectContext(), document->managedObjectContext());
    EXPECT_FALSE(document->databaseIdentifier().isEmpty());
    // Compared with the metadata read from the package itself, so an identifier made up while
    // opening would not pass.
    EXPECT_EQ(document->databaseIdentifier(),
              CoreDataPackageController::metadataForPackageAtURL(file).value(coreDataPackageController_MetadataDatabaseIDKey).toString());
    ASSERT_NE(document->mainWindow(), nullptr);
    ASSERT_NE(document->pathPaneContainerController(), nullptr);
    EXPECT_EQ(document->pathPaneContainerController()->document(), document);
    EXPECT_TRUE(document->windowControllers().first()->shouldCloseDocument());
    EXPECT_FALSE(document->isRestoreFunctionPaneSelectionPending()); // ran 0.1 s after the nib
    EXPECT_EQ(document->windowNibName(), QStringLiteral("MyDocument"));

    // The read's progress window is gone by now.
    for (Platform::Window* window : Platform::Window::windows())
        if (window->isVisible()) {
            // Only the document's own window may still be visible; the title in the message tells
            // which other one was left over.
            EXPECT_TRUE(window == document->windowForSheet()) << window->title().toStdString();
        }
}

// A failed read must hand back the error and leave nothing behind, neither a document in the
// controller nor a package that counts as open.
TEST_F(MyDocumentTest, APackageThatCannotBeOpenedFailsTheReadWithTheFrameworksError)
{
    const QString broken = path(QStringLiteral("Broken"));
    QDir().mkpath(broken);
    // The package folder is real and the store is at its expected path, but its content is plain
    // text. The failure thus comes from opening the store, not from a missing file.
    QFile store(CoreDataPackageController::storePathForPackage(broken));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly));
    store.write("this is no database");
    store.close();

    Error error;
    EXPECT_EQ(open(broken, &error), nullptr);
    EXPECT_EQ(error.domain(), OrvantaErrorDomain);
    EXPECT_TRUE(controller->documents().isEmpty());
    EXPECT_FALSE(CoreDataPackageController::isPackageOpen(broken));
}

// A new tree works on a real package at a temporary place from the start, so closing it unsaved
// has to remove that package from disk.
TEST_F(MyDocumentTest, ANewTreeClosedWithoutSavingLeavesNoPackage)
{
    MyDocument* document = openUntitled();
    ASSERT_NE(document, nullptr);
    EXPECT_FALSE(document->isPreexistingDocument());
    EXPECT_EQ(document->displayName(), QStringLiteral("Untitled"));
    // This reference keeps the package controller alive until the test ends, so the package has to
    // be removed by the close and not by the controller's destructor.
    std::shared_ptr<CoreDataPackageController> package = document->coreDataPackageController();
    ASSERT_TRUE(package && package->isOpen());
    EXPECT_TRUE(package->isTemporaryURL());
    EXPECT_EQ(document->managedObjectContext()->undoManager(), document->undoManager());
    EXPECT_NE(document->familySearchCoordinator(), nullptr);
    const QString packagePath = package->url();
    EXPECT_TRUE(QFileInfo::exists(packagePath));

    // The unsaved person makes sure that a tree with content is removed too. close() is called
    // directly, without going through the question about saving.
    document->managedObjectContext()->insertNewObject(QStringLiteral("Person"));
    document->close();
    EXPECT_FALSE(QFileInfo::exists(packagePath));
}

// Takes one new tree through a cancelled save, a refused name and an accepted one. The temporary
// package must stay in place until a name is accepted.
TEST_F(MyDocumentTest, SavingANewTreeNamesItAndMovesItIntoTheDatabasesFolder)
{
    MyDocument* document = openUntitled();
    ASSERT_NE(document, nullptr);
    document->managedObjectContext()->insertNewObject(QStringLiteral("Person"))->setValueForKey(QStringLiteral("Ida"), QStringLiteral("firstName"));
    // Remembered now because the URL changes with the successful save; it is used to show that the
    // cancelled save moved nothing and that the successful one left no copy.
    const QString temporary = document->coreDataPackageController()->url();

    // Cancelled: nothing moves and the save is not reported as done.
    scriptNamingDialog({QString()});
    EXPECT_FALSE(document->saveDocument());
    EXPECT_EQ(document->coreDataPackageController()->url(), temporary);

    // A name in use is refused with an alert, then the dialog comes back.
    MDT::makePackage(DatabasesManager::sharedDatabasesManager()->urlForLocalDatabaseName(QStringLiteral("Taken")), {});
    // Both names are queued before the single saveDocument() call, since the refusal, the alert
    // and the second dialog all happen inside it.
    scriptNamingDialog({QStringLiteral("Taken"), QStringLiteral("Miller Tree")});
    MDT::answerer().expectAlert(Platform::AlertFirstButtonReturn);
    EXPECT_TRUE(document->saveDocument());
    // One alert in total also means that cancelling the first save raised none.
    ASSERT_EQ(MDT::answerer().shownAlerts().size(), 1);
    EXPECT_EQ(MDT::answerer().shownAlerts().first().messageText,
              Platform::localizedString(QStringLiteral("_AvailableTreesLayer_CouldNotRenameMessage"), QStringLiteral("AvailableTreesLayer")));

    const QString saved = DatabasesManager::sharedDatabasesManager()->urlForLocalDatabaseName(QStringLiteral("Miller Tree"));
    EXPECT_EQ(document->coreDataPackageController()->url(), saved);
    EXPECT_FALSE(document->coreDataPackageController()->isTemporaryURL());
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(saved));
    EXPECT_EQ(document->displayName(), QStringLiteral("Miller Tree"));
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_EQ(controller->recentDocumentURLs().value(0), QUrl::fromLocalFile(saved));

    // Closed and opened again from the new place, so the name "Ida" has to come from the store and
    // not from the old context.
    document->close();
    Testing::advance(0);
    MyDocument* reopened = open(saved);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(MDT::firstNames(reopened->managedObjectContext()), QStringList{QStringLiteral("Ida")});
}

// Adds one person before each step: Bert is saved, Carl is autosaved and Dora is reverted. Anna,
// Bert and Carl must then remain, both in memory and in the reopened package.
TEST_F(MyDocumentTest, SaveAndAutosaveKeepTheDataAndRevertDropsIt)
{
    const QString file = MDT::makePackage(path(QStringLiteral("Saved")), {QStringLiteral("Anna")});
    MyDocument* document = open(file);
    ASSERT_NE(document, nullptr);
    // Used through to the check after the revert, so reverting has to empty this context rather
    // than replace it.
    Platform::ManagedObjectContext* context = document->managedObjectContext();

    context->insertNewObject(QStringLiteral("Person"))->setValueForKey(QStringLiteral("Bert"), QStringLiteral("firstName"));
    Testing::advance(0); // the automatic undo group closes: one change
    EXPECT_TRUE(document->isDocumentEdited());
    EXPECT_TRUE(document->saveDocument());
    EXPECT_FALSE(document->isDocumentEdited());

    context->insertNewObject(QStringLiteral("Person"))->setValueForKey(QStringLiteral("Carl"), QStringLiteral("firstName"));
    Testing::advance(0);
    // That the autosave reached the store is proved by the revert further down, which would
    // otherwise drop Carl along with Dora.
    document->autosaveDocument();
    EXPECT_FALSE(context->hasChanges());

    context->insertNewObject(QStringLiteral("Person"))->setValueForKey(QStringLiteral("Dora"), QStringLiteral("firstName"));
    Testing::advance(0);
    document->revertDocumentToSaved();
    EXPECT_FALSE(document->isDocumentEdited());
    EXPECT_FALSE(context->hasChanges());
    // An undo step left over from before the revert could act on Dora, who no longer exists.
    EXPECT_FALSE(document->undoManager()->canUndo());
    EXPECT_EQ(MDT::firstNames(context), (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Carl")}));

    document->close();
    Testing::advance(0);
    MyDocument* reopened = open(file);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(MDT::firstNames(reopened->managedObjectContext()),
              (QStringList{QStringLiteral("Anna"), QStringLiteral("Bert"), QStringLiteral("Carl")}));
}

// Runs the close question once for each button and compares the answer given to the caller with
// what the package then holds.
TEST_F(MyDocumentTest, ClosingWithUnsavedChangesAsksFirst)
{
    const struct {
        int response;
        bool closes;
        QStringList onDisk;
    } cases[] = {
        {Platform::AlertFirstButtonReturn, true, {QStringLiteral("Anna"), QStringLiteral("Bert")}},  // Save
        {Platform::AlertSecondButtonReturn, true, {QStringLiteral("Anna")}},                         // Don't Save
        {Platform::AlertThirdButtonReturn, false, {QStringLiteral("Anna")}},                         // Cancel
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.response);
        // The index gives each round a package of its own ("Asked 0", "Asked 1", "Asked 2"), so
        // the Bert saved in the first round cannot appear in the next.
        const QString file = MDT::makePackage(path(QStringLiteral("Asked %1").arg(index++)), {QStringLiteral("Anna")});
        MyDocument* document = open(file);
        ASSERT_NE(document, nullptr);
        document->managedObjectContext()->insertNewObject(QStringLiteral("Person"))->setValueForKey(QStringLiteral("Bert"), QStringLiteral("firstName"));
        Testing::advance(0);
        ASSERT_TRUE(document->isDocumentEdited());

        // Forgets the alerts of the previous round; without this the count of one below would hold
        // only the first time.
        MDT::answerer().reset();
        MDT::answerer().expectAlert(c.response, QStringLiteral("Asked"));
        // Starts without a value, so a callback that never came can be told from one that said
        // false.
        std::optional<bool> answer;
        document->canCloseDocumentWithDelegate([&](bool shouldClose) { answer = shouldClose; });
        Testing::advance(0);
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.closes);
        ASSERT_EQ(MDT::answerer().shownAlerts().size(), 1);
        EXPECT_EQ(MDT::answerer().shownAlerts().first().buttons,
                  (QStringList{QStringLiteral("Save"), QStringLiteral("Don’t Save"), QStringLiteral("Cancel")}));
        // After Cancel the document is still open, and this closes it without asking, which drops
        // Bert. In each case the package has to be free before it is opened for the check.
        document->close();
        Testing::advance(0);

        // Reads the package with a controller of its own, so no state of the document can hide
        // what is on disk.
        CoreDataPackageController check(file);
        ASSERT_TRUE(check.open().isNull());
        EXPECT_EQ(MDT::firstNames(check.managedObjectContext()), c.onDisk);
        check.close();
    }
}

// Typing should mark the document as changed at the first character, but not in a search field and
// not in a window that has nothing to do with the document. The two cases without effect come
// first, while the document is still unedited.
TEST_F(MyDocumentTest, BeginningToTypeMarksTheDocumentChangedOnlyInItsOwnUndoAllowingFields)
{
    MyDocument* document = open(MDT::makePackage(path(QStringLiteral("Typing")), {}));
    ASSERT_NE(document, nullptr);
    Platform::Window* window = document->windowForSheet();
    ASSERT_NE(window, nullptr);

    // Sits in the document's own window, so it is the kind of field, not the place, that keeps the
    // document unchanged.
    auto* searchField = new BaseFunctionPaneSearchField(window->contentView());
    Testing::typeText(searchField, QStringLiteral("x"));
    EXPECT_FALSE(document->isDocumentEdited());

    // A window of no document of ours.
    Platform::Window foreign;
    foreign.show();
    auto* foreignField = new Platform::TextField(&foreign);
    Testing::typeText(foreignField, QStringLiteral("x"));
    EXPECT_FALSE(document->isDocumentEdited());

    auto* field = new Platform::TextField(window->contentView());
    Testing::typeText(field, QStringLiteral("J"));
    EXPECT_TRUE(document->isDocumentEdited()); // before the edit ends
    EXPECT_TRUE(field->isEditing());

    // A sheet without a controller of its own counts through its parent window.
    document->updateChangeCount(Platform::DocumentChangeType::ChangeCleared);
    Platform::Window sheet;
    window->addChildWindow(&sheet);
    sheet.show();
    auto* sheetField = new Platform::TextField(&sheet);
    Testing::typeText(sheetField, QStringLiteral("y"));
    EXPECT_TRUE(document->isDocumentEdited());
    // The sheet lives on the stack and is detached before it is destroyed at the end of the test.
    window->removeChildWindow(&sheet);
}

// Covers the three sources of the opening position: nothing stored, a valid stored frame and a
// stored string that cannot be read.
TEST_F(MyDocumentTest, TheWindowOpensCentredThenAtItsStoredFrame)
{
    const QString file = MDT::makePackage(path(QStringLiteral("Framed")), {});
    MyDocument* document = open(file);
    ASSERT_NE(document, nullptr);
    Platform::Window* window = document->windowForSheet();
    const QRect available = window->screen()->availableGeometry();
    const int centredX = available.x() + (available.width() - window->width()) / 2;
    EXPECT_EQ(window->geometry().x(), centredX);
    // A third of the free height goes above the window: with 1000 available and a window of 700 it
    // starts 100 below the top and leaves 200 beneath. A window taller than the screen gets 0, so
    // its top stays visible.
    EXPECT_EQ(window->geometry().y(), available.y() + std::max(0, (available.height() - window->height()) / 3));
    // Taken before the close, because the window is gone when the stored value is compared.
    const QRectF openedAt = MyDocument::windowFrame(window);
    document->close();
    Testing::advance(0);

    const QString key = MyDocument::windowPositionKeyForPath(file);
    EXPECT_EQ(key, QStringLiteral("WindowPositionOfFile_") + file);
    // Closing the window stored the frame it had.
    EXPECT_EQ(MyDocument::rectFromString(Platform::UserDefaults::standardUserDefaults()->stringForKey(key)), openedAt);
    const QRectF stored(40, 60, 900, 500);
    // Written after the close, since closing stores a frame under the same key and would overwrite
    // this one.
    Platform::UserDefaults::standardUserDefaults()->setObject(MyDocument::stringFromRect(stored), key);
    EXPECT_EQ(MyDocument::stringFromRect(stored), QStringLiteral("{{40, 60}, {900, 500}}"));
    document = open(file);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(MyDocument::windowFrame(document->windowForSheet()), stored);
    document->close();
    Testing::advance(0);

    // A value that is no rectangle is ignored.
    Platform::UserDefaults::standardUserDefaults()->setObject(QStringLiteral("{{40, sixty}, {900, 500}}"), key);
    document = open(file);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->windowForSheet()->geometry().x(), centredX);

    // Signs, fractions and exponents are read, so 3e2 gives a width of 300. A string without a
    // rectangle gives no value instead of an empty rectangle, and the two stay distinguishable.
    EXPECT_EQ(MyDocument::rectFromString(QStringLiteral("{{-10.5, 2}, {3e2, 4}}")), QRectF(-10.5, 2, 300, 4));
    EXPECT_FALSE(MyDocument::rectFromString(QString()).has_value());
}

// The document enables its print commands by what the key window offers, which need not be its own
// window. The test changes the key window's answers step by step and asks again.
TEST_F(MyDocumentTest, PrintCommandsFollowTheKeyWindowAndBackupNeedsAFile)
{
    MyDocument* document = open(MDT::makePackage(path(QStringLiteral("Printing")), {}));
    ASSERT_NE(document, nullptr);
    Platform::MenuItem print(QStringLiteral("Print…"), QStringLiteral("printDocument:"));
    Platform::MenuItem pageSetup(QStringLiteral("Page Setup…"), QStringLiteral("runPageLayout:"));
    Platform::MenuItem backup(QStringLiteral("Back Up"), QStringLiteral("createBackup:"));
    Platform::MenuItem kekule(QStringLiteral("Kekule"), QStringLiteral("setKekuleNumber:"));

    document->windowForSheet()->makeKeyAndOrderFront();
    // The main window's empty pane area offers nothing to print.
    EXPECT_FALSE(document->validateMenuItem(&print));
    EXPECT_FALSE(document->validateMenuItem(&pageSetup));
    EXPECT_FALSE(document->validateMenuItem(&kekule));
    EXPECT_TRUE(document->validateMenuItem(&backup));

    // Becomes key with nothing to print, so Print stays disabled until a printable object is set.
    MDT::PrintingWindow key;
    key.show();
    key.makeKeyAndOrderFront();
    ASSERT_TRUE(key.isKeyWindow());
    EXPECT_FALSE(document->validateMenuItem(&print));

    Platform::View printable(QRectF(0, 0, 200, 100));
    key.printable = &printable;
    EXPECT_TRUE(document->validateMenuItem(&print));
    EXPECT_TRUE(document->validateMenuItem(&pageSetup));
    EXPECT_EQ(document->findObjectForPrinting(), &printable);
    std::optional<Platform::PageOutput> operation = document->printOperationWithSettings();
    ASSERT_TRUE(operation.has_value());
    // The page takes its size from the view, 200 by 100, not from a paper format.
    EXPECT_EQ(operation->pageSize(), QSizeF(200, 100));

    // With no printable object left, only the window's claim to print by itself can keep Print
    // enabled.
    key.printable = nullptr;
    key.printsItself = true;
    EXPECT_TRUE(document->checkIfCurrentViewHandlesPrintingWithoutDocument());
    EXPECT_TRUE(document->validateMenuItem(&print));
    EXPECT_TRUE(document->printDocument());
    // Exactly one, so asking and validating the menu before did not set off a print.
    EXPECT_EQ(key.printedWithoutDocument, 1);

    MyDocument* untitled = openUntitled();
    ASSERT_NE(untitled, nullptr);
    // The new tree has a temporary package but no file of its own yet, and that is not enough for
    // a backup.
    EXPECT_FALSE(untitled->validateMenuItem(&backup));
}

// Posts the notifications the document listens to, or triggers them through its parts, and checks
// its reaction right after each one.
TEST_F(MyDocumentTest, TheDocumentReactsToItsNotifications)
{
    const QString file = MDT::makePackage(path(QStringLiteral("Noticed")), {});
    MyDocument* document = open(file);
    ASSERT_NE(document, nullptr);
    Platform::NotificationCenter& center = Platform::NotificationCenter::defaultCenter();

    // The package moves: the file URL follows.
    const QString moved = path(QStringLiteral("Moved"));
    // The call returns an error object; a null one means the move succeeded.
    ASSERT_TRUE(document->coreDataPackageController()->changeURLTo(moved).isNull());
    EXPECT_EQ(document->fileURL(), QUrl::fromLocalFile(moved));
    EXPECT_EQ(document->displayName(), QStringLiteral("Moved"));

    // FamilySearch switched off in the preferences logs the tree out.
    document->familySearchCoordinator()->simulateLoginForTesting();
    center.postNotificationName(QStringLiteral("PreferencePaneFamilySearchDidDisableFamilySearch"));
    EXPECT_FALSE(document->familySearchCoordinator()->isLoggedIn());

    // Video conversion of this tree's context: a progress sheet while it runs.
    const QVariant otherContext = QVariant::fromValue<QObject*>(controller.get());
    const QVariant context = QVariant::fromValue<QObject*>(document->managedObjectContext());
    center.postNotificationName(QStringLiteral("MediaVideoWillBeginConvertingVideo"), otherContext);
    EXPECT_EQ(document->currentMediaConversionProgressWindow(), nullptr);
    center.postNotificationName(QStringLiteral("MediaVideoWillBeginConvertingVideo"), context);
    ProgressWindow* progress = document->currentMediaConversionProgressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->windowForSheet(), document->windowForSheet());
    center.postNotificationName(QStringLiteral("MediaVideoWillBeginConvertingVideo"), context);
    EXPECT_EQ(document->currentMediaConversionProgressWindow(), progress); // one at a time
    // A single finish closes the progress window although two beginnings were posted, so
    // beginnings are not counted.
    center.postNotificationName(QStringLiteral("MediaVideoDidFinishConvertingVideo"), context);
    EXPECT_EQ(document->currentMediaConversionProgressWindow(), nullptr);

    // A new page setup is announced.
    int announced = 0;
    center.addObserver(controller.get(), QStringLiteral("PrintInfoChanged"), QVariant(),
                       [&](const Platform::Notification&) { ++announced; });
    // Still false after opening, so setting up the document does not pass for a page setup made by
    // the user.
    EXPECT_FALSE(document->printInfoHasBeenChangedManually());
    Platform::PrintInfo info;
    info.setOrientation(Platform::PaperOrientation::Landscape);
    document->setPrintInfo(info);
    EXPECT_EQ(announced, 1);
    EXPECT_TRUE(document->printInfoHasBeenChangedManually());
    EXPECT_EQ(document->printInfo().orientation(), Platform::PaperOrientation::Landscape);
}

// Builds the document by hand instead of using open(), because the sheet has to be attached after
// the read and before the window is shown.
TEST_F(MyDocumentTest, GedcomWarningsAreShownOnceWhenTheWindowIsUp)
{
    Error error;
    std::unique_ptr<Platform::Document> made =
        controller->makeDocumentWithContentsOfURL(QUrl::fromLocalFile(MDT::makePackage(path(QStringLiteral("Imported")), {})),
                                                  MyDocumentController::DatabaseDocumentType, &error);
    // This pointer stays valid after made.release(), which hands the document over to the
    // controller; TearDown then closes it with the others.
    auto* document = qobject_cast<MyDocument*>(made.get());
    ASSERT_NE(document, nullptr);
    auto sheet = std::make_shared<MDT::FakeWarningSheet>();
    document->setGedcomImporterWarningSheetToPresentAfterOpen(sheet);
    controller->addDocument(made.release());
    document->makeWindowControllers();
    document->showWindows();
    // The second call must find no sheet any more, so the count stays at one.
    document->showWindows();
    EXPECT_EQ(sheet->opened, 1);
    EXPECT_EQ(sheet->context, document->managedObjectContext());
    EXPECT_EQ(sheet->window, document->windowForSheet());
    EXPECT_EQ(document->gedcomImporterWarningSheetToPresentAfterOpen(), nullptr);
    // Only the test's own reference is left; the document keeps the dialog no longer than it needs
    // it.
    EXPECT_EQ(sheet.use_count(), 1); // released right after the call
}

TEST_F(MyDocumentTest, TheMainWindowRenders)
{
    MyDocument* document = open(MDT::makePackage(path(QStringLiteral("Rendered")), {QStringLiteral("Anna")}));
    ASSERT_NE(document, nullptr);
    Platform::Window* window = document->windowForSheet();
    window->resize(900, 560);
    // Leaves time for the layout and delayed work after the resize, so the picture shows the
    // finished window.
    Testing::advance(1);
    const QImage image = window->grab().toImage();
    ASSERT_FALSE(image.isNull());
    image.save(QDir(Testing::testRoot()).filePath(QStringLiteral("MyDocumentWindow.png")));
    // Setting this variable to a file path writes a second copy there, for looking at the picture
    // outside the test root.
    if (qEnvironmentVariableIsSet("MYDOCUMENT_TEST_PNG")) image.save(qEnvironmentVariable("MYDOCUMENT_TEST_PNG"));
    // Not blank: the bars and the pane area differ.
    QSet<QRgb> colours;
    // Samples the middle column at every seventh row, which is 80 pixels for an image 560 high.
    // The set keeps distinct colours, and at least three are needed to pass.
    for (int y = 0; y < image.height(); y += 7) colours.insert(image.pixel(image.width() / 2, y));
    EXPECT_GT(colours.size(), 2);
}

#include "MyDocumentTest.moc"

// The document's window hangs its sheets 33 points below the top of its
// content, where a plain window hangs them at the top.
TEST_F(MyDocumentTest, SheetsOnTheDocumentWindowHangThirtyThreePointsLower)
{
    const QString file = MDT::makePackage(path(QStringLiteral("Sheets")), {});
    MyDocument* document = open(file);
    ASSERT_NE(document, nullptr);
    Platform::Window* window = document->windowForSheet();
    Platform::Window plain(QSizeF(600, 400));
    plain.orderFront();
    // Measured against a plain window: the platform may add a frame margin.
    QList<int> offsets;
    // The document window goes first, so offsets holds its value at 0 and the plain window's at 1.
    for (Platform::Window* host : {window, static_cast<Platform::Window*>(&plain)}) {
        auto* sheet = new Platform::Window(QSizeF(200, 100));
        host->beginSheet(sheet);
        // From the top of the content, below a menu bar.
        offsets << sheet->geometry().y() - host->geometry().y() - host->menuBarHeight();
        // The sheet is ended while it still exists and deleted afterwards, so the host does not
        // keep a dead sheet.
        host->endSheet(sheet, 0);
        delete sheet;
    }
    // Subtracting removes whatever margin both windows share: with a margin of 5 the offsets would
    // be 38 and 5, and the difference is still 33.
    EXPECT_EQ(offsets.value(0) - offsets.value(1), 33);
    document->close();
    Testing::advance(0);
}
