#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/GraphicsContext.h"

#include <gtest/gtest.h>

using Platform::BezierPath;
using Platform::ImageFocus;
namespace Colors = Platform::Colors;

namespace BezierPathTest {

// Resets the class-wide defaults a test changes.
struct DefaultsGuard {
    qreal width = BezierPath::defaultLineWidth();
    ~DefaultsGuard() { BezierPath::setDefaultLineWidth(width); }
};

} // namespace BezierPathTest

TEST(BezierPath, RoundedRectContainsPoint)
{
    const BezierPath path = BezierPath::bezierPathWithRoundedRect(QRectF(0, 0, 100, 50), 10, 10);
    struct Case {
        QPointF point;
        bool inside;
    } cases[] = {
        {{50, 25}, true},    // middle
        {{1, 1}, false},     // cut off by the bottom-left rounding
        {{99, 49}, false},   // and the top-right one
        {{5, 5}, true},      // inside the corner's curve
        {{1, 25}, true},     // straight left edge
        {{50, 49.5}, true},  // straight top edge
        {{101, 25}, false},  // outside
    };
    for (const Case& c : cases)
        EXPECT_EQ(path.containsPoint(c.point), c.inside) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(path.bounds(), QRectF(0, 0, 100, 50));
    // Radii beyond half the sides are clamped to them: a full capsule.
    const BezierPath capsule = BezierPath::bezierPathWithRoundedRect(QRectF(0, 0, 100, 20), 50, 50);
    EXPECT_EQ(capsule.bounds(), QRectF(0, 0, 100, 20));
    EXPECT_TRUE(capsule.containsPoint({50, 10}));
}

TEST(BezierPath, WindingRuleDecidesHoles)
{
    BezierPath ring = BezierPath::bezierPathWithOvalInRect(QRectF(0, 0, 40, 40));
    ring.appendBezierPathWithOvalInRect(QRectF(10, 10, 20, 20));
    EXPECT_TRUE(ring.containsPoint({20, 20}));
    ring.setWindingRule(Platform::WindingRule::EvenOdd);
    EXPECT_FALSE(ring.containsPoint({20, 20}));
    EXPECT_TRUE(ring.containsPoint({5, 20}));
}

TEST(BezierPath, ArcsRunCounterClockwiseInYUpTerms)
{
    // Away from the origin, so that a stray line from (0, 0) would show.
    BezierPath quarter;
    quarter.appendBezierPathWithArcWithCenter({20, 20}, 10, 0, 90);
    QRectF b = quarter.bounds();
    EXPECT_NEAR(b.left(), 20, 1e-6);
    EXPECT_NEAR(b.top(), 20, 1e-6);
    EXPECT_NEAR(b.right(), 30, 1e-6);
    EXPECT_NEAR(b.bottom(), 30, 1e-6);
    EXPECT_NEAR(quarter.currentPoint().x(), 20, 1e-6);
    EXPECT_NEAR(quarter.currentPoint().y(), 30, 1e-6);

    // Clockwise from 0 to 90 goes the long way round, through 270.
    BezierPath threeQuarters;
    threeQuarters.appendBezierPathWithArcWithCenter({0, 0}, 10, 0, 90, true);
    b = threeQuarters.bounds();
    EXPECT_NEAR(b.left(), -10, 1e-6);
    EXPECT_NEAR(b.top(), -10, 1e-6);

    // An arc after a point is joined to it by a line.
    BezierPath joined;
    joined.moveToPoint({-20, 0});
    joined.appendBezierPathWithArcWithCenter({0, 0}, 10, 0, 90);
    EXPECT_NEAR(joined.bounds().left(), -20, 1e-6);

    // A tangent arc rounds the corner between two lines.
    BezierPath corner;
    corner.moveToPoint({0, 0});
    corner.appendBezierPathWithArcFromPoint({20, 0}, {20, 20}, 5);
    EXPECT_NEAR(corner.currentPoint().x(), 20, 1e-6);
    EXPECT_NEAR(corner.currentPoint().y(), 5, 1e-6);
    EXPECT_LT(corner.bounds().right(), 20.0 + 1e-6);
}

TEST(BezierPath, ClassWideDefaultLineWidthAppliesToNewPaths)
{
    BezierPathTest::DefaultsGuard guard;
    BezierPath before;
    EXPECT_EQ(before.lineWidth(), 1.0);
    BezierPath::setDefaultLineWidth(3);
    BezierPath after;
    EXPECT_EQ(after.lineWidth(), 3.0);
    EXPECT_EQ(before.lineWidth(), 1.0);
}

// A horizontal 1-point line along row 2 of a flipped 40 by 5 image, dashed
// 4 on, 4 off: which columns are inked for each phase.
TEST(BezierPath, DashedStrokeWithPhase)
{
    struct Case {
        qreal phase;
        std::vector<int> on;
        std::vector<int> off;
    } cases[] = {
        {0, {0, 3, 8, 11, 16}, {4, 7, 12, 15}},
        {2, {0, 1, 6, 9, 14}, {2, 5, 10, 13}},
        {4, {4, 7, 12}, {0, 3, 8, 11}},
    };
    for (const Case& c : cases) {
        ImageFocus focus(QSize(40, 5), true);
        Colors::setStroke(Colors::blackColor());
        BezierPath line;
        line.moveToPoint({0, 2.5});
        line.lineToPoint({40, 2.5});
        line.setLineDash({4, 4}, c.phase);
        line.stroke();
        const QImage image = focus.image();
        for (int x : c.on) EXPECT_GT(image.pixelColor(x, 2).alpha(), 200) << "phase " << c.phase << " x " << x;
        for (int x : c.off) EXPECT_LT(image.pixelColor(x, 2).alpha(), 30) << "phase " << c.phase << " x " << x;
        EXPECT_EQ(image.pixelColor(1, 0).alpha(), 0) << "one point wide";
    }
}

TEST(BezierPath, FillLandsInTheContextsSpaceWithItsColourAndOperation)
{
    for (const bool flipped : {false, true}) {
        ImageFocus focus(QSize(10, 10), flipped);
        Colors::setFill(Colors::redColor());
        BezierPath::fillRect(QRectF(0, 0, 10, 3));
        const QImage image = focus.image();
        EXPECT_EQ(image.pixelColor(5, flipped ? 1 : 8), QColor(Qt::red)) << flipped;
        EXPECT_EQ(image.pixelColor(5, flipped ? 8 : 1).alpha(), 0) << flipped;
    }

    // Copy replaces what is below with the half-transparent colour;
    // source-over mixes it in.
    for (const auto op : {Platform::CompositingOperation::Copy, Platform::CompositingOperation::SourceOver}) {
        ImageFocus focus(QSize(4, 4));
        Colors::setFill(Colors::blueColor());
        BezierPath::fillRect(QRectF(0, 0, 4, 4));
        focus.context().setCompositingOperation(op);
        Colors::setFill(Colors::colorWithCalibratedRed(1, 0, 0, 0.5));
        BezierPath::fillRect(QRectF(0, 0, 4, 4));
        const QColor c = focus.image().pixelColor(2, 2);
        if (op == Platform::CompositingOperation::Copy) {
            EXPECT_NEAR(c.alpha(), 128, 2);
            EXPECT_EQ(c.blue(), 0);
        } else {
            EXPECT_EQ(c.alpha(), 255);
            EXPECT_NEAR(c.blue(), 127, 2);
            EXPECT_NEAR(c.red(), 128, 2);
        }
    }
}

TEST(BezierPath, NothingHappensWithoutAContext)
{
    ASSERT_EQ(Platform::GraphicsContext::current(), nullptr);
    BezierPath::fillRect(QRectF(0, 0, 5, 5));
    BezierPath::strokeLineFromPoint({0, 0}, {5, 5});
    BezierPath::bezierPathWithRect(QRectF(0, 0, 5, 5)).addClip();
    EXPECT_EQ(Colors::currentFillColor(), Colors::blackColor());
}

TEST(BezierPath, AddClipIntersectsAndSetClipReplaces)
{
    ImageFocus focus(QSize(20, 10), true);
    Colors::setFill(Colors::redColor());
    BezierPath::clipRect(QRectF(0, 0, 10, 10));
    BezierPath::clipRect(QRectF(5, 0, 15, 10)); // leaves 5..10
    BezierPath::fillRect(QRectF(0, 0, 20, 10));
    BezierPath::bezierPathWithRect(QRectF(15, 0, 5, 10)).setClip();
    Colors::setFill(Colors::blueColor());
    BezierPath::fillRect(QRectF(0, 0, 20, 10));
    const QImage image = focus.image();
    EXPECT_EQ(image.pixelColor(2, 5).alpha(), 0);
    EXPECT_EQ(image.pixelColor(7, 5), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(12, 5).alpha(), 0);
    EXPECT_EQ(image.pixelColor(17, 5), QColor(Qt::blue));
}
