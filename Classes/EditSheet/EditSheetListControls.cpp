/*
 * Builds the cells of an edit sheet list row: one-line and multi-line text, pop-up, image, check
 * box, date and label. The row's value comes in through setValue and is put into an inner view or
 * drawn. A user's edit comes back as an action or delegate call, which ends in
 * controlValueDidChange, and value() then gives the new content. The one-line text and date cells
 * also keep latestValue_, so that leaving a field unchanged is not reported, and they refuse new
 * values while being edited. Image and label cells report no edits and instead offer a click to
 * their target before the row gets it.
 */
#include "Classes/EditSheet/EditSheetListControls.h"

#include "Classes/EditSheet/BaseEditSheetContentSubView.h"
#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/DateCheckTextField.h"
#include "Classes/Foundation/DatePickerWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/PathPaneContainerWindow.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_StringDrawingHelper.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/StringDrawing.h"

#include <QApplication>
#include <QLineEdit>

#include <cmath>

namespace EditSheetListControlsDetail {

// The calendar button's room right of the date field (DateCheckTextField
// narrows itself by as much when it adds the button).
constexpr qreal datePickerRoom = 18;
// The label moves this far right (and gets as much narrower) for its icon.
constexpr qreal labelIconRoom = 20;
// Shared by the pop-up and the label cell. In the label it leaves 4 points between icon and label
// frame, as labelIconRoom is 20.
constexpr qreal iconSide = 16;

// A value as the text it stands for; none for no text.
QString textOfValue(const QVariant& value)
{
    // The empty text used for "no value" is what lets a field be cleared by a null variant.
    if (!value.isValid() || value.isNull()) return QString();
    return value.toString();
}

// The change rule of the one-line text and date cells: whether text counts
// as an edit against the last value.
bool textDiffersFromLatestValue(const QString& text, const QVariant& latestValue)
{
    // A missing value and an empty field count as the same. With no last value, "" is no edit and
    // "Bonn" is one; with "Bonn" as last value, "" is an edit and "Bonn" is not.
    const bool hasLatest = latestValue.isValid() && !latestValue.isNull();
    if (text.isEmpty()) return hasLatest;
    return !hasLatest || latestValue.toString() != text;
}

// The widget must not be null. It is compared separately because isAncestorOf does not count a
// widget as its own ancestor; the ancestor test covers focus held by a child of the field.
bool widgetHasFocusInside(const QWidget* widget)
{
    const QWidget* focus = QApplication::focusWidget();
    return focus && (focus == widget || widget->isAncestorOf(focus));
}

// Sends a click on an image or label cell to its target; whether it did.
bool sendClickToTarget(QObject* target, const QString& action, QObject* control)
{
    // False tells the caller that the click is still unused, so that it can pass the event to the
    // base class. This covers a missing target, an empty action and a target that does not answer
    // the action.
    if (!target || action.isEmpty() || !Platform::Menu::answersAction(target, action, control->metaObject()))
        return false;
    return Platform::Menu::sendAction(action, target, control);
}

// The handlers passed in here capture the owner's bare this pointer, so an owner that calls this
// must remove itself as observer in its destructor.
void observeFirstResponder(QObject* owner, QObject* field, std::function<void()> handler)
{
    // The field is given as the notification's object, which limits the handler to this one field;
    // the other cells of the list post the same notification name.
    Platform::NotificationCenter::defaultCenter().addObserver(
        owner, PathPaneContainerWindow::ControlDidBecomeFirstResponderNotification, QVariant::fromValue<QObject*>(field),
        [handler = std::move(handler)](const Platform::Notification&) { handler(); });
}

} // namespace EditSheetListControlsDetail

// ---------------------------------------------------------------- support

namespace EditSheetListControlsSupport {

// Finds the section a control belongs to, or null. A null control is allowed: the cast fails and
// the parent walk does not start.
BaseEditSheetContentSubView* sectionOfControl(const QWidget* control)
{
    // A cell asks its row view first, which does not depend on where the cell sits in the widget
    // tree. If the row has no list, the search goes on through the parents.
    if (const auto* cell = qobject_cast<const BaseEditSheetListControl*>(control); cell && cell->rowView())
        if (BaseEditSheetContentSubView* list = cell->rowView()->listContentSubView()) return list;
    // Starts at the parent, so a control that is itself a section is not returned as its own
    // section.
    for (QWidget* widget = control ? control->parentWidget() : nullptr; widget; widget = widget->parentWidget())
        if (auto* section = qobject_cast<BaseEditSheetContentSubView*>(widget)) return section;
    return nullptr;
}

// Does nothing while the control has no section or the section has no page, so it can be called at
// any stage of building the sheet.
void scrollControlToVisible(QWidget* control)
{
    BaseEditSheetContentSubView* section = sectionOfControl(control);
    if (EditSheetViewContentView* page = section ? section->editSheetViewContentView() : nullptr)
        page->scrollViewToVisible(control);
}

} // namespace EditSheetListControlsSupport

// ---------------------------------------------------------------- one-line text

EditSheetListTextFieldControl::EditSheetListTextFieldControl(BaseEditSheetListContentSubViewRowView* rowView)
    : BaseEditSheetListControl(rowView)
{
    // The field keeps a 2-point margin around its text; reaching 2 points
    // into the cell's inset gives the text exactly the room that
    // minimumRequiredHeightForWidth measured (W − 12 wide).
    textField_ = new Platform::MultiLineTextField(rectForContent().adjusted(0, -2, 0, 2));
    textField_->setBordered(false);
    textField_->setDrawsBackground(true);
    textField_->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    textField_->setTarget(this);
    textField_->setAction(QStringLiteral("textChanged:"));
    // The action thus also arrives when editing ends without a change. textChanged filters those
    // calls out by comparing with latestValue_.
    textField_->setSendsActionOnEndEditing(true);
    addSubview(textField_);
    EditSheetListControlsDetail::observeFirstResponder(this, textField_, [this] { didBecomeFirstResponderNotification(); });
}

EditSheetListTextFieldControl::~EditSheetListTextFieldControl()
{
    // The observer's handler holds this pointer and would otherwise be called on a destroyed cell.
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Keeps the cell in view when the focus arrives from the keyboard, for example by tabbing to a row
// outside the visible part.
void EditSheetListTextFieldControl::didBecomeFirstResponderNotification()
{
    EditSheetListControlsSupport::scrollControlToVisible(this);
}

// Reports a real edit once. If "Anna" was typed and reported, the action sent when the field is
// left finds "Anna" in latestValue_ and returns early.
void EditSheetListTextFieldControl::textChanged(QObject* /*sender*/)
{
    const QString text = textField_->stringValue();
    if (!EditSheetListControlsDetail::textDiffersFromLatestValue(text, latestValue_)) return;
    // Stored before the report, so that a further action with the same text, even one caused by
    // the report, is no longer an edit. A cleared field is stored as a null variant to match the
    // "no value" case of the comparison.
    latestValue_ = text.isEmpty() ? QVariant() : QVariant(text);
    controlValueDidChange();
    EditSheetListControlsSupport::scrollControlToVisible(this);
}

// The text is measured at the width it will wrap to, and 8 points are added for the space above
// and below it. A cell 112 wide measures at 100; a text 34 high then needs 42.
qint64 EditSheetListTextFieldControl::minimumRequiredHeightForWidth(qint64 width) const
{
    return qint64(
        VLDrawing_StringDrawingHelper::heightOfString(textField_->stringValue(), textField_->font(), qreal(width - 12))
        + 8);
}

// An empty field gives an empty string here, not a null variant, although latestValue_ holds null
// in that case.
QVariant EditSheetListTextFieldControl::value() const
{
    return QVariant(textField_->stringValue());
}

// Either sign is enough: the field may hold the focus before the first key is typed, when
// isEditing alone might not tell.
bool EditSheetListTextFieldControl::isBeingEdited() const
{
    return textField_->isEditing() || EditSheetListControlsDetail::widgetHasFocusInside(textField_);
}

void EditSheetListTextFieldControl::setValue(const QVariant& value)
{
    // A refresh from outside must not replace text being typed. The refused value is dropped
    // altogether: latestValue_ also stays as it was, so the running edit is still compared with
    // the value it started from.
    if (isBeingEdited()) return;
    const QString text = EditSheetListControlsDetail::textOfValue(value);
    // Null is kept apart from text, so that an empty field shown for a missing value does not
    // count as an edit later.
    latestValue_ = value.isValid() && !value.isNull() ? QVariant(text) : QVariant();
    if (textField_->stringValue() != text) textField_->setStringValue(text);
}

QWidget* EditSheetListTextFieldControl::keyView() const
{
    return textField_;
}

// ---------------------------------------------------------------- multi-line text

EditSheetListTextControl::EditSheetListTextControl(BaseEditSheetListContentSubViewRowView* rowView)
    : BaseEditSheetListControl(rowView)
{
    textField_ = new Platform::MultiLineTextField(rectForContent());
    textField_->setBordered(false);
    textField_->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    // As delegate the cell hears of text changes through controlTextDidChange and can take over
    // key commands in doCommandBySelector.
    textField_->setDelegate(this);
    addSubview(textField_);
}

EditSheetListTextControl::~EditSheetListTextControl() = default;

// Reports without comparing with an earlier value, unlike the one-line cell, because the height
// may change with the text while the user types.
void EditSheetListTextControl::controlTextDidChange(QObject* /*control*/)
{
    controlValueDidChange();
    // The height is asked for before scrolling, so that any layout done by the section is in place
    // when the cell is brought into view.
    if (BaseEditSheetContentSubView* section = EditSheetListControlsSupport::sectionOfControl(this))
        section->requiredHeightDidChange();
    EditSheetListControlsSupport::scrollControlToVisible(this);
}

bool EditSheetListTextControl::doCommandBySelector(QObject* /*control*/, const QString& selector)
{
    // Return is taken over to put a line break into the text. The result true marks the command as
    // handled; other commands, such as Tab, get false and keep their usual effect.
    if (selector != QStringLiteral("insertNewline:")) return false;
    textField_->insertNewlineIgnoringFieldEditor();
    return true;
}

QString EditSheetListTextControl::placeholder() const
{
    return textField_->placeholderString();
}

void EditSheetListTextControl::setPlaceholder(const QString& placeholder)
{
    textField_->setPlaceholderString(placeholder);
}

QWidget* EditSheetListTextControl::keyView() const
{
    return textField_;
}

QVariant EditSheetListTextControl::value() const
{
    return QVariant(textField_->stringValue());
}

void EditSheetListTextControl::setValue(const QVariant& value)
{
    // The order of the two replacements matters: replacing single "\r" first would turn each
    // "\r\n" into two line breaks.
    QString text = EditSheetListControlsDetail::textOfValue(value);
    // The field keeps "\n" only; compare as it will show the text.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // There is no editing check here, so this comparison is what keeps the field from being
    // rewritten when the text just typed comes back as the value. Without the line break
    // conversion, "a\r\nb" would differ from the shown "a\nb" every time.
    if (textField_->stringValue() != text) textField_->setStringValue(text);
}

qint64 EditSheetListTextControl::minimumRequiredHeightForWidth(qint64 width) const
{
    // The height of 10000 stands for "no limit", so that only the width restricts the wrapping.
    // The field's own cell does the measuring, and 10 points are added.
    return qint64(textField_->cellSizeForBounds(QRectF(0, 0, qreal(width), 10000)).height() + 10);
}

// ---------------------------------------------------------------- pop-up

EditSheetListPopUpMenuControlCell::EditSheetListPopUpMenuControlCell(const QRectF& frame, QWidget* parent)
    : Platform::PopUpButton(frame, false, parent)
{
    setBordered(false);
}

// Centres the icon box in the height. For bounds of 100 by 22 the result is x 3, y 3, 16 by 16;
// imageRectForBounds starts from this.
QRectF EditSheetListPopUpMenuControlCell::platformImageRectForBounds(const QRectF& bounds) const
{
    return QRectF(bounds.x() + 3, bounds.y() + (bounds.height() - EditSheetListControlsDetail::iconSide) / 2,
                  EditSheetListControlsDetail::iconSide, EditSheetListControlsDetail::iconSide);
}

// Leaves 8 points on the left and 18 on the right for the arrows. Bounds 100 wide give a title 74
// wide, and bounds under 26 give width 0 instead of a negative one.
QRectF EditSheetListPopUpMenuControlCell::platformTitleRectForBounds(const QRectF& bounds) const
{
    const qreal lineHeight = Platform::Fonts::lineHeight(font());
    return QRectF(bounds.x() + 8, bounds.y() + (bounds.height() - lineHeight) / 2,
                  std::max<qreal>(0, bounds.width() - 8 - 18), lineHeight);
}

QRectF EditSheetListPopUpMenuControlCell::imageRectForBounds(const QRectF& bounds) const
{
    QRectF rect = platformImageRectForBounds(bounds);
    // Sets x to 0 outright rather than shifting it, which relies on bounds that start at 0. The
    // box also goes up by 1 point, as the title does.
    rect.moveTo(0, rect.y() - 1);
    return rect;
}

QRectF EditSheetListPopUpMenuControlCell::titleRectForBounds(const QRectF& bounds) const
{
    const QRectF platform = platformTitleRectForBounds(bounds);
    const bool image = showsImage();
    // Shifts the title left, or past the icon when there is one. For bounds 100 wide it runs from
    // 2 to 74 without an icon and from 23 to 83 with one, so both end before the arrows, which
    // begin at 87.
    return QRectF(image ? 23 : 2, platform.y() - 1, std::max<qreal>(0, platform.width() - 2 - (image ? 12 : 0)),
                  platform.height() + 1);
}

// Without a selected item there is no image either, and the title then uses the position for plain
// text.
bool EditSheetListPopUpMenuControlCell::showsImage() const
{
    const Platform::MenuItem* item = selectedItem();
    return item && !item->image().isNull();
}

void EditSheetListPopUpMenuControlCell::setLineBreakMode(Platform::LineBreakMode mode)
{
    if (lineBreakMode_ == mode) return;
    lineBreakMode_ = mode;
    setNeedsDisplay(true);
}

// Paints the whole button without calling the base class. A disabled button gets grey ink for
// title and arrows and a half transparent icon.
void EditSheetListPopUpMenuControlCell::drawRect(const QRectF& /*dirtyRect*/)
{
    const QRectF b = bounds();
    const bool enabled = QWidget::isEnabled();
    const QColor ink = enabled ? Platform::Colors::blackColor() : Platform::Colors::colorWithCalibratedWhite(0.55);
    if (const Platform::MenuItem* item = selectedItem(); item && !item->image().isNull()) {
        const QImage image = item->image();
        const QRectF box = imageRectForBounds(b);
        Platform::Images::drawInRect(image, VLDrawing_GeometryHelper::fittedRectInBounds(box, image.size()), QRectF(),
                                     Platform::CompositingOperation::SourceOver, enabled ? 1.0 : 0.5);
    }
    const QVariantMap attributes{
        {Platform::AttributeName::Font, font()},
        {Platform::AttributeName::ForegroundColor, ink},
        {Platform::AttributeName::ParagraphStyle,
         Platform::StringDrawing::paragraphStyle(Platform::TextAlignment::Left, lineBreakMode_)},
    };
    Platform::StringDrawing::drawInRect(title(), titleRectForBounds(b), attributes);

    // The up and down arrows at the right end (y grows downwards here).
    Platform::Colors::setFill(ink);
    // The arrows are 6 points wide around this centre, so in a button 100 wide they cover 87 to
    // 93.
    const qreal cx = b.right() - 10;
    const qreal cy = b.center().y();
    // The direction mirrors one triangle about the middle. At a height of 22 the middle is 11: the
    // first arrow has its base at 9.5 and its tip at 6, the second its base at 12.5 and its tip at
    // 16.
    for (const qreal direction : {-1.0, 1.0}) {
        Platform::BezierPath arrow;
        arrow.moveToPoint(QPointF(cx - 3, cy + direction * 1.5));
        arrow.lineToPoint(QPointF(cx + 3, cy + direction * 1.5));
        arrow.lineToPoint(QPointF(cx, cy + direction * 5));
        arrow.closePath();
        arrow.fill();
    }
}

EditSheetListPopUpMenuControl::EditSheetListPopUpMenuControl(BaseEditSheetListContentSubViewRowView* rowView)
    : BaseEditSheetListControl(rowView)
{
    popUpButton_ = new EditSheetListPopUpMenuControlCell(rectForContent());
    // Wider with the cell; its distance to the top stays (the cell is not flipped).
    popUpButton_->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewMinYMargin);
    popUpButton_->setTarget(this);
    popUpButton_->setAction(QStringLiteral("valueChanged:"));
    addSubview(popUpButton_);
}

EditSheetListPopUpMenuControl::~EditSheetListPopUpMenuControl() = default;

void EditSheetListPopUpMenuControl::valueChanged(QObject* /*sender*/)
{
    controlValueDidChange();
}

Platform::LineBreakMode EditSheetListPopUpMenuControl::lineBreakMode() const
{
    return popUpButton_->lineBreakMode();
}

void EditSheetListPopUpMenuControl::setLineBreakMode(Platform::LineBreakMode mode)
{
    popUpButton_->setLineBreakMode(mode);
}

Platform::Menu* EditSheetListPopUpMenuControl::menu() const
{
    return popUpButton_->menu();
}

void EditSheetListPopUpMenuControl::setMenu(Platform::Menu* menu)
{
    popUpButton_->setMenu(menu);
}

// Uses its own insets of 4 and 2 points, so a cell of 120 by 26 gives the button 112 by 22.
QRectF EditSheetListPopUpMenuControl::rectForContent() const
{
    return bounds().adjusted(4, 2, -4, -2);
}

QVariant EditSheetListPopUpMenuControl::value() const
{
    // Checked first so that "nothing selected" gives a null variant and cannot be confused with an
    // item's tag.
    if (!popUpButton_->selectedItem()) return QVariant();
    return QVariant(popUpButton_->selectedTag());
}

void EditSheetListPopUpMenuControl::setValue(const QVariant& value)
{
    // A null value or a text that is no number converts to 0, so it asks for the item with tag 0.
    popUpButton_->selectItemWithTag(value.toLongLong());
}

// ---------------------------------------------------------------- image

EditSheetListImageControl::EditSheetListImageControl(BaseEditSheetListContentSubViewRowView* rowView)
    : BaseEditSheetListControl(rowView)
{
}

EditSheetListImageControl::~EditSheetListImageControl() = default;

// A null image is given back as a null variant, so that an empty cell reads as "no value".
QVariant EditSheetListImageControl::value() const
{
    return image_.isNull() ? QVariant() : QVariant(image_);
}

void EditSheetListImageControl::setValue(const QVariant& value)
{
    // The type must be exactly QImage. Any other type, null included, clears the picture instead
    // of leaving the previous one on screen.
    image_ = value.metaType() == QMetaType::fromType<QImage>() ? value.value<QImage>() : QImage();
    setNeedsDisplay(true);
}

QRectF EditSheetListImageControl::imageRect() const
{
    if (image_.isNull()) return QRectF();
    const QRectF content = rectForContent();
    // The fitted rect is only used for its size and horizontal place; its vertical place is
    // replaced next. With content y 4 and height 92, a picture 44 high gets y 52 and so reaches up
    // to 96, the top edge.
    QRectF fitted = VLDrawing_GeometryHelper::fittedRectInBounds(content, image_.size());
    // Not flipped: the top edge is the maximum y.
    fitted.moveTop(content.y() + content.height() - fitted.height());
    return Platform::Drawing::integralRect(fitted);
}

void EditSheetListImageControl::drawRect(const QRectF& /*dirtyRect*/)
{
    if (image_.isNull()) return;
    Platform::Images::drawInRect(image_, imageRect(), QRectF(), Platform::CompositingOperation::SourceOver, 1.0);
}

void EditSheetListImageControl::mouseDown(const Platform::Event& event)
{
    // The target is served on the press, not on the release. If nobody takes the click, the base
    // class gets the press as usual.
    if (EditSheetListControlsDetail::sendClickToTarget(target_.data(), action_, this)) {
        // The base class never saw this press, so the matching release must be kept from it as
        // well.
        swallowMouseUp_ = true;
        return;
    }
    BaseEditSheetListControl::mouseDown(event);
}

void EditSheetListImageControl::mouseUp(const Platform::Event& event)
{
    if (swallowMouseUp_) {
        // Cleared at once, so that one press holds back just one release.
        swallowMouseUp_ = false;
        return;
    }
    BaseEditSheetListControl::mouseUp(event);
}

// ---------------------------------------------------------------- check box

EditSheetListCheckboxControl::EditSheetListCheckboxControl(BaseEditSheetListContentSubViewRowView* rowView)
    : BaseEditSheetListControl(rowView)
{
    button_ = new Platform::Button(rectForContent());
    button_->setButtonType(Platform::ButtonType::Switch);
    button_->setTitle(QString());
    button_->setImagePosition(Platform::CellImagePosition::ImageOnly);
    button_->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    button_->setTarget(this);
    button_->setAction(QStringLiteral("buttonChanged:"));
    addSubview(button_);
}

EditSheetListCheckboxControl::~EditSheetListCheckboxControl() = default;

void EditSheetListCheckboxControl::buttonChanged(QObject* /*sender*/)
{
    controlValueDidChange();
}

QVariant EditSheetListCheckboxControl::value() const
{
    // Every state other than 0 reads as true, which includes a mixed state.
    return QVariant(button_->state() != 0);
}

void EditSheetListCheckboxControl::setValue(const QVariant& value)
{
    // True converts to 1 and false or a null value to 0, so a missing value shows as unchecked.
    button_->setState(value.toInt());
}

// ---------------------------------------------------------------- date

EditSheetListDateControl::EditSheetListDateControl(BaseEditSheetListContentSubViewRowView* rowView)
    : BaseEditSheetListControl(rowView)
{
    textField_ = new DateCheckTextField(rectForContent(), true, this);
    // Named with its class because setFrame on this field otherwise means its position, as in
    // placeTextField. This one turns off the line edit's border.
    textField_->QLineEdit::setFrame(false);
    // The text cells' font, so that a date lines up with the texts beside it.
    textField_->setFont(Platform::Fonts::systemFontOfSize(0));
    // In a row made taller by its neighbours the date stays on the first line.
    textField_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    textField_->setTarget(this);
    textField_->setAction(QStringLiteral("textChanged:"));
    // As in the one-line text cell, the action also arrives at the end of editing, and textChanged
    // drops it if the text is the same.
    textField_->setSendsActionOnEndEditing(true);
    // The calendar button starts hidden and without a fade; mouseEntered and mouseExited fade it
    // in and out later.
    textField_->setAlphaValueOfPickerButtonUnanimated(0);
    // Comes after the field was created, as creating it with the button changes its width. From
    // here on the cell alone decides the field's frame.
    placeTextField();
    EditSheetListControlsDetail::observeFirstResponder(this, textField_, [this] { didBecomeFirstResponderNotification(); });
}

EditSheetListDateControl::~EditSheetListDateControl()
{
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Takes the field's frame from the content rect each time rather than from its present frame, so
// repeated calls do not narrow it further. Content 100 wide gives 82; under 18 gives 0.
void EditSheetListDateControl::placeTextField()
{
    const QRectF content = rectForContent();
    textField_->setFrame(QRectF(content.x(), content.y(),
                                std::max<qreal>(0, content.width() - EditSheetListControlsDetail::datePickerRoom),
                                content.height()));
}

void EditSheetListDateControl::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    BaseEditSheetListControl::resizeSubviewsWithOldSize(oldSize);   // the calendar button follows its margins
    // Must follow the base class call, which may resize the field as well; the other order would
    // let that result stand.
    placeTextField();
}

void EditSheetListDateControl::didBecomeFirstResponderNotification()
{
    EditSheetListControlsSupport::scrollControlToVisible(this);
}

// Renews the tracking area over the cell's bounds, on which the mouse calls that show and hide the
// calendar button depend.
void EditSheetListDateControl::updateTrackingAreas()
{
    replaceBoundsTrackingArea(boundsTrackingArea_);
}

void EditSheetListDateControl::mouseEntered(const Platform::Event& /*event*/)
{
    textField_->setAlphaValueOfPickerButton(1.0f);
}

void EditSheetListDateControl::mouseExited(const Platform::Event& /*event*/)
{
    textField_->setAlphaValueOfPickerButton(0.0f);
}

// Follows the same rule as the one-line text cell: compare, remember, report, then scroll. The
// text is passed on as typed, without conversion to a date.
void EditSheetListDateControl::textChanged(QObject* /*sender*/)
{
    const QString text = textField_->stringValue();
    if (!EditSheetListControlsDetail::textDiffersFromLatestValue(text, latestValue_)) return;
    latestValue_ = text.isEmpty() ? QVariant() : QVariant(text);
    controlValueDidChange();
    EditSheetListControlsSupport::scrollControlToVisible(this);
}

QVariant EditSheetListDateControl::value() const
{
    return QVariant(textField_->stringValue());
}

bool EditSheetListDateControl::isBeingEdited() const
{
    return textField_->isEditing() || EditSheetListControlsDetail::widgetHasFocusInside(textField_);
}

void EditSheetListDateControl::setValue(const QVariant& value)
{
    // While the user is typing, neither the text nor latestValue_ is touched.
    if (isBeingEdited()) return;
    const QString text = EditSheetListControlsDetail::textOfValue(value);
    latestValue_ = value.isValid() && !value.isNull() ? QVariant(text) : QVariant();
    // Even when the text is unchanged, the date check is run again, so an accepted value is not
    // passed over just because the field already shows it.
    if (textField_->stringValue() != text) textField_->setStringValue(text);
    else textField_->checkDate();
}

QWidget* EditSheetListDateControl::keyView() const
{
    return textField_;
}

qint64 EditSheetListDateControl::minimumRequiredHeightForWidth(qint64 width) const
{
    // The 30 points are the 12 of the text cell plus the 18 kept for the calendar button. A cell
    // 130 wide is measured at 100.
    return qint64(
        VLDrawing_StringDrawingHelper::heightOfString(textField_->stringValue(), textField_->font(), qreal(width - 30))
        + 8);
}

// ---------------------------------------------------------------- label

EditSheetListLabelControlTextField::EditSheetListLabelControlTextField(const QRectF& frame, QWidget* parent)
    : Platform::View(frame, parent), font_(Platform::Fonts::systemFontOfSize(0)), textColor_(Platform::Colors::blackColor())
{
    // The label only shows text, so it stays out of the tab order and cannot take the focus from a
    // field.
    setFocusPolicy(Qt::NoFocus);
}

void EditSheetListLabelControlTextField::setStringValue(const QString& string)
{
    if (string_ == string) return;
    string_ = string;
    setNeedsDisplay(true);
}

void EditSheetListLabelControlTextField::setFont(const QFont& font)
{
    font_ = font;
    setNeedsDisplay(true);
}

void EditSheetListLabelControlTextField::setTextColor(const QColor& color)
{
    textColor_ = color;
    setNeedsDisplay(true);
}

void EditSheetListLabelControlTextField::setLineBreakMode(Platform::LineBreakMode mode)
{
    lineBreakMode_ = mode;
    setNeedsDisplay(true);
}

bool EditSheetListLabelControlTextField::wraps() const
{
    return lineBreakMode_ == Platform::LineBreakMode::WordWrapping || lineBreakMode_ == Platform::LineBreakMode::CharWrapping;
}

// Gives the size the text needs within the bounds. A wrapping text 57.3 wide and 31.2 high needs
// 62 by 32: both are rounded up and the side insets of 4 are added to the width.
QSizeF EditSheetListLabelControlTextField::cellSizeForBounds(const QRectF& bounds) const
{
    // 2 points of inset on each side, as drawRect leaves them.
    const qreal room = std::max<qreal>(1, bounds.width() - 4);
    const qreal lineHeight = std::ceil(Platform::Fonts::lineHeight(font_));
    // An empty text still takes one line, so a row does not collapse when its label has no
    // content.
    if (!wraps() || string_.isEmpty()) {
        // Measures the text as already shortened to the view's present width, so this result
        // depends on the current frame as well as on the bounds passed in.
        const qreal width = VLDrawing_StringDrawingHelper::sizeOfString(shownString(), font_).width();
        return QSizeF(std::min(std::ceil(width) + 4, bounds.width()), lineHeight);
    }
    const QSizeF size = VLDrawing_StringDrawingHelper::sizeOfString(string_, font_, QSizeF(room, bounds.height()));
    return QSizeF(std::ceil(size.width()) + 4, std::max(lineHeight, std::ceil(size.height())));
}

// Needs no frame, only a width, so a row can be measured before it is laid out. The room is at
// least 1 point even if the width is below the insets.
qreal EditSheetListLabelControlTextField::cellHeightForWidth(qreal width) const
{
    const qreal lineHeight = std::ceil(Platform::Fonts::lineHeight(font_));
    if (!wraps() || string_.isEmpty()) return lineHeight;
    const qreal room = std::max<qreal>(1, width - 4);
    return std::max(lineHeight, std::ceil(VLDrawing_StringDrawingHelper::heightOfString(string_, font_, room)));
}

QString EditSheetListLabelControlTextField::shownString() const
{
    if (wraps()) return string_;
    // Shortens the text to the view's width less the insets. Plain clipping is turned into
    // shortening in the middle, so that the reader sees that something was left out and still has
    // both ends.
    return Platform::StringDrawing::truncatedString(string_, font_, std::max<qreal>(0, bounds().width() - 4),
                                                    lineBreakMode_ == Platform::LineBreakMode::Clipping
                                                        ? Platform::LineBreakMode::TruncatingMiddle
                                                        : lineBreakMode_);
}

void EditSheetListLabelControlTextField::drawRect(const QRectF& /*dirtyRect*/)
{
    // The background is filled first, so the text of an earlier drawing does not show through.
    Platform::Colors::setFill(Platform::Colors::whiteColor());
    Platform::BezierPath::fillRect(bounds());
    // A text that does not wrap was already shortened by shownString, so it is drawn with clipping
    // and is not shortened a second time.
    const QVariantMap attributes{
        {Platform::AttributeName::Font, font_},
        {Platform::AttributeName::ForegroundColor, textColor_},
        {Platform::AttributeName::ParagraphStyle,
         Platform::StringDrawing::paragraphStyle(Platform::TextAlignment::Left,
                                                 wraps() ? lineBreakMode_ : Platform::LineBreakMode::Clipping)},
    };
    Platform::StringDrawing::drawInRect(shownString(), bounds().adjusted(2, 0, -2, 0), attributes);
}

EditSheetListLabelControl::EditSheetListLabelControl(BaseEditSheetListContentSubViewRowView* rowView)
    : BaseEditSheetListControl(rowView)
{
    label_ = new EditSheetListLabelControlTextField(rectForContent());
    label_->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    // Clicks belong to the cell (its target, or the row's double click).
    label_->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    addSubview(label_);
}

EditSheetListLabelControl::~EditSheetListLabelControl() = default;

Platform::LineBreakMode EditSheetListLabelControl::lineBreakMode() const
{
    return label_->lineBreakMode();
}

void EditSheetListLabelControl::setLineBreakMode(Platform::LineBreakMode mode)
{
    label_->setLineBreakMode(mode);
}

void EditSheetListLabelControl::setHasPlaceholderColoring(bool on)
{
    // Text and icon are drawn by different views: the label redraws itself when its colour is set,
    // while the icon needs the cell's own redraw below.
    label_->setTextColor(on ? Platform::Colors::lightGrayColor() : Platform::Colors::blackColor());
    iconOpacity_ = on ? 0.3f : 1.0f;
    setNeedsDisplay(true);
}

void EditSheetListLabelControl::setLabelFontSize(double pointSize)
{
    label_->setFont(Platform::Fonts::systemFontOfSize(pointSize));
}

void EditSheetListLabelControl::setLabelString(const QString& string)
{
    // An unchanged text must not cause a new layout of the section.
    if (label_->stringValue() == string) return;
    label_->setStringValue(string);
    // Only a cell that may grow over several lines affects the row height; the others are spared
    // the layout.
    if (!isMultilineAware_) return;
    if (BaseEditSheetContentSubView* section = EditSheetListControlsSupport::sectionOfControl(this))
        section->requiredHeightDidChange();
}

QString EditSheetListLabelControl::labelString() const
{
    return label_->stringValue();
}

void EditSheetListLabelControl::placeLabel()
{
    QRectF frame = rectForContent();
    // Moving just the left edge makes the frame narrower by the same 20 points. Content 15 wide
    // would become -5, which the next line raises to 0.
    if (!icon_.isNull()) frame.adjust(EditSheetListControlsDetail::labelIconRoom, 0, 0, 0);
    frame.setWidth(std::max<qreal>(0, frame.width()));
    label_->setFrame(frame);
}

void EditSheetListLabelControl::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    BaseEditSheetListControl::resizeSubviewsWithOldSize(oldSize);
    // Runs after the base class, whose resizing knows nothing of the icon's room.
    placeLabel();
}

void EditSheetListLabelControl::setIcon(const QImage& icon)
{
    icon_ = icon;
    // Needed for a null icon too, as the label then gets its 20 points back.
    placeLabel();
    setNeedsDisplay(true);
}

// With content y 4 and height 30 the box starts at 18 and ends at 34, the top edge, so the icon
// stays beside the first line of a tall label.
QRectF EditSheetListLabelControl::iconRect() const
{
    if (icon_.isNull()) return QRectF();
    const QRectF content = rectForContent();
    // Not flipped: the box hangs from the content rect's top edge.
    return QRectF(std::trunc(content.x()), content.y() + content.height() - EditSheetListControlsDetail::iconSide,
                  EditSheetListControlsDetail::iconSide, EditSheetListControlsDetail::iconSide);
}

void EditSheetListLabelControl::drawRect(const QRectF& /*dirtyRect*/)
{
    if (icon_.isNull()) return;
    Platform::Images::drawInRect(icon_, VLDrawing_GeometryHelper::fittedRectInBounds(iconRect(), icon_.size()), QRectF(),
                                 Platform::CompositingOperation::SourceOver, iconOpacity_);
}

void EditSheetListLabelControl::mouseDown(const Platform::Event& event)
{
    // The label lets the mouse through, so clicks on the text arrive here as well. An unused click
    // goes on to the base class.
    if (EditSheetListControlsDetail::sendClickToTarget(target_.data(), action_, this)) return;
    BaseEditSheetListControl::mouseDown(event);
}

// Accepts a plain text or a map with "icon" and "label"; anything else empties the cell. The icon
// is set or cleared each time, so that none is left over from the previous value.
void EditSheetListLabelControl::setValue(const QVariant& value)
{
    if (value.metaType() == QMetaType::fromType<QString>()) {
        setIcon(QImage());
        setLabelString(value.toString());
        return;
    }
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        const QVariantMap map = value.toMap();
        const QVariant icon = map.value(QStringLiteral("icon"));
        // Set before the text, because a new text may trigger a height request, and
        // minimumRequiredHeightForWidth measures with the icon that is present then. A missing or
        // wrongly typed entry gives no icon, and likewise no text.
        setIcon(icon.metaType() == QMetaType::fromType<QImage>() ? icon.value<QImage>() : QImage());
        const QVariant label = map.value(QStringLiteral("label"));
        setLabelString(label.metaType() == QMetaType::fromType<QString>() ? label.toString() : QString());
        return;
    }
    setIcon(QImage());
    setLabelString(QString());
}

qint64 EditSheetListLabelControl::minimumRequiredHeightForWidth(qint64 width) const
{
    // The 28 are the 8 points of side insets plus the icon's 20. The label takes off another 4, so
    // in a cell 100 wide with an icon the text wraps at 68.
    const qreal room = qreal(width) - (icon_.isNull() ? 8 : 28);
    return qint64(label_->cellHeightForWidth(room) + 8);
}

#include "moc_EditSheetListControls.cpp"
