#include "Platform/Base/Error.h"
#include "Platform/UI/AttributedString.h"
#include "Platform/UI/Fonts.h"
#include "UI/RichTextSamples.h"

#include "support/TestSupport.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>
#include <QtEndian>
#include <gtest/gtest.h>

#include <array>

#include <zlib.h>

using namespace Platform;

namespace AttributedStringDataTestFile {

// Stored text made by hand: the header of the documented layout around body.
QByteArray wrap(const QByteArray& body, quint16 major = 1, quint16 minor = 0)
{
    QByteArray out("ORVATEXT");
    char word[4];
    qToBigEndian(major, word);
    qToBigEndian(minor, word + 2);
    out.append(word, 4);
    qToBigEndian(quint32(body.size()), word);
    out.append(word, 4);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    qToBigEndian(crc, word);
    out.append(word, 4);
    return out + body;
}

QByteArray cbor(const QCborValue& value)
{
    return value.toCbor();
}

// A list of runs, each start, length and attribute set. (Braces alone
// would copy a single inner list instead of nesting it.)
QCborArray runs(std::initializer_list<std::array<int, 3>> list)
{
    QCborArray result;
    for (const auto& run : list) result.append(QCborArray{run[0], run[1], run[2]});
    return result;
}

// A body of "abc" whose first two characters carry one attribute set.
QByteArray bodyWithAttributes(const QCborMap& attributes, const QCborArray& runs = AttributedStringDataTestFile::runs({{0, 2, 0}}))
{
    QCborMap body;
    body.insert(QStringLiteral("text"), QStringLiteral("abc"));
    body.insert(QStringLiteral("attributes"), QCborArray{attributes});
    body.insert(QStringLiteral("runs"), runs);
    return cbor(body);
}

QCborMap map(std::initializer_list<std::pair<QString, QCborValue>> entries)
{
    QCborMap result;
    for (const auto& [key, value] : entries) result.insert(key, value);
    return result;
}

} // namespace AttributedStringDataTestFile

using namespace AttributedStringDataTestFile;

TEST(AttributedStringData, EveryAttributeComesBackEqual)
{
    const AttributedString samples[] = {
        RichTextSamples::richSample(),
        AttributedString(),
        AttributedString(QStringLiteral("no attributes at all")),
    };
    for (const AttributedString& original : samples) {
        SCOPED_TRACE(original.string().toStdString());
        const QByteArray data = original.dataRepresentation();
        // The documented header: magic, major 1, minor 0.
        EXPECT_TRUE(data.startsWith(QByteArrayLiteral("ORVATEXT\x00\x01\x00\x00")));
        Error error;
        const std::optional<AttributedString> read = AttributedString::fromData(data, &error);
        ASSERT_TRUE(read.has_value()) << error.localizedFailureReason().toStdString();
        EXPECT_TRUE(error.isNull());
        EXPECT_EQ(*read, original);
    }
}

TEST(AttributedStringData, CellsOfOneTableShareItAgain)
{
    const AttributedString text = RichTextSamples::tableSample();
    const std::shared_ptr<TextTable> table =
        text.attribute(AttributeName::ParagraphStyle, 0).value<ParagraphStyle>().textBlocks.value(0).table;
    const std::optional<AttributedString> read = AttributedString::fromData(text.dataRepresentation());
    ASSERT_TRUE(read.has_value());
    ASSERT_EQ(read->runs().size(), 2);
    const auto blockOf = [&](int run) {
        return read->runs()[run].attributes.value(AttributeName::ParagraphStyle).value<ParagraphStyle>().textBlocks.value(0);
    };
    const TextTableBlock first = blockOf(0), second = blockOf(1);
    ASSERT_TRUE(first.table);
    EXPECT_EQ(first.table, second.table);
    EXPECT_NE(first.table, table);
    EXPECT_EQ(first.table->numberOfColumns, 2);
    EXPECT_EQ(second.startingColumn, 1);
    EXPECT_EQ(second.width, 41);
    EXPECT_EQ(second.borderWidth, 1);
    EXPECT_EQ(second.backgroundColor, QColor(200, 220, 240));
}

TEST(AttributedStringData, AttributesTheFormCannotHoldAreLeftOutAndTheRestKept)
{
    const QFont font = Fonts::systemFontOfSize(12);
    AttributedString text(QStringLiteral("abc"),
                          {{AttributeName::Font, font},
                           {AttributeName::ForegroundColor, QStringLiteral("#ff0000")}, // not a colour
                           {QStringLiteral("Widget"), QVariant::fromValue(QSizeF(1, 2))},
                           {QStringLiteral("Number"), 7}});
    const std::optional<AttributedString> read = AttributedString::fromData(text.dataRepresentation());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->attributesAtIndex(0),
              (QVariantMap{{AttributeName::Font, font}, {QStringLiteral("Number"), 7}}));
}

TEST(AttributedStringData, ALaterMinorVersionsAdditionsAreIgnored)
{
    QCborMap font = map({{QStringLiteral("family"), QStringLiteral("Liberation Serif")},
                         {QStringLiteral("size"), 15},
                         {QStringLiteral("weight"), 700},
                         {QStringLiteral("opticalSize"), 12}});
    QCborMap body;
    body.insert(QStringLiteral("text"), QStringLiteral("abc"));
    body.insert(QStringLiteral("attributes"),
                QCborArray{map({{QStringLiteral("NSFont"), font},
                                {QStringLiteral("NSLigature"), 2},
                                {QStringLiteral("user"), map({{QStringLiteral("id"), QStringLiteral("p-1")}})}})});
    body.insert(QStringLiteral("runs"), runs({{1, 2, 0}}));
    body.insert(QStringLiteral("language"), QStringLiteral("de"));
    Error error;
    const std::optional<AttributedString> read = AttributedString::fromData(wrap(cbor(body), 1, 4), &error);
    ASSERT_TRUE(read.has_value()) << error.localizedFailureReason().toStdString();
    EXPECT_EQ(read->string(), QStringLiteral("abc"));
    EXPECT_TRUE(read->attributesAtIndex(0).isEmpty());
    const QVariantMap attributes = read->attributesAtIndex(1);
    EXPECT_EQ(attributes.keys(), (QStringList{AttributeName::Font, QStringLiteral("id")}));
    EXPECT_EQ(attributes.value(AttributeName::Font).value<QFont>(),
              Fonts::fontWithFamily(QStringLiteral("Liberation Serif"), 15, 700, false));
}

TEST(AttributedStringData, DamagedForeignAndNewerDataIsRefused)
{
    const QByteArray valid = RichTextSamples::richSample().dataRepresentation();
    const QByteArray validBody = valid.mid(20);
    QByteArray flipped = valid;
    flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 0x40);
    QByteArray oversized = valid.left(12);
    oversized.append(QByteArray(33 * 1024 * 1024, '\0'));

    struct Case {
        const char* name;
        QByteArray data;
        qint64 code;
    };
    const qint64 notText = AttributedStringDataNotTextError, newer = AttributedStringDataNewerVersionError,
                 damaged = AttributedStringDataDamagedError;
    const QCborValue notPlain(QCborKnownTags(99), 1);
    const Case cases[] = {
        {"empty", QByteArray(), notText},
        {"foreign", QByteArrayLiteral("GIF89a\x01\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"), notText},
        {"newer major version", wrap(validBody, 2, 0), newer},
        {"major version 0", wrap(validBody, 0, 0), damaged},
        {"truncated", valid.left(valid.size() - 3), damaged},
        {"header cut short", valid.left(15), damaged},
        {"checksum", flipped, damaged},
        {"oversized", oversized, damaged},
        {"bytes after the body", wrap(validBody + QByteArray(1, '\0')), damaged},
        {"not CBOR", wrap(QByteArrayLiteral("\xff\xff\xff")), damaged},
        {"body not a map", wrap(cbor(QCborArray{1, 2})), damaged},
        {"no text", wrap(cbor(QCborMap())), damaged},
        {"text of the wrong type", wrap(cbor(map({{QStringLiteral("text"), 5}}))), damaged},
        {"run past the end", wrap(bodyWithAttributes(QCborMap(), runs({{1, 5, 0}}))), damaged},
        {"overlapping runs", wrap(bodyWithAttributes(QCborMap(), runs({{0, 2, 0}, {1, 1, 0}}))), damaged},
        {"empty run", wrap(bodyWithAttributes(QCborMap(), runs({{0, 0, 0}}))), damaged},
        {"unknown attribute set", wrap(bodyWithAttributes(QCborMap(), runs({{0, 1, 3}}))), damaged},
        {"run not a list", wrap(bodyWithAttributes(QCborMap(), QCborArray{QCborValue(5)})), damaged},
        {"runs not a list", wrap(cbor(map({{QStringLiteral("text"), QStringLiteral("a")}, {QStringLiteral("runs"), 5}}))),
         damaged},
        {"attribute set not a map", wrap(cbor(map({{QStringLiteral("text"), QStringLiteral("a")},
                                                   {QStringLiteral("attributes"), QCborArray{5}}}))),
         damaged},
        {"font size of the wrong type",
         wrap(bodyWithAttributes(map({{QStringLiteral("NSFont"), map({{QStringLiteral("family"), QStringLiteral("X")},
                                                                      {QStringLiteral("size"), QStringLiteral("big")}})}}))),
         damaged},
        {"font without family",
         wrap(bodyWithAttributes(map({{QStringLiteral("NSFont"), map({{QStringLiteral("size"), 12}})}}))), damaged},
        {"colour of three parts", wrap(bodyWithAttributes(map({{QStringLiteral("NSColor"), QCborArray{1, 0, 0}}}))), damaged},
        {"alignment out of range",
         wrap(bodyWithAttributes(map({{QStringLiteral("NSParagraphStyle"), map({{QStringLiteral("alignment"), 9}})}}))),
         damaged},
        {"text block of a missing table",
         wrap(bodyWithAttributes(map({{QStringLiteral("NSParagraphStyle"),
                                       map({{QStringLiteral("textBlocks"), QCborArray{map({{QStringLiteral("table"), 0}})}}})}}))),
         damaged},
        {"underline not whole", wrap(bodyWithAttributes(map({{QStringLiteral("NSUnderline"), 1.5}}))), damaged},
        {"attachment image not a picture",
         wrap(bodyWithAttributes(map({{QStringLiteral("NSAttachment"),
                                       map({{QStringLiteral("image"), QByteArrayLiteral("nope")}})}}))),
         damaged},
        {"other attribute not plain",
         wrap(bodyWithAttributes(map({{QStringLiteral("user"), map({{QStringLiteral("k"), notPlain}})}}))), damaged},
    };
    // The checks start from a good body, so each case fails for its own reason.
    Error goodError;
    ASSERT_TRUE(AttributedString::fromData(wrap(bodyWithAttributes(QCborMap())), &goodError).has_value())
        << goodError.description().toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        const std::optional<AttributedString> read = AttributedString::fromData(c.data, &error);
        EXPECT_FALSE(read.has_value());
        EXPECT_EQ(error.domain(), AttributedStringDataErrorDomain);
        EXPECT_EQ(error.code(), c.code) << error.localizedFailureReason().toStdString();
        EXPECT_FALSE(error.localizedDescription().isEmpty());
        if (c.code == damaged) {
            EXPECT_FALSE(error.localizedFailureReason().isEmpty());
        }
    }
}
