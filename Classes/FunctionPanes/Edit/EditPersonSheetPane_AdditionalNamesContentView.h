#pragma once

#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/FunctionPanes/Edit/BasePresetRowsListContentSubView.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/UI/PopUpButton.h"

#include <QList>
#include <QPointer>
#include <QVariant>

// The additional names of a person's sheet (maiden, married, nick names, ...),
// half the page wide beside the name form: one row per name with its type,
// first name and last name.
//
// Preset rows: for every name type chosen in the options (stored as an array
// of type numbers under "PersonAdditionalNames_PlaceholderNameTypes" in the
// sheet's preferences object; the married name, type 3, when absent) the list
// shows a row whether or not the person has such a name. Its represented
// object is the type number as a string ("%d"); a plain row's is the
// AdditionalName. Typing a
// first or last name into an empty preset row makes the name (of that type)
// at once; emptying both parts of a preset row's name removes it again and the
// row stays. Each of these edits is one undo step of the tree.
//
// Which name a preset row shows is decided when the rows are updated: the
// first name of its type fills a preset row that has never shown a name. A
// preset row that was empty when the sheet was built (or when the presets
// changed) holds a marker that keeps it empty until the next rebuild: a name
// added through the add button then shows as a plain row beside the empty
// preset row, and fills it only once the sheet is built again. A preset row
// emptied by the user gets the marker too.
//
// Plain rows have a menu button to remove the name; preset rows have none.
// Rows follow the person's "additionalNames" and each name's "type",
// "firstName" and "lastName", 0.01 s after the first change of a burst.
// Main thread only.
class EditPersonSheetPane_AdditionalNamesContentView : public BasePresetRowsListContentSubView {
    Q_OBJECT
public:
    static inline const QString placeholderNameTypesKey = QStringLiteral("PersonAdditionalNames_PlaceholderNameTypes");
    static constexpr qint64 marriedNameType = 3;

    EditPersonSheetPane_AdditionalNamesContentView();
    ~EditPersonSheetPane_AdditionalNamesContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Person* person() const { return person_.get(); }
    // The rows' represented objects in list order before sorting: the names
    // not shown by a preset row, then the preset type numbers.
    const QVariantList& namesArray() const;
    // The preset types, ascending.
    QList<qint64> placeholderNameTypes() const;
    // The name a preset row shows; null for none (also for a type that is no
    // preset).
    AdditionalName* nameForPlaceholderNameType(qint64 type) const;
    // Whether a row object is a preset row (a type string) rather than a name.
    static bool isPlaceholderRow(const QVariant& object);
    // The row object of a type's preset row.
    static QVariant placeholderRowForType(qint64 type);

    // Re-reads the person's names and works out the rows (see above); reloads.
    void updateNamesArray();
    void updatePresetRows() override { updateNamesArray(); }
    // The value of a preset row's name by key path; invalid while the row
    // shows no name.
    QVariant valueForPlaceholderNameType(qint64 type, const QString& keyPath) const;
    // Stores a value typed into a preset row: makes the name when the row has
    // none and the value is neither an empty string nor an empty map, sets the
    // value, and removes the name once it has no name part left.
    void setValueForPlaceholderNameType(const QVariant& value, qint64 type, const QString& key);

    // --- Section -----------------------------------------------------------------
    QString title() const override;
    // The number of the person's names; empty without any.
    QString countDisplayString() const override;
    float percentageOfContentViewWidth(qint64 contentWidth) const override;
    void buildButtons() override;
    bool showOptionsButton() const override { return true; }
    // A 300 × 400 view: a caption above a check-box list of every name type,
    // the presets checked; each change goes to typeSelectorChanged.
    Platform::View* viewForOptions() override;
    Platform::ManagedObjectContext* managedObjectContext() const override;

    // --- List data source -----------------------------------------------------
    qint64 numberOfColumns() const override { return 3; }
    float columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const override;
    QString headerTitleForColumn(qint64 column) const override;
    // Column 0 the type (a plain row's number for its pop-up, a preset row's
    // type name), 1 the first name, 2 the last name.
    QVariant valueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void setValueOfRowWithRepresentedObject(const QVariant& value, const QVariant& object, qint64 column) override;
    // Column 0 by the type's name; the others by the shown text.
    QVariant sortingValueForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    // A plain row's type is a pop-up of the name types, a preset row's a label.
    QString controlClassForRowWithRepresentedObject(const QVariant& object, qint64 column) const override;
    void configureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    // A preset row's type label is grey while the row shows no name.
    void reconfigureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;
    // A plain row: one 16 × 16 options button whose menu removes the name.
    QList<Platform::View*> buttonsForRowWithRepresentedObject(const QVariant& object) override;

    // The add pop-up (null before the buttons are built).
    Platform::PopUpButton* addNamePopUpButton() const { return addNamePopUpButton_.data(); }

    // --- Actions -------------------------------------------------------------------
    // The add pop-up: a new name of the chosen item's type (its tag).
    Q_INVOKABLE void addAdditionalName(QObject* sender);
    // A menu item whose represented object is the name.
    Q_INVOKABLE void removeAdditionalName(QObject* sender);
    // The options' check-box list: the checked types become the presets
    // (stored), every preset row starts over and the rows are updated.
    Q_INVOKABLE void typeSelectorChanged(QObject* sender);

private:
    Platform::Ref<Person> person_;
    QPointer<Platform::PopUpButton> addNamePopUpButton_;
};
