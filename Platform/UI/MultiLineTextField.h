#pragma once

#include "Platform/UI/AttributedString.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>

class QTextEdit;

namespace Platform {

// An editable text field that wraps its text at word boundaries over as many
// lines as it needs, without scroll bars: the multi-line sibling of TextField,
// placed like any View (frame, autoresizing mask).
//
// It answers the same delegate calls and posts the same notifications as
// TextField, with the field (as QObject*) as their object:
// - editing begins with the first change the user makes — typing, pasting,
//   a newline inserted by insertNewlineIgnoringFieldEditor — not with a value
//   set in code ("NSControlTextDidBeginEditingNotification",
//   `controlTextDidBeginEditing`); every such change is announced
//   (`…DidChange`, then the signal textEdited);
// - editing ends on Return, Tab, Backtab, Escape or when the field loses the
//   focus to another widget of its window (`…DidEndEditing`, with the
//   movement under "NSTextMovement"); a context menu or another window taking
//   the focus does not end it;
// - command keys reach the delegate first as `doCommandBySelector(control,
//   selector)`: Return "insertNewline:", Escape "cancelOperation:", Tab
//   "insertTab:", Backtab "insertBacktab:", Up "moveUp:", Down "moveDown:";
//   a delegate answering true has handled the key. Otherwise Return ends
//   editing (and sends the action), Escape ends it as a cancel, Tab and
//   Backtab end it and move the focus on, Up and Down move the cursor.
// So Return ends editing, exactly like the one-line field, unless the
// delegate answers "insertNewline:" by calling insertNewlineIgnoringFieldEditor()
// and returning true. Alt+Return (the option key) inserts a newline without
// asking anyone.
//
// The text is edited by a QTextEdit child filling the field (textView());
// currentEditor() answers it while an edit is in progress. The field makes
// that editor only when it is needed — when it gets the keyboard focus (a
// click, the Tab key, makeFirstResponder), when a press, a context menu or a
// drag reaches it, when a line break is inserted, or when textView() is
// asked — and keeps it from then on. Until then the field draws its text
// itself, in the editor's font, colours, alignment, margin and line
// breaking, so a page of many fields costs no editor per field; a bordered
// field makes its editor when it is shown, for the frame. A field that is
// neither editable nor selectable takes no focus.
//
// Delegate methods are optional Q_INVOKABLEs, as for TextField:
// `controlTextDidBeginEditing(QObject*)`, `controlTextDidChange(QObject*)`,
// `controlTextDidEndEditing(QObject*)` and
// `bool doCommandBySelector(QObject* control, QString selector)`.
// Main thread only.
class MultiLineTextField : public View, public FieldEditorSettings {
    Q_OBJECT

public:
    explicit MultiLineTextField(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~MultiLineTextField() override;

    // Lines are separated by "\n" ("\r\n" and "\r" given to setStringValue
    // become "\n"). A value set in code begins no editing and sends nothing;
    // set while the user edits, it replaces the text and the edit goes on.
    QString stringValue() const;
    void setStringValue(const QString& value);

    // --- Appearance (defaults: editable, selectable, bordered, drawing a
    // white background, the system font, black text, natural alignment).
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable);
    bool isBordered() const { return bordered_; }
    void setBordered(bool bordered);
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);
    // Shown in grey while the text is empty.
    QString placeholderString() const;
    void setPlaceholderString(const QString& placeholder);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor textColor() const { return textColor_; }
    void setTextColor(const QColor& color);
    TextAlignment alignment() const { return alignment_; }
    void setAlignment(TextAlignment alignment);

    // --- Delegate, target and action (FieldEditorSettings). The action goes
    // to the target with the field as sender on Return, and on any other end
    // of an edit when sendsActionOnEndEditing is on; without a target it goes
    // up the responder chain.

    // --- Editing
    // The widget that shows and edits the text (owned by the field), made
    // on the first call when the field has none yet.
    QTextEdit* textView() const;
    // Whether the editor has been made (it is never taken away again).
    bool hasTextView() const { return editor_ != nullptr; }
    // The editor while the user edits the field, else null.
    QObject* currentEditor() const;
    bool isEditing() const { return editing_; }
    // Ends editing as the given movement would (Return also sends the action
    // when nothing was edited, as TextField does).
    void endEditing(int movement = TextMovementOther);
    // Inserts a line break at the cursor, replacing the selection, as one
    // undoable step that is a user change (it begins editing when none is in
    // progress). Does nothing in a field that is not editable.
    void insertNewlineIgnoringFieldEditor();

    // The size the text needs when wrapped to bounds' width: its lines in the
    // field's font and layout plus the border, in whole points. The height is
    // not limited by bounds' height; an empty text needs one line. The width
    // is the widest line's (with the border), at most bounds' width. A field
    // given this size shows every line without scrolling.
    QSizeF cellSizeForBounds(const QRectF& bounds) const;

Q_SIGNALS:
    // After every change the user made (never for setStringValue).
    void textEdited(const QString& text);

protected:
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;

private:
    // Makes the editor (once) and hands it every setting and the text.
    QTextEdit* ensureEditor(Qt::FocusReason reason = Qt::OtherFocusReason);
    bool isInteractive() const { return editable_ || selectable_; }
    // Hands a mouse event that reached the field itself to the editor's viewport.
    bool forwardToEditor(QEvent* event);
    // The text and options laid out as the editor lays out its document.
    void configureDocument(class QTextDocument& document) const;
    qreal borderWidth() const;
    QPalette editorPalette() const;
    bool handleKeyPress(class QKeyEvent* event);
    void editorTextChanged();
    void userChangedText();
    bool askDelegateToDoCommand(const QString& selector);
    void callDelegate(const char* method);
    void sendAction();
    void layoutEditor();
    void applyInteraction();
    void applyFrameStyle();
    void applyColors();
    void applyAlignment();

    QTextEdit* editor_ = nullptr;
    QString text_;        // the value while there is no editor
    QString placeholder_;
    bool forwardingMouse_ = false; // a press reached the field before its editor existed
    bool editing_ = false;
    bool settingValue_ = false;   // the text is being set in code
    QString lastText_;            // the text as last seen, to tell changes of the text from other changes
    bool editable_ = true;
    bool selectable_ = true;
    bool bordered_ = true;
    bool drawsBackground_ = true;
    QColor backgroundColor_;
    QFont font_;
    QColor textColor_;
    TextAlignment alignment_ = TextAlignment::Natural;
};

} // namespace Platform
