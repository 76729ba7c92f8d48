/*
 * Draws and runs a month calendar inside a floating widget with year-jump buttons and an OK
 * button. A press on the calendar is turned into a day by the same grid geometry that the drawing
 * uses; setDateValue then stores it, moves the month on show to it and asks for a repaint. The
 * jump buttons send changeYear: to the widget, which shifts the calendar's date, while OK and a
 * double-click send commit:. The calendar holds the one picked date, so the widget keeps no copy
 * and reads it back from there. Days are made as UTC midnights and read back in UTC, and text goes
 * in and out through DateParser.
 */
#include "Classes/Foundation/DatePickerWidget.h"

#include "Classes/Foundation/AlertWidgetControls.h"
#include "OrvantaCore/Model/DateParser.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/StringDrawing.h"

#include <QLocale>
#include <QTimeZone>

using namespace Platform;

namespace DatePickerWidgetImpl {

// Carries a calendar day as UTC midnight, because setDateValue and drawRect read the day back with
// toUTC(). A local midnight would slip in zones east of Greenwich: 1 May 00:00 at UTC+2 is 30
// April 22:00 UTC, and the calendar would mark 30 April.
QDateTime utcMidnight(const QDate& date)
{
    return QDateTime(date, QTime(0, 0), QTimeZone::utc());
}

QVariantMap textAttributes(const QFont& font, const QColor& color)
{
    return {{AttributeName::Font, font},
            {AttributeName::ForegroundColor, color},
            {AttributeName::ParagraphStyle, StringDrawing::paragraphStyle(TextAlignment::Center)}};
}

// Text centred in rect, vertically too (drawInRect starts at the rect's top).
void drawCentred(const QString& text, const QRectF& rect, const QFont& font, const QColor& color)
{
    const QVariantMap attributes = textAttributes(font, color);
    const QSizeF size = StringDrawing::sizeWithAttributes(text, attributes);
    // The line box is as high as the measured text and straddles the rect's middle: with the
    // centre at y 100 and text 12 high it starts at 94. Horizontal centring comes from the
    // paragraph style.
    const QRectF line(rect.x(), rect.center().y() - size.height() / 2, rect.width(), size.height());
    StringDrawing::drawInRect(text, line, attributes);
}

// A small triangle pointing left or right.
void drawArrow(const QRectF& rect, bool left, const QColor& color)
{
    BezierPath path;
    const QPointF c = rect.center();
    if (left) {
        path.moveToPoint(QPointF(c.x() - 2.5, c.y()));
        path.lineToPoint(QPointF(c.x() + 2, c.y() + 3.5));
        path.lineToPoint(QPointF(c.x() + 2, c.y() - 3.5));
    } else {
        path.moveToPoint(QPointF(c.x() + 2.5, c.y()));
        path.lineToPoint(QPointF(c.x() - 2, c.y() + 3.5));
        path.lineToPoint(QPointF(c.x() - 2, c.y() - 3.5));
    }
    path.closePath();
    Colors::setFill(color);
    path.fill();
}

// The four buttons share the action changeYear:, so the receiver can tell them apart only by the
// sender. The button is returned without a parent; the caller has to add it to a view.
DatePickerJumpButton* makeJumpButton(const QRectF& frame, const QString& imageName, QObject* target)
{
    auto* button = new DatePickerJumpButton(frame);
    button->setTarget(target);
    button->setAction(QStringLiteral("changeYear:"));
    button->setBordered(false);
    button->setButtonType(BorderlessImageButton::ButtonType::MomentaryChange);
    button->setImagePosition(BorderlessImageButton::ImagePosition::ImageOnly);
    button->setImageScaling(BorderlessImageButton::ImageScaling::ProportionallyDown);
    button->setImage(Images::imageNamed(imageName));
    button->setAutoresizingMask(ViewMinYMargin | ViewMinXMargin | ViewMaxXMargin);
    return button;
}

} // namespace DatePickerWidgetImpl

// --- DatePickerWidgetDatePicker ---------------------------------------------

DatePickerWidgetDatePicker::DatePickerWidgetDatePicker(const QRectF& frame, QWidget* parent)
    : View(frame, parent)
{
    // Gives the date and the month valid values before the first draw. The day is today's local
    // date, stored as UTC midnight.
    setDateValue(DatePickerWidgetImpl::utcMidnight(QDate::currentDate()));
}

// Stores the date as given, time of day included, and brings the month on show along with it.
// displayedMonth_ has to be the 1st of a month, since firstGridDate counts back from its weekday.
// No action is sent, so code can call this without setting off the target.
void DatePickerWidgetDatePicker::setDateValue(const QDateTime& date)
{
    dateValue_ = date;
    const QDate day = date.toUTC().date();
    displayedMonth_ = QDate(day.year(), day.month(), 1);
    update();
}

QDate DatePickerWidgetDatePicker::firstGridDate() const
{
    const int firstDay = int(QLocale().firstDayOfWeek());
    // Days to step back from the 1st to the start of its week. For a month that begins on a
    // Wednesday (3), a Monday start (1) gives 2 and a Sunday start (7) gives 3. Adding 7 keeps the
    // value from going negative before the modulo.
    const int offset = (displayedMonth_.dayOfWeek() - firstDay + 7) % 7;
    return displayedMonth_.addDays(-offset);
}

// Row 0 is the top row although y grows upwards, so each further row lowers the rect. In bounds of
// 140 by 188 a cell is 20 wide; row 0 spans y 124 to 148 and row 5 spans 4 to 28. dateAtPoint
// reverses this arithmetic, so the two must change together.
QRectF DatePickerWidgetDatePicker::rectForDay(int row, int column) const
{
    const QRectF b = bounds();
    const double columnWidth = b.width() / 7;
    const double top = b.height() - dayAreaTop - row * dayRowHeight;
    return QRectF(b.x() + column * columnWidth, b.y() + top - dayRowHeight, columnWidth, dayRowHeight);
}

QDate DatePickerWidgetDatePicker::dateAtPoint(const QPointF& point, bool* found) const
{
    *found = false;
    const QRectF b = bounds();
    const double fromTop = b.height() - (point.y() - b.y());
    // This has to come before the division: a point slightly above the day area would give a small
    // negative quotient, which int() truncates to row 0.
    if (fromTop <= dayAreaTop || !b.contains(point)) return QDate();
    // In bounds of 140 by 188 the point (50, 100) lies 88 below the top, so row is 48 / 24 = 2 and
    // column is 50 / 20 = 2, which is 16 days after the first grid date. The 4 points left under
    // the sixth row give row 6 and are refused below.
    const int row = int((fromTop - dayAreaTop) / dayRowHeight);
    const int column = int((point.x() - b.x()) / (b.width() / 7));
    if (row < 0 || row > 5 || column < 0 || column > 6) return QDate();
    *found = true;
    return firstGridDate().addDays(row * 7 + column);
}

QRectF DatePickerWidgetDatePicker::previousMonthRect() const
{
    const QRectF b = bounds();
    return QRectF(b.x() + 37, b.y() + b.height() - titleRowTop - titleRowHeight, 8, titleRowHeight);
}

QRectF DatePickerWidgetDatePicker::nextMonthRect() const
{
    const QRectF b = bounds();
    return QRectF(b.x() + b.width() - 45, b.y() + b.height() - titleRowTop - titleRowHeight, 8, titleRowHeight);
}

void DatePickerWidgetDatePicker::drawRect(const QRectF&)
{
    using namespace DatePickerWidgetImpl;
    const QRectF b = bounds();
    if (drawsBackground_) {
        Colors::setFill(Qt::white);
        Drawing::rectFill(b);
    }
    if (bezeled_) {
        Colors::setStroke(QColor(200, 200, 200));
        // A 1-point stroke is centred on its path, so the half-point inset keeps the whole line
        // inside the bounds.
        BezierPath frame = BezierPath::bezierPathWithRect(b.adjusted(0.5, 0.5, -0.5, -0.5));
        frame.setLineWidth(1);
        frame.stroke();
    }

    const QColor text(40, 40, 40);
    const QColor dim(170, 170, 170);
    const QColor accent(38, 110, 220);

    // Title row between the jump buttons: ‹ month year ›.
    const QRectF left = previousMonthRect();
    const QRectF right = nextMonthRect();
    drawArrow(left, true, QColor(90, 90, 90));
    drawArrow(right, false, QColor(90, 90, 90));
    const QString title = QLocale(QLocale::English).toString(displayedMonth_, QStringLiteral("MMM yyyy"));
    // One line, shrunk a little when a long month would not fit between the arrows.
    const QRectF titleRect(left.right(), left.y(), right.x() - left.right(), left.height());
    QFont titleFont = Fonts::boldSystemFontOfSize(10);
    // Tries 10, 9.5 and so on down to 7.5 and stops at the first size that fits. If none does, the
    // title is drawn at 7.5. At a width of 140 the room between the arrows is 50 points, from 45
    // to 95.
    for (qreal size = 10; size > 7; size -= 0.5) {
        titleFont = Fonts::boldSystemFontOfSize(size);
        if (StringDrawing::sizeWithAttributes(title, textAttributes(titleFont, text)).width() <= titleRect.width()) break;
    }
    const QSizeF titleSize = StringDrawing::sizeWithAttributes(title, textAttributes(titleFont, text));
    StringDrawing::drawInRect(title, QRectF(titleRect.center().x() - titleSize.width() / 2 - 1,
                                            titleRect.center().y() - titleSize.height() / 2,
                                            titleSize.width() + 2, titleSize.height()),
                              textAttributes(titleFont, text));

    // Weekday letters.
    const QFont small = Fonts::systemFontOfSize(9);
    const int firstDay = int(QLocale().firstDayOfWeek());
    const QLocale english(QLocale::English);
    for (int column = 0; column < 7; ++column) {
        // Qt numbers weekdays 1 (Monday) to 7 (Sunday). With a Sunday start, column 0 gives 6 % 7
        // + 1 = 7 and column 1 gives 7 % 7 + 1 = 1. The start day must be the one firstGridDate
        // uses, or the letters would stand over the wrong days.
        const int weekday = (firstDay - 1 + column) % 7 + 1;
        const QRectF cell = rectForDay(0, column);
        // Only the column's x and width are taken from the day cell; the strip itself is the 12
        // points between the title row and the day area (40 - 12 - 16).
        const QRectF strip(cell.x(), b.y() + b.height() - dayAreaTop, cell.width(), dayAreaTop - titleRowTop - titleRowHeight);
        drawCentred(english.dayName(weekday, QLocale::NarrowFormat), strip, small, QColor(120, 120, 120));
    }
    Colors::setFill(QColor(225, 225, 225));
    Drawing::rectFill(QRectF(b.x() + 4, b.y() + b.height() - dayAreaTop, b.width() - 8, 1));

    // Days.
    const QDate picked = dateValue_.toUTC().date();
    const QDate today = QDate::currentDate();
    const QFont dayFont = Fonts::systemFontOfSize(10);
    const QDate first = firstGridDate();
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 7; ++column) {
            const QDate day = first.addDays(row * 7 + column);
            const QRectF cell = rectForDay(row, column);
            // Comparing month numbers without the year is enough, as the 42 days of the grid
            // cannot reach the same month of another year.
            const bool inMonth = day.month() == displayedMonth_.month();
            const QRectF mark = QRectF(cell.center().x() - 9, cell.center().y() - 9, 18, 18);
            QColor colour = inMonth ? text : dim;
            // The picked day is tested first, so when it is also today it gets the filled disc and
            // no ring.
            if (day == picked) {
                Colors::setFill(accent);
                BezierPath::bezierPathWithOvalInRect(mark).fill();
                colour = Qt::white;
            } else if (day == today) {
                Colors::setStroke(accent);
                BezierPath ring = BezierPath::bezierPathWithOvalInRect(mark.adjusted(0.5, 0.5, -0.5, -0.5));
                ring.setLineWidth(1);
                ring.stroke();
            }
            drawCentred(QString::number(day.day()), cell, dayFont, colour);
        }
    }
}

// The first press of a double-click arrives with a count of 1 and picks the day through
// standardMouseDown; the second then only sends the double-click action, with the date already
// set. The height test keeps quick repeated clicks on the month arrows out of this branch, so each
// still moves a month.
void DatePickerWidgetDatePicker::mouseDown(const Event& event)
{
    const QPointF point = convertPointFromView(event.locationInWindow(), nullptr);
    if (doubleClickTarget_ && !doubleClickAction_.isEmpty() && event.clickCount() >= 2
        && bounds().height() - point.y() > dayAreaTop) {
        Menu::sendAction(doubleClickAction_, doubleClickTarget_.data(), this);
        return;
    }
    standardMouseDown(point);
}

void DatePickerWidgetDatePicker::standardMouseDown(const QPointF& point)
{
    // The arrows change only the month on show: the picked date stays and no action is sent.
    if (previousMonthRect().contains(point) || nextMonthRect().contains(point)) {
        const int step = previousMonthRect().contains(point) ? -1 : 1;
        displayedMonth_ = displayedMonth_.addMonths(step);
        update();
        return;
    }
    bool found = false;
    const QDate day = dateAtPoint(point, &found);
    if (!found) return;
    // A dimmed day of a neighbouring month can be picked too, and setDateValue then turns the
    // calendar to that month. The date is set before the action goes out, so the target reads the
    // new one.
    setDateValue(DatePickerWidgetImpl::utcMidnight(day));
    if (target_ && !action_.isEmpty()) Menu::sendAction(action_, target_.data(), this);
}

// --- DatePickerJumpButton ------------------------------------------------------

DatePickerJumpButton::DatePickerJumpButton(const QRectF& frame, QWidget* parent)
    : BorderlessImageButton(frame, parent)
{
}

DatePickerJumpButton::~DatePickerJumpButton()
{
    stopRepeating();
}

void DatePickerJumpButton::mouseDown(const Event&)
{
    highlight(true);
    // Ends a repeat left over from a press whose release never came, so that two cannot run at
    // once.
    stopRepeating();
    if (target() && !action().isEmpty()) Menu::sendAction(action(), target(), this);
    QPointer<DatePickerJumpButton> self(this);
    // The repeat has two stages: a single delay, whose callback starts the repeating timer.
    // Clearing delayId_ there marks the delay as spent, so stopRepeating no longer tries to cancel
    // it. Target and action are read anew on each tick, and the guarded pointer covers a button
    // deleted in between.
    delayId_ = RunLoop::main().performAfterDelay(this, initialRepeatDelay, [self] {
        if (!self) return;
        self->delayId_ = 0;
        self->timer_ = RunLoop::main().scheduleTimer(self, repeatInterval, true, [self](Timer&) {
            if (self && self->target() && !self->action().isEmpty())
                Menu::sendAction(self->action(), self->target(), self);
        }, RunLoopMode::Common);
    }, RunLoopMode::Common);
}

// Sends nothing, since the press has already sent the action.
void DatePickerJumpButton::mouseUp(const Event&)
{
    stopRepeating();
    highlight(false);
}

// Covers both stages, the pending delay and the running timer, and does nothing when neither
// exists. A delayId_ of 0 means no delay is pending.
void DatePickerJumpButton::stopRepeating()
{
    if (delayId_) RunLoop::main().cancel(delayId_);
    delayId_ = 0;
    if (timer_) timer_->invalidate();
    timer_.reset();
}

// --- DatePickerWidget ------------------------------------------------------------

DatePickerWidget::DatePickerWidget(QObject* parent)
    : BaseFloatingWidget(parent)
{
    using namespace DatePickerWidgetImpl;
    auto* content = new View(QRectF(0, 0, 140, 212));
    content->setAutoresizesSubviews(true);
    ownedContentView_ = content;

    // With its origin at 32 and a height of 188 the calendar reaches y 220. Its title row starts
    // 28 below that, at 192, level with the jump buttons, so moving either one means moving the
    // other.
    auto* picker = new DatePickerWidgetDatePicker(QRectF(0, 32, 140, 188));
    picker->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    picker->setDatePickerStyle(1);
    picker->setDatePickerElements(480);
    picker->setDrawsBackground(true);
    picker->setBezeled(true);
    picker->setTarget(this);
    picker->setAction(QStringLiteral("datePickerClicked:"));
    picker->setDoubleClickTarget(this);
    picker->setDoubleClickAction(QStringLiteral("commit:"));
    content->addSubview(picker);
    picker_ = picker;

    // The jump buttons lie over the picker's top strip, so they come after it.
    back10YearsButton_ = makeJumpButton(QRectF(0, 192, 16, 16), QStringLiteral("DatePickerFastBack"), this);
    // From left to right the row holds -10 at 0 to 16, -1 at 20 to 36, +1 at 104 to 120 and +10 at
    // 124 to 140. The calendar's month arrows sit between the inner two, at 37 to 45 and 95 to
    // 103.
    forward10YearsButton_ = makeJumpButton(QRectF(124, 192, 16, 16), QStringLiteral("DatePickerFastForward"), this);
    back1YearsButton_ = makeJumpButton(QRectF(20, 192, 16, 16), QStringLiteral("DatePickerBack"), this);
    forward1YearsButton_ = makeJumpButton(QRectF(104, 192, 16, 16), QStringLiteral("DatePickerForward"), this);
    for (View* button : {static_cast<View*>(back10YearsButton_.data()), static_cast<View*>(forward10YearsButton_.data()),
                         static_cast<View*>(back1YearsButton_.data()), static_cast<View*>(forward1YearsButton_.data())})
        content->addSubview(button);

    auto* ok = new BezelButton(QRectF(30, 0, 80, 24));
    ok->setBezelStyle(BezelButton::BezelStyleRoundRect);
    QString okTitle = localizedString(QStringLiteral("_Common_OKButton"), QStringLiteral("CoreCommon"),
                                      QStringLiteral("OrvantaCore"));
    if (okTitle == QLatin1String("_Common_OKButton")) okTitle = QStringLiteral("OK");   // table without the key
    ok->setTitle(okTitle);
    ok->setTarget(this);
    ok->setAction(QStringLiteral("commit:"));
    ok->setAutoresizingMask(ViewMinXMargin | ViewMaxXMargin | ViewMaxYMargin);
    content->addSubview(ok);
    commitButton_ = ok;

    setContentView(content);
}

DatePickerWidget::~DatePickerWidget()
{
    // Until first shown the content is ours alone; afterwards the popover owns it.
    if (ownedContentView_ && !ownedContentView_->parent()) delete ownedContentView_.data();
}

void DatePickerWidget::changeYear(QObject* sender)
{
    int years = 0;
    // The sender's identity selects the step. An unknown or null sender leaves it at 0, which
    // keeps the date but still returns the calendar to the picked date's month.
    if (sender && sender == back10YearsButton_.data()) years = -10;
    else if (sender && sender == forward10YearsButton_.data()) years = 10;
    else if (sender && sender == back1YearsButton_.data()) years = -1;
    else if (sender && sender == forward1YearsButton_.data()) years = 1;
    if (!picker_) return;
    // Counts from the picked date, not from the month on show: with 10 March 2024 picked and June
    // displayed, +1 gives 10 March 2025. Qt moves 29 February to the 28th when the new year is no
    // leap year, and jumping back does not restore the 29th.
    const QDateTime moved = picker_->dateValue().toUTC().addYears(years);
    picker_->setDateValue(moved);
}

void DatePickerWidget::datePickerClicked(QObject*)
{
    // A single click only picks the day; committing is OK's or a double-click's.
}

// Gives an invalid QDateTime once the calendar view is gone.
QDateTime DatePickerWidget::date() const
{
    return picker_ ? picker_->dateValue() : QDateTime();
}

// Text the parser cannot read falls back to today, so the calendar does not keep a date from an
// earlier call.
void DatePickerWidget::setDateString(const QString& text)
{
    if (!picker_) return;
    const QDateTime parsed = DateParser::dateFromString(text);
    picker_->setDateValue(parsed.isValid() ? parsed
                                           : DatePickerWidgetImpl::utcMidnight(QDate::currentDate()));
}

// Writes the parser's default format, so the result can be worded differently from the text given
// to setDateString.
QString DatePickerWidget::dateString() const
{
    return DateParser::stringFromDateInDefaultFormat(date());
}

#include "moc_DatePickerWidget.cpp"
