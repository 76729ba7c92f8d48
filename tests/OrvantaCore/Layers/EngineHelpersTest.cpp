#include "OrvantaCore/Layers/ContentLayers.h"
#include "OrvantaCore/Layers/EngineViewAdditions.h"
#include "OrvantaCore/Layers/NonRetainingTimer.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace EngineHelpersTestFile {

// A render target: counts its ticks and when they came.
class TickTarget : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void timerFired()
    {
        times << Platform::RunLoop::main().now();
        if (deleteSelfOnTick) deleteLater();
    }
    QList<double> times;
    bool deleteSelfOnTick = false;
};

QImage renderEngineLayer(Platform::Layer* layer, const QSize& size)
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

// The top three tenths red, the rest blue.
QImage engineRedTopPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < height * 3 / 10; ++y)
        for (int x = 0; x < width; ++x) picture.setPixelColor(x, y, Qt::red);
    return picture;
}

} // namespace EngineHelpersTestFile

using namespace EngineHelpersTestFile;

class NonRetainingTimerTest : public ::testing::Test {
protected:
    Platform::RunLoop& loop = Platform::RunLoop::main();
    // Ticks in the next `seconds`, and the gaps between them.
    int ticksIn(TickTarget& target, double seconds)
    {
        const qsizetype before = target.times.size();
        loop.advance(seconds);
        return int(target.times.size() - before);
    }
};

TEST_F(NonRetainingTimerTest, TicksAtItsRateAndFollowsRateChanges)
{
    TickTarget target;
    NonRetainingTimer timer("timerFired:", &target);
    EXPECT_EQ(timer.frameRate(), NonRetainingTimer::DefaultFrameRate);
    EXPECT_EQ(ticksIn(target, 1), 0); // not started
    timer.startTimer();
    EXPECT_TRUE(timer.isRunning());
    EXPECT_EQ(ticksIn(target, 1.001), 60);

    struct Step {
        qint64 rate;
        int ticksPerSecond;
    };
    const Step steps[] = {{50, 50}, {30, 30}, {20, 20}, {8, 8}, {50, 50}};
    for (const Step& step : steps) {
        timer.setNewFrameRate(step.rate);
        EXPECT_EQ(timer.frameRate(), step.rate);
        const double start = loop.now();
        EXPECT_EQ(ticksIn(target, 1.0005), step.ticksPerSecond) << step.rate;
        // The first tick one new interval after the change.
        EXPECT_NEAR(target.times[target.times.size() - step.ticksPerSecond] - start, 1.0 / double(step.rate), 1e-6);
    }

    // The same rate keeps the schedule; a rate below 1 is refused.
    timer.setNewFrameRate(8);
    ASSERT_EQ(ticksIn(target, 0.13), 1);
    const double last = target.times.last();
    loop.advance(0.1);
    timer.setNewFrameRate(8);
    timer.setNewFrameRate(0);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("NonRetainingTimer: frame rate 0 ignored")));
    EXPECT_EQ(timer.frameRate(), 8);
    EXPECT_EQ(ticksIn(target, 0.03), 1);
    EXPECT_NEAR(target.times.last() - last, 0.125, 1e-6);

    // Starting a running timer changes nothing; stopped, it is silent until
    // started again.
    timer.startTimer();
    EXPECT_EQ(ticksIn(target, 1.0), 8);
    timer.stopTimer();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(ticksIn(target, 1), 0);
    timer.startTimer();
    EXPECT_EQ(ticksIn(target, 1.0001), 8);
}

// A common-mode timer: modal sessions do not hold it back.
TEST_F(NonRetainingTimerTest, TicksDuringModalSessions)
{
    TickTarget target;
    NonRetainingTimer timer("timerFired", &target);
    timer.setNewFrameRate(20);
    timer.startTimer();
    loop.enterModal();
    EXPECT_EQ(ticksIn(target, 1.0001), 20);
    loop.leaveModal();
}

// The timer never keeps its target: a destroyed target ends it (also one
// that goes away from its own tick), and a destroyed timer ends its ticks.
TEST_F(NonRetainingTimerTest, EndsWithItsTargetAndWithItself)
{
    auto target = std::make_unique<TickTarget>();
    NonRetainingTimer timer("timerFired", target.get());
    timer.setNewFrameRate(10);
    timer.startTimer();
    EXPECT_EQ(ticksIn(*target, 0.25), 2);
    target.reset();
    EXPECT_FALSE(timer.isRunning());
    loop.advance(1);
    EXPECT_EQ(timer.object(), nullptr);
    timer.startTimer(); // nothing to call
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(loop.pendingCount(), 0);

    QPointer<TickTarget> leaving = new TickTarget;
    leaving->deleteSelfOnTick = true;
    NonRetainingTimer second("timerFired", leaving.data());
    second.startTimer();
    loop.advance(0.02);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(leaving.isNull());
    EXPECT_FALSE(second.isRunning());
    loop.advance(1);

    TickTarget kept;
    {
        NonRetainingTimer third("timerFired", &kept);
        third.startTimer();
        EXPECT_EQ(ticksIn(kept, 0.1), 6);
    }
    EXPECT_EQ(ticksIn(kept, 1), 0);
    EXPECT_EQ(loop.pendingCount(), 0);
}

TEST_F(NonRetainingTimerTest, AMethodTheTargetLacksIsLoggedAndStartsNothing)
{
    TickTarget target;
    NonRetainingTimer timer("render", &target);
    timer.startTimer();
    EXPECT_FALSE(timer.isRunning());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("NonRetainingTimer: EngineHelpersTestFile::TickTarget has no method render")));
    EXPECT_EQ(ticksIn(target, 1), 0);
}

TEST(EngineViewAdditions, ContentsScaleReachesEveryLayerBelow)
{
    auto root = Platform::Layer::layer();
    auto child = Platform::Layer::layer();
    auto grandChild = Platform::Layer::layer();
    auto mask = Platform::Layer::layer();
    root->addSublayer(child.get());
    child->addSublayer(grandChild.get());
    child->setMask(mask.get());
    auto outside = Platform::Layer::layer();
    CALayerContentsScaleAdditions::setAndPropagateContentsScaleToSublayers(child.get(), 2);
    EXPECT_EQ(root->contentsScale(), 1);
    EXPECT_EQ(child->contentsScale(), 2);
    EXPECT_EQ(grandChild->contentsScale(), 2);
    EXPECT_EQ(mask->contentsScale(), 2);
    EXPECT_EQ(outside->contentsScale(), 1);
    CALayerContentsScaleAdditions::setAndPropagateContentsScaleToSublayers(root.get(), 1.5);
    EXPECT_EQ(grandChild->contentsScale(), 1.5);
    CALayerContentsScaleAdditions::setAndPropagateContentsScaleToSublayers(nullptr, 2); // nothing
}

TEST(EngineViewAdditions, RealBackingStoreRectIsInWholePixelsOfTheWindowScale)
{
    Platform::Window window(QSizeF(200, 100));
    auto* view = new Platform::View(QRectF(0, 0, 200, 100));
    window.setContentView(view);
    struct Case {
        double scale;
        QRectF rect;
        QRectF expected;
    };
    const Case cases[] = {
        {1, QRectF(0, 0, 200, 100), QRectF(0, 0, 200, 100)},
        {2, QRectF(0, 0, 200, 100), QRectF(0, 0, 400, 200)},
        {2, QRectF(10.3, 10, 20.4, 20), QRectF(21, 20, 40, 40)},
        {1.5, QRectF(1, 1, 3, 3), QRectF(2, 2, 4, 4)},
    };
    for (const Case& c : cases) {
        window.setBackingScaleFactorForTesting(c.scale);
        EXPECT_EQ(NSViewBackingStoreAdditions::convertRectToRealBackingStoreRect(view, c.rect), c.expected) << c.scale;
    }
    EXPECT_TRUE(NSViewBackingStoreAdditions::convertRectToRealBackingStoreRect(nullptr, QRectF(0, 0, 5, 5)).isEmpty());
}

// Each scaling places the 20 × 10 picture in a 40 × 40 layer (y down in the
// rendered image): where its red top rows, its blue body and the white
// background around it are.
TEST(ImageLayerScaling, EachScalingPlacesTheImageAndFlipTurnsItUpsideDown)
{
    struct Probe {
        QPoint at;
        QColor color;
    };
    struct Case {
        const char* name;
        qint64 scaling;
        bool flip;
        QSize pictureSize;
        std::vector<Probe> probes;
    };
    const QColor red(Qt::red), blue(Qt::blue), white(Qt::white);
    const std::vector<Case> cases = {
        // Stretched over the whole layer: red rows 0-11, blue to the bottom, no margin.
        {"axes independently", 1, false, QSize(20, 10),
         {{{0, 0}, red}, {{39, 6}, red}, {{0, 16}, blue}, {{39, 39}, blue}, {{20, 38}, blue}}},
        {"axes independently, flipped", 1, true, QSize(20, 10),
         {{{0, 0}, blue}, {{39, 24}, blue}, {{0, 33}, red}, {{39, 39}, red}}},
        // Its own size, centred: x 10-29, y 15-24.
        {"none", 2, false, QSize(20, 10),
         {{{5, 20}, white}, {{20, 10}, white}, {{20, 16}, red}, {{20, 22}, blue}, {{20, 28}, white}}},
        {"none, flipped", 2, true, QSize(20, 10), {{{20, 16}, blue}, {{20, 23}, red}, {{20, 28}, white}}},
        // Fitted up: 40 × 20 at y 10-29.
        {"up or down", 3, false, QSize(20, 10), {{{20, 5}, white}, {{20, 12}, red}, {{20, 20}, blue}, {{20, 35}, white}}},
        // Down only: a small picture keeps its size, a large one shrinks to 40 × 20.
        {"down, small", 0, false, QSize(20, 10), {{{5, 20}, white}, {{20, 16}, red}, {{20, 22}, blue}}},
        {"down, large", 0, false, QSize(80, 40), {{{2, 22}, blue}, {{20, 13}, red}, {{20, 5}, white}, {{20, 34}, white}}},
    };
    for (const Case& c : cases) {
        auto layer = ImageLayer::layer();
        layer->setFrame(QRectF(0, 0, 40, 40));
        layer->setImage(engineRedTopPicture(c.pictureSize.width(), c.pictureSize.height()));
        layer->setImageScaling(c.scaling);
        layer->setShouldFlipImage(c.flip);
        EXPECT_EQ(layer->imageScaling(), c.scaling);
        const QImage image = renderEngineLayer(layer.get(), QSize(40, 40));
        for (const Probe& probe : c.probes)
            EXPECT_EQ(image.pixelColor(probe.at), probe.color) << c.name << " at " << probe.at.x() << "," << probe.at.y();
    }
}

TEST(ImageLayerScaling, UnknownScalingIsLoggedAndIgnored)
{
    auto layer = ImageLayer::layer();
    EXPECT_EQ(layer->imageScaling(), 3);
    EXPECT_FALSE(layer->shouldFlipImage());
    layer->setImageScaling(1);
    layer->setImageScaling(7);
    EXPECT_EQ(layer->imageScaling(), 1);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("ImageLayer: image scaling 7 ignored")));
}

#include "EngineHelpersTest.moc"
