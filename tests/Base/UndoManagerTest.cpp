/*
 * Drives UndoManager through its calls and checks what an undo runs, in which order and with which
 * effect on the stacks. A test registers closures, usually ends the event-loop pass by hand so
 * that the automatic group closes, then undoes and compares the joined labels or the value of a
 * small model object. A registration made with no group open starts the automatic group, so a
 * left-out endPass would merge two undo steps into one. Refused calls are checked through the
 * captured log as well as through the unchanged state.
 */
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <QStringList>

using namespace Platform;

// A value with an undoable setter, the way model objects register their
// changes: each set registers the inverse set.
struct UndoTestValue {
    // Not owned, and set() uses it without a null check, so it has to be given before the first
    // set().
    UndoManager* undoManager = nullptr;
    int value = 0;

    void set(int newValue)
    {
        // The old value has to be taken before the assignment, since the inverse closure restores
        // it.
        const int old = value;
        value = newValue;
        // Going through set() rather than assigning makes the inverse register its own inverse.
        // From 1, set(2) registers set(1); undoing runs set(1), which registers set(2) for redo.
        // The closure holds `this`, so the object must still exist when an undo or redo runs it.
        undoManager->registerUndo(this, [this, old] { set(old); });
    }
};

class UndoManagerTest : public ::testing::Test {
protected:
    UndoManager undoManager;
    QStringList calls;

    // What was called, readable in failure messages.
    std::string called() const { return calls.join(" | ").toStdString(); }

    // Ends the current event-loop pass, which closes the automatic group.
    void endPass() { RunLoop::main().flushEndOfPass(); }

    // The closure only appends its label and registers no inverse, so undoing it leaves nothing to
    // redo. The target is just an address by which actions can later be removed.
    void registerCall(const QString& label, const void* target = nullptr)
    {
        undoManager.registerUndo(target, [this, label] { calls << label; });
    }
};

TEST_F(UndoManagerTest, NestedGroupsUndoAsOneInReverseOrder)
{
    undoManager.beginUndoGrouping();
    EXPECT_EQ(undoManager.groupingLevel(), 2) << "the automatic group encloses the explicit one";
    registerCall("a");
    undoManager.beginUndoGrouping();
    registerCall("b1");
    registerCall("b2");
    undoManager.beginUndoGrouping();
    // The innermost group holds no action, so it must neither run anything nor disturb the order
    // checked below.
    undoManager.endUndoGrouping(); // empty: dropped
    undoManager.endUndoGrouping();
    registerCall("c");
    undoManager.endUndoGrouping();
    // The explicit groups are balanced by now; this closes the automatic group around them, and
    // only then does the whole count as one undo step.
    endPass();
    EXPECT_EQ(undoManager.groupingLevel(), 0);
    EXPECT_EQ(undoManager.undoCount(), 1);

    undoManager.undo();
    // Reversal applies at each level: "c" came last, then the nested group runs backwards as a
    // unit, then "a".
    EXPECT_EQ(called(), "c | b2 | b1 | a");
    EXPECT_FALSE(undoManager.canUndo());
}

TEST_F(UndoManagerTest, AutomaticGroupClosesAtTheEndOfThePass)
{
    registerCall("first pass 1");
    registerCall("first pass 2");
    EXPECT_EQ(undoManager.groupingLevel(), 1);
    // An action in a group that is still open can already be undone, because undo closes a lone
    // top-level group itself.
    EXPECT_TRUE(undoManager.canUndo());
    endPass();
    EXPECT_EQ(undoManager.groupingLevel(), 0);

    registerCall("second pass");
    endPass();
    // Each pass made its own top-level group, so three registrations give two steps.
    EXPECT_EQ(undoManager.undoCount(), 2);

    undoManager.undo();
    EXPECT_EQ(called(), "second pass");
    undoManager.undo();
    EXPECT_EQ(called(), "second pass | first pass 2 | first pass 1");
}

TEST_F(UndoManagerTest, AutomaticGroupNeverClosesAnOpenExplicitGroup)
{
    registerCall("before");
    undoManager.beginUndoGrouping();
    registerCall("inside");
    // Ending the pass twice shows that the automatic group stays open as long as the explicit one
    // inside it does. Level 2 is the automatic group plus the explicit one, and undoCount stays 0
    // because no top-level group has closed.
    endPass();
    endPass();
    EXPECT_EQ(undoManager.groupingLevel(), 2);
    EXPECT_EQ(undoManager.undoCount(), 0);

    undoManager.endUndoGrouping();
    EXPECT_EQ(undoManager.groupingLevel(), 1);
    // With the explicit group gone, the next end of pass may close the automatic one, and both
    // labels land in a single step.
    endPass();
    EXPECT_EQ(undoManager.groupingLevel(), 0);
    EXPECT_EQ(undoManager.undoCount(), 1);
    undoManager.undo();
    EXPECT_EQ(called(), "inside | before");
}

TEST_F(UndoManagerTest, WithoutGroupingByEventRegistrationNeedsAGroup)
{
    undoManager.setGroupsByEvent(false);
    // With event grouping off, nothing opens a group on demand, so this action is dropped and
    // logged rather than kept for later.
    registerCall("lost");
    EXPECT_FALSE(undoManager.canUndo());
    EXPECT_TRUE(Testing::logContains("registerUndo called with no open group"));

    undoManager.beginUndoGrouping();
    EXPECT_EQ(undoManager.groupingLevel(), 1);
    registerCall("kept");
    endPass();
    EXPECT_EQ(undoManager.groupingLevel(), 1) << "no automatic group to close";
    undoManager.undo(); // closes the open top-level group first
    EXPECT_EQ(called(), "kept");
}

TEST_F(UndoManagerTest, UndoRedoRoundTripRecordsTheInverse)
{
    UndoTestValue v{&undoManager, 1};
    bool undoingSeen = false;
    v.set(2);
    endPass();
    v.set(3);
    endPass();

    // The two earlier passes are closed, so this lands in a third group. Its closure samples
    // isUndoing while it runs, and as it registers nothing in turn, no redo step comes from it.
    undoManager.registerUndo(nullptr, [&] { undoingSeen = undoManager.isUndoing(); });
    undoManager.undo(); // closes the open automatic group, then undoes it
    EXPECT_TRUE(undoingSeen);
    EXPECT_FALSE(undoManager.canRedo()) << "registering nothing while undoing leaves no redo group";

    undoManager.undo();
    EXPECT_EQ(v.value, 2);
    EXPECT_TRUE(undoManager.canRedo());
    undoManager.undo();
    EXPECT_EQ(v.value, 1);
    EXPECT_FALSE(undoManager.canUndo());
    // Both undos ran set(), which registered an inverse each time, hence two redo steps.
    EXPECT_EQ(undoManager.redoCount(), 2);

    undoManager.redo();
    EXPECT_EQ(v.value, 2);
    undoManager.redo();
    EXPECT_EQ(v.value, 3);
    EXPECT_FALSE(undoManager.canRedo());
    EXPECT_EQ(undoManager.undoCount(), 2);

    // The redos recorded inverses too, so undo works again after a full round trip and takes 3
    // back to 2.
    undoManager.undo();
    EXPECT_EQ(v.value, 2);
}

TEST_F(UndoManagerTest, NewActionClearsTheRedoStack)
{
    UndoTestValue v{&undoManager, 1};
    v.set(2);
    endPass();
    undoManager.undo();
    ASSERT_TRUE(undoManager.canRedo());
    // Registering set(1) outside an undo or redo makes the old redo step meaningless, so it is
    // discarded at once, before the pass ends. The redo below then finds nothing and 5 stays.
    v.set(5);
    EXPECT_FALSE(undoManager.canRedo());
    undoManager.redo();
    EXPECT_EQ(v.value, 5);
}

TEST_F(UndoManagerTest, UndoWithAnExplicitGroupOpenIsRefused)
{
    UndoTestValue v{&undoManager, 1};
    v.set(2);
    endPass();
    // Starting an explicit group with none open also opens the automatic one, giving level 2. Undo
    // closes a lone top-level group by itself but refuses here, leaving both the value and the
    // groups as they were.
    undoManager.beginUndoGrouping();
    v.set(3);
    undoManager.undo();
    EXPECT_EQ(v.value, 3);
    EXPECT_EQ(undoManager.groupingLevel(), 2);
    EXPECT_TRUE(Testing::logContains("undo called with nested undo groups open"));
}

TEST_F(UndoManagerTest, UndoNestedGroupRevertsACancelledEditingSession)
{
    UndoTestValue v{&undoManager, 1};
    UndoTestValue other{&undoManager, 10};
    // This opens the automatic group, which stays open around the explicit group that follows.
    other.set(11);
    undoManager.beginUndoGrouping();
    v.set(2);
    v.set(3);
    undoManager.endUndoGrouping();
    // Takes back just the last nested group while the automatic one is open: v goes from 3 through
    // 2 to 1. The change to `other` can still be undone later as a step of its own.
    undoManager.undoNestedGroup();
    EXPECT_EQ(v.value, 1);
    EXPECT_EQ(other.value, 11) << "the rest of the automatic group stays";
    EXPECT_TRUE(undoManager.canRedo());

    endPass();
    undoManager.undo();
    EXPECT_EQ(other.value, 10);
}

TEST_F(UndoManagerTest, ActionNamesAndMenuTitles)
{
    EXPECT_EQ(undoManager.undoMenuItemTitle(), "Undo");
    EXPECT_EQ(undoManager.redoMenuItemTitle(), "Redo");

    UndoTestValue v{&undoManager, 1};
    v.set(2);
    // The name goes to the group that is open now, so it has to be set before the pass ends.
    undoManager.setActionName("Typing");
    endPass();
    undoManager.beginUndoGrouping();
    v.set(3);
    undoManager.setActionName("Edit Person");
    undoManager.endUndoGrouping();
    endPass();
    EXPECT_EQ(undoManager.undoActionName(), "Edit Person") << "a nested group names its top-level group";
    EXPECT_EQ(undoManager.undoMenuItemTitle(), "Undo Edit Person");

    // The undone step takes its name along to the redo side, and the step below it supplies the
    // undo title.
    undoManager.undo();
    EXPECT_EQ(undoManager.undoMenuItemTitle(), "Undo Typing");
    EXPECT_EQ(undoManager.redoMenuItemTitle(), "Redo Edit Person");

    // With no group open, the name goes to the last closed group.
    undoManager.setActionName("Renamed");
    // The step renamed is the one called "Typing" before, now the last on the undo stack.
    EXPECT_EQ(undoManager.undoActionName(), "Renamed");
}

TEST_F(UndoManagerTest, RegistrationDisablingNests)
{
    undoManager.disableUndoRegistration();
    undoManager.disableUndoRegistration();
    // Disabling is counted: after two disables, one enable still leaves registration off, and
    // "ignored" is dropped.
    undoManager.enableUndoRegistration();
    EXPECT_FALSE(undoManager.isUndoRegistrationEnabled());
    registerCall("ignored");
    undoManager.enableUndoRegistration();
    EXPECT_TRUE(undoManager.isUndoRegistrationEnabled());
    registerCall("kept");
    undoManager.undo();
    EXPECT_EQ(called(), "kept");

    // A surplus enable is logged and leaves registration on.
    undoManager.enableUndoRegistration();
    EXPECT_TRUE(undoManager.isUndoRegistrationEnabled());
    EXPECT_TRUE(Testing::logContains("enableUndoRegistration called without a matching disableUndoRegistration"));
}

TEST_F(UndoManagerTest, RemoveAllActionsWithTargetDropsOnlyThoseAndEmptyGroups)
{
    // Only the addresses of these two variables matter; they stand for two targets.
    int person = 0;
    int family = 0;
    registerCall("person only", &person);
    endPass();
    registerCall("person", &person);
    undoManager.beginUndoGrouping();
    registerCall("nested person", &person);
    undoManager.endUndoGrouping();
    registerCall("family", &family);
    endPass();
    registerCall("open person", &person);
    registerCall("open family", &family);

    // The first group held only this target's action and goes entirely. The second loses two
    // actions and its emptied nested group but keeps "family". The third is still open and keeps
    // "open family". That leaves two steps.
    undoManager.removeAllActionsWithTarget(&person);
    endPass();
    EXPECT_EQ(undoManager.undoCount(), 2);
    undoManager.undo();
    undoManager.undo();
    EXPECT_EQ(called(), "open family | family");
    EXPECT_FALSE(undoManager.canUndo());
}

TEST_F(UndoManagerTest, RemoveAllActionsEmptiesBothStacksAndKeepsOpenGroupsBalanced)
{
    UndoTestValue v{&undoManager, 1};
    v.set(2);
    endPass();
    v.set(3);
    endPass();
    undoManager.undo();
    ASSERT_TRUE(undoManager.canUndo() && undoManager.canRedo());
    // Removal now happens with two groups open and registration disabled. It clears the stacks and
    // enables registration again, but keeps the grouping level.
    undoManager.beginUndoGrouping();
    undoManager.disableUndoRegistration();
    undoManager.removeAllActions();
    EXPECT_FALSE(undoManager.canUndo());
    EXPECT_FALSE(undoManager.canRedo());
    EXPECT_TRUE(undoManager.isUndoRegistrationEnabled());

    registerCall("inside");
    undoManager.removeAllActions();
    // The level has to survive so that the endUndoGrouping and endPass below still find their
    // groups. Both groups are empty by then and leave no step.
    EXPECT_EQ(undoManager.groupingLevel(), 2);
    undoManager.endUndoGrouping();
    endPass();
    EXPECT_FALSE(undoManager.canUndo());
    EXPECT_EQ(undoManager.undoCount(), 0);
}

TEST_F(UndoManagerTest, LevelsOfUndoDropTheOldestGroups)
{
    UndoTestValue v{&undoManager, 0};
    undoManager.setLevelsOfUndo(3);
    for (int i = 1; i <= 5; ++i) {
        v.set(i);
        endPass();
    }
    // The five steps would restore 0, 1, 2, 3 and 4. A limit of 3 keeps those restoring 2, 3 and
    // 4.
    EXPECT_EQ(undoManager.undoCount(), 3);
    // Lowering the limit trims existing steps at once, leaving those restoring 3 and 4. The third
    // undo below has nothing to run, so the value stops at 3.
    undoManager.setLevelsOfUndo(2);
    EXPECT_EQ(undoManager.undoCount(), 2);
    undoManager.undo();
    undoManager.undo();
    undoManager.undo();
    EXPECT_EQ(v.value, 3);
}

TEST_F(UndoManagerTest, PostsItsNotificationsWithItselfAsObject)
{
    // A second manager whose notifications must not reach the observer, which is bound to the
    // fixture's manager.
    UndoManager otherManager;
    QObject owner;
    QStringList names;
    NotificationCenter::defaultCenter().addObserver(&owner, QString(), QVariant::fromValue<QObject*>(&undoManager),
                                                    [&](const Notification& n) {
                                                        // Cutting the common prefix and suffix keeps the
                                                        // expected lists readable.
                                                        names << QString(n.name).remove("NSUndoManager").remove("Notification");
                                                    });
    otherManager.registerUndo(nullptr, [] {});
    registerCall("a");
    undoManager.beginUndoGrouping();
    registerCall("b");
    undoManager.endUndoGrouping();
    endPass();
    // The first registration opens the automatic group without a checkpoint. Opening the nested
    // group posts a checkpoint first, and so does each of the two closings. Registering "b" in an
    // open group posts nothing.
    EXPECT_EQ(names, (QStringList{"DidOpenUndoGroup", "Checkpoint", "DidOpenUndoGroup", "Checkpoint", "WillCloseUndoGroup",
                                  "DidCloseUndoGroup", "Checkpoint", "WillCloseUndoGroup", "DidCloseUndoGroup"}));

    names.clear();
    undoManager.undo();
    // The undo opens a group to collect inverse actions between the will and did notices. It opens
    // and closes even though this closure registers none.
    EXPECT_EQ(names, (QStringList{"Checkpoint", "WillUndoChange", "DidOpenUndoGroup", "Checkpoint", "WillCloseUndoGroup",
                                  "DidCloseUndoGroup", "DidUndoChange"}));
}
