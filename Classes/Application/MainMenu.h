#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QMenu;
class QMenuBar;
class QShortcut;

namespace Platform {
class Document;
class UndoManager;
class Menu;
class MenuItem;
class Window;
}

// The application's menu bar. On Linux there is no global menu bar: every
// tree window (and every pane window) carries its own, made when the window
// is made (MainMenu::installInWindow in the windows' nib builders). The
// start-up window has none; it has its own buttons.
//
// The menus are a Platform::Menu tree (File, Edit, View, Tree, Window,
// Help) whose items name their actions by selector. Items without a target
// go through the responder chain (first responder, window, window
// controller, document, then the application delegate, which is the shared
// document controller), so the tree's commands reach MyDocument, the pane
// commands the window and the help, backup manager and file commands the
// document controller. Commands that the system's own classes answer in
// other toolkits (saving, closing, printing, undo, the clipboard, quitting,
// the preferences, recent files, the window list) target the window's
// MainMenu, which hands them on to a receiver in the chain when there is one
// and otherwise does the standard thing for the window, its document or its
// focused text field. The clipboard commands and Select All reach the field
// being edited through the chain, whose field editor answers them
// (Platform::FieldEditorResponder).
//
// Every item is validated along the same chain each time its menu opens, and
// before a key equivalent fires: a document command whose dialog class is
// not registered stays disabled, as MyDocument answers. The Open Recent,
// Window and sharing menus are made anew each time they open.
//
// Ownership: a MainMenu is a child of its window; it owns its menu tree, and
// the window owns the bar. Main thread only.
class MainMenu : public QObject {
    Q_OBJECT

public:
    explicit MainMenu(Platform::Window* window);
    ~MainMenu() override;

    // Gives window its menu bar (replacing one it had) and answers the
    // window's MainMenu. Makes sure menus validate and send along the
    // responder chain, with the shared document controller as application
    // delegate when none was set. Null for a null window.
    static MainMenu* installInWindow(Platform::Window* window);
    // The window's MainMenu, or null.
    static MainMenu* forWindow(const Platform::Window* window);

    // A new menu tree as the bar shows it (the caller owns it); the standard
    // commands target this object.
    std::unique_ptr<Platform::Menu> build();

    Platform::Window* window() const { return window_.data(); }
    // The tree behind the bar and the bar itself (null before install).
    Platform::Menu* menu() const { return menu_.get(); }
    QMenuBar* menuBar() const;
    // The QMenu the bar shows for the top-level menu at index, or null.
    QMenu* qMenuAt(qsizetype index) const;

    // The first item of menu or its submenus sending action, or null.
    static Platform::MenuItem* itemWithAction(const Platform::Menu* menu, const QString& action);

    // --- standard commands (each first handed to a receiver in the chain)
    Q_INVOKABLE void saveDocument(QObject* sender);
    // Asks first: the unsaved changes are lost.
    Q_INVOKABLE void revertDocumentToSaved(QObject* sender);
    // As the window's close button: the document may ask to save.
    Q_INVOKABLE void performClose(QObject* sender);
    Q_INVOKABLE void performMiniaturize(QObject* sender);
    Q_INVOKABLE void printDocument(QObject* sender);
    Q_INVOKABLE void runPageLayout(QObject* sender);
    // Closes every document (each may ask to save), then quits.
    Q_INVOKABLE void terminate(QObject* sender);
    Q_INVOKABLE void undo(QObject* sender);
    Q_INVOKABLE void redo(QObject* sender);
    Q_INVOKABLE void cut(QObject* sender);
    Q_INVOKABLE void copy(QObject* sender);
    Q_INVOKABLE void paste(QObject* sender);
    // Named after the selector "delete:".
    Q_INVOKABLE void delete_(QObject* sender);
    Q_INVOKABLE void selectAll(QObject* sender);
    Q_INVOKABLE void showPreferences(QObject* sender);
    // The sender's represented object is the file's URL.
    Q_INVOKABLE void openRecentDocument(QObject* sender);
    Q_INVOKABLE void clearRecentDocuments(QObject* sender);
    // Collapses or expands a tree window's sidebar.
    Q_INVOKABLE void toggleSidebar(QObject* sender);
    // The sender's represented object is the window to bring forward.
    Q_INVOKABLE void makeKeyAndOrderFront(QObject* sender);

    Q_INVOKABLE bool validateMenuItem(Platform::MenuItem* item);
    // Refills the Open Recent, Window and Tree menus as they open.
    Q_INVOKABLE void menuNeedsUpdate(Platform::Menu* menu);

private:
    Platform::Document* document() const;
    // The window the Edit commands act in: the key window when it is this
    // window or a sheet on it, else this window.
    Platform::Window* commandWindow() const;
    // That window's undo manager (Platform::Window::undoManager), else this window's.
    Platform::UndoManager* undoManager() const;
    // A receiver of action in the responder chain other than this object.
    QObject* chainTarget(const QString& action, QObject* sender) const;
    // Hands the action to the chain; false when nobody there answers it.
    bool forwardToChain(const QString& action, QObject* sender);
    // The focused widget of the command window when it has the Qt slot, else null.
    QWidget* focusWidgetAnswering(const char* slot) const;
    void fillOpenRecentMenu(Platform::Menu* menu);
    void fillWindowMenu(Platform::Menu* menu);
    void fillShareItem(Platform::Menu* menu);
    void installShortcuts();

    QPointer<Platform::Window> window_;
    std::unique_ptr<Platform::Menu> menu_;
    QPointer<QMenuBar> menuBar_;
    // Children of the window (a shortcut needs a widget); they go with this object.
    QList<QPointer<QShortcut>> shortcuts_;
};
