/*
 * Fills in the to-do-specific parts of a list built on SharedSubView_ArrayControllerList: columns,
 * sort order, header images, deletion and a filter by status. The four show flags are the only
 * state kept here; additionalFilterPredicate turns them into a condition through the static
 * statusPredicate. Since the setters only store a value, a change takes effect when the filter is
 * next rebuilt, which the pane asks for after setting them. Selection is reported through the
 * protocol, and deletion is passed to the pane by method name.
 */
#include "Classes/SharedSubViews/SharedSubView_ToDoList.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/SharedSubViews/SharedSubView_SourceList.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/Services/VelmoraStats.h"
#include "Platform/Base/Localization.h"
#include "Platform/UI/Menu.h"

namespace SharedSubView_ToDoListFile {

QString toDoListText(const char* key)
{
    // The texts come from the string table that the source list declares, which is why its header
    // is included here.
    return Platform::localizedString(QString::fromLatin1(key), SharedSubView_SourceList::StringsTable);
}

} // namespace SharedSubView_ToDoListFile

SharedSubView_ToDoList::SharedSubView_ToDoList(QObject* parent) : SharedSubView_ArrayControllerList(parent) {}

SharedSubView_ToDoList::~SharedSubView_ToDoList() = default;

void SharedSubView_ToDoList::initWithFunctionPaneContainerView(FunctionPaneContainerView* containerView)
{
    SharedSubView_ArrayControllerList::initWithFunctionPaneContainerView(containerView);
    VelmoraStats::sharedStats()->incrementCounterForStatsKey(QStringLiteral("SharedSubView_ToDoList"));
}

QString SharedSubView_ToDoList::subViewDisplayNameForClass()
{
    return SharedSubView_ToDoListFile::toDoListText("_SharedSubView_ToDoListName");
}

Platform::SortDescriptor SharedSubView_ToDoList::defaultSortDescriptor() const
{
    return Platform::SortDescriptor(QStringLiteral("title"), true);
}

QList<QPair<QString, QString>> SharedSubView_ToDoList::headerImages() const
{
    // Both identifiers must match the icon columns made in registerNib, whose own titles are
    // empty.
    return {{QStringLiteral("statusIcon"), QStringLiteral("ToDoStatusTableHeader")},
            {QStringLiteral("priorityIcon"), QStringLiteral("ToDoPriorityTableHeader")}};
}

Platform::ManagedObjectRef SharedSubView_ToDoList::objectToSelectInitiallyFromPane()
{
    QVariant answer;
    if (!callPane("toDoToSelectInitially", {}, &answer)) return {};
    return Platform::ManagedObjectRef(Platform::objectFromVariant<ToDo>(answer));
}

bool SharedSubView_ToDoList::paneAdoptsProtocol() const
{
    return dynamic_cast<SharedSubView_ToDoListProtocol*>(functionPane()) != nullptr;
}

void SharedSubView_ToDoList::reportSelectionToPane(Platform::ManagedObject* object)
{
    // Only a pane deriving from the protocol is told; a null object reaches it as null, meaning no
    // selection.
    if (auto* pane = dynamic_cast<SharedSubView_ToDoListProtocol*>(functionPane()))
        pane->toDoListDidSelectToDo(dynamic_cast<ToDo*>(object));
}

ToDo* SharedSubView_ToDoList::selectedToDo() const
{
    return dynamic_cast<ToDo*>(currentlySelectedObject());
}

void SharedSubView_ToDoList::setSelectedToDo(ToDo* toDo)
{
    selectObjectFromOutside(toDo);
}

Platform::Predicate SharedSubView_ToDoList::statusPredicate(bool open, bool waiting, bool inProgress, bool closed)
{
    // All four on gives a null predicate instead of a set of four, so the status is not tested at
    // all.
    if (open && waiting && inProgress && closed) return Platform::Predicate();
    QVariantList statuses;
    // Collects the values of the enabled flags as plain integers for the "in" test. With open and
    // in progress on, the list is 0 and 2, so waiting (1) and closed (3) to-dos are hidden.
    if (open) statuses.append(qint64(ToDo::StatusOpen));
    if (waiting) statuses.append(qint64(ToDo::StatusWaiting));
    if (inProgress) statuses.append(qint64(ToDo::StatusInProgress));
    if (closed) statuses.append(qint64(ToDo::StatusClosed));
    // An empty set matches nothing: every status switched off shows no to-do.
    return Platform::Predicate::predicateWithFormat(QStringLiteral("status in %@"), {QVariant(statuses)});
}

Platform::Predicate SharedSubView_ToDoList::additionalFilterPredicate() const
{
    // The order is open, waiting, in progress, closed, which differs from the order in which the
    // header declares the flags. All four are bools, so the compiler would not notice two being
    // swapped.
    return statusPredicate(showOpenToDos_, showWaitingToDos_, showInProgressToDos_, showClosedToDos_);
}

Platform::Menu* SharedSubView_ToDoList::buildMenuForSelectedObjects(const QVariantList& objects)
{
    // No menu without a selection; with a selection but no right to delete, the returned menu is
    // empty, not null.
    if (objects.isEmpty()) return nullptr;
    auto* menu = new Platform::Menu;
    // Both conditions are needed: the pane must allow deleting and must also have the one-argument
    // callback that carries it out.
    if (paneAnswersYes("toDoListAllowsDeletition") && paneAnswers("deleteToDoFromToDoList", 1)) {
        menu->addItemWithTitle(SharedSubView_ToDoListFile::toDoListText("_SharedSubView_ToDoList_DeleteToDo"),
                               QStringLiteral("deleteToDo:"))
            ->setTarget(this);
    }
    return menu;
}

void SharedSubView_ToDoList::deleteToDo(QObject*)
{
    deleteSelectedObjects("deleteToDoFromToDoList", "toDoListAllowsDeletition");
}

void SharedSubView_ToDoList::registerNib()
{
    using namespace SharedSubView_ToDoListFile;
    // Pictures have no useful order, so the column sorts by the value behind them: "statusIcon"
    // sorts by "status", and any other identifier by "priority". A third icon column would
    // therefore need its own case here.
    auto icon = [](const QString& identifier, const QString& keyPath) {
        Platform::TableColumn column(identifier, QString(), keyPath, identifier == QLatin1String("statusIcon")
                                                                         ? QStringLiteral("status")
                                                                         : QStringLiteral("priority"));
        column.dataCellKind = Platform::TableCellKind::Image;
        column.width = column.minWidth = column.maxWidth = 22;
        column.resizingMask = Platform::TableColumnNoResizing;
        column.alignment = Qt::AlignCenter;
        return column;
    };
    // Shows "titleOrUnnamedString" but sorts by the stored "title", the key that
    // defaultSortDescriptor also uses.
    Platform::TableColumn title(QStringLiteral("title"), toDoListText("_SharedSubView_ToDoList_TitleColumn"),
                                QStringLiteral("titleOrUnnamedString"), QStringLiteral("title"));
    title.width = 150;
    // Display and sorting use different keys here as well: "dueDate" is shown, while
    // "dueDateAsDate" decides the order.
    Platform::TableColumn due(QStringLiteral("dueDate"), toDoListText("_SharedSubView_ToDoList_DueDateColumn"),
                              QStringLiteral("dueDate"), QStringLiteral("dueDateAsDate"));
    due.width = 80;
    SharedSubView_ArrayControllerList::registerNib(
        QStringLiteral("SharedSubView_ToDoList"), QStringLiteral("ToDo"),
        {icon(QStringLiteral("statusIcon"), QStringLiteral("statusIcon")),
         icon(QStringLiteral("priorityIcon"), QStringLiteral("priorityIcon")), title, due});
}

#include "moc_SharedSubView_ToDoList.cpp"
