/*
 * Calls a named no-argument method of a QObject from a repeating run-loop timer. The constructor
 * resolves the name to a QMetaMethod once; startTimer and setNewFrameRate share schedule, and each
 * tick invokes the resolved method.
 */
#include "OrvantaCore/Layers/NonRetainingTimer.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"

NonRetainingTimer::NonRetainingTimer(const QByteArray& selector, QObject* object)
    : selector_(selector.endsWith(':') ? selector.chopped(1) : selector), object_(object)
{
    if (object) {
        const QMetaObject* meta = object->metaObject();
        // The name "timerFired:" is looked up as "timerFired()". Without a match method_ stays
        // invalid, which shows only when startTimer reports it.
        const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(selector_ + "()"));
        if (index >= 0) method_ = meta->method(index);
    }
}

NonRetainingTimer::~NonRetainingTimer()
{
    // The scheduled callback captures this, so the timer must be invalidated before the members
    // go.
    stopTimer();
}

void NonRetainingTimer::startTimer()
{
    if (isRunning() || !object_) return;
    if (!method_.isValid()) {
        Platform::logf(QStringLiteral("NonRetainingTimer: %@ has no method %@; the timer does not start"),
                       QString::fromLatin1(object_->metaObject()->className()), QString::fromLatin1(selector_));
        return;
    }
    schedule();
}

void NonRetainingTimer::stopTimer()
{
    if (timer_) timer_->invalidate();
    timer_.reset();
}

void NonRetainingTimer::setNewFrameRate(qint64 framesPerSecond)
{
    if (framesPerSecond < 1) {
        Platform::logf(QStringLiteral("NonRetainingTimer: frame rate %ld ignored"), framesPerSecond);
        return;
    }
    if (framesPerSecond == frameRate_) return;
    frameRate_ = framesPerSecond;
    // While stopped, only the rate is stored, for the next startTimer.
    if (isRunning()) schedule();
}

bool NonRetainingTimer::isRunning() const
{
    return timer_ && timer_->isValid() && object_;
}

void NonRetainingTimer::schedule()
{
    // Replacing timer_ must not leave the old timer ticking beside the new one. frameRate_ is at
    // least 1, so the interval is finite: 60 gives about 16.7 ms.
    if (timer_) timer_->invalidate();
    // The target is the timer's context: the run loop drops the timer when
    // the target is destroyed, and never holds it.
    timer_ = Platform::RunLoop::main().scheduleTimer(
        object_.data(), 1.0 / double(frameRate_), true, [this](Platform::Timer&) { tick(); },
        Platform::RunLoopMode::Common);
}

void NonRetainingTimer::tick()
{
    if (QObject* target = object_.data()) method_.invoke(target, Qt::DirectConnection);
}
