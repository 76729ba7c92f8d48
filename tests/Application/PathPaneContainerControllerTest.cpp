/*
 * Drives a PathPaneContainerController through changes of its path of pane descriptions and checks
 * which pane is live, which views are shown and which hooks ran. The panes, placeholder and
 * drill-down button defined here append a line to one shared log, so a test can compare the order
 * of calls as a list of strings. The fixture registers these panes by name, builds small nibs for
 * them and for the container, and gives each test a fresh controller inside a host view. A test
 * builds a path with describe() and containerWith(), hands it to the controller and then reads
 * livePane() and the log. Replaced panes are deleted late, so tests that check for their deletion
 * must call finishEvent() first.
 */
#include "Classes/FunctionPanes/PathPaneContainerController.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/PathButtonBarView.h"
#include "Classes/FunctionPanes/PathPaneBackgroundView.h"
#include "Classes/FunctionPanes/PathPaneContainerControllerPlaceholder.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/LayerAwareScrollView.h"
#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

namespace PathPaneContainerControllerTestCpp {

using Platform::NibContext;
using Platform::View;

// Points at the running fixture's log. SetUp sets it and TearDown clears it, so a hook that fires
// between tests finds null and writes nothing.
QStringList* hookLog = nullptr;
void note(const QString& line)
{
    if (hookLog) hookLog->append(line);
}

// A pane recording its hooks under its description's "name" attribute.
class RecordingPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    // The base constructor has stored the description by the time the body runs, so name() can be
    // used there. The null check is needed because name() dereferences the description.
    RecordingPane(FunctionPaneDescription* description, QObject* parent = nullptr)
        : BaseFunctionPaneController(description, parent)
    {
        if (description) note(QStringLiteral("make ") + name());
    }
    // Read from the current description on each call and not kept, so after an in-place update the
    // same pane logs under the new name. That is why UpdatesInPlaceOrRebuilds expects "removed b"
    // from a pane that was made as "a".
    QString name() const { return functionPaneDescription()->localFunctionPaneAttributes().value("name").toString(); }
    QString nibName() const override { return QStringLiteral("PPCCTestPane"); }
    void didAssignPathPaneContainerController() override { note(QStringLiteral("assigned ") + name()); }
    void populateBottomButtonBar(ButtonBar*) override { note(QStringLiteral("populate ") + name()); }
    void pathPaneContainerControllerDidFinishAddingPane() override { note(QStringLiteral("finished ") + name()); }
    void paneWillBeRemoved() override { note(QStringLiteral("removed ") + name()); }
    // Static, so it has no pane name to log. Its bare "modify" marks a rebuild: it comes before
    // "make" in the expected logs and is missing when a pane is updated in place.
    static void modifyFunctionPaneDescriptionContainerPriorToRebuilding(FunctionPaneDescriptionsContainer*)
    {
        note(QStringLiteral("modify"));
    }
    qint64 pathPaneBackgroundMode() const override { return backgroundMode_; }
    // The assignment runs inside changeValueForKey so that observers of the key are told.
    // Assigning the field directly would leave the controller's background view on the old mode.
    void setBackgroundMode(qint64 mode)
    {
        changeValueForKey(QStringLiteral("pathPaneBackgroundMode"), [&] { backgroundMode_ = mode; });
    }
    QVariant objectToObserveForDisplayNameChange() const override { return titleSource; }
    QStringList keysForObjectToObserveForDisplayNameChange() const override { return {QStringLiteral("title")}; }
    // Shared by all recording panes, because the controller makes the pane and a test cannot
    // configure it beforehand. Set it before the pane is shown; TearDown empties it so that one
    // test's object does not reach the next test.
    static inline QVariant titleSource;

private:
    // Differs from 14, the mode the tests expect when no pane is live, so a 10 on the background
    // view proves that it came from the pane.
    qint64 backgroundMode_ = 10;
};

// Shows any description of its own class in place.
class UpdatingPane : public RecordingPane {
    Q_OBJECT
public:
    using RecordingPane::RecordingPane;
    // Compares the pane name in the description, so a live "a" accepts a "b" of the same class,
    // while a PPCCRecordingPane description gives false and forces a replacement.
    bool canUpdateWithFunctionPaneDescription(FunctionPaneDescription* description) const override
    {
        return description->functionPaneName() == QLatin1String("PPCCUpdatingPane");
    }
    // The base call comes first because it switches the description. Logging before it would
    // record the old name, "update a" where the test expects "update b".
    void updateWithFunctionPaneDescription(FunctionPaneDescription* description) override
    {
        BaseFunctionPaneController::updateWithFunctionPaneDescription(description);
        note(QStringLiteral("update ") + name());
    }
};

// Rejects every description of its own.
class RejectingPane : public RecordingPane {
    Q_OBJECT
public:
    using RecordingPane::RecordingPane;
    // Static, so a description can be refused without making a pane. A refused root still gets its
    // pane, as the "rejected root stays" case shows.
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription*) { return false; }
};

// Wants the outer scroll view with scroll bars that never hide, and the spinner.
class ScrollingPane : public RecordingPane {
    Q_OBJECT
public:
    using RecordingPane::RecordingPane;
    // Static like the validity check: the answer is needed before there is a pane to ask, since
    // the spinner must already be up while the pane loads.
    static bool displayLoadingScreenPriorToOpen() { return true; }
    bool outerScrollViewForPane() const override { return true; }
    bool automaticallyHideScrollBarsOnOuterScrollViewForPane() const override { return false; }
    // Samples the spinner in the middle of loading, because it is gone again once the container
    // has been set. The controller pointer is used without a check, so it must be assigned before
    // the nib loads. A missing spinner gives an empty rectangle, which fails the later comparison
    // and does not crash.
    void nibDidLoad() override
    {
        // While the pane is made the spinner is up, centred.
        auto* spinner = pathPaneContainerController()->progressIndicator();
        spinnerFrameDuringLoad = spinner ? spinner->frame() : QRectF();
    }
    // Static so that the test can read it without reaching into the pane. It keeps its value
    // between tests, so a test must reset it before showing the pane.
    static inline QRectF spinnerFrameDuringLoad;
};

// An object whose "title" is observable.
class TitleSource : public QObject, public Platform::KeyValueCoding {
    Q_OBJECT
public:
    void setTitle(const QString& title)
    {
        changeValueForKey(QStringLiteral("title"), [&] { title_ = title; });
    }
    // Answers "title" from the field and passes other keys to the base class, so an observer that
    // reads by key sees the value setTitle() stored.
    QVariant valueForKey(const QString& key) const override
    {
        return key == QLatin1String("title") ? QVariant(title_) : KeyValueCoding::valueForKey(key);
    }

private:
    QString title_;
};

// A model object (no QObject) whose title a pane follows.
class TitleRecord : public Platform::Object {
public:
    void setTitle(const QString& title)
    {
        changeValueForKey(QStringLiteral("title"), [&] { title_ = title; });
    }
    QVariant valueForKey(const QString& key) const override
    {
        return key == QLatin1String("title") ? QVariant(title_) : KeyValueCoding::valueForKey(key);
    }

private:
    QString title_;
};

class TestPlaceholder : public BasePathPaneContainerControllerPlaceholder {
    Q_OBJECT
public:
    void didAddToPathPaneContainerController() override { note(QStringLiteral("placeholder added")); }
    void willBeRemovedFromPathPaneContainerController() override { note(QStringLiteral("placeholder removed")); }
};

class PlaceholderSource : public PathPaneContainerControllerPlaceholderDelegateProtocol {
public:
    // Keeps no pointer to the placeholder it makes, so each request gives a new one and the caller
    // has to look after it.
    BasePathPaneContainerControllerPlaceholder* pathPaneContainerControllerRequestsPlaceholder(
        PathPaneContainerController*) override
    {
        return new TestPlaceholder;
    }
};

// A floating widget with a plain content view.
class TestWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    QString nibName() const override { return QStringLiteral("PPCCWidget"); }
};

// A button inside a pane whose click drills down: the pane's own handler
// appends another pane's description and then goes on using its pane.
class DrillDownButton : public View {
public:
    // The pane is held through a QPointer, which turns null if the pane dies, so the click handler
    // can report that. The controller is a plain pointer and must outlive the button.
    DrillDownButton(RecordingPane* pane, PathPaneContainerController* controller, FunctionPaneDescriptionRef next)
        : View(QRectF(0, 0, 20, 20)), pane_(pane), controller_(controller), next_(std::move(next))
    {
    }
    // The append rebuilds the panes before it returns, so the pane that owns this button is
    // removed while this method is still running. The log line and the setNeedsDisplay() call then
    // touch the pane and the button on purpose: deleting either at once would show up here as
    // "pane gone" or as a crash.
    void mouseDown(const Platform::Event&) override
    {
        controller_->appendFunctionPaneWithFunctionPaneDescription(next_);
        // Still inside the event of the removed pane: it and this button must be alive.
        note(pane_ ? QStringLiteral("pane alive after ") + pane_->name() : QStringLiteral("pane gone"));
        setNeedsDisplay(true);
    }

private:
    QPointer<RecordingPane> pane_;
    PathPaneContainerController* controller_;
    FunctionPaneDescriptionRef next_;
};

class PathPaneContainerControllerTest : public ::testing::Test {
protected:
    // The order matters: cached nibs go first, then the log, classes and nibs are put in place,
    // and the controller that needs them is made after that. Clearing the log at the end keeps
    // anything written during setup out of the tests' exact comparisons.
    void SetUp() override
    {
        // Other suites may have left the real container nib cached.
        NibCache::removeAllNibs();
        hookLog = &log;
        auto& registry = Platform::ClassRegistry::shared();
        // The base class is registered first because the four registrations below name it as their
        // second argument.
        registerBaseFunctionPaneControllerClass(registry);
        // Descriptions find a pane class by this string and not by its C++ name. "PPCCNoSuchPane"
        // is left unregistered on purpose, so tests can use it as an unknown class.
        registry.registerClass<BaseFunctionPaneControllerClassOf<RecordingPane>>(QStringLiteral("PPCCRecordingPane"),
                                                                               QStringLiteral("BaseFunctionPaneController"));
        registry.registerClass<BaseFunctionPaneControllerClassOf<UpdatingPane>>(QStringLiteral("PPCCUpdatingPane"),
                                                                              QStringLiteral("BaseFunctionPaneController"));
        registry.registerClass<BaseFunctionPaneControllerClassOf<RejectingPane>>(QStringLiteral("PPCCRejectingPane"),
                                                                               QStringLiteral("BaseFunctionPaneController"));
        registry.registerClass<BaseFunctionPaneControllerClassOf<ScrollingPane>>(QStringLiteral("PPCCScrollingPane"),
                                                                               QStringLiteral("BaseFunctionPaneController"));
        // One nib serves all the pane classes here, since the subclasses inherit nibName() from
        // RecordingPane. The outlet is connected on the nib's owner, the pane being loaded, which
        // is how contentView() gets its view.
        Platform::Nib::registerNib(QStringLiteral("PPCCTestPane"), [](NibContext& nib) {
            View* content = nib.make<View>(QRectF(0, 0, 50, 50));
            nib.addTopLevelObject(content);
            nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        });
        Platform::Nib::registerNib(QStringLiteral("PPCCWidget"), [](NibContext& nib) {
            View* content = nib.make<View>(QRectF(0, 0, 100, 80));
            nib.addTopLevelObject(content);
            nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        });
        // Registered under the controller's own nib name, so the controller loads this layout. The
        // bar takes the bottom 22 of 300 and the other three views share the remaining 278, with y
        // running from 22 to 300.
        Platform::Nib::registerNib(PathPaneContainerController::NibNameString, [](NibContext& nib) {
            View* content = nib.make<View>(QRectF(0, 0, 400, 300));
            auto* background = new PathPaneBackgroundView(QRectF(0, 22, 400, 278));
            auto* plain = new View(QRectF(0, 22, 400, 278));
            auto* scroll = new LayerAwareScrollView(QRectF(0, 22, 400, 278));
            auto* bar = new ButtonBar(QRectF(0, 0, 400, 22));
            // The order of the list is the stacking order, with the background added first so that
            // it lies behind both hosts. The casts give the braced list a single element type,
            // which the loop needs.
            for (View* view : {static_cast<View*>(background), plain, static_cast<View*>(scroll), static_cast<View*>(bar)})
                content->addSubview(view);
            nib.addTopLevelObject(content);
            nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
            nib.connectOutlet(nib.owner(), QStringLiteral("backgroundView"), background);
            nib.connectOutlet(nib.owner(), QStringLiteral("viewForCurrentPane"), plain);
            nib.connectOutlet(nib.owner(), QStringLiteral("scrollViewForCurrentPane"), scroll);
            nib.connectOutlet(nib.owner(), QStringLiteral("bottomButtonBar"), bar);
        });
        context = std::make_unique<Platform::ManagedObjectContext>(std::make_shared<Platform::ManagedObjectModel>());
        host = std::make_unique<View>(QRectF(0, 0, 400, 300));
        pathBar = new PathButtonBarView(QRectF(0, 0, 400, 30));
        controller = std::make_unique<PathPaneContainerController>();
        controller->setPathButtonBarView(pathBar);
        controller->addAsSubViewToContainerView(host.get());
        log.clear();
    }
    // The widget and the controller go while hookLog is still set, so hooks fired by the teardown
    // write to a log that still exists. The controller goes before the host view that contains its
    // content.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        controller.reset();
        host.reset();
        RecordingPane::titleSource = QVariant();
        hookLog = nullptr;
        Platform::Nib::unregisterNib(QStringLiteral("PPCCTestPane"));
        Platform::Nib::unregisterNib(QStringLiteral("PPCCWidget"));
        Platform::Nib::unregisterNib(PathPaneContainerController::NibNameString);
        // Emptied after the nibs are unregistered, so a later suite cannot pick up one of these
        // layouts from the cache.
        NibCache::removeAllNibs();
    }
    // paneName chooses the class to make, while name is a label stored in the attributes that the
    // log and names() read back. The description is created in the fixture's context, so this
    // works once SetUp has run.
    FunctionPaneDescriptionRef describe(const QString& paneName, const QString& name)
    {
        FunctionPaneDescriptionRef description = FunctionPaneDescription::create(paneName, context.get());
        description->localFunctionPaneAttributes().insert(QStringLiteral("name"), name);
        return description;
    }
    // The path must not be empty, because its first element becomes the root. The rest are added
    // with false, which takes no snapshot, so the history starts empty: a path of root and "a"
    // followed by one append through the controller gives a history of 1.
    FunctionPaneDescriptionsContainerRef containerWith(const QList<FunctionPaneDescriptionRef>& path)
    {
        auto container = FunctionPaneDescriptionsContainer::containerWithRootFunctionPaneDescription(path.first());
        for (qsizetype i = 1; i < path.size(); ++i) container->addFunctionPaneDescription(path[i], false);
        return container;
    }
    // Gives null both when there is no pane and when the pane is not a RecordingPane, so tests
    // assert on it before using it.
    RecordingPane* livePane() const { return qobject_cast<RecordingPane*>(controller->currentPaneController()); }
    QStringList names(FunctionPaneDescriptionsContainer* container) const
    {
        QStringList result;
        for (const auto& d : container->functionPaneDescriptions())
            result << d->localFunctionPaneAttributes().value("name").toString();
        return result;
    }
    // Stands for the end of an event. The run loop's end-of-pass work runs first, then Qt's
    // pending deleteLater() deletions are delivered, including any that the first call posted. A
    // null receiver means deletions for all objects.
    static void finishEvent()
    {
        Platform::RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Declared before the controller, so it is destroyed after it; hookLog points here for the
    // whole test.
    QStringList log;
    std::unique_ptr<Platform::ManagedObjectContext> context;
    std::unique_ptr<View> host;
    PathButtonBarView* pathBar = nullptr;
    std::unique_ptr<PathPaneContainerController> controller;
};

} // namespace PathPaneContainerControllerTestCpp

using namespace PathPaneContainerControllerTestCpp;

TEST_F(PathPaneContainerControllerTest, StartsEmptyAndShowsTheRootPane)
{
    EXPECT_EQ(controller->currentPaneController(), nullptr);
    EXPECT_EQ(controller->pathPaneBackgroundView()->mode(), 14);

    auto container = containerWith({describe("PPCCRecordingPane", "root")});
    controller->setFunctionPaneDescriptionContainer(container.get());
    ASSERT_NE(livePane(), nullptr);
    // Compared as a whole list, so an extra, missing or reordered hook fails. A pane is assigned
    // to its controller before it fills the button bar, and "finished" comes last.
    EXPECT_EQ(log, (QStringList{"modify", "make root", "assigned root", "populate root", "finished root"}));
    EXPECT_EQ(livePane()->pathPaneContainerController(), controller.get());
    EXPECT_TRUE(livePane()->contentView()->isDescendantOf(controller->viewForCurrentPane()));
    EXPECT_FALSE(controller->viewForCurrentPane()->isHidden());
    EXPECT_TRUE(controller->scrollViewForCurrentPane()->isHidden());
    EXPECT_EQ(controller->pathPaneBackgroundView()->mode(), 10);
}

TEST_F(PathPaneContainerControllerTest, UpdatesInPlaceOrRebuilds)
{
    auto container = containerWith({describe("PPCCRecordingPane", "root"), describe("PPCCUpdatingPane", "a")});
    controller->setFunctionPaneDescriptionContainer(container.get());
    // The top of the path, "a", is live, not the root. The QPointer lets the test see later
    // whether this very object was kept or deleted.
    QPointer<RecordingPane> first = livePane();
    ASSERT_TRUE(first);
    log.clear();

    // A pane that can show the next description keeps its object and is told to update.
    controller->appendFunctionPaneWithFunctionPaneDescription(describe("PPCCUpdatingPane", "b"));
    EXPECT_EQ(livePane(), first.data());
    EXPECT_EQ(log, (QStringList{"update b"}));
    EXPECT_EQ(container->functionPaneDescriptionsHistory().size(), 1);

    // Forcing a rebuild makes a new pane for the same description, in the hooks' order.
    log.clear();
    // Passing false rules out the in-place update that this pane would otherwise accept for its
    // own description.
    controller->rebuildPanesOrUpdateIfPossible(false);
    finishEvent();
    EXPECT_TRUE(first.isNull());
    ASSERT_NE(livePane(), nullptr);
    EXPECT_EQ(log, (QStringList{"removed b", "modify", "make b", "assigned b", "populate b", "finished b"}));

    // A description the live pane cannot show replaces it.
    QPointer<RecordingPane> second = livePane();
    log.clear();
    controller->appendFunctionPaneWithFunctionPaneDescription(describe("PPCCRecordingPane", "c"));
    finishEvent();
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(livePane()->name(), "c");
    // The old pane is told of its removal before anything is logged for the new one.
    EXPECT_EQ(log.first(), "removed b");
}

TEST_F(PathPaneContainerControllerTest, APaneThatDrillsDownFromItsOwnButtonLivesUntilTheEventIsOver)
{
    auto container = containerWith({describe("PPCCRecordingPane", "root")});
    controller->setFunctionPaneDescriptionContainer(container.get());
    QPointer<RecordingPane> root = livePane();
    ASSERT_TRUE(root);
    QPointer<DrillDownButton> button =
        new DrillDownButton(root.data(), controller.get(), describe("PPCCRecordingPane", "child"));
    // The button becomes part of the pane's view tree, so it lives and dies with the pane and its
    // QPointer can be checked along with the pane's.
    root->contentView()->addSubview(button);
    log.clear();

    // The centre of the 20 by 20 button, converted because a mouse event carries widget
    // coordinates and not the view's bounds coordinates.
    const QPointF inside = button->widgetPointFromBounds(QPointF(10, 10));
    QMouseEvent press(QEvent::MouseButtonPress, inside, button->mapToGlobal(inside), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers the click before it returns, so the checks below see the state right
    // after the handler, with no deferred deletion delivered yet.
    QApplication::sendEvent(button, &press);

    // The rebuild ran inside the click: the new pane is live, the old one waits.
    EXPECT_EQ(livePane()->name(), "child");
    EXPECT_TRUE(log.contains("removed root"));
    EXPECT_TRUE(log.contains("pane alive after root"));
    EXPECT_TRUE(root);
    // The old pane still exists but its view has already left the host, so it is no longer shown
    // beside the new pane.
    EXPECT_FALSE(root->contentView()->isDescendantOf(controller->viewForCurrentPane()));

    finishEvent();
    EXPECT_TRUE(root.isNull());
    EXPECT_TRUE(button.isNull());
    // Only the pane object of the root was deleted. Its description stays in the path below the
    // child, so there is still something to go back to.
    EXPECT_EQ(names(container.get()), (QStringList{"root", "child"}));
}

TEST_F(PathPaneContainerControllerTest, StaleDescriptionsAreDroppedWithoutSnapshot)
{
    struct Case {
        const char* name;
        QList<QPair<QString, QString>> path;
        QStringList expectedPath;
        QString livePane;
    };
    // In the first case "b" is refused, the path shrinks from root, a, b to root, a, and "a"
    // becomes live. In the second no class is registered for "x", so it is dropped too. The third
    // shows that a root is kept even when its class refuses it.
    const QList<Case> cases = {
        {"rejected top falls back", {{"PPCCRecordingPane", "root"}, {"PPCCRecordingPane", "a"}, {"PPCCRejectingPane", "b"}},
         {"root", "a"}, "a"},
        {"unknown class is dropped", {{"PPCCRecordingPane", "root"}, {"PPCCNoSuchPane", "x"}}, {"root"}, "root"},
        {"rejected root stays", {{"PPCCRejectingPane", "root"}}, {"root"}, "root"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<FunctionPaneDescriptionRef> path;
        for (const auto& [paneName, name] : c.path) path << describe(paneName, name);
        auto container = containerWith(path);
        controller->setFunctionPaneDescriptionContainer(container.get());
        EXPECT_EQ(names(container.get()), c.expectedPath);
        // Dropping stale descriptions is a clean-up and not a step of the user's, so it must not
        // add an entry to the history.
        EXPECT_TRUE(container->functionPaneDescriptionsHistory().isEmpty());
        ASSERT_NE(livePane(), nullptr);
        EXPECT_EQ(livePane()->name(), c.livePane);
    }
}

TEST_F(PathPaneContainerControllerTest, UnknownRootGivesThePlaceholderAfterTheDelay)
{
    PlaceholderSource source;
    controller->setPlaceholderDelegate(&source);
    // The root cannot be dropped and no class exists for it, so there is no pane at all, and the
    // controller falls back to the placeholder.
    auto container = containerWith({describe("PPCCNoSuchPane", "root")});
    controller->setFunctionPaneDescriptionContainer(container.get());
    EXPECT_EQ(controller->currentPaneController(), nullptr);
    EXPECT_EQ(controller->pathPaneBackgroundView()->mode(), 14);
    EXPECT_TRUE(Testing::logContains("No Function Pane for Pane Name PPCCNoSuchPane"));
    EXPECT_EQ(controller->currentPlaceholder(), nullptr);

    // The placeholder is put off and not shown at once. 0.3 is past the delay, while the 0.1 used
    // in PaneWithinTheDelayPreventsThePlaceholder is still inside it.
    Testing::advance(0.3);
    ASSERT_NE(controller->currentPlaceholder(), nullptr);
    EXPECT_EQ(controller->currentPlaceholder()->superview(), controller->pathPaneBackgroundView());
    EXPECT_EQ(controller->currentPlaceholder()->frame(), controller->pathPaneBackgroundView()->frame());
    EXPECT_EQ(log.last(), "placeholder added");

    // A pane shown later takes the placeholder away.
    controller->setFunctionPaneDescriptionContainer(containerWith({describe("PPCCRecordingPane", "r")}).get());
    EXPECT_EQ(controller->currentPlaceholder(), nullptr);
    EXPECT_TRUE(log.contains("placeholder removed"));
}

TEST_F(PathPaneContainerControllerTest, PaneWithinTheDelayPreventsThePlaceholder)
{
    PlaceholderSource source;
    controller->setPlaceholderDelegate(&source);
    // A null container leaves no pane and starts the wait for the placeholder. The pane set after
    // 0.1 must cancel it, and the further 0.5 gives a wait that was not cancelled ample time to
    // run out.
    controller->setFunctionPaneDescriptionContainer(nullptr);
    Testing::advance(0.1);
    controller->setFunctionPaneDescriptionContainer(containerWith({describe("PPCCRecordingPane", "r")}).get());
    Testing::advance(0.5);
    EXPECT_EQ(controller->currentPlaceholder(), nullptr);
    // A null placeholder pointer alone would also fit one that was added and taken away again; the
    // log rules that out.
    EXPECT_FALSE(log.contains("placeholder added"));
}

TEST_F(PathPaneContainerControllerTest, RebuildClosesTheTopmostFloatingWidget)
{
    View anchor(QRectF(0, 0, 300, 200));
    anchor.setGeometry(QRect(200, 200, 300, 200));
    anchor.show();
    TestWidget widget;
    widget.showAtPoint(QPointF(10, 10), &anchor);
    ASSERT_EQ(BaseFloatingWidget::currentTopmostWidget(), &widget);

    // No container has been set in this test, so closing the widget does not depend on there being
    // a pane to rebuild.
    controller->rebuildPanes();
    finishEvent();
    EXPECT_FALSE(widget.isOpen());
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), nullptr);
}

TEST_F(PathPaneContainerControllerTest, PathBarFollowsTheContainer)
{
    auto first = containerWith({describe("PPCCRecordingPane", "one")});
    auto second = containerWith({describe("PPCCRecordingPane", "two")});
    controller->setFunctionPaneDescriptionContainer(first.get());
    EXPECT_EQ(pathBar->functionPaneDescriptionsContainer(), first.get());

    controller->setFunctionPaneDescriptionContainer(second.get());
    EXPECT_EQ(pathBar->functionPaneDescriptionsContainer(), second.get());
    EXPECT_EQ(livePane()->name(), "two");

    // The old container is no longer observed: its changes rebuild nothing.
    log.clear();
    // Goes straight to the old container, past the controller. An empty log shows that not even
    // "modify" ran, so no rebuild was started.
    first->addFunctionPaneDescription(describe("PPCCRecordingPane", "three"), true);
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(livePane()->name(), "two");

    controller->flushAllPanes();
    EXPECT_EQ(pathBar->functionPaneDescriptionsContainer(), nullptr);
    EXPECT_EQ(controller->currentPaneController(), nullptr);
    EXPECT_EQ(controller->pathPaneBackgroundView()->mode(), 14);
}

TEST_F(PathPaneContainerControllerTest, TitleAndBackgroundFollowTheLivePane)
{
    TitleSource source;
    // Stored as a QObject pointer, the base type, and set before the container because showing the
    // pane is what starts the observation.
    RecordingPane::titleSource = QVariant::fromValue<QObject*>(&source);
    auto container = containerWith({describe("PPCCRecordingPane", "root")});
    controller->setFunctionPaneDescriptionContainer(container.get());
    RecordingPane* pane = livePane();
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(source.isObserved("title"));

    log.clear();
    source.setTitle("new title");
    EXPECT_EQ(livePane(), pane); // no rebuild
    // A title change is handled without touching the pane: no hook runs and the pane object stays
    // the same.
    EXPECT_TRUE(log.isEmpty());

    pane->setBackgroundMode(11);
    EXPECT_EQ(controller->pathPaneBackgroundView()->mode(), 11);

    // The observation has to end with the pane, since the source is a local of this test and would
    // otherwise be destroyed while still observed.
    controller->removeCurrentPane();
    EXPECT_FALSE(source.isObserved("title"));
}

TEST_F(PathPaneContainerControllerTest, TheTitleFollowsAModelObjectEvenAfterThePaneNamesAnother)
{
    auto record = Platform::make<TitleRecord>();
    RecordingPane::titleSource = Platform::toVariant(record);
    auto container = containerWith({describe("PPCCRecordingPane", "root")});
    controller->setFunctionPaneDescriptionContainer(container.get());
    ASSERT_NE(livePane(), nullptr);
    EXPECT_TRUE(record->isObserved("title"));
    record->setTitle("renamed");

    // The pane now names another object: the one observed is let go all the same.
    auto other = Platform::make<TitleRecord>();
    // From here the pane answers with a different object than the one being observed. If removal
    // asked the pane again, it would let go of "other" and leave "record" observed, so the
    // controller has to remember what it registered on.
    RecordingPane::titleSource = Platform::toVariant(other);
    controller->removeCurrentPane();
    EXPECT_FALSE(record->isObserved("title"));
    EXPECT_FALSE(other->isObserved("title"));
    // TearDown empties this as well, but it runs after this test's locals are gone.
    RecordingPane::titleSource = QVariant();
}

TEST_F(PathPaneContainerControllerTest, ScrollingPaneShowsTheSpinnerWhileLoading)
{
    ScrollingPane::spinnerFrameDuringLoad = QRectF();
    auto container = containerWith({describe("PPCCScrollingPane", "root")});
    controller->setFunctionPaneDescriptionContainer(container.get());
    ASSERT_NE(livePane(), nullptr);
    // Centred in the full 400 by 300 area: (400 - 32) / 2 = 184 and (300 - 32) / 2 = 134. Centring
    // in the 278 high pane area would give 123 for the second value.
    EXPECT_EQ(ScrollingPane::spinnerFrameDuringLoad, QRectF(184, 134, 32, 32));
    EXPECT_EQ(controller->progressIndicator(), nullptr);
    EXPECT_TRUE(livePane()->contentView()->isDescendantOf(controller->scrollViewForCurrentPane()));
    EXPECT_FALSE(controller->scrollViewForCurrentPane()->isHidden());
    // Follows from ScrollingPane returning false for automatic hiding.
    EXPECT_FALSE(controller->scrollViewForCurrentPane()->autohidesScrollers());
    EXPECT_TRUE(controller->viewForCurrentPane()->isHidden());
}

TEST_F(PathPaneContainerControllerTest, EntryPointsEditThePathWithSnapshots)
{
    controller->setFunctionPaneDescriptionContainer(nullptr);
    // Without a container the first append makes one.
    controller->appendFunctionPaneWithFunctionPaneDescription(describe("PPCCRecordingPane", "root"));
    FunctionPaneDescriptionsContainer* container = controller->functionPaneDescriptionContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(pathBar->functionPaneDescriptionsContainer(), container);
    EXPECT_EQ(livePane()->name(), "root");

    controller->appendFunctionPaneWithFunctionPaneDescription(describe("PPCCRecordingPane", "a"));
    // Swaps the last description and does not add one, so root, a becomes root, b.
    controller->replaceFunctionPaneWithFunctionPaneDescription(describe("PPCCRecordingPane", "b"));
    EXPECT_EQ(names(container), (QStringList{"root", "b"}));
    EXPECT_EQ(livePane()->name(), "b");
    const qsizetype snapshots = container->functionPaneDescriptionsHistory().size();
    // The append of "a" and the replacement each leave a snapshot. The check is a lower bound, so
    // it does not settle whether making the first container adds one too.
    EXPECT_GE(snapshots, 2);

    controller->removeLastFunctionPane();
    // The first call removed "b" and left the root alone in the path, so this one must change
    // nothing.
    controller->removeLastFunctionPane(); // never the root
    EXPECT_EQ(names(container), (QStringList{"root"}));
    EXPECT_EQ(livePane()->name(), "root");
}

#include "PathPaneContainerControllerTest.moc"

// The application's own nib: the three views fill the pane area whatever its
// size, the background lies behind the two hosts, and panes land in them.
TEST_F(PathPaneContainerControllerTest, TheApplicationsNibFillsTheAreaAndHostsPanes)
{
    // The fixture's controller was built from the small test nib, so it goes first. That nib is
    // then unregistered and the cache emptied, because a cached copy could still be loaded in
    // place of the application's nib registered next under the same name. TearDown unregisters
    // that name again.
    controller.reset();
    Platform::Nib::unregisterNib(PathPaneContainerController::NibNameString);
    NibCache::removeAllNibs();
    PathPaneContainerController::registerNib();

    View area(QRectF(0, 0, 700, 500));
    // Declared after the area that holds its view, so it is destroyed before it.
    PathPaneContainerController real;
    real.addAsSubViewToContainerView(&area);
    ASSERT_TRUE(real.contentView());
    ASSERT_TRUE(real.pathPaneBackgroundView() && real.viewForCurrentPane() && real.scrollViewForCurrentPane());
    // Resizing after the view is installed tests that the three views follow the area; a size set
    // once at 700 by 500 would fail the checks below.
    area.setFrameSize(QSizeF(820, 610));
    for (View* view : {static_cast<View*>(real.pathPaneBackgroundView()), real.viewForCurrentPane(),
                       static_cast<View*>(real.scrollViewForCurrentPane())})
        EXPECT_EQ(view->frame(), QRectF(0, 0, 820, 610));
    EXPECT_EQ(real.contentView()->subviews().first(), real.pathPaneBackgroundView());
    EXPECT_EQ(real.pathPaneBackgroundView()->mode(), 14);

    auto container = containerWith({describe("PPCCRecordingPane", "root")});
    real.setFunctionPaneDescriptionContainer(container.get());
    auto* pane = qobject_cast<RecordingPane*>(real.currentPaneController());
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->contentView()->isDescendantOf(real.viewForCurrentPane()));
    // The pane's content view was made 50 by 50 in its nib, so this size shows that the host
    // stretched it to fill.
    EXPECT_EQ(pane->contentView()->frame(), QRectF(0, 0, 820, 610));

    // Added directly to the container and not through the controller, so the switch to the
    // scrolling pane shows that the controller observes its container.
    container->addFunctionPaneDescription(describe("PPCCScrollingPane", "scroll"), true);
    auto* scrolling = qobject_cast<RecordingPane*>(real.currentPaneController());
    ASSERT_NE(scrolling, nullptr);
    EXPECT_TRUE(scrolling->contentView()->isDescendantOf(real.scrollViewForCurrentPane()));
    EXPECT_FALSE(real.scrollViewForCurrentPane()->isHidden());
    EXPECT_TRUE(real.viewForCurrentPane()->isHidden());
    // The local container is destroyed before the controller, which was declared earlier, so the
    // controller lets go of it first.
    real.setFunctionPaneDescriptionContainer(nullptr);
}
