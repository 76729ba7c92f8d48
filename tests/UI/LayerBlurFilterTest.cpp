#include "Platform/Base/RunLoop.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Layer.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using Platform::BasicAnimation;
using Platform::ImageFocus;
using Platform::Layer;
using Platform::LayerValues;
using Platform::Ref;
using Platform::Transaction;

namespace LayerBlurFilterTest {

const QString kRadius = QStringLiteral("filters.blur.inputRadius");

class LayerBlurFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Transaction::reset();
        wasImmediate = Layer::animationsCompleteImmediately();
        Layer::setAnimationsCompleteImmediately(false);
    }
    void TearDown() override { Layer::setAnimationsCompleteImmediately(wasImmediate); }
    bool wasImmediate = false;
};

// A 10-point black square in the middle of a 60-point root.
Ref<Layer> squareIn(Ref<Layer>& root)
{
    root = Layer::layer();
    root->setFrame(QRectF(0, 0, 60, 60));
    Ref<Layer> square = Layer::layer();
    square->setFrame(QRectF(25, 25, 10, 10));
    square->setBackgroundColor(Qt::black);
    root->addSublayer(square.get());
    return square;
}

QImage render(Layer* root)
{
    ImageFocus focus(QSize(60, 60));
    root->renderInContext(focus.context());
    return focus.image();
}

int alphaAt(const QImage& image, int x, int y) { return qAlpha(image.pixel(x, image.height() - 1 - y)); }

long totalAlpha(const QImage& image)
{
    long sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += qAlpha(image.pixel(x, y));
    return sum;
}

TEST_F(LayerBlurFilterTest, RadiusIsReachedByKeyPathOnlyThroughTheNamedFilter)
{
    EXPECT_TRUE(LayerValues::isKnownKeyPath(kRadius));
    EXPECT_TRUE(LayerValues::isKnownKeyPath(QStringLiteral("filters.other.inputRadius")));
    EXPECT_FALSE(LayerValues::isKnownKeyPath(QStringLiteral("filters.blur.inputAngle")));

    Ref<Layer> layer = Layer::layer();
    // No filter: nothing to read, and writing stores nothing.
    EXPECT_FALSE(layer->valueForKeyPath(kRadius).isValid());
    layer->setValueForKeyPath(3.0, kRadius);
    EXPECT_EQ(layer->blurRadius(), 0);

    layer->setBlurFilterName(QStringLiteral("blur"));
    EXPECT_EQ(layer->valueForKeyPath(kRadius).toDouble(), 0);
    layer->setValueForKeyPath(3.0, kRadius);
    EXPECT_EQ(layer->valueForKeyPath(kRadius).toDouble(), 3);
    EXPECT_EQ(layer->blurRadius(), 3);
    EXPECT_EQ(layer->presentationLayer()->valueForKeyPath(kRadius).toDouble(), 3);
    // Another filter's name answers nothing and changes nothing.
    EXPECT_FALSE(layer->valueForKeyPath(QStringLiteral("filters.other.inputRadius")).isValid());
    layer->setValueForKeyPath(9.0, QStringLiteral("filters.other.inputRadius"));
    EXPECT_EQ(layer->blurRadius(), 3);
    // A negative radius is none.
    layer->setValueForKeyPath(-2.0, kRadius);
    EXPECT_EQ(layer->blurRadius(), 0);

    layer->setBlurFilterName(QString());
    EXPECT_FALSE(layer->valueForKeyPath(kRadius).isValid());
}

TEST_F(LayerBlurFilterTest, AnimationDrivesThePresentedRadius)
{
    Ref<Layer> layer = Layer::layer();
    layer->setBlurFilterName(QStringLiteral("blur"));
    Ref<BasicAnimation> animation = BasicAnimation::animationWithKeyPath(kRadius);
    animation->setFromValue(0.0);
    animation->setToValue(5.0);
    animation->setDuration(1.0);
    layer->addAnimation(animation.get(), QStringLiteral("unblur"));

    Testing::advance(0.5);
    EXPECT_NEAR(layer->presentationValues().blurRadius, 2.5, 0.05);
    EXPECT_EQ(layer->blurRadius(), 0); // the model keeps its value
    Testing::advance(0.6);
    EXPECT_TRUE(layer->animationKeys().isEmpty());
    EXPECT_EQ(layer->presentationValues().blurRadius, 0);

    // In a shown tree a change animates implicitly, like the other values.
    Ref<Layer> root = Layer::layer();
    root->setDisplayRequestHandler([] {});
    root->addSublayer(layer.get());
    layer->setValueForKeyPath(4.0, kRadius);
    EXPECT_TRUE(layer->animationKeys().contains(kRadius));
}

TEST_F(LayerBlurFilterTest, DrawingIsBlurredByThePresentedRadius)
{
    Ref<Layer> root;
    Ref<Layer> square = squareIn(root);
    const QImage sharp = render(root.get());
    EXPECT_EQ(alphaAt(sharp, 30, 30), 255);
    EXPECT_EQ(alphaAt(sharp, 37, 30), 0);

    // A filter with radius 0 draws exactly as without one.
    square->setBlurFilterName(QStringLiteral("blur"));
    EXPECT_EQ(render(root.get()), sharp);

    square->setBlurRadius(3);
    const QImage blurred = render(root.get());
    EXPECT_LT(alphaAt(blurred, 30, 30), 240);     // the middle lightens
    EXPECT_GT(alphaAt(blurred, 37, 30), 10);      // and spreads beyond the edge
    EXPECT_GT(alphaAt(blurred, 30, 37), 10);
    EXPECT_EQ(alphaAt(blurred, 50, 50), 0);       // but not far
    // The ink is spread, not lost or gained.
    EXPECT_NEAR(double(totalAlpha(blurred)), double(totalAlpha(sharp)), 0.05 * double(totalAlpha(sharp)));

    // The presented radius counts: an animation blurs a layer whose model radius is 0.
    square->setBlurRadius(0);
    Ref<BasicAnimation> animation = BasicAnimation::animationWithKeyPath(kRadius);
    animation->setFromValue(3.0);
    animation->setToValue(3.0);
    animation->setDuration(1.0);
    square->addAnimation(animation.get(), QStringLiteral("unblur"));
    EXPECT_GT(alphaAt(render(root.get()), 37, 30), 10);
    Testing::advance(1.1);
    EXPECT_EQ(render(root.get()), sharp);
}

// The colour controls filter: brightness reached by key path through the
// named filter only, clamped to -1...1, drawn over the layer's own pixels
// (transparent ones stay transparent) and animatable.
TEST_F(LayerBlurFilterTest, BrightnessLightensWhatTheLayerDrawsThroughTheNamedFilter)
{
    const QString kBrightness = QStringLiteral("filters.colorControl.inputBrightness");
    Ref<Layer> root;
    Ref<Layer> square = squareIn(root);
    square->setBackgroundColor(QColor(100, 100, 100));
    const QImage plain = render(root.get());
    auto redAt = [](const QImage& image, int x, int y) { return qRed(image.pixel(x, image.height() - 1 - y)); };
    EXPECT_EQ(redAt(plain, 30, 30), 100);

    // Without its filter the key path reaches nothing.
    square->setValueForKeyPath(0.2, kBrightness);
    EXPECT_FALSE(square->valueForKeyPath(kBrightness).isValid());
    EXPECT_EQ(render(root.get()), plain);

    square->setColorControlsFilterName(QStringLiteral("colorControl"));
    square->setValueForKeyPath(0.2, kBrightness);
    EXPECT_DOUBLE_EQ(square->brightness(), 0.2);
    const QImage light = render(root.get());
    EXPECT_EQ(redAt(light, 30, 30), 100 + 51);
    EXPECT_EQ(alphaAt(light, 30, 30), 255);
    EXPECT_EQ(alphaAt(light, 40, 40), 0) << "around the square stays transparent";

    square->setBrightness(5);
    EXPECT_DOUBLE_EQ(square->brightness(), 1.0);
    square->setBrightness(0);
    EXPECT_EQ(render(root.get()), plain);

    // The presented brightness counts.
    Ref<BasicAnimation> animation = BasicAnimation::animationWithKeyPath(kBrightness);
    animation->setFromValue(0.4);
    animation->setToValue(0.4);
    animation->setDuration(1.0);
    square->addAnimation(animation.get(), QStringLiteral("light"));
    EXPECT_EQ(redAt(render(root.get()), 30, 30), 100 + 102);
    Testing::advance(1.1);
    EXPECT_EQ(render(root.get()), plain);
}

} // namespace LayerBlurFilterTest
