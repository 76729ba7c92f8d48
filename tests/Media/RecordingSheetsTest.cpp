/*
 * Tests the picture, video and audio recording sheets, with their countdown and level meter,
 * against fake devices instead of hardware. A shared DeviceScript holds the answers the fakes give
 * and logs what they were asked; SetUp clears it and installs a device factory that builds the
 * fakes. Device results are posted to the run loop, so a test must advance the clock before it can
 * see them, and must run finishEvent before checking what was closed or deleted. Alerts have to be
 * announced to the scripted answerer before the step that raises them, since an unexpected one
 * fails the test. The cases follow a recording from opening the sheet through countdown and
 * capture to saving, cancelling or failing, then check the person's media and the files left on
 * disk.
 */
#include "Classes/Foundation/BaseSheet.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/Media/AddMediaSourceClasses.h"
#include "Classes/Media/ClassesMediaRegistration.h"
#include "Classes/Media/RecordSheetDevices.h"
#include "Classes/Media/RecordSheets.h"
#include "Classes/Media/RecordSheetViews.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/DisplayFade.h"
#include "Platform/UI/ProgressIndicator.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/Window.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>

#include <memory>

namespace RecordingSheetsTestFile {

// What the fake devices were asked and what they answer.
struct DeviceScript {
    // Read by the factory's first callback on each call, so a test can take the camera away
    // halfway through.
    bool hasCamera = true;
    QString setUpError;       // non-empty: the camera's input cannot be used
    QString stillError;       // non-empty: the camera delivers no picture
    QString recordingError;   // non-empty: the recording ends with this error
    QString microphoneError;  // non-empty: the microphone cannot be prepared
    double power = -160;      // the input level in dB full scale
    // Both fakes append here before they open the file, so a path is logged even if opening it
    // fails.
    QStringList recordedPaths;
    int stillsTaken = 0;
    // Stays at -1 until a still is requested, which keeps "never asked" apart from 0, an uncovered
    // screen.
    double blendAtStill = -1; // how far the screens were covered when the still was asked for
    QColor colorAtStill;
};
// One static object is shared by the fakes and the tests, so a change applies to devices that
// already exist. It outlives a single test, which is why SetUp assigns a fresh value.
DeviceScript& script()
{
    static DeviceScript value;
    return value;
}

// The first bytes of an MPEG-4 file: enough for the media checks.
QByteArray mpeg4Bytes(const char* brand)
{
    // The length 8 is given because the literal contains zero bytes that would otherwise end it.
    // It is split before "ftyp" because the f would be read as another hex digit of \x18.
    QByteArray bytes("\0\0\0\x18" "ftyp", 8);
    // The size field says 0x18, or 24: the 8 bytes above plus four groups of 4 here. Changing the
    // number of groups means changing that size too. The brand must supply four characters, hence
    // the trailing space in "M4A ".
    bytes += QByteArray(brand, 4) + QByteArray("\0\0\x02\0", 4) + QByteArray(brand, 4) + QByteArray("isom", 4);
    bytes += QByteArray(64, '\0');
    return bytes;
}

// A frame as a camera would give it: a gradient with a mark in one corner.
QByteArray generatedFrameJpeg()
{
    // The picture test expects exactly 64 by 48 in the stored medium, so the two sizes must change
    // together.
    QImage frame(64, 48, QImage::Format_RGB32);
    QPainter painter(&frame);
    QLinearGradient gradient(0, 0, 64, 48);
    gradient.setColorAt(0, Qt::darkBlue);
    gradient.setColorAt(1, Qt::yellow);
    painter.fillRect(frame.rect(), gradient);
    // The gradient starts dark blue in this corner, with no red in it. The red square is what lets
    // the picture test recognise this frame by its pixel at (2, 2).
    painter.fillRect(QRect(0, 0, 8, 8), Qt::red);
    // Painting is finished before the image is encoded below.
    painter.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    frame.save(&buffer, "JPEG");
    return jpeg;
}

// Results arrive later on the run loop, as the capture framework's do.
void later(QObject* context, std::function<void()> fn)
{
    // Even with a delay of 0 the function goes through the run loop, so the device call returns to
    // the sheet before its result arrives.
    Platform::RunLoop::main().performAfterDelay(context, 0, std::move(fn));
}

// Stands in for the camera of the picture and video sheets. It keeps just enough state to answer
// isRunning and isRecording; its answers come from the script, and the results of stills and
// recordings are reported through later().
class FakeCamera : public RecordCamera {
public:
    bool setUp(Mode, QString* error) override
    {
        if (script().setUpError.isEmpty()) return true;
        // The error pointer may be null, in which case the false result alone reports the failure.
        if (error) *error = script().setUpError;
        return false;
    }
    void setPreview(Platform::VideoView*) override {}
    void startRunning() override { running_ = true; }
    void stopRunning() override { running_ = false; }
    bool isRunning() const override { return running_; }
    void captureStill(StillCompletion completion) override
    {
        ++script().stillsTaken;
        // The fade is sampled at the moment of the request, not when the picture is delivered,
        // because the flash may be over by then.
        script().blendAtStill = Platform::DisplayFade::currentBlend();
        script().colorAtStill = Platform::DisplayFade::currentColor();
        // The completion is copied into the lambda since the parameter is gone when it runs.
        // stillError is read at delivery, so it counts as it stands then.
        later(this, [completion] {
            if (script().stillError.isEmpty()) completion(generatedFrameJpeg(), QString());
            else completion(QByteArray(), script().stillError);
        });
    }
    bool startRecording(const QString& path, QString*) override
    {
        path_ = path;
        // Logged before the file is opened, so tests can look up the last path after the sheet has
        // dropped it.
        script().recordedPaths.append(path);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) return false;
        // A real file is written so that the sheet has something to import and to clean up. It is
        // closed when the local QFile goes out of scope on return.
        file.write(mpeg4Bytes("isom"));
        recording_ = true;
        return true;
    }
    void stopRecording() override
    {
        // Without a running recording nothing is emitted, so a second stop cannot produce a second
        // report.
        if (!recording_) return;
        recording_ = false;
        later(this, [this] {
            // The scripted error is read at delivery. The file stays on disk even when the
            // recording fails, which leaves its removal to the sheet.
            const QString error = script().recordingError;
            emit recordingFinished(path_, error.isEmpty(), error);
        });
    }
    // Unlike stopRecording, this deletes the file at once, yet it still reports an unsuccessful
    // end later. The sheet therefore has to cope with a signal that arrives after it was
    // cancelled.
    void cancelRecording() override
    {
        if (!recording_) return;
        recording_ = false;
        QFile::remove(path_);
        later(this, [this] { emit recordingFinished(path_, false, QStringLiteral("cancelled")); });
    }
    bool isRecording() const override { return recording_; }
    double averagePower() const override { return script().power; }

private:
    bool running_ = false;
    bool recording_ = false;
    QString path_;
};

// The audio counterpart of FakeCamera, with preparing and recording as separate steps:
// prepareToRecord only remembers the path, and record creates the file there.
class FakeMicrophone : public RecordMicrophone {
public:
    bool prepareToRecord(const QString& path, QString* error) override
    {
        if (!script().microphoneError.isEmpty()) {
            if (error) *error = script().microphoneError;
            return false;
        }
        path_ = path;
        return true;
    }
    bool record() override
    {
        // The path is logged here and not in prepareToRecord, so a microphone that is prepared but
        // never recorded with leaves no entry. The audio test relies on this when it counts two
        // paths for two recordings.
        script().recordedPaths.append(path_);
        QFile file(path_);
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(mpeg4Bytes("M4A "));
        recording_ = true;
        return true;
    }
    void stop() override
    {
        if (!recording_) return;
        recording_ = false;
        later(this, [this] {
            const QString error = script().recordingError;
            // As with the camera, a failed recording keeps its file, so the test can tell whether
            // the sheet removes it.
            emit finished(path_, error.isEmpty(), error);
        });
    }
    void cancel() override
    {
        if (!recording_) return;
        recording_ = false;
        QFile::remove(path_);
        later(this, [this] { emit finished(path_, false, QStringLiteral("cancelled")); });
    }
    bool isRecording() const override { return recording_; }
    double averagePower() const override { return script().power; }

private:
    QString path_;
    bool recording_ = false;
};

// Collects the media reported by audio and video sheets in one list, so an empty list means
// neither kind reported anything.
class Delegate : public QObject, public RecordAudioSheetDelegateProtocol, public RecordVideoSheetDelegateProtocol {
public:
    void recordAudioSheetDidAddMedia(BaseMedia* media) override { added.append(BaseMediaRef(media)); }
    void recordVideoSheetDidAddMedia(BaseMedia* media) override { added.append(BaseMediaRef(media)); }
    QList<BaseMediaRef> added;
};

// Counts how often a countdown reports its end and keeps the run loop time of the latest report,
// which the test compares with its own start time.
class ElapsedCounter : public RecordStatusViewDelegate {
public:
    void timeElapsed() override
    {
        ++calls;
        at = Platform::RunLoop::main().now();
    }
    int calls = 0;
    double at = 0;
};

} // namespace RecordingSheetsTestFile

// Gives each test a window to open sheets on and a person who already has one medium titled "Old",
// with the devices replaced by fakes. The existing medium makes the order of additions visible.
class RecordingSheetsTest : public TreeFixture {
protected:
    void SetUp() override
    {
        using namespace RecordingSheetsTestFile;
        StandardUserDefaults::setStandardUserDefaults();
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        registerClassesMediaClasses();
        // Removes the errors, logged paths and counters a previous test left in the shared script.
        script() = {};
        // The callbacks report whether there is a camera, make a camera and make a microphone, in
        // that order. They consult the script when called, not when installed.
        RecordSheetDevices::setFactory({[] { return script().hasCamera; },
                                        [] { return std::make_unique<FakeCamera>(); },
                                        [] { return std::make_unique<FakeMicrophone>(); }});
        // Turns an alert that was not announced into a test failure. This also covers the steps
        // where a sheet must stay quiet, such as cancelling.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
        window = std::make_unique<Platform::Window>(QSizeF(700, 600));
        window->setContentView(new Platform::View(QRectF(0, 0, 700, 600)));
        window->makeKeyAndOrderFront();
        person = BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));
        // A medium the record shows already: new ones go behind it.
        MediaContainer::createNewMediaURL(person.get())->setTitle(QStringLiteral("Old"));
        context->processPendingChanges();
    }
    void TearDown() override
    {
        // Events are flushed before and after the window goes, so work left by the test still
        // finds the window, and deletions posted while it is destroyed are also carried out. The
        // fake factory is removed last.
        finishEvent();
        window.reset();
        finishEvent();
        RecordSheetDevices::setFactory({});
    }
    // Finishes what a real event loop would do between two events. The end-of-pass work runs first
    // because it may itself call deleteLater; asking for DeferredDelete by name then carries out
    // those deletions for all objects.
    static void finishEvent()
    {
        Platform::RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList recordTitles() const
    {
        QStringList titles;
        for (const BaseMediaRef& medium : MediaContainer::allMedia(person.get())) titles.append(medium->title());
        return titles;
    }
    // The files left in the application's temporary folder, at any depth.
    static QStringList leftoverFiles()
    {
        QStringList files;
        const QString root = QDir(Testing::testRoot()).filePath(QStringLiteral("tmp"));
        // Hidden files are included so that a leftover with a leading dot is noticed too. Empty
        // folders are not reported.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) files.append(it.next());
        return files;
    }
    // Runs the countdown out and the results of the devices in.
    static void runCountdown() { Testing::advance(3.2); }

    std::unique_ptr<Platform::Window> window;
    BaseObjectRef person;
    // Sheets receive its address. As a fixture member it outlives the test body, and a new fixture
    // for each test means the list starts empty.
    RecordingSheetsTestFile::Delegate delegate;
};

TEST_F(RecordingSheetsTest, CountdownShowsThreeDigitsThenCountsTheRecordingTime)
{
    RecordingSheetsTestFile::ElapsedCounter counter;
    RecordStatusView view(QRectF(0, 0, 120, 60));
    QLabel time;
    view.setDelegate(&counter);
    view.setTextFieldToShowRecordingTime(&time);
    const double start = Platform::RunLoop::main().now();
    view.startTimerAndCallDelegateWhenReady();
    QList<int> digits;
    // The steps add up to 0.5, 1.5 and 2.5 seconds, which leave 2.5, 1.5 and 0.5 of the three
    // seconds. Rounded up, these give the digits 3, 2 and 1.
    for (double t : {0.5, 1.0, 1.0}) {
        Testing::advance(t);
        digits.append(RecordStatusView::countdownDigit(view.timeLeft()));
    }
    EXPECT_EQ(digits, (QList<int>{3, 2, 1}));
    EXPECT_EQ(time.text(), QString()) << "no time while counting down";
    EXPECT_EQ(counter.calls, 0);
    // Now 3.5 seconds have passed, so the delegate was told about half a second ago and the
    // recording time still reads 00:00.
    Testing::advance(1.0);
    ASSERT_EQ(counter.calls, 1);
    EXPECT_NEAR(counter.at - start, 3.0, 0.1);
    EXPECT_EQ(time.text(), QStringLiteral("00:00"));
    // The clock stands at 78.5 seconds. Less the three of the countdown, that is 75.5 seconds of
    // recording, shown as 01:15.
    Testing::advance(75.0);
    EXPECT_EQ(counter.calls, 1) << "told once per countdown";
    EXPECT_EQ(time.text(), QStringLiteral("01:15"));

    view.stopTimer();
    EXPECT_FALSE(view.isTimerRunning());
    EXPECT_EQ(time.text(), QString());
    // A new countdown tells again.
    view.startTimerAndCallDelegateWhenReady();
    Testing::advance(3.1);
    EXPECT_EQ(counter.calls, 2);
    view.stopAndDisplayIntermediateProgressIndicator();
    EXPECT_FALSE(view.isTimerRunning());
    ASSERT_NE(view.intermediateProgressIndicator(), nullptr);
    // In a view of 120 by 60 an indicator of 32 by 32 starts at (120 - 32) / 2 = 44 and (60 - 32)
    // / 2 = 14.
    EXPECT_EQ(view.intermediateProgressIndicator()->frame(), QRectF(44, 14, 32, 32)) << "centred";
    view.hideIntermediateProgressIndicator();
    // The pointer is expected to be null only after the pending deletions have run.
    finishEvent();
    EXPECT_EQ(view.intermediateProgressIndicator(), nullptr);
}

TEST_F(RecordingSheetsTest, CountdownDigitSlidesAndFadesAndTheLightBlinks)
{
    struct Case {
        float timeLeft;
        int digit;
        double phase;
    };
    // The digit is the time left rounded up, and the phase is what remains above the next lower
    // digit: 2.5 gives 3 and 2.5 - 2 = 0.5. A whole second is the edge case: 1.0 still belongs to
    // digit 1 with phase 1.0, not to a new digit with phase 0.
    for (const Case& c : {Case{2.99f, 3, 0.99}, Case{2.5f, 3, 0.5}, Case{2.01f, 3, 0.01}, Case{1.0f, 1, 1.0},
                          Case{0.25f, 1, 0.25}}) {
        SCOPED_TRACE(c.timeLeft);
        EXPECT_EQ(RecordStatusView::countdownDigit(c.timeLeft), c.digit);
        EXPECT_NEAR(RecordStatusView::countdownPhase(c.timeLeft), c.phase, 1e-5);
    }
    // The light changes about every 0.32 s: ceil(t × 3.1) even is on.
    EXPECT_TRUE(RecordStatusView::recordingLightIsOn(0.0f));
    // Negative values are time since the countdown ended. Here -0.5 × 3.1 = -1.55 rounds up to -1,
    // which is odd, so the light is off; below, -0.7 × 3.1 = -2.17 rounds up to -2, so it is on.
    EXPECT_FALSE(RecordStatusView::recordingLightIsOn(-0.5f));
    EXPECT_TRUE(RecordStatusView::recordingLightIsOn(-0.7f));
    // The fraction is dropped, not rounded: 3599.9 seconds would otherwise become a full hour.
    EXPECT_EQ(RecordStatusView::elapsedText(-3599.9f), QStringLiteral("59:59"));
}

TEST_F(RecordingSheetsTest, LevelMeterLightsSegmentsByTheSampledInput)
{
    RecordingSheetsTestFile::FakeMicrophone microphone;
    RecordLevelMeter meter(QRectF(0, 0, 360, 28));
    EXPECT_FALSE(meter.isSampling());
    meter.setAudioRecorderToMonitor(&microphone);
    EXPECT_TRUE(meter.isSampling());
    struct Case {
        double decibels;
        int lit; // segments fully lit
    };
    // The level is the decibels plus 70, and 50 already lights twelve segments. So -45 gives 25
    // and half of them, 6, while 0 gives 70 and still 12. At -160 the level is -90, which must
    // light nothing rather than yield a negative highlight.
    for (const Case& c : {Case{-160, 0}, Case{-70, 0}, Case{-45, 6}, Case{-20, 12}, Case{0, 12}}) {
        SCOPED_TRACE(c.decibels);
        RecordingSheetsTestFile::script().power = c.decibels;
        // One tick is enough for the meter to take a new sample from the fake.
        Testing::advance(RecordLevelMeter::tickInterval);
        EXPECT_FLOAT_EQ(meter.currentLevel(), float(c.decibels + 70));
        int lit = 0;
        // Partly lit segments are not counted here; the loop below only requires them to stay
        // between 0 and 1.
        for (int i = 0; i < meter.segments(); ++i) lit += meter.segmentHighlight(i) >= 1.0 ? 1 : 0;
        EXPECT_EQ(lit, c.lit);
        for (int i = 0; i < meter.segments(); ++i) {
            EXPECT_GE(meter.segmentHighlight(i), 0.0);
            EXPECT_LE(meter.segmentHighlight(i), 1.0);
        }
    }
    EXPECT_EQ(meter.segmentColor(0), QColor(Qt::red));
    EXPECT_EQ(meter.segmentColor(5), QColor(Qt::yellow));
    EXPECT_EQ(meter.segmentColor(11), QColor(Qt::green));
    meter.setAudioRecorderToMonitor(nullptr);
    EXPECT_FALSE(meter.isSampling());
    // A further sample would bring the level to -70 + 70 = 0. Staying at 70, from the last case
    // above, proves that none was taken.
    RecordingSheetsTestFile::script().power = -70;
    Testing::advance(0.1);
    EXPECT_FLOAT_EQ(meter.currentLevel(), 70.0f) << "no sampling once stopped";
}

TEST_F(RecordingSheetsTest, PictureIsTakenAfterTheCountdownWithAFlashAndSaved)
{
    const auto* cls = Platform::ClassRegistry::shared().classNamed<RecordPictureSheetClass>(QStringLiteral("RecordPictureSheet"));
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->canRecordPictureWithSheet());
    auto sheet = BaseSheet::create<RecordPictureSheet>();
    sheet->openSheetWithSheetWindow(window.get(), person.get());
    ASSERT_TRUE(sheet->isOpen());
    EXPECT_TRUE(sheet->camera()->isRunning());
    EXPECT_TRUE(sheet->takeSnapshotButton()->isVisibleTo(sheet->sheet()));
    EXPECT_FALSE(sheet->saveButton()->isVisibleTo(sheet->sheet()));

    sheet->takeSnapshot();
    EXPECT_FALSE(sheet->takeSnapshotButton()->isEnabled());
    // Half a second short of the three-second countdown, so no still may have been requested yet.
    Testing::advance(2.5);
    EXPECT_EQ(RecordingSheetsTestFile::script().stillsTaken, 0) << "still counting down";
    // Adds 3.2 seconds to the 2.5 above, which passes the end of the countdown and leaves time for
    // the flash to fade and the posted picture to arrive.
    runCountdown();
    EXPECT_EQ(RecordingSheetsTestFile::script().stillsTaken, 1);
    EXPECT_EQ(RecordingSheetsTestFile::script().blendAtStill, 1.0) << "taken while the screens are white";
    EXPECT_EQ(RecordingSheetsTestFile::script().colorAtStill, QColor(Qt::white));
    EXPECT_FALSE(Platform::DisplayFade::isReserved()) << "the flash is over";
    EXPECT_EQ(Platform::DisplayFade::currentBlend(), 0.0);
    ASSERT_TRUE(sheet->hasSnapshot());
    EXPECT_FALSE(sheet->camera()->isRunning()) << "the preview freezes";
    EXPECT_TRUE(sheet->saveButton()->isVisibleTo(sheet->sheet()));
    EXPECT_TRUE(sheet->discardButton()->isVisibleTo(sheet->sheet()));
    EXPECT_FALSE(sheet->takeSnapshotButton()->isVisibleTo(sheet->sheet()));

    // Discarding goes back to the live preview; a second picture is kept.
    sheet->discardSnapshot();
    EXPECT_TRUE(sheet->camera()->isRunning());
    EXPECT_TRUE(sheet->takeSnapshotButton()->isEnabled());
    sheet->takeSnapshot();
    runCountdown();
    ASSERT_TRUE(sheet->hasSnapshot());
    sheet->save();
    finishEvent();
    EXPECT_FALSE(sheet->isOpen());
    // The new picture comes after the existing medium, not before it.
    EXPECT_EQ(recordTitles(), (QStringList{QStringLiteral("Old"), QStringLiteral("New Picture")}));
    const QList<BaseMediaRef> media = MediaContainer::allMedia(person.get());
    auto* picture = dynamic_cast<MediaPicture*>(media.last().get());
    ASSERT_NE(picture, nullptr);
    // Naming the format makes decoding fail if the stored data is not JPEG.
    const QImage stored = QImage::fromData(picture->pictureData(), "JPEG");
    ASSERT_FALSE(stored.isNull());
    EXPECT_EQ(stored.size(), QSize(64, 48));
    // JPEG is lossy, so the red mark is checked against a threshold instead of an exact colour.
    EXPECT_GT(qRed(stored.pixel(2, 2)), 200) << "the camera's frame, not another picture";
}

TEST_F(RecordingSheetsTest, CameraFailuresAreShownAndAddNothing)
{
    using RecordingSheetsTestFile::script;
    // No camera at all.
    script().hasCamera = false;
    Testing::answerer().expectAlert(Platform::AlertFirstButtonReturn, QStringLiteral("No camera found"));
    auto missing = BaseSheet::create<RecordPictureSheet>();
    missing->openSheetWithSheetWindow(window.get(), person.get());
    // Runs what is already due on the run loop without moving the clock forward.
    Testing::advance(0);
    EXPECT_FALSE(missing->isOpen());

    // A camera whose input cannot be used: its sentence is shown.
    script().hasCamera = true;
    script().setUpError = QStringLiteral("The camera is in use by another program.");
    Testing::answerer().expectAlert(Platform::AlertFirstButtonReturn, QStringLiteral("No camera found"));
    auto busy = BaseSheet::create<RecordPictureSheet>();
    busy->openSheetWithSheetWindow(window.get(), person.get());
    Testing::advance(0);
    EXPECT_FALSE(busy->isOpen());
    // The count covers the whole test: one alert for the missing camera and one for the busy one.
    ASSERT_EQ(Testing::answerer().shownAlerts().size(), 2);
    EXPECT_TRUE(Testing::answerer().shownAlerts().last().informativeText.contains(script().setUpError));
    EXPECT_EQ(Testing::answerer().shownAlerts().last().buttons, QStringList{QStringLiteral("Ok")});

    // A camera that takes no picture: said so, and the user may try again.
    script().setUpError.clear();
    script().stillError = QStringLiteral("The sensor did not answer.");
    auto sheet = BaseSheet::create<RecordPictureSheet>();
    sheet->openSheetWithSheetWindow(window.get(), person.get());
    ASSERT_TRUE(sheet->isOpen());
    Testing::answerer().expectAlert(Platform::AlertFirstButtonReturn, QStringLiteral("took no picture"));
    sheet->takeSnapshot();
    runCountdown();
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    EXPECT_TRUE(Testing::answerer().shownAlerts().last().informativeText.contains(script().stillError));
    EXPECT_FALSE(sheet->hasSnapshot());
    // After the failed still the sheet must be back in its starting state, with a live preview and
    // an enabled button, or the user could not try again.
    EXPECT_TRUE(sheet->takeSnapshotButton()->isEnabled());
    EXPECT_TRUE(sheet->camera()->isRunning());
    sheet->close();
    finishEvent();
    EXPECT_EQ(recordTitles(), QStringList{QStringLiteral("Old")});
}

TEST_F(RecordingSheetsTest, VideoIsRecordedIntoAPrivateFolderAddedAndItsFileRemoved)
{
    const auto* cls = Platform::ClassRegistry::shared().classNamed<RecordVideoSheetClass>(QStringLiteral("RecordVideoSheet"));
    ASSERT_NE(cls, nullptr);
    EXPECT_TRUE(cls->canRecordVideoWithSheet());
    std::shared_ptr<MediaContainerSheetInterface> made = cls->createRecordVideoSheet(&delegate);
    // The class object returns the general sheet interface; the cast gives access to the camera,
    // buttons and folder checked below.
    auto sheet = std::dynamic_pointer_cast<RecordVideoSheet>(made);
    ASSERT_NE(sheet, nullptr);
    sheet->openSheetWithSheetWindow(window.get(), person.get());
    ASSERT_TRUE(sheet->isOpen());
    ASSERT_NE(sheet->temporaryFolder(), nullptr);
    const QString folder = sheet->temporaryFolder()->path();
    // Masks out the read and enter rights of group and others; an empty result means none of them
    // is set.
    EXPECT_EQ(QFileInfo(folder).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
              QFile::Permissions()) << "only the user may enter it";
    EXPECT_TRUE(sheet->levelMeter()->isSampling());

    sheet->record();
    EXPECT_FALSE(sheet->recordButton()->isVisibleTo(sheet->sheet()));
    EXPECT_TRUE(sheet->saveButton()->isVisibleTo(sheet->sheet()));
    // Save takes the place of the record button at once but stays disabled until the countdown is
    // over and there is a recording to save.
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    runCountdown();
    ASSERT_TRUE(sheet->camera()->isRecording());
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    const QString path = sheet->recordingPath();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    EXPECT_TRUE(QFile::exists(path));

    sheet->save();
    // Saving has to wait for the camera's report, which is still queued here, so the sheet shows
    // progress in the meantime.
    EXPECT_NE(sheet->statusView()->intermediateProgressIndicator(), nullptr);
    Testing::advance(0.1);
    finishEvent();
    EXPECT_FALSE(sheet->isOpen());
    EXPECT_EQ(recordTitles(), (QStringList{QStringLiteral("Old"), QStringLiteral("New Video Recording")}));
    ASSERT_EQ(delegate.added.size(), 1);
    EXPECT_EQ(delegate.added.first()->title(), QStringLiteral("New Video Recording"));
    // The temporary file is gone as soon as the medium is added, while the sheet object still
    // exists. The folder lasts until the sheet is destroyed.
    EXPECT_FALSE(QFile::exists(path));
    // Both pointers own the same sheet, so both must be released before its folder can disappear.
    sheet.reset();
    made.reset();
    finishEvent();
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the private folder goes with the sheet";
    EXPECT_EQ(leftoverFiles(), QStringList());
}

TEST_F(RecordingSheetsTest, FailedOrCancelledVideoAddsNothingAndLeavesNoFile)
{
    using RecordingSheetsTestFile::script;
    // The recording ends with an error: shown, nothing added.
    script().recordingError = QStringLiteral("The disk is full.");
    auto failing = BaseSheet::create<RecordVideoSheet>(&delegate);
    failing->openSheetWithSheetWindow(window.get(), person.get());
    failing->record();
    runCountdown();
    // Announced after the countdown, because the error does not show until saving stops the
    // recording.
    Testing::answerer().expectAlert(Platform::AlertFirstButtonReturn, QStringLiteral("could not be recorded"));
    failing->save();
    Testing::advance(0.1);
    finishEvent();
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    EXPECT_TRUE(Testing::answerer().shownAlerts().last().informativeText.contains(script().recordingError));
    // A failed video closes its sheet, whereas the audio sheet stays open for another try.
    EXPECT_FALSE(failing->isOpen());
    // The fake leaves the file of a failed recording in place, so its absence shows that the sheet
    // deleted it.
    EXPECT_FALSE(QFile::exists(script().recordedPaths.last()));

    // Cancelled while recording: nothing added, even though the camera
    // reports the end of the film afterwards.
    script().recordingError.clear();
    auto cancelled = BaseSheet::create<RecordVideoSheet>(&delegate);
    cancelled->openSheetWithSheetWindow(window.get(), person.get());
    cancelled->record();
    runCountdown();
    ASSERT_TRUE(cancelled->camera()->isRecording());
    cancelled->close();
    // Delivers the camera's late report to the closed sheet. No alert is announced for it, so
    // showing one would fail the test.
    Testing::advance(0.1);
    finishEvent();
    EXPECT_FALSE(cancelled->isOpen());
    EXPECT_EQ(recordTitles(), QStringList{QStringLiteral("Old")});
    EXPECT_TRUE(delegate.added.isEmpty());
    failing.reset();
    cancelled.reset();
    finishEvent();
    EXPECT_EQ(leftoverFiles(), QStringList());

    // Without a camera the chooser's row is gone and the sheet says why.
    script().hasCamera = false;
    EXPECT_FALSE(RecordVideoSheet::canRecordVideoWithSheet());
    Testing::answerer().expectAlert(Platform::AlertFirstButtonReturn, QStringLiteral("No camera found"));
    auto none = BaseSheet::create<RecordVideoSheet>(&delegate);
    none->openSheetWithSheetWindow(window.get(), person.get());
    Testing::advance(0);
    EXPECT_FALSE(none->isOpen());
}

TEST_F(RecordingSheetsTest, AudioRecordingsGetUniqueFilesAndAreAddedOnSave)
{
    using RecordingSheetsTestFile::script;
    const auto* cls = Platform::ClassRegistry::shared().classNamed<RecordAudioSheetClass>(QStringLiteral("RecordAudioSheet"));
    ASSERT_NE(cls, nullptr);
    // Two complete recordings with the same class object, each with a new sheet, show whether file
    // names repeat.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto sheet = std::dynamic_pointer_cast<RecordAudioSheet>(cls->createRecordAudioSheet(&delegate));
        ASSERT_NE(sheet, nullptr);
        sheet->openSheetWithSheetWindow(window.get(), person.get());
        ASSERT_TRUE(sheet->isOpen());
        EXPECT_TRUE(sheet->levelMeter()->isSampling());
        sheet->record();
        // Two of the three seconds have passed; the microphone may not be recording yet.
        Testing::advance(2.0);
        EXPECT_FALSE(sheet->microphone()->isRecording()) << "still counting down";
        runCountdown();
        ASSERT_TRUE(sheet->microphone()->isRecording());
        sheet->save();
        Testing::advance(0.1);
        finishEvent();
        EXPECT_FALSE(sheet->isOpen());
    }
    EXPECT_EQ(recordTitles(), (QStringList{QStringLiteral("Old"), QStringLiteral("New Audio Recording"),
                                           QStringLiteral("New Audio Recording")}));
    EXPECT_EQ(delegate.added.size(), 2);
    ASSERT_EQ(script().recordedPaths.size(), 2);
    // The first file has been cleaned up by the second round, so a free name alone would not
    // reveal a fixed one; the logged paths do.
    EXPECT_NE(script().recordedPaths[0], script().recordedPaths[1]) << "never one fixed name";
    finishEvent();
    EXPECT_EQ(leftoverFiles(), QStringList());
}

TEST_F(RecordingSheetsTest, AudioFailuresAreShownAndCancelDeletesTheRecording)
{
    using RecordingSheetsTestFile::script;
    // A microphone that cannot be prepared: its sentence is shown.
    script().microphoneError = QStringLiteral("No microphone was found.");
    Testing::answerer().expectAlert(Platform::AlertFirstButtonReturn, QStringLiteral("No microphone found"));
    auto missing = BaseSheet::create<RecordAudioSheet>(&delegate);
    missing->openSheetWithSheetWindow(window.get(), person.get());
    Testing::advance(0);
    EXPECT_FALSE(missing->isOpen());
    EXPECT_TRUE(Testing::answerer().shownAlerts().last().informativeText.contains(script().microphoneError));
    // Cleared so that the next sheet can prepare its microphone and open.
    script().microphoneError.clear();

    // A recording that fails: shown, the sheet stays for another try.
    script().recordingError = QStringLiteral("The microphone was unplugged.");
    auto failing = BaseSheet::create<RecordAudioSheet>(&delegate);
    failing->openSheetWithSheetWindow(window.get(), person.get());
    failing->record();
    runCountdown();
    Testing::answerer().expectAlert(Platform::AlertFirstButtonReturn, QStringLiteral("could not be recorded"));
    failing->save();
    Testing::advance(0.1);
    // No pending expectation means the announced alert really appeared.
    EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    EXPECT_TRUE(failing->isOpen());
    EXPECT_TRUE(failing->recordButton()->isVisibleTo(failing->sheet()));
    EXPECT_FALSE(QFile::exists(script().recordedPaths.last()));

    // Cancelling a running recording stops it and deletes its file.
    script().recordingError.clear();
    // The same sheet records again after its failure and goes through a new countdown, which shows
    // that the failed attempt left it usable.
    failing->record();
    runCountdown();
    // Taken while the recording runs, so the file can still be checked after the sheet has closed.
    const QString running = failing->recordingPath();
    ASSERT_TRUE(QFile::exists(running));
    failing->close();
    Testing::advance(0.1);
    finishEvent();
    EXPECT_FALSE(failing->isOpen());
    EXPECT_FALSE(QFile::exists(running));
    EXPECT_EQ(recordTitles(), QStringList{QStringLiteral("Old")});
    // Neither the failed attempt nor the cancelled one may reach the delegate.
    EXPECT_TRUE(delegate.added.isEmpty());
    // The sheets are released before the folder check, so that what they clean up on destruction
    // is gone as well.
    failing.reset();
    missing.reset();
    finishEvent();
    EXPECT_EQ(leftoverFiles(), QStringList());
}
