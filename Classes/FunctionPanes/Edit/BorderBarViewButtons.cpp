/*
 * Handles presses, drawing and menus for the small bar buttons. A press sets a pressed flag that
 * drawRect reads; the plain button clears it on mouse-up, after sending its action, while the
 * pop-up button runs the whole cycle inside mouseDown, around the menu call. An action or a menu
 * command may delete the button, so both paths check a weak pointer to it before they touch the
 * flag again.
 */
#include "Classes/FunctionPanes/Edit/BorderBarViewButtons.h"

#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

namespace BorderBarViewButtonsDetail {

// The view a context menu of view is shown for: its window's content view,
// or the top view when it is in no window.
Platform::View* windowContentView(Platform::View* view)
{
    QWidget* top = view->window();
    if (auto* window = qobject_cast<Platform::Window*>(top); window && window->contentView()) return window->contentView();
    return qobject_cast<Platform::View*>(top);
}

} // namespace BorderBarViewButtonsDetail

// --- BorderBarViewButton ----------------------------------------------------------

BorderBarViewButton::BorderBarViewButton(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
    , font_(Platform::Fonts::boldSystemFontOfSize(10))
{
}

BorderBarViewButton::~BorderBarViewButton() = default;

void BorderBarViewButton::setTitle(const QString& title)
{
    title_ = title;
    setNeedsDisplay(true);
}

QSizeF BorderBarViewButton::requiredSize() const
{
    return QSizeF(VLDrawing_StringDrawingHelper::sizeOfString(title_, font_).width() + 16, height);
}

void BorderBarViewButton::setMouseIsDown(bool down)
{
    mouseIsDown_ = down;
    display();
}

void BorderBarViewButton::mouseDown(const Platform::Event& event)
{
    Q_UNUSED(event);
    setMouseIsDown(true);
}

void BorderBarViewButton::mouseUp(const Platform::Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    const QPointer<BorderBarViewButton> self(this);
    // The action goes out while the pressed look is still on. A release outside the bounds sends
    // nothing but still clears the look below.
    if (bounds().contains(point) && Platform::Menu::answersAction(target_.data(), action_, metaObject()))
        Platform::Menu::sendAction(action_, target_.data(), this);
    if (self) setMouseIsDown(false);
}

void BorderBarViewButton::drawRect(const QRectF& dirtyRect)
{
    Q_UNUSED(dirtyRect);
    namespace Colors = Platform::Colors;
    if (Platform::GraphicsContext* context = Platform::GraphicsContext::current()) {
        context->setShouldAntialias(true);
        // Copy writes the translucent outline as it is instead of blending it over the fill. The
        // mode has to return to SourceOver before the title is drawn on top.
        context->setCompositingOperation(Platform::CompositingOperation::Copy);
    }
    const QRectF rect = bounds();
    // The half-point inset keeps the 1-wide outline inside the view: for a 60 by 18 button the
    // path runs from 0.5 to 59.5 and from 0.5 to 17.5, so the stroke covers exactly 0 to 60 and 0
    // to 18.
    Platform::BezierPath path = Platform::BezierPath::bezierPathWithRoundedRect(
        QRectF(0.5, 0.5, rect.width() - 1, rect.height() - 1), 9, 9);
    Colors::setFill(mouseIsDown_ ? Colors::colorWithCalibratedWhite(0.9, 1) : Colors::whiteColor());
    path.fill();
    Colors::setStroke(Colors::colorWithCalibratedWhite(0, mouseIsDown_ ? 0.2 : 0.1));
    path.setLineWidth(1);
    path.stroke();
    if (Platform::GraphicsContext* context = Platform::GraphicsContext::current())
        context->setCompositingOperation(Platform::CompositingOperation::SourceOver);
    VLDrawing_StringDrawingHelper::drawString(title_, rect.adjusted(2, 3, -2, -3), font_,
                                              Colors::colorWithCalibratedWhite(0, 0.75), 1, 5);
}

// --- BorderBarViewPopUpButton -------------------------------------------------------

BorderBarViewPopUpButton::BorderBarViewPopUpButton(const QRectF& frame, QWidget* parent)
    : BorderBarViewButton(frame, parent)
{
}

BorderBarViewPopUpButton::~BorderBarViewPopUpButton()
{
    // menu_ is a weak pointer, so an owned menu that was already deleted elsewhere reads as null
    // and is not deleted twice.
    if (ownsMenu_ && menu_) delete menu_.data();
}

void BorderBarViewPopUpButton::setMenu(Platform::Menu* menu)
{
    // Without this return, setting an owned menu a second time would delete it and then store the
    // dead pointer.
    if (menu == menu_.data()) return;
    if (ownsMenu_ && menu_) delete menu_.data();
    menu_ = menu;
    // Ownership is settled by the parent the menu has at this moment, so it must be read before
    // setParent makes the button the parent.
    ownsMenu_ = menu && !menu->parent();
    if (ownsMenu_) menu->setParent(this);
}

void BorderBarViewPopUpButton::mouseDown(const Platform::Event& event)
{
    setMouseIsDown(true);
    const QPointer<BorderBarViewPopUpButton> self(this);
    Platform::View* contentView = BorderBarViewButtonsDetail::windowContentView(this);
    if (menu_ && contentView) {
        QPointF location = convertPointToView(QPointF(12, 6), contentView);
        // An 18-high button lowers the point by 18 - 15 = 3; a 15-high one leaves it where it is.
        location.setY(location.y() - (frame().height() - menuAnchorHeight));
        const Platform::Event menuEvent =
            Platform::Event::mouseEvent(Platform::EventType::LeftMouseDown, location, 0, event.timestamp(),
                                        event.window() ? event.window() : window(), event.clickCount());
        Platform::Menu::popUpContextMenu(menu_.data(), menuEvent, contentView);
    }
    if (self) setMouseIsDown(false);
}

// --- BorderBarViewConfigurationPopUpButton -------------------------------------------

BorderBarViewConfigurationPopUpButton::BorderBarViewConfigurationPopUpButton(const QRectF& frame, QWidget* parent)
    : ImagePopUpButton(frame, Platform::Images::imageNamed(QStringLiteral("BorderBarViewConfigurationPopUpButton")),
                       parent)
{
}

BorderBarViewConfigurationPopUpButton::~BorderBarViewConfigurationPopUpButton() = default;

#include "moc_BorderBarViewButtons.cpp"
