/*
 * Tests how a pane's container view builds, changes, stores and draws a grid of sub-views. The
 * variables below play the pane class's defaults: a test sets them and then creates a
 * PaneInWindow, whose constructor starts the first build. A path such as L;0.2;H names the side
 * taken at a split, the first side's share and the direction, and a slash leads into the next
 * split. Dragging a divider writes such paths to the user defaults, so a second PaneInWindow in
 * the same test plays the next launch.
 */
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneLayoutGrid.h"
#include "Classes/FunctionPanes/FunctionPaneSubViewContainerView.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/LayerAwareScrollView.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

namespace FunctionPaneContainerViewTestCpp {

// What the test pane's class answers; each test sets it up.
QStringList paneOpenNames;
QStringList paneAvailableNames;
QVariantMap paneSubViewPaths; // sub-view class name → default layout-grid path

class FPCVTestPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    // Static, so it reads the variables above and no pane's own state. A key it does not know
    // gives an invalid QVariant.
    static QVariant classDefaultValueForKey(const QString& key)
    {
        if (key == QLatin1String("openFunctionPaneNames")) return paneOpenNames;
        if (key == QLatin1String("availableFunctionPaneNames")) return paneAvailableNames;
        // Cuts off the suffix to get the class name, so FPCVTop_layoutGridPath looks up FPCVTop. A
        // class without an entry gives an invalid QVariant.
        if (key.endsWith(QLatin1String("_layoutGridPath")))
            return paneSubViewPaths.value(key.left(key.size() - int(qstrlen("_layoutGridPath"))));
        return QVariant();
    }
    // Counting the builds lets a test tell a new build from a mere layout.
    void didRebuildFunctionPanes() override { ++rebuilds; }
    int rebuilds = 0;
};

// A sub-view with a small minimum size and one focusable field as content.
class FPCVSubView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    using BaseFunctionPaneContainerSubViewController::BaseFunctionPaneContainerSubViewController;
    static QVariant classDefaultValueForKey(const QString& key)
    {
        // 50 by 50 is small enough that a sub-view given 20 % of the height, 80 points or 60 after
        // the resize, is not forced to be larger.
        if (key == QLatin1String("minFrameSize")) return QStringLiteral("{50, 50}");
        return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
    }
    // Creates the content first and calls the base class last, so the base finds the content view
    // and both key views already set.
    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override
    {
        auto* content = new Platform::View(QRectF(0, 0, 100, 100));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        field = new QLineEdit(content);
        setContentView(content);
        // First and last are the same field, so each sub-view adds a single stop to the key-view
        // loop.
        setFirstKeyView(field);
        setLastKeyView(field);
        BaseFunctionPaneContainerSubViewController::initWithFunctionPaneContainerView(containerView);
    }
    // This call and the next are only counted and not passed on to the base class.
    void subViewWillBeRemoved() override { ++willBeRemoved; }
    void pathPaneContainerControllerDidFinishAddingPane() override { ++didFinishAdding; }
    // Belongs to the content view; the QPointer turns null when the field is deleted with it.
    QPointer<QLineEdit> field;
    int willBeRemoved = 0;
    int didFinishAdding = 0;
};

// This class and the two after it differ only in their display name, which is a static function
// and so needs a type of its own for each.
class FPCVTop : public FPCVSubView {
    Q_OBJECT
public:
    using FPCVSubView::FPCVSubView;
    static QString subViewDisplayNameForClass() { return QStringLiteral("Persons"); }
};
class FPCVBottom : public FPCVSubView {
    Q_OBJECT
public:
    using FPCVSubView::FPCVSubView;
    static QString subViewDisplayNameForClass() { return QStringLiteral("Events"); }
};
class FPCVExtra : public FPCVSubView {
    Q_OBJECT
public:
    using FPCVSubView::FPCVSubView;
    static QString subViewDisplayNameForClass() { return QStringLiteral("Notes"); }
};
// A sub-view with a bottom bar and an item count.
class FPCVBarred : public FPCVSubView {
    Q_OBJECT
public:
    using FPCVSubView::FPCVSubView;
    static QString subViewDisplayNameForClass() { return QStringLiteral("Sources"); }
    void populateBottomButtonBar() override
    {
        // A button with a title and nothing else; the bar just needs something in it.
        bottomButtonBar()->addView(new ButtonBarButton(QImage(), QStringLiteral("Add"), QString(), nullptr, QString()),
                                   true, int(ButtonBarPositionLeft));
    }
};
// Sub-views whose minimum size the tests choose.
QString bigMinimumSize = QStringLiteral("{400, 500}");
class FPCVBigLeft : public FPCVSubView {
    Q_OBJECT
public:
    using FPCVSubView::FPCVSubView;
    static QVariant classDefaultValueForKey(const QString& key)
    {
        // Read on each call, so a test can change the variable between two panes. FPCVBigRight
        // inherits this and has the same minimum.
        if (key == QLatin1String("minFrameSize")) return bigMinimumSize;
        return FPCVSubView::classDefaultValueForKey(key);
    }
};
class FPCVBigRight : public FPCVBigLeft {
    Q_OBJECT
public:
    using FPCVBigLeft::FPCVBigLeft;
};
// A class whose class object makes no controller.
class FPCVNoControllerClass : public BaseFunctionPaneContainerSubViewControllerClass {
public:
    using BaseFunctionPaneContainerSubViewControllerClass::BaseFunctionPaneContainerSubViewControllerClass;
};

// Makes T known under a name, with the common sub-view controller class as its parent. The name
// has to be the one used in the open names and the path map.
template <class T>
void registerSubView(const char* name)
{
    Platform::ClassRegistry::shared().registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<T>>(
        QString::fromLatin1(name), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
}

// A pane in a window: content view → scroll view → container view.
struct PaneInWindow {
    // The order matters: the container gets its controller before it becomes the document view,
    // because that last step starts the build, and the build asks the controller what to open and
    // where.
    explicit PaneInWindow(const QSizeF& size = QSizeF(600, 400))
    {
        pane = std::make_unique<FPCVTestPane>(FunctionPaneDescription::create(QStringLiteral("FPCVTestPane"), nullptr).get());
        window = std::make_unique<Platform::Window>(size);
        auto* content = new Platform::View(QRectF(QPointF(0, 0), size));
        window->setContentView(content);
        scrollView = new LayerAwareScrollView(QRectF(QPointF(0, 0), size));
        scrollView->setHasHorizontalScroller(true);
        scrollView->setHasVerticalScroller(true);
        scrollView->setAutohidesScrollers(true);
        content->addSubview(scrollView);
        // The 300 by 300 size does not last: the build fits the container to the scroll view, or
        // makes it larger when the grid needs more room.
        container = new FunctionPaneContainerView(QRectF(0, 0, 300, 300));
        container->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        container->setFunctionPaneController(pane.get());
        scrollView->setDocumentView(container); // the first build
    }
    // The window goes first and takes the views with it, while the pane the container was given as
    // a raw pointer is still alive.
    ~PaneInWindow()
    {
        window.reset();
        pane.reset();
    }
    // Null when the name is not open and also when the controller is of another type, so a test
    // that goes on to use the result relies on the sub-view being there.
    template <class T = FPCVSubView>
    T* subView(const char* name) const
    {
        return dynamic_cast<T*>(container->functionPaneSubViewControllerWithName(QString::fromLatin1(name)));
    }
    // A missing sub-view gives an empty rectangle, so a comparison fails instead of crashing.
    QRectF frameOf(const char* name) const
    {
        auto* controller = subView(name);
        return controller && controller->view() ? controller->view()->frame() : QRectF();
    }
    // Tells which names the pane has recorded, not which sub-views exist. The two differ when a
    // stored name no longer opens.
    QStringList openNames() const { return pane->valueForKey(QStringLiteral("openFunctionPaneNames")).toStringList(); }
    // A left-button event at point (container coordinates).
    Platform::Event mouse(Platform::EventType type, const QPointF& point) const
    {
        // A null target view stands for the window, whose coordinates mouse events carry.
        return Platform::Event::mouseEvent(type, container->convertPointToView(point, nullptr), 0, 0, window.get(), 1);
    }
    // Calls the three handlers directly, with one drag straight to the end point. When the press
    // misses the dividers, the other two calls have nothing to move.
    void dragDivider(const QPointF& from, const QPointF& to)
    {
        container->mouseDown(mouse(Platform::EventType::LeftMouseDown, from));
        container->mouseDragged(mouse(Platform::EventType::LeftMouseDragged, to));
        container->mouseUp(mouse(Platform::EventType::LeftMouseUp, to));
    }

    std::unique_ptr<FPCVTestPane> pane;
    std::unique_ptr<Platform::Window> window;
    // This and the container belong to the window's view tree, so both pointers dangle once the
    // window has been reset.
    LayerAwareScrollView* scrollView = nullptr;
    FunctionPaneContainerView* container = nullptr;
};

// The key joins pane class, sub-view class and suffix, as in FPCVTestPane_FPCVTop_layoutGridPath.
// An empty string means that nothing is stored.
QString storedPath(const char* subView)
{
    return Platform::UserDefaults::standardUserDefaults()
        ->objectForKey(QStringLiteral("FPCVTestPane_%1_layoutGridPath").arg(QString::fromLatin1(subView)))
        .toString();
}

// Every leaf of the tree, depth first.
void collectLeaves(FunctionPaneLayoutGridBaseNode* node, QList<FunctionPaneLayoutGridLeafNode*>& leaves)
{
    // Anything that is neither leaf nor split, null included, adds nothing and ends that branch.
    if (auto* leaf = dynamic_cast<FunctionPaneLayoutGridLeafNode*>(node)) leaves.append(leaf);
    else if (auto* split = dynamic_cast<FunctionPaneLayoutGridSplitNode*>(node)) {
        collectLeaves(split->firstSubNode(), leaves);
        collectLeaves(split->secondSubNode(), leaves);
    }
}

class FunctionPaneContainerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two base classes are registered ahead of the test classes that name them as their
        // parent.
        auto& registry = Platform::ClassRegistry::shared();
        registerClassesFoundationClasses();
        registerBaseFunctionPaneControllerClass(registry);
        registry.registerClass<BaseFunctionPaneControllerClassOf<FPCVTestPane>>(QStringLiteral("FPCVTestPane"),
                                                                               QStringLiteral("BaseFunctionPaneController"));
        registry.registerClass<PreferenceSavingPaneControllerClassOf<BaseFunctionPaneContainerSubViewController,
                                                                     BaseFunctionPaneContainerSubViewControllerClass>>(
            QStringLiteral("BaseFunctionPaneContainerSubViewController"), QString());
        registerSubView<FPCVTop>("FPCVTop");
        registerSubView<FPCVBottom>("FPCVBottom");
        registerSubView<FPCVExtra>("FPCVExtra");
        registerSubView<FPCVBarred>("FPCVBarred");
        registerSubView<FPCVBigLeft>("FPCVBigLeft");
        registerSubView<FPCVBigRight>("FPCVBigRight");
        registry.registerClass<FPCVNoControllerClass>(QStringLiteral("FPCVNoController"),
                                                      QStringLiteral("BaseFunctionPaneContainerSubViewController"));
        // These variables outlive a test, so each set-up restores the standard layout of two
        // stacked views.
        paneOpenNames = {QStringLiteral("FPCVTop"), QStringLiteral("FPCVBottom")};
        paneAvailableNames = {QStringLiteral("FPCVTop"), QStringLiteral("FPCVBottom"), QStringLiteral("FPCVExtra")};
        // FPCVTop comes first and its path creates the split; the plain R of FPCVBottom then takes
        // the other side and needs no share of its own.
        paneSubViewPaths = {{QStringLiteral("FPCVTop"), QStringLiteral("L;0.2;H")},
                            {QStringLiteral("FPCVBottom"), QStringLiteral("R")}};
        bigMinimumSize = QStringLiteral("{400, 500}");
    }
    // Carries out deletions that were put off during the test, since no event loop is running that
    // would do it.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // FPCVTop takes the left 80 %, and the right column is halved with FPCVBottom above
    // FPCVBarred. In R/L;0.5;H the R picks the right column and the L its upper half. Call this
    // before building the pane, as the build reads both variables.
    void useThreeViews()
    {
        paneOpenNames = {QStringLiteral("FPCVTop"), QStringLiteral("FPCVBottom"), QStringLiteral("FPCVBarred")};
        paneSubViewPaths = {{QStringLiteral("FPCVTop"), QStringLiteral("L;0.8;V")},
                            {QStringLiteral("FPCVBottom"), QStringLiteral("R/L;0.5;H")},
                            {QStringLiteral("FPCVBarred"), QStringLiteral("R/R;0.5;H")}};
    }
};

} // namespace FunctionPaneContainerViewTestCpp

using namespace FunctionPaneContainerViewTestCpp;

// ---------------------------------------------------------------------------
// Building

TEST_F(FunctionPaneContainerViewTest, FirstDisplayPlacesSubViewsByTheirDefaultPaths)
{
    int posts = 0;
    QObject observer;
    // Added before the pane exists, because the first build already posts. Only notifications that
    // name an object are counted.
    Platform::NotificationCenter::defaultCenter().addObserver(
        &observer, FunctionPaneContainerView::RootNodeFrameDidUpdateNotification, QVariant(),
        [&posts](const Platform::Notification& n) { posts += n.object.value<Platform::ObjectRef>() ? 1 : 0; });

    PaneInWindow p;
    ASSERT_EQ(p.container->subViewControllers().size(), 2);
    EXPECT_EQ(p.pane->rebuilds, 1);
    EXPECT_EQ(p.container->frame(), QRectF(0, 0, 600, 400));
    // 20 % above, 80 % below, one point of divider between.
    EXPECT_EQ(p.frameOf("FPCVTop"), QRectF(0, 0, 600, 80));
    // The figures fit taking the divider off first: (400 - 1) * 0.2 = 79.8, rounded to 80, which
    // leaves 319 points from y 81 on.
    EXPECT_EQ(p.frameOf("FPCVBottom"), QRectF(0, 81, 600, 319));
    EXPECT_GE(posts, 1);
    // The upper sub-view is first in the key-view order and takes the focus.
    EXPECT_EQ(p.container->subViewControllers().first()->className(), QStringLiteral("FPCVTop"));
    EXPECT_TRUE(p.container->isFunctionPaneWithNameOpen(QStringLiteral("FPCVTop")));
    EXPECT_FALSE(p.container->isFunctionPaneWithNameOpen(QStringLiteral("FPCVExtra")));

    // Moving the view into the window again builds nothing new.
    p.window->show();
    EXPECT_EQ(p.pane->rebuilds, 1);

    // Resizing the scroll view lays the grid out again.
    p.scrollView->setFrameSize(QSizeF(500, 300));
    EXPECT_EQ(p.container->frame(), QRectF(0, 0, 500, 300));
    // The share stays at 20 %: (300 - 1) * 0.2 = 59.8, rounded to 60.
    EXPECT_EQ(p.frameOf("FPCVTop"), QRectF(0, 0, 500, 60));
}

TEST_F(FunctionPaneContainerViewTest, PaneEventsReachEverySubView)
{
    PaneInWindow p;
    p.container->pathPaneContainerControllerDidFinishAddingPane();
    // The controllers get this under another name, subViewWillBeRemoved, and once each.
    p.container->contentViewWillBeRemovedFromSuperView();
    for (const char* name : {"FPCVTop", "FPCVBottom"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(p.subView(name)->didFinishAdding, 1);
        EXPECT_EQ(p.subView(name)->willBeRemoved, 1);
    }
}

TEST_F(FunctionPaneContainerViewTest, DividerDragStoresPathsThatTheNextBuildRestores)
{
    {
        PaneInWindow p;
        // The divider fills y 80 to 81, so 80.5 hits its middle, while y 200 in the next check
        // lies inside the lower sub-view.
        EXPECT_TRUE(p.container->checkForSplitterHitWithEvent(p.mouse(Platform::EventType::LeftMouseDown, {300, 80.5})));
        EXPECT_FALSE(p.container->checkForSplitterHitWithEvent(p.mouse(Platform::EventType::LeftMouseDown, {300, 200})));

        p.dragDivider({300, 80.5}, {300, 140});
        EXPECT_EQ(p.container->splitterDragNode(), nullptr);
        EXPECT_EQ(p.frameOf("FPCVTop"), QRectF(0, 0, 600, 140));
        // 140 of 400 points is a share of 0.35.
        EXPECT_EQ(storedPath("FPCVTop"), QStringLiteral("L;0.35;H"));
        // The plain R from the defaults is now stored with share and direction, so both sides of
        // the split carry the new position.
        EXPECT_EQ(storedPath("FPCVBottom"), QStringLiteral("R;0.35;H"));

        // A press beside any divider drags nothing.
        p.dragDivider({300, 300}, {300, 350});
        EXPECT_EQ(p.frameOf("FPCVTop"), QRectF(0, 0, 600, 140));
    }
    // The first pane is gone by now, so this one can know the split only from the user defaults.
    // (400 - 1) * 0.35 = 139.65 rounds to the same 140.
    PaneInWindow again;
    EXPECT_EQ(again.frameOf("FPCVTop"), QRectF(0, 0, 600, 140));
    EXPECT_EQ(again.frameOf("FPCVBottom"), QRectF(0, 141, 600, 259));
}

TEST_F(FunctionPaneContainerViewTest, GridLargerThanTheScrollViewLeavesRoomForScrollers)
{
    paneOpenNames = {QStringLiteral("FPCVBigLeft"), QStringLiteral("FPCVBigRight")};
    paneSubViewPaths = {{QStringLiteral("FPCVBigLeft"), QStringLiteral("L;0.4;V")},
                        {QStringLiteral("FPCVBigRight"), QStringLiteral("R")}};
    struct Case {
        const char* minimum;
        QRectF frame;
    };
    // Two 400-point columns need 800 points of width in a 600 by 400 view.
    const Case cases[] = {
        {"{400, 50}", QRectF(0, 0, 800, 389)},  // wider only: 11 less high
        {"{400, 500}", QRectF(0, 0, 789, 489)}, // wider and higher: both
        {"{250, 50}", QRectF(0, 0, 600, 400)},  // fits: the scroll view's size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minimum);
        // Has to change before the pane is built, as the build asks for the minimum size. For
        // {400, 500} the grid needs 800 by 500, and taking 11 off each gives the expected 789 by
        // 489.
        bigMinimumSize = QString::fromLatin1(c.minimum);
        PaneInWindow p;
        EXPECT_EQ(p.container->frame(), c.frame);
        // The width alone decides, because no case here is too high without also being too wide.
        const bool scrolls = c.frame.width() > 600;
        // The visible part equals the whole container just when there is nothing to scroll.
        EXPECT_EQ(p.scrollView->documentVisibleRect().size() != c.frame.size(), scrolls);
    }
}

// ---------------------------------------------------------------------------
// Closing

TEST_F(FunctionPaneContainerViewTest, ClosingTheLastSubViewOfALeafGivesItsAreaToTheSibling)
{
    useThreeViews();
    PaneInWindow p;
    // (600 - 1) * 0.8 = 479.2 gives 479, so the divider stands at x 479 and the right column
    // starts at 480.
    EXPECT_EQ(p.frameOf("FPCVTop"), QRectF(0, 0, 479, 400));
    EXPECT_EQ(p.frameOf("FPCVBottom").height(), 200);
    // A QPointer turns null when its object is deleted, so the test can watch the controller and
    // its view go without touching freed memory.
    QPointer<BaseFunctionPaneContainerSubViewController> closed = p.subView("FPCVBarred");
    QPointer<FunctionPaneSubViewContainerView> closedView = closed->view();

    p.container->closeFunctionPaneWithName(QStringLiteral("FPCVBarred"));
    EXPECT_EQ(p.openNames(), QStringList({"FPCVTop", "FPCVBottom"}));
    EXPECT_EQ(p.container->subViewControllers().size(), 2);
    EXPECT_EQ(p.subView("FPCVBarred"), nullptr);
    EXPECT_FALSE(p.container->subviews().contains(closedView.data()));
    // The whole right column: 600 - 480 = 120 wide and the full 400 high, with no divider left
    // inside it.
    EXPECT_EQ(p.frameOf("FPCVBottom"), QRectF(480, 0, 120, 400));
    auto* root = dynamic_cast<FunctionPaneLayoutGridSplitNode*>(p.container->layoutGridRootNode());
    ASSERT_NE(root, nullptr);
    // The inner split has given way to the leaf that remained, while the outer split is still the
    // root.
    EXPECT_NE(dynamic_cast<FunctionPaneLayoutGridLeafNode*>(root->secondSubNode()), nullptr);
    // Closing only schedules the deletion, so it has to be pushed through here before the pointers
    // can be checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(closedView.isNull());
}

TEST_F(FunctionPaneContainerViewTest, ClosingTheOnlySubViewLeavesAnEmptyRootLeaf)
{
    paneOpenNames = {QStringLiteral("FPCVTop")};
    PaneInWindow p;
    ASSERT_EQ(p.container->subviews().size(), 1);
    p.container->closeFunctionPaneWithName(QStringLiteral("FPCVTop"));
    // An empty leaf, not a null root, stands for a pane with nothing open.
    auto* root = dynamic_cast<FunctionPaneLayoutGridLeafNode*>(p.container->layoutGridRootNode());
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->subViewControllers().isEmpty());
    EXPECT_TRUE(p.container->subviews().isEmpty());
    EXPECT_TRUE(p.container->subViewControllers().isEmpty());
    EXPECT_TRUE(p.openNames().isEmpty());
}

TEST_F(FunctionPaneContainerViewTest, ClosingOneTabBringsTheFirstRemainingTabToFront)
{
    paneOpenNames = {QStringLiteral("FPCVTop")};
    // An empty path means the root leaf itself, so the grid starts without a split.
    paneSubViewPaths = {{QStringLiteral("FPCVTop"), QString()},
                        {QStringLiteral("FPCVBottom"), QStringLiteral("L;0.5;V")},
                        {QStringLiteral("FPCVExtra"), QStringLiteral("L;0.5;V")}};
    PaneInWindow p;
    // Without empty splits the paths lead into the root leaf: three tabs.
    p.container->openFunctionPaneWithName(QStringLiteral("FPCVBottom"), false);
    p.container->openFunctionPaneWithName(QStringLiteral("FPCVExtra"), false);
    auto* leaf = dynamic_cast<FunctionPaneLayoutGridLeafNode*>(p.container->layoutGridRootNode());
    ASSERT_NE(leaf, nullptr);
    ASSERT_EQ(leaf->subViewControllers().size(), 3);
    // The tab to be closed is brought to the front first; closing one at the back would not force
    // a choice of the next front tab.
    leaf->makeFrontmostController(p.subView("FPCVBottom"));

    p.container->closeFunctionPaneWithName(QStringLiteral("FPCVBottom"));
    // The leaf itself stays in the grid as long as it still has tabs.
    EXPECT_EQ(p.container->layoutGridRootNode(), leaf);
    EXPECT_EQ(leaf->subViewControllers().size(), 2);
    EXPECT_EQ(leaf->frontmostController(), p.subView("FPCVTop"));
    // The last sub-view is drawn on top, so the front tab's view has to come last.
    EXPECT_EQ(p.container->subviews().last(), p.subView("FPCVTop")->view());
    EXPECT_EQ(p.openNames(), QStringList({"FPCVTop", "FPCVExtra"}));
}

TEST_F(FunctionPaneContainerViewTest, OpeningOrClosingTwiceOnlyLogs)
{
    PaneInWindow p;
    p.container->openFunctionPaneWithName(QStringLiteral("FPCVTop"), true);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Trying to open pane which is already open: FPCVTop")));
    p.container->closeFunctionPaneWithName(QStringLiteral("FPCVExtra"));
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Trying to close pane which is not open: FPCVExtra")));
    // Neither call may leave a mark: the second open must not add FPCVTop again, and the close
    // must not touch the others.
    EXPECT_EQ(p.container->subViewControllers().size(), 2);
    EXPECT_EQ(p.openNames(), QStringList({"FPCVTop", "FPCVBottom"}));
}

// ---------------------------------------------------------------------------
// The panes menu and reset

TEST_F(FunctionPaneContainerViewTest, PanesMenuStacksNeverSplitsEmptyAndIgnoresOtherTags)
{
    // Asks for splits that the grid does not have. The menu follows the path only as far as there
    // are leaves and makes no side that would stay empty.
    paneSubViewPaths.insert(QStringLiteral("FPCVExtra"), QStringLiteral("L;0.3;V/R;0.5;H"));
    PaneInWindow p;
    // The handler reads the tag as a Qt property, so a bare QObject can play the menu item.
    QObject item;

    // A tag is an index into the available names, of which there are three, so 3 lies just past
    // the end. Tag 2 further down is FPCVExtra.
    for (int tag : {3, -1, 99}) {
        item.setProperty("tag", tag);
        p.container->panesMenuChanged(&item);
    }
    EXPECT_EQ(p.container->subViewControllers().size(), 2);
    EXPECT_EQ(p.openNames(), QStringList({"FPCVTop", "FPCVBottom"}));

    item.setProperty("tag", 2);
    p.container->panesMenuChanged(&item);
    EXPECT_EQ(p.openNames(), QStringList({"FPCVTop", "FPCVBottom", "FPCVExtra"}));
    // The path leads into the upper leaf, where it becomes a second tab.
    QList<FunctionPaneLayoutGridLeafNode*> leaves;
    collectLeaves(p.container->layoutGridRootNode(), leaves);
    ASSERT_EQ(leaves.size(), 2);
    for (FunctionPaneLayoutGridLeafNode* leaf : leaves) EXPECT_FALSE(leaf->subViewControllers().isEmpty());
    EXPECT_EQ(p.subView("FPCVExtra")->layoutGridLeafNode(), p.subView("FPCVTop")->layoutGridLeafNode());
    EXPECT_EQ(p.frameOf("FPCVExtra"), p.frameOf("FPCVTop"));

    // The same tag again closes it.
    p.container->panesMenuChanged(&item);
    EXPECT_EQ(p.openNames(), QStringList({"FPCVTop", "FPCVBottom"}));
    EXPECT_EQ(p.subView("FPCVExtra"), nullptr);
}

TEST_F(FunctionPaneContainerViewTest, ResetThenNewLaunchShowsTheDefaultLayout)
{
    {
        PaneInWindow p;
        // This and the next line give the reset two things to undo, a moved divider and an
        // additional sub-view.
        p.dragDivider({300, 80.5}, {300, 200});
        p.container->openFunctionPaneWithName(QStringLiteral("FPCVExtra"), true);
        ASSERT_EQ(p.container->subViewControllers().size(), 3);

        p.container->resetFunctionPanes();
        EXPECT_EQ(p.openNames(), paneOpenNames);
        EXPECT_EQ(p.container->subViewControllers().size(), 2);
        EXPECT_EQ(p.frameOf("FPCVTop"), QRectF(0, 0, 600, 80));
        // The dragged share must be gone from the user defaults too, or the next pane would bring
        // it back.
        EXPECT_EQ(storedPath("FPCVTop"), QStringLiteral("L;0.2;H"));
        EXPECT_EQ(storedPath("FPCVBottom"), QStringLiteral("R;0.2;H"));
    }
    PaneInWindow again;
    EXPECT_EQ(again.container->subViewControllers().size(), 2);
    EXPECT_EQ(again.frameOf("FPCVTop"), QRectF(0, 0, 600, 80));
    EXPECT_EQ(again.frameOf("FPCVBottom"), QRectF(0, 81, 600, 319));
}

// ---------------------------------------------------------------------------
// Names that make no sub-view

TEST_F(FunctionPaneContainerViewTest, NamesThatMakeNoSubViewAreNotRecorded)
{
    PaneInWindow p;
    // The first name has no class at all, the second a class that makes no controller. Recording
    // either would have each later build try it again.
    for (const char* name : {"FPCVNoSuchClass", "FPCVNoController"}) {
        SCOPED_TRACE(name);
        p.container->openFunctionPaneWithName(QString::fromLatin1(name), true);
        EXPECT_EQ(p.openNames(), QStringList({"FPCVTop", "FPCVBottom"}));
        EXPECT_EQ(p.container->subViewControllers().size(), 2);
        // Also counts the views, so that a failed open cannot leave an empty frame behind.
        EXPECT_EQ(p.container->subviews().size(), 2);
    }
}

TEST_F(FunctionPaneContainerViewTest, StoredNameThatNoLongerOpensIsKeptButAddsNothing)
{
    const QStringList stored{"FPCVTop", "FPCVRemovedInThisVersion", "FPCVBottom"};
    // Written before the pane is built, as though an earlier launch had left it there. The key is
    // the pane class name and the property name.
    Platform::UserDefaults::standardUserDefaults()->setObject(QVariant(stored),
                                                              QStringLiteral("FPCVTestPane_openFunctionPaneNames"));
    PaneInWindow p;
    EXPECT_EQ(p.container->subViewControllers().size(), 2);
    // The unknown name takes no space: FPCVTop still has its 80 points.
    EXPECT_EQ(p.frameOf("FPCVTop"), QRectF(0, 0, 600, 80));
    p.container->rebuildSubViewsFromDefaultsUsingDefaultPaths(false);
    // The rebuild must not tidy the list, so the name is still there for a program that knows the
    // class.
    EXPECT_EQ(p.openNames(), stored);

    // Closing it only forgets the name.
    p.container->closeFunctionPaneWithName(QStringLiteral("FPCVRemovedInThisVersion"));
    EXPECT_EQ(p.openNames(), QStringList({"FPCVTop", "FPCVBottom"}));
    EXPECT_EQ(p.container->subViewControllers().size(), 2);
}

// ---------------------------------------------------------------------------
// Key views

TEST_F(FunctionPaneContainerViewTest, KeyViewsFormOneLoopInViewOrder)
{
    useThreeViews();
    PaneInWindow p;
    p.window->show();
    // The fields are fetched after this rebuild, as it may replace the sub-views they belong to.
    p.container->rebuildSubViewsFromDefaultsUsingDefaultPaths(false);
    QLineEdit* top = p.subView("FPCVTop")->field;
    QLineEdit* upperRight = p.subView("FPCVBottom")->field;
    QLineEdit* lowerRight = p.subView("FPCVBarred")->field;
    // Ordered by y, then x: the two at the top first, the lower right last.
    EXPECT_EQ(FunctionPaneContainerView::nextKeyView(top), upperRight);
    EXPECT_EQ(FunctionPaneContainerView::nextKeyView(upperRight), lowerRight);
    // The last field leads back to the first, which closes the loop.
    EXPECT_EQ(FunctionPaneContainerView::nextKeyView(lowerRight), top);
    // Tab goes the same way.
    auto nextFocusable = [](QWidget* w) {
        // Steps on before it tests, so the starting widget is not its own answer, and passes over
        // widgets that do not take Tab. The focus chain is a ring, so from a field that takes Tab
        // the search ends there at the latest.
        do w = w->nextInFocusChain();
        while (w && !(w->focusPolicy() & Qt::TabFocus));
        return w;
    };
    EXPECT_EQ(nextFocusable(top), upperRight);
    EXPECT_EQ(nextFocusable(upperRight), lowerRight);
    // First in the order, so it holds the focus after the build.
    EXPECT_EQ(p.window->firstResponder(), top);
}


// ---------------------------------------------------------------------------
// Drawing

TEST_F(FunctionPaneContainerViewTest, DividersAreDrawnBetweenTheSubViews)
{
    useThreeViews();
    PaneInWindow p(QSizeF(900, 600));
    p.window->show();
    // Gives the title a count to show; no check below reads it.
    p.subView("FPCVBarred")->setNumberOfItemsForDisplayName(42);
    // The checks below use container points as pixel positions, which holds at one pixel per
    // point.
    const QImage image = p.container->grab().toImage();
    const QColor gray(128, 128, 128);
    // The left column takes 80 %; the right one is cut in halves.
    EXPECT_EQ(p.frameOf("FPCVTop"), QRectF(0, 0, 719, 600));
    // (900 - 1) * 0.8 = 719.2 gives a column of 719, so x 719 is the upright divider.
    EXPECT_EQ(QColor(image.pixel(719, 450)), gray);
    // (600 - 1) * 0.5 = 299.5 rounds to 300, so the level divider lies at y 300; x 800 is well
    // inside the right column.
    EXPECT_EQ(QColor(image.pixel(800, 300)), gray);
    // A point inside the upper right sub-view, to show that the gray is not simply everywhere.
    EXPECT_NE(QColor(image.pixel(800, 150)), gray);
}

#include "FunctionPaneContainerViewTest.moc"
