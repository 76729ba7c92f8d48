/*
 * Reads the narrative report aloud and keeps the speak button's glow in step. speechSynthesizer_
 * is the sole mark of a reading in progress, so startStopSpeak uses it to decide between starting
 * and stopping. The finish callback, a rebuild and the pane's removal all end in stopSpeak, which
 * may be called when nothing is being read.
 */
#include "Classes/FunctionPanes/Reports/NarrativeReportPane.h"

#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "OrvantaCore/Reports/NarrativeReportGenerator.h"
#include "Platform/UI/Alert.h"

NarrativeReportPane::~NarrativeReportPane()
{
    if (speechSynthesizer_) {
        // The delegate goes first, so that stopping cannot call back into a pane being destroyed.
        speechSynthesizer_->setDelegate(nullptr);
        speechSynthesizer_->stopSpeaking();
    }
}

void NarrativeReportPane::populateBottomButtonBar(ButtonBar* bar)
{
    ReportPane::populateBottomButtonBar(bar);
    if (!bar) return;
    bar->addView(speakButtonBarButton(), true, int(ButtonBarPositionCenter));
}

ButtonBarButton* NarrativeReportPane::speakButtonBarButton()
{
    // The pointer is weak: if the button was deleted elsewhere, the next request makes a new one.
    if (!speakButton_)
        speakButton_ = new ButtonBarButton(Platform::Images::imageNamed(QStringLiteral("SpeakButton")),
                                           Platform::localizedString(QStringLiteral("_NarrativeReportPane_SpeakButton")), QString(),
                                           this, QStringLiteral("startStopSpeak:"));
    return speakButton_.data();
}

QSet<QString>& NarrativeReportPane::languagesToldOfMissingVoice()
{
    static QSet<QString> languages;
    return languages;
}

QString NarrativeReportPane::voiceForLanguage(const QString& languageIdentifier, QStringList voices, const QString& defaultVoice,
                                              const std::function<QVariantMap(const QString&)>& attributes)
{
    // The default voice wins whenever it speaks the language.
    if (voices.removeOne(defaultVoice)) voices.prepend(defaultVoice);
    // Works on its own copy of the list. With "de", voices for en_US, de_DE and de_AT, and the
    // de_AT one as default, the order becomes de_AT, en_US, de_DE and de_AT is taken.
    for (const QString& voice : voices) {
        const QVariantMap voiceAttributes = attributes(voice);
        if (voiceAttributes.value(Platform::NSVoiceLocaleIdentifier).toString().startsWith(languageIdentifier))
            return voiceAttributes.value(Platform::NSVoiceIdentifier).toString();
    }
    return QString();
}

void NarrativeReportPane::startStopSpeak(QObject* sender)
{
    if (speechSynthesizer_) {
        stopSpeak(sender);
        return;
    }
    const QString language = valueForKey(LocalizationIdentifierKey).toString();
    const QString voice = voiceForLanguage(language, Platform::SpeechSynthesizer::availableVoices(),
                                           Platform::SpeechSynthesizer::defaultVoice(), &Platform::SpeechSynthesizer::attributesForVoice);
    // An empty voice does not end the method; the reading goes on after the alert.
    if (voice.isEmpty() && !languagesToldOfMissingVoice().contains(language)) {
        presentAlert(Platform::localizedString(QStringLiteral("_NarrativeReportPane_NoLanguageFoundMessage")),
                     Platform::localizedString(QStringLiteral("_NarrativeReportPane_NoLanguageFoundInformative")));
        languagesToldOfMissingVoice().insert(language);
    }
    // Told anew for the reading, not taken from the laid-out report.
    auto* generator = dynamic_cast<NarrativeReportGenerator*>(configuredReportGenerator());
    if (!generator) return;
    // Set before the text is generated, so that text and voice share a language.
    generator->setLocalizationIdentifier(language);
    const QString text = generator->generateNarrativeString();
    speechSynthesizer_ = Platform::SpeechSynthesizer::create(voice);
    if (!speechSynthesizer_) return; // no voice at all: nothing can read
    speechSynthesizer_->setDelegate(this);
    // On failure the synthesizer is dropped at once, otherwise the next click would count as a
    // stop. The button does not glow yet.
    if (!speechSynthesizer_->startSpeakingString(text)) {
        speechSynthesizer_.reset();
        return;
    }
    speakButtonBarButton()->setGlows(true);
}

void NarrativeReportPane::stopSpeak(QObject*)
{
    if (!speechSynthesizer_) return;
    // Let go of before it stops, and deleted later: this may run inside the
    // synthesizer's own call to its delegate.
    Platform::SpeechSynthesizer* synthesizer = speechSynthesizer_.release();
    // Keeps stopSpeaking from reporting back to this pane.
    synthesizer->setDelegate(nullptr);
    synthesizer->stopSpeaking();
    synthesizer->deleteLater();
    // Tests the member directly, as speakButtonBarButton() would create a button just to dim it.
    if (speakButton_) speakButton_->setGlows(false);
}

void NarrativeReportPane::speechSynthesizerDidFinishSpeaking(Platform::SpeechSynthesizer*, bool)
{
    stopSpeak(nullptr);
}

void NarrativeReportPane::reportWillRebuild()
{
    // Stops before the base rebuilds, so the old text is not read over a new report.
    stopSpeak(nullptr);
    ReportPane::reportWillRebuild();
}

void NarrativeReportPane::paneWillBeRemoved()
{
    stopSpeak(nullptr);
    ReportPane::paneWillBeRemoved();
}
