#pragma once

// Small element trees for the report controller's tests, and the laid-out
// pages read back from layoutDescription().

#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ReportElements.h"
#include "OrvantaCore/Reports/ReportPageFormat.h"

#include <QFont>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>

namespace ReportTest {

inline QFont font(int size = 10, bool bold = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPixelSize(size);
    f.setBold(bold);
    return f;
}

// The height of one line of text in font, as the layout measures it.
inline double lineHeight(const QFont& f = font())
{
    const QFontMetricsF metrics(f);
    return metrics.ascent() + metrics.descent() + std::max<qreal>(0, metrics.leading());
}

inline QVariantMap attributes(const QFont& f = font(), const QVariantMap& more = {})
{
    QVariantMap map = more;
    map.insert(Platform::AttributeName::Font, f);
    map.insert(Platform::AttributeName::ForegroundColor, QColor(Qt::black));
    return map;
}

inline Platform::Ref<ReportTextElement> text(const QString& string, const QVariantMap& attrs = attributes())
{
    return ReportTextElement::create(Platform::AttributedString(string, attrs));
}

// A word a little wider than half of width: lines of such words hold one each.
inline QString wideWord(double width, const QFont& f = font())
{
    const QFontMetricsF metrics(f);
    QString word;
    while (metrics.horizontalAdvance(word) < width * 0.6) word += QLatin1Char('m');
    return word;
}

// One paragraph that wraps into exactly count lines in a column of width.
inline Platform::Ref<ReportTextElement> paragraphOfLines(int count, double width, const QString& tag = QStringLiteral("p"))
{
    QStringList words;
    for (int i = 0; i < count; ++i) words.append(tag + QString::number(i + 1) + wideWord(width));
    return text(words.join(QLatin1Char(' ')));
}

// count one-line paragraphs in one text element (breakable after each).
inline Platform::Ref<ReportTextElement> shortParagraphs(int count, const QString& tag = QStringLiteral("f"))
{
    QStringList lines;
    for (int i = 0; i < count; ++i) lines.append(tag + QString::number(i + 1));
    return text(lines.join(QLatin1Char('\n')));
}

// A page of 300 points wide holding exactly `lines` lines of the test font
// between borders of 20 points.
inline ReportPageFormat pageOfLines(int lines)
{
    return ReportPageFormat(QSizeF(300, 40 + lines * lineHeight() + 0.5), {20, 20, 20, 20});
}

inline constexpr double ContentWidth = 260;

// One piece of the description: its kind, frame, extra words and lines.
struct DescribedPiece {
    int page = 0; // from 0
    int depth = 0;
    QString kind;
    QRectF frame;
    QString rest;       // what follows the frame
    QStringList lines;  // text as broken into lines
    QStringList links;  // "link ..." and "links ..." lines
};

// The pieces of layoutDescription(), page by page.
inline QList<DescribedPiece> describedPieces(const ReportController& controller)
{
    static const QRegularExpression pieceLine(QStringLiteral(R"(^( +)(\w+) (-?[\d.]+) (-?[\d.]+) (-?[\d.]+) x (-?[\d.]+)(.*)$)"));
    QList<DescribedPiece> pieces;
    int page = -1;
    for (const QString& line : controller.layoutDescription().split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.startsWith(QLatin1String("page "))) {
            ++page;
            continue;
        }
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1String("| "))) {
            pieces.last().lines.append(trimmed.mid(2));
            continue;
        }
        if (trimmed.startsWith(QLatin1String("link"))) {
            pieces.last().links.append(trimmed);
            continue;
        }
        const QRegularExpressionMatch match = pieceLine.match(line);
        EXPECT_TRUE(match.hasMatch()) << "unexpected description line: " << line.toStdString();
        if (!match.hasMatch()) continue;
        DescribedPiece piece;
        piece.page = page;
        piece.depth = int(match.captured(1).size() / 2) - 1;
        piece.kind = match.captured(2);
        piece.frame = QRectF(match.captured(3).toDouble(), match.captured(4).toDouble(), match.captured(5).toDouble(),
                             match.captured(6).toDouble());
        piece.rest = match.captured(7).trimmed();
        pieces.append(piece);
    }
    return pieces;
}

// The lines of text shown on each page, in order (texts and captions).
inline QList<QStringList> linesByPage(const ReportController& controller)
{
    QList<QStringList> pages(controller.pageCount());
    for (const DescribedPiece& piece : describedPieces(controller))
        if (piece.kind == QLatin1String("text") || piece.kind == QLatin1String("caption")) pages[piece.page] += piece.lines;
    return pages;
}

inline int countOf(const QStringList& lines, const QString& prefix)
{
    int count = 0;
    for (const QString& line : lines)
        if (line.startsWith(prefix)) ++count;
    return count;
}

inline ReportController& laidOut(ReportController& controller, const ReportElementList& elements, QList<ReportPageFormat> formats)
{
    controller.setReportElements(elements);
    controller.layoutWithPageFormats(formats);
    return controller;
}

} // namespace ReportTest
