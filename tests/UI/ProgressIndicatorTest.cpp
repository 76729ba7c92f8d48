/*
 * Drives a progress indicator through its public calls and judges it by its step count, its
 * rendered picture and its frame. Timed tests move forward with Testing::advance, and the drawing
 * tests sample pixels of the image that imageWithSubviews returns. The main run loop is shared
 * state: an animation adds work to it, and deleting the indicator has to take that work away
 * again.
 */
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/ProgressIndicator.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace ProgressIndicatorTestFile {

// A single pixel that is not fully transparent settles the answer. An image with no pixels also
// counts as blank, because the loops never run.
bool isBlankIndicator(const QImage& image)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() != 0) return false;
    return true;
}

// Blue has to beat red by more than 60, so a grey track such as 180, 180, 180 fails whatever its
// brightness. Green is not looked at.
bool isBluishPixel(const QColor& c) { return c.alpha() > 200 && c.blue() > c.red() + 60; }

} // namespace ProgressIndicatorTestFile

using namespace ProgressIndicatorTestFile;

TEST(ProgressIndicator, SpinsOnTheClockOnlyWhileAnimating)
{
    ProgressIndicator indicator(QRectF(0, 0, 32, 32));
    indicator.setStyle(ProgressIndicatorStyle::Spinning);
    // Taken before the start, so the later picture has something to differ from.
    const QImage still = indicator.imageWithSubviews();
    Testing::advance(1);
    EXPECT_EQ(indicator.animationStep(), 0u) << "not started";

    indicator.startAnimation(nullptr);
    indicator.startAnimation(nullptr);   // a second start changes nothing
    EXPECT_TRUE(indicator.isAnimating());
    Testing::advance(0.5);
    // The bounds fit about twelve steps a second, with one step of slack for where a tick falls. A
    // second timer from the repeated start would give about twelve here and break the upper bound.
    EXPECT_GE(indicator.animationStep(), 5u);
    EXPECT_LE(indicator.animationStep(), 6u);
    EXPECT_NE(indicator.imageWithSubviews(), still) << "the spokes turned";
    Testing::advance(0.5);
    const quint64 afterOneSecond = indicator.animationStep();
    EXPECT_GE(afterOneSecond, 11u);
    EXPECT_LE(afterOneSecond, 12u);

    indicator.stopAnimation(nullptr);
    EXPECT_FALSE(indicator.isAnimating());
    Testing::advance(1);
    EXPECT_EQ(indicator.animationStep(), afterOneSecond);

    // It keeps turning while a modal session holds default-mode timers back.
    indicator.startAnimation(nullptr);
    RunLoop::main().enterModal();
    Testing::advance(0.5);
    RunLoop::main().leaveModal();
    // The count carries on from where it stopped, so half a second must add at least five steps.
    EXPECT_GT(indicator.animationStep(), afterOneSecond + 4);
    indicator.stopAnimation(nullptr);
}

TEST(ProgressIndicator, AnIndicatorGoneWhileAnimatingStopsItsTimer)
{
    // Made with new so that it can be destroyed in mid-animation, without a call to stopAnimation.
    auto* indicator = new ProgressIndicator(QRectF(0, 0, 16, 16));
    indicator->setStyle(ProgressIndicatorStyle::Spinning);
    indicator->startAnimation(nullptr);
    delete indicator;
    // Gives a leftover timer the chance to fire before the pending work is counted.
    Testing::advance(1);
    EXPECT_EQ(RunLoop::main().pendingCount(), 0);
}

TEST(ProgressIndicator, DisplayedWhenStoppedOrNot)
{
    for (const auto style : {ProgressIndicatorStyle::Spinning, ProgressIndicatorStyle::Bar}) {
        SCOPED_TRACE(int(style));
        ProgressIndicator indicator(QRectF(0, 0, 32, 32));
        indicator.setStyle(style);
        EXPECT_FALSE(isBlankIndicator(indicator.imageWithSubviews())) << "shown when stopped by default";
        // The same indicator passes through the remaining states in turn: hidden while stopped,
        // visible while running, hidden again.
        indicator.setDisplayedWhenStopped(false);
        EXPECT_TRUE(isBlankIndicator(indicator.imageWithSubviews()));
        indicator.startAnimation(nullptr);
        EXPECT_FALSE(isBlankIndicator(indicator.imageWithSubviews()));
        indicator.stopAnimation(nullptr);
        EXPECT_TRUE(isBlankIndicator(indicator.imageWithSubviews()));
    }
}

TEST(ProgressIndicator, DeterminateBarFillsToItsValue)
{
    ProgressIndicator bar(QRectF(0, 0, 200, 20));
    bar.setIndeterminate(false);
    bar.setMinValue(10);
    bar.setMaxValue(30);
    // (20 - 10) / (30 - 10) is 0.5, so the fill ends near x = 100, between the samples at 50 and
    // 150.
    bar.setDoubleValue(20);   // half way
    QImage picture = bar.imageWithSubviews();
    EXPECT_TRUE(isBluishPixel(picture.pixelColor(50, 10)));
    EXPECT_FALSE(isBluishPixel(picture.pixelColor(150, 10)));
    // Values outside the range are drawn at its ends.
    bar.setDoubleValue(99);
    // The earlier picture is a snapshot, so each new value needs a fresh one.
    picture = bar.imageWithSubviews();
    EXPECT_TRUE(isBluishPixel(picture.pixelColor(190, 10)));
    bar.setDoubleValue(-5);
    picture = bar.imageWithSubviews();
    EXPECT_FALSE(isBluishPixel(picture.pixelColor(10, 10)));
}

TEST(ProgressIndicator, SizeToFitFollowsStyleAndControlSize)
{
    struct Case {
        ProgressIndicatorStyle style;
        ControlSize size;
        QSizeF expected;
    };
    const Case cases[] = {
        {ProgressIndicatorStyle::Spinning, ControlSize::Regular, {32, 32}},
        {ProgressIndicatorStyle::Spinning, ControlSize::Small, {16, 16}},
        {ProgressIndicatorStyle::Spinning, ControlSize::Mini, {10, 10}},
        {ProgressIndicatorStyle::Bar, ControlSize::Regular, {150, 20}},
        {ProgressIndicatorStyle::Bar, ControlSize::Small, {150, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.style) << " " << int(c.size));
        // The origin is not zero, to show that fitting changes the size and leaves the position
        // alone.
        ProgressIndicator indicator(QRectF(5, 5, 150, 40));
        indicator.setStyle(c.style);
        indicator.setControlSize(c.size);
        indicator.sizeToFit();
        EXPECT_EQ(indicator.frame(), QRectF(QPointF(5, 5), c.expected));
    }
}
