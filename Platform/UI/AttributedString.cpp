/*
 * Lays out and paints attributed text with Qt, and edits the string and attribute runs it is made
 * from. layoutText cuts the string into paragraphs and hands them to layoutParagraph, or to
 * layoutTable when they sit in table blocks; layoutTable calls layoutText again for the content of
 * its cells. The result is a tree owned from DocLayout down, with y growing downwards from the
 * top, which drawDoc walks after drawInContext has set the transform. No layout is kept between
 * calls, so measuring and drawing each build a new one. Edits go through replaceCharacters or
 * changeAttributes, which finish with normalise so that the runs stay ordered and merged.
 */
#include "Platform/UI/AttributedString.h"

#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Shadow.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Platform {

namespace AttributedStringFile {

// Wide enough for any line that is not wrapped.
constexpr qreal kUnlimitedWidth = 1.0e7;
// Stands for an attachment in a QTextLayout.
constexpr QChar kPlaceholder = QLatin1Char('M');

// The attribute map of one run, resolved once so that measuring and painting work from the same
// values. An invalid background means that nothing is filled, and a positive baselineOffset lifts
// the text.
struct Style {
    QFont font;
    QColor color = Qt::black;
    QColor background;
    qreal baselineOffset = 0;
    // True only for a shadow whose colour is valid and not fully transparent, which spares
    // drawParagraph a second pass over the glyphs.
    bool hasShadow = false;
    TextShadow shadow;
    bool isAttachment = false;
    TextAttachment attachment;
    // Drawn here: QPainter misplaces the decorations of glyph runs under a mirrored transform.
    bool underline = false;
    bool strikethrough = false;
};

QFont defaultFont()
{
    return Fonts::fontWithName(QStringLiteral("Helvetica"), 12);
}

// Turns attributes into a Style, using defaults for missing entries. The order counts: the kern
// goes into the font first, and the attachment branch at the end replaces that spacing with its
// own.
Style styleFor(const QVariantMap& attributes)
{
    Style style;
    const QVariant font = attributes.value(AttributeName::Font);
    style.font = font.canConvert<QFont>() && font.isValid() ? font.value<QFont>() : defaultFont();
    const QVariant color = attributes.value(AttributeName::ForegroundColor);
    if (color.isValid() && color.canConvert<QColor>())
        style.color = color.value<QColor>();
    const QVariant background = attributes.value(AttributeName::BackgroundColor);
    if (background.isValid() && background.canConvert<QColor>())
        style.background = background.value<QColor>();
    style.baselineOffset = attributes.value(AttributeName::BaselineOffset).toDouble();
    const QVariant kern = attributes.value(AttributeName::Kern);
    // A zero kern leaves the font untouched, so letter spacing already set in the font itself
    // survives.
    if (kern.isValid() && kern.toDouble() != 0)
        style.font.setLetterSpacing(QFont::AbsoluteSpacing, kern.toDouble());
    style.underline = attributes.value(AttributeName::Underline).toInt() != 0;
    style.strikethrough = attributes.value(AttributeName::StrikethroughStyle).toInt() != 0;
    // drawParagraph fills these rules itself from the two flags above; left on in the font, they
    // could be painted twice.
    style.font.setUnderline(false);
    style.font.setStrikeOut(false);
    const QVariant shadow = attributes.value(AttributeName::Shadow);
    // The stored type must be exactly TextShadow; a value that could merely be converted to one is
    // ignored.
    if (shadow.canConvert<TextShadow>() && shadow.metaType() == QMetaType::fromType<TextShadow>()) {
        style.shadow = shadow.value<TextShadow>();
        style.hasShadow = style.shadow.color.isValid() && style.shadow.color.alpha() > 0;
    }
    const QVariant attachment = attributes.value(AttributeName::Attachment);
    if (attachment.metaType() == QMetaType::fromType<TextAttachment>()) {
        style.isAttachment = true;
        style.attachment = attachment.value<TextAttachment>();
        // In the layout an attachment is a placeholder letter (the object
        // replacement character would take no room) widened to exactly the
        // attachment's width; the letter itself is never drawn.
        style.font.setKerning(false);
        // Clears any kern applied above, so the probe measures the bare letter.
        style.font.setLetterSpacing(QFont::PercentageSpacing, 100);
        QTextLayout probe(QString(kPlaceholder), style.font);
        QTextOption option;
        // layoutParagraph sets the same option. With different metrics the letter would have
        // another width there, and the spacing computed from the probe would miss the attachment's
        // width.
        option.setUseDesignMetrics(true);
        probe.setTextOption(option);
        probe.beginLayout();
        QTextLine line = probe.createLine();
        line.setLineWidth(kUnlimitedWidth);
        probe.endLayout();
        // Letter spacing is added to the letter's own advance. With a letter 10 wide, an
        // attachment of 40 gets a spacing of 30, and one of 6 gets -4, so the advance comes to 40
        // or 6.
        style.font.setLetterSpacing(QFont::AbsoluteSpacing, style.attachment.size().width() - line.naturalTextWidth());
        style.underline = false;
        style.strikethrough = false;
    }
    return style;
}

ParagraphStyle paragraphStyleOf(const QVariantMap& attributes)
{
    // A missing attribute gives an invalid QVariant, whose type does not match, so the caller gets
    // a default ParagraphStyle.
    const QVariant value = attributes.value(AttributeName::ParagraphStyle);
    if (value.metaType() == QMetaType::fromType<ParagraphStyle>())
        return value.value<ParagraphStyle>();
    return ParagraphStyle();
}

bool isTruncating(LineBreakMode mode)
{
    return mode == LineBreakMode::TruncatingHead || mode == LineBreakMode::TruncatingTail
           || mode == LineBreakMode::TruncatingMiddle;
}

// A mode that neither wraps nor truncates gives one line per paragraph, which may run past the
// width.
bool wraps(LineBreakMode mode)
{
    return mode == LineBreakMode::WordWrapping || mode == LineBreakMode::CharWrapping;
}

// Declared ahead because a table cell owns a whole document layout, which can hold tables in turn.
// The unique_ptr in CellLayout needs only the name at that point.
struct DocLayout;

// Offsets count from the start of the paragraph, not of the whole text, since layoutParagraph
// receives a substring.
struct RunInfo {
    int from = 0;
    int length = 0;
    Style style;
};

// Vertical values are measured from the top of the paragraph, y down. They come from the run
// styles rather than from QTextLine, which knows nothing of baseline offsets or attachment
// heights.
struct LineInfo {
    int index = 0;      // in the QTextLayout
    qreal top = 0;
    qreal baseline = 0;
    qreal height = 0;
    qreal width = 0;
    int textStart = 0;
    int textLength = 0;
};

// The height includes the spacing between lines but not the space after the paragraph, which
// layoutText adds. The QTextLayout is kept because drawParagraph reads glyphs and cursor positions
// from it.
struct ParagraphLayout {
    std::unique_ptr<QTextLayout> layout;
    ParagraphStyle style;
    std::vector<RunInfo> runs;
    std::vector<LineInfo> lines;
    qreal width = 0;
    qreal height = 0;
};

// The frame takes in border and padding; the content is laid out for what remains inside them.
struct CellLayout {
    TextTableBlock block;
    std::unique_ptr<DocLayout> content;
    QRectF frame;   // in the table, y down
};

struct TableLayout {
    std::shared_ptr<TextTable> table;
    std::vector<CellLayout> cells;
    qreal width = 0;
    qreal height = 0;
};

// layoutText fills exactly one of the two pointers, and drawDoc picks the drawing function by
// which one is set.
struct Item {
    std::unique_ptr<ParagraphLayout> paragraph;
    std::unique_ptr<TableLayout> table;
    qreal top = 0;
    qreal height = 0;
    qreal width = 0;
};

struct DocLayout {
    std::vector<Item> items;
    qreal containerWidth = 0;  // 0 = unlimited
    // The widest item, not the container: text wrapped at 300 whose longest line is 240 gives 240.
    qreal width = 0;
    qreal height = 0;
    // Distance from the top to the first baseline. It stays 0 when the text is empty or begins
    // with a table.
    qreal firstAscent = 0;
};

// Needed here because layoutTable measures its cells with layoutText, which itself calls
// layoutTable.
std::unique_ptr<DocLayout> layoutText(const AttributedString& text, qreal width, bool singleLine);

// A paragraph (without its line feed) laid out for width (0 = unlimited).
std::unique_ptr<ParagraphLayout> layoutParagraph(AttributedString text, const QVariantMap& fallbackAttributes,
                                                 const ParagraphStyle& style, qreal width, bool singleLine)
{
    auto result = std::make_unique<ParagraphLayout>();
    result->style = style;
    // Wrapping needs a wrapping mode, a real width and more than single-line use; otherwise the
    // paragraph becomes one line of unlimited width.
    const bool wrap = !singleLine && wraps(style.lineBreakMode) && width > 0;
    // The text is shortened before its runs are read, so the ellipsis is laid out like other text.
    // TextLayout::truncated measures with singleLine set, which skips this branch and keeps the
    // two from calling each other without end.
    if (isTruncating(style.lineBreakMode) && width > 0 && !singleLine)
        text = TextLayout::truncated(text, width, style.lineBreakMode);

    QString layoutString = text.string();
    QList<QTextLayout::FormatRange> formats;
    for (const AttributedString::Run& run : text.runs()) {
        RunInfo info;
        info.from = int(run.start);
        info.length = int(run.length);
        info.style = styleFor(run.attributes);
        // One character replaces one character, so the run offsets still fit the layout string.
        if (info.style.isAttachment) {
            for (int i = info.from; i < info.from + info.length; ++i)
                layoutString[i] = kPlaceholder;
        }
        QTextLayout::FormatRange range;
        range.start = info.from;
        range.length = info.length;
        range.format.setFont(info.style.font);
        formats.append(range);
        result->runs.push_back(info);
    }
    // An empty paragraph has no runs. The fallback attributes then supply the font, so a blank
    // line gets the height of the text style around it.
    const Style baseStyle = result->runs.empty() ? styleFor(fallbackAttributes) : result->runs.front().style;

    result->layout = std::make_unique<QTextLayout>(layoutString, baseStyle.font);
    QTextOption option;
    option.setUseDesignMetrics(true);
    // In word wrapping, a word wider than the whole line is broken inside rather than left to
    // overflow.
    option.setWrapMode(!wrap ? QTextOption::NoWrap
                       : style.lineBreakMode == LineBreakMode::CharWrapping ? QTextOption::WrapAnywhere
                                                                            : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Justified lines fill the width; the last line of a paragraph stays natural.
    if (wrap && style.alignment == TextAlignment::Justified) option.setAlignment(Qt::AlignJustify);
    result->layout->setTextOption(option);
    result->layout->setFormats(formats);
    result->layout->beginLayout();
    qreal y = 0;
    int index = 0;
    // createLine yields an invalid line once the text is used up. For an empty string it still
    // gives one line first, which is how a blank paragraph gets its height.
    for (;;) {
        QTextLine line = result->layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wrap ? width : kUnlimitedWidth);
        LineInfo info;
        info.index = index++;
        info.textStart = line.textStart();
        info.textLength = line.textLength();
        qreal ascent = 0, descent = 0, leading = 0;
        // Raises the line's ascent, descent and leading to fit one run. An attachment 20 high with
        // bounds.y at -4 and no offset reaches 16 above the baseline and 4 below. Its font metrics
        // count as well, so a small image does not make the line lower than text in that font.
        auto account = [&](const Style& s) {
            const QFontMetricsF metrics(s.font);
            if (s.isAttachment) {
                const QSizeF size = s.attachment.size();
                ascent = std::max(ascent, size.height() + s.attachment.bounds.y() + s.baselineOffset);
                descent = std::max(descent, -(s.attachment.bounds.y() + s.baselineOffset));
                descent = std::max(descent, metrics.descent());
                ascent = std::max(ascent, metrics.ascent());
            } else {
                // Lifted text makes the line taller; lowered text makes it deeper.
                ascent = std::max(ascent, metrics.ascent() + std::max<qreal>(0, s.baselineOffset));
                descent = std::max(descent, metrics.descent() + std::max<qreal>(0, -s.baselineOffset));
            }
            leading = std::max(leading, std::max<qreal>(0, metrics.leading()));
        };
        bool any = false;
        for (const RunInfo& run : result->runs) {
            // Both ranges are half-open, so a run that merely touches the line is left out: for a
            // line covering 5 to 10, a run starting at 10 fails the first test. The max treats an
            // empty line as one character long.
            if (run.from < info.textStart + std::max(1, info.textLength) && run.from + run.length > info.textStart) {
                account(run.style);
                any = true;
            }
        }
        if (!any)
            account(baseStyle);
        // The maximum is applied after the minimum and so wins if the two conflict.
        qreal height = ascent + descent + leading;
        if (style.minimumLineHeight > 0)
            height = std::max(height, style.minimumLineHeight);
        if (style.maximumLineHeight > 0)
            height = std::min(height, style.maximumLineHeight);
        // index was already increased for this line, so a value above 1 means the second line or
        // later; no spacing goes above the first.
        if (index > 1)
            y += style.lineSpacing;
        info.top = y;
        info.height = height;
        // Descent and leading stay below the baseline, so a forced line height changes the room
        // above it. With ascent 10, descent 3, leading 1 and a minimum of 20, the baseline lies 16
        // below the line's top instead of 10.
        info.baseline = y + height - descent - leading;
        info.width = line.naturalTextWidth();
        // Qt positions a line by its top. Subtracting Qt's own ascent puts its baseline on the
        // computed one, and the glyph runs fetched later already include this position.
        line.setPosition(QPointF(0, info.baseline - line.ascent()));
        result->lines.push_back(info);
        result->width = std::max(result->width, info.width);
        y += height;
    }
    result->layout->endLayout();
    result->height = y;
    return result;
}

// Cells of one table, in text order.
std::unique_ptr<TableLayout> layoutTable(const std::shared_ptr<TextTable>& table,
                                         const std::vector<std::pair<TextTableBlock, AttributedString>>& cells,
                                         qreal width)
{
    // Works in a fixed order: column widths first, since they decide how cell text wraps, then
    // cell contents and row heights, and last the vertical place of the frames.
    auto result = std::make_unique<TableLayout>();
    result->table = table;
    // The table's own column count is a lower bound; cells reaching further right add columns. A
    // span below 1 counts as 1 throughout.
    int columns = std::max(1, table ? table->numberOfColumns : 1);
    int rows = 0;
    for (const auto& [block, content] : cells) {
        columns = std::max(columns, block.startingColumn + std::max(1, block.columnSpan));
        rows = std::max(rows, block.startingRow + std::max(1, block.rowSpan));
    }
    // Border and padding on both sides together: padding 4 and border 1 make 10.
    auto inset = [](const TextTableBlock& b) { return 2 * (b.padding + b.borderWidth); };

    std::vector<qreal> columnWidths(columns, 0);
    std::vector<bool> fixed(columns, false);
    for (const auto& [block, content] : cells) {
        // block.width is the width of the content, so the inset is added. A cell spanning several
        // columns fixes none of them, as its width cannot be assigned to one column.
        if (block.width > 0 && std::max(1, block.columnSpan) == 1) {
            columnWidths[block.startingColumn] = std::max(columnWidths[block.startingColumn], block.width + inset(block));
            fixed[block.startingColumn] = true;
        }
    }
    const int autoColumns = int(std::count(fixed.begin(), fixed.end(), false));
    if (autoColumns > 0) {
        if (width > 0) {
            qreal used = 0;
            for (int c = 0; c < columns; ++c)
                used += fixed[c] ? columnWidths[c] : 0;
            // What the fixed columns leave is shared equally. For a width of 300 with one column
            // fixed at 100 and two free ones, each free one gets 100. If the fixed columns already
            // use more than the width, the share is 0.
            const qreal share = std::max<qreal>(0, (width - used) / autoColumns);
            for (int c = 0; c < columns; ++c)
                if (!fixed[c])
                    columnWidths[c] = share;
        } else {
            // With no width to share, a free column becomes as wide as the widest unwrapped
            // content among its single-column cells.
            for (const auto& [block, content] : cells) {
                if (fixed[block.startingColumn] || std::max(1, block.columnSpan) != 1)
                    continue;
                const auto natural = layoutText(content, 0, false);
                columnWidths[block.startingColumn] =
                    std::max(columnWidths[block.startingColumn], natural->width + inset(block));
            }
        }
    }
    // Left edges as running sums, with one extra entry so that the right edge of the last column
    // can be looked up too.
    std::vector<qreal> columnX(columns + 1, 0);
    for (int c = 0; c < columns; ++c)
        columnX[c + 1] = columnX[c] + columnWidths[c];

    std::vector<qreal> rowHeights(rows, 0);
    for (const auto& [block, content] : cells) {
        CellLayout cell;
        cell.block = block;
        const int lastColumn = std::min(columns, block.startingColumn + std::max(1, block.columnSpan));
        const qreal cellWidth = columnX[lastColumn] - columnX[block.startingColumn];
        // The width is kept at 1 or more because layoutText takes 0 to mean unlimited, which would
        // unwrap the text of a very narrow cell.
        cell.content = layoutText(content, std::max<qreal>(1, cellWidth - inset(block)), false);
        cell.frame = QRectF(columnX[block.startingColumn], 0, cellWidth, cell.content->height + inset(block));
        // Cells spanning rows wait for the next loop, which needs the heights of the single-row
        // cells first.
        if (std::max(1, block.rowSpan) == 1)
            rowHeights[block.startingRow] = std::max(rowHeights[block.startingRow], cell.frame.height());
        result->cells.push_back(std::move(cell));
    }
    // Cells spanning rows make their last row tall enough.
    for (const CellLayout& cell : result->cells) {
        const int span = std::max(1, cell.block.rowSpan);
        if (span == 1)
            continue;
        // Inclusive here, unlike the exclusive index used for the frames further down.
        const int last = std::min(rows, cell.block.startingRow + span) - 1;
        qreal sum = 0;
        for (int r = cell.block.startingRow; r <= last; ++r)
            sum += rowHeights[r];
        // Two rows of 20 under a spanning cell of 50 leave 10 missing, so the last row becomes 30.
        // Spanning cells handled later see the raised height.
        if (sum < cell.frame.height())
            rowHeights[last] += cell.frame.height() - sum;
    }
    std::vector<qreal> rowY(rows + 1, 0);
    for (int r = 0; r < rows; ++r)
        rowY[r + 1] = rowY[r] + rowHeights[r];
    for (CellLayout& cell : result->cells) {
        const int last = std::min(rows, cell.block.startingRow + std::max(1, cell.block.rowSpan));
        // setTop moves the top edge and leaves the bottom where it was, so the height must be set
        // after it. The frame then fills its rows, even where the content is shorter.
        cell.frame.setTop(rowY[cell.block.startingRow]);
        cell.frame.setHeight(rowY[last] - rowY[cell.block.startingRow]);
    }
    result->width = columnX[columns];
    result->height = rowY[rows];
    return result;
}

// The cell content of a paragraph: its innermost block taken off the style.
AttributedString withoutInnermostBlock(const AttributedString& text)
{
    // Taking off one block level is what ends the recursion: with the block still there,
    // layoutText would build the same table again inside the cell. The loop walks the runs of the
    // unchanged input, so edits to the copy cannot disturb it.
    MutableAttributedString result(text);
    for (const AttributedString::Run& run : text.runs()) {
        ParagraphStyle style = paragraphStyleOf(run.attributes);
        if (!style.textBlocks.isEmpty()) {
            style.textBlocks.removeLast();
            result.addAttribute(AttributeName::ParagraphStyle, QVariant::fromValue(style), run.start, run.length);
        }
    }
    return result;
}

// Two blocks are the same cell if they share the table object and the starting position; spans,
// widths and colours are not compared.
bool sameBlock(const TextTableBlock& a, const TextTableBlock& b)
{
    return a.table == b.table && a.startingRow == b.startingRow && a.startingColumn == b.startingColumn;
}

// Builds the layout tree for a whole text or for one cell's content. With singleLine it stops
// after the first paragraph, does not wrap or truncate, and lays out text in table blocks as a
// plain paragraph.
std::unique_ptr<DocLayout> layoutText(const AttributedString& text, qreal width, bool singleLine)
{
    auto doc = std::make_unique<DocLayout>();
    // Zero and negative widths both become 0, meaning unlimited.
    doc->containerWidth = width > 0 ? width : 0;
    const QString& s = text.string();

    // Paragraphs: [start, end) without their terminating line feed.
    struct Paragraph {
        qint64 start;
        qint64 end;
    };
    std::vector<Paragraph> paragraphs;
    qint64 start = 0;
    for (qint64 i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('\n') || s[i] == QChar(0x2029) || s[i] == QChar(0x2028)) {
            paragraphs.push_back({start, i});
            start = i + 1;
        } else if (s[i] == QLatin1Char('\r')) {
            // A carriage return followed by a line feed is one break: "a\r\nb" gives the ranges
            // [0,1) and [3,4), without an empty paragraph between them.
            paragraphs.push_back({start, i});
            if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    // A final line feed opens no further paragraph: "a\n" yields only [0,1), while "\n" alone
    // yields one empty paragraph.
    if (start < s.size() || paragraphs.empty())
        paragraphs.push_back({start, s.size()});
    // Empty text has no items and zero size. Returning here also protects the index computed from
    // s.size() - 1 below.
    if (s.isEmpty())
        return doc;

    qreal y = 0;
    size_t p = 0;
    while (p < paragraphs.size()) {
        const Paragraph& para = paragraphs[p];
        // The first character decides the style of the whole paragraph. An empty paragraph starts
        // at its own terminator and so takes its style from that.
        const qint64 styleIndex = std::min<qint64>(para.start, s.size() - 1);
        const QVariantMap attributes = text.attributesAtIndex(styleIndex);
        const ParagraphStyle style = paragraphStyleOf(attributes);
        Item item;
        if (!style.textBlocks.isEmpty() && !singleLine) {
            // A run of paragraphs in blocks of the same table makes the table.
            const std::shared_ptr<TextTable> table = style.textBlocks.last().table;
            std::vector<std::pair<TextTableBlock, AttributedString>> cells;
            // The first paragraph passes the test by construction, so p advances at least once and
            // the outer loop cannot stall.
            while (p < paragraphs.size()) {
                const Paragraph& cp = paragraphs[p];
                const ParagraphStyle cs =
                    paragraphStyleOf(text.attributesAtIndex(std::min<qint64>(cp.start, s.size() - 1)));
                if (cs.textBlocks.isEmpty() || cs.textBlocks.last().table != table)
                    break;
                // The terminator is included so that joined paragraphs of one cell stay apart, and
                // so that a cell holding just a line feed still gets the height of one line.
                const qint64 withFeed = std::min<qint64>(cp.end + 1, s.size());
                const AttributedString content = withoutInnermostBlock(text.attributedSubstring(cp.start, withFeed - cp.start));
                // Only the preceding cell is compared, so the paragraphs of a cell must follow one
                // another to be joined.
                if (!cells.empty() && sameBlock(cells.back().first, cs.textBlocks.last())) {
                    MutableAttributedString joined(cells.back().second);
                    joined.appendAttributedString(content);
                    cells.back().second = joined;
                } else {
                    cells.emplace_back(cs.textBlocks.last(), content);
                }
                ++p;
            }
            item.table = layoutTable(table, cells, doc->containerWidth);
            item.width = item.table->width;
            item.height = item.table->height;
        } else {
            item.paragraph = layoutParagraph(text.attributedSubstring(para.start, para.end - para.start), attributes,
                                             style, doc->containerWidth, singleLine);
            item.width = item.paragraph->width;
            item.height = item.paragraph->height;
            // items is still empty while the first item is being built, so a later paragraph
            // cannot overwrite the value.
            if (doc->items.empty() && !item.paragraph->lines.empty())
                doc->firstAscent = item.paragraph->lines.front().baseline;
            ++p;
        }
        item.top = y;
        y += item.height;
        // The space goes below a paragraph when another one follows in the text; a table adds
        // none.
        if (item.paragraph && p < paragraphs.size())
            y += style.paragraphSpacing;
        doc->width = std::max(doc->width, item.width);
        doc->items.push_back(std::move(item));
        if (singleLine)
            break;
    }
    doc->height = y;
    return doc;
}

// Declared ahead because drawTable paints cell contents through drawDoc, which itself calls
// drawTable.
void drawDoc(const DocLayout& doc, QPainter* painter, const QPointF& origin, qreal containerWidth);

// Paints line by line, and within a line run by run: background, then attachment or shadow, glyphs
// and rules. Each run is cut to the part on the current line. origin is the top left of the
// paragraph.
void drawParagraph(const ParagraphLayout& para, QPainter* painter, const QPointF& origin, qreal containerWidth)
{
    for (const LineInfo& info : para.lines) {
        const QTextLine line = para.layout->lineAt(info.index);
        qreal dx = 0;
        if (para.style.alignment == TextAlignment::Right)
            dx = containerWidth - info.width;
        else if (para.style.alignment == TextAlignment::Center)
            dx = (containerWidth - info.width) / 2;
        const QPointF lineOrigin = origin + QPointF(dx, 0);
        const int lineEnd = info.textStart + info.textLength;
        for (const RunInfo& run : para.runs) {
            const int from = std::max(run.from, info.textStart);
            const int to = std::min(run.from + run.length, lineEnd);
            if (from >= to)
                continue;
            const Style& s = run.style;
            if (s.background.isValid()) {
                // In right-to-left text the end of a run can lie left of its start, hence the
                // minimum and the absolute difference.
                const qreal x0 = line.cursorToX(from), x1 = line.cursorToX(to);
                painter->fillRect(QRectF(lineOrigin.x() + std::min(x0, x1), lineOrigin.y() + info.top,
                                         std::abs(x1 - x0), info.height), s.background);
            }
            if (s.isAttachment) {
                const QSizeF size = s.attachment.size();
                // Neighbouring attachments with equal attributes share one run, so each character
                // is drawn at its own position.
                for (int i = from; i < to; ++i) {
                    const qreal x = line.cursorToX(i);
                    // y grows downwards here, so lifting the attachment means subtracting. With
                    // the baseline at 16, bounds.y at -4 and no offset, the bottom is 20, and an
                    // image 20 high starts at 0. This mirrors the ascent and descent reckoned in
                    // layoutParagraph; change both together.
                    const qreal bottom = info.baseline - s.baselineOffset - s.attachment.bounds.y();
                    const QRectF target(lineOrigin.x() + x, lineOrigin.y() + bottom - size.height(), size.width(),
                                        size.height());
                    if (!s.attachment.image.isNull())
                        painter->drawImage(target, s.attachment.image);
                }
                // Leaves before the glyph code, which would paint the placeholder letter.
                continue;
            }
            const QList<QGlyphRun> glyphs = line.glyphRuns(from, to - from);
            // The glyph positions already contain the line's place in the paragraph, so adding
            // info.baseline here would count it twice.
            const QPointF shift = lineOrigin + QPointF(0, -s.baselineOffset);
            // A run's own shadow: visually up for a positive height in either space.
            if (s.hasShadow) {
                painter->setPen(s.shadow.color);
                const QPointF offset(s.shadow.offset.width(), -s.shadow.offset.height());
                for (const QGlyphRun& glyphRun : glyphs)
                    painter->drawGlyphRun(shift + offset, glyphRun);
            }
            // Set again for each run, since the shadow pass and earlier runs leave their own pen
            // colour behind.
            painter->setPen(s.color);
            for (const QGlyphRun& glyphRun : glyphs)
                painter->drawGlyphRun(shift, glyphRun);
            if (s.underline || s.strikethrough) {
                const QFontMetricsF metrics(s.font);
                const qreal x0 = line.cursorToX(from), x1 = line.cursorToX(to);
                const qreal thickness = std::max<qreal>(1, metrics.lineWidth());
                // Taken from shift, so that the rules follow raised or lowered text.
                const qreal baseline = shift.y() + info.baseline;
                // Fills a strip centred on y: at 32 with thickness 1 it covers 31.5 to 32.5. The
                // width is that of the run's part on this line.
                auto rule = [&](qreal y) {
                    painter->fillRect(QRectF(lineOrigin.x() + std::min(x0, x1), y - thickness / 2, std::abs(x1 - x0),
                                             thickness), s.color);
                };
                if (s.underline)
                    rule(baseline + std::max<qreal>(1, metrics.underlinePos()));
                if (s.strikethrough)
                    rule(baseline - metrics.strikeOutPos());
            }
        }
    }
}

// Paints the cells in text order, each with its background first, then the border, then the
// content.
void drawTable(const TableLayout& table, QPainter* painter, const QPointF& origin)
{
    for (const CellLayout& cell : table.cells) {
        const QRectF frame = cell.frame.translated(origin);
        if (cell.block.backgroundColor.isValid())
            painter->fillRect(frame, cell.block.backgroundColor);
        if (cell.block.borderWidth > 0) {
            QPen pen(cell.block.borderColor, cell.block.borderWidth);
            pen.setJoinStyle(Qt::MiterJoin);
            painter->setPen(pen);
            painter->setBrush(Qt::NoBrush);
            // A pen is centred on its path, so the rectangle moves in by half the border width to
            // keep the stroke inside the frame.
            const qreal half = cell.block.borderWidth / 2;
            painter->drawRect(frame.adjusted(half, half, -half, -half));
        }
        // One side's share of the inset used by layoutTable. Both must agree, or the content would
        // be aligned to a width other than the one it was wrapped for.
        const qreal inset = cell.block.padding + cell.block.borderWidth;
        drawDoc(*cell.content, painter, frame.topLeft() + QPointF(inset, inset), frame.width() - 2 * inset);
    }
}

void drawDoc(const DocLayout& doc, QPainter* painter, const QPointF& origin, qreal containerWidth)
{
    // Item tops are relative to the document, so the same walk serves the outer text and the
    // content of a cell.
    for (const Item& item : doc.items) {
        const QPointF itemOrigin = origin + QPointF(0, item.top);
        if (item.paragraph)
            drawParagraph(*item.paragraph, painter, itemOrigin, containerWidth);
        else if (item.table)
            drawTable(*item.table, painter, itemOrigin);
    }
}

// Draws with the visual top left of the text at topLeft (AppKit coordinates
// of the current context), upright in either space.
void drawInContext(const DocLayout& doc, const QPointF& topLeft, qreal containerWidth, const QRectF* clip)
{
    // Without a current context and its painter, nothing is drawn.
    GraphicsContext* context = GraphicsContext::current();
    if (!context || !context->painter())
        return;
    // The context's shadow (blurred) comes from the shared shadow drawing;
    // a shadow attribute of a run is drawn by drawParagraph.
    drawWithShadow(context, [&](QPainter* painter) {
        painter->save();
        // The clip is set before the transform below, because its rectangle is in the coordinates
        // of the context, not of the layout.
        if (clip)
            painter->setClipRect(*clip, Qt::IntersectClip);
        // Layout points are first mirrored if needed, then moved. With topLeft at (10, 100) in an
        // unflipped context, the layout point (5, 20) lands at (15, 80), so growing y in the
        // layout runs down the page.
        QTransform local;
        local.translate(topLeft.x(), topLeft.y());
        if (!context->isFlipped())
            local.scale(1, -1);
        painter->setTransform(local, true);
        painter->setRenderHint(QPainter::TextAntialiasing, context->shouldAntialias());
        // For an unlimited layout the widest item serves as the container, so right-aligned or
        // centred lines line up with each other.
        drawDoc(doc, painter, QPointF(0, 0), containerWidth > 0 ? containerWidth : doc.width);
        painter->restore();
    });
}

} // namespace AttributedStringFile

using namespace AttributedStringFile;

// ---------------------------------------------------------------------------

AttributedString::AttributedString(const QString& string, const QVariantMap& attributes) : string_(string)
{
    // Empty text has no runs, so attributes passed with it are dropped. Otherwise one run covers
    // the whole string.
    if (!string_.isEmpty())
        runs_.append(Run{0, string_.size(), attributes});
}

// The layout recognises an attachment by this attribute, not by the character that carries it.
AttributedString AttributedString::attributedStringWithAttachment(const TextAttachment& attachment)
{
    return AttributedString(QString(QChar(kAttachmentCharacter)),
                            QVariantMap{{AttributeName::Attachment, QVariant::fromValue(attachment)}});
}

// Builds a full cover of the string from runs expected in order of their start. Gaps get runs
// without attributes, and where runs overlap the earlier one wins. For a length of 10 and runs
// covering 2 to 5 and 4 to 8, the result is 0 to 2 empty, 2 to 5, 5 to 8, and 8 to 10 empty.
AttributedString AttributedString::attributedStringWithRuns(const QString& string, const QList<Run>& runs)
{
    AttributedString result;
    result.string_ = string;
    const qint64 length = string.size();
    qint64 end = 0;
    for (const Run& run : runs) {
        const qint64 start = std::clamp<qint64>(run.start, end, length);
        const qint64 stop = std::clamp<qint64>(run.start + run.length, start, length);
        if (stop <= start) continue;
        if (start > end) result.runs_.append(Run{end, start - end, {}});
        result.runs_.append(Run{start, stop - start, run.attributes});
        end = stop;
    }
    if (end < length) result.runs_.append(Run{end, length - end, {}});
    result.normalise();
    return result;
}

// Finds the run holding index and, on request, reports its extent. An index outside the string
// gives an empty map and a range of 0, 0.
QVariantMap AttributedString::attributesAtIndex(qint64 index, qint64* effectiveStart, qint64* effectiveLength) const
{
    for (const Run& run : runs_) {
        if (index >= run.start && index < run.start + run.length) {
            if (effectiveStart)
                *effectiveStart = run.start;
            if (effectiveLength)
                *effectiveLength = run.length;
            return run.attributes;
        }
    }
    if (effectiveStart)
        *effectiveStart = 0;
    if (effectiveLength)
        *effectiveLength = 0;
    return {};
}

QVariant AttributedString::attribute(const QString& name, qint64 index) const
{
    return attributesAtIndex(index).value(name);
}

// Start and length are clamped to the string, so a range out of bounds gives a shorter or empty
// result. Runs are cut to the range and counted from its start.
AttributedString AttributedString::attributedSubstring(qint64 start, qint64 length) const
{
    start = std::clamp<qint64>(start, 0, string_.size());
    length = std::clamp<qint64>(length, 0, string_.size() - start);
    AttributedString result;
    result.string_ = string_.mid(start, length);
    for (const Run& run : runs_) {
        const qint64 from = std::max(run.start, start);
        const qint64 to = std::min(run.start + run.length, start + length);
        if (from < to)
            result.runs_.append(Run{from - start, to - from, run.attributes});
    }
    return result;
}

// Compares run by run, which relies on merged runs: the same attributes split into different
// pieces would compare as unequal.
bool AttributedString::operator==(const AttributedString& other) const
{
    if (string_ != other.string_ || runs_.size() != other.runs_.size())
        return false;
    for (qsizetype i = 0; i < runs_.size(); ++i) {
        if (runs_[i].start != other.runs_[i].start || runs_[i].length != other.runs_[i].length
            || runs_[i].attributes != other.runs_[i].attributes)
            return false;
    }
    return true;
}

// Drops empty runs and joins neighbours that touch and have equal attributes. It looks only at the
// previous run, so the runs must already be in order.
void AttributedString::normalise()
{
    QList<Run> merged;
    for (const Run& run : runs_) {
        if (run.length <= 0)
            continue;
        if (!merged.isEmpty() && merged.last().attributes == run.attributes
            && merged.last().start + merged.last().length == run.start)
            merged.last().length += run.length;
        else
            merged.append(run);
    }
    runs_ = merged;
}

// Size without wrapping; line breaks within the text still start new lines.
QSizeF AttributedString::size() const
{
    const auto doc = layoutText(*this, 0, false);
    return QSizeF(doc->width, doc->height);
}

// With line-fragment origin the text is wrapped at size.width(), and the result is the space
// actually used, not the space offered. The height offered limits nothing.
QRectF AttributedString::boundingRectWithSize(const QSizeF& size, unsigned options) const
{
    if (options & UsesLineFragmentOrigin) {
        const auto doc = layoutText(*this, size.width(), false);
        return QRectF(0, 0, doc->width, doc->height);
    }
    // Without line-fragment origin: one line whose origin is its baseline.
    const auto doc = layoutText(*this, 0, true);
    // The rectangle starts below the baseline by the part under it: a height of 14 with an ascent
    // of 11 gives y = -3.
    return QRectF(0, -(doc->height - doc->firstAscent), doc->width, doc->height);
}

void AttributedString::drawAtPoint(const QPointF& point) const
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || isEmpty())
        return;
    const auto doc = layoutText(*this, 0, false);
    // The point is the text's top left in a flipped context and its bottom left otherwise, where
    // the height is added to reach the visual top.
    const QPointF top = context->isFlipped() ? point : QPointF(point.x(), point.y() + doc->height);
    drawInContext(*doc, top, 0, nullptr);
}

// Wraps at the width of the rectangle, starts at its visual top and clips to it, so lines that do
// not fit are cut off.
void AttributedString::drawInRect(const QRectF& rect) const
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || isEmpty() || rect.width() <= 0 || rect.height() <= 0)
        return;
    const auto doc = layoutText(*this, rect.width(), false);
    const QPointF top = context->isFlipped() ? rect.topLeft() : QPointF(rect.x(), rect.y() + rect.height());
    drawInContext(*doc, top, rect.width(), &rect);
}

void AttributedString::drawWithRect(const QRectF& rect, unsigned options) const
{
    GraphicsContext* context = GraphicsContext::current();
    if (!context || isEmpty())
        return;
    // Places the text as drawInRect does but passes no clip, so text taller than the rectangle
    // runs on past it.
    if (options & UsesLineFragmentOrigin) {
        const auto doc = layoutText(*this, rect.width(), false);
        const QPointF top = context->isFlipped() ? rect.topLeft() : QPointF(rect.x(), rect.y() + rect.height());
        drawInContext(*doc, top, rect.width(), nullptr);
        return;
    }
    // The rectangle's origin is the baseline of the one line drawn.
    const auto doc = layoutText(*this, 0, true);
    const qreal ascent = doc->firstAscent;
    // The visual top lies one ascent above the baseline. For a baseline at 50 and an ascent of 12,
    // that is 38 in a flipped context and 62 otherwise.
    const QPointF top = context->isFlipped() ? QPointF(rect.x(), rect.y() - ascent)
                                             : QPointF(rect.x(), rect.y() + ascent);
    // The width only serves to align the line here; it was laid out unwrapped and may reach past
    // the rectangle.
    drawInContext(*doc, top, rect.width() > 0 ? rect.width() : 0, nullptr);
}

// ---------------------------------------------------------------------------

MutableAttributedString::MutableAttributedString(const QString& string, const QVariantMap& attributes)
    : AttributedString(string, attributes)
{
}

void MutableAttributedString::appendAttributedString(const AttributedString& other)
{
    insertAttributedString(other, length());
}

void MutableAttributedString::append(const QString& string, const QVariantMap& attributes)
{
    appendAttributedString(AttributedString(string, attributes));
}

// The one place where characters change; insertion, deletion, appending and setAttributes all come
// here. Start and count are clamped to the string, so a range out of bounds acts on the part that
// exists.
void MutableAttributedString::replaceCharacters(qint64 start, qint64 count, const AttributedString& replacement)
{
    start = std::clamp<qint64>(start, 0, string_.size());
    count = std::clamp<qint64>(count, 0, string_.size() - start);
    // Both outer parts are copied first, since attributedSubstring reads string_ and runs_, which
    // are replaced below.
    const AttributedString before = attributedSubstring(0, start);
    const AttributedString after = attributedSubstring(start + count, string_.size() - start - count);
    string_ = before.string() + replacement.string() + after.string();
    QList<Run> runs = before.runs();
    for (Run run : replacement.runs()) {
        run.start += before.length();
        runs.append(run);
    }
    // Runs after the cut move by the new text's length: replacing 2 characters at 3 with 5 others
    // makes the tail start at 8. Runs that now touch and have equal attributes are merged by
    // normalise.
    for (Run run : after.runs()) {
        run.start += before.length() + replacement.length();
        runs.append(run);
    }
    runs_ = runs;
    normalise();
}

void MutableAttributedString::deleteCharacters(qint64 start, qint64 count)
{
    replaceCharacters(start, count, AttributedString());
}

void MutableAttributedString::insertAttributedString(const AttributedString& other, qint64 index)
{
    replaceCharacters(index, 0, other);
}

// Discards the old attributes of the range, unlike addAttributes, which keeps those it does not
// name.
void MutableAttributedString::setAttributes(const QVariantMap& attributes, qint64 start, qint64 count)
{
    start = std::clamp<qint64>(start, 0, string_.size());
    count = std::clamp<qint64>(count, 0, string_.size() - start);
    if (count == 0)
        return;
    MutableAttributedString replaced(string_.mid(start, count), attributes);
    replaceCharacters(start, count, replaced);
}

// Applies change to the attributes of each run part inside the range and leaves the text alone. A
// run that reaches past the range is split: for a run covering 0 to 10 and a range of 4 characters
// from 3, the pieces are 0 to 3, 3 to 7 (changed) and 7 to 10. The new list replaces runs_ only
// after the loop, which still reads the old one.
void MutableAttributedString::changeAttributes(qint64 start, qint64 count,
                                               const std::function<QVariantMap(const QVariantMap&)>& change)
{
    start = std::clamp<qint64>(start, 0, string_.size());
    count = std::clamp<qint64>(count, 0, string_.size() - start);
    if (count == 0)
        return;
    QList<Run> runs;
    for (const Run& run : runs_) {
        const qint64 from = std::max(run.start, start);
        const qint64 to = std::min(run.start + run.length, start + count);
        if (from >= to) {
            runs.append(run);
            continue;
        }
        if (run.start < from)
            runs.append(Run{run.start, from - run.start, run.attributes});
        runs.append(Run{from, to - from, change(run.attributes)});
        if (to < run.start + run.length)
            runs.append(Run{to, run.start + run.length - to, run.attributes});
    }
    runs_ = runs;
    normalise();
}

void MutableAttributedString::addAttributes(const QVariantMap& attributes, qint64 start, qint64 count)
{
    if (attributes.isEmpty())
        return;
    // Works on a copy of the old map; where a name exists in both, the new value wins.
    changeAttributes(start, count, [&](const QVariantMap& old) {
        QVariantMap merged = old;
        for (auto it = attributes.begin(); it != attributes.end(); ++it)
            merged.insert(it.key(), it.value());
        return merged;
    });
}

void MutableAttributedString::addAttribute(const QString& name, const QVariant& value, qint64 start, qint64 count)
{
    addAttributes(QVariantMap{{name, value}}, start, count);
}

// Neighbouring runs that differed only in this attribute become one run again through normalise.
void MutableAttributedString::removeAttribute(const QString& name, qint64 start, qint64 count)
{
    changeAttributes(start, count, [&](const QVariantMap& old) {
        QVariantMap reduced = old;
        reduced.remove(name);
        return reduced;
    });
}

// ---------------------------------------------------------------------------

namespace TextLayout {

// Width of the widest line when nothing is wrapped or truncated.
qreal naturalWidth(const AttributedString& text)
{
    return layoutText(text, 0, false)->width;
}

// A table counts as one line, whatever its rows hold, and empty text gives 0.
int lineCount(const AttributedString& text, qreal width)
{
    const auto doc = layoutText(text, width, false);
    int count = 0;
    for (const Item& item : doc->items)
        count += item.paragraph ? int(item.paragraph->lines.size()) : 1;
    return count;
}

AttributedString truncated(const AttributedString& text, qreal width, LineBreakMode mode)
{
    if (!isTruncating(mode) || text.isEmpty())
        return text;
    // Keeps rounding in the measured widths from truncating text that just fits.
    const qreal tolerance = 0.001;
    if (layoutText(text, 0, true)->width <= width + tolerance)
        return text;
    const qint64 n = text.length();
    const QString& s = text.string();
    // Never cut between the halves of a surrogate pair.
    auto safeEnd = [&](qint64 k) { return (k > 0 && k < n && s[k - 1].isHighSurrogate()) ? k - 1 : k; };
    // Both helpers move the cut so that the whole pair is dropped, so a candidate never keeps more
    // characters than were asked for.
    auto safeStart = [&](qint64 k) { return (k > 0 && k < n && s[k].isLowSurrogate()) ? k + 1 : k; };
    // Builds the text that keeps the given number of characters around an ellipsis. In the middle
    // mode an odd count favours the left: 5 kept out of 10 leave 0 to 3 and 8 to 10.
    auto candidate = [&](qint64 kept) {
        MutableAttributedString result;
        qint64 leftEnd = 0, rightStart = n;
        if (mode == LineBreakMode::TruncatingTail) {
            leftEnd = safeEnd(kept);
        } else if (mode == LineBreakMode::TruncatingHead) {
            rightStart = safeStart(n - kept);
        } else {
            leftEnd = safeEnd((kept + 1) / 2);
            rightStart = safeStart(n - kept / 2);
        }
        // The ellipsis looks like the last character kept before it or, with none, the first one
        // kept after it. When nothing is kept, it takes the attributes of the text's last
        // character.
        const qint64 markIndex = leftEnd > 0 ? leftEnd - 1 : std::min(rightStart, n - 1);
        result.appendAttributedString(text.attributedSubstring(0, leftEnd));
        QVariantMap markAttributes = text.attributesAtIndex(markIndex);
        // With this attribute still on it, the ellipsis would be laid out and drawn as the
        // attachment.
        markAttributes.remove(AttributeName::Attachment);
        result.append(QString(QChar(kEllipsis)), markAttributes);
        result.appendAttributedString(text.attributedSubstring(rightStart, n - rightStart));
        return AttributedString(result);
    };
    // Starts at n - 1 because the full text has already been found too wide.
    qint64 low = 0, high = n - 1;  // the largest count of kept characters that fits
    // The bare ellipsis is the fallback, returned even when it is itself wider than the space.
    AttributedString best = candidate(0);
    // Binary search, which takes it that keeping more characters makes the text wider. With n = 8
    // it tries 3; if that fits it tries 5, and if that is too wide, 4. best holds the last attempt
    // that fitted.
    while (low <= high) {
        const qint64 mid = (low + high) / 2;
        AttributedString attempt = candidate(mid);
        if (layoutText(attempt, 0, true)->width <= width + tolerance) {
            best = attempt;
            low = mid + 1;
        } else {
            high = mid - 1;
        }
    }
    return best;
}

} // namespace TextLayout

} // namespace Platform
