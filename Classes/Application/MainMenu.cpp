/*
 * Builds a window's menu bar, installs its keyboard shortcuts and carries out the commands that
 * nobody else in the responder chain takes. installInWindow() makes the menu model with build(),
 * converts its submenus to Qt menus and then adds the shortcuts, which look their item up in that
 * model. The standard commands offer themselves to the chain first through forwardToChain(), and
 * validateMenuItem() keeps to the same order, so an item is judged by the receiver that would act
 * on it. Menus whose content changes are refilled by menuNeedsUpdate(), which knows them by object
 * name.
 */
#include "Classes/Application/MainMenu.h"

#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PrintInfo.h"
#include "Platform/UI/ResponderChain.h"
#include "Platform/UI/Window.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>

namespace MainMenuCpp {

using Platform::Menu;
using Platform::MenuItem;

const QString TableName = QStringLiteral("MainMenu");
// Object names, not titles, identify the menus that are refilled, because the titles are
// translated.
const QString OpenRecentMenuName = QStringLiteral("OpenRecentMenu");
const QString WindowMenuName = QStringLiteral("WindowMenu");
const QString TreeMenuName = QStringLiteral("TreeMenu");
// fillShareItem() finds the sharing item by this tag, since the item has no action to search for.
constexpr qint64 ShareItemTag = 160;

QString text(const QString& key)
{
    return Platform::localizedString(key, TableName);
}

// The actions the system's own responders answer in other toolkits; here
// MainMenu stands in for them unless someone in the chain answers first.
bool isStandardResponderAction(const QString& action)
{
    // validateMenuItem() looks for another receiver just for the actions listed here. Others that
    // target MainMenu, such as "showPreferences:" and "toggleSidebar:", are decided by MainMenu
    // itself.
    static const QStringList actions = {
        QStringLiteral("saveDocument:"), QStringLiteral("revertDocumentToSaved:"), QStringLiteral("performClose:"),
        QStringLiteral("performMiniaturize:"), QStringLiteral("printDocument:"), QStringLiteral("runPageLayout:"),
        QStringLiteral("terminate:"), QStringLiteral("undo:"), QStringLiteral("redo:"), QStringLiteral("cut:"),
        QStringLiteral("copy:"), QStringLiteral("paste:"), QStringLiteral("delete_:"), QStringLiteral("selectAll:"),
    };
    return actions.contains(action);
}

// One row of a menu table. It holds bare pointers, so the texts must stay alive until addItems()
// has returned. The last member may be left out and then means the Command key.
struct ItemSpec {
    const char* titleKey;  // empty: a separator
    const char* action;
    const char* key;       // key equivalent (an upper-case letter adds Shift)
    bool standard;         // targets the window's MainMenu
    quint64 modifiers = Platform::EventModifierCommand;
};

void addItems(Menu* menu, QObject* standardTarget, std::initializer_list<ItemSpec> specs)
{
    for (const ItemSpec& spec : specs) {
        if (!*spec.titleKey) {
            menu->addItem(MenuItem::separatorItem());
            continue;
        }
        // The key is read as UTF-8 because the arrow keys are characters outside Latin-1; title
        // keys and actions are plain ASCII.
        MenuItem* item = menu->addItemWithTitle(text(QString::fromLatin1(spec.titleKey)), QString::fromLatin1(spec.action),
                                                QString::fromUtf8(spec.key));
        item->setKeyEquivalentModifierMask(spec.modifiers);
        // Items not marked standard keep no target of their own, which leaves their receiver to be
        // found through the responder chain.
        if (spec.standard) item->setTarget(standardTarget);
    }
}

// Adds an empty submenu under a translated title and returns it for filling. The title goes to
// both the item in the bar and the menu itself.
Menu* addMenu(Menu* bar, const char* titleKey)
{
    const QString title = text(QString::fromLatin1(titleKey));
    auto* menu = new Menu(title);
    bar->addItemWithTitle(title)->setSubmenu(menu);
    return menu;
}

// --- focused text fields ---------------------------------------------------

bool isText(QWidget* widget)
{
    return qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget);
}

// Has three answers: yes, no, and no value for a widget that is not a text field. QTextEdit and
// QPlainTextEdit keep their history in the document, so it is asked there.
std::optional<bool> undoAvailable(QWidget* widget, bool redo)
{
    if (auto* line = qobject_cast<QLineEdit*>(widget)) return redo ? line->isRedoAvailable() : line->isUndoAvailable();
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        return redo ? edit->document()->isRedoAvailable() : edit->document()->isUndoAvailable();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget))
        return redo ? plain->document()->isRedoAvailable() : plain->document()->isUndoAvailable();
    return std::nullopt;
}

// A database shows its own name without more; any other file shows its file name with the
// extension. For a URL that is not local this is the part after the last slash.
QString recentTitle(const QUrl& url)
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    if (MyDocumentController::isDatabaseFile(path)) return MyDocumentController::databaseNameForURL(url);
    return QFileInfo(path).fileName();
}

} // namespace MainMenuCpp

namespace MMC = MainMenuCpp;

// The window becomes the parent, which lets forWindow() find the object again and ends its life
// with the window.
MainMenu::MainMenu(Platform::Window* window)
    : QObject(window)
    , window_(window)
{
    setObjectName(QStringLiteral("MainMenu"));
}

// The shortcuts are children of the window, not of this object, so they would outlive a replaced
// menu and compete with the new ones for the same keys. The pointers turn null if the window
// deleted a shortcut first, and deleting null does nothing.
MainMenu::~MainMenu()
{
    for (const QPointer<QShortcut>& shortcut : std::as_const(shortcuts_)) delete shortcut.data();
}

// Searches direct children only, so a MainMenu deeper in the object tree is not mistaken for this
// window's.
MainMenu* MainMenu::forWindow(const Platform::Window* window)
{
    return window ? window->findChild<MainMenu*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

MainMenu* MainMenu::installInWindow(Platform::Window* window)
{
    if (!window) return nullptr;
    // The old menu goes first: its destructor removes its shortcuts, and forWindow() would
    // otherwise find two objects. On a window without one this deletes null.
    delete forWindow(window);
    auto* mainMenu = new MainMenu(window);
    mainMenu->menu_ = mainMenu->build();
    auto* bar = new QMenuBar;
    bar->setFont(mainMenu->menu_->font());
    for (Platform::MenuItem* item : mainMenu->menu_->items())
        if (Platform::Menu* submenu = item->submenu()) bar->addMenu(submenu->toQMenu(bar));
    window->setMenuBar(bar);
    mainMenu->menuBar_ = bar;
    // Comes after menu_ is set, since installShortcuts() walks that model and does nothing without
    // it.
    mainMenu->installShortcuts();
    return mainMenu;
}

QMenuBar* MainMenu::menuBar() const
{
    return menuBar_.data();
}

// An index outside the bar, such as -1 or the number of menus, gives null, as does a bar that has
// been destroyed.
QMenu* MainMenu::qMenuAt(qsizetype index) const
{
    if (!menuBar_) return nullptr;
    const QList<QAction*> actions = menuBar_->actions();
    return index >= 0 && index < actions.size() ? actions.at(index)->menu() : nullptr;
}

// Returns the model without showing it. The items marked true in the tables target this object,
// and the Open Recent, Tree and Window menus take it as delegate.
std::unique_ptr<Platform::Menu> MainMenu::build()
{
    using Platform::EventModifierCommand;
    using Platform::EventModifierOption;
    using Platform::Menu;
    using Platform::MenuItem;
    auto bar = std::make_unique<Menu>(QStringLiteral("MainMenu"));

    Menu* file = MMC::addMenu(bar.get(), "_MainMenu_File");
    MMC::addItems(file, this, {
        {"_MainMenu_NewTree", "newDocument:", "n", false},
        {"_MainMenu_Open", "openDocument:", "o", false},
    });
    auto* recent = new Menu(MMC::text(QStringLiteral("_MainMenu_OpenRecent")));
    recent->setObjectName(MMC::OpenRecentMenuName);
    recent->setDelegate(this);
    file->addItemWithTitle(recent->title())->setSubmenu(recent);
    // Filled once now, so the submenu has its content before the delegate is first asked to update
    // it.
    fillOpenRecentMenu(recent);
    // Page Setup has an upper-case "P", which adds Shift and keeps it apart from Print with "p".
    // Redo and Undo differ in the same way.
    MMC::addItems(file, this, {
        {"_MainMenu_ImportGedcomFile", "importGedcomFile:", "", false},
        {"", "", "", false},
        {"_MainMenu_AddGedcomFile", "addGedcomFile:", "", false},
        {"_MainMenu_MergeGedcomFile", "mergeGedcomFile:", "", false},
        {"_MainMenu_ImportAddressBook", "openAdressBookImport:", "", false},
        {"_MainMenu_ExportTreePackage", "exportQVZ:", "", false},
        {"_MainMenu_CreateBackup", "createBackup:", "", false},
        {"_MainMenu_ManageBackups", "showBackupManager:", "", false},
        {"", "", "", false},
        {"_MainMenu_Close", "performClose:", "w", true},
        {"_MainMenu_Save", "saveDocument:", "s", true},
        {"_MainMenu_RevertToSaved", "revertDocumentToSaved:", "", true},
        {"", "", "", false},
        {"_MainMenu_PageSetup", "runPageLayout:", "P", true},
        {"_MainMenu_Print", "printDocument:", "p", true},
        {"", "", "", false},
        {"_MainMenu_Quit", "terminate:", "q", true},
    });

    Menu* edit = MMC::addMenu(bar.get(), "_MainMenu_Edit");
    MMC::addItems(edit, this, {
        {"_MainMenu_Undo", "undo:", "z", true},
        {"_MainMenu_Redo", "redo:", "Z", true},
        {"", "", "", false},
        {"_MainMenu_Cut", "cut:", "x", true},
        {"_MainMenu_Copy", "copy:", "c", true},
        {"_MainMenu_Paste", "paste:", "v", true},
        {"_MainMenu_Delete", "delete_:", "", true},
        {"_MainMenu_SelectAll", "selectAll:", "a", true},
        {"", "", "", false},
        {"_MainMenu_Find", "performSearch:", "f", false},
        {"", "", "", false},
        {"_MainMenu_Preferences", "showPreferences:", ",", true},
    });

    const QString left(QChar(ushort(Platform::LeftArrowFunctionKey)));
    const QString right(QChar(ushort(Platform::RightArrowFunctionKey)));
    // ItemSpec keeps the pointers from constData(), so these arrays need names; temporaries would
    // be gone before addItems() read them.
    const QByteArray leftKey = left.toUtf8();
    const QByteArray rightKey = right.toUtf8();
    Menu* view = MMC::addMenu(bar.get(), "_MainMenu_View");
    // Back and Forward replace the default Command key with Option.
    MMC::addItems(view, this, {
        {"_MainMenu_Back", "goBackInHistory:", leftKey.constData(), false, EventModifierOption},
        {"_MainMenu_Forward", "goForwardInHistory:", rightKey.constData(), false, EventModifierOption},
        {"", "", "", false},
        {"_MainMenu_ClosePane", "closeCurrentPane:", "", false},
        {"_MainMenu_OpenPaneInNewWindow", "createDeferredWindow:", "", false},
        {"", "", "", false},
        {"_MainMenu_CollapseSidebar", "toggleSidebar:", "", true},
    });

    Menu* tree = MMC::addMenu(bar.get(), "_MainMenu_Tree");
    tree->setObjectName(MMC::TreeMenuName);
    tree->setDelegate(this);
    MMC::addItems(tree, this, {
        {"_MainMenu_Labels", "openEditLabelsSheet:", "", false},
        {"_MainMenu_SourceRepositories", "openEditSourceRepositoriesSheet:", "", false},
        {"", "", "", false},
        {"_MainMenu_MergeDuplicatePersons", "openMergePersonsSheet:", "", false},
        {"_MainMenu_SearchAndReplace", "openSearchAndReplaceSheet:", "", false},
        {"_MainMenu_FindMissingCoordinates", "openFindMissingCoordinatesForPlacesSheet:", "", false},
        {"", "", "", false},
        {"_MainMenu_SetKekuleNumber", "setKekuleNumber:", "", false},
        {"_MainMenu_ResetKekuleNumbers", "resetKekuleNumbers:", "", false},
        {"", "", "", false},
        {"_MainMenu_Slideshow", "showSlideshowConfigurationSheet:", "", false},
    });
    // The sharing commands of a tree in the cloud folder; shown only for such a tree.
    MenuItem* share = tree->addItemWithTitle(Platform::localizedString(QStringLiteral("_MainWindow_ShareICloudDatabase")));
    share->setTag(MMC::ShareItemTag);
    // Stays hidden until fillShareItem() finds a sharing menu for the window's document.
    share->setHidden(true);

    Menu* windowMenu = MMC::addMenu(bar.get(), "_MainMenu_Window");
    windowMenu->setObjectName(MMC::WindowMenuName);
    windowMenu->setDelegate(this);
    // Minimize has to remain the only fixed item here, because fillWindowMenu() keeps the first
    // item and removes the rest.
    MMC::addItems(windowMenu, this, {{"_MainMenu_Minimize", "performMiniaturize:", "m", true}});

    Menu* help = MMC::addMenu(bar.get(), "_MainMenu_Help");
    MMC::addItems(help, this, {
        {"_MainMenu_Help_Help", "showHelp:", "", false},
        {"_MainMenu_QuickStartGuide", "openQuickstartGuide:", "", false},
        {"_MainMenu_VideoTutorials", "openVideoTutorials:", "", false},
        {"_MainMenu_FAQs", "openFAQs:", "", false},
        {"", "", "", false},
        {"_MainMenu_SendFeedback", "sendFeedback:", "", false},
    });
    return bar;
}

// Searches depth first and returns the first match. A null menu ends the recursion, so items
// without a submenu need no test before the call. Where several items share an action, as the
// recent documents do, the later ones are not reached.
Platform::MenuItem* MainMenu::itemWithAction(const Platform::Menu* menu, const QString& action)
{
    if (!menu) return nullptr;
    for (Platform::MenuItem* item : menu->items()) {
        if (item->action() == action) return item;
        if (Platform::MenuItem* found = itemWithAction(item->submenu(), action)) return found;
    }
    return nullptr;
}

void MainMenu::installShortcuts()
{
    // Old shortcuts go before new ones are made, so that calling this again does not leave two on
    // one key.
    for (const QPointer<QShortcut>& shortcut : std::as_const(shortcuts_)) delete shortcut.data();
    shortcuts_.clear();
    if (!window_ || !menu_) return;
    // A std::function is used because the lambda has to call itself by name. Capturing by
    // reference is enough, as the walk ends before this method returns.
    std::function<void(const Platform::Menu*)> visit = [&](const Platform::Menu* menu) {
        for (Platform::MenuItem* item : menu->items()) {
            if (item->submenu()) visit(item->submenu());
            const QString keys = item->keyEquivalentText();
            // An item needs both a key and an action to get a shortcut; separators and plain
            // submenu items have no action.
            if (keys.isEmpty() || item->action().isEmpty()) continue;
            auto* shortcut = new QShortcut(QKeySequence(keys), window_.data());
            // Limits the keys to the window they were made for, so that windows with the same menu
            // do not compete.
            shortcut->setContext(Qt::WindowShortcut);
            const QString action = item->action();
            // Found anew at each press: the menus that rebuild themselves drop their items.
            connect(shortcut, &QShortcut::activated, this, [this, action] {
                if (Platform::MenuItem* current = itemWithAction(menu_.get(), action))
                    Platform::Menu::performActionForItem(current);
            });
            shortcuts_ << shortcut;
        }
    };
    visit(menu_.get());
}

// --- helpers -------------------------------------------------------------------

Platform::Document* MainMenu::document() const
{
    return window_ ? qobject_cast<Platform::Document*>(window_->document()) : nullptr;
}

// Counts this object as no target. Otherwise forwardToChain() would send the action back to the
// method that had just called it, without end.
QObject* MainMenu::chainTarget(const QString& action, QObject* sender) const
{
    QObject* target = Platform::ResponderChain::targetForAction(action, nullptr, sender);
    return target == this ? nullptr : target;
}

// Returns true once another receiver has taken the action. On false, the calling command goes on
// with its own handling.
bool MainMenu::forwardToChain(const QString& action, QObject* sender)
{
    QObject* target = chainTarget(action, sender);
    return target && Platform::Menu::sendAction(action, target, sender);
}

// Walks from the key window up through its sheet parents. With an alert on a sheet on this window,
// the walk goes alert, sheet, window, and the alert is returned as the place where the user is
// working. If the walk never meets this window, the window itself is the answer.
Platform::Window* MainMenu::commandWindow() const
{
    Platform::Window* key = Platform::Window::keyWindow();
    for (Platform::Window* w = key; w; w = w->sheetParent())
        if (w == window_) return key;
    return window_.data();
}

Platform::UndoManager* MainMenu::undoManager() const
{
    Platform::Window* window = commandWindow();
    Platform::UndoManager* manager = window ? window->undoManager() : nullptr;
    // A sheet that keeps no undo manager of its own undoes its window's changes.
    if (!manager && window != window_ && window_) manager = window_->undoManager();
    return manager;
}

// Returns the focused text field if it has the given method, otherwise null. The name must be a
// full signature such as "undo()", because indexOfMethod() compares signatures.
QWidget* MainMenu::focusWidgetAnswering(const char* slot) const
{
    Platform::Window* window = commandWindow();
    QWidget* focus = window ? window->focusWidget() : nullptr;
    if (!focus || !MMC::isText(focus)) return nullptr;
    return focus->metaObject()->indexOfMethod(slot) >= 0 ? focus : nullptr;
}

// --- standard commands ---------------------------------------------------------

void MainMenu::saveDocument(QObject* sender)
{
    // The pattern of the commands below: a receiver in the chain goes first, and the window's own
    // document is the fallback.
    if (forwardToChain(QStringLiteral("saveDocument:"), sender)) return;
    if (Platform::Document* doc = document()) doc->saveDocument();
}

void MainMenu::revertDocumentToSaved(QObject* sender)
{
    if (forwardToChain(QStringLiteral("revertDocumentToSaved:"), sender)) return;
    auto* doc = qobject_cast<MyDocument*>(document());
    // Without unsaved changes there is nothing to lose or restore, so no question is asked.
    if (!doc || !doc->isDocumentEdited()) return;
    auto* alert = new Platform::Alert;
    alert->setMessageText(Platform::format(MMC::text(QStringLiteral("_MainMenu_RevertMessage")), doc->displayName()));
    alert->setInformativeText(MMC::text(QStringLiteral("_MainMenu_RevertInformative")));
    // Revert is added first and therefore answers with AlertFirstButtonReturn, the code the
    // handler tests; Cancel gives another code and nothing happens.
    alert->addButtonWithTitle(MMC::text(QStringLiteral("_MainMenu_RevertButton")));
    alert->addButtonWithTitle(MMC::text(QStringLiteral("_MainMenu_CancelButton")));
    // The document may be closed while the alert is up, and the pointer then turns null.
    QPointer<MyDocument> guarded(doc);
    alert->beginSheetModalForWindow(doc->windowForSheet(), [guarded](int response) {
        if (guarded && response == Platform::AlertFirstButtonReturn) guarded->revertDocumentToSaved();
    });
}

void MainMenu::performClose(QObject* sender)
{
    if (forwardToChain(QStringLiteral("performClose:"), sender)) return;
    // A close event, as the window's close button sends: the document may ask first.
    if (window_) window_->close();
}

void MainMenu::performMiniaturize(QObject* sender)
{
    if (forwardToChain(QStringLiteral("performMiniaturize:"), sender)) return;
    if (window_) window_->showMinimized();
}

void MainMenu::printDocument(QObject* sender)
{
    if (forwardToChain(QStringLiteral("printDocument:"), sender)) return;
    if (Platform::Document* doc = document()) doc->printDocument();
}

void MainMenu::runPageLayout(QObject* sender)
{
    if (forwardToChain(QStringLiteral("runPageLayout:"), sender)) return;
    Platform::Document* doc = document();
    if (!doc) return;
    // The dialog works on this local value, and the document receives it only when runPageLayout()
    // returns true.
    Platform::PrintInfo info = doc->printInfo();
    if (Platform::runPageLayout(info, window_)) doc->setPrintInfo(info);
}

void MainMenu::terminate(QObject* sender)
{
    if (forwardToChain(QStringLiteral("terminate:"), sender)) return;
    // This window (and this object) may be gone once the documents have closed.
    Platform::DocumentController::sharedDocumentController()->closeAllDocumentsWithDelegate([](bool didCloseAll) {
        // The handler captures nothing, so it can still run after this object has gone. If a
        // document stays open, didCloseAll is false and the application keeps running.
        if (didCloseAll) QCoreApplication::quit();
    });
}

void MainMenu::undo(QObject* sender)
{
    if (forwardToChain(QStringLiteral("undo:"), sender)) return;
    // A focused text field comes before the window's undo manager, but only while it has something
    // to undo. With an empty history in the field, the command goes on to the manager's last
    // change.
    if (QWidget* focus = focusWidgetAnswering("undo()"); focus && MMC::undoAvailable(focus, false).value_or(false)) {
        // The three text classes share no base class with an undo method, so the slot is called by
        // name.
        QMetaObject::invokeMethod(focus, "undo");
        return;
    }
    if (Platform::UndoManager* manager = undoManager(); manager && manager->canUndo()) manager->undo();
}

void MainMenu::redo(QObject* sender)
{
    if (forwardToChain(QStringLiteral("redo:"), sender)) return;
    // Follows undo() step by step with the redo history; the two must keep the same order as the
    // undo branch in validateMenuItem().
    if (QWidget* focus = focusWidgetAnswering("redo()"); focus && MMC::undoAvailable(focus, true).value_or(false)) {
        QMetaObject::invokeMethod(focus, "redo");
        return;
    }
    if (Platform::UndoManager* manager = undoManager(); manager && manager->canRedo()) manager->redo();
}

void MainMenu::cut(QObject* sender)
{
    // The editing commands from here to selectAll() have no fallback: without a receiver in the
    // chain nothing happens, and validateMenuItem() disables the item.
    forwardToChain(QStringLiteral("cut:"), sender);
}

void MainMenu::copy(QObject* sender)
{
    forwardToChain(QStringLiteral("copy:"), sender);
}

void MainMenu::paste(QObject* sender)
{
    forwardToChain(QStringLiteral("paste:"), sender);
}

void MainMenu::delete_(QObject* sender)
{
    // The underscore is there because delete is a C++ keyword, and the action string has to carry
    // it too.
    forwardToChain(QStringLiteral("delete_:"), sender);
}

void MainMenu::selectAll(QObject* sender)
{
    forwardToChain(QStringLiteral("selectAll:"), sender);
}

void MainMenu::showPreferences(QObject* sender)
{
    MyDocumentController* controller = MyDocumentController::shared();
    // Sends "open:" straight to the preferences controller, without a search of the chain. A
    // missing controller ends the command.
    if (QObject* preferences = controller ? controller->preferenceWindowController() : nullptr)
        Platform::Menu::sendAction(QStringLiteral("open:"), preferences, sender);
}

void MainMenu::openRecentDocument(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    // The URL is the one fillOpenRecentMenu() stored in the item. A sender that is not a menu item
    // yields an empty URL and nothing is opened.
    const QUrl url = item ? item->representedObject().toUrl() : QUrl();
    if (url.isEmpty()) return;
    Platform::DocumentController* controller = Platform::DocumentController::sharedDocumentController();
    // The handler may run later, so it checks that the controller still exists before it presents
    // the error.
    QPointer<Platform::DocumentController> guarded(controller);
    controller->openDocumentWithContentsOfURL(url, true, [guarded](Platform::Document*, bool, const Platform::Error* error) {
        if (guarded && error && !error->isNull()) guarded->presentError(*error);
    });
}

void MainMenu::clearRecentDocuments(QObject*)
{
    Platform::DocumentController::sharedDocumentController()->clearRecentDocuments();
}

void MainMenu::toggleSidebar(QObject*)
{
    // In a window that is not a MainWindow the cast gives null and the command does nothing.
    if (auto* mainWindow = qobject_cast<MainWindow*>(window_.data()))
        mainWindow->setMainFunctionsListCollapsed(!mainWindow->mainFunctionsListCollapsed());
}

void MainMenu::makeKeyAndOrderFront(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    // The item holds the window through a QPointer, which reads as null if the window was closed
    // after the menu was filled.
    auto* target = item ? qobject_cast<Platform::Window*>(item->representedObject().value<QPointer<QObject>>().data()) : nullptr;
    if (!target) return;
    // A minimized window is restored first, so that it is visible when it becomes the key window.
    if (target->isMinimized()) target->showNormal();
    target->makeKeyAndOrderFront();
}

// --- validation --------------------------------------------------------------

bool MainMenu::validateMenuItem(Platform::MenuItem* item)
{
    if (!item) return false;
    const QString action = item->action();
    if (MMC::isStandardResponderAction(action) && chainTarget(action, item)) {
        // Someone in the chain takes it: that receiver decides.
        const QPointer<QObject> own = item->target();
        // The target is taken off for the question, as the item would otherwise still name this
        // object and not the receiver in the chain. It is put back afterwards, so the item is
        // unchanged for the next use.
        item->setTarget(nullptr);
        const bool enabled = Platform::ResponderChain::validateMenuItem(item);
        item->setTarget(own);
        return enabled;
    }
    Platform::Document* doc = document();
    auto* tree = qobject_cast<MyDocument*>(doc);
    // Any document is enough for these three; a MyDocument must agree as well.
    if (action == QLatin1String("saveDocument:") || action == QLatin1String("printDocument:")
        || action == QLatin1String("runPageLayout:"))
        return doc && (!tree || tree->validateMenuItem(item));
    // A tree without a file has no saved state to return to, so an empty URL disables the item
    // even when there are changes.
    if (action == QLatin1String("revertDocumentToSaved:"))
        return tree && tree->isDocumentEdited() && !tree->fileURL().isEmpty() && tree->validateMenuItem(item);
    if (action == QLatin1String("performClose:") || action == QLatin1String("performMiniaturize:")) return !window_.isNull();
    if (action == QLatin1String("terminate:")) return true;
    if (action == QLatin1String("undo:") || action == QLatin1String("redo:")) {
        const bool redo = action == QLatin1String("redo:");
        Platform::UndoManager* undoManager = this->undoManager();
        // Uses the same test as undo() and redo(), so the item describes what the command would
        // act on.
        if (QWidget* focus = focusWidgetAnswering(redo ? "redo()" : "undo()"); focus && MMC::undoAvailable(focus, redo).value_or(false)) {
            // The plain title is set again because an earlier validation may have left the undo
            // manager's title in the item.
            item->setTitle(MMC::text(redo ? QStringLiteral("_MainMenu_Redo") : QStringLiteral("_MainMenu_Undo")));
            return true;
        }
        if (!undoManager) {
            item->setTitle(MMC::text(redo ? QStringLiteral("_MainMenu_Redo") : QStringLiteral("_MainMenu_Undo")));
            return false;
        }
        item->setTitle(redo ? undoManager->redoMenuItemTitle() : undoManager->undoMenuItemTitle());
        return redo ? undoManager->canRedo() : undoManager->canUndo();
    }
    // Enabled when the object showPreferences() would address really answers "open:".
    if (action == QLatin1String("showPreferences:")) {
        MyDocumentController* controller = MyDocumentController::shared();
        QObject* preferences = controller ? controller->preferenceWindowController() : nullptr;
        return Platform::Menu::answersAction(preferences, QStringLiteral("open:"), item->metaObject());
    }
    if (action == QLatin1String("openRecentDocument:")) return item->representedObject().toUrl().isValid();
    if (action == QLatin1String("clearRecentDocuments:"))
        return !Platform::DocumentController::sharedDocumentController()->recentDocumentURLs().isEmpty();
    // The check mark stands for a collapsed sidebar and is refreshed with each validation.
    if (action == QLatin1String("toggleSidebar:")) {
        auto* mainWindow = qobject_cast<MainWindow*>(window_.data());
        item->setState(mainWindow && mainWindow->mainFunctionsListCollapsed() ? Platform::ControlStateValueOn
                                                                            : Platform::ControlStateValueOff);
        return mainWindow != nullptr;
    }
    // Checks the window that is key now. If the window behind the item is gone, the item loses its
    // check mark and is disabled.
    if (action == QLatin1String("makeKeyAndOrderFront:")) {
        auto* target = qobject_cast<Platform::Window*>(item->representedObject().value<QPointer<QObject>>().data());
        item->setState(target && target->isKeyWindow() ? Platform::ControlStateValueOn : Platform::ControlStateValueOff);
        return target != nullptr;
    }
    // Reached by unknown actions and by standard ones such as "cut:" for which the chain had no
    // receiver.
    return false;
}

// --- menus made as they open -------------------------------------------------------

void MainMenu::menuNeedsUpdate(Platform::Menu* menu)
{
    // The other menus keep the items build() gave them and are left alone here.
    if (!menu) return;
    if (menu->objectName() == MMC::OpenRecentMenuName)
        fillOpenRecentMenu(menu);
    else if (menu->objectName() == MMC::WindowMenuName)
        fillWindowMenu(menu);
    else if (menu->objectName() == MMC::TreeMenuName)
        fillShareItem(menu);
}

void MainMenu::fillOpenRecentMenu(Platform::Menu* menu)
{
    // The old items are dropped at each refill, so no pointer to one of them may be kept across
    // openings.
    menu->removeAllItems();
    for (const QUrl& url : Platform::DocumentController::sharedDocumentController()->recentDocumentURLs()) {
        Platform::MenuItem* item = menu->addItemWithTitle(MMC::recentTitle(url), QStringLiteral("openRecentDocument:"));
        item->setTarget(this);
        item->setRepresentedObject(url);
        // Two recent files can share a title; the full path tells them apart.
        item->setToolTip(url.isLocalFile() ? url.toLocalFile() : url.toString());
    }
    // The separator appears only below actual entries, so an empty list shows just the item that
    // clears it.
    if (menu->numberOfItems() > 0) menu->addItem(Platform::MenuItem::separatorItem());
    menu->addItemWithTitle(MMC::text(QStringLiteral("_MainMenu_ClearMenu")), QStringLiteral("clearRecentDocuments:"))
        ->setTarget(this);
}

void MainMenu::fillWindowMenu(Platform::Menu* menu)
{
    // The first item (Minimize) stays; the list of windows follows it.
    while (menu->numberOfItems() > 1) menu->removeItemAtIndex(menu->numberOfItems() - 1);
    QList<Platform::Window*> windows;
    // Windows that cannot become main or have no title are left out, as their entries would be
    // useless or blank.
    for (Platform::Window* window : Platform::Window::orderedWindows())
        if (window->canBecomeMainWindow() && !window->title().isEmpty()) windows << window;
    // Returns before the separator is added, so Minimize is not followed by a stray line.
    if (windows.isEmpty()) return;
    menu->addItem(Platform::MenuItem::separatorItem());
    for (Platform::Window* window : windows) {
        Platform::MenuItem* item = menu->addItemWithTitle(window->title(), QStringLiteral("makeKeyAndOrderFront:"));
        item->setTarget(this);
        // Held weakly: the window may close while the menu is open.
        item->setRepresentedObject(QVariant::fromValue(QPointer<QObject>(window)));
    }
}

void MainMenu::fillShareItem(Platform::Menu* menu)
{
    // Gives null if the menu has no item with the tag, and the menu is then left as it is.
    Platform::MenuItem* share = menu->itemWithTag(MMC::ShareItemTag);
    if (!share) return;
    MyDocumentController* controller = MyDocumentController::shared();
    Platform::Document* doc = document();
    std::unique_ptr<Platform::Menu> sharing =
        controller && doc && !doc->fileURL().isEmpty() ? controller->iCloudSharingMenuForiCloudDatabaseAtURL(doc->fileURL())
                                                       : nullptr;
    // Must come before release(), which empties the pointer this test reads.
    share->setHidden(!sharing);
    // Hands the new menu over to the item. Without a sharing menu this passes null, so the submenu
    // of an earlier opening does not stay attached.
    share->setSubmenu(sharing.release());
}

#include "moc_MainMenu.cpp"
