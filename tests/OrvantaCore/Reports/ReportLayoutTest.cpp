// Layout into pages: small element trees on small pages (ten lines of the
// test font each), checked through the page description and page queries.

#include "ReportTestSupport.h"

#include "Platform/UI/GraphicsContext.h"

#include <QImage>
#include <QPainter>

#include <cfloat>

using namespace ReportTest;

namespace ReportLayoutTestFile {

// The list holds one format, yet reports run to many pages: pages past the last given format take
// that format again, so each page has ten lines. The line counts in the cases below are worked out
// from that ten.
QList<ReportPageFormat> tenLinePages()
{
    return {pageOfLines(10)};
}

// Returns the lines of one page, counted from zero, in the order of the description. Despite the
// name it takes text pieces outside tables too, so lines above a table come before its cells, and
// callers have to allow for them.
QStringList cellTexts(const ReportController& controller, int page)
{
    QStringList texts;
    for (const DescribedPiece& piece : describedPieces(controller))
        if (piece.page == page && piece.kind == QLatin1String("text")) texts += piece.lines;
    return texts;
}

// Gathers pieces from all pages. An element broken over pages gives one piece for each part, so
// the size of the list counts parts, not elements: a row split over two pages is found twice.
QList<DescribedPiece> piecesOfKind(const ReportController& controller, const QString& kind)
{
    QList<DescribedPiece> found;
    for (const DescribedPiece& piece : describedPieces(controller))
        if (piece.kind == kind) found.append(piece);
    return found;
}

} // namespace ReportLayoutTestFile

using namespace ReportLayoutTestFile;

// A paragraph breaks between lines but never leaves one line alone at the
// foot or the head of a page; one of fewer than four lines moves whole.
TEST(ReportLayoutTest, ParagraphsBreakWithoutWidowsOrOrphans)
{
    struct Case {
        const char* name;
        int freeLines;   // lines left on the first page before the paragraph
        int lines;       // lines of the paragraph
        int onFirstPage; // of them
    };
    // With 4 lines free and 5 to place, four would fit but leave one alone on the next page, so
    // one is held back: 3 and 2. Three lines with 2 free have no allowed split, as 2 and 1 or 1
    // and 2 both leave a single line, so all three move. Eleven lines on an empty page split 9 and
    // 2 for the same reason, while 14 can fill the page with 10 and leave 4.
    const Case cases[] = {
        {"fits", 5, 5, 5},
        {"splits three and two", 3, 5, 3},
        {"keeps two at the head of the next page", 4, 5, 3},
        {"never one line at the foot", 1, 5, 0},
        {"four lines split two and two", 3, 4, 2},
        {"short paragraph moves whole", 2, 3, 0},
        {"short paragraph that fits stays", 3, 3, 3},
        {"longer than a page, no widow", 10, 11, 9},
        {"longer than a page", 10, 14, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportController controller;
        ReportElementList elements;
        // The filler uses up the page down to freeLines. With all ten free there is nothing to
        // fill, and the paragraph is the first element.
        if (c.freeLines < 10) elements.append(shortParagraphs(10 - c.freeLines));
        elements.append(paragraphOfLines(c.lines, ContentWidth));
        laidOut(controller, elements, tenLinePages());
        const QList<QStringList> pages = linesByPage(controller);
        ASSERT_GE(pages.size(), 1);
        EXPECT_EQ(countOf(pages.at(0), QStringLiteral("p")), c.onFirstPage);
        // The sum over the pages catches lines lost or shown twice at a break, which the count on
        // the first page alone would miss. A page may hold none of the lines, or two or more, but
        // not one.
        int shown = 0;
        for (const QStringList& page : pages) {
            const int here = countOf(page, QStringLiteral("p"));
            shown += here;
            EXPECT_NE(here, 1) << "a single line of the paragraph on a page";
        }
        EXPECT_EQ(shown, c.lines);
    }
}

TEST(ReportLayoutTest, HeadingStaysWithWhatFollows)
{
    // Pages are counted from zero, so 1 means the second page.
    struct Case {
        const char* name;
        bool keepWithNext;
        int freeLines;
        int headingPage;
        int paragraphStartPage;
    };
    // With one line free the heading would fit, but no part of the paragraph would fit under it.
    // The keep then takes the heading along to page 1, and without the keep it stays on page 0.
    // Three free lines hold the heading and two lines of the paragraph, the fewest that may stand
    // at the foot, so both start on page 0.
    const Case cases[] = {
        {"kept heading moves with its paragraph", true, 1, 1, 1},
        {"a heading without keep stays alone", false, 1, 0, 1},
        {"room for heading and two lines", true, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportController controller;
        auto heading = text(QStringLiteral("Heading"), attributes(font(10, true)));
        heading->setKeepWithNext(c.keepWithNext);
        auto paragraph = paragraphOfLines(5, ContentWidth);
        laidOut(controller, {shortParagraphs(10 - c.freeLines), heading, paragraph}, tenLinePages());
        EXPECT_EQ(controller.pageOfElement(heading.get()), c.headingPage);
        // An element broken over pages is reported on the page where it starts: in the last case
        // the paragraph has lines on both pages and the answer is still 0.
        EXPECT_EQ(controller.pageOfElement(paragraph.get()), c.paragraphStartPage);
    }
}

// The heading's keep passes out of a section it ends.
TEST(ReportLayoutTest, HeadingEndingASectionStaysWithTheNextElement)
{
    // Nine filler lines leave the tenth line of page 0 free for the heading. It would fit there,
    // so it reaches page 1 only if its keep binds it to the paragraph, which is the section's
    // sibling and not its own.
    ReportController controller;
    auto section = ReportSectionElement::create();
    auto heading = text(QStringLiteral("Heading"));
    heading->setKeepWithNext(true);
    section->addChild(shortParagraphs(9));
    section->addChild(heading);
    auto next = paragraphOfLines(4, ContentWidth);
    laidOut(controller, {section, next}, tenLinePages());
    EXPECT_EQ(controller.pageOfElement(heading.get()), 1);
    EXPECT_EQ(controller.pageOfElement(next.get()), 1);
}

TEST(ReportLayoutTest, TableHeaderRepeatsAndRowsStayWhole)
{
    ReportController controller;
    auto table = ReportTableElement::create();
    // The two widths are of different kinds: 0.25 is a share of the content width, 100 is a width
    // in points. The frame checks further down rest on this.
    table->setColumnWidths({0.25, 100});
    // Header rows are counted from the top of the table, so the row with the column names has to
    // be added before the others.
    table->setHeaderRowCount(1);
    const auto addRow = [&table](const QString& first, const QString& second) {
        auto row = ReportTableRowElement::create();
        for (const QString& content : {first, second}) {
            auto cell = ReportTableCellElement::create();
            cell->addChild(text(content));
            row->addCell(cell);
        }
        table->addRow(row);
    };
    addRow(QStringLiteral("Name"), QStringLiteral("Born"));
    // Holds the first cell of each body row in order, without the header. Rows 3, 6, 9 and 12 are
    // two lines high, so page breaks meet rows of unequal height.
    QStringList expected;
    for (int r = 1; r <= 12; ++r) {
        // Every third row has two lines in its second cell.
        const QString second = r % 3 == 0 ? QStringLiteral("b%1\nmore").arg(r) : QStringLiteral("b%1").arg(r);
        addRow(QStringLiteral("a%1").arg(r), second);
        expected << QStringLiteral("a%1").arg(r);
    }
    laidOut(controller, {shortParagraphs(4), table}, tenLinePages());
    ASSERT_GT(controller.pageCount(), 2);

    QStringList shown;
    for (int page = 0; page < controller.pageCount(); ++page) {
        const QStringList texts = cellTexts(controller, page);
        // The index is -1 when the header is missing. On page 0 the four filler lines come before
        // the table, so the header only has to be present; on later pages the table goes on from
        // the top, and the header must be the first text.
        const int header = int(texts.indexOf(QStringLiteral("Name")));
        EXPECT_GE(header, 0) << "no header on page " << page;
        if (page > 0) EXPECT_EQ(header, 0) << "the header does not open page " << page;
        for (const QString& line : texts)
            if (line.startsWith(QLatin1Char('a'))) shown << line;
    }
    // Comparing the whole list catches a body row that is lost, repeated or out of order. It looks
    // at first cells only; a two-line row cut between its lines would show in the row heights
    // below.
    EXPECT_EQ(shown, expected);

    // Columns: a quarter of the width, then 100 points; every row whole
    // (one line or two, with the cells' padding).
    const double oneLine = lineHeight() + 6, twoLines = 2 * lineHeight() + 6;
    // These pieces include the header and its repeats, which are one line high like most body
    // rows. A row cut by a page break would give parts that match neither height.
    for (const DescribedPiece& row : piecesOfKind(controller, QStringLiteral("row"))) {
        EXPECT_DOUBLE_EQ(row.frame.width(), 0.25 * ContentWidth + 100);
        EXPECT_TRUE(std::abs(row.frame.height() - oneLine) < 0.1 || std::abs(row.frame.height() - twoLines) < 0.1) << row.frame.height();
    }
    int repeated = 0;
    for (const DescribedPiece& row : piecesOfKind(controller, QStringLiteral("row")))
        if (row.rest == QLatin1String("header repeated")) ++repeated;
    // The header on the table's first page is the original and is not marked as repeated, so there
    // is one repeat fewer than there are pages.
    EXPECT_EQ(repeated, controller.pageCount() - 1);
    for (const DescribedPiece& cell : piecesOfKind(controller, QStringLiteral("cell")))
        EXPECT_TRUE(cell.frame.width() == 0.25 * ContentWidth || cell.frame.width() == 100.0) << cell.frame.width();
}

// A row taller than a page breaks its cells between lines, starting where
// the row starts; the other cells keep what fits beside.
TEST(ReportLayoutTest, RowTallerThanAPageSplitsItsCells)
{
    ReportController controller;
    auto table = ReportTableElement::create();
    auto row = ReportTableRowElement::create();
    auto tall = ReportTableCellElement::create();
    // Without padding the cell's height is a whole number of lines, so the split can be counted
    // exactly; the padding would otherwise use up part of the room on the first page.
    tall->setPadding(QMarginsF(0, 0, 0, 0));
    tall->addChild(shortParagraphs(14, QStringLiteral("t")));
    auto beside = ReportTableCellElement::create();
    beside->setPadding(QMarginsF(0, 0, 0, 0));
    beside->addChild(text(QStringLiteral("beside")));
    row->addCell(tall);
    row->addCell(beside);
    table->addRow(row);
    laidOut(controller, {shortParagraphs(4), table}, tenLinePages());

    ASSERT_EQ(controller.pageCount(), 2);
    const QList<QStringList> pages = linesByPage(controller);
    // Four filler lines leave six of the ten on page 0, so the row starts there instead of moving
    // to a fresh page, and 14 - 6 = 8 lines go on to page 1.
    EXPECT_EQ(countOf(pages.at(0), QStringLiteral("t")), 6);
    EXPECT_EQ(countOf(pages.at(1), QStringLiteral("t")), 8);
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("beside")));
    EXPECT_FALSE(pages.at(1).contains(QStringLiteral("beside")));
    // The split row gives one piece for each page. The first part reaches down to the end of the
    // tenth line under the 20 point margin; the second starts at the top margin and is only as
    // tall as its eight remaining lines.
    const QList<DescribedPiece> rows = piecesOfKind(controller, QStringLiteral("row"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.at(0).page, 0);
    EXPECT_NEAR(rows.at(0).frame.bottom(), 20 + 10 * lineHeight(), 0.1);
    EXPECT_EQ(rows.at(1).page, 1);
    EXPECT_NEAR(rows.at(1).frame.top(), 20, 0.05);
    EXPECT_NEAR(rows.at(1).frame.height(), 8 * lineHeight(), 0.1);
}

TEST(ReportLayoutTest, SectionBackgroundLiesBehindItsPartOnEachPage)
{
    ReportController controller;
    auto section = ReportSectionElement::create();
    section->setBackgroundColor(QColor(230, 240, 250));
    // The margins are left, top, right, bottom. Top and bottom differ, 5 and 7, so that the checks
    // can tell which of them was applied to which part.
    section->setPadding(QMarginsF(6, 5, 6, 7));
    section->addChild(shortParagraphs(14, QStringLiteral("s")));
    laidOut(controller, {shortParagraphs(2), section}, tenLinePages());

    ASSERT_EQ(controller.pageCount(), 2);
    const QList<DescribedPiece> parts = piecesOfKind(controller, QStringLiteral("section"));
    ASSERT_EQ(parts.size(), 2);
    const double lh = lineHeight();
    for (const DescribedPiece& part : parts) {
        // The description writes the colour in hexadecimal: 230, 240 and 250 are e6, f0 and fa.
        EXPECT_EQ(part.rest, QStringLiteral("background #e6f0fa"));
        // The background covers the full content width on both pages; the section's side padding
        // moves its text inwards but does not narrow the background.
        EXPECT_DOUBLE_EQ(part.frame.left(), 20);
        EXPECT_DOUBLE_EQ(part.frame.width(), ContentWidth);
    }
    // Starts under the two lines with its top padding; ends under its last line on the page.
    EXPECT_NEAR(parts.at(0).frame.top(), 20 + 2 * lh, 0.1);
    const QList<QStringList> pages = linesByPage(controller);
    const int onFirst = countOf(pages.at(0), QStringLiteral("s"));
    // Two lines are taken and eight would be left, but the 5 points of top padding use part of
    // that room, so only seven lines of the section fit.
    EXPECT_EQ(onFirst, 7);
    // The first part has the top padding but no bottom padding, since the section does not end
    // here. The second part is the reverse: 14 - 7 = 7 lines and the 7 points at the bottom.
    EXPECT_NEAR(parts.at(0).frame.bottom(), 20 + 2 * lh + 5 + onFirst * lh, 0.1);
    // Goes on from the top of the next page and ends with its bottom padding.
    EXPECT_NEAR(parts.at(1).frame.top(), 20, 0.05);
    EXPECT_NEAR(parts.at(1).frame.height(), (14 - onFirst) * lh + 7, 0.1);
    // The letter s picks out the section's own lines from the filler above. Their left edge is the
    // margin of 20 plus the left padding of 6, on the second page as on the first.
    for (const DescribedPiece& piece : describedPieces(controller))
        if (piece.kind == QLatin1String("text") && piece.lines.first().startsWith(QLatin1Char('s'))) EXPECT_DOUBLE_EQ(piece.frame.left(), 26);
}

TEST(ReportLayoutTest, KeepTogetherMovesASectionThatFitsOnAPage)
{
    struct Case {
        const char* name;
        bool keepTogether;
        int sectionLines;
        int sectionStartPage;
        int sectionLinesOnFirstPage;
    };
    // Seven filler lines leave three free. A kept section of 5 lines does not fit there but fits
    // on an empty page, so it moves. One of 14 lines fits on no page of ten, so moving it would
    // gain nothing: the keep is given up and the first three lines stay.
    const Case cases[] = {
        {"moves whole", true, 5, 1, 0},
        {"without keep it breaks", false, 5, 0, 3},
        {"taller than a page it breaks where it is", true, 14, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportController controller;
        auto section = ReportSectionElement::create();
        section->setKeepTogether(c.keepTogether);
        section->addChild(shortParagraphs(c.sectionLines, QStringLiteral("k")));
        laidOut(controller, {shortParagraphs(7), section}, tenLinePages());
        EXPECT_EQ(controller.pageOfElement(section.get()), c.sectionStartPage);
        EXPECT_EQ(countOf(linesByPage(controller).at(0), QStringLiteral("k")), c.sectionLinesOnFirstPage);
    }
}

TEST(ReportLayoutTest, PageBreaksAndSpacers)
{
    struct Case {
        const char* name;
        ReportPageFormat format;
        bool breakBeforeSection;
        int pages;
        double afterTop; // of the text after the break
    };
    const double lh = lineHeight();
    // A height of FLT_MAX makes the page continuous: it has no foot at which to break, and its
    // real height comes from the content.
    const ReportPageFormat continuous(QSizeF(300, FLT_MAX), {20, 20, 20, 20});
    // On pages of ten lines the text after the break starts at the top margin, 20, because the
    // spacer is dropped there. On the continuous page the break does nothing, so the spacer lies
    // between the two texts and counts: 20 for the margin, one line, then 30.
    const Case cases[] = {
        {"page break starts a page", pageOfLines(10), false, 2, 20},
        {"section breaking before itself", pageOfLines(10), true, 2, 20},
        {"no breaks on the continuous page", continuous, false, 1, 20 + lh + 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportController controller;
        auto after = text(QStringLiteral("after"));
        ReportElementList elements{text(QStringLiteral("before"))};
        if (c.breakBeforeSection) {
            auto section = ReportSectionElement::create();
            section->setPageBreakBefore(true);
            section->addChild(after);
            elements.append(section);
        } else {
            elements.append(ReportPageBreakElement::create());
            elements.append(ReportSpacerElement::create(30)); // at the top of a page: dropped
            elements.append(after);
        }
        laidOut(controller, elements, {c.format});
        EXPECT_EQ(controller.pageCount(), c.pages);
        QRectF frame;
        // The text after the break has to be on the last page: index 1 of two pages, or index 0
        // when the break has no effect.
        EXPECT_EQ(controller.pageOfElement(after.get(), &frame), c.pages - 1);
        if (!c.breakBeforeSection) EXPECT_NEAR(frame.top(), c.afterTop, 0.05);
    }
}

TEST(ReportLayoutTest, SpacerKeepsItsRoomInsideAPage)
{
    ReportController controller;
    auto after = text(QStringLiteral("after"));
    // Here the spacer has text above it on the same page, so its 30 points are kept, unlike those
    // of a spacer that falls at the top of a page.
    laidOut(controller, {text(QStringLiteral("before")), ReportSpacerElement::create(30), after}, tenLinePages());
    QRectF frame;
    ASSERT_EQ(controller.pageOfElement(after.get(), &frame), 0);
    EXPECT_NEAR(frame.top(), 20 + lineHeight() + 30, 0.05);
}

// The continuous page is one page as tall as its content; its height is
// never stepped through or converted.
TEST(ReportLayoutTest, ContinuousPageOfTheLargestHeightIsAsTallAsItsContent)
{
    ReportController controller;
    // The image has 10 by 100 pixels but asks for 100 by 5000 points. That is far taller than an
    // ordinary page, so any scaling to a page height would show in its frame.
    auto picture = ReportImageElement::create(QImage(10, 100, QImage::Format_RGB32), QSizeF(100, 5000));
    auto keep = ReportSectionElement::create();
    keep->setKeepTogether(true);
    keep->addChild(shortParagraphs(40));
    QList<ReportPageFormat> formats{ReportPageFormat(QSizeF(300, FLT_MAX), {20, 20, 20, 20})};
    laidOut(controller, {paragraphOfLines(5, ContentWidth), picture, ReportPageBreakElement::create(), keep}, formats);

    ASSERT_EQ(controller.pageCount(), 1);
    EXPECT_EQ(formats.size(), 1);
    // The page break and the keep add nothing here, so the height is just the five lines, the
    // picture and the forty lines. The page reports this plus its two margins of 20 instead of
    // FLT_MAX.
    const double content = 5 * lineHeight() + 5000 + 40 * lineHeight();
    EXPECT_NEAR(controller.pageFormatOfPage(0).pageSize().height(), 20 + content + 20, 0.1);
    EXPECT_DOUBLE_EQ(controller.pageFormatOfPage(0).pageSize().width(), 300);
    QRectF frame;
    controller.pageOfElement(picture.get(), &frame);
    EXPECT_EQ(frame.size(), QSizeF(100, 5000)) << "pictures are not scaled to the continuous page";

    // Drawing it with a dirty rectangle as tall as the page is fine too.
    QImage image(300, 200, QImage::Format_ARGB32_Premultiplied);
    // The order of declaration matters: objects are destroyed in reverse, so the painter ends
    // before the image it paints on goes away.
    QPainter painter(&image);
    Platform::GraphicsContext context(&painter, true, 200);
    // Nothing is compared afterwards; the check is that the call returns. Stepping through such a
    // height line by line would not end in any useful time, and converting it to an integer is
    // undefined in C++.
    controller.drawPage(0, QRectF(0, 0, 300, FLT_MAX));
}

TEST(ReportLayoutTest, PicturesScaleDownToTheWidthAndThePage)
{
    struct Case {
        const char* name;
        QSize pixels;
        QSizeF elementSize;
        bool caption;
        QSizeF shown;
    };
    // The room inside a page of ten lines, with half a point to spare. The caption takes one line
    // and a gap of 4 points, and the picture has to fit in what is left.
    const double pageHeight = 10 * lineHeight() + 0.5;
    const double captionRoom = 4 + lineHeight();
    // Scaling keeps the proportions: 1000 by 400 shrinks to the content width of 260, a factor of
    // 0.26, which gives a height of 104. Without an element size a pixel counts as a point, so 80
    // by 30 pixels are shown as 80 by 30. In the last case the height is the limit, and the width
    // of 100 shrinks by the same factor.
    const Case cases[] = {
        {"wider than the column", QSize(40, 20), QSizeF(1000, 400), false, QSizeF(ContentWidth, 104)},
        {"small pictures are not enlarged", QSize(40, 20), QSizeF(100, 50), false, QSizeF(100, 50)},
        {"own size without an element size", QSize(80, 30), QSizeF(), false, QSizeF(80, 30)},
        {"taller than the page with its caption", QSize(10, 100), QSizeF(100, 1000), true,
         QSizeF(100 * (pageHeight - captionRoom) / 1000, pageHeight - captionRoom)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportController controller;
        QImage pixels(c.pixels, QImage::Format_RGB32);
        pixels.fill(Qt::darkRed);
        auto picture = ReportImageElement::create(pixels, c.elementSize);
        if (c.caption) picture->setTitle(Platform::AttributedString(QStringLiteral("A caption"), attributes()));
        laidOut(controller, {picture}, tenLinePages());
        const QList<DescribedPiece> images = piecesOfKind(controller, QStringLiteral("image"));
        ASSERT_EQ(images.size(), 1);
        EXPECT_NEAR(images.at(0).frame.width(), c.shown.width(), 0.05);
        EXPECT_NEAR(images.at(0).frame.height(), c.shown.height(), 0.05);
        // The page is 300 points wide with equal side margins, so a centred picture has its middle
        // at 150 whatever its width.
        EXPECT_NEAR(images.at(0).frame.center().x(), 150, 0.05) << "centred";
        // Only the frame is scaled; the description still gives the pixel size of the image
        // itself.
        EXPECT_EQ(images.at(0).rest, QStringLiteral("picture %1x%2").arg(c.pixels.width()).arg(c.pixels.height()));
        EXPECT_EQ(controller.pageCount(), 1);
    }
}

TEST(ReportLayoutTest, PagesPastTheGivenFormatsTakeTheLastOne)
{
    ReportController controller;
    const ReportPageFormat first = pageOfLines(10), later = pageOfLines(5);
    // The layout writes to this list: it comes back with one format for each page made. Thirty
    // lines fill one page of ten and four of five, so two formats become five.
    QList<ReportPageFormat> formats{first, later};
    controller.setReportElements({shortParagraphs(30)});
    controller.layoutWithPageFormats(formats);

    ASSERT_EQ(controller.pageCount(), 5);
    ASSERT_EQ(formats.size(), 5);
    EXPECT_EQ(formats.at(0), first);
    for (int page = 1; page < 5; ++page) {
        EXPECT_EQ(formats.at(page), later);
        EXPECT_EQ(controller.pageFormatOfPage(page), later);
        EXPECT_EQ(linesByPage(controller).at(page).size(), 5);
    }
    // Asking for a page past the end gives a default format rather than an error.
    EXPECT_EQ(controller.pageFormatOfPage(5), ReportPageFormat());

    // The same controller is laid out again with its elements still set. Without any format there
    // is nothing to place them on, and the five earlier pages are gone from the result.
    QList<ReportPageFormat> none;
    controller.layoutWithPageFormats(none);
    EXPECT_EQ(controller.pageCount(), 0);
    EXPECT_TRUE(controller.layoutDescription().isEmpty());
}

TEST(ReportLayoutTest, LineAndParagraphSpacing)
{
    ReportController controller;
    Platform::ParagraphStyle spaced;
    spaced.paragraphSpacing = 8;
    spaced.lineSpacing = 2;
    const QVariantMap spacedAttributes = attributes(font(), {{Platform::AttributeName::ParagraphStyle, QVariant::fromValue(spaced)}});
    // The three lines come from wrapping one paragraph, so line spacing applies between them. The
    // newline added below starts a second paragraph inside the same element, which brings in
    // paragraph spacing.
    const QString wrapping = paragraphOfLines(3, ContentWidth)->text().string();
    auto first = text(wrapping + QStringLiteral("\nnext"), spacedAttributes);
    auto second = text(QStringLiteral("second"));
    laidOut(controller, {first, second}, tenLinePages());

    // Between the lines of a paragraph its line spacing; after each
    // paragraph its paragraph spacing, also before the next element.
    const double lh = lineHeight();
    QRectF frame;
    controller.pageOfElement(first.get(), &frame);
    // The frame holds four lines, two gaps of 2 between the wrapped lines and the 8 after the
    // first paragraph. The 8 after the last paragraph lies outside the frame but still pushes the
    // next element down, hence the second 8 in its top.
    EXPECT_NEAR(frame.height(), 3 * lh + 2 * 2 + 8 + lh, 0.05);
    controller.pageOfElement(second.get(), &frame);
    EXPECT_NEAR(frame.top(), 20 + 4 * lh + 2 * 2 + 8 + 8, 0.05);
}

namespace ReportLayoutTestFile {

// "See page " and a reference run showing placeholder until laid out.
Platform::Ref<ReportTextElement> reference(const QString& before, const QString& anchor, const QString& placeholder = QStringLiteral("0"))
{
    Platform::MutableAttributedString string(before, attributes());
    // The placeholder is a run of its own that carries the anchor's name, so the layout can
    // replace this run with the page number and leave the text before it alone.
    string.append(placeholder, attributes(font(), {{ReportControllerPageReferenceAttribute, anchor}}));
    return ReportTextElement::create(string);
}

// The longest text of m's and i's that leaves room on a line of width for
// `fits` after it but not for `wraps`.
QString prefixBetween(double width, const QString& fits, const QString& wraps)
{
    // Wide letters are added while one more still fits, then narrow ones fill the rest, so less
    // than the width of an i remains over. The point kept free on either side of the width stops
    // small differences in measuring from deciding where the line wraps.
    const QFontMetricsF metrics(font());
    QString prefix;
    while (metrics.horizontalAdvance(prefix + QLatin1Char('m') + fits) <= width - 1) prefix += QLatin1Char('m');
    while (metrics.horizontalAdvance(prefix + QLatin1Char('i') + fits) <= width - 1) prefix += QLatin1Char('i');
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_GE(metrics.horizontalAdvance(prefix + wraps), width + 1) << "no such prefix";
    return prefix;
}

} // namespace ReportLayoutTestFile

TEST(ReportLayoutTest, PageReferencesShowTheirAnchorsPage)
{
    struct Case {
        const char* name;
        int startPageNumber;
        QString anchor;
        QString shown;
    };
    // The number shown is the start page number plus the page's index. The anchor is at index 11,
    // so starting from 1 gives 12 and starting from 5 gives 16. An anchor that no element has
    // shows a question mark.
    const Case cases[] = {
        {"an anchor on the twelfth page", 1, QStringLiteral("target"), QStringLiteral("12")},
        {"counted from the start page number", 5, QStringLiteral("target"), QStringLiteral("16")},
        {"an unknown anchor", 1, QStringLiteral("nowhere"), QStringLiteral("?")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportController controller;
        controller.setStartPageNumber(c.startPageNumber);
        ReportElementList elements{reference(QStringLiteral("See page "), c.anchor)};
        // Eleven texts, each with a break after it, put the target at the top of the twelfth page
        // however little the pages hold. The reference shares the first page with the first of
        // them.
        for (int page = 1; page <= 11; ++page) elements << text(QStringLiteral("page %1").arg(page)) << ReportPageBreakElement::create();
        // The anchor of a section is where its first piece lies.
        auto target = ReportSectionElement::create();
        target->setAnchorName(QStringLiteral("target"));
        target->addChild(text(QStringLiteral("Target")));
        elements << target;
        laidOut(controller, elements, tenLinePages());

        ASSERT_EQ(controller.pageOfElement(target.get()), 11);
        const DescribedPiece first = describedPieces(controller).first();
        EXPECT_EQ(first.lines, QStringList{QStringLiteral("See page ") + c.shown});
        // The link carries the anchor's name and not the number shown, and it is there even when
        // the anchor is unknown.
        EXPECT_EQ(first.links, QStringList{QStringLiteral("link \"%1\": REPORTCONTROLLER_PAGE_REFERENCE_ATTRIBUTE=%2").arg(c.shown, c.anchor)});
        EXPECT_TRUE(controller.layoutDescription().startsWith(QStringLiteral("page 1 (number %1)").arg(c.startPageNumber)));
    }
}

// A reference that grows wider than its placeholder wraps; the line it
// pushes down moves the anchor a page on, and the reference follows it.
TEST(ReportLayoutTest, PageReferenceGrowingWiderIsLaidOutAgain)
{
    ReportController controller;
    // The line has room for the placeholder, a full stop, but not for a number of two digits, so
    // putting in the page number forces a wrap.
    const QString prefix = prefixBetween(ContentWidth, QStringLiteral(" ."), QStringLiteral(" 12"));
    auto target = text(QStringLiteral("Target"));
    target->setAnchorName(QStringLiteral("target"));
    // One line of reference, then 118 more: the anchor is the last line of page 12.
    laidOut(controller, {reference(prefix + QLatin1Char(' '), QStringLiteral("target"), QStringLiteral(".")), shortParagraphs(118), target},
            tenLinePages());

    const int anchorPage = controller.pageOfElement(target.get());
    EXPECT_EQ(anchorPage, 12) << "the wrapped reference pushes the anchor to page 13";
    const DescribedPiece first = describedPieces(controller).first();
    EXPECT_EQ(first.lines, (QStringList{prefix, QString::number(anchorPage + 1)}));
}

// A short text met again in another cell is laid out for that cell: its
// column's width, its own font and its own link, whatever came before it.
TEST(ReportLayoutTest, RepeatedCellTextTakesItsOwnWidthFontAndLink)
{
    const QString word = wideWord(0.4 * ContentWidth);
    // The two words need two lines in the narrow column and fit on one in the wide column, unless
    // the font is larger. The line count therefore tells which width and font were used.
    const QString twoWords = word + QLatin1Char(' ') + word;
    const auto linkTo = [](const QString& id) { return attributes(font(), {{QStringLiteral("personID"), id}}); };
    struct Cell {
        const char* name;
        int column;
        QVariantMap attributes;
        int lines;
        double lineHeight;
        QString link;
    };
    // The order is part of the test: each row repeats the text of the rows before it with a
    // different column, font or link, so a layout carried over from an earlier row would show up
    // in one of the checks.
    const Cell cells[] = {
        {"narrow", 0, attributes(), 2, lineHeight(), {}},
        {"wide", 1, attributes(), 1, lineHeight(), {}},
        {"narrow again", 0, attributes(), 2, lineHeight(), {}},
        {"wide, larger font", 1, attributes(font(20)), 2, lineHeight(font(20)), {}},
        {"wide, linked to 1", 1, linkTo(QStringLiteral("I1")), 1, lineHeight(), QStringLiteral("I1")},
        {"wide, linked to 2", 1, linkTo(QStringLiteral("I2")), 1, lineHeight(), QStringLiteral("I2")},
    };
    auto table = ReportTableElement::create();
    table->setColumnWidths({0.4, 0.6});
    for (const Cell& c : cells) {
        auto row = ReportTableRowElement::create();
        for (int column = 0; column < 2; ++column) {
            auto cell = ReportTableCellElement::create();
            cell->addChild(column == c.column ? text(twoWords, c.attributes) : text(QStringLiteral("x")));
            row->addCell(cell);
        }
        table->addRow(row);
    }
    ReportController controller;
    // Forty lines hold the whole table on one page, so no cell is split and each gives exactly one
    // text piece.
    laidOut(controller, {table}, {pageOfLines(40)});
    QList<DescribedPiece> texts;
    for (const DescribedPiece& piece : piecesOfKind(controller, QStringLiteral("text")))
        if (piece.lines.join(QString()).startsWith(QLatin1Char('m'))) texts.append(piece);
    // This has to stop the test on a mismatch, since the loop below uses the same index for the
    // pieces and for the cells.
    ASSERT_EQ(texts.size(), qsizetype(std::size(cells)));
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const Cell& c = cells[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(texts.at(i).lines.size(), c.lines);
        EXPECT_NEAR(texts.at(i).frame.height(), c.lines * c.lineHeight, 0.1);
        // Cells without a link must show no person at all, so a link left over from another cell
        // with the same text is caught too.
        EXPECT_EQ(texts.at(i).links.join(QLatin1Char('\n')).contains(QStringLiteral("personID=")), !c.link.isEmpty());
        if (!c.link.isEmpty()) EXPECT_TRUE(texts.at(i).links.join(QLatin1Char('\n')).contains(QStringLiteral("personID=") + c.link));
    }
}

// A table longer than the layout's first chunks of boxes (over a thousand
// rows): every row on some page, once, in order, and each page full.
TEST(ReportLayoutTest, LongTableShowsEveryRowOnceInOrder)
{
    ReportController controller;
    auto table = ReportTableElement::create();
    QStringList expected;
    for (int r = 0; r < 2600; ++r) {
        auto row = ReportTableRowElement::create();
        auto cell = ReportTableCellElement::create();
        // Without padding a row is exactly one line high, so ten fill a page and 2600 rows make
        // 260 pages. With padding fewer would fit, and the page count checked at the end would be
        // wrong.
        cell->setPadding({});
        cell->addChild(text(QStringLiteral("r%1").arg(r)));
        row->addCell(cell);
        table->addRow(row);
        expected << QStringLiteral("r%1").arg(r);
    }
    laidOut(controller, {table}, tenLinePages());
    QStringList shown;
    for (int page = 0; page < controller.pageCount(); ++page) shown += cellTexts(controller, page);
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(controller.pageCount(), 260);
}
