#pragma once

#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Media/AddMediaSourceClasses.h"
#include "Classes/Media/RecordSheetViews.h"
#include "OrvantaCore/Model/BaseObject.h"

#include <QByteArray>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QTemporaryDir;
class QVBoxLayout;
class RecordCamera;
class RecordMicrophone;

namespace Platform {
class VideoView;
}

// The three sheets that record a new medium for a record: a still picture
// from the camera, a film from the camera with the microphone's sound, and
// sound from the microphone. Each counts down three seconds before it
// starts. Recordings are written under unique names into a private
// temporary folder of the sheet, which is removed with the sheet; a failed
// or cancelled recording adds nothing and leaves no file.
//
// Made with create<T>() (through the class objects), then opened with
// openSheetWithSheetWindow; without a usable device the sheet shows an alert
// on the window instead.
class RecordSheetBase : public BaseSheet, public MediaContainerSheetInterface, public RecordStatusViewDelegate {
    Q_OBJECT
public:
    ~RecordSheetBase() override;

    BaseObject* mediaContainer() const { return mediaContainer_.get(); }
    // The private folder of this sheet's recordings (null before opening).
    QTemporaryDir* temporaryFolder() const { return folder_.get(); }

protected:
    // message and informative are keys of the "RecordSheets" table; detail
    // (the device's own sentence) follows the informative text.
    void showAlert(Platform::Window* window, const char* messageKey, const char* informativeKey, const QString& detail);
    bool makeTemporaryFolder();
    // Where an alert goes while the sheet may be open or already closed.
    Platform::Window* alertWindow() const { return sheet() && isOpen() ? sheet() : windowForSheet(); }
    static QString text(const char* key);

    BaseObjectRef mediaContainer_;
    std::unique_ptr<QTemporaryDir> folder_;
};

class RecordPictureSheet : public RecordSheetBase {
    Q_OBJECT
public:
    RecordPictureSheet();
    ~RecordPictureSheet() override;

    static bool canRecordPictureWithSheet();
    void openSheetWithSheetWindow(Platform::Window* window, BaseObject* mediaContainer) override;

    Q_INVOKABLE void takeSnapshot(QObject* sender = nullptr);
    Q_INVOKABLE void discardSnapshot(QObject* sender = nullptr);
    Q_INVOKABLE void save(QObject* sender = nullptr);
    Q_INVOKABLE void close(QObject* sender = nullptr);
    void timeElapsed() override;

    QString nibName() const override { return QStringLiteral("RecordPictureSheet"); }
    QString titleForHeader() const override;
    qint64 headerStyle() const override { return 1; }
    QSizeF minSheetSize() const override { return QSizeF(520, 460); }
    void nibDidLoad() override;

    RecordCamera* camera() const { return camera_.get(); }
    QByteArray latestImageData() const { return latestImageData_; }
    bool hasSnapshot() const { return hasSnapshot_; }
    RecordStatusView* timerView() const { return timerView_.data(); }
    QLabel* imageView() const { return imageView_.data(); }
    QPushButton* takeSnapshotButton() const { return takeSnapshotButton_.data(); }
    QPushButton* cancelButton() const { return cancelButton_.data(); }
    QPushButton* saveButton() const { return saveButton_.data(); }
    QPushButton* discardButton() const { return discardButton_.data(); }

    static void registerNib();

private:
    void setHasSnapshot(bool hasSnapshot);
    void stillDelivered(const QByteArray& jpeg, const QString& error);

    std::unique_ptr<RecordCamera> camera_;
    QPointer<Platform::VideoView> recordPreviewView_;
    QPointer<RecordStatusView> timerView_;
    QPointer<QLabel> imageView_;
    QPointer<QPushButton> takeSnapshotButton_, cancelButton_, saveButton_, discardButton_;
    QByteArray latestImageData_;
    bool hasSnapshot_ = false;
};

// What the film and the sound sheet share: one recording file in the
// private folder, a level meter, the countdown status view with its time
// field, and the record / save / cancel buttons. Record counts down, then
// the device starts; save completes the file and the medium is made once
// the device reports it finished; cancel (or closing) throws the file away.
class RecordFileSheet : public RecordSheetBase {
    Q_OBJECT
public:
    ~RecordFileSheet() override;

    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    Q_INVOKABLE void record(QObject* sender = nullptr);
    Q_INVOKABLE void save(QObject* sender = nullptr);
    Q_INVOKABLE void close(QObject* sender = nullptr);
    void timeElapsed() override;

    QString recordingPath() const { return recordingPath_; }
    RecordLevelMeter* levelMeter() const { return levelMeter_.data(); }
    RecordStatusView* statusView() const { return statusView_.data(); }
    QPushButton* recordButton() const { return recordButton_.data(); }
    QPushButton* saveButton() const { return saveButton_.data(); }

protected:
    // recordingFailedKey: the alert's message when the device does not start.
    RecordFileSheet(QObject* delegate, const char* recordingFailedKey);

    // --- the device
    virtual bool hasDevice() const = 0;
    virtual bool deviceIsRecording() const = 0;
    // False, with the device's sentence in error if it gave one.
    virtual bool startDeviceRecording(QString* error) = 0;
    // Completes the file; the device reports when it is done.
    virtual void stopDeviceRecording() = 0;
    // Ends a recording in progress for a cancel.
    virtual void cancelDevice() = 0;
    // Lets go of the device for good: the meter stops watching it, nothing
    // it still reports reaches the sheet, a recording is cancelled.
    virtual void releaseDevice() = 0;

    // The derived destructor's work, while its device still exists.
    void tearDown();
    // A new file name in the private folder; false with a sentence for the
    // user when there is no folder.
    bool prepareRecordingPath(const QString& extension, QString* error);
    // The ready state, then the sheet opens on window.
    void openReady(Platform::Window* window);
    void backToReady();
    // The first steps once the device reports the file finished: false (the
    // file deleted) after a cancel; otherwise the status view settles.
    bool settleFinishedRecording(const QString& path);
    // Titles a recorded medium, puts it at the end of the container's media
    // and has its context process the change at once.
    void addRecordedMedium(BaseMedia* medium, const char* titleKey);

    // The status view and its time field, centred in one row of column.
    void addStatusRow(QVBoxLayout* column, QWidget* content, const QSize& statusSize);
    // The bottom bar: cancel, record (the default) and save, in that order.
    void installRecordViews(Platform::NibContext& nib, Platform::View* content, qreal width, const char* cancelKey,
                         const char* recordKey, const char* saveKey);

    QPointer<RecordLevelMeter> levelMeter_;
    QPointer<RecordStatusView> statusView_;
    QPointer<QLabel> timeField_;
    QPointer<QPushButton> recordButton_, saveButton_, cancelButton_;
    QString recordingPath_;
    QPointer<QObject> delegate_;
    bool saving_ = false;
    bool cancelled_ = false;

private:
    const char* recordingFailedKey_;
};

class RecordVideoSheet : public RecordFileSheet {
    Q_OBJECT
public:
    // delegate (held weakly) adopts RecordVideoSheetDelegateProtocol.
    explicit RecordVideoSheet(QObject* delegate = nullptr);
    ~RecordVideoSheet() override;

    static bool canRecordVideoWithSheet();
    void openSheetWithSheetWindow(Platform::Window* window, BaseObject* mediaContainer) override;

    QString nibName() const override { return QStringLiteral("RecordVideoSheet"); }
    QString titleForHeader() const override;
    qint64 headerStyle() const override { return 1; }
    QSizeF minSheetSize() const override { return QSizeF(520, 500); }

    RecordCamera* camera() const { return camera_.get(); }

    static void registerNib();

protected:
    bool hasDevice() const override { return camera_ != nullptr; }
    bool deviceIsRecording() const override;
    bool startDeviceRecording(QString* error) override;
    void stopDeviceRecording() override;
    void cancelDevice() override;
    void releaseDevice() override;

private:
    void recordingFinished(const QString& path, bool success, const QString& error);

    std::unique_ptr<RecordCamera> camera_;
    QPointer<Platform::VideoView> recordPreviewView_;
};

class RecordAudioSheet : public RecordFileSheet {
    Q_OBJECT
public:
    // delegate (held weakly) adopts RecordAudioSheetDelegateProtocol.
    explicit RecordAudioSheet(QObject* delegate = nullptr);
    ~RecordAudioSheet() override;

    void openSheetWithSheetWindow(Platform::Window* window, BaseObject* mediaContainer) override;

    QString nibName() const override { return QStringLiteral("RecordAudioSheet"); }
    QString titleForHeader() const override;
    QSizeF minSheetSize() const override { return QSizeF(420, 220); }

    RecordMicrophone* microphone() const { return microphone_.get(); }

    static void registerNib();

protected:
    bool hasDevice() const override { return microphone_ != nullptr; }
    bool deviceIsRecording() const override;
    bool startDeviceRecording(QString* error) override;
    void stopDeviceRecording() override;
    void cancelDevice() override;
    void releaseDevice() override;

private:
    void recordingFinished(const QString& path, bool success, const QString& error);

    std::unique_ptr<RecordMicrophone> microphone_;
};

// The class objects the add-media chooser finds the sheets by
// ("RecordPictureSheet", "RecordVideoSheet", "RecordAudioSheet").
namespace RecordSheetClasses {
void registerRecordPictureSheetClass();
void registerRecordVideoSheetClass();
void registerRecordAudioSheetClass();
} // namespace RecordSheetClasses
