#pragma once

#include <QByteArray>
#include <QString>

// The character sets GEDCOM files arrive in, and the decoding the importer
// uses to turn their bytes into text.
//
// Detection (detect) looks at the start of the file, in this order:
// 1. A byte order mark: EF BB BF is UTF-8, FF FE UTF-16LE, FE FF UTF-16BE.
// 2. Zero bytes: a file always starts with "0 HEAD", so UTF-16 without a mark
//    shows up as zeros in every odd (LE) or every even (BE) position.
// 3. The header's "1 CHAR" line (any of CR, LF, CRLF line ends; value
//    case-insensitive): UTF-8/UTF8, UNICODE (UTF-16; a file we could read the
//    line from as single bytes is not UTF-16, so it is taken as UTF-8),
//    ANSEL, ASCII, ANSI/WINDOWS/CP1252/WINDOWS-1252 (Windows-1252),
//    IBMPC/MSDOS (treated as Windows-1252; code page 437 is not supported),
//    ISO-8859-1/ISO8859-1/LATIN1 (Latin-1).
//    Mislabels: programs often write UTF-8 text but keep an old CHAR value.
//    When CHAR names a single-byte set (ASCII, ANSEL, Windows-1252, Latin-1)
//    but the bytes contain non-ASCII sequences that are all valid UTF-8, the
//    file is UTF-8. Genuine single-byte text practically never forms valid
//    multi-byte UTF-8 by chance (ANSEL's diacritics precede ASCII letters,
//    which UTF-8 never allows after a lead byte).
// 4. No CHAR line: UTF-8 when the bytes are valid UTF-8 (plain ASCII is),
//    otherwise Windows-1252.
// Pass at least the header (a few kilobytes); passing the whole file makes
// the mislabel check see every byte.
//
// Decoding never drops bytes silently: anything that cannot be read becomes
// U+FFFD. ASCII decoding reads valid UTF-8 as UTF-8 (ASCII is its subset and
// this is the commonest mislabel); other bytes above 0x7F become U+FFFD.
// ANSEL decoding puts each combining diacritic (which ANSEL writes before its
// base letter) after the base letter, keeps stacked diacritics in order and
// normalises the result to NFC. Diacritics with no base letter (before a line
// end, a control character or the end of the text) are kept on a space. More
// than 30 diacritics on one letter get U+034F (combining grapheme joiner)
// after every 30, which keeps normalisation linear and drops none of them.
class GedcomEncoding {
public:
    enum class Encoding { UTF8, UTF16LE, UTF16BE, ANSEL, ASCII, Windows1252, Latin1 };

    static Encoding detect(const QByteArray& head);
    static QString decode(const QByteArray& bytes, Encoding encoding);
    // The same text, written into `into` (whose memory is reused: decoding a
    // large file a piece at a time then takes fresh memory only once).
    static void decode(const QByteArray& bytes, Encoding encoding, QString& into);
    static QString encodingName(Encoding encoding);

    // The Unicode character an ANSEL byte stands for: a spacing character,
    // or for 0xE0-0xFE the combining mark. U+FFFD for bytes ANSEL leaves
    // undefined. Bytes below 0x80 are ASCII.
    static char32_t anselCharacter(unsigned char byte);
};
