#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Platform {

namespace UndoManagerDetail { struct UndoGroup; }

inline const QString NSUndoManagerCheckpointNotification = QStringLiteral("NSUndoManagerCheckpointNotification");
inline const QString NSUndoManagerWillUndoChangeNotification = QStringLiteral("NSUndoManagerWillUndoChangeNotification");
inline const QString NSUndoManagerDidUndoChangeNotification = QStringLiteral("NSUndoManagerDidUndoChangeNotification");
inline const QString NSUndoManagerWillRedoChangeNotification = QStringLiteral("NSUndoManagerWillRedoChangeNotification");
inline const QString NSUndoManagerDidRedoChangeNotification = QStringLiteral("NSUndoManagerDidRedoChangeNotification");
inline const QString NSUndoManagerDidOpenUndoGroupNotification = QStringLiteral("NSUndoManagerDidOpenUndoGroupNotification");
inline const QString NSUndoManagerWillCloseUndoGroupNotification = QStringLiteral("NSUndoManagerWillCloseUndoGroupNotification");
inline const QString NSUndoManagerDidCloseUndoGroupNotification = QStringLiteral("NSUndoManagerDidCloseUndoGroupNotification");

// Records undo actions in groups; one per document.
//
// Groups nest: a group opened inside another is part of it, and undoing the
// outer group undoes everything in it, in reverse order. Actions registered
// while undoing form the redo group, and those registered while redoing form
// the next undo group. A registration outside undo and redo clears the redo
// stack. Empty groups are dropped when they close.
//
// Grouping by event: a registration (or beginUndoGrouping) at grouping level 0
// opens an automatic top-level group that closes at the end of the current
// event-loop pass (RunLoop::callAtEndOfPass), but never while an explicit group
// inside it is still open: it then closes at the first end of pass after.
//
// The notifications are posted on NotificationCenter::defaultCenter() with the
// manager (as QObject*) as object.
class UndoManager : public QObject {
    Q_OBJECT

public:
    explicit UndoManager(QObject* parent = nullptr);
    ~UndoManager() override;

    // `target` identifies what the action acts on, for removeAllActionsWithTarget
    // (any pointer, may be null). Ignored while registration is disabled.
    void registerUndo(const void* target, std::function<void()> action);

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const;
    bool groupsByEvent() const { return groupsByEvent_; }
    void setGroupsByEvent(bool on) { groupsByEvent_ = on; }

    // Closes an open top-level group first (the automatic one); with nested
    // groups still open it logs and does nothing.
    void undo();
    void redo();
    // Undoes the last group: at level 0 the last top-level group; with a group
    // open, the last group closed inside it (an editing session cancelled after
    // its endUndoGrouping). The actions registered meanwhile become one redo group.
    void undoNestedGroup();

    bool canUndo() const;
    bool canRedo() const;
    bool isUndoing() const { return undoing_; }
    bool isRedoing() const { return redoing_; }

    // Names the open group (all of its enclosing groups too), or, with none
    // open, the last closed one.
    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;
    // "Undo" or "Undo <action name>"; "Redo" or "Redo <action name>".
    QString undoMenuItemTitle() const;
    QString redoMenuItemTitle() const;

    // A nestable counter: registration is enabled when every disable has been
    // matched by an enable.
    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return disableCount_ == 0; }

    // Empties both stacks and re-enables registration. Open groups stay open
    // (so their begin/end pairs still match) but lose their actions.
    void removeAllActions();
    // Drops the actions registered with target; groups left empty go too.
    void removeAllActionsWithTarget(const void* target);

    // Top-level groups kept on each stack; 0 = unlimited. The oldest go first.
    int levelsOfUndo() const { return levelsOfUndo_; }
    void setLevelsOfUndo(int levels);

    // Top-level groups on each stack (diagnostics and tests).
    // A number naming the innermost open group (0 when none is open); each
    // group opened gets a new one. The object store leaves out undo actions
    // that the undo of the group's own insertion makes redundant.
    quint64 openGroupSerial() const;
    // Counts registered actions; a caller that sees it unchanged knows that its
    // own last action is still the newest and may extend it.
    quint64 registrationCount() const { return registrations_; }
    int undoCount() const { return int(undoStack_.size()); }
    int redoCount() const { return int(redoStack_.size()); }

private:
    using Group = UndoManagerDetail::UndoGroup;

    enum class Stack { Undo, Redo };

    void openGroup(bool automatic);
    void closeGroup();
    void closeAutomaticGroupAtEndOfPass();
    void scheduleAutomaticClose();
    void pushTopLevel(std::shared_ptr<Group> group, Stack stack);
    void trim(std::vector<std::shared_ptr<Group>>& stack);
    void perform(const std::shared_ptr<Group>& group);
    bool openGroupsHaveActions() const;
    void post(const QString& name);
    void logMisuse(const char* message) const;

    std::vector<std::shared_ptr<Group>> undoStack_;
    std::vector<std::shared_ptr<Group>> redoStack_;
    std::vector<std::shared_ptr<Group>> open_; // outermost first
    bool automaticGroupOpen_ = false;          // open_[0] is the automatic group
    bool groupsByEvent_ = true;
    bool undoing_ = false;
    bool redoing_ = false;
    int disableCount_ = 0;
    int levelsOfUndo_ = 0;
    quint64 lastGroupSerial_ = 0;
    quint64 registrations_ = 0;
};

// One user action, one undo step: what is registered between construction and
// destruction undoes together, also where the event loop's grouping would not
// join it (calls made outside an event, several passes). Takes an undo manager
// or anything answering undoManager() (a managed object context); null does
// nothing.
class UndoGrouping {
public:
    explicit UndoGrouping(UndoManager* manager);
    template <class Owner, class = decltype(std::declval<Owner*>()->undoManager())>
    explicit UndoGrouping(Owner* owner) : UndoGrouping(owner ? owner->undoManager() : nullptr)
    {
    }
    ~UndoGrouping();
    UndoGrouping(const UndoGrouping&) = delete;
    UndoGrouping& operator=(const UndoGrouping&) = delete;
    UndoManager* manager() const { return manager_.data(); }

private:
    QPointer<UndoManager> manager_;
};

} // namespace Platform
