#pragma once

#include "Classes/FunctionPanes/Edit/BasePresetRowsListContentSubView.h"
#include "Classes/SharedSubViews/EventMenus.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>

#include <memory>

class BaseEditSheetListContentSubViewObjectsChangeObserver;
class ImagePopUpButton;

namespace Platform {
class Menu;
class PopUpButton;
} // namespace Platform

// The events of every family in which the sheet's person is a partner
// (marriage, divorce, engagement, ...), with the partner of each event and the
// person's age at it, so that a person's marriages are edited on the person's
// own sheet. On sheets wider than 1400 points it takes half the page, beside
// the person's own events.
//
// Preset rows: for every family of the person, one row per preset family-event
// type (stored as an array of event keys under
// "PersonFamilyEvents_PlaceholderEventKeys" in the sheet's preferences object;
// the marriage alone when absent), whether or not the family has such an
// event. A preset row's represented object is its row key: the event key, the
// separator ":::::" and the family's object-ID string, which is permanent from
// the family's insertion on, so the key survives a save. A plain row's is the
// FamilyEvent. Typing a date or a place into an empty preset row makes the
// event in that row's family; emptying it removes the event again and the row
// stays. Each such edit is one undo step of the tree. A family's first event
// of a preset type shows in its preset row, a second one as a plain row.
//
// While a notes or labels widget opened from a row is open, an emptied preset
// event stays; closing the widget removes whatever preset event it left empty.
//
// Rows follow the person's partner families and birth date, the families'
// events and partners, and the shown events' values, 0.01 s after the first
// change of a burst; a change in the list of families starts every preset row
// over. Main thread only.
class EditPersonSheetPane_FamilyEventsContentView : public BasePresetObjectRowsListContentSubView {
    Q_OBJECT
public:
    static inline const QString placeholderEventKeysKey = QStringLiteral("PersonFamilyEvents_PlaceholderEventKeys");
    static inline const QString marriageEventKey = QStringLiteral("_FamilyEvent_Marriage");
    // Above this content width the section takes half the page.
    static constexpr qint64 fullWidthLimit = 1400;

    EditPersonSheetPane_FamilyEventsContentView();
    ~EditPersonSheetPane_FamilyEventsContentView() override;

    // Takes the page's root object as the person, reads the presets and
    // builds the rows.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Person* person() const { return person_.get(); }
    // The person's partner families as of the last update, in the order of
    // familiesWithPersonAsParent.
    const QList<FamilyRef>& families() const { return families_; }
    // The rows' represented objects in list order before sorting.
    const QVariantList& eventsArray() const;
    // The preset event keys, in the order stored.
    QStringList placeholderEventKeys() const;
    // Whether a row object is a preset row (its row key) rather than an event.
    static bool isPlaceholderRow(const QVariant& object);

    // --- Row keys ----------------------------------------------------------------
    // "eventKey:::::familyID". The family's ID is made permanent first (a new
    // family keeps its key through the save). Empty for a null family or one
    // without a context.
    static QString eventKeyForFamily(Family* family, const QString& eventType);
    // The family and event key a row key names. The family is null when the
    // key has no separator or names no live family of context (a malformed,
    // foreign or deleted ID); the event key is the part before the separator.
    struct FamilyAndEventType {
        FamilyRef family;
        QString eventType;
    };
    static FamilyAndEventType familyAndEventTypeFromEventKey(Platform::ManagedObjectContext* context, const QString& key);

    // Re-reads the families and their events and works out the rows (see
    // above); reloads the list.
    void updateEventsArray();
    void updatePresetRows() override { updateEventsArray(); }
    // The event a preset row shows; null without one.
    FamilyEvent* eventForPlaceholderEventKey(const QString& key) const;
    // The value of a preset row's event by key path; invalid while the row
    // shows no event.
    QVariant valueForPlaceholderEventKey(const QString& key, const QString& valueKey) const
    {
        return valueForPresetRow(key, valueKey);
    }
    // Makes the event of a preset row in its family (of the row's type) and
    // answers it; null when the key names no family.
    FamilyEvent* forceCreateEventForKey(const QString& key);
    // Removes every preset event that is empty (whatever widget is open).
    void forceRemoveAllEmptyPlaceholderEvents() { removeEmptyPresetObjects(); }
    // Stores a value typed into a preset row (see above).
    void setValueForPlaceholderEventKey(const QVariant& value, const QString& key, const QString& valueKey)
    {
        setValueForPresetRow(value, key, valueKey);
    }
    // While above 0, an emptied preset event is not removed at once.
    int dontRemoveEmptyEventsFromMap() const;

    // --- Section -----------------------------------------------------------------
    void contentSubViewWillBeRemoved() override;
    QString title() const override;
    // The number of events of the person's families; empty without any.
    QString countDisplayString() const override;
    // 1.0 up to a content width of 1400 points, 0.5 above.
    float percentageOfContentViewWidth(qint64 contentWidth) const override;
    Platform::ManagedObjectContext* managedObjectContext() const override;
    // "No family events" while the person has a partner family, else "no
    // partner".
    QString placeholderStringForEmptyList() const override;
    // No add button without families; with one, a pull-down of the family
    // event types; with more, a small pull-down with one submenu per family.
    void buildButtons() override;
    bool showOptionsButton() const override { return true; }
    // A 300 × 400 view: a caption above a check-box list of every family
    // event type, the presets checked; changes go to eventSelectorChanged.
    Platform::View* viewForOptions() override;

    // --- List data source -----------------------------------------------------
    qint64 numberOfColumns() const override { return 9; }
    // Four 24-point icon columns, type and date 0.25 − 48/w each, place
    // 0.3 − 48/w, partner 0.2, a 48-point age column.
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    QImage headerImageForColumn(qint64 column) const override;
    QString headerTitleForColumn(qint64 column) const override;
    // Columns: label image, note, media, citations marks; type; date; place
    // components; partner's name; the person's age at the event.
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    // Plain rows store type, date and place; preset rows date and place.
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override;
    // The partner column sorts by family, so a family's rows stay together.
    QVariant sortingValueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void configureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    // A preset row's type and partner are grey while it shows no event.
    void reconfigureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    qint64 initialSortingColumn() const override { return 4; }
    bool initialSortAscending() const override { return true; }

    // The row menu, made anew for each click: edit; remove (a plain row, or a
    // preset row with an event); edit family; paste citation (with a citation
    // on the pasteboard and an event); mark as (not) private (with an event).
    Q_INVOKABLE Platform::Menu* menuForImagePopUpButton(ImagePopUpButton* button);
    // The add pull-down (null before the buttons are built or without families).
    Platform::PopUpButton* addEventPopUpButton() const { return addEventPopUpButton_.data(); }

    // --- Actions -------------------------------------------------------------------
    // A menu item (or the pull-down, whose selected item counts) whose
    // represented object is the family: a new event of the item's tag type.
    Q_INVOKABLE void addEvent(QObject* sender);
    // The senders below are menu items whose represented object is the row
    // object (or, for remove, the event).
    Q_INVOKABLE void editFamily(QObject* sender);
    Q_INVOKABLE void remove(QObject* sender);
    // The options' check-box list: the checked keys become the presets (stored),
    // every preset row starts over and the rows are updated.
    Q_INVOKABLE void eventSelectorChanged(QObject* sender);

private:
    // The event a row object stands for (a preset row's, or null).
    FamilyEvent* resolve(const QVariant& object) const;
    FamilyRef familyOfRowObject(const QVariant& object) const;
    void setEventValue(const QVariant& value, const QVariant& object, const QString& key);
    // The engine's part of an update: the families, their groups of rows and
    // the families' watcher.
    void updateGroupedRows();

    Platform::Ref<Person> person_;
    QList<FamilyRef> families_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> familiesPropertyWatch_;
    QPointer<Platform::PopUpButton> addEventPopUpButton_;
    QPointer<Platform::Menu> rowMenu_;
    // The type cells' menus, built once per pass for all rows.
    EventMenus::RowEventMenus rowEventMenus_{EventKind::Family, this};
    bool hasUpdatedRows_ = false;
};
