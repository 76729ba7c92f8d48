/*
 * Plays one audio file through a strip of two buttons, a slider and two time fields. Set-up loads
 * the nib, whose builder fills the outlets, then starts the polling timer and hands the file to
 * the player. The player's status signal later decides whether the controls become usable. User
 * actions go straight to the player, while the timer carries its position back to the slider and
 * text.
 */
#include "Classes/FunctionPanes/Edit/EditAudioMediaSheetPane_AudioSubView.h"

#include "Classes/Foundation/NSBeginEndSlider.h"
#include "Classes/FunctionPanes/Edit/BaseEditMediaSheetPane.h"
#include "Classes/FunctionPanes/Edit/MediaPlayerControlsView.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Media/MediaPlayer.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/TextField.h"

#include <cfloat>

namespace EditAudioMediaSheetPane_AudioSubViewDetail {

const QString nibBaseName = QStringLiteral("EditAudioMediaSheetPane_AudioSubView");

} // namespace EditAudioMediaSheetPane_AudioSubViewDetail

EditAudioMediaSheetPane_AudioSubView::EditAudioMediaSheetPane_AudioSubView(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

EditAudioMediaSheetPane_AudioSubView::~EditAudioMediaSheetPane_AudioSubView()
{
    // The timer's callback captures this, so it is cancelled before the object goes.
    if (sliderUpdateTimer_) sliderUpdateTimer_->invalidate();
    // The player is a QObject child, deleted only in the base destructor, so the pointer still
    // holds here.
    if (avAudioPlayer_) avAudioPlayer_->pause();
}

void EditAudioMediaSheetPane_AudioSubView::registerNib()
{
    using EditAudioMediaSheetPane_AudioSubViewDetail::nibBaseName;
    if (Platform::Nib::hasNib(nibBaseName)) return;
    // The builder captures nothing and takes the owner from its context, so one registration can
    // serve several strips.
    Platform::Nib::registerNib(nibBaseName, [](Platform::NibContext& nib) {
        auto* strip = nib.make<MediaPlayerControlsView>(QRectF(0, 0, 400, 64));
        strip->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        auto* controller = nib.make<Platform::ObjectController>();
        QObject* owner = nib.owner();
        strip->playButton()->setTarget(owner);
        // The action strings stand for the invokable methods play, stop and timeSliderChanged. The
        // compiler does not check them, so renaming a method means changing its string too.
        strip->playButton()->setAction(QStringLiteral("play:"));
        strip->stopButton()->setTarget(owner);
        strip->stopButton()->setAction(QStringLiteral("stop:"));
        strip->timeSlider()->setTarget(owner);
        strip->timeSlider()->setAction(QStringLiteral("timeSliderChanged:"));
        strip->playButton()->setToolTip(BaseEditMediaSheetPane::text(QStringLiteral("_PlayButton")));
        strip->stopButton()->setToolTip(BaseEditMediaSheetPane::text(QStringLiteral("_StopButton")));
        nib.addTopLevelObject(strip);
        nib.addTopLevelObject(controller);
        nib.connectOutlet(owner, QStringLiteral("contentView"), strip);
        // The outlets, set as the nib's loader would.
        if (auto* self = qobject_cast<EditAudioMediaSheetPane_AudioSubView*>(owner)) {
            // The outlets are weak pointers that turn null when a view is deleted, which is why
            // the other methods test them before use.
            self->mediaObjectController_ = controller;
            self->playButton_ = strip->playButton();
            self->stopButton_ = strip->stopButton();
            self->timeSlider_ = strip->timeSlider();
            self->endTimeTextField_ = strip->endTimeTextField();
            self->currentTimeTextField_ = strip->currentTimeTextField();
        }
    });
}

QVariant EditAudioMediaSheetPane_AudioSubView::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(100, 64));
    // Equal minimum and maximum heights fix the strip at 64, while its width can grow from 100
    // with no practical limit.
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, 64));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

MediaAudio* EditAudioMediaSheetPane_AudioSubView::mediaAudio() const
{
    // Null when the pane has no medium or one that is not audio; both callers handle that.
    return dynamic_cast<MediaAudio*>(BaseEditMediaSheetPane::mediaOf(functionPaneDescription()));
}

bool EditAudioMediaSheetPane_AudioSubView::hasPlayableRecording() const
{
    // Also false before loadAudio has created the player, so a true result lets callers use
    // avAudioPlayer_ without a null check.
    return avAudioPlayer_ && avAudioPlayer_->status() == Platform::MediaPlayer::Status::ReadyToPlay;
}

bool EditAudioMediaSheetPane_AudioSubView::isUpdating() const
{
    return sliderUpdateTimer_ && sliderUpdateTimer_->isValid();
}

// ---------------------------------------------------------------- set-up and loading

void EditAudioMediaSheetPane_AudioSubView::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    // Must come first: it loads the nib, and the outlets used below are null until then.
    BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
    MediaAudio* audio = mediaAudio();
    if (mediaObjectController_) mediaObjectController_->setContent(audio ? Platform::toVariant(audio) : QVariant());
    scheduleUpdate();
    if (stopButton_) stopButton_->setEnabled(false);
    if (playButton_) playButton_->setEnabled(true);
    if (timeSlider_) timeSlider_->setContinuous(true);
    // Comes last because it disables the controls again until the player reports a ready file.
    loadAudio();
}

void EditAudioMediaSheetPane_AudioSubView::loadAudio()
{
    // Nothing can be played before the file has been read.
    showUnplayable();
    // The player and its connections are made once and reused by later loads; connecting again
    // each time would run the handlers repeatedly.
    if (!avAudioPlayer_) {
        avAudioPlayer_ = new Platform::MediaPlayer(this);
        connect(avAudioPlayer_, &Platform::MediaPlayer::statusChanged, this, [this](Platform::MediaPlayer::Status status) {
            if (status == Platform::MediaPlayer::Status::ReadyToPlay) recordingBecameReady();
            else showUnplayable();
        });
        connect(avAudioPlayer_, &Platform::MediaPlayer::didPlayToEnd, this, [this] { audioPlayerDidFinishPlaying(true); });
    }
    const MediaAudio* audio = mediaAudio();
    // A medium whose file is not in the media folder has no path: it stays unplayable.
    const QString path = audio ? audio->audioFilePath() : QString();
    // The same file again is read anew (its contents may have changed), not kept as it was.
    if (!path.isEmpty() && avAudioPlayer_->file() == path) avAudioPlayer_->setFile(QString());
    // An empty path is passed on too, so a file from an earlier load does not stay in the player.
    avAudioPlayer_->setFile(path);
}

void EditAudioMediaSheetPane_AudioSubView::showUnplayable()
{
    if (currentTimeTextField_) currentTimeTextField_->setStringValue(MediaPlayerControlsView::timeText(0));
    if (endTimeTextField_) endTimeTextField_->setStringValue(MediaPlayerControlsView::timeText(0));
    if (timeSlider_) timeSlider_->setEnabled(false);
    if (playButton_) playButton_->setEnabled(false);
    if (stopButton_) stopButton_->setEnabled(false);
}

void EditAudioMediaSheetPane_AudioSubView::recordingBecameReady()
{
    // Reached only from the player's own signal, so the player exists. A length of 90 seconds sets
    // the slider's maximum to 90 and the end text to "01:30".
    const double duration = avAudioPlayer_->duration();
    if (timeSlider_) {
        MediaPlayerControlsView::setSliderMaximumSeconds(timeSlider_, duration);
        timeSlider_->setEnabled(true);
    }
    // Asks the player instead of assuming it is stopped, so exactly one of the two buttons ends up
    // enabled.
    if (playButton_) playButton_->setEnabled(!avAudioPlayer_->isPlaying());
    if (stopButton_) stopButton_->setEnabled(avAudioPlayer_->isPlaying());
    if (endTimeTextField_) endTimeTextField_->setStringValue(MediaPlayerControlsView::timeText(duration));
}

// ---------------------------------------------------------------- polling

void EditAudioMediaSheetPane_AudioSubView::scheduleUpdate()
{
    // Cancelling the pending tick keeps a single chain of timers, even when updateTimeSlider is
    // called from outside the timer.
    if (sliderUpdateTimer_) sliderUpdateTimer_->invalidate();
    // No update reaches a strip that has been removed.
    if (removed_) return;
    sliderUpdateTimer_ = Platform::RunLoop::main().scheduleTimer(this, updateInterval, false,
                                                                 [this](Platform::Timer&) { updateTimeSlider(); },
                                                                 Platform::RunLoopMode::Common);
}

void EditAudioMediaSheetPane_AudioSubView::updateTimeSlider(QObject*)
{
    // Rearmed before the early return below; otherwise the first tick during loading would end the
    // polling for good.
    scheduleUpdate();
    if (!hasPlayableRecording()) return;
    const double now = avAudioPlayer_->currentTime();
    // Setting the knob under the user's drag would pull it back.
    if (timeSlider_ && !timeSlider_->isSliderDown() && !timeSlider_->isTracking())
        MediaPlayerControlsView::setSliderSeconds(timeSlider_, now);
    // Runs during a drag as well, so the text keeps following the player while the knob is left
    // alone.
    if (currentTimeTextField_) currentTimeTextField_->setStringValue(MediaPlayerControlsView::timeText(now));
}

// ---------------------------------------------------------------- commands

void EditAudioMediaSheetPane_AudioSubView::play(QObject*)
{
    if (!hasPlayableRecording()) return;
    avAudioPlayer_->play();
    if (stopButton_) stopButton_->setEnabled(true);
    if (playButton_) playButton_->setEnabled(false);
}

void EditAudioMediaSheetPane_AudioSubView::stop(QObject*)
{
    // Pausing keeps the position, so a later play goes on from there.
    if (avAudioPlayer_) avAudioPlayer_->pause();
    if (stopButton_) stopButton_->setEnabled(false);
    // Without a playable recording play stays disabled.
    if (playButton_) playButton_->setEnabled(hasPlayableRecording());
}

void EditAudioMediaSheetPane_AudioSubView::timeSliderChanged(QObject*)
{
    if (!hasPlayableRecording() || !timeSlider_) return;
    // The slider is continuous, so this runs throughout a drag. The position text catches up at
    // the next tick, up to 0.1 seconds later.
    avAudioPlayer_->setCurrentTime(MediaPlayerControlsView::sliderSeconds(timeSlider_));
}

void EditAudioMediaSheetPane_AudioSubView::audioPlayerDidFinishPlaying(bool)
{
    // The success flag is ignored: either way the buttons swap back.
    stop();
}

void EditAudioMediaSheetPane_AudioSubView::subViewWillBeRemoved()
{
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
    stop();
    // Never cleared, so scheduleUpdate refuses to start a timer from now on, whoever calls it.
    removed_ = true;
    if (sliderUpdateTimer_) sliderUpdateTimer_->invalidate();
    sliderUpdateTimer_.reset();
}

#include "moc_EditAudioMediaSheetPane_AudioSubView.cpp"
