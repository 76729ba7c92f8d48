#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/View.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <gtest/gtest.h>

#include <memory>

// Everything lives in one namespace so that the unity build keeps these
// helpers apart from other files'.
namespace ViewTestDetail {

using Platform::Event;
using Platform::EventType;
using Platform::GraphicsContext;
using Platform::TrackingArea;
using Platform::View;

// Fills a rectangle of its bounds space (all of the bounds unless given).
class FillView : public View {
public:
    FillView(const QRectF& frame, QColor color, bool flipped = false, QRectF area = QRectF())
        : View(frame), color_(color), flipped_(flipped), area_(area) {}
    bool isFlipped() const override { return flipped_; }
    void drawRect(const QRectF& dirtyRect) override
    {
        lastDirty = dirtyRect;
        ++drawCount;
        GraphicsContext::current()->painter()->fillRect(area_.isNull() ? bounds() : area_, color_);
    }
    QRectF lastDirty;
    int drawCount = 0;

private:
    QColor color_;
    bool flipped_;
    QRectF area_;
};

class FlippedView : public View {
public:
    using View::View;
    bool isFlipped() const override { return true; }
};

// Records the events it gets. When tracking, it keeps one area (over its
// bounds unless given) made at the first update, or made anew at each
// update when recreating.
class TrackingView : public View {
public:
    using View::View;
    void updateTrackingAreas() override
    {
        ++updates;
        if (!track || (!recreate && !trackingAreas().isEmpty())) return;
        for (const auto& area : trackingAreas()) removeTrackingArea(area);
        addTrackingArea(TrackingArea::create(areaRect.isNull() ? bounds() : areaRect,
                                             Platform::TrackingMouseEnteredAndExited | Platform::TrackingActiveAlways,
                                             this, {{QStringLiteral("tag"), 7}}));
    }
    void mouseEntered(const Event& event) override { log.append(QStringLiteral("entered %1").arg(event.userData().value("tag").toInt())); }
    void mouseExited(const Event&) override { log.append(QStringLiteral("exited")); }
    void mouseDown(const Event& event) override
    {
        log.append(QStringLiteral("down %1 at %2,%3 flags %4")
                       .arg(event.clickCount())
                       .arg(event.locationInWindow().x())
                       .arg(event.locationInWindow().y())
                       .arg(event.modifierFlags()));
    }
    void keyDown(const Event& event) override
    {
        log.append(QStringLiteral("key %1 %2").arg(event.keyCode()).arg(int(event.characters().at(0).unicode())));
    }
    bool track = false;
    bool recreate = false;
    QRectF areaRect;
    int updates = 0;
    QStringList log;
};

QColor at(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}


// --- Autoresizing -----------------------------------------------------------

// A subview at (20, 10, 100, 50) in a 200 x 100 superview, which grows to
// 300 x 150, shrinks to 60 x 30 (below the subview's size) and grows back to
// 200 x 100. The expected frames are worked out by hand: the change of each
// axis goes to the flexible parts in proportion to their sizes (evenly when
// they add up to nothing), and a size stops at 0. The frames are the same in
// a flipped superview, where the min-y margin is the top one.
TEST(ViewAutoresizing, MasksOverSuccessiveResizes)
{
    struct Case {
        quint64 mask;
        QRectF afterGrow, afterShrink, afterRegrow;
    };
    const Case cases[] = {
        {0, {20, 10, 100, 50}, {20, 10, 100, 50}, {20, 10, 100, 50}},
        {1, {120, 10, 100, 50}, {-120, 10, 100, 50}, {20, 10, 100, 50}},
        {2, {20, 10, 200, 50}, {20, 10, 0, 50}, {20, 10, 140, 50}},
        {4, {20, 10, 100, 50}, {20, 10, 100, 50}, {20, 10, 100, 50}},
        {8, {20, 60, 100, 50}, {20, -60, 100, 50}, {20, 10, 100, 50}},
        {16, {20, 10, 100, 100}, {20, 10, 100, 0}, {20, 10, 100, 70}},
        {32, {20, 10, 100, 50}, {20, 10, 100, 50}, {20, 10, 100, 50}},
        {18, {20, 10, 200, 100}, {20, 10, 0, 0}, {20, 10, 140, 70}},
        {34, {20, 10, 200, 50}, {20, 10, 0, 50}, {20, 10, 140, 50}},
        {10, {20, 60, 200, 50}, {20, -60, 0, 50}, {20, 10, 140, 50}},
        {33, {120, 10, 100, 50}, {-120, 10, 100, 50}, {20, 10, 100, 50}},
        // Margins 20 and 80 share +100 as 20 : 80; at -240 they are 40 and
        // 160; at +140 both are negative and share it evenly.
        {45, {40, 20, 100, 50}, {-8, -4, 100, 50}, {62, 31, 100, 50}},
        // Min margin, width and max margin 20 : 100 : 80 scale back exactly.
        {7, {30, 10, 150, 50}, {6, 10, 30, 50}, {20, 10, 100, 50}},
    };
    const QSizeF sizes[] = {{300, 150}, {60, 30}, {200, 100}};
    for (const bool flipped : {false, true}) {
        for (const Case& c : cases) {
            std::unique_ptr<View> superview(flipped ? new FlippedView(QRectF(0, 0, 200, 100))
                                                    : new View(QRectF(0, 0, 200, 100)));
            auto* subview = new View(QRectF(20, 10, 100, 50));
            subview->setAutoresizingMask(c.mask);
            superview->addSubview(subview);
            const QRectF expected[] = {c.afterGrow, c.afterShrink, c.afterRegrow};
            for (int step = 0; step < 3; ++step) {
                superview->setFrameSize(sizes[step]);
                const QRectF& want = expected[step];
                EXPECT_EQ(subview->frame(), want) << "mask " << c.mask << " step " << step << " flipped " << flipped;
                // The widget sits where the frame says, measured from the
                // bottom of an unflipped superview and from the top of a flipped one.
                const qreal qtTop = flipped ? want.y() : sizes[step].height() - want.bottom();
                EXPECT_EQ(subview->geometry(), QRectF(want.x(), qtTop, want.width(), want.height()).toRect())
                    << "mask " << c.mask << " step " << step << " flipped " << flipped;
            }
        }
    }
}

TEST(ViewAutoresizing, SwitchedOffOrOverridden)
{
    View superview(QRectF(0, 0, 200, 100));
    auto* subview = new View(QRectF(20, 10, 100, 50));
    subview->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    superview.addSubview(subview);
    superview.setAutoresizesSubviews(false);
    superview.setFrameSize(QSizeF(300, 200));
    EXPECT_EQ(subview->frame(), QRectF(20, 10, 100, 50));
    // Still re-laid for Qt: 10 from the new bottom.
    EXPECT_EQ(subview->geometry(), QRect(20, 140, 100, 50));

    struct Custom : View {
        using View::View;
        void resizeSubviewsWithOldSize(const QSizeF& oldSize) override { seen = oldSize; }
        QSizeF seen;
    };
    Custom custom(QRectF(0, 0, 50, 40));
    auto* inner = new View(QRectF(0, 0, 10, 10));
    inner->setAutoresizingMask(Platform::ViewWidthSizable);
    custom.addSubview(inner);
    custom.setFrameSize(QSizeF(80, 40));
    EXPECT_EQ(custom.seen, QSizeF(50, 40));
    EXPECT_EQ(inner->frame().width(), 10);
}

// --- Geometry ---------------------------------------------------------------

TEST(ViewGeometry, FrameAndQtGeometryBothWays)
{
    View top(QRectF(0, 0, 200, 100));
    EXPECT_EQ(top.geometry(), QRect(0, 0, 200, 100));
    auto* unflippedChild = new View(QRectF(10, 20, 50, 30));
    top.addSubview(unflippedChild);
    EXPECT_EQ(unflippedChild->geometry(), QRect(10, 50, 50, 30));
    EXPECT_EQ(unflippedChild->superview(), &top);
    EXPECT_EQ(unflippedChild->window(), &top);

    auto* flippedChild = new FlippedView(QRectF(100, 20, 80, 60));
    top.addSubview(flippedChild);
    EXPECT_EQ(flippedChild->geometry(), QRect(100, 20, 80, 60));   // the frame is in top's unflipped space
    auto* inFlipped = new View(QRectF(5, 10, 20, 20));
    flippedChild->addSubview(inFlipped);
    EXPECT_EQ(inFlipped->geometry(), QRect(5, 10, 20, 20));
    auto* inUnflipped = new View(QRectF(5, 5, 10, 10));
    unflippedChild->addSubview(inUnflipped);
    EXPECT_EQ(inUnflipped->geometry(), QRect(5, 15, 10, 10));

    // A taller superview keeps its unflipped subviews at the same distance from the bottom.
    top.setFrameSize(QSizeF(200, 150));
    EXPECT_EQ(unflippedChild->geometry(), QRect(10, 100, 50, 30));
    EXPECT_EQ(flippedChild->geometry(), QRect(100, 70, 80, 60));
    EXPECT_EQ(inFlipped->geometry(), QRect(5, 10, 20, 20));

    // Qt's geometry set from outside comes back as the AppKit frame.
    unflippedChild->QWidget::setGeometry(QRect(0, 0, 40, 50));
    EXPECT_EQ(unflippedChild->frame(), QRectF(0, 100, 40, 50));
    EXPECT_EQ(inUnflipped->geometry(), QRect(5, 35, 10, 10));
    top.QWidget::resize(300, 120);
    EXPECT_EQ(top.frame().size(), QSizeF(300, 120));
    EXPECT_EQ(unflippedChild->geometry(), QRect(0, -30, 40, 50));

    // Bounds origin moves the subviews with what the view draws.
    flippedChild->setBoundsOrigin(QPointF(5, 10));
    EXPECT_EQ(inFlipped->geometry(), QRect(0, 0, 20, 20));
    unflippedChild->setBoundsOrigin(QPointF(0, 5));
    EXPECT_EQ(inUnflipped->geometry(), QRect(5, 40, 10, 10));
}

TEST(ViewGeometry, SubviewOrderAndRemoval)
{
    View top(QRectF(0, 0, 100, 100));
    top.show();
    auto* a = new View(QRectF(0, 0, 10, 10));
    auto* b = new View(QRectF(0, 0, 10, 10));
    auto* c = new View(QRectF(0, 0, 10, 10));
    top.addSubview(a);
    top.addSubview(b);
    top.addSubview(c, Platform::WindowOrderingMode::Below, a);
    EXPECT_EQ(top.subviews(), (QList<View*>{c, a, b}));
    top.addSubview(c, Platform::WindowOrderingMode::Above, a);
    EXPECT_EQ(top.subviews(), (QList<View*>{a, c, b}));
    // Qt's stacking follows: later siblings above earlier ones.
    const QObjectList children = top.children();
    EXPECT_LT(children.indexOf(a), children.indexOf(c));
    EXPECT_LT(children.indexOf(c), children.indexOf(b));

    std::unique_ptr<View> removed(c);
    c->removeFromSuperview();
    EXPECT_EQ(c->superview(), nullptr);
    EXPECT_EQ(c->parentWidget(), nullptr);
    EXPECT_EQ(top.subviews(), (QList<View*>{a, b}));
    EXPECT_EQ(c->frame(), QRectF(0, 0, 10, 10));

    // A view moved to another superview leaves the first one.
    auto* other = new View(QRectF(0, 0, 50, 50));
    top.addSubview(other);
    other->addSubview(a);
    EXPECT_EQ(top.subviews(), (QList<View*>{b, other}));
    EXPECT_EQ(a->superview(), other);
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(a->isHidden());
    EXPECT_FALSE(c->isHidden());
    // A view cannot become a subview of its own descendant.
    a->addSubview(other);
    EXPECT_EQ(other->superview(), &top);
    // Deleting a subview drops it from its superview.
    delete b;
    EXPECT_EQ(top.subviews(), (QList<View*>{other}));
}

TEST(ViewGeometry, SortingSubviewsIsStableAndRestacksQt)
{
    View top(QRectF(0, 0, 100, 100));
    auto* a = new View(QRectF(0, 0, 10, 10));
    auto* front = new View(QRectF(0, 0, 10, 10));
    auto* b = new View(QRectF(0, 0, 10, 10));
    auto* middle = new View(QRectF(0, 0, 10, 10));
    auto* c = new View(QRectF(0, 0, 10, 10));
    for (View* v : {a, front, b, middle, c}) top.addSubview(v);
    // Ranks: front 2, middle 1, the rest 0 (they keep their order).
    const auto rank = [&](View* v) { return v == front ? 2 : v == middle ? 1 : 0; };
    top.sortSubviewsUsingFunction([&](View* x, View* y) { return rank(x) - rank(y); });
    EXPECT_EQ(top.subviews(), (QList<View*>{a, b, c, middle, front}));
    const QObjectList children = top.children();
    EXPECT_LT(children.indexOf(c), children.indexOf(middle));
    EXPECT_LT(children.indexOf(middle), children.indexOf(front));
    // A point covered by all of them hits the one in front.
    EXPECT_EQ(top.hitTest(QPointF(5, 5)), front);
}

TEST(ViewGeometry, ConvertBetweenViews)
{
    View window(QRectF(0, 0, 200, 100));
    auto* unflipped = new View(QRectF(10, 20, 50, 40));
    auto* flipped = new FlippedView(QRectF(100, 10, 80, 60));
    window.addSubview(unflipped);
    window.addSubview(flipped);
    // The window's base space is its content view's space here.
    EXPECT_EQ(unflipped->convertPointToView(QPointF(0, 0), nullptr), QPointF(10, 20));
    EXPECT_EQ(flipped->convertPointToView(QPointF(0, 0), nullptr), QPointF(100, 70));   // its top left
    EXPECT_EQ(flipped->convertPointFromView(QPointF(100, 10), nullptr), QPointF(0, 60));
    EXPECT_EQ(unflipped->convertPointToView(QPointF(5, 5), flipped), QPointF(-85, 45));
    EXPECT_EQ(flipped->convertRectToView(QRectF(0, 0, 10, 20), unflipped), QRectF(90, 30, 10, 20));
    EXPECT_EQ(unflipped->convertRectFromView(QRectF(0, 0, 10, 20), flipped), QRectF(90, 30, 10, 20));

    auto* nested = new View(QRectF(10, 10, 20, 20));
    flipped->addSubview(nested);
    nested->setBounds(QRectF(0, 0, 40, 40));   // draws at half size
    EXPECT_EQ(nested->convertPointToView(QPointF(40, 40), nullptr), QPointF(130, 60));
    EXPECT_EQ(nested->convertSizeToView(QSizeF(40, 40), nullptr), QSizeF(20, 20));
    const QPointF roundTrip = nested->convertPointFromView(nested->convertPointToView(QPointF(3, 7), unflipped), unflipped);
    EXPECT_NEAR(roundTrip.x(), 3, 1e-9);
    EXPECT_NEAR(roundTrip.y(), 7, 1e-9);

    // The part of a view left visible by its superviews.
    auto* sticking = new View(QRectF(-10, 30, 40, 40));
    unflipped->addSubview(sticking);
    EXPECT_EQ(sticking->visibleRect(), QRectF(10, 0, 30, 10));
}

TEST(ViewGeometry, HitTest)
{
    View top(QRectF(0, 0, 200, 100));
    auto* a = new View(QRectF(10, 10, 50, 50));
    auto* b = new View(QRectF(40, 40, 50, 50));
    auto* flipped = new FlippedView(QRectF(120, 0, 80, 100));
    auto* inFlipped = new View(QRectF(0, 0, 20, 20));   // at the top of the flipped view
    top.addSubview(a);
    top.addSubview(b);
    top.addSubview(flipped);
    flipped->addSubview(inFlipped);

    EXPECT_EQ(top.hitTest(QPointF(45, 45)), b);        // the later subview is on top
    EXPECT_EQ(top.hitTest(QPointF(15, 15)), a);
    EXPECT_EQ(top.hitTest(QPointF(100, 95)), &top);
    EXPECT_EQ(top.hitTest(QPointF(250, 10)), nullptr);
    // An unflipped superview counts the top edge of a subview in and the bottom one out.
    EXPECT_EQ(top.hitTest(QPointF(20, 10)), &top);
    EXPECT_EQ(top.hitTest(QPointF(20, 60)), a);
    EXPECT_EQ(top.hitTest(QPointF(60, 30)), &top);     // right edge out
    EXPECT_EQ(top.hitTest(QPointF(125, 95)), inFlipped);
    EXPECT_EQ(top.hitTest(QPointF(125, 5)), flipped);
    b->setHidden(true);
    EXPECT_EQ(top.hitTest(QPointF(45, 45)), a);
    flipped->setHidden(true);
    EXPECT_EQ(top.hitTest(QPointF(125, 95)), &top);
    EXPECT_TRUE(inFlipped->isHiddenOrHasHiddenAncestor());
    EXPECT_FALSE(inFlipped->isHidden());
}

// --- Notifications ----------------------------------------------------------

TEST(ViewNotifications, FrameAndBoundsChangesPostedOncePerRealChange)
{
    View view(QRectF(0, 0, 100, 100));
    int frames = 0, bounds = 0;
    QObject owner;
    auto& center = Platform::NotificationCenter::defaultCenter();
    const QVariant sender = QVariant::fromValue(static_cast<QObject*>(&view));
    center.addObserver(&owner, "NSViewFrameDidChangeNotification", sender, [&](const auto&) { ++frames; });
    center.addObserver(&owner, "NSViewBoundsDidChangeNotification", sender, [&](const auto&) { ++bounds; });

    view.setFrame(QRectF(0, 0, 100, 100));
    view.setFrameSize(QSizeF(100, 100));
    EXPECT_EQ(frames, 0);
    view.setFrameOrigin(QPointF(5, 5));
    EXPECT_EQ(frames, 1);
    view.setFrame(QRectF(1, 2, 30, 40));   // origin and size at once: one notice
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(bounds, 0);                  // the bounds followed the frame
    EXPECT_EQ(view.bounds(), QRectF(0, 0, 30, 40));
    view.setBoundsOrigin(QPointF(3, 3));
    view.setBoundsOrigin(QPointF(3, 3));
    EXPECT_EQ(bounds, 1);
    EXPECT_EQ(frames, 2);
    view.setPostsFrameChangedNotifications(false);
    view.setPostsBoundsChangedNotifications(false);
    view.setFrameSize(QSizeF(60, 60));
    view.setBoundsOrigin(QPointF(0, 0));
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(bounds, 1);
}

// --- Drawing and snapshots --------------------------------------------------

// The same AppKit rectangle lands at the bottom of an unflipped view and at
// the top of a flipped one.
TEST(ViewDrawing, FlippedAndUnflippedDrawTheSameRect)
{
    for (const bool flipped : {false, true}) {
        FillView view(QRectF(0, 0, 20, 20), Qt::red, flipped, QRectF(0, 0, 20, 5));
        const QImage image = view.grab().toImage();
        ASSERT_EQ(image.size(), QSize(20, 20));
        const int paintedRow = flipped ? 2 : 17;
        const int clearRow = flipped ? 17 : 2;
        EXPECT_EQ(at(image, 10, paintedRow), QColor(Qt::red)) << "flipped " << flipped;
        EXPECT_NE(at(image, 10, clearRow), QColor(Qt::red)) << "flipped " << flipped;
        EXPECT_EQ(view.drawCount, 1);
        EXPECT_EQ(view.lastDirty, QRectF(0, 0, 20, 20));
    }
}

TEST(ViewDrawing, BoundsOriginShiftsDrawing)
{
    FillView view(QRectF(0, 0, 20, 20), Qt::blue, true, QRectF(10, 10, 5, 5));
    view.setBoundsOrigin(QPointF(10, 10));
    QImage image = view.grab().toImage();
    EXPECT_EQ(at(image, 2, 2), QColor(Qt::blue));
    EXPECT_NE(at(image, 12, 12), QColor(Qt::blue));
    EXPECT_EQ(view.lastDirty, QRectF(10, 10, 20, 20));

    // A bounds twice the frame's size draws at half size.
    view.setBounds(QRectF(0, 0, 40, 40));
    image = view.grab().toImage();
    EXPECT_EQ(at(image, 6, 6), QColor(Qt::blue));
    EXPECT_NE(at(image, 2, 2), QColor(Qt::blue));
    EXPECT_NE(at(image, 9, 9), QColor(Qt::blue));
}

TEST(ViewDrawing, SnapshotsIncludeSubviews)
{
    FillView parent(QRectF(0, 0, 100, 60), Qt::blue);
    auto* child = new FillView(QRectF(60, 0, 40, 20), Qt::red);      // bottom right
    parent.addSubview(child);
    auto* faded = new FillView(QRectF(0, 40, 20, 20), Qt::white);     // top left, half transparent
    faded->setAlphaValue(0.5);
    parent.addSubview(faded);
    auto* hidden = new FillView(QRectF(0, 0, 20, 20), Qt::green);
    hidden->setHidden(true);
    parent.addSubview(hidden);

    const QImage whole = parent.imageWithSubviews();
    ASSERT_EQ(whole.size(), QSize(100, 60));
    EXPECT_EQ(whole.devicePixelRatio(), 1.0);
    EXPECT_EQ(at(whole, 80, 50), QColor(Qt::red));
    EXPECT_EQ(at(whole, 30, 30), QColor(Qt::blue));
    EXPECT_EQ(at(whole, 10, 50), QColor(Qt::blue));      // the hidden view draws nothing
    const QColor blend = at(whole, 10, 10);
    EXPECT_NEAR(blend.red(), 128, 3);
    EXPECT_NEAR(blend.blue(), 255, 3);

    // A part: the lower right quarter, in the parent's bounds space.
    const QImage part = parent.cacheDisplayInRect(QRectF(50, 0, 50, 30));
    ASSERT_EQ(part.size(), QSize(50, 30));
    EXPECT_EQ(at(part, 5, 20), QColor(Qt::blue));
    EXPECT_EQ(at(part, 30, 20), QColor(Qt::red));
    EXPECT_EQ(at(part, 30, 5), QColor(Qt::blue));
    EXPECT_EQ(parent.cacheDisplayInRect(QRectF()).size(), QSize(0, 0));
}

TEST(ViewDrawing, NeedsDisplay)
{
    FillView view(QRectF(0, 0, 20, 20), Qt::red);
    view.show();
    QApplication::processEvents();
    const int before = view.drawCount;
    view.setNeedsDisplayInRect(QRectF(0, 0, 5, 5));
    EXPECT_TRUE(view.needsDisplay());
    view.displayIfNeeded();
    EXPECT_FALSE(view.needsDisplay());
    EXPECT_EQ(view.drawCount, before + 1);
    view.displayIfNeeded();
    EXPECT_EQ(view.drawCount, before + 1);
}

// --- Events and tracking areas ----------------------------------------------

class ViewTracking : public ::testing::Test {
protected:
    void TearDown() override { View::setCursorPositionForTesting(std::nullopt); }
    // The global position of a point of view's bounds space.
    static QPoint global(View& view, QPointF point)
    {
        return view.mapToGlobal(view.widgetPointFromBounds(point)).toPoint();
    }
};

TEST_F(ViewTracking, EnteredAtOnceOnUpdateAndExitedOnLeaving)
{
    View window(QRectF(0, 0, 200, 100));
    auto* tracker = new TrackingView(QRectF(50, 20, 40, 40));
    window.addSubview(tracker);
    View::setCursorPositionForTesting(global(window, QPointF(60, 30)));   // inside, no area yet
    EXPECT_TRUE(tracker->log.isEmpty());

    tracker->track = true;
    tracker->setFrameSize(QSizeF(50, 40));   // updating the areas judges them at once
    EXPECT_GE(tracker->updates, 2);
    EXPECT_EQ(tracker->log, QStringList{"entered 7"});
    EXPECT_EQ(tracker->trackingAreas().size(), 1);

    View::setCursorPositionForTesting(global(window, QPointF(70, 40)));   // moving inside
    EXPECT_EQ(tracker->log, QStringList{"entered 7"});
    View::setCursorPositionForTesting(global(window, QPointF(150, 40)));
    EXPECT_EQ(tracker->log, (QStringList{"entered 7", "exited"}));
    View::setCursorPositionForTesting(global(window, QPointF(60, 30)));
    EXPECT_EQ(tracker->log, (QStringList{"entered 7", "exited", "entered 7"}));

    // Hiding judges the cursor outside; moving the view away does so too.
    tracker->setHidden(true);
    EXPECT_EQ(tracker->log.last(), "exited");
    tracker->setHidden(false);
    EXPECT_EQ(tracker->log.last(), "entered 7");
    tracker->setFrameOrigin(QPointF(120, 20));
    EXPECT_EQ(tracker->log.last(), "exited");
    EXPECT_EQ(tracker->log.size(), 6);

    // An area made anew while the cursor is inside reports entered at once.
    tracker->recreate = true;
    tracker->setFrameOrigin(QPointF(50, 20));
    EXPECT_EQ(tracker->log.size(), 7);
    EXPECT_EQ(tracker->log.last(), "entered 7");
    // A removed area reports nothing more.
    tracker->track = false;
    tracker->removeTrackingArea(tracker->trackingAreas().first());
    View::setCursorPositionForTesting(global(window, QPointF(150, 40)));
    EXPECT_EQ(tracker->log.size(), 7);
}

TEST_F(ViewTracking, AreaRectInFlippedViewAndAssumeInside)
{
    View window(QRectF(0, 0, 100, 100));
    auto* flipped = new FlippedView(QRectF(0, 0, 100, 100));
    window.addSubview(flipped);
    auto* tracker = new TrackingView(QRectF(0, 0, 100, 100));
    flipped->addSubview(tracker);
    tracker->track = true;
    tracker->areaRect = QRectF(0, 0, 100, 10);   // the bottom strip of the unflipped tracker
    View::setCursorPositionForTesting(global(window, QPointF(50, 95)));   // near the top of the window
    tracker->updateTrackingAreas();
    View::cursorDidMove();
    EXPECT_TRUE(tracker->log.isEmpty());
    View::setCursorPositionForTesting(global(window, QPointF(50, 5)));
    EXPECT_EQ(tracker->log, QStringList{"entered 7"});

    // An area that assumes the cursor inside reports exited on the first judgement outside.
    View::setCursorPositionForTesting(global(window, QPointF(50, 50)));
    tracker->log.clear();
    tracker->track = false;
    for (const auto& area : tracker->trackingAreas()) tracker->removeTrackingArea(area);
    tracker->addTrackingArea(TrackingArea::create(QRectF(0, 0, 10, 10),
                                                  Platform::TrackingMouseEnteredAndExited | Platform::TrackingAssumeInside,
                                                  tracker));
    View::cursorDidMove();
    EXPECT_EQ(tracker->log, QStringList{"exited"});
}

// A controller (not a view) owning an area gets the handlers it declares.
class HoverController : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void mouseEntered(const Platform::Event& event) { log.append(event.trackingArea()->rect().width()); }
    QList<qreal> log;
};

TEST_F(ViewTracking, QObjectOwners)
{
    View window(QRectF(0, 0, 100, 100));
    auto controller = std::make_unique<HoverController>();
    window.addTrackingArea(TrackingArea::create(QRectF(0, 0, 50, 50), Platform::TrackingMouseEnteredAndExited,
                                                controller.get()));
    View::setCursorPositionForTesting(global(window, QPointF(10, 10)));
    EXPECT_EQ(controller->log, QList<qreal>{50});
    View::setCursorPositionForTesting(global(window, QPointF(90, 90)));   // no mouseExited: nothing sent
    controller.reset();
    View::setCursorPositionForTesting(global(window, QPointF(10, 10)));   // the owner is gone
    EXPECT_EQ(window.trackingAreas().first()->owner(), nullptr);
}

TEST_F(ViewTracking, CursorMovesJudgeViewsInTheOrderTheyGotTheirAreas)
{
    View window(QRectF(0, 0, 100, 100));
    HoverController controller;
    // Three views over the window, each with an area whose width names it.
    QList<View*> views;
    QList<std::shared_ptr<TrackingArea>> areas;
    for (qreal width : {10, 20, 30}) {
        auto* view = new View(QRectF(0, 0, 100, 100));
        window.addSubview(view);
        views.append(view);
        areas.append(TrackingArea::create(QRectF(0, 0, width, 10), Platform::TrackingMouseEnteredAndExited, &controller));
        view->addTrackingArea(areas.last());
    }
    auto enterOnce = [&] {
        View::setCursorPositionForTesting(global(window, QPointF(90, 90)));
        controller.log.clear();
        View::setCursorPositionForTesting(global(window, QPointF(5, 5)));
        return controller.log;
    };
    EXPECT_EQ(enterOnce(), (QList<qreal>{10, 20, 30}));

    // A view that lost its only area and got it back comes last; a second
    // area keeps a view's place.
    views[1]->removeTrackingArea(areas[1]);
    views[1]->addTrackingArea(areas[1]);
    views[0]->addTrackingArea(TrackingArea::create(QRectF(0, 0, 40, 10), Platform::TrackingMouseEnteredAndExited,
                                                   &controller));
    EXPECT_EQ(enterOnce(), (QList<qreal>{10, 40, 30, 20}));

    // A destroyed view is no longer judged; the others keep their order.
    delete views[0];
    EXPECT_EQ(enterOnce(), (QList<qreal>{30, 20}));
}

TEST_F(ViewTracking, MouseAndKeyEventsTranslated)
{
    View window(QRectF(0, 0, 200, 100));
    auto* tracker = new TrackingView(QRectF(50, 20, 40, 40));
    window.addSubview(tracker);
    window.show();
    const QPointF local(5, 10);   // Qt pixels of the tracker: (55, 50) in the window and in base space
    for (int i = 0; i < 2; ++i) {
        QMouseEvent press(QEvent::MouseButtonPress, local, tracker->mapToGlobal(local), Qt::LeftButton,
                          Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
        press.setTimestamp(1000 + i * 100);
        QApplication::sendEvent(tracker, &press);
    }
    EXPECT_EQ(tracker->log, (QStringList{QStringLiteral("down 1 at 55,50 flags %1").arg((1 << 20) | (1 << 17)),
                                         QStringLiteral("down 2 at 55,50 flags %1").arg((1 << 20) | (1 << 17))}));

    struct KeyCase { int qtKey; QString text; int keyCode; int character; };
    const KeyCase keys[] = {
        {Qt::Key_Return, "\r", 36, '\r'},
        {Qt::Key_Backspace, "\b", 51, 0x7F},
        {Qt::Key_Escape, "\x1b", 53, 0x1B},
        {Qt::Key_Tab, "\t", 48, '\t'},
        {Qt::Key_Left, "", 123, 0xF702},
        {Qt::Key_Right, "", 124, 0xF703},
        {Qt::Key_Down, "", 125, 0xF701},
        {Qt::Key_Up, "", 126, 0xF700},
        {Qt::Key_A, "a", 0, 'a'},
    };
    for (const KeyCase& k : keys) {
        tracker->log.clear();
        QKeyEvent key(QEvent::KeyPress, k.qtKey, Qt::NoModifier, k.text);
        QApplication::sendEvent(tracker, &key);
        EXPECT_EQ(tracker->log, QStringList{QStringLiteral("key %1 %2").arg(k.keyCode).arg(k.character)});
    }

    // A view that does not handle an event passes it on to its superview.
    auto* inner = new View(QRectF(0, 0, 10, 10));
    tracker->addSubview(inner);
    tracker->log.clear();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), inner->mapToGlobal(QPointF(1, 1)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(inner, &press);
    ASSERT_EQ(tracker->log.size(), 1);
    EXPECT_TRUE(tracker->log.first().startsWith("down 1 at 51,29"));
}

TEST_F(ViewTracking, TheDoubleClickEventIsTheSecondPress)
{
    // Qt's widgets get no second press of a double click, only the double
    // click event in its place.
    View window(QRectF(0, 0, 200, 100));
    auto* tracker = new TrackingView(QRectF(50, 20, 40, 40));
    window.addSubview(tracker);
    window.show();
    const QPointF local(5, 10);
    struct Case {
        const char* name;
        quint64 gap; // milliseconds between the presses
    };
    const Case cases[] = {
        {"quick", 100},
        {"slower than our own interval, but Qt said double", quint64(QApplication::doubleClickInterval()) + 50},
    };
    quint64 time = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tracker->log.clear();
        auto send = [&](QEvent::Type type, quint64 at) {
            QMouseEvent event(type, local, tracker->mapToGlobal(local), Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
            event.setTimestamp(at);
            QApplication::sendEvent(tracker, &event);
        };
        time += 10000; // a fresh click
        send(QEvent::MouseButtonPress, time);
        send(QEvent::MouseButtonRelease, time + 20);
        send(QEvent::MouseButtonDblClick, time + c.gap);
        send(QEvent::MouseButtonRelease, time + c.gap + 20);
        EXPECT_EQ(tracker->log, (QStringList{QStringLiteral("down 1 at 55,50 flags 0"), QStringLiteral("down 2 at 55,50 flags 0")}));
    }
}

} // namespace ViewTestDetail

#include "ViewTest.moc"
