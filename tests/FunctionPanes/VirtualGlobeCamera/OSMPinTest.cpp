/*
 * Checks how located events of persons become pins on a globe, and how each query folds, hides and
 * selects those pins for one view. Most tests build plain events with the small helpers, hand them
 * as person dicts to a pin set inside a counting fixture, and so trigger the build of pins,
 * chains, year range and quadtree. A call to getPinsForQueryRadius then rewrites the per-pin state
 * (visibility, overlap, selection, represented pins), so those flags are read after the query they
 * belong to. Pins are addressed by build order, which also decides which of two overlapping pins
 * stands for the other. Objects are compared by identity, not by content.
 */
#include "tests/FunctionPanes/VirtualGlobeCamera/PinTestThing.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPin.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinQuadTreeNode.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinSet.h"

#include <limits>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace OSMPinTestFile {

constexpr double kPi = 3.14159265358979323846;

// Expected angles go through this float conversion so that they can be compared with EXPECT_EQ to
// the float angles of a pin. A double such as 20.5 * kPi / 180 would generally differ in the last
// digits.
inline float rad(double degrees)
{
    return pinTestRadians(degrees);
}

// A person or an event with plain data.
using Thing = PinTestThing;

using ThingRef = std::shared_ptr<Thing>;

ThingRef person(const QString& sortName)
{
    return std::make_shared<Thing>(sortName);
}

// A year of 0 leaves the date unset, which is how the tests make undated events. Other years
// become 1 June of that year. Passing std::nullopt as place gives an event that must not produce a
// pin.
ThingRef event(const QString& name, std::optional<OSMCoordinate> place, int year = 0)
{
    auto e = std::make_shared<Thing>(name);
    e->place = place;
    if (year) e->date = QDate(year, 6, 1);
    return e;
}

// The coordinates go into the name, so eventAt(5, 5) is called "event at 5, 5", and the test of
// the pin description looks for that text. Two calls with equal arguments still return two
// distinct objects.
ThingRef eventAt(double longitude, double latitude, int year = 0)
{
    return event(QStringLiteral("event at %1, %2").arg(longitude).arg(latitude), OSMCoordinate{longitude, latitude}, year);
}

// Each call returns a new shared array. That matters because the pin set decides by the identity
// of the array whether it has to rebuild.
std::shared_ptr<OSMPersonDicts> dicts(std::vector<OSMPersonDict> entries)
{
    return std::make_shared<OSMPersonDicts>(std::move(entries));
}

// The pin set with its two hooks counted.
struct PinSetFixture {
    // Both lambdas capture this, so a fixture has to stay where it was constructed. A copy or a
    // moved fixture would keep counting into the members of the old object.
    PinSetFixture()
    {
        pins.setTimelineUpdateHandler([this] { ++timelineUpdates; });
        pins.setNoPersonsHandler([this](bool none) { noPersons.push_back(none); });
    }
    // The pointer is borrowed from the set, which keeps ownership, so fetch it again after new
    // person dicts have been set. An index out of range throws through at() instead of reading
    // past the end.
    OSMPin* pin(int i) const { return pins.pins().at(i).get(); }

    OSMPinSet pins;
    int timelineUpdates = 0;
    std::vector<bool> noPersons;
};

// The camera looking at longitude 0 on the equator, nothing known of a box.
OSMPinViewState facingZero()
{
    return {};
}

TEST(OSMPinTest, LocationIsClampedAndTheClockAdvances)
{
    struct Case {
        PolarLocation in;
        float phi;
        float theta;
    };
    // The limits are narrowed to float first because the clamped angles are floats. Compared with
    // the double value of pi, an exact EXPECT_EQ would fail.
    const float piF = static_cast<float>(kPi);
    const float halfPiF = static_cast<float>(kPi / 2);
    // The second case has both angles too large: phi 4.0 comes back as pi (about 3.14) and theta
    // 2.0 as pi / 2 (about 1.57). The last case lies exactly on the limits and must pass through
    // unchanged.
    const Case cases[] = {
        {{2, 1.0f, 0.5f}, 1.0f, 0.5f},
        {{2, 4.0f, 2.0f}, piF, halfPiF},
        {{2, -4.0f, -2.0f}, -piF, -halfPiF},
        {{2, piF, -halfPiF}, piF, -halfPiF},
    };
    for (const Case& c : cases) {
        OSMPin pin(c.in, nullptr, 2);
        EXPECT_EQ(pin.location().phi, c.phi) << c.in.phi;
        EXPECT_EQ(pin.location().theta, c.theta) << c.in.theta;
        EXPECT_EQ(pin.location().r, 2);
        // The Cartesian point has to be derived from the clamped location, not from the raw input.
        // Otherwise the drawn position and the angles would disagree for inputs beyond the limits.
        const CartesianPoint expected = polarToCartesian(pin.location());
        EXPECT_EQ(pin.cartesianLocation().x, expected.x);
        EXPECT_EQ(pin.cartesianLocation().z, expected.z);
    }
    OSMPin pin({2, 0, 0}, nullptr, 2);
    EXPECT_TRUE(pin.visibleOnScreen());
    EXPECT_FALSE(pin.isOverlapped());
    EXPECT_FALSE(pin.isSelected());
    EXPECT_EQ(pin.year(), 0);
    pin.setDate(QDate(1802, 3, 4));
    EXPECT_EQ(pin.year(), 1802);
    // Clearing the date has to reset the year to 0, the value that stands for undated, and not
    // leave 1802 behind.
    pin.setDate(std::nullopt);
    EXPECT_EQ(pin.year(), 0);
    // handle takes the time elapsed since the last call, not an absolute time: 0.25 and then 0.5
    // add up to 0.75.
    pin.handle(0.25);
    pin.handle(0.5);
    EXPECT_DOUBLE_EQ(pin.time(), 0.75);
}

TEST(OSMPinTest, OverlapUsesTheAskingPinsLatitudeAndNoWrap)
{
    // At 60° north a degree of longitude counts half: B, 10° east and 10°
    // south of A, is 11.18° away as A measures it and 11.89° as B does.
    OSMPin a({2, 0, rad(60)}, nullptr, 2);
    OSMPin b({2, rad(10), rad(50)}, nullptr, 2);
    // Distances are measured on the globe's surface, so the angle is multiplied by the globe
    // radius 2. The limit of 11.5° lies between the two measured distances, which makes the answer
    // depend on which pin asks.
    const float radius = 2 * rad(11.5);
    EXPECT_TRUE(a.overlappsPin(b, radius));
    EXPECT_FALSE(b.overlappsPin(a, radius));
    // Across the meridian the plain difference is nearly 2π.
    OSMPin west({2, rad(-179.9), 0}, nullptr, 2);
    OSMPin east({2, rad(179.9), 0}, nullptr, 2);
    // The pins are really 0.2° apart, but the plain difference of 359.8° is about 6.28 radians, or
    // 12.56 on a globe of radius 2, far beyond the query radius 1.
    EXPECT_FALSE(west.overlappsPin(east, 1));
    // The radius is inclusive.
    OSMPin c({2, 0, 0}, nullptr, 2);
    OSMPin d({2, 0, 0.25f}, nullptr, 2);
    // A latitude difference of 0.25 radians times the globe radius 2 gives exactly 0.5 in float,
    // so this hits the limit itself and 0.4999 falls just below it.
    EXPECT_TRUE(c.overlappsPin(d, 0.5f));
    EXPECT_FALSE(c.overlappsPin(d, 0.4999f));
}

TEST(OSMPinTest, ChainsSkipEventsWithoutCoordinate)
{
    PinSetFixture f;
    const ThingRef anna = person(QStringLiteral("Anna"));
    const ThingRef ben = person(QStringLiteral("Ben"));
    const ThingRef birth = eventAt(10, 50, 1800);
    const ThingRef unlocated = event(QStringLiteral("marriage"), std::nullopt, 1825);
    const ThingRef death = eventAt(-20.5, -30, 1870);
    const ThingRef benBirth = eventAt(100, 0, 1810);
    const ThingRef benDeath = eventAt(101, 1, 1880);
    // Five events give four pins, because the marriage has no place. Pin 0 is Anna's birth, pin 1
    // her death, and pins 2 and 3 are Ben's events.
    f.pins.setPersonDicts(dicts({{anna, {birth, unlocated, death}}, {ben, {benBirth, benDeath}}}));

    ASSERT_EQ(f.pins.pins().size(), 4u);
    OSMPin* first = f.pin(0);
    // Named after its place among Anna's events. Its pin index is 1, since the second event made
    // no pin.
    OSMPin* third = f.pin(1);
    EXPECT_EQ(first->relatedEventObject(), birth);
    EXPECT_EQ(third->relatedEventObject(), death);
    EXPECT_EQ(first->relatedPersonObject(), anna);
    EXPECT_EQ(first->prevPin(), nullptr);
    // The link jumps over the unlocated marriage and joins the neighbours on both sides, so a
    // missing place does not break the person's chain in two.
    EXPECT_EQ(first->nextPin(), third);
    EXPECT_EQ(third->prevPin(), first);
    EXPECT_EQ(third->nextPin(), nullptr);
    // A new person starts a new chain.
    EXPECT_EQ(f.pin(2)->prevPin(), nullptr);
    EXPECT_EQ(f.pin(2)->nextPin(), f.pin(3));
    EXPECT_EQ(f.pin(3)->prevPin(), f.pin(2));
    EXPECT_EQ(f.pin(3)->relatedPersonObject(), ben);

    EXPECT_EQ(third->location().phi, rad(-20.5));
    EXPECT_EQ(third->location().theta, rad(-30));
    EXPECT_EQ(third->location().r, f.pins.earthRadius());
    EXPECT_EQ(third->earthRadius(), f.pins.earthRadius());
    EXPECT_EQ(third->year(), 1870);
    EXPECT_EQ(third->pinController(), &f.pins);
    // Every pin is in the quadtree.
    std::vector<OSMPin*> found;
    // The probe is a free pin without a set that only supplies a position. Radius 0.01 on a globe
    // of radius 2 is about 0.29°, so none of the other pins can be found with it.
    OSMPin probe({2, rad(-20.5), rad(-30)}, nullptr, 2);
    f.pins.rootPinQuadTreeNode()->findAllPinsForPseudoPin(probe, 0.01f, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], third);
}

TEST(OSMPinTest, YearRangeIgnoresUndatedPinsAndEventsWithoutAPin)
{
    struct Case {
        const char* name;
        std::vector<int> years; // 0: undated; every event located
        int first;
        int last;
    };
    const Case cases[] = {
        {"undated between dated", {1850, 0, 1790}, 1790, 1850},
        {"undated first", {0, 1700, 1720}, 1700, 1720},
        {"only undated", {0, 0}, 0, 0},
        {"one dated", {0, 1901, 0}, 1901, 1901},
        {"no events", {}, 0, 0},
    };
    for (const Case& c : cases) {
        PinSetFixture f;
        std::vector<OSMCoreDataObjectRef> events;
        for (std::size_t i = 0; i < c.years.size(); ++i) events.push_back(eventAt(double(i), 0, c.years[i]));
        f.pins.setPersonDicts(dicts({{person(QStringLiteral("P")), events}}));
        EXPECT_EQ(f.pins.pins().size(), c.years.size()) << c.name;
        EXPECT_EQ(f.pins.firstEventYear(), c.first) << c.name;
        EXPECT_EQ(f.pins.lastEventYear(), c.last) << c.name;
        for (std::size_t i = 0; i < c.years.size(); ++i) EXPECT_EQ(f.pin(int(i))->year(), c.years[i]) << c.name;
        // One assignment reports one timeline update, however many events it holds, and also when
        // there are none.
        EXPECT_EQ(f.timelineUpdates, 1) << c.name;
    }

    // Events that make no pin do not span the years either: one without a
    // place, and ones whose numbers are damaged (which must not hang the
    // quadtree either, even when more than a leaf holds share them).
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    PinSetFixture f;
    // The skipped events carry years 1000 to 1200, all before the located ones. If one of them
    // were counted, the first year would drop below 1800.
    std::vector<OSMCoreDataObjectRef> events{event(QStringLiteral("no place"), std::nullopt, 1200), eventAt(0, 0, 1800)};
    // 25 is more than the 20 pins a node takes. NaN compares false with everything, so such
    // positions could never be separated by splitting a node.
    for (int i = 0; i < 25; ++i) events.push_back(event(QStringLiteral("damaged"), OSMCoordinate{nan, nan}, 1100));
    events.push_back(event(QStringLiteral("infinite"), OSMCoordinate{inf, 10}, 1000));
    events.push_back(eventAt(1, 1, 1900));
    f.pins.setPersonDicts(dicts({{person(QStringLiteral("P")), events}}));
    ASSERT_EQ(f.pins.pins().size(), 2u);
    EXPECT_EQ(f.pins.firstEventYear(), 1800);
    EXPECT_EQ(f.pins.lastEventYear(), 1900);
    EXPECT_EQ(f.pin(1)->prevPin(), f.pin(0)) << "the chain goes on past them";
    // The box is computed from the person dicts and not from the pins, so it has to skip the
    // damaged coordinates by itself. A single NaN or infinity taken over would spoil its limits.
    const OSMPinBox box = OSMPinSet::boxForPersons(*f.pins.personDicts());
    EXPECT_TRUE(std::isfinite(box.phiMin) && std::isfinite(box.phiMax) && std::isfinite(box.thetaMin) && std::isfinite(box.thetaMax));
}

TEST(OSMPinTest, SameArrayAgainDoesNotRebuild)
{
    PinSetFixture f;
    EXPECT_EQ(f.pins.personDicts(), nullptr);
    EXPECT_TRUE(f.pins.pins().empty());

    const ThingRef p = person(QStringLiteral("P"));
    const auto first = dicts({{p, {eventAt(1, 2, 1900), eventAt(3, 4, 1950)}}});
    f.pins.setPersonDicts(first);
    EXPECT_EQ(f.timelineUpdates, 1);
    EXPECT_EQ(f.noPersons, std::vector<bool>{false});
    // The addresses of the first pin and of the root node are remembered. If they are unchanged
    // after the second assignment, pins and tree were kept along with the pointers others may
    // hold.
    const OSMPin* before = f.pin(0);
    const OSMPinQuadTreeNode* rootBefore = f.pins.rootPinQuadTreeNode();

    f.pins.setPersonDicts(first);
    EXPECT_EQ(f.timelineUpdates, 1);
    EXPECT_EQ(f.noPersons.size(), 1u);
    EXPECT_EQ(f.pin(0), before);
    EXPECT_EQ(f.pins.rootPinQuadTreeNode(), rootBefore);

    // An equal array that is another object rebuilds.
    const auto equal = std::make_shared<OSMPersonDicts>(*first);
    f.pins.setPersonDicts(equal);
    EXPECT_EQ(f.timelineUpdates, 2);
    // The no-persons hook runs on each rebuild, even if its answer is the same as before, so a
    // second false is expected.
    EXPECT_EQ(f.noPersons, (std::vector<bool>{false, false}));
    EXPECT_EQ(f.pins.personDicts(), equal);
    ASSERT_EQ(f.pins.pins().size(), 2u);
    EXPECT_EQ(f.pins.firstEventYear(), 1900);
    EXPECT_EQ(f.pins.lastEventYear(), 1950);

    // No persons: no pins, no years, the no-persons text.
    f.pins.setPersonDicts(dicts({}));
    EXPECT_TRUE(f.pins.pins().empty());
    EXPECT_EQ(f.pins.firstEventYear(), 0);
    EXPECT_EQ(f.pins.lastEventYear(), 0);
    EXPECT_EQ(f.noPersons.back(), true);
    // An empty set still has a root node, an empty leaf, so callers can query the tree without
    // checking for null.
    EXPECT_TRUE(f.pins.rootPinQuadTreeNode()->isLeaf());
    EXPECT_TRUE(f.pins.rootPinQuadTreeNode()->nodePins().empty());

    // Persons without any located event hide the text all the same.
    f.pins.setPersonDicts(dicts({{p, {event(QStringLiteral("unplaced"), std::nullopt, 1900)}}}));
    EXPECT_TRUE(f.pins.pins().empty());
    // The flag depends on whether there are persons, not on whether there are pins: here one
    // person is present and the pin list is empty.
    EXPECT_EQ(f.noPersons.back(), false);
}

// Pins are taken in build order. One that is not yet folded becomes a representative and takes the
// free pins within its reach, and a folded pin takes none itself, so clusters do not grow in
// chains.
TEST(OSMPinTest, ClusteringEarlierPinWins)
{
    // A, B and C on the equator at 0°, 0.5° and 1.2°: with the globe's
    // radius 2 and query radius 0.03, A reaches B, B reaches A and C, A does
    // not reach C.
    const float radius = 0.03f;
    struct Case {
        const char* name;
        std::vector<double> longitudes; // in pin order
        std::vector<int> representatives; // indices into longitudes
        std::vector<std::vector<int>> represented; // per representative
    };
    const Case cases[] = {
        {"west first", {0, 0.5, 1.2}, {0, 2}, {{1}, {}}},
        {"east first", {1.2, 0.5, 0}, {0, 2}, {{1}, {}}},
        {"middle first", {0.5, 0, 1.2}, {0}, {{1, 2}}},
        {"same place", {0, 0, 0}, {0}, {{1, 2}}},
    };
    for (const Case& c : cases) {
        PinSetFixture f;
        std::vector<OSMCoreDataObjectRef> events;
        for (double longitude : c.longitudes) events.push_back(eventAt(longitude, 0));
        f.pins.setPersonDicts(dicts({{person(QStringLiteral("P")), events}}));
        // Twice: the second pass starts from the first one's state.
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<OSMPin*>& result = f.pins.getPinsForQueryRadius(radius, facingZero());
            ASSERT_EQ(result.size(), c.representatives.size()) << c.name;
            for (std::size_t i = 0; i < result.size(); ++i) {
                OSMPin* representative = f.pin(c.representatives[i]);
                EXPECT_EQ(result[i], representative) << c.name;
                EXPECT_FALSE(representative->isOverlapped()) << c.name;
                EXPECT_EQ(representative->representingPin(), nullptr) << c.name;
                std::vector<OSMPin*> expected;
                for (int j : c.represented[i]) expected.push_back(f.pin(j));
                EXPECT_EQ(representative->representedPins(), expected) << c.name;
                for (OSMPin* folded : expected) {
                    EXPECT_TRUE(folded->isOverlapped()) << c.name;
                    EXPECT_EQ(folded->representingPin(), representative) << c.name;
                    // A folded pin must not keep a list from an earlier pass, or pins could be
                    // counted under two representatives.
                    EXPECT_FALSE(folded->hasRepresentedPins()) << c.name;
                }
            }
        }
    }
}

TEST(OSMPinTest, ClusteringReusesItsStorageFromFrameToFrame)
{
    // Each frame's clusters go into the lists of the frame before: a
    // representative's list and the answer keep their storage.
    PinSetFixture f;
    std::vector<OSMCoreDataObjectRef> events;
    // The 40 pins span 0.39°, well within the 1.4° that radius 0.05 covers, so the first one takes
    // the other 39. The pin at 30° stays alone and makes the second result.
    for (int i = 0; i < 40; ++i) events.push_back(eventAt(0.01 * i, 0));
    events.push_back(eventAt(30, 0));
    f.pins.setPersonDicts(dicts({{person(QStringLiteral("P")), events}}));
    const std::vector<OSMPin*>& first = f.pins.getPinsForQueryRadius(0.05f, facingZero());
    ASSERT_EQ(first.size(), 2u);
    const OSMPin* const* answer = first.data();
    const OSMPin* const* cluster = f.pin(0)->representedPins().data();
    ASSERT_EQ(f.pin(0)->representedPins().size(), 39u);
    for (int frame = 0; frame < 3; ++frame) {
        const std::vector<OSMPin*>& again = f.pins.getPinsForQueryRadius(0.05f, facingZero());
        // Equal addresses show that the vectors were refilled in place. Building new ones and
        // assigning them each frame would usually move the data.
        EXPECT_EQ(again.data(), answer);
        EXPECT_EQ(f.pin(0)->representedPins().data(), cluster);
        EXPECT_EQ(f.pin(0)->representedPins().size(), 39u);
    }
}

TEST(OSMPinTest, AnInvisiblePinIsFoldedIntoALaterRepresentative)
{
    PinSetFixture f;
    f.pins.setPersonDicts(dicts({{person(QStringLiteral("P")), {eventAt(-0.5, 0), eventAt(0.5, 0), eventAt(20, 0)}}}));
    OSMPinViewState view;
    view.intersects = true;
    view.visibleBox = {rad(0), rad(30), rad(-10), rad(10)};
    // Pin 0 at -0.5° lies outside the box and cannot be a representative, although it comes first.
    // Pin 1 is 1° away, within the 1.4° of the radius, and takes it in although it comes later.
    const std::vector<OSMPin*> result = f.pins.getPinsForQueryRadius(0.05f, view);
    EXPECT_EQ(result, (std::vector<OSMPin*>{f.pin(1), f.pin(2)}));
    EXPECT_FALSE(f.pin(0)->visibleOnScreen());
    EXPECT_EQ(f.pin(0)->representingPin(), f.pin(1));
    EXPECT_EQ(f.pin(1)->representedPins(), std::vector<OSMPin*>{f.pin(0)});
}

TEST(OSMPinTest, FoldedSelectedPinSelectsItsRepresentative)
{
    PinSetFixture f;
    const ThingRef first = eventAt(0, 0);
    const ThingRef folded = eventAt(0.1, 0);
    const ThingRef alone = eventAt(40, 0);
    f.pins.setPersonDicts(dicts({{person(QStringLiteral("P")), {first, folded, alone}}}));
    // Setting the person dicts has already counted updates, so the checks below are relative to
    // this value.
    const int updates = f.timelineUpdates;

    f.pins.setSelectedEventObject(folded);
    EXPECT_EQ(f.timelineUpdates, updates + 1);
    f.pins.setSelectedEventObject(folded);
    EXPECT_EQ(f.timelineUpdates, updates + 1);
    EXPECT_EQ(f.pins.selectedEventObject(), folded);

    f.pins.getPinsForQueryRadius(0.05f, facingZero());
    EXPECT_TRUE(f.pin(1)->isSelected());
    // Pin 0 does not hold the selected event. It is marked because it is drawn in place of pin 1,
    // whose selection would otherwise not be seen.
    EXPECT_TRUE(f.pin(0)->isSelected());
    EXPECT_FALSE(f.pin(2)->isSelected());

    // The selection of a pass is computed afresh: another event, then none.
    f.pins.setSelectedEventObject(alone);
    f.pins.getPinsForQueryRadius(0.05f, facingZero());
    EXPECT_FALSE(f.pin(0)->isSelected());
    EXPECT_FALSE(f.pin(1)->isSelected());
    EXPECT_TRUE(f.pin(2)->isSelected());
    f.pins.setSelectedEventObject(nullptr);
    EXPECT_EQ(f.timelineUpdates, updates + 3);
    f.pins.getPinsForQueryRadius(0.05f, facingZero());
    for (const auto& pin : f.pins.pins()) EXPECT_FALSE(pin->isSelected());
    // An equal event that is another object is not the selected one.
    f.pins.setSelectedEventObject(eventAt(0, 0));
    f.pins.getPinsForQueryRadius(0.05f, facingZero());
    EXPECT_FALSE(f.pin(0)->isSelected());
}

TEST(OSMPinTest, VisibilityByTheBoxCrossingTheMeridian)
{
    struct Case {
        double longitude;
        double latitude;
        bool visible;
    };
    const Case cases[] = {
        {180, 0, true},
        {0, 0, false},
        {170, 0, true},   // on the western edge
        {-170, 0, true},  // on the eastern edge
        {175, 10, true},  // on the northern edge
        {-175, -10, true}, // on the southern edge
        {169, 0, false},
        {-169, 0, false},
        {178, 11, false},
        {-180, 5, true},
    };
    PinSetFixture f;
    std::vector<OSMCoreDataObjectRef> events;
    for (const Case& c : cases) events.push_back(eventAt(c.longitude, c.latitude));
    f.pins.setPersonDicts(dicts({{person(QStringLiteral("P")), events}}));
    OSMPinViewState view;
    view.intersects = true;
    // phiMin is greater than phiMax, which means the box runs east from 170° over 180° to -170°. A
    // plain test for phiMin <= phi <= phiMax would reject every longitude here.
    view.visibleBox = {rad(170), rad(-170), rad(-10), rad(10)};
    // The box decides even where the rotation would hide the pin.
    view.xRot = 0;
    view.yRot = 0;
    // The radius is tiny so that no pins fold into each other. The result is then exactly the
    // visible pins in build order.
    const std::vector<OSMPin*> result = f.pins.getPinsForQueryRadius(0.0001f, view);
    std::vector<OSMPin*> expected;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(f.pin(int(i))->visibleOnScreen(), cases[i].visible) << cases[i].longitude << ", " << cases[i].latitude;
        EXPECT_EQ(OSMPinSet::isPinVisible(*f.pin(int(i)), view), cases[i].visible) << cases[i].longitude;
        if (cases[i].visible) expected.push_back(f.pin(int(i)));
    }
    EXPECT_EQ(result, expected);
}

TEST(OSMPinTest, VisibilityByTheFarSideWithoutIntersects)
{
    // A pin every 30° of longitude and latitude, seen from several
    // directions: visible exactly when not on the far side.
    PinSetFixture f;
    std::vector<OSMCoreDataObjectRef> events;
    // The grid is offset by 15°, so no pin sits on a pole, where different longitudes would fall
    // together. It has 6 latitudes times 12 longitudes, 72 pins.
    for (int latitude = -75; latitude <= 75; latitude += 30)
        for (int longitude = -165; longitude <= 165; longitude += 30) events.push_back(eventAt(longitude, latitude));
    f.pins.setPersonDicts(dicts({{person(QStringLiteral("P")), events}}));
    const float rotations[][2] = {{0, 0}, {0, 180}, {30, -60}, {-45, 100}, {89, 10}};
    for (const auto& rotation : rotations) {
        OSMPinViewState view;
        view.xRot = rotation[0];
        view.yRot = rotation[1];
        // A box that would hide everything: without intersects it is ignored.
        view.visibleBox = {0, 0, 0, 0};
        const std::vector<OSMPin*> result = f.pins.getPinsForQueryRadius(0.0001f, view);
        std::size_t visible = 0;
        for (const auto& pin : f.pins.pins()) {
            const bool expected = !isOnFarSide(pin->location(), rotation[0], rotation[1]);
            EXPECT_EQ(pin->visibleOnScreen(), expected) << pin->description().toStdString();
            visible += expected ? 1 : 0;
        }
        EXPECT_EQ(result.size(), visible);
        // Each direction must show some pins and hide others. Without these two checks, a view
        // that showed all or nothing could pass unnoticed.
        EXPECT_GT(visible, 0u);
        EXPECT_LT(visible, f.pins.pins().size());
    }
    // Facing longitude 0: 15° is seen, 165° is not.
    f.pins.getPinsForQueryRadius(0.0001f, facingZero());
    const OSMPin* near = nullptr;
    const OSMPin* far = nullptr;
    for (const auto& pin : f.pins.pins()) {
        if (pin->location().phi == rad(15) && pin->location().theta == rad(15)) near = pin.get();
        if (pin->location().phi == rad(165) && pin->location().theta == rad(15)) far = pin.get();
    }
    // Stops the test if the grid no longer contains these two positions, since the pointers are
    // used right after.
    ASSERT_TRUE(near && far);
    EXPECT_TRUE(near->visibleOnScreen());
    EXPECT_FALSE(far->visibleOnScreen());
}

TEST(OSMPinTest, BoxForPersons)
{
    struct Case {
        const char* name;
        std::vector<std::vector<std::optional<OSMCoordinate>>> persons;
        OSMPinBox box; // degrees
    };
    // The box grows towards the side that needs the smaller step. From 170° to -170° is 20°
    // eastwards, so the box becomes 170 to -170, across the meridian, and not the 340° the other
    // way round.
    const Case cases[] = {
        {"170 then -170", {{OSMCoordinate{170, 5}, OSMCoordinate{-170, -5}}}, {170, -170, -5, 5}},
        {"-170 then 170", {{OSMCoordinate{-170, 5}}, {OSMCoordinate{170, 8}}}, {170, -170, 5, 8}},
        {"eastwards then westwards", {{OSMCoordinate{10, 0}, OSMCoordinate{20, 40}, OSMCoordinate{-30, -20}}}, {-30, 20, -20, 40}},
        {"inside leaves it", {{OSMCoordinate{-30, 0}, OSMCoordinate{30, 0}, OSMCoordinate{0, 0}}}, {-30, 30, 0, 0}},
        {"unlocated skipped", {{std::nullopt, OSMCoordinate{45, 12}, std::nullopt}}, {45, 45, 12, 12}},
        {"none located", {{std::nullopt}, {}}, {0, 0, 0, 0}},
        {"no persons", {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        OSMPersonDicts personDicts;
        for (const auto& places : c.persons) {
            OSMPersonDict dict{person(QStringLiteral("P")), {}};
            for (const auto& place : places) dict.events.push_back(event(QStringLiteral("e"), place));
            personDicts.push_back(dict);
        }
        const OSMPinBox box = OSMPinSet::boxForPersons(personDicts);
        EXPECT_EQ(box.phiMin, rad(c.box.phiMin)) << c.name;
        EXPECT_EQ(box.phiMax, rad(c.box.phiMax)) << c.name;
        EXPECT_EQ(box.thetaMin, rad(c.box.thetaMin)) << c.name;
        EXPECT_EQ(box.thetaMax, rad(c.box.thetaMax)) << c.name;
    }
}

TEST(OSMPinTest, PinInformationSortsPersonsByName)
{
    // All at one place, so the first pin represents the rest.
    PinSetFixture f;
    const ThingRef zeller = person(QStringLiteral("Zeller, Ann"));
    const ThingRef adams = person(QStringLiteral("Adams, Bob"));
    const ThingRef miller = person(QStringLiteral("Miller, Cy"));
    const ThingRef z1 = eventAt(5, 5), z2 = eventAt(5, 5), a1 = eventAt(5, 5), a2 = eventAt(5, 5), m1 = eventAt(5, 5);
    f.pins.setPersonDicts(dicts({{zeller, {z1, z2}}, {adams, {a1, a2}}, {miller, {m1}}}));
    const std::vector<OSMPin*> result = f.pins.getPinsForQueryRadius(0.01f, facingZero());
    ASSERT_EQ(result.size(), 1u);
    const OSMPin& pin = *result[0];

    // Persons come in pin order here, each listed once although Zeller and Adams have two pins.
    // Sorting by name happens in pinInformation.
    EXPECT_EQ(pin.getAllPersonObjects(), (std::vector<OSMCoreDataObjectRef>{zeller, adams, miller}));
    const OSMPersonDicts info = pin.pinInformation();
    ASSERT_EQ(info.size(), 3u);
    EXPECT_EQ(info[0].person, adams);
    EXPECT_EQ(info[0].events, (std::vector<OSMCoreDataObjectRef>{a1, a2}));
    EXPECT_EQ(info[1].person, miller);
    EXPECT_EQ(info[1].events, (std::vector<OSMCoreDataObjectRef>{m1}));
    EXPECT_EQ(info[2].person, zeller);
    EXPECT_EQ(info[2].events, (std::vector<OSMCoreDataObjectRef>{z1, z2}));

    // A stand-alone pin: its own person and event.
    const OSMPin& single = *f.pin(4);
    // The box covers longitudes 6° to 7° while all pins are at 5°, so the clusters of the previous
    // query are dissolved. The checks on the first pin therefore come before this call.
    f.pins.getPinsForQueryRadius(0.01f, OSMPinViewState{true, {rad(6), rad(7), 0, 0}, 0, 0});
    // Nothing visible: no pin represents another.
    EXPECT_FALSE(single.hasRepresentedPins());
    const OSMPersonDicts own = single.pinInformation();
    ASSERT_EQ(own.size(), 1u);
    EXPECT_EQ(own[0].person, miller);
    EXPECT_EQ(own[0].events, (std::vector<OSMCoreDataObjectRef>{m1}));

    EXPECT_TRUE(single.description().contains(QStringLiteral("event at 5, 5")));
    // The description prints the angle in radians: 5° is about 0.087266.
    EXPECT_TRUE(single.description().contains(QStringLiteral("phi: 0.087266")));
}

TEST(OSMPinTest, HandleAdvancesEveryPinAndRemoveAllPinsEmptiesTheTree)
{
    PinSetFixture f;
    f.pins.setPersonDicts(dicts({{person(QStringLiteral("P")), {eventAt(1, 1), eventAt(2, 2)}}}));
    f.pins.handle(0.02);
    f.pins.handle(0.03);
    for (const auto& pin : f.pins.pins()) EXPECT_DOUBLE_EQ(pin->time(), 0.05);
    f.pins.removeAllPins();
    EXPECT_TRUE(f.pins.pins().empty());
    const OSMPinQuadTreeNode& root = *f.pins.rootPinQuadTreeNode();
    EXPECT_TRUE(root.nodePins().empty());
    // After the pins are removed, the root must still have its capacity and the bounds of the
    // whole globe, so that the query below and later insertions work on a valid tree.
    EXPECT_EQ(root.maxPins(), 20);
    EXPECT_EQ(root.phiMin(), static_cast<float>(-kPi));
    EXPECT_EQ(root.thetaMax(), static_cast<float>(kPi / 2));
    EXPECT_TRUE(f.pins.getPinsForQueryRadius(0.1f, facingZero()).empty());
}

TEST(OSMPinTest, PinHeightFollowsTheScaleFromOneOn)
{
    struct Case {
        float scale;
        float hiDPiScale;
        float height;
    };
    // The height is 0.12 times the HiDPI scale, divided by the scale once that exceeds 1. Scale 4
    // with HiDPI 2 gives 0.12 * 2 / 4 = 0.06, while scale 0.1 with HiDPI 2 is not enlarged further
    // and gives 0.24.
    const Case cases[] = {{0.5f, 1, 0.12f}, {1, 1, 0.12f}, {2, 1, 0.06f}, {4, 2, 0.06f}, {0.1f, 2, 0.24f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(OSMPinSet::pinHeightForScale(c.scale, c.hiDPiScale), c.height) << c.scale;
}

} // namespace OSMPinTestFile
