#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace Platform::SpeechEngine {

// The speech synthesis library behind the synthesisers: one per process,
// set up on first use (on the thread that first asks, the main thread), with
// one worker thread that makes the samples of every utterance in turn. The
// library keeps global state and is not reentrant, so only that worker talks
// to it once it runs; the voices are read once, at set-up.

struct Voice {
    QString identifier;       // the library's own name for it ("gmw/de")
    QString localeIdentifier; // "de", "en_GB", "es_419"
    QString name;             // "German", "English (Great Britain)"
};

// Every voice, sorted by identifier; empty when the library or its data is
// missing.
const QList<Voice>& voices();
// The voice for the system's language (the library's own preference among
// those that speak it), else the first English one, else the first voice;
// empty without voices.
QString defaultVoice();
// The voice with that identifier, or null.
const Voice* voiceWithIdentifier(const QString& identifier);
// Samples per second of what utterances produce (mono, signed 16-bit).
int sampleRate();

// A language tag as the library writes it ("en-gb-x-rp", "cmn", "es-419")
// as a locale identifier: language, script and region joined by underscores
// ("en_GB", "cmn", "es_419"); private and variant parts are dropped.
QString localeIdentifierForLanguageTag(const QString& tag);

// One text to speak, shared by the synthesiser (main thread) and the worker.
struct Utterance {
    QString text;
    QString voice;
    std::atomic<bool> cancelled{false};

    std::mutex mutex;             // guards what follows
    QByteArray samples;           // made and not yet taken
    bool finished = false;        // no more samples will come
    bool failed = false;          // the library refused the text or the voice
    // Told (a queued call on its thread) when samples come or synthesis ends;
    // cleared under the mutex before it goes, so the worker never posts to a
    // destroyed object.
    QObject* receiver = nullptr;
    std::function<void()> notify; // runs on receiver's thread
    bool notifyPending = false;
};

// Queues the utterance for the worker (started on first use). The worker
// skips or cuts short a cancelled one.
void enqueue(const std::shared_ptr<Utterance>& utterance);

} // namespace Platform::SpeechEngine
