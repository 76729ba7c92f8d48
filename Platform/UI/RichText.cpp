/*
 * Converts attribute maps to Qt character and block formats and back, and builds the reading,
 * replacing and restyling of document ranges on that pair of conversions. A format made from a
 * non-empty map carries the map as a user property; reading starts from that map and corrects only
 * the entries whose visible effect no longer agrees with the format. Ranges are read through
 * pieces(), which cuts them into formatted fragments and line feeds. Edits write characters first
 * and then run reformatParagraphs where needed, since a block's format is derived from the style
 * on its first character. Both steps share one cursor and one edit block, so they undo together.
 */
#include "Platform/UI/RichText.h"

#include "Platform/UI/Fonts.h"

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace Platform::RichText {

namespace RichTextFile {

// The attributes a character format was made from (a QVariantMap).
constexpr int kRecordedAttributes = QTextFormat::UserProperty + 0x0A70;
// The paragraph style a block format was made from (a ParagraphStyle, or
// none when its first character has none).
constexpr int kRecordedParagraphStyle = QTextFormat::UserProperty + 0x0A71;

// The order of the tests matters: justify and centre win over any left or right bit. An alignment
// of 0, or a plain AlignLeft without AlignAbsolute, falls through to Natural, while a plain
// AlignRight still reads as Right.
TextAlignment alignmentOf(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignJustify) return TextAlignment::Justified;
    if (alignment & Qt::AlignHCenter) return TextAlignment::Center;
    if (alignment & Qt::AlignAbsolute) {
        if (alignment & Qt::AlignRight) return TextAlignment::Right;
        if (alignment & Qt::AlignLeft) return TextAlignment::Left;
    }
    // Left and right without "absolute" are Qt's leading and trailing.
    if (alignment & Qt::AlignTrailing) return TextAlignment::Right;
    return TextAlignment::Natural;
}

ParagraphStyle paragraphStyleOf(const QVariant& value)
{
    // The type must match exactly. Anything else, an invalid variant included, gives a default
    // style, so that blocks without a recorded style can be compared like the others.
    return value.metaType() == QMetaType::fromType<ParagraphStyle>() ? value.value<ParagraphStyle>() : ParagraphStyle();
}

// What a paragraph shows of its style.
struct ShownParagraph {
    TextAlignment alignment = TextAlignment::Natural;
    qreal lineSpacing = 0;
    qreal paragraphSpacing = 0;
    bool operator==(const ShownParagraph&) const = default;
};

// These fields must stay in step with what blockFormat writes and adjustParagraphStyle copies. A
// field handled in only one of them would make untouched paragraphs look changed, or lose a
// change.
ShownParagraph shownOf(const QTextBlockFormat& format)
{
    ShownParagraph shown;
    // A missing property reads as 0, which alignmentOf turns into Natural.
    shown.alignment = alignmentOf(Qt::Alignment(format.intProperty(QTextFormat::BlockAlignment)));
    // Other line height types hold a percentage or a height rather than a distance between lines,
    // so they leave the spacing at 0.
    if (format.lineHeightType() == QTextBlockFormat::LineDistanceHeight) shown.lineSpacing = format.lineHeight();
    shown.paragraphSpacing = format.bottomMargin();
    return shown;
}

ShownParagraph shownOf(const ParagraphStyle& style)
{
    return ShownParagraph{style.alignment, style.lineSpacing, style.paragraphSpacing};
}

// --- Character attributes that Qt shows --------------------------------

bool hasFont(const QTextCharFormat& format)
{
    // Underline, strikeout and letter spacing also live among Qt's font properties but are left
    // out here. A format that only strikes text through therefore does not count as setting a
    // font.
    for (const int property : {int(QTextFormat::FontFamilies), int(QTextFormat::FontFamily), int(QTextFormat::FontPixelSize),
                               int(QTextFormat::FontPointSize), int(QTextFormat::FontWeight), int(QTextFormat::FontItalic)})
        if (format.hasProperty(property)) return true;
    return false;
}

// The font a format shows: what it sets, the rest from the document's font.
QFont shownFont(const QTextCharFormat& format, const QTextDocument* document)
{
    QFont font = format.font();
    // Only traits the format leaves unset come from the document. A format that sets just italic
    // keeps its italic and takes family, size and weight from the default font.
    if (document) font = font.resolve(document->defaultFont());
    return Fonts::fontWithFamily(font.family(), Fonts::pointSize(font), font.weight(), font.italic());
}

// Only these four traits decide whether a recorded font is still shown. A difference in any other
// trait does not cause the recorded font to be replaced.
bool sameShownFont(const QFont& a, const QFont& b)
{
    return a.family() == b.family() && Fonts::pointSize(a) == Fonts::pointSize(b) && a.weight() == b.weight()
           && a.italic() == b.italic();
}

std::optional<QColor> brushColor(const QTextCharFormat& format, int property)
{
    if (!format.hasProperty(property)) return std::nullopt;
    const QBrush brush = format.brushProperty(property);
    // A brush that is set but paints nothing counts as no colour, the same as a missing property.
    if (brush.style() == Qt::NoBrush) return std::nullopt;
    return brush.color();
}

// Percentage spacing and a spacing of 0 both count as no kerning. This matches charFormat, which
// writes absolute spacing only and skips 0.
std::optional<qreal> shownKern(const QTextCharFormat& format)
{
    if (!format.hasProperty(QTextFormat::FontLetterSpacing)
        || format.fontLetterSpacingType() != QFont::AbsoluteSpacing || format.fontLetterSpacing() == 0)
        return std::nullopt;
    return format.fontLetterSpacing();
}

QString linkText(const QVariant& link)
{
    // charFormat writes this text as the href and attributes() compares against it, so both sides
    // must come from the same conversion. An invalid variant gives an empty text, which equals the
    // href of a format that is no anchor.
    return link.metaType() == QMetaType::fromType<QUrl>() ? link.toUrl().toString(QUrl::FullyEncoded) : link.toString();
}

QString resourceNameFor(const QImage& image)
{
    // Copies of an image that share their data have the same cache key, so one picture used
    // several times gets one name and is stored once.
    return QStringLiteral("attachment:%1").arg(image.cacheKey());
}

QImage resourceImage(const QTextDocument* document, const QString& name)
{
    if (!document || name.isEmpty()) return {};
    // The resource may be held as an image, a pixmap or encoded bytes, depending on who added it.
    // Any other type gives a null image.
    const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(name));
    if (resource.metaType() == QMetaType::fromType<QImage>()) return resource.value<QImage>();
    if (resource.metaType() == QMetaType::fromType<QPixmap>()) return resource.value<QPixmap>().toImage();
    if (resource.metaType() == QMetaType::fromType<QByteArray>()) return QImage::fromData(resource.toByteArray());
    return {};
}

bool isNumber(const QVariant& value)
{
    // Strings and byte arrays also convert to double, so they are excluded by type: a kern stored
    // as the text "2" is not taken as a number.
    return value.isValid() && value.canConvert<double>() && value.metaType() != QMetaType::fromType<QString>()
           && value.metaType() != QMetaType::fromType<QByteArray>();
}

} // namespace RichTextFile

using namespace RichTextFile;

Qt::Alignment qtAlignment(TextAlignment alignment)
{
    switch (alignment) {
    // AlignAbsolute keeps left on the left in right-to-left text, where Qt would otherwise mirror
    // it. alignmentOf relies on the same flag to tell Left from Natural.
    case TextAlignment::Left: return Qt::AlignLeft | Qt::AlignAbsolute;
    case TextAlignment::Right: return Qt::AlignRight | Qt::AlignAbsolute;
    case TextAlignment::Center: return Qt::AlignHCenter;
    case TextAlignment::Justified: return Qt::AlignJustify;
    case TextAlignment::Natural: break;
    }
    return {};
}

QTextCharFormat charFormat(const QVariantMap& attributes, QTextDocument* document)
{
    QTextCharFormat format;
    const QVariant attachment = attributes.value(AttributeName::Attachment);
    // The attachment has to come first, because assigning the image format replaces everything set
    // on the format so far. Placed later, it would wipe out the font, colours and link.
    if (attachment.metaType() == QMetaType::fromType<TextAttachment>()) {
        const TextAttachment value = attachment.value<TextAttachment>();
        QTextImageFormat image;
        if (!value.image.isNull()) {
            const QString name = resourceNameFor(value.image);
            // Adds the picture only if the document does not hold it yet. Without a document the
            // format still gets the name, but no resource is stored.
            if (document && !document->resource(QTextDocument::ImageResource, QUrl(name)).isValid())
                document->addResource(QTextDocument::ImageResource, QUrl(name), value.image);
            image.setName(name);
        }
        const QSizeF size = value.size();
        // A width or height that is not positive stays unset, which leaves that dimension to Qt.
        if (size.width() > 0) image.setWidth(size.width());
        if (size.height() > 0) image.setHeight(size.height());
        format = image;
    }
    // Only the traits explicitly set on the font are written. The others stay absent and follow
    // the document's default font.
    const QVariant font = attributes.value(AttributeName::Font);
    if (font.metaType() == QMetaType::fromType<QFont>())
        format.setFont(font.value<QFont>(), QTextCharFormat::FontPropertiesSpecifiedOnly);
    const QVariant color = attributes.value(AttributeName::ForegroundColor);
    if (color.metaType() == QMetaType::fromType<QColor>() && color.value<QColor>().isValid())
        format.setForeground(color.value<QColor>());
    const QVariant background = attributes.value(AttributeName::BackgroundColor);
    if (background.metaType() == QMetaType::fromType<QColor>() && background.value<QColor>().isValid())
        format.setBackground(background.value<QColor>());
    // Every non-zero value looks the same on screen, a single underline; the exact number survives
    // only in the recorded map.
    if (attributes.value(AttributeName::Underline).toInt() != 0) format.setUnderlineStyle(QTextCharFormat::SingleUnderline);
    if (attributes.value(AttributeName::StrikethroughStyle).toInt() != 0) format.setFontStrikeOut(true);
    const QVariant kern = attributes.value(AttributeName::Kern);
    if (isNumber(kern) && kern.toDouble() != 0) {
        format.setFontLetterSpacingType(QFont::AbsoluteSpacing);
        format.setFontLetterSpacing(kern.toDouble());
    }
    const QVariant link = attributes.value(AttributeName::Link);
    if (link.isValid() && !linkText(link).isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(linkText(link));
    }
    // The record also makes formats differ when their maps differ only in something Qt cannot
    // show, so such neighbours are not merged into one fragment. An empty map leaves the format
    // without a record.
    if (!attributes.isEmpty()) format.setProperty(kRecordedAttributes, attributes);
    return format;
}

QVariantMap attributes(const QTextCharFormat& format, const QTextDocument* document)
{
    const QVariantMap recorded = format.property(kRecordedAttributes).toMap();
    // Starting from the whole record lets names that are not settled below, ParagraphStyle among
    // them, pass through unchanged.
    QVariantMap result = recorded;
    // Each attribute Qt shows: the recorded value while Qt still shows it,
    // else what Qt shows (or nothing).
    const auto settle = [&](const QString& name, bool recordedIsShown, const QVariant& shown) {
        // A value is kept only if it was recorded and the caller found it still visible. Otherwise
        // the visible value replaces it, and an invalid one removes the entry.
        if (recorded.contains(name) && recordedIsShown) return;
        if (shown.isValid()) result.insert(name, shown);
        else result.remove(name);
    };

    const QVariant recordedFont = recorded.value(AttributeName::Font);
    const bool fontShown = hasFont(format);
    const QFont font = fontShown ? shownFont(format, document) : QFont();
    // A value that is no font was never shown: it stays while Qt shows no font either.
    const bool recordedIsFont = recordedFont.metaType() == QMetaType::fromType<QFont>();
    settle(AttributeName::Font,
           recordedIsFont ? fontShown && sameShownFont(recordedFont.value<QFont>(), font) : !fontShown,
           fontShown ? QVariant(font) : QVariant());

    for (const auto& [name, property] : {std::pair{AttributeName::ForegroundColor, int(QTextFormat::ForegroundBrush)},
                                         std::pair{AttributeName::BackgroundColor, int(QTextFormat::BackgroundBrush)}}) {
        const std::optional<QColor> shown = brushColor(format, property);
        const QVariant value = recorded.value(name);
        const bool recordedColor = value.metaType() == QMetaType::fromType<QColor>() && value.value<QColor>().isValid();
        // A recorded entry that is no valid colour was never painted, so it counts as unchanged
        // for as long as the format shows no colour.
        const bool same = recordedColor ? shown && *shown == value.value<QColor>() : !shown;
        settle(name, same, shown ? QVariant(*shown) : QVariant());
    }

    const bool underlined = format.underlineStyle() != QTextCharFormat::NoUnderline;
    // Compares on with off, not the numbers. A recorded 2 on underlined text stays 2; if the
    // underline has been taken away the entry is removed; underlined text with nothing recorded
    // gets 1.
    settle(AttributeName::Underline, (recorded.value(AttributeName::Underline).toInt() != 0) == underlined,
           underlined ? QVariant(1) : QVariant());
    const bool struck = format.fontStrikeOut();
    settle(AttributeName::StrikethroughStyle, (recorded.value(AttributeName::StrikethroughStyle).toInt() != 0) == struck,
           struck ? QVariant(1) : QVariant());

    const std::optional<qreal> kern = shownKern(format);
    const QVariant recordedKern = recorded.value(AttributeName::Kern);
    // A missing, non-numeric or zero kern counts as 0 and so equals a format without spacing. A
    // recorded odd value therefore stays until spacing is actually shown.
    const qreal recordedKernValue = isNumber(recordedKern) ? recordedKern.toDouble() : 0;
    settle(AttributeName::Kern, recordedKernValue == kern.value_or(0), kern ? QVariant(*kern) : QVariant());

    const QString href = format.isAnchor() ? format.anchorHref() : QString();
    // The comparison is by text, so a link recorded as a string comes back as a string while its
    // href is unchanged. A changed href comes back as a QUrl.
    settle(AttributeName::Link, linkText(recorded.value(AttributeName::Link)) == href,
           href.isEmpty() ? QVariant() : QVariant(QUrl(href)));

    const bool isImage = format.isImageFormat();
    QVariant shownAttachment;
    if (isImage) {
        const QTextImageFormat image = format.toImageFormat();
        TextAttachment attachment;
        attachment.image = resourceImage(document, image.name());
        if (image.width() > 0 || image.height() > 0) attachment.bounds = QRectF(0, 0, image.width(), image.height());
        shownAttachment = QVariant::fromValue(attachment);
    }
    // The recorded attachment stays as long as the format is still an image format. One rebuilt
    // from the document's resource is used only when an image has no recorded attachment, and a
    // recorded one is dropped when the format is no image.
    settle(AttributeName::Attachment,
           isImage == (recorded.value(AttributeName::Attachment).metaType() == QMetaType::fromType<TextAttachment>()),
           shownAttachment);
    return result;
}

QTextBlockFormat blockFormat(const QVariant& paragraphStyle)
{
    QTextBlockFormat format;
    // Without a style the block gets a plain format and no record, which showsRecordedStyle then
    // compares with a default style.
    if (paragraphStyle.metaType() != QMetaType::fromType<ParagraphStyle>()) return format;
    const ParagraphStyle style = paragraphStyle.value<ParagraphStyle>();
    // Natural converts to no flags at all, so the property stays unset. Zero spacings are skipped
    // as well, since shownOf reads their absence as 0.
    if (const Qt::Alignment alignment = qtAlignment(style.alignment)) format.setAlignment(alignment);
    if (style.lineSpacing != 0) format.setLineHeight(style.lineSpacing, QTextBlockFormat::LineDistanceHeight);
    if (style.paragraphSpacing != 0) format.setBottomMargin(style.paragraphSpacing);
    format.setProperty(kRecordedParagraphStyle, paragraphStyle);
    return format;
}

namespace RichTextFile {

// One piece of text with one format: a fragment (or part of it) or the line
// feed between two paragraphs.
struct Piece {
    // Counted from the start of the document, not from the start of the range asked for.
    qint64 start = 0;
    qint64 length = 0;
    QString text;
    QVariantMap attributes;
};

// Whether the paragraph shows what its recorded style says (it does unless
// Qt's editing or pasting changed its format).
bool showsRecordedStyle(const QTextBlock& block)
{
    const QTextBlockFormat format = block.blockFormat();
    // If the recorded style has a line spacing of 4 and an edit left the block with none, 4
    // against 0 makes this false, and the block's own values then count.
    return shownOf(format) == shownOf(paragraphStyleOf(format.property(kRecordedParagraphStyle)));
}

// A paragraph whose format Qt changed gives its characters what it shows.
void adjustParagraphStyle(QVariantMap& attributes, const QTextBlock& block, bool showsRecorded)
{
    if (showsRecorded) return;
    const ShownParagraph shown = shownOf(block.blockFormat());
    // Begins with the character's own style so that whatever else it holds survives; only the
    // three values a block shows are overwritten.
    ParagraphStyle style = paragraphStyleOf(attributes.value(AttributeName::ParagraphStyle));
    style.alignment = shown.alignment;
    style.lineSpacing = shown.lineSpacing;
    style.paragraphSpacing = shown.paragraphSpacing;
    attributes.insert(AttributeName::ParagraphStyle, QVariant::fromValue(style));
}

// The pieces of [start, end), in order.
std::vector<Piece> pieces(const QTextDocument* document, qint64 start, qint64 end)
{
    std::vector<Piece> result;
    if (!document || start >= end) return result;
    // Fragments with the same format index have the same format, so the conversion runs once per
    // index and call.
    QHash<int, QVariantMap> cache;
    const auto attributesOf = [&](const QTextCharFormat& format, int index) {
        auto found = cache.constFind(index);
        if (found == cache.constEnd()) found = cache.insert(index, attributes(format, document));
        // Handed out as a copy, because adjustParagraphStyle alters the piece's map by paragraph
        // and the cached one may serve other paragraphs too.
        return *found;
    };
    for (QTextBlock block = document->findBlock(int(start)); block.isValid() && block.position() < end;
         block = block.next()) {
        const bool showsRecorded = showsRecordedStyle(block);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Cuts the fragment to the range. For the range 3 to 8 and a fragment at 0 of length
            // 5, from is 3 and to is 5, so the piece takes two characters beginning at offset 3 of
            // the fragment's text.
            const qint64 from = std::max<qint64>(start, fragment.position());
            const qint64 to = std::min<qint64>(end, fragment.position() + fragment.length());
            if (from >= to) continue;
            Piece piece{from, to - from, fragment.text().mid(from - fragment.position(), to - from),
                        attributesOf(fragment.charFormat(), fragment.charFormatIndex())};
            adjustParagraphStyle(piece.attributes, block, showsRecorded);
            result.push_back(std::move(piece));
        }
        const QTextBlock next = block.next();
        // A block's length includes its separator: "abc" at position 0 has length 4 and its
        // separator at 3. The last block's separator is no part of the text, hence the check for a
        // next block.
        const qint64 separator = block.position() + block.length() - 1;
        if (next.isValid() && separator >= start && separator < end) {
            // The line feed's format is the one its following block keeps.
            Piece piece{separator, 1, QStringLiteral("\n"), attributesOf(next.charFormat(), next.charFormatIndex())};
            // The character format comes from the next block, but the paragraph style shown is
            // that of this block, the one the line feed ends.
            adjustParagraphStyle(piece.attributes, block, showsRecorded);
            result.push_back(std::move(piece));
        }
    }
    return result;
}

qint64 documentLength(const QTextDocument* document)
{
    // Qt counts the final paragraph separator as a character, so an empty document has a count of
    // 1 and a length of 0 here.
    return document ? qint64(document->characterCount()) - 1 : 0;
}

// Gives the paragraphs from first to last the format of their first
// character's style (their line feed's when empty), after writing what a
// paragraph Qt reformatted shows into its characters.
void reformatParagraphs(QTextDocument* document, QTextCursor& cursor, int first, int last)
{
    for (QTextBlock block = document->findBlock(first); block.isValid() && block.position() <= last; block = block.next()) {
        const qint64 begin = block.position();
        const qint64 end = std::min(begin + block.length(), documentLength(document));
        // Read in full before anything is written. The loop below changes formats but no text, so
        // the positions stay valid.
        const std::vector<Piece> inBlock = pieces(document, begin, end);
        // The visible values must reach the characters before the block format is replaced below.
        // Afterwards the block agrees with its record again and what it showed before would be
        // lost.
        if (!showsRecordedStyle(block)) {
            for (const Piece& piece : inBlock) {
                cursor.setPosition(int(piece.start));
                cursor.setPosition(int(piece.start + piece.length), QTextCursor::KeepAnchor);
                cursor.setCharFormat(charFormat(piece.attributes, document));
            }
        }
        // For an empty paragraph the front piece is its line feed. An empty last paragraph has no
        // pieces at all, so its style comes from the block's own character format.
        QVariant style;
        if (!inBlock.empty()) style = inBlock.front().attributes.value(AttributeName::ParagraphStyle);
        else style = attributes(block.charFormat(), document).value(AttributeName::ParagraphStyle);
        cursor.setPosition(int(begin));
        cursor.setBlockFormat(blockFormat(style));
    }
}

} // namespace RichTextFile

void replaceCharacters(QTextDocument* document, qint64 start, qint64 length, const AttributedString& text)
{
    if (!document) return;
    const qint64 total = documentLength(document);
    // The start is clamped first because the limit for the length depends on it. With a total of
    // 10, start 8 and length 5 become 8 and 2, while start 12 becomes 10 with length 0.
    start = std::clamp<qint64>(start, 0, total);
    length = std::clamp<qint64>(length, 0, total - start);
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.setPosition(int(start));
    cursor.setPosition(int(start + length), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    const QString& string = text.string();
    for (const AttributedString::Run& run : text.runs()) {
        const QTextCharFormat format = charFormat(run.attributes, document);
        qint64 from = run.start;
        const qint64 end = run.start + run.length;
        // Splits the run at line feeds so that each new block is inserted with an explicit format
        // instead of inheriting the current one. "ab\ncd" becomes the text "ab", a block and the
        // text "cd"; a lone line feed inserts no text.
        while (from < end) {
            qint64 stop = from;
            while (stop < end && string.at(stop) != QLatin1Char('\n')) ++stop;
            if (stop > from) cursor.insertText(string.mid(from, stop - from), format);
            if (stop < end) {
                // The line feed's format is kept by the paragraph it starts.
                cursor.insertBlock(QTextBlockFormat(), format);
                ++stop;
            }
            from = stop;
        }
    }
    // The end position is included on purpose. Old text after the insertion, or the paragraph
    // begun by a trailing line feed, starts or continues there and may now have a different first
    // character.
    reformatParagraphs(document, cursor, int(start), int(start + text.length()));
    cursor.endEditBlock();
}

void setAttributedString(QTextDocument* document, const AttributedString& text)
{
    if (!document) return;
    replaceCharacters(document, 0, documentLength(document), text);
}

AttributedString attributedSubstring(const QTextDocument* document, qint64 start, qint64 length)
{
    const qint64 total = documentLength(document);
    start = std::clamp<qint64>(start, 0, total);
    length = std::clamp<qint64>(length, 0, total - start);
    QString string;
    string.reserve(length);
    QList<AttributedString::Run> runs;
    for (Piece& piece : pieces(document, start, start + length)) {
        // Run positions are relative to the substring: with start 5, a piece at 7 becomes a run at
        // 2.
        runs.append(AttributedString::Run{piece.start - start, piece.length, std::move(piece.attributes)});
        string += piece.text;
    }
    return AttributedString::attributedStringWithRuns(string, runs);
}

AttributedString attributedString(const QTextDocument* document)
{
    return attributedSubstring(document, 0, documentLength(document));
}

QVariantMap attributesAtIndex(const QTextDocument* document, qint64 index)
{
    const qint64 total = documentLength(document);
    if (total <= 0) return {};
    // The check above guarantees that the upper bound is not below 0, which clamp requires. In a
    // text of length 5, index 5 gives the character at 4.
    index = std::clamp<qint64>(index, 0, total - 1);
    const std::vector<Piece> found = pieces(document, index, index + 1);
    return found.empty() ? QVariantMap() : found.front().attributes;
}

void changeAttributes(QTextDocument* document, qint64 start, qint64 length,
                      const std::function<QVariantMap(const QVariantMap&)>& change)
{
    const qint64 total = documentLength(document);
    start = std::clamp<qint64>(start, 0, total);
    length = std::clamp<qint64>(length, 0, total - start);
    if (length == 0) return;
    QTextCursor cursor(document);
    bool stylesChanged = false;
    bool began = false;
    // The pieces are collected before the first change, so rewriting formats does not disturb the
    // loop. The callback runs once per piece, not once per character.
    for (const Piece& piece : pieces(document, start, start + length)) {
        const QVariantMap changed = change(piece.attributes);
        if (changed == piece.attributes) continue;
        // The edit block opens at the first real difference, so a callback that changes nothing
        // leaves no undo step.
        if (!began) {
            cursor.beginEditBlock();
            began = true;
        }
        stylesChanged = stylesChanged
                        || changed.value(AttributeName::ParagraphStyle) != piece.attributes.value(AttributeName::ParagraphStyle);
        cursor.setPosition(int(piece.start));
        cursor.setPosition(int(piece.start + piece.length), QTextCursor::KeepAnchor);
        cursor.setCharFormat(charFormat(changed, document));
    }
    // Done inside the same edit block, and only when a paragraph style differs. The end position
    // counts too, because changing a line feed changes the character format of the block after it.
    if (stylesChanged) reformatParagraphs(document, cursor, int(start), int(start + length));
    if (began) cursor.endEditBlock();
}

void paragraphRange(const QTextDocument* document, qint64 start, qint64 length, qint64* paragraphStart,
                    qint64* paragraphLength)
{
    const qint64 total = documentLength(document);
    start = std::clamp<qint64>(start, 0, total);
    length = std::clamp<qint64>(length, 0, total - start);
    const QTextBlock first = document->findBlock(int(start));
    // Looks up the last character inside the range, not the position after it. In "ab\ncd", start
    // 0 and length 3 end on the line feed and cover only the first paragraph; length 4 reaches the
    // second.
    const QTextBlock last = document->findBlock(int(length > 0 ? start + length - 1 : start));
    const qint64 begin = first.isValid() ? first.position() : 0;
    // The last block's length includes the final separator, which is no text, so the end is
    // limited to the total.
    const qint64 end = last.isValid() ? std::min<qint64>(last.position() + last.length(), total) : total;
    if (paragraphStart) *paragraphStart = begin;
    if (paragraphLength) *paragraphLength = end - begin;
}

} // namespace Platform::RichText
