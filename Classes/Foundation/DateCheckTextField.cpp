/*
 * Provides a text field that checks its content as a date, marks a bad one with an alert icon and
 * offers a calendar button that opens a date picker. Text changes lead to checkDate, which keeps
 * dateIsValid_ for paintEvent to read. The button is a sibling in the superview, not a child of
 * the field, so it is added when the field gains a superview and deleted with the field. A picked
 * date goes to the bound model if there is one, otherwise into the field. The
 * DateCheckFieldSupport functions take the field as a parameter and hold no state of their own.
 */
#include "Classes/Foundation/DateCheckTextField.h"

#include "Classes/Foundation/DatePickerWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "OrvantaCore/Drawing/VLDrawing_GeometryHelper.h"
#include "OrvantaCore/Drawing/VLDrawing_ImagesHelper.h"
#include "OrvantaCore/Model/DateParser.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/View.h"

#include <QEvent>
#include <QPainter>
#include <QVariantAnimation>

using namespace Platform;

namespace DateCheckFieldSupport {

// Empty text counts as valid, so a field left blank is not marked.
bool isValidDateText(const QString& text)
{
    if (text.isEmpty()) return true;
    return DateParser::dateFromString(text).isValid();
}

// Qt's geometry is turned into the parent View's own coordinates by inverting its bounds
// transform. With a parent that is not a View, or with none, the geometry is returned unchanged.
QRectF frameOfWidget(const QWidget* widget)
{
    auto* parent = qobject_cast<View*>(widget->parentWidget());
    if (!parent) return QRectF(widget->geometry());
    return parent->boundsToWidgetTransform().inverted().mapRect(QRectF(widget->geometry()));
}

void setFrameOfWidget(QWidget* widget, const QRectF& frame)
{
    auto* parent = qobject_cast<View*>(widget->parentWidget());
    // The result is rounded to whole pixels, so frameOfWidget may give back a slightly different
    // frame from the one set here.
    const QRectF qtRect = parent ? parent->boundsToWidgetTransform().mapRect(frame) : frame;
    widget->setGeometry(qtRect.toRect());
}

// The button comes back without a superview and the caller has to add it to one. The target must
// answer openDatePicker:.
BorderlessImageButton* makeCalendarButton(const QRectF& frame, QObject* target)
{
    auto* button = new BorderlessImageButton(frame);
    button->setAutoresizingMask(ViewMinXMargin | ViewMinYMargin);
    button->setImage(Images::imageNamed(QStringLiteral("SmallCalendarIcon")));
    button->setImagePosition(BorderlessImageButton::ImagePosition::ImageOnly);
    button->setImageScaling(BorderlessImageButton::ImageScaling::ProportionallyDown);
    button->setBordered(false);
    button->setButtonType(BorderlessImageButton::ButtonType::MomentaryChange);
    button->setAlphaValue(0.75);
    button->setTarget(target);
    button->setAction(QStringLiteral("openDatePicker:"));
    return button;
}

void drawAlertIcon(const QRectF& rect, bool sourceAtop)
{
    const QImage icon = VLDrawing_ImagesHelper::imageNamed(QStringLiteral("AlertIcon"));
    if (icon.isNull()) return;
    const QRectF fitted = VLDrawing_GeometryHelper::fittedRectInBounds(rect, QSizeF(icon.size()));
    Images::drawInRect(icon, fitted, QRectF(),
                       sourceAtop ? CompositingOperation::SourceAtop : CompositingOperation::SourceOver, 1.0, true);
}

// Sets up a context over the painter for drawAlertIcon, which takes no painter itself. The height
// is needed to convert between the two directions of the y axis.
void drawAlertIconOnWidget(QPainter* painter, qreal widgetHeight, const QRectF& rect)
{
    GraphicsContext context(painter, true, widgetHeight);
    drawAlertIcon(rect);
}

void BindingRecord::record(const QVariant& observable, const QString& path)
{
    object = observable;
    keyPath = path;
    // A variant holding a null QObject pointer counts as a plain value, so guard is set just for a
    // real object.
    isQObject = observable.canConvert<QObject*>() && observable.value<QObject*>() != nullptr;
    guard = isQObject ? observable.value<QObject*>() : nullptr;
    if (isQObject) object = QVariant();   // not retained: the guard names it
}

KeyValueCoding* BindingRecord::kvc() const
{
    // A bound object destroyed since gives null here, and commitPickedDate then treats the field
    // as unbound.
    if (isQObject) return guard ? kvcFromVariant(QVariant::fromValue(guard.data())) : nullptr;
    return kvcFromVariant(object);
}

bool bindAndRecord(QObject* field, BindingRecord& record, const QString& binding, QObject* observable,
                   const QString& keyPath, const BindingOptions& options)
{
    const bool ok = Platform::bind(field, binding, observable, keyPath, options);
    // One record holds one binding: a later call replaces the earlier, whatever the binding's
    // name.
    record.record(QVariant::fromValue(observable), keyPath);
    return ok;
}

bool bindAndRecord(QObject* field, BindingRecord& record, const QString& binding, const QVariant& observable,
                   const QString& keyPath, const BindingOptions& options)
{
    const bool ok = Platform::bind(field, binding, observable, keyPath, options);
    record.record(observable, keyPath);
    return ok;
}

// Repaints when validity flips, not on each keystroke: going from one invalid text to another
// changes nothing on screen but the text. Empty text resets the state to valid and repaints in any
// case.
void updateDateValidity(QWidget* field, const QString& text, bool& dateIsValid)
{
    if (text.isEmpty()) {
        dateIsValid = true;
        field->update();
        return;
    }
    const bool valid = isValidDateText(text);
    if (valid != dateIsValid) {
        dateIsValid = valid;
        field->update();
    }
}

void commitPickedDate(TextField* field, const BindingRecord& record, const QString& date, QObject* sender,
                      const std::function<void(const QString&)>& setStringValue)
{
    // For a bound field the model gets the date and the field's text is not set here; the action
    // is not sent either.
    if (KeyValueCoding* bound = record.kvc()) {
        bound->setValueForKeyPath(date, record.keyPath);
        field->update();
        return;
    }
    // Passed in as a function so that the field's own setStringValue runs, including its validity
    // check. The text is set before the action, whose receiver can thus read the new date from the
    // field.
    setStringValue(date);
    if (field->target() && !field->action().isEmpty()) Menu::sendAction(field->action(), field->target(), sender);
    field->update();
}

} // namespace DateCheckFieldSupport

namespace DateCheckTextFieldImpl {

// Animates the button's alpha as the edit sheets' hover fade does; at once
// when animations are off (tests) or nothing changes.
void animateAlpha(View* button, qreal alpha)
{
    // Setting the value directly also spares an animation that would run 250 ms between equal
    // values.
    if (!Popover::animationsEnabled() || RunLoop::main().usesVirtualClock() || button->alphaValue() == alpha) {
        button->setAlphaValue(alpha);
        return;
    }
    // As a child of the button the animation is destroyed with it, so the lambda cannot outlive
    // the pointer it captured.
    auto* animation = new QVariantAnimation(button);
    animation->setDuration(250);
    animation->setStartValue(button->alphaValue());
    animation->setEndValue(alpha);
    QObject::connect(animation, &QVariantAnimation::valueChanged, button,
                     [button](const QVariant& value) { button->setAlphaValue(value.toDouble()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace DateCheckTextFieldImpl

DateCheckTextField::DateCheckTextField(QWidget* parent)
    : TextField(parent)
{
    // Nib-made: the nib calls awakeFromNib once its outlets are set.
    dateIsValid_ = true;
    // Covers typed and programmatic changes alike, as QLineEdit emits textChanged for both.
    connect(this, &QLineEdit::textChanged, this, [this] { checkDate(); });
}

// The base class gets no parent, so that the frame and the picker choice are stored before
// setParent sends the ParentChange event that uses them. Without a parent the button waits until
// the field is placed in a View.
DateCheckTextField::DateCheckTextField(const QRectF& frame, bool withDatePicker, QWidget* parent)
    : TextField(nullptr)
{
    includeDatePicker_ = withDatePicker;
    includeDatePickerHasBeenSet_ = true;
    frame_ = frame;
    hasFrame_ = true;
    dateIsValid_ = true;
    connect(this, &QLineEdit::textChanged, this, [this] { checkDate(); });
    if (parent) {
        setParent(parent);   // places the field and adds the button (viewDidMoveToSuperview)
        // Needed because setParent hides a widget.
        show();
    }
    awakeFromNib();
}

DateCheckTextField::~DateCheckTextField()
{
    // The button belongs to the superview; it goes with the field.
    if (datePickerButton_) delete datePickerButton_.data();
}

// Runs from the nib or from the frame constructor. The picker is on by default unless a choice was
// already made, and the button is not added twice. As its own delegate the field gets
// controlTextDidChange and controlTextDidEndEditing.
void DateCheckTextField::awakeFromNib()
{
    if (currentPicker_) currentPicker_->deleteLater();
    currentPicker_.clear();
    if (!includeDatePickerHasBeenSet_) includeDatePicker_ = true;
    setAutoFillBackground(false);
    addWidgetButtonIfNecessary();
    setDelegate(this);
}

void DateCheckTextField::checkDate()
{
    DateCheckFieldSupport::updateDateValidity(this, text(), dateIsValid_);
}

View* DateCheckTextField::superview() const
{
    return qobject_cast<View*>(parentWidget());
}

// Without a superview the frame last requested is given, or the plain geometry if there was none.
QRectF DateCheckTextField::frame() const
{
    if (superview()) return DateCheckFieldSupport::frameOfWidget(this);
    return hasFrame_ ? frame_ : QRectF(geometry());
}

// The frame is also remembered, so that a field not yet in a View can be placed once it gets
// there.
void DateCheckTextField::setFrame(const QRectF& frame)
{
    frame_ = frame;
    hasFrame_ = true;
    DateCheckFieldSupport::setFrameOfWidget(this, frame);
}

void DateCheckTextField::addWidgetButtonIfNecessary()
{
    View* parent = superview();
    // An existing button ends this early, which also keeps the field from being narrowed a second
    // time.
    if (!includeDatePicker_ || !parent || datePickerButton_) return;
    const QRectF f = frame();
    // The button is a square as high as the field. For a field at x 10, 120 wide and 22 high, it
    // starts at 10 + 120 - 16 = 114; the field then shrinks to 102 and ends at 112, leaving a gap
    // of 2.
    auto* button = DateCheckFieldSupport::makeCalendarButton(QRectF(f.x() + f.width() - 16, f.y(), f.height(), f.height()), this);
    datePickerButton_ = button;
    parent->addSubview(button);
    setFrame(QRectF(f.x(), f.y(), f.width() - 18, f.height()));
    checkDate();
}

void DateCheckTextField::viewDidMoveToSuperview()
{
    // The stored frame has to be applied first, since the button's place is computed from the
    // field's actual geometry. Once there is a button this step is skipped.
    if (superview() && hasFrame_ && !datePickerButton_) DateCheckFieldSupport::setFrameOfWidget(this, frame_);
    addWidgetButtonIfNecessary();
}

bool DateCheckTextField::event(QEvent* e)
{
    // The base class handles the event first; by the time of ParentChange the new parent is
    // already set.
    const bool result = TextField::event(e);
    if (e->type() == QEvent::ParentChange) viewDidMoveToSuperview();
    return result;
}

// The picker is created on first use and kept for later openings, so the current text is handed to
// it each time. Without a button there is nothing to attach it to and it is not shown.
void DateCheckTextField::openDatePicker(QObject*)
{
    if (!currentPicker_) {
        currentPicker_ = new DatePickerWidget(this);
        currentPicker_->setCommitAction(QStringLiteral("datePickerCommitted"));
        currentPicker_->setCommitTarget(this);
    }
    currentPicker_->setDateString(text());
    if (datePickerButton_) currentPicker_->showAttachedToView(datePickerButton_, QSizeF(0, 0), RectEdge::MinY);
}

void DateCheckTextField::datePickerCommitted(QObject*)
{
    if (!currentPicker_) return;
    DateCheckFieldSupport::commitPickedDate(this, binding_, currentPicker_->dateString(), this,
                                            [this](const QString& date) { setStringValue(date); });
}

void DateCheckTextField::setObjectValue(const QVariant& value)
{
    TextField::setStringValue(value.isNull() ? QString() : value.toString());
    checkDate();
}

// The direct check matters when the text is the same as before, as textChanged is then not
// emitted.
void DateCheckTextField::setStringValue(const QString& value)
{
    TextField::setStringValue(value);
    checkDate();
}

bool DateCheckTextField::bind(const QString& binding, QObject* observable, const QString& keyPath,
                              const BindingOptions& options)
{
    const bool ok = DateCheckFieldSupport::bindAndRecord(this, binding_, binding, observable, keyPath, options);
    // Binding may have put the model's value in the field, so validity is brought up to date at
    // once.
    checkDate();
    return ok;
}

bool DateCheckTextField::bind(const QString& binding, const QVariant& observable, const QString& keyPath,
                              const BindingOptions& options)
{
    const bool ok = DateCheckFieldSupport::bindAndRecord(this, binding_, binding, observable, keyPath, options);
    checkDate();
    return ok;
}

void DateCheckTextField::insertText(const QString&)
{
    // Only the field editor inserts text; what reaches the field is dropped.
}

bool DateCheckTextField::datePickerFloatingWidgetIsOpen() const
{
    return currentPicker_ && currentPicker_->isOpen();
}

void DateCheckTextField::setAlphaValueOfPickerButton(float alpha)
{
    if (datePickerButton_) DateCheckTextFieldImpl::animateAlpha(datePickerButton_, alpha);
}

void DateCheckTextField::setAlphaValueOfPickerButtonUnanimated(float alpha)
{
    if (datePickerButton_) datePickerButton_->setAlphaValue(alpha);
}

// Gives 0 when there is no button, the same as for a fully transparent one.
float DateCheckTextField::alphaValueOfPickerButton() const
{
    return datePickerButton_ ? float(datePickerButton_->alphaValue()) : 0.0f;
}

void DateCheckTextField::controlTextDidChange(QObject*)
{
    checkDate();
}

void DateCheckTextField::controlTextDidEndEditing(QObject*)
{
    // The icon waits for the end of editing.
    update();
}

void DateCheckTextField::paintEvent(QPaintEvent* e)
{
    TextField::paintEvent(e);
    // No icon while the field is being edited, so a half-typed date is not marked; the repaint at
    // the end of editing brings it up.
    if (dateIsValid_ || const_cast<DateCheckTextField*>(this)->currentEditor()) return;
    QPainter painter(this);
    const qreal w = width(), h = height();
    // Painted after the text and so on top of it. In a field 102 wide the icon's area runs from 84
    // to 98, leaving 4 at the right edge.
    DateCheckFieldSupport::drawAlertIconOnWidget(&painter, h, QRectF(w - 18, 0, 14, h));
}

#include "moc_DateCheckTextField.cpp"
