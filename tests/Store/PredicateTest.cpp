/*
 * Exercises predicates in memory, without SQL: a format string and its arguments are parsed,
 * evaluated on fixture objects, maps or plain values, and printed back as text. Many tests share
 * the case table from the fixture, whose expected lists hold object positions counted from 1.
 * Printing and parsing are checked against each other, since a printed format has to parse again
 * and print the same text. Other tests cover parse errors, the key paths a predicate reads, the
 * rules for null and mixed types, and random edits of real formats.
 */
#include "Platform/Store/Predicate.h"

#include "Platform/Store/TextFolding.h"

#include "PredicateFixture.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace PredicateTests {

using namespace Platform;
using namespace PredicateFixture;

namespace PredicateTestHelpers {

// Collects the positions, counted from 1, of the objects that match, in fixture order, so the
// result compares directly with the expected lists. The variables supply the values of $names in
// the format.
QList<int> matchingNumbers(const Predicate& p, const Fixture& f, const QString& entity, const QVariantMap& variables)
{
    QList<int> out;
    const auto objects = f.objects(entity);
    for (qsizetype i = 0; i < objects.size(); ++i)
        if (p.evaluateWithObject(Fixture::v(objects[i].get()), variables)) out.append(int(i + 1));
    return out;
}

// Looks for key-value coded objects and byte arrays, inside lists as well, by calling itself on
// the members of each argument. The round-trip test skips cases that have one.
bool hasObjectArgument(const QVariantList& arguments)
{
    for (const QVariant& a : arguments) {
        if (kvcFromVariant(a) || a.metaType().id() == QMetaType::QByteArray) return true;
        bool isList = false;
        if (hasObjectArgument(PredicateValues::toList(a, &isList))) return true;
    }
    return false;
}

} // namespace PredicateTestHelpers

using namespace PredicateTestHelpers;

TEST(Predicate, TableOfFormatsSelectsTheExpectedObjects)
{
    Fixture f;
    for (const PredicateCase& c : predicateCases()) {
        SCOPED_TRACE(c.format.toStdString());
        Error error;
        // The error is collected only to explain a failed parse in the message below.
        const Predicate p = Predicate::predicateWithFormat(c.format, c.arguments(f), &error);
        ASSERT_FALSE(p.isNull()) << error.localizedRecoverySuggestion().toStdString();
        EXPECT_EQ(matchingNumbers(p, f, c.entity, c.variables), c.expected);
        // The object given by pointer answers the same as in a QVariant.
        const auto objects = f.objects(c.entity);
        // Checks both answers: objects in the expected list have to match and the others must not.
        for (qsizetype i = 0; i < objects.size(); ++i)
            EXPECT_EQ(p.evaluateWithObject(static_cast<const KeyValueCoding*>(objects[i].get()), c.variables),
                      c.expected.contains(int(i + 1)));
    }
}

// Each broken format has to give a null predicate together with an error that quotes the whole
// format in its description and gives the reason with its position in the suggestion.
TEST(Predicate, MalformedFormatsGiveANullPredicateAndAClearError)
{
    for (const auto& [format, arguments] : malformedFormats()) {
        SCOPED_TRACE(format.toStdString());
        Error error;
        const Predicate p = Predicate::predicateWithFormat(format, arguments, &error);
        EXPECT_TRUE(p.isNull());
        EXPECT_EQ(error.domain(), QStringLiteral("OrvantaPredicateErrorDomain"));
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(error.localizedDescription(), QStringLiteral("Unable to parse the format string \"%1\"").arg(format));
        EXPECT_TRUE(error.localizedRecoverySuggestion().contains(QLatin1String(" at position ")))
            << error.localizedRecoverySuggestion().toStdString();
        EXPECT_TRUE(Predicate::predicateWithFormat(format, arguments).isNull()); // no error wanted: still no crash
    }
}

TEST(Predicate, ErrorsNameTheReasonAndPosition)
{
    struct Case {
        const char* format;
        QVariantList arguments;
        const char* suggestion;
    };
    // Positions count from 0 and point at the offending token: the second %@ in the first case
    // starts at 22, and an unterminated string is reported at its opening quote, 8, not where the
    // text ends. When something is missing at the end, the position is the length of the format,
    // 12 for "(name == 'x'".
    const Case cases[] = {
        {"name == %@ AND age == %@", {"x"}, "Too few arguments for the format at position 22."},
        {"(name == 'x'", {}, "Expected \")\" at position 12."},
        {"name == 'x' garbage", {}, "Unexpected text after the predicate at position 12."},
        {"name 'x'", {}, "Expected an operator at position 5."},
        {"name", {}, "Expected an operator, found the end of the format at position 4."},
        {"name == 'x') AND", {}, "Unexpected text after the predicate at position 11."},
        {"name == 'oops", {}, "Unterminated string at position 8."},
        {"%K == 1", {42}, "%K needs a key path string as its argument at position 0."},
        {"size == 3", {}, "Unexpected keyword \"size\" (write #size for a key of that name) at position 0."},
    };
    for (const Case& c : cases) {
        Error error;
        EXPECT_TRUE(Predicate::predicateWithFormat(QString::fromUtf8(c.format), c.arguments, &error).isNull());
        EXPECT_EQ(error.localizedRecoverySuggestion(), QString::fromUtf8(c.suggestion)) << c.format;
    }
}

TEST(Predicate, CanonicalFormat)
{
    // Different spellings print in one form: NONE becomes NOT ANY, && becomes AND, =< becomes <=,
    // and needless parentheses, the SELF. prefix and the [n] option go away. Entry i here belongs
    // to entry i of the expected list, so both have to be changed together.
    const std::pair<QString, QVariantList> cases[] = {
        {"lastName BEGINSWITH[cd] %@", {"mu"}},
        {"kekule != NULL", {}},
        {"NONE children.age < 20", {}},
        {"(a == 1 OR b == 2) AND c == 3", {}},
        {"a = 1 && (b =< 2 || c => 3)", {}},
        {"#size == 3", {}},
        {"name == %@", {"say \"hi\" 50% \\ \n"}},
        {"ANY events.type IN {'BIRT', 2.5, YES, nil}", {}},
        {"SUBQUERY(children, $c, $c.age > 1 AND NOT $c.name LIKE[c] 'a*').@count > 0", {}},
        {"SELF.lastName ==[n] 'x'", {}},
        {"date < %@", {utcDate(2001, 1, 2, 0, 0, 1, 500)}},
        {"TRUEPREDICATE AND NOT FALSEPREDICATE", {}},
    };
    // A percent sign inside a string is doubled, or it would be read as a specifier when the text
    // is parsed again. Dates print as seconds since the start of 2001 in UTC: one day plus 1.5
    // seconds is 86400 + 1.5 = 86401.5.
    const QString expected[] = {
        R"(lastName BEGINSWITH[cd] "mu")",
        "kekule != nil",
        "NOT ANY children.age < 20",
        "(a == 1 OR b == 2) AND c == 3",
        "a == 1 AND (b <= 2 OR c >= 3)",
        "#size == 3",
        R"(name == "say \"hi\" 50%% \\ \n")",
        R"(ANY events.type IN {"BIRT", 2.5, YES, nil})",
        R"(SUBQUERY(children, $c, $c.age > 1 AND NOT $c.name LIKE[c] "a*").@count > 0)",
        R"(lastName == "x")",
        R"(date < CAST(86401.5, "NSDate"))",
        "TRUEPREDICATE AND NOT FALSEPREDICATE",
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Predicate p = Predicate::predicateWithFormat(cases[i].first, cases[i].second);
        ASSERT_FALSE(p.isNull()) << cases[i].first.toStdString();
        EXPECT_EQ(p.predicateFormat(), expected[i]);
        // ...and it reads back as the same predicate.
        EXPECT_EQ(Predicate::predicateWithFormat(p.predicateFormat()).predicateFormat(), expected[i]);
    }
}

// Equal text alone would not show that the meaning survived, so the predicate read back also has
// to select the expected objects.
TEST(Predicate, CanonicalFormatOfEveryTableCaseSelectsTheSameObjects)
{
    Fixture f;
    for (const PredicateCase& c : predicateCases()) {
        const QVariantList arguments = c.arguments(f);
        if (hasObjectArgument(arguments)) continue; // objects and data print by description
        SCOPED_TRACE(c.format.toStdString());
        const Predicate p = Predicate::predicateWithFormat(c.format, arguments);
        // No arguments are needed here, because the printed form already contains their values as
        // constants.
        const Predicate back = Predicate::predicateWithFormat(p.predicateFormat());
        ASSERT_FALSE(back.isNull()) << p.predicateFormat().toStdString();
        EXPECT_EQ(back.predicateFormat(), p.predicateFormat());
        EXPECT_EQ(matchingNumbers(back, f, c.entity, c.variables), c.expected);
    }
}

TEST(Predicate, KeyPathsListEveryKeyRead)
{
    // A path read twice is listed once, in the order of first use. Inside SUBQUERY both $e.type
    // and the bare key date are reported under the collection, as events.type and events.date.
    // SELF, constants and variables such as $name add nothing.
    const std::pair<QString, QStringList> cases[] = {
        {"fullName CONTAINS[cd] 'a' OR (ANY notes.text CONTAINS[cd] 'a')", {"fullName", "notes.text"}},
        {"%@ IN labels", {"labels"}},
        {"children.@count > 2 AND children.@count < 5", {"children.@count"}},
        {"SUBQUERY(events, $e, $e.type == 'BIRT' AND date > 3).@count > 0", {"events", "events.type", "events.date"}},
        {"SELF == %@ AND spouse.firstName == $name", {"spouse.firstName"}},
        {"age BETWEEN {minimumAge, 100}", {"age", "minimumAge"}},
        {"TRUEPREDICATE", {}},
    };
    for (const auto& [format, paths] : cases) {
        // Two null arguments are enough for the %@ in these formats, and formats without a
        // specifier still parse with arguments left over.
        const Predicate p = Predicate::predicateWithFormat(format, {QVariant(), QVariant()});
        ASSERT_FALSE(p.isNull()) << format.toStdString();
        EXPECT_EQ(p.keyPaths(), paths) << format.toStdString();
    }
}

TEST(Predicate, CompoundsSkipNullMembers)
{
    // The two maps differ only in age, so living holds for both and young only for the child. That
    // makes AND and OR give different answers for the elder.
    const Predicate young = Predicate::predicateWithFormat("age < 20");
    const Predicate living = Predicate::predicateWithFormat("living == YES");
    const QVariantMap child{{"age", 12}, {"living", true}};
    const QVariantMap elder{{"age", 80}, {"living", true}};

    const Predicate both = Predicate::andPredicate({young, Predicate(), living});
    EXPECT_EQ(both.predicateFormat(), QStringLiteral("age < 20 AND living == YES"));
    EXPECT_TRUE(both.evaluateWithObject(child));
    EXPECT_FALSE(both.evaluateWithObject(elder));
    EXPECT_TRUE(Predicate::orPredicate({young, living}).evaluateWithObject(elder));
    EXPECT_FALSE(Predicate::notPredicate(living).evaluateWithObject(elder));
    // A compound with a single member prints like that member, without extra parentheses or
    // operators.
    EXPECT_EQ(Predicate::andPredicate({young}).predicateFormat(), young.predicateFormat());

    // With no members left, AND is true and OR is false, the values that change nothing when
    // combined with others. A lone null member is skipped first, so it leads to the same result as
    // an empty list.
    EXPECT_EQ(Predicate::andPredicate({}).predicateFormat(), QStringLiteral("TRUEPREDICATE"));
    EXPECT_EQ(Predicate::orPredicate({Predicate()}).predicateFormat(), QStringLiteral("FALSEPREDICATE"));
    // Negating "no predicate" gives no predicate again, not one that rejects everything.
    EXPECT_TRUE(Predicate::notPredicate(Predicate()).isNull());
    EXPECT_TRUE(Predicate::predicateWithValue(true).evaluateWithObject(QVariant()));
    EXPECT_FALSE(Predicate::predicateWithValue(false).evaluateWithObject(QVariant()));
    EXPECT_TRUE(Predicate().isNull());
    EXPECT_TRUE(Predicate().evaluateWithObject(elder)); // "no predicate" filters nothing out
}

TEST(Predicate, PlainValuesAndMaps)
{
    struct Case {
        // Backslashes are unescaped twice, by C++ and by the format parser: '\\\\d+' in the source
        // is '\\d+' in the format and \d+ as the pattern.
        const char* format;
        QVariantList arguments;
        // What SELF stands for. When it is a map, plain keys such as name are looked up in it, and
        // inner.size goes on into the nested map.
        QVariant object;
        bool expected;
    };
    // Numbers compare by value across types, but the string "3" is not the number 3. A null string
    // equals nil and "" does not. An empty search text is found nowhere. Over an empty list ALL is
    // true and ANY false. Dates compare as instants, so 01:00 at an offset of 3600 seconds equals
    // midnight UTC. MATCHES has to cover the whole text, so "123a" fails.
    const Case cases[] = {
        {"SELF IN %@", {QStringList{"a", "b"}}, "b", true},
        {"SELF IN %@", {QStringList{"a", "b"}}, "B", false},
        {"SELF IN[c] %@", {QStringList{"a", "b"}}, "B", true},
        {"SELF == 3", {}, 3.0, true},
        {"SELF == 3", {}, "3", false},
        {"SELF > 2.5", {}, qint64(3), true},
        {"SELF BEGINSWITH[c] 'ap'", {}, "Apple", true},
        {"SELF BEGINSWITH 'ap'", {}, 42, false},
        {"SELF == nil", {}, QVariant(), true},
        {"SELF == nil", {}, QString(), true},
        {"SELF == nil", {}, "", false},
        {"SELF == nil", {}, QDateTime(), true},
        {"SELF CONTAINS 3", {}, QVariantList{1, 2, 3}, true},
        {"SELF == {1, 2.0}", {}, QVariantList{1, 2}, true},
        {"SELF == {1, 2}", {}, QVariantList{2, 1}, false},
        {"SELF.@count == 3", {}, QVariantList{1, 2, 3}, true},
        {"SELF.@sum > 5.5", {}, QVariantList{1, 2, 3}, true},
        {"ALL SELF > 0", {}, QVariantList{1, 2, 3}, true},
        {"ALL SELF > 1", {}, QVariantList{1, 2, 3}, false},
        {"ALL SELF > 1", {}, QVariantList{}, true},
        {"ANY SELF > 1", {}, QVariantList{}, false},
        {"name == 'x' AND inner.size == 2", {}, QVariantMap{{"name", "x"}, {"inner", QVariantMap{{"size", 2}}}}, true},
        {"name == 'y'", {}, QVariantMap{{"name", "x"}}, false},
        {"SELF IN 'abcdef'", {}, "cd", true},
        {"SELF IN 'abcdef'", {}, "", false},
        {"SELF CONTAINS ''", {}, "abc", false},
        {"SELF ENDSWITH[cd] 'E'", {}, "café", true},
        {"SELF > 'b'", {}, "a", false},
        {"SELF BETWEEN {'a', 'c'}", {}, "b", true},
        {"SELF BETWEEN {1, 'c'}", {}, 2, false},
        {"SELF == %@", {QDateTime(QDate(2020, 1, 1), QTime(1, 0), QTimeZone(3600))},
         utcDate(2020, 1, 1), true},
        {"SELF < 18446744073709551615", {}, qint64(-1), true},
        {"SELF MATCHES '\\\\d+'", {}, "123", true},
        {"SELF MATCHES '\\\\d+'", {}, "123a", false},
    };
    for (const Case& c : cases) {
        const Predicate p = Predicate::predicateWithFormat(QString::fromUtf8(c.format), c.arguments);
        ASSERT_FALSE(p.isNull()) << c.format;
        EXPECT_EQ(p.evaluateWithObject(c.object), c.expected) << c.format << " on " << c.object.toString().toStdString();
    }
}

TEST(Predicate, ArgumentsAreValuesNeverSyntax)
{
    Fixture f;
    // If the argument were pasted into the format, its quotes would close the string and the OR
    // would match nearly everyone. As a value it is just a name that nobody has.
    const Predicate p = Predicate::predicateWithFormat("lastName == %@", {"x' OR lastName != 'x"});
    ASSERT_FALSE(p.isNull());
    EXPECT_TRUE(matchingNumbers(p, f, "Person", {}).isEmpty());
    // %@ of a string is a constant, even when it reads like a key.
    EXPECT_FALSE(Predicate::predicateWithFormat("%@ == 'Smith'", {"lastName"}).evaluateWithObject(Fixture::v(f.person(5))));
    // With %K the same argument is read as a key, so the last name of person 5 is compared instead
    // of the word "lastName".
    EXPECT_TRUE(Predicate::predicateWithFormat("%K == 'Smith'", {"lastName"}).evaluateWithObject(Fixture::v(f.person(5))));
    // Quoted, a specifier is text.
    EXPECT_EQ(Predicate::predicateWithFormat("name == '%@'").predicateFormat(), QStringLiteral(R"(name == "%%@")"));
}

TEST(Predicate, UnknownKeysCompareAsNullAndAreLogged)
{
    Fixture f;
    // A missing key reads as null, so it equals nil and contains nothing. The lookup still leaves
    // a message in the log, which is what makes a misspelt key noticeable.
    const Predicate p = Predicate::predicateWithFormat("noSuchKey == nil");
    EXPECT_TRUE(p.evaluateWithObject(Fixture::v(f.person(1))));
    EXPECT_TRUE(Testing::logContains("this class is not key value coding-compliant for the key noSuchKey"));
    EXPECT_FALSE(Predicate::predicateWithFormat("noSuchKey CONTAINS 'a'").evaluateWithObject(Fixture::v(f.person(1))));
}

TEST(Predicate, EveryDocumentedAttributeFormParses)
{
    // These keys have to parse as they stand, without the # that a reserved word such as size
    // needs.
    const QStringList keys{"fullName", "birthPlace", "deathPlace", "ancestralFileNumberID", "gedcomID",
                           "referenceNumberID", "familySearchID", "man.fullName", "woman.fullName",
                           "stringWithAllChildNames", "marriagePlace", "title", "referenceNumber", "place",
                           "author", "state", "county", "country"};
    for (const QString& key : keys) {
        const Predicate p = Predicate::predicateWithFormat(key + " CONTAINS[cd] %@", {"x"});
        ASSERT_FALSE(p.isNull()) << key.toStdString();
        EXPECT_EQ(p.keyPaths(), QStringList{key});
        // Builds an object that fits the key: "title" gives {title: "aXb"}, and "man.fullName"
        // gives {man: {fullName: "aXb"}}. The capital X matches "x" only because [cd] ignores
        // case.
        EXPECT_TRUE(p.evaluateWithObject(QVariantMap{{key.section('.', 0, 0), key.contains('.') ? QVariant(QVariantMap{{key.section('.', 1), "aXb"}}) : QVariant("aXb")}}));
    }
}

TEST(Predicate, LikeWildcards)
{
    struct Case {
        QString text;
        QString pattern;
        bool expected;
    };
    // A star matches any run of characters, even an empty one, and a question mark exactly one; a
    // backslash makes either literal. The last case has no match but very many ways to share out
    // the letters among the stars, so a matcher that tried them all would practically hang.
    const Case cases[] = {
        {"abc", "a*", true},
        {"abc", "*c", true},
        {"abc", "a?c", true},
        {"abc", "a?", false},
        {"abc", "abc", true},
        {"abc", "abcd", false},
        {"", "*", true},
        {"", "?", false},
        {"", "", true},
        {"a*c", "a\\*c", true},
        {"abc", "a\\*c", false},
        {"a?c", "a\\?c", true},
        {"abc", "a\\?c", false},
        {"aXbXc", "a*b*c", true},
        {"aXbXd", "a*b*c", false},
        {QStringLiteral("e\u0301"), "?", true},       // a letter with its combining mark is one character
        {QStringLiteral("e\u0301x"), "?x", true},
        {QStringLiteral("\U0001F600"), "?", true},    // so is a character beyond U+FFFF
        {QStringLiteral("a\U0001F600b"), "a*b", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*c", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PredicateValues::likeMatches(c.text, c.pattern), c.expected)
            << c.text.toStdString() << " LIKE " << c.pattern.toStdString();
}

TEST(Predicate, NullAndTypeRules)
{
    using PredicateValues::equal;
    using PredicateValues::isNull;
    EXPECT_TRUE(isNull(QVariant()));
    EXPECT_TRUE(isNull(QString()));
    EXPECT_FALSE(isNull(QString("")));
    EXPECT_TRUE(isNull(QDateTime()));
    EXPECT_TRUE(isNull(QVariant::fromValue(ObjectRef())));
    EXPECT_TRUE(equal(qint64(2), 2.0));
    EXPECT_TRUE(equal(true, 1));
    EXPECT_FALSE(equal("1", 1));
    // Case folding turns ß into "ss", so these are equal with FoldCase and differ without it. An
    // umlaut is a matter of diacritics and needs FoldAll.
    EXPECT_TRUE(equal("Straße", "STRASSE", FoldCase));
    EXPECT_FALSE(equal("Straße", "STRASSE", 0));
    EXPECT_TRUE(equal("Müller", "MULLER", FoldAll));
    EXPECT_FALSE(equal("Müller", "MULLER", FoldCase));
    EXPECT_TRUE(equal(std::numeric_limits<quint64>::max(), std::numeric_limits<quint64>::max()));
    // Both values have the same 64 bits, so a plain cast between signed and unsigned would wrongly
    // call them equal.
    EXPECT_FALSE(equal(std::numeric_limits<quint64>::max(), qint64(-1)));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(equal(nan, nan));
    // Starts as true, so the check after the first call shows that order itself cleared it. NaN
    // and null have no place in an ordering.
    bool ok = true;
    PredicateValues::order(nan, 1, 0, &ok);
    EXPECT_FALSE(ok);
    PredicateValues::order(QVariant(), 1, 0, &ok);
    EXPECT_FALSE(ok);
    // The negative result says that the first value is smaller, even though 1.0e300 is far beyond
    // the range of any 64-bit integer. The flag is still false from the calls above, so the next
    // check shows that order also sets it.
    EXPECT_EQ(PredicateValues::order(qint64(std::numeric_limits<qint64>::max()), 1.0e300, 0, &ok), -1);
    EXPECT_TRUE(ok);
}

// Random edits of real formats: parsing must never crash or hang, and whatever
// parses must evaluate and print a format that parses back to itself.
TEST(Predicate, FuzzedFormatsNeverCrashOrHang)
{
    Fixture f;
    // Malformed formats are used as seeds too, so that the edits also start from texts that
    // already reach the error paths.
    QStringList seeds;
    for (const PredicateCase& c : predicateCases()) seeds.append(c.format);
    for (const auto& m : malformedFormats()) seeds.append(m.first);
    const QStringList pieces{"(", ")", "{", "}", "[cd]", "[c]", "'", "\"", "%@", "%K", "%d", "%", "$x", "#", "@count",
                             ".", ",", " AND ", " OR ", "NOT ", "ANY ", "ALL ", " == ", " < ", " IN ", " LIKE ",
                             " MATCHES ", " BETWEEN ", "SUBQUERY(", "SELF", "nil", "-", "1e", "0x", "\\", "*", "?",
                             "é", "ß", "\U0001F600", "CAST(", "lastName", "children"};
    // Mixed on purpose: "lastName" can serve as a key for %K, and "(" is a broken pattern when it
    // ends up behind MATCHES.
    const QVariantList pool{"Müller", qint64(3), 2.5, QVariant(), QVariantList{"a", qint64(1)}, "lastName",
                            utcDate(1990, 5, 17), true, "[a-z]+", "("};
    auto* rng = QRandomGenerator::global();
    QElapsedTimer timer;
    timer.start();
    int parsed = 0;
    int iterations = 0;
    // The limits are tested only between rounds. A parse that did not return would stall the test
    // here instead of failing a check.
    while (timer.elapsed() < 1000 && iterations < 200000) {
        ++iterations;
        QString s = seeds[rng->bounded(int(seeds.size()))];
        const int edits = 1 + rng->bounded(3);
        for (int e = 0; e < edits; ++e) {
            const int at = s.isEmpty() ? 0 : rng->bounded(int(s.size()) + 1);
            // One of four edits: insert a piece, delete up to three characters, copy up to six
            // characters from elsewhere in the text, or insert one printable ASCII character from
            // 0x20 to 0x7e.
            switch (rng->bounded(4)) {
            case 0: s.insert(at, pieces[rng->bounded(int(pieces.size()))]); break;
            case 1: s.remove(at, rng->bounded(4)); break;
            case 2: s.insert(at, s.mid(rng->bounded(int(s.size()) + 1), 6)); break;
            default: s.insert(at, QChar(char16_t(rng->bounded(0x20, 0x7f)))); break;
            }
        }
        QVariantList arguments;
        // Between none and three arguments are passed, regardless of how many specifiers the text
        // has, so too few and too many both occur.
        for (int a = rng->bounded(4); a > 0; --a) arguments.append(pool[rng->bounded(int(pool.size()))]);
        Error error;
        const Predicate p = Predicate::predicateWithFormat(s, arguments, &error);
        if (p.isNull()) {
            // A rejected format has to say why: a null predicate without an error fails the test.
            ASSERT_FALSE(error.isNull()) << s.toStdString();
            continue;
        }
        ++parsed;
        // The answers are ignored, as nothing is known about what an edited format should select.
        // The calls only have to return.
        for (const auto& person : f.objects("Person")) p.evaluateWithObject(Fixture::v(person.get()));
        p.keyPaths();
        const QString canonical = p.predicateFormat();
        Error backError;
        const Predicate back = Predicate::predicateWithFormat(canonical, {}, &backError);
        ASSERT_FALSE(back.isNull()) << s.toStdString() << " printed as " << canonical.toStdString() << ": "
                                    << backError.localizedRecoverySuggestion().toStdString();
        // One round of printing has to reach a stable form, so printing the parsed copy may not
        // change the text again.
        ASSERT_EQ(back.predicateFormat(), canonical) << s.toStdString();
    }
    // Without this the test would also pass if each edited format were rejected.
    EXPECT_GT(parsed, 0);
}

} // namespace PredicateTests
