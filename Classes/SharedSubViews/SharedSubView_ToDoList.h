#pragma once

#include "Classes/SharedSubViews/SharedSubView_ArrayControllerList.h"

class ToDo;
class SharedSubView_ToDoList;

// What a pane that embeds the to-do list adopts (by deriving from it) to hear
// of the selection. Its optional callbacks are Q_INVOKABLEs of the pane,
// asked only when the pane has them; a missing one means no:
//   Platform::ObjectRef toDoToSelectInitially()
//       once, when the list is set up;
//   void deleteToDoFromToDoList(Platform::ObjectRef toDo)
//       once per selected to-do; the pane deletes, the list never does;
//   bool toDoListAllowsDeletition()
//       whether the delete item exists and deleting works.
class SharedSubView_ToDoListProtocol {
public:
    virtual ~SharedSubView_ToDoListProtocol() = default;
    // Once at the start and after every change of the selected to-do (null: none).
    virtual void toDoListDidSelectToDo(ToDo* toDo) = 0;
};

// Every to-do of the tree in one table (status, priority, title, due date),
// sorted as the user last chose ("title" by default), filtered by the pane's
// search string in the title and by status. The pane embeds it by name
// ("SharedSubView_ToDoList"); see SharedSubView_ArrayControllerList for what
// the lists share.
//
// Status filter: the four flags (all off until the pane sets them) name the
// statuses shown; with all four on there is no status condition, with all
// four off nothing is shown. The pane sets the flags, then calls
// updateFilterPredicate. The flags are also keys (key-value coding).
class SharedSubView_ToDoList : public SharedSubView_ArrayControllerList {
    Q_OBJECT
    Q_PROPERTY(bool showOpenToDos READ showOpenToDos WRITE setShowOpenToDos)
    Q_PROPERTY(bool showInProgressToDos READ showInProgressToDos WRITE setShowInProgressToDos)
    Q_PROPERTY(bool showWaitingToDos READ showWaitingToDos WRITE setShowWaitingToDos)
    Q_PROPERTY(bool showClosedToDos READ showClosedToDos WRITE setShowClosedToDos)
public:
    explicit SharedSubView_ToDoList(QObject* parent = nullptr);
    ~SharedSubView_ToDoList() override;

    void initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView) override;

    // The to-do last reported to the pane.
    ToDo* selectedToDo() const;
    // Makes the to-do the only selected one (null clears the selection); a
    // to-do hidden by the search drops the search first (the status filter
    // stays).
    void setSelectedToDo(ToDo* toDo);

    // Setting a flag does not filter again: the pane calls updateFilterPredicate.
    bool showOpenToDos() const { return showOpenToDos_; }
    void setShowOpenToDos(bool flag) { showOpenToDos_ = flag; }
    bool showInProgressToDos() const { return showInProgressToDos_; }
    void setShowInProgressToDos(bool flag) { showInProgressToDos_ = flag; }
    bool showWaitingToDos() const { return showWaitingToDos_; }
    void setShowWaitingToDos(bool flag) { showWaitingToDos_ = flag; }
    bool showClosedToDos() const { return showClosedToDos_; }
    void setShowClosedToDos(bool flag) { showClosedToDos_ = flag; }

    Q_INVOKABLE void deleteToDo(QObject* sender = nullptr);

    QString nibName() const override { return QStringLiteral("SharedSubView_ToDoList.nib"); }
    static QString subViewDisplayNameForClass();
    static QVariant classDefaultValueForKey(const QString& key)
    {
        return SharedSubView_ArrayControllerList::classDefaultValueForKey(key);
    }
    static void registerNib();

    // The status part of the filter for the flags: null with all four on,
    // otherwise "status in %@" with the set of enabled values (0 open,
    // 1 waiting, 2 in progress, 3 closed), which matches nothing when empty.
    static Platform::Predicate statusPredicate(bool open, bool waiting, bool inProgress, bool closed);

protected:
    QString tableAutosaveName() const override { return QStringLiteral("SharedSubView_ToDoListTableViewV1"); }
    QString arrayControllerSettingsKey() const override { return QStringLiteral("SharedSubView_ToDoListArrayControllerV1"); }
    Platform::SortDescriptor defaultSortDescriptor() const override;
    QList<QPair<QString, QString>> headerImages() const override;
    Platform::ManagedObjectRef objectToSelectInitiallyFromPane() override;
    bool paneAdoptsProtocol() const override;
    void reportSelectionToPane(Platform::ManagedObject* object) override;
    Platform::Menu* buildMenuForSelectedObjects(const QVariantList& objects) override;
    void performDelete() override { deleteToDo(nullptr); }
    Platform::Predicate additionalFilterPredicate() const override;

private:
    bool showOpenToDos_ = false;
    bool showInProgressToDos_ = false;
    bool showWaitingToDos_ = false;
    bool showClosedToDos_ = false;
};
