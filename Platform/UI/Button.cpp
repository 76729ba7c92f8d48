/*
 * Draws and runs push buttons, check boxes, radio buttons and disclosure controls as one view
 * whose look follows its type, bezel style, state and highlight. Setters store a value and ask for
 * a redraw; they do not resize the button, so sizeToFit has to follow a change of content. Mouse,
 * space bar and key equivalents end in click(), which settles the state, emits clicked and then
 * sends the action. Drawing goes from drawRect to the bezel or box and then to drawContent, with
 * the geometry helpers shared between drawing and cellSize. Buttons with a key equivalent also sit
 * in one process-wide list that an application event filter searches.
 */
#include "Platform/UI/Button.h"

#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/ImageView.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/ResponderChain.h"
#include "Platform/UI/StringDrawing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace ButtonDetail {

constexpr qreal imageGap = 3;    // between an image and the title beside, above or below it
constexpr qreal boxGap = 4;      // between a check box (or radio circle) and its title

// Index into the three-element tables below, which are all ordered Regular, Small, Mini. A size
// without a case of its own reads the Regular entry, so the index stays in 0..2.
int sizeIndex(ControlSize size)
{
    switch (size) {
    case ControlSize::Small: return 1;
    case ControlSize::Mini: return 2;
    case ControlSize::Regular: break;
    }
    return 0;
}

// The drawn height of bezels that have one; 0 for those that take the frame's.
qreal standardBezelHeight(BezelStyle style, ControlSize size)
{
    // Each row is indexed by sizeIndex: a Small TexturedRounded bezel, for example, is textured[1]
    // = 19 high.
    static constexpr qreal rounded[] = {21, 18, 15};
    static constexpr qreal pill[] = {18, 16, 14};
    static constexpr qreal textured[] = {22, 19, 16};
    static constexpr qreal disclosure[] = {13, 11, 9};
    static constexpr qreal roundedDisclosure[] = {19, 16, 14};
    static constexpr qreal inlinePill[] = {17, 15, 13};
    const int i = sizeIndex(size);
    switch (style) {
    case BezelStyle::Rounded:
    case BezelStyle::HelpButton: return rounded[i];
    case BezelStyle::RoundRect:
    case BezelStyle::Recessed: return pill[i];
    case BezelStyle::TexturedRounded: return textured[i];
    case BezelStyle::Disclosure: return disclosure[i];
    case BezelStyle::RoundedDisclosure: return roundedDisclosure[i];
    case BezelStyle::Inline: return inlinePill[i];
    // Zero is a signal rather than a height: callers test standard > 0 and otherwise use the
    // frame's or the content's own measure. Circular and the square styles end here.
    default: return 0;
    }
}

// The frame height that fits a bezel of standard height: the rounded push
// button keeps room around its bezel, as AppKit's does.
qreal fittingBezelFrameHeight(BezelStyle style, ControlSize size)
{
    // Regular: a 32 high frame holds a 21 high bezel, and bezelRect puts the 11 spare points as 5
    // above and 6 below.
    static constexpr qreal rounded[] = {32, 28, 22};
    if (style == BezelStyle::Rounded) return rounded[sizeIndex(size)];
    return standardBezelHeight(style, size);
}

// The rounded bezel's distance from the frame's left and right edges.
qreal bezelInset(BezelStyle style, ControlSize size)
{
    // Must be counted both in bezelRect, which takes it off the frame, and in cellSize, which adds
    // it, or a fitted button would cut its title.
    static constexpr qreal rounded[] = {6, 5, 1};
    return style == BezelStyle::Rounded ? rounded[sizeIndex(size)] : 0;
}

// These styles take a square bezel centred in the frame and skip contentPadding and bezelInset.
// RoundedDisclosure is not one of them: its bezel is as wide as the frame.
bool isRoundBezel(BezelStyle style)
{
    return style == BezelStyle::Circular || style == BezelStyle::HelpButton || style == BezelStyle::Disclosure;
}

// The styles whose ends are half circles, so their padding has to grow with their height.
bool isPill(BezelStyle style)
{
    return style == BezelStyle::RoundRect || style == BezelStyle::Recessed || style == BezelStyle::Inline;
}

// Space between the bezel's left and right edges and the content.
qreal contentPadding(BezelStyle style, ControlSize size, qreal bezelHeight)
{
    static constexpr qreal rounded[] = {8, 7, 5};
    // Half the height is the radius of the round end, so the content starts where the straight
    // part does: a 17 high Inline bezel pads ceil(8.5) = 9 on each side.
    if (isPill(style)) return std::ceil(bezelHeight / 2);
    switch (style) {
    case BezelStyle::Rounded:
    case BezelStyle::TexturedRounded: return rounded[sizeIndex(size)];
    case BezelStyle::RegularSquare:
    case BezelStyle::ShadowlessSquare:
    case BezelStyle::SmallSquare:
    case BezelStyle::TexturedSquare: return 4;
    // Round bezels do not depend on this value, because contentRect and cellSize deal with them
    // before asking for padding.
    default: return 0;
    }
}

// The radius is capped at half the height, so that the two corners of one side cannot overlap on a
// very low bezel.
qreal cornerRadius(BezelStyle style, qreal height)
{
    switch (style) {
    case BezelStyle::Rounded: return std::min<qreal>(5, height / 2);
    case BezelStyle::TexturedRounded:
    case BezelStyle::RoundedDisclosure: return std::min<qreal>(4, height / 2);
    case BezelStyle::TexturedSquare: return 3;
    case BezelStyle::RoundRect:
    case BezelStyle::Recessed:
    case BezelStyle::Inline: return height / 2;
    default: return 0;
    }
}

// The outer side of the box or circle, its stroke included. contentRect, cellSize and
// drawCheckBoxOrRadio all start from it and have to agree.
qreal boxSide(ControlSize size)
{
    static constexpr qreal sides[] = {14, 12, 10};
    return sides[sizeIndex(size)];
}

// Shared by the lower end of the default button's gradient and the fill of a marked box, so the
// two match.
QColor accentColor()
{
    return Colors::colorWithCalibratedRed(0.24, 0.47, 0.85);
}

// Pressed bezels take the blue-grey the application's own bezel buttons use.
QColor pressedTop() { return QColor(196, 206, 222); }
QColor pressedBottom() { return QColor(172, 186, 208); }
QColor bezelStroke() { return QColor(176, 176, 176); }

// The image darkened, as a borderless image button shows it while pressed.
QImage darkened(const QImage& image)
{
    // Works on a copy, so the caller's image keeps its pixels. The format has an alpha channel,
    // which the composition below relies on.
    QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&copy);
    // SourceAtop keeps the alpha of the image, so transparent parts stay transparent instead of
    // turning into a grey rectangle. Black at 85/255 takes away a third of the brightness: white
    // 255 becomes 170.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(copy.rect(), QColor(0, 0, 0, 85));
    return copy;
}

// Key equivalents: a key pressed in a window that no widget there took goes
// to the buttons of that window before the window itself sees it.
QList<QPointer<Button>>& keyEquivalentButtons()
{
    // Guarded pointers, in the order of registration. An entry whose button has been destroyed
    // reads as null until the filter sweeps it out.
    static QList<QPointer<Button>> buttons;
    return buttons;
}

class KeyEquivalentFilter : public QObject {
public:
    using QObject::QObject;
    // Installed on the application, so it sees the events of every object and has to reject the
    // others cheaply. Qt offers an unaccepted key press to the parents in turn, so a press that
    // arrives at the window itself was either refused by the widgets inside or had no focus widget
    // to go to.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        auto* window = static_cast<QWidget*>(watched);
        if (!window->isWindow()) return false;
        auto& buttons = keyEquivalentButtons();
        // Sweeps out the entries of destroyed buttons before the list is copied.
        buttons.removeAll(QPointer<Button>());
        if (buttons.isEmpty()) return false;
        const Event keyEvent = Event::fromKeyEvent(EventType::KeyDown, *static_cast<QKeyEvent*>(event), window);
        // A copy, because a click handler may create, destroy or re-key buttons and so change the
        // list during the loop. The null test below covers buttons destroyed meanwhile.
        const QList<QPointer<Button>> candidates = buttons;
        for (const QPointer<Button>& button : candidates) {
            // The first button that accepts wins, in registration order. One that is hidden,
            // disabled or has another key answers false and the search goes on.
            if (button && button->QWidget::window() == window && button->performKeyEquivalent(keyEvent)) {
                event->accept();
                // True ends the delivery, so the window does not handle the same key a second
                // time.
                return true;
            }
        }
        return false;
    }
};

// Installs the filter once, however many buttons ask. Without an application object it does
// nothing, and the next button that registers a key tries again.
void watchKeyEquivalents()
{
    static QPointer<KeyEquivalentFilter> filter;
    if (filter || !qApp) return;
    // The application owns the filter. The guarded static pointer turns null when the application
    // goes, so a later application object would get a filter of its own.
    filter = new KeyEquivalentFilter(qApp);
    qApp->installEventFilter(filter);
}

} // namespace ButtonDetail

using namespace ButtonDetail;

Button::Button(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    // Reachable with Tab, not taken by a click (a click leaves the focus
    // where the user was typing).
    setFocusPolicy(Qt::TabFocus);
}

Button::~Button()
{
    // The guarded pointers still compare equal to this here, since they are cleared in the base
    // class destructors that run afterwards.
    keyEquivalentButtons().removeAll(this);
}

// --- Content ------------------------------------------------------------------

void Button::setTitle(const QString& title)
{
    title_ = title;
    setNeedsDisplay(true);
}

void Button::setAlternateTitle(const QString& title)
{
    alternateTitle_ = title;
    setNeedsDisplay(true);
}

void Button::setAttributedTitle(const AttributedString& title)
{
    // The plain string follows the attributed one, so clearAttributedTitle leaves the same words
    // showing in the button's own font and colour.
    attributedTitle_ = title;
    title_ = title.string();
    setNeedsDisplay(true);
}

void Button::clearAttributedTitle()
{
    // title_ is kept; titleText builds its attributes afresh from font() and the current title
    // colour.
    attributedTitle_.reset();
    setNeedsDisplay(true);
}

void Button::setImage(const QImage& image)
{
    image_ = image;
    setNeedsDisplay(true);
}

void Button::setAlternateImage(const QImage& image)
{
    alternateImage_ = image;
    setNeedsDisplay(true);
}

void Button::setImagePosition(CellImagePosition position)
{
    imagePosition_ = position;
    setNeedsDisplay(true);
}

void Button::setImageScaling(ImageScaling scaling)
{
    imageScaling_ = scaling;
    setNeedsDisplay(true);
}

// --- Kind and look ------------------------------------------------------------

void Button::setButtonType(ButtonType type)
{
    buttonType_ = type;
    // A highlight left over from the old type is dropped when the new one keeps no state. state_
    // is not touched by a change of type.
    if (!hasState()) highlighted_ = false;
    setNeedsDisplay(true);
}

void Button::setBezelStyle(BezelStyle style)
{
    bezelStyle_ = style;
    setNeedsDisplay(true);
}

void Button::setBordered(bool bordered)
{
    bordered_ = bordered;
    setNeedsDisplay(true);
}

void Button::setShowsBorderOnlyWhileMouseInside(bool on)
{
    bordersOnHover_ = on;
    updateHoverArea();
    setNeedsDisplay(true);
}

void Button::setControlSize(ControlSize size)
{
    controlSize_ = size;
    setNeedsDisplay(true);
}

QFont Button::font() const
{
    // Without a font of its own the button takes the system font at its standard size; the control
    // size has no influence on it.
    return font_ ? *font_ : Fonts::systemFontOfSize(Fonts::systemFontSize());
}

void Button::setFont(const QFont& font)
{
    font_ = font;
    setNeedsDisplay(true);
}

void Button::setAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
    setNeedsDisplay(true);
}

void Button::updateHoverArea()
{
    // Acts only when the flag and the existing area disagree, so setting the same value twice
    // neither adds a second area nor removes one twice.
    if (bordersOnHover_ && !hoverArea_) {
        hoverArea_ = TrackingArea::create(
            QRectF(), TrackingMouseEnteredAndExited | TrackingActiveAlways | TrackingInVisibleRect, this);
        addTrackingArea(hoverArea_);
        updateTrackingAreas();
    } else if (!bordersOnHover_ && hoverArea_) {
        removeTrackingArea(hoverArea_);
        hoverArea_.reset();
        // With the area gone no exit event will come to reset this, and a stale true would leave
        // the button drawn as hovered.
        mouseInside_ = false;
    }
}

void Button::mouseEntered(const Event&)
{
    // Read by drawBezel, to show a border that appears on hover, and by titleColor, to keep a
    // Recessed title legible on its dark pill.
    mouseInside_ = true;
    setNeedsDisplay(true);
}

void Button::mouseExited(const Event&)
{
    mouseInside_ = false;
    setNeedsDisplay(true);
}

// --- State ----------------------------------------------------------------------

bool Button::hasState() const
{
    // The types whose state changes with a click. The others leave state_ alone in nextState,
    // though setState can still set it from code.
    switch (buttonType_) {
    case ButtonType::PushOnPushOff:
    case ButtonType::Toggle:
    case ButtonType::Switch:
    case ButtonType::Radio:
    case ButtonType::OnOff: return true;
    default: return false;
    }
}

void Button::setState(int state)
{
    // Reduces any integer to the three known states: setState(5) gives on, and mixed gives on as
    // well unless mixed states are allowed.
    int value = state == ControlStateValueMixed ? (allowsMixedState_ ? ControlStateValueMixed : ControlStateValueOn)
                : state != 0                     ? ControlStateValueOn
                                                 : ControlStateValueOff;
    // An unchanged value needs no redraw. A change does not emit clicked or send the action
    // either, which lets click() turn off sibling radio buttons without side effects.
    if (value == state_) return;
    state_ = value;
    setNeedsDisplay(true);
}

void Button::setAllowsMixedState(bool allows)
{
    allowsMixedState_ = allows;
    // A mixed state may not outlive the permission for it. It becomes on, the same answer setState
    // gives for mixed when it is not allowed.
    if (!allows && state_ == ControlStateValueMixed) setState(ControlStateValueOn);
}

int Button::nextState() const
{
    if (!hasState()) return state_;
    // Clicking a radio button that is already on leaves it on; it goes off when another button of
    // its group is clicked.
    if (buttonType_ == ButtonType::Radio) return ControlStateValueOn;
    if (!allowsMixedState_) return state_ == ControlStateValueOff ? ControlStateValueOn : ControlStateValueOff;
    // With mixed states allowed the cycle is on, off, mixed and on again, so three clicks come
    // back to the start.
    switch (state_) {
    case ControlStateValueOn: return ControlStateValueOff;
    case ControlStateValueOff: return ControlStateValueMixed;
    default: return ControlStateValueOn;
    }
}

void Button::highlight(bool flag)
{
    if (flag == highlighted_) return;
    highlighted_ = flag;
    setNeedsDisplay(true);
}

// --- Action -----------------------------------------------------------------------

bool Button::sendAction()
{
    // An empty action answers false without asking the responder chain.
    if (action_.isEmpty()) return false;
    return ResponderChain::sendAction(action_, target_.data(), this);
}

void Button::performClick(QObject* /*sender*/)
{
    // The enabled test is made here and not in click(), so a caller that goes straight to click(),
    // as mouseUp does, has to test for itself.
    if (!QWidget::isEnabled()) return;
    click();
}

void Button::click()
{
    // A handler of clicked may delete the button; the guard then turns null and sendAction is not
    // called on a destroyed object.
    QPointer<Button> guard(this);
    if (hasState()) {
        setNextState();
        // The group is the radio buttons directly inside the same superview that share this
        // action. Two groups in one view therefore need different actions, and radio buttons
        // without an action count as one group.
        if (buttonType_ == ButtonType::Radio && superview()) {
            for (View* sibling : superview()->subviews()) {
                auto* other = qobject_cast<Button*>(sibling);
                if (other && other != this && other->buttonType_ == ButtonType::Radio && other->action_ == action_)
                    other->setState(ControlStateValueOff);
            }
        }
    }
    // Emitted after the state and the siblings are settled, so a handler that reads the group
    // finds exactly the new choice. The action comes last for the same reason.
    emit clicked();
    if (guard) sendAction();
}

// --- Mouse and keyboard -------------------------------------------------------------

void Button::mouseDown(const Event& event)
{
    if (!QWidget::isEnabled()) return;
    // Marks a press that began on an enabled button. mouseDragged and mouseUp ignore events
    // without it.
    tracking_ = true;
    highlight(bounds().contains(convertPointFromView(event.locationInWindow(), nullptr)));
}

void Button::mouseDragged(const Event& event)
{
    if (!tracking_) return;
    // Dragging out of the button lifts the highlight and dragging back restores it, which shows
    // whether letting go now would click.
    highlight(bounds().contains(convertPointFromView(event.locationInWindow(), nullptr)));
}

void Button::mouseUp(const Event& event)
{
    if (!tracking_) return;
    // Press state is cleared before click(), whose handlers may delete the button or open a nested
    // event loop. Nothing may touch a member after that call.
    tracking_ = false;
    highlight(false);
    // Releasing outside the bounds cancels the press.
    if (QWidget::isEnabled() && bounds().contains(convertPointFromView(event.locationInWindow(), nullptr))) click();
}

void Button::keyDown(const Event& event)
{
    // Keeps just the four modifiers that matter, so other flags, such as one for caps lock, do not
    // stop the space bar from working.
    const quint64 modifiers = event.modifierFlags()
        & (EventModifierCommand | EventModifierControl | EventModifierOption | EventModifierShift);
    if (event.characters() == QLatin1String(" ") && modifiers == 0 && QWidget::isEnabled()) {
        performClick(this);
        return;
    }
    // Everything except a plain space goes on to the base class, a space on a disabled button
    // included.
    View::keyDown(event);
}

void Button::setKeyEquivalent(const QString& key)
{
    if (key == keyEquivalent_) return;
    keyEquivalent_ = key;
    auto& buttons = keyEquivalentButtons();
    // Taking the old entry out first keeps the button in the list once. A changed key also moves
    // it to the end, behind buttons registered earlier with the same key.
    buttons.removeAll(this);
    if (!key.isEmpty()) {
        buttons.append(this);
        watchKeyEquivalents();
    }
    // The key affects the look: Return on a Rounded bezel gives the blue default button.
    setNeedsDisplay(true);
}

bool Button::performKeyEquivalent(const Event& event)
{
    // Hidden and disabled buttons decline, so the filter can offer the key to another button with
    // the same equivalent.
    if (keyEquivalent_.isEmpty() || !QWidget::isEnabled() || isHiddenOrHasHiddenAncestor()) return false;
    // Shift is left out of the comparison, and the characters are compared without regard to case,
    // so an equivalent of "s" also answers "S".
    const quint64 compared = EventModifierCommand | EventModifierControl | EventModifierOption;
    if ((event.modifierFlags() & compared) != (keyEquivalentModifierMask_ & compared)) return false;
    const QString characters = event.charactersIgnoringModifiers();
    // Return's default button answers the keypad's Enter too.
    const bool matches = characters.compare(keyEquivalent_, Qt::CaseInsensitive) == 0
        || (keyEquivalent_ == QLatin1String("\r") && characters == QString(QChar(0x03)));
    if (!matches) return false;
    performClick(this);
    // A constant, not a member, is returned because the click may have destroyed the button.
    return true;
}

void Button::changeEvent(QEvent* event)
{
    View::changeEvent(event);
    if (event->type() != QEvent::EnabledChange) return;
    // Disabling in the middle of a press abandons it: with tracking_ false the coming mouseUp does
    // nothing, and the button does not stay drawn as pressed.
    if (!QWidget::isEnabled()) {
        tracking_ = false;
        highlighted_ = false;
    }
    setNeedsDisplay(true);
}

// --- Geometry -------------------------------------------------------------------------

QRectF Button::bezelRect() const
{
    const QRectF b = bounds();
    if (isCheckBoxOrRadio() || !bordered_) return b;
    const qreal standard = standardBezelHeight(bezelStyle_, controlSize_);
    // A square as large as the frame allows, capped by the standard height if there is one. A
    // Regular HelpButton in a 40 by 30 frame gets side 21 at x = floor(20 - 10.5) = 9 and y =
    // floor(15 - 10.5) = 4.
    if (isRoundBezel(bezelStyle_)) {
        qreal side = std::min(b.width(), b.height());
        if (standard > 0) side = std::min(side, standard);
        return QRectF(std::floor(b.center().x() - side / 2), std::floor(b.center().y() - side / 2), side, side);
    }
    const qreal inset = bezelInset(bezelStyle_, controlSize_);
    // A frame lower than the standard height squeezes the bezel instead of letting it overflow. A
    // Regular Rounded button of 100 by 32 gets a bezel at (6, 5), 88 wide and 21 high.
    const qreal height = standard > 0 ? std::min(standard, b.height()) : b.height();
    return QRectF(b.x() + inset, b.y() + std::floor((b.height() - height) / 2), std::max<qreal>(0, b.width() - 2 * inset),
                  height);
}

QRectF Button::contentRect() const
{
    const QRectF b = bounds();
    if (isCheckBoxOrRadio()) {
        // One point of margin, the box and the gap: 1 + 14 + 4 = 19 for a Regular check box.
        // cellSize adds up the same parts.
        const qreal x = 1 + boxSide(controlSize_) + boxGap;
        return QRectF(x, b.y(), std::max<qreal>(0, b.right() - x), b.height());
    }
    if (!bordered_) return b;
    const QRectF bezel = bezelRect();
    if (isRoundBezel(bezelStyle_)) {
        // A fifth off each side leaves 60 per cent of the bezel, which is why cellSize divides by
        // 0.6: content 18 wide asks for a circle of 30, and 30 gives back 18.
        const qreal inset = bezel.width() * 0.2;
        return bezel.adjusted(inset, inset, -inset, -inset);
    }
    const qreal padding = contentPadding(bezelStyle_, controlSize_, bezel.height());
    // The width stops at zero, so a very narrow button yields an empty rectangle, which
    // drawContent skips.
    return QRectF(bezel.x() + padding, bezel.y(), std::max<qreal>(0, bezel.width() - 2 * padding), bezel.height());
}

QString Button::shownTitle() const
{
    // Falls back to the ordinary title when no alternate is set, so a Toggle button without one
    // keeps its words when it is on.
    return showsAlternate() && !alternateTitle_.isEmpty() ? alternateTitle_ : title_;
}

QImage Button::shownImage() const
{
    return showsAlternate() && !alternateImage_.isNull() ? alternateImage_ : image_;
}

bool Button::showsAlternate() const
{
    // MomentaryChange follows the press and Toggle follows the state. A mixed Toggle still shows
    // its ordinary content.
    if (buttonType_ == ButtonType::MomentaryChange) return highlighted_;
    if (buttonType_ == ButtonType::Toggle) return state_ == ControlStateValueOn;
    return false;
}

bool Button::looksPressed() const
{
    if (buttonType_ == ButtonType::MomentaryChange) return false;   // it changes its content instead
    if (highlighted_) return true;
    // These look pushed in for as long as they are on, not just during a press. On a Recessed
    // bezel that holds for the other types too, MomentaryChange excepted.
    return state_ == ControlStateValueOn
        && (buttonType_ == ButtonType::PushOnPushOff || buttonType_ == ButtonType::OnOff
            || bezelStyle_ == BezelStyle::Recessed);
}

AttributedString Button::titleText(const QColor& color) const
{
    // The attributed title keeps its own colours and ignores the colour passed in, so it is not
    // dimmed here when the button is disabled. While the alternate shows, the plain title text is
    // used instead.
    if (attributedTitle_ && !showsAlternate()) return *attributedTitle_;
    return AttributedString(shownTitle(), {
        {AttributeName::Font, font()},
        {AttributeName::ForegroundColor, color},
        {AttributeName::ParagraphStyle, StringDrawing::paragraphStyle(TextAlignment::Left, LineBreakMode::TruncatingTail)},
    });
}

QSizeF Button::titleSize() const
{
    // An empty size is how drawContent and cellSize learn that there is no title to place.
    if (imagePosition_ == CellImagePosition::ImageOnly) return QSizeF();
    // The colour is arbitrary, since it does not change the measure.
    const AttributedString text = titleText(Colors::blackColor());
    if (text.isEmpty()) return QSizeF();
    const QSizeF size = text.size();
    // Rounded up to whole points and at least one line of the button's font high, so a fraction
    // lost in measuring does not truncate the title.
    return QSizeF(std::ceil(size.width()), std::ceil(std::max(size.height(), Fonts::lineHeight(font()))));
}

QSizeF Button::imageSizeIn(const QSizeF& room) const
{
    const QImage image = shownImage();
    if (image.isNull()) return QSizeF();
    // Borrows the image view's scaling rules and keeps the size alone; drawContent works out the
    // position itself.
    return ImageView::rectForImageSize(QSizeF(image.size()), QRectF(QPointF(0, 0), room), imageScaling_,
                                       ImageAlignment::Center, true)
        .size();
}

QSizeF Button::cellSize() const
{
    const QSizeF text = titleSize();
    // Measured from image_, not the alternate image. As in drawContent, an image without a title
    // counts even when the position is NoImage.
    const bool showsImage = !image_.isNull()
        && (imagePosition_ != CellImagePosition::NoImage || text.isEmpty());
    if (isCheckBoxOrRadio()) {
        const qreal box = boxSide(controlSize_);
        // A Regular box with a title 50 wide gives 1 + 14 + 4 + 50 + 1 = 70; without a title it
        // gives 1 + 14 + 1 = 16.
        const qreal width = 1 + box + (text.isEmpty() ? 1 : boxGap + text.width() + 1);
        return QSizeF(std::ceil(width), std::ceil(std::max(box + 4, text.height())));
    }
    const qreal standard = bordered_ ? standardBezelHeight(bezelStyle_, controlSize_) : 0;
    QSizeF image = showsImage ? QSizeF(image_.size()) : QSizeF();
    // On a bezel of fixed height a large image is shown smaller; fit to that.
    if (!image.isEmpty() && standard > 0 && imageScaling_ != ImageScaling::None) {
        // Two points are left free above and below: a Regular Rounded bezel has room for 17, so a
        // 40 by 34 image counts as 20 by 17. The huge width passed to scaled() makes height the
        // one limit. ProportionallyUpOrDown also enlarges smaller images.
        const qreal room = std::max<qreal>(1, standard - 4);
        if (image.height() > room || imageScaling_ == ImageScaling::ProportionallyUpOrDown)
            image = image.scaled(QSizeF(1e6, room), Qt::KeepAspectRatio);
    }
    QSizeF content;
    // Without an image any position is treated as NoImage, so no gap is added for an image that is
    // not there.
    switch (showsImage ? imagePosition_ : CellImagePosition::NoImage) {
    case CellImagePosition::ImageOnly: content = image; break;
    case CellImagePosition::ImageLeft:
    case CellImagePosition::ImageRight:
    case CellImagePosition::NoImage:
        if (text.isEmpty()) content = image;
        else if (image.isEmpty()) content = text;
        else content = QSizeF(image.width() + imageGap + text.width(), std::max(image.height(), text.height()));
        break;
    case CellImagePosition::ImageAbove:
    case CellImagePosition::ImageBelow:
        content = QSizeF(std::max(image.width(), text.width()),
                         image.height() + (text.isEmpty() ? 0 : imageGap + text.height()));
        break;
    case CellImagePosition::ImageOverlaps: content = image.expandedTo(text); break;
    }
    if (!bordered_) return QSizeF(std::ceil(content.width()), std::ceil(content.height()));
    if (isRoundBezel(bezelStyle_)) {
        // HelpButton and Disclosure have a fixed side whatever they contain; Circular grows with
        // its content, the inverse of the inset in contentRect.
        const qreal side = standard > 0 ? standard : std::ceil(std::max(content.width(), content.height()) / 0.6);
        return QSizeF(side, side);
    }
    // Two heights are needed: the frame's for the result, and the bezel's for the padding, which
    // on pill styles depends on it. They differ for Rounded, 32 against 21 at Regular size.
    const qreal height = standard > 0 ? fittingBezelFrameHeight(bezelStyle_, controlSize_) : content.height() + 8;
    const qreal bezelHeight = standard > 0 ? standard : height;
    // Undoes the steps of contentRect: a 60 wide title on a Regular Rounded button gives 60 + 2 *
    // 8 + 2 * 6 = 88, and 88 less 12 and 16 is 60 again.
    const qreal width = content.width() + 2 * contentPadding(bezelStyle_, controlSize_, bezelHeight)
        + 2 * bezelInset(bezelStyle_, controlSize_);
    return QSizeF(std::ceil(width), std::ceil(height));
}

void Button::sizeToFit()
{
    setFrameSize(cellSize());
}

// --- Drawing ---------------------------------------------------------------------------

QColor Button::titleColor() const
{
    const bool enabled = QWidget::isEnabled();
    // White text goes with a dark bezel. The first case repeats the isDefault test of drawBezel,
    // and the two have to change together or the text may vanish into its background.
    const bool lightText = bordered_
        && ((keyEquivalent_ == QLatin1String("\r") && bezelStyle_ == BezelStyle::Rounded && enabled)
            || bezelStyle_ == BezelStyle::Inline
            || (bezelStyle_ == BezelStyle::Recessed && (looksPressed() || (bordersOnHover_ && mouseInside_))));
    if (lightText) return Colors::colorWithCalibratedWhite(1, enabled ? 1 : 0.7);
    if (bordered_ && bezelStyle_ == BezelStyle::Recessed)
        return Colors::colorWithCalibratedWhite(0.25, enabled ? 1 : 0.45);
    return Colors::colorWithCalibratedWhite(0.1, enabled ? 1 : 0.35);
}

void Button::drawRect(const QRectF& /*dirtyRect*/)
{
    if (isCheckBoxOrRadio()) {
        drawCheckBoxOrRadio();
        drawContent(contentRect());
        return;
    }
    if (bordered_) drawBezel(bezelRect());
    // The disclosure styles consist of their symbol alone, so a title or image set on them is not
    // drawn.
    if (bezelStyle_ != BezelStyle::Disclosure && bezelStyle_ != BezelStyle::RoundedDisclosure)
        drawContent(contentRect());
}

void Button::drawBezel(const QRectF& rect) const
{
    if (rect.isEmpty()) return;
    const bool pressed = looksPressed();
    const bool enabled = QWidget::isEnabled();
    // Half a point inwards, so that the one-point stroke centred on this line stays inside rect
    // instead of being clipped at the edge.
    const QRectF outline = rect.adjusted(0.5, 0.5, -0.5, -0.5);

    if (bezelStyle_ == BezelStyle::Disclosure) {
        // A triangle: pointing right when off, down when on.
        const qreal s = outline.width();
        // All corners are fractions of the side, so the triangle scales with the control size. y
        // grows downwards, so the point at c.y() + s * 0.32 is the lower one.
        const QPointF c = outline.center();
        BezierPath triangle;
        if (state_ == ControlStateValueOn) {
            triangle.moveToPoint(QPointF(c.x() - s * 0.38, c.y() - s * 0.22));
            triangle.lineToPoint(QPointF(c.x() + s * 0.38, c.y() - s * 0.22));
            triangle.lineToPoint(QPointF(c.x(), c.y() + s * 0.32));
        } else {
            triangle.moveToPoint(QPointF(c.x() - s * 0.22, c.y() - s * 0.38));
            triangle.lineToPoint(QPointF(c.x() + s * 0.32, c.y()));
            triangle.lineToPoint(QPointF(c.x() - s * 0.22, c.y() + s * 0.38));
        }
        triangle.closePath();
        Colors::setFill(Colors::colorWithCalibratedWhite(pressed ? 0.2 : 0.45, enabled ? 1 : 0.5));
        triangle.fill();
        return;
    }

    // The pressed look counts as well, so a button that is on keeps its border after the mouse has
    // left. The disclosure triangle has returned above and does not depend on hovering.
    const bool bezelShown = !bordersOnHover_ || mouseInside_ || pressed;
    if (!bezelShown) return;

    if (bezelStyle_ == BezelStyle::Recessed) {
        // Only pressed, on or hovered: a dark pill.
        const qreal alpha = highlighted_ ? 0.55 : pressed ? 0.45 : mouseInside_ ? 0.25 : 0;
        // A Recessed button at rest, neither pressed, on nor hovered, draws no bezel, and its
        // title stands alone.
        if (alpha <= 0) return;
        Colors::setFill(Colors::colorWithCalibratedWhite(0, alpha * (enabled ? 1 : 0.5)));
        BezierPath::bezierPathWithRoundedRect(rect, rect.height() / 2, rect.height() / 2).fill();
        return;
    }
    if (bezelStyle_ == BezelStyle::Inline) {
        Colors::setFill(Colors::colorWithCalibratedWhite(pressed ? 0.4 : 0.58, enabled ? 1 : 0.5));
        BezierPath::bezierPathWithRoundedRect(rect, rect.height() / 2, rect.height() / 2).fill();
        return;
    }

    // Requires an enabled button, so a disabled default button falls back to the plain white
    // bezel, faded.
    const bool isDefault = keyEquivalent_ == QLatin1String("\r") && bezelStyle_ == BezelStyle::Rounded && enabled;
    QColor top = Colors::whiteColor();
    QColor bottom = Colors::colorWithCalibratedWhite(0.95);
    QColor stroke = bezelStroke();
    if (isDefault) {
        top = Colors::colorWithCalibratedRed(0.38, 0.62, 0.98);
        bottom = accentColor();
        stroke = Colors::colorWithCalibratedRed(0.17, 0.36, 0.72);
        if (pressed) {
            top = Colors::colorWithCalibratedRed(0.27, 0.5, 0.88);
            bottom = Colors::colorWithCalibratedRed(0.18, 0.38, 0.74);
        }
    } else if (pressed) {
        top = pressedTop();
        bottom = pressedBottom();
    } else if (bezelStyle_ == BezelStyle::TexturedSquare || bezelStyle_ == BezelStyle::TexturedRounded) {
        top = Colors::colorWithCalibratedWhite(0.99);
        bottom = Colors::colorWithCalibratedWhite(0.91);
    }
    // Fading comes after the colours are chosen, so one step serves every look.
    if (!enabled) {
        top = Colors::colorWithAlphaComponent(top, 0.6);
        bottom = Colors::colorWithAlphaComponent(bottom, 0.6);
        stroke = Colors::colorWithAlphaComponent(stroke, 0.6);
    }

    BezierPath path;
    if (bezelStyle_ == BezelStyle::Circular || bezelStyle_ == BezelStyle::HelpButton) {
        path = BezierPath::bezierPathWithOvalInRect(outline);
    } else {
        // Uses the outline's height, one point less than the bezel's: a 21 high Rounded bezel
        // gives min(5, 10) = 5. Styles with radius 0 become plain rectangles.
        const qreal radius = cornerRadius(bezelStyle_, outline.height());
        path = radius > 0 ? BezierPath::bezierPathWithRoundedRect(outline, radius, radius)
                          : BezierPath::bezierPathWithRect(outline);
    }
    // In this flipped view an angle of 90 runs from the top down.
    Drawing::fillPathWithGradient(path, top, bottom, 90);
    Colors::setStroke(stroke);
    // Stroked after the fill, so the gradient does not cover the inner half of the line.
    path.setLineWidth(1);
    path.stroke();

    if (bezelStyle_ == BezelStyle::HelpButton) {
        // The mark scales with the circle: an outline 20 high gives round(12.4) = 12.
        const QFont mark = Fonts::boldSystemFontOfSize(std::round(outline.height() * 0.62));
        const QVariantMap attributes{
            {AttributeName::Font, mark},
            {AttributeName::ForegroundColor, Colors::colorWithCalibratedWhite(0.3, enabled ? 1 : 0.5)},
            {AttributeName::ParagraphStyle, StringDrawing::paragraphStyle(TextAlignment::Center)},
        };
        // The rectangle is one line high and centred on the outline, which centres the mark
        // vertically; the paragraph style does so horizontally.
        const qreal line = Fonts::lineHeight(mark);
        StringDrawing::drawInRect(QStringLiteral("?"),
                                  QRectF(outline.x(), outline.center().y() - line / 2, outline.width(), line), attributes);
    } else if (bezelStyle_ == BezelStyle::RoundedDisclosure) {
        // A chevron: down when off (the content is folded away), up when on.
        const QPointF c = outline.center();
        const qreal w = outline.height() * 0.2;
        // The sign turns the chevron over. At Regular size w is 18 * 0.2 = 3.6 and h is 1.98 when
        // off, which puts the middle point below the two ends; when on, h is negative and the
        // middle point rises above them.
        const qreal h = (state_ == ControlStateValueOn ? -1 : 1) * w * 0.55;
        BezierPath chevron;
        chevron.setLineWidth(1.5);
        chevron.setLineCapStyle(LineCapStyle::Round);
        chevron.setLineJoinStyle(LineJoinStyle::Round);
        chevron.moveToPoint(QPointF(c.x() - w, c.y() - h));
        chevron.lineToPoint(QPointF(c.x(), c.y() + h));
        chevron.lineToPoint(QPointF(c.x() + w, c.y() - h));
        Colors::setStroke(Colors::colorWithCalibratedWhite(0.3, enabled ? 1 : 0.5));
        chevron.stroke();
    }
}

void Button::drawCheckBoxOrRadio() const
{
    const QRectF b = bounds();
    const qreal side = boxSide(controlSize_);
    // The half-point offsets leave room for the stroke: a Regular box runs from 1.5 to 14.5 and
    // with a one-point line covers 1 to 15, the 14 points that contentRect sets aside.
    const QRectF box(1.5, std::floor(b.center().y() - side / 2) + 0.5, side - 1, side - 1);
    const bool enabled = QWidget::isEnabled();
    // Mixed counts as marked and gets the same blue fill as on; just the symbol inside differs.
    const bool marked = state_ != ControlStateValueOff;
    const qreal alpha = enabled ? 1 : 0.5;
    const bool radio = buttonType_ == ButtonType::Radio;
    const BezierPath shape = radio ? BezierPath::bezierPathWithOvalInRect(box)
                                   : BezierPath::bezierPathWithRoundedRect(box, 3, 3);
    if (marked) {
        QColor fill = highlighted_ ? Colors::colorWithCalibratedRed(0.17, 0.36, 0.72) : accentColor();
        Colors::setFill(Colors::colorWithAlphaComponent(fill, alpha));
        shape.fill();
        Colors::setStroke(Colors::colorWithCalibratedRed(0.15, 0.32, 0.66, alpha));
    } else {
        const QColor top = highlighted_ ? Colors::colorWithCalibratedWhite(0.82) : Colors::whiteColor();
        const QColor bottom = highlighted_ ? Colors::colorWithCalibratedWhite(0.76) : Colors::colorWithCalibratedWhite(0.94);
        Drawing::fillPathWithGradient(shape, Colors::colorWithAlphaComponent(top, alpha),
                                      Colors::colorWithAlphaComponent(bottom, alpha), 90);
        Colors::setStroke(Colors::colorWithCalibratedWhite(0.55, alpha));
    }
    shape.stroke();
    if (!marked) return;

    // Set once for both kinds of mark: the radio dot is filled, the tick and the dash are stroked.
    Colors::set(Colors::colorWithCalibratedWhite(1, alpha));
    if (radio) {
        // For a Regular circle r is 14 * 0.18 = 2.52, a dot about 5 points across. A mixed radio
        // button shows the same dot.
        const qreal r = side * 0.18;
        BezierPath::bezierPathWithOvalInRect(QRectF(box.center().x() - r, box.center().y() - r, 2 * r, 2 * r)).fill();
        return;
    }
    BezierPath mark;
    // The line thins with the box but not below 1.5: Regular gives 1.96, while Mini would give 1.4
    // and is raised to 1.5.
    mark.setLineWidth(std::max<qreal>(1.5, side * 0.14));
    mark.setLineCapStyle(LineCapStyle::Round);
    mark.setLineJoinStyle(LineJoinStyle::Round);
    if (state_ == ControlStateValueMixed) {
        // The dash covers the middle half of the box.
        mark.moveToPoint(QPointF(box.left() + box.width() * 0.25, box.center().y()));
        mark.lineToPoint(QPointF(box.right() - box.width() * 0.25, box.center().y()));
    } else {
        // y grows downwards here.
        mark.moveToPoint(QPointF(box.left() + box.width() * 0.24, box.top() + box.height() * 0.53));
        mark.lineToPoint(QPointF(box.left() + box.width() * 0.43, box.top() + box.height() * 0.73));
        mark.lineToPoint(QPointF(box.left() + box.width() * 0.77, box.top() + box.height() * 0.28));
    }
    mark.stroke();
}

void Button::drawImage(const QImage& image, const QRectF& rect) const
{
    if (image.isNull() || rect.isEmpty()) return;
    // A pressed button without an image of its own for it shows its image darkened.
    const bool darken = highlighted_ && !bordered_
        && !(buttonType_ == ButtonType::MomentaryChange && !alternateImage_.isNull());
    // The darkened copy is made for this drawing alone, and the stored image stays as it was. A
    // disabled button draws its image at half strength.
    Images::drawInRect(darken ? darkened(image) : image, rect, QRectF(), CompositingOperation::SourceOver,
                       QWidget::isEnabled() ? 1.0 : 0.5);
}

void Button::drawContent(const QRectF& room) const
{
    if (room.isEmpty()) return;
    const QImage image = shownImage();
    const AttributedString text = titleText(titleColor());
    const QSizeF textSize = titleSize();
    // Also false for ImageOnly, whose title size is empty even when a title is set.
    const bool hasTitle = !textSize.isEmpty();
    // A button without a title shows its image whatever the position says.
    const bool hasImage = !image.isNull() && !isCheckBoxOrRadio()
        && (imagePosition_ != CellImagePosition::NoImage || !hasTitle);
    // Reduces the stored position to what can really be shown, so the cases below that place both
    // parts can count on having both.
    const CellImagePosition position = !hasImage ? CellImagePosition::NoImage
                                       : !hasTitle ? CellImagePosition::ImageOnly
                                                   : imagePosition_;

    // The title's x for a run of width in [left, right) by the alignment
    // (check boxes and radio buttons start at the left).
    const auto alignedX = [&](qreal width, qreal left, qreal right) {
        // For a centred run 40 wide between 0 and 100, the last line gives 0 + (100 - 0 - 40) / 2
        // = 30.
        if (isCheckBoxOrRadio()) return left;
        switch (alignment_) {
        case TextAlignment::Left:
        case TextAlignment::Natural:
        case TextAlignment::Justified: return left;
        case TextAlignment::Right: return right - width;
        case TextAlignment::Center: break;
        }
        return left + (right - left - width) / 2;
    };
    const auto drawTitle = [&](qreal x, qreal centreY, qreal width) {
        if (!hasTitle || width <= 0) return;
        const qreal h = textSize.height();
        const QRectF rect(x, centreY - h / 2, width, h);
        // The half point here and the extra point of width below absorb rounding, so a title that
        // just fits is neither shortened nor wrapped.
        const AttributedString line = TextLayout::truncated(text, width + 0.5, LineBreakMode::TruncatingTail);
        line.drawInRect(rect.adjusted(0, 0, 1, 0));
    };

    switch (position) {
    case CellImagePosition::NoImage: {
        // A title wider than the room takes the whole room and is cut with an ellipsis at its end.
        const qreal width = std::min(textSize.width(), room.width());
        drawTitle(alignedX(width, room.left(), room.right()), room.center().y(), width);
        return;
    }
    case CellImagePosition::ImageOnly: {
        QRectF rect = ImageView::rectForImageSize(QSizeF(image.size()), room, imageScaling_, ImageAlignment::Center, true);
        drawImage(image, rect);
        return;
    }
    case CellImagePosition::ImageOverlaps: {
        // Drawn before the title, which has to lie on top. The title is centred here whatever the
        // alignment says.
        drawImage(image, ImageView::rectForImageSize(QSizeF(image.size()), room, imageScaling_, ImageAlignment::Center, true));
        const qreal width = std::min(textSize.width(), room.width());
        drawTitle(room.center().x() - width / 2, room.center().y(), width);
        return;
    }
    case CellImagePosition::ImageLeft:
    case CellImagePosition::ImageRight: {
        // The title claims its width first and the image gets the rest: with a room of 72 and a
        // title of 40, the image has 72 - 40 - 3 = 29.
        QSizeF imageRoom(std::max<qreal>(0, room.width() - textSize.width() - imageGap), room.height());
        // This scaling would stretch the image across all the space left, so its room is made no
        // wider than it is high.
        if (imageScaling_ == ImageScaling::AxesIndependently)
            imageRoom.setWidth(std::min(imageRoom.width(), imageRoom.height()));
        const QSizeF imageSize = imageSizeIn(imageRoom);
        // Measured again from the image's real size, because an unscaled image can be wider than
        // its room; then the title gives way, down to nothing.
        const qreal textWidth = std::max<qreal>(0, std::min(textSize.width(), room.width() - imageSize.width() - imageGap));
        // Image, gap and title are aligned as one run. An image of 17 and a title of 40 make 60,
        // which in a room of 72 starts 6 from the left when centred; with ImageLeft the title then
        // starts at 26.
        const qreal runWidth = imageSize.width() + imageGap + textWidth;
        const qreal x = alignedX(runWidth, room.left(), room.right());
        const qreal imageX = position == CellImagePosition::ImageLeft ? x : x + textWidth + imageGap;
        const qreal textX = position == CellImagePosition::ImageLeft ? x + imageSize.width() + imageGap : x;
        drawImage(image, QRectF(QPointF(imageX, room.center().y() - imageSize.height() / 2), imageSize));
        drawTitle(textX, room.center().y(), textWidth);
        return;
    }
    case CellImagePosition::ImageAbove:
    case CellImagePosition::ImageBelow: {
        // The same bargain vertically: in a room 50 high, a title of 15 leaves 50 - 15 - 3 = 32
        // for the image.
        const QSizeF imageRoom(room.width(), std::max<qreal>(0, room.height() - textSize.height() - imageGap));
        const QSizeF imageSize = imageSizeIn(imageRoom);
        const qreal runHeight = imageSize.height() + imageGap + textSize.height();
        // The stack is centred as a whole, so an image smaller than its room does not drift away
        // from its title.
        const qreal top = room.center().y() - runHeight / 2;
        const bool above = position == CellImagePosition::ImageAbove;
        // y grows downwards: "above" is the smaller y.
        const qreal imageY = above ? top : top + textSize.height() + imageGap;
        // drawTitle takes the centre of the line and not its top, hence the half text height.
        const qreal textCentre = above ? top + imageSize.height() + imageGap + textSize.height() / 2
                                       : top + textSize.height() / 2;
        drawImage(image, QRectF(QPointF(room.center().x() - imageSize.width() / 2, imageY), imageSize));
        const qreal width = std::min(textSize.width(), room.width());
        // The alignment moves the title alone; the image stays centred in the room.
        drawTitle(alignedX(width, room.left(), room.right()), textCentre, width);
        return;
    }
    }
}

} // namespace Platform

#include "moc_Button.cpp"
