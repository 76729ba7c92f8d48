/*
 * Implements a top-level window on QWidget with AppKit-style behaviour: key and main status,
 * front-to-back order, sheets, child windows, a key-view loop and frames measured from the bottom
 * left. One process-wide registry holds the live windows, the order, and the key and main windows;
 * becomeKey and resignStatus change those two roles and post the matching notifications. Sheets
 * run one at a time per window: beginSheet attaches or queues, and endSheet restores the window's
 * state, runs the completion and then lets attachNextSheet take the next entry. Menu bar and
 * toolbar sit above a content area, and layoutContent places them all after each change of size or
 * bars. Animated frame changes are stepped by a timer, each step going through applyFrame.
 */
#include "Platform/UI/Window.h"

#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/KeyViewLoop.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/View.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QMetaMethod>
#include <QMenuBar>
#include <QMoveEvent>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace WindowFile {

// Shared by every window. The entries are weak, so a window that has been destroyed reads as null
// here, and readers must prune or test before they use one.
struct Registry {
    QList<QPointer<Window>> all;     // every live window
    QList<QPointer<Window>> order;   // visible ones, front first
    QPointer<Window> key;
    QPointer<Window> main;
};

Registry& registry()
{
    static Registry r;
    return r;
}

void prune(QList<QPointer<Window>>& list)
{
    list.removeIf([](const QPointer<Window>& w) { return w.isNull(); });
}

// The window travels as a plain QObject*, so an observer has to read that type from the variant
// and cast it back.
void post(const QString& name, Window* window)
{
    NotificationCenter::defaultCenter().postNotificationName(name, QVariant::fromValue<QObject*>(window));
}

// Removing before prepending keeps a single entry per window, however often it is brought forward.
void bringToFront(Window* window)
{
    Registry& r = registry();
    prune(r.order);
    r.order.removeAll(window);
    r.order.prepend(window);
}

// AppKit's screen space has its origin at the bottom left of the primary screen.
qreal primaryScreenHeight()
{
    // Without a screen the height counts as 0. frame() and applyFrame() both flip around the same
    // value, so they still undo each other.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().height() : 0;
}

// Sets only how smooth the movement is: each step works out its position from elapsed time, so a
// late tick doesn't lengthen the animation.
constexpr double frameAnimationTick = 1.0 / 60.0;

} // namespace WindowFile

// Exists only while a frame change is running; isAnimatingFrame tests just that. Both rectangles
// are in bottom-left screen coordinates, and start is a reading of the main run loop's clock.
struct Window::FrameAnimation {
    QRectF from;
    QRectF to;
    double start = 0;
    double duration = 0;
    MediaTimingFunction timing;
    std::shared_ptr<Timer> timer;
};

Window::Window(const QSizeF& contentSize, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    resize(contentSize.toSize());
    WindowFile::registry().all.append(this);
}

Window::~Window()
{
    if (frameAnimation_ && frameAnimation_->timer) frameAnimation_->timer->invalidate();
    WindowFile::Registry& r = WindowFile::registry();
    // Hands key and main on to another window. The search there skips this window, so it doesn't
    // matter that it is still in the order list.
    if (r.key == this || r.main == this) resignStatus();
    r.all.removeAll(this);
    r.order.removeAll(this);
    // The queue is emptied before any callback runs, so a cancel that reaches back to this window
    // finds no old entries. Here only cancel callbacks are called; completions of queued sheets
    // are dropped.
    const QList<QueuedSheet> queued = std::move(queuedSheets_);
    queuedSheets_.clear();
    for (const QueuedSheet& entry : queued) {
        if (entry.sheet) entry.sheet->sheetParent_ = nullptr;
        if (entry.cancel) entry.cancel();
    }
    if (sheetParent_) {
        Window* parent = sheetParent_;
        // A sheet deleted while attached frees its parent's slot for the next queued sheet. Its
        // completion is discarded without being run.
        if (parent->attachedSheet_ == this) {
            parent->attachedSheet_ = nullptr;
            parent->sheetCompletion_ = {};
            parent->attachNextSheet();
        }
        parent->queuedSheets_.removeIf([this](const QueuedSheet& q) { return q.sheet == this; });
    }
    if (parentWindow_) parentWindow_->children_.removeAll(this);
}

void Window::setContentView(View* view)
{
    // The window owns its content view and deletes the old one below, so setting the same view
    // again must stop here.
    if (contentView_ == view) return;
    if (View* old = contentView_.data()) {
        // It leaves the window as a removed view would, then goes.
        old->sendWillMoveToWindow(nullptr);
        delete old;
    }
    contentView_ = view;
    if (!view) return;
    // Both values have to be read before setParent, since afterwards the view already belongs to
    // this window and the old scale can no longer be told.
    const bool movesHere = view->windowOfView() != this;
    const double oldScale = view->backingScaleFactor();
    if (movesHere) {
        view->sendWillMoveToWindow(this);
        if (contentView_ != view) return; // the hook replaced it
    }
    view->setParent(contentArea_ ? contentArea_.data() : static_cast<QWidget*>(this));
    if (movesHere && backingScaleFactor() != oldScale) view->sendDidChangeBackingProperties();
    view->setFrame(QRectF(0, 0, width(), height() - topBarsHeight()));
    view->show();
}

QMenuBar* Window::menuBar() const
{
    return menuBar_.data();
}

int Window::menuBarHeight() const
{
    return menuBar_ ? menuBar_->sizeHint().height() : 0;
}

void Window::setMenuBar(QMenuBar* bar)
{
    if (menuBar_ == bar) return;
    // Measured with the old bars still in place, so that the window grows or shrinks and the
    // content keeps its height. With 400 of content and no bars, adding a bar 24 high resizes the
    // window to 424.
    const int contentHeight = height() - topBarsHeight();
    delete menuBar_.data();
    menuBar_ = bar;
    if (bar) {
        // Linux has no global menu bar: the bar always belongs to its window.
        bar->setNativeMenuBar(false);
        bar->setParent(this);
        bar->show();
    }
    useContentArea(menuBar_ || toolbar_);
    const QSize grown(width(), contentHeight + topBarsHeight());
    if (grown != size()) resize(grown);
    // Needed even after the resize above: bars of equal height leave the size unchanged and bring
    // no resize event, and Qt holds back that event for a hidden window.
    layoutContent();
}

Toolbar* Window::toolbar() const
{
    return toolbar_.data();
}

void Window::setToolbar(Toolbar* toolbar)
{
    if (toolbar_ == toolbar) return;
    const int contentHeight = height() - topBarsHeight();
    delete toolbar_.data();
    toolbar_ = toolbar;
    if (toolbar) {
        toolbar->setParent(this);
        toolbar->show();
        toolbar->validateVisibleItems();
    }
    // Comes after the toolbar has been swapped, because the content area must stay as long as
    // either bar remains.
    useContentArea(menuBar_ || toolbar_);
    const QSize grown(width(), contentHeight + topBarsHeight());
    if (grown != size()) resize(grown);
    layoutContent();
}

void Window::setLevel(int level)
{
    // Qt gets only two states from the level: normal or below, and above normal. Going from one
    // raised level to another changes the stored number but not the window flag, so the window
    // isn't hidden and shown again for it.
    if (level_ == level) return;
    level_ = level;
    const bool raised = level > NormalWindowLevel;
    if (testAttribute(Qt::WA_WState_Created) && isVisible() && raised != bool(windowFlags() & Qt::WindowStaysOnTopHint)) {
        // Changing the flags of a shown window hides it: show it again.
        setWindowFlag(Qt::WindowStaysOnTopHint, raised);
        show();
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, raised);
    }
}

// Uses the size hints rather than the present geometry, so the answer is right before the bars
// have been laid out.
int Window::topBarsHeight() const
{
    return menuBarHeight() + (toolbar_ ? toolbar_->sizeHint().height() : 0);
}

// With a bar above it, the content view sits in a plain widget below the
// bars, so that its frame keeps its origin at (0, 0).
void Window::useContentArea(bool on)
{
    if (on && !contentArea_) {
        contentArea_ = new QWidget(this);
        contentArea_->show();
        if (contentView_) {
            contentView_->setParent(contentArea_);
            // Changing a widget's parent hides it, so it has to be shown again.
            contentView_->show();
        }
    } else if (!on && contentArea_) {
        // The view must move out first, since deleting the content area deletes its child widgets
        // too.
        if (contentView_) {
            contentView_->setParent(this);
            contentView_->show();
        }
        delete contentArea_.data();
    }
}

// Stacks the bars from the top and gives the rest to the content. In a window 424 high with a menu
// bar of 24 and a toolbar of 40, the toolbar starts at 24 and the content at 64, with a height of
// 360.
void Window::layoutContent()
{
    const int barHeight = menuBarHeight();
    const int top = topBarsHeight();
    if (menuBar_) menuBar_->setGeometry(0, 0, width(), barHeight);
    if (toolbar_) toolbar_->setGeometry(0, barHeight, width(), top - barHeight);
    if (contentArea_) contentArea_->setGeometry(0, top, width(), height() - top);
    if (contentView_) contentView_->setFrame(QRectF(0, 0, width(), height() - top));
}

void Window::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Layout and sheet placement come before the notification, so observers see the content and
    // the sheet already in their new places.
    layoutContent();
    if (attachedSheet_) placeSheet(attachedSheet_);
    WindowFile::post(WindowDidResizeNotification, this);
}

void Window::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    if (attachedSheet_) placeSheet(attachedSheet_);
    WindowFile::post(WindowDidMoveNotification, this);
}

// ---- frame ------------------------------------------------------------------------

QRectF Window::frame() const
{
    // Qt counts y down from the top, this frame up from the bottom. On a screen 1000 high, a
    // window at y 100 with height 300 has its lower edge at 400, so its frame's y is 600.
    const QRect g = geometry();
    return QRectF(g.x(), WindowFile::primaryScreenHeight() - (g.y() + g.height()), g.width(), g.height());
}

// The reverse of frame(): y 600 with height 300 on a screen 1000 high gives a top of 1000 - 900 =
// 100. Values are rounded to whole pixels, and an unchanged result causes no move or resize.
void Window::applyFrame(const QRectF& frame)
{
    const qreal top = WindowFile::primaryScreenHeight() - (frame.y() + frame.height());
    const QRect target(qRound(frame.x()), qRound(top), qRound(frame.width()), qRound(frame.height()));
    if (target != geometry()) setGeometry(target);
}

void Window::setFrame(const QRectF& frame, bool display)
{
    setFrame(frame, display, false);
}

void Window::setFrame(const QRectF& frame, bool /*display*/, bool animate)
{
    // Any new frame, animated or not, ends the running animation where it stands. A new animation
    // then starts from the frame of the moment, without a jump.
    if (frameAnimation_) {
        if (frameAnimation_->timer) frameAnimation_->timer->invalidate();
        frameAnimation_.reset();
    }
    // A duration of 0 covers both a call without animation and a target equal to the present
    // frame; either is applied at once.
    const double duration = animate ? animationResizeTime(frame) : 0;
    if (duration <= 0 || Layer::animationsCompleteImmediately()) {
        applyFrame(frame);
        return;
    }
    auto animation = std::make_unique<FrameAnimation>();
    animation->from = this->frame();
    animation->to = frame;
    animation->start = RunLoop::main().now();
    animation->duration = duration;
    animation->timing = MediaTimingFunction::functionWithName(kCAMediaTimingFunctionEaseInEaseOut);
    animation->timer = RunLoop::main().scheduleTimer(this, WindowFile::frameAnimationTick, true,
                                                     [this](Timer&) { stepFrameAnimation(); }, RunLoopMode::Common);
    frameAnimation_ = std::move(animation);
}

void Window::stepFrameAnimation()
{
    if (!frameAnimation_) return;
    FrameAnimation& a = *frameAnimation_;
    const double fraction = a.duration > 0 ? (RunLoop::main().now() - a.start) / a.duration : 1;
    if (fraction >= 1) {
        // The target is copied out because reset destroys what a refers to. Ending the animation
        // before the last applyFrame also means that handlers of the resulting move or resize find
        // isAnimatingFrame false.
        const QRectF to = a.to;
        if (a.timer) a.timer->invalidate();
        frameAnimation_.reset();
        applyFrame(to);
        return;
    }
    // The curve turns the elapsed share into progress, and all four values use the same progress
    // so that the edges move together.
    const qreal t = a.timing.valueAt(fraction);
    auto mix = [t](qreal from, qreal to) { return from + (to - from) * t; };
    // Nothing may read a after this call: a handler of the move or resize may call setFrame, which
    // destroys the animation.
    applyFrame(QRectF(mix(a.from.x(), a.to.x()), mix(a.from.y(), a.to.y()), mix(a.from.width(), a.to.width()),
                      mix(a.from.height(), a.to.height())));
}

// Takes 0.2 seconds for each 150 units moved by the edge with the farthest to go. If only the
// right edge moves, by 300, the result is 0.4 seconds; an unchanged frame gives 0.
double Window::animationResizeTime(const QRectF& newFrame) const
{
    const QRectF now = frame();
    const qreal farthest = std::max({std::abs(newFrame.left() - now.left()), std::abs(newFrame.right() - now.right()),
                                     std::abs(newFrame.top() - now.top()),
                                     std::abs(newFrame.bottom() - now.bottom())});
    return 0.2 * farthest / 150.0;
}

bool Window::isAnimatingFrame() const
{
    return frameAnimation_ != nullptr;
}

void Window::orderFront()
{
    show();
    raise();
    WindowFile::bringToFront(this);
}

void Window::makeKeyAndOrderFront()
{
    orderFront();
    activateWindow();
    // Takes the status now instead of waiting for the activation event. When that event arrives,
    // event() finds the window already key and does nothing more.
    becomeKey();
    // Only the first time: later calls leave the focus where the user put it. Even then, a widget
    // inside the window that already has the focus keeps it from the initial responder.
    if (!madeKeyOnce_) {
        madeKeyOnce_ = true;
        if (autorecalculatesKeyViewLoop_) recalculateKeyViewLoop();
        QWidget* focus = focusWidget();
        if (initialFirstResponder_ && (!focus || !isAncestorOf(focus))) makeFirstResponder(initialFirstResponder_);
    }
}

// Key and main are taken independently, so a window may gain one without the other. The registry
// names the new window before either notification is posted, so observers of the resignation
// already see its successor.
void Window::becomeKey()
{
    WindowFile::Registry& r = WindowFile::registry();
    WindowFile::bringToFront(this);
    if (canBecomeKeyWindow() && r.key != this) {
        QPointer<Window> old = r.key;
        r.key = this;
        if (old) WindowFile::post(WindowDidResignKeyNotification, old);
        WindowFile::post(WindowDidBecomeKeyNotification, this);
    }
    if (canBecomeMainWindow() && r.main != this) {
        QPointer<Window> old = r.main;
        r.main = this;
        if (old) WindowFile::post(WindowDidResignMainNotification, old);
        WindowFile::post(WindowDidBecomeMainNotification, this);
    }
}

void Window::resignStatus()
{
    WindowFile::Registry& r = WindowFile::registry();
    if (r.key == this) {
        r.key = nullptr;
        WindowFile::post(WindowDidResignKeyNotification, this);
    }
    if (r.main == this) {
        r.main = nullptr;
        WindowFile::post(WindowDidResignMainNotification, this);
    }
    // The next window in front takes over, as the window server would hand it on.
    WindowFile::prune(r.order);
    // Each role goes to the frontmost visible window able to take it. A window that can be key but
    // not main takes key, and the search goes on behind it for main. A role still held by another
    // window is left alone.
    for (const QPointer<Window>& next : std::as_const(r.order)) {
        if (next && next != this && next->isVisible()) {
            if (!r.key && next->canBecomeKeyWindow()) {
                r.key = next;
                WindowFile::post(WindowDidBecomeKeyNotification, next);
            }
            if (!r.main && next->canBecomeMainWindow()) {
                r.main = next;
                WindowFile::post(WindowDidBecomeMainNotification, next);
            }
            if (r.key && r.main) break;
        }
    }
}

void Window::orderOut()
{
    // Leaving the order comes first, then the status is passed on, and the window is hidden last.
    WindowFile::registry().order.removeAll(this);
    resignStatus();
    hide();
}

void Window::performClose()
{
    if (delegateAgreesToClose()) closeWindow();
}

// Only a valid answer that converts to false keeps the window open. A delegate without the method,
// or one that gives no value, counts as agreeing.
bool Window::delegateAgreesToClose()
{
    QVariant answer;
    if (!callInformalMethod(delegate_.data(), "windowShouldClose", {QVariant::fromValue<QObject*>(this)}, &answer))
        return true;
    return !answer.isValid() || answer.toBool();
}

void Window::closeEvent(QCloseEvent* event)
{
    // Closing from code (QWidget::close) goes on as before; the user's close
    // button asks first, and the window hides itself when it may.
    if (!event->spontaneous()) {
        QWidget::closeEvent(event);
        return;
    }
    event->ignore();
    performClose();
}

void Window::closeWindow()
{
    WindowFile::post(WindowWillCloseNotification, this);
    // The queue must be emptied before the attached sheet is ended, because endSheet attaches the
    // next queued one and would show it on a closing window. Taking entries one by one also covers
    // sheets that a callback adds to the queue.
    while (!queuedSheets_.isEmpty()) {
        const QueuedSheet queued = queuedSheets_.takeFirst();
        if (queued.sheet) queued.sheet->sheetParent_ = nullptr;
        if (queued.completion) queued.completion(ModalResponseAbort);
        if (queued.cancel) queued.cancel();
    }
    if (attachedSheet_) endSheet(attachedSheet_, ModalResponseAbort);
    // childWindows returns a separate list, so a child may be removed from children_ while the
    // loop runs.
    for (Window* child : childWindows()) child->closeWindow();
    orderOut();
}

QList<Window*> Window::childWindows() const
{
    QList<Window*> list;
    for (const QPointer<Window>& child : children_)
        if (child) list << child;
    return list;
}

void Window::addChildWindow(Window* child)
{
    // A window has at most one parent window: adding it here takes it from its former parent, and
    // adding it twice leaves one entry.
    if (!child || child == this || child->parentWindow_ == this) return;
    if (child->parentWindow_) child->parentWindow_->removeChildWindow(child);
    child->parentWindow_ = this;
    children_.append(child);
}

void Window::removeChildWindow(Window* child)
{
    if (!child || child->parentWindow_ != this) return;
    child->parentWindow_ = nullptr;
    children_.removeAll(child);
}

void Window::beginSheet(Window* sheet, std::function<void(int)> completion)
{
    // A sheet already attached or waiting, here or on another window, is refused, and its
    // completion isn't run.
    if (!sheet || sheet == this || sheet->sheetParent_) return;
    // Set even when the sheet only joins the queue, so that it can't be begun twice and endSheet
    // recognises it while it waits.
    sheet->sheetParent_ = this;
    if (hasSheet()) {
        queuedSheets_.append({sheet, std::move(completion), {}, {}});
        return;
    }
    attachedSheet_ = sheet;
    sheetCompletion_ = std::move(completion);
    placeSheet(sheet);
    // Must come before the sheet is shown, since Qt ignores a change of modality on a visible
    // window.
    sheet->setWindowModality(Qt::WindowModal);
    sheet->orderFront();
    sheet->becomeKey();
}

// A sheet hangs from the top of its window, centred.
void Window::placeSheet(Window* sheet)
{
    const QRect frame = geometry();
    const int x = frame.x() + (frame.width() - sheet->width()) / 2;
    // Below the menu bar, at the content's top edge.
    const int contentHeight = frame.height() - topBarsHeight();
    int top = frame.y() + topBarsHeight();
    if (sheetPositioner_) {
        // The positioner works in content coordinates with y up, where the standard place is the
        // content's top edge. With content 400 high, an answer with y 350 puts the sheet 50 lower;
        // y 400 leaves it where it was. Only the y of the answer is used.
        const QRectF standard(0, contentHeight, frame.width(), 0);
        const QRectF placed = sheetPositioner_(this, sheet, standard);
        top += qRound(contentHeight - placed.y());
    }
    sheet->move(x, top);
}

void Window::endSheet(Window* sheet, int returnCode)
{
    if (!sheet || sheet->sheetParent_ != this) return;
    // A sheet still waiting is taken from the queue and completed with the given code without ever
    // being shown; the attached sheet is not disturbed.
    if (sheet != attachedSheet_) {
        for (qsizetype i = 0; i < queuedSheets_.size(); ++i) {
            if (queuedSheets_.at(i).sheet == sheet) {
                std::function<void(int)> completion = queuedSheets_.takeAt(i).completion;
                sheet->sheetParent_ = nullptr;
                if (completion) completion(returnCode);
                return;
            }
        }
        return;
    }
    // The slot is cleared before anything else runs, so the completion may begin another sheet on
    // this window. That one then goes ahead of the queue, since attachNextSheet attaches nothing
    // while there is a sheet.
    std::function<void(int)> completion = std::move(sheetCompletion_);
    sheetCompletion_ = {};
    attachedSheet_ = nullptr;
    // Qt ignores a modality change on a visible window: hide first.
    sheet->orderOut();
    sheet->setWindowModality(Qt::NonModal);
    sheet->sheetParent_ = nullptr;
    // The window takes key back before the completion runs, so code there sees it as the key
    // window.
    if (isVisible()) becomeKey();
    if (completion) completion(returnCode);
    attachNextSheet();
}

void Window::attachNextSheet()
{
    while (!hasSheet() && !queuedSheets_.isEmpty()) {
        QueuedSheet next = queuedSheets_.takeFirst();
        // An entry with a start callback is a foreign sheet. The flag is set before the call, so a
        // sheet that ends within start can already report it through foreignSheetEnded.
        if (next.start) {
            foreignSheetShown_ = true;
            next.start();
            continue;
        }
        if (!next.sheet) continue;
        // beginSheet refuses a sheet that has a parent, so the mark made when it was queued has to
        // go first; beginSheet sets it again.
        next.sheet->sheetParent_ = nullptr;
        beginSheet(next.sheet, std::move(next.completion));
    }
}

// For sheets that are not Window objects: start shows one, now or when its turn comes, and the
// caller must report its end with foreignSheetEnded so that the queue moves on. cancel is kept
// only while the entry waits, and runs if the window closes or is destroyed before then.
void Window::beginForeignSheet(std::function<void()> start, std::function<void()> cancel)
{
    if (!start) return;
    if (hasSheet()) {
        queuedSheets_.append({nullptr, {}, std::move(start), std::move(cancel)});
        return;
    }
    foreignSheetShown_ = true;
    start();
}

void Window::foreignSheetEnded()
{
    if (!foreignSheetShown_) return;
    foreignSheetShown_ = false;
    attachNextSheet();
}

QObject* Window::firstResponder() const
{
    QWidget* focus = focusWidget();
    // The window itself is the first responder when no widget inside it has the focus, so the
    // answer is never null.
    return focus && isAncestorOf(focus) ? static_cast<QObject*>(focus) : const_cast<Window*>(this);
}

bool Window::makeFirstResponder(QWidget* responder)
{
    // Null or the window itself means that no widget should have the focus, which always succeeds.
    if (!responder || responder == this) {
        if (QWidget* focus = focusWidget()) focus->clearFocus();
        return true;
    }
    // A widget that hands its focus on (a multi-line field to its editor)
    // takes it through that widget.
    QWidget* taker = responder;
    while (QWidget* proxy = taker->focusProxy()) taker = proxy;
    if (!isAncestorOf(responder) || taker->focusPolicy() == Qt::NoFocus || !taker->isEnabled()) return false;
    // An inactive window remembers it as its focus child for when it becomes active.
    responder->setFocus(Qt::OtherFocusReason);
    // Taking the focus may have made the widget's taker (a field makes its editor then).
    for (taker = responder; QWidget* proxy = taker->focusProxy();) taker = proxy;
    // Answers whether the focus really arrived, not merely whether it was asked for.
    return focusWidget() == taker;
}

// ---- undo -----------------------------------------------------------------------

UndoManager* Window::undoManager() const
{
    if (QObject* delegate = delegate_.data()) {
        const QMetaObject* mo = delegate->metaObject();
        // Counting down meets a subclass's methods before inherited ones, so the most derived
        // declaration is the one called.
        for (int i = mo->methodCount() - 1; i >= 0; --i) {
            const QMetaMethod method = mo->method(i);
            if (method.name() != "windowWillReturnUndoManager" || method.parameterCount() != 1) continue;
            // The call writes its result into a QObject* slot, so a method that returns anything
            // else must not be invoked.
            if (!(method.returnMetaType().flags() & QMetaType::PointerToQObject)) continue;
            // The parameter is QObject* or a window class: either takes this pointer.
            QObject* answer = nullptr;
            QObject* window = const_cast<Window*>(this);
            void* args[] = {&answer, &window};
            QMetaObject::metacall(delegate, QMetaObject::InvokeMetaMethod, method.methodIndex(), args);
            if (auto* manager = qobject_cast<UndoManager*>(answer)) return manager;
            break;
        }
    }
    // Reached when there is no delegate, it lacks the method, or it gave no undo manager.
    auto* document = qobject_cast<Document*>(document_.data());
    return document ? document->undoManager() : nullptr;
}

// ---- key-view loop ----------------------------------------------------------------

void Window::recalculateKeyViewLoop()
{
    QWidget* root = contentView_ ? static_cast<QWidget*>(contentView_.data()) : this;
    const QList<QWidget*> views = keyViewsInGeometricOrder(root);
    // The remainder closes the loop: with three views the links are 0 to 1, 1 to 2 and 2 to 0, and
    // a single view links to itself. With no views the body never runs, so there is no division by
    // zero.
    for (qsizetype i = 0; i < views.size(); ++i) Platform::setNextKeyView(views.at(i), views.at((i + 1) % views.size()));
}

bool Window::selectKeyViewFollowingView(QWidget* view)
{
    QWidget* target = nextValidKeyView(view);
    if (!target || !isAncestorOf(target)) return false;
    makeFirstResponder(target);
    return true;
}

bool Window::selectKeyViewPrecedingView(QWidget* view)
{
    QWidget* target = previousValidKeyView(view);
    if (!target || !isAncestorOf(target)) return false;
    makeFirstResponder(target);
    return true;
}

// Answers false when this loop has nowhere to go, which tells the callers to fall back on Qt's own
// tab order.
bool Window::selectKeyView(bool next)
{
    if (autorecalculatesKeyViewLoop_) recalculateKeyViewLoop();
    QWidget* focus = focusWidget();
    // With no focus in the window, both directions start at the initial first responder.
    if (!focus || !isAncestorOf(focus)) {
        QWidget* initial = initialFirstResponder_.data();
        if (initial && isAncestorOf(initial) && canBecomeKeyView(initial)) {
            makeFirstResponder(initial);
            return true;
        }
        return false;
    }
    // A composite control has the focus on a part of it: its own links count.
    for (QWidget* w = focus; w && w != this; w = w->parentWidget()) {
        // Climbs from the focused widget to the nearest ancestor that has a link in either
        // direction, stopping below the window.
        if (!Platform::nextKeyView(w) && !Platform::previousKeyView(w)) continue;
        return next ? selectKeyViewFollowingView(w) : selectKeyViewPrecedingView(w);
    }
    return false;
}

void Window::selectNextKeyView(QObject*)
{
    // The base class is named on purpose: the override would only call selectKeyView again.
    if (!selectKeyView(true)) QWidget::focusNextPrevChild(true);
}

void Window::selectPreviousKeyView(QObject*)
{
    if (!selectKeyView(false)) QWidget::focusNextPrevChild(false);
}

bool Window::focusNextPrevChild(bool next)
{
    return selectKeyView(next) || QWidget::focusNextPrevChild(next);
}

void Window::setTintColor(const QColor& color)
{
    tintColor_ = color;
}

// A window's own colour wins, then the nearest one found through its parent windows, then through
// the windows it is a sheet of. The result is an invalid colour when none has one.
QColor Window::effectiveTintColor() const
{
    const QColor own = tintColor();
    if (own.isValid()) return own;
    for (const Window* parent = parentWindow_; parent; parent = parent->parentWindow_) {
        const QColor tint = parent->effectiveTintColor();
        if (tint.isValid()) return tint;
    }
    for (const Window* parent = sheetParent_; parent; parent = parent->sheetParent_) {
        const QColor tint = parent->effectiveTintColor();
        if (tint.isValid()) return tint;
    }
    return QColor();
}

quint64 Window::styleMask() const
{
    const Qt::WindowFlags flags = windowFlags();
    if (flags.testFlag(Qt::FramelessWindowHint)) return WindowStyleMaskBorderless;
    quint64 mask = 0;
    // Without this hint Qt chooses the decorations itself and the single button flags may be
    // unset, so the usual set is reported.
    if (!flags.testFlag(Qt::CustomizeWindowHint)) {
        mask = WindowStyleMaskTitled | WindowStyleMaskClosable | WindowStyleMaskMiniaturizable;
    } else {
        if (flags.testFlag(Qt::WindowTitleHint)) mask |= WindowStyleMaskTitled;
        if (flags.testFlag(Qt::WindowCloseButtonHint)) mask |= WindowStyleMaskClosable;
        if (flags.testFlag(Qt::WindowMinimizeButtonHint)) mask |= WindowStyleMaskMiniaturizable;
    }
    // Read from the size limits, not from a window flag: setStyleMask fixes the size by making
    // minimum and maximum equal.
    if (minimumSize() != maximumSize()) mask |= WindowStyleMaskResizable;
    return mask;
}

void Window::setStyleMask(quint64 mask)
{
    // Has to be read before setWindowFlags, which hides the window.
    const bool wasVisible = isVisible();
    Qt::WindowFlags flags = windowFlags()
                            & ~(Qt::FramelessWindowHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    if (mask == WindowStyleMaskBorderless) {
        flags |= Qt::FramelessWindowHint;
    } else {
        flags |= Qt::CustomizeWindowHint;
        if (mask & WindowStyleMaskTitled) flags |= Qt::WindowTitleHint;
        if (mask & WindowStyleMaskClosable) flags |= Qt::WindowCloseButtonHint;
        if (mask & WindowStyleMaskMiniaturizable) flags |= Qt::WindowMinimizeButtonHint;
        if (mask & WindowStyleMaskResizable) flags |= Qt::WindowMaximizeButtonHint;
    }
    setWindowFlags(flags);
    if (mask & WindowStyleMaskResizable) {
        // Lifts the limits that an earlier setFixedSize left behind.
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else {
        setFixedSize(size());
    }
    if (wasVisible) show(); // Qt hides a window whose flags change
}

double Window::backingScaleFactor() const
{
    return testBackingScale_ > 0 ? testBackingScale_ : devicePixelRatioF();
}

void Window::setBackingScaleFactorForTesting(double scale)
{
    // The effective scales are compared, so an override equal to the screen's real scale sends no
    // change to the view. A scale of 0 or less removes the override.
    const double before = backingScaleFactor();
    testBackingScale_ = scale > 0 ? scale : 0;
    if (backingScaleFactor() != before && contentView_) contentView_->sendDidChangeBackingProperties();
}

QPointF Window::mouseLocationOutsideOfEventStream() const
{
    const QPointF global(View::cursorPosition());
    if (contentView_) {
        const QPointF inView = contentView_->boundsPointFromWidget(contentView_->mapFromGlobal(global));
        return contentView_->convertPointToView(inView, nullptr);
    }
    // Without content: the area below the bars, y up.
    const QPointF local = mapFromGlobal(global);
    // In a window 300 high, a pointer 100 below the top gives y 200.
    return QPointF(local.x(), height() - local.y());
}

bool Window::event(QEvent* event)
{
    // Covers activation by the user or the window system; a window made key from code has the
    // status already and is skipped.
    if (event->type() == QEvent::WindowActivate && !isKeyWindow()) becomeKey();
    return QWidget::event(event);
}

Window* Window::keyWindow()
{
    return WindowFile::registry().key;
}

Window* Window::mainWindow()
{
    return WindowFile::registry().main;
}

// Front first. The visibility test matters because a window hidden by QWidget::close, without
// orderOut, is still in the order list.
QList<Window*> Window::orderedWindows()
{
    WindowFile::Registry& r = WindowFile::registry();
    WindowFile::prune(r.order);
    QList<Window*> list;
    for (const QPointer<Window>& w : std::as_const(r.order))
        if (w->isVisible()) list << w;
    return list;
}

// Every live window in order of creation, hidden ones included.
QList<Window*> Window::windows()
{
    WindowFile::Registry& r = WindowFile::registry();
    WindowFile::prune(r.all);
    QList<Window*> list;
    for (const QPointer<Window>& w : std::as_const(r.all)) list << w;
    return list;
}


} // namespace Platform

#include "moc_Window.cpp"
