/*
 * Runs three modal sheets that record a still picture, a film or a sound and add the result to a
 * media container. Opening a sheet sets up its device first, and only then connects the views and
 * shows the window; if the setup fails, an alert appears on the parent window instead. From there
 * the status view's countdown drives the flow: its button starts the timer, timeElapsed starts the
 * capture, and the device reports back through a callback or signal. The film and sound sheets
 * share their button logic and file handling in RecordFileSheet, which reaches the camera or
 * microphone through virtual hooks. The cancelled_ and saving_ flags tell the finishing step
 * whether a reported file may still become a medium. The class objects at the end let the sheets
 * be created through the class registry.
 */
#include "Classes/Media/RecordSheets.h"

#include "Classes/Media/RecordSheetDevices.h"
#include "OrvantaCore/Model/Media.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Media/VideoView.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/DisplayFade.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace RecordSheetsDetail {

const QString table = QStringLiteral("RecordSheets");

// A bottom bar with the buttons from left to right after a stretch.
Platform::View* makeBottomBar(Platform::NibContext& nib, qreal width, const QList<QPushButton*>& buttons)
{
    // The bar stretches with the window while the leading stretch in the row takes up the extra
    // width, so the buttons stay at the right edge.
    Platform::View* bar = nib.make<Platform::View>(QRectF(0, 0, width, 44));
    bar->setAutoresizingMask(Platform::ViewWidthSizable);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->addStretch(1);
    for (QPushButton* button : buttons) {
        button->setParent(bar);
        button->setMinimumWidth(96);
        // Qt makes push buttons in a dialog auto-default, so a focused one would answer the Return
        // key. With this off, only the button marked by setDefault does.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    return bar;
}

// The button is created without a parent, so the caller must hand it to makeBottomBar, which makes
// the bar its owner.
QPushButton* button(const char* key)
{
    return new QPushButton(Platform::localizedString(QString::fromLatin1(key), table));
}

// Gives the nib's owner as the expected sheet class. An owner of another class is reported on the
// nib context and yields null, upon which the builders return before creating a view.
template <class Sheet>
Sheet* ownerOf(Platform::NibContext& nib)
{
    auto* owner = qobject_cast<Sheet*>(nib.owner());
    if (!owner) nib.fail(QStringLiteral("the owner is no %1").arg(nib.nibName()));
    return owner;
}

// The time field under a status view: its own line, centred.
QLabel* makeTimeField(QWidget* parent)
{
    auto* field = new QLabel(parent);
    field->setAlignment(Qt::AlignCenter);
    QFont font = field->font();
    font.setPointSize(16);
    font.setStyleHint(QFont::Monospace);
    field->setFont(font);
    field->setMinimumWidth(80);
    return field;
}

// Removes a file the sheet wrote; a leftover is logged, the folder goes
// with the sheet all the same.
void removeFile(const QString& path)
{
    // An empty path means that no recording was ever prepared, and a missing file is normal too:
    // close and tearDown both remove the same path, so the second call finds nothing.
    if (path.isEmpty() || !QFile::exists(path)) return;
    if (!QFile::remove(path)) Platform::log(QStringLiteral("Recording: could not remove %1").arg(path));
}

// A status view outliving its sheet neither counts on nor calls it.
void detachStatusView(RecordStatusView* view)
{
    // The views are held through QPointer, so null means that the view was destroyed before the
    // sheet. The delegate goes first, so that stopping the timer cannot call back into a sheet
    // being destroyed.
    if (!view) return;
    view->setDelegate(nullptr);
    view->stopTimer();
}

} // namespace RecordSheetsDetail

// MARK: - Shared

RecordSheetBase::~RecordSheetBase() = default;

QString RecordSheetBase::text(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), RecordSheetsDetail::table);
}

// Builds the informative text from up to two parts. With both present they are separated by an
// empty line, as in "A", blank line, "B"; with only one, that part stands alone without a
// separator. A null informativeKey leaves just the detail, and an empty detail just the table's
// text.
void RecordSheetBase::showAlert(Platform::Window* window, const char* messageKey, const char* informativeKey,
                                const QString& detail)
{
    auto* alert = new Platform::Alert();
    alert->setMessageText(text(messageKey));
    QString informative = informativeKey ? text(informativeKey) : QString();
    if (!detail.isEmpty()) informative = informative.isEmpty() ? detail : informative + QStringLiteral("\n\n") + detail;
    alert->setInformativeText(informative);
    alert->addButtonWithTitle(QStringLiteral("Ok"));
    // A sheet alert without a parent deletes itself once answered.
    alert->beginSheetModalForWindow(window, [](int) {});
}

bool RecordSheetBase::makeTemporaryFolder()
{
    // The folder is made once and reused by later calls. After a failure folder_ is still null, so
    // the next call tries again.
    if (!folder_) folder_ = RecordSheetDevices::makePrivateFolder();
    return folder_ != nullptr;
}

// MARK: - Picture

RecordPictureSheet::RecordPictureSheet()
{
    registerNib();
}

// The status view is detached before the camera stops, so a countdown still running cannot ask a
// half-destroyed sheet for a picture.
RecordPictureSheet::~RecordPictureSheet()
{
    RecordSheetsDetail::detachStatusView(timerView_.data());
    if (camera_) camera_->stopRunning();
}

bool RecordPictureSheet::canRecordPictureWithSheet()
{
    return RecordSheetDevices::hasDefaultCamera();
}

QString RecordPictureSheet::titleForHeader() const
{
    return text("_RecordPictureSheet_Title");
}

// Relies on the nib callback having filled in the view pointers. The buttons are all created
// visible, so the live state has to be set here to hide Save and Discard.
void RecordPictureSheet::nibDidLoad()
{
    if (timerView_) timerView_->setDelegate(this);
    setHasSnapshot(false);
}

void RecordPictureSheet::openSheetWithSheetWindow(Platform::Window* window, BaseObject* mediaContainer)
{
    mediaContainer_ = BaseObjectRef(mediaContainer);
    QString error;
    bool ready = false;
    // Without a default camera error stays empty, and the alert below then shows only its standard
    // text. A camera that fails in setUp can add its own sentence.
    if (RecordSheetDevices::hasDefaultCamera()) {
        camera_ = RecordSheetDevices::makeCamera();
        // Picture mode takes its stills at the camera's photo quality.
        ready = camera_->setUp(RecordCamera::Mode::Picture, &error);
    }
    if (!ready || !sheet()) {
        // Dropping the camera leaves the sheet without a device, which the other methods recognise
        // by the null pointer. The alert goes on the parent window because the sheet itself has
        // not been opened.
        camera_.reset();
        showAlert(window, "_RecordPictureSheet_NoCameraFoundMessage", "_RecordPictureSheet_NoCameraFoundInformative", error);
        return;
    }
    camera_->setPreview(recordPreviewView_.data());
    camera_->startRunning();
    openAsSheetModalForWindow(window);
}

// Switches between the live state (preview, Take, Cancel) and the snapshot state (picture, Save,
// Discard). It changes only what is visible; whether the Take button is enabled is handled by
// takeSnapshot and discardSnapshot. Each view is tested because it may already be gone.
void RecordPictureSheet::setHasSnapshot(bool hasSnapshot)
{
    hasSnapshot_ = hasSnapshot;
    if (imageView_) {
        // The cast to QWidget gives both branches one common type, since a QLabel pointer and a
        // VideoView pointer do not convert to each other.
        if (auto* stack = qobject_cast<QStackedLayout*>(imageView_->parentWidget()->layout()))
            stack->setCurrentWidget(hasSnapshot ? static_cast<QWidget*>(imageView_.data()) : recordPreviewView_.data());
    }
    if (saveButton_) saveButton_->setVisible(hasSnapshot);
    if (discardButton_) discardButton_->setVisible(hasSnapshot);
    if (takeSnapshotButton_) takeSnapshotButton_->setVisible(!hasSnapshot);
    if (cancelButton_) cancelButton_->setVisible(!hasSnapshot);
}

void RecordPictureSheet::takeSnapshot(QObject*)
{
    // A second press during the countdown would start it again. The button stays disabled until
    // discardSnapshot, which also runs when no picture could be taken.
    if (takeSnapshotButton_) takeSnapshotButton_->setEnabled(false);
    if (timerView_) timerView_->startTimerAndCallDelegateWhenReady();
}

// Called by the status view at the end of the countdown. The still is requested between the fade
// to white and the fade back, and its result arrives in stillDelivered.
void RecordPictureSheet::timeElapsed()
{
    if (!camera_) return;
    {
        // The flash: white over every screen and back. The reservation ends
        // with the scope, whatever happens, so the screens never stay white.
        Platform::DisplayFadeReservation reservation(1.0);
        reservation.fade(0.3, 0, 1, Qt::white);
        // The callback may run after the sheet has been destroyed. The weak pointer is then null
        // and the picture is dropped.
        QPointer<RecordPictureSheet> self(this);
        camera_->captureStill([self](const QByteArray& jpeg, const QString& error) {
            if (self) self->stillDelivered(jpeg, error);
        });
        reservation.fade(0.3, 1, 0, Qt::white);
    }
    if (timerView_) timerView_->stopTimer();
}

void RecordPictureSheet::stillDelivered(const QByteArray& jpeg, const QString& error)
{
    // The preview freezes on the picture's moment.
    if (camera_) camera_->stopRunning();
    QImage image;
    if (!jpeg.isEmpty()) image.loadFromData(jpeg, "JPEG");
    // One test covers both failures: no bytes at all, and bytes that do not decode as JPEG. The
    // camera's own sentence is preferred, with the table's text as the fallback.
    if (image.isNull()) {
        // Shown, and the user may try again.
        showAlert(alertWindow(), "_RecordPictureSheet_NoPictureMessage", nullptr,
                  error.isEmpty() ? text("_RecordPictureSheet_NoPictureInformative") : error);
        // Serves as the way back to the live state: it restarts the camera stopped above and
        // enables the Take button again.
        discardSnapshot(this);
        return;
    }
    // The JPEG bytes are kept exactly as delivered, since save stores them. Scaling below affects
    // only the display.
    latestImageData_ = jpeg;
    if (imageView_) {
        // The picture fits the place it shares with the preview.
        const QWidget* stage = imageView_->parentWidget();
        // The fallback equals the fixed stage size set in registerNib. Scaling keeps the
        // proportions: a 1600 x 1200 picture in a 520 x 340 box is limited by its height and
        // becomes 453 x 340.
        const QSize box = stage && !stage->size().isEmpty() ? stage->size() : QSize(520, 340);
        imageView_->setPixmap(QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    setHasSnapshot(true);
}

void RecordPictureSheet::discardSnapshot(QObject*)
{
    if (camera_) camera_->startRunning();
    if (takeSnapshotButton_) takeSnapshotButton_->setEnabled(true);
    setHasSnapshot(false);
}

void RecordPictureSheet::save(QObject*)
{
    // Nothing has been taken yet, so there is nothing to store and the sheet stays open.
    if (latestImageData_.isEmpty()) return;
    Platform::Ref<MediaPicture> picture = MediaContainer::createNewMediaPicture(mediaContainer_.get());
    if (picture) {
        // Data and title are set before the picture is placed in the container's order.
        picture->setPictureJPEGData(latestImageData_);
        picture->setTitle(text("_RecordPictureSheet_NewPictureTitle"));
        MediaContainer::orderMediaToBack(mediaContainer_.get(), picture.get());
    }
    close(this);
}

// Ends the sheet for both Cancel and a completed save. After a snapshot the camera has already
// been stopped, hence the test; stopping the timer keeps a running countdown from firing once the
// sheet is closed.
void RecordPictureSheet::close(QObject* sender)
{
    if (camera_ && camera_->isRunning()) camera_->stopRunning();
    if (timerView_) timerView_->stopTimer();
    BaseSheet::close(sender);
}

// Registers the builder of the sheet's views under its nib name. Every constructor calls this, and
// the name test makes all calls after the first do nothing. The callback captures nothing and
// reaches the sheet through the context's owner, so one registration serves every instance.
void RecordPictureSheet::registerNib()
{
    using namespace RecordSheetsDetail;
    const QString name = QStringLiteral("RecordPictureSheet");
    if (Platform::Nib::hasNib(name)) return;
    Platform::Nib::registerNib(name, [](Platform::NibContext& nib) {
        auto* owner = ownerOf<RecordPictureSheet>(nib);
        if (!owner) return;
        // The 520 wide stage plus the 20 margins on both sides: 20 + 520 + 20 = 560.
        const qreal width = 560;
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, width, 440));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 12, 20, 8);
        // The live preview and the picture taken share one place.
        auto* stage = new QWidget(content);
        stage->setFixedSize(520, 340);
        auto* stack = new QStackedLayout(stage);
        stack->setContentsMargins(0, 0, 0, 0);
        auto* preview = new Platform::VideoView(QRectF(0, 0, 520, 340), stage);
        preview->setBackgroundColor(Qt::black);
        auto* image = new QLabel(stage);
        image->setAlignment(Qt::AlignCenter);
        image->setStyleSheet(QStringLiteral("background: black;"));
        stack->addWidget(preview);
        stack->addWidget(image);
        auto* status = new RecordStatusView(QRectF(0, 0, 120, 60), content);
        status->setFixedSize(120, 60);
        column->addWidget(stage, 0, Qt::AlignHCenter);
        column->addWidget(status, 0, Qt::AlignHCenter);

        QPushButton* cancel = button("_RecordPictureSheet_CancelButton");
        QPushButton* take = button("_RecordPictureSheet_TakeButton");
        QPushButton* discard = button("_RecordPictureSheet_DiscardButton");
        QPushButton* save = button("_RecordPictureSheet_SaveButton");
        take->setDefault(true);
        // All four buttons share the bar, but setHasSnapshot shows only two at a time: Cancel and
        // Take, or Discard and Save.
        Platform::View* bar = makeBottomBar(nib, width, {cancel, take, discard, save});
        BaseSheet::installNibViews(nib, owner, content, bar);
        // These pointers are weak; the views belong to their Qt parents. They must be set before
        // nibDidLoad, which uses them to connect the timer and choose the first state.
        owner->recordPreviewView_ = preview;
        owner->imageView_ = image;
        owner->timerView_ = status;
        owner->cancelButton_ = cancel;
        owner->takeSnapshotButton_ = take;
        owner->discardButton_ = discard;
        owner->saveButton_ = save;
        BaseSheet::connectClicked(cancel, owner, &RecordPictureSheet::close);
        BaseSheet::connectClicked(take, owner, &RecordPictureSheet::takeSnapshot);
        BaseSheet::connectClicked(discard, owner, &RecordPictureSheet::discardSnapshot);
        BaseSheet::connectClicked(save, owner, &RecordPictureSheet::save);
    });
}

// MARK: - Recording into a file

RecordFileSheet::RecordFileSheet(QObject* delegate, const char* recordingFailedKey)
    : delegate_(delegate), recordingFailedKey_(recordingFailedKey)
{
}

// Does not touch the device: the hooks are pure virtual at this level and the derived part is
// already destroyed. A derived class therefore has to call tearDown from its own destructor.
RecordFileSheet::~RecordFileSheet() = default;

// The order matters: first no countdown can start a recording any more, then the device lets go of
// the file, and only then is the file removed.
void RecordFileSheet::tearDown()
{
    RecordSheetsDetail::detachStatusView(statusView_.data());
    releaseDevice();
    RecordSheetsDetail::removeFile(recordingPath_);
}

// Here error must not be null, because it is written without a test. The path is only a name at
// this point; the device creates the file later.
bool RecordFileSheet::prepareRecordingPath(const QString& extension, QString* error)
{
    if (!makeTemporaryFolder()) {
        *error = text("_RecordSheets_NoTemporaryFolder");
        return false;
    }
    recordingPath_ = RecordSheetDevices::uniqueFilePath(*folder_, extension);
    return true;
}

// Expects the device to be set up already. The buttons are put in their ready state before the
// window appears, so the sheet never opens with Save showing.
void RecordFileSheet::openReady(Platform::Window* window)
{
    if (statusView_) statusView_->setDelegate(this);
    backToReady();
    openAsSheetModalForWindow(window);
}

void RecordFileSheet::backToReady()
{
    if (recordButton_) recordButton_->setVisible(true);
    if (saveButton_) {
        saveButton_->setVisible(false);
        saveButton_->setEnabled(false);
    }
}

// Save takes Record's place at once but stays disabled through the countdown, because there is no
// recording to complete until timeElapsed has started the device.
void RecordFileSheet::record(QObject*)
{
    if (recordButton_) recordButton_->setVisible(false);
    if (saveButton_) {
        saveButton_->setVisible(true);
        saveButton_->setEnabled(false);
    }
    if (statusView_) statusView_->startTimerAndCallDelegateWhenReady();
}

void RecordFileSheet::timeElapsed()
{
    if (!hasDevice()) return;
    QString error;
    if (!startDeviceRecording(&error)) {
        if (statusView_) statusView_->stopTimer();
        // A failed start may leave a partial file behind. The path itself is kept, so Record can
        // be pressed again without reopening the sheet.
        RecordSheetsDetail::removeFile(recordingPath_);
        backToReady();
        showAlert(sheet(), recordingFailedKey_, nullptr, error);
        return;
    }
    if (saveButton_) saveButton_->setEnabled(true);
}

void RecordFileSheet::save(QObject*)
{
    // The order of the tests matters, as deviceIsRecording uses the device without checking that
    // it exists. A save during the countdown or after the recording has ended does nothing.
    if (!hasDevice() || !deviceIsRecording()) return;
    // Set before the device is told to stop, so that the finishing step sees it however soon the
    // report comes.
    saving_ = true;
    if (saveButton_) saveButton_->setEnabled(false);
    if (statusView_) statusView_->stopAndDisplayIntermediateProgressIndicator();
    // The medium is made once the file is complete (recordingFinished).
    stopDeviceRecording();
}

bool RecordFileSheet::settleFinishedRecording(const QString& path)
{
    if (cancelled_) {
        RecordSheetsDetail::removeFile(path);
        return false;
    }
    // Cleared here, so a caller that needs to know whether the user had asked to save must read
    // the flag before calling this method, as the sound sheet does.
    saving_ = false;
    if (statusView_) {
        statusView_->hideIntermediateProgressIndicator();
        statusView_->stopTimer();
    }
    return true;
}

void RecordFileSheet::addRecordedMedium(BaseMedia* medium, const char* titleKey)
{
    medium->setTitle(text(titleKey));
    MediaContainer::orderMediaToBack(mediaContainer_.get(), medium);
    // The context is tested because a medium may have none.
    if (Platform::ManagedObjectContext* context = medium->managedObjectContext()) context->processPendingChanges();
}

// The path for a cancel. A recording that was added successfully closes through BaseSheet::close
// instead, which skips the cancelling done here.
void RecordFileSheet::close(QObject* sender)
{
    // Whatever runs is cancelled: nothing is added after a cancel.
    cancelled_ = true;
    if (statusView_) statusView_->stopTimer();
    // The device is cancelled before the file is removed, so it is no longer writing to it. A
    // finish report caused by the cancel meets the flag set above and is discarded.
    if (hasDevice()) cancelDevice();
    RecordSheetsDetail::removeFile(recordingPath_);
    BaseSheet::close(sender);
}

// The status view is given the label as its display for the recording time, so the two must be
// created together. The equal stretches on both sides keep the pair centred.
void RecordFileSheet::addStatusRow(QVBoxLayout* column, QWidget* content, const QSize& statusSize)
{
    auto* status = new RecordStatusView(QRectF(QPointF(0, 0), QSizeF(statusSize)), content);
    status->setFixedSize(statusSize);
    QLabel* time = RecordSheetsDetail::makeTimeField(content);
    status->setTextFieldToShowRecordingTime(time);
    auto* row = new QHBoxLayout();
    row->addStretch(1);
    row->addWidget(status);
    row->addWidget(time);
    row->addStretch(1);
    column->addLayout(row);
    statusView_ = status;
    timeField_ = time;
}

// Runs on the nib's owner from inside the derived class's nib callback, which is why the sheet
// passes itself to installNibViews. The buttons are bound to the shared slots, and the device
// hooks supply the difference between film and sound.
void RecordFileSheet::installRecordViews(Platform::NibContext& nib, Platform::View* content, qreal width,
                                         const char* cancelKey, const char* recordKey, const char* saveKey)
{
    using namespace RecordSheetsDetail;
    QPushButton* cancel = button(cancelKey);
    QPushButton* recordButton = button(recordKey);
    QPushButton* save = button(saveKey);
    recordButton->setDefault(true);
    Platform::View* bar = makeBottomBar(nib, width, {cancel, recordButton, save});
    BaseSheet::installNibViews(nib, this, content, bar);
    recordButton_ = recordButton;
    saveButton_ = save;
    cancelButton_ = cancel;
    BaseSheet::connectClicked(cancel, this, &RecordFileSheet::close);
    BaseSheet::connectClicked(recordButton, this, &RecordFileSheet::record);
    BaseSheet::connectClicked(save, this, &RecordFileSheet::save);
}

// MARK: - Video

RecordVideoSheet::RecordVideoSheet(QObject* delegate)
    : RecordFileSheet(delegate, "_RecordVideoSheet_RecordingFailedMessage")
{
    registerNib();
}

RecordVideoSheet::~RecordVideoSheet()
{
    tearDown();
}

bool RecordVideoSheet::canRecordVideoWithSheet()
{
    return RecordSheetDevices::hasDefaultCamera();
}

QString RecordVideoSheet::titleForHeader() const
{
    return text("_RecordVideoSheet_Title");
}

// Like the start, stop and cancel hooks below, this uses the camera without a null test. Callers
// check hasDevice first.
bool RecordVideoSheet::deviceIsRecording() const
{
    return camera_->isRecording();
}

bool RecordVideoSheet::startDeviceRecording(QString* error)
{
    return camera_->startRecording(recordingPath_, error);
}

void RecordVideoSheet::stopDeviceRecording()
{
    // The session stops once the file is complete.
    camera_->stopRecording();
}

// The recording is cancelled before the session that feeds it stops. The camera object itself is
// kept until the sheet is destroyed.
void RecordVideoSheet::cancelDevice()
{
    if (camera_->isRecording()) camera_->cancelRecording();
    if (camera_->isRunning()) camera_->stopRunning();
}

void RecordVideoSheet::releaseDevice()
{
    // The meter was given a plain pointer to the camera, so it has to let go before the camera is
    // destroyed with the sheet.
    if (levelMeter_) levelMeter_->setConnectionToMonitor(nullptr);
    if (camera_) {
        cancelled_ = true;
        // Disconnected before cancelling, so a finish signal sent during the cancel cannot reach a
        // sheet in destruction.
        QObject::disconnect(camera_.get(), nullptr, this, nullptr);
        if (camera_->isRecording()) camera_->cancelRecording();
        camera_->stopRunning();
    }
}

void RecordVideoSheet::openSheetWithSheetWindow(Platform::Window* window, BaseObject* mediaContainer)
{
    mediaContainer_ = BaseObjectRef(mediaContainer);
    QString error;
    bool ready = false;
    // The camera is tested first, so without one no folder is created and no file name is chosen.
    if (RecordSheetDevices::hasDefaultCamera() && prepareRecordingPath(QStringLiteral("mp4"), &error)) {
        camera_ = RecordSheetDevices::makeCamera();
        ready = camera_->setUp(RecordCamera::Mode::Movie, &error);
    }
    if (!ready || !sheet()) {
        camera_.reset();
        showAlert(window, "_RecordVideoSheet_NoCameraFoundMessage", "_RecordVideoSheet_NoCameraFoundInformative", error);
        return;
    }
    // Connected only once setup has succeeded, and before the sheet opens, so no recording can
    // finish unheard.
    QObject::connect(camera_.get(), &RecordCamera::recordingFinished, this, &RecordVideoSheet::recordingFinished);
    camera_->setPreview(recordPreviewView_.data());
    camera_->startRunning();
    if (levelMeter_) levelMeter_->setConnectionToMonitor(camera_.get());
    openReady(window);
}

// Handles the camera's report that the file is finished. Success alone decides whether a medium is
// made, and the sheet closes either way; a failure is then shown on the parent window.
void RecordVideoSheet::recordingFinished(const QString& path, bool success, const QString& error)
{
    // Kept alive for the step: closing may give up the last reference.
    std::shared_ptr<BaseSheet> keep = weak_from_this().lock();
    if (!settleFinishedRecording(path)) return;
    if (camera_) camera_->stopRunning();
    BaseMediaRef medium;
    // Starts with the camera's message and may be replaced by the reason why the medium could not
    // be created, so the alert and the log cover both cases.
    QString reason = error;
    if (success) {
        Platform::Ref<MediaVideo> video = MediaContainer::createNewMediaVideoWithPath(mediaContainer_.get(), path, &reason);
        if (video) {
            addRecordedMedium(video.get(), "_RecordVideoSheet_NewRecordingTitle");
            medium = BaseMediaRef(video.get());
        }
    }
    // The file is removed only after the medium has been created from it, and on failure as well.
    RecordSheetsDetail::removeFile(path);
    // Read before closing, because the alert below needs the parent window when the sheet is no
    // longer open.
    Platform::Window* parent = windowForSheet();
    BaseSheet::close(this);
    if (!medium) {
        Platform::log(QStringLiteral("Recording: film not added: %1").arg(reason));
        showAlert(parent, "_RecordVideoSheet_RecordingFailedMessage", nullptr, reason);
        return;
    }
    // The delegate is held weakly. If it is gone, or does not adopt the protocol, the cast gives
    // null and the medium is added without a notice.
    if (auto* delegate = dynamic_cast<RecordVideoSheetDelegateProtocol*>(delegate_.data()))
        delegate->recordVideoSheetDidAddMedia(medium.get());
}

void RecordVideoSheet::registerNib()
{
    using namespace RecordSheetsDetail;
    const QString name = QStringLiteral("RecordVideoSheet");
    if (Platform::Nib::hasNib(name)) return;
    Platform::Nib::registerNib(name, [](Platform::NibContext& nib) {
        auto* owner = ownerOf<RecordVideoSheet>(nib);
        if (!owner) return;
        const qreal width = 560;
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, width, 480));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 12, 20, 8);
        auto* preview = new Platform::VideoView(QRectF(0, 0, 520, 340), content);
        preview->setMinimumSize(520, 340);
        preview->setBackgroundColor(Qt::black);
        auto* meter = new RecordLevelMeter(QRectF(0, 0, 360, 28), content);
        meter->setFixedSize(360, 28);
        // The stretch factor gives extra height to the preview, while the meter below keeps its
        // fixed size.
        column->addWidget(preview, 1);
        column->addWidget(meter, 0, Qt::AlignHCenter);
        owner->addStatusRow(column, content, QSize(120, 50));
        owner->installRecordViews(nib, content, width, "_RecordVideoSheet_CancelButton", "_RecordVideoSheet_RecordButton",
                                  "_RecordVideoSheet_SaveButton");
        owner->recordPreviewView_ = preview;
        owner->levelMeter_ = meter;
    });
}

// MARK: - Audio

RecordAudioSheet::RecordAudioSheet(QObject* delegate)
    : RecordFileSheet(delegate, "_RecordAudioSheet_RecordingFailedMessage")
{
    registerNib();
}

RecordAudioSheet::~RecordAudioSheet()
{
    tearDown();
}

QString RecordAudioSheet::titleForHeader() const
{
    return text("_RecordAudioSheet_Title");
}

bool RecordAudioSheet::deviceIsRecording() const
{
    return microphone_->isRecording();
}

// The microphone already received its path in prepareToRecord, and record reports only success or
// failure. The error argument stays unused, so the alert for a failed start shows its message
// without a detail.
bool RecordAudioSheet::startDeviceRecording(QString*)
{
    return microphone_->record();
}

void RecordAudioSheet::stopDeviceRecording()
{
    microphone_->stop();
}

void RecordAudioSheet::cancelDevice()
{
    if (microphone_->isRecording()) microphone_->cancel();
}

// Follows the same order as the film sheet: the meter lets go, the signals are cut, and only then
// is a running recording cancelled.
void RecordAudioSheet::releaseDevice()
{
    if (levelMeter_) levelMeter_->setAudioRecorderToMonitor(nullptr);
    if (microphone_) {
        cancelled_ = true;
        QObject::disconnect(microphone_.get(), nullptr, this, nullptr);
        if (microphone_->isRecording()) microphone_->cancel();
    }
}

void RecordAudioSheet::openSheetWithSheetWindow(Platform::Window* window, BaseObject* mediaContainer)
{
    mediaContainer_ = BaseObjectRef(mediaContainer);
    QString error;
    bool ready = false;
    if (prepareRecordingPath(QStringLiteral("m4a"), &error)) {
        microphone_ = RecordSheetDevices::makeMicrophone();
        // There is no separate test for a microphone: a failure to prepare is how a missing device
        // shows, after the folder has been made.
        ready = microphone_->prepareToRecord(recordingPath_, &error);
    }
    if (!ready || !sheet()) {
        microphone_.reset();
        showAlert(window, "_RecordAudioSheet_NoMicrophonFoundMessage", "_RecordAudioSheet_NoMicrophonFoundInformative",
                  error);
        return;
    }
    QObject::connect(microphone_.get(), &RecordMicrophone::finished, this, &RecordAudioSheet::recordingFinished);
    if (levelMeter_) levelMeter_->setAudioRecorderToMonitor(microphone_.get());
    openReady(window);
}

// Unlike the film sheet, this one closes only on success. After a failure it returns to the ready
// state with its microphone kept.
void RecordAudioSheet::recordingFinished(const QString& path, bool success, const QString& error)
{
    std::shared_ptr<BaseSheet> keep = weak_from_this().lock();
    // Read before settleFinishedRecording clears it. A recording that ends without the user having
    // pressed Save is not added, even if the microphone reports success; it takes the failure path
    // below.
    const bool wasSaving = saving_;
    if (!settleFinishedRecording(path)) return;
    BaseMediaRef medium;
    QString reason = error;
    if (success && wasSaving) {
        Platform::Ref<MediaAudio> audio = MediaContainer::createNewMediaAudioWithPath(mediaContainer_.get(), path, &reason);
        if (audio) {
            addRecordedMedium(audio.get(), "_RecordAudioSheet_NewRecordingTitle");
            medium = BaseMediaRef(audio.get());
        }
    }
    RecordSheetsDetail::removeFile(path);
    if (!medium) {
        // The microphone failed: the sheet stays for another try.
        Platform::log(QStringLiteral("Recording: sound not added: %1").arg(reason));
        backToReady();
        showAlert(alertWindow(), "_RecordAudioSheet_RecordingFailedMessage", nullptr, reason);
        return;
    }
    if (auto* delegate = dynamic_cast<RecordAudioSheetDelegateProtocol*>(delegate_.data()))
        delegate->recordAudioSheetDidAddMedia(medium.get());
    // The delegate has been told while the sheet was still open. The base close is called
    // directly, since the sheet's own close would treat this as a cancel.
    BaseSheet::close(this);
}

void RecordAudioSheet::registerNib()
{
    using namespace RecordSheetsDetail;
    const QString name = QStringLiteral("RecordAudioSheet");
    if (Platform::Nib::hasNib(name)) return;
    Platform::Nib::registerNib(name, [](Platform::NibContext& nib) {
        auto* owner = ownerOf<RecordAudioSheet>(nib);
        if (!owner) return;
        // The 400 wide meter plus the 20 margins on both sides: 20 + 400 + 20 = 440.
        const qreal width = 440;
        Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, width, 150));
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 16, 20, 8);
        auto* meter = new RecordLevelMeter(QRectF(0, 0, 400, 32), content);
        meter->setFixedSize(400, 32);
        column->addWidget(meter, 0, Qt::AlignHCenter);
        owner->addStatusRow(column, content, QSize(120, 60));
        owner->installRecordViews(nib, content, width, "_RecordAudioSheet_CancelButton", "_RecordAudioSheet_RecordButton",
                                  "_RecordAudioSheet_SaveButton");
        owner->levelMeter_ = meter;
    });
}

// MARK: - Class objects

namespace RecordSheetsDetail {

// Registry entry that answers for the picture sheet by name, so that code using it needs only the
// class interface and not the sheet's own type.
class PictureClass : public RecordPictureSheetClass {
public:
    PictureClass() : RecordPictureSheetClass(QStringLiteral("RecordPictureSheet"), QStringLiteral("BaseSheet")) {}
    bool canRecordPictureWithSheet() const override { return RecordPictureSheet::canRecordPictureWithSheet(); }
    std::shared_ptr<MediaContainerSheetInterface> createRecordPictureSheet() const override
    {
        return BaseSheet::create<RecordPictureSheet>();
    }
};

class VideoClass : public RecordVideoSheetClass {
public:
    VideoClass() : RecordVideoSheetClass(QStringLiteral("RecordVideoSheet"), QStringLiteral("BaseSheet")) {}
    bool canRecordVideoWithSheet() const override { return RecordVideoSheet::canRecordVideoWithSheet(); }
    std::shared_ptr<MediaContainerSheetInterface> createRecordVideoSheet(QObject* delegate) const override
    {
        // The sheet comes out owned by a shared pointer. The finishing step depends on that,
        // because it locks a reference to itself to survive its own closing.
        return BaseSheet::create<RecordVideoSheet>(delegate);
    }
};

// Offers no query for availability, unlike the picture and video entries. A missing microphone is
// found when the sheet is opened and reported there by an alert.
class AudioClass : public RecordAudioSheetClass {
public:
    AudioClass() : RecordAudioSheetClass(QStringLiteral("RecordAudioSheet"), QStringLiteral("BaseSheet")) {}
    std::shared_ptr<MediaContainerSheetInterface> createRecordAudioSheet(QObject* delegate) const override
    {
        return BaseSheet::create<RecordAudioSheet>(delegate);
    }
};

} // namespace RecordSheetsDetail

namespace RecordSheetClasses {

// Registration is an explicit call, as is that of the two classes below; nothing here registers
// them at program start.
void registerRecordPictureSheetClass()
{
    Platform::ClassRegistry::shared().registerClass<RecordSheetsDetail::PictureClass>();
}

void registerRecordVideoSheetClass()
{
    Platform::ClassRegistry::shared().registerClass<RecordSheetsDetail::VideoClass>();
}

void registerRecordAudioSheetClass()
{
    Platform::ClassRegistry::shared().registerClass<RecordSheetsDetail::AudioClass>();
}

} // namespace RecordSheetClasses

#include "moc_RecordSheets.cpp"
