#include "Platform/UI/AffineTransform.h"
#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Colors.h"
#include "Platform/UI/Drawing.h"
#include "Platform/UI/Gradient.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Shadow.h"
#include "Platform/UI/View.h"

#include <gtest/gtest.h>

using Platform::BezierPath;
using Platform::CompositingOperation;
using Platform::Gradient;
using Platform::GraphicsContext;
using Platform::ImageFocus;
using Platform::Shadow;
namespace Colors = Platform::Colors;
namespace Drawing = Platform::Drawing;

namespace GradientShadowTest {

enum class Edge { Left, Right, Top, Bottom };

const char* name(Edge edge)
{
    switch (edge) {
    case Edge::Left: return "left";
    case Edge::Right: return "right";
    case Edge::Top: return "top";
    case Edge::Bottom: return "bottom";
    }
    return "";
}

// The pixel just inside the middle of a visual edge of a square image.
QColor atEdge(const QImage& image, Edge edge)
{
    const int last = image.width() - 1, mid = image.width() / 2;
    switch (edge) {
    case Edge::Left: return image.pixelColor(0, mid);
    case Edge::Right: return image.pixelColor(last, mid);
    case Edge::Top: return image.pixelColor(mid, 0);
    case Edge::Bottom: return image.pixelColor(mid, last);
    }
    return {};
}

Edge opposite(Edge edge)
{
    switch (edge) {
    case Edge::Left: return Edge::Right;
    case Edge::Right: return Edge::Left;
    case Edge::Top: return Edge::Bottom;
    case Edge::Bottom: return Edge::Top;
    }
    return edge;
}

// An image whose top half is red and bottom half blue (as it is seen).
QImage redOverBlue()
{
    QImage image(4, 4, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::blue);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) image.setPixelColor(x, y, Qt::red);
    return image;
}

} // namespace GradientShadowTest

using GradientShadowTest::Edge;

// Where the start colour lies for each angle, measured in the current space.
TEST(Gradient, AnglesInFlippedAndUnflippedSpaces)
{
    struct Case {
        qreal angle;
        bool flipped;
        Edge start;
    } cases[] = {
        {0, false, Edge::Left},     {0, true, Edge::Left},
        {90, false, Edge::Bottom},  {90, true, Edge::Top},
        {-90, false, Edge::Top},    {-90, true, Edge::Bottom},
        {180, false, Edge::Right},  {180, true, Edge::Right},
        {270, false, Edge::Top},    {270, true, Edge::Bottom},
    };
    for (const Case& c : cases) {
        ImageFocus focus(QSize(40, 40), c.flipped);
        Gradient(Colors::redColor(), Colors::blueColor()).drawInRect(QRectF(0, 0, 40, 40), c.angle);
        const QImage image = focus.image();
        const QColor start = GradientShadowTest::atEdge(image, c.start);
        const QColor end = GradientShadowTest::atEdge(image, GradientShadowTest::opposite(c.start));
        const std::string what = std::to_string(int(c.angle)) + (c.flipped ? " flipped, start at " : " unflipped, start at ")
                                 + GradientShadowTest::name(c.start);
        EXPECT_GT(start.red(), 240) << what;
        EXPECT_LT(start.blue(), 15) << what;
        EXPECT_GT(end.blue(), 240) << what;
        EXPECT_LT(end.red(), 15) << what;
    }
}

TEST(Gradient, MultiStopLocations)
{
    // Given out of order: sorted by location.
    const Gradient gradient({Colors::blueColor(), Colors::redColor(), Colors::greenColor()}, {1.0, 0.0, 0.25});
    ASSERT_EQ(gradient.numberOfColorStops(), 3);
    EXPECT_EQ(gradient.interpolatedColorAtLocation(0.25), Colors::greenColor());
    const QColor between = gradient.interpolatedColorAtLocation(0.625);
    EXPECT_NEAR(between.greenF(), 0.5, 0.01);
    EXPECT_NEAR(between.blueF(), 0.5, 0.01);
    EXPECT_EQ(gradient.interpolatedColorAtLocation(-1), Colors::redColor());
    EXPECT_EQ(gradient.interpolatedColorAtLocation(2), Colors::blueColor());

    ImageFocus focus(QSize(100, 4));
    gradient.drawInRect(QRectF(0, 0, 100, 4), 0);
    const QImage image = focus.image();
    const QColor atStop = image.pixelColor(25, 2);
    EXPECT_GT(atStop.green(), 240);
    EXPECT_LT(atStop.red(), 15);
    EXPECT_GT(image.pixelColor(0, 2).red(), 240);
    EXPECT_GT(image.pixelColor(99, 2).blue(), 240);
    const QColor mid = image.pixelColor(62, 2);
    EXPECT_NEAR(mid.green(), 128, 10);
    EXPECT_NEAR(mid.blue(), 128, 10);

    // Evenly spaced colours, and alpha interpolated with them.
    const Gradient even({Colors::clearColor(), Colors::blackColor(), Colors::whiteColor()});
    EXPECT_NEAR(even.interpolatedColorAtLocation(0.25).alphaF(), 0.5, 0.01);
    EXPECT_NEAR(even.interpolatedColorAtLocation(0.75).redF(), 0.5, 0.01);
}

TEST(Gradient, PathsAndExtensions)
{
    // Inside a path only, the axis across the path's bounds.
    {
        ImageFocus focus(QSize(40, 20), true);
        Gradient(Colors::redColor(), Colors::blueColor())
            .drawInBezierPath(BezierPath::bezierPathWithOvalInRect(QRectF(20, 0, 20, 20)), 0);
        const QImage image = focus.image();
        EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);
        EXPECT_EQ(image.pixelColor(21, 1).alpha(), 0); // outside the oval's corner
        EXPECT_GT(image.pixelColor(21, 10).red(), 220);
        EXPECT_GT(image.pixelColor(38, 10).blue(), 220);
    }
    // From point to point: nothing beyond the ends unless asked.
    for (const int options : {0, Gradient::DrawsBeforeStartingLocation | Gradient::DrawsAfterEndingLocation}) {
        ImageFocus focus(QSize(40, 4), true);
        Gradient(Colors::redColor(), Colors::blueColor()).drawFromPoint({10, 0}, {30, 0}, options);
        const QImage image = focus.image();
        if (options == 0) {
            EXPECT_EQ(image.pixelColor(5, 2).alpha(), 0);
            EXPECT_EQ(image.pixelColor(35, 2).alpha(), 0);
        } else {
            EXPECT_EQ(image.pixelColor(5, 2), QColor(Qt::red));
            EXPECT_EQ(image.pixelColor(35, 2), QColor(Qt::blue));
        }
        EXPECT_GT(image.pixelColor(11, 2).red(), 220);
    }
    // Radial: the start colour in the middle, nothing beyond the end circle.
    {
        ImageFocus focus(QSize(40, 40));
        Gradient(Colors::redColor(), Colors::blueColor()).drawFromCenter({20, 20}, 0, {20, 20}, 15, 0);
        const QImage image = focus.image();
        EXPECT_GT(image.pixelColor(20, 20).red(), 230);
        EXPECT_GT(image.pixelColor(20, 6).blue(), 200);
        EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);
    }
}

// A 10-point square in the middle of a 60-point image with a sharp shadow
// offset (0, 10) and then (10, 0): visually above, and to the right, in both
// spaces.
TEST(Shadow, OffsetIsVisualInBothSpaces)
{
    for (const bool flipped : {false, true}) {
        for (const QSizeF offset : {QSizeF(0, 10), QSizeF(10, 0)}) {
            ImageFocus focus(QSize(60, 60), flipped);
            Shadow shadow;
            shadow.setShadowOffset(offset);
            shadow.setShadowBlurRadius(0);
            shadow.setShadowColor(Colors::blackColor());
            shadow.set();
            Colors::setFill(Colors::redColor());
            BezierPath::fillRect(QRectF(25, 25, 10, 10));
            const QImage image = focus.image();
            const std::string what = std::string(flipped ? "flipped" : "unflipped") + " offset " +
                                     std::to_string(int(offset.width())) + "," + std::to_string(int(offset.height()));
            EXPECT_EQ(image.pixelColor(30, 30), QColor(Qt::red)) << what;
            const QPoint shadowAt = offset.height() > 0 ? QPoint(30, 20) : QPoint(40, 30);
            const QPoint oppositeAt = offset.height() > 0 ? QPoint(30, 40) : QPoint(20, 30);
            EXPECT_EQ(image.pixelColor(shadowAt), QColor(Qt::black)) << what;
            EXPECT_EQ(image.pixelColor(oppositeAt).alpha(), 0) << what;
        }
    }
}

namespace GradientShadowTest {
// A view that fills a red square with a hard black shadow 10 points to the
// right, directly or inside a transparency layer (as layers with shadows draw).
class ShadowedSquareView : public Platform::View {
public:
    ShadowedSquareView(const QRectF& frame, bool grouped) : Platform::View(frame), grouped_(grouped) {}
    void drawRect(const QRectF&) override
    {
        Shadow shadow;
        shadow.setShadowOffset(QSizeF(10, 0));
        shadow.setShadowBlurRadius(0);
        shadow.setShadowColor(Colors::blackColor());
        shadow.set();
        if (grouped_) Drawing::beginTransparencyLayer();
        Colors::setFill(Colors::redColor());
        BezierPath::fillRect(QRectF(5, 5, 10, 10));
        if (grouped_) Drawing::endTransparencyLayer();
    }

private:
    bool grouped_;
};
} // namespace GradientShadowTest

// A view placed inside another draws its shadow beside its own drawing, not
// where the view would be at the window's origin.
TEST(Shadow, AViewInsideAnotherDrawsItsShadowBesideItsDrawing)
{
    for (const bool grouped : {false, true}) {
        Platform::View window(QRectF(0, 0, 120, 80));
        auto* view = new GradientShadowTest::ShadowedSquareView(QRectF(40, 30, 40, 30), grouped);
        window.addSubview(view);
        const QImage image = window.grab().toImage();
        const QPoint square(40 + 10, 30 + 10);
        EXPECT_EQ(image.pixelColor(square), QColor(Qt::red)) << grouped;
        EXPECT_EQ(image.pixelColor(square + QPoint(10, 0)), QColor(Qt::black)) << "the shadow beside the square " << grouped;
        EXPECT_NE(image.pixelColor(10 + 10, 10), QColor(Qt::black)) << "no shadow where the view would stand at the origin " << grouped;
    }
}

TEST(Shadow, BlurSpreadsAndRestoreEndsIt)
{
    ImageFocus focus(QSize(60, 60), true);
    GraphicsContext::saveGraphicsState();
    Shadow shadow;
    shadow.setShadowBlurRadius(6);
    shadow.setShadowColor(Colors::blackColor());
    shadow.set();
    Colors::setFill(Colors::redColor());
    BezierPath::fillRect(QRectF(20, 20, 10, 10));
    GraphicsContext::restoreGraphicsState();
    EXPECT_FALSE(focus.context().shadow().isSet());
    BezierPath::fillRect(QRectF(45, 45, 10, 10));
    const QImage image = focus.image();
    // Soft on every side of the first square, fading outwards.
    for (const QPoint p : {QPoint(18, 25), QPoint(31, 25), QPoint(25, 18), QPoint(25, 31)}) {
        EXPECT_GT(image.pixelColor(p).alpha(), 40) << p.x() << "," << p.y();
        EXPECT_LT(image.pixelColor(p).alpha(), 250) << p.x() << "," << p.y();
    }
    EXPECT_LT(image.pixelColor(15, 25).alpha(), image.pixelColor(18, 25).alpha());
    // The second square was drawn after the restore: no shadow.
    EXPECT_EQ(image.pixelColor(43, 50).alpha(), 0);
}

// An opaque red image drawn at fraction 0.5 over a destination whose left
// half is opaque blue and right half transparent.
TEST(Drawing, CompositingOperationsWithFraction)
{
    struct Expected {
        int red, blue, alpha;
    };
    struct Case {
        CompositingOperation operation;
        Expected left, right;
    } cases[] = {
        {CompositingOperation::SourceOver, {128, 127, 255}, {255, 0, 128}},
        {CompositingOperation::Copy, {255, 0, 128}, {255, 0, 128}},
        {CompositingOperation::SourceIn, {255, 0, 128}, {0, 0, 0}},
        {CompositingOperation::SourceAtop, {128, 127, 255}, {0, 0, 0}},
    };
    QImage red(8, 4, QImage::Format_ARGB32_Premultiplied);
    red.fill(Qt::red);
    for (const Case& c : cases) {
        ImageFocus focus(QSize(8, 4), true);
        Colors::setFill(Colors::blueColor());
        Drawing::rectFill(QRectF(0, 0, 4, 4));
        Drawing::drawImage(red, QRectF(0, 0, 8, 4), {}, c.operation, 0.5, true);
        const QImage image = focus.image();
        const int op = int(c.operation);
        for (const auto& [x, e] : {std::pair{1, c.left}, std::pair{6, c.right}}) {
            const QColor p = image.pixelColor(x, 2);
            EXPECT_NEAR(p.alpha(), e.alpha, 2) << "op " << op << " x " << x;
            if (e.alpha == 0) continue;
            EXPECT_NEAR(p.red(), e.red, 3) << "op " << op << " x " << x;
            EXPECT_NEAR(p.blue(), e.blue, 3) << "op " << op << " x " << x;
        }
    }
}

TEST(Drawing, ImagesStandUprightWhenRespectingFlipped)
{
    struct Case {
        bool flipped;
        bool respectFlipped;
        bool redOnTop;
    } cases[] = {{false, true, true}, {true, true, true}, {false, false, true}, {true, false, false}};
    for (const Case& c : cases) {
        ImageFocus focus(QSize(8, 8), c.flipped);
        Drawing::drawImage(GradientShadowTest::redOverBlue(), QRectF(0, 0, 8, 8), {}, CompositingOperation::SourceOver,
                           1.0, c.respectFlipped);
        const QImage image = focus.image();
        EXPECT_EQ(image.pixelColor(4, 1), c.redOnTop ? QColor(Qt::red) : QColor(Qt::blue))
            << c.flipped << c.respectFlipped;
        EXPECT_EQ(image.pixelColor(4, 6), c.redOnTop ? QColor(Qt::blue) : QColor(Qt::red))
            << c.flipped << c.respectFlipped;
    }
    // fromRect counts from the image's bottom left: its lower half is blue.
    ImageFocus focus(QSize(8, 8), true);
    Drawing::drawImage(GradientShadowTest::redOverBlue(), QRectF(0, 0, 8, 8), QRectF(0, 0, 4, 2));
    const QImage image = focus.image();
    EXPECT_EQ(image.pixelColor(4, 1), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(4, 6), QColor(Qt::blue));
}

TEST(Drawing, ClipToImageMaskKeepsTheOpaquePartUpright)
{
    QImage mask(10, 10, QImage::Format_ARGB32);
    mask.fill(Qt::transparent);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x) mask.setPixelColor(x, y, Qt::black); // opaque top half
    for (const bool flipped : {false, true}) {
        ImageFocus focus(QSize(20, 20), flipped);
        Drawing::clipToImageMask(mask, QRectF(0, 0, 20, 20));
        Colors::setFill(Colors::redColor());
        Drawing::rectFill(QRectF(0, 0, 20, 20));
        const QImage image = focus.image();
        EXPECT_EQ(image.pixelColor(10, 3), QColor(Qt::red)) << flipped;
        EXPECT_EQ(image.pixelColor(10, 16).alpha(), 0) << flipped;
    }
}

TEST(Drawing, TransparencyLayerCompositesOnceWithTheShadow)
{
    ImageFocus focus(QSize(40, 40), true);
    GraphicsContext* outer = GraphicsContext::current();
    Shadow shadow;
    shadow.setShadowOffset({0, -10}); // visually down
    shadow.setShadowColor(Colors::colorWithCalibratedWhite(0, 0.5));
    shadow.set();
    Drawing::beginTransparencyLayer();
    EXPECT_NE(GraphicsContext::current(), outer);
    EXPECT_FALSE(GraphicsContext::current()->shadow().isSet());
    Colors::setFill(Colors::redColor());
    Drawing::rectFill(QRectF(5, 5, 10, 10));
    Drawing::rectFill(QRectF(10, 5, 10, 10)); // overlaps the first
    Drawing::endTransparencyLayer();
    EXPECT_EQ(GraphicsContext::current(), outer);
    const QImage image = focus.image();
    EXPECT_EQ(image.pixelColor(12, 10), QColor(Qt::red));
    // One shadow of the whole layer: the same where the squares' shadows overlap
    // as where they do not.
    const int single = image.pixelColor(7, 22).alpha();
    EXPECT_NEAR(single, 128, 2);
    EXPECT_EQ(image.pixelColor(12, 22).alpha(), single);
}

TEST(Drawing, IntegralRect)
{
    struct Case {
        QRectF in, out;
    } cases[] = {
        {{0.5, 0.5, 10, 10}, {0, 0, 11, 11}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
        {{-0.2, 1.9, 0.3, 0.2}, {-1, 1, 2, 2}},
        {{3, 3, 0, 5}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) EXPECT_EQ(Drawing::integralRect(c.in), c.out) << c.in.x() << "," << c.in.y();
}

TEST(Drawing, FrameAndEraseRect)
{
    ImageFocus focus(QSize(10, 10), true);
    Colors::setFill(Colors::blackColor());
    Drawing::frameRectWithWidth(QRectF(0, 0, 10, 10), 2);
    const QImage framed = focus.image();
    EXPECT_EQ(framed.pixelColor(1, 5), QColor(Qt::black));
    EXPECT_EQ(framed.pixelColor(8, 5), QColor(Qt::black));
    EXPECT_EQ(framed.pixelColor(5, 5).alpha(), 0);

    ImageFocus second(QSize(4, 4), true);
    Colors::setFill(Colors::redColor());
    Drawing::eraseRect(QRectF(0, 0, 4, 4));
    EXPECT_EQ(Colors::currentFillColor(), Colors::redColor()); // the fill colour survives
    EXPECT_EQ(second.image().pixelColor(2, 2), QColor(Qt::white));
}

TEST(AffineTransform, AppKitOrderAndConcat)
{
    Platform::AffineTransform t;
    t.translateXBy(10, 0);
    t.rotateByDegrees(90);
    // Rotation acts first, then the translation.
    const QPointF p = t.transformPoint({1, 0});
    EXPECT_NEAR(p.x(), 10, 1e-9);
    EXPECT_NEAR(p.y(), 1, 1e-9);
    const QSizeF s = t.transformSize({2, 0});
    EXPECT_NEAR(s.width(), 0, 1e-9);
    EXPECT_NEAR(s.height(), 2, 1e-9);

    Platform::AffineTransform scale;
    scale.scaleBy(2);
    Platform::AffineTransform appended = t;
    appended.appendTransform(scale); // scale after t
    EXPECT_NEAR(appended.transformPoint({1, 0}).x(), 20, 1e-9);
    Platform::AffineTransform prepended = t;
    prepended.prependTransform(scale); // scale before t
    EXPECT_NEAR(prepended.transformPoint({1, 0}).y(), 2, 1e-9);

    Platform::AffineTransform inverse = t;
    ASSERT_TRUE(inverse.invert());
    EXPECT_NEAR(inverse.transformPoint(p).x(), 1, 1e-9);
    Platform::AffineTransform singular;
    singular.scaleXBy(0, 1);
    EXPECT_FALSE(singular.invert());

    ImageFocus focus(QSize(20, 10));
    Platform::AffineTransform shift;
    shift.translateXBy(10, 5);
    shift.concat();
    Colors::setFill(Colors::redColor());
    Drawing::rectFill(QRectF(0, 0, 4, 4)); // lands at x 10..14, y 5..9 (unflipped)
    const QImage image = focus.image();
    EXPECT_EQ(image.pixelColor(12, 2), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(2, 8).alpha(), 0);
}
