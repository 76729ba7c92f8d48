/*
 * Suggests stored attribute values for a text being typed, both in a combo box's drop-down list
 * and inline in its editor. An edit reaches userEdited(), which has controlTextDidChange() fetch
 * matches into currentAutoCompletitions_; reloadData() then refills the list from them, and the
 * first prefix match may be written into the editor with its untyped tail selected. Opening the
 * list fetches too if no result is held yet. The light-bordered variant swaps in its own editor
 * and paints the box itself, the two sharing the text display according to focus. Replacing the
 * editor requires connecting it again, as the edit signal belongs to the editor object.
 */
#include "Classes/Foundation/AutoCompletition.h"

#include "Classes/Foundation/LightBorderedControls.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/DistinctValues.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/StringDrawing.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>

using namespace Platform;

namespace AutoCompletitionFile {

const QString enabledKey = QStringLiteral("AutoCompletitionEnabled");

// The combo box's field editor: shows the text only while the box is being
// edited; otherwise the box's cell draws it (light-bordered variant).
class FieldEditor : public QLineEdit {
public:
    using QLineEdit::QLineEdit;

    // The width at the right that belongs to the drop-down triangle.
    static constexpr int triangleArea = 14;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Paints nothing while the box lacks focus; drawRect() then passes !hasFocus() to the
        // cell, so the text is drawn by exactly one of the two.
        if (parentWidget() && parentWidget()->hasFocus()) QLineEdit::paintEvent(event);
    }
    // A click on the triangle opens the list, as on the arrow of the standard box.
    void mousePressEvent(QMouseEvent* event) override
    {
        auto* box = qobject_cast<QComboBox*>(parentWidget());
        // The press is in editor coordinates and the area is measured from the box's right edge,
        // hence mapToParent(). In a box 100 wide the area starts at x = 86. Typed text ends there
        // too: the editor stops at 97 and its right margin is 14 - 3 = 11.
        if (box && event->button() == Qt::LeftButton
            && mapToParent(event->position().toPoint()).x() >= box->width() - triangleArea) {
            box->setFocus(Qt::MouseFocusReason);
            box->showPopup();
            return;
        }
        QLineEdit::mousePressEvent(event);
    }
};

} // namespace AutoCompletitionFile

// --- AutoCompletition ------------------------------------------------------------

QStringList AutoCompletition::autoCompletitionStringsForObjectName(const QString& name, const QString& key,
                                                                    ManagedObjectContext* context, const QString& beginning,
                                                                    const QStringList& omitting)
{
    // No context gives an empty result without a log line; a failed fetch is logged below.
    if (!context) return {};
    PrefixQuery query;
    query.entityName = name;
    query.key = key;
    query.prefix = beginning;
    query.omitting = omitting;
    query.limit = MaximumCompletions;
    Error error;
    QStringList values = distinctStringsWithPrefix(*context, query, &error);
    if (!error.isNull()) logf(QStringLiteral("AutoCompletition: no completions for %@.%@: %@"), name, key, error.localizedDescription());
    return values;
}

// --- AutoCompletitionComboBox ------------------------------------------------------

AutoCompletitionComboBox::AutoCompletitionComboBox(const QRectF& frame, QWidget* parent) : QComboBox(parent)
{
    LightBorderedControls::placeControl(this, frame);
    // Must come before awakeFromNib(), which uses lineEdit() without a null check.
    setEditable(true);
    awakeFromNib();
}

AutoCompletitionComboBox::~AutoCompletitionComboBox() = default; // the observation ends with the box

void AutoCompletitionComboBox::awakeFromNib()
{
    if (awakeFromNibCalled_) return;
    // Inline completion is ours, from the stored values, not Qt's from the list.
    setCompleter(nullptr);
    // Return must not add the typed text as an item: the items mirror currentAutoCompletitions_ by
    // index.
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(12);
    setFont(Fonts::systemFontOfSize(0));
    view()->setFont(Fonts::systemFontOfSize(0));
    connectFieldEditor();
    reloadData();
    UserDefaults* defaults = UserDefaults::standardUserDefaults();
    defaults->addObserver(this, AutoCompletitionFile::enabledKey, KeyValueObservingOptionNew,
                          [this](KeyValueCoding*, const QString& keyPath, const KeyValueChange&) { observeValueForKeyPath(keyPath); });
    // The observer handles later changes; this read gives completes_ its starting value.
    completes_ = defaults->integerForKey(AutoCompletitionFile::enabledKey) != 0;
    awakeFromNibCalled_ = true;
}

void AutoCompletitionComboBox::connectFieldEditor()
{
    // The unique connection keeps a repeated call from running userEdited() twice per edit. The
    // connection dies with the editor, so call this again after setLineEdit().
    connect(lineEdit(), &QLineEdit::textEdited, this, &AutoCompletitionComboBox::userEdited, Qt::UniqueConnection);
}

// Takes effect at the next computation of completions. The context is held in a QPointer, so once
// it is destroyed controlTextDidChange() sees null and skips the fetch.
void AutoCompletitionComboBox::setName(const QString& name, const QString& key, ManagedObjectContext* context)
{
    name_ = name;
    key_ = key;
    context_ = context;
}

QRectF AutoCompletitionComboBox::focusRingMaskBounds() const
{
    return bounds();
}

void AutoCompletitionComboBox::drawFocusRingMask()
{
    const QRectF b = bounds();
    // The shape stays inside the bounds: a regular box of 100 x 26 fills 97 x 21 from y = 2, the
    // other sizes at 100 x 20 fill 97 x 16 from y = 1.
    const QRectF shape = controlSize_ == ControlSize::Regular ? QRectF(b.x(), b.y() + 2, b.width() - 3, b.height() - 5)
                                                              : QRectF(b.x(), b.y() + 1, b.width() - 3, b.height() - 4);
    BezierPath::fillRect(shape);
}

void AutoCompletitionComboBox::setStringValue(const QString& value)
{
    lineEdit()->setText(value);
    // setText() does not emit textEdited, so userEdited() won't record this value; without this
    // line the next edit would be compared in length with an outdated text.
    lastEdited_ = value;
}

void AutoCompletitionComboBox::observeValueForKeyPath(const QString& keyPath)
{
    if (keyPath != AutoCompletitionFile::enabledKey) return;
    completes_ = UserDefaults::standardUserDefaults()->integerForKey(AutoCompletitionFile::enabledKey) != 0;
}

void AutoCompletitionComboBox::comboBoxWillPopUp(QObject* /*notification*/)
{
    // An unset optional means "not computed"; an empty list is a valid result and isn't fetched
    // again here.
    if (!currentAutoCompletitions_) controlTextDidChange(nullptr);
}

void AutoCompletitionComboBox::comboBoxWillDismiss(QObject* /*notification*/)
{
}

void AutoCompletitionComboBox::controlTextDidChange(QObject* /*notification*/)
{
    QString typed = currentText();
    // What inline completion selected was not typed.
    QLineEdit* editor = lineEdit();
    // With "Be" typed and "Berlin" shown, "rlin" is selected: start 2, length 4. Removing it gives
    // the prefix "Be"; without that the search would look for values beginning with "Berlin".
    if (editor && editor->hasSelectedText()) {
        const qsizetype start = editor->selectionStart();
        const qsizetype length = editor->selectedText().size();
        if (length > 0 && start >= 0 && start + length <= typed.size()) typed.remove(start, length);
    }
    // Reset first, so that a missing name, key or context leaves the state "not computed" rather
    // than the matches of an earlier text.
    currentAutoCompletitions_.reset();
    if (!name_.isEmpty() && !key_.isEmpty() && context_)
        currentAutoCompletitions_ =
            AutoCompletition::autoCompletitionStringsForObjectName(name_, key_, context_, typed, QStringList{typed});
    reloadData();
}

QVariant AutoCompletitionComboBox::comboBox(QComboBox* /*comboBox*/, qint64 index) const
{
    if (!currentAutoCompletitions_ || index < 0 || index >= currentAutoCompletitions_->size()) return QVariant();
    return currentAutoCompletitions_->at(index);
}

qint64 AutoCompletitionComboBox::numberOfItemsInComboBox(QComboBox* /*comboBox*/) const
{
    return currentAutoCompletitions_ ? currentAutoCompletitions_->size() : 0;
}

QString AutoCompletitionComboBox::comboBox(QComboBox* /*comboBox*/, const QString& typedString) const
{
    if (typedString.isNull() || !currentAutoCompletitions_) return QString();
    // The list comes shortest first, so the first hit is the shortest. This comparison ignores
    // case but not diacritics, unlike the fetch: for "er" a stored "Éric" can be listed but is not
    // completed inline.
    for (const QString& completion : *currentAutoCompletitions_)
        if (completion.left(typedString.size()).compare(typedString, Qt::CaseInsensitive) == 0) return completion;
    return QString();
}

void AutoCompletitionComboBox::reloadData()
{
    // Refilling the list must not disturb what the user is typing.
    QLineEdit* editor = lineEdit();
    // Captured before the refill, because clearing the items and resetting the index also change
    // the editor's text.
    const QString text = editor->text();
    const int cursor = editor->cursorPosition();
    const int selectionStart = editor->selectionStart();
    const int selectionLength = int(editor->selectedText().size());
    {
        // Listeners of the box and the editor must not see the passing index and text changes.
        const QSignalBlocker blockBox(this);
        const QSignalBlocker blockEditor(editor);
        clear();
        const qint64 count = numberOfItemsInComboBox(this);
        for (qint64 i = 0; i < count; ++i) addItem(comboBox(this, i).toString());
        setCurrentIndex(-1);
        editor->setText(text);
        if (selectionStart >= 0 && selectionLength > 0) {
            editor->setCursorPosition(selectionStart == cursor ? selectionStart + selectionLength : selectionStart);
            editor->cursorBackward(false, 0);
            // A caret at the start of the selection means it was made backwards, as inline
            // completion does. For "rlin" in "Berlin", setSelection(6, -4) puts the caret back at
            // 2; the forward form (2, 4) would leave it at 6.
            if (selectionStart == cursor)
                editor->setSelection(selectionStart + selectionLength, -selectionLength);
            else
                editor->setSelection(selectionStart, selectionLength);
        } else {
            editor->setCursorPosition(cursor);
        }
    }
}

void AutoCompletitionComboBox::userEdited(const QString& text)
{
    // Only a longer text is completed, so deleting works: Backspace on the selected "rlin" leaves
    // "Be", no longer than the last "Be", and nothing is added again. lastEdited_ holds the typed
    // text, not the completed one, so a following "Ber" still counts as longer.
    const bool typedMore = text.size() > lastEdited_.size();
    lastEdited_ = text;
    controlTextDidChange(nullptr);
    QLineEdit* editor = lineEdit();
    // Edits in the middle of the text are not completed. The caret is still the user's, as
    // reloadData() has restored it.
    if (!completes_ || !typedMore || editor->cursorPosition() != text.size()) return;
    const QString completion = comboBox(this, text);
    // Typing "berlin" when "Berlin" is stored matches at equal length; there is no tail to add,
    // and the user's case stays.
    if (completion.isNull() || completion.size() <= text.size()) return;
    // The rest of the completion, selected after the caret, so that typing on replaces it.
    const QSignalBlocker block(editor);
    // The stored spelling replaces the typed one, so "be" becomes "Berlin".
    editor->setText(completion);
    editor->setCursorPosition(int(completion.size()));
    // Moves the caret from 6 back by 6 - 2 = 4 while marking, which selects "rlin" and leaves the
    // caret after "Be".
    editor->cursorBackward(true, int(completion.size() - text.size()));
}

void AutoCompletitionComboBox::showPopup()
{
    // Fills the list before Qt lays out and shows the popup.
    comboBoxWillPopUp(nullptr);
    QComboBox::showPopup();
}

void AutoCompletitionComboBox::hidePopup()
{
    comboBoxWillDismiss(nullptr);
    QComboBox::hidePopup();
}

// --- LightBorderedAutoCompletitionComboBox --------------------------------------------

void LightBorderedAutoCompletitionComboBoxCell::drawWithFrame(const QRectF& bounds, const QString& string, const QFont& font,
                                                              bool drawString)
{
    if (drawString) LightBorderedTextFieldCell::drawWithFrame(bounds, string, font);
    // The drop-down triangle, pointing down (the control is flipped), in a mid grey.
    const qreal x0 = bounds.width() - 9;
    // With bounds of 100 x 20 at the origin, x0 is 91 and y0 is 8: the top edge runs from 91 to 97
    // and the tip lies at (94, 13).
    const qreal y0 = bounds.height() / 2 + bounds.y() - 2;
    BezierPath triangle;
    triangle.moveToPoint(QPointF(x0 + 3, y0 + 5));
    triangle.lineToPoint(QPointF(x0, y0));
    triangle.lineToPoint(QPointF(x0 + 6, y0));
    triangle.closePath();
    Colors::setFill(Colors::colorWithCalibratedWhite(0.45));
    triangle.fill();
}

LightBorderedAutoCompletitionComboBox::LightBorderedAutoCompletitionComboBox(const QRectF& frame, QWidget* parent)
    : AutoCompletitionComboBox(frame, parent)
{
    auto* editor = new AutoCompletitionFile::FieldEditor(this);
    editor->setFrame(false);
    // Typed text stays clear of the triangle.
    editor->setTextMargins(0, 0, AutoCompletitionFile::FieldEditor::triangleArea - 3, 0);
    // A transparent base lets the background painted by the box show through the editor.
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    editor->setPalette(palette);
    // Qt deletes the editor made by the base constructor, and its connections go with it. It also
    // gives the new one a default completer, so the completer is removed a second time.
    setLineEdit(editor);
    setCompleter(nullptr);
    connectFieldEditor();
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { QWidget::update(); });
    setFont(Fonts::systemFontOfSize(0));
    placeFieldEditor();
}

void LightBorderedAutoCompletitionComboBox::drawFocusRingMask()
{
    BezierPath::fillRect(bounds());
}

void LightBorderedAutoCompletitionComboBox::drawRect(const QRectF& /*dirtyRect*/)
{
    LightBorderedTextFieldCell::fillLightBackgroundInRect(bounds());
    LightBorderedAutoCompletitionComboBoxCell::drawWithFrame(bounds(), currentText(), QComboBox::font(), !hasFocus());
}

void LightBorderedAutoCompletitionComboBox::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // drawRect() and the border call take no painter; they draw on the context set up here,
    // flipped so that y runs down. It must outlive both calls.
    GraphicsContext context(&painter, true, height());
    drawRect(bounds());
    // Drawn last, so that the background fill doesn't cover the border.
    LightBorderedTextFieldCell::drawLightBorderInRect(bounds(), hasFocus());
}

void LightBorderedAutoCompletitionComboBox::placeFieldEditor()
{
    // Inset by 3 on each side: a box of 100 x 22 gets an editor of 94 x 16 at (3, 3).
    if (QLineEdit* editor = lineEdit()) editor->setGeometry(LightBorderedAutoCompletitionComboBoxCell::editWithFrame(bounds()).toAlignedRect());
}

void LightBorderedAutoCompletitionComboBox::resizeEvent(QResizeEvent* event)
{
    // Qt's handler sets its own editor geometry, so ours has to follow it.
    AutoCompletitionComboBox::resizeEvent(event);
    placeFieldEditor();
}

void LightBorderedAutoCompletitionComboBox::showEvent(QShowEvent* event)
{
    AutoCompletitionComboBox::showEvent(event);
    placeFieldEditor();
}

void LightBorderedAutoCompletitionComboBox::focusInEvent(QFocusEvent* event)
{
    AutoCompletitionComboBox::focusInEvent(event);
    // Focus decides whether box or editor draws the text, so both repaint; otherwise it could show
    // twice.
    QWidget::update();
    lineEdit()->update();
}

void LightBorderedAutoCompletitionComboBox::focusOutEvent(QFocusEvent* event)
{
    AutoCompletitionComboBox::focusOutEvent(event);
    // Here the text passes back to the box; without both repaints it could vanish or stay doubled.
    QWidget::update();
    lineEdit()->update();
}

#include "moc_AutoCompletition.cpp"
