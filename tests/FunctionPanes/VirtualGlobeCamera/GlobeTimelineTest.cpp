/*
 * Checks the arithmetic behind a year scale with a pointer that can be dragged along it. A date
 * becomes a fractional year, the year range turns that into a position from 0 at the first year to
 * 1 at the last, and positions then lead to frames, label visibility and the nearest event. The
 * functions take plain numbers, rectangles and a calendar, so the tests need no view. Event
 * objects matter just for the nearest-event search, which reads their dates through the person
 * dictionaries.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeTimeline.h"
#include "PinTestThing.h"

#include <gtest/gtest.h>

#include <memory>

namespace GlobeTimelineTestFile {

// Leaving out the date makes an undated event, which the nearest-event search has to skip.
std::shared_ptr<PinTestThing> thing(const char* name, std::optional<QDate> date = std::nullopt)
{
    auto made = std::make_shared<PinTestThing>(QString::fromLatin1(name));
    made->date = date;
    return made;
}

} // namespace GlobeTimelineTestFile

using namespace GlobeTimelineTestFile;

TEST(GlobeTimeline, FractionalYearCountsMonthsAndMovesTheLastDayOfAMonthOn)
{
    const QCalendar gregorian;
    struct Case {
        QDate date;
        double year;
        int lastDay;
    };
    // The month number counts as twelfths, so June gives 6/12 and January already 1/12. The last
    // day counts as the following month: 31 December becomes 13/12 of 1875, which is 1876 + 1/12.
    const Case cases[] = {
        {QDate(1875, 6, 15), 1875 + 6 / 12.0, 30},
        {QDate(1875, 6, 29), 1875 + 6 / 12.0, 30},
        {QDate(1875, 6, 30), 1875 + 7 / 12.0, 30},  // the last day: one month later
        {QDate(1875, 1, 1), 1875 + 1 / 12.0, 31},
        {QDate(1875, 12, 31), 1876 + 1 / 12.0, 31}, // past the year's end
        {QDate(1900, 2, 28), 1900 + 3 / 12.0, 28},  // 1900 is no leap year
        {QDate(2000, 2, 28), 2000 + 2 / 12.0, 29},
        {QDate(2000, 2, 29), 2000 + 3 / 12.0, 29},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.date.toString(Qt::ISODate)));
        EXPECT_DOUBLE_EQ(GlobeTimeline::floatYearDateForDate(c.date, gregorian), c.year);
        EXPECT_EQ(GlobeTimeline::lastDayInMonthForDate(c.date, gregorian), c.lastDay);
    }
    // Events from 1850 to 1900: the scale runs to 1901.
    EXPECT_FLOAT_EQ(GlobeTimeline::normalizedYear(GlobeTimeline::floatYearDateForDate(QDate(1875, 6, 15), gregorian),
                                                  1850, 1901),
                    float((1875 + 6 / 12.0 - 1850) / 51));
    EXPECT_FLOAT_EQ(GlobeTimeline::normalizedYear(1850, 1850, 1901), 0);
    EXPECT_FLOAT_EQ(GlobeTimeline::normalizedYear(1901, 1850, 1901), 1);
    // Years outside the range are not clamped: (1800 − 1850) / 50 = −1. A caller that needs a
    // place on the scale has to limit the value itself.
    EXPECT_FLOAT_EQ(GlobeTimeline::normalizedYear(1800, 1850, 1900), -1);
    // Equal first and last years would mean a division by zero; the result is fixed at 0 instead.
    EXPECT_EQ(GlobeTimeline::normalizedYear(1800, 1850, 1850), 0) << "an empty scale";
}

TEST(GlobeTimeline, PanelFramesShownHiddenAndCollapsed)
{
    struct Case {
        QRectF bounds;
        QRectF shown;
        QRectF hidden;
    };
    // H = h / 2 - 20; hidden: half as high about the same middle.
    const Case cases[] = {
        {QRectF(0, 0, 800, 600), QRectF(690, 10, 100, 280), QRectF(690, 80, 100, 140)},
        {QRectF(0, 0, 400, 200), QRectF(290, 10, 100, 80), QRectF(290, 30, 100, 40)},
        {QRectF(5, 7, 300, 120), QRectF(195, 17, 100, 40), QRectF(195, 27, 100, 20)},
    };
    // For 800 × 600 the panel is 100 wide and ends 10 points before the right edge, so x = 690,
    // and its height is 600 / 2 − 20 = 280. Hidden, it is 140 high and starts 70 points further
    // up, at 80, which keeps the centre.
    for (const Case& c : cases) {
        EXPECT_EQ(GlobeTimeline::frameForViewBounds(c.bounds, false), c.shown);
        EXPECT_EQ(GlobeTimeline::frameForViewBounds(c.bounds, true), c.hidden);
        EXPECT_EQ(GlobeTimeline::frameForViewBounds(c.bounds, false).center(),
                  GlobeTimeline::frameForViewBounds(c.bounds, true).center());
    }
    // Collapsing: a strip 50 high from the former middle up.
    EXPECT_EQ(GlobeTimeline::collapsedFrame(QRectF(690, 10, 100, 280)), QRectF(690, 150, 100, 50));
    // The diagram is inset by 10 points at the sides and 18 at top and bottom: 100 − 20 = 80 and
    // 280 − 36 = 244.
    EXPECT_EQ(GlobeTimeline::diagramFrameForBounds(QRectF(0, 0, 100, 280)), QRectF(10, 18, 80, 244));
}

TEST(GlobeTimeline, DiagramPartsAndTheCurrentYearLabelNearTheEnds)
{
    // A third of the diagram's width: the year labels take two such columns and the gradient the
    // third.
    const double c = 80.0 / 3, h = 244;
    EXPECT_EQ(GlobeTimeline::firstYearTextFrame(c, h), QRectF(0, -7.5, 2 * c, 15));
    EXPECT_EQ(GlobeTimeline::lastYearTextFrame(c, h), QRectF(0, h - 7.5, 2 * c, 15));
    EXPECT_EQ(GlobeTimeline::gradientFrame(c, h), QRectF(2 * c, 0, c, h));
    // The pointer sticks out 2 points on both sides of the gradient and is 5 high, centred on 0.5
    // × 244 = 122.
    EXPECT_EQ(GlobeTimeline::pointerLayerFrameForPosition(0.5, c, h), QRectF(2 * c - 2, 122 - 2.5, c + 4, 5));
    EXPECT_EQ(GlobeTimeline::currentYearTextLayerFrameForPosition(0.25, c, h), QRectF(0, 61 - 7.5, 2 * c, 15));

    // The label overlaps a fixed one within 15 points of either end.
    struct Case {
        double y;
        bool visible;
    };
    // Labels are 15 high and centred on their position, so two of them overlap when their centres
    // are less than 15 apart. At 228 the distance to the end is 16 and the label shows; at 230 it
    // is 14 and the label hides.
    const Case cases[] = {{0, false}, {14, false}, {16, true}, {122, true}, {228, true}, {230, false}, {244, false}};
    for (const Case& k : cases)
        EXPECT_EQ(GlobeTimeline::currentYearTextVisibleAtPosition(k.y / h, c, h), k.visible) << "y " << k.y;
}

TEST(GlobeTimeline, DraggingShowsYearsBeyondTheEndsWhileThePointerStaysOnTheScale)
{
    struct Case {
        double y;
        int year;
        double position;
    };
    // 1850...1901 over 204 points: 4 points a year.
    const Case cases[] = {
        {0, 1850, 0}, {102, 1876, 0.5}, {204, 1901, 1}, {-40, 1840, 0}, {244, 1911, 1}, {101, 1875, 101 / 204.0},
    };
    // The year goes on past the ends while the position is clamped: −40 is ten years before 1850,
    // yet the pointer stays at 0. Years are rounded to the nearest: 102 / 4 = 25.5 gives 1876, 101
    // / 4 = 25.25 gives 1875.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        EXPECT_EQ(GlobeTimeline::yearForDragPosition(c.y, 204, 1850, 1901), c.year);
        EXPECT_DOUBLE_EQ(GlobeTimeline::pointerPositionForDragPosition(c.y, 204), c.position);
    }
}

TEST(GlobeTimeline, NearestEventTakesTheFirstOfEqualsAndSkipsUndatedEvents)
{
    const QCalendar gregorian;
    auto anna = thing("Anna"), ben = thing("Ben"), carl = thing("Carl");
    auto undated = thing("undated");
    auto a1860 = thing("a1860", QDate(1860, 3, 10)), a1890 = thing("a1890", QDate(1890, 3, 10));
    auto bSame = thing("b1890", QDate(1890, 3, 10)), b1899 = thing("b1899", QDate(1899, 11, 2));
    const OSMPersonDicts dicts = {
        {anna, {undated, a1860, nullptr, a1890}},
        {ben, {bSame, b1899}},
        {carl, {}},
    };
    // The March dates below sit at 3/12 of their year, so the same fraction here puts the position
    // exactly on an event of that year.
    const auto at = [&](int year) {
        return double(GlobeTimeline::normalizedYear(year + 3 / 12.0, 1850, 1901));
    };
    using Index = GlobeTimeline::EventIndex;
    struct Case {
        const char* what;
        double p;
        Index expected;
    };
    // An index is the person followed by the event in that person's list. Undated and null entries
    // are skipped but still counted, which is why a1890 is event 3. At 1870 the event of 1860 is
    // 10 years away and the one of 1890 is 20.
    const Case cases[] = {
        {"below the scale: the earliest", -0.5, {0, 1}},
        {"nearer to 1860", at(1870), {0, 1}},
        {"two at the same date: the first person's", at(1890), {0, 3}},
        {"just after 1890", at(1892), {0, 3}},
        {"above the scale: the latest", 1.4, {1, 1}},
    };
    for (const Case& c : cases) {
        const std::optional<Index> found = GlobeTimeline::nearestEvent(dicts, c.p, 1850, 1901, gregorian);
        // The next line dereferences the result, so a missing one has to end the test here.
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(*found, c.expected) << c.what;
    }
    EXPECT_FALSE(GlobeTimeline::nearestEvent({}, 0.5, 1850, 1901, gregorian));
    EXPECT_FALSE(GlobeTimeline::nearestEvent({{anna, {undated}}, {ben, {}}}, 0.5, 1850, 1901, gregorian));
}

TEST(GlobeTimeline, ColourScaleRunsFromBlueAtTheBottomToRed)
{
    EXPECT_EQ(GlobeTimeline::colourForRow(0, 100), QColor::fromRgbF(0, 0, 1, 1));
    EXPECT_EQ(GlobeTimeline::colourForRow(50, 100), QColor::fromRgbF(0.5f, 0, 0.5f, 1));
    // Red is row / rows, so the top row of 100 reaches 0.99 and never pure red.
    EXPECT_EQ(GlobeTimeline::colourForRow(99, 100), QColor::fromRgbF(0.99f, 0, 0.01f, 1));
}
