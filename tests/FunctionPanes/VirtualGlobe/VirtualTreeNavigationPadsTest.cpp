// The navigation pads on the virtual clock: where the pointer is held gives
// the position sent on every tick, the highlights lit, and what pressing and
// releasing the button do to the timer.

#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane_Navigation.h"

#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QList>
#include <QPointF>

#include <memory>

namespace VirtualTreeNavigationPadsTestFile {

// Stands in for the navigation sub-view: writes down each tick.
class TickRecorder : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void trackingViewChanged(QObject* sender, const QVariant& position)
    {
        senders << sender;
        positions << position.toPointF();
    }
    QList<QObject*> senders;
    QList<QPointF> positions;
};

using Pad = VirtualTreeDiagramPane_Navigation_BaseTrackingView;
using RotationPad = VirtualTreeDiagramPane_Navigation_RotationTrackingView;
using ZoomPad = VirtualTreeDiagramPane_Navigation_ZoomTrackingView;

class VirtualTreeNavigationPadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<Platform::Window>(QSizeF(400, 300));
        window->setContentView(new Platform::View(QRectF(0, 0, 400, 300)));
        rotation = new RotationPad(QRectF(50, 50, 200, 100));
        zoom = new ZoomPad(QRectF(260, 50, 100, 200));
        window->contentView()->addSubview(rotation);
        window->contentView()->addSubview(zoom);
        rotation->awakeFromNib();
        zoom->awakeFromNib();
        rotation->setTrackingViewDelegate(&recorder);
        zoom->setTrackingViewDelegate(&recorder);
    }

    void TearDown() override
    {
        Platform::View::setCursorPositionForTesting(std::nullopt);
        window.reset();
    }

    // Puts the pointer at a point of the pad (its own coordinates, y up).
    static void pointAt(Platform::View* pad, const QPointF& point)
    {
        const QPointF widgetPoint = pad->widgetPointFromBounds(point);
        Platform::View::setCursorPositionForTesting(pad->mapToGlobal(widgetPoint.toPoint()));
    }

    void press(Pad* pad)
    {
        pad->mouseDown(Platform::Event::mouseEvent(Platform::EventType::LeftMouseDown, QPointF(), 0, 0, window.get(), 1));
    }
    void release(Pad* pad)
    {
        pad->mouseUp(Platform::Event::mouseEvent(Platform::EventType::LeftMouseUp, QPointF(), 0, 0, window.get(), 1));
    }

    static QMap<QString, double> opacities(const Pad* pad)
    {
        QMap<QString, double> map;
        for (const Pad::Highlight& h : pad->highlights()) map.insert(h.imageName, h.opacity);
        return map;
    }

    std::unique_ptr<Platform::Window> window;
    RotationPad* rotation = nullptr;
    ZoomPad* zoom = nullptr;
    TickRecorder recorder;
};

// 0.5 less the dead zone measured in single precision.
const double kEdge = 0.5 - double(0.1f);
const double kQuarterOutside = 0.75 - double(0.1f);

TEST_F(VirtualTreeNavigationPadsTest, HeldPointerGivesAPositionEveryTick)
{
    struct Case {
        const char* name;
        QPointF at; // in the 200 × 100 rotation pad
        QPointF position;
        QMap<QString, double> highlights;
    };
    const Case cases[] = {
        {"the centre", QPointF(100, 50), QPointF(0, 0), {}},
        {"inside the dead zone", QPointF(118, 41), QPointF(0, 0), {}},
        {"the right edge at the centre's height", QPointF(200, 50), QPointF(kEdge, 0),
         {{QStringLiteral("VirtualTreeDiagramPane_RotationViewRight"), 2 * kEdge}}},
        {"a quarter of the width beyond the right edge", QPointF(250, 50), QPointF(kQuarterOutside, 0),
         {{QStringLiteral("VirtualTreeDiagramPane_RotationViewRight"), 1.0}}},
        {"the top left corner", QPointF(0, 100), QPointF(-kEdge, kEdge),
         {{QStringLiteral("VirtualTreeDiagramPane_RotationViewLeft"), 2 * kEdge},
          {QStringLiteral("VirtualTreeDiagramPane_RotationViewTop"), 2 * kEdge}}},
        {"below the bottom", QPointF(100, -50), QPointF(0, -1 + double(0.1f)),
         {{QStringLiteral("VirtualTreeDiagramPane_RotationViewBottom"), 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.positions.clear();
        recorder.senders.clear();
        pointAt(rotation, c.at);
        press(rotation);
        ASSERT_NE(rotation->timer(), nullptr);
        EXPECT_DOUBLE_EQ(rotation->timer()->interval(), 0.03);
        // Three ticks, each sending the same position, also (0, 0).
        Testing::advance(0.095);
        ASSERT_EQ(recorder.positions.size(), 3);
        for (const QPointF& p : recorder.positions) {
            EXPECT_DOUBLE_EQ(p.x(), c.position.x());
            EXPECT_DOUBLE_EQ(p.y(), c.position.y());
        }
        EXPECT_EQ(recorder.senders.count(rotation), 3);
        EXPECT_EQ(rotation->lastTrackingPoint(), recorder.positions.last());
        const QMap<QString, double> lit = opacities(rotation);
        ASSERT_EQ(lit.keys(), c.highlights.keys());
        for (auto it = c.highlights.begin(); it != c.highlights.end(); ++it) EXPECT_NEAR(lit.value(it.key()), it.value(), 1e-12) << it.key().toStdString();
        release(rotation);
    }
    // The right edge is 0.4 a tick, lit at 0.8, as the user sees it.
    EXPECT_NEAR(kEdge, 0.4, 1e-8);
    EXPECT_NEAR(2 * kEdge, 0.8, 1e-8);
    EXPECT_NEAR(kQuarterOutside, 0.65, 1e-8);
}

TEST_F(VirtualTreeNavigationPadsTest, TheZoomPadIgnoresHorizontalOffsetsAndLightsItsHalves)
{
    struct Case {
        const char* name;
        QPointF at; // in the 100 × 200 zoom pad
        double y;
        const char* lit;
    };
    const Case cases[] = {
        {"far right at the centre's height", QPointF(100, 100), 0, nullptr},
        {"far right and up", QPointF(100, 200), kEdge, "VirtualTreeDiagramPane_ZoomViewTop"},
        {"left and down", QPointF(0, 0), -kEdge, "VirtualTreeDiagramPane_ZoomViewBottom"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.positions.clear();
        pointAt(zoom, c.at);
        press(zoom);
        Testing::advance(0.031);
        ASSERT_EQ(recorder.positions.size(), 1);
        // The pad reports x as measured; the zoom uses only y (the navigation's tick ignores x).
        EXPECT_DOUBLE_EQ(recorder.positions.first().y(), c.y);
        const QMap<QString, double> lit = opacities(zoom);
        if (c.lit) {
            ASSERT_EQ(lit.size(), 1);
            EXPECT_NEAR(lit.value(QLatin1String(c.lit)), 2 * kEdge, 1e-12);
        } else {
            EXPECT_TRUE(lit.isEmpty());
        }
        release(zoom);
    }
    // The zoom halves' rectangles within the content rect (inset 4).
    pointAt(zoom, QPointF(50, 200));
    press(zoom);
    Testing::advance(0.031);
    const QList<Pad::Highlight> lit = zoom->highlights();
    ASSERT_EQ(lit.size(), 1);
    EXPECT_EQ(lit.first().rect, QRectF(4, 4 + 96 - 10, 92, 96 + 9));
    release(zoom);
}

TEST_F(VirtualTreeNavigationPadsTest, ReleaseClearsAndASecondPressRestartsTheTimer)
{
    pointAt(rotation, QPointF(200, 50));
    press(rotation);
    Platform::Timer* first = rotation->timer();
    ASSERT_NE(first, nullptr);
    Testing::advance(0.02);
    EXPECT_TRUE(recorder.positions.isEmpty());

    // A second press while tracking: a new timer, its first tick 0.03 from now.
    press(rotation);
    Platform::Timer* second = rotation->timer();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isValid());
    EXPECT_NEAR(second->fireDate() - Platform::RunLoop::main().now(), 0.03, 1e-9);
    Testing::advance(0.02);
    EXPECT_TRUE(recorder.positions.isEmpty()) << "the first timer's tick at 0.03 is gone";
    Testing::advance(0.011);
    EXPECT_EQ(recorder.positions.size(), 1);
    EXPECT_FALSE(rotation->highlights().isEmpty());

    // Release: no timer, position (0, 0), no highlight, no more ticks.
    release(rotation);
    EXPECT_EQ(rotation->timer(), nullptr);
    EXPECT_EQ(rotation->lastTrackingPoint(), QPointF(0, 0));
    EXPECT_TRUE(rotation->highlights().isEmpty());
    Testing::advance(0.2);
    EXPECT_EQ(recorder.positions.size(), 1);
}

TEST_F(VirtualTreeNavigationPadsTest, PadsDrawTheirArtworkWithTheHighlights)
{
    // The pads' pictures are found, and a lit pad draws more than an idle one.
    EXPECT_FALSE(rotation->backgroundImage().isNull());
    EXPECT_FALSE(zoom->backgroundImage().isNull());
    EXPECT_EQ(rotation->contentRect(), QRectF(4, 4, 192, 92));
    const QImage idle = rotation->grab().toImage();
    pointAt(rotation, QPointF(250, 50));
    press(rotation);
    Testing::advance(0.031);
    rotation->repaint();
    const QImage lit = rotation->grab().toImage();
    release(rotation);
    EXPECT_NE(idle, lit);
}

} // namespace VirtualTreeNavigationPadsTestFile

#include "VirtualTreeNavigationPadsTest.moc"
