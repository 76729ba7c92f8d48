#include "Platform/UI/Colors.h"
#include "Platform/UI/GraphicsContext.h"

#include <gtest/gtest.h>

namespace Colors = Platform::Colors;
using Platform::GraphicsContext;
using Platform::ImageFocus;

namespace ColorsTest {

::testing::AssertionResult near(const QColor& actual, qreal r, qreal g, qreal b, qreal a, qreal tolerance = 0.003)
{
    if (!actual.isValid()) return ::testing::AssertionFailure() << "invalid colour";
    const qreal got[4] = {actual.redF(), actual.greenF(), actual.blueF(), actual.alphaF()};
    const qreal want[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i)
        if (std::abs(got[i] - want[i]) > tolerance)
            return ::testing::AssertionFailure() << "got (" << got[0] << ", " << got[1] << ", " << got[2] << ", "
                                                 << got[3] << "), want (" << r << ", " << g << ", " << b << ", " << a << ")";
    return ::testing::AssertionSuccess();
}

} // namespace ColorsTest

using ColorsTest::near;

TEST(Colors, NamedColoursHaveAppKitsComponents)
{
    EXPECT_TRUE(near(Colors::clearColor(), 0, 0, 0, 0));
    EXPECT_TRUE(near(Colors::lightGrayColor(), 2.0 / 3, 2.0 / 3, 2.0 / 3, 1));
    EXPECT_TRUE(near(Colors::darkGrayColor(), 1.0 / 3, 1.0 / 3, 1.0 / 3, 1));
    EXPECT_TRUE(near(Colors::grayColor(), 0.5, 0.5, 0.5, 1));
    EXPECT_TRUE(near(Colors::orangeColor(), 1, 0.5, 0, 1));
    EXPECT_TRUE(near(Colors::purpleColor(), 0.5, 0, 0.5, 1));
    EXPECT_TRUE(near(Colors::brownColor(), 0.6, 0.4, 0.2, 1));
    EXPECT_TRUE(near(Colors::colorWithCalibratedWhite(0.35, 0.8), 0.35, 0.35, 0.35, 0.8));
    EXPECT_TRUE(near(Colors::colorWithGenericGray(0.4), 0.4, 0.4, 0.4, 1));
    // Out of range components are clamped, not refused.
    EXPECT_TRUE(near(Colors::colorWithCalibratedRed(1.5, -1, 0.5, 2), 1, 0, 0.5, 1));
    EXPECT_NEAR(Colors::whiteComponent(Colors::colorWithCalibratedWhite(0.85)), 0.85, 0.002);
    EXPECT_TRUE(Colors::isGray(Colors::lightGrayColor()));
    EXPECT_FALSE(Colors::isGray(Colors::orangeColor()));
}

TEST(Colors, BlendedColorWithFraction)
{
    struct Case {
        QColor from;
        qreal fraction;
        QColor to;
        qreal r, g, b, a;
    } cases[] = {
        {Colors::redColor(), 0.5, Colors::blueColor(), 0.5, 0, 0.5, 1},
        {Colors::colorWithCalibratedRed(0.1, 0.2, 0.3), 0.9, Colors::whiteColor(), 0.91, 0.92, 0.93, 1},
        {Colors::whiteColor(), 0.25, Colors::blackColor(), 0.75, 0.75, 0.75, 1},
        // Alpha takes part in the blend.
        {Colors::clearColor(), 0.5, Colors::blackColor(), 0, 0, 0, 0.5},
        {Colors::colorWithCalibratedWhite(0.5, 0.2), 0.5, Colors::colorWithCalibratedWhite(1, 1), 0.75, 0.75, 0.75, 0.6},
        // The fraction is clamped.
        {Colors::redColor(), 2, Colors::blueColor(), 0, 0, 1, 1},
        {Colors::redColor(), -1, Colors::blueColor(), 1, 0, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(near(Colors::blendedColorWithFraction(c.from, c.fraction, c.to), c.r, c.g, c.b, c.a))
            << c.from.name(QColor::HexArgb).toStdString() << " " << c.fraction;
    // A colour that cannot be blended answers none.
    EXPECT_FALSE(Colors::blendedColorWithFraction(QColor(), 0.5, Colors::whiteColor()).isValid());
    EXPECT_FALSE(Colors::blendedColorWithFraction(Colors::whiteColor(), 0.5, QColor()).isValid());
}

TEST(Colors, HueSaturationBrightnessRoundTrip)
{
    const QColor samples[] = {
        Colors::colorWithCalibratedRed(0.1, 0.2, 0.3),
        Colors::colorWithCalibratedRed(0.9, 0.4, 0.1, 0.5),
        Colors::orangeColor(),
        Colors::colorWithCalibratedRed(0.3, 0.8, 0.6),
    };
    for (const QColor& c : samples) {
        const qreal h = Colors::hueComponent(c), s = Colors::saturationComponent(c), b = Colors::brightnessComponent(c);
        EXPECT_TRUE(near(Colors::colorWithCalibratedHue(h, s, b, Colors::alphaComponent(c)), c.redF(), c.greenF(),
                         c.blueF(), c.alphaF()));
    }
    EXPECT_NEAR(Colors::hueComponent(Colors::orangeColor()), 30.0 / 360.0, 0.002);
    EXPECT_NEAR(Colors::brightnessComponent(Colors::colorWithCalibratedRed(0.1, 0.2, 0.3)), 0.3, 0.002);
    // Greys have no hue: 0. Brightness above 1 counts as 1; hue wraps.
    EXPECT_EQ(Colors::hueComponent(Colors::grayColor()), 0.0);
    EXPECT_TRUE(near(Colors::colorWithCalibratedHue(0.5, 0, 1.5, 1), 1, 1, 1, 1));
    EXPECT_TRUE(near(Colors::colorWithCalibratedHue(1.0, 1, 1, 1), 1, 0, 0, 1));
}

TEST(Colors, AlphaComponent)
{
    EXPECT_TRUE(near(Colors::colorWithAlphaComponent(Colors::redColor(), 0.25), 1, 0, 0, 0.25));
    EXPECT_FALSE(Colors::colorWithAlphaComponent(QColor(), 0.25).isValid());
}

TEST(Colors, FillAndStrokeFollowSavedStates)
{
    // Without a context: black, and setting changes nothing.
    Colors::set(Colors::redColor());
    EXPECT_EQ(Colors::currentFillColor(), Colors::blackColor());

    ImageFocus focus(QSize(2, 2));
    EXPECT_EQ(Colors::currentFillColor(), Colors::blackColor());
    EXPECT_EQ(Colors::currentStrokeColor(), Colors::blackColor());
    Colors::set(Colors::redColor());
    GraphicsContext::saveGraphicsState();
    Colors::setFill(Colors::blueColor());
    Colors::setStroke(Colors::greenColor());
    EXPECT_EQ(Colors::currentFillColor(), Colors::blueColor());
    EXPECT_EQ(Colors::currentStrokeColor(), Colors::greenColor());
    GraphicsContext::restoreGraphicsState();
    EXPECT_EQ(Colors::currentFillColor(), Colors::redColor());
    EXPECT_EQ(Colors::currentStrokeColor(), Colors::redColor());
}
