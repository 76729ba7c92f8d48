#pragma once

#include "Classes/EditSheet/BaseEditSheetListContentSubView.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Store/ManagedObject.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

class BaseEditSheetListContentSubViewObjectsChangeObserver;

// The read-only list of the events that took place at a place (the page's
// root object): person and family events, one row each, in five columns:
// label, note and media marks, the event's description with its type's icon
// (wrapping), and its date. Rows start sorted by date (by the date the text
// means, so "ABT 1850" sorts as 1850) until the user picks another column.
//
// Each row's menu opens the event's person (a person event) or family (a
// family event) through the sheet's delegate; a double click does the same.
//
// The rows follow the place's "events" and the shown events' values through
// watchers made with the section and dropped when it is about to be removed
// (0.01 s after the first change of a burst). The count badge is the number
// of events ("%d"; none without events). Main thread only.
class EditPlaceSheetPane_EventsContentView : public BaseEditSheetListContentSubView {
    Q_OBJECT
public:
    static inline const QString StringsTable = QStringLiteral("EditPlaceSheetPane");
    static constexpr qint64 dateColumn = 4;

    EditPlaceSheetPane_EventsContentView();
    ~EditPlaceSheetPane_EventsContentView() override;

    // Keeps the page's root object as the place, starts the watchers and reads the rows.
    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Place* place() const { return place_.get(); }
    // The rows' events, in no particular order.
    const QList<Platform::ManagedObjectRef>& events() const { return events_; }
    // Reads the place's events anew and reloads, announcing the count text's
    // change around it.
    void updateEventsArray();

    // --- Section -----------------------------------------------------------------
    QString title() const override;
    QString countDisplayString() const override;
    void contentSubViewWillBeRemoved() override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    // --- List data source -----------------------------------------------------
    qint64 numberOfRows() const override { return events_.size(); }
    qint64 numberOfColumns() const override { return 5; }
    QVariant representedObjectForRow(qint64 row) const override;
    QString headerTitleForColumn(qint64 column) const override;
    QImage headerImageForColumn(qint64 column) const override;
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void configureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    // Three 24-point mark columns, the description 0.8 less those, the date 0.2.
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    // Label, note and media marks; a map with "label" (the event's
    // description) and "icon" (its type's image), each only when present;
    // the date as typed. Nothing for a row that is no event.
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    // The marks as numbers, the description, the date as a date.
    QVariant sortingValueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    qint64 initialSortingColumn() const override { return dateColumn; }
    qint64 spaceForRowButtonsAtRight() const override { return 28; }
    QList<Platform::View*> buttonsForRowWithRepresentedObject(const QVariant& object) override;
    QString placeholderStringForEmptyList() const override;
    void rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object) override;

    // --- Actions ---------------------------------------------------------------
    // From a row's menu item (represented object: the event).
    Q_INVOKABLE void editPerson(QObject* sender);
    Q_INVOKABLE void editFamily(QObject* sender);

private:
    void requestEditOfOwner(const QVariant& object, bool person, bool family);

    Platform::Ref<Place> place_;
    QList<Platform::ManagedObjectRef> events_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> placeWatch_;
    std::unique_ptr<BaseEditSheetListContentSubViewObjectsChangeObserver> eventsWatch_;
};
