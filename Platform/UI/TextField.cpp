/*
 * Announces the begin, changes and end of each edit in a one-line field, offers command keys to a
 * delegate first, and carries out Edit menu commands on Qt's text editors. A command key becomes a
 * selector; if the delegate declines it, some selectors end the edit, and Return also sends the
 * action to the target. The editing_ flag ties this together: typing sets it, endEditing clears
 * it, and each event reaches the delegate before the notification center. Delegate methods are
 * found by signature at run time, so each is optional.
 */
#include "Platform/UI/TextField.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Menu.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace Platform {

namespace FieldEditor {

// Only the key code counts, not the modifiers: Shift+Return gives "insertNewline:" just as Return
// does.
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

// The "no movement" result is -1 because 0 is itself a movement, TextMovementOther. "moveUp:" and
// "moveDown:" therefore give -1 and leave an edit open.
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
    // indexOfMethod compares the normalized signature exactly, so this text must stay free of
    // spaces and argument names. It sees only methods known to the meta-object system; a plain C++
    // method counts as not implemented.
    const int index = delegate->metaObject()->indexOfMethod("doCommandBySelector(QObject*,QString)");
    if (index < 0) return false;
    // Starts as false so that a call that fails to go through counts as not handled. The
    // connection must be direct, since the answer is read on the next line.
    bool handled = false;
    delegate->metaObject()->method(index).invoke(delegate, Qt::DirectConnection, Q_RETURN_ARG(bool, handled),
                                                 Q_ARG(QObject*, control), Q_ARG(QString, selector));
    return handled;
}

void callDelegate(QObject* delegate, const char* method, QObject* control)
{
    if (!delegate) return;
    // Builds the full signature from the bare name: "controlTextDidChange" becomes
    // "controlTextDidChange(QObject*)".
    const int index = delegate->metaObject()->indexOfMethod((QByteArray(method) + "(QObject*)").constData());
    if (index >= 0) delegate->metaObject()->method(index).invoke(delegate, Qt::DirectConnection, Q_ARG(QObject*, control));
}

QWidget* textEditorOf(QObject* responder)
{
    auto* widget = qobject_cast<QWidget*>(responder);
    if (!widget) return nullptr;
    if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QTextEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget))
        return widget;
    if (auto* combo = qobject_cast<QComboBox*>(widget)) return combo->isEditable() ? combo->lineEdit() : nullptr;
    // A spin box's line edit is its only direct QLineEdit child.
    if (qobject_cast<QAbstractSpinBox*>(widget)) return widget->findChild<QLineEdit*>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

} // namespace FieldEditor

// ================================================================ FieldEditorResponder

FieldEditorResponder::FieldEditorResponder(QWidget* editor) : QObject(editor), editor_(editor)
{
    setObjectName(QStringLiteral("FieldEditorResponder"));
}

// Keeps one responder per editor by searching the editor's own children before making one. The
// editor is the QObject parent and deletes the responder with itself. Looking at direct children
// only avoids picking up the responder of an editor nested inside this one.
FieldEditorResponder* FieldEditorResponder::forEditor(QWidget* editor)
{
    if (!editor) return nullptr;
    if (auto* existing = editor->findChild<FieldEditorResponder*>(QString(), Qt::FindDirectChildrenOnly)) return existing;
    return new FieldEditorResponder(editor);
}

bool FieldEditorResponder::hasSelection() const
{
    if (auto* line = qobject_cast<QLineEdit*>(editor_)) return line->hasSelectedText();
    if (auto* edit = qobject_cast<QTextEdit*>(editor_)) return edit->textCursor().hasSelection();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor_)) return plain->textCursor().hasSelection();
    return false;
}

// A disabled editor counts as not editable even when its read-only flag is off; isEnabled is also
// false when a parent widget is disabled.
bool FieldEditorResponder::isEditable() const
{
    if (!editor_->isEnabled()) return false;
    if (auto* line = qobject_cast<QLineEdit*>(editor_)) return !line->isReadOnly();
    if (auto* edit = qobject_cast<QTextEdit*>(editor_)) return !edit->isReadOnly();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(editor_)) return !plain->isReadOnly();
    return false;
}

// Any echo mode but Normal counts as hidden, including NoEcho and PasswordEchoOnEdit. Multi-line
// editors have no echo mode, so the failed cast yields false for them.
bool FieldEditorResponder::hidesText() const
{
    auto* line = qobject_cast<QLineEdit*>(editor_);
    return line && line->echoMode() != QLineEdit::Normal;
}

// Checks the same conditions as validateMenuItem, so a call that did not come through a validated
// menu item does nothing when cutting is not allowed.
void FieldEditorResponder::cut(QObject*)
{
    if (!isEditable() || !hasSelection() || hidesText()) return;
    if (auto* line = qobject_cast<QLineEdit*>(editor_)) line->cut();
    else if (auto* edit = qobject_cast<QTextEdit*>(editor_)) edit->cut();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor_)) plain->cut();
}

void FieldEditorResponder::copy(QObject*)
{
    if (!hasSelection() || hidesText()) return;
    if (auto* line = qobject_cast<QLineEdit*>(editor_)) line->copy();
    else if (auto* edit = qobject_cast<QTextEdit*>(editor_)) edit->copy();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor_)) plain->copy();
}

void FieldEditorResponder::paste(QObject*)
{
    if (!isEditable()) return;
    // As typed: the field's edit begins and its change is announced.
    if (auto* line = qobject_cast<QLineEdit*>(editor_)) line->paste();
    else if (auto* edit = qobject_cast<QTextEdit*>(editor_)) edit->paste();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor_)) plain->paste();
}

void FieldEditorResponder::delete_(QObject*)
{
    if (!isEditable() || !hasSelection()) return;
    if (auto* line = qobject_cast<QLineEdit*>(editor_)) {
        // Without a selection, del() would remove the character to the right of the cursor; the
        // check above rules that out.
        line->del();
    } else if (auto* edit = qobject_cast<QTextEdit*>(editor_)) {
        // textCursor() returns a copy. Removing through it changes the document, and setTextCursor
        // then gives the widget the resulting position.
        QTextCursor cursor = edit->textCursor();
        cursor.removeSelectedText();
        edit->setTextCursor(cursor);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor_)) {
        QTextCursor cursor = plain->textCursor();
        cursor.removeSelectedText();
        plain->setTextCursor(cursor);
    }
}

void FieldEditorResponder::selectAll(QObject*)
{
    if (auto* line = qobject_cast<QLineEdit*>(editor_)) line->selectAll();
    else if (auto* edit = qobject_cast<QTextEdit*>(editor_)) edit->selectAll();
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(editor_)) plain->selectAll();
}

// These conditions must match the guards in the commands themselves. With a selection in an
// editable password field, cut and copy are off while paste and delete stay on. A null item yields
// an empty action, which matches nothing and ends as false.
bool FieldEditorResponder::validateMenuItem(MenuItem* item)
{
    const QString action = item ? item->action() : QString();
    if (action == QLatin1String("cut:")) return isEditable() && hasSelection() && !hidesText();
    if (action == QLatin1String("copy:")) return hasSelection() && !hidesText();
    if (action == QLatin1String("paste:")) return isEditable();
    if (action == QLatin1String("delete_:")) return isEditable() && hasSelection();
    return action == QLatin1String("selectAll:");
}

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
        // Set before anyone is told, so receivers already see isEditing() as true and a nested
        // change cannot announce a second beginning. Typing "ab" gives begin, change, change.
        editing_ = true;
        callDelegate("controlTextDidBeginEditing");
        NotificationCenter::defaultCenter().postNotificationName(ControlTextDidBeginEditingNotification, QVariant::fromValue<QObject*>(this));
    }
    callDelegate("controlTextDidChange");
    NotificationCenter::defaultCenter().postNotificationName(ControlTextDidChangeNotification, QVariant::fromValue<QObject*>(this));
}

void TextField::endEditing(int movement)
{
    // The flag is cleared before the announcements, so a handler that moves the focus away does
    // not end the same edit twice; wasEditing keeps the old state for the checks below.
    const bool wasEditing = editing_;
    editing_ = false;
    if (wasEditing) {
        callDelegate("controlTextDidEndEditing");
        NotificationCenter::defaultCenter().postNotificationName(ControlTextDidEndEditingNotification, QVariant::fromValue<QObject*>(this),
                                                                 {{TextMovementKey, movement}});
    }
    // Return sends the action even if nothing was typed, in which case no end is announced. Other
    // movements, Cancel included, need both an open edit and the setting.
    if (movement == TextMovementReturn || (wasEditing && sendsActionOnEndEditing_)) sendAction();
}

void TextField::keyPressEvent(QKeyEvent* event)
{
    const QString selector = FieldEditor::selectorForKey(event);
    if (!selector.isEmpty()) {
        // A delegate that answers true stops everything here: the edit stays open and no action is
        // sent.
        if (askDelegateToDoCommand(selector)) {
            event->accept();
            return;
        }
        const int movement = FieldEditor::movementForSelector(selector);
        if (movement >= 0) {
            endEditing(movement);
            // Return and Escape stop here, so QLineEdit does not emit returnPressed and a
            // surrounding dialog does not react to the key. Remaining keys go on to QLineEdit.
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
    // Any loss of focus ends the edit, whatever its reason, so switching windows does too. After
    // Return the flag is already off and nothing is announced again.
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
    // target_ is a weak pointer that turns null when the target is destroyed; the action is then
    // dropped silently.
    if (!action_.isEmpty() && target_) Menu::sendAction(action_, target_, this);
}

} // namespace Platform

#include "moc_TextField.cpp"
