#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QAudioInput;
class QAudioSource;
class QCamera;
class QIODevice;
class QImageCapture;
class QMediaCaptureSession;
class QMediaRecorder;

namespace Platform {

class VideoView;

// The machine's default capture devices. Without a camera or microphone (a
// headless machine, a server) the answers are false and every set-up below
// refuses with a sentence for the user.
namespace CaptureDevices {
bool hasDefaultCamera();
bool hasDefaultMicrophone();
} // namespace CaptureDevices

// The input level of the default microphone, sampled from its raw sound:
// averagePower() is the mean power of the latest block in decibels relative
// to full scale (0 dB is a full-scale square wave, silence −160 dB). Not
// running, or without a microphone, it reads −160.
class InputLevelMeter : public QObject {
    Q_OBJECT
public:
    static constexpr double silence = -160.0;

    explicit InputLevelMeter(QObject* parent = nullptr);
    ~InputLevelMeter() override;

    // False (with error) without a microphone or when it cannot be opened.
    bool start(QString* error = nullptr);
    void stop();
    bool isRunning() const { return source_ != nullptr; }
    double averagePower() const { return power_; }

    // The mean power of interleaved samples in format, all channels together,
    // in dB full scale, never below silence. Integer and float samples; an
    // incomplete last frame is ignored; no samples read as silence.
    static double averagePower(const QAudioFormat& format, const QByteArray& samples);

signals:
    void levelChanged(double decibels);

private:
    QAudioSource* source_ = nullptr; // child while running
    QIODevice* stream_ = nullptr;    // the source's
    QAudioFormat format_;
    double power_ = silence;
};

// The default camera, for a still picture or a film with the default
// microphone's sound. setUp refuses (false, with a sentence) without a
// camera; the caller then shows its alert. The preview shows the camera's
// frames while the session runs.
//
// Results arrive on the main thread: a still as JPEG bytes, a film as
// recordingFinished once the file is complete. cancelRecording stops a film
// and deletes its file; it reports recordingFinished with success false, so
// that nothing cancelled is ever added.
class CaptureSession : public QObject {
    Q_OBJECT
public:
    enum class Mode { Picture, Movie };

    explicit CaptureSession(QObject* parent = nullptr);
    ~CaptureSession() override;

    bool setUp(Mode mode, QString* error = nullptr);
    bool isSetUp() const { return camera_ != nullptr; }
    Mode mode() const { return mode_; }

    // Not owned; may change or go away while the camera runs.
    void setPreview(VideoView* view);
    void startRunning();
    void stopRunning();
    bool isRunning() const;

    // Picture mode, running: calls completion once with the picture's JPEG
    // bytes, or empty bytes and a sentence. A second call while one is
    // pending fails at once.
    void captureStill(std::function<void(const QByteArray& jpeg, const QString& error)> completion);

    // Movie mode, running: records into path (replaced if it exists).
    bool startRecording(const QString& path, QString* error = nullptr);
    void stopRecording();
    void cancelRecording();
    bool isRecording() const;

    // Movie mode: the microphone's level in dB full scale while the session
    // is set up (InputLevelMeter::silence without a microphone).
    double averagePower() const;

signals:
    void recordingFinished(const QString& path, bool success, const QString& error);

private:
    void finishRecording(bool success, const QString& error);

    Mode mode_ = Mode::Picture;
    QMediaCaptureSession* session_ = nullptr; // children
    QCamera* camera_ = nullptr;
    QAudioInput* audioInput_ = nullptr;
    QImageCapture* imageCapture_ = nullptr;
    QMediaRecorder* recorder_ = nullptr;
    InputLevelMeter* meter_ = nullptr;
    QPointer<VideoView> preview_;
    std::function<void(const QByteArray&, const QString&)> pendingStill_;
    int pendingStillId_ = -1;
    QString recordingPath_;
    bool cancelling_ = false;
    bool recordingActive_ = false;
};

// Sound from the default microphone into an MPEG-4 AAC file (.m4a; 44.1 kHz,
// two channels where the microphone has them, high quality), with the
// microphone's level while it is prepared. prepareToRecord refuses (false,
// with a sentence) without a microphone.
class AudioRecorder : public QObject {
    Q_OBJECT
public:
    explicit AudioRecorder(QObject* parent = nullptr);
    ~AudioRecorder() override;

    bool prepareToRecord(const QString& path, QString* error = nullptr);
    bool isPrepared() const { return recorder_ != nullptr; }
    QString path() const { return path_; }

    bool record();
    // Ends the recording; the file is complete when finished() arrives.
    void stop();
    // Ends the recording and deletes its file; finished() reports failure.
    void cancel();
    bool isRecording() const;

    // The microphone's level in dB full scale (InputLevelMeter::silence when
    // there is none).
    double averagePower() const;

signals:
    void finished(const QString& path, bool success, const QString& error);

private:
    QString path_;
    QMediaCaptureSession* session_ = nullptr; // children
    QAudioInput* input_ = nullptr;
    QMediaRecorder* recorder_ = nullptr;
    InputLevelMeter* meter_ = nullptr;
    bool cancelling_ = false;
    bool active_ = false;
};

} // namespace Platform
