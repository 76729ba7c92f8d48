/*
 * Checks how function panes are created from a description by class name, what they answer with
 * and without overrides, and how they fill the bottom button bar. PlainPane shows the defaults,
 * while CustomPane overrides them and writes a journal from which the tests read the order of
 * calls. Class registry, nib cache, lookups and some counters are shared by the whole process, so
 * the fixtures put them back into a known state around each test. The bar fixture adds a real
 * ButtonBar and a recording widget registered under the name AddToDoWidget.
 */
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/PathButtonBarView.h"

#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

namespace BaseFunctionPaneControllerTestCpp {

// A pane that overrides nothing.
class PlainPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
};

// A pane overriding every class operation and the hooks the bar uses,
// recording what it is asked.
class CustomPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;

    // The class operations are static, so there is no virtual dispatch. The tests reach them
    // through the class object registered with BaseFunctionPaneControllerClassOf<CustomPane>,
    // which has to pick these and not the base's.
    static bool supportsHandoff() { return true; }
    static QString handoffFunctionPaneIdentifier() { return QStringLiteral("custom.pane"); }
    static bool canUpdateWithHandoffUserInformation(const QVariantMap& userInfo, QObject*)
    {
        // Only the presence of the key counts: a map with person = "P1" is accepted, an empty map
        // is not.
        return userInfo.contains(QStringLiteral("person"));
    }
    static QString displayNameWithDescription(FunctionPaneDescription* description)
    {
        // With the attribute name = "Anna" this gives "Custom Anna"; without the attribute only
        // the prefix is left.
        return QStringLiteral("Custom ") + description->localFunctionPaneAttributes().value("name").toString();
    }
    static QImage displayIconWithDescription(FunctionPaneDescription*)
    {
        // One solid colour, so a single pixel is enough to recognise the icon.
        QImage icon(16, 16, QImage::Format_ARGB32);
        icon.fill(Qt::blue);
        return icon;
    }
    static bool isPaneValidForFunctionPaneDescription(FunctionPaneDescription* description)
    {
        return description->localFunctionPaneAttributes().contains(QStringLiteral("name"));
    }
    static void modifyFunctionPaneDescriptionContainerPriorToRebuilding(FunctionPaneDescriptionsContainer*)
    {
        // Counts without touching the container, which is why a test may pass null.
        ++modifyCalls;
    }
    // These four answers are the opposite of the base's defaults, so a call that landed in the
    // base class by mistake would be noticed.
    static bool canBeDeferedFromMainWindow() { return false; }
    static bool supportsBackForwardPathNavigation() { return false; }
    static bool supportsLayerBackedView() { return false; }
    static bool displayLoadingScreenPriorToOpen() { return true; }

    bool shouldShowAddToDoButtonInBottomBar() const override { return showsToDo; }
    void populateBottomButtonBar(ButtonBar* bar) override
    {
        // Notes how many views stand at the left before its own button is added. This shows
        // whether anything was put there ahead of the pane.
        journal << QStringLiteral("pane populates, %1 left").arg(bar->leftViews().size());
        auto* own = new ButtonBarButton(QImage(), QStringLiteral("Own"), QString(), nullptr, QString());
        ownButtons << own;
        bar->addView(own, true, int(ButtonBarPositionLeft));
    }
    void didAssignPathPaneContainerController() override { journal << QStringLiteral("assigned"); }
    QList<Platform::ManagedObjectRef> objectsToAddToToDo() const override { return toDoObjects; }

    // Static because the class operation that raises it has no instance; the fixture sets it to
    // zero before each test.
    static inline int modifyCalls = 0;
    bool showsToDo = false;
    QStringList journal;
    QList<ButtonBarButton*> ownButtons;
    QList<Platform::ManagedObjectRef> toDoObjects;
};

// A content view that contributes to the bar and hears that the pane is live.
class AnsweringContentView : public Platform::View {
    Q_OBJECT
public:
    // The journal is borrowed, not owned, and must outlive the view. Tests pass the pane's own
    // journal, so that entries from view and pane fall into one list in the order they happen.
    explicit AnsweringContentView(QStringList* journal) : Platform::View(QRectF(0, 0, 200, 100)), journal_(journal) {}
    // Q_INVOKABLE puts the method into Qt's meta-object, where a caller that does not know this
    // type can find it by name. Renaming it or changing its parameter would cut that link.
    Q_INVOKABLE void populateBottomButtonBar(ButtonBar* bar)
    {
        *journal_ << QStringLiteral("content populates, %1 left").arg(bar->leftViews().size());
    }
    Q_INVOKABLE void pathPaneContainerControllerDidFinishAddingPane() { *journal_ << QStringLiteral("content live"); }

private:
    QStringList* journal_;
};

// Stands for the add-to-do widget: records what it was set up with.
class FakeAddToDoWidget : public BaseFloatingWidget {
    Q_OBJECT
public:
    // Each instance enters itself in the list, because the pane creates the widget and the test
    // has no other handle on it.
    explicit FakeAddToDoWidget(QObject* parent = nullptr) : BaseFloatingWidget(parent) { made << this; }
    // The bar fixture registers its nib under the same name without the ending.
    QString nibName() const override { return QStringLiteral("BFPCFakeToDoWidget.nib"); }
    // Keeps the arguments as they come, so a test can check which context and which objects the
    // pane passed on.
    Q_INVOKABLE void setUpWithManagedObjectContext(QObject* context, QVariantList objects)
    {
        context_ = context;
        objects_ = objects;
    }
    QObject* context_ = nullptr;
    QVariantList objects_;
    // An entry turns null when its widget is destroyed but stays in the list. The size therefore
    // counts the widgets made, and each pointer tells whether that one still lives.
    static inline QList<QPointer<FakeAddToDoWidget>> made;
};

// The class object the registry holds for FakeAddToDoWidget; the inherited constructors are all it
// needs.
class FakeAddToDoWidgetClass : public Platform::QObjectClass<FakeAddToDoWidget> {
public:
    using Platform::QObjectClass<FakeAddToDoWidget>::QObjectClass;
};

class BaseFunctionPaneControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& registry = Platform::ClassRegistry::shared();
        registerClassesFoundationClasses();
        // Registered ahead of the two test panes, which name this class as their superclass.
        registerBaseFunctionPaneControllerClass(registry);
        registry.registerClass<BaseFunctionPaneControllerClassOf<PlainPane>>(QStringLiteral("BFPCPlainPane"),
                                                                            QStringLiteral("BaseFunctionPaneController"));
        registry.registerClass<BaseFunctionPaneControllerClassOf<CustomPane>>(QStringLiteral("BFPCCustomPane"),
                                                                             QStringLiteral("BaseFunctionPaneController"));
        // A name the registry knows but that belongs to no pane. It is a different case from
        // BFPCNoSuchPane, which is not registered at all.
        registry.ensureClass(QStringLiteral("BFPCNotAPane"));
        // Two separate contexts, so that comparing pointers tells which of them a pane is using.
        context = std::make_unique<Platform::ManagedObjectContext>(std::make_shared<Platform::ManagedObjectModel>());
        otherContext = std::make_unique<Platform::ManagedObjectContext>(std::make_shared<Platform::ManagedObjectModel>());
        CustomPane::modifyCalls = 0;
    }
    void TearDown() override
    {
        // Both lookups are static and outlive a test. One test installs a lambda that captures its
        // locals by reference, which must not be called after that test has ended.
        PathButtonBarView::setBackForwardSupportLookup({});
        BaseFunctionPaneController::setBottomButtonBarLookup({});
    }
    // Without a second argument the description belongs to the main context. The result is a
    // counted reference: many tests pass describe(...).get() straight to a pane, and that
    // temporary ends with the statement, so the pane has to hold a reference of its own.
    FunctionPaneDescriptionRef describe(const QString& name, Platform::ManagedObjectContext* in = nullptr)
    {
        return FunctionPaneDescription::create(name, in ? in : context.get());
    }
    // Gives null for a name that is no pane class, so check the result before using it if the name
    // may be unknown.
    const BaseFunctionPaneControllerClass* classNamed(const char* name)
    {
        return functionPaneControllerClassNamed(QString::fromLatin1(name));
    }

    std::unique_ptr<Platform::ManagedObjectContext> context;
    std::unique_ptr<Platform::ManagedObjectContext> otherContext;
};

} // namespace BaseFunctionPaneControllerTestCpp

using namespace BaseFunctionPaneControllerTestCpp;

// ---------------------------------------------------------------------------
// Classes and creation by name

TEST_F(BaseFunctionPaneControllerTest, PaneIsCreatedFromDescriptionByClassName)
{
    FunctionPaneDescriptionRef description = describe(QStringLiteral("BFPCCustomPane"));
    // The new pane belongs to the caller, hence the unique_ptr.
    std::unique_ptr<QObject> made(description->functionPaneForDescription());
    // The cast succeeds only if the object really is a CustomPane and not merely some pane.
    auto* pane = qobject_cast<CustomPane*>(made.get());
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->functionPaneDescription(), description.get());
    EXPECT_EQ(pane->managedObjectContext(), context.get());
    // Creating a pane does not load its nib yet.
    EXPECT_FALSE(pane->nibHasBeenLoaded());
    EXPECT_EQ(pane->pathPaneContainerController(), nullptr);

    // The pane keeps its description alive after the caller let it go.
    FunctionPaneDescription* kept = description.get();
    // Drops the test's only reference. Comparing the pointer alone would prove little, so the name
    // is read as well, from an object that only the pane can be keeping alive.
    description = FunctionPaneDescriptionRef();
    EXPECT_EQ(pane->functionPaneDescription(), kept);
    EXPECT_EQ(pane->functionPaneDescription()->functionPaneName(), QStringLiteral("BFPCCustomPane"));

    // Names that are no pane class make nothing.
    for (const char* name : {"BFPCNoSuchPane", "BFPCNotAPane", ""}) {
        SCOPED_TRACE(name);
        // A description can be made for such a name; it is only asking it for a pane that gives
        // null.
        EXPECT_EQ(describe(QString::fromLatin1(name))->functionPaneForDescription(), nullptr);
        EXPECT_EQ(classNamed(name), nullptr);
    }
}

TEST_F(BaseFunctionPaneControllerTest, ClassOperationsAnswerDefaultsOrOverrides)
{
    const BaseFunctionPaneControllerClass* plain = classNamed("BFPCPlainPane");
    const BaseFunctionPaneControllerClass* base = classNamed("BaseFunctionPaneController");
    const BaseFunctionPaneControllerClass* custom = classNamed("BFPCCustomPane");
    // Fatal, because all three pointers are dereferenced below.
    ASSERT_TRUE(plain && base && custom);

    FunctionPaneDescriptionRef named = describe(QStringLiteral("BFPCCustomPane"));
    // The attributes are changed in place, and both the display name and the validity check of
    // CustomPane read this entry. The second description stays without it on purpose.
    named->localFunctionPaneAttributes().insert(QStringLiteral("name"), QStringLiteral("Anna"));
    FunctionPaneDescriptionRef unnamed = describe(QStringLiteral("BFPCPlainPane"));
    const QVariantMap personInfo{{"person", "P1"}};

    // A subclass that overrides nothing must answer exactly as the base class does.
    for (const BaseFunctionPaneControllerClass* paneClass : {plain, base}) {
        SCOPED_TRACE(paneClass->className().toStdString());
        EXPECT_FALSE(paneClass->supportsHandoff());
        // Stricter than isEmpty(): an empty but non-null string would fail here.
        EXPECT_TRUE(paneClass->handoffFunctionPaneIdentifier().isNull());
        EXPECT_FALSE(paneClass->canUpdateWithHandoffUserInformation(personInfo, nullptr));
        EXPECT_EQ(paneClass->displayNameWithDescription(named.get()), QStringLiteral("No Display Name has been set"));
        EXPECT_TRUE(paneClass->displayIconWithDescription(named.get()).isNull());
        // Valid by default even without a name attribute, while CustomPane turns down the same
        // description further on.
        EXPECT_TRUE(paneClass->isPaneValidForFunctionPaneDescription(unnamed.get()));
        EXPECT_TRUE(paneClass->canBeDeferedFromMainWindow());
        EXPECT_TRUE(paneClass->supportsBackForwardPathNavigation());
        EXPECT_TRUE(paneClass->supportsLayerBackedView());
        EXPECT_FALSE(paneClass->displayLoadingScreenPriorToOpen());
    }
    EXPECT_TRUE(custom->supportsHandoff());
    EXPECT_EQ(custom->handoffFunctionPaneIdentifier(), QStringLiteral("custom.pane"));
    EXPECT_TRUE(custom->canUpdateWithHandoffUserInformation(personInfo, nullptr));
    EXPECT_FALSE(custom->canUpdateWithHandoffUserInformation(QVariantMap(), nullptr));
    EXPECT_EQ(custom->displayNameWithDescription(named.get()), QStringLiteral("Custom Anna"));
    EXPECT_EQ(custom->displayIconWithDescription(named.get()).pixelColor(3, 3), QColor(Qt::blue));
    EXPECT_TRUE(custom->isPaneValidForFunctionPaneDescription(named.get()));
    EXPECT_FALSE(custom->isPaneValidForFunctionPaneDescription(unnamed.get()));
    custom->modifyFunctionPaneDescriptionContainerPriorToRebuilding(nullptr);
    EXPECT_EQ(CustomPane::modifyCalls, 1);
    EXPECT_FALSE(custom->canBeDeferedFromMainWindow());
    EXPECT_FALSE(custom->supportsBackForwardPathNavigation());
    EXPECT_FALSE(custom->supportsLayerBackedView());
    EXPECT_TRUE(custom->displayLoadingScreenPriorToOpen());

    // The description reaches the same answers through its pane class.
    EXPECT_EQ(named->displayTitle(), QStringLiteral("Custom Anna"));
    EXPECT_EQ(unnamed->displayTitle(), QStringLiteral("No Display Name has been set"));
    EXPECT_TRUE(unnamed->displayIcon().isNull());
    // Settings names stay those of the pane class.
    EXPECT_EQ(custom->nameForSavingPreferences(), QStringLiteral("BFPCCustomPane"));
}

TEST_F(BaseFunctionPaneControllerTest, StandardSearchFieldHasTheWidthAndNoUndo)
{
    // Two widths show that the argument is used; the height stays 22 for both.
    for (qint64 width : {200, 140}) {
        SCOPED_TRACE(width);
        std::unique_ptr<Platform::TextField> field(classNamed("BFPCPlainPane")->standardSearchFieldForBarWithWidth(width));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->geometry(), QRect(0, 0, int(width), 22));
        auto* searchField = qobject_cast<BaseFunctionPaneSearchField*>(field.get());
        ASSERT_NE(searchField, nullptr);
        EXPECT_FALSE(searchField->allowsUndo());

        // Typed text stays after the undo shortcut.
        field->setText(QStringLiteral("Smith"));
        field->insert(QStringLiteral("son"));
        // Sent straight to the field, so neither focus nor an active window is needed. sendEvent
        // returns after delivery, so the text can be compared at once and the event may live on
        // the stack.
        QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::sendEvent(field.get(), &undo);
        EXPECT_EQ(field->text(), QStringLiteral("Smithson"));
    }
}

TEST_F(BaseFunctionPaneControllerTest, PathBarAsksTheRegisteredClassesForBackForward)
{
    // Connects the path bar to the class registry; without this step the bar would be asked with
    // the lookup that teardown had emptied.
    installPathBarBackForwardLookup();
    EXPECT_TRUE(PathButtonBarView::supportsBackForwardPathNavigation(QStringLiteral("BFPCPlainPane")));
    EXPECT_FALSE(PathButtonBarView::supportsBackForwardPathNavigation(QStringLiteral("BFPCCustomPane")));
    // Names without a pane class answer no, although a pane that overrides nothing answers yes.
    EXPECT_FALSE(PathButtonBarView::supportsBackForwardPathNavigation(QStringLiteral("BFPCNotAPane")));
    EXPECT_FALSE(PathButtonBarView::supportsBackForwardPathNavigation(QStringLiteral("BFPCNoSuchPane")));
}

// ---------------------------------------------------------------------------
// Instance operations

TEST_F(BaseFunctionPaneControllerTest, InstanceHooksHaveTheirDefaults)
{
    PlainPane pane(describe(QStringLiteral("BFPCPlainPane")).get());
    FunctionPaneDescriptionRef next = describe(QStringLiteral("BFPCPlainPane"));
    EXPECT_FALSE(pane.canUpdateWithFunctionPaneDescription(next.get()));
    // An invalid variant means there is no object to observe.
    EXPECT_FALSE(pane.objectToObserveForDisplayNameChange().isValid());
    EXPECT_TRUE(pane.keysForObjectToObserveForDisplayNameChange().isEmpty());
    EXPECT_TRUE(pane.handoffUserInformation().isEmpty());
    EXPECT_EQ(pane.pathPaneBackgroundMode(), 0);
    // The same value must be readable by its key, so the property name is part of what is checked
    // here.
    EXPECT_EQ(pane.valueForKey(QStringLiteral("pathPaneBackgroundMode")).toLongLong(), 0);
    EXPECT_FALSE(pane.outerScrollViewForPane());
    EXPECT_TRUE(pane.automaticallyHideScrollBarsOnOuterScrollViewForPane());
    EXPECT_EQ(pane.functionPaneContainerViewStyle(), 0);
    EXPECT_EQ(pane.firstResponderAfterNibDidLoad(), nullptr);
    EXPECT_EQ(pane.objectForPrinting(), nullptr);
    EXPECT_EQ(pane.horizontalPagination(), Platform::PrintingPaginationMode::Fit);
    EXPECT_EQ(pane.verticalPagination(), Platform::PrintingPaginationMode::Fit);
    EXPECT_FALSE(pane.handlesPrintingWithoutDocument());
    EXPECT_FALSE(pane.printNowWithoutDocument());
    EXPECT_FALSE(pane.shouldShowAddToDoButtonInBottomBar());
    EXPECT_TRUE(pane.objectsToAddToToDo().isEmpty());
    EXPECT_EQ(pane.addToDoButtonBarButton(), nullptr);
}

TEST_F(BaseFunctionPaneControllerTest, InPlaceUpdateSwapsTheDescription)
{
    FunctionPaneDescriptionRef first = describe(QStringLiteral("BFPCPlainPane"));
    PlainPane pane(first.get());
    FunctionPaneDescriptionRef sameContext = describe(QStringLiteral("BFPCPlainPane"));
    // The pane takes its context from the new description. Here both descriptions share one, so
    // only the description changes; the next update brings a different context along.
    pane.updateWithFunctionPaneDescription(sameContext.get());
    EXPECT_EQ(pane.functionPaneDescription(), sameContext.get());
    EXPECT_EQ(pane.managedObjectContext(), context.get());

    FunctionPaneDescriptionRef elsewhere = describe(QStringLiteral("BFPCPlainPane"), otherContext.get());
    pane.updateWithFunctionPaneDescription(elsewhere.get());
    EXPECT_EQ(pane.functionPaneDescription(), elsewhere.get());
    EXPECT_EQ(pane.managedObjectContext(), otherContext.get());

    // A pane made without a description has no context.
    PlainPane bare(nullptr);
    EXPECT_EQ(bare.managedObjectContext(), nullptr);
}

TEST_F(BaseFunctionPaneControllerTest, AssigningTheContainerControllerCallsTheHookOnlyForOne)
{
    CustomPane pane(describe(QStringLiteral("BFPCCustomPane")).get());
    int stand = 0;
    // The address of a local int serves as a controller. The pane may store and compare this
    // pointer, but any access through it would be undefined behaviour, so tests like this one
    // break if the setter starts calling the controller.
    auto* controller = reinterpret_cast<PathPaneContainerController*>(&stand);
    pane.setPathPaneContainerController(nullptr);
    EXPECT_TRUE(pane.journal.isEmpty());
    pane.setPathPaneContainerController(controller);
    EXPECT_EQ(pane.pathPaneContainerController(), controller);
    EXPECT_EQ(pane.journal, QStringList{"assigned"});
    // Clearing the controller does not call the hook, so the journal still has its single entry.
    pane.setPathPaneContainerController(nullptr);
    EXPECT_EQ(pane.pathPaneContainerController(), nullptr);
    EXPECT_EQ(pane.journal, QStringList{"assigned"});
}

TEST_F(BaseFunctionPaneControllerTest, FinishAddingIsForwardedToAnsweringContentView)
{
    CustomPane pane(describe(QStringLiteral("BFPCCustomPane")).get());
    pane.pathPaneContainerControllerDidFinishAddingPane();   // no content view: nothing
    AnsweringContentView content(&pane.journal);
    // The view writes into the pane's journal. The pane is declared first and so destroyed last,
    // which keeps that pointer valid.
    pane.setContentView(&content);
    pane.pathPaneContainerControllerDidFinishAddingPane();
    EXPECT_EQ(pane.journal, QStringList{"content live"});

    // A content view that does not answer is left alone.
    Platform::View plainContent(QRectF(0, 0, 10, 10));
    pane.setContentView(&plainContent);
    pane.pathPaneContainerControllerDidFinishAddingPane();
    // Still one entry: the plain view added nothing, and the view that was replaced is no longer
    // told.
    EXPECT_EQ(pane.journal, QStringList{"content live"});
}

// ---------------------------------------------------------------------------
// The bottom bar

class BaseFunctionPaneControllerBarTest : public BaseFunctionPaneControllerTest {
protected:
    void SetUp() override
    {
        BaseFunctionPaneControllerTest::SetUp();
        // The cache is emptied here and again in teardown, so that neither an older nib is used in
        // these tests nor this fake one afterwards.
        NibCache::removeAllNibs();
        // Builds the least a floating widget needs here: one view of 120 by 80, connected to the
        // contentView outlet of the nib's owner.
        Platform::Nib::registerNib(QStringLiteral("BFPCFakeToDoWidget"), [](Platform::NibContext& nib) {
            Platform::View* content = nib.make<Platform::View>(QRectF(0, 0, 120, 80));
            nib.addTopLevelObject(content);
            nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        });
        window = std::make_unique<Platform::View>(QRectF(0, 0, 400, 60));
        window->setGeometry(QRect(100, 100, 400, 60));
        // A plain pointer, because the bar is created with the window's view as its parent and is
        // not deleted by the fixture.
        bar = new ButtonBar(QRectF(0, 0, 400, 30), window.get());
        window->show();
    }
    void TearDown() override
    {
        // The open widget is closed and its pending deletion carried out first, while the window,
        // the nib and the contexts still exist. The base fixture's teardown comes last.
        BaseFloatingWidget::closeCurrentTopmostWidget();
        finishEvent();
        unregisterFakeWidget();
        FakeAddToDoWidget::made.clear();
        Platform::Nib::unregisterNib(QStringLiteral("BFPCFakeToDoWidget"));
        NibCache::removeAllNibs();
        BaseFunctionPaneControllerTest::TearDown();
    }
    static void finishEvent()
    {
        // No event loop runs in these tests, so objects given to deleteLater() would stay alive.
        // The end-of-pass work goes first because it may ask for deletions itself; the second call
        // then carries them out.
        Platform::RunLoop::main().flushEndOfPass();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void registerFakeWidget()
    {
        // Registering under a name already in use replaces the entry, so this also undoes
        // unregisterFakeWidget().
        Platform::ClassRegistry::shared().registerClass<FakeAddToDoWidgetClass>(QStringLiteral("AddToDoWidget"),
                                                                               QStringLiteral("BaseFloatingWidget"));
    }
    // The registry cannot forget a class: a plain class object that is no
    // floating widget stands for "not there".
    static void unregisterFakeWidget()
    {
        Platform::ClassRegistry::shared().registerClass(
            std::make_unique<Platform::ClassObject>(QStringLiteral("AddToDoWidget"), QString()));
    }

    std::unique_ptr<Platform::View> window;
    ButtonBar* bar = nullptr;
};

TEST_F(BaseFunctionPaneControllerBarTest, NoToDoButtonWithoutTheWidgetClass)
{
    // Called explicitly, so that the test does not depend on what an earlier one left registered.
    unregisterFakeWidget();
    CustomPane pane(describe(QStringLiteral("BFPCCustomPane")).get());
    pane.showsToDo = true;
    pane.startBottomButtonBarPopulate(bar);
    ASSERT_EQ(pane.ownButtons.size(), 1);
    // The missing widget class costs only the to-do button; the pane's own button is still added.
    EXPECT_EQ(bar->leftViews(), (QList<Platform::View*>{pane.ownButtons[0]}));
    EXPECT_EQ(pane.addToDoButtonBarButton(), nullptr);
    EXPECT_FALSE(BaseFunctionPaneController::addToDoWidgetIsAvailable());
    // Pressing a button made anyway opens nothing.
    pane.addToDoForObject(pane.toDoButtonForBottomBar());
    EXPECT_TRUE(FakeAddToDoWidget::made.isEmpty());
}

TEST_F(BaseFunctionPaneControllerBarTest, PlainPaneContributesNothing)
{
    // With the widget class present, the button can be missing only because the pane does not ask
    // for it.
    registerFakeWidget();
    PlainPane pane(describe(QStringLiteral("BFPCPlainPane")).get());
    pane.startBottomButtonBarPopulate(bar);
    EXPECT_FALSE(bar->hasItems());
    // Zero means that every begin of a block of bar changes has met its end, also when nothing was
    // added.
    EXPECT_EQ(bar->beginEndBlockCount(), 0);
    EXPECT_EQ(pane.addToDoButtonBarButton(), nullptr);
}

TEST_F(BaseFunctionPaneControllerBarTest, ContentViewThenPaneThenToDoButtonAtTheLeft)
{
    registerFakeWidget();
    CustomPane pane(describe(QStringLiteral("BFPCCustomPane")).get());
    pane.showsToDo = true;
    AnsweringContentView content(&pane.journal);
    pane.setContentView(&content);

    // Through the container controller's bar, as the rebuild does it.
    int stand = 0;
    auto* controller = reinterpret_cast<PathPaneContainerController*>(&stand);
    pane.startBottomButtonBarPopulate();   // no controller yet: nothing
    EXPECT_FALSE(bar->hasItems());
    pane.setPathPaneContainerController(controller);
    // Removes the "assigned" entry made by setting the controller, so that only the populating
    // calls are compared.
    pane.journal.clear();
    PathPaneContainerController* askedFor = nullptr;
    // Captures locals by reference and stands in for asking the controller for its bar. This keeps
    // the fake controller pointer from being dereferenced; it is only handed through and compared.
    BaseFunctionPaneController::setBottomButtonBarLookup([&](PathPaneContainerController* c) {
        askedFor = c;
        return bar;
    });
    pane.startBottomButtonBarPopulate();

    EXPECT_EQ(askedFor, controller);
    // Both count 0: the content view adds nothing, and the to-do button is not there yet when the
    // pane has its turn. It must therefore come after both.
    EXPECT_EQ(pane.journal, (QStringList{"content populates, 0 left", "pane populates, 0 left"}));
    ButtonBarButton* toDo = pane.addToDoButtonBarButton();
    ASSERT_NE(toDo, nullptr);
    ASSERT_EQ(pane.ownButtons.size(), 1);
    // The list holds the pane's own button first, then the to-do button.
    EXPECT_EQ(bar->leftViews(), (QList<Platform::View*>{pane.ownButtons[0], toDo}));
    EXPECT_EQ(bar->beginEndBlockCount(), 0);
    EXPECT_FALSE(toDo->label().isEmpty());
    EXPECT_FALSE(toDo->toolTip().isEmpty());
    // Asking again returns the button already in the bar and does not make a second one.
    EXPECT_EQ(pane.toDoButtonForBottomBar(), toDo);
}

TEST_F(BaseFunctionPaneControllerBarTest, PressingToDoTwiceOpensANewWidgetEachTime)
{
    registerFakeWidget();
    CustomPane pane(describe(QStringLiteral("BFPCCustomPane")).get());
    pane.showsToDo = true;
    // The reference takes over the new object, so nothing has to be deleted by hand.
    Platform::ManagedObjectRef person(new Platform::ManagedObject());
    pane.toDoObjects = {person};
    pane.startBottomButtonBarPopulate(bar);
    ButtonBarButton* button = pane.addToDoButtonBarButton();
    ASSERT_NE(button, nullptr);

    // Calls the action directly with the button as sender, the way a press would.
    pane.addToDoForObject(button);
    ASSERT_EQ(FakeAddToDoWidget::made.size(), 1);
    // A copy of the weak pointer: it does not keep the widget alive, and it turns null as soon as
    // the widget is destroyed.
    QPointer<FakeAddToDoWidget> first = FakeAddToDoWidget::made[0];
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isOpen());
    // The widget receives the pane's context and the objects from objectsToAddToToDo(), here the
    // one person, identical and not a copy.
    EXPECT_EQ(first->context_, context.get());
    ASSERT_EQ(first->objects_.size(), 1);
    EXPECT_EQ(Platform::objectFromVariant(first->objects_[0]), person.get());
    EXPECT_EQ(button->attachedFloatingWidgetCount(), 1);
    EXPECT_EQ(BaseFloatingWidget::currentTopmostWidget(), first.data());

    pane.addToDoForObject(button);
    // Needed before the checks below, because the first widget is destroyed only when the deferred
    // deletions are carried out.
    finishEvent();
    ASSERT_EQ(FakeAddToDoWidget::made.size(), 2);
    EXPECT_FALSE(first);   // closed and, released by the pane, gone
    ASSERT_TRUE(FakeAddToDoWidget::made[1]);
    EXPECT_TRUE(FakeAddToDoWidget::made[1]->isOpen());
    // Opening widgets leaves the button as it was; the same one serves every press.
    EXPECT_EQ(pane.toDoButtonForBottomBar(), button);
}

#include "BaseFunctionPaneControllerTest.moc"
