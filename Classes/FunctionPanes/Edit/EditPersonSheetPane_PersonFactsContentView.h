#pragma once

#include "Classes/FunctionPanes/Edit/BasePresetRowsListContentSubView.h"
#include "OrvantaCore/Model/Person.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace Platform {
class Menu;
class PopUpButton;
} // namespace Platform

// The person sheet's section of the person's facts (eye colour, height, ...):
// five columns (label and note marks, media mark, type, value), one plain row
// per fact and one preset row per preset fact type whether or not the person
// has such a fact. Typing a value into an empty preset row creates the fact;
// emptying it removes it again (see EditSheetPresetRows). On a preset row only
// the value takes typed values. The widgets' commands are those of
// BasePresetObjectRowsListContentSubView.
//
// The preset types are stored in the sheet's preferences object under
// "PersonFacts_PlaceholderFactKeysV2" (eye colour, hair colour and height when
// absent) and chosen in the options view. A click on the empty list's text
// adds an eye-colour fact.
//
// Each row's options button offers edit, remove and the private flag. The
// notes widget opened on an empty preset row creates the fact and holds
// removal until the widget closes; the close sweeps facts left empty. The
// section takes 0.6 of the content width, beside the labels. Main thread only.
class EditPersonSheetPane_PersonFactsContentView : public BasePresetObjectRowsListContentSubView {
    Q_OBJECT
public:
    static inline const QString PlaceholderFactKeysKey = QStringLiteral("PersonFacts_PlaceholderFactKeysV2");
    static inline const QString StringsTable = QStringLiteral("EditPersonSheetPane");
    static constexpr int columnCount = 5;
    static QStringList defaultPlaceholderFactKeys();

    EditPersonSheetPane_PersonFactsContentView();
    ~EditPersonSheetPane_PersonFactsContentView() override;

    void initWithEditSheetView(EditSheetView* editSheetView, EditSheetViewContentView* contentView) override;

    Person* person() const { return person_.get(); }
    Platform::PopUpButton* addFactButton() const { return addFactButton_.data(); }

    // Rebuilds the rows from the person's facts and reloads.
    void updateFactsArray();
    void updatePresetRows() override { updateFactsArray(); }
    // The value of a preset row (null while it shows no fact).
    QVariant valueForPlaceholderFactType(const QString& key, const QString& keyPath) const
    {
        return valueForPresetRow(key, keyPath);
    }
    Platform::ManagedObject* forceCreateFactForType(const QString& key) { return forceCreatePresetObject(key); }
    void forceRemoveAllEmptyPlaceholderFacts() { removeEmptyPresetObjects(); }
    void setValueForPlaceholderFactType(const QVariant& value, const QString& key, const QString& valueKey)
    {
        setValueForPresetRow(value, key, valueKey);
    }

    // --- Section -------------------------------------------------------------------
    bool showOptionsButton() const override { return true; }
    Platform::View* viewForOptions() override;
    QString title() const override;
    // The number of the person's facts ("%d"); empty without any.
    QString countDisplayString() const override;
    Platform::ManagedObjectContext* managedObjectContext() const override;
    void buildButtons() override;
    float percentageOfContentViewWidth(qint64 contentWidth) const override;
    // Adds an eye-colour fact.
    void placeholderTextHasBeenClicked() override;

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
    // The type label of a preset row is grey while the row shows no fact.
    void reconfigureControl(BaseEditSheetListControl* control, const QVariant& object, qint64 column) override;

    // The row menu, built when the row's options button opens; the button
    // owns it until the next one.
    Q_INVOKABLE Platform::Menu* menuForImagePopUpButton(QObject* button);

    // --- Actions --------------------------------------------------------------------
    Q_INVOKABLE void factSelectorChanged(QObject* sender);
    // The sender's selected tag as the type; without a sender an eye colour.
    Q_INVOKABLE void addFact(QObject* sender);
    Q_INVOKABLE void remove(QObject* sender);

private:
    Platform::Ref<Person> person_;
    QPointer<Platform::PopUpButton> addFactButton_;
};
