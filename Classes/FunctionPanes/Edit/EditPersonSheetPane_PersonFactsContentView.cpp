/*
 * Turns a person's facts into list rows and carries edits back to the model. The cell methods do
 * nothing until initWithEditSheetView has made the preset rows, which it does before the first
 * fill. A row object is either a preset key or stands for a fact, and the cell methods pass it
 * through presetRows()->resolve() to reach the PersonFact, answering null where there is none.
 * Adding and removing go through PersonDates, typed values through the fact's setters or the
 * preset rows. None of these paths rebuilds the list itself; that is the work of updateFactsArray.
 */
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_PersonFactsContentView.h"

#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/Edit/EditSheetListMarkColumns.h"
#include "Classes/SharedSubViews/FactMenus.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/MultiLineTextField.h"
#include "Platform/UI/ObjectController.h"
#include "Platform/UI/PopUpButton.h"

#include <QPushButton>

#include <algorithm>

namespace EditPersonSheetPane_PersonFactsContentViewDetail {

using Section = EditPersonSheetPane_PersonFactsContentView;

// The watch, the fill and the count all use this one key, so they stay on the same relation of the
// person.
const QString factsKey = QStringLiteral("facts");
const QString valueKey = QStringLiteral("value");
const QString eyeColorKey = QStringLiteral("_PersonFact_EyeColor");
// Keys of a single fact, handed to updateRows with each fill. They cover what the five columns
// show, so a column that shows something new needs its key here too.
const QStringList watchedFactKeys = {QStringLiteral("type"), QStringLiteral("labelImage"), QStringLiteral("notes"),
                                     QStringLiteral("mediaRelations"), QStringLiteral("value")};

QString paneText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), Section::StringsTable);
}

// Words shared with other parts of the program come from the core's own table, not from the table
// of this pane.
QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"),
                                     QStringLiteral("OrvantaCore"));
}

// The cast gives null for a null object as well as for an object of another class, so callers need
// just one test.
PersonFact* factOf(Platform::ManagedObject* object)
{
    return dynamic_cast<PersonFact*>(object);
}

using EditSheetListMarkColumns::markImage;
// Label, notes and media.
constexpr qint64 markColumnCount = 3;

} // namespace EditPersonSheetPane_PersonFactsContentViewDetail

// The same strings serve as row objects of the preset rows and as arguments of
// EventCatalogue::factTypeForKey, so each must be a key the catalogue knows.
QStringList EditPersonSheetPane_PersonFactsContentView::defaultPlaceholderFactKeys()
{
    return {QStringLiteral("_PersonFact_EyeColor"), QStringLiteral("_PersonFact_HairColor"),
            QStringLiteral("_PersonFact_Height")};
}

EditPersonSheetPane_PersonFactsContentView::EditPersonSheetPane_PersonFactsContentView() = default;

EditPersonSheetPane_PersonFactsContentView::~EditPersonSheetPane_PersonFactsContentView()
{
    // A section deleted without having been removed from its page must not be
    // called back by its watches.
    detachWatches();
}

void EditPersonSheetPane_PersonFactsContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                        EditSheetViewContentView* contentView)
{
    using namespace EditPersonSheetPane_PersonFactsContentViewDetail;
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);
    // Without a content view person_ stays null. The set-up still runs to its end, and the rows
    // are then filled from an empty list of facts.
    if (contentView) person_ = Platform::Ref<Person>(Platform::objectFromVariant<Person>(contentView->rootObject()));

    EditSheetPresetRows::Callbacks callbacks;
    // The type is set before the fact is handed back, so the preset rows receive a fact that
    // already belongs to the key they asked for. Without a person the result is an empty reference
    // and nothing is created.
    callbacks.createObject = [this](const QString& key) {
        if (!person_) return Platform::ManagedObjectRef();
        Platform::Ref<PersonFact> fact = PersonDates::createNewPersonFact(person_.get());
        if (fact) fact->setType(EventCatalogue::factTypeForKey(key));
        return Platform::ManagedObjectRef(fact.get());
    };
    // Takes the same way out as remove(), so a fact emptied by typing and one removed by command
    // leave the person alike.
    callbacks.removeObject = [this](Platform::ManagedObject* object) {
        if (person_) PersonDates::removePersonFact(person_.get(), object);
    };
    // This is the way back from a fact to its preset row. An object that is not a fact gets an
    // empty key.
    callbacks.presetKeyOfObject = [](const Platform::ManagedObject* object) {
        auto* fact = dynamic_cast<const PersonFact*>(object);
        return fact ? fact->factKey() : QString();
    };
    // A fact emptied by typing goes as it is; the sweep clears the type first.
    EditSheetPresetRows::Options options;
    options.keyToClearBeforeRemoval.clear();
    // Must come before the next statement and before updateFactsArray, as both work on the object
    // made here.
    makePresetRows(callbacks, options);
    presetRows()->setInitialPresetKeys(
        storedPresetKeys(editSheetView, PlaceholderFactKeysKey, defaultPlaceholderFactKeys()));

    // The first fill comes last, when the preset keys are known and the watch on the person's
    // facts is in place.
    makeWatches(person_ ? Platform::toVariant(person_) : QVariant(), {factsKey});
    updateFactsArray();
}

void EditPersonSheetPane_PersonFactsContentView::updateFactsArray()
{
    using namespace EditPersonSheetPane_PersonFactsContentViewDetail;
    // A call that arrives before initWithEditSheetView has made the preset rows is dropped; the
    // initialiser does its own fill.
    if (!presetRows()) return;
    updateRows(
        [this] {
            presetRows()->update(person_ ? person_->objectsForKey(factsKey) : QList<Platform::ManagedObjectRef>());
        },
        watchedFactKeys);
}

// ---------------------------------------------------------------- options

void EditPersonSheetPane_PersonFactsContentView::factSelectorChanged(QObject* sender)
{
    // Stores under the key that initWithEditSheetView reads. With a different key here the choice
    // would not be found when the sheet is next opened.
    presetSelectionChanged(sender, PlaceholderFactKeysKey);
}

Platform::View* EditPersonSheetPane_PersonFactsContentView::viewForOptions()
{
    using namespace EditPersonSheetPane_PersonFactsContentViewDetail;
    QList<PresetChoice> choices;
    // QMap iterates in ascending key order, so the choices are passed on sorted by key, not by
    // their translated titles.
    const QMap<QString, qint64> types = EventCatalogue::factTypeDictionary();
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        choices.append({it.key(), EventCatalogue::localizedStringForFactKey(it.key()), QImage()});
    // The action is given by name, so renaming factSelectorChanged means changing this string too;
    // the compiler does not notice a mismatch.
    return presetOptionsView(paneText("_SelectPresetFacts"), choices, QStringLiteral("factSelectorChanged:"));
}

// ---------------------------------------------------------------- section

QString EditPersonSheetPane_PersonFactsContentView::title() const
{
    return EditPersonSheetPane_PersonFactsContentViewDetail::paneText("_PersonFactsContentView_Title");
}

QString EditPersonSheetPane_PersonFactsContentView::countDisplayString() const
{
    using namespace EditPersonSheetPane_PersonFactsContentViewDetail;
    // Counts the facts in the model, not the rows. A person with only a height fact gives "1",
    // even though the default presets show three rows.
    const qint64 count = person_ ? person_->countForKey(factsKey) : 0;
    return count < 1 ? QString() : Platform::format(QStringLiteral("%d"), count);
}

Platform::ManagedObjectContext* EditPersonSheetPane_PersonFactsContentView::managedObjectContext() const
{
    return person_ ? person_->managedObjectContext() : nullptr;
}

void EditPersonSheetPane_PersonFactsContentView::buildButtons()
{
    BaseEditSheetListContentSubView::buildButtons();
    // The button calls addFact by name with itself as the sender, which is why addFact can read
    // the chosen type from the selected item.
    addFactButton_ = addTypePullDownButton(FactMenus::factMenu(), EditPersonSheetPane_PersonFactsContentViewDetail::paneText("_AddPersonFactButton"), QStringLiteral("addFact:"));
}

float EditPersonSheetPane_PersonFactsContentView::percentageOfContentViewWidth(qint64) const
{
    // The share does not depend on the width passed in: 1000 points of content give 600 to this
    // section.
    return 0.6f;
}

void EditPersonSheetPane_PersonFactsContentView::placeholderTextHasBeenClicked()
{
    // The null sender selects the default type in addFact.
    addFact(nullptr);
}

// ---------------------------------------------------------------- list data source

QString EditPersonSheetPane_PersonFactsContentView::placeholderStringForEmptyList() const
{
    return EditPersonSheetPane_PersonFactsContentViewDetail::paneText("_PersonFactsContentView_NoFactsPresentPlaceholder");
}

float EditPersonSheetPane_PersonFactsContentView::columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const
{
    // A table that has no width yet counts as one point wide, which keeps the divisions below from
    // dividing by zero.
    const float w = float(std::max<qint64>(tableWidth, 1));
    switch (column) {
    case 0:
    case 1:
    case 2: return EditSheetListMarkColumns::columnWidth / w;
    // The type column pays for the three mark columns, so the shares add up to 1. If a mark column
    // were 20 points wide in a table of 400, the marks would take 0.05 each, the type 0.35 and the
    // value 0.5.
    case 3: return 0.5f - 3.0f * EditSheetListMarkColumns::columnWidth / w;
    case 4: return 0.5f;
    default: return column > 4 ? 0.0f : BaseEditSheetListContentSubView::columnWidthPercentageOfColumn(column, tableWidth);
    }
}

QImage EditPersonSheetPane_PersonFactsContentView::headerImageForColumn(qint64 column) const
{
    using namespace EditPersonSheetPane_PersonFactsContentViewDetail;
    if (EditSheetListMarkColumns::isMarkColumn(column, markColumnCount)) return EditSheetListMarkColumns::headerImage(column);
    return BaseEditSheetListContentSubView::headerImageForColumn(column);
}

QString EditPersonSheetPane_PersonFactsContentView::headerTitleForColumn(qint64 column) const
{
    using namespace EditPersonSheetPane_PersonFactsContentViewDetail;
    switch (column) {
    case 3: return commonText("_Common_Type");
    case 4: return commonText("_Common_Value");
    default: return BaseEditSheetListContentSubView::headerTitleForColumn(column);
    }
}

QVariant EditPersonSheetPane_PersonFactsContentView::valueForRowWithRepresentedObject(const QVariant& object,
                                                                                    qint64 column) const
{
    using namespace EditPersonSheetPane_PersonFactsContentViewDetail;
    if (!presetRows()) return QVariant();
    // Answered from the key before the fact is looked up, so the row keeps its type name while it
    // has no fact.
    if (column == 3 && EditSheetPresetRows::isPresetRow(object))
        return EventCatalogue::localizedStringForFactKey(object.toString());
    // A preset row shows its fact's values, none while it has no fact.
    PersonFact* fact = factOf(presetRows()->resolve(object));
    // A row can outlive its fact until the next fill, so a deleted fact is treated like a missing
    // one.
    if (!fact || fact->isDeleted()) return QVariant();
    switch (column) {
    case 0: return markImage(fact->valueForKey(QStringLiteral("labelImageExcludingEmptyMark")));
    case 1: return markImage(fact->valueForKey(QStringLiteral("hasNoteIcon")));
    case 2: return markImage(fact->valueForKey(QStringLiteral("hasMediaIcon")));
    // A plain row gives the type number, which its pop-up menu needs; the label of a preset row
    // got text above.
    case 3: return fact->type();
    case 4: return fact->value();
    default: return QVariant();
    }
}

QVariant EditPersonSheetPane_PersonFactsContentView::sortingValueForRowWithRepresentedObject(const QVariant& object,
                                                                                           qint64 column) const
{
    using namespace EditPersonSheetPane_PersonFactsContentViewDetail;
    if (!presetRows()) return QVariant();
    const bool preset = EditSheetPresetRows::isPresetRow(object);
    // Preset rows sort by the number of their type, with or without a fact, and so fall in among
    // the plain rows, which sort by the same number.
    if (column == 3 && preset) return EventCatalogue::factTypeForKey(object.toString());
    PersonFact* fact = factOf(presetRows()->resolve(object));
    if (!fact || fact->isDeleted()) return QVariant();
    switch (column) {
    case 0: return fact->labelsSorting();
    // The marks sort as 0 or 1, so in ascending order the rows without a note come first.
    case 1: return qint64(fact->hasNote() ? 1 : 0);
    case 2: return qint64(fact->hasMedia() ? 1 : 0);
    case 3: return fact->type();
    case 4: return fact->value();
    default: return BaseEditSheetListContentSubView::sortingValueForRowWithRepresentedObject(object, column);
    }
}

void EditPersonSheetPane_PersonFactsContentView::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                                  const QVariant& object,
                                                                                  qint64 column)
{
    using namespace EditPersonSheetPane_PersonFactsContentViewDetail;
    if (!presetRows()) return;
    if (EditSheetPresetRows::isPresetRow(object)) {
        // Goes through the preset rows and not straight to the fact, because the row may have no
        // fact yet and typing has to create one. Other columns of a preset row ignore the value.
        if (column == 4) setValueForPlaceholderFactType(value, object.toString(), valueKey);
        return;
    }
    PersonFact* fact = factOf(presetRows()->resolve(object));
    if (!fact || fact->isDeleted()) return;
    // On a plain row both columns write directly to the fact. Clearing the value here does not
    // remove the fact, unlike on a preset row.
    if (column == 3) fact->setType(value.toLongLong());
    else if (column == 4) fact->setValue(value.toString());
}

QString EditPersonSheetPane_PersonFactsContentView::controlClassForRowWithRepresentedObject(const QVariant& object,
                                                                                          qint64 column) const
{
    // The class names must agree with the casts in configureControl and reconfigureControl; a cell
    // of another class is passed over there without any message.
    switch (column) {
    case 0:
    case 1:
    case 2: return QStringLiteral("EditSheetListImageControl");
    case 3:
        return EditSheetPresetRows::isPresetRow(object) ? QStringLiteral("EditSheetListLabelControl")
                                                        : QStringLiteral("EditSheetListPopUpMenuControl");
    case 4: return QStringLiteral("EditSheetListTextFieldControl");
    default: return QString();
    }
}

void EditPersonSheetPane_PersonFactsContentView::configureControl(BaseEditSheetListControl* control, const QVariant&,
                                                                 qint64 column)
{
    if (configureMarkControl(control, column)) return;
    // Only the type cell of a plain row gets this far with a pop-up menu, since a preset row has a
    // label in that column.
    if (auto* popUp = qobject_cast<EditSheetListPopUpMenuControl*>(control); popUp && column == 3) {
        popUp->setMenu(FactMenus::factMenu());
    }
}

void EditPersonSheetPane_PersonFactsContentView::reconfigureControl(BaseEditSheetListControl* control,
                                                                   const QVariant& object, qint64 column)
{
    auto* label = qobject_cast<EditSheetListLabelControl*>(control);
    if (!label || column != 3 || !presetRows() || !EditSheetPresetRows::isPresetRow(object)) return;
    // No fact behind the key means grey. Once a value typed into the height row has created its
    // fact, the next call turns the grey off.
    label->setHasPlaceholderColoring(!EditPersonSheetPane_PersonFactsContentViewDetail::factOf(presetRows()->objectForRowKey(object.toString())));
}

Platform::Menu* EditPersonSheetPane_PersonFactsContentView::menuForImagePopUpButton(QObject* button)
{
    using namespace EditPersonSheetPane_PersonFactsContentViewDetail;
    // Only the wording is chosen here. Removal has two texts because a row may be a plain fact or
    // a preset.
    RowMenuTexts texts;
    texts.edit = paneText("_EditPersonFactButton");
    texts.remove = paneText("_RemovePersonFactButton");
    texts.removePreset = paneText("_RemovePlaceholderPersonFactButton");
    return rowMenuOfButton(button, texts);
}

// ---------------------------------------------------------------- actions

void EditPersonSheetPane_PersonFactsContentView::addFact(QObject* sender)
{
    using namespace EditPersonSheetPane_PersonFactsContentViewDetail;
    if (!person_) return;
    qint64 type = EventCatalogue::factTypeForKey(eyeColorKey);
    if (sender) {
        auto* button = qobject_cast<Platform::PopUpButton*>(sender);
        // The sender may be the pull-down button, whose selected item counts, or a menu item
        // itself. If there is no item, or its tag is negative, no fact is added.
        Platform::MenuItem* item = button ? button->selectedItem() : qobject_cast<Platform::MenuItem*>(sender);
        if (!item || item->tag() < 0) return;
        type = item->tag();
    }
    Platform::Ref<PersonFact> fact = PersonDates::createNewPersonFact(person_.get());
    if (fact) fact->setType(type);
}

void EditPersonSheetPane_PersonFactsContentView::remove(QObject* sender)
{
    if (!presetRows() || !person_) return;
    // A plain row and a preset row both resolve to their fact. A preset row without one resolves
    // to null and nothing happens; with one, the fact goes but the row stays, since it comes from
    // the preset keys.
    if (Platform::ManagedObject* fact = presetRows()->resolve(rowObjectOfSender(sender)))
        PersonDates::removePersonFact(person_.get(), fact);
}

#include "moc_EditPersonSheetPane_PersonFactsContentView.cpp"
