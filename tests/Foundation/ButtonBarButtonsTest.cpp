/*
 * Checks the button bar's plain, long-press and pop-up buttons: image and width calculation,
 * drawing, glow, mouse handling and menus. The fixture puts a button into a real window and
 * replaces menu tracking with a chooser that records the menu and picks an item by tag. Actions
 * arrive at BarButtonReceiver, which notes who sent them, while the two delegates supply menus on
 * request. Timers run on Testing::advance, so press lengths and glow phases are exact. The chooser
 * refers to the fixture and has to be removed in TearDown.
 */
#include "Classes/Foundation/ButtonBarButtons.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Window.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>
#include <functional>
#include <vector>

using namespace Platform;

namespace ButtonBarButtonsTestDetail {

// Opaque all over, so a rendered button shows the image colour across the mask. The default 24 by
// 16 gives button images of 28 by 20, two more on every side.
QImage barMask(int width = 24, int height = 16)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    return image;
}

// Receives the buttons' and the items' actions.
class BarButtonReceiver : public QObject {
    Q_OBJECT
public:
    // Plain pointers used for comparison. Tests that delete their button clear this list before
    // the next case.
    QList<QObject*> senders;
    QList<qint64> chosenTags;
    // Actions are given as strings such as "pressed:", so the methods have to be invokable by
    // name; the colon marks the sender argument.
    Q_INVOKABLE void pressed(QObject* sender) { senders << sender; }
    // Qt's moc records parameter types as they are spelled, hence the full Platform:: name even
    // though the namespace is imported above.
    Q_INVOKABLE void choose(Platform::MenuItem* item) { chosenTags << item->tag(); }
};

class BarPopUpDelegate : public QObject {
    Q_OBJECT
public:
    // Handed out as it is and may be null, which stands for having no menu to offer. The delegate
    // does not delete it through this field.
    Platform::Menu* answer = nullptr;
    int asked = 0;
    Q_INVOKABLE Platform::Menu* menuForButtonBarPopUpButton(ButtonBarPopUpButton*)
    {
        ++asked;
        return answer;
    }
};

class BarLongPressDelegate : public QObject {
    Q_OBJECT
public:
    Platform::Menu* answer = nullptr;
    int asked = 0;
    // Noted during the call because the highlight is switched off after the long press and could
    // not be checked later.
    bool highlightedWhenAsked = false;
    Q_INVOKABLE Platform::Menu* longPressButtonRequestsPopUpMenu(ButtonBarLongPressButton* button)
    {
        ++asked;
        highlightedWhenAsked = button->isHighlighted();
        return answer;
    }
};

// Tags start at 1 because a pickTag of 0 means that nothing is chosen. Without a parent the menu
// belongs to the caller until a button's setMenu takes it over.
Menu* barMenuWithTags(BarButtonReceiver* receiver, QObject* parent = nullptr)
{
    auto* menu = new Menu(QStringLiteral("Menu"), parent);
    for (int tag = 1; tag <= 2; ++tag) {
        MenuItem* item = menu->addItemWithTitle(QStringLiteral("Item %1").arg(tag), QStringLiteral("choose:"));
        item->setTag(tag);
        item->setTarget(receiver);
    }
    return menu;
}

// A main window with a flipped-free content view; the chooser records each
// menu shown and picks by tag.
class ButtonBarButtons : public testing::Test {
protected:
    // The window is made main here, since a button's drawing alpha depends on whether its window
    // is the main one.
    void SetUp() override
    {
        window = std::make_unique<Window>(QSizeF(300, 120));
        content = new View(QRectF(0, 0, 300, 120));
        window->setContentView(content);
        window->makeKeyAndOrderFront();
        // Takes the place of interactive menu tracking, which would block the test. Returning null
        // means that the menu was dismissed without a choice.
        Menu::setChooserForTesting([this](Menu* menu) -> MenuItem* {
            shown << menu;
            return pickTag > 0 ? menu->itemWithTag(pickTag) : nullptr;
        });
    }
    void TearDown() override { Menu::setChooserForTesting({}); }

    // Returns the type it was given, so tests can call subclass methods on the result. The frame
    // is in the content view's bottom-up coordinates.
    template <typename T>
    T* place(T* button, const QRectF& frame)
    {
        content->addSubview(button);
        button->setFrame(frame);
        return button;
    }
    Event mouseAt(EventType type, View* view, const QPointF& pointInView) const
    {
        // Events carry window coordinates, so the point is converted from the button's own; a null
        // target view stands for the window.
        return Event::mouseEvent(type, view->convertPointToView(pointInView, nullptr), 0, 42.0, window.get(), 1);
    }
    Event inside(EventType type, View* view) const { return mouseAt(type, view, view->bounds().center()); }

    std::unique_ptr<Window> window;
    View* content = nullptr;
    BarButtonReceiver receiver;
    // Guarded pointers: an entry turns null when its menu is deleted, but still counts towards the
    // list's size.
    QList<QPointer<Menu>> shown;
    qint64 pickTag = 0;
};

} // namespace ButtonBarButtonsTestDetail

using namespace ButtonBarButtonsTestDetail;

TEST_F(ButtonBarButtons, CreationFromAMask)
{
    // Hides the fixture's receiver of the same name, so the sender check sees this button's action
    // alone.
    BarButtonReceiver receiver;
    ButtonBarButton button(barMask(), QStringLiteral("Back"), QStringLiteral("Go back"), &receiver,
                           QStringLiteral("pressed:"));
    EXPECT_TRUE(button.isFlipped());
    EXPECT_EQ(button.frame(), QRectF(0, 0, 20, 100));
    // The mask's 24 by 16 plus 4 each way. The mask itself is kept at its own size.
    EXPECT_EQ(button.normalImage().size(), QSize(28, 20));
    EXPECT_EQ(button.invertedImage().size(), QSize(28, 20));
    EXPECT_EQ(button.maskImage().size(), QSize(24, 16));
    EXPECT_EQ(button.labelFont().pixelSize(), 11);
    EXPECT_EQ(button.toolTip(), "Go back");
    EXPECT_FLOAT_EQ(button.imageInset(), 5.0f);
    EXPECT_EQ(button.imageOffset(), QPointF(0, 0));
    EXPECT_EQ(button.borderStyle(), 0);
    EXPECT_TRUE(button.sendAction());
    EXPECT_EQ(receiver.senders, QList<QObject*>{&button});

    // A new mask has to rebuild both derived images: 40 by 10 becomes 44 by 14.
    button.setMaskImage(barMask(40, 10));
    EXPECT_EQ(button.normalImage().size(), QSize(44, 14));
    EXPECT_EQ(button.invertedImage().size(), QSize(44, 14));
}

// With both an image and a label the wider of the two decides; they are not added together.
TEST_F(ButtonBarButtons, RequiredWidthFromLabelAndImage)
{
    const QFont font = Fonts::systemFontOfSize(11);
    const auto labelWidth = [&](const QString& label) {
        // The text width plus 12, cut down to a whole number. The cast covers the sum, so 30.7 +
        // 12 gives 42.
        return qint64(VLDrawing_StringDrawingHelper::sizeOfString(label, font).width() + 12);
    };
    QImage wide(40, 20, QImage::Format_ARGB32_Premultiplied);
    wide.fill(Qt::black);
    struct Case {
        const char* name;
        QString label;
        QImage image;
        qint64 expected;
    };
    const Case cases[] = {
        {"nothing", QString(), QImage(), 0},
        {"image only", QString(), wide, 32},
        {"short label and image", QStringLiteral("A"), wide, std::max<qint64>(32, labelWidth("A"))},
        {"long label and image", QStringLiteral("Show all relatives"), wide, labelWidth("Show all relatives")},
        {"label only", QStringLiteral("Export"), QImage(), labelWidth("Export")},
    };
    for (const Case& c : cases) {
        ButtonBarButton button(c.image, QImage(), c.label, QString(), nullptr, QString());
        EXPECT_EQ(button.requiredWidth(), c.expected) << c.name;
    }
    // Guards the long-label case: if that text measured 32 or less, the case would no longer show
    // the label winning over the image.
    EXPECT_GT(labelWidth("Show all relatives"), 32);
}

TEST_F(ButtonBarButtons, AlphaFollowsMainWindowEnabledStateAndBorderStyle)
{
    auto* button = place(new ButtonBarButton(barMask(), QString(), QString(), nullptr, QString()), QRectF(0, 0, 30, 22));
    // Exists only to take main status away from the button's window in the cases where main is
    // false.
    Window other(QSizeF(50, 50));
    struct Case {
        bool main, enabled;
        int style;
        qreal alpha;
    };
    // Disabled in a window that is not main has its own value, 0.2, and is not the product of 0.3
    // and 0.35. Border style 1 then multiplies by 0.85: 0.2 becomes 0.17 and 1.0 becomes 0.85.
    const Case cases[] = {
        {true, true, 0, 1.0},   {true, false, 0, 0.3},   {false, true, 0, 0.35},
        {false, false, 0, 0.2}, {false, false, 1, 0.17}, {true, true, 1, 0.85},
    };
    for (const Case& c : cases) {
        (c.main ? window.get() : &other)->makeKeyAndOrderFront();
        button->setEnabled(c.enabled);
        button->setBorderStyle(c.style);
        EXPECT_NEAR(button->drawingAlpha(), c.alpha, 1e-9) << c.main << c.enabled << c.style;
    }
}

TEST_F(ButtonBarButtons, AttachedFloatingWidgetKeepsThePressedLook)
{
    auto* button = place(new ButtonBarButton(barMask(), QString(), QString(), nullptr, QString()), QRectF(0, 0, 40, 30));
    // The darkest point of the image area: dark normal image, light inverted one.
    const auto centreLightness = [&] {
        // Renders the button afresh at each call and reads the middle of its 40 by 30 area, where
        // the opaque mask is drawn.
        return button->cacheDisplayInRect(button->bounds()).pixelColor(20, 15).lightness();
    };
    const int normal = centreLightness();
    EXPECT_LT(normal, 100);

    QObject widget;
    // Sent by name to the button with the widget as sender. The assertion stops the test if the
    // button does not answer this action, as the checks below would mean nothing then.
    ASSERT_TRUE(Menu::sendAction(QStringLiteral("floatingWidgetDidShowAttached:"), button, &widget));
    // Looking down is wider than being highlighted: an attached widget causes the first without
    // touching the second.
    EXPECT_TRUE(button->looksDown());
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_GT(centreLightness(), 200) << "pressed: the inverted image";

    Menu::sendAction(QStringLiteral("floatingWidgetDidCloseAttached:"), button, &widget);
    EXPECT_FALSE(button->looksDown());
    EXPECT_EQ(centreLightness(), normal);

    // With a rounded border the highlight keeps the normal image.
    button->setBorderStyle(1);
    button->highlight(true);
    EXPECT_LT(centreLightness(), 100);
}

TEST_F(ButtonBarButtons, GlowRunsOneTimerAndPulses)
{
    auto* button = place(new ButtonBarButton(barMask(), QString(), QString(), nullptr, QString()), QRectF(0, 0, 40, 30));
    button->setGlows(false); // never glowed: nothing
    EXPECT_FALSE(button->glows());
    // Other timers may already be waiting in the main run loop, so the checks compare with this
    // count instead of 0.
    const int before = RunLoop::main().pendingCount();

    button->setGlows(true);
    // A repeated call while glowing must not add another timer, or the count below would grow by
    // two.
    button->setGlows(true);
    EXPECT_TRUE(button->glows());
    EXPECT_EQ(RunLoop::main().pendingCount(), before + 1) << "one timer";
    EXPECT_FLOAT_EQ(button->glowStrength(), 0.0f);
    // The strength starts at 0 and reaches its peak of 1 after π/7, about 0.449 seconds.
    Testing::advance(M_PI / 7);
    EXPECT_NEAR(button->glowStrength(), 1.0f, 1e-4);
    // Drawing clears the redraw flag, so if it is set again 0.05 seconds later the timer must have
    // done it.
    button->display();
    Testing::advance(0.05);
    EXPECT_TRUE(button->needsDisplay()) << "the timer redraws";

    // Leaving the window stops only the timer.
    button->removeFromSuperview();
    EXPECT_TRUE(button->glows());
    EXPECT_FALSE(button->hasGlowRedrawTimer());
    button->setGlows(true);
    EXPECT_FALSE(button->hasGlowRedrawTimer()) << "YES while glowing does not restart it";
    // Turning the glow off resets the state, and only then does the next setGlows(true) start a
    // timer again, even outside a window.
    button->setGlows(false);
    EXPECT_FALSE(button->glows());
    EXPECT_FLOAT_EQ(button->glowStrength(), 0.0f);
    button->setGlows(true);
    EXPECT_TRUE(button->hasGlowRedrawTimer());
    // Deleted with the timer running: the destructor has to cancel it, which the return to the
    // starting count proves.
    delete button;
    EXPECT_EQ(RunLoop::main().pendingCount(), before);

    // Made from an image: no mask, no glow.
    std::unique_ptr<ButtonBarButton> plain(
        ButtonBarButton::createWithImage(barMask(), QString(), nullptr, QString(), 99));
    // Asking for a glow is accepted quietly and has no effect on a button made without a mask.
    plain->setGlows(true);
    EXPECT_FALSE(plain->glows());
    EXPECT_FALSE(plain->hasGlowRedrawTimer());
    EXPECT_EQ(plain->requiredWidth(), 24) << "the width argument is ignored";
}

TEST_F(ButtonBarButtons, LongPressTimingDecidesBetweenActionAndMenu)
{
    struct Case {
        const char* name;
        bool delegate;
        bool delegateAnswersMenu;
        double hold;
        bool releaseInside;
        int expectedActions;
        int expectedMenus;
    };
    // The hold times lie on both sides of the 0.25 second delay: 0.2 ends as a click, while 0.3
    // asks the delegate. Without a menu to show, the release still sends the action.
    const Case cases[] = {
        {"short press", true, true, 0.2, true, 1, 0},
        {"long press", true, true, 0.3, true, 0, 1},
        {"long press, no menu", true, false, 0.3, true, 1, 0},
        {"no delegate, long hold", false, false, 0.5, true, 1, 0},
        {"release outside", true, true, 0.1, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        receiver.senders.clear();
        receiver.chosenTags.clear();
        pickTag = 2;
        BarLongPressDelegate delegate;
        // The menu is a child of the delegate and goes away with it at the end of the case.
        Menu* menu = barMenuWithTags(&receiver, &delegate);
        delegate.answer = c.delegateAnswersMenu ? menu : nullptr;
        auto* button = place(new ButtonBarLongPressButton(barMask(), QString(), QString(), &receiver,
                                                          QStringLiteral("pressed:")),
                             QRectF(10, 10, 30, 22));
        if (c.delegate) button->setLongPressButtonDelegate(&delegate);

        button->mouseDown(inside(EventType::LeftMouseDown, button));
        EXPECT_TRUE(button->isHighlighted());
        // Lets the press timer fire if the hold is long enough; the menu is then shown and chosen
        // from before this returns.
        Testing::advance(c.hold);
        if (c.hold > ButtonBarLongPressButton::LongPressDelay && c.delegate) {
            EXPECT_EQ(delegate.asked, 1);
            EXPECT_TRUE(delegate.highlightedWhenAsked);
            EXPECT_FALSE(button->isHighlighted()) << "the highlight goes off after the long press";
        }
        // A menu that was shown takes the release itself.
        if (c.expectedMenus == 0)
            button->mouseUp(c.releaseInside ? inside(EventType::LeftMouseUp, button)
                                            : mouseAt(EventType::LeftMouseUp, button, QPointF(60, 5)));
        EXPECT_FALSE(button->isHighlighted());
        // However the press ended, no timer may be left that could fire after the button is
        // deleted below.
        EXPECT_FALSE(button->hasPendingPressTimer());
        EXPECT_EQ(receiver.senders.size(), c.expectedActions);
        if (c.expectedActions) {
            EXPECT_EQ(receiver.senders.first(), button);
        }
        EXPECT_EQ(shown.size(), c.expectedMenus);
        if (c.expectedMenus) {
            EXPECT_EQ(receiver.chosenTags, QList<qint64>{2}) << "the menu's item acts, not the button";
            // The button's middle is 10 + 15 = 25 across and 10 + 11 = 21 up. Qt counts down from
            // the top, so the height becomes 120 - 21 = 99.
            EXPECT_EQ(Menu::lastPopUp().globalPosition,
                      window->mapToGlobal(QPointF(25, 120 - 21)).toPoint())
                << "at the mouse-down that started the press";
        }
        delete button;
    }
}

TEST_F(ButtonBarButtons, LongPressIgnoredWhileDisabledAndReleasedEarly)
{
    BarLongPressDelegate delegate;
    auto* button = place(new ButtonBarLongPressButton(barMask(), QString(), QString(), &receiver,
                                                      QStringLiteral("pressed:")),
                         QRectF(10, 10, 30, 22));
    button->setLongPressButtonDelegate(&delegate);
    button->setEnabled(false);
    // A disabled button neither highlights nor starts the timer, and the release that follows must
    // not act as a click.
    button->mouseDown(inside(EventType::LeftMouseDown, button));
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_FALSE(button->hasPendingPressTimer());
    button->mouseUp(inside(EventType::LeftMouseUp, button));
    EXPECT_TRUE(receiver.senders.isEmpty());

    // A second mouse-down while a timer is pending starts no second one.
    button->setEnabled(true);
    button->mouseDown(inside(EventType::LeftMouseDown, button));
    Testing::advance(0.1);
    button->mouseDown(inside(EventType::LeftMouseDown, button));
    // Now 0.26 seconds after the first press but 0.16 after the second. Had the second press
    // restarted the timer, the delegate would not have been asked yet.
    Testing::advance(0.16);
    EXPECT_EQ(delegate.asked, 1) << "fired 0.25 s after the first press";
    EXPECT_FALSE(button->isHighlighted());
    // Long enough for a second timer to fire if one had been started; the count must stay at 1.
    Testing::advance(1);
    EXPECT_EQ(delegate.asked, 1);
}

TEST_F(ButtonBarButtons, AClickSendsTheActionOnlyWhenReleasedOverTheEnabledButton)
{
    // The button is 40 wide, so x 60 lies beyond its right edge.
    const QPointF outsidePoint(60, 5);
    struct Case {
        const char* name;
        bool enabled;
        std::vector<QPointF> drags; // button coordinates; empty: no drag
        bool releaseInside;
        bool highlightedBeforeRelease;
        int expectedActions;
    };
    // Highlighting follows the drag, while the release point decides about the action. Released
    // outside without a drag, the button is still highlighted until the release and then sends
    // nothing.
    const Case cases[] = {
        {"click", true, {}, true, true, 1},
        {"released outside", true, {}, false, true, 0},
        {"dragged out", true, {outsidePoint}, false, false, 0},
        {"dragged out and back", true, {outsidePoint, QPointF(5, 5)}, true, true, 1},
        {"disabled", false, {}, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        receiver.senders.clear();
        auto* button = place(new ButtonBarButton(barMask(), QStringLiteral("Remove"), QString(), &receiver,
                                                 QStringLiteral("pressed:")),
                             QRectF(10, 10, 40, 30));
        button->setEnabled(c.enabled);
        button->mouseDown(inside(EventType::LeftMouseDown, button));
        // Goes through the points in order, so the highlight checked next belongs to the last one.
        for (const QPointF& point : c.drags) button->mouseDragged(mouseAt(EventType::LeftMouseDragged, button, point));
        EXPECT_EQ(button->isHighlighted(), c.highlightedBeforeRelease) << "pressed looks down only over the button";
        button->mouseUp(c.releaseInside ? inside(EventType::LeftMouseUp, button)
                                        : mouseAt(EventType::LeftMouseUp, button, outsidePoint));
        EXPECT_FALSE(button->isHighlighted());
        ASSERT_EQ(receiver.senders.size(), c.expectedActions);
        if (c.expectedActions) EXPECT_EQ(receiver.senders.first(), button) << "the button is the sender";
        delete button;
    }
}

TEST_F(ButtonBarButtons, APressAndReleaseOfTheWindowSystemSendTheActionOnce)
{
    auto* button = place(new ButtonBarButton(barMask(), QStringLiteral("Edit"), QString(), &receiver,
                                             QStringLiteral("pressed:")),
                         QRectF(10, 10, 40, 30));
    const QPointF local(20, 15);
    // Goes through Qt's event delivery instead of calling mouseDown directly, which covers the
    // translation into the button's own handlers. A handler reached twice would send the action
    // twice.
    QMouseEvent press(QEvent::MouseButtonPress, local, button->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(button, &press);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_TRUE(receiver.senders.isEmpty()) << "nothing happens before the release";
    // The last button argument is the state after the event, hence NoButton for a release of the
    // only pressed button.
    QMouseEvent release(QEvent::MouseButtonRelease, local, button->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(button, &release);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(receiver.senders, QList<QObject*>{button});
}

TEST_F(ButtonBarButtons, PopUpButtonOpensTheDelegatesMenuElseItsOwn)
{
    BarPopUpDelegate delegate;
    auto* button = place(new ButtonBarPopUpButton(barMask(), QString(), QString(), &receiver, QStringLiteral("pressed:")),
                         QRectF(50, 10, 30, 22));
    Menu* own = barMenuWithTags(&receiver);
    // Owned by the delegate, unlike the first menu, which passes to the button in setMenu.
    Menu* offered = barMenuWithTags(&receiver, &delegate);
    button->setMenu(own);
    EXPECT_EQ(own->parent(), button);

    struct Case {
        const char* name;
        bool setDelegate;
        Menu* answer;
        Menu* expected;
    };
    // The delegate is asked first and the button's own menu is the fallback, both when the answer
    // is null and when there is no delegate.
    const Case cases[] = {
        {"delegate's menu", true, offered, offered},
        {"delegate answers nil", true, nullptr, own},
        {"no delegate", false, offered, own},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shown.clear();
        delegate.answer = c.answer;
        button->setDelegate(c.setDelegate ? &delegate : nullptr);
        // The press alone opens the menu, and the chooser answers at once, so no mouse-up follows.
        // With pickTag at 0 no item is chosen.
        button->mouseDown(inside(EventType::LeftMouseDown, button));
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown.first().data(), c.expected);
        EXPECT_FALSE(button->isHighlighted());
    }
    EXPECT_TRUE(receiver.senders.isEmpty()) << "the button never sends its own action";

    // Neither menu: the click only flashes the highlight; disabled: ignored.
    shown.clear();
    button->setDelegate(nullptr);
    // The menu is set again a few lines below, so this relies on the button letting go of it
    // without deleting it.
    button->setMenu(nullptr);
    button->mouseDown(inside(EventType::LeftMouseDown, button));
    EXPECT_TRUE(shown.isEmpty());
    EXPECT_FALSE(button->isHighlighted());
    button->setMenu(own);
    button->setEnabled(false);
    button->mouseDown(inside(EventType::LeftMouseDown, button));
    EXPECT_TRUE(shown.isEmpty());
}

TEST_F(ButtonBarButtons, PopUpMenuOpensTwelvePointsInAndNineAboveTheBottom)
{
    struct Case {
        QRectF frame;
        std::optional<QFont> font;
    };
    const Case cases[] = {
        {QRectF(50, 10, 30, 22), std::nullopt},
        {QRectF(120, 40, 44, 36), Fonts::systemFontOfSize(11)},
    };
    for (const Case& c : cases) {
        auto* button = place(new ButtonBarPopUpButton(barMask(), QString(), QString(), nullptr, QString()), c.frame);
        button->setMenu(barMenuWithTags(&receiver));
        button->setMenuFont(c.font);
        // Counted from the button's lower left corner in the content view: the frame at 50, 10
        // gives 62, 19, and the one at 120, 40 gives 132, 49.
        const QPointF expected(c.frame.x() + 12, c.frame.y() + 9);
        EXPECT_EQ(button->menuLocation(), expected);
        button->mouseDown(inside(EventType::LeftMouseDown, button));
        // The window is 120 high and Qt measures from the top, so 62, 19 becomes 62, 101.
        EXPECT_EQ(Menu::lastPopUp().globalPosition,
                  window->mapToGlobal(QPointF(expected.x(), 120 - expected.y())).toPoint());
        // Without a font of its own the button must leave the menu at its default, read here from
        // a fresh Menu.
        EXPECT_EQ(Menu::lastPopUp().font.pixelSize(), c.font ? 11 : Menu().font().pixelSize());
        delete button;
    }
}

TEST_F(ButtonBarButtons, DropDownTriangleWidensTheMask)
{
    QImage plain(20, 16, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so any alpha found in the widened image comes from the triangle.
    plain.fill(Qt::transparent);
    const QImage widened = ButtonBarPopUpButton::maskWithDropDownTriangle(plain);
    // The triangle adds 16 to the width and leaves the height alone: 20 becomes 36. Its middle
    // column is 20 + 8 = 28.
    ASSERT_EQ(widened.size(), QSize(36, 16));
    // Rows run top-down: the triangle's base is at y 12 (row 4), its tip at y 2 (row 14).
    EXPECT_GT(qAlpha(widened.pixel(28, 5)), 200) << "base, middle";
    EXPECT_GT(qAlpha(widened.pixel(28, 12)), 100) << "towards the tip";
    // Five columns left of the middle, close to the tip, where the shape has already narrowed past
    // this point.
    EXPECT_EQ(qAlpha(widened.pixel(23, 12)), 0) << "beside the tip";
    EXPECT_EQ(qAlpha(widened.pixel(28, 1)), 0) << "above the base";

    // The triangle is added by default; passing false as the last argument keeps the mask at its
    // own width.
    ButtonBarPopUpButton withTriangle(barMask(20, 16), QString(), QString(), nullptr, QString());
    EXPECT_EQ(withTriangle.maskImage().size(), QSize(36, 16));
    ButtonBarPopUpButton without(barMask(20, 16), QString(), QString(), nullptr, QString(), false);
    EXPECT_EQ(without.maskImage().size(), QSize(20, 16));
}

#include "ButtonBarButtonsTest.moc"
