/*
 * Hands the recording sheets their camera and microphone, and the private folder and file names
 * they record into. Two adapters pass their calls on to a platform capture object they own and
 * relay its finished signal as their own. The make functions first consult one process-wide set of
 * replacement functions and fall back to the adapters, so a caller sees only the abstract device
 * interfaces.
 */
#include "Classes/Media/RecordSheetDevices.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Log.h"
#include "Platform/Media/Capture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace RecordSheetDevicesDetail {

// Built on first use, so it exists no matter which caller comes first. setFactory() assigns
// through the returned reference.
RecordSheetDevices::Factory& factory()
{
    static RecordSheetDevices::Factory value;
    return value;
}

// The platform camera behind the sheets' interface.
class PlatformCamera : public RecordCamera {
public:
    PlatformCamera()
    {
        // Signal to signal: whoever listens to this object hears of the end of a film without
        // knowing the session.
        QObject::connect(&session_, &Platform::CaptureSession::recordingFinished, this, &RecordCamera::recordingFinished);
    }
    bool setUp(Mode mode, QString* error) override
    {
        return session_.setUp(mode == Mode::Picture ? Platform::CaptureSession::Mode::Picture
                                                    : Platform::CaptureSession::Mode::Movie,
                              error);
    }
    void setPreview(Platform::VideoView* view) override { session_.setPreview(view); }
    void startRunning() override { session_.startRunning(); }
    void stopRunning() override { session_.stopRunning(); }
    bool isRunning() const override { return session_.isRunning(); }
    void captureStill(StillCompletion completion) override { session_.captureStill(std::move(completion)); }
    bool startRecording(const QString& path, QString* error) override { return session_.startRecording(path, error); }
    void stopRecording() override { session_.stopRecording(); }
    void cancelRecording() override { session_.cancelRecording(); }
    bool isRecording() const override { return session_.isRecording(); }
    double averagePower() const override { return session_.averagePower(); }

private:
    Platform::CaptureSession session_;
};

class PlatformMicrophone : public RecordMicrophone {
public:
    PlatformMicrophone()
    {
        QObject::connect(&recorder_, &Platform::AudioRecorder::finished, this, &RecordMicrophone::finished);
    }
    bool prepareToRecord(const QString& path, QString* error) override { return recorder_.prepareToRecord(path, error); }
    bool record() override { return recorder_.record(); }
    void stop() override { recorder_.stop(); }
    void cancel() override { recorder_.cancel(); }
    bool isRecording() const override { return recorder_.isRecording(); }
    double averagePower() const override { return recorder_.averagePower(); }

private:
    Platform::AudioRecorder recorder_;
};

} // namespace RecordSheetDevicesDetail

namespace RecordSheetDevices {

bool hasDefaultCamera()
{
    // Each function in the factory is tested on its own, so one device can be replaced while the
    // others stay the platform's.
    const Factory& made = RecordSheetDevicesDetail::factory();
    return made.hasCamera ? made.hasCamera() : Platform::CaptureDevices::hasDefaultCamera();
}

std::unique_ptr<RecordCamera> makeCamera()
{
    const Factory& made = RecordSheetDevicesDetail::factory();
    if (made.camera) return made.camera();
    return std::make_unique<RecordSheetDevicesDetail::PlatformCamera>();
}

std::unique_ptr<RecordMicrophone> makeMicrophone()
{
    const Factory& made = RecordSheetDevicesDetail::factory();
    if (made.microphone) return made.microphone();
    return std::make_unique<RecordSheetDevicesDetail::PlatformMicrophone>();
}

// Replaces the whole set, so functions left empty go back to the platform's devices; devices
// already made are not touched.
void setFactory(Factory factory)
{
    RecordSheetDevicesDetail::factory() = std::move(factory);
}

std::unique_ptr<QTemporaryDir> makePrivateFolder()
{
    const QString parent = Platform::AppPaths::temporaryDirectory();
    // Without this check the template would be a relative path and the folder would land in the
    // working directory.
    if (parent.isEmpty()) return nullptr;
    // QTemporaryDir makes its folder with mode 0700 under a random name.
    auto folder = std::make_unique<QTemporaryDir>(QDir(parent).filePath(QStringLiteral("Recording-XXXXXX")));
    if (!folder->isValid()) {
        Platform::log(QStringLiteral("Recording: no temporary folder: %1").arg(folder->errorString()));
        return nullptr;
    }
    return folder;
}

// Only makes up the path; no file is created. The extension comes without its dot: "m4a" gives a
// UUID followed by ".m4a".
QString uniqueFilePath(const QTemporaryDir& folder, const QString& extension)
{
    return folder.filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + extension);
}

} // namespace RecordSheetDevices

#include "moc_RecordSheetDevices.cpp"
