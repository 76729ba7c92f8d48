/*
 * Compares formatted text with two kinds of reference: literal results in a table, and the output
 * of C's snprintf for numbers. The table calls formatList with ready-made QVariants, while most
 * later tests call format, which packs C++ values itself, so they cover the packing too. Results
 * are mostly compared as UTF-8 strings, which keeps failures readable. Two places change the
 * locale, one for the calling thread and one for the process, and both put it back before any
 * result is compared.
 */
#include "Platform/Base/Error.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Object.h"

#include <QByteArray>
#include <QDateTime>
#include <QTimeZone>
#include <QUrl>
#include <QVariantMap>
#include <gtest/gtest.h>

#include <clocale>
#include <locale.h>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

using namespace Platform;

namespace FormatTestCases {

struct Case {
    // Also becomes the suffix of the test name, so GoogleTest needs it to be unique and made of
    // letters, digits or underscores.
    const char* name;
    QString format;
    QVariantList arguments;
    QString expected;
};

// GoogleTest finds this through the namespace of Case, so it must stay beside the type; it makes
// failures show the row name and not raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class FormatTable : public ::testing::TestWithParam<Case> {};

TEST_P(FormatTable, MatchesCocoa)
{
    const Case& c = GetParam();
    EXPECT_EQ(formatList(c.format, c.arguments).toStdString(), c.expected.toStdString())
        << "format: " << c.format.toStdString();
}

// Forces a 64-bit variant, where a bare literal such as 42 is stored as an int. The stored type
// matters for negative numbers: "%u" of an int -1 gives 4294967295, the 32-bit pattern.
QVariant i64(qint64 v) { return QVariant::fromValue(v); }
QVariant u64(quint64 v) { return QVariant::fromValue(v); }

// Reads the literal as UTF-8, so the accented letters and emoji in the table arrive as intended.
QString u(const char* s) { return QString::fromUtf8(s); }

// Some results need working out. ShortTruncates keeps the low bits: 70000 - 65536 = 4464 for "%hd"
// and 300 - 256 = 44 for "%hhd". ObjectDate converts to UTC, so 23:05:09 at an offset of 3600
// seconds prints as 22:05:09 +0000. Exact ties round to the even digit: 2.5 gives "2" with "%.0f",
// and 2.25 gives "2.2" with "%.1f". A conversion without an argument prints nothing, an unknown
// one is copied unchanged, and text that is no number counts as 0. A double too large for an
// integer stops at the largest 64-bit value.
INSTANTIATE_TEST_SUITE_P(
    Format, FormatTable,
    ::testing::Values(
        // %@ prints strings as they are and numbers as NSNumber does.
        Case{"ObjectString", u("%@ - %@"), {u("Smith"), u("John")}, u("Smith - John")},
        Case{"ObjectUnicode", u("«%@»"), {u("Zoë Åsa 😀 李")}, u("«Zoë Åsa 😀 李»")},
        Case{"ObjectInt", u("%@ persons"), {42}, u("42 persons")},
        Case{"ObjectNegativeInt64", u("%@"), {i64(-9223372036854775807LL - 1)}, u("-9223372036854775808")},
        Case{"ObjectUnsigned64", u("%@"), {u64(18446744073709551615ULL)}, u("18446744073709551615")},
        Case{"ObjectDoubleHalf", u("%@"), {0.5}, u("0.5")},
        Case{"ObjectDoubleWhole", u("%@"), {3.0}, u("3")},
        Case{"ObjectDoubleShortest", u("%@"), {0.1}, u("0.1")},
        Case{"ObjectDoubleThird", u("%@"), {1.0 / 3.0}, u("0.3333333333333333")},
        Case{"ObjectDoubleNegative", u("%@"), {-2.25}, u("-2.25")},
        Case{"ObjectDoubleLarge", u("%@"), {1e16}, u("10000000000000000")},
        Case{"ObjectDoubleExponent", u("%@"), {1e17}, u("1e+17")},
        Case{"ObjectDoubleExponentDigits", u("%@"), {1.5e300}, u("1.5e+300")},
        Case{"ObjectDoubleSmall", u("%@"), {0.0001}, u("0.0001")},
        Case{"ObjectDoubleTiny", u("%@"), {0.00001}, u("1e-05")},
        Case{"ObjectDoubleZero", u("%@"), {0.0}, u("0")},
        Case{"ObjectDoubleInfinity", u("%@"), {std::numeric_limits<double>::infinity()}, u("inf")},
        Case{"ObjectDoubleNaN", u("%@"), {std::nan("")}, u("nan")},
        Case{"ObjectFloat", u("%@"), {QVariant::fromValue(0.1f)}, u("0.1")},
        Case{"ObjectBool", u("%@/%@"), {true, false}, u("1/0")},
        Case{"ObjectNull", u("[%@]"), {QVariant()}, u("[(null)]")},
        Case{"ObjectData", u("%@"), {QByteArray("Hi\x01", 3)}, u("{length = 3, bytes = 0x486901}")},
        Case{"ObjectLongData", u("%@"), {QByteArray(30, '\xab')},
             u("{length = 30, bytes = 0xabababababababababababababababab ... abababababababab}")},
        Case{"ObjectDate", u("%@"), {QDateTime(QDate(2024, 2, 29), QTime(23, 5, 9), QTimeZone(3600))},
             u("2024-02-29 22:05:09 +0000")},
        Case{"ObjectUrl", u("%@"), {QUrl(u("file:///tmp/a b.txt"))}, u("file:///tmp/a%20b.txt")},
        Case{"ObjectList", u("%@"), {QVariantList{1, u("two"), u("a b"), 2.5, QUrl(u("http://x.org/"))}},
             u("(\n    1,\n    two,\n    \"a b\",\n    2.5,\n    \"http://x.org/\"\n)")},
        Case{"ObjectEmptyList", u("%@"), {QVariantList{}}, u("(\n)")},
        Case{"ObjectNestedList", u("%@"), {QVariantList{1, QVariantList{2, 3}}},
             u("(\n    1,\n        (\n        2,\n        3\n    )\n)")},
        Case{"ObjectMap", u("%@"), {QVariantMap{{u("name"), u("Ann \"Bee\"")}, {u("age"), 7}, {u("none"), QVariant()}}},
             u("{\n    age = 7;\n    name = \"Ann \\\"Bee\\\"\";\n    none = \"<null>\";\n}")},
        Case{"ObjectNestedMap", u("%@"), {QVariantMap{{u("a"), QVariantMap{{u("b"), 1}}}}},
             u("{\n    a =     {\n        b = 1;\n    };\n}")},
        Case{"ObjectWidth", u("[%8@][%-8@]"), {u("abc"), u("abc")}, u("[     abc][abc     ]")},
        Case{"ObjectPrecision", u("[%.2@]"), {u("abcdef")}, u("[ab]")},

        // Integers.
        Case{"Int", u("%d persons"), {12}, u("12 persons")},
        Case{"IntI", u("%i"), {-7}, u("-7")},
        Case{"LongForms", u("%ld %li %lu %lld %llu %qd %jd %zd %td %zu"),
             {1, 2, 3u, i64(4), u64(5), i64(6), 7, 8, 9, 10}, u("1 2 3 4 5 6 7 8 9 10")},
        Case{"LegacyUpper", u("%D %U %O"), {-5, 5, 8}, u("-5 5 10")},
        Case{"IntKeepsWideValues", u("%d"), {i64(5000000000LL)}, u("5000000000")},
        Case{"UnsignedOfNegativeInt", u("%u %x %X %o"), {-1, -1, -255, -1}, u("4294967295 ffffffff FFFFFF01 37777777777")},
        Case{"LongUnsignedOfNegative", u("%lu %llx"), {-1, i64(-2)}, u("18446744073709551615 fffffffffffffffe")},
        Case{"ShortTruncates", u("%hd %hhd %hu %hhu"), {70000, 300, -1, -1}, u("4464 44 65535 255")},
        Case{"UnsignedTooBigForD", u("%d"), {u64(18446744073709551615ULL)}, u("18446744073709551615")},
        Case{"IntFromBool", u("%d%d"), {true, false}, u("10")},

        // Characters and C strings.
        Case{"Char", u("%c%c%c"), {65, QVariant::fromValue(char('b')), 0xE9}, u("Abé")},
        Case{"CharWidth", u("[%3c][%-3c]"), {'x', 'y'}, u("[  x][y  ]")},
        Case{"Unichar", u("%C%C"), {0x263A, 0x1F600}, u("☺😀")},
        Case{"CharFromString", u("%c%C"), {u("Quux"), u("😀!")}, u("Q😀")},
        Case{"CString", u("%s|%10s|%-4s|%.3s"), {u("ab"), u("right"), u("l"), QByteArray("trunc")},
             u("ab|     right|l   |tru")},
        Case{"CStringUtf8", u("%s"), {QByteArray("Zo\xc3\xab")}, u("Zoë")},
        Case{"CStringNull", u("%s"), {QVariant()}, u("(null)")},
        Case{"WideString", u("%S"), {u("wide ✓")}, u("wide ✓")},
        Case{"Pointer", u("%p"), {i64(0x1f)}, u("0x1f")},

        // Floating point with flags, width and precision.
        Case{"PercentOfFloat", u("%.1f%%"), {99.95}, u("100.0%")},
        Case{"Fixed", u("%f %.2f %.0f"), {1.5, 2.345, 2.5}, u("1.500000 2.35 2")},
        Case{"FloatFromInt", u("%.1f"), {3}, u("3.0")},
        Case{"LongDouble", u("%Lf %lf"), {1.25, 2.5}, u("1.250000 2.500000")},

        // '*' takes width and precision from the arguments.
        Case{"StarWidth", u("[%*d]"), {5, 42}, u("[   42]")},
        Case{"StarNegativeWidth", u("[%*d]"), {-5, 42}, u("[42   ]")},
        Case{"StarPrecision", u("%.*f"), {2, 3.14159}, u("3.14")},
        Case{"StarBoth", u("[%*.*f]"), {8, 3, 2.0}, u("[   2.000]")},
        Case{"StarNegativePrecision", u("%.*f"), {-1, 1.0}, u("1.000000")},
        Case{"StarPositional", u("[%1$*2$@]"), {u("ab"), 4}, u("[  ab]")},

        // Positions may come in any order and repeat.
        Case{"Positional", u("%1$@ was born on %2$@ in %3$@"), {u("Ann"), u("1 May 1900"), u("Bergen")},
             u("Ann was born on 1 May 1900 in Bergen")},
        Case{"PositionalReordered", u("%3$@, %1$@ (%2$d)"), {u("Ann"), 1900, u("Bergen")}, u("Bergen, Ann (1900)")},
        Case{"PositionalRepeated", u("%1$@%1$@ %2$.1f"), {u("ab"), 2.25}, u("abab 2.2")},
        Case{"PositionalBeyondArguments", u("a%3$@b"), {1}, u("ab")},

        // Percent signs, unknown and unfinished conversions.
        Case{"Percent", u("100%% sure"), {}, u("100% sure")},
        Case{"PercentAtEnd", u("100%"), {}, u("100%")},
        Case{"UnknownConversion", u("%k and %5.2y!"), {1}, u("%k and %5.2y!")},
        Case{"UnfinishedConversion", u("abc %5l"), {1}, u("abc %5l")},
        Case{"NoConversions", u("plain text"), {1, 2}, u("plain text")},
        Case{"Empty", u(""), {}, u("")},

        // Missing arguments print nothing; wrong types convert.
        Case{"MissingArguments", u("%@ and %@ and %d and %f!"), {u("one")}, u("one and  and  and !")},
        Case{"MissingStar", u("[%*d]"), {}, u("[]")},
        Case{"IntFromString", u("%d %d %d"), {u("42"), u(" 7 "), u("abc")}, u("42 7 0")},
        Case{"IntFromDouble", u("%d %d"), {3.9, -3.9}, u("3 -3")},
        Case{"IntFromHugeDouble", u("%lld"), {1e300}, u("9223372036854775807")},
        Case{"FloatFromString", u("%.2f %.1f"), {u("2.5"), u("x")}, u("2.50 0.0")},
        Case{"StringFromNumber", u("%s"), {12}, u("12")},
        Case{"IntFromNull", u("%d"), {QVariant()}, u("0")},
        Case{"IntFromList", u("%d"), {QVariantList{1}}, u("0")}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Integer and floating-point conversions print exactly what C's printf
// prints in the "C" locale (whatever locale the tests run in).
template <class T>
std::string cFormat(const char* fmt, T value)
{
    // Created once for each T and never freed, since every later call with that type uses it
    // again.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    // Changes the locale of the calling thread only, so other threads are unaffected; the earlier
    // one is kept for restoring.
    const locale_t previous = uselocale(cLocale);
    // Large enough for the longest case used here: 1e300 with "%.20f" needs 301 digits, the point
    // and 20 decimals, 322 characters in all.
    char buf[512];
    std::snprintf(buf, sizeof buf, fmt, value);
    uselocale(previous);
    return buf;
}

TEST(Format, IntegersMatchPrintf)
{
    // Combines flags whose interplay is easy to get wrong. In "%+08.3lld" the precision cancels
    // the zero padding, so 42 becomes four blanks and "+042". "%.0lld" prints nothing at all for
    // 0. The bar after left-aligned forms makes trailing blanks visible in a failure message.
    const char* specs[] = {"%lld", "%5lld", "%-5lld|", "%05lld", "%+lld", "% lld", "%.3lld", "%+08.3lld", "%llx",
                           "%#llx", "%llX", "%#10llX", "%llo", "%#llo", "%-#8llx|", "%llu", "%08llu", "%.0lld"};
    // Includes the values around the 32-bit limits and both 64-bit extremes. The smallest value is
    // a special case because its magnitude does not fit in the signed type, so simply negating it
    // would overflow.
    const long long values[] = {0, 1, -1, 42, -42, 123456, 2147483647LL, -2147483648LL,
                                std::numeric_limits<long long>::max(), std::numeric_limits<long long>::min()};
    for (const char* spec : specs) {
        for (long long value : values) {
            EXPECT_EQ(format(QString::fromLatin1(spec), qint64(value)).toStdString(), cFormat(spec, value))
                << spec << " of " << value;
        }
    }
}

TEST(Format, IntWithoutLengthMatchesPrintfOfInt)
{
    // Without a length modifier negative values must wrap at 32 bits, not 64: -7 with "%x" is
    // fffffff9.
    const char* specs[] = {"%d", "%4d", "%x", "%X", "%o", "%u", "%#x"};
    const int values[] = {0, 7, -7, 255, -255, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (const char* spec : specs) {
        for (int value : values) {
            EXPECT_EQ(format(QString::fromLatin1(spec), value).toStdString(), cFormat(spec, value)) << spec << " of " << value;
        }
    }
}

TEST(Format, FloatsMatchPrintf)
{
    // "%#.0f" must keep the point, so 1.0 prints as "1.", and "%.20f" asks for digits beyond the
    // shortest form, so 0.1 prints as 0.10000000000000000555.
    const char* specs[] = {"%f", "%.0f", "%.1f", "%.3f", "%#.0f", "%10.3f", "%-10.3f|", "%+f", "% f", "%010.2f",
                           "%+.2f", "%e", "%.2E", "%#.0e", "%g", "%G", "%#g", "%.3g", "%.10g", "%12.4g", "%a",
                           "%A", "%.2a", "%F", "%.20f", "%5.1f"};
    // Negative zero has to keep its sign, and 5e-324 is the smallest positive double. The
    // infinities and NaN check that zero padding, as in "%010.2f", turns into blanks when there
    // are no digits to pad.
    const double values[] = {0.0, -0.0, 0.5, 1.0, -1.5, 2.5, 3.14159265358979, 1e-7, 123456789.125, 0.1, 1e300,
                             -1e-300, 5e-324, 1e17, 99.95,
                             std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                             std::nan("")};
    for (const char* spec : specs) {
        for (double value : values) {
            EXPECT_EQ(format(QString::fromLatin1(spec), value).toStdString(), cFormat(spec, value))
                << spec << " of " << value;
        }
    }
}

// The decimal point is always ".", whatever locale the process runs in.
TEST(Format, IgnoresProcessLocale)
{
    // A null name only queries the setting. The result is copied because a later setlocale call
    // may overwrite the string it points to.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    const char* commaLocales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "nb_NO.UTF-8"};
    const char* chosen = nullptr;
    for (const char* name : commaLocales) {
        // A failed call returns null and leaves the locale as it was, so nothing needs restoring
        // if the test is skipped below.
        if (std::setlocale(LC_NUMERIC, name)) {
            chosen = name;
            break;
        }
    }
    if (!chosen) GTEST_SKIP() << "no locale with a decimal comma is installed";
    // Only this call runs under the comma locale; it is reset before the result is checked. The
    // value 3.25 is an exact tie, so it rounds to 3.2 and gets seven blanks in front to fill ten
    // columns.
    const QString text = format("%.2f %e %10.1f %@", 1.5, 2.5, 3.25, 0.5);
    std::setlocale(LC_NUMERIC, previous.c_str());
    EXPECT_EQ(text.toStdString(), "1.50 2.500000e+00        3.2 0.5");
}

// format() packs plain C++ values the way the callers write them.
enum class FormatTestColor { Red = 2 };

TEST(Format, PacksCppArguments)
{
    const char* cString = "Zoë";
    const char* nullCString = nullptr;
    EXPECT_EQ((format("%@ %s %@", cString, "lit", std::string("std"))).toStdString(), std::string("Zoë lit std"));
    // A null pointer of type const char* and the bare nullptr literal have different types, yet
    // both must be packed as a null value.
    EXPECT_EQ((format("%s|%@", nullCString, nullptr)).toStdString(), std::string("(null)|(null)"));
    // The conversion decides how a char prints: the same 'A' is a letter for "%c" and its code 65
    // for "%d".
    EXPECT_EQ((format("%c%d", 'A', 'A')).toStdString(), std::string("A65"));
    EXPECT_EQ((format("%d %@", true, false)).toStdString(), std::string("1 0"));
    // A scoped enum does not convert to int implicitly, so the packing has to do it explicitly.
    EXPECT_EQ((format("%d", FormatTestColor::Red)).toStdString(), std::string("2"));
    EXPECT_EQ((format("%ld %lu %u %hd", 5L, 6UL, 7U, short(-8))).toStdString(), std::string("5 6 7 -8"));
    // Both floats are exact in binary, so widening them to double adds no stray digits; 1.25 is a
    // tie and rounds to 1.2.
    EXPECT_EQ((format("%@ %.1f", 0.25f, 1.25f)).toStdString(), std::string("0.25 1.2"));
    EXPECT_EQ((format("%@ %@", QLatin1String("latin"), QStringView(u"view"))).toStdString(), std::string("latin view"));
    EXPECT_EQ((format("%@", QVariant(QStringLiteral("variant")))).toStdString(), std::string("variant"));
    // Even without arguments the text goes through the formatter, so "%%" still becomes a single
    // percent sign.
    EXPECT_EQ((format("no arguments %%")).toStdString(), std::string("no arguments %"));
}

// Objects print their description; null references print "(null)".
class FormatTestPerson : public Object {
public:
    explicit FormatTestPerson(QString name) : name_(std::move(name)) {}
    QString description() const override { return QStringLiteral("<Person %1>").arg(name_); }

private:
    QString name_;
};

TEST(Format, ObjectsPrintTheirDescription)
{
    const Ref<FormatTestPerson> ann = make<FormatTestPerson>(QStringLiteral("Ann"));
    EXPECT_EQ((format("%@", ann)).toStdString(), std::string("<Person Ann>"));
    // A raw pointer works like a Ref; the brackets around it are part of the format text.
    EXPECT_EQ((format("[%@]", ann.get())).toStdString(), std::string("[<Person Ann>]"));
    EXPECT_EQ((format("%@", toVariant(ann))).toStdString(), std::string("<Person Ann>"));
    EXPECT_EQ((format("%@", Ref<FormatTestPerson>())).toStdString(), std::string("(null)"));
    // Inside a list the description gains quotes, just as "a b" does in the table above, while at
    // the top level it prints bare.
    EXPECT_EQ((formatList(u("%@"), QVariantList{QVariant(QVariantList{toVariant(ann)})})).toStdString(), std::string("(\n    \"<Person Ann>\"\n)"));
    // The variants and lists built above were temporaries and are gone by now, so only ann itself
    // may still hold a reference.
    EXPECT_EQ(ann->retainCount(), 1) << "formatting must not keep a reference";

    // A QObject does not derive from Object and has no description(), so it prints its class name
    // and address. The address changes from run to run, which is why only the start and end are
    // compared.
    QObject controller;
    const QString text = format("%@", &controller);
    EXPECT_TRUE(text.startsWith(u("<QObject: 0x"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1Char('>')));

    // An Error prints the same text as its description(), including domain and code, not just the
    // localized message.
    EXPECT_EQ((format("%@", Error(u("Domain"), 7, u("Broken.")))).toStdString(), std::string("Error Domain=Domain Code=7 \"Broken.\""));
}

// Hostile widths neither crash nor allocate without bound.
TEST(Format, ClampsHugeWidthAndPrecision)
{
    // The width is capped at 10000, so the single digit is padded to exactly that many characters.
    EXPECT_EQ(format("%999999999d", 1).size(), 10000);
    // The precision is capped at 10000 as well: "1", the point and 10000 decimals make 10002
    // characters.
    EXPECT_EQ(format("%.999999999f", 1.0).size(), 10002);
    // The cap must also hold for a width taken from an argument, here the largest 32-bit int.
    EXPECT_EQ(format("%*@", 2147483647, u("x")).size(), 10000);
}

} // namespace FormatTestCases
