#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace Platform {

class Document;
class Error;

// The application's documents: it registers document types (a type name,
// the file extensions it answers, the class that reads it), opens files as
// documents, keeps the open documents in the order of opening, and keeps the
// list of recently opened files.
//
// One shared instance; an application replaces it with its subclass at
// start-up (setSharedDocumentController) before anyone asks for it.
//
// Ownership: the controller owns the documents added to it (their Qt
// parent) and deletes a removed one later (deleteLater). A document made but
// not added belongs to whoever made it.
//
// Opening is synchronous: the completion handler has run when
// openDocumentWithContentsOfURL returns. Main thread only.
class DocumentController : public QObject {
    Q_OBJECT

public:
    using DocumentFactory = std::function<std::unique_ptr<Document>()>;
    using OpenCompletion = std::function<void(Document* document, bool documentWasAlreadyOpen, const Error* error)>;

    explicit DocumentController(QObject* parent = nullptr);
    ~DocumentController() override;

    // The shared controller: the one set, else a plain one made on first use
    // (owned by the application object).
    static DocumentController* sharedDocumentController();
    // Not owned; the shared controller reverts to the default once it is deleted.
    static void setSharedDocumentController(DocumentController* controller);

    // --- document types
    // The type of files with these extensions (compared case-sensitively,
    // without the dot). The first type registered is the default type.
    void registerDocumentType(const QString& type, const QStringList& extensions);
    // The class of documents of the type.
    void registerDocumentClass(const QString& type, DocumentFactory factory);
    QStringList documentTypes() const { return types_; }
    QString defaultType() const { return types_.value(0); }

    // --- documents
    // In the order of opening.
    QList<Document*> documents() const;
    // The document of the main window, else null.
    Document* currentDocument() const;
    Document* documentForURL(const QUrl& url) const;
    // Takes the document over; adding it twice does nothing.
    void addDocument(Document* document);
    // The standard removal: out of the list, deleted later.
    virtual void removeDocument(Document* document);
    bool hasEditedDocuments() const;

    // --- making documents
    // The registered type whose extensions include the URL's; empty when none.
    virtual QString typeForContentsOfURL(const QUrl& url, Error* error);
    // A document of the class registered for the type, read from the URL.
    virtual std::unique_ptr<Document> makeDocumentWithContentsOfURL(const QUrl& url, const QString& type, Error* error);
    // A new document of the class registered for the type, initialised.
    virtual std::unique_ptr<Document> makeUntitledDocumentOfType(const QString& type, Error* error);

    // An open document for the URL is brought to the front and answered as
    // already open. Otherwise: type, make, add, window controllers, show
    // (when display) and note as recent. Failures reach the completion as an
    // error; no document and no error means the open was cancelled.
    void openDocumentWithContentsOfURL(const QUrl& url, bool display, const OpenCompletion& completion);
    // A new document of the default type, added, with its window controllers
    // (shown when display); null with the error when it cannot be made.
    Document* openUntitledDocumentAndDisplay(bool display, Error* error);

    // --- the File menu's actions
    // A new untitled document of the default type, shown; an error is presented.
    Q_INVOKABLE void newDocument(QObject* sender);
    // An open panel for the registered types; each chosen file is opened
    // and shown, errors presented.
    Q_INVOKABLE void openDocument(QObject* sender);

    // --- recent documents (user defaults key "RecentDocumentURLs")
    // Newest first, at most maximumRecentDocumentCount(); files no longer
    // there are left out.
    QList<QUrl> recentDocumentURLs() const;
    virtual qint64 maximumRecentDocumentCount() const { return 10; }
    void noteNewRecentDocumentURL(const QUrl& url);
    void clearRecentDocuments();

    // --- closing
    // Asks each edited document in turn (canCloseDocumentWithDelegate) and
    // closes each one that may close; stops at the first that may not and
    // answers false; true once none is left to ask.
    void closeAllDocumentsWithDelegate(std::function<void(bool didCloseAll)> delegate);

    // An application-modal alert with the error's description and recovery
    // suggestion. A user-cancelled error shows nothing. Answers whether
    // something was shown.
    bool presentError(const Error& error);

private:
    void closeNextDocument(QList<QPointer<Document>> remaining, std::function<void(bool)> delegate);

    QStringList types_;
    QHash<QString, QStringList> extensions_;
    QHash<QString, DocumentFactory> factories_;
    QList<QPointer<Document>> documents_;
};

} // namespace Platform
