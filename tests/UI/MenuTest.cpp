/*
 * Drives menus, menu items and pop-up buttons with a chooser function standing in for the user, so
 * nobody has to click a real menu. Opening a menu lets its delegate rebuild it, validates its
 * items, asks the chooser for one and sends that item's action to a target, where a Receiver logs
 * the call and its sender. The chooser and the two hooks are static state of Menu, so a test must
 * install them before it opens a menu, and the fixture clears them afterwards. Menu::lastPopUp()
 * is static too and tells where the latest menu was placed. The .moc file included at the end
 * supplies the meta-objects of the Q_OBJECT classes defined here, through which action names are
 * resolved to methods.
 */
#include "Platform/Base/NotificationCenter.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"
#include "Platform/UI/StringDrawing.h"
#include "Platform/UI/View.h"

#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace MenuTestDetail {

using Platform::Event;
using Platform::EventType;
using Platform::Menu;
using Platform::MenuItem;
using Platform::PopUpButton;
using Platform::View;

// Records the actions it gets, with their senders.
class Receiver : public QObject {
    Q_OBJECT
public:
    // Found by name through the meta-object, which is why it has to be Q_INVOKABLE. The parameter
    // class is part of the match: "showDetails:" is answered for a MenuItem sender but not for a
    // plain QObject.
    Q_INVOKABLE void showDetails(Platform::MenuItem* sender) { calls << QStringLiteral("showDetails"); senders << sender; }
    // A QObject* parameter accepts a menu item and a button alike, so this one serves where the
    // sender's class must not matter.
    Q_INVOKABLE void openAny(QObject* sender) { calls << QStringLiteral("openAny"); senders << sender; }
    Q_INVOKABLE void pick(Platform::PopUpButton* sender)
    {
        calls << QStringLiteral("pick");
        senders << sender;
        // Read during the call, not after it, so a test can tell that the button had already
        // changed its selection when it sent the action.
        tagWhilePicking = sender->selectedTag();
    }
    // Without a parameter it answers "refresh" but not "refresh:". It logs no sender, so calls and
    // senders need not have the same length.
    Q_INVOKABLE void refresh() { calls << QStringLiteral("refresh"); }
    // Wrong sender class for a menu item: does not answer "viewOnly:".
    Q_INVOKABLE void viewOnly(Platform::View* sender) { calls << QStringLiteral("viewOnly"); senders << sender; }
    // Not invokable: not an action.
    void hidden(QObject*) { calls << QStringLiteral("hidden"); }

    QStringList calls;
    // Plain pointers that own nothing: a sender may be dereferenced only while its menu or button
    // still exists.
    QList<QObject*> senders;
    // Starts at -2 because -1 is what selectedTag() returns without a selection. A pick that never
    // ran thus differs from one that ran with nothing selected.
    qint64 tagWhilePicking = -2;
};

// Answers validateMenuItem: items with an odd tag are refused.
class ValidatingReceiver : public Receiver {
    Q_OBJECT
public:
    // Tag 2 gives 2 % 2 == 0 and is accepted, tag 3 leaves 1 and is refused. A negative odd tag
    // leaves -1, which is not 0 either, so it is refused as well.
    Q_INVOKABLE bool validateMenuItem(Platform::MenuItem* item) { return item->tag() % 2 == 0; }
};

// A menu delegate that logs its calls and can rebuild the menu on update.
class Delegate : public QObject {
    Q_OBJECT
public:
    // Only logs while rebuildTitles is empty, leaving the menu as the test built it. Otherwise it
    // replaces the items and numbers them from 100, so three titles get the tags 100, 101 and 102,
    // by which the choosers and checks identify them.
    Q_INVOKABLE void menuNeedsUpdate(Platform::Menu* menu)
    {
        calls << QStringLiteral("needsUpdate");
        if (!rebuildTitles.isEmpty()) {
            // Clearing first keeps a second opening from adding the same titles again below the
            // old ones.
            menu->removeAllItems();
            qint64 tag = 100;
            for (const QString& title : rebuildTitles) {
                MenuItem* item = menu->addItemWithTitle(title, actionOfRebuilt);
                // With target and actionOfRebuilt left at their defaults the items have neither
                // target nor action. In a pop-up button such an item makes the button send its own
                // action instead.
                item->setTarget(target);
                item->setTag(tag++);
            }
        }
    }
    // Takes a QObject* where its siblings take a Menu*, so the "willOpen" entries the tests expect
    // also show that a delegate method with a base class parameter is found.
    Q_INVOKABLE void menuWillOpen(QObject*) { calls << QStringLiteral("willOpen"); }
    Q_INVOKABLE void menuDidClose(Platform::Menu*) { calls << QStringLiteral("didClose"); }

    // One list for all three callbacks, so that it keeps their order. A chooser can append its own
    // entry to show where the menu itself falls between them.
    QStringList calls;
    QStringList rebuildTitles;
    QString actionOfRebuilt;
    QObject* target = nullptr;
};

// Every test gets no chooser and no validation hook after it.
class MenuTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The installed functions capture the fixture and locals of the test by reference. Left in
        // place they would be called by the next test after those objects are gone.
        Menu::setChooserForTesting({});
        Menu::setValidationHook({});
        Menu::setNilTargetActionHook({});
    }
    // The next modal menu picks the item the function names (and remembers
    // the menu it was asked about).
    void choose(std::function<MenuItem*(Menu*)> pick)
    {
        // Replaces the chooser set before, but shownMenus goes on growing over all choose() calls
        // of a test. The function is copied into the lambda because the parameter ends with this
        // call. Returning nullptr means that the user picked nothing.
        Menu::setChooserForTesting([this, pick](Menu* menu) {
            shownMenus << menu;
            return pick(menu);
        });
    }
    // Gets one entry each time the chooser is asked, so an unchanged size proves that no menu was
    // opened.
    QList<Menu*> shownMenus;
};

// A window with a view at a known place, for context menus.
struct Window {
    Window(bool flippedView = false)
    {
        top.setGeometry(120, 80, 400, 300);
        view = flippedView ? new FlippedView(QRectF(50, 40, 200, 100)) : new View(QRectF(50, 40, 200, 100));
        // The window becomes the view's parent and deletes it, so the raw pointer needs no delete.
        // This comes before show(), because a child added to a window already visible would stay
        // hidden until shown itself.
        view->setParent(&top);
        // Turns the bottom-left frame into Qt's top-left geometry: in a window 300 high, a view
        // 100 high standing 40 above the bottom has its top at 300 - 40 - 100 = 160.
        view->setGeometry(50, 300 - 40 - 100, 200, 100);
        top.show();
    }
    class FlippedView : public View {
    public:
        using View::View;
        // Makes the view's own y run down from its top, as widget coordinates do. A point such as
        // (20, 30) then needs no conversion, while in the unflipped view it becomes (20, 70).
        bool isFlipped() const override { return true; }
    };
    QWidget top;
    View* view = nullptr;
};

// The point is in the window's base space, from the bottom left corner with y up, and not in the
// view or on the screen. Passing a window matters: with a null one the menu code falls back to the
// window of the view.
Event mouseDownAt(const QPointF& base, QWidget* window)
{
    return Event::mouseEvent(EventType::LeftMouseDown, base, 0, 1.0, window, 1);
}

// --- Items ---------------------------------------------------------------------

TEST_F(MenuTest, ItemKeepsItsValuesAndCopiesDeeply)
{
    Receiver target;
    auto item = std::make_unique<MenuItem>(QStringLiteral("Edit…"), QStringLiteral("showDetails:"), QStringLiteral("e"));
    item->setTag(-12);
    item->setRepresentedObject(QStringLiteral("BIRT"));
    item->setState(Platform::ControlStateValueMixed);
    item->setTarget(&target);
    item->setToolTip(QStringLiteral("Edit the event"));
    item->setIndentationLevel(40);
    auto* sub = new Menu(QStringLiteral("More"));
    sub->addItemWithTitle(QStringLiteral("Deeper"))->setTag(7);
    // The item becomes the QObject parent of the submenu, as checked below, and deletes it with
    // itself. That is why the menu made with new is not deleted here.
    item->setSubmenu(sub);

    EXPECT_EQ(item->tag(), -12);
    EXPECT_EQ(item->representedObject(), QVariant(QStringLiteral("BIRT")));
    EXPECT_EQ(item->state(), -1);
    EXPECT_EQ(item->indentationLevel(), 15);   // clamped
    EXPECT_EQ(sub->parentItem(), item.get());
    EXPECT_EQ(sub->parent(), item.get());

    // The copy belongs to the caller. It refers to the same target, since a target is only pointed
    // to, but gets a submenu of its own with copied items, as the tag 7 found in it shows.
    std::unique_ptr<MenuItem> copy(item->copy());
    EXPECT_EQ(copy->title(), QStringLiteral("Edit…"));
    EXPECT_EQ(copy->tag(), -12);
    EXPECT_EQ(copy->target(), &target);
    EXPECT_EQ(copy->action(), QStringLiteral("showDetails:"));
    EXPECT_EQ(copy->state(), -1);
    ASSERT_NE(copy->submenu(), nullptr);
    EXPECT_NE(copy->submenu(), sub);
    EXPECT_EQ(copy->submenu()->itemAtIndex(0)->tag(), 7);

    // Returned as a bare pointer to an object that no menu has taken yet, so the test has to hold
    // and delete it.
    std::unique_ptr<MenuItem> separator(MenuItem::separatorItem());
    EXPECT_TRUE(separator->isSeparatorItem());
    EXPECT_FALSE(separator->isEnabled());
}

TEST_F(MenuTest, ImagesAreScaledToFitKeepingProportions)
{
    const struct {
        QSize image;
        QSizeF box;
        QSize expected;
    } cases[] = {
        {{40, 20}, {20, 20}, {20, 10}},
        {{64, 64}, {16, 16}, {16, 16}},
        {{8, 16}, {16, 16}, {8, 16}},     // already fits in height
        {{10, 10}, {20, 20}, {20, 20}},   // a smaller one grows, as setting a size does
        {{30, 90}, {20, 20}, {7, 20}},
    };
    // One factor scales both sides, the smaller of the two ratios of box to image. For 30x90 in
    // 20x20 these are 0.67 and 0.22, so the height becomes 20 and the width 6.67, rounded to 7.
    // For 8x16 in 16x16 they are 2 and 1, so the size stays.
    for (const auto& c : cases) {
        QImage image(c.image, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        MenuItem item;
        item.setImage(image, c.box);
        EXPECT_EQ(item.image().size(), c.expected) << c.image.width() << "x" << c.image.height();
    }
    MenuItem item;
    item.setImage(QImage(40, 20, QImage::Format_ARGB32));
    EXPECT_EQ(item.image().size(), QSize(40, 20));   // no size asked: kept
}

TEST_F(MenuTest, KeyEquivalentsAreShownAsShortcutText)
{
    const struct {
        QString key;
        quint64 mask;
        QString expected;
    } cases[] = {
        {QStringLiteral("n"), Platform::EventModifierCommand, QStringLiteral("Ctrl+N")},
        {QStringLiteral("N"), Platform::EventModifierCommand, QStringLiteral("Ctrl+Shift+N")},
        {QStringLiteral("p"), Platform::EventModifierCommand | Platform::EventModifierOption, QStringLiteral("Ctrl+Alt+P")},
        {QString(QChar(0x7f)), 0, QStringLiteral("Backspace")},
        {QString(QChar(0xF701)), Platform::EventModifierCommand, QStringLiteral("Ctrl+Down")},
        {QString(), Platform::EventModifierCommand, QString()},
    };
    for (const auto& c : cases) {
        MenuItem item(QStringLiteral("x"), QString(), c.key);
        // Has to be set even when it is 0: an item given only a key starts with the command
        // modifier, as the "Ctrl+O" in the QMenu test shows, and the Backspace row would otherwise
        // get a "Ctrl+" too. A capital letter adds Shift by itself, without a bit in the mask.
        item.setKeyEquivalentModifierMask(c.mask);
        EXPECT_EQ(item.keyEquivalentText(), c.expected);
    }
}

TEST_F(MenuTest, ItemsAreFoundByTagTitleAndIndex)
{
    Menu menu(QStringLiteral("Events"));
    MenuItem* birth = menu.addItemWithTitle(QStringLiteral("Birth"));
    birth->setTag(1);
    birth->setRepresentedObject(QStringLiteral("BIRT"));
    menu.addItem(MenuItem::separatorItem());
    MenuItem* death = menu.addItemWithTitle(QStringLiteral("Death"));
    death->setTag(2);
    // Inserting at 0 moves the others down, so the order is now Title 0, Birth 1, separator 2,
    // Death 3. The index checks below rest on this.
    MenuItem* first = menu.insertItemWithTitle(QStringLiteral("Title"), QString(), QString(), 0);
    first->setTag(-1);

    EXPECT_EQ(menu.numberOfItems(), 4);
    EXPECT_EQ(menu.itemWithTag(2), death);
    EXPECT_EQ(menu.itemWithTag(99), nullptr);
    EXPECT_EQ(menu.itemWithTitle(QStringLiteral("Birth")), birth);
    EXPECT_EQ(menu.indexOfItem(death), 3);
    EXPECT_EQ(menu.indexOfItemWithTag(-1), 0);
    EXPECT_EQ(menu.indexOfItemWithRepresentedObject(QStringLiteral("BIRT")), 1);
    EXPECT_EQ(menu.indexOfItemWithTitle(QStringLiteral("none")), -1);
    // With four items the last valid index is 3. The count itself and a negative index give
    // nullptr instead of reading outside the list.
    EXPECT_EQ(menu.itemAtIndex(4), nullptr);
    EXPECT_EQ(menu.itemAtIndex(-1), nullptr);
    EXPECT_EQ(birth->menu(), &menu);

    menu.removeItem(birth);
    // The item is still read after its removal, so removeItem() must detach it without destroying
    // it on the spot. The remaining ones close up: Title 0, separator 1, Death 2.
    EXPECT_EQ(birth->menu(), nullptr);
    EXPECT_EQ(menu.indexOfItem(death), 2);
    menu.removeItemAtIndex(0);
    EXPECT_EQ(menu.itemAtIndex(0)->isSeparatorItem(), true);
    menu.removeAllItems();
    EXPECT_EQ(menu.numberOfItems(), 0);
}

TEST_F(MenuTest, BadItemOperationsAreRefusedWithALogLineAndKeepTheMenu)
{
    Menu one(QStringLiteral("One"));
    Menu two(QStringLiteral("Two"));
    MenuItem* shared = one.addItemWithTitle(QStringLiteral("Shared"));
    two.addItemWithTitle(QStringLiteral("Own"));

    // An item belongs to one menu at a time. The second menu must refuse it and not take it over,
    // so the first keeps it and both counts stay as they were.
    two.addItem(shared);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("already in another menu")));
    EXPECT_EQ(shared->menu(), &one);
    EXPECT_EQ(two.numberOfItems(), 1);

    // logContains() searches all lines captured so far, so the log is emptied before each step. A
    // line from an earlier step could otherwise satisfy a later check.
    Testing::clearCapturedLog();
    EXPECT_EQ(two.insertItemWithTitle(QStringLiteral("Far"), QString(), QString(), 5), nullptr);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("out of bounds")));
    EXPECT_EQ(two.numberOfItems(), 1);

    Testing::clearCapturedLog();
    two.removeItem(shared);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("not in the menu")));
    EXPECT_EQ(one.numberOfItems(), 1);

    // A menu cannot hang below itself.
    Testing::clearCapturedLog();
    auto* inner = new Menu(QStringLiteral("Inner"));
    shared->setSubmenu(inner);
    MenuItem* innerItem = inner->addItemWithTitle(QStringLiteral("Loop"));
    // The chain so far is One, Shared, Inner, Loop. Hanging One below Loop would close a ring, and
    // walking up through the supermenus would never end. The refusal must leave both sides alone:
    // Loop gets no submenu and Inner stays below One.
    innerItem->setSubmenu(&one);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("own submenu")));
    EXPECT_EQ(innerItem->submenu(), nullptr);
    EXPECT_EQ(inner->supermenu(), &one);
}

// --- Actions -----------------------------------------------------------------------

TEST_F(MenuTest, ActionsMapToInvokableMethodsByFirstKeywordAndSenderClass)
{
    Receiver target;
    MenuItem item;
    // The text before the first colon names the method, and a colon means that the method takes
    // the sender. The sender's class has to be the parameter's class or derived from it. So
    // "refresh:" fails on a method without a parameter, and "viewOnly:" works for a button but not
    // for a menu item.
    const struct {
        const char* action;
        const QMetaObject* sender;
        bool answers;
    } cases[] = {
        {"showDetails:", &MenuItem::staticMetaObject, true},
        {"showDetails:withOptions:", &MenuItem::staticMetaObject, true},   // first keyword
        {"showDetails:", &QObject::staticMetaObject, false},   // a plain QObject is no MenuItem
        {"openAny:", &PopUpButton::staticMetaObject, true},
        {"viewOnly:", &MenuItem::staticMetaObject, false},
        {"viewOnly:", &PopUpButton::staticMetaObject, true},   // a PopUpButton is a View
        {"refresh", &MenuItem::staticMetaObject, true},
        {"refresh:", &MenuItem::staticMetaObject, false},
        {"hidden:", &MenuItem::staticMetaObject, false},
        {"", &MenuItem::staticMetaObject, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Menu::answersAction(&target, QString::fromLatin1(c.action), c.sender), c.answers) << c.action;
    EXPECT_FALSE(Menu::answersAction(nullptr, QStringLiteral("showDetails:")));

    // The result tells whether a method was called. The two sends after this one, with a sender of
    // the wrong class and with no target, must return false and leave no trace, so the log ends
    // with exactly one call.
    EXPECT_TRUE(Menu::sendAction(QStringLiteral("showDetails:"), &target, &item));
    EXPECT_FALSE(Menu::sendAction(QStringLiteral("viewOnly:"), &target, &item));
    EXPECT_FALSE(Menu::sendAction(QStringLiteral("showDetails:"), nullptr, &item));
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("showDetails")});
    EXPECT_EQ(target.senders, QList<QObject*>{&item});
}

TEST_F(MenuTest, ChosenItemSendsItsActionToItsTargetWithItselfAsSender)
{
    Window window;
    Receiver target;
    Menu menu;
    MenuItem* open = menu.addItemWithTitle(QStringLiteral("Open"), QStringLiteral("showDetails:"));
    open->setTarget(&target);
    MenuItem* separator = MenuItem::separatorItem();
    menu.addItem(separator);
    MenuItem* refused = menu.addItemWithTitle(QStringLiteral("Refused"), QStringLiteral("viewOnly:"));
    // The target has viewOnly, but it wants a View as sender and a menu item is none. Validation
    // therefore disables the item although the method name exists.
    refused->setTarget(&target);
    auto* submenu = new Menu;
    MenuItem* deep = submenu->addItemWithTitle(QStringLiteral("Deep"), QStringLiteral("openAny:"));
    deep->setTarget(&target);
    MenuItem* holder = menu.addItemWithTitle(QStringLiteral("More"));
    holder->setSubmenu(submenu);

    // The item picked; nothing is sent for a separator, an item whose target
    // does not answer (disabled) or a submenu's holder.
    const struct {
        // Need not be an item of the menu that is opened: "Deep" sits in the submenu, and picking
        // it must still send its action.
        MenuItem* picked;
        QStringList calls;
    } cases[] = {
        {open, {QStringLiteral("showDetails")}},
        {deep, {QStringLiteral("openAny")}},
        {separator, {}},
        {refused, {}},
        {holder, {}},
        {nullptr, {}},
    };
    for (const auto& c : cases) {
        // One receiver serves all rows, so both logs start empty for each. Otherwise the rows that
        // expect no call would see the calls of the rows before them.
        target.calls.clear();
        target.senders.clear();
        // Capturing the row by reference works because the chooser runs inside popUpContextMenu(),
        // while the row is still alive.
        choose([&](Menu*) { return c.picked; });
        Menu::popUpContextMenu(&menu, mouseDownAt(QPointF(60, 60), &window.top), window.view);
        EXPECT_EQ(target.calls, c.calls) << (c.picked ? c.picked->title().toStdString() : "none");
        if (!c.calls.isEmpty()) {
            EXPECT_EQ(target.senders, QList<QObject*>{c.picked});
        }
    }
}

TEST_F(MenuTest, DisabledItemOfAMenuWithoutAutoenablingSendsNothing)
{
    Window window;
    Receiver target;
    Menu menu;
    // The target does answer "showDetails:", so with autoenabling on, validation would switch the
    // item back on. Only with it off does the flag set by hand decide.
    menu.setAutoenablesItems(false);
    MenuItem* off = menu.addItemWithTitle(QStringLiteral("Off"), QStringLiteral("showDetails:"));
    off->setTarget(&target);
    off->setEnabled(false);
    choose([&](Menu*) { return off; });
    Menu::popUpContextMenu(&menu, mouseDownAt(QPointF(60, 60), &window.top), window.view);
    EXPECT_TRUE(target.calls.isEmpty());
    // The direct way of performing an item is guarded by the same flag as picking it from an open
    // menu, and reports the refusal with false.
    EXPECT_FALSE(menu.performActionForItemAtIndex(0));
}

TEST_F(MenuTest, ItemsWithoutTargetGoThroughTheNilTargetHook)
{
    Menu menu;
    MenuItem* item = menu.addItemWithTitle(QStringLiteral("Print"), QStringLiteral("printDocument:"));
    EXPECT_FALSE(menu.performActionForItemAtIndex(0));   // disabled and no receiver

    QStringList sent;
    // An item without a target is disabled by default validation, as the first check shows, and a
    // disabled item never reaches the nil-target hook. This hook enables it, so both are needed.
    Menu::setValidationHook([](MenuItem*) { return true; });
    // Receives the action text unchanged, colon included. It returns true only when the menu item
    // itself is the sender, so a wrong sender would count as not handled.
    Menu::setNilTargetActionHook([&](const QString& action, QObject* sender) {
        sent << action;
        return sender == item;
    });
    EXPECT_TRUE(menu.performActionForItemAtIndex(0));
    EXPECT_EQ(sent, QStringList{QStringLiteral("printDocument:")});
}

// --- Validation -----------------------------------------------------------------------

TEST_F(MenuTest, AutoenablingValidatesEachItem)
{
    Receiver plain;
    ValidatingReceiver validating;
    Menu menu;
    auto add = [&](const QString& title, const QString& action, QObject* target, qint64 tag = 0) {
        MenuItem* item = menu.addItemWithTitle(title, action);
        item->setTarget(target);
        item->setTag(tag);
        item->setEnabled(false);   // what was set does not count while autoenabling
        return item;
    };
    MenuItem* answers = add(QStringLiteral("answers"), QStringLiteral("showDetails:"), &plain);
    MenuItem* notAnswering = add(QStringLiteral("not answering"), QStringLiteral("unknown:"), &plain);
    MenuItem* noTarget = add(QStringLiteral("no target"), QStringLiteral("showDetails:"), nullptr);
    MenuItem* noAction = add(QStringLiteral("no action"), QString(), &plain);
    MenuItem* validEven = add(QStringLiteral("even"), QStringLiteral("showDetails:"), &validating, 2);
    MenuItem* validOdd = add(QStringLiteral("odd"), QStringLiteral("showDetails:"), &validating, 3);
    MenuItem* holder = add(QStringLiteral("holder"), QString(), nullptr);
    holder->setSubmenu(new Menu);
    menu.addItem(MenuItem::separatorItem());
    MenuItem* separator = menu.itemAtIndex(menu.numberOfItems() - 1);

    // Without a hook an item is enabled if its target answers the action and, where the target has
    // validateMenuItem, that agrees. A submenu's holder is enabled without an action of its own,
    // and a separator stays disabled.
    menu.update();
    EXPECT_TRUE(answers->isEnabled());
    EXPECT_FALSE(notAnswering->isEnabled());
    EXPECT_FALSE(noTarget->isEnabled());
    EXPECT_FALSE(noAction->isEnabled());
    EXPECT_TRUE(validEven->isEnabled());
    EXPECT_FALSE(validOdd->isEnabled());
    EXPECT_TRUE(holder->isEnabled());
    EXPECT_FALSE(separator->isEnabled());

    // A hook decides every item with an action, targeted or not.
    QList<MenuItem*> asked;
    // The hook replaces the check of the target altogether: "no target" becomes enabled because
    // the hook says so, and "answers" becomes disabled although its target has the method.
    Menu::setValidationHook([&](MenuItem* item) {
        asked << item;
        return item == noTarget;
    });
    menu.update();
    EXPECT_TRUE(noTarget->isEnabled());
    EXPECT_FALSE(answers->isEnabled());
    EXPECT_FALSE(noAction->isEnabled());
    EXPECT_FALSE(asked.contains(noAction));
    EXPECT_FALSE(asked.contains(separator));
    // The five are answers, not answering, no target, even and odd. The item without an action,
    // the submenu's holder and the separator have nothing to send, so the hook is not asked about
    // them.
    EXPECT_EQ(asked.size(), 5);
}

TEST_F(MenuTest, WithoutAutoenablingItemsKeepTheirEnabledFlag)
{
    Receiver target;
    Menu menu;
    menu.setAutoenablesItems(false);
    MenuItem* on = menu.addItemWithTitle(QStringLiteral("on"), QStringLiteral("unknown:"));
    on->setTarget(&target);
    MenuItem* off = menu.addItemWithTitle(QStringLiteral("off"), QStringLiteral("showDetails:"));
    off->setTarget(&target);
    off->setEnabled(false);
    // This hook would enable whatever it is asked about, so "off" staying disabled proves that
    // update() does not validate here. "on" likewise stays enabled with an action its target
    // cannot answer.
    Menu::setValidationHook([](MenuItem*) { return true; });
    menu.update();
    EXPECT_TRUE(on->isEnabled());
    EXPECT_FALSE(off->isEnabled());
}

// --- Delegate and opening -------------------------------------------------------------

TEST_F(MenuTest, DelegateRebuildsTheMenuBeforeItOpens)
{
    Window window;
    Receiver target;
    Delegate delegate;
    delegate.rebuildTitles = {QStringLiteral("Fresh A"), QStringLiteral("Fresh B")};
    delegate.actionOfRebuilt = QStringLiteral("showDetails:");
    delegate.target = &target;
    Menu menu;
    menu.addItemWithTitle(QStringLiteral("Stale"));
    menu.setDelegate(&delegate);

    QStringList seenTitles;
    choose([&](Menu* shown) {
        // Written into the delegate's own log, so that the list compared below shows the menu
        // being chosen from after willOpen and before didClose.
        delegate.calls << QStringLiteral("shown");
        for (MenuItem* item : shown->items()) seenTitles << item->title();
        // Rebuilt tags start at 100, so 101 is the second title, "Fresh B". A menu still holding
        // the stale item would have no such tag and nothing would be sent.
        return shown->itemWithTag(101);
    });
    Menu::popUpContextMenu(&menu, mouseDownAt(QPointF(10, 10), &window.top), window.view);

    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("needsUpdate"), QStringLiteral("willOpen"),
                                           QStringLiteral("shown"), QStringLiteral("didClose")}));
    EXPECT_EQ(seenTitles, (QStringList{QStringLiteral("Fresh A"), QStringLiteral("Fresh B")}));
    // An ASSERT, because the next check reads the first sender and would go outside an empty list.
    ASSERT_EQ(target.calls.size(), 1);   // the rebuilt item was validated as enabled
    EXPECT_EQ(qobject_cast<MenuItem*>(target.senders.at(0))->title(), QStringLiteral("Fresh B"));
}

TEST_F(MenuTest, QMenuShowsItemsStatesAndSubmenusAndPerformsTriggeredItems)
{
    Receiver target;
    Delegate delegate;
    Menu menu;
    menu.setDelegate(&delegate);
    MenuItem* on = menu.addItemWithTitle(QStringLiteral("On & off"), QStringLiteral("showDetails:"), QStringLiteral("o"));
    on->setTarget(&target);
    on->setState(Platform::ControlStateValueOn);
    on->setToolTip(QStringLiteral("tip"));
    MenuItem* mixed = menu.addItemWithTitle(QStringLiteral("Mixed"), QStringLiteral("showDetails:"));
    mixed->setTarget(&target);
    mixed->setState(Platform::ControlStateValueMixed);
    menu.addItemWithTitle(QStringLiteral("Hidden"))->setHidden(true);
    menu.addItem(MenuItem::separatorItem());
    MenuItem* unanswered = menu.addItemWithTitle(QStringLiteral("Unanswered"), QStringLiteral("unknown:"));
    unanswered->setTarget(&target);
    auto* submenu = new Menu(QStringLiteral("Sub"));
    submenu->addItemWithTitle(QStringLiteral("Inner"), QStringLiteral("openAny:"))->setTarget(&target);
    menu.addItemWithTitle(QStringLiteral("Sub"))->setSubmenu(submenu);

    std::unique_ptr<QMenu> qmenu(menu.toQMenu());
    // Emitted by hand in place of showing the menu. The QMenu is filled in answer to this signal,
    // so its actions may only be read afterwards.
    emit qmenu->aboutToShow();
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("needsUpdate"), QStringLiteral("willOpen")}));
    const QList<QAction*> actions = qmenu->actions();
    // Six items were added and one is hidden, so five actions remain. The indexes used below count
    // these actions and not the menu's items.
    ASSERT_EQ(actions.size(), 5);   // the hidden item is left out
    // Qt takes a single ampersand in an action's text as the mark of a mnemonic, so the one in the
    // title has to be doubled. The shortcut text follows a tab, which Qt shows as a separate
    // column.
    EXPECT_EQ(actions[0]->text(), QStringLiteral("On && off\tCtrl+O"));
    EXPECT_TRUE(actions[0]->isChecked());
    EXPECT_EQ(actions[0]->toolTip(), QStringLiteral("tip"));
    EXPECT_FALSE(actions[1]->isChecked());
    EXPECT_FALSE(actions[1]->icon().isNull());   // the mixed mark
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_FALSE(actions[3]->isEnabled());
    ASSERT_NE(actions[4]->menu(), nullptr);

    actions[0]->trigger();
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("showDetails")});
    // The sender must be the MenuItem and not the QAction that was triggered, since receivers
    // declare their parameter as a MenuItem.
    EXPECT_EQ(target.senders, QList<QObject*>{on});

    QMenu* inner = actions[4]->menu();
    // A submenu's QMenu gets its own signal, as it would when the user opens it, before its
    // actions are read.
    emit inner->aboutToShow();
    ASSERT_EQ(inner->actions().size(), 1);
    inner->actions()[0]->trigger();
    EXPECT_EQ(target.calls.last(), QStringLiteral("openAny"));

    // Rebuilt on each opening: a new item shows up.
    menu.addItemWithTitle(QStringLiteral("Later"));
    // Five actions plus the new item make six. The pointers in the list fetched earlier belong to
    // the previous filling and are not used from here on.
    emit qmenu->aboutToShow();
    EXPECT_EQ(qmenu->actions().size(), 6);
    emit qmenu->aboutToHide();
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("didClose"));
}

// --- Where menus appear ------------------------------------------------------------------

TEST_F(MenuTest, ContextMenuAppearsAtTheEventLocationInItsWindow)
{
    Window window;
    Menu menu;
    menu.addItemWithTitle(QStringLiteral("One"));
    choose([](Menu*) { return nullptr; });
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(13);

    // Base space: origin at the window's bottom left, y up.
    Menu::popUpContextMenu(&menu, mouseDownAt(QPointF(62, 35), &window.top), window.view, font);
    ASSERT_EQ(shownMenus.size(), 1);
    EXPECT_EQ(Menu::lastPopUp().menu, &menu);
    // Base y runs up and widget y down, so 35 above the bottom of a window 300 high is 265 below
    // its top. The x value stays the same.
    EXPECT_EQ(Menu::lastPopUp().globalPosition, window.top.mapToGlobal(QPoint(62, 300 - 35)));
    EXPECT_EQ(Menu::lastPopUp().font.pixelSize(), 13);

    // Without a window in the event, the view's window is the base.
    Menu::popUpContextMenu(&menu, Event::mouseEvent(EventType::LeftMouseDown, QPointF(5, 5), 0, 0, nullptr, 1),
                           window.view);
    EXPECT_EQ(Menu::lastPopUp().globalPosition, window.top.mapToGlobal(QPoint(5, 295)));

    // No view: nothing shown.
    Menu::popUpContextMenu(&menu, mouseDownAt(QPointF(1, 1), &window.top), nullptr);
    // Still two: the call without a view returns before the chooser is asked.
    EXPECT_EQ(shownMenus.size(), 2);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("no view")));
}

TEST_F(MenuTest, PositioningItemIsPlacedAtAPointOfTheView)
{
    Receiver target;
    Menu menu;
    MenuItem* first = menu.addItemWithTitle(QStringLiteral("First"), QStringLiteral("showDetails:"));
    first->setTarget(&target);
    MenuItem* second = menu.addItemWithTitle(QStringLiteral("Second"), QStringLiteral("showDetails:"));
    second->setTarget(&target);

    for (bool flipped : {false, true}) {
        Window window(flipped);
        choose([&](Menu*) { return second; });
        EXPECT_TRUE(menu.popUpMenuPositioningItem(second, QPointF(20, 30), window.view));
        // The view is 100 high at widget (50, 160) of the window.
        const QPoint widgetPoint = flipped ? QPoint(20, 30) : QPoint(20, 100 - 30);
        // Unflipped, 30 above the bottom of a view 100 high is 70 below its top. Flipped, the
        // point is already a widget point. The global position follows from the view's place in
        // its window.
        EXPECT_EQ(Menu::lastPopUp().globalPosition, window.view->mapToGlobal(widgetPoint)) << flipped;
        EXPECT_EQ(Menu::lastPopUp().positioningItem, second);
    }
    // One call for each of the two passes, since the chosen item is also performed and not only
    // positioned.
    EXPECT_EQ(target.calls.size(), 2);

    choose([](Menu*) { return nullptr; });
    EXPECT_FALSE(menu.popUpMenuPositioningItem(first, QPointF(0, 0), nullptr));
}

// --- Pop-up buttons --------------------------------------------------------------------------

TEST_F(MenuTest, PopUpButtonSelectsByTagIndexAndTitle)
{
    PopUpButton button(QRectF(0, 0, 120, 22));
    EXPECT_EQ(button.selectedItem(), nullptr);
    EXPECT_EQ(button.selectedTag(), -1);
    EXPECT_EQ(button.indexOfSelectedItem(), -1);

    // Titles are unique in a pop-up button: adding "Low" again removes the first one and appends
    // the new one, which leaves Medium, High, Low.
    button.addItemsWithTitles({QStringLiteral("Low"), QStringLiteral("Medium"), QStringLiteral("High"),
                               QStringLiteral("Low")});
    EXPECT_EQ(button.itemTitles(), (QStringList{QStringLiteral("Medium"), QStringLiteral("High"), QStringLiteral("Low")}));
    for (qint64 i = 0; i < button.numberOfItems(); ++i) button.itemAtIndex(i)->setTag(10 * (i + 1));

    // A pop-up with items has a selection: the first item until told otherwise.
    EXPECT_EQ(button.titleOfSelectedItem(), QStringLiteral("Medium"));
    EXPECT_EQ(button.selectedTag(), 10);

    EXPECT_TRUE(button.selectItemWithTag(30));
    EXPECT_EQ(button.indexOfSelectedItem(), 2);
    EXPECT_EQ(button.title(), QStringLiteral("Low"));
    EXPECT_EQ(button.itemAtIndex(2)->state(), Platform::ControlStateValueOn);

    EXPECT_FALSE(button.selectItemWithTag(99));
    EXPECT_EQ(button.selectedTag(), 30);   // unchanged

    // Selecting moves the mark as well: the item at 1 gets it and the one at 2 loses it, so a
    // single item is marked at a time.
    button.selectItemAtIndex(1);
    EXPECT_EQ(button.selectedTag(), 20);
    EXPECT_EQ(button.itemAtIndex(2)->state(), Platform::ControlStateValueOff);
    button.selectItemAtIndex(7);           // out of range: unchanged
    EXPECT_EQ(button.selectedTag(), 20);

    // -1 clears the selection on purpose, unlike an index past the end, which is ignored.
    button.selectItemAtIndex(-1);
    EXPECT_EQ(button.selectedItem(), nullptr);
    EXPECT_EQ(button.selectedTag(), -1);

    button.selectItemWithTitle(QStringLiteral("Low"));
    button.removeItemWithTitle(QStringLiteral("Low"));   // the selection goes: back to the first
    EXPECT_EQ(button.titleOfSelectedItem(), QStringLiteral("Medium"));
}

TEST_F(MenuTest, PopUpButtonSizesToFitItsTitleWithTheArrowsAndItsSizeClass)
{
    PopUpButton button(QRectF(0, 0, 100, 20), true);
    button.addItemsWithTitles({QStringLiteral("Options"), QStringLiteral("First")});
    button.setFont(Platform::Fonts::systemFontOfSize(10));
    // Measured with the button's own font, after it was set, so the expected width does not depend
    // on the fonts of the machine running the test.
    const qreal titleWidth = Platform::StringDrawing::sizeWithAttributes(
        QStringLiteral("Options"), {{Platform::AttributeName::Font, button.font()}}).width();
    struct Case {
        Platform::ControlSize size;
        qreal height;
    };
    for (const Case& c : {Case{Platform::ControlSize::Regular, 22}, Case{Platform::ControlSize::Small, 19},
                          Case{Platform::ControlSize::Mini, 16}}) {
        button.setControlSize(c.size);
        button.sizeToFit();
        // The width is the title plus 26, rounded up, whatever the size class, and only the height
        // changes with it. The frame left by the previous pass must not influence the next one,
        // and the origin stays.
        EXPECT_EQ(button.frame(), QRectF(0, 0, std::ceil(titleWidth + 26), c.height));
    }
    // A longer title gives a wider button; the width is whole points.
    button.setTitle(QStringLiteral("Options and more"));
    button.sizeToFit();
    EXPECT_GT(button.frame().width(), std::ceil(titleWidth + 26));
    EXPECT_EQ(button.frame().width(), std::floor(button.frame().width()));
}

TEST_F(MenuTest, PullDownTitleItemIsNeverSelected)
{
    Receiver target;
    PopUpButton button(QRectF(0, 0, 120, 22), true);
    button.addItemsWithTitles({QStringLiteral("Add event"), QStringLiteral("Birth"), QStringLiteral("Death")});
    button.itemAtIndex(0)->setTag(-1);
    button.itemAtIndex(1)->setTag(1);
    button.itemAtIndex(2)->setTag(-12);
    button.setTarget(&target);
    button.setAction(QStringLiteral("pick:"));

    EXPECT_EQ(button.title(), QStringLiteral("Add event"));
    EXPECT_EQ(button.selectedItem(), nullptr);
    button.selectItemAtIndex(0);
    EXPECT_EQ(button.selectedItem(), nullptr);
    // A tag that exists, but on the title item of a pull-down, is treated like one that is not
    // found.
    EXPECT_FALSE(button.selectItemWithTag(-1));

    // The menu shown leaves the title out; picking it (as a stale chooser
    // might) selects and sends nothing.
    choose([](Menu* menu) { return menu->itemAtIndex(0); });
    button.performClick();
    EXPECT_EQ(button.selectedItem(), nullptr);
    EXPECT_TRUE(target.calls.isEmpty());

    // The items have no action of their own, so the button's action is sent and the button is the
    // sender.
    choose([](Menu* menu) { return menu->itemWithTag(-12); });
    button.performClick();
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("pick")});
    EXPECT_EQ(target.senders, QList<QObject*>{&button});
    EXPECT_EQ(target.tagWhilePicking, -12);   // selected before the action
    EXPECT_EQ(button.title(), QStringLiteral("Add event"));   // the title stays
    EXPECT_EQ(button.itemAtIndex(2)->state(), Platform::ControlStateValueOff);   // no mark in a pull-down
    EXPECT_EQ(Menu::lastPopUp().globalPosition, button.mapToGlobal(QPoint(0, 22)));   // below the button
}

TEST_F(MenuTest, PopUpButtonPickSelectsThenSendsTheItemsOrTheButtonsAction)
{
    Receiver target;
    PopUpButton button(QRectF(0, 0, 120, 22));
    button.addItemsWithTitles({QStringLiteral("A"), QStringLiteral("B")});
    button.itemAtIndex(1)->setTag(5);
    // Has its own action and target, which go before those of the button. Its sender is then the
    // item and not the button.
    MenuItem* own = new MenuItem(QStringLiteral("Own"), QStringLiteral("showDetails:"));
    own->setTarget(&target);
    own->setTag(6);
    button.menu()->addItem(own);
    button.setTarget(&target);
    button.setAction(QStringLiteral("pick:"));
    int changes = 0;
    QObject::connect(&button, &PopUpButton::selectionDidChange, [&] { ++changes; });

    choose([](Menu* menu) { return menu->itemWithTag(5); });
    button.mouseDown(Event());
    EXPECT_EQ(button.selectedTag(), 5);
    EXPECT_EQ(target.calls, QStringList{QStringLiteral("pick")});
    EXPECT_EQ(target.tagWhilePicking, 5);
    EXPECT_EQ(changes, 1);
    // A pop-up opens with the selected item over the button.
    EXPECT_EQ(Menu::lastPopUp().positioningItem, button.itemAtIndex(0));
    EXPECT_EQ(Menu::lastPopUp().globalPosition, button.mapToGlobal(QPoint(0, 0)));

    choose([&](Menu*) { return own; });
    button.performClick();
    EXPECT_EQ(Menu::lastPopUp().positioningItem, button.itemAtIndex(1));
    EXPECT_EQ(button.selectedTag(), 6);
    EXPECT_EQ(target.calls.last(), QStringLiteral("showDetails"));
    EXPECT_EQ(target.senders.last(), own);
    EXPECT_EQ(target.calls.size(), 2);

    // Nothing chosen, or a disabled button: nothing changes.
    choose([](Menu*) { return nullptr; });
    button.performClick();
    button.setEnabled(false);
    choose([](Menu* menu) { return menu->itemAtIndex(0); });
    button.performClick();
    EXPECT_EQ(button.selectedTag(), 6);
    EXPECT_EQ(target.calls.size(), 2);
    // Two picks and one opening without a choice. The click on the disabled button opened no menu,
    // so its chooser was never asked.
    EXPECT_EQ(shownMenus.size(), 3);
}

TEST_F(MenuTest, PopUpButtonMenuIsRebuiltByItsDelegateBeforeOpening)
{
    Receiver target;
    Delegate delegate;
    delegate.rebuildTitles = {QStringLiteral("Title"), QStringLiteral("Person"), QStringLiteral("Family")};
    PopUpButton button(QRectF(0, 0, 120, 22), true);
    button.addItemWithTitle(QStringLiteral("Title"));
    button.menu()->setDelegate(&delegate);
    button.setTarget(&target);
    button.setAction(QStringLiteral("pick:"));

    choose([](Menu* menu) { return menu->itemWithTitle(QStringLiteral("Family")); });
    button.performClick();
    EXPECT_EQ(delegate.calls.first(), QStringLiteral("needsUpdate"));
    EXPECT_EQ(button.titleOfSelectedItem(), QStringLiteral("Family"));
    // "Family" is the third rebuilt title, so its tag is 100 + 2. The delegate gave it no action,
    // so the button's "pick:" went out, with the new item already selected.
    EXPECT_EQ(target.tagWhilePicking, 102);
}

// Observers of the will-pop-up notice rebuild the menu just before it opens,
// whichever way it is opened; a disabled button opens nothing and posts nothing.
TEST_F(MenuTest, PopUpButtonAnnouncesItsPopUpSoObserversCanAddItems)
{
    Receiver target;
    struct Case {
        const char* label;
        std::function<void(PopUpButton&)> open;
        bool enabled;
        bool opens;
    };
    auto key = [](int qtKey, Qt::KeyboardModifiers modifiers) {
        return [qtKey, modifiers](PopUpButton& button) {
            // The event carries the text " " for the space bar and none for the other keys, so a
            // handler can go by the key or by the text.
            QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, qtKey == Qt::Key_Space ? QStringLiteral(" ") : QString());
            QApplication::sendEvent(&button, &press);
        };
    };
    const Case cases[] = {
        {"click", [](PopUpButton& b) { b.mouseDown(Event()); }, true, true},
        {"perform click", [](PopUpButton& b) { b.performClick(); }, true, true},
        {"space", key(Qt::Key_Space, Qt::NoModifier), true, true},
        {"down arrow", key(Qt::Key_Down, Qt::NoModifier), true, true},
        {"up arrow", key(Qt::Key_Up, Qt::NoModifier), true, true},
        {"ctrl space", key(Qt::Key_Space, Qt::ControlModifier), true, false},
        {"letter", key(Qt::Key_A, Qt::NoModifier), true, false},
        {"click when disabled", [](PopUpButton& b) { b.performClick(); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        PopUpButton button(QRectF(0, 0, 120, 22), true);
        button.addItemWithTitle(QStringLiteral("Actions"));
        button.setEnabled(c.enabled);
        QStringList heard;
        auto& center = Platform::NotificationCenter::defaultCenter();
        // Registered for this one button as the sender of the notice. The token is kept because
        // the observer must be removed again before the row ends.
        const quint64 token = center.addObserver(
            nullptr, Platform::PopUpButtonWillPopUpNotification, QVariant::fromValue<QObject*>(&button),
            [&](const Platform::Notification& n) {
                // Nothing is shown yet when the notice arrives.
                heard << (shownMenus.isEmpty() ? QStringLiteral("before") : QStringLiteral("after"));
                EXPECT_EQ(n.object.value<QObject*>(), &button);
                PopUpButton* sender = qobject_cast<PopUpButton*>(n.object.value<QObject*>());
                sender->removeAllItems();
                sender->addItemsWithTitles({QStringLiteral("Actions"), QStringLiteral("Export")});
                MenuItem* added = sender->itemWithTitle(QStringLiteral("Export"));
                added->setTarget(&target);
                // Set while the notice is being handled. The item is enabled and can be chosen
                // only if the menu is validated after the observers have run.
                added->setAction(QStringLiteral("showDetails:"));
            });
        // The list belongs to the fixture and still holds the menu of the row before. Without
        // clearing it the observer would log "after" even for a correct order.
        shownMenus.clear();
        QStringList titlesShown;
        // Installed directly and not through choose(), because it also notes the titles shown. It
        // therefore has to add the menu to shownMenus itself.
        Menu::setChooserForTesting([&](Menu* menu) {
            shownMenus << menu;
            for (const MenuItem* item : menu->items()) titlesShown << item->title();
            return menu->itemWithTitle(QStringLiteral("Export"));
        });
        const qsizetype callsBefore = target.calls.size();
        c.open(button);
        // The observer captures variables of this pass by reference, so it must not outlive them.
        center.removeObserver(token);

        if (c.opens) {
            EXPECT_EQ(heard, QStringList{QStringLiteral("before")});
            EXPECT_EQ(titlesShown, (QStringList{QStringLiteral("Actions"), QStringLiteral("Export")}));
            ASSERT_EQ(target.calls.size(), callsBefore + 1);   // the added item was chosen
            EXPECT_EQ(target.calls.last(), QStringLiteral("showDetails"));
        } else {
            EXPECT_TRUE(heard.isEmpty());
            EXPECT_TRUE(shownMenus.isEmpty());
            EXPECT_EQ(target.calls.size(), callsBefore);
        }
    }
}

TEST_F(MenuTest, PopUpButtonOwnsAnUnownedMenuAndSurvivesAForeignOnesDeletion)
{
    // A QPointer turns null when its object is deleted, which lets the test see the button delete
    // the menu without touching freed memory.
    QPointer<Menu> given = new Menu;
    given->addItemWithTitle(QStringLiteral("X"));
    {
        PopUpButton button;
        // The menu has no parent, so the button takes it over and deletes it once another menu
        // replaces it.
        button.setMenu(given);
        EXPECT_EQ(button.menu(), given);
        EXPECT_EQ(button.titleOfSelectedItem(), QStringLiteral("X"));

        Menu owner;
        // This menu has a parent, so the button only refers to it and leaves its deletion to
        // others.
        auto* foreign = new Menu(QString(), &owner);
        foreign->addItemWithTitle(QStringLiteral("Y"));
        button.setMenu(foreign);
        EXPECT_TRUE(given.isNull());   // the replaced own menu went
        // The button still uses this menu, so it has to notice the deletion and put an empty one
        // in its place. Otherwise the calls below would go through a dangling pointer.
        delete foreign;
        ASSERT_NE(button.menu(), nullptr);   // an empty one of its own
        EXPECT_EQ(button.numberOfItems(), 0);
        EXPECT_EQ(button.selectedTag(), -1);
    }
}

TEST_F(MenuTest, PopUpButtonDrawsItsTitleAndArrows)
{
    QWidget window;
    window.resize(300, 80);
    auto* popUp = new PopUpButton(QRectF(10, 44, 160, 22));
    auto* pullDown = new PopUpButton(QRectF(10, 10, 160, 22), true);
    popUp->setParent(&window);
    pullDown->setParent(&window);
    // The same turn from bottom-left to top-left: 80 - 44 - 22 = 14 for the pop-up and 80 - 10 -
    // 22 = 48 for the pull-down, so the pop-up is the upper one in the picture.
    popUp->setGeometry(10, 80 - 44 - 22, 160, 22);
    pullDown->setGeometry(10, 80 - 10 - 22, 160, 22);
    popUp->addItemsWithTitles({QStringLiteral("Medium quality"), QStringLiteral("High")});
    pullDown->addItemsWithTitles({QStringLiteral("Add event"), QStringLiteral("Birth")});
    window.show();
    const QImage image = window.grab().toImage();
    image.save(QDir(Testing::testRoot()).filePath(QStringLiteral("menu-popup-buttons.png")));

    // Dark title ink in the left part and arrow ink at the right end of each.
    auto darkPixels = [&](const QRect& area) {
        int count = 0;
        // QRect's bottom() and right() name the last row and column inside the area, so both loops
        // run up to and including them.
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (qGray(image.pixel(x, y)) < 100) ++count;
        return count;
    };
    for (const PopUpButton* button : {popUp, pullDown}) {
        const QRect r = button->geometry();
        // For the pop-up at (10, 14) this covers x 18 to 77 and y 18 to 31, where the title
        // starts. The next area, x 153 to 164, lies at the right end, so ink from the title's
        // start cannot pass for arrows.
        EXPECT_GT(darkPixels(QRect(r.left() + 8, r.top() + 4, 60, 14)), 20);
        EXPECT_GT(darkPixels(QRect(r.right() - 16, r.top() + 3, 12, 16)), 5);
    }
}

} // namespace MenuTestDetail

#include "MenuTest.moc"
