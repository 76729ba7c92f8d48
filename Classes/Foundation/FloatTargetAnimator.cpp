/*
 * Eases a float toward a target on a repeating main run loop timer. Setting a target starts the
 * timer if needed; each tick moves the value, stops the timer on arrival and then notifies the
 * receiver. The timer pointer doubles as the running flag.
 */
#include "Classes/Foundation/FloatTargetAnimator.h"

#include "Platform/UI/Menu.h"

#include <cmath>

using namespace Platform;

FloatTargetAnimator::FloatTargetAnimator(QObject* parent)
    : QObject(parent)
{
}

FloatTargetAnimator::FloatTargetAnimator(float initialValue, QObject* parent)
    : QObject(parent)
    , currentValue_(initialValue)
    , targetValue_(initialValue)
{
}

FloatTargetAnimator::~FloatTargetAnimator()
{
    stop();
}

void FloatTargetAnimator::setTargetValue(float value)
{
    targetValue_ = value;
    startIfNecessary();
}

void FloatTargetAnimator::startIfNecessary()
{
    // A running animator needs no restart: the next tick reads the new target.
    if (timer_ || currentValue_ == targetValue_)
        return;
    timer_ = RunLoop::main().scheduleTimer(this, tickInterval, true, [this](Timer& timer) { timerFired(&timer); });
}

void FloatTargetAnimator::stop()
{
    // Forgotten so that a pause is not counted as elapsed time in the next run.
    lastFireDate_.reset();
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void FloatTargetAnimator::timerFired(Timer* timer)
{
    Q_UNUSED(timer);
    const double now = RunLoop::main().now();
    // The first tick of a run has no earlier time, so it moves nothing.
    const double elapsed = lastFireDate_ ? now - *lastFireDate_ : 0.0;
    const float before = currentValue_;
    // With speed 5, 10 to go and 0.05 s elapsed the step is 2.5. At speed 30 it would be 15, past
    // the target, which the next test catches.
    currentValue_ = float(currentValue_ + speedMultiplicator_ * (targetValue_ - currentValue_) * elapsed);
    const bool passed = (before < targetValue_ && currentValue_ > targetValue_)
        || (before > targetValue_ && currentValue_ < targetValue_);
    if (std::fabs(targetValue_ - currentValue_) < 0.01f || passed) {
        // Stopped before the action is sent, so the receiver sees isRunning() false and the exact
        // target on the last tick.
        stop();
        currentValue_ = targetValue_;
    }
    // The callback may stop or retarget the animator; keep it alive for the call.
    QPointer<FloatTargetAnimator> self(this);
    if (target_ && !action_.isEmpty() && Menu::answersAction(target_, action_, metaObject()))
        Menu::sendAction(action_, target_, this);
    if (self && timer_)
        lastFireDate_ = RunLoop::main().now();
}

void FloatTargetAnimator::setTarget(QObject* target, const QString& action)
{
    target_ = target;
    action_ = action;
}

#include "moc_FloatTargetAnimator.cpp"
