#pragma once

#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "OrvantaCore/Model/Media.h"
#include "Platform/Media/MediaPlayer.h"
#include "Platform/Media/VideoView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/TextField.h"

#include <QPointer>

namespace Platform {
class View;
}

// The film viewer of a video medium's pane: the film fitted in its view,
// with play and stop, a position slider and the position and length as
// "mm:ss" below it.
//
// The film loads in the background with every control disabled. A film
// that cannot be played shows "00:00" twice with the controls disabled,
// whenever the player reports it (also after it had been playable). A
// playable film of known length enables the slider, spanning its whole
// seconds, and play.
//
// The position is reported every 0.1 seconds on the run loop; a report that
// finds the film at its end (position and length compared in one unit), or
// the player's own notice of the end, returns the viewer to the stopped
// state. Play at the end starts from the beginning. Moving the slider pauses
// a playing film, seeks exactly and plays on only once the seek has
// finished; a seek replaced by a later one leaves that to the later one, and
// stop meanwhile cancels it. Removal pauses the film.
//
// Main thread only.
class EditVideoMediaSheetPane_VideoSubView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    static constexpr double progressInterval = 6.0 / 60.0;

    explicit EditVideoMediaSheetPane_VideoSubView(QObject* parent = nullptr);
    ~EditVideoMediaSheetPane_VideoSubView() override;

    static void registerNib();

    // --- class operations
    // "minFrameSize" {115, 115}, "maxFrameSize" the largest float both ways.
    static QVariant classDefaultValueForKey(const QString& key);

    // --- BaseFunctionPaneContainerSubViewController
    // Loads the nib, then shows the film view and loads the pane's film.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;
    QString nibName() const override { return QStringLiteral("EditVideoMediaSheetPane_VideoSubView.nib"); }
    qint64 backgroundMode() const override { return 11; }
    bool showHeaderTab() const override { return false; }
    void subViewWillBeRemoved() override;

    // The medium of the pane's description.
    MediaVideo* mediaVideo() const;
    // The player of the film and the view showing its frames (null before set-up).
    Platform::MediaPlayer* avPlayer() const { return avPlayer_; }
    Platform::VideoView* avPlayerLayer() const { return avPlayerLayer_.data(); }
    // A seek started while playing, not yet finished: play follows it.
    bool resumesAfterSeek() const { return resumeAfterSeek_; }

    // True when a reported position stands at the end of a film of the given
    // length, both counted in whole milliseconds (a film of no known length
    // has no end to stand at).
    static bool standsAtEnd(double seconds, double duration);

    // --- the nib's outlets
    Platform::ObjectController* mediaObjectController() const { return mediaObjectController_.data(); }
    Platform::View* movieViewSuperView() const { return movieViewSuperView_.data(); }
    Platform::Button* playButton() const { return playButton_.data(); }
    Platform::Button* stopButton() const { return stopButton_.data(); }
    NSBeginEndSlider* timeSlider() const { return timeSlider_.data(); }
    Platform::TextField* endTimeTextField() const { return endTimeTextField_.data(); }
    Platform::TextField* currentTimeTextField() const { return currentTimeTextField_.data(); }

    // --- operations (the sender is the control, when there is one)
    void loadVideo();
    Q_INVOKABLE void play(QObject* sender = nullptr);
    Q_INVOKABLE void stop(QObject* sender = nullptr);
    Q_INVOKABLE void timeSliderChanged(QObject* sender = nullptr);

private:
    void playerStatusChanged(Platform::MediaPlayer::Status status);
    void progress(double seconds);
    void setControlsEnabled(bool slider, bool play, bool stop);

    Platform::MediaPlayer* avPlayer_ = nullptr; // child
    quint64 avPlayerPeriodicCallback_ = 0;
    QPointer<Platform::VideoView> avPlayerLayer_;
    QPointer<Platform::ObjectController> mediaObjectController_;
    QPointer<Platform::View> movieViewSuperView_;
    QPointer<Platform::Button> playButton_;
    QPointer<Platform::Button> stopButton_;
    QPointer<NSBeginEndSlider> timeSlider_;
    QPointer<Platform::TextField> endTimeTextField_;
    QPointer<Platform::TextField> currentTimeTextField_;
    bool resumeAfterSeek_ = false;
};
