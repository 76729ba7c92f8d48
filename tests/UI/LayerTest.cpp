/*
 * Checks the layer tree from geometry to pixels: frames, autoresizing, sublayer order, hit
 * testing, contents placement, rendering and display requests. Most tests build a small tree of
 * named layers and compare either the names that come back or single pixels of a rendered image.
 * Coordinates are y up unless a layer or context is flipped. Where time matters, a tree gets a
 * display request handler so that changes animate, and the test moves the clock itself; hit
 * testing then follows the model values while drawing follows the presented ones.
 */
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Layer.h"

#include "tests/support/TestSupport.h"

#include <QDir>
#include <QPainter>
#include <QtMath>
#include <gtest/gtest.h>

using Platform::GraphicsContext;
using Platform::ImageFocus;
using Platform::Layer;
using Platform::MediaTimingFunction;
using Platform::Ref;
using Platform::Transaction;

namespace LayerTest {

Ref<Layer> makeLayer(const QString& name, const QRectF& frame)
{
    Ref<Layer> layer = Layer::layer();
    layer->setName(name);
    layer->setFrame(frame);
    return layer;
}

// Gives a missed hit test a name of its own, so a null result compares and prints like any other.
QString nameOf(const Layer* layer) { return layer ? layer->name() : QStringLiteral("(none)"); }

// Pixel colour at a point of an unflipped image space (y up).
QColor at(const QImage& image, int x, int y) { return image.pixelColor(x, image.height() - 1 - y); }

// Compares channel by channel to allow for rounding and edge smoothing. Alpha counts too, so a
// transparent pixel does not pass for opaque black.
bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

class LayerTest : public ::testing::Test {
protected:
    // Whether animations complete at once is a setting shared by all layers, so it is saved here
    // and put back in TearDown. It has to be off, or the tests that stop halfway through an
    // animation would see only its end.
    void SetUp() override
    {
        Transaction::reset();
        wasImmediate = Layer::animationsCompleteImmediately();
        Layer::setAnimationsCompleteImmediately(false);
    }
    void TearDown() override { Layer::setAnimationsCompleteImmediately(wasImmediate); }
    bool wasImmediate = false;
};

TEST_F(LayerTest, FrameFollowsBoundsPositionAndAnchor)
{
    struct Case { QRectF bounds; QPointF position; QPointF anchor; QRectF frame; };
    // The frame's origin is the position less the anchor's share of the size. With anchor (1, 1)
    // and position (10, 20) that gives 10 - 100 = -90 and 20 - 50 = -30.
    const Case cases[] = {
        {{0, 0, 100, 50}, {50, 25}, {0.5, 0.5}, {0, 0, 100, 50}},
        {{0, 0, 100, 50}, {10, 20}, {0, 0}, {10, 20, 100, 50}},
        {{0, 0, 100, 50}, {10, 20}, {1, 1}, {-90, -30, 100, 50}},
        {{30, 40, 100, 50}, {50, 25}, {0.5, 0.5}, {0, 0, 100, 50}}, // the bounds origin does not move the frame
    };
    for (const Case& c : cases) {
        Ref<Layer> layer = Layer::layer();
        layer->setBounds(c.bounds);
        layer->setAnchorPoint(c.anchor);
        layer->setPosition(c.position);
        EXPECT_EQ(layer->frame(), c.frame);
    }

    // Setting the frame keeps the anchor and moves position and size.
    Ref<Layer> layer = Layer::layer();
    // The anchor lies on the top left corner in y-up space, so the position becomes x = 10 + 0 *
    // 40 = 10 and y = 20 + 1 * 30 = 50.
    layer->setAnchorPoint(QPointF(0, 1));
    layer->setFrame(QRectF(10, 20, 40, 30));
    EXPECT_EQ(layer->bounds(), QRectF(0, 0, 40, 30));
    EXPECT_EQ(layer->position(), QPointF(10, 50));
    EXPECT_EQ(layer->frame(), QRectF(10, 20, 40, 30));

    // A transform makes the frame the bounding box, about the anchor point.
    layer->setAnchorPoint(QPointF(0.5, 0.5));
    layer->setFrame(QRectF(0, 0, 40, 20));
    QMatrix4x4 turn;
    turn.rotate(90, 0, 0, 1);
    layer->setTransform(turn);
    // The layer turns about its centre (20, 10) and its sides swap to 20 by 40, so the box starts
    // at 20 - 10 = 10 and 10 - 20 = -10. The matrix holds floats, hence the tolerance.
    const QRectF turned = layer->frame();
    EXPECT_NEAR(turned.x(), 10, 1e-4);
    EXPECT_NEAR(turned.y(), -10, 1e-4);
    EXPECT_NEAR(turned.width(), 20, 1e-4);
    EXPECT_NEAR(turned.height(), 40, 1e-4);
}

TEST_F(LayerTest, AutoresizingFollowsTheSuperlayersBounds)
{
    Ref<Layer> super = makeLayer("super", QRectF(0, 0, 100, 100));
    struct Case { unsigned mask; QRectF after; };
    // The superlayer grows by 100 each way. A single flexible part takes it all: width 30 + 100 =
    // 130, or left margin 10 + 100 = 110. With both x margins flexible, their lengths 10 and 60
    // split it, so x becomes 10 + 100 * 10 / 70, about 24.3.
    const Case cases[] = {
        {0, {10, 20, 30, 40}},
        {Platform::kCALayerWidthSizable | Platform::kCALayerHeightSizable, {10, 20, 130, 140}},
        {Platform::kCALayerMinXMargin | Platform::kCALayerMinYMargin, {110, 120, 30, 40}},
        {Platform::kCALayerMaxXMargin | Platform::kCALayerMaxYMargin, {10, 20, 30, 40}},
        // Flexible parts share the change in proportion to their lengths.
        {Platform::kCALayerMinXMargin | Platform::kCALayerMaxXMargin, {10 + 100.0 * 10 / 70, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // The size is put back before the new sublayer is added; afterwards it would resize that
        // sublayer and spoil its starting frame.
        super->setBounds(QRectF(0, 0, 100, 100));
        Ref<Layer> sub = makeLayer("sub", QRectF(10, 20, 30, 40));
        sub->setAutoresizingMask(c.mask);
        super->addSublayer(sub.get());
        super->setBounds(QRectF(0, 0, 200, 200));
        EXPECT_NEAR(sub->frame().x(), c.after.x(), 1e-9);
        EXPECT_EQ(sub->frame().size(), c.after.size());
        EXPECT_NEAR(sub->frame().y(), c.after.y(), 1e-9);
        sub->removeFromSuperlayer();
    }
}

TEST_F(LayerTest, SublayerOrderingAndTreeEditing)
{
    Ref<Layer> root = makeLayer("root", QRectF(0, 0, 100, 100));
    Ref<Layer> a = makeLayer("a", QRectF(0, 0, 10, 10));
    Ref<Layer> b = makeLayer("b", QRectF(0, 0, 10, 10));
    Ref<Layer> c = makeLayer("c", QRectF(0, 0, 10, 10));
    Ref<Layer> d = makeLayer("d", QRectF(0, 0, 10, 10));
    root->addSublayer(a.get());
    root->addSublayer(c.get());
    // Insertion order after these steps: a, c, then a, b, c, then d, a, b, c.
    root->insertSublayerBelow(b.get(), c.get());
    root->insertSublayer(d.get(), 0);
    auto names = [](const QList<Layer*>& layers) {
        QStringList result;
        for (Layer* layer : layers) result << layer->name();
        return result;
    };
    EXPECT_EQ(names(root->sublayersInDrawingOrder()), QStringList({"d", "a", "b", "c"}));
    // Drawing order sorts by zPosition first: a at -1, then b and c at 0, then d at 100.
    d->setZPosition(100);
    a->setZPosition(-1);
    EXPECT_EQ(names(root->sublayersInDrawingOrder()), QStringList({"a", "b", "c", "d"}));
    c->setZPosition(-1); // ties keep insertion order
    EXPECT_EQ(names(root->sublayersInDrawingOrder()), QStringList({"a", "c", "b", "d"}));

    Ref<Layer> e = makeLayer("e", QRectF(0, 0, 10, 10));
    // The new layer takes the old one's place in the list, giving d, e, a, c once a has been moved
    // above e.
    root->replaceSublayer(b.get(), e.get());
    EXPECT_EQ(b->superlayer(), nullptr);
    EXPECT_EQ(e->superlayer(), root.get());
    root->insertSublayerAbove(a.get(), e.get()); // moves an existing sublayer
    QStringList order;
    // sublayers() keeps the insertion order and ignores zPosition, so d comes first here although
    // it is drawn last.
    for (const Ref<Layer>& sub : root->sublayers()) order << sub->name();
    EXPECT_EQ(order, QStringList({"d", "e", "a", "c"}));
    c->removeFromSuperlayer();
    EXPECT_EQ(root->sublayers().size(), 3);
    EXPECT_EQ(c->superlayer(), nullptr);
}

TEST_F(LayerTest, HitTestingGoesThroughTransformsAndZOrder)
{
    Ref<Layer> root = makeLayer("root", QRectF(0, 0, 200, 200));
    Ref<Layer> box = makeLayer("box", QRectF(50, 50, 100, 20));
    QMatrix4x4 turn;
    // The centre is (100, 60), so the half length of 50 now runs along y and the half height of 10
    // along x.
    turn.rotate(90, 0, 0, 1); // now upright about its centre: x 90...110, y 10...110
    box->setTransform(turn);
    root->addSublayer(box.get());
    Ref<Layer> inner = makeLayer("inner", QRectF(0, 0, 10, 20)); // the box's left end
    box->addSublayer(inner.get());
    Ref<Layer> small = makeLayer("small", QRectF(150, 150, 20, 20));
    QMatrix4x4 half;
    half.scale(0.5);
    small->setTransform(half); // 155...165
    root->addSublayer(small.get());

    struct Case { QPointF point; QString hit; };
    // The point is carried back through each layer's transform before it is tested against the
    // bounds. The named sublayer lying deepest wins, and a point inside the root but in none of
    // its sublayers gives the root itself.
    const Case cases[] = {
        {{100, 100}, "box"},   // inside the turned box, outside its untransformed frame
        {{130, 60}, "root"},   // inside the untransformed frame only
        {{100, 15}, "inner"},  // the box's left end is at the bottom after turning
        {{160, 160}, "small"},
        {{152, 152}, "root"},  // scaled away
        {{250, 10}, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hit.toStdString());
        EXPECT_EQ(nameOf(root->hitTest(c.point)), c.hit);
    }
    // Points convert through the same transforms.
    const QPointF inBox = box->convertPointFromLayer(QPointF(100, 15), root.get());
    EXPECT_NEAR(inBox.x(), 5, 1e-4);
    EXPECT_NEAR(inBox.y(), 10, 1e-4);
    // The inner layer starts at the box's own origin, so the same (5, 10) must lead back to the
    // starting point.
    const QPointF back = inner->convertPointToLayer(QPointF(5, 10), root.get());
    EXPECT_NEAR(back.x(), 100, 1e-4);
    EXPECT_NEAR(back.y(), 15, 1e-4);

    // The higher zPosition wins where layers overlap, whatever the order.
    Ref<Layer> under = makeLayer("under", QRectF(0, 0, 40, 40));
    Ref<Layer> over = makeLayer("over", QRectF(20, 20, 40, 40));
    // The point (30, 30) lies in both squares. With zPosition 1 the one added first wins; once
    // both are at 0, the one added last does.
    over->setZPosition(1);
    root->addSublayer(over.get());
    root->addSublayer(under.get());
    EXPECT_EQ(nameOf(root->hitTest(QPointF(30, 30))), "over");
    over->setZPosition(0);
    EXPECT_EQ(nameOf(root->hitTest(QPointF(30, 30))), "under");
}

TEST_F(LayerTest, HitTestingUsesModelValuesWhileAnimating)
{
    Ref<Layer> root = makeLayer("root", QRectF(0, 0, 200, 200));
    // Without a handler the tree is not hosted and the position change below would not animate.
    root->setDisplayRequestHandler([] {});
    Ref<Layer> clip = makeLayer("clip", QRectF(0, 0, 100, 100));
    root->addSublayer(clip.get());
    Ref<Layer> mover = makeLayer("mover", QRectF(0, 0, 20, 20));
    clip->addSublayer(mover.get());
    Transaction::flush();

    Transaction::begin();
    // Linear timing makes the halfway value exact. No duration is set, and 0.125 seconds is half
    // of the default: (10, 10) to (90, 90) gives (50, 50).
    Transaction::setAnimationTimingFunction(MediaTimingFunction::functionWithName("linear"));
    mover->setPosition(QPointF(90, 90)); // from (10, 10)
    Transaction::commit();
    Testing::advance(0.125);
    EXPECT_EQ(mover->presentationLayer()->position(), QPointF(50, 50));
    // The model frame already covers 80 to 100 in both directions, so (50, 50) falls through to
    // the superlayer.
    EXPECT_EQ(nameOf(root->hitTest(QPointF(50, 50))), "clip");   // not where it shows
    EXPECT_EQ(nameOf(root->hitTest(QPointF(90, 90))), "mover");  // where the model is

    // Partly outside the superlayer: clipped hits only with masksToBounds.
    mover->setPosition(QPointF(105, 50)); // 95...115
    EXPECT_EQ(nameOf(root->hitTest(QPointF(110, 50))), "mover");
    clip->setMasksToBounds(true);
    EXPECT_EQ(nameOf(root->hitTest(QPointF(110, 50))), "root");
    EXPECT_EQ(nameOf(root->hitTest(QPointF(97, 50))), "mover");

    // A hidden layer and its sublayers are skipped at once.
    clip->setHidden(true);
    EXPECT_EQ(nameOf(root->hitTest(QPointF(97, 50))), "root");
    // Shows that the hit tests above ran during an animation, when the presented and the model
    // position differ.
    EXPECT_TRUE(mover->presentationLayer()->position() != mover->position()); // still animating
}

TEST_F(LayerTest, ContentsGravityPlacesTheImage)
{
    Ref<Layer> layer = makeLayer("image", QRectF(0, 0, 100, 50));
    // Only the image's size matters here. At 20 by 10 it has the layer's 2 to 1 shape, so resize
    // and resizeAspect agree until the bounds change.
    QImage image(20, 10, QImage::Format_ARGB32);
    layer->setContents(image);
    struct Case { QString gravity; QRectF frame; };
    // The free space is 80 by 40 points. Centring takes half of it, (40, 20); top puts all the
    // spare height below the image, y = 40, because y runs up.
    const Case cases[] = {
        {"resize", {0, 0, 100, 50}},
        {"resizeAspect", {0, 0, 100, 50}},
        {"center", {40, 20, 20, 10}},
        {"top", {40, 40, 20, 10}},
        {"bottom", {40, 0, 20, 10}},
        {"left", {0, 20, 20, 10}},
        {"topRight", {80, 40, 20, 10}},
        {"bottomLeft", {0, 0, 20, 10}},
    };
    for (const Case& c : cases) {
        layer->setContentsGravity(c.gravity);
        EXPECT_EQ(layer->contentsFrame(), c.frame) << c.gravity.toStdString();
    }
    // In a square the two aspect modes part. Fitting scales by the smaller factor, 100 / 20 = 5,
    // and leaves 25 points above and below; filling takes the larger, 100 / 10 = 10, and hangs
    // over by 50 at each side.
    layer->setBounds(QRectF(0, 0, 100, 100));
    layer->setContentsGravity("resizeAspect");
    EXPECT_EQ(layer->contentsFrame(), QRectF(0, 25, 100, 50));
    layer->setContentsGravity("resizeAspectFill");
    EXPECT_EQ(layer->contentsFrame(), QRectF(-50, 0, 200, 100));
    layer->setContentsScale(2); // a 2x image is half as many points
    layer->setContentsGravity("center");
    EXPECT_EQ(layer->contentsFrame(), QRectF(45, 47.5, 10, 5));
    // With y running down, the top edge is at y = 0 instead of 100 - 5 = 95.
    layer->setGeometryFlipped(true);
    layer->setContentsGravity("top");
    EXPECT_EQ(layer->contentsFrame(), QRectF(45, 0, 10, 5));
}

// Draws a red dot at the delegate-drawn layer's bottom left corner.
class Painter : public QObject {
    Q_OBJECT
public:
    int draws = 0;
    // Starts as true so that the later check for false passes only if drawLayer really ran and met
    // an unflipped context.
    bool sawFlipped = true;
    // Invokable through Qt's meta-object system, which needs Q_OBJECT above and the moc file
    // included at the end of this source.
    Q_INVOKABLE void drawLayer(Platform::Layer*)
    {
        ++draws;
        GraphicsContext* context = GraphicsContext::current();
        sawFlipped = context->isFlipped();
        // Drawn in the layer's own coordinates: with the layer at (150, 10), the dot covers x 150
        // to 160 and y 10 to 20 of the root.
        context->painter()->fillRect(QRectF(0, 0, 10, 10), Qt::red);
    }
};

TEST_F(LayerTest, RendersTheTreeWithPresentationValuesInZOrder)
{
    Ref<Layer> root = makeLayer("root", QRectF(0, 0, 200, 120));
    root->setBackgroundColor(QColor(230, 230, 230));
    Ref<Layer> card = makeLayer("card", QRectF(20, 20, 100, 80));
    card->setBackgroundColor(QColor(40, 90, 200));
    card->setCornerRadius(16);
    card->setBorderColor(Qt::black);
    card->setBorderWidth(4);
    card->setMasksToBounds(true);
    root->addSublayer(card.get());
    // Contents: an image whose top half is yellow and bottom half green.
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::green);
    // QImage rows run down from the top, so this fills the upper half. The temporary painter ends
    // with the statement, before the image is handed to the layer.
    QPainter(&picture).fillRect(0, 0, 40, 20, Qt::yellow);
    // The frame is in the card's space, so in the root the picture covers x 50 to 90 and y 40 to
    // 80, with yellow starting at y = 60.
    Ref<Layer> photo = makeLayer("photo", QRectF(30, 20, 40, 40));
    photo->setContents(picture);
    card->addSublayer(photo.get());
    Painter painter;
    Ref<Layer> drawn = makeLayer("drawn", QRectF(150, 10, 30, 30));
    drawn->setDelegate(&painter);
    root->addSublayer(drawn.get());
    // Two overlapping squares: the one added first is on top by z.
    Ref<Layer> front = makeLayer("front", QRectF(130, 60, 40, 40));
    front->setBackgroundColor(Qt::magenta);
    front->setZPosition(1);
    root->addSublayer(front.get());
    Ref<Layer> back = makeLayer("back", QRectF(150, 80, 40, 30));
    back->setBackgroundColor(Qt::cyan);
    root->addSublayer(back.get());
    // A half-transparent layer.
    Ref<Layer> ghost = makeLayer("ghost", QRectF(0, 100, 20, 20));
    ghost->setBackgroundColor(Qt::black);
    // Half of black over the grey background gives 230 * 0.5 = 115 in each colour channel.
    ghost->setOpacity(0.5);
    root->addSublayer(ghost.get());

    // Each call renders into a new image, so the pictures do not build on one another.
    auto render = [&](bool flipped) {
        ImageFocus focus(QSize(200, 120), flipped);
        root->renderInContext(focus.context());
        return focus.image();
    };
    const QImage image = render(false);
    image.save(QDir(Testing::testRoot()).filePath("layers.png"));

    EXPECT_TRUE(near(at(image, 5, 5), QColor(230, 230, 230)));
    EXPECT_TRUE(near(at(image, 40, 80), QColor(40, 90, 200)));         // card
    EXPECT_TRUE(near(at(image, 70, 22), Qt::black));                   // its border
    EXPECT_TRUE(near(at(image, 21, 21), QColor(230, 230, 230)));       // rounded corner left out
    EXPECT_TRUE(near(at(image, 70, 70), Qt::yellow));                  // image upright: top is yellow
    EXPECT_TRUE(near(at(image, 70, 45), Qt::green));
    EXPECT_TRUE(near(at(image, 153, 13), Qt::red));                    // the delegate drew at its origin
    EXPECT_FALSE(painter.sawFlipped);
    // Both squares cover (160, 90), but only the cyan one reaches (180, 90).
    EXPECT_TRUE(near(at(image, 160, 90), Qt::magenta));                // higher z on top
    EXPECT_TRUE(near(at(image, 180, 90), Qt::cyan));
    EXPECT_TRUE(near(at(image, 10, 110), QColor(115, 115, 115), 3));   // half of black over grey

    // A flipped destination shows the same picture.
    const QImage flipped = render(true);
    EXPECT_TRUE(near(at(flipped, 70, 70), Qt::yellow));
    EXPECT_TRUE(near(at(flipped, 153, 13), Qt::red));
    EXPECT_TRUE(near(at(flipped, 160, 90), Qt::magenta));

    // Drawing reads presentation values.
    root->setDisplayRequestHandler([] {});
    Transaction::flush();
    Transaction::begin();
    Transaction::setAnimationDuration(1);
    Transaction::setAnimationTimingFunction(MediaTimingFunction::functionWithName("linear"));
    front->setBackgroundColor(Qt::white);
    Transaction::commit();
    Testing::advance(0.5);
    // The model colour is already white. Halfway from magenta to white only green changes, from 0
    // to 255, so about 128 shows that the presented value was drawn.
    const QColor mid = at(render(false), 160, 90);
    EXPECT_TRUE(near(mid, QColor(255, 128, 255), 3)) << mid.name().toStdString();
}

TEST_F(LayerTest, ShadowAndMaskShapeWhatIsDrawn)
{
    Ref<Layer> root = makeLayer("root", QRectF(0, 0, 120, 60));
    root->setBackgroundColor(Qt::white);
    Ref<Layer> shadowed = makeLayer("shadowed", QRectF(10, 20, 30, 30));
    shadowed->setBackgroundColor(Qt::blue);
    shadowed->setShadowOpacity(1);
    // Without blur the shadow is a hard-edged copy of the square, moved to x 16 to 46 and y 14 to
    // 44. The point (43, 17) lies in that copy but outside the square itself.
    shadowed->setShadowRadius(0);
    shadowed->setShadowOffset(QSizeF(6, -6)); // right and down
    root->addSublayer(shadowed.get());
    Ref<Layer> masked = makeLayer("masked", QRectF(70, 10, 40, 40));
    masked->setBackgroundColor(Qt::red);
    // The mask's frame is in the space of the layer it masks. A radius of half the side makes it a
    // circle; the pixel at (72, 12) is (2, 2) there, about 25 points from the centre and so beyond
    // the radius of 20.
    Ref<Layer> disc = makeLayer("disc", QRectF(0, 0, 40, 40));
    disc->setBackgroundColor(Qt::black);
    disc->setCornerRadius(20);
    masked->setMask(disc.get());
    root->addSublayer(masked.get());

    ImageFocus focus(QSize(120, 60));
    root->renderInContext(focus.context());
    const QImage image = focus.image();
    image.save(QDir(Testing::testRoot()).filePath("shadow-mask.png"));
    EXPECT_TRUE(near(at(image, 25, 35), Qt::blue));
    EXPECT_TRUE(near(at(image, 43, 17), Qt::black, 10));  // the shadow, offset down and right
    EXPECT_TRUE(near(at(image, 8, 35), Qt::white));       // none to the left
    EXPECT_TRUE(near(at(image, 90, 30), Qt::red));        // inside the disc
    EXPECT_TRUE(near(at(image, 72, 12), Qt::white));      // the square's corner is cut away
    // A mask is held apart from the sublayers: it has no superlayer, and hits inside it go to the
    // masked layer.
    EXPECT_EQ(disc->superlayer(), nullptr);
    EXPECT_EQ(nameOf(root->hitTest(QPointF(90, 30))), "masked");
}

TEST_F(LayerTest, SublayerTransformAndGeometryFlippedPlaceSublayers)
{
    Ref<Layer> root = makeLayer("root", QRectF(0, 0, 100, 100));
    Ref<Layer> sub = makeLayer("sub", QRectF(0, 0, 10, 10));
    root->addSublayer(sub.get());
    // The sublayer's y range 0 to 10 becomes 90 to 100 of the root, so it is now hit near the top.
    root->setGeometryFlipped(true); // y runs down for the sublayers
    EXPECT_EQ(nameOf(root->hitTest(QPointF(5, 95))), "sub");
    EXPECT_EQ(nameOf(root->hitTest(QPointF(5, 5))), "root");
    // Unflipped again, so that the shift is tested alone: it moves the sublayer to x 30 to 40
    // while its own frame stays as it was.
    root->setGeometryFlipped(false);
    QMatrix4x4 shift;
    shift.translate(30, 0);
    root->setSublayerTransform(shift);
    EXPECT_EQ(nameOf(root->hitTest(QPointF(35, 5))), "sub");
    EXPECT_EQ(nameOf(root->hitTest(QPointF(5, 5))), "root");
}

TEST_F(LayerTest, DisplayAndLayoutRequests)
{
    // Declared before the root because the handler refers to it; the counter then outlives the
    // layer that calls it.
    int requests = 0;
    Ref<Layer> root = makeLayer("root", QRectF(0, 0, 100, 100));
    root->setDisplayRequestHandler([&] { ++requests; });
    Ref<Layer> sub = makeLayer("sub", QRectF(0, 0, 10, 10));
    root->addSublayer(sub.get());
    EXPECT_GT(requests, 0);
    // Building the tree makes requests of its own, so the count starts afresh. One setNeedsDisplay
    // on the sublayer must then reach the root's handler exactly once.
    requests = 0;
    sub->setNeedsDisplay();
    EXPECT_TRUE(sub->needsDisplay());
    EXPECT_EQ(requests, 1);
    sub->displayIfNeeded();
    EXPECT_FALSE(sub->needsDisplay());

    // With this flag a change of size marks the layer for redrawing as well as for layout.
    sub->setNeedsDisplayOnBoundsChange(true);
    sub->setBounds(QRectF(0, 0, 20, 20));
    EXPECT_TRUE(sub->needsDisplay());
    EXPECT_TRUE(sub->needsLayout());
    sub->setNeedsDisplayOnBoundsChange(false);
    // Clears the mark left by the resize; otherwise the check after the move would fail whatever
    // the move did.
    sub->displayIfNeeded();
    sub->setPosition(QPointF(50, 50));
    EXPECT_FALSE(sub->needsDisplay()); // a move needs no redraw of its own
}

} // namespace LayerTest

#include "LayerTest.moc"
