/*
 * Checks PDF loading, rendering, printing and the page view against documents the tests draw
 * themselves. twoPagePdf puts one coloured square on each of two pages, measured in points, so
 * page sizes and pixel positions can be worked out beforehand. Rendered pages are compared at
 * single pixels or, after printing, through boundsOf, which finds a square again. Printing is
 * checked by saving to a PDF and loading that with a second PdfDocument; the view tests hand a
 * document to a PdfView and follow its page and scale. Files go into the test root, and fixed
 * names are overwritten on each call.
 */
#include "MediaFixtures.h"

#include "Platform/Base/Error.h"
#include "Platform/Media/PdfDocument.h"
#include "Platform/Media/PdfView.h"
#include "Platform/UI/PageOutput.h"
#include "Platform/UI/PrintInfo.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfBookmarkModel>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QUrl>

using Platform::PdfDocument;
using Platform::PdfView;

namespace PdfTestHelpers {

// Page 1 is A4 portrait with a red square, page 2 A5 landscape with a blue one.
QString twoPagePdf()
{
    const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("two-pages.pdf"));
    QPdfWriter writer(path);
    // At 72 dots per inch one painter unit is one point, so the square from 100 to 300 has the
    // same numbers on the page and in an image of one pixel per point.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the painter's origin is the corner of the sheet, which the expected
    // positions count from.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRectF(100, 100, 200, 200), Qt::red);
    // Size and orientation have to be set before newPage, as they apply to the page that call
    // begins; page 1 is already under way and keeps A4.
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.newPage();
    painter.fillRect(QRectF(100, 100, 200, 200), Qt::blue);
    // Ending the painter finishes the document, so the returned path names a complete file.
    painter.end();
    return path;
}

// With empty bytes this still creates the file, which is how the empty case differs from the
// missing one.
QString fileWith(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(Testing::testRoot()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers check
// the content.
QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The smallest rectangle holding every pixel of the colour (give or take
// the smoothing of its edges), in the image's pixels.
QRectF boundsOf(const QImage& image, const QColor& colour)
{
    // The edges start inside out, so the first matching pixel sets all four; right is still -1 at
    // the end if nothing matched.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // The three channel differences are added up. Against pure red, (255, 50, 50) is 100
            // away and counts, while (255, 128, 128), halfway to white, is 256 away and does not.
            if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green())
                    + std::abs(pixel.blue() - colour.blue()) > 120)
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    // The last matching pixel is included, so one is added to reach its outer edge: pixels 100 to
    // 299 give 100 to 300, a width of 200.
    return right < 0 ? QRectF() : QRectF(QPointF(left, top), QPointF(right + 1, bottom + 1));
}

} // namespace PdfTestHelpers

using namespace PdfTestHelpers;

TEST(PdfDocumentTest, TwoPagesWithTheirSizesAndPictures)
{
    PdfDocument document;
    ASSERT_TRUE(document.load(twoPagePdf())) << document.errorString().toStdString();
    EXPECT_TRUE(document.errorString().isEmpty());
    ASSERT_EQ(document.pageCount(), 2);
    EXPECT_NEAR(document.pageSize(0).width(), 595, 1);
    EXPECT_NEAR(document.pageSize(0).height(), 842, 1);
    // A5 is 420 × 595 points upright, so across it is as wide as the A4 page.
    EXPECT_NEAR(document.pageSize(1).width(), 595, 1);
    EXPECT_NEAR(document.pageSize(1).height(), 420, 1);
    // An index past either end gives an empty size.
    EXPECT_TRUE(document.pageSize(2).isEmpty());
    EXPECT_TRUE(document.pageSize(-1).isEmpty());

    // At one pixel per point, (200, 200) is the middle of the square and (20, 20) is bare paper.
    const QImage first = document.renderPage(0, QSize(595, 842));
    ASSERT_EQ(first.size(), QSize(595, 842));
    EXPECT_EQ(first.pixelColor(200, 200), QColor(Qt::red));
    EXPECT_EQ(first.pixelColor(20, 20), QColor(Qt::white));
    const QImage second = document.renderPage(1, QSize(595, 420));
    EXPECT_EQ(second.pixelColor(200, 200), QColor(Qt::blue));
    // A page that does not exist and a size with no area both give a null image.
    EXPECT_TRUE(document.renderPage(2, QSize(10, 10)).isNull());
    EXPECT_TRUE(document.renderPage(0, QSize()).isNull());
}

TEST(PdfDocumentTest, FilesThatAreNoDocumentLeaveItEmptyWithAReason)
{
    struct Case {
        const char* name;
        QString path;
    };
    // The truncated case has a valid header and stops inside its first object, so looking at the
    // header alone would not be enough to refuse it.
    const Case cases[] = {
        {"missing", QDir(Testing::testRoot()).filePath(QStringLiteral("missing.pdf"))},
        {"text", fileWith(QStringLiteral("text.pdf"), "these are words, not a document\n")},
        {"truncated", fileWith(QStringLiteral("cut.pdf"), "%PDF-1.4\n1 0 obj\n<< /Type /Catalog")},
        {"empty", fileWith(QStringLiteral("empty.pdf"), QByteArray())},
        {"folder", Testing::testRoot()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfDocument document;
        // A good document goes in first, so each failed load also has to clear what was there
        // before: pages, loaded state and pictures.
        ASSERT_TRUE(document.load(twoPagePdf()));
        EXPECT_FALSE(document.load(c.path));
        EXPECT_FALSE(document.isLoaded());
        EXPECT_FALSE(document.errorString().isEmpty());
        EXPECT_EQ(document.pageCount(), 0);
        EXPECT_TRUE(document.renderPage(0, QSize(10, 10)).isNull());
    }
}

TEST(PdfDocumentTest, DataLoadsAsAFileDoesAndDamagedDataIsRefused)
{
    const QByteArray good = contentsOf(twoPagePdf());
    // Guards the rest of the test: contentsOf returns nothing if the file could not be read.
    ASSERT_TRUE(good.startsWith("%PDF"));
    PdfDocument document(good);
    ASSERT_TRUE(document.isLoaded()) << document.errorString().toStdString();
    // Data has no file behind it, so there is no path to report.
    EXPECT_TRUE(document.path().isEmpty());
    ASSERT_EQ(document.pageCount(), 2);
    EXPECT_NEAR(document.pageSize(1).width(), 595, 1);
    EXPECT_NEAR(document.pageSize(1).height(), 420, 1);
    EXPECT_EQ(document.renderPage(0, QSize(595, 842)).pixelColor(200, 200), QColor(Qt::red));

    // What is loaded later replaces it, whatever came before.
    struct Case {
        const char* name;
        QByteArray data;
    };
    // Two of the cases start as a real document does and break off later, the others never look
    // like one.
    const Case cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("these are words, not a document\n")},
        {"header only", QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog")},
        {"first bytes of a document", good.left(300)},
        {"a picture", QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded anew for each case, so every refusal has a good document to clear away.
        ASSERT_TRUE(document.loadData(good));
        EXPECT_FALSE(document.loadData(c.data));
        EXPECT_FALSE(document.isLoaded());
        // With no path to name, the reason has to speak of data instead.
        EXPECT_TRUE(document.errorString().contains(QStringLiteral("data"))) << document.errorString().toStdString();
        EXPECT_EQ(document.pageCount(), 0);
        EXPECT_TRUE(document.renderPage(0, QSize(10, 10)).isNull());
        // The constructor has no result to return, so a refusal shows only in the state: not
        // loaded and no pages.
        PdfDocument made(c.data);
        EXPECT_FALSE(made.isLoaded());
        EXPECT_EQ(made.pageCount(), 0);
    }
    // A file loads again after data.
    EXPECT_TRUE(document.load(twoPagePdf()));
    EXPECT_EQ(document.pageCount(), 2);
}

TEST(PdfDocumentTest, OutlineWrittenByPageOutputReadsBackInQtsBookmarkModel)
{
    // The callback draws one page per call and counts pages from 0, so only the middle of the
    // three is blue.
    Platform::PageOutput output(3, QSizeF(300, 200), [](Platform::GraphicsContext& context, int page, const QRectF&) {
        context.painter()->fillRect(QRectF(10, 10, 50, 50), page == 1 ? Qt::blue : Qt::red);
    });
    // The arguments after the title are the page and then the depth. Each entry deeper than the
    // one before becomes its child, so Enkel (2) lies under Kinder (1), which lies under Familie
    // (0); Register goes back to the top.
    output.addBookmark(QStringLiteral("Vorwort"), 0);
    output.addBookmark(QStringLiteral("Familie Ødegård"), 1, 0, true);
    output.addBookmark(QStringLiteral("Kinder — 子供"), 2, 1);
    output.addBookmark(QStringLiteral("Enkel"), 2, 2);
    output.addBookmark(QStringLiteral("Register"), 2, 0);
    Platform::Error error;
    PdfDocument document(output.pdfData(&error));
    ASSERT_FALSE(error) << error.description().toStdString();
    ASSERT_EQ(document.pageCount(), 3) << document.errorString().toStdString();

    QPdfBookmarkModel model;
    // The model is Qt's own and reads the underlying QPdfDocument, so the outline is checked by a
    // reader independent of the code that wrote it.
    model.setDocument(document.qtDocument());
    QStringList read;
    // A std::function, because the lambda calls itself by name. It lists a parent before its
    // children, which gives the entries back in the order they were added.
    const std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < model.rowCount(parent); ++row) {
            const QModelIndex index = model.index(row, 0, parent);
            read << QStringLiteral("%1|%2|%3")
                        .arg(model.data(index, int(QPdfBookmarkModel::Role::Title)).toString())
                        .arg(model.data(index, int(QPdfBookmarkModel::Role::Level)).toInt())
                        .arg(model.data(index, int(QPdfBookmarkModel::Role::Page)).toInt());
            walk(index);
        }
    };
    walk(QModelIndex());
    EXPECT_EQ(read, (QStringList{QStringLiteral("Vorwort|0|0"), QStringLiteral("Familie Ødegård|0|1"),
                                 QStringLiteral("Kinder — 子供|1|2"), QStringLiteral("Enkel|2|2"),
                                 QStringLiteral("Register|0|2")}));
}

TEST(PdfDocumentTest, PrintedPagesAreTurnedToThePaperScaledAndCentred)
{
    // Page 1 is A4 upright with a red square at (100, 100, 200, 200) from
    // its top left, page 2 A5 across with a blue one. The sheet's margins
    // leave 451 × 662 points at (72, 90) upright, 698 × 415 across.
    // Expected squares in sheet points (left, top, right, bottom); a page
    // turned lies with its top to the sheet's left.
    struct Case {
        const char* name;
        Platform::PaperOrientation paper;
        bool autoRotate;
        QRectF red, blue;
    };
    // Takes the four edges, where QRectF's own constructor with four numbers takes a width and a
    // height.
    const auto box = [](qreal l, qreal t, qreal r, qreal b) { return QRectF(QPointF(l, t), QPointF(r, b)); };
    // Page 1 on upright paper: 451 / 595 = 0.758 is the smaller ratio, so the page becomes 451 ×
    // 638 and is moved down by half of the 24 points left over. The square's left edge is 72 +
    // 75.8 = 147.8, its top 90 + 11.9 + 75.8 = 177.7. For the turned page 2 the scale is 1.074 and
    // the page's own y runs to the right: 72 + 107.4 = 179.4.
    const Case cases[] = {
        // Page 2 turned: 420 × 595 scaled by 451 / 420 and centred upright.
        {"upright paper, turned", Platform::PaperOrientation::Portrait, true, box(147.8, 177.69, 299.39, 329.28),
         box(179.38, 418.32, 394.14, 633.08)},
        // Page 2 as it is: 595 wide scaled to 451, centred from the top.
        {"upright paper, not turned", Platform::PaperOrientation::Portrait, false, box(147.8, 177.69, 299.39, 329.28),
         box(147.8, 337.62, 299.39, 489.22)},
        // Page 1 turned onto the wide sheet, 415 high; page 2 as it is.
        {"paper across, turned", Platform::PaperOrientation::Landscape, true, box(197.11, 295.76, 336.61, 435.25),
         box(225.85, 188.81, 423.47, 386.43)},
    };
    PdfDocument document;
    ASSERT_TRUE(document.load(twoPagePdf()));
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::PrintInfo info;
        info.setPaperName(QStringLiteral("iso-a4"));
        info.setOrientation(c.paper);
        // Each case gets its own file name, so a print that wrote nothing cannot pass on the
        // result of the case before.
        const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("printed-%1.pdf").arg(++n));
        // Save together with a file URL sends the pages into that PDF, which is then loaded back.
        info.setJobDisposition(Platform::PrintJobDisposition::Save);
        info.setJobSavingURL(QUrl::fromLocalFile(path));

        Platform::Error error;
        ASSERT_TRUE(document.printWithInfo(info, c.autoRotate, nullptr, &error)) << error.description().toStdString();
        PdfDocument printed;
        ASSERT_TRUE(printed.load(path)) << printed.errorString().toStdString();
        ASSERT_EQ(printed.pageCount(), 2);
        const QSizeF sheet = info.paperSize();
        for (int page = 0; page < 2; ++page) {
            EXPECT_NEAR(printed.pageSize(page).width(), sheet.width(), 1);
            EXPECT_NEAR(printed.pageSize(page).height(), sheet.height(), 1);
        }
        // One pixel per point.
        const QSize pixels = sheet.toSize();
        const QRectF red = boundsOf(printed.renderPage(0, pixels), Qt::red);
        const QRectF blue = boundsOf(printed.renderPage(1, pixels), Qt::blue);
        for (const auto& [found, expected] : {std::pair{red, c.red}, std::pair{blue, c.blue}}) {
            // The tolerance covers edges that fall between whole pixels and the rounding of the
            // sheet's size.
            EXPECT_NEAR(found.left(), expected.left(), 1.5);
            EXPECT_NEAR(found.top(), expected.top(), 1.5);
            EXPECT_NEAR(found.right(), expected.right(), 1.5);
            EXPECT_NEAR(found.bottom(), expected.bottom(), 1.5);
        }
    }
}

TEST(PdfDocumentTest, PrintingNeedsPagesAndAPanelAnswer)
{
    Platform::PrintInfo info;
    const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("never.pdf"));

    // Nothing loaded: a clear error, no file.
    PdfDocument empty(QByteArray("not a document"));
    info.setJobDisposition(Platform::PrintJobDisposition::Save);
    info.setJobSavingURL(QUrl::fromLocalFile(path));
    Platform::Error error;
    EXPECT_FALSE(empty.printWithInfo(info, true, nullptr, &error));
    EXPECT_EQ(error.domain(), Platform::PdfDocumentErrorDomain);
    EXPECT_EQ(error.code(), Platform::PdfDocumentNoPagesError);
    EXPECT_FALSE(error.localizedDescription().isEmpty());

    // A job for the printer asks the panel, which the scripted answerer
    // answers with Cancel.
    PdfDocument document;
    ASSERT_TRUE(document.load(twoPagePdf()));
    info.setJobDisposition(Platform::PrintJobDisposition::Spool);
    auto* answerer = Platform::ScriptedAnswerer::current();
    ASSERT_NE(answerer, nullptr);
    // The same error object is passed again, so the earlier no-pages error has to be replaced by
    // the cancellation.
    EXPECT_FALSE(document.printWithInfo(info, true, nullptr, &error));
    EXPECT_EQ(error, Platform::userCancelledError());
    ASSERT_FALSE(answerer->shownPanels().isEmpty());
    EXPECT_EQ(answerer->shownPanels().last().kind, QStringLiteral("print"));
    // The panel is given the file's name without its folder as the title of the job.
    EXPECT_EQ(answerer->shownPanels().last().message, QStringLiteral("two-pages.pdf"));
    // Covers both attempts, as the saving URL was still set during the second.
    EXPECT_FALSE(QFile::exists(path));
}

TEST(PdfViewTest, PagesTurnWithinTheDocument)
{
    PdfView view(QRectF(0, 0, 300, 400));
    // Made with new and not deleted here: setDocument makes the view its parent, and the view's
    // destruction takes it along.
    auto* document = new PdfDocument;
    ASSERT_TRUE(document->load(twoPagePdf()));
    // Connected before setDocument, so the first page shown by that call is in the log as well.
    auto pages = MediaFixtures::record(&view, &PdfView::pageChanged);
    view.setDocument(document);
    EXPECT_EQ(document->parent(), &view); // the view keeps it
    EXPECT_EQ(view.pageCount(), 2);
    EXPECT_EQ(view.currentPage(), 0);

    view.goToPreviousPage(); // on the first page: stays
    EXPECT_EQ(view.currentPage(), 0);
    view.goToNextPage();
    EXPECT_EQ(view.currentPage(), 1);
    view.goToNextPage(); // on the last page: stays
    EXPECT_EQ(view.currentPage(), 1);
    EXPECT_FALSE(view.canGoToNextPage());
    view.goToPreviousPage();
    EXPECT_EQ(view.currentPage(), 0);
    // A page outside the document is ignored and not moved to the nearest one, which would have
    // been page 1.
    view.goToPage(7);
    EXPECT_EQ(view.currentPage(), 0);
    QList<int> seen;
    for (const auto& args : *pages) seen.append(std::get<0>(args));
    // The 0 comes from setDocument, the 1 from going forward and the last 0 from going back. The
    // calls that stayed on their page emitted nothing.
    EXPECT_EQ(seen, QList<int>({0, 1, 0}));

    // A new document starts on its first page.
    view.goToNextPage();
    auto* again = new PdfDocument;
    ASSERT_TRUE(again->load(twoPagePdf()));
    view.setDocument(again);
    EXPECT_EQ(view.currentPage(), 0);
}

TEST(PdfViewTest, AutoScaleFitsThePageAndZoomStepsFromThere)
{
    PdfView view(QRectF(0, 0, 300, 400));
    view.show();
    auto* document = new PdfDocument;
    ASSERT_TRUE(document->load(twoPagePdf()));
    view.setDocument(document);
    ASSERT_TRUE(view.autoScales());

    // The page fits the view and shows (pages render in the background).
    const auto showsRed = [&view] {
        const QImage shown = view.grab().toImage();
        for (int y = 0; y < shown.height(); y += 4)
            for (int x = 0; x < shown.width(); x += 4)
                if (shown.pixelColor(x, y) == QColor(Qt::red)) return true;
        return false;
    };
    // The view is grabbed again on each round while events run in between, which lets the finished
    // rendering arrive.
    EXPECT_TRUE(MediaFixtures::waitUntil(showsRed, 5000));
    const qreal fit = view.scaleFactor();
    EXPECT_GT(fit, 0.2);
    EXPECT_LT(fit, 0.6); // an A4 page fits a 300 × 400 view well below its size

    // Growing the view grows the fitting scale, and back.
    view.setFrameSize(QSizeF(600, 800));
    // Lets any layout work queued by the resize run before the scale is read.
    QCoreApplication::processEvents();
    EXPECT_GT(view.scaleFactor(), fit * 1.5);
    view.setFrameSize(QSizeF(300, 400));
    QCoreApplication::processEvents();
    EXPECT_NEAR(view.scaleFactor(), fit, fit * 0.01);

    // Read again because the steps below are compared to within a millionth, while the check above
    // allows a difference of one percent.
    const qreal shownFit = view.scaleFactor();
    // One step is a factor of √2 and ends automatic scaling. The two steps out that follow go from
    // fit × √2 through fit to fit / √2.
    view.zoomIn();
    EXPECT_FALSE(view.autoScales());
    EXPECT_NEAR(view.scaleFactor(), shownFit * M_SQRT2, 1e-6);
    view.zoomOut();
    view.zoomOut();
    EXPECT_NEAR(view.scaleFactor(), shownFit / M_SQRT2, 1e-6);

    // Forty steps would change the scale by 2 to the power of 20, far past either limit. The exact
    // comparison shows that the last step lands on the limit itself.
    for (int i = 0; i < 40; ++i) view.zoomOut();
    EXPECT_EQ(view.scaleFactor(), PdfView::minimumScale);
    EXPECT_FALSE(view.canZoomOut());
    for (int i = 0; i < 40; ++i) view.zoomIn();
    EXPECT_EQ(view.scaleFactor(), PdfView::maximumScale);
    EXPECT_FALSE(view.canZoomIn());

    // Switching automatic scaling back on drops the zoomed scale and returns to the fitting one.
    view.setAutoScales(true);
    EXPECT_NEAR(view.scaleFactor(), shownFit, 1e-6);
}

TEST(PdfViewTest, WithoutADocumentCommandsDoNothing)
{
    PdfView view(QRectF(0, 0, 300, 400));
    auto* broken = new PdfDocument;
    EXPECT_FALSE(broken->load(QDir(Testing::testRoot()).filePath(QStringLiteral("missing.pdf"))));
    // A null document and one that failed to load have to behave alike. The cast gives both
    // entries the same type, which the braced list needs.
    for (PdfDocument* document : {static_cast<PdfDocument*>(nullptr), broken}) {
        view.setDocument(document);
        EXPECT_EQ(view.pageCount(), 0);
        view.goToNextPage();
        view.zoomIn();
        EXPECT_EQ(view.currentPage(), 0);
        // zoomIn had nothing to scale, so it must not have ended automatic scaling as it does with
        // a document.
        EXPECT_TRUE(view.autoScales());
        EXPECT_FALSE(view.canZoomIn());
        EXPECT_FALSE(view.canZoomOut());
    }
}
