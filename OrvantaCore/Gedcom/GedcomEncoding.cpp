/*
 * Works out which character set a GEDCOM file's bytes are in and turns them into UTF-16 text.
 * Detection runs from the strongest evidence to the weakest: a byte order mark, the pattern of
 * zero bytes, then the header's label weighed against a UTF-8 scan. Decoding picks one decoder by
 * the detected set. The decoders keep nothing between calls, so a caller that decodes in pieces
 * must cut where no character is split, and for ANSEL not between a diacritic and its letter.
 */
#include "OrvantaCore/Gedcom/GedcomEncoding.h"

#include <QList>
#include <QStringDecoder>

namespace GedcomEncodingDetail {

// Fits in one UTF-16 unit, so the casts to char16_t below lose nothing.
constexpr char32_t replacement = 0xFFFD;

// ANSEL (ANSI/NISO Z39.47) spacing characters 0xA1-0xCF, with the GEDCOM
// additions (0xBE, 0xBF, 0xCD-0xCF) and the later euro and eszett at 0xC7/0xC8.
// 0 marks an undefined byte.
constexpr char32_t anselSpacing[0x30] = {
    0,      0x0141, 0x00D8, 0x0110, 0x00DE, 0x00C6, 0x0152, 0x02B9, // A0-A7
    0x00B7, 0x266D, 0x00AE, 0x00B1, 0x01A0, 0x01AF, 0x02BC, 0,      // A8-AF
    0x02BB, 0x0142, 0x00F8, 0x0111, 0x00FE, 0x00E6, 0x0153, 0x02BA, // B0-B7
    0x0131, 0x00A3, 0x00F0, 0,      0x01A1, 0x01B0, 0x25A1, 0x25A0, // B8-BF
    0x00B0, 0x2113, 0x2117, 0x00A9, 0x266F, 0x00BF, 0x00A1, 0x00DF, // C0-C7
    0x20AC, 0,      0,      0,      0,      0x0065, 0x006F, 0x00DF, // C8-CF
};

// ANSEL combining diacritics 0xE0-0xFE as Unicode combining marks, with the
// GEDCOM addition of the slash through a letter at 0xFC.
constexpr char32_t anselCombining[0x20] = {
    0x0309, 0x0300, 0x0301, 0x0302, 0x0303, 0x0304, 0x0306, 0x0307, // E0-E7
    0x0308, 0x030C, 0x030A, 0xFE20, 0xFE21, 0x0315, 0x030B, 0x0310, // E8-EF
    0x0327, 0x0328, 0x0323, 0x0324, 0x0325, 0x0333, 0x0332, 0x0326, // F0-F7
    0x031C, 0x032E, 0xFE22, 0xFE23, 0x0338, 0,      0x0313, 0,      // F8-FF
};

// Windows-1252 0x80-0x9F; 0 marks the five bytes the code page leaves out.
constexpr char16_t windows1252High[0x20] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,      // 88-8F
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178, // 98-9F
};

// The undefined bytes 0xFD and 0xFF hold 0 in the table and so are not combining; decodeAnsel
// turns them into U+FFFD, which then takes any waiting diacritics as a letter would.
bool isAnselCombining(unsigned char byte)
{
    return byte >= 0xE0 && anselCombining[byte - 0xE0] != 0;
}

// Above U+FFFF a character takes two UTF-16 units: U+1F600 leaves v = 0xF600, whose upper bits
// give 0xD83D and whose lower ten give 0xDE00. The value must not exceed U+10FFFF.
void appendCodePoint(QString& out, char32_t c)
{
    if (c > 0xFFFF) {
        const char32_t v = c - 0x10000;
        out.append(QChar(char16_t(0xD800 + (v >> 10))));
        out.append(QChar(char16_t(0xDC00 + (v & 0x3FF))));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

// Plain ASCII is valid UTF-8 too, so valid alone says little; only together with hasNonAscii is it
// evidence for UTF-8. The scan stops at the first bad sequence.
struct Utf8Scan {
    bool valid = true;
    bool hasNonAscii = false;
};

// Strict UTF-8 check (no overlongs, no surrogates, nothing above U+10FFFF).
// A sequence cut off by the end of the buffer counts as valid, since callers
// pass only the head of a file.
Utf8Scan scanUtf8(const QByteArray& bytes)
{
    Utf8Scan result;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        result.hasNonAscii = true;
        int length = 0;
        // Four lead bytes narrow the range of the second byte. After E0 and F0 the raised lower
        // bound bars overlong forms, after ED the lowered upper bound bars surrogates (ED A0 80
        // would be U+D800), and after F4 it bars values above U+10FFFF. Later bytes use the full
        // 80 to BF.
        unsigned char low = 0x80, high = 0xBF;
        // C0 and C1 are left out because they could only begin overlong forms of ASCII; they fall
        // through to the invalid case.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        } else {
            result.valid = false;
            return result;
        }
        for (int k = 1; k < length; ++k) {
            if (i + k >= n)
                return result; // truncated at the end of the head
            const unsigned char c = p[i + k];
            const unsigned char lo = k == 1 ? low : 0x80;
            const unsigned char hi = k == 1 ? high : 0xBF;
            if (c < lo || c > hi) {
                result.valid = false;
                return result;
            }
        }
        i += length;
    }
    return result;
}

bool hasPrefix(const QByteArray& bytes, const char* prefix, qsizetype length)
{
    // The size test must come first, as first() requires that many bytes to be there.
    return bytes.size() >= length && bytes.first(length) == QByteArray(prefix, length);
}

// UTF-16 without a mark: "0 HEAD" puts zeros in every high byte.
bool sniffUtf16(const QByteArray& head, GedcomEncoding::Encoding& encoding)
{
    // Looks at no more than 128 pairs. Fewer than two are too little to judge by.
    const qsizetype pairs = std::min<qsizetype>(head.size(), 256) / 2;
    if (pairs < 2)
        return false;
    qsizetype zeroEven = 0, zeroOdd = 0;
    for (qsizetype i = 0; i < pairs; ++i) {
        if (head[2 * i] == 0) ++zeroEven;
        if (head[2 * i + 1] == 0) ++zeroOdd;
    }
    // More than half the pairs need a zero on one side, with at most one on the other side for
    // every eight. "0 HEAD" with CRLF in UTF-16LE makes 8 pairs with 8 odd zeros and no even ones:
    // 16 > 8 and 0 <= 8, so it is little endian. Text without zeros passes neither test.
    if (zeroOdd * 2 > pairs && zeroEven * 8 <= zeroOdd) {
        encoding = GedcomEncoding::Encoding::UTF16LE;
        return true;
    }
    if (zeroEven * 2 > pairs && zeroOdd * 8 <= zeroEven) {
        encoding = GedcomEncoding::Encoding::UTF16BE;
        return true;
    }
    return false;
}

// The value of the header's "1 CHAR" line, upper-cased; empty when absent.
QByteArray headerCharValue(const QByteArray& head)
{
    // The first level 0 line opens the header and the second ends the search, so a CHAR line in a
    // later record is not taken for the file's label.
    bool seenRecord = false;
    qsizetype start = 0;
    const qsizetype n = head.size();
    while (start < n) {
        qsizetype end = start;
        while (end < n && head[end] != '\r' && head[end] != '\n')
            ++end;
        const QByteArray line = head.mid(start, end - start).trimmed();
        // Steps over one line-end character. CRLF therefore yields an empty line in between, which
        // is skipped.
        start = end + 1;
        if (line.isEmpty())
            continue;
        // simplified() folds runs of blanks into one space, so the split gives no empty parts, and
        // as the line is not empty there is a first part.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.first() == "0") {
            if (seenRecord)
                break; // the header is over
            seenRecord = true;
            continue;
        }
        // Takes one word of the value: "1 CHAR IBM WINDOWS" gives "IBM".
        if (parts.size() >= 3 && parts[0] == "1" && parts[1].toUpper() == "CHAR")
            return parts[2].toUpper();
    }
    return {};
}

QString decodeUtf8(const QByteArray& bytes)
{
    QByteArrayView view(bytes);
    if (hasPrefix(bytes, "\xEF\xBB\xBF", 3))
        view = view.sliced(3);
    // fromUtf8 turns every invalid or truncated sequence into U+FFFD.
    return QString::fromUtf8(view);
}

QString decodeUtf16(const QByteArray& bytes, bool littleEndian)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // Only a mark of the requested byte order is skipped; FE FF read as little endian stays in the
    // text as U+FFFE.
    if (n >= 2 && ((littleEndian && p[0] == 0xFF && p[1] == 0xFE)
                   || (!littleEndian && p[0] == 0xFE && p[1] == 0xFF)))
        i = 2;
    QString out;
    out.reserve(n / 2 + 1);
    auto unitAt = [&](qsizetype at) -> char16_t {
        return littleEndian ? char16_t(p[at] | (p[at + 1] << 8)) : char16_t((p[at] << 8) | p[at + 1]);
    };
    while (i + 1 < n) {
        const char16_t u = unitAt(i);
        i += 2;
        // A high surrogate is kept only with the low one that follows it. Otherwise it alone
        // becomes U+FFFD and the next unit is read in its own right: D83D 0041 gives U+FFFD and
        // "A".
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < n) {
                const char16_t v = unitAt(i);
                if (v >= 0xDC00 && v <= 0xDFFF) {
                    out.append(QChar(u));
                    out.append(QChar(v));
                    i += 2;
                    continue;
                }
            }
            out.append(QChar(char16_t(replacement)));
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            out.append(QChar(char16_t(replacement)));
        } else {
            out.append(QChar(u));
        }
    }
    if (i < n) // an odd last byte
        out.append(QChar(char16_t(replacement)));
    return out;
}

QString decodeWindows1252(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // Outside 0x80-0x9F a Windows-1252 byte equals its Unicode value, so the table covers just
        // these 32.
        if (b >= 0x80 && b <= 0x9F) {
            const char16_t c = windows1252High[b - 0x80];
            out.append(QChar(c ? c : char16_t(replacement)));
        } else {
            out.append(QChar(char16_t(b)));
        }
    }
    return out;
}

QString decodeAscii(const QByteArray& bytes)
{
    // One invalid sequence anywhere in the buffer sends the whole of it down the byte-by-byte
    // path, where each byte above 0x7F becomes a U+FFFD of its own. A sequence cut off by the
    // buffer's end still passes the scan.
    if (scanUtf8(bytes).valid)
        return decodeUtf8(bytes);
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        out.append(QChar(b < 0x80 ? char16_t(b) : char16_t(replacement)));
    }
    return out;
}

// Unicode's stream-safe limit: NFC reorders a run of combining marks by
// swapping neighbours, which is quadratic in the run's length, so a longer run
// is broken by a grapheme joiner (combining class 0) after every 30 marks.
constexpr qsizetype anselMarksPerRun = 30;
constexpr char32_t graphemeJoiner = 0x034F;

// The joiner goes before the marks at index 30, 60 and so on: 30 marks get none, 31 get one before
// the last.
void appendAnselMarks(QString& out, const QList<char32_t>& marks)
{
    for (qsizetype i = 0; i < marks.size(); ++i) {
        if (i > 0 && i % anselMarksPerRun == 0)
            appendCodePoint(out, graphemeJoiner);
        appendCodePoint(out, marks[i]);
    }
}

// Holds marks back until their letter has been written: E2 61 waits with U+0301, writes "a", then
// the mark, and the final normalisation makes them U+00E1.
QString decodeAnsel(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    QList<char32_t> pending; // diacritics waiting for their base letter
    auto flushOnSpace = [&]() {
        if (pending.isEmpty())
            return;
        out.append(QLatin1Char(' '));
        appendAnselMarks(out, pending);
        pending.clear();
    };
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (isAnselCombining(b)) {
            pending.append(anselCombining[b - 0xE0]);
            continue;
        }
        const char32_t c = GedcomEncoding::anselCharacter(b);
        // A control character cannot carry marks, so waiting ones go out on a space first and stay
        // on their own side of a line end.
        if (c < 0x20 || c == 0x7F) {
            flushOnSpace();
            appendCodePoint(out, c);
            continue;
        }
        appendCodePoint(out, c);
        appendAnselMarks(out, pending);
        pending.clear();
    }
    flushOnSpace();
    return out.normalized(QString::NormalizationForm_C);
}

} // namespace GedcomEncodingDetail

char32_t GedcomEncoding::anselCharacter(unsigned char byte)
{
    using namespace GedcomEncodingDetail;
    // Answered first so that byte 0 comes back as U+0000 and does not meet the 0 that stands for
    // "undefined" below.
    if (byte < 0x80)
        return byte;
    switch (byte) {
    case 0x88: return 0x0098; // non-sort begin
    case 0x89: return 0x009C; // non-sort end
    case 0x8D: return 0x200D; // joiner
    case 0x8E: return 0x200C; // non-joiner
    default: break;
    }
    // Stays 0 for the bytes no branch covers, the rest of 0x80-0x9F and 0xD0-0xDF, which then give
    // U+FFFD like the zeros in the tables.
    char32_t c = 0;
    if (byte >= 0xA0 && byte <= 0xCF)
        c = anselSpacing[byte - 0xA0];
    else if (byte >= 0xE0)
        c = anselCombining[byte - 0xE0];
    return c ? c : replacement;
}

GedcomEncoding::Encoding GedcomEncoding::detect(const QByteArray& head)
{
    using namespace GedcomEncodingDetail;
    if (hasPrefix(head, "\xEF\xBB\xBF", 3))
        return Encoding::UTF8;
    if (hasPrefix(head, "\xFF\xFE", 2))
        return Encoding::UTF16LE;
    if (hasPrefix(head, "\xFE\xFF", 2))
        return Encoding::UTF16BE;
    // The starting value is never returned: sniffUtf16 sets its own whenever it answers true.
    Encoding sniffed = Encoding::UTF8;
    if (sniffUtf16(head, sniffed))
        return sniffed;

    const Utf8Scan scan = scanUtf8(head);
    const bool looksUtf8 = scan.valid && scan.hasNonAscii;
    const QByteArray value = headerCharValue(head);

    // Bytes C3 A9 under the label ANSEL are taken as UTF-8. A head of pure ASCII keeps its label,
    // which matters when other bytes come later in the file.
    auto singleByte = [&](Encoding labelled) {
        return looksUtf8 ? Encoding::UTF8 : labelled;
    };
    if (value.isEmpty())
        return scan.valid ? Encoding::UTF8 : Encoding::Windows1252;
    // These labels are believed even when the scan found invalid bytes; decoding then marks those
    // with U+FFFD.
    if (value == "UTF-8" || value == "UTF8" || value == "UNICODE")
        return Encoding::UTF8;
    if (value == "ANSEL")
        return singleByte(Encoding::ANSEL);
    if (value == "ASCII" || value == "US-ASCII")
        return singleByte(Encoding::ASCII);
    if (value == "ANSI" || value == "WINDOWS" || value == "CP1252" || value == "WINDOWS-1252"
        || value == "IBMPC" || value == "IBM" || value == "MSDOS" || value == "MS-DOS")
        return singleByte(Encoding::Windows1252);
    if (value == "ISO-8859-1" || value == "ISO8859-1" || value == "ISO-8859" || value == "LATIN1"
        || value == "LATIN-1")
        return singleByte(Encoding::Latin1);
    // An unknown label: trust the bytes.
    return scan.valid ? Encoding::UTF8 : Encoding::Windows1252;
}

QString GedcomEncoding::decode(const QByteArray& bytes, Encoding encoding)
{
    using namespace GedcomEncodingDetail;
    switch (encoding) {
    case Encoding::UTF8: return decodeUtf8(bytes);
    case Encoding::UTF16LE: return decodeUtf16(bytes, true);
    case Encoding::UTF16BE: return decodeUtf16(bytes, false);
    case Encoding::ANSEL: return decodeAnsel(bytes);
    case Encoding::ASCII: return decodeAscii(bytes);
    case Encoding::Windows1252: return decodeWindows1252(bytes);
    case Encoding::Latin1: return QString::fromLatin1(bytes);
    }
    // Reached only with a value outside the enumeration.
    return decodeUtf8(bytes);
}

void GedcomEncoding::decode(const QByteArray& bytes, Encoding encoding, QString& into)
{
    // Only UTF-8 is written in place and reuses the string's memory; the other sets are decoded
    // into a new string that is then assigned.
    if (encoding != Encoding::UTF8) {
        into = decode(bytes, encoding);
        return;
    }
    QByteArrayView view(bytes);
    if (GedcomEncodingDetail::hasPrefix(bytes, "\xEF\xBB\xBF", 3))
        view = view.sliced(3);
    // A stateless decoder reads exactly as QString::fromUtf8 does.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // requiredSpace() is an upper bound, so the string is first made large enough and then cut to
    // what was written. The data pointer must be taken after this resize, which may move the
    // memory.
    into.resize(decoder.requiredSpace(view.size()));
    QChar* start = into.data();
    into.resize(decoder.appendToBuffer(start, view) - start);
}

QString GedcomEncoding::encodingName(Encoding encoding)
{
    switch (encoding) {
    case Encoding::UTF8: return QStringLiteral("UTF-8");
    case Encoding::UTF16LE: return QStringLiteral("UTF-16LE");
    case Encoding::UTF16BE: return QStringLiteral("UTF-16BE");
    case Encoding::ANSEL: return QStringLiteral("ANSEL");
    case Encoding::ASCII: return QStringLiteral("ASCII");
    case Encoding::Windows1252: return QStringLiteral("Windows-1252");
    case Encoding::Latin1: return QStringLiteral("ISO-8859-1");
    }
    return {};
}
