/*
 * Tests the text fields and table cell that mark unreadable dates, and the pop-up calendar that
 * fills such a field. Tests type or set text and look for red pixels in a grab of the widget. For
 * the calendar they send mouse events or call the widget directly, commit, and compare the field's
 * text, the bound object and the action's senders. The fixture gives each test a fresh window and
 * a prepared parser. A commit or close is followed by finishEvent before its results are read, so
 * that queued work and deferred deletes have run.
 */
#include "Classes/Foundation/AlertWidgetControls.h"
#include "Classes/Foundation/DateCheckCell.h"
#include "Classes/Foundation/DateCheckTextField.h"
#include "Classes/Foundation/DatePickerWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Foundation/LightBorderedDateCheckTextField.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/View.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

namespace DateFieldsTestFile {

using Testing::pressKey;
using Testing::typeText;

// A press and release at a point of a view's bounds; timestamp keeps clicks apart or together.
void click(View* view, const QPointF& boundsPoint, quint64 timestamp = 0, bool release = true)
{
    const QPointF p = view->widgetPointFromBounds(boundsPoint);
    const QPointF global = view->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The time stamps decide whether two calls make a double-click: 1000 and 1001 count as a pair,
    // 1001 and 2000 as separate clicks.
    press.setTimestamp(timestamp);
    QCoreApplication::sendEvent(view, &press);
    // Returning here keeps the mouse button down, which the auto-repeat test needs; releaseMouse
    // ends the press.
    if (!release) return;
    QMouseEvent up(QEvent::MouseButtonRelease, p, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    up.setTimestamp(timestamp);
    QCoreApplication::sendEvent(view, &up);
}

// Ends a press begun by click with release set to false. The held buttons are NoButton because Qt
// reports the state after the release.
void releaseMouse(View* view, const QPointF& boundsPoint)
{
    const QPointF p = view->widgetPointFromBounds(boundsPoint);
    QMouseEvent up(QEvent::MouseButtonRelease, p, view->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &up);
}

// Whether the alert icon (a red disc) shows in rect of the image.
bool showsAlertIcon(const QImage& image, const QRect& rect)
{
    int red = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 170 && c.green() < 110 && c.blue() < 110) ++red;
        }
    // At least 11 such pixels are needed, so a few stray coloured ones at the edges of text are
    // not taken for the disc.
    return red > 10;
}

// Looks only at the strip by the right edge where the icon is drawn. In an image 200 pixels wide
// that is columns 180 to 197, over the full height.
bool fieldShowsAlertIcon(QWidget* field)
{
    const QImage image = field->grab().toImage();
    const QRect rect(image.width() - 20, 0, 18, image.height());
    return showsAlertIcon(image, rect);
}

// Picker and parser results are compared with midnight in UTC. QDateTime compares moments, so a
// local midnight would differ wherever local time is not UTC.
QDateTime utcDay(int year, int month, int day)
{
    return QDateTime(QDate(year, month, day), QTime(0, 0), QTimeZone::utc());
}

// A model object with a date text, written through key-value coding.
class DatedThing : public QObject, public KeyValueCoding {
public:
    QVariant valueForKey(const QString& key) const override
    {
        if (key == QLatin1String("date")) return date;
        return KeyValueCoding::valueForKey(key);
    }
    QString date;
    // Counts writes that arrive through applyValueForKey. Assigning date directly leaves it alone,
    // so a test can set a starting value and still expect exactly one write.
    int writes = 0;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        if (key == QLatin1String("date")) {
            date = value.toString();
            ++writes;
            return;
        }
        KeyValueCoding::applyValueForKey(value, key);
    }
};

// Keeps the sender of each action in order of arrival, which shows both how often it was sent and
// by whom. The method is invokable because it is looked up by name.
class ActionTarget : public QObject {
    Q_OBJECT
public:
    QList<QObject*> senders;
    Q_INVOKABLE void dateChosen(QObject* sender) { senders << sender; }
};

// Fields that a test puts on the stack are destroyed when the test body ends, before TearDown
// drops their parent window. Those made with new are left to the window to delete.
class DateFieldsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StandardUserDefaults::setStandardUserDefaults();
        DateParser::setStandardDateFormatsIfNecessary();
        DateParser::initDateParser();
        window = std::make_unique<View>(QRectF(0, 0, 400, 260));
        window->setGeometry(QRect(100, 100, 400, 260));
        window->show();
    }
    void TearDown() override
    {
        // A floating widget left open is closed while the window still exists; the second
        // finishEvent clears what dropping the window leaves behind.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        window.reset();
        finishEvent();
    }
    static void finishEvent()
    {
        // The tests run no event loop, so the end of a pass is done by hand: first the queued
        // work, which may itself call deleteLater, then the deferred deletes.
        RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Saves a picture when DATEFIELDS_PNG_DIR names a folder (for looking at it).
    static void keepPicture(const QImage& image, const QString& name)
    {
        // An unset or empty variable means the test root, so a picture is written in either case.
        // The save's result is not checked, so an unwritable folder fails no test.
        const QString dir = qEnvironmentVariable("DATEFIELDS_PNG_DIR");
        image.save(QDir(dir.isEmpty() ? Testing::testRoot() : dir).filePath(name));
    }

    std::unique_ptr<View> window;
};

} // namespace DateFieldsTestFile

using namespace DateFieldsTestFile;

// Each text takes four routes: as a string, as an object value, through the compound's inner field
// and through the cell's static function. All must agree, and the drawn icon must match. Empty
// text counts as valid.
TEST_F(DateFieldsTest, AcceptsTheParsersFormatsAndMarksEverythingElse)
{
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"", true},
        {"12 May 1950", true},
        {"May 12, 1950", true},
        {"May 1950", true},
        {"1950", true},
        {"1950-05-12", true},
        {"12.05.1950", true},
        {"05/12/1950", true},
        {"ABT 1950", true},
        {"bef. 3 Sept 1870", true},
        {"BET 1940 AND 1950", true},
        {"FROM 1 Jan 1900 TO 1910", true},
        {"not a date", false},
        {"32 May 1950", false},
        {"1950 or so", false},
        {"BET 1940 AND later", false},
    };
    DateCheckTextField field(QRectF(0, 0, 200, 22), false, window.get());
    auto* compound = new LightBorderedDateCheckTextField(QRectF(0, 40, 200, 22), window.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Makes the field invalid first, so that a valid text has to clear the mark instead of
        // finding it already clear.
        field.setStringValue(QStringLiteral("not a date either"));
        field.setStringValue(QString::fromUtf8(c.text));
        EXPECT_EQ(field.dateIsValid(), c.valid);
        field.setObjectValue(QStringLiteral("nonsense"));
        field.setObjectValue(QString::fromUtf8(c.text));
        EXPECT_EQ(field.dateIsValid(), c.valid);
        compound->textFieldForBindings()->setStringValue(QString::fromUtf8(c.text));
        EXPECT_EQ(compound->textFieldForBindings()->dateIsValid(), c.valid);
        EXPECT_EQ(DateCheckCell::showsAlertIconForValue(QString::fromUtf8(c.text)), !c.valid);
        EXPECT_EQ(fieldShowsAlertIcon(&field), !c.valid);
        EXPECT_EQ(fieldShowsAlertIcon(compound->textFieldForBindings()), !c.valid);
    }
    field.setObjectValue(QVariant());
    EXPECT_TRUE(field.dateIsValid());
    EXPECT_FALSE(fieldShowsAlertIcon(&field));
}

TEST_F(DateFieldsTest, ChecksAsTheUserTypesButShowsTheIconOnlyAfterEditing)
{
    DateCheckTextField field(QRectF(10, 100, 200, 22), true, window.get());
    field.setFocus();
    // "Maz" is no month. Validity follows the typing, while the icon waits until the editor is
    // gone.
    typeText(&field, QStringLiteral("12 Maz"));
    EXPECT_FALSE(field.dateIsValid());
    ASSERT_NE(field.currentEditor(), nullptr);
    EXPECT_FALSE(fieldShowsAlertIcon(&field));      // no icon while editing
    pressKey(&field, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_EQ(field.currentEditor(), nullptr);
    EXPECT_TRUE(fieldShowsAlertIcon(&field));

    // Editing again to a valid date clears the mark at each keystroke.
    pressKey(&field, Qt::Key_Backspace);
    // Backspace has left "12 Ma", and "y 1950" completes it to "12 May 1950". This relies on the
    // caret still standing at the end after Return.
    typeText(&field, QStringLiteral("y 1950"));
    EXPECT_EQ(field.text(), QStringLiteral("12 May 1950"));
    EXPECT_TRUE(field.dateIsValid());
    pressKey(&field, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(fieldShowsAlertIcon(&field));

    // Clearing an invalid field removes the icon.
    field.setStringValue(QStringLiteral("nonsense"));
    EXPECT_TRUE(fieldShowsAlertIcon(&field));
    field.selectAll();
    pressKey(&field, Qt::Key_Backspace);
    EXPECT_TRUE(field.dateIsValid());
    pressKey(&field, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_FALSE(fieldShowsAlertIcon(&field));

    // Text sent to the field itself is dropped.
    field.insertText(QStringLiteral("1950"));
    EXPECT_TRUE(field.text().isEmpty());
}

TEST_F(DateFieldsTest, CalendarButtonSitsBesideTheNarrowedFieldOnlyOnce)
{
    auto* field = new DateCheckTextField(QRectF(10, 20, 200, 22), true, window.get());
    // The button costs the field 18 points of width: 200 becomes 182, and further down 100 becomes
    // 82 and 150 becomes 132.
    EXPECT_EQ(field->frame(), QRectF(10, 20, 182, 22));
    BorderlessImageButton* button = field->datePickerButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->superview(), window.get());
    // The narrowed field ends at 10 + 182 = 192, so a gap of 2 points remains and the button
    // covers 194 to 216.
    EXPECT_EQ(button->frame(), QRectF(194, 20, 22, 22));   // 184 from the former left edge
    // Both minimum margins give way on resizing, so the button keeps its size and its distance
    // from the superview's right and top edges.
    EXPECT_EQ(button->autoresizingMask(), quint64(ViewMinXMargin | ViewMinYMargin));
    EXPECT_EQ(button->target(), field);
    EXPECT_EQ(button->action(), QStringLiteral("openDatePicker:"));
    EXPECT_FLOAT_EQ(field->alphaValueOfPickerButton(), 0.75f);
    EXPECT_EQ(button->imagePosition(), BorderlessImageButton::ImagePosition::ImageOnly);
    EXPECT_FALSE(button->isBordered());
    field->setAlphaValueOfPickerButtonUnanimated(0.3f);
    EXPECT_NEAR(field->alphaValueOfPickerButton(), 0.3f, 1e-6);
    field->setAlphaValueOfPickerButton(1.0f);
    EXPECT_NEAR(field->alphaValueOfPickerButton(), 1.0f, 1e-6);

    // Moving to another superview adds no second button.
    auto* other = new View(QRectF(0, 0, 300, 100), window.get());
    // Counted after other was added, because other is itself a subview of the window.
    const int subviews = int(window->subviews().size());
    field->setParent(other);
    EXPECT_EQ(field->datePickerButton(), button);
    EXPECT_EQ(int(window->subviews().size()), subviews);

    // Without the picker: never a button, and the alpha is 0 and stays so.
    DateCheckTextField plain(QRectF(10, 60, 200, 22), false, window.get());
    EXPECT_EQ(plain.datePickerButton(), nullptr);
    EXPECT_EQ(plain.frame(), QRectF(10, 60, 200, 22));
    plain.setAlphaValueOfPickerButtonUnanimated(1);
    EXPECT_EQ(plain.alphaValueOfPickerButton(), 0.0f);
    plain.openDatePicker(nullptr);   // no button: nothing to attach to
    EXPECT_FALSE(plain.datePickerFloatingWidgetIsOpen());

    // Made parentless: the button comes with the superview.
    DateCheckTextField later(QRectF(10, 100, 100, 20), true);
    // The button is a sibling of the field, so without a superview there is nowhere to put it
    // until setParent supplies one.
    EXPECT_EQ(later.datePickerButton(), nullptr);
    later.setParent(window.get());
    ASSERT_NE(later.datePickerButton(), nullptr);
    EXPECT_EQ(later.frame(), QRectF(10, 100, 82, 20));

    // As from a nib: includeDatePicker was never chosen, so awakeFromNib adds the button.
    DateCheckTextField fromNib(window.get());
    fromNib.setGeometry(QRect(10, 10, 150, 22));
    // Not chosen differs from false: the plain field above was told false and stays without a
    // button, while awakeFromNib turns an open choice into true.
    EXPECT_FALSE(fromNib.includeDatePickerHasBeenSet());
    fromNib.awakeFromNib();
    EXPECT_TRUE(fromNib.includeDatePicker());
    ASSERT_NE(fromNib.datePickerButton(), nullptr);
    EXPECT_EQ(fromNib.width(), 132);
    EXPECT_EQ(fromNib.delegate(), &fromNib);
}

TEST_F(DateFieldsTest, CalendarButtonOpensThePickerAttachedBelowIt)
{
    // Collecting is switched on for the counter check below. The counter may already hold earlier
    // counts, so the test compares with the value read here.
    VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
    const qint64 opened = VelmoraStats::sharedStats()->counterForStatsKey(QStringLiteral("DatePickerWidget"));
    DateCheckTextField field(QRectF(10, 200, 200, 22), true, window.get());
    field.setStringValue(QStringLiteral("12 May 1950"));
    BorderlessImageButton* button = field.datePickerButton();
    click(button, QPointF(11, 11));
    DatePickerWidget* picker = field.currentPicker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(field.datePickerFloatingWidgetIsOpen());
    EXPECT_EQ(picker->popover()->positioningView(), button);
    EXPECT_EQ(picker->popover()->preferredEdge(), RectEdge::MinY);
    EXPECT_EQ(picker->contentView()->frameSize(), QSizeF(140, 212));
    EXPECT_EQ(picker->date(), utcDay(1950, 5, 12));
    EXPECT_EQ(picker->commitTarget(), &field);
    EXPECT_EQ(picker->commitAction(), QStringLiteral("datePickerCommitted"));
    EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(QStringLiteral("DatePickerWidget")), opened + 1);

    // Reopening reuses the widget and reloads the text; a non-date starts at today.
    picker->close();
    // The picker pointer is used again after the deferred deletes have run, so closing must leave
    // the widget alive; the field keeps it for the next opening.
    finishEvent();
    EXPECT_FALSE(field.datePickerFloatingWidgetIsOpen());
    field.setStringValue(QStringLiteral("sometime"));
    click(button, QPointF(11, 11));
    EXPECT_EQ(field.currentPicker(), picker);
    EXPECT_EQ(picker->date().date(), QDate::currentDate());
    VelmoraStats::sharedStats()->setCollectingStatsAllowed(false);
}

// changeYear finds its step from which of the four jump buttons is the sender. Another sender,
// null included, leaves the date as it is.
TEST_F(DateFieldsTest, JumpButtonsMoveByWholeYearsAndRepeatWhileHeld)
{
    DatePickerWidget widget;
    struct Case {
        const char* name;
        QObject* sender;
        QDateTime expected;
    } cases[] = {
        {"back 10", widget.back10YearsButton(), utcDay(1940, 5, 12)},
        {"forward 10", widget.forward10YearsButton(), utcDay(1960, 5, 12)},
        {"back 1", widget.back1YearsButton(), utcDay(1949, 5, 12)},
        {"forward 1", widget.forward1YearsButton(), utcDay(1951, 5, 12)},
        {"other", widget.commitButton(), utcDay(1950, 5, 12)},
        {"none", nullptr, utcDay(1950, 5, 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        widget.setDateString(QStringLiteral("12 May 1950"));
        widget.changeYear(c.sender);
        EXPECT_EQ(widget.date(), c.expected);
    }
    // 29 February moves to the 28th in a year without it.
    widget.setDateString(QStringLiteral("29 Feb 1952"));
    // 29 February 1953 does not exist; the day is cut back to the 28th instead of running over
    // into 1 March.
    widget.changeYear(widget.forward1YearsButton());
    EXPECT_EQ(widget.date(), utcDay(1953, 2, 28));

    // A press jumps at once; holding repeats after 0.4 s every 0.075 s; release stops.
    widget.setDateString(QStringLiteral("12 May 1950"));
    widget.showAttachedToView(window.get(), QSizeF(0, 0), RectEdge::MinY);
    DatePickerJumpButton* back = widget.back10YearsButton();
    // release is false, so the button stays down. The first jump, 1950 to 1940, comes with the
    // press itself.
    click(back, QPointF(8, 8), 0, false);
    EXPECT_EQ(widget.date(), utcDay(1940, 5, 12));
    Testing::advance(0.3);
    EXPECT_EQ(widget.date(), utcDay(1940, 5, 12));
    // That makes 0.56 s since the press. Two repeats have come, 1940 to 1930 to 1920, which fits
    // repeats at 0.475 and 0.55 s: the first follows one interval after the delay, not at its end.
    // The extra 0.01 s keeps the check off the exact moment of the second.
    Testing::advance(0.1 + 0.075 * 2 + 0.01);
    EXPECT_EQ(widget.date(), utcDay(1920, 5, 12));
    releaseMouse(back, QPointF(8, 8));
    // A timer left running would fire about 13 times in this second.
    Testing::advance(1);
    EXPECT_EQ(widget.date(), utcDay(1920, 5, 12));
}

TEST_F(DateFieldsTest, OkAndDoubleClickCommitIntoTheField)
{
    ActionTarget target;
    DateCheckTextField field(QRectF(10, 200, 200, 22), true, window.get());
    field.setTarget(&target);
    field.setAction(QStringLiteral("dateChosen:"));
    field.setStringValue(QStringLiteral("12 May 1950"));
    field.openDatePicker(field.datePickerButton());
    DatePickerWidget* widget = field.currentPicker();
    ASSERT_NE(widget, nullptr);
    widget->changeYear(widget->back10YearsButton());
    EXPECT_TRUE(widget->commitButton()->performClick());
    finishEvent();
    EXPECT_FALSE(widget->isOpen());
    // The commit writes the default format, whatever format was there before, and parsing that
    // text must give the same day back.
    EXPECT_EQ(field.text(), DateParser::stringFromDateInDefaultFormat(utcDay(1940, 5, 12)));
    EXPECT_EQ(DateParser::dateFromString(field.text()), utcDay(1940, 5, 12));
    EXPECT_TRUE(field.dateIsValid());
    EXPECT_EQ(target.senders, QList<QObject*>{&field});

    // A double-click in the top 40 points is the standard handling: no commit.
    field.setStringValue(QStringLiteral("12 May 1950"));
    field.openDatePicker(field.datePickerButton());
    DatePickerWidgetDatePicker* picker = widget->picker();
    const double h = picker->bounds().height();
    // y counts from the bottom, so h - 30 lies 30 points below the top, inside the band of 40.
    // Stamps 1000 and 1001 make the two a double-click.
    click(picker, QPointF(70, h - 30), 1000);
    click(picker, QPointF(70, h - 30), 1001);
    EXPECT_TRUE(widget->isOpen());
    EXPECT_EQ(field.text(), QStringLiteral("12 May 1950"));

    // A single click on a day picks it without committing; a double-click on a day commits.
    const QRectF day = picker->rectForDay(3, 3);
    bool found = false;
    // Asks the picker which date the cell shows instead of fixing one, so the test does not depend
    // on where the month's weeks begin.
    const QDate clicked = picker->dateAtPoint(day.center(), &found);
    ASSERT_TRUE(found);
    // Stamp 2000 comes 999 ms after the last click, far enough to count as a new single click;
    // 2001 below then completes a double-click on the same day.
    click(picker, day.center(), 2000);
    EXPECT_EQ(widget->date(), utcDay(clicked.year(), clicked.month(), clicked.day()));
    EXPECT_TRUE(widget->isOpen());
    click(picker, day.center(), 2001);
    finishEvent();
    EXPECT_FALSE(widget->isOpen());
    EXPECT_EQ(DateParser::dateFromString(field.text()).date(), clicked);
    // One action came from the OK button and one from the double-click on a day; the other clicks
    // added none.
    EXPECT_EQ(target.senders.size(), 2);
}

TEST_F(DateFieldsTest, CommittedDateReachesABoundFieldThroughTheBinding)
{
    DatedThing thing;
    // Assigned directly, so writes is still 0 when the field is bound.
    thing.date = QStringLiteral("nonsense");
    DateCheckTextField field(QRectF(10, 200, 200, 22), true, window.get());
    ActionTarget target;
    field.setTarget(&target);
    field.setAction(QStringLiteral("dateChosen:"));
    ASSERT_TRUE(field.bind(ValueBinding, &thing, QStringLiteral("date")));
    EXPECT_EQ(field.controllerForBinding(), &thing);
    EXPECT_EQ(field.keyPathForBinding(), QStringLiteral("date"));
    EXPECT_EQ(field.text(), QStringLiteral("nonsense"));
    EXPECT_FALSE(field.dateIsValid());

    field.openDatePicker(field.datePickerButton());
    // Replaces today's date, on which the picker opened because "nonsense" is no date.
    field.currentPicker()->setDateString(QStringLiteral("3 Mar 1903"));
    field.currentPicker()->commit(nullptr);
    finishEvent();
    const QString expected = DateParser::stringFromDateInDefaultFormat(utcDay(1903, 3, 3));
    EXPECT_EQ(thing.date, expected);
    // Exactly one write: the text that comes back through the binding must not be written to the
    // object again.
    EXPECT_EQ(thing.writes, 1);
    EXPECT_EQ(field.text(), expected);   // through the binding
    EXPECT_TRUE(field.dateIsValid());
    EXPECT_TRUE(target.senders.isEmpty());   // a bound field sends no action

    // Only one binding is recorded: the latest.
    DatedThing other;
    ASSERT_TRUE(field.bind(ValueBinding, &other, QStringLiteral("date")));
    EXPECT_EQ(field.controllerForBinding(), &other);
}

TEST_F(DateFieldsTest, CompoundFieldLaysOutAndCommitsThroughItsInnerField)
{
    auto* compound = new LightBorderedDateCheckTextField(QRectF(20, 120, 200, 22), window.get());
    LightBorderedDateCheckInnerTextField* inner = compound->textFieldForBindings();
    // The inner field gets the width less 24, 200 - 24 = 176, and the button the last 16 points,
    // from 184; 8 points stay free between them.
    EXPECT_EQ(DateCheckFieldSupport::frameOfWidget(inner), QRectF(0, 0, 176, 22));
    EXPECT_EQ(compound->datePickerButton()->frame(), QRectF(184, 0, 16, 22));
    EXPECT_EQ(compound->datePickerButton()->target(), compound);
    EXPECT_EQ(compound->datePickerButton()->autoresizingMask(), quint64(ViewMinXMargin | ViewMinYMargin));
    // Resizing stretches the inner field both ways, to 260 - 24 = 236 by 30, but only moves the
    // button: x is 260 - 16 = 244 and y is 30 - 22 = 8.
    compound->setFrameSize(QSizeF(260, 30));
    EXPECT_EQ(DateCheckFieldSupport::frameOfWidget(inner), QRectF(0, 0, 236, 30));
    EXPECT_EQ(compound->datePickerButton()->frame(), QRectF(244, 8, 16, 22));   // keeps its height at the top

    // Unbound: the inner field shows the date and the compound view is the action's sender.
    ActionTarget target;
    // Target and action are set on the inner field; the compound's commit uses them from there.
    inner->setTarget(&target);
    inner->setAction(QStringLiteral("dateChosen:"));
    inner->setStringValue(QStringLiteral("7 Jul 1977"));
    click(compound->datePickerButton(), QPointF(8, 11));
    ASSERT_NE(compound->currentPicker(), nullptr);
    EXPECT_EQ(compound->currentPicker()->date(), utcDay(1977, 7, 7));
    EXPECT_EQ(compound->currentPicker()->popover()->positioningView(), compound->datePickerButton());
    compound->currentPicker()->changeYear(compound->currentPicker()->forward1YearsButton());
    compound->currentPicker()->commit(nullptr);
    finishEvent();
    EXPECT_EQ(DateParser::dateFromString(inner->text()), utcDay(1978, 7, 7));
    EXPECT_EQ(target.senders, QList<QObject*>{compound});

    // Bound: the object gets the date, and the text comes back through the binding.
    DatedThing thing;
    ASSERT_TRUE(inner->bind(ValueBinding, &thing, QStringLiteral("date")));
    EXPECT_EQ(inner->keyPathForBinding(), QStringLiteral("date"));
    compound->openDatePicker(nullptr);
    compound->currentPicker()->setDateString(QStringLiteral("1 Jan 2001"));
    compound->currentPicker()->commit(nullptr);
    finishEvent();
    EXPECT_EQ(thing.writes, 1);
    EXPECT_EQ(inner->text(), thing.date);
    EXPECT_EQ(DateParser::dateFromString(thing.date), utcDay(2001, 1, 1));
    // Still the one from the unbound commit: the bound commit sends no action here either.
    EXPECT_EQ(target.senders.size(), 1);
}

TEST_F(DateFieldsTest, CellMarksNonDatesInATableColumn)
{
    QStandardItemModel model(3, 1);
    model.setData(model.index(0, 0), QStringLiteral("12 May 1950"));
    model.setData(model.index(1, 0), QStringLiteral("not a date at all"));
    model.setData(model.index(2, 0), QString());
    QTableView table;
    table.setModel(&model);
    // A table does not own the delegate set for a column, so the cell gets the table as its parent
    // to be deleted with it.
    auto* cell = new DateCheckCell(&table);
    table.setItemDelegateForColumn(0, cell);
    table.setColumnWidth(0, 180);
    table.resize(240, 140);
    table.show();
    // visualRect gives viewport coordinates, so the viewport is grabbed and not the whole table
    // with its headers.
    const QImage image = table.viewport()->grab().toImage();
    keepPicture(image, QStringLiteral("date-cell-table.png"));
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QRect r = table.visualRect(model.index(row, 0));
        // The last 16 columns of the cell, from right() - 15 to right() with both included. Only
        // row 1 holds a non-date.
        EXPECT_EQ(showsAlertIcon(image, QRect(r.right() - 15, r.top(), 16, r.height())), row == 1);
    }
    const QRectF frame(0, 0, 100, 18);
    // The icon takes 16 points on the right, 100 - 16 = 84. Valid and null values leave the text
    // the whole frame.
    EXPECT_EQ(DateCheckCell::textFrameForValue(QStringLiteral("nope"), frame), QRectF(0, 0, 84, 18));
    EXPECT_EQ(DateCheckCell::textFrameForValue(QStringLiteral("1950"), frame), frame);
    EXPECT_EQ(DateCheckCell::textFrameForValue(QVariant(), frame), frame);
}

TEST_F(DateFieldsTest, RendersFieldsAndTheOpenPicker)
{
    window->setFrameSize(QSizeF(260, 120));
    DateCheckTextField valid(QRectF(20, 80, 200, 22), true, window.get());
    valid.setStringValue(QStringLiteral("ABT 12 May 1950"));
    DateCheckTextField invalid(QRectF(20, 48, 200, 22), true, window.get());
    invalid.setStringValue(QStringLiteral("sometime in spring"));
    auto* compound = new LightBorderedDateCheckTextField(QRectF(20, 14, 200, 22), window.get());
    compound->textFieldForBindings()->setStringValue(QStringLiteral("32 May 1950"));
    const QImage fields = window->grab().toImage();
    keepPicture(fields, QStringLiteral("date-fields.png"));
    EXPECT_FALSE(fieldShowsAlertIcon(&valid));
    EXPECT_TRUE(fieldShowsAlertIcon(&invalid));
    EXPECT_TRUE(fieldShowsAlertIcon(compound->textFieldForBindings()));

    valid.openDatePicker(valid.datePickerButton());
    ASSERT_TRUE(valid.datePickerFloatingWidgetIsOpen());
    // The popover has a window of its own and does not appear in a grab of the test window, so it
    // is grabbed separately.
    QWidget* popover = valid.currentPicker()->popover()->popoverWindow();
    ASSERT_NE(popover, nullptr);
    const QImage picker = popover->grab().toImage();
    keepPicture(picker, QStringLiteral("date-picker.png"));
    // The content is 140 by 212 and the popover may add a border around it, so only a lower bound
    // is checked.
    EXPECT_GE(picker.width(), 140);
    EXPECT_GE(picker.height(), 212);
}

#include "DateFieldsTest.moc"
