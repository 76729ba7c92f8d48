/*
 * Tests what the GEDCOM parser makes of good, malformed, over-long and random input, both from a
 * byte array and from a device read in chunks. The table tests turn a parser into text with dump()
 * for the tree and droppedSummary() for the rejected lines, and compare these with the strings
 * written beside each input. Builders supply a small file with known line numbers and large
 * synthetic ones that cross chunk boundaries; parseBothWays() feeds the same bytes through both
 * entry points. The remaining tests cover look-ups, encodings, cancelling, a time bound and, where
 * present, real files.
 */
#include "OrvantaCore/Gedcom/GedcomParser.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include "GedcomTreeText.h"
#include "RealGedcomFiles.h"

#include <gtest/gtest.h>

#include <iostream>

namespace GedcomParserTestSupport {

QString dump(const GedcomParser& parser)
{
    // One line per node: the level and tag, then @xref@, =value or ->pointer, with | standing for
    // a line break inside a value. Line numbers are left out, so the expected trees can be written
    // by hand.
    QStringList out;
    for (const GedcomNode& record : parser.records())
        appendGedcomNodeText(record, out);
    return out.join(u'\n');
}

// Parses file whole and through a device read in chunks, which must agree.
bool parseBothWays(QByteArray& file, GedcomParser& whole, GedcomParser& chunked)
{
    QBuffer buffer(&file);
    // Stops at the first step that fails, so both parsers hold a result only if this returns true.
    // The reference is not const because QBuffer needs a pointer to the array.
    return whole.parse(file) && buffer.open(QIODevice::ReadOnly) && chunked.parse(&buffer);
}

// Dropped lines as "line|reason|context".
QString droppedSummary(const GedcomParser& parser)
{
    // Gives for example "3|level jumps from 1 to 3|BIRT (INDI)". The last part is empty for a line
    // with no record above it.
    QStringList out;
    for (const GedcomDroppedLine& line : parser.droppedLines())
        out.append(QStringLiteral("%1|%2|%3").arg(line.lineNumber).arg(line.reason, line.context()));
    return out.join(u'\n');
}

// A small valid file, with notes, pointers and continuation lines.
QByteArray smallFile()
{
    return QByteArray("0 HEAD\r\n1 CHAR UTF-8\r\n1 GEDC\r\n2 VERS 5.5.1\r\n"
                      "0 @I1@ INDI\r\n1 NAME John /Doe/\r\n1 SEX M\r\n1 BIRT\r\n2 DATE 1 JAN 1900\r\n"
                      "2 PLAC Springfield\r\n1 FAMS @F1@\r\n1 NOTE A long\r\n2 CONC  note\r\n2 CONT second line\r\n"
                      "0 @I2@ INDI\r\n1 NAME Jane /Roe/\r\n1 FAMS @F1@\r\n"
                      "0 @F1@ FAM\r\n1 HUSB @I1@\r\n1 WIFE @I2@\r\n"
                      "0 @S1@ SOUR\r\n1 TITL Parish book\r\n0 TRLR\r\n");
}

// A synthetic file of many persons, for the chunked reader and the size bound.
QByteArray syntheticFile(int persons, const char* lineEnd)
{
    QByteArray out;
    // An estimate of the bytes per person that only saves reallocations. The cast comes first so
    // that the product is worked out in qsizetype and not in int.
    out.reserve(qsizetype(persons) * 330);
    auto line = [&](const QByteArray& text) {
        out += text;
        out += lineEnd;
    };
    line("0 HEAD");
    line("1 CHAR UTF-8");
    // Each person is one record of 16 lines. With HEAD, S1 and TRLR a file holds persons + 3
    // records, which the time test checks.
    for (int i = 1; i <= persons; ++i) {
        const QByteArray n = QByteArray::number(i);
        line("0 @I" + n + "@ INDI");
        line("1 NAME Given" + n + " /Surname" + QByteArray::number(i % 997) + "/");
        line("2 GIVN Given" + n);
        line("2 SURN Surname" + QByteArray::number(i % 997));
        line("1 SEX " + QByteArray(i % 2 ? "M" : "F"));
        line("1 BIRT");
        line("2 DATE " + QByteArray::number(1 + i % 28) + " MAR " + QByteArray::number(1700 + i % 300));
        line("2 PLAC Town " + QByteArray::number(i % 500) + ", County, Country");
        line("2 SOUR @S1@");
        line("3 PAGE p. " + n);
        line("1 DEAT");
        line("2 DATE ABT " + QByteArray::number(1760 + i % 300));
        line("1 NOTE Some words about person " + n + " that go on for a");
        // Two blanks again: the second belongs to the value and parts "for a" from "while" when
        // the lines are joined.
        line("2 CONC  while and then");
        line("2 CONT continue on a new line.");
        // No FAM records are written, so these pointers lead nowhere; the chunked test expects no
        // dropped lines all the same.
        line("1 FAMC @F" + QByteArray::number(i / 2 + 1) + "@");
    }
    line("0 @S1@ SOUR");
    line("1 TITL Registers");
    line("0 TRLR");
    return out;
}

QByteArray toUtf16(const QByteArray& utf8, bool littleEndian)
{
    const QString text = QString::fromUtf8(utf8);
    // The mark at the start tells the byte order: FF FE for low byte first, FE FF for high byte
    // first.
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        // The length of 1 is given because a single char has no terminator after it, and because
        // the high byte of ASCII text is 0. The letter U+00F6 becomes F6 00 or 00 F6.
        out += littleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return out;
}

// One input and the text dump() must give for it. Inputs that lose lines belong in BadCase, since
// the loop here expects none to be dropped.
struct TreeCase {
    const char* name;
    QByteArray input;
    const char* tree;
};

TEST(GedcomParserTree, SmallInputsGiveTheExpectedTree)
{
    // In the joined NOTE the empty CONT adds a line break and nothing else, hence the two | signs
    // in "First part||third end". An LF CR pair makes two line ends with a blank line between
    // them, which adds no node. Continuation lines vanish from the tree, and a CONT after a
    // subordinate SOUR still goes to the NOTE above it.
    const QList<TreeCase> cases = {
        {"LF line ends", "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME A /B/\n", "0 HEAD\n1 CHAR =UTF-8\n0 INDI @I1@\n1 NAME =A /B/"},
        {"CRLF line ends", "0 HEAD\r\n0 @I1@ INDI\r\n1 SEX F\r\n", "0 HEAD\n0 INDI @I1@\n1 SEX =F"},
        {"lone CR line ends", "0 HEAD\r0 @I1@ INDI\r1 SEX F\r", "0 HEAD\n0 INDI @I1@\n1 SEX =F"},
        {"LF CR pairs read as two ends", "0 HEAD\n\r0 @I1@ INDI\n\r", "0 HEAD\n0 INDI @I1@"},
        {"no final line end", "0 HEAD\n0 TRLR", "0 HEAD\n0 TRLR"},
        {"blank lines and leading whitespace", "0 HEAD\n\n   \n  1 CHAR UTF-8\n\t1 NOTE x\n", "0 HEAD\n1 CHAR =UTF-8\n1 NOTE =x"},
        {"byte order mark", "\xEF\xBB\xBF" "0 HEAD\n1 CHAR UTF-8\n", "0 HEAD\n1 CHAR =UTF-8"},
        {"CONT and CONC joined", "0 @N1@ NOTE First\n1 CONC  part\n1 CONT\n1 CONT third\n1 CONC  end\n",
         "0 NOTE @N1@ =First part||third end"},
        {"CONT on an empty value", "0 @I1@ INDI\n1 NOTE\n2 CONT line\n", "0 INDI @I1@\n1 NOTE =|line"},
        {"CONT after a sibling joins the parent", "0 @I1@ INDI\n1 NOTE a\n2 SOUR @S1@\n2 CONT b\n",
         "0 INDI @I1@\n1 NOTE =a|b\n2 SOUR ->S1"},
        {"CONT keeps @ signs as text", "0 @I1@ INDI\n1 NOTE a\n2 CONT @X1@\n2 CONC  x@@y\n",
         "0 INDI @I1@\n1 NOTE =a|@X1@ x@y"},
        {"@@ escapes", "0 @I1@ INDI\n1 EMAIL me@@example.com\n1 NOTE @@@@\n", "0 INDI @I1@\n1 EMAIL =me@example.com\n1 NOTE =@@"},
        {"date escapes are values", "0 @I1@ INDI\n1 BIRT\n2 DATE @#DJULIAN@ 1 JAN 1700\n",
         "0 INDI @I1@\n1 BIRT\n2 DATE =@#DJULIAN@ 1 JAN 1700"},
        {"pointers", "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I 2@\n", "0 FAM @F1@\n1 HUSB ->I1\n1 CHIL ->I 2"},
        {"tags upper-cased, user tags kept", "0 @I1@ indi\n1 _Uid abc\n1 _FSFTID K1\n", "0 INDI @I1@\n1 _UID =abc\n1 _FSFTID =K1"},
        {"value spacing kept", "0 @I1@ INDI\n1 NOTE  two spaces \n", "0 INDI @I1@\n1 NOTE = two spaces "},
        {"deep levels and return", "0 @I1@ INDI\n1 BIRT\n2 SOUR @S1@\n3 DATA\n4 TEXT t\n1 DEAT Y\n",
         "0 INDI @I1@\n1 BIRT\n2 SOUR ->S1\n3 DATA\n4 TEXT =t\n1 DEAT =Y"},
        {"two-digit level", "0 A\n1 B\n2 C\n3 D\n4 E\n5 F\n6 G\n7 H\n8 I\n9 J\n10 K\n", "0 A\n1 B\n2 C\n3 D\n4 E\n5 F\n6 G\n7 H\n8 I\n9 J\n10 K"},
    };
    for (const TreeCase& c : cases) {
        GedcomParser parser;
        ASSERT_TRUE(parser.parse(c.input)) << c.name;
        EXPECT_EQ(dump(parser).toStdString(), std::string(c.tree)) << c.name;
        // Blank lines must not be reported as dropped either, which the tree alone would not show.
        EXPECT_TRUE(parser.droppedLines().isEmpty()) << c.name << ": " << droppedSummary(parser).toStdString();
    }
}

TEST(GedcomParserTree, LinesTakenApart)
{
    struct LineCase {
        const char* text;
        int level;
        const char* xref;
        const char* tag;
        const char* value;
        const char* pointer;
    };
    // A value is a pointer only if its @ signs enclose the whole of it: @F12@ is one, while @a@b@
    // has a third sign inside and stays text. A tab ends the tag as a blank does, and a single
    // blank after the tag leaves the value empty.
    const QList<LineCase> cases = {
        {"0 @I1@ INDI", 0, "I1", "INDI", "", ""},
        {"  1 name Ann /Lee/", 1, "", "NAME", "Ann /Lee/", ""},
        {"1 FAMC @F12@", 1, "", "FAMC", "", "F12"},
        {"2 NOTE a@@b", 2, "", "NOTE", "a@b", ""},
        {"2 NOTE @a@b@", 2, "", "NOTE", "@a@b@", ""},
        {"1 _TAG\tvalue", 1, "", "_TAG", "value", ""},
        {"3 TEXT ", 3, "", "TEXT", "", ""},
    };
    for (const LineCase& c : cases) {
        // A new object for each case, so that no field can keep what an earlier line left in it.
        GedcomLine line;
        // An empty string means that the line was read; otherwise the returned text is the reason
        // for rejecting it.
        EXPECT_EQ(GedcomParser::parseLine(QString::fromUtf8(c.text), line), QString()) << c.text;
        EXPECT_EQ(line.level, c.level) << c.text;
        EXPECT_EQ(line.xref, QString::fromUtf8(c.xref)) << c.text;
        EXPECT_EQ(line.tag, QString::fromUtf8(c.tag)) << c.text;
        EXPECT_EQ(line.value, QString::fromUtf8(c.value)) << c.text;
        EXPECT_EQ(line.pointer, QString::fromUtf8(c.pointer)) << c.text;
    }
    // Only the returned reason is checked here, not what the fields hold after a failure.
    GedcomLine line;
    EXPECT_EQ(GedcomParser::parseLine(u"x INDI", line), QStringLiteral("no level number"));
    EXPECT_EQ(GedcomParser::parseLine(u"1 @I1 INDI", line), QStringLiteral("unterminated cross-reference"));
}

TEST(GedcomParserTree, RecordsHeaderXrefsAndCounts)
{
    GedcomParser parser;
    ASSERT_TRUE(parser.parse(smallFile()));
    EXPECT_EQ(parser.records().size(), 6);
    EXPECT_EQ(parser.lineCount(), 23);
    EXPECT_EQ(parser.encoding(), GedcomEncoding::Encoding::UTF8);
    EXPECT_EQ(parser.header().childValue(u"CHAR"), QStringLiteral("UTF-8"));
    EXPECT_EQ(parser.header().child(u"GEDC").childValue(u"VERS"), QStringLiteral("5.5.1"));

    const GedcomNode john = parser.recordForXref(u"I1");
    ASSERT_TRUE(john.isValid());
    // The look-up takes the cross-reference with or without its @ signs.
    EXPECT_EQ(john, parser.recordForXref(u"@I1@"));
    EXPECT_EQ(john.lineNumber(), 5);
    // NAME, SEX, BIRT, FAMS and NOTE. DATE and PLAC belong to BIRT, and the continuation lines are
    // part of the NOTE.
    EXPECT_EQ(john.childCount(), 5);
    EXPECT_EQ(john.child(u"BIRT").childValue(u"PLAC"), QStringLiteral("Springfield"));
    EXPECT_EQ(john.child(u"BIRT").child(u"PLAC").lineNumber(), 10);
    EXPECT_EQ(john.childValue(u"NOTE"), QStringLiteral("A long note\nsecond line"));
    EXPECT_FALSE(john.child(u"NOTE").hasChildren());
    EXPECT_EQ(parser.recordForXref(u"F1").childrenWithTag(u"HUSB").first().pointer(), QStringLiteral("I1"));
    EXPECT_FALSE(parser.recordForXref(u"I9").isValid());
    // Asking an invalid node for a child gives another invalid node, so chained calls like those
    // above need no check in between.
    EXPECT_FALSE(parser.recordForXref(u"I9").child(u"NAME").isValid());
    EXPECT_EQ(parser.records().last().tag(), QStringLiteral("TRLR"));

    // A second parse replaces everything.
    ASSERT_TRUE(parser.parse(QByteArray("0 HEAD\n")));
    EXPECT_EQ(parser.records().size(), 1);
    EXPECT_FALSE(parser.recordForXref(u"I1").isValid());
}

TEST(GedcomParserTree, Utf16FilesInBothByteOrders)
{
    for (const bool le : {true, false}) {
        GedcomParser parser;
        // UNICODE in the header names no byte order, so the two encodings expected below can only
        // come from the bytes themselves.
        ASSERT_TRUE(parser.parse(toUtf16("0 HEAD\r\n1 CHAR UNICODE\r\n0 @I1@ INDI\r\n1 NAME J\xC3\xB6rg /M\xC3\xBCller/\r\n", le)));
        EXPECT_EQ(parser.encoding(), le ? GedcomEncoding::Encoding::UTF16LE : GedcomEncoding::Encoding::UTF16BE);
        EXPECT_EQ(parser.recordForXref(u"I1").childValue(u"NAME"), QString::fromUtf8("J\xC3\xB6rg /M\xC3\xBCller/"));
        EXPECT_TRUE(parser.droppedLines().isEmpty());
    }
}

// One input with the lines it must lose and the tree that must remain.
struct BadCase {
    const char* name;
    QByteArray input;
    const char* dropped; // "line|reason|context" lines
    const char* tree;
};

TEST(GedcomParserBadInput, BadLinesAreDroppedWithReasons)
{
    // A dropped line takes everything deeper with it, until a line at its own level or above. In
    // the level jump case "3 DATE" is dropped under "1 BIRT", "4 X" goes with it, and "2 PLAC" is
    // read again as a child of BIRT. A CONT makes no node, so "2 CONC" below one counts as a jump
    // from the NOTE at level 0.
    const QList<BadCase> cases = {
        {"no level", "0 @I1@ INDI\nNAME x\n1 SEX M\n", "2|no level number|INDI", "0 INDI @I1@\n1 SEX =M"},
        {"level too large", "0 @I1@ INDI\n100 X\n", "2|level number too large|INDI", "0 INDI @I1@"},
        {"no space after level", "0 @I1@ INDI\n1NAME x\n", "2|no space after the level number|INDI", "0 INDI @I1@"},
        {"missing tag", "0 @I1@ INDI\n1\n1 @X1@\n1 SEX M\n", "2|missing tag|INDI\n3|missing tag|INDI", "0 INDI @I1@\n1 SEX =M"},
        {"invalid tag", "0 @I1@ INDI\n1 NA\xC3\x84ME x\n", "2|invalid tag|INDI", "0 INDI @I1@"},
        {"unterminated xref and its children", "0 @I1 INDI\n1 NAME x\n0 @I2@ INDI\n",
         "1|unterminated cross-reference|\n2|under a dropped line|", "0 INDI @I2@"},
        {"empty xref", "0 @@ INDI\n", "1|empty cross-reference|", ""},
        {"level jump", "0 @I1@ INDI\n1 BIRT\n3 DATE 1900\n4 X y\n2 PLAC P\n",
         "3|level jumps from 1 to 3|BIRT (INDI)\n4|under a dropped line|BIRT (INDI)", "0 INDI @I1@\n1 BIRT\n2 PLAC =P"},
        {"first line too deep", "1 NAME x\n0 HEAD\n", "1|level 1 without a record above it|", "0 HEAD"},
        {"children of a dropped line do not move up", "0 @I1@ INDI\n1 BIRT\n1 \x01\x02\n2 DATE 1900\n1 DEAT\n",
         "3|control characters in the line|INDI\n4|under a dropped line|INDI", "0 INDI @I1@\n1 BIRT\n1 DEAT"},
        {"CONT without parent", "0 CONT x\n0 CONC y\n0 HEAD\n", "1|CONT without a parent line|\n2|CONC without a parent line|", "0 HEAD"},
        {"children of CONT", "0 @N1@ NOTE a\n1 CONT b\n2 CONC c\n",
         "3|level jumps from 0 to 2|NOTE", "0 NOTE @N1@ =a|b"},
        {"duplicate xref keeps the first", "0 @I1@ INDI\n1 NAME First\n0 @I1@ INDI\n1 NAME Second\n0 TRLR\n",
         "3|duplicate cross-reference @I1@, first at line 1|\n4|under a dropped line|", "0 INDI @I1@\n1 NAME =First\n0 TRLR"},
        {"stray bytes", "0 HEAD\n\x80\xFF\xFE garbage\n0 TRLR\n", "2|no level number|HEAD", "0 HEAD\n0 TRLR"},
    };
    for (const BadCase& c : cases) {
        GedcomParser parser;
        ASSERT_TRUE(parser.parse(c.input)) << c.name;
        // Checks the order too: the dropped lines have to appear in the order of the file.
        EXPECT_EQ(droppedSummary(parser).toStdString(), std::string(c.dropped)) << c.name;
        EXPECT_EQ(dump(parser).toStdString(), std::string(c.tree)) << c.name;
    }
}

TEST(GedcomParserBadInput, DroppedLinesKeepTheirTextAndSaveAsText)
{
    GedcomParser parser;
    // Mixes LF and CRLF in one input; the kept text must end before the CR.
    ASSERT_TRUE(parser.parse(QByteArray("0 @I1@ INDI\n1 NOTE n\n3 BAD line here\r\n")));
    ASSERT_EQ(parser.droppedLines().size(), 1);
    const GedcomDroppedLine& line = parser.droppedLines().first();
    EXPECT_EQ(line.text, QStringLiteral("3 BAD line here"));
    // The innermost tag comes first and the record's own tag last.
    EXPECT_EQ(line.superTags.toList(), QStringList({QStringLiteral("NOTE"), QStringLiteral("INDI")}));
    EXPECT_EQ(line.context(), QStringLiteral("NOTE (INDI)"));
    EXPECT_EQ(parser.droppedLinesText(), QStringLiteral("Line 3: level jumps from 1 to 3 [NOTE (INDI)]: 3 BAD line here\n"));
}

TEST(GedcomParserBadInput, TruncationsAndGarbageNeverCrash)
{
    const QByteArray file = smallFile();
    const QByteArray utf16 = toUtf16(file, true);
    for (const QByteArray* source : {&file, &utf16}) {
        // Runs from the empty input up to the whole file. In the UTF-16 copy every odd length cuts
        // a code unit in half, and parse() has to return true even then.
        for (qsizetype n = 0; n <= source->size(); ++n) {
            GedcomParser parser;
            ASSERT_TRUE(parser.parse(source->first(n)));
            // Nothing past the cut is invented, and the tree is always whole.
            EXPECT_LE(parser.records().size(), 6);
            // A cut may shorten the last record but must not leave a deeper node standing as a
            // record.
            for (const GedcomNode& record : parser.records())
                EXPECT_EQ(record.level(), 0);
        }
    }
    // The fixed seed makes every run produce the same bytes, so a failing round can be repeated.
    QRandomGenerator random(20261214);
    for (int round = 0; round < 300; ++round) {
        // Between 1 and 1999 bytes, left unset here because the loop below writes each one.
        QByteArray garbage(qsizetype(random.bounded(1, 2000)), Qt::Uninitialized);
        for (char& c : garbage)
            c = char(random.bounded(256));
        if (round % 3 == 0) // garbage after a plausible start
            garbage.prepend(file.first(random.bounded(qsizetype(1), file.size())));
        GedcomParser parser;
        ASSERT_TRUE(parser.parse(garbage));
        // The same bytes once more through a device: random input may well hold line ends and half
        // characters, and both ways have to agree on them.
        QBuffer buffer(&garbage);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        GedcomParser chunked;
        ASSERT_TRUE(chunked.parse(&buffer));
        EXPECT_EQ(dump(chunked), dump(parser));
        EXPECT_EQ(chunked.droppedLines().size(), parser.droppedLines().size());
    }
}

TEST(GedcomParserDevice, ChunkedReadingMatchesWholeFile)
{
    // Large enough to cross several chunk boundaries, in every line-end kind
    // and in UTF-16.
    const QList<QByteArray> files = {syntheticFile(14000, "\r\n"), syntheticFile(14000, "\r"),
                                     toUtf16(syntheticFile(14000, "\n"), false)};
    // Copied for each round, since the list is const and QBuffer needs an array it may write to.
    for (QByteArray file : files) {
        GedcomParser whole;
        ASSERT_TRUE(whole.parse(file));
        QBuffer buffer(&file);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        GedcomParser chunked;
        qint64 lastProgress = 0;
        ASSERT_TRUE(chunked.parse(&buffer, [&](qint64 done, qint64 total) {
            EXPECT_EQ(total, file.size());
            lastProgress = done;
            return true;
        }));
        // The last report must be the full size, so that a progress bar reaches its end.
        EXPECT_EQ(lastProgress, file.size());
        // Cut to 500 characters, as a broken chunk boundary could drop thousands of lines.
        EXPECT_TRUE(chunked.droppedLines().isEmpty()) << droppedSummary(chunked).left(500).toStdString();
        EXPECT_EQ(chunked.lineCount(), whole.lineCount());
        ASSERT_EQ(chunked.records().size(), whole.records().size());
        EXPECT_EQ(dump(chunked), dump(whole));
        // The last person of the file, so its text comes from the far end of the input.
        const GedcomNode last = chunked.recordForXref(u"I14000");
        EXPECT_EQ(last.childValue(u"NOTE"),
                  QStringLiteral("Some words about person 14000 that go on for a while and then\ncontinue on a new line."));
    }
}

TEST(GedcomParserDevice, CrLfSplitAcrossChunksIsOneLineEnd)
{
    // The reader decodes 4 MiB at a time; put the CR of a CRLF on the last
    // byte of the first piece.
    const qsizetype piece = 4 * 1024 * 1024;
    QByteArray file = "0 HEAD\r\n0 @N1@ NOTE ";
    // HEAD and the NOTE line so far.
    qint64 lines = 2;
    // Continuation lines of 64 KiB up to the piece's end.
    while (file.size() + 3 < piece - 1) {
        file += "\r\n1 CONC ";
        // Fills up to index piece - 2, so that the next CR lands on index piece - 1. From 20 bytes
        // at the start, 63 rounds add 65545 bytes each and reach 4129355; the last one adds 9
        // bytes of line end and tag and 64939 of filler, making 4194303. Each line stays far below
        // maximumLineLength, which limits single lines and not the joined value.
        file += QByteArray(std::min<qsizetype>(64 * 1024, piece - 1 - file.size()), 'n');
        ++lines;
    }
    file += "\r\n1 CONT more\r\n0 TRLR\r\n";
    // The CONT and the TRLR line, which brings the total to 68.
    lines += 2;
    // Confirms the layout worked out above; if the sizes changed, the test would otherwise pass
    // without splitting a CRLF.
    ASSERT_EQ(file[piece - 1], '\r');
    ASSERT_EQ(file[piece], '\n');
    GedcomParser whole, chunked;
    ASSERT_TRUE(parseBothWays(file, whole, chunked));
    for (const GedcomParser* parser : {&whole, &chunked}) {
        EXPECT_EQ(parser->lineCount(), lines);
        EXPECT_TRUE(parser->droppedLines().isEmpty());
        EXPECT_TRUE(parser->recordForXref(u"N1").valueView().endsWith(u"n\nmore"));
        EXPECT_EQ(parser->records().last().lineNumber(), lines);
    }
}

// One NOTE value with the way its file is written and whether the line must be dropped.
struct LongLineCase {
    const char* name;
    QByteArray value;       // the value of the NOTE on line 5
    QByteArray lineEnd;
    bool utf16;
    bool dropped;
};

TEST(GedcomParserBadInput, LinesLongerThanTheBoundAreDroppedWithTheirNumber)
{
    // The limit covers the whole line, level and tag included, but not its line end. The prefix
    // has 7 characters, so with a limit of 1048576 a value of 1048569 is kept and one of 1048570
    // is dropped.
    const qsizetype bound = GedcomParser::maximumLineLength;
    const QByteArray prefix = "1 NOTE ";
    // 524298 letters of two bytes each: 1048596 bytes are over the limit, but the characters that
    // count are not.
    const QByteArray multiByte = QByteArray("\xC3\xA9").repeated(bound / 2 + 10); // more bytes than the bound, fewer characters
    const QList<LongLineCase> cases = {
        {"exactly the bound, kept", QByteArray(bound - prefix.size(), 'a'), "\n", false, false},
        {"one character more", QByteArray(bound - prefix.size() + 1, 'a'), "\n", false, true},
        {"more bytes than the bound in fewer characters, kept", multiByte, "\n", false, false},
        {"skipped unread, LF", QByteArray(5 * bound, 'a'), "\n", false, true},
        {"skipped unread, CRLF", QByteArray(5 * bound, 'a'), "\r\n", false, true},
        {"skipped unread, CR", QByteArray(5 * bound, 'a'), "\r", false, true},
        {"skipped unread, UTF-16", QByteArray(5 * bound, 'a'), "\r\n", true, true},
        {"one character more, UTF-16", QByteArray(bound - prefix.size() + 1, 'a'), "\n", true, true},
    };
    for (const LongLineCase& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file;
        for (const QByteArray& line : {QByteArray("0 HEAD"), QByteArray("1 CHAR UTF-8"), QByteArray("0 @I1@ INDI"),
                                       QByteArray("1 NAME Ann /Long/"), prefix + c.value, QByteArray("2 CONC more"),
                                       QByteArray("1 SEX F"), QByteArray("0 TRLR")})
            file += line + c.lineEnd;
        // Converts the finished file, so the line ends and the CHAR line become UTF-16 as well.
        if (c.utf16)
            file = toUtf16(file, true);

        GedcomParser whole, chunked;
        ASSERT_TRUE(parseBothWays(file, whole, chunked));
        for (const GedcomParser* parser : {&whole, &chunked}) {
            // An over-long line still counts as one line, even when it is skipped; otherwise all
            // later line numbers would be off.
            EXPECT_EQ(parser->lineCount(), 8);
            const GedcomNode person = parser->recordForXref(u"I1");
            // The lines around it are read either way.
            EXPECT_EQ(person.childValue(u"NAME"), QStringLiteral("Ann /Long/"));
            EXPECT_EQ(person.childValue(u"SEX"), QStringLiteral("F"));
            EXPECT_EQ(parser->records().last().tag(), QStringLiteral("TRLR"));
            EXPECT_EQ(parser->records().last().lineNumber(), 8);
            if (!c.dropped) {
                EXPECT_TRUE(parser->droppedLines().isEmpty()) << droppedSummary(*parser).toStdString();
                // A single blank follows CONC here, so "more" is joined on without a gap.
                EXPECT_EQ(person.childValue(u"NOTE"), QString::fromUtf8(c.value) + QStringLiteral("more"));
                continue;
            }
            EXPECT_FALSE(person.child(u"NOTE").isValid());
            EXPECT_EQ(droppedSummary(*parser).toStdString(),
                      "5|line longer than 1048576 characters|INDI\n6|under a dropped line|INDI");
            ASSERT_FALSE(parser->droppedLines().isEmpty());
            // Only the start of the line is kept.
            const QString text = parser->droppedLines().first().text;
            // The extra character is the ellipsis that marks the cut, checked below.
            EXPECT_EQ(text.size(), GedcomDroppedLine::maximumTextLength + 1);
            EXPECT_TRUE(text.startsWith(QStringLiteral("1 NOTE aaa")));
            EXPECT_TRUE(text.endsWith(QChar(0x2026)));
        }
    }
}

TEST(GedcomParserBadInput, OverLongLastLineAndFirstLine)
{
    const QByteArray huge(5 * GedcomParser::maximumLineLength, 'b');
    // The mark is a separate literal because the 0 after it is a hex digit and would be read as
    // part of the escape.
    const QList<QByteArray> files = {
        "0 HEAD\n0 @I1@ INDI\n1 NOTE " + huge,                           // no line end
        "\xEF\xBB\xBF" "0 @I1@ INDI " + huge + "\n1 NAME x\n0 @I2@ INDI\n", // first line, after a byte order mark
    };
    // Matched to files by index. In the first the NOTE alone is lost and its record stays; in the
    // second the record's own line is lost, so its NAME goes too and I2 is the next one read.
    const QList<QByteArray> expected = {"3|line longer than 1048576 characters|INDI",
                                        "1|line longer than 1048576 characters|\n2|under a dropped line|"};
    for (qsizetype i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(i);
        QByteArray file = files[i];
        GedcomParser whole, chunked;
        ASSERT_TRUE(parseBothWays(file, whole, chunked));
        for (const GedcomParser* parser : {&whole, &chunked}) {
            EXPECT_EQ(droppedSummary(*parser).toStdString(), expected[i].toStdString());
            EXPECT_TRUE(parser->recordForXref(i == 0 ? u"I1" : u"I2").isValid());
            // The byte order mark must be taken off before the start of the line is kept as text.
            EXPECT_FALSE(parser->droppedLines().first().text.startsWith(QChar(0xFEFF)));
        }
    }
}

TEST(GedcomParserBadInput, DroppedLinesDeepInARecordKeepTheirContext)
{
    QByteArray file = "0 HEAD\n0 @I1@ INDI\n";
    // Built with prepend, innermost tag first, as in superTags: _T99 down to _T1 and then INDI,
    // 100 entries in all.
    QStringList above = {QStringLiteral("INDI")};
    for (int level = 1; level <= 99; ++level) {
        file += QByteArray::number(level) + " _T" + QByteArray::number(level) + "\n";
        above.prepend(QStringLiteral("_T%1").arg(level));
    }
    // Five of these lines are dropped: X twice and Z for level 100, and Q and R for jumping from
    // level 1 to 3. _Y is valid and replaces _T99 as the innermost tag between the second X and Z.
    file += "100 X\n100 X\n99 _Y\n100 Z\n1 BIRT\n3 Q\n1 DEAT\n3 R\n0 TRLR\n";
    GedcomParser parser;
    ASSERT_TRUE(parser.parse(file));
    const QList<GedcomDroppedLine>& dropped = parser.droppedLines();
    ASSERT_EQ(dropped.size(), 5) << droppedSummary(parser).toStdString();
    EXPECT_EQ(dropped[0].superTags.toList(), above);
    EXPECT_EQ(dropped[0].superTags.size(), 100);
    EXPECT_EQ(dropped[0].superTags, dropped[1].superTags);
    // A line that replaced the innermost one shows in later lines only.
    QStringList underY = above;
    underY.first() = QStringLiteral("_Y");
    EXPECT_EQ(dropped[2].superTags.toList(), underY);
    // Checked again after the chain for Z: a new innermost tag must not alter the chain that an
    // earlier dropped line already holds.
    EXPECT_EQ(dropped[0].superTags.toList(), above);
    EXPECT_FALSE(dropped[0].superTags == dropped[2].superTags);
    EXPECT_EQ(dropped[3].context(), QStringLiteral("BIRT (INDI)"));
    EXPECT_EQ(dropped[4].context(), QStringLiteral("DEAT (INDI)"));
    EXPECT_EQ(dropped[4].superTags, GedcomTagChain::fromList({QStringLiteral("DEAT"), QStringLiteral("INDI")}));
    // A chain or dropped line that was never filled has to answer as well, with nothing in it.
    EXPECT_TRUE(GedcomTagChain().isEmpty());
    EXPECT_EQ(GedcomDroppedLine().context(), QString());
}

TEST(GedcomParserDevice, CancelStopsTheParse)
{
    QByteArray file = syntheticFile(20000, "\n");
    QBuffer buffer(&file);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    GedcomParser parser;
    // The handler refuses at its first call, so the parse ends early and returns false.
    EXPECT_FALSE(parser.parse(&buffer, [](qint64, qint64) { return false; }));
    EXPECT_TRUE(parser.wasCancelled());
    // Cancelling sets an error text too, so callers have to ask wasCancelled() to tell it from a
    // failed read.
    EXPECT_FALSE(parser.errorString().isEmpty());
}

TEST(GedcomParserDevice, LargeFileParsesInReasonableTime)
{
    // A sanity bound only (the benchmark measures speed): 20,000 persons in
    // far less than the few seconds allowed here.
    const QByteArray file = syntheticFile(20000, "\r\n");
    QElapsedTimer timer;
    // Started after the file is built, so that only the parse is timed.
    timer.start();
    GedcomParser parser;
    ASSERT_TRUE(parser.parse(file));
    EXPECT_LT(timer.elapsed(), 5000);
    // The persons plus HEAD, S1 and TRLR.
    EXPECT_EQ(parser.records().size(), 20000 + 3);
}

TEST(GedcomParserRealFiles, RecordCountsMatchTheFiles)
{
    const auto files = RealGedcomFiles::all();
    if (files.isEmpty())
        GTEST_SKIP() << "no GEDCOM files of other programs at " << RealGedcomFiles::folder().toStdString();
    for (const auto& [name, data] : files) {
        // Count the records in the raw text, independently of the parser.
        qsizetype persons = 0, families = 0;
        // Splitting at LF and trimming handles LF and CRLF files. A file with lone CR line ends or
        // in UTF-16 would give a count of 0 here and fail the check for persons below.
        for (const QByteArray& raw : data.split('\n')) {
            const QByteArray line = raw.trimmed();
            if (line.startsWith("0 @") && line.endsWith("@ INDI"))
                ++persons;
            else if (line.startsWith("0 @") && line.endsWith("@ FAM"))
                ++families;
        }
        GedcomParser parser;
        ASSERT_TRUE(parser.parse(data)) << name.toStdString();
        qsizetype parsedPersons = 0, parsedFamilies = 0;
        for (const GedcomNode& record : parser.records()) {
            // The comparison adds 1 for a match and 0 otherwise.
            parsedPersons += record.tag() == u"INDI";
            parsedFamilies += record.tag() == u"FAM";
        }
        // Without this, two counts of 0 would agree and prove nothing.
        EXPECT_GT(persons, 0) << name.toStdString();
        EXPECT_EQ(parsedPersons, persons) << name.toStdString();
        EXPECT_EQ(parsedFamilies, families) << name.toStdString();
        EXPECT_TRUE(parser.header().isValid()) << name.toStdString();
        // Dropped lines are printed and do not fail the test, since files written by other
        // programs may hold lines that the parser rejects.
        if (!parser.droppedLines().isEmpty())
            std::cout << name.toStdString() << ": " << parser.droppedLines().size() << " dropped lines\n"
                      << parser.droppedLinesText().left(600).toStdString();
    }
}

} // namespace GedcomParserTestSupport

TEST(GedcomParserBadInput, TheListOfDroppedLinesNamesTheFirstOnesAndCountsTheRest)
{
    QByteArray input = "0 @I1@ INDI\n";
    const qsizetype dropped = GedcomDroppedLine::maximumListed + 5;
    // Each line is at level 3 with only the level-0 record above it, so none can be attached.
    for (qsizetype i = 0; i < dropped; ++i)
        input += "3 _JUMP x\n";
    GedcomParser parser;
    ASSERT_TRUE(parser.parse(input));
    // The list keeps every dropped line; the limit applies only to the text made from it.
    ASSERT_EQ(parser.droppedLines().size(), dropped);
    const QString text = parser.droppedLinesText();
    // The search is case-sensitive, so the closing sentence with its lower-case "lines" is not
    // counted as an entry.
    EXPECT_EQ(text.count(QStringLiteral("Line ")), GedcomDroppedLine::maximumListed);
    EXPECT_TRUE(text.endsWith(QStringLiteral("… and 5 more lines were dropped\n"))) << text.right(200).toStdString();
    // Exactly at the limit everything has been listed, so no closing sentence may appear.
    EXPECT_TRUE(GedcomDroppedLine::notListedText(GedcomDroppedLine::maximumListed).isEmpty());
}
