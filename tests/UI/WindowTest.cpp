/*
 * Exercises windows together with what surrounds them: key and main status, sheet queues,
 * children, tint, modal sessions, undo managers and frame changes. The tests drive real Window
 * objects and read the outcome from queries, from callbacks that append to lists, and from
 * recorders that listen to the shared notification center while they live. The key window, the
 * main run loop and the switch for immediate animations are shared by the whole process, so the
 * modal test measures depth relative to its start and the animation test puts the switch back.
 */
#include "Platform/UI/Window.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/UI/Document.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/View.h"
#include "support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <gtest/gtest.h>

using namespace Platform;

namespace WindowTestFile {

// Records the window notifications in order as "name:title".
class Recorder {
public:
    // The object filter is left empty, so one recorder hears both windows and their order relative
    // to each other. The callbacks capture this, so the recorder must stay where it was built.
    Recorder()
    {
        for (const QString& name : {WindowDidBecomeKeyNotification, WindowDidResignKeyNotification, WindowDidBecomeMainNotification,
                                    WindowDidResignMainNotification}) {
            tokens_ << NotificationCenter::defaultCenter().addObserver(nullptr, name, QVariant(), [this, name](const Notification& n) {
                auto* window = qobject_cast<Window*>(n.object.value<QObject*>());
                QString shortName = name;
                // Stripping both ends leaves the middle of the name, such as "BecomeKey", which
                // keeps the expected lists short.
                shortName.remove(QStringLiteral("NSWindowDid"));
                shortName.remove(QStringLiteral("Notification"));
                seen << shortName + QLatin1Char(':') + (window ? window->title() : QStringLiteral("?"));
            });
        }
    }
    ~Recorder()
    {
        // Without this the center would keep calling closures that write into a destroyed
        // recorder.
        for (quint64 token : tokens_) NotificationCenter::defaultCenter().removeObserver(token);
    }
    QStringList seen;

private:
    QList<quint64> tokens_;
};

class SheetWindow : public Window {
public:
    using Window::Window;
};

// Window delegates: one keeping an undo manager of its own, one answering
// none, one without the method.
class OwnUndoDelegate : public QObject {
    Q_OBJECT
public:
    // Q_INVOKABLE puts the method in the meta-object, where it can be found by name on a plain
    // QObject. The argument is kept so the test can check which window asked.
    Q_INVOKABLE Platform::UndoManager* windowWillReturnUndoManager(QObject* window)
    {
        askedBy = window;
        return &manager;
    }
    UndoManager manager;
    QObject* askedBy = nullptr;
};

// Has the method but returns null, which must count as no answer and lead on to the document.
class NoUndoDelegate : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE Platform::UndoManager* windowWillReturnUndoManager(QObject*) { return nullptr; }
};

class SilentDelegate : public QObject {
    Q_OBJECT
};

} // namespace WindowTestFile

using namespace WindowTestFile;

TEST(Window, KeyAndMainFollowTheWindowBroughtForward)
{
    Window first, second;
    first.setTitle(QStringLiteral("first"));
    second.setTitle(QStringLiteral("second"));
    Recorder recorder;
    first.makeKeyAndOrderFront();
    second.makeKeyAndOrderFront();
    EXPECT_EQ(Window::keyWindow(), &second);
    EXPECT_EQ(Window::mainWindow(), &second);
    EXPECT_EQ(Window::orderedWindows(), (QList<Window*>{&second, &first}));
    // Each change is a pair with the old holder first, and key is settled before main. The first
    // window has no predecessor here, so it starts with no resign entries.
    EXPECT_EQ(recorder.seen, (QStringList{QStringLiteral("BecomeKey:first"), QStringLiteral("BecomeMain:first"),
                                          QStringLiteral("ResignKey:first"), QStringLiteral("BecomeKey:second"),
                                          QStringLiteral("ResignMain:first"), QStringLiteral("BecomeMain:second")}));
    // The front window leaving hands key and main to the next one.
    second.orderOut();
    EXPECT_EQ(Window::keyWindow(), &first);
    EXPECT_EQ(Window::mainWindow(), &first);
    EXPECT_EQ(Window::orderedWindows(), QList<Window*>{&first});
}

TEST(Window, SheetsQueueOnOneWindowAndHandBackTheirCodes)
{
    Window window;
    window.setTitle(QStringLiteral("document"));
    window.makeKeyAndOrderFront();
    Window a(QSizeF(200, 100)), b(QSizeF(200, 100));
    QList<int> codes;
    // The handlers fold the code and their own digit into one number: code 5 for the first sheet
    // gives 51, code 7 for the second gives 72. One list thus shows who was called, with what, and
    // in which order.
    window.beginSheet(&a, [&](int code) { codes << code * 10 + 1; });
    window.beginSheet(&b, [&](int code) { codes << code * 10 + 2; });
    EXPECT_EQ(window.attachedSheet(), &a);
    EXPECT_TRUE(b.isSheet()); // queued, waiting for its turn
    EXPECT_FALSE(b.isVisible());
    // A sheet becomes key but never main.
    EXPECT_EQ(Window::keyWindow(), &a);
    EXPECT_EQ(Window::mainWindow(), &window);
    window.endSheet(&a, 5);
    EXPECT_EQ(codes, QList<int>{51});
    EXPECT_EQ(window.attachedSheet(), &b);
    EXPECT_TRUE(b.isVisible());
    EXPECT_FALSE(a.isSheet());
    window.endSheet(&b, 7);
    EXPECT_EQ(codes, (QList<int>{51, 72}));
    EXPECT_EQ(window.attachedSheet(), nullptr);
    EXPECT_EQ(Window::keyWindow(), &window);
    // Ending a sheet that is not attached here does nothing.
    window.endSheet(&a, 9);
    // A repeated call of the first handler would have appended 91, so the size is enough to rule
    // it out.
    EXPECT_EQ(codes.size(), 2);
}

// Alerts and panels begun as sheets wait in the same queue as window sheets.
TEST(Window, ForeignSheetsTakeTheirTurnInTheQueue)
{
    Window window, sheet, later;
    QStringList log;
    window.makeKeyAndOrderFront();
    window.beginSheet(&sheet, [&](int) { log << QStringLiteral("sheet ended"); });
    // For a foreign sheet the window holds only a callback, which it runs when the turn comes.
    window.beginForeignSheet([&] { log << QStringLiteral("alert shown"); });
    window.beginSheet(&later, [&](int) { log << QStringLiteral("later ended"); });
    EXPECT_TRUE(log.isEmpty());
    window.endSheet(&sheet, 1);
    // The finished sheet's handler runs before the next entry in the queue starts.
    EXPECT_EQ(log, (QStringList{QStringLiteral("sheet ended"), QStringLiteral("alert shown")}));
    EXPECT_EQ(window.attachedSheet(), nullptr); // the alert holds the turn
    EXPECT_FALSE(later.isVisible());
    // The turn is released by this call, so whoever shows a foreign sheet must make it, or the
    // sheets behind it keep waiting.
    window.foreignSheetEnded();
    EXPECT_EQ(window.attachedSheet(), &later);
    // A foreign sheet still waiting when the window closes is cancelled, not shown.
    bool shown = false, cancelled = false;
    // The sheet begun before is still attached, so this one cannot get its turn before the close.
    window.beginForeignSheet([&] { shown = true; }, [&] { cancelled = true; });
    window.performClose();
    EXPECT_FALSE(shown);
    EXPECT_TRUE(cancelled);
}

TEST(Window, ClosingEndsQueuedAndAttachedSheetsAndChildren)
{
    Window window, sheet, queued, child;
    QList<int> codes;
    window.makeKeyAndOrderFront();
    window.beginSheet(&sheet, [&](int code) { codes << code; });
    window.beginSheet(&queued, [&](int code) { codes << code; });
    window.addChildWindow(&child);
    // Shown first, so that the check after closing sees the child really disappear.
    child.orderFront();
    window.performClose();
    // The queued sheet gets its handler call too, although its turn never came. Both codes are
    // equal, so the list proves two calls but not their order.
    EXPECT_EQ(codes, (QList<int>{ModalResponseAbort, ModalResponseAbort}));
    EXPECT_FALSE(child.isVisible());
    EXPECT_FALSE(window.isVisible());
}

TEST(Window, TintIsLookedUpThroughParentsAndSheetParents)
{
    Window document, child, sheet, sheetOfSheet;
    // An invalid colour means that neither the window nor anything above it sets a tint.
    EXPECT_FALSE(document.effectiveTintColor().isValid());
    document.setTintColor(QColor(10, 20, 30));
    document.addChildWindow(&child);
    document.beginSheet(&sheet);
    sheet.beginSheet(&sheetOfSheet);
    EXPECT_EQ(child.effectiveTintColor(), QColor(10, 20, 30));
    // The lookup climbs two steps here, from the inner sheet to the outer one and then to the
    // document window.
    EXPECT_EQ(sheetOfSheet.effectiveTintColor(), QColor(10, 20, 30));
    child.setTintColor(Qt::red);
    EXPECT_EQ(child.effectiveTintColor(), QColor(Qt::red));
}

TEST(ModalSession, HoldsDefaultModeDelaysAndReturnsTheStopCode)
{
    RunLoop& loop = RunLoop::main();
    Window panel;
    bool delayed = false, common = false;
    // No real depth is negative, so -1 would reveal that the timer below never ran.
    int depthInside = -1;
    loop.performAfterDelay(nullptr, 0.5, [&] { delayed = true; });
    loop.performAfterDelay(nullptr, 0.5, [&] { common = true; }, RunLoopMode::Common);
    // Running the session blocks, so the checks are queued beforehand and run from inside its
    // event loop. They must also stop the session, or the call would not return.
    QTimer::singleShot(0, [&] {
        depthInside = loop.modalDepth();
        EXPECT_TRUE(ModalSession::isRunning());
        EXPECT_EQ(ModalSession::modalWindow(), &panel);
        // One second passes both 0.5 second deadlines, so only the mode decides which of the two
        // callbacks runs.
        loop.advance(1);
        EXPECT_FALSE(delayed); // waits for the session to end
        EXPECT_TRUE(common);
        ModalSession::stopModalWithCode(3);
    });
    const int depthBefore = loop.modalDepth();
    EXPECT_EQ(ModalSession::runModalForWindow(&panel), 3);
    EXPECT_EQ(depthInside, depthBefore + 1);
    EXPECT_EQ(loop.modalDepth(), depthBefore);
    EXPECT_FALSE(panel.isVisible());
    // No time is added: the held callback is already overdue and runs as soon as the session is
    // gone.
    loop.advance(0);
    EXPECT_TRUE(delayed);
}

TEST(Window, UndoManagerComesFromTheDelegateElseFromTheDocument)
{
    Document document;
    OwnUndoDelegate own;
    NoUndoDelegate none;
    SilentDelegate silent;
    struct Case {
        const char* label;
        QObject* delegate;
        bool withDocument;
        UndoManager* expected;
    };
    // The order of preference is the delegate's answer, then the document's manager, then null.
    // Each row takes away one source and names the one that should be left.
    const Case cases[] = {
        {"own undo manager", &own, true, &own.manager},
        {"delegate answers none", &none, true, document.undoManager()},
        {"delegate without the method", &silent, true, document.undoManager()},
        {"no delegate", nullptr, true, document.undoManager()},
        {"nothing at all", &silent, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A new window for each row keeps the delegate and document of one case out of the next.
        Window sheet;
        sheet.setDelegate(c.delegate);
        if (c.withDocument) sheet.setDocument(&document);
        EXPECT_EQ(sheet.undoManager(), c.expected);
        if (c.delegate == &own) {
            EXPECT_EQ(own.askedBy, &sheet);
        }
    }
    // The delegate is held weakly.
    Window window;
    window.setDocument(&document);
    {
        // The delegate dies at the end of this block while the window lives on. The window must
        // then report no delegate and fall back to the document, not use the old pointer.
        OwnUndoDelegate shortLived;
        window.setDelegate(&shortLived);
        EXPECT_EQ(window.undoManager(), &shortLived.manager);
    }
    EXPECT_EQ(window.delegate(), nullptr);
    EXPECT_EQ(window.undoManager(), document.undoManager());
}

#include "WindowTest.moc"

namespace WindowTestFile {

// The frames the window's resize and move notifications saw, in order.
class FrameRecorder {
public:
    // Listens to this window alone and reads its frame during the notification, so frames in the
    // middle of an animation are kept as they were announced.
    explicit FrameRecorder(Window* window)
    {
        for (const QString& name : {WindowDidResizeNotification, WindowDidMoveNotification})
            tokens_ << NotificationCenter::defaultCenter().addObserver(
                nullptr, name, QVariant::fromValue<QObject*>(window),
                [this, window, name](const Notification&) { seen.append({name, window->frame()}); });
    }
    ~FrameRecorder()
    {
        for (quint64 token : tokens_) NotificationCenter::defaultCenter().removeObserver(token);
    }
    // Looks for one exact pair anywhere in the list; further notifications with other frames do
    // not matter.
    bool heard(const QString& name, const QRectF& frame) const
    {
        return std::any_of(seen.begin(), seen.end(), [&](const auto& s) { return s.first == name && s.second == frame; });
    }
    QList<std::pair<QString, QRectF>> seen;

private:
    QList<quint64> tokens_;
};

qreal screenHeight()
{
    return QGuiApplication::primaryScreen()->geometry().height();
}

} // namespace WindowTestFile

// Frames are in AppKit's screen space (origin at the bottom left of the
// primary screen); setting one, animated or not, ends exactly there under
// the tests' settings and tells the resize and move observers.
TEST(Window, FrameIsInScreenSpaceAndAnimatedFramesEndAtOnceUnderTestSettings)
{
    // With animations on the clock, the animated pass would still be under way when its frame is
    // checked, so the test stops here if the setting is off.
    ASSERT_TRUE(Layer::animationsCompleteImmediately());
    for (const bool animate : {false, true}) {
        SCOPED_TRACE(animate ? "animated" : "direct");
        Window window(QSizeF(200, 100));
        window.setContentView(new View);
        window.setFrame(QRectF(40, 300, 200, 100));
        window.orderFront();
        FrameRecorder recorder(&window);

        // Differs from the starting frame in both origin and size, so a move and a resize are both
        // due.
        const QRectF target(100, 250, 320, 180);
        window.setFrame(target, true, animate);
        EXPECT_FALSE(window.isAnimatingFrame());
        EXPECT_EQ(window.frame(), target);
        // Qt measures y from the top of the screen to the window's top edge. On a screen 1080 high
        // that is 1080 - 250 - 180 = 650.
        EXPECT_EQ(window.geometry(), QRect(100, int(screenHeight()) - 250 - 180, 320, 180));
        EXPECT_EQ(window.contentView()->frame(), QRectF(0, 0, 320, 180));
        EXPECT_TRUE(recorder.heard(WindowDidResizeNotification, target));
        EXPECT_TRUE(recorder.heard(WindowDidMoveNotification, target));
    }
}

// On the clock, the frame passes through the frames between, announcing
// them, and ends exactly; a direct frame meanwhile stops the animation.
TEST(Window, AnimatedFrameMovesOverTheResizeTimeAndADirectFrameStopsIt)
{
    // Kept for the last line to restore. The checks in between are all EXPECT, which carry on
    // after a failure, so that line is still reached.
    const bool wasImmediate = Layer::animationsCompleteImmediately();
    Layer::setAnimationsCompleteImmediately(false);
    Window window(QSizeF(200, 100));
    window.setFrame(QRectF(100, 300, 200, 100));
    window.orderFront();
    const QRectF target(40, 180, 320, 220);   // the farthest edge moves 120 points
    // The left and right edges move 60 points each, the top stays at 400 and the bottom drops from
    // 300 to 180. At 0.2 seconds per 150 points, 120 points take 0.16 seconds.
    EXPECT_DOUBLE_EQ(window.animationResizeTime(target), 0.2 * 120 / 150);

    FrameRecorder recorder(&window);
    window.setFrame(target, true, true);
    EXPECT_TRUE(window.isAnimatingFrame());
    // Starting the animation leaves the frame alone; it changes once the clock advances.
    EXPECT_EQ(window.frame(), QRectF(100, 300, 200, 100));
    // Half of the 0.16 seconds. The checks ask only for values strictly between start and target,
    // so they do not depend on the timing curve.
    Testing::advance(0.08);
    const QRectF between = window.frame();
    EXPECT_GT(between.width(), 200);
    EXPECT_LT(between.width(), 320);
    EXPECT_LT(between.x(), 100);
    EXPECT_GT(between.x(), 40);
    EXPECT_TRUE(recorder.heard(WindowDidResizeNotification, between));
    // Brings the total to 0.18 seconds, just past the end.
    Testing::advance(0.1);
    EXPECT_FALSE(window.isAnimatingFrame());
    EXPECT_EQ(window.frame(), target);

    window.setFrame(QRectF(100, 300, 200, 100), true, true);
    // The way back is also 120 points, so after 0.05 of 0.16 seconds the animation is still
    // running when the direct frame arrives.
    Testing::advance(0.05);
    window.setFrame(QRectF(0, 0, 150, 150));
    EXPECT_FALSE(window.isAnimatingFrame());
    // Long enough for a surviving animation to finish and pull the window back to (100, 300),
    // which the next check would catch.
    Testing::advance(1);
    EXPECT_EQ(window.frame(), QRectF(0, 0, 150, 150));
    Layer::setAnimationsCompleteImmediately(wasImmediate);
}
