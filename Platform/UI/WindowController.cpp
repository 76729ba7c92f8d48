/*
 * Ties a window, its nib and its document together from the controller's side. The nib is
 * instantiated when window() is first asked for. However the window arrives, it passes through
 * adoptWindow, which settles ownership, installs the event filter and observes the will-close
 * notification. A user's close event is held back by the filter until delegate and document agree;
 * the real close then comes back through the notification, where the document is closed or loses
 * this controller. Weak pointers guard the steps in which outside code may delete the objects
 * involved.
 */
#include "Platform/UI/WindowController.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/Window.h"

#include <QEvent>

namespace Platform {

WindowController::WindowController(const QString& windowNibName, QObject* owner, QObject* parent)
    : QObject(parent)
    , windowNibName_(windowNibName)
    , owner_(owner)
{
}

WindowController::WindowController(Window* window, QObject* parent)
    : QObject(parent)
{
    setWindow(window);
}

WindowController::~WindowController()
{
    // The observer's lambda holds a plain this, so it must not outlive the controller.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (window_) {
        window_->removeEventFilter(this);
        // Another controller may have taken the window over since; its link is left alone.
        if (window_->windowController() == this) window_->setWindowController(nullptr);
    }
    // The nib's objects and the window taken over go with the pointers.
}

QObject* WindowController::owner() const
{
    // An owner that has been deleted reads as null here, so the controller then stands in for it.
    if (owner_) return owner_.data();
    return const_cast<WindowController*>(this);
}

Window* WindowController::window()
{
    // loading_ keeps a call made during the load from starting a second one, and loadFailed_ keeps
    // a broken nib from being tried again on every call.
    if (!window_ && !loading_ && !loadFailed_ && !windowNibName_.isEmpty()) loadWindow();
    return window_.data();
}

void WindowController::loadWindow()
{
    loading_ = true;
    // Code run by the nib may delete this controller, so self is tested before any member is
    // touched again.
    QPointer<WindowController> self(this);
    if (document_) document_->windowControllerWillLoadNib(this);
    QList<QObjectPointer> topLevel;
    const bool loaded = Nib(windowNibName_).instantiateWithOwner(owner(), &topLevel);
    if (!self) return;
    loading_ = false;
    if (!loaded) {
        loadFailed_ = true;
        return;
    }
    topLevelObjects_ = topLevel;
    if (!window_) {
        // No outlet reached us: the nib's first window is ours.
        for (const QObjectPointer& object : std::as_const(topLevelObjects_)) {
            if (Window* found = object.as<Window>()) {
                adoptWindow(found);
                break;
            }
        }
    }
    if (!window_) {
        loadFailed_ = true;
        log(QStringLiteral("The nib %1 has no window for its window controller").arg(windowNibName_));
        return;
    }
    windowDidLoad();
    if (self && document_) document_->windowControllerDidLoadNib(this);
}

void WindowController::setWindow(Window* window)
{
    // Handing in the present window again must change nothing: going on would release the owned
    // window and then adopt it.
    if (window == window_) return;
    if (window_) {
        window_->removeEventFilter(this);
        NotificationCenter::defaultCenter().removeObserver(this, WindowWillCloseNotification);
        if (window_->windowController() == this) window_->setWindowController(nullptr);
    }
    ownedWindow_.reset();
    window_ = nullptr;
    if (window) adoptWindow(window);
}

void WindowController::adoptWindow(Window* window)
{
    window_ = window;
    // A window made in code (or handed over) is owned here; one from our nib
    // is held with the nib's top-level objects.
    bool fromNib = loading_;
    for (const QObjectPointer& object : std::as_const(topLevelObjects_))
        if (object == window) fromNib = true;
    // A window with a QObject parent is left to that parent to delete.
    if (!fromNib && !window->parent()) ownedWindow_ = QObjectPointer(window);

    window->setWindowController(this);
    window->setDocument(document_.data());
    window->installEventFilter(this);
    NotificationCenter::defaultCenter().addObserver(this, WindowWillCloseNotification, QVariant::fromValue<QObject*>(window),
                                                    [this](const Notification&) { windowWillClose(); });
    if (document_) synchronizeWindowTitleWithDocumentName();
}

Document* WindowController::document() const
{
    return document_.data();
}

void WindowController::setDocument(Document* document)
{
    document_ = document;
    // A window not loaded yet is not loaded for this; adoptWindow hands it the document later.
    if (window_) {
        window_->setDocument(document);
        if (document) synchronizeWindowTitleWithDocumentName();
    }
}

void WindowController::synchronizeWindowTitleWithDocumentName()
{
    if (window_ && document_) window_->setTitle(document_->displayName());
}

void WindowController::showWindow()
{
    if (Window* w = window()) w->makeKeyAndOrderFront();
}

void WindowController::close()
{
    // Uses window_ rather than window(), so closing never loads a nib.
    if (window_) window_->closeWindow();
}

void WindowController::windowWillClose()
{
    Document* document = document_.data();
    // A document that is already closing its windows is not told to close again.
    if (!document || document->isClosing()) return;
    // With two controllers, the first window to close only removes its controller; the second
    // finds a count of 1 and closes the document. Either call may delete this controller, so no
    // member is used afterwards.
    if (shouldCloseDocument_ || document->windowControllers().size() == 1) {
        document->close();
    } else {
        document->removeWindowController(this);
    }
}

bool WindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != window_ || event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
    // The user closes the window: ask the document first, then close for real.
    event->ignore();
    if (!window_->delegateAgreesToClose()) return true;
    // The document may answer later, when the controller may be gone.
    QPointer<WindowController> self(this);
    auto closeIfAllowed = [self](bool shouldClose) {
        if (shouldClose && self) self->close();
    };
    if (document_) {
        document_->shouldCloseWindowController(this, closeIfAllowed);
    } else {
        closeIfAllowed(true);
    }
    return true;
}

} // namespace Platform

#include "moc_WindowController.cpp"
