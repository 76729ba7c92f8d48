#pragma once

#include "Platform/UI/Nib.h"
#include "Platform/UI/Window.h" // complete for the outlet setters' meta types

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

namespace Platform {

class Document;

// Manages one window: loads it from a nib on first use, ties it to a
// document, and closes the document with the window when asked to.
//
// Made either with a nib name and the nib's owner ("File's Owner": the
// document for a document's windows, or the controller itself when owner is
// null), or with a window at hand. The nib is instantiated on the first call
// of window(); its "window" outlet is connected to the owner (a document
// passes it on to the controller whose nib is loading, see
// Document::setWindow); failing that, the nib's first top-level Window is
// taken.
//
// Ownership: the controller owns its window (the nib's top-level objects are
// held by it and go when it goes). A document owns the controllers added to it.
//
// Closing: when the user closes the window (a close event), the document is
// asked first (Document::shouldCloseWindowController); close() and a window
// closed with Window::performClose() close at once. Once the window closes,
// the document closes too when shouldCloseDocument() is set or this was its
// last window controller; otherwise the controller is removed from it.
//
// Main thread only.
class WindowController : public QObject {
    Q_OBJECT

public:
    explicit WindowController(const QString& windowNibName, QObject* owner = nullptr, QObject* parent = nullptr);
    // A controller for a window made in code; it takes the window over.
    explicit WindowController(Window* window, QObject* parent = nullptr);
    ~WindowController() override;

    QString windowNibName() const { return windowNibName_; }
    // The nib's File's Owner: the owner given, else the controller itself.
    QObject* owner() const;

    // The window, loading the nib first when needed; null when the nib cannot
    // be loaded or holds no window.
    Window* window();
    bool isWindowLoaded() const { return !window_.isNull(); }
    // Takes the window over (the "window" outlet of a nib owned by the controller).
    Q_INVOKABLE void setWindow(Platform::Window* window);

    Document* document() const;
    // Called by Document::addWindowController and removeWindowController.
    virtual void setDocument(Document* document);

    bool shouldCloseDocument() const { return shouldCloseDocument_; }
    void setShouldCloseDocument(bool close) { shouldCloseDocument_ = close; }

    // Loads the window when needed and brings it to the front as key window.
    virtual void showWindow();
    // Closes the window without asking anyone.
    void close();

    // The window title follows the document's display name.
    void synchronizeWindowTitleWithDocumentName();

protected:
    // After the nib loaded and before the document hears of it.
    virtual void windowDidLoad() {}
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadWindow();
    void adoptWindow(Window* window);
    void windowWillClose();

    QString windowNibName_;
    QPointer<QObject> owner_;
    QPointer<Document> document_;
    QPointer<Window> window_;
    QList<QObjectPointer> topLevelObjects_;
    QObjectPointer ownedWindow_;
    bool shouldCloseDocument_ = false;
    bool loading_ = false;
    bool loadFailed_ = false;
};

} // namespace Platform
