/*
 * Lists the events of one place in five columns: three marks, the description and the date. Two
 * observers keep it current: a change of the place's "events" runs updateEventsArray(), which
 * fetches the list again and points the second observer at the events now in it, while a change
 * inside an event only reloads the rows. The cell, sorting and button methods receive the row's
 * object rather than its number, so they don't depend on the order of events_. Double click and
 * menu commands meet in requestEditOfOwner(), which asks the sheet to edit the person or family
 * behind the event.
 */
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_EventsContentView.h"

#include "Classes/EditSheet/BaseEditSheetListContentSubViewObjectsChangeObserver.h"
#include "Classes/EditSheet/EditSheetListControls.h"
#include "Classes/EditSheet/EditSheetView.h"
#include "Classes/EditSheet/EditSheetViewContentView.h"
#include "Classes/Foundation/ImagePopUpButtons.h"
#include "Classes/FunctionPanes/Edit/EditSheetListMarkColumns.h"
#include "OrvantaCore/Model/Event.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/Menu.h"

#include <algorithm>

namespace EditPlaceSheetPane_EventsContentViewDetail {

using Section = EditPlaceSheetPane_EventsContentView;

const QString eventsKey = QStringLiteral("events");
// What the cells show of an event.
const QStringList watchedEventKeys = {QStringLiteral("type"), QStringLiteral("date"), QStringLiteral("labelImage"),
                                      QStringLiteral("notes"), QStringLiteral("mediaRelations")};

QString text(const char* key) { return Platform::localizedString(QString::fromLatin1(key), Section::StringsTable); }

// The column headers use the shared strings of OrvantaCore, unlike text(), which reads this
// section's own table.
QString commonText(const char* key)
{
    return Platform::localizedString(QString::fromLatin1(key), QStringLiteral("CoreCommon"), QStringLiteral("OrvantaCore"));
}

// The row's event, or null for anything else (and for a deleted event).
Event* eventOf(const QVariant& object)
{
    // A cell can still hold an event that was deleted before the next updateEventsArray(), so
    // every caller tests the result for null.
    Event* event = Platform::objectFromVariant<Event>(object);
    return event && !event->isDeleted() ? event : nullptr;
}

using EditSheetListMarkColumns::markImage;
// Label, notes and media.
constexpr qint64 markColumnCount = 3;

} // namespace EditPlaceSheetPane_EventsContentViewDetail

EditPlaceSheetPane_EventsContentView::EditPlaceSheetPane_EventsContentView() = default;

EditPlaceSheetPane_EventsContentView::~EditPlaceSheetPane_EventsContentView()
{
    // Both callbacks capture this, so the targets are cleared before the members are destroyed.
    // After contentSubViewWillBeRemoved() the pointers are already null and nothing is left to do.
    if (placeWatch_) placeWatch_->setTarget(nullptr);
    if (eventsWatch_) eventsWatch_->setTarget(nullptr);
}

void EditPlaceSheetPane_EventsContentView::initWithEditSheetView(EditSheetView* editSheetView,
                                                                 EditSheetViewContentView* contentView)
{
    using namespace EditPlaceSheetPane_EventsContentViewDetail;
    // Taken first: the base builds the title strip, whose badge counts the events.
    if (contentView) place_ = Platform::Ref<Place>(Platform::objectFromVariant<Place>(contentView->rootObject()));
    BaseEditSheetListContentSubView::initWithEditSheetView(editSheetView, contentView);
    placeWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(
        this, [this](const QVariant&, const QString&) { updateEventsArray(); });
    if (place_) placeWatch_->setObjectsToObserve({Platform::toVariant(place_)}, {eventsKey});
    // Must exist before the updateEventsArray() call below, which hands it the events to watch and
    // skips that step while the pointer is null. It reloads only, since an edited event doesn't
    // change which events belong to the place.
    eventsWatch_ = std::make_unique<BaseEditSheetListContentSubViewObjectsChangeObserver>(
        this, [this](const QVariant&, const QString&) { reloadData(); });
    // First fill of events_; the change notice sent along with it lets the badge, built by the
    // base while the list was still empty, read the count again.
    updateEventsArray();
}

void EditPlaceSheetPane_EventsContentView::updateEventsArray()
{
    using namespace EditPlaceSheetPane_EventsContentViewDetail;
    // This notice and its counterpart at the end must enclose the assignment to events_, because
    // countDisplayString() is computed from that list: the old count holds before, the new one
    // after.
    willChangeValueForKey(QStringLiteral("countDisplayString"));
    // A missing or deleted place gives an empty list, so its old rows disappear instead of
    // lingering.
    events_ = place_ && !place_->isDeleted() ? place_->events() : QList<Platform::ManagedObjectRef>();
    if (eventsWatch_) {
        QVariantList observed;
        observed.reserve(events_.size());
        for (const Platform::ManagedObjectRef& event : events_) observed.append(Platform::toVariant(event));
        // The whole new list is handed over after every fetch, so that an event just added to the
        // place is watched as well.
        eventsWatch_->setObjectsToObserve(observed, watchedEventKeys);
    }
    reloadData();
    didChangeValueForKey(QStringLiteral("countDisplayString"));
}

void EditPlaceSheetPane_EventsContentView::contentSubViewWillBeRemoved()
{
    BaseEditSheetListContentSubView::contentSubViewWillBeRemoved();
    // For each observer the target is cleared first, so that letting go of the observed objects
    // can't call back into a section on its way out. The reset then leaves null pointers, which
    // updateEventsArray() and the destructor both test for.
    for (auto* watch : {&placeWatch_, &eventsWatch_}) {
        if (!*watch) continue;
        (*watch)->setTarget(nullptr);
        (*watch)->flushObservedObjects();
        watch->reset();
    }
}

QString EditPlaceSheetPane_EventsContentView::title() const
{
    return EditPlaceSheetPane_EventsContentViewDetail::text("_EventsContentView_Title");
}

QString EditPlaceSheetPane_EventsContentView::countDisplayString() const
{
    // An empty place yields an empty string rather than "0"; twelve events yield "12".
    return events_.isEmpty() ? QString() : Platform::format(QStringLiteral("%d"), qint64(events_.size()));
}

QString EditPlaceSheetPane_EventsContentView::placeholderStringForEmptyList() const
{
    return EditPlaceSheetPane_EventsContentViewDetail::text("_NoEventsAtPlace");
}

Platform::ManagedObjectContext* EditPlaceSheetPane_EventsContentView::managedObjectContext() const
{
    return place_ ? place_->managedObjectContext() : nullptr;
}

// ---------------------------------------------------------------- data source

QVariant EditPlaceSheetPane_EventsContentView::representedObjectForRow(qint64 row) const
{
    // An invalid variant for a row out of range becomes a null event in eventOf(), so the value
    // and sorting methods return nothing for it.
    if (row < 0 || row >= events_.size()) return QVariant();
    return Platform::toVariant(events_.at(row));
}

QString EditPlaceSheetPane_EventsContentView::headerTitleForColumn(qint64 column) const
{
    using EditPlaceSheetPane_EventsContentViewDetail::commonText;
    switch (column) {
    case 3: return commonText("_Common_Type");
    case 4: return commonText("_Common_Date");
    default: return BaseEditSheetListContentSubView::headerTitleForColumn(column);
    }
}

QImage EditPlaceSheetPane_EventsContentView::headerImageForColumn(qint64 column) const
{
    using namespace EditPlaceSheetPane_EventsContentViewDetail;
    // The marks are headed by pictures; columns 3 and 4 have their titles in
    // headerTitleForColumn() instead.
    if (EditSheetListMarkColumns::isMarkColumn(column, markColumnCount)) return EditSheetListMarkColumns::headerImage(column);
    return BaseEditSheetListContentSubView::headerImageForColumn(column);
}

QString EditPlaceSheetPane_EventsContentView::controlClassForRowWithRepresentedObject(const QVariant& object,
                                                                                     qint64 column) const
{
    // Controls are chosen by class name. Column 3 has to stay an EditSheetListLabelControl, or the
    // cast in configureControl() fails and long descriptions no longer wrap.
    switch (column) {
    case 0:
    case 1:
    case 2: return QStringLiteral("EditSheetListImageControl");
    case 3:
    case 4: return QStringLiteral("EditSheetListLabelControl");
    default: return BaseEditSheetListContentSubView::controlClassForRowWithRepresentedObject(object, column);
    }
}

void EditPlaceSheetPane_EventsContentView::configureControl(BaseEditSheetListControl* control, const QVariant& object,
                                                            qint64 column)
{
    BaseEditSheetListContentSubView::configureControl(control, object, column);
    // Long descriptions wrap rather than lose their end.
    if (column == 3)
        if (auto* label = qobject_cast<EditSheetListLabelControl*>(control))
            label->setLineBreakMode(Platform::LineBreakMode::WordWrapping);
}

float EditPlaceSheetPane_EventsContentView::columnWidthPercentageOfColumn(qint64 column, qint64 tableWidth) const
{
    // Counting a width below 1 as 1 avoids a division by zero while the table has no width.
    const float w = float(std::max<qint64>(tableWidth, 1));
    switch (column) {
    case 0:
    case 1:
    case 2: return EditSheetListMarkColumns::columnWidth / w;
    // The description gives up the room the three marks take, so the shares add up to 1. With a
    // mark width of 20 in a table of 500, each mark gets 0.04, the description 0.8 - 0.12 = 0.68
    // and the date 0.2.
    case 3: return 0.8f - 3.0f * EditSheetListMarkColumns::columnWidth / w;
    case 4: return 0.2f;
    default: return 0.0f;
    }
}

QVariant EditPlaceSheetPane_EventsContentView::valueForRowWithRepresentedObject(const QVariant& object,
                                                                               qint64 column) const
{
    using namespace EditPlaceSheetPane_EventsContentViewDetail;
    const Event* event = eventOf(object);
    if (!event) return QVariant();
    switch (column) {
    case 0: return markImage(event->valueForKey(QStringLiteral("labelImage")));
    case 1: return markImage(event->valueForKey(QStringLiteral("hasNoteIcon")));
    case 2: return markImage(event->valueForKey(QStringLiteral("hasMediaIcon")));
    case 3: {
        // The cell's value is a map in which a key is present only when there is something to
        // show; an event with neither description nor icon gives an empty map, not an invalid
        // value.
        QVariantMap type;
        const QString label = event->objectDescription();
        if (!label.isEmpty()) type.insert(QStringLiteral("label"), label);
        const QString icon = event->icon();
        if (!icon.isEmpty()) type.insert(QStringLiteral("icon"), Platform::Images::imageNamed(icon));
        return type;
    }
    case 4: return event->date();
    default: return QVariant();
    }
}

QVariant EditPlaceSheetPane_EventsContentView::sortingValueForRowWithRepresentedObject(const QVariant& object,
                                                                                      qint64 column) const
{
    using namespace EditPlaceSheetPane_EventsContentViewDetail;
    const Event* event = eventOf(object);
    if (!event) return QVariant();
    // Sorting needs other values than the cells show, since pictures have no order. Notes and
    // media count as 0 or 1, which groups the events that have them, and labels supply a sorting
    // value of their own.
    switch (column) {
    case 0: return event->labelsSorting();
    case 1: return qint64(event->hasNote() ? 1 : 0);
    case 2: return qint64(event->hasMedia() ? 1 : 0);
    case 3: return event->objectDescription();
    // Compares real dates rather than what date() gives the cell: read as text, "12 May 1900"
    // would come before "3 Jan 1850" because "1" sorts before "3".
    case 4: {
        // An unreadable date has no place in the order; the list puts it aside.
        const QDateTime date = event->dateAsDate();
        return date.isValid() ? QVariant(date) : QVariant();
    }
    default: return QVariant();
    }
}

QList<Platform::View*> EditPlaceSheetPane_EventsContentView::buttonsForRowWithRepresentedObject(const QVariant& object)
{
    using namespace EditPlaceSheetPane_EventsContentViewDetail;
    // A deleted event is null here, both casts below then fail, and the row ends up without a
    // button.
    const Event* event = eventOf(object);
    auto* menu = new Platform::Menu();
    const auto addItem = [&](const char* key, const char* action) {
        Platform::MenuItem* item = menu->addItemWithTitle(text(key), QString::fromLatin1(action));
        item->setTarget(this);
        // editPerson() and editFamily() receive nothing but their sender, so each item carries the
        // row's object for them to act on.
        item->setRepresentedObject(object);
    };
    if (dynamic_cast<const PersonEvent*>(event)) addItem("_EditPersonButton", "editPerson:");
    if (dynamic_cast<const FamilyEvent*>(event)) addItem("_EditFamilyButton", "editFamily:");
    // An event that is neither a person's nor a family's has no command to offer. The menu is
    // deleted here because no button has taken it yet.
    if (menu->items().isEmpty()) {
        delete menu;
        return {};
    }
    auto* button = new ImagePopUpButton(QRectF(0, 0, 16, 16),
                                        Platform::Images::imageNamed(QStringLiteral("EditSheetOptionsButton"), QSizeF(16, 16)));
    button->setUserData(object);
    button->setMenu(menu);
    return {button};
}

void EditPlaceSheetPane_EventsContentView::rowWithRepresentedObjectHasBeenDoubleClicked(const QVariant& object)
{
    // Both kinds of owner are allowed, so a double click opens whichever one the event has.
    requestEditOfOwner(object, true, true);
}

void EditPlaceSheetPane_EventsContentView::editPerson(QObject* sender)
{
    // Only a person is accepted here, and only a family in editFamily(); the command does nothing
    // for an event of the other kind.
    requestEditOfOwner(rowObjectOfSender(sender), true, false);
}

void EditPlaceSheetPane_EventsContentView::editFamily(QObject* sender)
{
    requestEditOfOwner(rowObjectOfSender(sender), false, true);
}

void EditPlaceSheetPane_EventsContentView::requestEditOfOwner(const QVariant& object, bool person, bool family)
{
    using namespace EditPlaceSheetPane_EventsContentViewDetail;
    // The event is checked again at this point because it may have been deleted after the row or
    // its menu was built.
    Event* event = eventOf(object);
    EditSheetView* sheet = editSheetView();
    if (!event || !sheet) return;
    // Stays null unless the event's kind and the matching flag agree: a PersonEvent with person
    // false falls through to the family test, fails that cast too and so opens nothing.
    BaseObjectRef owner;
    if (auto* personEvent = dynamic_cast<PersonEvent*>(event); personEvent && person) owner = personEvent->person();
    else if (auto* familyEvent = dynamic_cast<FamilyEvent*>(event); familyEvent && family) owner = familyEvent->family();
    // An event without its owner (being deleted elsewhere) opens nothing.
    if (!owner || owner->isDeleted()) return;
    // The section opens no editor itself; it passes the owner to the sheet and leaves the rest to
    // it.
    sheet->requestEditForObject(Platform::toVariant(owner));
}

#include "moc_EditPlaceSheetPane_EventsContentView.cpp"
