#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Sound.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Platform;

namespace ModalSessionTestFile {

// Receives the buttons' actions; onPress runs inside the action.
class Actions : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void pressed(QObject* sender)
    {
        senders << sender;
        if (onPress) onPress();
    }
    QList<QObject*> senders;
    std::function<void()> onPress;
};

// A window holding one button that sends "pressed:" to actions.
struct ButtonWindow {
    ButtonWindow(const QString& title, Actions* actions) : window(QSizeF(240, 120))
    {
        window.setTitle(title);
        window.setContentView(new View);
        button = new Button(QRectF(10, 10, 80, 24));
        window.contentView()->addSubview(button);
        button->setTarget(actions);
        button->setAction(QStringLiteral("pressed:"));
    }
    Window window;
    Button* button = nullptr;
};

// Input queued as the window system queues it, for runModalSession to dispatch.
void postClick(QWidget* widget)
{
    const QPointF centre(widget->width() / 2.0, widget->height() / 2.0);
    const QPointF global = widget->mapToGlobal(centre);
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                                        Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(widget, new QMouseEvent(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
}

void postSpace(QWidget* widget)
{
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
    QCoreApplication::postEvent(widget, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
}

// What the shortcut map sends an action whose key was pressed.
void postShortcut(QAction* action)
{
    QCoreApplication::postEvent(action, new QShortcutEvent(action->shortcut(), 0));
}

// Counts the times it is drawn.
class CountingView : public View {
public:
    using View::View;
    void drawRect(const QRectF&) override { ++draws; }
    int draws = 0;
};

} // namespace ModalSessionTestFile

using namespace ModalSessionTestFile;

// Between begin and end, the session's window (and the sheet begun on it)
// takes clicks and keys; the window the session's sheet hangs on, another
// window and a shortcut of another window's menu are refused with a beep and
// act on nothing. After the end the same input works again.
TEST(ModalSession, InputReachesOnlyTheSessionsWindowAndItsSheetsUntilTheEnd)
{
    Actions actions;
    ButtonWindow document(QStringLiteral("document"), &actions);
    ButtonWindow other(QStringLiteral("other"), &actions);
    ButtonWindow progress(QStringLiteral("progress"), &actions);
    ButtonWindow question(QStringLiteral("question"), &actions);
    auto* bar = new QMenuBar;
    QAction* command = bar->addMenu(QStringLiteral("File"))->addAction(QStringLiteral("Export"));
    command->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    bool commandTriggered = false;
    QObject::connect(command, &QAction::triggered, [&] { commandTriggered = true; });
    other.window.setMenuBar(bar);
    other.window.orderFront();
    document.window.makeKeyAndOrderFront();
    document.window.beginSheet(&progress.window);

    const int depthBefore = RunLoop::main().modalDepth();
    const ModalSession::Session session = ModalSession::beginModalSessionForWindow(&progress.window);
    ASSERT_TRUE(session.isValid());
    EXPECT_EQ(RunLoop::main().modalDepth(), depthBefore + 1);
    EXPECT_EQ(ModalSession::modalWindow(), &progress.window);
    EXPECT_TRUE(progress.window.isKeyWindow());
    progress.window.beginSheet(&question.window);

    struct Case {
        const char* label;
        std::function<void()> deliver;
        QObject* receiver;   // the button it would press, or null for the shortcut
        bool accepted;
    };
    const Case cases[] = {
        {"click on the session's window", [&] { postClick(progress.button); }, progress.button, true},
        {"space on the session's window", [&] { postSpace(progress.button); }, progress.button, true},
        {"click on the sheet begun on it", [&] { postClick(question.button); }, question.button, true},
        {"click on the window it hangs on", [&] { postClick(document.button); }, document.button, false},
        {"click on another window", [&] { postClick(other.button); }, other.button, false},
        {"space on another window", [&] { postSpace(other.button); }, other.button, false},
        {"another window's menu shortcut", [&] { postShortcut(command); }, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        actions.senders.clear();
        commandTriggered = false;
        const quint64 beeps = beepCountForTesting();
        c.deliver();
        EXPECT_EQ(ModalSession::runModalSession(session), ModalResponseContinue);
        if (c.accepted) {
            EXPECT_EQ(actions.senders, QList<QObject*>{c.receiver});
            EXPECT_EQ(beepCountForTesting(), beeps);
        } else {
            EXPECT_TRUE(actions.senders.isEmpty());
            EXPECT_FALSE(commandTriggered);
            EXPECT_EQ(beepCountForTesting(), beeps + 1);   // one beep for the refused act
        }
    }

    progress.window.endSheet(&question.window);
    ModalSession::endModalSession(session);
    EXPECT_FALSE(ModalSession::isRunning());
    EXPECT_EQ(RunLoop::main().modalDepth(), depthBefore);
    EXPECT_TRUE(progress.window.isVisible());   // the caller closes it

    // Input is normal again.
    actions.senders.clear();
    const quint64 beeps = beepCountForTesting();
    postClick(other.button);
    postShortcut(command);
    QCoreApplication::processEvents();
    EXPECT_EQ(actions.senders, QList<QObject*>{other.button});
    EXPECT_TRUE(commandTriggered);
    EXPECT_EQ(beepCountForTesting(), beeps);
}

// runModalSession answers "continue" while the session runs and the stop or
// abort code once an action dispatched by it (or anything else) ended it;
// meanwhile windows keep painting and default-mode delays wait for the end.
TEST(ModalSession, RunAnswersContinueUntilStoppedWhileWindowsPaintAndDelaysWait)
{
    struct Case {
        const char* label;
        std::function<void()> stop;
        int expected;
    };
    const Case cases[] = {
        {"stop", [] { ModalSession::stopModal(); }, ModalResponseStop},
        {"abort", [] { ModalSession::abortModal(); }, ModalResponseAbort},
        {"stop with a code", [] { ModalSession::stopModalWithCode(7); }, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Actions actions;
        ButtonWindow progress(QStringLiteral("progress"), &actions);
        Window document(QSizeF(200, 100));
        auto* painted = new CountingView;
        document.setContentView(painted);
        document.orderFront();
        QCoreApplication::processEvents();
        bool delayed = false;
        RunLoop::main().performAfterDelay(nullptr, 0.1, [&] { delayed = true; });

        const ModalSession::Session session = ModalSession::beginModalSessionForWindow(&progress.window);
        EXPECT_EQ(ModalSession::runModalSession(session), ModalResponseContinue);
        const int drawsBefore = painted->draws;
        painted->setNeedsDisplay(true);
        EXPECT_EQ(ModalSession::runModalSession(session), ModalResponseContinue);
        EXPECT_GT(painted->draws, drawsBefore);   // the blocked window still paints
        Testing::advance(1);
        EXPECT_FALSE(delayed);

        actions.onPress = c.stop;
        postClick(progress.button);
        EXPECT_EQ(ModalSession::runModalSession(session), c.expected);
        EXPECT_EQ(ModalSession::runModalSession(session), c.expected);   // stays ended until ended
        ModalSession::endModalSession(session);
        Testing::advance(0);
        EXPECT_TRUE(delayed);
    }
}

// Sessions nest with application-modal runs; stop acts on the innermost.
// Misuse is logged, never a crash: running an outer session, ending one
// that is not the innermost (it ends all the same), a stale handle, no window.
TEST(ModalSession, SessionsNestAndMisuseIsLogged)
{
    Actions actions;
    ButtonWindow outer(QStringLiteral("outer"), &actions);
    ButtonWindow inner(QStringLiteral("inner"), &actions);
    ButtonWindow panel(QStringLiteral("panel"), &actions);
    const int depthBefore = RunLoop::main().modalDepth();

    const ModalSession::Session outerSession = ModalSession::beginModalSessionForWindow(&outer.window);
    const ModalSession::Session innerSession = ModalSession::beginModalSessionForWindow(&inner.window);
    EXPECT_EQ(ModalSession::modalWindow(), &inner.window);
    EXPECT_EQ(RunLoop::main().modalDepth(), depthBefore + 2);

    // Only the innermost session's window takes input.
    postClick(outer.button);
    postClick(inner.button);
    EXPECT_EQ(ModalSession::runModalSession(innerSession), ModalResponseContinue);
    EXPECT_EQ(actions.senders, QList<QObject*>{inner.button});

    // An application-modal run inside the session: its window takes the
    // input, and its stop leaves the session running.
    actions.senders.clear();
    actions.onPress = [] { ModalSession::stopModalWithCode(5); };
    QTimer::singleShot(0, [&] {
        postClick(inner.button);
        postClick(panel.button);
    });
    EXPECT_EQ(ModalSession::runModalForWindow(&panel.window), 5);
    EXPECT_EQ(actions.senders, QList<QObject*>{panel.button});
    actions.onPress = nullptr;
    EXPECT_EQ(ModalSession::modalWindow(), &inner.window);
    EXPECT_EQ(ModalSession::runModalSession(innerSession), ModalResponseContinue);

    Testing::clearCapturedLog();
    EXPECT_EQ(ModalSession::runModalSession(outerSession), ModalResponseAbort);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("runModalSession: the session is not the innermost one")));
    ModalSession::endModalSession(outerSession);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("endModalSession: the session is not the innermost one")));
    EXPECT_EQ(ModalSession::modalWindow(), &inner.window);
    EXPECT_EQ(RunLoop::main().modalDepth(), depthBefore + 1);

    ModalSession::endModalSession(innerSession);
    EXPECT_FALSE(ModalSession::isRunning());
    EXPECT_EQ(RunLoop::main().modalDepth(), depthBefore);

    Testing::clearCapturedLog();
    ModalSession::endModalSession(innerSession);
    EXPECT_EQ(ModalSession::runModalSession(innerSession), ModalResponseAbort);
    EXPECT_FALSE(ModalSession::beginModalSessionForWindow(nullptr).isValid());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("endModalSession: no such session")));
    EXPECT_TRUE(Testing::logContains(QStringLiteral("runModalSession: no such session")));
    EXPECT_TRUE(Testing::logContains(QStringLiteral("beginModalSessionForWindow: no window")));
    EXPECT_EQ(RunLoop::main().modalDepth(), depthBefore);
}

#include "ModalSessionTest.moc"
