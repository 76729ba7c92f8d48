/*
 * Turns typed date text into a QDateTime at UTC midnight and writes dates back as text, both
 * through ICU-style patterns compiled into token lists. A text is trimmed, a leading keyword such
 * as ABT or BET is set aside, and each remaining slice goes to the patterns in order until one
 * consumes it whole. The compiled patterns and two result caches live in one shared state behind a
 * mutex. Both depend on the format list in the user defaults, so the observer registered by
 * initDateParser renews both when that list changes. Reformatting reads through the same path but
 * bypasses the caches, because it needs the position of each date in the text.
 */
#include "OrvantaCore/Model/DateParser.h"

#include "OrvantaCore/OrvantaCoreConstants.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QTimeZone>
#include <cmath>

namespace DateParserInternal {

// English whatever the system locale. The position is the month number minus one, and the first
// three letters serve as the abbreviation.
constexpr const char* monthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                        "July",    "August",   "September", "October", "November", "December"};
// Monday comes first because QDate::dayOfWeek() counts from Monday = 1.
constexpr const char* weekdayNames[7] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"};

// One step of a compiled pattern. The width is the number of repeated pattern letters and stays 0
// for Space and Literal.
struct Token {
    enum Kind { Day, MonthNumber, MonthName, Year, TwoDigitYear, Weekday, Space, Literal };
    Kind kind;
    int width = 0;
    QString text; // Literal only
    // The next token is a literal starting with a dot, so a name must leave the dot to it.
    bool literalDotNext = false;
};

// The flags are set by compile() as it meets each field. A weekday sets none of them, since it
// does not help to fix a date.
struct Pattern {
    QString source;
    QList<Token> tokens;
    bool hasDay = false;
    bool hasMonth = false;
    bool hasYear = false;
    bool partial() const { return !hasDay || !hasMonth; }
    // A pattern needs a year, and a day needs a month, to name a date.
    bool usable() const { return hasYear && (hasMonth || !hasDay); }
};

// Joins neighbouring literals into one token, so that a pattern's "'de'." is matched as the single
// text "de." rather than in two steps.
void appendLiteral(QList<Token>& tokens, const QString& text)
{
    if (!tokens.isEmpty() && tokens.last().kind == Token::Literal)
        tokens.last().text += text;
    else
        tokens.append(Token{Token::Literal, 0, text});
}

// Each run of one letter becomes one field: "d MMM yyyy" gives Day(1), Space, MonthName(3), Space,
// Year(4). Punctuation and letters without a meaning here become literal text that the input must
// contain.
Pattern compile(const QString& source)
{
    Pattern p;
    p.source = source;
    const qsizetype n = source.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = source.at(i);
        if (c == u'\'') {
            // Two quotes in a row outside a quoted run stand for one apostrophe and do not open a
            // run.
            if (i + 1 < n && source.at(i + 1) == u'\'') {
                appendLiteral(p.tokens, QStringLiteral("'"));
                i += 2;
                continue;
            }
            // Everything up to the closing quote is literal, including letters and spaces. Without
            // a closing quote the run extends to the end of the pattern.
            QString quoted;
            ++i;
            while (i < n) {
                if (source.at(i) == u'\'') {
                    if (i + 1 < n && source.at(i + 1) == u'\'') {
                        quoted += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                quoted += source.at(i++);
            }
            if (!quoted.isEmpty()) appendLiteral(p.tokens, quoted);
            continue;
        }
        if (c.isSpace()) {
            while (i < n && source.at(i).isSpace()) ++i;
            // A whole run of whitespace becomes one Space, which later accepts whitespace of any
            // length but at least one character.
            p.tokens.append(Token{Token::Space, 0, QString()});
            continue;
        }
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
            qsizetype j = i;
            while (j < n && source.at(j) == c) ++j;
            const int count = int(j - i);
            if (c == u'd') {
                p.tokens.append(Token{Token::Day, count, QString()});
                p.hasDay = true;
            } else if (c == u'M' || c == u'L') {
                // One or two letters ask for digits, three or more for a name: "MM" reads "03",
                // "MMM" reads "Mar".
                p.tokens.append(Token{count <= 2 ? Token::MonthNumber : Token::MonthName, count, QString()});
                p.hasMonth = true;
            } else if (c == u'y') {
                // Exactly two letters make a two-digit year; "y", "yyy" and "yyyy" all make an
                // ordinary one.
                p.tokens.append(Token{count == 2 ? Token::TwoDigitYear : Token::Year, count, QString()});
                p.hasYear = true;
            } else if (c == u'E') {
                p.tokens.append(Token{Token::Weekday, count, QString()});
            } else {
                appendLiteral(p.tokens, source.mid(i, count));
            }
            i = j;
            continue;
        }
        appendLiteral(p.tokens, QString(c));
        ++i;
    }
    // Needs the finished token list, since the flag depends on the following token. In "MMM. yyyy"
    // the literal "." follows the name, so reading "Jan." must leave the dot for that literal.
    for (qsizetype t = 0; t + 1 < p.tokens.size(); ++t) {
        const Token& next = p.tokens.at(t + 1);
        p.tokens[t].literalDotNext = next.kind == Token::Literal && next.text.startsWith(u'.');
    }
    return p;
}

// Reads up to maxDigits ASCII digits at pos; -1 when there is none.
int readNumber(QStringView text, qsizetype& pos, int maxDigits, int* digits = nullptr)
{
    // Stops after maxDigits even if more digits follow, and pos then stands on the first unread
    // one. With the limits of 2 and 4 used here the value cannot overflow.
    int value = 0;
    int count = 0;
    while (count < maxDigits && pos < text.size() && text.at(pos) >= u'0' && text.at(pos) <= u'9') {
        value = value * 10 + (text.at(pos).unicode() - u'0');
        ++pos;
        ++count;
    }
    if (digits) *digits = count;
    return count == 0 ? -1 : value;
}

bool isLetterAt(QStringView text, qsizetype pos)
{
    // The end of the text counts as no letter, so a name may be the last thing in it.
    return pos < text.size() && text.at(pos).isLetter();
}

// The names a name field accepts, in the order they are tried: full names,
// then three-letter abbreviations, then "Sept". Built once; reading a field
// compares views and allocates nothing.
struct DateParserNameEntry {
    // A view into a string literal, so the entry owns nothing; index is the zero-based month or
    // weekday.
    QLatin1StringView name;
    int index;
};

template <int Count>
struct DateParserNameTable {
    // Room for the full names, the abbreviations and "Sept". Months use all 25 entries, weekdays
    // 14 of 15, so loops must run to size and not to the array's end.
    DateParserNameEntry entries[2 * Count + 1];
    int size = 0;
};

template <int Count>
constexpr DateParserNameTable<Count> makeDateParserNameTable(const char* const (&names)[Count], bool withSept)
{
    // Runs at compile time for the two tables below. Taking three characters requires every name
    // to have at least three. "Sept" needs its own entry with index 8 (September), because "Sep"
    // is refused when a "t" follows.
    DateParserNameTable<Count> table{};
    for (int k = 0; k < Count; ++k) table.entries[table.size++] = {QLatin1StringView(names[k]), k};
    for (int k = 0; k < Count; ++k) table.entries[table.size++] = {QLatin1StringView(names[k], 3), k};
    if (withSept) table.entries[table.size++] = {QLatin1StringView("Sept"), 8};
    return table;
}

constexpr auto monthNameTable = makeDateParserNameTable(monthNames, true);
constexpr auto weekdayNameTable = makeDateParserNameTable(weekdayNames, false);

// Matches one of the names of table at pos; answers the index or -1. The dot
// after an abbreviation is taken unless the pattern wants a literal dot next.
template <int Count>
int readName(QStringView text, qsizetype& pos, const DateParserNameTable<Count>& table, bool takeDot)
{
    // Every name starts with a letter; digits and punctuation fail at once.
    if (pos >= text.size() || !text.at(pos).isLetter()) return -1;
    const QStringView rest = text.sliced(pos);
    for (int e = 0; e < table.size; ++e) {
        const QLatin1StringView name = table.entries[e].name;
        // The length check must come first: first() may not be asked for more characters than the
        // view has.
        if (rest.size() < name.size() || rest.first(name.size()).compare(name, Qt::CaseInsensitive) != 0) continue;
        qsizetype end = pos + name.size();
        if (takeDot && end < text.size() && text.at(end) == u'.') ++end;
        // Refuses a name that runs on into more letters: "Marc" matches "Mar" but the "c" rules it
        // out. As pos is written after this check, a failed read leaves it where it was.
        if (isLetterAt(text, end)) continue;
        pos = end;
        return table.entries[e].index;
    }
    return -1;
}

int pivotTwoDigitYear(int yy)
{
    // Places the year in the hundred years that begin 80 years ago. If the current year is 2024,
    // start is 1944: 50 gives 1950, while 30 first gives 1930, which lies before start, and so
    // becomes 2030.
    const int current = QDate::currentDate().year();
    const int start = current - 80;
    int year = (start / 100) * 100 + yy;
    if (year < start) year += 100;
    return year;
}

// Reads the whole of text with pattern.
bool matchPattern(const Pattern& p, QStringView text, QDate* result)
{
    if (!p.usable()) return false;
    // A field the pattern lacks keeps its default, so "1850" read with "yyyy" becomes 1 January
    // 1850. The year has no default, but usable() has ensured that a year field exists.
    int day = 1, month = 1, year = -1;
    qsizetype pos = 0;
    for (qsizetype t = 0; t < p.tokens.size(); ++t) {
        const Token& tok = p.tokens.at(t);
        const bool literalDotNext = tok.literalDotNext;
        switch (tok.kind) {
        case Token::Day:
            // The field's width is not enforced: "d" accepts "07" and "dd" accepts "7".
            day = readNumber(text, pos, 2);
            if (day < 0) return false;
            break;
        case Token::MonthNumber:
            month = readNumber(text, pos, 2);
            if (month < 0) return false;
            break;
        case Token::MonthName: {
            const int k = readName(text, pos, monthNameTable, !literalDotNext);
            if (k < 0) return false;
            month = k + 1;
            break;
        }
        case Token::Year:
        case Token::TwoDigitYear: {
            int digits = 0;
            year = readNumber(text, pos, 4, &digits);
            if (year < 0) return false;
            // The pivot needs both a "yy" field and exactly two digits. "1850" read with "yy"
            // stays 1850, and "85" read with "yyyy" means the year 85.
            if (tok.kind == Token::TwoDigitYear && digits == 2) year = pivotTwoDigitYear(year);
            break;
        }
        case Token::Weekday:
            // The name must be a weekday, but it is not compared with the date, so a wrong weekday
            // does not stop the reading.
            if (readName(text, pos, weekdayNameTable, !literalDotNext) < 0) return false;
            break;
        case Token::Space:
            if (pos >= text.size() || !text.at(pos).isSpace()) return false;
            while (pos < text.size() && text.at(pos).isSpace()) ++pos;
            break;
        case Token::Literal:
            // Literals match without regard to case. The remaining length is tested first to keep
            // the slice within the text.
            if (text.size() - pos < tok.text.size()
                || text.sliced(pos, tok.text.size()).compare(tok.text, Qt::CaseInsensitive) != 0)
                return false;
            pos += tok.text.size();
            break;
        }
    }
    // Leftover text means the pattern does not fit: "yyyy" reads the first four digits of
    // "1850-03-02" but must not accept it.
    if (pos != text.size()) return false;
    if (year < 1 || year > 9999) return false;
    const QDate date(year, month, day);
    // Catches impossible combinations such as 31 February, month 13 or day 0. The caller's result
    // is left untouched on failure.
    if (!date.isValid()) return false;
    *result = date;
    return true;
}

const QStringList& builtInFormats()
{
    // Tried after the stored formats, so these common forms stay readable whatever is stored.
    // "MMM" accepts full names too, so the first one also reads "3 March 1850".
    static const QStringList formats = {QStringLiteral("d MMM yyyy"), QStringLiteral("MMM d, yyyy"),
                                        QStringLiteral("MMM d yyyy"),  QStringLiteral("MMM yyyy"),
                                        QStringLiteral("yyyy"),        QStringLiteral("yyyy-MM-dd")};
    return formats;
}

// Applies to each of the two caches separately.
constexpr qsizetype dateParserCacheLimit = 200000;

// Failures are stored as well, with an invalid date and an empty format, so an unreadable text is
// not tried against all patterns again.
struct CachedResult {
    QDateTime date;
    QString usedFormat;
};

// The mutex guards all the other fields. Take it briefly and release it before reading the user
// defaults, as the functions below do.
struct State {
    QMutex mutex;
    bool built = false;
    QList<Pattern> patterns; // stored formats, then the built-in ones
    QHash<QString, CachedResult> cache[2]; // [onlyParseFullDates]
    // 0 means no observer yet; all bits set means that one caller is registering it at the moment.
    quint64 observerToken = 0;
};

State& state()
{
    // Created at the first call; C++ makes that initialization thread-safe.
    static State s;
    return s;
}

QList<Pattern> compileAll(const QStringList& stored)
{
    QList<Pattern> patterns;
    QStringList seen;
    // Order decides between ambiguous formats: "03/04/1850" is read by whichever of "MM/dd/yyyy"
    // and "dd/MM/yyyy" stands first. A repeated format keeps its first place.
    for (const QString& f : stored + builtInFormats()) {
        if (f.isEmpty() || seen.contains(f)) continue;
        seen.append(f);
        patterns.append(compile(f));
    }
    return patterns;
}

QList<Pattern> currentPatterns()
{
    State& s = state();
    {
        QMutexLocker lock(&s.mutex);
        if (s.built) return s.patterns;
    }
    // Compiles without holding the lock. Another thread may finish first, hence the second test of
    // built below; its list is then kept and this one dropped.
    const QList<Pattern> patterns = compileAll(DateParser::dateFormatStrings());
    QMutexLocker lock(&s.mutex);
    if (!s.built) {
        s.patterns = patterns;
        s.built = true;
    }
    // The copy shares its data with the state and stays valid for the caller if the patterns are
    // replaced meanwhile.
    return s.patterns;
}

// One date read from the text: where it stands and what it means.
struct DatePart {
    qsizetype start = 0;
    qsizetype length = 0;
    QDate date;
    QString format;
    bool partial = false;
};

bool readSingleDate(const QList<Pattern>& patterns, QStringView text, qsizetype start, bool onlyFull,
                    DatePart* part)
{
    for (const Pattern& p : patterns) {
        // With onlyFull, patterns lacking a day or month are passed over, so "1850" counts as
        // unreadable.
        if (onlyFull && p.partial()) continue;
        QDate date;
        if (matchPattern(p, text, &date)) {
            *part = DatePart{start, text.size(), date, p.source, p.partial()};
            return true;
        }
    }
    return false;
}

// Qualifier covers words such as ABT, BEF and AFT alike; which of them was used is not kept in the
// reading.
enum class DateParserKeyword { None, Qualifier, Between, From, To };

// What the first word of text (up to whitespace, trailing dot dropped, any
// case) is; wordEnd receives where it ends.
DateParserKeyword keywordAt(const QString& text, qsizetype& wordEnd)
{
    wordEnd = 0;
    bool ascii = true;
    while (wordEnd < text.size() && !text.at(wordEnd).isSpace()) {
        if (text.at(wordEnd).unicode() >= 0x80) ascii = false;
        ++wordEnd;
    }
    static constexpr QLatin1StringView qualifiers[] = {
        QLatin1StringView("ABT"), QLatin1StringView("ABOUT"),      QLatin1StringView("CA"),
        QLatin1StringView("CIRCA"), QLatin1StringView("EST"),      QLatin1StringView("ESTIMATED"),
        QLatin1StringView("CAL"), QLatin1StringView("CALCULATED"), QLatin1StringView("BEF"),
        QLatin1StringView("BEFORE"), QLatin1StringView("AFT"),     QLatin1StringView("AFTER")};
    auto classify = [](auto word, Qt::CaseSensitivity cs) {
        for (const QLatin1StringView q : qualifiers)
            if (word.compare(q, cs) == 0) return DateParserKeyword::Qualifier;
        if (word.compare(QLatin1StringView("BET"), cs) == 0 || word.compare(QLatin1StringView("BETWEEN"), cs) == 0)
            return DateParserKeyword::Between;
        if (word.compare(QLatin1StringView("FROM"), cs) == 0) return DateParserKeyword::From;
        if (word.compare(QLatin1StringView("TO"), cs) == 0) return DateParserKeyword::To;
        return DateParserKeyword::None;
    };
    if (ascii) {
        // For ASCII, comparing without case is the same as upper-casing first.
        QStringView word = QStringView(text).first(wordEnd);
        // Drops one dot, so "Abt." and "ABT" are the same keyword.
        if (word.endsWith(u'.')) word.chop(1);
        return classify(word, Qt::CaseInsensitive);
    }
    // Upper-casing may map other letters onto ASCII ones ("ſ" to "S"); keep that rule.
    QString word = text.left(wordEnd).toUpper();
    if (word.endsWith(u'.')) word.chop(1);
    return classify(QStringView(word), Qt::CaseSensitive);
}

// Splits at the first separating word (" AND ", " TO ") surrounded by whitespace.
qsizetype findSeparator(const QString& text, QLatin1StringView word, qsizetype* afterWord)
{
    // Starts at 1 and stops short of the end because whitespace is required on both sides; this
    // also keeps both at() calls in range. For "BET 1850 AND 1860" it answers 9 and sets afterWord
    // to 12. A word at the very end is not a separator.
    for (qsizetype i = 1; i + word.size() < text.size(); ++i) {
        if (!text.at(i - 1).isSpace()) continue;
        if (QStringView(text).sliced(i, word.size()).compare(word, Qt::CaseInsensitive) != 0) continue;
        if (!text.at(i + word.size()).isSpace()) continue;
        *afterWord = i + word.size();
        return i;
    }
    return -1;
}

// Reads trimmed text into its date parts; the first part is the result.
bool readDateText(const QString& text, bool onlyFull, QList<DatePart>* parts)
{
    // Expects text to be trimmed already, since the parts' positions refer to it as passed. When
    // false is returned, parts may still hold the first half of a range, so callers must not use
    // it.
    if (text.isEmpty()) return false;
    const QList<Pattern> patterns = currentPatterns();

    auto readAt = [&](qsizetype from, qsizetype to) -> bool {
        // Trim the slice; report its place within text.
        while (from < to && text.at(from).isSpace()) ++from;
        while (to > from && text.at(to - 1).isSpace()) --to;
        // A missing date fails the reading: in "FROM TO 1850" the slice between the two words is
        // blank.
        if (from >= to) return false;
        DatePart part;
        if (!readSingleDate(patterns, QStringView(text).sliced(from, to - from), from, onlyFull, &part)) return false;
        parts->append(part);
        return true;
    };

    qsizetype wordEnd = 0;
    const DateParserKeyword keyword = keywordAt(text, wordEnd);
    // A keyword counts when something follows it. A text of one word, such as "1850", goes
    // straight to the patterns as a whole.
    if (wordEnd < text.size()) {
        switch (keyword) {
        case DateParserKeyword::Qualifier:
            return readAt(wordEnd, text.size());
        case DateParserKeyword::Between: {
            qsizetype after = 0;
            const qsizetype sep = findSeparator(text, QLatin1StringView("AND"), &after);
            // Unlike FROM, which may stand with a single date, BET needs its AND and two readable
            // dates.
            if (sep < 0) return false;
            return readAt(wordEnd, sep) && readAt(after, text.size());
        }
        case DateParserKeyword::From: {
            qsizetype after = 0;
            const qsizetype sep = findSeparator(text, QLatin1StringView("TO"), &after);
            if (sep < 0) return readAt(wordEnd, text.size());
            return readAt(wordEnd, sep) && readAt(after, text.size());
        }
        case DateParserKeyword::To:
            return readAt(wordEnd, text.size());
        case DateParserKeyword::None:
            break;
        }
    }
    return readAt(0, text.size());
}

QDateTime utcMidnight(const QDate& date)
{
    // Looking the zone up is not free; share one (copies of it are thread-safe).
    static const QTimeZone utcZone = QTimeZone::utc();
    // The zone is fixed, so the same text gives the same instant whatever the local time zone.
    return QDateTime(date, QTime(0, 0), utcZone);
}

QString pad(int value, int width)
{
    // The width is a minimum: 7 with width 2 gives "07", while 1850 with width 3 stays "1850".
    return QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'));
}

QString ageText(const char* one, const char* many, int count)
{
    const QString table = QStringLiteral("CoreCommon");
    const QString bundle = QStringLiteral("OrvantaCore");
    // Exactly one uses the singular text as it stands, without inserting the count. Zero takes the
    // plural form.
    if (count == 1) return Platform::localizedString(QString::fromLatin1(one), table, bundle);
    return Platform::format(Platform::localizedString(QString::fromLatin1(many), table, bundle), count);
}

} // namespace DateParserInternal

using namespace DateParserInternal;

void DateParser::initDateParser()
{
    State& s = state();
    bool observe = false;
    {
        QMutexLocker lock(&s.mutex);
        observe = s.observerToken == 0;
        // Claiming the slot under the lock lets repeated or simultaneous calls add one observer
        // between them, while addObserver itself runs without the lock.
        if (observe) s.observerToken = ~quint64(0); // claimed; set below
    }
    if (observe) {
        const quint64 token = Platform::NotificationCenter::defaultCenter().addObserver(
            nullptr, QStringLiteral("DateFormatsChanged"), QVariant(), [](const Platform::Notification&) {
                resetDateCache();
                rebuildDateFormatters();
            });
        // Replaces the claim mark with the real token.
        QMutexLocker lock(&s.mutex);
        s.observerToken = token;
    }
    rebuildDateFormatters();
}

QString DateParser::standardSystemDateFormat()
{
    // Qt and ICU patterns differ in weekday and year letters, so the locale's format must be
    // translated before compile() can use it.
    return icuPatternFromQtPattern(QLocale::system().dateFormat(QLocale::ShortFormat));
}

QString DateParser::icuPatternFromQtPattern(const QString& qt)
{
    // Builds the result run by run: "dddd, d. MMMM yyyy" loses "dddd, " and becomes "d. MMMM
    // yyyy", and "d/M/yy" becomes "d/M/yyyy", so that the century is written out.
    QString icu;
    bool hasYear = false;
    bool droppedWeekday = false;
    const qsizetype n = qt.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = qt.at(i);
        if (c == u'\'') {
            // Quoting is the same in both languages; copy the quoted run.
            qsizetype j = i + 1;
            while (j < n && qt.at(j) != u'\'') ++j;
            // qMin keeps an unclosed quote within the string; i then passes n and ends the loop.
            icu += qt.mid(i, qMin(j + 1, n) - i);
            i = j + 1;
            continue;
        }
        qsizetype j = i;
        while (j < n && qt.at(j) == c) ++j;
        const int count = int(j - i);
        if (c == u'd' && count >= 3) {
            // A weekday name has no place in a date typed into a field; drop it with its separator.
            while (j < n && !qt.at(j).isLetter() && qt.at(j) != u'\'') ++j;
            droppedWeekday = true;
        } else if (c == u'd') {
            icu += QString(qMin(count, 2), u'd');
        } else if (c == u'M') {
            icu += QString(qMin(count, 4), u'M');
        } else if (c == u'y') {
            icu += QStringLiteral("yyyy");
            hasYear = true;
        } else {
            icu += qt.mid(i, count);
        }
        i = j;
    }
    // Done when a weekday was dropped, so "yyyy/MM/dd dddd" loses its last space, while a format
    // that ends in a dot by itself keeps it.
    if (droppedWeekday) {
        // A weekday at the end leaves its separator behind.
        while (!icu.isEmpty() && !icu.back().isLetter() && icu.back() != u'\'') icu.chop(1);
    }
    icu = icu.trimmed();
    // A pattern without a year cannot name a date here, so one is added: "d.M." becomes "d.M.
    // yyyy".
    if (icu.isEmpty()) icu = QStringLiteral("dd.MM.yyyy");
    else if (!hasYear) icu += QStringLiteral(" yyyy");
    return icu;
}

QStringList DateParser::standardDateFormatStrings()
{
    // The system format stands first, which makes it the default for output as long as no formats
    // are stored.
    QStringList list = {standardSystemDateFormat()};
    for (const char* f : {"d MMM yyyy", "MMM yyyy", "yyyy", "dd.MM.yyyy", "MM/dd/yyyy", "yyyy-MM-dd"}) {
        const QString s = QString::fromLatin1(f);
        if (!list.contains(s)) list.append(s);
    }
    return list;
}

void DateParser::setStandardDateFormatsIfNecessary()
{
    // Writes when nothing is stored, so an existing choice of formats survives.
    if (Platform::UserDefaults::standardUserDefaults()->arrayForKey(coreDataPackageController_DateFormatUserDefaultsKey).isEmpty())
        setStandardDateFormats();
}

void DateParser::setStandardDateFormats()
{
    // Replaces whatever is stored. Each entry is a map with the key "formatString", the shape
    // dateFormatStrings() reads back.
    QVariantList list;
    for (const QString& f : standardDateFormatStrings()) list.append(QVariantMap{{QStringLiteral("formatString"), f}});
    Platform::UserDefaults::standardUserDefaults()->setObject(list, coreDataPackageController_DateFormatUserDefaultsKey);
}

QVariantList DateParser::dateFormats()
{
    const QVariantList stored =
        Platform::UserDefaults::standardUserDefaults()->arrayForKey(coreDataPackageController_DateFormatUserDefaultsKey);
    // The standard list is answered without being stored, so reading the formats does not change
    // the user defaults.
    if (!stored.isEmpty()) return stored;
    QVariantList list;
    for (const QString& f : standardDateFormatStrings()) list.append(QVariantMap{{QStringLiteral("formatString"), f}});
    return list;
}

QStringList DateParser::dateFormatStrings()
{
    QStringList result;
    for (const QVariant& entry : dateFormats()) {
        const QString f = entry.toMap().value(QStringLiteral("formatString")).toString();
        // Entries that are blank or have no such string are skipped; the others keep their own
        // spaces.
        if (!f.trimmed().isEmpty()) result.append(f);
    }
    // The result must not be empty, because callers take first() from it without checking.
    if (result.isEmpty()) result = standardDateFormatStrings();
    return result;
}

void DateParser::resetDateCache()
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    // The compiled patterns stay as they are; after a change of formats, rebuildDateFormatters()
    // is needed too.
    s.cache[0].clear();
    s.cache[1].clear();
}

void DateParser::rebuildDateFormatters()
{
    // Compiled before locking, so the lock covers just the exchange. A reading already under way
    // finishes with its own copy of the earlier list.
    const QList<Pattern> patterns = compileAll(dateFormatStrings());
    State& s = state();
    QMutexLocker lock(&s.mutex);
    s.patterns = patterns;
    s.built = true;
}

DateParser::Granularity DateParser::granularityOfPattern(const QString& pattern)
{
    bool quoted = false;
    bool month = false;
    for (const QChar c : pattern) {
        if (c == QLatin1Char('\'')) {
            // A doubled quote toggles twice and so changes nothing. Quoted letters do not count:
            // "'d' yyyy" has the granularity Year.
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        // A day settles the answer at once, whereas a month is merely noted, since a day may still
        // follow it, as in "MM/dd/yyyy".
        if (c == QLatin1Char('d')) return Granularity::Day;
        if (c == QLatin1Char('M')) month = true;
    }
    return month ? Granularity::Month : Granularity::Year;
}

QDateTime DateParser::dateFromString(const QString& text)
{
    return dateFromString(text, false, nullptr);
}

QDateTime DateParser::dateFromString(const QString& text, bool onlyParseFullDates)
{
    return dateFromString(text, onlyParseFullDates, nullptr);
}

QDateTime DateParser::dateFromString(const QString& text, bool onlyParseFullDates, QString* usedDateFormat)
{
    State& s = state();
    // The caches are separate because the answer depends on the flag: "1850" gives a date in slot
    // 0 and a failure in slot 1.
    const int slot = onlyParseFullDates ? 1 : 0;
    {
        QMutexLocker lock(&s.mutex);
        // The key is the text as given, before trimming, so " 1850" and "1850" have entries of
        // their own.
        const auto it = s.cache[slot].constFind(text);
        if (it != s.cache[slot].constEnd()) {
            if (usedDateFormat) *usedDateFormat = it->usedFormat;
            return it->date;
        }
    }
    CachedResult result;
    QList<DatePart> parts;
    if (readDateText(text.trimmed(), onlyParseFullDates, &parts)) {
        // A range answers its first date: "BET 1850 AND 1860" gives 1 January 1850, though the
        // second date must be readable as well. On failure the date stays invalid and the format
        // empty.
        result.date = utcMidnight(parts.first().date);
        result.usedFormat = parts.first().format;
    }
    {
        QMutexLocker lock(&s.mutex);
        // Bounded so that a long import of distinct texts cannot grow it without end.
        if (s.cache[slot].size() >= dateParserCacheLimit) s.cache[slot].clear();
        s.cache[slot].insert(text, result);
    }
    if (usedDateFormat) *usedDateFormat = result.usedFormat;
    return result.date;
}

QString DateParser::stringFromDate(const QDateTime& dateTime, const QString& pattern)
{
    if (!dateTime.isValid()) return QString();
    // Taken in UTC to match utcMidnight(); in a zone west of it, the local date would be the day
    // before.
    const QDate date = dateTime.toUTC().date();
    const Pattern p = compile(pattern);
    QString out;
    for (const Token& tok : p.tokens) {
        switch (tok.kind) {
        case Token::Day:
            out += pad(date.day(), qMin(tok.width, 2));
            break;
        case Token::MonthNumber:
            out += pad(date.month(), tok.width);
            break;
        case Token::MonthName: {
            const QString name = QString::fromLatin1(monthNames[date.month() - 1]);
            // Three letters give "Mar", five give "M", and other widths the full name.
            out += tok.width == 3 ? name.left(3) : tok.width == 5 ? name.left(1) : name;
            break;
        }
        case Token::Year:
            // "y" writes the bare number; longer runs pad with zeros, so the year 850 in "yyyy"
            // becomes "0850".
            out += tok.width == 1 ? QString::number(date.year()) : pad(date.year(), tok.width);
            break;
        case Token::TwoDigitYear:
            out += pad(date.year() % 100, 2);
            break;
        case Token::Weekday: {
            const QString name = QString::fromLatin1(weekdayNames[date.dayOfWeek() - 1]);
            out += tok.width >= 4 ? name : name.left(3);
            break;
        }
        case Token::Space:
            // However much whitespace the pattern had, one space is written.
            out += u' ';
            break;
        case Token::Literal:
            out += tok.text;
            break;
        }
    }
    return out;
}

QString DateParser::stringFromDateInDefaultFormat(const QDateTime& date)
{
    return stringFromDate(date, dateFormatStrings().first());
}

QString DateParser::reformatDateString(const QString& text, const QString& pattern, int* state)
{
    auto report = [state](int value) {
        if (state) *state = value;
    };
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        report(ReformatEmpty);
        return QString();
    }
    QList<DatePart> parts;
    if (!readDateText(trimmed, false, &parts)) {
        report(ReformatUnreadable);
        return QString();
    }
    // Dates are replaced in place, so keywords survive: "BET 3 MAR 1850 AND 1860" with
    // "yyyy-MM-dd" becomes "BET 1850-03-03 AND 1860".
    QString result = trimmed;
    // Goes from the last part to the first, because a replacement may change the length and would
    // shift the start of any later part.
    for (qsizetype k = parts.size() - 1; k >= 0; --k) {
        const DatePart& part = parts.at(k);
        // Left as typed: a full pattern would turn "1860" into "1860-01-01" and claim a day and
        // month nobody entered.
        if (part.partial) continue;
        result.replace(part.start, part.length, stringFromDate(utcMidnight(part.date), pattern));
    }
    // Compared with the untrimmed input, so removing outer spaces alone already counts as a
    // change.
    if (result == text) {
        report(ReformatUnchanged);
        return text;
    }
    report(ReformatChanged);
    return result;
}

QString DateParser::reformatDateString(const QString& text, const QString& pattern)
{
    return reformatDateString(text, pattern, nullptr);
}

QString DateParser::reformatDateStringToDefaultFormat(const QString& text)
{
    return reformatDateString(text, dateFormatStrings().first(), nullptr);
}

QString DateParser::stringFromAge(float years)
{
    // NaN, infinity and negative ages give an empty string.
    if (!std::isfinite(years) || years < 0) return QString();
    // A little slack so that ages computed as fractions (1/12 of a year) land on the whole unit.
    const double y = double(years);
    // From one year on, whole years are reported and the rest is dropped. The cap at 1e9 keeps the
    // conversion to int in range.
    if (y + 1e-6 >= 1.0) return ageText("_DateParser_Year", "_DateParser_Years", int(qMin(std::floor(y + 1e-6), 1e9)));
    // Below a year, whole months come first: 0.5 gives 6. For 0.05 the product is 0.6, so no month
    // is reached and days are used, 18.26 becoming 18.
    const int months = int(std::floor(y * 12.0 + 1e-4));
    if (months >= 1) return ageText("_DateParser_Month", "_DateParser_Months", months);
    const int days = int(std::floor(y * 365.25 + 1e-4));
    // Also reached for an age of 0, which is reported as zero days.
    return ageText("_DateParser_Day", "_DateParser_Days", days);
}
