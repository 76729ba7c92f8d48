#pragma once

#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "OrvantaCore/Model/Media.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/TextField.h"

#include <QPointer>

#include <memory>

class MediaPlayerControlsView;

namespace Platform {
class MediaPlayer;
class Timer;
}

// The player strip of an audio medium's pane: play and stop, a position
// slider and the position and length as "mm:ss".
//
// The recording loads in the background; until it is ready the strip shows
// "00:00" with every control disabled, and so it stays when the file cannot
// be played. Once ready the slider spans the length and play is enabled.
// Play and stop swap which of the two buttons is enabled; the end of the
// recording stops by itself. Moving the slider sets the position at once,
// playing or not.
//
// Slider and position are refreshed by polling every 0.1 seconds on the run
// loop, from set-up until the strip is removed, also while nothing plays (a
// drag in progress is left alone). Removal stops the sound and ends the
// polling.
//
// Main thread only.
class EditAudioMediaSheetPane_AudioSubView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    static constexpr double updateInterval = 0.1;

    explicit EditAudioMediaSheetPane_AudioSubView(QObject* parent = nullptr);
    ~EditAudioMediaSheetPane_AudioSubView() override;

    static void registerNib();

    // --- class operations
    // "minFrameSize" {100, 64}, "maxFrameSize" {largest float, 64}: a strip
    // exactly 64 points high. Other keys from the base.
    static QVariant classDefaultValueForKey(const QString& key);

    // --- BaseFunctionPaneContainerSubViewController
    // Loads the nib, then prepares the strip and loads the pane's recording.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;
    QString nibName() const override { return QStringLiteral("EditAudioMediaSheetPane_AudioSubView.nib"); }
    qint64 backgroundMode() const override { return 11; }
    bool showHeaderTab() const override { return false; }
    void subViewWillBeRemoved() override;

    // The medium of the pane's description.
    MediaAudio* mediaAudio() const;
    // The player of the recording (null before set-up).
    Platform::MediaPlayer* avAudioPlayer() const { return avAudioPlayer_; }
    // The recording is loaded and can be played.
    bool hasPlayableRecording() const;
    // The polling of slider and position is running.
    bool isUpdating() const;

    // --- the nib's outlets
    Platform::ObjectController* mediaObjectController() const { return mediaObjectController_.data(); }
    Platform::Button* playButton() const { return playButton_.data(); }
    Platform::Button* stopButton() const { return stopButton_.data(); }
    NSBeginEndSlider* timeSlider() const { return timeSlider_.data(); }
    Platform::TextField* endTimeTextField() const { return endTimeTextField_.data(); }
    Platform::TextField* currentTimeTextField() const { return currentTimeTextField_.data(); }

    // --- operations (the sender is the control, when there is one)
    void loadAudio();
    Q_INVOKABLE void updateTimeSlider(QObject* sender = nullptr);
    Q_INVOKABLE void play(QObject* sender = nullptr);
    Q_INVOKABLE void stop(QObject* sender = nullptr);
    Q_INVOKABLE void timeSliderChanged(QObject* sender = nullptr);
    // The recording played to its end.
    void audioPlayerDidFinishPlaying(bool successfully);

private:
    void showUnplayable();
    void recordingBecameReady();
    void scheduleUpdate();

    QPointer<Platform::ObjectController> mediaObjectController_;
    Platform::MediaPlayer* avAudioPlayer_ = nullptr; // child
    QPointer<Platform::Button> playButton_;
    QPointer<Platform::Button> stopButton_;
    QPointer<NSBeginEndSlider> timeSlider_;
    QPointer<Platform::TextField> endTimeTextField_;
    QPointer<Platform::TextField> currentTimeTextField_;
    std::shared_ptr<Platform::Timer> sliderUpdateTimer_;
    bool removed_ = false;
};
