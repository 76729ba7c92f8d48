#include "Platform/Base/Error.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/Window.h"
#include "Platform/UI/WindowController.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QUrl>

#include <memory>

using namespace Platform;

namespace DocumentTestFile {

const QString TreeType = QStringLiteral("com.example.tree");
const QString NibName = QStringLiteral("DocumentTestWindow");

// Reads "ok" files; a file holding "bad" fails with an error of its own, a
// file holding "silent" fails without one.
class TreeDocument : public Document {
    Q_OBJECT
public:
    int initCalls = 0;
    bool saveSucceeds = true;
    int saveCalls = 0;
    bool closesWithWindow = true;
    QStringList events;

    void init() override
    {
        Document::init();
        ++initCalls;
    }
    bool readFromURL(const QUrl& url, const QString& type, Error* error) override
    {
        events << QStringLiteral("read ") + type;
        QFile file(url.toLocalFile());
        if (!file.open(QIODevice::ReadOnly)) {
            if (error) *error = Error(CocoaErrorDomain, FileReadNoSuchFileError, QStringLiteral("No such file"));
            return false;
        }
        const QByteArray contents = file.readAll().trimmed();
        if (contents == "bad") {
            if (error) *error = Error(QStringLiteral("Tree"), 7, QStringLiteral("The tree is damaged."));
            return false;
        }
        return contents != "silent";
    }
    QString windowNibName() const override { return NibName; }
    void windowControllerWillLoadNib(WindowController* controller) override
    {
        events << QStringLiteral("willLoad");
        Document::windowControllerWillLoadNib(controller);
    }
    void windowControllerDidLoadNib(WindowController* controller) override
    {
        events << QStringLiteral("didLoad");
        Document::windowControllerDidLoadNib(controller);
        controller->setShouldCloseDocument(closesWithWindow);
    }
    bool saveDocument() override
    {
        ++saveCalls;
        if (saveSucceeds) updateChangeCount(DocumentChangeType::ChangeCleared);
        return saveSucceeds;
    }
};

// Gives up on "cancel.tree" without an error, the way an application's
// controller does when the user declines a question.
class TreeDocumentController : public DocumentController {
    Q_OBJECT
public:
    QList<QPointer<Document>> removed;

    std::unique_ptr<Document> makeDocumentWithContentsOfURL(const QUrl& url, const QString& type, Error* error) override
    {
        if (url.fileName() == QLatin1String("cancel.tree")) return nullptr;
        return DocumentController::makeDocumentWithContentsOfURL(url, type, error);
    }
    void removeDocument(Document* document) override
    {
        removed << document;
        DocumentController::removeDocument(document);
    }
};

struct OpenResult {
    bool called = false;
    QPointer<Document> document;
    bool alreadyOpen = false;
    Error error;
};

class DocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = ScriptedAnswerer::current();
        ScriptedAnswerer::install(&answerer_);
        controller_ = std::make_unique<TreeDocumentController>();
        DocumentController::setSharedDocumentController(controller_.get());
        controller_->registerDocumentType(TreeType, {QStringLiteral("tree")});
        controller_->registerDocumentClass(TreeType, [] { return std::make_unique<TreeDocument>(); });
        // The nib connects its window to the owner's "window" outlet.
        Nib::registerNib(NibName, [](NibContext& nib) {
            auto* window = nib.make<Window>(QSizeF(300, 200));
            nib.addTopLevelObject(window);
            nib.connectOutlet(nib.owner(), QStringLiteral("window"), window);
        });
        answerer().setUnexpectedHandler([this](const QString& what) { unexpected_ << what; });
    }

    void TearDown() override
    {
        EXPECT_TRUE(unexpected_.isEmpty()) << unexpected_.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(answerer().pendingExpectations(), 0)
            << answerer().pendingExpectationDescriptions().join(QLatin1Char('\n')).toStdString();
        controller_.reset();
        flushDeletes();
        Nib::unregisterNib(NibName);
        ScriptedAnswerer::install(previous_);
    }

    ScriptedAnswerer& answerer() { return answerer_; }
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QUrl file(const QString& name, const QByteArray& contents = "ok")
    {
        const QString path = QDir(Testing::testRoot()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
        return QUrl::fromLocalFile(path);
    }

    OpenResult open(const QUrl& url, bool display = true)
    {
        OpenResult result;
        controller_->openDocumentWithContentsOfURL(url, display, [&](Document* document, bool alreadyOpen, const Error* error) {
            result.called = true;
            result.document = document;
            result.alreadyOpen = alreadyOpen;
            if (error) result.error = *error;
        });
        EXPECT_TRUE(result.called) << "the completion runs before the open returns";
        return result;
    }

    TreeDocument* openTree(const QString& name)
    {
        OpenResult result = open(file(name));
        return qobject_cast<TreeDocument*>(result.document.data());
    }

    // One undoable change whose undo registers its redo, as real changes do.
    static void markEdited(Document* document)
    {
        registerToggle(document->undoManager());
        RunLoop::main().flushEndOfPass();
    }
    static void registerToggle(UndoManager* undoManager)
    {
        undoManager->registerUndo(nullptr, [undoManager] { registerToggle(undoManager); });
    }

    ScriptedAnswerer answerer_;
    ScriptedAnswerer* previous_ = nullptr;
    std::unique_ptr<TreeDocumentController> controller_;
    QStringList unexpected_;
};

// ---- opening

TEST_F(DocumentTest, OpeningMakesReadsAddsShowsAndNotesTheDocument)
{
    const QUrl url = file("Family.tree");
    OpenResult first = open(url);
    ASSERT_TRUE(first.document);
    EXPECT_FALSE(first.alreadyOpen);
    EXPECT_TRUE(first.error.isNull());

    auto* document = qobject_cast<TreeDocument*>(first.document.data());
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->fileURL(), url);
    EXPECT_EQ(document->fileType(), TreeType);
    EXPECT_EQ(document->initCalls, 1);
    EXPECT_EQ(document->events, QStringList({"read " + TreeType, "willLoad", "didLoad"}));
    // The nib's window outlet reached the document without complaint.
    EXPECT_TRUE(Testing::capturedLog().isEmpty()) << Testing::capturedLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(document->parent(), controller_.get());
    EXPECT_EQ(controller_->documents(), QList<Document*>{document});

    // One window controller whose window came through the owner's outlet.
    ASSERT_EQ(document->windowControllers().size(), 1);
    WindowController* windowController = document->windowControllers().first();
    Window* window = windowController->window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(windowController->document(), document);
    EXPECT_EQ(window->windowController(), windowController);
    EXPECT_EQ(window->document(), document);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->title(), QStringLiteral("Family.tree"));
    EXPECT_EQ(document->windowForSheet(), window);
    EXPECT_EQ(controller_->currentDocument(), document);
    EXPECT_EQ(controller_->documentForURL(url), document);
    EXPECT_EQ(controller_->recentDocumentURLs(), QList<QUrl>{url});

    // A second open of the same file answers the open document.
    window->orderOut();
    OpenResult again = open(url);
    EXPECT_EQ(again.document, document);
    EXPECT_TRUE(again.alreadyOpen);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller_->documents().size(), 1);

    // Documents keep the order of opening; the current one follows the main window.
    TreeDocument* second = openTree("Other.tree");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(controller_->documents(), QList<Document*>({document, second}));
    EXPECT_EQ(controller_->currentDocument(), second);
    window->makeKeyAndOrderFront();
    EXPECT_EQ(controller_->currentDocument(), document);
}

TEST_F(DocumentTest, OpeningWithoutDisplayMakesButDoesNotShowTheWindow)
{
    OpenResult result = open(file("Hidden.tree"), false);
    ASSERT_TRUE(result.document);
    ASSERT_EQ(result.document->windowControllers().size(), 1);
    EXPECT_FALSE(result.document->windowControllers().first()->isWindowLoaded());
}

TEST_F(DocumentTest, FailedOpensReachTheCompletionAndLeaveNothingBehind)
{
    struct Case {
        const char* name;
        QByteArray contents;
        QString domain; // empty: cancelled, no error
        qint64 code;
    } cases[] = {
        {"Damaged.tree", "bad", "Tree", 7},
        {"Silent.tree", "silent", CocoaErrorDomain, FileReadUnknownError},
        {"Family.TREE", "ok", CocoaErrorDomain, FileReadUnknownError}, // extensions are case-sensitive
        {"notes.txt", "ok", CocoaErrorDomain, FileReadUnknownError},
        {"cancel.tree", "ok", QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenResult result = open(file(c.name, c.contents));
        EXPECT_FALSE(result.document);
        EXPECT_FALSE(result.alreadyOpen);
        EXPECT_EQ(result.error.domain(), c.domain);
        EXPECT_EQ(result.error.code(), c.code);
        if (!c.domain.isEmpty()) {
            EXPECT_FALSE(result.error.localizedDescription().isEmpty());
        }
        EXPECT_TRUE(controller_->documents().isEmpty());
        EXPECT_TRUE(controller_->recentDocumentURLs().isEmpty());
    }
    EXPECT_TRUE(Window::orderedWindows().isEmpty());
    EXPECT_TRUE(answerer().shownAlerts().isEmpty()) << "the caller decides what to present";
}

TEST_F(DocumentTest, TypesComeFromRegisteredExtensions)
{
    controller_->registerDocumentType(QStringLiteral("com.example.old"), {QStringLiteral("otr"), QStringLiteral("otr2")});
    EXPECT_EQ(controller_->defaultType(), TreeType);
    EXPECT_EQ(controller_->typeForContentsOfURL(QUrl::fromLocalFile("/a/b.tree"), nullptr), TreeType);
    EXPECT_EQ(controller_->typeForContentsOfURL(QUrl::fromLocalFile("/a/b.otr2"), nullptr), QStringLiteral("com.example.old"));
    EXPECT_EQ(controller_->typeForContentsOfURL(QUrl::fromLocalFile("/a/b.Tree"), nullptr), QString());
    EXPECT_EQ(controller_->typeForContentsOfURL(QUrl::fromLocalFile("/a/tree"), nullptr), QString());

    // A type without a class cannot make documents.
    Error error;
    EXPECT_EQ(controller_->makeDocumentWithContentsOfURL(file("x.otr"), QStringLiteral("com.example.old"), &error), nullptr);
    EXPECT_FALSE(error.isNull());
}

TEST_F(DocumentTest, UntitledDocumentsAreInitialisedAndNamedUntitled)
{
    Error error;
    Document* document = controller_->openUntitledDocumentAndDisplay(true, &error);
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(static_cast<TreeDocument*>(document)->initCalls, 1);
    EXPECT_TRUE(document->fileURL().isEmpty());
    EXPECT_EQ(document->displayName(), QStringLiteral("Untitled"));
    EXPECT_EQ(controller_->documents(), QList<Document*>{document});
    ASSERT_NE(document->windowForSheet(), nullptr);
    EXPECT_EQ(document->windowForSheet()->title(), QStringLiteral("Untitled"));
    EXPECT_TRUE(controller_->recentDocumentURLs().isEmpty());
}

TEST_F(DocumentTest, DisplayNameIsTheFileNameWithItsExtension)
{
    const struct {
        QUrl url;
        QString expected;
    } cases[] = {
        {QUrl(), QStringLiteral("Untitled")},
        {QUrl::fromLocalFile("/trees/Family.qvzpkg"), QStringLiteral("Family.qvzpkg")},
        {QUrl::fromLocalFile("/trees/Family.qvzpkg/"), QStringLiteral("Family.qvzpkg")},
        {QUrl::fromLocalFile("/trees/no extension"), QStringLiteral("no extension")},
    };
    TreeDocument document;
    for (const auto& c : cases) {
        document.setFileURL(c.url);
        EXPECT_EQ(document.displayName(), c.expected) << c.url.toString().toStdString();
        EXPECT_EQ(document.valueForKey(QStringLiteral("displayName")).toString(), c.expected);
    }
}

TEST_F(DocumentTest, SettingTheFileURLRetitlesTheWindows)
{
    TreeDocument* document = openTree("Before.tree");
    ASSERT_NE(document, nullptr);
    document->setFileURL(QUrl::fromLocalFile("/trees/After.tree"));
    EXPECT_EQ(document->windowForSheet()->title(), QStringLiteral("After.tree"));
}

// ---- recent documents

TEST_F(DocumentTest, RecentDocumentsAreNewestFirstCappedAndSkipMissingFiles)
{
    QList<QUrl> urls;
    for (int i = 0; i < 12; ++i) urls << file(QStringLiteral("t%1.tree").arg(i));
    for (const QUrl& url : urls) controller_->noteNewRecentDocumentURL(url);

    QList<QUrl> expected;
    for (int i = 11; i >= 2; --i) expected << urls[i];
    EXPECT_EQ(controller_->maximumRecentDocumentCount(), 10);
    EXPECT_EQ(controller_->recentDocumentURLs(), expected);
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringArrayForKey(QStringLiteral("RecentDocumentURLs")).size(), 10);

    // Noting one again moves it to the front without a duplicate.
    controller_->noteNewRecentDocumentURL(urls[5]);
    QList<QUrl> recent = controller_->recentDocumentURLs();
    EXPECT_EQ(recent.size(), 10);
    EXPECT_EQ(recent.first(), urls[5]);
    EXPECT_EQ(recent.count(urls[5]), 1);

    // A file that went away is left out.
    ASSERT_TRUE(QFile::remove(urls[11].toLocalFile()));
    recent = controller_->recentDocumentURLs();
    EXPECT_FALSE(recent.contains(urls[11]));
    EXPECT_EQ(recent.size(), 9);

    controller_->clearRecentDocuments();
    EXPECT_TRUE(controller_->recentDocumentURLs().isEmpty());
}

// ---- changes

TEST_F(DocumentTest, UndoableChangesMarkTheDocumentEdited)
{
    TreeDocument document;
    QList<bool> signalled;
    QObject::connect(&document, &Document::documentEditedChanged, [&](bool edited) { signalled << edited; });
    QList<QVariant> observed;
    QObject owner;
    document.addObserver(&owner, QStringLiteral("documentEdited"), KeyValueObservingOptionNew,
                         [&](KeyValueCoding*, const QString&, const KeyValueChange& change) { observed << change.newValue; });

    EXPECT_FALSE(document.isDocumentEdited());
    markEdited(&document);
    EXPECT_TRUE(document.isDocumentEdited());
    EXPECT_EQ(document.valueForKey(QStringLiteral("documentEdited")), QVariant(true));

    document.undoManager()->undo();
    EXPECT_FALSE(document.isDocumentEdited()) << "undoing the only change leaves nothing unsaved";
    document.undoManager()->redo();
    EXPECT_TRUE(document.isDocumentEdited());

    // An empty group changes nothing.
    document.updateChangeCount(DocumentChangeType::ChangeCleared);
    document.undoManager()->beginUndoGrouping();
    document.undoManager()->endUndoGrouping();
    RunLoop::main().flushEndOfPass();
    EXPECT_FALSE(document.isDocumentEdited());

    // Undoing past a save leaves the document edited.
    markEdited(&document);
    document.updateChangeCount(DocumentChangeType::ChangeCleared);
    document.undoManager()->undo();
    EXPECT_TRUE(document.isDocumentEdited());

    EXPECT_EQ(signalled, QList<bool>({true, false, true, false, true, false, true}));
    EXPECT_EQ(observed.size(), signalled.size());
    EXPECT_EQ(observed.first(), QVariant(true));
}

// ---- closing

TEST_F(DocumentTest, CanCloseAsksAboutUnsavedChanges)
{
    const struct {
        const char* name;
        int response;
        bool saveSucceeds;
        bool expectedClose;
        int expectedSaves;
    } cases[] = {
        {"Save", AlertFirstButtonReturn, true, true, 1},
        {"Save fails", AlertFirstButtonReturn, false, false, 1},
        {"Don't Save", AlertSecondButtonReturn, true, true, 0},
        {"Cancel", AlertThirdButtonReturn, true, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerer().reset();
        TreeDocument document;
        document.setFileURL(QUrl::fromLocalFile("/trees/Family.tree"));
        document.saveSucceeds = c.saveSucceeds;
        markEdited(&document);

        answerer().expectAlert(c.response, QStringLiteral("Do you want to save"));
        int answers = 0;
        bool shouldClose = !c.expectedClose;
        document.canCloseDocumentWithDelegate([&](bool close) {
            ++answers;
            shouldClose = close;
        });
        EXPECT_EQ(answers, 1) << "without a window the question is application-modal";
        EXPECT_EQ(shouldClose, c.expectedClose);
        EXPECT_EQ(document.saveCalls, c.expectedSaves);

        ASSERT_EQ(answerer().shownAlerts().size(), 1);
        const ScriptedAnswerer::AlertRecord alert = answerer().shownAlerts().first();
        EXPECT_EQ(alert.messageText, QStringLiteral("Do you want to save the changes made to the document “Family.tree”?"));
        EXPECT_EQ(alert.buttons, QStringList({"Save", "Don’t Save", "Cancel"}));
        EXPECT_FALSE(alert.sheet);
    }

    // Nothing unsaved: yes at once, no question.
    answerer().reset();
    TreeDocument clean;
    bool answered = false;
    clean.canCloseDocumentWithDelegate([&](bool close) { answered = close; });
    EXPECT_TRUE(answered);
    EXPECT_TRUE(answerer().shownAlerts().isEmpty());
}

TEST_F(DocumentTest, ClosingTheWindowAsksAndThenClosesAndRemovesTheDocument)
{
    TreeDocument* document = openTree("Family.tree");
    ASSERT_NE(document, nullptr);
    QPointer<TreeDocument> guard(document);
    QPointer<Window> window = document->windowForSheet();
    ASSERT_TRUE(window);
    EXPECT_TRUE(document->windowControllers().first()->shouldCloseDocument());
    markEdited(document);

    // Cancel: the window stays, the document stays.
    answerer().expectAlert(AlertThirdButtonReturn, QStringLiteral("Family.tree"));
    EXPECT_FALSE(window->close());
    Testing::advance(0);
    ASSERT_EQ(answerer().shownAlerts().size(), 1);
    EXPECT_TRUE(answerer().shownAlerts().first().sheet) << "the question is a sheet on the document's window";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(controller_->documents().size(), 1);
    EXPECT_TRUE(controller_->removed.isEmpty());

    // Don't Save: the window closes and takes the document with it.
    answerer().expectAlert(AlertSecondButtonReturn, QStringLiteral("Family.tree"));
    window->close();
    Testing::advance(0);
    ASSERT_TRUE(guard);
    EXPECT_TRUE(document->isClosing());
    EXPECT_FALSE(window && window->isVisible());
    EXPECT_TRUE(controller_->documents().isEmpty());
    EXPECT_EQ(controller_->removed.size(), 1);
    EXPECT_TRUE(document->windowControllers().isEmpty());
    flushDeletes();
    EXPECT_FALSE(guard) << "the controller deletes a removed document";
    EXPECT_FALSE(window) << "the window goes with its controller";
}

TEST_F(DocumentTest, ClosingOneOfSeveralWindowsKeepsTheDocument)
{
    TreeDocument* document = openTree("Family.tree");
    ASSERT_NE(document, nullptr);
    auto* extra = new WindowController(new Window(QSizeF(200, 100)));
    document->addWindowController(extra);
    EXPECT_EQ(extra->window()->document(), document);
    EXPECT_EQ(extra->window()->title(), QStringLiteral("Family.tree"));
    extra->showWindow();
    QPointer<Window> extraWindow = extra->window();
    QPointer<WindowController> extraGuard(extra);

    // Not the last window and not closing the document: no question.
    markEdited(document);
    extraWindow->close();
    EXPECT_TRUE(answerer().shownAlerts().isEmpty());
    EXPECT_EQ(document->windowControllers().size(), 1);
    EXPECT_EQ(controller_->documents().size(), 1);
    flushDeletes();
    EXPECT_FALSE(extraGuard);
    EXPECT_FALSE(extraWindow);

    // close() closes without asking, and only once.
    document->close();
    document->close();
    EXPECT_EQ(controller_->removed.size(), 1);
    EXPECT_TRUE(answerer().shownAlerts().isEmpty());
}

TEST_F(DocumentTest, ClosingAllDocumentsAsksEachEditedOneAndStopsAtCancel)
{
    TreeDocument* first = openTree("First.tree");
    TreeDocument* clean = openTree("Clean.tree");
    TreeDocument* third = openTree("Third.tree");
    ASSERT_TRUE(first && clean && third);
    EXPECT_FALSE(controller_->hasEditedDocuments());
    markEdited(first);
    markEdited(third);
    EXPECT_TRUE(controller_->hasEditedDocuments());

    answerer().expectAlert(AlertSecondButtonReturn, QStringLiteral("First.tree"));
    answerer().expectAlert(AlertThirdButtonReturn, QStringLiteral("Third.tree"));
    int answers = 0;
    bool closedAll = true;
    controller_->closeAllDocumentsWithDelegate([&](bool all) {
        ++answers;
        closedAll = all;
    });
    Testing::advance(0);
    Testing::advance(0);
    EXPECT_EQ(answers, 1);
    EXPECT_FALSE(closedAll);
    EXPECT_EQ(controller_->documents(), QList<Document*>{third});

    // Saving it next time lets everything close.
    answerer().expectAlert(AlertFirstButtonReturn, QStringLiteral("Third.tree"));
    controller_->closeAllDocumentsWithDelegate([&](bool all) {
        ++answers;
        closedAll = all;
    });
    Testing::advance(0);
    EXPECT_EQ(answers, 2);
    EXPECT_TRUE(closedAll);
    EXPECT_TRUE(controller_->documents().isEmpty());
}

// ---- errors

TEST_F(DocumentTest, ErrorsArePresentedOnTheDocumentWindowOrApplicationModally)
{
    const Error error(QStringLiteral("Tree"), 3, QStringLiteral("The tree is locked."), QStringLiteral("Close it elsewhere."));
    TreeDocument* document = openTree("Family.tree");
    ASSERT_NE(document, nullptr);

    answerer().expectAlert(AlertFirstButtonReturn, QStringLiteral("locked"));
    EXPECT_TRUE(document->presentError(error));
    Testing::advance(0);
    answerer().expectAlert(AlertFirstButtonReturn, QStringLiteral("locked"));
    EXPECT_TRUE(controller_->presentError(error));
    EXPECT_FALSE(controller_->presentError(userCancelledError()));
    EXPECT_FALSE(document->presentError(userCancelledError()));

    const QList<ScriptedAnswerer::AlertRecord> alerts = answerer().shownAlerts();
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_TRUE(alerts[0].sheet);
    EXPECT_FALSE(alerts[1].sheet);
    for (const auto& alert : alerts) {
        EXPECT_EQ(alert.messageText, QStringLiteral("The tree is locked."));
        EXPECT_EQ(alert.informativeText, QStringLiteral("Close it elsewhere."));
    }
}

// ---- window controllers on their own

TEST_F(DocumentTest, WindowControllersOwnTheirWindow)
{
    auto* window = new Window(QSizeF(200, 100));
    QPointer<Window> windowGuard(window);
    {
        WindowController controller(window);
        EXPECT_TRUE(controller.isWindowLoaded());
        EXPECT_EQ(controller.window(), window);
        EXPECT_EQ(controller.owner(), &controller);
        controller.showWindow();
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowController(), &controller);
    }
    EXPECT_FALSE(windowGuard);

    // A nib owned by the controller itself connects its window outlet.
    WindowController fromNib(NibName);
    ASSERT_NE(fromNib.window(), nullptr) << Testing::capturedLog().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(fromNib.window()->windowController(), &fromNib);

    // A missing nib gives no window, once logged.
    WindowController missing(QStringLiteral("NoSuchNib"));
    EXPECT_EQ(missing.window(), nullptr);
    EXPECT_EQ(missing.window(), nullptr);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("NoSuchNib")));
}

} // namespace DocumentTestFile

#include "DocumentTest.moc"
