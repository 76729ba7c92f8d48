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

class RecordVideoSheet : public RecordSheetBase {
    Q_OBJECT
public:
    // delegate (held weakly) adopts RecordVideoSheetDelegateProtocol.
    explicit RecordVideoSheet(QObject* delegate = nullptr);
    ~RecordVideoSheet() override;

    static bool canRecordVideoWithSheet();
    void openSheetWithSheetWindow(Platform::Window* window, BaseObject* mediaContainer) override;
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    Q_INVOKABLE void record(QObject* sender = nullptr);
    Q_INVOKABLE void save(QObject* sender = nullptr);
    Q_INVOKABLE void close(QObject* sender = nullptr);
    void timeElapsed() override;

    QString nibName() const override { return QStringLiteral("RecordVideoSheet"); }
    QString titleForHeader() const override;
    qint64 headerStyle() const override { return 1; }
    QSizeF minSheetSize() const override { return QSizeF(520, 500); }

    RecordCamera* camera() const { return camera_.get(); }
    QString recordingPath() const { return recordingPath_; }
    RecordLevelMeter* levelMeter() const { return levelMeter_.data(); }
    RecordStatusView* statusView() const { return statusView_.data(); }
    QPushButton* recordButton() const { return recordButton_.data(); }
    QPushButton* saveButton() const { return saveButton_.data(); }

    static void registerNib();

private:
    void recordingFinished(const QString& path, bool success, const QString& error);
    void backToReady();

    std::unique_ptr<RecordCamera> camera_;
    QPointer<Platform::VideoView> recordPreviewView_;
    QPointer<RecordLevelMeter> levelMeter_;
    QPointer<RecordStatusView> statusView_;
    QPointer<QPushButton> recordButton_, saveButton_, cancelButton_;
    QString recordingPath_;
    QPointer<QObject> delegate_;
    bool saving_ = false;
    bool cancelled_ = false;
};

class RecordAudioSheet : public RecordSheetBase {
    Q_OBJECT
public:
    // delegate (held weakly) adopts RecordAudioSheetDelegateProtocol.
    explicit RecordAudioSheet(QObject* delegate = nullptr);
    ~RecordAudioSheet() override;

    void openSheetWithSheetWindow(Platform::Window* window, BaseObject* mediaContainer) override;
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    Q_INVOKABLE void record(QObject* sender = nullptr);
    Q_INVOKABLE void save(QObject* sender = nullptr);
    Q_INVOKABLE void close(QObject* sender = nullptr);
    void timeElapsed() override;

    QString nibName() const override { return QStringLiteral("RecordAudioSheet"); }
    QString titleForHeader() const override;
    QSizeF minSheetSize() const override { return QSizeF(420, 220); }

    RecordMicrophone* microphone() const { return microphone_.get(); }
    QString recordingPath() const { return recordingPath_; }
    RecordLevelMeter* levelMeter() const { return levelMeter_.data(); }
    RecordStatusView* statusView() const { return statusView_.data(); }
    QPushButton* recordButton() const { return recordButton_.data(); }
    QPushButton* saveButton() const { return saveButton_.data(); }

    static void registerNib();

private:
    void recordingFinished(const QString& path, bool success, const QString& error);
    void backToReady();

    std::unique_ptr<RecordMicrophone> microphone_;
    QPointer<RecordLevelMeter> levelMeter_;
    QPointer<RecordStatusView> statusView_;
    QPointer<QLabel> timeField_;
    QPointer<QPushButton> recordButton_, saveButton_, cancelButton_;
    QString recordingPath_;
    QPointer<QObject> delegate_;
    bool saving_ = false;
    bool cancelled_ = false;
};

// The class objects the add-media chooser finds the sheets by
// ("RecordPictureSheet", "RecordVideoSheet", "RecordAudioSheet").
namespace RecordSheetClasses {
void registerRecordPictureSheetClass();
void registerRecordVideoSheetClass();
void registerRecordAudioSheetClass();
} // namespace RecordSheetClasses
