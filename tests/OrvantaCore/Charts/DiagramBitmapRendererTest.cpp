/*
 * Draws small charts of person boxes and a line through DiagramBitmapRenderer and checks the
 * images, their sizes and the PNG files it writes. The helpers build a chart whose fill colours
 * are known, turn chart points into image pixels and measure how far two images differ, so the
 * tests can look at single pixels instead of stored pictures. Chart coordinates have y going up
 * while image rows count down, and the expected positions depend on that flip. generateImage gives
 * the reference that strips and written files are compared with.
 */
#include "OrvantaCore/Charts/DiagramBitmapRenderer.h"
#include "OrvantaCore/Charts/DiagramLineObject.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/DiagramPersonObject.h"
#include "OrvantaCore/Charts/DiagramStyles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cmath>
#include <unistd.h>

namespace DiagramBitmapRendererTestFile {

const QColor kMale(0x30, 0x60, 0xc0);
const QColor kFemale(0xc0, 0x30, 0x60);

Platform::Ref<DiagramPersonObject> addBox(DiagramObjectsContainer* container, const QString& name, int gender,
                                          const QPointF& bottomLeft)
{
    auto box = DiagramPersonObject::personObject();
    QVariantMap style = DiagramStyles::defaultStyleForKind(QStringLiteral("diagramPersonObject"));
    style.insert(QStringLiteral("maleFillColor"), DiagramStyles::colorString(kMale));
    style.insert(QStringLiteral("femaleFillColor"), DiagramStyles::colorString(kFemale));
    box->setStyle(style);
    box->setName(name);
    box->setGender(gender);
    box->setEventInfoDictionaries({QVariantMap{{QStringLiteral("enabled"), true},
                                               {QStringLiteral("localizedEventTypeString"), QStringLiteral("b.")},
                                               {QStringLiteral("text"), QStringLiteral("3 May 1871, Lübeck")}}});
    // The 1 by 1 size is a placeholder: it pins the lower left corner, and sizeToFit then works
    // out the real size from the name and event text set above, so it has to come after them.
    box->setFrame(QRectF(bottomLeft, QSizeF(1, 1)));
    box->sizeToFit();
    container->addDiagramObject(box.get());
    return box;
}

// A father above his daughter, joined by a line, both boxes 170 wide: the
// chart spans x 0 to 170 and y 0 up to the father's top.
Platform::Ref<DiagramObjectsContainer> family()
{
    auto container = DiagramObjectsContainer::container();
    auto father = addBox(container.get(), QStringLiteral("Heinrich Vogt"), 0, QPointF(0, 100));
    auto daughter = addBox(container.get(), QStringLiteral("Margarethe Vogt"), 1, QPointF(0, 0));
    // 85 is half of the width 170, so the line runs down the centre from the father's lower edge
    // at y 100 to the daughter's upper edge. With y up that edge is top() plus height().
    container->addDiagramObject(
        DiagramLineObject::lineFromPoint(QPointF(85, 100), QPointF(85, daughter->frame().top() + daughter->frame().height()))
            .get());
    return container;
}

// Image pixel of a chart point (y up) for a renderer's bounds and scale.
QPoint pixelOf(const DiagramBitmapRenderer& renderer, const QPointF& point)
{
    // Repeats the margin of 10 units on each side that the renderer is expected to add. For a
    // chart starting at x 0 the left bound is -10, so x 4 at scale 2 lands in column (4 + 10) * 2
    // = 28.
    const QRectF bounds = renderer.objectsContainer()->boundsForAllObjects().adjusted(-10, -10, 10, 10);
    const double s = renderer.scalingFactorForImage;
    const QSize size = renderer.resultImageSize();
    // The row is counted back from the image height because QRectF::top() holds the lowest y here.
    // floor picks the pixel that contains the point.
    return QPoint(int(std::floor((point.x() - bounds.left()) * s)),
                  int(std::floor(size.height() - (point.y() - bounds.top()) * s)));
}

int maxChannelDifference(const QImage& a, const QImage& b)
{
    // 256 is more than two 8-bit channels can differ, so images of unequal size fail whatever
    // tolerance the caller uses. Alpha is left out of the comparison.
    if (a.size() != b.size()) return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            most = qMax(most, qMax(qAbs(qRed(p) - qRed(q)), qMax(qAbs(qGreen(p) - qGreen(q)), qAbs(qBlue(p) - qBlue(q)))));
        }
    }
    return most;
}

} // namespace DiagramBitmapRendererTestFile

TEST(DiagramBitmapRenderer, ResultSizeIsTheChartWithItsMarginAtTheScale)
{
    using namespace DiagramBitmapRendererTestFile;
    auto container = DiagramObjectsContainer::container();
    auto box = DiagramPersonObject::personObject();
    box->setFrame(QRectF(-30, 15, 170, 50));
    container->addDiagramObject(box.get());
    // The frame of 170 by 50 grows by 10 on each side to 190 by 70 before scaling. A fractional
    // size goes up, not to the nearest pixel: 100.5 / 72 gives 190 * 1.3958 = 265.2, which must
    // become 266.
    struct Case {
        float scale;
        QSize size;
    } cases[] = {
        {1.0f, QSize(190, 70)},
        {2.0f, QSize(380, 140)},
        {float(150.0 / 72.0), QSize(396, 146)}, // 395.8 and 145.8 rounded up
        {float(100.5 / 72.0), QSize(266, 98)},
    };
    DiagramBitmapRenderer renderer(container.get());
    for (const Case& c : cases) {
        renderer.scalingFactorForImage = c.scale;
        EXPECT_EQ(renderer.resultImageSize(), c.size) << c.scale;
        EXPECT_EQ(renderer.generateImage().size(), c.size) << c.scale;
    }
    // An empty chart is its margin alone.
    DiagramBitmapRenderer empty(DiagramObjectsContainer::container().get());
    // 10 units of margin on both sides of nothing give 20 by 20, so an empty chart still yields a
    // real image and not a null one.
    EXPECT_EQ(empty.resultImageSize(), QSize(20, 20));
    EXPECT_EQ(empty.generateImage().pixel(10, 10), qRgb(255, 255, 255));
}

TEST(DiagramBitmapRenderer, ImageShowsTheChartUprightOnWhite)
{
    using namespace DiagramBitmapRendererTestFile;
    auto container = family();
    DiagramBitmapRenderer renderer(container.get());
    for (float scale : {1.0f, 2.0f, float(150.0 / 72.0)}) {
        SCOPED_TRACE(scale);
        renderer.scalingFactorForImage = scale;
        const QImage image = renderer.generateImage();
        ASSERT_FALSE(image.isNull());
        // The father (higher y) is at the top of the image, the daughter below.
        const QPoint father = pixelOf(renderer, QPointF(4, 100 + container->objects().at(0)->frame().height() / 2));
        // Objects are indexed in the order family() adds them: 0 the father, 1 the daughter. Both
        // samples lie 4 units inside the left edge at half height, where the fill is expected to
        // show.
        const QPoint daughter = pixelOf(renderer, QPointF(4, container->objects().at(1)->frame().height() / 2));
        EXPECT_LT(father.y(), daughter.y());
        EXPECT_EQ(QColor(image.pixel(father)), kMale);
        EXPECT_EQ(QColor(image.pixel(daughter)), kFemale);
        // The margin is white.
        EXPECT_EQ(image.pixel(1, 1), qRgb(255, 255, 255));
        EXPECT_EQ(image.pixel(image.width() - 2, image.height() - 2), qRgb(255, 255, 255));
        // The line between them is drawn.
        const qreal gapMiddle = (100 + container->objects().at(1)->frame().height()) / 2 + 1;
        // Sampled about midway between the daughter's upper edge and the father's lower one. White
        // paper would give a grey value of 255.
        EXPECT_LT(qGray(image.pixel(pixelOf(renderer, QPointF(85, gapMiddle)))), 200);
    }
}

TEST(DiagramBitmapRenderer, StripsJoinIntoTheWholeImage)
{
    using namespace DiagramBitmapRendererTestFile;
    auto container = family();
    DiagramBitmapRenderer renderer(container.get());
    for (float scale : {1.0f, float(150.0 / 72.0)}) {
        renderer.scalingFactorForImage = scale;
        const QImage whole = renderer.generateImage();
        for (int stripHeight : {1, 7, 33, whole.height() + 5}) {
            SCOPED_TRACE(stripHeight);
            QImage joined(whole.size(), whole.format());
            for (int y = 0; y < whole.height(); y += stripHeight) {
                const QImage strip = renderer.generateImageStrip(y, stripHeight);
                ASSERT_EQ(strip.width(), whole.width());
                ASSERT_EQ(strip.height(), qMin(stripHeight, whole.height() - y));
                // Strip rows run from the top of the image like those of the whole, so row 0 of a
                // strip belongs at y. Raw bytes are copied, which needs the same pixel format and
                // width on both sides.
                for (int row = 0; row < strip.height(); ++row)
                    memcpy(joined.scanLine(y + row), strip.constScanLine(row), size_t(strip.bytesPerLine()));
            }
            // Antialiased edges may round a level differently; a seam or a
            // row out of place would differ by far more.
            EXPECT_LE(maxChannelDifference(joined, whole), 3);
        }
    }
    EXPECT_TRUE(renderer.generateImageStrip(-1, 5).isNull());
    EXPECT_TRUE(renderer.generateImageStrip(renderer.resultImageSize().height(), 5).isNull());
}

TEST(DiagramBitmapRenderer, WrittenPngCarriesSizeResolutionAndPixels)
{
    using namespace DiagramBitmapRendererTestFile;
    auto container = family();
    DiagramBitmapRenderer renderer(container.get());
    // A chart unit is 1/72 inch, so 150 / 72 is the scale that matches the 150 dots per inch
    // passed to writePNG.
    renderer.scalingFactorForImage = float(150.0 / 72.0);
    const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("chart.png"));
    Platform::Error error;
    ASSERT_TRUE(renderer.writePNG(path, 150, &error)) << error.localizedDescription().toStdString();

    QImageReader reader(path);
    EXPECT_EQ(reader.format(), "png");
    const QImage image = reader.read();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), renderer.resultImageSize());
    // PNG stores whole pixels per metre: 150 / 0.0254 = 5905.5, which rounds to 5906.
    EXPECT_EQ(image.dotsPerMeterX(), std::lround(150 / 0.0254));
    EXPECT_EQ(image.dotsPerMeterY(), std::lround(150 / 0.0254));
    EXPECT_EQ(image.convertToFormat(QImage::Format_RGB32), renderer.generateImage());
    EXPECT_EQ(QColor(image.pixel(pixelOf(renderer, QPointF(4, 110)))), kMale);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(QDir(Testing::testRoot()).entryList({QStringLiteral("chart.png*")}, QDir::Files),
              QStringList{QStringLiteral("chart.png")});
}

TEST(DiagramBitmapRenderer, LargePngDrawnInPartsOnThreadsIsTheWholeImage)
{
    using namespace DiagramBitmapRendererTestFile;
    // Large enough at this scale for the strips to be shared among threads,
    // with boxes and a line crossing the parts' seams.
    auto container = family();
    for (int i = 0; i < 6; ++i) addBox(container.get(), QStringLiteral("Cousin %1 Vogt").arg(i), i % 3, QPointF(200, 45.5 * i));
    DiagramBitmapRenderer renderer(container.get());
    // Six pixels per unit go with 432 dots per inch, as 6 * 72 = 432.
    renderer.scalingFactorForImage = 6;
    const QString path = QDir(Testing::testRoot()).filePath(QStringLiteral("large.png"));
    Platform::Error error;
    ASSERT_TRUE(renderer.writePNG(path, 432, &error)) << error.localizedDescription().toStdString();
    const QImage written = QImage(path).convertToFormat(QImage::Format_RGB32);
    const QImage whole = renderer.generateImage();
    ASSERT_EQ(written.size(), whole.size());
    EXPECT_LE(maxChannelDifference(written, whole), 3);
}

TEST(DiagramBitmapRenderer, FailedWriteReportsWhyAndKeepsTheOldFile)
{
    using namespace DiagramBitmapRendererTestFile;
    const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString path = QDir(folder).filePath(QStringLiteral("chart.png"));
    const QByteArray old("the chart saved last week");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    // Gives an empty array when the file cannot be opened, so a missing file also fails the
    // comparison with the old text.
    auto readOld = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // A chart too wide to draw fails after the file has been started.
    auto huge = family();
    addBox(huge.get(), QStringLiteral("Far Away"), 2, QPointF(2.0e9, 0));
    Platform::Error error;
    EXPECT_FALSE(DiagramBitmapRenderer(huge.get()).writePNG(path, 72, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("chart.png"))) << error.localizedDescription().toStdString();
    EXPECT_FALSE(error.localizedFailureReason().isEmpty());
    EXPECT_EQ(readOld(), old);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("chart.png")});

    // A folder that does not exist.
    auto container = family();
    Platform::Error missing;
    EXPECT_FALSE(DiagramBitmapRenderer(container.get()).writePNG(QDir(folder).filePath(QStringLiteral("none/chart.png")), 72, &missing));
    EXPECT_FALSE(missing.localizedFailureReason().isEmpty());

    // A folder that cannot be written (the superuser may write anywhere).
    if (geteuid() != 0) {
        // Read and execute permission keep the old file readable but let no new entry be created
        // in the folder.
        ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        Platform::Error denied;
        EXPECT_FALSE(DiagramBitmapRenderer(container.get()).writePNG(path, 72, &denied));
        EXPECT_FALSE(denied.isNull());
        // Write permission comes back before the content check, so the folder can be cleaned up
        // later. The checks since it was taken away are EXPECT and not ASSERT, which would return
        // early and skip this.
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_EQ(readOld(), old);
    }
}
