#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

namespace Platform {

// Default: waits while a modal session (alert, panel, popup menu, drag) runs.
// Common: runs during modal sessions too.
enum class RunLoopMode { Default, Common };

class RunLoop;

// A scheduled timer. The run loop keeps it alive while it is valid; the handle
// may be dropped. A repeating timer fires every interval until invalidated or
// until its context object is destroyed. When a firing comes late (a handler
// ran long, or a modal session held a default-mode timer back) it fires once
// and resumes at the next multiple of the interval, never in a burst.
class Timer {
public:
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void invalidate();
    bool isValid() const;
    double interval() const { return interval_; }
    bool repeats() const { return repeats_; }
    // When it fires next, on the run loop's clock (RunLoop::now()).
    double fireDate() const { return fireDate_; }
    // Calls the handler now without changing the schedule; a one-shot timer is
    // invalidated by it, as if it had fired on time.
    void fire();

private:
    friend class RunLoop;
    Timer() = default;
    void callHandler();

    RunLoop* loop_ = nullptr;
    double interval_ = 0;
    double fireDate_ = 0;
    bool repeats_ = false;
    bool valid_ = true;
    bool hasContext_ = false;
    QPointer<QObject> context_;
    std::function<void(Timer&)> handler_;
    quint64 itemId_ = 0; // the run loop's pending entry while scheduled
};

// Delayed calls and timers over Qt's event loop, each with a context object (it
// dies with it) and a mode. Main thread only.
//
// Two clocks: the real monotonic clock, on which a single Qt timer is armed for
// the earliest due item, and a virtual clock that tests move forward with
// advance(); nothing fires by itself while the virtual clock is on.
class RunLoop : public QObject {
    Q_OBJECT

public:
    RunLoop();
    ~RunLoop() override;

    static RunLoop& main();

    // A one-shot delayed call, never made after context is destroyed (context
    // may be null). Objects the call needs are captured in fn as Ref<> and so
    // are held until it runs or is cancelled. Returns an id for cancel(), never 0.
    quint64 performAfterDelay(QObject* context, double seconds, std::function<void()> fn,
                              RunLoopMode mode = RunLoopMode::Default);
    // Latest wins: first cancels context's pending calls with the same key.
    quint64 performAfterDelay(QObject* context, const QString& key, double seconds, std::function<void()> fn,
                              RunLoopMode mode = RunLoopMode::Default);
    // Cancels a delayed call, or invalidates a timer given its entry id.
    void cancel(quint64 id);
    // Every pending delayed call of context (timers are not affected).
    void cancelPreviousPerformRequests(QObject* context);
    void cancelPreviousPerformRequests(QObject* context, const QString& key);

    std::shared_ptr<Timer> scheduleTimer(QObject* context, double interval, bool repeats, std::function<void(Timer&)> fn,
                                         RunLoopMode mode = RunLoopMode::Default);

    // Raised while an application-modal alert, panel or modal session runs;
    // default-mode items wait until it is back to 0. Whoever starts a modal
    // session calls flushEndOfPass() first.
    void enterModal();
    void leaveModal();
    int modalDepth() const { return modalDepth_; }

    // Queues fn to run when control returns to the event loop after the current
    // event. A non-empty key runs once per pass for each context: while a call
    // of context with that key is queued, further ones are dropped.
    void callAtEndOfPass(QObject* context, const QString& key, std::function<void()> fn);
    // Runs the queued end-of-pass calls now, including those they queue.
    void flushEndOfPass();

    // Seconds on a monotonic clock; the virtual time while the virtual clock is on.
    double now() const;
    // Switching keeps pending items' due times and never moves now() backwards.
    void setVirtualClock(bool on);
    bool usesVirtualClock() const { return virtual_; }

    // Virtual clock only: runs the end-of-pass calls, then every call and timer
    // firing due within the next `seconds`, in due order (moving the clock to
    // each due time and running end-of-pass calls after each), then sets the
    // clock to the end of the interval. Default-mode items stay pending while
    // modalDepth() > 0.
    void advance(double seconds);
    // Advances until nothing that may run is pending, or maxSeconds have passed.
    void runUntilIdle(double maxSeconds = 3600);

    // Delayed calls, timers and end-of-pass calls waiting to run.
    int pendingCount() const;
    // Drops everything pending and invalidates every timer (tests reset
    // between cases). The modal depth is left alone.
    void cancelAll();

private:
    friend class Timer;
    struct Private;

    void rearm();
    void runDueItems();
    void postEndOfPass();
    void invalidateTimer(Timer& timer);
    void runItem(quint64 id);
    quint64 nextEligibleItem(double limit) const;

    std::unique_ptr<Private> d_;
    int modalDepth_ = 0;
    bool virtual_ = false;
};

} // namespace Platform
