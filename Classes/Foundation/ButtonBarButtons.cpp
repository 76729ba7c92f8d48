/*
 * Provides the clickable items of a button bar: a push button, one that opens a menu when pressed,
 * and one that sends its action on a short press and opens a menu on a long one. Mouse handlers
 * change the highlight, which asks for a redraw, and drawRect() turns the current state into
 * arguments for ButtonBar's static drawing functions. The menus come from a delegate, asked by
 * method name at the time of the press. Actions and menus can destroy the button, so the handlers
 * either run them last or check a weak pointer afterwards.
 */
#include "Classes/Foundation/ButtonBarButtons.h"

#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"

#include <QEvent>

#include <cmath>

using namespace Platform;

namespace ButtonBarButtonsDetail {

// Sets only how often the glow is redrawn. Its speed comes from the clock in glowStrength(), so a
// late or missed tick does not slow the pulse.
constexpr double GlowRedrawInterval = 0.05;

// Asks delegate for a menu through a method taking the button; null when it
// does not answer, answers none, or its method does not answer a menu (such
// a method is not called).
Menu* askForMenu(QObject* delegate, const char* name, QObject* button)
{
    const QMetaMethod method = informalMethod(delegate, name, 1);
    // The declared return type decides: it has to be a pointer to Menu or a subclass. A method
    // declared to return QObject* is passed over even if it would answer a menu.
    const QMetaObject* returned = method.isValid() ? method.returnMetaType().metaObject() : nullptr;
    if (!returned || !returned->inherits(&Menu::staticMetaObject))
        return nullptr;
    QVariant answer;
    if (!callInformalMethod(delegate, name, {QVariant::fromValue(button)}, &answer))
        return nullptr;
    return qobject_cast<Menu*>(answer.value<QObject*>());
}

} // namespace ButtonBarButtonsDetail

// ---------------------------------------------------------------- ButtonBarButton

ButtonBarButton::ButtonBarButton(const QImage& maskImage, const QString& label, const QString& toolTip,
                                 QObject* target, const QString& action)
    : ButtonBarButton(ButtonBar::buttonImageWithMaskImage(maskImage),
                      ButtonBar::invertedButtonImageWithMaskImage(maskImage), label, toolTip, target, action)
{
    // Kept because setGlows() builds the glow from it. The constructor taking finished images
    // leaves it null, so such a button does not glow until setMaskImage() supplies a mask.
    maskImage_ = maskImage.copy();
}

ButtonBarButton::ButtonBarButton(const QImage& normalImage, const QImage& invertedImage, const QString& label,
                                 const QString& toolTip, QObject* target, const QString& action)
    : View(QRectF(0, 0, 20, 100)),
      label_(label),
      labelFont_(Fonts::systemFontOfSize(11)),
      normalImage_(normalImage.copy()),
      invertedImage_(invertedImage.copy()),
      target_(target),
      action_(action)
{
    // Any window: the button has none yet.
    auto& center = NotificationCenter::defaultCenter();
    const auto changed = [this](const Notification&) { keyWindowChanged(); };
    center.addObserver(this, WindowDidBecomeKeyNotification, QVariant(), changed);
    center.addObserver(this, WindowDidResignKeyNotification, QVariant(), changed);
    if (!toolTip.isNull())
        setToolTip(toolTip);
}

ButtonBarButton* ButtonBarButton::createWithImage(const QImage& image, const QString& toolTip, QObject* target,
                                                  const QString& action, int)
{
    // The image is used untinted and there is no inverted one, so a pressed button shows the same
    // image. The new button has no parent; adding it to a bar hands over the ownership.
    return new ButtonBarButton(image, QImage(), QString(), toolTip, target, action);
}

// Both the notification callbacks and the glow timer hold a plain pointer to the button.
ButtonBarButton::~ButtonBarButton()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    stopGlowTimer();
}

bool ButtonBarButton::windowIsMain() const
{
    const auto* window = qobject_cast<const Window*>(QWidget::window());
    return window && window->isMainWindow();
}

// Falls back to the top-level widget itself if that is a View, and to null otherwise, in which
// case the pop-up button opens no menu. The const_cast is needed because a const method hands out
// a view that callers may change.
View* ButtonBarButton::windowContentView() const
{
    QWidget* top = const_cast<ButtonBarButton*>(this)->QWidget::window();
    if (auto* window = qobject_cast<Window*>(top); window && window->contentView())
        return window->contentView();
    return qobject_cast<View*>(top);
}

qreal ButtonBarButton::drawingAlpha() const
{
    const bool enabled = isEnabled();
    // Main window: 1 enabled, 0.3 disabled; any other: 0.35 and 0.2. Border style 1 dims these
    // further, for example 0.35 to 0.2975.
    qreal alpha = windowIsMain() ? (enabled ? 1.0 : 0.3) : (enabled ? 0.35 : 0.2);
    if (borderStyle_ == 1)
        alpha *= 0.85;
    return alpha;
}

float ButtonBarButton::glowStrength() const
{
    if (!glowRedrawTimerFirstFireDate_)
        return 0.0f;
    // Subtracted before the cast to float, which would lose the fraction of a large clock value.
    // The result is zero or negative, which does no harm: sin(7t - pi/2) equals -cos(7t), the same
    // for t and -t.
    const float t = float(*glowRedrawTimerFirstFireDate_ - RunLoop::main().now());
    // Maps the sine from -1..1 to 0..1. The pulse starts at 0 when t is 0, peaks at pi/7 (about
    // 0.45) and repeats every 2 pi/7 (about 0.9).
    return (std::sin(7.0f * t - float(M_PI) / 2.0f) + 1.0f) / 2.0f;
}

void ButtonBarButton::drawRect(const QRectF&)
{
    const bool h = highlighted_;
    const bool d = looksDown();
    const qreal alpha = drawingAlpha();
    const float strength = glowStrength();
    // The border goes first because its fill would cover the image and label.
    if (borderStyle_ != 0)
        ButtonBar::drawButtonBorderInRect(bounds(), d, isEnabled(), h, windowIsMain(), borderStyle_);
    ButtonBar::drawButtonInRect(bounds(), normalImage_, invertedImage_, label_, labelFont_, d, alpha, glowImage_,
                                strength, borderStyle_, imageInset_, imageOffset_);
}

void ButtonBarButton::keyWindowChanged()
{
    setNeedsDisplay(true);
}

void ButtonBarButton::floatingWidgetDidShowAttached(QObject* widget)
{
    attachedFloatingWidgets_.insert(widget);
    setNeedsDisplay(true);
}

void ButtonBarButton::floatingWidgetDidCloseAttached(QObject* widget)
{
    attachedFloatingWidgets_.remove(widget);
    setNeedsDisplay(true);
}

// Null means that the button has left its window, where there is nothing to redraw. The glow image
// and start time are kept.
void ButtonBarButton::viewWillMoveToWindow(QWidget* window)
{
    if (!window)
        stopGlowTimer();
}

// Derives window changes from Qt's parent events: the old window is noted before the parent
// changes and compared with the new one afterwards. A move within the same window is not reported.
bool ButtonBarButton::event(QEvent* event)
{
    const auto currentWindow = [this]() -> QWidget* {
        QWidget* top = QWidget::window();
        // A top-level widget that is not a Window counts as no window.
        return qobject_cast<Window*>(top) ? top : nullptr;
    };
    if (event->type() == QEvent::ParentAboutToChange)
        lastWindow_ = currentWindow();
    const bool handled = View::event(event);
    if (event->type() == QEvent::ParentChange) {
        QWidget* now = currentWindow();
        if (now != lastWindow_.data())
            viewWillMoveToWindow(now);
        lastWindow_ = now;
    }
    return handled;
}

void ButtonBarButton::changeEvent(QEvent* event)
{
    View::changeEvent(event);
    // drawingAlpha() depends on the enabled state. Qt sends this event also when an ancestor is
    // enabled or disabled.
    if (event->type() == QEvent::EnabledChange)
        setNeedsDisplay(true);
}

// Only redraws. The label also affects requiredWidth(), so the bar needs a new layout for the
// width to follow.
void ButtonBarButton::setLabel(const QString& label)
{
    label_ = label;
    setNeedsDisplay(true);
}

void ButtonBarButton::setNormalImage(const QImage& image)
{
    normalImage_ = image.copy();
    setNeedsDisplay(true);
}

void ButtonBarButton::setInvertedImage(const QImage& image)
{
    invertedImage_ = image.copy();
    setNeedsDisplay(true);
}

// Replaces images that were set directly, and a null mask clears both.
void ButtonBarButton::setMaskImage(const QImage& mask)
{
    maskImage_ = mask.copy();
    setNormalImage(ButtonBar::buttonImageWithMaskImage(maskImage_));
    setInvertedImage(ButtonBar::invertedButtonImageWithMaskImage(maskImage_));
}

void ButtonBarButton::glowTimerFired()
{
    setNeedsDisplay(true);
}

void ButtonBarButton::stopGlowTimer()
{
    if (glowRedrawTimer_) {
        glowRedrawTimer_->invalidate();
        glowRedrawTimer_.reset();
    }
}

void ButtonBarButton::setGlows(bool glows)
{
    // The glow image doubles as the on/off flag, so repeating a call does not restart the pulse.
    if (glows && glowImage_.isNull()) {
        const QImage glow = ButtonBar::glowButtonImageWithMaskImage(maskImage_);
        if (glow.isNull())
            return; // no mask, no glow
        stopGlowTimer();
        glowRedrawTimer_ = RunLoop::main().scheduleTimer(this, ButtonBarButtonsDetail::GlowRedrawInterval, true,
                                                         [this](Timer&) { glowTimerFired(); });
        glowImage_ = glow;
        glowRedrawTimerFirstFireDate_ = RunLoop::main().now();
        setNeedsDisplay(true);
    } else if (!glows && !glowImage_.isNull()) {
        glowImage_ = QImage();
        stopGlowTimer();
        // Without a start time glowStrength() answers 0.
        glowRedrawTimerFirstFireDate_.reset();
        setNeedsDisplay(true);
    }
}

// The wider of label and image, each with 12 points of margin. A mask 32 wide makes an image 36
// wide, which claims 36 / 2 + 12 = 30; a label 40.6 wide claims 52, so the result is 52. Without
// either it is 0.
qint64 ButtonBarButton::requiredWidth() const
{
    qint64 width = 0;
    if (!label_.isNull()) {
        width = static_cast<qint64>(VLDrawing_StringDrawingHelper::sizeOfString(label_, labelFont_).width() + 12);
        if (width < 0)
            width = 0;
    }
    if (!normalImage_.isNull())
        width = std::max(width, static_cast<qint64>(normalImage_.width() / 2.0) + 12);
    return width;
}

void ButtonBarButton::highlight(bool flag)
{
    // A drag calls this for every mouse movement; only a real change costs a redraw.
    if (highlighted_ == flag)
        return;
    highlighted_ = flag;
    setNeedsDisplay(true);
}

bool ButtonBarButton::containsEvent(const Event& event) const
{
    return bounds().contains(convertPointFromView(event.locationInWindow(), nullptr));
}

void ButtonBarButton::mouseDown(const Event& event)
{
    if (!isEnabled())
        return;
    // Marks a press that began on this button while it was enabled. Drags and releases without it
    // are ignored.
    tracking_ = true;
    highlight(containsEvent(event));
}

void ButtonBarButton::mouseDragged(const Event& event)
{
    // Dragging off the button lifts the highlight and dragging back restores it, so the user can
    // still cancel the press.
    if (tracking_)
        highlight(containsEvent(event));
}

void ButtonBarButton::mouseUp(const Event& event)
{
    if (!tracking_)
        return;
    // All state is settled before the action is sent, since no member may be touched after it.
    tracking_ = false;
    highlight(false);
    // The action may close the pane that owns the button.
    if (isEnabled() && containsEvent(event))
        sendAction();
}

bool ButtonBarButton::sendAction()
{
    if (action_.isEmpty())
        return false;
    return Menu::sendAction(action_, target_.data(), this);
}

void ButtonBarButton::setMenu(Menu* menu)
{
    // Adopts only a menu without a parent; one that has a parent stays with its owner. A menu
    // replaced here is not deleted, and if the button had adopted it, it lives as long as the
    // button.
    if (menu && !menu->parent())
        menu->setParent(this);
    menu_ = menu;
}

// ---------------------------------------------------------------- ButtonBarPopUpButton

ButtonBarPopUpButton::ButtonBarPopUpButton(const QImage& maskImage, const QString& label, const QString& toolTip,
                                           QObject* target, const QString& action, bool hasSmallDropDownTriangle)
    : ButtonBarButton(hasSmallDropDownTriangle ? maskWithDropDownTriangle(maskImage) : maskImage, label, toolTip,
                      target, action)
{
}

// Runs while the base class's arguments are being evaluated, so it must not use any member of the
// button.
QImage ButtonBarPopUpButton::maskWithDropDownTriangle(const QImage& mask)
{
    if (mask.isNull())
        return mask;
    // For a mask 20 wide the image is 36 wide, and the triangle spans x = 22 to 34 with its tip at
    // x = 28, y = 2. That leaves 2 points on each side of it.
    const qreal W = mask.width() + 16;
    ImageFocus focus(QSize(int(W), mask.height()));
    Images::drawInRect(mask, QRectF(0, 0, mask.width(), mask.height()), QRectF(), CompositingOperation::Copy, 1.0,
                       true);
    BezierPath triangle;
    triangle.moveToPoint(QPointF(W - 2, 12));
    triangle.lineToPoint(QPointF(W - 14, 12));
    triangle.lineToPoint(QPointF(W - 8, 2));
    triangle.closePath();
    // Only the alpha matters: the triangle becomes part of the mask and is tinted with it.
    Colors::set(Colors::blackColor());
    triangle.fill();
    return focus.image();
}

// Asked anew for each press, so the delegate can answer a different menu every time; the button's
// own menu is the fallback.
Menu* ButtonBarPopUpButton::menuToShow()
{
    if (Menu* answer = ButtonBarButtonsDetail::askForMenu(delegate_.data(), "menuForButtonBarPopUpButton", this))
        return answer;
    return menu();
}

QPointF ButtonBarPopUpButton::menuLocation() const
{
    QPointF location = convertPointToView(QPointF(12, 6), windowContentView());
    // At a button height of 40 this takes 25 off y, after the conversion and so in the content
    // view's coordinates.
    location.setY(location.y() - (frame().height() - 15));
    return location;
}

// Opens the menu on the press itself. tracking_ stays false, so the inherited mouseUp() does not
// send the action.
void ButtonBarPopUpButton::mouseDown(const Event& event)
{
    if (!isEnabled())
        return;
    highlight(true);
    QPointer<ButtonBarPopUpButton> self(this);
    if (Menu* menu = menuToShow(); menu && windowContentView()) {
        // A made-up event carries the fixed menu location, so the menu opens at the same place
        // wherever the button was hit.
        const Event menuEvent = Event::mouseEvent(EventType::LeftMouseDown, menuLocation(), 0, event.timestamp(),
                                                  event.window() ? event.window() : QWidget::window(),
                                                  event.clickCount());
        if (menuFont_)
            Menu::popUpContextMenu(menu, menuEvent, windowContentView(), *menuFont_);
        else
            Menu::popUpContextMenu(menu, menuEvent, windowContentView());
    }
    // The chosen menu item may have destroyed the button while the menu was up.
    if (!self)
        return;
    highlight(false);
    display();
}

// ---------------------------------------------------------------- ButtonBarLongPressButton

ButtonBarLongPressButton::~ButtonBarLongPressButton()
{
    // The timer's callback holds a plain pointer to the button.
    if (currentPressTimer_)
        currentPressTimer_->invalidate();
}

void ButtonBarLongPressButton::mouseDown(const Event& event)
{
    if (!isEnabled())
        return;
    // Without a delegate there is no menu to ask for, and the button acts only on release. The
    // event is copied into the callback because the reference ends with this call, while the menu
    // needs it later.
    if (!currentPressTimer_ && longPressButtonDelegate_) {
        // Common modes: it fires during event tracking too.
        currentPressTimer_ = RunLoop::main().scheduleTimer(
            this, LongPressDelay, false, [this, event](Timer&) { longPressWithEvent(event); },
            RunLoopMode::Common);
    }
    highlight(true);
}

void ButtonBarLongPressButton::mouseUp(const Event& event)
{
    endPress(&event);
}

void ButtonBarLongPressButton::mouseUpWithoutEvent()
{
    endPress(nullptr);
}

// The common end of a press. A null event means that the long press ended it, so no action is
// sent; otherwise the release has to lie inside the button.
void ButtonBarLongPressButton::endPress(const Event* event)
{
    // Cancelled first, so a release before the delay does not open the menu afterwards.
    if (currentPressTimer_) {
        currentPressTimer_->invalidate();
        currentPressTimer_.reset();
    }
    QPointer<ButtonBarLongPressButton> self(this);
    if (event && isEnabled()) {
        const QPointF point = convertPointFromView(event->locationInWindow(), nullptr);
        if (bounds().contains(point))
            sendAction();
    }
    // The highlight is lifted after the action here, so the button may already be gone.
    if (self)
        highlight(false);
}

void ButtonBarLongPressButton::longPressWithEvent(const Event& mouseDownEvent)
{
    // The one-shot timer has fired; mouseDown() starts a new one only while this is empty.
    currentPressTimer_.reset();
    // The press may have ended, or the delegate may have been destroyed, since the timer was
    // started.
    if (!isHighlighted() || !longPressButtonDelegate_)
        return;
    QPointer<ButtonBarLongPressButton> self(this);
    if (Menu* menu = ButtonBarButtonsDetail::askForMenu(longPressButtonDelegate_.data(),
                                                        "longPressButtonRequestsPopUpMenu", this))
        Menu::popUpContextMenu(menu, mouseDownEvent, this);
    // Ends the press without an action. Also reached when the delegate answers no menu.
    if (self)
        mouseUpWithoutEvent();
}

#include "moc_ButtonBarButtons.cpp"
