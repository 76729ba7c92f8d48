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

bool isParagraphSeparator(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x2029) || c == QChar(0x2028);
}

Platform::ParagraphStyle paragraphStyleOf(const QVariantMap& attributes)
{
    const QVariant value = attributes.value(AttributeName::ParagraphStyle);
    if (value.metaType() == QMetaType::fromType<Platform::ParagraphStyle>()) return value.value<Platform::ParagraphStyle>();
    return {};
}

double finiteOr(double value, double fallback)
{
    return std::isfinite(value) ? value : fallback;
}

// Spacing from a paragraph style, kept to what a page can hold.
double spacing(double value)
{
    return std::clamp(finiteOr(value, 0), 0.0, 1000.0);
}

} // namespace ReportTextLayoutFile

namespace ReportText {

using namespace ReportTextLayoutFile;

RunFormat runFormat(const QVariantMap& attributes, const QFont& defaultFont)
{
    RunFormat format;
    const QVariant font = attributes.value(AttributeName::Font);
    format.font = font.metaType() == QMetaType::fromType<QFont>() ? font.value<QFont>() : defaultFont;
    const QVariant color = attributes.value(AttributeName::ForegroundColor);
    if (color.metaType() == QMetaType::fromType<QColor>() && color.value<QColor>().isValid()) format.color = color.value<QColor>();
    const QVariant background = attributes.value(AttributeName::BackgroundColor);
    if (background.metaType() == QMetaType::fromType<QColor>()) format.background = background.value<QColor>();
    format.underline = attributes.value(AttributeName::Underline).toInt() != 0;
    format.strikethrough = attributes.value(AttributeName::StrikethroughStyle).toInt() != 0;
    format.baselineOffset = std::clamp(finiteOr(attributes.value(AttributeName::BaselineOffset).toDouble(), 0), -1000.0, 1000.0);
    const double kern = finiteOr(attributes.value(AttributeName::Kern).toDouble(), 0);
    if (kern != 0) format.font.setLetterSpacing(QFont::AbsoluteSpacing, std::clamp(kern, -100.0, 100.0));
    // Decorations are drawn by drawLines, the same way at every scale.
    format.font.setUnderline(false);
    format.font.setStrikeOut(false);
    const QFontMetricsF metrics(format.font);
    format.ascent = metrics.ascent() + std::max(0.0, format.baselineOffset);
    format.descent = metrics.descent() + std::max(0.0, -format.baselineOffset);
    format.leading = std::max<qreal>(0, metrics.leading());
    return format;
}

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
    auto block = std::shared_ptr<Block>(new Block);
    block->width_ = std::max(1.0, finiteOr(width, 1));

    // Page references show their page numbers; the runs are replaced from
    // the end so that earlier positions stay put.
    MutableAttributedString displayed(text);
    const QList<AttributedString::Run>& runs = text.runs();
    for (qsizetype i = runs.size() - 1; i >= 0; --i) {
        const AttributedString::Run& run = runs.at(i);
        const QVariant anchor = run.attributes.value(ReportControllerPageReferenceAttribute);
        if (!anchor.isValid()) continue;
        const std::optional<QString> shown = resolver ? resolver(anchor.toString()) : std::nullopt;
        QString shownText = text.string().mid(run.start, run.length);
        if (shown && *shown != shownText) {
            shownText = *shown;
            displayed.replaceCharacters(run.start, run.length, AttributedString(shownText, run.attributes));
        }
        block->references_.prepend({anchor.toString(), shownText});
    }
    block->displayed_ = displayed;

    const QString& string = block->displayed_.string();
    for (const AttributedString::Run& run : block->displayed_.runs()) block->formats_.append(runFormat(run.attributes, defaultFont));
    if (string.isEmpty()) return block;

    // Paragraphs without their separators; each run cut at their bounds.
    const QList<AttributedString::Run>& shownRuns = block->displayed_.runs();
    qsizetype runIndex = 0;
    qint64 start = 0;
    const auto addParagraph = [&](qint64 end) {
        Paragraph paragraph;
        paragraph.start = start;
        paragraph.text = string.mid(start, end - start);
        while (runIndex < shownRuns.size() && shownRuns.at(runIndex).start + shownRuns.at(runIndex).length <= start) ++runIndex;
        for (qsizetype r = runIndex; r < shownRuns.size() && shownRuns.at(r).start < std::max(end, start + 1); ++r) {
            const AttributedString::Run& run = shownRuns.at(r);
            const qint64 from = std::max(run.start, start);
            const qint64 to = std::min(run.start + run.length, end);
            if (to > from || paragraph.runs.isEmpty())
                paragraph.runs.append({int(from - start), int(std::max<qint64>(0, to - from)), int(r)});
        }
        // The paragraph's look is its first character's (or its separator's).
        paragraph.style = paragraphStyleOf(shownRuns.at(paragraph.runs.isEmpty() ? 0 : paragraph.runs.first().format).attributes);
        block->paragraphs_.append(paragraph);
    };
    for (qint64 i = 0; i < string.size(); ++i) {
        if (!isParagraphSeparator(string.at(i))) continue;
        addParagraph(i);
        if (string.at(i) == QLatin1Char('\r') && i + 1 < string.size() && string.at(i + 1) == QLatin1Char('\n')) ++i;
        start = i + 1;
    }
    if (start < string.size()) addParagraph(string.size());

    double y = 0;
    double gap = 0;
    for (Paragraph& paragraph : block->paragraphs_) {
        block->layoutParagraph(paragraph, y, gap);
        gap = spacing(paragraph.style.paragraphSpacing);
    }
    block->height_ = y;
    block->trailingGap_ = gap;
    return block;
}

std::unique_ptr<QTextLayout> Block::makeLayout(const Paragraph& paragraph) const
{
    QList<QTextLayout::FormatRange> ranges;
    ranges.reserve(paragraph.runs.size());
    for (const Run& run : paragraph.runs) {
        if (run.length == 0) continue;
        QTextLayout::FormatRange range;
        range.start = run.start;
        range.length = run.length;
        range.format.setFont(formats_.at(run.format).font);
        ranges.append(range);
    }
    auto layout = std::make_unique<QTextLayout>(paragraph.text, formats_.at(paragraph.runs.first().format).font);
    QTextOption option;
    option.setUseDesignMetrics(true);
    option.setWrapMode(paragraph.style.lineBreakMode == Platform::LineBreakMode::CharWrapping ? QTextOption::WrapAnywhere
                                                                                             : QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Qt fills justified lines to the width and leaves a paragraph's last line natural.
    if (paragraph.style.alignment == Platform::TextAlignment::Justified) option.setAlignment(Qt::AlignJustify);
    layout->setTextOption(option);
    layout->setFormats(ranges);
    return layout;
}

void Block::layoutParagraph(Paragraph& paragraph, double& y, double gapBefore)
{
    paragraph.firstLine = int(lines_.size());
    const Platform::ParagraphStyle& style = paragraph.style;
    const double lineSpacing = spacing(style.lineSpacing);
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
            if (run.length > 0 && run.start < to && run.start + run.length > from) account(formats_.at(run.format));
        if (!any) account(formats_.at(paragraph.runs.first().format));
        double height = ascent + descent + leading;
        if (style.minimumLineHeight > 0) height = std::max(height, std::min(style.minimumLineHeight, 1000.0));
        if (style.maximumLineHeight > 0) height = std::min(height, style.maximumLineHeight);
        line.height = height;
        line.ascent = height - descent - leading;
    };
    const auto place = [&](Line& line) {
        line.gapBefore = line.start == 0 ? gapBefore : lineSpacing;
        y += line.gapBefore;
        line.top = y;
        y += line.height;
        if (style.alignment == Platform::TextAlignment::Right) line.x = width_ - line.width;
        else if (style.alignment == Platform::TextAlignment::Center) line.x = (width_ - line.width) / 2;
        lines_.append(line);
    };

    if (paragraph.text.isEmpty()) {
        Line line;
        metricsOf(0, 1, line);
        line.paragraph = int(&paragraph - paragraphs_.data());
        place(line);
        paragraph.lineCount = 1;
        return;
    }

    const std::unique_ptr<QTextLayout> layout = makeLayout(paragraph);
    layout->beginLayout();
    for (;;) {
        QTextLine textLine = layout->createLine();
        if (!textLine.isValid()) break;
        textLine.setLineWidth(width_);
        textLine.setPosition(QPointF(0, 0));
        Line line;
        line.paragraph = int(&paragraph - paragraphs_.data());
        line.start = textLine.textStart();
        line.length = textLine.textLength();
        line.width = textLine.naturalTextWidth();
        metricsOf(line.start, line.start + std::max(1, line.length), line);
        place(line);
    }
    layout->endLayout();
    paragraph.lineCount = int(lines_.size()) - paragraph.firstLine;
    // Never one line of the paragraph alone at a page's foot or head.
    for (int i = 1; i < paragraph.lineCount; ++i)
        lines_[paragraph.firstLine + i].breakAllowedBefore = i >= 2 && paragraph.lineCount - i >= 2;
}

QString Block::lineText(int line) const
{
    const Line& l = lines_.at(line);
    return paragraphs_.at(l.paragraph).text.mid(l.start, l.length);
}

qint64 Block::lineStart(int line) const
{
    const Line& l = lines_.at(line);
    return paragraphs_.at(l.paragraph).start + l.start;
}

void Block::drawLines(QPainter* painter, int first, int count, const QPointF& origin) const
{
    if (first < 0 || count <= 0 || first >= lines_.size()) return;
    const int end = std::min<int>(int(lines_.size()), first + count);
    const double top0 = lines_.at(first).top;
    int paragraphIndex = lines_.at(first).paragraph;
    while (paragraphIndex < paragraphs_.size()) {
        const Paragraph& paragraph = paragraphs_.at(paragraphIndex);
        if (paragraph.firstLine >= end) break;
        if (!paragraph.text.isEmpty()) {
            // The same layout as measured, line by line, so the breaks are the same.
            const std::unique_ptr<QTextLayout> layout = makeLayout(paragraph);
            layout->beginLayout();
            for (int i = 0; i < paragraph.lineCount; ++i) {
                QTextLine textLine = layout->createLine();
                textLine.setLineWidth(width_);
                textLine.setPosition(QPointF(0, 0));
            }
            layout->endLayout();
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
                    const RunFormat& format = formats_.at(run.format);
                    const double x0 = textLine.cursorToX(from), x1 = textLine.cursorToX(to);
                    if (format.background.isValid())
                        painter->fillRect(QRectF(lineOrigin.x() + std::min(x0, x1), lineOrigin.y(), std::abs(x1 - x0), info.height),
                                          format.background);
                    // Glyph positions are relative to the QTextLine's own baseline.
                    const QPointF shift(lineOrigin.x(), baseline - textLine.ascent() - textLine.y() - format.baselineOffset);
                    painter->setPen(format.color);
                    for (const QGlyphRun& glyphs : textLine.glyphRuns(from, to - from)) painter->drawGlyphRun(shift, glyphs);
                    if (format.underline || format.strikethrough) {
                        const QFontMetricsF metrics(format.font);
                        const double thickness = std::max<qreal>(0.5, metrics.lineWidth());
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
        ++paragraphIndex;
    }
}

qint64 Block::characterAt(int line, double x) const
{
    if (line < 0 || line >= lines_.size()) return -1;
    const Line& info = lines_.at(line);
    const Paragraph& paragraph = paragraphs_.at(info.paragraph);
    if (paragraph.text.isEmpty() || x < info.x || x > info.x + std::max(info.width, 0.0)) return -1;
    const std::unique_ptr<QTextLayout> layout = makeLayout(paragraph);
    layout->beginLayout();
    for (int i = 0; i < paragraph.lineCount; ++i) layout->createLine().setLineWidth(width_);
    layout->endLayout();
    const QTextLine textLine = layout->lineAt(line - paragraph.firstLine);
    int cursor = textLine.xToCursor(x - info.x, QTextLine::CursorOnCharacter);
    cursor = std::clamp(cursor, info.start, std::max(info.start, info.start + info.length - 1));
    return paragraph.start + cursor;
}

} // namespace ReportText
