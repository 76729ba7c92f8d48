/*
 * Lists the events of the families in which a person is a parent, as one editable table that mixes
 * plain rows (an event) with preset rows (a string key made of an event type key and a family ID).
 * The bookkeeping of rows sits in the shared preset rows object: initWithEditSheetView gives it
 * callbacks that create, remove and identify events, and updateGroupedRows hands it one group per
 * family. Adding and removing an event change the model alone; the watches on the person and the
 * families then lead back to updateEventsArray. The column methods first ask which kind a row is,
 * because a preset row may have no event and then answers from its key.
 */
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane_FamilyEventsContentView.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/Edit/EditSheetPresetRows.h"
#include "Classes/SharedSubViews/EventMenus.h"
#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/EventCatalogue.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ControlTypes.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"

#include <algorithm>

namespace EditPersonSheetPane_FamilyEventsContentViewDetail {

const QString paneTable = QStringLiteral("EditPersonSheetPane");

QString paneText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), paneTable);
}

// Reads from the CoreCommon table rather than the pane's own; the column titles come from here.
QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// Callers take null to mean that the value is no family event, so a row object that is neither a
// preset key nor an event falls through to an empty answer.
FamilyEvent* eventOf(const QVariant& value)
{
    return Platform::objectFromVariant<FamilyEvent>(value);
}

Family* familyOf(const QVariant& value)
{
    return Platform::objectFromVariant<Family>(value);
}

// A named image for a key whose value is an image name; null without one.
QVariant imageForName(const QVariant& name)
{
    // An invalid variant becomes an empty string here, so a preset row without an event gets no
    // image instead of a lookup under an empty name.
    const QString imageName = name.toString();
    return imageName.isEmpty() ? QVariant() : QVariant(Platform::Images::imageNamed(imageName));
}

// An age the framework computed, as text; negative ages have none.
QVariant ageString(double age)
{
    // Written as a negated comparison so that NaN, for which age >= 0 is false, gives no text
    // either. An age of 0 passes.
    if (!(age >= 0)) return QVariant();
    const QString text = DateParser::stringFromAge(float(age));
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The counterpart of ageString for sorting. It keeps the number, since as text "10" would come
// before "9"; a negative age or NaN gives an invalid value.
QVariant ageNumber(double age)
{
    return age >= 0 ? QVariant(age) : QVariant();
}

// The family's ID as row keys carry it, made permanent first so that the key
// reads the same after a save; empty without a context.
QString familyIDForRowKeys(Family* family)
{
    Platform::ManagedObjectContext* context = family ? family->managedObjectContext() : nullptr;
    // A failed request for a permanent ID gives the same empty result as a missing family or
    // context, and eventKeyForFamily then returns an empty key rather than one that names no
    // family.
    if (!context || !context->obtainPermanentIDsForObjects({Platform::ManagedObjectRef(family)})) return QString();
    return ContextAdditions::idForObject(family);
}

// Event properties that updateEventsArray passes along with its row work. They cover what the
// columns show: label mark, notes, media, sources, type, date, place and age.
const QStringList eventKeys = {QStringLiteral("type"),         QStringLiteral("labelImage"),
                               QStringLiteral("notes"),        QStringLiteral("date"),
                               QStringLiteral("locationString"), QStringLiteral("ageOfPersonAtEventString"),
                               QStringLiteral("mediaRelations"), QStringLiteral("sourceRelations")};

} // namespace EditPersonSheetPane_FamilyEventsContentViewDetail

EditPersonSheetPane_FamilyEventsContentView::EditPersonSheetPane_FamilyEventsContentView() = default;

EditPersonSheetPane_FamilyEventsContentView::~EditPersonSheetPane_FamilyEventsContentView()
{
    detachWatches();
    // The refresh callback of this watch captures the section as a raw pointer, so its target is
    // cleared before the members are destroyed. The watch is already gone if
    // contentSubViewWillBeRemoved has run.
    if (familiesPropertyWatch_) familiesPropertyWatch_->setTarget(nullptr);
}

// The order of steps matters. person_ comes first, because managedObjectContext, buildButtons and
// the first update read it; the preset rows must exist before their initial keys can be set; and
// the keys are set before updateEventsArray works out the first rows. Without a content view
// person_ stays empty and the section has no families.
void EditPersonSheetPane_FamilyEventsContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                       EditSheetViewContentView* contentView)
{
    using namespace EditPersonSheetPane_FamilyEventsContentViewDetail;
    if (contentView) person_ = Platform::Ref<Person>(Platform::objectFromVariant<Person>(contentView->rootObject()));

    EditSheetPresetRows::Callbacks callbacks;
    // Takes the row key apart again to learn which family the event belongs to and which type it
    // gets. The result is empty when the key leads to no family or when no event could be created,
    // so the type is set behind a test.
    callbacks.createObject = [this](const QString& rowKey) -> Platform::ManagedObjectRef {
        const FamilyAndEventType parts = familyAndEventTypeFromEventKey(managedObjectContext(), rowKey);
        if (!parts.family) return {};
        EventRef event = FamilyDates::createNewFamilyEvent(parts.family.get());
        if (event) event->setType(EventCatalogue::eventTypeForKey(EventKind::Family, parts.eventType));
        return Platform::ManagedObjectRef(event.get());
    };
    // Removes through the same FamilyDates call as the remove action, so an emptied preset row and
    // the menu command treat the family alike.
    callbacks.removeObject = [](Platform::ManagedObject* object) {
        auto* event = dynamic_cast<FamilyEvent*>(object);
        if (event) FamilyDates::removeFamilyEvent(event->family().get(), event);
    };
    // Gives just the event type key, without the family; the family is known from the group in
    // which updateGroupedRows lists the event. Anything that is no event gives an empty string.
    callbacks.presetKeyOfObject = [](const Platform::ManagedObject* object) {
        const auto* event = dynamic_cast<const Event*>(object);
        return event ? event->eventKey() : QString();
    };
    EditSheetPresetRows::Options options;
    // The same preset type applies to each family. With the marriage as the one preset and two
    // families there are two marriage rows, kept apart by the family ID in their row keys.
    options.grouped = true;
    makePresetRows(callbacks, options);

    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);

    // The stored presets; the marriage alone when none are stored.
    presetRows()->setInitialPresetKeys(storedPresetKeys(editSheetView, placeholderEventKeysKey, {marriageEventKey}));

    // A change to either family relation can alter which families are listed, and the birth date
    // decides the ages in the last column.
    makeWatches(person_ ? Platform::toVariant(person_) : QVariant(),
                {QStringLiteral("familiesAsMan"), QStringLiteral("familiesAsWoman"), QStringLiteral("birthDateAsDate")});
    auto refresh = [this](const QVariant&, const QString&) { updateEventsArray(); };
    // Made before the first update, because updateGroupedRows ends by telling this watch which
    // families to observe. The callback ignores what has changed and works out the rows anew.
    familiesPropertyWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(this, refresh);
    updateEventsArray();
}

// ---------------------------------------------------------------- row keys

QString EditPersonSheetPane_FamilyEventsContentView::eventKeyForFamily(Family* family, const QString& eventType)
{
    const QString familyID = EditPersonSheetPane_FamilyEventsContentViewDetail::familyIDForRowKeys(family);
    // The event type goes first and the family ID second, the order in which
    // familyAndEventTypeFromEventKey gets them back from splitRowKey.
    return familyID.isEmpty() ? QString() : EditSheetPresetRows::composeRowKey(eventType, familyID);
}

// The reverse of eventKeyForFamily. The event type is filled in even if the family cannot be
// found, which happens without a context, with no ID in the key, or when the ID belongs to an
// object that is no family. Callers that need the family must therefore test it.
EditPersonSheetPane_FamilyEventsContentView::FamilyAndEventType
EditPersonSheetPane_FamilyEventsContentView::familyAndEventTypeFromEventKey(Platform::ManagedObjectContext* context,
                                                                            const QString& key)
{
    FamilyAndEventType parts;
    const auto [eventType, familyID] = EditSheetPresetRows::splitRowKey(key);
    parts.eventType = eventType;
    if (!context || familyID.isEmpty()) return parts;
    Platform::ManagedObjectRef object = ContextAdditions::objectForID(*context, familyID);
    parts.family = FamilyRef(dynamic_cast<Family*>(object.get()));
    return parts;
}

const QVariantList& EditPersonSheetPane_FamilyEventsContentView::eventsArray() const
{
    // The method returns a reference, so it needs a list that outlives the call for the time
    // before the preset rows are made.
    static const QVariantList none;
    return presetRows() ? presetRows()->rows() : none;
}

bool EditPersonSheetPane_FamilyEventsContentView::isPlaceholderRow(const QVariant& object)
{
    return EditSheetPresetRows::isPresetRow(object);
}

QStringList EditPersonSheetPane_FamilyEventsContentView::placeholderEventKeys() const
{
    return presetRows() ? presetRows()->presetKeys() : QStringList();
}

// ---------------------------------------------------------------- rows

void EditPersonSheetPane_FamilyEventsContentView::updateEventsArray()
{
    using namespace EditPersonSheetPane_FamilyEventsContentViewDetail;
    updateRows([this] { updateGroupedRows(); }, eventKeys);
}

// Reads the person's families afresh, starts the preset rows over if they differ from the last
// ones, and passes on one group per family holding that family's events. It is run through
// updateRows, so a caller that wants new rows uses updateEventsArray.
void EditPersonSheetPane_FamilyEventsContentView::updateGroupedRows()
{
    using namespace EditPersonSheetPane_FamilyEventsContentViewDetail;
    if (familiesPropertyWatch_) familiesPropertyWatch_->flushObservedObjects();

    const QList<FamilyRef> current = person_ ? PersonRelatives::familiesWithPersonAsParent(person_.get()) : QList<FamilyRef>();
    // Compares object identity in list order, so the same families in another order count as a
    // change too. The form with both end iterators also returns false for lists of different
    // length, for example one family before and two now.
    const bool sameFamilies = std::equal(current.begin(), current.end(), families_.begin(), families_.end(),
                                         [](const FamilyRef& a, const FamilyRef& b) { return a.get() == b.get(); });
    if (!sameFamilies) {
        // Another set of families: every preset row starts over.
        families_ = current;
        presetRows()->clearMap();
        // The add pull-down offers the families by name.
        if (hasUpdatedRows_) {
            // Going from one family to two changes the shape of the menu as well, from a flat list
            // of types to one submenu per family. The first update skips this even though
            // families_ starts empty and so differs for a person with families.
            buildButtons();
            addOptionsButtonIfNecessary();
        }
    }

    QList<EditSheetPresetRows::Group> groups;
    QVariantList families;
    for (const FamilyRef& family : families_) {
        EditSheetPresetRows::Group group;
        // The same ID that eventKeyForFamily puts into row keys. Both must come from
        // familyIDForRowKeys, or a key made there would not match the group made here.
        group.groupID = familyIDForRowKeys(family.get());
        for (const EventRef& event : FamilyDates::events(family.get()))
            group.objects.append(Platform::ManagedObjectRef(event.get()));
        groups.append(group);
        families.append(Platform::toVariant(family));
    }
    presetRows()->updateGrouped(groups);
    hasUpdatedRows_ = true;

    // The events relation reports added and removed events, while man and woman matter because the
    // partner column depends on them. The list is set again on each update, since the families may
    // have changed. After the section's removal there is no watch left.
    if (familiesPropertyWatch_)
        familiesPropertyWatch_->setObjectsToObserve(
            families, {QStringLiteral("events"), QStringLiteral("man"), QStringLiteral("woman")});
}

// Expects the whole row key, type and family ID together, not the bare type keys that
// placeholderEventKeys returns. Null means that the row shows no event at present.
FamilyEvent* EditPersonSheetPane_FamilyEventsContentView::eventForPlaceholderEventKey(const QString& key) const
{
    return presetRows() ? dynamic_cast<FamilyEvent*>(presetRows()->objectForRowKey(key)) : nullptr;
}

FamilyEvent* EditPersonSheetPane_FamilyEventsContentView::forceCreateEventForKey(const QString& key)
{
    return dynamic_cast<FamilyEvent*>(forceCreatePresetObject(key));
}

int EditPersonSheetPane_FamilyEventsContentView::dontRemoveEmptyEventsFromMap() const
{
    return presetRows() ? presetRows()->dontRemoveEmptyEventsFromMap() : 0;
}

// Lets a caller treat both kinds of row alike. The result is null for a preset row without an
// event, so it has to be tested or passed on as possibly null.
FamilyEvent* EditPersonSheetPane_FamilyEventsContentView::resolve(const QVariant& object) const
{
    return presetRows() ? dynamic_cast<FamilyEvent*>(presetRows()->resolve(object)) : nullptr;
}

// A plain row finds its family through the event, a preset row through the ID in its key. That is
// why the partner column and the edit family command also work on a preset row that has no event.
FamilyRef EditPersonSheetPane_FamilyEventsContentView::familyOfRowObject(const QVariant& object) const
{
    using namespace EditPersonSheetPane_FamilyEventsContentViewDetail;
    if (FamilyEvent* event = eventOf(object)) return FamilyRef(dynamic_cast<Family*>(event->family().get()));
    if (isPlaceholderRow(object)) return familyAndEventTypeFromEventKey(managedObjectContext(), object.toString()).family;
    return {};
}

// ---------------------------------------------------------------- section

void EditPersonSheetPane_FamilyEventsContentView::contentSubViewWillBeRemoved()
{
    BasePresetObjectRowsListContentSubView::contentSubViewWillBeRemoved();
    if (familiesPropertyWatch_) {
        familiesPropertyWatch_->setTarget(nullptr);
        familiesPropertyWatch_->flushObservedObjects();
    }
    // From here on the pointer is null, which is why updateGroupedRows and the destructor test it
    // before use.
    familiesPropertyWatch_.reset();
}

QString EditPersonSheetPane_FamilyEventsContentView::title() const
{
    return EditPersonSheetPane_FamilyEventsContentViewDetail::paneText("_AdditionalFamilyEventsContentView_Title");
}

// Adds up the events in the model, not the rows, so empty preset rows do not count. Two families
// with 2 and 1 events give "3"; a sum of 0 gives an empty string instead of "0".
QString EditPersonSheetPane_FamilyEventsContentView::countDisplayString() const
{
    qint64 count = 0;
    for (const FamilyRef& family : families_) count += family->countForKey(QStringLiteral("events"));
    return count < 1 ? QString() : Platform::format(QStringLiteral("%d"), count);
}

float EditPersonSheetPane_FamilyEventsContentView::percentageOfContentViewWidth(qint64 contentWidth) const
{
    // The limit itself still counts as narrow: half the width is used from one unit above it.
    return contentWidth > fullWidthLimit ? 0.5f : 1.0f;
}

Platform::ManagedObjectContext* EditPersonSheetPane_FamilyEventsContentView::managedObjectContext() const
{
    return person_ ? person_->managedObjectContext() : nullptr;
}

QString EditPersonSheetPane_FamilyEventsContentView::placeholderStringForEmptyList() const
{
    using namespace EditPersonSheetPane_FamilyEventsContentViewDetail;
    // Tells a person without any family, where no event could be added, from one whose families
    // have nothing to list.
    return families_.isEmpty() ? paneText("_NoPartnerFoundPlaceholder") : paneText("_NoFamilyEventsFoundPlaceholder");
}

void EditPersonSheetPane_FamilyEventsContentView::buildButtons()
{
    using namespace EditPersonSheetPane_FamilyEventsContentViewDetail;
    BaseEditSheetListContentSubView::buildButtons();
    // Cleared before the early return below, so that the pointer does not keep naming a former
    // button when the person has no family left.
    addEventPopUpButton_ = nullptr;
    // Asked before the first update too, so the families are read here.
    const QList<FamilyRef> families =
        person_ ? PersonRelatives::familiesWithPersonAsParent(person_.get()) : QList<FamilyRef>();
    // Rows exist only per family: without one there is nothing to add to.
    if (families.isEmpty()) return;

    Platform::PopUpButton* button = standardPopUpButton();
    button->setTarget(this);
    button->setAction(QStringLiteral("addEvent:"));
    Platform::Menu* menu = nullptr;
    // With one family the event types stand directly in the menu; with several, each family gets
    // an item whose submenu holds the types. In both shapes a type item carries its family as
    // represented object and the event type as its tag, and addEvent needs both.
    if (families.size() == 1) {
        menu = EventMenus::eventMenu(EventKind::Family);
        const QVariant family = Platform::toVariant(families.first());
        for (Platform::MenuItem* item : menu->items()) item->setRepresentedObject(family);
    } else {
        button->setControlSize(Platform::ControlSize::Small);
        button->setFont(Platform::Fonts::systemFontOfSize(11));
        menu = new Platform::Menu();
        for (const FamilyRef& family : families) {
            Platform::MenuItem* familyItem = menu->addItemWithTitle(family->objectDescription());
            familyItem->setRepresentedObject(Platform::toVariant(family));
            Platform::Menu* types = EventMenus::eventMenu(EventKind::Family);
            for (Platform::MenuItem* item : types->items()) {
                item->setRepresentedObject(Platform::toVariant(family));
                // An item in a submenu sends the action itself, so addEvent receives the item. In
                // the flat menu the button sends it and addEvent asks for the selected item.
                item->setTarget(this);
                item->setAction(QStringLiteral("addEvent:"));
            }
            familyItem->setSubmenu(types);
        }
    }
    // A pull-down shows its first item as its title; its tag is no event type.
    auto* titleItem = new Platform::MenuItem(paneText("_AddFamilyEventButton"));
    titleItem->setTag(-1);
    // Put in after the loops above, so the title item does not carry a family either, which is a
    // second reason for addEvent to ignore it.
    menu->insertItem(titleItem, 0);
    button->setMenu(menu);
    addEventPopUpButton_ = button;
    addButton(button);
}

Platform::View* EditPersonSheetPane_FamilyEventsContentView::viewForOptions()
{
    return presetOptionsView(EditPersonSheetPane_FamilyEventsContentViewDetail::paneText("_SelectPresetEvents"),
                             eventPresetChoices(EventKind::Family),
                             QStringLiteral("eventSelectorChanged:"));
}

// ---------------------------------------------------------------- columns

float EditPersonSheetPane_FamilyEventsContentView::columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const
{
    // Keeps the divisions below defined for a table that has no width yet.
    const float width = float(std::max<qint64>(tableWidth, 1));
    // The result is a fraction of the table width, though five columns have a fixed width in
    // points. The 4 × 24 and 48 points they take, 144 in all, are given up by columns 4 to 6 at 48
    // each, so the fractions add up to 1. At a width of 960: 4 × 0.025 + 2 × 0.2 + 0.25 + 0.2 +
    // 0.05 = 1.
    switch (column) {
    case 0:
    case 1:
    case 2:
    case 3: return 24.0f / width;
    case 4:
    case 5: return 0.25f - 48.0f / width;
    case 6: return 0.3f - 48.0f / width;
    case 7: return 0.2f;
    case 8: return 48.0f / width;
    default: return BaseEditSheetListContentSubView::columnWidthPercentageOfColumn(column, tableWidth);
    }
}

QImage EditPersonSheetPane_FamilyEventsContentView::headerImageForColumn(qint64 column) const
{
    // The order must match columns 0 to 3 in valueForRowWithRepresentedObject: label, note, media,
    // source.
    static const char* names[] = {"LabelTableHeader", "HasNoteTableHeader", "HasMediaTableHeader", "HasSourceTableHeader"};
    if (column >= 0 && column < 4) return Platform::Images::imageNamed(QString::fromLatin1(names[column]));
    return BaseEditSheetListContentSubView::headerImageForColumn(column);
}

QString EditPersonSheetPane_FamilyEventsContentView::headerTitleForColumn(qint64 column) const
{
    using namespace EditPersonSheetPane_FamilyEventsContentViewDetail;
    switch (column) {
    case 4: return commonText("_Common_Type");
    case 5: return commonText("_Common_Date");
    case 6: return commonText("_Common_Place");
    case 7: return commonText("_Common_Partner");
    case 8: return commonText("_Common_Age");
    default: return BaseEditSheetListContentSubView::headerTitleForColumn(column);
    }
}

QVariant EditPersonSheetPane_FamilyEventsContentView::valueForRowWithRepresentedObject(const QVariant& object,
                                                                                     qint64 column) const
{
    using namespace EditPersonSheetPane_FamilyEventsContentViewDetail;
    const bool preset = isPlaceholderRow(object);
    const QString key = preset ? object.toString() : QString();
    FamilyEvent* plain = preset ? nullptr : eventOf(object);
    // After this test plain is not null whenever the row is no preset row; the lambda and the
    // cases below rely on that and use it without asking again.
    if (!preset && !plain) return QVariant();
    // A preset row reads its event's values; nothing while it has none.
    auto value = [&](const QString& keyPath) {
        return preset ? valueForPlaceholderEventKey(key, keyPath) : plain->valueForKeyPath(keyPath);
    };
    switch (column) {
    case 0: return imageForName(value(QStringLiteral("labelImageExcludingEmptyMark")));
    case 1: return imageForName(value(QStringLiteral("hasNoteIcon")));
    case 2: return imageForName(value(QStringLiteral("hasMediaIcon")));
    case 3: return imageForName(value(QStringLiteral("hasSourcesIcon")));
    case 4: {
        if (!preset) return plain->type();
        // The type of a preset row comes from its key, so name and icon appear even while there is
        // no event. A missing name or icon is left out of the map rather than stored empty. A
        // plain row returned its type number above, which its pop-up menu needs.
        const QString eventType = EditSheetPresetRows::splitRowKey(key).first;
        QVariantMap map;
        const QString label = EventCatalogue::localizedStringForEventKey(EventKind::Family, eventType);
        if (!label.isEmpty()) map.insert(QStringLiteral("label"), label);
        const QImage icon = EventMenus::iconForEventKey(EventKind::Family, eventType);
        if (!icon.isNull()) map.insert(QStringLiteral("icon"), icon);
        return map;
    }
    case 5: return value(QStringLiteral("date"));
    case 6: return preset ? value(QStringLiteral("placeComponentsDictionary")) : QVariant(plain->placeComponentsDictionary());
    case 7: {
        const FamilyRef family = familyOfRowObject(object);
        // The partner is the other parent as seen from this section's person, so the same family
        // would name someone else on the partner's own sheet.
        const Platform::ManagedObjectRef partner = family ? family->partnerForPerson(person_.get()) : Platform::ManagedObjectRef();
        const auto* partnerPerson = dynamic_cast<const Person*>(partner.get());
        const QString name = !partnerPerson ? QString()
                             : preset       ? partnerPerson->fullNameWithBirthDateIfAvailable()
                                            : partnerPerson->fullName();
        // A family without a partner and a partner whose name is empty both end up with this text,
        // so the cell is not blank.
        return name.isEmpty() ? paneText("_NoPartnerFound") : name;
    }
    case 8: {
        if (!preset) return ageString(PersonDates::ageAtEvent(person_.get(), plain));
        // Without an event, or with an event that has no usable date, this conversion yields an
        // invalid date and the age cell stays empty.
        const QDateTime date = value(QStringLiteral("dateAsDate")).toDateTime();
        if (!date.isValid()) return QVariant();
        return ageString(PersonDates::ageAtDate(person_.get(), date));
    }
    default: return QVariant();
    }
}

// The common way to write for both kinds of row. A preset row is written by its key instead of its
// event, because it may have no event until a value is stored.
void EditPersonSheetPane_FamilyEventsContentView::setEventValue(const QVariant& value, const QVariant& object,
                                                                const QString& key)
{
    using namespace EditPersonSheetPane_FamilyEventsContentViewDetail;
    if (isPlaceholderRow(object)) {
        setValueForPlaceholderEventKey(value, object.toString(), key);
    } else if (FamilyEvent* event = eventOf(object)) {
        // The place is a map of components and goes through its own setter; the other properties
        // are set by name.
        if (key == QStringLiteral("placeComponentsDictionary"))
            event->setPlaceComponentsDictionary(value.toMap());
        else
            event->setValueForKey(value, key);
    }
}

// Columns 4 to 6 take input. Marks, partner and age are shown but not written here, so a value for
// them is ignored.
void EditPersonSheetPane_FamilyEventsContentView::setValueOfRowWithRepresentedObject(const QVariant& value,
                                                                                   const QVariant& object,
                                                                                   qint64 column)
{
    const bool preset = isPlaceholderRow(object);
    switch (column) {
    case 4:
        // A preset row's type is its row's: a label, never edited.
        if (!preset) setEventValue(value.toLongLong(), object, QStringLiteral("type"));
        break;
    case 5: setEventValue(value, object, QStringLiteral("date")); break;
    case 6: setEventValue(value, object, QStringLiteral("placeComponentsDictionary")); break;
    default: break;
    }
}

// Gives values to compare instead of those on display: numbers for marks and ages, a date for the
// date text, a plain string for the place. An invalid variant stands for a row that has nothing to
// compare in that column.
QVariant EditPersonSheetPane_FamilyEventsContentView::sortingValueForRowWithRepresentedObject(const QVariant& object,
                                                                                            qint64 column) const
{
    using namespace EditPersonSheetPane_FamilyEventsContentViewDetail;
    const bool preset = isPlaceholderRow(object);
    const QString key = preset ? object.toString() : QString();
    FamilyEvent* plain = preset ? nullptr : eventOf(object);
    if (!preset && !plain) return QVariant();
    auto value = [&](const QString& keyPath) {
        return preset ? valueForPlaceholderEventKey(key, keyPath) : plain->valueForKeyPath(keyPath);
    };
    // Keeps a missing value invalid. Converting it directly would give 0.0 and put a preset row
    // without an event among the events whose mark counts as zero.
    auto number = [](const QVariant& v) { return v.isValid() ? QVariant(v.toDouble()) : QVariant(); };
    switch (column) {
    case 0: return number(value(QStringLiteral("labelsSorting")));
    case 1: return number(value(QStringLiteral("hasNote")));
    case 2: return number(value(QStringLiteral("hasMedia")));
    case 3: return number(value(QStringLiteral("hasSources")));
    case 4: {
        const QVariant order = value(QStringLiteral("naturalSortingOrder"));
        if (order.isValid()) return order.toDouble();
        // Reached by a preset row without an event: the base order of its type takes the place of
        // the event's own order, so the empty row still sorts by its type.
        const qint64 type = EventCatalogue::eventTypeForKey(EventKind::Family, EditSheetPresetRows::splitRowKey(key).first);
        return double(EventCatalogue::baseNaturalSortingOrderForEventType(EventKind::Family, type));
    }
    case 5: return value(QStringLiteral("dateAsDate"));
    case 6: {
        const QVariantMap place = value(QStringLiteral("placeComponentsDictionary")).toMap();
        // Of the place's components just the location text is compared, and an empty text counts
        // as no value.
        const QVariant location = place.value(QStringLiteral("locationString"));
        return location.toString().isEmpty() ? QVariant() : location;
    }
    case 7: {
        // Equal for all rows of a family, so that they stay together.
        const FamilyRef family = familyOfRowObject(object);
        return family ? QVariant(double(family->objectID())) : QVariant();
    }
    case 8: {
        if (!preset) return ageNumber(PersonDates::ageAtEvent(person_.get(), plain));
        const QDateTime date = value(QStringLiteral("dateAsDate")).toDateTime();
        return date.isValid() ? ageNumber(PersonDates::ageAtDate(person_.get(), date)) : QVariant();
    }
    default: return BaseEditSheetListContentSubView::sortingValueForRowWithRepresentedObject(object, column);
    }
}

QString EditPersonSheetPane_FamilyEventsContentView::controlClassForRowWithRepresentedObject(const QVariant& object,
                                                                                           qint64 column) const
{
    // configureControl and reconfigureControl cast the control to these classes. A class changed
    // here needs the same change there, since a cast that fails leaves the control without its
    // menu or its label settings.
    switch (column) {
    case 0:
    case 1:
    case 2:
    case 3: return QStringLiteral("EditSheetListImageControl");
    case 4:
        return isPlaceholderRow(object) ? QStringLiteral("EditSheetListLabelControl")
                                        : QStringLiteral("EditSheetListPopUpMenuControl");
    case 5: return QStringLiteral("EditSheetListDateControl");
    case 6: return QStringLiteral("EditSheetListPlaceControl");
    case 7:
    case 8: return QStringLiteral("EditSheetListLabelControl");
    default: return QString();
    }
}

void EditPersonSheetPane_FamilyEventsContentView::configureControl(BaseEditSheetListControl* control,
                                                                   const QVariant& object, qint64 column)
{
    // A true result means that the control was one of the marks and has been dealt with.
    if (configureMarkControl(control, column)) return;
    if (auto* popUp = qobject_cast<EditSheetListPopUpMenuControl*>(control); popUp && column == 4) {
        if (!isPlaceholderRow(object)) popUp->setMenu(rowEventMenus_.menuForRow());
    } else if (auto* label = qobject_cast<EditSheetListLabelControl*>(control)) {
        if (column == 7) label->setLineBreakMode(Platform::LineBreakMode::WordWrapping);
        if (column == 8) {
            label->setHasPlaceholderColoring(true);
            // "70 years" is wider than the narrow age column: two lines, not "70…s".
            label->setLineBreakMode(Platform::LineBreakMode::WordWrapping);
        }
    }
}

void EditPersonSheetPane_FamilyEventsContentView::reconfigureControl(BaseEditSheetListControl* control,
                                                                     const QVariant& object, qint64 column)
{
    // The type and partner labels are the ones whose colouring depends on the event. The flag is
    // written both ways below, because a preset row can gain and lose its event while it stays in
    // the list.
    if (column != 4 && column != 7) return;
    if (!isPlaceholderRow(object)) return;
    if (auto* label = qobject_cast<EditSheetListLabelControl*>(control))
        label->setHasPlaceholderColoring(!eventForPlaceholderEventKey(object.toString()));
}

// ---------------------------------------------------------------- row menu

Platform::Menu* EditPersonSheetPane_FamilyEventsContentView::menuForImagePopUpButton(ImagePopUpButton* button)
{
    using namespace EditPersonSheetPane_FamilyEventsContentViewDetail;
    // The button carries the object of its row as user data; with anything but a preset key or an
    // event there is no menu.
    const QVariant object = button ? button->userData() : QVariant();
    if (!isPlaceholderRow(object) && !eventOf(object)) return nullptr;
    // The menu is made for this click; the previous one is of no use any more.
    if (rowMenu_) rowMenu_->deleteLater();
    auto* menu = new Platform::Menu(QString(), this);
    rowMenu_ = menu;

    FamilyEvent* event = resolve(object);
    // The item carries the row object rather than the event, because an empty preset row has no
    // event to carry.
    addRowMenuItem(menu, paneText("_EditFamilyEventButton"), QStringLiteral("edit:"), object);
    if (!isPlaceholderRow(object)) {
        menu->addItem(Platform::MenuItem::separatorItem());
        addRowMenuItem(menu, paneText("_RemoveFamilyEventButton"), QStringLiteral("remove:"), object);
    } else if (event) {
        menu->addItem(Platform::MenuItem::separatorItem());
        // Here the item carries the event instead of the row key: remove looks for an event and
        // would do nothing with a key string. An empty preset row gets no remove item.
        addRowMenuItem(menu, paneText("_RemovePlaceholderFamilyEventButton"), QStringLiteral("remove:"),
                       Platform::toVariant(Platform::ManagedObjectRef(event)));
    }
    menu->addItem(Platform::MenuItem::separatorItem());
    addRowMenuItem(menu, paneText("_EditFamilyButton"), QStringLiteral("editFamily:"), object);
    addPasteSourceRelationItem(menu, event, object);
    addTogglePrivateItem(menu, event);
    return menu;
}

// ---------------------------------------------------------------- actions

void EditPersonSheetPane_FamilyEventsContentView::addEvent(QObject* sender)
{
    using namespace EditPersonSheetPane_FamilyEventsContentViewDetail;
    // Two kinds of sender arrive here: an item from a family's submenu, or the pull-down button
    // itself, whose selected item is then used.
    Platform::MenuItem* item = qobject_cast<Platform::MenuItem*>(sender);
    if (auto* popUp = qobject_cast<Platform::PopUpButton*>(sender)) item = popUp->selectedItem();
    Family* family = item ? familyOf(item->representedObject()) : nullptr;
    // The title and the families' submenu items are no event types.
    if (!family || item->tag() < 0 || item->hasSubmenu()) return;
    // The type is set after the event exists, as in the createObject callback, and the tag holds
    // its number. The rows are not touched here; the watch on the families' events brings the new
    // event in.
    EventRef event = FamilyDates::createNewFamilyEvent(family);
    if (event) event->setType(item->tag());
}

void EditPersonSheetPane_FamilyEventsContentView::editFamily(QObject* sender)
{
    // Accepts both kinds of row, as the family can be found without an event.
    const FamilyRef family = familyOfRowObject(rowObjectOfSender(sender));
    if (family && editSheetView()) editSheetView()->requestEditForObject(Platform::toVariant(family));
}

void EditPersonSheetPane_FamilyEventsContentView::remove(QObject* sender)
{
    FamilyEvent* event = EditPersonSheetPane_FamilyEventsContentViewDetail::eventOf(rowObjectOfSender(sender));
    if (event) FamilyDates::removeFamilyEvent(event->family().get(), event);
}

void EditPersonSheetPane_FamilyEventsContentView::eventSelectorChanged(QObject* sender)
{
    // Passes the key under which initWithEditSheetView looks for the stored presets; the two have
    // to agree for a choice to be found again.
    presetSelectionChanged(sender, placeholderEventKeysKey);
}

#include "moc_EditPersonSheetPane_FamilyEventsContentView.cpp"
