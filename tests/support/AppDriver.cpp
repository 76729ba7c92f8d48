#include "AppDriver.h"

#include "TestSupport.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/Application/StartupWindowController.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/Charts/ClassesChartsRegistration.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/ObjectEditFunctionPaneDescriptions.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "Classes/FunctionPanes/VirtualGlobe/ClassesVirtualGlobeRegistration.h"
#include "Classes/SharedSubViews/QuickAccess/ClassesQuickAccessRegistration.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/Workspace.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/ResponderChain.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

namespace AppDriver {

namespace AppDriverDetail {

int workspaceOpens = 0;
int menusShown = 0;
QString menuChoice; // the title the next menu's chooser picks
std::function<QString(const QStringList&)> menuPicker;
QPointer<Platform::Menu> lastMenu;

Platform::MenuItem* itemTitled(Platform::Menu* menu, const QString& title)
{
    if (!menu) return nullptr;
    for (Platform::MenuItem* item : menu->items()) {
        if (!item || item->isSeparatorItem() || item->isHidden()) continue;
        if (item->hasSubmenu()) {
            if (Platform::MenuItem* found = itemTitled(item->submenu(), title)) return found;
            continue;
        }
        if (item->title() == title && menu->validateItem(item)) return item;
    }
    return nullptr;
}

void collectTitles(Platform::Menu* menu, QStringList& titles)
{
    if (!menu) return;
    for (Platform::MenuItem* item : menu->items()) {
        if (!item || item->isSeparatorItem() || item->isHidden()) continue;
        if (item->hasSubmenu()) {
            collectTitles(item->submenu(), titles);
            continue;
        }
        // A ticked item chooses what is chosen already.
        if (!item->title().isEmpty() && menu->validateItem(item) && item->state() == Platform::ControlStateValueOff)
            titles.append(item->title());
    }
}

void installHooks()
{
    static bool installed = false;
    if (installed) return;
    installed = true;
    // Nothing may open a browser or a file manager; count what would.
    Platform::Workspace::sharedWorkspace().setOpenHandlerForTesting([](const QUrl&) {
        ++workspaceOpens;
        return true;
    });
    Platform::Menu::setChooserForTesting([](Platform::Menu* menu) -> Platform::MenuItem* {
        ++menusShown;
        lastMenu = menu;
        QString title = std::exchange(menuChoice, QString());
        if (title.isEmpty() && menuPicker) {
            QStringList titles;
            collectTitles(menu, titles);
            title = menuPicker(titles);
        }
        return title.isEmpty() ? nullptr : itemTitled(menu, title);
    });
}

PathPaneContainerController* pathController(MyDocument* document)
{
    return document ? document->pathPaneContainerController() : nullptr;
}

QWidget* documentWindow(MyDocument* document)
{
    return document ? document->mainWindowAsWindow() : nullptr;
}

void sendClick(QWidget* widget, const QPoint& position, int clickCount)
{
    if (!widget) return;
    QPointer<QWidget> guard(widget);
    const QPointF local(position);
    const QPointF global(widget->mapToGlobal(position));
    for (int i = 0; i < clickCount && guard; ++i) {
        QMouseEvent press(i == 0 ? QEvent::MouseButtonPress : QEvent::MouseButtonDblClick, local, global, Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(guard, &press);
        if (!guard) return;
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(guard, &release);
    }
}

bool isShown(QWidget* widget)
{
    return widget && widget->isVisible() && widget->width() > 0 && widget->height() > 0;
}

qint64 countOf(Platform::ManagedObjectContext* context, const QString& entity)
{
    if (!context || !context->entity(entity)) return 0;
    return context->countForFetchRequest(Platform::FetchRequest(entity));
}

} // namespace AppDriverDetail

void registerApplicationClasses()
{
    static bool registered = false;
    if (registered) return;
    registered = true;
    registerAllClasses();
    registerClassesToolsClasses();
    registerClassesEditClasses();
    registerClassesChartsClasses();
    registerClassesVirtualGlobeClasses();
    registerClassesQuickAccessClasses();
    AppDriverDetail::installHooks();
}

void settle(double seconds)
{
    // In small steps, so that what a timer schedules runs in the same walk,
    // and deferred deletes happen as in the real event loop.
    const int steps = std::max(1, int(seconds / 0.05));
    for (int i = 0; i < steps; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        Testing::advance(seconds / steps);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- application

Application::Application()
{
    registerApplicationClasses();
    DatabasesManager::sharedDatabasesManager()->setMovesDeletedDatabasesToTrash(false);
    controller_ = std::make_unique<MyDocumentController>();
    Platform::DocumentController::setSharedDocumentController(controller_.get());
    startup_ = new StartupWindowController(controller_.get());
    controller_->setStartupWindowController(startup_);
    Platform::ResponderChain::install();
    Platform::ResponderChain::setApplicationDelegate(controller_.get());
}

Application::~Application()
{
    closeAll();
    if (Platform::Window* chooser = startup_ ? startup_->startupWindow() : nullptr) chooser->performClose();
    settle(1);
    controller_.reset();
    Platform::DocumentController::setSharedDocumentController(nullptr);
    settle(0.1);
}

void Application::closeAll()
{
    for (Platform::Document* document : controller_->documents())
        if (document) document->close();
    settle(0.5);
}

MyDocument* Application::openTree(const QString& path, QString* error)
{
    MyDocument* opened = nullptr;
    QString failure;
    controller_->openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true,
                                               [&](Platform::Document* document, bool, const Platform::Error* e) {
                                                   opened = qobject_cast<MyDocument*>(document);
                                                   if (e && !e->isNull()) failure = e->description();
                                               });
    settle(1.5);
    if (!opened && error) *error = failure.isEmpty() ? QStringLiteral("%1 did not open").arg(path) : failure;
    return opened;
}

MyDocument* Application::importGedcom(const QString& path, QString* error)
{
    // The naming dialog runs modally: its proposed name is taken.
    QPointer<QTimer> poll = new QTimer(controller_.get());
    poll->setInterval(0);
    QTimer* timer = poll.data();
    QObject::connect(timer, &QTimer::timeout, timer, [timer] {
        Platform::Window* window = Platform::ModalSession::modalWindow();
        auto* save = window ? window->findChild<QPushButton*>(QStringLiteral("saveButton")) : nullptr;
        if (!save) return;
        timer->deleteLater();
        save->click();
    });
    poll->start();
    MyDocument* document = openTree(path, error);
    delete poll.data(); // still there when no dialog came
    return document;
}

QString Application::builtSampleTreePath()
{
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvanta/Sample Tree.qvzpkg"));
}

MyDocument* Application::openSampleTree(QString* error)
{
    controller_->setSampleTreeResourcePath(builtSampleTreePath());
    controller_->copySampleTreeIfNecessary();
    const QString copy = QDir(DatabasesManager::sharedDatabasesManager()->localDatabasesURL())
                             .filePath(Platform::localizedString(QStringLiteral("_MyDocumentController_SampleTreeName"))
                                       + QStringLiteral(".qvzpkg"));
    if (!QFileInfo(copy).isDir()) {
        if (error) *error = QStringLiteral("the sample tree was not copied from %1").arg(builtSampleTreePath());
        return nullptr;
    }
    return openTree(copy, error);
}

// ---------------------------------------------------------------- sidebar

QList<Function> functions(MyDocument* document)
{
    QList<Function> all;
    MainWindowFunctionsList* list = document ? document->mainWindowFunctionsList() : nullptr;
    if (!list) return all;
    for (MainWindowFunctionsListCategory* category : list->categories())
        for (MainWindowFunctionsListItem* item : category->items()) {
            if (!item || MainWindowFunctionsList::isFunctionWithIdentifierDisabled(item->functionIdentifier())) continue;
            FunctionPaneDescriptionsContainer* container = item->functionPaneDescriptionsContainer();
            const QString pane = container && !container->functionPaneDescriptions().isEmpty()
                                     ? container->functionPaneDescriptions().first()->functionPaneName()
                                     : QString();
            all.append({category->identifier(), item->functionIdentifier(), pane});
        }
    return all;
}

bool selectFunction(MyDocument* document, const QString& identifier)
{
    MainWindowFunctionsList* list = document ? document->mainWindowFunctionsList() : nullptr;
    if (!list) return false;
    for (MainWindowFunctionsListCategory* category : list->categories())
        if (MainWindowFunctionsListItem* item = category->itemForFunctionIdentifier(identifier)) {
            list->setSelectedItem(item, category);
            settle(0.5);
            return true;
        }
    return false;
}

QString currentPaneClassName(MyDocument* document)
{
    PathPaneContainerController* controller = AppDriverDetail::pathController(document);
    BaseFunctionPaneController* pane = controller ? controller->currentPaneController() : nullptr;
    return pane ? QString::fromLatin1(pane->metaObject()->className()) : QString();
}

bool openEditPane(MyDocument* document, BaseObject* record)
{
    PathPaneContainerController* controller = AppDriverDetail::pathController(document);
    const FunctionPaneDescriptionRef description = ObjectEditFunctionPaneDescriptions::objectEditFunctionPaneDescription(record);
    if (!controller || !description) return false;
    controller->appendFunctionPaneWithFunctionPaneDescription(description);
    settle(0.5);
    return true;
}

// ---------------------------------------------------------------- lists

QList<QAbstractItemView*> visibleLists(MyDocument* document)
{
    QList<QAbstractItemView*> lists;
    QWidget* window = AppDriverDetail::documentWindow(document);
    if (!window) return lists;
    for (QAbstractItemView* view : window->findChildren<QAbstractItemView*>())
        if (AppDriverDetail::isShown(view) && (dynamic_cast<Platform::TableView*>(view) || dynamic_cast<Platform::OutlineView*>(view)))
            lists.append(view);
    return lists;
}

int rowCount(QAbstractItemView* list)
{
    if (auto* table = dynamic_cast<Platform::TableView*>(list)) return table->numberOfRows();
    if (auto* outline = dynamic_cast<Platform::OutlineView*>(list)) return outline->numberOfRows();
    return 0;
}

void clickRow(QAbstractItemView* list, int row, int clickCount)
{
    if (!list || row < 0 || row >= rowCount(list)) return;
    QModelIndex index;
    if (auto* table = dynamic_cast<Platform::TableView*>(list)) {
        table->scrollRowToVisible(row);
        index = table->model() ? table->model()->index(row, 0) : QModelIndex();
    } else if (auto* outline = dynamic_cast<Platform::OutlineView*>(list)) {
        outline->scrollRowToVisible(row);
        index = outline->indexOfRow(row);
    }
    if (!index.isValid()) return;
    const QRect rect = list->visualRect(index);
    if (!rect.isValid()) return;
    AppDriverDetail::sendClick(list->viewport(), rect.center(), clickCount);
}

QString describeList(QAbstractItemView* list)
{
    if (!list) return QStringLiteral("(no list)");
    QString owner;
    for (QObject* o = list->parent(); o && owner.isEmpty(); o = o->parent())
        if (!QString::fromLatin1(o->metaObject()->className()).startsWith(QLatin1Char('Q'))
            && QString::fromLatin1(o->metaObject()->className()) != QLatin1String("Platform::View"))
            owner = QString::fromLatin1(o->metaObject()->className());
    return QStringLiteral("%1 in %2 (%3 rows)").arg(QString::fromLatin1(list->metaObject()->className()), owner).arg(rowCount(list));
}

// ---------------------------------------------------------------- buttons

QList<ButtonBarButton*> bottomBarButtons(MyDocument* document)
{
    QList<ButtonBarButton*> buttons;
    PathPaneContainerController* controller = AppDriverDetail::pathController(document);
    ButtonBar* bar = controller ? controller->bottomButtonBar() : nullptr;
    if (!bar) return buttons;
    for (ButtonBarButton* button : bar->findChildren<ButtonBarButton*>())
        if (AppDriverDetail::isShown(button) && button->isEnabled()) buttons.append(button);
    std::sort(buttons.begin(), buttons.end(), [](ButtonBarButton* a, ButtonBarButton* b) {
        return a->mapTo(a->window(), QPoint()).x() < b->mapTo(b->window(), QPoint()).x();
    });
    return buttons;
}

QString describeButton(ButtonBarButton* button)
{
    if (!button) return QStringLiteral("(no button)");
    const QString name = !button->label().isEmpty() ? button->label() : button->toolTip();
    return QStringLiteral("\"%1\" (%2)").arg(name, button->action().isEmpty() ? QStringLiteral("menu") : button->action());
}

bool isPopUpButton(ButtonBarButton* button)
{
    return qobject_cast<ButtonBarPopUpButton*>(button) != nullptr;
}

QStringList menuItemTitles(ButtonBarButton* button)
{
    QStringList titles;
    if (!isPopUpButton(button)) return titles;
    // Opened once with no choice: the menu fills itself (delegate, validation).
    AppDriverDetail::lastMenu = nullptr;
    const auto picker = std::exchange(AppDriverDetail::menuPicker, {});
    press(button);
    AppDriverDetail::menuPicker = picker;
    AppDriverDetail::collectTitles(AppDriverDetail::lastMenu.data(), titles);
    return titles;
}

void press(ButtonBarButton* button, const QString& menuItemTitle)
{
    AppDriverDetail::menuChoice = menuItemTitle;
    click(button);
    AppDriverDetail::menuChoice.clear();
}

void click(QWidget* view, int clickCount)
{
    if (!view) return;
    AppDriverDetail::sendClick(view, view->rect().center(), clickCount);
}

void clickAt(QWidget* view, const QPoint& point, int clickCount)
{
    AppDriverDetail::sendClick(view, point, clickCount);
}

QList<QWidget*> visibleControls(MyDocument* document)
{
    QList<QWidget*> controls;
    QWidget* window = AppDriverDetail::documentWindow(document);
    if (!window) return controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!AppDriverDetail::isShown(w) || !w->isEnabled()) continue;
        if (qobject_cast<Platform::Button*>(w) || qobject_cast<Platform::PopUpButton*>(w)
            || qobject_cast<BorderlessImageButton*>(w) || qobject_cast<ButtonBarButton*>(w))
            controls.append(w);
    }
    return controls;
}

void setMenuPicker(std::function<QString(const QStringList&)> picker)
{
    AppDriverDetail::menuPicker = std::move(picker);
}

// ---------------------------------------------------------------- text fields

QList<QWidget*> visibleTextFields(MyDocument* document)
{
    QList<QWidget*> fields;
    QList<QWidget*> roots;
    if (QWidget* window = AppDriverDetail::documentWindow(document)) roots.append(window);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !roots.contains(w)) roots.append(w);
    for (QWidget* root : roots)
        for (Platform::TextField* field : root->findChildren<Platform::TextField*>())
            if (AppDriverDetail::isShown(field) && field->isEnabled() && !field->isReadOnly()) fields.append(field);
    return fields;
}

void typeInto(QWidget* field, const QString& text, int endKey)
{
    if (!field) return;
    QPointer<QWidget> guard(field);
    if (QWidget* window = field->window()) window->activateWindow();
    field->setFocus(Qt::MouseFocusReason);
    QCoreApplication::processEvents();
    if (!guard) return;
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->selectAll();
    for (const QChar c : text) {
        if (!guard) return;
        Testing::pressKey(guard, c.toUpper().unicode(), QString(c));
    }
    if (endKey && guard) Testing::pressKey(guard, endKey);
    QCoreApplication::processEvents();
}

// ---------------------------------------------------------------- snapshots

void addPixels(Snapshot& s, MyDocument* document)
{
    // What the user sees: a zoom, a scroll or a redrawn chart shows only here.
    if (QWidget* window = AppDriverDetail::documentWindow(document)) {
        const QImage image = window->grab().toImage();
        s.pixels = qHashBits(image.constBits(), size_t(image.sizeInBytes()));
    }
}

Snapshot snapshot(MyDocument* document, bool withPixels)
{
    Snapshot s;
    s.floatingWidgets = BaseFloatingWidget::visibleWidgetCount();
    s.topmostFloatingWidget = BaseFloatingWidget::currentTopmostWidget();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) s.windows.append(w);
    if (auto* window = document ? document->mainWindowAsWindow() : nullptr) s.sheet = window->attachedSheet();
    s.modalWindow = Platform::ModalSession::modalWindow();
    if (Platform::ScriptedAnswerer* answerer = Platform::ScriptedAnswerer::current()) {
        s.alerts = int(answerer->shownAlerts().size());
        s.panels = int(answerer->shownPanels().size());
    }
    if (PathPaneContainerController* controller = AppDriverDetail::pathController(document)) {
        if (FunctionPaneDescriptionsContainer* container = controller->functionPaneDescriptionContainer()) {
            s.pathLength = container->functionPaneDescriptions().size();
            if (!container->functionPaneDescriptions().isEmpty())
                s.topPane = container->functionPaneDescriptions().last()->functionPaneName();
        }
        s.pane = controller->currentPaneController();
    }
    if (MainWindowFunctionsList* list = document ? document->mainWindowFunctionsList() : nullptr)
        if (MainWindowFunctionsListItem* item = list->selectedItem()) s.function = item->functionIdentifier();
    if (Platform::ManagedObjectContext* context = document ? document->managedObjectContext() : nullptr) {
        s.changedObjects = context->insertedObjects().size() + context->updatedObjects().size() + context->deletedObjects().size();
        using AppDriverDetail::countOf;
        s.persons = countOf(context, QStringLiteral("Person"));
        s.families = countOf(context, QStringLiteral("Family"));
        s.places = countOf(context, QStringLiteral("Place"));
        s.sources = countOf(context, QStringLiteral("Source"));
        s.media = countOf(context, QStringLiteral("BaseMedia"));
        s.toDos = countOf(context, QStringLiteral("ToDo"));
    }
    if (Platform::UndoManager* undo = document ? document->undoManager() : nullptr) s.undoRegistrations = qint64(undo->registrationCount());
    s.pasteboardChanges = Platform::Pasteboard::generalPasteboard().changeCount();
    s.workspaceOpens = AppDriverDetail::workspaceOpens;
    s.menusShown = AppDriverDetail::menusShown;
    s.focus = QApplication::focusWidget();
    if (withPixels) addPixels(s, document);
    return s;
}

QString difference(const Snapshot& a, const Snapshot& b)
{
    QStringList changes;
    auto note = [&](bool changed, const char* what) {
        if (changed) changes.append(QString::fromLatin1(what));
    };
    note(a.floatingWidgets != b.floatingWidgets || a.topmostFloatingWidget != b.topmostFloatingWidget, "a floating widget");
    QList<QWidget*> before, after;
    for (const QPointer<QWidget>& w : a.windows)
        if (w) before.append(w);
    for (const QPointer<QWidget>& w : b.windows)
        if (w) after.append(w);
    note(before.size() != b.windows.size() || !std::all_of(after.begin(), after.end(), [&](QWidget* w) { return before.contains(w); }),
         "a window");
    note(a.sheet != b.sheet, "a sheet");
    note(a.modalWindow != b.modalWindow, "a modal window");
    note(a.alerts != b.alerts, "an alert");
    note(a.panels != b.panels, "a panel");
    note(a.pathLength != b.pathLength || a.topPane != b.topPane || a.pane != b.pane, "the path");
    note(a.function != b.function, "the function");
    note(a.changedObjects != b.changedObjects || a.undoRegistrations != b.undoRegistrations, "the tree");
    note(a.persons != b.persons || a.families != b.families || a.places != b.places || a.sources != b.sources
             || a.media != b.media || a.toDos != b.toDos,
         "the counts");
    note(a.pasteboardChanges != b.pasteboardChanges, "the pasteboard");
    note(a.workspaceOpens != b.workspaceOpens, "an opened address");
    note(a.menusShown != b.menusShown, "a menu");
    note(a.focus != b.focus, "the focus");
    note(a.pixels != b.pixels, "what the window shows");
    return changes.join(QStringLiteral(", "));
}

void dismissAll(MyDocument* document, const QList<QPointer<QWidget>>& keep)
{
    auto somethingOpen = [&] {
        if (BaseFloatingWidget::isAnyWidgetVisible() || Platform::ModalSession::isRunning()) return true;
        Platform::Window* window = document ? document->mainWindowAsWindow() : nullptr;
        if (window && window->attachedSheet()) return true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != window
                && !std::any_of(keep.begin(), keep.end(), [w](const QPointer<QWidget>& k) { return k == w; }))
                return true;
        return false;
    };
    for (int round = 0; round < 4 && somethingOpen(); ++round) {
        while (BaseFloatingWidget::isAnyWidgetVisible()) {
            BaseFloatingWidget* before = BaseFloatingWidget::currentTopmostWidget();
            BaseFloatingWidget::closeCurrentTopmostWidget();
            settle(0.05);
            if (BaseFloatingWidget::currentTopmostWidget() == before) break;
        }
        while (Platform::ModalSession::isRunning()) {
            Platform::ModalSession::abortModal();
            settle(0.05);
            if (Platform::ModalSession::isRunning()) break;
        }
        Platform::Window* window = document ? document->mainWindowAsWindow() : nullptr;
        if (window && window->attachedSheet()) {
            window->endSheet(window->attachedSheet(), Platform::ModalResponseCancel);
            settle(0.1);
        }
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || w == window) continue;
            if (std::any_of(keep.begin(), keep.end(), [w](const QPointer<QWidget>& k) { return k == w; })) continue;
            if (auto* platformWindow = qobject_cast<Platform::Window*>(w))
                platformWindow->performClose();
            else
                w->close();
        }
        settle(0.2);
    }
}

// ---------------------------------------------------------------- invariants

QString checkRelationsOf(Platform::ManagedObjectContext* context, Platform::ManagedObject* object)
{
    if (!context || !object || object->isFault() || object->isDeleted()) return QString();
    for (const Platform::EntityDescription::Property& p : object->entity()->properties()) {
        if (!p.relationship) continue;
        const QString key = p.relationship->name;
        QList<Platform::ManagedObjectRef> targets;
        if (!p.relationship->toMany) {
            if (Platform::ManagedObjectRef target = object->objectForKey(key)) targets.append(target);
        } else {
            targets = object->objectsForKey(key);
        }
        for (const Platform::ManagedObjectRef& target : targets) {
            if (!target) return QStringLiteral("%1.%2 holds a null object").arg(object->description(), key);
            if (target->isDeleted() || target->managedObjectContext() != context)
                return QStringLiteral("%1.%2 points at %3, which is deleted or gone").arg(object->description(), key, target->description());
            if (!p.inverse) continue;
            // The other side knows the object too.
            const QString inverse = p.inverse->name;
            const bool mutual = p.inverse->toMany ? target->objectsForKey(inverse).contains(Platform::ManagedObjectRef(object))
                                                  : target->objectForKey(inverse).get() == object;
            if (!mutual)
                return QStringLiteral("%1.%2 points at %3, whose %4 does not point back")
                    .arg(object->description(), key, target->description(), inverse);
        }
    }
    return QString();
}

QString checkRelations(Platform::ManagedObjectContext* context)
{
    if (!context) return QString();
    for (const Platform::ManagedObjectRef& object : context->registeredObjects()) {
        const QString broken = checkRelationsOf(context, object.get());
        if (!broken.isEmpty()) return broken;
    }
    return QString();
}

void answerEverythingQuietly()
{
    if (Platform::ScriptedAnswerer* answerer = Platform::ScriptedAnswerer::current())
        answerer->setUnexpectedHandler([](const QString&) {});
}

} // namespace AppDriver
