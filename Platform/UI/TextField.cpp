#include "Platform/UI/TextField.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Menu.h"

#include <QKeyEvent>
#include <QMetaMethod>

namespace Platform {

namespace FieldEditor {

QString selectorForKey(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return QStringLiteral("insertNewline:");
    case Qt::Key_Escape: return QStringLiteral("cancelOperation:");
    case Qt::Key_Tab: return QStringLiteral("insertTab:");
    case Qt::Key_Backtab: return QStringLiteral("insertBacktab:");
    case Qt::Key_Up: return QStringLiteral("moveUp:");
    case Qt::Key_Down: return QStringLiteral("moveDown:");
    default: return QString();
    }
}

int movementForSelector(const QString& selector)
{
    if (selector == QLatin1String("insertNewline:")) return TextMovementReturn;
    if (selector == QLatin1String("insertTab:")) return TextMovementTab;
    if (selector == QLatin1String("insertBacktab:")) return TextMovementBacktab;
    if (selector == QLatin1String("cancelOperation:")) return TextMovementCancel;
    return -1;
}

bool askDelegateToDoCommand(QObject* delegate, QObject* control, const QString& selector)
{
    if (!delegate) return false;
    const int index = delegate->metaObject()->indexOfMethod("doCommandBySelector(QObject*,QString)");
    if (index < 0) return false;
    bool handled = false;
    delegate->metaObject()->method(index).invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(bool, handled),
                                                 Q_ARG(QObject*, control), Q_ARG(QString, selector));
    return handled;
}

void callDelegate(QObject* delegate, const char* method, QObject* control)
{
    if (!delegate) return;
    const int index = delegate->metaObject()->indexOfMethod((QByteArray(method) + "(QObject*)").constData());
    if (index >= 0) delegate->metaObject()->method(index).invoke(delegate, Qt::DirectConnection, Q_ARG(QObject*, control));
}

} // namespace FieldEditor

TextField::TextField(QWidget* parent)
    : QLineEdit(parent)
{
    // Only what the user types begins an edit; setStringValue does not.
    connect(this, &QLineEdit::textEdited, this, [this] { userChangedText(); });
}

void TextField::setStringValue(const QString& value)
{
    setText(value);
}

void TextField::userChangedText()
{
    if (!editing_) {
        editing_ = true;
        callDelegate("controlTextDidBeginEditing");
        NotificationCenter::defaultCenter().postNotificationName(ControlTextDidBeginEditingNotification, QVariant::fromValue<QObject*>(this));
    }
    callDelegate("controlTextDidChange");
    NotificationCenter::defaultCenter().postNotificationName(ControlTextDidChangeNotification, QVariant::fromValue<QObject*>(this));
}

void TextField::endEditing(int movement)
{
    const bool wasEditing = editing_;
    editing_ = false;
    if (wasEditing) {
        callDelegate("controlTextDidEndEditing");
        NotificationCenter::defaultCenter().postNotificationName(ControlTextDidEndEditingNotification, QVariant::fromValue<QObject*>(this),
                                                                 {{TextMovementKey, movement}});
    }
    if (movement == TextMovementReturn || (wasEditing && sendsActionOnEndEditing_)) sendAction();
}

void TextField::keyPressEvent(QKeyEvent* event)
{
    const QString selector = FieldEditor::selectorForKey(event);
    if (!selector.isEmpty()) {
        if (askDelegateToDoCommand(selector)) {
            event->accept();
            return;
        }
        const int movement = FieldEditor::movementForSelector(selector);
        if (movement >= 0) {
            endEditing(movement);
            if (movement == TextMovementReturn || movement == TextMovementCancel) {
                event->accept();
                return;
            }
        }
    }
    QLineEdit::keyPressEvent(event);
}

void TextField::focusOutEvent(QFocusEvent* event)
{
    if (editing_) endEditing(TextMovementOther);
    QLineEdit::focusOutEvent(event);
}

bool TextField::askDelegateToDoCommand(const QString& selector)
{
    return FieldEditor::askDelegateToDoCommand(delegate_, this, selector);
}

void TextField::callDelegate(const char* method)
{
    FieldEditor::callDelegate(delegate_, method, this);
}

void TextField::sendAction()
{
    if (!action_.isEmpty() && target_) Menu::sendAction(action_, target_, this);
}

} // namespace Platform

#include "moc_TextField.cpp"
