#pragma once

#include "Platform/Base/Guarded.h"
#include "Platform/Services/Speech/SpeechAudioOutput.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace Platform {

class SpeechSynthesizer;

// The keys of attributesForVoice.
inline const QString NSVoiceIdentifier = QStringLiteral("NSVoiceIdentifier");
// "de", "de_DE", "es_419", "zh": language, then script and region when the
// voice has them, joined by underscores, so callers may match a language by
// the identifier's prefix.
inline const QString NSVoiceLocaleIdentifier = QStringLiteral("NSVoiceLocaleIdentifier");
inline const QString NSVoiceName = QStringLiteral("NSVoiceName");

class SpeechSynthesizerDelegate {
public:
    virtual ~SpeechSynthesizerDelegate() = default;
    // Once for every utterance that started, on the main thread after the
    // call that ended it has returned: finishedSpeaking true when it was
    // heard to its end, false when it was stopped (stopSpeaking, or a new
    // utterance started) or could not be played.
    virtual void speechSynthesizerDidFinishSpeaking(SpeechSynthesizer* sender, bool finishedSpeaking);
};

// Text spoken aloud with a voice of the speech synthesis library. The sound
// is made on a worker thread and played on the default audio output as it
// comes, so speaking never blocks the main thread. Without an audio device an
// utterance ends at once, unheard. Destroying a synthesiser while it speaks
// stops it; its delegate hears nothing more.
//
// Main thread only.
class SpeechSynthesizer : public QObject {
    Q_OBJECT

public:
    // The identifiers of the installed voices; empty when the library or its
    // data is missing.
    static QStringList availableVoices();
    // The voice for the system's language; empty without voices.
    static QString defaultVoice();
    // NSVoiceIdentifier, NSVoiceLocaleIdentifier and NSVoiceName of a voice;
    // empty for an unknown one.
    static QVariantMap attributesForVoice(const QString& voice);

    // A synthesiser speaking with voice (empty: the default voice); null for
    // a voice that is not installed, or when there are no voices.
    static std::unique_ptr<SpeechSynthesizer> create(const QString& voice = QString());
    ~SpeechSynthesizer() override;

    QString voice() const;

    SpeechSynthesizerDelegate* delegate() const { return delegate_; }
    void setDelegate(SpeechSynthesizerDelegate* delegate) { delegate_ = delegate; }

    // Starts speaking text, stopping what is being spoken first. True when
    // it started (the delegate will hear of its end).
    bool startSpeakingString(const QString& text);
    // Stops at once; the delegate hears false. Nothing happens when silent.
    void stopSpeaking();
    bool isSpeaking() const;

    // Where every utterance started afterwards plays: an output the factory
    // makes for it (null factory: the default audio device).
    static void setAudioOutputFactory(SpeechAudioOutputFactory factory);

private:
    explicit SpeechSynthesizer(const QString& voice);
    void pump();
    void finishCurrent(bool finishedSpeaking);

    struct Private;
    std::unique_ptr<Private> d;
    Guarded<SpeechSynthesizerDelegate> delegate_;
};

} // namespace Platform
