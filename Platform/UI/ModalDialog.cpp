#include "Platform/UI/ModalDialog.h"
#include "Platform/UI/Window.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/ScriptedAnswerer.h"

#include <QApplication>
#include <QDialog>

namespace Platform {

namespace ModalDialogCpp {

// Raises the modal depth for the lifetime of the guard, also when the
// controller is deleted while its dialog runs.
class ModalDepthGuard {
public:
    ModalDepthGuard() { RunLoop::main().enterModal(); }
    ~ModalDepthGuard() { RunLoop::main().leaveModal(); }
    ModalDepthGuard(const ModalDepthGuard&) = delete;
    ModalDepthGuard& operator=(const ModalDepthGuard&) = delete;
};

} // namespace ModalDialogCpp

ModalDialogController::ModalDialogController(QObject* parent)
    : QObject(parent)
{
}

ModalDialogController::~ModalDialogController()
{
    // Closing the dialog here must not run the completion: drop it first.
    completion_ = nullptr;
    if (dialog_) {
        dialog_->disconnect(this);
        delete dialog_.data();
    }
}

QString ModalDialogController::alreadyShownText(const char* method) const
{
    return QStringLiteral("%1: %2 while the %3 is already shown; ignored")
        .arg(logName(), QString::fromLatin1(method), logNoun());
}

int ModalDialogController::runModal()
{
    // Read now: once the controller is deleted under its dialog, no hook can be asked.
    const int error = errorResponse();
    if (shown_) {
        log(alreadyShownText("runModal"));
        return error;
    }
    prepareToShow();
    QPointer<ModalDialogController> self(this);
    RunLoop::main().flushEndOfPass();
    int response = error;
    {
        ModalDialogCpp::ModalDepthGuard modal;
        shown_ = true;
        if (ScriptedAnswerer* answerer = ScriptedAnswerer::current()) {
            response = takeScriptedAnswer(*answerer, false)();
        } else {
            QPointer<QDialog> dialog = createDialog(QApplication::activeWindow());
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog_ = dialog;
            dialog->exec();
            if (!self) {
                delete dialog.data();
                return error;
            }
            response = responseFromDialog(dialog);
            dialog_ = nullptr;
            delete dialog.data();
        }
        shown_ = false;
    }
    releaseIfOwnedByItself(false);
    return response;
}

void ModalDialogController::beginSheetModalForWindow(QWidget* window, std::function<void(int response)> completion)
{
    if (shown_) {
        log(alreadyShownText("beginSheetModalForWindow"));
        return;
    }
    prepareToShow();
    shown_ = true;
    completion_ = std::move(completion);
    if (ScriptedAnswerer* answerer = ScriptedAnswerer::current()) {
        std::function<int()> apply = takeScriptedAnswer(*answerer, true);
        RunLoop::main().performAfterDelay(this, 0, [this, apply = std::move(apply)] {
            endSheet(apply());
        }, RunLoopMode::Common);
        return;
    }

    // On one of our windows the sheet waits for the window's sheets before it.
    QPointer<Window> sheetWindow = qobject_cast<Window*>(window);
    QPointer<ModalDialogController> self(this);
    auto start = [self, window = QPointer<QWidget>(window), sheetWindow] {
        if (!self) {
            if (sheetWindow) sheetWindow->foreignSheetEnded();
            return;
        }
        self->showSheetDialog(window, sheetWindow);
    };
    if (sheetWindow) {
        sheetWindow->beginForeignSheet(start, [self] {
            // The window closed before the sheet's turn: it ends unanswered.
            if (!self) return;
            self->completion_ = nullptr;
            self->shown_ = false;
            self->releaseIfOwnedByItself(true);
        });
    } else {
        start();
    }
}

void ModalDialogController::showSheetDialog(QWidget* window, Window* sheetWindow)
{
    QPointer<Window> owner(sheetWindow);
    QDialog* dialog = createDialog(window);
    dialog_ = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog, owner] {
        const int response = responseFromDialog(dialog);
        dialog_ = nullptr;
        dialog->disconnect(this);
        dialog->deleteLater();
        if (owner) owner->foreignSheetEnded();
        endSheet(response);
    });
    // A window closed under its sheet takes the dialog along: end without an answer.
    connect(dialog, &QObject::destroyed, this, [this, owner] {
        if (owner) owner->foreignSheetEnded();
        completion_ = nullptr;
        shown_ = false;
        releaseIfOwnedByItself(true);
    });
    if (window) {
        dialog->open();   // window-modal
    } else {
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->show();
    }
}

void ModalDialogController::endSheet(int response)
{
    shown_ = false;
    auto completion = std::move(completion_);
    completion_ = nullptr;
    QPointer<ModalDialogController> self(this);
    if (completion) completion(response);
    if (self) releaseIfOwnedByItself(true);
}

void ModalDialogController::releaseIfOwnedByItself(bool afterSheet)
{
    if (parent()) return;
    if (afterSheet || madeByFactory_) deleteLater();
}

QWidget* ModalDialogController::window() const
{
    return dialog_.data();
}

} // namespace Platform

#include "moc_ModalDialog.cpp"
