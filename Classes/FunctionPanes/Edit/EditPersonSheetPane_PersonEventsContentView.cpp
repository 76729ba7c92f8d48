/*
 * Lists a person's events as an editable table section of the edit sheet. Rows come in two kinds:
 * preset rows, which are known by an event key and may have no event yet, and rows that stand for
 * one event. initWithEditSheetView has to run first, because it takes the person from the content
 * view, sets up the preset rows and their callbacks, starts the watches and fills the list. After
 * that the cell methods turn a row into its event through presetRows()->resolve and pick the
 * property by column number. Typed values go back the same way, through
 * setValueOfRowWithRepresentedObject.
 */
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_PersonEventsContentView.h"

#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/AquaSelectionTableView.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/SharedSubViews/EventMenus.h"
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

namespace EditPersonSheetPane_PersonEventsContentViewDetail {

using Section = EditPersonSheetPane_PersonEventsContentView;

// These names are looked up on the model objects at run time, so the compiler does not catch a
// misspelt one. eventsKey serves the watch, the row list and the count, which therefore speak of
// the same relation.
const QString eventsKey = QStringLiteral("events");
const QString typeKey = QStringLiteral("type");
const QString dateKey = QStringLiteral("date");
const QString descriptionKey = QStringLiteral("userDescription");
const QString placeKey = QStringLiteral("placeComponentsDictionary");
// Handed to updateRows along with the rows. The list names the place and age by their display
// strings, while edits of the place are written under placeKey.
const QStringList watchedEventKeys = {QStringLiteral("type"),
                                      QStringLiteral("labelImage"),
                                      QStringLiteral("notes"),
                                      QStringLiteral("mediaRelations"),
                                      QStringLiteral("sourceRelations"),
                                      QStringLiteral("date"),
                                      QStringLiteral("userDescription"),
                                      QStringLiteral("locationString"),
                                      QStringLiteral("ageOfPersonAtEventString")};

QString paneText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), Section::StringsTable);
}

QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"),
                                     QStringLiteral("OrvantaCore"));
}

Event* eventOf(Platform::ManagedObject* object)
{
    // Gives null for a null object as well as for an object that is not an Event, so callers need
    // just one check.
    return dynamic_cast<Event*>(object);
}

// A mark given as an image or by image name, as the image cell shows it.
QVariant markImage(const QVariant& mark)
{
    // An image passes through unchanged; anything else is read as an image name. An empty or
    // missing name gives an empty value without an image lookup, which leaves the cell without a
    // mark.
    if (mark.typeId() == QMetaType::QImage) return mark;
    const QString name = mark.toString();
    return name.isEmpty() ? QVariant() : QVariant(Platform::Images::imageNamed(name));
}

// The key a typed value of a column goes to on a preset row; empty for
// columns that take none there.
QString presetValueKeyOfColumn(qint64 column)
{
    // Column 4 is left out on purpose: the type of a preset row is fixed by its key, so it cannot
    // be typed over.
    switch (column) {
    case 5: return dateKey;
    case 6: return descriptionKey;
    case 7: return placeKey;
    default: return QString();
    }
}

QString plainValueKeyOfColumn(qint64 column)
{
    // A row of a plain event takes the same columns as a preset row plus the type in column 4. The
    // mark columns 0 to 3 and the age column 8 give an empty key, which the setter treats as not
    // editable.
    return column == 4 ? typeKey : presetValueKeyOfColumn(column);
}

} // namespace EditPersonSheetPane_PersonEventsContentViewDetail

QStringList EditPersonSheetPane_PersonEventsContentView::defaultPlaceholderEventKeys()
{
    // The set handed to storedPresetKeys as the default. Each entry has to be a key that
    // EventCatalogue knows, since label, type and sorting order of a preset row are looked up by
    // it.
    return {QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Christening"),
            QStringLiteral("_PersonEvent_Occupation"), QStringLiteral("_PersonEvent_Death"),
            QStringLiteral("_PersonEvent_Burial")};
}

EditPersonSheetPane_PersonEventsContentView::EditPersonSheetPane_PersonEventsContentView() = default;

EditPersonSheetPane_PersonEventsContentView::~EditPersonSheetPane_PersonEventsContentView()
{
    // A section deleted without having been removed from its page must not be
    // called back by its watches.
    detachWatches();
}

void EditPersonSheetPane_PersonEventsContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                         EditSheetViewContentView* contentView)
{
    using namespace EditPersonSheetPane_PersonEventsContentViewDetail;
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);
    // Without a content view person_ stays empty. The methods below allow for that: no events are
    // listed, the count is blank, the context is null, and adding or removing does nothing.
    if (contentView) person_ = Platform::Ref<Person>(Platform::objectFromVariant<Person>(contentView->rootObject()));

    EditSheetPresetRows::Callbacks callbacks;
    // Makes the event behind a preset row: a new event of this person whose type is derived from
    // the row's key. It captures this, as the removal callback does, so neither may be called once
    // the section is gone. A null result means that no event could be made.
    callbacks.createObject = [this](const QString& key) {
        if (!person_) return Platform::ManagedObjectRef();
        EventRef event = PersonDates::createNewPersonEvent(person_.get());
        if (event) event->setType(EventCatalogue::eventTypeForKey(EventKind::Person, key));
        return Platform::ManagedObjectRef(event.get());
    };
    callbacks.removeObject = [this](Platform::ManagedObject* object) {
        if (person_) PersonDates::removePersonEvent(person_.get(), object);
    };
    // Tells which preset an existing event belongs to, by the event's own key. An object that is
    // not an Event yields a null string and so matches no preset key.
    callbacks.presetKeyOfObject = [](const Platform::ManagedObject* object) {
        auto* event = dynamic_cast<const Event*>(object);
        return event ? event->eventKey() : QString();
    };
    // The order matters from here on: presetRows() is used right after this call, and the preset
    // keys must be in place before updateEventsArray builds the first rows.
    makePresetRows(callbacks);
    presetRows()->setInitialPresetKeys(
        storedPresetKeys(editSheetView, PlaceholderEventKeysKey, defaultPlaceholderEventKeys()));

    // Watches the person's events relation. Without a person an empty value is passed as the
    // object to watch.
    makeWatches(person_ ? Platform::toVariant(person_) : QVariant(), {eventsKey});
    updateEventsArray();
}

void EditPersonSheetPane_PersonEventsContentView::updateEventsArray()
{
    using namespace EditPersonSheetPane_PersonEventsContentViewDetail;
    // There are no preset rows before initWithEditSheetView has made them, so an early call leaves
    // the list as it is.
    if (!presetRows()) return;
    updateRows(
        [this] {
            // Without a person the preset rows are updated with an empty list, so no row has an
            // event behind it.
            presetRows()->update(person_ ? person_->objectsForKey(eventsKey) : QList<Platform::ManagedObjectRef>());
        },
        watchedEventKeys);
}

// ---------------------------------------------------------------- options

void EditPersonSheetPane_PersonEventsContentView::eventSelectorChanged(QObject* sender)
{
    presetSelectionChanged(sender, PlaceholderEventKeysKey);
}

Platform::View* EditPersonSheetPane_PersonEventsContentView::viewForOptions()
{
    using namespace EditPersonSheetPane_PersonEventsContentViewDetail;
    // The last argument names eventSelectorChanged as a string. Renaming that method means
    // changing this text too, as the compiler does not link the two.
    return presetOptionsView(paneText("_SelectPresetEvents"), eventPresetChoices(EventKind::Person),
                             QStringLiteral("eventSelectorChanged:"));
}

// ---------------------------------------------------------------- section

QString EditPersonSheetPane_PersonEventsContentView::title() const
{
    return EditPersonSheetPane_PersonEventsContentViewDetail::paneText("_PersonEventsContentView_Title");
}

QString EditPersonSheetPane_PersonEventsContentView::countDisplayString() const
{
    using namespace EditPersonSheetPane_PersonEventsContentViewDetail;
    // Counts the person's stored events, not the table rows: five empty preset rows and no event
    // still count as 0. In that case the string is null, so no "0" is shown.
    const qint64 count = person_ ? person_->countForKey(eventsKey) : 0;
    return count < 1 ? QString() : Platform::format(QStringLiteral("%d"), count);
}

Platform::ManagedObjectContext* EditPersonSheetPane_PersonEventsContentView::managedObjectContext() const
{
    return person_ ? person_->managedObjectContext() : nullptr;
}

void EditPersonSheetPane_PersonEventsContentView::buildButtons()
{
    BaseEditSheetListContentSubView::buildButtons();
    // The chosen item reaches addEvent by the name given here, and addEvent reads the event type
    // from the item's tag. The menu must therefore carry event types as tags.
    addEventButton_ = addTypePullDownButton(EventMenus::eventMenu(EventKind::Person), EditPersonSheetPane_PersonEventsContentViewDetail::paneText("_AddPersonEventButton"), QStringLiteral("addEvent:"));
}

float EditPersonSheetPane_PersonEventsContentView::percentageOfContentViewWidth(qint64 contentWidth) const
{
    // The section takes half the width when the content is wider than fullWidthLimit; at exactly
    // the limit it still takes all of it.
    return contentWidth > fullWidthLimit ? 0.5f : 1.0f;
}

// ---------------------------------------------------------------- list data source

QString EditPersonSheetPane_PersonEventsContentView::placeholderStringForEmptyList() const
{
    return EditPersonSheetPane_PersonEventsContentViewDetail::paneText("_PersonEventsContentView_NoEventsPresentPlaceholder");
}

float EditPersonSheetPane_PersonEventsContentView::columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const
{
    // Widths are shares of the table width. Taking at least 1 keeps the divisions below defined
    // while the table has no width yet.
    const float w = float(std::max<qint64>(tableWidth, 1));
    switch (column) {
    case 0:
    case 1:
    case 2:
    case 3: return 24.0f / w;
    case 4:
    case 5: return 0.2f;
    case 6: return 0.15f;
    // The place column takes what the fixed columns leave over: four marks of 24 points and the
    // age column of 48. At a table width of 800 the marks take 0.03 each, type and date 0.2 each,
    // the description 0.15 and the age 0.06, so the place gets 0.45 - 0.06 - 0.12 = 0.27, or 216
    // points, and the shares add up to 1. Changing one width here means adjusting this line as
    // well.
    case 7: return 0.45f - 48.0f / w - 4.0f * 24.0f / w;
    case 8: return 48.0f / w;
    default: return BaseEditSheetListContentSubView::columnWidthPercentageOfColumn(column, tableWidth);
    }
}

QImage EditPersonSheetPane_PersonEventsContentView::headerImageForColumn(qint64 column) const
{
    // The four narrow mark columns are headed by an image; columns 4 to 8 get their text from
    // headerTitleForColumn. A new column needs an entry in one of the two.
    switch (column) {
    case 0: return Platform::Images::imageNamed(QStringLiteral("LabelTableHeader"));
    case 1: return Platform::Images::imageNamed(QStringLiteral("HasNoteTableHeader"));
    case 2: return Platform::Images::imageNamed(QStringLiteral("HasMediaTableHeader"));
    case 3: return Platform::Images::imageNamed(QStringLiteral("HasSourceTableHeader"));
    default: return BaseEditSheetListContentSubView::headerImageForColumn(column);
    }
}

QString EditPersonSheetPane_PersonEventsContentView::headerTitleForColumn(qint64 column) const
{
    using namespace EditPersonSheetPane_PersonEventsContentViewDetail;
    switch (column) {
    case 4: return commonText("_Common_Type");
    case 5: return commonText("_Common_Date");
    case 6: return commonText("_Common_Description");
    case 7: return commonText("_Common_Place");
    case 8: return commonText("_Common_Age");
    default: return BaseEditSheetListContentSubView::headerTitleForColumn(column);
    }
}

QVariant EditPersonSheetPane_PersonEventsContentView::valueForRowWithRepresentedObject(const QVariant& object,
                                                                                      qint64 column) const
{
    using namespace EditPersonSheetPane_PersonEventsContentViewDetail;
    if (!presetRows()) return QVariant();
    const bool preset = EditSheetPresetRows::isPresetRow(object);
    // The type cell of a preset row is answered from the key alone, before any event is looked up,
    // so it is filled even while the row is empty. It is a map with label and icon for the label
    // control, whereas a plain row returns the bare type for its pop-up menu.
    if (preset && column == 4) {
        const QString key = object.toString();
        QVariantMap type;
        const QString label = EventCatalogue::localizedStringForEventKey(EventKind::Person, key);
        if (!label.isNull()) type.insert(QStringLiteral("label"), label);
        const QImage icon = EventMenus::iconForEventKey(EventKind::Person, key);
        if (!icon.isNull()) type.insert(QStringLiteral("icon"), icon);
        return type;
    }
    // A preset row shows its event's values, none while it has no event.
    Event* event = eventOf(presetRows()->resolve(object));
    // A row can outlive its event until the list is rebuilt, so a deleted event is treated like a
    // missing one and its properties are not read.
    if (!event || event->isDeleted()) return QVariant();
    switch (column) {
    case 0: return markImage(event->valueForKey(QStringLiteral("labelImageExcludingEmptyMark")));
    case 1: return markImage(event->valueForKey(QStringLiteral("hasNoteIcon")));
    case 2: return markImage(event->valueForKey(QStringLiteral("hasMediaIcon")));
    case 3: return markImage(event->valueForKey(QStringLiteral("hasSourcesIcon")));
    case 4: return event->type();
    case 5: return event->date();
    case 6: return event->valueForKey(descriptionKey);
    case 7: return event->placeComponentsDictionary();
    case 8: return event->ageOfPersonAtEventStringClampedAtDeath();
    default: return QVariant();
    }
}

QVariant EditPersonSheetPane_PersonEventsContentView::sortingValueForRowWithRepresentedObject(const QVariant& object,
                                                                                             qint64 column) const
{
    using namespace EditPersonSheetPane_PersonEventsContentViewDetail;
    if (!presetRows()) return QVariant();
    Event* event = eventOf(presetRows()->resolve(object));
    if (!event || event->isDeleted()) {
        // An empty preset row keeps its type's place among the others.
        if (column == 4 && EditSheetPresetRows::isPresetRow(object)) {
            // Uses the catalogue's base order for the key's type, as a double like the natural
            // order of real events in case 4 below, so that empty and filled rows can be compared
            // with each other.
            const qint64 type = EventCatalogue::eventTypeForKey(EventKind::Person, object.toString());
            return double(EventCatalogue::baseNaturalSortingOrderForEventType(EventKind::Person, type));
        }
        return QVariant();
    }
    switch (column) {
    case 0: return event->labelsSorting();
    // The note, media and source marks sort as 0 or 1, which groups the rows that have one apart
    // from those that have none.
    case 1: return qint64(event->hasNote() ? 1 : 0);
    case 2: return qint64(event->hasMedia() ? 1 : 0);
    case 3: return qint64(event->valueForKey(QStringLiteral("hasSources")).toBool() ? 1 : 0);
    case 4: return double(event->naturalSortingOrder());
    case 5: {
        const QDateTime date = event->dateAsDate();
        // An event without a usable date gives an empty value instead of an invalid QDateTime, the
        // same as a row that has no event.
        return date.isValid() ? QVariant(date) : QVariant();
    }
    case 6: return event->valueForKey(descriptionKey);
    case 7: return event->locationString();
    // Sorts by the age value itself, not its text, so that 9 and 70 compare as numbers. It is
    // clamped at death just as the displayed string is, which keeps order and display in step.
    case 8: return event->ageOfPersonAtEventClampedAtDeath();
    default: return BaseEditSheetListContentSubView::sortingValueForRowWithRepresentedObject(object, column);
    }
}

void EditPersonSheetPane_PersonEventsContentView::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                                    const QVariant& object,
                                                                                    qint64 column)
{
    using namespace EditPersonSheetPane_PersonEventsContentViewDetail;
    if (!presetRows()) return;
    // Preset rows are handled before anything is resolved, because there may be no event to write
    // to yet. The row's key is passed on together with the property key: a date typed into the
    // birth row goes out as "_PersonEvent_Birth" and "date". Columns without a key are ignored.
    if (EditSheetPresetRows::isPresetRow(object)) {
        const QString key = presetValueKeyOfColumn(column);
        if (!key.isEmpty()) setValueForPlaceholderEventType(value, object.toString(), key);
        return;
    }
    Event* event = eventOf(presetRows()->resolve(object));
    const QString key = plainValueKeyOfColumn(column);
    if (!event || event->isDeleted() || key.isEmpty()) return;
    // Type and place go through their own setters, which take a number and a map; date and
    // description are written by key. A description in column 6, for instance, ends up as
    // setValueForKey(value, "userDescription").
    if (key == typeKey) event->setType(value.toLongLong());
    else if (key == placeKey) event->setPlaceComponentsDictionary(value.toMap());
    else event->setValueForKey(value, key);
}

QString EditPersonSheetPane_PersonEventsContentView::controlClassForRowWithRepresentedObject(const QVariant& object,
                                                                                            qint64 column) const
{
    switch (column) {
    case 0:
    case 1:
    case 2:
    case 3: return QStringLiteral("EditSheetListImageControl");
    case 4:
        // The type of a preset row is fixed by its key, so it is a plain label; for other rows it
        // can be changed through a pop-up menu. configureControl and reconfigureControl rely on
        // this choice when they cast the control.
        return EditSheetPresetRows::isPresetRow(object) ? QStringLiteral("EditSheetListLabelControl")
                                                        : QStringLiteral("EditSheetListPopUpMenuControl");
    case 5: return QStringLiteral("EditSheetListDateControl");
    case 6: return QStringLiteral("EditSheetListTextFieldControl");
    case 7: return QStringLiteral("EditSheetListPlaceControl");
    case 8: return QStringLiteral("EditSheetListLabelControl");
    default: return QString();
    }
}

void EditPersonSheetPane_PersonEventsContentView::configureControl(BaseEditSheetListControl* control, const QVariant&,
                                                                   qint64 column)
{
    // The mark columns are dealt with by the shared helper, and true means that nothing is left to
    // do. The casts below then sort out the type pop-up of plain rows and the age label; the type
    // label of preset rows is left to reconfigureControl, since its look depends on the row's
    // object.
    if (configureMarkControl(control, column)) return;
    if (auto* popUp = qobject_cast<EditSheetListPopUpMenuControl*>(control); popUp && column == 4) {
        popUp->setMenu(rowEventMenus_.menuForRow());
    } else if (auto* label = qobject_cast<EditSheetListLabelControl*>(control); label && column == 8) {
        label->setHasPlaceholderColoring(true);
        // "70 years" is wider than the narrow age column: two lines, not "70…s".
        label->setLineBreakMode(Platform::LineBreakMode::WordWrapping);
    }
}

void EditPersonSheetPane_PersonEventsContentView::reconfigureControl(BaseEditSheetListControl* control,
                                                                     const QVariant& object, qint64 column)
{
    auto* label = qobject_cast<EditSheetListLabelControl*>(control);
    if (!label || column != 4 || !presetRows() || !EditSheetPresetRows::isPresetRow(object)) return;
    // The cast fails while the preset row has no event, and the label then gets placeholder
    // coloring. Once there is an event it gets the normal color, so the coloring has to be set
    // both ways on each call.
    label->setHasPlaceholderColoring(!dynamic_cast<PersonEvent*>(presetRows()->objectForRowKey(object.toString())));
}

Platform::Menu* EditPersonSheetPane_PersonEventsContentView::menuForImagePopUpButton(QObject* button)
{
    using namespace EditPersonSheetPane_PersonEventsContentViewDetail;
    RowMenuTexts texts;
    texts.edit = paneText("_EditPersonEventButton");
    texts.remove = paneText("_RemovePersonEventButton");
    texts.removePreset = paneText("_RemovePlaceholderPersonEventButton");
    texts.offersPasteSourceRelation = true;
    return rowMenuOfButton(button, texts);
}

// ---------------------------------------------------------------- actions

void EditPersonSheetPane_PersonEventsContentView::addEvent(QObject* sender)
{
    // The sender may be the pull-down button, whose selected item counts, or a menu item itself.
    // Any other sender leaves item null and nothing is added.
    auto* button = qobject_cast<Platform::PopUpButton*>(sender);
    Platform::MenuItem* item = button ? button->selectedItem() : qobject_cast<Platform::MenuItem*>(sender);
    // The tag is the event type to create. Items with a negative tag stand for no type and are
    // skipped, while 0 is accepted.
    if (!item || item->tag() < 0 || !person_) return;
    EventRef event = PersonDates::createNewPersonEvent(person_.get());
    if (event) event->setType(item->tag());
}

void EditPersonSheetPane_PersonEventsContentView::remove(QObject* sender)
{
    if (!presetRows() || !person_) return;
    // An empty preset row resolves to null, so there is nothing to remove and the call has no
    // effect. Otherwise the event behind the row is removed from the person, for preset and plain
    // rows alike.
    if (Platform::ManagedObject* event = presetRows()->resolve(rowObjectOfSender(sender)))
        PersonDates::removePersonEvent(person_.get(), event);
}

#include "moc_EditPersonSheetPane_PersonEventsContentView.cpp"
