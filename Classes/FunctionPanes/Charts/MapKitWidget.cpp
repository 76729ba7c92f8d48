/*
 * Turns a mixed list of model objects into pins on a map. The nib's builder makes the map and help
 * label; once they are loaded, nibDidLoad() makes the widget the map's delegate and has the pins
 * built. Building first groups events by place ID, then resolves each place in the widget's
 * context, and adds pictures separately from their stored position. The map later asks the widget
 * for each pin's view, and the button in a pin's callout leads through the map's selection to the
 * widget's delegate.
 */
#include "Classes/FunctionPanes/Charts/MapKitWidget.h"

#include "OrvantaCore/Model/ContextAdditions.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Nib.h"

#include <QHash>
#include <QLabel>

#include <algorithm>

namespace MapKitWidgetDetail {

// The nib is registered under this bare name, while nibName() answers with the ".nib" suffix; keep
// the two in step.
const QString nibBaseName = QStringLiteral("MapKitWidget");

// The events' places that have a coordinate get the events, in order.
void appendEvents(const QList<EventRef>& events, QList<MapKitWidget::PlaceEvents>& groups, QHash<QString, qsizetype>& index)
{
    for (const EventRef& event : events) {
        if (!event) continue;
        const Platform::Ref<Place> place = event->assignedPlace();
        if (!place || !place->hasCoordinate()) continue;
        // Keyed by object ID rather than by pointer, so events that reach the same place through
        // different objects share one group.
        const QString key = place->objectIDString();
        auto found = index.constFind(key);
        if (found == index.constEnd()) {
            // The hash stores positions in the list, which stay valid when the list grows and
            // leave the order to the list. Events at places A, B, A give group 0 with the first
            // and third event and group 1 with the second.
            found = index.insert(key, groups.size());
            groups.append({key, {}});
        }
        groups[*found].events.append(event);
    }
}

// A person's own events: every member of its "events".
QList<EventRef> ownEvents(const Platform::ManagedObject* object)
{
    QList<EventRef> events;
    // Members that are not events are passed over by the cast.
    for (const Platform::ManagedObjectRef& member : object->objectsForKey(QStringLiteral("events")))
        if (auto* event = dynamic_cast<Event*>(member.get())) events.append(EventRef(event));
    return events;
}

// The class object callers in other libraries reach the widget through.
class MapKitWidgetClassObject : public Platform::QObjectClass<MapKitWidget, MapKitWidgetClass> {
public:
    using Platform::QObjectClass<MapKitWidget, MapKitWidgetClass>::QObjectClass;
    bool isMapKitWidgetAvailable() const override { return MapKitWidget::isMapKitWidgetAvailable(); }
    BaseFloatingWidget* createWithObjectsForPlaces(const QList<Platform::ManagedObjectRef>& objectsForPlaces,
                                                  Platform::ManagedObjectContext* context,
                                                  MapKitWidgetDelegate* delegate) const override
    {
        // No parent is passed, so no QObject parent will delete the widget.
        return new MapKitWidget(objectsForPlaces, context, delegate);
    }
};

} // namespace MapKitWidgetDetail

// ---------------------------------------------------------------- annotation

void MapKitWidgetPointAnnotation::setPlace(Place* place) { place_ = Platform::Ref<Place>(place); }

// ---------------------------------------------------------------- set-up

MapKitWidget::MapKitWidget(const QList<Platform::ManagedObjectRef>& objectsForPlaces, Platform::ManagedObjectContext* context,
                           MapKitWidgetDelegate* delegate, QObject* parent)
    : BaseFloatingWidget(parent)
    , objectsForPlaces_(objectsForPlaces)
    , context_(context)
{
    // Done here as well as at class registration, so that a widget constructed directly also finds
    // its nib.
    registerNib();
    setMapKitWidgetDelegate(delegate);
    setContentViewSpacing(0);
}

MapKitWidget::MapKitWidget(QObject* parent)
    : MapKitWidget({}, nullptr, nullptr, parent)
{
}

MapKitWidget::~MapKitWidget()
{
    // The map is only watched through a QPointer and may outlive the widget, so it must not keep a
    // pointer to it. A delegate someone else has set since is left alone.
    if (mapView_ && mapView_->delegate() == this) mapView_->setDelegate(nullptr);
}

void MapKitWidget::registerNib()
{
    // Reached from every construction and from class registration; only the first call registers
    // the builder.
    if (Platform::Nib::hasNib(MapKitWidgetDetail::nibBaseName)) return;
    Platform::Nib::registerNib(MapKitWidgetDetail::nibBaseName, [](Platform::NibContext& nib) {
        auto* content = nib.make<Platform::View>(QRectF(0, 0, 480, 360));
        content->setAutoresizesSubviews(true);
        auto* map = new Platform::MapView(content->bounds(), content);
        map->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        // Over the dimmed map when there is nothing to pin.
        auto* help = new QLabel(content);
        // Centred in the 480 by 360 content: (480 - 400) / 2 = 40 and (360 - 120) / 2 = 120.
        help->setGeometry(QRect(40, 120, 400, 120));
        help->setAlignment(Qt::AlignCenter);
        help->setWordWrap(true);
        help->setText(Platform::localizedString(QStringLiteral("_MapKitWidget_NoDataHelp"), MapKitWidget::StringsTable));
        help->hide();
        nib.addTopLevelObject(content);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("mapView"), map);
        nib.connectOutlet(nib.owner(), QStringLiteral("noDataHelpLabel"), help);
    });
}

MapKitWidgetDelegate* MapKitWidget::mapKitWidgetDelegate() const
{
    // delegateObject_ is null both for a destroyed QObject and for a delegate that never was one;
    // the flag tells them apart, and only the first counts as gone.
    if (delegateIsQObject_ && !delegateObject_) return nullptr;
    return delegate_;
}

void MapKitWidget::setMapKitWidgetDelegate(MapKitWidgetDelegate* delegate)
{
    delegate_ = delegate;
    // A cross-cast from the interface to the object behind it. A null delegate gives null here
    // too, which clears the flag left by an earlier delegate.
    auto* object = dynamic_cast<QObject*>(delegate);
    delegateIsQObject_ = object != nullptr;
    delegateObject_ = object;
}

void MapKitWidget::nibDidLoad()
{
    BaseFloatingWidget::nibDidLoad();
    if (mapView_) {
        // Set before the pins are added below, so that the map can ask this widget for their
        // views.
        mapView_->setDelegate(this);
        mapView_->setShowsBuildings(false);
        mapView_->setShowsPointsOfInterest(false);
        mapView_->setMapType(int(Platform::UserDefaults::standardUserDefaults()->integerForKey(MapTypeKey)));
    }
    rebuildAnnotations();
}

void MapKitWidget::widgetWillClose()
{
    BaseFloatingWidget::widgetWillClose();
    // Detached on closing already, since the widget object may live on for a while; the destructor
    // repeats the test for a widget that was never closed.
    if (mapView_ && mapView_->delegate() == this) mapView_->setDelegate(nullptr);
}

// ---------------------------------------------------------------- grouping

QList<MapKitWidget::PlaceEvents> MapKitWidget::generatePlaceObjectIDsToObjectsDictionary() const
{
    using namespace MapKitWidgetDetail;
    QList<PlaceEvents> groups;
    QHash<QString, qsizetype> index;
    for (const Platform::ManagedObjectRef& object : objectsForPlaces_) {
        if (auto* person = dynamic_cast<Person*>(object.get())) {
            // Only places are merged, not events: an event reached through two of the given
            // objects is listed twice at its place.
            appendEvents(ownEvents(person) + PersonDates::allFamilyEvents(person), groups, index);
        } else if (auto* family = dynamic_cast<Family*>(object.get())) {
            QList<EventRef> events;
            for (const Platform::ManagedObjectRef& member : family->allPersonsInFamily())
                if (member) events += ownEvents(member.get());
            // The family's own events follow those of all its members, and the callout lists them
            // in that order.
            events += FamilyDates::events(family);
            appendEvents(events, groups, index);
        } else if (auto* place = dynamic_cast<Place*>(object.get())) {
            // A place by itself adds its pin but no events.
            if (!place->hasCoordinate()) continue;
            const QString key = place->objectIDString();
            // A place already met keeps its group and its events. If the place comes first, later
            // events there join the empty group made here.
            if (!index.contains(key)) {
                index.insert(key, groups.size());
                groups.append({key, {}});
            }
        } else if (auto* event = dynamic_cast<Event*>(object.get())) {
            appendEvents({EventRef(event)}, groups, index);
        }
    }
    return groups;
}

// Dates and types "1901", "Birth" and then an empty date with "Death" give "1901 - Birth, Death".
// The events must not be null; appendEvents() has already dropped such entries.
QString MapKitWidget::subtitleForEvents(const QList<EventRef>& events)
{
    QString subtitle;
    for (const EventRef& event : events) {
        if (!subtitle.isEmpty()) subtitle += QLatin1String(", ");
        const QString date = event->date();
        if (!date.isEmpty()) subtitle += date;
        const QString type = event->localizedEventTypeString();
        if (!type.isEmpty()) {
            if (!date.isEmpty()) subtitle += QLatin1String(" - ");
            subtitle += type;
        }
    }
    return subtitle;
}

// ---------------------------------------------------------------- pins

void MapKitWidget::rebuildAnnotations()
{
    // Before the nib has loaded there is no map, and the call does nothing.
    if (!mapView_) return;
    mapView_->removeAnnotations(mapView_->annotations());

    QList<Platform::MapAnnotationRef> pins;
    // Only places need the context. Without one, as in an empty widget or after the context is
    // destroyed, pictures can still be pinned.
    if (context_) {
        for (const PlaceEvents& group : generatePlaceObjectIDsToObjectsDictionary()) {
            // The groups carry only IDs, so the place is fetched afresh from the widget's own
            // context. One that is not found there, or has no coordinate there, gets no pin.
            auto* place = dynamic_cast<Place*>(ContextAdditions::objectForID(*context_, group.placeObjectIDString).get());
            const Platform::Ref<Coordinate> coordinate = place ? place->coordinate() : nullptr;
            if (!coordinate) continue;
            auto pin = Platform::make<MapKitWidgetPointAnnotation>();
            bool hasPersonEvents = false;
            bool hasFamilyEvents = false;
            for (const EventRef& event : group.events) {
                // Tested for the person kind first; each event counts for one kind.
                if (dynamic_cast<PersonEvent*>(event.get()))
                    hasPersonEvents = true;
                else if (dynamic_cast<FamilyEvent*>(event.get()))
                    hasFamilyEvents = true;
            }
            pin->setTitle(place->locationString());
            pin->setSubtitle(subtitleForEvents(group.events));
            pin->setCoordinate(Platform::CLLocationCoordinate2DMake(coordinate->latitude(), coordinate->longitude()));
            pin->setPlace(place);
            pin->setHasPersonEvents(hasPersonEvents);
            pin->setHasFamilyEvents(hasFamilyEvents);
            pins.append(Platform::MapAnnotationRef(pin.get()));
        }
    }
    for (const Platform::ManagedObjectRef& object : objectsForPlaces_) {
        auto* picture = dynamic_cast<MediaPicture*>(object.get());
        // This pin gets no place and neither event flag, so it is drawn green and its callout
        // button does nothing.
        if (!picture || !picture->hasCoordinateFromExif()) continue;
        auto pin = Platform::make<MapKitWidgetPointAnnotation>();
        pin->setTitle(picture->title());
        pin->setCoordinate(Platform::CLLocationCoordinate2DMake(picture->latitudeFromExifData(), picture->longitudeFromExifData()));
        pins.append(Platform::MapAnnotationRef(pin.get()));
    }

    mapView_->addAnnotations(pins);
    // Fitting comes before the camera is read below, because the correction starts from the
    // altitude the fit has chosen.
    mapView_->showAnnotations(mapView_->annotations(), false);
    // A single pin is not shown at street level. Pins on one spot are
    // centred here: the map keeps its zoom for them, which may be the
    // whole world.
    QList<Platform::CLLocationCoordinate2D> coordinates;
    for (const Platform::MapAnnotationRef& annotation : mapView_->annotations()) coordinates.append(annotation->coordinate());
    // The test for an empty list is needed: all_of() is true for no elements, and first() must not
    // be called on an empty list.
    const bool oneSpot = !coordinates.isEmpty() && std::all_of(coordinates.cbegin(), coordinates.cend(), [&](const auto& c) {
        return c == coordinates.first();
    });
    Platform::MapCamera camera = mapView_->camera();
    if (oneSpot) camera.centerCoordinate = coordinates.first();
    if (oneSpot || camera.altitude < MinimumCameraAltitude) {
        // Pins on one spot drop the fitted altitude and get exactly 200,000. For spread pins a fit
        // at 50,000 is raised to 200,000 with its centre kept, while one at 3,000,000 never gets
        // here.
        camera.altitude = std::max(oneSpot ? 0.0 : camera.altitude, MinimumCameraAltitude);
        mapView_->setCamera(camera, false);
    }

    const bool hasPins = !mapView_->annotations().isEmpty();
    if (noDataHelpLabel_) {
        noDataHelpLabel_->setVisible(!hasPins);
        // The label and the map are siblings, so the label has to be brought to the front to be
        // seen.
        if (!hasPins) noDataHelpLabel_->raise();
    }
    // Dimming, scrolling and zooming are set in both cases, so a rebuild that finds pins undoes
    // the state left by an empty one.
    mapView_->setAlphaValue(hasPins ? 1.0 : EmptyMapAlpha);
    mapView_->setScrollEnabled(hasPins);
    mapView_->setZoomEnabled(hasPins);
}

Platform::MapAnnotationViewRef MapKitWidget::viewForAnnotation(Platform::MapView*, Platform::MapAnnotation* annotation)
{
    auto view = Platform::make<Platform::MapPinAnnotationView>(annotation, PinReuseIdentifier);
    view->setCanShowCallout(true);
    const auto* pin = dynamic_cast<const MapKitWidgetPointAnnotation*>(annotation);
    // An annotation of another class leaves pin null; both flags are then false and the view comes
    // out green.
    const bool person = pin && pin->hasPersonEvents();
    const bool family = pin && pin->hasFamilyEvents();
    if (person && !family)
        view->setPinColor(Platform::MKPinAnnotationColorRed);
    else if (family && !person)
        view->setPinColor(Platform::MKPinAnnotationColorPurple);
    else
        view->setPinColor(Platform::MKPinAnnotationColorGreen);
    // The callback is kept by the pin's view, which may outlast the widget; the guarded pointer
    // turns a late click into nothing.
    QPointer<MapKitWidget> self(this);
    view->setRightCalloutAccessory([self] {
        if (self) self->calloutButtonClicked();
    });
    return Platform::MapAnnotationViewRef(view.get());
}

void MapKitWidget::calloutButtonClicked(QObject*)
{
    if (!mapView_) return;
    // The callback does not say which pin it belongs to, so the pin is taken from the map's
    // selection at the time of the click.
    const QList<Platform::MapAnnotationRef> selection = mapView_->selectedAnnotations();
    if (selection.isEmpty()) return;
    const auto* pin = dynamic_cast<const MapKitWidgetPointAnnotation*>(selection.last().get());
    // A picture's pin stands for no place.
    Place* place = pin ? pin->place() : nullptr;
    if (!place) return;
    // Asked through the getter, not the field, so that a QObject delegate destroyed in the
    // meantime is not called.
    if (MapKitWidgetDelegate* delegate = mapKitWidgetDelegate()) delegate->mapKitWidget(this, place);
}

// ---------------------------------------------------------------- registration

void registerMapKitWidgetClass()
{
    Platform::ClassRegistry::shared().registerClass<MapKitWidgetDetail::MapKitWidgetClassObject>(
        MapKitWidget::ClassName, QStringLiteral("BaseFloatingWidget"));
    MapKitWidget::registerNib();
}

#include "moc_MapKitWidget.cpp"
