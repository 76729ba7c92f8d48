/*
 * Drives the speech synthesizer through a fake audio output and checks what its delegate hears.
 * Each fixture test installs a factory for silent outputs, starts an utterance, and spins the
 * event loop until the delegate is told true for a text spoken to its end or false for one cut
 * short. The outputs write their counts into a log shared with the test, which shows whether
 * samples flowed and whether playback was stopped. The voice tests need no output and check
 * language tags, voice attributes and the choice of a voice. Tests that depend on installed voices
 * skip themselves or return early when there are none.
 */
#include "Platform/Services/Speech/SpeechEngine.h"
#include "Platform/Services/Speech/SpeechSynthesizer.h"
#include "PlatformMedia/MediaFixtures.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using Platform::SpeechAudioOutput;
using Platform::SpeechSynthesizer;
using Platform::SpeechSynthesizerDelegate;

namespace SpeechSynthesizerTestFile {

using MediaFixtures::waitUntil; // spins the event loop, real time

// What the outputs of a test saw.
struct OutputLog {
    // Counts successful starts only; a refused start leaves it unchanged.
    int opened = 0;
    int stopped = 0;
    qint64 bytes = 0;
};

// An output without a sound card: takes every sample at once, faster than
// they would be heard. It can also stand for a machine without a device, a
// device still playing (never drained) and a device lost while playing.
class SilentOutput : public SpeechAudioOutput {
public:
    // Plays counts as drained at any time, so an utterance can end by itself. NeverDrains takes
    // samples but never reports them played, which keeps an utterance open until it is stopped.
    // FailsWhilePlaying starts normally and reports failure once the first bytes have arrived.
    enum Kind { Plays, NeverDrains, NoDevice, FailsWhilePlaying };
    SilentOutput(std::shared_ptr<OutputLog> log, Kind kind) : log_(std::move(log)), kind_(kind) {}

    bool start(int sampleRate) override
    {
        if (kind_ == NoDevice || sampleRate <= 0) return false;
        log_->opened += 1;
        return true;
    }
    qint64 write(const char*, qint64 length) override
    {
        log_->bytes += length;
        return length;
    }
    bool isDrained() override { return kind_ == Plays; }
    bool hasFailed() override { return kind_ == FailsWhilePlaying && log_->bytes > 0; }
    void stop() override { log_->stopped += 1; }

private:
    // Shared ownership lets an output that is still alive write to its own log after the fixture
    // has moved on to a new one.
    std::shared_ptr<OutputLog> log_;
    Kind kind_;
};

// Keeps results and senders in step, one entry each per report. The senders may be gone by the
// time a test looks at them, so they are for comparing, not for dereferencing.
class RecordingDelegate : public SpeechSynthesizerDelegate {
public:
    QList<bool> heard;
    QList<SpeechSynthesizer*> senders;
    std::function<void()> onFinish;

    void speechSynthesizerDidFinishSpeaking(SpeechSynthesizer* sender, bool finishedSpeaking) override
    {
        heard.append(finishedSpeaking);
        senders.append(sender);
        // Runs last because the callback may destroy the sender; by then both lists are complete.
        if (onFinish) onFinish();
    }
};

// Delivers whatever is already posted, without waiting for more.
void deliverPosted()
{
    // Several passes are made because handling one posted event can post another.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Used where a test interrupts, replaces or destroys an utterance, or makes its output fail.
const QString LongText = QStringLiteral(
    "The family lived in the village for three generations. The eldest son became a carpenter, "
    "the second a miller, and the youngest left for the city where he married and raised nine children. ")
    .repeated(20);

// Gives each test a fresh log and delegate and a silent output that plays normally. The delegate
// is handed to synthesizers by address; as a fixture member it outlives those that the tests hold
// as locals.
class SpeechSynthesizerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here keeps the test body from running, while TearDown() still runs.
        if (SpeechSynthesizer::availableVoices().isEmpty()) GTEST_SKIP() << "the speech library reports no voices";
        useOutput(SilentOutput::Plays);
    }
    // The factory is static state, so it is cleared to keep it from reaching later tests.
    void TearDown() override { SpeechSynthesizer::setAudioOutputFactory(nullptr); }

    // Starts a new log, so counts begin at zero again and earlier outputs cannot disturb them.
    // Tests that need another kind call it before they make their synthesizer.
    void useOutput(SilentOutput::Kind kind)
    {
        log = std::make_shared<OutputLog>();
        // The factory holds its own copy of the log pointer. Reaching it through the fixture would
        // send the samples of older outputs to whichever log is current.
        SpeechSynthesizer::setAudioOutputFactory(
            [log = log, kind] { return std::make_unique<SilentOutput>(log, kind); });
    }

    // Returns null when the voice is refused, so callers check the result before speaking with it.
    std::unique_ptr<SpeechSynthesizer> synthesizer(const QString& voice = QString())
    {
        auto synth = SpeechSynthesizer::create(voice);
        if (synth) synth->setDelegate(&delegate);
        return synth;
    }

    std::shared_ptr<OutputLog> log;
    RecordingDelegate delegate;
};

} // namespace SpeechSynthesizerTestFile

using namespace SpeechSynthesizerTestFile;

// The language comes out in lower case, the script with a capital and the region in capitals, so
// sr-latn-rs gives sr_Latn_RS. The script goes before the region even when the tag has them the
// other way round, as in chr-US-Qaaa-x-west. A tag whose first part is not a language, such as
// 4x-de, gives an empty string.
TEST(SpeechVoices, LanguageTagsBecomeLocaleIdentifiers)
{
    const struct {
        const char* tag;
        const char* locale;
    } cases[] = {
        {"de", "de"},
        {"en-gb", "en_GB"},
        {"en-US", "en_US"},
        {"en-gb-x-rp", "en_GB"},            // private use dropped
        {"en-gb-scotland", "en_GB"},        // variant dropped
        {"es-419", "es_419"},               // a numeric region
        {"vi-vn-x-central", "vi_VN"},
        {"zh-yue", "zh"},                   // an extended language is not a region
        {"sr-latn-rs", "sr_Latn_RS"},
        {"chr-US-Qaaa-x-west", "chr_Qaaa_US"},
        {"", ""},
        {"4x-de", ""},
        {"-", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Platform::SpeechEngine::localeIdentifierForLanguageTag(QString::fromUtf8(c.tag)), QString::fromUtf8(c.locale))
            << c.tag;
}

TEST(SpeechVoices, EveryVoiceHasAnIdentifierALocaleAndAName)
{
    const QStringList voices = SpeechSynthesizer::availableVoices();
    if (voices.isEmpty()) GTEST_SKIP() << "the speech library reports no voices";
    // Two to eight small letters, then optionally a four-letter script and a region of two
    // capitals or three digits. It accepts sr_Latn_RS and es_419 but not en-gb or en_gb.
    const QRegularExpression form(QStringLiteral("^[a-z]{2,8}(_[A-Z][a-z]{3})?(_([A-Z]{2}|[0-9]{3}))?$"));
    for (const QString& voice : voices) {
        const QVariantMap attributes = SpeechSynthesizer::attributesForVoice(voice);
        EXPECT_EQ(attributes.value(Platform::NSVoiceIdentifier).toString(), voice);
        const QString locale = attributes.value(Platform::NSVoiceLocaleIdentifier).toString();
        EXPECT_TRUE(form.match(locale).hasMatch()) << voice.toStdString() << ": " << locale.toStdString();
        EXPECT_FALSE(attributes.value(Platform::NSVoiceName).toString().isEmpty()) << voice.toStdString();
    }
    EXPECT_TRUE(voices.contains(SpeechSynthesizer::defaultVoice()));
    EXPECT_TRUE(SpeechSynthesizer::attributesForVoice(QStringLiteral("no/such-voice")).isEmpty());

    // Callers find a language's voice by the prefix of its locale identifier,
    // and a regional voice answers its region.
    const auto localesStartingWith = [&](const QString& prefix) {
        QStringList found;
        for (const QString& voice : voices) {
            const QString locale = SpeechSynthesizer::attributesForVoice(voice).value(Platform::NSVoiceLocaleIdentifier).toString();
            if (locale.startsWith(prefix)) found.append(locale);
        }
        return found;
    };
    // The prefix alone would also match a longer code that merely begins with de, so the list must
    // contain the exact identifier as well.
    EXPECT_TRUE(localesStartingWith(QStringLiteral("de")).contains(QStringLiteral("de")));
    EXPECT_TRUE(localesStartingWith(QStringLiteral("en")).contains(QStringLiteral("en_US")));
}

TEST(SpeechVoices, AnUnknownVoiceIsRefused)
{
    EXPECT_EQ(SpeechSynthesizer::create(QStringLiteral("no/such-voice")), nullptr);
    const QString fallback = SpeechSynthesizer::defaultVoice();
    auto synth = SpeechSynthesizer::create();
    // Without voices the default is empty and create() must give null; the remaining checks would
    // have nothing to work on.
    if (fallback.isEmpty()) {
        EXPECT_EQ(synth, nullptr); // no voices: nothing to speak with
        return;
    }
    ASSERT_NE(synth, nullptr);
    EXPECT_EQ(synth->voice(), fallback);
    // Asks for a voice by name, so that voice() has to answer the choice made and not simply the
    // default.
    const QString last = SpeechSynthesizer::availableVoices().last();
    auto chosen = SpeechSynthesizer::create(last);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->voice(), last);
}

TEST_F(SpeechSynthesizerTest, AShortTextIsSpokenToItsEndOnce)
{
    auto synth = synthesizer();
    ASSERT_NE(synth, nullptr);
    EXPECT_FALSE(synth->isSpeaking());
    EXPECT_TRUE(synth->startSpeakingString(QStringLiteral("Hello, this is a short test.")));
    EXPECT_TRUE(synth->isSpeaking());
    ASSERT_TRUE(waitUntil([&] { return !delegate.heard.isEmpty(); }));
    // Gives a duplicate report the chance to arrive before the list is compared with exactly one
    // entry.
    deliverPosted();
    EXPECT_EQ(delegate.heard, QList<bool>{true});
    EXPECT_EQ(delegate.senders.value(0), synth.get());
    EXPECT_FALSE(synth->isSpeaking());
    // About two seconds of speech went to the output, as 16-bit samples.
    const double seconds = double(log->bytes) / 2 / Platform::SpeechEngine::sampleRate();
    // Two bytes make one sample: at a rate of 22050, for example, 88200 bytes would be 2 seconds.
    // The bounds are wide because the length depends on the voice.
    EXPECT_GT(seconds, 0.5);
    EXPECT_LT(seconds, 10);
    EXPECT_EQ(log->bytes % 2, 0);

    // Again, with another voice and with nothing to say.
    auto german = synthesizer(QStringLiteral("gmw/de"));
    // This voice may not be installed, in which case the step is left out. That is why the count
    // taken below can be 1 or 2.
    if (german) {
        EXPECT_TRUE(german->startSpeakingString(QStringLiteral("Guten Tag, meine Damen und Herren.")));
        ASSERT_TRUE(waitUntil([&] { return delegate.heard.size() == 2; }));
        EXPECT_EQ(delegate.heard.last(), true);
    }
    const qsizetype before = delegate.heard.size();
    // Empty text still counts as an utterance: it starts, and its end is reported as true.
    EXPECT_TRUE(synth->startSpeakingString(QString()));
    ASSERT_TRUE(waitUntil([&] { return delegate.heard.size() == before + 1; }));
    EXPECT_EQ(delegate.heard.last(), true);
}

TEST_F(SpeechSynthesizerTest, StoppingReportsFalseOnce)
{
    // The output never drains, so the text cannot finish by itself and a report of true cannot
    // slip in before the stop.
    useOutput(SilentOutput::NeverDrains);
    auto synth = synthesizer();
    ASSERT_NE(synth, nullptr);
    synth->stopSpeaking(); // silent: nothing to report
    deliverPosted();
    EXPECT_TRUE(delegate.heard.isEmpty());

    ASSERT_TRUE(synth->startSpeakingString(LongText));
    // Waits until samples have reached the output, so that the stop interrupts playback and not
    // just a queued request.
    ASSERT_TRUE(waitUntil([&] { return log->bytes > 0; }));
    synth->stopSpeaking();
    EXPECT_FALSE(synth->isSpeaking());
    EXPECT_TRUE(delegate.heard.isEmpty()); // not from inside the call
    // The output has been stopped by the time stopSpeaking() returns, whereas the delegate hears
    // of it only from the event loop.
    EXPECT_EQ(log->stopped, 1);
    ASSERT_TRUE(waitUntil([&] { return !delegate.heard.isEmpty(); }));
    // A second stop after the report finds nothing to end and must not add another false.
    synth->stopSpeaking();
    deliverPosted();
    EXPECT_EQ(delegate.heard, QList<bool>{false});
}

TEST_F(SpeechSynthesizerTest, ANewUtteranceStopsThePreviousOne)
{
    auto synth = synthesizer();
    ASSERT_NE(synth, nullptr);
    ASSERT_TRUE(synth->startSpeakingString(LongText));
    ASSERT_TRUE(synth->startSpeakingString(QStringLiteral("Second.")));
    EXPECT_TRUE(synth->isSpeaking());
    ASSERT_TRUE(waitUntil([&] { return delegate.heard.size() == 2; }));
    deliverPosted();
    // The replaced utterance reports false before the new one reports true, and both come from the
    // same synthesizer.
    EXPECT_EQ(delegate.heard, (QList<bool>{false, true}));
    // Each utterance starts an output for itself.
    EXPECT_EQ(log->opened, 2);
}

// Starting succeeds even without a device; the failure arrives later as a report of false. With
// NoDevice the output's start() is refused, while with FailsWhilePlaying the first write lifts the
// byte count above zero and hasFailed() turns true.
TEST_F(SpeechSynthesizerTest, AnUtteranceThatCannotBePlayedEndsUnheard)
{
    const struct {
        SilentOutput::Kind kind;
        const char* what;
    } cases[] = {{SilentOutput::NoDevice, "no audio device"}, {SilentOutput::FailsWhilePlaying, "a device lost while playing"}};
    for (const auto& c : cases) {
        useOutput(c.kind);
        // The delegate is shared by both rows, so the first row's report has to go before the
        // second is judged.
        delegate.heard.clear();
        auto synth = synthesizer();
        ASSERT_NE(synth, nullptr);
        EXPECT_TRUE(synth->startSpeakingString(LongText)) << c.what;
        ASSERT_TRUE(waitUntil([&] { return !delegate.heard.isEmpty(); })) << c.what;
        deliverPosted();
        EXPECT_EQ(delegate.heard, QList<bool>{false}) << c.what;
        EXPECT_FALSE(synth->isSpeaking()) << c.what;
    }
}

// Covers three moments of destruction: while samples are flowing, right after the start, and from
// inside the delegate's own callback. The first two must stay silent, so the only entry at the end
// is the false from the third.
TEST_F(SpeechSynthesizerTest, DestroyingWhileSpeakingIsSafe)
{
    useOutput(SilentOutput::NeverDrains);
    {
        auto synth = synthesizer();
        ASSERT_NE(synth, nullptr);
        ASSERT_TRUE(synth->startSpeakingString(LongText));
        ASSERT_TRUE(waitUntil([&] { return log->bytes > 0; }));
    }
    {
        // Queued behind nothing, destroyed before a sample was taken.
        auto synth = synthesizer();
        ASSERT_TRUE(synth->startSpeakingString(LongText));
    }
    // A delegate that lets its synthesiser go when it hears the end (as a
    // reading that stops itself does).
    auto synth = synthesizer();
    ASSERT_TRUE(synth->startSpeakingString(LongText));
    // The synthesizer disappears during its own report, so the code that calls the delegate must
    // not touch it afterwards.
    delegate.onFinish = [&] { synth.reset(); };
    synth->stopSpeaking();
    ASSERT_TRUE(waitUntil([&] { return synth == nullptr; }));
    deliverPosted();
    EXPECT_EQ(delegate.heard, QList<bool>{false}); // only the last one reported

    // The worker is free for the next one.
    delegate.onFinish = nullptr;
    useOutput(SilentOutput::Plays);
    auto next = synthesizer();
    ASSERT_TRUE(next->startSpeakingString(QStringLiteral("Still here.")));
    // The list still holds the false from before, so the new utterance brings it to 2.
    ASSERT_TRUE(waitUntil([&] { return delegate.heard.size() == 2; }));
    EXPECT_EQ(delegate.heard.last(), true);
}
