/*
 * Builds small reports, has the writer turn them into PDF bytes and reads those bytes back to see
 * what a viewer would find. Helper functions make the reports and their containers. Text, page
 * sizes, metadata and bookmarks come back through Qt's PDF classes, while link annotations are
 * read from the raw objects with qpdf. A recording delegate notes the writer's callbacks as lines
 * of text, which lets tests check their order and cancel at a chosen moment. The controllers
 * belong to the tests and have to live until the writer has finished.
 */
#include "OrvantaCore/Reports/ReportPDFWriter.h"

#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ReportPageBackgroundRenderer.h"

#include "Platform/Media/PdfDocument.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfSelection>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <limits>

namespace ReportPDFWriterTestDetail {

// A5 with margins of 56 points.
const ReportPageFormat kA5(QSizeF(420, 595), {56, 56, 56, 56});

// A report of one short text per page.
std::unique_ptr<ReportController> reportOfPages(const QStringList& pages)
{
    ReportElementList elements;
    for (const QString& page : pages) {
        // The break goes before each text but the first, so three texts get two breaks and no
        // empty page follows the last one.
        if (!elements.isEmpty()) elements.append(ReportPageBreakElement::create());
        elements.append(ReportTextElement::create(Platform::AttributedString(
            page, BaseReportGeneratorBaseStyle::defaultStyle()->attributesForRole(ReportTextRole::Body))));
    }
    auto controller = std::make_unique<ReportController>();
    controller->setStyle(BaseReportGeneratorBaseStyle::defaultStyle());
    controller->setReportElements(elements);
    Platform::Ref<ReportPageBackgroundRenderer> renderer(new ReportPageBackgroundRenderer);
    // A new renderer shows no page number, so it is switched on here; the tests then look for
    // "Page 1" and so on in the text read back.
    renderer->setShowPageNumber(true);
    renderer->setPageNumberOpacity(1);
    controller->setPageBackgroundRenderer(renderer);
    return controller;
}

// Takes a bare pointer, so the caller keeps ownership. One test passes null on purpose to see it
// refused. Leaving out the title gives a report without a bookmark.
ReportPDFContainer container(ReportController* controller, const QString& title = QString(), int level = 0)
{
    ReportPDFContainer c;
    c.controller = controller;
    c.outlineTitle = title;
    c.outlineLevel = level;
    return c;
}

// Turns each callback into a line of text, so that a whole run can be compared with one expected
// list, order and extra calls included. The writer is given its address, so it must stay alive
// while the PDF is generated.
struct Recorder : ReportPDFWriterDelegate {
    QStringList events;
    // Called at each checkpoint, after it is recorded.
    std::function<void(ReportPDFWriter*, const QString&)> atCheckpoint;

    void reportPDFWriterDidStartCreatingPagesForReportContainer(ReportPDFWriter*, int index) override
    {
        events << QStringLiteral("start %1").arg(index);
    }
    void reportPDFWriterDidFinishedCreatingPagesForReportContainer(ReportPDFWriter*, int index) override
    {
        events << QStringLiteral("finish %1").arg(index);
    }
    void reportPDFWriterDidReachLayoutCheckpoint(ReportPDFWriter* writer, double progress, int total, int index) override
    {
        // The index comes last in the call but first in the text. A double given to arg() is
        // printed in its shortest form, so progress reads "0.5" or "1", and the cancel test
        // matches these strings exactly.
        const QString event = QStringLiteral("checkpoint %1 at %2 of %3").arg(index).arg(progress).arg(total);
        events << event;
        // Calling an empty std::function throws, and most tests set none.
        if (atCheckpoint) atCheckpoint(writer, event);
    }
};

// The written PDF read back.
struct ReadBack {
    Platform::PdfDocument document;
    // The file name is fixed, so a second object overwrites the file of the first. Use one at a
    // time within a test.
    explicit ReadBack(const QByteArray& data)
    {
        const QString path = Testing::testRoot() + QStringLiteral("/written.pdf");
        QFile file(path);
        // ASSERT macros cannot be used in a constructor, so a failure here is noted and the test
        // goes on; the caller's check of the page count then ends it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        // Closing flushes the buffered bytes; without it the load below could read a file cut
        // short.
        file.close();
        EXPECT_TRUE(document.load(path)) << document.errorString().toStdString();
    }
    QString textOfPage(int page) { return document.qtDocument()->getAllText(page).text(); }
};

// A4 with margins of 56 points.
const ReportPageFormat kA4(QSizeF(595, 842), {56, 56, 56, 56});

// An outline entry as a viewer lists it.
struct ReadBookmark {
    QString title;
    int level = 0;
    int page = 0;
    // Lists of bookmarks are compared as a whole, which needs equality of title, level and page
    // together.
    bool operator==(const ReadBookmark& other) const = default;
};

// Found by GoogleTest through the namespace of its argument, so a failed comparison prints
// readable entries instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const ReadBookmark& bookmark)
{
    return out << bookmark.title.toStdString() << " level " << bookmark.level << " page " << bookmark.page;
}

// Flattens the bookmark tree depth first, a parent before its children, which is the order of a
// fully opened outline. The level keeps the nesting that the flat list loses.
QList<ReadBookmark> bookmarksOf(QPdfDocument* document)
{
    QPdfBookmarkModel model;
    model.setDocument(document);
    QList<ReadBookmark> bookmarks;
    // A std::function rather than auto, because the lambda has to call itself by name.
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            bookmarks.append({index.data(int(QPdfBookmarkModel::Role::Title)).toString(),
                              index.data(int(QPdfBookmarkModel::Role::Level)).toInt(),
                              index.data(int(QPdfBookmarkModel::Role::Page)).toInt()});
            walk(index);
        }
    };
    // An invalid index stands for the root of a Qt model, so this starts with the top entries.
    walk({});
    return bookmarks;
}

// A link annotation: its page, its rectangle in the page's Qt space (points,
// y down from the top) and the page it opens.
struct ReadLink {
    int page = 0;
    QRectF rect;
    int target = -1;
};

// Lists the links by page, and within a page in the order of its annotation array. The tests rely
// on that order when they take links by position.
QList<ReadLink> linksOf(const QByteArray& data)
{
    QPDF pdf;
    // qpdf reads from the caller's buffer without copying it, so the data has to outlive the QPDF
    // object.
    pdf.processMemoryFile("written", data.constData(), size_t(data.size()));
    const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
    QList<ReadLink> links;
    for (size_t i = 0; i < pages.size(); ++i) {
        QPDFObjectHandle page = pages[i].getObjectHandle();
        const QPDFObjectHandle::Rectangle media = page.getKey("/MediaBox").getArrayAsRectangle();
        QPDFObjectHandle annotations = page.getKey("/Annots");
        // A missing key comes back as a null object, so a page without annotations is passed over
        // here.
        if (!annotations.isArray()) continue;
        for (QPDFObjectHandle annotation : annotations.getArrayAsVector()) {
            if (annotation.getKey("/Subtype").unparse() != "/Link") continue;
            const QPDFObjectHandle::Rectangle r = annotation.getKey("/Rect").getArrayAsRectangle();
            ReadLink link;
            link.page = int(i);
            // PDF measures y upwards from the bottom, Qt downwards from the top. On a page 595
            // high, a rectangle from y 500 to 512 gets its top at 595 - 512 = 83 and its bottom at
            // 95.
            link.rect = QRectF(QPointF(r.llx - media.llx, media.ury - r.ury), QPointF(r.urx - media.llx, media.ury - r.lly));
            QPDFObjectHandle destination = annotation.getKey("/Dest");
            // The first item of a destination refers to the page object, so it is matched by
            // object and generation number. If there is no destination array, or no page matches,
            // the target stays -1.
            for (size_t t = 0; t < pages.size() && destination.isArray(); ++t)
                if (destination.getArrayItem(0).getObjGen() == pages[t].getObjectHandle().getObjGen()) link.target = int(t);
            links.append(link);
        }
    }
    return links;
}

} // namespace ReportPDFWriterTestDetail

using namespace ReportPDFWriterTestDetail;

// The first report fills two pages and the second one, so anything that restarts per report, such
// as numbering or bookmark pages, would show on the third page.
TEST(ReportPDFWriterTest, EachReportStartsOnANewPageAndPageNumbersRunOn)
{
    auto first = reportOfPages({QStringLiteral("Alpha one"), QStringLiteral("Alpha two")});
    auto second = reportOfPages({QStringLiteral("Beta only")});
    // One format for three pages: the size checks below show that it is used for the later pages
    // too.
    ReportPDFWriter writer({container(first.get(), QStringLiteral("The Alphas")), container(second.get(), QStringLiteral("The Betas"), 1)},
                           {kA5});
    writer.setPdfInfo_Title(QStringLiteral("Family Book"));
    writer.setPdfInfo_Author(QStringLiteral("A. Writer"));
    writer.setPdfInfo_Creator(QStringLiteral("Orvanta"));
    const QByteArray data = writer.generatePDFData();
    ASSERT_FALSE(data.isEmpty()) << writer.errorString().toStdString();
    EXPECT_TRUE(writer.errorString().isEmpty());
    EXPECT_FALSE(writer.pdfGenerationHasBeenCanceled());
    EXPECT_EQ(writer.pageCount(), 3);

    ReadBack pdf(data);
    ASSERT_EQ(pdf.document.pageCount(), 3);
    const QStringList texts = {QStringLiteral("Alpha one"), QStringLiteral("Alpha two"), QStringLiteral("Beta only")};
    for (int page = 0; page < 3; ++page) {
        EXPECT_NEAR(pdf.document.pageSize(page).width(), 420, 0.5) << page;
        EXPECT_NEAR(pdf.document.pageSize(page).height(), 595, 0.5) << page;
        const QString text = pdf.textOfPage(page);
        EXPECT_TRUE(text.contains(texts.at(page))) << page << ": " << text.toStdString();
        // The number counts across reports: the only page of the second report, at index 2, reads
        // "Page 3" and not "Page 1".
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(page + 1))) << page << ": " << text.toStdString();
        // Text of another page must not turn up here, or two pages would have been drawn over each
        // other or a break lost.
        for (int other = 0; other < 3; ++other) {
            if (other == page) continue;
            EXPECT_FALSE(text.contains(texts.at(other))) << page << ": " << text.toStdString();
        }
    }
    EXPECT_EQ(pdf.document.qtDocument()->metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Family Book"));
    EXPECT_EQ(pdf.document.qtDocument()->metaData(QPdfDocument::MetaDataField::Creator).toString(), QStringLiteral("Orvanta"));

    // A bookmark per report, at its first page.
    const QList<ReportPDFWriter::OutlineEntry> outline = {{QStringLiteral("The Alphas"), 0, 0}, {QStringLiteral("The Betas"), 1, 2}};
    // Outline entries count pages from 0, so the second report is at page 2 after the two pages of
    // the first.
    EXPECT_EQ(writer.outline(), outline);
    // Page numbers count from 1, so the same page that the outline calls 2 is number 3 here.
    EXPECT_EQ(second->startPageNumber(), 3);
}

// What a reader of the PDF finds: each page in its own format, the author,
// the headings in the outline below the report's entry, and page
// references that open the pages they name.
TEST(ReportPDFWriterTest, ThePdfCarriesAuthorOutlineLinksAndPagesOfEachFormat)
{
    const Platform::Ref<BaseReportGeneratorBaseStyle> style = BaseReportGeneratorBaseStyle::defaultStyle();
    const auto heading = [&](const QString& text, int level, const QString& anchor) {
        auto element = ReportTextElement::create(Platform::AttributedString(text, style->attributesForRole(ReportTextRole::Heading1)));
        // The report's own entry is at level 0, so headings of level 1 and 2 nest below it and are
        // read back with those levels.
        element->setOutlineLevel(level);
        element->setKeepWithNext(true);
        element->setAnchorName(anchor);
        return element;
    };
    const QVariantMap body = style->attributesForRole(ReportTextRole::Body);
    Platform::MutableAttributedString reference(QStringLiteral("Her children follow on page "), body);
    QVariantMap pageReference = body;
    pageReference.insert(ReportControllerPageReferenceAttribute, QStringLiteral("two"));
    // The "0" is a placeholder that carries the name of an anchor. Layout puts the anchor's page
    // number in its place, here 2, though the anchor stands on a later page than the reference.
    reference.append(QStringLiteral("0"), pageReference);
    reference.append(QStringLiteral(", not on page "), body);
    // A reference to an anchor the report lacks shows "?" and links nowhere.
    QVariantMap unknownReference = body;
    unknownReference.insert(ReportControllerPageReferenceAttribute, QStringLiteral("nowhere"));
    reference.append(QStringLiteral("0"), unknownReference);
    reference.append(QStringLiteral("."), body);
    // A contents entry: a line that opens the page of its anchor.
    auto contentsEntry = ReportTextElement::create(Platform::AttributedString(QStringLiteral("Back to the first chapter"), body));
    // Uses the same key as the reference above, but as a link on the element: the words stay as
    // they are and are looked up further down.
    contentsEntry->addLinkAttributes({{ReportControllerPageReferenceAttribute, QStringLiteral("one")}});

    ReportController controller;
    controller.setStyle(style);
    // The page break splits this into two pages: the first chapter with the reference on one, the
    // second chapter with the contents entry on the other. The links therefore run in both
    // directions.
    controller.setReportElements({heading(QStringLiteral("Chapter One"), 1, QStringLiteral("one")),
                                  ReportTextElement::create(Platform::AttributedString(QStringLiteral("Åse was born in Bergen."), body)),
                                  heading(QStringLiteral("Births"), 2, {}), ReportTextElement::create(reference),
                                  ReportPageBreakElement::create(), heading(QStringLiteral("Chapter Two"), 1, QStringLiteral("two")),
                                  contentsEntry});
    // Two formats for two pages: the first page takes A5, the second A4.
    ReportPDFWriter writer({container(&controller, QStringLiteral("The Nordqvists"))}, {kA5, kA4});
    writer.setPdfInfo_Author(QStringLiteral("Åse Nordqvist"));
    const QByteArray data = writer.generatePDFData();
    ASSERT_FALSE(data.isEmpty()) << writer.errorString().toStdString();

    Platform::PdfDocument pdf(data);
    ASSERT_TRUE(pdf.isLoaded()) << pdf.errorString().toStdString();
    ASSERT_EQ(pdf.pageCount(), 2);
    EXPECT_NEAR(pdf.pageSize(0).width(), 420, 0.5);
    EXPECT_NEAR(pdf.pageSize(0).height(), 595, 0.5);
    EXPECT_NEAR(pdf.pageSize(1).width(), 595, 0.5);
    EXPECT_NEAR(pdf.pageSize(1).height(), 842, 0.5);
    QPdfDocument* document = pdf.qtDocument();
    EXPECT_EQ(document->metaData(QPdfDocument::MetaDataField::Author).toString(), QStringLiteral("Åse Nordqvist"));
    const QString firstPage = document->getAllText(0).text();
    EXPECT_TRUE(firstPage.contains(QStringLiteral("Chapter One"))) << firstPage.toStdString();
    EXPECT_TRUE(document->getAllText(1).text().contains(QStringLiteral("Chapter Two")));

    const QList<ReadBookmark> outline = {{QStringLiteral("The Nordqvists"), 0, 0},
                                         {QStringLiteral("Chapter One"), 1, 0},
                                         {QStringLiteral("Births"), 2, 0},
                                         {QStringLiteral("Chapter Two"), 1, 1}};
    EXPECT_EQ(bookmarksOf(document), outline);
    // One entry for the report and three for headings make 4, so the writer's own list has to
    // include the headings and not just the containers.
    ASSERT_EQ(writer.outline().size(), outline.size());

    // The reference shows the page it opens, and its link lies on its text.
    const qsizetype shown = firstPage.indexOf(QStringLiteral("on page 2, not on page ?."));
    ASSERT_GE(shown, 0) << firstPage.toStdString();
    // "on page " is eight characters long, so shown + 8 is the digit 2, and a selection of one
    // character gives the rectangle of that digit.
    const QRectF number = document->getSelectionAtIndex(0, int(shown + 8), 1).boundingRectangle();
    // The centre of an empty rectangle would say nothing about where the link lies.
    ASSERT_FALSE(number.isEmpty());
    const QList<ReadLink> links = linksOf(data);
    // Three places name an anchor, but "nowhere" does not exist, which leaves the page number and
    // the contents entry.
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links.at(0).page, 0);
    EXPECT_EQ(links.at(0).target, 1);
    // Both rectangles are in points with y down. One point of slack on each side allows for
    // rounding and for the difference between glyph and line bounds.
    EXPECT_TRUE(links.at(0).rect.adjusted(-1, -1, 1, 1).contains(number.center()))
        << links.at(0).rect.x() << "," << links.at(0).rect.y() << " vs " << number.center().x() << "," << number.center().y();
    // The text column is 420 - 2 * 56 = 308 points wide, so a width under 20 means that the link
    // covers the number and not its sentence.
    EXPECT_LT(links.at(0).rect.width(), 20);
    // The contents entry opens the first chapter's page from its whole line.
    const qsizetype entry = document->getAllText(1).text().indexOf(QStringLiteral("Back to"));
    ASSERT_GE(entry, 0);
    const QRectF entryText = document->getSelectionAtIndex(1, int(entry), 7).boundingRectangle();
    EXPECT_EQ(links.at(1).page, 1);
    EXPECT_EQ(links.at(1).target, 0);
    EXPECT_TRUE(links.at(1).rect.adjusted(-1, -1, 1, 1).contains(entryText.center()));
}

TEST(ReportPDFWriterTest, TheDelegateHearsEveryReportAndACheckpointAfterEveryPage)
{
    auto first = reportOfPages({QStringLiteral("One"), QStringLiteral("Two")});
    auto second = reportOfPages({QStringLiteral("Three")});
    ReportPDFWriter writer({container(first.get()), container(second.get())}, {kA5});
    Recorder recorder;
    writer.setReportPDFWriterDelegate(&recorder);
    ASSERT_FALSE(writer.generatePDFData().isEmpty());
    // The total counts reports, not pages. Progress restarts with each report as pages done by
    // pages in it: 1 of 2 is 0.5, 2 of 2 is 1, and the single page of the second report gives 1 at
    // once. No start or finish is sent during layout.
    const QStringList expected = {
        // Laid out first, each report a checkpoint.
        QStringLiteral("checkpoint 0 at 0 of 2"),
        QStringLiteral("checkpoint 1 at 0 of 2"),
        QStringLiteral("start 0"),
        QStringLiteral("checkpoint 0 at 0.5 of 2"),
        QStringLiteral("checkpoint 0 at 1 of 2"),
        QStringLiteral("finish 0"),
        QStringLiteral("start 1"),
        QStringLiteral("checkpoint 1 at 1 of 2"),
        QStringLiteral("finish 1"),
    };
    EXPECT_EQ(recorder.events, expected);
    // Without a title a report has no bookmark.
    EXPECT_TRUE(writer.outline().isEmpty());
}

// Cancels from inside the callback, as a user interface would, at three stages of the run. Each
// case builds new reports and a new writer, so no state carries over.
TEST(ReportPDFWriterTest, ACancelStopsAtTheNextCheckpoint)
{
    struct Case {
        QString cancelAt;
        bool asAction; // sent as the Cancel button sends it
    };
    const Case cases[] = {
        {QStringLiteral("checkpoint 1 at 0 of 2"), false},   // while laying out
        {QStringLiteral("checkpoint 0 at 0.5 of 2"), true},  // after the first page
        {QStringLiteral("checkpoint 1 at 1 of 2"), false},   // after the very last page
    };
    for (const Case& c : cases) {
        auto first = reportOfPages({QStringLiteral("One"), QStringLiteral("Two")});
        auto second = reportOfPages({QStringLiteral("Three")});
        ReportPDFWriter writer({container(first.get(), QStringLiteral("First")), container(second.get(), QStringLiteral("Second"))},
                               {kA5});
        Recorder recorder;
        recorder.atCheckpoint = [&](ReportPDFWriter* sender, const QString& event) {
            if (event != c.cancelAt) return;
            if (c.asAction) {
                // Looks the method up by name at run time and returns false if none takes a
                // QObject pointer, so a changed signature fails here rather than leaving a dead
                // button. Sender and caller share a thread, so the call has run when this returns.
                EXPECT_TRUE(QMetaObject::invokeMethod(sender, "cancelPDFGeneration", Q_ARG(QObject*, nullptr)));
            } else {
                sender->cancelPDFGeneration();
            }
        };
        writer.setReportPDFWriterDelegate(&recorder);
        // Even in the last case, where the final page is already drawn, the caller gets no data.
        EXPECT_TRUE(writer.generatePDFData().isEmpty()) << c.cancelAt.toStdString();
        EXPECT_TRUE(writer.pdfGenerationHasBeenCanceled());
        // A cancel is not an error: empty data with an empty error string and the cancelled flag
        // set is how a caller tells the two apart.
        EXPECT_TRUE(writer.errorString().isEmpty()) << writer.errorString().toStdString();
        EXPECT_TRUE(writer.outline().isEmpty());
        // Nothing after the cancelling checkpoint.
        ASSERT_FALSE(recorder.events.isEmpty());
        // For the last case this also means that "finish 1" is not sent, although its page was
        // complete.
        EXPECT_EQ(recorder.events.last(), c.cancelAt) << recorder.events.join(QStringLiteral(", ")).toStdString();
    }
}

// The counterpart of the cancel test: empty data again, but with an error text and without the
// cancelled flag.
TEST(ReportPDFWriterTest, NothingPrintableToWriteIsAnErrorAndNoData)
{
    auto report = reportOfPages({QStringLiteral("Text")});
    struct Case {
        const char* what;
        QList<ReportPDFContainer> containers;
        QList<ReportPageFormat> formats;
    };
    // The sizes fail in different ways. Comparisons such as NaN <= 0 are false, so a check for
    // positive size has to be written with NaN in mind, and the largest float is finite, so a
    // check for finite values alone would let the continuous page through.
    const QList<Case> cases = {
        {"no reports", {}, {kA5}},
        {"no report controller", {container(nullptr, QStringLiteral("Missing"))}, {kA5}},
        {"no page formats", {container(report.get())}, {}},
        {"a page without size", {container(report.get())}, {ReportPageFormat(QSizeF(0, 0))}},
        {"a page of no finite size", {container(report.get())}, {ReportPageFormat(QSizeF(std::numeric_limits<double>::quiet_NaN(), 500))}},
        {"the continuous page", {container(report.get())}, {ReportPageFormat(QSizeF(420, std::numeric_limits<float>::max()))}},
    };
    for (const Case& c : cases) {
        ReportPDFWriter writer(c.containers, c.formats);
        Recorder recorder;
        writer.setReportPDFWriterDelegate(&recorder);
        EXPECT_TRUE(writer.generatePDFData().isEmpty()) << c.what;
        EXPECT_FALSE(writer.errorString().isEmpty()) << c.what;
        EXPECT_FALSE(writer.pdfGenerationHasBeenCanceled()) << c.what;
        EXPECT_EQ(writer.pageCount(), 0) << c.what;
        // Drawing must not have begun. Layout checkpoints are not ruled out by this.
        EXPECT_FALSE(recorder.events.contains(QStringLiteral("start 0"))) << c.what;
    }
}
