#include "Platform/UI/BezierPath.h"
#include "Platform/UI/Cursors.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/View.h"

#include "support/TestSupport.h"

#include <QHoverEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace MagnifyCursorGlyphTestFile {

// Records pinches and wheel turns as a zoomable chart view would.
class Zoomer : public Platform::View {
public:
    using View::View;
    QList<double> magnifications;
    QList<quint64> wheelFlags;
    void magnifyWithEvent(const Platform::Event& event) override { magnifications << event.magnification(); }
    void scrollWheel(const Platform::Event& event) override { wheelFlags << event.modifierFlags(); }
};

// A picture tile: the open hand over all of it, the closed hand over its grip in the lower left corner.
class Tile : public Platform::View {
public:
    explicit Tile(const QRectF& frame) : View(frame) { invalidateCursorRects(); }
    void resetCursorRects() override
    {
        addCursorRect(bounds(), Platform::Cursors::openHandCursor());
        addCursorRect(QRectF(0, 0, 10, 10), Platform::Cursors::closedHandCursor());
    }
};

void pinch(QWidget* widget, double value)
{
    QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, QPointF(10, 10),
                              QPointF(10, 10), widget->mapToGlobal(QPointF(10, 10)), value, QPointF());
    QCoreApplication::sendEvent(widget, &event);
}

void wheel(QWidget* widget, int angle, Qt::KeyboardModifiers modifiers)
{
    QWheelEvent event(QPointF(10, 10), widget->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, angle), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

void hover(QWidget* widget, const QPointF& widgetPoint)
{
    QHoverEvent event(QEvent::HoverMove, widgetPoint, widget->mapToGlobal(widgetPoint), widgetPoint);
    QCoreApplication::sendEvent(widget, &event);
}

std::optional<Qt::CursorShape> shapeAt(Platform::View& view, const QPointF& point)
{
    const std::optional<QCursor> cursor = view.cursorForPoint(point);
    return cursor ? std::optional(cursor->shape()) : std::nullopt;
}

} // namespace MagnifyCursorGlyphTestFile

using namespace MagnifyCursorGlyphTestFile;

TEST(Magnify, PinchesAlwaysAndCtrlWheelsOnlyWhenAskedBecomeMagnifyEvents)
{
    Zoomer view(QRectF(0, 0, 100, 100));
    pinch(&view, 0.25);
    pinch(&view, -0.1);
    EXPECT_EQ(view.magnifications, (QList<double>{0.25, -0.1}));

    // By default Ctrl-wheel is a scroll with the command flag (views zoom by it themselves).
    wheel(&view, 120, Qt::ControlModifier);
    ASSERT_EQ(view.wheelFlags.size(), 1);
    EXPECT_TRUE(view.wheelFlags.constFirst() & Platform::EventModifierCommand);
    EXPECT_EQ(view.magnifications.size(), 2);

    view.setMagnifiesOnCommandScroll(true);
    wheel(&view, 240, Qt::ControlModifier);
    wheel(&view, -120, Qt::ControlModifier);
    wheel(&view, 120, Qt::NoModifier); // a plain turn still scrolls
    EXPECT_EQ(view.magnifications, (QList<double>{0.25, -0.1, 2 * Platform::Event::kMagnificationPerWheelNotch,
                                                  -Platform::Event::kMagnificationPerWheelNotch}));
    EXPECT_EQ(view.wheelFlags.size(), 2);
    EXPECT_EQ(view.wheelFlags.constLast(), 0u);
}

TEST(Magnify, AViewThatDoesNotMagnifyPassesThePinchToItsSuperview)
{
    Zoomer outer(QRectF(0, 0, 200, 200));
    auto* inner = new Platform::View(QRectF(10, 10, 50, 50));
    outer.addSubview(inner);
    pinch(inner, 0.5);
    EXPECT_EQ(outer.magnifications, QList<double>{0.5});
}

TEST(CursorRects, TheLastRectangleAddedWinsAndTheyFollowTheBounds)
{
    Tile tile(QRectF(0, 0, 60, 40));
    struct Case {
        QPointF point;
        std::optional<Qt::CursorShape> shape;
    };
    const Case cases[] = {
        {{30, 30}, Qt::OpenHandCursor},
        {{5, 5}, Qt::ClosedHandCursor},
        {{70, 30}, std::nullopt}, // outside the bounds: no rectangle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point.x());
        EXPECT_EQ(shapeAt(tile, c.point), c.shape);
    }
    // Grown, the view asks for its rectangles again.
    tile.setFrameSize(QSizeF(100, 40));
    EXPECT_EQ(shapeAt(tile, QPointF(70, 30)), Qt::OpenHandCursor);
}

TEST(CursorRects, ThePointerOverTheViewShowsTheRectanglesCursorAndLeavingThemGivesItBack)
{
    Tile tile(QRectF(0, 0, 60, 40));
    tile.show();
    // Widget points are y down: (5, 35) is the lower left corner, the grip.
    hover(&tile, QPointF(5, 35));
    EXPECT_EQ(tile.cursor().shape(), Qt::ClosedHandCursor);
    hover(&tile, QPointF(30, 10));
    EXPECT_EQ(tile.cursor().shape(), Qt::OpenHandCursor);
    tile.discardCursorRects();
    EXPECT_EQ(tile.cursor().shape(), Qt::ArrowCursor);
}

TEST(Cursors, PushedCursorsShowUntilPopped)
{
    Platform::Cursors::push(Platform::Cursors::openHandCursor());
    Platform::Cursors::push(Platform::Cursors::closedHandCursor());
    EXPECT_EQ(Platform::Cursors::currentShape(), Qt::ClosedHandCursor);
    Platform::Cursors::pop();
    EXPECT_EQ(Platform::Cursors::currentShape(), Qt::OpenHandCursor);
    Platform::Cursors::pop();
    Platform::Cursors::pop(); // nothing left: harmless
    EXPECT_EQ(Platform::Cursors::currentShape(), Qt::ArrowCursor);
}

TEST(GlyphOutlines, AStringBecomesItsGlyphOutlinesUprightOnTheBaseline)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(100);
    font.setBold(true);

    const Platform::BezierPath capital = Platform::BezierPath::bezierPathWithString(QStringLiteral("T"), font);
    ASSERT_FALSE(capital.isEmpty());
    const QRectF t = capital.bounds();
    // y up: the letter stands on the baseline and rises by about its cap height.
    EXPECT_NEAR(t.top(), 0, 1.5);
    EXPECT_GT(t.bottom(), 60);
    EXPECT_LT(t.bottom(), 80);
    EXPECT_GE(t.left(), 0);
    EXPECT_LT(t.left(), 10);
    // The bar is at the top and the stem in the middle: a point low beside the stem is outside.
    EXPECT_TRUE(capital.containsPoint(QPointF(t.center().x(), t.bottom() - 3)));
    EXPECT_TRUE(capital.containsPoint(QPointF(t.center().x(), 10)));
    EXPECT_FALSE(capital.containsPoint(QPointF(t.left() + 3, 10)));

    // A descender reaches below the baseline; an origin moves the whole outline.
    EXPECT_LT(Platform::BezierPath::bezierPathWithString(QStringLiteral("g"), font).bounds().top(), -10);
    const QRectF moved = Platform::BezierPath::bezierPathWithString(QStringLiteral("T"), font, QPointF(50, 20)).bounds();
    EXPECT_NEAR(moved.left(), t.left() + 50, 0.01);
    EXPECT_NEAR(moved.top(), t.top() + 20, 0.01);
    EXPECT_TRUE(Platform::BezierPath::bezierPathWithString(QString(), font).isEmpty());
}
