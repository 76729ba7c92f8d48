#include "Platform/UI/PngStreamWriter.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QImageReader>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

using Platform::PngStreamWriter;

namespace PngStreamWriterTestFile {

// An image whose every pixel differs from its neighbours in every channel,
// so a wrong filter, a swapped channel or a lost row shows.
QImage patterned(int width, int height, bool alpha)
{
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, qRgba((x * 37 + y * 11) & 0xff, (x * 5 + y * 91) & 0xff, (x ^ y) * 13 & 0xff,
                                       alpha ? (x * 7 + y * 3 + 40) & 0xff : 0xff));
        }
    }
    return image;
}

QImage readBack(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    return reader.read();
}

} // namespace PngStreamWriterTestFile

TEST(PngStreamWriter, WrittenStripByStripReadsBackPixelForPixel)
{
    struct Case {
        int width;
        int height;
        bool alpha;
        int dpi;
        QList<int> strips; // rows per call
    } cases[] = {
        {1, 1, false, 72, {1}},
        {7, 13, true, 150, {5, 5, 3}},
        {333, 17, false, 0, {17}},
        {1025, 3, true, 300, {1, 1, 1}},
        {2, 301, false, 96, {100, 200, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 alpha %3").arg(c.width).arg(c.height).arg(c.alpha).toStdString());
        const QImage source = PngStreamWriterTestFile::patterned(c.width, c.height, c.alpha);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PngStreamWriter writer(&buffer, source.size(),
                               c.alpha ? PngStreamWriter::Format::RGBA : PngStreamWriter::Format::RGB, c.dpi);
        int y = 0;
        for (int rows : c.strips) {
            ASSERT_TRUE(writer.writeRows(source.copy(0, y, c.width, rows))) << writer.errorString().toStdString();
            y += rows;
        }
        ASSERT_TRUE(writer.finish()) << writer.errorString().toStdString();

        const QImage back = PngStreamWriterTestFile::readBack(buffer.data());
        ASSERT_EQ(back.size(), source.size());
        EXPECT_EQ(back.hasAlphaChannel(), c.alpha);
        const QImage::Format format = c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        EXPECT_EQ(back.convertToFormat(format), source.convertToFormat(format));
        if (c.dpi > 0) {
            EXPECT_EQ(back.dotsPerMeterX(), std::lround(c.dpi / 0.0254));
            EXPECT_EQ(back.dotsPerMeterY(), std::lround(c.dpi / 0.0254));
        }
    }
}

TEST(PngStreamWriter, ImageLargerThanOneChunkSurvivesTheChunking)
{
    // Noise does not compress: several data chunks, each with its own checksum.
    QImage noise(700, 400, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    // In strips, and in one call that is compressed on several threads.
    for (int stripHeight : {64, 400}) {
        SCOPED_TRACE(stripHeight);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PngStreamWriter writer(&buffer, noise.size(), PngStreamWriter::Format::RGB, 72, 9);
        for (int y = 0; y < noise.height(); y += stripHeight)
            ASSERT_TRUE(writer.writeRows(noise.copy(0, y, 700, qMin(stripHeight, 400 - y))));
        ASSERT_TRUE(writer.finish());
        EXPECT_GT(buffer.data().count("IDAT"), 2);
        EXPECT_EQ(PngStreamWriterTestFile::readBack(buffer.data()), noise);
    }
    // Pieces made apart and appended in order make the same image.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    PngStreamWriter writer(&buffer, noise.size(), PngStreamWriter::Format::RGB, 72);
    const PngStreamWriter::Piece top = writer.compressRows(noise.copy(0, 0, 700, 150));
    const PngStreamWriter::Piece bottom = writer.compressRows(noise.copy(0, 150, 700, 250));
    ASSERT_TRUE(writer.appendPiece(top));
    ASSERT_TRUE(writer.appendPiece(bottom));
    ASSERT_TRUE(writer.finish());
    EXPECT_EQ(PngStreamWriterTestFile::readBack(buffer.data()), noise);
}

TEST(PngStreamWriter, MisuseAndDeviceFailuresAreRefusedWithAReason)
{
    const QImage row = PngStreamWriterTestFile::patterned(10, 1, false);
    {   // more rows than the image has
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PngStreamWriter writer(&buffer, QSize(10, 2));
        EXPECT_TRUE(writer.writeRows(row));
        EXPECT_TRUE(writer.writeRows(row));
        EXPECT_FALSE(writer.writeRows(row));
        EXPECT_FALSE(writer.errorString().isEmpty());
        EXPECT_EQ(writer.rowsWritten(), 2);
    }
    {   // finishing early leaves no image that claims to be complete
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PngStreamWriter writer(&buffer, QSize(10, 3));
        EXPECT_TRUE(writer.writeRows(row));
        EXPECT_FALSE(writer.finish());
        EXPECT_FALSE(buffer.data().contains("IEND"));
    }
    {   // rows of the wrong width
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PngStreamWriter writer(&buffer, QSize(11, 1));
        EXPECT_FALSE(writer.writeRows(row));
        EXPECT_FALSE(writer.errorString().isEmpty());
    }
    {   // no pixels
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        PngStreamWriter writer(&buffer, QSize(0, 5));
        EXPECT_FALSE(writer.begin());
        EXPECT_TRUE(buffer.data().isEmpty());
    }
    {   // a device that cannot be written
        QBuffer buffer;
        buffer.open(QIODevice::ReadOnly);
        PngStreamWriter writer(&buffer, QSize(10, 1));
        EXPECT_FALSE(writer.writeRows(row));
        EXPECT_FALSE(writer.errorString().isEmpty());
    }
}
