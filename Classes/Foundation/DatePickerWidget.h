#pragma once

#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Platform/UI/View.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>

#include <memory>

namespace Platform { class Timer; }

// A graphical month calendar (the clock-and-calendar style of the system's
// date picker, year-month-day elements). Unflipped: the title row with the
// month arrows lies 12 to 28 points below the top, the weekday letters under
// it, and the six rows of days from 40 points below the top downwards.
// A click on a day picks it and sends the action to the target; a
// double-click on a day (more than 40 points below the top) sends the
// double-click action instead, when both are set.
class DatePickerWidgetDatePicker : public Platform::View {
    Q_OBJECT
public:
    static constexpr double dayAreaTop = 40;   // from the top edge
    static constexpr double dayRowHeight = 24;
    static constexpr double titleRowTop = 12;
    static constexpr double titleRowHeight = 16;

    explicit DatePickerWidgetDatePicker(const QRectF& frame = QRectF(), QWidget* parent = nullptr);

    // The picked date (UTC midnight of the day it shows).
    QDateTime dateValue() const { return dateValue_; }
    void setDateValue(const QDateTime& date);
    // The month on show (follows the date; the month arrows move it alone).
    QDate displayedMonth() const { return displayedMonth_; }

    // The system's numbers, kept for callers: style 1 is the graphical one,
    // elements 480 year, month and day.
    int datePickerStyle() const { return style_; }
    void setDatePickerStyle(int style) { style_ = style; }
    int datePickerElements() const { return elements_; }
    void setDatePickerElements(int elements) { elements_ = elements; }
    bool drawsBackground() const { return drawsBackground_; }
    void setDrawsBackground(bool on) { drawsBackground_ = on; update(); }
    bool isBezeled() const { return bezeled_; }
    void setBezeled(bool on) { bezeled_ = on; update(); }

    QObject* target() const { return target_.data(); }
    void setTarget(QObject* target) { target_ = target; }
    QString action() const { return action_; }
    void setAction(const QString& action) { action_ = action; }
    QObject* doubleClickTarget() const { return doubleClickTarget_.data(); }
    void setDoubleClickTarget(QObject* target) { doubleClickTarget_ = target; }
    QString doubleClickAction() const { return doubleClickAction_; }
    void setDoubleClickAction(const QString& action) { doubleClickAction_ = action; }

    // Where things are, in the picker's bounds.
    QRectF rectForDay(int row, int column) const;
    QDate dateAtPoint(const QPointF& point, bool* found) const;
    QRectF previousMonthRect() const;
    QRectF nextMonthRect() const;
    // The first date shown in the grid (a day of the previous month or the 1st).
    QDate firstGridDate() const;

    void drawRect(const QRectF& dirtyRect) override;
    void mouseDown(const Platform::Event& event) override;

private:
    void standardMouseDown(const QPointF& point);

    QDateTime dateValue_;
    QDate displayedMonth_;
    int style_ = 0;
    int elements_ = 0;
    bool drawsBackground_ = false;
    bool bezeled_ = false;
    QPointer<QObject> target_;
    QString action_;
    QPointer<QObject> doubleClickTarget_;
    QString doubleClickAction_;
};

// The jump buttons: image-only buttons that are continuous, sending their
// action on the press and again while held (after 0.4 s, then every 0.075 s).
class DatePickerJumpButton : public BorderlessImageButton {
    Q_OBJECT
public:
    static constexpr double initialRepeatDelay = 0.4;
    static constexpr double repeatInterval = 0.075;

    explicit DatePickerJumpButton(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~DatePickerJumpButton() override;
    bool isContinuous() const { return true; }
    void mouseDown(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;

private:
    void stopRepeating();
    std::shared_ptr<Platform::Timer> timer_;
    quint64 delayId_ = 0;
};

// The floating date picker: a calendar, 10-year and 1-year jump buttons and
// an OK button. OK and a double-click on a day commit (the base's commit:).
class DatePickerWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    explicit DatePickerWidget(QObject* parent = nullptr);
    ~DatePickerWidget() override;

    Q_INVOKABLE void changeYear(QObject* sender);
    Q_INVOKABLE void datePickerClicked(QObject* sender);

    QDateTime date() const;
    void setDateString(const QString& text);
    QString dateString() const;


    DatePickerWidgetDatePicker* picker() const { return picker_.data(); }
    DatePickerJumpButton* back10YearsButton() const { return back10YearsButton_.data(); }
    DatePickerJumpButton* forward10YearsButton() const { return forward10YearsButton_.data(); }
    DatePickerJumpButton* back1YearsButton() const { return back1YearsButton_.data(); }
    DatePickerJumpButton* forward1YearsButton() const { return forward1YearsButton_.data(); }
    BezelButton* commitButton() const { return commitButton_.data(); }

private:
    QPointer<DatePickerWidgetDatePicker> picker_;
    QPointer<DatePickerJumpButton> back10YearsButton_;
    QPointer<DatePickerJumpButton> forward10YearsButton_;
    QPointer<DatePickerJumpButton> back1YearsButton_;
    QPointer<DatePickerJumpButton> forward1YearsButton_;
    QPointer<BezelButton> commitButton_;
    QPointer<Platform::View> ownedContentView_;
};
