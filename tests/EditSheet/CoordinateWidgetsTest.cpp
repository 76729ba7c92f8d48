/*
 * Follows a coordinate from typed text to the stored place and back: first the parsing functions
 * alone, with tables of cases, then the widget that edits one axis and the cell that opens it, and
 * last the lookup that finds coordinates by place name. The widget tests attach real widgets to a
 * shown anchor view, send them key presses and then read the place's coordinate. Closing a widget
 * takes full effect only after finishEvent() has run the end-of-pass work and the deferred
 * deletions, so the tests call it before they check what closing left behind. The lookup tests add
 * a small gazetteer and a listener, and run the event loop until the answer has come.
 */
#include "Classes/EditSheet/CoordinateEntry.h"
#include "Classes/EditSheet/CoordinateWidgets.h"
#include "Classes/EditSheet/CoordinatesSelectionWidget.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Services/FindCoordinatesWrapper.h"
#include "OrvantaCore/TreeFixture.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/ProgressIndicator.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/Sound.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/View.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QPointer>

#include <cmath>
#include <memory>

#include <gtest/gtest.h>

namespace CoordinateWidgetsTestFile {

using Axis = Coordinate::Axis;
using CoordinateEntry::Status;

// Turns a status into a word, so that a failed comparison prints "Invalid" and not a bare number.
const char* statusName(Status status)
{
    switch (status) {
    case Status::Empty: return "Empty";
    case Status::Valid: return "Valid";
    case Status::Invalid: return "Invalid";
    }
    return "?";
}

// ---------------------------------------------------------------- decimal text

struct DecimalCase {
    const char* text;
    Axis axis;
    QLocale::Language language;
    Status status;
    // Compared only when the expected status is Valid.
    double value;
};

// Sign and letter are combined, not multiplied: "-33.9S" stays at -33.9 because both say south,
// while "-52.5N" contradicts itself and is refused. With marks the parts add up, so "13°24'W" is
// -(13 + 24 / 60) = -13.4.
TEST(CoordinateEntryTest, DecimalTextsAreReadWithHemisphereSignSeparatorAndLimits)
{
    const auto lat = Axis::Latitude;
    const auto lon = Axis::Longitude;
    // The language decides what a comma or point means: "52,5" is 52.5 in German but invalid in
    // English, and "52.5" is the reverse.
    const auto en = QLocale::English;
    const auto de = QLocale::German;
    const DecimalCase cases[] = {
        // Plain numbers and the locale's decimal separator.
        {"52.5", lat, en, Status::Valid, 52.5},
        {"52,5", lat, de, Status::Valid, 52.5},
        {"52,5", lat, en, Status::Invalid, 0},   // a group separator, not a decimal one
        {"52.5", lat, de, Status::Invalid, 0},
        {"1,234", lon, en, Status::Invalid, 0},
        {" 13.4 ", lon, en, Status::Valid, 13.4},
        // Hemisphere letters: capital, of the axis.
        {"52.5N", lat, en, Status::Valid, 52.5},
        {"52.5 S", lat, en, Status::Valid, -52.5},
        {"13.4W", lon, en, Status::Valid, -13.4},
        {"13.4E", lon, en, Status::Valid, 13.4},
        {"52.5n", lat, en, Status::Invalid, 0},
        {"13.4w", lon, en, Status::Invalid, 0},
        {"52.5E", lat, en, Status::Invalid, 0},
        {"13.4N", lon, en, Status::Invalid, 0},
        {"N", lat, en, Status::Invalid, 0},
        // Signs: a minus with S or W is one southern or western value.
        {"-33.9", lat, en, Status::Valid, -33.9},
        {"+33.9", lat, en, Status::Valid, 33.9},
        {"\u221233.9", lat, en, Status::Valid, -33.9},
        {"-33.9S", lat, en, Status::Valid, -33.9},
        {"-13.4 W", lon, en, Status::Valid, -13.4},
        {"-52.5N", lat, en, Status::Invalid, 0},
        {"--5", lat, en, Status::Invalid, 0},
        {"5-", lat, en, Status::Invalid, 0},
        // Limits: the bounds are allowed, beyond is invalid, 0 is a value.
        {"90", lat, en, Status::Valid, 90},
        {"-90", lat, en, Status::Valid, -90},
        {"90.0001", lat, en, Status::Invalid, 0},
        {"95N", lat, en, Status::Invalid, 0},
        {"180W", lon, en, Status::Valid, -180},
        {"180.5", lon, en, Status::Invalid, 0},
        {"0", lat, en, Status::Valid, 0},
        {"-0", lon, en, Status::Valid, 0},
        {"0.0S", lat, en, Status::Valid, 0},
        // Degrees, minutes and seconds with their marks.
        {"52°31'12\"N", lat, en, Status::Valid, 52 + 31 / 60.0 + 12 / 3600.0},
        {"52° 31′ 12.5″ S", lat, en, Status::Valid, -(52 + 31 / 60.0 + 12.5 / 3600.0)},
        {"52°31,5'", lat, de, Status::Valid, 52 + 31.5 / 60.0},
        {"13°24'W", lon, en, Status::Valid, -(13 + 24 / 60.0)},
        {"-13°24'W", lon, en, Status::Valid, -(13 + 24 / 60.0)},
        {"52.5°", lat, en, Status::Valid, 52.5},
        {"52°60'", lat, en, Status::Invalid, 0},
        {"52°59'59.999\"", lat, en, Status::Valid, 52 + 59 / 60.0 + 59.999 / 3600.0},
        {"52°30'60\"", lat, en, Status::Invalid, 0},
        {"52.5°30'", lat, en, Status::Invalid, 0},   // decimals only in the last part
        {"90°0'1\"", lat, en, Status::Invalid, 0},
        {"179°59'59\"E", lon, en, Status::Valid, 179 + 59 / 60.0 + 59 / 3600.0},
        {"52'", lat, en, Status::Invalid, 0},
        // Empty and rubbish.
        {"", lat, en, Status::Empty, 0},
        {"   ", lon, en, Status::Empty, 0},
        {"abc", lat, en, Status::Invalid, 0},
        {"nan", lat, en, Status::Invalid, 0},
        {"inf", lon, en, Status::Invalid, 0},
        {"1e1", lat, en, Status::Invalid, 0},
        {".", lat, en, Status::Invalid, 0},
    };
    for (const DecimalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" " << (c.axis == lat ? "latitude" : "longitude")
                                        << ' ' << QLocale::languageToCode(c.language).toStdString());
        // The texts contain degree signs, primes and the minus sign U+2212 as UTF-8, so they have
        // to be decoded as such.
        const auto result =
            CoordinateEntry::parseDecimalText(QString::fromUtf8(c.text), c.axis, QLocale(c.language));
        EXPECT_STREQ(statusName(result.status), statusName(c.status));
        if (c.status == Status::Valid) {
            // A tolerance is needed because minutes and seconds are added as fractions, which a
            // double cannot hold exactly.
            EXPECT_NEAR(result.value, c.value, 1e-9);
            // -0.0 compares equal to 0, so the check above would not notice it; only the sign bit
            // tells them apart. The cases "-0" and "0.0S" depend on this.
            EXPECT_FALSE(std::signbit(result.value) && result.value == 0) << "minus zero";
        }
    }
}

// Writes a number as text and reads it back in the same locale, so the text must keep enough
// digits to give the same double again.
TEST(CoordinateEntryTest, TheDecimalFieldsTextReadsBackInItsLocale)
{
    for (QLocale::Language language : {QLocale::English, QLocale::German, QLocale::French}) {
        const QLocale locale(language);
        for (double value : {0.0, 52.5, -13.4, 179.999999, -90.0, 0.000123}) {
            SCOPED_TRACE(testing::Message() << value << ' ' << QLocale::languageToCode(language).toStdString());
            const QString text = CoordinateEntry::decimalText(value, locale);
            // The longitude axis is used for every value because its limit of 180 admits them all;
            // 179.999999 would be refused as a latitude.
            const auto result = CoordinateEntry::parseDecimalText(text, Axis::Longitude, locale);
            ASSERT_EQ(result.status, Status::Valid) << text.toStdString();
            EXPECT_DOUBLE_EQ(result.value, value);
        }
    }
    // A negative zero must lose its sign on the way out as well, or the field would show "-0".
    EXPECT_EQ(CoordinateEntry::decimalText(-0.0, QLocale(QLocale::English)), QStringLiteral("0"));
    EXPECT_EQ(CoordinateEntry::decimalText(52.5, QLocale(QLocale::German)), QStringLiteral("52,5"));
}

// ---------------------------------------------------------------- degree fields

struct DegreeCase {
    const char *degrees, *minutes, *seconds;
    Axis axis;
    Status status;
    // Compared only for a valid result; an empty string means that the part is stored as absent.
    const char *storedDegrees, *storedMinutes, *storedSeconds;
    // Tells a typed 0 from no entry at all, since three absent parts look the same in both cases.
    bool isZero;
    // These ask the caller to empty a field that held a negative number, and they are checked
    // whatever the status is.
    bool clearDegrees, clearMinutes, clearSeconds;
};

// The degrees are lowered first and the total is checked afterwards: "95" alone becomes 90 and is
// valid, but "95" with "30" becomes 90°30', which lies beyond the pole and is refused. A number of
// sixteen digits is refused as well, not lowered to 180.
TEST(CoordinateEntryTest, DegreeFieldsAreClampedCheckedAndNormalised)
{
    const auto lat = Axis::Latitude;
    const auto lon = Axis::Longitude;
    const DegreeCase cases[] = {
        {"52", "31", "12", lat, Status::Valid, "52", "31", "12", false, false, false, false},
        {" 052", "", "", lat, Status::Valid, "52", "", "", false, false, false, false},
        // Degrees beyond the axis are lowered to its limit.
        {"95", "", "", lat, Status::Valid, "90", "", "", false, false, false, false},
        {"200", "", "", lon, Status::Valid, "180", "", "", false, false, false, false},
        {"179", "59", "59", lon, Status::Valid, "179", "59", "59", false, false, false, false},
        // ... but a total beyond the limit is no coordinate.
        {"95", "30", "", lat, Status::Invalid, "", "", "", false, false, false, false},
        {"180", "0", "1", lon, Status::Invalid, "", "", "", false, false, false, false},
        // Minutes and seconds stay below 60.
        {"10", "75", "", lat, Status::Invalid, "", "", "", false, false, false, false},
        {"10", "59", "60", lon, Status::Invalid, "", "", "", false, false, false, false},
        // 0 is stored as absent; all zero is the axis at 0, not nothing.
        {"0", "30", "", lat, Status::Valid, "", "30", "", false, false, false, false},
        {"0", "", "", lat, Status::Valid, "", "", "", true, false, false, false},
        {"0", "0", "0", lon, Status::Valid, "", "", "", true, false, false, false},
        // Negative numbers empty their field and count as nothing.
        {"-5", "30", "", lat, Status::Valid, "", "30", "", false, true, false, false},
        {"12", "-1", "-2", lon, Status::Valid, "12", "", "", false, false, true, true},
        {"-5", "", "", lat, Status::Empty, "", "", "", false, true, false, false},
        // Empty, and what is no whole number.
        {"", "", "", lat, Status::Empty, "", "", "", false, false, false, false},
        {"  ", " ", "", lon, Status::Empty, "", "", "", false, false, false, false},
        {"12.5", "", "", lat, Status::Invalid, "", "", "", false, false, false, false},
        {"12", "x", "", lat, Status::Invalid, "", "", "", false, false, false, false},
        {"1234567890123456", "", "", lon, Status::Invalid, "", "", "", false, false, false, false},
    };
    for (const DegreeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.degrees << "\" \"" << c.minutes << "\" \"" << c.seconds << "\" "
                                        << (c.axis == lat ? "latitude" : "longitude"));
        const auto r = CoordinateEntry::parseDegreeFields(QString::fromUtf8(c.degrees), QString::fromUtf8(c.minutes),
                                                          QString::fromUtf8(c.seconds), c.axis);
        EXPECT_STREQ(statusName(r.status), statusName(c.status));
        EXPECT_EQ(r.clearDegrees, c.clearDegrees);
        EXPECT_EQ(r.clearMinutes, c.clearMinutes);
        EXPECT_EQ(r.clearSeconds, c.clearSeconds);
        // The clear flags are compared before this line on purpose: "-5" alone counts as Empty and
        // must still empty its field.
        if (c.status != Status::Valid) continue;
        EXPECT_EQ(r.degrees.toStdString(), c.storedDegrees);
        EXPECT_EQ(r.minutes.toStdString(), c.storedMinutes);
        EXPECT_EQ(r.seconds.toStdString(), c.storedSeconds);
        EXPECT_EQ(r.isZero, c.isZero);
    }
}

// ---------------------------------------------------------------- widget and cell

using Platform::Ref;

class CoordinateWidgetTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        registerClassesFoundationClasses();
        // The widget reads and writes its decimal field in the default locale, so the tests need a
        // fixed one with a decimal point.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        anchor = std::make_unique<Platform::View>(QRectF(0, 0, 200, 24));
        anchor->setGeometry(QRect(100, 100, 200, 24));
        // The widgets are shown attached to this view, so it stays visible in a window of its own
        // for the whole test.
        anchor->show();
    }
    void TearDown() override
    {
        // The order matters: an open widget is attached to the anchor, so it is closed and its
        // deletion carried out before the anchor goes.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        anchor.reset();
        NibCache::removeAllNibs();
        // The default locale belongs to the whole process and would otherwise leak into later
        // tests.
        QLocale::setDefault(QLocale::c());
        TreeFixture::TearDown();
    }
    static void finishEvent()
    {
        // The end-of-pass work may itself put objects up for deletion, so it runs before the
        // deferred deletions are delivered. Those have to be sent explicitly, since no outer event
        // loop is running here.
        Platform::RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // A new place has a name but no coordinate, so hasCoordinate() later shows whether an entry
    // created one.
    Ref<Place> makePlace(const QString& name)
    {
        Ref<Place> place(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
        place->setPlace(name);
        return place;
    }
    QPointer<CoordinateWidget> open(Place* place, qint32 mode)
    {
        auto* widget = new CoordinateWidget(place, mode);
        widget->showAttachedToView(anchor.get(), QSizeF(), Platform::RectEdge::MinY);
        // Gives up the creator's reference: from here on the widget lasts only as long as it is
        // open. That is why the tests hold a QPointer, which turns null when the widget is
        // deleted.
        widget->release();
        return QPointer<CoordinateWidget>(widget);
    }
    // Types text into a field as the user would and ends with Return.
    static void enter(Platform::TextField* field, const QString& text)
    {
        field->setFocus();
        // Selecting everything makes the typed text replace the old one. An empty text has no key
        // to type, so Backspace deletes the selection instead.
        field->selectAll();
        if (text.isEmpty()) Testing::pressKey(field, Qt::Key_Backspace);
        else Testing::typeText(field, text);
        // Return ends the edit, and that is the moment the widget reads the field.
        Testing::pressKey(field, Qt::Key_Return);
    }
    // Reads through the key, because an absent value then comes back as an invalid QVariant,
    // whereas a plain double could not be told from a stored 0. A place without a coordinate gives
    // the same invalid result.
    static QVariant entry(Place* place, const char* key)
    {
        return place->hasCoordinate() ? place->coordinate()->valueForKey(QString::fromLatin1(key)) : QVariant();
    }

    std::unique_ptr<Platform::View> anchor;
};

struct DecimalEntryCase {
    qint32 mode;
    const char* text;
    QLocale::Language language;
    // In the cases below this is always the opposite of stored: an entry is either kept in silence
    // or refused with a beep.
    bool beeps;
    bool stored;
    double value;
};

TEST_F(CoordinateWidgetTest, DecimalEntryStoresOnlyValidValuesAndBeepsAtTheRest)
{
    const qint32 lat = CoordinateControlView::LatitudeMode;
    const qint32 lon = CoordinateControlView::LongitudeMode;
    const DecimalEntryCase cases[] = {
        {lat, "52.5N", QLocale::English, false, true, 52.5},
        {lon, "13.4W", QLocale::English, false, true, -13.4},
        {lon, "-13.4W", QLocale::English, false, true, -13.4},
        {lat, "52,5", QLocale::German, false, true, 52.5},
        {lat, "0", QLocale::English, false, true, 0},
        {lon, "0", QLocale::English, false, true, 0},
        {lat, "52.5n", QLocale::English, true, false, 0},
        {lon, "13.4w", QLocale::English, true, false, 0},
        {lat, "95", QLocale::English, true, false, 0},
        {lon, "-180.01", QLocale::English, true, false, 0},
        {lat, "52,5", QLocale::English, true, false, 0},
    };
    for (const DecimalEntryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" mode " << c.mode);
        // Set before the widget is opened, so that it works with this case's decimal separator
        // from the start.
        QLocale::setDefault(QLocale(c.language));
        Ref<Place> place = makePlace(QStringLiteral("Somewhere"));
        QPointer<CoordinateWidget> widget = open(place.get(), c.mode);
        ASSERT_TRUE(widget && widget->isOpen());
        // The counter runs on from case to case, so only the difference across the entry has a
        // meaning.
        const quint64 beeps = Platform::beepCountForTesting();
        enter(widget->decimalTextField(), QString::fromUtf8(c.text));
        // Exactly one beep is expected for a refused text, so ending the edit must not report the
        // same text twice.
        EXPECT_EQ(Platform::beepCountForTesting() - beeps, c.beeps ? 1u : 0u);
        // The mark and the beep go together, and a valid entry must leave the field unmarked.
        EXPECT_EQ(CoordinateWidget::isMarkedInvalid(widget->decimalTextField()), c.beeps);
        const char* key = c.mode == lat ? "latitude" : "longitude";
        if (c.stored) {
            ASSERT_TRUE(place->hasCoordinate());
            EXPECT_DOUBLE_EQ(entry(place.get(), key).toDouble(), c.value);
        } else {
            EXPECT_FALSE(place->hasCoordinate()) << "a refused entry makes no coordinate";
        }
        widget->close();
        finishEvent();
        // A coordinate at 0 is a value: closing keeps it.
        EXPECT_EQ(place->hasCoordinate(), c.stored);
    }
}

TEST_F(CoordinateWidgetTest, DecimalEntryShowsTheDegreeFormAndAnInvalidOneKeepsTheStoredValue)
{
    Ref<Place> place = makePlace(QStringLiteral("Berlin"));
    // 52.52 splits into 52 degrees, 0.52 * 60 = 31.2 minutes and 0.2 * 60 = 12 seconds, which are
    // the parts expected below.
    ASSERT_TRUE(place->createCoordinate()->setLatitude(52.52));
    QPointer<CoordinateWidget> widget = open(place.get(), CoordinateControlView::LatitudeMode);
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->decimalTextField()->stringValue(), QStringLiteral("52.52"));
    EXPECT_EQ(widget->hoursTextField()->stringValue(), QStringLiteral("52"));
    EXPECT_EQ(widget->minutesTextField()->stringValue(), QStringLiteral("31"));
    EXPECT_EQ(widget->secondsTextField()->stringValue(), QStringLiteral("12"));

    // One entry changes the whole degree form: 33.5 becomes 33 degrees 30 minutes, and the letter
    // moves the pop-up to tag 1.
    enter(widget->decimalTextField(), QStringLiteral("33.5S"));
    EXPECT_DOUBLE_EQ(place->coordinate()->latitude(), -33.5);
    EXPECT_EQ(widget->hoursTextField()->stringValue(), QStringLiteral("33"));
    EXPECT_EQ(widget->minutesTextField()->stringValue(), QStringLiteral("30"));
    EXPECT_EQ(widget->directionPopUpButton()->selectedTag(), 1) << "south";

    enter(widget->decimalTextField(), QStringLiteral("91S"));
    EXPECT_DOUBLE_EQ(place->coordinate()->latitude(), -33.5) << "an entry beyond the pole changes nothing";
    EXPECT_TRUE(CoordinateWidget::isMarkedInvalid(widget->decimalTextField()));
    // The degree fields must go on showing the stored value, so a refused text does not spread to
    // the other half of the widget.
    EXPECT_EQ(widget->hoursTextField()->stringValue(), QStringLiteral("33"));

    // Also proves that a valid entry takes the invalid mark off again.
    enter(widget->decimalTextField(), QStringLiteral("12°30'S"));
    EXPECT_DOUBLE_EQ(place->coordinate()->latitude(), -12.5) << "the readable form is read back";
    EXPECT_FALSE(CoordinateWidget::isMarkedInvalid(widget->decimalTextField()));

    // Emptying the field removes the value; the coordinate, empty now, goes on closing.
    enter(widget->decimalTextField(), QString());
    // Only the value has gone so far; the absent entry and the empty degree field show that both
    // forms were cleared.
    EXPECT_FALSE(entry(place.get(), "latitude").isValid());
    EXPECT_TRUE(widget->hoursTextField()->stringValue().isEmpty());
    widget->close();
    finishEvent();
    EXPECT_FALSE(place->hasCoordinate());
}

struct DegreeEntryCase {
    qint32 mode;
    const char *degrees, *minutes, *seconds;
    // 1 stands for south or west and 0 for north or east, the same as the stored hemisphere flag.
    qint64 directionTag;
    bool beeps;
    // Stored entries ("" = absent) and the decimal value; nothing stored when beeping.
    const char *storedDegrees, *storedMinutes;
    double value;
};

// Worked example: 13 degrees 24 minutes are 13 + 24 / 60 = 13.4, and tag 1 makes that -13.4. With
// 0 degrees and 30 minutes the degrees are stored as absent and the value is still 0.5.
TEST_F(CoordinateWidgetTest, DegreeEntryClampsDegreesRefusesMinutesOf60AndStoresTheHemisphere)
{
    const qint32 lat = CoordinateControlView::LatitudeMode;
    const qint32 lon = CoordinateControlView::LongitudeMode;
    const DegreeEntryCase cases[] = {
        {lat, "95", "", "", 0, false, "90", "", 90},
        {lon, "200", "", "", 0, false, "180", "", 180},
        {lat, "0", "30", "", 0, false, "", "30", 0.5},
        {lat, "52", "30", "", 1, false, "52", "30", -52.5},   // "_Coordinate_South"
        {lon, "13", "24", "", 0, false, "13", "24", 13.4},    // "_Coordinate_East"
        {lon, "13", "24", "", 1, false, "13", "24", -13.4},   // "_Coordinate_West"
        {lat, "0", "", "", 0, false, "", "", 0},              // the equator is a value
        {lat, "10", "75", "", 0, true, "", "", 0},
        {lon, "10", "5", "60", 0, true, "", "", 0},
        {lat, "90", "1", "", 0, true, "", "", 0},
        {lat, "1x", "", "", 0, true, "", "", 0},
    };
    for (const DegreeEntryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << "° " << c.minutes << "' " << c.seconds << "\" tag "
                                        << c.directionTag << " mode " << c.mode);
        Ref<Place> place = makePlace(QStringLiteral("Somewhere"));
        QPointer<CoordinateWidget> widget = open(place.get(), c.mode);
        ASSERT_TRUE(widget);
        // The hemisphere is chosen before the numbers are entered, so the one entry below has to
        // combine the tag with all three parts.
        ASSERT_TRUE(widget->directionPopUpButton()->selectItemWithTag(c.directionTag));
        // Degrees and seconds are filled in without a key press; only Return in the minutes field
        // makes the widget read all three. The beep count is therefore taken after them, and a
        // refusal is expected to mark the minutes field, even when the seconds are at fault.
        widget->hoursTextField()->setStringValue(QString::fromUtf8(c.degrees));
        widget->secondsTextField()->setStringValue(QString::fromUtf8(c.seconds));
        const quint64 beeps = Platform::beepCountForTesting();
        enter(widget->minutesTextField(), QString::fromUtf8(c.minutes));
        EXPECT_EQ(Platform::beepCountForTesting() - beeps, c.beeps ? 1u : 0u);
        EXPECT_EQ(CoordinateWidget::isMarkedInvalid(widget->minutesTextField()), c.beeps);
        const bool latitude = c.mode == lat;
        if (c.beeps) {
            // Checks the value of the edited axis and leaves open whether an empty coordinate
            // object exists.
            EXPECT_FALSE(entry(place.get(), latitude ? "latitude" : "longitude").isValid());
        } else {
            EXPECT_EQ(entry(place.get(), latitude ? "latitudeDegrees" : "longitudeDegrees").toString().toStdString(),
                      c.storedDegrees);
            EXPECT_EQ(entry(place.get(), latitude ? "latitudeMinutes" : "longitudeMinutes").toString().toStdString(),
                      c.storedMinutes);
            EXPECT_EQ(entry(place.get(), latitude ? "latitudeIsSouth" : "longitudeIsWest").toBool(),
                      c.directionTag == 1);
            // Needed for the equator case: an invalid QVariant also converts to 0, so the
            // comparison below would pass without any stored value.
            ASSERT_TRUE(entry(place.get(), latitude ? "latitude" : "longitude").isValid());
            EXPECT_NEAR(entry(place.get(), latitude ? "latitude" : "longitude").toDouble(), c.value, 1e-9);
            // The shown text is parsed and not compared letter by letter, so the check holds
            // however the field writes the number and its hemisphere.
            const auto shown = CoordinateEntry::parseDecimalText(widget->decimalTextField()->stringValue(),
                                                                 latitude ? Axis::Latitude : Axis::Longitude,
                                                                 QLocale());
            EXPECT_NEAR(shown.value, c.value, 1e-9) << "the decimal field follows";
        }
        widget->close();
        finishEvent();
    }
}

TEST_F(CoordinateWidgetTest, DirectionMenuHasTheAxissHemispheresWithTheSouthOrWestFlagAsTag)
{
    Ref<Place> place = makePlace(QStringLiteral("Somewhere"));
    QPointer<CoordinateWidget> latitude = open(place.get(), CoordinateControlView::LatitudeMode);
    ASSERT_TRUE(latitude);
    // Takes the expected titles from the same localized table, so the test does not depend on the
    // language it runs in.
    const auto title = [](const char* key) {
        return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCoordinate"),
                                         QStringLiteral("OrvantaCore"));
    };
    Platform::PopUpButton* direction = latitude->directionPopUpButton();
    ASSERT_EQ(direction->itemTitles(), QStringList({title("_Coordinate_North"), title("_Coordinate_South")}));
    EXPECT_EQ(direction->itemAtIndex(0)->tag(), 0);
    EXPECT_EQ(direction->itemAtIndex(1)->tag(), 1);
    // The first widget is closed and gone before the one for the other axis opens.
    latitude->close();
    finishEvent();

    QPointer<CoordinateWidget> longitude = open(place.get(), CoordinateControlView::LongitudeMode);
    ASSERT_TRUE(longitude);
    direction = longitude->directionPopUpButton();
    ASSERT_EQ(direction->itemTitles(), QStringList({title("_Coordinate_West"), title("_Coordinate_East")}));
    // For the longitude, position and tag run in opposite directions: West is item 0 with tag 1.
    // Code that sets or reads the hemisphere must go by the tag and never by the index.
    EXPECT_EQ(direction->itemAtIndex(0)->tag(), 1);
    EXPECT_EQ(direction->itemAtIndex(1)->tag(), 0);
    longitude->close();
    finishEvent();
    EXPECT_FALSE(place->hasCoordinate()) << "opening and closing without entries makes no coordinate";
}

TEST_F(CoordinateWidgetTest, ATextStillBeingTypedIsStoredOnClosing)
{
    Ref<Place> place = makePlace(QStringLiteral("Somewhere"));
    QPointer<CoordinateWidget> widget = open(place.get(), CoordinateControlView::LongitudeMode);
    ASSERT_TRUE(widget);
    widget->decimalTextField()->setFocus();
    // No Return follows, so the edit is still open when the widget is closed; closing has to
    // finish it and store the value.
    Testing::typeText(widget->decimalTextField(), QStringLiteral("2.35E"));
    widget->close();
    finishEvent();
    ASSERT_TRUE(place->hasCoordinate());
    EXPECT_DOUBLE_EQ(place->coordinate()->longitude(), 2.35);
}

TEST_F(CoordinateWidgetTest, CellShowsTheAxisAndFollowsChangesOfItsPlaceOnly)
{
    Ref<Place> berlin = makePlace(QStringLiteral("Berlin"));
    Ref<Place> quito = makePlace(QStringLiteral("Quito"));
    // The cells are declared after the two places and so are destroyed first, while the places
    // they observe still exist.
    CoordinateControlView latitudeCell(QRectF(0, 0, 120, 22), CoordinateControlView::LatitudeMode);
    CoordinateControlView longitudeCell(QRectF(0, 0, 120, 22), CoordinateControlView::LongitudeMode);
    // The key path goes through the place's coordinate, so a cell can be set up before the place
    // has one.
    EXPECT_EQ(latitudeCell.coordinateKey(), QStringLiteral("coordinate.latitude"));
    EXPECT_EQ(longitudeCell.coordinateKey(), QStringLiteral("coordinate.longitude"));
    latitudeCell.setPlace(berlin.get());
    longitudeCell.setPlace(berlin.get());
    EXPECT_TRUE(latitudeCell.displayedText().isEmpty()) << "no coordinate, no text";

    // The coordinate is created after the cells got their place, so their text can only appear if
    // they observe the place.
    Ref<Coordinate> coordinate = berlin->createCoordinate();
    ASSERT_TRUE(coordinate->setLatitude(52.52));
    ASSERT_TRUE(coordinate->setLongitude(-13.405));
    // Compared with the model's own readable form, which the cell is expected to show unchanged.
    EXPECT_EQ(latitudeCell.displayedText(), Coordinate::userReadableLatitude(52.52f));
    EXPECT_EQ(longitudeCell.displayedText(), Coordinate::userReadableLongitude(-13.405f));

    // The equator is shown like any latitude.
    latitudeCell.setPlace(quito.get());
    // Moving the cell to another place must leave it following that place, and a latitude of 0
    // must not be taken for a missing one.
    ASSERT_TRUE(quito->createCoordinate()->setLatitude(0));
    EXPECT_EQ(latitudeCell.displayedText(), Coordinate::userReadableLatitude(0.0f));
    EXPECT_FALSE(latitudeCell.displayedText().isEmpty());
    EXPECT_TRUE(berlin->isObserved(QStringLiteral("coordinate"))) << "the longitude cell still shows Berlin";
    // Taking the place away must clear the text and end the observation as well; this cell was the
    // last one observing Berlin.
    longitudeCell.setPlace(nullptr);
    EXPECT_TRUE(longitudeCell.displayedText().isEmpty());
    EXPECT_FALSE(berlin->isObserved(QStringLiteral("coordinate"))) << "the old place is no longer observed";
}

TEST_F(CoordinateWidgetTest, CellOpensTheWidgetWhenTheUserFocusesItAndNotWhenTheFocusComesBack)
{
    Ref<Place> place = makePlace(QStringLiteral("Somewhere"));
    Platform::View window(QRectF(0, 0, 300, 60));
    window.setGeometry(QRect(50, 50, 300, 60));
    // The window is the cell's parent and deletes it, so the cell needs no delete of its own.
    auto* cell = new CoordinateControlView(QRectF(10, 10, 120, 22), CoordinateControlView::LongitudeMode, &window);
    window.show();
    // Without an active window Qt delivers no focus events, and these are what the cell reacts to.
    QApplication::setActiveWindow(&window);

    cell->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(cell->coordinateWidget(), nullptr) << "without a place nothing opens";
    // The focus is dropped between the attempts, because setting it on a widget that already has
    // it sends no new event.
    cell->clearFocus();
    cell->setPlace(place.get());
    cell->setFocus(Qt::PopupFocusReason);
    EXPECT_EQ(cell->coordinateWidget(), nullptr) << "the focus returning from a popover opens nothing";
    cell->clearFocus();

    cell->setFocus(Qt::TabFocusReason);
    // Held as a QPointer, so that the last check of the test can see the deletion.
    QPointer<CoordinateWidget> widget = cell->coordinateWidget();
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->isOpen());
    EXPECT_EQ(widget->mode(), CoordinateControlView::LongitudeMode);
    EXPECT_EQ(widget->place(), place.get());
    // A second request while the widget is open must neither replace it nor open another one.
    cell->openCoordinatesWidget();
    EXPECT_EQ(cell->coordinateWidget(), widget.data()) << "one widget per cell at a time";

    enter(widget->decimalTextField(), QStringLiteral("151.2E"));
    // The cell is expected to follow the entry while the widget is still open, not just after it
    // has closed.
    EXPECT_EQ(cell->displayedText(), Coordinate::userReadableLongitude(151.2f));
    // Pictures are saved only when this environment variable names a directory; no check depends
    // on them.
    if (qEnvironmentVariableIsSet("ORVANTA_RENDER_DIR")) {
        window.grab().save(QDir(qEnvironmentVariable("ORVANTA_RENDER_DIR")).filePath(QStringLiteral("cell.png")));
        if (widget->containerView())
            widget->containerView()->grab().save(
                QDir(qEnvironmentVariable("ORVANTA_RENDER_DIR")).filePath(QStringLiteral("widget.png")));
    }
    widget->close();
    finishEvent();
    EXPECT_FALSE(widget) << "the widget goes once it has closed";
}

// ---------------------------------------------------------------- lookup

// Hears the lookup's commits.
class LookupListener : public QObject {
    Q_OBJECT
public:
    // The widget is given this method as the text "lookupDidCommit:", so it must be invokable by
    // name. It copies the results at once, because committing closes the lookup and the widget is
    // deleted soon afterwards.
    Q_INVOKABLE void lookupDidCommit(QObject* widget)
    {
        auto* lookup = qobject_cast<CoordinatesSelectionWidget*>(widget);
        // A failed assertion returns before the counter goes up, so the caller's check of the
        // number of commits fails too.
        ASSERT_TRUE(lookup);
        committed = lookup->hasSelectedResult();
        latitude = lookup->selectedLatitude();
        longitude = lookup->selectedLongitude();
        names = {lookup->selectedPlaceName(), lookup->selectedCountyName(), lookup->selectedStateName(),
                 lookup->selectedCountryName()};
        ++commits;
    }
    int commits = 0;
    bool committed = false;
    // Starts at -1 so that an expected 0 can only come from a commit.
    double latitude = -1, longitude = -1;
    QStringList names;
};

class CoordinatesLookupTest : public CoordinateWidgetTest {
protected:
    void SetUp() override
    {
        CoordinateWidgetTest::SetUp();
        // A small gazetteer: two Parises, an accented name, a town without population.
        const QByteArray cities = R"([
            {"name": "Paris", "country": "FR", "admin1": "Île-de-France", "admin2": "Paris", "lat": 48.8534,
             "lng": 2.3488, "population": 2138551, "alternatenames": "Lutetia,Parigi,Parijs"},
            {"name": "Paris", "country": "US", "admin1": "Texas", "admin2": "Lamar County", "lat": 33.6609,
             "lng": -95.5555, "population": 24782},
            {"name": "Zürich", "country": "CH", "admin1": "Zurich", "admin2": "", "lat": 47.3667,
             "lng": 8.55, "population": 341730, "alternatenames": "Zurich,Zuerich"},
            {"name": "Null Island", "country": "GH", "admin1": "", "admin2": "", "lat": 0, "lng": 0,
             "population": 0}
        ])";
        gazetteer = QDir(Testing::testRoot()).filePath(QStringLiteral("cities.sqlite"));
        // A failed assertion in SetUp() keeps the test body from running, so no test searches
        // without its gazetteer.
        ASSERT_TRUE(FindCoordinatesWrapper::buildGazetteer(cities, gazetteer));
        // Has to be set before the first lookup is opened, since opening one with a place name
        // starts a search.
        Platform::UserDefaults::standardUserDefaults()->setObject(gazetteer, FindCoordinatesWrapper::gazetteerPathKey);
    }
    QPointer<CoordinatesSelectionWidget> openLookup(const QString& place, const QString& country = {})
    {
        auto* widget = new CoordinatesSelectionWidget(place, country, QString(), QString(), context.get());
        // Target and action are set before the widget is shown, so no commit can go unheard.
        widget->setCommitTarget(&listener);
        widget->setCommitAction(QStringLiteral("lookupDidCommit:"));
        widget->showAttachedToView(anchor.get(), QSizeF(), Platform::RectEdge::MinY);
        // As in open(), the widget lasts from here on only while it is open. With a place name it
        // may already be searching when it is returned.
        widget->release();
        return QPointer<CoordinatesSelectionWidget>(widget);
    }
    // The geocoder answers later on the main thread: let events run until it did.
    static bool waitForAnswer(CoordinatesSelectionWidget* widget)
    {
        // The loop needs the end-of-pass flush as well as the Qt events, because both can carry
        // work of the widget. After ten seconds it gives up and returns false, so a lost answer
        // fails the test instead of hanging it.
        QElapsedTimer clock;
        clock.start();
        while (widget->isSearching() && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            Platform::RunLoop::main().flushEndOfPass();
        }
        return !widget->isSearching();
    }
    static QStringList listed(const CoordinatesSelectionWidget* widget, const char* key)
    {
        // A result without the key contributes an empty text, so the list keeps one entry per
        // result, in the widget's order.
        QStringList values;
        for (const QVariant& place : widget->places()) values << place.toMap().value(QString::fromLatin1(key)).toString();
        return values;
    }

    QString gazetteer;
    // A member of the fixture, so it outlives the lookups: TearDown() closes the open one before
    // the members are destroyed.
    LookupListener listener;
};

// The country outranks the population: with "United States" the Paris of 24782 people comes before
// the one of 2138551. Case and accents do not matter, so "paris" and "zurich" are found, and
// "Lutetia" is found through the alternate names.
TEST_F(CoordinatesLookupTest, FindsExactAccentedAndAlternateNamesWithTheGivenCountryFirst)
{
    struct Case {
        const char* place;
        const char* country;
        QStringList places;
        QStringList countries;
    };
    const Case cases[] = {
        {"Paris", "United States", {"Paris", "Paris"}, {"United States", "France"}},
        {"paris", "France", {"Paris", "Paris"}, {"France", "United States"}},
        {"zurich", "", {"Zürich"}, {"Switzerland"}},
        {"Lutetia", "", {"Paris"}, {"France"}},
        {"Zürich", "France", {"Zürich"}, {"Switzerland"}},   // a wrong country ranks, it does not exclude
        {"Atlantis", "", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        QPointer<CoordinatesSelectionWidget> widget =
            openLookup(QString::fromUtf8(c.place), QString::fromUtf8(c.country));
        ASSERT_TRUE(widget && widget->isOpen());
        EXPECT_FALSE(widget->indicator()->isHidden()) << "the indicator shows while searching";
        // The list changes only on the main thread.
        QList<QThread*> threads;
        // Records the thread on which the model reports a change. The list is captured by
        // reference and must still exist when the widget is closed at the end of the case.
        const auto heard = [&threads] { threads << QThread::currentThread(); };
        QAbstractItemModel* model = widget->tableView()->model();
        // The direct connection is essential: it runs the recorder in the thread that emits the
        // signal. A queued one would run it in the model's thread and hide a change made
        // elsewhere.
        QObject::connect(model, &QAbstractItemModel::modelReset, model, heard, Qt::DirectConnection);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, model, heard, Qt::DirectConnection);
        ASSERT_TRUE(waitForAnswer(widget));
        for (QThread* thread : threads) EXPECT_EQ(thread, QCoreApplication::instance()->thread());
        // With no results the table need not change at all, so a report is demanded only when
        // places are expected.
        if (!c.places.isEmpty()) {
            EXPECT_FALSE(threads.isEmpty()) << "the answer reached the table";
        }
        EXPECT_TRUE(widget->indicator()->isHidden());
        EXPECT_EQ(listed(widget, "place"), c.places);
        EXPECT_EQ(listed(widget, "country"), c.countries);
        EXPECT_EQ(widget->tableView()->numberOfRows(), c.places.size());
        // The message is empty exactly when there are results, so an empty list always comes with
        // an explanation.
        EXPECT_EQ(widget->messageText()->text().isEmpty(), !c.places.isEmpty());
        widget->close();
        finishEvent();
    }
}

TEST_F(CoordinatesLookupTest, ResultsCarryTheirSourceIconPopulationAndSpacedAlternateNames)
{
    // The tree's own place comes first, with the database icon.
    Ref<Place> own = makePlace(QStringLiteral("Paris"));
    own->setCountry(QStringLiteral("France"));
    // Away from the gazetteer's Paris, which would otherwise count as the same place.
    ASSERT_TRUE(own->createCoordinate()->setLatitude(47.5));
    ASSERT_TRUE(own->coordinate()->setLongitude(1.5));
    // Saved before the lookup opens, because this place is expected among the results as one from
    // the local database.
    ASSERT_TRUE(context->save());
    QPointer<CoordinatesSelectionWidget> widget = openLookup(QStringLiteral("Paris"), QStringLiteral("France"));
    ASSERT_TRUE(widget && waitForAnswer(widget));
    // The tree's own place and the two from the gazetteer; the lines below read the first two and
    // need them to exist.
    ASSERT_GE(widget->places().size(), 3) << listed(widget, "country").join(QLatin1Char('|')).toStdString();
    const QVariantMap first = widget->places().at(0).toMap();
    const QVariantMap second = widget->places().at(1).toMap();
    EXPECT_TRUE(first.value(QStringLiteral("isFromLocalDatabase")).toBool());
    // QImage compares size and pixels, so the icon need not be the same object.
    EXPECT_EQ(first.value(QStringLiteral("sourceIcon")).value<QImage>(),
              Platform::Images::imageNamed(QStringLiteral("CoordinatesWidgetFromDatabase")));
    EXPECT_FALSE(first.contains(QStringLiteral("populationString"))) << "no population, no text";
    EXPECT_EQ(second.value(QStringLiteral("sourceIcon")).value<QImage>(),
              Platform::Images::imageNamed(QStringLiteral("CoordinatesWidgetFromOrvanta")));
    // The number is grouped as the default locale does it, which is 2,138,551 in the English one
    // set by the fixture.
    EXPECT_EQ(second.value(QStringLiteral("populationString")).toString(), QLocale().toString(qint64(2138551)));
    EXPECT_EQ(second.value(QStringLiteral("alternatenames")).toString(), QStringLiteral("Lutetia, Parigi, Parijs"));

    // Results handed in directly follow the same rules, in the order given.
    widget->foundCoordinates({QVariantMap{{QStringLiteral("place"), QStringLiteral("Null Island")},
                                          {QStringLiteral("population"), 0},
                                          {QStringLiteral("alternatenames"), QStringLiteral("Zero,Origin")}}},
                             QString(), QString(), false);
    // One entry shows that results handed in replace the former list and are not added to it.
    ASSERT_EQ(widget->places().size(), 1);
    // A population of 0 is treated like an unknown one and gets no text.
    EXPECT_FALSE(widget->places().at(0).toMap().contains(QStringLiteral("populationString")));
    EXPECT_EQ(widget->places().at(0).toMap().value(QStringLiteral("alternatenames")).toString(),
              QStringLiteral("Zero, Origin"));
}

TEST_F(CoordinatesLookupTest, AnEmptyPlaceNameSearchesNothingUntilANameIsGiven)
{
    // The country alone must not start a search.
    QPointer<CoordinatesSelectionWidget> widget = openLookup(QString(), QStringLiteral("France"));
    ASSERT_TRUE(widget);
    EXPECT_FALSE(widget->isSearching());
    EXPECT_TRUE(widget->places().isEmpty());
    EXPECT_TRUE(widget->indicator()->isHidden());

    widget->setPlaceName(QString());
    EXPECT_FALSE(widget->isSearching()) << "no name is ignored";
    widget->setPlaceNameIgnoringCommaSeperator(QStringLiteral("Paris, Texas"));
    // The name is cut at the first comma, so "Paris, Texas" searches for "Paris", and the search
    // field shows the shortened name too.
    EXPECT_EQ(widget->searchedPlaceName(), QStringLiteral("Paris"));
    EXPECT_EQ(widget->searchField()->stringValue(), QStringLiteral("Paris"));
    widget->setCountryNameIgnoringCommaSeperator(QStringLiteral("United States, North America"));
    EXPECT_EQ(widget->searchedCountryName(), QStringLiteral("United States"));
    ASSERT_TRUE(waitForAnswer(widget));
    // The American Paris comes first, which shows that the shortened country took part in the
    // search although it was set after the name.
    EXPECT_EQ(listed(widget, "country"), QStringList({QStringLiteral("United States"), QStringLiteral("France")}));
}

TEST_F(CoordinatesLookupTest, ANewSearchOrTheWidgetsEndCancelsTheRunningOne)
{
    QPointer<CoordinatesSelectionWidget> widget = openLookup(QStringLiteral("Zurich"));
    ASSERT_TRUE(widget && widget->isSearching());
    // Typed before the first answer came: only the new search answers.
    widget->searchField()->setStringValue(QStringLiteral("Lutetia"));
    // Setting the text from code does not count as typing, so the handler is called by hand.
    widget->searchFieldChanged(widget->searchField());
    ASSERT_TRUE(waitForAnswer(widget));
    // Events of the cancelled search, if any were queued, must not replace the list.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Only the French Paris has "Lutetia" among its alternate names, so a late answer to the first
    // search would show up here as Zürich.
    EXPECT_EQ(listed(widget, "place"), QStringList({QStringLiteral("Paris")}));

    // Closing while a search runs ends the widget and its search; nothing arrives afterwards.
    widget->setPlaceName(QStringLiteral("Paris"));
    // Makes sure the search is still running, since closing an idle widget would prove nothing
    // about cancelling.
    ASSERT_TRUE(widget->isSearching());
    widget->close();
    finishEvent();
    EXPECT_FALSE(widget);
    // Gives a late answer the chance to arrive while the widget is already deleted; the test
    // passes if nothing happens.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

TEST_F(CoordinatesLookupTest, CommitHandsTheChosenResultOrNothing)
{
    QPointer<CoordinatesSelectionWidget> widget = openLookup(QStringLiteral("Paris"), QStringLiteral("United States"));
    ASSERT_TRUE(widget && waitForAnswer(widget));
    ASSERT_EQ(widget->places().size(), 2);
    EXPECT_TRUE(widget->hasSelectedResult()) << "the best match is chosen until the user chooses another";
    EXPECT_EQ(widget->selectedStateName(), QStringLiteral("Texas"));

    // Row 1 is the French Paris, since the given country put the one in Texas first. Choosing it
    // proves that the commit follows the selection and not the best match.
    widget->tableView()->selectRowIndexes({1}, false);
    widget->tableView()->setFocus();
    Testing::pressKey(widget->tableView(), Qt::Key_Return);
    ASSERT_EQ(listener.commits, 1);
    EXPECT_TRUE(listener.committed);
    EXPECT_DOUBLE_EQ(listener.latitude, 48.8534);
    EXPECT_DOUBLE_EQ(listener.longitude, 2.3488);
    // The order is place, county, state and country: the first "Paris" is the town and the second
    // its admin2 entry, while admin1 supplies the state.
    EXPECT_EQ(listener.names, QStringList({QStringLiteral("Paris"), QStringLiteral("Paris"),
                                           QString::fromUtf8("Île-de-France"), QStringLiteral("France")}));
    finishEvent();
    EXPECT_FALSE(widget) << "committing closes the lookup";

    // The result at 0° 0' is a result like any other.
    widget = openLookup(QStringLiteral("Null Island"));
    ASSERT_TRUE(widget && waitForAnswer(widget));
    // Calls the commit directly, without a selection made by the user, so the best match is handed
    // over.
    widget->commit(nullptr);
    ASSERT_EQ(listener.commits, 2);
    EXPECT_TRUE(listener.committed);
    // The listener still held 48.8534 from the commit before, so the 0 must come from this one.
    EXPECT_EQ(listener.latitude, 0);
    EXPECT_EQ(listener.longitude, 0);
    EXPECT_EQ(listener.names.first(), QStringLiteral("Null Island"));
    finishEvent();

    // Nothing found: the opener is told there is no result, and 0 and no names.
    widget = openLookup(QStringLiteral("Atlantis"));
    ASSERT_TRUE(widget && waitForAnswer(widget));
    widget->commit(nullptr);
    ASSERT_EQ(listener.commits, 3);
    // This flag is the only way to tell "nothing found" from a result at 0° 0', because both hand
    // over the same two numbers.
    EXPECT_FALSE(listener.committed);
    EXPECT_EQ(listener.latitude, 0);
    EXPECT_EQ(listener.longitude, 0);
    EXPECT_EQ(listener.names, QStringList({QString(), QString(), QString(), QString()}));
}

TEST_F(CoordinatesLookupTest, TheCheckBoxIsStoredAndRestoredOnlyWhenSet)
{
    QPointer<CoordinatesSelectionWidget> widget = openLookup(QStringLiteral("Paris"));
    ASSERT_TRUE(widget);
    EXPECT_FALSE(widget->shouldAlsoSetPlaceNameComponents()) << "no setting: the check box starts off";
    // The key must be absent, not stored as false: opening the lookup may not write a setting the
    // user never chose.
    EXPECT_FALSE(Platform::UserDefaults::standardUserDefaults()
                     ->objectForKey(CoordinatesSelectionWidget::shouldAlsoAssignPlaceNameComponentsKey)
                     .isValid());
    widget->shouldAlsoAssignPlaceNameComponentsCheckBox()->setState(1);
    // Changing the state from code does not run the check box's action, so the handler that stores
    // the setting is called by hand.
    widget->shouldAlsoAssignPlaceNameComponentsCheckBoxChanged(widget->shouldAlsoAssignPlaceNameComponentsCheckBox());
    EXPECT_TRUE(widget->shouldAlsoSetPlaceNameComponents());
    EXPECT_TRUE(Platform::UserDefaults::standardUserDefaults()->boolForKey(
        CoordinatesSelectionWidget::shouldAlsoAssignPlaceNameComponentsKey));
    // The answer is awaited only if a picture is wanted; otherwise the test goes on while the
    // search may still be running.
    if (qEnvironmentVariableIsSet("ORVANTA_RENDER_DIR") && waitForAnswer(widget) && widget->containerView())
        widget->containerView()->grab().save(
            QDir(qEnvironmentVariable("ORVANTA_RENDER_DIR")).filePath(QStringLiteral("lookup.png")));
    widget->close();
    finishEvent();

    // A second widget is needed, because the first one would know the state even if nothing had
    // been stored.
    widget = openLookup(QStringLiteral("Paris"));
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->shouldAlsoSetPlaceNameComponents()) << "the stored state comes back";
}

} // namespace CoordinateWidgetsTestFile

#include "CoordinateWidgetsTest.moc"
