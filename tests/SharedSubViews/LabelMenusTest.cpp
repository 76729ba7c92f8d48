/*
 * Checks the label menu in its plain form and in the form for a set of records, including what
 * choosing an item does to them. In the plain form an item represents the label itself; with
 * records it carries a map with the label and the records, and performActionForItem sends a label
 * item to LabelMenus::labelClassTarget, which adds or removes the label. An item's state belongs
 * to the moment its menu was built, so the tests build a new menu after a change. The extra items
 * for removing and editing labels appear only under certain conditions, which have tests of their
 * own.
 */
#include "Classes/SharedSubViews/LabelMenus.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Label.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "support/TestSupport.h"

#include "OrvantaCore/TreeFixture.h"

#include <gtest/gtest.h>

#include <QObject>

#include <memory>

namespace LabelMenusTestCpp {

using MenuPtr = std::unique_ptr<Platform::Menu>;
using Platform::ControlStateValueMixed;
using Platform::ControlStateValueOff;
using Platform::ControlStateValueOn;

// A pane that offers to edit the labels.
class LabelEditingPane : public QObject {
    Q_OBJECT
public:
    // The menu is handed a plain QObject, so this invokable method is what sets the pane apart
    // from a target without label editing.
    Q_INVOKABLE void editLabels(QObject* sender) { lastSender = sender; }
    QObject* lastSender = nullptr;
};

class LabelMenusTest : public TreeFixture {
protected:
    LabelRef label(const QString& title, const QString& icon = QString())
    {
        LabelRef l = ContextAdditions::createNewLabel(*context, title, icon);
        // A function that returns a value cannot use ASSERT, so a failed creation is reported here
        // and the test goes on.
        EXPECT_TRUE(l);
        return l;
    }
    BaseObjectRef person()
    {
        return BaseObjectRef(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));
    }
    static bool carries(const BaseObject* record, const Label* l)
    {
        // Compares pointers, so another label with the same title does not count.
        for (const Platform::ManagedObjectRef& carried : record->labels())
            if (carried.get() == l) return true;
        return false;
    }
    static Label* labelOf(const Platform::MenuItem* item)
    {
        // Meant for menus built with records; without the map or its label entry the lookup ends
        // in an invalid variant.
        return Platform::objectFromVariant<Label>(item->representedObject().toMap().value(QStringLiteral("label")));
    }
};

TEST_F(LabelMenusTest, PlainMenuListsTheLabelsByTitleWithIconsAndTagsFromOne)
{
    EXPECT_EQ(MenuPtr(LabelMenus::labelMenuWithManagedObjectContext(*context))->numberOfItems(), 0) << "a tree without labels";

    LabelRef beta = label(QStringLiteral("beta"), QStringLiteral("LabelIcon_Red"));
    LabelRef alphaLower = label(QStringLiteral("alpha"), QStringLiteral("LabelIcon_Blue"));
    LabelRef alphaUpper = label(QStringLiteral("Alpha"), QStringLiteral("LabelIcon_Green"));
    // This label is given no icon name and then loses its title, yet the loop below requires a
    // 16×16 picture for it as for the others.
    LabelRef untitled = label(QStringLiteral("x"));
    untitled->setTitle(QString());

    MenuPtr menu(LabelMenus::labelMenuWithManagedObjectContext(*context));
    // Plain comparison: the empty title first, upper case before lower case.
    const QList<Label*> expected{untitled.get(), alphaUpper.get(), alphaLower.get(), beta.get()};
    ASSERT_EQ(menu->numberOfItems(), expected.size());
    for (qint64 index = 0; index < expected.size(); ++index) {
        const Platform::MenuItem* item = menu->itemAtIndex(index);
        SCOPED_TRACE(index);
        EXPECT_EQ(Platform::objectFromVariant<Label>(item->representedObject()), expected.at(index));
        EXPECT_EQ(item->title(), expected.at(index)->title());
        EXPECT_EQ(item->tag(), index + 1);
        EXPECT_EQ(item->state(), ControlStateValueOff);
        ASSERT_EQ(item->image().size(), QSize(16, 16));
        EXPECT_EQ(item->image(), Platform::Images::imageNamed(expected.at(index)->icon(), QSizeF(16, 16)));
    }
    EXPECT_TRUE(menu->itemAtIndex(0)->title().isEmpty());
}

TEST_F(LabelMenusTest, CheckItemsShowWhetherAllSomeOrNoneOfTheRecordsCarryTheLabel)
{
    // Created as All, Some, None, but the menu sorts by title, so the rows come as All, None,
    // Some.
    LabelRef all = label(QStringLiteral("All"));
    LabelRef some = label(QStringLiteral("Some"));
    LabelRef none = label(QStringLiteral("None"));
    BaseObjectRef first = person(), second = person(), third = person();
    for (BaseObject* record : {first.get(), second.get(), third.get()}) record->addLabel(all.get());
    second->addLabel(some.get());
    const QList<Platform::ManagedObjectRef> records{first, second, third};

    MenuPtr menu(LabelMenus::labelMenuWithManagedObjectContext(*context, records));
    struct Expected {
        Label* label;
        int state;
    };
    const Expected rows[] = {{all.get(), ControlStateValueOn}, {none.get(), ControlStateValueOff}, {some.get(), ControlStateValueMixed}};
    // Three labels, the separator and the item that removes all labels.
    ASSERT_EQ(menu->numberOfItems(), 5);
    for (qint64 index = 0; index < 3; ++index) {
        const Platform::MenuItem* item = menu->itemAtIndex(index);
        SCOPED_TRACE(item->title().toStdString());
        EXPECT_EQ(labelOf(item), rows[index].label);
        EXPECT_EQ(item->state(), rows[index].state);
        EXPECT_EQ(item->tag(), index + 1);
        EXPECT_EQ(item->target(), LabelMenus::labelClassTarget());
        EXPECT_EQ(item->action(), QStringLiteral("labelItemClicked:"));
        // The map lists the whole selection, even for a label that no record carries, since
        // choosing the item has to reach all three.
        EXPECT_EQ(item->representedObject().toMap().value(QStringLiteral("objects")).toList().size(), 3);
    }
    EXPECT_TRUE(menu->itemAtIndex(3)->isSeparatorItem());
    const Platform::MenuItem* removeAll = menu->itemAtIndex(4);
    EXPECT_EQ(removeAll->tag(), LabelMenus::RemoveAllLabelsTag);
    // Pins the number as well as the constant. Label tags count up from 1, so 1000 stays apart
    // from them while there are fewer than 1000 labels.
    EXPECT_EQ(removeAll->tag(), 1000);
    EXPECT_EQ(removeAll->title(), Platform::localizedString(QStringLiteral("_Label_RemoveAllLabels")));
    EXPECT_NE(removeAll->title(), QStringLiteral("_Label_RemoveAllLabels"));
    EXPECT_EQ(removeAll->target(), LabelMenus::labelClassTarget());
    EXPECT_EQ(removeAll->action(), QStringLiteral("removeAllLabels:"));
    EXPECT_EQ(removeAll->representedObject().toMap().value(QStringLiteral("objects")).toList().size(), 3);
}

TEST_F(LabelMenusTest, NoRemoveAllItemWhenNoRecordCarriesALabel)
{
    label(QStringLiteral("A"));
    label(QStringLiteral("B"));
    BaseObjectRef plain = person();
    // One record without labels, then no records at all: both give just the two label items, with
    // neither separator nor remove item.
    const QList<QList<Platform::ManagedObjectRef>> objectLists{{plain}, {}};
    for (const QList<Platform::ManagedObjectRef>& objects : objectLists) {
        SCOPED_TRACE(objects.size());
        MenuPtr menu(LabelMenus::labelMenuWithManagedObjectContext(*context, objects));
        ASSERT_EQ(menu->numberOfItems(), 2);
        for (const Platform::MenuItem* item : menu->items()) {
            EXPECT_FALSE(item->isSeparatorItem());
            EXPECT_EQ(item->state(), ControlStateValueOff);
        }
    }
}

// What an item does follows from how many records carry its label: if some or none do, the label
// goes to those lacking it; if all do, it is taken off all. With two records the number of
// carriers runs 1, 2, 0, 2 through this test.
TEST_F(LabelMenusTest, ChoosingAMixedLabelGivesItToAllAndChoosingItAgainTakesItOffAll)
{
    LabelRef a = label(QStringLiteral("A"));
    BaseObjectRef first = person(), second = person();
    first->addLabel(a.get());
    const QList<Platform::ManagedObjectRef> records{first, second};

    MenuPtr menu(LabelMenus::labelMenuWithManagedObjectContext(*context, records));
    Platform::MenuItem* item = menu->itemWithTitle(QStringLiteral("A"));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->state(), ControlStateValueMixed);
    // Through the item's own target and action, as the menu sends it.
    ASSERT_TRUE(Platform::Menu::performActionForItem(item));
    EXPECT_TRUE(carries(first.get(), a.get()));
    EXPECT_TRUE(carries(second.get(), a.get()));
    EXPECT_EQ(first->labels().size(), 1) << "not added twice";

    // The old menu and its items are deleted here, so item must be fetched again before it is
    // used.
    menu.reset(LabelMenus::labelMenuWithManagedObjectContext(*context, records));
    item = menu->itemWithTitle(QStringLiteral("A"));
    EXPECT_EQ(item->state(), ControlStateValueOn);
    ASSERT_TRUE(Platform::Menu::performActionForItem(item));
    EXPECT_FALSE(carries(first.get(), a.get()));
    EXPECT_FALSE(carries(second.get(), a.get()));

    // Off for all: choosing it gives it to all again.
    menu.reset(LabelMenus::labelMenuWithManagedObjectContext(*context, records));
    item = menu->itemWithTitle(QStringLiteral("A"));
    EXPECT_EQ(item->state(), ControlStateValueOff);
    ASSERT_TRUE(Platform::Menu::performActionForItem(item));
    EXPECT_TRUE(carries(first.get(), a.get()));
    EXPECT_TRUE(carries(second.get(), a.get()));

    // An item over no records changes nothing.
    MenuPtr empty(LabelMenus::labelMenuWithManagedObjectContext(*context, {}));
    // The action still counts as performed; with an empty list of records it has nothing to
    // change, and the label stays on first.
    ASSERT_TRUE(Platform::Menu::performActionForItem(empty->itemWithTitle(QStringLiteral("A"))));
    EXPECT_TRUE(carries(first.get(), a.get()));
}

TEST_F(LabelMenusTest, RemoveAllLabelsStripsEveryRecordButKeepsTheLabels)
{
    LabelRef a = label(QStringLiteral("A"));
    LabelRef b = label(QStringLiteral("B"));
    BaseObjectRef first = person(), second = person(), bystander = person();
    first->addLabel(a.get());
    first->addLabel(b.get());
    second->addLabel(b.get());
    bystander->addLabel(a.get());

    // bystander also carries a label but is not passed, which shows that removal goes by the
    // menu's list of records and not by label.
    MenuPtr menu(LabelMenus::labelMenuWithManagedObjectContext(*context, {first, second}));
    Platform::MenuItem* removeAll = menu->itemWithTag(LabelMenus::RemoveAllLabelsTag);
    ASSERT_TRUE(removeAll);
    ASSERT_TRUE(Platform::Menu::performActionForItem(removeAll));
    EXPECT_TRUE(first->labels().isEmpty());
    EXPECT_TRUE(second->labels().isEmpty());
    EXPECT_TRUE(carries(bystander.get(), a.get())) << "only the menu's records";
    // Both labels still exist in the tree: removal cuts the link between record and label, not the
    // label.
    EXPECT_EQ(ContextAdditions::allLabelsInContext(*context).size(), 2);
}

TEST_F(LabelMenusTest, EditItemOnlyForATargetThatEditsLabels)
{
    label(QStringLiteral("A"));
    BaseObjectRef record = person();
    LabelEditingPane pane;
    QObject bystander;

    MenuPtr menu(LabelMenus::labelMenuWithManagedObjectContext(*context, {record}, &pane));
    // One label, the separator and the edit item. The record carries no label, so the remove item
    // is left out.
    ASSERT_EQ(menu->numberOfItems(), 3);
    EXPECT_TRUE(menu->itemAtIndex(1)->isSeparatorItem());
    Platform::MenuItem* edit = menu->itemAtIndex(2);
    EXPECT_EQ(edit->title(), Platform::localizedString(QStringLiteral("_Label_EditLabelsPopUpItem")));
    EXPECT_NE(edit->title(), QStringLiteral("_Label_EditLabelsPopUpItem"));
    EXPECT_EQ(edit->target(), &pane);
    EXPECT_EQ(edit->action(), QStringLiteral("editLabels:"));
    ASSERT_TRUE(Platform::Menu::performActionForItem(edit));
    // The sender is the menu item, not the menu.
    EXPECT_EQ(pane.lastSender, edit);

    // The casts give the list one element type, which could not be deduced from a QObject pointer
    // and nullptr.
    for (QObject* target : {static_cast<QObject*>(&bystander), static_cast<QObject*>(nullptr)}) {
        MenuPtr plain(LabelMenus::labelMenuWithManagedObjectContext(*context, {record}, target));
        // Without label editing the separator goes too, which leaves the single label.
        EXPECT_EQ(plain->numberOfItems(), 1);
    }
}

} // namespace LabelMenusTestCpp

#include "LabelMenusTest.moc"
