#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/DisplayFade.h"
#include "Platform/UI/FullScreenWindow.h"
#include "Platform/UI/View.h"
#include "Platform/UI/WindowController.h"

#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace FullScreenFadeTestFile {

using Platform::DisplayFadeReservation;
namespace DisplayFade = Platform::DisplayFade;

// Goes into full screen as a slideshow does, failing between the two fades when told to.
void enterFullScreen(Platform::FullScreenWindow& window, bool failInBetween)
{
    DisplayFadeReservation reservation(10);
    reservation.fade(0.5, 0, 1, Qt::black);
    if (failInBetween) throw std::runtime_error("no picture");
    window.makeKeyAndOrderFront();
    reservation.fade(0.5, 1, 0, Qt::black);
    reservation.release();
}

// Answers windowShouldClose: as told, counting the questions.
class CloseDelegate : public QObject {
    Q_OBJECT
public:
    bool answer = false;
    int asked = 0;
    Q_INVOKABLE bool windowShouldClose(QObject*)
    {
        ++asked;
        return answer;
    }
};

} // namespace FullScreenFadeTestFile

using namespace FullScreenFadeTestFile;

TEST(FullScreenWindow, CoversTheChosenScreenAboveTheOtherWindows)
{
    QScreen* screen = QGuiApplication::screens().constLast();
    Platform::FullScreenWindow window(screen);
    window.setContentView(new Platform::View);
    window.makeKeyAndOrderFront();
    EXPECT_EQ(window.targetScreen(), screen);
    EXPECT_EQ(window.geometry(), screen->geometry());
    EXPECT_EQ(window.level(), Platform::ScreenSaverWindowLevel);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isKeyWindow());
    EXPECT_EQ(window.contentView()->frame().size(), QSizeF(screen->geometry().size()));

    // Back to the normal level: no longer kept on top, still shown.
    window.setLevel(Platform::NormalWindowLevel);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window.isVisible());
}

TEST(DisplayFade, FullScreenFadesOutAndBackAndAnErrorInBetweenStillEndsClear)
{
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "error between the fades" : "no error");
        Platform::FullScreenWindow window;
        bool threw = false;
        try {
            enterFullScreen(window, fail);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        EXPECT_EQ(threw, fail);
        EXPECT_EQ(window.isVisible(), !fail);
        EXPECT_EQ(DisplayFade::currentBlend(), 0);
        EXPECT_FALSE(DisplayFade::isReserved());
    }
}

TEST(DisplayFade, AReservationNobodyEndsLapsesIntoTheFadeBack)
{
    auto reservation = std::make_unique<DisplayFadeReservation>(10);
    ASSERT_TRUE(reservation->fade(0.5, 0, 1, Qt::black));
    EXPECT_EQ(DisplayFade::currentBlend(), 1);
    EXPECT_EQ(DisplayFade::currentColor(), QColor(Qt::black));
    // The caller forgot the fade back (an early return): the screens stay covered only until the reservation lapses.
    Testing::advance(9.9);
    EXPECT_EQ(DisplayFade::currentBlend(), 1);
    Testing::advance(0.2);
    EXPECT_EQ(DisplayFade::currentBlend(), 0);
    EXPECT_FALSE(reservation->isValid());
    EXPECT_FALSE(reservation->fade(0.5, 0, 1, Qt::black));
    EXPECT_EQ(DisplayFade::currentBlend(), 0);
}

TEST(DisplayFade, OneReservationAtATimeAndFadesThatDoNotWaitRunOnTheClock)
{
    DisplayFadeReservation first(1);
    DisplayFadeReservation second(1);
    EXPECT_TRUE(first.isValid());
    EXPECT_FALSE(second.isValid());
    EXPECT_FALSE(second.fade(0.3, 0, 1, Qt::white));
    EXPECT_EQ(DisplayFade::currentBlend(), 0);

    // A camera flash: to white without waiting, in steps on the run loop.
    ASSERT_TRUE(first.fade(0.3, 0, 1, Qt::white, false));
    EXPECT_EQ(DisplayFade::currentBlend(), 0);
    Testing::advance(0.15);
    EXPECT_GT(DisplayFade::currentBlend(), 0.3);
    EXPECT_LT(DisplayFade::currentBlend(), 0.7);
    Testing::advance(0.2);
    EXPECT_EQ(DisplayFade::currentBlend(), 1);
    EXPECT_EQ(DisplayFade::currentColor(), QColor(Qt::white));
    first.release();
    EXPECT_EQ(DisplayFade::currentBlend(), 0);

    // Released, the displays can be reserved again.
    DisplayFadeReservation third(1);
    EXPECT_TRUE(third.isValid());
}

TEST(WindowClose, TheDelegateMayRefusePerformCloseButNotAClosingController)
{
    struct Case {
        const char* name;
        bool withDelegate;
        bool answer;
        bool closes;
    };
    const Case cases[] = {
        {"no delegate", false, false, true},
        {"delegate agrees", true, true, true},
        {"delegate refuses", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Window window;
        CloseDelegate delegate;
        delegate.answer = c.answer;
        if (c.withDelegate) window.setDelegate(&delegate);
        int willClose = 0;
        QObject observer;
        Platform::NotificationCenter::defaultCenter().addObserver(&observer, Platform::WindowWillCloseNotification,
                                                                  QVariant::fromValue<QObject*>(&window),
                                                                  [&](const Platform::Notification&) { ++willClose; });
        window.makeKeyAndOrderFront();
        window.performClose();
        EXPECT_EQ(window.isVisible(), !c.closes);
        EXPECT_EQ(willClose, c.closes ? 1 : 0);
        EXPECT_EQ(delegate.asked, c.withDelegate ? 1 : 0);
        // Closing without asking (a document closing its windows) always closes.
        window.closeWindow();
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(delegate.asked, c.withDelegate ? 1 : 0);
    }
}

TEST(WindowClose, AControlledWindowAsksItsDelegateWhenTheUserClosesItButNotWhenItsControllerDoes)
{
    for (bool agrees : {false, true}) {
        SCOPED_TRACE(agrees ? "agrees" : "refuses");
        auto* window = new Platform::Window;
        Platform::WindowController controller(window);
        CloseDelegate delegate;
        delegate.answer = agrees;
        window->setDelegate(&delegate);
        controller.showWindow();
        window->close(); // what the close button sends
        EXPECT_EQ(delegate.asked, 1);
        EXPECT_EQ(window->isVisible(), !agrees);
        controller.showWindow();
        controller.close(); // a document closing its windows: nobody is asked
        EXPECT_FALSE(window->isVisible());
        EXPECT_EQ(delegate.asked, 1);
    }
}

#include "FullScreenFadeTest.moc"
