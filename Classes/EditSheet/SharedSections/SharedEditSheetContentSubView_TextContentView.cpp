/*
 * Edits one text value of a record in a multi-line field that grows with its text. The value is
 * read once, when the section is built, and each change the field reports is written straight back
 * through key-value coding. The field tells the section, its delegate, about gained and lost
 * focus, and the section switches between two states: placeholder text over a transparent field,
 * or no placeholder and an opaque field. requiredHeightForWidth reads that state from the
 * placeholder text, so the state has to be right before the height is reported as changed.
 */
#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_TextContentView.h"

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/SharedSectionTexts.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Localization.h"

#include <QEvent>
#include <QFocusEvent>
#include <QTextEdit>

#include <cmath>

namespace SharedEditSheetContentSubView_TextContentViewDetail {

inline QString text(const char* key)
{
    return SharedSectionTexts::sectionText(key);
}

// The field's height is asked for a rectangle this tall: more than any text needs.
constexpr qreal cellBoundsHeight = 10000;

} // namespace SharedEditSheetContentSubView_TextContentViewDetail

// --- Field

SharedEditSheetContentSubView_TextContentView_TextField::SharedEditSheetContentSubView_TextContentView_TextField(
    const QRectF& frame, QWidget* parent)
    : Platform::MultiLineTextField(frame, parent)
{
}

void SharedEditSheetContentSubView_TextContentView_TextField::tellDelegateOfFocus()
{
    Platform::FieldEditor::callDelegate(delegate(), "didBecomeFirstResponder", this);
}

void SharedEditSheetContentSubView_TextContentView_TextField::focusInEvent(QFocusEvent* event)
{
    // The delegate is told before the base class handles the event, so the placeholder is already
    // gone when the field reacts to the focus.
    tellDelegateOfFocus();
    Platform::MultiLineTextField::focusInEvent(event);
}

bool SharedEditSheetContentSubView_TextContentView_TextField::eventFilter(QObject* watched, QEvent* event)
{
    // The editor, once made, takes the focus in the field's place.
    if (hasTextView() && watched == textView()) {
        if (event->type() == QEvent::FocusIn) tellDelegateOfFocus();
        // While an edit is running, its end is announced through controlTextDidEndEditing, which
        // brings the placeholder back; only a focus lost without an edit needs this second way.
        if (event->type() == QEvent::FocusOut && !isEditing()) {
            // A focus that ends without an edit ends no editing either; the
            // delegate hears it all the same (a menu or another window
            // taking the focus is no leaving).
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                Platform::FieldEditor::callDelegate(delegate(), "didResignFirstResponder", this);
        }
    }
    // The filter only listens: whatever it told the delegate, the event goes on to the base class,
    // which decides whether it is consumed.
    return Platform::MultiLineTextField::eventFilter(watched, event);
}

// --- Section

SharedEditSheetContentSubView_TextContentView::SharedEditSheetContentSubView_TextContentView() = default;

SharedEditSheetContentSubView_TextContentView::~SharedEditSheetContentSubView_TextContentView()
{
    // The field outlives nothing it calls back into: it goes with the section's children.
    if (textField_) textField_->setDelegate(nullptr);
}

void SharedEditSheetContentSubView_TextContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                         EditSheetViewContentView* contentView)
{
    // The object is stored before the base class is initialised, so any call from there into this
    // class already finds it.
    if (contentView) objectForText_ = contentView->rootObject();
    BaseEditSheetTitledContentSubView::initWithEditSheetView(editSheetView, contentView);
}

// The delegate is asked again on each call, once when the text is read and again at every change.
// Its answer has to stay the same while the section lives, or text read from one key would be
// written to another.
QString SharedEditSheetContentSubView_TextContentView::keyForText() const
{
    EditSheetView* sheet = editSheetView();
    QVariant answer;
    if (sheet && sheet->callDelegate("keyForTextInTextObject", {}, &answer)) {
        const QString key = answer.toString();
        if (!key.isEmpty()) return key;
    }
    return DefaultTextKey;
}

// Looks only at the field's text, not at the focus. It is therefore called when the field is
// built, when it loses the focus and when editing ends, but not while the user types.
void SharedEditSheetContentSubView_TextContentView::updatePlaceholder()
{
    if (!textField_) return;
    if (!textField_->stringValue().isEmpty()) {
        removePlaceholder();
        return;
    }
    setPlaceholderText(SharedEditSheetContentSubView_TextContentViewDetail::text(
        "_SharedEditSheetContentSubView_TextContentView_Placeholder"));
    textField_->setDrawsBackground(false);
    update();
}

void SharedEditSheetContentSubView_TextContentView::removePlaceholder()
{
    // The string is null, not merely empty, because requiredHeightForWidth uses isNull() to tell
    // whether the field's own height counts.
    setPlaceholderText(QString());
    if (textField_) textField_->setDrawsBackground(true);
    update();
}

void SharedEditSheetContentSubView_TextContentView::didBecomeFirstResponder(QObject*)
{
    removePlaceholder();
}

void SharedEditSheetContentSubView_TextContentView::controlTextDidBeginEditing(QObject*)
{
    removePlaceholder();
}

void SharedEditSheetContentSubView_TextContentView::didResignFirstResponder(QObject*)
{
    updatePlaceholder();
}

void SharedEditSheetContentSubView_TextContentView::controlTextDidEndEditing(QObject*)
{
    updatePlaceholder();
    // Shrinks back to the placeholder's height when the text was emptied.
    requiredHeightDidChange();
}

// A text emptied during editing brings no placeholder back here; that waits for the end of the
// edit. The new height is reported before the scroll, so the page is asked to show the section at
// its new size.
void SharedEditSheetContentSubView_TextContentView::controlTextDidChange(QObject*)
{
    if (!textField_) return;
    if (Platform::KeyValueCoding* object = Platform::kvcFromVariant(objectForText_))
        object->setValueForKey(textField_->stringValue(), keyForText());
    requiredHeightDidChange();
    if (EditSheetViewContentView* page = editSheetViewContentView()) page->scrollViewToVisible(this);
}

bool SharedEditSheetContentSubView_TextContentView::doCommandBySelector(QObject*, QString selector)
{
    if (selector != QLatin1String("insertNewline:") || !textField_) return false;
    textField_->insertNewlineIgnoringFieldEditor();
    return true;
}

QString SharedEditSheetContentSubView_TextContentView::title() const
{
    return SharedEditSheetContentSubView_TextContentViewDetail::text("_SharedEditSheetContentSubView_TextContentView_Title");
}

void SharedEditSheetContentSubView_TextContentView::buildContentViews()
{
    BaseEditSheetTitledContentSubView::buildContentViews();
    auto* field = new SharedEditSheetContentSubView_TextContentView_TextField(rectForContent());
    field->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    field->setBordered(false);
    field->setDelegate(this);
    field->setSendsActionOnEndEditing(true);
    if (Platform::KeyValueCoding* object = Platform::kvcFromVariant(objectForText_)) {
        // textField_ is still null at this point, so a change reported while the field is being
        // filled ends at the first check of controlTextDidChange and writes nothing back. A
        // missing or null value leaves the field empty.
        const QVariant value = object->valueForKey(keyForText());
        if (value.isValid() && !value.isNull()) field->setStringValue(value.toString());
    }
    textField_ = field;
    addSubview(field);
    // Has to follow the assignment of textField_, without which it returns at once and an empty
    // text would show no placeholder.
    updatePlaceholder();
}

qint64 SharedEditSheetContentSubView_TextContentView::requiredHeightForWidth(qint64 width) const
{
    qint64 height = BaseEditSheetTitledContentSubView::requiredHeightForWidth(width);
    if (placeholderText().isNull() && textField_) {
        // The field lies in the content rectangle, 3 points in from each side.
        const qreal fieldWidth = qreal(qMax<qint64>(1, width - 6));
        const QSizeF size = textField_->cellSizeForBounds(
            QRectF(0, 0, fieldWidth, SharedEditSheetContentSubView_TextContentViewDetail::cellBoundsHeight));
        // Rounded up so that the last line is not cut off: a width of 200 gives a field 194 wide,
        // and a text 33.2 high there adds 34.
        height += qint64(std::ceil(size.height()));
    }
    return height;
}

void SharedEditSheetContentSubView_TextContentView::layoutContentViews()
{
    BaseEditSheetTitledContentSubView::layoutContentViews();
    if (textField_) textField_->setFrame(rectForContent());
}

#include "moc_SharedEditSheetContentSubView_TextContentView.cpp"
