/*
 * Draws small test pages through PageOutput and checks what comes out as PDF, PNG and printed
 * sheets, then checks the PrintInfo page setup that feeds them. The recorder callback is the
 * shared probe: each page it draws holds a red block and a caption, and the call is logged in a
 * Drawn, so a test can compare the pages, rectangles and flips the routine saw with the bytes or
 * pixels produced. PDFs are read in two ways: by pattern matching on the raw bytes for page counts
 * and boxes, and through qpdf in readBack for information, outline and links. Failing and
 * cancelled outputs are checked for their error and for the state they leave on disk. Files go
 * under Testing::testRoot(), and several tests compare whole folder listings, so stray files there
 * would make them fail.
 */
#include "Platform/UI/PageOutput.h"

#include "Platform/Base/PropertyList.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QPrinter>
#include <QRegularExpression>
#include <QUrl>

// The PDF library's old smart pointer is not used here.
#ifndef POINTERHOLDER_TRANSITION
#define POINTERHOLDER_TRANSITION 4
#endif
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <set>

namespace PageOutputTestDetail {

using Platform::Error;
using Platform::GraphicsContext;
using Platform::PageOutput;
using Platform::PaperOrientation;
using Platform::PrintInfo;
using Platform::PrintingPaginationMode;

// A 300 × 200 page with a red block at (50, 100, 100, 50) in the page's
// AppKit space and an upright caption near the top.
const QSizeF pageSize(300, 200);
// The y range 100..150 lies off the middle of the 200-high page. Its mirror image is 50..100,
// which shares no area with it, so a page drawn the wrong way up puts the red in a visibly
// different place.
const QRectF redBlock(50, 100, 100, 50);

// Log of what the draw routine was given, one entry per call in each list. Calls are appended and
// the lists are not reset by a new output run, so a test that renders twice sees both runs one
// after the other.
struct Drawn {
    QList<int> pages;
    QList<QRectF> pageRects;
    // Starts true and is cleared by the first call that finds another context current; later good
    // calls do not set it back.
    bool contextWasCurrent = true;
    QList<bool> flipped;
};

// Builds the draw callback that PageOutput calls for each page. The closure keeps the bare
// pointer, so the Drawn must outlive each output made with it; the tests declare the Drawn first
// for that reason.
PageOutput::DrawPage recorder(Drawn* drawn)
{
    return [drawn](GraphicsContext& context, int pageIndex, const QRectF& pageRect) {
        drawn->pages << pageIndex;
        drawn->pageRects << pageRect;
        drawn->flipped << context.isFlipped();
        if (GraphicsContext::current() != &context) drawn->contextWasCurrent = false;
        QPainter* painter = context.painter();
        // The rectangle has the same numbers in either space and is not converted here. Where the
        // red ends up on the finished page therefore depends on the flip that PageOutput set up,
        // which is what the pixel tests measure.
        painter->fillRect(redBlock, QColor(255, 0, 0));
        // Text upright in either space: turn the y axis locally when the
        // context is unflipped.
        const qreal baseline = context.isFlipped() ? 40 : context.height() - 40;
        // The save and restore pair confines the shift and the y turn to the caption.
        painter->save();
        // On a 200-high page the baseline is y = 40 when flipped and y = 160 when not, which is 40
        // points below the top edge in both cases.
        painter->translate(20, baseline);
        if (!context.isFlipped()) painter->scale(1, -1);
        QFont font(QStringLiteral("Liberation Sans"));
        font.setPixelSize(24);
        painter->setFont(font);
        painter->setPen(Qt::black);
        painter->drawText(QPointF(0, 0), QStringLiteral("Page %1").arg(pageIndex + 1));
        painter->restore();
    };
}

// Counts page objects by matching the raw bytes. The lookahead rejects a following letter, so the
// page tree's "/Type /Pages" node is not counted as a page. This works as long as page
// dictionaries stand uncompressed in the file.
int pageObjectCount(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    // Latin-1 turns each byte into one character, so binary streams in the file cannot upset the
    // conversion.
    return int(QString::fromLatin1(pdf).count(page));
}

// Returns box sizes in the order they stand in the bytes. The four numbers are two opposite
// corners, so the size is a difference: [0 0 842 595] gives 842 × 595.
QList<QSizeF> mediaBoxes(const QByteArray& pdf)
{
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s*\\]"));
    QList<QSizeF> sizes;
    auto it = box.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        const auto match = it.next();
        sizes << QSizeF(match.captured(3).toDouble() - match.captured(1).toDouble(),
                        match.captured(4).toDouble() - match.captured(2).toDouble());
    }
    return sizes;
}

// A file that cannot be opened reads as an empty array, so a missing output shows up as a failed
// comparison in the calling test.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Hidden files are listed too, so a temporary file left behind under a dot name would also be
// noticed. QDir sorts by name by default, which lets the tests compare against ordered lists.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

// Leaves some room for rendering differences in each channel. The white background fails on green
// and blue, and the black caption fails on red.
bool isRed(const QColor& color)
{
    return color.red() > 240 && color.green() < 15 && color.blue() < 15;
}


// ---- PDF -------------------------------------------------------------------

TEST(PageOutput, PdfHasEveryPageInOrderAsVectors)
{
    Drawn drawn;
    PageOutput output(3, pageSize, recorder(&drawn));
    output.setTitle(QStringLiteral("Family Chart"));
    output.setCreator(QStringLiteral("Orvanta (7.4)"));
    // The order is left, top, right, bottom. Four different values make any swapped pair show up
    // in the page rectangle: width 300 - 10 - 30 = 260, height 200 - 20 - 40 = 140.
    output.setMargins(QMarginsF(10, 20, 30, 40));

    Error error;
    const QByteArray pdf = output.pdfData(&error);
    ASSERT_FALSE(error) << error.description().toStdString();
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pageObjectCount(pdf), 3);
    const QList<QSizeF> boxes = mediaBoxes(pdf);
    ASSERT_EQ(boxes.size(), 3);
    for (const QSizeF& box : boxes) EXPECT_EQ(box, pageSize);
    // Rectangles and text stay vectors: no picture of the page is embedded.
    EXPECT_FALSE(pdf.contains("/Subtype /Image"));
    // An embedded font program shows that the caption was kept as text; the key depends on the
    // kind of font.
    EXPECT_TRUE(pdf.contains("/FontFile2") || pdf.contains("/FontFile"));
    // Document information, as UTF-16 with a byte order mark.
    const auto utf16 = [](const QString& text) {
        // The mark is built from a C string, but the text is appended byte by byte because its
        // high bytes are often zero: "F" becomes 00 46.
        QByteArray bytes("\xfe\xff");
        for (const QChar c : text) bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
        return bytes;
    };
    EXPECT_TRUE(pdf.contains(utf16(QStringLiteral("Family Chart"))));
    EXPECT_TRUE(pdf.contains(utf16(QStringLiteral("Orvanta ")))); // parentheses are escaped in PDF strings

    EXPECT_EQ(drawn.pages, (QList<int>{0, 1, 2}));
    EXPECT_TRUE(drawn.contextWasCurrent);
    // The context is current just during the drawing; once the output is done nothing must be left
    // installed.
    EXPECT_EQ(GraphicsContext::current(), nullptr);
    // The page inside the margins, from the bottom left of an unflipped page.
    for (const QRectF& rect : drawn.pageRects) EXPECT_EQ(rect, QRectF(10, 40, 260, 140));
    EXPECT_EQ(drawn.flipped, (QList<bool>{false, false, false}));
}

// Covers an output built from a PrintInfo instead of a bare size, so paper, orientation and
// margins come from the page setup.
TEST(PageOutput, PdfPageSizesKeepTheirOrientationAndFlippedPagesMeasureFromTheTop)
{
    PrintInfo landscape;
    landscape.setPaperName(QStringLiteral("iso-a4"));
    landscape.setOrientation(PaperOrientation::Landscape);
    // The top margin differs from the default 90 at the bottom, so measuring from the wrong edge
    // would give y = 90 instead of 50.
    landscape.setTopMargin(50);
    Drawn drawn;
    PageOutput output(landscape, 2, recorder(&drawn));
    output.setFlipped(true);

    const QString path = Testing::testRoot() + QStringLiteral("/landscape.pdf");
    Error error;
    ASSERT_TRUE(output.writePDF(path, &error)) << error.description().toStdString();
    const QByteArray pdf = readAll(path);
    EXPECT_EQ(pageObjectCount(pdf), 2);
    for (const QSizeF& box : mediaBoxes(pdf)) EXPECT_EQ(box, QSizeF(842, 595));
    ASSERT_EQ(drawn.pageRects.size(), 2);
    // Margins 72 left and right, 50 top, 90 bottom; flipped, y starts at the top.
    EXPECT_EQ(drawn.pageRects[0], QRectF(72, 50, 842 - 144, 595 - 140));
    EXPECT_EQ(drawn.flipped, (QList<bool>{true, true}));
}

// ---- PDF outline, links and author ----------------------------------------

// What a PDF says about itself, read with the PDF library (not the writer's
// own code): the information, the outline walked through its links, with
// every link between entries checked both ways, and the link annotations.
struct ReadBookmark {
    QString title;
    std::string rawTitle; // the string's bytes as stored
    // Stays -1 when the destination does not lead to a page of the document.
    int pageIndex = -1;
    int level = 0;
    long long count = 0; // 0 when absent
};
struct ReadLink {
    int pageIndex = -1;
    QRectF rect; // PDF space: x, y of the lower left corner, width, height
    int targetPageIndex = -1;
    // The top coordinate from the destination array, in PDF space, or -1 when the array has fewer
    // than four items.
    double targetTop = 0;
};
struct ReadPdf {
    QString title, creator, author;
    std::string rawAuthor;
    int pageCount = 0;
    long long outlineCount = 0;
    QList<ReadBookmark> outline;
    QList<ReadLink> links;
    QStringList faults; // the outline's own links that do not agree, a repaired file
};

// Parses the bytes with qpdf and copies what the tests need into plain values, so the result does
// not depend on the parsed document. qpdf reads from the caller's buffer, which must stay alive
// until this returns; a temporary passed in the call does. Structural disagreements are gathered
// as faults instead of failing at once, so a test can report them together.
ReadPdf readBack(const QByteArray& pdf)
{
    ReadPdf read;
    QPDF document;
    // This only stops qpdf from printing its warnings. They are still recorded, and the check at
    // the end of the function relies on that.
    document.setSuppressWarnings(true);
    document.processMemoryFile("read back", pdf.constData(), size_t(pdf.size()));
    QPDFObjectHandle info = document.getTrailer().getKey("/Info");
    // An absent key comes back from qpdf as a null object, which is read here as an empty string.
    const auto text = [](QPDFObjectHandle string) {
        return string.isString() ? QString::fromStdString(string.getUTF8Value()) : QString();
    };
    read.title = text(info.getKey("/Title"));
    read.creator = text(info.getKey("/Creator"));
    read.author = text(info.getKey("/Author"));
    // Keeps the undecoded bytes as well, since decoding would hide whether the string was stored
    // as plain text or as UTF-16.
    if (info.getKey("/Author").isString()) read.rawAuthor = info.getKey("/Author").getStringValue();

    auto pages = QPDFPageDocumentHelper(document).getAllPages();
    read.pageCount = int(pages.size());
    // Turns a destination into a page index by comparing the object number of its first item with
    // that of each page. A missing, empty or foreign destination gives -1.
    const auto pageOf = [&pages](QPDFObjectHandle destination) {
        if (!destination.isArray() || destination.getArrayNItems() < 1) return -1;
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i].getObjectHandle().getObjGen() == destination.getArrayItem(0).getObjGen()) return int(i);
        return -1;
    };

    QPDFObjectHandle outlines = document.getRoot().getKey("/Outlines");
    if (outlines.isDictionary()) {
        if (outlines.getKey("/Count").isInteger()) read.outlineCount = outlines.getKey("/Count").getIntValue();
        std::set<QPDFObjGen> seen; // a loop would never end
        // Goes through the entries depth first, siblings by /Next and children by /First. The
        // level is the depth of the recursion, not something stored in the file. It is a
        // std::function because the lambda has to call itself by name.
        const std::function<void(QPDFObjectHandle, int)> walk = [&](QPDFObjectHandle parent, int level) {
            // Left uninitialised until one entry has been seen; the checks below use that state to
            // mean "no sibling yet".
            QPDFObjectHandle previous;
            for (QPDFObjectHandle item = parent.getKey("/First"); item.isDictionary(); item = item.getKey("/Next")) {
                if (!seen.insert(item.getObjGen()).second) {
                    read.faults << QStringLiteral("loop");
                    return;
                }
                ReadBookmark bookmark;
                bookmark.title = text(item.getKey("/Title"));
                bookmark.rawTitle = item.getKey("/Title").getStringValue();
                bookmark.pageIndex = pageOf(item.getKey("/Dest"));
                bookmark.level = level;
                if (item.getKey("/Count").isInteger()) bookmark.count = item.getKey("/Count").getIntValue();
                if (item.getKey("/Parent").getObjGen() != parent.getObjGen())
                    read.faults << bookmark.title + QStringLiteral(": parent");
                QPDFObjectHandle prev = item.getKey("/Prev");
                // The first entry of a level must have no /Prev, and each later one must point
                // back at the entry just visited.
                if (previous.isInitialized() ? prev.getObjGen() != previous.getObjGen() : !prev.isNull())
                    read.faults << bookmark.title + QStringLiteral(": previous");
                // Stored before its children are visited, so the list has the same flat order as
                // the bookmarks handed to setBookmarks.
                read.outline << bookmark;
                walk(item, level + 1);
                previous = item;
            }
            QPDFObjectHandle last = parent.getKey("/Last");
            // After the loop, previous is the last child reached, and /Last must name it. An entry
            // without children must have no /Last at all.
            if (previous.isInitialized() ? last.getObjGen() != previous.getObjGen() : !last.isNull())
                read.faults << QStringLiteral("last child of level %1").arg(level);
        };
        walk(outlines, 0);
    }

    // Links are collected page by page and, within a page, in the order of the annotation array.
    // The tests index into the list and depend on this order.
    for (size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle annotations = pages[i].getObjectHandle().getKey("/Annots");
        if (!annotations.isArray()) continue;
        for (QPDFObjectHandle annotation : annotations.getArrayAsVector()) {
            // unparse can be used on an object of any type, so an annotation without a subtype is
            // simply passed over.
            if (annotation.getKey("/Subtype").unparse() != "/Link") continue;
            // A PDF rectangle stores two corners, while QRectF wants a width and height: [50 100
            // 150 150] becomes (50, 100, 100, 50).
            const auto r = annotation.getKey("/Rect").getArrayAsRectangle();
            QPDFObjectHandle destination = annotation.getKey("/Dest");
            // The fourth item of the destination array is taken as the top coordinate, as in the
            // form page, /XYZ, left, top, zoom.
            read.links << ReadLink{int(i), QRectF(r.llx, r.lly, r.urx - r.llx, r.ury - r.lly), pageOf(destination),
                                   destination.isArray() && destination.getArrayNItems() > 3
                                       ? destination.getArrayItem(3).getNumericValue()
                                       : -1};
        }
    }
    // The cross references and offsets must hold as written: the library
    // warns when it has to rebuild them.
    if (document.anyWarnings()) read.faults << QStringLiteral("the PDF library repaired the document");
    return read;
}

// Iterates over 16-bit units, so a character beyond them comes out as its surrogate pair: U+1D504
// gives D8 35 DD 04. It returns a std::string to match the raw strings that qpdf hands back.
std::string utf16WithByteOrderMark(const QString& text)
{
    std::string bytes("\xfe\xff");
    for (const QChar c : text) bytes.append({char(c.unicode() >> 8), char(c.unicode() & 0xff)});
    return bytes;
}

// Checks that a flat list of bookmarks becomes a properly linked tree, and that the counts, pages
// and string encodings survive a round trip through another library.
TEST(PageOutput, PdfOutlineNestsBookmarksAsGivenWithTheAuthor)
{
    using Bookmark = PageOutput::Bookmark;
    const QString family = QStringLiteral("Ahnen – Familie Müller");
    const QString person = QStringLiteral("Anna 林 \U0001D504"); // a character beyond 16 bits
    // Each entry gives title, page index, level and whether it starts open. An entry belongs to
    // the nearest earlier one that is a level higher: the person at level 2 falls under
    // "Generation 1", and "Generation 2" then steps back to level 1. "Index" carries a parenthesis
    // and a backslash, which need escaping in PDF strings, and "A" is open without having
    // children, which must give no count.
    const QList<Bookmark> bookmarks = {
        {QStringLiteral("Preface"), 0, 0, false},
        {family, 1, 0, true},
        {QStringLiteral("Generation 1"), 1, 1, false},
        {person, 2, 2, false},
        {QStringLiteral("Generation 2"), 2, 1, false},
        {QStringLiteral("Index (of names\\ places"), 2, 0, false},
        {QStringLiteral("A"), 2, 1, true},
        {QStringLiteral("B"), 2, 1, false},
    };
    // Count: an open entry's entries shown below it, a closed one's as a
    // negative figure; the outline's own is every entry shown at first.
    const QList<ReadBookmark> expected = {
        {QStringLiteral("Preface"), {}, 0, 0, 0},
        {family, {}, 1, 0, 2},           // two generations; the closed one's child is hidden
        {QStringLiteral("Generation 1"), {}, 1, 1, -1},
        {person, {}, 2, 2, 0},
        {QStringLiteral("Generation 2"), {}, 2, 1, 0},
        {QStringLiteral("Index (of names\\ places"), {}, 2, 0, -2},
        {QStringLiteral("A"), {}, 2, 1, 0},
        {QStringLiteral("B"), {}, 2, 1, 0},
    };

    // The same expectations are run for the file and for the in-memory data, so the two ways out
    // cannot drift apart.
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "written to a file" : "as data");
        Drawn drawn;
        PageOutput output(3, pageSize, recorder(&drawn));
        output.setTitle(QStringLiteral("Stammbuch"));
        output.setCreator(QStringLiteral("Orvanta (7.4)"));
        output.setAuthor(QStringLiteral("Jöns Bäck"));
        output.setBookmarks(bookmarks);

        Error error;
        QByteArray pdf;
        if (toFile) {
            const QString path = Testing::testRoot() + QStringLiteral("/book.pdf");
            ASSERT_TRUE(output.writePDF(path, &error)) << error.description().toStdString();
            pdf = readAll(path);
        } else {
            pdf = output.pdfData(&error);
        }
        ASSERT_FALSE(error) << error.description().toStdString();
        const ReadPdf read = readBack(pdf);
        EXPECT_EQ(read.pageCount, 3);
        EXPECT_EQ(read.title, QStringLiteral("Stammbuch"));
        EXPECT_EQ(read.creator, QStringLiteral("Orvanta (7.4)"));
        EXPECT_EQ(read.author, QStringLiteral("Jöns Bäck"));
        EXPECT_EQ(read.rawAuthor, utf16WithByteOrderMark(QStringLiteral("Jöns Bäck")));

        EXPECT_TRUE(read.faults.isEmpty()) << read.faults.join(QStringLiteral(", ")).toStdString();
        // Three entries at the top plus the two generations under the open family entry make 5.
        // The person and "A" and "B" sit under closed entries and are left out.
        EXPECT_EQ(read.outlineCount, 5);
        // Stops the test here on a mismatch, because the loop below indexes both lists.
        ASSERT_EQ(read.outline.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].title.toStdString());
            EXPECT_EQ(read.outline[i].title, expected[i].title);
            EXPECT_EQ(read.outline[i].pageIndex, expected[i].pageIndex);
            EXPECT_EQ(read.outline[i].level, expected[i].level);
            EXPECT_EQ(read.outline[i].count, expected[i].count);
        }
        // Plain ASCII stays plain; anything else is UTF-16 with its mark.
        EXPECT_EQ(read.outline[0].rawTitle, "Preface");
        EXPECT_EQ(read.outline[1].rawTitle, utf16WithByteOrderMark(family));
        EXPECT_EQ(read.outline[3].rawTitle, utf16WithByteOrderMark(person));
        // Each page is drawn once, in order; adding the outline must not cause a second pass over
        // the pages.
        EXPECT_EQ(drawn.pages, (QList<int>{0, 1, 2}));
    }
}

// Links are given in the same space the routine draws in, so one rectangle serves for both the
// drawing and the link over it. The test checks where that rectangle lands in the PDF.
TEST(PageOutput, PdfLinksCoverWhereTheRoutineDrewThem)
{
    // The red block spans AppKit y 100..150 of the 200-high page: PDF's
    // space runs up from the bottom like an unflipped page, so the link
    // keeps its numbers there and is turned over on a flipped page.
    struct Case {
        bool flipped;
        QRectF block, corner; // in PDF space
    };
    // On the flipped page the new lower edge is the page height minus the old bottom: 200 - (100 +
    // 50) = 50 for the block and 200 - (10 + 20) = 170 for the corner. Heights do not change.
    const Case cases[] = {
        {false, QRectF(50, 100, 100, 50), QRectF(10, 10, 80, 20)},
        {true, QRectF(50, 50, 100, 50), QRectF(10, 170, 80, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flipped ? "flipped" : "unflipped");
        Drawn drawn;
        PageOutput output(3, pageSize, recorder(&drawn));
        output.setFlipped(c.flipped);
        output.setAuthor(QStringLiteral("Ann Smith"));
        // Two links on one page, one on another and none on page 1, with targets both ahead of and
        // behind the source page.
        output.addLink(0, redBlock, 2);
        output.addLink(0, QRectF(10, 10, 80, 20), 1);
        output.addLink(2, redBlock, 0);

        Error error;
        const ReadPdf read = readBack(output.pdfData(&error));
        ASSERT_FALSE(error) << error.description().toStdString();
        // An author in plain ASCII is stored byte for byte, without the mark that the outline test
        // finds on a name with umlauts.
        EXPECT_EQ(read.rawAuthor, "Ann Smith");
        EXPECT_TRUE(read.outline.isEmpty());
        EXPECT_TRUE(read.faults.isEmpty()) << read.faults.join(QStringLiteral(", ")).toStdString();
        ASSERT_EQ(read.links.size(), 3);
        const struct {
            int page;
            QRectF rect;
            int target;
        } links[] = {{0, c.block, 2}, {0, c.corner, 1}, {2, c.block, 0}};
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(read.links[i].pageIndex, links[i].page);
            EXPECT_EQ(read.links[i].rect, links[i].rect);
            EXPECT_EQ(read.links[i].targetPageIndex, links[i].target);
            // PDF coordinates grow upwards, so the top of a page is its full height, here 200.
            EXPECT_EQ(read.links[i].targetTop, 200); // opens the target at its top
        }
    }
}

// Pages of their own sizes: each page's box, space and links are its own;
// pages the list does not reach take the output's size.
TEST(PageOutput, PagesOfTheirOwnSizesInPdfAndPng)
{
    // Differs from the default page in both directions and stands upright, so a value taken from
    // the wrong page cannot match by chance.
    const QSizeF high(200, 400);
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "unflipped");
        Drawn drawn;
        PageOutput output(3, pageSize, recorder(&drawn));
        output.setFlipped(flipped);
        // Two sizes for three pages; the last page has to fall back to 300 × 200.
        output.setPageSizes({pageSize, high});
        Error error;
        const QByteArray plain = output.pdfData(&error);
        ASSERT_FALSE(plain.isEmpty()) << error.description().toStdString();
        EXPECT_EQ(mediaBoxes(plain), (QList<QSizeF>{pageSize, high, pageSize}));
        // Checked before the next call to pdfData, which draws the pages again and adds three more
        // entries to the list.
        ASSERT_EQ(drawn.pageRects.size(), 3);
        // No margins were set, so the rectangle handed to the routine is the whole page.
        EXPECT_EQ(drawn.pageRects[1], QRectF(QPointF(0, 0), high));

        output.addLink(1, QRectF(10, 10, 80, 20), 2);
        const ReadPdf read = readBack(output.pdfData(&error));
        ASSERT_EQ(read.links.size(), 1);
        // Turned over within the high page on a flipped output.
        EXPECT_EQ(read.links[0].rect, flipped ? QRectF(10, 370, 80, 20) : QRectF(10, 10, 80, 20));

        // The red block lies where the page's own space puts it.
        const QImage image = output.image(1, 1, &error);
        ASSERT_EQ(image.size(), QSize(200, 400));
        // Row 125 is the middle of the block's 100..150 when measured from the top. Unflipped, the
        // same height is row 400 - 125 = 275. The next line samples the mirrored row to show that
        // the block is not there.
        EXPECT_TRUE(isRed(image.pixelColor(60, flipped ? 125 : 400 - 125)));
        EXPECT_FALSE(isRed(image.pixelColor(60, flipped ? 400 - 125 : 125)));
    }

    Drawn none;
    PageOutput empty(2, pageSize, recorder(&none));
    // One size without width is enough to have the whole output refused, even though the first
    // page's size is good.
    empty.setPageSizes({pageSize, QSizeF(0, 100)});
    Error error;
    EXPECT_TRUE(empty.pdfData(&error).isEmpty());
    EXPECT_EQ(error.code(), Platform::PageOutputEmptyPageSizeError);
}

// Each case is tried both as a file and as data, and has to give the same error code without a
// single call to the draw routine.
TEST(PageOutput, BadBookmarksAndLinksAreRefusedBeforeAnyPageIsDrawn)
{
    using Bookmark = PageOutput::Bookmark;
    using Link = PageOutput::Link;
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    struct Case {
        const char* name;
        QList<Bookmark> bookmarks;
        QList<Link> links;
        // The expected code; text below is a fragment that the localized message must contain.
        qint64 code;
        const char* text;
    };
    // Indices count from 0, but the messages count pages from 1: index 3 is reported as page 4 and
    // index -1 as page 0. Levels must start at 0 and may go down by one step at a time. The title
    // "%1 Skip" has to come through unchanged, which would fail if a later argument were filled
    // into the finished text.
    const Case cases[] = {
        {"bookmark past the last page", {{QStringLiteral("End"), 3, 0, false}}, {},
         Platform::PageOutputBadBookmarkError, "“End” opens page 4; the output has 3 pages"},
        {"bookmark before the first page", {{QStringLiteral("Before"), -1, 0, false}}, {},
         Platform::PageOutputBadBookmarkError, "opens page 0"},
        {"first bookmark not at the top", {{QStringLiteral("Deep"), 0, 1, false}}, {},
         Platform::PageOutputBadBookmarkError, "“Deep” is at level 1"},
        {"level skipped", {{QStringLiteral("Top"), 0, 0, false}, {QStringLiteral("%1 Skip"), 1, 2, false}}, {},
         Platform::PageOutputBadBookmarkError, "“%1 Skip” is at level 2 after one at level 0"},
        {"negative level", {{QStringLiteral("Top"), 0, 0, false}, {QStringLiteral("Up"), 1, -1, false}}, {},
         Platform::PageOutputBadBookmarkError, "level -1"},
        {"link from a page that is not there", {}, {{3, redBlock, 0}},
         Platform::PageOutputBadLinkError, "from page 4 to page 1"},
        {"link to a page that is not there", {}, {{0, redBlock, 5}},
         Platform::PageOutputBadLinkError, "from page 1 to page 6"},
        {"empty link", {}, {{1, QRectF(10, 10, 0, 20), 0}}, Platform::PageOutputBadLinkError, "page 2 has no area"},
        {"link of no number", {}, {{1, QRectF(nan, 10, 5, 20), 0}}, Platform::PageOutputBadLinkError, "no area"},
    };
    const QString path = Testing::testRoot() + QStringLiteral("/kept-book.pdf");
    {
        // The inner block closes the file, so its contents are on disk before the first writePDF.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier book");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawn drawn;
        PageOutput output(3, pageSize, recorder(&drawn));
        output.setBookmarks(c.bookmarks);
        output.setLinks(c.links);
        Error error;
        EXPECT_FALSE(output.writePDF(path, &error));
        EXPECT_EQ(error.domain(), Platform::PageOutputErrorDomain);
        EXPECT_EQ(error.code(), c.code);
        // The fragments contain curly quotation marks, so they must be decoded as UTF-8; Latin-1
        // would give different characters.
        EXPECT_TRUE(error.localizedDescription().contains(QString::fromUtf8(c.text)))
            << error.localizedDescription().toStdString();
        Error dataError;
        EXPECT_TRUE(output.pdfData(&dataError).isEmpty());
        EXPECT_EQ(dataError.code(), c.code);
        EXPECT_TRUE(drawn.pages.isEmpty());
    }
    // Checked after the whole table: none of the refused writes may have replaced or emptied the
    // existing file.
    EXPECT_EQ(readAll(path), QByteArray("the earlier book"));
}

// ---- PNG -------------------------------------------------------------------

TEST(PageOutput, PngPagesAtScaleOneAndTwoPutTheBlockWhereTheSpaceSays)
{
    struct Case {
        bool flipped;
        qreal scale;
        QSize size;
        // The two sample points are mirror images about the middle row. At scale 1 that is 75
        // against 125 of 200 rows, so swapping the flip swaps red and white. At scale 2 both
        // coordinates double.
        QPoint inBlock;     // Qt pixel coordinates (y down)
        QPoint outsideBlock;
    };
    // The block spans AppKit y 100..150 of a 200-high page: pixel rows 50..100
    // when unflipped (origin at the bottom left), 100..150 when flipped.
    const Case cases[] = {
        {false, 1, QSize(300, 200), QPoint(100, 75), QPoint(100, 125)},
        {false, 2, QSize(600, 400), QPoint(200, 150), QPoint(200, 250)},
        {true, 1, QSize(300, 200), QPoint(100, 125), QPoint(100, 75)},
        {true, 2, QSize(600, 400), QPoint(200, 250), QPoint(200, 150)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flipped " << c.flipped << " scale " << c.scale);
        Drawn drawn;
        PageOutput output(3, pageSize, recorder(&drawn));
        output.setFlipped(c.flipped);
        Error error;
        const QImage image = output.image(1, c.scale, &error);
        ASSERT_FALSE(image.isNull()) << error.description().toStdString();
        EXPECT_EQ(image.size(), c.size);
        EXPECT_TRUE(isRed(image.pixelColor(c.inBlock))) << image.pixelColor(c.inBlock).name().toStdString();
        // Without a background colour being set, images are filled with white.
        EXPECT_EQ(image.pixelColor(c.outsideBlock), QColor(Qt::white));
        // 72 dpi per unit of scale.
        EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 72 * c.scale, 0.1);
        // Rendering one image draws the requested page and no other.
        EXPECT_EQ(drawn.pages, QList<int>{1});
    }
}

// Covers the PNG files of a whole output, a single page written under the given name, PNG data in
// memory and the naming rule on its own.
TEST(PageOutput, PngFilesOnePerPageOrOne)
{
    Drawn drawn;
    PageOutput output(3, pageSize, recorder(&drawn));
    output.setImageBackgroundColor(Qt::transparent);
    const QString folder = Testing::testRoot() + QStringLiteral("/pngs");
    ASSERT_TRUE(QDir().mkpath(folder));

    Error error;
    const QStringList paths = output.writePNGs(folder + QStringLiteral("/Chart.png"), 2, &error);
    ASSERT_EQ(paths.size(), 3) << error.description().toStdString();
    // The exact listing shows that the names count from 1 and that nothing else, such as a
    // temporary file, stays in the folder.
    EXPECT_EQ(filesIn(folder), (QStringList{"Chart-1.png", "Chart-2.png", "Chart-3.png"}));
    for (const QString& path : paths) {
        const QImage image(path);
        EXPECT_EQ(image.size(), QSize(600, 400)) << path.toStdString();
        // At scale 2 the unflipped block covers columns 100..300 and rows 100..200, so this point
        // is well inside it.
        EXPECT_TRUE(isRed(image.pixelColor(200, 150)));
        // Near the bottom left corner, clear of both the block and the caption, so what shows here
        // is the background.
        EXPECT_EQ(image.pixelColor(5, 395).alpha(), 0); // the background asked for
        EXPECT_NEAR(image.dotsPerMeterX() * 0.0254, 144, 0.1);
    }

    const QString single = folder + QStringLiteral("/Second.png");
    // Writing a single page uses the path as given, without a page number.
    ASSERT_TRUE(output.writePNG(single, 1, 1, &error)) << error.description().toStdString();
    EXPECT_EQ(QImage(single).size(), QSize(300, 200));
    const QByteArray png = output.pngData(2, 1, &error);
    EXPECT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(QImage::fromData(png).size(), QSize(300, 200));

    // With a single page the path is returned untouched, capital extension included. With several,
    // the number goes before the extension, counted from 1, and the extension is written as ".png"
    // even where the path had none. The "%1" in the name is part of the name and must not be taken
    // for a placeholder.
    EXPECT_EQ(PageOutput::pngPathForPage(QStringLiteral("/a/b%1.PNG"), 0, 1), QStringLiteral("/a/b%1.PNG"));
    EXPECT_EQ(PageOutput::pngPathForPage(QStringLiteral("/a/b%1.PNG"), 1, 4), QStringLiteral("/a/b%1-2.png"));
    EXPECT_EQ(PageOutput::pngPathForPage(QStringLiteral("/a/b"), 3, 4), QStringLiteral("/a/b-4.png"));
}

// ---- Errors ----------------------------------------------------------------

TEST(PageOutput, BadOutputsAreRefusedWithAClearError)
{
    // Shared by every case, so the check at the end covers all the outputs together.
    Drawn drawn;
    struct Case {
        const char* name;
        int pages;
        QSizeF size;
        int pageIndex;
        qreal scale;
        qint64 code;
        const char* text;
    };
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    // Each row spoils one value and keeps the rest usable, so the error code points to a single
    // cause. In the last row 20000 points at scale 2 ask for an image 40000 pixels wide, which
    // must be turned down before any drawing. The page index 3 is named as page 4 in its message.
    const Case cases[] = {
        {"no pages", 0, pageSize, 0, 1, Platform::PageOutputNoPagesError, "no pages"},
        {"negative pages", -2, pageSize, 0, 1, Platform::PageOutputNoPagesError, "no pages"},
        {"empty size", 1, QSizeF(300, 0), 0, 1, Platform::PageOutputEmptyPageSizeError, "is empty"},
        {"nan size", 1, QSizeF(nan, 10), 0, 1, Platform::PageOutputEmptyPageSizeError, "is empty"},
        {"page out of range", 3, pageSize, 3, 1, Platform::PageOutputPageOutOfRangeError, "no page 4"},
        {"zero scale", 3, pageSize, 0, 0, Platform::PageOutputBadScaleError, "not a positive number"},
        {"huge image", 1, QSizeF(20000, 10), 0, 2, Platform::PageOutputImageTooLargeError, "too large"},
    };
    const QString folder = Testing::testRoot() + QStringLiteral("/bad");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PageOutput output(c.pages, c.size, recorder(&drawn));
        Error error;
        EXPECT_FALSE(output.writePNG(folder + QStringLiteral("/page.png"), c.pageIndex, c.scale, &error));
        EXPECT_EQ(error.domain(), Platform::PageOutputErrorDomain);
        EXPECT_EQ(error.code(), c.code);
        EXPECT_TRUE(error.localizedDescription().contains(QLatin1String(c.text)))
            << error.localizedDescription().toStdString();
        // A bad page count or page size concerns the PDF as well, so those cases are repeated
        // there. The page index and the scale matter only for images.
        if (c.code == Platform::PageOutputNoPagesError || c.code == Platform::PageOutputEmptyPageSizeError) {
            Error pdfError;
            EXPECT_FALSE(output.writePDF(folder + QStringLiteral("/out.pdf"), &pdfError));
            EXPECT_EQ(pdfError.code(), c.code);
            // Called without an error pointer: the argument is optional and the refusal must work
            // without it.
            EXPECT_TRUE(output.pdfData().isEmpty());
        }
    }
    // Refused outputs leave neither finished nor partial files.
    EXPECT_TRUE(filesIn(folder).isEmpty());
    EXPECT_TRUE(drawn.pages.isEmpty());
}

// A failure of the file system is reported in the Cocoa error domain with the path attached,
// unlike the refusals above, which use the output's own domain.
TEST(PageOutput, UnwritablePathLeavesNothingAndNamesTheFile)
{
    Drawn drawn;
    PageOutput output(3, pageSize, recorder(&drawn));
    const QString root = Testing::testRoot();
    // A path "inside" a regular file cannot be written, even by root.
    QFile blocker(root + QStringLiteral("/blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // Opening it created an empty regular file; it just has to exist under that name.
    blocker.close();
    const QString pdfPath = root + QStringLiteral("/blocker/out.pdf");

    Error error;
    EXPECT_FALSE(output.writePDF(pdfPath, &error));
    EXPECT_EQ(error.domain(), Platform::CocoaErrorDomain);
    // Either code is accepted, since what the system reports for such a path can vary.
    EXPECT_TRUE(error.code() == Platform::FileWriteUnknownError || error.code() == Platform::FileWriteNoPermissionError);
    EXPECT_EQ(error.userInfo().value(Platform::FilePathErrorKey).toString(), pdfPath);
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("“out.pdf”")))
        << error.localizedDescription().toStdString();
    EXPECT_FALSE(error.localizedFailureReason().isEmpty());

    Error pngError;
    EXPECT_TRUE(output.writePNGs(root + QStringLiteral("/blocker/page.png"), 1, &pngError).isEmpty());
    EXPECT_EQ(pngError.domain(), Platform::CocoaErrorDomain);
    // The folder holds just the file made above, so neither attempt left anything beside it.
    EXPECT_EQ(filesIn(root), QStringList{"blocker"});
}

// The progress callback stops the output before its last page, when two pages have already been
// drawn. The work done until then must not reach the path.
TEST(PageOutput, CancelledOutputKeepsWhatWasAtThePath)
{
    Drawn drawn;
    PageOutput output(3, pageSize, recorder(&drawn));
    output.setProgress([](int pageIndex, int pageCount) {
        EXPECT_EQ(pageCount, 3);
        // Called before the page of that index is drawn: returning false for index 2 means page 2
        // never appears in the log.
        return pageIndex < 2; // cancel before the last page
    });
    const QString folder = Testing::testRoot() + QStringLiteral("/kept");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pdfPath = folder + QStringLiteral("/book.pdf");
    {
        QFile old(pdfPath);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the earlier book");
    }

    Error error;
    EXPECT_FALSE(output.writePDF(pdfPath, &error));
    EXPECT_EQ(error, Platform::userCancelledError());
    // The earlier file is still complete, so the new content cannot have been written over it page
    // by page.
    EXPECT_EQ(readAll(pdfPath), QByteArray("the earlier book"));

    EXPECT_TRUE(output.writePNGs(folder + QStringLiteral("/book.png"), 1, &error).isEmpty());
    EXPECT_EQ(error, Platform::userCancelledError());
    // Pages 0 and 1 were drawn for the PNG run as well, yet no image of them remains: a cancelled
    // set is dropped as a whole.
    EXPECT_EQ(filesIn(folder), QStringList{"book.pdf"});
    // Two runs, each stopped after two pages, appended to the same log.
    EXPECT_EQ(drawn.pages, (QList<int>{0, 1, 0, 1}));
}

// ---- Printing --------------------------------------------------------------

TEST(PageOutput, PrintsEveryPageOnTheSheetOfThePageSetup)
{
    // Prints to a PDF file through QPrinter, so the path through the printer can be checked
    // without a device.
    PrintInfo info;
    info.setPaperName(QStringLiteral("iso-a4"));
    info.setOrientation(PaperOrientation::Landscape);
    // Differs from the default 72, which shows that the printer's layout was taken from this
    // setup.
    info.setLeftMargin(36);
    Drawn drawn;
    PageOutput output(info, 3, recorder(&drawn));

    const QString path = Testing::testRoot() + QStringLiteral("/printed.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    Error error;
    ASSERT_TRUE(output.print(printer, info, &error)) << error.description().toStdString();

    const QByteArray pdf = readAll(path);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_EQ(pageObjectCount(pdf), 3);
    for (const QSizeF& box : mediaBoxes(pdf)) EXPECT_EQ(box, QSizeF(842, 595));
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(printer.pageLayout().margins(QPageLayout::Point).left(), 36);
    EXPECT_EQ(drawn.pages, (QList<int>{0, 1, 2}));
    // The width is 842 - 36 - 72 = 734 and the height 595 - 180 = 415. value(0) returns an empty
    // rectangle if nothing was drawn, so the check fails without reading past the list.
    EXPECT_EQ(drawn.pageRects.value(0), QRectF(36, 90, 842 - 36 - 72, 595 - 180));
}

// Asks placementOnSheet where a page would go on the sheet, without printing anything.
TEST(PageOutput, PagesOfAnotherSizeArePlacedInTheMargins)
{
    // A4 upright: the margins leave 451 × 662 points at (72, 90) from the top left.
    struct Case {
        const char* name;
        QSizeF page;
        PrintingPaginationMode horizontal, vertical;
        bool centered;
        qreal scaling;
        // The page's top left corner on the sheet in points, with y running down.
        QPointF origin;
        qreal scale;
        bool clipped;
    };
    using Mode = PrintingPaginationMode;
    // Centring adds half the space left: x = 72 + (451 - 301) / 2 = 147 and y = 90 + (662 - 202) /
    // 2 = 320. Fitting shrinks to the margins: 451 / 902 = 0.5 makes the wide page 100 high, so y
    // = 90 + 562 / 2 = 371, and 662 / 1324 = 0.5 makes the tall page 50 wide, so x = 72 + 401 / 2.
    // Centring the clipped wide page would give x = -153.5; it stays at 72. A page as large as the
    // sheet ignores margins, scaling and clipping.
    const Case cases[] = {
        {"page is the sheet", QSizeF(595, 842), Mode::Fit, Mode::Fit, true, 0.5, QPointF(0, 0), 1, false},
        {"small page centred", QSizeF(301, 202), Mode::Clip, Mode::Auto, true, 1, QPointF(147, 320), 1, true},
        {"small page at the top left", QSizeF(301, 202), Mode::Clip, Mode::Auto, false, 1, QPointF(72, 90), 1, true},
        {"scaled down by the setup", QSizeF(301, 202), Mode::Clip, Mode::Auto, false, 0.5, QPointF(72, 90), 0.5, true},
        {"wide page fitted", QSizeF(902, 200), Mode::Fit, Mode::Auto, true, 1, QPointF(72, 371), 0.5, true},
        {"tall page fitted", QSizeF(100, 1324), Mode::Clip, Mode::Fit, true, 1, QPointF(72 + 200.5, 90), 0.5, true},
        {"wide page clipped, not centred beyond the margin", QSizeF(902, 200), Mode::Clip, Mode::Auto, true, 1,
         QPointF(72, 321), 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintInfo info;
        info.setPaperName(QStringLiteral("iso-a4"));
        info.setHorizontalPagination(c.horizontal);
        info.setVerticalPagination(c.vertical);
        info.setHorizontallyCentered(c.centered);
        info.setVerticallyCentered(c.centered);
        info.setScalingFactor(c.scaling);
        // The placement depends on sizes and setup alone, so the draw routine can be empty.
        PageOutput output(1, c.page, [](GraphicsContext&, int, const QRectF&) {});
        const PageOutput::Placement placement = output.placementOnSheet(info);
        EXPECT_NEAR(placement.origin.x(), c.origin.x(), 1e-9);
        EXPECT_NEAR(placement.origin.y(), c.origin.y(), 1e-9);
        EXPECT_DOUBLE_EQ(placement.scale, c.scale);
        EXPECT_EQ(!placement.clip.isEmpty(), c.clipped);
        if (c.clipped) {
            // When there is a clip, it is the area inside the margins, whatever the page's own
            // size.
            EXPECT_EQ(placement.clip, QRectF(72, 90, 451, 662));
        }
    }
}

// With no answer to the panels, both calls must end as if the user had cancelled: the setup is
// unchanged and nothing is drawn.
TEST(PageOutput, PanelsAreNotShownUnderTheScriptedAnswerer)
{
    PrintInfo info;
    // A value other than the default, so a setup that was reset would differ from the copy as
    // well.
    info.setScalingFactor(0.75);
    const PrintInfo before = info;
    EXPECT_FALSE(Platform::runPageLayout(info));
    EXPECT_EQ(info, before);

    Drawn drawn;
    PageOutput output(info, 2, recorder(&drawn));
    Error error;
    EXPECT_FALSE(output.runPrint(info, nullptr, &error));
    EXPECT_EQ(error, Platform::userCancelledError());
    EXPECT_TRUE(drawn.pages.isEmpty());
}

// The counterpart of the test above: with the job going to a file there is nothing to ask, so
// runPrint goes ahead and succeeds.
TEST(PageOutput, AJobSavedToAFilePrintsWithoutAPanel)
{
    PrintInfo info;
    info.setPaperName(QStringLiteral("iso-a5"));
    const QString path = Testing::testRoot() + QStringLiteral("/saved-job.pdf");
    info.setJobDisposition(Platform::PrintJobDisposition::Save);
    info.setJobSavingURL(QUrl::fromLocalFile(path));
    Drawn drawn;
    PageOutput output(info, 2, recorder(&drawn));
    Error error;
    ASSERT_TRUE(output.runPrint(info, nullptr, &error)) << error.description().toStdString();
    const QByteArray pdf = readAll(path);
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    // The size comes from the A5 setup, and the list comparison also fixes the number of pages at
    // two.
    EXPECT_EQ(mediaBoxes(pdf), (QList<QSizeF>{QSizeF(420, 595), QSizeF(420, 595)}));
    EXPECT_EQ(drawn.pages, (QList<int>{0, 1}));
}

// ---- PrintInfo -------------------------------------------------------------

TEST(PrintInfo, TheJobGoesToItsFileAndIsNotPartOfTheStoredSetup)
{
    // Separates the two halves of a PrintInfo: where this job goes, which configurePrinter
    // applies, and the page setup, which the dictionary keeps.
    const QString path = Testing::testRoot() + QStringLiteral("/job.pdf");
    struct Case {
        const char* name;
        Platform::PrintJobDisposition disposition;
        QUrl url;
        bool savesToFile;
    };
    // Saving to a file needs both the Save disposition and a local file URL. The other rows each
    // lack one of them, and then no file name may reach the printer.
    const Case cases[] = {
        {"saved to a file", Platform::PrintJobDisposition::Save, QUrl::fromLocalFile(path), true},
        {"saved to no place", Platform::PrintJobDisposition::Save, QUrl(), false},
        {"saved to a web address", Platform::PrintJobDisposition::Save, QUrl(QStringLiteral("http://127.0.0.1/a.pdf")),
         false},
        {"printed", Platform::PrintJobDisposition::Spool, QUrl::fromLocalFile(path), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PrintInfo info;
        info.setPaperName(QStringLiteral("iso-a5"));
        info.setJobDisposition(c.disposition);
        info.setJobSavingURL(c.url);
        EXPECT_EQ(info.savesJobToFile(), c.savesToFile);

        QPrinter printer;
        printer.setOutputFormat(QPrinter::NativeFormat);
        info.configurePrinter(printer);
        if (c.savesToFile) {
            EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
            EXPECT_EQ(printer.outputFileName(), path);
        } else {
            EXPECT_TRUE(printer.outputFileName().isEmpty());
        }
        // The paper is applied in every case, whether or not the job goes to a file.
        EXPECT_EQ(printer.pageLayout().fullRectPoints().size(), QSize(420, 595));

        // The stored form keeps the page setup only.
        PrintInfo setupOnly = info;
        // Clearing the job's fields on a copy gives the expected result of a round trip through
        // the dictionary.
        setupOnly.setJobDisposition(Platform::PrintJobDisposition::Spool);
        setupOnly.setJobSavingURL(QUrl());
        EXPECT_EQ(PrintInfo::fromDictionary(info.dictionary()), setupOnly);
        if (c.disposition == Platform::PrintJobDisposition::Save) {
            // Shows that comparison does look at the job. Without this, the check above could pass
            // even if the job had been stored.
            EXPECT_NE(setupOnly, info);
        }
    }
    PrintInfo named;
    // The printer's name counts when two setups are compared, but it is not stored: the round trip
    // gives back a default setup.
    named.setPrinterName(QStringLiteral("Office"));
    EXPECT_NE(named, PrintInfo());
    EXPECT_EQ(PrintInfo::fromDictionary(named.dictionary()), PrintInfo());
}

TEST(PrintInfo, PaperOrientationAndDefaults)
{
    PrintInfo info;
    // The default sheet can be either of the two, so the tests that need a certain size set the
    // paper themselves.
    EXPECT_TRUE(info.paperName() == QStringLiteral("iso-a4") || info.paperName() == QStringLiteral("na-letter"));
    EXPECT_EQ(info.orientation(), PaperOrientation::Portrait);
    // The rectangle serves as a holder for four numbers, compared in the order left, top, right,
    // bottom.
    EXPECT_EQ(QRectF(info.leftMargin(), info.topMargin(), info.rightMargin(), info.bottomMargin()),
              QRectF(72, 90, 72, 90));
    EXPECT_EQ(info.horizontalPagination(), PrintingPaginationMode::Clip);
    EXPECT_EQ(info.verticalPagination(), PrintingPaginationMode::Auto);
    EXPECT_TRUE(info.isHorizontallyCentered());
    EXPECT_TRUE(info.isVerticallyCentered());
    EXPECT_EQ(info.scalingFactor(), 1);

    struct Paper {
        const char* name;
        // The name reported after setting. Short forms such as "A4" and other letter cases lead to
        // the same stored name.
        const char* stored;
        QSizeF size;
    };
    const Paper papers[] = {
        {"iso-a4", "iso-a4", QSizeF(595, 842)},  {"A4", "iso-a4", QSizeF(595, 842)},
        {"Letter", "na-letter", QSizeF(612, 792)}, {"na-legal", "na-legal", QSizeF(612, 1008)},
        {"iso-a3", "iso-a3", QSizeF(842, 1191)}, {"ISO-A5", "iso-a5", QSizeF(420, 595)},
    };
    // The same object goes through the whole table, so it ends as A5, and the checks below start
    // from there.
    for (const Paper& paper : papers) {
        SCOPED_TRACE(paper.name);
        ASSERT_TRUE(info.setPaperName(QLatin1String(paper.name)));
        EXPECT_EQ(info.paperName(), QLatin1String(paper.stored));
        EXPECT_EQ(info.paperSize(), paper.size);
    }
    // An unknown name is refused and the paper set before stays in place.
    EXPECT_FALSE(info.setPaperName(QStringLiteral("napkin")));
    EXPECT_EQ(info.paperName(), QStringLiteral("iso-a5"));

    // Turning the sheet swaps its size; a wide size turns the sheet.
    info.setOrientation(PaperOrientation::Landscape);
    EXPECT_EQ(info.paperSize(), QSizeF(595, 420));
    EXPECT_EQ(info.paperName(), QStringLiteral("iso-a5"));
    // This is Letter on its side. The name is recognised from the size in either direction, while
    // the orientation follows from width being greater than height.
    info.setPaperSize(QSizeF(792, 612));
    EXPECT_EQ(info.orientation(), PaperOrientation::Landscape);
    EXPECT_EQ(info.paperName(), QStringLiteral("na-letter"));
    info.setPaperSize(QSizeF(300, 500));
    EXPECT_EQ(info.orientation(), PaperOrientation::Portrait);
    // A size that matches no known paper has an empty name, but is otherwise usable.
    EXPECT_EQ(info.paperName(), QString());
    EXPECT_EQ(info.imageablePageBounds(), QRectF(0, 0, 300, 500));
    // 300 - 2 × 72 = 156 wide and 500 - 2 × 90 = 320 high.
    EXPECT_EQ(info.marginRect(), QRectF(72, 90, 156, 320));
}

// Sends the setup through the encoded bytes, not just the map, so value types must survive the
// property list format as well.
TEST(PrintInfo, DictionaryRoundTripsThroughAPropertyList)
{
    PrintInfo info;
    info.setPaperName(QStringLiteral("iso-a3"));
    info.setOrientation(PaperOrientation::Landscape);
    info.setLeftMargin(18.5);
    // Zero is a valid margin and must not be mistaken for a missing value on the way back.
    info.setRightMargin(0);
    info.setTopMargin(36);
    info.setBottomMargin(54);
    info.setHorizontalPagination(PrintingPaginationMode::Fit);
    info.setVerticalPagination(PrintingPaginationMode::Clip);
    info.setHorizontallyCentered(false);
    info.setScalingFactor(0.8);
    PrintInfo custom;
    // A size without a name and with a fraction, so it has to be stored as numbers and without
    // rounding.
    custom.setPaperSize(QSizeF(500.5, 300));

    for (const PrintInfo& original : {info, custom, PrintInfo()}) {
        const QByteArray stored = Platform::PropertyList::encodeDocument(original.dictionary());
        ASSERT_FALSE(stored.isEmpty());
        const PrintInfo back = PrintInfo::fromDictionary(Platform::PropertyList::decodeDocument(stored).toMap());
        EXPECT_EQ(back, original) << stored.toStdString();
        EXPECT_EQ(back.paperSize(), original.paperSize());
    }
    // The size is wider than high, so the sheet counts as landscape although no orientation was
    // set.
    EXPECT_EQ(PrintInfo::fromDictionary(custom.dictionary()).orientation(), PaperOrientation::Landscape);
    // An empty dictionary is valid input and gives the defaults.
    EXPECT_EQ(PrintInfo::fromDictionary({}), PrintInfo());
}

// One bad value must not spoil its neighbours: each entry is judged by itself, and most rows pair
// a bad value with a good one to show it.
TEST(PrintInfo, BadStoredValuesFallBackToDefaultsOneByOne)
{
    const PrintInfo defaults;
    const qreal nan = std::numeric_limits<qreal>::quiet_NaN();
    struct Case {
        const char* name;
        QVariantMap dictionary;
        // A check per row, since each row concerns other fields of the result.
        std::function<bool(const PrintInfo&)> holds;
    };
    // Types count as well as ranges: the text "1" is no orientation and "no" is no boolean.
    // Margins are also judged in pairs: 300 + 300 exceeds the 595 points of an A5 sheet, so top
    // and bottom both return to 90 while the left margin of 5 stays. Where the fallback is the
    // paper, the rows compare with defaults instead of fixed numbers, because the default sheet
    // can vary.
    const Case cases[] = {
        {"unknown paper, no size", {{"paperName", "napkin"}},
         [&](const PrintInfo& i) { return i.paperSize() == defaults.paperSize(); }},
        {"unknown paper with a size", {{"paperName", "napkin"}, {"paperWidth", 400}, {"paperHeight", 600.0}},
         [](const PrintInfo& i) { return i.paperSize() == QSizeF(400, 600) && i.paperName().isEmpty(); }},
        {"paper name not text", {{"paperName", 4}, {"paperWidth", 0}, {"paperHeight", 600}},
         [&](const PrintInfo& i) { return i.paperSize() == defaults.paperSize(); }},
        {"size not finite", {{"paperWidth", nan}, {"paperHeight", 600}},
         [&](const PrintInfo& i) { return i.paperSize() == defaults.paperSize(); }},
        {"orientation out of range", {{"paperName", "iso-a4"}, {"orientation", 7}},
         [](const PrintInfo& i) { return i.orientation() == PaperOrientation::Portrait; }},
        {"orientation as text", {{"paperName", "iso-a4"}, {"orientation", "1"}},
         [](const PrintInfo& i) { return i.orientation() == PaperOrientation::Portrait; }},
        {"negative margin", {{"leftMargin", -5}, {"rightMargin", 10}},
         [](const PrintInfo& i) { return i.leftMargin() == 72 && i.rightMargin() == 10; }},
        {"margin as text", {{"topMargin", "big"}, {"bottomMargin", 12}},
         [](const PrintInfo& i) { return i.topMargin() == 90 && i.bottomMargin() == 12; }},
        {"margins leave no room", {{"paperName", "iso-a5"}, {"topMargin", 300}, {"bottomMargin", 300}, {"leftMargin", 5}},
         [](const PrintInfo& i) { return i.topMargin() == 90 && i.bottomMargin() == 90 && i.leftMargin() == 5; }},
        {"pagination out of range", {{"horizontalPagination", 3}, {"verticalPagination", 1}},
         [](const PrintInfo& i) {
             // The stored number 3 is no known mode and falls back to Clip, while 1 next to it is
             // read as Fit.
             return i.horizontalPagination() == PrintingPaginationMode::Clip
                 && i.verticalPagination() == PrintingPaginationMode::Fit;
         }},
        {"pagination fractional", {{"verticalPagination", 1.5}},
         [](const PrintInfo& i) { return i.verticalPagination() == PrintingPaginationMode::Auto; }},
        {"centring not a boolean", {{"horizontallyCentered", "no"}, {"verticallyCentered", false}},
         [](const PrintInfo& i) { return i.isHorizontallyCentered() && !i.isVerticallyCentered(); }},
        {"scaling not positive", {{"scalingFactor", 0}},
         [](const PrintInfo& i) { return i.scalingFactor() == 1; }},
        {"scaling not finite", {{"scalingFactor", nan}},
         [](const PrintInfo& i) { return i.scalingFactor() == 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.holds(PrintInfo::fromDictionary(c.dictionary)));
    }
}

// Converts the setup to a QPageLayout and back, which should lose nothing that a layout can hold.
TEST(PrintInfo, PageLayoutBothWays)
{
    PrintInfo info;
    info.setPaperName(QStringLiteral("na-letter"));
    info.setOrientation(PaperOrientation::Landscape);
    info.setLeftMargin(10);
    info.setTopMargin(20);
    info.setRightMargin(30);
    info.setBottomMargin(40);
    info.setVerticalPagination(PrintingPaginationMode::Fit);

    const QPageLayout layout = info.pageLayout();
    EXPECT_EQ(layout.pageSize().id(), QPageSize::Letter);
    EXPECT_EQ(layout.orientation(), QPageLayout::Landscape);
    // Letter is 612 × 792 upright; the full sheet comes out already turned.
    EXPECT_EQ(layout.fullRectPoints().size(), QSize(792, 612));
    EXPECT_EQ(layout.margins(QPageLayout::Point), QMarginsF(10, 20, 30, 40));

    PrintInfo back;
    // A QPageLayout has no place for pagination, so it is set by hand here; otherwise the
    // comparison below would fail.
    back.setVerticalPagination(PrintingPaginationMode::Fit);
    back.setPageLayout(layout);
    EXPECT_EQ(back, info);

    // Setters ignore what is not a margin or a scale.
    back.setLeftMargin(-1);
    // The margin must be finite as well as not negative. The comparison after the three calls
    // shows that each of them left the earlier value alone.
    back.setTopMargin(std::numeric_limits<qreal>::infinity());
    back.setScalingFactor(-2);
    EXPECT_EQ(back, info);
}

} // namespace PageOutputTestDetail
