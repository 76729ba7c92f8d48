/*
 * Exercises a proxy that lets a worker thread drive a progress window living on the main thread.
 * Worker calls are queued and reach the recording window when the main thread runs its event
 * queue, so the tests pump that queue themselves before they look at what was recorded. Cancelling
 * travels the other way: a press on the window sets a flag the worker can poll and runs the
 * worker's action on the main thread. The window is declared before the proxy that points to it,
 * so it outlives the proxy.
 */
#include "OrvantaCore/Services/ProgressWindowProtocol.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <thread>

namespace {

// Runs the main thread's queue until the condition holds (or a generous limit).
bool progressProxyTestSpinUntil(const std::function<bool()>& done)
{
    // The limit is 20000 ms of wall time. The condition is tested before the time, so a condition
    // that already holds succeeds without pumping.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 20000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    // One more pass delivers what was still queued when the condition turned true, so a late extra
    // call would show up in the recording too.
    QCoreApplication::processEvents();
    return true;
}

} // namespace

TEST(ProgressProxy, ForwardsCallsFromAWorkerInOrderOnTheMainThread)
{
    RecordingProgressWindow window;
    ProgressWindowProxy proxy(&window);
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        proxy.open();
        proxy.setHeadlineTextString(QStringLiteral("Importing"));
        proxy.setProgress(-1);
        proxy.setIcon(QStringLiteral("DocIcon"));
        proxy.setInformativeTextString(QStringLiteral("step 1"));
        proxy.setProgress(10);
        proxy.setProgressTextUnderIndicator(QStringLiteral("persons"));
        proxy.setProgress(20);
        proxy.close();
        finished = true;
    });
    // Joining before the queue is pumped proves that the worker's calls don't wait for the main
    // thread; if they did, this line would deadlock.
    worker.join();
    // Nothing reaches the window before the main thread runs its queue.
    EXPECT_TRUE(window.calls().size() <= 1); // only the cancel action the proxy installed
    ASSERT_TRUE(progressProxyTestSpinUntil([&] { return window.callNames().contains(QStringLiteral("close")); }));

    QStringList names = window.callNames();
    // The proxy installs its own cancel action on the window, a call the worker didn't make, so it
    // is left out of the comparison.
    names.removeAll(QStringLiteral("setCancelAction"));
    EXPECT_EQ(names, (QStringList{"open", "setHeadlineTextString", "setProgress", "setIcon", "setInformativeTextString",
                                  "setProgress", "setProgressTextUnderIndicator", "setProgress", "close"}));
    // Another call stands between -1, 10 and 20 in the worker, so none of them may be merged away.
    EXPECT_EQ(window.progressValues(), (QList<float>{-1.f, 10.f, 20.f}));
    for (const auto& call : window.calls()) EXPECT_TRUE(call.onMainThread) << call.name.toStdString();
    EXPECT_EQ(proxy.progress(), 20.f);
}

TEST(ProgressProxy, CoalescesRapidProgressAndKeepsTheLastValue)
{
    RecordingProgressWindow window;
    ProgressWindowProxy proxy(&window);
    std::thread worker([&] {
        // Reports 10001 values, from 0 to 100 in steps of 0.01, far faster than a window needs
        // them.
        for (int i = 0; i <= 10000; ++i) proxy.setProgress(float(i) / 100.f);
        proxy.setHeadlineTextString(QStringLiteral("done"));
    });
    // The main thread drains its queue while the worker reports.
    ASSERT_TRUE(progressProxyTestSpinUntil([&] { return window.callNames().contains(QStringLiteral("setHeadlineTextString")); }));
    worker.join();
    const QList<float> values = window.progressValues();
    ASSERT_FALSE(values.isEmpty());
    // Fewer than half of the reports may reach the window. Which ones do depends on timing, so the
    // test fixes just the bound, the rising order and the final 100.
    EXPECT_LT(values.size(), 5000);
    EXPECT_EQ(values.last(), 100.f);
    for (qsizetype i = 1; i < values.size(); ++i) EXPECT_LT(values[i - 1], values[i]);
    // The value shown before the headline is the last one reported before it.
    EXPECT_EQ(window.callNames().last(), QStringLiteral("setHeadlineTextString"));
}

TEST(ProgressProxy, CancelSetsTheFlagAndRunsTheWorkersActionOnTheMainThread)
{
    RecordingProgressWindow window;
    ProgressWindowProxy proxy(&window);
    ASSERT_TRUE(window.hasCancelAction());
    std::atomic<bool> actionOnMainThread{false};
    std::atomic<int> actionRuns{0};
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> actionSet{false};
    std::thread worker([&] {
        proxy.setCancelAction([&] {
            actionOnMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            ++actionRuns;
        });
        actionSet = true;
        // Polls about once a millisecond and gives up after 20000 rounds, so a lost cancel fails
        // the test instead of hanging it.
        for (int i = 0; i < 20000 && !proxy.isCancelled(); ++i) QThread::msleep(1);
        sawCancel = proxy.isCancelled();
    });
    while (!actionSet) QThread::msleep(1);
    EXPECT_FALSE(proxy.isCancelled());
    window.pressCancel(); // the user presses the window's cancel button
    worker.join();
    EXPECT_TRUE(sawCancel);
    // The test pumps no events after the press, so the action has to have run by the time the
    // worker is joined.
    EXPECT_EQ(actionRuns, 1);
    EXPECT_TRUE(actionOnMainThread);
}

TEST(ProgressProxy, StopsForwardingWhenTheGuardingObjectIsGone)
{
    RecordingProgressWindow window;
    auto guard = std::make_unique<QObject>();
    ProgressWindowProxy proxy(&window, guard.get());
    proxy.setHeadlineTextString(QStringLiteral("before"));
    QCoreApplication::processEvents();
    // From here on the proxy must drop calls although the window itself is still alive; the guard
    // alone decides.
    guard.reset();
    proxy.setHeadlineTextString(QStringLiteral("after"));
    proxy.setProgress(50);
    QCoreApplication::processEvents();
    QStringList texts;
    for (const auto& call : window.calls())
        if (call.name == QLatin1String("setHeadlineTextString")) texts.append(call.value.toString());
    EXPECT_EQ(texts, QStringList{"before"});
    EXPECT_TRUE(window.progressValues().isEmpty());
}
