/*
 * Checks how pins and the lines between a person's successive events are turned into sizes,
 * colours and vertices. Events go into a pin set as person dictionaries, a clustering pass for one
 * camera view folds close pins together and marks which are visible, and the drawing functions
 * then read that state from the pins. Tests that depend on folding or visibility therefore run the
 * clustering first, and again after changing the selection. The purely numeric parts, such as
 * segment counts, arc heights, the colour ramp and culling, are called directly with hand-made
 * values.
 */
#include "tests/FunctionPanes/VirtualGlobeCamera/PinTestThing.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinDrawing.h"

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinSet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace OSMPinDrawing;

namespace OSMPinDrawingTestFile {

constexpr double kDrawingTestPi = 3.14159265358979323846;

inline float rad(double degrees)
{
    return pinTestRadians(degrees);
}

using Thing = PinTestThing;

// Year 0 stands for no date, and the event then keeps its date unset.
std::shared_ptr<Thing> eventAt(double longitude, double latitude, int year = 0)
{
    auto e = std::make_shared<Thing>(QStringLiteral("event at %1").arg(longitude));
    e->place = OSMCoordinate{longitude, latitude};
    if (year) e->date = QDate(year, 6, 1);
    return e;
}

// Two persons on the equator: A at 0°, 60° and 150°; B at 0.5° (folded into
// A's first pin at scale 1) and −100°.
struct TwoPersons {
    // The events are members with initialisers, so they exist before this body runs and puts them
    // into the dictionaries. The tests keep reaching them through a and b to select one.
    TwoPersons()
    {
        auto dicts = std::make_shared<OSMPersonDicts>();
        dicts->push_back({std::make_shared<Thing>(QStringLiteral("A")), {a[0], a[1], a[2]}});
        dicts->push_back({std::make_shared<Thing>(QStringLiteral("B")), {b[0], b[1]}});
        pins.setPersonDicts(dicts);
    }
    // pins in creation order: a1 a2 a3 b1 b2.
    OSMPin* pin(int i) const { return pins.pins().at(size_t(i)).get(); }
    // The camera over longitude 30: 150° and −100° are on the far side.
    const std::vector<OSMPin*>& cluster()
    {
        // The view decides visibility as well as folding, so the tests that use this fixture all
        // see the same state: a1 and a2 shown, b1 folded into a1.
        OSMPinViewState view;
        view.xRot = -30;
        view.yRot = 0;
        // The query radius is a pin's diameter, 0.12 at scale 1. On a globe of radius 2, half a
        // degree is about 0.017, so b1 folds into a1, while 60° is far beyond reach.
        return pins.getPinsForQueryRadius(2 * pinSizeForScale(1, 1).radius, view);
    }

    std::shared_ptr<Thing> a[3] = {eventAt(0, 0, 1900), eventAt(60, 0, 1910), eventAt(150, 0, 1920)};
    std::shared_ptr<Thing> b[2] = {eventAt(0.5, 0, 1905), eventAt(-100, 0, 1930)};
    OSMPinSet pins;
};

// Builds a line from a start and its steps in degrees, without any pins. The end is not wrapped,
// so −170 with a step of −20 ends at −190. The arc is the plain root of both steps squared, with
// no correction for latitude.
Connection connection(double phi0, double theta0, double dPhi, double dTheta)
{
    Connection c;
    c.from = {2, rad(phi0), rad(theta0)};
    c.to = {2, rad(phi0 + dPhi), rad(theta0 + dTheta)};
    c.dPhi = rad(dPhi);
    c.dTheta = rad(dTheta);
    c.arc = std::sqrt(c.dPhi * c.dPhi + c.dTheta * c.dTheta);
    return c;
}

OSMPinBox box(double west, double east, double south, double north)
{
    return {rad(west), rad(east), rad(south), rad(north)};
}

// Distance from the globe's centre; what exceeds the globe radius of 2 is the height above the
// surface.
float radiusOf(const LineVertex& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

} // namespace OSMPinDrawingTestFile

using namespace OSMPinDrawingTestFile;

TEST(OSMPinDrawing, PinHeightAndRadiusFollowScaleAndBackingScale)
{
    struct Case {
        float scale;
        float hiDPiScale;
        float height;
    };
    // The height is 0.12 divided by the scale, but scales below 1 count as 1, and the backing
    // scale multiplies the result: 0.12 / 4 × 2 = 0.06, and at scale 0.5 with backing 2 it is
    // 0.24.
    const Case cases[] = {
        {0.1f, 1, 0.12f}, {0.99f, 1, 0.12f}, {1, 1, 0.12f}, {4, 1, 0.03f}, {0.5f, 2, 0.24f}, {4, 2, 0.06f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " backing " << c.hiDPiScale);
        const PinSize size = pinSizeForScale(c.scale, c.hiDPiScale);
        EXPECT_FLOAT_EQ(size.height, c.height);
        EXPECT_FLOAT_EQ(size.radius, c.height / 2);
    }
}

TEST(OSMPinDrawing, SelectedPinsPulseAndClustersUseTheirMeshes)
{
    TwoPersons persons;
    persons.pins.setSelectedEventObject(persons.a[1]);
    // Folding has to happen before the looks are read, because a pin counts as a cluster once it
    // represents others.
    persons.cluster();
    OSMPin* single = persons.pin(1);
    OSMPin* cluster = persons.pin(0);
    ASSERT_TRUE(cluster->hasRepresentedPins());

    // At a quarter second the pulse is at its height: 10 % larger.
    single->setTime(0.25);
    PinLook look = pinLook(*single, 0.06f);
    EXPECT_EQ(look.mesh, PinMesh::SingleSelected);
    EXPECT_FLOAT_EQ(look.radius, 0.066f);
    EXPECT_FLOAT_EQ(look.color[0], 0.8f);
    EXPECT_FLOAT_EQ(look.color[1], 0.8f);
    EXPECT_FLOAT_EQ(look.color[2], 0);
    single->setTime(0.75);
    // At its low the pulse adds nothing, so a selected pin is never drawn smaller than the given
    // radius here.
    EXPECT_FLOAT_EQ(pinLook(*single, 0.06f).radius, 0.06f) << "the pulse at its low";

    look = pinLook(*cluster, 0.06f);
    EXPECT_EQ(look.mesh, PinMesh::Multiple);
    EXPECT_FLOAT_EQ(look.radius, 0.06f);
    EXPECT_FLOAT_EQ(look.color[0], 0.8f);
    EXPECT_FLOAT_EQ(look.color[2], 0);

    // A selected cluster also pulses in colour.
    persons.pins.setSelectedEventObject(persons.b[0]);
    // The selected b1 is folded into a1, and selection is passed on when a pin is folded.
    // Clustering has to run again for a1 to show it.
    persons.cluster();
    cluster->setTime(0.25);
    look = pinLook(*cluster, 0.06f);
    EXPECT_EQ(look.mesh, PinMesh::MultipleSelected);
    // The pulse adds 0.1 to the channels at its height: 0.8 becomes 0.9 and the blue 0 becomes
    // 0.1.
    EXPECT_NEAR(look.color[0], 0.9f, 1e-6f);
    EXPECT_NEAR(look.color[1], 0.9f, 1e-6f);
    EXPECT_NEAR(look.color[2], 0.1f, 1e-6f);
    EXPECT_STREQ(meshName(PinMesh::MultipleSelected), "multiple_pin_selected");
    EXPECT_STREQ(meshName(PinMesh::Single), "single_pin");
}

TEST(OSMPinDrawing, WhichPinsDrawTheirLineForEachSetting)
{
    TwoPersons persons;
    const std::vector<OSMPin*> representatives = persons.cluster();
    OSMPin *a1 = persons.pin(0), *a2 = persons.pin(1), *a3 = persons.pin(2), *b1 = persons.pin(3), *b2 = persons.pin(4);
    // The cases below rely on this state: b1 is folded into a1, and a3 lies on the far side
    // although its line starts at the visible a2.
    ASSERT_EQ(representatives, (std::vector<OSMPin*>{a1, a2}));
    ASSERT_EQ(b1->representingPin(), a1);
    ASSERT_FALSE(a3->visibleOnScreen());

    struct Case {
        const char* what;
        int setting;
        std::shared_ptr<Thing> selected;
        bool intersects;
        std::vector<const OSMPin*> expected;
    };
    // Without the box, "all" walks the representatives: a1, then its folded b1 with b1's next pin
    // b2, then a2 with its next pin a3, which is hidden. With the box known, the pins come in
    // creation order, since culling can sort out the lines later. The expected lists are compared
    // in order.
    const Case cases[] = {
        {"none", 0, nullptr, false, {}},
        {"none with the box known", 0, nullptr, true, {}},
        {"an unknown setting", 3, nullptr, true, {}},
        // Representatives, an invisible next pin, folded pins and their next pins.
        {"all", 1, nullptr, false, {a1, b1, b2, a2, a3}},
        {"all with the box known: every pin", 1, nullptr, true, {a1, a2, a3, b1, b2}},
        // A pin qualifies when it or its previous pin is selected.
        {"at the selected pin", 2, persons.a[1], false, {a2, a3}},
        {"at the selected pin with the box known", 2, persons.a[1], true, {a2, a3}},
        {"at the selected pin, nothing selected", 2, nullptr, true, {}},
    };
    // Shared by the cases on purpose of the check: each result has to replace the earlier one, as
    // leftovers would break the comparison.
    std::vector<const OSMPin*> out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        persons.pins.setSelectedEventObject(c.selected);
        // Clustering is repeated for each case, so that the representatives match the selection
        // just set.
        const std::vector<OSMPin*> reps = persons.cluster();
        collectConnectionLinePins(persons.pins, reps, c.setting, c.intersects, out);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(OSMPinDrawing, NoLineWithinOneClusterOrAtOnePlaceAndClustersConnectTheirRepresentatives)
{
    TwoPersons persons;
    persons.cluster();
    OSMPin *a1 = persons.pin(0), *a2 = persons.pin(1), *b1 = persons.pin(3), *b2 = persons.pin(4);
    // A line belongs to the later of two events and runs from the same person's previous one, so a
    // person's first pin has none.
    EXPECT_FALSE(connectionForPin(*a1)) << "no previous pin";
    EXPECT_FALSE(connectionForPin(*b1)) << "no previous pin";
    // B's line starts at the cluster that holds b1, not at b1's own place.
    const std::optional<Connection> fromCluster = connectionForPin(*b2);
    ASSERT_TRUE(fromCluster);
    EXPECT_EQ(fromCluster->from.phi, a1->location().phi);
    EXPECT_EQ(fromCluster->to.phi, b2->location().phi);
    const std::optional<Connection> line = connectionForPin(*a2);
    ASSERT_TRUE(line);
    EXPECT_FLOAT_EQ(line->dPhi, rad(60));
    EXPECT_FLOAT_EQ(line->arc, rad(60));

    // One person's events at one place, or folded one into the other or into
    // the same third pin.
    auto dicts = std::make_shared<OSMPersonDicts>();
    // Pins are numbered across persons in creation order: C has 0 and 1, D has 2 and 3, E has 4 to
    // 6.
    dicts->push_back({std::make_shared<Thing>(QStringLiteral("C")), {eventAt(10, 10), eventAt(10, 10)}});
    dicts->push_back({std::make_shared<Thing>(QStringLiteral("D")), {eventAt(20, 10), eventAt(20.5, 10)}});
    dicts->push_back({std::make_shared<Thing>(QStringLiteral("E")), {eventAt(-50, 0), eventAt(-50.4, 0), eventAt(-49.6, 0)}});
    OSMPinSet pins;
    pins.setPersonDicts(dicts);
    EXPECT_FALSE(connectionForPin(*pins.pins().at(1))) << "o = 0, before any clustering";
    EXPECT_TRUE(connectionForPin(*pins.pins().at(3))) << "D's two places, before any clustering";
    OSMPinViewState view;
    view.xRot = 0;
    // The same radius as at scale 1. D's places, half a degree apart, are now folded together, and
    // E's second and third pins both go into the first.
    pins.getPinsForQueryRadius(0.12f, view);
    for (int i : {1, 3, 6}) {
        SCOPED_TRACE(i);
        // Pin 1 shares its predecessor's place, pin 3 is in one cluster with its predecessor, and
        // pins 5 and 6 have the same representative. In all three the line would have no length.
        EXPECT_FALSE(connectionForPin(*pins.pins().at(size_t(i))));
    }
    EXPECT_EQ(pins.pins().at(6)->representingPin(), pins.pins().at(4).get()) << "the fixture's third case";
    EXPECT_EQ(pins.pins().at(5)->representingPin(), pins.pins().at(4).get());
    std::vector<LineVertex> vertices;
    // Without a connection nothing is appended and the segment count is 0.
    EXPECT_EQ(appendConnectionLine(*pins.pins().at(1), LineStyle(), nullptr, vertices), 0);
    EXPECT_TRUE(vertices.empty());
}

TEST(OSMPinDrawing, LinesTakeTheShortWayAcrossTheMeridian)
{
    auto dicts = std::make_shared<OSMPersonDicts>();
    dicts->push_back({std::make_shared<Thing>(QStringLiteral("F")), {eventAt(170, 0), eventAt(-170, 0), eventAt(170, 0)}});
    OSMPinSet pins;
    pins.setPersonDicts(dicts);
    // The plain difference is −170 − 170 = −340; a full turn added gives 20. The way back is the
    // same with the sign reversed.
    EXPECT_NEAR(connectionForPin(*pins.pins().at(1))->dPhi, rad(20), 1e-5f);
    EXPECT_NEAR(connectionForPin(*pins.pins().at(2))->dPhi, rad(-20), 1e-5f);
}

TEST(OSMPinDrawing, SegmentsWidthAndTheArcAboveTheGlobe)
{
    // The count is scale × arc × 100 / π, cut to a whole number and at least 20: 8 × 1 × 31.83 =
    // 254.6 gives 254.
    EXPECT_EQ(segmentCount(1, static_cast<float>(2 * kDrawingTestPi)), 200);
    EXPECT_EQ(segmentCount(2, static_cast<float>(kDrawingTestPi)), 200);
    EXPECT_EQ(segmentCount(1, 0.01f), 20) << "at least 20";
    EXPECT_EQ(segmentCount(0.1f, static_cast<float>(kDrawingTestPi)), 20);
    EXPECT_EQ(segmentCount(8, 1), 254);

    struct Width {
        float scale, hiDPiScale, width;
    };
    // The width is twice the scale, stops growing at scale 1, and is multiplied by the backing
    // scale: 0.1 with backing 2 gives 0.4, while 6 gives the same 2 as 1.
    for (const Width& w : {Width{0.1f, 1, 0.2f}, Width{0.1f, 2, 0.4f}, Width{0.5f, 1, 1}, Width{1, 1, 2}, Width{1, 2, 4},
                           Width{6, 1, 2}}) {
        SCOPED_TRACE(testing::Message() << "scale " << w.scale << " backing " << w.hiDPiScale);
        EXPECT_FLOAT_EQ(lineWidth(w.scale, w.hiDPiScale), w.width);
    }

    // Both ends stay at a tenth of the full height, for even and odd segment counts alike.
    for (int t : {20, 21, 200}) {
        SCOPED_TRACE(t);
        EXPECT_FLOAT_EQ(arcHeight(0, t, 0.5f), 0.05f);
        EXPECT_FLOAT_EQ(arcHeight(t, t, 0.5f), 0.05f);
    }
    EXPECT_FLOAT_EQ(arcHeight(10, 20, 0.5f), 0.5f);

    // A line of 60° on the equator at scale 1: 33 segments from 0.1 e above
    // the first place through e above the middle to 0.1 e above the second.
    TwoPersons persons;
    persons.cluster();
    LineStyle style;
    style.pinHeight = 0.12f;
    style.pinRadius = 0.06f;
    style.firstEventYear = 1900;
    style.lastEventYear = 1930;
    style.animate = false;
    const float e = 0.18f;
    std::vector<LineVertex> vertices;
    ASSERT_EQ(appendConnectionLine(*persons.pin(1), style, nullptr, vertices), 33);
    // Two vertices for each segment, 33 × 2 = 66: the points between segments are sent twice, as
    // the end of one and the start of the next.
    ASSERT_EQ(vertices.size(), 66u);
    const LineVertex& first = vertices.front();
    const LineVertex& last = vertices.back();
    EXPECT_NEAR(radiusOf(first), 2 + 0.1f * e, 1e-5f);
    EXPECT_NEAR(radiusOf(last), 2 + 0.1f * e, 1e-5f);
    EXPECT_NEAR(first.x, 0, 1e-5f) << "above longitude 0";
    // On the equator x goes with the sine of the longitude and z with the cosine, so atan2(x, z)
    // gives the longitude back.
    EXPECT_NEAR(std::atan2(last.x, last.z), rad(60), 1e-5f);
    // The middle (index 16.5 of 33) lies between vertices 16 and 17.
    const float middle = radiusOf(vertices[2 * 16 + 1]);
    // Vertex 33 ends segment 16 and is therefore point 17 of 0 to 33, half a step past the middle
    // and just below the full height.
    EXPECT_NEAR(middle, 2 + arcHeight(17, 33, e), 1e-5f);
    EXPECT_GT(middle, 2 + 0.99f * e);
    // Odd indexes are segment ends, so each is compared with the start that follows it.
    for (size_t i = 1; i + 1 < vertices.size(); i += 2) {
        EXPECT_EQ(vertices[i].x, vertices[i + 1].x) << "segments meet";
        EXPECT_LE(radiusOf(vertices[i]), 2 + e + 1e-5f);
    }
    // Blue at 1900, red at 1910 of 1900 to 1930.
    EXPECT_FLOAT_EQ(first.b, 1);
    EXPECT_FLOAT_EQ(first.r, 0);
    // (1910 − 1900) / (1930 − 1900) = 1/3.
    EXPECT_NEAR(last.r, 1.0f / 3, 1e-6f);
}

TEST(OSMPinDrawing, TheColourRampByYear)
{
    struct Case {
        const char* what;
        float B;
        int year, prevYear, first, last;
        float red;
    };
    // B runs from the previous event at 0 to the pin's own at 1. The year in between sets the red:
    // half way from 1900 to 2000 is 1950, and 50 / 100 = 0.5. If the range is a single year or
    // neither event is dated, there is nothing to measure and the line is red.
    const Case cases[] = {
        {"one year: red", 0, 1900, 1900, 1900, 1900, 1},
        {"one year: red all along", 0.5f, 1900, 1900, 1900, 1900, 1},
        {"the earlier end", 0, 1950, 1900, 1900, 2000, 0},
        {"the later end", 1, 1950, 1900, 1900, 2000, 0.5f},
        {"half way", 0.5f, 2000, 1900, 1900, 2000, 0.5f},
        // Undated events sit at the other end's year.
        {"an undated end", 0, 1950, 0, 1900, 2000, 0.5f},
        {"an undated start", 1, 0, 1950, 1900, 2000, 0.5f},
        {"both undated", 0.5f, 0, 0, 1900, 2000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LineColor color = lineColor(c.B, c.year, c.prevYear, c.first, c.last, false, 0, 1);
        EXPECT_FLOAT_EQ(color.r, c.red);
        EXPECT_FLOAT_EQ(color.g, 0);
        EXPECT_FLOAT_EQ(color.b, 1 - c.red);
        EXPECT_FLOAT_EQ(color.a, 1);
    }
    // The pulses: +0.2 at the pin's quarter second where B is 0, moving
    // along as B × 20 × arc grows.
    LineColor pulse = lineColor(0, 1900, 1900, 1900, 1900, true, 0.25, 1);
    // The pulse is added to all three channels without clamping, so a full red goes to 1.2.
    EXPECT_NEAR(pulse.r, 1.2f, 1e-6f);
    EXPECT_NEAR(pulse.g, 0.2f, 1e-6f);
    EXPECT_NEAR(pulse.b, 0.2f, 1e-6f);
    pulse = lineColor(0.0125f, 1900, 1900, 1900, 1900, true, 0.5, 1);
    EXPECT_NEAR(pulse.g, 0.2f, 1e-5f) << "a quarter second later, a quarter of a unit further";
}

TEST(OSMPinDrawing, CullingKeepsThePartThatCanFallInsideTheBox)
{
    struct Case {
        const char* what;
        Connection line;
        OSMPinBox box;
        int start, end; // start beyond end: nothing
    };
    // Indexes are rounded outwards, so a segment partly inside is kept. From −20 with 0.4° a
    // segment, −10.5 is reached at 23.75 and 10.5 at 76.25, giving 23 to 77. Westwards across the
    // meridian the box lies at −183.5 to −188.5: 13.5 / 0.2 = 67.5 and 18.5 / 0.2 = 92.5 give 67
    // to 93.
    const Case cases[] = {
        {"same latitude, starting inside: up to where it leaves", connection(0, 10, 40, 0), box(-10, 20, 0, 30), 0, 50},
        {"same latitude, entering from the west", connection(-20, 10, 40, 0), box(-10.5, 10.5, 0, 30), 23, 77},
        {"northwards into a band", connection(0, 0, 0, 40), box(-10, 10, 11, 21), 27, 53},
        {"southwards into a band", connection(0, 30, 0, -40), box(-10, 10, 11, 21), 22, 48},
        {"westwards across the meridian", connection(-170, 0, -20, 0), box(171.5, 176.5, -10, 10), 67, 93},
        {"eastwards away from the box", connection(0, 0, 20, 0), box(100, 120, -10, 10), 101, 100},
        {"wholly inside", connection(0, 0, 10, 10), box(-30, 30, -30, 30), 0, 100},
        // Both change: inside both ranges at once.
        {"entering by longitude later", connection(0, 0, 40, 40), box(10.5, 30.5, -10.5, 50.5), 26, 77},
        {"leaving by latitude first", connection(0, 0, 40, 40), box(-5.5, 60.5, -5.5, 20.5), 0, 52},
        {"within the longitudes, never the latitudes", connection(0, 0, 40, 40), box(-5.5, 60.5, 45.5, 60), 101, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IndexRange range = cullingRange(c.line, 100, c.box);
        // An empty range is recognised by isEmpty() alone; its actual indexes are not fixed by the
        // test.
        if (c.start > c.end) {
            EXPECT_TRUE(range.isEmpty()) << range.start << " " << range.end;
        } else {
            EXPECT_EQ(range.start, c.start);
            EXPECT_EQ(range.end, c.end);
        }
    }

    // The culled line sends only its segments in the box.
    TwoPersons persons;
    persons.cluster();
    LineStyle style;
    style.pinRadius = 0.06f;
    style.pinHeight = 0.12f;
    std::vector<LineVertex> whole;
    std::vector<LineVertex> culled;
    const int all = appendConnectionLine(*persons.pin(1), style, nullptr, whole);
    const OSMPinBox westHalf = box(-10, 30.5, -10, 10);
    const int inside = appendConnectionLine(*persons.pin(1), style, &westHalf, culled);
    EXPECT_EQ(all, 33);
    // 60° in 33 segments makes 1.82° each, and 30.5 / 1.82 = 16.8 rounds up to 17.
    EXPECT_EQ(inside, 17) << "from the start to just past 30°";
    ASSERT_EQ(culled.size(), 34u);
    EXPECT_EQ(culled.front().x, whole.front().x);
    // Culling leaves the remaining vertices where they were: the last one is the end of segment 16
    // in the whole line, vertex 2 × 16 + 1 = 33.
    EXPECT_EQ(culled.back().x, whole[33].x);
    const OSMPinBox elsewhere = box(100, 120, -10, 10);
    EXPECT_EQ(appendConnectionLine(*persons.pin(1), style, &elsewhere, culled), 0);
    // The call appends, so a line wholly outside leaves the 34 earlier vertices as they were.
    EXPECT_EQ(culled.size(), 34u);
}
