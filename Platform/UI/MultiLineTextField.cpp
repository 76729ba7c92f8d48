#include "Platform/UI/MultiLineTextField.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/ResponderChain.h"
#include "Platform/UI/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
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
    const Qt::Alignment shown = RichText::qtAlignment(alignment);
    return shown ? shown : Qt::Alignment(Qt::AlignLeading);
}

bool isReturn(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// Lines as the editor keeps them: "\r\n" and "\r" become "\n", and so do
// paragraph separators (the document's own).
QString normalizedText(const QString& value)
{
    QString text = value;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

} // namespace MultiLineTextFieldFile

using namespace MultiLineTextFieldFile;

MultiLineTextField::MultiLineTextField(const QRectF& frame, QWidget* parent)
    : View(frame, parent), font_(Fonts::systemFontOfSize(0))
{
    backgroundColor_ = QColor(Qt::white);
    textColor_ = QColor(Qt::black);
    QWidget::setFont(font_);
    applyInteraction();
}

MultiLineTextField::~MultiLineTextField()
{
    // The editor goes with the field; its last signals must not reach a half-destroyed field.
    if (!editor_) return;
    editor_->removeEventFilter(this);
    disconnect(editor_, nullptr, this, nullptr);
}

QTextEdit* MultiLineTextField::textView() const
{
    return const_cast<MultiLineTextField*>(this)->ensureEditor();
}

QTextEdit* MultiLineTextField::ensureEditor(Qt::FocusReason reason)
{
    if (editor_) return editor_;
    auto* editor = new QTextEdit(this);
    editor->setAcceptRichText(false);
    editor->setLineWrapMode(QTextEdit::WidgetWidth);
    editor->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab leaves the field (after the delegate had its say): it never inserts a tab.
    editor->setTabChangesFocus(true);
    editor->document()->setDocumentMargin(textInset);
    editor->setFont(font_);
    editor->document()->setDefaultFont(font_);
    editor->setPlaceholderText(placeholder_);
    editor_ = editor;
    applyInteraction();
    applyFrameStyle();
    applyColors();
    applyAlignment();
    settingValue_ = true;
    editor->setPlainText(text_);
    settingValue_ = false;
    text_.clear();
    lastText_ = stringValue();
    editor->installEventFilter(this);
    connect(editor, &QTextEdit::textChanged, this, [this] { editorTextChanged(); });
    layoutEditor();
    // The field drew itself so far; the editor now covers it and takes its focus.
    unsetCursor();
    setAcceptDrops(false);
    editor->show();
    if (hasFocus()) editor->setFocus(reason);
    // From now on only the editor takes the focus, the field handing it on
    // (set before the proxy: Qt passes a field's policy on to its proxy).
    setFocusPolicy(Qt::NoFocus);
    setFocusProxy(editor);
    update();
    return editor;
}

QString MultiLineTextField::stringValue() const
{
    if (!editor_) return text_;
    // The raw text keeps non-breaking spaces; only the paragraph separators become "\n".
    QString text = editor_->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

void MultiLineTextField::setStringValue(const QString& value)
{
    const QString text = normalizedText(value);
    if (text == stringValue()) return;
    if (!editor_) {
        text_ = text;
        lastText_ = text;
        update();
        return;
    }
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
    return placeholder_;
}

void MultiLineTextField::setPlaceholderString(const QString& placeholder)
{
    placeholder_ = placeholder;
    if (editor_) editor_->setPlaceholderText(placeholder);
    else update();
}

void MultiLineTextField::setFont(const QFont& font)
{
    font_ = font;
    QWidget::setFont(font);
    if (!editor_) return update();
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
    ensureEditor();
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
    const qreal border = borderWidth();
    QTextDocument document;
    configureDocument(document);
    document.setTextWidth(std::max(1.0, std::floor(bounds.width() - 2 * border)));
    const qreal height = std::ceil(document.size().height()) + 2 * border;
    const qreal width = std::min(std::ceil(document.idealWidth()) + 2 * border, std::max(0.0, bounds.width()));
    return QSizeF(width, height);
}

void MultiLineTextField::configureDocument(QTextDocument& document) const
{
    if (editor_) {
        const QTextDocument* shown = editor_->document();
        document.setDefaultFont(shown->defaultFont());
        document.setDefaultTextOption(shown->defaultTextOption());
        document.setDocumentMargin(shown->documentMargin());
    } else {
        document.setDefaultFont(font_);
        QTextOption option;
        option.setAlignment(qtAlignment(alignment_));
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        document.setDefaultTextOption(option);
        document.setDocumentMargin(textInset);
    }
    document.setPlainText(stringValue());
}

qreal MultiLineTextField::borderWidth() const
{
    // The frame's width is the style's: a bordered field asks its editor.
    if (editor_) return editor_->frameWidth();
    return bordered_ ? textView()->frameWidth() : 0;
}

QPalette MultiLineTextField::editorPalette() const
{
    QPalette palette = editor_ ? editor_->palette() : this->palette();
    palette.setColor(QPalette::Base, drawsBackground_ ? backgroundColor_ : QColor(Qt::transparent));
    palette.setColor(QPalette::Text, textColor_);
    return palette;
}

void MultiLineTextField::paintEvent(QPaintEvent* event)
{
    View::paintEvent(event);
    if (editor_) return;
    // Without an editor (and so without a frame) the field paints what the
    // editor's viewport would: its background, the laid-out document and,
    // while the text is empty, the placeholder.
    QPainter painter(this);
    const QPalette palette = editorPalette();
    const QRect viewport = rect();
    if (drawsBackground_) painter.fillRect(viewport, palette.brush(QPalette::Base));
    QTextDocument document;
    configureDocument(document);
    document.setTextWidth(viewport.width());
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette;
    context.cursorPosition = -1;
    context.clip = QRectF(event->rect());
    painter.setClipRect(event->rect());
    document.documentLayout()->draw(&painter, context);
    if (!placeholder_.isEmpty() && document.isEmpty()) {
        painter.setPen(palette.placeholderText().color());
        painter.setFont(font());
        const int margin = int(document.documentMargin());
        painter.drawText(viewport.adjusted(margin, margin, -margin, -margin), Qt::AlignTop | Qt::TextWordWrap,
                         placeholder_);
    }
}

void MultiLineTextField::showEvent(QShowEvent* event)
{
    View::showEvent(event);
    // The frame is the editor's to draw.
    if (bordered_) ensureEditor();
}

void MultiLineTextField::focusInEvent(QFocusEvent* event)
{
    View::focusInEvent(event);
    if (editor_ || !isInteractive()) return;
    // Handed on with the reason it came with.
    ensureEditor(event->reason());
}

bool MultiLineTextField::forwardToEditor(QEvent* event)
{
    auto* mouse = static_cast<QMouseEvent*>(event);
    QWidget* viewport = editor_->viewport();
    QMouseEvent mapped(mouse->type(), viewport->mapFrom(this, mouse->position()), mouse->scenePosition(),
                       mouse->globalPosition(), mouse->button(), mouse->buttons(), mouse->modifiers(),
                       mouse->source(), mouse->pointingDevice());
    QCoreApplication::sendEvent(viewport, &mapped);
    event->setAccepted(mapped.isAccepted());
    return mapped.isAccepted();
}

void MultiLineTextField::mousePressEvent(QMouseEvent* event)
{
    // A press on a field that edits or selects goes to its editor, made now;
    // the moves and release of the same click follow it there.
    if (editor_ || isInteractive()) {
        ensureEditor();
        // A click focuses as Qt focuses the widget under the pointer (a
        // press sent in code found the field without an editor).
        if (!editor_->hasFocus() && (editor_->focusPolicy() & Qt::ClickFocus)) editor_->setFocus(Qt::MouseFocusReason);
        forwardingMouse_ = true;
        if (forwardToEditor(event)) return;
    }
    View::mousePressEvent(event);
}

void MultiLineTextField::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (forwardingMouse_ && forwardToEditor(event)) return;
    View::mouseDoubleClickEvent(event);
}

void MultiLineTextField::mouseReleaseEvent(QMouseEvent* event)
{
    const bool forwarding = forwardingMouse_;
    forwardingMouse_ = false;
    if (forwarding && forwardToEditor(event)) return;
    View::mouseReleaseEvent(event);
}

void MultiLineTextField::mouseMoveEvent(QMouseEvent* event)
{
    if (forwardingMouse_ && forwardToEditor(event)) return;
    View::mouseMoveEvent(event);
}

void MultiLineTextField::contextMenuEvent(QContextMenuEvent* event)
{
    if (!editor_ && !isInteractive()) return View::contextMenuEvent(event);
    QWidget* viewport = ensureEditor()->viewport();
    QContextMenuEvent mapped(event->reason(), viewport->mapFrom(this, event->pos()), event->globalPos(),
                             event->modifiers());
    QCoreApplication::sendEvent(viewport, &mapped);
    event->setAccepted(mapped.isAccepted());
}

void MultiLineTextField::dragEnterEvent(QDragEnterEvent* event)
{
    // Only an editable field without its editor accepts drops itself: the
    // drag goes on over the editor made now.
    if (editor_ || !editable_) return View::dragEnterEvent(event);
    QWidget* viewport = ensureEditor()->viewport();
    QDragEnterEvent mapped(viewport->mapFrom(this, event->position().toPoint()), event->possibleActions(),
                           event->mimeData(), event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(viewport, &mapped);
    event->setDropAction(mapped.dropAction());
    event->setAccepted(mapped.isAccepted());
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
    if (!editor_ || watched != editor_) return View::eventFilter(watched, event);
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
    if (!editor_) return;
    editor_->setGeometry(QRect(QPoint(0, 0), size()));
}

void MultiLineTextField::applyInteraction()
{
    Qt::TextInteractionFlags flags = Qt::NoTextInteraction;
    if (editable_) flags = Qt::TextEditorInteraction;
    else if (selectable_) flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    const Qt::FocusPolicy policy = isInteractive() ? Qt::StrongFocus : Qt::NoFocus;
    if (!editor_) {
        // The field stands in for its editor: it takes the focus and shows the text cursor.
        setFocusPolicy(policy);
        if (isInteractive()) setCursor(Qt::IBeamCursor);
        else unsetCursor();
        setAcceptDrops(editable_);
        return;
    }
    editor_->setReadOnly(!editable_);
    editor_->setTextInteractionFlags(flags);
    editor_->setFocusPolicy(policy);
    if (!editable_ && editing_) endEditing(TextMovementOther);
}

void MultiLineTextField::applyFrameStyle()
{
    if (!editor_) {
        if (bordered_ && isVisible()) ensureEditor();
        else update();
        return;
    }
    editor_->setFrameStyle(bordered_ ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void MultiLineTextField::applyColors()
{
    if (!editor_) return update();
    editor_->setPalette(editorPalette());
    editor_->setAutoFillBackground(drawsBackground_);
    editor_->viewport()->setAutoFillBackground(drawsBackground_);
}

void MultiLineTextField::applyAlignment()
{
    if (!editor_) return update();
    QTextOption option = editor_->document()->defaultTextOption();
    option.setAlignment(qtAlignment(alignment_));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor_->document()->setDefaultTextOption(option);
}

} // namespace Platform

#include "moc_MultiLineTextField.cpp"
