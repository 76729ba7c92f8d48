#include "Platform/UI/ImageFilters.h"
#include "support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <cmath>
#include <gtest/gtest.h>

using namespace Platform;

namespace ImageFiltersTestDetail {

QImage filled(int width, int height, QRgb colour, QImage::Format format = QImage::Format_ARGB32)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

// A 1-pixel-high image from grey levels.
QImage greyRow(std::initializer_list<int> levels)
{
    QImage image(int(levels.size()), 1, QImage::Format_RGB32);
    int x = 0;
    for (int level : levels) image.setPixel(x++, 0, qRgb(level, level, level));
    return image;
}

} // namespace ImageFiltersTestDetail

using namespace ImageFiltersTestDetail;

TEST(ImageFilters, PointFiltersGiveTheExpectedPixels)
{
    struct Case {
        const char* name;
        QImage (*apply)(const QImage&);
        QRgb in;
        QRgb out;
    };
    const Case cases[] = {
        {"brightness +0.1", [](const QImage& i) { return ImageFilters::brightness(i, 0.1); }, qRgba(100, 0, 250, 200),
         qRgba(126, 26, 255, 200)},
        {"brightness -0.5", [](const QImage& i) { return ImageFilters::brightness(i, -0.5); }, qRgb(100, 200, 255),
         qRgb(0, 73, 128)},
        {"brightness clamped to 1", [](const QImage& i) { return ImageFilters::brightness(i, 7.0); }, qRgb(0, 0, 0),
         qRgb(255, 255, 255)},
        {"gamma 2 darkens mid-tones", [](const QImage& i) { return ImageFilters::gamma(i, 2.0); },
         qRgb(128, 255, 0), qRgb(64, 255, 0)},
        {"gamma 0.5 lightens", [](const QImage& i) { return ImageFilters::gamma(i, 0.5); }, qRgb(64, 16, 0),
         qRgb(128, 64, 0)},
        {"gamma below range is 0.25", [](const QImage& i) { return ImageFilters::gamma(i, 0.0); }, qRgb(16, 0, 255),
         qRgb(128, 0, 255)},
        {"hue leaves grey", [](const QImage& i) { return ImageFilters::hueRotation(i, 1.0); }, qRgb(90, 90, 90),
         qRgb(90, 90, 90)},
        {"hue full turn", [](const QImage& i) { return ImageFilters::hueRotation(i, 2 * M_PI); }, qRgb(200, 30, 60),
         qRgb(200, 30, 60)},
    };
    for (const Case& c : cases) {
        const QImage result = c.apply(filled(2, 2, c.in));
        EXPECT_EQ(result.format(), QImage::Format_ARGB32) << c.name;
        EXPECT_EQ(result.pixel(1, 1), c.out) << c.name << std::hex << ": got " << result.pixel(1, 1);
    }
}

TEST(ImageFilters, HueTurnMovesColoursAroundTheWheelKeepingLuma)
{
    const QImage red = filled(1, 1, qRgb(160, 80, 80));
    const QColor half = QColor::fromRgb(ImageFilters::hueRotation(red, M_PI).pixel(0, 0));
    // Half a turn gives the opposite hue, cyan (2·luma − each channel), with the same luma.
    EXPECT_LT(half.red(), half.green());
    EXPECT_LT(half.red(), half.blue());
    EXPECT_NEAR(std::abs(half.hslHue() - 180), 0, 25);
    const auto luma = [](const QColor& c) { return 0.299 * c.red() + 0.587 * c.green() + 0.114 * c.blue(); };
    EXPECT_NEAR(luma(half), luma(QColor(160, 80, 80)), 2.0);

    // A turn and its reverse come back to the colour.
    const QImage back = ImageFilters::hueRotation(ImageFilters::hueRotation(red, 0.7), -0.7);
    const QColor c = QColor::fromRgb(back.pixel(0, 0));
    EXPECT_NEAR(c.red(), 160, 1);
    EXPECT_NEAR(c.green(), 80, 1);
    EXPECT_NEAR(c.blue(), 80, 1);
}

TEST(ImageFilters, NoiseReductionFlattensSmallSpecksAndKeepsEdges)
{
    // A grey field with one speck 6 levels brighter in the middle.
    QImage speck = filled(5, 5, qRgb(100, 100, 100), QImage::Format_RGB32);
    speck.setPixel(2, 2, qRgb(106, 106, 106));
    const QImage reduced = ImageFilters::noiseReduction(speck, 0.05, 0);
    EXPECT_EQ(reduced.format(), QImage::Format_RGB32);
    EXPECT_EQ(qRed(reduced.pixel(2, 2)), 102); // the 1-2-1 mean: 100 + 6·4/16
    EXPECT_EQ(qRed(reduced.pixel(1, 2)), 101); // 100 + 6·2/16, rounded
    EXPECT_EQ(qRed(reduced.pixel(1, 1)), 100);
    EXPECT_EQ(qRed(reduced.pixel(0, 0)), 100);

    // An edge of 150 levels is far beyond the noise level and stays.
    const QImage edge = greyRow({50, 50, 200, 200});
    EXPECT_EQ(ImageFilters::noiseReduction(edge, 0.1, 0), edge);

    // Sharpening steepens it: 50 + (50 − 87.5) and 200 + (200 − 162.5).
    const QImage sharp = ImageFilters::noiseReduction(edge, 0, 1.0);
    EXPECT_EQ(qRed(sharp.pixel(0, 0)), 50);
    EXPECT_EQ(qRed(sharp.pixel(1, 0)), 13);
    EXPECT_EQ(qRed(sharp.pixel(2, 0)), 238);
    EXPECT_EQ(qRed(sharp.pixel(3, 0)), 200);
}

TEST(ImageFilters, NeutralValuesAndNullImagesPassThrough)
{
    QImage image = filled(3, 2, qRgba(10, 20, 30, 40), QImage::Format_ARGB32_Premultiplied);
    image.setPixel(0, 0, qRgba(1, 2, 3, 4));
    EXPECT_EQ(ImageFilters::brightness(image, 0), image);
    EXPECT_EQ(ImageFilters::hueRotation(image, 0), image);
    EXPECT_EQ(ImageFilters::gamma(image, 1.0), image);
    EXPECT_EQ(ImageFilters::noiseReduction(image, 0, 0), image);
    EXPECT_EQ(ImageFilters::brightness(image, std::nan("")), image);
    EXPECT_TRUE(ImageFilters::gamma(QImage(), 2.0).isNull());
    EXPECT_TRUE(ImageFilters::noiseReduction(QImage(), 0.05, 1).isNull());
}

TEST(ImageFilter, NamedFiltersTakeTheirInputsByKeyAndChainAsTheEditorDoes)
{
    for (const QString& name : ImageFilter::filterNames()) EXPECT_TRUE(ImageFilter(name).isValid()) << name.toStdString();
    ImageFilter unknown(QStringLiteral("Sepia"));
    EXPECT_FALSE(unknown.isValid());
    const QImage picture = filled(2, 2, qRgb(128, 64, 16));
    EXPECT_EQ(unknown.outputImage(picture), picture);

    ImageFilter controls(QStringLiteral("CIColorControls"));
    controls.setName(QStringLiteral("colorControl"));
    EXPECT_EQ(controls.value("inputBrightness").toDouble(), 0.0);
    EXPECT_TRUE(controls.setValue(0.3f, "inputBrightness"));
    EXPECT_FALSE(controls.setValue(QStringLiteral("bright"), "inputBrightness"));
    EXPECT_FALSE(controls.setValue(1.0, "inputRadius"));
    EXPECT_NEAR(controls.value("inputBrightness").toDouble(), 0.3, 1e-6);
    EXPECT_EQ(controls.outputImage(picture).pixel(0, 0), qRgb(205, 141, 93));

    ImageFilter noise(QStringLiteral("CINoiseReduction"));
    EXPECT_EQ(noise.inputKeys(), (QStringList{"inputNoiseLevel", "inputSharpness"}));
    noise.setValue(0.0, "inputNoiseLevel");
    noise.setValue(0.0, "inputSharpness");
    ImageFilter hue(QStringLiteral("CIHueAdjust"));
    hue.setValue(0.0, "inputAngle");
    ImageFilter gamma(QStringLiteral("CIGammaAdjust"));
    gamma.setValue(2.0, "inputPower");
    const QImage chained = noise.outputImage(gamma.outputImage(hue.outputImage(picture)));
    EXPECT_EQ(chained.pixel(1, 1), qRgb(64, 16, 1));
    gamma.setDefaults();
    EXPECT_EQ(gamma.value("inputPower").toDouble(), 1.0);
}
