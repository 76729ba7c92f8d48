#pragma once

#include "Platform/UI/AttributedString.h"

#include <functional>

class QTextBlockFormat;
class QTextCharFormat;
class QTextDocument;

// Attributed text kept in a QTextDocument, the one place where attributes
// become Qt's text formats and back (docs/ui-text.md).
//
// What Qt can show is set as Qt's own format properties: font (family, size,
// weight, slant), text and background colour, underline, strikethrough,
// kerning, links, attachments as inline images, and per paragraph the
// alignment, line spacing and paragraph spacing of the paragraph style of its
// first character (of its line feed when it is empty). Each character format
// also records the attributes it was made from, so reading gives back every
// attribute exactly, those Qt cannot show included (shadows, baseline
// offsets, text blocks, attributes of the callers' own). A recorded value is
// read back only while Qt's format still shows it; where Qt's editing
// changed what is shown (pasted text, a font set by Qt), the shown value
// wins. Paragraph separators read back as "\n".
//
// Positions are UTF-16 units and equal the document's cursor positions.
// Main thread only (documents with images hold them as resources).
namespace Platform::RichText {

// The format characters with these attributes get (an image format for an
// attachment; its picture is added to document's resources).
QTextCharFormat charFormat(const QVariantMap& attributes, QTextDocument* document);
// The attributes a character of this format has, the paragraph style as
// recorded (see attributedSubstring for the paragraph's own say).
QVariantMap attributes(const QTextCharFormat& format, const QTextDocument* document);
// The paragraph format of a paragraph whose first character has this style
// (a ParagraphStyle, or none).
QTextBlockFormat blockFormat(const QVariant& paragraphStyle);
// Qt's horizontal alignment for an alignment; none for the natural one,
// which follows the writing direction.
Qt::Alignment qtAlignment(TextAlignment alignment);

// Replaces the whole document.
void setAttributedString(QTextDocument* document, const AttributedString& text);
// Replaces length characters at start; paragraphs it touches take their
// formats again from their first characters.
void replaceCharacters(QTextDocument* document, qint64 start, qint64 length, const AttributedString& text);

AttributedString attributedString(const QTextDocument* document);
// Out-of-range parts are clipped.
AttributedString attributedSubstring(const QTextDocument* document, qint64 start, qint64 length);
// The attributes of the character at index (the last one for the end of
// the text); empty for an empty document.
QVariantMap attributesAtIndex(const QTextDocument* document, qint64 index);

// Gives every character of the range the attributes change makes of its
// own, as one undoable step. Paragraph styles changed so reformat their
// paragraphs.
void changeAttributes(QTextDocument* document, qint64 start, qint64 length,
                      const std::function<QVariantMap(const QVariantMap&)>& change);
// The range widened to whole paragraphs (their line feeds included).
void paragraphRange(const QTextDocument* document, qint64 start, qint64 length, qint64* paragraphStart,
                    qint64* paragraphLength);

} // namespace Platform::RichText
