#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/View.h"
#include "tests/support/TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <memory>

// One namespace, so that the unity build keeps these helpers apart from other files'.
namespace PopoverTestDetail {

using Platform::Popover;
using Platform::PopoverBehavior;
using Platform::RectEdge;
using Platform::View;

class AnchorView : public View {
public:
    AnchorView(const QRectF& frame, bool flipped) : View(frame), flipped_(flipped) {}
    bool isFlipped() const override { return flipped_; }

private:
    bool flipped_;
};

// Writes every callback into a shared log, tagged with its popover's name.
class Recorder : public QObject {
    Q_OBJECT
public:
    Recorder(QStringList* log, QString tag) : log_(log), tag_(std::move(tag)) {}
    bool allowClose = true;
    bool shownDuringWillShow = false;
    Popover* notified = nullptr;

    Q_INVOKABLE void popoverWillShow(QVariant notification)
    {
        record("willShow", notification);
        shownDuringWillShow = notified && notified->isShown();
    }
    Q_INVOKABLE void popoverDidShow(QVariant notification) { record("didShow", notification); }
    Q_INVOKABLE void popoverWillClose(QVariant notification) { record("willClose", notification); }
    Q_INVOKABLE void popoverDidClose(QVariant notification) { record("didClose", notification); }
    Q_INVOKABLE bool popoverShouldClose(QVariant popover)
    {
        log_->append(tag_ + ":shouldClose");
        EXPECT_TRUE(qobject_cast<Popover*>(popover.value<QObject*>()));
        return allowClose;
    }

private:
    void record(const char* what, const QVariant& notification)
    {
        notified = Popover::popoverFromNotification(notification);
        log_->append(tag_ + ':' + QLatin1String(what));
    }
    QStringList* log_;
    QString tag_;
};

void press(QWidget* widget)
{
    const QPointF local(2, 2);
    QMouseEvent event(QEvent::MouseButtonPress, local, widget->mapToGlobal(local), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void pressKey(QWidget* widget, int key)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class PopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen = QGuiApplication::primaryScreen()->availableGeometry();
        log.clear();
    }

    // A shown top-level anchor view of 300 x 200 points whose client area
    // starts at a global position.
    std::unique_ptr<AnchorView> makeAnchor(QPoint position, bool flipped = false)
    {
        auto view = std::make_unique<AnchorView>(QRectF(0, 0, 300, 200), flipped);
        view->setGeometry(QRect(position, QSize(300, 200)));
        view->show();
        return view;
    }

    // The global Qt rectangle (y down) of a rectangle of the anchor's bounds,
    // worked out independently of the view's own conversions.
    static QRectF globalRect(const AnchorView& view, const QRectF& r)
    {
        const QPoint origin = view.geometry().topLeft();   // the client area, without any frame
        const qreal top = view.isFlipped() ? r.y() : view.height() - r.y() - r.height();
        return QRectF(origin.x() + r.x(), origin.y() + top, r.width(), r.height());
    }

    std::unique_ptr<Popover> makePopover(const QString& tag, PopoverBehavior behavior, QSizeF size = QSizeF(120, 80))
    {
        auto popover = std::make_unique<Popover>();
        popover->setBehavior(behavior);
        popover->setContentView(new View(QRectF(QPointF(), size)));
        recorders.push_back(std::make_unique<Recorder>(&log, tag));
        popover->setDelegate(recorders.back().get());
        return popover;
    }

    QRect screen;
    QStringList log;
    std::vector<std::unique_ptr<Recorder>> recorders;
};

// --- Callbacks ---------------------------------------------------------------

TEST_F(PopoverTest, CallbacksComeInOrderForEachBehaviour)
{
    for (PopoverBehavior behavior : {PopoverBehavior::Transient, PopoverBehavior::ApplicationDefined}) {
        SCOPED_TRACE(int(behavior));
        log.clear();
        auto anchor = makeAnchor(QPoint(250, 200));
        auto popover = makePopover("p", behavior);
        QStringList notices;
        QObject owner;
        Platform::NotificationCenter::defaultCenter().addObserver(
            &owner, QString(), QVariant::fromValue<QObject*>(popover.get()),
            [&](const Platform::Notification& n) { notices << n.name; });

        popover->showRelativeToRect(QRectF(10, 10, 40, 20), anchor.get(), RectEdge::MinY);
        EXPECT_EQ(log, QStringList({"p:willShow", "p:didShow"}));
        EXPECT_TRUE(recorders.back()->shownDuringWillShow);
        EXPECT_EQ(recorders.back()->notified, popover.get());
        EXPECT_TRUE(popover->isShown());
        EXPECT_TRUE(popover->popoverWindow()->isVisible());

        // Showing again only re-anchors.
        popover->showRelativeToRect(QRectF(20, 10, 40, 20), anchor.get(), RectEdge::MinY);
        EXPECT_EQ(log.size(), 2);

        popover->close();
        EXPECT_EQ(log, QStringList({"p:willShow", "p:didShow", "p:willClose", "p:didClose"}));
        EXPECT_EQ(notices, QStringList({"NSPopoverWillShowNotification", "NSPopoverDidShowNotification",
                                        "NSPopoverWillCloseNotification", "NSPopoverDidCloseNotification"}));
        EXPECT_FALSE(popover->isShown());
        EXPECT_FALSE(popover->popoverWindow()->isVisible());

        popover->close();   // closing a closed popover does nothing
        EXPECT_EQ(log.size(), 4);

        // Shown again on the same anchor: a fresh round of callbacks.
        popover->showRelativeToRect(QRectF(10, 10, 40, 20), anchor.get(), RectEdge::MinY);
        popover->close();
        EXPECT_EQ(log.size(), 8);
    }
}

TEST_F(PopoverTest, PerformCloseAsksTheDelegateAndCloseDoesNot)
{
    auto anchor = makeAnchor(QPoint(250, 200));
    auto popover = makePopover("p", PopoverBehavior::Transient);
    popover->showRelativeToRect(QRectF(), anchor.get(), RectEdge::MinY);
    log.clear();

    recorders.back()->allowClose = false;
    popover->performClose();
    EXPECT_EQ(log, QStringList({"p:shouldClose"}));
    EXPECT_TRUE(popover->isShown());

    popover->close();
    EXPECT_EQ(log, QStringList({"p:shouldClose", "p:willClose", "p:didClose"}));

    // Without a positioning view nothing shows and the reason is logged.
    log.clear();
    popover->showRelativeToRect(QRectF(), nullptr, RectEdge::MinY);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(Testing::logContains("without a positioning view"));
    EXPECT_FALSE(popover->isShown());
}

// With real time running, did-show waits for the fade-in, and a close during
// the fade-in still delivers did-show before will-close.
TEST_F(PopoverTest, FadesDelayTheDidCallbacks)
{
    Platform::RunLoop::main().setVirtualClock(false);
    // The offscreen platform warns at every opacity step of a fade.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QLatin1String("window opacity"))) previous(type, context, text);
    });
    struct Restore {
        ~Restore()
        {
            qInstallMessageHandler(previous);
            Platform::RunLoop::main().setVirtualClock(true);
        }
    } restore;
    auto anchor = makeAnchor(QPoint(250, 200));
    auto popover = makePopover("p", PopoverBehavior::Transient);

    const auto waitFor = [&](const QString& entry) {
        QElapsedTimer timer;
        timer.start();
        while (!log.contains(entry) && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    };

    popover->showRelativeToRect(QRectF(), anchor.get(), RectEdge::MinY);
    EXPECT_EQ(log, QStringList({"p:willShow"}));
    waitFor("p:didShow");
    EXPECT_EQ(log, QStringList({"p:willShow", "p:didShow"}));
    EXPECT_DOUBLE_EQ(popover->popoverWindow()->windowOpacity(), 1.0);

    popover->close();
    EXPECT_EQ(log, QStringList({"p:willShow", "p:didShow", "p:willClose"}));
    EXPECT_FALSE(popover->isShown());
    waitFor("p:didClose");
    EXPECT_EQ(log.last(), "p:didClose");
    EXPECT_FALSE(popover->popoverWindow()->isVisible());

    log.clear();
    popover->showRelativeToRect(QRectF(), anchor.get(), RectEdge::MinY);
    popover->close();
    EXPECT_EQ(log, QStringList({"p:willShow", "p:didShow", "p:willClose"}));
    // Showing while the fade-out runs ends it first.
    popover->showRelativeToRect(QRectF(), anchor.get(), RectEdge::MinY);
    EXPECT_EQ(log, QStringList({"p:willShow", "p:didShow", "p:willClose", "p:didClose", "p:willShow"}));
    popover->setAnimates(false);
    popover->close();
    EXPECT_EQ(log.last(), "p:didClose");
}

// --- Anchoring ---------------------------------------------------------------

struct EdgeCase {
    RectEdge edge;
    bool flipped;
    const char* side;   // where the popover must be on the screen
};

TEST_F(PopoverTest, SitsOnThePreferredEdgeInTheAnchorsOwnSpace)
{
    const EdgeCase cases[] = {
        {RectEdge::MinX, false, "left"},  {RectEdge::MinX, true, "left"},
        {RectEdge::MaxX, false, "right"}, {RectEdge::MaxX, true, "right"},
        {RectEdge::MinY, false, "below"}, {RectEdge::MinY, true, "above"},
        {RectEdge::MaxY, false, "above"}, {RectEdge::MaxY, true, "below"},
    };
    const QRectF rect(100, 30, 40, 20);
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(std::string("edge ") + std::to_string(int(c.edge)) + (c.flipped ? " flipped" : " unflipped"));
        auto anchor = makeAnchor(QPoint(250, 200), c.flipped);
        auto popover = makePopover("p", PopoverBehavior::Transient, QSizeF(120, 80));
        popover->showRelativeToRect(rect, anchor.get(), c.edge);
        const QRectF target = globalRect(*anchor, rect);
        const QRect g = popover->popoverWindow()->geometry();
        const std::string side = c.side;
        EXPECT_EQ(popover->shownEdge(), c.edge);
        if (side == "below" || side == "above") {
            EXPECT_EQ(g.size(), QSize(120, 80 + Popover::arrowHeight));
            EXPECT_DOUBLE_EQ(g.x() + g.width() / 2.0, target.center().x());   // arrow on the edge's centre
            if (side == "below") EXPECT_DOUBLE_EQ(g.top(), target.bottom());
            else EXPECT_DOUBLE_EQ(g.y() + g.height(), target.top());
        } else {
            EXPECT_EQ(g.size(), QSize(120 + Popover::arrowHeight, 80));
            EXPECT_DOUBLE_EQ(g.y() + g.height() / 2.0, target.center().y());
            if (side == "right") EXPECT_DOUBLE_EQ(g.left(), target.right());
            else EXPECT_DOUBLE_EQ(g.x() + g.width(), target.left());
        }
        // The content sits in the body, clear of the arrow.
        const QRect content = popover->contentView()->geometry();
        EXPECT_EQ(content.size(), QSize(120, 80));
        EXPECT_EQ(content.top(), side == "below" ? Popover::arrowHeight : 0);
        EXPECT_EQ(content.left(), side == "right" ? Popover::arrowHeight : 0);
        popover->close();
    }
}

TEST_F(PopoverTest, TakesTheOtherSideNearTheScreenEdgeAndStaysOnTheScreen)
{
    // The anchor's bottom edge lies 20 pixels above the bottom of the screen.
    auto low = makeAnchor(QPoint(screen.right() - 299, screen.bottom() - 199 - 20));
    auto popover = makePopover("p", PopoverBehavior::Transient, QSizeF(120, 80));
    popover->showRelativeToRect(QRectF(260, 0, 40, 20), low.get(), RectEdge::MinY);
    const QRectF target = globalRect(*low, QRectF(260, 0, 40, 20));
    QRect g = popover->popoverWindow()->geometry();
    EXPECT_EQ(popover->shownEdge(), RectEdge::MaxY);
    EXPECT_DOUBLE_EQ(g.y() + g.height(), target.top());
    // Slid left to stay on the screen; the arrow can no longer be centred on the window.
    EXPECT_EQ(g.right(), screen.right());
    popover->close();

    // Near the left edge, MinX goes to the right of the rect.
    auto left = makeAnchor(QPoint(screen.left(), 200));
    popover->showRelativeToRect(QRectF(10, 80, 20, 20), left.get(), RectEdge::MinX);
    g = popover->popoverWindow()->geometry();
    EXPECT_EQ(popover->shownEdge(), RectEdge::MaxX);
    EXPECT_DOUBLE_EQ(g.left(), globalRect(*left, QRectF(10, 80, 20, 20)).right());
    popover->close();

    // With room on the preferred side it stays there.
    popover->showRelativeToRect(QRectF(10, 80, 20, 20), left.get(), RectEdge::MaxX);
    EXPECT_EQ(popover->shownEdge(), RectEdge::MaxX);
}

TEST_F(PopoverTest, ContentSizeChangeWhileShownKeepsTheAnchor)
{
    auto anchor = makeAnchor(QPoint(250, 150), true);
    auto popover = makePopover("p", PopoverBehavior::Transient, QSizeF(120, 80));
    const QRectF rect(100, 180, 40, 20);
    popover->showRelativeToRect(rect, anchor.get(), RectEdge::MaxY);   // below, flipped
    const QRectF target = globalRect(*anchor, rect);

    popover->setContentSize(QSizeF(200, 150));
    EXPECT_EQ(popover->contentSize(), QSizeF(200, 150));
    const QRect g = popover->popoverWindow()->geometry();
    EXPECT_EQ(g.size(), QSize(200, 150 + Popover::arrowHeight));
    EXPECT_DOUBLE_EQ(g.top(), target.bottom());
    EXPECT_DOUBLE_EQ(g.x() + g.width() / 2.0, target.center().x());
    EXPECT_EQ(popover->contentView()->size(), QSize(200, 150));
    EXPECT_EQ(log, QStringList({"p:willShow", "p:didShow"}));   // no callbacks for a resize
}

TEST_F(PopoverTest, ReanchoringMovesThePopover)
{
    auto anchor = makeAnchor(QPoint(250, 200));
    auto popover = makePopover("p", PopoverBehavior::Transient, QSizeF(100, 60));
    popover->showRelativeToRect(QRectF(10, 100, 20, 20), anchor.get(), RectEdge::MaxX);
    const QRect before = popover->popoverWindow()->geometry();

    popover->setPositioningRect(QRectF(200, 40, 20, 20));
    EXPECT_EQ(popover->positioningRect(), QRectF(200, 40, 20, 20));
    const QRectF target = globalRect(*anchor, QRectF(200, 40, 20, 20));
    QRect g = popover->popoverWindow()->geometry();
    EXPECT_NE(g, before);
    EXPECT_DOUBLE_EQ(g.left(), target.right());
    EXPECT_DOUBLE_EQ(g.y() + g.height() / 2.0, target.center().y());

    // Moving the anchor's window takes the popover along.
    anchor->move(anchor->pos() + QPoint(-30, 25));
    g = popover->popoverWindow()->geometry();
    EXPECT_DOUBLE_EQ(g.left(), globalRect(*anchor, QRectF(200, 40, 20, 20)).right());
    EXPECT_EQ(log, QStringList({"p:willShow", "p:didShow"}));
}

// --- Closing behaviours --------------------------------------------------------

TEST_F(PopoverTest, PressesOutsideCloseByBehaviour)
{
    auto anchor = makeAnchor(QPoint(250, 200));
    QWidget other;
    other.setGeometry(20, 20, 100, 100);
    other.show();

    struct Case {
        PopoverBehavior behavior;
        bool closesOnOtherWindow;
        bool closesOnAnchorWindow;
    };
    const Case cases[] = {
        {PopoverBehavior::Transient, true, true},
        {PopoverBehavior::Semitransient, false, true},
        {PopoverBehavior::ApplicationDefined, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.behavior));
        auto popover = makePopover("p", c.behavior);
        popover->showRelativeToRect(QRectF(), anchor.get(), RectEdge::MinY);
        press(popover->contentView());
        EXPECT_TRUE(popover->isShown()) << "a press inside never closes it";

        press(&other);
        EXPECT_EQ(!popover->isShown(), c.closesOnOtherWindow);
        if (popover->isShown()) {
            press(anchor.get());
            EXPECT_EQ(!popover->isShown(), c.closesOnAnchorWindow);
        }
        popover->close();
    }

    // A delegate that refuses keeps a transient popover open, and was asked.
    log.clear();
    auto popover = makePopover("q", PopoverBehavior::Transient);
    popover->showRelativeToRect(QRectF(), anchor.get(), RectEdge::MinY);
    recorders.back()->allowClose = false;
    press(&other);
    EXPECT_TRUE(popover->isShown());
    EXPECT_TRUE(log.contains("q:shouldClose"));
}

TEST_F(PopoverTest, EscapeClosesTransientOnly)
{
    auto anchor = makeAnchor(QPoint(250, 200));
    auto transient = makePopover("t", PopoverBehavior::Transient);
    transient->showRelativeToRect(QRectF(), anchor.get(), RectEdge::MinY);
    pressKey(transient->contentView(), Qt::Key_A);
    EXPECT_TRUE(transient->isShown());
    pressKey(transient->contentView(), Qt::Key_Escape);
    EXPECT_FALSE(transient->isShown());
    EXPECT_EQ(log, QStringList({"t:willShow", "t:didShow", "t:shouldClose", "t:willClose", "t:didClose"}));

    auto defined = makePopover("d", PopoverBehavior::ApplicationDefined);
    defined->showRelativeToRect(QRectF(), anchor.get(), RectEdge::MinY);
    pressKey(defined->contentView(), Qt::Key_Escape);
    EXPECT_TRUE(defined->isShown());
}

// --- Child popovers ------------------------------------------------------------

TEST_F(PopoverTest, ChildrenCloseFirstAndCountAsInside)
{
    auto anchor = makeAnchor(QPoint(150, 150));
    QWidget other;
    other.setGeometry(20, 20, 50, 50);
    other.show();

    auto parent = makePopover("parent", PopoverBehavior::Transient, QSizeF(200, 120));
    auto* button = new View(QRectF(10, 10, 40, 20));
    static_cast<View*>(parent->contentView())->addSubview(button);
    parent->showRelativeToRect(QRectF(), anchor.get(), RectEdge::MinY);

    auto child = makePopover("child", PopoverBehavior::Transient);
    child->showRelativeToRect(QRectF(), button, RectEdge::MaxX);
    EXPECT_EQ(child->parentPopover(), parent.get());
    EXPECT_EQ(parent->childPopovers(), QList<Popover*>({child.get()}));

    press(child->contentView());
    EXPECT_TRUE(child->isShown());
    EXPECT_TRUE(parent->isShown()) << "a press in a child is inside its parent";

    // A press in the parent closes the child only.
    press(parent->contentView());
    EXPECT_FALSE(child->isShown());
    EXPECT_TRUE(parent->isShown());
    EXPECT_TRUE(parent->childPopovers().isEmpty());

    child->showRelativeToRect(QRectF(), button, RectEdge::MaxX);
    log.clear();
    parent->close();
    EXPECT_EQ(log, QStringList({"child:willClose", "child:didClose", "parent:willClose", "parent:didClose"}));
    EXPECT_FALSE(child->popoverWindow()->isVisible());

    // A press outside both closes both, the child first.
    parent->showRelativeToRect(QRectF(), anchor.get(), RectEdge::MinY);
    child->showRelativeToRect(QRectF(), button, RectEdge::MaxX);
    log.clear();
    press(&other);
    EXPECT_FALSE(parent->isShown());
    EXPECT_FALSE(child->isShown());
    EXPECT_EQ(log.first(), "child:shouldClose");
    EXPECT_EQ(log.indexOf("child:didClose") < log.indexOf("parent:willClose"), true);
}

TEST_F(PopoverTest, GoesAwayWithItsAnchor)
{
    auto anchor = makeAnchor(QPoint(250, 200));
    auto popover = makePopover("p", PopoverBehavior::ApplicationDefined);
    popover->showRelativeToRect(QRectF(), anchor.get(), RectEdge::MinY);
    anchor->hide();
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(log, QStringList({"p:willShow", "p:didShow", "p:willClose", "p:didClose"}));

    anchor->show();
    popover->showRelativeToRect(QRectF(), anchor.get(), RectEdge::MinY);
    anchor.reset();
    EXPECT_FALSE(popover->isShown());
    EXPECT_EQ(popover->positioningView(), nullptr);

    // A popover destroyed while shown closes its children and hides.
    auto owner = makeAnchor(QPoint(250, 200));
    auto parent = makePopover("parent", PopoverBehavior::Transient);
    parent->showRelativeToRect(QRectF(), owner.get(), RectEdge::MinY);
    auto child = makePopover("child", PopoverBehavior::Transient);
    child->showRelativeToRect(QRectF(), static_cast<View*>(parent->contentView()), RectEdge::MinY);
    log.clear();
    parent.reset();
    EXPECT_FALSE(child->isShown());
    EXPECT_EQ(log, QStringList({"child:willClose", "child:didClose"}));
}

} // namespace PopoverTestDetail

#include "PopoverTest.moc"
