/*
 * Checks how the date parser reads, writes and rewrites date texts, spells ages and manages its
 * stored list of formats. Formats travel from a test through the user defaults to the parser,
 * which answers repeated questions from a cache. Settings and cache are shared by the whole
 * process, so a test that stores a new list also has to make the parser take it up; useFormats
 * does this in one step, while some tests do it by hand. Many checks are tables of a text and its
 * expected result, with isoOf turning the parsed date into comparable text.
 */
#include "OrvantaCore/Model/DateParser.h"

#include "OrvantaCore/OrvantaCoreConstants.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

namespace DateParserTestSupport {

// Gives the formats the shape in which the settings hold them: a list of maps with the pattern
// under formatString. The same shape is compared with what dateFormats() answers and with the
// stored array.
QVariantList formatList(const QStringList& formats)
{
    QVariantList list;
    for (const QString& f : formats) list.append(QVariantMap{{QStringLiteral("formatString"), f}});
    return list;
}

// Changes the settings and nothing else. Texts already read keep their old answers until the cache
// is reset or DateFormatsChanged is posted, which the notification test relies on.
void storeFormats(const QStringList& formats)
{
    Platform::UserDefaults::standardUserDefaults()->setObject(formatList(formats),
                                                             coreDataPackageController_DateFormatUserDefaultsKey);
}

// "yyyy-MM-dd" of a parse result, or "invalid".
QString isoOf(const QDateTime& date)
{
    // Each valid date that passes through here is also checked to be midnight in UTC, so comparing
    // days alone cannot hide a shifted time or zone.
    if (!date.isValid()) return QStringLiteral("invalid");
    EXPECT_EQ(date.timeZone(), QTimeZone::utc());
    EXPECT_EQ(date.time(), QTime(0, 0));
    return date.date().toString(Qt::ISODate);
}

// The order counts: the first entry is the default format for writing, and the first format that
// fits a text reads it.
const QStringList userFormats = {QStringLiteral("dd.MM.yyyy"), QStringLiteral("d MMM yyyy"), QStringLiteral("MMM yyyy"),
                                 QStringLiteral("yyyy"), QStringLiteral("MM/dd/yyyy"), QStringLiteral("yyyy-MM-dd")};

} // namespace DateParserTestSupport

using namespace DateParserTestSupport;

class DateParserTest : public ::testing::Test {
protected:
    void SetUp() override { useFormats(userFormats); }
    void TearDown() override
    {
        // The parser outlives the test's settings; leave it on nothing of ours.
        DateParser::rebuildDateFormatters();
        DateParser::resetDateCache();
    }
    // Stores first, then sets the parser up and empties its cache, since it would otherwise answer
    // from the previous list. It may be called repeatedly within a test, because a second
    // initDateParser adds no further observer.
    static void useFormats(const QStringList& formats)
    {
        storeFormats(formats);
        DateParser::initDateParser();
        DateParser::resetDateCache();
    }
};

TEST_F(DateParserTest, ReadsTheDocumentedForms)
{
    struct Case {
        const char* text;
        bool onlyFull;
        const char* expected;
        const char* usedFormat;
    };
    // Each row gives the text, whether only full dates count, the expected day and the format that
    // read it. Partial dates start at their first day: MAR 1850 becomes 1850-03-01, and with
    // onlyFull it is refused. In a range both ends have to pass: BET 3 MAR 1850 AND 1860 fails
    // with onlyFull because 1860 lacks day and month.
    const Case cases[] = {
        // Stored formats, in order.
        {"03.04.1850", false, "1850-04-03", "dd.MM.yyyy"},
        {"3.4.1850", false, "1850-04-03", "dd.MM.yyyy"},
        {"  03.04.1850 \t", false, "1850-04-03", "dd.MM.yyyy"},
        {"29.02.1852", true, "1852-02-29", "dd.MM.yyyy"},
        {"04/03/1850", true, "1850-04-03", "MM/dd/yyyy"},
        {"1850-04-03", true, "1850-04-03", "yyyy-MM-dd"},
        {"03.04.0850", false, "0850-04-03", "dd.MM.yyyy"},
        {"1.1.1", false, "0001-01-01", "dd.MM.yyyy"},
        {"31.12.9999", false, "9999-12-31", "dd.MM.yyyy"},
        // English month names in any case, abbreviated, with or without a dot.
        {"3 MAR 1850", true, "1850-03-03", "d MMM yyyy"},
        {"3 mar. 1850", true, "1850-03-03", "d MMM yyyy"},
        {"3   March 1850", true, "1850-03-03", "d MMM yyyy"},
        {"17 SEP 1850", true, "1850-09-17", "d MMM yyyy"},
        {"17 Sept. 1850", true, "1850-09-17", "d MMM yyyy"},
        // Built-in forms after the stored ones.
        {"March 3, 1850", true, "1850-03-03", "MMM d, yyyy"},
        {"DEC 24 1850", true, "1850-12-24", "MMM d yyyy"},
        // Partial dates.
        {"MAR 1850", false, "1850-03-01", "MMM yyyy"},
        {"march 1850", false, "1850-03-01", "MMM yyyy"},
        {"MAR 1850", true, "invalid", ""},
        {"1850", false, "1850-01-01", "yyyy"},
        {"1850", true, "invalid", ""},
        // Qualifiers: the date after them.
        {"ABT 3 MAR 1850", true, "1850-03-03", "d MMM yyyy"},
        {"abt. 1850", false, "1850-01-01", "yyyy"},
        {"ABT 1850", true, "invalid", ""},
        {"Before 03.04.1850", true, "1850-04-03", "dd.MM.yyyy"},
        // Ranges: the first date.
        {"BET 1850 AND 1860", false, "1850-01-01", "yyyy"},
        {"between 3 MAR 1850 and 1860", false, "1850-03-03", "d MMM yyyy"},
        {"BET 3 MAR 1850 AND 1860", true, "invalid", ""},
        {"FROM 1850 TO 1860", false, "1850-01-01", "yyyy"},
        {"from 04.05.1850 to 06.07.1860", true, "1850-05-04", "dd.MM.yyyy"},
        {"FROM MAR 1850", false, "1850-03-01", "MMM yyyy"},
        {"TO 1860", false, "1860-01-01", "yyyy"},
        {"TO 1.2.1860", true, "1860-02-01", "dd.MM.yyyy"},
        // Not dates.
        {"", false, "invalid", ""},
        {"   ", false, "invalid", ""},
        {"garbage", false, "invalid", ""},
        {"31.02.1850", false, "invalid", ""},
        {"29.02.1850", false, "invalid", ""},
        {"1850-13-01", false, "invalid", ""},
        {"32.01.1850", false, "invalid", ""},
        {"0", false, "invalid", ""},
        {"00.01.1850", false, "invalid", ""},
        {"01.01.0000", false, "invalid", ""},
        {"10000", false, "invalid", ""},
        {"1850 foo", false, "invalid", ""},
        {"foo 1850", false, "invalid", ""},
        {"03.04.1850.", false, "invalid", ""},
        {"3 Marx 1850", false, "invalid", ""},
        {"3MAR1850", false, "invalid", ""},
        {"ABT", false, "invalid", ""},
        {"ABT foo", false, "invalid", ""},
        {"ABT ABT 1850", false, "invalid", ""},
        {"BET 1850", false, "invalid", ""},
        {"BET 1850 AND", false, "invalid", ""},
        {"BET 1850 AND foo", false, "invalid", ""},
        {"BET foo AND 1850", false, "invalid", ""},
        {"FROM 1850 TO", false, "invalid", ""},
        {"FROM foo TO 1860", false, "invalid", ""},
        {"TO", false, "invalid", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.onlyFull ? " (only full dates)" : ""));
        // A marker that no expected format equals, so the checks show that the parser writes this
        // output even when it fails.
        QString used = QStringLiteral("untouched");
        const QDateTime date = DateParser::dateFromString(QString::fromUtf8(c.text), c.onlyFull, &used);
        EXPECT_EQ(isoOf(date), QString::fromLatin1(c.expected));
        EXPECT_EQ(used, QString::fromLatin1(c.usedFormat));
        if (!date.isValid()) {
            // The comparison above takes an empty and a null string as equal, so null is checked
            // on its own.
            EXPECT_TRUE(used.isNull());
        }
        // The cached answer is the same, with and without the format.
        EXPECT_EQ(DateParser::dateFromString(QString::fromUtf8(c.text), c.onlyFull), date);
    }
    EXPECT_EQ(DateParser::dateFromString(QStringLiteral("1850")), DateParser::dateFromString(QStringLiteral("1850"), false));
}

TEST_F(DateParserTest, EveryQualifierInEveryWriting)
{
    for (const char* word : {"ABT", "ABOUT", "CA", "CIRCA", "EST", "ESTIMATED", "CAL", "CALCULATED", "BEF", "BEFORE",
                             "AFT", "AFTER"}) {
        const QString w = QString::fromLatin1(word);
        // Twelve words in four writings: ABT, abt, ABT. and abt. for the first. The second text
        // has two spaces after the word, which must not matter.
        for (const QString& form : {w, w.toLower(), w + u'.', w.toLower() + u'.'}) {
            SCOPED_TRACE(form.toStdString());
            EXPECT_EQ(isoOf(DateParser::dateFromString(form + QStringLiteral(" 3 MAR 1850"), true)), QStringLiteral("1850-03-03"));
            EXPECT_EQ(isoOf(DateParser::dateFromString(form + QStringLiteral("  1850"))), QStringLiteral("1850-01-01"));
        }
    }
}

TEST_F(DateParserTest, NamesLeaveADotToThePatternAndUpperCasingDecidesKeywords)
{
    useFormats({QStringLiteral("EEE, d. MMM. yyyy"), QStringLiteral("MMM.d.yyyy")});
    struct Case {
        const char* text;
        const char* expected;
        const char* usedFormat;
    };
    // In Mar.4.1850 the pattern MMM.d.yyyy needs the dot itself, so the name gives it up; with two
    // dots one is left over and the text is refused. In "Mon.," the pattern goes on with a comma,
    // so the dot belongs to the name. The long s upper-cases to S and the dotless i to I, which
    // gives EST and CIRCA; Ä has no such ASCII capital. The format d MMM yyyy is not stored here
    // and comes from the parser's own forms.
    const Case cases[] = {
        // A dot the pattern writes after a name is not the abbreviation's dot.
        {"Mon, 4. Mar. 1850", "1850-03-04", "EEE, d. MMM. yyyy"},
        {"monday, 4. march. 1850", "1850-03-04", "EEE, d. MMM. yyyy"},
        {"Mon., 4. Mar. 1850", "1850-03-04", "EEE, d. MMM. yyyy"},
        {"Mar.4.1850", "1850-03-04", "MMM.d.yyyy"},
        {"Mar..4.1850", "invalid", ""},
        // Elsewhere the abbreviation keeps taking its own dot.
        {"4 Mar. 1850", "1850-03-04", "d MMM yyyy"},
        // First words are compared upper-cased, so letters that upper-case to ASCII count.
        {"E\u017FT 1850", "1850-01-01", "yyyy"},
        {"c\u0131rca 4 Mar 1850", "1850-03-04", "d MMM yyyy"},
        {"\u00C4BT 1850", "invalid", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString used = QStringLiteral("untouched");
        EXPECT_EQ(isoOf(DateParser::dateFromString(QString::fromUtf8(c.text), false, &used)), QString::fromLatin1(c.expected));
        EXPECT_EQ(used, QString::fromLatin1(c.usedFormat));
    }
}

TEST_F(DateParserTest, TwoDigitYearsFallWithinEightyYearsBeforeAndTwentyAfter)
{
    useFormats({QStringLiteral("dd.MM.yy")});
    const int year = QDate::currentDate().year();
    // Both years lie well inside the window, so the test does not turn on its exact edges. In 2030
    // they would be 1960 and 2040: the text 60 has to become 1960 and not 2060, and 40 has to
    // become 2040. The padding below writes a year such as 2005 as 05.
    const int past = year - 70, future = year + 10;
    EXPECT_EQ(DateParser::dateFromString(QStringLiteral("01.02.%1").arg(past % 100, 2, 10, QLatin1Char('0'))).date(),
              QDate(past, 2, 1));
    EXPECT_EQ(DateParser::dateFromString(QStringLiteral("01.02.%1").arg(future % 100, 2, 10, QLatin1Char('0'))).date(),
              QDate(future, 2, 1));
    // Four digits are taken as they stand.
    EXPECT_EQ(DateParser::dateFromString(QStringLiteral("01.02.1850")).date(), QDate(1850, 2, 1));
}

// Single quotes enclose literal text and a doubled quote stands for one quote, inside or outside
// of it: ''yy gives '50. The year 850 is padded to four digits. For the UTC rule, 23:30 in a zone
// one hour behind UTC is 00:30 the next day, so 4 March is written as 5 March.
TEST_F(DateParserTest, WritesPatterns)
{
    const QDateTime date(QDate(1850, 3, 4), QTime(0, 0), QTimeZone::utc());
    const struct {
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"dd.MM.yyyy", "04.03.1850"},
        {"d.M.yy", "4.3.50"},
        {"d MMM yyyy", "4 Mar 1850"},
        {"MMMM d, yyyy", "March 4, 1850"},
        {"yyyy-MM-dd", "1850-03-04"},
        {"'Year' yyyy, 'day' d", "Year 1850, day 4"},
        {"d 'o''clock'", "4 o'clock"},
        {"''yy", "'50"},
        {"EEEE d MMMM", "Monday 4 March"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(DateParser::stringFromDate(date, QString::fromLatin1(c.pattern)), QString::fromUtf8(c.expected));
    }
    EXPECT_EQ(DateParser::stringFromDate(QDateTime(QDate(850, 12, 1), QTime(0, 0), QTimeZone::utc()), QStringLiteral("yyyy")),
              QStringLiteral("0850"));
    EXPECT_TRUE(DateParser::stringFromDate(QDateTime(), QStringLiteral("yyyy")).isNull());
    // A date is written as its UTC day.
    EXPECT_EQ(DateParser::stringFromDate(QDateTime(QDate(1850, 3, 4), QTime(23, 30), QTimeZone(-3600)),
                                         QStringLiteral("yyyy-MM-dd")),
              QStringLiteral("1850-03-05"));
    // The default format is the first stored one. In the round trip below, MMMM d, yyyy is not
    // among the stored formats, so it is read back by a built-in form.
    EXPECT_EQ(DateParser::stringFromDateInDefaultFormat(date), QStringLiteral("04.03.1850"));
    // Written dates read back to the same date in every full format.
    for (const QString& f : {QStringLiteral("dd.MM.yyyy"), QStringLiteral("d MMM yyyy"), QStringLiteral("MM/dd/yyyy"),
                             QStringLiteral("yyyy-MM-dd"), QStringLiteral("MMMM d, yyyy")})
        EXPECT_EQ(DateParser::dateFromString(DateParser::stringFromDate(date, f), true), date) << f.toStdString();
}

TEST_F(DateParserTest, GranularityFollowsTheUnquotedLettersOfThePattern)
{
    using G = DateParser::Granularity;
    // The finest unquoted field decides: a day letter gives Day, otherwise a month letter gives
    // Month, and the rest, even an empty pattern, is Year. The quoted d in 'd' MMM yyyy does not
    // count, and the doubled quote in 'it''s' does not end the quoted part, so the d after it does
    // count.
    const struct {
        const char* pattern;
        G granularity;
    } cases[] = {
        {"dd.MM.yyyy", G::Day},       {"d MMMM yyyy", G::Day},   {"MMMM yyyy", G::Month},
        {"MM/yyyy", G::Month},        {"yyyy", G::Year},         {"", G::Year},
        {"'day' yyyy", G::Year},      {"'d' MMM yyyy", G::Month}, {"'it''s' d yyyy", G::Day},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateParser::granularityOfPattern(QString::fromLatin1(c.pattern)), c.granularity) << c.pattern;
}

TEST_F(DateParserTest, ReformatReportsItsState)
{
    // Changed means that the text differs, not the date: 1850-04-03 with blanks around it is
    // Changed, without them Unchanged. Each date of a range is rewritten by itself, so in BET 1850
    // AND 3 MAR 1860 the bare year stays and the full date becomes 03.03.1860. Empty and
    // unreadable input both answer a null string, and the state tells them apart.
    const struct {
        const char* text;
        const char* pattern;
        int state;
        const char* result; // nullptr: a null string
    } cases[] = {
        {"", "yyyy-MM-dd", DateParser::ReformatEmpty, nullptr},
        {" \t ", "yyyy-MM-dd", DateParser::ReformatEmpty, nullptr},
        {"03.04.1850", "yyyy-MM-dd", DateParser::ReformatChanged, "1850-04-03"},
        {"  1850-04-03 ", "yyyy-MM-dd", DateParser::ReformatChanged, "1850-04-03"},
        {"1850-04-03", "yyyy-MM-dd", DateParser::ReformatUnchanged, "1850-04-03"},
        {"3 MAR 1850", "d MMM yyyy", DateParser::ReformatChanged, "3 Mar 1850"},
        {"garbage", "yyyy-MM-dd", DateParser::ReformatUnreadable, nullptr},
        {"31.02.1850", "yyyy-MM-dd", DateParser::ReformatUnreadable, nullptr},
        // Qualifiers and range words stay; partial dates are not filled in.
        {"ABT 3 MAR 1850", "dd.MM.yyyy", DateParser::ReformatChanged, "ABT 03.03.1850"},
        {"BET 1850 AND 3 MAR 1860", "dd.MM.yyyy", DateParser::ReformatChanged, "BET 1850 AND 03.03.1860"},
        {"from 1.2.1850 to 3.4.1860", "yyyy-MM-dd", DateParser::ReformatChanged, "from 1850-02-01 to 1860-04-03"},
        {"ABT 1850", "dd.MM.yyyy", DateParser::ReformatUnchanged, "ABT 1850"},
        {"MAR 1850", "dd.MM.yyyy", DateParser::ReformatUnchanged, "MAR 1850"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        int state = -1;
        const QString text = QString::fromUtf8(c.text);
        const QString pattern = QString::fromLatin1(c.pattern);
        const QString result = DateParser::reformatDateString(text, pattern, &state);
        EXPECT_EQ(state, c.state);
        if (c.result) EXPECT_EQ(result, QString::fromUtf8(c.result));
        else EXPECT_TRUE(result.isNull()) << result.toStdString();
        EXPECT_EQ(DateParser::reformatDateString(text, pattern), result);
    }
    EXPECT_EQ(DateParser::reformatDateStringToDefaultFormat(QStringLiteral("1850-04-03")), QStringLiteral("03.04.1850"));
    EXPECT_TRUE(DateParser::reformatDateStringToDefaultFormat(QStringLiteral("nope")).isNull());
}

TEST_F(DateParserTest, AgesInYearsMonthsOrDays)
{
    // Our own table, so the test does not depend on the shipped texts.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("strings/OrvantaCore")));
    QFile file(dir.filePath(QStringLiteral("strings/OrvantaCore/CoreCommon.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"_DateParser_Year": "1 yr", "_DateParser_Years": "%d yrs", "_DateParser_Month": "1 mo",
                   "_DateParser_Months": "%d mos", "_DateParser_Day": "1 dy", "_DateParser_Days": "%d dys"})");
    file.close();
    // The resources directory is shared by the process, so the old one is kept and put back at the
    // end. No ASSERT follows from here on, so a failed check cannot return early and skip that.
    const QString previous = Platform::AppPaths::resourcesDirectoryForTesting();
    Platform::AppPaths::setResourcesDirectoryForTesting(dir.path());

    // Units are cut, not rounded: 42.99 years are 42, and 0.999 years are 11.988 months and so 11.
    // Below a year months are used, and below a month days, as for 12 / 365.25. The fractions of
    // 12 and 365.25 have no exact float value, so these rows also check that rounding does not
    // cost a unit. Negative, NaN and infinite ages give an empty string, while zero is a valid 0
    // dys.
    const struct {
        float years;
        const char* expected;
    } cases[] = {
        {42.0f, "42 yrs"},
        {42.99f, "42 yrs"},
        {2.0f, "2 yrs"},
        {1.0f, "1 yr"},
        {1.5f, "1 yr"},
        {0.999f, "11 mos"},
        {0.5f, "6 mos"},
        {float(2.0 / 12.0), "2 mos"},
        {float(1.0 / 12.0), "1 mo"},
        {float(12.0 / 365.25), "12 dys"},
        {float(1.0 / 365.25), "1 dy"},
        {0.0f, "0 dys"},
        {-0.5f, ""},
        {-1.0f, ""},
        {std::nanf(""), ""},
        {std::numeric_limits<float>::infinity(), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.years);
        EXPECT_EQ(DateParser::stringFromAge(c.years), QString::fromUtf8(c.expected));
    }
    Platform::AppPaths::setResourcesDirectoryForTesting(previous);
}

TEST_F(DateParserTest, QtPatternsBecomeIcuPatternsWithFourDigitYears)
{
    // Two-digit years are widened, the weekday goes together with its comma on either side, and a
    // pattern without a year gets yyyy at the end: d 'de' MMMM becomes d 'de' MMMM yyyy. Quoted
    // text stays as it is.
    const struct {
        const char* qt;
        const char* icu;
    } cases[] = {
        {"dd.MM.yy", "dd.MM.yyyy"},
        {"M/d/yy", "M/d/yyyy"},
        {"yyyy-MM-dd", "yyyy-MM-dd"},
        {"d MMM yyyy", "d MMM yyyy"},
        {"dddd, d MMMM yyyy", "d MMMM yyyy"},
        {"d MMMM yyyy, dddd", "d MMMM yyyy"},
        {"d 'de' MMMM", "d 'de' MMMM yyyy"},
        {"yyyy. MM. dd.", "yyyy. MM. dd."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateParser::icuPatternFromQtPattern(QString::fromLatin1(c.qt)), QString::fromLatin1(c.icu)) << c.qt;
    // This pattern depends on the system's settings, so only the year is checked: four letters, no
    // more.
    const QString system = DateParser::standardSystemDateFormat();
    EXPECT_TRUE(system.contains(QStringLiteral("yyyy"))) << system.toStdString();
    EXPECT_FALSE(system.contains(QStringLiteral("yyyyy"))) << system.toStdString();
}

TEST_F(DateParserTest, StandardListIsWrittenOnlyWhenNothingIsStored)
{
    auto* defaults = Platform::UserDefaults::standardUserDefaults();
    // SetUp stored a list, so it has to go before the standard list can stand in.
    defaults->removeObjectForKey(coreDataPackageController_DateFormatUserDefaultsKey);

    const QStringList standard = DateParser::standardDateFormatStrings();
    EXPECT_EQ(standard.first(), DateParser::standardSystemDateFormat());
    for (const char* f : {"d MMM yyyy", "MMM yyyy", "yyyy", "dd.MM.yyyy", "MM/dd/yyyy", "yyyy-MM-dd"})
        EXPECT_EQ(standard.count(QString::fromLatin1(f)), 1) << f;
    EXPECT_EQ(QSet<QString>(standard.begin(), standard.end()).size(), standard.size());

    // Nothing stored: the standard list is answered but not written.
    EXPECT_EQ(DateParser::dateFormats(), formatList(standard));
    EXPECT_FALSE(defaults->hasPersistentValueForKey(coreDataPackageController_DateFormatUserDefaultsKey));
    DateParser::setStandardDateFormatsIfNecessary();
    EXPECT_EQ(defaults->arrayForKey(coreDataPackageController_DateFormatUserDefaultsKey), formatList(standard));

    // A user's list is kept by the "if necessary" form and replaced by the other.
    storeFormats({QStringLiteral("yyyy"), QStringLiteral("MM/dd/yyyy")});
    DateParser::setStandardDateFormatsIfNecessary();
    EXPECT_EQ(DateParser::dateFormats(), formatList({QStringLiteral("yyyy"), QStringLiteral("MM/dd/yyyy")}));
    DateParser::setStandardDateFormats();
    EXPECT_EQ(DateParser::dateFormats(), formatList(standard));
}

TEST_F(DateParserTest, TheUsersOrderDecides)
{
    // 03.04.1850 does not fit the slashes of the first format and goes on to the second. Writing
    // uses the first stored format, whichever format read the date: 1850-03-04 comes out as
    // 03/04/1850.
    useFormats({QStringLiteral("MM/dd/yyyy"), QStringLiteral("dd.MM.yyyy")});
    QString used;
    EXPECT_EQ(isoOf(DateParser::dateFromString(QStringLiteral("03.04.1850"), true, &used)), QStringLiteral("1850-04-03"));
    EXPECT_EQ(used, QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(isoOf(DateParser::dateFromString(QStringLiteral("03/04/1850"), true, &used)), QStringLiteral("1850-03-04"));
    EXPECT_EQ(used, QStringLiteral("MM/dd/yyyy"));
    EXPECT_EQ(DateParser::stringFromDateInDefaultFormat(DateParser::dateFromString(QStringLiteral("1850-03-04"))),
              QStringLiteral("03/04/1850"));

    // Two formats that both read the text: the first wins.
    useFormats({QStringLiteral("dd/MM/yyyy"), QStringLiteral("MM/dd/yyyy")});
    EXPECT_EQ(isoOf(DateParser::dateFromString(QStringLiteral("03/04/1850"), true, &used)), QStringLiteral("1850-04-03"));
    EXPECT_EQ(used, QStringLiteral("dd/MM/yyyy"));
    // The same text with the order reversed: 03/04/1850 was 3 April and is now 4 March. Without
    // the reset in useFormats the cached answer would come back.
    useFormats({QStringLiteral("MM/dd/yyyy"), QStringLiteral("dd/MM/yyyy")});
    EXPECT_EQ(isoOf(DateParser::dateFromString(QStringLiteral("03/04/1850"), true, &used)), QStringLiteral("1850-03-04"));
    EXPECT_EQ(used, QStringLiteral("MM/dd/yyyy"));
    // A day that cannot be a month falls through to the next format.
    EXPECT_EQ(isoOf(DateParser::dateFromString(QStringLiteral("13/04/1850"), true, &used)), QStringLiteral("1850-04-13"));
    EXPECT_EQ(used, QStringLiteral("dd/MM/yyyy"));
}

TEST_F(DateParserTest, DamagedStoredEntriesAreSkipped)
{
    // Four entries, of which three are skipped: one is no map, one has an empty pattern and one
    // lacks the formatString key. One usable entry is enough to keep the standard list out, which
    // is why 03.04.1850 is invalid below although dd.MM.yyyy is a standard format.
    Platform::UserDefaults::standardUserDefaults()->setObject(
        QVariantList{QStringLiteral("not a map"), QVariantMap{{QStringLiteral("formatString"), QString()}},
                     QVariantMap{{QStringLiteral("other"), QStringLiteral("dd.MM.yyyy")}},
                     QVariantMap{{QStringLiteral("formatString"), QStringLiteral("yyyy/MM/dd")}}},
        coreDataPackageController_DateFormatUserDefaultsKey);
    DateParser::rebuildDateFormatters();
    DateParser::resetDateCache();
    EXPECT_EQ(DateParser::dateFormatStrings(), QStringList{QStringLiteral("yyyy/MM/dd")});
    EXPECT_EQ(isoOf(DateParser::dateFromString(QStringLiteral("1850/04/03"))), QStringLiteral("1850-04-03"));
    EXPECT_EQ(isoOf(DateParser::dateFromString(QStringLiteral("03.04.1850"))), QStringLiteral("invalid"));
    // Nothing usable at all: the standard list stands in.
    storeFormats({QString()});
    EXPECT_EQ(DateParser::dateFormatStrings(), DateParser::standardDateFormatStrings());
}

TEST_F(DateParserTest, FormatsChangedNotificationResetsTheCache)
{
    useFormats({QStringLiteral("MM/dd/yyyy")});
    const QString text = QStringLiteral("03/04/1850");
    EXPECT_EQ(isoOf(DateParser::dateFromString(text)), QStringLiteral("1850-03-04"));

    // Stored without useFormats, which would reset the cache at once and leave the notification
    // nothing to show.
    storeFormats({QStringLiteral("dd/MM/yyyy")});
    // Until told, the parser answers from its cache.
    EXPECT_EQ(isoOf(DateParser::dateFromString(text)), QStringLiteral("1850-03-04"));
    Platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("DateFormatsChanged"));
    QString used;
    EXPECT_EQ(isoOf(DateParser::dateFromString(text, false, &used)), QStringLiteral("1850-04-03"));
    EXPECT_EQ(used, QStringLiteral("dd/MM/yyyy"));

    // Calling init again does not add a second observer.
    const int observers = Platform::NotificationCenter::defaultCenter().observerCount();
    DateParser::initDateParser();
    EXPECT_EQ(Platform::NotificationCenter::defaultCenter().observerCount(), observers);
}

TEST_F(DateParserTest, ParsesFromFourThreadsAtOnce)
{
    QStringList texts;
    // This makes 1200 texts, four for each i: a full date, a qualified one, a range and one with
    // month 13, which is no date. Failed readings are thus compared like the others.
    for (int i = 0; i < 300; ++i) {
        texts << QStringLiteral("%1.%2.%3").arg(1 + i % 28).arg(1 + i % 12).arg(1700 + i)
              << QStringLiteral("ABT %1 MAR %2").arg(1 + i % 31).arg(1800 + i) << QStringLiteral("BET %1 AND 1999").arg(1600 + i)
              << QStringLiteral("%1.13.1850").arg(i);
    }
    QList<QDateTime> expected;
    // The expected answers are worked out on one thread, then the cache is emptied so that the
    // four threads meet while filling it.
    for (const QString& t : texts) expected << DateParser::dateFromString(t);
    DateParser::resetDateCache();

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n) {
        threads.emplace_back([&, n] {
            for (int round = 0; round < 5; ++round) {
                for (qsizetype i = 0; i < texts.size(); ++i) {
                    // Each thread steps through the list with its own stride, so they ask for
                    // different texts at the same time: n = 0 takes them in order, while n = 1
                    // visits the 600 even positions twice.
                    const qsizetype k = (i * (n + 1)) % texts.size();
                    if (DateParser::dateFromString(texts.at(k)) != expected.at(k)) ++mismatches;
                }
                // One thread empties the cache after each of its rounds, while the others may
                // still be reading from it.
                if (n == 0) DateParser::resetDateCache();
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0);
}
