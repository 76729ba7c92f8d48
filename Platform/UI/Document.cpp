/*
 * Keeps one document's file, unsaved-change count and windows in step, and decides when it may
 * close. Undo manager notifications feed a signed change count; a count other than zero means
 * edited, and only crossing that line is announced to observers. Closing runs in two stages:
 * canCloseDocumentWithDelegate() asks and answers through a callback, and close() then acts
 * without asking. Window controllers are held through guarded pointers and are Qt children of the
 * document, so loops go over windowControllers(), a copied list of those still alive.
 */
#include "Platform/UI/Document.h"

#include "Platform/Base/Error.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/DocumentController.h"
#include "Platform/UI/Window.h"
#include "Platform/UI/WindowController.h"

#include <QFileInfo>

namespace Platform {

namespace DocumentCpp {

// Texts of the platform layer; English when the table has none.
QString text(const char* key, const char* english)
{
    // The lookup hands back the key itself when it finds no text, so a result equal to the key
    // selects the English one.
    const QString k = QString::fromUtf8(key);
    const QString found = localizedString(k, QStringLiteral("Platform"));
    return found == k ? QString::fromUtf8(english) : found;
}

} // namespace DocumentCpp

// The observers are filtered by this document's own undo manager, so edits in another document
// never reach this count. A plain edit adds 1 and its undo takes 1 off, which brings a clean
// document back to clean.
Document::Document(QObject* parent)
    : QObject(parent)
    , undoManager_(std::make_unique<UndoManager>())
    , printInfo_(PrintInfo::sharedPrintInfo())
{
    // Every closed top-level group is a change; undo and redo count back and
    // forth. Empty groups (nothing registered since) change nothing.
    const QVariant sender = QVariant::fromValue<QObject*>(undoManager_.get());
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, NSUndoManagerDidCloseUndoGroupNotification, sender, [this](const Notification&) {
        // Only the outermost group counts, so an edit built from nested groups adds 1, not one per
        // group. Groups that close during an undo or redo are left to the two observers below;
        // counting them here too would move the count twice.
        if (undoManager_->groupingLevel() != 0 || undoManager_->isUndoing() || undoManager_->isRedoing()) return;
        undoManagerDidChange(DocumentChangeType::ChangeDone);
    });
    center.addObserver(this, NSUndoManagerDidUndoChangeNotification, sender,
                       [this](const Notification&) { undoManagerDidChange(DocumentChangeType::ChangeUndone); });
    center.addObserver(this, NSUndoManagerDidRedoChangeNotification, sender,
                       [this](const Notification&) { undoManagerDidChange(DocumentChangeType::ChangeRedone); });
}

Document::~Document()
{
    // The callbacks capture this, so they go before any member is destroyed.
    NotificationCenter::defaultCenter().removeObserver(this);
    // The window controllers (children) go with the QObject base; their
    // windows must not call back into a half-destroyed document.
    for (const QPointer<WindowController>& controller : std::as_const(windowControllers_))
        if (controller) controller->setDocument(nullptr);
}

// Filters out groups that closed without registering anything, by comparing the undo manager's
// running registration count with the last one seen. With 7 seen and still 7 at closing, a
// ChangeDone is dropped; with 8 it counts. Undo and redo pass regardless.
void Document::undoManagerDidChange(DocumentChangeType change)
{
    const quint64 registrations = undoManager_->registrationCount();
    const bool registered = registrations != registrationsSeen_;
    // Stored before the early return and for undo and redo as well, so that registrations already
    // accounted for are not taken for a new edit when the next empty group closes.
    registrationsSeen_ = registrations;
    if (change == DocumentChangeType::ChangeDone && !registered) return;
    updateChangeCount(change);
}

// The URL and type are set before reading, so readFromURL() and the fallback message, through
// displayName(), can already use them. They stay set when the reading fails.
bool Document::initWithContentsOfURL(const QUrl& url, const QString& type, Error* error)
{
    init();
    fileURL_ = url;
    fileType_ = type;
    // A local error lets the caller pass null and shows whether the reader gave a reason; only a
    // reader that failed silently gets the generic message.
    Error readError;
    if (readFromURL(url, type, &readError)) return true;
    if (readError.isNull()) {
        readError = Error(CocoaErrorDomain, FileReadUnknownError,
                          format(DocumentCpp::text("_Document_CouldNotOpenMessage", "The document “%@” could not be opened."),
                                 displayName()),
                          QString(), {{URLErrorKey, url.toString()}});
    }
    if (error) *error = readError;
    return false;
}

bool Document::readFromURL(const QUrl& url, const QString&, Error* error)
{
    if (error) {
        *error = Error(CocoaErrorDomain, FileReadUnknownError,
                       format(DocumentCpp::text("_Document_CouldNotOpenMessage", "The document “%@” could not be opened."),
                              url.fileName()),
                       DocumentCpp::text("_Document_CannotReadRecovery", "This kind of document cannot be read."));
    }
    return false;
}

// displayName is derived from the URL, so both keys are announced around the one assignment: both
// "will" calls must see the old value and both "did" calls the new one. Titles are brought up to
// date before the signal, so its receivers find them current.
void Document::setFileURL(const QUrl& url)
{
    willChangeValueForKey(QStringLiteral("fileURL"));
    willChangeValueForKey(QStringLiteral("displayName"));
    fileURL_ = url;
    didChangeValueForKey(QStringLiteral("displayName"));
    didChangeValueForKey(QStringLiteral("fileURL"));
    synchronizeWindowTitles();
    emit fileURLChanged(url);
}

void Document::setFileType(const QString& type)
{
    changeValueForKey(QStringLiteral("fileType"), [&] { fileType_ = type; });
}

// Asks the file system at each call and answers in UTC. A URL that is not local, an empty one
// included, gives an invalid date.
QDateTime Document::fileModificationDate() const
{
    if (!fileURL_.isLocalFile()) return QDateTime();
    const QFileInfo info(fileURL_.toLocalFile());
    return info.exists() ? info.lastModified().toUTC() : QDateTime();
}

QString Document::displayName() const
{
    if (fileURL_.isEmpty()) return DocumentCpp::text("_Document_Untitled", "Untitled");
    if (fileURL_.isLocalFile()) {
        // A trailing slash would leave QFileInfo with an empty file name: "/a/Report.pkg/" is cut
        // to "/a/Report.pkg" and gives "Report.pkg". The size check keeps the root "/" itself.
        QString path = fileURL_.toLocalFile();
        while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1); // packages are folders
        return QFileInfo(path).fileName();
    }
    return fileURL_.fileName();
}

// The count may go below zero, and that is meaningful: after ChangeCleared sets 0, undoing an
// older edit gives -1, which is edited again, and redoing it returns to 0.
void Document::updateChangeCount(DocumentChangeType change)
{
    switch (change) {
    case DocumentChangeType::ChangeDone:
    case DocumentChangeType::ChangeRedone: setChangeCount(changeCount_ + 1); break;
    case DocumentChangeType::ChangeUndone: setChangeCount(changeCount_ - 1); break;
    case DocumentChangeType::ChangeCleared: setChangeCount(0); break;
    }
}

void Document::setChangeCount(qint64 count)
{
    const bool wasEdited = isDocumentEdited();
    const bool edited = count != 0;
    // Moving from 1 to 2 changes nothing an observer can see, so the number is stored silently.
    // Only 0 to non-zero, or back, goes through the key-value change and the signal.
    if (wasEdited == edited) {
        changeCount_ = count;
        return;
    }
    changeValueForKey(QStringLiteral("documentEdited"), [&] { changeCount_ = count; });
    emit documentEditedChanged(edited);
}

// ---- windows

void Document::makeWindowControllers()
{
    const QString nib = windowNibName();
    if (nib.isEmpty()) return;
    addWindowController(new WindowController(nib, this));
}

// Leaves out controllers destroyed elsewhere, whose guarded pointers have become null. The result
// is a copy, so a caller may add or remove controllers while looping over it.
QList<WindowController*> Document::windowControllers() const
{
    QList<WindowController*> list;
    for (const QPointer<WindowController>& controller : windowControllers_)
        if (controller) list << controller;
    return list;
}

void Document::addWindowController(WindowController* controller)
{
    // Keeps each controller in the list once; null and repeats are ignored.
    if (!controller || windowControllers().contains(controller)) return;
    if (Document* previous = controller->document(); previous && previous != this)
        previous->removeWindowController(controller);
    windowControllers_ << controller;
    controller->setParent(this);
    controller->setDocument(this);
}

// A controller that is not in the list is left untouched. The entry goes before
// setDocument(nullptr), so anything that call sets off no longer finds the controller here.
void Document::removeWindowController(WindowController* controller)
{
    if (!controller) return;
    const qsizetype index = windowControllers_.indexOf(controller);
    if (index < 0) return;
    windowControllers_.removeAt(index);
    controller->setDocument(nullptr);
    if (controller->parent() == this) {
        controller->setParent(nullptr);
        // Deferred, because the controller may still have a method running further up the call
        // stack.
        controller->deleteLater();
    }
}

// Remembers which controller the nib's "window" outlet belongs to, for setWindow() to use. The
// guarded pointer becomes null if that controller is destroyed.
void Document::windowControllerWillLoadNib(WindowController* controller)
{
    loadingWindowController_ = controller;
}

void Document::windowControllerDidLoadNib(WindowController*)
{
}

void Document::setWindow(Window* window)
{
    WindowController* controller = loadingWindowController_.data();
    if (!controller) {
        const QList<WindowController*> controllers = windowControllers();
        controller = controllers.isEmpty() ? nullptr : controllers.first();
    }
    if (controller) controller->setWindow(window);
}

// May be called again for a document that is already open; the document controller does so when
// its file is opened a second time.
void Document::showWindows()
{
    for (WindowController* controller : windowControllers()) controller->showWindow();
}

Window* Document::windowForSheet()
{
    const QList<WindowController*> controllers = windowControllers();
    return controllers.isEmpty() ? nullptr : controllers.first()->window();
}

Window* Document::visibleWindowForSheet()
{
    // A sheet needs a window on screen; a document shown nowhere asks application-modally.
    Window* window = windowForSheet();
    return window && window->isVisible() ? window : nullptr;
}

void Document::synchronizeWindowTitles()
{
    // A controller whose window is not loaded yet is passed over, so renaming a document does not
    // touch windows nobody has asked for.
    for (WindowController* controller : windowControllers())
        if (controller->isWindowLoaded()) controller->synchronizeWindowTitleWithDocumentName();
}

// ---- closing

void Document::canCloseDocumentWithDelegate(std::function<void(bool shouldClose)> delegate)
{
    if (!isDocumentEdited()) {
        if (delegate) delegate(true);
        return;
    }
    auto* alert = new Alert;
    alert->setMessageText(format(
        DocumentCpp::text("_Document_SaveChangesMessage", "Do you want to save the changes made to the document “%@”?"),
        displayName()));
    alert->setInformativeText(
        DocumentCpp::text("_Document_SaveChangesInformative", "Your changes will be lost if you don’t save them."));
    // The order of adding decides the response: Save is the first button and Don't Save the
    // second, as the answer below expects. Any other response, Cancel included, keeps the document
    // open.
    alert->addButtonWithTitle(DocumentCpp::text("_Document_SaveButton", "Save"));
    alert->addButtonWithTitle(DocumentCpp::text("_Document_DontSaveButton", "Don’t Save"));
    alert->addButtonWithTitle(DocumentCpp::text("_Document_CancelButton", "Cancel"));

    // A sheet answers after this method has returned, when the document may be gone. The guarded
    // pointer then turns either button into false instead of calling a dead object.
    QPointer<Document> self(this);
    auto answer = [self, delegate](int response) {
        bool shouldClose = false;
        if (self && response == AlertFirstButtonReturn) shouldClose = self->saveDocument();
        else if (self && response == AlertSecondButtonReturn) shouldClose = true;
        if (delegate) delegate(shouldClose);
    };
    if (Window* window = visibleWindowForSheet()) {
        alert->beginSheetModalForWindow(window, answer);
    } else {
        const int response = alert->runModal();
        // The alert goes before the answer is given, since the delegate may close documents or put
        // up the next question.
        delete alert;
        answer(response);
    }
}

void Document::shouldCloseWindowController(WindowController* controller,
                                           std::function<void(bool shouldClose)> delegate)
{
    // With two controllers, neither of which closes the document, closing one window is allowed at
    // once; when one is left, the size is 1 and the user is asked about unsaved changes.
    const bool closesDocument = controller && (controller->shouldCloseDocument() || windowControllers().size() == 1);
    if (closesDocument) {
        canCloseDocumentWithDelegate(std::move(delegate));
    } else if (delegate) {
        delegate(true);
    }
}

void Document::close()
{
    if (closing_) return;
    // Set before any window closes, so a call that comes back here meanwhile returns at once.
    closing_ = true;
    for (WindowController* controller : windowControllers()) controller->close();
    // The list is fetched afresh, because closing the windows may already have removed or
    // destroyed some controllers.
    for (WindowController* controller : windowControllers()) removeWindowController(controller);
    // The controller that holds the document (its owner), else the shared one.
    DocumentController* documentController = qobject_cast<DocumentController*>(parent());
    if (!documentController) documentController = DocumentController::sharedDocumentController();
    // Must stay the last step: removal takes away the parent and schedules this document's
    // deletion.
    if (documentController->documents().contains(this)) documentController->removeDocument(this);
}

bool Document::validateMenuItem(QAction*)
{
    return true;
}

bool Document::presentError(const Error& error)
{
    // A null error and a cancellation by the user are not failures to report.
    if (error.isNull() || (error.domain() == CocoaErrorDomain && error.code() == UserCancelledError)) return false;
    Alert* alert = Alert::alertWithError(error);
    if (Window* window = visibleWindowForSheet()) {
        alert->beginSheetModalForWindow(window, {});
    } else {
        alert->runModal();
    }
    return true;
}

// Answers the document's own keys from its current state and leaves other keys to KeyValueCoding.
// displayName() is virtual, so a subclass's name is what observers read.
QVariant Document::valueForKey(const QString& key) const
{
    if (key == QLatin1String("documentEdited")) return isDocumentEdited();
    if (key == QLatin1String("fileURL")) return fileURL_;
    if (key == QLatin1String("fileType")) return fileType_;
    if (key == QLatin1String("displayName")) return displayName();
    return KeyValueCoding::valueForKey(key);
}

} // namespace Platform

#include "moc_Document.cpp"
