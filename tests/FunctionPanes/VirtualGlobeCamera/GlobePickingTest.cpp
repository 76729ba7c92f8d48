#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobePicking.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinQuadTreeNode.h"
#include "tests/FunctionPanes/VirtualGlobeCamera/PinTestThing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

namespace GlobePickingTestFile {

constexpr double kPi = 3.14159265358979323846;
constexpr float kR = 2;

// A whole-globe pin quadtree over pins at degrees; pins stay where they were
// made (the tree owns none).
struct PinField {
    PinField()
        : root(20, float(-kPi), float(kPi), float(-kPi / 2), float(kPi / 2), nullptr, nullptr)
    {
    }
    OSMPin* add(double longitude, double latitude)
    {
        pins.emplace_back(PolarLocation{kR, pinTestRadians(longitude), pinTestRadians(latitude)}, nullptr, kR);
        root.addPin(&pins.back());
        return &pins.back();
    }
    OSMPin* at(double longitude, double latitude, float radius)
    {
        return GlobePicking::findPinAt(&root, PolarLocation{kR, pinTestRadians(longitude), pinTestRadians(latitude)},
                                       radius, kR, scratch);
    }
    OSMPinQuadTreeNode root;
    std::deque<OSMPin> pins;
    std::vector<OSMPin*> scratch;
};

} // namespace GlobePickingTestFile

using namespace GlobePickingTestFile;

TEST(GlobePicking, TheNearestPinWinsAndTheFirstOfEquals)
{
    PinField field;
    OSMPin* west = field.add(-1.0, 50.0);
    OSMPin* east = field.add(1.0, 50.0);
    OSMPin* north = field.add(0.0, 51.0);
    const float radius = 0.1f; // about 2.9 degrees of latitude on a globe of radius 2

    struct Case {
        const char* name;
        double longitude, latitude;
        OSMPin* expected;
    };
    const Case cases[] = {
        {"nearer the western pin", -0.4, 50.0, west},
        {"nearer the eastern pin", 0.4, 50.0, east},
        {"nearer the northern pin", 0.0, 50.8, north},
        // Halfway between west and east: the same distance, the one the
        // quadtree reports first (the first added to the leaf).
        {"halfway, the first of equals", 0.0, 50.0, west},
        {"far from all of them", 40.0, -20.0, nullptr},
    };
    for (const Case& c : cases) EXPECT_EQ(field.at(c.longitude, c.latitude, radius), c.expected) << c.name;

    // Longitude steps count less towards the poles: one degree east at 50°
    // north is nearer than 0.7 degrees north.
    PinField scaled;
    OSMPin* alongLatitude = scaled.add(1.0, 50.0);
    scaled.add(0.0, 50.7);
    EXPECT_EQ(scaled.at(0.0, 50.0, radius), alongLatitude);
    EXPECT_NEAR(GlobePicking::pinDistance(PolarLocation{kR, 0, pinTestRadians(50)}, pinTestRadians(1), pinTestRadians(50), kR),
                kR * pinTestRadians(1) * std::cos(pinTestRadians(50)), 1e-6);
}

TEST(GlobePicking, PinsFoldedOrHiddenInTheLastPassAreNotPicked)
{
    PinField field;
    OSMPin* representative = field.add(10.0, 50.0);
    OSMPin* folded = field.add(10.2, 50.0);
    for (OSMPin& pin : field.pins) pin.resetClusterState(false);
    representative->representPin(*folded);
    // The pointer is nearer the folded pin: the cluster's pin answers.
    EXPECT_EQ(field.at(10.19, 50.0, 0.1f), representative);
    representative->setVisibleOnScreen(false);
    EXPECT_EQ(field.at(10.19, 50.0, 0.1f), nullptr) << "an invisible pin and one folded into it";
}

TEST(GlobePicking, NothingWrapsAcrossTheMeridian)
{
    PinField field;
    field.add(179.9, 0.0);
    OSMPin* west = field.add(-179.0, 0.0);
    // 0.2 degrees east of the pin at 179.9 across the meridian, yet only the
    // pin at −179 (0.8 degrees away without wrapping) is found.
    EXPECT_EQ(field.at(-179.9, 0.0, 0.05f), west);
    EXPECT_EQ(field.at(-179.9, 0.0, 0.01f), nullptr);
    EXPECT_EQ(GlobePicking::findPinAt(nullptr, PolarLocation{kR, 0, 0}, 1, kR, field.scratch), nullptr);
}
