/*
 * Checks how a toolbar gets its items from a delegate, sends their actions and takes its place in
 * a window. The controller supplies the identifiers and the items, and it is also the target of
 * the add button and the delete item, whose actions it records as text. The print item names no
 * target, so its action and its validation go to the application delegate. That delegate is set
 * globally, which makes the order of setting and clearing it part of the tests.
 */
#include "Platform/UI/Button.h"
#include "Platform/UI/ResponderChain.h"
#include "Platform/UI/Toolbar.h"
#include "Platform/UI/Window.h"

#include "support/TestSupport.h"

#include <QToolButton>
#include <gtest/gtest.h>

namespace ToolbarTestFile {

using Platform::Toolbar;
using Platform::ToolbarItem;

// Builds the items as an editor window's controller does, and takes their actions.
class Controller : public QObject {
    Q_OBJECT
public:
    QStringList received;
    // Becomes null by itself when the item is destroyed, so a later request makes a new one and a
    // test can see whether the item is still alive.
    QPointer<ToolbarItem> deleteItem; // made once and kept, enabled by hand

    // Two of these six never show, for different reasons: "Secret" is missing from the allowed
    // list, while "Unknown" is allowed but gets no item.
    Q_INVOKABLE QStringList toolbarDefaultItemIdentifiers(Platform::Toolbar*)
    {
        return {"Add", "Delete", Platform::ToolbarFlexibleSpaceItemIdentifier, "Print", "Secret", "Unknown"};
    }
    Q_INVOKABLE QStringList toolbarAllowedItemIdentifiers(Platform::Toolbar*)
    {
        return {"Add", "Delete", "Print", "Unknown", Platform::ToolbarFlexibleSpaceItemIdentifier};
    }
    // Gives a new item on each request for "Add" and "Print", but the same one for "Delete", so
    // that its enabled state carries over between requests.
    Q_INVOKABLE Platform::ToolbarItem* toolbarItemForItemIdentifier(Platform::Toolbar*, QString identifier, bool)
    {
        if (identifier == QLatin1String("Add")) {
            auto* item = new ToolbarItem(identifier);
            item->setLabel(QStringLiteral("Add"));
            auto* control = new Platform::Button(QRectF(0, 0, 56, 32));
            control->setTarget(this);
            control->setAction(QStringLiteral("addTextObject:"));
            // Target and action sit on the button and not on the item, so the sender that arrives
            // in addTextObject is the button.
            item->setView(control);
            item->setMinSize(QSizeF(56, 32));
            return item;
        }
        if (identifier == QLatin1String("Delete")) {
            if (!deleteItem) {
                // The controller is the parent, which ties the item's life to the controller and
                // not to a toolbar that shows it.
                deleteItem = new ToolbarItem(identifier, this);
                deleteItem->setLabel(QStringLiteral("Delete"));
                deleteItem->setTarget(this);
                deleteItem->setAction(QStringLiteral("deleteSelectedObjects:"));
                // The enabled state is set by hand, so automatic validation must not replace it.
                deleteItem->setAutovalidates(false);
                deleteItem->setEnabled(false);
            }
            return deleteItem;
        }
        if (identifier == QLatin1String("Print")) {
            auto* item = new ToolbarItem(identifier);
            item->setLabel(QStringLiteral("Print"));
            item->setAction(QStringLiteral("print:")); // no target: the responder chain
            return item;
        }
        // The flexible space has no branch here either, yet it is among the shown items: the
        // toolbar does not depend on the delegate for it.
        return nullptr;
    }

    Q_INVOKABLE void addTextObject(QObject* sender) { received << QStringLiteral("add from ") + sender->metaObject()->className(); }
    Q_INVOKABLE void deleteSelectedObjects(QObject* sender)
    {
        // Relies on the toolbar item itself being the sender, which holds because the action is
        // set on the item and not on a control inside it.
        received << QStringLiteral("delete from ") + qobject_cast<ToolbarItem*>(sender)->itemIdentifier();
    }
};

// Answers print: for the whole application, and only while allowed.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    bool allowPrint = true;
    int printed = 0;
    Q_INVOKABLE void print(QObject*) { ++printed; }
    Q_INVOKABLE bool validateToolbarItem(Platform::ToolbarItem*) { return allowPrint; }
};

} // namespace ToolbarTestFile

using namespace ToolbarTestFile;

TEST(Toolbar, ItemsComeFromTheDelegateAndTheirControlsAndButtonsReachTheirTargets)
{
    Controller controller;
    AppDelegate app;
    // Comes before the toolbar asks for its items, so that Print has a receiver when it is
    // validated.
    Platform::ResponderChain::setApplicationDelegate(&app);
    Platform::Window window(QSizeF(400, 300));
    window.setContentView(new Platform::View);
    auto* toolbar = new Toolbar(QStringLiteral("DiagramEditWindowToolbar"));
    toolbar->setDelegate(&controller);
    window.setToolbar(toolbar);
    window.makeKeyAndOrderFront();

    // Not allowed and unknown identifiers are left out, and said so.
    QStringList shown;
    for (ToolbarItem* item : toolbar->items()) shown << item->itemIdentifier();
    EXPECT_EQ(shown, (QStringList{"Add", "Delete", Platform::ToolbarFlexibleSpaceItemIdentifier, "Print"}));
    EXPECT_TRUE(Testing::logContains(QStringLiteral("\"Secret\" is not allowed")));
    EXPECT_TRUE(Testing::logContains(QStringLiteral("no item for \"Unknown\"")));

    // The control inside an item sends its own action to its own target.
    auto* add = qobject_cast<Platform::Button*>(toolbar->itemWithIdentifier("Add")->view());
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(add->isVisibleTo(&window));
    add->performClick();
    EXPECT_EQ(controller.received, QStringList{"add from Platform::Button"});

    // The kept delete item stays as its controller sets it: disabled, then enabled.
    auto* deleteButton = qobject_cast<QToolButton*>(controller.deleteItem->button());
    ASSERT_NE(deleteButton, nullptr);
    EXPECT_FALSE(deleteButton->isEnabled());
    deleteButton->click();
    // Sending by code is refused as well, not just the click on the disabled button.
    EXPECT_FALSE(controller.deleteItem->sendAction());
    controller.deleteItem->setEnabled(true);
    EXPECT_TRUE(deleteButton->isEnabled());
    deleteButton->click();
    EXPECT_EQ(controller.received.last(), QStringLiteral("delete from Delete"));

    // Without a target the action goes along the responder chain, validated there.
    ToolbarItem* print = toolbar->itemWithIdentifier("Print");
    EXPECT_TRUE(print->isEnabled());
    qobject_cast<QToolButton*>(print->button())->click();
    EXPECT_EQ(app.printed, 1);
    app.allowPrint = false;
    // The flag is a plain field that notifies nobody, so the item stays enabled until validation
    // asks the delegate again.
    toolbar->validateVisibleItems();
    EXPECT_FALSE(print->isEnabled());
    EXPECT_FALSE(print->sendAction());
    EXPECT_EQ(app.printed, 1);

    // The delegate is a local object, so the global pointer must be cleared before it goes. The
    // next test also counts on there being none.
    Platform::ResponderChain::setApplicationDelegate(nullptr);
}

TEST(Toolbar, AnActionNobodyAnswersDisablesItsItem)
{
    Controller controller;
    Toolbar toolbar(QStringLiteral("T"));
    toolbar.setDelegate(&controller); // Print finds no receiver: no application delegate answers print:
    EXPECT_FALSE(toolbar.itemWithIdentifier("Print")->isEnabled());
}

TEST(Toolbar, TheWindowGrowsByTheToolbarAndItsContentKeepsItsSize)
{
    Controller controller;
    Platform::Window window(QSizeF(400, 300));
    auto* content = new Platform::View;
    window.setContentView(content);
    auto* toolbar = new Toolbar(QStringLiteral("T"));
    toolbar->setDelegate(&controller);
    window.setToolbar(toolbar);
    EXPECT_EQ(content->frame(), QRectF(0, 0, 400, 300));
    // With a size hint 40 high, the window becomes 340 high and the content starts at y 40 in the
    // window, while its own frame still starts at 0.
    EXPECT_EQ(window.height(), 300 + toolbar->sizeHint().height());
    EXPECT_EQ(toolbar->geometry().top(), 0);
    EXPECT_EQ(content->mapTo(&window, QPoint(0, 0)).y(), toolbar->sizeHint().height());

    // Taking it away gives the height back; the kept item outlives the toolbar.
    window.setToolbar(nullptr);
    EXPECT_EQ(window.height(), 300);
    EXPECT_EQ(content->frame(), QRectF(0, 0, 400, 300));
    EXPECT_FALSE(controller.deleteItem.isNull());
}

#include "ToolbarTest.moc"
