/*
 * Checks level metering, sound recording and camera capture against the real devices of the
 * machine the tests run on. The metering tests feed generated sample bytes to a static function
 * and need no device. The capture tests come in complementary halves: one half skips itself when a
 * camera or microphone exists and expects refusals with an error text, the other skips when there
 * is none and makes real recordings. Those recordings end asynchronously, so the tests collect the
 * finished signal in a list and wait for an entry before they look at the result or the file.
 */
#include "MediaFixtures.h"

#include "Platform/Media/Capture.h"
#include "Platform/Media/MediaPlayer.h"
#include "Platform/Media/VideoView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>

#include <cmath>

using Platform::AudioRecorder;
using Platform::CaptureSession;
using Platform::InputLevelMeter;

namespace CaptureTestHelpers {

QAudioFormat audioFormat(QAudioFormat::SampleFormat sampleFormat, int channels)
{
    // The rate must stay equal to the 8000 written into sine(), or the generated tone is no longer
    // 100 Hz.
    QAudioFormat format;
    format.setSampleFormat(sampleFormat);
    format.setChannelCount(channels);
    format.setSampleRate(8000);
    return format;
}

// frames of a sine at amplitude (0…1), the same on every channel.
QByteArray sine(const QAudioFormat& format, double amplitude, int frames = 800)
{
    // At 8000 Hz a 100 Hz tone repeats after 80 frames, so the default 800 frames hold ten whole
    // periods. The mean power is then exactly half the squared peak; a frame count that cuts a
    // period short would shift the expected levels.
    QByteArray out;
    for (int i = 0; i < frames; ++i) {
        const double v = amplitude * std::sin(2 * M_PI * 100.0 * i / 8000.0);
        for (int c = 0; c < format.channelCount(); ++c) {
            switch (format.sampleFormat()) {
            case QAudioFormat::UInt8:
                // Unsigned bytes rest at 128, not 0. Scaling by 127 keeps amplitude 1 within 1 to
                // 255, so the cast cannot wrap.
                out.append(char(quint8(std::lround(128 + v * 127))));
                break;
            case QAudioFormat::Int16: {
                const qint16 s = qint16(std::lround(v * 32767));
                out.append(reinterpret_cast<const char*>(&s), sizeof s);
                break;
            }
            case QAudioFormat::Int32: {
                // The factor is a double because a float cannot hold 2147483647 and would round it
                // up to 2147483648, which overflows qint32 at full scale.
                const qint32 s = qint32(std::llround(v * 2147483647.0));
                out.append(reinterpret_cast<const char*>(&s), sizeof s);
                break;
            }
            // Formats not named above are written as 32-bit floats, so Float lands here, unscaled.
            default: {
                const float s = float(v);
                out.append(reinterpret_cast<const char*>(&s), sizeof s);
                break;
            }
            }
        }
    }
    return out;
}

} // namespace CaptureTestHelpers

using namespace CaptureTestHelpers;

// Expected levels follow 20·log10(amplitude) − 3.01: 0.1 gives −20 − 3.01 = −23.01, and 0.5 gives
// −6.02 − 3.01 = −9.03. Stereo repeats the same samples on both channels, so the mean must not
// change with the channel count. The 8-bit case has a wider tolerance because its peak is only
// about 64 steps and rounding weighs more. Silence has tolerance 0 and must match exactly.
TEST(InputLevelMeterTest, AveragePowerOfSamplesInDecibelsFullScale)
{
    struct Case {
        const char* name;
        QAudioFormat::SampleFormat format;
        int channels;
        double amplitude;
        double expected;
        double tolerance;
    };
    // A sine's mean power is half its peak's: −3 dB at full scale.
    const Case cases[] = {
        {"int16 full scale", QAudioFormat::Int16, 1, 1.0, -3.01, 0.05},
        {"int16 a tenth", QAudioFormat::Int16, 1, 0.1, -23.01, 0.05},
        {"int16 stereo", QAudioFormat::Int16, 2, 0.1, -23.01, 0.05},
        {"int32", QAudioFormat::Int32, 1, 0.5, -9.03, 0.05},
        {"float", QAudioFormat::Float, 2, 0.01, -43.01, 0.05},
        {"uint8", QAudioFormat::UInt8, 1, 0.5, -9.03, 0.2},
        {"int16 silence", QAudioFormat::Int16, 1, 0.0, InputLevelMeter::silence, 0.0},
        {"float silence", QAudioFormat::Float, 1, 0.0, InputLevelMeter::silence, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QAudioFormat format = audioFormat(c.format, c.channels);
        EXPECT_NEAR(InputLevelMeter::averagePower(format, sine(format, c.amplitude)), c.expected, c.tolerance);
    }
}

TEST(InputLevelMeterTest, EdgesOfTheSampleData)
{
    const QAudioFormat int16 = audioFormat(QAudioFormat::Int16, 2);
    // No data, or less than one whole frame: silence.
    EXPECT_EQ(InputLevelMeter::averagePower(int16, QByteArray()), InputLevelMeter::silence);
    // A stereo Int16 frame takes four bytes, so these two are half a frame. On a little-endian
    // machine they read as 32767, so counting them would give a loud level instead of silence.
    EXPECT_EQ(InputLevelMeter::averagePower(int16, QByteArray("\xff\x7f", 2)), InputLevelMeter::silence);
    // An incomplete last frame is left out, not read past the end.
    QByteArray fullScale = sine(int16, 1.0);
    // 800 frames of four bytes make 3200; this byte makes 3201, which must still measure as 800
    // frames.
    fullScale.append("\x01", 1);
    EXPECT_NEAR(InputLevelMeter::averagePower(int16, fullScale), -3.01, 0.05);
    // A format without samples, and float noise that is not a number.
    EXPECT_EQ(InputLevelMeter::averagePower(QAudioFormat(), sine(int16, 1.0)), InputLevelMeter::silence);
    const QAudioFormat floats = audioFormat(QAudioFormat::Float, 1);
    // One NaN turns a whole sum into NaN, which compares false with everything, so the meter has
    // to map it to silence explicitly.
    const float nan = std::nanf("");
    EXPECT_EQ(InputLevelMeter::averagePower(floats, QByteArray(reinterpret_cast<const char*>(&nan), sizeof nan)),
              InputLevelMeter::silence);
    // A square wave at full scale is the top of the scale.
    QByteArray square;
    // Each sample is at one end of the range, so the mean square is about 1, or 0 dB. The
    // difference between 32767 and 32768 is under 0.0003 dB, well inside the tolerance.
    for (int i = 0; i < 100; ++i) {
        const qint16 s = i % 2 ? qint16(32767) : qint16(-32768);
        square.append(reinterpret_cast<const char*>(&s), sizeof s);
    }
    EXPECT_NEAR(InputLevelMeter::averagePower(audioFormat(QAudioFormat::Int16, 1), square), 0.0, 1e-3);
}

TEST(CaptureTest, WithoutACameraSessionsRefuseWithAReason)
{
    if (Platform::CaptureDevices::hasDefaultCamera()) GTEST_SKIP() << "this machine has a camera";
    for (CaptureSession::Mode mode : {CaptureSession::Mode::Picture, CaptureSession::Mode::Movie}) {
        CaptureSession session;
        QString error;
        EXPECT_FALSE(session.setUp(mode, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(session.isSetUp());
        // Starting after a failed setUp must leave the session stopped.
        session.startRunning();
        EXPECT_FALSE(session.isRunning());
        QString stillError;
        bool called = false;
        session.captureStill([&](const QByteArray& jpeg, const QString& e) {
            called = true;
            EXPECT_TRUE(jpeg.isEmpty());
            stillError = e;
        });
        // No event loop runs between the call and this check, so a refused still has to report
        // back before captureStill returns.
        EXPECT_TRUE(called);
        EXPECT_FALSE(stillError.isEmpty());
        QString recordError;
        EXPECT_FALSE(session.startRecording(QDir(Testing::testRoot()).filePath(QStringLiteral("m.mp4")),
                                            &recordError));
        EXPECT_FALSE(recordError.isEmpty());
        EXPECT_FALSE(session.isRecording());
        EXPECT_EQ(session.averagePower(), InputLevelMeter::silence);
    }
}

TEST(CaptureTest, WithoutAMicrophoneRecorderAndMeterRefuseWithAReason)
{
    if (Platform::CaptureDevices::hasDefaultMicrophone()) GTEST_SKIP() << "this machine has a microphone";
    const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("AudioRecord.m4a"));
    AudioRecorder recorder;
    QString error;
    EXPECT_FALSE(recorder.prepareToRecord(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(recorder.isPrepared());
    EXPECT_FALSE(recorder.record());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_EQ(recorder.averagePower(), InputLevelMeter::silence);
    // A refused recording must not leave an empty file behind at the path.
    EXPECT_FALSE(QFileInfo::exists(path));

    InputLevelMeter meter;
    QString meterError;
    EXPECT_FALSE(meter.start(&meterError));
    EXPECT_FALSE(meterError.isEmpty());
    EXPECT_FALSE(meter.isRunning());
    EXPECT_EQ(meter.averagePower(), InputLevelMeter::silence);
}

TEST(CaptureTest, SoundRecordedFromTheMicrophonePlaysBackAndCancelledOnesLeaveNoFile)
{
    if (!Platform::CaptureDevices::hasDefaultMicrophone())
        GTEST_SKIP() << "no microphone on this machine: recording to a file cannot run here";
    const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("recording.m4a"));
    AudioRecorder recorder;
    ASSERT_TRUE(recorder.prepareToRecord(path));
    // Connected before recording starts so that no signal is missed. In each entry, element 1 is
    // the success flag and element 2 the text shown when the check fails.
    auto finished = MediaFixtures::record(&recorder, &AudioRecorder::finished);
    ASSERT_TRUE(recorder.record());
    // The condition never holds, so this serves as a timed wait while sound is recorded. The 1200
    // ms leave a margin over the 0.5 s of duration checked below.
    MediaFixtures::waitUntil([] { return false; }, 1200);
    recorder.stop();
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return !finished->isEmpty(); }));
    EXPECT_TRUE(std::get<1>(finished->last())) << std::get<2>(finished->last()).toStdString();
    Platform::MediaPlayer player;
    player.setFile(path);
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return player.status() != Platform::MediaPlayer::Status::Loading; }));
    EXPECT_EQ(player.status(), Platform::MediaPlayer::Status::ReadyToPlay);
    EXPECT_GT(player.duration(), 0.5);

    // Records again without another prepareToRecord, so the recorder must still be prepared after
    // stop(). The path is unchanged too: after cancel() not even the first recording may remain
    // there.
    ASSERT_TRUE(recorder.record());
    MediaFixtures::waitUntil([] { return false; }, 500);
    recorder.cancel();
    // The list still holds the entry of the first recording, so the cancelled one is the second.
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return finished->size() == 2; }));
    EXPECT_FALSE(std::get<1>(finished->last()));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(CaptureTest, CameraTakesAStillAndRecordsAFilm)
{
    if (!Platform::CaptureDevices::hasDefaultCamera())
        GTEST_SKIP() << "no camera on this machine: pictures and films cannot be taken here";
    // Declared before the session that shows into it, so it is destroyed after that session.
    Platform::VideoView preview(QRectF(0, 0, 160, 120));
    CaptureSession pictures;
    ASSERT_TRUE(pictures.setUp(CaptureSession::Mode::Picture));
    pictures.setPreview(&preview);
    pictures.startRunning();
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return pictures.isRunning(); }));
    QByteArray jpeg;
    QString error;
    bool done = false;
    pictures.captureStill([&](const QByteArray& bytes, const QString& e) {
        jpeg = bytes;
        error = e;
        done = true;
    });
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return done; }));
    ASSERT_FALSE(jpeg.isEmpty()) << error.toStdString();
    // JPEG data starts with the marker FF D8; decoding it below shows that the rest is a usable
    // picture as well.
    EXPECT_TRUE(jpeg.startsWith("\xff\xd8"));
    EXPECT_FALSE(QImage::fromData(jpeg, "JPEG").isNull());
    // pictures stays in scope until the test ends, so without this call it would still be running
    // when films sets up its own session.
    pictures.stopRunning();

    CaptureSession films;
    ASSERT_TRUE(films.setUp(CaptureSession::Mode::Movie));
    films.startRunning();
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return films.isRunning(); }));
    const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("film.mp4"));
    auto finished = MediaFixtures::record(&films, &CaptureSession::recordingFinished);
    ASSERT_TRUE(films.startRecording(path));
    MediaFixtures::waitUntil([] { return false; }, 1500);
    films.stopRecording();
    // The file size is read only after the finished signal, since stopRecording() may return
    // before the film is completely written.
    ASSERT_TRUE(MediaFixtures::waitUntil([&] { return !finished->isEmpty(); }));
    EXPECT_TRUE(std::get<1>(finished->last())) << std::get<2>(finished->last()).toStdString();
    EXPECT_GT(QFileInfo(path).size(), 0);
}
