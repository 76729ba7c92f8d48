/*
 * Shows and controls one film inside a pane: a nib built in code supplies the views, and a single
 * media player, created on the first load, drives them. The player's status decides which controls
 * are enabled, while its periodic position reports move the slider and the time text. Buttons and
 * slider come back through target and action as play, stop and timeSliderChanged. The end of the
 * film, however it is noticed, goes through stop. Set-up has to run the base class first, since
 * the outlets must be filled before the film view is placed and the film loaded.
 */
#include "Classes/FunctionPanes/Edit/EditVideoMediaSheetPane_VideoSubView.h"

#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/MediaPlayerControlsView.h"
#include "Platform/Media/VideoView.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/TextField.h"

#include <cfloat>
#include <cmath>

namespace EditVideoMediaSheetPane_VideoSubViewDetail {

const QString nibBaseName = QStringLiteral("EditVideoMediaSheetPane_VideoSubView");
constexpr double controlsHeight = 36;

// Rounds to the nearest millisecond: 1.9996 s gives 2000 and 1.9994 s gives 1999. NaN and infinity
// become 0, because llround has no usable result for them.
qint64 milliseconds(double seconds)
{
    return std::isfinite(seconds) ? qint64(std::llround(seconds * 1000.0)) : 0;
}

} // namespace EditVideoMediaSheetPane_VideoSubViewDetail

EditVideoMediaSheetPane_VideoSubView::EditVideoMediaSheetPane_VideoSubView(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

EditVideoMediaSheetPane_VideoSubView::~EditVideoMediaSheetPane_VideoSubView()
{
    // The player is a child object, so Qt deletes it only after this class's own part is gone. Its
    // observer captures this and has to be removed while the members still exist.
    if (avPlayer_) {
        avPlayer_->removeTimeObserver(avPlayerPeriodicCallback_);
        avPlayer_->pause();
        // The view may outlive the player (it belongs to the content view).
        avPlayer_->setVideoView(nullptr);
    }
}

void EditVideoMediaSheetPane_VideoSubView::registerNib()
{
    using namespace EditVideoMediaSheetPane_VideoSubViewDetail;
    // A name already registered is left alone, so repeated calls change nothing. The builder takes
    // the owner from its context instead of capturing one, so a single registration can serve any
    // owner.
    if (Platform::Nib::hasNib(nibBaseName)) return;
    Platform::Nib::registerNib(nibBaseName, [](Platform::NibContext& nib) {
        auto* content = nib.make<Platform::View>(QRectF(0, 0, 400, 400));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->setAutoresizesSubviews(true);
        // The film above, the controls along the bottom edge (y grows upwards here).
        auto* movie = new Platform::View(QRectF(0, controlsHeight, 400, 400 - controlsHeight), content);
        // The film view takes up all growth in both directions. It starts at 36 and is 364 high in
        // a content view of 400.
        movie->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        auto* controls = new MediaPlayerControlsView(QRectF(0, 0, 400, controlsHeight), content);
        // Only the width and the margin above can stretch, so the controls keep their height and
        // stay at the bottom edge.
        controls->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewMaxYMargin);
        auto* controller = nib.make<Platform::ObjectController>();
        QObject* owner = nib.owner();
        // The actions are given as text, so renaming play, stop or timeSliderChanged needs the
        // same change in these strings.
        controls->playButton()->setTarget(owner);
        controls->playButton()->setAction(QStringLiteral("play:"));
        controls->stopButton()->setTarget(owner);
        controls->stopButton()->setAction(QStringLiteral("stop:"));
        controls->timeSlider()->setTarget(owner);
        controls->timeSlider()->setAction(QStringLiteral("timeSliderChanged:"));
        controls->playButton()->setToolTip(BaseEditMediaSheetPane::text(QStringLiteral("_PlayButton")));
        controls->stopButton()->setToolTip(BaseEditMediaSheetPane::text(QStringLiteral("_StopButton")));
        nib.addTopLevelObject(content);
        nib.addTopLevelObject(controller);
        nib.connectOutlet(owner, QStringLiteral("contentView"), content);
        // The outlets, set as the nib's loader would.
        if (auto* self = qobject_cast<EditVideoMediaSheetPane_VideoSubView*>(owner)) {
            // An owner of another class gets only its contentView. The view outlets are held as
            // QPointer and turn null when their view is deleted, which is why the methods test
            // them before use.
            self->mediaObjectController_ = controller;
            self->movieViewSuperView_ = movie;
            self->playButton_ = controls->playButton();
            self->stopButton_ = controls->stopButton();
            self->timeSlider_ = controls->timeSlider();
            self->endTimeTextField_ = controls->endTimeTextField();
            self->currentTimeTextField_ = controls->currentTimeTextField();
        }
    });
}

QVariant EditVideoMediaSheetPane_VideoSubView::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(115, 115));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, FLT_MAX));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

MediaVideo* EditVideoMediaSheetPane_VideoSubView::mediaVideo() const
{
    // Null when the pane's medium is not a video; set-up and loadVideo both accept that.
    return dynamic_cast<MediaVideo*>(BaseEditMediaSheetPane::mediaOf(functionPaneDescription()));
}

bool EditVideoMediaSheetPane_VideoSubView::standsAtEnd(double seconds, double duration)
{
    using EditVideoMediaSheetPane_VideoSubViewDetail::milliseconds;
    // A length of 10.0004 s and a position of 10.0 s both count as 10000, so the film is at its
    // end although the plain doubles differ. A length that is NaN, infinite or rounds to 0 gives
    // false for every position.
    const qint64 end = milliseconds(duration);
    return end > 0 && milliseconds(seconds) >= end;
}

// ---------------------------------------------------------------- set-up and loading

void EditVideoMediaSheetPane_VideoSubView::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
    if (movieViewSuperView_) {
        // Made before loadVideo runs, because the player is given this view only once, when it is
        // created.
        avPlayerLayer_ = new Platform::VideoView(movieViewSuperView_->bounds(), movieViewSuperView_.data());
        avPlayerLayer_->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    }
    MediaVideo* video = mediaVideo();
    if (mediaObjectController_) mediaObjectController_->setContent(video ? Platform::toVariant(video) : QVariant());
    // Continuous, so that timeSliderChanged is called during the drag and not just on release.
    if (timeSlider_) timeSlider_->setContinuous(true);
    loadVideo();
}

void EditVideoMediaSheetPane_VideoSubView::setControlsEnabled(bool slider, bool play, bool stop)
{
    if (timeSlider_) timeSlider_->setEnabled(slider);
    if (playButton_) playButton_->setEnabled(play);
    if (stopButton_) stopButton_->setEnabled(stop);
}

void EditVideoMediaSheetPane_VideoSubView::loadVideo()
{
    // Nothing can be operated until playerStatusChanged finds a playable film and enables the
    // controls again.
    setControlsEnabled(false, false, false);
    if (!avPlayer_) {
        // Created once and kept for later loads, so the connections and the time observer are not
        // doubled when another film is loaded.
        avPlayer_ = new Platform::MediaPlayer(this);
        connect(avPlayer_, &Platform::MediaPlayer::statusChanged, this, &EditVideoMediaSheetPane_VideoSubView::playerStatusChanged);
        // The decoder may end a frame short of the stated length, where no reported position meets it.
        connect(avPlayer_, &Platform::MediaPlayer::didPlayToEnd, this, [this] { stop(); });
        avPlayer_->setVideoView(avPlayerLayer_.data());
        avPlayerPeriodicCallback_ = avPlayer_->addPeriodicTimeObserver(progressInterval, [this](double seconds) { progress(seconds); });
    }
    const MediaVideo* video = mediaVideo();
    const QString path = video ? video->videoFilePath() : QString();
    // The same file again is read anew (its contents may have changed), not kept as it was.
    if (!path.isEmpty() && avPlayer_->file() == path) avPlayer_->setFile(QString());
    // A missing medium and a medium without a file both arrive here as an empty path.
    avPlayer_->setFile(path);
    // No file in the media folder: the player stays empty and never reports.
    if (path.isEmpty()) playerStatusChanged(avPlayer_->status());
}

void EditVideoMediaSheetPane_VideoSubView::playerStatusChanged(Platform::MediaPlayer::Status status)
{
    // While loading, the controls stay as loadVideo left them.
    if (status == Platform::MediaPlayer::Status::Loading) return;
    if (status != Platform::MediaPlayer::Status::ReadyToPlay) {
        // The film can no longer be played, so a seek that finishes late must not start it.
        resumeAfterSeek_ = false;
        if (currentTimeTextField_) currentTimeTextField_->setStringValue(MediaPlayerControlsView::timeText(0));
        if (endTimeTextField_) endTimeTextField_->setStringValue(MediaPlayerControlsView::timeText(0));
        setControlsEnabled(false, false, false);
        return;
    }
    const double duration = avPlayer_->duration();
    // A film of unknown length keeps its controls disabled.
    if (!(duration > 0) || !std::isfinite(duration)) return;
    // Fractions are cut off, not rounded: a film of 83.7 s gives a slider up to 83 and an end time
    // for 83 s.
    const double wholeSeconds = std::trunc(duration);
    if (timeSlider_) {
        MediaPlayerControlsView::setSliderMaximumSeconds(timeSlider_, wholeSeconds);
        MediaPlayerControlsView::setSliderSeconds(timeSlider_, 0);
    }
    // Nothing plays yet, so stop stays disabled until play switches the two buttons over.
    setControlsEnabled(true, true, false);
    if (endTimeTextField_) endTimeTextField_->setStringValue(MediaPlayerControlsView::timeText(wholeSeconds));
}

void EditVideoMediaSheetPane_VideoSubView::progress(double seconds)
{
    if (!avPlayer_ || avPlayer_->status() != Platform::MediaPlayer::Status::ReadyToPlay) return;
    // There is no return after stop, so the slider and the time text below still take on the final
    // position.
    if (standsAtEnd(seconds, avPlayer_->duration())) stop();
    // Setting the knob under the user's drag would pull it back.
    if (timeSlider_ && !timeSlider_->isSliderDown() && !timeSlider_->isTracking())
        MediaPlayerControlsView::setSliderSeconds(timeSlider_, double(float(seconds)));
    if (currentTimeTextField_) currentTimeTextField_->setStringValue(MediaPlayerControlsView::timeText(seconds));
}

// ---------------------------------------------------------------- commands

void EditVideoMediaSheetPane_VideoSubView::play(QObject*)
{
    if (!avPlayer_ || avPlayer_->status() != Platform::MediaPlayer::Status::ReadyToPlay) return;
    // At the end the film starts again from the beginning.
    if (standsAtEnd(avPlayer_->currentTime(), avPlayer_->duration())) avPlayer_->setCurrentTime(0);
    avPlayer_->play();
    if (stopButton_) stopButton_->setEnabled(true);
    if (playButton_) playButton_->setEnabled(false);
}

void EditVideoMediaSheetPane_VideoSubView::stop(QObject*)
{
    // Works in any state, even without a player, in which case both buttons end up disabled.
    resumeAfterSeek_ = false;
    if (avPlayer_) avPlayer_->pause();
    const bool ready = avPlayer_ && avPlayer_->status() == Platform::MediaPlayer::Status::ReadyToPlay;
    if (stopButton_) stopButton_->setEnabled(false);
    if (playButton_) playButton_->setEnabled(ready && avPlayer_->duration() > 0);
}

void EditVideoMediaSheetPane_VideoSubView::timeSliderChanged(QObject*)
{
    if (!avPlayer_ || avPlayer_->status() != Platform::MediaPlayer::Status::ReadyToPlay || !timeSlider_) return;
    // Paused while seeking, so that the film does not run on from the old place.
    if (avPlayer_->isPlaying()) {
        // Set but never cleared here: a second move during a seek finds the player already paused,
        // and the flag left by the first move still makes the film play on afterwards.
        resumeAfterSeek_ = true;
        avPlayer_->pause();
    }
    // The seek may finish after this object is gone, so the callback holds a guarded pointer.
    QPointer<EditVideoMediaSheetPane_VideoSubView> self(this);
    avPlayer_->seek(MediaPlayerControlsView::sliderSeconds(timeSlider_), [self](bool finished) {
        // A seek replaced by a later one leaves playing on to that one.
        if (!self || !finished || !self->resumeAfterSeek_) return;
        self->resumeAfterSeek_ = false;
        self->avPlayer_->play();
    });
}

void EditVideoMediaSheetPane_VideoSubView::subViewWillBeRemoved()
{
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
    // A bare pause would leave a running seek free to start the film again; stop also clears that
    // flag.
    stop();
}

#include "moc_EditVideoMediaSheetPane_VideoSubView.cpp"
