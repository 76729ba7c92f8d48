/*
 * Checks the two parts that lead from a point on the view to an object: picking the nearest box
 * along a ray, and the camera that projects points and casts rays. Random scenes compare the
 * picker with a plain search over all boxes, and three boxes placed by hand cover the edge cases.
 * The camera is tested by a round trip, from a place in the scene to the view and back along the
 * ray.
 */
#include "OrvantaCore/VirtualTree/VirtualTreeCamera.h"
#include "OrvantaCore/VirtualTree/VirtualTreePicker.h"

#include <gtest/gtest.h>

#include <random>

namespace VirtualTreePickerTestFile {

// The nearest box by testing every one: what the grid must agree with.
int bruteForce(const VirtualTreePicker& picker, size_t count, const QVector3D& origin, const QVector3D& direction)
{
    int best = -1;
    float bestT = 0;
    for (size_t i = 0; i < count; ++i) {
        const float t = picker.hitDistance(int(i), origin, direction);
        // A negative distance means a miss. The strict comparison keeps the lower index when two
        // boxes are equally far.
        if (t >= 0 && (best < 0 || t < bestT)) {
            best = int(i);
            bestT = t;
        }
    }
    return best;
}

TEST(VirtualTreePicker, TheGridAnswersWhatTestingEveryBoxAnswers)
{
    // A fixed seed repeats the same scenes and rays, so a failure can be reproduced.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> place(-50, 50), size(0.2f, 3), unit(-1, 1);
    for (int count : {1, 7, 300, 5000}) {
        std::vector<QVector3D> centres, extents;
        for (int i = 0; i < count; ++i) {
            centres.emplace_back(place(random), place(random) / 5, place(random));
            extents.emplace_back(size(random), size(random) / 2, size(random));
        }
        VirtualTreePicker picker;
        picker.build(centres, extents);
        int hits = 0;
        for (int r = 0; r < 400; ++r) {
            // Rays from outside towards a point near a box, and rays from inside the bounds.
            const QVector3D target = centres[size_t(r) % centres.size()] + QVector3D(unit(random), unit(random), unit(random)) * 2;
            // Odd rays start at height 80, well above the boxes, whose middles stay within 10 of
            // zero. Even ones start at height 0, among them.
            const QVector3D origin = r % 2 ? QVector3D(place(random) * 3, 80, place(random) * 3) : QVector3D(place(random), 0, place(random));
            const QVector3D direction = (target - origin).normalized();
            const int expected = bruteForce(picker, centres.size(), origin, direction);
            EXPECT_EQ(picker.pick(origin, direction), expected) << count << " ray " << r;
            hits += expected >= 0;
        }
        // Agreement on misses alone would prove little, so more than a quarter of the 400 rays
        // must hit something.
        EXPECT_GT(hits, 100) << count;
    }
}

TEST(VirtualTreePicker, EdgeCases)
{
    VirtualTreePicker picker;
    EXPECT_EQ(picker.pick({0, 0, 10}, {0, 0, -1}), -1) << "nothing built";
    picker.build({{0, 0, 0}, {0, 0, -5}, {4, 0, 0}}, {{1, 1, 1}, {1, 1, 1}, {0, 0, 0}});
    float distance = 0;
    EXPECT_EQ(picker.pick({0, 0, 10}, {0, 0, -1}, &distance), 0) << "the nearer of two on one line";
    // From z 10 to the front face at z 1, not to the box's middle.
    EXPECT_FLOAT_EQ(distance, 9);
    // Box 1 begins at z -6, 4 away, and box 0 at z -1, 9 away.
    EXPECT_EQ(picker.pick({0, 0, -10}, {0, 0, 1}), 1) << "from the other side";
    EXPECT_EQ(picker.pick({0, 0, 10}, {0, 0, 1}), -1) << "pointing away";
    EXPECT_EQ(picker.pick({4, 0, 10}, {0, 0, -1}), -1) << "a box without extent";
    EXPECT_EQ(picker.pick({0, 0, 0.5f}, {0, 0, 1}), 0) << "starting inside";
    // Two components of the direction are zero, which a test that divides by them has to survive.
    EXPECT_EQ(picker.pick({0.5f, 20, 0.2f}, {0, -1, 0}), 0) << "straight down, along an axis";
}

TEST(VirtualTreeCamera, RaysThroughProjectedPointsReachThem)
{
    VirtualTreeCamera camera;
    camera.setViewportSize(QSizeF(640, 400));
    camera.setExtents(100, 1);
    camera.centre = QVector3D(3, -2, 1);
    camera.setTurn(33);
    camera.setTilt(-25);
    camera.setLevel(-4);
    for (const QVector3D& point : {QVector3D(3, -2, 1), QVector3D(10, 4, -7), QVector3D(-6, 0, 2)}) {
        QPointF onScreen;
        ASSERT_TRUE(camera.project(point, &onScreen));
        QVector3D origin, direction;
        ASSERT_TRUE(camera.rayAt(onScreen, &origin, &direction));
        const QVector3D toPoint = point - origin;
        const float along = QVector3D::dotProduct(toPoint, direction);
        // The ray's point closest to the target may miss it by a thousandth of the distance at
        // most.
        EXPECT_LT((origin + direction * along - point).length(), 1e-3f * toPoint.length());
    }
    QPointF centre;
    ASSERT_TRUE(camera.project(camera.centre, &centre));
    EXPECT_NEAR(centre.x(), 320, 1e-6);
    EXPECT_NEAR(centre.y(), 200, 1e-6);
    // This point is as far behind the eye as the centre is in front of it.
    EXPECT_FALSE(camera.project(camera.eye() + (camera.eye() - camera.centre), &centre)) << "behind the eye";
    // The limits: tilt clamped, the level within the extents' range.
    camera.setTilt(120);
    EXPECT_EQ(camera.tilt(), VirtualTreeCamera::maximumTilt);
    // A larger level brings the eye closer, so the two extreme values test the near end and then
    // the far end.
    camera.setLevel(1e9);
    EXPECT_GT(camera.distance(), 1.0) << "outside the centred object";
    camera.setLevel(-1e9);
    EXPECT_LT(camera.distance(), 1000.0);
}

} // namespace VirtualTreePickerTestFile
