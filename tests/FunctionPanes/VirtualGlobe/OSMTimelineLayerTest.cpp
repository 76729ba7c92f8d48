#include "tests/FunctionPanes/VirtualGlobe/RecordingResponderLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTimelineLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobeMainViewInterface.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/TextLayer.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "PlatformOpenGL/OpenGLTestSupport.h"
#include "tests/FunctionPanes/VirtualGlobeCamera/PinTestThing.h"
#include "VirtualGlobeTestSupport.h"

#include <gtest/gtest.h>

using namespace Platform;
using namespace OpenGLTesting;

namespace OSMTimelineLayerTestFile {

class TestPane : public VirtualGlobeFunctionPaneInterface, public VirtualGlobeMainViewInterface {
public:
    QVariantMap settings{{QStringLiteral("showStars"), 0}};
    QVariant settingForKey(const QString& key) const override { return settings.value(key); }
    VirtualGlobeFunctionPaneInterface* functionPane() const override { return const_cast<TestPane*>(this); }
    QVariantMap localFunctionPaneAttributes() const override { return {}; }
};

std::shared_ptr<PinTestThing> event(const char* name, QDate date)
{
    auto e = std::make_shared<PinTestThing>(QString::fromLatin1(name));
    e->place = OSMCoordinate{10, 50};
    e->date = date;
    return e;
}

std::shared_ptr<PinTestThing> person(const char* name)
{
    return std::make_shared<PinTestThing>(QString::fromLatin1(name));
}

// A globe view of 400 × 520 points filling its window: the shown panel is
// (290, 10, 100, 240), its diagram (300, 28, 80, 204) in the view, so the
// colour scale spans x 353.3...380 and y 28...232 of the view.
struct TimelineHost {
    Window window{QSizeF(400, 520)};
    View* container = new View(QRectF(0, 0, 400, 520));
    OSMOpenGLView* view = new OSMOpenGLView(QRectF(0, 0, 400, 520));
    TestPane pane;
    // The pane's answers to the timeline's choices, as "event person".
    QStringList selections;

    TimelineHost()
    {
        window.setContentView(container);
        container->addSubview(view);
        view->stopRendering();
        view->setMainView(&pane);
        view->camera().setFirstRunInThisSession(false);
        timeline()->setEventSelectionHandler(
            [this](const OSMCoreDataObjectRef& event, const OSMCoreDataObjectRef& person) {
                selections << event->description() + QLatin1Char(' ') + person->description();
                // The pane makes the chosen event the selected one.
                pins()->setSelectedEventObject(event);
            });
    }
    OSMPinController* pins() const { return view->pinController(); }
    OSMTimelineLayer* timeline() const { return view->timelineLayer(); }
    OSMTimelineDiagramLayer* diagram() const { return timeline()->diagramLayer(); }
    bool show()
    {
        window.show();
        return waitUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); }) &&
               view->hasContext();
    }
    Event mouse(EventType type, double scaleY, double timestamp)
    {
        return Event::mouseEvent(type, QPointF(366, 28 + scaleY), 0, timestamp, &window, 1);
    }
};

// Events from 1850 to 1900, two of them (of different persons) on one date.
struct Tree {
    std::shared_ptr<PinTestThing> anna = person("Anna"), ben = person("Ben");
    std::shared_ptr<PinTestThing> a1850 = event("a1850", QDate(1850, 1, 1));
    std::shared_ptr<PinTestThing> a1875 = event("a1875", QDate(1875, 6, 15));
    std::shared_ptr<PinTestThing> b1875 = event("b1875", QDate(1875, 6, 15));
    std::shared_ptr<PinTestThing> b1900 = event("b1900", QDate(1900, 5, 10));
    std::shared_ptr<const OSMPersonDicts> dicts() const
    {
        return std::make_shared<const OSMPersonDicts>(OSMPersonDicts{{anna, {a1850, a1875}}, {ben, {b1875, b1900}}});
    }
};

double scaleY(double floatYear)
{
    return (floatYear - 1850) / 51 * 204;
}

// The frame's y of the pointer and the current-year text at a y of the scale.
void expectPointerAt(const OSMTimelineDiagramLayer* diagram, double y)
{
    EXPECT_NEAR(diagram->pointerLayer()->frame().center().y(), y, 1e-3);
    EXPECT_NEAR(diagram->currentYearTextLayer()->frame().center().y(), y, 1e-3);
}

} // namespace OSMTimelineLayerTestFile

using namespace OSMTimelineLayerTestFile;

TEST(OSMTimelineLayer, ShowsTheYearsOfTheEventsAndCollapsesWhenAllFallInOneYear)
{
    TimelineHost host;
    // Before any pins: nothing to show.
    EXPECT_TRUE(host.timeline()->timelineHidden());
    EXPECT_EQ(host.timeline()->opacity(), 0);

    Tree tree;
    host.pins()->setPersonDicts(tree.dicts());
    OSMTimelineLayer* timeline = host.timeline();
    EXPECT_FALSE(timeline->timelineHidden());
    EXPECT_EQ(timeline->frame(), QRectF(290, 10, 100, 240));
    EXPECT_EQ(timeline->opacity(), 1);
    EXPECT_EQ(timeline->cornerRadius(), 5);
    EXPECT_EQ(timeline->borderWidth(), 2);
    EXPECT_EQ(timeline->shadowOffset(), QSizeF(2, -2));
    EXPECT_EQ(timeline->firstEventYear(), 1850);
    EXPECT_EQ(timeline->lastEventYear(), 1901);
    OSMTimelineDiagramLayer* diagram = host.diagram();
    EXPECT_EQ(diagram->frame(), QRectF(10, 18, 80, 204));
    EXPECT_EQ(diagram->firstYearTextLayer()->string(), QStringLiteral("1850"));
    EXPECT_EQ(diagram->lastYearTextLayer()->string(), QStringLiteral("1901"));
    EXPECT_EQ(diagram->gradientLayer()->frame(), QRectF(160.0 / 3, 0, 80.0 / 3, 204));
    EXPECT_EQ(diagram->lastYearTextLayer()->frame(), QRectF(0, 204 - 7.5, 160.0 / 3, 15));
    EXPECT_EQ(diagram->sublayers().size(), 5);
    EXPECT_EQ(diagram->sublayers().last().get(), diagram->pointerLayer());
    // No selected event: no pointer.
    EXPECT_EQ(diagram->pointerLayer()->opacity(), 0);
    EXPECT_EQ(diagram->currentYearTextLayer()->opacity(), 0);

    // All events in 1875: a strip 50 high from the former middle, faded out.
    auto one = std::make_shared<const OSMPersonDicts>(OSMPersonDicts{{tree.anna, {tree.a1875, tree.b1875}}});
    host.pins()->setPersonDicts(one);
    EXPECT_TRUE(timeline->timelineHidden());
    EXPECT_EQ(timeline->frame(), QRectF(290, 130, 100, 50));
    EXPECT_EQ(timeline->opacity(), 0);
    // The next layout of the view places it as hidden.
    host.view->adjustLayerFrames();
    EXPECT_EQ(timeline->frame(), QRectF(290, 70, 100, 120));

    // None dated: hidden as well, and it stays where it is.
    tree.a1875->date.reset();
    tree.b1875->date.reset();
    host.pins()->setPersonDicts(std::make_shared<const OSMPersonDicts>(*one));
    EXPECT_TRUE(timeline->timelineHidden());
    EXPECT_EQ(timeline->frame(), QRectF(290, 70, 100, 120));

    host.pins()->setPersonDicts(tree.dicts());
    EXPECT_EQ(timeline->frame(), QRectF(290, 10, 100, 240));
    EXPECT_EQ(timeline->opacity(), 1);
}

TEST(OSMTimelineLayer, ThePointerFollowsTheSelectedEventAndItsLabelGivesWayNearTheEnds)
{
    TimelineHost host;
    Tree tree;
    host.pins()->setPersonDicts(tree.dicts());
    OSMTimelineDiagramLayer* diagram = host.diagram();

    host.pins()->setSelectedEventObject(tree.a1875);
    expectPointerAt(diagram, scaleY(1875 + 6 / 12.0));
    EXPECT_EQ(diagram->pointerLayer()->frame().size(), QSizeF(80.0 / 3 + 4, 5));
    EXPECT_EQ(diagram->pointerLayer()->opacity(), 1);
    EXPECT_EQ(diagram->currentYearTextLayer()->string(), QStringLiteral("1875"));
    EXPECT_EQ(diagram->currentYearTextLayer()->opacity(), 1);

    // Near the bottom the fixed "1850" stands for it.
    host.pins()->setSelectedEventObject(tree.a1850);
    expectPointerAt(diagram, scaleY(1850 + 1 / 12.0));
    EXPECT_EQ(diagram->pointerLayer()->opacity(), 1);
    EXPECT_EQ(diagram->currentYearTextLayer()->opacity(), 0);
    // And near the top the fixed "1901".
    host.pins()->setSelectedEventObject(tree.b1900);
    expectPointerAt(diagram, scaleY(1900 + 5 / 12.0));
    EXPECT_EQ(diagram->currentYearTextLayer()->string(), QStringLiteral("1900"));
    EXPECT_EQ(diagram->currentYearTextLayer()->opacity(), 0);

    // A selected event without a date, or none: no pointer.
    auto undated = event("undated", QDate());
    undated->date.reset();
    for (const OSMCoreDataObjectRef& selected : {OSMCoreDataObjectRef(undated), OSMCoreDataObjectRef()}) {
        host.pins()->setSelectedEventObject(tree.a1875);
        host.pins()->setSelectedEventObject(selected);
        EXPECT_EQ(diagram->pointerLayer()->opacity(), 0);
        EXPECT_EQ(diagram->currentYearTextLayer()->opacity(), 0);
    }
}

TEST(OSMTimelineLayer, DraggingAboveTheTopShowsLaterYearsAndTheReleaseSnapsToTheLatestEvent)
{
    TimelineHost host;
    ASSERT_TRUE(host.show()) << qPrintable(host.view->contextFailureReason());
    EXPECT_EQ(host.view->hiDPiScale(), VirtualGlobeTesting::isBackingScale2Child() ? 2.0f : 1.0f);
    Tree tree;
    host.pins()->setPersonDicts(tree.dicts());
    OSMTimelineDiagramLayer* diagram = host.diagram();

    // 4 points a year: a press at 102 shows 1875.5 rounded.
    host.view->mouseDown(host.mouse(EventType::LeftMouseDown, 102, 1));
    EXPECT_TRUE(host.view->timelineDragging());
    EXPECT_FALSE(host.view->camera().animatingScale()) << "the globe never saw the press";
    EXPECT_EQ(diagram->currentYearTextLayer()->string(), QStringLiteral("1876"));
    EXPECT_EQ(diagram->pointerLayer()->opacity(), 1);
    expectPointerAt(diagram, 102);

    // 40 points above the top: ten years past the last label, the pointer held at the top.
    host.view->mouseDragged(host.mouse(EventType::LeftMouseDragged, 244, 1.1));
    EXPECT_EQ(diagram->currentYearTextLayer()->string(), QStringLiteral("1911"));
    expectPointerAt(diagram, 204);
    EXPECT_EQ(diagram->currentYearTextLayer()->opacity(), 0);
    // The diagram's layout leaves the pointer under the mouse while dragging.
    diagram->layoutSublayers();
    expectPointerAt(diagram, 204);

    host.view->mouseUp(host.mouse(EventType::LeftMouseUp, 244, 1.2));
    EXPECT_FALSE(host.view->timelineDragging());
    EXPECT_EQ(host.selections, QStringList({"b1900 Ben"}));
    EXPECT_EQ(host.pins()->selectedEventObject(), tree.b1900);
    expectPointerAt(diagram, scaleY(1900 + 5 / 12.0));

    // A drag on the pointer itself moves it like one on the scale; two
    // events on one date: the first person's.
    const double at1875 = scaleY(1875 + 6 / 12.0);
    host.view->mouseDown(Event::mouseEvent(EventType::LeftMouseDown, QPointF(355, 28 + scaleY(1900 + 5 / 12.0)), 0,
                                           2, &host.window, 1));
    EXPECT_TRUE(host.view->timelineDragging());
    host.view->mouseDragged(host.mouse(EventType::LeftMouseDragged, at1875 + 1, 2.1));
    host.view->mouseUp(host.mouse(EventType::LeftMouseUp, at1875 + 1, 2.2));
    EXPECT_EQ(host.selections, QStringList({"b1900 Ben", "a1875 Anna"}));
    expectPointerAt(diagram, at1875);
    EXPECT_EQ(diagram->currentYearTextLayer()->string(), QStringLiteral("1875"));

    // Dragged away and back to the event already selected: the label shows
    // its year again, not the dragged one.
    host.view->mouseDown(host.mouse(EventType::LeftMouseDown, at1875 + 40, 3));
    EXPECT_EQ(diagram->currentYearTextLayer()->string(), QStringLiteral("1886"));
    host.view->mouseUp(host.mouse(EventType::LeftMouseUp, at1875 + 3, 3.1));
    EXPECT_EQ(host.pins()->selectedEventObject(), tree.a1875);
    EXPECT_EQ(diagram->currentYearTextLayer()->string(), QStringLiteral("1875"));
}

// The overlay's root scales points onto backing pixels: the mouse finds the
// scale and the pointer at backing scale 2 as well.
TEST(OSMTimelineLayer, ChildProcessAtBackingScale2Passes)
{
    if (VirtualGlobeTesting::isBackingScale2Child()) GTEST_SKIP();
    VirtualGlobeTesting::expectPassingAtBackingScale2(
        {QStringLiteral("OSMTimelineLayer.DraggingAboveTheTopShowsLaterYearsAndTheReleaseSnapsToTheLatestEvent"),
         QStringLiteral("OSMTimelineLayer.HiddenItTakesNoMouseAndWithoutPersonsTheReleaseSelectsNothing")});
}

TEST(OSMTimelineLayer, HiddenItTakesNoMouseAndWithoutPersonsTheReleaseSelectsNothing)
{
    TimelineHost host;
    ASSERT_TRUE(host.show()) << qPrintable(host.view->contextFailureReason());
    Tree tree;
    auto one = std::make_shared<const OSMPersonDicts>(OSMPersonDicts{{tree.anna, {tree.a1875}}});
    host.pins()->setPersonDicts(one);
    ASSERT_TRUE(host.timeline()->timelineHidden());
    host.view->adjustLayerFrames();
    // On the hidden panel's scale: the globe takes the press.
    host.view->mouseDown(Event::mouseEvent(EventType::LeftMouseDown, QPointF(366, 130), 0, 1, &host.window, 1));
    EXPECT_FALSE(host.view->timelineDragging());
    host.view->mouseUp(Event::mouseEvent(EventType::LeftMouseUp, QPointF(366, 130), 0, 1.1, &host.window, 1));
    EXPECT_TRUE(host.selections.isEmpty());

    // Shown, but the persons gone: the pointer stays where it was dragged.
    host.pins()->setPersonDicts(tree.dicts());
    OSMTimelineDiagramLayer* diagram = host.diagram();
    for (const auto& dicts : {std::shared_ptr<const OSMPersonDicts>(), std::make_shared<const OSMPersonDicts>()}) {
        // The pane's rebuild would hide the panel; the diagram alone sees none.
        std::shared_ptr<const OSMPersonDicts> keep = host.pins()->personDicts();
        host.pins()->pinSet().setTimelineUpdateHandler([] {});
        host.pins()->setPersonDicts(dicts);
        diagram->dragPointerToPosition(50);
        diagram->snapPointerToNearestEventForPosition(50);
        expectPointerAt(diagram, 50);
        EXPECT_TRUE(host.selections.isEmpty());
        host.pins()->setPersonDicts(keep);
    }
}

TEST(OSMTimelineLayer, TheColourScaleRunsFromBlueToRedWithAWhiteLinePerEvent)
{
    TimelineHost host;
    Tree tree;
    host.pins()->setPersonDicts(tree.dicts());
    OSMGradientLayer* gradient = host.diagram()->gradientLayer();
    ASSERT_EQ(gradient->bounds().height(), 204);

    const auto draw = [&] {
        ImageFocus focus(QSize(26, 204));
        gradient->drawInContext(focus.context());
        return focus.image();
    };
    // Image rows run downwards: row r is the scale's y = 203 - r.
    const auto rowAt = [](double y) { return 203 - int(y); };
    QImage image = draw();
    // (Row 0 carries the line of 1 January 1850.)
    const QColor bottom = image.pixelColor(5, rowAt(4));
    const QColor top = image.pixelColor(5, rowAt(203));
    EXPECT_LE(bottom.red(), 6);
    EXPECT_GE(bottom.blue(), 249);
    EXPECT_EQ(bottom.green(), 0);
    EXPECT_GE(top.red(), 253);
    EXPECT_LE(top.blue(), 2);
    const QColor middle = image.pixelColor(5, rowAt(120));
    EXPECT_NEAR(middle.red(), 120 * 255 / 204.0, 1.5);
    EXPECT_EQ(middle.green(), 0);

    // 15 June 1875 lies at 102: white over the scale there, nothing beside it.
    int whitest = 0;
    for (int r = rowAt(104); r <= rowAt(100); ++r) whitest = std::max(whitest, image.pixelColor(13, r).green());
    EXPECT_GT(whitest, 80);
    EXPECT_EQ(image.pixelColor(13, rowAt(110)).green(), 0);
    EXPECT_EQ(image.pixelColor(13, rowAt(95)).green(), 0);

    // Without person dictionaries: the scale alone.
    host.pins()->pinSet().setTimelineUpdateHandler([] {});
    host.pins()->setPersonDicts(std::make_shared<const OSMPersonDicts>());
    image = draw();
    for (int r = rowAt(104); r <= rowAt(100); ++r) EXPECT_EQ(image.pixelColor(13, r).green(), 0) << r;

    // Only the colour scale is drawn.
    ImageFocus focus(QSize(26, 204));
    host.diagram()->drawLayer(host.diagram()->pointerLayer(), focus.context());
    EXPECT_EQ(focus.image().pixelColor(5, 100).alpha(), 0);
}

TEST(OSMResponderLayer, APlainResponderPassesThePointsToAResponderAboveIt)
{
    Ref<VirtualGlobeTesting::RecordingResponderLayer> outer = make<VirtualGlobeTesting::RecordingResponderLayer>();
    outer->setFrame(QRectF(0, 0, 100, 100));
    Ref<OSMResponderLayer> inner = OSMResponderLayer::layer();
    inner->setFrame(QRectF(20, 30, 10, 10));
    outer->addSublayer(inner.get());
    inner->selectionDownAtPoint({1, 2});
    inner->selectionDraggedToPoint({3, 4});
    inner->selectionUpAtPoint({5, 6});
    EXPECT_EQ(outer->calls, QStringList({"down 21 32", "dragged 23 34", "up 25 36"}));

    // Under a plain layer, or none, the points go nowhere.
    Ref<Layer> plain = Layer::layer();
    inner->removeFromSuperlayer();
    inner->selectionDownAtPoint({1, 2});
    plain->addSublayer(inner.get());
    inner->selectionUpAtPoint({1, 2});
    EXPECT_EQ(outer->calls.size(), 3);
}
