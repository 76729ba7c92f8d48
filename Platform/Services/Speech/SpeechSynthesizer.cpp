/*
 * Speaks text by handing an utterance to the engine's worker thread and moving the samples it
 * makes into an audio output. pump(), on the main thread, takes the samples, feeds the output and
 * notices the end; it runs when the worker notifies and also on a timer, since an output that was
 * full needs feeding again without new samples. The utterance is shared by both threads, its mutex
 * guarding samples and flags. A finished, failed, stopped or replaced utterance ends in
 * finishCurrent(), which cuts the worker off and posts the delegate's call.
 */
#include "Platform/Services/Speech/SpeechSynthesizer.h"

#include "Platform/Services/Speech/SpeechEngine.h"

#include <QMetaObject>
#include <QTimer>

namespace Platform {

namespace SpeechSynthesizerDetail {

// How often a playing utterance feeds its output and asks whether all was heard.
constexpr int PumpMilliseconds = 20;
// Played bytes are dropped from the front of the buffer once this many.
constexpr qsizetype CompactBytes = 1 << 20;

// One factory for the whole process; while it is empty, startSpeakingString() plays on the
// system's device.
SpeechAudioOutputFactory& outputFactory()
{
    static SpeechAudioOutputFactory factory;
    return factory;
}

} // namespace SpeechSynthesizerDetail

void SpeechSynthesizerDelegate::speechSynthesizerDidFinishSpeaking(SpeechSynthesizer*, bool) {}

struct SpeechSynthesizer::Private {
    QString voice;
    std::shared_ptr<SpeechEngine::Utterance> utterance; // while speaking
    std::unique_ptr<SpeechAudioOutput> output;
    QByteArray buffer; // samples taken from the utterance, played from offset on
    qsizetype offset = 0;
    QTimer pump;
};

QStringList SpeechSynthesizer::availableVoices()
{
    QStringList identifiers;
    for (const SpeechEngine::Voice& voice : SpeechEngine::voices()) identifiers.append(voice.identifier);
    return identifiers;
}

QString SpeechSynthesizer::defaultVoice() { return SpeechEngine::defaultVoice(); }

QVariantMap SpeechSynthesizer::attributesForVoice(const QString& voice)
{
    const SpeechEngine::Voice* found = SpeechEngine::voiceWithIdentifier(voice);
    if (!found) return {};
    return {{NSVoiceIdentifier, found->identifier},
            {NSVoiceLocaleIdentifier, found->localeIdentifier},
            {NSVoiceName, found->name}};
}

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::create(const QString& voice)
{
    const QString chosen = voice.isEmpty() ? SpeechEngine::defaultVoice() : voice;
    if (chosen.isEmpty() || !SpeechEngine::voiceWithIdentifier(chosen)) return nullptr;
    return std::unique_ptr<SpeechSynthesizer>(new SpeechSynthesizer(chosen));
}

SpeechSynthesizer::SpeechSynthesizer(const QString& voice) : d(new Private)
{
    d->voice = voice;
    d->pump.setInterval(SpeechSynthesizerDetail::PumpMilliseconds);
    connect(&d->pump, &QTimer::timeout, this, [this] { pump(); });
}

SpeechSynthesizer::~SpeechSynthesizer()
{
    if (d->utterance) {
        // The worker may still hold the utterance; it posts nothing more.
        std::lock_guard lock(d->utterance->mutex);
        // With the mutex held the worker cannot be halfway through posting: notifyLocked() runs
        // under the same mutex and gives up on a null receiver.
        d->utterance->receiver = nullptr;
        d->utterance->cancelled = true;
    }
    if (d->output) d->output->stop();
}

QString SpeechSynthesizer::voice() const { return d->voice; }

bool SpeechSynthesizer::isSpeaking() const { return d->utterance != nullptr; }

void SpeechSynthesizer::setAudioOutputFactory(SpeechAudioOutputFactory factory)
{
    SpeechSynthesizerDetail::outputFactory() = std::move(factory);
}

bool SpeechSynthesizer::startSpeakingString(const QString& text)
{
    if (SpeechEngine::sampleRate() <= 0) return false;
    // The old utterance ends with false; its delegate call is queued, so it arrives after the new
    // one has begun.
    if (d->utterance) finishCurrent(false);

    const SpeechAudioOutputFactory& factory = SpeechSynthesizerDetail::outputFactory();
    std::unique_ptr<SpeechAudioOutput> output = factory ? factory() : SpeechAudioOutput::makeDeviceOutput();
    if (!output || !output->start(SpeechEngine::sampleRate())) {
        // Nothing can play it: it ends at once, unheard.
        QMetaObject::invokeMethod(
            this, [this] {
                if (SpeechSynthesizerDelegate* delegate = delegate_) delegate->speechSynthesizerDidFinishSpeaking(this, false);
            },
            Qt::QueuedConnection);
        // True although nothing plays: the call queued above still tells the delegate of the end.
        return true;
    }

    auto utterance = std::make_shared<SpeechEngine::Utterance>();
    utterance->text = text;
    utterance->voice = d->voice;
    utterance->receiver = this;
    utterance->notify = [this] { pump(); };
    d->utterance = utterance;
    d->output = std::move(output);
    d->buffer.clear();
    d->offset = 0;
    d->pump.start();
    SpeechEngine::enqueue(utterance);
    return true;
}

void SpeechSynthesizer::stopSpeaking()
{
    if (d->utterance) finishCurrent(false);
}

// Moves what the worker made into the output and ends the utterance once it
// has all been heard.
void SpeechSynthesizer::pump()
{
    if (!d->utterance) return;
    bool finished = false, failed = false;
    {
        SpeechEngine::Utterance& utterance = *d->utterance;
        std::lock_guard lock(utterance.mutex);
        d->buffer.append(utterance.samples);
        utterance.samples.clear();
        // Cleared together with the samples, so that the next batch posts a new call; left set,
        // notifyLocked() would stay quiet and only the timer would pump.
        utterance.notifyPending = false;
        finished = utterance.finished;
        failed = utterance.failed;
    }
    while (d->offset < d->buffer.size()) {
        const qint64 taken = d->output->write(d->buffer.constData() + d->offset, d->buffer.size() - d->offset);
        if (taken <= 0) break;
        d->offset += qsizetype(taken);
    }
    // Removing bytes shifts the rest, so it waits for 1 MiB of played sound: at 22050 samples a
    // second, two bytes each, that is about every 24 seconds.
    if (d->offset >= SpeechSynthesizerDetail::CompactBytes) {
        d->buffer.remove(0, d->offset);
        d->offset = 0;
    }
    // A good end needs three things: no more samples to come, all of them handed over, and the
    // output saying they were heard.
    if (failed || d->output->hasFailed())
        finishCurrent(false);
    else if (finished && d->offset == d->buffer.size() && d->output->isDrained())
        finishCurrent(true);
}

void SpeechSynthesizer::finishCurrent(bool finishedSpeaking)
{
    // Moved out first, so that isSpeaking() is false from here on and a second call returns early:
    // one utterance is reported once.
    std::shared_ptr<SpeechEngine::Utterance> utterance = std::move(d->utterance);
    d->utterance.reset();
    if (!utterance) return;
    {
        std::lock_guard lock(utterance->mutex);
        utterance->receiver = nullptr;
        utterance->cancelled = true;
    }
    d->pump.stop();
    if (d->output) d->output->stop();
    d->output.reset();
    d->buffer.clear();
    d->offset = 0;
    // Later, so that a delegate may stop, restart or destroy the synthesiser.
    QMetaObject::invokeMethod(
        this, [this, finishedSpeaking] {
            if (SpeechSynthesizerDelegate* delegate = delegate_)
                delegate->speechSynthesizerDidFinishSpeaking(this, finishedSpeaking);
        },
        Qt::QueuedConnection);
}

} // namespace Platform
