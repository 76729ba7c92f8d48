/*
 * Keeps the open documents, makes them through factories registered per type, and runs opening,
 * the recent list and closing them all. Opening goes from URL to type by file extension, from type
 * to factory, and then through reading, adding to the list, making windows and noting the URL as
 * recent. Types must therefore be registered before anything is opened. Listed documents are Qt
 * children of the controller and are held through guarded pointers, so one destroyed elsewhere
 * simply drops out of documents().
 */
#include "Platform/UI/DocumentController.h"

#include "Platform/Base/Error.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/Window.h"
#include "Platform/UI/WindowController.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

namespace Platform {

namespace DocumentControllerCpp {

const QString RecentDocumentsKey = QStringLiteral("RecentDocumentURLs");

// The guarded pointer becomes null when the shared controller is destroyed, which makes
// sharedDocumentController() create a new one instead of returning a dead object.
QPointer<DocumentController>& shared()
{
    static QPointer<DocumentController> controller;
    return controller;
}

QString text(const char* key, const char* english)
{
    const QString k = QString::fromUtf8(key);
    const QString found = localizedString(k, QStringLiteral("Platform"));
    return found == k ? QString::fromUtf8(english) : found;
}

// Gives the last path component. Trailing slashes are cut first, since "/a/Report.pkg/" would
// otherwise have an empty name and so no extension to find a type by.
QString nameOfURL(const QUrl& url)
{
    QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) path.chop(1);
    return QFileInfo(path).fileName();
}

Error cannotOpenError(const QUrl& url, const char* recoveryKey, const char* recovery)
{
    return Error(CocoaErrorDomain, FileReadUnknownError,
                 format(text("_Document_CouldNotOpenMessage", "The document “%@” could not be opened."), nameOfURL(url)),
                 text(recoveryKey, recovery), {{URLErrorKey, url.toString()}});
}

// Local paths are compared in absolute form, and also as URLs without their trailing slash, so
// that "/a/Report.pkg" and "/a/Report.pkg/" are one file. Symbolic links are not resolved: a link
// and its target count as two files.
bool sameFile(const QUrl& a, const QUrl& b)
{
    if (a.isLocalFile() && b.isLocalFile())
        return QFileInfo(a.toLocalFile()).absoluteFilePath() == QFileInfo(b.toLocalFile()).absoluteFilePath()
               || a.adjusted(QUrl::StripTrailingSlash) == b.adjusted(QUrl::StripTrailingSlash);
    return a.adjusted(QUrl::StripTrailingSlash) == b.adjusted(QUrl::StripTrailingSlash);
}

} // namespace DocumentControllerCpp

DocumentController::DocumentController(QObject* parent)
    : QObject(parent)
{
}

DocumentController::~DocumentController()
{
    // Documents are children and go with the QObject base.
}

DocumentController* DocumentController::sharedDocumentController()
{
    QPointer<DocumentController>& shared = DocumentControllerCpp::shared();
    // Made on first use and owned by the application object, which deletes it at the end.
    if (!shared) shared = new DocumentController(QCoreApplication::instance());
    return shared.data();
}

// Changes only which controller is the shared one. Ownership does not move, and the one replaced
// is not deleted here.
void DocumentController::setSharedDocumentController(DocumentController* controller)
{
    DocumentControllerCpp::shared() = controller;
}

// ---- types

void DocumentController::registerDocumentType(const QString& type, const QStringList& extensions)
{
    // types_ keeps the order of first registration, which decides the type when two types claim
    // the same extension. Registering a type again adds extensions and removes none.
    if (!types_.contains(type)) types_ << type;
    QStringList& list = extensions_[type];
    for (const QString& extension : extensions)
        if (!list.contains(extension)) list << extension;
}

void DocumentController::registerDocumentClass(const QString& type, DocumentFactory factory)
{
    if (!types_.contains(type)) types_ << type;
    // A second factory for the same type replaces the first.
    factories_.insert(type, std::move(factory));
}

// ---- documents

QList<Document*> DocumentController::documents() const
{
    // Builds a new list of the documents still alive, so callers may add or remove documents while
    // going through it.
    QList<Document*> list;
    for (const QPointer<Document>& document : documents_)
        if (document) list << document;
    return list;
}

// Follows the main window to its document, directly or through its window controller.
Document* DocumentController::currentDocument() const
{
    Window* window = Window::mainWindow();
    if (!window) return nullptr;
    Document* document = qobject_cast<Document*>(window->document());
    if (!document) {
        if (auto* controller = qobject_cast<WindowController*>(window->windowController())) document = controller->document();
    }
    // A document this controller does not hold, such as one just removed by closing, does not
    // count as current.
    return document && documents().contains(document) ? document : nullptr;
}

Document* DocumentController::documentForURL(const QUrl& url) const
{
    // Untitled documents have no URL, so an empty one must match nothing.
    if (url.isEmpty()) return nullptr;
    for (Document* document : documents())
        if (!document->fileURL().isEmpty() && DocumentControllerCpp::sameFile(document->fileURL(), url)) return document;
    return nullptr;
}

// Takes ownership by becoming the Qt parent. Adding null or a document already listed changes
// nothing.
void DocumentController::addDocument(Document* document)
{
    if (!document || documents().contains(document)) return;
    documents_ << document;
    document->setParent(this);
}

// Document::close() calls this for itself, so the object must outlive the call: it leaves the list
// now and is deleted from the event loop. A document that has another parent is only taken off the
// list.
void DocumentController::removeDocument(Document* document)
{
    if (!document) return;
    const qsizetype index = documents_.indexOf(document);
    if (index < 0) return;
    documents_.removeAt(index);
    if (document->parent() == this) {
        document->setParent(nullptr);
        document->deleteLater();
    }
}

bool DocumentController::hasEditedDocuments() const
{
    for (Document* document : documents())
        if (document->isDocumentEdited()) return true;
    return false;
}

// ---- making documents

QString DocumentController::typeForContentsOfURL(const QUrl& url, Error*)
{
    const QString name = DocumentControllerCpp::nameOfURL(url);
    // Only the part after the last dot counts: "a.tar.gz" is looked up as "gz". "README" gives -1
    // and ".profile" gives 0, so neither has a type. The comparison is case-sensitive, so "TXT"
    // does not match a registered "txt".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return QString();
    const QString extension = name.mid(dot + 1);
    for (const QString& type : std::as_const(types_))
        if (extensions_.value(type).contains(extension)) return type;
    return QString();
}

std::unique_ptr<Document> DocumentController::makeDocumentWithContentsOfURL(const QUrl& url, const QString& type,
                                                                            Error* error)
{
    const DocumentFactory factory = factories_.value(type);
    // A type without a factory yields an empty function, and a factory may itself return null;
    // both end in the unknown-type error.
    std::unique_ptr<Document> document = factory ? factory() : nullptr;
    if (!document) {
        if (error)
            *error = DocumentControllerCpp::cannotOpenError(url, "_Document_UnknownTypeRecovery",
                                                            "This application cannot open files of this type.");
        return nullptr;
    }
    // This call runs init() itself, so init() must not be called here as well. When reading fails,
    // the unique_ptr destroys the half-made document.
    if (!document->initWithContentsOfURL(url, type, error)) return nullptr;
    return document;
}

std::unique_ptr<Document> DocumentController::makeUntitledDocumentOfType(const QString& type, Error* error)
{
    const DocumentFactory factory = factories_.value(type);
    std::unique_ptr<Document> document = factory ? factory() : nullptr;
    if (!document) {
        if (error)
            *error = Error(CocoaErrorDomain, FeatureUnsupportedError,
                           DocumentControllerCpp::text("_Document_CouldNotMakeMessage", "A new document could not be made."),
                           DocumentControllerCpp::text("_Document_UnknownTypeRecovery", "This application cannot open files of this type."));
        return nullptr;
    }
    // There is no file to read, so the second phase of construction is run directly.
    document->init();
    return document;
}

// Every path calls the completion once, before this method returns. Its three outcomes are a
// document, no document with an error, and no document without one, so callers must check both
// pointers.
void DocumentController::openDocumentWithContentsOfURL(const QUrl& url, bool display, const OpenCompletion& completion)
{
    auto finish = [&completion](Document* document, bool alreadyOpen, const Error* error) {
        if (completion) completion(document, alreadyOpen, error);
    };
    // A file that is already open is not read again; its windows are shown if wanted, and the
    // recent list stays as it is.
    if (Document* open = documentForURL(url)) {
        if (display) open->showWindows();
        finish(open, true, nullptr);
        return;
    }
    Error error;
    const QString type = typeForContentsOfURL(url, &error);
    if (type.isEmpty()) {
        // The lookup above may find no type without saying why, so a reason is supplied here.
        if (error.isNull())
            error = DocumentControllerCpp::cannotOpenError(url, "_Document_UnknownTypeRecovery",
                                                           "This application cannot open files of this type.");
        finish(nullptr, false, &error);
        return;
    }
    std::unique_ptr<Document> made = makeDocumentWithContentsOfURL(url, type, &error);
    if (!made) {
        // A reader may fail without an error; the completion then gets null rather than an empty
        // error.
        finish(nullptr, false, error.isNull() ? nullptr : &error);
        return;
    }
    Document* document = made.release();
    // The document joins the list before its windows are made, so that code run while they load
    // already finds it in documents().
    addDocument(document);
    // Making and showing windows runs the document's own code, which may end up destroying it. The
    // guard is checked before each later use.
    QPointer<Document> guard(document);
    document->makeWindowControllers();
    if (display && guard) document->showWindows();
    if (!guard) {
        finish(nullptr, false, nullptr);
        return;
    }
    // The document's own URL is preferred, since it may have changed while the document was read
    // or shown.
    noteNewRecentDocumentURL(document->fileURL().isEmpty() ? url : document->fileURL());
    finish(document, false, nullptr);
}

// Takes the same steps as opening a file, but without a URL nothing goes into the recent list.
// Null can also mean that the document went away while its windows were made, in which case error
// stays as it was.
Document* DocumentController::openUntitledDocumentAndDisplay(bool display, Error* error)
{
    std::unique_ptr<Document> made = makeUntitledDocumentOfType(defaultType(), error);
    if (!made) return nullptr;
    Document* document = made.release();
    addDocument(document);
    QPointer<Document> guard(document);
    document->makeWindowControllers();
    if (display && guard) document->showWindows();
    return guard.data();
}

// ---- recent documents

QList<QUrl> DocumentController::recentDocumentURLs() const
{
    QList<QUrl> urls;
    const QStringList stored = UserDefaults::standardUserDefaults()->stringArrayForKey(DocumentControllerCpp::RecentDocumentsKey);
    for (const QString& string : stored) {
        const QUrl url(string);
        if (!url.isValid() || url.isEmpty()) continue;
        // Files that do not exist now are left out of the answer but stay stored, so they return
        // when the file does. They use up no place either: with a maximum of 2 and A (missing), B,
        // C stored, the answer is B, C.
        if (url.isLocalFile() && !QFileInfo::exists(url.toLocalFile())) continue;
        urls << url;
        if (urls.size() >= maximumRecentDocumentCount()) break;
    }
    return urls;
}

// Moves the URL to the front and cuts the list to the maximum. With a maximum of 3 and A, B, C
// stored, noting C stores C, A, B; noting D then stores D, C, A.
void DocumentController::noteNewRecentDocumentURL(const QUrl& url)
{
    if (url.isEmpty() || !url.isValid() || maximumRecentDocumentCount() <= 0) return;
    const QString entry = url.toString();
    QStringList stored = UserDefaults::standardUserDefaults()->stringArrayForKey(DocumentControllerCpp::RecentDocumentsKey);
    // Compared as files and not as text, so another spelling of the same path replaces the old
    // entry instead of standing beside it.
    stored.erase(std::remove_if(stored.begin(), stored.end(),
                                [&url](const QString& s) { return DocumentControllerCpp::sameFile(QUrl(s), url); }),
                 stored.end());
    stored.prepend(entry);
    while (stored.size() > maximumRecentDocumentCount()) stored.removeLast();
    UserDefaults::standardUserDefaults()->setObject(stored, DocumentControllerCpp::RecentDocumentsKey);
}

void DocumentController::clearRecentDocuments()
{
    UserDefaults::standardUserDefaults()->removeObjectForKey(DocumentControllerCpp::RecentDocumentsKey);
}

// ---- closing

void DocumentController::closeAllDocumentsWithDelegate(std::function<void(bool didCloseAll)> delegate)
{
    // The list is fixed here, so documents opened while the questions run are not asked about.
    // Guarded pointers let those that vanish meanwhile be skipped.
    QList<QPointer<Document>> remaining;
    for (Document* document : documents()) remaining << document;
    closeNextDocument(std::move(remaining), std::move(delegate));
}

// Asks one document at a time, since an answer may come much later from a sheet. Each agreement
// closes that document and calls this method again with the rest; an empty list means all are
// closed. A refusal stops the round with false, and documents closed before it stay closed.
void DocumentController::closeNextDocument(QList<QPointer<Document>> remaining, std::function<void(bool)> delegate)
{
    while (!remaining.isEmpty() && !remaining.first()) remaining.removeFirst();
    if (remaining.isEmpty()) {
        if (delegate) delegate(true);
        return;
    }
    QPointer<Document> document = remaining.takeFirst();
    QPointer<DocumentController> self(this);
    // The guarded pointers are captured because both the controller and the document may be gone
    // when the answer comes. Without the controller the round cannot go on, so it reports false.
    document->canCloseDocumentWithDelegate([self, document, remaining, delegate](bool shouldClose) {
        if (!shouldClose) {
            if (delegate) delegate(false);
            return;
        }
        if (document) document->close();
        if (self) self->closeNextDocument(remaining, delegate);
        else if (delegate) delegate(false);
    });
}

// Unlike the document's own version this is always application-modal, as there is no document
// window to attach a sheet to.
bool DocumentController::presentError(const Error& error)
{
    if (error.isNull() || (error.domain() == CocoaErrorDomain && error.code() == UserCancelledError)) return false;
    Alert::alertWithError(error)->runModal();
    return true;
}

void DocumentController::newDocument(QObject*)
{
    Error error;
    // A null document without an error is not reported.
    if (!openUntitledDocumentAndDisplay(true, &error) && !error.isNull()) presentError(error);
}

void DocumentController::openDocument(QObject*)
{
    OpenPanel* panel = OpenPanel::openPanel();
    QStringList extensions;
    // The panel offers the extensions of all registered types together; with none registered, no
    // filter is set.
    for (const QString& type : std::as_const(types_)) extensions += extensions_.value(type);
    if (!extensions.isEmpty()) panel->setAllowedFileTypes(extensions);
    panel->setAllowsMultipleSelection(true);
    if (panel->runModal() != ModalResponseOK) return;
    for (const QString& path : panel->URLs()) {
        // Each file is opened on its own, so one that fails shows its error and the next is still
        // tried. Capturing this is enough because the completion runs within the call.
        openDocumentWithContentsOfURL(QUrl::fromLocalFile(path), true, [this](Document*, bool, const Error* error) {
            if (error && !error->isNull()) presentError(*error);
        });
    }
}

} // namespace Platform

#include "moc_DocumentController.cpp"
