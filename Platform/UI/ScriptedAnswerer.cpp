/*
 * Answers alerts and file panels from a queue of scripted expectations and keeps a record of each
 * dialog it is asked about. Expectations are queued in the order the dialogs will appear;
 * answerAlert and answerPanel look only at the front one and remove it when it fits. A dialog that
 * does not fit, or whose scripted answer is not possible, gets its cancel answer and is reported
 * to the handler or the log. The current answerer is reached through one static pointer that does
 * not own it.
 */
#include "Platform/UI/ScriptedAnswerer.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Alert.h"
#include "Platform/UI/Panels.h"

namespace Platform {

namespace ScriptedAnswererCpp {

ScriptedAnswerer*& installedAnswerer()
{
    // The reference lets install() and the destructor write the same pointer that current() reads.
    // It is null until an answerer is installed.
    static ScriptedAnswerer* answerer = nullptr;
    return answerer;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString responsesText(const QList<int>& responses)
{
    QStringList parts;
    for (int response : responses) parts.append(QString::number(response));
    return parts.join(QStringLiteral(", "));
}

} // namespace ScriptedAnswererCpp

ScriptedAnswerer::~ScriptedAnswerer()
{
    // Clears the pointer only if it still refers to this object, so destroying an older answerer
    // does not remove one installed after it.
    if (ScriptedAnswererCpp::installedAnswerer() == this) ScriptedAnswererCpp::installedAnswerer() = nullptr;
}

ScriptedAnswerer* ScriptedAnswerer::current()
{
    return ScriptedAnswererCpp::installedAnswerer();
}

void ScriptedAnswerer::install(ScriptedAnswerer* answerer)
{
    // The previous answerer is neither deleted nor reset, and passing null leaves none installed.
    ScriptedAnswererCpp::installedAnswerer() = answerer;
}

void ScriptedAnswerer::expectAlert(int response, const QString& messageContains, bool suppressionStateAfter)
{
    Expectation expectation;
    expectation.kind = Kind::Alert;
    expectation.response = response;
    // An empty text fits any alert, since every string contains the empty one.
    expectation.messageContains = messageContains;
    expectation.suppressionStateAfter = suppressionStateAfter;
    expectations_.push_back(expectation);
}

void ScriptedAnswerer::expectOpenPanel(const QStringList& chosenPaths)
{
    Expectation expectation;
    expectation.kind = Kind::OpenPanel;
    // An empty list stands for Cancel.
    expectation.paths = chosenPaths;
    expectations_.push_back(expectation);
}

void ScriptedAnswerer::expectSavePanel(const QString& chosenPath)
{
    Expectation expectation;
    expectation.kind = Kind::SavePanel;
    // An empty path must leave the list empty, which means Cancel. A list holding one empty string
    // would be treated as a choice.
    if (!chosenPath.isEmpty()) expectation.paths = QStringList{ chosenPath };
    expectations_.push_back(expectation);
}

QString ScriptedAnswerer::describe(const Expectation& expectation)
{
    using ScriptedAnswererCpp::quoted;
    switch (expectation.kind) {
    case Kind::Alert:
        return QStringLiteral("alert%1 answered %2")
            .arg(expectation.messageContains.isEmpty() ? QString()
                                                       : QStringLiteral(" containing ") + quoted(expectation.messageContains))
            .arg(expectation.response);
    case Kind::OpenPanel:
        return expectation.paths.isEmpty() ? QStringLiteral("open panel answered Cancel")
                                           : QStringLiteral("open panel choosing ") + expectation.paths.join(QStringLiteral(", "));
    case Kind::SavePanel:
        return expectation.paths.isEmpty() ? QStringLiteral("save panel answered Cancel")
                                           : QStringLiteral("save panel choosing ") + expectation.paths.constFirst();
    }
    return QString();
}

QStringList ScriptedAnswerer::pendingExpectationDescriptions() const
{
    QStringList lines;
    for (const Expectation& expectation : expectations_) lines.append(describe(expectation));
    return lines;
}

QString ScriptedAnswerer::nextExpectationText() const
{
    if (expectations_.empty()) return QStringLiteral("nothing was expected");
    // Callers use this only when nothing was taken off the queue, so the front entry is the one
    // the dialog failed to match.
    return QStringLiteral("expected next: ") + describe(expectations_.front());
}

// The unexpected handler stays set, and so does the installed pointer.
void ScriptedAnswerer::reset()
{
    expectations_.clear();
    alerts_.clear();
    panels_.clear();
}

void ScriptedAnswerer::setUnexpectedHandler(std::function<void(const QString& what)> handler)
{
    unexpectedHandler_ = std::move(handler);
}

void ScriptedAnswerer::reportUnexpected(const QString& what)
{
    if (unexpectedHandler_)
        unexpectedHandler_(what);
    else
        log(QStringLiteral("ScriptedAnswerer: ") + what);
}

ScriptedAnswerer::AlertAnswer ScriptedAnswerer::answerAlert(const Alert& alert, bool sheet)
{
    using ScriptedAnswererCpp::quoted;
    AlertRecord record;
    record.messageText = alert.messageText();
    record.informativeText = alert.informativeText();
    record.buttons = alert.shownButtonTitles();
    record.sheet = sheet;
    record.showsSuppressionButton = alert.showsSuppressionButton();
    record.modalDepth = RunLoop::main().modalDepth();

    // Begins with the cancel answer and the suppression state the alert already has. Both problem
    // cases below leave it as it is.
    AlertAnswer answer{ alert.cancelResponse(), alert.suppressionButtonState() };
    QString problem;
    // The empty check has to come first, as front() needs an element. A later expectation that
    // would fit is not searched for, so order counts.
    const bool matches = !expectations_.empty() && expectations_.front().kind == Kind::Alert
        && alert.messageText().contains(expectations_.front().messageContains);
    if (matches) {
        // Copied, because pop_front destroys the element. It is used up even if its answer proves
        // impossible, so the next dialog meets the next expectation.
        const Expectation expectation = expectations_.front();
        expectations_.pop_front();
        const QList<int> possible = alert.possibleResponses();
        // If the alert's possible responses are 1 and 2 and the script says 3, the alert is
        // cancelled and the message lists both sides.
        if (!possible.contains(expectation.response)) {
            problem = QStringLiteral("alert %1 was scripted to answer %2, but its buttons (%3) answer %4")
                          .arg(quoted(alert.messageText()))
                          .arg(expectation.response)
                          .arg(record.buttons.join(QStringLiteral(", ")), ScriptedAnswererCpp::responsesText(possible));
        } else if (expectation.suppressionStateAfter && !alert.showsSuppressionButton()) {
            problem = QStringLiteral("alert %1 was scripted to tick its suppression button, but it shows none")
                          .arg(quoted(alert.messageText()));
        } else {
            answer.response = expectation.response;
            if (alert.showsSuppressionButton()) answer.suppressionState = expectation.suppressionStateAfter;
        }
    } else {
        problem = QStringLiteral("unexpected alert %1 (buttons: %2); %3")
                      .arg(quoted(alert.messageText()), record.buttons.join(QStringLiteral(", ")), nextExpectationText());
    }
    // Records the answer really given, which after a problem is the cancel response and not the
    // scripted one.
    record.response = answer.response;
    alerts_.append(record);
    // Reported only after the record is stored, so a handler that looks at the recorded alerts
    // finds this one.
    if (!problem.isEmpty()) reportUnexpected(problem);
    return answer;
}

ScriptedAnswerer::PanelAnswer ScriptedAnswerer::answerPanel(const SavePanel& panel, bool sheet)
{
    // Any kind other than "open" is matched against save panel expectations.
    const bool open = panel.kind() == QLatin1String("open");
    PanelRecord record;
    record.kind = panel.kind();
    record.message = panel.message();
    record.allowedFileTypes = panel.allowedFileTypes();
    record.nameFieldStringValue = panel.nameFieldStringValue();
    record.sheet = sheet;
    record.modalDepth = RunLoop::main().modalDepth();

    PanelAnswer answer{ ModalResponseCancel, {} };
    QString problem;
    const Kind wanted = open ? Kind::OpenPanel : Kind::SavePanel;
    if (!expectations_.empty() && expectations_.front().kind == wanted) {
        const Expectation expectation = expectations_.front();
        expectations_.pop_front();
        // With no paths the Cancel set above is the scripted answer, so no problem is noted.
        if (!expectation.paths.isEmpty()) {
            // The panel itself judges the paths; an empty reason means it accepts them.
            const QString why = panel.problemWithChoice(expectation.paths);
            if (why.isEmpty())
                answer = PanelAnswer{ ModalResponseOK, expectation.paths };
            else
                problem = QStringLiteral("%1 panel was scripted with an answer it cannot give: %2").arg(record.kind, why);
        }
    } else {
        problem = QStringLiteral("unexpected %1 panel%2; %3")
                      .arg(record.kind,
                           record.message.isEmpty() ? QString() : QStringLiteral(" ") + ScriptedAnswererCpp::quoted(record.message),
                           nextExpectationText());
    }
    // Stays empty both for a scripted Cancel and for an answer that was refused.
    record.chosenPaths = answer.paths;
    panels_.append(record);
    if (!problem.isEmpty()) reportUnexpected(problem);
    return answer;
}

// Only records the panel: no expectation is used up and no answer is returned. The title is kept
// in the record's message field.
void ScriptedAnswerer::notePrintPanel(const QString& title, bool sheet)
{
    PanelRecord record;
    record.kind = QStringLiteral("print");
    record.message = title;
    record.sheet = sheet;
    record.modalDepth = RunLoop::main().modalDepth();
    panels_.append(record);
}

} // namespace Platform
