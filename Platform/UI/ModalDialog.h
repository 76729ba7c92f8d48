#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace Platform {

class Window;

class ScriptedAnswerer;

// What alerts and panels share: running a dialog application-modal or as a
// sheet, answering through an installed ScriptedAnswerer instead, and
// keeping a parentless dialog alive while its sheet is shown. A subclass
// says how its dialog is built and read, and how it takes a scripted answer.
//
// Ownership (the subclasses document it for their callers):
//  - With a QObject parent it belongs to its parent, always.
//  - Without a parent, begun as a sheet, it deletes itself (deleteLater) once
//    the sheet ended and its completion has run.
//  - Without a parent, made by a factory (madeByFactory_) and run with
//    runModal(), it deletes itself (deleteLater) after runModal returns.
//  - Deleted while shown, it closes its dialog without calling the completion.
class ModalDialogController : public QObject {
    Q_OBJECT
public:
    ~ModalDialogController() override;

    // Application-modal: runs the end-of-pass calls first, then raises
    // RunLoop::main()'s modal depth while shown. Answers errorResponse() when
    // already shown, or when deleted while shown.
    int runModal();
    // As a sheet on window (null: application-modal look). Returns at once;
    // completion gets the response when the user answers (under the answerer:
    // on the next event-loop pass, in the common mode). Does not raise the
    // modal depth: a sheet blocks only its window.
    void beginSheetModalForWindow(QWidget* window, std::function<void(int response)> completion);
    // The dialog while shown, else null (always null under the answerer).
    QWidget* window() const;

protected:
    explicit ModalDialogController(QObject* parent = nullptr);

    bool madeByFactory_ = false;

private:
    // How log lines name it ("Alert \"Delete?\"", "save panel") and what it is ("alert", "panel").
    virtual QString logName() const = 0;
    virtual QString logNoun() const = 0;
    // What runModal answers when it cannot run the dialog to its end.
    virtual int errorResponse() const = 0;
    // Called before every showing, after the already-shown check.
    virtual void prepareToShow() {}
    // Takes the answer from the answerer at once, so that answers are consumed
    // in the order dialogs appear; the call returned applies it (a choice, a
    // check box state) and gives the response.
    virtual std::function<int()> takeScriptedAnswer(ScriptedAnswerer& answerer, bool sheet) = 0;
    // A new dialog, not shown; the caller owns it.
    virtual QDialog* createDialog(QWidget* parent) const = 0;
    // The response of an ended dialog; null when the dialog went away unanswered.
    virtual int responseFromDialog(QDialog* dialog) = 0;

    QString alreadyShownText(const char* method) const;
    void showSheetDialog(QWidget* window, Window* sheetWindow);
    void endSheet(int response);
    void releaseIfOwnedByItself(bool afterSheet);

    bool shown_ = false;
    QPointer<QDialog> dialog_;
    std::function<void(int)> completion_;
};

} // namespace Platform
