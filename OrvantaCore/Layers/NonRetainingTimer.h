#pragma once

#include <QByteArray>
#include <QMetaMethod>
#include <QPointer>

#include <memory>

namespace Platform { class Timer; }

// A repeating main-thread timer that calls a method of its target at a frame
// rate, for render loops. It holds the target weakly: the target owns the
// timer and may be destroyed at any moment, which ends the timer. It runs on
// a common-mode run-loop timer (it keeps ticking during modal sessions) and
// so on the tests' virtual clock. The timer ends with its own destruction
// too.
class NonRetainingTimer {
public:
    static constexpr qint64 DefaultFrameRate = 60;

    // initWithSelector:andObject: selector is the name of a method of
    // object's meta-object (a Q_INVOKABLE or slot) taking no arguments,
    // "timerFired" (a trailing ':' is ignored). The timer does not run
    // until started.
    NonRetainingTimer(const QByteArray& selector, QObject* object);
    ~NonRetainingTimer();
    NonRetainingTimer(const NonRetainingTimer&) = delete;
    NonRetainingTimer& operator=(const NonRetainingTimer&) = delete;

    // Starts ticking at the frame rate, the first tick one interval from
    // now. Nothing when it runs already. A target that is gone or has no
    // such method starts nothing (the latter is logged).
    void startTimer();
    void stopTimer();
    // Ticks per second from now on; a running timer is rescheduled, its next
    // tick one new interval from now. The same rate changes nothing; a rate
    // below 1 is logged and ignored.
    void setNewFrameRate(qint64 framesPerSecond);
    qint64 frameRate() const { return frameRate_; }
    // Started, not stopped, and its target still there.
    bool isRunning() const;
    QObject* object() const { return object_.data(); }

private:
    void schedule();
    void tick();

    QByteArray selector_;
    QPointer<QObject> object_;
    QMetaMethod method_;
    qint64 frameRate_ = DefaultFrameRate;
    std::shared_ptr<Platform::Timer> timer_;
};
