/*
 * Checks the life of the drifting blobs in BlobsBackgroundView: creation, movement in legs,
 * pausing, removal and drawing over a gradient. Testing::advance moves time forward, and the
 * pending count of the main RunLoop shows whether the view has left work queued. One test switches
 * off the instant completion of animations, a static setting of Platform::Layer, and has to put it
 * back for the tests that follow.
 */
#include "OrvantaCore/Layers/BlobsBackgroundView.h"

#include "Platform/Base/RunLoop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace BlobsBackgroundViewTestFile {

// A blob view inside a superview, set up like the start-up window's.
struct BlobsHost {
    Platform::View container{QRectF(0, 0, 400, 300)};
    // A plain pointer, since the container takes the view over when it is added. A test that
    // removes it from the container has to own it meanwhile.
    BlobsBackgroundView* blobs = new BlobsBackgroundView(QColor::fromRgbF(0.925, 0.975, 1.0), QRectF(0, 0, 400, 300));

    BlobsHost()
    {
        container.addSubview(blobs);
        // A fixed seed makes the random choices repeat from run to run.
        blobs->setRandomSeed(7);
        blobs->setMaximumBlobsCount(12);
        // A share of the view's width: 400 * 0.25 allows blobs up to 100 wide.
        blobs->setMaxWidthBlobSizeFactor(0.25);
        blobs->setOpacityFactor(0.35);
        blobs->setBackgroundColors({QColor::fromRgbF(0.4, 0.5, 0.85), QColor::fromRgbF(0.6, 0.75, 1.0),
                                    QColor::fromRgbF(0.75, 0.85, 1.0), QColor::fromRgbF(0.75, 0.85, 1.0),
                                    QColor::fromRgbF(0.5, 0.55, 0.9)});
    }

    // One animated layer is enough for true; without blobs the answer is false.
    bool anyAnimation() const
    {
        for (Platform::Layer* blob : blobs->blobLayers())
            if (!blob->animationKeys().isEmpty()) return true;
        return false;
    }
};

// Reads the model positions, which hold the goal of a running leg and not the place where the blob
// is drawn.
QList<QPointF> positions(const BlobsBackgroundView& view)
{
    QList<QPointF> list;
    for (Platform::Layer* blob : view.blobLayers()) list.append(blob->position());
    return list;
}

} // namespace BlobsBackgroundViewTestFile

using namespace BlobsBackgroundViewTestFile;

TEST(BlobsBackgroundView, ForceGenerateMakesBlobsInsideTheBounds)
{
    BlobsHost f;
    EXPECT_TRUE(f.blobs->blobLayers().isEmpty());
    f.blobs->forceGenerateBlobsIfNoBlobsPresent();
    const QList<Platform::Layer*> made = f.blobs->blobLayers();
    ASSERT_GE(made.size(), 1);
    EXPECT_LE(made.size(), 12);
    for (Platform::Layer* blob : made) {
        EXPECT_TRUE(f.blobs->bounds().contains(blob->position()));
        // The tiny margin absorbs rounding in the product; the opacity limit below has it for the
        // same reason.
        EXPECT_LE(blob->bounds().width(), 400 * 0.25 + 1e-9);
        EXPECT_GT(blob->opacity(), 0);
        EXPECT_LE(blob->opacity(), 0.35 + 1e-9);
    }
    EXPECT_TRUE(f.blobs->isAnimating());
    // Present blobs are kept.
    f.blobs->forceGenerateBlobsIfNoBlobsPresent();
    // Compares layer pointers in order, so blobs replaced by similar ones would fail too.
    EXPECT_EQ(f.blobs->blobLayers(), made);

    // No room for blobs: none, and nothing breaks.
    BlobsBackgroundView none(Qt::white, QRectF(0, 0, 100, 100));
    none.setMaximumBlobsCount(0);
    none.forceGenerateBlobsIfNoBlobsPresent();
    EXPECT_TRUE(none.blobLayers().isEmpty());
    EXPECT_FALSE(none.isAnimating());
}

// With animations finishing at once each pass runs at most one leg per blob:
// the blobs move, their number stays, and the run loop comes to rest.
TEST(BlobsBackgroundView, DriftsLegByLegWithoutRunningAway)
{
    // Guards the premise of the test: if animations ran gradually, the passes below would measure
    // something else.
    ASSERT_TRUE(Platform::Layer::animationsCompleteImmediately());
    BlobsHost f;
    f.blobs->forceGenerateBlobsIfNoBlobsPresent();
    const qsizetype count = f.blobs->blobLayers().size();
    const QList<QPointF> start = positions(*f.blobs);
    for (int pass = 0; pass < 40; ++pass) {
        Testing::advance(1);
        EXPECT_EQ(f.blobs->blobLayers().size(), count);
        // If legs queued more than their successor, the count would grow from pass to pass. With
        // 12 blobs the limit is 16.
        EXPECT_LE(Platform::RunLoop::main().pendingCount(), count + 4);
    }
    // Whole lists are compared, so a single moved blob is enough.
    EXPECT_NE(positions(*f.blobs), start);
    for (Platform::Layer* blob : f.blobs->blobLayers()) EXPECT_TRUE(f.blobs->bounds().contains(blob->position()));
    Platform::RunLoop::main().runUntilIdle(120); // returns
}

TEST(BlobsBackgroundView, RemoveStopsEverythingAndRestartBringsThemBack)
{
    BlobsHost f;
    f.blobs->forceGenerateBlobsIfNoBlobsPresent();
    Testing::advance(20);
    f.blobs->removeAllBlobsAndStopAnimation();
    EXPECT_TRUE(f.blobs->blobLayers().isEmpty());
    EXPECT_FALSE(f.blobs->isAnimating());
    EXPECT_EQ(Platform::RunLoop::main().pendingCount(), 0);
    // Lets time pass after the removal, to catch a late callback that would bring blobs back.
    Testing::advance(60);
    EXPECT_TRUE(f.blobs->blobLayers().isEmpty());

    // Has to create new blobs, as the removal left none to set moving.
    f.blobs->restartAnimations();
    EXPECT_FALSE(f.blobs->blobLayers().isEmpty());
    EXPECT_TRUE(f.blobs->isAnimating());
    const QList<QPointF> before = positions(*f.blobs);
    Testing::advance(30);
    EXPECT_NE(positions(*f.blobs), before);
}

// Hidden or out of the hierarchy the view costs nothing; back in, it drifts again.
TEST(BlobsBackgroundView, PausesWhileHiddenOrRemoved)
{
    BlobsHost f;
    f.blobs->forceGenerateBlobsIfNoBlobsPresent();
    f.blobs->setHidden(true);
    EXPECT_FALSE(f.blobs->isAnimating());
    EXPECT_FALSE(f.anyAnimation());
    Testing::advance(0); // the end of the pass: nothing of the blobs stays queued
    EXPECT_EQ(Platform::RunLoop::main().pendingCount(), 0);
    f.blobs->setHidden(false);
    EXPECT_TRUE(f.blobs->isAnimating());

    // Owns the view while it has no superview. release() below gives it up when the container
    // takes the view back, so that it is not deleted twice.
    std::unique_ptr<BlobsBackgroundView> owned(f.blobs);
    f.blobs->removeFromSuperview();
    EXPECT_FALSE(f.blobs->isAnimating());
    const QList<QPointF> parked = positions(*f.blobs);
    Testing::advance(60);
    EXPECT_EQ(positions(*f.blobs), parked);
    EXPECT_EQ(Platform::RunLoop::main().pendingCount(), 0);
    f.container.addSubview(owned.release());
    EXPECT_TRUE(f.blobs->isAnimating());
    Testing::advance(30);
    EXPECT_NE(positions(*f.blobs), parked);
}

// With real animations a leg moves the blob gradually, then the next starts.
TEST(BlobsBackgroundView, LegsAnimateBetweenPlaces)
{
    // Puts the shared setting back in its destructor, which runs even when the ASSERT below leaves
    // the test early.
    struct RealAnimations {
        RealAnimations() { Platform::Layer::setAnimationsCompleteImmediately(false); }
        ~RealAnimations() { Platform::Layer::setAnimationsCompleteImmediately(true); }
    } realAnimations;
    {
        BlobsHost f;
        f.blobs->forceGenerateBlobsIfNoBlobsPresent();
        Platform::Layer* blob = f.blobs->blobLayers().first();
        ASSERT_NE(blob->animationForKey(QStringLiteral("drift")), nullptr);
        // The model position already holds the goal, while presentationValues() tells how far the
        // blob has come.
        const QPointF target = blob->position();
        Testing::advance(1);
        EXPECT_NE(blob->presentationValues().position, target); // still on its way
        // One second has passed already, so this wait ends the first leg even if it has the
        // longest duration.
        Testing::advance(BlobsBackgroundView::kMaximumLegDuration + 0.5);
        EXPECT_NE(blob->position(), target); // a new leg with a new goal
        EXPECT_NE(blob->animationForKey(QStringLiteral("drift")), nullptr);
        f.blobs->removeAllBlobsAndStopAnimation();
    }
}

TEST(BlobsBackgroundView, DrawsTheGradientUnderTheBlobs)
{
    BlobsHost f;
    // Replaces the fixture's limit of 12; more blobs cover more of the picture for the brightness
    // check at the end.
    f.blobs->setMaximumBlobsCount(35);
    f.blobs->forceGenerateBlobsIfNoBlobsPresent();
    const QImage image = f.blobs->imageWithSubviews();
    const QString dir = qEnvironmentVariable("ORVANTA_LAYER_PNG_DIR");
    if (!dir.isEmpty()) image.save(dir + QStringLiteral("/blobs.png"));

    // Anchors (0, 0) to (0, 1): the first colour at the bottom, the last at the top.
    f.blobs->removeAllBlobsAndStopAnimation();
    const QImage plain = f.blobs->imageWithSubviews();
    // Image rows count from the top, so the last row is the bottom edge.
    const QColor bottom = plain.pixelColor(200, plain.height() - 1);
    const QColor top = plain.pixelColor(200, 0);
    // The tolerance of 0.02 is about 5 of 255 colour steps. It stays well below the 0.1 by which
    // red differs between bottom and top, so swapped ends would fail.
    EXPECT_NEAR(bottom.redF(), 0.4, 0.02);
    EXPECT_NEAR(bottom.blueF(), 0.85, 0.02);
    EXPECT_NEAR(top.redF(), 0.5, 0.02);
    EXPECT_NEAR(top.blueF(), 0.9, 0.02);
    // Blobs lighten the picture somewhere.
    double lift = 0;
    // Keeps the largest gain over the plain picture on a grid of every fifth pixel; as lift starts
    // at 0, darker spots are ignored. A picture of 400 by 300 gives 80 * 60 = 4800 samples.
    for (int y = 0; y < image.height(); y += 5)
        for (int x = 0; x < image.width(); x += 5)
            lift = std::max<double>(lift, image.pixelColor(x, y).lightnessF() - plain.pixelColor(x, y).lightnessF());
    EXPECT_GT(lift, 0.05);
}
