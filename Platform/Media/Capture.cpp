/*
 * Measures the default microphone's level and takes stills, films and sound recordings through Qt
 * Multimedia, turning its asynchronous signals into one result per accepted request. A camera
 * session has to be set up and running before it accepts a still or a film; the sound recorder
 * only has to be prepared. An active flag is raised before a recorder starts and cleared by the
 * first signal that ends the recording, so later signals for it are ignored. A cancelling flag,
 * read at that moment, decides whether the file is deleted. Completions and finishing signals come
 * after the state is reset, so their receivers may start the next request.
 */
#include "Platform/Media/Capture.h"

#include "Platform/Base/Log.h"
#include "Platform/Media/MediaBackend.h"
#include "Platform/Media/VideoView.h"

#include <QAudioDevice>
#include <QAudioInput>
#include <QAudioSource>
#include <QBuffer>
#include <QCamera>
#include <QCameraDevice>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaRecorder>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Platform {

namespace CaptureDetail {

QString noCameraText()
{
    return QObject::tr("No camera was found.");
}

QString noMicrophoneText()
{
    return QObject::tr("No microphone was found.");
}

// Logs the text even when the caller passes no error string, so a refusal leaves a trace either
// way.
void setError(QString* error, const QString& text)
{
    log(QStringLiteral("Capture: %1").arg(text));
    if (error) *error = text;
}

// Copies the bytes instead of casting the pointer, since sample data in a byte array need not be
// aligned for T. The caller makes sure that sizeof(T) bytes remain at data.
template <typename T>
T sampleAt(const char* data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

} // namespace CaptureDetail

// --- Devices ---------------------------------------------------------------

namespace CaptureDevices {

bool hasDefaultCamera()
{
    // Asking for devices already loads Qt's multimedia backend, so the choice has to be made
    // before the query.
    MediaBackend::prepare();
    return !QMediaDevices::defaultVideoInput().isNull();
}

bool hasDefaultMicrophone()
{
    MediaBackend::prepare();
    return !QMediaDevices::defaultAudioInput().isNull();
}

} // namespace CaptureDevices

// --- Input level -------------------------------------------------------------

InputLevelMeter::InputLevelMeter(QObject* parent)
    : QObject(parent)
{
}

InputLevelMeter::~InputLevelMeter()
{
    // Ends the source while the members used by its readyRead handler still exist; the QObject
    // base would delete it only after they are gone.
    stop();
}

double InputLevelMeter::averagePower(const QAudioFormat& format, const QByteArray& samples)
{
    const int sampleBytes = format.bytesPerSample();
    const int frameBytes = format.bytesPerFrame();
    // An unset format reports sizes of zero, which would divide by zero below.
    if (sampleBytes <= 0 || frameBytes <= 0) return silence;
    // The integer division drops a partial frame: 10 bytes of stereo Int16, at 4 bytes a frame,
    // give 2 frames and so 4 samples.
    const qsizetype count = samples.size() / frameBytes * format.channelCount();
    if (count == 0) return silence;
    const char* data = samples.constData();
    double sum = 0;
    for (qsizetype i = 0; i < count; ++i, data += sampleBytes) {
        double value = 0;
        switch (format.sampleFormat()) {
        case QAudioFormat::UInt8:
            // Unsigned samples rest at 128, not 0: 0 becomes -1, 128 becomes 0 and 255 about 0.99.
            value = (double(quint8(*data)) - 128.0) / 128.0;
            break;
        case QAudioFormat::Int16:
            value = CaptureDetail::sampleAt<qint16>(data) / 32768.0;
            break;
        case QAudioFormat::Int32:
            value = CaptureDetail::sampleAt<qint32>(data) / 2147483648.0;
            break;
        case QAudioFormat::Float:
            value = CaptureDetail::sampleAt<float>(data);
            // A single NaN or infinity would spoil the whole sum, so it counts as a zero sample.
            if (!std::isfinite(value)) value = 0;
            break;
        default:
            return silence;
        }
        sum += value * value;
    }
    const double mean = sum / double(count);
    // Blocks of nothing but zeros end here, because log10(0) is minus infinity.
    if (mean <= 0) return silence;
    return std::max(silence, 10.0 * std::log10(mean));
}

bool InputLevelMeter::start(QString* error)
{
    if (source_) return true;
    MediaBackend::prepare();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        CaptureDetail::setError(error, CaptureDetail::noMicrophoneText());
        return false;
    }
    // Kept in a member because the handler below must read the bytes in the very format the source
    // was opened with.
    format_ = device.preferredFormat();
    source_ = new QAudioSource(device, format_, this);
    stream_ = source_->start();
    // Failure shows as a missing stream or as an error on the source. Everything is put back to
    // null, so isRunning() stays false and a later start() can try again.
    if (!stream_ || source_->error() != QAudio::NoError) {
        delete source_;
        source_ = nullptr;
        stream_ = nullptr;
        CaptureDetail::setError(error, tr("The microphone cannot be opened."));
        return false;
    }
    connect(stream_, &QIODevice::readyRead, this, [this] {
        if (!stream_) return;
        // Takes all that is waiting, so the level describes the newest sound and each block
        // replaces the one before without smoothing.
        const QByteArray block = stream_->readAll();
        if (block.isEmpty()) return;
        power_ = averagePower(format_, block);
        emit levelChanged(power_);
    });
    return true;
}

void InputLevelMeter::stop()
{
    if (!source_) return;
    source_->stop();
    delete source_;
    source_ = nullptr;
    // The stream was deleted together with its source, so the pointer must not outlive it.
    stream_ = nullptr;
    // Without this the last level would stay on display. No levelChanged is emitted for the reset.
    power_ = silence;
}

// --- Camera ------------------------------------------------------------------

CaptureSession::CaptureSession(QObject* parent)
    : QObject(parent)
{
    // setUp() queries devices without choosing a backend itself, so the choice is made here.
    MediaBackend::prepare();
}

CaptureSession::~CaptureSession()
{
    // A still that is pending is dropped without calling its completion.
    pendingStill_ = nullptr;
    // With a backend that stops synchronously, recordingFinished is emitted from inside this
    // destructor.
    if (isRecording()) cancelRecording();
    if (camera_) camera_->stop();
}

// Builds the capture objects once. After a success, later calls return true and ignore mode, so a
// session cannot change from pictures to films; after a refusal, nothing was built and the call
// can be repeated. True does not mean that the camera delivers frames: it is started by
// startRunning(), and its errors are only logged.
bool CaptureSession::setUp(Mode mode, QString* error)
{
    if (camera_) return true;
    mode_ = mode;
    const QCameraDevice device = QMediaDevices::defaultVideoInput();
    if (device.isNull()) {
        CaptureDetail::setError(error, CaptureDetail::noCameraText());
        return false;
    }
    session_ = new QMediaCaptureSession(this);
    camera_ = new QCamera(device, this);
    session_->setCamera(camera_);
    // The session keeps one sink of its own and hands frames to the preview
    // of the moment, so a preview may come and go while the camera runs.
    auto* sink = new QVideoSink(this);
    session_->setVideoSink(sink);
    connect(sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (preview_) preview_->videoSink()->setVideoFrame(frame);
    });
    // Only one of imageCapture_ and recorder_ is made. The other stays null, which is how
    // captureStill() and startRecording() refuse the wrong mode.
    if (mode == Mode::Picture) {
        imageCapture_ = new QImageCapture(this);
        imageCapture_->setFileFormat(QImageCapture::JPEG);
        imageCapture_->setQuality(QImageCapture::HighQuality);
        session_->setImageCapture(imageCapture_);
        connect(imageCapture_, &QImageCapture::imageCaptured, this, [this](int id, const QImage& image) {
            // Answers to a request that is no longer pending are ignored.
            if (id != pendingStillId_ || !pendingStill_) return;
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            // The picture is encoded in memory, at 90 on Qt's quality scale of 0 to 100; no file
            // is written.
            const bool written = image.save(&buffer, "JPEG", 90);
            // The completion is moved out before it is called, so it cannot run twice and may
            // itself ask for the next still.
            auto completion = std::move(pendingStill_);
            // A moved-from std::function has no specified state; the explicit null keeps the tests
            // for a pending still reliable.
            pendingStill_ = nullptr;
            pendingStillId_ = -1;
            if (written) completion(jpeg, QString());
            else completion(QByteArray(), tr("The picture could not be stored."));
        });
        connect(imageCapture_, &QImageCapture::errorOccurred, this,
                [this](int id, QImageCapture::Error, const QString& text) {
                    // An error with id -1 names no request, so it is taken as the failure of the
                    // still that is waiting.
                    if ((id != pendingStillId_ && id != -1) || !pendingStill_) return;
                    auto completion = std::move(pendingStill_);
                    pendingStill_ = nullptr;
                    pendingStillId_ = -1;
                    completion(QByteArray(), text.isEmpty() ? tr("The camera took no picture.") : text);
                });
    } else {
        const QAudioDevice microphone = QMediaDevices::defaultAudioInput();
        // A missing microphone does not refuse the film: it is recorded without sound, and
        // averagePower() reads silence because meter_ stays null.
        if (!microphone.isNull()) {
            audioInput_ = new QAudioInput(microphone, this);
            session_->setAudioInput(audioInput_);
            meter_ = new InputLevelMeter(this);
            // The result is ignored on purpose of the film: a meter that cannot open leaves only
            // the level at silence.
            meter_->start();
        }
        recorder_ = new QMediaRecorder(this);
        QMediaFormat format(QMediaFormat::MPEG4);
        format.setVideoCodec(QMediaFormat::VideoCodec::H264);
        format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
        recorder_->setMediaFormat(format);
        recorder_->setQuality(QMediaRecorder::NormalQuality);
        session_->setRecorder(recorder_);
        connect(recorder_, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
            // The flag filters out the stop that follows an error already reported, and stops
            // outside a recording.
            if (state == QMediaRecorder::StoppedState && recordingActive_) finishRecording(!cancelling_, QString());
        });
        connect(recorder_, &QMediaRecorder::errorOccurred, this, [this](QMediaRecorder::Error, const QString& text) {
            if (recordingActive_) finishRecording(false, text.isEmpty() ? tr("The recording failed.") : text);
        });
    }
    connect(camera_, &QCamera::errorOccurred, this, [](QCamera::Error, const QString& text) {
        log(QStringLiteral("Capture: camera: %1").arg(text));
    });
    return true;
}

void CaptureSession::setPreview(VideoView* view)
{
    preview_ = view;
}

void CaptureSession::startRunning()
{
    if (camera_) camera_->start();
}

void CaptureSession::stopRunning()
{
    if (camera_) camera_->stop();
}

bool CaptureSession::isRunning() const
{
    return camera_ && camera_->isActive();
}

// The completion may run before this returns, when the request is refused or fails at once;
// otherwise it runs later from a signal handler. An empty completion takes no picture.
void CaptureSession::captureStill(std::function<void(const QByteArray&, const QString&)> completion)
{
    if (!completion) return;
    if (!imageCapture_ || !isRunning()) {
        completion(QByteArray(), tr("The camera is not ready."));
        return;
    }
    if (pendingStill_) {
        completion(QByteArray(), tr("A picture is being taken already."));
        return;
    }
    pendingStill_ = std::move(completion);
    pendingStillId_ = imageCapture_->capture();
    // The error handler may have run inside capture() and used up the completion already; the
    // second test prevents a second report.
    if (pendingStillId_ < 0 && pendingStill_) {
        auto pending = std::move(pendingStill_);
        pendingStill_ = nullptr;
        pending(QByteArray(), imageCapture_->errorString().isEmpty() ? tr("The camera took no picture.")
                                                                     : imageCapture_->errorString());
    }
}

bool CaptureSession::startRecording(const QString& path, QString* error)
{
    if (!recorder_ || !isRunning()) {
        CaptureDetail::setError(error, tr("The camera is not ready."));
        return false;
    }
    if (recordingActive_) {
        CaptureDetail::setError(error, tr("A recording runs already."));
        return false;
    }
    // A file left from before would satisfy the check in finishRecording() even if this recording
    // wrote nothing.
    QFile::remove(path);
    recordingPath_ = path;
    cancelling_ = false;
    // Raised before record(), because an error signalled from inside that call is reported only
    // while the flag is set.
    recordingActive_ = true;
    recorder_->setOutputLocation(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    recorder_->record();
    // Reads false when record() failed at once. In that case recordingFinished has carried the
    // reason, and error is left untouched.
    return recordingActive_;
}

void CaptureSession::stopRecording()
{
    // Only asks for the end; the result follows through the state handler and finishRecording().
    if (recordingActive_) recorder_->stop();
}

void CaptureSession::cancelRecording()
{
    if (!recordingActive_) return;
    // Must be set before stop(), which may signal the stopped state before it returns.
    cancelling_ = true;
    recorder_->stop();
    // A backend that stops synchronously has reported already.
    if (recordingActive_ && recorder_->recorderState() == QMediaRecorder::StoppedState) finishRecording(false, {});
}

bool CaptureSession::isRecording() const
{
    return recordingActive_;
}

double CaptureSession::averagePower() const
{
    return meter_ ? meter_->averagePower() : InputLevelMeter::silence;
}

// Every end of a film comes through here. Cancelling outweighs both success and the error passed
// in, and a claimed success becomes a failure when no file exists at the path.
void CaptureSession::finishRecording(bool success, const QString& error)
{
    recordingActive_ = false;
    QString text = error;
    if (cancelling_) {
        QFile::remove(recordingPath_);
        text = tr("The recording was cancelled.");
        success = false;
    } else if (success && !QFileInfo(recordingPath_).isFile()) {
        success = false;
        text = tr("The recording produced no file.");
    }
    cancelling_ = false;
    emit recordingFinished(recordingPath_, success, text);
}

// --- Sound recording -------------------------------------------------------

AudioRecorder::AudioRecorder(QObject* parent)
    : QObject(parent)
{
    MediaBackend::prepare();
}

AudioRecorder::~AudioRecorder()
{
    if (isRecording()) cancel();
}

// Prepares for one path only: once this has succeeded, later calls return true and ignore a
// different path. A refusal for lack of a microphone leaves the object unprepared, so the call can
// be repeated.
bool AudioRecorder::prepareToRecord(const QString& path, QString* error)
{
    if (recorder_) return true;
    const QAudioDevice microphone = QMediaDevices::defaultAudioInput();
    if (microphone.isNull()) {
        CaptureDetail::setError(error, CaptureDetail::noMicrophoneText());
        return false;
    }
    path_ = path;
    session_ = new QMediaCaptureSession(this);
    input_ = new QAudioInput(microphone, this);
    session_->setAudioInput(input_);
    recorder_ = new QMediaRecorder(this);
    QMediaFormat format(QMediaFormat::Mpeg4Audio);
    format.setAudioCodec(QMediaFormat::AudioCodec::AAC);
    recorder_->setMediaFormat(format);
    recorder_->setQuality(QMediaRecorder::HighQuality);
    recorder_->setAudioSampleRate(44100);
    // Keeps the count at one or two: a microphone with 8 channels is recorded with 2, one that
    // reports 0 with 1.
    recorder_->setAudioChannelCount(std::min(2, std::max(1, microphone.maximumChannelCount())));
    recorder_->setOutputLocation(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    session_->setRecorder(recorder_);
    connect(recorder_, &QMediaRecorder::recorderStateChanged, this, [this](QMediaRecorder::RecorderState state) {
        if (state != QMediaRecorder::StoppedState || !active_) return;
        // Cleared before the signal goes out, so a receiver of finished() may call record() again.
        active_ = false;
        if (cancelling_) {
            cancelling_ = false;
            QFile::remove(path_);
            emit finished(path_, false, tr("The recording was cancelled."));
        } else if (!QFileInfo(path_).isFile()) {
            emit finished(path_, false, tr("The recording produced no file."));
        } else {
            emit finished(path_, true, QString());
        }
    });
    connect(recorder_, &QMediaRecorder::errorOccurred, this, [this](QMediaRecorder::Error, const QString& text) {
        if (!active_) return;
        active_ = false;
        // A recording that fails while being cancelled still loses its file, but finished() then
        // carries the failure's text, not the one for cancelling.
        if (cancelling_) QFile::remove(path_);
        cancelling_ = false;
        emit finished(path_, false, text.isEmpty() ? tr("The recording failed.") : text);
    });
    meter_ = new InputLevelMeter(this);
    meter_->start(); // the level shows before the recording starts
    return true;
}

// Refuses before preparation and during a recording. A prepared recorder can be used repeatedly,
// each time replacing the file at the same path.
bool AudioRecorder::record()
{
    if (!recorder_ || active_) return false;
    QFile::remove(path_);
    active_ = true;
    cancelling_ = false;
    recorder_->record();
    // The error handler clears the flag if the start fails inside record(), so this is false then.
    return active_;
}

void AudioRecorder::stop()
{
    if (active_) recorder_->stop();
}

// Does nothing when no recording runs, so the file of a finished one stays. Deleting the file and
// reporting are left to the signal handlers.
void AudioRecorder::cancel()
{
    if (!active_) return;
    cancelling_ = true;
    recorder_->stop();
}

bool AudioRecorder::isRecording() const
{
    return active_;
}

double AudioRecorder::averagePower() const
{
    return meter_ ? meter_->averagePower() : InputLevelMeter::silence;
}

} // namespace Platform

#include "moc_Capture.cpp"
