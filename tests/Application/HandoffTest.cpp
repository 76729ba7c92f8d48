/*
 * Tests how the pane in front of the user is offered as an activity, sent over a local socket and
 * continued in another tree window. The HandoffTest cases drive the fixture's document controller
 * with small test panes whose class-level answers decide whether a tree's pane can be offered or
 * continued. A scripted answerer stands in front of the alerts, so a test states the alert it
 * expects before it continues an activity. Sending blocks while the channel is served by the event
 * loop, so the tests send from a second thread or write to a raw socket. Delays matter throughout:
 * a test has to let time pass with Testing::advance before it looks at the result.
 */
#include "Classes/Application/MyDocumentController.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Application/PathPaneDeferedWindowController.h"
#include "Classes/Application/StartupWindowController.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Services/Cloud/CloudFolder.h"
#include "Platform/Services/Handoff/ActivityChannel.h"
#include "Platform/Services/Handoff/UserActivity.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "Application/TreeDocumentFixture.h"

using Platform::ActivityChannel;
using Platform::UserActivity;
using Platform::UserActivityMessage;

namespace HandoffTestFile {

// The controller must publish exactly this type and accept it back. An activity of another type
// makes it return false without showing an alert.
const QString kType = QStringLiteral("com.velmora.orvanta7.openPaneInTree");

// What the person pane offers as its own keys; set by the tests.
QVariantMap& personPaneInfo()
{
    // One map serves all HOPersonPane objects and outlives a single test, so registerPanes()
    // empties it. Otherwise the keys one test sets would turn up in the next test's activity.
    static QVariantMap info;
    return info;
}

// A person list that takes part: it offers "personID" and accepts an
// activity whose "personID" names an object of the tree.
class HOPersonPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // These answers are static and belong to the class, so they can be had without creating a
    // pane.
    static bool supportsHandoff() { return true; }
    // The activity carries this identifier, which differs on purpose from the registry name
    // "EditPersonSheetPane". A continuation that looked for the registry name would not find the
    // pane.
    static QString handoffFunctionPaneIdentifier() { return QStringLiteral("EditPersonPane"); }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject* document)
    {
        // The cast gives null for a null document or one of another class, and the check below
        // then refuses. The type of the ID is tested before toString(), because a QVariant holding
        // 1 would otherwise turn into the string "1" and be looked up.
        auto* tree = qobject_cast<MyDocument*>(document);
        const QVariant id = userInfo.value(QStringLiteral("personID"));
        return tree && tree->managedObjectContext() && id.typeId() == QMetaType::QString
            && tree->managedObjectContext()->objectForID(id.toString());
    }
    QString nibName() const override { return QStringLiteral("HOPane"); }
    QVariantMap handoffUserInformation() const override { return personPaneInfo(); }
    void updateWithHandoffUserInformation(const QVariantMap& userInfo) override
    {
        // Keeps the map exactly as it was handed over, so a test can compare it whole and notice
        // entries that should have been dropped.
        received = userInfo;
        ++updates;
    }
    QVariantMap received;
    int updates = 0;
};

// The gallery: takes part without keys and always accepts.
class HOGalleryPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static bool supportsHandoff() { return true; }
    static QString handoffFunctionPaneIdentifier() { return QStringLiteral("MediaGalleryPane"); }
    // Accepting whatever comes means that a refused gallery activity in these tests has its cause
    // in the tree lookup or the type, not in the pane.
    static bool canUpdateWithHandoffUserInformation(const QVariantMap&, QObject*) { return true; }
    QString nibName() const override { return QStringLiteral("HOPane"); }
};

// A pane that does not take part.
class HOPlainPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // Only the nib is overridden, so the base class's answers about handoff apply. Selecting this
    // pane therefore ends the current activity.
    QString nibName() const override { return QStringLiteral("HOPane"); }
};

// Call this only while a ScriptedAnswerer is current, since the pointer is dereferenced directly.
Platform::ScriptedAnswerer& answerer()
{
    return *Platform::ScriptedAnswerer::current();
}

// Runs the blocking send on a thread while this thread serves the channel.
ActivityChannel::SendResult sendWhileServing(const QString& path, const QByteArray& message, QString* error = nullptr)
{
    // The launch policy has to be async. A deferred task would never report ready to wait_for(),
    // and the loop below would not end. Path and message are copied into the thread; the error
    // pointer stays usable because result.get() waits for the thread before this function returns.
    auto result = std::async(std::launch::async, [path, message, error] {
        return ActivityChannel::sendMessage(path, message, error, 3000);
    });
    // The sender waits for an answer that this thread's event loop has to produce, so sending and
    // serving on one thread would block. The loop alternates a 1 ms look at the result with up to
    // 5 ms of events.
    while (result.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // One more pass handles events still waiting after the answer, before a test looks at its
    // counters. It does not run a continuation the controller has put off; that takes
    // Testing::advance(0).
    QCoreApplication::processEvents();
    return result.get();
}

// lstat() describes the entry itself and does not follow a link. The mask drops the file type
// bits, so a socket with mode 0140600 gives 0600. A missing entry gives -1, which no real mode can
// equal.
int modeOf(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
}

// A delegate that brings the activity up to date when asked.
class HOActivityDelegate : public QObject {
    Q_OBJECT
public:
    // The class has no base but QObject, so the method must be reachable by name through the
    // meta-object. Q_INVOKABLE provides that; without it the name could not be found at run time.
    Q_INVOKABLE void userActivityWillSave(Platform::UserActivity* activity)
    {
        ++saves;
        // Adds to the activity while its message is being made, so the entry must show up in the
        // very message that caused the call.
        activity->addUserInfoEntries({{QStringLiteral("saved"), QStringLiteral("yes")}});
    }
    int saves = 0;
};

} // namespace HandoffTestFile

namespace HT = HandoffTestFile;

// Adds the test panes and short helpers to TreeDocumentFixture, which supplies the controller, the
// tree paths and the opening of documents.
class HandoffTest : public TreeDocumentFixture {
protected:
    void registerPanes(Platform::ClassRegistry& registry) override
    {
        // Three names meet for one pane: the function "EditPersonSheet" in the window's list, the
        // class "EditPersonSheetPane" registered here, and the identifier "EditPersonPane" in the
        // activity. Continuing has to get from the last one back to the first.
        const QString base = QStringLiteral("BaseFunctionPaneController");
        registry.registerClass<BaseFunctionPaneControllerClassOf<HT::HOPersonPane>>(QStringLiteral("EditPersonSheetPane"), base);
        registry.registerClass<BaseFunctionPaneControllerClassOf<HT::HOGalleryPane>>(QStringLiteral("MediaGalleryPane"), base);
        registry.registerClass<BaseFunctionPaneControllerClassOf<HT::HOPlainPane>>(QStringLiteral("EditFamilySheetPane"), base);
        registerPlainPaneNib(QStringLiteral("HOPane"));
        HT::personPaneInfo().clear();
    }

    void SetUp() override
    {
        // The base SetUp has to come first, because awakeFromNib() is called on the controller it
        // prepares.
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
    }

    // Creates the package on disk without opening it and returns its path. The default of one
    // person gives personID() something to find.
    QString makeTree(const QString& name, const QStringList& persons = {QStringLiteral("Anna")})
    {
        return TreePackageFixtures::makePackage(treePath(name), persons);
    }

    MyDocument* openTree(const QString& path) { return open(path); }

    // Returns null when the category or the function is missing, so a caller that isn't sure of
    // the names has to check.
    static MainWindowFunctionsListItem* item(MyDocument* document, const char* category, const char* function)
    {
        MainWindowFunctionsListCategory* c = document->mainWindowFunctionsList()->categoryForIdentifier(QLatin1String(category));
        return c ? c->itemForFunctionIdentifier(QLatin1String(function)) : nullptr;
    }

    // The assertion leaves only this helper, not the test that called it. The test goes on with
    // the old selection, and the function name in the message tells which call went wrong.
    static void select(MyDocument* document, const char* category, const char* function)
    {
        MainWindowFunctionsListItem* chosen = item(document, category, function);
        ASSERT_TRUE(chosen) << function;
        document->mainWindowFunctionsList()->setSelectedItem(chosen, chosen->category());
    }

    // Returned as the base type; tests cast it to the pane they expect, and the cast gives null if
    // another pane is showing.
    static BaseFunctionPaneController* currentPane(MyDocument* document)
    {
        return document->pathPaneContainerController()->currentPaneController();
    }

    // Takes the first person of an unsorted fetch, so with several persons the tests must not
    // count on which one it is. A tree without persons gives an empty string.
    static QString personID(MyDocument* document)
    {
        const auto persons = document->managedObjectContext()->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
        return persons.isEmpty() ? QString() : persons.first()->objectIDString();
    }

    // The two fixed keys are inserted last and replace entries of the same name in "more". A test
    // that wants an odd value under one of them has to insert it afterwards, as the numeric
    // fileName case does.
    static QVariantMap info(const QString& identifier, const QString& fileName, const QVariantMap& more = {})
    {
        QVariantMap map = more;
        map.insert(QStringLiteral("functionPaneIdentifier"), identifier);
        map.insert(QStringLiteral("fileName"), fileName);
        return map;
    }

    // The activity lives on the stack and is gone when this returns, so what the pane shows later
    // must have been taken over during the call.
    bool continueActivity(const QVariantMap& userInfo, const QString& type = HT::kType)
    {
        UserActivity activity(type);
        activity.setUserInfo(userInfo);
        return controller->applicationContinueUserActivity(&activity);
    }
};

TEST_F(HandoffTest, TheActivityFollowsTheFrontmostPaneWindowAfterATenthOfASecondOfQuiet)
{
    MyDocument* miller = openTree(makeTree(QStringLiteral("Miller")));
    MyDocument* baker = openTree(makeTree(QStringLiteral("Baker")));
    ASSERT_TRUE(miller && baker);
    select(miller, "editCategory", "EditPersonSheet");
    select(baker, "editCategory", "MediaGallery");
    // Set before the waiting starts, since the pane is asked for this map when the activity is
    // made. The gallery in the other window does not read it.
    HT::personPaneInfo() = {{QStringLiteral("personID"), personID(miller)}};

    // A burst of triggers makes one update, a tenth of a second after the last.
    controller->stopHandoff();
    miller->mainWindow()->makeKeyAndOrderFront();
    // The triggers are 0.06 s apart, shorter than the wait of 0.1 s. If a new trigger did not
    // restart the wait, the one from ordering the window front would fire at 0.1 s and the check
    // at 0.12 s would fail. The last trigger comes at 0.24 s, so the update is due at 0.34 s and
    // the step below reaches 0.35 s.
    for (int i = 0; i < 4; ++i) {
        Testing::advance(0.06);
        controller->updateHandoffState();
        EXPECT_EQ(controller->currentHandoffActivity(), nullptr) << i;
    }
    Testing::advance(0.11);
    UserActivity* activity = controller->currentHandoffActivity();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->activityType(), HT::kType);
    EXPECT_EQ(UserActivity::currentActivity(), activity);
    EXPECT_EQ(activity->delegate(), controller.get());
    // An activity that needs saving asks its delegate when its message is made, so with the
    // controller as delegate it can be brought up to date at the moment of sending.
    EXPECT_TRUE(activity->needsSave());
    EXPECT_EQ(activity->userInfo(), info(QStringLiteral("EditPersonPane"), QStringLiteral("Miller.qvzpkg"),
                                         {{QStringLiteral("personID"), personID(miller)}}));

    // The other tree's window in front: its gallery sends only the two keys.
    baker->mainWindow()->makeKeyAndOrderFront();
    Testing::advance(0.11);
    ASSERT_TRUE(controller->currentHandoffActivity());
    // The whole map is compared, so a personID left over from the other window's pane would fail
    // here.
    EXPECT_EQ(controller->currentHandoffActivity()->userInfo(), info(QStringLiteral("MediaGalleryPane"), QStringLiteral("Baker.qvzpkg")));

    // A window without panes in front (the chooser, the preferences) keeps
    // the activity of the pane window behind it.
    Platform::Window other;
    other.makeKeyAndOrderFront();
    Testing::advance(0.11);
    ASSERT_TRUE(controller->currentHandoffActivity());
    EXPECT_EQ(controller->currentHandoffActivity()->userInfo().value(QStringLiteral("fileName")), QStringLiteral("Baker.qvzpkg"));

    // A pane key of the same name replaces the controller's.
    HT::personPaneInfo() = {{QStringLiteral("fileName"), QStringLiteral("Pane's own")}};
    miller->mainWindow()->makeKeyAndOrderFront();
    Testing::advance(0.11);
    ASSERT_TRUE(controller->currentHandoffActivity());
    // The pane's entries win over the controller's here, the opposite of the order in info().
    EXPECT_EQ(controller->currentHandoffActivity()->userInfo().value(QStringLiteral("fileName")), QStringLiteral("Pane's own"));

    // Stopping cancels a pending update and ends the activity.
    controller->updateHandoffState();
    controller->stopHandoff();
    EXPECT_EQ(controller->currentHandoffActivity(), nullptr);
    EXPECT_EQ(UserActivity::currentActivity(), nullptr);
    // Five times the wait has passed, so a pending update would have fired by now. Still having no
    // activity shows that it was cancelled and not merely late.
    Testing::advance(0.5);
    EXPECT_EQ(controller->currentHandoffActivity(), nullptr);
}

TEST_F(HandoffTest, NoActivityForAnUntitledTreeOrAPaneThatDoesNotTakePart)
{
    MyDocument* miller = openTree(makeTree(QStringLiteral("Miller")));
    ASSERT_TRUE(miller);
    select(miller, "editCategory", "EditPersonSheet");
    miller->mainWindow()->makeKeyAndOrderFront();
    Testing::advance(0.11);
    // There has to be an activity first, or its absence after the next selection would prove
    // nothing.
    ASSERT_TRUE(controller->currentHandoffActivity());

    // The family list does not take part: the previous activity ends, none replaces it.
    select(miller, "editCategory", "EditFamilySheet");
    Testing::advance(0.11);
    EXPECT_EQ(controller->currentHandoffActivity(), nullptr);
    EXPECT_EQ(UserActivity::currentActivity(), nullptr);

    Platform::Error error;
    auto* untitled = qobject_cast<MyDocument*>(controller->openUntitledDocumentAndDisplay(true, &error));
    ASSERT_TRUE(untitled);
    Testing::advance(0.5);
    select(untitled, "editCategory", "EditPersonSheet");
    untitled->mainWindow()->makeKeyAndOrderFront();
    Testing::advance(0.11);
    // The untitled tree shows a pane that does take part, so the missing activity comes from the
    // tree and not from the pane. The named window behind it shows the family list and can't
    // supply one either.
    EXPECT_EQ(controller->currentHandoffActivity(), nullptr);

    // Closing the untitled tree brings the named one's pane back.
    select(miller, "editCategory", "EditPersonSheet");
    // The other window is not ordered front again: closing has to lead the controller back to it
    // by itself. Its person list was selected beforehand so that it has something to offer.
    untitled->close();
    Testing::advance(0.11);
    ASSERT_TRUE(controller->currentHandoffActivity());
    EXPECT_EQ(controller->currentHandoffActivity()->userInfo().value(QStringLiteral("fileName")), QStringLiteral("Miller.qvzpkg"));
}

TEST_F(HandoffTest, ContinuingShowsTheFunctionAtItsRootAndHandsThePaneTheInformation)
{
    MyDocument* miller = openTree(makeTree(QStringLiteral("Miller"), {QStringLiteral("Anna"), QStringLiteral("Ben")}));
    ASSERT_TRUE(miller);
    // The person function has gone two panes deep; then the user went elsewhere.
    select(miller, "editCategory", "EditPersonSheet");
    miller->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
        FunctionPaneDescription::create(QStringLiteral("EditFamilySheetPane"), miller->managedObjectContext()));
    // This container belongs to the function's item. The same pointer is read again after
    // continuing, so the path must be changed in place and not swapped for a new container.
    FunctionPaneDescriptionsContainer* path = item(miller, "editCategory", "EditPersonSheet")->functionPaneDescriptionsContainer();
    ASSERT_EQ(path->functionPaneDescriptions().size(), 2);
    const qsizetype historyBefore = path->functionPaneDescriptionsHistory().size();
    // Moves away from the person function, so the continuation has to switch functions as well as
    // shorten the path.
    select(miller, "editCategory", "MediaGallery");

    const QVariantMap userInfo = info(QStringLiteral("EditPersonPane"), QStringLiteral("Miller.qvzpkg"),
                                      {{QStringLiteral("personID"), personID(miller)}});
    // The announcement is accepted for an arbitrary type. The type is checked only when the
    // activity itself arrives.
    EXPECT_TRUE(controller->applicationWillContinueUserActivityWithType(QStringLiteral("anything")));
    // Entries that are no strings never reach the pane.
    QVariantMap withOthers = userInfo;
    // A list and a number are added to the good entries. The pane must end up with userInfo as it
    // was before these two.
    withOthers.insert(QStringLiteral("familyID"), QVariantList{QStringLiteral("x")});
    withOthers.insert(QStringLiteral("type"), 3);
    ASSERT_TRUE(continueActivity(withOthers));

    // Still one document: the tree that is already open is used again and not opened a second
    // time.
    EXPECT_EQ(controller->documents().size(), 1);
    EXPECT_EQ(miller->mainWindowFunctionsList()->selectedItem(), item(miller, "editCategory", "EditPersonSheet"));
    // The path went from two panes to its root, and the history grew by exactly one entry for that
    // change.
    ASSERT_EQ(path->functionPaneDescriptions().size(), 1);
    EXPECT_EQ(path->functionPaneDescriptionsHistory().size(), historyBefore + 1);
    auto* pane = qobject_cast<HT::HOPersonPane*>(currentPane(miller));
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->received, userInfo);

    // A tree not open yet is opened; the selection it restores later does not undo the continuation.
    const QString closedPath = makeTree(QStringLiteral("Closed"), {QStringLiteral("Carl")});
    QString carl;
    {
        // The package is opened directly just to read a person's ID. It is closed again before the
        // controller opens the same tree.
        CoreDataPackageController package(closedPath);
        ASSERT_TRUE(package.open().isNull());
        carl = package.managedObjectContext()->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person"))).first()->objectIDString();
        package.close();
    }
    ASSERT_TRUE(continueActivity(info(QStringLiteral("EditPersonPane"), QStringLiteral("Closed.qvzpkg"), {{QStringLiteral("personID"), carl}})));
    auto* closed = qobject_cast<MyDocument*>(controller->documentForURL(QUrl::fromLocalFile(closedPath)));
    ASSERT_TRUE(closed);
    // Lets work that opening put off, such as restoring the saved selection, run before the
    // checks. Checking at once would miss a restore that overrides the continued function.
    Testing::advance(0.5);
    EXPECT_EQ(closed->mainWindowFunctionsList()->selectedItem(), item(closed, "editCategory", "EditPersonSheet"));
    auto* closedPane = qobject_cast<HT::HOPersonPane*>(currentPane(closed));
    ASSERT_TRUE(closedPane);
    EXPECT_EQ(closedPane->received.value(QStringLiteral("personID")), carl);
    EXPECT_TRUE(HT::answerer().shownAlerts().isEmpty());
}

TEST_F(HandoffTest, ATreeThatCannotBeFoundShowsTheDatabaseAlertAndOpensNothing)
{
    makeTree(QStringLiteral("Miller"));
    const QString local = DatabasesManager::sharedDatabasesManager()->localDatabasesURL();
    // Real trees outside the databases folder, and a link to one inside it.
    TreePackageFixtures::makePackage(QDir::cleanPath(local + QStringLiteral("/../Escaped.qvzpkg")), {QStringLiteral("X")});
    ASSERT_TRUE(QDir().mkpath(Testing::testRoot() + QStringLiteral("/elsewhere")));
    const QString outside = TreePackageFixtures::makePackage(Testing::testRoot() + QStringLiteral("/elsewhere/Linked.qvzpkg"), {QStringLiteral("Y")});
    // The linked package exists and is a proper tree, so the refusal has to come from where the
    // link leads and not from a missing file. The same goes for the escaped package above.
    ASSERT_TRUE(QFile::link(outside, QDir(local).filePath(QStringLiteral("Linked.qvzpkg"))));
    // A cloud tree announced but not downloaded.
    QDir().mkpath(Testing::testRoot() + QStringLiteral("/cloud"));
    Platform::CloudFolder::sharedCloudFolder().setRootPath(Testing::testRoot() + QStringLiteral("/cloud"));
    Platform::CloudFolder::sharedCloudFolder().setEnabled(true);
    // The placeholder makes the tree known by name while its content is still absent, so looking
    // up its path works but continuing must fail.
    ASSERT_TRUE(Platform::CloudFolder::sharedCloudFolder().setPlaceholder(QStringLiteral("Away"), 2048, QDateTime::currentDateTimeUtc()));

    const QStringList fileNames = {
        QStringLiteral("Nowhere.qvzpkg"),    QStringLiteral("Away.qvzpkg"),       QStringLiteral("../Escaped.qvzpkg"),
        QStringLiteral("Linked.qvzpkg"),     QStringLiteral("/etc/passwd"),       QStringLiteral("../x"),
        QStringLiteral(".."),                QStringLiteral("."),                 QStringLiteral(""),
        QStringLiteral("sub/Miller.qvzpkg"), QStringLiteral("..\\Miller.qvzpkg"), QStringLiteral(".qvzpkg"),
    };
    for (const QString& fileName : fileNames) {
        SCOPED_TRACE(fileName.toStdString());
        // The reset drops the alerts of the round before, so the count of one below belongs to
        // this name alone.
        HT::answerer().reset();
        HT::answerer().expectAlert(Platform::AlertFirstButtonReturn);
        EXPECT_FALSE(continueActivity(info(QStringLiteral("MediaGalleryPane"), fileName)));
        const auto alerts = HT::answerer().shownAlerts();
        ASSERT_EQ(alerts.size(), 1);
        // The alert names the file just as the activity gave it, which sets it apart from the
        // alert for a pane that can't be shown.
        EXPECT_TRUE(alerts[0].messageText.contains(fileName)) << alerts[0].messageText.toStdString();
        EXPECT_FALSE(alerts[0].informativeText.isEmpty());
        EXPECT_TRUE(controller->documents().isEmpty());
    }

    // The lookup itself: found in the cloud folder first, else locally, and
    // never through a link that leads out of the folder.
    EXPECT_EQ(MyDocumentController::handoffDatabasePathForFileName(QStringLiteral("Miller.qvzpkg")), treePath(QStringLiteral("Miller")));
    // The path is returned although the tree is not downloaded. The refusal in the loop above
    // therefore comes after the lookup, when the tree should be opened.
    EXPECT_EQ(MyDocumentController::handoffDatabasePathForFileName(QStringLiteral("Away.qvzpkg")),
              DatabasesManager::sharedDatabasesManager()->urlToDatabasesFolderInUbiquityContainer() + QStringLiteral("/Away.qvzpkg"));
    EXPECT_EQ(MyDocumentController::handoffDatabasePathForFileName(QStringLiteral("Linked.qvzpkg")), QString());

    // A fileName that is no string is ignored like a missing one.
    HT::answerer().reset();
    HT::answerer().expectAlert(Platform::AlertFirstButtonReturn);
    QVariantMap numeric = info(QStringLiteral("MediaGalleryPane"), QString());
    // Inserted after info() because info() sets fileName itself. Turning the number into text
    // would make the controller look for a tree called "42".
    numeric.insert(QStringLiteral("fileName"), 42);
    EXPECT_FALSE(continueActivity(numeric));
    EXPECT_TRUE(controller->documents().isEmpty());

    // Another type is not ours: no alert, nothing opened.
    HT::answerer().reset();
    EXPECT_FALSE(continueActivity(info(QStringLiteral("MediaGalleryPane"), QStringLiteral("Miller.qvzpkg")), QStringLiteral("other.type")));
    EXPECT_TRUE(HT::answerer().shownAlerts().isEmpty());
    EXPECT_TRUE(controller->documents().isEmpty());
}

TEST_F(HandoffTest, WhatTheTreeCannotShowEndsInTheObjectAlert)
{
    makeTree(QStringLiteral("Miller"));
    struct Case {
        const char* what;
        QVariantMap userInfo;
    };
    const QString file = QStringLiteral("Miller.qvzpkg");
    // The tree exists in these cases, so each one gets past the file lookup and fails at the
    // identifier or at the pane's own check.
    const Case cases[] = {
        {"a person the tree does not have", info(QStringLiteral("EditPersonPane"), file, {{QStringLiteral("personID"), QStringLiteral("x-orvanta://nowhere/Person/99")}})},
        {"an identifier that is no string", info(QStringLiteral("EditPersonPane"), file, {{QStringLiteral("personID"), 1}})},
        {"an identifier no function has", info(QStringLiteral("NoSuchPane"), file)},
        {"a pane that does not take part", info(QString(), file)},
        {"a function identifier that is no string", QVariantMap{{QStringLiteral("fileName"), file}, {QStringLiteral("functionPaneIdentifier"), QVariantList{QStringLiteral("MediaGalleryPane")}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HT::answerer().reset();
        HT::answerer().expectAlert(Platform::AlertFirstButtonReturn);
        // False means that the pane was not shown, not that nothing happened: the tree is opened
        // before its function is looked for.
        EXPECT_FALSE(continueActivity(c.userInfo));
        const auto alerts = HT::answerer().shownAlerts();
        ASSERT_EQ(alerts.size(), 1);
        // The alert about a missing database contains the file name; its absence shows that the
        // other alert came up.
        EXPECT_FALSE(alerts[0].messageText.contains(file));
        // The tree was opened all the same.
        EXPECT_EQ(controller->documents().size(), 1);
    }
}

TEST_F(HandoffTest, AnActivityHandedOverTheSocketIsContinuedHere)
{
    MyDocument* miller = openTree(makeTree(QStringLiteral("Miller")));
    ASSERT_TRUE(miller);
    // Starts on another function, so that a change of selection shows whether the continuation has
    // run.
    select(miller, "editCategory", "MediaGallery");
    const QString socketPath = Testing::testRoot() + QStringLiteral("/run/handoff.sock");
    Platform::Error error;
    ASSERT_TRUE(controller->startReceivingHandoffActivities(socketPath, &error)) << error.localizedDescription().toStdString();
    // This test does not create the folder; receiving has to set it up for the owner alone. The
    // socket gets no rights for others either.
    EXPECT_EQ(HT::modeOf(QFileInfo(socketPath).absolutePath()), 0700);
    EXPECT_EQ(HT::modeOf(socketPath), 0600);

    UserActivityMessage message;
    message.type = HT::kType;
    message.title = QStringLiteral("Anna");
    message.userInfo = info(QStringLiteral("EditPersonPane"), QStringLiteral("Miller.qvzpkg"), {{QStringLiteral("personID"), personID(miller)}});
    QString reason;
    EXPECT_EQ(HT::sendWhileServing(socketPath, message.encode(), &reason), ActivityChannel::SendResult::Taken) << reason.toStdString();

    // Continued from the run loop, after the sender has its answer.
    EXPECT_NE(miller->mainWindowFunctionsList()->selectedItem(), item(miller, "editCategory", "EditPersonSheet"));
    // Zero seconds is enough, because the continuation is already due and just waits for the run
    // loop.
    Testing::advance(0);
    EXPECT_EQ(miller->mainWindowFunctionsList()->selectedItem(), item(miller, "editCategory", "EditPersonSheet"));
    auto* pane = qobject_cast<HT::HOPersonPane*>(currentPane(miller));
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->received, message.userInfo);

    // A second instance cannot take the same socket; closing removes it.
    ActivityChannel second;
    // A socket that is being served must be left in place, and the error code says that an
    // instance is running. A socket nobody serves is replaced instead, as
    // OnlyThisUsersPrivateSocketIsUsed shows.
    EXPECT_FALSE(second.listen(socketPath, &error));
    EXPECT_EQ(error.code(), ActivityChannel::InstanceRunningError);
    controller->handoffActivityChannel()->close();
    EXPECT_FALSE(QFileInfo::exists(socketPath));
    EXPECT_EQ(ActivityChannel::sendMessage(socketPath, message.encode()), ActivityChannel::SendResult::NoInstance);
}

// --- the channel and the message on their own

class ActivityChannelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        socketPath = Testing::testRoot() + QStringLiteral("/run/handoff.sock");
        // The return value becomes the sender's answer: true gives Taken, false gives Refused. A
        // refused message still counts as received, since it could be decoded.
        channel.setReceiver([this](const UserActivityMessage& message) {
            received.append(message);
            return message.type != QLatin1String("refused.type");
        });
        // Called for input that never becomes a message, which keeps bad data apart from a message
        // the receiver turns down.
        channel.setFailureHandler([this](const Platform::Error& error) { failures.append(error); });
    }

    QString socketPath;
    ActivityChannel channel;
    QList<UserActivityMessage> received;
    QList<Platform::Error> failures;
};

TEST_F(ActivityChannelTest, MessagesAreValidatedOnBothSides)
{
    ASSERT_TRUE(channel.listen(socketPath));
    struct Case {
        const char* what;
        QByteArray data;
        ActivityChannel::SendResult result;
        // How many messages the receiver gets and how many failures are reported. The sender sees
        // Refused both for a message turned down (1, 0) and for bad data (0, 1), so only these
        // counts tell the two apart.
        int received, failures;
    };
    const Case cases[] = {
        {"a valid activity", R"({"type":"t","title":"x","userInfo":{"a":"1"}})", ActivityChannel::SendResult::Taken, 1, 0},
        {"one the receiver refuses", R"({"type":"refused.type"})", ActivityChannel::SendResult::Refused, 1, 0},
        {"not JSON", "type=t", ActivityChannel::SendResult::Refused, 0, 1},
        {"an array", R"([{"type":"t"}])", ActivityChannel::SendResult::Refused, 0, 1},
        {"no type", R"({"userInfo":{}})", ActivityChannel::SendResult::Refused, 0, 1},
        {"a type that is no string", R"({"type":7})", ActivityChannel::SendResult::Refused, 0, 1},
        {"user information that is no object", R"({"type":"t","userInfo":"a"})", ActivityChannel::SendResult::Refused, 0, 1},
        {"a title that is no string", R"({"type":"t","title":{}})", ActivityChannel::SendResult::Refused, 0, 1},
        // A connection that sends nothing (another instance looking whether this one listens).
        {"nothing", "", ActivityChannel::SendResult::Refused, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        received.clear();
        failures.clear();
        EXPECT_EQ(HT::sendWhileServing(socketPath, c.data), c.result);
        EXPECT_EQ(received.size(), c.received);
        EXPECT_EQ(failures.size(), c.failures);
    }

    // Entries that are no strings are dropped; the rest arrives.
    received.clear();
    // Of the five entries only "keep" holds a string. The number, object, list and null are
    // dropped without spoiling the message, so it is still taken.
    EXPECT_EQ(HT::sendWhileServing(socketPath, R"({"type":"t","userInfo":{"keep":"yes","n":1,"o":{},"l":["a"],"z":null}})"),
              ActivityChannel::SendResult::Taken);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0].userInfo, (QVariantMap{{QStringLiteral("keep"), QStringLiteral("yes")}}));

    // Too large: the sender does not send it; a raw sender is cut off.
    const QByteArray huge = R"({"type":"t","title":")" + QByteArray(UserActivityMessage::MaximumSize, 'a') + R"("})";
    // Sent from this thread with nobody serving the channel, which works only because the size is
    // refused without waiting for an answer.
    EXPECT_EQ(ActivityChannel::sendMessage(socketPath, huge), ActivityChannel::SendResult::Failed);
    EXPECT_FALSE(UserActivityMessage::decode(huge));
    received.clear();
    failures.clear();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    // The structure was zeroed, so the copied path ends in a null byte as long as it is shorter
    // than sun_path.
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    // Non-blocking, because this thread both writes and serves the channel: a blocking send into a
    // full buffer would wait for a reader that can't run.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    const QByteArray chunk(4096, 'a');
    // Ends at the first failure, or after 200 rounds of 4096 bytes, 819200 in total, so the test
    // can't hang if the limit never takes effect. MSG_NOSIGNAL keeps a write after the cut-off
    // from killing the process with SIGPIPE.
    for (int round = 0; round < 200 && failures.isEmpty(); ++round) {
        ::send(fd, chunk.constData(), size_t(chunk.size()), MSG_NOSIGNAL);
        QCoreApplication::processEvents();
    }
    ::close(fd);
    // Exactly one failure: being cut off in the middle must not be reported again when the
    // connection closes.
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(received.isEmpty());
}

TEST_F(ActivityChannelTest, ASenderThatNeverFinishesIsDroppedAfterTheTimeout)
{
    ASSERT_TRUE(channel.listen(socketPath));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(socketPath);
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The kernel queues the connection, so this succeeds before the channel has accepted it. The
    // event loop has to run before it counts as open.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Eight bytes that begin valid JSON, with the socket left open, so the channel can't know yet
    // that nothing more will come.
    ASSERT_EQ(::send(fd, "{\"type\":", 8, MSG_NOSIGNAL), 8);
    for (int i = 0; i < 20 && channel.openConnectionCount() == 0; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(channel.openConnectionCount(), 1);
    // Looks at both sides of the limit: half a second before it the connection is still open, and
    // one second later, half a second past it, it is gone.
    Testing::advance(ActivityChannel::ConnectionTimeout - 0.5);
    EXPECT_EQ(channel.openConnectionCount(), 1);
    Testing::advance(1);
    EXPECT_EQ(channel.openConnectionCount(), 0);
    EXPECT_EQ(failures.size(), 1);
    EXPECT_TRUE(received.isEmpty());
    char answer = 'x';
    // recv() gives 0 when the other side has closed in order; an answer byte would have given 1.
    EXPECT_EQ(::recv(fd, &answer, 1, 0), 0); // closed without an answer
    ::close(fd);
}

TEST_F(ActivityChannelTest, OnlyThisUsersPrivateSocketIsUsed)
{
    // Nobody there yet: no folder, then a stale socket nobody listens on.
    EXPECT_EQ(ActivityChannel::sendMessage(socketPath, R"({"type":"t"})"), ActivityChannel::SendResult::NoInstance);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(socketPath).absolutePath()));
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(socketPath).absolutePath()).constData(), 0755), 0);
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray encoded = QFile::encodeName(socketPath);
        std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind() creates the socket file, and closing the descriptor does not remove it. Without a
        // listener a connection is refused, just as after an instance that ended without cleaning
        // up.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
    }
    // The folder has to be private for this check; with 0755 the sender would stop at the folder
    // and never reach the dead socket.
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(socketPath).absolutePath()).constData(), 0700), 0);
    EXPECT_EQ(ActivityChannel::sendMessage(socketPath, R"({"type":"t"})"), ActivityChannel::SendResult::NoInstance);

    // Listening replaces the stale socket and closes the folder to others.
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(socketPath).absolutePath()).constData(), 0750), 0);
    Platform::Error error;
    ASSERT_TRUE(channel.listen(socketPath, &error)) << error.localizedDescription().toStdString();
    // The folder was set to 0750 just before, so listen() must have narrowed the rights of a
    // folder that already existed.
    EXPECT_EQ(HT::modeOf(QFileInfo(socketPath).absolutePath()), 0700);
    EXPECT_EQ(HT::sendWhileServing(socketPath, R"({"type":"t"})"), ActivityChannel::SendResult::Taken);

    // A folder others may enter is not trusted by the sender.
    ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(socketPath).absolutePath()).constData(), 0755), 0);
    QString reason;
    // The channel is still listening and took a message a moment ago, so the folder's mode is the
    // one thing that can make this fail.
    EXPECT_EQ(ActivityChannel::sendMessage(socketPath, R"({"type":"t"})", &reason), ActivityChannel::SendResult::Failed);
    EXPECT_FALSE(reason.isEmpty());
    channel.close();

    // Something that is not a socket is never removed; a path too long is refused.
    const QString file = Testing::testRoot() + QStringLiteral("/plain/handoff.sock");
    QDir().mkpath(QFileInfo(file).absolutePath());
    // The temporary QFile creates an empty file and closes it at the end of the statement, leaving
    // a plain file where the socket should go.
    QFile(file).open(QIODevice::WriteOnly);
    EXPECT_FALSE(channel.listen(file, &error));
    EXPECT_EQ(error.code(), ActivityChannel::UnsafeLocationError);
    EXPECT_TRUE(QFileInfo(file).isFile());
    // The name alone has 125 characters, more than the 108 bytes sun_path has on Linux, so the
    // path is too long wherever the test root lies.
    EXPECT_FALSE(channel.listen(Testing::testRoot() + QLatin1Char('/') + QString(120, QLatin1Char('n')) + QStringLiteral(".sock"), &error));
    EXPECT_EQ(error.code(), ActivityChannel::PathTooLongError);
}

TEST(UserActivityTest, OneActivityIsCurrentUntilItEndsAndItsMessageRoundTrips)
{
    // Held by pointer so that it can be destroyed while it is current, which the last step of this
    // part needs.
    auto first = std::make_unique<UserActivity>(QStringLiteral("a.type"));
    UserActivity second(QStringLiteral("b.type"));
    first->becomeCurrent();
    EXPECT_EQ(UserActivity::currentActivity(), first.get());
    second.becomeCurrent();
    EXPECT_EQ(UserActivity::currentActivity(), &second);
    // Ending the current activity leaves none. The one that was current before does not come back
    // by itself.
    second.invalidate();
    EXPECT_EQ(UserActivity::currentActivity(), nullptr);
    second.becomeCurrent(); // an ended activity stays ended
    EXPECT_EQ(UserActivity::currentActivity(), nullptr);
    first->becomeCurrent();
    // Destroying the current activity has to clear the shared pointer, or currentActivity() would
    // return a dead object.
    first.reset();
    EXPECT_EQ(UserActivity::currentActivity(), nullptr);

    // The delegate is asked once while the activity needs saving; only strings travel.
    HT::HOActivityDelegate delegate;
    UserActivity activity(QStringLiteral("a.type"));
    activity.setDelegate(&delegate);
    activity.setNeedsSave(true);
    // The dash and curly quotes lie outside ASCII, so the title comes back equal only if encoding
    // and decoding keep Unicode intact.
    activity.setTitle(QStringLiteral("Anna – “Miller”"));
    activity.setUserInfo({{QStringLiteral("fileName"), QStringLiteral("Miller.qvzpkg")}, {QStringLiteral("n"), 3}});
    // message() first lets the delegate add "saved", then the result is encoded and decoded again.
    // The number under "n" is lost on the way, which leaves fileName and saved.
    const std::optional<UserActivityMessage> decoded = UserActivityMessage::decode(activity.message().encode());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(delegate.saves, 1);
    EXPECT_FALSE(activity.needsSave());
    EXPECT_EQ(decoded->type, QStringLiteral("a.type"));
    EXPECT_EQ(decoded->title, activity.title());
    EXPECT_EQ(decoded->userInfo, (QVariantMap{{QStringLiteral("fileName"), QStringLiteral("Miller.qvzpkg")},
                                              {QStringLiteral("saved"), QStringLiteral("yes")}}));
    // The first message cleared needsSave, so making another must not ask the delegate again, and
    // the count stays at 1.
    activity.message();
    EXPECT_EQ(delegate.saves, 1);
}

#include "HandoffTest.moc"
