/*
 * These tests drive GlobeCamera without a window or a real clock: time enters as the tick lengths
 * and timestamps they pass in, so every run is repeatable. A target or gesture is set first, then
 * handle or advanceAnimationsBy moves the camera in ticks of 0.02 s, and the angles, the scale and
 * the requested frame rates are read back. handle also asks for a frame rate, which the test class
 * records in requests. The later tests project points to the view and back, and check the matrices
 * behind that. Throughout, xRot and yRot are the negated longitude and latitude of the point
 * looked at, in degrees.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeCamera.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace {

constexpr double kTestPi = 3.141592653589793;
// The render loop's tick while the globe moves.
constexpr double kTick = 0.02;

} // namespace

// A camera whose frame-rate requests are recorded.
class GlobeCameraTest : public ::testing::Test {
protected:
    // The handler keeps a pointer to this object and is installed in the constructor body, when
    // both camera and requests already exist.
    GlobeCameraTest()
    {
        camera.setFramesPerSecondHandler([this](int framesPerSecond) { requests.push_back(framesPerSecond); });
    }

    // Ticks for the given time, calling sample after each tick.
    void runFor(double seconds, const std::function<void()>& sample = {})
    {
        // Adding 0.02 repeatedly drifts a little, so the slack of 1e-9 keeps a rounding error from
        // adding a tick: 0.5 s gives 25 ticks, 1.1 s gives 55. A time that is no multiple of the
        // tick would be rounded up to a whole one.
        for (double t = 0; t < seconds - 1e-9; t += kTick) {
            camera.handle(kTick, false);
            if (sample) sample();
        }
    }

    // Gives 0 as long as nothing has been requested, so callers need no check for an empty list.
    int lastRequest() const { return requests.empty() ? 0 : requests.back(); }

    GlobeCamera camera;
    std::vector<int> requests;
};

namespace {

float radiansToDegrees(float radians)
{
    // The product is formed in double and rounded to float once. The double-click test compares
    // this result with xRot for exact equality, so a different order of rounding here could make
    // it fail.
    return static_cast<float>(radians * 180.0 / kTestPi);
}

} // namespace

TEST_F(GlobeCameraTest, StartsAsANewGlobeView)
{
    // These angles look at longitude 170, latitude 45; the ray test further down finds that very
    // point in the middle of the view.
    EXPECT_EQ(camera.xRot(), -170);
    EXPECT_EQ(camera.yRot(), -45);
    EXPECT_EQ(camera.zRot(), 0);
    EXPECT_FLOAT_EQ(camera.scale(), 0.1f);
    EXPECT_EQ(camera.earthRadius(), 2);
    EXPECT_EQ(camera.offsetToEarthSurface(), 10);
    EXPECT_FLOAT_EQ(camera.zNear(), 0.3f);
    EXPECT_EQ(camera.zFar(), 20);
    EXPECT_EQ(camera.zoomLevel(), 0);
    EXPECT_EQ(camera.maxZoomLevel(), 12);
    EXPECT_EQ(camera.gridZoomLevel(), 6);
    EXPECT_EQ(camera.minGridZoomLevel(), 6);
    EXPECT_FALSE(camera.intersects());
    EXPECT_FALSE(camera.maxScaleReached());
    EXPECT_FALSE(camera.minScaleReached());
    EXPECT_FALSE(camera.animatingXRot() || camera.animatingYRot() || camera.animatingScale());
    EXPECT_TRUE(camera.firstRunInThisSession());
}

TEST_F(GlobeCameraTest, SettersClampAndWrap)
{
    // Each row starts from a new camera, so the scale is 0.1 and no limit flag is set beforehand.
    // An angle outside ±180 is moved by 360 one time, which takes 190 to −170 but −540 just to
    // −180. The grid zoom is the clamped zoom plus 3, held at 6 or more: 13 becomes 12 and gives
    // 15, while 2 would give 5 and stays at 6.
    const struct {
        const char* name;
        std::function<void(GlobeCamera&)> set;
        std::function<float(const GlobeCamera&)> read;
        float expected;
    } cases[] = {
        {"xRot 190 wraps once", [](GlobeCamera& c) { c.setXRot(190); }, &GlobeCamera::xRot, -170},
        {"xRot −540 wraps once only", [](GlobeCamera& c) { c.setXRot(-540); }, &GlobeCamera::xRot, -180},
        {"xRot 540 wraps once only", [](GlobeCamera& c) { c.setXRot(540); }, &GlobeCamera::xRot, 180},
        {"xRot 180 stays", [](GlobeCamera& c) { c.setXRot(180); }, &GlobeCamera::xRot, 180},
        {"xRot −180 stays", [](GlobeCamera& c) { c.setXRot(-180); }, &GlobeCamera::xRot, -180},
        {"xRot −181 wraps", [](GlobeCamera& c) { c.setXRot(-181); }, &GlobeCamera::xRot, 179},
        {"yRot 90 clamps", [](GlobeCamera& c) { c.setYRot(90); }, &GlobeCamera::yRot, 85},
        {"yRot −90 clamps", [](GlobeCamera& c) { c.setYRot(-90); }, &GlobeCamera::yRot, -85},
        {"yRot 30 stays", [](GlobeCamera& c) { c.setYRot(30); }, &GlobeCamera::yRot, 30},
        {"zoom 13 clamps", [](GlobeCamera& c) { c.setZoomLevel(13); },
         [](const GlobeCamera& c) { return float(c.zoomLevel()); }, 12},
        {"zoom 13: grid zoom 15", [](GlobeCamera& c) { c.setZoomLevel(13); },
         [](const GlobeCamera& c) { return float(c.gridZoomLevel()); }, 15},
        {"zoom −1 clamps", [](GlobeCamera& c) { c.setZoomLevel(-1); },
         [](const GlobeCamera& c) { return float(c.zoomLevel()); }, 0},
        {"zoom −1: grid zoom 6", [](GlobeCamera& c) { c.setZoomLevel(-1); },
         [](const GlobeCamera& c) { return float(c.gridZoomLevel()); }, 6},
        {"zoom 2: grid zoom stays at its minimum", [](GlobeCamera& c) { c.setZoomLevel(2); },
         [](const GlobeCamera& c) { return float(c.gridZoomLevel()); }, 6},
        {"zoom 5: grid zoom 8", [](GlobeCamera& c) { c.setZoomLevel(5); },
         [](const GlobeCamera& c) { return float(c.gridZoomLevel()); }, 8},
        {"grid zoom below its minimum", [](GlobeCamera& c) { c.setGridZoomLevel(2); },
         [](const GlobeCamera& c) { return float(c.gridZoomLevel()); }, 6},
        {"scale has no bound of its own", [](GlobeCamera& c) { c.setScale(5000); }, &GlobeCamera::scale, 5000},
        {"at the largest scale a larger one is ignored",
         [](GlobeCamera& c) {
             // The flag has to be set before the scale, because setScale looks at it when called.
             // It blocks one direction: from 0.1 the larger 0.5 is dropped, and the next row's
             // 0.05 is accepted.
             c.setMaxScaleReached(true);
             c.setScale(0.5f);
         },
         &GlobeCamera::scale, 0.1f},
        {"at the largest scale a smaller one is taken",
         [](GlobeCamera& c) {
             c.setMaxScaleReached(true);
             c.setScale(0.05f);
         },
         &GlobeCamera::scale, 0.05f},
        {"at the smallest scale a smaller one is ignored",
         [](GlobeCamera& c) {
             c.setMinScaleReached(true);
             c.setScale(0.05f);
         },
         &GlobeCamera::scale, 0.1f},
        {"at the smallest scale a larger one is taken",
         [](GlobeCamera& c) {
             c.setMinScaleReached(true);
             c.setScale(0.5f);
         },
         &GlobeCamera::scale, 0.5f},
    };
    // Exact comparison is intended even for floats, as a setter stores either the given value, a
    // bound or the value it had before.
    for (const auto& c : cases) {
        GlobeCamera fresh;
        c.set(fresh);
        EXPECT_EQ(c.read(fresh), c.expected) << c.name;
    }
}

TEST_F(GlobeCameraTest, RotationTurnsTheShortWayAcrossTheMeridian)
{
    camera.setXRot(170);
    // setXRotT takes longitude, latitude and seconds, and negates both angles for its targets. The
    // tilt target −45 equals the current tilt, so this is a turn of 20 degrees through ±180.
    camera.setXRotT(170, 45, 1); // towards xRot −170
    EXPECT_EQ(camera.xRotT(), -170);
    float largestStep = 0;
    float previous = camera.xRot();
    bool passed180 = false;
    runFor(1.2, [&] {
        const float x = camera.xRot();
        // Never through 0: the whole turn stays within 10 degrees of ±180.
        EXPECT_GE(std::fabs(x), 170 - 1e-4) << x;
        // Crossing ±180 makes the plain difference nearly a full turn: 179.6 to −179.8 differs by
        // 359.4 although the globe moved 0.6. Differences above 180 are therefore taken from 360.
        const float step = std::fabs(x - previous) > 180 ? 360 - std::fabs(x - previous) : std::fabs(x - previous);
        largestStep = std::max(largestStep, step);
        if (previous > 0 && x < 0) passed180 = true;
        previous = x;
    });
    EXPECT_TRUE(passed180);
    // 20 degrees over 50 ticks average 0.4 a tick, and the bound of 1 leaves room for the faster
    // middle of the easing. The long way round, 340 degrees, would average 6.8.
    EXPECT_LT(largestStep, 1.0f);
    EXPECT_FALSE(camera.animatingXRot());
    EXPECT_EQ(camera.xRot(), -170);
    EXPECT_EQ(camera.yRot(), -45);
}

TEST_F(GlobeCameraTest, SavedCameraTurnsThroughMinus180WhileTheScaleGrows)
{
    // The arguments are the saved xRot, yRot and scale, not a longitude and latitude: the turn
    // ends at xRot 100 with its sign kept. A nonzero scale marks the saved values as present.
    ASSERT_TRUE(camera.restoreSavedCamera(100, 30, 2.5f));
    EXPECT_FALSE(camera.firstRunInThisSession());
    // Starts mirrored, the tilt taken at once.
    EXPECT_EQ(camera.xRot(), -100);
    EXPECT_EQ(camera.yRot(), 30);
    float previousScale = camera.scale();
    float turned = 0;
    float previous = camera.xRot();
    double elapsed = 0;
    double endedAfter = -1;
    runFor(1.3, [&] {
        elapsed += kTick;
        const float x = camera.xRot();
        // −100 down through −180 to 100: never east of −100 or west of 100.
        EXPECT_TRUE(x <= -100 + 1e-3 || x >= 100 - 1e-3) << x;
        // Here the sign of the step matters, so the jump at the edge is undone by subtracting 360:
        // from −179 to 179 is +358, which becomes −2, a small step westward.
        float step = x - previous;
        if (step > 180) step -= 360;
        EXPECT_LE(step, 1e-4) << "turns westward only";
        turned += step;
        previous = x;
        EXPECT_EQ(camera.yRot(), 30);
        EXPECT_GE(camera.scale(), previousScale);
        previousScale = camera.scale();
        // Keeps the time of the first tick on which the turn has ended; later ticks find
        // endedAfter set and leave it.
        if (endedAfter < 0 && !camera.animatingXRot()) endedAfter = elapsed;
    });
    // 80 degrees from −100 to −180 and another 80 from 180 to 100, all in the negative direction.
    EXPECT_NEAR(turned, -160, 1e-3);
    EXPECT_EQ(camera.xRot(), 100);
    EXPECT_FLOAT_EQ(camera.scale(), 2.5f);
    // The turn may not end before its full second, the 50th tick, and has about two more ticks to
    // finish. The slack allows for rounding in the summed time.
    EXPECT_GT(endedAfter, 1.0 - 1e-9);
    EXPECT_LE(endedAfter, 1.0 + 2 * kTick);
    EXPECT_EQ(lastRequest(), GlobeCamera::kRestingFramesPerSecond);
}

TEST_F(GlobeCameraTest, NoSavedCameraChangesNothing)
{
    // A scale of 0 means that nothing was saved. The two angles are then ignored although they
    // hold usable values, and the session still counts as a first run.
    EXPECT_FALSE(camera.restoreSavedCamera(100, 30, 0));
    EXPECT_TRUE(camera.firstRunInThisSession());
    EXPECT_EQ(camera.xRot(), -170);
    EXPECT_FALSE(camera.animatingXRot() || camera.animatingYRot() || camera.animatingScale());
}

// From the initial −170 to −125 the eased value comes back from radians as
// −125.00001: the rotation must still end when its time is up, exactly on
// its target, and the render loop must fall back to its resting rate.
TEST_F(GlobeCameraTest, RotationEndsOnItsTargetOnceItsTimeHasPassed)
{
    camera.setXRotT(125, 45, 1);
    // 55 ticks, five more than the second needs, so an animation still running here has missed its
    // end.
    runFor(1.1);
    EXPECT_FALSE(camera.animatingXRot());
    EXPECT_EQ(camera.xRot(), -125);
    EXPECT_EQ(lastRequest(), GlobeCamera::kRestingFramesPerSecond);
}

TEST_F(GlobeCameraTest, EveryWholeDegreeTurnEndsExactlyOnTime)
{
    int turns = 0;
    // The grid gives 52 starts by 33 targets, 1716 turns, in both directions and across ±180. It
    // includes a turn of no length, from −124 to −124, which must end as well.
    for (int start = -180; start <= 180; start += 7)
        for (int target = -179; target <= 180; target += 11) {
            GlobeCamera c;
            c.setXRot(float(start));
            c.setYRot(0);
            // The target is negated here because setXRotT negates it again, so the camera should
            // end on target itself.
            c.setXRotT(float(-target), 0, 1);
            int ticks = 0;
            // The cap of 100 ticks turns an animation that does not end into a failed assertion
            // instead of a test that hangs.
            while (c.animatingXRot() && ticks < 100) {
                c.advanceAnimationsBy(kTick);
                ++ticks;
            }
            ASSERT_FALSE(c.animatingXRot()) << start << " to " << target;
            // One second is 50 ticks; one more is allowed because the summed ticks can fall just
            // short of 1.
            ASSERT_LE(ticks, 51) << start << " to " << target;
            ASSERT_EQ(c.xRot(), float(target)) << start << " to " << target;
            ++turns;
        }
    // Guards against the loops being narrowed so far that the test would pass without trying much.
    EXPECT_GT(turns, 1000);
}

TEST_F(GlobeCameraTest, ScaleAndTiltAnimationsEase)
{
    // Both animations run side by side for one second. At half the time they must be at half the
    // distance: scale 1 to 3 gives 2, tilt −45 to −20 gives −32.5. The exact end values are
    // checked after the second has passed.
    camera.setScale(1);
    camera.setScaleT(3, 1);
    camera.setXRotT(170, 20, 1); // xRot is already −170: only the tilt moves
    runFor(0.5);
    EXPECT_NEAR(camera.scale(), 2, 1e-4);
    EXPECT_NEAR(camera.yRot(), -32.5, 1e-3);
    EXPECT_EQ(lastRequest(), GlobeCamera::kMovingFramesPerSecond);
    runFor(0.54);
    EXPECT_FALSE(camera.animatingScale());
    EXPECT_FALSE(camera.animatingYRot());
    EXPECT_EQ(camera.scale(), 3);
    EXPECT_EQ(camera.yRot(), -20);
    // The tick that ended the tilt still asked for 50; the next rests.
    camera.handle(kTick, false);
    EXPECT_EQ(lastRequest(), GlobeCamera::kRestingFramesPerSecond);
    // A pin under the mouse keeps the fast rate.
    camera.handle(kTick, true);
    EXPECT_EQ(lastRequest(), GlobeCamera::kMovingFramesPerSecond);
    // handle keeps the length of the latest tick, whatever the state of the animations.
    EXPECT_EQ(camera.lastDelta(), kTick);
}

TEST_F(GlobeCameraTest, ScaleLimitBlocksEnlargingButTheAnimationStillEnds)
{
    // The scale must be set before the flag, which would otherwise refuse the change from 0.1 to
    // 1.
    camera.setScale(1);
    camera.setMaxScaleReached(true);
    camera.zoomIn();
    camera.scrollWheel(1, false);
    EXPECT_EQ(camera.scale(), 1);
    // The animation started by zoomIn cannot move the scale, so its end has to come from the
    // elapsed time. If it waited for the target scale, it would never finish and the loop would
    // keep its fast rate.
    runFor(1.1);
    EXPECT_EQ(camera.scale(), 1);
    EXPECT_FALSE(camera.animatingScale());
    // Shrinking is still allowed with the flag set: zoomOut halves 1 to 0.5.
    camera.zoomOut();
    runFor(1.1);
    EXPECT_EQ(camera.scale(), 0.5f);
}

TEST_F(GlobeCameraTest, StopAllAnimationsFreezesTheCamera)
{
    camera.setScaleT(1, 1);
    camera.setXRotT(0, 0, 1);
    runFor(0.3);
    // The press comes 15 ticks into animations of 50, so scale and angles are between start and
    // target. They must stay there and not jump to the targets. As nothing was dragged, no
    // momentum is left to move the globe either.
    camera.mouseDown();
    const float x = camera.xRot();
    const float s = camera.scale();
    runFor(0.5);
    EXPECT_EQ(camera.xRot(), x);
    EXPECT_EQ(camera.scale(), s);
    EXPECT_EQ(lastRequest(), GlobeCamera::kRestingFramesPerSecond);
}

TEST_F(GlobeCameraTest, DragTurnsTheGlobeAndMomentumDecaysPerTick)
{
    // With scale 0.5 a delta turns the globe by twice its size, and the tilt starts at 0, far from
    // its limit of 85, so no clamping disturbs the numbers.
    camera.setScale(0.5f);
    camera.setYRot(0);
    camera.mouseDown();
    camera.mouseDragged(10, -5, 2, 7.00);
    EXPECT_TRUE(camera.dragging());
    // dx = 10 / 5 · 2 = 4, dy = −2; turned by them over the scale.
    EXPECT_FLOAT_EQ(camera.lastDeltaX(), 4);
    EXPECT_FLOAT_EQ(camera.lastDeltaY(), -2);
    EXPECT_FLOAT_EQ(camera.xRot(), -170 + 8);
    EXPECT_FLOAT_EQ(camera.yRot(), 4);
    EXPECT_EQ(camera.lastDragged(), 7.00);
    // No momentum while the button is down.
    camera.handle(kTick, false);
    EXPECT_FLOAT_EQ(camera.xRot(), -162);
    // Released 0.05 s after the drag at 7.00, soon enough for the deltas to be kept as momentum.
    camera.mouseUp(7.05);
    EXPECT_FALSE(camera.dragging());
    // A tick turns by the present delta first and lets it decay afterwards. The first one adds the
    // full 4 / 0.5 = 8, from −162 to −154, and leaves 4 · 0.92 = 3.68; the second adds 3.68 / 0.5
    // = 7.36.
    camera.handle(kTick, false);
    EXPECT_FLOAT_EQ(camera.xRot(), -154);
    EXPECT_FLOAT_EQ(camera.yRot(), 8);
    EXPECT_FLOAT_EQ(camera.lastDeltaX(), 4 * 0.92f);
    EXPECT_EQ(lastRequest(), GlobeCamera::kMovingFramesPerSecond);
    camera.handle(kTick, false);
    EXPECT_FLOAT_EQ(camera.xRot(), -154 + 4 * 0.92f / 0.5f);
    // It dies away and the loop rests.
    runFor(3);
    EXPECT_LE(std::fabs(camera.lastDeltaX()), 0.001f);
    EXPECT_EQ(lastRequest(), GlobeCamera::kRestingFramesPerSecond);
    // A tick of a quarter second or more stops it at once.
    camera.mouseDown();
    camera.mouseDragged(10, 0, 1, 9.0);
    camera.mouseUp(9.01);
    camera.handle(0.3, false);
    EXPECT_EQ(camera.lastDeltaX(), 0);
    // Read after the long tick, because what is checked is that the following tick finds no
    // momentum left.
    const float x = camera.xRot();
    camera.handle(kTick, false);
    EXPECT_EQ(camera.xRot(), x);
}

TEST_F(GlobeCameraTest, ReleaseGlidesOnlyRightAfterTheLastDrag)
{
    // The limit lies between 0.09 and 0.11 s after the last drag. Its exact value is not tried,
    // since a difference such as 20.1 − 20.0 is not exact in floating point.
    const struct {
        double releaseAfter;
        bool glides;
    } cases[] = {{0.0, true}, {0.05, true}, {0.09, true}, {0.11, false}, {1.5, false}};
    for (const auto& c : cases) {
        GlobeCamera fresh;
        fresh.mouseDown();
        // Gives deltas of 5 / 5 · 1 = 1 on both axes, so a zero after the release can come just
        // from dropping the glide.
        fresh.mouseDragged(5, 5, 1, 20.0);
        fresh.mouseUp(20.0 + c.releaseAfter);
        EXPECT_EQ(fresh.lastDeltaX() != 0, c.glides) << c.releaseAfter;
        EXPECT_EQ(fresh.lastDeltaY() != 0, c.glides) << c.releaseAfter;
        const float x = fresh.xRot();
        // Checks the effect as well as the stored deltas: the globe turns on the next tick exactly
        // when the release was soon enough.
        fresh.advanceAnimationsBy(kTick);
        EXPECT_EQ(fresh.xRot() != x, c.glides) << c.releaseAfter;
    }
    // A press clears what is left of an earlier glide.
    camera.mouseDragged(5, 5, 1, 1.0);
    camera.mouseUp(1.01);
    camera.mouseDown();
    EXPECT_EQ(camera.lastDeltaX(), 0);
    EXPECT_EQ(camera.lastDragged(), 0);
}

TEST_F(GlobeCameraTest, ScrollWheelScalesAtOnce)
{
    // The sign of the delta picks the direction and the precise flag picks the step, 1.02 or 1.1;
    // the size is ignored. So 3 precise scales by 1.02 and 0.5 by the full 1.1, while 0 leaves the
    // scale as it is.
    const struct {
        double delta;
        bool precise;
        double factor;
    } cases[] = {{-1, true, 1 / 1.02}, {-1, false, 1 / 1.1}, {3, true, 1.02}, {0.5, false, 1.1},
                 {0, true, 1},         {0, false, 1}};
    for (const auto& c : cases) {
        GlobeCamera fresh;
        std::vector<int> seen;
        fresh.setFramesPerSecondHandler([&](int fps) { seen.push_back(fps); });
        fresh.setScale(2);
        fresh.scrollWheel(c.delta, c.precise);
        EXPECT_FLOAT_EQ(fresh.scale(), float(2 * c.factor)) << c.delta << (c.precise ? " precise" : "");
        EXPECT_FALSE(fresh.animatingScale());
        // One request for each scroll, also for a delta of 0.
        EXPECT_EQ(seen, std::vector<int>{GlobeCamera::kMovingFramesPerSecond});
    }
}

namespace {

// The frame's projection of a view of 800 × 600 points at backing scale s.
GlobeProjection viewProjection(const GlobeCamera& camera, float backingScale)
{
    // Width and height are passed in pixels, while clicks and projected positions are in points.
    // The middle of the view is therefore (400, 300) at either backing scale.
    return camera.projection(800 * backingScale, 600 * backingScale, backingScale);
}

} // namespace

TEST_F(GlobeCameraTest, DoubleClickBringsThePointToTheCentreAndZooms)
{
    // The points lie on different sides of the middle, and both backing scales are tried with and
    // without shift. Shift halves the scale, a plain double click doubles it.
    const struct {
        float backingScale;
        bool shift;
        float x, y;
        float scaleFactor;
    } cases[] = {{1, false, 460, 330, 2}, {1, true, 460, 330, 0.5f}, {2, false, 350, 240, 2}, {2, true, 420, 380, 0.5f}};
    for (const auto& c : cases) {
        GlobeCamera fresh;
        fresh.setScale(1);
        const float pinHeight = 0.05f;
        CartesianPoint hits[2];
        // The click is intersected with the sphere of doubleClickRadius. hits[1] is the nearer of
        // the two points, the one facing the user; hits[0] is on the far side.
        ASSERT_TRUE(viewProjection(fresh, c.backingScale)
                        .intersectionPoints(hits, c.x, c.y, {0, 0, 0}, fresh.doubleClickRadius(pinHeight)));
        fresh.doubleClick(hits[1], c.shift);
        EXPECT_EQ(fresh.shiftModifierKeyPressed(), c.shift);
        for (int tick = 0; tick < 55; ++tick) fresh.advanceAnimationsBy(kTick);
        EXPECT_FALSE(fresh.animatingXRot() || fresh.animatingYRot() || fresh.animatingScale());
        EXPECT_EQ(fresh.scale(), c.scaleFactor);
        // The clicked point is now in the middle of the view, facing the eye.
        const CartesianPoint atCentre = viewProjection(fresh, c.backingScale).getViewPositionForX(
            hits[1].x, hits[1].y, hits[1].z);
        EXPECT_NEAR(atCentre.x, 400, 0.01) << "shift " << c.shift << " scale " << c.backingScale;
        EXPECT_NEAR(atCentre.y, 300, 0.01) << "shift " << c.shift << " scale " << c.backingScale;
        const PolarLocation clicked = cartesianToPolar(hits[1]);
        EXPECT_EQ(fresh.xRot(), -radiansToDegrees(clicked.phi));
    }
}

TEST_F(GlobeCameraTest, DoubleClickBesideTheGlobeOnlyStops)
{
    camera.setScaleT(1, 1);
    CartesianPoint hits[2];
    // Confirms that (5, 5), near a corner, really misses the globe at this scale; that is the case
    // passed on as nullopt below.
    ASSERT_FALSE(viewProjection(camera, 1).intersectionPoints(hits, 5, 5, {0, 0, 0}, camera.doubleClickRadius(0.05f)));
    // Drops what setScaleT may have requested, so that the list compared at the end holds the
    // double click's own request.
    requests.clear();
    camera.doubleClick(std::nullopt, true);
    EXPECT_TRUE(camera.shiftModifierKeyPressed());
    EXPECT_FALSE(camera.animatingScale() || camera.animatingXRot());
    // No tick has run, so stopping the animation leaves the scale where it started, and the shift
    // key does not halve it.
    EXPECT_FLOAT_EQ(camera.scale(), 0.1f);
    EXPECT_EQ(requests, std::vector<int>{GlobeCamera::kMovingFramesPerSecond});
}

TEST_F(GlobeCameraTest, RayMissesLeaveTheOutputAndTheNearPointIsSecond)
{
    camera.setScale(1);
    for (float backingScale : {1.0f, 2.0f}) {
        const GlobeProjection projection = viewProjection(camera, backingScale);
        // A miss: the output is left as it was.
        CartesianPoint untouched[2] = {{7, 8, 9}, {-7, -8, -9}};
        EXPECT_FALSE(projection.intersectionPoints(untouched, 790, 10, {0, 0, 0}, 2));
        EXPECT_EQ(untouched[0].x, 7);
        EXPECT_EQ(untouched[1].z, -9);
        // A hit: both points on the sphere and on the ray, the second nearer.
        for (const auto& point : {std::pair<float, float>{400, 300}, {430, 250}, {310, 360}}) {
            CartesianPoint hits[2];
            // A centre away from the origin shows that the intersection uses the one it is given.
            const CartesianPoint center = {0, 0.1f, 0};
            ASSERT_TRUE(projection.intersectionPoints(hits, point.first, point.second, center, 2));
            for (const CartesianPoint& h : hits) {
                const CartesianPoint fromCenter = {h.x - center.x, h.y - center.y, h.z - center.z};
                EXPECT_NEAR(std::sqrt(dotProduct(fromCenter, fromCenter)), 2, 1e-3);
                // Projecting a hit back must give the point that was clicked, which proves that it
                // lies on the ray.
                const CartesianPoint seen = projection.getViewPositionForX(h.x, h.y, h.z);
                EXPECT_NEAR(seen.x, point.first, 0.01);
                EXPECT_NEAR(seen.y, point.second, 0.01);
            }
            const CartesianPoint nearSeen = projection.getViewPositionForX(hits[1].x, hits[1].y, hits[1].z);
            const CartesianPoint farSeen = projection.getViewPositionForX(hits[0].x, hits[0].y, hits[0].z);
            // The projected z is the depth, 0 at the near plane and 1 at the far plane, so the
            // smaller one is closer to the eye. Both hits must lie between the planes.
            EXPECT_LT(nearSeen.z, farSeen.z);
            EXPECT_GT(nearSeen.z, 0);
            EXPECT_LT(farSeen.z, 1);
        }
    }
    // The middle of the view at the globe's own radius is its nearest point.
    CartesianPoint hits[2];
    ASSERT_TRUE(viewProjection(camera, 1).intersectionPoints(hits, 400, 300, {0, 0, 0}, camera.earthRadius()));
    const PolarLocation nearest = cartesianToPolar(hits[1]);
    // Longitude 170 and latitude 45 are the initial rotations −170 and −45 with their signs
    // turned.
    EXPECT_NEAR(radiansToDegrees(nearest.phi), 170, 1e-3);
    EXPECT_NEAR(radiansToDegrees(nearest.theta), 45, 1e-3);
}

TEST_F(GlobeCameraTest, UnprojectAndProjectAreInverse)
{
    camera.setScale(1.7f);
    camera.setXRot(33);
    camera.setYRot(-12);
    const GlobeProjection projection = viewProjection(camera, 2);
    // From the near plane at 0 to the far plane at 1, both ends included.
    for (float depth : {0.0f, 0.4f, 0.9f, 1.0f}) {
        const CartesianPoint model = projection.getOGLPositionForX(123.5f, 456.25f, depth);
        const CartesianPoint view = projection.getViewPositionForX(model.x, model.y, model.z);
        EXPECT_NEAR(view.x, 123.5, 0.01);
        EXPECT_NEAR(view.y, 456.25, 0.01);
        EXPECT_NEAR(view.z, depth, 1e-4);
    }
}

TEST_F(GlobeCameraTest, FramingTheBoxOfThePins)
{
    // Angles are in radians. A west above east means the box crosses ±180: 2.5 to −3 is 2π − 5.5 =
    // 0.783 wide, with its centre at 2.89. If the box exceeds the view on one side, the scale is
    // divided by twice that ratio: 2 wide in a view of 0.5 gives 20 / (2 · 4) = 2.5. Otherwise, or
    // when the result falls below 1, the target scale is 1.
    const struct {
        const char* name;
        float west, east, south, north;
        float scale;
        bool intersects;
        float phiMin, phiMax, thetaMin, thetaMax;
        double centerLongitude, centerLatitude;
        float expectedScale;
    } cases[] = {
        {"a plain box", 0.1f, 0.5f, 0.2f, 0.6f, 0.3f, false, 0, 0, 0, 0, 0.3, 0.4, 1},
        {"no pins: the empty box", 0, 0, 0, 0, 0.3f, false, 0, 0, 0, 0, 0, 0, 1},
        {"no pins with a view box", 0, 0, 0, 0, 5, true, -0.3f, 0.3f, -0.2f, 0.2f, 0, 0, 1},
        {"across the meridian, centre east of it", 2.5f, -3, -0.1f, 0.1f, 0.3f, false, 0, 0, 0, 0,
         2.5 + (2 * kTestPi - 5.5) / 2, 0, 1},
        {"across the meridian, centre west of it", 3, -2.5f, -0.1f, 0.1f, 0.3f, false, 0, 0, 0, 0,
         3 + (2 * kTestPi - 5.5) / 2 - 2 * kTestPi, 0, 1},
        {"wider than the view: zooms out", -1, 1, 0, 0.2f, 20, true, -0.25f, 0.25f, -0.2f, 0.2f, 0, 0.1, 2.5f},
        {"taller than the view: zooms out", -0.1f, 0.1f, -0.5f, 0.7f, 20, true, -0.25f, 0.25f, -0.2f, 0.2f, 0,
         0.1, 20 / (2 * 3.0f)},
        {"wider than a view across the meridian", -0.5f, 0.5f, 0, 0, 10, true, 3, -3, -0.2f, 0.2f, 0, 0,
         10 / (2 * (1 / static_cast<float>(2 * kTestPi - 6)))},
        {"never below scale 1", -1, 1, 0, 0.2f, 0.5f, true, -0.25f, 0.25f, -0.2f, 0.2f, 0, 0.1, 1},
        {"inside the view: scale 1", -0.1f, 0.1f, 0, 0.1f, 20, true, -0.25f, 0.25f, -0.2f, 0.2f, 0, 0.05, 1},
    };
    for (const auto& c : cases) {
        GlobeCamera fresh;
        std::vector<int> seen;
        fresh.setFramesPerSecondHandler([&](int fps) { seen.push_back(fps); });
        fresh.setScale(c.scale);
        // The view box is set by hand here. It counts for the scale just when intersects is true.
        fresh.setIntersects(c.intersects);
        fresh.setMapBounds(c.phiMin, c.phiMax, c.thetaMin, c.thetaMax);
        fresh.adjustViewToShowAllPins(c.west, c.east, c.south, c.north);
        ASSERT_FALSE(seen.empty()) << c.name;
        EXPECT_EQ(seen.front(), GlobeCamera::kMovingFramesPerSecond) << c.name;
        // The targets are readable before any tick has run, so the framing is checked first and
        // the arrival after 55 ticks.
        EXPECT_NEAR(fresh.xRotT(), -c.centerLongitude * 180 / kTestPi, 1e-3) << c.name;
        EXPECT_NEAR(fresh.yRotT(), -c.centerLatitude * 180 / kTestPi, 1e-3) << c.name;
        EXPECT_FLOAT_EQ(fresh.scaleT(), c.expectedScale) << c.name;
        for (int tick = 0; tick < 55; ++tick) fresh.advanceAnimationsBy(kTick);
        EXPECT_EQ(fresh.xRot(), fresh.xRotT()) << c.name;
        EXPECT_EQ(fresh.yRot(), fresh.yRotT()) << c.name;
        EXPECT_EQ(fresh.scale(), fresh.scaleT()) << c.name;
    }
}

TEST_F(GlobeCameraTest, MoveToLocationEndsAtTheTiltLimit)
{
    // The location is radius, longitude and latitude in radians, here 90 and 89 degrees. Latitude
    // 89 would need a tilt of −89, beyond the limit, so the tilt ends at −85 and must still count
    // as finished.
    camera.moveToLocation({2, static_cast<float>(kTestPi / 2), static_cast<float>(89 * kTestPi / 180)});
    EXPECT_EQ(lastRequest(), GlobeCamera::kMovingFramesPerSecond);
    runFor(1.1);
    EXPECT_FLOAT_EQ(camera.xRot(), -90);
    EXPECT_EQ(camera.yRot(), -85);
    EXPECT_FALSE(camera.animatingYRot());
}

// The model-view transform: the nearest point of the globe stays at
// offsetToEarthSurface from the eye, and its rotations are the geometry's
// worldToViewDirection.
TEST_F(GlobeCameraTest, TransformPlacesTheGlobeBeforeTheEye)
{
    const struct {
        float xRot, yRot, scale;
    } cameras[] = {{-170, -45, 0.1f}, {0, 0, 1}, {120, 30, 3.5f}, {-60, 85, 0.7f}};
    for (const auto& c : cameras) {
        GlobeCamera fresh;
        fresh.setXRot(c.xRot);
        fresh.setYRot(c.yRot);
        fresh.setScale(c.scale);
        // The matrix is stored by columns, as OpenGL has it, so elements 12 to 14 are the
        // translation that toEye adds last.
        const Platform::GL::Matrix m = fresh.modelViewMatrix();
        const auto toEye = [&](const CartesianPoint& p) {
            return CartesianPoint{float(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]),
                                  float(m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]),
                                  float(m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14])};
        };
        // The globe's centre on the viewing axis behind its nearest point.
        const CartesianPoint center = toEye({0, 0, 0});
        EXPECT_NEAR(center.x, 0, 1e-5);
        EXPECT_NEAR(center.y, 0, 1e-5);
        // The eye is at the origin looking along −z. The surface is 10 away and the centre one
        // scaled radius further: at scale 0.1 that is −10.2, at 3.5 it is −17.
        EXPECT_NEAR(center.z, -(10 + c.scale * 2), 1e-4);
        // The point the camera looks at is the nearest one.
        const PolarLocation looked = {2, static_cast<float>(-c.xRot * kTestPi / 180), static_cast<float>(-c.yRot * kTestPi / 180)};
        const CartesianPoint nearest = toEye(polarToCartesian(looked));
        EXPECT_NEAR(nearest.x, 0, 1e-4);
        EXPECT_NEAR(nearest.y, 0, 1e-4);
        EXPECT_NEAR(nearest.z, -10, 1e-4);
        const CartesianPoint p = {0.5f, -1.1f, 1.3f};
        const CartesianPoint direction = worldToViewDirection(p, c.xRot, c.yRot);
        // Subtracting the radius 2 from direction.z puts the nearest surface point at 0 before
        // scaling, so changing the scale leaves it at −10.
        const CartesianPoint eye = toEye(p);
        EXPECT_NEAR(eye.x, c.scale * direction.x, 1e-4);
        EXPECT_NEAR(eye.y, c.scale * direction.y, 1e-4);
        EXPECT_NEAR(eye.z, -10 + c.scale * (direction.z - 2), 1e-4);
    }
    // The steps as the view loads them.
    const std::array<GlobeCamera::TransformStep, 6> steps = camera.transformSteps();
    EXPECT_EQ(steps[0].kind, GlobeCamera::TransformStep::Kind::Translate);
    EXPECT_EQ(steps[0].z, -10);
    EXPECT_EQ(steps[1].kind, GlobeCamera::TransformStep::Kind::Scale);
    EXPECT_FLOAT_EQ(float(steps[1].y), 0.1f);
    EXPECT_EQ(steps[2].z, -2);
    EXPECT_EQ(steps[3].angle, -170);
    EXPECT_EQ(steps[3].y, 1);
    EXPECT_EQ(steps[4].angle, 45);
    EXPECT_NEAR(steps[4].x, std::cos(-170 * kTestPi / 180), 1e-12);
    EXPECT_NEAR(steps[4].z, std::sin(-170 * kTestPi / 180), 1e-12);
    EXPECT_EQ(steps[5].angle, 0);
    EXPECT_EQ(steps[5].z, 1);
}

TEST_F(GlobeCameraTest, FrustumAndViewportConstants)
{
    // Fractions of a pixel are cut off, not rounded: 1000.9 becomes 1000.
    const std::array<int, 4> viewport = GlobeCamera::viewportForHiDPiBounds(1000.9, 500.5);
    EXPECT_EQ(viewport, (std::array<int, 4>{0, 0, 1000, 500}));
    const GlobeCamera::Frustum f = camera.frustumForViewport(1000, 500);
    // The sides are half the viewport's size over one common constant, so the frustum keeps the
    // viewport's proportions and widens with it.
    EXPECT_DOUBLE_EQ(f.left, -500 / 5984.251953125);
    EXPECT_DOUBLE_EQ(f.right, 500 / 5984.251953125);
    EXPECT_DOUBLE_EQ(f.bottom, -250 / 5984.251953125);
    EXPECT_DOUBLE_EQ(f.top, 250 / 5984.251953125);
    EXPECT_FLOAT_EQ(float(f.zNear), 0.3f);
    EXPECT_EQ(f.zFar, 20);
    const Platform::GL::Matrix p = camera.projectionMatrix(1000, 500);
    const Platform::GL::Matrix expected = Platform::GL::frustumMatrix(f.left, f.right, f.bottom, f.top, f.zNear, f.zFar);
    // Equal without tolerance, since both matrices come from the same six numbers.
    EXPECT_EQ(p, expected);
}
