#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace Platform {
class VideoView;
}

// The capture devices the recording sheets work with. The application uses
// the platform's camera and microphone; tests put fakes in their place.

// The default camera: a still picture (JPEG) or a film with sound.
class RecordCamera : public QObject {
    Q_OBJECT
public:
    enum class Mode { Picture, Movie };
    using StillCompletion = std::function<void(const QByteArray& jpeg, const QString& error)>;

    using QObject::QObject;
    // False, with a sentence for the user, when the camera or its input
    // cannot be used.
    virtual bool setUp(Mode mode, QString* error) = 0;
    virtual void setPreview(Platform::VideoView* view) = 0;
    virtual void startRunning() = 0;
    virtual void stopRunning() = 0;
    virtual bool isRunning() const = 0;
    // Calls completion once, on the main thread.
    virtual void captureStill(StillCompletion completion) = 0;
    virtual bool startRecording(const QString& path, QString* error) = 0;
    virtual void stopRecording() = 0;
    // Ends a film and deletes its file; recordingFinished reports failure.
    virtual void cancelRecording() = 0;
    virtual bool isRecording() const = 0;
    // The sound input's level in dB full scale (−160 for silence).
    virtual double averagePower() const = 0;

signals:
    void recordingFinished(const QString& path, bool success, const QString& error);
};

// The default microphone, recording into an AAC file.
class RecordMicrophone : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool prepareToRecord(const QString& path, QString* error) = 0;
    virtual bool record() = 0;
    // The file is complete when finished() arrives.
    virtual void stop() = 0;
    // Ends the recording and deletes its file; finished() reports failure.
    virtual void cancel() = 0;
    virtual bool isRecording() const = 0;
    virtual double averagePower() const = 0;

signals:
    void finished(const QString& path, bool success, const QString& error);
};

namespace RecordSheetDevices {

bool hasDefaultCamera();
std::unique_ptr<RecordCamera> makeCamera();
std::unique_ptr<RecordMicrophone> makeMicrophone();

// Replaces the devices (tests); a default-made value restores the platform's.
struct Factory {
    std::function<bool()> hasCamera;
    std::function<std::unique_ptr<RecordCamera>()> camera;
    std::function<std::unique_ptr<RecordMicrophone>()> microphone;
};
void setFactory(Factory factory);

// A new folder only this user can enter (mode 0700) inside the
// application's temporary folder, removed with everything in it when the
// folder object goes; null (with a log line) when it cannot be made.
std::unique_ptr<QTemporaryDir> makePrivateFolder();
// A name no other recording uses, with the given extension, inside folder.
QString uniqueFilePath(const QTemporaryDir& folder, const QString& extension);

} // namespace RecordSheetDevices
