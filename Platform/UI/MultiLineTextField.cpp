#include "Platform/UI/MultiLineTextField.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/ResponderChain.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace Platform {

namespace MultiLineTextFieldFile {

// Between the border and the text, on every side (the cell's inset).
constexpr qreal textInset = 2;

Qt::Alignment qtAlignment(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Left: return Qt::AlignLeft | Qt::AlignAbsolute;
    case TextAlignment::Right: return Qt::AlignRight | Qt::AlignAbsolute;
    case TextAlignment::Center: return Qt::AlignHCenter;
    case TextAlignment::Justified: return Qt::AlignJustify;
    case TextAlignment::Natural: break;
    }
    return Qt::AlignLeading;
}

bool isReturn(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

} // namespace MultiLineTextFieldFile

using namespace MultiLineTextFieldFile;

MultiLineTextField::MultiLineTextField(const QRectF& frame, QWidget* parent)
    : View(frame, parent), font_(Fonts::systemFontOfSize(0))
{
    editor_ = new QTextEdit(this);
    editor_->setAcceptRichText(false);
    editor_->setLineWrapMode(QTextEdit::WidgetWidth);
    editor_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the field (after the delegate had its say): it never inserts a tab.
    editor_->setTabChangesFocus(true);
    editor_->document()->setDocumentMargin(textInset);
    editor_->installEventFilter(this);
    setFocusProxy(editor_);
    backgroundColor_ = QColor(Qt::white);
    textColor_ = QColor(Qt::black);
    setFont(font_);
    applyInteraction();
    applyFrameStyle();
    applyColors();
    applyAlignment();
    connect(editor_, &QTextEdit::textChanged, this, [this] { editorTextChanged(); });
    layoutEditor();
}

MultiLineTextField::~MultiLineTextField()
{
    // The editor goes with the field; its last signals must not reach a half-destroyed field.
    editor_->removeEventFilter(this);
    disconnect(editor_, nullptr, this, nullptr);
}

QString MultiLineTextField::stringValue() const
{
    // The raw text keeps non-breaking spaces; only the paragraph separators become "\n".
    QString text = editor_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void MultiLineTextField::setStringValue(const QString& value)
{
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text == stringValue()) return;
    settingValue_ = true;
    editor_->setPlainText(text);
    settingValue_ = false;
    lastText_ = stringValue();
}

void MultiLineTextField::setEditable(bool editable)
{
    editable_ = editable;
    applyInteraction();
}

void MultiLineTextField::setSelectable(bool selectable)
{
    selectable_ = selectable;
    applyInteraction();
}

void MultiLineTextField::setBordered(bool bordered)
{
    bordered_ = bordered;
    applyFrameStyle();
}

void MultiLineTextField::setDrawsBackground(bool draws)
{
    drawsBackground_ = draws;
    applyColors();
}

void MultiLineTextField::setBackgroundColor(const QColor& color)
{
    backgroundColor_ = color;
    applyColors();
}

QString MultiLineTextField::placeholderString() const
{
    return editor_->placeholderText();
}

void MultiLineTextField::setPlaceholderString(const QString& placeholder)
{
    editor_->setPlaceholderText(placeholder);
}

void MultiLineTextField::setFont(const QFont& font)
{
    font_ = font;
    QWidget::setFont(font);
    editor_->setFont(font);
    editor_->document()->setDefaultFont(font);
}

void MultiLineTextField::setTextColor(const QColor& color)
{
    textColor_ = color;
    applyColors();
}

void MultiLineTextField::setAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
    applyAlignment();
}

QObject* MultiLineTextField::currentEditor() const
{
    return editing_ ? editor_ : nullptr;
}

void MultiLineTextField::endEditing(int movement)
{
    const bool wasEditing = editing_;
    editing_ = false;
    if (wasEditing) {
        FieldEditor::callDelegate(delegate_, "controlTextDidEndEditing", this);
        NotificationCenter::defaultCenter().postNotificationName(ControlTextDidEndEditingNotification,
                                                                 QVariant::fromValue<QObject*>(this),
                                                                 {{TextMovementKey, movement}});
    }
    if (movement == TextMovementReturn || (wasEditing && sendsActionOnEndEditing_)) sendAction();
}

void MultiLineTextField::insertNewlineIgnoringFieldEditor()
{
    if (!editable_) return;
    QTextCursor cursor = editor_->textCursor();
    // One edit block: the replaced selection and the break undo together.
    cursor.beginEditBlock();
    cursor.insertText(QStringLiteral("\n"));
    cursor.endEditBlock();
    editor_->setTextCursor(cursor);
    editor_->ensureCursorVisible();
}

QSizeF MultiLineTextField::cellSizeForBounds(const QRectF& bounds) const
{
    // Laid out as the editor lays out its document: the same font, options
    // and margin, at the width its viewport would have (whole pixels).
    const qreal border = editor_->frameWidth();
    const QTextDocument* shown = editor_->document();
    QTextDocument document;
    document.setDefaultFont(shown->defaultFont());
    document.setDefaultTextOption(shown->defaultTextOption());
    document.setDocumentMargin(shown->documentMargin());
    document.setPlainText(stringValue());
    document.setTextWidth(std::max(1.0, std::floor(bounds.width() - 2 * border)));
    const qreal height = std::ceil(document.size().height()) + 2 * border;
    const qreal width = std::min(std::ceil(document.idealWidth()) + 2 * border, std::max(0.0, bounds.width()));
    return QSizeF(width, height);
}

void MultiLineTextField::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    View::resizeSubviewsWithOldSize(oldSize);
    layoutEditor();
}

void MultiLineTextField::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    layoutEditor();
}

bool MultiLineTextField::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != editor_) return View::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        // Seen before the editor, so before Qt's own Tab handling.
        return handleKeyPress(static_cast<QKeyEvent*>(event));
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (editing_ && reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            endEditing(TextMovementOther);
        break;
    }
    default: break;
    }
    return false;
}

bool MultiLineTextField::handleKeyPress(QKeyEvent* event)
{
    if (!editable_) return false;
    if (isReturn(event) && (event->modifiers() & Qt::AltModifier)) {
        insertNewlineIgnoringFieldEditor();
        return true;
    }
    const QString selector = FieldEditor::selectorForKey(event);
    if (selector.isEmpty()) return false;
    if (FieldEditor::askDelegateToDoCommand(delegate_, this, selector)) return true;
    const int movement = FieldEditor::movementForSelector(selector);
    if (movement < 0) return false; // moveUp:, moveDown: move the cursor
    endEditing(movement);
    // Tab and Backtab go on to the editor, which hands the focus on.
    return movement == TextMovementReturn || movement == TextMovementCancel;
}

void MultiLineTextField::editorTextChanged()
{
    if (settingValue_) return;
    // textChanged also comes for changes of format only.
    const QString text = stringValue();
    if (text == lastText_) return;
    lastText_ = text;
    userChangedText();
}

void MultiLineTextField::userChangedText()
{
    if (!editing_) {
        editing_ = true;
        FieldEditor::callDelegate(delegate_, "controlTextDidBeginEditing", this);
        NotificationCenter::defaultCenter().postNotificationName(ControlTextDidBeginEditingNotification,
                                                                 QVariant::fromValue<QObject*>(this));
    }
    FieldEditor::callDelegate(delegate_, "controlTextDidChange", this);
    NotificationCenter::defaultCenter().postNotificationName(ControlTextDidChangeNotification,
                                                             QVariant::fromValue<QObject*>(this));
    Q_EMIT textEdited(lastText_);
}

void MultiLineTextField::sendAction()
{
    if (!action_.isEmpty()) ResponderChain::sendAction(action_, target_, this);
}

void MultiLineTextField::layoutEditor()
{
    editor_->setGeometry(QRect(QPoint(0, 0), size()));
}

void MultiLineTextField::applyInteraction()
{
    Qt::TextInteractionFlags flags = Qt::NoTextInteraction;
    if (editable_) flags = Qt::TextEditorInteraction;
    else if (selectable_) flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    editor_->setReadOnly(!editable_);
    editor_->setTextInteractionFlags(flags);
    editor_->setFocusPolicy(editable_ || selectable_ ? Qt::StrongFocus : Qt::NoFocus);
    if (!editable_ && editing_) endEditing(TextMovementOther);
}

void MultiLineTextField::applyFrameStyle()
{
    editor_->setFrameStyle(bordered_ ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void MultiLineTextField::applyColors()
{
    QPalette palette = editor_->palette();
    palette.setColor(QPalette::Base, drawsBackground_ ? backgroundColor_ : QColor(Qt::transparent));
    palette.setColor(QPalette::Text, textColor_);
    editor_->setPalette(palette);
    editor_->setAutoFillBackground(drawsBackground_);
    editor_->viewport()->setAutoFillBackground(drawsBackground_);
}

void MultiLineTextField::applyAlignment()
{
    QTextOption option = editor_->document()->defaultTextOption();
    option.setAlignment(qtAlignment(alignment_));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor_->document()->setDefaultTextOption(option);
}

} // namespace Platform

#include "moc_MultiLineTextField.cpp"
