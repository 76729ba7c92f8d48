#pragma once

// Drives the real application as a user does, for the smoke test and the
// soak program: its classes registered as at start-up, its document
// controller, trees opened from packages or imported from GEDCOM files, the
// sidebar's functions chosen, rows of lists clicked, bottom-bar buttons
// pressed (and their menus' items chosen), and what a press did read back.
// Runs under the tests' harness (offscreen, virtual clock, scripted alerts).

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class BaseObject;
class ButtonBarButton;
class MainWindowFunctionsListCategory;
class MainWindowFunctionsListItem;
class MyDocument;
class MyDocumentController;
class QAbstractItemView;
class QWidget;
class StartupWindowController;

namespace Platform {
class ManagedObject;
class ManagedObjectContext;
class Menu;
class MenuItem;
} // namespace Platform

namespace AppDriver {

// Registers what the application registers at start-up, every library
// included (later calls do nothing).
void registerApplicationClasses();

// Runs what falls due within the given virtual seconds and Qt's queued
// events (deferred deletes included) in between.
void settle(double seconds = 0.3);

// The application's document controller, wired as at start-up.
class Application {
public:
    Application();
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    MyDocumentController* controller() const { return controller_.get(); }
    // Opens a tree package; null with the reason on failure.
    MyDocument* openTree(const QString& path, QString* error = nullptr);
    // Opens a GEDCOM file as the user does: the naming dialog's proposed name
    // is taken, and the file is imported into a new tree of the databases folder.
    MyDocument* importGedcom(const QString& path, QString* error = nullptr);
    // The sample tree the build makes, copied into the databases folder as
    // the first launch does, and opened.
    MyDocument* openSampleTree(QString* error = nullptr);
    static QString builtSampleTreePath();
    void closeAll();

private:
    std::unique_ptr<MyDocumentController> controller_;
    StartupWindowController* startup_ = nullptr;
};

// ---- the sidebar
struct Function {
    QString category;
    QString identifier;
    QString paneName;
};
// Every function the sidebar shows, category by category.
QList<Function> functions(MyDocument* document);
bool selectFunction(MyDocument* document, const QString& identifier);
QString currentPaneClassName(MyDocument* document);
// Shows the record's edit pane on the current function's path, as a
// double click in a list does; false when the record has none.
bool openEditPane(MyDocument* document, BaseObject* record);

// ---- lists
// The tables and outlines shown in the document's window.
QList<QAbstractItemView*> visibleLists(MyDocument* document);
int rowCount(QAbstractItemView* list);
// Clicks the row (scrolled into view first), as the user does.
void clickRow(QAbstractItemView* list, int row, int clickCount = 1);
QString describeList(QAbstractItemView* list);

// ---- bottom bar and buttons
QList<ButtonBarButton*> bottomBarButtons(MyDocument* document);
QString describeButton(ButtonBarButton* button);
bool isPopUpButton(ButtonBarButton* button);
// The items a pop-up button's menu offers now (enabled, visible, not
// separators; submenus' items included).
QStringList menuItemTitles(ButtonBarButton* button);
// A click on the button; a pop-up button's menu opens and the item with the
// given title is chosen (none when empty).
void press(ButtonBarButton* button, const QString& menuItemTitle = QString());
// A click on any view (its centre), or at a point of it.
void click(QWidget* view, int clickCount = 1);
void clickAt(QWidget* view, const QPoint& point, int clickCount = 1);
// The buttons, pop-up buttons and image buttons the document's window shows
// (bottom bar included), enabled.
QList<QWidget*> visibleControls(MyDocument* document);
// What a menu shown without a chosen title picks: the title from the
// items offered, or empty for none (the default picks none).
void setMenuPicker(std::function<QString(const QStringList& titles)> picker);

// ---- text fields
// The editable one-line fields shown in the document's window and in the
// floating widgets and sheets open over it.
QList<QWidget*> visibleTextFields(MyDocument* document);
// Focuses the field, selects what it holds, types text and ends with the key
// (Qt::Key_Return, Qt::Key_Tab or 0 for none).
void typeInto(QWidget* field, const QString& text, int endKey);

// ---- what a step did
struct Snapshot {
    qint64 floatingWidgets = 0;
    QObject* topmostFloatingWidget = nullptr;
    QList<QPointer<QWidget>> windows;            // visible top-level widgets
    QObject* sheet = nullptr;
    QObject* modalWindow = nullptr;
    int alerts = 0;
    int panels = 0;
    qint64 pathLength = 0;
    QString topPane;
    QObject* pane = nullptr;
    QString function;
    qint64 changedObjects = 0;
    qint64 undoRegistrations = 0;
    qint64 pasteboardChanges = 0;
    int workspaceOpens = 0;
    int menusShown = 0;
    QWidget* focus = nullptr;
    size_t pixels = 0;                           // what the document's window shows
    qint64 persons = 0, families = 0, places = 0, sources = 0, media = 0, toDos = 0;
};
// withPixels: also what the window shows (a rendering of it, which costs).
Snapshot snapshot(MyDocument* document, bool withPixels = true);
// Takes the window's rendering into a snapshot made without it.
void addPixels(Snapshot& snapshot, MyDocument* document);
// What changed between two snapshots, in words; empty when nothing did.
QString difference(const Snapshot& before, const Snapshot& after);

// Closes what a step left open: floating widgets, sheets, modal sessions and
// windows other than the document's own and those in keep.
void dismissAll(MyDocument* document, const QList<QPointer<QWidget>>& keep = {});

// Every registered object's relationships point at objects that exist in
// the context (not deleted, not another context's); the first fault found,
// or empty.
QString checkRelations(Platform::ManagedObjectContext* context);
// The same for one object.
QString checkRelationsOf(Platform::ManagedObjectContext* context, Platform::ManagedObject* object);

// Answers alerts and panels without failing the test: alerts by their last
// button (cancel), panels by cancel; counts what was shown.
void answerEverythingQuietly();

} // namespace AppDriver
