/*
 * Tests a layout tree in which split nodes divide a rectangle at a divider and leaf nodes stack
 * sub-view controllers as tabs. The tests build a tree from path strings or by hand, lay it out
 * from the root, and compare a compact text of the tree, the wrapper frames or the node rectangles
 * with worked values. A fake container owns the root and records redraw requests, while the
 * fixture owns the controllers, to which the leaves only refer. Layout has to come before whatever
 * reads rectangles: hit testing, dragging, drawing and the choice of the largest leaf. Operations
 * that split or collapse at the top replace the root, so it is fetched anew after them.
 */
#include "Classes/FunctionPanes/FunctionPaneLayoutGrid.h"

#include "Classes/FunctionPanes/BaseFunctionPaneContainerSubViewController.h"
#include "Classes/FunctionPanes/FunctionPaneSubViewContainerView.h"
#include "Classes/FunctionPanes/NibLoadingPaneController.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/View.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <memory>
#include <vector>

using namespace Platform;

using LGBase = FunctionPaneLayoutGridBaseNode;
using LGLeaf = FunctionPaneLayoutGridLeafNode;
using LGSplit = FunctionPaneLayoutGridSplitNode;

// ---------------------------------------------------------------------------
// Fixtures

// A container view reduced to what the grid asks of it.
class LGFakeContainer : public FunctionPaneLayoutGridContainer {
public:
    // The first argument is the host node and the second the container. For the root they are the
    // same object, so a root that is split or collapsed asks the container to exchange it, just as
    // a deeper node asks its split.
    LGFakeContainer() { root = make<LGLeaf>(this, this); }
    LGBase* layoutGridRootNode() const override { return root.get(); }
    qint64 functionPaneContainerViewStyle() const override { return style; }
    void setNeedsDisplayInRect(const QRectF& rect) override { dirtyRects.append(rect); }
    // Answers false and changes nothing unless oldNode is the present root. Assigning root
    // releases the container's hold on the old node, so a caller that still needs that node must
    // keep a Ref of its own. The new root is told its host here; a null node just leaves the
    // container without a tree.
    bool exchangeLayoutGridNode(LGBase* oldNode, LGBase* newNode) override
    {
        if (oldNode != root.get()) return false;
        root = newNode;
        if (newNode) newNode->setHostNode(this);
        return true;
    }

    // The strong reference that keeps the tree alive. Setting it to null destroys the tree, apart
    // from nodes that a test holds in a Ref.
    Ref<LGBase> root;
    // With 0 a split leaves a 1-point gap and draws its divider. The tests use 3 to see the gap
    // vanish and 1 to see the divider left undrawn.
    qint64 style = 0;
    // Grows with each redraw request, in call order, so tests clear it just before the action they
    // measure.
    QList<QRectF> dirtyRects;
};

// A sub-view whose size settings the test sets (a key mapped to an invalid
// value reads as missing); every other key is answered as usual.
class LGSub : public BaseFunctionPaneContainerSubViewController {
public:
    using BaseFunctionPaneContainerSubViewController::BaseFunctionPaneContainerSubViewController;
    // The check is for the key, not for a valid value. An entry holding an invalid QVariant
    // therefore hides the class default, whereas having no entry lets the default through; the
    // size tests need both situations.
    QVariant valueForKey(const QString& key) const override
    {
        if (sizes.contains(key)) return sizes.value(key);
        return BaseFunctionPaneContainerSubViewController::valueForKey(key);
    }
    // May be changed after the controller has joined a leaf: the nodes ask for the sizes again at
    // the next query or layout.
    QVariantMap sizes;
};
// Four separate classes rather than four instances of one, because the tree text, named() and the
// lookup by name tell controllers apart by class name.
class LGSubA : public LGSub { using LGSub::LGSub; };
class LGSubB : public LGSub { using LGSub::LGSub; };
class LGSubC : public LGSub { using LGSub::LGSub; };
class LGSubD : public LGSub { using LGSub::LGSub; };

class FunctionPaneLayoutGridTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SetUp runs before each test while the registry is shared, so the same registrations are
        // repeated. The common base class is registered ahead of the four test classes that name
        // it as their superclass.
        ClassRegistry& registry = ClassRegistry::shared();
        registerPaneControllerClasses(registry);
        registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<BaseFunctionPaneContainerSubViewController>>(
            QStringLiteral("BaseFunctionPaneContainerSubViewController"), QStringLiteral("PreferenceSavingPaneController"));
        registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<LGSubA>>(
            QStringLiteral("LGSubA"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
        registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<LGSubB>>(
            QStringLiteral("LGSubB"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
        registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<LGSubC>>(
            QStringLiteral("LGSubC"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
        registry.registerClass<BaseFunctionPaneContainerSubViewControllerClassOf<LGSubD>>(
            QStringLiteral("LGSubD"), QStringLiteral("BaseFunctionPaneContainerSubViewController"));
    }
    void TearDown() override
    {
        container.reset(); // the grid goes before the controllers, as in the container view
        controllers.clear();
    }

    // A fresh controller of class A...D with minimum and maximum size texts
    // (a null text: the class default).
    LGSub* make(char which, const QString& minSize = QStringLiteral("{10, 10}"), const QString& maxSize = QString())
    {
        // Any letter other than A, B or C gives a D. Only a null text leaves a size unset; since
        // the minimum has a default argument of 10 by 10, a test wanting the class default must
        // pass a null text for it.
        LGSub* c = nullptr;
        switch (which) {
        case 'A': c = new LGSubA(); break;
        case 'B': c = new LGSubB(); break;
        case 'C': c = new LGSubC(); break;
        default: c = new LGSubD(); break;
        }
        c->initWithFunctionPaneContainerView(nullptr);
        if (!minSize.isNull()) c->sizes.insert(QStringLiteral("minFrameSize"), minSize);
        if (!maxSize.isNull()) c->sizes.insert(QStringLiteral("maxFrameSize"), maxSize);
        // The fixture takes ownership here. The returned pointer is good until the entry is
        // erased, popped or cleared.
        controllers.emplace_back(c);
        return c;
    }
    LGSub* named(char which)
    {
        // Finds the first controller made with that letter, or null if there is none. A second one
        // of the same letter would stay hidden behind the first.
        const QString name = QStringLiteral("LGSub") + QLatin1Char(which);
        for (const auto& c : controllers)
            if (c->className() == name) return c.get();
        return nullptr;
    }

    LGFakeContainer& grid() { return *container; }
    // A borrowed pointer to whatever is the root at this moment. Placing, splitting or collapsing
    // can put another node there, so it should not be kept across such calls.
    LGBase* root() { return container->root.get(); }
    // With allowEmpty a path may split leaves on its way and leave some of them empty. Without it
    // the walk stops at the leaf it has reached and stacks the controller there.
    void place(LGSub* c, const QString& path, bool allowEmpty = true)
    {
        FunctionPaneLayoutGrid::placeSubViewController(container.get(), path, allowEmpty, c);
    }
    void layout(const QRectF& r = QRectF(0, 0, 1000, 500)) { root()->updateFrameWithRect(r); }

    // A compact text of a tree: V0.8{(A),H0.5{(B),(C* D)}}; a tabbed leaf marks its front tab.
    static QString dump(LGBase* node)
    {
        // Works down recursively, first sub-node before second. A missing sub-node prints as nil,
        // so half-built splits can be shown too.
        if (!node) return QStringLiteral("nil");
        if (auto* leaf = dynamic_cast<LGLeaf*>(node)) {
            QStringList names;
            const auto list = leaf->subViewControllers();
            for (BaseFunctionPaneContainerSubViewController* c : list) {
                // Drops the five letters of "LGSub" and keeps the one that tells the classes
                // apart.
                QString name = c->className().mid(5);
                // The star is left out for a lone tab, so this text cannot show whether a single
                // controller is really the front one.
                if (list.size() > 1 && leaf->frontmostController() == c) name += QLatin1Char('*');
                names.append(name);
            }
            return QLatin1Char('(') + names.join(QLatin1Char(' ')) + QLatin1Char(')');
        }
        // The cast is unchecked: whatever is not a leaf is taken to be a split. A third kind of
        // node would need its own branch above.
        auto* split = static_cast<LGSplit*>(node);
        return (split->isVertical() ? QStringLiteral("V") : QStringLiteral("H"))
            + FunctionPaneLayoutGrid::fractionText(split->dividerPosition()) + QLatin1Char('{')
            + dump(split->firstSubNode()) + QLatin1Char(',') + dump(split->secondSubNode()) + QLatin1Char('}');
    }
    // Every sub-view's wrapper frame, in the order A, B, C, D.
    QString frames()
    {
        // Letters with no controller are skipped. As the order is by letter and not by placement,
        // cases that differ only in the order of adding can share one expected text.
        QStringList parts;
        for (char which : {'A', 'B', 'C', 'D'}) {
            if (LGSub* c = named(which)) {
                const QRectF f = c->containerFrame();
                parts.append(QStringLiteral("%1=%2,%3,%4,%5").arg(QChar(which)).arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height()));
            }
        }
        return parts.join(QLatin1Char(' '));
    }

    // Members are destroyed in reverse order, which would end the controllers before this grid.
    // TearDown resets it by hand to get the opposite order.
    std::unique_ptr<LGFakeContainer> container = std::make_unique<LGFakeContainer>();
    std::vector<std::unique_ptr<LGSub>> controllers;
};

// ---------------------------------------------------------------------------
// Placing by path

TEST_F(FunctionPaneLayoutGridTest, PathsPlaceSubViewsIntoAFreshGrid)
{
    struct Case {
        const char* name;
        QList<QPair<char, QString>> placements; // in the order added
        bool allowEmpty;
        QString tree;   // after placing, before collapsing
        QString frames; // after collapsing empty leaves and a layout in 1000 x 500
    };
    // A component reads side;fraction;orientation with an optional fourth field for the front
    // mark, and "/" leads one level down. L is the first sub-node and R the second; V sets the two
    // side by side and H one above the other. A one-field component gives just the side.
    const QString a = QStringLiteral("L;0.8;V");
    const QString b = QStringLiteral("R/L;0.5;H");
    const QString c = QStringLiteral("R/R;0.5;H");
    // With the left column's path first the root split is the vertical one
    // that path names; with a right-hand path first the root split is made by
    // its one-field "R", which is horizontal, and stays so.
    const QString column = QStringLiteral("V0.8{(A),H0.5{(B),(C)}}");
    // Across, (1000 - 1) x 0.8 = 799.2 gives A 799 points, the gap takes one and the right column
    // starts at 800. Down that column 500 x 0.5 gives B 250 points, and C gets the 249 left after
    // the gap.
    const QString columnFrames = QStringLiteral("A=0,0,799,500 B=800,0,200,250 C=800,251,200,249");
    // The later "L;0.8;V" still moves the divider of the existing root split from 0.5 to 0.8; only
    // its orientation is ignored.
    const QString rows = QStringLiteral("H0.8{(A),H0.5{(B),(C)}}");
    const QString rowFrames = QStringLiteral("A=0,0,1000,400 B=0,401,1000,50 C=0,452,1000,49");
    // Where a fraction reads as 0, as "0" and "abc" do, a new split keeps its one half. In the
    // default placement case nothing has been laid out, so all rectangles are empty: the tie goes
    // to the first leaf, an empty rectangle counts as square and splits horizontally, and C
    // therefore ends up beside A rather than B.
    const QList<Case> cases = {
        {"A B C", {{'A', a}, {'B', b}, {'C', c}}, true, column, columnFrames},
        {"A C B", {{'A', a}, {'C', c}, {'B', b}}, true, column, columnFrames},
        {"B A C", {{'B', b}, {'A', a}, {'C', c}}, true, rows, rowFrames},
        {"B C A", {{'B', b}, {'C', c}, {'A', a}}, true, rows, rowFrames},
        {"C A B", {{'C', c}, {'A', a}, {'B', b}}, true, rows, rowFrames},
        {"C B A", {{'C', c}, {'B', b}, {'A', a}}, true, rows, rowFrames},
        {"upper fifth, rest below", {{'A', QStringLiteral("L;0.2;H")}, {'B', QStringLiteral("R")}}, true,
         QStringLiteral("H0.2{(A),(B)}"), QStringLiteral("A=0,0,1000,100 B=0,101,1000,399")},
        {"R alone leaves an empty upper leaf", {{'A', QStringLiteral("R")}}, true, QStringLiteral("H0.5{(),(A)}"),
         QStringLiteral("A=0,0,1000,500")},
        {"two-field component skipped", {{'A', QStringLiteral("L;0.5/R;0.3;V")}}, true,
         QStringLiteral("V0.3{(),(A)}"), QStringLiteral("A=0,0,1000,500")},
        {"five-field component skipped", {{'A', QStringLiteral("L;0.5;H;F;X/L;0.25;V")}}, true,
         QStringLiteral("V0.25{(A),()}"), QStringLiteral("A=0,0,1000,500")},
        {"fraction 0 keeps one half", {{'A', QStringLiteral("L;0;V")}, {'B', QStringLiteral("R")}}, true,
         QStringLiteral("V0.5{(A),(B)}"), QStringLiteral("A=0,0,500,500 B=501,0,500,500")},
        {"fraction not a number", {{'A', QStringLiteral("L;abc;H")}, {'B', QStringLiteral("R")}}, true,
         QStringLiteral("H0.5{(A),(B)}"), QStringLiteral("A=0,0,1000,250 B=0,251,1000,249")},
        {"leading number read", {{'A', QStringLiteral("L; .25xyz;V")}, {'B', QStringLiteral("R")}}, true,
         QStringLiteral("V0.25{(A),(B)}"), QStringLiteral("A=0,0,250,500 B=251,0,749,500")},
        {"front mark stacks in front", {{'A', QStringLiteral("L;0.5;V")}, {'B', QStringLiteral("R;0.5;V")},
                                         {'C', QStringLiteral("R;0.5;V;F")}}, true,
         QStringLiteral("V0.5{(A),(B C*)}"), QStringLiteral("A=0,0,500,500 B=501,0,500,500 C=501,0,500,500")},
        {"other front mark goes behind", {{'A', QStringLiteral("L;0.5;V")}, {'B', QStringLiteral("R;0.5;V")},
                                           {'C', QStringLiteral("R;0.5;V;X")}}, true,
         QStringLiteral("V0.5{(A),(B* C)}"), QStringLiteral("A=0,0,500,500 B=501,0,500,500 C=501,0,500,500")},
        {"no empty splits: stacks into the root leaf", {{'A', QStringLiteral("L;0.2;H")}, {'B', QStringLiteral("R/L;0.5;V")}},
         false, QStringLiteral("(A* B)"), QStringLiteral("A=0,0,1000,500 B=0,0,1000,500")},
        {"default placement before any layout",
         {{'A', QString()}, {'B', QString()}, {'C', QString()}}, true,
         QStringLiteral("H0.5{H0.5{(A),(C)},(B)}"), QStringLiteral("A=0,0,1000,125 B=0,251,1000,249 C=0,126,1000,124")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The old grid is replaced before the controllers are cleared, keeping the order used in
        // TearDown.
        container = std::make_unique<LGFakeContainer>();
        controllers.clear();
        for (const auto& [which, path] : test.placements) place(make(which), path, test.allowEmpty);
        EXPECT_EQ(dump(root()), test.tree);
        // Collapsing comes before the layout because an empty leaf would otherwise take its share
        // of the space. "R" alone gives H0.5{(),(A)}, yet A is expected to fill the whole 1000 by
        // 500.
        FunctionPaneLayoutGrid::collapseEmptySplitsForNode(root());
        layout();
        EXPECT_EQ(frames(), test.frames);
        // The link has to agree in both directions: the search down from the root and the
        // controller's own pointer to its leaf must give the same node.
        for (const auto& controller : controllers)
            EXPECT_EQ(root()->findLeafNodeWithSubViewController(controller.get()), controller->layoutGridLeafNode());
    }
}

TEST_F(FunctionPaneLayoutGridTest, InvalidComponentsAreLoggedAndSkipped)
{
    // The path splits into "L;0.5", "R;0.3;V", an empty text and "L;0.5;H;F;X". Two and five
    // fields are invalid, so only the middle two act. A bad component does not stop the walk; the
    // next one applies at the node reached so far.
    place(make('A'), QStringLiteral("L;0.5/R;0.3;V//L;0.5;H;F;X"));
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Invalid Path found: L;0.5")));
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Invalid Path found: L;0.5;H;F;X")));
    // The empty component is a one-field "second sub-node".
    EXPECT_EQ(dump(root()), QStringLiteral("V0.3{(),H0.5{(),(A)}}"));
}

TEST_F(FunctionPaneLayoutGridTest, PathsIntoAnExistingGrid)
{
    place(make('A'), QStringLiteral("L;0.8;V"));
    place(make('B'), QStringLiteral("R/L;0.5;H"));
    place(make('C'), QStringLiteral("R/R;0.5;H"));
    // Gives the leaves real sizes, on which the case that falls back to the largest leaf depends.
    layout();
    ASSERT_EQ(dump(root()), QStringLiteral("V0.8{(A),H0.5{(B),(C)}}"));

    struct Case {
        const char* name;
        QString path;
        bool allowEmpty;
        QString tree;
    };
    // Existing splits take a new fraction from the path but keep their orientation:
    // "R;0.6;H/L;0.3;V" gives V0.6 and H0.3. A path that goes on below a leaf splits it, so
    // "R/L/L;0.25;V" puts D in front of B in a new split. Plain "R" stops at a split, which cannot
    // hold tabs, so D goes to the largest leaf, A's at 799 by 500, and halves it along its longer
    // side.
    const QList<Case> cases = {
        {"stacked behind, dividers moved on the way", QStringLiteral("R;0.6;H/L;0.3;V"), false,
         QStringLiteral("V0.6{(A),H0.3{(B* D),(C)}}")},
        {"fraction 0 and non-numbers leave dividers", QStringLiteral("R;0;V/L;zz;V"), false,
         QStringLiteral("V0.8{(A),H0.5{(B* D),(C)}}")},
        {"deeper path with empty splits allowed splits the leaf", QStringLiteral("R/L/L;0.25;V"), true,
         QStringLiteral("V0.8{(A),H0.5{V0.25{(D),(B)},(C)}}")},
        {"walk ending at a split falls back to the largest leaf", QStringLiteral("R"), true,
         QStringLiteral("V0.8{V0.5{(A),(D)},H0.5{(B),(C)}}")},
        {"front mark in an existing leaf", QStringLiteral("L;0.8;V;F"), true, QStringLiteral("V0.8{(A D*),H0.5{(B),(C)}}")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LGSub* d = make('D');
        place(d, test.path, test.allowEmpty);
        EXPECT_EQ(dump(root()), test.tree);
        // Take D out again and restore the dividers for the next case.
        LGLeaf* leaf = root()->findLeafNodeWithSubViewController(d);
        ASSERT_NE(leaf, nullptr);
        // A leaf holding only D was made for it and has to go with its split, or the tree would
        // keep an empty leaf. A shared leaf must stay for the others. The host can be cast to a
        // split because D never lands in a root leaf in these cases.
        if (leaf->subViewControllers().size() == 1)
            static_cast<LGSplit*>(leaf->hostNode())->collapseByDroppingNode(leaf);
        else
            leaf->removeSubViewController(d);
        static_cast<LGSplit*>(root())->setDividerPosition(0.8f);
        static_cast<LGSplit*>(static_cast<LGSplit*>(root())->secondSubNode())->setDividerPosition(0.5f);
        // The next case may pick the largest leaf, so the rectangles must match the restored
        // dividers first.
        layout();
        ASSERT_EQ(dump(root()), QStringLiteral("V0.8{(A),H0.5{(B),(C)}}"));
        // D was added last, so this destroys exactly D and leaves A, B and C for the next case. It
        // has already left the tree by now.
        controllers.pop_back();
    }
}

TEST_F(FunctionPaneLayoutGridTest, DefaultPlacementSplitsTheLargestLeafAlongItsLongerSide)
{
    // The root leaf is still empty and simply takes the first controller; splitting starts with
    // the second.
    place(make('A'), QString());
    EXPECT_EQ(dump(root()), QStringLiteral("(A)"));
    // The second placement compares the sides of this rectangle: 1000 is longer than 500, so the
    // leaf is split vertically.
    layout(QRectF(0, 0, 1000, 500));
    place(make('B'), QString());
    EXPECT_EQ(dump(root()), QStringLiteral("V0.5{(A),(B)}"));
    layout(QRectF(0, 0, 1000, 500));
    // Both leaves are 500 x 500 (the rounding gives the gap to the split's
    // overhang): ties go to the first, and a square splits horizontally.
    place(make('C'), QString());
    EXPECT_EQ(dump(root()), QStringLiteral("V0.5{H0.5{(A),(C)},(B)}"));
}

// ---------------------------------------------------------------------------
// Layout

TEST_F(FunctionPaneLayoutGridTest, LeafFramesItsSubViewsWithinTheirLimits)
{
    struct Case {
        const char* name;
        QRectF offered;
        QString minSize;
        QString maxSize;
        QRectF frame; // the preset frame (1, 2, 3, 4) when untouched
    };
    // An unlikely frame that no layout here would produce, so finding it afterwards proves that
    // the leaf left the sub-view alone.
    const QRectF preset(1, 2, 3, 4);
    // Both sides of the offered rectangle must exceed 20, or the frame is not touched. The minimum
    // is applied before the maximum: 300 wide passes a minimum of 200 and is then cut to 100.
    // Making integral moves the edges outwards: x from 10.5 to 309.7 becomes 10 to 310, so the
    // width is 300 and not 299.
    const QList<Case> cases = {
        {"too narrow", QRectF(0, 0, 15, 300), QStringLiteral("{10, 10}"), QString(), preset},
        {"20 is not enough", QRectF(0, 0, 300, 20), QStringLiteral("{10, 10}"), QString(), preset},
        {"minimum grows the frame", QRectF(0, 0, 300, 300), QStringLiteral("{400, 100}"), QString(), QRectF(0, 0, 400, 300)},
        {"maximum wins over minimum", QRectF(0, 0, 300, 300), QStringLiteral("{200, 10}"), QStringLiteral("{100, 1000}"),
         QRectF(0, 0, 100, 300)},
        {"made integral first", QRectF(10.5, 20.25, 299.2, 99.5), QStringLiteral("{10, 10}"), QString(),
         QRectF(10, 20, 300, 100)},
        {"unreadable minimum is no limit", QRectF(0, 0, 300, 300), QStringLiteral("big"), QString(), QRectF(0, 0, 300, 300)},
        {"unreadable maximum is no limit", QRectF(0, 0, 300, 300), QStringLiteral("{10, 10}"), QStringLiteral("{abc}"),
         QRectF(0, 0, 300, 300)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        container = std::make_unique<LGFakeContainer>();
        LGSub* a = make('A', test.minSize, test.maxSize);
        a->setContainerFrame(preset);
        auto* leaf = static_cast<LGLeaf*>(root());
        leaf->addSubViewController(a);
        // The leaf answers and stores the offered rectangle unrounded, even when its sub-view
        // becomes larger or smaller than that. Limits reach the split through the minimum and
        // maximum sizes instead.
        EXPECT_EQ(leaf->updateFrameWithRect(test.offered), test.offered);
        EXPECT_EQ(leaf->rect(), test.offered);
        EXPECT_EQ(a->containerFrame(), test.frame);
        // The controllers go while their leaf still exists, which leaves must tolerate; the
        // container is replaced at the start of the next round.
        controllers.clear();
    }
}

TEST_F(FunctionPaneLayoutGridTest, MinimumAndMaximumSizesAggregate)
{
    // Inside the fixture the plain name make means the method that creates controllers, so nodes
    // need the qualified one. The null host leaves these nodes outside the container's tree.
    auto leaf1 = Platform::make<LGLeaf>(nullptr, container.get());
    auto leaf2 = Platform::make<LGLeaf>(nullptr, container.get());
    EXPECT_EQ(leaf1->minimumSize(), QSizeF(0, 0));
    EXPECT_EQ(leaf1->maximumSize(), QSizeF(FLT_MAX, FLT_MAX));

    leaf1->addSubViewController(make('A', QStringLiteral("{100, 200}"), QStringLiteral("{300, 400}")));
    leaf1->addSubViewController(make('B', QStringLiteral("{120, 150}"), QStringLiteral("{500, 350}")));
    // Tabs share one rectangle, so the strictest limit counts on each side separately: the larger
    // minimum, 120 from B and 200 from A, and the smaller maximum, 300 from A and 350 from B.
    EXPECT_EQ(leaf1->minimumSize(), QSizeF(120, 200));
    EXPECT_EQ(leaf1->maximumSize(), QSizeF(300, 350));

    leaf2->addSubViewController(make('C', QStringLiteral("{50, 250}"), QStringLiteral("{500, 100}")));
    auto vertical = Platform::make<LGSplit>(nullptr, container.get(), true);
    vertical->setFirstSubNode(leaf1);
    vertical->setSecondSubNode(leaf2);
    // Along the direction of the split the sizes add up, 120 + 50 = 170 and 300 + 500 = 800.
    // Across it the larger counts, for the maximum as well: of 350 and 100 it is 350. The gap is
    // not part of the sums.
    EXPECT_EQ(vertical->minimumSize(), QSizeF(170, 250));
    EXPECT_EQ(vertical->maximumSize(), QSizeF(800, 350));
    auto horizontal = Platform::make<LGSplit>(nullptr, container.get(), false);
    EXPECT_EQ(horizontal->minimumSize(), QSizeF(0, 0)); // no sub-nodes: the base values
    EXPECT_EQ(horizontal->maximumSize(), QSizeF(FLT_MAX, FLT_MAX));
    horizontal->setFirstSubNode(leaf1);
    horizontal->setSecondSubNode(leaf2);
    // The same two leaves with the roles of the sides exchanged: heights add up, 200 + 250 = 450
    // and 350 + 100 = 450, and widths take the larger value.
    EXPECT_EQ(horizontal->minimumSize(), QSizeF(120, 450));
    EXPECT_EQ(horizontal->maximumSize(), QSizeF(500, 450));

    // A leaf answers 0 by 0 unless some sub-view gives a positive width and
    // some a positive height; unreadable texts add nothing.
    auto leaf3 = Platform::make<LGLeaf>(nullptr, container.get());
    // A width of 0 cancels the height of 50 as well, so the leaf reports no minimum at all.
    leaf3->addSubViewController(make('D', QStringLiteral("{0, 50}"), QStringLiteral("oops")));
    EXPECT_EQ(leaf3->minimumSize(), QSizeF(0, 0));
    EXPECT_EQ(leaf3->maximumSize(), QSizeF(FLT_MAX, FLT_MAX));
    auto* d = named('D');
    d->sizes.insert(QStringLiteral("minFrameSize"), QStringLiteral("{30, 50}"));
    EXPECT_EQ(leaf3->minimumSize(), QSizeF(30, 50));
    d->sizes.insert(QStringLiteral("minFrameSize"), QStringLiteral("not a size"));
    EXPECT_EQ(leaf3->minimumSize(), QSizeF(0, 0));
    d->sizes.insert(QStringLiteral("minFrameSize"), QVariant()); // missing
    d->sizes.insert(QStringLiteral("maxFrameSize"), QVariant());
    EXPECT_EQ(leaf3->minimumSize(), QSizeF(0, 0));
    EXPECT_EQ(leaf3->maximumSize(), QSizeF(FLT_MAX, FLT_MAX));
    // Without settings of its own a sub-view has the class defaults.
    d->sizes.clear();
    // Clearing the map differs from the invalid entries above: those hid the class default of 100
    // by 100, which now shows through.
    EXPECT_EQ(leaf3->minimumSize(), QSizeF(100, 100));
    EXPECT_GT(leaf3->maximumSize().width(), 3.4e38);
}

TEST_F(FunctionPaneLayoutGridTest, SplitLayoutHonoursLimitsGapAndRounding)
{
    struct Case {
        const char* name;
        bool vertical;
        float divider;
        QRectF offered;
        // A null text leaves that limit to the class default, whose maximum is too large to matter
        // here.
        QString min1, max1, min2, max2;
        qint64 style;
        // The answer may differ from the offer. Minimums of 300 and 400 turn an offered width of
        // 500 into 700, and maximums of 200 and 300 cut 1000 down to 500.
        QRectF first, second, answer;
        // Layout writes the limited position back into the divider. A first maximum of 200 in a
        // width of 1001 leaves 200 / 1000 = 0.2 where 0.5 was set, and that is the value a later
        // layout starts from.
        float dividerAfter;
        // Set when one side's minimum equals its maximum along the split. The gap then disappears,
        // so 200 and 800 fill the 1000 exactly.
        bool fixed;
    };
    const QString none;
    const QString tiny = QStringLiteral("{10, 10}");
    // The expected sizes follow two patterns. Side by side, the divider applies to the width less
    // the gap: 1001 gives 500 and 500. One above the other, it applies to the full height and the
    // gap comes off the second part: 99 x 0.5 = 49.5 gives 50, and 99 - 49.5 - 1 = 48.5 gives 49.
    // With the gap that is 100, one more than offered, and the split answers the larger height.
    const QList<Case> cases = {
        {"vertical, gap of 1", true, 0.5f, QRectF(0, 0, 1001, 500), tiny, none, tiny, none, 0,
         QRectF(0, 0, 500, 500), QRectF(501, 0, 500, 500), QRectF(0, 0, 1001, 500), 0.5f, false},
        {"horizontal, halves round away from zero", false, 0.5f, QRectF(0, 401, 1000, 99), tiny, none, tiny, none, 0,
         QRectF(0, 401, 1000, 50), QRectF(0, 452, 1000, 49), QRectF(0, 401, 1000, 100), 0.5f, false},
        {"no gap with another style", true, 0.5f, QRectF(10, 20, 1000, 500), tiny, none, tiny, none, 3,
         QRectF(10, 20, 500, 500), QRectF(510, 20, 500, 500), QRectF(10, 20, 1000, 500), 0.5f, false},
        {"first maximum pulls the divider", true, 0.5f, QRectF(0, 0, 1001, 300), tiny, QStringLiteral("{200, 1000}"), tiny,
         none, 0, QRectF(0, 0, 200, 300), QRectF(201, 0, 800, 300), QRectF(0, 0, 1001, 300), 0.2f, false},
        {"second maximum pushes it", false, 0.5f, QRectF(0, 0, 300, 1000), tiny, none, tiny, QStringLiteral("{1000, 100}"),
         0, QRectF(0, 0, 300, 900), QRectF(0, 901, 300, 99), QRectF(0, 0, 300, 1000), 0.9f, false},
        {"minimum beats the user's divider", true, 0.05f, QRectF(0, 0, 1001, 300), QStringLiteral("{100, 10}"), none, tiny,
         none, 0, QRectF(0, 0, 100, 300), QRectF(101, 0, 900, 300), QRectF(0, 0, 1001, 300), 0.1f, false},
        {"minimums overhang a vertical split by their sum", true, 0.5f, QRectF(0, 0, 500, 200),
         QStringLiteral("{300, 10}"), none, QStringLiteral("{400, 10}"), none, 0, QRectF(0, 0, 298, 200),
         QRectF(299, 0, 401, 200), QRectF(0, 0, 700, 200), 1.0f - 401.0f / 699.0f, false},
        {"minimums overhang a horizontal split by their sum less the gap", false, 0.5f, QRectF(0, 0, 200, 500),
         QStringLiteral("{10, 300}"), none, QStringLiteral("{10, 400}"), none, 0, QRectF(0, 0, 200, 298),
         QRectF(0, 299, 200, 400), QRectF(0, 0, 200, 699), 1.0f - 401.0f / 699.0f, false},
        {"across, the larger minimum counts", true, 0.5f, QRectF(0, 0, 1001, 100), QStringLiteral("{10, 250}"), none, tiny,
         none, 0, QRectF(0, 0, 500, 250), QRectF(501, 0, 500, 250), QRectF(0, 0, 1001, 250), 0.5f, false},
        {"maximums shrink the split to their sum", true, 0.5f, QRectF(0, 0, 1000, 100), tiny, QStringLiteral("{200, 100}"),
         tiny, QStringLiteral("{300, 100}"), 0, QRectF(0, 0, 200, 100), QRectF(201, 0, 299, 100), QRectF(0, 0, 500, 100),
         200.0f / 499.0f, false},
        {"equal minimum and maximum fix the split", true, 0.5f, QRectF(0, 0, 1000, 500), QStringLiteral("{200, 10}"),
         QStringLiteral("{200, 1000}"), tiny, none, 0, QRectF(0, 0, 200, 500), QRectF(200, 0, 800, 500),
         QRectF(0, 0, 1000, 500), 0.2f, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        container = std::make_unique<LGFakeContainer>();
        container->style = test.style;
        auto leaf1 = Platform::make<LGLeaf>(nullptr, container.get());
        auto leaf2 = Platform::make<LGLeaf>(nullptr, container.get());
        leaf1->addSubViewController(make('A', test.min1, test.max1));
        leaf2->addSubViewController(make('B', test.min2, test.max2));
        auto split = Platform::make<LGSplit>(nullptr, container.get(), test.vertical);
        split->setFirstSubNode(leaf1);
        split->setSecondSubNode(leaf2);
        split->setDividerPosition(test.divider);
        // The leaves are laid out within this call, and the split stores what it answers, so its
        // own rectangle is compared with the answer and not with the offer.
        EXPECT_EQ(split->updateFrameWithRect(test.offered), test.answer);
        EXPECT_EQ(split->rect(), test.answer);
        EXPECT_EQ(leaf1->rect(), test.first);
        EXPECT_EQ(leaf2->rect(), test.second);
        EXPECT_FLOAT_EQ(split->dividerPosition(), test.dividerAfter);
        EXPECT_EQ(split->isFixed(), test.fixed);
        controllers.clear();
    }
}

TEST_F(FunctionPaneLayoutGridTest, SplitWithAMissingSubNodeOnlyStoresItsRect)
{
    // A split is incomplete while it is being built. Layout must accept that without dividing
    // anything, so the one existing leaf and the splitter keep their empty rectangles.
    auto split = Platform::make<LGSplit>(nullptr, container.get(), true);
    split->setFirstSubNode(Platform::make<LGLeaf>(nullptr, container.get()));
    const QRectF r(3, 4, 50, 60);
    EXPECT_EQ(split->updateFrameWithRect(r), r);
    EXPECT_EQ(split->firstSubNode()->rect(), QRectF());
    EXPECT_EQ(split->splitterRect(), QRectF());
}

// ---------------------------------------------------------------------------
// Divider dragging and the splitter

TEST_F(FunctionPaneLayoutGridTest, DraggingTheDividerStaysWithinLimits)
{
    struct Case {
        const char* name;
        bool vertical;
        QPointF to;
        QString max1;
        float divider;
        QRectF first;
    };
    // A free drag is measured against the full width, 250 / 1001. Where a limit takes over, the
    // width less the gap is used: the first minimum gives 100 / 1000 = 0.1, and the second needs
    // its 100 plus the gap, so 1 - 101 / 1000 = 0.899. A horizontal split looks at y alone, 125 /
    // 500 = 0.25.
    const QList<Case> cases = {
        {"free", true, QPointF(250, 0), QString(), 250.0f / 1001.0f, QRectF(0, 0, 250, 500)},
        {"first minimum", true, QPointF(50, 0), QString(), 0.1f, QRectF(0, 0, 100, 500)},
        {"second minimum and the gap", true, QPointF(990, 0), QString(), 0.899f, QRectF(0, 0, 899, 500)},
        {"first maximum", true, QPointF(900, 0), QStringLiteral("{600, 1000}"), 0.6f, QRectF(0, 0, 600, 500)},
        {"horizontal", false, QPointF(0, 125), QString(), 0.25f, QRectF(0, 0, 1001, 125)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        container = std::make_unique<LGFakeContainer>();
        const QString hundred = QStringLiteral("{100, 100}");
        auto leaf1 = Platform::make<LGLeaf>(nullptr, container.get());
        auto leaf2 = Platform::make<LGLeaf>(nullptr, container.get());
        leaf1->addSubViewController(make('A', hundred, test.max1));
        leaf2->addSubViewController(make('B', hundred));
        // Assigning root directly, unlike an exchange, does not set the host, so the container is
        // passed as host when the split is made.
        auto split = Platform::make<LGSplit>(container.get(), container.get(), test.vertical);
        container->root = split;
        split->setFirstSubNode(leaf1);
        split->setSecondSubNode(leaf2);
        const QRectF r = test.vertical ? QRectF(0, 0, 1001, 500) : QRectF(0, 0, 1001, 500);
        // The drag turns a point into a fraction of the split's rectangle, so the split must have
        // been laid out before.
        split->updateFrameWithRect(r);
        container->dirtyRects.clear();
        // Dragging lays out the sub-nodes itself and asks once for a redraw of the whole split; no
        // separate layout follows.
        split->dragSplitterToPoint(test.to);
        EXPECT_FLOAT_EQ(split->dividerPosition(), test.divider);
        EXPECT_EQ(leaf1->rect(), test.first);
        EXPECT_EQ(container->dirtyRects, QList<QRectF>{split->rect()});
        controllers.clear();
    }
}

// A is exactly 200 wide at both limits, so the divider has nowhere to go. Being fixed is found out
// during layout, which is why the layout comes before the first check.
TEST_F(FunctionPaneLayoutGridTest, FixedSplitHasNoGapAndCannotBeDragged)
{
    auto leaf1 = Platform::make<LGLeaf>(nullptr, container.get());
    auto leaf2 = Platform::make<LGLeaf>(nullptr, container.get());
    leaf1->addSubViewController(make('A', QStringLiteral("{200, 10}"), QStringLiteral("{200, 1000}")));
    leaf2->addSubViewController(make('B'));
    auto split = Platform::make<LGSplit>(container.get(), container.get(), true);
    container->root = split;
    split->setFirstSubNode(leaf1);
    split->setSecondSubNode(leaf2);
    layout(QRectF(0, 0, 1000, 500));
    ASSERT_TRUE(split->isFixed());
    // The splitter still has a place, at x 200, but no thickness.
    EXPECT_EQ(split->splitterRect(), QRectF(200, 0, 0, 500));
    split->dragSplitterToPoint(QPointF(600, 10));
    EXPECT_FLOAT_EQ(split->dividerPosition(), 0.2f);
    EXPECT_EQ(leaf1->rect(), QRectF(0, 0, 200, 500));
    // The 2-point margin still finds the zero-thickness divider.
    EXPECT_EQ(root()->findSplitNodeClickedAtSplitterAtPoint(QPointF(201.5, 250)), split.get());
    EXPECT_EQ(root()->findSplitNodeClickedAtSplitterAtPoint(QPointF(202.5, 250)), nullptr);
    // Once fixed, always fixed: the limit going away does not free it.
    named('A')->sizes.insert(QStringLiteral("maxFrameSize"), QStringLiteral("{900, 1000}"));
    layout(QRectF(0, 0, 1000, 500));
    EXPECT_TRUE(split->isFixed());
}

TEST_F(FunctionPaneLayoutGridTest, SplitterRectAndFindingNodes)
{
    place(make('A'), QStringLiteral("L;0.8;V"));
    place(make('B'), QStringLiteral("R/L;0.5;H"));
    place(make('C'), QStringLiteral("R/R;0.5;H"));
    // This path ends at C's leaf, which exists already, so D joins it as a second tab behind C and
    // no split is added.
    place(make('D'), QStringLiteral("R/R;0.5;H"));
    layout();
    auto* top = static_cast<LGSplit*>(root());
    auto* right = static_cast<LGSplit*>(top->secondSubNode());
    // The splitter covers exactly the gap: 799 to 800 between the columns, and 250 to 251 in the
    // right column, over that column's width only.
    EXPECT_EQ(top->splitterRect(), QRectF(799, 0, 1, 500));
    EXPECT_EQ(right->splitterRect(), QRectF(800, 250, 200, 1));

    // The splitter may be missed by 2 points, edge included: it starts at 799, so 797 still hits
    // and 796.9 does not. At (900, 251) the point is already on C's top edge, yet the divider is
    // found.
    EXPECT_EQ(root()->findSplitNodeClickedAtSplitterAtPoint(QPointF(799.5, 100)), top);
    EXPECT_EQ(root()->findSplitNodeClickedAtSplitterAtPoint(QPointF(797, 100)), top);  // within 2 points
    EXPECT_EQ(root()->findSplitNodeClickedAtSplitterAtPoint(QPointF(796.9, 100)), nullptr);
    EXPECT_EQ(root()->findSplitNodeClickedAtSplitterAtPoint(QPointF(900, 251)), right);
    EXPECT_EQ(root()->findSplitNodeClickedAtSplitterAtPoint(QPointF(900, 100)), nullptr);

    // Unlike the splitter search there is no margin here. A leaf holds its minimum edges but not
    // its maximum ones, so a point in the gap or on the far edge of the grid belongs to no leaf.
    EXPECT_EQ(root()->findNodeAtPoint(QPointF(0, 0)), named('A')->layoutGridLeafNode());
    EXPECT_EQ(root()->findNodeAtPoint(QPointF(900, 300)), named('C')->layoutGridLeafNode());
    EXPECT_EQ(root()->findNodeAtPoint(QPointF(799.5, 10)), nullptr); // in the gap
    EXPECT_EQ(root()->findNodeAtPoint(QPointF(1000, 10)), nullptr);  // maximum edge is outside

    // Receives the controller itself, since the returned leaf may hold several: D is found in the
    // leaf it shares with C.
    BaseFunctionPaneContainerSubViewController* found = nullptr;
    EXPECT_EQ(root()->findLeafNodeWithSubViewControllerNamed(QStringLiteral("LGSubD"), &found),
              named('C')->layoutGridLeafNode());
    EXPECT_EQ(found, named('D'));
    EXPECT_EQ(root()->findLeafNodeWithSubViewControllerNamed(QStringLiteral("Nope"), &found), nullptr);
    EXPECT_EQ(root()->findLargestLeafNode(), named('A')->layoutGridLeafNode());
}

// ---------------------------------------------------------------------------
// Written paths

TEST_F(FunctionPaneLayoutGridTest, WrittenPathsRoundTrip)
{
    place(make('A'), QStringLiteral("L;0.8;V"));
    place(make('B'), QStringLiteral("R/L;0.5;H"));
    place(make('C'), QStringLiteral("R/R;0.5;H"));
    place(make('D'), QStringLiteral("R/R;0.5;H"));
    layout();
    // One third has no short decimal form, so the round trip also tests that the written fraction
    // has enough digits.
    static_cast<LGSplit*>(root())->dragSplitterToPoint(QPointF(1000.0 / 3.0, 0));

    auto path = [&](char which) {
        LGSub* c = named(which);
        return c->layoutGridLeafNode()->layoutGridPathForController(c);
    };
    const float divider = static_cast<LGSplit*>(root())->dividerPosition();
    const QString top = QStringLiteral("R;%1;V").arg(FunctionPaneLayoutGrid::fractionText(divider));
    EXPECT_EQ(path('A'), QStringLiteral("L;%1;V").arg(FunctionPaneLayoutGrid::fractionText(divider)));
    EXPECT_EQ(path('B'), top + QStringLiteral("/L;0.5;H"));
    EXPECT_EQ(path('C'), top + QStringLiteral("/R;0.5;H;F")); // the front one of two tabs
    EXPECT_EQ(path('D'), top + QStringLiteral("/R;0.5;H"));

    // The written paths build the same tree again.
    const QString before = dump(root());
    // The paths must be read while the old grid exists, because they are worked out from the leaf
    // that each controller sits in.
    const QStringList paths = {path('A'), path('B'), path('C'), path('D')};
    container = std::make_unique<LGFakeContainer>();
    std::vector<std::unique_ptr<LGSub>> old;
    // The old controllers stay alive to the end of the test but leave the fixture's list, so the
    // rebuilt grid starts with a list of its own.
    old.swap(controllers);
    place(make('A'), paths[0]);
    place(make('B'), paths[1]);
    place(make('D'), paths[3]);
    place(make('C'), paths[2]); // added last, yet in front again
    // Tabs are listed in the order in which they were added. D now comes before C, so only that
    // part of the text is exchanged; the front mark must still be on C.
    QString expected = before;
    EXPECT_EQ(dump(root()), expected.replace(QStringLiteral("(C* D)"), QStringLiteral("(D C*)")));
}

// A path names the way through splits, and a root leaf has none above it. Even the front tab B
// gets an empty path, so the front mark is not written in this case. It is still obeyed on
// reading, although the splits of the path are not made.
TEST_F(FunctionPaneLayoutGridTest, RootLeafSubViewsHaveTheEmptyPath)
{
    LGSub* a = make('A');
    LGSub* b = make('B');
    place(a, QString());
    place(b, QStringLiteral("R;0.5;H;F"), false);
    EXPECT_EQ(dump(root()), QStringLiteral("(A B*)"));
    EXPECT_EQ(a->layoutGridLeafNode()->layoutGridPathForController(a), QString());
    EXPECT_EQ(b->layoutGridLeafNode()->layoutGridPathForController(b), QString());
}

TEST_F(FunctionPaneLayoutGridTest, FractionTextHasSevenSignificantDigits)
{
    // Seven digits hide the float error, so 0.8f prints as 0.8, while 1/3 is cut to 0.3333333.
    // Trailing zeros and a bare decimal point are left out, as 1 shows.
    const QList<QPair<float, QString>> cases = {
        {0.5f, QStringLiteral("0.5")},        {0.8f, QStringLiteral("0.8")},
        {1.0f / 3.0f, QStringLiteral("0.3333333")}, {0.35f, QStringLiteral("0.35")},
        {0.1234567891f, QStringLiteral("0.1234568")}, {1.0f, QStringLiteral("1")},
        {0.25f, QStringLiteral("0.25")},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FunctionPaneLayoutGrid::fractionText(value), text);

    // Reading skips leading spaces and stops at the first character that cannot continue the
    // number. Text without a number gives 0, which the placement by path treats as no fraction.
    const QList<QPair<QString, float>> reads = {
        {QStringLiteral("0.35"), 0.35f}, {QStringLiteral("  .5x"), 0.5f}, {QStringLiteral("abc"), 0.0f},
        {QStringLiteral(""), 0.0f},      {QStringLiteral("-0.2"), -0.2f}, {QStringLiteral("2e-1;"), 0.2f},
    };
    for (const auto& [text, value] : reads) EXPECT_FLOAT_EQ(FunctionPaneLayoutGrid::leadingFloatValue(text), value) << text.toStdString();
}

// ---------------------------------------------------------------------------
// Tabs

TEST_F(FunctionPaneLayoutGridTest, TabsShowOnlyTheFrontOneOnTop)
{
    View parent(QRectF(0, 0, 1000, 500));
    std::vector<std::unique_ptr<View>> contents;
    auto* leaf = static_cast<LGLeaf*>(root());
    for (char which : {'A', 'B', 'C'}) {
        LGSub* c = make(which);
        contents.push_back(std::make_unique<View>(QRectF(0, 0, 10, 10)));
        c->setContentView(contents.back().get());
        // The wrapper views share one parent, as the stacking order among its subviews is what the
        // test looks at: the last subview lies on top.
        parent.addSubview(c->view());
        leaf->addSubViewController(c);
    }
    LGSub* a = named('A');
    LGSub* b = named('B');
    LGSub* c = named('C');
    auto shown = [&]() {
        QString s;
        // A tab counts as shown when its content view sits in a superview. Tabs behind keep their
        // wrapper in the parent but have their content taken out.
        for (LGSub* x : {a, b, c}) s += x->contentView()->superview() ? QLatin1Char('+') : QLatin1Char('-');
        return s;
    };
    // Tabs added to a filled leaf go behind; the front one ends on top.
    EXPECT_EQ(leaf->frontmostController(), a);
    EXPECT_EQ(shown(), QStringLiteral("+--"));
    EXPECT_EQ(parent.subviews().last(), a->view());

    // Changing the front tab swaps contents and raises the wrapper, but the order of the tabs
    // stays A, B, C.
    leaf->makeFrontmostController(b);
    EXPECT_EQ(shown(), QStringLiteral("-+-"));
    EXPECT_EQ(parent.subviews().last(), b->view());
    EXPECT_EQ(dump(root()), QStringLiteral("(A B* C)"));

    // Reordering moves only the tab; invalid requests change nothing.
    leaf->reorderSubViewController(c, 0);
    EXPECT_EQ(dump(root()), QStringLiteral("(C A B*)"));
    // With three tabs the valid positions are 0 to 2, so 3, 7 and -1 are refused, and 0 is where C
    // already is.
    for (int index : {3, 7, -1, 0}) leaf->reorderSubViewController(c, index);
    LGSub* stranger = make('D');
    leaf->reorderSubViewController(stranger, 1);
    EXPECT_EQ(dump(root()), QStringLiteral("(C A B*)"));
    EXPECT_EQ(shown(), QStringLiteral("-+-"));

    // Removing the front tab brings the first remaining one forward.
    leaf->removeSubViewController(b);
    EXPECT_EQ(b->layoutGridLeafNode(), nullptr);
    EXPECT_EQ(dump(root()), QStringLiteral("(C* A)"));
    EXPECT_EQ(c->contentView()->superview(), c->view());
    leaf->removeSubViewController(stranger); // not held: nothing
    EXPECT_EQ(dump(root()), QStringLiteral("(C* A)"));

    leaf->removeAllSubViewControllers();
    EXPECT_EQ(dump(root()), QStringLiteral("()"));
    EXPECT_EQ(leaf->frontmostController(), nullptr);
    EXPECT_EQ(a->layoutGridLeafNode(), nullptr);
    EXPECT_EQ(c->layoutGridLeafNode(), nullptr);
    // The content views and the parent are locals that end with this test, while the controllers
    // live on until TearDown. Taking the views apart first leaves no links between them.
    for (auto& content : contents) content->removeFromSuperview();
    for (LGSub* x : {a, b, c}) x->view()->removeFromSuperview();
}

// Leaves do not own their controllers, so a controller may be destroyed without being removed
// first. Its entry vanishes, but no other tab moves up: the leaf has no front tab, although
// removing a front tab properly would have chosen the next one. Later calls must cope with that
// state.
TEST_F(FunctionPaneLayoutGridTest, ControllersThatGoAwayAreForgotten)
{
    auto* leaf = static_cast<LGLeaf*>(root());
    leaf->addSubViewController(make('A'));
    leaf->addSubViewController(make('B'));
    controllers.erase(controllers.begin()); // A, the front tab, is destroyed
    EXPECT_EQ(leaf->subViewControllers().size(), 1);
    leaf->updateFrontmostController();
    EXPECT_EQ(leaf->frontmostController(), nullptr);
    leaf->removeSubViewController(named('B'));
    EXPECT_EQ(dump(root()), QStringLiteral("()"));
}

TEST_F(FunctionPaneLayoutGridTest, SplittingALeafByPoint)
{
    struct Case {
        QPointF point;
        bool vertical;
        bool newFirst;
    };
    // The centre is (500, 250), and the direction in which the point lies further from it decides.
    // (10, 260) is 490 to the left and only 10 below, so the new leaf goes left in a vertical
    // split; (480, 10) is 20 to the left but 240 above, so it goes on top.
    const QList<Case> cases = {
        {QPointF(10, 260), true, true},    {QPointF(990, 240), true, false},
        {QPointF(480, 10), false, true},   {QPointF(520, 490), false, false},
        {QPointF(500, 250), false, false}, // the centre: horizontal, new node below
    };
    for (const Case& test : cases) {
        container = std::make_unique<LGFakeContainer>();
        // The point can only be judged against a leaf that has a rectangle.
        layout();
        // Holds the leaf while the container gives up its reference to it and the new split takes
        // its place as root.
        auto leaf = Ref<LGLeaf>(static_cast<LGLeaf*>(root()));
        auto newLeaf = Platform::make<LGLeaf>(nullptr, container.get());
        Ref<LGSplit> split = leaf->splitNodeWithNewNode(newLeaf, test.point);
        EXPECT_EQ(root(), split.get());
        EXPECT_EQ(split->hostNode(), container.get());
        EXPECT_EQ(split->rect(), QRectF(0, 0, 1000, 500));
        EXPECT_EQ(split->isVertical(), test.vertical);
        EXPECT_EQ(split->firstSubNode() == newLeaf.get(), test.newFirst);
        EXPECT_EQ(newLeaf->hostNode(), split.get());
        EXPECT_EQ(leaf->hostNode(), split.get());
        EXPECT_EQ(newLeaf->rect(), QRectF()); // laid out by the next layout only
    }
}

// ---------------------------------------------------------------------------
// Collapsing

TEST_F(FunctionPaneLayoutGridTest, CollapsingEmptyLeaves)
{
    struct Case {
        const char* name;
        QList<QPair<char, QString>> placements; // with empty splits allowed
        QString before;
        QString after;
    };
    // An empty leaf is removed by putting its sibling in place of their split. In
    // H0.5{V0.5{(B),()},()} the empty second leaf goes and the V split moves up, keeping its own
    // empty leaf because the sub-tree that moved up is not visited again. One pass may therefore
    // leave empty leaves behind.
    const QList<Case> cases = {
        {"empty second", {{'A', QStringLiteral("L;0.3;V")}}, QStringLiteral("V0.3{(A),()}"), QStringLiteral("(A)")},
        {"empty first", {{'A', QStringLiteral("R")}}, QStringLiteral("H0.5{(),(A)}"), QStringLiteral("(A)")},
        {"both empty below a split", {{'A', QStringLiteral("L;0.3;V")}, {'B', QStringLiteral("R/L;0.5;H/L;0.5;V")}},
         QStringLiteral("V0.3{(A),H0.5{V0.5{(B),()},()}}"), QStringLiteral("V0.3{(A),V0.5{(B),()}}")},
        {"the surviving sub-tree is not examined again", {{'A', QStringLiteral("R/R")}},
         QStringLiteral("H0.5{(),H0.5{(),(A)}}"), QStringLiteral("H0.5{(),(A)}")},
        {"full tree unchanged", {{'A', QStringLiteral("L;0.3;V")}, {'B', QStringLiteral("R")}},
         QStringLiteral("V0.3{(A),(B)}"), QStringLiteral("V0.3{(A),(B)}")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        container = std::make_unique<LGFakeContainer>();
        controllers.clear();
        for (const auto& [which, path] : test.placements) place(make(which), path);
        EXPECT_EQ(dump(root()), test.before);
        FunctionPaneLayoutGrid::collapseEmptySplitsForNode(root());
        EXPECT_EQ(dump(root()), test.after);
        // The survivor must know its new host, or the next split or collapse at the root would
        // address the removed split.
        EXPECT_EQ(root()->hostNode(), container.get());
    }

    // A root split of two empty leaves stays; so does a lone leaf.
    container = std::make_unique<LGFakeContainer>();
    auto* rootLeaf = static_cast<LGLeaf*>(root());
    FunctionPaneLayoutGrid::collapseEmptySplitsForNode(rootLeaf);
    EXPECT_EQ(root(), rootLeaf);
    rootLeaf->splitNodeWithNewNode(Platform::make<LGLeaf>(nullptr, container.get()), false, true);
    FunctionPaneLayoutGrid::collapseEmptySplitsForNode(root());
    EXPECT_EQ(dump(root()), QStringLiteral("V0.5{(),()}"));
}

TEST_F(FunctionPaneLayoutGridTest, DroppingANodeGivesItsPlaceToTheSibling)
{
    place(make('A'), QStringLiteral("L;0.8;V"));
    place(make('B'), QStringLiteral("R/L;0.5;H"));
    place(make('C'), QStringLiteral("R/R;0.5;H"));
    auto* top = static_cast<LGSplit*>(root());
    // The test keeps its own references because dropping a node releases it and its split, and
    // both are still looked at afterwards.
    Ref<LGSplit> right(static_cast<LGSplit*>(top->secondSubNode()));
    Ref<LGBase> upper(right->firstSubNode());
    Ref<LGBase> lower(right->secondSubNode());

    // Not a sub-node: logged, nothing changes.
    right->collapseByDroppingNode(named('A')->layoutGridLeafNode());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Collapse Drop Node not found!")));
    EXPECT_EQ(dump(root()), QStringLiteral("V0.8{(A),H0.5{(B),(C)}}"));
    // The exchange is refused for a node that is not one of this split's two, as the container
    // refuses one that is not its root.
    EXPECT_FALSE(right->exchangeLayoutGridNode(top, upper.get()));

    const int rightCountBefore = right->retainCount();
    // C takes the place of the whole right split inside the top split, whose divider stays at 0.8.
    right->collapseByDroppingNode(upper.get());
    EXPECT_EQ(dump(root()), QStringLiteral("V0.8{(A),(C)}"));
    EXPECT_EQ(lower->hostNode(), top);
    EXPECT_EQ(right->retainCount(), rightCountBefore - 1); // released by its old host

    // At the root, the sibling becomes the container's root.
    static_cast<LGSplit*>(root())->collapseByDroppingNode(named('C')->layoutGridLeafNode());
    EXPECT_EQ(dump(root()), QStringLiteral("(A)"));
    EXPECT_EQ(root()->hostNode(), container.get());
}

// ---------------------------------------------------------------------------
// Placeholder mode and drawing

TEST_F(FunctionPaneLayoutGridTest, PlaceholderAnimationAdvancesThePhase)
{
    auto* leaf = static_cast<LGLeaf*>(root());
    layout(QRectF(0, 0, 400, 300));
    leaf->addSubViewController(make('A'));
    leaf->setIsPlaceholderForSubViewController(true);
    EXPECT_TRUE(leaf->isPlaceholderForSubViewController());
    EXPECT_TRUE(leaf->isPlaceholderAnimationRunning());
    grid().dirtyRects.clear();
    // Four redraws and a phase of 6 in this time mean steps of 1.5 every 0.05 seconds. The extra
    // hundredth puts the end clearly past the fourth tick and well before the fifth.
    Testing::advance(0.21);
    EXPECT_NEAR(leaf->placeholderLinePhase(), 6.0f, 0.01f); // 30 per second
    EXPECT_EQ(grid().dirtyRects.size(), 4);
    EXPECT_EQ(grid().dirtyRects.value(0), QRectF(0, 0, 400, 300));

    leaf->setIsPlaceholderForSubViewController(false);
    EXPECT_FALSE(leaf->isPlaceholderAnimationRunning());
    Testing::advance(0.2);
    // Stopping keeps the phase where it was.
    EXPECT_NEAR(leaf->placeholderLinePhase(), 6.0f, 0.01f);

    // An empty leaf stops its own timer at the next tick.
    leaf->setIsPlaceholderForSubViewController(true);
    leaf->removeAllSubViewControllers();
    Testing::advance(0.1);
    EXPECT_FALSE(leaf->isPlaceholderAnimationRunning());
    // Only the timer has ended. The mode itself stays on until it is switched off, which is why
    // the timer is started by hand below.
    EXPECT_TRUE(leaf->isPlaceholderForSubViewController());

    // A leaf that goes away takes its timer with it.
    leaf->addSubViewController(named('A'));
    leaf->startPlaceholderAnimationTimer();
    // Releases the last reference to the leaf, so the local pointer must not be used from here on.
    // Advancing the clock would reach a timer left behind.
    container->root = nullptr;
    Testing::advance(0.2);
    EXPECT_EQ(named('A')->layoutGridLeafNode(), nullptr);
}

TEST_F(FunctionPaneLayoutGridTest, DrawsSplittersAndPlaceholders)
{
    place(make('A'), QStringLiteral("L;0.6;V"));
    place(make('B'), QStringLiteral("R"));
    // With empty splits refused, C is stacked behind B, so the grid still has just two leaves and
    // one divider.
    place(make('C'), QStringLiteral("R"), false);
    layout(QRectF(0, 0, 600, 300));
    auto* right = named('B')->layoutGridLeafNode();
    right->setIsPlaceholderForSubViewController(true);
    named('A')->layoutGridLeafNode()->setIsPlaceholderForSubViewController(true);

    QImage image(600, 300, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // Drawing goes to the image while this object lives, so the block ends before the image is
        // saved and its pixels are read.
        ImageFocus focus(image, true);
        root()->drawRect(QRectF(0, 0, 600, 300));
    }
    image.save(Testing::testRoot() + QStringLiteral("/layout-grid.png"));
    // Writes a second copy to a path of the user's choice, for looking at the result; the checks
    // do not depend on it.
    if (!qEnvironmentVariableIsEmpty("LAYOUT_GRID_PNG")) image.save(qEnvironmentVariable("LAYOUT_GRID_PNG"));

    // The divider at x 359 (width 1), grey.
    EXPECT_NEAR(image.pixelColor(359, 150).red(), 128, 1);
    EXPECT_NEAR(image.pixelColor(359, 5).red(), 128, 1);
    // The dashed outline: inset 15, 10 wide, around each leaf; darker than white.
    int dark = 0;
    // Samples 300 pixels along the top edge of A's outline, away from its corners. A count near
    // 300 would be a solid line and one near 0 no line.
    for (int x = 30; x < 330; ++x) dark += image.pixelColor(x, 15).red() < 200 ? 1 : 0;
    EXPECT_GT(dark, 100);
    EXPECT_LT(dark, 300); // dashed, not solid
    // The hint text lies at the leaf's vertical middle.
    int ink = 0;
    // The leaf is 300 high, so its middle is at 150 and the band reaches 15 points either way.
    for (int x = 60; x < 300; ++x)
        for (int y = 135; y < 165; ++y) ink += image.pixelColor(x, y).red() < 160 ? 1 : 0;
    EXPECT_GT(ink, 50);
    // Away from the outline and the text nothing is drawn.
    EXPECT_EQ(image.pixelColor(180, 60), QColor(Qt::white));

    // A fixed split (or another style) draws no divider.
    grid().style = 1;
    QImage plain(600, 300, QImage::Format_ARGB32_Premultiplied);
    plain.fill(Qt::white);
    right->setIsPlaceholderForSubViewController(false);
    named('A')->layoutGridLeafNode()->setIsPlaceholderForSubViewController(false);
    {
        ImageFocus focus(plain, true);
        root()->drawRect(QRectF(0, 0, 600, 300));
    }
    EXPECT_EQ(plain.pixelColor(359, 150), QColor(Qt::white));
}
