#pragma once

#include "Platform/Base/Guarded.h"
#include "Platform/UI/View.h"

#include <QColor>
#include <QPointer>

#include <memory>
#include <optional>

class QLabel;
class RecordCamera;
class RecordMicrophone;

namespace Platform {
class ProgressIndicator;
class Timer;
} // namespace Platform

// Told by the status view when its countdown reaches zero.
class RecordStatusViewDelegate {
public:
    virtual ~RecordStatusViewDelegate() = default;
    virtual void timeElapsed() = 0;
};

// The countdown before a picture or recording (sliding, fading digits 3, 2,
// 1), then a blinking recording light and the elapsed time, or a spinner
// while a recording is stored. Ticks every 0.03 s on the run loop.
class RecordStatusView : public Platform::View {
    Q_OBJECT
public:
    static constexpr double tickInterval = 0.03;
    static constexpr float countdownSeconds = 2.99f;

    explicit RecordStatusView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~RecordStatusView() override;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF& dirtyRect) override;

    // Not owned; the delegate clears itself before it goes.
    void setDelegate(RecordStatusViewDelegate* delegate) { delegate_ = delegate; }
    void setTextFieldToShowRecordingTime(QLabel* field);
    QLabel* textFieldToShowRecordingTime() const;

    void startTimerAndCallDelegateWhenReady();
    void stopTimer();
    void stopAndDisplayIntermediateProgressIndicator();
    void hideIntermediateProgressIndicator();

    float timeLeft() const { return timeLeft_; }
    bool isTimerRunning() const { return timer_ != nullptr; }
    Platform::ProgressIndicator* intermediateProgressIndicator() const { return spinner_.data(); }

    // The digit shown for a time left above 0, and how far through its
    // second the countdown is (1 at the start of the second, 0 at its end).
    static int countdownDigit(float timeLeft);
    static double countdownPhase(float timeLeft);
    // Whether the recording light is lit at a time left of 0 or below.
    static bool recordingLightIsOn(float timeLeft);
    // Whole seconds of recording as "mm:ss".
    static QString elapsedText(float timeLeft);

private:
    void tick();

    Platform::Guarded<RecordStatusViewDelegate> delegate_;
    QPointer<QLabel> textField_;
    std::shared_ptr<Platform::Timer> timer_;
    float timeLeft_ = 0;
    std::optional<double> lastFireDate_;
    bool elapsedSent_ = false;
    QPointer<Platform::ProgressIndicator> spinner_;
};

// The sound input's level as a row of segments, red at the low end to green
// at the high end, sampled every 0.03 s from the camera's or the
// microphone's input (decibels above −70).
class RecordLevelMeter : public Platform::View {
    Q_OBJECT
public:
    static constexpr double tickInterval = 0.03;

    explicit RecordLevelMeter(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~RecordLevelMeter() override;

    bool isFlipped() const override { return true; }
    void drawRect(const QRectF& dirtyRect) override;

    // Either source (or null) starts or stops the sampling.
    void setConnectionToMonitor(RecordCamera* camera);
    void setAudioRecorderToMonitor(RecordMicrophone* microphone);
    bool isSampling() const { return timer_ != nullptr; }

    float currentLevel() const { return currentLevel_; }
    void setCurrentLevel(float level);
    int maxLevel() const { return maxLevel_; }
    void setMaxLevel(int level);
    int segments() const { return segments_; }

    // How far segment i (0 at the left) is lit, 0...1.
    double segmentHighlight(int i) const;
    // Its colour by position: red, yellow, green.
    QColor segmentColor(int i) const;

private:
    void updateTimer();
    void tick();

    float currentLevel_ = 0;
    int maxLevel_ = 50;
    int segments_ = 12;
    QPointer<RecordCamera> connection_;
    QPointer<RecordMicrophone> recorder_;
    std::shared_ptr<Platform::Timer> timer_;
};
