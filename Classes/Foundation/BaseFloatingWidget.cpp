/*
 * Shows popover-based widgets next to an anchor view and manages their lifetime, layout and effect
 * on the anchor's alpha. The show methods funnel into showWithRect, which builds the content once,
 * opens the popover and then starts watching the anchor. The popover reports back through the
 * popover callbacks, which keep the hold count, the visible count and the topmost registration and
 * forward events to the delegate. Closing undoes this in two steps, will-close for the anchor and
 * did-close for the counts, and the last hold is dropped at the end of the pass. The remaining
 * classes supply a strip button and a widget around a ready-made view.
 */
#include "Classes/Foundation/BaseFloatingWidget.h"

#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Menu.h"

#include <QMetaMethod>
#include <QPushButton>
#include <QResizeEvent>
#include <QVariantAnimation>
#include <cmath>

using namespace Platform;

namespace BaseFloatingWidgetCpp {

// Filled at will-show only when empty, so with several widgets open it names the one that
// registered first, not the newest. It is emptied when that widget starts to close.
QPointer<BaseFloatingWidget> topmostWidget;
// Raised at will-show and lowered at did-close or in the destructor; each widget's counted_ flag
// keeps it from being lowered twice for one showing.
qint64 visibleCount = 0;

// Lets a strip view size itself to fit when it can.
void sizeToFitIfPossible(View* view)
{
    // The method is looked up by signature because a strip view may be any View. The direct call
    // means the new frame size can be read as soon as this returns.
    const QMetaObject* meta = view->metaObject();
    const int index = meta->indexOfMethod("sizeToFit()");
    if (index >= 0) meta->method(index).invoke(view, Qt::DirectConnection);
}

// Whether the view answers ignoreButtonFadingFromFloatingWidgets: with true.
bool anchorIgnoresFading(View* anchor, BaseFloatingWidget* widget)
{
    // A method whose return type is not exactly bool counts as a "no", since its result could not
    // be written into answer below.
    const QMetaMethod method =
        Menu::methodForAction(anchor, QStringLiteral("ignoreButtonFadingFromFloatingWidgets:"), widget->metaObject());
    if (!method.isValid() || method.returnMetaType() != QMetaType::fromType<bool>()) return false;
    bool answer = false;
    QObject* argument = widget;
    // Qt's metacall layout: slot 0 points to the storage for the return value, the following slots
    // point to the arguments.
    void* args[] = {&answer, &argument};
    QMetaObject::metacall(anchor, QMetaObject::InvokeMetaMethod, method.methodIndex(), args);
    return answer;
}

// With a side of 32, the point (100, 50) gives the rectangle (84, 34, 32, 32).
QRectF squareAround(const QPointF& point)
{
    const double half = BaseFloatingWidget::anchorPointSquare / 2;
    return QRectF(point.x() - half, point.y() - half, BaseFloatingWidget::anchorPointSquare,
                  BaseFloatingWidget::anchorPointSquare);
}

} // namespace BaseFloatingWidgetCpp

using namespace BaseFloatingWidgetCpp;

// --- Life ----------------------------------------------------------------

BaseFloatingWidget::BaseFloatingWidget(QObject* parent)
    : QObject(parent), popover_(new Popover(this))
{
    popover_->setBehavior(PopoverBehavior::Transient);
    popover_->setAnimates(true);
    // Routes the popover's show and close events to the popover callbacks of this class, which all
    // the counting and holding depends on.
    popover_->setDelegate(this);
    popover_->setAppearance(QStringLiteral("NSAppearanceNameAqua"));
}

BaseFloatingWidget::~BaseFloatingWidget()
{
    // Observation ends first, so no alpha change can call into the widget while it is being taken
    // apart.
    stopObservingAnchor();
    attachedToView_.clear();
    // Deleted while shown (only an owner can do that): the popover hides
    // without callbacks, so settle the class-wide state here.
    if (topmostWidget == this) topmostWidget.clear();
    if (counted_) {
        counted_ = false;
        --visibleCount;
    }
    // Cleared before the popover is deleted, so that it cannot call back into a half-destroyed
    // widget.
    popover_->setDelegate(nullptr);
    delete popover_;   // with the container and the content
    popover_ = nullptr;
    topLevelObjects_.clear();
    giveUpDelegate();
}

void BaseFloatingWidget::release()
{
    // A repeated call does nothing. If holds remain, for example two for a shown widget that is
    // also the topmost, releaseWidget schedules the deletion when the last one goes.
    if (creatorReleased_) return;
    creatorReleased_ = true;
    if (holds_ == 0) deleteLater();
}

void BaseFloatingWidget::retainWidget()
{
    ++holds_;
}

void BaseFloatingWidget::releaseWidget()
{
    // The count never drops below zero. Reaching zero deletes nothing until the creator has called
    // release(), so an unreleased widget can be shown again after closing.
    if (holds_ > 0) --holds_;
    if (holds_ == 0 && creatorReleased_) deleteLater();
}

// --- Class-wide ----------------------------------------------------------

void BaseFloatingWidget::closeCurrentTopmostWidget()
{
    if (topmostWidget) topmostWidget->close();
}

BaseFloatingWidget* BaseFloatingWidget::currentTopmostWidget()
{
    return topmostWidget.data();
}

bool BaseFloatingWidget::isAnyWidgetVisible()
{
    return visibleCount > 0;
}

qint64 BaseFloatingWidget::visibleWidgetCount()
{
    return visibleCount;
}

// --- Bottom strip --------------------------------------------------------

void BaseFloatingWidget::addBottomButton(View* view)
{
    // Null and duplicate views are ignored. The order of adding is the order from left to right in
    // the strip.
    if (!view) return;
    for (const QPointer<View>& existing : std::as_const(bottomButtons_))
        if (existing == view) return;
    bottomButtons_.append(view);
}

void BaseFloatingWidget::removeBottomButton(View* view)
{
    // Only takes the view off the list; one already placed in the container remains its subview.
    bottomButtons_.removeAll(QPointer<View>(view));
}

QList<View*> BaseFloatingWidget::bottomButtons() const
{
    // Views deleted elsewhere have turned null in the list and are skipped, so callers need no
    // null checks.
    QList<View*> views;
    for (const QPointer<View>& view : bottomButtons_)
        if (view) views.append(view.data());
    return views;
}

// Buttons 60 and 80 wide and 24 high need (8 + 68) + (8 + 88) = 172 by 24 + 8 = 32. Without
// buttons the result is 0 by 0, so no room is set aside for a strip.
QSizeF BaseFloatingWidget::sizeRequiredForBottomButtons()
{
    double width = 0;
    double height = 0;
    for (View* view : bottomButtons()) {
        // Measuring leaves a laid-out strip as it is: only alignment resizes.
        const QRectF laidOut = view->frame();
        sizeToFitIfPossible(view);
        const QSizeF size = view->frameSize();
        if (view->frame() != laidOut) view->setFrame(laidOut);
        width += bottomButtonGap + (size.width() + bottomButtonExtraWidth);
        height = std::max(height, size.height());
    }
    if (height > 0) height += bottomStripExtraHeight;
    return QSizeF(width, height);
}

double BaseFloatingWidget::stripHeight()
{
    return sizeRequiredForBottomButtons().height();
}

void BaseFloatingWidget::realignBottomButtonsInContainerRect()
{
    // Nothing to lay out before the container exists; createNibAndWindow calls this again once it
    // does.
    if (!containerView_) return;
    const double width = containerView_->frameSize().width();
    alignBottomButtonsInRect(QRectF(contentViewSpacing_, 0, width - 2 * contentViewSpacing_, stripHeight()),
                             containerView_);
}

// Centres the row in rect, counting the gap before the first button as part of the row. For the
// rectangle (8, 0, 284, 32) and buttons 60 and 80 wide, total is 172 and f starts at 150 - 86 =
// 64. The first button goes to x 72 with width 68, the second to x 148 with width 88, both at y 16
// - 12 = 4. A null inView sets the frames without moving the views.
void BaseFloatingWidget::alignBottomButtonsInRect(const QRectF& rect, View* inView)
{
    const QList<View*> views = bottomButtons();
    if (views.isEmpty()) return;
    const double total = sizeRequiredForBottomButtons().width();
    const double mid = rect.y() + rect.height() / 2;
    double f = rect.x() + rect.width() / 2 - total / 2;
    for (View* view : views) {
        // Fitting again drops the extra width given by an earlier alignment; otherwise a button
        // would grow by 8 points each time.
        sizeToFitIfPossible(view);
        const QSizeF fitted = view->frameSize();
        // Truncation puts each button on a whole point horizontally, even when centring yields a
        // fraction.
        const double x = std::trunc(f) + bottomButtonGap;
        const double width = fitted.width() + bottomButtonExtraWidth;
        view->setFrame(QRectF(x, mid - fitted.height() / 2, width, fitted.height()));
        if (inView && view->superview() != inView) inView->addSubview(view);
        f = x + width;
    }
}

View* BaseFloatingWidget::makeBottomButton(const QString& title, QObject* target, const QString& action)
{
    return new FloatingWidgetBottomButton(title, target, action);
}

// --- Settings ------------------------------------------------------------

void BaseFloatingWidget::giveUpDelegate()
{
    // A retained delegate nobody else owns lives as long as the widget keeps it.
    if (ownsDelegate_ && delegate_ && !delegate_->parent()) delete delegate_.data();
    // Cleared whether or not anything was deleted, so a second call cannot delete the delegate
    // again.
    ownsDelegate_ = false;
}

void BaseFloatingWidget::setDelegate(QObject* delegate)
{
    // Setting the same delegate again must stop here, or the object being set could be deleted by
    // giveUpDelegate just below.
    if (delegate_ == delegate) return;
    if (delegateRetained_) giveUpDelegate();
    delegate_ = delegate;
    // Ownership is taken only of a parentless object other than the widget itself; a Qt parent
    // already answers for its children.
    ownsDelegate_ = delegateRetained_ && delegate && delegate != this && !delegate->parent();
}

void BaseFloatingWidget::setRetainsDelegate(bool retains)
{
    // Can be switched while a delegate is set. Switching on takes over a parentless delegate;
    // switching off deletes one the widget owns if it still has no parent, and delegate() then
    // returns null.
    if (retains == delegateRetained_) return;
    delegateRetained_ = retains;
    if (!delegate_) return;
    if (retains)
        ownsDelegate_ = delegate_ != this && !delegate_->parent();
    else
        giveUpDelegate();
}

void BaseFloatingWidget::setPopOverClosingBehaviour(PopoverBehavior behaviour)
{
    popover_->setBehavior(behaviour);
}

PopoverBehavior BaseFloatingWidget::popOverClosingBehaviour() const
{
    return popover_->behavior();
}

void BaseFloatingWidget::sendToDelegate(const QString& action)
{
    // An empty action name switches that callback off, and a delegate that has been destroyed
    // reads as null.
    if (delegate_ && !action.isEmpty()) Menu::sendAction(action, delegate_.data(), this);
}

// --- Popover callbacks ---------------------------------------------------

void BaseFloatingWidget::popoverWillShow(QVariant)
{
    // The state is complete before the delegate hears anything, so a close() from its callback
    // finds isOpen_ set and is not ignored.
    ++visibleCount;
    counted_ = true;
    if (!topmostWidget) {
        topmostWidget = this;
        retainWidget();   // the registry's reference
    }
    isOpen_ = true;
    retainWidget();       // kept alive while shown
    sendToDelegate(widgetWillOpenAction_);
}

void BaseFloatingWidget::popoverDidShow(QVariant) {}

void BaseFloatingWidget::popoverWillClose(QVariant)
{
    // Remembered because the registry is emptied before the hooks run, which lets a widget opened
    // from one of them register. The registry's hold is still given up at the end.
    const bool wasTopmost = topmostWidget == this;
    if (wasTopmost) topmostWidget.clear();

    widgetWillClose();
    sendToDelegate(widgetWillCloseAction_);

    View* anchor = attachedToView_.data();
    if (anchor) {
        Menu::sendAction(QStringLiteral("floatingWidgetDidCloseAttached:"), anchor, this);
        // Must come before the alpha is changed below. Still observed, a fade towards 0 would be
        // seen by observeValueForKeyPath and pushed straight back to 1.
        stopObservingAnchor();
        // Restoring the last observed alpha takes precedence; hiding the anchor again applies only
        // if this showing had faded it in.
        if (shouldRestoreToLastAlpha_)
            animateAnchorAlpha(anchor, lastAlpha_);
        else if (alphaDidFadeInAttachedToView_)
            animateAnchorAlpha(anchor, 0);
    }
    attachedToView_.clear();
    // The registry's reference goes last, once nothing here needs the widget.
    if (wasTopmost) releaseWidget();
}

void BaseFloatingWidget::popoverDidClose(QVariant)
{
    // The flag is dropped together with the count so that the destructor does not subtract this
    // widget a second time.
    if (counted_) {
        counted_ = false;
        --visibleCount;
    }
    isOpen_ = false;
    sendToDelegate(widgetDidCloseAction_);
    QPointer<BaseFloatingWidget> self(this);
    // The hold taken at will-show is given up only at the end of the pass, since callers further
    // up the stack may still use the widget. The guarded pointer covers a widget deleted by its
    // owner in the meantime.
    RunLoop::main().callAtEndOfPass(nullptr, QString(), [self] {
        if (self) self->releaseWidget();
    });
}

// --- Actions -------------------------------------------------------------

void BaseFloatingWidget::cancel(QObject*)
{
    close();
}

void BaseFloatingWidget::commit(QObject*)
{
    // Sent before closing, so the target can still read the open widget. Without a target or an
    // action, commit just closes.
    if (target_ && !action_.isEmpty()) Menu::sendAction(action_, target_.data(), this);
    close();
}

// --- The anchor's alpha --------------------------------------------------

void BaseFloatingWidget::observeValueForKeyPath(const QString& keyPath, QObject* object, const KeyValueChange& change)
{
    (void)change;
    if (keyPath != QLatin1String("alphaValue")) return;
    auto* anchor = qobject_cast<View*>(object);
    // Reports from anything but the current anchor are dropped, including those that arrive before
    // attachedToView_ is set or after it is cleared.
    if (!anchor || anchor != attachedToView_) return;
    lastAlpha_ = float(anchor->alphaValue());
    // Keeps the anchor fully visible while the widget is open, unless the anchor opts out. Setting
    // it to 1 is reported back to this method, where lastAlpha_ becomes 1 and this test fails, so
    // the recursion ends after one round.
    if (anchor->alphaValue() < 1 && !anchorIgnoresFading(anchor, this)) {
        alphaDidFadeInAttachedToView_ = true;
        setAnchorAlpha(anchor, 1);
    }
}

void BaseFloatingWidget::startObservingAnchor(View* view)
{
    // Ends any earlier observation, so one anchor at most is watched.
    stopObservingAnchor();
    // The signal is checked first because a string-based connect to a missing one would fail with
    // a runtime warning. The key-value test below is independent, so a view that offers both is
    // observed through both.
    if (view->metaObject()->indexOfSignal("alphaValueChanged(double)") >= 0)
        anchorAlphaConnection_ = connect(view, SIGNAL(alphaValueChanged(double)), this, SLOT(anchorAlphaDidChange()));
    if (auto* kvc = dynamic_cast<KeyValueCoding*>(view)) {
        anchorObserverOwner_ = new QObject(this);
        QPointer<View> anchor(view);
        kvc->addObserver(anchorObserverOwner_, QStringLiteral("alphaValue"), KeyValueObservingOptionNew,
                         [this, anchor](KeyValueCoding*, const QString& keyPath, const KeyValueChange& change) {
                             if (anchor) observeValueForKeyPath(keyPath, anchor.data(), change);
                         });
    }
}

void BaseFloatingWidget::anchorAlphaDidChange()
{
    // sender() is set only while a signal is being delivered, so this slot must be reached through
    // the connection and not called directly.
    observeValueForKeyPath(QStringLiteral("alphaValue"), sender(), KeyValueChange());
}

void BaseFloatingWidget::stopObservingAnchor()
{
    // Both handles are reset after use, so starting, closing and destruction can each call this
    // without checking whether an observation exists.
    if (anchorAlphaConnection_) disconnect(anchorAlphaConnection_);
    anchorAlphaConnection_ = {};
    delete anchorObserverOwner_;   // ends its observations
    anchorObserverOwner_ = nullptr;
}

void BaseFloatingWidget::setAnchorAlpha(View* view, qreal alpha)
{
    // The setter is wrapped in changeValueForKey so that observers of the key hear of the change.
    if (auto* kvc = dynamic_cast<KeyValueCoding*>(view))
        kvc->changeValueForKey(QStringLiteral("alphaValue"), [&] { view->setAlphaValue(alpha); });
    else
        view->setAlphaValue(alpha);
}

void BaseFloatingWidget::animateAnchorAlpha(View* view, qreal alpha)
{
    // The final value is set at once when animations are off, when the run loop uses a virtual
    // clock, or when there is nothing to change.
    if (!Popover::animationsEnabled() || RunLoop::main().usesVirtualClock() || view->alphaValue() == alpha) {
        setAnchorAlpha(view, alpha);
        return;
    }
    // The animation belongs to the anchor, so it outlives a widget deleted
    // right after closing and dies with the view.
    auto* animation = new QVariantAnimation(view);
    animation->setDuration(int(anchorAlphaAnimationDuration * 1000));
    animation->setStartValue(view->alphaValue());
    animation->setEndValue(alpha);
    QPointer<View> anchor(view);
    // Captures the anchor and not this, because the widget may be gone before the 250 milliseconds
    // are over; hence the branches of setAnchorAlpha are repeated here.
    QObject::connect(animation, &QVariantAnimation::valueChanged, view, [anchor](const QVariant& value) {
        if (!anchor) return;
        if (auto* kvc = dynamic_cast<KeyValueCoding*>(anchor.data()))
            kvc->changeValueForKey(QStringLiteral("alphaValue"), [&] { anchor->setAlphaValue(value.toReal()); });
        else
            anchor->setAlphaValue(value.toReal());
    });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// --- Showing -------------------------------------------------------------

void BaseFloatingWidget::showAtCursorPositionInView(View* view)
{
    if (!view) return;
    // The cursor comes in global coordinates and is converted first to the view's widget
    // coordinates, then to its bounds, which showAtPoint works in.
    const QPoint global = View::cursorPosition();
    const QPointF inWidget = view->mapFromGlobal(QPointF(global));
    showAtPoint(view->boundsPointFromWidget(inWidget), view);
}

void BaseFloatingWidget::showAtPoint(const QPointF& point, View* ofView)
{
    showWithRect(squareAround(point), ofView, RectEdge::MinY);
}

void BaseFloatingWidget::showWithRect(const QRectF& rect, View* ofView, RectEdge preferredEdge)
{
    // An open widget is never moved to another anchor by showing it again; it has to be closed
    // first.
    if (isOpen_ || !ofView) return;
    // A fresh showing: a fade-in of an earlier anchor says nothing about this one.
    alphaDidFadeInAttachedToView_ = false;
    createNibAndWindow();
    // Delegate callbacks and widgetDidOpen run arbitrary code that may delete the widget, so the
    // guard is tested after each before any member is touched.
    QPointer<BaseFloatingWidget> self(this);
    popover_->showRelativeToRect(rect, ofView, preferredEdge);
    if (!self) return;
    // Every widget's use is counted under its class name.
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QString::fromLatin1(metaObject()->className()));
    widgetDidOpen();
    if (!self) return;
    // Closed again while opening (from will-show or widgetDidOpen): no anchor to keep.
    if (!isOpen_ || !popover_->isShown()) return;
    // The anchor is recorded only after a successful opening, so a close during opening leaves its
    // alpha alone. Storing the current alpha gives closing a value to restore even if no change is
    // observed.
    attachedToView_ = ofView;
    lastAlpha_ = float(ofView->alphaValue());
    startObservingAnchor(ofView);
}

void BaseFloatingWidget::showAttachedToView(View* view, const QSizeF& size, RectEdge preferredEdge)
{
    // An open widget keeps its size and its anchor, and the view hears nothing.
    if (!view || isOpen_) return;
    // The view is told before anything is built or sized, so its callback can still configure the
    // widget.
    Menu::sendAction(QStringLiteral("floatingWidgetDidShowAttached:"), view, this);
    if (!size.isNull() && size.width() > 0 && size.height() > 0) {
        // The content before the size: made after the resize, it would set its own.
        createNibAndWindow();
        resizeToSize(size);
    }
    // Bounds of 100 by 40 give the rectangle (8, 8, 84, 24), so the popover points a little inside
    // the view's edge.
    showWithRect(view->bounds().adjusted(attachedViewInset, attachedViewInset, -attachedViewInset, -attachedViewInset),
                 view, preferredEdge);
}

void BaseFloatingWidget::moveToPoint(const QPointF& point)
{
    // Has an effect only while shown; the point is in the anchor's coordinates, as for
    // showAtPoint.
    if (popover_->isShown()) popover_->setPositioningRect(squareAround(point));
}

// The size is that of the content alone. With spacing 8 and a strip of 32, a size of 200 by 100
// makes the popover 216 by 148 and puts the content at (8, 40), above the strip.
void BaseFloatingWidget::resizeToSize(const QSizeF& size)
{
    const double strip = stripHeight();
    const QSizeF contentSize(size.width() + 2 * contentViewSpacing_, size.height() + strip + 2 * contentViewSpacing_);
    popover_->setContentSize(contentSize);
    if (containerView_) containerView_->setFrame(QRectF(containerView_->frame().topLeft(), contentSize));
    if (contentView_)
        contentView_->setFrameOrigin(QPointF(contentViewSpacing_, strip + contentViewSpacing_));
    realignBottomButtonsInContainerRect();
}

// The reverse of resizeToSize: 216 by 148 gives 200 by 100 again. The const_cast is needed because
// measuring the strip resizes its views for a moment.
QSizeF BaseFloatingWidget::currentSize() const
{
    const QSizeF size = popover_->contentSize();
    auto* self = const_cast<BaseFloatingWidget*>(this);
    return QSizeF(size.width() - 2 * contentViewSpacing_,
                  size.height() - 2 * contentViewSpacing_ - self->stripHeight());
}

void BaseFloatingWidget::close()
{
    if (!isOpen_) return;
    if (popover_->isShown()) popover_->close();
    // Cleared here as well as in popoverDidClose, so isOpen() is false on return even if did-close
    // comes later.
    isOpen_ = false;
}

// --- Building ------------------------------------------------------------

void BaseFloatingWidget::setContentView(View* view)
{
    // Only stores the pointer. Set before the first show, it makes createNibAndWindow skip the
    // nib; once the popover has its container, a new view is not put into it.
    contentView_ = view;
}

QString BaseFloatingWidget::nibName() const
{
    return QString();
}

QString BaseFloatingWidget::title() const
{
    return localizedString(QStringLiteral("_BaseFloatingWidget_DefaultTitleForWidget"));
}

// Runs on every show, but each block first checks what exists, so the content and its container
// are built once.
void BaseFloatingWidget::createNibAndWindow()
{
    bool nibLoaded = false;
    if (!contentView_) {
        const QString name = nibName();
        const std::shared_ptr<Nib> nib = NibCache::nibNamed(name);
        if (nib) {
            QList<QObjectPointer> objects;
            if (nib->instantiateWithOwner(this, &objects)) {
                topLevelObjects_.append(objects);
                if (contentView_) {
                    // The buttons have to be in the list before the strip is measured below, or
                    // the container would be built without room for them.
                    addBottomButtons();
                    customizeWindowContentViewAfterCreation(contentView_);
                    nibLoaded = true;
                } else {
                    logf(QStringLiteral("Widget NIB %@ has no content view"), name);
                }
            }
        } else {
            logf(QStringLiteral("Widget NIB %@ not found"), name);
        }
    }

    if (!popover_->contentView()) {
        // An empty content when the nib gave none, so the popover still opens.
        if (!contentView_) contentView_ = new View(QRectF(0, 0, 0, 0));
        const double m = contentViewSpacing_;
        const QRectF contentBounds = contentView_->bounds();
        auto* container = new View(QRectF(0, 0, contentBounds.width() + 2 * m, contentBounds.height() + 2 * m));
        container->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        container->setAutoresizesSubviews(true);
        contentView_->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
        containerView_ = container;

        const double strip = stripHeight();
        // The container gets its full height before the content goes in; growing it afterwards
        // would stretch the content through its autoresizing mask.
        if (strip != 0) container->setFrameSize(container->frameSize() + QSizeF(0, strip));
        if (contentView_->superview() != container) container->addSubview(contentView_);
        contentView_->setFrame(QRectF(QPointF(m, strip + m), contentView_->frameSize()));
        realignBottomButtonsInContainerRect();
        // The popover is the container's one owner from here on.
        popover_->setContentView(container);
    }

    // Comes last so that the hook finds the content already placed in the popover. It is not
    // called for a view set beforehand.
    if (nibLoaded) nibDidLoad();
}

// --- FloatingWidgetBottomButton -----------------------------------------

FloatingWidgetBottomButton::FloatingWidgetBottomButton(const QString& title, QObject* target, const QString& action)
    : button_(new QPushButton(title, this)), target_(target), action_(action)
{
    // In a dialog a push button is auto-default, so Return could trigger it merely for having the
    // focus.
    button_->setAutoDefault(false);
    // The action's sender is this view, not the inner QPushButton, so the target receives the same
    // object that was added to the strip.
    QObject::connect(button_, &QPushButton::clicked, this, [this] {
        if (target_ && !action_.isEmpty()) Menu::sendAction(action_, target_.data(), this);
    });
    sizeToFit();
}

void FloatingWidgetBottomButton::sizeToFit()
{
    const QSize hint = button_->sizeHint();
    // The height is at least 24: a hint of 70 by 20 gives a frame of 70 by 24.
    setFrameSize(QSizeF(hint.width(), std::max(hint.height(), 24)));
}

void FloatingWidgetBottomButton::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // The button fills the view, so the extra width added by the strip becomes part of the
    // clickable button.
    button_->setGeometry(rect());
}

// --- ExternalViewWidget --------------------------------------------------

ExternalViewWidget::ExternalViewWidget(View* contentView, QObject* functionPane, QObject* parent)
    : BaseFloatingWidget(parent), functionPane_(functionPane)
{
    // Having the content from the start bypasses the nib, so addBottomButtons,
    // customizeWindowContentViewAfterCreation and nibDidLoad are not called by the base for this
    // widget.
    setContentView(contentView);
}

ExternalViewWidget::~ExternalViewWidget()
{
    // The caller's view goes back to the caller rather than down with the popover.
    View* view = contentView();
    // Has to happen here, because the base destructor runs next and deletes the popover with its
    // container and everything in it. A view the caller has already deleted or moved elsewhere is
    // left alone.
    if (view && containerView() && view->superview() == containerView()) view->removeFromSuperview();
}

#include "moc_BaseFloatingWidget.cpp"
