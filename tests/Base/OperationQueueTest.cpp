#include "Platform/Base/OperationQueue.h"
#include "Platform/Base/RunLoop.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <gtest/gtest.h>

using namespace Platform;

namespace OperationQueueTestFile {

// Work that holds its worker until the test lets it go, counting how many
// such jobs run at once.
struct Gate {
    QSemaphore permits;
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::atomic<int> started{0};

    void pass()
    {
        ++started;
        const int now = ++running;
        int seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {}
        // Bounded, so that a broken queue fails the test instead of hanging it.
        permits.tryAcquire(1, 10000);
        --running;
    }
};

// Waits (up to 10 s) until condition holds, as workers run on their own.
template <typename Condition>
bool eventually(Condition condition)
{
    QDeadlineTimer deadline(10000);
    while (!condition()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(1);
    }
    return true;
}

// Hands what the workers finished to the main thread: Qt's queued calls,
// then the run loop on the virtual clock.
void deliverResults()
{
    QCoreApplication::processEvents();
    RunLoop::main().advance(0);
}

} // namespace OperationQueueTestFile

using namespace OperationQueueTestFile;

TEST(OperationQueue, RunsNoMoreThanTheMaximumAtOnce)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(2);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), 2);
    Gate gate;
    for (int i = 0; i < 6; ++i) queue.addOperation([&gate](const Operation&) { gate.pass(); });
    ASSERT_TRUE(eventually([&] { return gate.running.load() == 2; }));
    QThread::msleep(30); // a third would have started by now
    EXPECT_EQ(gate.started.load(), 2);
    EXPECT_EQ(queue.operationCount(), 6);
    gate.permits.release(6);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(gate.started.load(), 6);
    EXPECT_EQ(gate.peak.load(), 2);
    EXPECT_EQ(queue.operationCount(), 0);

    // Out-of-range counts mean one at a time.
    queue.setMaxConcurrentOperationCount(0);
    EXPECT_EQ(queue.maxConcurrentOperationCount(), 1);
    Gate single;
    for (int i = 0; i < 3; ++i) queue.addOperation([&single](const Operation&) { single.pass(); });
    single.permits.release(3);
    queue.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(single.peak.load(), 1);
    EXPECT_EQ(single.started.load(), 3);
}

// Cancelled while queued: its work never runs and its result never comes;
// the others go on.
TEST(OperationQueue, OperationsCancelledWhileQueuedNeverRun)
{
    OperationQueue queue;
    queue.setMaxConcurrentOperationCount(1);
    QObject receiver;
    Gate gate;
    QStringList ran;
    QStringList delivered;
    QMutex ranMutex;
    const auto job = [&](const QString& name) {
        return [&, name](const Operation&) {
            if (name == QStringLiteral("first")) gate.pass();
            QMutexLocker lock(&ranMutex);
            ran << name;
            return name;
        };
    };
    const auto collect = [&](QString name) { delivered << name; };
    auto first = queue.addOperation(job(QStringLiteral("first")), &receiver, collect);
    auto second = queue.addOperation(job(QStringLiteral("second")), &receiver, collect);
    auto third = queue.addOperation(job(QStringLiteral("third")), &receiver, collect);
    auto fourth = queue.addOperation(job(QStringLiteral("fourth")), &receiver, collect);
    ASSERT_TRUE(eventually([&] { return first->isExecuting(); }));
    EXPECT_EQ(second->state(), Operation::State::Queued);
    second->cancel();
    gate.permits.release();
    queue.waitUntilAllOperationsAreFinished();
    deliverResults();
    EXPECT_EQ(ran, QStringList({QStringLiteral("first"), QStringLiteral("third"), QStringLiteral("fourth")}));
    EXPECT_EQ(delivered, QStringList({QStringLiteral("first"), QStringLiteral("third"), QStringLiteral("fourth")}));
    EXPECT_TRUE(second->isCancelled());
    EXPECT_TRUE(second->isFinished());

    // cancelAllOperations: the queued ones never start.
    ran.clear();
    delivered.clear();
    Gate hold;
    auto running = queue.addOperation([&hold](const Operation& op) {
        hold.pass();
        return op.isCancelled();
    }, &receiver, [&](bool sawCancel) { delivered << (sawCancel ? QStringLiteral("saw cancel") : QStringLiteral("?")); });
    auto queued = queue.addOperation(job(QStringLiteral("queued")), &receiver, collect);
    ASSERT_TRUE(eventually([&] { return running->isExecuting(); }));
    queue.cancelAllOperations();
    hold.permits.release();
    queue.waitUntilAllOperationsAreFinished();
    deliverResults();
    EXPECT_TRUE(ran.isEmpty());
    // The running one saw the cancel; its result was dropped all the same.
    EXPECT_TRUE(delivered.isEmpty());
    EXPECT_TRUE(running->isCancelled());
    EXPECT_TRUE(queued->isFinished());
}

// Results come on the main thread, through the run loop, and only to a
// receiver that still exists and an operation not cancelled meanwhile.
TEST(OperationQueue, ResultsReachTheMainThreadThroughTheRunLoopAndDieWithTheReceiver)
{
    OperationQueue queue;
    auto receiver = std::make_unique<QObject>();
    QList<int> results;
    QThread* workerThread = nullptr;
    QThread* deliveredOn = nullptr;
    queue.addOperation(
        [&workerThread](const Operation&) {
            workerThread = QThread::currentThread();
            return 42;
        },
        receiver.get(),
        [&](int value) {
            results << value;
            deliveredOn = QThread::currentThread();
        });
    queue.waitUntilAllOperationsAreFinished();
    QCoreApplication::processEvents();
    EXPECT_TRUE(results.isEmpty()); // not before the run loop turns
    RunLoop::main().advance(0);
    EXPECT_EQ(results, QList<int>({42}));
    EXPECT_EQ(deliveredOn, QCoreApplication::instance()->thread());
    EXPECT_NE(workerThread, deliveredOn);

    // Gone while the result waits in the run loop, cancelled while it waits
    // there, gone before the result left the worker: nothing arrives.
    results.clear();
    QObject stays;
    queue.addOperation([](const Operation&) { return 1; }, receiver.get(), [&](int v) { results << v; });
    auto waiting = queue.addOperation([](const Operation&) { return 2; }, &stays, [&](int v) { results << v; });
    queue.waitUntilAllOperationsAreFinished();
    QCoreApplication::processEvents();
    EXPECT_EQ(RunLoop::main().pendingCount(), 2);
    receiver.reset();
    waiting->cancel();
    auto other = std::make_unique<QObject>();
    queue.addOperation([](const Operation&) { return 3; }, other.get(), [&](int v) { results << v; });
    queue.waitUntilAllOperationsAreFinished();
    other.reset();
    deliverResults();
    EXPECT_TRUE(results.isEmpty());
    EXPECT_EQ(RunLoop::main().pendingCount(), 0);
}

// Results arrive while a modal session holds the default-mode calls back.
TEST(OperationQueue, ResultsArriveDuringModalSessions)
{
    OperationQueue queue;
    QObject receiver;
    QList<int> results;
    RunLoop::main().enterModal();
    queue.addOperation([](const Operation&) { return 7; }, &receiver, [&](int v) { results << v; });
    queue.waitUntilAllOperationsAreFinished();
    deliverResults();
    RunLoop::main().leaveModal();
    EXPECT_EQ(results, QList<int>({7}));
}

// Destroying the queue waits for the running work and drops the queued.
TEST(OperationQueue, DestroyingTheQueueDropsWhatIsQueued)
{
    std::atomic<int> ran{0};
    Gate gate;
    std::vector<std::shared_ptr<Operation>> queued;
    std::unique_ptr<QThread> releaser;
    {
        OperationQueue queue;
        queue.setMaxConcurrentOperationCount(1);
        queue.addOperation([&](const Operation&) {
            gate.pass();
            ++ran;
        });
        for (int i = 0; i < 3; ++i) queued.push_back(queue.addOperation([&](const Operation&) { ++ran; }));
        ASSERT_TRUE(eventually([&] { return gate.running.load() == 1; }));
        // The running job ends only once the destructor has cancelled the rest.
        releaser.reset(QThread::create([&] {
            eventually([&] { return queued.back()->isCancelled(); });
            gate.permits.release();
        }));
        releaser->start();
    }
    releaser->wait();
    EXPECT_EQ(ran.load(), 1);
    for (const auto& op : queued) EXPECT_TRUE(op->isFinished());
}
