#pragma once

#include "Platform/UI/ModalDialog.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QMessageBox;
class QWidget;

namespace Platform {

class Error;

enum AlertStyle { AlertStyleWarning = 0, AlertStyleInformational = 1, AlertStyleCritical = 2 };

constexpr int AlertFirstButtonReturn = 1000, AlertSecondButtonReturn = 1001, AlertThirdButtonReturn = 1002;
// Responses of alerts made with alertWithMessageText().
constexpr int AlertDefaultReturn = 1, AlertAlternateReturn = 0, AlertOtherReturn = -1, AlertErrorReturn = -2;
constexpr int ModalResponseOK = 1, ModalResponseCancel = 0;

// A modal message box with buttons, shown application-modal (runModal) or as
// a sheet on a window (beginSheetModalForWindow). In the application it shows
// as a QMessageBox; under an installed ScriptedAnswerer nothing is shown and
// the answerer gives the response (see ScriptedAnswerer.h for the timing).
//
// Ownership:
//  - An alert with a QObject parent belongs to its parent, always.
//  - An alert without a parent that was begun as a sheet keeps itself alive
//    while the sheet is shown and deletes itself (deleteLater) once its
//    completion has run. Make sheet alerts with new, never on the stack.
//  - An alert made by alertWithError() or alertWithMessageText() and run with
//    runModal() without a parent deletes itself (deleteLater) after runModal
//    returns, like an autoreleased object: it stays readable until control
//    returns to the event loop, so "Alert::alertWithError(e)->runModal()"
//    leaks nothing. An alert made with the constructor and run with runModal
//    stays its creator's (stack, parent or smart pointer).
//  - Deleting an alert while it is shown closes it; its completion is not
//    called then.
class Alert : public ModalDialogController {
    Q_OBJECT
public:
    explicit Alert(QObject* parent = nullptr);
    ~Alert() override;

    // Message = the error's description, informative text = its recovery
    // suggestion, one "OK" button.
    static Alert* alertWithError(const Error& error);
    // The legacy form: buttons default / alternate / other, answering
    // AlertDefaultReturn / AlertAlternateReturn / AlertOtherReturn. An empty
    // title leaves that button out; with all three empty the alert gets one
    // "OK" default button. The informative text is used verbatim, never as a
    // format.
    static Alert* alertWithMessageText(const QString& message, const QString& defaultButton, const QString& alternateButton,
                                       const QString& otherButton, const QString& informativeText);

    QString messageText() const { return messageText_; }
    void setMessageText(const QString& text) { messageText_ = text; }
    // Shown verbatim: a '%' or markup in the text is never interpreted.
    QString informativeText() const { return informativeText_; }
    void setInformativeText(const QString& text) { informativeText_ = text; }
    AlertStyle alertStyle() const { return alertStyle_; }
    void setAlertStyle(AlertStyle style) { alertStyle_ = style; }
    // A named image; kept for the image lookup, the dialog shows the style's icon.
    QString iconName() const { return iconName_; }
    void setIconName(const QString& name) { iconName_ = name; }

    // The first button answers AlertFirstButtonReturn (1000), the second 1001, ...
    // The first button is the default button (Return); a button titled "Cancel"
    // answers Escape. An alert run without buttons gets one "OK" button.
    void addButtonWithTitle(const QString& title);
    QStringList buttonTitles() const { return buttonTitles_; }

    bool showsSuppressionButton() const { return showsSuppressionButton_; }
    void setShowsSuppressionButton(bool shows) { showsSuppressionButton_ = shows; }
    // Default "Do not show this message again".
    QString suppressionButtonTitle() const;
    void setSuppressionButtonTitle(const QString& title) { suppressionButtonTitle_ = title; }
    // The check box state; readable after the alert ended, whichever button ended it.
    bool suppressionButtonState() const { return suppressionButtonState_; }
    void setSuppressionButtonState(bool state) { suppressionButtonState_ = state; }

    // Stored for callers that ask; the dialog shows no help button yet.
    bool showsHelp() const { return showsHelp_; }
    void setShowsHelp(bool shows) { showsHelp_ = shows; }

    // Application-modal: returns the response (1000 + button index, or
    // 1 / 0 / -1 for a legacy alert). Runs the end-of-pass calls first, then
    // raises RunLoop::main()'s modal depth while shown. Returns
    // AlertErrorReturn when the alert is already shown, or is deleted while
    // shown.
    using ModalDialogController::runModal;
    // As a sheet on window (null: application-modal look). Returns at once;
    // completion gets the response when the user answers (under the answerer:
    // on the next event-loop pass, see ScriptedAnswerer.h). Does not raise the
    // modal depth: a sheet blocks only its window.
    using ModalDialogController::beginSheetModalForWindow;
    // The dialog while shown, else null (always null under the answerer).
    using ModalDialogController::window;

    // The dialog runModal and beginSheet show, built and not shown: buttons
    // in order (each carrying its response), the informative text as plain
    // text, the suppression check box when asked for. The caller owns it.
    QMessageBox* buildDialog(QWidget* parent = nullptr) const;
    // The response of the button at index (of the buttons as shown).
    int responseForButtonAtIndex(int index) const;

private:
    friend class ScriptedAnswerer;

    QStringList shownButtonTitles() const;   // the buttons, or "OK" when there are none
    QList<int> possibleResponses() const;
    int cancelResponse() const;               // what an unexpected alert answers

    QString logName() const override;
    QString logNoun() const override { return QStringLiteral("alert"); }
    int errorResponse() const override;
    std::function<int()> takeScriptedAnswer(ScriptedAnswerer& answerer, bool sheet) override;
    QDialog* createDialog(QWidget* parent) const override;
    int responseFromDialog(QDialog* dialog) override;   // also reads the suppression state

    QString messageText_, informativeText_, iconName_, suppressionButtonTitle_;
    AlertStyle alertStyle_ = AlertStyleWarning;
    QStringList buttonTitles_;
    QList<int> legacyResponses_;     // responses of the first buttons of a legacy alert
    bool showsSuppressionButton_ = false;
    bool suppressionButtonState_ = false;
    bool showsHelp_ = false;
};

} // namespace Platform
