/*
 * Lists a family's events in the sheet, mixing real events with preset rows, which stand for an
 * event type before any such event exists. The inherited preset rows hold the list:
 * initWithEditSheetView() gives them callbacks that create, remove and identify events, and
 * updateEventsArray() feeds them the family's events. The list then asks for each cell by row
 * object and column, where 0 to 3 are marks, 4 the type, 5 the date, 6 the description and 7 the
 * place; the column methods have to agree on these numbers. Until initialisation has made the
 * preset rows, the accessors return empty results.
 */
#include "Classes/FunctionPanes/Edit/EditFamilySheetPane_FamilyEventsContentView.h"

#include "Classes/EditSheet/BaseEditSheetBorderBarView.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/Edit/EditSheetPresetRows.h"
#include "Classes/SharedSubViews/EventMenus.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"

#include <algorithm>

namespace EditFamilySheetPane_FamilyEventsContentViewDetail {

using Section = EditFamilySheetPane_FamilyEventsContentView;

const QString eventsKey = QStringLiteral("events");
const QString typeKey = QStringLiteral("type");
const QString dateKey = QStringLiteral("date");
const QString descriptionKey = QStringLiteral("userDescription");
const QString placeKey = QStringLiteral("placeComponentsDictionary");
// Goes to updateRows() together with the rows. These are keys of the single events; the family's
// own "events" key is watched separately through makeWatches().
const QStringList watchedEventKeys = {QStringLiteral("type"),
                                      QStringLiteral("labelImage"),
                                      QStringLiteral("notes"),
                                      QStringLiteral("mediaRelations"),
                                      QStringLiteral("sourceRelations"),
                                      QStringLiteral("date"),
                                      QStringLiteral("userDescription"),
                                      QStringLiteral("locationString"),
                                      QStringLiteral("ageOfPersonAtEventString")};

QString familyText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), Section::StringsTable);
}

// The person sheet's texts that the family sheet shares.
QString personText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("EditPersonSheetPane"));
}

// Column titles come from the core library's shared table, not from the sheet's own.
QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"),
                                     QStringLiteral("OrvantaCore"));
}

// A mark given as an image or by image name, as the image cell shows it.
QVariant markImage(const QVariant& mark)
{
    // A value that is already an image passes through; anything else is read as an image name. An
    // empty name gives an invalid QVariant and so an empty cell, not a lookup for an image without
    // a name.
    if (mark.typeId() == QMetaType::QImage) return mark;
    const QString name = mark.toString();
    return name.isEmpty() ? QVariant() : QVariant(Platform::Images::imageNamed(name));
}

// The key a typed value of a column goes to on a preset row; empty for
// columns that take none there.
QString presetValueKeyOfColumn(qint64 column)
{
    // The marks (0 to 3) and the type (4) give an empty key, which
    // setValueOfRowWithRepresentedObject() takes as "do not store".
    switch (column) {
    case 5: return dateKey;
    case 6: return descriptionKey;
    case 7: return placeKey;
    default: return QString();
    }
}

// Differs from the preset mapping only in column 4: an ordinary event may change its type, while a
// preset row's type is fixed by its key.
QString plainValueKeyOfColumn(qint64 column)
{
    return column == 4 ? typeKey : presetValueKeyOfColumn(column);
}

} // namespace EditFamilySheetPane_FamilyEventsContentViewDetail

EditFamilySheetPane_FamilyEventsContentView::EditFamilySheetPane_FamilyEventsContentView() = default;

EditFamilySheetPane_FamilyEventsContentView::~EditFamilySheetPane_FamilyEventsContentView()
{
    // A section deleted without having been removed from its page must not be
    // called back by its watches.
    detachWatches();
}

void EditFamilySheetPane_FamilyEventsContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                         EditSheetViewContentView* contentView)
{
    using namespace EditFamilySheetPane_FamilyEventsContentViewDetail;
    // Set before the base is initialised, so that overrides such as managedObjectContext() and
    // countDisplayString() already see the family if they are called from there.
    if (contentView) family_ = FamilyRef(Platform::objectFromVariant<Family>(contentView->rootObject()));
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);

    EditSheetPresetRows::Callbacks callbacks;
    // Turns a preset's key into a real event. The type has to be set here, since
    // createNewFamilyEvent() is given only the family, and it is by the type's key that the event
    // is matched to its row again. Without a family, or when creation fails, the reference is
    // null.
    callbacks.createObject = [this](const QString& key) {
        if (!family_) return Platform::ManagedObjectRef();
        EventRef event = FamilyDates::createNewFamilyEvent(family_.get());
        if (event) event->setType(EventCatalogue::eventTypeForKey(EventKind::Family, key));
        return Platform::ManagedObjectRef(event.get());
    };
    // Removal goes through FamilyDates with the family, as in remove(), so both ways of losing an
    // event take the same path.
    callbacks.removeObject = [this](Platform::ManagedObject* object) {
        if (family_) FamilyDates::removeFamilyEvent(family_.get(), object);
    };
    // The counterpart of createObject: it tells which preset an event belongs to. An object that
    // is not an event gives an empty key.
    callbacks.presetKeyOfObject = [](const Platform::ManagedObject* object) {
        auto* event = dynamic_cast<const Event*>(object);
        return event ? event->eventKey() : QString();
    };
    // From here on presetRows() exists. The preset keys, the watches and the first update all
    // build on it, so this call has to stay ahead of them.
    makePresetRows(callbacks);
    // The stored presets; the marriage alone when none are stored.
    presetRows()->setInitialPresetKeys(storedPresetKeys(editSheetView, PlaceholderEventKeysKey, {MarriageEventKey}));

    // Without a family an invalid value is passed, leaving nothing to watch. The first update
    // follows by hand, since a watch reports only later changes.
    makeWatches(family_ ? Platform::toVariant(family_) : QVariant(), {eventsKey});
    updateEventsArray();
}

QStringList EditFamilySheetPane_FamilyEventsContentView::placeholderEventKeys() const
{
    return presetRows() ? presetRows()->presetKeys() : QStringList();
}

const QVariantList& EditFamilySheetPane_FamilyEventsContentView::eventsArray() const
{
    // The method returns a reference, so the empty case needs a list that outlives the call.
    static const QVariantList none;
    return presetRows() ? presetRows()->rows() : none;
}

void EditFamilySheetPane_FamilyEventsContentView::updateEventsArray()
{
    using namespace EditFamilySheetPane_FamilyEventsContentViewDetail;
    if (!presetRows()) return;
    // The rows are exchanged inside the closure, which leaves it to updateRows() to do its own
    // work around the exchange. Without a family the presets are matched against an empty event
    // list.
    updateRows(
        [this] {
            presetRows()->update(family_ ? family_->objectsForKey(eventsKey) : QList<Platform::ManagedObjectRef>());
        },
        watchedEventKeys);
}

FamilyEvent* EditFamilySheetPane_FamilyEventsContentView::eventForPlaceholderEventType(const QString& key) const
{
    // Only looks: null means that the preset row has no event yet, which reconfigureControl() uses
    // for its colouring.
    return presetRows() ? dynamic_cast<FamilyEvent*>(presetRows()->objectForRowKey(key)) : nullptr;
}

FamilyEvent* EditFamilySheetPane_FamilyEventsContentView::forceCreateEventForType(const QString& key)
{
    // Asks for the event to be made when the row has none, so unlike the lookup above it can
    // change the store. The result can still be null, for instance without a family.
    return dynamic_cast<FamilyEvent*>(forceCreatePresetObject(key));
}

int EditFamilySheetPane_FamilyEventsContentView::dontRemoveEmptyEventsFromMap() const
{
    return presetRows() ? presetRows()->dontRemoveEmptyEventsFromMap() : 0;
}

// ---------------------------------------------------------------- options

void EditFamilySheetPane_FamilyEventsContentView::eventSelectorChanged(QObject* sender)
{
    // Stores the choice under the same key that initWithEditSheetView() reads, so the selection is
    // found again when the section is next set up.
    presetSelectionChanged(sender, PlaceholderEventKeysKey);
}

Platform::View* EditFamilySheetPane_FamilyEventsContentView::viewForOptions()
{
    using namespace EditFamilySheetPane_FamilyEventsContentViewDetail;
    // The action string names eventSelectorChanged() in this class; the two have to be renamed
    // together.
    return presetOptionsView(personText("_SelectPresetEvents"), eventPresetChoices(EventKind::Family),
                             QStringLiteral("eventSelectorChanged:"));
}

// ---------------------------------------------------------------- section

QString EditFamilySheetPane_FamilyEventsContentView::title() const
{
    return EditFamilySheetPane_FamilyEventsContentViewDetail::familyText("_FamilyEventsContentViewTitle");
}

QString EditFamilySheetPane_FamilyEventsContentView::countDisplayString() const
{
    using namespace EditFamilySheetPane_FamilyEventsContentViewDetail;
    // Counts the family's events, not the rows: with two events and three preset rows still empty
    // the text is "2". No events give an empty string, not "0".
    const qint64 count = family_ ? family_->countForKey(eventsKey) : 0;
    return count < 1 ? QString() : Platform::format(QStringLiteral("%d"), count);
}

Platform::ManagedObjectContext* EditFamilySheetPane_FamilyEventsContentView::managedObjectContext() const
{
    return family_ ? family_->managedObjectContext() : nullptr;
}

void EditFamilySheetPane_FamilyEventsContentView::buildButtons()
{
    BaseEditSheetListContentSubView::buildButtons();
    // The menu's items carry the event type as their tag, and addEvent() reads it from there.
    addEventButton_ = addTypePullDownButton(EventMenus::eventMenu(EventKind::Family), EditFamilySheetPane_FamilyEventsContentViewDetail::familyText("_AddFamilyEventButton"), QStringLiteral("addEvent:"));
}

// ---------------------------------------------------------------- list data source

QString EditFamilySheetPane_FamilyEventsContentView::placeholderStringForEmptyList() const
{
    return EditFamilySheetPane_FamilyEventsContentViewDetail::familyText("_NoFamilyEventsFoundPlaceholder");
}

float EditFamilySheetPane_FamilyEventsContentView::columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const
{
    // At least 1, because a table not yet laid out can have width 0 and the shares divide by it.
    const float w = float(std::max<qint64>(tableWidth, 1));
    switch (column) {
    case 0:
    case 1:
    case 2:
    case 3: return 24.0f / w;
    case 4: return 0.2f;
    case 5:
    case 6: return 0.2f - 48.0f / w;
    case 7: return 0.4f;
    default: return BaseEditSheetListContentSubView::columnWidthPercentageOfColumn(column, tableWidth);
    }
}

QImage EditFamilySheetPane_FamilyEventsContentView::headerImageForColumn(qint64 column) const
{
    // The marks have a picture in the header and the other columns a text, so this method and
    // headerTitleForColumn() divide the columns between them and leave the rest to the base.
    switch (column) {
    case 0: return Platform::Images::imageNamed(QStringLiteral("LabelTableHeader"));
    case 1: return Platform::Images::imageNamed(QStringLiteral("HasNoteTableHeader"));
    case 2: return Platform::Images::imageNamed(QStringLiteral("HasMediaTableHeader"));
    case 3: return Platform::Images::imageNamed(QStringLiteral("HasSourceTableHeader"));
    default: return BaseEditSheetListContentSubView::headerImageForColumn(column);
    }
}

QString EditFamilySheetPane_FamilyEventsContentView::headerTitleForColumn(qint64 column) const
{
    using namespace EditFamilySheetPane_FamilyEventsContentViewDetail;
    switch (column) {
    case 4: return commonText("_Common_Type");
    case 5: return commonText("_Common_Date");
    case 6: return commonText("_Common_Description");
    case 7: return commonText("_Common_Place");
    default: return BaseEditSheetListContentSubView::headerTitleForColumn(column);
    }
}

QVariant EditFamilySheetPane_FamilyEventsContentView::valueForRowWithRepresentedObject(const QVariant& object,
                                                                                      qint64 column) const
{
    using namespace EditFamilySheetPane_FamilyEventsContentViewDetail;
    if (!presetRows()) return QVariant();
    // Answered from the catalogue before any event is looked up, so that the type cell is filled
    // even while the preset has no event. The value is a map for the label control, whereas an
    // ordinary row gives the type number for its pop-up.
    if (EditSheetPresetRows::isPresetRow(object) && column == 4) {
        const QString key = object.toString();
        QVariantMap type;
        const QString label = EventCatalogue::localizedStringForEventKey(EventKind::Family, key);
        // A missing label or icon is left out of the map instead of being entered as an empty
        // value.
        if (!label.isNull()) type.insert(QStringLiteral("label"), label);
        const QImage icon = EventMenus::iconForEventKey(EventKind::Family, key);
        if (!icon.isNull()) type.insert(QStringLiteral("icon"), icon);
        return type;
    }
    // A preset row shows its event's values, none while it has no event.
    auto* event = dynamic_cast<Event*>(presetRows()->resolve(object));
    // An event can be deleted while its row is still in the list; its cells are then empty until
    // the rows are updated.
    if (!event || event->isDeleted()) return QVariant();
    switch (column) {
    // The four marks are read by key and may come as an image or as an image name; markImage()
    // makes one kind of value of both.
    case 0: return markImage(event->valueForKey(QStringLiteral("labelImageExcludingEmptyMark")));
    case 1: return markImage(event->valueForKey(QStringLiteral("hasNoteIcon")));
    case 2: return markImage(event->valueForKey(QStringLiteral("hasMediaIcon")));
    case 3: return markImage(event->valueForKey(QStringLiteral("hasSourcesIcon")));
    case 4: return event->type();
    case 5: return event->date();
    case 6: return event->valueForKey(descriptionKey);
    case 7: return event->placeComponentsDictionary();
    default: return QVariant();
    }
}

QVariant EditFamilySheetPane_FamilyEventsContentView::sortingValueForRowWithRepresentedObject(const QVariant& object,
                                                                                             qint64 column) const
{
    using namespace EditFamilySheetPane_FamilyEventsContentViewDetail;
    // Returns what a column sorts by, which often differs from what its cell shows: a number for a
    // mark, a real date for the date text, the location string for the place map.
    if (!presetRows()) return QVariant();
    auto* event = dynamic_cast<Event*>(presetRows()->resolve(object));
    if (!event || event->isDeleted()) {
        // An empty preset row keeps its type's place among the others.
        if (column == 4 && EditSheetPresetRows::isPresetRow(object)) {
            // The row's key gives the type, and the type its base position. It is returned as a
            // double, like naturalSortingOrder() below, so that empty presets and real events
            // compare as the same kind of value.
            const qint64 type = EventCatalogue::eventTypeForKey(EventKind::Family, object.toString());
            return double(EventCatalogue::baseNaturalSortingOrderForEventType(EventKind::Family, type));
        }
        // In the other columns an empty preset row has nothing to sort by.
        return QVariant();
    }
    switch (column) {
    case 0: return event->labelsSorting();
    // Has or has not, as 1 or 0: in ascending order events without a note come before those with
    // one. Media and sources work the same way.
    case 1: return qint64(event->hasNote() ? 1 : 0);
    case 2: return qint64(event->hasMedia() ? 1 : 0);
    case 3: return qint64(event->valueForKey(QStringLiteral("hasSources")).toBool() ? 1 : 0);
    case 4: return double(event->naturalSortingOrder());
    case 5: {
        // A date that cannot be turned into a real one counts as no value, like an event without a
        // date, instead of sorting as an invalid time.
        const QDateTime date = event->dateAsDate();
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case 6: return event->valueForKey(descriptionKey);
    case 7: return event->locationString();
    default: return BaseEditSheetListContentSubView::sortingValueForRowWithRepresentedObject(object, column);
    }
}

void EditFamilySheetPane_FamilyEventsContentView::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                                    const QVariant& object,
                                                                                    qint64 column)
{
    using namespace EditFamilySheetPane_FamilyEventsContentViewDetail;
    if (!presetRows()) return;
    // Has to be decided before resolve() is used: a preset row may have no event, and the path for
    // ordinary rows would then drop the typed value.
    if (EditSheetPresetRows::isPresetRow(object)) {
        // A preset row's type is its row's: a label, never edited.
        const QString key = presetValueKeyOfColumn(column);
        // Gets the row's key as well as the value's key, since the event that is to hold the value
        // may have to be made first. Typing a date into an empty marriage row passes the marriage
        // key and "date".
        if (!key.isEmpty()) setValueForPlaceholderEventType(value, object.toString(), key);
        return;
    }
    auto* event = dynamic_cast<Event*>(presetRows()->resolve(object));
    const QString key = plainValueKeyOfColumn(column);
    // Marks have no key and so cannot be written through the list; a deleted event takes no more
    // values.
    if (!event || event->isDeleted() || key.isEmpty()) return;
    // The type is stored as a number and the place as a map through their own setters; date and
    // description are passed on by key just as the control gave them.
    if (key == typeKey) event->setType(value.toLongLong());
    else if (key == placeKey) event->setPlaceComponentsDictionary(value.toMap());
    else event->setValueForKey(value, key);
}

QString EditFamilySheetPane_FamilyEventsContentView::controlClassForRowWithRepresentedObject(const QVariant& object,
                                                                                            qint64 column) const
{
    // The control has to fit the value of the same cell: the label takes the preset's map of text
    // and icon, the pop-up takes a type number. A change here needs the matching change in
    // valueForRowWithRepresentedObject().
    switch (column) {
    case 0:
    case 1:
    case 2:
    case 3: return QStringLiteral("EditSheetListImageControl");
    case 4:
        return EditSheetPresetRows::isPresetRow(object) ? QStringLiteral("EditSheetListLabelControl")
                                                        : QStringLiteral("EditSheetListPopUpMenuControl");
    case 5: return QStringLiteral("EditSheetListDateControl");
    case 6: return QStringLiteral("EditSheetListTextFieldControl");
    case 7: return QStringLiteral("EditSheetListPlaceControl");
    default: return QString();
    }
}

void EditFamilySheetPane_FamilyEventsContentView::configureControl(BaseEditSheetListControl* control,
                                                                   const QVariant& object, qint64 column)
{
    // The mark columns are finished by the base, which reports so by returning true. Of the others
    // only the type pop-up of an ordinary row needs more, namely its menu of event types.
    if (configureMarkControl(control, column)) return;
    auto* popUp = qobject_cast<EditSheetListPopUpMenuControl*>(control);
    if (popUp && column == 4 && !EditSheetPresetRows::isPresetRow(object)) popUp->setMenu(rowEventMenus_.menuForRow());
}

void EditFamilySheetPane_FamilyEventsContentView::reconfigureControl(BaseEditSheetListControl* control,
                                                                     const QVariant& object, qint64 column)
{
    auto* label = qobject_cast<EditSheetListLabelControl*>(control);
    if (!label || column != 4 || !EditSheetPresetRows::isPresetRow(object)) return;
    // The colouring tells an empty preset from one with an event. It follows the present state, so
    // it has to be set again whenever the event appears or goes.
    label->setHasPlaceholderColoring(!eventForPlaceholderEventType(object.toString()));
}

Platform::Menu* EditFamilySheetPane_FamilyEventsContentView::menuForImagePopUpButton(QObject* button)
{
    using namespace EditFamilySheetPane_FamilyEventsContentViewDetail;
    // Ordinary and preset rows get different texts for removal, the latter from the person sheet's
    // table; rowMenuOfButton() gets both, along with the button the row is found by.
    RowMenuTexts texts;
    texts.edit = familyText("_EditFamilyEventButton");
    texts.remove = familyText("_RemoveFamilyEventButton");
    texts.removePreset = personText("_RemovePlaceholderFamilyEventButton");
    texts.offersPasteSourceRelation = true;
    return rowMenuOfButton(button, texts);
}

// ---------------------------------------------------------------- actions

void EditFamilySheetPane_FamilyEventsContentView::addEvent(QObject* sender)
{
    // The sender may be the pull-down itself, whose selected item counts, or a menu item directly.
    auto* button = qobject_cast<Platform::PopUpButton*>(sender);
    Platform::MenuItem* item = button ? button->selectedItem() : qobject_cast<Platform::MenuItem*>(sender);
    // The pull-down's title is no event type.
    if (!item || item->tag() < 0 || !family_) return;
    // Nothing here updates the rows: the new event changes the family's "events", which the
    // section has watched since initialisation. If none could be created, nothing more happens.
    EventRef event = FamilyDates::createNewFamilyEvent(family_.get());
    if (event) event->setType(item->tag());
}

void EditFamilySheetPane_FamilyEventsContentView::remove(QObject* sender)
{
    // A preset row without an event resolves to null, so nothing is removed. For one that has an
    // event only the event goes; the stored choice of presets is not changed here.
    if (!presetRows() || !family_) return;
    if (Platform::ManagedObject* event = presetRows()->resolve(rowObjectOfSender(sender)))
        FamilyDates::removeFamilyEvent(family_.get(), event);
}

#include "moc_EditFamilySheetPane_FamilyEventsContentView.cpp"
