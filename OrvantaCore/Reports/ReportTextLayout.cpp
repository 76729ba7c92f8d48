/*
 * Turns an attributed string into measured lines for a given width, then draws those lines, finds
 * the character at a point and gives the rectangles of a character range. Block::create fills in
 * page references, cuts the text into paragraphs and measures each with QTextLayout, keeping the
 * text, the cut runs and the line geometry. Formats and QTextLayout objects are dropped after
 * measuring. Drawing and lookups build them again through formats and linesOf, so they agree with
 * the stored lines only while the text, default font and width stay as measured. Line numbers run
 * through the whole block, and each Line names its paragraph.
 */
#include "OrvantaCore/Reports/ReportTextLayout.h"

#include "OrvantaCore/Reports/ReportElements.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using Platform::AttributedString;
using Platform::MutableAttributedString;
namespace AttributeName = Platform::AttributeName;

namespace ReportTextLayoutFile {

// U+2028 ends a paragraph here just as U+2029 does, so the text after it gets its own alignment
// and the paragraph spacing before it.
bool isParagraphSeparator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029) || c == QChar(0x2028);
}

// The type must match exactly: a missing attribute or a value of another type gives the default
// style, with no conversion tried.
Platform::ParagraphStyle paragraphStyleOf(const QVariantMap& attributes)
{
    const QVariant value = attributes.value(AttributeName::ParagraphStyle);
    if (value.metaType() == QMetaType::fromType<Platform::ParagraphStyle>()) return value.value<Platform::ParagraphStyle>();
    return {};
}

// Needed before every std::clamp on attribute values, since clamp hands a NaN back unchanged and
// it would spread into all later line positions.
double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Spacing from a paragraph style, kept to what a page can hold.
double spacing(double value)
{
    // Infinity becomes 0 and not 1000, because finiteOr runs before the clamp; -5 gives 0 and 1500
    // gives 1000.
    return std::clamp(finiteOr(value, 0), 0.0, 1000.0);
}

} // namespace ReportTextLayoutFile

namespace ReportText {

using namespace ReportTextLayoutFile;

RunFormat runFormat(const QVariantMap& attributes, const QFont& defaultFont, const RunFormat* sameFont)
{
    RunFormat format;
    const QVariant font = attributes.value(AttributeName::Font);
    // A font attribute of any other type than QFont counts as missing.
    format.font = font.metaType() == QMetaType::fromType<QFont>() ? font.value<QFont>() : defaultFont;
    const QVariant color = attributes.value(AttributeName::ForegroundColor);
    if (color.metaType() == QMetaType::fromType<QColor>() && color.value<QColor>().isValid()) format.color = color.value<QColor>();
    const QVariant background = attributes.value(AttributeName::BackgroundColor);
    // Left invalid when the run has no background; drawLines takes an invalid colour to mean that
    // nothing is filled.
    if (background.metaType() == QMetaType::fromType<QColor>()) format.background = background.value<QColor>();
    format.underline = attributes.value(AttributeName::Underline).toInt() != 0;
    format.strikethrough = attributes.value(AttributeName::StrikethroughStyle).toInt() != 0;
    format.baselineOffset = std::clamp(finiteOr(attributes.value(AttributeName::BaselineOffset).toDouble(), 0), -1000.0, 1000.0);
    const double kern = finiteOr(attributes.value(AttributeName::Kern).toDouble(), 0);
    // The kern goes into the font itself, so measuring, drawing and the font comparison below all
    // take it into account. A kern of 0 leaves the font's own letter spacing alone.
    if (kern != 0) format.font.setLetterSpacing(QFont::AbsoluteSpacing, std::clamp(kern, -100.0, 100.0));
    // Decorations are drawn by drawLines, the same way at every scale
    // (a font is changed only when it must be: a copy keeps Qt's caches).
    if (format.font.underline()) format.font.setUnderline(false);
    if (format.font.strikeOut()) format.font.setStrikeOut(false);
    // This comparison has to come after the kern and decoration changes, because sameFont holds a
    // font that has already been through them. Only the font's own metrics are copied; the
    // baseline offset may differ between the two runs and is added below.
    if (sameFont && sameFont->font == format.font) {
        format.fontAscent = sameFont->fontAscent;
        format.fontDescent = sameFont->fontDescent;
        format.leading = sameFont->leading;
    } else {
        const QFontMetricsF metrics(format.font);
        format.fontAscent = metrics.ascent();
        format.fontDescent = metrics.descent();
        format.leading = std::max<qreal>(0, metrics.leading());
    }
    // The offset enlarges the run only on the side it moves to. With a font ascent of 10 and
    // descent of 3, an offset of 4 gives 14 and 3, and an offset of -4 gives 10 and 7.
    format.ascent = format.fontAscent + std::max(0.0, format.baselineOffset);
    format.descent = format.fontDescent + std::max(0.0, -format.baselineOffset);
    return format;
}

// Works by exclusion: a name that is not in the list stays in the result. A new attribute that
// only affects looks must be added to the list, or runs carrying it will appear to have link data.
QVariantMap linkAttributesOfRun(const QVariantMap& attributes)
{
    static const QStringList presentation = {AttributeName::Font,          AttributeName::ForegroundColor,
                                             AttributeName::BackgroundColor, AttributeName::ParagraphStyle,
                                             AttributeName::BaselineOffset,  AttributeName::Kern,
                                             AttributeName::Attachment,      AttributeName::Shadow,
                                             AttributeName::Underline,       AttributeName::StrikethroughStyle,
                                             QStringLiteral("CTForegroundColor")};
    QVariantMap links = attributes;
    for (const QString& name : presentation) links.remove(name);
    return links;
}

std::shared_ptr<const Block> Block::create(const AttributedString& text, double width, const QFont& defaultFont,
                                           const PageReferenceResolver& resolver)
{
    auto block = std::make_shared<Block>(Block());
    // A NaN or infinite width is laid out as 1 point, as are zero and negative widths.
    block->width_ = std::max(1.0, finiteOr(width, 1));
    block->defaultFont_ = defaultFont;

    // Page references show their page numbers; the runs are replaced from
    // the end so that earlier positions stay put.
    MutableAttributedString displayed(text);
    // The loop reads the runs of text and not of displayed, so run.start and run.length keep
    // referring to the string before any replacement.
    const QList<AttributedString::Run>& runs = text.runs();
    for (qsizetype i = runs.size() - 1; i >= 0; --i) {
        const AttributedString::Run& run = runs.at(i);
        const QVariant anchor = run.attributes.value(ReportControllerPageReferenceAttribute);
        if (!anchor.isValid()) continue;
        // With no resolver, or no answer from it, the run keeps its own text. An answer that is an
        // empty string does replace the run, with nothing.
        const std::optional<QString> shown = resolver ? resolver(anchor.toString()) : std::nullopt;
        QString shownText = text.string().mid(run.start, run.length);
        if (shown && *shown != shownText) {
            shownText = *shown;
            displayed.replaceCharacters(run.start, run.length, AttributedString(shownText, run.attributes));
        }
        // Prepending while walking backwards leaves the references in text order. A reference is
        // recorded even when its text did not change.
        block->references_.prepend({anchor.toString(), shownText});
    }
    block->displayed_ = displayed;
    const QString& string = block->displayed_.string();
    // Empty text ends here with no paragraphs, no lines and a height of 0, so the code below can
    // count on at least one character.
    if (string.isEmpty()) return block;
    const QList<RunFormat> formats = block->formats();

    // Paragraphs without their separators; each run cut at their bounds.
    const QList<AttributedString::Run>& shownRuns = block->displayed_.runs();
    QList<Platform::ParagraphStyle> styles;
    // Paragraphs are added in text order, so this index only moves forward and the runs are not
    // searched from the start for each paragraph.
    qsizetype runIndex = 0;
    qint64 start = 0;
    const auto addParagraph = [&](qint64 end) {
        Paragraph paragraph;
        paragraph.start = start;
        paragraph.text = string.mid(start, end - start);
        while (runIndex < shownRuns.size() && shownRuns.at(runIndex).start + shownRuns.at(runIndex).length <= start) ++runIndex;
        // For an empty paragraph end equals start, and the bound start + 1 still lets in the run
        // that holds its separator.
        for (qsizetype r = runIndex; r < shownRuns.size() && shownRuns.at(r).start < std::max(end, start + 1); ++r) {
            const AttributedString::Run& run = shownRuns.at(r);
            const qint64 from = std::max(run.start, start);
            const qint64 to = std::min(run.start + run.length, end);
            // An empty paragraph gets one run of length 0, which supplies its font and style. In
            // "ab\n\ncd" the second paragraph starts at 3 and has an empty text and such a run.
            // The calls to runs.first() here and in the layout methods rely on it.
            if (to > from || paragraph.runs.isEmpty())
                paragraph.runs.append({int(from - start), int(std::max<qint64>(0, to - from)), int(r)});
        }
        // The paragraph's look is its first character's (or its separator's).
        const Platform::ParagraphStyle style = paragraphStyleOf(shownRuns.at(paragraph.runs.first().run).attributes);
        // Alignment and line break mode are kept in the paragraph because makeLayout needs them
        // again for each redraw. The spacings matter only while measuring, so they stay in styles,
        // which runs parallel to paragraphs_.
        paragraph.alignment = style.alignment;
        paragraph.lineBreakMode = style.lineBreakMode;
        styles.append(style);
        block->paragraphs_.append(paragraph);
    };
    for (qint64 i = 0; i < string.size(); ++i) {
        if (!isParagraphSeparator(string.at(i))) continue;
        addParagraph(i);
        // Treats "\r\n" as one separator; otherwise an empty paragraph would appear between the
        // two characters.
        if (string.at(i) == QLatin1Char('\r') && i + 1 < string.size() && string.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    // Text that ends in a separator gets no empty last paragraph: "a\n" makes one paragraph, not
    // two.
    if (start < string.size()) addParagraph(string.size());

    // Lines are gathered here and kept in a list of their exact size.
    thread_local std::vector<Line> lines;
    // The vector outlives the call and is reused by the next block on this thread, so it still
    // holds that earlier block's lines until cleared.
    lines.clear();
    double y = 0;
    // Spacing after a paragraph is handed on as the gap before the next one. Two one-line
    // paragraphs 12 high with a spacing of 6 get tops 0 and 18 and a block height of 30; the last
    // 6 goes to trailingGap_ and not into the height.
    double gap = 0;
    for (qsizetype p = 0; p < block->paragraphs_.size(); ++p) {
        block->layoutParagraph(block->paragraphs_[p], styles.at(p), formats, lines, y, gap);
        gap = spacing(styles.at(p).paragraphSpacing);
    }
    block->lines_ = QList<Line>(lines.begin(), lines.end());
    block->height_ = y;
    block->trailingGap_ = gap;
    return block;
}

// The list has an entry for each run of displayed_, whatever the range, so that Run::run can index
// it directly. Entries outside the range are default formats and must not be used for layout.
QList<RunFormat> Block::formats(int firstRun, int lastRun) const
{
    const QList<AttributedString::Run>& runs = displayed_.runs();
    if (lastRun < 0) lastRun = int(runs.size()) - 1;
    QList<RunFormat> formats(runs.size());
    for (int r = std::max(0, firstRun); r <= lastRun && r < runs.size(); ++r)
        formats[r] = runFormat(runs.at(r).attributes, defaultFont_, r > firstRun ? &formats.at(r - 1) : nullptr);
    return formats;
}

// Shared by measuring and redrawing. Any setting that affects line breaks belongs here, so that
// both passes break the text at the same places.
std::unique_ptr<QTextLayout> Block::makeLayout(const Paragraph& paragraph, const QList<RunFormat>& formats) const
{
    const QFont& base = formats.at(paragraph.runs.first().run).font;
    // Runs of one font (most paragraphs) need no format ranges, which Qt lays out faster.
    QList<QTextLayout::FormatRange> ranges;
    const bool oneFont = std::all_of(paragraph.runs.begin(), paragraph.runs.end(),
                                     [&](const Run& run) { return formats.at(run.run).font == base; });
    if (!oneFont) {
        ranges.reserve(paragraph.runs.size());
        for (const Run& run : paragraph.runs) {
            if (run.length == 0) continue;
            QTextLayout::FormatRange range;
            range.start = run.start;
            range.length = run.length;
            range.format.setFont(formats.at(run.run).font);
            ranges.append(range);
        }
    }
    auto layout = std::make_unique<QTextLayout>(paragraph.text, base);
    // Of the alignments only justification goes to Qt. Right and centred lines are shifted through
    // Line::x in layoutParagraph, and giving them to Qt as well would shift them twice.
    QTextOption option;
    option.setUseDesignMetrics(true);
    // In the second mode a word is broken inside only when it does not fit on a line by itself.
    option.setWrapMode(paragraph.lineBreakMode == Platform::LineBreakMode::CharWrapping ? QTextOption::WrapAnywhere
                                                                                       : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Qt fills justified lines to the width and leaves a paragraph's last line natural.
    if (paragraph.alignment == Platform::TextAlignment::Justified) option.setAlignment(Qt::AlignJustify);
    layout->setTextOption(option);
    if (!ranges.isEmpty()) layout->setFormats(ranges);
    return layout;
}

// Repeats the createLine and setLineWidth calls of layoutParagraph, which must have set lineCount.
// Empty paragraphs have a lineCount of 1 but were not measured with Qt, so callers skip them
// before coming here.
std::unique_ptr<QTextLayout> Block::linesOf(const Paragraph& paragraph, const QList<RunFormat>& formats) const
{
    std::unique_ptr<QTextLayout> layout = makeLayout(paragraph, formats);
    layout->beginLayout();
    for (int i = 0; i < paragraph.lineCount; ++i) {
        QTextLine textLine = layout->createLine();
        textLine.setLineWidth(width_);
        // Every Qt line sits at the origin; the real position comes from Line::x and Line::top.
        textLine.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    return layout;
}

void Block::layoutParagraph(Paragraph& paragraph, const Platform::ParagraphStyle& style, const QList<RunFormat>& formats,
                            std::vector<Line>& lines, double& y, double gapBefore) const
{
    paragraph.firstLine = int(lines.size());
    // The index is worked out from the address, so paragraph must be an element of paragraphs_ and
    // not a copy.
    const int index = int(&paragraph - paragraphs_.data());
    const double lineSpacing = spacing(style.lineSpacing);
    // Takes the largest ascent, descent and leading among the runs that touch [from, to), each on
    // its own, so they may come from different runs.
    const auto metricsOf = [&](int from, int to, Line& line) {
        double ascent = 0, descent = 0, leading = 0;
        bool any = false;
        const auto account = [&](const RunFormat& format) {
            ascent = std::max(ascent, format.ascent);
            descent = std::max(descent, format.descent);
            leading = std::max(leading, format.leading);
            any = true;
        };
        for (const Run& run : paragraph.runs)
            if (run.length > 0 && run.start < to && run.start + run.length > from) account(formats.at(run.run));
        if (!any) account(formats.at(paragraph.runs.first().run));
        double height = ascent + descent + leading;
        if (style.minimumLineHeight > 0) height = std::max(height, std::min(style.minimumLineHeight, 1000.0));
        // The maximum is applied last and so wins over a larger minimum.
        if (style.maximumLineHeight > 0) height = std::min(height, style.maximumLineHeight);
        line.height = float(height);
        // Added or removed height goes above the baseline. With ascent 10, descent 3 and leading 1
        // the line is 14 high; a minimum of 20 moves the ascent to 16, and a maximum of 12 moves
        // it to 8.
        line.ascent = float(height - descent - leading);
    };
    const auto place = [&](Line& line) {
        line.paragraph = index;
        // Only a paragraph's first line starts at 0, and it takes the gap left by the paragraph
        // before; later lines take the line spacing.
        line.gapBefore = float(line.start == 0 ? gapBefore : lineSpacing);
        y += line.gapBefore;
        line.top = float(y);
        y += line.height;
        if (paragraph.alignment == Platform::TextAlignment::Right) line.x = float(width_ - line.width);
        else if (paragraph.alignment == Platform::TextAlignment::Center) line.x = float((width_ - line.width) / 2);
        lines.push_back(line);
    };

    // An empty paragraph still takes up one line, as high as its run's format asks for.
    if (paragraph.text.isEmpty()) {
        Line line;
        metricsOf(0, 1, line);
        place(line);
        paragraph.lineCount = 1;
        return;
    }

    const std::unique_ptr<QTextLayout> layout = makeLayout(paragraph, formats);
    layout->beginLayout();
    for (;;) {
        QTextLine textLine = layout->createLine();
        if (!textLine.isValid()) break;
        // Setting the width is what breaks the text, so it has to come before the line's start,
        // length and width are read.
        textLine.setLineWidth(width_);
        textLine.setPosition(QPointF(0, 0));
        Line line;
        line.start = textLine.textStart();
        line.length = textLine.textLength();
        line.width = float(textLine.naturalTextWidth());
        metricsOf(line.start, line.start + std::max(1, line.length), line);
        place(line);
    }
    layout->endLayout();
    // The loop below and linesOf both depend on this count. Of 5 lines, those at index 2 and 3 may
    // follow a page break besides the first; of 3 lines, only the first may.
    paragraph.lineCount = int(lines.size()) - paragraph.firstLine;
    // Never one line of the paragraph alone at a page's foot or head.
    for (int i = 1; i < paragraph.lineCount; ++i)
        lines[size_t(paragraph.firstLine + i)].breakAllowedBefore = i >= 2 && paragraph.lineCount - i >= 2;
}

QString Block::lineText(int line) const
{
    const Line& l = lines_.at(line);
    return paragraphs_.at(l.paragraph).text.mid(l.start, l.length);
}

// Adds the paragraph's position to the line's: a line at 12 in a paragraph that starts at 30 gives
// 42.
qint64 Block::lineStart(int line) const
{
    const Line& l = lines_.at(line);
    return paragraphs_.at(l.paragraph).start + l.start;
}

void Block::drawLines(QPainter* painter, int first, int count, const QPointF& origin) const
{
    if (first < 0 || count <= 0 || first >= lines_.size()) return;
    const int end = std::min<int>(int(lines_.size()), first + count);
    // The first line's top already includes its gap, so subtracting it drops that gap and puts the
    // line right at origin.
    const double top0 = lines_.at(first).top;
    // The formats of the runs of the paragraphs drawn only.
    const int lastParagraph = lines_.at(end - 1).paragraph;
    const QList<RunFormat> formats =
        this->formats(paragraphs_.at(lines_.at(first).paragraph).runs.first().run, paragraphs_.at(lastParagraph).runs.last().run);
    for (int p = lines_.at(first).paragraph; p < paragraphs_.size(); ++p) {
        const Paragraph& paragraph = paragraphs_.at(p);
        if (paragraph.firstLine >= end) break;
        // There is nothing to draw, and the tops of the following lines already allow for the
        // empty line's height.
        if (paragraph.text.isEmpty()) continue;
        const std::unique_ptr<QTextLayout> layout = linesOf(paragraph, formats);
        // The paragraph was laid out whole even if only some of its lines are wanted, because Qt
        // can find a line's start only by breaking the lines before it.
        for (int i = std::max(first, paragraph.firstLine); i < std::min(end, paragraph.firstLine + paragraph.lineCount); ++i) {
            const Line& info = lines_.at(i);
            const QTextLine textLine = layout->lineAt(i - paragraph.firstLine);
            const QPointF lineOrigin = origin + QPointF(info.x, info.top - top0);
            const double baseline = lineOrigin.y() + info.ascent;
            const int lineEnd = info.start + info.length;
            for (const Run& run : paragraph.runs) {
                const int from = std::max(run.start, info.start);
                const int to = std::min(run.start + run.length, lineEnd);
                if (from >= to) continue;
                const RunFormat& format = formats.at(run.run);
                // The run's ends are measured only for the backgrounds and
                // rules that need them.
                double x0 = 0, x1 = 0;
                if (format.background.isValid() || format.underline || format.strikethrough) {
                    x0 = textLine.cursorToX(from);
                    x1 = textLine.cursorToX(to);
                }
                // The background covers the full line height, not just the run's, and is filled
                // before the run's glyphs so that they stay on top. In right-to-left text x1 can
                // be less than x0, hence the min and abs.
                if (format.background.isValid())
                    painter->fillRect(QRectF(lineOrigin.x() + std::min(x0, x1), lineOrigin.y(), std::abs(x1 - x0), info.height),
                                      format.background);
                // Glyph positions are relative to the QTextLine's own baseline.
                const QPointF shift(lineOrigin.x(), baseline - textLine.ascent() - textLine.y() - format.baselineOffset);
                // The glyphs take the pen's colour. The pen is not restored, so the painter comes
                // back with the last run's colour set.
                painter->setPen(format.color);
                for (const QGlyphRun& glyphs : textLine.glyphRuns(from, to - from)) painter->drawGlyphRun(shift, glyphs);
                if (format.underline || format.strikethrough) {
                    const QFontMetricsF metrics(format.font);
                    const double thickness = std::max<qreal>(0.5, metrics.lineWidth());
                    // The rules follow the raised or lowered baseline of the run, not that of the
                    // line.
                    const double runBaseline = baseline - format.baselineOffset;
                    const auto rule = [&](double ruleY) {
                        painter->fillRect(QRectF(lineOrigin.x() + std::min(x0, x1), ruleY - thickness / 2, std::abs(x1 - x0), thickness),
                                          format.color);
                    };
                    if (format.underline) rule(runBaseline + std::max<qreal>(1, metrics.underlinePos()));
                    if (format.strikethrough) rule(runBaseline - metrics.strikeOutPos());
                }
            }
        }
    }
}

qint64 Block::characterAt(int line, double x) const
{
    if (line < 0 || line >= lines_.size()) return -1;
    const Line& info = lines_.at(line);
    const Paragraph& paragraph = paragraphs_.at(info.paragraph);
    // The margins beside an aligned line do not count as text, and an empty paragraph has no
    // character to return.
    if (paragraph.text.isEmpty() || x < info.x || x > info.x + std::max(info.width, 0.0f)) return -1;
    const std::unique_ptr<QTextLayout> layout = linesOf(paragraph, formats(paragraph.runs.first().run, paragraph.runs.last().run));
    const QTextLine textLine = layout->lineAt(line - paragraph.firstLine);
    int cursor = textLine.xToCursor(x - info.x, QTextLine::CursorOnCharacter);
    // Keeps the answer on a character of this line: for a line starting at 12 with length 8 the
    // result lies from 12 to 19, even at its right end.
    cursor = std::clamp(cursor, info.start, std::max(info.start, info.start + info.length - 1));
    return paragraph.start + cursor;
}

QList<QRectF> Block::rectsOfRange(qint64 start, qint64 length, int first, int count) const
{
    QList<QRectF> rects;
    if (first < 0 || count <= 0 || first >= lines_.size() || length <= 0) return rects;
    const int end = std::min<int>(int(lines_.size()), first + count);
    const double top0 = lines_.at(first).top;
    int laidOut = -1; // the paragraph whose lines layout holds
    std::unique_ptr<QTextLayout> layout;
    for (int i = first; i < end; ++i) {
        const Line& info = lines_.at(i);
        const Paragraph& paragraph = paragraphs_.at(info.paragraph);
        const qint64 lineStart = paragraph.start + info.start;
        // Cuts the range to the line. Characters 40 to 49 on a line that starts at 45 and is 20
        // long leave from = 45 and to = 50.
        const qint64 from = std::max(start, lineStart), to = std::min(start + length, lineStart + info.length);
        if (from >= to || paragraph.text.isEmpty()) continue;
        // Neighbouring lines often share a paragraph, so its layout is made once and kept until
        // the paragraph changes.
        if (laidOut != info.paragraph) {
            layout = linesOf(paragraph, formats(paragraph.runs.first().run, paragraph.runs.last().run));
            laidOut = info.paragraph;
        }
        const QTextLine textLine = layout->lineAt(i - paragraph.firstLine);
        const double x1 = textLine.cursorToX(int(from - paragraph.start));
        const double x2 = textLine.cursorToX(int(to - paragraph.start));
        // Lines the range does not touch add nothing, so a rectangle's index in the list is not
        // its line number.
        rects.append(QRectF(info.x + std::min(x1, x2), info.top - top0, std::abs(x2 - x1), info.height));
    }
    return rects;
}

} // namespace ReportText
