#pragma once

#include "Classes/FunctionPanes/Edit/BasePresetRowsListContentSubView.h"
#include "Classes/SharedSubViews/EventMenus.h"
#include "OrvantaCore/Model/Person.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Platform {
class Menu;
class PopUpButton;
} // namespace Platform

// The person sheet's section of the person's own events: nine columns (label,
// note, media and citation marks, type, date, description, place, age), one
// plain row per event and one preset row per preset event type whether or not
// the person has such an event. Typing a date, description or place into an
// empty preset row creates the event; emptying it removes it again (see
// EditSheetPresetRows). On a preset row only date, description and place
// take typed values; type and age are labels there. The widgets' commands are
// those of BasePresetObjectRowsListContentSubView.
//
// The preset types are stored in the sheet's preferences object under
// "PersonEvents_PlaceholderEventKeysV2" (birth, christening, occupation, death
// and burial when absent) and chosen in the options view.
//
// Each row's options button offers edit, remove, paste citation (when the
// general pasteboard holds one that can be pasted into this tree) and the
// private flag. The notes widget opened on an empty preset row creates the
// event and holds removal until the widget closes; the close sweeps events
// left empty. The section takes the full content width up to 1400 points and
// half above, so that the family events stand beside it. Main thread only.
class EditPersonSheetPane_PersonEventsContentView : public BasePresetObjectRowsListContentSubView {
    Q_OBJECT
public:
    static inline const QString PlaceholderEventKeysKey = QStringLiteral("PersonEvents_PlaceholderEventKeysV2");
    static inline const QString StringsTable = QStringLiteral("EditPersonSheetPane");
    static constexpr int columnCount = 9;
    // Wider content than this puts the section at half width.
    static constexpr qint64 fullWidthLimit = 1400;
    static QStringList defaultPlaceholderEventKeys();

    EditPersonSheetPane_PersonEventsContentView();
    ~EditPersonSheetPane_PersonEventsContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Person* person() const { return person_.get(); }
    Platform::PopUpButton* addEventButton() const { return addEventButton_.data(); }

    // Rebuilds the rows from the person's events and reloads.
    void updateEventsArray();
    void updatePresetRows() override { updateEventsArray(); }
    // The value of a preset row (null while it shows no event).
    QVariant valueForPlaceholderEventType(const QString& key, const QString& keyPath) const
    {
        return valueForPresetRow(key, keyPath);
    }
    Platform::ManagedObject* forceCreateEventForType(const QString& key) { return forceCreatePresetObject(key); }
    void forceRemoveAllEmptyPlaceholderEvents() { removeEmptyPresetObjects(); }
    void setValueForPlaceholderEventType(const QVariant& value, const QString& key, const QString& valueKey)
    {
        setValueForPresetRow(value, key, valueKey);
    }

    // --- Section -------------------------------------------------------------------
    bool showOptionsButton() const override { return true; }
    Platform::View* viewForOptions() override;
    QString title() const override;
    // The number of the person's events ("%d"); empty without any.
    QString countDisplayString() const override;
    Platform::ManagedObjectContext* managedObjectContext() const override;
    void buildButtons() override;
    float percentageOfContentViewWidth(qint64 contentWidth) const override;

    // --- List data source ------------------------------------------------------
    qint64 numberOfColumns() const override { return columnCount; }
    QString placeholderStringForEmptyList() const override;
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    QImage headerImageForColumn(qint64 column) const override;
    QString headerTitleForColumn(qint64 column) const override;
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    QVariant sortingValueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override;
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void configureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    // The type label of a preset row is grey while the row shows no event.
    void reconfigureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    qint64 initialSortingColumn() const override { return 4; }
    bool initialSortAscending() const override { return true; }

    // The row menu, built when the row's options button opens; the button
    // owns it until the next one.
    Q_INVOKABLE Platform::Menu* menuForImagePopUpButton(QObject* button);

    // --- Actions --------------------------------------------------------------------
    Q_INVOKABLE void eventSelectorChanged(QObject* sender);
    Q_INVOKABLE void addEvent(QObject* sender);
    Q_INVOKABLE void remove(QObject* sender);

private:
    Platform::Ref<Person> person_;
    QPointer<Platform::PopUpButton> addEventButton_;
    // The type cells' menus, built once per pass for all rows.
    EventMenus::RowEventMenus rowEventMenus_{EventKind::Person, this};
};
