/*
 * Drives a DiagramView through its public calls and hand-made events, then checks where it
 * scrolls, what it draws and what it reports. A test fills a container with plain boxes through
 * ChartFixture, hands it over with show(), sends a gesture, and reads the view's rectangles,
 * layers and scrollers or the notes in RecordingDelegate. The table-driven tests build a fresh
 * fixture for each case, so no origin, zoom or log entry carries over. Chart and view coordinates
 * grow upwards in y; pixel rows of the rendered image grow downwards. The moc output included at
 * the end is needed because RecordingDelegate is a Q_OBJECT class declared in a source file.
 */
#include "Classes/FunctionPanes/Charts/DiagramView.h"

#include "Classes/FunctionPanes/Charts/BubbleLayer.h"

#include "Classes/Foundation/ErrorBadgeLayer.h"
#include "OrvantaCore/Charts/BaseDiagramObject.h"
#include "OrvantaCore/Charts/BaseDiagramObjectLayer.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Scroller.h"

#include "support/TestSupport.h"

#include <QApplication>
#include <QPainter>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

namespace DiagramViewTestFile {

// A plain coloured box as a chart object.
class BoxObject : public BaseDiagramObject {
public:
    explicit BoxObject(const QRectF& frame, const QColor& color = QColor(40, 90, 160)) : color_(color) { setFrame(frame); }
    QString diagramObjectKind() const override { return QStringLiteral("testBox"); }
    void drawObjectWithMode(int mode, double zoomFactor, Platform::GraphicsContext& context) override
    {
        Q_UNUSED(mode);
        Q_UNUSED(zoomFactor);
        // The fill starts at (0, 0), not at the frame's corner: the context's coordinates are the
        // object's own. A box at (1000, 5) would otherwise be painted 1000 points away from its
        // layer.
        context.painter()->fillRect(QRectF(QPointF(0, 0), frame().size()), color_);
    }

private:
    QColor color_;
};

// Records what the view tells its pane; limits and validity as set.
class RecordingDelegate : public QObject, public DiagramViewDelegateProtocol {
    Q_OBJECT
public:
    bool respondsToDiagramObjectValidForMouseDown() const override { return true; }
    // With invalidObject left null, whatever real object is pressed passes. A test refuses one box
    // by storing its pointer there before the press.
    bool diagramObjectValidForMouseDown(BaseDiagramObject* object) override { return object != invalidObject; }
    void diagramObjectHasBeenClicked(BaseDiagramObject* object) override { log << QStringLiteral("clicked ") + name(object); }
    void mouseHasEnteredDiagramObject(BaseDiagramObject* object) override { log << QStringLiteral("entered ") + name(object); }
    void mouseHasExitedDiagramObject(BaseDiagramObject* object) override { log << QStringLiteral("exited ") + name(object); }
    void zoomFactorChanged() override { ++zoomChanges; }
    // Limits are announced in two steps: this answer says whether there are any, and just then do
    // the two values below count. Without limits those return 0, which must not be used as a
    // bound, since a maximum of 0 would leave no zoom at all.
    bool respondsToZoomLimits() const override { return limits.has_value(); }
    float maximumZoomFactor() override { return limits ? limits->second : 0; }
    float minimumZoomFactor() override { return limits ? limits->first : 0; }
    void diagramViewDidScroll(DiagramView* view) override
    {
        Q_UNUSED(view);
        ++scrolls;
    }

    // A box added without a name is logged as "?", so an unexpected click on it still shows up
    // when the log is compared.
    QString name(BaseDiagramObject* object) const { return names.value(object, QStringLiteral("?")); }

    // The keys are borrowed pointers, used for lookup alone; the entries do not keep their objects
    // alive.
    QHash<BaseDiagramObject*, QString> names;
    BaseDiagramObject* invalidObject = nullptr;
    std::optional<std::pair<float, float>> limits; // minimum, maximum
    QStringList log;
    int zoomChanges = 0;
    int scrolls = 0;
};

// A chart view filling a 311 by 211 superview: with the scrollers' space
// kept, the view rectangle is 300 by 200 points.
struct ChartFixture {
    ChartFixture()
        : superview(std::make_unique<Platform::View>(QRectF(0, 0, 311, 211))),
          view(new DiagramView(QRectF(0, 0, 311, 211))),
          container(DiagramObjectsContainer::container())
    {
        // Entering the superview creates the scrollers and hands over ownership of the view. The
        // view member is a plain pointer from here on, and a test must not delete it while the
        // superview holds it.
        superview->addSubview(view);
        view->setDelegate(&delegate);
    }
    BoxObject* add(const QRectF& frame, const QString& name = QString(), const QColor& color = QColor(40, 90, 160))
    {
        // This reference ends with the function. The returned plain pointer stays good because the
        // container holds the object, so do not use it after the object has been removed from the
        // container.
        auto object = Platform::make<BoxObject>(frame, color);
        container->addDiagramObject(object.get());
        if (!name.isEmpty()) delegate.names.insert(object.get(), name);
        return object.get();
    }
    void show() { view->setObjectsContainer(container.get()); }
    QPointF origin() const { return view->currentViewRect().topLeft(); }
    // An event at a point of the view's bounds (where its layers lie).
    Platform::Event mouse(Platform::EventType type, const QPointF& point, qint64 clicks = 1) const
    {
        // The conversion lets tests give points in the view's own bounds even when its frame has
        // moved: with the horizontal scroller shown, the frame starts at y 11 instead of 0.
        return Platform::Event::mouseEvent(type, view->convertPointToView(point, nullptr), 0, 0, superview.get(), clicks);
    }
    void click(const QPointF& down, const QPointF& up)
    {
        view->mouseDown(mouse(Platform::EventType::LeftMouseDown, down));
        // A press and release at one point sends no drag, like a mouse held still. Otherwise the
        // drag to the new point comes before the release, in the order a real pointer would
        // produce.
        if (up != down) view->mouseDragged(mouse(Platform::EventType::LeftMouseDragged, up));
        view->mouseUp(mouse(Platform::EventType::LeftMouseUp, up));
    }
    void drag(const QPointF& by)
    {
        // From empty space: a press nothing takes pans the chart.
        view->mouseDraggedWithoutResponderHit(mouse(Platform::EventType::LeftMouseDragged, QPointF()), by);
    }
    // A wheel turned by points (x to the right, y up), Ctrl (the command key) held or not.
    void wheel(const QPointF& points, bool command = false)
    {
        // The movement travels in the pixel delta, which holds whole numbers, so toPoint() rounds
        // fractions away. The angle delta is a fixed 120 in each call, and expected values must
        // follow from the points alone: (10, 20) moves the origin by (-15, 30).
        QWheelEvent event(QPointF(50, 50), view->mapToGlobal(QPointF(50, 50)), points.toPoint(), QPoint(0, 120),
                          Qt::NoButton, command ? Qt::ControlModifier : Qt::NoModifier, Qt::NoScrollPhase, false);
        view->scrollWheel(Platform::Event::fromWheelEvent(event, view));
    }
    void pinch(double magnification)
    {
        // The magnification is a change and not the zoom to reach: from zoom 1, 0.25 leads to 1.25
        // and -0.8 to 0.2.
        view->magnifyWithEvent(Platform::Event::magnifyEvent(QPointF(50, 50), 0, 0, superview.get(), magnification));
    }
    // The sublayer transform's translation of the container layer.
    QPointF translation() const { return view->objectsContainerLayer()->sublayerTransform().map(QPointF(0, 0)); }

    // Members are destroyed in reverse order, so declaring the delegate first makes it outlive the
    // superview and the view inside it. Moved below them, it would be gone while the view still
    // held its address.
    RecordingDelegate delegate;
    std::unique_ptr<Platform::View> superview;
    DiagramView* view;
    Platform::Ref<DiagramObjectsContainer> container;
};

// What a scroller should show: hidden, or shown with a knob proportion and value.
struct ScrollerState {
    // Writing just {false} leaves the proportion at 1 and the value at 0: a scroller with nothing
    // to scroll is expected to have a knob as long as its track.
    bool shown;
    double proportion = 1;
    double value = 0;
};

void expectScroller(const Platform::Scroller* scroller, const ScrollerState& state)
{
    // A failed ASSERT leaves this function alone, which is also why it must return void; the
    // calling test goes on to its next check.
    ASSERT_NE(scroller, nullptr);
    EXPECT_EQ(!scroller->isHidden(), state.shown);
    EXPECT_EQ(scroller->QWidget::isEnabled(), state.shown);
    // The proportion is compared even for a hidden scroller, where it must be 1. The value is
    // compared for a shown one only, as a hidden knob's position is left open.
    EXPECT_NEAR(scroller->knobProportion(), state.proportion, 1e-6);
    if (state.shown) EXPECT_NEAR(scroller->doubleValue(), state.value, 1e-6);
}

} // namespace DiagramViewTestFile

using namespace DiagramViewTestFile;

// Each axis is settled apart. Where the area fits, the view rectangle is centred on it: a chart
// 100 wide has an area from -20 to 120, centre 50, so the origin is 50 - 150 = -100. Where it does
// not fit, the view moves just far enough to lie inside: an area starting at 80 pulls the origin
// from 0 to 80, and one ending at -980 pulls it down to -980 - 200 = -1180.
TEST(DiagramView, EachAxisCentresASmallerChartAndKeepsALargerOneInsideItsArea)
{
    struct Case {
        const char* name;
        QRectF chart;             // one object
        QPointF origin;           // of the view rectangle afterwards
        QRectF viewFrame;         // in the superview
        // Values run from 0 at the left or top to 1 at the right or bottom, so the vertical one
        // runs against y. A view in the area's bottom left corner therefore has horizontal 0 and
        // vertical 1.
        ScrollerState horizontal, vertical;
    };
    // The scroll area is the chart grown by 20; the view rectangle starts at (0, 0).
    const Case cases[] = {
        {"smaller both ways: centred both ways", QRectF(0, 0, 100, 50), QPointF(-100, -75), QRectF(0, 0, 311, 211),
         {false}, {false}},
        {"wider: pulled to the area's left edge, centred vertically", QRectF(100, 0, 1000, 50), QPointF(80, -75),
         QRectF(0, 11, 311, 200), {true, 300.0 / 1040, 0}, {false}},
        {"taller: pulled down to the area's top edge, centred sideways", QRectF(0, -2000, 50, 1000),
         QPointF(-125, -1180), QRectF(0, 0, 300, 211), {false}, {true, 200.0 / 1040, 0}},
        {"larger both ways: the area's bottom left corner", QRectF(500, 500, 1000, 1000), QPointF(480, 480),
         QRectF(0, 11, 300, 200), {true, 300.0 / 1040, 0}, {true, 200.0 / 1040, 1}},
        {"larger both ways, left of and below the start", QRectF(-2000, -2000, 1000, 1000), QPointF(-1280, -1180),
         QRectF(0, 11, 300, 200), {true, 300.0 / 1040, 1}, {true, 200.0 / 1040, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartFixture f;
        f.add(c.chart);
        f.show();
        EXPECT_EQ(f.view->currentScrollArea(), c.chart.adjusted(-20, -20, 20, 20));
        EXPECT_EQ(f.origin(), c.origin);
        // The view rectangle keeps this size whichever scrollers show; it is the frame that gives
        // up 11 points for a shown one.
        EXPECT_EQ(f.view->currentViewRect().size(), QSizeF(300, 200));
        EXPECT_EQ(f.translation(), -c.origin);
        EXPECT_EQ(f.view->frame(), c.viewFrame);
        expectScroller(f.view->horizontalScroller(), c.horizontal);
        expectScroller(f.view->verticalScroller(), c.vertical);
        // Shown scrollers sit beside the view in its superview.
        const QRectF frame = f.view->frame();
        if (c.vertical.shown)
            EXPECT_EQ(f.view->verticalScroller()->frame(), QRectF(frame.right(), frame.y(), 11, frame.height()));
        // With y growing upwards, the strip below the view is found by subtracting: a frame
        // starting at y 11 leaves 0 to 11 for the scroller.
        if (c.horizontal.shown)
            EXPECT_EQ(f.view->horizontalScroller()->frame(), QRectF(frame.x(), frame.y() - 11, frame.width(), 11));
        EXPECT_EQ(f.view->verticalScroller()->superview(), f.superview.get());
        // Shrinking the chart again gives the space back.
        f.container->removeAllObjects();
        f.add(QRectF(0, 0, 10, 10));
        EXPECT_EQ(f.view->frame(), QRectF(0, 0, 311, 211));
        EXPECT_TRUE(f.view->horizontalScroller()->isHidden());
        EXPECT_TRUE(f.view->verticalScroller()->isHidden());
    }
}

// The origin may run from the area's near edge to its far edge less the view's size: x from -20 to
// 1020 - 300 = 720, y from -20 to 1020 - 200 = 820. A wheel of (100, -100) asks for (-150, -150)
// and is held at (-20, -20).
TEST(DiagramView, ScrollingStopsAtTheChartGrownBy20)
{
    struct Case {
        const char* name;
        std::function<void(ChartFixture&)> gesture;
        QPointF origin;
    };
    // Chart (0, 0, 1000, 1000): area (-20, -20, 1040, 1040); the view starts at (0, 0).
    const Case cases[] = {
        {"wheel: 1.5 points per point, y up", [](ChartFixture& f) { f.wheel(QPointF(10, 20)); }, QPointF(-15, 30)},
        {"wheel past the bottom left", [](ChartFixture& f) { f.wheel(QPointF(100, -100)); }, QPointF(-20, -20)},
        {"wheel past the top right", [](ChartFixture& f) { f.wheel(QPointF(-1000, 1000)); }, QPointF(720, 820)},
        {"drag: the chart follows the pointer", [](ChartFixture& f) { f.drag(QPointF(-40, 30)); }, QPointF(40, 30)},
        {"drag past the bottom left", [](ChartFixture& f) { f.drag(QPointF(100, -50)); }, QPointF(-20, -20)},
        {"drag past the top right", [](ChartFixture& f) { f.drag(QPointF(-5000, 5000)); }, QPointF(720, 820)},
        {"a locked view (objects being dragged) is not held back",
         [](ChartFixture& f) {
             // The lock has to be set before the drag. It lifts the limit, so the origin reaches
             // (-100, -50), well outside the area's edge at -20.
             f.view->setCurrentViewIsLocked(true);
             f.drag(QPointF(100, -50));
         },
         QPointF(-100, -50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartFixture f;
        f.add(QRectF(0, 0, 1000, 1000));
        f.show();
        ASSERT_EQ(f.origin(), QPointF(0, 0));
        // Showing the chart may already have been reported as a scroll, so the gesture is judged
        // by growth from this count and not by a fixed number.
        const int scrolls = f.delegate.scrolls;
        c.gesture(f);
        EXPECT_EQ(f.origin(), c.origin);
        EXPECT_EQ(f.translation(), -c.origin);
        EXPECT_GT(f.delegate.scrolls, scrolls);
        EXPECT_FLOAT_EQ(f.view->zoomFactor(), 1);
    }
}

// A part changes the scroller's value, and the origin becomes the area's edge plus that share of
// the room. A page is the knob's proportion: 300 / 1040 of 740 is about 213.5 points. A line is
// 0.005 of the room, or 3.7 points. On the vertical scroller a smaller value means a higher
// origin, up to 820 at value 0.
TEST(DiagramView, ScrollerActionsMoveTheViewByTheirPart)
{
    struct Case {
        const char* name;
        bool vertical;
        Platform::ScrollerPart part;
        std::optional<double> knobValue; // set before a knob action
        QPointF origin;
    };
    // Chart (0, 0, 1000, 1000): area (-20, -20, 1040, 1040); room to scroll: 740 across, 840 up.
    const Case cases[] = {
        {"a page right moves by the knob's proportion", false, Platform::ScrollerPart::IncrementPage, {},
         QPointF(740 * 300.0 / 1040, 0)},
        {"a line left moves by 0.005", false, Platform::ScrollerPart::DecrementLine, {}, QPointF(-740 * 0.005, 0)},
        {"a page up (towards 0) moves the view up", true, Platform::ScrollerPart::DecrementPage, {},
         QPointF(0, 840 * 200.0 / 1040)},
        {"the horizontal knob halfway", false, Platform::ScrollerPart::Knob, 0.5, QPointF(350, 0)},
        {"the vertical knob at the top", true, Platform::ScrollerPart::Knob, 0.0, QPointF(0, 820)},
        {"a page past the end stops at the edge", true, Platform::ScrollerPart::IncrementPage, {}, QPointF(0, -20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartFixture f;
        f.add(QRectF(0, 0, 1000, 1000));
        f.show();
        Platform::Scroller* scroller = c.vertical ? f.view->verticalScroller() : f.view->horizontalScroller();
        ASSERT_TRUE(scroller && scroller->QWidget::isEnabled());
        // A knob action has no step of its own, so the value must be in place before
        // performPart(). Halfway across is -20 + 0.5 * 740 = 350.
        if (c.knobValue) scroller->setDoubleValue(*c.knobValue);
        scroller->performPart(c.part);
        EXPECT_NEAR(f.origin().x(), c.origin.x(), 1e-6);
        EXPECT_NEAR(f.origin().y(), c.origin.y(), 1e-6);
    }

    // The line step grows with the zoom.
    ChartFixture f;
    f.add(QRectF(0, 0, 1000, 1000));
    f.show();
    f.view->setZoomFactor(2, false);
    // Read after the zoom, because zooming moves the origin too. At zoom 2 the area is 2080 wide
    // and the room 1780, and a line is 0.01 of it instead of 0.005: 17.8 points.
    const QPointF before = f.origin();
    f.view->horizontalScroller()->performPart(Platform::ScrollerPart::IncrementLine);
    EXPECT_NEAR(f.origin().x() - before.x(), (1040 * 2 - 300) * 0.01, 1e-6);
}

// The centre is held in object space, then the usual edge rules apply. At 0.1 the area is 204 each
// way, from -2 to 202. Across it fits into 300 and is centred at 100, which is 1000 in object
// space. Upwards it exceeds 200: the wanted centre 151 needs an origin of 51, but the highest is
// 202 - 200 = 2, so the centre ends at 102, or 1020 in object space.
TEST(DiagramView, ZoomKeepsThePointAtTheCentreWhereTheAreaAllows)
{
    struct Case {
        float zoom;
        QPointF centre; // in object space
    };
    // Focused on a box centred at (1510, 1510) of a 2000 by 2000 chart.
    const Case cases[] = {
        {2.0f, QPointF(1510, 1510)},
        {0.5f, QPointF(1510, 1510)},
        {1.25f, QPointF(1510, 1510)},
        // Small enough to fit across: centred on the area that way, and
        // kept inside it upwards.
        {0.1f, QPointF(1000, 1020)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        ChartFixture f;
        f.add(QRectF(0, 0, 2000, 2000));
        BaseDiagramObject* target = f.add(QRectF(1500, 1500, 20, 20));
        f.show();
        f.view->focusOnDiagramObject(target);
        // The cases rest on this start: the target lies far enough from the edges for the focus to
        // centre it exactly.
        ASSERT_EQ(f.view->centerOfCurrentViewRectInObjectSpace(), QPointF(1510, 1510));
        f.view->setZoomFactor(c.zoom, false);
        EXPECT_FLOAT_EQ(f.view->zoomFactor(), c.zoom);
        EXPECT_NEAR(f.view->centerOfCurrentViewRectInObjectSpace().x(), c.centre.x(), 1e-3);
        EXPECT_NEAR(f.view->centerOfCurrentViewRectInObjectSpace().y(), c.centre.y(), 1e-3);
        // Widened from the float, so the expected rectangles use the zoom the view was given: 0.1f
        // is not the same number as the double 0.1. The margin of 20 is scaled together with the
        // chart.
        const double z = c.zoom;
        EXPECT_EQ(f.view->currentScrollArea(), QRectF(-20 * z, -20 * z, 2040 * z, 2040 * z));
        // Focusing does not count as a zoom change, so the single call above must give a single
        // notice.
        EXPECT_EQ(f.delegate.zoomChanges, 1);
        // The object layers are laid out for the zoom.
        EXPECT_EQ(target->existingLayer()->frame(),
                  QRectF(1500 * z, 1500 * z, 20 * z, 20 * z));
    }

    // A zoom of nothing is refused: later zooms would divide by it.
    ChartFixture f;
    f.add(QRectF(0, 0, 2000, 2000));
    f.show();
    f.view->setZoomFactor(0, false);
    f.view->setZoomFactor(-1, false);
    EXPECT_FLOAT_EQ(f.view->zoomFactor(), 1);
    // A refused zoom must stay silent as well, or the pane would react to a change that did not
    // happen.
    EXPECT_EQ(f.delegate.zoomChanges, 0);
}

// The ratios are 300 / 600 = 0.5 across and 200 / 200 = 1 upwards. They are reduced by a
// hundredth, so at 0.99 the grown chart is 198 high and needs no vertical scroller. The limits
// apply after that reduction: a maximum of 0.4 gives 0.4, not 0.396.
TEST(DiagramView, FitModesTakeTheirRatioWithinTheLimits)
{
    struct Case {
        const char* name;
        int mode;
        float maximum, minimum;
        float zoom;
        // A limit can undo the fit. Raised to 0.6, the grown chart is 360 wide, and at 0.7 it is
        // 420, both more than the 300 there are.
        bool horizontalShown;
    };
    // Chart 560 by 160: grown by 20 it is 600 by 200, against a view of 300 by 200.
    const Case cases[] = {
        {"both ways takes the smaller ratio", 0, 10, 0.01f, 0.5f * 0.99f, false},
        {"the width", 10, 10, 0.01f, 0.5f * 0.99f, false},
        {"the height: the chart overflows sideways", 11, 10, 0.01f, 0.99f, true},
        {"cut to the maximum", 0, 0.4f, 0.01f, 0.4f, false},
        {"raised to the minimum", 0, 10, 0.6f, 0.6f, true},
        {"the height, cut to the maximum", 11, 0.7f, 0.01f, 0.7f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartFixture f;
        f.add(QRectF(0, 0, 560, 160));
        f.show();
        // The maximum goes first here, while the delegate's limits pair holds the minimum first.
        // Both are floats, so swapping them would still compile.
        f.view->setZoomFactorToFitWithMaxZoomFactor(c.maximum, c.minimum, c.mode);
        EXPECT_FLOAT_EQ(f.view->zoomFactor(), c.zoom);
        EXPECT_EQ(!f.view->horizontalScroller()->isHidden(), c.horizontalShown);
        EXPECT_TRUE(f.view->verticalScroller()->isHidden());
        EXPECT_EQ(f.delegate.zoomChanges, 1);
    }
}

// The origin is the object's centre less half the view, (150, 100), then held inside the area. The
// corner box has its centre at (1975, 10) and asks for (1825, -90); the edges allow 2020 - 300 =
// 1720 across and no less than -20 upwards.
TEST(DiagramView, FocusCentresTheObjectWithinTheArea)
{
    struct Case {
        const char* name;
        QRectF object;
        QPointF origin;
    };
    // Chart 2000 by 1000: area (-20, -20, 2040, 1040).
    const Case cases[] = {
        {"in the middle: centred", QRectF(1000, 500, 100, 50), QPointF(900, 425)},
        {"in the bottom right corner: the area's edges", QRectF(1950, 0, 50, 20), QPointF(1720, -20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartFixture f;
        f.add(QRectF(0, 0, 2000, 1000));
        BaseDiagramObject* target = f.add(c.object);
        f.show();
        f.view->focusOnDiagramObject(target);
        EXPECT_EQ(f.origin(), c.origin);
    }
}

// The new zoom is worked out first and cut to the limits afterwards. A command-scroll of 300 gives
// 1 + 3 = 4, cut to 2; a pinch of -0.8 gives 0.2, raised to 0.5. Without limits the same gestures
// end at 4 and 0.2.
TEST(DiagramView, GestureZoomStaysInsideTheDelegatesLimits)
{
    struct Case {
        const char* name;
        bool limited; // the delegate answers 0.5 ... 2
        std::function<void(ChartFixture&)> gesture;
        float zoom;
    };
    const Case cases[] = {
        {"command-scroll adds a hundredth of the delta", true, [](ChartFixture& f) { f.wheel(QPointF(0, 50), true); }, 1.5f},
        {"command-scroll cut to the maximum", true, [](ChartFixture& f) { f.wheel(QPointF(0, 300), true); }, 2.0f},
        {"command-scroll unlimited without limits", false, [](ChartFixture& f) { f.wheel(QPointF(0, 300), true); }, 4.0f},
        {"pinch adds the magnification", true, [](ChartFixture& f) { f.pinch(0.25); }, 1.25f},
        {"pinch raised to the minimum", true, [](ChartFixture& f) { f.pinch(-0.8); }, 0.5f},
        {"pinch unlimited without limits", false, [](ChartFixture& f) { f.pinch(-0.8); }, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartFixture f;
        f.add(QRectF(0, 0, 1000, 1000));
        // Filling the pair also makes respondsToZoomLimits() answer true; left empty, it stands
        // for a delegate that sets no limits.
        if (c.limited) f.delegate.limits = std::make_pair(0.5f, 2.0f);
        f.show();
        c.gesture(f);
        EXPECT_FLOAT_EQ(f.view->zoomFactor(), c.zoom);
        EXPECT_EQ(f.delegate.zoomChanges, 1);
    }
}

TEST(DiagramView, OnlyObjectsInTheVisibleRectangleKeepDrawnContents)
{
    ChartFixture f;
    BoxObject* near = f.add(QRectF(0, 0, 50, 50));
    // Both scrollers show, so the visible part ends at x 300 and this box at 310 is outside. It
    // would come into view if the 11 points of the scroller strip were counted in.
    BoxObject* right = f.add(QRectF(310, 0, 50, 50)); // just right of the view
    BoxObject* far = f.add(QRectF(2000, 2000, 50, 50));
    f.show();
    ASSERT_EQ(f.origin(), QPointF(0, 0));
    // The flag and the image must agree: a layer that has one without the other counts as not
    // drawn.
    const auto drawn = [](BaseDiagramObject* object) {
        BaseDiagramObjectLayer* layer = object->existingLayer();
        return layer && layer->hasDrawnContents() && !layer->contents().isNull();
    };
    EXPECT_TRUE(drawn(near));
    EXPECT_FALSE(drawn(right));
    EXPECT_FALSE(drawn(far));
    // Every object has its layer in the container layer, drawn or not.
    for (BaseDiagramObject* object : {near, right, far})
        EXPECT_EQ(object->existingLayer()->superlayer(), f.view->objectsContainerLayer());

    // Scrolled to the far box, the near one drops its contents.
    f.view->focusOnDiagramObject(far);
    EXPECT_FALSE(drawn(near));
    EXPECT_TRUE(drawn(far));
    // This asks for far more than the area allows and stops at (-20, -20), so the view covers x
    // -20 to 280. The 40 points of the later drag bring that to 20 to 320, which reaches the box
    // at 310.
    f.drag(QPointF(5000, -5000)); // back to the bottom left
    EXPECT_TRUE(drawn(near));
    EXPECT_FALSE(drawn(far));
    f.drag(QPointF(-40, 0)); // 40 points to the right: the right box comes in
    EXPECT_TRUE(drawn(right));

    // Both scrollers show: the visible rectangle is the view rectangle.
    EXPECT_EQ(f.view->visibleRect(), f.view->currentViewRect());
    EXPECT_EQ(f.view->currentlyVisibleRectForDiagramObjectLayer(far->existingLayer()), f.view->visibleRect());
    // On screen: the layer's bounds where the scrolled container layer shows them.
    EXPECT_EQ(f.view->onScreenRectOfDiagramObjectLayer(near->existingLayer()),
              QRectF(0, 0, 50, 50).translated(f.translation()));
    EXPECT_EQ(f.view->onScreenRectOfDiagramObjectLayer(nullptr), QRectF());

    // Hidden scrollers give their strips to the drawing.
    ChartFixture small;
    BoxObject* box = small.add(QRectF(0, 0, 100, 100));
    small.show();
    // The chart is still centred for 300 by 200, which puts the origin at (-100, -50). The 11
    // points gained each way are added at the right and the top.
    EXPECT_EQ(small.view->visibleRect(), QRectF(small.origin(), QSizeF(311, 211)));
    EXPECT_TRUE(drawn(box));
}

// Press and release must hit the same object, and the delegate must accept it. Points here are in
// view bounds: onA (90, 100) less the shift of (50, 80) is (40, 20) in the chart, the middle of A.
TEST(DiagramView, ClicksReachTheDelegateOnlyWhenReleasedOnThePressedObject)
{
    struct Case {
        const char* name;
        QPointF down, up;
        bool invalidA;
        QStringList log;
    };
    // Boxes A (0, 0, 80, 40) and B (120, 0, 80, 40): the chart is centred,
    // the view rectangle at (-50, -80); A shows at (50, 80), B at (170, 80).
    const QPointF onA(90, 100), onB(210, 100), empty(150, 180);
    const Case cases[] = {
        {"released on the object pressed", onA, onA, false, {"clicked A"}},
        {"released on another object", onA, onB, false, {}},
        {"released on empty space", onA, empty, false, {}},
        {"an object the delegate refuses", onA, onA, true, {}},
        {"pressed on empty space", empty, onA, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartFixture f;
        BoxObject* a = f.add(QRectF(0, 0, 80, 40), QStringLiteral("A"));
        f.add(QRectF(120, 0, 80, 40), QStringLiteral("B"));
        f.show();
        ASSERT_EQ(f.origin(), QPointF(-50, -80));
        if (c.invalidA) f.delegate.invalidObject = a;
        f.click(c.down, c.up);
        QStringList clicks;
        // Hover notes go into the same log, so the clicks are picked out, in their order, before
        // comparing.
        for (const QString& entry : f.delegate.log)
            if (entry.startsWith(QLatin1String("clicked"))) clicks << entry;
        EXPECT_EQ(clicks, c.log);
    }

    // Hover: exits before entries, object layers only.
    ChartFixture f;
    f.add(QRectF(0, 0, 80, 40), QStringLiteral("A"));
    f.add(QRectF(120, 0, 80, 40), QStringLiteral("B"));
    f.show();
    f.view->mouseMoved(f.mouse(Platform::EventType::MouseMoved, onA));
    f.view->mouseMoved(f.mouse(Platform::EventType::MouseMoved, onB));
    f.view->mouseMoved(f.mouse(Platform::EventType::MouseMoved, empty));
    // The last move leaves B with nothing under the pointer, so an exit comes without an entry.
    // The extra parentheses keep the commas of the braced list from splitting the macro's
    // arguments.
    EXPECT_EQ(f.delegate.log, (QStringList{"entered A", "exited A", "entered B", "exited B"}));
    // A double click clicks twice: the second click reopens what the first press closed.
    f.delegate.log.clear();
    f.click(onA, onA);
    // Sent by hand because click() builds its events with a click count of 1, and this press has
    // to carry 2.
    f.view->mouseDown(f.mouse(Platform::EventType::LeftMouseDown, onA, 2));
    f.view->mouseUp(f.mouse(Platform::EventType::LeftMouseUp, onA, 2));
    EXPECT_EQ(f.delegate.log.filter(QStringLiteral("clicked")), (QStringList{"clicked A", "clicked A"}));
    // Neither the container layer nor the host layer belongs to a chart object, so hover and press
    // on them must both be turned down.
    EXPECT_FALSE(f.view->mouseEnteredInLayer(f.view->objectsContainerLayer()));
    EXPECT_FALSE(f.view->mouseDownInLayer(f.mouse(Platform::EventType::LeftMouseDown, empty), f.view->hostLayer()));
}

TEST(DiagramView, PressesScrollingAndZoomingCloseThePopup)
{
    struct Case {
        const char* name;
        std::function<void(ChartFixture&)> action;
        // The points are chosen around the bubble at (110, 120, 60, 50): (140, 150) is inside it,
        // while (120, 110) is on box A just below it.
        bool closes;
    };
    // A chart spanning (0, 0, 1000, 1000) with box A at (100, 100, 80, 40); the view at (0, 0).
    const Case cases[] = {
        {"a press on empty space", [](ChartFixture& f) { f.click(QPointF(20, 20), QPointF(20, 20)); }, true},
        {"a press on an object", [](ChartFixture& f) { f.click(QPointF(120, 110), QPointF(120, 110)); }, true},
        {"the wheel", [](ChartFixture& f) { f.wheel(QPointF(0, 10)); }, true},
        {"command-scroll", [](ChartFixture& f) { f.wheel(QPointF(0, 10), true); }, true},
        {"a pinch", [](ChartFixture& f) { f.pinch(0.1); }, true},
        {"a zoom from the pane", [](ChartFixture& f) { f.view->setZoomFactor(1.5f, true); }, true},
        {"a press inside the pop-up itself", [](ChartFixture& f) { f.click(QPointF(140, 150), QPointF(140, 150)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartFixture f;
        // Two small boxes at opposite corners stretch the chart to 1000 by 1000. The origin can
        // then stay at (0, 0), and view points equal chart points.
        f.add(QRectF(0, 0, 10, 10));
        f.add(QRectF(990, 990, 10, 10));
        BoxObject* a = f.add(QRectF(100, 100, 80, 40), QStringLiteral("A"));
        f.show();
        ASSERT_EQ(f.origin(), QPointF(0, 0));
        // The test holds its own reference, so the pop-up can still be asked for its superlayer
        // after the view has let go of it.
        Platform::Ref<BubbleLayer> popup = BubbleLayer::bubble();
        Platform::Ref<Platform::Layer> content = Platform::Layer::layer();
        content->setBounds(QRectF(0, 0, 40, 10));
        popup->setContentLayer(content.get());
        f.view->presentPopup(popup.get(), a);
        ASSERT_EQ(f.view->currentPopup(), popup.get());
        ASSERT_EQ(popup->superlayer(), f.view->hostLayer());
        // Above the object's centre, the arrow's tip on it.
        EXPECT_EQ(popup->edgeForArrow(), 1u);
        // The bubble adds 20 to the content's width and 40 to its height, arrow included: 40 by 10
        // becomes 60 by 50. A's centre is (140, 120), so the left edge is 140 - 30 = 110 and the
        // bottom edge 120.
        EXPECT_EQ(popup->frame(), QRectF(110, 120, 60, 50));
        c.action(f);
        // Both sides are checked: a view that forgot the pop-up but left its layer in the host
        // would go on showing it.
        EXPECT_EQ(f.view->currentPopup() == nullptr, c.closes);
        EXPECT_EQ(popup->superlayer() == nullptr, c.closes);
    }
}

TEST(DiagramView, PopupsOpenAsBubblesInsideTheViewOneAtATimeAndOtherLayersAreRefused)
{
    ChartFixture f;
    f.add(QRectF(0, 0, 10, 10));
    f.add(QRectF(990, 990, 10, 10));
    BoxObject* a = f.add(QRectF(100, 100, 80, 40), QStringLiteral("A"));
    BoxObject* b = f.add(QRectF(200, 20, 40, 20), QStringLiteral("B"));
    f.show();
    ASSERT_EQ(f.origin(), QPointF(0, 0));
    const QRectF hostBounds = f.view->hostLayer()->bounds();
    ASSERT_EQ(hostBounds, QRectF(0, 0, 300, 200));

    auto bubbleOfHeight = [](double height) {
        Platform::Ref<BubbleLayer> bubble = BubbleLayer::bubble();
        Platform::Ref<Platform::Layer> content = Platform::Layer::layer();
        content->setBounds(QRectF(0, 0, 60, height));
        bubble->setContentLayer(content.get());
        return bubble;
    };
    // 110 high with its arrow: too high above A (centre y 120), fits below.
    Platform::Ref<BubbleLayer> first = bubbleOfHeight(70);
    f.view->presentPopup(first.get(), a);
    // Edge 1 is the bubble's bottom and 3 its top, the side that faces the object. Above A this
    // bubble would reach 120 + 110 = 230, over the host's 200; below, it starts at 120 - 110 = 10.
    EXPECT_EQ(first->edgeForArrow(), 3u);
    EXPECT_EQ(first->frame(), QRectF(100, 10, 80, 110));

    // A second pop-up replaces the first.
    Platform::Ref<BubbleLayer> second = bubbleOfHeight(20);
    f.view->presentPopup(second.get(), b);
    EXPECT_EQ(first->superlayer(), nullptr);
    EXPECT_EQ(f.view->currentPopup(), second.get());
    EXPECT_EQ(second->edgeForArrow(), 1u);
    // The position is the arrow's tip and not the bubble's middle: B's centre, (200 + 20, 20 +
    // 10).
    EXPECT_EQ(second->position(), QPointF(220, 30));

    // Emptied first, so that a match further down can come from the refused layer alone.
    Testing::clearCapturedLog();
    Platform::Ref<Platform::Layer> plain = Platform::Layer::layer();
    f.view->presentPopup(plain.get(), a);
    // The open pop-up goes even though its successor is refused, so a layer of the wrong class
    // still closes what was there.
    EXPECT_EQ(second->superlayer(), nullptr);
    EXPECT_EQ(plain->superlayer(), nullptr);
    // The search text has to match the logged wording letter for letter; change the two together.
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Unkwown layer popup class in diagram:")));
}

TEST(DiagramView, TheErrorBadgeShowsTheErrorsDescriptionUntilRemoved)
{
    ChartFixture f;
    f.show();
    f.view->presentErrorBadgeWithError(Platform::Error(QStringLiteral("Test"), 1, QStringLiteral("No persons to show")));
    // A reference of the test's own keeps the badge alive once the view drops it, so its
    // superlayer can still be read. The same holds for the second and third badge.
    Platform::Ref<ErrorBadgeLayer> first(f.view->errorBadgeLayer());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->errorString(), QStringLiteral("No persons to show"));
    EXPECT_EQ(first->superlayer(), f.view->hostLayer());

    // A new error replaces the badge; none takes it away.
    f.view->presentErrorBadgeWithError(Platform::Error(QStringLiteral("Test"), 2, QStringLiteral("Too many")));
    ASSERT_TRUE(f.view->errorBadgeLayer());
    EXPECT_EQ(f.view->errorBadgeLayer()->errorString(), QStringLiteral("Too many"));
    EXPECT_EQ(first->superlayer(), nullptr);
    Platform::Ref<ErrorBadgeLayer> second(f.view->errorBadgeLayer());
    // A default-made Error stands for no error and has the same effect as removeErrorBadge()
    // further down.
    f.view->presentErrorBadgeWithError(Platform::Error());
    EXPECT_EQ(f.view->errorBadgeLayer(), nullptr);
    EXPECT_EQ(second->superlayer(), nullptr);

    f.view->presentErrorBadgeWithError(Platform::Error(QStringLiteral("Test"), 3, QStringLiteral("Again")));
    Platform::Ref<ErrorBadgeLayer> third(f.view->errorBadgeLayer());
    f.view->removeErrorBadge();
    EXPECT_EQ(f.view->errorBadgeLayer(), nullptr);
    EXPECT_EQ(third->superlayer(), nullptr);
}

TEST(DiagramView, ANewContainerReplacesTheOldOnesLayersAndTheSameOneIsIgnored)
{
    ChartFixture f;
    BoxObject* old = f.add(QRectF(0, 0, 100, 100));
    f.show();
    ASSERT_EQ(old->existingLayer()->superlayer(), f.view->objectsContainerLayer());

    // The same container again: nothing is laid out anew.
    const int scrolls = f.delegate.scrolls;
    f.view->setObjectsContainer(f.container.get());
    EXPECT_EQ(f.delegate.scrolls, scrolls);

    Platform::Ref<DiagramObjectsContainer> next = DiagramObjectsContainer::container();
    auto box = Platform::make<BoxObject>(QRectF(0, 0, 2000, 50));
    next->addDiagramObject(box.get());
    f.view->setObjectsContainer(next.get());
    EXPECT_EQ(old->existingLayer()->superlayer(), nullptr);
    EXPECT_EQ(box->existingLayer()->superlayer(), f.view->objectsContainerLayer());
    EXPECT_EQ(f.view->boundsOfObjects(), QRectF(0, 0, 2000, 50));
    // The zoomed bounds equal the plain ones here because the zoom is still 1.
    EXPECT_EQ(f.view->zoomedBoundsOfObjects(), QRectF(0, 0, 2000, 50));
    EXPECT_EQ(f.view->smallestScrollAreaRect(), QRectF(-20, -20, 2040, 90));

    // The old container no longer reaches the view; the new one does when its changes end.
    f.container->addDiagramObject(Platform::make<BoxObject>(QRectF(0, 0, 9000, 9000)).get());
    EXPECT_EQ(f.view->boundsOfObjects(), QRectF(0, 0, 2000, 50));
    // Until endChanges() the view keeps answering with the old bounds, though the box has its new
    // frame already. A begin left without its end would hold the view at a width of 2000.
    next->beginChanges();
    box->setFrame(QRectF(0, 0, 3000, 50));
    EXPECT_EQ(f.view->boundsOfObjects(), QRectF(0, 0, 2000, 50));
    next->endChanges();
    EXPECT_EQ(f.view->boundsOfObjects(), QRectF(0, 0, 3000, 50));

    // Without a container nothing is shown.
    f.view->setObjectsContainer(nullptr);
    EXPECT_EQ(f.view->boundsOfObjects(), QRectF());
    EXPECT_EQ(box->existingLayer()->superlayer(), nullptr);
}

TEST(DiagramView, ScrollersAreMadeWithTheFirstSuperviewAndMoveWithTheView)
{
    auto view = std::make_unique<DiagramView>(QRectF(0, 0, 200, 100));
    EXPECT_EQ(view->verticalScroller(), nullptr);
    EXPECT_EQ(view->horizontalScroller(), nullptr);
    // Without scrollers the whole view is drawn into.
    EXPECT_EQ(view->visibleRect().size(), QSizeF(200, 100));

    Platform::View first(QRectF(0, 0, 400, 400));
    // The scrollers are siblings of the view and not its children, so they need a superview to go
    // into; until now both are null.
    first.addSubview(view.get());
    // The superview has taken the view over, so the unique_ptr has to give it up, or the view
    // would be deleted twice.
    DiagramView* moved = view.release(); // owned by its superview now
    Platform::Scroller* vertical = moved->verticalScroller();
    Platform::Scroller* horizontal = moved->horizontalScroller();
    ASSERT_TRUE(vertical && horizontal);
    for (Platform::Scroller* scroller : {vertical, horizontal}) {
        EXPECT_EQ(scroller->superview(), &first);
        EXPECT_TRUE(scroller->isHidden());
        EXPECT_EQ(scroller->controlSize(), Platform::ControlSize::Small);
        EXPECT_EQ(scroller->target(), moved);
    }
    EXPECT_EQ(vertical->frame().size(), QSizeF(11, 100));
    EXPECT_EQ(horizontal->frame().size(), QSizeF(100, 11));

    auto second = std::make_unique<Platform::View>(QRectF(0, 0, 400, 400));
    second->addSubview(moved);
    // The scroller made for the first superview moves along instead of being replaced, so a
    // pointer to it stays good across the move.
    EXPECT_EQ(moved->verticalScroller(), vertical);
    EXPECT_EQ(vertical->superview(), second.get());
    EXPECT_EQ(horizontal->superview(), second.get());
    // The scrollers leave with the view and go when it goes.
    QPointer<Platform::Scroller> watch(vertical);
    moved->removeFromSuperview();
    EXPECT_EQ(vertical->superview(), nullptr);
    // Out of its superview, the view is the test's to delete. After this, vertical and horizontal
    // point at destroyed scrollers, and watch is what may still be read.
    delete moved;
    EXPECT_TRUE(watch.isNull());
}

TEST(DiagramView, ANewScreenScaleDrawsTheVisibleObjectsAgain)
{
    ChartFixture f;
    BoxObject* box = f.add(QRectF(0, 0, 50, 50));
    BoxObject* far = f.add(QRectF(3000, 3000, 50, 50));
    f.show();
    // The contents are dropped by hand first, so finding them again below shows that the event
    // caused the drawing.
    box->discardLayerContents();
    ASSERT_FALSE(box->existingLayer()->hasDrawnContents());
    QEvent change(QEvent::ScreenChangeInternal);
    // sendEvent() delivers before it returns, so the checks need no event loop and the event can
    // live on the stack.
    QApplication::sendEvent(f.view, &change);
    EXPECT_TRUE(box->existingLayer()->hasDrawnContents());
    EXPECT_FALSE(far->existingLayer()->hasDrawnContents());
    EXPECT_EQ(box->existingLayer()->contentsScale(), f.view->hostLayer()->contentsScale());
}

TEST(DiagramView, DrawsTheVisibleObjectsTheBadgeAndTheScrollers)
{
    ChartFixture f;
    f.add(QRectF(0, 0, 1200, 40), QString(), QColor(220, 220, 220));
    // Added after the grey strip and drawn over it; in the other order the strip would cover the
    // red pixel tested below.
    f.add(QRectF(10, 5, 100, 30), QString(), QColor(200, 40, 40));
    f.add(QRectF(1000, 5, 100, 30), QString(), QColor(40, 160, 40));
    f.show();
    f.view->presentErrorBadgeWithError(Platform::Error(QStringLiteral("Test"), 1, QStringLiteral("Something is wrong")));
    // The picture is taken from the superview, since the scrollers lie beside the view and would
    // be missing from its own image.
    const QImage image = f.superview->imageWithSubviews();
    ASSERT_EQ(image.size(), QSize(311, 211));
    // The chart is wider than the view: its left end shows at the view's
    // left edge, centred vertically in the 200 points above the horizontal
    // scroller (80 points up); the red box (10, 5, 100, 30) sits in it.
    const int redX = 10 + 50, redY = 200 - (80 + 5 + 15);
    // Image rows count from the top and chart points from the bottom, hence the subtraction from
    // 200. The pixel (60, 100) is the middle of the red box, away from its edges.
    EXPECT_EQ(image.pixelColor(redX, redY), QColor(200, 40, 40));
    // The green box lies beyond the right edge: nowhere in the image.
    bool green = false;
    for (int y = 0; y < image.height() && !green; ++y)
        for (int x = 0; x < image.width() && !green; ++x) green = image.pixelColor(x, y) == QColor(40, 160, 40);
    EXPECT_FALSE(green);
    // The horizontal scroller's knob is drawn in its strip at the bottom left.
    EXPECT_GT(image.pixelColor(30, 205).alpha(), 60);
}

#include "DiagramViewTest.moc"
