/*
 * Checks chart printing and export by producing real output, then reading back PDF bytes, image
 * pixels and files. A chart of known bounds goes into a container, which a printer turns into
 * pages or a PDF and a bitmap saver turns into a PNG. Save panels and alerts are answered by a
 * shared scripted answerer, so each expectation has to be set before the call that opens the panel
 * or alert. Panel results are looked at after Testing::advance(), and the objects that ran a panel
 * are gone only after deferred deletes are delivered.
 */
#include "Classes/FunctionPanes/Charts/DiagramBitmapRendererSaveAsPNG.h"
#include "Classes/FunctionPanes/Charts/DiagramPrinter.h"

#include "Classes/Application/MainWindow.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramTextObject.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Panels.h"
#include "Platform/UI/ScriptedAnswerer.h"
#include "Platform/UI/TextField.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>

namespace DiagramPrinterTestFile {

using Platform::Error;
using Platform::PrintInfo;
using Platform::Ref;

// Page count and page sizes read from PDF bytes (the page dictionaries are
// plain text; only the content streams are compressed).
struct PdfFacts {
    // Pages and sizes come from separate searches, so a test that indexes the sizes first has to
    // make sure there are some.
    int pages = 0;
    QList<QSizeF> sizes;
};

// Latin-1 maps each byte to one character, so the compressed binary parts pass through the
// conversion without disturbing the searches.
PdfFacts pdfFacts(const QByteArray& pdf)
{
    PdfFacts facts;
    const QString text = QString::fromLatin1(pdf);
    // The lookahead keeps the page tree's "/Type /Pages" and longer names from being counted, so
    // only single page dictionaries match.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    for (auto it = page.globalMatch(text); it.hasNext(); it.next()) ++facts.pages;
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s*\\]"));
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // A MediaBox holds two corners, not an origin and a size. [0 0 600 800] gives 600 x 800,
        // and a box that starts elsewhere still gives its true extent.
        facts.sizes << QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(), m.captured(4).toDouble() - m.captured(2).toDouble());
    }
    return facts;
}

// A 600 x 800 sheet with 50-point margins: 500 x 700 printable.
PrintInfo sheet(qreal scaling = 1)
{
    PrintInfo info;
    info.setOrientation(Platform::PaperOrientation::Portrait);
    info.setPaperSize(QSizeF(600, 800));
    info.setLeftMargin(50);
    info.setRightMargin(50);
    info.setTopMargin(50);
    info.setBottomMargin(50);
    // The factor changes how much of the chart a page holds, not the printable area: at 0.5 the
    // 500 x 700 points take in 1000 x 1400 of the chart.
    info.setScalingFactor(scaling);
    return info;
}

// A chart whose objects cover exactly `bounds` (a text frame at each corner).
Ref<DiagramObjectsContainer> chartCovering(const QRectF& bounds)
{
    // Two opposite corners are enough to span the rectangle. For 100 x 50 at the origin, A covers
    // 0 to 20 both ways and B runs from (80, 30) to (100, 50). The bounds have to be at least 20 x
    // 20, or the frames would reach beyond them.
    Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    container->addDiagramObject(DiagramTextObject::textObject(QStringLiteral("A"), QRectF(bounds.topLeft(), QSizeF(20, 20))).get());
    container->addDiagramObject(
        DiagramTextObject::textObject(QStringLiteral("B"), QRectF(bounds.bottomRight() - QPointF(20, 20), QSizeF(20, 20))).get());
    return container;
}

int dpiOf(const QImage& image)
{
    // An image keeps whole dots per metre, so the way back is inexact and needs rounding: 72 dpi
    // is stored as 2835, which gives 72.009, and 144 as 5669, which gives 143.99.
    return int(std::lround(image.dotsPerMeterX() * 0.0254));
}

class DiagramPrinterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test goes on to
        // write files without a folder.
        ASSERT_TRUE(folder.isValid());
        // A panel or alert that no test has scripted fails the test by this handler, so tests that
        // expect no dialog need no check of their own.
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }
    void TearDown() override
    {
        // Gives outstanding panel answers time to run first. An expectation still pending after
        // that means a panel or alert never appeared, and the test fails.
        Testing::advance(0.1);
        EXPECT_EQ(Testing::answerer().pendingExpectations(), 0);
    }
    QString file(const QString& name) const { return folder.filePath(name); }
    // googletest builds a new fixture object for each test, so each one starts with an empty
    // folder, which is removed along with the fixture.
    QTemporaryDir folder;
};

TEST_F(DiagramPrinterTest, PageRangeAndPageRectsFollowTheContainersPagesAndScaling)
{
    struct Case {
        const char* name;
        QRectF chart;
        bool multiple;
        qreal scaling;
        int pages;
        QList<QRectF> rects; // pages 1, 2, ... as far as listed
    };
    // Tiled page counts round up in each direction: 1200 / 500 needs 3 columns and 1000 / 700
    // needs 2 rows, so 6 pages. At half scale it is 1200 / 1000 and 1000 / 1400, so 2 columns and
    // 1 row. The fourth rectangle of the tiled case is the one that shows a new row starting below
    // the first.
    const QList<Case> cases = {
        // One page shrunk to fit: factor min(500/1000, 700/350) = 0.5.
        {"single page shrunk", QRectF(0, 0, 1000, 350), false, 1, 1, {QRectF(0, 0, 500, 700)}},
        // One page never enlarged: the page covers 500 x 700 of the chart.
        {"single page small", QRectF(-100, -40, 200, 80), false, 1, 1, {QRectF(0, 0, 500, 700)}},
        // Tiles of 500 x 700 from the top left, rows from the top.
        {"tiled", QRectF(0, 0, 1200, 1000), true, 1, 6,
         {QRectF(0, 0, 500, 700), QRectF(500, 0, 500, 700), QRectF(1000, 0, 500, 700), QRectF(0, 700, 500, 700)}},
        // At half scale a page covers 1000 x 1400 of the chart and prints at page size.
        {"tiled at half scale", QRectF(0, 0, 1200, 1000), true, 0.5, 2, {QRectF(0, 0, 500, 700), QRectF(500, 0, 500, 700)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<DiagramObjectsContainer> container = chartCovering(c.chart);
        // Paper, margins and the paging mode are set before the printer is made, so it is built on
        // the final page layout.
        container->setPrintInfo(sheet(c.scaling));
        container->setPrintToMultiplePages(c.multiple);
        DiagramPrinter printer(container.get());
        int first = 0, last = 0;
        EXPECT_TRUE(printer.knowsPageRange(&first, &last));
        EXPECT_EQ(first, 1);
        EXPECT_EQ(last, c.pages);
        for (int i = 0; i < c.rects.size(); ++i) {
            // Pages are numbered from 1, as knowsPageRange() reports them, while the list counts
            // from 0.
            const QRectF rect = printer.rectForPage(i + 1);
            EXPECT_NEAR(rect.x(), c.rects[i].x(), 1e-6) << "page " << i + 1;
            EXPECT_NEAR(rect.y(), c.rects[i].y(), 1e-6) << "page " << i + 1;
            EXPECT_NEAR(rect.width(), c.rects[i].width(), 1e-6) << "page " << i + 1;
            EXPECT_NEAR(rect.height(), c.rects[i].height(), 1e-6) << "page " << i + 1;
        }
        // The view has to be as large as all its pages together, since the page rectangles are
        // areas of this one view.
        EXPECT_EQ(printer.frame().size(), container->boundsForAllPages().size());
    }
}

TEST_F(DiagramPrinterTest, PrintedPagesAreTheSheetsAndTheChartIsUpright)
{
    Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    // A thick line near the chart's top and nothing below it.
    Ref<DiagramLineObject> line = DiagramLineObject::lineFromPoint(QPointF(0, 380), QPointF(400, 380));
    QVariantMap style = line->style();
    style.insert(QStringLiteral("lineWidth"), 8);
    line->setStyle(style);
    container->addDiagramObject(line.get());
    // The empty text carries no ink but stretches the chart down to y = 0. Without it the chart
    // would be little more than the line, and centring would put the line in the middle, where a
    // mirrored drawing looks the same.
    container->addDiagramObject(DiagramTextObject::textObject(QString(), QRectF(0, 0, 400, 10)).get());
    container->setPrintInfo(sheet());
    DiagramPrinter printer(container.get());
    Error error;
    std::optional<Platform::PageOutput> output = printer.pageOutputForPrintInfo(sheet(), &error);
    ASSERT_TRUE(output.has_value()) << error.localizedDescription().toStdString();
    const PdfFacts facts = pdfFacts(output->pdfData(&error));
    EXPECT_EQ(facts.pages, 1);
    ASSERT_FALSE(facts.sizes.isEmpty());
    EXPECT_EQ(facts.sizes[0], QSizeF(600, 800));

    // The chart (400 x 390) fits unscaled, centred in the printable area:
    // its top is 155 points below the sheet's top, so the line is there.
    const QImage page = output->image(0, 1, &error);
    ASSERT_FALSE(page.isNull());
    auto darkInRow = [&page](int y) {
        int dark = 0;
        for (int x = 0; x < page.width(); ++x)
            if (qGray(page.pixel(x, y)) < 160) ++dark;
        return dark;
    };
    const int lineRow = 50 + (700 - 390) / 2 + 10; // sheet top margin + centring + 10 below the chart's top
    EXPECT_GT(darkInRow(lineRow), 300);
    EXPECT_EQ(darkInRow(800 - lineRow), 0); // not mirrored to the bottom

    // The view itself draws the same: its page is 500 x 700, the chart centred in it.
    EXPECT_EQ(printer.frame().size(), QSizeF(500, 700));
    const QImage view = printer.grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto darkInViewRow = [&view](int y) {
        int dark = 0;
        for (int x = 0; x < view.width(); ++x)
            if (qGray(view.pixel(x, y)) < 160) ++dark;
        return dark;
    };
    // A grab has more pixels than points on a high density screen, so rows and counts are scaled.
    // At a ratio of 2, row 165 becomes 330 and at least 600 dark pixels are expected.
    const qreal ratio = view.devicePixelRatio();
    const int viewLineRow = (700 - 390) / 2 + 10;
    EXPECT_GT(darkInViewRow(int(viewLineRow * ratio)), int(300 * ratio));
    EXPECT_EQ(darkInViewRow(int((700 - viewLineRow) * ratio)), 0);
}

TEST_F(DiagramPrinterTest, PDFIsOnePageOfTheChartWithItsMarginAndStaysWithinTheFormatsLimit)
{
    struct Case {
        const char* name;
        QRectF chart;
        QSizeF page;
    };
    // The PDF page is the chart plus 10 points on each side: 300 x 120 becomes 320 x 140. The wide
    // chart would need 28800 x 1020, so it is halved to 14400 x 510, both sides by the same
    // factor.
    const QList<Case> cases = {
        {"small chart", QRectF(-150, -60, 300, 120), QSizeF(320, 140)},
        {"beyond the limit", QRectF(0, 0, 28780, 1000), QSizeF(14400, 510)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<DiagramObjectsContainer> container = chartCovering(c.chart);
        container->setPrintInfo(sheet());
        // Tiling is switched on to show that the PDF ignores it: the wide chart would fill many
        // sheets but still has to come out as one page.
        container->setPrintToMultiplePages(true);
        DiagramPrinter printer(container.get());
        Error error;
        const PdfFacts facts = pdfFacts(printer.pdfData(&error));
        EXPECT_EQ(facts.pages, 1);
        ASSERT_EQ(facts.sizes.size(), 1);
        EXPECT_NEAR(facts.sizes[0].width(), c.page.width(), 1);
        EXPECT_NEAR(facts.sizes[0].height(), c.page.height(), 1);
        // The writing state has to be over once pdfData() returns, or later drawing of the same
        // view would still be treated as PDF output.
        EXPECT_FALSE(printer.isWritingPDF());
    }
    // An empty chart is its margin.
    DiagramPrinter empty(DiagramObjectsContainer::container().get());
    const PdfFacts facts = pdfFacts(empty.pdfData());
    ASSERT_EQ(facts.sizes.size(), 1);
    EXPECT_EQ(facts.sizes[0], QSizeF(20, 20));
}

TEST_F(DiagramPrinterTest, SaveAsPDFWritesTheChosenFileAndReportsAFailedWrite)
{
    Ref<DiagramObjectsContainer> container = chartCovering(QRectF(0, 0, 200, 100));
    const QString path = file(QStringLiteral("Anna.pdf"));
    Testing::answerer().expectSavePanel(path);
    auto* printer = new DiagramPrinter(container.get());
    // The printer manages its own life after the panel, so the test holds only a QPointer, which
    // turns null when the object is deleted.
    QPointer<DiagramPrinter> alive(printer);
    printer->saveAsPDFWithWindowForSheets(nullptr, QStringLiteral("Anna"));
    const QList<Platform::ScriptedAnswerer::PanelRecord> panels = Testing::answerer().shownPanels();
    ASSERT_FALSE(panels.isEmpty());
    // The extension is added to the proposed name here, while the chosen path is used as the panel
    // returns it.
    EXPECT_EQ(panels.last().nameFieldStringValue, QStringLiteral("Anna.pdf"));
    EXPECT_EQ(panels.last().allowedFileTypes, QStringList{QStringLiteral("pdf")});
    Testing::advance(0.1);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    EXPECT_EQ(pdfFacts(bytes).pages, 1);
    // deleteLater() takes effect only when such events are delivered, which plain event processing
    // may put off. Sending them explicitly makes the next check certain.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull()); // gone once its panel ended

    // A name that already ends in "pdf" is kept; a folder that is not there fails, with the reason shown.
    Testing::answerer().expectSavePanel(file(QStringLiteral("missing/Tree.pdf")));
    // The alert is scripted up front as well, since the failed write raises it during the advance
    // below and an unscripted alert would fail the test.
    Testing::answerer().expectAlert(Platform::ModalResponseOK, Platform::localizedString(QStringLiteral("_DiagramOutput_WriteFailedMessage")));
    (new DiagramPrinter(container.get()))->saveAsPDFWithWindowForSheets(nullptr, QStringLiteral("Tree.pdf"));
    EXPECT_EQ(Testing::answerer().shownPanels().last().nameFieldStringValue, QStringLiteral("Tree.pdf"));
    Testing::advance(0.1);
    const auto alerts = Testing::answerer().shownAlerts();
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_FALSE(alerts.last().informativeText.isEmpty());
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("missing/Tree.pdf"))));

    // Cancel writes nothing.
    Testing::answerer().expectSavePanel(QString());
    (new DiagramPrinter(container.get()))->saveAsPDFWithWindowForSheets(nullptr, QStringLiteral("Other"));
    Testing::advance(0.1);
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("Other.pdf"))));
}

TEST_F(DiagramPrinterTest, ResolutionTextGivesTheScalingFactorAndTheFilesDPI)
{
    struct Case {
        const char* text;
        float factor;
        int dpi;
    };
    // Text that is empty, not a number or not above zero falls back to 72 dpi and a factor of 1.
    // Otherwise the factor is the value divided by 72. A fraction counts in the factor but is cut
    // off in the file: 100.5 scales by 1.3958 and is recorded as 100 dpi.
    const QList<Case> cases = {
        {"", 1.0f, 72},     {"0", 1.0f, 72},   {"-30", 1.0f, 72}, {"many", 1.0f, 72},
        {"72", 1.0f, 72},   {"144", 2.0f, 144}, {"100.5", float(100.5 / 72), 100},
    };
    Ref<DiagramObjectsContainer> container = chartCovering(QRectF(0, 0, 100, 50));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_FLOAT_EQ(DiagramBitmapRendererSaveAsPNG::scalingFactorForResolutionText(QLatin1String(c.text)), c.factor);
        DiagramBitmapRendererSaveAsPNG saver(container.get());
        // Cases with the same dpi share a file name, so the later ones also write over an existing
        // file.
        const QString path = file(QStringLiteral("dpi-%1.png").arg(c.dpi));
        ASSERT_TRUE(saver.finishWithPath(path, QLatin1String(c.text)));
        const QImage written(path);
        ASSERT_FALSE(written.isNull());
        EXPECT_EQ(dpiOf(written), c.dpi);
        // The width is the 100 points of chart plus 2 x 10 margin, times the factor, rounded up:
        // at 100.5 dpi 167.5 becomes 168. Taking off 1e-6 keeps a tiny floating point excess over
        // a whole number from adding a pixel.
        EXPECT_EQ(written.width(), int(std::ceil(120 * c.factor - 1e-6)));
    }
}

TEST_F(DiagramPrinterTest, PNGPanelProposesTheNameAndWritesAtTheTypedResolution)
{
    Ref<DiagramObjectsContainer> container = chartCovering(QRectF(0, 0, 100, 50));
    const QString path = file(QStringLiteral("Chart.png"));
    Testing::answerer().expectSavePanel(path);
    DiagramBitmapRendererSaveAsPNG* saver =
        DiagramBitmapRendererSaveAsPNG::saveAsPPNGWithWindowForSheets(container.get(), nullptr, QStringLiteral("Chart"));
    QPointer<DiagramBitmapRendererSaveAsPNG> alive(saver);
    ASSERT_NE(saver->savePanel(), nullptr);
    EXPECT_EQ(saver->savePanel()->nameFieldStringValue(), QStringLiteral("Chart.png"));
    EXPECT_TRUE(saver->savePanel()->isExtensionHidden());
    EXPECT_EQ(saver->savePanel()->allowedFileTypes(), QStringList{QStringLiteral("png")});
    ASSERT_NE(saver->resolutionField(), nullptr);
    EXPECT_EQ(saver->resolutionField()->stringValue(), QStringLiteral("72"));
    EXPECT_EQ(saver->resolutionLabel()->text(), Platform::localizedString(QStringLiteral("_DiagramBitmapRenderer_ResolutionInDPI")));
    // The field is changed while the panel is still open, so the resolution has to be read when
    // the panel ends. Reading it earlier would give a file at the default 72.
    saver->resolutionField()->setStringValue(QStringLiteral("144"));
    Testing::advance(0.1);
    const QImage written(path);
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(dpiOf(written), 144);
    // (100 + 20) x 2 by (50 + 20) x 2, so the margin is scaled together with the chart.
    EXPECT_EQ(written.size(), QSize(240, 140));
    // The saver, like the PDF printer, is deleted later and not at once. From here on the old
    // pointer must not be used until it is assigned again below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());

    // A name ending in "png" stays as it is.
    Testing::answerer().expectSavePanel(QString());
    saver = DiagramBitmapRendererSaveAsPNG::saveAsPPNGWithWindowForSheets(container.get(), nullptr, QStringLiteral("Tree.png"));
    EXPECT_EQ(saver->savePanel()->nameFieldStringValue(), QStringLiteral("Tree.png"));
    Testing::advance(0.1);
}

TEST_F(DiagramPrinterTest, PNGsUpTo16384PixelsAreWrittenLargerOnesRefusedAndFailedWritesReported)
{
    // 16364 points of chart + 2 x 10 margin = 16384 pixels at 72 dpi.
    Ref<DiagramObjectsContainer> fits = chartCovering(QRectF(0, 0, 16364, 30));
    DiagramBitmapRendererSaveAsPNG fitting(fits.get());
    ASSERT_TRUE(fitting.finishWithPath(file(QStringLiteral("wide.png")), QStringLiteral("72")));
    EXPECT_EQ(QImage(file(QStringLiteral("wide.png"))).width(), 16384);

    // One point more gives 16385 pixels, the first width over the limit. The refusal has to come
    // before any file is created.
    Ref<DiagramObjectsContainer> tooWide = chartCovering(QRectF(0, 0, 16365, 30));
    DiagramBitmapRendererSaveAsPNG refusing(tooWide.get());
    Testing::answerer().expectAlert(Platform::ModalResponseOK, Platform::localizedString(QStringLiteral("_DiagramBitmapRenderer_ImageToLargeMessage")));
    EXPECT_FALSE(refusing.finishWithPath(file(QStringLiteral("toowide.png")), QStringLiteral("72")));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("toowide.png"))));
    // At half the resolution it fits.
    EXPECT_TRUE(refusing.finishWithPath(file(QStringLiteral("toowide.png")), QStringLiteral("36")));

    // This chart is within the limit, so the size check passes and the failure comes from the
    // folder that does not exist.
    DiagramBitmapRendererSaveAsPNG failing(fits.get());
    Testing::answerer().expectAlert(Platform::ModalResponseOK, Platform::localizedString(QStringLiteral("_DiagramOutput_WriteFailedMessage")));
    EXPECT_FALSE(failing.finishWithPath(file(QStringLiteral("missing/chart.png")), QStringLiteral("72")));
    const auto alerts = Testing::answerer().shownAlerts();
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_FALSE(alerts.last().informativeText.isEmpty());
}

} // namespace DiagramPrinterTestFile
