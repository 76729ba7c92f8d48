/*
 * Runs a searchable list in a popover on top of an array controller. connectListParts finds the
 * controls that the nib made and hooks them up; prepareListContent then configures the table and
 * controller and fetches, so it has to be called second. From there, typing turns into a filter
 * predicate on the controller, and a changed selection switches the select and delete buttons.
 * Subclass commands use objectToHand and removeSelectedObjects, which both read the controller's
 * current selection.
 */
#include "Classes/SharedSubViews/BaseLargeObjectsListWidget.h"

#include "Platform/Base/UndoManager.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/TextField.h"
#include "Platform/UI/Window.h"

// ---------------------------------------------------------------- widget

BaseLargeObjectsListWidget::BaseLargeObjectsListWidget(Platform::ManagedObjectContext* context,
                                                       Platform::ManagedObject* objectToSelectFirst, QObject* parent)
    : BaseFloatingWidget(parent), context_(context), objectToSelectFirst_(objectToSelectFirst)
{
}

BaseLargeObjectsListWidget::~BaseLargeObjectsListWidget()
{
    // The observer's callback captures this and must not outlive the widget. The guarded pointer
    // is null if the controller has already gone with the content view.
    if (arrayController_ && selectionObserver_) arrayController_->removeObserver(selectionObserver_);
}

Platform::Button* BaseLargeObjectsListWidget::makeListButton(QWidget* parent, const QString& objectName, const QString& title)
{
    auto* button = new Platform::Button(QRectF(0, 0, 90, 24), parent);
    button->setObjectName(objectName);
    button->setTitle(title);
    button->setBezelStyle(Platform::BezelStyle::Rounded);
    // Comes after the title and bezel style, since the fitting size depends on them; the 90 by 24
    // frame is only a starting value.
    button->sizeToFit();
    return button;
}

void BaseLargeObjectsListWidget::connectListParts(const ListParts& parts)
{
    Platform::View* content = contentView();
    // Found by type alone, so the content should hold just one such table. The table and the
    // search field are required, as both are used below without a test; each of the buttons may be
    // absent.
    table_ = content->findChild<AquaSelectionContextualTableView*>();
    searchField_ = content->findChild<Platform::TextField*>(QStringLiteral("searchField"));
    selectButton_ = content->findChild<Platform::Button*>(parts.selectButton);
    addButton_ = content->findChild<Platform::Button*>(parts.addButton);
    deleteButton_ = content->findChild<Platform::Button*>(parts.deleteButton);
    const std::pair<Platform::Button*, QString> actions[] = {
        {selectButton_.data(), parts.selectAction}, {addButton_.data(), parts.addAction}, {deleteButton_.data(), parts.deleteAction}};
    for (const auto& [button, action] : actions) {
        if (!button) continue; // a list without that command
        button->setTarget(this);
        button->setAction(action);
    }
    // textChanged is also emitted when the text is set from code, so clearing the field that way
    // refilters the list too.
    connect(searchField_.data(), &QLineEdit::textChanged, this, [this] { searchFieldChanged(searchField_.data()); });

    // The cast is unchecked: the nib must have bound the table to a
    // PreferenceSavingArrayController.
    arrayController_ = static_cast<PreferenceSavingArrayController*>(table_->tableModel()->controller());
    selectionObserver_ = arrayController_->addObserver(
        this, QStringLiteral("selectedObjects"), 0,
        [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { selectionDidChange(); });
}

void BaseLargeObjectsListWidget::prepareListContent(const ListParts& parts)
{
    table_->setHeaderImage(QStringLiteral("label"), QStringLiteral("LabelTableHeader"));
    table_->setHeaderImage(QStringLiteral("hasMedia"), QStringLiteral("HasMediaTableHeader"));
    table_->setHeaderImage(QStringLiteral("hasNote"), QStringLiteral("HasNoteTableHeader"));
    table_->setAutosaveName(parts.tableAutosaveName);
    table_->setAutosaveTableColumns(true);
    table_->setTarget(this);
    table_->setDoubleAction(parts.selectAction);

    // Everything up to prepareContent only configures the controller; selection, entity, context
    // and sorting have to be known before the fetch.
    arrayController_->setPreservesSelection(true);
    if (objectToSelectFirst_) arrayController_->setObjectToSelectFirst(Platform::toVariant(objectToSelectFirst_.get()));
    arrayController_->setEntityName(parts.entityName);
    arrayController_->setManagedObjectContext(context_);
    arrayController_->setKeyForSavingUserDefaults(parts.keyForPreferences);
    // Tested only after the settings key is set, so that a stored sort order takes precedence over
    // the default one.
    if (arrayController_->sortDescriptors().isEmpty())
        arrayController_->setSortDescriptors({Platform::SortDescriptor(parts.defaultSortKey, true)});
    arrayController_->scrollRowToVisibleInTableViewWhenSettingFirstSelection(table_.data());
    arrayController_->prepareContent();
    table_->sizeToFit();
}

void BaseLargeObjectsListWidget::widgetDidOpen()
{
    BaseFloatingWidget::widgetDidOpen();
    if (searchField_) {
        // In a Platform window the focus goes through its first responder; in another kind of
        // window Qt's own focus call is used.
        if (auto* window = qobject_cast<Platform::Window*>(searchField_->window())) window->makeFirstResponder(searchField_);
        else searchField_->setFocus();
    }
}

void BaseLargeObjectsListWidget::selectionDidChange()
{
    if (!arrayController_) return;
    const bool any = !arrayController_->selectedObjects().isEmpty();
    if (selectButton_) selectButton_->setEnabled(any);
    if (deleteButton_) deleteButton_->setEnabled(any);
}

void BaseLargeObjectsListWidget::searchFieldChanged(QObject* sender)
{
    auto* field = qobject_cast<Platform::TextField*>(sender);
    // A call without a sender, or from another control, falls back to the list's own field. Empty
    // text is passed on as well, so the subclass's predicate decides what it matches.
    if (!field) field = searchField_.data();
    if (!arrayController_ || !field) return;
    arrayController_->setFilterPredicate(searchPredicate(field->stringValue()));
}

Platform::ManagedObject* BaseLargeObjectsListWidget::objectToHand(QObject* sender, bool* ignore) const
{
    *ignore = !arrayController_;
    if (!arrayController_) return nullptr;
    // Only a double click is checked against the clicked row. With three objects arranged, rows 0
    // to 2 pass, while -1 or 3 sets *ignore, which tells the caller to do nothing, unlike a plain
    // null for an empty selection.
    if (table_ && sender == table_.data()) {
        const int row = table_->clickedRow();
        if (row < 0 || row >= arrayController_->arrangedObjects().size()) {
            *ignore = true;
            return nullptr;
        }
    }
    const QVariantList selected = arrayController_->selectedObjects();
    return selected.isEmpty() ? nullptr : Platform::objectFromVariant<Platform::ManagedObject>(selected.last());
}

void BaseLargeObjectsListWidget::removeSelectedObjects(const std::function<void(Platform::ManagedObject*)>& remove,
                                                       const QString& undoNameForOne, const QString& undoNameForSeveral)
{
    if (!arrayController_ || !context_) return;
    // A copy, because removing objects can change the controller's selection during the loop. An
    // empty selection returns before a group is opened, so no empty undo step arises.
    const QVariantList selected = arrayController_->selectedObjects();
    if (selected.isEmpty()) return;
    // One undo step for all of them, so that one undo brings every one back.
    Platform::UndoManager* undo = context_->undoManager();
    if (undo) undo->beginUndoGrouping();
    for (const QVariant& object : selected) remove(Platform::objectFromVariant<Platform::ManagedObject>(object));
    // Must come before the group is closed, so that changes still pending are recorded in this
    // undo step and not in a later one.
    context_->processPendingChanges();
    if (undo) {
        undo->setActionName(selected.size() == 1 ? undoNameForOne : undoNameForSeveral);
        undo->endUndoGrouping();
    }
}

#include "moc_BaseLargeObjectsListWidget.cpp"
