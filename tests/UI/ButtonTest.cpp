/*
 * Drives buttons with synthesized Qt events and direct calls, then checks the action sent, the
 * state reached, the bound model, the fitted size or the rendered pixels. Tests that follow an
 * action point a button at a receiver object whose invokable method matches the action's name, and
 * read the recorded senders afterwards. Events are delivered synchronously, so expectations can
 * follow straight after each one. Tests that put buttons in a window must give it a content view
 * first, since the buttons become that view's children. The receivers use Qt's meta-object macro
 * inside a .cpp, which is why the generated .moc is included at the end.
 */
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"
#include "UI/ControllerTestObjects.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace Platform;

namespace ButtonTestFile {

// Records who sent it its action.
class ButtonReceiver : public QObject {
    Q_OBJECT
public:
    // Reached by name: the tests set the action "buttonPressed:" and Q_INVOKABLE makes the method
    // callable through the meta-object. The list keeps order and duplicates, so its size tells how
    // often the action was sent.
    Q_INVOKABLE void buttonPressed(QObject* sender) { senders << sender; }
    QList<QObject*> senders;
};

// Deletes the view that holds the button, as a sheet that rebuilds its
// buttons from the button's own action does.
class RebuildingReceiver : public QObject {
    Q_OBJECT
public:
    // Runs while the button is still sending its action, so the button dies with its parent inside
    // its own event handler. The QPointer clears itself on deletion, which makes a second call
    // delete null, a no-op.
    Q_INVOKABLE void rebuild(QObject*) { delete holder.data(); }
    QPointer<View> holder;
};

using ControllerTestObjects::ValuesObject;

// Lets one test body run under both vertical orientations, as the answer to isFlipped() is fixed
// by a constructor argument.
class ButtonContainer : public View {
public:
    ButtonContainer(const QRectF& frame, bool flipped) : View(frame), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }

private:
    bool flipped_;
};

// Mouse events straight to the widget, at a point in its Qt pixels.
void buttonMouse(QWidget* widget, QEvent::Type type, const QPointF& point)
{
    // Qt names the button that caused an event separately from those still held. A move has no
    // causing button but keeps the left one held, which makes it a drag; a release names the left
    // button but no longer lists it as held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    // The event can live on the stack because sendEvent returns only after it has been handled.
    // The point may lie outside the widget, as it does in Qt when a pressed widget keeps receiving
    // the mouse.
    QMouseEvent event(type, point, widget->mapToGlobal(point), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Sends press and release as a pair to the same widget, which therefore has to survive the press.
// The text is passed separately from the key code because the two can differ, as with Ctrl+S.
void buttonKey(QWidget* widget, int qtKey, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// An image whose top half is red and bottom half blue (in its own pixels, top row first).
QImage twoToneButtonImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // With a side of 40, rows 0 to 19 are red and rows 20 to 39 blue, so an upside-down drawing
    // swaps the colors at any sampled row.
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) image.setPixelColor(x, y, y < side / 2 ? QColor(Qt::red) : QColor(Qt::blue));
    return image;
}

QImage solidButtonImage(const QColor& color, int side = 12)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size has undefined pixels until it is filled.
    image.fill(color);
    return image;
}

// Windows come without a content view; these get one of their size.
void giveContentView(Window& window)
{
    window.setContentView(new View(QRectF(QPointF(0, 0), QSizeF(window.size()))));
}

// The alpha test comes first in importance: a fully transparent pixel reads as 0, 0, 0 and would
// pass for dark on its color channels alone.
bool isDarkButtonPixel(const QColor& c) { return c.alpha() > 100 && c.red() < 120 && c.green() < 120 && c.blue() < 120; }

} // namespace ButtonTestFile

using namespace ButtonTestFile;

TEST(Button, ActionIsSentOnReleaseInsideOnly)
{
    Window window(QSizeF(200, 100));
    giveContentView(window);
    auto* button = new Button(QRectF(20, 20, 100, 32), window.contentView());
    button->setTitle(QStringLiteral("Press"));
    ButtonReceiver receiver;
    button->setTarget(&receiver);
    button->setAction(QStringLiteral("buttonPressed:"));
    // Both points are in the button's own coordinates. The button is 100 by 32, so (50, 16) is its
    // middle and x = 150 lies 50 past its right edge.
    const QPointF inside(50, 16);
    const QPointF outside(150, 16);

    buttonMouse(button, QEvent::MouseButtonPress, inside);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(receiver.senders.isEmpty()) << "nothing happens before the release";
    buttonMouse(button, QEvent::MouseButtonRelease, inside);
    EXPECT_FALSE(button->isHighlighted());
    // An ASSERT, not an EXPECT, because first() must not be called on an empty list.
    ASSERT_EQ(receiver.senders.size(), 1);
    EXPECT_EQ(receiver.senders.first(), button);

    // Out of the button and back takes the highlight away and back; a release outside does nothing.
    buttonMouse(button, QEvent::MouseButtonPress, inside);
    buttonMouse(button, QEvent::MouseMove, outside);
    EXPECT_FALSE(button->isHighlighted());
    buttonMouse(button, QEvent::MouseMove, inside);
    EXPECT_TRUE(button->isHighlighted());
    buttonMouse(button, QEvent::MouseMove, outside);
    buttonMouse(button, QEvent::MouseButtonRelease, outside);
    EXPECT_FALSE(button->isHighlighted());
    // Still the one action from the first click; the drag that ended outside added none.
    EXPECT_EQ(receiver.senders.size(), 1);
}

TEST(Button, AnActionThatRemovesTheButtonEndsTheClickWithoutTouchingIt)
{
    Window window(QSizeF(200, 100));
    giveContentView(window);
    auto* holder = new View(QRectF(0, 0, 200, 100), window.contentView());
    // The button is a child of the holder, not of the content view, so deleting the holder from
    // the action destroys the button too.
    auto* button = new Button(QRectF(20, 20, 100, 32), holder);
    RebuildingReceiver receiver;
    receiver.holder = holder;
    button->setTarget(&receiver);
    button->setAction(QStringLiteral("rebuild:"));
    // The plain pointer dangles once the release has been handled; this one turns null and can
    // still be asked.
    const QPointer<Button> watched(button);

    buttonMouse(button, QEvent::MouseButtonPress, QPointF(50, 16));
    // The address sanitizer's build reports any read of the freed button here.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(50, 16), button->mapToGlobal(QPointF(50, 16)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    // The event is built by hand instead of through buttonMouse so that it outlives the delivery
    // and its accepted flag can be read below.
    QApplication::sendEvent(button, &release);
    // Null right after sendEvent shows that the button was destroyed during the release itself, so
    // the click had to finish without it.
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(release.isAccepted());
    EXPECT_EQ(window.contentView()->subviews().size(), 0);
}

TEST(Button, ActionWithoutTargetGoesAlongTheResponderChain)
{
    Window window(QSizeF(200, 100));
    giveContentView(window);
    ButtonReceiver controller;
    // The button gets no target in this test, so the action can reach this object only through the
    // window it belongs to.
    window.setWindowController(&controller);
    window.makeKeyAndOrderFront();
    auto* button = new Button(QRectF(20, 20, 100, 32), window.contentView());
    button->setAction(QStringLiteral("buttonPressed:"));

    button->performClick();
    ASSERT_EQ(controller.senders.size(), 1);
    EXPECT_EQ(controller.senders.first(), button);

    // Nobody answers this one; an empty action is not sent at all.
    button->setAction(QStringLiteral("nobodyAnswersThis:"));
    // The false result tells the caller that no receiver was found. The sender count checked at
    // the end confirms that the controller was not called for either of these two actions.
    EXPECT_FALSE(button->sendAction());
    button->setAction(QString());
    EXPECT_FALSE(button->sendAction());
    EXPECT_EQ(controller.senders.size(), 1);
}

TEST(Button, ClicksAdvanceTheStateByType)
{
    struct Case {
        const char* label;
        ButtonType type;
        bool allowsMixed;
        // One entry for each click, so the length also sets the number of clicks. The values are 1
        // for on, 0 for off and -1 for mixed: a switch that allows mixed goes 0, -1, 1, 0, -1.
        QList<int> statesAfterClicks;   // starting from off
    };
    const Case cases[] = {
        {"switch", ButtonType::Switch, false, {1, 0, 1}},
        {"switch with mixed", ButtonType::Switch, true, {-1, 1, 0, -1}},
        {"push on push off", ButtonType::PushOnPushOff, false, {1, 0}},
        {"toggle", ButtonType::Toggle, false, {1, 0}},
        {"on off", ButtonType::OnOff, false, {1, 0}},
        {"radio stays on", ButtonType::Radio, false, {1, 1}},
        {"momentary push-in", ButtonType::MomentaryPushIn, false, {0, 0}},
        {"momentary change", ButtonType::MomentaryChange, false, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new button for each row, so every sequence starts from off and no type or permission
        // carries over.
        Button button(QRectF(0, 0, 80, 20));
        button.setButtonType(c.type);
        button.setAllowsMixedState(c.allowsMixed);
        int clicks = 0;
        QObject::connect(&button, &Button::clicked, [&] { ++clicks; });
        for (int expected : c.statesAfterClicks) {
            button.performClick();
            EXPECT_EQ(button.state(), expected);
        }
        // The signal comes once per click even where the state does not move, as with a momentary
        // button or the second click on a radio button that is already on.
        EXPECT_EQ(clicks, c.statesAfterClicks.size());
    }
}

TEST(Button, MixedStateNeedsPermission)
{
    Button button;
    button.setButtonType(ButtonType::Switch);
    // Mixed is not allowed by default here, so the request ends up as on, not as off or ignored.
    button.setState(ControlStateValueMixed);
    EXPECT_EQ(button.state(), ControlStateValueOn);
    button.setAllowsMixedState(true);
    button.setState(ControlStateValueMixed);
    EXPECT_EQ(button.state(), ControlStateValueMixed);
    // Withdrawing the permission turns a mixed state on; other values count as on.
    button.setAllowsMixedState(false);
    EXPECT_EQ(button.state(), ControlStateValueOn);
    button.setState(7);
    EXPECT_EQ(button.state(), ControlStateValueOn);
}

TEST(Button, RadioButtonsOfOneSuperviewAndActionFormAGroup)
{
    View container(QRectF(0, 0, 200, 100));
    // All three radio buttons share the container as superview; only the action differs, which
    // isolates it as the thing that splits the groups.
    auto makeRadio = [&](qreal y, const QString& action) {
        auto* radio = new Button(QRectF(0, y, 120, 18), &container);
        radio->setButtonType(ButtonType::Radio);
        radio->setAction(action);
        return radio;
    };
    Button* first = makeRadio(0, QStringLiteral("chooseSize:"));
    Button* second = makeRadio(20, QStringLiteral("chooseSize:"));
    Button* other = makeRadio(40, QStringLiteral("chooseColor:"));
    first->performClick();
    other->performClick();
    // Clicked last, so that both others are already on: it has to turn off the first button, which
    // shares its action, and leave the third alone.
    second->performClick();
    EXPECT_EQ(first->state(), ControlStateValueOff);
    EXPECT_EQ(second->state(), ControlStateValueOn);
    EXPECT_EQ(other->state(), ControlStateValueOn) << "another action is another group";
}

TEST(Button, KeyEquivalentsPressTheButtonsOfTheirWindowWhenNobodyTookTheKey)
{
    Window window(QSizeF(300, 200));
    giveContentView(window);
    ButtonReceiver receiver;
    auto makeButton = [&](Window& in, const QString& keyEquivalent) {
        // The buttons overlap on purpose of simplicity: key equivalents are found by key, not by
        // position, so one frame serves them all.
        auto* button = new Button(QRectF(10, 10, 80, 32), in.contentView());
        button->setKeyEquivalent(keyEquivalent);
        button->setTarget(&receiver);
        button->setAction(QStringLiteral("buttonPressed:"));
        return button;
    };
    Button* ok = makeButton(window, QStringLiteral("\r"));
    Button* cancel = makeButton(window, QString(QChar(0x1B)));
    Button* save = makeButton(window, QStringLiteral("s"));
    // The Ctrl+S row below relies on this mask matching Qt's ControlModifier; the plain S row
    // shows that the key alone is not enough.
    save->setKeyEquivalentModifierMask(EventModifierCommand);
    auto* field = new TextField(window.contentView());   // it takes Return itself
    Window otherWindow(QSizeF(300, 200));
    giveContentView(otherWindow);
    // Reports to the same receiver, so a Return that leaked into the other window would show up as
    // an additional sender in the rows below.
    makeButton(otherWindow, QStringLiteral("\r"));

    View* content = window.contentView();
    struct Case {
        const char* label;
        QWidget* to;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        // Null means that no button may send its action for this key.
        Button* pressed;
    };
    // Two rows are less obvious. Keypad Enter carries KeypadModifier and must still match a button
    // with no modifier mask, while Ctrl+Return must not. Ctrl+S arrives with the control character
    // 0x13 as its text, so comparing the text with "s" would not find the button.
    const Case cases[] = {
        {"Return", content, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), ok},
        {"keypad Enter", content, Qt::Key_Enter, Qt::KeypadModifier, QStringLiteral("\r"), ok},
        {"Escape", content, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1B)), cancel},
        {"Ctrl+S", content, Qt::Key_S, Qt::ControlModifier, QString(QChar(0x13)), save},
        {"S without the modifier", content, Qt::Key_S, Qt::NoModifier, QStringLiteral("s"), nullptr},
        {"Ctrl+Return", content, Qt::Key_Return, Qt::ControlModifier, QStringLiteral("\r"), nullptr},
        {"Return taken by a field", field, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row counts from zero; without this a sender from an earlier row would fail the size
        // check.
        receiver.senders.clear();
        buttonKey(c.to, c.key, c.modifiers, c.text);
        if (c.pressed) {
            ASSERT_EQ(receiver.senders.size(), 1);
            EXPECT_EQ(receiver.senders.first(), c.pressed);
        } else {
            EXPECT_TRUE(receiver.senders.isEmpty());
        }
    }

    // A disabled or hidden default button is not pressed.
    receiver.senders.clear();
    ok->setEnabled(false);
    buttonKey(content, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Enabled again before it is hidden, so that the second Return tests hiding alone. Both
    // presses share the single check at the end.
    ok->setEnabled(true);
    ok->setHidden(true);
    buttonKey(content, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_TRUE(receiver.senders.isEmpty());
}

TEST(Button, SpacePressesAFocusedButton)
{
    Window window(QSizeF(200, 100));
    giveContentView(window);
    auto* button = new Button(QRectF(10, 10, 80, 20), window.contentView());
    // A switch keeps its new state after the click, so the key press shows in the state as well as
    // in the action.
    button->setButtonType(ButtonType::Switch);
    ButtonReceiver receiver;
    button->setTarget(&receiver);
    button->setAction(QStringLiteral("buttonPressed:"));
    Testing::pressKey(button, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(button->state(), ControlStateValueOn);
    EXPECT_EQ(receiver.senders.size(), 1);
    // Other keys pass on.
    Testing::pressKey(button, Qt::Key_A, QStringLiteral("a"));
    EXPECT_EQ(receiver.senders.size(), 1);
}

TEST(Button, DisabledButtonsDoNothing)
{
    Window window(QSizeF(200, 100));
    giveContentView(window);
    auto* button = new Button(QRectF(10, 10, 80, 20), window.contentView());
    button->setButtonType(ButtonType::Switch);
    button->setKeyEquivalent(QStringLiteral("\r"));
    ButtonReceiver receiver;
    button->setTarget(&receiver);
    button->setAction(QStringLiteral("buttonPressed:"));
    int clicks = 0;
    QObject::connect(button, &Button::clicked, [&] { ++clicks; });
    // Disabled only after target, action, key equivalent and signal are in place, so each way of
    // clicking below would have an effect if the button were enabled.
    button->setEnabled(false);

    buttonMouse(button, QEvent::MouseButtonPress, QPointF(20, 10));
    EXPECT_FALSE(button->isHighlighted());
    buttonMouse(button, QEvent::MouseButtonRelease, QPointF(20, 10));
    button->performClick();
    Testing::pressKey(button, Qt::Key_Space, QStringLiteral(" "));
    // Goes to the content view, not the button, to try the key equivalent route; the Space press
    // before it tries the focus route.
    Testing::pressKey(window.contentView(), Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(receiver.senders.isEmpty());
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->state(), ControlStateValueOff);

    // Disabled in the middle of a press: the release does nothing either.
    button->setEnabled(true);
    buttonMouse(button, QEvent::MouseButtonPress, QPointF(20, 10));
    // Disabling has to drop the highlight at once and also end the click in progress, since the
    // release that follows lands inside the button.
    button->setEnabled(false);
    EXPECT_FALSE(button->isHighlighted());
    buttonMouse(button, QEvent::MouseButtonRelease, QPointF(20, 10));
    EXPECT_TRUE(receiver.senders.isEmpty());
}

TEST(Button, ValueBindingOfASwitchWorksBothWays)
{
    Ref<ValuesObject> model = make<ValuesObject>(QVariantMap{{"flag", true}});
    Button box(QRectF(0, 0, 120, 18));
    box.setButtonType(ButtonType::Switch);
    // Binding reads the model straight away: the switch was off and turns on because the flag is
    // already true.
    ASSERT_TRUE(bind(&box, ValueBinding, toVariant(model), QStringLiteral("flag")));
    EXPECT_EQ(box.state(), ControlStateValueOn);
    model->set(QStringLiteral("flag"), false);
    EXPECT_EQ(box.state(), ControlStateValueOff);
    // A click by the user is written to the model, turning the flag from false to true, unlike the
    // setState call further down.
    box.performClick();
    EXPECT_EQ(model->get(QStringLiteral("flag")), QVariant(true));
    // Set in code: not written back.
    box.setState(ControlStateValueOff);
    EXPECT_EQ(model->get(QStringLiteral("flag")), QVariant(true));
    // The same key now drives a second property. The switch itself shows off at this point, yet it
    // is enabled, because the binding reads the model's true and not the switch's state.
    ASSERT_TRUE(bind(&box, EnabledBinding, toVariant(model), QStringLiteral("flag")));
    EXPECT_TRUE(box.isEnabled());
    model->set(QStringLiteral("flag"), false);
    EXPECT_FALSE(box.isEnabled());
}

TEST(Button, ValueBindingShowsMultipleValuesMixedWhereAllowed)
{
    Ref<ValuesObject> a = make<ValuesObject>(QVariantMap{{"alive", true}});
    Ref<ValuesObject> b = make<ValuesObject>(QVariantMap{{"alive", false}});
    // The selection is not set before the first check, which expects on: the controller starts
    // with a selection that yields the first object's true.
    ArrayController controller({toVariant(a), toVariant(b)});
    Button mixed(QRectF(0, 0, 120, 18));
    mixed.setButtonType(ButtonType::Switch);
    mixed.setAllowsMixedState(true);
    Button plain(QRectF(0, 0, 120, 18));
    plain.setButtonType(ButtonType::Switch);
    ASSERT_TRUE(bind(&mixed, ValueBinding, &controller, QStringLiteral("selection.alive")));
    ASSERT_TRUE(bind(&plain, ValueBinding, &controller, QStringLiteral("selection.alive")));
    EXPECT_EQ(mixed.state(), ControlStateValueOn);

    // The two selected objects hold true and false, so there is no single value to show. The
    // switch that allows mixed shows mixed; the other falls back to off.
    controller.setSelectionIndexes({0, 1});
    EXPECT_EQ(mixed.state(), ControlStateValueMixed);
    EXPECT_EQ(plain.state(), ControlStateValueOff);
    mixed.performClick();   // mixed → on, for both
    EXPECT_EQ(a->get(QStringLiteral("alive")), QVariant(true));
    EXPECT_EQ(b->get(QStringLiteral("alive")), QVariant(true));
    mixed.performClick();   // on → off
    mixed.performClick();   // off → mixed: nothing written, the model shows again
    EXPECT_EQ(a->get(QStringLiteral("alive")), QVariant(false));
    // After the second click both objects hold false. The third would step to mixed, which stands
    // for no value that could be stored, so the switch returns to what the model says.
    EXPECT_EQ(mixed.state(), ControlStateValueOff);

    // Without a selection the bound buttons are disabled.
    controller.setAvoidsEmptySelection(false);
    controller.setSelectionIndexes({});
    EXPECT_FALSE(mixed.isEnabled());
    EXPECT_FALSE(plain.isEnabled());
}

TEST(Button, SizeToFitLeavesRoomForTheWholeTitle)
{
    const QString title = QStringLiteral("Remove All Items");
    const BezelStyle styles[] = {BezelStyle::Rounded,       BezelStyle::RegularSquare,  BezelStyle::TexturedSquare,
                                 BezelStyle::TexturedRounded, BezelStyle::RoundRect,    BezelStyle::Recessed,
                                 BezelStyle::Inline,        BezelStyle::SmallSquare};
    const ControlSize sizes[] = {ControlSize::Regular, ControlSize::Small, ControlSize::Mini};
    for (const BezelStyle style : styles) {
        for (const ControlSize size : sizes) {
            SCOPED_TRACE(testing::Message() << "bezel " << int(style) << " size " << int(size));
            // Starts far too small for the title, so any room found below must come from
            // sizeToFit.
            Button button(QRectF(0, 0, 10, 10));
            button.setBezelStyle(style);
            button.setControlSize(size);
            // The font is set to suit the control size, giving 13, 11 or 9 points, and the width
            // needed is then measured with that same font.
            button.setFont(Fonts::systemFontOfSize(size == ControlSize::Regular ? 13 : size == ControlSize::Small ? 11 : 9));
            button.setTitle(title);
            button.sizeToFit();
            const qreal needed = StringDrawing::sizeWithAttributes(title, {{AttributeName::Font, button.font()}}).width();
            // The half point allows for rounding between the measured text width and the laid out
            // rectangle.
            EXPECT_GE(button.contentRect().width() + 0.5, needed);
            EXPECT_TRUE(button.bounds().contains(button.bezelRect()));
            // toSize() rounds, so the two sizes agree only if the width and height were whole
            // numbers already.
            EXPECT_EQ(button.frame().size().toSize(), button.frame().size()) << "whole points";
        }
    }
    // A check box fits its box and title; an image beside the title is counted.
    Button box;
    box.setButtonType(ButtonType::Switch);
    box.setTitle(title);
    box.sizeToFit();
    EXPECT_GE(box.contentRect().width() + 0.5,
              StringDrawing::sizeWithAttributes(title, {{AttributeName::Font, box.font()}}).width());
    Button withImage;
    withImage.setTitle(title);
    withImage.sizeToFit();
    // Measured before the image is set, as the baseline: the second fit must grow by at least the
    // image's 12 points.
    const qreal plainWidth = withImage.frame().width();
    withImage.setImage(solidButtonImage(Qt::red, 12));
    withImage.setImagePosition(CellImagePosition::ImageLeft);
    withImage.sizeToFit();
    EXPECT_GE(withImage.frame().width(), plainWidth + 12);
}

TEST(Button, ImagesStandUprightInFlippedAndUnflippedSuperviews)
{
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "unflipped");
        // The button leaves a margin of 10 on every side of the 60 by 60 container, so it covers
        // the same area whether y runs up or down. Only the drawing of the image can then differ
        // between the two runs.
        ButtonContainer container(QRectF(0, 0, 60, 60), flipped);
        auto* button = new Button(QRectF(10, 10, 40, 40), &container);
        button->setBordered(false);
        button->setImage(twoToneButtonImage(40));
        button->setImagePosition(CellImagePosition::ImageOnly);
        const QImage picture = container.imageWithSubviews();
        // With the button's top at 10, picture row 15 is image row 5, in the red half, and row 45
        // is image row 35, in the blue half.
        EXPECT_EQ(picture.pixelColor(30, 15), QColor(Qt::red));
        EXPECT_EQ(picture.pixelColor(30, 45), QColor(Qt::blue));
    }
}

TEST(Button, PressedLooks)
{
    // A momentary-change button shows its alternate image while pressed.
    Button change(QRectF(0, 0, 20, 20));
    change.setButtonType(ButtonType::MomentaryChange);
    change.setBordered(false);
    change.setImagePosition(CellImagePosition::ImageOnly);
    change.setImage(solidButtonImage(Qt::red));
    change.setAlternateImage(solidButtonImage(Qt::green));
    EXPECT_EQ(change.imageWithSubviews().pixelColor(10, 10), QColor(Qt::red));
    // Sets the pressed look directly, with no mouse event, so no click takes place and the state
    // stays as it was.
    change.highlight(true);
    EXPECT_EQ(change.imageWithSubviews().pixelColor(10, 10), QColor(Qt::green));

    // A recessed button is filled dark only while pressed, on or (when asked) hovered.
    Window window(QSizeF(200, 100));
    giveContentView(window);
    auto* recessed = new Button(QRectF(20, 20, 100, 18), window.contentView());
    recessed->setBezelStyle(BezelStyle::Recessed);
    recessed->setButtonType(ButtonType::PushOnPushOff);
    recessed->setTitle(QStringLiteral("All"));
    const QPoint edge(5, 9);   // inside the pill, clear of the title
    // Full transparency means that neither fill nor title reaches this point, which makes it a
    // fair probe for the fill in the checks that follow.
    EXPECT_EQ(recessed->imageWithSubviews().pixelColor(edge).alpha(), 0);
    recessed->highlight(true);
    EXPECT_TRUE(isDarkButtonPixel(recessed->imageWithSubviews().pixelColor(edge)));
    recessed->highlight(false);
    recessed->setState(ControlStateValueOn);
    EXPECT_TRUE(isDarkButtonPixel(recessed->imageWithSubviews().pixelColor(edge)));
    // Back to off, so that a fill seen in the hover checks can come only from the cursor.
    recessed->setState(ControlStateValueOff);

    recessed->setShowsBorderOnlyWhileMouseInside(true);
    // The position is global, hence the mapping. In the 100 by 18 button, (50, 9) is the middle,
    // while (150, 60) further down is outside in both directions.
    View::setCursorPositionForTesting(recessed->mapToGlobal(QPoint(50, 9)));
    // Asks only for some fill, not a dark one, so the hover look may be lighter than the pressed
    // look.
    EXPECT_GT(recessed->imageWithSubviews().pixelColor(edge).alpha(), 0) << "hovered";
    View::setCursorPositionForTesting(recessed->mapToGlobal(QPoint(150, 60)));
    EXPECT_EQ(recessed->imageWithSubviews().pixelColor(edge).alpha(), 0);
    // The position is set through a static function and is not tied to this window, so it is
    // cleared here to keep it from reaching later tests.
    View::setCursorPositionForTesting(std::nullopt);
}

#include "ButtonTest.moc"
