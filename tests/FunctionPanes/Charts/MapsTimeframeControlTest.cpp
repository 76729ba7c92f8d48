// The maps chart's timeframe control: its year scale, what a press on the
// track or the knobs grabs, drags and jumps and what they report, and the
// knobs' glide on the virtual clock.

#include "Classes/FunctionPanes/Charts/MapsDiagramPaneTimeframeControl.h"
#include "OrvantaCore/Maps/MapsController.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QList>
#include <QPair>
#include <gtest/gtest.h>

namespace MapsTimeframeControlTestFile {

// Records what the control reports; refuses changes while told to.
class RecordingDelegate : public MapsDiagramPaneTimeframeControlDelegate {
public:
    void timeframeControlDidChangeFromYearTo(MapsDiagramPaneTimeframeControl*, qint64 year) override
    {
        calls.append({QStringLiteral("from"), year});
    }
    void timeframeControlDidChangeToYearTo(MapsDiagramPaneTimeframeControl*, qint64 year) override
    {
        calls.append({QStringLiteral("to"), year});
    }
    bool canTimeframeControlChangeTimeframe(MapsDiagramPaneTimeframeControl*) override { return allows; }

    QList<QPair<QString, qint64>> calls;
    bool allows = true;
};

// A data source with years only.
class YearsDataSource : public BaseMapsControllerDataSource {
public:
    YearsDataSource(qint64 minYear, qint64 maxYear, qint64 fromYear, qint64 toYear)
        : BaseMapsControllerDataSource(nullptr)
    {
        setYearRange(minYear, maxYear);
        setFromAndToYear(fromYear, toYear);
    }
    QString dataSourceIdentifier() const override { return QStringLiteral("years"); }
    QString displayName() const override { return QString(); }
    QString displayExplanation() const override { return QString(); }
    QImage displayPlatformImage() const override { return QImage(); }
    BaseMapsControllerLegendLayerRef legendLayerForAnnotation(Platform::MapAnnotation*) override { return nullptr; }
};

class MapsTimeframeControlTest : public ::testing::Test {
protected:
    // 1800 to 2000 on 400 points: the track runs from x 50 to 350, 1.5 points a year.
    void show(qint64 fromYear, qint64 toYear)
    {
        control.setDelegate(&delegate);
        control.updateWithYears(1800, 2000, fromYear, toYear);
        control.stopAnimation();
    }
    static double xOf(double year) { return 50 + (year - 1800) * 1.5; }
    QPointF at(double x) const { return QPointF(x, 20); }

    RecordingDelegate delegate;
    MapsDiagramPaneTimeframeControl control{QRectF(0, 0, 400, 40)};
};

TEST_F(MapsTimeframeControlTest, YearsAndPointsMapOntoEachOther)
{
    show(1900, 1950);
    EXPECT_DOUBLE_EQ(control.xPositionForYear(1800), 50);
    EXPECT_DOUBLE_EQ(control.xPositionForYear(1900), 200);
    EXPECT_DOUBLE_EQ(control.xPositionForYear(2000), 350);

    struct Case {
        double x;
        bool clamp;
        qint64 year;
    };
    const Case cases[] = {
        {125, true, 1850}, {50, true, 1800}, {350, true, 2000}, {126, true, 1850},   // truncated toward zero
        {0, true, 1800},   {400, true, 2000}, {0, false, 1766}, {400, false, 2033},
    };
    for (const Case& c : cases)
        EXPECT_EQ(control.yearForXPosition(c.x, c.clamp), c.year) << "x " << c.x << (c.clamp ? " clamped" : "");
    EXPECT_EQ(control.yearForXPosition(qint64(125)), 1850);

    EXPECT_EQ(control.rectForFromControl(), QRectF(190, 10, 20, 20));
    EXPECT_EQ(control.rectForToControl(), QRectF(265, 10, 20, 20));
    EXPECT_EQ(control.rectForJumpBackControl(), QRectF(30, 12, 16, 16));
    EXPECT_EQ(control.rectForJumpNextControl(), QRectF(354, 12, 16, 16));
}

TEST_F(MapsTimeframeControlTest, ArrowsAreEnabledOnlyWhereTheRangeCanMoveByItsLength)
{
    struct Case {
        qint64 from, to;
        bool allows, back, next;
    };
    const Case cases[] = {
        {1900, 1950, true, true, true},     // span 50 of half 100
        {1800, 1850, true, false, true},    // at the start
        {1950, 2000, true, true, false},    // at the end
        {1850, 1960, true, false, false},   // span 110: more than half
        {1900, 1950, false, false, false},  // the delegate refuses
    };
    for (const Case& c : cases) {
        delegate.allows = c.allows;
        show(c.from, c.to);
        EXPECT_EQ(control.jumpBackControlEnabled(), c.back) << c.from << "-" << c.to;
        EXPECT_EQ(control.jumpNextControlEnabled(), c.next) << c.from << "-" << c.to;
    }
}

TEST_F(MapsTimeframeControlTest, APressOnTheTrackMovesTheNearerKnobThere)
{
    struct Case {
        double year;
        qint64 from, to;
        bool grabsFrom, grabsTo;
    };
    const Case cases[] = {
        {1850, 1850, 1950, true, false},   // before the from knob
        {1910, 1910, 1950, true, false},   // nearer the from knob
        {1940, 1900, 1940, false, true},   // nearer the to knob
        {1990, 1900, 1990, false, true},   // after the to knob
        {1925, 1900, 1950, false, false},  // exactly halfway: no knob
    };
    for (const Case& c : cases) {
        show(1900, 1950);
        control.pressAtPoint(at(xOf(c.year)));
        EXPECT_EQ(control.fromYearKnobPosition(), c.from) << c.year;
        EXPECT_EQ(control.toYearKnobPosition(), c.to) << c.year;
        EXPECT_DOUBLE_EQ(control.displayFromYearKnobPosition(), double(c.from)) << c.year;
        EXPECT_DOUBLE_EQ(control.displayToYearKnobPosition(), double(c.to)) << c.year;
        EXPECT_EQ(control.didHitFromControl(), c.grabsFrom) << c.year;
        EXPECT_EQ(control.didHitToControl(), c.grabsTo) << c.year;
        EXPECT_TRUE(delegate.calls.isEmpty()) << "a press reports nothing";
    }

    // In the margin beside the track (but off the arrow) nothing moves.
    show(1900, 1950);
    control.pressAtPoint(at(48));
    EXPECT_EQ(control.fromYearKnobPosition(), 1900);
    EXPECT_FALSE(control.didHitFromControl() || control.didHitToControl());
}

TEST_F(MapsTimeframeControlTest, OverlappingKnobsAtAnEndGiveTheOneThatCanMove)
{
    struct Case {
        qint64 from, to;
        double x;
        bool grabsFrom;
    };
    const Case cases[] = {
        {1800, 1802, 51, false},   // both at the left end: the to knob
        {1998, 2000, 358, true},   // the to knob's part at the right end: the from knob
        {1998, 2000, 349, true},   // on both at the right end: the from knob
        {1800, 1900, 50, true},    // apart, at the left end: the from knob itself
        {1900, 2000, 350, false},  // apart, at the right end: the to knob itself
    };
    for (const Case& c : cases) {
        show(c.from, c.to);
        control.pressAtPoint(at(c.x));
        EXPECT_EQ(control.didHitFromControl(), c.grabsFrom) << c.from << "-" << c.to << " at " << c.x;
        EXPECT_EQ(control.didHitToControl(), !c.grabsFrom) << c.from << "-" << c.to << " at " << c.x;
        // Knobs grabbed on their own rectangle do not move on the press.
        EXPECT_EQ(control.fromYearKnobPosition(), c.from);
        EXPECT_EQ(control.toYearKnobPosition(), c.to);
    }
}

TEST_F(MapsTimeframeControlTest, DragsStopOneYearBeforeTheOtherKnobAndAtTheTrackEnds)
{
    show(1900, 1950);
    control.pressAtPoint(at(xOf(1900)));
    ASSERT_TRUE(control.didHitFromControl());
    control.dragToPoint(at(xOf(1990)));
    EXPECT_EQ(control.fromYearKnobPosition(), 1949);
    EXPECT_DOUBLE_EQ(control.displayFromYearKnobPosition(), 1949);
    control.dragToPoint(at(-100));
    EXPECT_EQ(control.fromYearKnobPosition(), 1800);
    control.releaseAtPoint(at(xOf(1850)));
    EXPECT_EQ(delegate.calls, (QList<QPair<QString, qint64>>{{QStringLiteral("from"), 1850}}));
    EXPECT_FALSE(control.didHitFromControl());

    delegate.calls.clear();
    show(1900, 1950);
    control.pressAtPoint(at(xOf(1950)));
    ASSERT_TRUE(control.didHitToControl());
    control.dragToPoint(at(xOf(1820)));
    EXPECT_EQ(control.toYearKnobPosition(), 1901);
    control.dragToPoint(at(1000));
    EXPECT_EQ(control.toYearKnobPosition(), 2000);
    control.releaseAtPoint(at(1000));
    EXPECT_EQ(delegate.calls, (QList<QPair<QString, qint64>>{{QStringLiteral("to"), 2000}}));

    // Without a grab a drag does nothing.
    show(1900, 1950);
    control.dragToPoint(at(xOf(1990)));
    EXPECT_EQ(control.fromYearKnobPosition(), 1900);
    EXPECT_EQ(control.toYearKnobPosition(), 1950);
}

TEST_F(MapsTimeframeControlTest, ArrowsShiftTheRangeByItsLengthReportingTheToYearFirst)
{
    struct Case {
        bool next;
        bool releaseOnArrow;
        QList<QPair<QString, qint64>> calls;
    };
    const Case cases[] = {
        {true, true, {{QStringLiteral("to"), 2000}, {QStringLiteral("from"), 1950}}},
        {false, true, {{QStringLiteral("to"), 1900}, {QStringLiteral("from"), 1850}}},
        {true, false, {}},   // moving off the arrow cancels
    };
    for (const Case& c : cases) {
        delegate.calls.clear();
        show(1900, 1950);
        const QRectF arrow = c.next ? control.rectForJumpNextControl() : control.rectForJumpBackControl();
        control.pressAtPoint(arrow.center());
        EXPECT_EQ(c.next ? control.didHitJumpNextControl() : control.didHitJumpBackControl(), true);
        EXPECT_FALSE(control.didHitFromControl() || control.didHitToControl());
        control.releaseAtPoint(c.releaseOnArrow ? arrow.center() : at(200));
        EXPECT_EQ(delegate.calls, c.calls);
        EXPECT_FALSE(control.didHitJumpNextControl() || control.didHitJumpBackControl());
        if (c.calls.isEmpty()) {
            EXPECT_FALSE(control.isAnimating());
            continue;
        }
        // The knobs glide to the reported years.
        EXPECT_EQ(control.toYearKnobPosition(), c.calls[0].second);
        EXPECT_EQ(control.fromYearKnobPosition(), c.calls[1].second);
        EXPECT_TRUE(control.isAnimating());
        Testing::advance(5);
        EXPECT_FALSE(control.isAnimating());
        EXPECT_DOUBLE_EQ(control.displayToYearKnobPosition(), double(c.calls[0].second));
        EXPECT_DOUBLE_EQ(control.displayFromYearKnobPosition(), double(c.calls[1].second));
    }
}

TEST_F(MapsTimeframeControlTest, KnobsGlideAFifthOfTheWayEachTickAndStopExactly)
{
    control.setDelegate(&delegate);
    // Never drawn: the knobs start where they belong, nothing to animate.
    control.updateWithYears(1800, 2000, 1800, 2000);
    EXPECT_DOUBLE_EQ(control.displayFromYearKnobPosition(), 1800);
    EXPECT_FALSE(control.isAnimating());

    control.updateWithYears(1800, 2000, 1900, 2000);
    EXPECT_DOUBLE_EQ(control.displayFromYearKnobPosition(), 1800);
    ASSERT_TRUE(control.isAnimating());
    Testing::advance(MapsDiagramPaneTimeframeControl::AnimationInterval);
    EXPECT_DOUBLE_EQ(control.displayFromYearKnobPosition(), 1820);
    Testing::advance(MapsDiagramPaneTimeframeControl::AnimationInterval);
    EXPECT_DOUBLE_EQ(control.displayFromYearKnobPosition(), 1836);
    EXPECT_DOUBLE_EQ(control.displayToYearKnobPosition(), 2000);

    // 100 years shrink to four fifths a tick: below 0.1 after 31 ticks, so
    // the 32nd sets the knob exactly and the 33rd ends the timer.
    int ticks = 2;
    while (control.displayFromYearKnobPosition() != 1900 && ticks < 100) {
        Testing::advance(MapsDiagramPaneTimeframeControl::AnimationInterval);
        ++ticks;
    }
    EXPECT_EQ(ticks, 32);
    EXPECT_TRUE(control.isAnimating());
    Testing::advance(MapsDiagramPaneTimeframeControl::AnimationInterval);
    EXPECT_FALSE(control.isAnimating());
    EXPECT_EQ(control.displayFromYearKnobPosition(), 1900);
}

TEST_F(MapsTimeframeControlTest, AResizeOrAPressMakesGlidingKnobsJumpToTheirPlaces)
{
    show(1800, 2000);
    control.updateWithYears(1800, 2000, 1900, 1950);
    ASSERT_TRUE(control.isAnimating());
    control.setFrameSize(QSizeF(500, 40));
    EXPECT_FALSE(control.isAnimating());
    EXPECT_DOUBLE_EQ(control.displayFromYearKnobPosition(), 1900);
    EXPECT_DOUBLE_EQ(control.displayToYearKnobPosition(), 1950);

    control.updateWithYears(1800, 2000, 1850, 1950);
    ASSERT_TRUE(control.isAnimating());
    control.pressAtPoint(at(5));
    EXPECT_FALSE(control.isAnimating());
    EXPECT_DOUBLE_EQ(control.displayFromYearKnobPosition(), 1850);
}

TEST_F(MapsTimeframeControlTest, WhileTheDelegateRefusesNothingChangesButTheDataSourceStillShows)
{
    show(1900, 1950);
    delegate.allows = false;
    control.pressAtPoint(at(xOf(1900)));
    EXPECT_FALSE(control.didHitFromControl());
    control.pressAtPoint(at(xOf(1850)));
    EXPECT_EQ(control.fromYearKnobPosition(), 1900);
    control.releaseAtPoint(at(xOf(1850)));
    EXPECT_TRUE(delegate.calls.isEmpty());

    // A grab made before the refusal is not released into a report either.
    delegate.allows = true;
    control.pressAtPoint(at(xOf(1950)));
    ASSERT_TRUE(control.didHitToControl());
    delegate.allows = false;
    control.releaseAtPoint(at(xOf(1990)));
    EXPECT_TRUE(delegate.calls.isEmpty());

    control.updateWithYears(1800, 2000, 1920, 1980);
    EXPECT_EQ(control.fromYearKnobPosition(), 1920);
    EXPECT_EQ(control.toYearKnobPosition(), 1980);

    // Without a delegate the control refuses as well.
    control.setDelegate(nullptr);
    control.updateWithYears(1800, 2000, 1900, 1950);
    control.pressAtPoint(at(xOf(1850)));
    EXPECT_EQ(control.fromYearKnobPosition(), 1900);
}

TEST_F(MapsTimeframeControlTest, ReadsItsYearsFromADataSource)
{
    control.setDelegate(&delegate);
    YearsDataSource source(1700, 1900, 1750, 1800);
    control.updateWithDataSource(&source);
    EXPECT_EQ(control.minYear(), 1700);
    EXPECT_EQ(control.maxYear(), 1900);
    EXPECT_EQ(control.fromYearKnobPosition(), 1750);
    EXPECT_EQ(control.toYearKnobPosition(), 1800);
    EXPECT_DOUBLE_EQ(control.displayFromYearKnobPosition(), 1750);

    // No data source: all years 0, and presses do nothing.
    control.updateWithDataSource(nullptr);
    EXPECT_EQ(control.minYear(), 0);
    EXPECT_EQ(control.maxYear(), 0);
    control.pressAtPoint(at(200));
    EXPECT_FALSE(control.didHitFromControl() || control.didHitToControl());

    // A range of "no year" (-1) within known years comes to rest at once
    // instead of chasing -1 below the first year for ever.
    control.updateWithYears(1800, 2000, 1900, 1950);
    control.stopAnimation();
    control.updateWithYears(1800, 2000, -1, -1);
    EXPECT_FALSE(control.isAnimating());
}

TEST_F(MapsTimeframeControlTest, TheToYearIsLeftOutWhereTheLabelsWouldOverlap)
{
    show(1900, 1950);
    EXPECT_TRUE(control.showsToYearLabel());
    show(1900, 1920);   // 30 points apart: closer than a label
    EXPECT_FALSE(control.showsToYearLabel());
}

} // namespace MapsTimeframeControlTestFile
