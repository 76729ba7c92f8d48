#pragma once

// What the tests of the panes that edit one of Anna's belongings (her media,
// her facts) share: a tree with Anna whose edit pane is open, the pane of an
// object opened on top of it, a section of that pane's sheet, and, when a
// test asks, the desktop's openings and the log caught instead of let out.

#include "Application/TreeDocumentFixture.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/Workspace.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "support/TestSupport.h"

#include <QFileInfo>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <functional>

#include <gtest/gtest.h>

namespace MediaPaneTestSupport {

// One answer to a medium's save panel: the path chosen (empty: cancelled),
// and whether writing there fails with an alert.
struct SaveCase {
    const char* what;
    QString chosen;
    bool alert;
};

// Saves once for each case and checks that the panel was shown once
// offering only fileType, that the failedMessage alert (with its reason)
// came exactly when the case expects it, and that a failed write left no
// file. A fatal failure stops the walk.
inline void expectSaveCases(const QList<SaveCase>& cases, const QString& fileType, const QString& failedMessage,
                            const std::function<void()>& save)
{
    for (const SaveCase& c : cases) {
        Testing::answerer().reset();
        Testing::answerer().expectSavePanel(c.chosen);
        if (c.alert) Testing::answerer().expectAlert(Platform::ModalResponseOK, failedMessage);
        save();
        Testing::advance(0.5);
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0) << c.what;
        ASSERT_EQ(Testing::answerer().shownPanels().size(), 1) << c.what;
        EXPECT_EQ(Testing::answerer().shownPanels().first().allowedFileTypes, QStringList{fileType}) << c.what;
        const QList<Platform::ScriptedAnswerer::AlertRecord> alerts = Testing::answerer().shownAlerts();
        ASSERT_EQ(alerts.size(), c.alert ? 1 : 0) << c.what;
        if (c.alert) {
            EXPECT_FALSE(alerts.first().informativeText.trimmed().isEmpty()) << "the reason is given";
            EXPECT_FALSE(QFileInfo(c.chosen).exists());
        }
    }
}

// Opens the viewer's medium in the desktop's viewer twice: each opening must
// hand the desktop a new temporary copy whose name ends in suffix. second
// receives the second copy's path.
template <class Viewer>
void expectEachOpeningANewCopy(Viewer* viewer, const QList<QUrl>& opened, const QString& suffix, QString& second)
{
    viewer->openInPreview();
    const QString first = viewer->lastTemporaryFilePath();
    viewer->openInPreview();
    second = viewer->lastTemporaryFilePath();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NE(first, second);
    EXPECT_TRUE(second.endsWith(suffix));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.at(0).toLocalFile(), first);
    EXPECT_EQ(opened.at(1).toLocalFile(), second);
}

class AnnasTreeFixture : public TreeDocumentFixture {
protected:
    void registerPanes(Platform::ClassRegistry&) override
    {
        registerAllClasses();
        registerClassesToolsClasses();
        registerClassesEditClasses();
    }
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        // These panes ask nothing unbidden: any alert is a failure.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }
    void TearDown() override
    {
        if (catchingLog) Platform::setLogHandler(previousLogHandler);
        if (catchingOpens) Platform::Workspace::sharedWorkspace().setOpenHandlerForTesting(previousOpenHandler);
        held.clear();
        TreeDocumentFixture::TearDown();
    }

    // From now on what is handed to the desktop to open lands in opened; the
    // desktop takes it when desktopOpens is set.
    void catchDesktopOpens()
    {
        catchingOpens = true;
        previousOpenHandler = Platform::Workspace::sharedWorkspace().setOpenHandlerForTesting([this](const QUrl& url) {
            opened.append(url);
            return desktopOpens;
        });
    }
    // From now on the log's lines land in logged.
    void catchLog()
    {
        catchingLog = true;
        previousLogHandler = Platform::setLogHandler([this](const QString& line) { logged.append(line); });
    }

    // A tree with Anna and the others named, held, with Anna's edit pane open
    // (the pane below the object's); null when Anna or her pane is missing.
    MyDocument* openAnnasTree(const QString& name, const QStringList& others = {})
    {
        MyDocument* document = openTree(name, QStringList{QStringLiteral("Anna")} + others);
        if (!document) return nullptr;
        const QList<Platform::ManagedObjectRef> found =
            document->managedObjectContext()->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
        for (const Platform::ManagedObjectRef& object : found)
            if (auto* p = dynamic_cast<Person*>(object.get())) {
                held.append(object);
                persons.append(p);
            }
        anna = person(QStringLiteral("Anna"));
        MainWindowFunctionsListCategory* category =
            document->mainWindowFunctionsList()->categoryForIdentifier(QStringLiteral("editCategory"));
        MainWindowFunctionsListItem* item = category ? category->itemForFunctionIdentifier(QStringLiteral("EditPersonSheet")) : nullptr;
        if (!item || !anna) return nullptr;
        document->mainWindowFunctionsList()->setSelectedItem(item, category);
        Testing::advance(0.5);
        return document;
    }

    // The person of the tree so named (null: none).
    Person* person(const QString& name) const
    {
        for (Person* p : persons)
            if (p->objectDescription().contains(name)) return p;
        return nullptr;
    }

    // Opens the object's own pane on top of the path, as a list asking to
    // edit it does; null when the pane shown then is no Pane.
    template <class Pane>
    Pane* openPane(MyDocument* document, const BaseObject* object)
    {
        document->pathPaneContainerController()->appendFunctionPaneWithFunctionPaneDescription(
            ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(object));
        Testing::advance(0.5);
        return qobject_cast<Pane*>(document->pathPaneContainerController()->currentPaneController());
    }

    // The section of the pane's sheet built from the class named.
    template <class Section, class Pane>
    static Section* section(Pane* pane, const char* className)
    {
        EditSheetViewContentView* page = pane->editSheetView() ? pane->editSheetView()->currentContentView() : nullptr;
        return page ? qobject_cast<Section*>(page->subViewWithClass(QString::fromLatin1(className))) : nullptr;
    }

    QList<Platform::ManagedObjectRef> held;
    QList<Person*> persons;
    Person* anna = nullptr;
    QList<QUrl> opened;
    bool desktopOpens = true;
    QStringList logged;

private:
    bool catchingOpens = false;
    bool catchingLog = false;
    Platform::Workspace::OpenHandler previousOpenHandler;
    Platform::LogHandler previousLogHandler;
};

} // namespace MediaPaneTestSupport
