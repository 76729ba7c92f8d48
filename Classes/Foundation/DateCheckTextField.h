#pragma once

#include "Classes/Foundation/DatePickerWidget.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/TextField.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QVariant>

#include <functional>

class QPainter;

namespace Platform { class View; }

// Helpers shared by the date-checking fields (the plain field, the compound
// light-bordered one and the table cell).
namespace DateCheckFieldSupport {

// Whether the text means a date: empty text counts as valid.
bool isValidDateText(const QString& text);

// A text field is a plain Qt widget; inside a Platform::View its frame is
// kept in AppKit's terms of the superview's bounds space.
QRectF frameOfWidget(const QWidget* widget);
void setFrameOfWidget(QWidget* widget, const QRectF& frame);

// The small calendar button: empty title, "SmallCalendarIcon" image only,
// scaled down proportionally, no border, momentary change, alpha 0.75, target
// and action `openDatePicker:`, flexible left and minimum-y margins.
BorderlessImageButton* makeCalendarButton(const QRectF& frame, QObject* target);

// The framework's "AlertIcon" fitted into rect of the current context (a
// flipped context keeps it upright).
void drawAlertIcon(const QRectF& rect, bool sourceAtop = false);

// The same on a painter over a widget of the given height (a text field
// draws in Qt's y-down space, which is AppKit's flipped space).
void drawAlertIconOnWidget(QPainter* painter, qreal widgetHeight, const QRectF& rect);

// The widget's binding record: what the picker writes back to.
struct BindingRecord {
    QVariant object;            // the observed object as bound
    QPointer<QObject> guard;    // set when that object is a QObject, so a dead one reads as none
    bool isQObject = false;
    QString keyPath;

    void record(const QVariant& observable, const QString& path);
    // The observed object's key-value coding, null when there is none (any more).
    Platform::KeyValueCoding* kvc() const;
    bool isSet() const { return kvc() != nullptr; }
    // The observed object as QObject (null for model objects or none).
    QObject* qobject() const { return guard.data(); }
};

// Binds field through Platform::bind and records observable and keyPath.
bool bindAndRecord(QObject* field, BindingRecord& record, const QString& binding, QObject* observable,
                   const QString& keyPath, const Platform::BindingOptions& options);
bool bindAndRecord(QObject* field, BindingRecord& record, const QString& binding, const QVariant& observable,
                   const QString& keyPath, const Platform::BindingOptions& options);

// Re-checks a field's text: empty text is valid; the field repaints when
// its text is empty or its validity changes.
void updateDateValidity(QWidget* field, const QString& text, bool& dateIsValid);

// Writes a date picked for field: through the recorded binding when there is
// one, else as the field's value (setStringValue) followed by the field's
// action sent from sender.
void commitPickedDate(Platform::TextField* field, const BindingRecord& record, const QString& date, QObject* sender,
                      const std::function<void(const QString&)>& setStringValue);

} // namespace DateCheckFieldSupport

// A text field that checks its own text against the date parser, shows the
// framework's alert icon while the text is no date (only while not being
// edited), and puts a calendar button just right of itself in its superview
// that opens a DatePickerWidget.
//
// Geometry: frame() and setFrame() are AppKit frames in the superview's
// bounds space when the parent is a Platform::View; the button lives in the
// superview (it is added once the field has one).
class DateCheckTextField : public Platform::TextField {
    Q_OBJECT
public:
    // As made by a nib: the button is added (includeDatePicker YES) by awakeFromNib.
    explicit DateCheckTextField(QWidget* parent = nullptr);
    // initWithFrame: / initWithFrame:withDatePicker:. With a parent that is a
    // Platform::View the field is placed (and gets its button) at once.
    explicit DateCheckTextField(const QRectF& frame, bool withDatePicker = true, QWidget* parent = nullptr);
    ~DateCheckTextField() override;

    Q_INVOKABLE void checkDate();
    Q_INVOKABLE void addWidgetButtonIfNecessary();
    Q_INVOKABLE void awakeFromNib();
    Q_INVOKABLE void openDatePicker(QObject* sender = nullptr);
    Q_INVOKABLE void datePickerCommitted(QObject* widget = nullptr);

    void setObjectValue(const QVariant& value);
    // Hides TextField's: the standard behaviour, then checkDate.
    void setStringValue(const QString& value);
    // Binds through Platform::bind and records the object and key path.
    bool bind(const QString& binding, QObject* observable, const QString& keyPath,
              const Platform::BindingOptions& options = {});
    bool bind(const QString& binding, const QVariant& observable, const QString& keyPath,
              const Platform::BindingOptions& options = {});
    // Text sent to the field itself rather than typed into it is dropped.
    void insertText(const QString& text);

    bool datePickerFloatingWidgetIsOpen() const;
    void setAlphaValueOfPickerButton(float alpha);
    void setAlphaValueOfPickerButtonUnanimated(float alpha);
    float alphaValueOfPickerButton() const;
    bool dateIsValid() const { return dateIsValid_; }

    bool includeDatePicker() const { return includeDatePicker_; }
    bool includeDatePickerHasBeenSet() const { return includeDatePickerHasBeenSet_; }
    BorderlessImageButton* datePickerButton() const { return datePickerButton_.data(); }
    DatePickerWidget* currentPicker() const { return currentPicker_.data(); }
    QObject* controllerForBinding() const { return binding_.qobject(); }
    QString keyPathForBinding() const { return binding_.keyPath; }

    QRectF frame() const;
    void setFrame(const QRectF& frame);
    Platform::View* superview() const;

    // Delegate callbacks (the field is its own delegate).
    Q_INVOKABLE void controlTextDidChange(QObject* control);
    Q_INVOKABLE void controlTextDidEndEditing(QObject* control);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void viewDidMoveToSuperview();

private:
    void commonSetUp();

    bool includeDatePicker_ = false;
    bool includeDatePickerHasBeenSet_ = false;
    bool dateIsValid_ = true;
    QPointer<BorderlessImageButton> datePickerButton_;
    DateCheckFieldSupport::BindingRecord binding_;
    QPointer<DatePickerWidget> currentPicker_;
    QRectF frame_;
    bool hasFrame_ = false;
};
