/*
 * Carries what the table-editing sheets share, while subclasses supply the adding, the removing
 * and the columns. The nib helpers pass one parts structure along, from content and controller
 * through table and button row to the final wiring into the owner. Once loaded, the controller
 * lists the context's objects and its observed keys drive updateControls. When the sheet appears
 * it becomes its window's delegate and event filter, so that undo goes to the context and the ways
 * of ending the window meet in close, which posts the notification.
 */
#include "Classes/SharedSubViews/EditTableSheet.h"

#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/SortDescriptor.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QVBoxLayout>

EditTableSheet::EditTableSheet(Platform::ManagedObjectContext* context, QString changedNotificationName)
    : context_(context), changedNotificationName_(std::move(changedNotificationName))
{
}

// The observers were added under this object, so they are taken off here if the controller still
// exists.
EditTableSheet::~EditTableSheet()
{
    if (arrayController_) arrayController_->removeObserver(this);
}

Platform::UndoManager* EditTableSheet::windowWillReturnUndoManager(QObject*) const
{
    // The context is held by a guarded pointer and not owned; once it is gone the window gets no
    // undo manager.
    return context_ ? context_->undoManager() : nullptr;
}

void EditTableSheet::sheetWillAppear()
{
    Platform::Window* window = sheet();
    if (!window) return;
    // Edits in the sheet are undone with the tree.
    window->setDelegate(this);
    // The flag keeps a sheet that appears more than once from installing its filter again.
    if (!watchingSheetWindow_) {
        window->installEventFilter(this);
        watchingSheetWindow_ = true;
    }
}

void EditTableSheet::postChangedNotification()
{
    Platform::NotificationCenter::defaultCenter().postNotificationName(changedNotificationName_);
}

void EditTableSheet::updateControls()
{
    if (removeButton_ && arrayController_) removeButton_->setEnabled(!arrayController_->selectedObjects().isEmpty());
}

// The context and the sort order are set before the content is prepared, and the observers come
// last, so that filling the list does not call updateControls.
void EditTableSheet::prepareArrayController(const QString& sortKey, const QStringList& observedKeys)
{
    Platform::ArrayController* controller = arrayController_.data();
    if (!controller) return;
    controller->setManagedObjectContext(context_.data());
    controller->setSortDescriptors(
        {Platform::SortDescriptor(sortKey, true, Platform::SortDescriptor::LocalizedCaseInsensitiveCompare)});
    controller->prepareContent();
    QPointer<EditTableSheet> self(this);
    for (const QString& key : observedKeys)
        controller->addObserver(this, key, 0, [self](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
            if (self) self->updateControls();
        });
}

void EditTableSheet::editCell(int row, const QString& columnIdentifier)
{
    Platform::TableView* table = tableView_.data();
    if (!table) return;
    // An unknown identifier, or a table without a columns model, gives -1, and then no editor
    // opens. A hidden table is not put into editing either.
    const int column = table->columnsModel() ? table->columnsModel()->columnForIdentifier(columnIdentifier) : -1;
    if (row >= 0 && column >= 0 && table->isVisible()) table->edit(table->model()->index(row, column));
}

// Posts while the sheet still counts as open, then lets the base close it. The base may hide the
// window and so lead eventFilter back here; closing_ stops that second pass, and with it a second
// notification.
void EditTableSheet::close(QObject* sender)
{
    if (closing_) return;
    closing_ = true;
    if (isOpen()) postChangedNotification();
    BaseSheet::close(sender);
    closing_ = false;
}

bool EditTableSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Events of other objects, or those arriving when the sheet is not open, go to the base
    // untouched.
    if (watched != sheet() || !isOpen()) return BaseSheet::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            close(nullptr);
            return true;
        }
        break;
    case QEvent::Close:
        // The sheet ends through its parent, not by closing on its own.
        event->ignore();
        close(nullptr);
        return true;
    case QEvent::Hide:
        // Ended from outside (the parent window closed): still tell everyone.
        if (!closing_) close(nullptr);
        break;
    default:
        break;
    }
    return BaseSheet::eventFilter(watched, event);
}

// First of the nib steps: addTable needs the controller and layout made here, addButtonRow the
// content and layout, and finishTableNib the collected parts.
EditTableSheet::TableNibParts EditTableSheet::makeTableNibContent(Platform::NibContext& nib, QSizeF size,
                                                                  const QString& entityName)
{
    TableNibParts parts;
    parts.content = nib.make<Platform::View>(QRectF(QPointF(0, 0), size));
    parts.content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
    parts.layout = new QVBoxLayout(parts.content);
    parts.layout->setContentsMargins(16, 12, 16, 8);
    parts.layout->setSpacing(6);

    parts.controller = new Platform::ArrayController(QVariantList(), parts.content);
    parts.controller->setEntityName(entityName);
    parts.controller->setAvoidsEmptySelection(false);
    nib.add(parts.controller);
    return parts;
}

void EditTableSheet::addTable(Platform::NibContext& nib, TableNibParts& parts, Platform::TableView* table,
                              const QString& objectName, const QList<Platform::TableColumn>& columns)
{
    table->setObjectName(objectName);
    nib.add(table);
    // The table is the model's parent, so the model is destroyed with it.
    table->setTableModel(new Platform::ArrayControllerTableModel(parts.controller, columns, table));
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected together, so a subclass's remove has to deal with more than one
    // object.
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::SelectedClicked);
    table->horizontalHeader()->setStretchLastSection(true);
    parts.layout->addWidget(table, 1);
    parts.table = table;
}

void EditTableSheet::addButtonRow(TableNibParts& parts, const QString& addTitle, const QString& removeTitle)
{
    parts.buttonRow = new QHBoxLayout;
    parts.buttonRow->setSpacing(6);
    parts.addButton = new QPushButton(addTitle, parts.content);
    parts.removeButton = new QPushButton(removeTitle, parts.content);
    for (QPushButton* button : {parts.addButton, parts.removeButton}) {
        // In a dialog Qt lets Return press an auto-default button; switched off, Return can't add
        // or remove a row by accident.
        button->setAutoDefault(false);
        parts.buttonRow->addWidget(button);
    }
    // The stretch takes the free width, so a control that a subclass appends afterwards lands at
    // the right end.
    parts.buttonRow->addStretch(1);
    parts.layout->addLayout(parts.buttonRow);
}

// Comes last, since it copies the parts into the owner's outlets and wires the buttons; a part not
// made by then would be stored as null.
void EditTableSheet::finishTableNib(Platform::NibContext& nib, EditTableSheet* owner, const TableNibParts& parts, qreal width)
{
    nib.addTopLevelObject(parts.content);
    BaseSheet::addDoneBottomBar(nib, owner, width);
    nib.connectOutlet(owner, QStringLiteral("contentView"), parts.content);
    owner->tableView_ = parts.table;
    owner->arrayController_ = parts.controller;
    owner->addButton_ = parts.addButton;
    owner->removeButton_ = parts.removeButton;
    // The pointer names the virtual base method, so a click reaches the subclass's own add, and
    // likewise remove.
    BaseSheet::connectClicked(parts.addButton, owner, &EditTableSheet::add);
    BaseSheet::connectClicked(parts.removeButton, owner, &EditTableSheet::remove);
}

#include "moc_EditTableSheet.cpp"
