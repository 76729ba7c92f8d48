/*
 * Drives BaseFloatingWidget through its public calls and checks the popover geometry, the
 * callbacks and the bookkeeping shared by the whole class. TestWidget, FadingAnchor and Recorder
 * append to one QStringList owned by the fixture, so a single comparison proves both which hooks
 * ran and in what order. A typical test shows a widget on the fixture's window, inspects it,
 * closes it, then calls finishEvent() to run the work left for the end of the event. The topmost
 * widget and the visible count are static state, so a widget left open in one test would show up
 * in the next.
 */
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/RunLoop.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

namespace BaseFloatingWidgetTestCpp {

// A strip view that fits itself to a fixed size, as a button fits its title.
class FixedButton : public View {
    Q_OBJECT
public:
    // Starts at 10 x 10, a size no test expects, so a strip that skipped sizeToFit() would be
    // noticed. The strip widens the fitted size by 8: a button fitted to 60 x 24 ends up 68 x 24.
    FixedButton(QSizeF fitted) : View(QRectF(0, 0, 10, 10)), fitted_(fitted) {}
    Q_INVOKABLE void sizeToFit() { setFrameSize(fitted_); }

private:
    QSizeF fitted_;
};

// An anchor whose alpha is observable, as the fading hover buttons are, and
// which records the widget's callbacks.
class FadingAnchor : public View, public KeyValueCoding {
    Q_OBJECT
public:
    // The log is borrowed and has to outlive the anchor. ignoresFading is the answer given when a
    // widget asks whether to leave this view's alpha alone.
    explicit FadingAnchor(QStringList* log, bool ignoresFading = false)
        : View(QRectF(0, 0, 300, 200)), log_(log), ignoresFading_(ignoresFading)
    {
    }
    // Answers alphaValue from the live view, so an observer that reads the key gets the alpha in
    // force at that moment. Other keys go to the base class.
    QVariant valueForKey(const QString& key) const override
    {
        if (key == QLatin1String("alphaValue")) return alphaValue();
        return KeyValueCoding::valueForKey(key);
    }
    // Wraps the change in changeValueForKey() so that observers of alphaValue are told of it. The
    // widget reacts to fades through that notice, which is why the tests fade through here and do
    // not call setAlphaValue() themselves.
    void fadeTo(qreal alpha) { changeValueForKey(QStringLiteral("alphaValue"), [&] { setAlphaValue(alpha); }); }
    Q_INVOKABLE void floatingWidgetDidShowAttached(QObject*) { *log_ << QStringLiteral("anchor shown"); }
    Q_INVOKABLE void floatingWidgetDidCloseAttached(QObject*) { *log_ << QStringLiteral("anchor closed"); }
    Q_INVOKABLE bool ignoreButtonFadingFromFloatingWidgets(QObject*) { return ignoresFading_; }

private:
    QStringList* log_;
    bool ignoresFading_;
};

// Serves both as delegate and as commit target. Its methods are reached through selector strings
// such as "personPicked:", so renaming one still compiles but its entry disappears from the log.
class Recorder : public QObject {
    Q_OBJECT
public:
    explicit Recorder(QStringList* log) : log_(log) {}
    // Lets a test act from inside the will-open callback, for instance to close the widget before
    // it has finished opening. Empty by default, and checked before the call.
    std::function<void(BaseFloatingWidget*)> onWillOpen;
    Q_INVOKABLE void widgetWillOpen(BaseFloatingWidget* w)
    {
        *log_ << QStringLiteral("will open");
        if (onWillOpen) onWillOpen(w);
    }
    Q_INVOKABLE void widgetWillClose(QObject*) { *log_ << QStringLiteral("will close"); }
    Q_INVOKABLE void widgetDidClose(QObject*) { *log_ << QStringLiteral("did close"); }
    // Records the open state at the moment the action arrives. "open=1" in the log proves that
    // commit sends its action before it closes the widget, and that the user data can be read by
    // then.
    Q_INVOKABLE void personPicked(BaseFloatingWidget* w)
    {
        *log_ << QStringLiteral("committed open=%1 data=%2").arg(w->isOpen()).arg(w->userData().toString());
    }

private:
    QStringList* log_;
};

// A widget built from a nib with a content view of 300 x 200 and the given
// strip, recording its hooks.
class TestWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    TestWidget(QStringList* log, QList<QSizeF> buttons, QString nib = QStringLiteral("FloatingTestWidget.nib"))
        : log_(log), buttons_(std::move(buttons)), nib_(std::move(nib))
    {
    }
    // The default name ends in ".nib" while SetUp() registers the nib without the suffix; both
    // have to lead to the same nib.
    QString nibName() const override { return nib_; }
    void addBottomButtons() override
    {
        *log_ << QStringLiteral("addBottomButtons");
        for (const QSizeF& size : buttons_) {
            auto* button = new FixedButton(size);
            made << button;
            addBottomButton(button);
            addBottomButton(button);   // a second add is ignored
        }
    }
    // Logs "customize 1" only if the view passed in is already the one contentView() returns, so
    // the entry checks the outlet connection as well as the call.
    void customizeWindowContentViewAfterCreation(View* view) override
    {
        *log_ << QStringLiteral("customize %1").arg(view == contentView());
    }
    void nibDidLoad() override { *log_ << QStringLiteral("nibDidLoad"); }
    void widgetDidOpen() override { *log_ << QStringLiteral("didOpen"); }
    void widgetWillClose() override { *log_ << QStringLiteral("willClose hook"); }
    QList<View*> made;

private:
    QStringList* log_;
    QList<QSizeF> buttons_;
    QString nib_;
};

// Gives each test a freshly registered nib, an empty log and a visible anchor window of 300 x 200.
// The expected rectangles in the tests are worked out from these sizes, so changing either the
// window or the nib's content changes them.
class BaseFloatingWidgetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Emptied before registering and again in TearDown(), so that no test builds from a nib
        // cached by another one.
        NibCache::removeAllNibs();
        // The content view reaches the widget only through the contentView outlet of the nib's
        // owner. Its 300 x 200 frame is the size a widget has until it is shown or resized with
        // another one.
        Nib::registerNib(QStringLiteral("FloatingTestWidget"), [](NibContext& nib) {
            View* content = nib.make<View>(QRectF(0, 0, 300, 200));
            nib.addTopLevelObject(content);
            nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        });
        window = std::make_unique<FadingAnchor>(&log);
        window->setGeometry(QRect(200, 200, 300, 200));
        window->show();
    }
    void TearDown() override
    {
        // Closes a widget that is still registered as topmost, for example after a failed ASSERT
        // left the test early. It does not reach open widgets that were never registered, so tests
        // that open several close the others themselves.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        Nib::unregisterNib(QStringLiteral("FloatingTestWidget"));
        NibCache::removeAllNibs();
    }
    // The end of the current event: end-of-pass calls, then deferred deletes.
    static void finishEvent()
    {
        // Flushed first, because end-of-pass calls may post deferred deletes of their own, which
        // the next line then delivers. Qt holds DeferredDelete events back until control returns
        // to an event loop, and no loop runs here, so they are asked for by type.
        RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared before window so that it is destroyed after it: the anchor keeps a pointer to this
    // list.
    QStringList log;
    std::unique_ptr<FadingAnchor> window;
};

} // namespace BaseFloatingWidgetTestCpp

using namespace BaseFloatingWidgetTestCpp;

TEST_F(BaseFloatingWidgetTest, BuildsContentAndStripOnFirstShowOnly)
{
    struct Case {
        const char* name;
        QList<QSizeF> buttons;
        QSizeF popoverSize;
        QPointF contentOrigin;
        QList<QRectF> buttonFrames;
    };
    // Two buttons fit to 68 and 88 wide, and each takes 8 more in the row: 76 + 96 = 172. Centred
    // in 316 the row starts at (316 - 172) / 2 = 72, so the first button is at 80 and the second
    // at 80 + 68 + 8 = 156. The strip is 24 + 4 + 4 = 32 high, which lifts the content to 8 + 32 =
    // 40 and makes the popover 40 + 200 + 8 = 248 high. With heights 20 and 30 the lower button is
    // centred: 4 + (30 - 20) / 2 = 9.
    const Case cases[] = {
        {"two buttons", {QSizeF(60, 24), QSizeF(80, 24)}, QSizeF(316, 248), QPointF(8, 40),
         {QRectF(80, 4, 68, 24), QRectF(156, 4, 88, 24)}},
        {"no buttons", {}, QSizeF(316, 216), QPointF(8, 8), {}},
        {"buttons of two heights", {QSizeF(50, 20), QSizeF(50, 30)}, QSizeF(316, 254), QPointF(8, 46),
         {QRectF(100, 9, 58, 20), QRectF(166, 4, 58, 30)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        TestWidget widget(&log, c.buttons);
        // Collecting is switched on before the counter is read. The stats object is shared and
        // earlier cases have raised the same counter, so the check further down is relative to
        // this reading.
        VelmoraStats::sharedStats()->setCollectingStatsAllowed(true);
        // metaObject() is virtual, so the key is the name of the subclass, TestWidget with its
        // namespace, and not that of BaseFloatingWidget.
        const QString statsKey = QString::fromLatin1(widget.metaObject()->className());
        const qint64 opened = VelmoraStats::sharedStats()->counterForStatsKey(statsKey);
        // A default QSizeF is invalid (-1 x -1), which leaves the content at the size it has in
        // the nib.
        widget.showAttachedToView(window.get(), QSizeF(), RectEdge::MinY);
        ASSERT_TRUE(widget.isOpen());
        EXPECT_EQ(widget.popover()->contentSize(), c.popoverSize);
        EXPECT_EQ(widget.containerView()->frameSize(), c.popoverSize);
        EXPECT_EQ(widget.contentView()->frame(), QRectF(c.contentOrigin, QSizeF(300, 200)));
        EXPECT_EQ(widget.currentSize(), QSizeF(300, 200));
        // Also proves that the second addBottomButton() for the same view was ignored. An ASSERT,
        // because the loop below indexes the list with the expected count.
        ASSERT_EQ(widget.bottomButtons().size(), c.buttonFrames.size());
        for (qsizetype i = 0; i < c.buttonFrames.size(); ++i) {
            EXPECT_EQ(widget.bottomButtons()[i]->frame(), c.buttonFrames[i]) << i;
            EXPECT_EQ(widget.bottomButtons()[i]->superview(), widget.containerView());
        }
        widget.close();
        finishEvent();
        // Shown again: the same content, no second build.
        widget.showAtPoint(QPointF(50, 50), window.get());
        widget.close();
        finishEvent();
        // Each showing is counted once under the class name.
        EXPECT_EQ(VelmoraStats::sharedStats()->counterForStatsKey(statsKey), opened + 2);
        // The anchor is told before the content is built, and the build hooks run before didOpen.
        // The second round has no "anchor shown", since showAtPoint() does not send it, yet the
        // close still reaches the anchor.
        EXPECT_EQ(log, (QStringList{"anchor shown", "addBottomButtons", "customize 1", "nibDidLoad", "didOpen",
                                    "willClose hook", "anchor closed", "didOpen", "willClose hook", "anchor closed"}));
    }
}

TEST_F(BaseFloatingWidgetTest, StripSizeAndResize)
{
    TestWidget widget(&log, {QSizeF(60, 24), QSizeF(80, 24)});
    widget.createNibAndWindow();
    // Each fitted width plus 8, 76 + 96 = 172, by the tallest button plus 4 above and below, 24 +
    // 8 = 32.
    EXPECT_EQ(widget.sizeRequiredForBottomButtons(), QSizeF(172, 32));

    // Resizing keeps the strip below the content and the row centred.
    widget.resizeToSize(QSizeF(400, 100));
    // The size passed in is that of the content alone; the popover adds 8 on each side and the
    // strip: 400 + 16 = 416 and 100 + 16 + 32 = 148. The row now starts at (416 - 172) / 2 = 122,
    // which puts the first button at 130.
    EXPECT_EQ(widget.popover()->contentSize(), QSizeF(416, 148));
    EXPECT_EQ(widget.containerView()->frameSize(), QSizeF(416, 148));
    EXPECT_EQ(widget.contentView()->frame(), QRectF(8, 40, 400, 100));
    EXPECT_EQ(widget.currentSize(), QSizeF(400, 100));
    EXPECT_EQ(widget.bottomButtons()[0]->frame(), QRectF(130, 4, 68, 24));

    // A removed view leaves the list and is no longer laid out.
    View* first = widget.bottomButtons()[0];
    widget.removeBottomButton(first);
    // Only the 88 wide button is left: 88 + 8 = 96. After the realign below it sits at (416 - 96)
    // / 2 + 8 = 168, while the removed one keeps its old frame.
    EXPECT_EQ(widget.sizeRequiredForBottomButtons(), QSizeF(96, 32));
    widget.realignBottomButtonsInContainerRect();
    EXPECT_EQ(widget.bottomButtons()[0]->frame(), QRectF(168, 4, 88, 24));
    EXPECT_EQ(first->frame(), QRectF(130, 4, 68, 24));
}

TEST_F(BaseFloatingWidgetTest, ShowsAtViewRectPointAndCursor)
{
    TestWidget widget(&log, {});
    struct Case {
        const char* name;
        std::function<void()> show;
        QRectF anchorRect;
        RectEdge edge;
        QSizeF popoverSize;
    };
    // The order of the cases matters, because one widget runs through them and keeps its size. A
    // size with a zero width or height is ignored, so the first two cases still have 316 x 216;
    // the third sets 120 x 90, and the later ones inherit 136 x 106. An attached widget is
    // anchored to the view's bounds inset by 8, a point to a 32 x 32 square centred on it: (100,
    // 50) gives an origin of (84, 34).
    const Case cases[] = {
        {"attached, zero size", [&] { widget.showAttachedToView(window.get(), QSizeF(0, 0), RectEdge::MaxX); },
         QRectF(8, 8, 284, 184), RectEdge::MaxX, QSizeF(316, 216)},
        {"attached, no height", [&] { widget.showAttachedToView(window.get(), QSizeF(120, 0), RectEdge::MaxY); },
         QRectF(8, 8, 284, 184), RectEdge::MaxY, QSizeF(316, 216)},
        {"attached, a size", [&] { widget.showAttachedToView(window.get(), QSizeF(120, 90), RectEdge::MinY); },
         QRectF(8, 8, 284, 184), RectEdge::MinY, QSizeF(136, 106)},
        {"rect", [&] { widget.showWithRect(QRectF(10, 20, 30, 40), window.get(), RectEdge::MinX); },
         QRectF(10, 20, 30, 40), RectEdge::MinX, QSizeF(136, 106)},
        {"point", [&] { widget.showAtPoint(QPointF(100, 50), window.get()); }, QRectF(84, 34, 32, 32), RectEdge::MinY,
         QSizeF(136, 106)},
        // The cursor 40 px right of and 30 px below the window's top left: (40, 170) in the unflipped view.
        {"cursor",
         [&] {
             // mapToGlobal() counts y downwards from the top, so 30 below the top of a 200 high
             // view becomes y = 170 in its own coordinates, and the square starts at (24, 154).
             // The override is cleared right after the call so that it does not leak into later
             // showings.
             View::setCursorPositionForTesting(window->mapToGlobal(QPoint(40, 30)));
             widget.showAtCursorPositionInView(window.get());
             View::setCursorPositionForTesting(std::nullopt);
         },
         QRectF(24, 154, 32, 32), RectEdge::MinY, QSizeF(136, 106)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.show();
        ASSERT_TRUE(widget.popover()->isShown());
        EXPECT_EQ(widget.popover()->positioningRect(), c.anchorRect);
        EXPECT_EQ(widget.popover()->preferredEdge(), c.edge);
        EXPECT_EQ(widget.popover()->positioningView(), window.get());
        EXPECT_EQ(widget.popover()->contentSize(), c.popoverSize);
        EXPECT_EQ(widget.attachedToView(), window.get());
        // Showing an open widget does nothing.
        widget.showWithRect(QRectF(1, 1, 2, 2), window.get(), RectEdge::MaxX);
        EXPECT_EQ(widget.popover()->positioningRect(), c.anchorRect);
        // Nor does attaching it again: no resize, and the view hears nothing.
        log.clear();
        widget.showAttachedToView(window.get(), QSizeF(50, 40), RectEdge::MaxX);
        EXPECT_EQ(widget.popover()->positioningRect(), c.anchorRect);
        EXPECT_EQ(widget.popover()->contentSize(), c.popoverSize);
        EXPECT_FALSE(log.contains(QStringLiteral("anchor shown")));
        // The next case needs a widget that is fully closed, since showing an open one is ignored
        // and the old rectangle would stay.
        widget.close();
        finishEvent();
        EXPECT_FALSE(widget.popover()->isShown());
        EXPECT_EQ(widget.attachedToView(), nullptr);
    }

    // A widget's very first showing takes the size it is given too.
    {
        TestWidget fresh(&log, {});
        fresh.showAttachedToView(window.get(), QSizeF(120, 90), RectEdge::MinY);
        EXPECT_EQ(fresh.popover()->contentSize(), QSizeF(136, 106));
        fresh.close();
        finishEvent();
    }

    widget.showAtPoint(QPointF(100, 50), window.get());
    // Moves the popover while it is open, unlike a second show call, which is ignored. The anchor
    // square is again centred on the point: 200 - 16 = 184 and 100 - 16 = 84.
    widget.moveToPoint(QPointF(200, 100));
    EXPECT_EQ(widget.popover()->positioningRect(), QRectF(184, 84, 32, 32));
    widget.close();
    widget.close();   // a closed widget ignores it
    finishEvent();
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 0);
}

TEST_F(BaseFloatingWidgetTest, CommitSendsActionThenClosesAndDelegateHearsInOrder)
{
    Recorder delegate(&log);
    Recorder target(&log);
    TestWidget widget(&log, {});
    widget.setDelegate(&delegate);
    widget.setCommitTarget(&target);
    widget.setCommitAction(QStringLiteral("personPicked:"));
    widget.setUserData(QStringLiteral("row 3"));
    // Builds the content ahead of the showing, so that clearing the log next removes the build
    // hooks and leaves only what opening and committing add.
    widget.createNibAndWindow();
    log.clear();

    widget.showAtPoint(QPointF(10, 10), window.get());
    widget.commit(nullptr);
    finishEvent();
    EXPECT_EQ(log, (QStringList{"will open", "didOpen", "committed open=1 data=row 3", "willClose hook", "will close",
                                "anchor closed", "did close"}));
    EXPECT_FALSE(widget.isOpen());

    // Without an action, commit only closes; cancel closes; selectors set in
    // place of the defaults are used, and an unanswered one is not sent.
    struct Case {
        const char* name;
        std::function<void()> end;
    };
    // These share one widget and run in order: the first clears the action, the second sets it
    // again but takes the target away. Each must end in the same log, with no "committed" entry.
    const Case cases[] = {
        {"commit without action", [&] { widget.setCommitAction(QString()); widget.commit(nullptr); }},
        {"commit without target", [&] { widget.setCommitAction(QStringLiteral("personPicked:")); widget.setCommitTarget(nullptr); widget.commit(nullptr); }},
        {"cancel", [&] { widget.cancel(nullptr); }},
    };
    // Pointing the will-open selector at widgetDidClose: makes the first "did close" in the
    // expected log the opening notice. Recorder has no method for notAnswered:, so the log has no
    // "will close" and the close goes on regardless.
    widget.setWidgetWillOpenAction(QStringLiteral("widgetDidClose:"));
    widget.setWidgetWillCloseAction(QStringLiteral("notAnswered:"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        widget.showAtPoint(QPointF(10, 10), window.get());
        c.end();
        finishEvent();
        EXPECT_EQ(log, (QStringList{"did close", "didOpen", "willClose hook", "anchor closed", "did close"}));
        EXPECT_FALSE(widget.popover()->isShown());
    }
}

// The topmost slot is taken by a widget that shows while the slot is empty, and is not a matter of
// stacking. When its holder closes, the slot stays empty; it does not pass to a widget that is
// already open. The visible count covers registered and unregistered widgets alike.
TEST_F(BaseFloatingWidgetTest, TopmostWidgetAndVisibleCount)
{
    TestWidget a(&log, {});
    TestWidget b(&log, {});
    TestWidget c(&log, {});
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), nullptr);
    EXPECT_FALSE(BaseFloatingWidget::isAnyWidgetVisible());
    BaseFloatingWidget::closeCurrentTopmostWidget();   // nothing registered: nothing happens

    a.showAttachedToView(window.get(), QSizeF(), RectEdge::MinY);
    // B opens from inside A.
    b.showAtPoint(QPointF(20, 20), a.contentView());
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), &a);
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 2);
    EXPECT_TRUE(BaseFloatingWidget::isAnyWidgetVisible());

    BaseFloatingWidget::closeCurrentTopmostWidget();
    finishEvent();
    EXPECT_FALSE(a.isOpen());
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), nullptr);

    // B was opened inside A's popover, whose close closed its child with it.
    // Opened from the window instead, it stays open and unregistered.
    b.showAtPoint(QPointF(20, 20), window.get());
    a.showAtPoint(QPointF(40, 40), window.get());
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), &b);
    b.close();
    finishEvent();
    EXPECT_TRUE(a.isOpen());
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), nullptr);
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 1);
    // With the slot empty this does nothing, even though A is still visible.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    EXPECT_TRUE(a.isOpen());

    // With none registered, the next widget to show becomes the topmost one.
    c.showAtPoint(QPointF(60, 60), window.get());
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), &c);
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 2);
    BaseFloatingWidget::closeCurrentTopmostWidget();
    // A never held the slot in this round, so it has to be closed by name;
    // closeCurrentTopmostWidget() reached only C.
    a.close();
    finishEvent();
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), nullptr);
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 0);
    EXPECT_FALSE(BaseFloatingWidget::isAnyWidgetVisible());
}

// QPointer turns null when its object is deleted, so it can tell a widget that is merely closed
// from one that is gone. A released widget is held by its open popover and is deleted in the
// deferred part of finishEvent() after the close.
TEST_F(BaseFloatingWidgetTest, AReleasedWidgetLivesUntilItsPopoverClosed)
{
    QPointer<TestWidget> widget = new TestWidget(&log, {});
    widget->showAtPoint(QPointF(10, 10), window.get());
    widget->release();
    finishEvent();
    ASSERT_TRUE(widget);
    EXPECT_TRUE(widget->isOpen());

    BaseFloatingWidget::closeCurrentTopmostWidget();
    // Still readable in the event that closed it.
    ASSERT_TRUE(widget);
    EXPECT_FALSE(widget->isOpen());
    finishEvent();
    EXPECT_FALSE(widget);
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 0);

    // Released without ever showing: gone at the end of the event.
    QPointer<TestWidget> unused = new TestWidget(&log, {});
    unused->release();
    finishEvent();
    EXPECT_FALSE(unused);

    // The anchor destroyed while shown: the widget closes without touching it.
    auto anchor = std::make_unique<FadingAnchor>(&log);
    anchor->setGeometry(QRect(100, 100, 300, 200));
    anchor->show();
    QPointer<TestWidget> onAnchor = new TestWidget(&log, {});
    onAnchor->showAttachedToView(anchor.get(), QSizeF(), RectEdge::MinY);
    onAnchor->release();
    // After a fade the close would normally set the anchor's alpha, as AnchorAlphaRule shows.
    // Fading first makes sure that this step is skipped for a view that is being destroyed.
    anchor->fadeTo(0.4);
    anchor.reset();
    ASSERT_TRUE(onAnchor);
    EXPECT_FALSE(onAnchor->isOpen());
    EXPECT_EQ(onAnchor->attachedToView(), nullptr);
    finishEvent();
    EXPECT_FALSE(onAnchor);
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 0);

    // Deleted by its owner while shown: the class-wide state is settled.
    auto owned = std::make_unique<TestWidget>(&log, QList<QSizeF>{});
    owned->showAtPoint(QPointF(10, 10), window.get());
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), owned.get());
    // No finishEvent() follows: the destructor itself has to empty the topmost slot and lower the
    // visible count, or the static pointer would be left dangling.
    owned.reset();
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), nullptr);
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 0);
}

TEST_F(BaseFloatingWidgetTest, AWidgetClosedWhileOpening)
{
    Recorder delegate(&log);
    TestWidget widget(&log, {});
    widget.setDelegate(&delegate);
    // Closes the widget from inside its own opening, before the popover is up. The rest of the
    // opening must then not show the popover, register the widget or leave it attached to the
    // view.
    delegate.onWillOpen = [](BaseFloatingWidget* w) { w->close(); };
    widget.showAtPoint(QPointF(10, 10), window.get());
    finishEvent();
    EXPECT_FALSE(widget.isOpen());
    EXPECT_FALSE(widget.popover()->isShown());
    EXPECT_EQ(widget.attachedToView(), nullptr);
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), nullptr);
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 0);
    // Exactly one close notice: the interrupted opening must neither lose it nor send a second
    // one.
    EXPECT_EQ(log.count(QStringLiteral("did close")), 1);

    // It opens normally afterwards.
    delegate.onWillOpen = nullptr;
    widget.showAtPoint(QPointF(10, 10), window.get());
    EXPECT_TRUE(widget.isOpen());
    EXPECT_EQ(widget.attachedToView(), window.get());
    widget.close();
    finishEvent();
}

// A fade below 1 is undone while the widget is shown. On closing, the anchor then goes to 0, which
// completes the fade, or back to lastAlpha if restoring is on. An anchor that asks to be ignored
// keeps its own alpha throughout, and lastAlpha follows it instead.
TEST_F(BaseFloatingWidgetTest, AnchorAlphaRule)
{
    struct Case {
        const char* name;
        bool ignores;
        bool restore;
        qreal fade;           // the anchor's alpha set while shown (1: no fade)
        qreal whileShown;
        float lastAlpha;
        qreal afterClose;
    };
    const Case cases[] = {
        {"fade reset, then out", false, false, 0.3, 1.0, 1.0f, 0.0},
        {"fade reset, restored", false, true, 0.3, 1.0, 1.0f, 1.0},
        {"no fade", false, false, 1.0, 1.0, 1.0f, 1.0},
        {"anchor keeps fading", true, false, 0.3, 0.3, 0.3f, 0.3},
        {"anchor keeps fading, restored", true, true, 0.3, 0.3, 0.3f, 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FadingAnchor anchor(&log, c.ignores);
        anchor.setGeometry(QRect(100, 100, 300, 200));
        anchor.show();
        TestWidget widget(&log, {});
        widget.setShouldRestoreToLastAlpha(c.restore);
        widget.showAttachedToView(&anchor, QSizeF(), RectEdge::MinY);
        EXPECT_FLOAT_EQ(widget.lastAlpha(), 1.0f);
        anchor.fadeTo(c.fade);
        EXPECT_DOUBLE_EQ(anchor.alphaValue(), c.whileShown);
        EXPECT_FLOAT_EQ(widget.lastAlpha(), c.lastAlpha);
        // Set only if the widget really brought the alpha back up: the anchor must have faded
        // below 1 and must not have asked to be left alone.
        EXPECT_EQ(widget.alphaDidFadeInAttachedToView(), !c.ignores && c.fade < 1);
        widget.close();
        finishEvent();
        // 0.3 stored as a float and widened again is off by about 1e-8, too far for
        // EXPECT_DOUBLE_EQ but well within 1e-6.
        EXPECT_NEAR(anchor.alphaValue(), c.afterClose, 1e-6);   // lastAlpha is single precision
        // No longer observed: a later fade stays.
        anchor.fadeTo(0.5);
        EXPECT_DOUBLE_EQ(anchor.alphaValue(), 0.5);
    }
}

TEST_F(BaseFloatingWidgetTest, AShowingAgainForgetsTheEarlierFadeIn)
{
    FadingAnchor first(&log);
    FadingAnchor second(&log);
    for (FadingAnchor* anchor : {&first, &second}) {
        anchor->setGeometry(QRect(100, 100, 300, 200));
        anchor->show();
    }
    TestWidget widget(&log, {});
    widget.showAttachedToView(&first, QSizeF(), RectEdge::MinY);
    first.fadeTo(0.2);
    widget.close();
    finishEvent();
    // The precondition for the second half: the fade was noted during this showing, so the close
    // took the first anchor to 0. Carried over, the same note would wrongly hide the second
    // anchor.
    EXPECT_DOUBLE_EQ(first.alphaValue(), 0.0);

    // The second anchor never faded while shown: it keeps its alpha.
    widget.showAttachedToView(&second, QSizeF(), RectEdge::MinY);
    EXPECT_FALSE(widget.alphaDidFadeInAttachedToView());
    widget.close();
    finishEvent();
    EXPECT_DOUBLE_EQ(second.alphaValue(), 1.0);
}

TEST_F(BaseFloatingWidgetTest, AMissingNibIsLoggedAndNothingIsBuiltFromIt)
{
    // A button size is supplied on purpose, so the empty strip below shows that addBottomButtons()
    // was not called, not that there was nothing to add.
    TestWidget widget(&log, {QSizeF(60, 24)}, QStringLiteral("NoSuchFloatingWidget.nib"));
    widget.showAtPoint(QPointF(10, 10), window.get());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Widget NIB NoSuchFloatingWidget.nib not found")));
    // Around an empty content, without the hooks that need the nib.
    EXPECT_EQ(widget.popover()->contentSize(), QSizeF(16, 16));
    EXPECT_TRUE(widget.bottomButtons().isEmpty());
    EXPECT_FALSE(log.contains(QStringLiteral("addBottomButtons")));
    EXPECT_FALSE(log.contains(QStringLiteral("nibDidLoad")));
    widget.close();
    finishEvent();
    EXPECT_EQ(BaseFloatingWidget::visibleWidgetCount(), 0);
}

// Retaining works whether it is switched on before or after the delegate is set. Once retained,
// the delegate belongs to the widget: switching the flag off deletes it at once, and so does
// destroying the widget. There is no finishEvent() here, so neither deletion may be deferred.
TEST_F(BaseFloatingWidgetTest, RetainedDelegateLivesWithTheWidget)
{
    QPointer<Recorder> kept = new Recorder(&log);
    QPointer<Recorder> notKept = new Recorder(&log);
    {
        TestWidget widget(&log, {});
        widget.setRetainsDelegate(true);
        widget.setDelegate(kept);
        TestWidget other(&log, {});
        other.setDelegate(notKept);
        other.setRetainsDelegate(true);
        other.setRetainsDelegate(false);   // given up: it goes
        EXPECT_FALSE(notKept);
        EXPECT_TRUE(kept);
    }
    EXPECT_FALSE(kept);
}

TEST_F(BaseFloatingWidgetTest, ExternalViewWidgetShowsTheCallersView)
{
    // The view stays owned by this pointer and outlives the widget, which only borrows it for
    // display.
    auto view = std::make_unique<View>(QRectF(0, 0, 200, 100));
    QObject pane;
    {
        ExternalViewWidget widget(view.get(), &pane);
        widget.setCustomTitle(QStringLiteral("Options"));
        EXPECT_EQ(widget.functionPane(), &pane);
        EXPECT_EQ(widget.customTitle(), QStringLiteral("Options"));
        // The custom title is kept apart: setting it leaves title() at the localized default.
        EXPECT_EQ(widget.title(), localizedString(QStringLiteral("_BaseFloatingWidget_DefaultTitleForWidget")));
        widget.showAttachedToView(window.get(), QSizeF(), RectEdge::MinY);
        EXPECT_EQ(widget.contentView(), view.get());
        EXPECT_EQ(widget.popover()->contentSize(), QSizeF(216, 116));
        EXPECT_EQ(view->frame(), QRectF(8, 8, 200, 100));
        widget.close();
        finishEvent();
    }
    // The content comes from the caller, so there must be no complaint about a nib that was not
    // found, nor any other message.
    EXPECT_TRUE(Testing::capturedLog().isEmpty()) << qPrintable(Testing::capturedLog().join('\n'));
    // The view is the caller's again.
    EXPECT_EQ(view->superview(), nullptr);
}

#include "BaseFloatingWidgetTest.moc"

