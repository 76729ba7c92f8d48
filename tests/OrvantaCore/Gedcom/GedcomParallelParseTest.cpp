/*
 * Checks that a GEDCOM input cut into segments at its level-0 lines gives the same result as one
 * parsed in a single piece. A test takes the serial result first, as text made by describe(), then
 * sets small segments with cutInto(), parses the same bytes again and compares the two texts. The
 * segment size is static state of GedcomParser, so serialResult(), which resets it, has to run
 * before cutInto(). The inputs are generated or written by hand to put special lines where the
 * cuts fall, and one test reads them through devices, with cancelling and a read failure.
 */
#include "OrvantaCore/Gedcom/GedcomParser.h"
#include "GedcomTreeText.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace GedcomParallelParseTestSupport {

// Everything a parse shows, as text: every node with its line number, the
// cross-reference look-ups, the header, the dropped lines and the counts.
QString describe(const GedcomParser& parser)
{
    QStringList out;
    out.append(QStringLiteral("lines %1, encoding %2")
                   .arg(parser.lineCount())
                   .arg(GedcomEncoding::encodingName(parser.encoding())));
    for (const GedcomNode& record : parser.records()) {
        appendGedcomNodeText(record, out, true);
        // Records without a cross-reference, such as HEAD and TRLR, have no look-up to show. For
        // the others the text tells which record the look-up finds, so a table pointing at another
        // segment's node would differ from the serial text.
        if (!record.xrefView().isEmpty()) {
            const GedcomNode found = parser.recordForXref(record.xref());
            out.append(QStringLiteral("  look-up: line %1, this record %2, with @ %3")
                           .arg(found.lineNumber())
                           .arg(int(found == record))
                           .arg(int(parser.recordForXref(QStringLiteral("@%1@").arg(record.xref())) == found)));
        }
    }
    out.append(QStringLiteral("unknown look-up valid: %1").arg(int(parser.recordForXref(u"NOSUCH").isValid())));
    out.append(QStringLiteral("header at line %1").arg(parser.header().lineNumber()));
    // Joins every tag above the line, so that a chain that is wrong only in the middle still shows
    // up as a difference.
    for (const GedcomDroppedLine& line : parser.droppedLines())
        out.append(QStringLiteral("dropped %1|%2|%3|%4").arg(line.lineNumber).arg(line.text, line.reason, line.superTags.join(u",")));
    return out.join(u'\n');
}

// Sets the segment size for one test and restores the defaults after it.
class GedcomParallelParse : public ::testing::Test {
protected:
    // The setting is static and would otherwise carry over into later tests of the same process; 0
    // brings the defaults back.
    void TearDown() override { GedcomParser::setParallelSegmentSizeForTesting(0); }

    // About `segments` segments for `bytes`; as many as bytes cuts at every
    // level-0 line.
    static void cutInto(const QByteArray& bytes, qsizetype segments)
    {
        // The quotient is raised to 1 because 0 would mean the defaults. With 1000000 segments an
        // input of a few hundred bytes gives 0 and so 1, while one of about 5.2 million bytes
        // gives 5, still less than any record's length. The count must not be 0, as it is the
        // divisor.
        GedcomParser::setParallelSegmentSizeForTesting(std::max<qsizetype>(1, bytes.size() / segments), int(segments));
    }

    static QString serialResult(const QByteArray& bytes)
    {
        // Needed in table loops, where the previous case has left its own segment size behind.
        GedcomParser::setParallelSegmentSizeForTesting(0);
        GedcomParser parser;
        // EXPECT and not ASSERT, because the ASSERT macros can only be used in functions that
        // return void.
        EXPECT_TRUE(parser.parse(bytes));
        // Guards the comparison: an input large enough to be cut under the defaults would make the
        // reference itself a parallel result.
        EXPECT_EQ(parser.segmentCount(), 1);
        return describe(parser);
    }
};

// Persons, families and notes in every shape the parser treats specially:
// continuation lines (also after subordinate lines), escapes, pointers, user
// tags, tabs, leading blanks and blank lines.
QByteArray generatedFile(int persons, const QByteArray& lineEnd)
{
    QByteArray out;
    auto line = [&](const QByteArray& text) { out += text + lineEnd; };
    line("0 HEAD");
    line("1 CHAR UTF-8");
    line("1 GEDC");
    line("2 VERS 5.5.1");
    for (int i = 1; i <= persons; ++i) {
        const QByteArray n = QByteArray::number(i);
        // Every seventh person has a tab after the level number instead of a blank.
        line(i % 7 == 0 ? "0\t@I" + n + "@ INDI" : "0 @I" + n + "@ INDI");
        line("1 NAME Given" + n + " /Surname" + QByteArray::number(i % 13) + "/");
        line("1 BIRT");
        line("2 DATE " + QByteArray::number(1 + i % 28) + " MAR " + QByteArray::number(1700 + i));
        line("2 PLAC Town \xC3\xB6" + n);
        line("1 NOTE First part of " + n);
        // The first blank after CONC ends the tag and the second belongs to the value, so person 1
        // gets "First part of 1 joined".
        line("2 CONC  joined");
        line("2 SOUR @S1@");
        // Comes after the SOUR line but is at the same level, so it continues the NOTE above both.
        line("2 CONT after a subordinate line");
        line("1 EMAIL p" + n + "@@example.com");
        if (i % 5 == 0)
            line("1 _Custom value\twith a tab");
        if (i % 11 == 0)
            line("");
        if (i % 9 == 0)
            line("   ");
        line("1 FAMC @F" + QByteArray::number(i / 2 + 1) + "@");
        // Only even numbers make a family, which keeps the family cross-references unique: 2 gives
        // F2 and 4 gives F3. A repeated one in another segment would send the parse back to
        // serial.
        if (i % 2 == 0) {
            line("0 @F" + QByteArray::number(i / 2 + 1) + "@ FAM");
            line("1 HUSB @I" + QByteArray::number(i - 1) + "@");
            line("  1 WIFE @I" + n + "@");
        }
        if (i % 17 == 0) {
            // A record whose own line carries text, continued by an empty CONT and by one in which
            // @X1@ has to stay text.
            line("0 @N" + n + "@ NOTE Text");
            line("1 CONT");
            line("1 CONT more @X1@ text");
        }
    }
    // The SOUR pointers of all persons lead here, to the end of the file, and so usually into
    // another segment.
    line("0 @S1@ SOUR");
    line("1 TITL Registers");
    line("0 TRLR");
    return out;
}

QByteArray toUtf16(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    QByteArray out("\xFF\xFE", 2);
    for (const QChar c : text) {
        // Low byte first, to match the FF FE mark. Text outside the basic plane arrives as two
        // QChars and is written as two units.
        out += char(c.unicode() & 0xFF);
        out += char(c.unicode() >> 8);
    }
    return out;
}

// One row of the table below. The name labels failures through SCOPED_TRACE, and the input is
// parsed twice, serially and cut.
struct ParallelCase {
    const char* name;
    QByteArray input;
    qsizetype segments; // wanted; input.size() cuts at every level-0 line
    bool parallel;      // false where the parse must stay or fall back serial
};

// Puts malformed lines at the level-0 positions where the cuts fall, with children that have to go
// with them: "0 @I1 INDI" lacks its closing @, so the NAME and GIVN lines under it are dropped
// too. Other records start well and jump in level below, as "7 DEEP" does under I5.
const QByteArray badAtSegmentStarts = "0 HEAD\n1 CHAR UTF-8\n"
                                      "0 @I1 INDI\n1 NAME under a dropped line\n2 GIVN x\n"
                                      "0 @I2@ INDI\n2 NAME level jump\n3 GIVN y\n1 SEX M\n"
                                      "0 CONT stray\n1 NOTE z\n"
                                      "0 \x01\x02 control\n1 X y\n"
                                      "0 @I3@ INDI\n1 NOTE a\n2 CONT b\n1 SOUR @S1@\n2 CONC c\n01 NOTE leading zero\n"
                                      "0\n1 NAME after a line with no tag\n"
                                      "0 @I4@\n1 NAME x\n"
                                      "0 @X1@ _BAD\xC3\xA4TAG\n1 NAME y\n"
                                      "0 @I5@ INDI\n7 DEEP\n1 NAME z\n"
                                      "0 TRLR\n";

// A cross-reference defined twice: both copies near the end, so that two
// segments cut at the middle hold them together.
QByteArray duplicateNearTheEnd()
{
    QByteArray out = generatedFile(60, "\n");
    // Removes the trailer so that the two D1 records come before it; the length matches only
    // because the file was generated with plain LF.
    out.chop(QByteArray("0 TRLR\n").size());
    out += "0 @D1@ INDI\n1 NAME First\n0 @D1@ INDI\n1 NAME Second\n2 GIVN S\n0 TRLR\n";
    return out;
}

// Records nested to the deepest level with dropped lines under them, and a
// line too long to be read between them.
QByteArray deepAndOverlong()
{
    QByteArray out = "0 HEAD\n1 CHAR UTF-8\n";
    for (int record = 1; record <= 3; ++record) {
        out += "0 @I" + QByteArray::number(record) + "@ INDI\n";
        for (int level = 1; level <= 99; ++level)
            out += QByteArray::number(level) + " _T" + QByteArray::number(level) + "\n";
        // Level 100 is over the limit, so X is dropped. _Y then takes the place of _T99, and Z
        // must be reported under _Y.
        out += "100 X\n99 _Y\n100 Z\n";
        if (record == 2)
            out += "1 NOTE " + QByteArray(5 * GedcomParser::maximumLineLength, 'n') + "\r\n2 CONC x\n1 SEX M\n";
    }
    out += "0 TRLR\n";
    return out;
}

TEST_F(GedcomParallelParse, SegmentsGiveTheSerialResult)
{
    const QByteArray lf = generatedFile(300, "\n");
    // The duplicate input appears twice: with two segments both D1 records lie in the second one
    // and the parse stays parallel, while a cut at every record separates them. In ANSEL a mark is
    // stored before its letter, so marks at line ends show whether one wrongly reaches into the
    // next line. In the ASCII case with high bytes one line is valid UTF-8 and the other is not,
    // so single pieces would suggest different encodings.
    const QList<ParallelCase> cases = {
        {"generated, LF, cut at every record", lf, lf.size(), true},
        {"generated, LF, four segments", lf, 4, true},
        {"generated, segments of several megabytes", generatedFile(14000, "\r\n"), 2, true},
        {"generated, CRLF", generatedFile(300, "\r\n"), 1000000, true},
        {"generated, CR only", generatedFile(300, "\r"), 1000000, true},
        {"generated, LF CR pairs", generatedFile(120, "\n\r"), 1000000, true},
        {"byte order mark", "\xEF\xBB\xBF" + generatedFile(50, "\r\n"), 1000000, true},
        {"blank lines and no final line end",
         "0 HEAD\n\n  \n0 @I1@ INDI\n\t\n1 NAME a\n\n\r\n0 @I2@ INDI\r\n1 CONT x\r\n0 TRLR", 1000000, true},
        {"a final lone CR", "0 HEAD\r0 @I1@ INDI\r1 NAME a\r0 TRLR\r", 1000000, true},
        {"continuation lines at segment starts",
         "0 HEAD\n0 @N1@ NOTE a\n1 CONC b\n1 CONT c\n0 @N2@ NOTE\n1 CONT\n1 CONC d@@e\n0 @N3@ NOTE x\n1 REFN 1\n1 CONT y\n", 1000000, true},
        {"bad lines and level jumps at segment starts", badAtSegmentStarts, 1000000, true},
        {"first line too deep", "1 NAME x\n2 GIVN y\n0 HEAD\n0 @I1@ INDI\n3 X\n0 TRLR\n", 1000000, true},
        {"invalid UTF-8 before line ends",
         "0 HEAD\n1 CHAR UTF-8\n0 @I1@ INDI\n1 NAME a\xE2\n0 @I2@ INDI\n1 NAME \xF0\x9F\r\n0 @I3@ INDI\xC3\r0 TRLR\n", 1000000, true},
        {"duplicate within a segment", duplicateNearTheEnd(), 2, true},
        {"duplicate across segments falls back", duplicateNearTheEnd(), 1000000, false},
        {"ANSEL", "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Ren\xE2" "e /M\xE8uller/\n1 NOTE mark at the end\xE2\n"
                  "0 @I2@ INDI\n1 NAME \xA2sa \xE1\xE2o\n1 NOTE\xE3\n0 TRLR\n", 1000000, true},
        {"Windows-1252", "0 HEAD\n1 CHAR ANSI\n0 @I1@ INDI\n1 NAME Ren\xE9\n0 @I2@ INDI\n1 NAME \x80\x9F\n0 TRLR\n", 1000000, true},
        {"plain ASCII", "0 HEAD\n1 CHAR ASCII\n0 @I1@ INDI\n1 NAME A\n0 @I2@ INDI\n1 NAME B\n0 TRLR\n", 1000000, true},
        {"ASCII with high bytes stays serial",
         "0 HEAD\n1 CHAR ASCII\n0 @I1@ INDI\n1 NAME \xC3\xA9\n0 @I2@ INDI\n1 NAME \xE9\n0 TRLR\n", 1000000, false},
        {"UTF-16 stays serial", toUtf16(generatedFile(40, "\r\n")), 1000000, false},
        {"deep records and an over-long line", deepAndOverlong(), 1000000, true},
    };
    for (const ParallelCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before cutInto(), as it resets the segment size.
        const QString serial = serialResult(c.input);
        cutInto(c.input, c.segments);
        GedcomParser parser;
        ASSERT_TRUE(parser.parse(c.input));
        if (c.parallel)
            EXPECT_GT(parser.segmentCount(), 1);
        else
            EXPECT_EQ(parser.segmentCount(), 1);
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(describe(parser).toStdString(), serial.toStdString());
        EXPECT_TRUE(parser.errorString().isEmpty());
    }
}

TEST_F(GedcomParallelParse, ParseReplacesAnEarlierParallelParse)
{
    const QByteArray first = generatedFile(30, "\n");
    const QByteArray second = "0 HEAD\n0 @I1@ INDI\n0 TRLR\n";
    const QString serial = serialResult(second);
    // Stays in force for both parses below, so the second one also starts from the small segment
    // size.
    cutInto(first, first.size());
    GedcomParser parser;
    ASSERT_TRUE(parser.parse(first));
    ASSERT_GT(parser.segmentCount(), 1);
    ASSERT_TRUE(parser.parse(second));
    EXPECT_EQ(describe(parser), serial);
    // I30 is in the first input only; finding it would mean that old look-up entries had survived.
    EXPECT_FALSE(parser.recordForXref(u"I30").isValid());
}

// A device that reads normally up to a point and fails there.
class FailingDevice : public QIODevice {
public:
    // failAt must not exceed the length of data, because readData() limits its copy by failAt_
    // alone.
    FailingDevice(QByteArray data, qint64 failAt) : data_(std::move(data)), failAt_(failAt)
    {
        // Unbuffered, so that QIODevice puts no buffer of its own between the parser's reads and
        // readData().
        open(ReadOnly | Unbuffered);
    }
    // Reports the full length although reading stops earlier, which makes the stop a failure and
    // not a short file.
    qint64 size() const override { return data_.size(); }

protected:
    qint64 readData(char* out, qint64 max) override
    {
        if (offset_ >= failAt_)
            return -1;
        // The read that reaches the limit is cut short and the next one fails: with the limit at
        // 100 and 90 bytes read, a request for 64 gives 10, then -1.
        const qint64 n = std::min(max, failAt_ - offset_);
        std::memcpy(out, data_.constData() + offset_, size_t(n));
        offset_ += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray data_;
    qint64 failAt_;
    qint64 offset_ = 0;
};

TEST_F(GedcomParallelParse, DeviceReadsWholeThenParsesInSegments)
{
    // Not const, because QBuffer takes a pointer to an array it could change.
    QByteArray file = generatedFile(200, "\r\n");
    const QString serial = serialResult(file);
    cutInto(file, file.size());

    QBuffer buffer(&file);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    GedcomParser parser;
    QList<qint64> progress;
    ASSERT_TRUE(parser.parse(&buffer, [&](qint64 done, qint64 total) {
        EXPECT_EQ(total, file.size());
        progress.append(done);
        return true;
    }));
    EXPECT_GT(parser.segmentCount(), 1);
    EXPECT_EQ(describe(parser).toStdString(), serial.toStdString());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.last(), file.size());

    // Cancelled at the first and at the last call of the handler.
    for (const int cancelAt : {1, int(progress.size())}) {
        SCOPED_TRACE(cancelAt);
        QBuffer again(&file);
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        GedcomParser cancelled;
        int calls = 0;
        // Returns true until call number cancelAt, where it asks to stop; with 1 that is the very
        // first call.
        EXPECT_FALSE(cancelled.parse(&again, [&](qint64, qint64) { return ++calls < cancelAt; }));
        // No further call may follow once the handler has returned false.
        EXPECT_EQ(calls, cancelAt);
        EXPECT_TRUE(cancelled.wasCancelled());
        EXPECT_FALSE(cancelled.errorString().isEmpty());
        // Holds for the last call too, where the whole file has already been reported as done.
        EXPECT_TRUE(cancelled.records().isEmpty());
    }

    FailingDevice failing(file, file.size() / 2);
    GedcomParser failed;
    EXPECT_FALSE(failed.parse(&failing));
    // A failed read must be distinguishable from a cancelled parse, though both return false and
    // set an error text.
    EXPECT_FALSE(failed.wasCancelled());
    EXPECT_TRUE(failed.errorString().startsWith(QStringLiteral("The file could not be read")))
        << failed.errorString().toStdString();
    EXPECT_TRUE(failed.records().isEmpty());
}

} // namespace GedcomParallelParseTestSupport
