#pragma once

#include "Classes/FunctionPanes/Edit/BasePresetRowsListContentSubView.h"
#include "Classes/SharedSubViews/EventMenus.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Platform {
class Menu;
class PopUpButton;
} // namespace Platform

// The family sheet's section of the family's events (marriage, divorce,
// engagement, ...): eight columns (label, note, media and citation marks,
// type, date, description, place), one plain row per event and one preset
// row per preset event type whether or not the family has such an event.
// Typing a date, description or place into an empty preset row creates the
// event of the row's type; emptying it removes the event again and the row
// stays (see EditSheetPresetRows). Each such edit is one undo step. A
// family's first event of a preset type shows in its preset row, a second one
// as a plain row. On a preset row the type is a label, never edited.
//
// The preset types are stored as an array of event keys under
// "FamilyEvents_PlaceholderEventKeys" in the sheet's preferences object (the
// family pane names none: the standard user defaults); the marriage alone
// when absent. They are chosen in the options view; a change rebuilds every
// preset row at once.
//
// Rows start sorted by type in the natural order of the event types; an empty
// preset row stands where events of its type would. The count counts the
// family's events, preset rows without events excluded.
//
// Each row's options button offers edit, remove (while the row shows an
// event), paste citation (when the general pasteboard holds one that can be
// pasted into this tree) and the private flag. The notes widget opened on an
// empty preset row creates the event and holds removal until the widget
// closes; the close sweeps events left empty. The widgets' commands are those
// of BasePresetObjectRowsListContentSubView.
//
// Rows follow the family's list of events and the shown events' values,
// 0.01 s after the first change of a burst. Main thread only.
class EditFamilySheetPane_FamilyEventsContentView : public BasePresetObjectRowsListContentSubView {
    Q_OBJECT
public:
    static inline const QString PlaceholderEventKeysKey = QStringLiteral("FamilyEvents_PlaceholderEventKeys");
    static inline const QString MarriageEventKey = QStringLiteral("_FamilyEvent_Marriage");
    static inline const QString StringsTable = QStringLiteral("EditFamilySheetPane");
    static constexpr int columnCount = 8;

    EditFamilySheetPane_FamilyEventsContentView();
    ~EditFamilySheetPane_FamilyEventsContentView() override;

    // Takes the page's root object as the family, reads the presets and
    // builds the rows. A root object that is no family gives an empty section.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Family* family() const { return family_.get(); }
    // The add pull-down (null before the buttons are built).
    Platform::PopUpButton* addEventButton() const { return addEventButton_.data(); }
    // The preset event keys, in the order stored.
    QStringList placeholderEventKeys() const;
    // The rows' represented objects before sorting: a plain row's FamilyEvent
    // or a preset row's event key.
    const QVariantList& eventsArray() const;

    // Rebuilds the rows from the family's events and reloads.
    void updateEventsArray();
    void updatePresetRows() override { updateEventsArray(); }
    // The event a preset row shows; null while it shows none.
    FamilyEvent* eventForPlaceholderEventType(const QString& key) const;
    // The value of a preset row's event by key path; invalid without one.
    QVariant valueForPlaceholderEventType(const QString& key, const QString& keyPath) const
    {
        return valueForPresetRow(key, keyPath);
    }
    // Makes the event of a preset row (of the row's type) and answers it.
    FamilyEvent* forceCreateEventForType(const QString& key);
    // Removes every preset event that is empty, whatever widget is open.
    void forceRemoveAllEmptyPlaceholderEvents() { removeEmptyPresetObjects(); }
    void setValueForPlaceholderEventType(const QVariant& value, const QString& key, const QString& valueKey)
    {
        setValueForPresetRow(value, key, valueKey);
    }
    // While above 0, an emptied preset event is not removed at once.
    int dontRemoveEmptyEventsFromMap() const;

    // --- Section -------------------------------------------------------------------
    bool showOptionsButton() const override { return true; }
    // A 300 × 400 view: a caption above a check-box list of every family
    // event type, the presets checked; changes go to eventSelectorChanged.
    Platform::View* viewForOptions() override;
    QString title() const override;
    // The number of the family's events ("%d"); empty without any.
    QString countDisplayString() const override;
    Platform::ManagedObjectContext* managedObjectContext() const override;
    // After the base's buttons, a pull-down of the family event types.
    void buildButtons() override;

    // --- List data source ------------------------------------------------------
    qint64 numberOfColumns() const override { return columnCount; }
    QString placeholderStringForEmptyList() const override;
    // Four 24-point mark columns, type 0.2, date and description 0.2 − 48/w
    // each, place 0.4: together the whole table.
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    QImage headerImageForColumn(qint64 column) const override;
    QString headerTitleForColumn(qint64 column) const override;
    // Columns: label, note, media and citations marks; type (a preset row:
    // its type's name and icon); date; description; place components.
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    // The type column sorts by the types' natural order, an empty preset row
    // by its type's base order; the others by marks, date, description, place.
    QVariant sortingValueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    // Plain rows store type, date, description and place; preset rows all
    // but the type.
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override;
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void configureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    // A preset row's type label is grey while the row shows no event.
    void reconfigureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    qint64 initialSortingColumn() const override { return 4; }
    bool initialSortAscending() const override { return true; }

    // The row menu, built when the row's options button opens; the button
    // owns it until the next one.
    Q_INVOKABLE Platform::Menu* menuForImagePopUpButton(QObject* button);

    // --- Actions --------------------------------------------------------------------
    // The options' check-box list: the checked keys become the presets
    // (stored), every preset row starts over and the rows are updated.
    Q_INVOKABLE void eventSelectorChanged(QObject* sender);
    // The pull-down (its selected item counts) or a menu item: a new event
    // of the item's tag type. The pull-down's title item adds nothing.
    Q_INVOKABLE void addEvent(QObject* sender);
    // A menu item whose represented object is the event (or its row).
    Q_INVOKABLE void remove(QObject* sender);

private:
    FamilyRef family_;
    QPointer<Platform::PopUpButton> addEventButton_;
    // The type cells' menus, built once per pass for all rows.
    EventMenus::RowEventMenus rowEventMenus_{EventKind::Family, this};
};
