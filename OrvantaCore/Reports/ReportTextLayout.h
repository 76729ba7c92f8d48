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
    // Metrics of font, in points.
    double ascent = 0;
    double descent = 0;
    double leading = 0;
};

// The one conversion of a run's attributes (a run without a font takes
// defaultFont, without a colour black).
RunFormat runFormat(const QVariantMap& attributes, const QFont& defaultFont);

// The link dictionary of a run: its attributes less those that only say how
// the text looks (font, colours, paragraph style, ...); empty when none is left.
QVariantMap linkAttributesOfRun(const QVariantMap& attributes);

// A page reference's text for an anchor name, or nothing to keep the run's own text.
using PageReferenceResolver = std::function<std::optional<QString>(const QString& anchorName)>;

struct Line {
    int paragraph = 0;
    int start = 0;       // in the paragraph's text
    int length = 0;
    double top = 0;      // from the block's top, gaps included
    double height = 0;
    double ascent = 0;   // baseline = top + ascent
    double x = 0;        // offset of the alignment
    double width = 0;    // natural width
    double gapBefore = 0;
    // Whether a page may break before the line without leaving a single
    // line of its paragraph alone (always true for a paragraph's first line).
    bool breakAllowedBefore = true;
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

private:
    struct Run {
        int start = 0; // in the paragraph's text
        int length = 0;
        int format = 0;
    };
    struct Paragraph {
        qint64 start = 0; // in displayed_
        QString text;
        QList<Run> runs;
        Platform::ParagraphStyle style;
        int firstLine = 0;
        int lineCount = 0;
    };
    std::unique_ptr<QTextLayout> makeLayout(const Paragraph& paragraph) const;
    void layoutParagraph(Paragraph& paragraph, double& y, double gapBefore);

    Platform::AttributedString displayed_;
    QList<RunFormat> formats_;
    QList<Paragraph> paragraphs_;
    QList<Line> lines_;
    QList<std::pair<QString, QString>> references_;
    double width_ = 0;
    double height_ = 0;
    double trailingGap_ = 0;
};

} // namespace ReportText
