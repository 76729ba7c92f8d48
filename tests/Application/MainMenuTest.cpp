/*
 * Drives the menu bar as a user would and checks what reaches the document, the document
 * controller, the window or the focused text field. The tests open a tree through the fixture,
 * find a QMenu by its localized title, emit aboutToShow so that its entries are refreshed, then
 * trigger an action and look at the result. Answers to panels and alerts are queued before the
 * action that asks for them, and the run loop is advanced where the effect comes later. The class
 * registry, the scripted answerer and the counter of labels requests are shared state, so the
 * order of steps within a test matters.
 */
#include "Classes/Application/MainMenu.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Application/PathPaneDeferedWindowController.h"
#include "Classes/Application/StartupWindowController.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/AutoCompletition.h"
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/OrvantaCoreRegistration.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <gtest/gtest.h>

#include "Application/TreeDocumentFixture.h"

namespace MainMenuTestFile {

using Platform::MenuItem;

// The smallest import that shows up in a check: one person, whose first name Erik must appear
// beside the tree's Anna.
const QByteArray kGedcom = "0 HEAD\n1 GEDC\n2 VERS 5.5.1\n1 CHAR UTF-8\n"
                           "0 @I1@ INDI\n1 NAME Erik /Lund/\n1 SEX M\n0 TRLR\n";

// Looks the key up in the MainMenu table, so the expected titles follow the same localization as
// the menus. A comparison made this way can't tell a missing table from a found one, which is why
// one test also compares with the literal "File".
QString text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("MainMenu"));
}

// A labels dialog class that records being asked and makes no sheet.
int& labelsRequests()
{
    // Lives as long as the process, so the fixture has to set it back to zero. Returning a
    // reference lets the same function serve for counting, reading and resetting.
    static int count = 0;
    return count;
}

// Stands in for the labels dialog. It is registered under the dialog's class name, so the command
// can be followed to its target without a real sheet.
class MMLabelsSheetClass : public ContextSheetClass {
public:
    using ContextSheetClass::ContextSheetClass;
    // The count goes up before null is returned, so the request is recorded although no sheet
    // appears. The sender has to cope with the null.
    std::shared_ptr<BaseSheet> createWithManagedObjectContext(Platform::ManagedObjectContext*) const override
    {
        ++labelsRequests();
        return nullptr;
    }
};

// The least a pane needs to be opened in a window of its own. The nib name must match the one that
// the fixture registers for it.
class MMPlainPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QString displayNameWithDescription(FunctionPaneDescription*) { return QStringLiteral("Plain"); }
    QString nibName() const override { return QStringLiteral("MMPlainPane"); }
};

// The visible texts of a QMenu's entries ("-" for a separator), without the shown keys.
QStringList entries(QMenu* menu)
{
    QStringList list;
    // Reads the menu as it stands and doesn't emit aboutToShow, so the caller has to open it
    // first. A text such as "Save\tCtrl+S" is listed as "Save".
    for (QAction* action : menu->actions())
        list << (action->isSeparator() ? QStringLiteral("-") : action->text().section(u'\t', 0, 0));
    return list;
}

// Opens menu as the bar does (delegate, validation, entries) and answers the entry titled title.
QAction* entry(QMenu* menu, const QString& title)
{
    // Emitted on each call, so the state of the returned action is fresh as of this lookup. After
    // a change, look the entry up again instead of trusting an action found earlier. The menu must
    // not be null; a title that isn't there gives null, and of two equal titles the first wins.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions())
        if (action->text().section(u'\t', 0, 0) == title) return action;
    return nullptr;
}

} // namespace MainMenuTestFile

namespace MMT = MainMenuTestFile;

// Adds to the tree fixture a pane class that can be opened, a front window after opening, and a
// lookup for the menus of a bar.
class MainMenuTest : public TreeDocumentFixture {
protected:
    void registerPanes(Platform::ClassRegistry& registry) override
    {
        // The name given here, the nib's name and the name used in FunctionPaneDescription::create
        // must agree, or the pane can't be found from its description.
        registry.registerClass<BaseFunctionPaneControllerClassOf<MMT::MMPlainPane>>(QStringLiteral("MMPlainPane"),
                                                                                   QStringLiteral("BaseFunctionPaneController"));
        registerPlainPaneNib(QStringLiteral("MMPlainPane"));
        // Drops what an earlier test may have counted, so that a test can expect an exact number.
        MMT::labelsRequests() = 0;
    }

    // A tree opened and brought to the front, so its bar is the one in use.
    MyDocument* openTree(const QString& name, const QStringList& persons)
    {
        // This method hides the fixture's own openTree, so the qualified name is needed to keep it
        // from calling itself. A failed open comes back as null, which the tests assert on.
        MyDocument* opened = TreeDocumentFixture::openTree(name, persons);
        if (opened && opened->mainWindowAsWindow()) opened->mainWindowAsWindow()->makeKeyAndOrderFront();
        return opened;
    }

    // The QMenu of the window's bar titled title.
    static QMenu* barMenu(Platform::Window* window, const char* titleKey)
    {
        // Takes a localization key, not the visible title. A window without a menu, a menu without
        // a bar and an unknown title all give null.
        MainMenu* mainMenu = MainMenu::forWindow(window);
        if (!mainMenu || !mainMenu->menuBar()) return nullptr;
        for (QAction* action : mainMenu->menuBar()->actions())
            if (action->text() == MMT::text(titleKey)) return action->menu();
        return nullptr;
    }
};

// Covers the layout of bar and content, the order of the File entries, the shown keys, and the
// Window menu with two windows open.
TEST_F(MainMenuTest, TreeAndPaneWindowsCarryTheBarAndTheContentKeepsItsSize)
{
    MyDocument* document = openTree(QStringLiteral("Bar Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    Platform::Window* window = document->mainWindowAsWindow();
    ASSERT_NE(window, nullptr);
    MainMenu* mainMenu = MainMenu::forWindow(window);
    ASSERT_NE(mainMenu, nullptr);
    ASSERT_EQ(window->menuBar(), mainMenu->menuBar());

    QStringList titles;
    for (QAction* action : window->menuBar()->actions()) titles << action->text();
    // Compares whole lists, so a menu that is added, removed or moved fails here and not just a
    // missing one.
    EXPECT_EQ(titles, (QStringList{MMT::text("_MainMenu_File"), MMT::text("_MainMenu_Edit"), MMT::text("_MainMenu_View"),
                                   MMT::text("_MainMenu_Tree"), MMT::text("_MainMenu_Window"), MMT::text("_MainMenu_Help")}));
    EXPECT_EQ(titles.first(), QStringLiteral("File"));   // the table is found

    // The bar sits above the content, which fills the rest.
    const int barHeight = window->menuBarHeight();
    ASSERT_GT(barHeight, 0);
    // The content's frame is given without the bar, while its position in the widget counts it.
    // With a window 600 high and a bar of 25, the frame is 575 high and starts at 0, yet the
    // widget sits 25 down.
    EXPECT_EQ(window->contentView()->frame(), QRectF(0, 0, window->width(), window->height() - barHeight));
    EXPECT_EQ(window->contentView()->mapTo(window, QPoint(0, 0)), QPoint(0, barHeight));

    QMenu* file = barMenu(window, "_MainMenu_File");
    ASSERT_NE(file, nullptr);
    // Needed because entries() only reads what the menu holds at the moment.
    emit file->aboutToShow();
    EXPECT_EQ(MMT::entries(file),
              (QStringList{MMT::text("_MainMenu_NewTree"), MMT::text("_MainMenu_Open"), MMT::text("_MainMenu_OpenRecent"),
                           MMT::text("_MainMenu_ImportGedcomFile"), "-", MMT::text("_MainMenu_AddGedcomFile"),
                           MMT::text("_MainMenu_MergeGedcomFile"), MMT::text("_MainMenu_ImportAddressBook"),
                           MMT::text("_MainMenu_ExportTreePackage"), MMT::text("_MainMenu_CreateBackup"),
                           MMT::text("_MainMenu_ManageBackups"), "-", MMT::text("_MainMenu_Close"), MMT::text("_MainMenu_Save"),
                           MMT::text("_MainMenu_RevertToSaved"), "-", MMT::text("_MainMenu_PageSetup"),
                           MMT::text("_MainMenu_Print"), "-", MMT::text("_MainMenu_Quit")}));
    // The shown keys are the standard ones.
    EXPECT_EQ(MMT::entry(file, MMT::text("_MainMenu_Save"))->text().section(u'\t', 1), QStringLiteral("Ctrl+S"));
    // The part after the tab is the key shown to the user; section 0 would be the title.
    EXPECT_EQ(MMT::entry(file, MMT::text("_MainMenu_PageSetup"))->text().section(u'\t', 1), QStringLiteral("Ctrl+Shift+P"));
    QMenu* view = barMenu(window, "_MainMenu_View");
    EXPECT_EQ(MMT::entry(view, MMT::text("_MainMenu_Back"))->text().section(u'\t', 1), QStringLiteral("Alt+Left"));

    // A pane window made for the tree gets a bar of its own; the start-up window none.
    PathPaneDeferedWindowController* paneController =
        document->newPathPaneDeferedWindowForFunctionPaneDescription(FunctionPaneDescription::create(QStringLiteral("MMPlainPane"), nullptr));
    ASSERT_NE(paneController, nullptr);
    Platform::Window* paneWindow = paneController->window();
    ASSERT_NE(paneWindow, nullptr);
    EXPECT_NE(paneWindow->menuBar(), nullptr);
    EXPECT_NE(MainMenu::forWindow(paneWindow), nullptr);
    // The same rule as for the tree window: the content loses exactly the height of the bar.
    EXPECT_EQ(paneWindow->contentView()->frame().size(),
              QSizeF(paneWindow->width(), paneWindow->height() - paneWindow->menuBarHeight()));
    // The Window menu lists both; choosing one brings it forward as key window.
    paneWindow->makeKeyAndOrderFront();
    QMenu* windows = barMenu(paneWindow, "_MainMenu_Window");
    ASSERT_NE(windows, nullptr);
    // This lookup opens the Window menu, so the list read just below is already up to date.
    QAction* treeEntry = MMT::entry(windows, window->title());
    ASSERT_NE(treeEntry, nullptr);
    EXPECT_TRUE(MMT::entries(windows).contains(paneWindow->title()));
    // The pane window is key at this point, so the tree's entry must not carry the check mark.
    EXPECT_FALSE(treeEntry->isChecked());
    treeEntry->trigger();
    EXPECT_EQ(Platform::Window::keyWindow(), window);

    // The chooser has a bar too: with no tree open it is the way to the preferences.
    startup->open(nullptr);
    ASSERT_NE(startup->startupWindow(), nullptr);
    ASSERT_NE(startup->startupWindow()->menuBar(), nullptr);
    QMenu* edit = barMenu(startup->startupWindow(), "_MainMenu_Edit");
    ASSERT_NE(edit, nullptr);
}

// Follows three commands to different targets: an import into the document, its undo, and the
// backup manager, which belongs to the document controller.
TEST_F(MainMenuTest, ItemsReachTheDocumentTheControllerAndTheWindow)
{
    MyDocument* document = openTree(QStringLiteral("Command Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    Platform::Window* window = document->mainWindowAsWindow();
    auto& answerer = *Platform::ScriptedAnswerer::current();

    // Add GEDCOM File… goes to the document, which runs its open panel.
    const QString gedcom = QDir(Testing::testRoot()).filePath(QStringLiteral("add.ged"));
    QFile out(gedcom);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(MMT::kGedcom);
    // Closing flushes the buffered bytes to disk, so the import reads the complete file.
    out.close();
    // Queued before the trigger, because the panel is answered from the script when the command
    // runs.
    answerer.expectOpenPanel({gedcom});
    QAction* add = MMT::entry(barMenu(window, "_MainMenu_File"), MMT::text("_MainMenu_AddGedcomFile"));
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isEnabled());
    add->trigger();
    // Lets the import finish before the names are read.
    Testing::advance(0.5);
    EXPECT_EQ(TreePackageFixtures::firstNames(document->managedObjectContext()),
              (QStringList{QStringLiteral("Anna"), QStringLiteral("Erik")}));

    // Undo through the Edit menu (titled after the step) takes the import back.
    QAction* undo = MMT::entry(barMenu(window, "_MainMenu_Edit"), document->undoManager()->undoMenuItemTitle());
    ASSERT_NE(undo, nullptr);
    EXPECT_TRUE(undo->isEnabled());
    undo->trigger();
    Testing::advance(0);
    EXPECT_EQ(TreePackageFixtures::firstNames(document->managedObjectContext()), QStringList{QStringLiteral("Anna")});

    // Manage Backups… goes to the document controller: the chooser opens with the backup manager.
    QAction* backups = MMT::entry(barMenu(window, "_MainMenu_File"), MMT::text("_MainMenu_ManageBackups"));
    ASSERT_NE(backups, nullptr);
    ASSERT_TRUE(backups->isEnabled());
    backups->trigger();
    Testing::advance(0.5);
    ASSERT_NE(startup->startupWindow(), nullptr);
    EXPECT_TRUE(startup->startupWindow()->isVisible());
    // The backup manager comes up as a sheet on the chooser, so a visible window alone would not
    // prove that the command did its work.
    EXPECT_TRUE(startup->startupWindow()->hasSheet());
}

// The length of the container's list serves as the position in the history: 1 at the start, 2
// after a pane is added, 1 after Back and 2 again after Forward.
TEST_F(MainMenuTest, BackAndForwardMoveThroughThePaneWindowsHistory)
{
    MyDocument* document = openTree(QStringLiteral("History Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    PathPaneDeferedWindowController* paneController =
        document->newPathPaneDeferedWindowForFunctionPaneDescription(FunctionPaneDescription::create(QStringLiteral("MMPlainPane"), nullptr));
    ASSERT_NE(paneController, nullptr);
    Platform::Window* paneWindow = paneController->window();
    paneWindow->makeKeyAndOrderFront();
    FunctionPaneDescriptionsContainer* container = paneController->pathPaneContainerController()->functionPaneDescriptionContainer();
    ASSERT_NE(container, nullptr);
    QMenu* view = barMenu(paneWindow, "_MainMenu_View");
    ASSERT_NE(view, nullptr);

    // No history yet: both are off.
    EXPECT_FALSE(MMT::entry(view, MMT::text("_MainMenu_Back"))->isEnabled());
    EXPECT_FALSE(MMT::entry(view, MMT::text("_MainMenu_Forward"))->isEnabled());
    // The sidebar toggle belongs to tree windows only.
    EXPECT_FALSE(MMT::entry(view, MMT::text("_MainMenu_CollapseSidebar"))->isEnabled());

    // The second description is what gives Back somewhere to go from.
    container->addFunctionPaneDescription(FunctionPaneDescription::create(QStringLiteral("MMPlainPane"), nullptr), true);
    Testing::advance(0.1);
    ASSERT_EQ(container->functionPaneDescriptions().size(), 2);
    // Looked up again after the change, because the state found earlier belongs to the empty
    // history.
    QAction* back = MMT::entry(view, MMT::text("_MainMenu_Back"));
    ASSERT_TRUE(back->isEnabled());
    back->trigger();
    Testing::advance(0.1);
    EXPECT_EQ(container->functionPaneDescriptions().size(), 1);

    // Forward by its key equivalent, Alt+Right.
    QShortcut* forward = nullptr;
    // The key equivalents are QShortcut children of the window, apart from the text shown in the
    // menu. Searching from the pane window makes sure that the shortcut belongs to this window and
    // not to the tree's.
    for (QShortcut* shortcut : paneWindow->findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(QStringLiteral("Alt+Right"))) forward = shortcut;
    ASSERT_NE(forward, nullptr);
    // Emitting the signal directly tests what the shortcut is connected to without depending on
    // keyboard focus or key delivery.
    emit forward->activated();
    Testing::advance(0.1);
    EXPECT_EQ(container->functionPaneDescriptions().size(), 2);
}

// Goes through the sources of an item's state: the document's own answer, its edited flag, the
// registered dialog classes and the state of the sidebar.
TEST_F(MainMenuTest, ItemsAreEnabledAsTheDocumentAnswers)
{
    MyDocument* document = openTree(QStringLiteral("Valid Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    Platform::Window* window = document->mainWindowAsWindow();
    QMenu* file = barMenu(window, "_MainMenu_File");
    QMenu* tree = barMenu(window, "_MainMenu_Tree");
    // Uses EXPECT because ASSERT can't be used in a lambda that returns a value. A missing entry
    // answers false but also records a failure, so expecting false can't pass just because the
    // title is wrong.
    auto enabled = [](QMenu* menu, const char* key) {
        QAction* action = MMT::entry(menu, MMT::text(key));
        EXPECT_NE(action, nullptr) << key;
        return action && action->isEnabled();
    };

    // Unchanged: the document still answers yes to Save; nothing to revert.
    ASSERT_FALSE(document->isDocumentEdited());
    // Ties the menu's state to the document's answer. The next check fixes that answer as yes,
    // since two matching refusals would pass here too.
    EXPECT_EQ(enabled(file, "_MainMenu_Save"), document->validateMenuItem(MainMenu::itemWithAction(MainMenu::forWindow(window)->menu(), QStringLiteral("saveDocument:"))));
    EXPECT_TRUE(enabled(file, "_MainMenu_Save"));
    EXPECT_FALSE(enabled(file, "_MainMenu_RevertToSaved"));
    EXPECT_TRUE(enabled(file, "_MainMenu_CreateBackup"));   // the tree has a file

    // A change makes Revert to Saved available; it asks before dropping the change.
    document->managedObjectContext()->insertNewObject(QStringLiteral("Person"))->setValueForKey(QStringLiteral("Bo"), QStringLiteral("firstName"));
    // Marks the document as edited explicitly, so the test doesn't depend on when the insertion
    // itself would be noticed.
    document->updateChangeCount(Platform::DocumentChangeType::ChangeDone);
    ASSERT_TRUE(document->isDocumentEdited());
    QAction* revert = MMT::entry(file, MMT::text("_MainMenu_RevertToSaved"));
    ASSERT_TRUE(revert->isEnabled());
    auto& answerer = *Platform::ScriptedAnswerer::current();
    // One alert is queued for each revert: the second button leaves the document edited, the first
    // one lets the revert go through.
    answerer.expectAlert(Platform::AlertSecondButtonReturn);   // Cancel keeps the change
    revert->trigger();
    Testing::advance(0.1);
    EXPECT_TRUE(document->isDocumentEdited());
    answerer.expectAlert(Platform::AlertFirstButtonReturn);
    MMT::entry(file, MMT::text("_MainMenu_RevertToSaved"))->trigger();
    Testing::advance(0.1);
    EXPECT_FALSE(document->isDocumentEdited());
    // Bo is gone, so the revert restored the stored contents and didn't merely clear the edited
    // flag.
    EXPECT_EQ(TreePackageFixtures::firstNames(document->managedObjectContext()), QStringList{QStringLiteral("Anna")});

    // A dialog whose class is not registered stays off; once registered, it is sent.
    // (No library of this test program registers the slideshow dialog.)
    ASSERT_EQ(Platform::ClassRegistry::shared().classNamed(QStringLiteral("SlideshowConfigurationSheet")), nullptr);
    EXPECT_FALSE(enabled(tree, "_MainMenu_Slideshow"));
    // Registered after the window and its bar exist, so the entry can become enabled only if the
    // class is looked up again when the menu opens.
    Platform::ClassRegistry::shared().registerClass<MMT::MMLabelsSheetClass>(QStringLiteral("EditLabelsSheet"), QString());
    QAction* labels = MMT::entry(tree, MMT::text("_MainMenu_Labels"));
    ASSERT_TRUE(labels->isEnabled());
    labels->trigger();
    // Exactly one request: the command is sent once and isn't repeated when no sheet comes back.
    EXPECT_EQ(MMT::labelsRequests(), 1);
    // Nothing in a tree window's sidebar is folded by default; the toggle folds it.
    QMenu* view = barMenu(window, "_MainMenu_View");
    auto* mainWindow = qobject_cast<MainWindow*>(window);
    ASSERT_NE(mainWindow, nullptr);
    // The starting state is remembered and compared with, so the toggle is tested whichever way
    // the sidebar begins.
    const bool collapsed = mainWindow->mainFunctionsListCollapsed();
    MMT::entry(view, MMT::text("_MainMenu_CollapseSidebar"))->trigger();
    EXPECT_EQ(mainWindow->mainFunctionsListCollapsed(), !collapsed);
    // The lookup opens the menu again, so this tests the check mark after its refresh.
    EXPECT_EQ(MMT::entry(view, MMT::text("_MainMenu_CollapseSidebar"))->isChecked(), !collapsed);
    // A second toggle must lead back to the start, which a command that only folds would fail.
    MMT::entry(view, MMT::text("_MainMenu_CollapseSidebar"))->trigger();
    EXPECT_EQ(mainWindow->mainFunctionsListCollapsed(), collapsed);
}

// Opens two trees one after the other, so that the order of the recent list can be checked as well
// as its contents.
TEST_F(MainMenuTest, OpenRecentListsTheRecentTreesAndClears)
{
    MyDocument* first = openTree(QStringLiteral("First Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(first, nullptr);
    // Taken before the document is closed, because the pointer shouldn't be used afterwards and
    // the URL is needed at the end.
    const QUrl firstURL = first->fileURL();
    first->close();
    Testing::advance(0.5);
    MyDocument* second = openTree(QStringLiteral("Second Tree"), {QStringLiteral("Bo")});
    ASSERT_NE(second, nullptr);
    Platform::Window* window = second->mainWindowAsWindow();

    QMenu* file = barMenu(window, "_MainMenu_File");
    QAction* recentEntry = MMT::entry(file, MMT::text("_MainMenu_OpenRecent"));
    ASSERT_NE(recentEntry, nullptr);
    // Open Recent is a submenu with its own aboutToShow. Opening the File menu doesn't emit that
    // signal, so it is emitted separately below.
    QMenu* recent = recentEntry->menu();
    ASSERT_NE(recent, nullptr);
    emit recent->aboutToShow();
    // The tree opened last comes first, so Second Tree stands above First Tree even though First
    // Tree was opened earlier.
    EXPECT_EQ(MMT::entries(recent), (QStringList{QStringLiteral("Second Tree"), QStringLiteral("First Tree"), QStringLiteral("-"),
                                                  MMT::text("_MainMenu_ClearMenu")}));

    // Choosing an entry opens that tree.
    MMT::entry(recent, QStringLiteral("First Tree"))->trigger();
    Testing::advance(0.5);
    // The first tree was closed above, so finding a document for its URL means that the entry
    // opened it again.
    EXPECT_NE(controller->documentForURL(firstURL), nullptr);

    // Clear Menu empties the list; the cleared menu offers only a disabled Clear Menu.
    recent = MMT::entry(barMenu(window, "_MainMenu_File"), MMT::text("_MainMenu_OpenRecent"))->menu();
    MMT::entry(recent, MMT::text("_MainMenu_ClearMenu"))->trigger();
    EXPECT_TRUE(controller->recentDocumentURLs().isEmpty());
    // This lookup has to come before the list is read: it opens the cleared menu again, and
    // entries() wouldn't do so.
    QAction* clear = MMT::entry(recent, MMT::text("_MainMenu_ClearMenu"));
    EXPECT_EQ(MMT::entries(recent), QStringList{MMT::text("_MainMenu_ClearMenu")});
    EXPECT_FALSE(clear->isEnabled());
}

// Runs the text commands on a plain line edit and then on a combo box. The clipboard carries over
// from step to step, so the order of the commands matters.
TEST_F(MainMenuTest, EditCommandsWorkOnTheFocusedTextField)
{
    MyDocument* document = openTree(QStringLiteral("Text Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    Platform::Window* window = document->mainWindowAsWindow();
    auto* field = new QLineEdit(window->contentView());
    field->setText(QStringLiteral("Lund"));
    field->show();
    // Edit commands go to the first responder, so without the focus the field would not be
    // reached.
    ASSERT_TRUE(window->makeFirstResponder(field));
    QMenu* edit = barMenu(window, "_MainMenu_Edit");

    field->deselect();
    EXPECT_FALSE(MMT::entry(edit, MMT::text("_MainMenu_Copy"))->isEnabled());   // nothing selected
    EXPECT_TRUE(MMT::entry(edit, MMT::text("_MainMenu_SelectAll"))->isEnabled());
    MMT::entry(edit, MMT::text("_MainMenu_SelectAll"))->trigger();
    EXPECT_EQ(field->selectedText(), QStringLiteral("Lund"));
    QAction* cut = MMT::entry(edit, MMT::text("_MainMenu_Cut"));
    ASSERT_TRUE(cut->isEnabled());
    // Besides emptying the field, this puts "Lund" on the clipboard for the two pastes that
    // follow.
    cut->trigger();
    EXPECT_EQ(field->text(), QString());
    MMT::entry(edit, MMT::text("_MainMenu_Paste"))->trigger();
    // The second paste goes in behind the first, which gives "LundLund" and not a replaced text.
    MMT::entry(edit, MMT::text("_MainMenu_Paste"))->trigger();
    EXPECT_EQ(field->text(), QStringLiteral("LundLund"));
    // A read-only field takes no paste.
    field->setReadOnly(true);
    EXPECT_FALSE(MMT::entry(edit, MMT::text("_MainMenu_Paste"))->isEnabled());

    // The name fields of the edit sheets are combo boxes that keep the focus
    // themselves and edit through their own line edit: the commands reach it.
    auto* name = new LightBorderedAutoCompletitionComboBox(QRectF(0, 30, 200, 24), window->contentView());
    name->setEditText(QStringLiteral("Hans"));
    name->show();
    ASSERT_TRUE(window->makeFirstResponder(name));
    name->lineEdit()->deselect();
    EXPECT_FALSE(MMT::entry(edit, MMT::text("_MainMenu_Cut"))->isEnabled());
    // The clipboard still holds the text cut from the first field, so Paste is available although
    // nothing is selected here.
    EXPECT_TRUE(MMT::entry(edit, MMT::text("_MainMenu_Paste"))->isEnabled());
    QAction* selectAll = MMT::entry(edit, MMT::text("_MainMenu_SelectAll"));
    ASSERT_TRUE(selectAll->isEnabled());
    selectAll->trigger();
    EXPECT_EQ(name->lineEdit()->selectedText(), QStringLiteral("Hans"));
    QAction* copy = MMT::entry(edit, MMT::text("_MainMenu_Copy"));
    ASSERT_TRUE(copy->isEnabled());
    copy->trigger();
    QAction* paste = MMT::entry(edit, MMT::text("_MainMenu_Paste"));
    ASSERT_TRUE(paste->isEnabled());
    // Drops the selection and moves the cursor to the end. With "Hans" still selected, the paste
    // would replace it and the text would stay "Hans" instead of becoming "HansHans".
    name->lineEdit()->end(false);
    paste->trigger();
    EXPECT_EQ(name->currentText(), QStringLiteral("HansHans"));
    // Delete needs a selection to work on; with all of it selected, the text must end up empty.
    name->lineEdit()->selectAll();
    QAction* remove = MMT::entry(edit, MMT::text("_MainMenu_Delete"));
    ASSERT_TRUE(remove->isEnabled());
    remove->trigger();
    EXPECT_EQ(name->currentText(), QString());
}

// Saves pictures for looking at and doesn't compare them with anything. It fails only if a
// document can't be opened or a picture can't be written.
TEST_F(MainMenuTest, RenderATreeWindowWithItsBar)
{
    const QString dir = qEnvironmentVariable("MAIN_MENU_RENDER_DIR");
    // Skipped unless the variable names a directory, so an ordinary run writes no files.
    if (dir.isEmpty()) GTEST_SKIP() << "set MAIN_MENU_RENDER_DIR to render";
    MyDocument* document = openTree(QStringLiteral("Render Tree"), {QStringLiteral("Anna")});
    ASSERT_NE(document, nullptr);
    Platform::Window* window = document->mainWindowAsWindow();
    // The bar's height is added to the window's, so the content keeps 640 whatever height the bar
    // has.
    window->resize(1000, 640 + window->menuBarHeight());
    Testing::advance(2);
    EXPECT_TRUE(window->grab().save(QDir(dir).filePath(QStringLiteral("main-menu-window.png"))));
    QMenu* file = barMenu(window, "_MainMenu_File");
    emit file->aboutToShow();
    // The menu is never popped up, so its size has to be worked out from the refreshed entries
    // before it is grabbed.
    file->adjustSize();
    EXPECT_TRUE(file->grab().save(QDir(dir).filePath(QStringLiteral("main-menu-file.png"))));
    QMenu* edit = barMenu(window, "_MainMenu_Edit");
    emit edit->aboutToShow();
    edit->adjustSize();
    EXPECT_TRUE(edit->grab().save(QDir(dir).filePath(QStringLiteral("main-menu-edit.png"))));
}

#include "MainMenuTest.moc"
