/*
 * Implements a push button drawn from images and two variants that open a menu on mouse-down. The
 * base class keeps the look, the menu's ownership and the press tracking, and its
 * popUpMenuAtOffset does the positioning for both variants. ImagePopUpButton first asks a delegate
 * for the menu, while MyImagePopUpButton posts a notification and then uses its own. Menus,
 * actions and observers can delete a button in the middle of a call, so the order of steps around
 * those calls matters.
 */
#include "Classes/Foundation/ImagePopUpButtons.h"

#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Window.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

using namespace Platform;

namespace ImagePopUpButtonsDetail {

// The pressed look of an image without an alternate one.
QImage darkenedImage(const QImage& image)
{
    // The format needs an alpha channel for SourceAtop, which paints only where the image already
    // has coverage, so transparent parts stay transparent. Black at 90 of 255 leaves about 65
    // percent of the brightness: an opaque 200 becomes about 129.
    QImage dark = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&dark);
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    painter.fillRect(dark.rect(), QColor(0, 0, 0, 90));
    return dark;
}

// Lowered by the height less 15 points: a 15-point button gets the menu at
// the offset itself, taller ones lower down.
constexpr qreal MenuAnchorHeight = 15;

} // namespace ImagePopUpButtonsDetail

// --- BorderlessImageButton ---------------------------------------------------------

BorderlessImageButton::BorderlessImageButton(const QRectF& frame, QWidget* parent) : View(frame, parent) {}

BorderlessImageButton::~BorderlessImageButton()
{
    // The guarded pointer is null if someone else has already deleted the menu, so it is not
    // deleted twice.
    if (ownsMenu_ && menu_)
        delete menu_.data();
}

void BorderlessImageButton::setImage(const QImage& image)
{
    image_ = image;
    setNeedsDisplay(true);
}

void BorderlessImageButton::setAlternateImage(const QImage& image)
{
    alternateImage_ = image;
    setNeedsDisplay(true);
}

void BorderlessImageButton::setBordered(bool bordered)
{
    bordered_ = bordered;
    setNeedsDisplay(true);
}

void BorderlessImageButton::setImagePosition(ImagePosition position)
{
    imagePosition_ = position;
    setNeedsDisplay(true);
}

void BorderlessImageButton::setImageScaling(ImageScaling scaling)
{
    imageScaling_ = scaling;
    setNeedsDisplay(true);
}

void BorderlessImageButton::highlight(bool flag)
{
    if (highlighted_ == flag)
        return;
    highlighted_ = flag;
    setNeedsDisplay(true);
}

void BorderlessImageButton::setMenu(Menu* menu)
{
    // Without this return, setting an owned menu again would delete it just below and then store
    // the dead pointer.
    if (menu == menu_.data())
        return;
    if (ownsMenu_ && menu_)
        delete menu_.data();
    menu_ = menu;
    // Must be decided before setParent, which gives the menu a parent and would make the test
    // fail.
    ownsMenu_ = menu && !menu->parent();
    if (ownsMenu_)
        menu->setParent(this);
}

QRectF BorderlessImageButton::imageRect() const
{
    // Only NoImage matters here; every other position gives the same rectangle.
    if (image_.isNull() || imagePosition_ == ImagePosition::NoImage)
        return QRectF();
    // A bordered button keeps 3 points clear on each side for the bezel: with bounds of 24 x 24
    // the image gets 18 x 18, and a 32 x 32 image scaled proportionally down fills just that.
    const QRectF area = bordered_ ? bounds().adjusted(3, 3, -3, -3) : bounds();
    const QSizeF size(image_.size());
    QRectF rect;
    switch (imageScaling_) {
    case ImageScaling::ProportionallyDown:
        rect = VLDrawing_GeometryHelper::fittedRectInBoundsWithoutEnlarging(area, size);
        break;
    case ImageScaling::AxesIndependently:
        rect = area;
        break;
    case ImageScaling::ProportionallyUpOrDown:
        rect = VLDrawing_GeometryHelper::fittedRectInBounds(area, size);
        break;
    case ImageScaling::None:
        rect = VLDrawing_GeometryHelper::centerRect(QRectF(QPointF(), size), area);
        break;
    }
    return VLDrawing_GeometryHelper::roundRect(rect);
}

void BorderlessImageButton::drawRect(const QRectF&)
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context)
        return;
    if (bordered_) {
        QPainter* painter = context->painter();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The half-point inset puts the middle of the one-point outline on half coordinates, so
        // the line lies wholly inside the bounds.
        const QRectF bezel = bounds().adjusted(0.5, 0.5, -0.5, -0.5);
        QLinearGradient gradient(bezel.topLeft(), bezel.bottomLeft());
        gradient.setColorAt(0, highlighted_ ? QColor(0xC8, 0xC8, 0xC8) : QColor(0xFD, 0xFD, 0xFD));
        gradient.setColorAt(1, highlighted_ ? QColor(0xB4, 0xB4, 0xB4) : QColor(0xEC, 0xEC, 0xEC));
        painter->setPen(QColor(0xA8, 0xA8, 0xA8));
        painter->setBrush(gradient);
        painter->drawRoundedRect(bezel, 4, 4);
        painter->restore();
    }
    const QRectF rect = imageRect();
    // Tested after the bezel is drawn, so a bordered button without an image still shows its
    // frame.
    if (rect.isEmpty())
        return;
    QImage shown = image_;
    if (highlighted_) {
        // The alternate image counts only for MomentaryChange; any other type gets the darkened
        // image even when an alternate is set.
        if (buttonType_ == ButtonType::MomentaryChange && !alternateImage_.isNull())
            shown = alternateImage_;
        else
            shown = ImagePopUpButtonsDetail::darkenedImage(image_);
    }
    // A disabled button's image is drawn at half opacity; the bezel is not dimmed.
    Images::drawInRect(shown, rect, QRectF(), CompositingOperation::SourceOver, isEnabled() ? 1.0 : 0.5, true);
}

void BorderlessImageButton::mouseDown(const Event&)
{
    if (!isEnabled())
        return;
    tracking_ = true;
    highlight(true);
}

void BorderlessImageButton::mouseUp(const Event& event)
{
    // Set only by a mouse-down on an enabled button, so a release without such a press is ignored.
    if (!tracking_)
        return;
    // The press state is cleared before the action is sent, because the action may delete the
    // button; nothing of it is touched after sendAction.
    tracking_ = false;
    highlight(false);
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    if (bounds().contains(point) && target_ && !action_.isEmpty())
        Menu::sendAction(action_, target_.data(), this);
}

View* BorderlessImageButton::windowContentView() const
{
    QWidget* top = const_cast<BorderlessImageButton*>(this)->window();
    if (auto* window = qobject_cast<Window*>(top); window && window->contentView())
        return window->contentView();
    if (auto* view = qobject_cast<View*>(top))
        return view;
    return nullptr;
}

void BorderlessImageButton::popUpMenuAtOffset(Menu* menu, const QPointF& offset, const Event& event,
                                              const QFont& font)
{
    View* contentView = windowContentView();
    if (!menu || !contentView)
        return;
    QPointF location = convertPointToView(offset, contentView);
    // For a 23-point button and a converted y of 100 the menu goes to 100 - (23 - 15) = 92. A
    // button under 15 points moves it the other way: 11 points give 104.
    location.setY(location.y() - (frame().height() - ImagePopUpButtonsDetail::MenuAnchorHeight));
    // The event is built anew because the menu's place is taken from it, not from where the click
    // fell. The button's own window stands in when the event has none.
    const Event menuEvent = Event::mouseEvent(EventType::LeftMouseDown, location, 0, event.timestamp(),
                                              event.window() ? event.window() : window(), event.clickCount());
    // Callers must not use the button after this without a guard, since the chosen action may have
    // deleted it.
    Menu::popUpContextMenu(menu, menuEvent, contentView, font);
}

// --- ImagePopUpButton ------------------------------------------------------------------

ImagePopUpButton::ImagePopUpButton(const QRectF& frame, const QImage& image, QWidget* parent)
    : BorderlessImageButton(frame, parent), menuFont_(Fonts::systemFontOfSize(Fonts::systemFontSize()))
{
    setBordered(false);
    setImagePosition(ImagePosition::ImageOnly);
    setImage(image);
    // Together with the image scaling below this differs from the base defaults: an alternate
    // image is shown while pressed, and a large image is shrunk to the button.
    setButtonType(ButtonType::MomentaryChange);
    setImageScaling(ImageScaling::ProportionallyDown);
}

ImagePopUpButton::~ImagePopUpButton() = default;

Menu* ImagePopUpButton::menuToShow()
{
    Menu* answer = nullptr;
    QObject* delegate = delegate_.data();
    const QMetaMethod method = informalMethod(delegate, "menuForImagePopUpButton", 1);
    // The declared return type is checked before the call, so a method of the right name that
    // returns something else is not invoked at all. The meta object is null for types that are not
    // known QObject pointers.
    const QMetaObject* returned = method.isValid() ? method.returnMetaType().metaObject() : nullptr;
    // Only a method answering a menu counts as answering the question.
    QVariant result;
    if (returned && returned->inherits(&Menu::staticMetaObject)
        && callInformalMethod(delegate, "menuForImagePopUpButton", {QVariant::fromValue<QObject*>(this)}, &result))
        answer = qobject_cast<Menu*>(result.value<QObject*>());
    return answer ? answer : menu();
}

void ImagePopUpButton::mouseDown(const Event& event)
{
    // Held by a guarded pointer because the delegate may keep ownership of its menu; with no menu
    // from either source the press does nothing, not even a highlight.
    QPointer<Menu> shown = menuToShow();
    if (!shown)
        return;
    // The menu runs a nested loop in which an action may delete the button
    // (a list rebuilding its rows): afterwards only a living button is touched.
    QPointer<ImagePopUpButton> alive = this;
    // Copied so that the highlight is undone exactly when it was set, even if the setting changes
    // while the menu is open.
    const bool highlights = highlightsWhenDown_;
    if (highlights)
        highlight(true);
    popUpMenuAtOffset(shown.data(), menuOffset_, event, menuFont_);
    if (alive && highlights)
        alive->highlight(false);
}

void ImagePopUpButton::mouseUp(const Event&)
{
    // Nothing: the menu took the click, the button sends no action.
}

// --- MyImagePopUpButton ----------------------------------------------------------------

MyImagePopUpButton::MyImagePopUpButton(const QRectF& frame, const QImage& image, QWidget* parent)
    : BorderlessImageButton(frame, parent), menuFont_(Fonts::systemFontOfSize(Fonts::systemFontSize()))
{
    setBordered(false);
    setImagePosition(ImagePosition::ImageOnly);
    // Button type and scaling keep the base defaults, so the image is centred at its own size and
    // not shrunk, and an alternate image is not used.
    setImage(image);
}

MyImagePopUpButton::~MyImagePopUpButton() = default;

// The base mouseDown is not called, so tracking_ stays false and the inherited mouseUp returns
// without sending an action.
void MyImagePopUpButton::mouseDown(const Event& event)
{
    if (!menu())
        return;
    QPointer<MyImagePopUpButton> alive = this;
    NotificationCenter::defaultCenter().postNotificationName(MyImagePopUpButtonWillPopUpNotification,
                                                            QVariant::fromValue(static_cast<QObject*>(this)));
    // An observer may delete the button during the post. One that removes the menu is harmless,
    // because popUpMenuAtOffset returns on null.
    if (!alive)
        return;
    // Read again: an observer may have replaced the menu.
    popUpMenuAtOffset(menu(), QPointF(12, 6), event, menuFont_);
}

#include "moc_ImagePopUpButtons.cpp"
