#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane_PersonSelection.h"

#include "Classes/Foundation/NibLoadingView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeGeometry.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPersonSelectionCells.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobePane_MainView.h"
#include "OrvantaCore/Model/DateParser.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/ManagedObjectModel.h"
#include "Platform/Store/Predicate.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/TableModels.h"

#include <QHeaderView>
#include <QRegularExpression>

#include <QTimeZone>

#include <algorithm>
#include <cmath>

// ================================================================ handles

VirtualGlobeCoreDataObject::VirtualGlobeCoreDataObject(Platform::Ref<BaseObject> object, std::optional<QDate> date,
                                                       std::optional<OSMCoordinate> coordinate, QString sortName)
    : managedObject_(std::move(object))
    , date_(date)
    , coordinate_(coordinate)
    , sortName_(std::move(sortName))
{
    if (date_) dateTime_ = QDateTime(*date_, QTime(0, 0), QTimeZone::utc());
}

VirtualGlobeCoreDataObject::~VirtualGlobeCoreDataObject() = default;

QString VirtualGlobeCoreDataObject::description() const
{
    return managedObject_ ? managedObject_->description() : QStringLiteral("<none>");
}

OSMPersonDict VirtualGlobePersonDict::pinDict() const
{
    OSMPersonDict dict;
    dict.person = personObject;
    dict.events.reserve(size_t(eventObjects.size()));
    for (const Platform::Ref<VirtualGlobeEventItem>& item : eventObjects) dict.events.push_back(item->eventObject);
    return dict;
}

// ================================================================ the list model

namespace VirtualGlobePersonSelectionFile {

QDateTime firstInstantOfYear(const QString& text)
{
    // As an integer is read from text: leading digits, 0 for none.
    bool ok = false;
    int year = text.trimmed().toInt(&ok);
    if (!ok) {
        static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
        const QRegularExpressionMatch match = leading.match(text);
        year = match.hasMatch() ? match.captured(1).toInt() : 0;
    }
    year = std::clamp(year, 1, 9999);
    // Parsed dates are UTC midnight, so the frame's ends are too.
    return QDateTime(QDate(year, 1, 1), QTime(0, 0), QTimeZone::utc());
}

struct LocatedEvent {
    Platform::Ref<BaseObject> event;
    QDateTime date;
    OSMCoordinate coordinate;
};

// Date order with undated events first, as a sort by a missing date puts them;
// equal dates keep their order.
void sortByDate(QList<const LocatedEvent*>& events)
{
    std::stable_sort(events.begin(), events.end(), [](const LocatedEvent* a, const LocatedEvent* b) {
        if (!a->date.isValid()) return b->date.isValid();
        if (!b->date.isValid()) return false;
        return a->date < b->date;
    });
}

// The list's content: the outline fills it, its one column as wide as it.
class OutlineContentView : public FlippedNSView {
public:
    using FlippedNSView::FlippedNSView;
    QPointer<Platform::OutlineView> outline;

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        FlippedNSView::resizeEvent(event);
        const QSizeF size = bounds().size();
        if (!outline) return;
        outline->setGeometry(QRect(0, 0, int(size.width()), int(size.height())));
        const int column = outline->columnWithIdentifier(VirtualGlobePane_PersonSelection::PersonColumn);
        if (column >= 0) outline->setColumnWidth(VirtualGlobePane_PersonSelection::PersonColumn, std::max(20.0, size.width()));
    }
};

} // namespace VirtualGlobePersonSelectionFile

namespace PersonSelectionFile = VirtualGlobePersonSelectionFile;

VirtualGlobePane_PersonSelection::TimeFrame VirtualGlobePane_PersonSelection::timeFrameFromSettings(
    const QString& minYearString, const QString& maxYearString, bool onlyShowEventsInTimeFrame)
{
    TimeFrame frame;
    frame.minDate = PersonSelectionFile::firstInstantOfYear(minYearString);
    frame.maxDate = PersonSelectionFile::firstInstantOfYear(maxYearString);
    frame.onlyShowEventsInTimeFrame = onlyShowEventsInTimeFrame;
    return frame;
}

VirtualGlobePane_PersonSelection::DataSource VirtualGlobePane_PersonSelection::dataSourceForContext(
    Platform::ManagedObjectContext* context, const TimeFrame& frame)
{
    DataSource source;
    source.allEventObjectsDict = Platform::make<VirtualGlobePersonDict>();
    auto pinDicts = std::make_shared<OSMPersonDicts>();
    source.allPinPersonDicts = pinDicts;
    if (!context || !context->hasStore()) return source;

    // The coordinates in one fetch, by the place they belong to.
    const QString latitudeKey = QStringLiteral("latitude");
    const QString longitudeKey = QStringLiteral("longitude");
    QHash<qint64, OSMCoordinate> coordinateOfPlace;
    for (const Platform::ManagedObjectRef& object :
         context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Coordinate")))) {
        auto* coordinate = dynamic_cast<Coordinate*>(object.get());
        if (!coordinate || coordinate->isDeleted() || coordinate->isEmpty()) continue;
        const QVariant latitude = coordinate->valueForKey(latitudeKey);
        const QVariant longitude = coordinate->valueForKey(longitudeKey);
        if (latitude.isNull() || longitude.isNull()) continue;
        const Platform::ManagedObjectRef place = coordinate->objectForKey(QStringLiteral("place"));
        if (!place || place->isDeleted()) continue;
        coordinateOfPlace.insert(place->objectID(), OSMCoordinate{longitude.toDouble(), latitude.toDouble()});
    }
    if (coordinateOfPlace.isEmpty()) return source;

    // The events with a place in one fetch; a date text is parsed once.
    std::vector<PersonSelectionFile::LocatedEvent> located;
    QHash<qint64, QList<const PersonSelectionFile::LocatedEvent*>> eventsOfOwner; // by person ID
    {
        const QList<Platform::ManagedObjectRef> events = context->executeFetchRequest(Platform::FetchRequest(
            QStringLiteral("Event"), Platform::Predicate::predicateWithFormat(QStringLiteral("assignedPlace != NULL"))));
        located.reserve(size_t(events.size()));
        QHash<QString, QDateTime> dates;
        const QString assignedPlaceKey = QStringLiteral("assignedPlace");
        const QString dateKey = QStringLiteral("date");
        for (const Platform::ManagedObjectRef& object : events) {
            auto* event = dynamic_cast<BaseObject*>(object.get());
            if (!event || event->isDeleted()) continue;
            const Platform::ManagedObjectRef place = event->objectForKey(assignedPlaceKey);
            if (!place) continue;
            const auto coordinate = coordinateOfPlace.constFind(place->objectID());
            if (coordinate == coordinateOfPlace.constEnd()) continue;
            const QString text = event->valueForKey(dateKey).toString();
            auto date = dates.constFind(text);
            if (date == dates.constEnd()) date = dates.insert(text, DateParser::dateFromString(text));
            located.push_back({Platform::Ref<BaseObject>(event), *date, *coordinate});
        }
    }
    if (located.empty()) return source;
    {
        const QString personKey = QStringLiteral("person");
        const QString familyKey = QStringLiteral("family");
        QHash<qint64, QList<const PersonSelectionFile::LocatedEvent*>> eventsOfFamily;
        for (const PersonSelectionFile::LocatedEvent& entry : located) {
            const bool family = entry.event->entity()->name() == QLatin1String("FamilyEvent");
            const Platform::ManagedObjectRef owner = entry.event->objectForKey(family ? familyKey : personKey);
            if (!owner || owner->isDeleted()) continue;
            (family ? eventsOfFamily : eventsOfOwner)[owner->objectID()].append(&entry);
        }
        if (!eventsOfFamily.isEmpty()) {
            for (const Platform::ManagedObjectRef& family :
                 context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Family")))) {
                const auto events = eventsOfFamily.constFind(family->objectID());
                if (events == eventsOfFamily.constEnd() || family->isDeleted()) continue;
                for (const QString& partnerKey : {QStringLiteral("man"), QStringLiteral("woman")})
                    if (const Platform::ManagedObjectRef partner = family->objectForKey(partnerKey))
                        eventsOfOwner[partner->objectID()].append(*events);
            }
        }
    }

    const QString sortKey = QStringLiteral("cached_fullNameForSorting");
    const QList<Platform::ManagedObjectRef> persons = context->executeFetchRequest(
        Platform::FetchRequest(QStringLiteral("Person"), Platform::Predicate(), {Platform::SortDescriptor(sortKey)}));
    QList<Platform::Ref<VirtualGlobeEventItem>> allEvents;
    for (const Platform::ManagedObjectRef& object : persons) {
        const auto found = eventsOfOwner.find(object->objectID());
        if (found == eventsOfOwner.end() || object->isDeleted()) continue;
        auto* person = dynamic_cast<Person*>(object.get());
        if (!person) continue;
        QList<const PersonSelectionFile::LocatedEvent*>& events = *found;
        PersonSelectionFile::sortByDate(events);
        const QString sortName = person->valueForKey(sortKey).toString();
        auto dict = Platform::make<VirtualGlobePersonDict>();
        auto allDict = Platform::make<VirtualGlobePersonDict>();
        dict->personObject = std::make_shared<VirtualGlobeCoreDataObject>(Platform::Ref<BaseObject>(person), std::nullopt,
                                                                          std::nullopt, sortName);
        allDict->personObject = std::make_shared<VirtualGlobeCoreDataObject>(Platform::Ref<BaseObject>(person),
                                                                             std::nullopt, std::nullopt, sortName);
        for (const PersonSelectionFile::LocatedEvent* entry : events) {
            if (frame.onlyShowEventsInTimeFrame && !frame.contains(entry->date)) continue;
            const std::optional<QDate> date = entry->date.isValid() ? std::optional<QDate>(entry->date.toUTC().date()) : std::nullopt;
            const Platform::Ref<BaseObject> event(entry->event.get());
            dict->eventObjects.append(Platform::make<VirtualGlobeEventItem>(
                std::make_shared<VirtualGlobeCoreDataObject>(event, date, entry->coordinate, QString())));
            auto shared = Platform::make<VirtualGlobeEventItem>(
                std::make_shared<VirtualGlobeCoreDataObject>(event, date, entry->coordinate, QString()));
            allDict->eventObjects.append(shared);
            allEvents.append(shared);
        }
        if (dict->eventObjects.isEmpty()) continue;
        source.personDicts.append(dict);
        source.allPersonDicts.append(allDict);
        pinDicts->push_back(allDict->pinDict());
    }
    std::stable_sort(allEvents.begin(), allEvents.end(), [](const auto& a, const auto& b) {
        const QDateTime& da = a->eventObject->dateTime();
        const QDateTime& db = b->eventObject->dateTime();
        if (!da.isValid()) return db.isValid();
        if (!db.isValid()) return false;
        return da < db;
    });
    source.allEventObjectsDict->eventObjects = std::move(allEvents);
    return source;
}

QList<int> VirtualGlobePane_PersonSelection::selectionForProposedSelection(const std::function<RowKind(int)>& kindOfRow,
                                                                           const QList<int>& selected,
                                                                           const QList<int>& proposed)
{
    QList<int> newRows;
    for (int row : proposed)
        if (!selected.contains(row)) newRows.append(row);
    const auto isDict = [&](int row) {
        const RowKind kind = kindOfRow(row);
        return kind == RowKind::AllPersons || kind == RowKind::Person;
    };
    if (std::any_of(newRows.begin(), newRows.end(), isDict)) {
        for (int row : newRows)
            if (isDict(row) && kindOfRow(row) == RowKind::AllPersons) return {row};
        const bool allPersonsSelected = std::any_of(selected.begin(), selected.end(),
                                                    [&](int row) { return kindOfRow(row) == RowKind::AllPersons; });
        QList<int> answer;
        for (int row : proposed) {
            const RowKind kind = kindOfRow(row);
            if (kind == RowKind::Person || (kind == RowKind::AllPersons && !allPersonsSelected)) answer.append(row);
        }
        return answer;
    }
    QList<int> events;
    for (int row : newRows)
        if (kindOfRow(row) == RowKind::Event) events.append(row);
    if (!events.isEmpty()) return {*std::min_element(events.begin(), events.end())};
    return {};
}

VirtualGlobePane_PersonSelection::Framing VirtualGlobePane_PersonSelection::framingForBox(const OSMPinBox& box,
                                                                                        bool intersects,
                                                                                        const OSMPinBox& visible,
                                                                                        float scale)
{
    const float a = box.phiMin, b = box.phiMax, c = box.thetaMin, d = box.thetaMax;
    Framing framing;
    if (b >= a) {
        framing.longitude = a + (b - a) * 0.5f;
    } else {
        framing.longitude = a + eastwardSpan(a, b) * 0.5f;
        if (framing.longitude > float(M_PI)) framing.longitude -= float(2 * M_PI);
    }
    framing.latitude = c + (d - c) * 0.5f;
    if (intersects) {
        const float visibleWidth = eastwardSpan(visible.phiMin, visible.phiMax);
        const float visibleHeight = visible.thetaMax - visible.thetaMin;
        float ratio = 0;
        if (visibleWidth > 0) ratio = eastwardSpan(a, b) / visibleWidth;
        if (visibleHeight > 0) ratio = std::max(ratio, (d - c) / visibleHeight);
        if (ratio > 1) framing.scale = std::max(1.0f, scale / (2 * ratio));
    }
    return framing;
}

// ================================================================ the sub-view

VirtualGlobePane_PersonSelection::VirtualGlobePane_PersonSelection(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

VirtualGlobePane_PersonSelection::~VirtualGlobePane_PersonSelection()
{
    if (contextObserverToken_) Platform::NotificationCenter::defaultCenter().removeObserver(contextObserverToken_);
    if (personOutlineView_ && personOutlineView_->dataSource() == this) personOutlineView_->setDataSource(nullptr);
}

QVariant VirtualGlobePane_PersonSelection::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(250, 300));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(300, 5000));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

Platform::ManagedObjectContext* VirtualGlobePane_PersonSelection::context() const
{
    return context_ ? context_.data() : managedObjectContext();
}

void VirtualGlobePane_PersonSelection::setManagedObjectContext(Platform::ManagedObjectContext* context)
{
    context_ = context;
}

void VirtualGlobePane_PersonSelection::setPersonOutlineView(QObject* view)
{
    personOutlineView_ = dynamic_cast<Platform::OutlineView*>(view);
}

OSMOpenGLView* VirtualGlobePane_PersonSelection::openGLView() const
{
    return qobject_cast<OSMOpenGLView*>(openGLView_.data());
}

void VirtualGlobePane_PersonSelection::setOpenGLView(OSMOpenGLView* view)
{
    openGLView_ = view;
}

void VirtualGlobePane_PersonSelection::subViewDidAddToContainerView()
{
    BaseFunctionPaneContainerSubViewController::subViewDidAddToContainerView();
    if (!openGLView_) awakeFromNib();
}

void VirtualGlobePane_PersonSelection::subViewWillBeRemoved()
{
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
    if (contextObserverToken_) Platform::NotificationCenter::defaultCenter().removeObserver(contextObserverToken_);
    contextObserverToken_ = 0;
}

void VirtualGlobePane_PersonSelection::awakeFromNib()
{
    if (FunctionPaneContainerView* container = functionPaneContainerView()) {
        auto* mainView = qobject_cast<VirtualGlobePane_MainView*>(
            container->functionPaneSubViewControllerWithName(VirtualGlobePane_MainView::SubViewName));
        if (mainView) openGLView_ = mainView->openGLView();
    }
    if (Platform::ManagedObjectContext* context = this->context(); context && !contextObserverToken_) {
        contextObserverToken_ = Platform::NotificationCenter::defaultCenter().addObserver(
            this, Platform::ManagedObjectContextObjectsDidChangeNotification, QVariant::fromValue<QObject*>(context),
            [this](const Platform::Notification& notification) { objectsDidChange(notification); });
    }
    Platform::OutlineView* outline = personOutlineView_.data();
    if (outline) {
        outline->setAllowsMultipleSelection(true);
        outline->setAllowsEmptySelection(false);
        // The triangle takes one level's width here (in the classic outline
        // it has a place of its own besides 1 point a level): 14 points show
        // it before the person rows; event rows start at 0 regardless.
        outline->setIndentationPerLevel(14);
        outline->header()->hide();
        outline->setTarget(this);
        outline->setDoubleAction(QStringLiteral("doubleClickedPersonSelection:"));
        outline->setDataSource(this);
    }
    setup();
}

VirtualGlobePane_PersonSelection::TimeFrame VirtualGlobePane_PersonSelection::timeFrame() const
{
    BaseFunctionPaneController* pane = functionPane();
    if (!pane) {
        return timeFrameFromSettings(VirtualGlobePane::classDefaultValueForKey(QStringLiteral("minYearString")).toString(),
                                     VirtualGlobePane::classDefaultValueForKey(QStringLiteral("maxYearString")).toString(),
                                     false);
    }
    return timeFrameFromSettings(pane->valueForKey(QStringLiteral("minYearString")).toString(),
                                 pane->valueForKey(QStringLiteral("maxYearString")).toString(),
                                 pane->valueForKey(QStringLiteral("onlyShowEventsInTimeFrame")).toBool());
}

void VirtualGlobePane_PersonSelection::setupDataSource()
{
    dataSource_ = dataSourceForContext(context(), timeFrame());
}

void VirtualGlobePane_PersonSelection::setup()
{
    settingUp_ = true;
    setupDataSource();
    lastSelectedPersonDict_ = nullptr;
    if (Platform::OutlineView* outline = personOutlineView_.data()) {
        outline->reloadData();
        outline->selectRowIndexes({0}, false);
    }
    settingUp_ = false;
    lastSelectedPersonDict_ = dataSource_.allEventObjectsDict;
    giveSelectedEventToPins(nullptr);
    givePersonDictsToPins(dataSource_.allPinPersonDicts);
}

void VirtualGlobePane_PersonSelection::givePersonDictsToPins(std::shared_ptr<const OSMPersonDicts> dicts)
{
    givenPersonDicts_ = std::move(dicts);
    if (OSMOpenGLView* view = openGLView())
        if (OSMPinController* pins = view->pinController()) pins->setPersonDicts(givenPersonDicts_);
}

void VirtualGlobePane_PersonSelection::giveSelectedEventToPins(OSMCoreDataObjectRef event)
{
    givenSelectedEventObject_ = std::move(event);
    if (OSMOpenGLView* view = openGLView())
        if (OSMPinController* pins = view->pinController()) pins->setSelectedEventObject(givenSelectedEventObject_);
}

VirtualGlobePane_PersonSelection::RowKind VirtualGlobePane_PersonSelection::kindOfRow(int row) const
{
    if (!personOutlineView_) return RowKind::None;
    const QVariant item = personOutlineView_->itemAtRow(row);
    if (auto* dict = Platform::objectFromVariant<VirtualGlobePersonDict>(item))
        return dict->isAllPersons() ? RowKind::AllPersons : RowKind::Person;
    if (Platform::objectFromVariant<VirtualGlobeEventItem>(item)) return RowKind::Event;
    return RowKind::None;
}

VirtualGlobePersonDict* VirtualGlobePane_PersonSelection::dictionaryForPerson(const OSMCoreDataObject* personObject) const
{
    if (!personObject) return nullptr;
    for (const auto& dict : dataSource_.personDicts)
        if (dict->personObject.get() == personObject) return dict.get();
    for (const auto& dict : dataSource_.allPersonDicts)
        if (dict->personObject.get() == personObject) return dataSource_.allEventObjectsDict.get();
    return nullptr;
}

void VirtualGlobePane_PersonSelection::selectEvent(const OSMCoreDataObjectRef& eventObject,
                                                   const OSMCoreDataObjectRef& personObject)
{
    if (!eventObject || !personObject) return;
    VirtualGlobePersonDict* dict = dictionaryForPerson(personObject.get());
    Platform::OutlineView* outline = personOutlineView_.data();
    if (!dict || !outline) return;
    outline->expandItem(Platform::toVariant(dict));
    for (const auto& item : dict->eventObjects) {
        if (item->eventObject.get() != eventObject.get()) continue;
        const int row = outline->rowForItem(Platform::toVariant(item));
        if (row < 0) return;
        outline->selectRowIndexes({row}, false);
        outline->scrollRowToVisible(row);
        return;
    }
}

void VirtualGlobePane_PersonSelection::handleSingleEventSelectionForEventObject(VirtualGlobeEventItem* event)
{
    if (!event) {
        giveSelectedEventToPins(nullptr);
        return;
    }
    const std::optional<OSMCoordinate> coordinate = event->eventObject->coordinate();
    if (!coordinate) return;
    giveSelectedEventToPins(event->eventObject);
    if (OSMOpenGLView* view = openGLView()) {
        view->moveToLocation(PolarLocation{view->earthRadius(), float(coordinate->longitude * M_PI / 180),
                                           float(coordinate->latitude * M_PI / 180)});
    }
}

void VirtualGlobePane_PersonSelection::handleMultiplePersonSelection()
{
    OSMOpenGLView* view = openGLView();
    if (!view || !givenPersonDicts_) return;
    const GlobeCamera& camera = view->camera();
    const Framing framing = framingForBox(
        OSMPinSet::boxForPersons(*givenPersonDicts_), camera.intersects(),
        OSMPinBox{camera.phiMin(), camera.phiMax(), camera.thetaMin(), camera.thetaMax()}, view->scale());
    if (framing.scale) view->setScaleT(*framing.scale, 1.0);
    view->moveToLocation(PolarLocation{view->earthRadius(), framing.longitude, framing.latitude});
}

void VirtualGlobePane_PersonSelection::doubleClickedPersonSelection(QObject*)
{
    Platform::OutlineView* outline = personOutlineView_.data();
    if (!outline || outline->clickedColumn() != 0) return;
    auto* dict = Platform::objectFromVariant<VirtualGlobePersonDict>(outline->itemAtRow(outline->clickedRow()));
    if (!dict || !dict->personObject) return;
    if (auto* pane = qobject_cast<VirtualGlobePane*>(functionPane()))
        pane->personSelectionDoubleClickedPerson(dict->personObject->managedObject());
}

void VirtualGlobePane_PersonSelection::objectsDidChange(const Platform::Notification& notification)
{
    const QVariantMap info = notification.userInfo;
    for (const QString& key :
         {Platform::InsertedObjectsKey, Platform::DeletedObjectsKey, Platform::UpdatedObjectsKey}) {
        for (const QVariant& value : info.value(key).toList()) {
            if (Platform::objectFromVariant<Coordinate>(value)) {
                setup();
                return;
            }
        }
    }
}

// ---------------------------------------------------------------- outline

int VirtualGlobePane_PersonSelection::outlineViewNumberOfChildrenOfItem(Platform::OutlineView* outlineView,
                                                                        const QVariant& item)
{
    if (outlineView != personOutlineView_) return 0;
    if (!item.isValid() || item.isNull()) return 1 + int(dataSource_.personDicts.size());
    if (auto* dict = Platform::objectFromVariant<VirtualGlobePersonDict>(item)) return int(dict->eventObjects.size());
    return 0;
}

QVariant VirtualGlobePane_PersonSelection::outlineViewChild(Platform::OutlineView* outlineView, int index,
                                                            const QVariant& item)
{
    if (outlineView != personOutlineView_ || index < 0) return QVariant();
    if (!item.isValid() || item.isNull()) {
        if (index == 0) return Platform::toVariant(dataSource_.allEventObjectsDict);
        return index - 1 < dataSource_.personDicts.size() ? Platform::toVariant(dataSource_.personDicts[index - 1])
                                                          : QVariant();
    }
    if (auto* dict = Platform::objectFromVariant<VirtualGlobePersonDict>(item))
        return index < dict->eventObjects.size() ? Platform::toVariant(dict->eventObjects[index]) : QVariant();
    return QVariant();
}

bool VirtualGlobePane_PersonSelection::outlineViewIsItemExpandable(Platform::OutlineView*, const QVariant& item)
{
    auto* dict = Platform::objectFromVariant<VirtualGlobePersonDict>(item);
    return dict && !dict->eventObjects.isEmpty();
}

QVariant VirtualGlobePane_PersonSelection::outlineViewObjectValue(Platform::OutlineView*,
                                                                  const Platform::TableColumn& column,
                                                                  const QVariant& item)
{
    return column.identifier == PersonColumn ? item : QVariant();
}

QList<int> VirtualGlobePane_PersonSelection::outlineViewSelectionIndexesForProposedSelection(
    Platform::OutlineView* outlineView, const QList<int>& proposedSelectionIndexes)
{
    if (outlineView != personOutlineView_) return proposedSelectionIndexes;
    return selectionForProposedSelection([this](int row) { return kindOfRow(row); }, outlineView->selectedRowIndexes(),
                                         proposedSelectionIndexes);
}

void VirtualGlobePane_PersonSelection::outlineViewSelectionDidChange(Platform::OutlineView* outlineView)
{
    if (settingUp_ || outlineView != personOutlineView_) return;
    QList<VirtualGlobePersonDict*> dicts;
    QList<VirtualGlobeEventItem*> events;
    bool allPersons = false;
    bool eventUnderAllPersons = false;
    VirtualGlobePersonDict* parentOfEvent = nullptr;
    for (int row : outlineView->selectedRowIndexes()) {
        const QVariant item = outlineView->itemAtRow(row);
        if (auto* dict = Platform::objectFromVariant<VirtualGlobePersonDict>(item)) {
            dicts.append(dict);
            if (dict->isAllPersons()) allPersons = true;
        } else if (auto* event = Platform::objectFromVariant<VirtualGlobeEventItem>(item)) {
            events.append(event);
            auto* parent = Platform::objectFromVariant<VirtualGlobePersonDict>(outlineView->parentForItem(item));
            if (parent && parent->isAllPersons()) eventUnderAllPersons = true;
            if (events.size() == 1) parentOfEvent = parent;
        }
    }

    if (allPersons || eventUnderAllPersons) {
        if (lastSelectedPersonDict_.get() != dataSource_.allEventObjectsDict.get()) {
            givePersonDictsToPins(dataSource_.allPinPersonDicts);
            lastSelectedPersonDict_ = dataSource_.allEventObjectsDict;
        }
        handleSingleEventSelectionForEventObject(events.size() == 1 ? events.first() : nullptr);
        return;
    }
    if (events.size() == 1 && dicts.isEmpty() && parentOfEvent) {
        if (lastSelectedPersonDict_.get() != parentOfEvent) {
            givePersonDictsToPins(std::make_shared<const OSMPersonDicts>(OSMPersonDicts{parentOfEvent->pinDict()}));
            lastSelectedPersonDict_ = Platform::Ref<VirtualGlobePersonDict>(parentOfEvent);
        }
        handleSingleEventSelectionForEventObject(events.first());
        return;
    }
    if (!events.isEmpty() || dicts.isEmpty()) return;

    handleSingleEventSelectionForEventObject(nullptr);
    auto chosen = std::make_shared<OSMPersonDicts>();
    for (VirtualGlobePersonDict* dict : dicts) chosen->push_back(dict->pinDict());
    if (dicts.size() == 1) {
        if (lastSelectedPersonDict_.get() != dicts.first()) {
            givePersonDictsToPins(std::move(chosen));
            lastSelectedPersonDict_ = Platform::Ref<VirtualGlobePersonDict>(dicts.first());
        }
    } else {
        givePersonDictsToPins(std::move(chosen));
        lastSelectedPersonDict_ = nullptr;
    }
    handleMultiplePersonSelection();
}

double VirtualGlobePane_PersonSelection::outlineViewHeightOfRowByItem(Platform::OutlineView* outlineView,
                                                                      const QVariant& item)
{
    if (Platform::objectFromVariant<VirtualGlobePersonDict>(item)) return 30;
    if (auto* event = Platform::objectFromVariant<VirtualGlobeEventItem>(item)) {
        double width = 0;
        if (outlineView) {
            const int column = outlineView->columnWithIdentifier(PersonColumn);
            if (column >= 0) width = outlineView->tableColumns().at(column).width;
        }
        if (event->measuredWidth != width) {
            BaseObject* object = event->eventObject->managedObject();
            event->measuredHeight =
                OSMEventCell::heightOfCellForDate(object->dateStringForSearching(), object->objectDescription(), width);
            event->measuredWidth = width;
        }
        return event->measuredHeight;
    }
    return 0;
}

std::shared_ptr<Platform::Cell> VirtualGlobePane_PersonSelection::outlineViewDataCellForTableColumn(
    Platform::OutlineView*, const Platform::TableColumn& column, const QVariant& item)
{
    if (column.identifier.isEmpty()) return nullptr;
    if (Platform::objectFromVariant<VirtualGlobeEventItem>(item)) return std::make_shared<OSMEventCell>();
    if (Platform::objectFromVariant<VirtualGlobePersonDict>(item)) return std::make_shared<OSMPersonCell>();
    return nullptr;
}

void VirtualGlobePane_PersonSelection::outlineViewWillDisplayOutlineCell(Platform::OutlineView*,
                                                                         Platform::ButtonCell& cell,
                                                                         const Platform::TableColumn&, const QVariant&)
{
    cell.setImage(Platform::Images::imageNamed(QStringLiteral("OSMTriangleOff")));
    cell.setAlternateImage(Platform::Images::imageNamed(QStringLiteral("OSMTriangleOn")));
}

QString VirtualGlobePane_PersonSelection::outlineViewToolTipForCell(Platform::OutlineView*, Platform::Cell&, QRectF&,
                                                                    const Platform::TableColumn&, const QVariant& item,
                                                                    const QPointF&)
{
    return OSMPersonSelectionOutlineView::toolTipForItem(item);
}

void VirtualGlobePane_PersonSelection::registerNib()
{
    if (Platform::Nib::hasNib(NibName)) return;
    Platform::Nib::registerNib(NibName, [](Platform::NibContext& nib) {
        auto* content = nib.make<PersonSelectionFile::OutlineContentView>(QRectF(0, 0, 250, 400));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        nib.addTopLevelObject(content);
        auto* outline = new OSMPersonSelectionOutlineView(content);
        Platform::TableColumn column(PersonColumn, QString(), QString());
        column.width = 250;
        column.minWidth = 20;
        outline->addTableColumn(column);
        // The column follows the list's visible width, so the rows' count
        // badges stay clear of the vertical scroller.
        outline->setColumnAutoresizingStyle(Platform::TableColumnAutoresizingStyle::Uniform);
        outline->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        outline->setGeometry(QRect(0, 0, 250, 400));
        content->outline = outline;
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("personOutlineView"), static_cast<QObject*>(outline));
    });
}
