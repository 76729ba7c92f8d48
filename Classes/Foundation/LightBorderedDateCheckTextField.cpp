/*
 * Joins a text field that checks its text as a date with a button that opens a date picker. Text
 * changes, the value setters and bind() all lead to checkDate(), which works on the validity flag
 * that paintEvent() reads for the alert icon. The outer view creates the picker when it is first
 * needed and makes itself the commit target. When a date is committed, the outer view passes it to
 * the shared helper along with the inner field's binding record and setter.
 */
#include "Classes/Foundation/LightBorderedDateCheckTextField.h"

#include "Classes/Foundation/DatePickerWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Foundation/LightBorderedControls.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/GraphicsContext.h"

#include <QPainter>

using namespace Platform;


// --- LightBorderedDateCheckInnerTextField ------------------------------------------

LightBorderedDateCheckInnerTextField::LightBorderedDateCheckInnerTextField(const QRectF& frame, QWidget* parent)
    : TextField(parent)
{
    dateIsValid_ = true;
    setFrame(false);              // no border: the light border is drawn
    setReadOnly(false);
    setText(QString());
    setTextMargins(2, 0, 2, 0);
    if (!frame.isNull()) DateCheckFieldSupport::setFrameOfWidget(this, frame);
    connect(this, &QLineEdit::textChanged, this, [this] { checkDate(); });
    setDelegate(this);
}

LightBorderedDateCheckInnerTextField::~LightBorderedDateCheckInnerTextField() = default;

void LightBorderedDateCheckInnerTextField::checkDate()
{
    DateCheckFieldSupport::updateDateValidity(this, text(), dateIsValid_);
}

void LightBorderedDateCheckInnerTextField::setObjectValue(const QVariant& value)
{
    TextField::setStringValue(value.isNull() ? QString() : value.toString());
    // Checked explicitly because textChanged stays silent when the new text equals the old one.
    checkDate();
}

void LightBorderedDateCheckInnerTextField::setStringValue(const QString& value)
{
    TextField::setStringValue(value);
    checkDate();
}

bool LightBorderedDateCheckInnerTextField::bind(const QString& binding, QObject* observable, const QString& keyPath,
                                                const BindingOptions& options)
{
    const bool ok = DateCheckFieldSupport::bindAndRecord(this, binding_, binding, observable, keyPath, options);
    // The check runs whether or not the binding succeeded, so the flag fits the text the field
    // holds afterwards.
    checkDate();
    return ok;
}

bool LightBorderedDateCheckInnerTextField::bind(const QString& binding, const QVariant& observable,
                                                const QString& keyPath, const BindingOptions& options)
{
    const bool ok = DateCheckFieldSupport::bindAndRecord(this, binding_, binding, observable, keyPath, options);
    checkDate();
    return ok;
}

void LightBorderedDateCheckInnerTextField::insertText(const QString&)
{
    // Only the field editor inserts text; what reaches the field is dropped.
}

void LightBorderedDateCheckInnerTextField::controlTextDidChange(QObject*)
{
    checkDate();
}

void LightBorderedDateCheckInnerTextField::controlTextDidEndEditing(QObject*)
{
    // The alert icon is held back while the field editor is present, so the end of editing needs a
    // repaint.
    update();
}

void LightBorderedDateCheckInnerTextField::paintEvent(QPaintEvent* event)
{
    // The ground needs its own block: its painter must end before TextField paints, since a widget
    // can have only one active painter at a time. A second painter then puts the border and icon
    // on top of the text.
    const QRectF bounds(0, 0, width(), height());
    {
        QPainter painter(this);
        GraphicsContext context(&painter, true, height());
        LightBorderedTextFieldCell::fillLightBackgroundInRect(bounds);
    }
    TextField::paintEvent(event);
    QPainter painter(this);
    GraphicsContext context(&painter, true, height());
    LightBorderedTextFieldCell::drawLightBorderInRect(bounds, false);
    // The icon keeps 4 points free at the right edge: in a field 176 wide it spans 158 to 172.
    if (!dateIsValid_ && !currentEditor())
        DateCheckFieldSupport::drawAlertIcon(QRectF(width() - 18, 0, 14, height()));
}

// --- LightBorderedDateCheckTextField -------------------------------------------------

LightBorderedDateCheckTextField::LightBorderedDateCheckTextField(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
    // For a view 200 wide the field spans 0 to 176 and the button 184 to 200, with 8 points
    // between them.
    const double w = frame.width(), h = frame.height();
    innerTextField_ = new LightBorderedDateCheckInnerTextField(QRectF(), this);
    DateCheckFieldSupport::setFrameOfWidget(innerTextField_, QRectF(0, 0, w - 24, h));
    innerTextField_->show();

    datePickerButton_ = DateCheckFieldSupport::makeCalendarButton(QRectF(w - 16, 0, 16, h), this);
    addSubview(datePickerButton_);
}

LightBorderedDateCheckTextField::~LightBorderedDateCheckTextField() = default;

void LightBorderedDateCheckTextField::resizeSubviewsWithOldSize(const QSizeF& oldSize)
{
    View::resizeSubviewsWithOldSize(oldSize);
    // The inner field is a plain Qt widget: width and height sizable by hand.
    const QSizeF size = bounds().size();
    DateCheckFieldSupport::setFrameOfWidget(innerTextField_, QRectF(0, 0, size.width() - 24, size.height()));
}

void LightBorderedDateCheckTextField::openDatePicker(QObject*)
{
    // The picker is kept for later openings. If it has been destroyed, the QPointer is null and a
    // new one is made.
    if (!currentPicker_) {
        currentPicker_ = new DatePickerWidget(this);
        currentPicker_->setCommitAction(QStringLiteral("datePickerCommitted"));
        currentPicker_->setCommitTarget(this);
    }
    // Set at each opening, because the text may have been edited since the last one.
    currentPicker_->setDateString(innerTextField_->text());
    currentPicker_->showAttachedToView(datePickerButton_, QSizeF(0, 0), RectEdge::MinY);
}

void LightBorderedDateCheckTextField::datePickerCommitted(QObject*)
{
    if (!currentPicker_) return;
    LightBorderedDateCheckInnerTextField* field = innerTextField_;
    // The setter goes through setStringValue, so a date written that way is checked again.
    DateCheckFieldSupport::commitPickedDate(field, field->bindingRecord(), currentPicker_->dateString(), this,
                                            [field](const QString& date) { field->setStringValue(date); });
}

#include "moc_LightBorderedDateCheckTextField.cpp"
