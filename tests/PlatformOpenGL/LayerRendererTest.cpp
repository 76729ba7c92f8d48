/*
 * Draws layer trees over a plain OpenGL scene and judges them by pixels read back and by the
 * renderer's own counts of pictures taken and rectangles blended. A test adds layers to the
 * fixture's root, calls show() to create the view at some scale, then frame(), which commits
 * pending changes and renders. Overlays are kept as textures, so an unchanged one is blended again
 * without being redrawn. Animations follow the run loop's virtual clock, which moves only when a
 * test advances it. The renderer has to be released while the view's context is current, before
 * the view and the root go.
 */
#include "OpenGLTestSupport.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/OpenGL/GL.h"
#include "Platform/UI/OpenGL/LayerRenderer.h"

#include "tests/support/TestSupport.h"

#include <QObject>
#include <QOpenGLContext>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Platform;
using namespace OpenGLTesting;

namespace {

// A delegate drawing a yellow square into the middle of its layer and
// counting how often it was asked to.
class CountingDrawer : public QObject {
    Q_OBJECT
public:
    int draws = 0;
    // Q_INVOKABLE makes the method callable by name through Qt's meta-object, so the delegate
    // needs no common base class beyond QObject. The moc include at the end of the file belongs to
    // this.
    Q_INVOKABLE void drawLayer(Platform::Layer* layer)
    {
        ++draws;
        const QRectF b = layer->bounds();
        // A quarter is cut off on each side: in a 24 × 24 layer the square covers 6 to 18, and the
        // margin is left unpainted.
        GraphicsContext::current()->painter()->fillRect(b.adjusted(b.width() / 4, b.height() / 4, -b.width() / 4,
                                                                   -b.height() / 4),
                                                         QColor(255, 255, 0));
    }
};

// A delegate laying out its layer's first sublayer in the layer's lower left quarter.
class QuarterLayout : public QObject {
    Q_OBJECT
public:
    int layouts = 0;
    Q_INVOKABLE void layoutSublayersOfLayer(Platform::Layer* layer)
    {
        ++layouts;
        const QRectF b = layer->bounds();
        // The layer must already have a sublayer when it is laid out, since first() needs a
        // non-empty list.
        layer->sublayers().first()->setFrame(QRectF(b.x(), b.y(), b.width() / 2, b.height() / 2));
    }
};

const QColor scene(0, 0, 255); // what the view draws before the layers

// Callers may pass the result's get() straight to addSublayer(). The temporary reference ends with
// that statement, and from then on the superlayer's own reference keeps the layer alive.
Ref<Layer> squareLayer(const QRectF& frame, const QColor& color)
{
    Ref<Layer> layer = Layer::layer();
    layer->setFrame(frame);
    layer->setBackgroundColor(color);
    return layer;
}

} // namespace

// A view of points × scale pixels draws a blue scene and then a layer tree
// whose root (a plain container) fills the renderer's bounds (points × points).
class LayerRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Drops changes that are still pending, so that none reach this test's first frame.
        Transaction::reset();
        // The flag is shared by all layers, so its value is remembered here and put back in
        // TearDown. It has to be off for intermediate animation values to be seen.
        wasImmediate = Layer::animationsCompleteImmediately();
        Layer::setAnimationsCompleteImmediately(false);
        makeTree();
    }
    void TearDown() override
    {
        dropTree();
        Transaction::reset();
        Layer::setAnimationsCompleteImmediately(wasImmediate);
    }

    void makeTree()
    {
        root = Layer::layer();
        root->setFrame(QRectF(0, 0, points, points));
        // The renderer gets a plain pointer to the root, so the fixture's reference has to outlive
        // it; dropTree() lets go of the two in that order.
        renderer = std::make_unique<LayerRenderer>(root.get());
        renderer->setBounds(QRectF(0, 0, points, points));
        renderer->setDisplayRequestHandler([this] { ++displayRequests; });
    }
    void dropTree()
    {
        // The first reset frees the renderer with the view's context current, as its textures
        // belong there. The second covers a missing view or context and does nothing if the first
        // one ran.
        if (shown && shown->view->makeCurrentContext()) renderer.reset();
        renderer.reset();
        shown.reset();
        root = Ref<Layer>();
    }

    void show(double scale)
    {
        renderer->setBackingScale(scale);
        // Bounds stay 64 points at any scale while the view grows: scale 2 gives 128 pixels a
        // side.
        const int side = int(points * scale);
        shown = std::make_unique<ShownView>(QSize(side, side));
        ASSERT_TRUE(shown->view->hasContext()) << qPrintable(shown->view->contextFailureReason());
        // The callback runs after show() has returned, so the local side is captured by value.
        shown->view->draw = [this, side] {
            GL::viewport(0, 0, side, side);
            GL::clearColor(float(scene.redF()), float(scene.greenF()), float(scene.blueF()), 1);
            GL::clear(GL::ColorBufferBit | GL::DepthBufferBit);
            // The frame takes its time from the virtual clock, so animations are sampled at
            // exactly the moment a test has advanced to.
            renderer->beginFrameAtTime(RunLoop::main().now());
            renderer->render();
            renderer->endFrame();
        };
    }

    // The changes so far committed, the next frame.
    QImage frame()
    {
        Transaction::flush();
        return shown->view->readFrame();
    }

    static constexpr int points = 64;
    bool wasImmediate = false;
    Ref<Layer> root;
    std::unique_ptr<LayerRenderer> renderer;
    std::unique_ptr<ShownView> shown;
    int displayRequests = 0;
};

TEST_F(LayerRendererTest, LayerIsPlacedFromTheBottomLeftByTheBackingScale)
{
    struct Case {
        double scale;
        bool nested; // inside a plain container moved by (4, 4)
    };
    for (const Case c : {Case{1, false}, Case{2, false}, Case{1, true}, Case{2, true}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << (c.nested ? " nested" : ""));
        // SetUp has already made a tree. Each case replaces it, so that no layer, view or scale
        // carries over from the case before.
        dropTree();
        makeTree();
        // Inside the container the layer sits at 6 + 4 = 10, the same place as without it, so one
        // set of probes serves both cases.
        Ref<Layer> red = squareLayer(c.nested ? QRectF(6, 6, 20, 20) : QRectF(10, 10, 20, 20), Qt::red);
        if (c.nested) {
            Ref<Layer> container = Layer::layer();
            container->setFrame(QRectF(4, 4, 40, 40));
            container->addSublayer(red.get());
            root->addSublayer(container.get());
        } else {
            root->addSublayer(red.get());
        }
        show(c.scale);
        const QImage image = frame();
        // At scale 2 the layer covers pixels 20 to 59, as to = 60 is already outside.
        const int s = int(c.scale), from = 10 * s, to = 30 * s; // the layer covers from … to - 1
        EXPECT_EQ(pixelFromBottom(image, from, from), QColor(Qt::red));
        EXPECT_EQ(pixelFromBottom(image, to - 1, to - 1), QColor(Qt::red));
        // This probe and the next three lie one pixel beyond the left, bottom, right and top
        // edges, so a shift by a single pixel fails.
        EXPECT_EQ(pixelFromBottom(image, from - 1, from), scene);
        EXPECT_EQ(pixelFromBottom(image, from, from - 1), scene);
        EXPECT_EQ(pixelFromBottom(image, to, to - 1), scene);
        EXPECT_EQ(pixelFromBottom(image, to - 1, to), scene);
        // Only the layer's rectangle (and a pixel of margin) is blended.
        EXPECT_EQ(renderer->blendedRects(), QList<QRect>{QRect(from - 1, from - 1, to - from + 2, to - from + 2)});
    }
}

TEST_F(LayerRendererTest, FlippedRootLaysSublayersOutFromTheTop)
{
    root->setGeometryFlipped(true);
    root->addSublayer(squareLayer(QRectF(10, 10, 20, 20), Qt::red).get());
    show(1);
    const QImage image = frame();
    // Counted from the top the layer covers rows 10 to 29, which are rows 53 down to 34 from the
    // bottom. Row 15, probed last, is where it would be without the flip.
    EXPECT_EQ(pixelFromBottom(image, 10, points - 11), QColor(Qt::red));
    EXPECT_EQ(pixelFromBottom(image, 10, points - 30), QColor(Qt::red));
    EXPECT_EQ(pixelFromBottom(image, 10, points - 31), scene);
    EXPECT_EQ(pixelFromBottom(image, 10, 15), scene);
}

// A panel (the overlay) holds a box laid out by its delegate, which holds a
// red square: the box is laid out before the panel's picture is taken.
TEST_F(LayerRendererTest, OverlayIsLaidOutBeforeItIsRasterisedOnce)
{
    QuarterLayout layout;
    Ref<Layer> panel = squareLayer(QRectF(8, 8, 48, 48), Qt::black);
    Ref<Layer> box = Layer::layer();
    box->setFrame(QRectF(0, 0, 40, 40));
    box->setDelegate(&layout);
    // The square starts at 5 × 5 and only the delegate's layout makes it 20 × 20. Red at 19
    // therefore shows that the layout ran before the picture was taken.
    box->addSublayer(squareLayer(QRectF(0, 0, 5, 5), Qt::red).get());
    panel->addSublayer(box.get());
    root->addSublayer(panel.get());
    show(1);
    QImage image = frame();
    EXPECT_EQ(layout.layouts, 1);
    EXPECT_EQ(renderer->rasterizationCount(), 1);
    // Half of the box's 40 is 20, so red covers 0 to 19 inside the panel, whose own corner is at
    // 8.
    EXPECT_EQ(pixelFromBottom(image, 8 + 19, 8 + 19), QColor(Qt::red));
    EXPECT_EQ(pixelFromBottom(image, 8 + 21, 8 + 21), QColor(Qt::black));
    frame();
    // Nothing changed since the last frame, so the picture already taken is used again.
    EXPECT_EQ(renderer->rasterizationCount(), 1);
    // A new size of the box alone lays it out again: one more picture, of the new layout.
    Transaction::begin();
    // With actions on, the new size would animate and take a picture for each frame on the way.
    Transaction::setDisableActions(true);
    box->setFrame(QRectF(0, 0, 48, 48));
    Transaction::commit();
    image = frame();
    EXPECT_EQ(layout.layouts, 2);
    EXPECT_EQ(renderer->rasterizationCount(), 2);
    // The box is now 48 wide and its half 24: 23 is still red, 25 is the panel.
    EXPECT_EQ(pixelFromBottom(image, 8 + 23, 8 + 23), QColor(Qt::red));
    EXPECT_EQ(pixelFromBottom(image, 8 + 25, 8 + 25), QColor(Qt::black));
    frame();
    EXPECT_EQ(renderer->rasterizationCount(), 2);
}

TEST_F(LayerRendererTest, CallersStateIsLeftAsItWas)
{
    root->addSublayer(squareLayer(QRectF(10, 10, 20, 20), Qt::red).get());
    show(1);
    GL::Matrix projection{}, modelView{};
    // Both start as the opposite of what is expected below, so the test also fails if the callback
    // never runs.
    bool depthTest = false, blend = true;
    // Replaces the callback that show() installed. The caller's state here is unlike what flat
    // blended layers need: perspective, depth test on and blending off. Anything the renderer
    // changes and leaves that way shows up in the values read right after render().
    shown->view->draw = [&] {
        GL::matrixMode(GL::MatrixMode::Projection);
        GL::loadIdentity();
        GL::frustum(-1, 1, -1, 1, 1, 10);
        GL::matrixMode(GL::MatrixMode::ModelView);
        GL::loadIdentity();
        GL::translate(0, 0, -5);
        GL::enable(GL::Capability::DepthTest);
        GL::disable(GL::Capability::Blend);
        renderer->render();
        projection = GL::matrix(GL::MatrixMode::Projection);
        modelView = GL::matrix(GL::MatrixMode::ModelView);
        depthTest = GL::isEnabled(GL::Capability::DepthTest);
        blend = GL::isEnabled(GL::Capability::Blend);
    };
    frame();
    // The comparison is exact, so the matrices have to be put back as saved; undoing them by
    // calculation could leave rounding behind.
    EXPECT_EQ(projection, GL::frustumMatrix(-1, 1, -1, 1, 1, 10));
    EXPECT_EQ(modelView, GL::translationMatrix(0, 0, -5));
    EXPECT_TRUE(depthTest);
    EXPECT_FALSE(blend);
    EXPECT_EQ(GL::currentMatrixMode(), GL::MatrixMode::ModelView);
}

// An implicit animation of one second, linear, read back frame by frame on
// the virtual clock.
TEST_F(LayerRendererTest, ImplicitAnimationShowsItsIntermediateValues)
{
    Ref<Layer> white = squareLayer(QRectF(10, 10, 20, 20), Qt::white);
    root->addSublayer(white.get());
    show(1);
    EXPECT_EQ(pixelFromBottom(frame(), 15, 15), QColor(Qt::white));
    EXPECT_FALSE(renderer->hasMissingUpdates());
    // With no animation running there is no next frame to wait for, which is reported as infinity.
    EXPECT_EQ(renderer->nextFrameTime(), std::numeric_limits<double>::infinity());

    Transaction::begin();
    Transaction::setAnimationDuration(1.0);
    Transaction::setAnimationTimingFunction(MediaTimingFunction::functionWithName(kCAMediaTimingFunctionLinear));
    white->setOpacity(0);
    // The position is the layer's middle: 40 less half the width of 20 puts the left edge at 30.
    // The height of 20 is where the middle already was.
    white->setPosition(QPointF(40, 20)); // from x 10 to 30 on the left edge
    Transaction::commit();

    struct Step {
        double advance;
        int expectedGrey; // white at the opacity over the scene's black red channel
        int left;         // the layer's left edge in pixels
    };
    // The advances add up, so the steps are at 0, 0.25, 0.5 and 0.75 seconds. At 0.5 the opacity
    // is 0.5, giving a grey of 128, and the left edge is 10 + 20 × 0.5 = 20.
    for (const Step step : {Step{0, 255, 10}, Step{0.25, 191, 15}, Step{0.25, 128, 20}, Step{0.25, 64, 25}}) {
        Testing::advance(step.advance);
        SCOPED_TRACE(testing::Message() << "at " << RunLoop::main().now());
        const QImage image = frame();
        const QColor inside = pixelFromBottom(image, step.left + 2, 15);
        EXPECT_NEAR(inside.red(), step.expectedGrey, 2);
        // The scene has no red, so one pixel left of the edge has to read 0. Together with the
        // probes at 19 and 21 this pins down both edges of the moving layer.
        EXPECT_EQ(pixelFromBottom(image, step.left - 1, 15).red(), 0);
        EXPECT_NEAR(pixelFromBottom(image, step.left + 19, 15).red(), step.expectedGrey, 2);
        EXPECT_EQ(pixelFromBottom(image, step.left + 21, 15).red(), 0);
        EXPECT_TRUE(renderer->hasMissingUpdates());
        // While an animation runs, the next frame is due a sixtieth of a second after this one.
        EXPECT_NEAR(renderer->nextFrameTime(), RunLoop::main().now() + 1.0 / 60, 1e-9);
    }
    // The clock is now at 1.25 seconds, past the end. The opacity stays at 0, so the scene shows
    // at the layer's new place (35) as well as at its old one (15).
    Testing::advance(0.5);
    const QImage end = frame();
    EXPECT_EQ(pixelFromBottom(end, 35, 15), scene);
    EXPECT_EQ(pixelFromBottom(end, 15, 15), scene);
    EXPECT_FALSE(renderer->hasMissingUpdates());
    EXPECT_EQ(renderer->nextFrameTime(), std::numeric_limits<double>::infinity());
}

TEST_F(LayerRendererTest, OnlyChangedOverlaysAreRasterisedAgain)
{
    CountingDrawer drawer;
    Ref<Layer> drawn = Layer::layer();
    drawn->setFrame(QRectF(4, 4, 24, 24));
    drawn->setDelegate(&drawer);
    Ref<Layer> other = squareLayer(QRectF(36, 36, 20, 20), Qt::green);
    root->addSublayer(drawn.get());
    root->addSublayer(other.get());
    show(1);
    QImage image = frame();
    // One picture for each of the two overlays; the root itself takes none.
    EXPECT_EQ(renderer->rasterizationCount(), 2);
    EXPECT_EQ(drawer.draws, 1);
    EXPECT_EQ(pixelFromBottom(image, 16, 16), QColor(255, 255, 0));
    EXPECT_EQ(pixelFromBottom(image, 40, 40), QColor(Qt::green));

    // Unchanged: blended again from the textures, nothing drawn.
    for (int i = 0; i < 3; ++i) image = frame();
    EXPECT_EQ(renderer->rasterizationCount(), 2);
    EXPECT_EQ(drawer.draws, 1);
    EXPECT_EQ(pixelFromBottom(image, 16, 16), QColor(255, 255, 0));
    EXPECT_EQ(pixelFromBottom(image, 40, 40), QColor(Qt::green));
    EXPECT_EQ(renderer->blendedRects().size(), 2);

    // Each change rasterises the overlay it touches, once.
    Transaction::begin();
    // The transaction stays open around the whole loop, so each change takes effect at once and
    // costs one picture, not one for each animated frame.
    Transaction::setDisableActions(true);
    struct Change {
        const char* what;
        std::function<void()> make;
        int drawerDraws; // after the change's frame
    };
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    // The draw counts are running totals and depend on this order. The drawer begins at 1 and
    // rises to 2 and 3 with its own two changes, stays at 3 while the other layer is changed, and
    // reaches 4 with its new size.
    const QList<Change> changes = {
        {"needs display", [&] { drawn->setNeedsDisplay(); }, 2},
        {"display", [&] { drawn->display(); }, 3},
        {"background", [&] { other->setBackgroundColor(Qt::cyan); }, 3},
        {"contents", [&] { other->setContents(picture); }, 3},
        {"sublayer", [&] { other->addSublayer(squareLayer(QRectF(0, 0, 5, 5), Qt::white).get()); }, 3},
        {"geometry", [&] { drawn->setFrame(QRectF(4, 4, 28, 28)); }, 4},
    };
    qint64 count = renderer->rasterizationCount();
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.make();
        frame();
        // Exactly one more picture is allowed here; the second frame below must then add none.
        EXPECT_EQ(renderer->rasterizationCount(), ++count);
        EXPECT_EQ(drawer.draws, change.drawerDraws);
        frame();
        EXPECT_EQ(renderer->rasterizationCount(), count);
    }
    Transaction::commit();
    image = frame();
    // The other layer covers 36 to 55 and its white sublayer 36 to 40. At 46 the stretched magenta
    // picture hides the cyan background, and at 37 the white lies on top of both.
    EXPECT_EQ(pixelFromBottom(image, 46, 46), QColor(Qt::magenta));
    EXPECT_EQ(pixelFromBottom(image, 37, 37), QColor(Qt::white));
    EXPECT_EQ(renderer->rasterizationCount(), count);

    // An animation of one overlay rasterises it each frame, the other never.
    Transaction::begin();
    Transaction::setAnimationDuration(1.0);
    // The three frames fall at 0.25, 0.5 and 0.75 of the second, so the opacity differs in each
    // and each needs a new picture.
    other->setOpacity(0.5);
    Transaction::commit();
    for (int i = 1; i <= 3; ++i) {
        Testing::advance(0.25);
        frame();
        EXPECT_EQ(renderer->rasterizationCount(), count + i);
    }
    // Still the total from the last change above: the neighbour's animation did not make the
    // drawer draw.
    EXPECT_EQ(drawer.draws, 4);
    EXPECT_GT(displayRequests, 0);
}

TEST_F(LayerRendererTest, HiddenAndRemovedOverlaysAreNotBlended)
{
    Ref<Layer> red = squareLayer(QRectF(10, 10, 20, 20), Qt::red);
    root->addSublayer(red.get());
    show(1);
    frame();
    EXPECT_EQ(renderer->blendedRects().size(), 1);
    Transaction::begin();
    Transaction::setDisableActions(true);
    red->setHidden(true);
    Transaction::commit();
    QImage image = frame();
    EXPECT_TRUE(renderer->blendedRects().isEmpty());
    EXPECT_EQ(pixelFromBottom(image, 15, 15), scene);
    // The layer is shown again and committed before it is removed, so the empty list that follows
    // is due to the removal and not to the hidden flag.
    red->setHidden(false);
    Transaction::flush();
    red->removeFromSuperlayer();
    image = frame();
    EXPECT_TRUE(renderer->blendedRects().isEmpty());
    EXPECT_EQ(pixelFromBottom(image, 15, 15), scene);
}

TEST_F(LayerRendererTest, ShadowIsInsideThePartsRectangle)
{
    Ref<Layer> red = squareLayer(QRectF(10, 20, 20, 20), Qt::red);
    red->setShadowOpacity(1);
    red->setShadowColor(Qt::black);
    // Without blur the shadow has hard edges, so single pixels can be tested. It covers 16 to 35
    // across and 14 to 33 up.
    red->setShadowRadius(0);
    red->setShadowOffset(QSizeF(6, -6)); // right and down, y up
    root->addSublayer(red.get());
    show(1);
    const QImage image = frame();
    EXPECT_EQ(pixelFromBottom(image, 33, 16), QColor(Qt::black)); // the shadow beyond the layer's corner
    EXPECT_EQ(pixelFromBottom(image, 37, 16), scene);
    EXPECT_EQ(pixelFromBottom(image, 20, 30), QColor(Qt::red));
    ASSERT_EQ(renderer->blendedRects().size(), 1);
    // The layer and its shadow together span 10 to 36 across and 14 to 40 up, 26 each way. The
    // rectangle may be larger, as a margin is allowed, but not smaller.
    EXPECT_TRUE(renderer->blendedRects().first().contains(QRect(10, 14, 26, 26)));
}

// Without a current context nothing is drawn or uploaded, but the renderer
// still hosts the tree and says whether animations run.
TEST_F(LayerRendererTest, WithoutAContextNothingIsDrawnButAnimationsAreReported)
{
    Ref<Layer> red = squareLayer(QRectF(10, 10, 20, 20), Qt::red);
    root->addSublayer(red.get());
    Transaction::flush();
    // No view was made in this test. The handler on the root shows that creating the renderer was
    // enough to host the tree.
    EXPECT_TRUE(root->hasDisplayRequestHandler());
    Transaction::begin();
    Transaction::setAnimationDuration(1.0);
    red->setOpacity(0.5);
    Transaction::commit();
    ASSERT_NE(red->animationForKey(QStringLiteral("opacity")), nullptr); // hosted: the change animates
    // A context may still be current from elsewhere, and render() would then have something to
    // draw on.
    if (QOpenGLContext* current = QOpenGLContext::currentContext()) current->doneCurrent();
    // The frame's time is passed in directly, half a second into the one-second animation, and the
    // clock itself stays where it is.
    renderer->beginFrameAtTime(RunLoop::main().now() + 0.5);
    renderer->render();
    renderer->endFrame();
    EXPECT_EQ(renderer->rasterizationCount(), 0);
    EXPECT_TRUE(renderer->blendedRects().isEmpty());
    EXPECT_TRUE(renderer->hasMissingUpdates());
    // Two seconds is past the animation's end, so no further frame is wanted, although nothing has
    // been drawn.
    renderer->beginFrameAtTime(RunLoop::main().now() + 2);
    renderer->render();
    renderer->endFrame();
    EXPECT_FALSE(renderer->hasMissingUpdates());
    // Going away, the renderer takes its handler off the root, so that later layer changes do not
    // call into a destroyed object.
    renderer.reset();
    EXPECT_FALSE(root->hasDisplayRequestHandler());
}

#include "LayerRendererTest.moc"
