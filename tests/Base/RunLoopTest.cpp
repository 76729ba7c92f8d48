/*
 * Checks how RunLoop orders, deduplicates, cancels and releases delayed calls, timers and
 * end-of-pass calls. Tests schedule closures on the shared loop, move its time with advance() or
 * runUntilIdle(), then compare the labels those closures appended to a list with the expected
 * sequence. Due times are checked as offsets from a start value, so the clock need not begin at
 * zero. The last test drives the loop through a Qt event loop on the real clock and must switch it
 * back afterwards.
 */
#include "Platform/Base/Object.h"
#include "Platform/Base/RunLoop.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QEventLoop>
#include <QObject>
#include <QStringList>
#include <QTimer>

using namespace Platform;

class RunLoopTestPayload : public Object {};

// The shared test main runs RunLoop::main() on the virtual clock and empties
// it between tests.
class RunLoopTest : public ::testing::Test {
protected:
    RunLoop& loop = RunLoop::main();
    QStringList calls;

    // What was called, readable in failure messages.
    std::string called() const { return calls.join(" | ").toStdString(); }
    // Declared after calls, so it is destroyed first: calls still queued on it are dropped before
    // the list they append to goes away.
    QObject context;

    std::function<void()> record(const QString& label)
    {
        return [this, label] { calls << label; };
    }
};

TEST_F(RunLoopTest, VirtualClockRunsCallsInDueOrder)
{
    ASSERT_TRUE(loop.usesVirtualClock());
    const double start = loop.now();
    QList<double> firedAt;
    // The inner closure copies label because the outer parameter refers to a temporary that is
    // gone by the time the call runs.
    auto at = [&](const QString& label) {
        return [&, label] {
            calls << label;
            firedAt << loop.now() - start;
        };
    };
    loop.performAfterDelay(&context, 0.5, at("0.5"));
    loop.performAfterDelay(&context, 0.25, at("0.25 first"));
    loop.performAfterDelay(nullptr, 0.75, at("0.75"));
    loop.performAfterDelay(&context, 0.25, at("0.25 second"));

    // Stops between due times: both 0.25 calls run in the order they were scheduled, 0.5 stays
    // queued, and the clock ends at 0.3 rather than at the last call.
    loop.advance(0.3);
    EXPECT_EQ(called(), "0.25 first | 0.25 second");
    EXPECT_NEAR(loop.now() - start, 0.3, 1e-9);

    loop.advance(1);
    EXPECT_EQ(called(), "0.25 first | 0.25 second | 0.5 | 0.75");
    // Each call sees the clock at its own due time.
    const QList<double> expected{0.25, 0.25, 0.5, 0.75};
    ASSERT_EQ(firedAt.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) EXPECT_NEAR(firedAt[i], expected[i], 1e-9) << "call " << i;
    EXPECT_NEAR(loop.now() - start, 1.3, 1e-9);
    EXPECT_EQ(loop.pendingCount(), 0);
}

TEST_F(RunLoopTest, CallsScheduledByACallRunInTheSameAdvanceWhenDue)
{
    // Runs at 0.25, so the calls it adds fall due at 0.25 and 0.75. Advancing to 0.5 reaches the
    // first of them and leaves the second for runUntilIdle().
    loop.performAfterDelay(&context, 0.25, [&] {
        calls << "first";
        loop.performAfterDelay(&context, 0, record("immediate"));
        loop.performAfterDelay(&context, 0.5, record("later"));
    });
    loop.advance(0.5);
    EXPECT_EQ(called(), "first | immediate");
    loop.runUntilIdle();
    EXPECT_EQ(called(), "first | immediate | later");
}

TEST_F(RunLoopTest, LatestCallWithAKeyWins)
{
    QObject otherContext;
    loop.performAfterDelay(&context, "save", 1, record("first save"));
    loop.performAfterDelay(&context, "reload", 1, record("reload"));
    loop.performAfterDelay(&otherContext, "save", 1, record("other save"));
    // Replaces "first save", as context and key both match; the same key under otherContext is
    // left alone. The replacement is due at 2, so it runs last.
    loop.performAfterDelay(&context, "save", 2, record("second save"));
    const quint64 cancelled = loop.performAfterDelay(&context, 1, record("cancelled by id"));
    loop.cancel(cancelled);

    loop.runUntilIdle();
    EXPECT_EQ(called(), "reload | other save | second save");

    calls.clear();
    loop.performAfterDelay(&context, "save", 1, record("save"));
    loop.performAfterDelay(&context, "reload", 1, record("reload"));
    loop.cancelPreviousPerformRequests(&context, "save");
    loop.runUntilIdle();
    EXPECT_EQ(called(), "reload");
}

TEST_F(RunLoopTest, CancellationByContextSparesOtherContextsAndTimers)
{
    QObject otherContext;
    int ticks = 0;
    auto timer = loop.scheduleTimer(&context, 1, true, [&](Timer&) { ++ticks; });
    loop.performAfterDelay(&context, 1, record("mine"));
    loop.performAfterDelay(&context, "keyed", 1, record("mine keyed"));
    loop.performAfterDelay(&otherContext, 1, record("other"));

    // Without a key this drops the context's delayed calls, keyed or not, but leaves its timer
    // running, so one tick still comes at 1.
    loop.cancelPreviousPerformRequests(&context);
    loop.advance(1);
    EXPECT_EQ(called(), "other");
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(timer->isValid());
}

TEST_F(RunLoopTest, CallHoldsItsCapturesUntilItRunsOrItsContextDies)
{
    Ref<RunLoopTestPayload> ranPayload = make<RunLoopTestPayload>();
    Ref<RunLoopTestPayload> orphanPayload = make<RunLoopTestPayload>();
    auto* doomed = new QObject;
    bool ran = false;
    bool orphanRan = false;
    // Capturing a Ref by value adds a reference, so each payload counts 2: the local variable and
    // the queued call.
    loop.performAfterDelay(&context, 1, [&ran, held = ranPayload] { ran = held.get() != nullptr; });
    loop.performAfterDelay(doomed, 1, [&orphanRan, held = orphanPayload] { orphanRan = true; });
    EXPECT_EQ(ranPayload->retainCount(), 2);
    EXPECT_EQ(orphanPayload->retainCount(), 2);

    // Destroying the context removes its call without running it. The one call still pending is
    // the one on the fixture's context.
    delete doomed;
    EXPECT_EQ(orphanPayload->retainCount(), 1) << "a dead context's call releases what it holds at once";
    EXPECT_EQ(loop.pendingCount(), 1);

    loop.advance(1);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(orphanRan);
    EXPECT_EQ(ranPayload->retainCount(), 1);
}

TEST_F(RunLoopTest, RepeatingTimerFiresOncePerInterval)
{
    const double start = loop.now();
    int ticks = 0;
    auto timer = loop.scheduleTimer(&context, 0.25, true, [&](Timer&) { ++ticks; });
    EXPECT_NEAR(timer->fireDate() - start, 0.25, 1e-9);
    // Ticks at 0.25, 0.5, 0.75 and 1.0: a due time equal to the end of the advance is included.
    // The next is 1.25, so a further 0.2 adds none.
    loop.advance(1);
    EXPECT_EQ(ticks, 4);
    EXPECT_NEAR(timer->fireDate() - start, 1.25, 1e-9);
    loop.advance(0.2);
    EXPECT_EQ(ticks, 4);

    // fire() runs the handler without moving the schedule.
    timer->fire();
    EXPECT_EQ(ticks, 5);
    EXPECT_NEAR(timer->fireDate() - start, 1.25, 1e-9);

    int oneShots = 0;
    auto once = loop.scheduleTimer(nullptr, 0.5, false, [&](Timer&) { ++oneShots; });
    loop.advance(5);
    EXPECT_EQ(oneShots, 1);
    EXPECT_FALSE(once->isValid());
}

TEST_F(RunLoopTest, TimerInvalidatedInsideItsHandlerStops)
{
    int ticks = 0;
    std::weak_ptr<Timer> weak;
    {
        auto timer = loop.scheduleTimer(nullptr, 0.1, true, [&](Timer& t) {
            if (++ticks == 3) t.invalidate();
        });
        // The weak pointer outlives the block's shared one, so after the block only the loop can
        // keep the timer alive.
        weak = timer;
    }
    ASSERT_FALSE(weak.expired()) << "the run loop keeps a scheduled timer alive";
    loop.advance(1);
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(weak.expired()) << "an invalidated timer is released";
    EXPECT_EQ(loop.pendingCount(), 0);
}

TEST_F(RunLoopTest, TimerDiesWithItsContext)
{
    auto* doomed = new QObject;
    int ticks = 0;
    auto timer = loop.scheduleTimer(doomed, 0.1, true, [&](Timer&) { ++ticks; });
    loop.advance(0.25);
    EXPECT_EQ(ticks, 2);
    delete doomed;
    EXPECT_FALSE(timer->isValid());
    loop.advance(1);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(loop.pendingCount(), 0);
}

TEST_F(RunLoopTest, DefaultModeWaitsWhileModalAndCommonModeDoesNot)
{
    const double start = loop.now();
    int ticks = 0;
    auto timer = loop.scheduleTimer(&context, 0.25, true, [&](Timer&) { ++ticks; });
    loop.performAfterDelay(&context, 0.1, record("default"));
    loop.performAfterDelay(&context, 0.2, record("common"), RunLoopMode::Common);

    loop.enterModal();
    // Modal entries nest, so two leaves are needed before default-mode work may run again.
    loop.enterModal();
    EXPECT_EQ(loop.modalDepth(), 2);
    loop.advance(1);
    EXPECT_EQ(called(), "common");
    EXPECT_EQ(ticks, 0);

    loop.leaveModal();
    loop.advance(0);
    EXPECT_EQ(called(), "common") << "still modal at depth 1";

    loop.leaveModal();
    // Advancing by zero runs overdue work without moving the clock. At depth 0 the call due at 0.1
    // and the timer due at 0.25 both get their turn.
    loop.advance(0);
    EXPECT_EQ(called(), "common | default");
    // A timer held back fires once, then resumes at the next multiple of its interval.
    EXPECT_EQ(ticks, 1);
    EXPECT_NEAR(timer->fireDate() - start, 1.25, 1e-9);
}

TEST_F(RunLoopTest, EndOfPassCallsAreDeduplicatedPerContextAndKey)
{
    QObject otherContext;
    loop.callAtEndOfPass(&context, "process", record("process"));
    // Dropped: here the first call queued under a key stays, the reverse of performAfterDelay(),
    // where the latest one replaces it.
    loop.callAtEndOfPass(&context, "process", record("process again"));
    loop.callAtEndOfPass(&otherContext, "process", record("other process"));
    loop.callAtEndOfPass(&context, QString(), record("unkeyed"));
    // A null key takes no part in deduplication, so both unkeyed calls stay. That makes 5 pending:
    // process, other process, two unkeyed and chain.
    loop.callAtEndOfPass(&context, QString(), record("unkeyed again"));
    loop.callAtEndOfPass(&context, "chain", [&] {
        calls << "chain";
        // Queued while flushing: runs in the same flush, and may reuse its key.
        loop.callAtEndOfPass(&context, "chain", record("chained"));
    });
    EXPECT_EQ(loop.pendingCount(), 5);

    loop.flushEndOfPass();
    EXPECT_EQ(called(), "process | other process | unkeyed | unkeyed again | chain | chained");
    EXPECT_EQ(loop.pendingCount(), 0);

    calls.clear();
    loop.callAtEndOfPass(&context, "process", record("next pass"));
    loop.flushEndOfPass();
    EXPECT_EQ(called(), "next pass");
}

TEST_F(RunLoopTest, AdvanceEndsAPassAfterEachCall)
{
    loop.callAtEndOfPass(&context, "pass", record("pending pass"));
    // Both delayed calls are due at 1, yet the end-of-pass call queued by the first runs before
    // the second, since a pass ends between them.
    loop.performAfterDelay(&context, 1, [&] {
        calls << "first";
        loop.callAtEndOfPass(&context, "pass", record("pass after first"));
    });
    loop.performAfterDelay(&context, 1, record("second"));
    auto* doomed = new QObject;
    loop.callAtEndOfPass(doomed, QString(), record("dead context"));
    delete doomed;

    loop.advance(1);
    EXPECT_EQ(called(), "pending pass | first | pass after first | second");
}

TEST_F(RunLoopTest, RunUntilIdleStopsAtItsBound)
{
    const double start = loop.now();
    int ticks = 0;
    loop.scheduleTimer(nullptr, 1, true, [&](Timer&) { ++ticks; });
    // A repeating timer never lets the loop go idle, so the argument ends the run after 10 virtual
    // seconds, with the last tick exactly on the bound.
    loop.runUntilIdle(10);
    EXPECT_EQ(ticks, 10);
    EXPECT_NEAR(loop.now() - start, 10, 1e-9);
}

TEST_F(RunLoopTest, UnbalancedLeaveModalIsLoggedAndIgnored)
{
    loop.leaveModal();
    EXPECT_EQ(loop.modalDepth(), 0);
    EXPECT_TRUE(Testing::logContains("leaveModal called without a matching enterModal"));
}

TEST_F(RunLoopTest, RealClockFiresThroughTheEventLoop)
{
    const double before = loop.now();
    loop.setVirtualClock(false);
    EXPECT_GE(loop.now(), before) << "switching clocks never goes back in time";

    QEventLoop eventLoop;
    bool fired = false;
    bool endOfPassRan = false;
    int ticks = 0;
    loop.performAfterDelay(&context, 0.02, [&] {
        fired = true;
        // Quitting from the end-of-pass call keeps exec() going until both steps have happened. If
        // the 5-second fallback ends it first, a flag is still false and the test fails.
        loop.callAtEndOfPass(&context, "after", [&] {
            endOfPassRan = true;
            eventLoop.quit();
        });
    });
    auto timer = loop.scheduleTimer(&context, 0.005, true, [&](Timer&) { ++ticks; }, RunLoopMode::Common);
    QTimer::singleShot(5000, &eventLoop, &QEventLoop::quit); // a safety net, not a timing assertion
    eventLoop.exec();
    timer->invalidate();
    // Restores the mode the other tests rely on, after the repeating timer has been stopped.
    loop.setVirtualClock(true);

    EXPECT_TRUE(fired);
    EXPECT_TRUE(endOfPassRan);
    EXPECT_GE(ticks, 1);
}
