// Inputs the GEDCOM fuzzer once crashed or hung on (fuzz/README.md), kept so
// that the parser and the importer stay safe on them: each is parsed from
// memory and from a device, its record tree walked, and imported into a tree
// that already holds saved objects.

#include "OrvantaCore/Gedcom/GedcomEncoding.h"
#include "OrvantaCore/Gedcom/GedcomImporter.h"
#include "OrvantaCore/Gedcom/GedcomParser.h"
#include "../TreeFixture.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QMap>

namespace GedcomFuzzRegressionTestNs {

QString fuzzFixturesFolder()
{
    return QStringLiteral(ORVANTA_RESOURCES_DIR "/../tests/OrvantaCore/Gedcom/fixtures/fuzz");
}

QStringList fuzzFixturePaths()
{
    const QDir dir(fuzzFixturesFolder());
    QStringList paths;
    for (const QString& name : dir.entryList({QStringLiteral("*.ged")}, QDir::Files, QDir::Name))
        paths.append(dir.filePath(name));
    return paths;
}

QByteArray fuzzFixtureBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Walks the subtree, checking that it follows the levels and that the ways of
// reaching children agree; answers the number of nodes.
qsizetype fuzzWalk(const GedcomNode& node, int depth)
{
    EXPECT_EQ(node.level(), depth) << "line " << node.lineNumber();
    const QList<GedcomNode> children = node.children();
    EXPECT_EQ(children.size(), node.childCount());
    EXPECT_EQ(!children.isEmpty(), node.hasChildren());
    qsizetype count = 1;
    for (const GedcomNode& child : children) {
        EXPECT_GE(child.lineNumber(), node.lineNumber());
        EXPECT_EQ(node.child(child.tag()).tag(), child.tag());
        count += fuzzWalk(child, depth + 1);
    }
    return count;
}

struct FuzzParseSummary {
    qsizetype records = 0;
    qsizetype nodes = 0;
    qsizetype dropped = 0;
    qint64 lines = 0;
    QString droppedText;
};

FuzzParseSummary fuzzSummarise(const GedcomParser& parser)
{
    FuzzParseSummary summary;
    summary.records = parser.records().size();
    for (const GedcomNode& record : parser.records()) {
        summary.nodes += fuzzWalk(record, 0);
        if (!record.xrefView().isEmpty()) {
            EXPECT_EQ(parser.recordForXref(record.xrefView()).lineNumber(), record.lineNumber());
        }
    }
    summary.dropped = parser.droppedLines().size();
    summary.lines = parser.lineCount();
    summary.droppedText = parser.droppedLinesText();
    return summary;
}

} // namespace GedcomFuzzRegressionTestNs

using namespace GedcomFuzzRegressionTestNs;

class GedcomFuzzRegressionTest : public TreeFixture {};

TEST_F(GedcomFuzzRegressionTest, ParserReadsEveryKeptInputTheSameFromMemoryAndDevice)
{
    const QStringList paths = fuzzFixturePaths();
    ASSERT_FALSE(paths.isEmpty()) << "no inputs in " << fuzzFixturesFolder().toStdString();
    for (const QString& path : paths) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        const QByteArray bytes = fuzzFixtureBytes(path);
        ASSERT_FALSE(bytes.isEmpty());

        GedcomParser fromMemory;
        ASSERT_TRUE(fromMemory.parse(bytes));
        const FuzzParseSummary memory = fuzzSummarise(fromMemory);

        QBuffer buffer;
        buffer.setData(bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        GedcomParser fromDevice;
        ASSERT_TRUE(fromDevice.parse(&buffer)) << fromDevice.errorString().toStdString();
        const FuzzParseSummary device = fuzzSummarise(fromDevice);

        EXPECT_EQ(fromDevice.encoding(), fromMemory.encoding());
        EXPECT_EQ(device.records, memory.records);
        EXPECT_EQ(device.nodes, memory.nodes);
        EXPECT_EQ(device.lines, memory.lines);
        EXPECT_EQ(device.dropped, memory.dropped);
        EXPECT_EQ(device.droppedText, memory.droppedText);
    }
}

TEST_F(GedcomFuzzRegressionTest, ImporterTakesEveryKeptInputWithoutHarmingTheTree)
{
    const QStringList paths = fuzzFixturePaths();
    ASSERT_FALSE(paths.isEmpty());
    // Objects saved before the imports, which no input may disturb.
    context->insertNewObject(QStringLiteral("Person"));
    context->insertNewObject(QStringLiteral("Family"));
    ASSERT_TRUE(context->save());
    const QMap<QString, qint64> before = treeCensus(*context);

    for (const QString& path : paths) {
        SCOPED_TRACE(QFileInfo(path).fileName().toStdString());
        GedcomImporter importer(*context);
        importer.setSaveWhileImporting(false);
        importer.setShouldImportMedia(false);
        importer.setChunkSize(3);
        const Platform::Error error = importer.importData(fuzzFixtureBytes(path), Testing::testRoot());
        if (!error.isNull()) {
            EXPECT_EQ(error.domain(), GedcomImportErrorDomain);
            EXPECT_FALSE(error.localizedDescription().isEmpty());
            // A failed import takes back everything it made.
            EXPECT_EQ(treeCensus(*context), before);
        }
        context->rollback();
        EXPECT_EQ(treeCensus(*context), before);
    }
}

// A letter under tens of thousands of ANSEL diacritics once hung the decoder:
// NFC's reordering is quadratic in the length of a run of marks. Every mark
// is kept; a grapheme joiner after each 30 bounds the runs.
TEST(GedcomFuzzRegressionAnsel, LongRunsOfDiacriticsKeepEveryMarkInBoundedRuns)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        qsizetype acute;   // U+0301 expected
        qsizetype dotBelow; // U+0323 expected
        qsizetype joiners;
    };
    const QByteArray pairs = QByteArray("\xE2\xF2").repeated(31); // 62 marks
    const Case cases[] = {
        {"30 marks: one run", QByteArray("\xE2").repeated(30) + "q", 30, 0, 0},
        {"31 marks: a joiner", QByteArray("\xE2").repeated(31) + "q", 31, 0, 1},
        {"alternating classes", pairs + "q", 31, 31, 2},
        {"marks without a letter", "x\n" + pairs, 31, 31, 2},
        {"20000 marks", QByteArray("\xE2\xF2").repeated(10000) + "q", 10000, 10000, 666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = GedcomEncoding::decode(c.bytes, GedcomEncoding::Encoding::ANSEL);
        EXPECT_EQ(text.count(QChar(0x0301)), c.acute);
        EXPECT_EQ(text.count(QChar(0x0323)), c.dotBelow);
        EXPECT_EQ(text.count(QChar(0x034F)), c.joiners);
        // No run between joiners or letters is longer than 30 marks.
        qsizetype run = 0;
        for (const QChar ch : text) {
            run = (ch.unicode() == 0x0301 || ch.unicode() == 0x0323) ? run + 1 : 0;
            ASSERT_LE(run, 30);
        }
        // Normalisation orders the marks within a run: dot below (220) first.
        if (c.dotBelow > 0 && c.acute > 0) {
            const qsizetype firstDot = text.indexOf(QChar(0x0323));
            EXPECT_LT(firstDot, text.indexOf(QChar(0x0301)));
        }
    }
}

// Continuation lines after a line's own subordinate lines once copied the
// whole value per line (a 60 KB file grew to hundreds of megabytes and
// seconds of parsing). The value now moves with room to grow; neither it nor
// the subordinate lines written between its pieces may be disturbed.
TEST(GedcomFuzzRegressionParser, ContinuationsBetweenSubordinateLinesJoinIntoTheirLine)
{
    QByteArray file = "0 HEAD\n0 @I1@ INDI\n1 NOTE start\n";
    QString expected = QStringLiteral("start");
    for (int i = 0; i < 300; ++i) {
        file += "2 _X x" + QByteArray::number(i) + "\n";
        file += (i % 2 ? "2 CONT c" : "2 CONC c") + QByteArray::number(i) + "\n";
        expected += (i % 2 ? QStringLiteral("\nc") : QStringLiteral("c")) + QString::number(i);
    }
    file += "1 NAME After /Note/\n2 CONC !\n0 @I2@ INDI\n1 NOTE other\n0 TRLR\n";

    GedcomParser parser;
    ASSERT_TRUE(parser.parse(file));
    EXPECT_TRUE(parser.droppedLines().isEmpty()) << parser.droppedLinesText().toStdString();
    const GedcomNode person = parser.recordForXref(u"I1");
    const GedcomNode note = person.child(u"NOTE");
    EXPECT_EQ(note.value(), expected);
    const QList<GedcomNode> xs = note.children();
    ASSERT_EQ(xs.size(), 300);
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(xs[i].value(), QStringLiteral("x%1").arg(i));
    EXPECT_EQ(person.childValue(u"NAME"), QStringLiteral("After /Note/!"));
    EXPECT_EQ(parser.recordForXref(u"I2").childValue(u"NOTE"), QStringLiteral("other"));
}
