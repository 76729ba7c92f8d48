/*
 * Builds a text view around a QTextEdit, with RichText translating between attributed strings and
 * the editor's document. The document's contentsChanged signal leads to documentChanged, which
 * announces a change unless codeChanges_ is above zero; setters used by code hold a CodeChange
 * while they work, and actions such as changeFont or alignLeft run without one. The first
 * announced change sets editing_, which endEditing clears when focus is lost or the view stops
 * being editable. Cursor signals lead to selectionChanged, which drops repeats, announces the new
 * range and keeps the font panel in step.
 */
#include "Platform/UI/TextView.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/ColorPanel.h"
#include "Platform/UI/FontPanel.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/RichText.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

#include <QFocusEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFrame>

#include <algorithm>

namespace Platform {

namespace TextViewFile {

// Copied text keeps every attribute in its stored form beside Qt's own forms.
const QString kAttributedTextMimeType = QStringLiteral("application/x-orvanta-attributed-text");

// Counts a change made in code for as long as it runs.
class CodeChange {
public:
    // A count lets scopes nest where a flag would not: the TextView constructor raises it to 1,
    // applyInset inside it to 2, and leaving applyInset brings it back to 1, so the outer change
    // is still covered.
    explicit CodeChange(int& counter) : counter_(counter) { ++counter_; }
    ~CodeChange() { --counter_; }
    // A copy would lower the counter on destruction without ever having raised it.
    CodeChange(const CodeChange&) = delete;
    CodeChange& operator=(const CodeChange&) = delete;

private:
    int& counter_;
};

// Carries attributes unchanged through copy and paste by writing, accepting and reading the stored
// form, and leaves the rest to QTextEdit. It asks the view about rich text at the moment of a copy
// or paste, so setRichText takes effect at once.
class TextViewEditor : public QTextEdit {
public:
    explicit TextViewEditor(TextView* view) : QTextEdit(view), view_(view) {}

protected:
    QMimeData* createMimeDataFromSelection() const override
    {
        QMimeData* qtData = QTextEdit::createMimeDataFromSelection();
        const QTextCursor cursor = textCursor();
        // A plain view, or a copy without a selection, gets Qt's data as it is, with no stored
        // form added.
        if (!qtData || !view_->isRichText() || !cursor.hasSelection()) return qtData;
        // Qt's own data names a fixed list of forms: the copy goes out in a
        // plain one that names the stored form too (other programs take
        // the plain text and HTML).
        auto* data = new QMimeData;
        data->setText(qtData->text());
        data->setHtml(qtData->html());
        // The text and HTML have been copied out by now, and Qt's object was ours to free; the
        // caller takes over the new one.
        delete qtData;
        const AttributedString copied = RichText::attributedSubstring(document(), cursor.selectionStart(),
                                                                      cursor.selectionEnd() - cursor.selectionStart());
        data->setData(kAttributedTextMimeType, copied.dataRepresentation());
        return data;
    }

    bool canInsertFromMimeData(const QMimeData* source) const override
    {
        return source->hasFormat(kAttributedTextMimeType) || QTextEdit::canInsertFromMimeData(source);
    }

    // No CodeChange is held here, so a paste is announced like typing. When the stored form is
    // missing or cannot be read back, the paste falls through to Qt's own handling.
    void insertFromMimeData(const QMimeData* source) override
    {
        if (view_->isRichText() && source->hasFormat(kAttributedTextMimeType)) {
            if (const std::optional<AttributedString> text = AttributedString::fromData(source->data(kAttributedTextMimeType))) {
                QTextCursor cursor = textCursor();
                const qint64 start = cursor.selectionStart();
                RichText::replaceCharacters(document(), start, cursor.selectionEnd() - start, *text);
                // Puts the insertion point behind the pasted text: pasting 3 characters over
                // positions 4 to 9 leaves it at 7.
                cursor.setPosition(int(start + text->length()));
                setTextCursor(cursor);
                ensureCursorVisible();
                return;
            }
        }
        QTextEdit::insertFromMimeData(source);
    }

private:
    TextView* view_;
};

// Changes the alignment and keeps the other fields of an existing paragraph style. A missing
// value, or one of another type, starts from a default ParagraphStyle.
ParagraphStyle withAlignment(const QVariant& style, TextAlignment alignment)
{
    ParagraphStyle result =
        style.metaType() == QMetaType::fromType<ParagraphStyle>() ? style.value<ParagraphStyle>() : ParagraphStyle();
    result.alignment = alignment;
    return result;
}

} // namespace TextViewFile

using namespace TextViewFile;

// The order matters: the apply methods use editor_, so it is created first, and the signals are
// connected last, when the initial fonts, margins and colours are already in place.
TextView::TextView(const QRectF& frame, QWidget* parent) : View(frame, parent)
{
    CodeChange setup(codeChanges_);
    editor_ = new TextViewEditor(this);
    editor_->setFrameStyle(QFrame::NoFrame);
    editor_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    editor_->setLineWrapMode(QTextEdit::WidgetWidth);
    editor_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    editor_->setAcceptRichText(true);
    editor_->setFont(defaultFont());
    editor_->document()->setDefaultFont(defaultFont());
    editor_->setGeometry(rect());
    applyInset();
    applyColors();
    applyInteraction();
    editor_->installEventFilter(this);
    connect(editor_->document(), &QTextDocument::contentsChanged, this, [this] { documentChanged(); });
    connect(editor_, &QTextEdit::cursorPositionChanged, this, [this] { selectionChanged(); });
    connect(editor_, &QTextEdit::selectionChanged, this, [this] { selectionChanged(); });
    setFocusProxy(editor_);
}

TextView::~TextView()
{
    // The editor goes with the view; its last signals must not reach a half-destroyed view.
    editor_->removeEventFilter(this);
    disconnect(editor_, nullptr, this, nullptr);
    disconnect(editor_->document(), nullptr, this, nullptr);
}

QFont TextView::defaultFont()
{
    return Fonts::fontWithName(QStringLiteral("Helvetica"), 12);
}

// MARK: - Text

AttributedString TextView::attributedString() const
{
    return RichText::attributedString(editor_->document());
}

void TextView::setAttributedString(const AttributedString& text)
{
    {
        CodeChange change(codeChanges_);
        RichText::setAttributedString(editor_->document(), text);
        // Without this, undo could bring back pieces of the replaced text.
        editor_->document()->clearUndoRedoStacks();
    }
    // The counter silences text announcements but not selection ones, so moving the cursor to the
    // end is still reported when the range differs from the last one.
    QTextCursor cursor = editor_->textCursor();
    cursor.movePosition(QTextCursor::End);
    editor_->setTextCursor(cursor);
}

QString TextView::string() const
{
    return attributedString().string();
}

qint64 TextView::textLength() const
{
    // Qt counts the paragraph separator that ends the last block: "abc" has a characterCount of 4
    // and a length of 3, and an empty document gives 1 - 1 = 0.
    return qint64(editor_->document()->characterCount()) - 1;
}

void TextView::setString(const QString& string)
{
    // The typing attributes are read before the old text is replaced, so the new string takes the
    // look in force at the old insertion point.
    setAttributedString(AttributedString(string, typingAttributes()));
}

void TextView::replaceCharacters(const TextRange& range, const AttributedString& text)
{
    // Qt emits contentsChanged as the edit completes, so the counter has to stay raised until the
    // replacement returns.
    CodeChange change(codeChanges_);
    RichText::replaceCharacters(editor_->document(), range.location, range.length, text);
}

// MARK: - Behaviour

void TextView::setEditable(bool editable)
{
    editable_ = editable;
    applyInteraction();
}

void TextView::setSelectable(bool selectable)
{
    selectable_ = selectable;
    applyInteraction();
}

void TextView::setRichText(bool richText)
{
    richText_ = richText;
    editor_->setAcceptRichText(richText);
    // Turning rich text on leaves the text as it stands, and an empty text has no first character
    // to take a look from.
    if (richText || textLength() == 0) return;
    // One look for the whole text: its first character's.
    const QVariantMap first = RichText::attributesAtIndex(editor_->document(), 0);
    {
        CodeChange change(codeChanges_);
        RichText::changeAttributes(editor_->document(), 0, textLength(),
                                   [&first](const QVariantMap&) { return first; });
    }
    // Text typed next should match the unified text; with a selection present this call does
    // nothing.
    setTypingAttributes(first);
}

void TextView::setDrawsBackground(bool draws)
{
    drawsBackground_ = draws;
    applyColors();
}

void TextView::setBackgroundColor(const QColor& color)
{
    backgroundColor_ = color;
    applyColors();
}

// Editable takes precedence over selectable: an editable view with selectable_ false still allows
// selection, since Qt's editor interaction includes it.
void TextView::applyInteraction()
{
    Qt::TextInteractionFlags flags = Qt::NoTextInteraction;
    if (editable_) flags = Qt::TextEditorInteraction;
    else if (selectable_) flags = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard | Qt::LinksAccessibleByMouse;
    // setReadOnly resets the interaction flags to Qt's own choice, so it has to come before
    // setTextInteractionFlags. The other way round, a view that is neither editable nor selectable
    // would become selectable again.
    editor_->setReadOnly(!editable_);
    editor_->setTextInteractionFlags(flags);
    editor_->setFocusPolicy(editable_ || selectable_ ? Qt::StrongFocus : Qt::NoFocus);
    // A view that can no longer be edited closes a session still open, so listeners get the end
    // that matches the beginning they saw.
    if (!editable_ && editing_) endEditing();
}

void TextView::applyColors()
{
    QPalette palette = editor_->palette();
    // backgroundColor_ is kept while the background is off, so turning drawing back on restores
    // the colour.
    palette.setColor(QPalette::Base, drawsBackground_ ? backgroundColor_ : QColor(Qt::transparent));
    // Text without a colour of its own shows in black whatever the system palette says, which
    // agrees with what textColor() returns for it.
    palette.setColor(QPalette::Text, Qt::black);
    editor_->setPalette(palette);
    editor_->viewport()->setAutoFillBackground(drawsBackground_);
}

// MARK: - Geometry

void TextView::setTextContainerInset(const QSizeF& inset)
{
    inset_ = inset;
    applyInset();
}

void TextView::applyInset()
{
    // A margin change makes the document emit contentsChanged, which would otherwise pass for an
    // edit by the user.
    CodeChange change(codeChanges_);
    QTextDocument* document = editor_->document();
    // Margins are undoable format changes; before any edit they are kept out of the undo history.
    const bool quiet = !document->isUndoAvailable() && !document->isRedoAvailable();
    // Switching undo off also empties the undo and redo stacks, so this is done when both are
    // empty and there is no history to lose.
    if (quiet) document->setUndoRedoEnabled(false);
    QTextFrameFormat format = document->rootFrame()->frameFormat();
    // setMargin overwrites all four side margins, so it must come before they are set.
    format.setMargin(0);
    // The padding is added at the sides and not above or below: an inset of 10 by 8 gives left and
    // right margins of 15 and top and bottom margins of 8.
    format.setLeftMargin(inset_.width() + lineFragmentPadding);
    format.setRightMargin(inset_.width() + lineFragmentPadding);
    format.setTopMargin(inset_.height());
    format.setBottomMargin(inset_.height());
    document->rootFrame()->setFrameFormat(format);
    if (quiet) document->setUndoRedoEnabled(true);
}

void TextView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    editor_->setGeometry(rect());
}

void TextView::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    View::resizeSubviewsWithOldSize(oldSize);
    // Set after the base class has laid out the subviews, so the editor ends up filling the view
    // whatever size it was given there.
    editor_->setGeometry(rect());
}

// MARK: - Selection and typing

TextRange TextView::selectedRange() const
{
    const QTextCursor cursor = editor_->textCursor();
    // The range runs from the lower position to the higher one, whichever way the selection was
    // dragged.
    return TextRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void TextView::setSelectedRange(const TextRange& range)
{
    const qint64 length = textLength();
    const qint64 start = std::clamp<qint64>(range.location, 0, length);
    // The end is worked out from the unclipped location: in a text of 10, location 8 with length 5
    // selects 8 to 10, and location -3 with length 5 selects 0 to 2. A negative length counts as
    // zero, and using start as the lower limit keeps the end from falling before it.
    const qint64 end = std::clamp<qint64>(range.location + std::max<qint64>(0, range.length), start, length);
    QTextCursor cursor = editor_->textCursor();
    cursor.setPosition(int(start));
    cursor.setPosition(int(end), QTextCursor::KeepAnchor);
    editor_->setTextCursor(cursor);
}

void TextView::selectAll(QObject*)
{
    editor_->selectAll();
}

QVariantMap TextView::typingAttributes() const
{
    return RichText::attributes(editor_->currentCharFormat(), editor_->document());
}

void TextView::setTypingAttributes(const QVariantMap& attributes)
{
    // Qt applies a format set with a selection to the selection.
    if (editor_->textCursor().hasSelection()) return;
    editor_->setCurrentCharFormat(RichText::charFormat(attributes, editor_->document()));
}

void TextView::selectionChanged()
{
    const TextRange range = selectedRange();
    // A single cursor move can raise both connected editor signals, and this lets one of them
    // through. The range is stored before the delegate is called, so a delegate that moves the
    // selection itself is compared with the current range and not a stale one.
    if (range == lastSelection_) return;
    lastSelection_ = range;
    callDelegate("textViewDidChangeSelection");
    NotificationCenter::defaultCenter().postNotificationName(TextViewDidChangeSelectionNotification,
                                                             QVariant::fromValue<QObject*>(this));
    updateFontPanel();
}

// MARK: - Attributes set in code

QFont TextView::font() const
{
    // An empty text has no first character, so the typing attributes stand in for it.
    const QVariantMap attributes = textLength() == 0 ? typingAttributes()
                                                                 : RichText::attributesAtIndex(editor_->document(), 0);
    const QVariant font = attributes.value(AttributeName::Font);
    // The type is matched exactly, so a string or other value that QVariant could convert to a
    // font gives the default font instead.
    return font.metaType() == QMetaType::fromType<QFont>() ? font.value<QFont>() : defaultFont();
}

QColor TextView::textColor() const
{
    const QVariantMap attributes = textLength() == 0 ? typingAttributes()
                                                                 : RichText::attributesAtIndex(editor_->document(), 0);
    const QVariant color = attributes.value(AttributeName::ForegroundColor);
    return color.metaType() == QMetaType::fromType<QColor>() ? color.value<QColor>() : QColor(Qt::black);
}

TextAlignment TextView::alignment() const
{
    const QVariantMap attributes = RichText::attributesAtIndex(editor_->document(), 0);
    const QVariant style = attributes.value(AttributeName::ParagraphStyle);
    return style.metaType() == QMetaType::fromType<ParagraphStyle>() ? style.value<ParagraphStyle>().alignment
                                                                      : TextAlignment::Natural;
}

void TextView::setFont(const QFont& font)
{
    setFont(font, TextRange{0, textLength()});
    // The range version changes existing characters and none in an empty text, so without this
    // step text typed into an empty view would keep the old font.
    QVariantMap typing = typingAttributes();
    typing.insert(AttributeName::Font, font);
    setTypingAttributes(typing);
}

void TextView::setTextColor(const QColor& color)
{
    setTextColor(color, TextRange{0, textLength()});
    QVariantMap typing = typingAttributes();
    typing.insert(AttributeName::ForegroundColor, color);
    setTypingAttributes(typing);
}

void TextView::setFont(const QFont& font, const TextRange& range)
{
    CodeChange change(codeChanges_);
    RichText::changeAttributes(editor_->document(), range.location, range.length, [&font](QVariantMap attributes) {
        attributes.insert(AttributeName::Font, font);
        return attributes;
    });
}

void TextView::setTextColor(const QColor& color, const TextRange& range)
{
    CodeChange change(codeChanges_);
    RichText::changeAttributes(editor_->document(), range.location, range.length, [&color](QVariantMap attributes) {
        // An invalid colour stands for no colour: the attribute is removed, and the characters
        // fall back on the palette's black.
        if (color.isValid()) attributes.insert(AttributeName::ForegroundColor, color);
        else attributes.remove(AttributeName::ForegroundColor);
        return attributes;
    });
}

// Differs from alignSelection in holding the counter and in ignoring editable_: code may align a
// read-only view, and does so unannounced.
void TextView::setAlignment(TextAlignment alignment, const TextRange& range)
{
    CodeChange change(codeChanges_);
    align(alignment, range);
}

void TextView::align(TextAlignment alignment, const TextRange& range)
{
    QTextDocument* document = editor_->document();
    qint64 start = 0, length = 0;
    // Alignment belongs to whole paragraphs, so the range is widened first: a selection of one
    // word aligns the paragraph around it. A length of 0 leaves an empty paragraph to the steps
    // below.
    RichText::paragraphRange(document, range.location, range.length, &start, &length);
    if (length > 0) {
        RichText::changeAttributes(document, start, length, [alignment](QVariantMap attributes) {
            attributes.insert(AttributeName::ParagraphStyle,
                              QVariant::fromValue(withAlignment(attributes.value(AttributeName::ParagraphStyle), alignment)));
            return attributes;
        });
        return;
    }
    // An empty paragraph has no characters to carry the style: its format
    // and the typing attributes do.
    QTextCursor cursor(document);
    cursor.setPosition(int(start));
    QVariantMap typing = typingAttributes();
    // Built from the style in the typing attributes, so its other settings carry over; the same
    // value goes to the block and to the typing attributes to keep the two in agreement.
    const QVariant style = QVariant::fromValue(withAlignment(typing.value(AttributeName::ParagraphStyle), alignment));
    cursor.setBlockFormat(RichText::blockFormat(style));
    typing.insert(AttributeName::ParagraphStyle, style);
    setTypingAttributes(typing);
}

// MARK: - Actions

TextRange TextView::targetRange() const
{
    return richText_ ? selectedRange() : TextRange{0, textLength()};
}

// Holds no CodeChange, so a change to the text is announced as the user's. In a plain view the
// callback runs on the text and again on the typing attributes, so its result should depend on the
// attributes passed in and not on earlier calls.
void TextView::changeSelectionAttributes(const std::function<QVariantMap(const QVariantMap&)>& change)
{
    if (!editable_) return;
    const TextRange range = targetRange();
    if (range.length > 0) RichText::changeAttributes(editor_->document(), range.location, range.length, change);
    // With nothing to change in the text, the typing attributes take the new look. A plain view
    // changes them along with its text, so that later typing does not bring in a second look.
    if (range.length == 0 || !richText_) setTypingAttributes(change(typingAttributes()));
    updateFontPanel();
}

void TextView::changeFont(QObject* sender)
{
    FontPanel* panel = qobject_cast<FontPanel*>(sender);
    // The sender may be something other than a font panel, such as a menu item; the shared panel
    // does the conversion then.
    if (!panel) panel = FontPanel::sharedFontPanel();
    changeSelectionAttributes([panel](QVariantMap attributes) {
        const QVariant font = attributes.value(AttributeName::Font);
        // A run without a font attribute is converted from the default font, the one it is shown
        // in.
        const QFont old = font.metaType() == QMetaType::fromType<QFont>() ? font.value<QFont>() : defaultFont();
        attributes.insert(AttributeName::Font, panel->panelConvertFont(old));
        return attributes;
    });
}

void TextView::changeColor(QObject* sender)
{
    const ColorPanel* panel = qobject_cast<ColorPanel*>(sender);
    // Read once before the change, so the whole target gets one and the same colour.
    const QColor color = (panel ? panel : ColorPanel::sharedColorPanel())->color();
    changeSelectionAttributes([&color](QVariantMap attributes) {
        if (color.isValid()) attributes.insert(AttributeName::ForegroundColor, color);
        else attributes.remove(AttributeName::ForegroundColor);
        return attributes;
    });
}

void TextView::alignSelection(TextAlignment alignment)
{
    // align itself does not check editable_, so user actions are stopped here.
    if (!editable_) return;
    align(alignment, targetRange());
}

void TextView::alignLeft(QObject*)
{
    alignSelection(TextAlignment::Left);
}

void TextView::alignRight(QObject*)
{
    alignSelection(TextAlignment::Right);
}

void TextView::alignCenter(QObject*)
{
    alignSelection(TextAlignment::Center);
}

void TextView::alignJustified(QObject*)
{
    alignSelection(TextAlignment::Justified);
}

// MARK: - Editing

bool TextView::isFirstResponder() const
{
    auto* window = qobject_cast<Window*>(this->window());
    // Focus given to the view passes to the editor through the focus proxy, so the editor is the
    // responder to compare with. A view outside a platform Window, or in one that is not key,
    // answers false.
    return window && window == Window::keyWindow() && window->firstResponder() == editor_;
}

void TextView::updateFontPanel()
{
    // Keeps a view in the background from overwriting the panel's font when code moves its
    // selection.
    if (!isFirstResponder()) return;
    const TextRange range = selectedRange();
    const auto fontOf = [](const QVariantMap& attributes) {
        const QVariant font = attributes.value(AttributeName::Font);
        return font.metaType() == QMetaType::fromType<QFont>() ? font.value<QFont>() : defaultFont();
    };
    if (range.length == 0) {
        FontPanel::sharedFontPanel()->setPanelFont(fontOf(typingAttributes()), false);
        return;
    }
    const AttributedString selected = RichText::attributedSubstring(editor_->document(), range.location, range.length);
    // value(0) yields a default run when there are none, and fontOf then gives the default font.
    const QFont first = fontOf(selected.runs().value(0).attributes);
    bool multiple = false;
    // Fonts are compared rather than runs counted: two runs that differ in colour alone are still
    // reported as one font.
    for (const AttributedString::Run& run : selected.runs()) multiple = multiple || fontOf(run.attributes) != first;
    FontPanel::sharedFontPanel()->setPanelFont(first, multiple);
}

// contentsChanged is emitted for format changes as well as for text, so a new colour or alignment
// from a user action counts as an edit just as typing does.
void TextView::documentChanged()
{
    if (codeChanges_ > 0) return;
    if (!editing_) {
        // Set before the delegate is called, so a change arriving during that call does not begin
        // editing a second time. Listeners hear of the beginning before the first change.
        editing_ = true;
        callDelegate("textDidBeginEditing");
        NotificationCenter::defaultCenter().postNotificationName(TextDidBeginEditingNotification,
                                                                 QVariant::fromValue<QObject*>(this));
    }
    callDelegate("textDidChange");
    NotificationCenter::defaultCenter().postNotificationName(TextDidChangeNotification, QVariant::fromValue<QObject*>(this));
    Q_EMIT textDidChange();
}

void TextView::endEditing()
{
    // Editing begins with a change and not with focus, so clicking into the view and out again
    // without typing announces nothing.
    if (!editing_) return;
    editing_ = false;
    callDelegate("textDidEndEditing");
    NotificationCenter::defaultCenter().postNotificationName(TextDidEndEditingNotification, QVariant::fromValue<QObject*>(this));
}

bool TextView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != editor_) return View::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        updateFontPanel();
    } else if (event->type() == QEvent::FocusOut) {
        // A menu or another window taking the focus does not end editing.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Other reasons, such as a Tab key or a click on another widget, do end it.
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) endEditing();
    }
    // Returning false lets the editor handle the focus event itself; filtering it out would upset
    // its cursor and focus state.
    return false;
}

void TextView::callDelegate(const char* method)
{
    // delegate_ is a QPointer, so a delegate that has been destroyed is passed on as null and not
    // as a dangling pointer.
    FieldEditor::callDelegate(delegate_, method, this);
}

} // namespace Platform

#include "moc_TextView.cpp"
