#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QMediaPlayer;
class QAudioOutput;
class QTimer;
class QVideoSink;

namespace Platform {

class Timer;
class VideoView;

// Plays one sound or film file. Times are seconds (doubles); the player keeps
// no value/timescale pairs, so "at the end" and "whole seconds" are decided
// on one unit.
//
// Loading is asynchronous: after setFile the status is Loading until the file
// has been read (ReadyToPlay, with its duration) or refused (Failed, with an
// error text); statusChanged announces both. A missing, unreadable or
// undecodable file ends Failed, never in a crash; the player then plays
// nothing and every command is ignored. Sound goes to the default output when
// the machine has one; without one (a headless machine) the file still plays,
// silently, and its position advances in real time.
//
// Main thread only. Callbacks and signals arrive on the main thread.
class MediaPlayer : public QObject {
    Q_OBJECT
public:
    enum class Status { Empty, Loading, ReadyToPlay, Failed };

    explicit MediaPlayer(QObject* parent = nullptr);
    ~MediaPlayer() override;

    // Replaces what was loaded; an empty path unloads (status Empty).
    void setFile(const QString& path);
    QString file() const { return path_; }

    Status status() const { return status_; }
    QString errorString() const { return error_; }
    // Seconds; 0 until ReadyToPlay.
    double duration() const;
    double currentTime() const;
    // Sets the position at once, playing or not (a seek without completion).
    void setCurrentTime(double seconds);

    // 1.0 while playing, 0.0 otherwise.
    double rate() const;
    bool isPlaying() const { return rate() == 1.0; }
    // From the current time; at the end of the file it starts again from the
    // beginning. Ignored unless ReadyToPlay.
    void play();
    void pause();
    // The position stands at the end (after playing to it, or a seek there).
    bool isAtEnd() const;

    // Moves to seconds (clamped to 0…duration) and calls completion on the
    // main thread once the player is there: finished is true, or false when a
    // later seek or setFile replaced this one before it completed. A player
    // that is not ReadyToPlay completes at once with false. The completion
    // never runs after the player is destroyed.
    void seek(double seconds, std::function<void(bool finished)> completion = {});

    // Calls fn with the current time every interval seconds on the run loop
    // (virtual clock in tests), playing or not, until removed or the player
    // is destroyed. Returns a token for removeTimeObserver (never 0).
    quint64 addPeriodicTimeObserver(double interval, std::function<void(double seconds)> fn);
    void removeTimeObserver(quint64 token);

    // Where the film's frames are shown (nothing by default); it may change
    // while the film plays. The view is not owned, and a destroyed view is
    // simply forgotten: the film plays on.
    void setVideoView(VideoView* view);
    VideoView* videoView() const { return videoView_; }
    // The file has a picture track (known once ReadyToPlay).
    bool hasVideo() const;

signals:
    void statusChanged(Platform::MediaPlayer::Status status);
    // Playback reached the end of the file by itself (the player is paused there).
    void didPlayToEnd();
    void rateChanged(double rate);

private:
    void setStatus(Status status, const QString& error = QString());
    void finishPendingSeek(bool finished);
    void attachAudioOutput();
    // Sound files on a machine without an audio output: the backend's clock
    // would stand still, so the player keeps time itself.
    void silentSetPosition(double seconds);
    void silentReachedEnd();

    QMediaPlayer* player_ = nullptr;   // child
    QAudioOutput* audio_ = nullptr;    // child, only with an output device
    QVideoSink* ownSink_ = nullptr;    // child: takes every frame, hands it on to the view
    QPointer<VideoView> videoView_;
    QString path_;
    QString error_;
    Status status_ = Status::Empty;
    std::function<void(bool)> pendingSeek_;
    qint64 pendingSeekTarget_ = -1;
    quint64 seekGeneration_ = 0;
    struct Observer {
        quint64 token;
        std::shared_ptr<Timer> timer;
    };
    QList<Observer> observers_;
    quint64 nextToken_ = 1;
    bool silent_ = false;
    bool silentPlaying_ = false;
    double silentBase_ = 0;      // position when the clock last started or stopped
    QElapsedTimer silentClock_;
    QTimer* silentEnd_ = nullptr; // child
};

} // namespace Platform
