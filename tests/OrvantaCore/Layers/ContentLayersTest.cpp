#include "OrvantaCore/Layers/ContentLayers.h"

#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"

#include <gtest/gtest.h>

namespace ContentLayersTestFile {

QImage renderLayer(Platform::Layer* layer, const QSize& size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        Platform::ImageFocus focus(image);
        layer->renderInContext(focus.context());
        focus.image();
    }
    return image;
}

} // namespace ContentLayersTestFile

using namespace ContentLayersTestFile;

// The image keeps its proportions, centred in the layer, and upright.
TEST(ContentLayers, ImageLayerFitsItsImageUpright)
{
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 20; ++x) picture.setPixelColor(x, y, Qt::red); // the top rows
    auto layer = ImageLayer::layer();
    layer->setFrame(QRectF(0, 0, 40, 40));
    layer->setImage(picture);
    const QImage image = renderLayer(layer.get(), QSize(40, 40));
    EXPECT_EQ(image.pixelColor(20, 5), QColor(Qt::white));  // above the fitted image
    EXPECT_EQ(image.pixelColor(20, 12), QColor(Qt::red));   // its top rows, at the top
    EXPECT_EQ(image.pixelColor(20, 20), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(20, 35), QColor(Qt::white)); // below it
}

TEST(ContentLayers, TextLayerMeasuresAndDrawsItsString)
{
    auto layer = AdvancedTextLayer::layer();
    layer->setFont(Platform::Fonts::systemFontOfSize(13));
    layer->setString(QStringLiteral("Ole Knutsen Brekke"));
    const QSizeF oneLine = layer->requiredSize();
    EXPECT_GT(oneLine.width(), 50);
    EXPECT_GT(oneLine.height(), 10);
    // Wrapped at a third of its width the text needs more lines.
    EXPECT_GT(layer->calculateMinimumRequiredHeightForWidth(oneLine.width() / 3), oneLine.height() * 1.5);
    layer->setFrame(QRectF(QPointF(0, 0), QSizeF(oneLine.width() + 10, 40)));
    layer->setColor(Qt::black);
    const QImage image = renderLayer(layer.get(), QSize(int(oneLine.width()) + 10, 40));
    // Text sits at the top of the layer: ink in the upper half only.
    auto inkInRows = [&](int from, int to) {
        for (int y = from; y < to; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 100) return true;
        return false;
    };
    EXPECT_TRUE(inkInRows(0, 20));
    EXPECT_FALSE(inkInRows(25, 40));
}
