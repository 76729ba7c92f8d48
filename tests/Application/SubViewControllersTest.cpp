#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/FunctionPaneLayoutGrid.h"
#include "Classes/FunctionPanes/FunctionPaneSubViewContainerView.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"

#include "Classes/Foundation/ButtonBar.h"
#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/NibCache.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"
#include "support/TestSupport.h"

#include <QLocale>
#include <QPointer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <memory>

namespace SubViewControllersTestCpp {

// A pane whose container-view style and sub-view defaults the tests choose.
class SVCPane : public BaseFunctionPaneController {
    Q_OBJECT
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QString nameForSavingPreferences() { return QStringLiteral("SVCPaneSettings"); }
    static QVariant classDefaultValueForKey(const QString& key)
    {
        if (key == QLatin1String("SVCPlainSubView_layoutGridPath")) return QStringLiteral("V0.5");
        return QVariant();
    }
    qint64 functionPaneContainerViewStyle() const override { return style; }
    qint64 style = 0;
};

// No nib, no buttons.
class SVCPlainSubView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    using BaseFunctionPaneContainerSubViewController::BaseFunctionPaneContainerSubViewController;
    static QString subViewDisplayNameForClass() { return QStringLiteral("Plain"); }
    QString subViewDisplayName() const override { return title.isNull() ? QStringLiteral("Plain") : title; }
    QString title;
};

// A content nib (a content view with a text field as first key view) and one button.
class SVCBarSubView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    using BaseFunctionPaneContainerSubViewController::BaseFunctionPaneContainerSubViewController;
    QString nibName() const override { return QStringLiteral("SVCBarSubView"); }
    void populateBottomButtonBar() override
    {
        bottomButtonBar()->addView(new ButtonBarButton(QImage(), QStringLiteral("Add"), QString(), nullptr, QString()),
                                   true, int(ButtonBarPositionLeft));
    }
};

// No header tab; records its custom drawing calls.
class SVCNoHeaderSubView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    using BaseFunctionPaneContainerSubViewController::BaseFunctionPaneContainerSubViewController;
    bool showHeaderTab() const override { return false; }
    void customDrawingForFunctionPaneSubViewContainerViewInRect(const QRectF& rect) override { drawnRects << rect; }
    QList<QRectF> drawnRects;
};

// Background mode chosen by the test.
class SVCModeSubView : public BaseFunctionPaneContainerSubViewController {
    Q_OBJECT
public:
    using BaseFunctionPaneContainerSubViewController::BaseFunctionPaneContainerSubViewController;
    qint64 backgroundMode() const override { return mode; }
    qint64 mode = 10;
};

class SVCSwitchingSubView : public BaseFunctionPaneContainerSubViewSwitchableContentController {
    Q_OBJECT
public:
    using BaseFunctionPaneContainerSubViewSwitchableContentController::BaseFunctionPaneContainerSubViewSwitchableContentController;
};

class SVCSwitchViewA : public BaseSwitchableContentView {
    Q_OBJECT
public:
    explicit SVCSwitchViewA(QObject* = nullptr) {}
    QString nibName() const override { return QStringLiteral("SVCSwitchView"); }
};

class SVCSwitchViewB : public SVCSwitchViewA {
    Q_OBJECT
public:
    explicit SVCSwitchViewB(QObject* parent = nullptr) : SVCSwitchViewA(parent) {}
};

template <class T>
class SwitchViewClass : public Platform::ClassObject {
public:
    using Platform::ClassObject::ClassObject;
    QObject* createQObject(QObject* parent) const override { return new T(parent); }
};

class SubViewControllersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& registry = Platform::ClassRegistry::shared();
        registerClassesFoundationClasses();
        registerBaseFunctionPaneControllerClass(registry);
        registry.registerClass<BaseFunctionPaneControllerClassOf<SVCPane>>(QStringLiteral("SVCPane"),
                                                                          QStringLiteral("BaseFunctionPaneController"));
        registerSubView<BaseFunctionPaneContainerSubViewController>("BaseFunctionPaneContainerSubViewController", "");
        registerSubView<SVCPlainSubView>("SVCPlainSubView");
        registerSubView<SVCBarSubView>("SVCBarSubView");
        registerSubView<SVCNoHeaderSubView>("SVCNoHeaderSubView");
        registerSubView<SVCModeSubView>("SVCModeSubView");
        registerSubView<SVCSwitchingSubView>("SVCSwitchingSubView");
        registry.registerClass<SwitchViewClass<SVCSwitchViewA>>(QStringLiteral("SVCSwitchViewA"),
                                                               QStringLiteral("BaseSwitchableContentView"));
        registry.registerClass<SwitchViewClass<SVCSwitchViewB>>(QStringLiteral("SVCSwitchViewB"),
                                                               QStringLiteral("SVCSwitchViewA"));
        registry.ensureClass(QStringLiteral("BaseSwitchableContentView"));

        Platform::Nib::registerNib(QStringLiteral("SVCBarSubView"), [](Platform::NibContext& context) {
            auto* content = context.make<Platform::View>(QRectF(0, 0, 100, 100));
            auto* field = context.make<Platform::View>(QRectF(5, 5, 50, 20));
            content->addSubview(field);
            field->setFocusPolicy(Qt::StrongFocus);
            context.addTopLevelObject(content);
            context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
            context.connectOutlet(context.owner(), QStringLiteral("firstKeyView"), field);
        });
        Platform::Nib::registerNib(QStringLiteral("SVCSwitchView"), [](Platform::NibContext& context) {
            auto* content = context.make<Platform::View>(QRectF(0, 0, 50, 50));
            context.addTopLevelObject(content);
            context.connectOutlet(context.owner(), QStringLiteral("contentView"), content);
        });
        BaseFunctionPaneContainerSubViewSwitchableContentController::registerNib();
        NibCache::removeAllNibs();

        context = std::make_unique<Platform::ManagedObjectContext>(std::make_shared<Platform::ManagedObjectModel>());
        description = FunctionPaneDescription::create(QStringLiteral("SVCPane"), context.get());
        pane = std::make_unique<SVCPane>(description.get());
        container = std::make_unique<FunctionPaneContainerView>(QRectF(0, 0, 600, 600));
        container->setFunctionPaneController(pane.get());
    }

    template <class T>
    void registerSubView(const char* name, const char* superclass = "BaseFunctionPaneContainerSubViewController")
    {
        Platform::ClassRegistry::shared().registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<T>>(
            QString::fromLatin1(name), QString::fromLatin1(superclass));
    }

    // A controller made by its class object, as the container view makes them.
    template <class T>
    std::unique_ptr<T> make(const char* name)
    {
        const auto* cls = Platform::ClassRegistry::shared().classNamed<BaseFunctionPaneContainerSubViewControllerClass>(
            QString::fromLatin1(name));
        EXPECT_NE(cls, nullptr);
        return std::unique_ptr<T>(static_cast<T*>(cls->createWithFunctionPaneContainerView(container.get())));
    }

    Platform::Event clickAt(FunctionPaneSubViewContainerView* view, const QPointF& pointInView)
    {
        return Platform::Event::mouseEvent(Platform::EventType::LeftMouseDown, view->convertPointToView(pointInView, nullptr),
                                           0, 0, view->QWidget::window(), 1);
    }

    std::unique_ptr<Platform::ManagedObjectContext> context;
    FunctionPaneDescriptionRef description;
    std::unique_ptr<SVCPane> pane;
    std::unique_ptr<FunctionPaneContainerView> container;
};

bool isTransparent(const QImage& image, const QPoint& point)
{
    return qAlpha(image.pixel(point)) == 0;
}

} // namespace SubViewControllersTestCpp

using namespace SubViewControllersTestCpp;

// ---------------------------------------------------------------------------
// Size texts and class defaults

TEST_F(SubViewControllersTest, SizeTextsUseTheShortestFormAndRejectNonSizes)
{
    EXPECT_EQ(SubViewFrameSizes::stringFromSize(QSizeF(100, 100)), QStringLiteral("{100, 100}"));
    EXPECT_EQ(SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, FLT_MAX)), QStringLiteral("{3.40282e+38, 3.40282e+38}"));
    EXPECT_EQ(SubViewFrameSizes::stringFromSize(QSizeF(0.5, 12.25)), QStringLiteral("{0.5, 12.25}"));

    struct Case {
        const char* text;
        bool ok;
        QSizeF size;
    };
    const Case cases[] = {
        {"{100, 200}", true, QSizeF(100, 200)},
        {" {1.5,2e3} ", true, QSizeF(1.5, 2000)},
        {"{3.40282e+38, 3.40282e+38}", true, QSizeF(3.40282e+38, 3.40282e+38)},
        {"{-4, .5}", true, QSizeF(-4, 0.5)},
        {"100, 200", false, QSizeF(0, 0)},
        {"{a, b}", false, QSizeF(0, 0)},
        {"{100}", false, QSizeF(0, 0)},
        {"", false, QSizeF(0, 0)},
    };
    for (const Case& c : cases) {
        bool ok = !c.ok;
        const QSizeF size = SubViewFrameSizes::sizeFromString(QString::fromLatin1(c.text), &ok);
        EXPECT_EQ(ok, c.ok) << c.text;
        EXPECT_EQ(size, c.size) << c.text;
    }
}

TEST_F(SubViewControllersTest, ClassDefaultsGiveOnlyTheFrameSizes)
{
    EXPECT_EQ(BaseFunctionPaneContainerSubViewController::classDefaultValueForKey("minFrameSize"), QVariant("{100, 100}"));
    EXPECT_EQ(BaseFunctionPaneContainerSubViewController::classDefaultValueForKey("maxFrameSize"),
              QVariant("{3.40282e+38, 3.40282e+38}"));
    EXPECT_FALSE(BaseFunctionPaneContainerSubViewController::classDefaultValueForKey("layoutGridPath").isValid());

    // A subclass inherits them through its class object, as the grid reads them.
    auto bar = make<SVCBarSubView>("SVCBarSubView");
    EXPECT_EQ(bar->valueForKey("minFrameSize"), QVariant("{100, 100}"));
    EXPECT_EQ(bar->valueForKey("maxFrameSize"), QVariant("{3.40282e+38, 3.40282e+38}"));
    EXPECT_EQ(bar->subViewDisplayName(), QStringLiteral("No Display Name set!"));
    EXPECT_EQ(bar->numberOfItemsForDisplayName(), -1);
    EXPECT_TRUE(bar->view()->formattedDisplayNumberString().isNull());
}

TEST_F(SubViewControllersTest, TheCountIsAnObservableBindableValueAndNoSetting)
{
    auto plain = make<SVCPlainSubView>("SVCPlainSubView");
    const QString key = QStringLiteral("numberOfItemsForDisplayName");
    EXPECT_EQ(plain->valueForKey(key), QVariant(-1));

    QList<QVariant> heard;
    QObject owner;
    plain->addObserver(&owner, key, Platform::KeyValueObservingOptionNew,
                       [&](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange& change) {
                           heard << change.newValue;
                       });
    plain->setNumberOfItemsForDisplayName(3);
    plain->setValueForKey(5, key);
    EXPECT_EQ(heard, (QList<QVariant>{3, 5}));
    EXPECT_EQ(plain->numberOfItemsForDisplayName(), 5);
    EXPECT_FALSE(Platform::UserDefaults::standardUserDefaults()
                     ->objectForKey(QStringLiteral("SVCPaneSettings_SVCPlainSubView_numberOfItemsForDisplayName"))
                     .isValid());

    // A list binds it to its controller's count.
    Platform::ArrayController list({QStringLiteral("Miller"), QStringLiteral("Baker")});
    ASSERT_TRUE(Platform::bind(plain.get(), key, &list, QStringLiteral("arrangedObjects.@count")));
    EXPECT_EQ(plain->numberOfItemsForDisplayName(), 2);
    list.addObject(QStringLiteral("Smith"));
    EXPECT_EQ(plain->numberOfItemsForDisplayName(), 3);
    EXPECT_EQ(plain->view()->formattedDisplayNumberString(), QStringLiteral("3"));
    Platform::unbind(plain.get(), key);
}

// ---------------------------------------------------------------------------
// Settings

TEST_F(SubViewControllersTest, SettingsLiveUnderPaneNameClassNameAndKeyWithThePaneClassAsFallback)
{
    auto plain = make<SVCPlainSubView>("SVCPlainSubView");
    const QString global = QStringLiteral("SVCPaneSettings_SVCPlainSubView_layoutGridPath");
    EXPECT_EQ(plain->globalKeyForKey("layoutGridPath"), global);

    // Nothing stored: the pane class's default for "<class>_<key>".
    EXPECT_EQ(plain->valueForKey("layoutGridPath"), QVariant("V0.5"));
    EXPECT_EQ(plain->defaultValueForKeyFromFunctionPane("layoutGridPath"), QVariant("V0.5"));
    EXPECT_FALSE(plain->valueForKey("noSuchSetting").isValid());
    // Another sub-view class gets no default meant for the plain one.
    auto bar = make<SVCBarSubView>("SVCBarSubView");
    EXPECT_FALSE(bar->valueForKey("layoutGridPath").isValid());

    plain->setValueForKey(QStringLiteral("H1"), "layoutGridPath");
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults()->objectForKey(global), QVariant("H1"));
    auto again = make<SVCPlainSubView>("SVCPlainSubView");
    EXPECT_EQ(again->valueForKey("layoutGridPath"), QVariant("H1"));
}

TEST_F(SubViewControllersTest, SavingTheLayoutGridPathStoresTheLeafsPath)
{
    auto first = make<SVCPlainSubView>("SVCPlainSubView");
    auto second = make<SVCBarSubView>("SVCBarSubView");
    auto split = Platform::make<FunctionPaneLayoutGridSplitNode>(container.get(), container.get(), true);
    auto leafA = Platform::make<FunctionPaneLayoutGridLeafNode>(split.get(), container.get());
    auto leafB = Platform::make<FunctionPaneLayoutGridLeafNode>(split.get(), container.get());
    split->setFirstSubNode(leafA);
    split->setSecondSubNode(leafB);
    leafA->addSubViewController(first.get());
    leafB->addSubViewController(second.get());

    second->saveLayoutGridPath();
    const QString expected = leafB->layoutGridPathForController(second.get());
    EXPECT_FALSE(expected.isEmpty());
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults()->objectForKey(
                  QStringLiteral("SVCPaneSettings_SVCBarSubView_layoutGridPath")),
              QVariant(expected));

    // Outside a leaf nothing is stored.
    auto loose = make<SVCNoHeaderSubView>("SVCNoHeaderSubView");
    loose->saveLayoutGridPath();
    EXPECT_FALSE(Platform::UserDefaults::standardUserDefaults()
                     ->objectForKey(QStringLiteral("SVCPaneSettings_SVCNoHeaderSubView_layoutGridPath"))
                     .isValid());
}

// ---------------------------------------------------------------------------
// Building, content rectangle, showing and hiding

TEST_F(SubViewControllersTest, ContentRectFollowsBarHeaderAndMargins)
{
    struct Case {
        const char* cls;
        qint64 style;
        QRectF content;
    };
    // A 300 by 200 wrapper with a 23-point header tab.
    const Case cases[] = {
        {"SVCPlainSubView", 0, QRectF(0, 0, 300, 177)},
        {"SVCBarSubView", 0, QRectF(0, 20, 300, 157)},
        {"SVCNoHeaderSubView", 0, QRectF(0, 0, 300, 200)},
        {"SVCPlainSubView", 1, QRectF(6, 6, 288, 165)},
        {"SVCBarSubView", 1, QRectF(6, 26, 288, 145)},
    };
    for (const Case& c : cases) {
        pane->style = c.style;
        const auto* cls = Platform::ClassRegistry::shared().classNamed<BaseFunctionPaneContainerSubViewControllerClass>(
            QString::fromLatin1(c.cls));
        std::unique_ptr<BaseFunctionPaneContainerSubViewController> controller(
            cls->createWithFunctionPaneContainerView(container.get()));
        EXPECT_EQ(controller->containerFrame(), QRectF(0, 0, 1000, 500)) << c.cls;
        controller->setContainerFrame(QRectF(0, 0, 300, 200));
        EXPECT_EQ(controller->contentRect(), c.content) << c.cls << " style " << c.style;
        EXPECT_EQ(controller->marginsForContent(), c.style ? 6 : 0);
    }
}

TEST_F(SubViewControllersTest, BarIsKeptOnlyWithItemsAndLiesBelowTheContent)
{
    auto plain = make<SVCPlainSubView>("SVCPlainSubView");
    EXPECT_EQ(plain->bottomButtonBar(), nullptr);
    EXPECT_EQ(plain->contentView(), nullptr); // no nib: empty content area

    auto bar = make<SVCBarSubView>("SVCBarSubView");
    ASSERT_NE(bar->bottomButtonBar(), nullptr);
    EXPECT_EQ(bar->bottomButtonBar()->autoresizingMask(), 34u);
    EXPECT_FALSE(bar->bottomButtonBar()->drawBlackLineAtBottom());
    EXPECT_EQ(bar->view()->controller(), bar.get());

    bar->setContainerFrame(QRectF(0, 0, 300, 200));
    bar->hideContentView(false, true, false);
    EXPECT_EQ(bar->bottomButtonBar()->superview(), bar->view());
    EXPECT_EQ(bar->bottomButtonBar()->frame(), QRectF(0, 0, 300, 20));
    EXPECT_EQ(bar->contentView()->frame(), QRectF(0, 20, 300, 157));
}

TEST_F(SubViewControllersTest, ShowingOrHidingTwiceChangesNothingTheSecondTime)
{
    auto other = make<SVCPlainSubView>("SVCPlainSubView");
    auto bar = make<SVCBarSubView>("SVCBarSubView");
    container->addSubview(bar->view());
    container->addSubview(other->view());
    bar->setContainerFrame(QRectF(0, 0, 300, 200));
    Platform::View* content = bar->contentView();
    ASSERT_NE(content, nullptr);

    bar->hideContentView(false, true, false);
    EXPECT_EQ(container->subviews().last(), bar->view()); // ordered in front
    EXPECT_EQ(content->superview(), bar->view());
    const qsizetype placed = bar->view()->subviews().size();
    EXPECT_EQ(placed, 2);

    // Placed content keeps its frame.
    content->setFrame(QRectF(1, 2, 30, 40));
    bar->hideContentView(false, false, false);
    EXPECT_EQ(bar->view()->subviews().size(), placed);
    EXPECT_EQ(content->frame(), QRectF(1, 2, 30, 40));

    bar->hideContentView(true, false, false);
    bar->hideContentView(true, false, false);
    EXPECT_EQ(content->superview(), nullptr);
    EXPECT_EQ(bar->bottomButtonBar()->superview(), nullptr);
    EXPECT_TRUE(bar->view()->subviews().isEmpty());
    EXPECT_EQ(container->subviews().last(), bar->view()); // no order change asked for

    // Shown again: laid out anew in the content rectangle.
    bar->hideContentView(false, false, false);
    EXPECT_EQ(content->frame(), QRectF(0, 20, 300, 157));
}

TEST_F(SubViewControllersTest, InAWindowTheFrontSubViewTakesFocusAndKeyChangesRedraw)
{
    auto bar = make<SVCBarSubView>("SVCBarSubView");
    Platform::Window window(QSizeF(400, 300));
    auto* content = new Platform::View(QRectF(0, 0, 400, 300));
    window.setContentView(content);
    content->addSubview(bar->view());
    bar->setContainerFrame(QRectF(0, 0, 300, 200));
    window.makeKeyAndOrderFront();

    bar->hideContentView(false, true, true);
    ASSERT_NE(bar->firstKeyView(), nullptr);
    EXPECT_EQ(window.firstResponder(), bar->firstKeyView());

    bar->view()->displayIfNeeded();
    ASSERT_FALSE(bar->view()->needsDisplay());
    Platform::Window other(QSizeF(100, 100));
    other.makeKeyAndOrderFront(); // this view's window resigns key
    EXPECT_TRUE(bar->view()->needsDisplay());
    bar->view()->displayIfNeeded();
    other.orderOut();
    window.makeKeyAndOrderFront();
    EXPECT_TRUE(bar->view()->needsDisplay());
}

// ---------------------------------------------------------------------------
// Key-view ordering

TEST_F(SubViewControllersTest, OrderingIsTopToBottomThenLeftToRightAndFrontTabFirst)
{
    auto a = make<SVCPlainSubView>("SVCPlainSubView");
    auto b = make<SVCPlainSubView>("SVCPlainSubView");
    auto c = make<SVCPlainSubView>("SVCPlainSubView");
    a->setContainerFrame(QRectF(0, 0, 200, 300));
    b->setContainerFrame(QRectF(200, 0, 200, 300));
    c->setContainerFrame(QRectF(0, 300, 400, 300));

    QList<BaseFunctionPaneContainerSubViewController*> order{c.get(), b.get(), a.get()};
    std::sort(order.begin(), order.end(), [](auto* x, auto* y) { return x->compareViewOrdering(y) < 0; });
    EXPECT_EQ(order, (QList<BaseFunctionPaneContainerSubViewController*>{a.get(), b.get(), c.get()}));
    EXPECT_EQ(a->compareViewOrdering(a.get()), 0);

    // Two tabs of one leaf: the front one first, whatever the frames say.
    auto leaf = Platform::make<FunctionPaneLayoutGridLeafNode>(container.get(), container.get());
    leaf->addSubViewController(b.get());
    leaf->addSubViewController(c.get());
    leaf->makeFrontmostController(c.get());
    EXPECT_LT(c->compareViewOrdering(b.get()), 0);
    EXPECT_GT(b->compareViewOrdering(c.get()), 0);
    leaf->makeFrontmostController(b.get());
    EXPECT_LT(b->compareViewOrdering(c.get()), 0);
}

// ---------------------------------------------------------------------------
// The wrapper view: tabs, clicks, badge, drawing

class SubViewTabsTest : public SubViewControllersTest {
protected:
    void SetUp() override
    {
        SubViewControllersTest::SetUp();
        for (int i = 0; i < 3; ++i) tabs.push_back(make<SVCPlainSubView>("SVCPlainSubView"));
        leaf = Platform::make<FunctionPaneLayoutGridLeafNode>(container.get(), container.get());
        for (auto& tab : tabs) {
            container->addSubview(tab->view());
            leaf->addSubViewController(tab.get());
            tab->setContainerFrame(QRectF(0, 0, 300, 200));
        }
        leaf->makeFrontmostController(tabs[0].get());
    }
    std::vector<std::unique_ptr<SVCPlainSubView>> tabs;
    Platform::Ref<FunctionPaneLayoutGridLeafNode> leaf;
};

TEST_F(SubViewTabsTest, HeaderTabsDivideTheWidthInsideTheMargins)
{
    for (qint64 style : {0, 1}) {
        pane->style = style;
        const qreal m = style ? 6 : 0;
        const qreal width = style ? 96 : 100;
        for (int i = 0; i < 3; ++i) {
            FunctionPaneSubViewContainerView* view = tabs[i]->view();
            const QRectF tab(m + i * width, 200 - 23 - m, width, 23);
            EXPECT_EQ(view->rectForTopBarWithStyle(style), tab) << i << " style " << style;
            EXPECT_EQ(view->clickableRectForTopBarWithStyle(style), tab);
            EXPECT_EQ(view->rectForCloseButtonWithStyle(style), QRectF(tab.x() + 24, tab.y() + 7, 13, 13));
            EXPECT_TRUE(view->isTabbed());
        }
        FunctionPaneSubViewContainerView* view = tabs[0]->view();
        EXPECT_EQ(view->rectForContentWithStyle(style), QRectF(m, m, 300 - 2 * m, 200 - 2 * m - 23));
        EXPECT_EQ(view->rectForResizeWithStyle(style), QRectF(300 - 12 - m, m, 12, 12));
        EXPECT_EQ(view->rectForBottomBarWithStyle(style), QRectF(m, m, 300 - 2 * m, 20));
    }
    pane->style = 0;
    // A third of 100 points rounds outwards: floor of the start, ceil of the width.
    for (auto& tab : tabs) tab->setContainerFrame(QRectF(0, 0, 100, 150));
    EXPECT_EQ(tabs[1]->view()->rectForTopBarWithStyle(0), QRectF(33, 127, 34, 23));

    // A sub-view outside any leaf is its own single tab.
    auto loose = make<SVCPlainSubView>("SVCPlainSubView");
    loose->setContainerFrame(QRectF(0, 0, 300, 200));
    EXPECT_EQ(loose->view()->rectForTopBarWithStyle(0), QRectF(0, 177, 300, 23));
    EXPECT_FALSE(loose->view()->isTabbed());
}

TEST_F(SubViewTabsTest, ClickOnABackTabsHeaderBringsItToFrontAndAClickInTheContentDoesNot)
{
    FunctionPaneSubViewContainerView* front = tabs[0]->view();
    // Only the front view gets clicks; the middle tab's header is not its own.
    front->mouseDown(clickAt(front, QPointF(150, 190)));
    EXPECT_EQ(leaf->frontmostController(), tabs[1].get());
    EXPECT_EQ(container->subviews().last(), tabs[1]->view());

    tabs[1]->view()->mouseDown(clickAt(tabs[1]->view(), QPointF(150, 50)));
    EXPECT_EQ(leaf->frontmostController(), tabs[1].get());

    // A click on the front view's own tab keeps it; a redirect outside any
    // header does nothing.
    tabs[1]->view()->mouseDown(clickAt(tabs[1]->view(), QPointF(120, 180)));
    EXPECT_EQ(leaf->frontmostController(), tabs[1].get());
    tabs[2]->view()->mouseDown(clickAt(tabs[2]->view(), QPointF(150, 50)), true);
    EXPECT_EQ(leaf->frontmostController(), tabs[1].get());
    tabs[2]->view()->mouseDown(clickAt(tabs[2]->view(), QPointF(250, 190)), true);
    EXPECT_EQ(leaf->frontmostController(), tabs[2].get());
}

TEST_F(SubViewTabsTest, BadgeShowsTheCountWithGroupingSeparators)
{
    FunctionPaneSubViewContainerView* view = tabs[0]->view();
    EXPECT_TRUE(view->formattedDisplayNumberString().isNull());
    view->displayIfNeeded();

    tabs[0]->setNumberOfItemsForDisplayName(1234567);
    EXPECT_TRUE(view->needsDisplay()); // the header is redrawn
    QLocale locale;
    const QString separator = locale.groupSeparator();
    EXPECT_EQ(view->formattedDisplayNumberString(), QStringLiteral("1") + separator + QStringLiteral("234") + separator + QStringLiteral("567"));
    tabs[0]->setNumberOfItemsForDisplayName(0);
    EXPECT_EQ(view->formattedDisplayNumberString(), QStringLiteral("0"));
    tabs[0]->setNumberOfItemsForDisplayName(-1);
    EXPECT_TRUE(view->formattedDisplayNumberString().isNull());
}

TEST_F(SubViewControllersTest, WithoutHeaderTabContentStartsAtTheTopMarginAndCustomDrawingStillRuns)
{
    auto controller = make<SVCNoHeaderSubView>("SVCNoHeaderSubView");
    controller->setContainerFrame(QRectF(0, 0, 300, 200));
    FunctionPaneSubViewContainerView* view = controller->view();
    EXPECT_EQ(view->rectForContentWithStyle(0), QRectF(0, 0, 300, 200));

    const QImage image = view->cacheDisplayInRect(view->bounds());
    ASSERT_EQ(controller->drawnRects.size(), 1);
    EXPECT_EQ(controller->drawnRects.first(), view->rectForTopBarWithStyle(0));
    EXPECT_EQ(controller->drawnRects.first(), QRectF(0, 177, 300, 23));
    // No header drawn: the top is the white background too.
    EXPECT_EQ(image.pixelColor(150, 5), QColor(Qt::white));
}

TEST_F(SubViewTabsTest, BackgroundByModeOnlyForTheFrontTab)
{
    struct Case {
        qint64 mode;
        bool front;
        bool painted;
    };
    const Case cases[] = {{10, true, true}, {11, true, true}, {20, true, true}, {21, true, true},
                          {99, true, true}, {0, true, false},  {10, false, false}};
    auto leafOf = Platform::make<FunctionPaneLayoutGridLeafNode>(container.get(), container.get());
    auto controller = make<SVCModeSubView>("SVCModeSubView");
    auto behind = make<SVCModeSubView>("SVCModeSubView");
    leafOf->addSubViewController(controller.get());
    leafOf->addSubViewController(behind.get());
    controller->setContainerFrame(QRectF(0, 0, 300, 200));
    for (const Case& c : cases) {
        controller->mode = c.mode;
        leafOf->makeFrontmostController(c.front ? controller.get() : behind.get());
        const QImage image = controller->view()->cacheDisplayInRect(controller->view()->bounds());
        // Qt's rows run down: row 100 is the middle of the content.
        EXPECT_EQ(!isTransparent(image, QPoint(150, 100)), c.painted) << "mode " << c.mode << " front " << c.front;
        // The header is drawn in every mode, front or not.
        EXPECT_FALSE(isTransparent(image, QPoint(5, 10))) << "mode " << c.mode;
    }
}

TEST_F(SubViewControllersTest, UnknownContainerViewStyleLogsAndDrawsNothing)
{
    auto controller = make<SVCPlainSubView>("SVCPlainSubView");
    controller->setContainerFrame(QRectF(0, 0, 300, 200));
    pane->style = 2;
    const QImage image = controller->view()->cacheDisplayInRect(controller->view()->bounds());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Unknown Function Pane Container View Style")));
    for (const QPoint& p : {QPoint(150, 100), QPoint(150, 10), QPoint(2, 198)}) EXPECT_TRUE(isTransparent(image, p));
}

TEST_F(SubViewControllersTest, CloseButtonAsksTheContainerToCloseThisClass)
{
    container->openFunctionPaneWithName(QStringLiteral("SVCPlainSubView"), true);
    ASSERT_TRUE(container->isFunctionPaneWithNameOpen(QStringLiteral("SVCPlainSubView")));
    BaseFunctionPaneContainerSubViewController* controller =
        container->functionPaneSubViewControllerWithName(QStringLiteral("SVCPlainSubView"));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->functionPane(), pane.get());
    EXPECT_EQ(controller->functionPaneDescription(), description.get());
    EXPECT_EQ(controller->managedObjectContext(), context.get());

    controller->closeButton(nullptr);
    EXPECT_FALSE(container->isFunctionPaneWithNameOpen(QStringLiteral("SVCPlainSubView")));
    EXPECT_EQ(container->functionPaneSubViewControllerWithName(QStringLiteral("SVCPlainSubView")), nullptr);
}

// ---------------------------------------------------------------------------
// Switchable content

TEST_F(SubViewControllersTest, SwitchableContentKeepsOneViewAtATimeAndSpinsCentred)
{
    auto controller = make<SVCSwitchingSubView>("SVCSwitchingSubView");
    Platform::View* content = controller->contentView();
    ASSERT_NE(content, nullptr);
    content->setFrame(QRectF(0, 0, 401, 301));

    controller->instantiateContentViewWithClassName(QStringLiteral("SVCSwitchViewB"), QVariant(42));
    QPointer<BaseSwitchableContentView> first = controller->currentContentView();
    ASSERT_NE(first.data(), nullptr);
    EXPECT_EQ(first->superview(), content);
    EXPECT_EQ(first->hostSubViewController(), controller.get());
    EXPECT_EQ(first->userInfo(), QVariant(42));
    EXPECT_TRUE(controller->isCurrentContentViewKindOfClassString(QStringLiteral("SVCSwitchViewB")));
    EXPECT_TRUE(controller->isCurrentContentViewKindOfClassString(QStringLiteral("SVCSwitchViewA")));
    EXPECT_TRUE(controller->isCurrentContentViewKindOfClassString(QStringLiteral("BaseSwitchableContentView")));
    EXPECT_FALSE(controller->isCurrentContentViewKindOfClassString(QStringLiteral("SVCPlainSubView")));

    controller->instantiateContentViewWithClassName(QStringLiteral("SVCSwitchViewA"), QVariant());
    EXPECT_TRUE(first.isNull()); // the previous one is gone
    EXPECT_FALSE(controller->isCurrentContentViewKindOfClassString(QStringLiteral("SVCSwitchViewB")));

    // A name that names no view class still removes the current view.
    QPointer<BaseSwitchableContentView> second = controller->currentContentView();
    controller->instantiateContentViewWithClassName(QStringLiteral("SVCNoSuchView"), QVariant());
    EXPECT_EQ(controller->currentContentView(), nullptr);
    EXPECT_TRUE(second.isNull());
    controller->instantiateContentViewWithClassName(QStringLiteral("SVCPlainSubView"), QVariant());
    EXPECT_EQ(controller->currentContentView(), nullptr);
    EXPECT_FALSE(controller->isCurrentContentViewKindOfClassString(QStringLiteral("SVCSwitchViewA")));

    controller->displayLoadingIndicator();
    QPointer<PathPaneContainerProgressIndicator> spinner = controller->loadingIndicator();
    ASSERT_NE(spinner.data(), nullptr);
    EXPECT_EQ(spinner->frame(), QRectF(185, 135, 32, 32)); // 184.5 and 134.5 rounded up
    EXPECT_EQ(spinner->autoresizingMask(), 45u);
    EXPECT_EQ(spinner->superview(), content);
    EXPECT_TRUE(spinner->isAnimating());
    controller->displayLoadingIndicator();
    EXPECT_EQ(controller->loadingIndicator(), spinner.data());
    controller->removeLoadingIndicator();
    EXPECT_TRUE(spinner.isNull());
    controller->removeLoadingIndicator();
}

#include "SubViewControllersTest.moc"

// The edit-sheet backgrounds fill the content area down to its bottom edge,
// not a strip shifted up by the header.
TEST_F(SubViewTabsTest, EditSheetBackgroundsCoverTheWholeContentArea)
{
    auto controller = make<SVCModeSubView>("SVCModeSubView");
    controller->setContainerFrame(QRectF(0, 0, 300, 200));
    for (qint64 mode : {20, 21}) {
        controller->mode = mode;
        const QImage image = controller->view()->cacheDisplayInRect(controller->view()->bounds());
        // Qt's rows run down: row 196 lies in the content's lowest strip.
        const QColor low = image.pixelColor(150, 196);
        const QColor above = image.pixelColor(150, 160);
        EXPECT_NE(low, QColor(Qt::white)) << "mode " << mode;
        EXPECT_LE(std::abs(low.red() - above.red()) + std::abs(low.blue() - above.blue()), 24) << "mode " << mode;
    }
}
