#pragma once

#include <QObject>
#include <QPointer>

#include <atomic>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace Platform {

class OperationQueue;

// One unit of work given to an OperationQueue. Shared between the queue,
// the worker running it and whoever added it; every call is thread-safe.
class Operation {
public:
    enum class State { Queued, Executing, Finished };

    // Queued: it will not run at all. Executing: its work may look at
    // isCancelled() and stop early. Either way no result is delivered, not
    // even one already on its way to the main thread.
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    State state() const { return state_.load(); }
    bool isExecuting() const { return state() == State::Executing; }
    // The work returned, or was skipped because it was cancelled first.
    bool isFinished() const { return state() == State::Finished; }

private:
    friend class OperationQueue;
    std::atomic<bool> cancelled_{false};
    std::atomic<State> state_{State::Queued};
};

// Work on worker threads, at most maxConcurrentOperationCount at a time, in
// the order added. Results travel to the main thread through the main run
// loop (a common-mode call, so they arrive during modal sessions too; under
// the tests' virtual clock when the clock advances) and are dropped when
// their receiver is gone or the operation was cancelled.
//
// The queue is made, used and destroyed on the main thread. Destroying it
// cancels what is still queued and waits for the running work, so work
// must not wait for the main thread.
class OperationQueue : public QObject {
    Q_OBJECT

public:
    // QThread::idealThreadCount() until set.
    static constexpr int DefaultMaxConcurrentOperationCount = -1;

    explicit OperationQueue(QObject* parent = nullptr);
    ~OperationQueue() override;

    int maxConcurrentOperationCount() const;
    // At least 1; DefaultMaxConcurrentOperationCount restores the default.
    // Work already running goes on; the next to start obey the new count.
    void setMaxConcurrentOperationCount(int count);

    // Work whose outcome nobody waits for.
    std::shared_ptr<Operation> addOperation(std::function<void(const Operation&)> work);
    // work(operation) runs on a worker; what it answers reaches
    // completion(result) on the main thread, unless receiver (which a null
    // one never is) is destroyed or the operation cancelled first.
    template <typename Work, typename Completion>
    std::shared_ptr<Operation> addOperation(Work work, QObject* receiver, Completion completion)
    {
        using Result = std::invoke_result_t<Work&, const Operation&>;
        return addDeliveringOperation(
            [work = std::move(work), completion = std::move(completion)](const Operation& operation) mutable
            -> std::function<void()> {
                auto result = std::make_shared<Result>(work(operation));
                return [completion, result] { completion(std::move(*result)); };
            },
            receiver);
    }

    // Cancels every operation not finished.
    void cancelAllOperations();
    // Operations added and not finished (queued or running).
    int operationCount() const;
    // Blocks until every operation has finished; results are still to be
    // delivered by the run loop.
    void waitUntilAllOperationsAreFinished();

private:
    using Delivering = std::function<std::function<void()>(const Operation&)>;
    std::shared_ptr<Operation> addDeliveringOperation(Delivering work, QObject* receiver);
    void deliver(const std::shared_ptr<Operation>& operation, const QPointer<QObject>& receiver,
                 std::function<void()> call);

    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace Platform
