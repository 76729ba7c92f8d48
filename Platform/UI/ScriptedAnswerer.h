#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

namespace Platform {

class Alert;
class SavePanel;

// Answers alerts and panels from a queue instead of showing them, so that
// nothing blocks under test. The test main installs one for the whole run;
// a test fills the queue, runs the code, then reads what was shown.
//
// Under an installed answerer:
//  - Alert::runModal() and SavePanel::runModal() show nothing and return the
//    scripted response at once; they still raise RunLoop::main()'s modal depth
//    while they answer (the depth is recorded in AlertRecord/PanelRecord).
//  - beginSheetModalForWindow() takes its answer at once (so expectations are
//    consumed in the order the alerts and panels appear) but delivers it on
//    the next event-loop pass, through RunLoop::main().performAfterDelay(...,
//    0, ..., RunLoopMode::Common): under the virtual clock, a test calls
//    RunLoop::main().advance(0) to run the completion.
//  - An alert or panel with no matching expectation at the front of the queue
//    calls the unexpected handler and answers like Cancel: an alert answers
//    its last button (a legacy alert its alternate button when it has one, an
//    OK-only alert its only button), a panel answers ModalResponseCancel.
//    A scripted answer the alert or panel could not give (a response none of
//    its buttons returns, a file type it does not allow, several files from a
//    single-selection panel, ...) is reported the same way and answered so.
//
// Main thread only. The answerer is not owned by install(); it uninstalls
// itself when destroyed while installed.
class ScriptedAnswerer {
public:
    struct AlertRecord {
        QString messageText, informativeText;
        QStringList buttons;             // as shown, in order
        bool sheet = false;
        bool showsSuppressionButton = false;
        int response = 0;                // what the alert answered
        int modalDepth = 0;              // RunLoop::main().modalDepth() while it was answered
    };
    struct PanelRecord {
        QString kind;                    // "open", "save" or "print"
        QString message;
        QStringList allowedFileTypes;
        QString nameFieldStringValue;
        bool sheet = false;
        QStringList chosenPaths;         // empty when the panel answered Cancel
        int modalDepth = 0;
    };

    ScriptedAnswerer() = default;
    ~ScriptedAnswerer();
    ScriptedAnswerer(const ScriptedAnswerer&) = delete;
    ScriptedAnswerer& operator=(const ScriptedAnswerer&) = delete;

    static ScriptedAnswerer* current();          // null in the application
    static void install(ScriptedAnswerer* answerer); // null uninstalls

    // Expectations, consumed in order. messageContains empty matches any
    // alert, otherwise it must be a substring of the alert's message text.
    // suppressionStateAfter is the state of the suppression check box once the
    // alert ends (the alert must show one for true).
    void expectAlert(int response, const QString& messageContains = QString(), bool suppressionStateAfter = false);
    void expectOpenPanel(const QStringList& chosenPaths); // empty list = Cancel
    void expectSavePanel(const QString& chosenPath);      // empty = Cancel

    // A print panel is never shown under the answerer: it answers Cancel and
    // is recorded as a panel of kind "print" (message: the job's title).
    void notePrintPanel(const QString& title, bool sheet);

    QList<AlertRecord> shownAlerts() const { return alerts_; }
    QList<PanelRecord> shownPanels() const { return panels_; }
    int pendingExpectations() const { return int(expectations_.size()); }
    // One line per expectation still queued, for a failure message.
    QStringList pendingExpectationDescriptions() const;

    // Drops the queued expectations and the records; keeps the handler.
    void reset();

    // Called with a readable description when an alert or panel appears with
    // no matching expectation, or its scripted answer is impossible. Without a
    // handler the description goes to the log.
    void setUnexpectedHandler(std::function<void(const QString& what)> handler);

private:
    friend class Alert;
    friend class SavePanel;

    enum class Kind { Alert, OpenPanel, SavePanel };
    struct Expectation {
        Kind kind = Kind::Alert;
        int response = 0;
        QString messageContains;
        bool suppressionStateAfter = false;
        QStringList paths;
    };
    struct AlertAnswer {
        int response = 0;
        bool suppressionState = false;
    };
    struct PanelAnswer {
        int response = 0;
        QStringList paths;
    };

    AlertAnswer answerAlert(const Alert& alert, bool sheet);
    PanelAnswer answerPanel(const SavePanel& panel, bool sheet);
    void reportUnexpected(const QString& what);
    QString nextExpectationText() const;
    static QString describe(const Expectation& expectation);

    std::deque<Expectation> expectations_;
    QList<AlertRecord> alerts_;
    QList<PanelRecord> panels_;
    std::function<void(const QString&)> unexpectedHandler_;
};

} // namespace Platform
