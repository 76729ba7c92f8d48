/*
 * Wraps a QMediaPlayer in a small state machine: setFile moves to Loading, the backend's signals
 * move on to ReadyToPlay or Failed, and playing, pausing and seeking take effect in ReadyToPlay
 * alone. Time comes from one of two clocks. With silent_ set it is silentBase_ plus the time on
 * silentClock_, and the silentEnd_ timer stands in for the backend's end-of-media report;
 * otherwise QMediaPlayer keeps it. A seek's completion waits in pendingSeek_ for the next turn of
 * the event loop, unless another seek, setFile or leaving ReadyToPlay ends it first with false.
 */
#include "Platform/Media/MediaPlayer.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Media/MediaBackend.h"
#include "Platform/Media/VideoView.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>

namespace Platform {

MediaPlayer::MediaPlayer(QObject* parent)
    : QObject(parent)
{
    MediaBackend::prepare();
    player_ = new QMediaPlayer(this);
    attachAudioOutput();
    // A film's clock runs only while its frames are taken by a sink, and the
    // backend cannot change sinks while it plays: frames always go to the
    // player's own sink, which hands them to the view of the moment.
    ownSink_ = new QVideoSink(this);
    player_->setVideoSink(ownSink_);
    connect(ownSink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (videoView_) videoView_->videoSink()->setVideoFrame(frame);
    });
    silentEnd_ = new QTimer(this);
    silentEnd_->setSingleShot(true);
    // Qt's default coarse timer may be off by about 5 percent, 3 s on a 60 s sound; firing early
    // would cut the sound short, since silentReachedEnd jumps to the end.
    silentEnd_->setTimerType(Qt::PreciseTimer);
    connect(silentEnd_, &QTimer::timeout, this, &MediaPlayer::silentReachedEnd);

    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus mediaStatus) {
        switch (mediaStatus) {
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
            // Buffering reports also come during playback; the check on Loading keeps them from
            // resetting the silent clock. silent_ is set before setStatus, so a listener that
            // calls play() from statusChanged already takes the right branch.
            if (status_ == Status::Loading) {
                silent_ = !audio_ && !player_->hasVideo();
                silentBase_ = 0;
                setStatus(Status::ReadyToPlay);
            }
            break;
        case QMediaPlayer::EndOfMedia:
            if (status_ == Status::ReadyToPlay) {
                // The backend stops at the end; the position stays there, as
                // a paused player's would.
                emit rateChanged(0.0);
                emit didPlayToEnd();
            }
            break;
        case QMediaPlayer::InvalidMedia:
            if (status_ == Status::Loading || status_ == Status::ReadyToPlay)
                setStatus(Status::Failed, player_->errorString().isEmpty() ? tr("The file cannot be played.")
                                                                           : player_->errorString());
            break;
        default:
            break;
        }
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString& text) {
        // A refused file may be reported both here and as InvalidMedia. Whichever comes first sets
        // Failed, and the other is then ignored, so the first error text stays.
        if (error == QMediaPlayer::NoError || status_ == Status::Empty || status_ == Status::Failed) return;
        setStatus(Status::Failed, text.isEmpty() ? tr("The file cannot be played.") : text);
    });
    connect(player_, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        // At the end of the media the status handler above emits the 0.0, together with
        // didPlayToEnd, so it is left out here.
        if (state == QMediaPlayer::PlayingState) emit rateChanged(1.0);
        else if (player_->mediaStatus() != QMediaPlayer::EndOfMedia) emit rateChanged(0.0);
    });
}

MediaPlayer::~MediaPlayer()
{
    for (const Observer& observer : std::as_const(observers_)) observer.timer->invalidate();
    silentEnd_->stop();
    // The completion promised never to run after destruction.
    pendingSeek_ = nullptr;
    player_->stop();
}

void MediaPlayer::attachAudioOutput()
{
    // Without an output device the backend still plays, on its own clock.
    if (QMediaDevices::defaultAudioOutput().isNull()) return;
    audio_ = new QAudioOutput(this);
    player_->setAudioOutput(audio_);
}

// The error text is stored even when the status stays the same. The new status is in place before
// a pending seek is ended and before the signal, so both callbacks read the state they are told
// about.
void MediaPlayer::setStatus(Status status, const QString& error)
{
    if (status == Status::Failed) log(QStringLiteral("MediaPlayer: %1: %2").arg(path_, error));
    error_ = error;
    if (status_ == status) return;
    status_ = status;
    if (status != Status::ReadyToPlay) finishPendingSeek(false);
    emit statusChanged(status);
}

void MediaPlayer::setFile(const QString& path)
{
    finishPendingSeek(false);
    player_->stop();
    // The end timer of the former file must not fire into the new one, where it would announce an
    // end that was not reached.
    silentEnd_->stop();
    silent_ = false;
    silentPlaying_ = false;
    silentBase_ = 0;
    path_ = path;
    if (path.isEmpty()) {
        player_->setSource(QUrl());
        setStatus(Status::Empty);
        return;
    }
    // Loading is set before setSource, because the status handler accepts a loaded file only from
    // Loading.
    setStatus(Status::Loading);
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        player_->setSource(QUrl());
        // Reported as the backend reports its refusals: after the call returns.
        QMetaObject::invokeMethod(
            this,
            [this, path] {
                // Another setFile may have run in between; the path and status checks drop a
                // refusal that no longer applies.
                if (path_ == path && status_ == Status::Loading)
                    setStatus(Status::Failed, tr("The file “%1” cannot be read.").arg(QFileInfo(path).fileName()));
            },
            Qt::QueuedConnection);
        return;
    }
    player_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()));
}

double MediaPlayer::duration() const
{
    return status_ == Status::ReadyToPlay ? std::max<qint64>(player_->duration(), 0) / 1000.0 : 0.0;
}

double MediaPlayer::currentTime() const
{
    if (status_ == Status::ReadyToPlay && silent_) {
        const double now = silentBase_ + (silentPlaying_ ? silentClock_.elapsed() / 1000.0 : 0.0);
        // The end timer may fire a little late, so the clock can run past the end; the result is
        // held at the duration. With a base of 3.0 and 1500 ms elapsed the time is 4.5.
        return std::min(now, duration());
    }
    return status_ == Status::ReadyToPlay ? std::max<qint64>(player_->position(), 0) / 1000.0 : 0.0;
}

void MediaPlayer::setCurrentTime(double seconds)
{
    seek(seconds);
}

double MediaPlayer::rate() const
{
    if (silent_) return status_ == Status::ReadyToPlay && silentPlaying_ ? 1.0 : 0.0;
    return status_ == Status::ReadyToPlay && player_->playbackState() == QMediaPlayer::PlayingState ? 1.0 : 0.0;
}

bool MediaPlayer::isAtEnd() const
{
    if (status_ != Status::ReadyToPlay) return false;
    if (silent_) return currentTime() >= duration();
    if (player_->mediaStatus() == QMediaPlayer::EndOfMedia) return true;
    // A duration of 0 is not taken as the end, otherwise a file of unknown length would count as
    // finished at position 0.
    return player_->duration() > 0 && player_->position() >= player_->duration();
}

void MediaPlayer::play()
{
    if (status_ != Status::ReadyToPlay || isPlaying()) return;
    if (silent_) {
        if (isAtEnd()) silentBase_ = 0;
        // Set before silentSetPosition, which starts the end timer only while silentPlaying_ is
        // true.
        silentPlaying_ = true;
        silentSetPosition(silentBase_);
        emit rateChanged(1.0);
        return;
    }
    if (isAtEnd()) player_->setPosition(0);
    player_->play();
}

void MediaPlayer::pause()
{
    if (status_ != Status::ReadyToPlay) return;
    if (silent_) {
        if (!silentPlaying_) return;
        // Read before silentPlaying_ is cleared: currentTime() adds the elapsed time only while
        // playing, so the other order would fall back to where the clock last started.
        silentBase_ = currentTime();
        silentPlaying_ = false;
        silentEnd_->stop();
        emit rateChanged(0.0);
        return;
    }
    if (player_->playbackState() == QMediaPlayer::PlayingState) player_->pause();
}

// Restarts the clock from seconds and sets the end timer anew. In a 10 s sound, 7.5 leaves 2500
// ms. The remainder is rounded up so that the timer does not fire before the end. While paused the
// timer stays off and currentTime() ignores the clock.
void MediaPlayer::silentSetPosition(double seconds)
{
    silentBase_ = seconds;
    silentClock_.start();
    silentEnd_->stop();
    if (silentPlaying_) silentEnd_->start(std::max(0, int(std::ceil((duration() - seconds) * 1000.0))));
}

void MediaPlayer::silentReachedEnd()
{
    // Standing exactly at the duration makes isAtEnd() true, so the next play() starts again from
    // 0.
    silentBase_ = duration();
    silentPlaying_ = false;
    emit rateChanged(0.0);
    emit didPlayToEnd();
}

void MediaPlayer::finishPendingSeek(bool finished)
{
    if (!pendingSeek_) return;
    // The members are cleared before the call, so a completion that starts a seek of its own does
    // not have it wiped here afterwards.
    auto completion = std::move(pendingSeek_);
    pendingSeek_ = nullptr;
    pendingSeekTarget_ = -1;
    completion(finished);
}

void MediaPlayer::seek(double seconds, std::function<void(bool)> completion)
{
    finishPendingSeek(false);
    if (status_ != Status::ReadyToPlay) {
        if (completion) completion(false);
        return;
    }
    // NaN and both infinities go to the beginning; llround has no defined result for them.
    if (!std::isfinite(seconds)) seconds = 0;
    const qint64 end = std::max<qint64>(player_->duration(), 0);
    // Rounded to whole milliseconds, then clamped: with a duration of 12.345 s, a seek to 12.3456
    // gives 12346 and ends at 12345.
    const qint64 target = std::clamp<qint64>(qint64(std::llround(seconds * 1000.0)), 0, end);
    if (silent_) silentSetPosition(target / 1000.0);
    else player_->setPosition(target);
    if (!completion) return;
    pendingSeek_ = std::move(completion);
    pendingSeekTarget_ = target;
    // Tells queued calls apart. If seek 2 replaces seek 1, seek 1 has already completed with
    // false, and its queued call finds generation 2 and leaves the new seek alone.
    const quint64 generation = ++seekGeneration_;
    // The backend moves synchronously or reports the new position in the
    // next events; either way the player stands there once they are handled.
    QMetaObject::invokeMethod(
        this,
        [this, generation] {
            if (generation == seekGeneration_) finishPendingSeek(true);
        },
        Qt::QueuedConnection);
}

// The interval is raised to at least 1 ms, so 0 or a negative value is accepted. The time is read
// at each firing, from whichever clock is in use. Tokens count up from 1 and are not reused.
quint64 MediaPlayer::addPeriodicTimeObserver(double interval, std::function<void(double)> fn)
{
    const quint64 token = nextToken_++;
    auto timer = RunLoop::main().scheduleTimer(
        this, std::max(interval, 0.001), true, [this, fn = std::move(fn)](Timer&) { fn(currentTime()); },
        RunLoopMode::Common);
    observers_.append({token, timer});
    return token;
}

// An unknown or already removed token does nothing.
void MediaPlayer::removeTimeObserver(quint64 token)
{
    for (qsizetype i = 0; i < observers_.size(); ++i) {
        if (observers_[i].token != token) continue;
        observers_[i].timer->invalidate();
        observers_.removeAt(i);
        return;
    }
}

// Stores the view alone; it receives frames from the next one that ownSink_ reports.
void MediaPlayer::setVideoView(VideoView* view)
{
    videoView_ = view;
}

bool MediaPlayer::hasVideo() const
{
    return status_ == Status::ReadyToPlay && player_->hasVideo();
}

} // namespace Platform

#include "moc_MediaPlayer.cpp"
