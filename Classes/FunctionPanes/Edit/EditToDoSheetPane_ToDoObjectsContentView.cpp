#include "Classes/FunctionPanes/Edit/EditToDoSheetPane_ToDoObjectsContentView.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/Foundation/PreferenceSavingArrayController.h"
#include "Classes/SharedSubViews/ObjectSelectionWidget.h"
#include "OrvantaCore/Model/BaseObject.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/TextField.h"

#include <algorithm>

namespace EditToDoSheetPane_ToDoObjectsContentViewDetail {

using Section = EditToDoSheetPane_ToDoObjectsContentView;

const QString objectsKey = QStringLiteral("objects");

QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), Section::StringsTable); }

BaseObject* recordOf(const QVariant& object) { return Platform::objectFromVariant<BaseObject>(object); }

QVariant imageNamed(const QString& name)
{
    // An empty name gives an invalid variant, so a record without an icon or label leaves the cell
    // blank and no image is looked up.
    return name.isEmpty() ? QVariant() : QVariant(Platform::Images::imageNamed(name));
}

} // namespace EditToDoSheetPane_ToDoObjectsContentViewDetail

EditToDoSheetPane_ToDoObjectsContentView::EditToDoSheetPane_ToDoObjectsContentView() = default;

EditToDoSheetPane_ToDoObjectsContentView::~EditToDoSheetPane_ToDoObjectsContentView()
{
    // Covers a view destroyed without contentSubViewWillBeRemoved(); after that call the pointer
    // is already null.
    if (toDoPropertyWatch_) toDoPropertyWatch_->setTarget(nullptr);
}

void EditToDoSheetPane_ToDoObjectsContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                     EditSheetViewContentView* contentView)
{
    using namespace EditToDoSheetPane_ToDoObjectsContentViewDetail;
    // Taken first: the base builds the title strip, whose badge counts the records.
    if (contentView) toDo_ = Platform::Ref<ToDo>(Platform::objectFromVariant<ToDo>(contentView->rootObject()));
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);
    // The callback ignores its arguments because a single key of a single to-do is watched, and
    // the list is refilled as a whole.
    toDoPropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(
        this, [this](const QVariant&, const QString&) { updateToDoObjects(); });
    if (toDo_) toDoPropertyWatch_->setObjectsToObserve({Platform::toVariant(toDo_)}, {objectsKey});
    updateToDoObjects();
}

void EditToDoSheetPane_ToDoObjectsContentView::updateToDoObjects()
{
    willChangeValueForKey(QStringLiteral("countDisplayString"));
    // A deleted to-do is not asked for its records; the list becomes empty instead.
    toDoObjects_ = toDo_ && !toDo_->isDeleted() ? toDo_->objects() : QList<Platform::ManagedObjectRef>();
    reloadData();
    didChangeValueForKey(QStringLiteral("countDisplayString"));
}

void EditToDoSheetPane_ToDoObjectsContentView::contentSubViewWillBeRemoved()
{
    BaseEditSheetListContentSubView::contentSubViewWillBeRemoved();
    if (toDoPropertyWatch_) {
        // The target is cleared first, so that the watch no longer points at this view while its
        // observations are flushed. The reset then leaves nothing for the destructor to do.
        toDoPropertyWatch_->setTarget(nullptr);
        toDoPropertyWatch_->flushObservedObjects();
        toDoPropertyWatch_.reset();
    }
}

QString EditToDoSheetPane_ToDoObjectsContentView::title() const
{
    return EditToDoSheetPane_ToDoObjectsContentViewDetail::text("_ToDoObjectsContentViewTitle");
}

QString EditToDoSheetPane_ToDoObjectsContentView::countDisplayString() const
{
    // An empty list gives no text rather than "0"; three records give "3".
    return toDoObjects_.isEmpty() ? QString() : Platform::format(QStringLiteral("%d"), qint64(toDoObjects_.size()));
}

QString EditToDoSheetPane_ToDoObjectsContentView::placeholderStringForEmptyList() const
{
    return EditToDoSheetPane_ToDoObjectsContentViewDetail::text("_NoToDoObjectsFound");
}

void EditToDoSheetPane_ToDoObjectsContentView::buildButtons()
{
    BaseEditSheetListContentSubView::buildButtons();
    // The action string has to match the name of addObjectToToDo(), which receives the clicked
    // button as its sender and uses it as the anchor of the picker.
    addStandardButton(EditToDoSheetPane_ToDoObjectsContentViewDetail::text("_AddNewEntryToToDo"),
                      QStringLiteral("addObjectToToDo:"));
}

Platform::ManagedObjectContext* EditToDoSheetPane_ToDoObjectsContentView::managedObjectContext() const
{
    return toDo_ ? toDo_->managedObjectContext() : nullptr;
}

// ---------------------------------------------------------------- data source

QVariant EditToDoSheetPane_ToDoObjectsContentView::representedObjectForRow(qint64 row) const
{
    // A row outside the current list gives an invalid variant, which recordOf() and the methods
    // using it then treat as no record.
    if (row < 0 || row >= toDoObjects_.size()) return QVariant();
    return Platform::toVariant(toDoObjects_.at(row));
}

QVariant EditToDoSheetPane_ToDoObjectsContentView::valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const
{
    using namespace EditToDoSheetPane_ToDoObjectsContentViewDetail;
    const BaseObject* record = recordOf(object);
    // A record can be deleted while its row is still shown; its cells go blank until the list is
    // refilled.
    if (!record || record->isDeleted()) return QVariant();
    // The kind of value has to suit the control named for the same column in
    // controlClassForRowWithRepresentedObject(): images in columns 0 and 1, text in column 2.
    switch (column) {
    case 0: return imageNamed(record->objectIcon());
    case 1: return imageNamed(record->valueForKey(QStringLiteral("labelImage")).toString());
    case 2: return record->objectDescription();
    default: return QVariant();
    }
}

QString EditToDoSheetPane_ToDoObjectsContentView::controlClassForRowWithRepresentedObject(const QVariant&, qint64 column) const
{
    switch (column) {
    case 0:
    case 1: return QStringLiteral("EditSheetListImageControl");
    case 2: return QStringLiteral("EditSheetListLabelControl");
    default: return QString();
    }
}

float EditToDoSheetPane_ToDoObjectsContentView::columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const
{
    // Turns the fixed 24-point image columns into shares of the table. At a width of 480 they take
    // 24 / 480 = 0.05 each and the description 1 - 0.10 = 0.90. The minimum of 1 prevents a
    // division by zero before the table has a width.
    const float w = float(std::max<qint64>(tableWidth, 1));
    switch (column) {
    case 0:
    case 1: return 24.0f / w;
    case 2: return 1.0f - 2.0f * 24.0f / w;
    default: return BaseEditSheetListContentSubView::columnWidthPercentageOfColumn(column, tableWidth);
    }
}

QString EditToDoSheetPane_ToDoObjectsContentView::headerTitleForColumn(qint64 column) const
{
    // This heading comes from the common strings of OrvantaCore and not from the section's own
    // table, which text() would search.
    if (column == 2)
        return Platform::localizedString(QStringLiteral("_Common_Description"), QStringLiteral("CoreCommon"),
                                         QStringLiteral("OrvantaCore"));
    return BaseEditSheetListContentSubView::headerTitleForColumn(column);
}

QImage EditToDoSheetPane_ToDoObjectsContentView::headerImageForColumn(qint64 column) const
{
    if (column == 0) return Platform::Images::imageNamed(QStringLiteral("PersonEventTableHeader"));
    if (column == 1) return Platform::Images::imageNamed(QStringLiteral("LabelTableHeader"));
    return BaseEditSheetListContentSubView::headerImageForColumn(column);
}

QList<Platform::View*> EditToDoSheetPane_ToDoObjectsContentView::buttonsForRowWithRepresentedObject(const QVariant& object)
{
    using namespace EditToDoSheetPane_ToDoObjectsContentViewDetail;
    auto* menu = new Platform::Menu();
    // The action strings lead to edit() and remove(), with this section as the target. Both items
    // carry the row's record, so a command can tell which row it was chosen for.
    for (const auto& [key, action] : {std::pair{"_EditEntryButton", "edit:"}, std::pair{"_RemoveEntryButton", "remove:"}}) {
        Platform::MenuItem* item = menu->addItemWithTitle(text(key), QString::fromLatin1(action));
        item->setTarget(this);
        item->setRepresentedObject(object);
    }
    if (menu->items().isEmpty()) {
        delete menu;
        return {};
    }
    auto* button = new ImagePopUpButton(QRectF(0, 0, 16, 16),
                                        Platform::Images::imageNamed(QStringLiteral("EditSheetOptionsButton"), QSizeF(16, 16)));
    button->setUserData(object);
    button->setMenu(menu);
    return {button};
}

void EditToDoSheetPane_ToDoObjectsContentView::rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object)
{
    const BaseObject* record = EditToDoSheetPane_ToDoObjectsContentViewDetail::recordOf(object);
    // The menu's edit command also passes through here, so both ways of opening a record share the
    // checks for a missing or deleted one. The sheet receives the request and this section opens
    // nothing itself.
    if (record && !record->isDeleted() && editSheetView()) editSheetView()->requestEditForObject(object);
}

// ---------------------------------------------------------------- actions

void EditToDoSheetPane_ToDoObjectsContentView::edit(QObject* sender)
{
    rowWithRepresentedObjectHasBeenDoubleClicked(rowObjectOfSender(sender));
}

void EditToDoSheetPane_ToDoObjectsContentView::remove(QObject* sender)
{
    BaseObject* record = EditToDoSheetPane_ToDoObjectsContentViewDetail::recordOf(rowObjectOfSender(sender));
    // The sender may yield no record, and the to-do may have been deleted while the row menu was
    // open.
    if (!record || !toDo_ || toDo_->isDeleted()) return;
    Platform::ManagedObjectContext* context = toDo_->managedObjectContext();
    if (!context) return;
    // Has to be a named variable declared before the change: the group lasts until the end of the
    // function and so takes in the removal. What is removed is the link to the to-do; the record
    // itself is not deleted here.
    Platform::UndoGrouping group(context);
    toDo_->removeObjectFromToDo(record);
}

void EditToDoSheetPane_ToDoObjectsContentView::addObjectToToDo(QObject* sender)
{
    Platform::ManagedObjectContext* context = managedObjectContext();
    if (!context || !toDo_ || toDo_->isDeleted()) return;
    auto* anchor = qobject_cast<Platform::View*>(sender);
    // A call without a view as its sender attaches the picker to the section itself.
    if (!anchor) anchor = this;
    // Closes the widget that is open now. After the new picker is shown, the same call could close
    // that one instead.
    BaseFloatingWidget::closeCurrentTopmostWidget();
    auto* widget = new ObjectSelectionWidget(context);
    widget->setEntityNameToFetch(QStringLiteral("BaseObject"));
    // The picker reports back later through this target and action, so the action string has to
    // match addObjectToToDoWidgetDidCommit().
    widget->setCommitTarget(this);
    widget->setCommitAction(QStringLiteral("addObjectToToDoWidgetDidCommit:"));
    widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    // Gives up the reference held since creation, so it has to stay after the last use of the
    // widget here.
    widget->release();
}

void EditToDoSheetPane_ToDoObjectsContentView::addObjectToToDoWidgetDidCommit(QObject* widget)
{
    auto* picker = qobject_cast<ObjectSelectionWidget*>(widget);
    // Checked again although addObjectToToDo() did so, because the to-do can be deleted while the
    // picker is open.
    if (!picker || !toDo_ || toDo_->isDeleted()) return;
    Platform::ManagedObjectContext* context = toDo_->managedObjectContext();
    if (!context) return;
    // A copy: adding may change what the picker lists.
    const QVariantList chosen = picker->selectedObjects();
    // One group spans the whole loop: choosing three records makes three separate additions but a
    // single undo step. Entries that are not records are skipped.
    Platform::UndoGrouping group(context);
    for (const QVariant& object : chosen)
        if (BaseObject* record = EditToDoSheetPane_ToDoObjectsContentViewDetail::recordOf(object))
            toDo_->addObjectsToToDo({Platform::ManagedObjectRef(record)});
}

#include "moc_EditToDoSheetPane_ToDoObjectsContentView.cpp"
