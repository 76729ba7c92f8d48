#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>

// Genealogy dates are typed as text and stored as text on events. DateParser
// reads such text into a date (for validity checks, sorting, ages, timelines)
// and writes dates in the user's formats.
//
// Formats are ICU-like patterns: d, dd (day), M, MM (month number), MMM, MMMM
// (English month name), yy, yyyy (year), E..EEEE (English weekday name, read
// and ignored when parsing), literal text in '...' ('' is a quote). The
// user's list lives under coreDataPackageController_DateFormatUserDefaultsKey
// as an array of maps {"formatString": pattern}, in the user's order.
//
// Reading a text (all case-insensitive, surrounding whitespace ignored):
// - The stored formats are tried in order, then these built-in forms:
//   "d MMM yyyy", "MMM d, yyyy", "MMM d yyyy", "MMM yyyy", "yyyy",
//   "yyyy-MM-dd". The first that reads the whole text wins and is the used
//   format. Digit fields take 1 or 2 digits (the year 1 to 4; "yy" with
//   exactly two digits picks the year within 80 years before and 20 after
//   today); month names are English, full or abbreviated ("Sept" too), with
//   or without a dot. A space in a pattern stands for any run of whitespace.
// - Partial dates: month and year give the 1st of the month, a year alone
//   1 January. With onlyParseFullDates they are not dates.
// - A leading qualifier ABT, ABOUT, CA, CIRCA, EST, ESTIMATED, CAL,
//   CALCULATED, BEF, BEFORE, AFT, AFTER (each with or without a dot) is
//   skipped: the result is the date after it.
// - Ranges "BET x AND y", "BETWEEN x AND y", "FROM x TO y": both dates must be
//   readable; the result is x. "FROM x" gives x, "TO y" gives y.
// - Anything else is not a date: empty text, unknown words, text after the
//   date, impossible days or months, years outside 1...9999.
//
// Results are UTC midnight. Results are cached per text until
// resetDateCache(). Every operation is safe to call from any thread, except
// the writes to the settings (setStandardDateFormats...), which belong on the
// main thread like every settings write.
class DateParser {
public:
    DateParser() = delete;

    // Reads the formats and observes "DateFormatsChanged" (any sender) to
    // drop the cache and read the formats again. Calling it again only reloads.
    static void initDateParser();

    // The system's short date pattern in ICU letters, always with a
    // four-digit year ("dd.MM.yyyy", "M/d/yyyy", ...).
    static QString standardSystemDateFormat();
    // A Qt date pattern in ICU letters: day and month letters as they are, any
    // year as "yyyy" (added at the end when missing), weekday names dropped.
    static QString icuPatternFromQtPattern(const QString& qtPattern);

    // The standard list: the system pattern, then "d MMM yyyy", "MMM yyyy",
    // "yyyy", "dd.MM.yyyy", "MM/dd/yyyy", "yyyy-MM-dd", without duplicates.
    static QStringList standardDateFormatStrings();
    // Writes the standard list when the stored list is absent or empty.
    static void setStandardDateFormatsIfNecessary();
    // Writes the standard list, replacing the user's.
    static void setStandardDateFormats();
    // The stored list, or the standard list when nothing is stored.
    static QVariantList dateFormats();
    // The patterns of dateFormats(), skipping entries without a "formatString".
    static QStringList dateFormatStrings();

    static void resetDateCache();
    // Reads the formats from the settings again.
    static void rebuildDateFormatters();

    // The date the text means, or an invalid QDateTime. usedDateFormat (when
    // given) receives the pattern that read it, a null string when none did.
    static QDateTime dateFromString(const QString& text);
    static QDateTime dateFromString(const QString& text, bool onlyParseFullDates);
    static QDateTime dateFromString(const QString& text, bool onlyParseFullDates, QString* usedDateFormat);

    // How precise a date read by pattern is: a day when the pattern writes a
    // day, else a month when it writes one, else a year alone. Quoted text
    // ('d' as a word) counts for nothing.
    enum class Granularity { Day = 0, Month = 1, Year = 2 };
    static Granularity granularityOfPattern(const QString& pattern);

    // The date (taken in UTC) written in pattern; a null string for an
    // invalid date. Letters the pattern language does not know are written as
    // they stand.
    static QString stringFromDate(const QDateTime& date, const QString& pattern);
    // In the first stored format.
    static QString stringFromDateInDefaultFormat(const QDateTime& date);

    // What reformatDateString reports through state.
    enum ReformatState {
        ReformatEmpty = 0,        // the text is empty or only whitespace; returns a null string
        ReformatChanged = 1,      // returns the text in the new form; store it
        ReformatUnreadable = 2,   // the text is not a date; returns a null string
        ReformatUnchanged = 3,    // the text already is in that form; returns it as it is
    };
    // Rewrites each full date in the text in pattern. Qualifiers and range
    // words stay as they were typed; partial dates (a year, a month and year)
    // stay as typed, since writing them in a full pattern would invent a day.
    // Surrounding whitespace is dropped. The two-argument forms return what
    // the state form returns, so a null string when unreadable or empty.
    static QString reformatDateString(const QString& text, const QString& pattern, int* state);
    static QString reformatDateString(const QString& text, const QString& pattern);
    static QString reformatDateStringToDefaultFormat(const QString& text);

    // An age as text: whole years ("42 years", "1 year"); under a year whole
    // months ("5 months", "1 month"); under a month whole days ("12 days",
    // "1 day", "0 days"). Negative, NaN or infinite: an empty string. Texts
    // come from the table "CoreCommon" of the bundle "OrvantaCore".
    static QString stringFromAge(float years);
};
