/*
 * Runs the window around a pane area: it paints its own background, holds the path bar inside the
 * top bar, announces focus changes and passes history, closing and printing on to the container
 * controller or its live pane. Window state changes arrive in changeEvent, which posts the full
 * screen notifications that the window itself observes to set its mode before it repaints. An
 * application-wide filter offers left mouse events to sendEvent first, so that a splitter drag
 * goes to the pane's container view. The nib parts must be connected before awakeFromNib fills the
 * top bar, and the controller gets the path bar made in the constructor.
 */
#include "Classes/FunctionPanes/PathPaneContainerWindow.h"

// FunctionPaneLayoutGrid.h needs the sub-view controller complete before it.
#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/PathButtonBarView.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPalette>
#include <QScreen>

#include <cmath>

namespace PathPaneContainerWindowCpp {

// Observers are added, removed and notified with this same form of the window, a QObject pointer
// in a variant, so that the senders compare equal.
QVariant senderOf(const QObject* object)
{
    return QVariant::fromValue<QObject*>(const_cast<QObject*>(object));
}

// The responder a focused widget stands for: the outermost widget whose focus
// proxy (followed to its end) is the focused one, as a multi-line field is
// for its editor; the widget itself otherwise.
QWidget* responderForFocusedWidget(QWidget* focused)
{
    QWidget* responder = focused;
    for (QWidget* ancestor = focused->parentWidget(); ancestor && !ancestor->isWindow();
         ancestor = ancestor->parentWidget()) {
        // Follows the whole chain: an ancestor whose proxy is a second widget, which in turn has
        // the focused one as its proxy, counts as a match too.
        QWidget* taker = ancestor;
        while (QWidget* proxy = taker->focusProxy()) taker = proxy;
        // The walk goes on after a match, so the outermost one wins: if both the parent and the
        // grandparent of an editor lead to it, the grandparent is the answer.
        if (taker == focused) responder = ancestor;
    }
    return responder;
}

} // namespace PathPaneContainerWindowCpp

// Offers the left mouse events aimed at the window's widgets to sendEvent
// before Qt hands them to the widget under the pointer.
class PathPaneContainerWindow::MouseRouter : public QObject {
public:
    explicit MouseRouter(PathPaneContainerWindow* window)
        : QObject(window)
        , window_(window)
    {
    }

    // Sees the events of every object in the application, since it is installed on qApp, and
    // narrows them by type, window and button. Returning false leaves the event to Qt; true keeps
    // it from the widget.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        using Platform::Event;
        using Platform::EventType;
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove
            && type != QEvent::MouseButtonRelease)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        // Objects that are not widgets, such as a QWindow, and widgets of other windows are left
        // alone.
        if (!widget || widget->window() != window_) return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        EventType appKitType;
        if (type == QEvent::MouseMove) {
            // A move event reports no button of its own in button(), so the held buttons are
            // tested; moves without the left button are not drags.
            if (!(mouse->buttons() & Qt::LeftButton)) return false;
            appKitType = EventType::LeftMouseDragged;
        } else {
            if (mouse->button() != Qt::LeftButton) return false;
            appKitType = type == QEvent::MouseButtonRelease ? EventType::LeftMouseUp : EventType::LeftMouseDown;
        }
        // Only the second press of a double click counts 2. It is still a LeftMouseDown, so it can
        // start a splitter drag like a single press; the release after it counts 1 again.
        const qint64 clickCount = type == QEvent::MouseButtonDblClick ? 2 : 1;
        return window_->sendEvent(Event::fromMouseEvent(appKitType, *mouse, widget, clickCount));
    }

private:
    PathPaneContainerWindow* window_;
};

PathPaneContainerWindow::PathPaneContainerWindow(const QSizeF& contentSize, QWidget* parent)
    : Platform::Window(contentSize, parent)
{
    using Platform::NotificationCenter;
    auto& center = NotificationCenter::defaultCenter();
    const QVariant self = PathPaneContainerWindowCpp::senderOf(this);
    // With the window itself as sender, these three observers hear only its own transitions, which
    // changeEvent posts.
    center.addObserver(this, WindowWillEnterFullScreenNotification, self,
                       [this](const Platform::Notification&) { willEnterFullScreen(); });
    center.addObserver(this, WindowWillExitFullScreenNotification, self,
                       [this](const Platform::Notification&) { willExitFullScreen(); });
    center.addObserver(this, WindowDidExitFullScreenNotification, self,
                       [this](const Platform::Notification&) { didExitFullScreen(); });
    collectionBehavior_ |= WindowCollectionBehaviorFullScreenPrimary;
    movableByWindowBackground_ = true;
    initCustomBackground();

    // Parented to the window until the top bar takes it.
    pathButtonBarView_ = new PathButtonBarView(QRectF(0, 0, 300, 32), this);
    pathButtonBarView_->hide();

    // The router is a child of the window, so it is deleted with it; the destructor takes it off
    // the application before that.
    mouseRouter_ = new MouseRouter(this);
    qApp->installEventFilter(mouseRouter_);
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusDidChange(now); });
}

PathPaneContainerWindow::~PathPaneContainerWindow()
{
    // Focus moves while the window's widgets are torn down, after this
    // destructor: the window must no longer hear of it then.
    disconnect(focusConnection_);
    // Removes the background observers by name; the call after it drops those that are left, the
    // full screen ones.
    deallocCustomBackground();
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The router lives until the base destructors delete the children, and an event in that time
    // would call sendEvent on a half-destroyed window. qApp is null when the application object
    // has gone first.
    if (qApp && mouseRouter_) qApp->removeEventFilter(mouseRouter_);
    viewToRedirectMouseEvents_ = nullptr;
}

// --- background -------------------------------------------------------------

void PathPaneContainerWindow::initCustomBackground()
{
    auto& center = Platform::NotificationCenter::defaultCenter();
    const QVariant self = PathPaneContainerWindowCpp::senderOf(this);
    // All five lead to one repaint: the size sets the extent of the image, and the strip's colours
    // depend on whether the window paints as the main window.
    for (const QString& name : {WindowDidResizeNotification, Platform::WindowDidBecomeKeyNotification,
                                Platform::WindowDidResignKeyNotification, Platform::WindowDidBecomeMainNotification,
                                Platform::WindowDidResignMainNotification})
        center.addObserver(this, name, self, [this](const Platform::Notification&) { windowDidResize(); });
    observingBackground_ = true;
    // The painted image is the window's background brush.
    setAutoFillBackground(true);
    // Paints the first image now, so the window has its background brush before any notification
    // arrives.
    windowDidResize();
}

void PathPaneContainerWindow::deallocCustomBackground()
{
    // The flag makes a second call do nothing. The names and the sender below must match those in
    // initCustomBackground, or an observer would stay registered.
    if (!observingBackground_) return;
    observingBackground_ = false;
    auto& center = Platform::NotificationCenter::defaultCenter();
    const QVariant self = PathPaneContainerWindowCpp::senderOf(this);
    for (const QString& name : {WindowDidResizeNotification, Platform::WindowDidBecomeKeyNotification,
                                Platform::WindowDidResignKeyNotification, Platform::WindowDidBecomeMainNotification,
                                Platform::WindowDidResignMainNotification})
        center.removeObserver(this, name, self);
}

void PathPaneContainerWindow::adjustBackgroundForFullscreen()
{
    windowDidResize();
}

void PathPaneContainerWindow::adjustBackgroundForWindowed()
{
    windowDidResize();
}

// Paints the whole background anew from the current size, full screen mode and main state, so
// callers must have updated those first. It serves every change of look, not only a resize.
void PathPaneContainerWindow::windowDidResize()
{
    // An image with a zero side is null in Qt and cannot be painted on, so a collapsed window
    // still gets a 1 by 1 image.
    const QSize size(std::max(1, width()), std::max(1, height()));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // Flipped: y runs down from the window's top.
        Platform::ImageFocus focus(image, true);
        const qreal w = size.width();
        Platform::Colors::setFill(Qt::white);
        Platform::BezierPath::fillRect(QRectF(0, 0, w, size.height()));

        const qreal strip = isInFullScreenMode_ ? BackgroundStripHeightInFullScreen : BackgroundStripHeight;
        // The strip starts below the menu bar, where the content starts.
        const qreal bar = menuBarHeight();
        // A main window gets a gradient from 231 to 210; otherwise both ends are 246, which makes
        // the strip flat and lighter.
        const QColor top = paintsAsMainWindow() ? QColor::fromRgbF(231 / 255.0, 231 / 255.0, 231 / 255.0)
                                                : QColor::fromRgbF(246 / 255.0, 246 / 255.0, 246 / 255.0);
        const QColor bottom = paintsAsMainWindow() ? QColor::fromRgbF(210 / 255.0, 210 / 255.0, 210 / 255.0) : top;
        Platform::Gradient(top, bottom).drawInRect(QRectF(0, bar, w, strip), 90, &focus.context());

        Platform::Colors::setStroke(QColor::fromRgbF(0, 0, 0, 0.25));
        // The half point centres the line in the strip's last pixel row: if the strip ended at y
        // 60, the line would run at 59.5 and cover 59 to 60 without blurring into the next row.
        Platform::BezierPath::strokeLineFromPoint(QPointF(0, bar + strip - 0.5), QPointF(w, bar + strip - 0.5));
    }
    backgroundImage_ = image;
    QPalette pal = palette();
    // An image brush is a texture that repeats, so the image must be as large as the window; this
    // is why each resize paints a new one.
    pal.setBrush(QPalette::Window, QBrush(backgroundImage_));
    // Qt answers this with a palette change event, which changeEvent passes to the base and
    // otherwise ignores, so no loop arises.
    setPalette(pal);
    QWidget::update();
}

void PathPaneContainerWindow::changeEvent(QEvent* event)
{
    Platform::Window::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    const bool wasFull = (static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowFullScreen) != 0;
    const bool isFull = (windowState() & Qt::WindowFullScreen) != 0;
    // Maximizing or minimizing changes the state too; only a change of the full screen bit goes
    // further.
    if (wasFull == isFull) return;
    auto& center = Platform::NotificationCenter::defaultCenter();
    const QVariant self = PathPaneContainerWindowCpp::senderOf(this);
    if (isFull) {
        // The post comes before the repaint because willEnterFullScreen sets the mode that
        // windowDidResize reads for the strip height. Qt has already switched the state by now, so
        // observers of the notification see the new window state.
        center.postNotificationName(WindowWillEnterFullScreenNotification, self);
        adjustBackgroundForFullscreen();
    } else {
        // Qt sends one event for the whole exit, so both notifications are posted in a row, and
        // the mode is off before the repaint.
        center.postNotificationName(WindowWillExitFullScreenNotification, self);
        center.postNotificationName(WindowDidExitFullScreenNotification, self);
        adjustBackgroundForWindowed();
    }
}

// --- nib --------------------------------------------------------------------

void PathPaneContainerWindow::awakeFromNib()
{
    if (ButtonBar* top = topButtonBar_.data()) {
        top->setDrawBlackLineAtTop(false);
        top->setDrawBlackLineAtBottom(false);
        top->setBaseColor(QColor());
        top->setInactiveBaseColor(QColor());
        top->setSpaceBetweenViews(8);
        // Set before the bar is filled, because the path bar is added with a custom position and
        // gets its frame from this window's buttonBar.
        top->setDelegate(this);
    }
    rebuildTopButtonBar();
    if (ButtonBar* bottom = bottomButtonBar_.data()) {
        bottom->setDrawBlackLineAtTop(true);
        bottom->setBaseColor(QColor());
        bottom->setInactiveBaseColor(QColor());
    }
}

// --- responders -------------------------------------------------------------

bool PathPaneContainerWindow::makeFirstResponder(QWidget* responder)
{
    // Keeps the earlier value instead of assuming false: a nested call then restores true, and the
    // outer call stays guarded until it ends.
    const bool wasChanging = changingFirstResponder_;
    changingFirstResponder_ = true;
    // Moving the focus makes Qt emit focusChanged during this call; focusDidChange sees the flag
    // and stays silent, so the change is announced once, below.
    const bool changed = Platform::Window::makeFirstResponder(responder);
    changingFirstResponder_ = wasChanging;
    if (changed) {
        // A null responder stands for the window itself, which is then the object announced.
        QObject* object = responder ? static_cast<QObject*>(responder) : static_cast<QObject*>(this);
        Platform::NotificationCenter::defaultCenter().postNotificationName(
            ControlDidBecomeFirstResponderNotification, QVariant::fromValue<QObject*>(object));
    }
    return changed;
}

void PathPaneContainerWindow::focusDidChange(QWidget* now)
{
    // Focus moved by the user (a click, the tab key): the same announcement.
    if (changingFirstResponder_ || !now || now->window() != this) return;
    QObject* responder = PathPaneContainerWindowCpp::responderForFocusedWidget(now);
    Platform::NotificationCenter::defaultCenter().postNotificationName(ControlDidBecomeFirstResponderNotification,
                                                                       QVariant::fromValue(responder));
}

// --- history and panes ------------------------------------------------------

void PathPaneContainerWindow::goBackInHistory(QObject*)
{
    if (pathPaneContainerController_)
        if (FunctionPaneDescriptionsContainer* container = pathPaneContainerController_->functionPaneDescriptionContainer())
            container->goBackInHistory();
}

void PathPaneContainerWindow::goForwardInHistory(QObject*)
{
    if (pathPaneContainerController_)
        if (FunctionPaneDescriptionsContainer* container = pathPaneContainerController_->functionPaneDescriptionContainer())
            container->goForwardInHistory();
}

void PathPaneContainerWindow::closeCurrentPane(QObject*)
{
    if (pathPaneContainerController_) pathPaneContainerController_->removeLastFunctionPane();
}

bool PathPaneContainerWindow::validateMenuItem(Platform::MenuItem* item)
{
    if (!item) return false;
    const QString action = item->action();
    FunctionPaneDescriptionsContainer* container =
        pathPaneContainerController_ ? pathPaneContainerController_->functionPaneDescriptionContainer() : nullptr;
    // The last pane cannot be closed from the menu: a path of one description gives false, a path
    // of two gives true. closeCurrentPane itself does not count.
    if (action == QLatin1String("closeCurrentPane:"))
        return container && container->functionPaneDescriptions().size() > 1;
    // History is also blocked while a floating widget is visible, even when there is an entry to
    // go back to.
    if (action == QLatin1String("goBackInHistory:"))
        return container && container->canGoBackInHistory() && !BaseFloatingWidget::isAnyWidgetVisible();
    if (action == QLatin1String("goForwardInHistory:"))
        return container && container->canGoForwardInHistory() && !BaseFloatingWidget::isAnyWidgetVisible();
    // Actions not named above stay enabled.
    return true;
}

// --- top bar ----------------------------------------------------------------

void PathPaneContainerWindow::rebuildTopButtonBar()
{
    ButtonBar* bar = topButtonBar_.data();
    if (!bar) return;
    bar->beginPopulating();
    populateTopButtonBar(bar);
    bar->endPopulating();
}

void PathPaneContainerWindow::populateTopButtonBar(ButtonBar* bar)
{
    if (!bar || !pathButtonBarView_) return;
    bar->addView(pathButtonBarView_.data(), true, ButtonBarPositionCustom);
    // The constructor hid the bar while it was a direct child of the window; it may show only now
    // that the top bar holds it.
    pathButtonBarView_->show();
}

void PathPaneContainerWindow::buttonBar(ButtonBar* bar, const QList<Platform::View*>&, const QRectF& bounds)
{
    if (!bar || !pathButtonBarView_) return;
    const qint64 left = bar->widthOfCurrentLeftViews();
    const qint64 right = bar->widthOfCurrentRightViews();
    // Fills the gap between the left and right views, less 12 points. With bounds 800 wide, left
    // views of 60 and right views of 100, trunc(800 - 100 - 12) is 688 and the width 628: the bar
    // runs from 60 to 688, and the right views start at 700. Truncating before left is subtracted
    // puts the right edge on a whole point.
    const qreal width = std::trunc(bounds.width() - qreal(right) - 12) - qreal(left);
    pathButtonBarView_->setFrame(QRectF(qreal(left), bounds.y(), width, bounds.height()));
}

// --- the container controller -----------------------------------------------

void PathPaneContainerWindow::setPathPaneContainerController(QObject* controller)
{
    // An object of another type becomes null through the cast, which leaves the window without a
    // controller; history, closing and printing then do nothing or answer with their defaults.
    pathPaneContainerController_ = qobject_cast<PathPaneContainerController*>(controller);
    if (pathPaneContainerController_) pathPaneContainerController_->setPathButtonBarView(pathButtonBarView_.data());
}

// --- events -----------------------------------------------------------------

bool PathPaneContainerWindow::sendEvent(const Platform::Event& event)
{
    using Platform::EventType;
    // A splitter drag spans three events: a press on a splitter picks the view, drags go to it
    // wherever the pointer is, and the release lets it go. True means the event was used up here;
    // false sends it on its normal way.
    switch (event.type()) {
    case EventType::LeftMouseDown: {
        BaseFunctionPaneController* pane =
            pathPaneContainerController_ ? pathPaneContainerController_->currentPaneController() : nullptr;
        auto* container = pane ? qobject_cast<FunctionPaneContainerView*>(pane->contentView()) : nullptr;
        if (container && container->checkForSplitterHitWithEvent(event)) {
            // Stored before mouseDown runs, so a drag event that arrives during that call already
            // finds its view.
            viewToRedirectMouseEvents_ = container;
            container->mouseDown(event);
            return true;
        }
        return false;
    }
    case EventType::LeftMouseDragged:
        if (!viewToRedirectMouseEvents_) return false;
        viewToRedirectMouseEvents_->mouseDragged(event);
        return true;
    case EventType::LeftMouseUp: {
        if (!viewToRedirectMouseEvents_) return false;
        // The field is cleared before the view hears of the release, so the drag has ended
        // whatever mouseUp sets off; the local pointer keeps the target for the call.
        QPointer<Platform::View> view = viewToRedirectMouseEvents_;
        viewToRedirectMouseEvents_ = nullptr;
        view->mouseUp(event);
        return true;
    }
    default:
        return false;
    }
}

// --- printing ---------------------------------------------------------------

QObject* PathPaneContainerWindow::objectForPrinting() const
{
    BaseFunctionPaneController* pane =
        pathPaneContainerController_ ? pathPaneContainerController_->currentPaneController() : nullptr;
    return pane ? pane->objectForPrinting() : nullptr;
}

Platform::PrintingPaginationMode PathPaneContainerWindow::horizontalPagination() const
{
    BaseFunctionPaneController* pane =
        pathPaneContainerController_ ? pathPaneContainerController_->currentPaneController() : nullptr;
    // AppKit's nil answers 0.
    return pane ? pane->horizontalPagination() : Platform::PrintingPaginationMode::Auto;
}

Platform::PrintingPaginationMode PathPaneContainerWindow::verticalPagination() const
{
    BaseFunctionPaneController* pane =
        pathPaneContainerController_ ? pathPaneContainerController_->currentPaneController() : nullptr;
    return pane ? pane->verticalPagination() : Platform::PrintingPaginationMode::Auto;
}

// --- full screen --------------------------------------------------------------

void PathPaneContainerWindow::willEnterFullScreen()
{
    // Only records the mode; changeEvent asks for the repaint that uses it once the notification
    // has been delivered.
    isInFullScreenMode_ = true;
}

void PathPaneContainerWindow::willExitFullScreen()
{
    isInFullScreenMode_ = false;
}

void PathPaneContainerWindow::didExitFullScreen()
{
    isInFullScreenMode_ = false;
}

// --- nib parts ----------------------------------------------------------------

PathPaneContainerWindowParts makePathPaneContainerWindowParts(Platform::NibContext& nib, PathPaneContainerWindow* window,
                                                              qreal paneAreaX)
{
    using namespace Platform;
    // Frames here count y from the bottom: the bottom bar sits at 0 and the top bar starts at the
    // window's height less the strip.
    PathPaneContainerWindowParts parts;
    const qreal w = window->width();
    const qreal h = window->height();
    const qreal topBarHeight = 33;
    const qreal stripHeight = PathPaneContainerWindow::BackgroundStripHeight;
    const qreal bottomBarHeight = 32;

    parts.contentView = nib.make<View>(QRectF(0, 0, w, h));
    parts.contentView->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    window->setContentView(parts.contentView);

    parts.bottomButtonBar = nib.make<ButtonBar>(QRectF(0, 0, w, bottomBarHeight));
    parts.bottomButtonBar->setAutoresizingMask(ViewWidthSizable | ViewMaxYMargin);
    parts.contentView->addSubview(parts.bottomButtonBar);

    // Takes what the bottom bar and the strip leave: with a width of 1000 and paneAreaX 200 it
    // starts at x 200 and is 800 wide, above the 32 points of the bottom bar.
    parts.paneArea = nib.make<View>(QRectF(paneAreaX, bottomBarHeight, w - paneAreaX, h - bottomBarHeight - stripHeight));
    // The pane area takes up all extra height: when the window grows by 100, it grows by 100,
    // while the bars keep their heights and stay at their edges.
    parts.paneArea->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    parts.contentView->addSubview(parts.paneArea);

    parts.topButtonBar = nib.make<ButtonBar>(QRectF(0, h - stripHeight, w, topBarHeight));
    parts.topButtonBar->setAutoresizingMask(ViewWidthSizable | ViewMinYMargin);
    parts.contentView->addSubview(parts.topButtonBar);

    // awakeFromNib reaches both bars through these outlets and skips one that is not set, so they
    // have to be connected before it runs.
    nib.connectOutlet(window, QStringLiteral("topButtonBar"), parts.topButtonBar);
    nib.connectOutlet(window, QStringLiteral("bottomButtonBar"), parts.bottomButtonBar);
    return parts;
}

#include "moc_PathPaneContainerWindow.cpp"
