#include "Platform/Base/AppPaths.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Images.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace Platform;

namespace ImagesTestFile {

// A resources folder of the test's own: "Star.svg" (20×10, red) and "Dot.png" (8×8, blue).
class ImagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = AppPaths::resourcesDirectoryForTesting();
        const QString root = Testing::testRoot() + QStringLiteral("/resources");
        QDir().mkpath(root + QStringLiteral("/images"));
        QFile svg(root + QStringLiteral("/images/Star.svg"));
        ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
        svg.write("<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' viewBox='0 0 20 10'>"
                  "<rect x='0' y='0' width='20' height='10' fill='#ff0000'/></svg>");
        svg.close();
        QImage dot(8, 8, QImage::Format_ARGB32);
        dot.fill(Qt::blue);
        ASSERT_TRUE(dot.save(root + QStringLiteral("/images/Dot.png")));
        AppPaths::setResourcesDirectoryForTesting(root);
        Images::clearCache();
    }
    void TearDown() override
    {
        AppPaths::setResourcesDirectoryForTesting(previous_);
        Images::clearCache();
    }
    QString previous_;
};

// Top half red, bottom half blue.
QImage twoColourImage()
{
    QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            image.setPixelColor(x, y, Qt::red);
    return image;
}

int countLines(const QString& text)
{
    int count = 0;
    for (const QString& line : Testing::capturedLog())
        count += line.contains(text) ? 1 : 0;
    return count;
}

} // namespace ImagesTestFile

using namespace ImagesTestFile;

TEST_F(ImagesTest, LookupWithAndWithoutExtension)
{
    struct Case {
        const char* name;
        QSize size;
        QColor colour;
    };
    for (const Case& c : {Case{"Star", {20, 10}, Qt::red}, Case{"Star.png", {20, 10}, Qt::red},
                          Case{"Star.svg", {20, 10}, Qt::red}, Case{"Dot", {8, 8}, Qt::blue},
                          Case{"Dot.icns", {8, 8}, Qt::blue}}) {
        const QImage image = Images::imageNamed(QString::fromLatin1(c.name));
        EXPECT_EQ(image.size(), c.size) << c.name;
        EXPECT_EQ(image.pixelColor(c.size.width() / 2, c.size.height() / 2), c.colour) << c.name;
        EXPECT_TRUE(Images::hasImageNamed(QString::fromLatin1(c.name))) << c.name;
    }
    // Rendered sharp at a size of its own.
    const QImage large = Images::imageNamed(QStringLiteral("Star"), QSizeF(40, 20));
    EXPECT_EQ(large.size(), QSize(40, 20));
    EXPECT_EQ(large.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(Images::imageNamed(QStringLiteral("Dot"), QSizeF(16, 16)).size(), QSize(16, 16));
    EXPECT_TRUE(Images::missingImageNames().isEmpty());
    EXPECT_FALSE(Images::hasImageNamed(QStringLiteral("../Star")));
}

TEST_F(ImagesTest, MissingNameGivesTheFallbackAndLogsOnce)
{
    const QImage first = Images::imageNamed(QStringLiteral("NoSuchIcon.png"));
    const QImage second = Images::imageNamed(QStringLiteral("NoSuchIcon.png"));
    Images::imageNamed(QStringLiteral("NoSuchIcon.png"), QSizeF(14, 14));
    EXPECT_EQ(first.size(), QSize(32, 32));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, Images::fallbackImage());
    EXPECT_GT(first.pixelColor(16, 2).alpha(), 200);  // not an empty image
    EXPECT_EQ(Images::imageNamed(QStringLiteral("NoSuchIcon.png"), QSizeF(14, 14)).size(), QSize(14, 14));
    EXPECT_EQ(countLines(QStringLiteral("Image not found: NoSuchIcon.png")), 1);
    Images::imageNamed(QStringLiteral("Other"));
    EXPECT_EQ(Images::missingImageNames(), (QStringList{QStringLiteral("NoSuchIcon.png"), QStringLiteral("Other")}));
    EXPECT_FALSE(Images::hasImageNamed(QStringLiteral("Other")));
}

TEST_F(ImagesTest, ChangedResourcesAreReloaded)
{
    EXPECT_EQ(Images::imageNamed(QStringLiteral("Dot")).size(), QSize(8, 8));
    const QString other = Testing::testRoot() + QStringLiteral("/other");
    QDir().mkpath(other + QStringLiteral("/images"));
    QImage big(12, 12, QImage::Format_ARGB32);
    big.fill(Qt::green);
    ASSERT_TRUE(big.save(other + QStringLiteral("/images/Dot.png")));
    AppPaths::setResourcesDirectoryForTesting(other);
    EXPECT_EQ(Images::imageNamed(QStringLiteral("Dot")).size(), QSize(12, 12));
}

TEST(Images, ScaleTintAndHue)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setPixelColor(1, 1, QColor(255, 0, 0, 255));
    image.setPixelColor(2, 2, QColor(255, 0, 0, 128));

    EXPECT_EQ(Images::scaledImageWithSize(image, QSizeF(10, 6)).size(), QSize(10, 6));

    const QImage tinted = Images::imageTintedWithColor(image, Qt::blue).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(tinted.pixelColor(1, 1), QColor(0, 0, 255, 255));
    EXPECT_EQ(tinted.pixelColor(2, 2).alpha(), 128);
    EXPECT_EQ(tinted.pixelColor(2, 2).blue(), 255);
    EXPECT_EQ(tinted.pixelColor(2, 2).red(), 0);
    EXPECT_EQ(tinted.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(Images::imageTintedWithColor(image, QColor()), image);

    const QImage turned = Images::imageByApplyingHue(image, 120).convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(turned.pixelColor(1, 1), QColor(0, 255, 0, 255));
    EXPECT_EQ(turned.pixelColor(2, 2).alpha(), 128);
    EXPECT_GT(turned.pixelColor(2, 2).green(), 250);
    EXPECT_EQ(Images::imageByApplyingHue(image, -120).convertToFormat(QImage::Format_ARGB32).pixelColor(1, 1),
              QColor(0, 0, 255));
    // Grey has no hue to turn; 0 gives an equal copy.
    QImage grey(1, 1, QImage::Format_ARGB32);
    grey.fill(QColor(100, 100, 100));
    EXPECT_EQ(Images::imageByApplyingHue(grey, 90).pixelColor(0, 0), QColor(100, 100, 100));
    EXPECT_EQ(Images::imageByApplyingHue(image, 0), image);
}

TEST(Images, DrawnUprightUnlessFlippednessIsIgnored)
{
    const QImage source = twoColourImage();
    struct Case {
        bool flipped;
        bool respectFlipped;
        QColor top;
    };
    for (const Case& c : {Case{false, true, Qt::red}, Case{true, true, Qt::red}, Case{false, false, Qt::red},
                          Case{true, false, Qt::blue}}) {
        ImageFocus focus(QSize(20, 20), c.flipped);
        Images::drawInRect(source, QRectF(0, 0, 20, 20), QRectF(), CompositingOperation::SourceOver, 1.0,
                           c.respectFlipped);
        const QImage result = focus.image();
        EXPECT_EQ(result.pixelColor(10, 1), c.top) << c.flipped << c.respectFlipped;
        EXPECT_NE(result.pixelColor(10, 18), c.top) << c.flipped << c.respectFlipped;
    }
    // A part of the image: fromRect in the image's own space (origin bottom left) picks the blue half.
    ImageFocus focus(QSize(10, 10), true);
    Images::drawInRect(source, QRectF(0, 0, 10, 10), QRectF(0, 0, 10, 5));
    EXPECT_EQ(focus.image().pixelColor(5, 1), QColor(Qt::blue));
    // Half opacity.
    ImageFocus faded(QSize(10, 10));
    Images::drawAtPoint(source, QPointF(0, 0), QRectF(), CompositingOperation::SourceOver, 0.5);
    EXPECT_NEAR(faded.image().pixelColor(5, 1).alpha(), 128, 2);
}

TEST(Images, MaskClipsToTheImagesAlpha)
{
    QImage mask(10, 10, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    for (int y = 0; y < 5; ++y)  // the top half
        for (int x = 0; x < 10; ++x)
            mask.setPixelColor(x, y, Qt::black);
    for (const bool flipped : {false, true}) {
        ImageFocus focus(QSize(20, 20), flipped);
        GraphicsContext::saveGraphicsState();
        Images::clipToImageMask(mask, QRectF(0, 0, 20, 20));
        focus.context().painter()->fillRect(QRectF(0, 0, 20, 20), Qt::red);
        GraphicsContext::restoreGraphicsState();
        const QImage result = focus.image();
        EXPECT_EQ(result.pixelColor(10, 2), QColor(Qt::red)) << flipped;
        EXPECT_EQ(result.pixelColor(10, 17).alpha(), 0) << flipped;
    }
}

TEST(Images, PngRoundTripAndBadData)
{
    const QImage source = twoColourImage().convertToFormat(QImage::Format_ARGB32);
    const QByteArray png = Images::pngRepresentation(source);
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    EXPECT_EQ(Images::imageWithData(png).convertToFormat(QImage::Format_ARGB32), source);
    EXPECT_TRUE(Images::imageWithData(QByteArray("not an image")).isNull());
    EXPECT_TRUE(Images::imageWithData(QByteArray()).isNull());
    EXPECT_TRUE(Images::pngRepresentation(QImage()).isEmpty());
}
