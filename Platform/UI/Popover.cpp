/*
 * Shows a content widget in a frameless window with an arrow pointing at a rectangle of a view,
 * and takes it away again. Each popover moves through Closed, Showing, Shown and Closing, and
 * every step tells the delegate first and the notification observers second. Those callbacks may
 * close or delete the popover, so the code checks a guard and the state after them. A popover
 * anchored inside another becomes its child and closes before it. One application-wide event
 * filter, installed while the shown list has entries, closes popovers on presses and follows their
 * anchor windows.
 */
#include "Platform/UI/Popover.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/View.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace Platform {

namespace PopoverCpp {

// Which side of the anchor rectangle the popover is on, on the screen.
enum class Side { Left, Right, Above, Below };

// One switch for the whole process; shouldAnimate combines it with the popover's own setting.
bool animationsOn = true;
// Every live popover, in the order made; shown ones in the order shown.
QList<Popover*> allPopovers;
// An entry is added before popoverWillShow and removed just before popoverDidClose, so popovers
// that are fading in or out are included.
QList<Popover*> shownPopovers;

Side opposite(Side side)
{
    switch (side) {
    case Side::Left: return Side::Right;
    case Side::Right: return Side::Left;
    case Side::Above: return Side::Below;
    case Side::Below: return Side::Above;
    }
    return side;
}

// The screen side of an edge read in a view's own space.
Side sideForEdge(RectEdge edge, bool flipped)
{
    // Only the vertical edges depend on the view's orientation: MinY is the top of a flipped view,
    // hence Above, and the bottom of an unflipped one, hence Below.
    switch (edge) {
    case RectEdge::MinX: return Side::Left;
    case RectEdge::MaxX: return Side::Right;
    case RectEdge::MinY: return flipped ? Side::Above : Side::Below;
    case RectEdge::MaxY: return flipped ? Side::Below : Side::Above;
    }
    return Side::Below;
}

RectEdge oppositeEdge(RectEdge edge)
{
    switch (edge) {
    case RectEdge::MinX: return RectEdge::MaxX;
    case RectEdge::MaxX: return RectEdge::MinX;
    case RectEdge::MinY: return RectEdge::MaxY;
    case RectEdge::MaxY: return RectEdge::MinY;
    }
    return edge;
}

bool isVertical(Side side) { return side == Side::Above || side == Side::Below; }

// The frameless window: a light rounded body with an arrow on the side that
// faces the anchor.
class PopoverWindow : public QWidget {
public:
    explicit PopoverWindow(Popover* popover)
        : QWidget(nullptr, platformWindowType() | Qt::FramelessWindowHint), popover_(popover)
    {
        // Without this the corners outside the rounded body and beside the arrow would be painted
        // opaque.
        setAttribute(Qt::WA_TranslucentBackground);
        // Keeps an open popover from holding the application alive once its last ordinary window
        // has closed.
        setAttribute(Qt::WA_QuitOnClose, false);
        setFocusPolicy(Qt::StrongFocus);
    }

    // A tool window stays above its anchor's window and out of task bars; the
    // offscreen platform has no stacking (and warns at every raise a tool
    // window's show makes), so there it is a plain window.
    static Qt::WindowFlags platformWindowType()
    {
        return QGuiApplication::platformName() == QLatin1String("offscreen") ? Qt::Window : Qt::Tool;
    }

    Side side = Side::Below;
    qreal arrowOffset = 0;   // along the arrow's side, from the window's left or top

    // The window without the strip that holds the arrow. The strip lies towards the anchor, so a
    // popover below its anchor has it at the top.
    QRect contentRect() const
    {
        const int a = Popover::arrowHeight;
        switch (side) {
        case Side::Below: return QRect(0, a, width(), height() - a);
        case Side::Above: return QRect(0, 0, width(), height() - a);
        case Side::Right: return QRect(a, 0, width() - a, height());
        case Side::Left: return QRect(0, 0, width() - a, height());
        }
        return rect();
    }

    QPainterPath outline() const
    {
        // Half a pixel in on each side, so that the one-pixel pen falls on whole pixels inside the
        // window.
        const QRectF body = QRectF(contentRect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(body, Popover::cornerRadius, Popover::cornerRadius);
        const qreal half = Popover::arrowWidth / 2.0;
        const qreal a = Popover::arrowHeight;
        QPolygonF arrow;
        switch (side) {
        case Side::Below:
            // The base reaches one pixel into the body so that the two shapes overlap and can
            // merge. For Below, body.top() is the arrow height plus 0.5, which puts the tip at y
            // 1, inside the window.
            arrow << QPointF(arrowOffset - half, body.top() + 1) << QPointF(arrowOffset, body.top() - a + 0.5)
                  << QPointF(arrowOffset + half, body.top() + 1);
            break;
        case Side::Above:
            arrow << QPointF(arrowOffset - half, body.bottom() - 1) << QPointF(arrowOffset, body.bottom() + a - 0.5)
                  << QPointF(arrowOffset + half, body.bottom() - 1);
            break;
        case Side::Right:
            arrow << QPointF(body.left() + 1, arrowOffset - half) << QPointF(body.left() - a + 0.5, arrowOffset)
                  << QPointF(body.left() + 1, arrowOffset + half);
            break;
        case Side::Left:
            arrow << QPointF(body.right() - 1, arrowOffset - half) << QPointF(body.right() + a - 0.5, arrowOffset)
                  << QPointF(body.right() - 1, arrowOffset + half);
            break;
        }
        QPainterPath arrowPath;
        arrowPath.addPolygon(arrow);
        arrowPath.closeSubpath();
        // Uniting the shapes gives a single outline, with no line drawn between arrow and body.
        return path.united(arrowPath);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Source mode replaces the old pixels with transparent ones; painting transparent with
        // SourceOver would leave them as they are.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(rect(), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Always the light look, whatever appearance was asked for.
        painter.setPen(QPen(QColor(0, 0, 0, 56), 1));
        painter.setBrush(QColor(246, 246, 246));
        painter.drawPath(outline());
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Escape goes through performClose, so the delegate can refuse. An ApplicationDefined
        // popover passes the key on like any other.
        if (event->key() == Qt::Key_Escape && popover_->behavior() != PopoverBehavior::ApplicationDefined
            && popover_->isShown()) {
            event->accept();
            popover_->performClose();
            return;
        }
        QWidget::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override
    {
        // Closed from outside (the window manager): go through the popover so
        // that the callbacks are delivered.
        event->ignore();
        // The ignored event leaves the window up, and finishClose hides it once popoverWillClose
        // has been delivered.
        popover_->close();
    }

private:
    // A plain pointer is enough because the popover owns this window through window_.
    Popover* popover_;
};

} // namespace PopoverCpp

// Watches the whole application while any popover is shown: presses for the
// closing behaviours, and the anchor windows' moves, resizes and hides.
class PopoverFilter : public QObject {
public:
    using QObject::QObject;

    // Installed while any popover is shown. The filter lives as long as the
    // application and is never deleted from inside its own eventFilter.
    static void update()
    {
        static QPointer<PopoverFilter> filter;
        static bool installed = false;
        const bool needed = !PopoverCpp::shownPopovers.isEmpty();
        // Called after each change to the shown list, this does work only when the list turns
        // empty or stops being empty, so the filter is never installed twice.
        if (needed == installed || !qApp) return;
        if (!filter) filter = new PopoverFilter(qApp);
        if (needed) qApp->installEventFilter(filter);
        else qApp->removeEventFilter(filter);
        installed = needed;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // Only presses delivered to widgets count. They are reduced to the top-level window,
            // since the closing rules compare windows.
            if (auto* widget = qobject_cast<QWidget*>(watched)) pressIn(widget->window());
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
                for (Popover* popover : anchoredTo(widget))
                    if (popover) popover->layoutWindow();
            break;
        case QEvent::Hide:
            if (auto* widget = qobject_cast<QWidget*>(watched); widget && widget->isWindow())
                for (Popover* popover : anchoredTo(widget))
                    if (popover) popover->closeNow(false);
            break;
        default:
            break;
        }
        // Events are watched and never consumed, so the press that closes a popover still reaches
        // the widget under it.
        return false;
    }

private:
    static QList<QPointer<Popover>> snapshot()
    {
        // Guarded copies are needed because closing a popover changes the shown list, and its
        // callbacks may delete others while a caller is looping.
        QList<QPointer<Popover>> list;
        // Innermost (latest shown) first.
        for (auto it = PopoverCpp::shownPopovers.crbegin(); it != PopoverCpp::shownPopovers.crend(); ++it)
            list.append(*it);
        return list;
    }

    static QList<QPointer<Popover>> anchoredTo(QWidget* window)
    {
        QList<QPointer<Popover>> list;
        // A popover's own window is left out, so the moves that layoutWindow makes don't lay out
        // the same popover again.
        for (const QPointer<Popover>& popover : snapshot())
            if (popover && popover->isShown() && popover->anchorWindow() == window
                && popover->window_.get() != window)
                list.append(popover);
        return list;
    }

    static void pressIn(QWidget* window)
    {
        for (const QPointer<Popover>& popover : snapshot()) {
            if (!popover || !popover->isShown()) continue;
            const PopoverBehavior behavior = popover->behavior();
            if (behavior == PopoverBehavior::ApplicationDefined) continue;
            // A press in a popover or in one of its descendants keeps it open. With a child C
            // shown from P, a press in P closes C but leaves P, while a press in C leaves both.
            if (popover->holdsWindow(window)) continue;
            // A semitransient popover gives way only to presses in the window it is anchored to.
            if (behavior == PopoverBehavior::Semitransient && window != popover->anchorWindow()) continue;
            popover->closeFromUser();
        }
    }
};

Popover::Popover(QObject* parent)
    : QObject(parent), window_(std::make_unique<PopoverCpp::PopoverWindow>(this))
{
    // Registered while still closed, so popoverContaining can find a popover that has not been
    // shown yet.
    PopoverCpp::allPopovers.append(this);
}

Popover::~Popover()
{
    stopFade();
    // Copied because each child that closes removes itself from children_.
    const QList<QPointer<Popover>> children = children_;
    for (const QPointer<Popover>& child : children)
        if (child) child->closeNow(false);
    if (state_ != State::Closed) {
        // Destruction skips deliver, so no close messages are sent for this popover. With the
        // state set first, a closeNow reached while hiding returns at once.
        state_ = State::Closed;
        window_->hide();
    }
    detachFromParent();
    for (const QPointer<Popover>& child : std::as_const(children_))
        if (child) child->parent_ = nullptr;
    PopoverCpp::shownPopovers.removeAll(this);
    PopoverCpp::allPopovers.removeAll(this);
    QObject::disconnect(anchorDestroyed_);
    // Comes after the removal from the shown list, so that the filter is taken out if this was the
    // last popover shown.
    PopoverFilter::update();
}

void Popover::setContentView(QWidget* view)
{
    if (content_ == view) return;
    // The popover owns its content: a replaced view is deleted, and null just removes the current
    // one.
    delete content_.data();
    content_ = view;
    if (view) {
        // A view that already has a size sets the content size; an empty one takes the size set
        // earlier.
        if (!view->size().isEmpty()) contentSize_ = QSizeF(view->size());
        view->setParent(window_.get());
        // setParent hides a widget, so it has to be shown again.
        view->show();
    }
    placeContent();
}

void Popover::setContentSize(const QSizeF& size)
{
    contentSize_ = QSizeF(std::max<qreal>(0, size.width()), std::max<qreal>(0, size.height()));
    // While shown, a new size also changes the position, the choice of side and the arrow, so the
    // full layout is needed.
    if (isShown()) layoutWindow();
    else placeContent();
}

void Popover::setPositioningRect(const QRectF& rect)
{
    positioningRect_ = rect;
    if (isShown()) layoutWindow();
}

QList<Popover*> Popover::childPopovers() const
{
    QList<Popover*> list;
    for (const QPointer<Popover>& child : children_)
        if (child) list.append(child.data());
    return list;
}

QWidget* Popover::popoverWindow() const { return window_.get(); }

Popover* Popover::popoverContaining(const QWidget* widget)
{
    if (!widget) return nullptr;
    const QWidget* window = widget->window();
    // Looks through all live popovers, shown or not, so a caller that needs a visible one has to
    // check isShown itself.
    for (Popover* popover : std::as_const(PopoverCpp::allPopovers))
        if (popover->window_.get() == window) return popover;
    return nullptr;
}

void Popover::setAnimationsEnabled(bool on) { PopoverCpp::animationsOn = on; }
bool Popover::animationsEnabled() { return PopoverCpp::animationsOn; }

Popover* Popover::popoverFromNotification(const QVariant& notification)
{
    const Notification n = notification.value<Notification>();
    return qobject_cast<Popover*>(n.object.value<QObject*>());
}

bool Popover::shouldAnimate() const
{
    // On a virtual clock there is no fade, so showing and closing finish within the call.
    return animates_ && PopoverCpp::animationsOn && !RunLoop::main().usesVirtualClock();
}

QWidget* Popover::anchorWindow() const
{
    return positioningView_ ? positioningView_->window() : nullptr;
}

// Goes down through the children. This works only as long as the links form no loop, which
// showRelativeToRect sees to.
bool Popover::holdsWindow(const QWidget* window) const
{
    if (window == window_.get()) return true;
    for (const QPointer<Popover>& child : children_)
        if (child && child->holdsWindow(window)) return true;
    return false;
}

void Popover::showRelativeToRect(const QRectF& rect, View* ofView, RectEdge preferredEdge)
{
    if (!ofView) {
        log(QStringLiteral("Popover: cannot show without a positioning view"));
        return;
    }
    QPointer<Popover> guard(this);
    // Ends a running close first, so that popoverDidClose comes before the next popoverWillShow.
    // Its handlers may delete this popover, hence the guard.
    if (state_ == State::Closing) {
        finishClose();
        if (!guard) return;
    }
    if (positioningView_ != ofView) {
        QObject::disconnect(anchorDestroyed_);
        positioningView_ = ofView;
        // An anchor that goes away takes the popover with it.
        anchorDestroyed_ = connect(ofView, &QObject::destroyed, this, [this] { closeNow(false); });
    }
    positioningRect_ = rect;
    preferredEdge_ = preferredEdge;

    // The new anchor may lie in a different popover or in none, so the old link goes before the
    // new one is looked for.
    detachFromParent();
    Popover* parent = popoverContaining(ofView);
    // holdsWindow refuses a parent that is a descendant of this popover. If C is a child of P,
    // showing P from a view in C makes no link, since a loop would send holdsWindow round without
    // end.
    if (parent && parent != this && parent->isShown() && !holdsWindow(parent->window_.get())) {
        parent_ = parent;
        parent->children_.append(this);
    }

    // Showing an open popover again only moves it; no messages are sent and no fade starts.
    if (isShown()) {
        layoutWindow();
        return;
    }

    state_ = State::Showing;
    // Removing before appending keeps a single entry and puts it last, where the filter's snapshot
    // takes it as the innermost.
    PopoverCpp::shownPopovers.removeAll(this);
    PopoverCpp::shownPopovers.append(this);
    PopoverFilter::update();

    deliver("popoverWillShow", WillShowNotification);
    // A popoverWillShow handler may have closed or deleted the popover, in which case no window
    // must appear.
    if (!guard || state_ != State::Showing) return;

    layoutWindow();
    if (QWidget* anchor = anchorWindow()) {
        // Forces the native window into being, since windowHandle() can be null before that and
        // the transient parent should be set before the window is shown.
        window_->winId();
        if (window_->windowHandle() && anchor->windowHandle())
            window_->windowHandle()->setTransientParent(anchor->windowHandle());
    }
    const bool animate = shouldAnimate();
    window_->setWindowOpacity(animate ? 0.0 : 1.0);
    window_->show();
    window_->activateWindow();
    if (!animate) {
        finishShow();
        return;
    }
    auto* fade = new QPropertyAnimation(window_.get(), "windowOpacity", this);
    fade->setDuration(int(fadeDuration * 1000));
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        // The animation deletes itself when it stops, so the pointer is dropped before callbacks
        // run that might call stopFade.
        fade_ = nullptr;
        finishShow();
    });
    fade_ = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void Popover::finishShow()
{
    // Runs at the end of the fade, directly when there is none, or early from closeNow; the check
    // lets popoverDidShow go out once per showing.
    if (state_ != State::Showing) return;
    state_ = State::Shown;
    deliver("popoverDidShow", DidShowNotification);
}

void Popover::close() { closeNow(shouldAnimate()); }

void Popover::performClose(const QVariant&)
{
    if (!isShown()) return;
    // The delegate is asked here and in closeFromUser, while close() goes ahead without asking.
    if (!askShouldClose()) return;
    close();
}

void Popover::closeFromUser()
{
    if (!isShown()) return;
    if (!askShouldClose()) return;
    closeNow(shouldAnimate());
}

void Popover::closeNow(bool animate)
{
    if (state_ == State::Closed) return;
    if (state_ == State::Closing) {
        // An immediate close cuts short a fade-out in progress, so a parent going away does not
        // wait for a fading child.
        if (!animate) finishClose();
        return;
    }
    QPointer<Popover> guard(this);
    if (state_ == State::Showing) {
        // Keep the order: a popover closed while fading in has shown first.
        stopFade();
        window_->setWindowOpacity(1.0);
        finishShow();
        // A popoverDidShow handler may already have closed the popover, and going on would send
        // the close messages twice.
        if (!guard || state_ != State::Shown) return;
    }
    // Children go first and at once: their windows hang on this one.
    const QList<QPointer<Popover>> children = children_;
    for (const QPointer<Popover>& child : children)
        if (child) child->closeNow(false);
    // The children's callbacks run other code too, so the state is checked again before this
    // popover starts to close.
    if (!guard || state_ != State::Shown) return;

    // Set before the callback, so that a close() made from popoverWillClose does not start a
    // second round.
    state_ = State::Closing;
    deliver("popoverWillClose", WillCloseNotification);
    if (!guard || state_ != State::Closing) return;

    if (!animate) {
        finishClose();
        return;
    }
    auto* fade = new QPropertyAnimation(window_.get(), "windowOpacity", this);
    fade->setDuration(int(fadeDuration * 1000));
    fade->setStartValue(window_->windowOpacity());
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        // Cleared first so that the stopFade in finishClose leaves the animation that has just
        // ended alone.
        fade_ = nullptr;
        finishClose();
    });
    fade_ = fade;
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void Popover::finishClose()
{
    if (state_ != State::Closing) return;
    stopFade();
    window_->hide();
    // The fade may have left the opacity at 0; the hidden window is put back to its normal state.
    window_->setWindowOpacity(1.0);
    state_ = State::Closed;
    detachFromParent();
    PopoverCpp::shownPopovers.removeAll(this);
    PopoverFilter::update();
    // Comes last, with the state, links and lists settled, because a handler may show the popover
    // again or delete it.
    deliver("popoverDidClose", DidCloseNotification);
}

void Popover::stopFade()
{
    if (QPropertyAnimation* fade = fade_.data()) {
        // Cleared before stop(), so that fade_ does not name an animation about to be deleted.
        fade_ = nullptr;
        fade->stop();   // deletes it; finished is not emitted
    }
}

void Popover::detachFromParent()
{
    if (Popover* parent = parent_.data()) parent->children_.removeAll(QPointer<Popover>(this));
    parent_ = nullptr;
}

bool Popover::askShouldClose()
{
    QObject* delegate = delegate_.data();
    // Closing is allowed by default: no delegate, no such method or one that does not return bool
    // all count as yes. The method has to be known to Qt's meta-object system, as a slot or
    // Q_INVOKABLE.
    if (!delegate) return true;
    const int index = delegate->metaObject()->indexOfMethod("popoverShouldClose(QVariant)");
    if (index < 0) return true;
    const QMetaMethod method = delegate->metaObject()->method(index);
    if (method.returnMetaType() != QMetaType::fromType<bool>()) return true;
    bool answer = true;
    method.invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(bool, answer),
                  Q_ARG(QVariant, QVariant::fromValue<QObject*>(this)));
    return answer;
}

void Popover::deliver(const char* method, const QString& notificationName)
{
    const Notification notification{notificationName, QVariant::fromValue<QObject*>(this), {}};
    QPointer<Popover> guard(this);
    if (QObject* delegate = delegate_.data()) {
        const QByteArray signature = QByteArray(method) + "(QVariant)";
        // The lookup needs the full signature, such as popoverDidShow(QVariant). A delegate
        // without the method is passed over and the observers are still told.
        const int index = delegate->metaObject()->indexOfMethod(signature.constData());
        if (index >= 0)
            delegate->metaObject()->method(index).invoke(delegate, Qt::DirectConnection,
                                                         Q_ARG(QVariant, QVariant::fromValue(notification)));
    }
    // If the delegate deleted the popover, the notification would carry a dangling object, so it
    // is not posted.
    if (!guard) return;
    NotificationCenter::defaultCenter().postNotification(notification);
}

void Popover::placeContent()
{
    auto* window = static_cast<PopoverCpp::PopoverWindow*>(window_.get());
    const QSize content(qRound(contentSize_.width()), qRound(contentSize_.height()));
    const int a = arrowHeight;
    // The arrow adds to the height above or below the anchor and to the width beside it. The side
    // is the one from the last layout, or Below before the first.
    const QSize total = PopoverCpp::isVertical(window->side) ? QSize(content.width(), content.height() + a)
                                                             : QSize(content.width() + a, content.height());
    // While shown, the window keeps the geometry that layoutWindow gave it.
    if (!isShown()) window->resize(total);
    if (content_) content_->setGeometry(QRect(window->contentRect().topLeft(), content));
}

void Popover::layoutWindow()
{
    using namespace PopoverCpp;
    View* view = positioningView_.data();
    if (!view) return;
    auto* window = static_cast<PopoverWindow*>(window_.get());

    // The anchor rectangle in global Qt pixels (y down).
    const QRectF local = positioningRect_.isEmpty() ? view->bounds() : positioningRect_;
    // An empty positioning rectangle stands for the view's whole bounds. The mapping goes from the
    // view's own space to its widget's pixels and then to the screen.
    const QRectF anchor =
        view->boundsToWidgetTransform().mapRect(local).translated(view->mapToGlobal(QPointF(0, 0)));

    const QSize content(qRound(contentSize_.width()), qRound(contentSize_.height()));
    const auto sizeFor = [&](Side side) {
        return isVertical(side) ? QSizeF(content.width(), content.height() + arrowHeight)
                                : QSizeF(content.width() + arrowHeight, content.height());
    };
    // The window touches the anchor and is centred on it along the other axis. For an anchor at x
    // 100 to 140, y 50 to 70 and content 200 wide, Below gives x 120 - 100 = 20 and y 70.
    const auto originFor = [&](Side side) {
        const QSizeF s = sizeFor(side);
        switch (side) {
        case Side::Below: return QPointF(anchor.center().x() - s.width() / 2, anchor.bottom());
        case Side::Above: return QPointF(anchor.center().x() - s.width() / 2, anchor.top() - s.height());
        case Side::Right: return QPointF(anchor.right(), anchor.center().y() - s.height() / 2);
        case Side::Left: return QPointF(anchor.left() - s.width(), anchor.center().y() - s.height() / 2);
        }
        return QPointF();
    };

    QScreen* screen = QGuiApplication::screenAt(anchor.center().toPoint());
    // The anchor's centre may lie off every screen, so the view's screen and then the primary one
    // stand in.
    if (!screen) screen = view->screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRectF area = screen ? QRectF(screen->availableGeometry()) : QRectF();

    // Room left on a side once the popover is there (negative: it would leave the screen).
    const auto roomFor = [&](Side side) -> qreal {
        // With no known screen both sides report 0, so the preferred side is kept.
        if (area.isEmpty()) return 0;
        const QRectF frame(originFor(side), sizeFor(side));
        switch (side) {
        case Side::Below: return area.bottom() - frame.bottom();
        case Side::Above: return frame.top() - area.top();
        case Side::Right: return area.right() - frame.right();
        case Side::Left: return frame.left() - area.left();
        }
        return 0;
    };

    const Side preferred = sideForEdge(preferredEdge_, view->isFlipped());
    Side side = preferred;
    // The side flips only when the preferred one overflows and the other has more room. With -30
    // against 10 it flips; with -30 against -50 it stays.
    if (roomFor(preferred) < 0 && roomFor(opposite(preferred)) > roomFor(preferred)) side = opposite(preferred);
    // Recorded as an edge in the view's own terms, like preferredEdge_, so the flipped case is
    // turned round there too.
    shownEdge_ = side == preferred ? preferredEdge_ : oppositeEdge(preferredEdge_);

    QRectF frame(originFor(side), sizeFor(side));
    // Slide along the side to stay on the screen.
    if (!area.isEmpty()) {
        if (isVertical(side)) {
            // On an area from 0 to 1000, a frame 200 wide at 880 moves to 800. The inner max keeps
            // the upper limit from falling below the lower one, so a frame wider than the screen
            // starts at its left edge.
            const qreal x = std::clamp(frame.x(), area.left(), std::max(area.left(), area.right() - frame.width()));
            frame.moveLeft(x);
        } else {
            const qreal y = std::clamp(frame.y(), area.top(), std::max(area.top(), area.bottom() - frame.height()));
            frame.moveTop(y);
        }
    }
    const QRect geometry(QPoint(qRound(frame.x()), qRound(frame.y())), frame.size().toSize());

    // The arrow points at the centre of the anchor's side, kept clear of the corners.
    const qreal along = isVertical(side) ? anchor.center().x() - geometry.x() : anchor.center().y() - geometry.y();
    const qreal length = isVertical(side) ? geometry.width() : geometry.height();
    // Half the arrow's width plus the corner radius is the nearest the tip may come to either end,
    // so the base stays on the straight part.
    const qreal low = cornerRadius + arrowWidth / 2.0, high = length - low;
    // Side and offset are set before the geometry because contentRect and outline read them.
    window->side = side;
    // With the frame slid from 880 to 800, an anchor centre at 980 gives an offset of 180, limited
    // to 200 - low. A side too short for both corners and the arrow has it in the middle.
    window->arrowOffset = low <= high ? std::clamp(along, low, high) : length / 2;

    // When this moves or resizes a visible window, the filter sees the events and lays out the
    // child popovers anchored to it.
    window->setGeometry(geometry);
    if (content_) content_->setGeometry(QRect(window->contentRect().topLeft(), content));
    // The arrow can move while the window keeps its size, which by itself would not cause a
    // repaint.
    window->update();
}

} // namespace Platform

#include "moc_Popover.cpp"
