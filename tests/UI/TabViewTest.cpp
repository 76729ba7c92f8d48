/*
 * Drives a tab view through its own calls, synthetic clicks and a nib, and compares the delegate
 * calls it makes, recorded as strings, with the expected sequence. Each recorded string ends with
 * the names of the views placed in the tab view at that moment, so a single comparison covers both
 * the order of the callbacks and when the views were swapped. Most tests start from a fixture that
 * is filled before its recorder is attached, and clear the recorder after any setup that selects.
 * The nib test uses a subclass of the recorder as both owner and delegate.
 */
#include "Platform/UI/TabView.h"
#include "support/TestSupport.h"

#include "Platform/UI/Nib.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>

using namespace Platform;

namespace TabViewTestFile {

// A null item becomes "-", so a missing selection fails a comparison readably instead of crashing.
QString tabLabelOf(const TabViewItem* item)
{
    return item ? item->identifier().toString() : QStringLiteral("-");
}

// Records the delegate calls, with the item whose view is shown at that moment.
class TabDelegateRecorder : public QObject {
    Q_OBJECT
public:
    // One entry per call in order of arrival, for example "did b [B]".
    QStringList calls;
    QStringList refuse; // identifiers that should not be selected

    // The call is recorded before the answer is worked out, so a refused selection still leaves
    // its "should" entry.
    Q_INVOKABLE bool tabViewShouldSelectTabViewItem(TabView* tabView, TabViewItem* item)
    {
        calls << "should " + tabLabelOf(item) + shown(tabView);
        return !refuse.contains(tabLabelOf(item));
    }
    Q_INVOKABLE void tabViewWillSelectTabViewItem(TabView* tabView, TabViewItem* item)
    {
        calls << "will " + tabLabelOf(item) + shown(tabView);
    }
    // Takes plain QObject pointers, unlike its neighbours, so a delegate with this signature is
    // covered too; the casts recover the real types.
    Q_INVOKABLE void tabViewDidSelectTabViewItem(QObject* tabView, QObject* item)
    {
        calls << "did " + tabLabelOf(qobject_cast<TabViewItem*>(item)) + shown(qobject_cast<TabView*>(tabView));
    }
    Q_INVOKABLE void tabViewDidChangeNumberOfTabViewItems(TabView* tabView)
    {
        // The number is read during the call, so the entry also shows that the tab view had
        // already updated its count.
        calls << QStringLiteral("count %1").arg(tabView->numberOfTabViewItems());
    }

private:
    // Joins the object names of the direct subviews: " [A]" for one view, " []" for none. An old
    // view left in place during a swap would show up as two letters.
    static QString shown(TabView* tabView)
    {
        QString views;
        for (View* view : tabView->subviews()) views += view->objectName();
        return " [" + views + "]";
    }
};

// A tab view with items "a", "b", "c" whose views are named "A", "B", "C".
struct TabsFixture {
    // Items are added first and the delegate is set last, so the calls made while filling are not
    // recorded. Tests therefore start with "a" selected and an empty list.
    TabsFixture(int count = 3)
    {
        for (int i = 0; i < count; ++i) {
            // For i = 2 this gives the identifier "c", the view name "C" and the label "Tab c".
            const QString id(QChar('a' + i));
            auto* view = new View(QRectF(0, 0, 50, 50));
            view->setObjectName(id.toUpper());
            auto* item = new TabViewItem(id);
            item->setLabel("Tab " + id);
            item->setView(view);
            tabView->addTabViewItem(item);
        }
        tabView->setDelegate(&recorder);
    }
    TabViewItem* item(int index) const { return tabView->tabViewItemAtIndex(index); }

    // Declared before the tab view and so destroyed after it: the delegate is still alive while
    // the tab view is torn down.
    TabDelegateRecorder recorder;
    std::unique_ptr<TabView> tabView = std::make_unique<TabView>(QRectF(0, 0, 300, 200));
};

// Sends a left press and release at a point given in the view's bounds. Mouse events carry widget
// coordinates, hence the conversion. sendEvent delivers synchronously, so the caller can check the
// result at once.
void clickInTabView(View* view, const QPointF& boundsPoint)
{
    const QPointF local = view->widgetPointFromBounds(boundsPoint);
    QMouseEvent press(QEvent::MouseButtonPress, local, view->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(view, &press);
    // The held buttons are those after the event, so a release names the left button as its cause
    // but none as still down.
    QMouseEvent release(QEvent::MouseButtonRelease, local, view->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(view, &release);
}

// File's Owner of the test nib: an outlet and the delegate calls.
class TabbedWidget : public TabDelegateRecorder {
    Q_OBJECT
    Q_PROPERTY(Platform::TabView* tabView READ tabView WRITE setTabView)
public:
    TabView* tabView() const { return tabView_; }
    void setTabView(TabView* tabView) { tabView_ = tabView; }

private:
    // Does not own the tab view and turns null when that is deleted.
    QPointer<TabView> tabView_;
};

} // namespace TabViewTestFile

using namespace TabViewTestFile;

// The delegate is set before anything is added, so the automatic selection is recorded. There is
// no "should" entry: the first item is selected without asking. "will" comes while no view is
// placed, "did" once A is in, and the count follows the selection. The second item adds only its
// count.
TEST(TabView, TheFirstItemAddedIsSelectedWithWillAndDid)
{
    TabDelegateRecorder recorder;
    TabView tabView(QRectF(0, 0, 300, 200));
    tabView.setDelegate(&recorder);
    auto* a = new TabViewItem(QStringLiteral("a"));
    auto* view = new View;
    view->setObjectName("A");
    a->setView(view);
    tabView.addTabViewItem(a);
    tabView.addTabViewItem(new TabViewItem(QStringLiteral("b")));
    EXPECT_EQ(recorder.calls, (QStringList{"will a []", "did a [A]", "count 1", "count 2"}));
    EXPECT_EQ(tabView.selectedTabViewItem(), a);
    EXPECT_EQ(a->tabState(), TabState::Selected);
    EXPECT_EQ(view->superview(), &tabView);
    EXPECT_EQ(view->frame(), tabView.contentRect());
}

TEST(TabView, SelectingAsksShouldThenWillThenSwapsTheViewThenDid)
{
    TabsFixture tabs;
    tabs.tabView->selectTabViewItemAtIndex(1);
    EXPECT_EQ(tabs.recorder.calls, (QStringList{"should b [A]", "will b [A]", "did b [B]"}));
    EXPECT_EQ(tabs.tabView->selectedTabViewItem(), tabs.item(1));
    // The old view is taken out of the tab view, not just hidden, while its item keeps hold of it.
    EXPECT_EQ(tabs.item(0)->view()->superview(), nullptr);

    // The selected item again: nothing at all.
    tabs.recorder.calls.clear();
    tabs.tabView->selectTabViewItemWithIdentifier(QStringLiteral("b"));
    EXPECT_TRUE(tabs.recorder.calls.isEmpty());

    // By identifier, and the neighbours.
    tabs.tabView->selectTabViewItemWithIdentifier(QStringLiteral("c"));
    // From "c" at index 2 back to "b" at index 1.
    tabs.tabView->selectPreviousTabViewItem();
    EXPECT_EQ(tabs.recorder.calls.last(), "did b [B]");
    EXPECT_EQ(tabs.tabView->indexOfTabViewItemWithIdentifier(QStringLiteral("c")), 2);
    EXPECT_EQ(tabs.tabView->indexOfTabViewItemWithIdentifier(QStringLiteral("z")), -1);
}

// Selecting in code and clicking the tab both ask the delegate: one "should" each, and after the
// refusal neither "will" nor "did".
TEST(TabView, ARefusingDelegateChangesNothing)
{
    TabsFixture tabs;
    tabs.recorder.refuse << "c";
    tabs.tabView->selectTabViewItem(tabs.item(2));
    clickInTabView(tabs.tabView.get(), tabs.tabView->rectOfTabViewItem(tabs.item(2)).center());
    EXPECT_EQ(tabs.recorder.calls, (QStringList{"should c [A]", "should c [A]"}));
    EXPECT_EQ(tabs.tabView->selectedTabViewItem(), tabs.item(0));
    EXPECT_EQ(tabs.item(0)->view()->superview(), tabs.tabView.get());
}

TEST(TabView, BadIndexesAndForeignItemsLogAndChangeNothing)
{
    TabsFixture tabs;
    TabViewItem stranger(QStringLiteral("x"));
    // With three items the valid indexes are 0 to 2, so 3 is the first one past the end.
    tabs.tabView->selectTabViewItemAtIndex(3);
    tabs.tabView->selectTabViewItemAtIndex(-1);
    // The stranger has this identifier but was never added, so the lookup must fail.
    tabs.tabView->selectTabViewItemWithIdentifier(QStringLiteral("x"));
    tabs.tabView->selectTabViewItem(&stranger);
    tabs.tabView->removeTabViewItem(&stranger);
    tabs.tabView->addTabViewItem(tabs.item(1)); // already here
    EXPECT_TRUE(Testing::logContains("no item at index 3 of 3"));
    EXPECT_TRUE(Testing::logContains("no item with the identifier x"));
    EXPECT_TRUE(tabs.recorder.calls.isEmpty());
    EXPECT_EQ(tabs.tabView->numberOfTabViewItems(), 3);
    EXPECT_EQ(tabs.tabView->selectedTabViewItem(), tabs.item(0));
}

// A removal asks no "should", so a delegate cannot refuse the selection that follows from it.
TEST(TabView, RemovingTheSelectedItemSelectsTheOneTakingItsPlaceElseThePrevious)
{
    struct Case {
        const char* label;
        int selected;
        int removed;
        const char* selectedAfter;
        QStringList calls;
    };
    // The numbers are indexes into a, b, c. Removing index 1 leaves a, c, and c now stands at 1;
    // removing index 2 leaves nothing there, so b before it is taken. The "[]" in "will" shows
    // that the removed view is already out by then. Removing an item that is not selected changes
    // only the count.
    const Case cases[] = {
        {"first", 0, 0, "b", {"will b []", "did b [B]", "count 2"}},
        {"middle", 1, 1, "c", {"will c []", "did c [C]", "count 2"}},
        {"last", 2, 2, "b", {"will b []", "did b [B]", "count 2"}},
        {"another", 0, 2, "a", {"count 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TabsFixture tabs;
        tabs.tabView->selectTabViewItemAtIndex(c.selected);
        // Drops the entries of the setup selection, so that only the removal is compared.
        tabs.recorder.calls.clear();
        // Item and view are fetched beforehand, because the indexes shift once the item is
        // removed.
        TabViewItem* removed = tabs.item(c.removed);
        View* removedView = removed->view();
        tabs.tabView->removeTabViewItem(removed);
        EXPECT_EQ(tabLabelOf(tabs.tabView->selectedTabViewItem()), c.selectedAfter);
        EXPECT_EQ(tabs.recorder.calls, c.calls);
        EXPECT_EQ(removed->tabView(), nullptr);
        EXPECT_EQ(removedView->superview(), nullptr);
        // The removed item (and with it its view) still belongs to the tab view.
        EXPECT_EQ(removed->parent(), tabs.tabView.get());
    }

    // The last item gone: no selection, no view.
    TabsFixture tabs(1);
    View* view = tabs.item(0)->view();
    tabs.tabView->removeTabViewItem(tabs.item(0));
    EXPECT_EQ(tabs.tabView->selectedTabViewItem(), nullptr);
    EXPECT_TRUE(tabs.tabView->subviews().isEmpty());
    EXPECT_EQ(view->superview(), nullptr);
    // With no item left to select there is no "will" or "did", only the count.
    EXPECT_EQ(tabs.recorder.calls, QStringList{"count 0"});
}

TEST(TabView, DeletingAnItemTakesItAndItsUnplacedViewAway)
{
    TabsFixture tabs;
    // QPointers turn null when their object is destroyed, which makes the deletions testable.
    QPointer<View> shown = tabs.item(0)->view();
    QPointer<View> hidden = tabs.item(1)->view();
    // Deleting an item directly, without removing it first, gives the same selection and the same
    // calls as a removal.
    delete tabs.item(0);
    EXPECT_TRUE(shown.isNull());
    EXPECT_EQ(tabLabelOf(tabs.tabView->selectedTabViewItem()), "b");
    EXPECT_EQ(tabs.recorder.calls, (QStringList{"will b []", "did b [B]", "count 2"}));
    // By now "b" is selected and its view is placed, so that view goes together with the tab view.
    tabs.tabView.reset();
    EXPECT_TRUE(hidden.isNull());
}

TEST(TabView, TheSelectedViewFillsTheContentRectOfEveryType)
{
    const TabViewType types[] = {TabViewType::TopTabsBezelBorder,    TabViewType::LeftTabsBezelBorder,
                                 TabViewType::BottomTabsBezelBorder, TabViewType::RightTabsBezelBorder,
                                 TabViewType::NoTabsBezelBorder,     TabViewType::NoTabsLineBorder,
                                 TabViewType::NoTabsNoBorder};
    for (const TabViewType type : types) {
        SCOPED_TRACE(int(type));
        TabsFixture tabs(2);
        tabs.tabView->setTabViewType(type);
        View* view = tabs.item(0)->view();
        // A subview resizing with the item's view.
        auto* inner = new View(QRectF(0, 0, view->frame().width(), 10));
        // Starts at the width of the item's view, so the two widths must still agree after the
        // resize below.
        inner->setAutoresizingMask(ViewWidthSizable);
        view->addSubview(inner);

        const QRectF bounds = tabs.tabView->bounds();
        const QRectF content = tabs.tabView->contentRect();
        EXPECT_TRUE(bounds.contains(content));
        EXPECT_EQ(view->frame(), content);
        // Relies on the enum listing the types without tabs after those with tabs.
        const bool tabless = int(type) >= int(TabViewType::NoTabsBezelBorder);
        for (int i = 0; i < 2; ++i) {
            const QRectF tab = tabs.tabView->rectOfTabViewItem(tabs.item(i));
            // A type without tabs reports empty tab rectangles, so the geometry and hit checks
            // below are skipped for it.
            EXPECT_EQ(tab.isEmpty(), tabless);
            if (tabless) continue;
            EXPECT_TRUE(bounds.contains(tab));
            // Rectangles that only share an edge do not intersect, so tabs may touch the content.
            EXPECT_FALSE(tab.intersects(content));
            EXPECT_EQ(tabs.tabView->tabViewItemAtPoint(tab.center()), tabs.item(i));
        }
        if (type == TabViewType::NoTabsNoBorder) {
            EXPECT_EQ(content, bounds);
        }

        // Grows the view from 300 by 200, after which the content must be wider for every type,
        // including those with tabs at a side.
        tabs.tabView->setFrameSize(QSizeF(400, 260));
        EXPECT_EQ(view->frame(), tabs.tabView->contentRect());
        EXPECT_GT(tabs.tabView->contentRect().width(), content.width());
        EXPECT_EQ(inner->frame().width(), view->frame().width());
    }
}

TEST(TabView, AClickOnATabSelectsItsItem)
{
    // One type with tabs along the top and one with tabs at a side, so hit testing is covered for
    // both layouts.
    for (const TabViewType type : {TabViewType::TopTabsBezelBorder, TabViewType::LeftTabsBezelBorder}) {
        SCOPED_TRACE(int(type));
        TabsFixture tabs;
        tabs.tabView->setTabViewType(type);
        clickInTabView(tabs.tabView.get(), tabs.tabView->rectOfTabViewItem(tabs.item(2)).center());
        EXPECT_EQ(tabs.tabView->selectedTabViewItem(), tabs.item(2));
        EXPECT_EQ(tabs.recorder.calls, (QStringList{"should c [A]", "will c [A]", "did c [C]"}));
        clickInTabView(tabs.tabView.get(), tabs.tabView->contentRect().center()); // on the content: nothing
        EXPECT_EQ(tabs.tabView->selectedTabViewItem(), tabs.item(2));
    }
}

// The second field sits in a view that is not placed until its item is selected, so focus has to
// move as part of the swap.
TEST(TabView, TheInitialFirstResponderTakesTheFocusFromTheTabBefore)
{
    TabsFixture tabs(2);
    auto* first = new QLineEdit(tabs.item(0)->view());
    auto* second = new QLineEdit(tabs.item(1)->view());
    tabs.item(1)->setInitialFirstResponder(second);
    tabs.tabView->show();
    // Qt gives keyboard focus only inside an active window, so the window is shown and activated
    // before setFocus, and the events are processed before the check.
    tabs.tabView->activateWindow();
    QApplication::setActiveWindow(tabs.tabView.get());
    first->setFocus();
    QCoreApplication::processEvents();
    // Without focus in the first tab, the check at the end would not show a takeover.
    ASSERT_TRUE(first->hasFocus());
    tabs.tabView->selectTabViewItemAtIndex(1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(second->hasFocus());
}

TEST(TabView, ANibMakesATabViewWithItemsAndConnectsItsOutlets)
{
    // The function runs when the nib is instantiated below. Registration is by name and outlives
    // this object, so the name is unregistered after use.
    Nib::registerNib(QStringLiteral("TestTabs"), [](NibContext& nib) {
        auto* tabView = nib.make<TabView>(QRectF(0, 0, 320, 240));
        // Each name serves as identifier and label, and in capitals as the view's name: "Notes"
        // has the view "NOTES".
        for (const QString& name : {QStringLiteral("Events"), QStringLiteral("Notes")}) {
            auto* view = nib.make<View>(QRectF(0, 0, 200, 100));
            view->setObjectName(name.toUpper());
            auto* item = nib.make<TabViewItem>(name);
            item->setLabel(name);
            nib.connectOutlet(item, QStringLiteral("view"), view);
            tabView->addTabViewItem(item);
        }
        nib.addTopLevelObject(tabView);
        nib.connectOutlet(nib.owner(), QStringLiteral("tabView"), tabView);
        // The tab view is already filled here, and the recorded calls checked at the end contain
        // nothing from the filling.
        nib.connectOutlet(tabView, QStringLiteral("delegate"), nib.owner());
    });
    TabbedWidget owner;
    QList<QObjectPointer> topLevel;
    // Everything below needs the objects made here, so a failure ends the test.
    ASSERT_TRUE(Nib(QStringLiteral("TestTabs")).instantiateWithOwner(&owner, &topLevel));
    Nib::unregisterNib(QStringLiteral("TestTabs"));

    TabView* tabView = owner.tabView();
    ASSERT_NE(tabView, nullptr);
    // The item views belong to the tab view: only it comes back as top-level.
    ASSERT_EQ(topLevel.size(), 1);
    EXPECT_EQ(topLevel.first().get(), tabView);
    EXPECT_FALSE(Testing::logContains("has no parent"));
    EXPECT_EQ(tabView->delegate(), &owner);
    ASSERT_EQ(tabView->numberOfTabViewItems(), 2);
    // The views came through the items' outlets after the first item was
    // added, so the first view was swapped in when it arrived.
    EXPECT_EQ(tabView->selectedTabViewItem(), tabView->tabViewItemAtIndex(0));
    EXPECT_EQ(tabView->tabViewItemAtIndex(0)->view()->superview(), tabView);
    EXPECT_EQ(tabView->tabViewItemAtIndex(0)->view()->frame(), tabView->contentRect());

    tabView->selectTabViewItemWithIdentifier(QStringLiteral("Notes"));
    EXPECT_EQ(owner.calls, (QStringList{"should Notes [EVENTS]", "will Notes [EVENTS]", "did Notes [NOTES]"}));
}

TEST(TabView, RendersItsTabs)
{
    for (const TabViewType type : {TabViewType::TopTabsBezelBorder, TabViewType::LeftTabsBezelBorder}) {
        TabsFixture tabs;
        tabs.tabView->setTabViewType(type);
        // Selects an item other than the default first one, so the fill has to follow the
        // selection.
        tabs.tabView->selectTabViewItemAtIndex(1);
        tabs.tabView->show();
        QCoreApplication::processEvents();
        const QImage image = tabs.tabView->grab().toImage();
        ASSERT_FALSE(image.isNull());
        // Kept for looking at; the type in the name stops the second picture from replacing the
        // first.
        image.save(QDir(Testing::testRoot()).filePath(QStringLiteral("tab-view-%1.png").arg(int(type))));
        // The selected tab is filled with the accent colour, the others are not.
        auto isAccent = [](QRgb pixel) { return qBlue(pixel) > 200 && qRed(pixel) < 120; };
        // Probes 3 points inside an edge of the tab, to stay clear of the label in the middle: at
        // mid-height for left tabs, at mid-width for top tabs.
        auto pixelAt = [&](TabViewItem* item) {
            const QRectF tab = tabs.tabView->rectOfTabViewItem(item);
            const QPointF p = tabs.tabView->widgetPointFromBounds(QPointF(tab.center().x(), tab.top() + 3));
            const QPointF q = tabs.tabView->widgetPointFromBounds(QPointF(tab.left() + 3, tab.center().y()));
            const QPointF probe = type == TabViewType::LeftTabsBezelBorder ? q : p;
            // Widget points are used as pixel positions, which match at a device pixel ratio of 1.
            return image.pixel(probe.toPoint());
        };
        // Accent means blue above 200 with red below 120. White or light grey also has much blue
        // but fails on red.
        EXPECT_TRUE(isAccent(pixelAt(tabs.item(1))));
        EXPECT_FALSE(isAccent(pixelAt(tabs.item(0))));
    }
}

#include "TabViewTest.moc"
