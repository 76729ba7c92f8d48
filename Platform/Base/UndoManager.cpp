/*
 * Records closures in nested groups and runs them backwards to undo or redo. registerUndo adds to
 * the innermost group in open_; closeGroup folds a finished group into its parent or, at the
 * outermost level, pushes it on the undo stack, or on the redo stack while undoing. undo and redo
 * take the newest group and hand it to perform, which gathers what the actions register into a new
 * group for the opposite stack. Observers are notified between these steps and may call back in,
 * so some state is checked again afterwards.
 */
#include "Platform/Base/UndoManager.h"

#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"

#include <QVariant>
#include <QtGlobal>
#include <algorithm>

namespace Platform {

namespace UndoManagerDetail {

// Entries are kept in order of registration; open, nested and top-level groups share this type.
struct UndoGroup {
    // Either an action or a closed nested group.
    struct Entry {
        const void* target = nullptr;
        std::function<void()> action;
        // Set for a nested group, whose target and action stay empty; null for a plain action.
        std::shared_ptr<UndoGroup> group;
    };
    std::vector<Entry> entries;
    QString actionName;
    // Taken from a counter that starts at 1, so openGroupSerial() can use 0 for "none open".
    quint64 serial = 0;
};

// Runs a group's actions, newest first, nested groups as a whole.
void performUndoGroupReversed(const UndoGroup& group)
{
    // Entries A, [B, C], D run as D, C, B, A.
    for (auto it = group.entries.rbegin(); it != group.entries.rend(); ++it) {
        if (it->group) performUndoGroupReversed(*it->group);
        else if (it->action) it->action();
    }
}

// Drops target's actions from group, and nested groups left empty.
void pruneUndoGroup(UndoGroup& group, const void* target)
{
    auto& entries = group.entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [target](UndoGroup::Entry& entry) {
                                     // Groups are told apart first because their target is null
                                     // too, and null is also a valid target to remove.
                                     if (!entry.group) return entry.target == target;
                                     // The nested group is pruned before it is tested, so
                                     // emptiness spreads outwards through several levels.
                                     pruneUndoGroup(*entry.group, target);
                                     return entry.group->entries.empty();
                                 }),
                  entries.end());
}

const QString automaticGroupKey = QStringLiteral("UndoManager.closeAutomaticGroup");

} // namespace UndoManagerDetail

using namespace UndoManagerDetail;

UndoManager::UndoManager(QObject* parent)
    : QObject(parent)
{
}

UndoManager::~UndoManager()
{
    // Actions may hold references whose release calls back in: detach first.
    auto undo = std::move(undoStack_);
    auto redo = std::move(redoStack_);
    auto open = std::move(open_);
}

void UndoManager::logMisuse(const char* message) const
{
    Platform::log(QStringLiteral("UndoManager: ") + QLatin1String(message));
}

void UndoManager::post(const QString& name)
{
    NotificationCenter::defaultCenter().postNotificationName(name, QVariant::fromValue<QObject*>(const_cast<UndoManager*>(this)));
}

int UndoManager::groupingLevel() const
{
    return int(open_.size());
}

void UndoManager::registerUndo(const void* target, std::function<void()> action)
{
    // Returning before a group is opened means that a disabled registration neither starts an
    // automatic group nor clears the redo stack.
    if (disableCount_ > 0 || !action) return;
    if (open_.empty()) {
        if (!groupsByEvent_) {
            logMisuse("registerUndo called with no open group while not grouping by event; ignored");
            return;
        }
        openGroup(true);
    }
    // A new change outside undo and redo makes the redo steps stale. They are moved out and
    // destroyed at the end of this block, when redoStack_ is already empty, in case releasing
    // their captures calls back in.
    if (!undoing_ && !redoing_ && !redoStack_.empty()) {
        auto discarded = std::move(redoStack_);
        redoStack_.clear();
    }
    open_.back()->entries.push_back({target, std::move(action), nullptr});
    ++registrations_;
}

void UndoManager::beginUndoGrouping()
{
    // At level 0 this opens two groups, the automatic one and the explicit one inside it:
    // groupingLevel() goes from 0 to 2, and the matching endUndoGrouping brings it back to 1.
    if (open_.empty() && groupsByEvent_ && !undoing_ && !redoing_) openGroup(true);
    openGroup(false);
}

void UndoManager::endUndoGrouping()
{
    if (open_.empty()) {
        logMisuse("endUndoGrouping called with no open group");
        return;
    }
    closeGroup();
}

quint64 UndoManager::openGroupSerial() const
{
    return open_.empty() ? 0 : open_.back()->serial;
}

void UndoManager::openGroup(bool automatic)
{
    // Opening a top-level group is not a checkpoint.
    if (!open_.empty()) post(NSUndoManagerCheckpointNotification);
    open_.push_back(std::make_shared<UndoGroup>());
    open_.back()->serial = ++lastGroupSerial_;
    if (automatic) {
        automaticGroupOpen_ = true;
        scheduleAutomaticClose();
    }
    post(NSUndoManagerDidOpenUndoGroupNotification);
}

void UndoManager::closeGroup()
{
    // Observers of these two notifications still find the group open and can register into it.
    post(NSUndoManagerCheckpointNotification);
    post(NSUndoManagerWillCloseUndoGroupNotification);
    if (open_.empty()) return; // an observer closed it meanwhile
    std::shared_ptr<UndoGroup> group = std::move(open_.back());
    open_.pop_back();
    if (open_.empty()) {
        automaticGroupOpen_ = false;
        // While undoing, the outermost group is the one perform() opened, so it becomes a redo
        // step; while redoing it becomes an undo step again. An empty group vanishes here, but its
        // closing is still announced.
        if (!group->entries.empty()) pushTopLevel(std::move(group), undoing_ ? Stack::Redo : Stack::Undo);
    } else if (!group->entries.empty()) {
        open_.back()->entries.push_back({nullptr, {}, std::move(group)});
    }
    post(NSUndoManagerDidCloseUndoGroupNotification);
    // Back to only the automatic group: it may close at the next end of pass.
    if (automaticGroupOpen_ && open_.size() == 1 && !undoing_ && !redoing_) scheduleAutomaticClose();
}

void UndoManager::scheduleAutomaticClose()
{
    // The same group can be scheduled more than once; closeAutomaticGroupAtEndOfPass looks at the
    // state when it runs and does nothing if the group is gone.
    RunLoop::main().callAtEndOfPass(this, automaticGroupKey, [this] { closeAutomaticGroupAtEndOfPass(); });
}

void UndoManager::closeAutomaticGroupAtEndOfPass()
{
    // With explicit groups open, closeGroup() reschedules once they are closed.
    if (!automaticGroupOpen_ || undoing_ || redoing_ || open_.size() != 1) return;
    closeGroup();
}

void UndoManager::pushTopLevel(std::shared_ptr<Group> group, Stack stack)
{
    auto& target = stack == Stack::Undo ? undoStack_ : redoStack_;
    target.push_back(std::move(group));
    trim(target);
}

void UndoManager::trim(std::vector<std::shared_ptr<Group>>& stack)
{
    // With levelsOfUndo_ 3 and five groups, excess is 2 and the two at the front, the oldest, go.
    if (levelsOfUndo_ <= 0 || int(stack.size()) <= levelsOfUndo_) return;
    const auto excess = stack.size() - size_t(levelsOfUndo_);
    // Holds the groups until the stack has been shortened, so that whatever their destruction
    // triggers meets a stack in order.
    std::vector<std::shared_ptr<Group>> dropped(std::make_move_iterator(stack.begin()),
                                                std::make_move_iterator(stack.begin() + excess));
    stack.erase(stack.begin(), stack.begin() + excess);
}

void UndoManager::undo()
{
    if (undoing_ || redoing_) {
        logMisuse("undo called while undoing or redoing; ignored");
        return;
    }
    if (open_.size() > 1) {
        logMisuse("undo called with nested undo groups open; ignored");
        return;
    }
    // The open group holds the newest changes, so closing it makes it the step to undo. If it is
    // empty it is dropped, and the step before it is undone.
    if (open_.size() == 1) closeGroup();
    undoNestedGroup();
}

void UndoManager::undoNestedGroup()
{
    if (undoing_ || redoing_) {
        logMisuse("undoNestedGroup called while undoing or redoing; ignored");
        return;
    }
    post(NSUndoManagerCheckpointNotification);
    std::shared_ptr<UndoGroup> group;
    if (open_.empty()) {
        // Tested after the checkpoint notification, whose observers may have changed the stack.
        if (undoStack_.empty()) return;
        group = std::move(undoStack_.back());
        undoStack_.pop_back();
    } else {
        auto& entries = open_.back()->entries;
        // A plain action registered after the last closed group blocks this call: undoing the
        // group beneath it would break the newest-first order.
        if (entries.empty() || !entries.back().group) {
            logMisuse("undoNestedGroup: the last change of the open group is not a closed group; ignored");
            return;
        }
        group = std::move(entries.back().group);
        entries.pop_back();
    }
    post(NSUndoManagerWillUndoChangeNotification);
    // The flag sends the group closed in perform() to the redo stack and keeps registerUndo from
    // clearing that stack.
    undoing_ = true;
    perform(group);
    undoing_ = false;
    post(NSUndoManagerDidUndoChangeNotification);
    // An end of pass reached while the actions ran found undoing_ set and left the automatic group
    // open, so its closing is requested again.
    if (automaticGroupOpen_ && open_.size() == 1) scheduleAutomaticClose();
}

void UndoManager::redo()
{
    if (undoing_ || redoing_) {
        logMisuse("redo called while undoing or redoing; ignored");
        return;
    }
    if (open_.size() > 1) {
        logMisuse("redo called with nested undo groups open; ignored");
        return;
    }
    if (open_.size() == 1) closeGroup();
    post(NSUndoManagerCheckpointNotification);
    if (redoStack_.empty()) return;
    std::shared_ptr<UndoGroup> group = std::move(redoStack_.back());
    redoStack_.pop_back();
    post(NSUndoManagerWillRedoChangeNotification);
    redoing_ = true;
    // With redoing_ set, the actions' own registrations land on the undo stack and the remaining
    // redo steps survive.
    perform(group);
    redoing_ = false;
    post(NSUndoManagerDidRedoChangeNotification);
}

void UndoManager::perform(const std::shared_ptr<Group>& group)
{
    // What the actions register forms one group of its own, on the opposite
    // stack, apart from any group the caller has open.
    auto savedOpen = std::move(open_);
    open_.clear();
    const bool savedAutomatic = automaticGroupOpen_;
    automaticGroupOpen_ = false;

    openGroup(false);
    // The name moves along with the step, so undoing "Delete" offers "Redo Delete" unless an
    // action sets another name.
    open_.back()->actionName = group->actionName;
    performUndoGroupReversed(*group);
    // Groups left open are closed innermost first, so their actions still end up inside the one
    // group for the opposite stack.
    if (open_.size() != 1) logMisuse("undo actions left undo groups unbalanced");
    while (!open_.empty()) closeGroup();

    open_ = std::move(savedOpen);
    automaticGroupOpen_ = savedAutomatic;
}

bool UndoManager::openGroupsHaveActions() const
{
    return std::any_of(open_.begin(), open_.end(), [](const auto& g) { return !g->entries.empty(); });
}

bool UndoManager::canUndo() const
{
    if (!undoStack_.empty()) return true;
    // Changes in a group that is still open count as well, since undo() closes a single open group
    // first.
    return !undoing_ && !redoing_ && openGroupsHaveActions();
}

bool UndoManager::canRedo() const
{
    return !redoStack_.empty();
}

void UndoManager::setActionName(const QString& name)
{
    if (!open_.empty()) {
        // While undoing or redoing, open_ holds the group made by perform(), so an action that
        // calls this names the opposite step.
        for (auto& group : open_) group->actionName = name;
    } else if (!undoStack_.empty()) {
        undoStack_.back()->actionName = name;
    }
}

QString UndoManager::undoActionName() const
{
    // Matches canUndo(): the outermost open group is the next step once it has actions; before
    // that the top of the stack is.
    if (!undoing_ && !redoing_ && openGroupsHaveActions()) return open_.front()->actionName;
    return undoStack_.empty() ? QString() : undoStack_.back()->actionName;
}

QString UndoManager::redoActionName() const
{
    return redoStack_.empty() ? QString() : redoStack_.back()->actionName;
}

QString UndoManager::undoMenuItemTitle() const
{
    const QString name = undoActionName();
    return name.isEmpty() ? QStringLiteral("Undo") : QStringLiteral("Undo ") + name;
}

QString UndoManager::redoMenuItemTitle() const
{
    const QString name = redoActionName();
    return name.isEmpty() ? QStringLiteral("Redo") : QStringLiteral("Redo ") + name;
}

void UndoManager::disableUndoRegistration()
{
    ++disableCount_;
}

void UndoManager::enableUndoRegistration()
{
    if (disableCount_ == 0) {
        logMisuse("enableUndoRegistration called without a matching disableUndoRegistration");
        return;
    }
    --disableCount_;
}

void UndoManager::removeAllActions()
{
    auto undo = std::move(undoStack_);
    auto redo = std::move(redoStack_);
    undoStack_.clear();
    redoStack_.clear();
    std::vector<std::vector<UndoGroup::Entry>> openEntries;
    // The entries are destroyed when openEntries goes out of scope, after both stacks and the open
    // groups have been emptied.
    for (auto& group : open_) openEntries.push_back(std::move(group->entries)), group->entries.clear();
    // Earlier disables are forgotten; an enable that was meant to match one then finds 0 and is
    // logged.
    disableCount_ = 0;
}

void UndoManager::removeAllActionsWithTarget(const void* target)
{
    for (auto* stack : {&undoStack_, &redoStack_}) {
        for (auto& group : *stack) pruneUndoGroup(*group, target);
        stack->erase(std::remove_if(stack->begin(), stack->end(), [](const auto& g) { return g->entries.empty(); }),
                     stack->end());
    }
    // Open groups stay even when this empties them, since their end call is still to come;
    // closeGroup then drops them.
    for (auto& group : open_) pruneUndoGroup(*group, target);
}

void UndoManager::setLevelsOfUndo(int levels)
{
    levelsOfUndo_ = std::max(0, levels);
    trim(undoStack_);
    trim(redoStack_);
}

UndoGrouping::UndoGrouping(UndoManager* manager) : manager_(manager)
{
    if (manager_) manager_->beginUndoGrouping();
}

UndoGrouping::~UndoGrouping()
{
    // The QPointer is null by now if the manager was destroyed within the scope.
    if (manager_) manager_->endUndoGrouping();
}

} // namespace Platform
#include "moc_UndoManager.cpp"
