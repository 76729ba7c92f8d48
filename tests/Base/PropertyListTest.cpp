/*
 * Pins down how PropertyList turns variants into tagged JSON and back, and the error texts it
 * gives when it refuses. The tests are table driven: a local Case struct pairs an input with its
 * expected form or message, and one loop takes each row through the calls under test, with
 * SCOPED_TRACE naming the row that failed. Accepted values are compared with
 * Testing::sameTypedValue, so the rows spell out exact types such as qint64. The helpers at the
 * top parse and print single JSON values and build deep nesting; the tests share nothing else and
 * can run in any order.
 */
#include "Platform/Base/Object.h"
#include "Platform/Base/PropertyList.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointF>
#include <QTimeZone>
#include <QUrl>
#include <QVariantHash>
#include <cmath>
#include <gtest/gtest.h>
#include <iomanip>
#include <limits>
#include <memory>
#include <vector>

using namespace Platform;

namespace {

// Wraps the text in brackets and returns element 0, because a JSON document parsed on its own may
// not be a bare value in older parsers; "bare" becomes ["bare"]. Bad JSON in a row is reported
// with its text, but the function still returns: the array is then empty and at(0) gives an
// undefined value.
QJsonValue plJson(const char* text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text + "]", &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return document.array().at(0);
}

// Prints inside a one-element array, since QJsonDocument holds only an object or an array at the
// top. QJsonObject keeps its keys sorted, so the order in which a row writes its members has no
// effect on the text.
QString plText(const QJsonValue& value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// A list nested `levels` containers deep, holding true innermost.
QVariant plNestedList(int levels)
{
    // Starts from the leaf and adds one list per turn: 0 levels gives a bare true, 2 levels gives
    // [[true]].
    QVariant value = true;
    for (int i = 0; i < levels; ++i) value = QVariantList{value};
    return value;
}

// The encoded counterpart of plNestedList, built as text so that depths the encoder refuses can
// still be given to the decoder. One level yields {"array":[{"bool":true}]}. Each level costs two
// JSON containers, an object and an array, so the parser sees about twice the depth asked for.
QByteArray plNestedJson(int levels)
{
    QByteArray json;
    for (int i = 0; i < levels; ++i) json += R"({"array":[)";
    json += R"({"bool":true})";
    for (int i = 0; i < levels; ++i) json += "]}";
    return json;
}

} // namespace

// Every kind: what it is encoded as (the settings file's form, byte for byte
// as JSON) and what comes back. Files written earlier hold exactly these forms.
TEST(PropertyList, EveryKindEncodesToItsTaggedFormAndComesBackAsStored)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const float floatInf = std::numeric_limits<float>::infinity();
    // The same instant as utc below: 18:00 at 3600 seconds east of UTC is 17:00 UTC. The date row
    // passes this one in and expects the other back, milliseconds included.
    const QDateTime withOffset(QDate(2026, 12, 14), QTime(18, 0, 0, 123), QTimeZone(3600));
    const QDateTime utc(QDate(2026, 12, 14), QTime(17, 0, 0, 123), QTimeZone::utc());
    // One value followed in both directions: input is what a caller passes, json its tagged form,
    // and stored what both normalized and decoding must yield. The last differs from input where
    // the codec settles on one type, as when short(-7) returns as qint64(-7).
    struct Case {
        const char* name;
        QVariant input;
        const char* json;
        QVariant stored;
    };
    // Integers travel as strings, so 9223372036854775807 keeps its last digit, which a double
    // would round to ...808. A quint64 becomes qint64 when it fits, as 5 does, and keeps its type
    // above that range. Float has its own tag, so 0.1f returns as a float and not as a double.
    // JSON has no number for nan or the infinities, hence their string forms. The data row gives
    // its length, 4, because the bytes contain zeros that would otherwise end the literal.
    const std::vector<Case> cases = {
        {"true", true, R"({"bool":true})", true},
        {"false", false, R"({"bool":false})", false},
        {"int", 42, R"({"integer":"42"})", qint64(42)},
        {"short", short(-7), R"({"integer":"-7"})", qint64(-7)},
        {"uint", 4000000000u, R"({"integer":"4000000000"})", qint64(4000000000)},
        {"small quint64", quint64(5), R"({"integer":"5"})", qint64(5)},
        {"int64 max", std::numeric_limits<qint64>::max(), R"({"integer":"9223372036854775807"})",
         std::numeric_limits<qint64>::max()},
        {"int64 min", std::numeric_limits<qint64>::min(), R"({"integer":"-9223372036854775808"})",
         std::numeric_limits<qint64>::min()},
        {"quint64 max", std::numeric_limits<quint64>::max(), R"({"integer":"18446744073709551615"})",
         std::numeric_limits<quint64>::max()},
        {"0.1", 0.1, R"({"real":0.1})", 0.1},
        {"one third", 1.0 / 3, R"({"real":0.3333333333333333})", 1.0 / 3},
        {"-1e300", -1e300, R"({"real":-1e+300})", -1e300},
        {"denormal", 5e-324, R"({"real":5e-324})", 5e-324},
        {"2^63 as double", 9223372036854775808.0, R"({"real":9.223372036854776e+18})", 9223372036854775808.0},
        {"negative zero", -0.0, R"({"real":"-0"})", -0.0},
        {"nan", nan, R"({"real":"nan"})", nan},
        {"inf", inf, R"({"real":"inf"})", inf},
        {"-inf", -inf, R"({"real":"-inf"})", -inf},
        {"float", 0.1f, R"({"float":0.1})", 0.1f},
        {"float max", std::numeric_limits<float>::max(), R"({"float":3.4028235e+38})", std::numeric_limits<float>::max()},
        {"float -0", -0.0f, R"({"float":"-0"})", -0.0f},
        {"float -inf", -floatInf, R"({"float":"-inf"})", -floatInf},
        {"string", QStringLiteral("Åsa \"Ö\" \\ ✓ 𝄞"), R"({"string":"Åsa \"Ö\" \\ ✓ 𝄞"})",
         QStringLiteral("Åsa \"Ö\" \\ ✓ 𝄞")},
        {"null string", QString(), R"({"string":""})", QStringLiteral("")},
        {"date with offset", withOffset, R"({"date":"2026-12-14T17:00:00.123Z"})", utc},
        {"data", QByteArray("\0a\0\xff", 4), R"({"data":"AGEA/w=="})", QByteArray("\0a\0\xff", 4)},
        {"null data", QByteArray(), R"({"data":""})", QByteArray("")},
        {"string list", QStringList{QStringLiteral("a"), QString()}, R"({"array":[{"string":"a"},{"string":""}]})",
         QVariantList{QStringLiteral("a"), QStringLiteral("")}},
        {"hash", QVariantHash{{QStringLiteral("k"), 1}}, R"({"dict":{"k":{"integer":"1"}}})",
         QVariantMap{{QStringLiteral("k"), qint64(1)}}},
        {"empty containers", QVariantList{QVariantList{}, QVariantMap{}}, R"({"array":[{"array":[]},{"dict":{}}]})",
         QVariantList{QVariantList{}, QVariantMap{}}},
        {"nested, unicode keys",
         QVariantMap{{QStringLiteral("Ålesund ✓"), QVariantList{1, QVariantMap{{QStringLiteral(""), 2.5f}}}},
                     {QStringLiteral("\"quoted\""), QVariantMap{}}},
         R"({"dict":{"Ålesund ✓":{"array":[{"integer":"1"},{"dict":{"":{"float":2.5}}}]},"\"quoted\"":{"dict":{}}}})",
         QVariantMap{{QStringLiteral("Ålesund ✓"), QVariantList{qint64(1), QVariantMap{{QStringLiteral(""), 2.5f}}}},
                     {QStringLiteral("\"quoted\""), QVariantMap{}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        const QJsonValue encoded = PropertyList::encode(c.input, &why);
        // Undefined is how encode reports a refusal. ASSERT leaves the whole test here, so the
        // rows after a refused one are not run.
        ASSERT_FALSE(encoded.isUndefined()) << why.toStdString();
        // The expected literal is parsed and printed again, which gives both sides the same number
        // format and key order; a difference that remains is one of content.
        EXPECT_EQ(plText(encoded), plText(plJson(c.json)));
        EXPECT_TRUE(Testing::sameTypedValue(PropertyList::normalized(c.input), c.stored)) << "normalized";

        QString problem;
        // Decodes the row's own literal instead of the value just encoded, so matching mistakes in
        // encode and decode cannot cancel out. The check after it covers the full round trip
        // through a document.
        EXPECT_TRUE(Testing::sameTypedValue(PropertyList::decode(plJson(c.json), &problem), c.stored)) << problem.toStdString();
        EXPECT_TRUE(Testing::sameTypedValue(PropertyList::decodeDocument(PropertyList::encodeDocument(c.input), &problem), c.stored))
            << "document: " << problem.toStdString();
    }
}

// The decoder accepts more spellings than the encoder writes, so these rows run in one direction
// only. Narrowing what decode takes would make data in these forms unreadable.
TEST(PropertyList, FormsOlderWritersProducedStillDecode)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        const char* json;
        QVariant decoded;
    };
    // The tag decides the type, not the look of the number: 5 under real must return as the double
    // 5.0. 9223372036854775808 is 2^63, one past the qint64 maximum, so it decodes to quint64. An
    // offset is folded into UTC, which turns 04:04:05.500+01:00 into 03:04:05.500.
    const std::vector<Case> cases = {
        {"+inf", R"({"real":"+inf"})", inf},
        {"+inf as float", R"({"float":"+inf"})", std::numeric_limits<float>::infinity()},
        {"unsigned beyond int64", R"({"integer":"9223372036854775808"})", quint64(9223372036854775808ull)},
        {"integral real", R"({"real":5})", 5.0},
        {"date without milliseconds", R"({"date":"2001-01-02T03:04:05Z"})",
         QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5), QTimeZone::utc())},
        {"date with an offset", R"({"date":"2001-01-02T04:04:05.500+01:00"})",
         QDateTime(QDate(2001, 1, 2), QTime(3, 4, 5, 500), QTimeZone::utc())},
        {"a pasteboard's dict", R"({"dict":{"ids":{"array":[{"integer":"1"},{"real":"+inf"}]}}})",
         QVariantMap{{QStringLiteral("ids"), QVariantList{qint64(1), inf}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString problem;
        EXPECT_TRUE(Testing::sameTypedValue(PropertyList::decode(plJson(c.json), &problem), c.decoded)) << problem.toStdString();
    }
    // As a whole document, as pasteboards and tree files hold it; encoding again writes today's form.
    const QVariant old = PropertyList::decodeDocument(R"({"orvanta.plist":1,"root":{"real":"+inf"}})");
    EXPECT_TRUE(Testing::sameTypedValue(old, inf));
    // Compared as raw bytes, so this also fixes the layout around the value: marker member first,
    // then root, with no spaces.
    EXPECT_EQ(PropertyList::encodeDocument(old), QByteArray(R"({"orvanta.plist":1,"root":{"real":"inf"}})"));
}

// A refusal is an invalid QVariant together with a text in problem. Rows match only a fragment of
// it, except that some include the place: [1] is a list index and ["people"] a dict key, written
// from the outermost container inwards.
TEST(PropertyList, MalformedInputGivesAnErrorNamingWhere)
{
    struct Case {
        const char* json;
        const char* problem; // a part of the error text
    };
    // A bare string, an empty object and an object with two members all get the same message,
    // since none has exactly one tag. The integer rows sit just outside both ends:
    // 18446744073709551616 is 2^64, one above the quint64 maximum, and -9223372036854775809 is one
    // below the qint64 minimum. 1e39 is a valid double but exceeds the float maximum of about
    // 3.4e38.
    const std::vector<Case> cases = {
        {R"("bare")", "not a tagged value"},
        {R"({})", "not a tagged value"},
        {R"({"string":"x","bool":true})", "not a tagged value"},
        {R"({"url":"https://example.org"})", "unknown tag \"url\""},
        {R"({"bool":"yes"})", "bad \"bool\" value"},
        {R"({"integer":3})", "bad \"integer\" value"},
        {R"({"integer":"3.5"})", "bad \"integer\" value"},
        {R"({"integer":"18446744073709551616"})", "bad \"integer\" value"},
        {R"({"integer":"-9223372036854775809"})", "bad \"integer\" value"},
        {R"({"real":"huge"})", "bad \"real\" value"},
        {R"({"real":true})", "bad \"real\" value"},
        {R"({"float":1e39})", "out of float range"},
        {R"({"string":5})", "bad \"string\" value"},
        {R"({"data":"@@@"})", "bad \"data\" value"},
        {R"({"data":5})", "bad \"data\" value"},
        {R"({"date":"yesterday"})", "bad \"date\" value"},
        {R"({"date":0})", "bad \"date\" value"},
        {R"({"array":{}})", "bad \"array\" value"},
        {R"({"dict":[]})", "bad \"dict\" value"},
        {R"({"array":[{"string":"ok"},5]})", "not a tagged value (an object with exactly one member) (at [1])"},
        {R"({"dict":{"people":{"array":[{"bool":true},{"colour":"red"}]}}})", "unknown tag \"colour\" (at [\"people\"][1])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        QString problem;
        EXPECT_FALSE(PropertyList::decode(plJson(c.json), &problem).isValid());
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << problem.toStdString();
    }

    // The document around the value.
    const std::vector<QByteArray> documents = {
        "",
        "not json",
        R"({"root":{"string":"x"}})",
        R"({"orvanta.plist":2,"root":{"string":"x"}})",
        R"({"orvanta.plist":1})",
        R"({"orvanta.plist":1,"root":{"integer":3}})",
    };
    // Only the presence of a message is checked here, not its wording.
    for (const QByteArray& document : documents) {
        SCOPED_TRACE(document.toStdString());
        QString problem;
        EXPECT_FALSE(PropertyList::decodeDocument(document, &problem).isValid());
        EXPECT_FALSE(problem.isEmpty());
    }
}

TEST(PropertyList, NonPropertyListValuesAreRefusedNamingWhere)
{
    // Both objects must outlive the table: the variant made from &qobject holds a plain pointer.
    const auto object = make<Object>();
    QObject qobject;
    struct Case {
        const char* name;
        QVariant value;
        const char* why;
    };
    // The type alone does not decide. A QDateTime is refused when it is invalid or when its year
    // needs five digits, 10000 being the first. One bad element refuses the whole container, and
    // the path leads to that element.
    const std::vector<Case> cases = {
        {"absent", QVariant(), "a null value"},
        {"object", toVariant(object), "not a property-list type"},
        {"QObject", QVariant::fromValue(&qobject), "not a property-list type"},
        {"URL", QUrl(QStringLiteral("https://example.org/")), "a QUrl, not a property-list type"},
        {"point", QPointF(1, 2), "a QPointF, not a property-list type"},
        {"invalid date", QDateTime(), "an invalid date"},
        {"year 10000", QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc()), "outside the years 1 to 9999"},
        {"absent element in a list", QVariantList{1, QVariant()}, "a null value (at [1])"},
        {"point deep in a hash", QVariantHash{{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), QPointF()}}}},
         "not a property-list type (at [\"a\"][\"b\"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        // Each entry point has its own sign of failure: an invalid QVariant from normalized, an
        // undefined QJsonValue from encode, empty bytes from encodeDocument.
        EXPECT_FALSE(PropertyList::normalized(c.value, &why).isValid());
        EXPECT_TRUE(why.contains(QString::fromUtf8(c.why))) << why.toStdString();
        // Without this, the text left by normalized would satisfy the check on encode's message.
        why.clear();
        EXPECT_TRUE(PropertyList::encode(c.value, &why).isUndefined());
        EXPECT_FALSE(why.isEmpty());
        EXPECT_TRUE(PropertyList::encodeDocument(c.value).isEmpty());
    }

    // The settings refuse what a signed 64-bit integer cannot hold; elsewhere it is kept.
    const QVariant big = QVariantList{std::numeric_limits<quint64>::max()};
    QString why;
    // The value is 2^64 - 1. Only the Refused mode turns it down; the default keeps it as quint64,
    // as the last check shows.
    EXPECT_FALSE(PropertyList::normalized(big, &why, PropertyList::LargeUnsigned::Refused).isValid());
    EXPECT_TRUE(why.contains(QStringLiteral("beyond the 64-bit signed range (at [0])"))) << why.toStdString();
    EXPECT_TRUE(Testing::sameTypedValue(PropertyList::normalized(big), QVariantList{std::numeric_limits<quint64>::max()}));
}

// A level is one container, and the leaf does not count: maxDepth lists around true pass, one more
// list is refused. Encoder and decoder share the limit, so a value written at the limit can be
// read again.
TEST(PropertyList, NestingBeyondTheLimitIsRefusedBothWays)
{
    QString problem;
    // Exactly at the limit is fine both ways.
    const QVariant deepest = plNestedList(PropertyList::maxDepth);
    const QByteArray document = PropertyList::encodeDocument(deepest, &problem);
    ASSERT_FALSE(document.isEmpty()) << problem.toStdString();
    EXPECT_TRUE(Testing::sameTypedValue(PropertyList::decodeDocument(document, &problem), deepest)) << problem.toStdString();

    // One level more is refused, with a short error text however deep the input.
    for (const QVariant& tooDeep : {plNestedList(PropertyList::maxDepth + 1), plNestedList(5000)}) {
        problem.clear();
        EXPECT_TRUE(PropertyList::encode(tooDeep, &problem).isUndefined());
        EXPECT_TRUE(problem.contains(QStringLiteral("nested deeper than 256 levels"))) << problem.toStdString();
        // A path of 257 steps written as [0] would alone take 771 characters, so staying below 200
        // means the message cannot spell out the full path.
        EXPECT_LT(problem.size(), 200);
    }
    // With the leaf's object and the document's own, 400 levels make 802 nested JSON containers.
    // The message expected is the codec's own, so these depths have to get past the JSON parser
    // first.
    for (int levels : {PropertyList::maxDepth + 1, 400}) {
        SCOPED_TRACE(levels);
        problem.clear();
        const QByteArray json = R"({"orvanta.plist":1,"root":)" + plNestedJson(levels) + "}";
        EXPECT_FALSE(PropertyList::decodeDocument(json, &problem).isValid());
        EXPECT_TRUE(problem.contains(QStringLiteral("nested deeper than 256 levels"))) << problem.toStdString();
        EXPECT_LT(problem.size(), 200);
    }
    // Beyond what the JSON parser takes: refused there, without recursion here.
    problem.clear();
    EXPECT_FALSE(PropertyList::decodeDocument(R"({"orvanta.plist":1,"root":)" + plNestedJson(100000) + "}", &problem).isValid());
    EXPECT_FALSE(problem.isEmpty());
}
