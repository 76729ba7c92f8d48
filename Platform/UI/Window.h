#pragma once

#include "Platform/UI/View.h"

#include <QColor>
#include <QList>
#include <QPointer>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <memory>

class QCloseEvent;
class QMenuBar;

namespace Platform {

class Toolbar;
class UndoManager;
class View;

// Window levels as AppKit numbers them. Any level above the normal one keeps
// the window above the normal windows (Qt's stays-on-top hint); Qt has no
// finer order between raised levels.
enum WindowLevel : int {
    NormalWindowLevel = 0,
    FloatingWindowLevel = 3,
    ScreenSaverWindowLevel = 1000,
};

// Style mask bits (AppKit's values). A borderless window has none.
enum WindowStyleMask : quint64 {
    WindowStyleMaskBorderless = 0,
    WindowStyleMaskTitled = 1 << 0,
    WindowStyleMaskClosable = 1 << 1,
    WindowStyleMaskMiniaturizable = 1 << 2,
    WindowStyleMaskResizable = 1 << 3,
};

inline const QString WindowDidBecomeKeyNotification = QStringLiteral("NSWindowDidBecomeKeyNotification");
inline const QString WindowDidResignKeyNotification = QStringLiteral("NSWindowDidResignKeyNotification");
inline const QString WindowDidBecomeMainNotification = QStringLiteral("NSWindowDidBecomeMainNotification");
inline const QString WindowDidResignMainNotification = QStringLiteral("NSWindowDidResignMainNotification");
inline const QString WindowWillCloseNotification = QStringLiteral("NSWindowWillCloseNotification");
// After the window's size or position changed (by the user, setFrame or an
// animation step), object = the window. A hidden window's change is announced
// when it shows, as Qt delivers it then.
inline const QString WindowDidResizeNotification = QStringLiteral("NSWindowDidResizeNotification");
inline const QString WindowDidMoveNotification = QStringLiteral("NSWindowDidMoveNotification");

// Return codes of modal sessions and sheets, as AppKit numbers them.
constexpr int ModalResponseStop = -1000;
constexpr int ModalResponseAbort = -1001;
constexpr int ModalResponseContinue = -1002;

// A top-level window with AppKit's bookkeeping: key and main status, the
// ordered list of windows (front to back), child windows, one attached sheet
// at a time with further ones queued, and a tint colour looked up through
// parent windows and sheet parents. Its content is a View.
//
// Key and main: the window brought forward with makeKeyAndOrderFront (or
// activated by the user) becomes key when canBecomeKeyWindow(), and main
// when canBecomeMainWindow() (false for sheets); the notifications above go
// out with the window as object, resign before become.
class Window : public QWidget {
    Q_OBJECT

public:
    explicit Window(const QSizeF& contentSize = QSizeF(480, 360), QWidget* parent = nullptr);
    ~Window() override;

    View* contentView() const { return contentView_; }
    // Takes ownership; the view fills the window's content area (below the
    // menu bar when there is one). The view hears viewWillMoveToWindow first;
    // the content view it replaces hears it leaves (null), then is deleted.
    void setContentView(View* view);

    // --- menu bar
    // Each window carries its own menu bar along its top edge, above the
    // content. The window takes the bar (and deletes the one it had; null
    // removes it). The content keeps its size: the window grows (or shrinks)
    // by the bar's height, so what setContentView fills and the content
    // view's frame ((0, 0) to the content size, as without a bar) stay as
    // they were. The window's own size and frame include the bar, as a
    // frame includes its title bar; sheets hang from the content's top edge.
    QMenuBar* menuBar() const;
    void setMenuBar(QMenuBar* bar);
    // The bar's height, 0 without one.
    int menuBarHeight() const;

    // --- toolbar
    // Shown below the menu bar, above the content; the window takes it (and
    // deletes the one it had; null removes it). As with the menu bar, the
    // content keeps its size and the window grows by the toolbar's height.
    Toolbar* toolbar() const;
    void setToolbar(Toolbar* toolbar);

    // --- level
    int level() const { return level_; }
    void setLevel(int level);

    // --- frame
    // The window's frame in AppKit's screen space: origin at the bottom left
    // of the primary screen, y up; its size is the window's own (menu bar and
    // toolbar included, as a frame includes the title bar). Whole pixels.
    QRectF frame() const;
    // Moves and resizes the window at once (ending a frame animation).
    // display is kept for callers: Qt redraws a resized window itself.
    void setFrame(const QRectF& frame, bool display = true);
    // With animate, the frame goes from where it is to frame over
    // animationResizeTime(frame), with ease-in-ease-out timing, on a
    // common-mode run-loop timer (so it moves during modal sessions too);
    // every step posts the resize and move notifications as a user's change
    // does, and the last step is exactly frame. Under the tests' setting
    // (Layer::animationsCompleteImmediately) it is set at once.
    void setFrame(const QRectF& frame, bool display, bool animate);
    // 0.2 seconds for every 150 points the farthest edge moves.
    virtual double animationResizeTime(const QRectF& newFrame) const;
    bool isAnimatingFrame() const;

    // --- style
    // Read from Qt's window flags: 0 for a frameless window (FullScreenWindow
    // and other borderless windows); otherwise titled, closable and
    // miniaturizable as the flags' buttons say (all three for Qt's default
    // decorations), resizable unless its minimum and maximum sizes are equal.
    quint64 styleMask() const;
    // Sets the flags to match (0: frameless); a window that is not resizable
    // keeps its present size fixed. A shown window is shown again.
    void setStyleMask(quint64 mask);

    // --- backing store
    // Backing pixels per point: the device pixel ratio Qt paints the window
    // with, unless tests set one.
    double backingScaleFactor() const;
    // Scale > 0 replaces the reported factor, 0 goes back to Qt's; a change
    // calls viewDidChangeBackingProperties on every view of the content. Qt
    // still paints at the screen's own ratio.
    void setBackingScaleFactorForTesting(double scale);

    // --- pointer
    // Where the pointer is now, in the window's base space (the content's
    // bottom left, y up; may lie outside the window), read from
    // View::cursorPosition(), so tests place it with
    // View::setCursorPositionForTesting.
    QPointF mouseLocationOutsideOfEventStream() const;

    QString title() const { return windowTitle(); }
    void setTitle(const QString& title) { setWindowTitle(title); }

    void makeKeyAndOrderFront();
    void orderFront();
    // Hides the window without closing it; a key or main window gives up its status.
    void orderOut();
    // Where sheets attach, asked each time one is placed: given the standard
    // rectangle in the window's own (unflipped) coordinates, the top edge of
    // the content at y = content height with height 0, it answers the
    // rectangle to use; the sheet hangs from its y.
    using SheetPositioner = std::function<QRectF(Window* window, Window* sheet, const QRectF& rect)>;
    void setSheetPositioner(SheetPositioner positioner) { sheetPositioner_ = std::move(positioner); }

    // The user's way of closing (the close button and the Close command take
    // it): asks delegateAgreesToClose(), and when it agrees closes as
    // closeWindow() does.
    void performClose();
    // Posts the will-close notification, ends its sheets and child windows,
    // hides it; asks nobody (a window controller or document closing it).
    void closeWindow();
    // The delegate's answer to
    //   Q_INVOKABLE bool windowShouldClose(QObject* window)
    // (true when it has no such method). A delegate that answers false may
    // begin a sheet instead and close the window itself later.
    bool delegateAgreesToClose();

    bool isKeyWindow() const { return keyWindow() == this; }
    bool isMainWindow() const { return mainWindow() == this; }
    virtual bool canBecomeKeyWindow() const { return true; }
    virtual bool canBecomeMainWindow() const { return !isSheet(); }

    // --- child windows (they close with their parent)
    Window* parentWindow() const { return parentWindow_; }
    QList<Window*> childWindows() const;
    void addChildWindow(Window* child);
    void removeChildWindow(Window* child);

    // --- sheets
    // Attaches sheet window-modally to this window, or queues it behind the
    // one attached; completion gets the code endSheet is given.
    void beginSheet(Window* sheet, std::function<void(int returnCode)> completion = {});
    // Detaches sheet (the attached one, or takes a queued one off the queue),
    // hides it, calls its completion and attaches the next queued sheet.
    void endSheet(Window* sheet, int returnCode = ModalResponseStop);
    Window* attachedSheet() const { return attachedSheet_; }
    // Sheets that are no Window (alerts and panels begun on this window)
    // take their turn in the same queue: start runs when no sheet is
    // attached (at once, or when the ones before it have ended), and the
    // sheet calls foreignSheetEnded() when it has gone. A window closed
    // while the sheet still waits calls cancel instead.
    void beginForeignSheet(std::function<void()> start, std::function<void()> cancel = {});
    void foreignSheetEnded();
    bool hasSheet() const { return attachedSheet_ || foreignSheetShown_; }
    Window* sheetParent() const { return sheetParent_; }
    bool isSheet() const { return sheetParent_ != nullptr; }
    // The window sheets of this window's documents attach to (itself).
    Window* windowForSheet() { return this; }

    // --- responders
    // The object that receives actions first: the focused widget inside the
    // window, else the window itself.
    QObject* firstResponder() const;
    // Moves the keyboard focus to responder (a widget of this window, or the
    // window itself for none); false when it cannot take it. A widget with a
    // focus proxy takes it when its proxy can (the proxy gets the focus).
    bool makeFirstResponder(QWidget* responder);
    // Asked after the window in the responder chain (held weakly).
    QObject* windowController() const { return windowController_; }
    void setWindowController(QObject* controller) { windowController_ = controller; }
    QObject* document() const { return document_; }
    void setDocument(QObject* document) { document_ = document; }

    // --- delegate and undo
    // Held weakly. Its informal methods are asked as the callers test them.
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    // The undo manager of what the window edits: the delegate's answer to
    //   Q_INVOKABLE Platform::UndoManager* windowWillReturnUndoManager(QObject* window)
    // when it has that method and answers a manager (a sheet may edit with an
    // undo manager of its own, which its delegate keeps), else the undo
    // manager of the window's document (a Platform::Document), else null.
    UndoManager* undoManager() const;

    // --- key-view loop (see KeyViewLoop.h)
    // Tab and Backtab follow the loop from the focused widget when it (or an
    // ancestor inside the window) is linked; otherwise Qt's focus chain.
    // The widget that gets the focus when the window is first made key
    // (held weakly), and where Tab starts while nothing has the focus.
    QWidget* initialFirstResponder() const { return initialFirstResponder_; }
    void setInitialFirstResponder(QWidget* responder) { initialFirstResponder_ = responder; }
    // When on, the loop is recalculated before the window is first made key
    // and before each Tab or Backtab.
    bool autorecalculatesKeyViewLoop() const { return autorecalculatesKeyViewLoop_; }
    void setAutorecalculatesKeyViewLoop(bool on) { autorecalculatesKeyViewLoop_ = on; }
    // Links the widgets inside the content view that can become key view
    // into one loop in geometric order (top to bottom, then left to right),
    // the last back to the first.
    void recalculateKeyViewLoop();
    // Moves the focus along the loop as Tab and Backtab do.
    Q_INVOKABLE void selectNextKeyView(QObject* sender = nullptr);
    Q_INVOKABLE void selectPreviousKeyView(QObject* sender = nullptr);
    // Gives the focus to view's next (previous) valid key view; false when
    // there is none in this window.
    bool selectKeyViewFollowingView(QWidget* view);
    bool selectKeyViewPrecedingView(QWidget* view);

    // --- tint
    // The window's own tint; invalid when it has none.
    virtual QColor tintColor() const { return tintColor_; }
    void setTintColor(const QColor& color);
    // The own tint, else the first found up the parent windows, else up the sheet parents; invalid when none.
    QColor effectiveTintColor() const;

    // --- the application's windows
    static Window* keyWindow();
    static Window* mainWindow();
    // Visible windows, front to back.
    static QList<Window*> orderedWindows();
    static QList<Window*> windows();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void becomeKey();
    void resignStatus();
    void placeSheet(Window* sheet);
    void attachNextSheet();
    void layoutContent();
    // Menu bar and toolbar together.
    int topBarsHeight() const;
    void useContentArea(bool on);

    QPointer<View> contentView_;
    QPointer<QMenuBar> menuBar_;
    QPointer<Toolbar> toolbar_;
    int level_ = NormalWindowLevel;
    // With a menu bar, the content view sits in this plain widget below it,
    // so that its frame keeps its origin at (0, 0).
    QPointer<QWidget> contentArea_;
    QPointer<Window> parentWindow_;
    QList<QPointer<Window>> children_;
    QPointer<Window> attachedSheet_;
    SheetPositioner sheetPositioner_;
    QPointer<Window> sheetParent_;
    std::function<void(int)> sheetCompletion_;
    struct QueuedSheet {
        QPointer<Window> sheet;
        std::function<void(int)> completion;
        std::function<void()> start; // a foreign sheet
        std::function<void()> cancel;
    };
    bool foreignSheetShown_ = false;
    QList<QueuedSheet> queuedSheets_;
    QColor tintColor_;
    double testBackingScale_ = 0;
    QPointer<QObject> windowController_;
    QPointer<QObject> document_;
    QPointer<QObject> delegate_;
    // Key-view loop.
    bool selectKeyView(bool next);
    QPointer<QWidget> initialFirstResponder_;
    bool autorecalculatesKeyViewLoop_ = false;
    bool madeKeyOnce_ = false;
    // A running frame animation (Window.cpp).
    struct FrameAnimation;
    std::unique_ptr<FrameAnimation> frameAnimation_;
    void applyFrame(const QRectF& frame);
    void stepFrameAnimation();
};

// Application-modal sessions. runModalForWindow shows the window
// application-modal and returns the code stopModalWithCode gives (sessions
// nest; the innermost stops). While it runs the main run loop's modal depth
// is raised, so default-mode delays wait until it ends.
//
// Work that runs on the main thread under a progress sheet keeps the sheet
// answering with a session of its own:
//   Session session = beginModalSessionForWindow(sheet);
//   while (more work && runModalSession(session) == ModalResponseContinue) work a little;
//   endModalSession(session);
// runModalSession dispatches what is queued (window updates included, so
// every window keeps painting) and waits at most 0.01 seconds for each next
// input event, then answers ModalResponseContinue, or the code of
// stopModal/abortModal/stopModalWithCode once the session was stopped.
// From begin to end, input reaches only the session's window and the
// sheets, child dialogs and pop-up menus it opens: clicks and keys in other
// windows, clicks in menu bars and shortcuts elsewhere are refused with
// beep(). The modal depth is raised meanwhile. The window is made key and
// brought to the front; ending leaves it shown (the caller closes it).
//
// Sessions of both kinds nest; stop and abort act on the innermost.
// Running or ending a session that is not the innermost is an error that is
// logged: running answers ModalResponseAbort without dispatching, ending
// still ends it (the inner sessions go on).
namespace ModalSession {

// A session begun with beginModalSessionForWindow; a default one names none.
struct Session {
    quint64 id = 0;
    bool isValid() const { return id != 0; }
    friend bool operator==(const Session&, const Session&) = default;
};

int runModalForWindow(Window* window);
Session beginModalSessionForWindow(Window* window);
int runModalSession(Session session);
void endModalSession(Session session);
void stopModalWithCode(int code);
void stopModal();   // ModalResponseStop
void abortModal();  // ModalResponseAbort
bool isRunning();
Window* modalWindow();
} // namespace ModalSession

} // namespace Platform
