#pragma once

#include "Platform/UI/AttributedString.h"
#include "Platform/UI/View.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <QVariantMap>

class QTextEdit;

namespace Platform {

inline const QString TextDidBeginEditingNotification = QStringLiteral("NSTextDidBeginEditingNotification");
inline const QString TextDidChangeNotification = QStringLiteral("NSTextDidChangeNotification");
inline const QString TextDidEndEditingNotification = QStringLiteral("NSTextDidEndEditingNotification");
inline const QString TextViewDidChangeSelectionNotification = QStringLiteral("NSTextViewDidChangeSelectionNotification");

// A range of text in UTF-16 units (NSRange).
struct TextRange {
    qint64 location = 0;
    qint64 length = 0;
    qint64 end() const { return location + length; }
    bool operator==(const TextRange&) const = default;
};

// An editable view of attributed text (fonts, bold and italic, colours,
// underline, links, attachments, paragraph alignment) with AppKit's
// geometry: a flipped View whose text sits inside the text container inset,
// its lines starting a line-fragment padding (5 points) further in. The text
// wraps to the view's width and scrolls vertically inside the view when it
// is taller. A QTextEdit child (textEdit()) edits it; RichText keeps the
// attributes in its document, so attributedString() gives back exactly what
// setAttributedString() was given (see docs/ui-text.md).
//
// Changes the user makes — typing, deleting, pasting, undo, fonts and
// colours from the shared panels, the alignment actions — are announced:
// the first since the view took the focus begins editing
// ("NSTextDidBeginEditingNotification", delegate `textDidBeginEditing`),
// each is followed by "NSTextDidChangeNotification" and `textDidChange`,
// and losing the focus to another widget of its window ends editing
// ("NSTextDidEndEditingNotification", `textDidEndEditing`). Changes made in
// code (setAttributedString, setFont, setTextColor, setAlignment, ...) are
// not announced. A selection change posts
// "NSTextViewDidChangeSelectionNotification" and calls
// `textViewDidChangeSelection`. Delegate methods are optional Q_INVOKABLEs
// taking the text view: `textDidBeginEditing(QObject*)`,
// `textDidChange(QObject*)`, `textDidEndEditing(QObject*)`,
// `textViewDidChangeSelection(QObject*)`; notifications carry the text view
// as their object.
//
// As first responder (its editor focused) it answers "changeFont:" from
// the shared font panel and "changeColor:" from the shared colour panel:
// the selection's fonts are converted by the panel (a new family keeps each
// run's size and traits, a new size each run's family), the colour becomes
// the selection's text colour; with an empty selection they change the
// typing attributes; a view that is not editable ignores them. It tells
// the font panel the selection's font whenever
// the selection changes while it is first responder. A view that is not
// rich text applies them, and the alignment, to all of its text.
//
// Main thread only.
class TextView : public View {
    Q_OBJECT
    // For nib outlets.
    Q_PROPERTY(QObject* delegate READ delegate WRITE setDelegate)

public:
    explicit TextView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~TextView() override;

    bool isFlipped() const override { return true; }

    // --- Text
    AttributedString attributedString() const;
    // Replaces the text (clearing undo); the selection goes to the end.
    void setAttributedString(const AttributedString& text);
    QString string() const;
    // Replaces the text by string in the typing attributes.
    void setString(const QString& string);
    // Replaces the characters of range (clipped) by text, as code does.
    void replaceCharacters(const TextRange& range, const AttributedString& text);

    // --- Behaviour (defaults: editable, selectable, rich text)
    bool isEditable() const { return editable_; }
    void setEditable(bool editable);
    bool isSelectable() const { return selectable_; }
    void setSelectable(bool selectable);
    bool isRichText() const { return richText_; }
    // Turning rich text off gives the whole text the attributes of its
    // first character; pasted text then keeps no formats of its own.
    void setRichText(bool richText);
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool draws);
    QColor backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const QColor& color);

    // --- Geometry
    QSizeF textContainerInset() const { return inset_; }
    void setTextContainerInset(const QSizeF& inset);
    // Where the text container starts in the view (its bounds are flipped).
    QPointF textContainerOrigin() const { return QPointF(inset_.width(), inset_.height()); }
    static constexpr qreal lineFragmentPadding = 5;

    // --- Selection and typing
    TextRange selectedRange() const;
    // Clipped to the text.
    void setSelectedRange(const TextRange& range);
    Q_INVOKABLE void selectAll(QObject* sender);
    // The attributes typed text takes: those of the character before the
    // insertion point until set. Setting them applies to an empty selection
    // only, until the insertion point moves.
    QVariantMap typingAttributes() const;
    void setTypingAttributes(const QVariantMap& attributes);

    // --- Attributes set in code (not announced)
    // The font, colour and alignment of the first character (the typing
    // attributes' for an empty text).
    QFont font() const;
    QColor textColor() const;
    TextAlignment alignment() const;
    // The whole text and the typing attributes.
    void setFont(const QFont& font);
    void setTextColor(const QColor& color);
    void setFont(const QFont& font, const TextRange& range);
    void setTextColor(const QColor& color, const TextRange& range);
    // The paragraphs range touches.
    void setAlignment(TextAlignment alignment, const TextRange& range);
    // The font runs without a font attribute show in (Helvetica 12, as
    // attributed strings draw them).
    static QFont defaultFont();

    // --- Delegate (held weakly)
    QObject* delegate() const { return delegate_; }
    void setDelegate(QObject* delegate) { delegate_ = delegate; }

    // --- Actions (sender: the panel or menu item)
    Q_INVOKABLE void changeFont(QObject* sender);
    Q_INVOKABLE void changeColor(QObject* sender);
    Q_INVOKABLE void alignLeft(QObject* sender);
    Q_INVOKABLE void alignRight(QObject* sender);
    Q_INVOKABLE void alignCenter(QObject* sender);
    Q_INVOKABLE void alignJustified(QObject* sender);

    // The editor (owned by the view, filling it).
    QTextEdit* textEdit() const { return editor_; }
    bool isEditing() const { return editing_; }
    // Whether the view's editor is the key window's first responder.
    bool isFirstResponder() const;

Q_SIGNALS:
    // After every change the user made (with the delegate call and notification).
    void textDidChange();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qint64 textLength() const;
    void documentChanged();
    void selectionChanged();
    void endEditing();
    void applyInteraction();
    void applyColors();
    void applyInset();
    // The range the panels and alignment act on: the selection, or the whole
    // text when not rich.
    TextRange targetRange() const;
    void changeSelectionAttributes(const std::function<QVariantMap(const QVariantMap&)>& change);
    void alignSelection(TextAlignment alignment);
    void align(TextAlignment alignment, const TextRange& range);
    void updateFontPanel();
    void callDelegate(const char* method);

    QTextEdit* editor_ = nullptr;
    QPointer<QObject> delegate_;
    QSizeF inset_{0, 0};
    QColor backgroundColor_ = Qt::white;
    bool drawsBackground_ = true;
    bool editable_ = true;
    bool selectable_ = true;
    bool richText_ = true;
    bool editing_ = false;
    int codeChanges_ = 0;        // changes made in code under way (not announced)
    TextRange lastSelection_;
};

} // namespace Platform
