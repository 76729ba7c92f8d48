#pragma once

// Private to the report controller: an attributed string laid out in lines
// for a width, with Qt's QTextLayout. Layout and drawing go through the same
// conversion of run attributes (runFormat), so that what is measured is
// what is drawn.

#include "Platform/UI/AttributedString.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPointF>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QTextLayout;

namespace ReportText {

// How a run looks: what the attributes say, with the fallbacks filled in.
struct RunFormat {
    QFont font;
    QColor color = Qt::black;
    QColor background;
    bool underline = false;
    bool strikethrough = false;
    double baselineOffset = 0;
    // Metrics, in points: the font's, and with the baseline offset.
    double fontAscent = 0;
    double fontDescent = 0;
    double ascent = 0;
    double descent = 0;
    double leading = 0;
};

// The one conversion of a run's attributes (a run without a font takes
// defaultFont, without a colour black). sameFont, when given, is a format
// whose metrics are reused if its font is the same.
RunFormat runFormat(const QVariantMap& attributes, const QFont& defaultFont, const RunFormat* sameFont = nullptr);

// The link dictionary of a run: its attributes less those that only say how
// the text looks (font, colours, paragraph style, ...); empty when none is left.
QVariantMap linkAttributesOfRun(const QVariantMap& attributes);

// A page reference's text for an anchor name, or nothing to keep the run's own text.
using PageReferenceResolver = std::function<std::optional<QString>(const QString& anchorName)>;

// Geometry in single precision: a long report holds some hundred thousand
// lines, and a tenth of a point is all that is asked of them.
struct Line {
    int paragraph = 0;
    int start = 0;       // in the paragraph's text
    int length = 0;
    // Whether a page may break before the line without leaving a single
    // line of its paragraph alone (always true for a paragraph's first line).
    bool breakAllowedBefore = true;
    float top = 0;       // from the block's top, gaps included
    float height = 0;
    float ascent = 0;    // baseline = top + ascent
    float x = 0;         // offset of the alignment
    float width = 0;     // natural width
    float gapBefore = 0;
};

class Block {
public:
    // text laid out for width (at least 1 point); page reference runs show
    // what resolver answers for their anchor.
    static std::shared_ptr<const Block> create(const Platform::AttributedString& text, double width,
                                               const QFont& defaultFont, const PageReferenceResolver& resolver = {});

    // The text as laid out (page references filled in).
    const Platform::AttributedString& displayedText() const { return displayed_; }
    double width() const { return width_; }
    double height() const { return height_; }
    // Paragraph spacing after the last paragraph (given to what follows).
    double trailingGap() const { return trailingGap_; }
    const QList<Line>& lines() const { return lines_; }
    QString lineText(int line) const;
    // The start of a line in displayedText().
    qint64 lineStart(int line) const;
    // Page references met: anchor names and the texts shown, in order.
    const QList<std::pair<QString, QString>>& pageReferences() const { return references_; }

    // Draws lines [first, first + count) with line `first`'s top left at
    // origin (the block's left edge), in a y-down space.
    void drawLines(QPainter* painter, int first, int count, const QPointF& origin) const;
    // The index in displayedText() of the character at x (from the block's
    // left edge) on line; -1 when x lies beside the text.
    qint64 characterAt(int line, double x) const;
    // Where displayedText()'s characters [start, start + length) lie on lines
    // [first, first + count): a rectangle per line, from line `first`'s top
    // left, as drawLines places them.
    QList<QRectF> rectsOfRange(qint64 start, qint64 length, int first, int count) const;

private:
    struct Run {
        int start = 0; // in the paragraph's text
        int length = 0;
        int run = 0;   // of displayed_
    };
    struct Paragraph {
        qint64 start = 0; // in displayed_
        QString text;
        QList<Run> runs;
        Platform::TextAlignment alignment = Platform::TextAlignment::Natural;
        Platform::LineBreakMode lineBreakMode = Platform::LineBreakMode::WordWrapping;
        int firstLine = 0;
        int lineCount = 0;
    };
    // The formats of displayed_'s runs from firstRun to lastRun (all by
    // default; the others left empty), made again to draw rather than kept.
    QList<RunFormat> formats(int firstRun = 0, int lastRun = -1) const;
    std::unique_ptr<QTextLayout> makeLayout(const Paragraph& paragraph, const QList<RunFormat>& formats) const;
    // The paragraph's lines laid out again as measured.
    std::unique_ptr<QTextLayout> linesOf(const Paragraph& paragraph, const QList<RunFormat>& formats) const;
    void layoutParagraph(Paragraph& paragraph, const Platform::ParagraphStyle& style, const QList<RunFormat>& formats,
                         std::vector<Line>& lines, double& y, double gapBefore) const;

    Platform::AttributedString displayed_;
    QFont defaultFont_;
    QList<Paragraph> paragraphs_;
    QList<Line> lines_;
    QList<std::pair<QString, QString>> references_;
    double width_ = 0;
    double height_ = 0;
    double trailingGap_ = 0;
};

} // namespace ReportText
