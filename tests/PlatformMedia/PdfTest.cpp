#include "MediaFixtures.h"

#include "Platform/Media/PdfDocument.h"
#include "Platform/Media/PdfView.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

using Platform::PdfDocument;
using Platform::PdfView;

namespace PdfTestHelpers {

// Page 1 is A4 portrait with a red square, page 2 A5 landscape with a blue one.
QString twoPagePdf()
{
    const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("two-pages.pdf"));
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    painter.fillRect(QRectF(100, 100, 200, 200), Qt::red);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageOrientation(QPageLayout::Landscape);
    writer.newPage();
    painter.fillRect(QRectF(100, 100, 200, 200), Qt::blue);
    painter.end();
    return path;
}

QString fileWith(const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(Testing::testRoot()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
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
    EXPECT_NEAR(document.pageSize(1).width(), 595, 1);
    EXPECT_NEAR(document.pageSize(1).height(), 420, 1);
    EXPECT_TRUE(document.pageSize(2).isEmpty());
    EXPECT_TRUE(document.pageSize(-1).isEmpty());

    const QImage first = document.renderPage(0, QSize(595, 842));
    ASSERT_EQ(first.size(), QSize(595, 842));
    EXPECT_EQ(first.pixelColor(200, 200), QColor(Qt::red));
    EXPECT_EQ(first.pixelColor(20, 20), QColor(Qt::white));
    const QImage second = document.renderPage(1, QSize(595, 420));
    EXPECT_EQ(second.pixelColor(200, 200), QColor(Qt::blue));
    EXPECT_TRUE(document.renderPage(2, QSize(10, 10)).isNull());
    EXPECT_TRUE(document.renderPage(0, QSize()).isNull());
}

TEST(PdfDocumentTest, FilesThatAreNoDocumentLeaveItEmptyWithAReason)
{
    struct Case {
        const char* name;
        QString path;
    };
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
        ASSERT_TRUE(document.load(twoPagePdf()));
        EXPECT_FALSE(document.load(c.path));
        EXPECT_FALSE(document.isLoaded());
        EXPECT_FALSE(document.errorString().isEmpty());
        EXPECT_EQ(document.pageCount(), 0);
        EXPECT_TRUE(document.renderPage(0, QSize(10, 10)).isNull());
    }
}

TEST(PdfViewTest, PagesTurnWithinTheDocument)
{
    PdfView view(QRectF(0, 0, 300, 400));
    auto* document = new PdfDocument;
    ASSERT_TRUE(document->load(twoPagePdf()));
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
    view.goToPage(7);
    EXPECT_EQ(view.currentPage(), 0);
    QList<int> seen;
    for (const auto& args : *pages) seen.append(std::get<0>(args));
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
    EXPECT_TRUE(MediaFixtures::waitUntil(showsRed, 5000));
    const qreal fit = view.scaleFactor();
    EXPECT_GT(fit, 0.2);
    EXPECT_LT(fit, 0.6); // an A4 page fits a 300 × 400 view well below its size

    // Growing the view grows the fitting scale, and back.
    view.setFrameSize(QSizeF(600, 800));
    QCoreApplication::processEvents();
    EXPECT_GT(view.scaleFactor(), fit * 1.5);
    view.setFrameSize(QSizeF(300, 400));
    QCoreApplication::processEvents();
    EXPECT_NEAR(view.scaleFactor(), fit, fit * 0.01);

    const qreal shownFit = view.scaleFactor();
    view.zoomIn();
    EXPECT_FALSE(view.autoScales());
    EXPECT_NEAR(view.scaleFactor(), shownFit * M_SQRT2, 1e-6);
    view.zoomOut();
    view.zoomOut();
    EXPECT_NEAR(view.scaleFactor(), shownFit / M_SQRT2, 1e-6);

    for (int i = 0; i < 40; ++i) view.zoomOut();
    EXPECT_EQ(view.scaleFactor(), PdfView::minimumScale);
    EXPECT_FALSE(view.canZoomOut());
    for (int i = 0; i < 40; ++i) view.zoomIn();
    EXPECT_EQ(view.scaleFactor(), PdfView::maximumScale);
    EXPECT_FALSE(view.canZoomIn());

    view.setAutoScales(true);
    EXPECT_NEAR(view.scaleFactor(), shownFit, 1e-6);
}

TEST(PdfViewTest, WithoutADocumentCommandsDoNothing)
{
    PdfView view(QRectF(0, 0, 300, 400));
    auto* broken = new PdfDocument;
    EXPECT_FALSE(broken->load(QDir(Testing::testRoot()).filePath(QStringLiteral("missing.pdf"))));
    for (PdfDocument* document : {static_cast<PdfDocument*>(nullptr), broken}) {
        view.setDocument(document);
        EXPECT_EQ(view.pageCount(), 0);
        view.goToNextPage();
        view.zoomIn();
        EXPECT_EQ(view.currentPage(), 0);
        EXPECT_TRUE(view.autoScales());
        EXPECT_FALSE(view.canZoomIn());
        EXPECT_FALSE(view.canZoomOut());
    }
}
