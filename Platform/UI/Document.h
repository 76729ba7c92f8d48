#pragma once

#include "Platform/Base/KeyValueCoding.h"
#include "Platform/UI/PrintInfo.h"
#include "Platform/UI/Window.h" // complete for the outlet setters' meta types

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QAction;

namespace Platform {

class Error;
class UndoManager;
class WindowController;

// How updateChangeCount changes the count of unsaved changes.
enum class DocumentChangeType { ChangeDone = 0, ChangeUndone = 1, ChangeCleared = 2, ChangeRedone = 5 };

// One open document: its file, its undo manager and count of unsaved
// changes, its window controllers and page setup. Subclasses read the file,
// name the window nib and replace saving and printing.
//
// Life (see docs/documents.md): made by the document controller, either
// untitled (constructor, then init()) or from a file (constructor, then
// initWithContentsOfURL, which runs init() and readFromURL); then added to
// the controller, which owns it, gets its window controllers and shows them;
// close() closes its windows and removes it from the controller, which
// deletes it later.
//
// Key-value observable keys: "documentEdited", "fileURL", "fileType",
// "displayName". Main thread only.
class Document : public QObject, public KeyValueCoding {
    Q_OBJECT

public:
    // The standard initialisation: fields only.
    explicit Document(QObject* parent = nullptr);
    ~Document() override;

    // --- making
    // The second phase of construction, run once before the document is
    // used (by initWithContentsOfURL, or by the controller for untitled
    // documents). Subclasses extend it and call the base.
    virtual void init() {}
    // Runs init(), sets the file URL and type (without calling setFileURL)
    // and reads the file. False, with the reading's error (or a generic one),
    // when it cannot be read.
    virtual bool initWithContentsOfURL(const QUrl& url, const QString& type, Error* error);
    // Reads the document's contents. The base reads nothing and fails.
    virtual bool readFromURL(const QUrl& url, const QString& type, Error* error);

    // --- file
    QUrl fileURL() const { return fileURL_; }
    virtual void setFileURL(const QUrl& url);
    QString fileType() const { return fileType_; }
    void setFileType(const QString& type);
    // The last modification of the file; invalid when there is none.
    virtual QDateTime fileModificationDate() const;
    // The file name with its extension, or "Untitled".
    virtual QString displayName() const;

    // --- changes
    UndoManager* undoManager() const { return undoManager_.get(); }
    bool isDocumentEdited() const { return changeCount_ != 0; }
    void updateChangeCount(DocumentChangeType change);

    // --- windows
    virtual QString windowNibName() const { return QString(); }
    // The standard: one window controller for windowNibName() with the
    // document as owner; nothing without a nib name.
    virtual void makeWindowControllers();
    QList<WindowController*> windowControllers() const;
    // Takes the controller over (it becomes the controller's Qt parent).
    void addWindowController(WindowController* controller);
    // The controller goes (deleted later) when the document owns it.
    void removeWindowController(WindowController* controller);
    virtual void windowControllerWillLoadNib(WindowController* controller);
    virtual void windowControllerDidLoadNib(WindowController* controller);
    // The "window" outlet of a nib the document owns: handed to the window
    // controller whose nib is loading (else to the first one).
    Q_INVOKABLE void setWindow(Platform::Window* window);
    virtual void showWindows();
    // The first window controller's window, else null.
    virtual Window* windowForSheet();

    // --- closing
    // Asks whether the document may close: at once true when it holds no
    // unsaved changes; otherwise a sheet (on windowForSheet when it is on
    // screen, else an application-modal alert) offers Save, Don't Save and Cancel. Save
    // answers whether saveDocument() succeeded.
    virtual void canCloseDocumentWithDelegate(std::function<void(bool shouldClose)> delegate);
    // Asked before a window controller's window is closed by the user: the
    // document is asked (canCloseDocumentWithDelegate) when the controller
    // closes the document or is its last one; otherwise true at once.
    virtual void shouldCloseWindowController(WindowController* controller, std::function<void(bool shouldClose)> delegate);
    // Closes its windows and removes itself from the shared document
    // controller. Does nothing the second time.
    virtual void close();
    bool isClosing() const { return closing_; }

    // --- saving and printing (the application replaces these)
    virtual bool saveDocument() { return false; }
    virtual void autosaveDocument() {}
    virtual PrintInfo printInfo() const { return printInfo_; }
    virtual void setPrintInfo(const PrintInfo& info) { printInfo_ = info; }
    virtual bool printDocument() { return false; }
    virtual bool validateMenuItem(QAction* item);

    // A sheet on windowForSheet() when it is on screen, else an application-modal alert, with the
    // error's description and recovery suggestion. A user-cancelled error
    // shows nothing. Answers whether something was shown.
    bool presentError(const Error& error);

    // --- key-value coding
    QVariant valueForKey(const QString& key) const override;

signals:
    void documentEditedChanged(bool edited);
    void fileURLChanged(const QUrl& url);

private:
    void undoManagerDidChange(DocumentChangeType change);
    void setChangeCount(qint64 count);
    void synchronizeWindowTitles();
    Window* visibleWindowForSheet();

    QUrl fileURL_;
    QString fileType_;
    std::unique_ptr<UndoManager> undoManager_;
    quint64 registrationsSeen_ = 0;
    qint64 changeCount_ = 0;
    QList<QPointer<WindowController>> windowControllers_;
    QPointer<WindowController> loadingWindowController_;
    PrintInfo printInfo_;
    bool closing_ = false;
};

} // namespace Platform
