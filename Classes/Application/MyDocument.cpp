/*
 * Implements the document behind one family tree: it holds the package controller that stores the
 * tree, connects the store's context to the document's undo manager, and runs saving, closing,
 * printing and the menu commands on top of that. A new tree gets a temporary package in init(),
 * while a tree on disk gets its package in readFromURL(); later steps reach the data through
 * managedObjectContext(), which is null as long as no package is set. The file URL and the
 * package's place follow each other in both directions, through setFileURL() and the package
 * controller's URL notification. Dialogs, the chart editor and other tools are found by class name
 * in the ClassRegistry, so their commands do nothing until such a class is registered. Printing
 * and the Kekule command ask the key window, its controller or its current pane at run time.
 */
#include "Classes/Application/MyDocument.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/PathButtonBarView.h"
#include "Classes/FunctionPanes/PathPaneContainerControllerPlaceholder.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/FunctionPanes/PathPaneContainerWindow.h"
#include "Classes/Application/StartupWindowController.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Application/PathPaneDeferedWindowController.h"
#include "Classes/Foundation/BaseSheet.h"
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Gedcom/PersonDuplicateSearch.h"
#include "OrvantaCore/Services/BackupManager.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/UI/Panels.h"
#include "Classes/Application/ToolClassInterfaces.h"
#include "Classes/Foundation/CustomSaveSheetController.h"
#include "Classes/Foundation/ProgressWindow.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/CoreDataModelHelper.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "OrvantaCore/Services/FamilySearchCoordinator.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"
#include "Platform/UI/WindowController.h"


#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMetaMethod>
#include <QRegularExpression>
#include <QScreen>

#include <cmath>

namespace MyDocumentCpp {

QString text(const QString& key)
{
    return Platform::localizedString(key);
}

// A result equal to the key counts as a missing translation. The button then shows the English
// word passed in, such as "Save", and not the raw key "_Common_SaveButton".
QString commonText(const QString& key, const QString& english)
{
    const QString found = Platform::localizedString(key, QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
    return found == key ? english : found;
}

// Gives null for an empty variant or one of another type, so notification handlers can compare the
// sender by pointer without checking its type first.
QObject* objectOf(const QVariant& value)
{
    return value.canConvert<QObject*>() ? value.value<QObject*>() : nullptr;
}

// The optional answers of windows, window controllers and panes: a pane
// answers through the printing interface, anything else through a
// Q_INVOKABLE of the name. `answered` tells whether the receiver answers it.
bool askBool(QObject* receiver, const char* method, bool* answered)
{
    *answered = false;
    if (!receiver) return false;
    // A cross-cast: the receiver is known only as a QObject, and the printing interface is found
    // through its run-time type.
    if (auto* printing = dynamic_cast<ViewForPrintingProtocol*>(receiver)) {
        *answered = true;
        if (qstrcmp(method, "handlesPrintingWithoutDocument") == 0) return printing->handlesPrintingWithoutDocument();
        if (qstrcmp(method, "printNowWithoutDocument") == 0) return printing->printNowWithoutDocument();
    }
    const QMetaObject* meta = receiver->metaObject();
    // indexOfMethod() compares full normalized signatures, so the bare name needs its parentheses:
    // "printNowWithoutDocument" is looked up as "printNowWithoutDocument()".
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature((QByteArray(method) + "()").constData()));
    if (index < 0) return false;
    const QMetaMethod m = meta->method(index);
    // A method of the same name with another return type is not called. `answered` stays false,
    // and the caller goes on to the next receiver.
    if (m.returnType() != QMetaType::Bool) return false;
    bool result = false;
    *answered = m.invoke(receiver, Qt::DirectConnection, Q_RETURN_ARG(bool, result));
    return result;
}

// Works like askBool() for an object result. A null result with `answered` set is a real answer
// ("nothing to print here"), and findObjectForPrinting() stops at it.
QObject* askObjectForPrinting(QObject* receiver, bool* answered)
{
    *answered = false;
    if (!receiver) return nullptr;
    if (auto* printing = dynamic_cast<ViewForPrintingProtocol*>(receiver)) {
        *answered = true;
        return printing->objectForPrinting();
    }
    const QMetaObject* meta = receiver->metaObject();
    const int index = meta->indexOfMethod("objectForPrinting()");
    if (index < 0) return nullptr;
    QObject* result = nullptr;
    *answered = meta->method(index).invoke(receiver, Qt::DirectConnection, Q_RETURN_ARG(QObject*, result));
    return result;
}

// Needs no `answered` flag, because the caller passes its present setting as the fallback and gets
// it back whenever the receiver has no usable answer. Through the interface, a name other than
// "horizontalPagination" is read as the vertical one.
Platform::PrintingPaginationMode askPagination(QObject* receiver, const char* method,
                                               Platform::PrintingPaginationMode fallback)
{
    if (!receiver) return fallback;
    if (auto* printing = dynamic_cast<ViewForPrintingProtocol*>(receiver)) {
        return qstrcmp(method, "horizontalPagination") == 0 ? printing->horizontalPagination()
                                                             : printing->verticalPagination();
    }
    const QMetaObject* meta = receiver->metaObject();
    const int index = meta->indexOfMethod((QByteArray(method) + "()").constData());
    if (index < 0) return fallback;
    int result = int(fallback);
    const QMetaMethod m = meta->method(index);
    // Only a method declared to return int is called, since the result is fetched as an int and
    // then cast to the enumeration.
    if (m.returnType() != QMetaType::Int) return fallback;
    return m.invoke(receiver, Qt::DirectConnection, Q_RETURN_ARG(int, result))
               ? Platform::PrintingPaginationMode(result)
               : fallback;
}

// A control's cell allows undo unless it says otherwise; the panes' search
// fields never do.
bool controlAllowsUndo(QObject* control)
{
    if (qobject_cast<BaseFunctionPaneSearchField*>(control)) return false;
    const QVariant allows = control->property("allowsUndo");
    // property() returns an invalid variant for a name the control does not have, so a control
    // without "allowsUndo" counts as allowing it.
    return allows.isValid() ? allows.toBool() : true;
}

// Null when the control is not a widget, or when its top-level widget is not a Platform window.
Platform::Window* windowOfControl(QObject* control)
{
    auto* widget = qobject_cast<QWidget*>(control);
    if (!widget) return nullptr;
    return qobject_cast<Platform::Window*>(widget->window());
}

// The screen space of window frames: AppKit's, origin at the bottom left of
// the primary screen, y up.
qreal primaryScreenHeight()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

} // namespace MyDocumentCpp

using namespace Platform;

// Sets nothing up by itself: init() does that, because it must know first whether the tree is new
// or comes from a URL.
MyDocument::MyDocument(QObject* parent)
    : Document(parent)
{
}

// Tears down in a fixed order: notifications first, then the objects that read the tree, then the
// package itself.
MyDocument::~MyDocument()
{
    // Comes first, so that no notification sent during the steps below reaches a half-dismantled
    // document.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The quick-access controllers go while the tree they read is still open.
    delete labelsQuickAccessController_.data();
    // Both controllers are children of this document, so without these deletes Qt would destroy
    // them in the QObject destructor, after the package has been released.
    delete quickAccessController_.data();
    deallocMediaConversionProgressHandling();
    if (restoreTimer_) restoreTimer_->invalidate();
    restoreTimer_.reset();
    if (packageController_) {
        // The controller comes from a get-or-create call and may have been given another delegate
        // since, so the delegate is cleared only while it is still this document.
        if (packageController_->delegate() == this) packageController_->setDelegate(nullptr);
        CoreDataPackageController::removePackageController(packageController_);
        packageController_.reset();
    }
    if (familySearchCoordinator_) {
        familySearchCoordinator_->logout();
        delete familySearchCoordinator_;
        familySearchCoordinator_ = nullptr;
    }
    globalPersonToSelectFirst_ = nullptr;
    if (pathPaneContainerController_) {
        // The container controller is not deleted here and may live on, so its pointers back to
        // this document are cleared.
        pathPaneContainerController_->setDocument(nullptr);
        pathPaneContainerController_->setPlaceholderDelegate(nullptr);
    }
    pathPaneContainerController_.clear();
}

// Tells the document controller which type and extension belong to trees and how to make a
// document for them. The type is registered only when it is not known yet, so a repeated call does
// not add it twice.
void MyDocument::registerDocumentClass(DocumentController& controller)
{
    const QString type = MyDocumentController::DatabaseDocumentType;
    if (!controller.documentTypes().contains(type))
        controller.registerDocumentType(type, {CoreDataPackageController::PackageExtension});
    controller.registerDocumentClass(type, [] { return std::make_unique<MyDocument>(); });
}

// ---- making and reading

void MyDocument::observeNotifications()
{
    // The empty variant means no filter on the sender. The URL handler therefore also hears about
    // other trees' packages and has to compare the sender itself.
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, CoreDataPackageControllerURLDidChange, QVariant(),
                       [this](const Notification& n) { coreDataPackageControllerDidChangeURL(n.object); });
    center.addObserver(this, PreferencePaneFamilySearchDidDisableFamilySearchNotification, QVariant(),
                       [this](const Notification&) { preferencePaneFamilySearchDidDisableFamilySearch(); });
}

// Sets the document up once, however often it is called. The package comes before the quick-access
// controllers and the FamilySearch coordinator, because these work on the open tree.
void MyDocument::init()
{
    if (initialized_) return;
    initialized_ = true;
    Document::init();
    observeNotifications();
    // A tree that comes from a URL gets its package in readFromURL(), so neither a temporary
    // package nor the closing of the startup window applies to it.
    if (!isPreexistingDocument_ && !packageController_) {
        // A new tree: a package of its own at the framework's temporary place.
        const QString path = fileURL().isLocalFile() ? fileURL().toLocalFile() : QString();
        packageController_ = CoreDataPackageController::getOrCreatePackageControllerForURL(path);
        packageController_->setDelegate(this);
        const Error error = packageController_->open();
        if (!error.isNull()) {
            // init() has no result to return, so a failure is only logged. saveDocument() checks
            // isOpen() before it writes anything.
            logf(QStringLiteral("Could not open the new tree's package: %@"), error.localizedDescription());
        } else if (ManagedObjectContext* context = packageController_->managedObjectContext()) {
            // Changes in the context are recorded on the document's own undo manager, so the
            // document's undo covers edits to the tree and revertDocumentToSaved() has a single
            // stack to clear.
            context->setUndoManager(undoManager());
        }
        if (MyDocumentController* controller = MyDocumentController::shared())
            if (StartupWindowController* startup = controller->startupWindowController()) startup->close(this);
    }
    makeQuickAccessControllers();
    // Makes nothing while there is no context. For a tree read from a URL, initWithContentsOfURL()
    // calls it again once the package is open.
    makeFamilySearchCoordinatorIfNeeded();
    // Editing in any window of the application can arrive here, so controlDidBeginEditing() sorts
    // out the controls that do not belong to this document.
    NotificationCenter::defaultCenter().addObserver(this, ControlTextDidBeginEditingNotification, QVariant(),
                                                    [this](const Notification& n) {
                                                        controlDidBeginEditing(MyDocumentCpp::objectOf(n.object));
                                                    });
    initMediaConversionProgressHandling();
}

// Opens an existing tree. The base class does the reading, and the coordinator is tried again
// afterwards because it needs the context that reading provides; after a failed read there is no
// context and none is made.
bool MyDocument::initWithContentsOfURL(const QUrl& url, const QString& type, Error* error)
{
    // Set first, so that init() makes no package of its own.
    isPreexistingDocument_ = true;
    const bool ok = Document::initWithContentsOfURL(url, type, error);
    makeFamilySearchCoordinatorIfNeeded();
    return ok;
}

// Opens the package at the URL and makes it this document's, replacing an earlier one. On failure
// the error is handed out and the document is left without a package.
bool MyDocument::readFromURL(const QUrl& url, const QString&, Error* error)
{
    QString name = url.toString(QUrl::FullyEncoded);
    while (name.endsWith(QLatin1Char('/'))) name.chop(1);
    // The path is split before decoding, so an encoded slash inside a name is not mistaken for a
    // separator.
    name = QUrl::fromPercentEncoding(name.section(QLatin1Char('/'), -1).toUtf8());
    // With dot > 0, a name that begins with its only dot, such as ".tree", stays whole and does
    // not become empty.
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0) name.truncate(dot);

    // The delayed block below holds its own shared pointer, so the window outlives this function
    // and is closed after an early error return too.
    std::shared_ptr<ProgressWindow> progress = ProgressWindow::initWithWindowForSheet(nullptr);
    progress->setProgress(-1);
    progress->setIcon(QStringLiteral("DocIcon.icns"));
    progress->setHeadlineTextString(MyDocumentCpp::text(QStringLiteral("_MyDocument_LoadingQVZDatabaseProgressHeadline")));
    progress->setInformativeTextString(name);
    progress->open();
    // Closed at the next turn of the run loop, whatever the outcome.
    RunLoop::main().performAfterDelay(nullptr, 0, [progress] { progress->close(); }, RunLoopMode::Common);

    // The old package is let go before the new one is opened, so this document does not keep two,
    // and a failure below leaves it with none.
    if (packageController_) {
        if (packageController_->delegate() == this) packageController_->setDelegate(nullptr);
        CoreDataPackageController::removePackageController(packageController_);
        packageController_.reset();
    }
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    std::shared_ptr<CoreDataPackageController> controller = CoreDataPackageController::getOrCreatePackageControllerForURL(path);
    const Error openError = controller->open();
    if (!openError.isNull()) {
        // The failed controller is taken out of the package controllers again, and
        // packageController_ has not been touched yet, so the document does not hold a package
        // that could not be opened.
        CoreDataPackageController::removePackageController(controller);
        if (error) *error = openError;
        return false;
    }
    packageController_ = controller;
    packageController_->setDelegate(this);
    // The context exists only after open(), so the undo manager is attached here and not when the
    // controller is made.
    if (ManagedObjectContext* context = packageController_->managedObjectContext()) context->setUndoManager(undoManager());
    return true;
}

ManagedObjectContext* MyDocument::managedObjectContext() const
{
    return packageController_ ? packageController_->managedObjectContext() : nullptr;
}

std::shared_ptr<const ManagedObjectModel> MyDocument::managedObjectModel()
{
    return CoreDataModelHelper::mainCurrentDatabaseModel();
}

// Gives an empty string without a package, and also when the metadata has no value under the key.
QString MyDocument::databaseIdentifier() const
{
    if (!packageController_) return QString();
    return packageController_->metadataValueForKey(coreDataPackageController_MetadataDatabaseIDKey).toString();
}

// Looks both controllers up by class name. An unregistered class leaves its pointer null, and a
// later call tries again; one that exists is kept.
void MyDocument::makeQuickAccessControllers()
{
    const auto make = [this](const QString& className) -> QObject* {
        const auto* controllerClass = ClassRegistry::shared().classNamed<DocumentQuickAccessControllerClass>(className);
        QObject* controller = controllerClass ? controllerClass->createWithDocument(this) : nullptr;
        // The document becomes the owner through the Qt parent, though the destructor still
        // deletes the controllers early.
        if (controller) controller->setParent(this);
        return controller;
    };
    if (!quickAccessController_) quickAccessController_ = make(QStringLiteral("QuickAccessController"));
    if (!labelsQuickAccessController_)
        labelsQuickAccessController_ = make(QStringLiteral("LabelsQuickAccessController"));
}

// Makes at most one coordinator, and only once there is a context to give it. This is why both
// init() and initWithContentsOfURL() call it.
void MyDocument::makeFamilySearchCoordinatorIfNeeded()
{
    if (familySearchCoordinator_) return;
    if (ManagedObjectContext* context = managedObjectContext())
        familySearchCoordinator_ = new FamilySearchCoordinator(context, this);
}

// ---- notifications

void MyDocument::coreDataPackageControllerDidChangeURL(const QVariant& object)
{
    // Other open trees send the same notification, so the sender must be this document's own
    // controller.
    if (!packageController_ || MyDocumentCpp::objectOf(object) != packageController_.get()) return;
    const QUrl url = QUrl::fromLocalFile(packageController_->url());
    // The comparison ends the circle: setFileURL() moves the package, the move is announced here,
    // and by then both URLs are equal.
    if (url != fileURL()) setFileURL(url);
}

void MyDocument::preferencePaneFamilySearchDidDisableFamilySearch()
{
    if (familySearchCoordinator_ && familySearchCoordinator_->isLoggedIn()) familySearchCoordinator_->logout();
}

// Marks the tree as changed as soon as the user starts to edit a field, before the new value has
// reached the context. Only controls in this document's windows count.
void MyDocument::controlDidBeginEditing(QObject* control)
{
    if (!control) return;
    Window* window = MyDocumentCpp::windowOfControl(control);
    if (!window) return;
    QObject* windowController = window->windowController();
    // A window without a controller, as a sheet may be, is judged by its parent's controller. The
    // search goes up one level only.
    if (!windowController && window->parentWindow()) windowController = window->parentWindow()->windowController();
    auto* controller = qobject_cast<WindowController*>(windowController);
    if (!controller || controller->document() != this) return;
    // Typing into a search field does not alter the tree, so it must not mark the document as
    // changed.
    if (!MyDocumentCpp::controlAllowsUndo(control)) return;
    updateChangeCount(DocumentChangeType::ChangeDone);
}

// True only when the sender is this tree's context. The cast makes both sides QObject pointers
// before they are compared, and without a context the answer is false.
bool MyDocument::isContextOfThisDocument(const QVariant& object) const
{
    ManagedObjectContext* context = managedObjectContext();
    return context && MyDocumentCpp::objectOf(object) == static_cast<QObject*>(context);
}

// The kept tokens show that an observation is running, so a second call adds nothing, and they let
// these two be removed without touching the document's other observers.
void MyDocument::initMediaConversionProgressHandling()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (!mediaStartObservation_)
        mediaStartObservation_ = center.addObserver(this, MediaVideoWillBeginConvertingVideoNotification, QVariant(),
                                                    [this](const Notification& n) { mediaConversionDidStart(n.object); });
    if (!mediaEndObservation_)
        mediaEndObservation_ = center.addObserver(this, MediaVideoDidFinishConvertingVideoNotification, QVariant(),
                                                  [this](const Notification& n) { mediaConversionDidEnd(n.object); });
}

// Also closes a progress window that is still up. It can run without a prior init, since each
// token and the window are checked first.
void MyDocument::deallocMediaConversionProgressHandling()
{
    NotificationCenter& center = NotificationCenter::defaultCenter();
    if (mediaStartObservation_) center.removeObserver(mediaStartObservation_);
    if (mediaEndObservation_) center.removeObserver(mediaEndObservation_);
    // Zero means "not observed", so initMediaConversionProgressHandling() could start the
    // observations again.
    mediaStartObservation_ = mediaEndObservation_ = 0;
    if (currentMediaConversionProgressWindow_) currentMediaConversionProgressWindow_->close();
    currentMediaConversionProgressWindow_.reset();
}

// Shows one progress window for conversions in this tree. A start that comes while it is up
// changes nothing, and the first end closes it.
void MyDocument::mediaConversionDidStart(const QVariant& object)
{
    if (!isContextOfThisDocument(object) || currentMediaConversionProgressWindow_) return;
    Window* window = windowForSheet();
    // Without a visible window there is nothing to attach the sheet to. No progress window is kept
    // then, and mediaConversionDidEnd() simply returns.
    if (!window || !window->isVisible()) return;
    currentMediaConversionProgressWindow_ = ProgressWindow::initWithWindowForSheet(window);
    currentMediaConversionProgressWindow_->setHeadlineTextString(
        MyDocumentCpp::text(QStringLiteral("_MyDocument_MediaConversionHeadline")));
    currentMediaConversionProgressWindow_->setInformativeTextString(
        MyDocumentCpp::text(QStringLiteral("_MyDocument_MediaConversionInformative")));
    currentMediaConversionProgressWindow_->setIcon(QStringLiteral("DocIcon.icns"));
    currentMediaConversionProgressWindow_->setProgress(-1);
    currentMediaConversionProgressWindow_->open();
}

void MyDocument::mediaConversionDidEnd(const QVariant& object)
{
    if (!isContextOfThisDocument(object) || !currentMediaConversionProgressWindow_) return;
    currentMediaConversionProgressWindow_->close();
    currentMediaConversionProgressWindow_.reset();
}

// ---- outlets

MainWindow* MyDocument::mainWindow() const
{
    // Null when the outlet is unset, its window has been destroyed, or it is a Platform window of
    // another kind, so callers check it each time.
    return qobject_cast<MainWindow*>(mainWindow_.data());
}

void MyDocument::setMainWindow(Window* window)
{
    mainWindow_ = window;
}

void MyDocument::setPathPaneContainerController(QObject* controller)
{
    // An object of another class is stored as null, which the destructor and close() check for.
    pathPaneContainerController_ = qobject_cast<PathPaneContainerController*>(controller);
}

// ---- window

void MyDocument::windowControllerDidLoadNib(WindowController* controller)
{
    Document::windowControllerDidLoadNib(controller);
    if (MainWindow* window = mainWindow()) window->setRepresentedURL(fileURL());
    // Selects a first category at once and starts the timer that restores the stored selection
    // later.
    restoreFunctionPaneSelection();
    Window* sheetWindow = windowForSheet();
    Window* window = controller ? controller->window() : nullptr;
    // A window other than the one for sheets stops here: closing it does not close the document,
    // and no stored frame is applied to it.
    if (sheetWindow != window) {
        if (sheetWindow) centerWindow(sheetWindow);
        return;
    }
    controller->setShouldCloseDocument(true);
    if (!window) return;
    // The document answers where the window's sheets attach, as its delegate would.
    QPointer<MyDocument> self(this);
    // The window may outlive the document, so the block holds a guarded pointer and returns the
    // rectangle unchanged once the document is gone.
    window->setSheetPositioner([self](Window* forWindow, Window* sheet, const QRectF& rect) {
        return self ? self->willPositionSheet(forWindow, sheet, rect) : rect;
    });
    if (fileURL().isLocalFile()) {
        const QString stored =
            UserDefaults::standardUserDefaults()->stringForKey(windowPositionKeyForPath(fileURL().toLocalFile()));
        // A missing, malformed or empty stored frame is ignored and the window is centred, so a
        // broken setting cannot produce a window without size.
        if (const std::optional<QRectF> frame = rectFromString(stored); frame && !frame->isEmpty()) {
            setWindowFrame(window, *frame);
            return;
        }
    }
    centerWindow(window);
}

void MyDocument::setMainWindowFunctionsList(QObject* list)
{
    mainWindowFunctionsList_ = qobject_cast<MainWindowFunctionsList*>(list);
}

// Works in two steps: the first category is selected now so that the sidebar shows something, and
// the stored selection follows after the delay. A running timer means a restore is already
// pending, so a second call does nothing.
void MyDocument::restoreFunctionPaneSelection()
{
    if (restoreTimer_) return;
    if (MainWindowFunctionsList* list = mainWindowFunctionsList_.data())
        if (!list->categories().isEmpty()) list->setSelectedCategory(list->categories().first());
    restoreTimer_ = RunLoop::main().scheduleTimer(this, RestoreFunctionPaneSelectionDelay, false,
                                                  [this](Timer&) { delayedRestoreFunctionPaneSelection(); });
}

void MyDocument::delayedRestoreFunctionPaneSelection()
{
    if (MainWindowFunctionsList* list = mainWindowFunctionsList_.data()) list->restoreSelectionFromPreferences();
    if (restoreTimer_) restoreTimer_->invalidate();
    // Clearing the timer marks the restore as done and lets restoreFunctionPaneSelection() be used
    // again.
    restoreTimer_.reset();
}

void MyDocument::showWindows()
{
    // The windows are shown first, because the warning sheet below needs one to attach to.
    Document::showWindows();
    if (!warningSheetToPresentAfterOpen_) return;
    // Shown once: the reference is released right after the call.
    std::shared_ptr<GedcomImporterWarningSheetInterface> sheet = std::move(warningSheetToPresentAfterOpen_);
    warningSheetToPresentAfterOpen_.reset();
    sheet->prepareOpenWithManagedObjectContext(managedObjectContext());
    sheet->setWindowForSheet(windowForSheet());
    sheet->openSheetIfNeccessary();
}

// Prefers the key window when its controller belongs to this document, so a sheet opens over the
// window the user is working in, such as a chart editor. Otherwise the base class chooses.
Window* MyDocument::windowForSheet()
{
    if (Window* key = Window::keyWindow()) {
        auto* controller = qobject_cast<WindowController*>(key->windowController());
        if (controller && windowControllers().contains(controller)) return key;
    }
    return Document::windowForSheet();
}

QRectF MyDocument::willPositionSheet(Window*, Window*, const QRectF& rect) const
{
    return rect.translated(0, -SheetOffset);
}

// Shortens first and removes the extension afterwards, so the limit applies to the name with its
// extension. An extension that lies beyond the limit is already gone when the dot is searched.
QString MyDocument::shortenedDisplayName(const QString& standardDisplayName)
{
    QString name = standardDisplayName;
    if (name.size() > MaximumDisplayNameLength) name = name.left(MaximumDisplayNameLength) + QStringLiteral("…");
    // The path extension: after the last dot of the last path component.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // What follows the last dot counts as an extension only if it is not empty and holds neither a
    // space nor a slash. "Smith.ext" becomes "Smith", while "Smith. Draft", "Smith." and ".smith"
    // stay as they are.
    if (dot > 0 && !name.mid(dot + 1).isEmpty() && !name.mid(dot + 1).contains(QLatin1Char(' '))
        && name.lastIndexOf(QLatin1Char('/')) < dot)
        name.truncate(dot);
    return name;
}

QString MyDocument::displayName() const
{
    return shortenedDisplayName(Document::displayName());
}

// The path is part of the key, so a tree moved to another place starts without a stored window
// position.
QString MyDocument::windowPositionKeyForPath(const QString& path)
{
    return format(WindowPositionOfFileKeyFormat, path);
}

// Writes the form that rectFromString() reads: x 10, y 20, width 800 and height 600 give "{{10,
// 20}, {800, 600}}".
QString MyDocument::stringFromRect(const QRectF& rect)
{
    return format(QStringLiteral("{{%g, %g}, {%g, %g}}"), rect.x(), rect.y(), rect.width(), rect.height());
}

// Reads four numbers in nested braces, with spaces allowed between the parts, and gives no value
// for any other text. Zero or negative sizes pass, so the caller checks isEmpty().
std::optional<QRectF> MyDocument::rectFromString(const QString& string)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*\{\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*,\s*\{\s*([-+0-9.eE]+)\s*,\s*([-+0-9.eE]+)\s*\}\s*\}\s*$)"));
    const QRegularExpressionMatch match = pattern.match(string);
    if (!match.hasMatch()) return std::nullopt;
    double values[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = match.captured(i + 1).toDouble(&ok);
        // The pattern checks only which characters occur, so text such as "1-2" or "e" gets this
        // far and is refused by the conversion.
        if (!ok || !std::isfinite(values[i])) return std::nullopt;
    }
    return QRectF(values[0], values[1], values[2], values[3]);
}

// Turns Qt's geometry, measured down from the top, into a frame measured up from the bottom. On a
// screen 1000 high, a window at y 100 with height 600 gets 1000 - 100 - 600 = 300, the distance of
// its lower edge from the screen's bottom.
QRectF MyDocument::windowFrame(const Window* window)
{
    if (!window) return QRectF();
    const QRect g = window->geometry();
    return QRectF(g.x(), MyDocumentCpp::primaryScreenHeight() - g.y() - g.height(), g.width(), g.height());
}

void MyDocument::setWindowFrame(Window* window, const QRectF& frame)
{
    if (!window) return;
    // The same formula as in windowFrame() turns the value back: frame y 300 with height 600 on a
    // screen 1000 high gives 1000 - 300 - 600 = 100. Both must change together, or stored
    // positions will shift.
    const qreal qtY = MyDocumentCpp::primaryScreenHeight() - frame.y() - frame.height();
    window->setGeometry(QRectF(frame.x(), qtY, frame.width(), frame.height()).toRect());
}

void MyDocument::centerWindow(Window* window)
{
    if (!window) return;
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The available geometry leaves out space the desktop reserves, such as a menu bar or task
    // bar.
    const QRect available = screen->availableGeometry();
    const QSize size = window->size();
    // A third of the free height above, two thirds below: "somewhat above centre".
    const int x = available.x() + (available.width() - size.width()) / 2;
    // With 1000 available and a window 700 high, 300 / 3 = 100 stays above and 200 below. A window
    // taller than the screen would give a negative value, and the maximum keeps its title bar at
    // the top of the area.
    const int y = available.y() + std::max(0, (available.height() - size.height()) / 3);
    // These are Qt coordinates with y down, so the geometry is set directly and not through
    // setWindowFrame(), which would flip it.
    window->setGeometry(QRect(QPoint(x, y), size));
}

// ---- changes, saving and closing

bool MyDocument::chooseNameAndMoveNewTree()
{
    // Asks until the name is free or the user gives up, then moves the temporary package to its
    // lasting place. False means that the tree has not moved, and saveDocument() stops before
    // writing.
    DatabasesManager* databases = DatabasesManager::sharedDatabasesManager();
    // Declared outside the loop, so after a name that is already taken the dialog comes back with
    // what the user typed and not with the first proposal.
    QString name = displayName();
    for (;;) {
        std::shared_ptr<CustomSaveSheetController> dialog = CustomSaveSheetController::initWithSaveName(name);
        dialog->setDiscardButtonHidden(true);
        dialog->setMessageText(MyDocumentCpp::text(QStringLiteral("_MyDocument_SaveNewDatabaseMessage")));
        dialog->setInformativeText(MyDocumentCpp::text(QStringLiteral("_MyDocument_SaveNewDatabaseInformative")));
        dialog->setSaveButtonTitle(MyDocumentCpp::commonText(QStringLiteral("_Common_SaveButton"), QStringLiteral("Save")));
        dialog->setModalWindowTitle(MyDocumentCpp::text(QStringLiteral("_MyDocument_SaveNewDatabaseWindowTitle")));
        dialog->runModal();
        if (!dialog->saveButtonPressed()) return false;
        name = dialog->saveName().trimmed();
        // A name of spaces only is empty after trimming and is treated like a cancel.
        if (name.isEmpty()) return false;
        if (!databases->localDatabaseNames().contains(name)) break;
        auto* alert = new Alert;
        alert->setMessageText(
            localizedString(QStringLiteral("_AvailableTreesLayer_CouldNotRenameMessage"), QStringLiteral("AvailableTreesLayer")));
        alert->setInformativeText(localizedString(QStringLiteral("_AvailableTreesLayer_CouldNotRenameInformative"),
                                                  QStringLiteral("AvailableTreesLayer")));
        alert->addButtonWithTitle(MyDocumentCpp::commonText(QStringLiteral("_Common_OKButton"), QStringLiteral("OK")));
        alert->runModal();
        delete alert;
    }
    const QString target = databases->urlForLocalDatabaseName(name);
    // An empty target means that no place could be formed from the name. The error is then made
    // here and the package is not asked to move.
    const Error moveError = target.isEmpty()
        ? Error(OrvantaErrorDomain, CoreDataPackageControllerFileError,
                format(MyDocumentCpp::text(QStringLiteral("_MyDocument_InvalidDatabaseNameMessage")), name), QString())
        : packageController_->changeURLTo(target);
    if (!moveError.isNull()) {
        presentError(moveError);
        return false;
    }
    // The package controller's notice has moved the file URL along; make sure.
    if (fileURL() != QUrl::fromLocalFile(packageController_->url())) setFileURL(QUrl::fromLocalFile(packageController_->url()));
    return true;
}

// Saves in four steps: take over open fields, give a new tree its name and place, write, and clear
// the change mark. A step that fails ends the save with false, and the steps after it do not run.
bool MyDocument::saveDocument()
{
    if (!packageController_ || !packageController_->isOpen()) return false;
    // Edits still in a field belong in the save.
    QWidget* within = windowForSheet();
    if (!commitEditingForAllBindings(within)) return false;
    // The move comes before the write, so the first real save already lands in the chosen place.
    if (packageController_->isTemporaryURL() && !chooseNameAndMoveNewTree()) return false;
    const Error error = packageController_->save();
    if (!error.isNull()) {
        logf(QStringLiteral("Saving the tree failed: %@"), error.localizedDescription());
        presentError(error);
        return false;
    }
    // Reached only after a successful write, so a tree that could not be saved stays marked as
    // changed.
    updateChangeCount(DocumentChangeType::ChangeCleared);
    return true;
}

// Saves without being asked, but only when there is something to save.
void MyDocument::autosaveDocument()
{
    // A tree without a file URL is left alone, so that no name dialog opens by itself through
    // saveDocument().
    if (fileURL().isEmpty()) return;
    ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    // Must come before hasChanges(), because a value still in its field is not yet a change in the
    // context.
    if (!commitEditingForAllBindings(windowForSheet())) return;
    if (context->hasChanges()) saveDocument();
}

void MyDocument::revertDocumentToSaved()
{
    // Open fields are discarded before the rollback, so that their text cannot be written into the
    // restored objects afterwards.
    discardEditingForAllBindings(windowForSheet());
    if (ManagedObjectContext* context = managedObjectContext()) context->rollback();
    // The recorded actions refer to changes that the rollback has just dropped, so undoing them
    // would make no sense.
    undoManager()->removeAllActions();
    updateChangeCount(DocumentChangeType::ChangeCleared);
}

// Hides the alert and saves again. A tree that is still at its temporary place is then asked for a
// name once more.
void MyDocument::nameInUseAlertDone(QObject* alert)
{
    if (auto* window = qobject_cast<Window*>(alert)) window->orderOut();
    saveDocument();
}

void MyDocument::setFileURL(const QUrl& url)
{
    // The base class takes the new URL before the package moves. When the move is announced,
    // coreDataPackageControllerDidChangeURL() finds both equal and does not call back into this
    // method.
    Document::setFileURL(url);
    if (MainWindow* window = mainWindow()) window->setRepresentedURL(url);
    if (packageController_ && url.isLocalFile()) {
        const Error error = packageController_->changeURLTo(url.toLocalFile());
        if (!error.isNull()) logf(QStringLiteral("Could not move the tree's package: %@"), error.localizedDescription());
    }
    if (!url.isEmpty()) DocumentController::sharedDocumentController()->noteNewRecentDocumentURL(url);
}

// Questions the open chart editors one at a time and then leaves the question about unsaved
// changes to the base class. With editors A and B open, A is asked first; once it has closed, a
// new pass finds B, and the pass after that finds none and reaches the base class.
void MyDocument::canCloseDocumentWithDelegate(std::function<void(bool shouldClose)> delegate)
{
    // An open chart editor holds edits that live nowhere else: each asks
    // whether to keep its chart first (which lands in the tree), and a
    // cancel there keeps the tree open.
    for (WindowController* open : windowControllers()) {
        auto* editor = dynamic_cast<DiagramEditWindowControllerProtocol*>(open);
        if (!editor) continue;
        QPointer<MyDocument> self(this);
        // The answer arrives through the block, so the loop returns after the first editor found.
        // The delegate is moved into the block and must not be used here afterwards.
        editor->askToKeepChartBeforeClosing([self, delegate = std::move(delegate)](bool closed) mutable {
            // A cancel ends the whole closing, and so does a document that has vanished in the
            // meantime. The delegate still gets its answer, so the one who asked is not left
            // waiting.
            if (!closed || !self) {
                delegate(false);
                return;
            }
            // The editor is gone from the list once closed; ask the next.
            RunLoop::main().performAfterDelay(self.data(), 0, [self, delegate = std::move(delegate)]() mutable {
                if (self) self->canCloseDocumentWithDelegate(std::move(delegate));
                else delegate(false);
            });
        });
        return;
    }
    // Ends any edit in progress before the question.
    if (Window* key = Window::keyWindow()) key->makeFirstResponder(key);
    Document::canCloseDocumentWithDelegate(std::move(delegate));
}

void MyDocument::close()
{
    // Keeps a second call, made while closing is already under way, from closing or deleting the
    // package again.
    if (isClosing()) return;
    if (packageController_) {
        // Noted before the package is closed. A new tree that never got a name exists only at the
        // temporary place and is deleted with the document, while a named one stays on disk.
        const bool temporary = packageController_->isTemporaryURL();
        packageController_->close();
        if (temporary) {
            const Error error = packageController_->deletePackage();
            if (!error.isNull()) logf(QStringLiteral("Could not delete the unsaved tree: %@"), error.localizedDescription());
        }
    }
    if (pathPaneContainerController_) pathPaneContainerController_->flushAllPanes();
    if (MyDocumentController* controller = MyDocumentController::shared()) controller->updateHandoffState();
    Document::close();
}

// ---- printing

QObject* MyDocument::currentPane() const
{
    // Only a pane container window has a current pane. With any other key window, or none, the
    // result is null and the askers treat it as no answer.
    auto* window = qobject_cast<PathPaneContainerWindow*>(Window::keyWindow());
    PathPaneContainerController* controller = window ? window->pathPaneContainerController() : nullptr;
    return controller ? controller->currentPaneController() : nullptr;
}

// Asks the key window, then its controller, then the current pane. The first that knows the
// question decides, even when it says no; if none knows it, the answer is false.
bool MyDocument::checkIfCurrentViewHandlesPrintingWithoutDocument() const
{
    Window* key = Window::keyWindow();
    if (!key) return false;
    bool answered = false;
    bool handles = MyDocumentCpp::askBool(key, "handlesPrintingWithoutDocument", &answered);
    if (answered) return handles;
    handles = MyDocumentCpp::askBool(key->windowController(), "handlesPrintingWithoutDocument", &answered);
    if (answered) return handles;
    handles = MyDocumentCpp::askBool(currentPane(), "handlesPrintingWithoutDocument", &answered);
    return answered && handles;
}

// Asks the window and then its controller, but not the pane. Whoever answers first ends the
// search, even with null.
QObject* MyDocument::findObjectForPrinting() const
{
    Window* key = Window::keyWindow();
    if (!key) return nullptr;
    bool answered = false;
    QObject* object = MyDocumentCpp::askObjectForPrinting(key, &answered);
    if (answered) return object;
    object = MyDocumentCpp::askObjectForPrinting(key->windowController(), &answered);
    return answered ? object : nullptr;
}

// First offers the job to the key window, its controller and the current pane, each of which may
// print by itself. Only if none of them reports having printed is a page output built from the
// object for printing.
bool MyDocument::printDocument()
{
    Window* key = Window::keyWindow();
    if (key) {
        bool answered = false;
        // Only a true result ends the search. A receiver that answers false passes the job on,
        // unlike in checkIfCurrentViewHandlesPrintingWithoutDocument(), where its no is final.
        if (MyDocumentCpp::askBool(key, "printNowWithoutDocument", &answered)) return true;
        if (MyDocumentCpp::askBool(key->windowController(), "printNowWithoutDocument", &answered)) return true;
        if (MyDocumentCpp::askBool(currentPane(), "printNowWithoutDocument", &answered)) return true;
    }
    Error error;
    std::optional<PageOutput> operation = printOperationWithSettings(&error);
    if (!operation) {
        presentError(error);
        return false;
    }
    // A local copy: the window's pagination applies to this print job and does not change the
    // document's stored page setup.
    PrintInfo info = printInfo();
    if (key) {
        info.setHorizontalPagination(MyDocumentCpp::askPagination(key, "horizontalPagination", info.horizontalPagination()));
        info.setVerticalPagination(MyDocumentCpp::askPagination(key, "verticalPagination", info.verticalPagination()));
    }
    const bool printed = operation->runPrint(info, windowForSheet(), &error);
    // Called after a failed print as well, so a view that prepared itself for printing gets its
    // closing call either way.
    didPrint(printed);
    if (!printed) presentError(error);
    return printed;
}

// Builds the output in one of two ways: an object that can paginate makes its own pages, and any
// other widget is drawn as one page of its own size. No value means there is nothing to print or
// the object failed.
std::optional<PageOutput> MyDocument::printOperationWithSettings(Error* error) const
{
    QObject* object = findObjectForPrinting();
    // A chart lays out its own pages for the page setup.
    if (auto* paged = dynamic_cast<PagedPrintingProtocol*>(object)) {
        std::optional<PageOutput> output = paged->pageOutputForPrintInfo(printInfo(), error);
        if (output) output->setTitle(displayName());
        return output;
    }
    auto* view = qobject_cast<QWidget*>(object);
    if (!view) {
        if (error) *error = Error(CocoaErrorDomain, FileReadUnknownError, QStringLiteral("There is nothing to print."), QString());
        return std::nullopt;
    }
    const QSizeF size = view->size();
    // The size is fixed now, but the drawing runs only when the page is asked for. The guarded
    // pointer leaves the page blank if the widget has gone by then.
    QPointer<QWidget> target(view);
    PageOutput output(1, size, [target](GraphicsContext& context, int, const QRectF&) {
        if (!target || !context.painter()) return;
        // The view draws itself in its own Qt space, y down from the top left.
        target->render(context.painter(), QPoint(), QRegion(), QWidget::DrawChildren);
    });
    output.setFlipped(true);
    output.setTitle(displayName());
    return output;
}

// Looks the printed object up again and tells it that printing has ended. Objects that are not
// widgets are skipped.
void MyDocument::didPrint(bool)
{
    QObject* object = findObjectForPrinting();
    if (!object || !qobject_cast<QWidget*>(object)) return;
    // The method is optional, and invoking a name that does not exist would make Qt log a warning.
    if (object->metaObject()->indexOfMethod("endPrintingOperation()") >= 0)
        QMetaObject::invokeMethod(object, "endPrintingOperation", Qt::DirectConnection);
}

void MyDocument::setPrintInfo(const PrintInfo& info)
{
    printInfoHasBeenChangedManually_ = true;
    // Stored before the notification goes out, so observers that read the page setup already see
    // the new one.
    Document::setPrintInfo(info);
    NotificationCenter::defaultCenter().postNotificationName(PrintInfoChangedNotification, QVariant::fromValue<QObject*>(this));
}

// Opens an editor for a chart. A saved chart has one editor at most: if it is open already, that
// window is shown again and the container passed in is not used. Without a saved chart a new
// editor is made each time.
WindowController* MyDocument::newDiagramEditWindowControllerForDiagramObjectsContainer(DiagramObjectsContainer* container,
                                                                                      ManagedObject* savedChart,
                                                                                      const QString& proposedName)
{
    if (!container) return nullptr;
    if (savedChart) {
        for (WindowController* open : windowControllers()) {
            auto* editor = dynamic_cast<DiagramEditWindowControllerProtocol*>(open);
            if (!editor || editor->editedSavedChart() != savedChart) continue;
            open->showWindow();
            return open;
        }
    }
    const auto* editorClass =
        ClassRegistry::shared().classNamed<DiagramEditWindowControllerClass>(QStringLiteral("DiagramEditWindowController"));
    if (!editorClass) {
        logf(QStringLiteral("No chart editor to open '%@' in"), proposedName);
        return nullptr;
    }
    WindowController* editor = editorClass->createWithDiagramObjectsContainer(container, managedObjectContext(), savedChart,
                                                                             proposedName, this);
    if (!editor) return nullptr;
    // Entering the editor in the document's list is what lets canCloseDocumentWithDelegate() ask
    // it before closing and lets windowForSheet() accept its window.
    addWindowController(editor);
    editor->showWindow();
    return editor;
}

// Has three results: true and false decide the command, and no value means the action is not known
// here, which leaves the decision to the caller.
std::optional<bool> MyDocument::validateAction(const QString& action) const
{
    if (action == QLatin1String("printDocument:") || action == QLatin1String("runPageLayout:"))
        return checkIfCurrentViewHandlesPrintingWithoutDocument() || findObjectForPrinting() != nullptr;
    if (action == QLatin1String("setKekuleNumber:")) {
        QObject* pane = currentPane();
        if (!pane) return false;
        const QMetaObject* meta = pane->metaObject();
        // Looks for the name with any parameters, inherited methods included. setKekuleNumber() is
        // stricter and calls only a form with no parameter or with one QObject pointer.
        for (int i = 0; i < meta->methodCount(); ++i)
            if (meta->method(i).name() == "setKekuleNumber") return true;
        return false;
    }
    // Both commands copy the tree from its place on disk, so they are off while there is no file
    // URL.
    if (action == QLatin1String("createBackup:") || action == QLatin1String("exportQVZ:")) return !fileURL().isEmpty();
    // A dialog whose library is not there: the command does nothing, so it is off.
    if (const QString className = dialogClassNameForAction(action); !className.isEmpty())
        return ClassRegistry::shared().classNamed(className) != nullptr;
    return std::nullopt;
}

bool MyDocument::validateMenuItem(QAction* item)
{
    if (!item) return false;
    // The action's name may be kept in three places, tried in this order: the "action" property,
    // the item's data, and its object name.
    QString action = item->property("action").toString();
    if (action.isEmpty()) action = item->data().toString();
    if (action.isEmpty()) action = item->objectName();
    if (const std::optional<bool> answer = validateAction(action)) return *answer;
    return Document::validateMenuItem(item);
}

bool MyDocument::validateMenuItem(MenuItem* item)
{
    if (!item) return false;
    if (const std::optional<bool> answer = validateAction(item->action())) return *answer;
    // Differs from the QAction form: an action not known to validateAction() is enabled here and
    // not passed to the base class.
    return true;
}

// ---- commands of the tree

QString MyDocument::dialogClassNameForAction(const QString& action)
{
    // These class names must match the ones the commands below look up, or a menu item would be
    // enabled for a dialog that does not open. An action not listed gives an empty string, which
    // validateAction() takes as "not a dialog".
    static const QHash<QString, QString> classes = {
        {QStringLiteral("openAdressBookImport:"), QStringLiteral("AdressBookImportDialog")},
        {QStringLiteral("openEditLabelsSheet:"), QStringLiteral("EditLabelsSheet")},
        {QStringLiteral("openFindMissingCoordinatesForPlacesSheet:"), QStringLiteral("FindMissingCoordinatesForPlacesSheet")},
        {QStringLiteral("openMergePersonsSheet:"), QStringLiteral("PersonDuplicateSearchSheet")},
        {QStringLiteral("openSearchAndReplaceSheet:"), QStringLiteral("DatabaseMaintenanceSearchAndReplace")},
        {QStringLiteral("openEditSourceRepositoriesSheet:"), QStringLiteral("EditSourceRepositoriesSheet")},
        {QStringLiteral("showSlideshowConfigurationSheet:"), QStringLiteral("SlideshowConfigurationSheet")},
        {QStringLiteral("resetKekuleNumbers:"), QStringLiteral("KekuleNumberGenerator")},
    };
    return classes.value(action);
}

// Shows the open panel as a sheet and returns at once; `then` runs later, and only if a file was
// chosen while the document still exists. This is why callers may capture the plain document
// pointer in it.
void MyDocument::chooseGedcomFile(const QString& messageKey,
                                  std::function<void(const QString&, bool, const QString&)> then)
{
    auto* panel = new OpenPanel;
    panel->setMessage(MyDocumentCpp::text(messageKey));
    panel->setAllowedFileTypes({QStringLiteral("ged"), QStringLiteral("gedcom"), QStringLiteral("uged"),
                                QStringLiteral("uged16"), QStringLiteral("txt")});
    QPointer<MyDocument> self(this);
    panel->beginSheetModalForWindow(windowForSheet(), [self, panel, then = std::move(then)](int response) {
        const QStringList chosen = panel->URLs();
        if (!self || response != ModalResponseOK || chosen.isEmpty()) return;
        // Outside a sandbox no folder is asked for: media are imported and the media folder passed
        // on is empty.
        bool importMedia = true;
        QString mediaFolder;
        // A sandboxed application may read media only from a folder the user picked.
        if (DatabasesManager::isRunningInSandbox()) {
            OpenPanel* folderPanel = OpenPanel::openPanel();
            folderPanel->setCanChooseFiles(false);
            folderPanel->setCanChooseDirectories(true);
            folderPanel->setMessage(MyDocumentCpp::text(QStringLiteral("_MyDocument_GEDCOMImportSelectMediaFolderMessage")));
            // Cancelling the folder panel does not cancel the import. The file is still read, only
            // without its media.
            importMedia = folderPanel->runModal() == ModalResponseOK && !folderPanel->URLs().isEmpty();
            if (importMedia) mediaFolder = folderPanel->URLs().first();
        }
        // Checked again, because the modal folder panel keeps handling events and the document may
        // have gone while it was up.
        if (self) then(chosen.first(), importMedia, mediaFolder);
    });
}

// Imports one file into the open tree and reports a real failure to the user. The error is also
// returned, and a cancel comes back as an error too, so a caller can tell it from a finished
// import.
Error MyDocument::importGedcomIntoTree(const QString& path, bool importMedia, const QString& mediaFolder)
{
    ManagedObjectContext* context = managedObjectContext();
    if (!context) return Error();
    GedcomImporter importer(*context);
    importer.setShouldImportMedia(importMedia);
    importer.setPathToImportMedia(mediaFolder);
    std::shared_ptr<ProgressWindow> progress = ProgressWindow::initWithWindowForSheet(windowForSheet());
    // The importer gets a plain pointer, so the shared pointer here must hold the window until
    // importFileAtPath() has returned.
    importer.setProgressWindow(progress.get());
    const Error error = importer.importFileAtPath(path);
    // Cancelling is the user's choice, not a failure; anything else would
    // otherwise look like a successful import.
    if (!error.isNull() && !(error.domain() == GedcomImportErrorDomain && error.code() == GedcomImportCancelledError)) {
        logf(QStringLiteral("Importing %@ into the tree failed: %@"), path, error.localizedDescription());
        presentError(error);
    }
    return error;
}

void MyDocument::addGedcomFile(QObject*)
{
    chooseGedcomFile(QStringLiteral("_MyDocument_AddGedcomFileOpenPanelMessage"),
                     [this](const QString& path, bool importMedia, const QString& mediaFolder) {
                         UndoManager* undo = managedObjectContext() ? managedObjectContext()->undoManager() : nullptr;
                         // Puts the whole import into one undo group, so a single undo takes it
                         // back. Errors come back as values, so the group is closed after a failed
                         // or cancelled import too.
                         if (undo) undo->beginUndoGrouping();
                         importGedcomIntoTree(path, importMedia, mediaFolder);
                         if (undo) undo->endUndoGrouping();
                     });
}

void MyDocument::mergeGedcomFile(QObject*)
{
    chooseGedcomFile(QStringLiteral("_MyDocument_MergeGedcomFileOpenPanelMessage"),
                     [this](const QString& path, bool importMedia, const QString& mediaFolder) {
                         mergeGedcomFileDidEnd(path, importMedia, mediaFolder);
                     });
}

// Imports the file and then offers to join persons that the tree now holds twice.
void MyDocument::mergeGedcomFileDidEnd(const QString& path, bool importMedia, const QString& mediaFolder)
{
    ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    // Must be fetched before the import, since afterwards old and new persons could not be told
    // apart.
    const QList<ManagedObjectRef> oldPersons = context->executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    const Error error = importGedcomIntoTree(path, importMedia, mediaFolder);
    // Cancelled imports leave here as well, so no search for duplicates follows them.
    if (!error.isNull()) return;
    // Every old person is compared only with the persons the merge brought in.
    // The dialog comes with the tools' library; until it is registered the
    // merge ends with the import.
    if (ClassRegistry::shared().classNamed<PersonDuplicateSearchSheetClass>(QStringLiteral("PersonDuplicateSearchSheet"))) {
        auto search = std::make_shared<PersonDuplicateSearch>(*context);
        search->setPersonsToMatch(oldPersons);
        // With A and B in the tree and C imported, A and B are matched against C, but not against
        // each other.
        search->setPersonsToExcludeFromMatches(oldPersons);
        openPersonDuplicateSearchSheet(std::move(search));
    }
    updateChangeCount(DocumentChangeType::ChangeDone);
}

// Common path of the dialogs that need nothing but the tree's context. Without a registered class
// or an open tree it does nothing.
void MyDocument::openContextSheet(const QString& className)
{
    const auto* sheetClass = ClassRegistry::shared().classNamed<ContextSheetClass>(className);
    if (!sheetClass || !managedObjectContext()) return;
    if (std::shared_ptr<BaseSheet> sheet = sheetClass->createWithManagedObjectContext(managedObjectContext()))
        sheet->openAsSheetModalForWindow(windowForSheet());
}

void MyDocument::openPersonDuplicateSearchSheet(std::shared_ptr<PersonDuplicateSearch> search)
{
    const auto* sheetClass =
        ClassRegistry::shared().classNamed<PersonDuplicateSearchSheetClass>(QStringLiteral("PersonDuplicateSearchSheet"));
    if (!sheetClass) return;
    if (std::shared_ptr<BaseSheet> sheet = sheetClass->createWithPersonDuplicateSearch(std::move(search)))
        sheet->openAsSheetModalForWindow(windowForSheet());
}

void MyDocument::openAdressBookImport(QObject*)
{
    openContextSheet(QStringLiteral("AdressBookImportDialog"));
}

void MyDocument::openEditLabelsSheet(QObject*)
{
    openContextSheet(QStringLiteral("EditLabelsSheet"));
}

void MyDocument::openFindMissingCoordinatesForPlacesSheet(QObject*)
{
    openContextSheet(QStringLiteral("FindMissingCoordinatesForPlacesSheet"));
}

// Searches for duplicates on request. Unlike after a merge, no persons to match or to leave out
// are set.
void MyDocument::openMergePersonsSheet(QObject*)
{
    ManagedObjectContext* context = managedObjectContext();
    if (!context) return;
    if (!ClassRegistry::shared().classNamed<PersonDuplicateSearchSheetClass>(QStringLiteral("PersonDuplicateSearchSheet")))
        return;
    auto search = std::make_shared<PersonDuplicateSearch>(*context);
    search->setIncludeEmptyMatches(false);
    openPersonDuplicateSearchSheet(std::move(search));
}

// Brings the user to the search: it selects the first category, finds its "Search" item and
// selects that. It stops quietly when the sidebar or the item is not there.
void MyDocument::performSearch(QObject*)
{
    MainWindowFunctionsList* list = mainWindowFunctionsList_.data();
    if (!list || list->categories().isEmpty()) return;
    MainWindowFunctionsListCategory* first = list->categories().first();
    list->setSelectedCategory(first);
    MainWindowFunctionsListItem* item = first->itemForFunctionIdentifier(QStringLiteral("Search"));
    if (!item) return;
    if (FunctionPaneDescriptionsContainer* container = item->functionPaneDescriptionsContainer())
        container->removeFunctionPaneDescriptionsToIndex(0, true);
    list->setSelectedItem(item);
}

void MyDocument::openSearchAndReplaceSheet(QObject*)
{
    openContextSheet(QStringLiteral("DatabaseMaintenanceSearchAndReplace"));
}

void MyDocument::openEditSourceRepositoriesSheet(QObject*)
{
    openContextSheet(QStringLiteral("EditSourceRepositoriesSheet"));
}

void MyDocument::showSlideshowConfigurationSheet(QObject*)
{
    openContextSheet(QStringLiteral("SlideshowConfigurationSheet"));
}

void MyDocument::resetKekuleNumbers(QObject*)
{
    const auto* generatorClass =
        ClassRegistry::shared().classNamed<KekuleNumberGeneratorClass>(QStringLiteral("KekuleNumberGenerator"));
    if (!generatorClass || !managedObjectContext()) return;
    // The generator is needed for this one call only and is destroyed at the end of the statement.
    if (std::unique_ptr<KekuleNumberGeneratorInterface> generator =
            generatorClass->createWithManagedObjectContext(managedObjectContext()))
        generator->resetKekuleNumbers();
}

// Passes the command to the current pane by method name, so the document needs no knowledge of the
// pane's class. Overloads with other parameters are passed over, and at most one method is called.
void MyDocument::setKekuleNumber(QObject* sender)
{
    QObject* pane = currentPane();
    if (!pane) return;
    const QMetaObject* meta = pane->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.name() != "setKekuleNumber") continue;
        if (method.parameterCount() == 0) {
            method.invoke(pane, Qt::DirectConnection);
            return;
        }
        if (method.parameterCount() == 1 && method.parameterType(0) == QMetaType::QObjectStar) {
            method.invoke(pane, Qt::DirectConnection, Q_ARG(QObject*, sender));
            return;
        }
    }
}

void MyDocument::createBackup(QObject*)
{
    if (!fileURL().isLocalFile()) return;
    std::shared_ptr<ProgressWindow> progress = ProgressWindow::initWithWindowForSheet(windowForSheet());
    progress->setHeadlineTextString(MyDocumentCpp::text(QStringLiteral("_MyDocument_CreatingBackupProgressHeadline")));
    progress->setInformativeTextString(MyDocumentCpp::text(QStringLiteral("_MyDocument_CreatingBackupProgressInformative")));
    progress->setIcon(QStringLiteral("DocIcon.icns"));
    progress->setProgress(-1);
    progress->open();
    QPointer<MyDocument> self(this);
    // The block shares ownership of the progress window, so the window stays up until the backup
    // reports its end, even if this document has gone by then.
    const bool started = BackupManager::sharedBackupManager()->copyDatabaseAtURLToBackup(
        fileURL().toLocalFile(), false, [self, progress](const QString&, const Error& error) {
            progress->close();
            if (error.isNull()) return;
            logf(QStringLiteral("The backup failed: %@"), error.localizedDescription());
            // A failed backup must not look like a made one.
            if (self) self->presentError(error);
            else Alert::alertWithError(error)->runModal();
        });
    // When the backup cannot start, the window is closed here without waiting for the block.
    if (!started) progress->close();
}

void MyDocument::exportQVZ(QObject*)
{
    if (!fileURL().isLocalFile()) return;
    MyDocumentController* controller = MyDocumentController::shared();
    if (!controller) return;
    SavePanel* panel = SavePanel::savePanel();
    panel->setAllowedFileTypes({CoreDataPackageController::PackageExtension});
    panel->setNameFieldStringValue(displayName() + QLatin1Char('.') + CoreDataPackageController::PackageExtension);
    panel->setMessage(MyDocumentCpp::text(QStringLiteral("_MyDocument_ExportQVZSavePanelMessage")));
    if (panel->runModal() != ModalResponseOK || panel->URL().isEmpty()) return;
    // Copied out of the document first, because the export still needs the path after this
    // document has closed.
    const QUrl source = fileURL();
    const QUrl target = QUrl::fromLocalFile(panel->URL());
    // The export closes this document: nothing of it is touched afterwards.
    const Error error = controller->exportQVZFileAtURL(source, target, true);
    // The error is shown by the document controller, since this document may no longer exist.
    if (!error.isNull()) controller->presentError(error);
}

// ---- windows for panes

PathPaneDeferedWindowController* MyDocument::newPathPaneDeferedWindowForFunctionPaneDescription(
    const FunctionPaneDescriptionRef& description)
{
    // Read before the new window exists. Once that window is shown it may become the key window,
    // and windowForSheet() could then return it in place of the one its frame is derived from.
    Window* documentWindow = windowForSheet();
    auto* controller = new PathPaneDeferedWindowController(description, this);
    addWindowController(controller);
    const QRectF frame = documentWindow ? windowFrame(documentWindow) : QRectF();
    QRectF target = PathPaneDeferedWindowController::deferedWindowFrameForDocumentWindowFrame(frame);
    if (Window* window = controller->window()) {
        // Without a document window the target is computed from an empty frame, so the new window
        // keeps its own size and takes only the position.
        if (!documentWindow) target.setSize(windowFrame(window).size());
        setWindowFrame(window, target);
    }
    controller->showWindow();
    return controller;
}

// Answers one key itself and leaves the others to the base class. The person travels as an object
// reference, and an unset person gives an invalid variant.
QVariant MyDocument::valueForKey(const QString& key) const
{
    if (key == QLatin1String("globalPersonToSelectFirst"))
        return globalPersonToSelectFirst_ ? QVariant::fromValue(Platform::ObjectRef(globalPersonToSelectFirst_.get()))
                                          : QVariant();
    return Platform::Document::valueForKey(key);
}

// Counterpart of valueForKey(): the same key must be handled in both, or a value that can be read
// could not be written back.
void MyDocument::applyValueForKey(const QVariant& value, const QString& key)
{
    if (key == QLatin1String("globalPersonToSelectFirst")) {
        setGlobalPersonToSelectFirst(Platform::Ref<Person>(Platform::objectFromVariant<Person>(value)));
        return;
    }
    Platform::Document::applyValueForKey(value, key);
}

#include "moc_MyDocument.cpp"
