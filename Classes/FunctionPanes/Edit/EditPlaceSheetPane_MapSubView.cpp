/*
 * Draws the places that have a coordinate as pins on a map and keeps pins, camera and lookup offer
 * in step with one selected place. A new selection, a change of the observed coordinate and the
 * end of the pane's set-up all lead to rebuildWithPreviouslySelectedPlace, which fetches the
 * places anew and reconciles the map's pins with the annotations kept by object ID. A click in a
 * pin's callout takes the long way round: it selects in the pane's list, and the choice comes back
 * through setSelectedPlace. The map type travels through the user defaults, written by the
 * pop-up's action and applied by an observer. The nib has to be registered before a controller
 * loads it, since the views and their outlets are made there.
 */
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_MapSubView.h"

#include "Classes/EditSheet/CoordinatesSelectionWidget.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/NibLoadingView.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPlaceList.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/Nib.h"
#include "Platform/UI/PopUpButton.h"

#include <QEvent>
#include <QLabel>
#include <QSet>

#include <cfloat>

namespace EditPlaceSheetPane_MapSubViewDetail {

// Without the ".nib" that nibName() returns. hasNib and registerNib must get the same spelling, or
// the guard against a second registration fails.
const QString nibBaseName = QStringLiteral("EditPlaceSheetPane_MapSubView");
// Used both when the nib makes the controls and when layoutOverlays places them; that method sets
// whole frames, so a size changed in the nib alone would be lost at the first layout.
constexpr double popUpWidth = 110;
constexpr double popUpHeight = 22;
constexpr double overlayMargin = 8;
constexpr double buttonWidth = 160;
constexpr double buttonHeight = 28;

QString text(const QString& key) { return Platform::localizedString(key, EditPlaceSheetPane::StringsTable); }

// A held reference keeps the object in memory but not in the store, so a place that was deleted or
// has left its context counts as gone.
bool isLivePlace(const Place* place) { return place && !place->isDeleted() && place->managedObjectContext(); }

Platform::CLLocationCoordinate2D locationOf(const Coordinate& coordinate)
{
    return Platform::CLLocationCoordinate2DMake(coordinate.latitude(), coordinate.longitude());
}

} // namespace EditPlaceSheetPane_MapSubViewDetail

// ---------------------------------------------------------------- annotation

void EditPlaceSheetPane_MapSubViewAnnotation::setPlace(Place* place) { place_ = Platform::Ref<Place>(place); }

// ---------------------------------------------------------------- set-up

EditPlaceSheetPane_MapSubView::EditPlaceSheetPane_MapSubView(QObject* parent)
    : BaseFunctionPaneContainerSubViewController(parent)
{
}

EditPlaceSheetPane_MapSubView::~EditPlaceSheetPane_MapSubView()
{
    // Ends the observation of the place; the settings observation ends with this object.
    setSelectedPlace(nullptr, false);
    // The lookup widget may still be open with this object as its commit target.
    if (coordinatesWidget_) coordinatesWidget_->setCommitTarget(nullptr);
    // The map view may already be gone (the pointer is then null) or serve another delegate, which
    // must stay.
    if (mapView_ && mapView_->delegate() == this) mapView_->setDelegate(nullptr);
}

void EditPlaceSheetPane_MapSubView::registerNib()
{
    using namespace EditPlaceSheetPane_MapSubViewDetail;
    if (Platform::Nib::hasNib(nibBaseName)) return;
    // The builder captures nothing: whatever belongs to one controller is reached through
    // nib.owner().
    Platform::Nib::registerNib(nibBaseName, [](Platform::NibContext& nib) {
        // Flipped, so that the overlays are placed from the top.
        auto* content = nib.make<FlippedNSView>(QRectF(0, 0, 400, 300));
        content->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);
        content->setAutoresizesSubviews(true);
        // Made before the label and the controls, because later siblings are stacked above earlier
        // ones. It resizes with the content, whereas the overlays have no resizing mask and depend
        // on layoutOverlays.
        auto* map = new Platform::MapView(content->bounds(), content);
        map->setAutoresizingMask(Platform::ViewWidthSizable | Platform::ViewHeightSizable);

        auto* message = new QLabel(content);
        message->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        message->setWordWrap(true);
        message->setText(text(QStringLiteral("_MapSubView_NoCoordinateMessage")));
        QFont bold = message->font();
        bold.setBold(true);
        message->setFont(bold);
        // The message and the lookup button start hidden; a rebuild shows them together once it
        // finds a selected place without a coordinate.
        message->hide();

        auto* lookup = new Platform::Button(QRectF(0, 0, buttonWidth, buttonHeight), content);
        lookup->setTitle(text(QStringLiteral("_MapSubView_LookupCoordinatesButton")));
        lookup->setBezelStyle(Platform::BezelStyle::Rounded);
        lookup->setTarget(nib.owner());
        // The method is named by text, so renaming lookupCoordinates means changing this string
        // too; the compiler does not notice a mismatch.
        lookup->setAction(QStringLiteral("lookupCoordinates:"));
        lookup->setHidden(true);

        auto* mapType = new Platform::PopUpButton(QRectF(0, 0, popUpWidth, popUpHeight), false, content);
        mapType->setControlSize(Platform::ControlSize::Small);
        const QStringList titles = {text(QStringLiteral("_MapSubView_MapType_Standard")),
                                    text(QStringLiteral("_MapSubView_MapType_Satellite")),
                                    text(QStringLiteral("_MapSubView_MapType_Hybrid"))};
        // The tag is the value stored in the settings and handed to the map, so the order of the
        // titles matters: Hybrid, third in the list, gets tag 2 and is stored as 2.
        for (qint64 type = 0; type < titles.size(); ++type) {
            mapType->addItemWithTitle(titles.at(type));
            mapType->lastItem()->setTag(type);
        }
        mapType->setTarget(nib.owner());
        mapType->setAction(QStringLiteral("mapTypePopUpChanged:"));

        nib.addTopLevelObject(content);
        nib.connectOutlet(nib.owner(), QStringLiteral("contentView"), content);
        nib.connectOutlet(nib.owner(), QStringLiteral("mapView"), map);
        nib.connectOutlet(nib.owner(), QStringLiteral("noCoordinateAvailableLabel"), message);
        nib.connectOutlet(nib.owner(), QStringLiteral("lookupCoordinatesButton"), lookup);
        nib.connectOutlet(nib.owner(), QStringLiteral("mapTypePopUp"), mapType);
    });
}

QVariant EditPlaceSheetPane_MapSubView::classDefaultValueForKey(const QString& key)
{
    if (key == QLatin1String("minFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(100, 200));
    if (key == QLatin1String("maxFrameSize")) return SubViewFrameSizes::stringFromSize(QSizeF(FLT_MAX, FLT_MAX));
    return BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(key);
}

void EditPlaceSheetPane_MapSubView::pathPaneContainerControllerDidFinishAddingPane()
{
    BaseFunctionPaneContainerSubViewController::pathPaneContainerControllerDidFinishAddingPane();
    // Must come before the rebuild at the end, as the map asks its delegate for the views of the
    // pins added there.
    if (mapView_) mapView_->setDelegate(this);
    if (Platform::View* content = contentView()) {
        // The overlays follow the content's size only through this filter; the direct layout call
        // covers the size it already has.
        content->installEventFilter(this);
        layoutOverlays();
    }
    // The flag is not cleared again, so a repeated call keeps the one observation instead of
    // adding a second.
    if (!observingMapType_) {
        observingMapType_ = true;
        // The initial notice applies the stored type at once.
        Platform::UserDefaults::standardUserDefaults()->addObserver(
            this, MapTypeKey, Platform::KeyValueObservingOptionInitial,
            [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) {
                applyMapType(Platform::UserDefaults::standardUserDefaults()->integerForKey(MapTypeKey));
            });
    }
    // A list that chose its place before the map was made handed it to no map.
    if (!selectedPlace_)
        if (auto* pane = dynamic_cast<EditPlaceSheetPane*>(functionPane())) setSelectedPlace(pane->selectedPlace(), false);
    // The selection above was taken without a rebuild because this one follows. There is no
    // earlier selection whose pin would need its colour changed.
    rebuildWithPreviouslySelectedPlace(nullptr);
}

void EditPlaceSheetPane_MapSubView::subViewWillBeRemoved()
{
    if (mapView_ && mapView_->delegate() == this) mapView_->setDelegate(nullptr);
    BaseFunctionPaneContainerSubViewController::subViewWillBeRemoved();
}

void EditPlaceSheetPane_MapSubView::applyMapType(qint64 mapType)
{
    if (mapView_) mapView_->setMapType(int(mapType));
    // Asks the map which type it took, so that the pop-up shows what is drawn. With no map, a
    // stored 7 matches none of the tags 0 to 2 and the pop-up falls back to standard.
    if (mapTypePopUp_ && !mapTypePopUp_->selectItemWithTag(mapView_ ? mapView_->mapType() : mapType))
        mapTypePopUp_->selectItemWithTag(Platform::MKMapTypeStandard);
}

void EditPlaceSheetPane_MapSubView::mapTypePopUpChanged(QObject*)
{
    // A negative tag means that no item is chosen, and the setting then keeps its value. Otherwise
    // only the setting is written here; its observer brings the type to the map.
    if (!mapTypePopUp_ || mapTypePopUp_->selectedTag() < 0) return;
    Platform::UserDefaults::standardUserDefaults()->setInteger(mapTypePopUp_->selectedTag(), MapTypeKey);
}

// ---------------------------------------------------------------- layout

bool EditPlaceSheetPane_MapSubView::eventFilter(QObject* watched, QEvent* event)
{
    // The event goes on to the base class in either case, so the content still handles its own
    // resize.
    if (event->type() == QEvent::Resize && watched == contentView()) layoutOverlays();
    return BaseFunctionPaneContainerSubViewController::eventFilter(watched, event);
}

void EditPlaceSheetPane_MapSubView::layoutOverlays()
{
    using namespace EditPlaceSheetPane_MapSubViewDetail;
    Platform::View* content = contentView();
    if (!content) return;
    // In a content of 400 by 300 the centre is (200, 150): the message covers x 20 to 380 and y 86
    // to 142, the button starts at (120, 150) and the pop-up at (282, 8). The message's width
    // stops at 0 when the content is narrower than its two margins of 20.
    const QRectF bounds = content->bounds();
    // The message above the centre line, the button below it.
    if (noCoordinateAvailableLabel_)
        noCoordinateAvailableLabel_->setGeometry(QRectF(bounds.left() + 20, bounds.center().y() - 64, std::max(0.0, bounds.width() - 40), 56)
                                                     .toRect());
    if (lookupCoordinatesButton_)
        lookupCoordinatesButton_->setFrame(
            QRectF(std::round(bounds.center().x() - buttonWidth / 2), std::round(bounds.center().y()), buttonWidth, buttonHeight));
    if (mapTypePopUp_)
        mapTypePopUp_->setFrame(QRectF(bounds.right() - popUpWidth - overlayMargin, bounds.top() + overlayMargin, popUpWidth, popUpHeight));
}

// ---------------------------------------------------------------- the selected place

void EditPlaceSheetPane_MapSubView::setSelectedPlace(const QVariant& place)
{
    // An empty value arrives as null and clears the selection.
    setSelectedPlace(Platform::objectFromVariant<Place>(place), true);
}

void EditPlaceSheetPane_MapSubView::setSelectedPlace(Place* place, bool rebuild)
{
    // This also ends the round trip when the list hands back a place chosen here. A caller that
    // wants a refresh for the same place has to call the rebuild itself.
    if (place == selectedPlace_.get()) return;
    // The old place stays alive until the rebuild has used it.
    const Platform::Ref<Place> previous = selectedPlace_;
    // The observers leave the old place before the member changes, so each place is released from
    // exactly the key paths it was given. The new selection must be stored before the rebuild,
    // because viewForAnnotation compares pins with selectedPlace_.
    stopObservingPlace(previous.get());
    selectedPlace_ = Platform::Ref<Place>(place);
    startObservingPlace(place);
    if (rebuild) rebuildWithPreviouslySelectedPlace(previous.get());
}

void EditPlaceSheetPane_MapSubView::startObservingPlace(Place* place)
{
    if (!place) return;
    // Options of 0 ask for no initial notice, so starting to observe does not itself cause a
    // rebuild.
    for (const QString& keyPath : coordinateKeyPaths())
        place->addObserver(this, keyPath, 0, [this](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange& change) {
            // A prior notice comes before the value changes, and a rebuild at that moment would
            // still read the old position.
            if (!change.isPrior) rebuildWithPreviouslySelectedPlace(nullptr);
        });
}

void EditPlaceSheetPane_MapSubView::stopObservingPlace(Place* place)
{
    if (!place) return;
    for (const QString& keyPath : coordinateKeyPaths()) place->removeObserver(this, keyPath);
}

QStringList EditPlaceSheetPane_MapSubView::coordinateKeyPaths()
{
    // The first path reports a coordinate set, replaced or removed, the other two an edit inside
    // the same coordinate object. Start and stop share this list so that additions and removals
    // stay paired.
    return {QStringLiteral("coordinate"), QStringLiteral("coordinate.latitude"), QStringLiteral("coordinate.longitude")};
}

// ---------------------------------------------------------------- rebuilding

EditPlaceSheetPane_MapSubViewAnnotation* EditPlaceSheetPane_MapSubView::annotationForPlace(const Place* place) const
{
    if (!place) return nullptr;
    // An unknown ID gives an empty reference and so null. The result is a bare pointer; whoever
    // takes the annotation off the map must hold it meanwhile.
    return placeObjectIDToAnnotationMap_.value(place->objectIDString()).get();
}

void EditPlaceSheetPane_MapSubView::rebuildWithPreviouslySelectedPlace(Place* previous)
{
    using namespace EditPlaceSheetPane_MapSubViewDetail;
    // A selected place that was deleted is treated as no selection, although selectedPlace_ still
    // holds it.
    Place* selected = isLivePlace(selectedPlace_.get()) ? selectedPlace_.get() : nullptr;
    const Platform::Ref<Coordinate> selectedCoordinate = selected ? selected->coordinate() : nullptr;
    const bool hasCoordinate = selectedCoordinate != nullptr;
    // There are three states. With a coordinate the map is opaque and movable; a live place
    // without one gives alpha 0.15, a locked map and the lookup; with no live selection the map is
    // faded too, but stays movable and offers no lookup.
    const bool offerLookup = selected && !hasCoordinate;

    if (mapView_) {
        mapView_->setAlphaValue(hasCoordinate ? 1.0 : FadedMapAlpha);
        mapView_->setScrollEnabled(!offerLookup);
        mapView_->setZoomEnabled(!offerLookup);
    }
    if (noCoordinateAvailableLabel_) noCoordinateAvailableLabel_->setVisible(offerLookup);
    if (lookupCoordinatesButton_) lookupCoordinatesButton_->setHidden(!offerLookup);
    // The label and the button are brought up to date even when there is no map.
    if (!mapView_) return;

    // One annotation per place with a coordinate, kept and updated in place.
    QList<Platform::MapAnnotationRef> collected;
    // Bare pointers suffice, since they are compared only within this call and setPlace below
    // gives each kept pin the very object that was fetched.
    QSet<const Place*> places;
    EditPlaceSheetPane_MapSubViewAnnotation* selectedAnnotation = nullptr;
    // Without a context nothing is collected, and the clean-up below then takes all pins off the
    // map.
    if (Platform::ManagedObjectContext* context = managedObjectContext()) {
        const Platform::FetchRequest request(QStringLiteral("Place"),
                                             Platform::Predicate::predicateWithFormat(QStringLiteral("coordinate != NULL")));
        for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(request)) {
            auto* place = dynamic_cast<Place*>(object.get());
            const Platform::Ref<Coordinate> coordinate = place ? place->coordinate() : nullptr;
            if (!coordinate) continue;
            const QString key = place->objectIDString();
            EditPlaceSheetPane_MapSubViewAnnotationRef annotation = placeObjectIDToAnnotationMap_.value(key);
            if (!annotation) {
                annotation = Platform::make<EditPlaceSheetPane_MapSubViewAnnotation>();
                placeObjectIDToAnnotationMap_.insert(key, annotation);
            }
            // Title and position are refreshed on each rebuild. The name is not observed, so a
            // renamed place shows its new title at the next rebuild.
            annotation->setTitle(place->locationString());
            annotation->setCoordinate(locationOf(*coordinate));
            annotation->setPlace(place);
            collected.append(Platform::MapAnnotationRef(annotation.get()));
            places.insert(place);
            if (place == selected) selectedAnnotation = annotation.get();
        }
    }

    // Pins of places that lost their coordinate (or went) leave the map.
    const QList<Platform::MapAnnotationRef> onMap = mapView_->annotations();
    // If the map shows A and B and the fetch yields B and C, A is removed, B stays untouched and C
    // is added.
    QSet<const Platform::MapAnnotation*> wasOnMap;
    for (const Platform::MapAnnotationRef& annotation : onMap) {
        wasOnMap.insert(annotation.get());
        auto* pin = dynamic_cast<EditPlaceSheetPane_MapSubViewAnnotation*>(annotation.get());
        // An annotation of another class fails this test as well and is removed.
        if (pin && places.contains(pin->place())) continue;
        mapView_->removeAnnotation(annotation.get());
        if (pin) {
            // Searches by annotation rather than by key, and stops right after the erase because
            // the iterator is then no longer valid. The list onMap still holds the pin, so it
            // outlives its removal from both map and hash.
            for (auto it = placeObjectIDToAnnotationMap_.begin(); it != placeObjectIDToAnnotationMap_.end(); ++it)
                if (it.value().get() == pin) {
                    placeObjectIDToAnnotationMap_.erase(it);
                    break;
                }
        }
    }
    QList<Platform::MapAnnotationRef> added;
    for (const Platform::MapAnnotationRef& annotation : std::as_const(collected))
        if (!wasOnMap.contains(annotation.get())) added.append(annotation);
    if (!added.isEmpty()) mapView_->addAnnotations(added);

    // The map asks for new pin views, in the colours of the new selection.
    for (Place* place : {selected, previous}) {
        // A pin's colour is fixed when its view is made, so it changes only by removing and adding
        // the annotation. A null place, or one without a coordinate, has no annotation and is
        // skipped.
        EditPlaceSheetPane_MapSubViewAnnotation* annotation = annotationForPlace(place);
        if (!annotation) continue;
        // Keeps the annotation alive between its removal and its return.
        const Platform::MapAnnotationRef held(annotation);
        mapView_->removeAnnotation(annotation);
        mapView_->addAnnotation(annotation);
    }

    if (selectedAnnotation) {
        // Starts from the current camera so that only centre and altitude change and its other
        // settings survive.
        Platform::MapCamera camera = mapView_->camera();
        camera.centerCoordinate = selectedAnnotation->coordinate();
        camera.altitude = CameraAltitude;
        // The first move to a place jumps, later ones are animated.
        mapView_->setCamera(camera, !isInitialRebuild_);
    }
    // Rebuilds without a selected coordinate leave the flag set, so the first place that can be
    // shown still appears without a flight across the map.
    if (hasCoordinate) isInitialRebuild_ = false;
}

// ---------------------------------------------------------------- pins

Platform::MapAnnotationViewRef EditPlaceSheetPane_MapSubView::viewForAnnotation(Platform::MapView*, Platform::MapAnnotation* annotation)
{
    // A new view is made for each request, which is what lets a pin that was added again take its
    // new colour.
    auto view = Platform::make<Platform::MapPinAnnotationView>(annotation, PinReuseIdentifier);
    view->setCanShowCallout(true);
    const auto* pin = dynamic_cast<const EditPlaceSheetPane_MapSubViewAnnotation*>(annotation);
    const bool isSelected = pin && pin->place() && pin->place() == selectedPlace_.get();
    view->setPinColor(isSelected ? Platform::MKPinAnnotationColorPurple : Platform::MKPinAnnotationColorRed);
    // The closure lives in the pin's view, which can outlast this controller; the guarded pointer
    // turns a late click into nothing.
    QPointer<EditPlaceSheetPane_MapSubView> self(this);
    view->setRightCalloutAccessory([self] {
        if (self) self->calloutButtonClicked();
    });
    return Platform::MapAnnotationViewRef(view.get());
}

void EditPlaceSheetPane_MapSubView::calloutButtonClicked(QObject*)
{
    if (!mapView_) return;
    // The accessory passes no annotation along, so the clicked pin is found through the map's
    // selection.
    const QList<Platform::MapAnnotationRef> selection = mapView_->selectedAnnotations();
    if (selection.isEmpty()) return;
    const auto* pin = dynamic_cast<const EditPlaceSheetPane_MapSubViewAnnotation*>(selection.last().get());
    Place* place = pin ? pin->place() : nullptr;
    // The place may have been deleted since the last rebuild while its pin was still on the map.
    if (!EditPlaceSheetPane_MapSubViewDetail::isLivePlace(place)) return;
    // The list's selection runs the pane's, which hands the place back here.
    auto* pane = dynamic_cast<EditPlaceSheetPane*>(functionPane());
    // Selecting directly here would recolour the pin but leave the list on its old row.
    if (SharedSubView_SectionedPlaceList* list = pane ? pane->placeList() : nullptr) list->setSelectedPlace(place);
}

// ---------------------------------------------------------------- coordinate lookup

void EditPlaceSheetPane_MapSubView::lookupCoordinates(QObject* sender)
{
    BaseFloatingWidget::closeCurrentTopmostWidget();
    Place* place = selectedPlace_.get();
    if (!EditPlaceSheetPane_MapSubViewDetail::isLivePlace(place)) return;
    // The answer comes later through the commit action, and by then another place may be selected.
    coordinateLookupPlace_ = Platform::ManagedObjectRef(place);
    auto* widget = new CoordinatesSelectionWidget(place->place(), place->country(), place->state(), place->county(), managedObjectContext());
    widget->setCommitTarget(this);
    widget->setCommitAction(QStringLiteral("findMissingCoordinatesForCurrentPlaceButtonWidgetDidCommit:"));
    coordinatesWidget_ = widget;
    // The widget needs a view to attach to: the sender if it is one, else the lookup button, else
    // the whole content.
    Platform::View* anchor = qobject_cast<Platform::View*>(sender);
    if (!anchor) anchor = lookupCoordinatesButton_.data();
    if (!anchor) anchor = contentView();
    if (anchor) widget->showAttachedToView(anchor, QSizeF(0, 0), Platform::RectEdge::MinY);
    // Gives up the reference held since new; coordinatesWidget_ only watches the widget and turns
    // null when it is destroyed.
    widget->release();
}

void EditPlaceSheetPane_MapSubView::findMissingCoordinatesForCurrentPlaceButtonWidgetDidCommit(QObject* sender)
{
    // A sender of another class gives null: nothing is stored, yet the remembered place is still
    // forgotten. No rebuild is called here, as the observers of a selected place start one when
    // its coordinate changes; for a place no longer selected, the pin appears at the next rebuild.
    auto* lookup = qobject_cast<CoordinatesSelectionWidget*>(sender);
    // The place the lookup searched for, even when the selection moved on since.
    auto* place = dynamic_cast<Place*>(coordinateLookupPlace_.get());
    coordinateLookupPlace_ = Platform::ManagedObjectRef();
    // Only a lookup without a chosen result stores nothing: 0 is a real
    // latitude (the equator) and longitude (the prime meridian).
    if (lookup) lookup->storeSelectedResultInPlace(place);
}

#include "moc_EditPlaceSheetPane_MapSubView.cpp"
