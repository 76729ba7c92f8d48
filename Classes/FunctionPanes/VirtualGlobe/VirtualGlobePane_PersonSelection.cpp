/*
 * Turns the tree's located events into a list of persons and events, and turns what is selected
 * there into pins and camera moves on the globe. setup() is the hub: it builds the data source,
 * reloads the outline, selects the all-persons row and hands over all pins. Later selections pass
 * through a filter, then outlineViewSelectionDidChange() decides which pins to give and where to
 * look. The last pins and event given are remembered, so a globe that arrives later can catch up.
 * Rows and pins share the same handle objects, and lookups from pin to row compare those pointers.
 */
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
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Store/DistinctValues.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/TableModels.h"

#include <QHeaderView>
#include <QRegularExpression>

#include <QTimeZone>

#include <algorithm>
#include <deque>
#include <limits>
#include <unordered_map>
#include <cmath>

// ================================================================ handles

VirtualGlobeCoreDataObject::VirtualGlobeCoreDataObject(Platform::Ref<BaseObject> object, std::optional<QDate> date,
                                                       std::optional<OSMCoordinate> coordinate, QString sortName)
    : managedObject_(std::move(object))
    , date_(date)
    , coordinate_(coordinate)
    , sortName_(std::move(sortName))
{
}

VirtualGlobeCoreDataObject::~VirtualGlobeCoreDataObject() = default;

QString VirtualGlobeCoreDataObject::description() const
{
    return managedObject_ ? managedObject_->description() : QStringLiteral("<none>");
}

Platform::Object* VirtualGlobeCoreDataObject::modelObject() const
{
    return managedObject_.get();
}

// The handles are shared with the rows rather than made anew. selectEvent() and
// dictionaryForPerson() find a row by comparing handle pointers, so building new handles here
// would break the way from a pin back to its row.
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

// The result is clamped to the years 1 to 9999. "1850" and "1850 or so" both give 1 January 1850,
// "abc" gives 0 and so year 1, and "12000" gives 9999. A run of digits too long for an int also
// reads as 0 and ends up as year 1.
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

// A parsed date as the lists sort it: the instant in milliseconds, undated
// before every date (as a sort by a missing date puts them). Comparing the
// numbers is what makes sorting the events of a large tree cheap.
constexpr qint64 UndatedKey = std::numeric_limits<qint64>::min();

// One parsed date text, shared by the events that carry the same text. A text that gives no valid
// date leaves day empty and key at UndatedKey, so such events sort first.
struct ParsedDate {
    QDateTime date; // invalid for none
    std::optional<QDate> day;
    qint64 key = UndatedKey;
};

struct LocatedEvent {
    qint64 eventID;
    const ParsedDate* date;
    OSMCoordinate coordinate;
};

// Date order; equal dates keep their order.
void sortByDate(QList<const LocatedEvent*>& events)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const LocatedEvent* a, const LocatedEvent* b) { return a->date->key < b->date->key; });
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
        // A resize can come before registerNib() has set the outline, or after the outline is
        // gone, hence the test. The column is kept at 20 points or more, the same minimum it is
        // created with.
        if (!outline) return;
        outline->setGeometry(QRect(0, 0, int(size.width()), int(size.height())));
        const int column = outline->columnWithIdentifier(VirtualGlobePane_PersonSelection::PersonColumn);
        if (column >= 0) outline->setColumnWidth(VirtualGlobePane_PersonSelection::PersonColumn, std::max(20.0, size.width()));
    }
};

} // namespace VirtualGlobePersonSelectionFile

namespace PersonSelectionFile = VirtualGlobePersonSelectionFile;

// Both ends are the first instant of their year. With "1800" and "1900" the frame runs from 1
// January 1800 to 1 January 1900, so maxDate marks the start of the last year and not its close.
VirtualGlobePane_PersonSelection::TimeFrame VirtualGlobePane_PersonSelection::timeFrameFromSettings(
    const QString& minYearString, const QString& maxYearString, bool onlyShowEventsInTimeFrame)
{
    TimeFrame frame;
    frame.minDate = PersonSelectionFile::firstInstantOfYear(minYearString);
    frame.maxDate = PersonSelectionFile::firstInstantOfYear(maxYearString);
    frame.onlyShowEventsInTimeFrame = onlyShowEventsInTimeFrame;
    return frame;
}

// Works in passes: coordinates by place, events at those places, family events shared out to the
// partners, persons in name order, and finally rows and pins. Each early return still leaves
// allEventObjectsDict and allPinPersonDicts set, though empty, so setup() can use them without a
// test. The context's objects are fetched in the last pass only, for persons and events that may
// be listed.
VirtualGlobePane_PersonSelection::DataSource VirtualGlobePane_PersonSelection::dataSourceForContext(
    Platform::ManagedObjectContext* context, const TimeFrame& frame)
{
    DataSource source;
    source.allEventObjectsDict = Platform::make<VirtualGlobePersonDict>();
    auto pinDicts = std::make_shared<OSMPersonDicts>();
    source.allPinPersonDicts = pinDicts;
    if (!context || !context->hasStore()) return source;

    // The tree is read as columns, not as objects: a large tree's events and
    // persons become objects (faults, filled when a row shows them) only for
    // what is listed. The readers see unsaved changes too.
    using PersonSelectionFile::LocatedEvent;
    using PersonSelectionFile::ParsedDate;
    // A missing reference becomes 0, which the passes below treat as "none". In each row, column 0
    // is the object's own ID and the requested keys follow from column 1.
    const auto idOf = [](const QVariant& value) { return value.isNull() ? qint64(0) : value.toLongLong(); };

    // The coordinates, by the place they belong to.
    QHash<qint64, OSMCoordinate> coordinateOfPlace;
    const QStringList coordinateKeys{QStringLiteral("latitude"), QStringLiteral("longitude"), QStringLiteral("place")};
    Platform::readColumns(*context, {QStringLiteral("Coordinate"), coordinateKeys, {}, 0},
                          [&](const QVariantList& row) {
                              if (!row[1].isValid() || row[1].isNull() || !row[2].isValid() || row[2].isNull()) return;
                              // The order is swapped on purpose: the columns arrive as latitude
                              // (1) and longitude (2), while OSMCoordinate takes the longitude
                              // first.
                              const OSMCoordinate coordinate{row[2].toDouble(), row[1].toDouble()};
                              // A damaged number is no position.
                              if (!std::isfinite(coordinate.longitude) || !std::isfinite(coordinate.latitude)) return;
                              // A place with several coordinate rows keeps the last one read,
                              // because insert() replaces the earlier value.
                              if (const qint64 place = idOf(row[3])) coordinateOfPlace.insert(place, coordinate);
                          });
    if (coordinateOfPlace.isEmpty()) return source;

    // The events with a located place; a date text is parsed once (the map's
    // nodes stay where they are, so the events may point at them). Person
    // events come first, then family events, each in store order: a person's
    // events of one date keep that order.
    std::unordered_map<QString, ParsedDate> dates;
    // A deque keeps its elements in place when more are appended at the end. The lists below hold
    // pointers to them, which a growing vector would leave dangling.
    std::deque<LocatedEvent> located;
    QHash<qint64, QList<const LocatedEvent*>> eventsOfOwner; // by person ID
    QHash<qint64, QList<const LocatedEvent*>> eventsOfFamily;
    for (const bool family : {false, true}) {
        const QString entity = family ? QStringLiteral("FamilyEvent") : QStringLiteral("PersonEvent");
        const QString ownerKey = family ? QStringLiteral("family") : QStringLiteral("person");
        Platform::readColumns(*context, {entity, {QStringLiteral("assignedPlace"), QStringLiteral("date"), ownerKey}, {}, 0},
                              [&](const QVariantList& row) {
                                  const qint64 owner = idOf(row[3]);
                                  if (!owner) return;
                                  // An event without a place looks up ID 0. That key is never
                                  // inserted above, so the event is skipped just like one whose
                                  // place has no usable coordinate.
                                  const auto coordinate = coordinateOfPlace.constFind(idOf(row[1]));
                                  if (coordinate == coordinateOfPlace.constEnd()) return;
                                  const QString text = row[2].toString();
                                  auto date = dates.find(text);
                                  if (date == dates.end()) {
                                      ParsedDate parsed;
                                      parsed.date = DateParser::dateFromString(text);
                                      if (parsed.date.isValid()) {
                                          // The day is taken in UTC because parsed dates are UTC
                                          // midnight. Reading it in local time could shift it to
                                          // the day before.
                                          parsed.day = parsed.date.toUTC().date();
                                          parsed.key = parsed.date.toMSecsSinceEpoch();
                                      }
                                      date = dates.emplace(text, std::move(parsed)).first;
                                  }
                                  located.push_back({row[0].toLongLong(), &date->second, *coordinate});
                                  (family ? eventsOfFamily : eventsOfOwner)[owner].append(&located.back());
                              });
    }
    if (located.empty()) return source;
    // Both partners get pointers to the same family events. One located marriage with a man and a
    // woman is a single LocatedEvent, but it appears under both persons and therefore twice in the
    // all-persons list, once for each partner.
    if (!eventsOfFamily.isEmpty()) {
        Platform::readColumns(*context, {QStringLiteral("Family"), {QStringLiteral("man"), QStringLiteral("woman")}, {}, 0},
                              [&](const QVariantList& row) {
                                  const auto events = eventsOfFamily.constFind(row[0].toLongLong());
                                  if (events == eventsOfFamily.constEnd()) return;
                                  for (int partner : {1, 2})
                                      if (const qint64 id = idOf(row[partner])) eventsOfOwner[id].append(*events);
                              });
    }

    // The persons with located events, by sort name (binary order, none
    // first, as the store sorts them; the ID breaks ties).
    const QString sortKey = QStringLiteral("cached_fullNameForSorting");
    struct ListedPerson {
        QString sortName;
        bool named;
        qint64 id;
    };
    std::vector<ListedPerson> persons;
    persons.reserve(size_t(eventsOfOwner.size()));
    Platform::readColumns(*context, {QStringLiteral("Person"), {sortKey}, {}, 0}, [&](const QVariantList& row) {
        const qint64 id = row[0].toLongLong();
        if (eventsOfOwner.contains(id)) persons.push_back({row[1].toString(), !row[1].isNull(), id});
    });
    std::sort(persons.begin(), persons.end(), [](const ListedPerson& a, const ListedPerson& b) {
        if (a.named != b.named) return !a.named;
        if (const int order = QString::compare(a.sortName, b.sortName, Qt::CaseSensitive)) return order < 0;
        return a.id < b.id;
    });

    QList<Platform::Ref<VirtualGlobeEventItem>> allEvents;
    std::vector<std::pair<qint64, qsizetype>> allEventOrder; // (date key, index in allEvents)
    for (const ListedPerson& listed : persons) {
        Platform::Ref<BaseObject> person(dynamic_cast<Person*>(context->objectWithID(listed.id).get()));
        if (!person) continue;
        QList<const LocatedEvent*>& events = eventsOfOwner[listed.id];
        PersonSelectionFile::sortByDate(events);
        // Each person gets two dictionaries with separate handles: dict for the person's own row,
        // allDict for the pins shown with all persons. The pointer in a clicked pin thus tells
        // which of the two places in the list it belongs to, which dictionaryForPerson() relies
        // on.
        auto dict = Platform::make<VirtualGlobePersonDict>();
        auto allDict = Platform::make<VirtualGlobePersonDict>();
        dict->personObject = std::make_shared<VirtualGlobeCoreDataObject>(person, std::nullopt, std::nullopt, listed.sortName);
        allDict->personObject = std::make_shared<VirtualGlobeCoreDataObject>(person, std::nullopt, std::nullopt, listed.sortName);
        for (const PersonSelectionFile::LocatedEvent* entry : events) {
            if (frame.onlyShowEventsInTimeFrame && !frame.contains(entry->date->date)) continue;
            const std::optional<QDate>& date = entry->date->day;
            const Platform::Ref<BaseObject> event(dynamic_cast<BaseObject*>(context->objectWithID(entry->eventID).get()));
            if (!event) continue;
            dict->eventObjects.append(Platform::make<VirtualGlobeEventItem>(
                std::make_shared<VirtualGlobeCoreDataObject>(event, date, entry->coordinate, QString())));
            // The same item goes into allDict and into the all-persons list, so a pin from
            // allPinPersonDicts leads to exactly one row there. Sharing it with dict as well would
            // make one item a child of two parents in the outline.
            auto shared = Platform::make<VirtualGlobeEventItem>(
                std::make_shared<VirtualGlobeCoreDataObject>(event, date, entry->coordinate, QString()));
            allDict->eventObjects.append(shared);
            // The index is the item's position before the append on the next line, so these two
            // lines must keep their order.
            allEventOrder.emplace_back(entry->date->key, allEvents.size());
            allEvents.append(shared);
        }
        // Both dictionaries are filled in step, so testing one is enough. A person whose events
        // all fall outside the time frame gets neither a row nor pins, and has added nothing to
        // allEvents either.
        if (dict->eventObjects.isEmpty()) continue;
        source.personDicts.append(dict);
        source.allPersonDicts.append(allDict);
        pinDicts->push_back(allDict->pinDict());
    }
    // By date, equal dates in person order (the index breaks ties).
    std::sort(allEventOrder.begin(), allEventOrder.end());
    QList<Platform::Ref<VirtualGlobeEventItem>>& sorted = source.allEventObjectsDict->eventObjects;
    sorted.reserve(allEvents.size());
    // Moving the items out is fine because each index occurs once in allEventOrder, and allEvents
    // is not read afterwards.
    for (const auto& [key, index] : allEventOrder) sorted.append(std::move(allEvents[index]));
    return source;
}

// Decides by the newly added rows which kind of selection wins. Persons may be selected together,
// the all-persons row stands alone, and events are selected one at a time. With row 0 as all
// persons and row 3 a person, going from {0} to {0, 3} gives {3}, while going from {3} to {0, 3}
// gives {0}. A proposal that adds no row gives an empty list.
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
        // The whole proposal is walked here, not just the new rows, so persons chosen earlier
        // stay: {2} extended to {2, 5} remains {2, 5}. Event rows are left out, and so is an
        // all-persons row that was already selected.
        for (int row : proposed) {
            const RowKind kind = kindOfRow(row);
            if (kind == RowKind::Person || (kind == RowKind::AllPersons && !allPersonsSelected)) answer.append(row);
        }
        return answer;
    }
    QList<int> events;
    for (int row : newRows)
        if (kindOfRow(row) == RowKind::Event) events.append(row);
    // A range drawn over several events settles on the topmost new one: new event rows 4, 5 and 6
    // give {4}. This holds the outline to a single event even though it allows multiple selection.
    if (!events.isEmpty()) return {*std::min_element(events.begin(), events.end())};
    return {};
}

// Finds the middle of the box, and a smaller scale if the box does not fit in the visible part.
// Angles are in radians. The scale stays unset when the camera does not meet the globe or the box
// already fits, so this never zooms in.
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
        // The box crosses the 180 degree line, so its west edge has the larger number. From 3.0 to
        // -2.8 is about 0.48 eastward, which puts the middle at 3.24, and subtracting a full turn
        // brings that back to -3.04.
        framing.longitude = a + eastwardSpan(a, b) * 0.5f;
        if (framing.longitude > float(M_PI)) framing.longitude -= float(2 * M_PI);
    }
    framing.latitude = c + (d - c) * 0.5f;
    if (intersects) {
        const float visibleWidth = eastwardSpan(visible.phiMin, visible.phiMax);
        const float visibleHeight = visible.thetaMax - visible.thetaMin;
        float ratio = 0;
        // The larger of the two ratios decides, and an extent of zero is passed over so nothing is
        // divided by it. A box 0.6 wide in a view 0.2 wide gives a ratio of 3, so a scale of 60
        // becomes 60 / 6 = 10. The factor 2 leaves room around the box, and the result does not
        // fall below 1.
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

// The observer's callback captures this, so it must be gone before the object is. The outline is
// only cleared when it still points here, which leaves a data source set by someone else alone.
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

// This only stores the context, which then takes precedence over the one from the base class. The
// list is not reloaded and an existing observer stays on its old context, so call it before
// awakeFromNib().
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

// Giving the same globe again does nothing. givenPersonDicts_ is null until setup() has run for
// the first time, so a globe that comes earlier is just stored and gets its pins from setup().
void VirtualGlobePane_PersonSelection::setOpenGLView(OSMOpenGLView* view)
{
    if (openGLView_ == view) return;
    openGLView_ = view;
    // A globe that comes (back) after the list was set up shows what the
    // list has chosen.
    if (givenPersonDicts_) {
        giveSelectedEventToPins(givenSelectedEventObject_);
        givePersonDictsToPins(givenPersonDicts_);
    }
}

void VirtualGlobePane_PersonSelection::subViewDidAddToContainerView()
{
    BaseFunctionPaneContainerSubViewController::subViewDidAddToContainerView();
    // Without a globe the whole wake-up runs again, now that the container can be searched for
    // one. That includes setup(), so the selection goes back to all persons. If there is still no
    // globe, the list works alone until the main view hands one over through setOpenGLView().
    if (!openGLView_) awakeFromNib();
}

void VirtualGlobePane_PersonSelection::subViewWillBeRemoved()
{
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
    if (contextObserverToken_) Platform::NotificationCenter::defaultCenter().removeObserver(contextObserverToken_);
    // The zero lets a later awakeFromNib() register again and keeps the destructor from removing
    // the same token twice.
    contextObserverToken_ = 0;
}

// May run more than once, and the token test keeps a second run from adding another observer.
// setup() must stay last, because it reloads the outline, which by then needs this object as its
// data source, and gives pins to the globe found at the top.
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
        // A double-click opens a person's edit pane and does nothing else:
        // expanding the all-persons row would list every event of the tree.
        outline->setExpandsOnDoubleClick(false);
        // Rows that fill nothing themselves stand on white, whatever the
        // desktop's colours, as the cells draw in black.
        QPalette palette = outline->palette();
        palette.setColor(QPalette::Base, Qt::white);
        outline->setPalette(palette);
        outline->header()->hide();
        outline->setTarget(this);
        outline->setDoubleAction(QStringLiteral("doubleClickedPersonSelection:"));
        outline->setDataSource(this);
    }
    setup();
}

// Without a pane the years come from the pane's class defaults and events are not filtered by
// date.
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

// Rebuilds everything and returns to the all-persons row, so a person or event selected before is
// dropped. The data source must be new before reloadData() asks for rows. settingUp_ silences
// outlineViewSelectionDidChange() meanwhile, and the pins are given once at the end instead of in
// reaction to the selection call.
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
    // Records that the globe shows all persons. Selecting an event under that row then moves the
    // globe without giving the same pins again.
    lastSelectedPersonDict_ = dataSource_.allEventObjectsDict;
    giveSelectedEventToPins(nullptr);
    givePersonDictsToPins(dataSource_.allPinPersonDicts);
}

// The choice is stored before the globe is looked up. If there is no globe or pin controller yet,
// nothing is lost, as setOpenGLView() repeats it from givenPersonDicts_.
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

// Matches by handle pointer, not by person. A handle from a person's own dictionary leads to that
// dictionary, and one from allPersonDicts leads to the all-persons dictionary, because its event
// rows hang there. A handle from before the last setup() matches nothing and gives null.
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
    // Expanding comes first, since the children of a collapsed item have no row and rowForItem()
    // could not find them.
    outline->expandItem(Platform::toVariant(dict));
    for (const auto& item : dict->eventObjects) {
        // Comparing handles instead of events matters for family events: the same marriage stands
        // twice under all persons, and only the handle tells which partner's row is meant.
        if (item->eventObject.get() != eventObject.get()) continue;
        const int row = outline->rowForItem(Platform::toVariant(item));
        if (row < 0) return;
        outline->selectRowIndexes({row}, false);
        outline->scrollRowToVisible(row);
        return;
    }
}

// Null clears the chosen event and leaves the camera where it is. An event without a coordinate
// changes nothing at all. Otherwise the pin is marked and the globe moves there, with degrees
// turned into radians: a longitude of 13.4 becomes about 0.234.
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

// Frames the pins given last, so outlineViewSelectionDidChange() must hand over the new persons
// before calling this. An unset scale in the framing means the present one is kept, and only the
// position changes.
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
    // Only a click in the single column counts. Event rows fail the cast below, and the
    // all-persons row has no personObject, so neither of them opens an edit pane.
    if (!outline || outline->clickedColumn() != 0) return;
    auto* dict = Platform::objectFromVariant<VirtualGlobePersonDict>(outline->itemAtRow(outline->clickedRow()));
    if (!dict || !dict->personObject) return;
    if (BaseObject* person = dict->personObject->managedObject(); !person || person->isDeleted()) return;
    if (auto* pane = qobject_cast<VirtualGlobePane*>(functionPane()))
        pane->personSelectionDoubleClickedPerson(dict->personObject->managedObject());
}

// Rebuilds at the first coordinate that was added, changed or removed, or the first person or
// event that was deleted, and then stops, since one setup() covers the whole notification. Other
// edits to events only have their rows measured again, which keeps the selection and the expanded
// rows as they are.
void VirtualGlobePane_PersonSelection::objectsDidChange(const Platform::Notification& notification)
{
    const QVariantMap info = notification.userInfo;
    for (const QString& key :
         {Platform::InsertedObjectsKey, Platform::DeletedObjectsKey, Platform::UpdatedObjectsKey}) {
        for (const QVariant& value : info.value(key).toList()) {
            // A moved pin, or a listed person or event gone (whose row would
            // stay, blank, and open an edit pane on a deleted person).
            const bool gone = key == Platform::DeletedObjectsKey
                && (Platform::objectFromVariant<Person>(value) || Platform::objectFromVariant<::Event>(value));
            if (gone || Platform::objectFromVariant<Coordinate>(value)) {
                setup();
                return;
            }
        }
    }
    // An edited date or description changes an event row's height.
    QSet<const BaseObject*> edited;
    for (const QVariant& value : info.value(Platform::UpdatedObjectsKey).toList())
        if (auto* event = Platform::objectFromVariant<::Event>(value)) edited.insert(event);
    if (!edited.isEmpty()) remeasureEventRows(edited);
}

// An event can have several items: one under each person it belongs to, and matching ones under
// all persons. Both sets are walked, as each item caches its own height. allPersonDicts needs no
// visit, because its items are the ones in the all-persons list.
void VirtualGlobePane_PersonSelection::remeasureEventRows(const QSet<const BaseObject*>& events)
{
    Platform::OutlineView* outline = personOutlineView_.data();
    QList<int> rows;
    const auto remeasure = [&](const QList<Platform::Ref<VirtualGlobeEventItem>>& items) {
        for (const Platform::Ref<VirtualGlobeEventItem>& item : items) {
            if (!events.contains(item->eventObject->managedObject())) continue;
            // No real column width is negative, so -1 makes outlineViewHeightOfRowByItem() measure
            // again the next time it is asked. Items under a collapsed parent have no row now, but
            // they are marked all the same and get measured when they appear.
            item->measuredWidth = -1;
            if (!outline) continue;
            if (const int row = outline->rowForItem(Platform::toVariant(item)); row >= 0) rows.append(row);
        }
    };
    if (dataSource_.allEventObjectsDict) remeasure(dataSource_.allEventObjectsDict->eventObjects);
    for (const Platform::Ref<VirtualGlobePersonDict>& dict : dataSource_.personDicts) remeasure(dict->eventObjects);
    if (outline && !rows.isEmpty()) outline->noteHeightOfRowsWithIndexesChanged(rows);
}

// ---------------------------------------------------------------- outline

int VirtualGlobePane_PersonSelection::outlineViewNumberOfChildrenOfItem(Platform::OutlineView* outlineView,
                                                                        const QVariant& item)
{
    if (outlineView != personOutlineView_) return 0;
    // An invalid or null item stands for the root. Its children are the all-persons row followed
    // by the persons, so three persons make four top-level rows.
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
        // Row 0 is taken by all persons, which shifts the persons by one: index 3 is
        // personDicts[2]. An index past the end gives an invalid value.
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
    // The item itself serves as the cell's value, so a cell gets the whole person or event and not
    // just a text.
    return column.identifier == PersonColumn ? item : QVariant();
}

QList<int> VirtualGlobePane_PersonSelection::outlineViewSelectionIndexesForProposedSelection(
    Platform::OutlineView* outlineView, const QList<int>& proposedSelectionIndexes)
{
    if (outlineView != personOutlineView_) return proposedSelectionIndexes;
    // The outline's selected rows are still the old ones at this point, and the rule needs them to
    // tell which of the proposed rows are new.
    return selectionForProposedSelection([this](int row) { return kindOfRow(row); }, outlineView->selectedRowIndexes(),
                                         proposedSelectionIndexes);
}

// Handles three cases in turn: all persons or an event below that row, a single event below a
// person, and one or more persons. lastSelectedPersonDict_ names the dictionary whose pins the
// globe has, so moving between events of the same parent skips giving the pins again.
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
            // Only the first event's parent is kept. The parent is used only when exactly one
            // event is selected, so later ones do not matter.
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
    // Several events below persons, or events mixed with persons, leave the globe as it is, and so
    // does an empty selection.
    if (!events.isEmpty() || dicts.isEmpty()) return;

    handleSingleEventSelectionForEventObject(nullptr);
    auto chosen = std::make_shared<OSMPersonDicts>();
    for (VirtualGlobePersonDict* dict : dicts) chosen->push_back(dict->pinDict());
    if (dicts.size() == 1) {
        // Going from a person's event to that person's row keeps the pins, since the dictionary is
        // the same. The camera is still framed anew below, as it may be close to the single event.
        if (lastSelectedPersonDict_.get() != dicts.first()) {
            givePersonDictsToPins(std::move(chosen));
            lastSelectedPersonDict_ = Platform::Ref<VirtualGlobePersonDict>(dicts.first());
        }
    } else {
        givePersonDictsToPins(std::move(chosen));
        // No single dictionary stands for several persons. Null makes sure that whichever row is
        // selected next gives its pins, even if that person was part of this group.
        lastSelectedPersonDict_ = nullptr;
    }
    handleMultiplePersonSelection();
}

// Person rows, including the all-persons row, are 30 points high. An event's height depends on how
// its text wraps, so it is measured for the column's width and cached with that width: a row
// measured at 250 points is reused until the column becomes, say, 280. The cache matters because
// the all-persons row can hold every listed event.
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

// The cell class follows the item's type, and it must agree with outlineViewHeightOfRowByItem(),
// which measures event rows with OSMEventCell.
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
        // Creating the outline with content as its parent makes it a Qt child, so it is deleted
        // along with the content view.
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
        // From here on OutlineContentView::resizeEvent() keeps the outline and its column at the
        // content's size. The fixed 250 by 400 above only holds until the first resize after this.
        content->outline = outline;
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("personOutlineView"), static_cast<QObject*>(outline));
    });
}
