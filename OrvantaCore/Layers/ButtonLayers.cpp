/*
 * Draws two kinds of layer buttons, one with a title and optional icon and one with an image, and
 * sends their actions. The setters for the look store a value and ask for a redraw; the layout is
 * worked out anew from those values and the bounds in drawInContext. A press sets pressed_, a
 * release clears it and may reach LayerTargetAction::send, which runs a handler or looks up a
 * method on the target. Disabling clears pressed_ too, so the release that follows sends nothing.
 * The image button can also send from a timer, which must be stopped before the layer goes away.
 */
#include "OrvantaCore/Layers/ButtonLayers.h"

#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/Base/Log.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Shadow.h"

#include <QMetaMethod>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace ButtonLayersFile {

// One line, cut at the end when it does not fit.
constexpr int kTruncateTail = 4;

// The image fitted into rect, proportions kept and centred.
QRectF fittedImageRect(const QImage& image, const QRectF& rect)
{
    // An empty result means there is nothing to draw; the test also keeps the divisions below from
    // meeting a zero image size.
    if (image.isNull() || rect.isEmpty()) return {};
    const QSizeF size = QSizeF(image.size()) / image.devicePixelRatio();
    // The smaller ratio wins so that both sides fit, and it may enlarge. A 32 x 16 pixel image at
    // pixel ratio 2 counts as 16 x 8; in a 20 x 20 rect the ratios are 1.25 and 2.5, so it becomes
    // 20 x 10, 5 points from the top.
    const qreal scale = std::min(rect.width() / size.width(), rect.height() / size.height());
    const QSizeF fitted = size * scale;
    return QRectF(rect.center().x() - fitted.width() / 2, rect.center().y() - fitted.height() / 2, fitted.width(),
                  fitted.height());
}

// Fills the layer's rounded bounds with a tint (hover and pressed looks).
void fillRounded(Platform::GraphicsContext& context, const QRectF& rect, double radius, const QColor& color)
{
    QPainter* painter = context.painter();
    if (!painter) return;
    QPainterPath path;
    // The radius is capped at half the shorter side so that the corners cannot overlap: radius 15
    // on a 60 x 20 rect becomes 10.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    path.addRoundedRect(rect, r, r);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillPath(path, color);
    painter->restore();
}

} // namespace ButtonLayersFile

using namespace ButtonLayersFile;

// ---- LayerTargetAction --------------------------------------------------------

bool LayerTargetAction::send(Platform::Layer* sender)
{
    // A handler wins over target and action, and counts as called whatever it does.
    if (handler_) {
        handler_(sender);
        return true;
    }
    // No action set is a normal state, so it is not logged.
    if (action_.isEmpty()) return false;
    // The part before the first colon is the method name and a colon anywhere asks for the sender:
    // "openTree:" gives openTree(Platform::Layer*), "addStartPerson" gives addStartPerson().
    const QString name = action_.section(QLatin1Char(':'), 0, 0);
    const bool takesSender = action_.contains(QLatin1Char(':'));
    // target_ is a QPointer, so a target destroyed since setTarget reads as null here and ends in
    // the log branch rather than in a call.
    QObject* target = target_;
    if (!target) {
        // reported_ is shared with the unknown method case below and cleared by setTarget and
        // setAction, so a repeating button does not fill the log.
        if (!reported_) Platform::log(QStringLiteral("Button layer: no target for action %1").arg(action_));
        reported_ = true;
        return false;
    }
    const QMetaObject* meta = target->metaObject();
    const QByteArray signature = takesSender ? name.toLatin1() + "(Platform::Layer*)" : name.toLatin1() + "()";
    // The meta-object compares signatures as text and knows only signals, slots and Q_INVOKABLE
    // methods. The parameter must therefore be declared as Platform::Layer*, with its namespace,
    // to be found.
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature.constData()).constData());
    if (index < 0) {
        if (!reported_)
            Platform::log(QStringLiteral("Button layer: %1 does not answer %2").arg(QLatin1String(meta->className()), action_));
        reported_ = true;
        return false;
    }
    const QMetaMethod method = meta->method(index);
    // A direct connection runs the method before send returns, so the bare sender pointer need
    // only stay valid for this call; the callers hold a Ref meanwhile.
    return takesSender ? method.invoke(target, Qt::DirectConnection, Q_ARG(Platform::Layer*, sender))
                       : method.invoke(target, Qt::DirectConnection);
}

// ---- TextButtonLayer ----------------------------------------------------------

TextButtonLayer::TextButtonLayer()
    : titleFont_(Platform::Fonts::systemFontOfSize(13))
{
    // The icon and title places depend on the bounds, so a resize needs a new drawing and not a
    // stretched old one.
    setNeedsDisplayOnBoundsChange(true);
}

TextButtonLayer::~TextButtonLayer() = default;

void TextButtonLayer::setTitle(const QString& title)
{
    if (title == title_) return;
    title_ = title;
    setNeedsDisplay();
}

void TextButtonLayer::setTitleFont(const QFont& font)
{
    titleFont_ = font;
    setNeedsDisplay();
}

void TextButtonLayer::setTitleFontSize(double size)
{
    // Pixel sizes are whole and must be above zero for QFont: 12.6 becomes 13, and 0 or less
    // becomes 1.
    titleFont_.setPixelSize(std::max(1, int(std::lround(size))));
    setNeedsDisplay();
}

void TextButtonLayer::setTitleColor(const QColor& color)
{
    titleColor_ = color;
    setNeedsDisplay();
}

void TextButtonLayer::setTitleShadowOpacity(double opacity)
{
    titleShadowOpacity_ = std::clamp(opacity, 0.0, 1.0);
    setNeedsDisplay();
}

void TextButtonLayer::setTitleShadowBlurRadius(double radius)
{
    titleShadowBlurRadius_ = std::max(0.0, radius);
    setNeedsDisplay();
}

void TextButtonLayer::setTitleAlignment(int alignment)
{
    // Values outside the range go to the nearest end, so 5 means right and -1 means left.
    titleAlignment_ = std::clamp(alignment, 0, 2);
    setNeedsDisplay();
}

void TextButtonLayer::setIcon(const QImage& icon)
{
    icon_ = icon;
    setNeedsDisplay();
}

void TextButtonLayer::setIconWidth(double width)
{
    iconWidth_ = std::max(0.0, width);
    setNeedsDisplay();
}

void TextButtonLayer::setIconXSpacing(double spacing)
{
    iconXSpacing_ = std::max(0.0, spacing);
    setNeedsDisplay();
}

void TextButtonLayer::setPlaceIconDirectlyOnLabel(bool on)
{
    placeIconDirectlyOnLabel_ = on;
    setNeedsDisplay();
}

void TextButtonLayer::setMouseOverHighlight(bool on)
{
    mouseOverHighlight_ = on;
    setNeedsDisplay();
}

void TextButtonLayer::setEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    // Forgetting the press means that enabling the button again before the release does not bring
    // the action back. hovered_ is kept, so the highlight returns with the enabled state.
    if (!enabled) pressed_ = false;
    setNeedsDisplay();
}

qint64 TextButtonLayer::requiredWidth() const
{
    // A title 40.3 wide with a 16 point icon and spacing 4 needs 16 + 40.3 + 16 + 4 = 76.3,
    // rounded up to 77. The spacing counts only when both title and icon are there.
    double width = 2 * kHorizontalPadding;
    if (!title_.isEmpty()) width += VLDrawing_StringDrawingHelper::sizeOfString(title_, titleFont_).width();
    if (!icon_.isNull()) width += iconWidth_ + (title_.isEmpty() ? 0 : iconXSpacing_);
    return qint64(std::ceil(width));
}

// Overwrites the title colour and shadow opacity as well as the box, so a caller's own values must
// be set after this call. The dark variant does the same.
void TextButtonLayer::setStandardLightWhiteBorderAndBackground()
{
    setBackgroundColor(QColor::fromRgbF(1, 1, 1, 0.85));
    setBorderColor(QColor::fromRgbF(1, 1, 1, 0.9));
    setBorderWidth(1);
    setCornerRadius(6);
    setTitleColor(QColor::fromRgbF(0.2, 0.2, 0.2));
    setTitleShadowOpacity(0);
}

void TextButtonLayer::setStandardDarkBorderAndBackground()
{
    setBackgroundColor(QColor::fromRgbF(0.78, 0.78, 0.78, 0.85));
    setBorderColor(QColor::fromRgbF(0, 0, 0, 0.45));
    setBorderWidth(1);
    setCornerRadius(6);
    setTitleColor(QColor::fromRgbF(0.1, 0.1, 0.1));
    setTitleShadowOpacity(0);
}

bool TextButtonLayer::mouseEntered()
{
    // Tracked while disabled too; drawInContext decides whether it shows.
    hovered_ = true;
    setNeedsDisplay();
    return true;
}

bool TextButtonLayer::mouseExited()
{
    hovered_ = false;
    setNeedsDisplay();
    return true;
}

bool TextButtonLayer::mouseDown(const Platform::Event& event)
{
    Q_UNUSED(event);
    if (!enabled_) return true; // swallowed: a disabled button is still a button
    pressed_ = true;
    setNeedsDisplay();
    return true;
}

bool TextButtonLayer::mouseUp(const Platform::Event& event, bool inside, bool mouseDraggedAfterDown)
{
    Q_UNUSED(event);
    Q_UNUSED(mouseDraggedAfterDown);
    // Read before it is cleared: the action then already sees isPressed() as false, and a release
    // without an accepted press sends nothing.
    const bool wasPressed = pressed_;
    pressed_ = false;
    setNeedsDisplay();
    if (wasPressed && inside && enabled_) {
        // The action may drop the last other reference to this layer.
        Platform::Ref<TextButtonLayer> keep(this);
        action_.send(this);
    }
    return true;
}

void TextButtonLayer::drawInContext(Platform::GraphicsContext& context)
{
    const QRectF rect = bounds();
    if (rect.isEmpty()) return;
    // The pressed tint takes the place of the hover tint; the two are not laid over each other.
    if (enabled_ && pressed_) fillRounded(context, rect, cornerRadius(), QColor::fromRgbF(0, 0, 0, 0.18));
    else if (enabled_ && hovered_ && mouseOverHighlight_) fillRounded(context, rect, cornerRadius(), QColor::fromRgbF(1, 1, 1, 0.35));

    const double fraction = enabled_ ? 1.0 : 0.5;
    const QRectF content = rect.adjusted(kHorizontalPadding, 0, -kHorizontalPadding, 0);
    const bool hasIcon = !icon_.isNull() && iconWidth_ > 0;
    const QSizeF textSize = title_.isEmpty() ? QSizeF() : VLDrawing_StringDrawingHelper::sizeOfString(title_, titleFont_);
    const double spacing = hasIcon && !title_.isEmpty() ? iconXSpacing_ : 0;

    QRectF iconRect;
    QRectF textArea;
    if (!hasIcon) {
        textArea = content;
    } else if (!placeIconDirectlyOnLabel_) {
        // With bounds 120 x 24 at the origin, the content runs from 8 to 112. A 16 point icon
        // takes x 8 to 24 with 2 points free above and below, and with spacing 4 the title gets 28
        // to 112.
        iconRect = QRectF(content.left(), rect.top() + 2, iconWidth_, rect.height() - 4);
        textArea = content.adjusted(iconWidth_ + spacing, 0, 0, 0);
    } else {
        // Icon and title as one group, aligned like the title.
        const double textWidth = std::min(textSize.width(), std::max(0.0, content.width() - iconWidth_ - spacing));
        // In the same 120 wide button a centred title 40 wide makes a group of 16 + 4 + 40 = 60
        // that starts at 60 - 30 = 30, with the title at 50. A title too long for the content was
        // cut to the room left, so the group stays inside the padding.
        const double group = iconWidth_ + spacing + textWidth;
        const double x = titleAlignment_ == 0   ? content.left()
                         : titleAlignment_ == 2 ? content.right() - group
                                                : content.center().x() - group / 2;
        iconRect = QRectF(x, rect.top() + 2, iconWidth_, rect.height() - 4);
        // The area is a little wider than the measured text, 42 for 40.3, so that rounding does
        // not cut the end of a title that fits.
        textArea = QRectF(x + iconWidth_ + spacing, rect.top(), std::ceil(textWidth) + 1, rect.height());
    }

    if (hasIcon)
        Platform::Images::drawInRect(icon_, fittedImageRect(icon_, iconRect), QRectF(),
                                     Platform::CompositingOperation::SourceOver, fraction);

    // Leaving here is fine for the graphics state, which is saved only further down.
    if (title_.isEmpty() || textArea.width() <= 0) return;
    // One line, centred vertically.
    const QRectF textRect(textArea.left(), rect.center().y() - textSize.height() / 2, textArea.width(), textSize.height());
    QColor color = titleColor_;
    // Scales the colour's own alpha instead of replacing it: 0.8 becomes 0.4 when disabled.
    color.setAlphaF(color.alphaF() * fraction);
    // The shadow becomes part of the current graphics state; without the save and restore it would
    // also fall on whatever is drawn next.
    Platform::GraphicsContext::saveGraphicsState();
    if (titleShadowOpacity_ > 0) {
        Platform::Shadow shadow;
        shadow.setShadowColor(QColor::fromRgbF(0, 0, 0, titleShadowOpacity_));
        shadow.setShadowOffset(QSizeF(0, -1));
        shadow.setShadowBlurRadius(titleShadowBlurRadius_);
        shadow.set();
    }
    // The group has already been placed by the alignment, so the title starts at the left of its
    // own area, right after the icon.
    const int alignment = placeIconDirectlyOnLabel_ && hasIcon ? 0 : titleAlignment_;
    VLDrawing_StringDrawingHelper::drawString(title_, textRect, titleFont_, color, alignment, kTruncateTail);
    Platform::GraphicsContext::restoreGraphicsState();
}

// ---- ButtonLayer --------------------------------------------------------------

ButtonLayer::ButtonLayer()
{
    setNeedsDisplayOnBoundsChange(true);
}

ButtonLayer::~ButtonLayer()
{
    // The timer's callback holds a bare this, so the timer must not fire once the layer is gone.
    if (repeatTimer_) repeatTimer_->invalidate();
}

void ButtonLayer::setImage(const QImage& image)
{
    image_ = image;
    setNeedsDisplay();
}

void ButtonLayer::setAlternateImage(const QImage& image)
{
    alternateImage_ = image;
    setNeedsDisplay();
}

void ButtonLayer::setEnabled(bool enabled)
{
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (!enabled) {
        pressed_ = false;
        stopRepeating();
    }
    setNeedsDisplay();
}

void ButtonLayer::setActionRepeatIntervalWhenMouseDown(double seconds)
{
    // A new interval above zero does not touch a running timer; it takes effect at the next press.
    repeatInterval_ = std::max(0.0, seconds);
    if (repeatInterval_ == 0) stopRepeating();
}

bool ButtonLayer::mouseDown(const Platform::Event& event)
{
    Q_UNUSED(event);
    if (!enabled_) return true;
    pressed_ = true;
    setNeedsDisplay();
    if (repeatInterval_ > 0) {
        // Must come before the root is recorded, because stopRepeating clears rootAtPress_.
        stopRepeating();
        // Recorded before the action runs, so that an action which takes the button out of its
        // tree is noticed at the first tick.
        rootAtPress_ = rootLayer();
        hostedAtPress_ = rootAtPress_->hasDisplayRequestHandler();
        // Keeps the layer alive past the action, since pressed_ and enabled_ are read afterwards.
        Platform::Ref<ButtonLayer> keep(this);
        action_.send(this);
        if (pressed_ && enabled_) // the action may have disabled the button
            repeatTimer_ = Platform::RunLoop::main().scheduleTimer(
                nullptr, repeatInterval_, true, [this](Platform::Timer&) { repeatTick(); }, Platform::RunLoopMode::Common);
    }
    return true;
}

bool ButtonLayer::mouseUp(const Platform::Event& event, bool inside, bool mouseDraggedAfterDown)
{
    Q_UNUSED(event);
    Q_UNUSED(mouseDraggedAfterDown);
    const bool wasPressed = pressed_;
    // Worked out before stopRepeating drops the timer. A press with an interval has sent its
    // action already, so the release must not send it once more.
    const bool repeated = bool(repeatTimer_) || (wasPressed && repeatInterval_ > 0);
    pressed_ = false;
    stopRepeating();
    setNeedsDisplay();
    if (wasPressed && inside && enabled_ && !repeated) {
        Platform::Ref<ButtonLayer> keep(this);
        action_.send(this);
    }
    return true;
}

void ButtonLayer::repeatTick()
{
    // Stop once the button left the tree it was pressed in, or its host went away.
    Platform::Layer* root = rootLayer();
    // The host is checked only if there was one at the press; a tree that had none from the start
    // may go on repeating.
    if (!pressed_ || !enabled_ || root != rootAtPress_ || (hostedAtPress_ && !root->hasDisplayRequestHandler())) {
        // With the press forgotten, a release that still arrives sends nothing.
        pressed_ = false;
        stopRepeating();
        setNeedsDisplay();
        return;
    }
    Platform::Ref<ButtonLayer> keep(this);
    action_.send(this);
}

// May be called with no timer running. It leaves pressed_ to the caller, and hostedAtPress_ is
// simply set again by the next repeating press.
void ButtonLayer::stopRepeating()
{
    if (repeatTimer_) repeatTimer_->invalidate();
    repeatTimer_.reset();
    rootAtPress_ = nullptr;
}

void ButtonLayer::drawInContext(Platform::GraphicsContext& context)
{
    Q_UNUSED(context);
    const bool useAlternate = pressed_ && !alternateImage_.isNull();
    const QImage& image = useAlternate ? alternateImage_ : image_;
    // Also empty for a null image, so a button without an image draws nothing.
    const QRectF target = fittedImageRect(image, bounds());
    if (target.isEmpty()) return;
    const double fraction = enabled_ ? 1.0 : 0.5;
    Platform::Images::drawInRect(image, target, QRectF(), Platform::CompositingOperation::SourceOver, fraction);
    // Black at 0.4 leaves 0.6 of what lies below, so a channel of 200 becomes 120 under full ink.
    // Disabling clears pressed_, so this does not meet the half strength look.
    if (pressed_ && !useAlternate) {
        // Darkened where the image has ink.
        Platform::Images::drawInRect(Platform::Images::imageTintedWithColor(image, Qt::black), target, QRectF(),
                                     Platform::CompositingOperation::SourceOver, 0.4);
    }
}
