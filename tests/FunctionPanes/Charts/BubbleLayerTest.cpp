/*
 * Checks two layers by laying them out and comparing frames, and one of them by drawing it as
 * well. A stack collects rows, and its size and the rows' places are settled when endAddingLayers
 * runs. A bubble wraps a content layer in margins of 10 and an arrow of 20, and opening it picks
 * the arrow's edge, which in turn decides size, content place and anchor point. Expected numbers
 * assume y grows upwards, except in the rendering test, which reads image rows from the top.
 */
#include "Classes/FunctionPanes/Charts/BubbleLayer.h"
#include "Classes/FunctionPanes/Charts/LayerOrderingLayer.h"
#include "OrvantaCore/Layers/BaseCALayerNSView.h"
#include "Platform/Base/Object.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/TextLayer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

namespace BubbleLayerTestFile {

// The bounds start at the origin and no frame is set, so a position seen later comes from the
// layer under test. The default width of 50 differs from the stack's inner width, which makes
// stretching visible.
Platform::Ref<Platform::Layer> layerOfHeight(double height, double width = 50)
{
    Platform::Ref<Platform::Layer> layer = Platform::Layer::layer();
    layer->setBounds(QRectF(0, 0, width, height));
    return layer;
}

TEST(LayerOrderingLayer, StacksFromTheTopWithBorderAndGapsAndTakesTheirHeight)
{
    struct Case {
        const char* name;
        QList<double> heights;
        double stackHeight;
        QList<double> ys;
    };
    // The numbers follow from a border of 2 and a gap of 8: 30 + 8 + 20 + 4 gives 62, and the
    // first row sits at 2 + 20 + 8 = 30. In the fractional case 2 + 10.6 is cut to 12, then 12 + 8
    // + 5.5 to 25, and the border makes 27. Going down, 25 - 10.6 = 14.4 is cut to 14, and 14 - 8
    // - 5.5 leaves 0.5.
    const Case cases[] = {
        {"empty: twice the border", {}, 4, {}},
        {"one layer of 30", {30}, 34, {2}},
        {"30 then 20: the first on top", {30, 20}, 62, {30, 2}},
        {"fractional heights are cut at each step", {10.6, 5.5}, 27, {14.4, 0.5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Platform::Ref<LayerOrderingLayer> stack = LayerOrderingLayer::layerWithWidth(120);
        // Before any layout the height is 0; even the border is counted only once endAddingLayers
        // has run.
        EXPECT_EQ(stack->bounds(), QRectF(0, 0, 120, 0));
        // The list holds a reference to each row, so the rows can still be examined by index after
        // the stack has taken them.
        QList<Platform::Ref<Platform::Layer>> rows;
        stack->beginAddingLayers();
        for (double height : c.heights) {
            rows << layerOfHeight(height);
            stack->addLayer(rows.last().get());
        }
        stack->endAddingLayers();
        EXPECT_EQ(stack->bounds(), QRectF(0, 0, 120, c.stackHeight));
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i]->superlayer(), stack.get());
            // Stretched to the inner width, own height kept.
            EXPECT_NEAR(rows[i]->frame().y(), c.ys[i], 1e-9) << i;
            // With a width of 120 and a border of 2 on both sides, each row starts at 2 and is 116
            // wide.
            EXPECT_EQ(rows[i]->frame().x(), 2);
            EXPECT_EQ(rows[i]->frame().width(), 116);
            EXPECT_DOUBLE_EQ(rows[i]->frame().height(), c.heights[i]);
        }
    }
}

TEST(LayerOrderingLayer, SpacesAreRowsAndSpacingChangesTakeEffectAtTheNextLayout)
{
    Platform::Ref<LayerOrderingLayer> stack = LayerOrderingLayer::layerWithWidth(200);
    Platform::Ref<Platform::Layer> top = layerOfHeight(24);
    Platform::Ref<Platform::Layer> bottom = layerOfHeight(24);
    // Rows are added here without beginAddingLayers; the closing endAddingLayers alone is enough
    // to lay them out.
    stack->addLayer(top.get());
    stack->addSpace(4);
    stack->addLayer(bottom.get());
    stack->endAddingLayers();
    // 24 + 8 + 4 + 8 + 24 inside a border of 2.
    EXPECT_EQ(stack->bounds().height(), 72);
    EXPECT_EQ(stack->layers().size(), 3);
    // The space is a real sublayer with a frame of its own: it starts above the bottom row and one
    // gap, 2 + 24 + 8 = 34, and is stretched to 200 - 4 = 196.
    EXPECT_EQ(stack->layers()[1]->frame(), QRectF(2, 34, 196, 4));
    stack->setBorderSpacing(0);
    stack->setInterLayerSpacing(0);
    // The setters only store the new spacing, so the height is still the old one until the next
    // layout.
    EXPECT_EQ(stack->bounds().height(), 72);
    // Calling this again with no new rows lays out the existing ones. Without border and gaps the
    // height is 24 + 4 + 24 = 52, and the top row rests at 24 + 4 = 28.
    stack->endAddingLayers();
    EXPECT_EQ(stack->bounds().height(), 52);
    EXPECT_EQ(top->frame(), QRectF(0, 28, 200, 24));
    EXPECT_EQ(bottom->frame(), QRectF(0, 0, 200, 24));
}

// A host of 400 by 300 and a bubble whose content is 200 by 200 (the
// person bubble's size): 240 by 240 wants room.
struct BubbleFixture {
    // The layers are made by the member initialisers below, which run before this body, so they
    // can be used here. The bubble is left unopened, because the tests choose target and
    // constraint themselves.
    BubbleFixture()
    {
        host->setBounds(QRectF(0, 0, 400, 300));
        content->setBounds(QRectF(0, 0, 200, 200));
        bubble->setContentLayer(content.get());
    }
    Platform::Ref<Platform::Layer> host = Platform::Layer::layer();
    Platform::Ref<Platform::Layer> content = Platform::Layer::layer();
    Platform::Ref<BubbleLayer> bubble = BubbleLayer::bubble();
};

TEST(BubbleLayer, TheEdgeSizeContentPlaceAndAnchorFollowTheRoomAroundTheTarget)
{
    struct Case {
        const char* name;
        QRectF target;
        QRectF constraint;
        // The number names the bubble's side that carries the arrow: 0 left, 1 bottom, 2 right, 3
        // top.
        unsigned edge;
        QSizeF size;
        QPointF contentOrigin;
        QPointF anchor;
        QPointF position;
    };
    const QRectF wide(0, 0, 1000, 1000);
    const QRectF view(0, 0, 400, 300);
    // The arrow adds its 20 to one direction only: 200 + 2 * 10 = 220 across and 240 along it. The
    // content moves by the arrow's length only when the arrow is at the left or bottom, hence (30,
    // 10) and (10, 30). The position is the middle of the target after cutting: x from 190 to 210
    // inside a constraint ending at 200 leaves 190 to 200, so 195.
    const Case cases[] = {
        {"room above: arrow at the bottom", QRectF(480, 100, 40, 20), wide, 1, {220, 240}, {10, 30}, {0.5, 0}, {500, 110}},
        {"at the top edge: below, arrow at the top", QRectF(480, 900, 40, 20), wide, 3, {220, 240}, {10, 10}, {0.5, 1}, {500, 910}},
        {"at the left edge with no room above or below: to the right", QRectF(0, 140, 20, 20), view, 0, {240, 220}, {30, 10}, {0, 0.5}, {10, 150}},
        {"at the right edge with no room above or below: to the left", QRectF(380, 140, 20, 20), view, 2, {240, 220}, {10, 10}, {1, 0.5}, {390, 150}},
        {"nowhere fits: above anyway", QRectF(190, 140, 20, 20), QRectF(0, 0, 200, 200), 1, {220, 240}, {10, 30}, {0.5, 0}, {195, 150}},
        {"a target outside is cut to the constraint first", QRectF(-100, -100, 140, 140), wide, 1, {220, 240}, {10, 30}, {0.5, 0}, {20, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BubbleFixture f;
        // The host takes the size of the constraint, so both describe the same area in each case.
        f.host->setBounds(c.constraint);
        f.bubble->openAtPointInRect(c.target, f.host.get(), c.constraint);
        EXPECT_EQ(f.bubble->edgeForArrow(), c.edge);
        EXPECT_EQ(f.bubble->bounds(), QRectF(QPointF(0, 0), c.size));
        EXPECT_EQ(f.content->frame(), QRectF(c.contentOrigin, QSizeF(200, 200)));
        EXPECT_EQ(f.bubble->anchorPoint(), c.anchor);
        EXPECT_EQ(f.bubble->position(), c.position);
        EXPECT_EQ(f.bubble->superlayer(), f.host.get());
    }
}

TEST(BubbleLayer, WithoutAConstraintTheEdgeSetBeforeIsKept)
{
    BubbleFixture f;
    EXPECT_EQ(f.bubble->edgeForArrow(), 1u);
    // The position is rounded to whole points: 10.4 becomes 10 and 290.6 becomes 291.
    f.bubble->openAtPoint(QPointF(10.4, 290.6), f.host.get());
    EXPECT_EQ(f.bubble->edgeForArrow(), 1u);
    EXPECT_EQ(f.bubble->position(), QPointF(10, 291));
    f.bubble->close();
    EXPECT_EQ(f.bubble->superlayer(), nullptr);

    f.bubble->setEdgeForArrow(2);
    // A constraint with a width of 0 counts as none. The edge set by hand therefore stays 2,
    // although a target at the bottom left corner has no room to its left.
    f.bubble->openAtPointInRect(QRectF(0, 0, 10, 10), f.host.get(), QRectF(0, 0, 0, 300));
    EXPECT_EQ(f.bubble->edgeForArrow(), 2u);
    EXPECT_EQ(f.bubble->bounds().size(), QSizeF(240, 220));
    EXPECT_EQ(f.bubble->anchorPoint(), QPointF(1, 0.5));
    EXPECT_EQ(f.bubble->position(), QPointF(5, 5));
    // Without content the bubble is the margins and the arrow.
    Platform::Ref<BubbleLayer> empty = BubbleLayer::bubble();
    // Margins of 10 on both sides give 20 across, and the arrow's 20 at the bottom makes the
    // height 40.
    empty->openAtPoint(QPointF(50, 50), f.host.get());
    EXPECT_EQ(empty->bounds().size(), QSizeF(20, 40));
}

TEST(BubbleLayer, ExtraButtonsFormAColumnInTheTopRightCornerAboveTheContent)
{
    BubbleFixture f;
    // The buttons come in at 10 by 10, so the 24 by 24 expected below shows that the bubble sets
    // their size.
    Platform::Ref<Platform::Layer> first = layerOfHeight(10, 10);
    Platform::Ref<Platform::Layer> second = layerOfHeight(10, 10);
    f.bubble->addButtonLayer(first.get());
    f.bubble->addButtonLayer(second.get());
    EXPECT_EQ(first->zPosition(), 1001);
    f.bubble->openAtPointInRect(QRectF(100, 10, 10, 10), f.host.get(), QRectF(0, 0, 400, 300));
    // The corner positions depend on this size, so a mismatch ends the test here. With 4 points to
    // the edges the first button sits at 220 - 4 - 24 = 192 and 240 - 4 - 24 = 212; the second is
    // 24 lower, at 188, with no gap.
    ASSERT_EQ(f.bubble->bounds().size(), QSizeF(220, 240));
    EXPECT_EQ(first->frame(), QRectF(192, 212, 24, 24));
    EXPECT_EQ(second->frame(), QRectF(192, 188, 24, 24));
    // Opening again places them again, once each.
    f.bubble->openAtPointInRect(QRectF(100, 10, 10, 10), f.host.get(), QRectF(0, 0, 400, 300));
    int count = 0;
    // The comparison adds 1 for each match, so a button added twice would give 2.
    for (const auto& sub : f.bubble->sublayers()) count += sub.get() == first.get();
    EXPECT_EQ(count, 1);
}

TEST(BubbleLayer, ANewContentReplacesTheOldAndAMessageIsAWrappedTextOf250)
{
    BubbleFixture f;
    Platform::Ref<Platform::Layer> other = layerOfHeight(30);
    f.bubble->setContentLayer(other.get());
    // The fixture still holds the old content, so it can be asked for its superlayer after the
    // bubble has let go of it.
    EXPECT_EQ(f.content->superlayer(), nullptr);
    EXPECT_EQ(other->superlayer(), f.bubble.get());
    EXPECT_FALSE(f.bubble->messageString().has_value());

    const QString longText = QStringLiteral("A message long enough to need several lines at two hundred and fifty points. ").repeated(3);
    // A message makes its own content layer, which pushes out the custom one; before this,
    // messageString was empty because the content was not a message.
    f.bubble->setMessageString(Platform::AttributedString(longText));
    ASSERT_TRUE(f.bubble->messageString().has_value());
    EXPECT_EQ(f.bubble->messageString()->string(), longText);
    EXPECT_EQ(other->superlayer(), nullptr);
    // The same text is measured at the same width, with 1000 as a generous height limit. The
    // content may be taller than this but not shorter, or the last lines would be cut off.
    const QRectF measured = Platform::AttributedString(longText).boundingRectWithSize(QSizeF(250, 1000), Platform::UsesLineFragmentOrigin);
    EXPECT_EQ(f.bubble->contentLayer()->bounds().width(), 250);
    EXPECT_GE(f.bubble->contentLayer()->bounds().height(), measured.height());
    EXPECT_GT(f.bubble->contentLayer()->bounds().height(), 20);
}

TEST(BubbleLayer, PopsUpWhenAddedAndNothingElseAnimates)
{
    BubbleLayer bubble;
    EXPECT_EQ(bubble.zPosition(), 1000);
    EXPECT_DOUBLE_EQ(bubble.shadowRadius(), 12);
    EXPECT_EQ(bubble.shadowOffset(), QSizeF(2, -2));
    EXPECT_EQ(bubble.shadowColor(), QColor::fromRgbF(0, 0, 0, 0.6));
    // Order-in answers with a real animation, while the keys in the loop answer with the null
    // action, so a move or resize takes effect at once.
    EXPECT_NE(Platform::objectFromVariant<Platform::Animation>(bubble.actionForKey(QStringLiteral("onOrderIn"))), nullptr);
    for (const char* key : {"position", "bounds", "opacity", "onOrderOut"})
        EXPECT_TRUE(Platform::Layer::isNullAction(bubble.actionForKey(QLatin1String(key)))) << key;
}

TEST(BubbleLayer, TheOutlineIsTheBodyWithTheArrowOnItsEdge)
{
    struct Case {
        unsigned edge;
        QRectF body;
        QPointF tip;
    };
    // Bounds 240 by 240; the arrow 20 long in the middle of its side.
    const Case cases[] = {
        {0, QRectF(20, 0, 220, 240), QPointF(0, 120)},
        {1, QRectF(0, 20, 240, 220), QPointF(120, 0)},
        {2, QRectF(0, 0, 220, 240), QPointF(240, 120)},
        {3, QRectF(0, 0, 240, 220), QPointF(120, 240)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        BubbleLayer bubble;
        bubble.setEdgeForArrow(c.edge);
        const QRectF bounds(0, 0, 240, 240);
        EXPECT_EQ(bubble.bodyRectForRect(bounds), c.body);
        const QPainterPath path = bubble.bubblePathWithRect(bounds, 10, 20);
        // The outline touches each side of the bounds, so the arrow is neither cut off nor
        // reaching beyond them.
        EXPECT_EQ(path.boundingRect(), bounds);
        // The tip is drawn, the rounded corners are cut.
        EXPECT_TRUE(path.contains(c.body.center()));
        // The tip lies exactly on the outline, where a point test would be unreliable, so a square
        // of one point around it is used.
        EXPECT_TRUE(path.intersects(QRectF(c.tip - QPointF(0.5, 0.5), QSizeF(1, 1))));
        // With a corner radius of 10 this point is about 13.4 from the corner's centre, 9.5 in
        // each direction, and so lies outside the curve.
        EXPECT_FALSE(path.contains(c.body.topLeft() + QPointF(0.5, 0.5)));
        EXPECT_FALSE(path.contains(c.body.bottomRight() - QPointF(0.5, 0.5)));
        // Beside the tip, outside the arrow's triangle, is outside.
        const QPointF side = (c.edge == 0 || c.edge == 2) ? QPointF(0, 30) : QPointF(30, 0);
        EXPECT_FALSE(path.contains(c.tip + side));
    }
    // A small body keeps its corners at half its smaller side.
    BubbleLayer small;
    // The arrow takes 20 of the 28, leaving a body 8 high, so the corners can be no rounder than
    // 4. The bounds must still be filled exactly.
    const QPainterPath path = small.bubblePathWithRect(QRectF(0, 0, 60, 28), 10, 20);
    EXPECT_EQ(path.boundingRect(), QRectF(0, 0, 60, 28));
}

// Draws the bubble on a transparent image of its own size, so untouched pixels keep alpha 0. The
// inner block ends the graphics context before the painter it uses is ended. The bubble must have
// been opened first, as that gives it its size.
QImage render(BubbleLayer& bubble)
{
    QImage image(bubble.bounds().size().toSize(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    {
        Platform::GraphicsContext context(&painter, false, image.height());
        bubble.drawInContext(context);
    }
    painter.end();
    return image;
}

TEST(BubbleLayer, LightBubblesAreNearlyWhiteDarkOnesDarkWithARimAndOtherModesDrawNothing)
{
    BubbleFixture f;
    f.bubble->openAtPointInRect(QRectF(100, 10, 10, 10), f.host.get(), QRectF(0, 0, 400, 300));
    // The sample points below are only right with the arrow at the bottom: body in rows 0 to 220,
    // arrow in rows 220 to 240.
    ASSERT_EQ(f.bubble->edgeForArrow(), 1u);
    // Image rows run down: the body's middle is at (110, 110); the arrow
    // below it, the outside beside the arrow.
    f.bubble->setColorMode(1);
    QImage light = render(*f.bubble);
    EXPECT_GT(qGray(light.pixel(110, 110)), 240);
    EXPECT_GT(qAlpha(light.pixel(110, 110)), 230);
    EXPECT_GT(qAlpha(light.pixel(110, 225)), 200) << "the arrow";
    EXPECT_EQ(qAlpha(light.pixel(20, 235)), 0) << "beside the arrow";
    EXPECT_EQ(qAlpha(light.pixel(0, 0)), 0) << "outside the rounded corner";

    f.bubble->setColorMode(0);
    QImage dark = render(*f.bubble);
    const QColor middle = QColor::fromRgba(dark.pixel(110, 110));
    // The pixel's colour is read apart from its alpha, so the dark fill and its opacity of 0.7 can
    // be tested separately.
    EXPECT_LT(middle.valueF(), 0.2);
    EXPECT_NEAR(middle.alphaF(), 0.7, 0.02);
    // The rim two points inside the body's edge is lighter than the fill.
    EXPECT_GT(QColor::fromRgba(dark.pixel(110, 2)).valueF(), 0.4);

    // A mode that is neither 0 nor 1 leaves even the body's middle untouched.
    f.bubble->setColorMode(5);
    QImage none = render(*f.bubble);
    EXPECT_EQ(qAlpha(none.pixel(110, 110)), 0);
}

} // namespace BubbleLayerTestFile
