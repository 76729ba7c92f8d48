/*
 * Feeds hand-written byte strings to the GEDCOM decoder and detector and compares the results with
 * known values. Decoding and detection have separate tables, so a failing row points at one of the
 * two. The last test chains them as a reader would: it detects from the start of a file, then
 * decodes the whole file with the result.
 */
#include "OrvantaCore/Gedcom/GedcomEncoding.h"

#include <QDir>
#include <QFile>
#include "RealGedcomFiles.h"

#include <gtest/gtest.h>

namespace GedcomEncodingTestSupport {

using Encoding = GedcomEncoding::Encoding;

// The explicit length is needed for input with zero bytes. Built from the bare literal, a
// QByteArray would stop at the first zero, and the lone surrogate row, which starts with one,
// would arrive empty.
QByteArray bytes(const char* data, qsizetype length)
{
    return QByteArray(data, length);
}

// Splits each code unit by arithmetic, so the output doesn't depend on the byte order of the
// machine. U+00E9 gives E9 00 in little endian and 00 E9 in big endian.
QByteArray utf16(const QString& text, bool littleEndian, bool bom)
{
    QByteArray out;
    if (bom)
        out += littleEndian ? QByteArray("\xFF\xFE", 2) : QByteArray("\xFE\xFF", 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const char lo = char(u & 0xFF), hi = char(u >> 8);
        // The length 1 is passed because a single char has no terminator, and the high byte is
        // zero for Latin letters.
        out += littleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return out;
}

// The text must be zero-terminated, as no length is passed on.
QString u(const char8_t* text)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(text));
}

// ANSEL puts a diacritic before its base letter and Unicode puts it after, so marks have to wait
// for the base: E2 65 becomes e plus U+0301, which composes to é. Each row names its encoding, so
// detection plays no part here.
TEST(GedcomEncodingDecode, TableOfByteStrings)
{
    struct Case {
        const char* what;
        QByteArray input;
        Encoding encoding;
        QString expected;
    };
    // Literals are broken, as in "Ren\xE2" "e", because a hex escape takes in all hex digits that
    // follow and would swallow the e. Bytes that can't be mapped are expected as U+FFFD with the
    // text around them kept; the overlong pair C0 AF gives two.
    const Case cases[] = {
        {"ANSEL acute before e", "Ren\xE2" "e", Encoding::ANSEL, u(u8"René")},
        {"ANSEL umlaut, cedilla, caron", "M\xE8uller Fran\xF0" "cois \xE9" "Capek", Encoding::ANSEL,
         u(u8"Müller François Čapek")},
        {"ANSEL ring and tilde upper case", "\xEA" "Angstr\xE8om Pe\xE4na", Encoding::ANSEL, u(u8"Ångström Peña")},
        // Dot below then circumflex on a: NFC composes to U+1EAD.
        {"ANSEL stacked diacritics compose", "\xF2\xE3" "a", Encoding::ANSEL, u(u8"ậ")},
        // Two marks with no precomposed form stay in order after the base.
        {"ANSEL slash through, a GEDCOM addition", "\xFC" "o", Encoding::ANSEL, QString("o\u0338")},
        {"ANSEL stacked diacritics kept", "\xE5\xE6x", Encoding::ANSEL, QString("x\u0304\u0306")},
        {"ANSEL spacing specials", "\xA1\xA2\xA5\xA6\xB1\xB2\xB5\xB9\xBA\xC0\xC3\xC5\xC6\xCF",
         Encoding::ANSEL, u(u8"ŁØÆŒłøæ£ð°©¿¡ß")},
        {"ANSEL modifier letters", "\xA7\xAE\xB0\xB7\xB8", Encoding::ANSEL, u(u8"ʹʼʻʺı")},
        {"ANSEL hooked letters", "\xAC\xAD\xBC\xBD", Encoding::ANSEL, u(u8"ƠƯơư")},
        {"ANSEL diacritic before line end stays on a space", "e\xE2\nf", Encoding::ANSEL,
         QString("e \u0301\nf")},
        {"ANSEL undefined bytes", "a\xAF" "b\xFD" "c", Encoding::ANSEL, QString("a\uFFFDb\uFFFDc")},
        {"Windows-1252 euro and quotes", "\x80 \x93" "Hi\x94 \x91" "a\x92 \x96", Encoding::Windows1252,
         u(u8"€ “Hi” ‘a’ –")},
        {"Windows-1252 Latin letters and undefined", "\xE9\x8A\x81", Encoding::Windows1252,
         QString(u8"\u00E9\u0160\uFFFD")},
        {"Latin-1 keeps C1 range", "\xE9\x80", Encoding::Latin1, QString("\u00E9\u0080")},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" "Jos\xC3\xA9", Encoding::UTF8, u(u8"José")},
        {"UTF-8 invalid bytes become U+FFFD", "a\xFF" "b\xC3", Encoding::UTF8, QString("a\uFFFDb\uFFFD")},
        {"UTF-8 overlong slash", "\xC0\xAF", Encoding::UTF8, QString("\uFFFD\uFFFD")},
        {"ASCII with stray high byte", "ab\xE9", Encoding::ASCII, QString("ab\uFFFD")},
        {"ASCII that is really UTF-8", "Zo\xC3\xAB", Encoding::ASCII, u(u8"Zoë")},
        {"UTF-16LE with BOM", utf16(u(u8"Ærø €"), true, true), Encoding::UTF16LE, u(u8"Ærø €")},
        {"UTF-16LE without BOM", utf16(u(u8"0 HEAD é"), true, false), Encoding::UTF16LE, u(u8"0 HEAD é")},
        {"UTF-16BE with BOM", utf16(u(u8"Ærø €"), false, true), Encoding::UTF16BE, u(u8"Ærø €")},
        {"UTF-16BE without BOM", utf16(u(u8"0 HEAD é"), false, false), Encoding::UTF16BE, u(u8"0 HEAD é")},
        {"UTF-16LE surrogate pair", bytes("\x3D\xD8\x00\xDE", 4), Encoding::UTF16LE, QString::fromUcs4(U"\U0001F600", 1)},
        {"UTF-16LE lone surrogate and odd byte", bytes("\x00\xD8" "a\x00" "b", 5), Encoding::UTF16LE,
         QString("\uFFFDa\uFFFD")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GedcomEncoding::decode(c.input, c.encoding), c.expected)
            << c.what << " decoded as " << GedcomEncoding::encodingName(c.encoding).toStdString();
    }
}

// Three letters with one mark each must give three code units, é, ö and ž; uncomposed they would
// be six.
TEST(GedcomEncodingDecode, AnselResultIsNfc)
{
    const QString text = GedcomEncoding::decode("\xE2" "e\xE8o\xE9z", Encoding::ANSEL);
    EXPECT_EQ(text.size(), 3);
    EXPECT_EQ(text, text.normalized(QString::NormalizationForm_C));
}

// The rows fix a ranking of evidence: a byte order mark beats the CHAR label, zero bytes reveal
// UTF-16 without a mark, and valid multi-byte UTF-8 overrules an ANSEL or ASCII label. Without a
// label, 8-bit bytes that aren't UTF-8 mean Windows-1252.
TEST(GedcomEncodingDetect, Cases)
{
    struct Case {
        const char* what;
        QByteArray head;
        Encoding expected;
    };
    // E2 65 is not valid UTF-8, so the ANSEL label stands, while C3 A9 is valid and overrules it.
    // A sequence cut off by the end of the input, E2 82 without its third byte, must not count as
    // invalid, since callers may pass only the start of a file.
    const Case cases[] = {
        {"UTF-8 BOM beats CHAR", "\xEF\xBB\xBF" "0 HEAD\n1 CHAR ANSEL\n", Encoding::UTF8},
        {"UTF-16LE BOM", utf16("0 HEAD\r\n1 CHAR UNICODE\r\n", true, true), Encoding::UTF16LE},
        {"UTF-16BE BOM", utf16("0 HEAD\r\n1 CHAR UNICODE\r\n", false, true), Encoding::UTF16BE},
        {"UTF-16LE zeros", utf16("0 HEAD\r\n1 CHAR UNICODE\r\n", true, false), Encoding::UTF16LE},
        {"UTF-16BE zeros", utf16("0 HEAD\r\n1 CHAR UNICODE\r\n", false, false), Encoding::UTF16BE},
        {"ANSEL with LF", "0 HEAD\n1 SOUR X\n1 CHAR ANSEL\n0 @I1@ INDI\n", Encoding::ANSEL},
        {"ANSEL with CRLF", "0 HEAD\r\n1 CHAR ANSEL\r\n2 VERS 1\r\n", Encoding::ANSEL},
        {"ANSEL with CR only", "0 HEAD\r1 CHAR ANSEL\r0 TRLR\r", Encoding::ANSEL},
        {"ANSEL real diacritics", "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Ren\xE2" "e\n", Encoding::ANSEL},
        {"UTF-8 mislabelled as ANSEL", "0 HEAD\n1 CHAR ANSEL\n0 @I1@ INDI\n1 NAME Ren\xC3\xA9\n",
         Encoding::UTF8},
        {"UTF-8 mislabelled as ASCII", "0 HEAD\r\n1 CHAR ASCII\r\n1 NOTE \xE2\x82\xAC\r\n", Encoding::UTF8},
        {"ASCII", "0 HEAD\n1 CHAR ASCII\n", Encoding::ASCII},
        {"UTF-8 label, lower case", "0 HEAD\n1 char utf-8\n", Encoding::UTF8},
        {"UTF8 label", "0 HEAD\n  1 CHAR UTF8  \n", Encoding::UTF8},
        {"UNICODE label on single bytes", "0 HEAD\n1 CHAR UNICODE\n", Encoding::UTF8},
        {"ANSI", "0 HEAD\n1 CHAR ANSI\n1 NOTE \xE9\n", Encoding::Windows1252},
        {"WINDOWS", "0 HEAD\n1 CHAR WINDOWS\n", Encoding::Windows1252},
        {"CP1252", "0 HEAD\n1 CHAR CP1252\n", Encoding::Windows1252},
        {"IBMPC", "0 HEAD\n1 CHAR IBMPC\n", Encoding::Windows1252},
        {"MSDOS", "0 HEAD\n1 CHAR MSDOS\n", Encoding::Windows1252},
        {"ISO-8859-1", "0 HEAD\n1 CHAR ISO-8859-1\n", Encoding::Latin1},
        {"LATIN1", "0 HEAD\n1 CHAR LATIN1\n", Encoding::Latin1},
        {"CHAR outside the header is ignored", "0 HEAD\n0 @N1@ NOTE\n1 CHAR ANSEL\n", Encoding::UTF8},
        {"no CHAR, 8-bit bytes", "0 HEAD\n0 @I1@ INDI\n1 NAME Ren\xE9\n", Encoding::Windows1252},
        {"UTF-8 cut in the middle of a sequence", "0 HEAD\n1 CHAR ANSEL\n1 NOTE \xC3\xA9\xE2\x82",
         Encoding::UTF8},
        {"empty", QByteArray(), Encoding::UTF8},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GedcomEncoding::detect(c.head), c.expected)
            << c.what << ": got " << GedcomEncoding::encodingName(GedcomEncoding::detect(c.head)).toStdString();
    }
}

// The array is written by hand and compared as one ordered list, so a new encoding has to be added
// to both.
TEST(GedcomEncodingNames, EveryEncodingHasAName)
{
    const Encoding all[] = {Encoding::UTF8, Encoding::UTF16LE, Encoding::UTF16BE, Encoding::ANSEL,
                            Encoding::ASCII, Encoding::Windows1252, Encoding::Latin1};
    QStringList names;
    for (const Encoding e : all)
        names << GedcomEncoding::encodingName(e);
    EXPECT_EQ(names, QStringList({"UTF-8", "UTF-16LE", "UTF-16BE", "ANSEL", "ASCII", "Windows-1252",
                                  "ISO-8859-1"}));
}

// Skipped when no sample files are found, so the suite also passes on machines without them.
// Starting with 0 HEAD also shows that a byte order mark was removed.
TEST(GedcomEncodingRealFiles, HonestFilesDecodeCleanly)
{
    const auto files = RealGedcomFiles::all();
    if (files.isEmpty())
        GTEST_SKIP() << "no GEDCOM files of other programs at " << RealGedcomFiles::folder().toStdString();
    for (const auto& [name, data] : files) {
        const GedcomEncoding::Encoding encoding = GedcomEncoding::detect(data.left(8192));
        const QString text = GedcomEncoding::decode(data, encoding);
        EXPECT_TRUE(text.startsWith(QStringLiteral("0 HEAD"))) << name.toStdString();
        EXPECT_FALSE(text.contains(QChar(0xFFFD)))
            << name.toStdString() << " decoded as " << GedcomEncoding::encodingName(encoding).toStdString();
        // Honest labels: what the header says is what we read.
        const bool saysAnsi = data.left(8192).contains("1 CHAR ANSI");
        // Expects the samples to be either labelled ANSI or UTF-8; a correct ANSEL file put into
        // the folder would fail here.
        EXPECT_EQ(encoding, saysAnsi ? Encoding::Windows1252 : Encoding::UTF8) << name.toStdString();
    }
}

} // namespace GedcomEncodingTestSupport
