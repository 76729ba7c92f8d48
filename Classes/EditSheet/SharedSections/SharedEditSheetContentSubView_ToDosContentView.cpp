#include "Classes/EditSheet/SharedSections/SharedEditSheetContentSubView_ToDosContentView.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/EditSheet/SharedSections/SharedSectionTexts.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/SharedSubViews/AddToDoWidget.h"
#include "Classes/SharedSubViews/ToDoMenus.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Popover.h"
#include "Platform/UI/Sound.h"
#include "Platform/UI/Window.h"

#include <algorithm>

namespace SharedEditSheetContentSubView_ToDosContentViewDetail {

using SharedSectionTexts::sectionText;

using SharedSectionTexts::commonText;

ToDo* toDoOf(const QVariant& value)
{
    return Platform::objectFromVariant<ToDo>(value);
}

// A result other than null proves that the sender is a menu item. setToDoState and setToDoPriority
// rely on this when they read the item's tag after checking only the to-do.
ToDo* toDoOfSender(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    return item ? toDoOf(item->representedObject()) : nullptr;
}

// An empty name gives an invalid variant, so the cell stays without an image and no image is
// looked up.
QVariant iconNamed(const QVariant& name)
{
    const QString imageName = name.toString();
    return imageName.isEmpty() ? QVariant() : QVariant(Platform::Images::imageNamed(imageName));
}

// These keys match what the four columns show; a column that shows another value needs its key
// added here to be refreshed when that value changes.
const QStringList toDoKeys = {QStringLiteral("title"), QStringLiteral("dueDate"), QStringLiteral("statusIcon"),
                              QStringLiteral("priorityIcon")};

// One undo step for one user action, named as the menu entry that did it, so
// that the whole change (the to-do and every record's list) undoes at once
// even where the changes would not be grouped by event.
class UndoStep {
public:
    // Without a context the step does nothing, and without an undo manager it only processes the
    // pending changes at its end, so callers need no check of their own.
    UndoStep(Platform::ManagedObjectContext* context, QString name)
        : context_(context), manager_(context ? context->undoManager() : nullptr), name_(std::move(name))
    {
        if (manager_) manager_->beginUndoGrouping();
    }
    // Ending the group in the destructor pairs it with its beginning on every way out of the
    // scope. The name is set while the group is still open.
    ~UndoStep()
    {
        // The relationship changes a delete makes are gathered here, inside the group.
        if (context_) context_->processPendingChanges();
        if (!manager_) return;
        manager_->setActionName(name_);
        manager_->endUndoGrouping();
    }
    // Copying is ruled out because a second destructor would end a group that was begun only once.
    UndoStep(const UndoStep&) = delete;
    UndoStep& operator=(const UndoStep&) = delete;

private:
    // Neither pointer is owned; the context and its undo manager have to outlive the step.
    Platform::ManagedObjectContext* context_;
    Platform::UndoManager* manager_;
    QString name_;
};

// Sets the section as target of every entry of the submenu, with the to-do as
// represented object, and checks the entry of the current code.
void prepareCodeSubmenu(Platform::Menu* submenu, QObject* target, const QString& action, const QVariant& toDo,
                        qint64 currentCode)
{
    // The tag of an entry is its code. With a current code of 2, an entry tagged 2 is checked and
    // the others are switched off; the same tag is what setToDoState or setToDoPriority stores
    // when the entry is chosen.
    for (Platform::MenuItem* item : submenu->items()) {
        if (item->isSeparatorItem()) continue;
        item->setState(item->tag() == currentCode ? Platform::ControlStateValueOn : Platform::ControlStateValueOff);
        item->setRepresentedObject(toDo);
        item->setAction(action);
        item->setTarget(target);
    }
}

} // namespace SharedEditSheetContentSubView_ToDosContentViewDetail

SharedEditSheetContentSubView_ToDosContentView::SharedEditSheetContentSubView_ToDosContentView() = default;

// The refresh lambda holds a bare pointer to the section, so both observers lose their target
// before any member is destroyed. After contentSubViewWillBeRemoved both pointers are already
// null.
SharedEditSheetContentSubView_ToDosContentView::~SharedEditSheetContentSubView_ToDosContentView()
{
    if (objectForToDosPropertyWatch_) objectForToDosPropertyWatch_->setTarget(nullptr);
    if (toDosPropertyWatch_) toDosPropertyWatch_->setTarget(nullptr);
}

void SharedEditSheetContentSubView_ToDosContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                           EditSheetViewContentView* contentView)
{
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);
    if (contentView) objectForToDos_ = BaseObjectRef(Platform::objectFromVariant<BaseObject>(contentView->rootObject()));
    // Both observers share this lambda, which ignores which object and key changed: any change
    // leads to a complete new snapshot.
    auto refresh = [this](const QVariant&, const QString&) { updateToDos(); };
    objectForToDosPropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, refresh);
    toDosPropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, refresh);
    if (objectForToDos_)
        objectForToDosPropertyWatch_->setObjectsToObserve({Platform::toVariant(objectForToDos_)}, {QStringLiteral("toDos")});
    updateToDos();
}

// The will-change and did-change calls form a pair around the whole refresh, so an early return
// added between them would leave the change of the count unfinished.
void SharedEditSheetContentSubView_ToDosContentView::updateToDos()
{
    willChangeValueForKey(QStringLiteral("countDisplayString"));
    allToDos_.clear();
    // A deleted record (its sheet about to go) has no to-dos to show.
    if (objectForToDos_ && !objectForToDos_->isDeleted()) allToDos_ = objectForToDos_->objectsForKey(QStringLiteral("toDos"));
    // The observer gets the new list on every refresh, so a to-do that has just been attached is
    // watched from now on.
    watchToDos();
    reloadData();
    didChangeValueForKey(QStringLiteral("countDisplayString"));
}

void SharedEditSheetContentSubView_ToDosContentView::watchToDos()
{
    // The observer is gone once the section has been removed; a later updateToDos then still fills
    // the list but watches nothing.
    if (!toDosPropertyWatch_) return;
    QVariantList toDos;
    for (const Platform::ManagedObjectRef& toDo : allToDos_) toDos.append(Platform::toVariant(toDo));
    toDosPropertyWatch_->setObjectsToObserve(toDos, SharedEditSheetContentSubView_ToDosContentViewDetail::toDoKeys);
}

void SharedEditSheetContentSubView_ToDosContentView::contentSubViewWillBeRemoved()
{
    BaseEditSheetListContentSubView::contentSubViewWillBeRemoved();
    for (auto* watch : {objectForToDosPropertyWatch_.get(), toDosPropertyWatch_.get()}) {
        if (!watch) continue;
        // The target is cleared before the observed objects are let go, so that nothing happening
        // meanwhile is sent on to updateToDos.
        watch->setTarget(nullptr);
        watch->flushObservedObjects();
    }
    objectForToDosPropertyWatch_.reset();
    toDosPropertyWatch_.reset();
}

QString SharedEditSheetContentSubView_ToDosContentView::title() const
{
    return SharedEditSheetContentSubView_ToDosContentViewDetail::sectionText(
        "_SharedEditSheetContentSubView_ToDosContentView_Title");
}

// Counts in the record and not in allToDos_, so the number does not depend on when the last
// snapshot was taken. Three to-dos give "3"; none, a deleted record or no record at all gives an
// empty string.
QString SharedEditSheetContentSubView_ToDosContentView::countDisplayString() const
{
    const qint64 count = objectForToDos_ && !objectForToDos_->isDeleted() ? objectForToDos_->countForKey(QStringLiteral("toDos")) : 0;
    return count < 1 ? QString() : QString::number(count);
}

QString SharedEditSheetContentSubView_ToDosContentView::placeholderStringForEmptyList() const
{
    return SharedEditSheetContentSubView_ToDosContentViewDetail::sectionText("_NoToDosFound");
}

void SharedEditSheetContentSubView_ToDosContentView::buildButtons()
{
    BaseEditSheetListContentSubView::buildButtons();
    addStandardButton(SharedSectionTexts::sectionText("_AddToDoButton"), QStringLiteral("addToDo:"));
}

void SharedEditSheetContentSubView_ToDosContentView::placeholderTextHasBeenClicked()
{
    // With the section itself as sender, the widget is attached to the whole section.
    addToDo(this);
}

Platform::ManagedObjectContext* SharedEditSheetContentSubView_ToDosContentView::managedObjectContext() const
{
    return objectForToDos_ ? objectForToDos_->managedObjectContext() : nullptr;
}

// Columns 0 and 1 have images instead, from headerImageForColumn. The column numbers here have to
// agree with those used for widths, control classes, values and edits.
QString SharedEditSheetContentSubView_ToDosContentView::headerTitleForColumn(qint64 column) const
{
    using namespace SharedEditSheetContentSubView_ToDosContentViewDetail;
    if (column == 2) return commonText("_Common_Title");
    if (column == 3) return commonText("_Common_Date");
    return BaseEditSheetListContentSubView::headerTitleForColumn(column);
}

QImage SharedEditSheetContentSubView_ToDosContentView::headerImageForColumn(qint64 column) const
{
    if (column == 0) return Platform::Images::imageNamed(QStringLiteral("ToDoStatusTableHeader"));
    if (column == 1) return Platform::Images::imageNamed(QStringLiteral("ToDoPriorityTableHeader"));
    return BaseEditSheetListContentSubView::headerImageForColumn(column);
}

// The two icon columns keep a fixed 24 points each, the date takes a fifth, and the title gets the
// rest, so the shares add up to 1. For a width of 480 they are 0.05, 0.05, 0.7 and 0.2, which is
// 24, 24, 336 and 96 points.
float SharedEditSheetContentSubView_ToDosContentView::columnWidthPercentageOfColumn(qint64 column,
                                                                                     qint64 tableWidth) const
{
    // At least 1, so that a table without any width yet causes no division by zero.
    const float width = float(std::max<qint64>(tableWidth, 1));
    switch (column) {
    case 0:
    case 1: return 24.0f / width;
    case 2: return 0.8f - 48.0f / width;
    case 3: return 0.2f;
    default: return BaseEditSheetListContentSubView::columnWidthPercentageOfColumn(column, tableWidth);
    }
}

QVariant SharedEditSheetContentSubView_ToDosContentView::representedObjectForRow(qint64 row) const
{
    // A row outside the snapshot gets an invalid variant instead of reading past the end of the
    // list.
    if (row < 0 || row >= allToDos_.size()) return QVariant();
    return Platform::toVariant(allToDos_.at(row));
}

QString SharedEditSheetContentSubView_ToDosContentView::controlClassForRowWithRepresentedObject(const QVariant& object,
                                                                                                qint64 column) const
{
    switch (column) {
    case 0:
    case 1: return QStringLiteral("EditSheetListImageControl");
    case 2:
    case 3: return QStringLiteral("EditSheetListTextFieldControl");
    default: return BaseEditSheetListContentSubView::controlClassForRowWithRepresentedObject(object, column);
    }
}

void SharedEditSheetContentSubView_ToDosContentView::configureControl(BaseEditSheetListControl*, const QVariant&, qint64)
{
    // The cells show what they are given; nothing to set up.
}

QVariant SharedEditSheetContentSubView_ToDosContentView::valueForRowWithRepresentedObject(const QVariant& object,
                                                                                          qint64 column) const
{
    using namespace SharedEditSheetContentSubView_ToDosContentViewDetail;
    const ToDo* toDo = toDoOf(object);
    if (!toDo) return QVariant();
    switch (column) {
    case 0: return iconNamed(toDo->statusIcon());
    case 1: return iconNamed(toDo->priorityIcon());
    case 2: return toDo->title();
    case 3: return toDo->dueDate();
    default: return QVariant();
    }
}

// Only the title and the date are edited in their cells. Status and priority are set through the
// row's menu, so a value for column 0 or 1 is dropped. The date is passed on as the text that was
// entered; nothing is parsed here.
void SharedEditSheetContentSubView_ToDosContentView::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                                        const QVariant& object,
                                                                                        qint64 column)
{
    ToDo* toDo = SharedEditSheetContentSubView_ToDosContentViewDetail::toDoOf(object);
    if (!toDo) return;
    if (column == 2) toDo->setValueForKey(value.toString(), QStringLiteral("title"));
    else if (column == 3) toDo->setValueForKey(value.toString(), QStringLiteral("dueDate"));
}

QList<Platform::View*> SharedEditSheetContentSubView_ToDosContentView::buttonsForRowWithRepresentedObject(
    const QVariant& object)
{
    auto* button = new ImagePopUpButton(QRectF(0, 0, 16, 16),
                                        Platform::Images::imageNamed(QStringLiteral("EditSheetOptionsButton"), QSizeF(16, 16)));
    button->setImagePopUpButtonDelegate(this);
    // The to-do travels with the button, and menuForImagePopUpButton reads it back from there when
    // the button is clicked.
    button->setUserData(object);
    return {button};
}

void SharedEditSheetContentSubView_ToDosContentView::rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object)
{
    if (SharedEditSheetContentSubView_ToDosContentViewDetail::toDoOf(object) && editSheetView())
        editSheetView()->requestEditForObject(object);
}

Platform::Menu* SharedEditSheetContentSubView_ToDosContentView::menuForImagePopUpButton(ImagePopUpButton* button)
{
    using namespace SharedEditSheetContentSubView_ToDosContentViewDetail;
    const QVariant object = button ? button->userData() : QVariant();
    ToDo* toDo = toDoOf(object);
    // Returns before rowMenu_ is touched, so a button without a to-do leaves the previous menu as
    // it was.
    if (!toDo) return nullptr;
    // The menu is made for this click; the previous one is of no use any more.
    if (rowMenu_) rowMenu_->deleteLater();
    // The menu belongs to the section and lives until the next one replaces it or the section
    // goes. The old one is deleted later and not at once, since one of its entries may still be
    // delivering its action.
    auto* menu = new Platform::Menu(QString(), this);
    rowMenu_ = menu;

    auto addEntry = [&](const char* key, const QString& action) {
        Platform::MenuItem* item = menu->addItemWithTitle(sectionText(key), action);
        item->setTarget(this);
        item->setRepresentedObject(object);
        return item;
    };
    addEntry("_EditToDoButton", QStringLiteral("editToDo:"));
    menu->addItem(Platform::MenuItem::separatorItem());
    addEntry("_RemoveToDoButton", QStringLiteral("removeToDo:"));
    addEntry("_RemoveToDoFromObjectButton", QStringLiteral("removeToDoFromObject:"));
    menu->addItem(Platform::MenuItem::separatorItem());

    // This entry has no action of its own; it only opens the submenu, whose entries call
    // setToDoState.
    Platform::MenuItem* status = addEntry("_ToDoStatusSubmenu", QString());
    Platform::Menu* statusMenu = ToDoMenus::localizedStatusMenu();
    prepareCodeSubmenu(statusMenu, this, QStringLiteral("setToDoState:"), object, toDo->status());
    status->setSubmenu(statusMenu);

    Platform::MenuItem* priority = addEntry("_ToDoPrioritySubmenu", QString());
    Platform::Menu* priorityMenu = ToDoMenus::localizedPriorityMenu();
    prepareCodeSubmenu(priorityMenu, this, QStringLiteral("setToDoPriority:"), object, toDo->priority());
    priority->setSubmenu(priorityMenu);
    return menu;
}

void SharedEditSheetContentSubView_ToDosContentView::addToDo(QObject* sender)
{
    if (!objectForToDos_) return;
    // An open widget is closed first, so that the new one does not open on top of it.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // A sender that is not a view, such as a menu item, cannot hold the widget, so the section
    // takes its place.
    if (!anchor) anchor = this;
    auto* widget = new AddToDoWidget(managedObjectContext(), {Platform::ManagedObjectRef(objectForToDos_.get())},
                                     qobject_cast<Platform::Window*>(QWidget::window()));
    widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    widget->release();
}

void SharedEditSheetContentSubView_ToDosContentView::editToDo(QObject* sender)
{
    ToDo* toDo = SharedEditSheetContentSubView_ToDosContentViewDetail::toDoOfSender(sender);
    if (toDo && editSheetView()) editSheetView()->requestEditForObject(Platform::toVariant(Platform::ManagedObjectRef(toDo)));
}

void SharedEditSheetContentSubView_ToDosContentView::removeToDo(QObject* sender)
{
    using namespace SharedEditSheetContentSubView_ToDosContentViewDetail;
    ToDo* toDo = toDoOfSender(sender);
    // The context comes from the to-do itself. Without a to-do or a context the method ends
    // silently; the beep below is kept for a removal that was tried and failed.
    Platform::ManagedObjectContext* context = toDo ? toDo->managedObjectContext() : nullptr;
    if (!context) return;
    // Declared outside the inner block because that block ends the undo step: the group is closed
    // before a failure is reported.
    bool removed = false;
    {
        UndoStep step(context, sectionText("_RemoveToDoButton"));
        removed = ContextAdditions::removeToDo(*context, toDo);
    }
    if (!removed) {
        Platform::log(QStringLiteral("To-dos section: removeToDo failed; the list is left as it was."));
        Platform::beep();
    }
}

// Detaches the to-do from this record only and does not delete it. The list is read afresh from
// the record, not taken from allToDos_, so that writing it back loses no to-do attached since the
// last snapshot. Of three to-dos, the other two are set back in their order.
void SharedEditSheetContentSubView_ToDosContentView::removeToDoFromObject(QObject* sender)
{
    using namespace SharedEditSheetContentSubView_ToDosContentViewDetail;
    ToDo* toDo = toDoOfSender(sender);
    if (!toDo || !objectForToDos_) return;
    QList<Platform::ManagedObjectRef> remaining = objectForToDos_->objectsForKey(QStringLiteral("toDos"));
    remaining.removeIf([toDo](const Platform::ManagedObjectRef& each) { return each.get() == toDo; });
    // Has to stand before the change, so that setObjects falls inside the group, which ends when
    // the method returns.
    UndoStep step(managedObjectContext(), sectionText("_RemoveToDoFromObjectButton"));
    objectForToDos_->setObjects(remaining, QStringLiteral("toDos"));
}

void SharedEditSheetContentSubView_ToDosContentView::setToDoState(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    ToDo* toDo = SharedEditSheetContentSubView_ToDosContentViewDetail::toDoOfSender(sender);
    // The cast fixes the type of the stored value as a 64-bit integer.
    if (toDo) toDo->setValueForKey(qint64(item->tag()), QStringLiteral("status"));
}

// Works like setToDoState, with the tags of the priority submenu. The codes of both submenus are
// plain numbers, so only the action given in menuForImagePopUpButton keeps a status code from
// being stored as a priority.
void SharedEditSheetContentSubView_ToDosContentView::setToDoPriority(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    ToDo* toDo = SharedEditSheetContentSubView_ToDosContentViewDetail::toDoOfSender(sender);
    if (toDo) toDo->setValueForKey(qint64(item->tag()), QStringLiteral("priority"));
}

#include "moc_SharedEditSheetContentSubView_ToDosContentView.cpp"
