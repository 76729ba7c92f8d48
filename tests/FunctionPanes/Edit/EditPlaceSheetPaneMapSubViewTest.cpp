#include "Application/TreeDocumentFixture.h"
#include "FunctionPanes/Edit/RecordListSheetPaneTestSupport.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/EditSheet/CoordinatesSelectionWidget.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane.h"
#include "Classes/FunctionPanes/Edit/EditPlaceSheetPane_MapSubView.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Menu.h"
#include "Platform/UI/PopUpButton.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>

namespace EditPlaceSheetPaneMapSubViewTestFile {

namespace Support = RecordListSheetPaneTestSupport;

using Platform::CLLocationCoordinate2D;
using Platform::ClassRegistry;
using Platform::FetchRequest;
using Platform::ManagedObjectContext;
using Platform::MapAnnotationRef;
using Platform::MapPinAnnotationView;
using Platform::Ref;
using Platform::UserDefaults;

// A place of the test trees; without a coordinate when hasCoordinate is false.
struct PlaceSpec {
    QString name;
    bool hasCoordinate = false;
    double latitude = 0, longitude = 0;
};

class EditPlaceSheetPaneMapSubViewTest : public TreeDocumentFixture {
protected:
    using MapSubView = EditPlaceSheetPane_MapSubView;
    using Annotation = EditPlaceSheetPane_MapSubViewAnnotation;
    template <class T>
    using Ref = Platform::Ref<T>;
    using PlaceSpec = EditPlaceSheetPaneMapSubViewTestFile::PlaceSpec;
    using UserDefaults = Platform::UserDefaults;
    using MapPinAnnotationView = Platform::MapPinAnnotationView;

    void registerPanes(ClassRegistry&) override
    {
        registerAllClasses();
        registerClassesToolsClasses();
        registerClassesEditClasses();
    }
    void SetUp() override
    {
        TreeDocumentFixture::SetUp();
        controller->awakeFromNib();
        UserDefaults::standardUserDefaults()->removeObjectForKey(MapSubView::MapTypeKey);
        UserDefaults::standardUserDefaults()->removeObjectForKey(CoordinatesSelectionWidget::shouldAlsoAssignPlaceNameComponentsKey);
        Testing::answerer().setUnexpectedHandler([](const QString& what) { ADD_FAILURE() << what.toStdString(); });
    }
    void TearDown() override
    {
        held.clear();
        BaseFloatingWidget::closeCurrentTopmostWidget();
        Testing::advance(0.5);
        TreeDocumentFixture::TearDown();
    }

    // A tree with these places, saved, with nothing to undo.
    MyDocument* openTreeWithPlaces(const QString& name, const QList<PlaceSpec>& places)
    {
        MyDocument* document = openTree(name);
        if (!document) return nullptr;
        ManagedObjectContext* context = document->managedObjectContext();
        for (const PlaceSpec& spec : places) {
            auto* place = dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get());
            place->setPlace(spec.name);
            if (spec.hasCoordinate) {
                EXPECT_TRUE(place->createCoordinate()->setLatitude(spec.latitude));
                EXPECT_TRUE(place->coordinate()->setLongitude(spec.longitude));
            }
        }
        context->processPendingChanges();
        EXPECT_TRUE(context->save());
        if (document->undoManager()) document->undoManager()->removeAllActions();
        return document;
    }

    // Lund and Malmö with coordinates, Ystad without; a place on the equator
    // and one on the prime meridian.
    MyDocument* openScania(const QString& name)
    {
        return openTreeWithPlaces(name, {{"Lund", true, 55.7047, 13.191},
                                         {"Malmö", true, 55.605, 13.0038},
                                         {"Ystad"},
                                         {"Equator", true, 0, 32.58},
                                         {"Greenwich", true, 51.4769, 0}});
    }

    static EditPlaceSheetPane* openPane(MyDocument* document)
    {
        return Support::openPaneFromFunctionsList<EditPlaceSheetPane>(document, QStringLiteral("EditPlaceSheet"));
    }

    static MapSubView* mapOf(EditPlaceSheetPane* pane) { return qobject_cast<MapSubView*>(pane->mapView()); }

    // Scania's tree with the place pane and its map open; a fatal failure
    // when the tree, the pane or the map is missing.
    void openScaniaMap(const QString& name, MyDocument*& document, EditPlaceSheetPane*& pane, MapSubView*& map)
    {
        document = openScania(name);
        ASSERT_TRUE(document);
        pane = openPane(document);
        ASSERT_TRUE(pane);
        map = mapOf(pane);
        ASSERT_TRUE(map);
    }

    Place* placeNamed(MyDocument* document, const QString& name)
    {
        Place* place = Support::firstRecord<Place>(document, QStringLiteral("Place"), [&](Place* p) { return p->place() == name; });
        if (place) held.append(Ref<Place>(place));
        return place;
    }

    static void select(EditPlaceSheetPane* pane, Place* place)
    {
        pane->placeList()->setSelectedPlace(place);
        Testing::advance(0.5);
    }

    // The places whose pins are on the map, by name.
    static QStringList pinnedNames(MapSubView* map)
    {
        QStringList names;
        for (const MapAnnotationRef& annotation : map->mapView()->annotations())
            if (auto* pin = dynamic_cast<Annotation*>(annotation.get())) names.append(pin->place()->place());
        names.sort();
        return names;
    }

    static MapPinAnnotationView* pinViewOf(MapSubView* map, Place* place)
    {
        Annotation* annotation = map->annotationForPlace(place);
        return annotation ? dynamic_cast<MapPinAnnotationView*>(map->mapView()->viewForAnnotation(annotation)) : nullptr;
    }

    // The pin colour the map shows for the place; -1 without a pin.
    static int pinColourOf(MapSubView* map, Place* place)
    {
        MapPinAnnotationView* view = pinViewOf(map, place);
        return view ? int(view->pinColor()) : -1;
    }

    static qsizetype coordinateCount(MyDocument* document)
    {
        return document->managedObjectContext()->executeFetchRequest(FetchRequest(QStringLiteral("Coordinate"))).size();
    }

    static bool isNear(const CLLocationCoordinate2D& a, double latitude, double longitude)
    {
        return std::abs(a.latitude - latitude) < 1e-6 && std::abs(a.longitude - longitude) < 1e-6;
    }

    // The geocoder of the lookup searches the tree and a local gazetteer; the
    // tests wait for that search to end and then hand in results of their own.
    static bool waitForLookup(CoordinatesSelectionWidget* widget)
    {
        QElapsedTimer clock;
        clock.start();
        while (widget->isSearching() && clock.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            Platform::RunLoop::main().flushEndOfPass();
        }
        return !widget->isSearching();
    }

    static QVariantMap lookupResult(const QString& place, double latitude, double longitude)
    {
        return {{QStringLiteral("place"), place}, {QStringLiteral("latitude"), latitude}, {QStringLiteral("longitude"), longitude}};
    }

    QList<Ref<Place>> held;
};

} // namespace EditPlaceSheetPaneMapSubViewTestFile

using EditPlaceSheetPaneMapSubViewTestFile::EditPlaceSheetPaneMapSubViewTest;

TEST_F(EditPlaceSheetPaneMapSubViewTest, TheClassIsRegisteredAsAvailableWithItsDefaults)
{
    EXPECT_TRUE(EditPlaceSheetPane::isMapSubViewAvailable());
    EXPECT_TRUE(EditPlaceSheetPane::classDefaultValueForKey(QStringLiteral("openFunctionPaneNames"))
                    .toStringList()
                    .contains(MapSubView::SubViewName));
    EXPECT_EQ(MapSubView::classDefaultValueForKey(QStringLiteral("minFrameSize")).toString(), QStringLiteral("{100, 200}"));
    EXPECT_EQ(MapSubView::classDefaultValueForKey(QStringLiteral("maxFrameSize")),
              BaseFunctionPaneContainerSubViewController::classDefaultValueForKey(QStringLiteral("maxFrameSize")))
        << "the largest float both ways";

    MyDocument* document = nullptr;
    EditPlaceSheetPane* pane = nullptr;
    MapSubView* map = nullptr;
    ASSERT_NO_FATAL_FAILURE(openScaniaMap(QStringLiteral("Registered"), document, pane, map));
    ASSERT_TRUE(map->mapView());
    EXPECT_EQ(map->mapView()->delegate(), map);
    EXPECT_FALSE(map->showHeaderTab());
    EXPECT_EQ(map->backgroundMode(), 0);
}

// One annotation per place with a coordinate, updated in place: a rebuild
// adds the pins of places that gained a coordinate, removes those of places
// that lost theirs, moves a moved one (the same annotation), and leaves every
// other pin alone; the selected pin is purple, the others red.
TEST_F(EditPlaceSheetPaneMapSubViewTest, PinsAreDiffedAndTheSelectedOneIsPurple)
{
    MyDocument* document = nullptr;
    EditPlaceSheetPane* pane = nullptr;
    MapSubView* map = nullptr;
    ASSERT_NO_FATAL_FAILURE(openScaniaMap(QStringLiteral("Diff"), document, pane, map));
    Place* lund = placeNamed(document, QStringLiteral("Lund"));
    Place* malmo = placeNamed(document, QStringLiteral("Malmö"));
    Place* ystad = placeNamed(document, QStringLiteral("Ystad"));
    Place* equator = placeNamed(document, QStringLiteral("Equator"));
    Place* greenwich = placeNamed(document, QStringLiteral("Greenwich"));

    select(pane, lund);
    ASSERT_EQ(map->selectedPlace(), lund);
    // A latitude or a longitude of 0 is a real position with its pin.
    EXPECT_EQ(pinnedNames(map), (QStringList{"Equator", "Greenwich", "Lund", "Malmö"}));
    ASSERT_TRUE(map->annotationForPlace(equator) && map->annotationForPlace(greenwich));
    EXPECT_TRUE(isNear(map->annotationForPlace(equator)->coordinate(), 0, 32.58));
    EXPECT_TRUE(isNear(map->annotationForPlace(greenwich)->coordinate(), 51.4769, 0));
    EXPECT_EQ(map->annotationForPlace(lund)->title(), lund->locationString());
    EXPECT_EQ(pinColourOf(map, lund), Platform::MKPinAnnotationColorPurple);
    for (Place* other : {malmo, equator, greenwich}) EXPECT_EQ(pinColourOf(map, other), Platform::MKPinAnnotationColorRed);
    EXPECT_EQ(map->annotationForPlace(ystad), nullptr);

    Annotation* lundPin = map->annotationForPlace(lund);
    Annotation* malmoPin = map->annotationForPlace(malmo);
    MapPinAnnotationView* equatorView = pinViewOf(map, equator);

    // Another selection: the old pin turns red, the new one purple; the same
    // annotations, the uninvolved pin's view untouched.
    select(pane, malmo);
    EXPECT_EQ(map->annotationForPlace(lund), lundPin);
    EXPECT_EQ(map->annotationForPlace(malmo), malmoPin);
    EXPECT_EQ(pinColourOf(map, lund), Platform::MKPinAnnotationColorRed);
    EXPECT_EQ(pinColourOf(map, malmo), Platform::MKPinAnnotationColorPurple);
    EXPECT_EQ(pinViewOf(map, equator), equatorView) << "a pin nothing happened to is not added again";

    // Changes of places other than the selected one show at the next rebuild:
    // Ystad gains a coordinate, Greenwich loses its own, Lund moves.
    ASSERT_TRUE(ystad->createCoordinate()->setLatitude(55.4295));
    ASSERT_TRUE(ystad->coordinate()->setLongitude(13.82));
    greenwich->removeCoordinate();
    ASSERT_TRUE(lund->coordinate()->setLatitude(56.0));
    Testing::advance(0.1);
    EXPECT_EQ(pinnedNames(map), (QStringList{"Equator", "Greenwich", "Lund", "Malmö"})) << "not before the next rebuild";

    select(pane, equator);
    EXPECT_EQ(pinnedNames(map), (QStringList{"Equator", "Lund", "Malmö", "Ystad"}));
    EXPECT_EQ(map->annotationForPlace(greenwich), nullptr);
    EXPECT_EQ(map->annotationCount(), 4);
    EXPECT_EQ(map->annotationForPlace(lund), lundPin) << "a moved place keeps its annotation";
    EXPECT_TRUE(isNear(lundPin->coordinate(), 56.0, 13.191));
    EXPECT_EQ(pinColourOf(map, equator), Platform::MKPinAnnotationColorPurple);
    EXPECT_EQ(pinColourOf(map, malmo), Platform::MKPinAnnotationColorRed);
    EXPECT_EQ(pinColourOf(map, ystad), Platform::MKPinAnnotationColorRed);
}

// What the map shows for the selection: a place with a coordinate (full map),
// one without (faded, the message and the lookup button, frozen, the other
// pins still there) and none at all (faded, nothing offered, free to move).
TEST_F(EditPlaceSheetPaneMapSubViewTest, APlaceWithoutCoordinateFadesTheMapAndOffersTheLookup)
{
    MyDocument* document = nullptr;
    EditPlaceSheetPane* pane = nullptr;
    MapSubView* map = nullptr;
    ASSERT_NO_FATAL_FAILURE(openScaniaMap(QStringLiteral("Faded"), document, pane, map));
    ASSERT_TRUE(map->noCoordinateAvailableLabel() && map->lookupCoordinatesButton());
    struct Case {
        const char* what;
        const char* place; // null: no selection
        double alpha;
        bool offersLookup;
    };
    const Case cases[] = {
        {"with a coordinate", "Lund", 1.0, false},
        {"without a coordinate", "Ystad", MapSubView::FadedMapAlpha, true},
        {"nothing selected", nullptr, MapSubView::FadedMapAlpha, false},
        {"a latitude of 0 is a coordinate", "Equator", 1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        select(pane, c.place ? placeNamed(document, QString::fromUtf8(c.place)) : nullptr);
        EXPECT_DOUBLE_EQ(map->mapView()->alphaValue(), c.alpha);
        EXPECT_EQ(map->noCoordinateAvailableLabel()->isVisibleTo(map->contentView()), c.offersLookup);
        EXPECT_EQ(map->lookupCoordinatesButton()->isHidden(), !c.offersLookup);
        EXPECT_EQ(map->mapView()->isScrollEnabled(), !c.offersLookup);
        EXPECT_EQ(map->mapView()->isZoomEnabled(), !c.offersLookup);
        EXPECT_EQ(pinnedNames(map), (QStringList{"Equator", "Greenwich", "Lund", "Malmö"})) << "the other pins stay";
    }
    EXPECT_FALSE(map->noCoordinateAvailableLabel()->text().isEmpty());
    EXPECT_FALSE(map->lookupCoordinatesButton()->title().isEmpty());

    // A tree without any coordinate: an empty map.
    MyDocument* bare = openTreeWithPlaces(QStringLiteral("Bare"), {{"Nowhere"}});
    ASSERT_TRUE(bare);
    EditPlaceSheetPane* barePane = openPane(bare);
    ASSERT_TRUE(barePane && mapOf(barePane));
    EXPECT_TRUE(mapOf(barePane)->mapView()->annotations().isEmpty());
}

// The selected place's coordinate is observed: a new latitude moves its pin
// and the camera at once, removing the coordinate takes the pin away and
// fades the map at once, and a place handed over again changes nothing.
TEST_F(EditPlaceSheetPaneMapSubViewTest, ACoordinateChangeOfTheSelectedPlaceRebuildsAtOnce)
{
    MyDocument* document = nullptr;
    EditPlaceSheetPane* pane = nullptr;
    MapSubView* map = nullptr;
    ASSERT_NO_FATAL_FAILURE(openScaniaMap(QStringLiteral("Observed"), document, pane, map));
    Place* lund = placeNamed(document, QStringLiteral("Lund"));
    Place* malmo = placeNamed(document, QStringLiteral("Malmö"));
    select(pane, lund);
    Annotation* pin = map->annotationForPlace(lund);
    ASSERT_TRUE(pin);

    ASSERT_TRUE(lund->coordinate()->setLongitude(0));
    EXPECT_TRUE(isNear(pin->coordinate(), 55.7047, 0)) << "moved without waiting";
    Testing::advance(2);
    EXPECT_TRUE(isNear(map->mapView()->camera().centerCoordinate, 55.7047, 0));

    lund->removeCoordinate();
    EXPECT_EQ(map->annotationForPlace(lund), nullptr);
    EXPECT_EQ(pinnedNames(map), (QStringList{"Equator", "Greenwich", "Malmö"}));
    EXPECT_DOUBLE_EQ(map->mapView()->alphaValue(), MapSubView::FadedMapAlpha);
    EXPECT_FALSE(map->lookupCoordinatesButton()->isHidden());

    // The coordinate comes back (made anew): the pin returns at once.
    ASSERT_TRUE(lund->createCoordinate()->setLatitude(55.7));
    EXPECT_TRUE(map->annotationForPlace(lund));
    EXPECT_DOUBLE_EQ(map->mapView()->alphaValue(), 1.0);

    // A place no longer selected is no longer observed.
    select(pane, malmo);
    ASSERT_TRUE(lund->coordinate()->setLatitude(57.0));
    EXPECT_TRUE(isNear(map->annotationForPlace(lund)->coordinate(), 55.7, 0));
}

// The camera stands 200,000 m over the selected place: placed at once the
// first time a place with a coordinate is shown, flown there afterwards.
TEST_F(EditPlaceSheetPaneMapSubViewTest, TheCameraJumpsFirstAndFliesAfterwards)
{
    // The list starts on no place or on the first, which has no coordinate.
    MyDocument* document = openTreeWithPlaces(QStringLiteral("Camera"), {{"Aby"}, {"Lund", true, 55.7047, 13.191},
                                                                         {"Malmö", true, 55.605, 13.0038}, {"Ystad"}});
    ASSERT_TRUE(document);
    EditPlaceSheetPane* pane = openPane(document);
    ASSERT_TRUE(pane);
    MapSubView* map = mapOf(pane);
    ASSERT_TRUE(map);
    Place* ystad = placeNamed(document, QStringLiteral("Ystad"));
    Place* lund = placeNamed(document, QStringLiteral("Lund"));
    Place* malmo = placeNamed(document, QStringLiteral("Malmö"));

    // A place without a coordinate keeps the first jump for later.
    EXPECT_TRUE(map->isInitialRebuild());
    select(pane, ystad);
    EXPECT_TRUE(map->isInitialRebuild());
    select(pane, nullptr);
    EXPECT_TRUE(map->isInitialRebuild());

    pane->placeList()->setSelectedPlace(lund);
    EXPECT_FALSE(map->mapView()->isAnimatingCamera()) << "the first time the camera jumps";
    EXPECT_TRUE(isNear(map->mapView()->camera().centerCoordinate, 55.7047, 13.191));
    EXPECT_NEAR(map->mapView()->camera().altitude, MapSubView::CameraAltitude, MapSubView::CameraAltitude * 0.01);
    EXPECT_FALSE(map->isInitialRebuild());
    Testing::advance(0.5);

    pane->placeList()->setSelectedPlace(malmo);
    EXPECT_TRUE(map->mapView()->isAnimatingCamera()) << "later moves are animated";
    Testing::advance(3);
    EXPECT_FALSE(map->mapView()->isAnimatingCamera());
    EXPECT_TRUE(isNear(map->mapView()->camera().centerCoordinate, 55.605, 13.0038));
    EXPECT_NEAR(map->mapView()->camera().altitude, MapSubView::CameraAltitude, MapSubView::CameraAltitude * 0.01);
}

// The accessory of a pin's callout selects its place in the list, which
// brings it to the sheet and back to the map as the selection.
TEST_F(EditPlaceSheetPaneMapSubViewTest, TheCalloutAccessorySelectsThePlaceInTheList)
{
    MyDocument* document = nullptr;
    EditPlaceSheetPane* pane = nullptr;
    MapSubView* map = nullptr;
    ASSERT_NO_FATAL_FAILURE(openScaniaMap(QStringLiteral("Callout"), document, pane, map));
    Place* lund = placeNamed(document, QStringLiteral("Lund"));
    Place* greenwich = placeNamed(document, QStringLiteral("Greenwich"));
    select(pane, lund);

    // Nothing selected on the map: nothing happens.
    map->calloutButtonClicked();
    Testing::advance(0.5);
    EXPECT_EQ(pane->selectedPlace(), lund);

    Annotation* pin = map->annotationForPlace(greenwich);
    ASSERT_TRUE(pin);
    map->mapView()->selectAnnotation(pin);
    MapPinAnnotationView* view = pinViewOf(map, greenwich);
    ASSERT_TRUE(view && view->canShowCallout() && view->hasRightCalloutAccessory());
    EXPECT_EQ(view->rightCalloutAccessorySize(), QSizeF(16, 16));
    EXPECT_EQ(view->reuseIdentifier(), MapSubView::PinReuseIdentifier);
    view->rightCalloutAction()();
    Testing::advance(0.5);
    EXPECT_EQ(pane->selectedPlace(), greenwich);
    EXPECT_EQ(RecordListSheetPaneTestSupport::sheetRootOf<Place>(pane->editSheetView()), greenwich);
    EXPECT_EQ(map->selectedPlace(), greenwich);
    EXPECT_EQ(pinColourOf(map, greenwich), Platform::MKPinAnnotationColorPurple);
    EXPECT_EQ(pinColourOf(map, lund), Platform::MKPinAnnotationColorRed);
}

// The map type is read from the setting (absent: standard), follows it while
// the map is shown, and the map's pop-up writes it.
TEST_F(EditPlaceSheetPaneMapSubViewTest, TheMapTypeFollowsTheSettingThatItsPopUpWrites)
{
    MyDocument* document = nullptr;
    EditPlaceSheetPane* pane = nullptr;
    MapSubView* map = nullptr;
    ASSERT_NO_FATAL_FAILURE(openScaniaMap(QStringLiteral("MapType"), document, pane, map));
    ASSERT_TRUE(map->mapTypePopUp());
    EXPECT_EQ(map->mapView()->mapType(), Platform::MKMapTypeStandard) << "absent reads as standard";
    EXPECT_EQ(map->mapTypePopUp()->selectedTag(), Platform::MKMapTypeStandard);

    UserDefaults::standardUserDefaults()->setInteger(Platform::MKMapTypeHybrid, MapSubView::MapTypeKey);
    EXPECT_EQ(map->mapView()->mapType(), Platform::MKMapTypeHybrid);
    EXPECT_EQ(map->mapTypePopUp()->selectedTag(), Platform::MKMapTypeHybrid);

    map->mapTypePopUp()->selectItemWithTag(Platform::MKMapTypeSatellite);
    map->mapTypePopUpChanged(map->mapTypePopUp());
    EXPECT_EQ(UserDefaults::standardUserDefaults()->integerForKey(MapSubView::MapTypeKey), Platform::MKMapTypeSatellite);
    EXPECT_EQ(map->mapView()->mapType(), Platform::MKMapTypeSatellite);

    // A map made while a type is stored starts with it.
    MyDocument* other = openScania(QStringLiteral("MapTypeStored"));
    ASSERT_TRUE(other);
    EditPlaceSheetPane* otherPane = openPane(other);
    ASSERT_TRUE(otherPane && mapOf(otherPane));
    EXPECT_EQ(mapOf(otherPane)->mapView()->mapType(), Platform::MKMapTypeSatellite);
}

// The lookup next to the message stores a chosen result on its place, also
// a latitude or longitude of 0, into the place's one coordinate; a lookup
// without a chosen result stores nothing. The pin appears at once.
TEST_F(EditPlaceSheetPaneMapSubViewTest, TheLookupStoresAChosenResultAndThePinAppears)
{
    struct Case {
        const char* what;
        bool hadCoordinate;   // (10, 20) before the lookup
        QVariantList results; // the first is chosen; none: nothing is chosen
        bool stored;
        double latitude, longitude;
    };
    const Case cases[] = {
        {"latitude 0 is stored", false, {lookupResult("Ystad", 0, 13.82)}, true, 0, 13.82},
        {"longitude 0 is stored", false, {lookupResult("Ystad", 55.43, 0)}, true, 55.43, 0},
        {"no result chosen stores nothing", false, {}, false, 0, 0},
        {"an existing coordinate is updated", true, {lookupResult("Ystad", 55.43, 13.82)}, true, 55.43, 13.82},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MyDocument* document = openTreeWithPlaces(QStringLiteral("Lookup%1").arg(round++), {{"Ystad", c.hadCoordinate, 10, 20}, {"Lund", true, 55.7, 13.2}});
        ASSERT_TRUE(document);
        EditPlaceSheetPane* pane = openPane(document);
        ASSERT_TRUE(pane);
        MapSubView* map = mapOf(pane);
        ASSERT_TRUE(map);
        Place* ystad = placeNamed(document, QStringLiteral("Ystad"));
        select(pane, ystad);
        const Ref<Coordinate> before = ystad->coordinate();
        const qsizetype coordinatesBefore = coordinateCount(document);
        EXPECT_EQ(map->lookupCoordinatesButton()->isHidden(), c.hadCoordinate);

        map->lookupCoordinates(map->lookupCoordinatesButton());
        Testing::advance(0.1);
        QPointer<CoordinatesSelectionWidget> lookup = map->coordinatesWidgetShown();
        ASSERT_TRUE(lookup);
        EXPECT_EQ(lookup->searchedPlaceName(), QStringLiteral("Ystad"));
        ASSERT_TRUE(waitForLookup(lookup));
        lookup->foundCoordinates(c.results, QString(), QString(), false);
        lookup->commit();

        if (c.stored) {
            ASSERT_TRUE(ystad->coordinate());
            EXPECT_DOUBLE_EQ(ystad->coordinate()->latitude(), c.latitude);
            EXPECT_DOUBLE_EQ(ystad->coordinate()->longitude(), c.longitude);
            ASSERT_TRUE(map->annotationForPlace(ystad)) << "the pin appears without waiting";
            EXPECT_TRUE(isNear(map->annotationForPlace(ystad)->coordinate(), c.latitude, c.longitude));
            EXPECT_DOUBLE_EQ(map->mapView()->alphaValue(), 1.0);
            EXPECT_TRUE(map->lookupCoordinatesButton()->isHidden());
        } else {
            EXPECT_FALSE(ystad->hasCoordinate());
            EXPECT_EQ(map->annotationForPlace(ystad), nullptr);
        }
        if (c.hadCoordinate) EXPECT_EQ(ystad->coordinate().get(), before.get()) << "the place keeps its one coordinate";
        EXPECT_EQ(coordinateCount(document), coordinatesBefore + (c.stored && !c.hadCoordinate ? 1 : 0));
        held.clear();
        Testing::advance(0.5);
        document->close();
        Testing::advance(0.5);
    }
}

// Deleting the selected place takes its pin away with the selection that follows.
TEST_F(EditPlaceSheetPaneMapSubViewTest, DeletingTheSelectedPlaceTakesItsPinAway)
{
    MyDocument* document = nullptr;
    EditPlaceSheetPane* pane = nullptr;
    MapSubView* map = nullptr;
    ASSERT_NO_FATAL_FAILURE(openScaniaMap(QStringLiteral("Delete"), document, pane, map));
    select(pane, placeNamed(document, QStringLiteral("Lund")));
    UserDefaults::standardUserDefaults()->setBool(true, EditPlaceSheetPane::SuppressDeleteAlertKey);
    pane->removePlace();
    Testing::advance(1);
    UserDefaults::standardUserDefaults()->removeObjectForKey(EditPlaceSheetPane::SuppressDeleteAlertKey);
    EXPECT_NE(map->selectedPlace(), nullptr);
    EXPECT_NE(map->selectedPlace()->place(), QStringLiteral("Lund"));
    EXPECT_EQ(pinnedNames(map), (QStringList{"Equator", "Greenwich", "Malmö"}));
    EXPECT_EQ(map->annotationCount(), 3);
}
