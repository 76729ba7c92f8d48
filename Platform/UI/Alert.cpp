#include "Platform/UI/Alert.h"

#include "Platform/Base/Error.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/ScriptedAnswerer.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace Platform {

namespace AlertCpp {

// Texts the platform layer itself shows; they fall back to the key.
QString platformText(const char* key)
{
    return localizedString(QString::fromUtf8(key), QStringLiteral("Platform"));
}

constexpr const char* ResponseProperty = "orvantaAlertResponse";

QMessageBox::Icon iconForStyle(AlertStyle style)
{
    switch (style) {
    case AlertStyleInformational: return QMessageBox::Information;
    case AlertStyleCritical: return QMessageBox::Critical;
    case AlertStyleWarning: break;
    }
    return QMessageBox::Warning;
}

} // namespace AlertCpp

Alert::Alert(QObject* parent)
    : ModalDialogController(parent)
{
}

Alert::~Alert() = default;

Alert* Alert::alertWithError(const Error& error)
{
    auto* alert = new Alert;
    alert->madeByFactory_ = true;
    alert->setMessageText(error.localizedDescription());
    alert->setInformativeText(error.localizedRecoverySuggestion());
    alert->addButtonWithTitle(AlertCpp::platformText("OK"));
    return alert;
}

Alert* Alert::alertWithMessageText(const QString& message, const QString& defaultButton, const QString& alternateButton,
                                   const QString& otherButton, const QString& informativeText)
{
    auto* alert = new Alert;
    alert->madeByFactory_ = true;
    alert->setMessageText(message);
    alert->setInformativeText(informativeText);
    const QString defaultTitle = (defaultButton.isEmpty() && alternateButton.isEmpty() && otherButton.isEmpty())
        ? AlertCpp::platformText("OK") : defaultButton;
    const struct { QString title; int response; } buttons[] = {
        { defaultTitle, AlertDefaultReturn },
        { alternateButton, AlertAlternateReturn },
        { otherButton, AlertOtherReturn },
    };
    for (const auto& button : buttons) {
        if (button.title.isEmpty()) continue;
        alert->buttonTitles_.append(button.title);
        alert->legacyResponses_.append(button.response);
    }
    return alert;
}

void Alert::addButtonWithTitle(const QString& title)
{
    buttonTitles_.append(title);
}

QString Alert::suppressionButtonTitle() const
{
    return suppressionButtonTitle_.isEmpty() ? AlertCpp::platformText("Do not show this message again")
                                             : suppressionButtonTitle_;
}

QStringList Alert::shownButtonTitles() const
{
    if (buttonTitles_.isEmpty()) return { AlertCpp::platformText("OK") };
    return buttonTitles_;
}

int Alert::responseForButtonAtIndex(int index) const
{
    if (index < legacyResponses_.size()) return legacyResponses_.at(index);
    return AlertFirstButtonReturn + index;
}

QList<int> Alert::possibleResponses() const
{
    QList<int> responses;
    const qsizetype count = shownButtonTitles().size();
    for (int i = 0; i < count; ++i) responses.append(responseForButtonAtIndex(i));
    return responses;
}

int Alert::cancelResponse() const
{
    if (legacyResponses_.contains(AlertAlternateReturn)) return AlertAlternateReturn;
    return possibleResponses().constLast();
}

QMessageBox* Alert::buildDialog(QWidget* parent) const
{
    auto* box = new QMessageBox(parent);
    box->setObjectName(QStringLiteral("AlertDialog"));
    box->setWindowTitle(QGuiApplication::applicationDisplayName());
    box->setIcon(AlertCpp::iconForStyle(alertStyle_));
    box->setTextFormat(Qt::PlainText);
    box->setText(messageText_);
    if (!informativeText_.isEmpty()) {
        box->setInformativeText(informativeText_);
        // QMessageBox guesses the informative label's format; texts here are verbatim.
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel")))
            label->setTextFormat(Qt::PlainText);
    }

    const QStringList titles = shownButtonTitles();
    const QString cancelTitle = AlertCpp::platformText("Cancel");
    QPushButton* escapeButton = nullptr;
    for (int i = 0; i < titles.size(); ++i) {
        // One role for all keeps the buttons in the order they were added.
        QPushButton* button = box->addButton(titles.at(i), QMessageBox::ActionRole);
        button->setProperty(AlertCpp::ResponseProperty, responseForButtonAtIndex(i));
        if (i == 0) box->setDefaultButton(button);
        if (!escapeButton && titles.at(i) == cancelTitle) escapeButton = button;
    }
    if (!escapeButton && titles.size() == 1) escapeButton = box->defaultButton();
    // Without an escape button, Escape and the close button do nothing: every answer is a button.
    box->setEscapeButton(escapeButton);

    if (showsSuppressionButton_) {
        auto* check = new QCheckBox(suppressionButtonTitle(), box);
        check->setChecked(suppressionButtonState_);
        box->setCheckBox(check);
    }
    return box;
}

int Alert::responseFromDialog(QDialog* dialog)
{
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (!box) return cancelResponse();
    if (showsSuppressionButton_ && box->checkBox()) suppressionButtonState_ = box->checkBox()->isChecked();
    QAbstractButton* clicked = box->clickedButton();
    if (!clicked || !clicked->property(AlertCpp::ResponseProperty).isValid()) return cancelResponse();
    return clicked->property(AlertCpp::ResponseProperty).toInt();
}

QString Alert::logName() const
{
    return QStringLiteral("Alert \"%1\"").arg(messageText_);
}

int Alert::errorResponse() const
{
    return AlertErrorReturn;
}

std::function<int()> Alert::takeScriptedAnswer(ScriptedAnswerer& answerer, bool sheet)
{
    const auto answer = answerer.answerAlert(*this, sheet);
    return [this, answer] {
        suppressionButtonState_ = answer.suppressionState;
        return answer.response;
    };
}

QDialog* Alert::createDialog(QWidget* parent) const
{
    return buildDialog(parent);
}

} // namespace Platform

#include "moc_Alert.cpp"
