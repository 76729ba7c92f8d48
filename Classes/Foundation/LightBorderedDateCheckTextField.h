#pragma once

#include "Classes/Foundation/DateCheckTextField.h"
#include "Platform/UI/View.h"

#include <QPointer>

// The light-bordered field inside LightBorderedDateCheckTextField: white,
// a one-point rounded border in a very light grey, and the alert icon while
// its text is no date and it is not being edited.
class LightBorderedDateCheckInnerTextField : public Platform::TextField {
    Q_OBJECT
public:
    explicit LightBorderedDateCheckInnerTextField(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~LightBorderedDateCheckInnerTextField() override;

    Q_INVOKABLE void checkDate();
    void setObjectValue(const QVariant& value);
    void setStringValue(const QString& value);
    bool bind(const QString& binding, QObject* observable, const QString& keyPath,
              const Platform::BindingOptions& options = {});
    bool bind(const QString& binding, const QVariant& observable, const QString& keyPath,
              const Platform::BindingOptions& options = {});
    void insertText(const QString& text);

    bool dateIsValid() const { return dateIsValid_; }
    QObject* controllerForBinding() const { return binding_.qobject(); }
    QString keyPathForBinding() const { return binding_.keyPath; }
    // The record the compound view writes a picked date through.
    const DateCheckFieldSupport::BindingRecord& bindingRecord() const { return binding_; }

    Q_INVOKABLE void controlTextDidChange(QObject* control);
    Q_INVOKABLE void controlTextDidEndEditing(QObject* control);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool dateIsValid_ = true;
    DateCheckFieldSupport::BindingRecord binding_;
};

// A light-bordered date field with its calendar button, as the edit sheets'
// forms use it: the inner field fills the view but the last 24 points, the
// 16-point button sits at the right edge. Forms bind the inner field
// (textFieldForBindings).
class LightBorderedDateCheckTextField : public Platform::View {
    Q_OBJECT
public:
    explicit LightBorderedDateCheckTextField(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~LightBorderedDateCheckTextField() override;

    LightBorderedDateCheckInnerTextField* textFieldForBindings() const { return innerTextField_; }
    LightBorderedDateCheckInnerTextField* innerTextField() const { return innerTextField_; }
    BorderlessImageButton* datePickerButton() const { return datePickerButton_; }
    DatePickerWidget* currentPicker() const { return currentPicker_.data(); }

    Q_INVOKABLE void openDatePicker(QObject* sender = nullptr);
    Q_INVOKABLE void datePickerCommitted(QObject* widget = nullptr);


protected:
    void resizeSubviewsWithOldSize(const QSizeF& oldSize) override;

private:
    LightBorderedDateCheckInnerTextField* innerTextField_ = nullptr;   // Qt child
    BorderlessImageButton* datePickerButton_ = nullptr;                // subview
    QPointer<DatePickerWidget> currentPicker_;
};
