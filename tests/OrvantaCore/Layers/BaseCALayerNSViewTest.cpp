/*
 * Feeds hand-made mouse and wheel events to BaseCALayerNSView and checks who hears them and in
 * which order. An event's point is resolved to a layer of the tree under hostLayer(); a press is
 * offered to the view's own hook first, then to the nearest CALayerResponder, and a press that
 * hits no responder goes to the without-hit hooks. Recording subclasses of view and responder
 * append to one QStringList owned by the test, so a single comparison proves both the calls and
 * their order. Further tests cover resizing, flipping, drawing and content scale of the layer
 * tree.
 */
#include "OrvantaCore/Layers/BaseCALayerNSView.h"

#include <gtest/gtest.h>


namespace BaseCALayerNSViewTestFile {

// Writes its name with every call to the shared log, so one list shows how calls to several
// responders interleave. handlesPresses sets the answer to presses and releases alone; the hover
// methods report true in either case.
class RecordingResponder : public CALayerResponder {
public:
    RecordingResponder(QString name, QStringList* log, bool handlesPresses) : name_(std::move(name)), log_(log), handles_(handlesPresses) {}
    bool mouseEntered() override { *log_ << name_ + QStringLiteral(" entered"); return true; }
    bool mouseExited() override { *log_ << name_ + QStringLiteral(" exited"); return true; }
    bool mouseDown(const Platform::Event&) override
    {
        *log_ << name_ + QStringLiteral(" down");
        return handles_;
    }
    // The bools come out as 1 or 0, which is why the expected lines read "inside=0 dragged=1".
    bool mouseUp(const Platform::Event&, bool inside, bool dragged) override
    {
        *log_ << name_ + QStringLiteral(" up inside=%1 dragged=%2").arg(inside).arg(dragged);
        return handles_;
    }

private:
    QString name_;
    // Borrowed from the test, which declares the log before the objects that write to it, so that
    // it outlives them.
    QStringList* log_;
    bool handles_;
};

// Handles presses on layers named "mine" itself.
class Host : public BaseCALayerNSView {
public:
    explicit Host(QStringList* log) : BaseCALayerNSView(QRectF(0, 0, 200, 100)), log_(log) {}
    bool mouseDownInLayer(const Platform::Event&, Platform::Layer* layer) override
    {
        // Null is refused before the name is read. Returning false hands the press on to the
        // responder under the pointer.
        if (!layer || layer->name() != QLatin1String("mine")) return false;
        *log_ << QStringLiteral("host down");
        return true;
    }
    bool mouseUpInLayer(const Platform::Event&, Platform::Layer* layer, bool inside, bool) override
    {
        // Has to accept the same layers as mouseDownInLayer, or the log would show a press without
        // its release.
        if (!layer || layer->name() != QLatin1String("mine")) return false;
        *log_ << QStringLiteral("host up inside=%1").arg(inside);
        return true;
    }

private:
    QStringList* log_;
};

// The point is in window coordinates. The hosts have no parent, so the same numbers serve as view
// coordinates.
Platform::Event at(EventType type, const QPointF& point, QWidget* window, qint64 clicks = 1)
{
    return Platform::Event::mouseEvent(type, point, 0, 0, window, clicks);
}

} // namespace BaseCALayerNSViewTestFile

using namespace BaseCALayerNSViewTestFile;

// The two responders and the "mine" layer have disjoint frames, so no point used below has two
// possible receivers.
TEST(BaseCALayerNSView, HoverAndPressesReachTheResponderUnderThePointer)
{
    QStringList log;
    Host host(&log);
    auto left = Platform::make<RecordingResponder>(QStringLiteral("left"), &log, true);
    left->setFrame(QRectF(10, 10, 50, 50));
    auto right = Platform::make<RecordingResponder>(QStringLiteral("right"), &log, false);
    right->setFrame(QRectF(100, 10, 50, 50));
    auto inner = Platform::Layer::layer();
    // Frames are relative to the superlayer: (5, 5, 10, 10) inside "right" at (100, 10) covers x
    // 105 to 115 and y 15 to 25 in the view. That is why (108, 18) hits this layer and not "right"
    // directly.
    inner->setFrame(QRectF(5, 5, 10, 10));
    right->addSublayer(inner.get());
    auto mine = Platform::Layer::layer();
    mine->setName(QStringLiteral("mine"));
    mine->setFrame(QRectF(160, 60, 30, 30));
    host.hostLayer()->addSublayer(left.get());
    host.hostLayer()->addSublayer(right.get());
    host.hostLayer()->addSublayer(mine.get());

    // Hover follows the nearest responder at or above the layer hit.
    host.mouseMoved(at(Platform::EventType::MouseMoved, QPointF(20, 20), &host));
    host.mouseMoved(at(Platform::EventType::MouseMoved, QPointF(108, 18), &host)); // inside the plain sublayer of "right"
    EXPECT_EQ(host.hoveredResponder(), right.get());
    host.mouseMoved(at(Platform::EventType::MouseMoved, QPointF(90, 90), &host)); // empty space
    EXPECT_EQ(host.hoveredResponder(), nullptr);
    // Going from one responder to the next must report the exit before the entry.
    EXPECT_EQ(log, (QStringList{QStringLiteral("left entered"), QStringLiteral("left exited"), QStringLiteral("right entered"),
                                QStringLiteral("right exited")}));
    log.clear();

    // A press the view does not take goes to the responder; "inside" tells where it ended.
    host.mouseDown(at(Platform::EventType::LeftMouseDown, QPointF(20, 20), &host));
    // "left" ends at x 60, so a drag to x 70 leaves it by 10. The release still goes to the
    // responder that took the press, with inside=0.
    host.mouseDragged(at(Platform::EventType::LeftMouseDragged, QPointF(70, 20), &host));
    host.mouseUp(at(Platform::EventType::LeftMouseUp, QPointF(70, 20), &host));
    EXPECT_EQ(log, (QStringList{QStringLiteral("left down"), QStringLiteral("left up inside=0 dragged=1")}));
    log.clear();
    // The view's own layer: the subclass takes it and the responders hear nothing.
    host.mouseDown(at(Platform::EventType::LeftMouseDown, QPointF(170, 70), &host));
    // (171, 71) still lies in "mine", which covers x 160 to 190 and y 60 to 90, hence inside=1.
    host.mouseUp(at(Platform::EventType::LeftMouseUp, QPointF(171, 71), &host));
    EXPECT_EQ(log, (QStringList{QStringLiteral("host down"), QStringLiteral("host up inside=1")}));
}

TEST(BaseCALayerNSView, TheRootFollowsTheViewAndAsksForRedraws)
{
    QStringList log;
    Host host(&log);
    // Only the view is resized; the root layer must take over the new size by itself, its origin
    // staying at (0, 0).
    host.setFrameSize(QSizeF(300, 150));
    EXPECT_EQ(host.hostLayer()->frame(), QRectF(0, 0, 300, 150));
    // Rendering the tree draws the layers' pixels.
    auto square = Platform::Layer::layer();
    // Fills the whole root, so the probed pixel is red whichever way y runs.
    square->setFrame(QRectF(0, 0, 300, 150));
    square->setBackgroundColor(Qt::red);
    host.hostLayer()->addSublayer(square.get());
    const QImage image = host.imageWithSubviews();
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
    // The pop-up animation scales from nothing to full size.
    EXPECT_EQ(BaseCALayerNSView::popUpAnimation()->duration(), 0.3);
}

namespace BaseCALayerNSViewHooksTestFile {

using Platform::EventType;

// A responder that takes presses and may take double clicks.
class HookResponder : public CALayerResponder {
public:
    // takesDoubleClicks sets only the answer of mouseDoubleClick; single presses are accepted
    // either way.
    HookResponder(QStringList* log, bool takesDoubleClicks) : log_(log), double_(takesDoubleClicks) {}
    bool mouseDown(const Platform::Event&) override
    {
        *log_ << name() + QStringLiteral(" down");
        return true;
    }
    bool mouseUp(const Platform::Event&, bool inside, bool) override
    {
        *log_ << name() + QStringLiteral(" up inside=%1").arg(inside);
        return true;
    }
    // Logs its own answer as "taken", so a refused double click can be told from an accepted one
    // even before the fallback to mouseUp shows up.
    bool mouseDoubleClick(const Platform::Event&, bool inside, bool dragged) override
    {
        *log_ << name() + QStringLiteral(" double inside=%1 dragged=%2 taken=%3").arg(inside).arg(dragged).arg(double_);
        return double_;
    }
    bool scrollWheelChanged(const QPointF&) override
    {
        *log_ << name() + QStringLiteral(" wheel");
        return true;
    }

private:
    QStringList* log_;
    bool double_;
};

// Records every hook; pans on empty space when asked to.
class HooksHost : public BaseCALayerNSView {
public:
    // pans decides whether an empty press is kept: it is the answer of
    // mouseDownWithoutResponderHit, which routes the drags and the release that follow.
    HooksHost(QStringList* log, bool pans) : BaseCALayerNSView(QRectF(0, 0, 200, 100)), log_(log), pans_(pans) {}

    bool rightAsLeft = false;
    // Written anew by mouseDownInLayer at each press, so it tells about the latest one only.
    bool sawCurrentEvent = false;

    // Gives a null layer a printable name, so the hooks can log without checking first.
    static QString nameOf(Platform::Layer* layer) { return layer ? layer->name() : QStringLiteral("none"); }
    bool mouseEnteredInLayer(Platform::Layer* layer) override
    {
        *log_ << QStringLiteral("entered ") + nameOf(layer);
        return true;
    }
    bool mouseExitedInLayer(Platform::Layer* layer) override
    {
        *log_ << QStringLiteral("exited ") + nameOf(layer);
        return true;
    }
    bool mouseDownInLayer(const Platform::Event& event, Platform::Layer*) override
    {
        // currentMouseEvent() is null again once the view is done with the press, so it has to be
        // read here, inside the hook. The null check protects the comparison, and the events are
        // matched by location, not by address.
        sawCurrentEvent = currentMouseEvent() && currentMouseEvent()->locationInWindow() == event.locationInWindow();
        // Declining lets the press travel on, to the responder or to the empty-space hooks.
        return false;
    }
    // Logs point and delta together because they follow different conventions in an unflipped
    // view: the point has y growing upwards, the delta has it growing downwards.
    bool mouseDraggedInLayer(const Platform::Event&, Platform::Layer* layer, const QPointF& point, const QPointF& delta) override
    {
        *log_ << QStringLiteral("dragged %1 to %2,%3 by %4,%5").arg(nameOf(layer)).arg(point.x()).arg(point.y()).arg(delta.x()).arg(delta.y());
        return true;
    }
    bool mouseDownWithoutResponderHit(const Platform::Event&) override
    {
        *log_ << QStringLiteral("empty down");
        return pans_;
    }
    // Reached only when mouseDownWithoutResponderHit has taken the press. It gets the movement
    // without a layer or a point, since no layer owns the drag.
    bool mouseDraggedWithoutResponderHit(const Platform::Event&, const QPointF& delta) override
    {
        *log_ << QStringLiteral("empty dragged by %1,%2").arg(delta.x()).arg(delta.y());
        return true;
    }
    bool mouseUpWithoutResponderHit(const Platform::Event&) override
    {
        *log_ << QStringLiteral("empty up");
        return true;
    }
    // Answers from a public field, so one test can run both cases with the same class.
    bool handleRightMouseDownAsMouseDown() const override { return rightAsLeft; }

private:
    QStringList* log_;
    bool pans_;
};

Platform::Event hookEvent(EventType type, const QPointF& point, QWidget* window, qint64 clicks = 1)
{
    return Platform::Event::mouseEvent(type, point, 0, 0, window, clicks);
}

// The caller must hold the returned Ref until the layer is in a tree, as addSublayer is given the
// plain pointer.
Platform::Ref<Platform::Layer> namedLayer(const QString& name, const QRectF& frame)
{
    auto layer = Platform::Layer::layer();
    layer->setName(name);
    layer->setFrame(frame);
    return layer;
}

} // namespace BaseCALayerNSViewHooksTestFile

using BaseCALayerNSViewHooksTestFile::HookResponder;
using BaseCALayerNSViewHooksTestFile::HooksHost;
using BaseCALayerNSViewHooksTestFile::hookEvent;
using BaseCALayerNSViewHooksTestFile::namedLayer;

// Compares the whole log once at the end, so an extra or missing call in the middle of the walk
// fails as well.
TEST(BaseCALayerNSViewHooks, EnteringAndLeavingFollowTheDeepestLayerUnderThePointer)
{
    QStringList log;
    HooksHost host(&log, false);
    auto outer = namedLayer(QStringLiteral("outer"), QRectF(10, 10, 80, 80));
    auto inner = namedLayer(QStringLiteral("inner"), QRectF(10, 10, 20, 20)); // at 20...40 in the view
    outer->addSublayer(inner.get());
    host.hostLayer()->addSublayer(outer.get());

    host.mouseMoved(hookEvent(Platform::EventType::MouseMoved, QPointF(15, 15), &host));
    host.mouseMoved(hookEvent(Platform::EventType::MouseMoved, QPointF(16, 16), &host)); // same layer: nothing new
    // Going deeper counts as leaving: outer is exited although the pointer is still within its
    // frame, and then inner is entered.
    host.mouseMoved(hookEvent(Platform::EventType::MouseMoved, QPointF(25, 25), &host));
    // The root itself is not reported as entered, so this move logs the exit from inner and
    // nothing else.
    host.mouseMoved(hookEvent(Platform::EventType::MouseMoved, QPointF(150, 50), &host)); // only the root: none
    // Enters inner again, so that mouseExited has a layer to leave.
    host.mouseMoved(hookEvent(Platform::EventType::MouseMoved, QPointF(25, 25), &host));
    host.mouseExited(hookEvent(Platform::EventType::MouseExited, QPointF(250, 50), &host));
    EXPECT_EQ(log, (QStringList{"entered outer", "exited outer", "entered inner", "exited inner", "entered inner",
                                "exited inner"}));
    // The view must also forget the layer, or the next entry into it would look like no change.
    EXPECT_EQ(host.enteredLayer(), nullptr);
}

TEST(BaseCALayerNSViewHooks, APressOnALayerDragsInItAndAPressOnEmptySpaceGoesToTheWithoutHitHooks)
{
    QStringList log;
    HooksHost host(&log, true);
    auto button = Platform::make<HookResponder>(&log, true);
    button->setName(QStringLiteral("button"));
    button->setFrame(QRectF(10, 10, 50, 50));
    host.hostLayer()->addSublayer(button.get());

    // On the responder: drags report the point and the movement since the last drag, y growing downwards.
    host.mouseDown(hookEvent(Platform::EventType::LeftMouseDown, QPointF(20, 20), &host));
    EXPECT_TRUE(host.sawCurrentEvent);
    // Null again once mouseDown has returned, so code outside a hook finds no stale event.
    EXPECT_EQ(host.currentMouseEvent(), nullptr);
    // From (20, 20) to (25, 17): x gives 25 - 20 = 5, and y gives 20 - 17 = 3 because its sign is
    // turned.
    host.mouseDragged(hookEvent(Platform::EventType::LeftMouseDragged, QPointF(25, 17), &host));
    // Measured from the last drag and not from the press: 24 - 25 = -1 and 17 - 27 = -10.
    host.mouseDragged(hookEvent(Platform::EventType::LeftMouseDragged, QPointF(24, 27), &host));
    host.mouseUp(hookEvent(Platform::EventType::LeftMouseUp, QPointF(24, 27), &host));
    // No entry is logged while the press lasts; the hover waits for the release.
    EXPECT_EQ(log, (QStringList{"button down", "dragged button to 25,17 by 5,3", "dragged button to 24,27 by -1,-10",
                                "button up inside=1", "entered button"})); // the release updates the hover
    log.clear();

    // Empty space: nobody takes the press, so the without-hit hooks get all of it.
    host.mouseDown(hookEvent(Platform::EventType::LeftMouseDown, QPointF(150, 50), &host));
    // x gives 140 - 150 = -10 and y gives 50 - 60 = -10.
    host.mouseDragged(hookEvent(Platform::EventType::LeftMouseDragged, QPointF(140, 60), &host));
    host.mouseUp(hookEvent(Platform::EventType::LeftMouseUp, QPointF(20, 20), &host)); // released over the button: still the empty press
    EXPECT_EQ(log, (QStringList{"empty down", "empty dragged by -10,-10", "empty up"}));
}

TEST(BaseCALayerNSViewHooks, AnUntakenEmptyPressLeavesDragsAndReleaseToTheUsualPath)
{
    QStringList log;
    HooksHost host(&log, false);
    // The name lets the drag line show which layer received it.
    host.hostLayer()->setName(QStringLiteral("root"));
    host.mouseDown(hookEvent(Platform::EventType::LeftMouseDown, QPointF(150, 50), &host));
    host.mouseDragged(hookEvent(Platform::EventType::LeftMouseDragged, QPointF(140, 60), &host));
    // Logs nothing: the root is no responder, and mouseUpWithoutResponderHit is left out because
    // its press was refused.
    host.mouseUp(hookEvent(Platform::EventType::LeftMouseUp, QPointF(140, 60), &host));
    // The root was pressed: drags go to it as a layer drag, never to the without-hit hooks.
    EXPECT_EQ(log, (QStringList{"empty down", "dragged root to 140,60 by -10,-10"}));
}

TEST(BaseCALayerNSViewHooks, ASecondClickGoesToTheResponderDoubleClickAndFallsBackToMouseUp)
{
    for (bool takes : {true, false}) {
        SCOPED_TRACE(takes);
        QStringList log;
        HooksHost host(&log, false);
        auto button = Platform::make<HookResponder>(&log, takes);
        button->setName(QStringLiteral("b"));
        button->setFrame(QRectF(10, 10, 50, 50));
        host.hostLayer()->addSublayer(button.get());
        // A click count of 2 does not change the press, which still logs "b down"; it is the
        // release that turns into mouseDoubleClick.
        host.mouseDown(hookEvent(Platform::EventType::LeftMouseDown, QPointF(20, 20), &host, 2));
        host.mouseUp(hookEvent(Platform::EventType::LeftMouseUp, QPointF(20, 20), &host, 2));
        QStringList expected{"b down", QStringLiteral("b double inside=1 dragged=0 taken=%1").arg(takes)};
        // A refused double click makes the same release arrive once more, as an ordinary mouseUp.
        if (!takes) expected << "b up inside=1";
        // The hover update comes last, after the responder has had its say, in both cases.
        expected << "entered b";
        EXPECT_EQ(log, expected);
    }
}

TEST(BaseCALayerNSViewHooks, RightPressesActAsLeftOnlyWhenTheViewSaysSo)
{
    for (bool rightAsLeft : {true, false}) {
        SCOPED_TRACE(rightAsLeft);
        QStringList log;
        HooksHost host(&log, false);
        host.rightAsLeft = rightAsLeft;
        auto button = Platform::make<HookResponder>(&log, false);
        button->setName(QStringLiteral("b"));
        button->setFrame(QRectF(10, 10, 50, 50));
        host.hostLayer()->addSublayer(button.get());
        // Point and layer are those of an ordinary left click, so only the flag can make the
        // difference.
        host.rightMouseDown(hookEvent(Platform::EventType::RightMouseDown, QPointF(20, 20), &host));
        host.rightMouseUp(hookEvent(Platform::EventType::RightMouseUp, QPointF(20, 20), &host));
        // When the flag is off, not even the hover is updated by the right release, hence the
        // fully empty list.
        EXPECT_EQ(log, (rightAsLeft ? QStringList{"b down", "b up inside=1", "entered b"} : QStringList{}));
    }
}

TEST(BaseCALayerNSViewHooks, WheelEventsCanBeIgnoredAndTheResponderAtAWindowPointIsFound)
{
    QStringList log;
    HooksHost host(&log, false);
    auto button = Platform::make<HookResponder>(&log, false);
    button->setName(QStringLiteral("b"));
    button->setFrame(QRectF(10, 10, 50, 50));
    host.hostLayer()->addSublayer(button.get());
    EXPECT_EQ(host.responderAtPoint(QPointF(20, 20)), button.get());
    // The root covers this point but is no responder, so the result is null and not the root.
    EXPECT_EQ(host.responderAtPoint(QPointF(150, 50)), nullptr);

    const Platform::Event wheel = hookEvent(Platform::EventType::ScrollWheel, QPointF(20, 20), &host);
    host.scrollWheel(wheel);
    EXPECT_EQ(log, QStringList{"b wheel"});
    host.setIgnoreScrollWheelEvents(true);
    // Sends the identical event again. The list must keep its single entry, which shows that the
    // flag alone stops the delivery.
    host.scrollWheel(wheel);
    EXPECT_EQ(log, QStringList{"b wheel"});
}

TEST(BaseCALayerNSViewHooks, FlippedContentsLayOutFromTheTopForHitsAndDrawing)
{
    QStringList log;
    HooksHost host(&log, false);
    host.setContentsAreFlipped(true);
    EXPECT_TRUE(host.isFlipped());
    // A strip 20 high in a view 100 high, so it covers y 0 to 20 and leaves y 95 free.
    auto top = namedLayer(QStringLiteral("top"), QRectF(0, 0, 200, 20));
    top->setBackgroundColor(Qt::red);
    host.hostLayer()->addSublayer(top.get());

    // Frame y 0 is the top edge: the flipped view's point (5, 5) hits it, (5, 95) does not.
    EXPECT_EQ(host.layerAtPoint(QPointF(5, 5)), top.get());
    EXPECT_NE(host.layerAtPoint(QPointF(5, 95)), top.get());
    const QImage image = host.imageWithSubviews();
    // The hits alone would come out the same if frame and point both counted from the bottom.
    // Image rows count from the top, so these pixels settle which edge the strip is at.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::red));
    EXPECT_NE(image.pixelColor(5, 95), QColor(Qt::red));
}

TEST(BaseCALayerNSViewHooks, ContentScaleOfAllLayersFollowsTheScreen)
{
    QStringList log;
    HooksHost host(&log, false);
    auto child = Platform::Layer::layer();
    auto grandchild = Platform::Layer::layer();
    child->addSublayer(grandchild.get());
    host.hostLayer()->addSublayer(child.get());
    // Both levels start from a value the adjustment has to replace, which shows that it goes
    // deeper than the direct sublayers, unless the screen's own ratio happens to be 3.
    grandchild->setContentsScale(3);
    child->setContentsScale(3);
    host.adjustContentScaleOfAllCALayers();
    // Ratios below 1 count as 1. With a screen ratio of 2, the root, the child and the grandchild
    // must all end at 2.
    const double screen = std::max(1.0, host.devicePixelRatioF());
    EXPECT_EQ(child->contentsScale(), screen);
    EXPECT_EQ(grandchild->contentsScale(), screen);
    EXPECT_EQ(host.hostLayer()->contentsScale(), screen);
}
