#pragma once

#include "Classes/FunctionPanes/Reports/ReportPane.h"
#include "Platform/Services/Speech/SpeechSynthesizer.h"

#include <QPointer>
#include <QSet>

#include <memory>

class ButtonBarButton;

// The narrative report of the chosen person, which it can also read aloud:
// the speak button of the bottom bar starts a reading in the report's
// language (a voice whose locale begins with the language's identifier, the
// default voice first) and stops it; the end of the text, a rebuild of the
// report and the pane's removal stop it too. Without a voice for the
// language the user is told once per language and run, and the default
// voice reads.
class NarrativeReportPane : public ReportPane<NarrativeReportPane, BasePersonSelectReportFunctionPaneController>,
                            public ReportPaneDefaults,
                            public Platform::SpeechSynthesizerDelegate {
    Q_OBJECT
public:
    static inline const QString PaneName = QStringLiteral("NarrativeReportPane");
    static inline const QString HandoffIdentifier = QStringLiteral("NarrativeReportPane");
    static inline const QString GeneratorName = QStringLiteral("NarrativeReportGenerator");
    static inline const QString NameKey = QStringLiteral("_NarrativeReportPaneName");
    static inline const QString IconName = QStringLiteral("NarrativeReportMaskIcon");
    static inline const QString OptionsNibName = QStringLiteral("NarrativeReportOptionsPresenter.nib");

    using ReportPane::ReportPane;
    ~NarrativeReportPane() override;

    void populateBottomButtonBar(ButtonBar* bar) override;
    // Made on first request, kept for the pane's life.
    ButtonBarButton* speakButtonBarButton();
    // The synthesizer of the reading in progress; null when silent.
    Platform::SpeechSynthesizer* speechSynthesizer() const { return speechSynthesizer_.get(); }

    Q_INVOKABLE void startStopSpeak(QObject* sender);
    Q_INVOKABLE void stopSpeak(QObject* sender);
    void speechSynthesizerDidFinishSpeaking(Platform::SpeechSynthesizer* sender, bool finishedSpeaking) override;

    void reportWillRebuild() override;
    void paneWillBeRemoved() override;

    // The voice for a language: the first of voices (the default voice moved
    // to the front) whose locale identifier begins with the language's.
    // Empty when none does.
    static QString voiceForLanguage(const QString& languageIdentifier, QStringList voices, const QString& defaultVoice,
                                    const std::function<QVariantMap(const QString&)>& attributes);
    // The languages the missing-voice alert was shown for in this run.
    static QSet<QString>& languagesToldOfMissingVoice();

private:
    QPointer<ButtonBarButton> speakButton_;
    std::unique_ptr<Platform::SpeechSynthesizer> speechSynthesizer_;
};
