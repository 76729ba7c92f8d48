#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Sound.h"
#include "Platform/UI/Window.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <vector>

namespace Platform {

namespace ModalSessionFile {

struct Entry {
    quint64 id = 0;
    QPointer<Window> window;
    QEventLoop* loop = nullptr;   // runModalForWindow's; null for a begun session
    int code = ModalResponseStop;
    bool stopped = false;
};

std::vector<std::shared_ptr<Entry>>& stack()
{
    static std::vector<std::shared_ptr<Entry>> entries;
    return entries;
}

quint64 nextId()
{
    static quint64 last = 0;
    return ++last;
}

// How many begun sessions are open: the input filter is installed while any is.
int& begunCount()
{
    static int count = 0;
    return count;
}

std::shared_ptr<Entry> find(quint64 id)
{
    for (const auto& entry : stack())
        if (entry->id == id) return entry;
    return nullptr;
}

// Where input may go while a session runs: the innermost session's window,
// the sheets begun on it (and theirs), widgets and dialogs parented to those,
// pop-up menus (a pop-up button's, a context menu), and dialogs run
// application-modal from the session (an alert asking "Stop?"). Menu bars and
// their menus never: the application's commands wait for the session's end.
bool acceptsInput(const QWidget* widget, const Window* sessionWindow)
{
    if (!sessionWindow) return true;
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QMenuBar*>(w)) return false;
    const QWidget* top = widget->window();
    while (top) {
        if (top == sessionWindow) return true;
        if (top->windowType() == Qt::Popup && !top->parentWidget()) return true;
        if (qobject_cast<const QDialog*>(top) && top->windowModality() == Qt::ApplicationModal) return true;
        if (auto* window = qobject_cast<const Window*>(top); window && window->sheetParent()) {
            top = window->sheetParent();
            continue;
        }
        const QWidget* parent = top->parentWidget();
        top = parent ? parent->window() : nullptr;
    }
    return false;
}

// The widgets a shortcut belongs to: its parent, or the action's menus and
// widgets.
QList<const QWidget*> shortcutOwners(QObject* receiver)
{
    QList<const QWidget*> owners;
    if (auto* shortcut = qobject_cast<QShortcut*>(receiver)) {
        if (auto* parent = qobject_cast<const QWidget*>(shortcut->parent())) owners << parent;
    } else if (auto* action = qobject_cast<QAction*>(receiver)) {
        for (QObject* object : action->associatedObjects())
            if (auto* widget = qobject_cast<const QWidget*>(object)) owners << widget;
    }
    return owners;
}

bool isInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

// Refused input that the user meant as an act gets the beep; its releases
// and moves go quietly.
bool beepsWhenRefused(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::KeyPress
        || type == QEvent::Shortcut || type == QEvent::Drop || type == QEvent::TouchBegin
        || type == QEvent::TabletPress;
}

// Watches every event of the application while a begun session is open.
class InputFilter : public QObject {
public:
    // Input events dispatched so far (refused or not); runModalSession waits
    // for the next one.
    quint64 inputCount = 0;

    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!isInput(type)) return false;
        ++inputCount;
        Window* sessionWindow = ModalSession::modalWindow();
        if (!sessionWindow) return false;
        bool accepted = true;
        if (type == QEvent::Shortcut) {
            const QList<const QWidget*> owners = shortcutOwners(receiver);
            accepted = std::any_of(owners.begin(), owners.end(),
                                   [sessionWindow](const QWidget* w) { return acceptsInput(w, sessionWindow); });
        } else if (receiver->isWidgetType()) {
            // Mouse moves stay, so hover and tracking areas follow the pointer;
            // a press that could start a drag does not get through.
            if (type == QEvent::MouseMove) return false;
            accepted = acceptsInput(static_cast<QWidget*>(receiver), sessionWindow);
        } else {
            // Window-level events reach the widgets next, where they are judged.
            return false;
        }
        if (accepted) return false;
        if (beepsWhenRefused(type) && !(type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->isAutoRepeat()))
            beep();
        event->accept();
        return true;
    }
};

InputFilter*& filter()
{
    static InputFilter* instance = nullptr;
    return instance;
}

void begunSessionOpened()
{
    if (begunCount()++ > 0) return;
    filter() = new InputFilter;
    qApp->installEventFilter(filter());
}

void begunSessionClosed()
{
    if (--begunCount() > 0) return;
    if (InputFilter* f = filter()) {
        qApp->removeEventFilter(f);
        delete f;
    }
    filter() = nullptr;
}

// One wait of at most maxWait for the next input event, dispatching what
// comes meanwhile; answers whether input came.
bool waitForInput(int maxWaitMs, const Entry& entry)
{
    InputFilter* f = filter();
    const quint64 before = f ? f->inputCount : 0;
    QElapsedTimer waited;
    waited.start();
    QTimer wake;
    wake.setSingleShot(true);
    while (!entry.stopped) {
        const qint64 left = maxWaitMs - waited.elapsed();
        if (left <= 0) break;
        // The timer only ends the wait; timers and updates that fire meanwhile
        // are dispatched but are no input.
        wake.start(int(left));
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        if ((f = filter()) && f->inputCount != before) return true;
    }
    return false;
}

constexpr int inputWaitMs = 10;

} // namespace ModalSessionFile

namespace ModalSession {

int runModalForWindow(Window* window)
{
    if (!window) return ModalResponseAbort;
    auto entry = std::make_shared<ModalSessionFile::Entry>();
    entry->id = ModalSessionFile::nextId();
    entry->window = window;
    RunLoop::main().flushEndOfPass();
    RunLoop::main().enterModal();
    window->setWindowModality(Qt::ApplicationModal);
    window->makeKeyAndOrderFront();
    QEventLoop loop;
    entry->loop = &loop;
    ModalSessionFile::stack().push_back(entry);
    // A stop requested before the loop runs (from the window's own set-up) still counts.
    if (!entry->stopped) loop.exec();
    entry->loop = nullptr;
    auto& stack = ModalSessionFile::stack();
    stack.erase(std::remove(stack.begin(), stack.end(), entry), stack.end());
    if (window == entry->window) {
        window->orderOut();
        window->setWindowModality(Qt::NonModal);
    }
    RunLoop::main().leaveModal();
    return entry->code;
}

Session beginModalSessionForWindow(Window* window)
{
    if (!window) {
        log(QStringLiteral("beginModalSessionForWindow: no window; no session begun"));
        return Session();
    }
    auto entry = std::make_shared<ModalSessionFile::Entry>();
    entry->id = ModalSessionFile::nextId();
    entry->window = window;
    RunLoop::main().flushEndOfPass();
    RunLoop::main().enterModal();
    ModalSessionFile::stack().push_back(entry);
    ModalSessionFile::begunSessionOpened();
    window->makeKeyAndOrderFront();
    return Session{entry->id};
}

int runModalSession(Session session)
{
    const auto entry = ModalSessionFile::find(session.id);
    if (!entry || entry->loop) {
        log(QStringLiteral("runModalSession: no such session"));
        return ModalResponseAbort;
    }
    if (ModalSessionFile::stack().back() != entry) {
        log(QStringLiteral("runModalSession: the session is not the innermost one"));
        return ModalResponseAbort;
    }
    // What is queued now (paints included), then each next input event
    // that comes within the wait.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (!entry->stopped && ModalSessionFile::find(session.id)
           && ModalSessionFile::waitForInput(ModalSessionFile::inputWaitMs, *entry)) {
    }
    return entry->stopped ? entry->code : ModalResponseContinue;
}

void endModalSession(Session session)
{
    const auto entry = ModalSessionFile::find(session.id);
    if (!entry || entry->loop) {
        log(QStringLiteral("endModalSession: no such session"));
        return;
    }
    auto& stack = ModalSessionFile::stack();
    if (stack.back() != entry)
        log(QStringLiteral("endModalSession: the session is not the innermost one; ended all the same"));
    stack.erase(std::remove(stack.begin(), stack.end(), entry), stack.end());
    ModalSessionFile::begunSessionClosed();
    RunLoop::main().leaveModal();
}

void stopModalWithCode(int code)
{
    auto& stack = ModalSessionFile::stack();
    if (stack.empty()) return;
    ModalSessionFile::Entry& entry = *stack.back();
    entry.code = code;
    entry.stopped = true;
    if (entry.loop) entry.loop->quit();
}

void stopModal()
{
    stopModalWithCode(ModalResponseStop);
}

void abortModal()
{
    stopModalWithCode(ModalResponseAbort);
}

bool isRunning()
{
    return !ModalSessionFile::stack().empty();
}

Window* modalWindow()
{
    auto& stack = ModalSessionFile::stack();
    return stack.empty() ? nullptr : stack.back()->window.data();
}

} // namespace ModalSession

} // namespace Platform
