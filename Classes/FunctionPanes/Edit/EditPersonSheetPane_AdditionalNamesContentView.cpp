/*
 * Lists a person's additional names as editable rows of type, first name and last name, together
 * with preset rows that offer a name type before such a name exists. A row is thus either an
 * AdditionalName or a preset key, the type number as text, and the list callbacks branch on which
 * one they get. Initialisation gives the preset-row helper its callbacks, loads the offered types
 * from the sheet's preferences, sets up the watches and then fills the rows. Edits of a stored
 * name go straight to the object, while edits of a preset row pass through the helper.
 */
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_AdditionalNamesContentView.h"

#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/CheckBoxSelectionView.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/Edit/EditSheetPresetRows.h"
#include "Classes/SharedSubViews/AdditionalNameMenus.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/KeyValueCoding.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"

#include <algorithm>

namespace EditPersonSheetPane_AdditionalNamesContentViewDetail {

const QString paneTable = QStringLiteral("EditPersonSheetPane");
// These keys serve both for reading and writing AdditionalName by key and as the key list given to
// updateRows, so they have to match the model's attribute names.
const QString typeKey = QStringLiteral("type");
const QString firstNameKey = QStringLiteral("firstName");
const QString lastNameKey = QStringLiteral("lastName");

QString paneText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), paneTable);
}

QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// Callers take null to mean that the row is not a stored name and then test for a preset row.
AdditionalName* nameOf(const QVariant& object)
{
    return Platform::objectFromVariant<AdditionalName>(object);
}

// The key a column edits; empty for none.
QString keyOfColumn(qint64 column)
{
    // The column order is repeated in headerTitleForColumn and
    // controlClassForRowWithRepresentedObject, and columnWidthPercentageOfColumn accepts just 0 to
    // 2, so a new or moved column has to be changed in all of them.
    switch (column) {
    case 0: return typeKey;
    case 1: return firstNameKey;
    case 2: return lastNameKey;
    default: return QString();
    }
}

// Stored type numbers arrive as numbers or as number texts; anything else
// (and a type outside the name types) is dropped.
QList<qint64> typesFromStoredValue(const QVariant& stored)
{
    // A value that is not a list yields no types at all. If 2 is a known type, the list "x", "2",
    // 2 gives just 2: the text fails the number conversion and the second 2 is a duplicate.
    QList<qint64> types;
    const QList<qint64> known = AdditionalName::allTypes();
    for (const QVariant& element : stored.toList()) {
        bool ok = false;
        const qint64 type = element.toLongLong(&ok);
        if (ok && known.contains(type) && !types.contains(type)) types.append(type);
    }
    // Sorting makes the result independent of the order in which the types were ticked or stored.
    std::sort(types.begin(), types.end());
    return types;
}

// The same text is the helper's row key and the row object shown in the list. Type 3 becomes "3",
// and toLongLong turns it back into 3 wherever a row's type is needed, so the text must stay a
// plain number.
QString presetKeyOfType(qint64 type)
{
    return Platform::format(QStringLiteral("%d"), type);
}

QStringList presetKeysOfTypes(const QList<qint64>& types)
{
    QStringList keys;
    for (qint64 type : types) keys.append(presetKeyOfType(type));
    return keys;
}

} // namespace EditPersonSheetPane_AdditionalNamesContentViewDetail

EditPersonSheetPane_AdditionalNamesContentView::EditPersonSheetPane_AdditionalNamesContentView() = default;

EditPersonSheetPane_AdditionalNamesContentView::~EditPersonSheetPane_AdditionalNamesContentView()
{
    // A section deleted without having been removed from its page must not be
    // called back by its watches.
    detachWatches();
}

const QVariantList& EditPersonSheetPane_AdditionalNamesContentView::namesArray() const
{
    // The function returns a reference, so the empty result needs an object that outlives the
    // call; this one serves until makePresetRows has run.
    static const QVariantList none;
    return presetRows() ? presetRows()->rows() : none;
}

bool EditPersonSheetPane_AdditionalNamesContentView::isPlaceholderRow(const QVariant& object)
{
    return EditSheetPresetRows::isPresetRow(object);
}

QVariant EditPersonSheetPane_AdditionalNamesContentView::placeholderRowForType(qint64 type)
{
    return EditPersonSheetPane_AdditionalNamesContentViewDetail::presetKeyOfType(type);
}

void EditPersonSheetPane_AdditionalNamesContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                        EditSheetViewContentView* contentView)
{
    using namespace EditPersonSheetPane_AdditionalNamesContentViewDetail;
    // The base is set up first; person_ then stays null if there is no content view or its root is
    // not a Person. The other methods allow for that: nothing can be added or removed and the
    // count text is empty.
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);
    if (contentView) person_ = Platform::Ref<Person>(Platform::objectFromVariant<Person>(contentView->rootObject()));

    EditSheetPresetRows::Callbacks callbacks;
    // The row key is the type number, so a name created for row "4" gets type 4. Without a person
    // an empty reference tells the helper that nothing was created.
    callbacks.createObject = [this](const QString& rowKey) -> Platform::ManagedObjectRef {
        return person_ ? Platform::ManagedObjectRef(person_->addAdditionName(rowKey.toLongLong()).get())
                       : Platform::ManagedObjectRef();
    };
    callbacks.removeObject = [this](Platform::ManagedObject* name) {
        if (person_) person_->removeAdditionalName(name);
    };
    // This assigns an existing name to the preset row of its type. An object that is not an
    // AdditionalName gets an empty key and so matches no type.
    callbacks.presetKeyOfObject = [](const Platform::ManagedObject* object) {
        const auto* name = dynamic_cast<const AdditionalName*>(object);
        return name ? presetKeyOfType(name->type()) : QString();
    };
    EditSheetPresetRows::Options options;
    // A preset row left empty stays empty until the sheet is built again.
    options.nullMarkerBlocksFilling = true;
    // A name has no type that means "none"; it is removed as it is.
    options.keyToClearBeforeRemoval.clear();
    options.keyToClearBeforeSweepRemoval.clear();
    // The rows, the map of type to name (or the marker) and the first-update
    // rule; preset keys are the type numbers as "%d".
    makePresetRows(std::move(callbacks), std::move(options));

    // The married name is offered by default, but just while no preference is stored. A stored
    // empty list is still a valid value, so a user who has unticked every type gets no preset rows
    // instead of the default coming back.
    QList<qint64> types = {marriedNameType};
    Platform::KeyValueCoding* preferences = editSheetView ? editSheetView->objectForPreferences() : nullptr;
    const QVariant stored = preferences ? preferences->valueForKey(placeholderNameTypesKey) : QVariant();
    if (stored.isValid()) types = typesFromStoredValue(stored);
    // The keys have to be in place before updateNamesArray below, because that update fits the
    // person's names to the preset rows.
    presetRows()->setInitialPresetKeys(presetKeysOfTypes(types));

    makeWatches(person_ ? Platform::toVariant(person_) : QVariant(), {QStringLiteral("additionalNames")});
    updateNamesArray();
}

QList<qint64> EditPersonSheetPane_AdditionalNamesContentView::placeholderNameTypes() const
{
    QList<qint64> types;
    if (presetRows())
        for (const QString& key : presetRows()->presetKeys()) types.append(key.toLongLong());
    return types;
}

AdditionalName* EditPersonSheetPane_AdditionalNamesContentView::nameForPlaceholderNameType(qint64 type) const
{
    using namespace EditPersonSheetPane_AdditionalNamesContentViewDetail;
    // Null means that the row of this type holds no name at present; reconfigureControl uses this
    // to choose the label's colouring.
    return presetRows() ? dynamic_cast<AdditionalName*>(presetRows()->objectForRowKey(presetKeyOfType(type))) : nullptr;
}

// ---------------------------------------------------------------- preset rows

void EditPersonSheetPane_AdditionalNamesContentView::updateNamesArray()
{
    using namespace EditPersonSheetPane_AdditionalNamesContentViewDetail;
    // The refill is passed as a closure, so the base decides when it runs within its own row
    // update. The keys listed after it are the ones the columns show.
    updateRows(
        [this] {
            QList<Platform::ManagedObjectRef> names;
            // For a missing or deleted person the list stays empty, but the helper is still
            // updated with it, so rows do not keep names from before.
            if (person_ && !person_->isDeleted()) {
                // Names already marked as deleted may still be in the relationship and are left
                // out here, as are objects of another class.
                for (const Platform::ManagedObjectRef& object : person_->objectsForKey(QStringLiteral("additionalNames")))
                    if (dynamic_cast<AdditionalName*>(object.get()) && !object->isDeleted()) names.append(object);
            }
            if (presetRows()) presetRows()->update(names);
        },
        {typeKey, firstNameKey, lastNameKey});
}

QVariant EditPersonSheetPane_AdditionalNamesContentView::valueForPlaceholderNameType(qint64 type,
                                                                                     const QString& keyPath) const
{
    using namespace EditPersonSheetPane_AdditionalNamesContentViewDetail;
    return valueForPresetRow(presetKeyOfType(type), keyPath);
}

void EditPersonSheetPane_AdditionalNamesContentView::setValueForPlaceholderNameType(const QVariant& value, qint64 type,
                                                                                  const QString& key)
{
    using namespace EditPersonSheetPane_AdditionalNamesContentViewDetail;
    // Without a person there is nothing a new name could belong to, so the edit is dropped.
    if (person_) setValueForPresetRow(value, presetKeyOfType(type), key);
}

void EditPersonSheetPane_AdditionalNamesContentView::typeSelectorChanged(QObject* sender)
{
    using namespace EditPersonSheetPane_AdditionalNamesContentViewDetail;
    auto* selector = qobject_cast<CheckBoxSelectionView*>(sender);
    if (!selector || !presetRows()) return;
    // The ticked identifiers pass through the same filter as the stored preference, so what is
    // saved is sorted, free of duplicates and limited to known types. Ticking 5 and then 2, both
    // being known, stores 2, 5 and gives the preset keys "2" and "5".
    const QList<qint64> types = typesFromStoredValue(selector->checkedIdentifiers());
    QVariantList stored;
    for (qint64 type : types) stored.append(type);
    // If the sheet or its preferences are missing, the choice still applies to this section but is
    // not stored.
    if (EditSheetView* sheet = editSheetView())
        if (Platform::KeyValueCoding* preferences = sheet->objectForPreferences())
            preferences->setValueForKey(stored, placeholderNameTypesKey);
    // New keys alone do not rebuild the list, so updateNamesArray has to follow and fit the names
    // to the changed presets.
    presetRows()->setPresetKeys(presetKeysOfTypes(types));
    updateNamesArray();
}

Platform::View* EditPersonSheetPane_AdditionalNamesContentView::viewForOptions()
{
    using namespace EditPersonSheetPane_AdditionalNamesContentViewDetail;
    QList<PresetChoice> choices;
    // Each choice carries its type as number text, the form that typeSelectorChanged converts back
    // through typesFromStoredValue.
    for (qint64 type : AdditionalName::allTypes())
        choices.append({presetKeyOfType(type), AdditionalName::typeStringForType(type), QImage()});
    return presetOptionsView(paneText("_SelectPresetAdditionalNames"), choices, QStringLiteral("typeSelectorChanged:"));
}

// ---------------------------------------------------------------- section

QString EditPersonSheetPane_AdditionalNamesContentView::title() const
{
    return EditPersonSheetPane_AdditionalNamesContentViewDetail::paneText("_AdditionalNamesContentView_Title");
}

QString EditPersonSheetPane_AdditionalNamesContentView::countDisplayString() const
{
    // This counts the person's names, not the rows: with two names and one empty preset row it
    // shows "2". A count of zero gives an empty text instead of "0".
    const qint64 count = person_ ? person_->countForKey(QStringLiteral("additionalNames")) : 0;
    return count < 1 ? QString() : Platform::format(QStringLiteral("%d"), count);
}

float EditPersonSheetPane_AdditionalNamesContentView::percentageOfContentViewWidth(qint64) const
{
    return 0.5f;
}

void EditPersonSheetPane_AdditionalNamesContentView::buildButtons()
{
    // The base builds its buttons before the add button is appended.
    BaseEditSheetListContentSubView::buildButtons();
    Platform::PopUpButton* button = standardPopUpButton();
    addNamePopUpButton_ = button;
    button->setTarget(this);
    // The action is given as text, so renaming addAdditionalName means changing this string too.
    // That method reads the chosen type from the tag of the selected menu item.
    button->setAction(QStringLiteral("addAdditionalName:"));
    Platform::Menu* menu = AdditionalNameMenus::menuForAdditionalNameType();
    // The pull-down's first item is its title.
    menu->insertItemWithTitle(EditPersonSheetPane_AdditionalNamesContentViewDetail::paneText("_AddAdditionalNameButton"),
                              QString(), QString(), 0);
    button->setMenu(menu);
    addButton(button);
}

Platform::ManagedObjectContext* EditPersonSheetPane_AdditionalNamesContentView::managedObjectContext() const
{
    return person_ ? person_->managedObjectContext() : nullptr;
}

// ---------------------------------------------------------------- list data source

float EditPersonSheetPane_AdditionalNamesContentView::columnWidthPercentageOfColumn(qint64 column, qint64) const
{
    // Three columns of 0.33 add up to 0.99, which keeps them just within the full width; any other
    // column gets none.
    return column >= 0 && column < 3 ? 0.33f : 0.0f;
}

QString EditPersonSheetPane_AdditionalNamesContentView::headerTitleForColumn(qint64 column) const
{
    using namespace EditPersonSheetPane_AdditionalNamesContentViewDetail;
    switch (column) {
    case 0: return commonText("_Common_Type");
    case 1: return commonText("_Common_FirstName");
    case 2: return commonText("_Common_LastName");
    default: return BaseEditSheetListContentSubView::headerTitleForColumn(column);
    }
}

QVariant EditPersonSheetPane_AdditionalNamesContentView::valueForRowWithRepresentedObject(const QVariant& object,
                                                                                          qint64 column) const
{
    using namespace EditPersonSheetPane_AdditionalNamesContentViewDetail;
    const QString key = keyOfColumn(column);
    if (key.isEmpty()) return QVariant();
    // For the type column a stored name returns the type number, which suits its pop-up menu,
    // while a preset row below returns the type's text for its label. Code that compares values of
    // this column must expect both forms.
    if (AdditionalName* name = nameOf(object)) return name->valueForKey(key);
    if (!isPlaceholderRow(object)) return QVariant();
    const qint64 type = object.toString().toLongLong();
    // The type comes from the row key itself, so it can be shown even while no name of that type
    // exists.
    if (column == 0) return AdditionalName::typeStringForType(type);
    return valueForPlaceholderNameType(type, key);
}

void EditPersonSheetPane_AdditionalNamesContentView::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                                        const QVariant& object,
                                                                                        qint64 column)
{
    using namespace EditPersonSheetPane_AdditionalNamesContentViewDetail;
    const QString key = keyOfColumn(column);
    if (key.isEmpty()) return;
    if (AdditionalName* name = nameOf(object)) {
        // The pop-up menu delivers the type as a number, which goes through the typed setter; the
        // two name columns are written by key.
        if (column == 0)
            name->setType(value.toLongLong());
        else
            name->setValueForKey(value, key);
    } else if (isPlaceholderRow(object)) {
        // The person may not have a name of this type yet, so the value goes to the helper, which
        // holds the callbacks for creating and removing one.
        setValueForPlaceholderNameType(value, object.toString().toLongLong(), key);
    }
}

QVariant EditPersonSheetPane_AdditionalNamesContentView::sortingValueForRowWithRepresentedObject(const QVariant& object,
                                                                                                 qint64 column) const
{
    // The type column sorts by its displayed text, not by the type number, so stored names and
    // preset rows fall into one common order. The name columns sort by the value they show.
    if (column == 0) {
        if (AdditionalName* name = EditPersonSheetPane_AdditionalNamesContentViewDetail::nameOf(object))
            return name->typeString();
        if (isPlaceholderRow(object)) return AdditionalName::typeStringForType(object.toString().toLongLong());
        return QVariant();
    }
    return valueForRowWithRepresentedObject(object, column);
}

QString EditPersonSheetPane_AdditionalNamesContentView::controlClassForRowWithRepresentedObject(const QVariant& object,
                                                                                                qint64 column) const
{
    switch (column) {
    case 0:
        // A preset row is tied to its type by its key, so the type is a fixed label there; for a
        // stored name it can be changed through a pop-up menu.
        return isPlaceholderRow(object) ? QStringLiteral("EditSheetListLabelControl")
                                        : QStringLiteral("EditSheetListPopUpMenuControl");
    case 1:
    case 2: return QStringLiteral("EditSheetListTextFieldControl");
    default: return BaseEditSheetListContentSubView::controlClassForRowWithRepresentedObject(object, column);
    }
}

void EditPersonSheetPane_AdditionalNamesContentView::configureControl(BaseEditSheetListControl* control,
                                                                      const QVariant& object, qint64 column)
{
    if (column != 0) return;
    // Both branches check the control class and the kind of row, matching the choice made in
    // controlClassForRowWithRepresentedObject. A control that does not fit its row is left as it
    // is.
    if (auto* popUp = qobject_cast<EditSheetListPopUpMenuControl*>(control); popUp && !isPlaceholderRow(object))
        popUp->setMenu(AdditionalNameMenus::menuForAdditionalNameType());
    else if (auto* label = qobject_cast<EditSheetListLabelControl*>(control); label && isPlaceholderRow(object))
        label->setLineBreakMode(Platform::LineBreakMode::WordWrapping);
}

void EditPersonSheetPane_AdditionalNamesContentView::reconfigureControl(BaseEditSheetListControl* control,
                                                                        const QVariant& object, qint64 column)
{
    if (column != 0 || !isPlaceholderRow(object)) return;
    // The colouring depends on whether a name fills the row at the moment, which changes as the
    // user edits, so it is set here and not once in configureControl.
    if (auto* label = qobject_cast<EditSheetListLabelControl*>(control))
        label->setHasPlaceholderColoring(!nameForPlaceholderNameType(object.toString().toLongLong()));
}

QList<Platform::View*> EditPersonSheetPane_AdditionalNamesContentView::buttonsForRowWithRepresentedObject(
    const QVariant& object)
{
    // A name in a preset row goes by emptying it.
    if (!EditPersonSheetPane_AdditionalNamesContentViewDetail::nameOf(object)) return {};
    auto* button = new ImagePopUpButton(QRectF(0, 0, 16, 16),
                                        Platform::Images::imageNamed(QStringLiteral("EditSheetOptionsButton"), QSizeF(16, 16)));
    auto* menu = new Platform::Menu(QString(), button);
    Platform::MenuItem* remove = menu->addItemWithTitle(
        EditPersonSheetPane_AdditionalNamesContentViewDetail::paneText("_RemoveAdditionalNameButton"),
        QStringLiteral("removeAdditionalName:"));
    remove->setTarget(this);
    // The menu item carries its row's name, and removeAdditionalName takes it from there, so the
    // command does not depend on which row is selected.
    remove->setRepresentedObject(object);
    button->setMenu(menu);
    button->setUserData(object);
    return {button};
}

// ---------------------------------------------------------------- actions

void EditPersonSheetPane_AdditionalNamesContentView::addAdditionalName(QObject* sender)
{
    // The value -1 stands for no choice and is what remains if the sender is neither a pop-up
    // button nor a menu item. Type 0 passes the check below and counts as a real type.
    qint64 type = -1;
    if (auto* button = qobject_cast<Platform::PopUpButton*>(sender))
        type = button->selectedTag();
    else if (auto* item = qobject_cast<Platform::MenuItem*>(sender))
        type = item->tag();
    // The rows are not refreshed here; the person's additionalNames are watched from
    // initWithEditSheetView on.
    if (person_ && type >= 0) person_->addAdditionName(type);
}

void EditPersonSheetPane_AdditionalNamesContentView::removeAdditionalName(QObject* sender)
{
    auto* item = qobject_cast<Platform::MenuItem*>(sender);
    // A sender other than a menu item, or an item whose object is not a name, ends in null, and
    // nothing is removed.
    AdditionalName* name = item ? EditPersonSheetPane_AdditionalNamesContentViewDetail::nameOf(item->representedObject())
                                : nullptr;
    if (name && person_) person_->removeAdditionalName(name);
}

#include "moc_EditPersonSheetPane_AdditionalNamesContentView.cpp"
