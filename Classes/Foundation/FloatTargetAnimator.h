#pragma once

#include "Platform/Base/RunLoop.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

// Moves a number toward a target: every 0.05 s the current value covers
// speedMultiplicator × the remaining distance × the seconds since the last
// tick, snapping to the target once within 0.01 (or past it) and stopping.
// The target's action ("animatorTicked:" names a Q_INVOKABLE method taking the
// animator) is sent on every tick, the final one included.
class FloatTargetAnimator : public QObject {
    Q_OBJECT

public:
    explicit FloatTargetAnimator(QObject* parent = nullptr);
    // Starts at rest at the value (current and target both).
    explicit FloatTargetAnimator(float initialValue, QObject* parent = nullptr);
    ~FloatTargetAnimator() override;

    static std::unique_ptr<FloatTargetAnimator> initWithInitialValue(float value)
    {
        return std::make_unique<FloatTargetAnimator>(value);
    }

    void timerFired(Platform::Timer* timer);
    void startIfNecessary();
    void stop();
    void setTargetValue(float value);
    float targetValue() const { return targetValue_; }
    void setSpeedMultiplicator(float value) { speedMultiplicator_ = value; }
    float speedMultiplicator() const { return speedMultiplicator_; }
    float currentValue() const { return currentValue_; }
    void setTarget(QObject* target, const QString& action);

    // State, for owners and tests.
    bool isRunning() const { return timer_ != nullptr; }
    std::optional<double> lastFireDate() const { return lastFireDate_; } // RunLoop::now() seconds

    static constexpr double tickInterval = 0.05;

private:
    float currentValue_ = 0;
    float targetValue_ = 0;
    float speedMultiplicator_ = 0;
    std::shared_ptr<Platform::Timer> timer_;
    QPointer<QObject> target_;
    QString action_;
    std::optional<double> lastFireDate_;
};
