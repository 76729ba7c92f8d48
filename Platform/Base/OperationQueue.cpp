/*
 * Runs closures on a private thread pool and carries their results back to the main thread. Both
 * ways of adding work meet in addDeliveringOperation, whose worker closure moves the operation
 * from Queued through Executing to Finished and gets back a second closure that holds the result.
 * That one is queued to this object, passes through deliver and ends in the main run loop, with
 * cancellation checked again at each hop. The mutex guards the list of unfinished operations,
 * while the state inside each operation is atomic.
 */
#include "Platform/Base/OperationQueue.h"

#include "Platform/Base/RunLoop.h"

#include <QMutex>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <vector>

namespace Platform {

struct OperationQueue::Private {
    // Its own pool, so that its thread count is exactly the queue's limit.
    QThreadPool pool;
    int maxCount = DefaultMaxConcurrentOperationCount;
    mutable QMutex mutex;
    // Weak, so the list keeps no operation alive; the pool's closure and the caller's pointer do
    // that.
    std::vector<std::weak_ptr<Operation>> unfinished;

    // The caller must hold mutex. A cancelled operation still waiting in the pool stays listed
    // until a worker marks it Finished.
    void prune()
    {
        unfinished.erase(std::remove_if(unfinished.begin(), unfinished.end(),
                                        [](const std::weak_ptr<Operation>& w) {
                                            const auto op = w.lock();
                                            return !op || op->isFinished();
                                        }),
                         unfinished.end());
    }
};

OperationQueue::OperationQueue(QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>())
{
    d_->pool.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

OperationQueue::~OperationQueue()
{
    // Cancelling first makes queued closures return without running their work, so the wait lasts
    // only as long as the work already executing.
    cancelAllOperations();
    d_->pool.waitForDone();
}

int OperationQueue::maxConcurrentOperationCount() const
{
    return d_->maxCount;
}

void OperationQueue::setMaxConcurrentOperationCount(int count)
{
    // -1 passes through as the default marker, while 0 or -5 becomes 1.
    if (count != DefaultMaxConcurrentOperationCount && count < 1) count = 1;
    d_->maxCount = count;
    d_->pool.setMaxThreadCount(count == DefaultMaxConcurrentOperationCount ? std::max(1, QThread::idealThreadCount())
                                                                           : count);
}

std::shared_ptr<Operation> OperationQueue::addOperation(std::function<void(const Operation&)> work)
{
    return addDeliveringOperation(
        [work = std::move(work)](const Operation& operation) -> std::function<void()> {
            if (work) work(operation);
            return {};
        },
        nullptr);
}

std::shared_ptr<Operation> OperationQueue::addDeliveringOperation(Delivering work, QObject* receiver)
{
    auto operation = std::make_shared<Operation>();
    {
        QMutexLocker lock(&d_->mutex);
        d_->prune();
        d_->unfinished.push_back(operation);
    }
    const QPointer<QObject> target(receiver);
    // Decided here so that the worker need not read the QPointer, which only the main thread does,
    // in deliver.
    const bool wantsResult = receiver != nullptr;
    d_->pool.start([this, operation, target, wantsResult, work = std::move(work)]() mutable {
        if (operation->isCancelled()) {
            operation->state_.store(Operation::State::Finished);
            return;
        }
        operation->state_.store(Operation::State::Executing);
        std::function<void()> call = work(*operation);
        // Set before the hand-over, so an operation can be Finished while its result is still on
        // its way.
        operation->state_.store(Operation::State::Finished);
        if (!wantsResult || !call || operation->isCancelled()) return;
        // The queue lives on the main thread and outlives its workers, so
        // the hand-over to the main thread is queued on it (and is dropped
        // with it).
        QMetaObject::invokeMethod(
            this, [this, operation, target, call = std::move(call)]() mutable { deliver(operation, target, std::move(call)); },
            Qt::QueuedConnection);
    });
    return operation;
}

void OperationQueue::deliver(const std::shared_ptr<Operation>& operation, const QPointer<QObject>& receiver,
                             std::function<void()> call)
{
    // A null context would make the run loop call it unconditionally.
    if (!receiver || operation->isCancelled()) return;
    RunLoop::main().performAfterDelay(
        receiver.data(), 0,
        [operation, call = std::move(call)] {
            // Checked once more, since cancel() may come between scheduling and the run loop's
            // call.
            if (!operation->isCancelled()) call();
        },
        RunLoopMode::Common);
}

void OperationQueue::cancelAllOperations()
{
    QMutexLocker lock(&d_->mutex);
    for (const std::weak_ptr<Operation>& w : d_->unfinished)
        if (const auto op = w.lock()) op->cancel();
    d_->prune();
}

int OperationQueue::operationCount() const
{
    QMutexLocker lock(&d_->mutex);
    return int(std::count_if(d_->unfinished.begin(), d_->unfinished.end(), [](const std::weak_ptr<Operation>& w) {
        const auto op = w.lock();
        return op && !op->isFinished();
    }));
}

void OperationQueue::waitUntilAllOperationsAreFinished()
{
    d_->pool.waitForDone();
}

} // namespace Platform
