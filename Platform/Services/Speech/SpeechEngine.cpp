#include "Platform/Services/Speech/SpeechEngine.h"

#include <QHash>
#include <QLocale>
#include <QMetaObject>
#include <QStringList>

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <thread>

namespace Platform::SpeechEngine {

namespace SpeechEngineDetail {

// Milliseconds of sound the library hands over at a time: also how soon a
// cancelled utterance stops being made.
constexpr int ChunkMilliseconds = 100;

// The language entries of a voice: a priority byte before each
// zero-terminated name, the list ended by a zero byte.
QStringList languagesOf(const espeak_VOICE& voice)
{
    QStringList languages;
    const char* p = voice.languages;
    if (!p) return languages;
    while (*p) {
        ++p; // the priority
        const QString language = QString::fromUtf8(p);
        if (!language.isEmpty()) languages.append(language);
        p += qstrlen(p) + 1;
    }
    return languages;
}

bool isLetters(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetter() && c.unicode() < 128; });
}

bool isDigits(const QString& s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

// The entry a caller matching by language will look for: the first one
// whose language has a two-letter code ("zh-cmn" rather than "cmn"), else
// the first one.
QString primaryLanguageOf(const QStringList& languages)
{
    for (const QString& language : languages)
        if (language.section(QLatin1Char('-'), 0, 0).size() == 2) return language;
    return languages.value(0);
}

struct Engine {
    bool ready = false;
    int rate = 0;
    QList<Voice> voices;
    QHash<QString, qsizetype> byIdentifier;
    QString defaultVoice;

    std::mutex mutex; // guards the queue and the worker's life
    std::condition_variable wake;
    std::deque<std::shared_ptr<Utterance>> queue;
    std::thread worker;
    bool stopping = false;
    std::atomic<bool> abortAll{false};
    // The worker's own: the utterance being made and the voice last set.
    Utterance* current = nullptr;
    QString voiceSet;

    Engine();
    ~Engine();
    QString preferredVoiceFor(const QString& language) const;
    void run();
    void speak(Utterance& utterance);
};

Engine& engine()
{
    static Engine instance;
    return instance;
}

// Tells the utterance's receiver, once until it takes what is there.
// Called with the utterance's mutex held.
void notifyLocked(Utterance& utterance)
{
    if (!utterance.receiver || utterance.notifyPending || !utterance.notify) return;
    utterance.notifyPending = true;
    QMetaObject::invokeMethod(utterance.receiver, utterance.notify, Qt::QueuedConnection);
}

int synthesisCallback(short* samples, int count, espeak_EVENT*)
{
    Engine& e = engine();
    Utterance* utterance = e.current;
    if (!utterance) return 0;
    if (samples && count > 0) {
        std::lock_guard lock(utterance->mutex);
        utterance->samples.append(reinterpret_cast<const char*>(samples), qsizetype(count) * qsizetype(sizeof(short)));
        notifyLocked(*utterance);
    }
    return utterance->cancelled.load() || e.abortAll.load() ? 1 : 0;
}

Engine::Engine()
{
    // Without "do not exit" the library ends the process when its data is missing.
    rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, ChunkMilliseconds, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0) return;
    espeak_SetSynthCallback(synthesisCallback);
    const espeak_VOICE** list = espeak_ListVoices(nullptr);
    for (qsizetype i = 0; list && list[i]; ++i) {
        const espeak_VOICE& v = *list[i];
        if (!v.identifier || !*v.identifier) continue;
        Voice voice;
        voice.identifier = QString::fromUtf8(v.identifier);
        voice.localeIdentifier = localeIdentifierForLanguageTag(primaryLanguageOf(languagesOf(v)));
        voice.name = QString::fromUtf8(v.name ? v.name : v.identifier).trimmed();
        if (voice.localeIdentifier.isEmpty() || byIdentifier.contains(voice.identifier)) continue;
        byIdentifier.insert(voice.identifier, voices.size());
        voices.append(voice);
    }
    if (voices.isEmpty()) return;
    ready = true;
    const QString system = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-')).toLower();
    if (system != QLatin1String("c")) defaultVoice = preferredVoiceFor(system);
    if (defaultVoice.isEmpty()) defaultVoice = preferredVoiceFor(QStringLiteral("en"));
    if (defaultVoice.isEmpty()) defaultVoice = voices.first().identifier;
}

Engine::~Engine()
{
    {
        std::lock_guard lock(mutex);
        stopping = true;
        abortAll = true;
    }
    wake.notify_all();
    if (worker.joinable()) worker.join();
    if (rate > 0) espeak_Terminate();
}

// The library's own order of preference for a language, among the voices
// listed (it also offers voices of engines that are not installed).
QString Engine::preferredVoiceFor(const QString& language) const
{
    const QByteArray tag = language.toUtf8();
    espeak_VOICE spec{};
    spec.languages = tag.constData();
    const espeak_VOICE** list = espeak_ListVoices(&spec);
    for (qsizetype i = 0; list && list[i]; ++i) {
        const QString identifier = QString::fromUtf8(list[i]->identifier);
        if (byIdentifier.contains(identifier)) return identifier;
    }
    return {};
}

void Engine::run()
{
    for (;;) {
        std::shared_ptr<Utterance> next;
        {
            std::unique_lock lock(mutex);
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (stopping) return;
            next = std::move(queue.front());
            queue.pop_front();
        }
        speak(*next);
    }
}

void Engine::speak(Utterance& utterance)
{
    bool failed = false;
    if (!utterance.cancelled) {
        if (utterance.voice != voiceSet) {
            voiceSet.clear();
            if (espeak_SetVoiceByName(utterance.voice.toUtf8().constData()) == EE_OK) voiceSet = utterance.voice;
        }
        if (voiceSet != utterance.voice) {
            failed = true;
        } else {
            const QByteArray text = utterance.text.toUtf8();
            current = &utterance;
            const espeak_ERROR result = espeak_Synth(text.constData(), size_t(text.size()) + 1, 0, POS_CHARACTER, 0,
                                                     espeakCHARS_UTF8, nullptr, nullptr);
            current = nullptr;
            failed = result != EE_OK;
            // A text cut short leaves the rest queued inside the library.
            if (utterance.cancelled || abortAll) espeak_Cancel();
        }
    }
    std::lock_guard lock(utterance.mutex);
    utterance.finished = true;
    utterance.failed = failed;
    notifyLocked(utterance);
}

} // namespace SpeechEngineDetail

const QList<Voice>& voices() { return SpeechEngineDetail::engine().voices; }

QString defaultVoice() { return SpeechEngineDetail::engine().defaultVoice; }

const Voice* voiceWithIdentifier(const QString& identifier)
{
    SpeechEngineDetail::Engine& e = SpeechEngineDetail::engine();
    const auto found = e.byIdentifier.constFind(identifier);
    return found == e.byIdentifier.cend() ? nullptr : &e.voices[*found];
}

int sampleRate() { return SpeechEngineDetail::engine().rate; }

QString localeIdentifierForLanguageTag(const QString& tag)
{
    using namespace SpeechEngineDetail;
    const QStringList parts = tag.trimmed().split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.isEmpty() || !isLetters(parts[0]) || parts[0].size() < 2 || parts[0].size() > 8) return {};
    QString script, region;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        if (part.size() == 1) break; // "x-…" and other extensions
        if (part.size() == 4 && isLetters(part) && script.isEmpty())
            script = part.left(1).toUpper() + part.mid(1).toLower();
        else if (((part.size() == 2 && isLetters(part)) || (part.size() == 3 && isDigits(part))) && region.isEmpty())
            region = part.toUpper();
        // Extended languages ("zh-cmn") and variants ("scotland") are dropped.
    }
    QString identifier = parts[0].toLower();
    if (!script.isEmpty()) identifier += QLatin1Char('_') + script;
    if (!region.isEmpty()) identifier += QLatin1Char('_') + region;
    return identifier;
}

void enqueue(const std::shared_ptr<Utterance>& utterance)
{
    SpeechEngineDetail::Engine& e = SpeechEngineDetail::engine();
    {
        std::lock_guard lock(e.mutex);
        if (!e.ready || e.stopping) {
            std::lock_guard utteranceLock(utterance->mutex);
            utterance->finished = true;
            utterance->failed = true;
            SpeechEngineDetail::notifyLocked(*utterance);
            return;
        }
        if (!e.worker.joinable()) e.worker = std::thread([&e] { e.run(); });
        e.queue.push_back(utterance);
    }
    e.wake.notify_one();
}

} // namespace Platform::SpeechEngine
