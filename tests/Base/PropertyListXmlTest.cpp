/*
 * Checks how XML property lists are read: which variants the elements become, what is refused, and
 * how limits and file errors are reported. Most tests wrap a fragment with plist() and pass it to
 * readXml, which signals a refusal with an invalid QVariant and a problem text. The last test uses
 * readXmlFile, where failures arrive as an Error with domain, code and path. It creates its files
 * under Testing::testRoot(), and some of its later steps depend on files made by earlier ones.
 */
#include "Platform/Base/Error.h"
#include "Platform/Base/PropertyList.h"
#include "support/TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <limits>

using namespace Platform;

namespace PropertyListXmlTestDetail {

// Completes a fragment with the XML declaration, a DOCTYPE and the root element. Tests that expect
// success through it also show that a plain DOCTYPE is accepted, unlike one that declares
// entities.
QByteArray plist(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist SYSTEM \"plist.dtd\">\n"
           "<plist version=\"1.0\">\n"
        + body + "\n</plist>\n";
}

// Nests the given number of array elements around a single true. The result has no plist element
// around it, which works because readXml also takes a bare value.
QByteArray nestedArrays(int levels)
{
    return QByteArray("<array>").repeated(levels) + "<true/>" + QByteArray("</array>").repeated(levels);
}

// Returns the full path once the bytes are on disk: the local QFile closes, and so flushes, when
// it goes out of scope. Opening with WriteOnly alone truncates, so a second call with the same
// name replaces the content.
QString writeFile(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(Testing::testRoot()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace PropertyListXmlTestDetail

using namespace PropertyListXmlTestDetail;

TEST(PropertyListXml, ReadsEveryKindNestedAsAnAlbumFileHoldsThem)
{
    // The data element is split over indented lines; with the white space dropped, AAEC/w== gives
    // the bytes 00 01 02 ff. 0x1F is read as hexadecimal, 31, and 18446744073709551615 lies beyond
    // qint64, so it must come back as quint64. The empty string and the empty dict have to appear
    // in the result as empty values, not go missing.
    const QByteArray xml = plist(R"(<dict>
  <key>List of Albums</key>
  <array>
    <dict><key>AlbumName</key><string>Summer &amp; Winter</string>
          <key>KeyList</key><array><string>7</string><string>9</string></array></dict>
  </array>
  <!-- a comment between entries -->
  <key>Master Image List</key>
  <dict>
    <key>7</key>
    <dict><key>Caption</key><string><![CDATA[<Grandma>]]></string>
          <key>DateAsTimerInterval</key><real>-86400.5</real>
          <key>Count</key><integer>-42</integer>
          <key>Huge</key><integer>18446744073709551615</integer>
          <key>Hex</key><integer>0x1F</integer>
          <key>Shown</key><true/><key>Hidden</key><false/>
          <key>Taken</key><date>2001-01-01T00:00:00Z</date>
          <key>Thumb</key><data>
            AAEC
            /w==
          </data>
          <key>Empty</key><string></string>
          <key>NoDict</key><dict/></dict>
  </dict>
</dict>)");
    QString problem;
    const QVariant value = PropertyList::readXml(xml, &problem);
    ASSERT_TRUE(value.isValid()) << problem.toStdString();

    // Integers are spelled qint64 because the comparison is typed. The byte array needs its
    // length, 4, since its first byte is zero and would end the literal at once.
    const QVariantMap photo{
        {"Caption", QStringLiteral("<Grandma>")},
        {"DateAsTimerInterval", -86400.5},
        {"Count", qint64(-42)},
        {"Huge", std::numeric_limits<quint64>::max()},
        {"Hex", qint64(31)},
        {"Shown", true},
        {"Hidden", false},
        {"Taken", QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC)},
        {"Thumb", QByteArray("\x00\x01\x02\xff", 4)},
        {"Empty", QStringLiteral("")},
        {"NoDict", QVariantMap()},
    };
    const QVariantMap expected{
        {"List of Albums",
         QVariantList{QVariantMap{{"AlbumName", QStringLiteral("Summer & Winter")},
                                  {"KeyList", QVariantList{QStringLiteral("7"), QStringLiteral("9")}}}}},
        {"Master Image List", QVariantMap{{"7", photo}}},
    };
    EXPECT_TRUE(Testing::sameTypedValue(value, expected));
}

TEST(PropertyListXml, TakesABareValueAndTheNonFiniteReals)
{
    EXPECT_TRUE(Testing::sameTypedValue(PropertyList::readXml("<string>bare</string>"), QStringLiteral("bare")));
    // NaN is not equal to itself, so it needs isnan. An invalid QVariant converts to 0, so a
    // refusal would fail this check and the two below as well.
    EXPECT_TRUE(std::isnan(PropertyList::readXml(plist("<real>nan</real>")).toDouble()));
    EXPECT_EQ(PropertyList::readXml(plist("<real>-inf</real>")).toDouble(), -std::numeric_limits<double>::infinity());
    // Blanks around the number are allowed and ignored.
    EXPECT_EQ(PropertyList::readXml(plist("<real> 2.5e3 </real>")).toDouble(), 2500.0);
}

TEST(PropertyListXml, RefusesMalformedListsNamingTheProblemAndThePlace)
{
    struct Case {
        const char* name;
        QByteArray xml;
        const char* problem;
    };
    // 2001-02-30T00:00:00Z has the right shape but names a day that does not exist, so matching
    // the pattern is not enough. The entity row must fail because of the declaration itself,
    // whatever the entity would expand to. In the last row the path mixes both kinds of step: key
    // L, element 0, key K, element 0.
    const Case cases[] = {
        {"not well-formed", plist("<dict><key>a</key><string>x</dict>"), "malformed XML"},
        {"truncated", "<plist><array><string>x</string>", "malformed XML"},
        {"empty document", "", "malformed XML"},
        {"unknown element", plist("<array><true/><url>x</url></array>"), "unknown element <url> (at [1])"},
        {"key without value", plist("<dict><key>a</key></dict>"), "a key without a value (at [\"a\"])"},
        {"value where a key belongs", plist("<dict><string>a</string></dict>"), "<string> where a <key> belongs"},
        {"bad integer", plist("<dict><key>n</key><integer>12a</integer></dict>"),
         "\"12a\" is not an integer (at [\"n\"])"},
        {"integer below range", plist("<integer>-9223372036854775809</integer>"), "is not an integer"},
        {"bad real", plist("<real>1,5</real>"), "is not a real number"},
        {"bad date", plist("<date>2001-01-01 10:00</date>"), "is not a date"},
        {"impossible date", plist("<date>2001-02-30T00:00:00Z</date>"), "is not a date"},
        {"bad base64", plist("<data>@@@</data>"), "<data> is not base64"},
        {"text in a boolean", plist("<true>yes</true>"), "<true> holds text"},
        {"element in a string", plist("<string>a<b/></string>"), "<string> holds an element"},
        {"two values", plist("<true/><false/>"), "more than one value"},
        {"no value", plist(""), "holds no value"},
        {"stray text", plist("<array>word</array>"), "unexpected text"},
        {"entity declaration",
         "<?xml version=\"1.0\"?><!DOCTYPE plist [<!ENTITY a \"aaaaaaaa\">]><plist><string>&a;</string></plist>",
         "entity declarations are not accepted"},
        {"binary list", QByteArray("bplist00\xd1\x01\x02", 11), "binary property list"},
        {"deep path", plist("<dict><key>L</key><array><dict><key>K</key><array><integer>x</integer></array></dict></array></dict>"),
         "(at [\"L\"][0][\"K\"][0])"},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that a message from one row cannot satisfy the next.
        QString problem;
        EXPECT_FALSE(PropertyList::readXml(c.xml, &problem).isValid()) << c.name;
        EXPECT_TRUE(problem.contains(QString::fromUtf8(c.problem))) << c.name << ": " << problem.toStdString();
    }
}

TEST(PropertyListXml, LimitsOnSizeDepthAndValuesHoldAtTheirEdges)
{
    PropertyList::XmlLimits limits;
    limits.maxDepth = 8;
    QString problem;
    // The bound is inclusive and counts containers only: eight arrays around a true pass with
    // maxDepth 8, and nine are refused.
    EXPECT_TRUE(PropertyList::readXml(nestedArrays(8), &problem, limits).isValid()) << problem.toStdString();
    EXPECT_FALSE(PropertyList::readXml(nestedArrays(9), &problem, limits).isValid());
    EXPECT_TRUE(problem.contains("nested deeper than 8 levels")) << problem.toStdString();

    // A depth beyond the codec's own ceiling is held to that ceiling.
    limits.maxDepth = 100000;
    EXPECT_FALSE(PropertyList::readXml(nestedArrays(PropertyList::maxDepth + 1), &problem, limits).isValid());
    EXPECT_TRUE(problem.contains("nested deeper than")) << problem.toStdString();

    const QByteArray doc = plist("<string>abc</string>");
    // Back to the defaults, so the depth set above does not carry over into the size checks.
    limits = {};
    // Also inclusive: a document of exactly maxBytes passes, and lowering the limit by one byte
    // refuses the same document.
    limits.maxBytes = doc.size();
    EXPECT_TRUE(PropertyList::readXml(doc, &problem, limits).isValid());
    limits.maxBytes = doc.size() - 1;
    EXPECT_FALSE(PropertyList::readXml(doc, &problem, limits).isValid());
    EXPECT_TRUE(problem.contains(QStringLiteral("larger than %1 bytes").arg(doc.size() - 1))) << problem.toStdString();

    limits = {};
    limits.maxValues = 3; // the array and two strings
    EXPECT_TRUE(PropertyList::readXml(plist("<array><string/><string/></array>"), &problem, limits).isValid());
    // Containers count as values along with their elements, so one array and three strings make 4,
    // one over the limit.
    EXPECT_FALSE(PropertyList::readXml(plist("<array><string/><string/><string/></array>"), &problem, limits).isValid());
    EXPECT_TRUE(problem.contains("more than 3 values")) << problem.toStdString();
}

TEST(PropertyListXml, ReadingAFileGivesAnErrorNamingTheFile)
{
    // Used twice: read here with the default limits, then refused in the table under a limit of 16
    // bytes.
    const QString good = writeFile("Good.xml", plist("<dict><key>RootDirectory</key><string>~/Pictures/Lib</string></dict>"));
    Error error;
    EXPECT_EQ(PropertyList::readXmlFile(good, &error).toMap().value("RootDirectory").toString(), "~/Pictures/Lib");
    EXPECT_TRUE(error.isNull());

    struct Case {
        const char* name;
        QString path;
        PropertyList::XmlLimits limits;
        qint64 code;
        const char* reason;
    };
    PropertyList::XmlLimits small;
    small.maxBytes = 16;
    const QString pipe = QDir(Testing::testRoot()).filePath("Pipe.xml");
    // Opening a pipe for reading normally blocks until a writer appears, so a reader that opened
    // it before checking its type would hang this test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString device = QDir(Testing::testRoot()).filePath("Zero.xml");
    // A symbolic link, so the type that counts is the target's. /dev/zero supplies bytes without
    // end, and reading up to its end would never finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), device));
    // A folder gets the same code and reason as a path that does not exist. Building the table
    // also writes Broken.xml, which the check after the loop reads again.
    const Case cases[] = {
        {"missing", QDir(Testing::testRoot()).filePath("Missing.xml"), {}, FileReadNoSuchFileError, "no such file"},
        {"a folder", Testing::testRoot(), {}, FileReadNoSuchFileError, "no such file"},
        {"oversized", good, small, FileReadTooLargeError, "larger than 16 bytes"},
        {"malformed", writeFile("Broken.xml", plist("<dict><key>a</key></dict>")), {}, PropertyListReadCorruptError,
         "a key without a value"},
        // Neither waited on (the pipe has no writer) nor read without end.
        {"a pipe", pipe, {}, FileReadUnknownError, "is a pipe"},
        {"a link to a device", device, {}, FileReadUnknownError, "is a device"},
    };
    for (const Case& c : cases) {
        Error failure;
        EXPECT_FALSE(PropertyList::readXmlFile(c.path, &failure, c.limits).isValid()) << c.name;
        EXPECT_EQ(failure.domain(), CocoaErrorDomain) << c.name;
        EXPECT_EQ(failure.code(), c.code) << c.name;
        EXPECT_TRUE(failure.localizedDescription().contains(QString::fromUtf8(c.reason)))
            << c.name << ": " << failure.localizedDescription().toStdString();
        // The path is reported as the caller gave it: for the link to the device, that is the link
        // and not /dev/zero.
        EXPECT_EQ(failure.userInfo().value(FilePathErrorKey).toString(), c.path) << c.name;
    }
    Error broken;
    PropertyList::readXmlFile(QDir(Testing::testRoot()).filePath("Broken.xml"), &broken);
    // The opening quote directly before the name shows that the description carries the bare file
    // name, while the full path stays in userInfo.
    EXPECT_TRUE(broken.localizedDescription().contains(QStringLiteral("\u201cBroken.xml\u201d")));
}
