#pragma once

#include "Platform/UI/ControlTypes.h"
#include "Platform/UI/View.h"

#include <memory>

namespace Platform {

class Timer;

enum class ProgressIndicatorStyle : int { Bar = 0, Spinning = 1 };

// A progress bar or the spinning wheel of twelve fading spokes.
//
// Indeterminate (the default) it animates between startAnimation and
// stopAnimation: the wheel turns one spoke per step, the bar's stripes move.
// Determinate it shows doubleValue between minValue and maxValue: the bar
// filled that far, the wheel as a pie; the value is clamped into the range
// when drawn, not when set.
//
// The animation steps on a common-mode timer of the main run loop (every
// animationInterval seconds), so it goes on during modal sessions; it stops
// with stopAnimation or when the view goes away. usesThreadedAnimation is
// kept for callers: every view draws on the main thread here. Starting a
// running animation or stopping a stopped one changes nothing.
//
// Without displayedWhenStopped a stopped indicator draws nothing (the view
// itself stays where it is and is not hidden).
class ProgressIndicator : public View {
    Q_OBJECT
public:
    explicit ProgressIndicator(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~ProgressIndicator() override;

    static constexpr double animationInterval = 1.0 / 12;

    ProgressIndicatorStyle style() const { return style_; }
    void setStyle(ProgressIndicatorStyle style);
    ControlSize controlSize() const { return controlSize_; }
    void setControlSize(ControlSize size);

    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool indeterminate);
    double minValue() const { return minValue_; }
    void setMinValue(double value);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double value);
    double doubleValue() const { return doubleValue_; }
    void setDoubleValue(double value);
    void incrementBy(double delta) { setDoubleValue(doubleValue_ + delta); }

    Q_INVOKABLE void startAnimation(QObject* sender = nullptr);
    Q_INVOKABLE void stopAnimation(QObject* sender = nullptr);
    bool isAnimating() const { return timer_ != nullptr; }
    // Steps taken since the indicator was made; the wheel's leading spoke
    // points animationStep() × 30 degrees clockwise from the top.
    quint64 animationStep() const { return step_; }

    bool isDisplayedWhenStopped() const { return displayedWhenStopped_; }
    void setDisplayedWhenStopped(bool displayed);
    bool usesThreadedAnimation() const { return threaded_; }
    void setUsesThreadedAnimation(bool threaded) { threaded_ = threaded; }

    // The wheel: a square of 32 (regular), 16 (small) or 10 (mini) points.
    // The bar: its height (20, 12 or 10 points); the width is kept.
    void sizeToFit();

    void drawRect(const QRectF& dirtyRect) override;

private:
    void drawSpinner(const QRectF& rect) const;
    void drawBar(const QRectF& rect) const;
    double fraction() const;

    ProgressIndicatorStyle style_ = ProgressIndicatorStyle::Bar;
    ControlSize controlSize_ = ControlSize::Regular;
    bool indeterminate_ = true;
    double minValue_ = 0;
    double maxValue_ = 100;
    double doubleValue_ = 0;
    bool displayedWhenStopped_ = true;
    bool threaded_ = false;
    quint64 step_ = 0;
    std::shared_ptr<Timer> timer_;
};

} // namespace Platform
