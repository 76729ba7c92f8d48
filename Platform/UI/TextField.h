#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>

class QKeyEvent;

namespace Platform {

class MenuItem;

inline const QString ControlTextDidBeginEditingNotification = QStringLiteral("NSControlTextDidBeginEditingNotification");
inline const QString ControlTextDidChangeNotification = QStringLiteral("NSControlTextDidChangeNotification");
inline const QString ControlTextDidEndEditingNotification = QStringLiteral("NSControlTextDidEndEditingNotification");
// userInfo key of the end notification: how editing ended (TextMovement values).
inline const QString TextMovementKey = QStringLiteral("NSTextMovement");

enum TextMovement { TextMovementOther = 0, TextMovementReturn = 0x10, TextMovementTab = 0x11, TextMovementBacktab = 0x12,
                    TextMovementCancel = 0x17 };

// What the text fields (TextField, MultiLineTextField) share as field editors.
namespace FieldEditor {
// The command a key stands for: Return and Enter "insertNewline:", Escape
// "cancelOperation:", Tab "insertTab:", Backtab "insertBacktab:", Up
// "moveUp:", Down "moveDown:"; empty for every other key.
QString selectorForKey(const QKeyEvent* event);
// The movement with which a command ends editing; -1 for commands that do not.
int movementForSelector(const QString& selector);
// The delegate's answer to `bool doCommandBySelector(QObject* control, QString
// selector)`; false when there is no delegate or it does not answer it.
bool askDelegateToDoCommand(QObject* delegate, QObject* control, const QString& selector);
// Calls the delegate's `method(QObject*)` with control when it answers it.
void callDelegate(QObject* delegate, const char* method, QObject* control);
// The text editor through which a first responder edits: the responder
// itself when it is a QLineEdit, QTextEdit or QPlainTextEdit; the line edit
// of an editable combo box or of a spin box, which keep the focus themselves
// and hand the keys to it; null for anything else.
QWidget* textEditorOf(QObject* responder);
} // namespace FieldEditor

// The Edit menu's text commands for one text editor (see
// FieldEditor::textEditorOf): cut:, copy:, paste:, delete_: and selectAll:,
// each with its item's validation. Cut and delete need a selection in an
// editable editor, copy a selection that is not a password's, paste an
// editable editor; select all is always there. The responder chain puts the
// editor's responder right behind a first responder that edits text, so
// these commands act on the field being edited before anything further up
// the chain answers them. Made on first use as a child of its editor.
class FieldEditorResponder : public QObject {
    Q_OBJECT

public:
    static FieldEditorResponder* forEditor(QWidget* editor);
    QWidget* editor() const { return editor_; }

    Q_INVOKABLE void cut(QObject* sender);
    Q_INVOKABLE void copy(QObject* sender);
    Q_INVOKABLE void paste(QObject* sender);
    Q_INVOKABLE void delete_(QObject* sender);
    Q_INVOKABLE void selectAll(QObject* sender);
    Q_INVOKABLE bool validateMenuItem(Platform::MenuItem* item);

private:
    explicit FieldEditorResponder(QWidget* editor);
    bool hasSelection() const;
    bool isEditable() const;
    bool hidesText() const;

    QWidget* editor_;
};

// The delegate, target and action of a text field (both held weakly) and
// whether the action goes at any end of an edit; when each is used is the
// field's own.
class FieldEditorSettings {
public:
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }
    QObject* target() const { return target_; }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }
    bool sendsActionOnEndEditing() const { return sendsActionOnEndEditing_; }
    void setSendsActionOnEndEditing(bool on) { sendsActionOnEndEditing_ = on; }

protected:
    ~FieldEditorSettings() = default;

    QPointer<QObject> delegate_;
    QPointer<QObject> target_;
    QString action_;
    bool sendsActionOnEndEditing_ = false;
};

// A one-line text field with the classic field-editor behaviour:
// - editing begins with the first change the user makes after the field took
//   the focus ("NSControlTextDidBeginEditingNotification", delegate
//   `controlTextDidBeginEditing`), every change is announced (`…DidChange`),
//   and editing ends on Return, Tab, Backtab or when the field loses the focus
//   (`…DidEndEditing`, with the movement under "NSTextMovement");
// - keys that stand for commands reach the delegate first as
//   `doCommandBySelector(control, selector)` — Return "insertNewline:", Escape
//   "cancelOperation:", Tab "insertTab:", Backtab "insertBacktab:", Up
//   "moveUp:", Down "moveDown:" — and a delegate answering true has handled it;
// - Return (when the delegate did not handle it) sends the action to the
//   target with the field as sender, as does ending the edit another way when
//   sendsActionOnEndEditing is on.
// Delegate methods are optional Q_INVOKABLEs: `controlTextDidBeginEditing(QObject*)`,
// `controlTextDidChange(QObject*)`, `controlTextDidEndEditing(QObject*)` (the
// field as argument) and `bool doCommandBySelector(QObject* control, QString selector)`.
class TextField : public QLineEdit, public FieldEditorSettings {
    Q_OBJECT

public:
    explicit TextField(QWidget* parent = nullptr);

    QString stringValue() const { return text(); }
    void setStringValue(const QString& value);

    // The field editor while the user edits the field (the field itself), else null.
    QObject* currentEditor() { return editing_ ? this : nullptr; }
    bool isEditing() const { return editing_; }
    // Ends editing as the given movement would (Return commits, Cancel too).
    void endEditing(int movement = TextMovementOther);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void userChangedText();
    bool askDelegateToDoCommand(const QString& selector);
    void callDelegate(const char* method);
    void sendAction();

    bool editing_ = false;
};

} // namespace Platform
