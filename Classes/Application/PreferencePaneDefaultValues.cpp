/*
 * Fills two event tables and three pop-ups, and writes each edit of the tables back to the event
 * catalogue. update() copies the catalogue's two orders into string lists, which the tables then
 * read row by row through the data source methods. Adding, removing and dropping a row change the
 * list first, then reload the table, then save. sideOf() maps a table to its list, kind and drag
 * type, so the table methods need no code per table. The pop-ups take no part in this: loadNib()
 * binds them to the user defaults.
 */
#include "Classes/Application/PreferencePaneDefaultValues.h"

#include "Classes/SharedSubViews/EventMenus.h"
#include "Classes/Application/PreferencePaneNibs2.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/Pasteboard.h"
#include "Platform/UI/Bindings.h"
#include "Platform/UI/UserDefaultsController.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace PreferencePaneDefaultValuesCpp {

// Gives -1 for no table, no selection model or no selected row. Qt's selectedRows() counts only
// rows selected across all columns, so a single selected cell would also give -1.
int selectedRowOf(const QTableView* table)
{
    if (!table || !table->selectionModel()) return -1;
    const QModelIndexList rows = table->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

} // namespace PreferencePaneDefaultValuesCpp

using namespace PreferencePaneDefaultValuesCpp;

PreferencePaneDefaultValues::PreferencePaneDefaultValues(QObject* parent) : VLPreferencePane(parent) {}

PreferencePaneDefaultValues::~PreferencePaneDefaultValues()
{
    // The QPointers are null for pop-ups that were never set or are already destroyed, so only
    // living ones are unbound.
    for (Platform::PopUpButton* popUp : {defaultSourceRelationQualityPopup_.data(), defaultSourceRelationInformationPopup_.data(),
                                         defaultSourceRelationEvidencePopup_.data()})
        if (popUp) Platform::unbind(popUp, Platform::SelectedTagBinding);
}

Platform::Menu* PreferencePaneDefaultValues::menuFromCatalogue(const QList<CatalogueMenuItem>& items)
{
    auto* menu = new Platform::Menu;
    for (const CatalogueMenuItem& entry : items) {
        Platform::MenuItem* item = menu->addItemWithTitle(entry.title);
        item->setTag(entry.tag);
        // An empty represented object is left unset instead of being stored as an empty string.
        if (!entry.representedObject.isEmpty()) item->setRepresentedObject(entry.representedObject);
    }
    return menu;
}

void PreferencePaneDefaultValues::loadNib()
{
    VLPreferencePane::loadNib();
    // Ties each pop-up to its menu items and its defaults key, so that one loop can set up all
    // three.
    const struct {
        Platform::PopUpButton* popUp;
        QList<CatalogueMenuItem> items;
        QString key;
    } popUps[] = {
        {defaultSourceRelationQualityPopup_, EventCatalogue::sourceRelationQualityMenu(), SourceRelation::defaultQualityKey},
        {defaultSourceRelationInformationPopup_, EventCatalogue::sourceRelationInformationMenu(),
         SourceRelation::defaultInformationKey},
        {defaultSourceRelationEvidencePopup_, EventCatalogue::sourceRelationEvidenceMenu(), SourceRelation::defaultEvidenceKey},
    };
    for (const auto& entry : popUps) {
        if (!entry.popUp) continue;
        // The menu goes in before the binding is made, so that items with the tags to select
        // already exist.
        entry.popUp->setMenu(menuFromCatalogue(entry.items));
        Platform::bind(entry.popUp, Platform::SelectedTagBinding,
                       Platform::UserDefaultsController::sharedUserDefaultsController(),
                       QStringLiteral("values.") + entry.key);
    }
}

// Builds the whole menu anew and puts a title item at position 0. That item gets no represented
// object, which is how addEvent() tells it from a real choice.
void PreferencePaneDefaultValues::fillAddMenu(Platform::PopUpButton* button, EventKind kind, const char* titleKey,
                                              const char* title)
{
    if (!button) return;
    Platform::Menu* menu = EventMenus::eventMenu(kind);
    Platform::MenuItem* titleItem = new Platform::MenuItem(PreferencePaneNibs2::text(titleKey, title));
    titleItem->setTag(-1);
    menu->insertItem(titleItem, 0);
    button->setMenu(menu);
}

// Replaces both lists with the catalogue's orders. No edit is lost by this, since add, remove and
// drop each save at once.
void PreferencePaneDefaultValues::update()
{
    personEventIdentifiers_ = EventCatalogue::creationOrderForEvents(EventKind::Person);
    // Each table registers only its own drag type, which keeps person rows and family rows apart.
    if (PreferencePaneTableModel* model = PreferencePaneTableModel::of(personEventsTableView_))
        model->registerForDraggedTypes({PersonEventIndexPasteboardType});
    reload(personEventsTableView_);
    fillAddMenu(addPersonEventButton_, EventKind::Person, "_PreferencePaneDefaultValues_AddPersonEvent", "Add Event");

    familyEventIdentifiers_ = EventCatalogue::creationOrderForEvents(EventKind::Family);
    if (PreferencePaneTableModel* model = PreferencePaneTableModel::of(familyEventsTableView_))
        model->registerForDraggedTypes({FamilyEventIndexPasteboardType});
    reload(familyEventsTableView_);
    fillAddMenu(addFamilyEventButton_, EventKind::Family, "_PreferencePaneDefaultValues_AddFamilyEvent", "Add Event");

    tableViewSelectionDidChange(nullptr);
}

// Writes both lists whole, whichever one changed. update() must have filled them before the first
// save, or an empty list would go to the catalogue.
void PreferencePaneDefaultValues::saveToPreferences()
{
    EventCatalogue::setCreationOrderForEvents(EventKind::Person, personEventIdentifiers_);
    EventCatalogue::setCreationOrderForEvents(EventKind::Family, familyEventIdentifiers_);
}

void PreferencePaneDefaultValues::paneWillBeRemoved()
{
    saveToPreferences();
    VLPreferencePane::paneWillBeRemoved();
}

void PreferencePaneDefaultValues::removeEvent(QTableView* table, QStringList& list)
{
    // The row is checked against the list as well, so a selection beyond its end removes nothing.
    // Removal goes by position because a key may occur twice: with A, B, A and row 2 selected, A,
    // B remains.
    const int row = selectedRowOf(table);
    if (row < 0 || row >= list.size()) return;
    list.removeAt(row);
    reload(table);
    saveToPreferences();
}

// Appends the chosen key to the end of list, even if it is already there. list must be one of the
// two member lists, passed by reference, because its address decides which table is reloaded.
void PreferencePaneDefaultValues::addEvent(QObject* sender, QStringList& list)
{
    Platform::MenuItem* item = qobject_cast<Platform::MenuItem*>(sender);
    // A pop-up as sender takes precedence and supplies its selected item; otherwise the sender
    // itself must be the menu item. Any other sender leaves item null, and nothing is added.
    if (auto* button = qobject_cast<Platform::PopUpButton*>(sender)) item = button->selectedItem();
    const QString key = item ? item->representedObject().toString() : QString();
    if (key.isEmpty()) return;
    list.append(key);
    reload(&list == &personEventIdentifiers_ ? personEventsTableView_.data() : familyEventsTableView_.data());
    saveToPreferences();
}

void PreferencePaneDefaultValues::removePersonEvent(QObject*)
{
    removeEvent(personEventsTableView_, personEventIdentifiers_);
}

void PreferencePaneDefaultValues::addPersonEvent(QObject* sender)
{
    addEvent(sender, personEventIdentifiers_);
}

void PreferencePaneDefaultValues::removeFamilyEvent(QObject*)
{
    removeEvent(familyEventsTableView_, familyEventIdentifiers_);
}

void PreferencePaneDefaultValues::addFamilyEvent(QObject* sender)
{
    addEvent(sender, familyEventIdentifiers_);
}

// Ignores its argument and sets both remove buttons from the current selections, so callers may
// pass null.
void PreferencePaneDefaultValues::tableViewSelectionDidChange(QTableView*)
{
    if (removePersonEventButton_) removePersonEventButton_->setEnabled(selectedRowOf(personEventsTableView_) >= 0);
    if (removeFamilyEventButton_) removeFamilyEventButton_->setEnabled(selectedRowOf(familyEventsTableView_) >= 0);
}

// Fills side and returns true for one of the two tables. Otherwise side is left untouched, so
// callers must not use its list pointer after false.
bool PreferencePaneDefaultValues::sideOf(const QTableView* tableView, Side* side) const
{
    // Side holds a writable list because a drop reorders it; the const callers only read through
    // it.
    auto* self = const_cast<PreferencePaneDefaultValues*>(this);
    // The null test matters: a null argument would otherwise equal a table pointer that is not
    // set.
    if (tableView && tableView == personEventsTableView_) {
        *side = Side{&self->personEventIdentifiers_, EventKind::Person, PersonEventIndexPasteboardType};
        return true;
    }
    if (tableView && tableView == familyEventsTableView_) {
        *side = Side{&self->familyEventIdentifiers_, EventKind::Family, FamilyEventIndexPasteboardType};
        return true;
    }
    return false;
}

int PreferencePaneDefaultValues::numberOfRowsInTableView(QTableView* tableView) const
{
    Side side{};
    return sideOf(tableView, &side) ? int(side.list->size()) : 0;
}

QVariant PreferencePaneDefaultValues::tableViewObjectValue(QTableView* tableView, const QString& column, int row) const
{
    Side side{};
    // A row outside the list gives an invalid QVariant, as does an unknown column below.
    if (!sideOf(tableView, &side) || row < 0 || row >= side.list->size()) return {};
    const QString key = side.list->at(row);
    if (column == QLatin1String("icon")) return EventMenus::iconForEventKey(side.kind, key);
    if (column == QLatin1String("type")) return EventCatalogue::localizedStringForEventKey(side.kind, key);
    return {};
}

bool PreferencePaneDefaultValues::tableViewAcceptDrop(QTableView* tableView, const Platform::Pasteboard& pasteboard,
                                                      int row, TableViewDropOperation)
{
    Side side{};
    if (!sideOf(tableView, &side)) return false;
    // The list is reordered in place. If the move is refused, the table is not reloaded and
    // nothing is saved.
    if (!moveRowForDrop(*side.list, draggedRowIndex(pasteboard, side.dragType), row)) return false;
    reload(tableView);
    saveToPreferences();
    return true;
}

Platform::DragOperation PreferencePaneDefaultValues::tableViewValidateDrop(QTableView* tableView, const Platform::Pasteboard& pasteboard,
                                                            int, TableViewDropOperation operation)
{
    Side side{};
    // Only a drop between rows is accepted, since a drop here means a new position and not a
    // replacement.
    if (!sideOf(tableView, &side) || operation != TableViewDropOperation::Above) return DragOperationNone;
    // Looks for this table's own type alone, so a row dragged from the other table is refused.
    return pasteboard.availableTypeFromArray({side.dragType}).isNull() ? DragOperationNone : DragOperationEvery;
}

// Starts a drag by writing the row index as text, for example "2" for row 2, under the table's
// drag type. Only the first of several rows is written.
bool PreferencePaneDefaultValues::tableViewWriteRows(QTableView* tableView, const QList<int>& rows,
                                                     Platform::Pasteboard& pasteboard)
{
    Side side{};
    if (!sideOf(tableView, &side) || rows.isEmpty()) return false;
    pasteboard.clearContents();
    pasteboard.setString(QString::number(rows.first()), side.dragType);
    return true;
}

// Call this after the list has changed. The remove buttons are set last, from the selection left
// by the reload.
void PreferencePaneDefaultValues::reload(QTableView* table)
{
    if (PreferencePaneTableModel* model = PreferencePaneTableModel::of(table)) model->reloadData();
    tableViewSelectionDidChange(table);
}

#include "moc_PreferencePaneDefaultValues.cpp"
