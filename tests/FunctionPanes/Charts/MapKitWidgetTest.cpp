/*
 * Shows the map widget for persons, families, events, places and a picture from one small tree,
 * and compares the resulting pins, colours, camera, map type and delegate calls with what the tree
 * should give. The fixture builds the tree and a window; show() opens a widget on that window and
 * pinsOf() turns its annotations into values that can be compared. A second fixture drives the
 * widget from the person edit pane, after registering a class object that reports the widget as
 * available. User defaults and the class registry are shared between tests, so the fixtures put
 * both back to a known state. Opening and closing take time, hence the waits around them.
 */
#include "FunctionPanes/Charts/ChartPaneFixture.h"
#include "FunctionPanes/ExifPictureFixture.h"

#include "Classes/Foundation/ButtonBarButtons.h"
#include "Classes/FunctionPanes/Charts/MapKitWidget.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/EditPersonSheetPane.h"
#include "Classes/FunctionPanes/FunctionPaneDescriptionsContainer.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Window.h"

#include <QLabel>

#include <cmath>
#include <map>

namespace MapKitWidgetTestFile {

// What the map shows of one pin: its subtitle's entries (sorted when a
// person's own events make the order open) and its colour.
struct PinSeen {
    QString subtitle;
    // Stays -1 when the annotation has no pin view, so a missing view fails the comparison instead
    // of passing as some colour.
    int colour = -1;
    // False for a picture's pin, whose position comes from the image and not from a Place.
    bool hasPlace = false;
    // Compares all three fields and lets whole maps of pins be compared in one EXPECT_EQ.
    bool operator==(const PinSeen&) const = default;
};

// Found by the test library when a comparison fails; without it the pins would be printed as raw
// bytes. A default PinSeen prints as "[ | colour -1 | no place]".
std::ostream& operator<<(std::ostream& out, const PinSeen& pin)
{
    return out << '[' << pin.subtitle.toStdString() << " | colour " << pin.colour << (pin.hasPlace ? " | place" : " | no place") << ']';
}

// The delegate, counting what it is told.
class Chooser : public QObject, public MapKitWidgetDelegate {
public:
    // Stores the pointers in call order and never follows them, so tests can check both how often
    // and with what the delegate was called.
    void mapKitWidget(MapKitWidget* widget, Place* place) override { chosen.append({widget, place}); }
    QList<QPair<MapKitWidget*, Place*>> chosen;
};

// A tree of three towns with coordinates and one without:
// - Dora (no family): born and died in Ystad;
// - Ben and Anna with their son Carl: Ben born in Ystad, Anna born and died
//   in Lund and living in Malmö (no date), Carl born in Malmö; the family
//   married in Lund and got engaged in Nowhere (no coordinate);
// - Eve: born in Nowhere, and an occupation without a place.
class MapKitWidgetTest : public ChartPaneFixture {
protected:
    // The steps build on each other: the context comes from the document, places need the context,
    // and events need the places and persons. If the document can't be opened the ASSERT ends
    // SetUp and the test body is skipped, but TearDown still runs.
    void SetUp() override
    {
        ChartPaneFixture::SetUp();
        // The map type test leaves a satellite value in the shared defaults. Removing it here lets
        // every test start with the key absent.
        Platform::UserDefaults::standardUserDefaults()->removeObjectForKey(MapKitWidget::MapTypeKey);
        document = openTree(QStringLiteral("Widget"));
        ASSERT_TRUE(document);
        context = document->managedObjectContext();
        lund = newPlace("Lund", true, 55.7047, 13.191);
        malmo = newPlace("Malmö", true, 55.605, 13.0038);
        ystad = newPlace("Ystad", true, 55.4295, 13.82);
        // A place without a coordinate object: events that point to it must give no pin.
        nowhere = newPlace("Nowhere", false);

        dora = newPerson(document, QStringLiteral("Dora"), QStringLiteral("Berg"), true);
        // Both events lie in one town, so Dora gives a single pin with two entries.
        personEvent(dora, "_PersonEvent_Birth", "1 May 1880", ystad);
        personEvent(dora, "_PersonEvent_Death", "3 June 1950", ystad);

        ben = newPerson(document, QStringLiteral("Ben"), QStringLiteral("Ek"));
        anna = newPerson(document, QStringLiteral("Anna"), QStringLiteral("Ek"), true);
        carl = newPerson(document, QStringLiteral("Carl"), QStringLiteral("Ek"));
        personEvent(ben, "_PersonEvent_Birth", "1898", ystad);
        personEvent(anna, "_PersonEvent_Birth", "1900", lund);
        personEvent(anna, "_PersonEvent_Death", "1970", lund);
        // The empty date makes this the event whose subtitle entry is the type alone.
        personEvent(anna, "_PersonEvent_Residence", "", malmo);
        personEvent(carl, "_PersonEvent_Birth", "1921", malmo);
        family = newFamily(document, ben, anna, {carl});
        // Kept in a field because tests pass it to the widget by itself and look for it as the
        // last event in Lund.
        marriage = familyEvent(family, "_FamilyEvent_Marriage", "1920", lund);
        // Gives the family an event that has a place but can't be mapped; the family's expected
        // pins therefore have no fourth town.
        familyEvent(family, "_FamilyEvent_Engagement", "1919", nowhere);

        eve = newPerson(document, QStringLiteral("Eve"), QStringLiteral("Ros"), true);
        personEvent(eve, "_PersonEvent_Birth", "1950", nowhere);
        // No place at all, unlike Eve's birth, whose place merely lacks a coordinate. Both ways of
        // having nothing to pin are covered by Eve.
        occupation = personEvent(eve, "_PersonEvent_Occupation", "1970", nullptr);

        picture = MediaContainer::createNewMediaPicture(eve);
        // Latitude 0 is a real position. The picture must still get its pin, so a zero can't be
        // taken to mean that no position is there.
        picture->setPictureData(jpegWithPosition(0, 8.5));
        picture->setTitle(QStringLiteral("On the equator"));
        // Has the context work through the inserted objects and links before a widget reads them.
        context->processPendingChanges();

        window = std::make_unique<Platform::Window>(QSizeF(700, 500));
        // The view that show() attaches widgets to.
        anchor = new Platform::View(QRectF(0, 0, 700, 500));
        window->setContentView(anchor);
        window->makeKeyAndOrderFront();
    }

    // Goes in reverse: the widget closes while the view it is attached to still exists, then the
    // window goes, then the references to model objects, and last the base fixture. It must also
    // cope with a SetUp that stopped early, when the window is null and the lists are empty.
    void TearDown() override
    {
        BaseFloatingWidget::closeCurrentTopmostWidget();
        Testing::advance(0.5);
        window.reset();
        places.clear();
        events.clear();
        picture = Platform::Ref<MediaPicture>();
        ChartPaneFixture::TearDown();
    }

    // The latitude and longitude are ignored unless hasCoordinate is set. The returned pointer is
    // not owned by the caller; the reference kept in places holds the object until TearDown.
    Place* newPlace(const char* name, bool hasCoordinate, double latitude = 0, double longitude = 0)
    {
        auto place = Platform::Ref<Place>(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
        // The town names contain letters outside ASCII, so they are read as UTF-8; keys and dates
        // are plain ASCII and go through fromLatin1 in fill().
        place->setPlace(QString::fromUtf8(name));
        if (hasCoordinate) {
            // A refused value fails here, in the setup, and not later as a puzzling missing pin.
            EXPECT_TRUE(place->createCoordinate()->setLatitude(latitude));
            EXPECT_TRUE(place->coordinate()->setLongitude(longitude));
        }
        places.append(place);
        return place.get();
    }

    // Creates the event on its person and leaves the rest to fill(), which it shares with
    // familyEvent().
    Event* personEvent(Person* person, const char* key, const char* date, Place* place)
    {
        EventRef event = PersonDates::createNewPersonEvent(person);
        return fill(event, key, date, place);
    }

    Event* familyEvent(Family* owner, const char* key, const char* date, Place* place)
    {
        EventRef event = FamilyDates::createNewFamilyEvent(owner);
        return fill(event, key, date, place);
    }

    // A null place leaves the event without one, and an empty date string is passed on as it is.
    // The reference added to events keeps the returned pointer valid until TearDown.
    Event* fill(const EventRef& event, const char* key, const char* date, Place* place)
    {
        event->setEventKey(QString::fromLatin1(key));
        event->setDate(QString::fromLatin1(date));
        if (place) event->setAssignedPlace(place);
        events.append(event);
        return event.get();
    }

    // A small JPEG whose EXIF data holds a GPS position.
    static QByteArray jpegWithPosition(double latitude, double longitude)
    {
        QImage image(16, 16, QImage::Format_RGB32);
        // A new QImage has undefined pixels, so it is filled before it is encoded.
        image.fill(Qt::darkGreen);
        return ExifPictureFixture::jpegWithPosition(image, latitude, longitude);
    }

    // The widget for the objects, shown (which builds its pins).
    QPointer<MapKitWidget> show(const QList<Platform::ManagedObjectRef>& objects, MapKitWidgetDelegate* delegate = nullptr)
    {
        // A QPointer turns null when the widget is deleted, so a test may still ask about it after
        // closing it.
        QPointer<MapKitWidget> widget = new MapKitWidget(objects, context, delegate);
        widget->showAttachedToView(anchor, QSizeF(), Platform::RectEdge::MinY);
        // Gives up the creator's reference once the widget is shown. From here the test holds just
        // the QPointer, which does not keep the widget alive.
        widget->release();
        Testing::advance(0.1);
        return widget;
    }

    // The pins by title; a subtitle's entries sorted when sortEntries is set.
    static std::map<QString, PinSeen> pinsOf(MapKitWidget* widget, bool sortEntries)
    {
        // Keyed by title, so two pins with the same title would end up as one entry; the tree's
        // towns and picture all have different titles.
        std::map<QString, PinSeen> pins;
        for (const Platform::MapAnnotationRef& annotation : widget->mapView()->annotations()) {
            auto* pin = dynamic_cast<MapKitWidgetPointAnnotation*>(annotation.get());
            // Annotations of other kinds are not the widget's pins and are passed over.
            if (!pin) continue;
            QString subtitle = pin->subtitle();
            if (sortEntries) {
                // Sorting is by character, so digits come before letters: "Residence, 1921 -
                // Birth" becomes "1921 - Birth, Residence". An empty subtitle has no parts and
                // stays empty.
                QStringList entries = subtitle.split(QStringLiteral(", "), Qt::SkipEmptyParts);
                entries.sort();
                subtitle = entries.join(QStringLiteral(", "));
            }
            // The colour belongs to the view, not to the annotation, so it has to be asked of the
            // view the map gives for this pin.
            auto* view = dynamic_cast<Platform::MapPinAnnotationView*>(widget->mapView()->viewForAnnotation(pin));
            pins[pin->title()] = {subtitle, view ? int(view->pinColor()) : -1, pin->place() != nullptr};
        }
        return pins;
    }

    // Wraps a plain pointer so that persons, families, events and places can stand in one list of
    // objects.
    static Platform::ManagedObjectRef ref(Platform::ManagedObject* object) { return Platform::ManagedObjectRef(object); }

    MyDocument* document = nullptr;
    Platform::ManagedObjectContext* context = nullptr;
    // Plain pointers into the tree, kept valid by the references in places.
    Place *lund = nullptr, *malmo = nullptr, *ystad = nullptr, *nowhere = nullptr;
    Person *dora = nullptr, *ben = nullptr, *anna = nullptr, *carl = nullptr, *eve = nullptr;
    Family* family = nullptr;
    // The two events that tests pass to the widget as objects of their own; the others are reached
    // through their person or family.
    Event *marriage = nullptr, *occupation = nullptr;
    Platform::Ref<MediaPicture> picture;
    // These lists hold references for the length of a test and are cleared before the base
    // fixture's TearDown.
    QList<Platform::Ref<Place>> places;
    QList<EventRef> events;
    std::unique_ptr<Platform::Window> window;
    Platform::View* anchor = nullptr;
};

} // namespace MapKitWidgetTestFile

using MapKitWidgetTestFile::MapKitWidgetTest;

TEST_F(MapKitWidgetTest, IsRegisteredByNameAndReportsItselfUnavailable)
{
    // Being unavailable and being registered are separate matters: the class can still be found by
    // name and made, although the switch says no.
    EXPECT_FALSE(MapKitWidget::isMapKitWidgetAvailable());
    const Platform::ClassObject* widgetClass = Platform::ClassRegistry::shared().classNamed(MapKitWidget::ClassName);
    ASSERT_TRUE(widgetClass);
    EXPECT_TRUE(widgetClass->isSubclassOfClass(QStringLiteral("BaseFloatingWidget")));
    // Made through the registry without objects, context or delegate, and never shown, so the
    // unique_ptr owns it outright.
    std::unique_ptr<QObject> made(widgetClass->createQObject());
    EXPECT_TRUE(qobject_cast<MapKitWidget*>(made.get()));
}

// Which pins the objects give, with their subtitles and colours: red for
// person events only, purple for family events only, green for both or none.
TEST_F(MapKitWidgetTest, ObjectsArePinnedByPlaceWithTheirEvents)
{
    using MapKitWidgetTestFile::PinSeen;
    constexpr int red = Platform::MKPinAnnotationColorRed, purple = Platform::MKPinAnnotationColorPurple,
                  green = Platform::MKPinAnnotationColorGreen;
    struct Case {
        const char* what;
        QList<Platform::ManagedObjectRef> objects;
        bool sortEntries; // a person's own events come in no set order
        // The complete set of pins by title. The whole map is compared, so a pin too many fails
        // just as a missing one does.
        std::map<QString, PinSeen> pins;
    };
    // In the family row Lund is green because Anna's birth and death (person events) meet the
    // marriage (a family event), while Ystad and Malmö hold person events only and are red. Anna
    // alone brings the family's marriage but not Ben's or Carl's births, so Ystad is gone and
    // Malmö has just her residence. In the last row Lund comes from the marriage and again as a
    // place; it stays one purple pin, since the bare place adds no event.
    const Case cases[] = {
        {"a person born and died in one town", {ref(dora)}, true,
         {{"Ystad", {"1 May 1880 - Birth, 3 June 1950 - Death", red, true}}}},
        {"a family: the partners', the children's and its own events", {ref(family)}, true,
         {{"Ystad", {"1898 - Birth", red, true}},
          {"Lund", {"1900 - Birth, 1920 - Marriage, 1970 - Death", green, true}},
          {"Malmö", {"1921 - Birth, Residence", red, true}}}},
        {"a person with the family's events", {ref(anna)}, true,
         {{"Lund", {"1900 - Birth, 1920 - Marriage, 1970 - Death", green, true}}, {"Malmö", {"Residence", red, true}}}},
        {"an event", {ref(marriage)}, false, {{"Lund", {"1920 - Marriage", purple, true}}}},
        {"a place alone", {ref(malmo)}, false, {{"Malmö", {"", green, true}}}},
        {"a picture's position", {ref(picture.get())}, false, {{"On the equator", {"", green, false}}}},
        {"nothing with a coordinate", {ref(eve), ref(occupation), ref(nowhere)}, false, {}},
        {"objects together, a place met twice", {ref(marriage), ref(lund), ref(dora)}, true,
         {{"Lund", {"1920 - Marriage", purple, true}}, {"Ystad", {"1 May 1880 - Birth, 3 June 1950 - Death", red, true}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QPointer<MapKitWidget> widget = show(c.objects);
        ASSERT_TRUE(widget && widget->mapView());
        EXPECT_EQ(pinsOf(widget, c.sortEntries), c.pins);
        // Closed and waited for in each round, so the next row's widget is not opened over this
        // one.
        widget->close();
        Testing::advance(0.5);
    }
}

// A family's events come in order: each person's own (partners, then
// children), then the family's; an event without a date gives only its type,
// after a ", " when it is not first.
TEST_F(MapKitWidgetTest, EventsOfAPlaceKeepTheOrderTheyWereCollectedIn)
{
    // Never shown: the grouping of events by place can be tested without a map. The family comes
    // first in the list so that Malmö is already known when it is met again as a bare place.
    MapKitWidget widget({ref(family), ref(malmo)}, context, nullptr);
    const QList<MapKitWidget::PlaceEvents> groups = widget.generatePlaceObjectIDsToObjectsDictionary();
    // An index by place, since the test fixes the position of the first group alone.
    QHash<QString, QList<EventRef>> byPlace;
    for (const MapKitWidget::PlaceEvents& group : groups) byPlace.insert(group.placeObjectIDString, group.events);
    // Ben gives Ystad, Anna gives Lund and Malmö, and Carl's birth joins Malmö. The engagement in
    // Nowhere adds no group.
    ASSERT_EQ(groups.size(), 3) << "the place given by itself was met already";
    EXPECT_EQ(groups.first().placeObjectIDString, ystad->objectIDString()) << "Ben's place first";
    ASSERT_TRUE(byPlace.contains(lund->objectIDString()) && byPlace.contains(malmo->objectIDString()));
    const QList<EventRef> atMalmo = byPlace.value(malmo->objectIDString());
    EXPECT_EQ(MapKitWidget::subtitleForEvents(atMalmo), QStringLiteral("Residence, 1921 - Birth")) << "Anna's before Carl's";
    const QList<EventRef> atLund = byPlace.value(lund->objectIDString());
    // Anna's birth and death plus the marriage. Her own two come in no set order, so the test
    // fixes just the marriage's position.
    ASSERT_EQ(atLund.size(), 3);
    EXPECT_EQ(atLund.last().get(), marriage) << "the family's own events come last";

    struct Case {
        const char* what;
        QList<EventRef> events;
        const char* subtitle;
    };
    // atMalmo.first() is Anna's undated residence, so the last two rows put the same two events in
    // both orders. The separator depends on the position, not on the date: after the marriage the
    // entry adds ", Residence", while in first place it is plain "Residence".
    const Case cases[] = {
        {"no events", {}, ""},
        {"date and type", {EventRef(marriage)}, "1920 - Marriage"},
        {"type only, not first", {EventRef(marriage), atMalmo.first()}, "1920 - Marriage, Residence"},
        {"type only, first", {atMalmo.first(), EventRef(marriage)}, "Residence, 1920 - Marriage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(MapKitWidget::subtitleForEvents(c.events), QString::fromUtf8(c.subtitle));
    }
}

// Nothing to pin: the help text over a dimmed map that neither scrolls nor
// zooms. With pins: no help text, the map fully shown and free to move, the
// camera at least 200,000 m high even for one pin.
TEST_F(MapKitWidgetTest, AnEmptyMapIsDimmedAndFrozenAndOnePinIsNotShownAtStreetLevel)
{
    // Eve's birth is in a place without a coordinate and her occupation has no place, so there are
    // objects but no pins.
    QPointer<MapKitWidget> empty = show({ref(eve)});
    ASSERT_TRUE(empty && empty->mapView() && empty->noDataHelpLabel());
    EXPECT_TRUE(empty->mapView()->annotations().isEmpty());
    // isVisibleTo asks whether the label would show along with the content view, so the answer
    // does not depend on the window really being on screen.
    EXPECT_TRUE(empty->noDataHelpLabel()->isVisibleTo(empty->contentView()));
    EXPECT_FALSE(empty->noDataHelpLabel()->text().isEmpty());
    EXPECT_DOUBLE_EQ(empty->mapView()->alphaValue(), MapKitWidget::EmptyMapAlpha);
    EXPECT_FALSE(empty->mapView()->isScrollEnabled());
    EXPECT_FALSE(empty->mapView()->isZoomEnabled());
    empty->close();
    Testing::advance(0.5);

    QPointer<MapKitWidget> one = show({ref(marriage)});
    ASSERT_TRUE(one && one->mapView());
    EXPECT_EQ(one->mapView()->annotations().size(), 1);
    EXPECT_FALSE(one->noDataHelpLabel()->isVisibleTo(one->contentView()));
    EXPECT_DOUBLE_EQ(one->mapView()->alphaValue(), 1.0);
    EXPECT_TRUE(one->mapView()->isScrollEnabled());
    EXPECT_TRUE(one->mapView()->isZoomEnabled());
    // One percent is left for rounding: with a minimum of 200,000 m the camera passes from 198,000
    // m up.
    EXPECT_GE(one->mapView()->camera().altitude, MapKitWidget::MinimumCameraAltitude * 0.99);
    const Platform::CLLocationCoordinate2D centre = one->mapView()->camera().centerCoordinate;
    // Lund's coordinates from SetUp. A hundredth of a degree of latitude is about 1.1 km, which is
    // little at this height.
    EXPECT_NEAR(centre.latitude, 55.7047, 0.01);
    EXPECT_NEAR(centre.longitude, 13.191, 0.01);
    one->close();
    Testing::advance(0.5);

    // Pins far apart are all in view, the camera well above the minimum.
    QPointer<MapKitWidget> far = show({ref(dora), ref(picture.get())});
    ASSERT_TRUE(far && far->mapView());
    // Dora's two events share the pin in Ystad, and the picture is the second. They lie more than
    // 55 degrees of latitude apart.
    EXPECT_EQ(far->mapView()->annotations().size(), 2);
    // Strictly greater here: the distance between the pins has to set the height, not the lower
    // limit.
    EXPECT_GT(far->mapView()->camera().altitude, MapKitWidget::MinimumCameraAltitude);
    // This rectangle is in map points, so each pin's coordinate is converted before it is
    // compared.
    const QRectF visible = far->mapView()->visibleMapRect();
    for (const Platform::MapAnnotationRef& annotation : far->mapView()->annotations())
        EXPECT_TRUE(visible.contains(Platform::MKMapPointForCoordinate(annotation->coordinate())));
}

// The callout button hands a pin's place to the delegate; a picture's pin
// sends nothing, nor does a delegate that is gone hear anything.
TEST_F(MapKitWidgetTest, TheCalloutButtonSendsThePlaceOfAPinWithOne)
{
    MapKitWidgetTestFile::Chooser chooser;
    QPointer<MapKitWidget> widget = show({ref(dora), ref(picture.get())}, &chooser);
    ASSERT_TRUE(widget && widget->mapView());
    EXPECT_EQ(widget->mapKitWidgetDelegate(), &chooser);
    MapKitWidgetPointAnnotation* ystadPin = nullptr;
    MapKitWidgetPointAnnotation* picturePin = nullptr;
    // Sorts the two pins by whether they have a place; the conditional picks the variable that is
    // assigned.
    for (const Platform::MapAnnotationRef& annotation : widget->mapView()->annotations()) {
        auto* pin = dynamic_cast<MapKitWidgetPointAnnotation*>(annotation.get());
        ASSERT_TRUE(pin);
        (pin->place() ? ystadPin : picturePin) = pin;
    }
    ASSERT_TRUE(ystadPin && picturePin);

    // Called before a pin is selected. The method works on the map's selected pin, so there is
    // nothing to send yet.
    widget->calloutButtonClicked();
    EXPECT_TRUE(chooser.chosen.isEmpty()) << "no pin selected";

    widget->mapView()->selectAnnotation(picturePin);
    auto* pictureView = widget->mapView()->viewForAnnotation(picturePin);
    ASSERT_TRUE(pictureView && pictureView->hasRightCalloutAccessory());
    // The first pair of parentheses fetches the stored action, the second runs it, as a click on
    // the callout's button would.
    pictureView->rightCalloutAction()();
    EXPECT_TRUE(chooser.chosen.isEmpty()) << "a picture's pin stands for no place";

    widget->mapView()->selectAnnotation(ystadPin);
    auto* ystadView = widget->mapView()->viewForAnnotation(ystadPin);
    ASSERT_TRUE(ystadView && ystadView->canShowCallout() && ystadView->hasRightCalloutAccessory());
    EXPECT_EQ(ystadView->rightCalloutAccessorySize(), QSizeF(16, 16));
    EXPECT_EQ(ystadView->reuseIdentifier(), MapKitWidget::PinReuseIdentifier);
    ystadView->rightCalloutAction()();
    // Exactly one, so the two clicks before added nothing. It is an ASSERT because first() must
    // not be called on an empty list.
    ASSERT_EQ(chooser.chosen.size(), 1);
    EXPECT_EQ(chooser.chosen.first().first, widget.data());
    EXPECT_EQ(chooser.chosen.first().second, ystad);

    // A delegate that went away is not called.
    auto* shortLived = new MapKitWidgetTestFile::Chooser;
    widget->setMapKitWidgetDelegate(shortLived);
    // Deleted while it is still the widget's delegate, which must then report null and not a
    // dangling pointer.
    delete shortLived;
    EXPECT_EQ(widget->mapKitWidgetDelegate(), nullptr);
    // The Ystad pin is still selected, so this click does have a place to send; the missing
    // delegate is what must stop it.
    widget->calloutButtonClicked();
}

// The map type is read from "MapKitWidgetMapType" when the nib has loaded
// (absent: standard); the widget never writes it.
TEST_F(MapKitWidgetTest, TheMapTypeIsReadWhenTheNibHasLoaded)
{
    // SetUp has removed the key, so this widget has to fall back to the standard map.
    QPointer<MapKitWidget> standard = show({ref(lund)});
    ASSERT_TRUE(standard && standard->mapView());
    EXPECT_EQ(standard->mapView()->mapType(), Platform::MKMapTypeStandard);
    EXPECT_FALSE(standard->mapView()->showsBuildings());
    EXPECT_FALSE(standard->mapView()->showsPointsOfInterest());
    standard->close();
    Testing::advance(0.5);

    // Stored before the widget is made, because the type is read while the widget loads.
    Platform::UserDefaults::standardUserDefaults()->setInteger(Platform::MKMapTypeSatellite, MapKitWidget::MapTypeKey);
    QPointer<MapKitWidget> satellite = show({ref(lund)});
    ASSERT_TRUE(satellite && satellite->mapView());
    EXPECT_EQ(satellite->mapView()->mapType(), Platform::MKMapTypeSatellite);
    // The stored number is unchanged after the widget has loaded and shown its map.
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults()->integerForKey(MapKitWidget::MapTypeKey), Platform::MKMapTypeSatellite);
}

// ---------------------------------------------------------------- the person pane's map button

namespace MapKitWidgetTestFile {

// The availability switch turned on: answers true and makes the real widget.
class AvailableMapKitWidgetClass : public MapKitWidgetClass {
public:
    using MapKitWidgetClass::MapKitWidgetClass;
    // Changes the answer of the registered class object alone. The static
    // MapKitWidget::isMapKitWidgetAvailable() still says false, so the button appears only if the
    // pane asks the class object.
    bool isMapKitWidgetAvailable() const override { return true; }
    BaseFloatingWidget* createWithObjectsForPlaces(const QList<Platform::ManagedObjectRef>& objectsForPlaces,
                                                  Platform::ManagedObjectContext* context,
                                                  MapKitWidgetDelegate* delegate) const override
    {
        // Passes the arguments on unchanged, which lets the test compare the widget's objects,
        // context and delegate with those of the pane.
        return new MapKitWidget(objectsForPlaces, context, delegate);
    }
};

// The widget's tree, with the person edit pane (and the place pane a chosen
// place opens in) registered as well.
class PersonPaneMapTest : public MapKitWidgetTest {
protected:
    void registerPanes(Platform::ClassRegistry& registry) override
    {
        // The base registrations are kept and the edit panes are added to them.
        MapKitWidgetTest::registerPanes(registry);
        registerClassesEditClasses();
    }
    void TearDown() override
    {
        // Runs first so that open widgets are closed before the class object is replaced. The
        // registry is shared, so a switch left on would give the pane in later tests a map button.
        MapKitWidgetTest::TearDown();
        registerMapKitWidgetClass(); // the real switch for the next test
    }
    EditPersonSheetPane* openPersonPane(Person* person)
    {
        return pushPane<EditPersonSheetPane>(document, EditPersonSheetPane::PaneName, person);
    }
};

} // namespace MapKitWidgetTestFile

using MapKitWidgetTestFile::PersonPaneMapTest;

TEST_F(PersonPaneMapTest, WhileTheWidgetIsUnavailableThePaneHasNoMapButton)
{
    // The registered class object answers what the widget's switch answers.
    const auto* widgetClass = Platform::ClassRegistry::shared().classNamed<MapKitWidgetClass>(MapKitWidget::ClassName);
    ASSERT_TRUE(widgetClass);
    // Code may ask the class object or the static method; both must give the same answer.
    EXPECT_EQ(widgetClass->isMapKitWidgetAvailable(), MapKitWidget::isMapKitWidgetAvailable());
    ASSERT_FALSE(MapKitWidget::isMapKitWidgetAvailable()) << "unavailable on this system";

    EditPersonSheetPane* pane = openPersonPane(anna);
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->selectedPerson(), anna);
    EXPECT_EQ(pane->showMapWidgetButton(), nullptr);
    // Shows that the map button is missing because of the switch and not because the button bar
    // was never built.
    EXPECT_TRUE(pane->showPersonContextWidgetButton()) << "the bar is built";
    // The command itself opens nothing either.
    pane->openMapWidget(nullptr);
    // Waits so that a widget opening with a delay would be noticed as well.
    Testing::advance(0.1);
    // Holds when no widget is open and also when the topmost one is of another kind.
    EXPECT_EQ(qobject_cast<MapKitWidget*>(BaseFloatingWidget::currentTopmostWidget()), nullptr);
}

// Follows the whole way from the button to the place pane: the pane opens the widget on its
// person, acts as its delegate, and answers a chosen place by adding a pane to the path.
TEST_F(PersonPaneMapTest, WhileTheWidgetIsAvailableItsButtonMapsThePersonAndAChosenPlaceOpensOnThePath)
{
    // Takes the place of the class registered under the same name. It must come before the pane is
    // opened, so that the pane finds the switch on when it builds its buttons.
    Platform::ClassRegistry::shared().registerClass<MapKitWidgetTestFile::AvailableMapKitWidgetClass>(
        MapKitWidget::ClassName, QStringLiteral("BaseFloatingWidget"));
    EditPersonSheetPane* pane = openPersonPane(anna);
    ASSERT_TRUE(pane);
    ASSERT_EQ(pane->selectedPerson(), anna);
    ButtonBarButton* button = pane->showMapWidgetButton();
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->isEnabled()) << "a person is selected";
    // This is the command that sendAction() triggers below, so the test goes through the button
    // and does not call the pane directly.
    EXPECT_EQ(button->action(), QStringLiteral("openMapWidget:"));

    // Another widget open before is closed first.
    QPointer<MapKitWidget> earlier = show({ref(lund)});
    ASSERT_TRUE(earlier && earlier->isOpen());
    ASSERT_TRUE(button->sendAction());
    Testing::advance(0.1);
    // A closed widget may already be deleted, which leaves the QPointer null; either state counts
    // as closed.
    EXPECT_TRUE(!earlier || !earlier->isOpen());
    QPointer<MapKitWidget> widget = qobject_cast<MapKitWidget*>(BaseFloatingWidget::currentTopmostWidget());
    ASSERT_TRUE(widget);
    EXPECT_NE(widget.data(), earlier.data());
    // Just Anna is handed over. The marriage in Lund reaches the map because the widget itself
    // adds the family's events.
    EXPECT_EQ(widget->objectsForPlaces(), QList<Platform::ManagedObjectRef>{ref(anna)});
    EXPECT_EQ(widget->managedObjectContext(), context);
    // The cast gives the address of the pane's delegate part, which can differ from the address of
    // the pane itself.
    EXPECT_EQ(widget->mapKitWidgetDelegate(), static_cast<MapKitWidgetDelegate*>(pane));
    EXPECT_EQ(widget->attachedToView(), button);
    // Anna's places: her birth, death and marriage in Lund, her home in Malmö.
    const std::map<QString, MapKitWidgetTestFile::PinSeen> pins = pinsOf(widget, true);
    QStringList titles;
    // A std::map is walked in key order, so Lund comes before Malmö whatever order the pins were
    // added in.
    for (const auto& [title, pin] : pins) titles << title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Lund"), QStringLiteral("Malmö")}));

    // The callout of Lund's pin opens Lund in the place pane, appended to the path.
    PathPaneContainerController* path = document->pathPaneContainerController();
    // Counted before the click, so that the later comparison proves one pane was added and none
    // replaced.
    const qsizetype panes = path->functionPaneDescriptionContainer()->functionPaneDescriptions().size();
    MapKitWidgetPointAnnotation* lundPin = nullptr;
    // Chosen by its place and not its title, because the place is what the callout passes on.
    for (const Platform::MapAnnotationRef& annotation : widget->mapView()->annotations())
        if (auto* pin = dynamic_cast<MapKitWidgetPointAnnotation*>(annotation.get()); pin && pin->place() == lund) lundPin = pin;
    ASSERT_TRUE(lundPin);
    // The pin has to be selected first: calloutButtonClicked() takes the place from the selection.
    widget->mapView()->selectAnnotation(lundPin);
    widget->calloutButtonClicked();
    Testing::advance(0.5);
    EXPECT_EQ(path->functionPaneDescriptionContainer()->functionPaneDescriptions().size(), panes + 1);
    BaseFunctionPaneController* shown = path->currentPaneController();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->functionPaneDescription()->functionPaneName(), QStringLiteral("EditPlaceSheetPane"));
    // The pane's description carries the place it was opened on. Comparing pointers shows that it
    // is the very object from the tree, not another with the same name.
    EXPECT_EQ(Platform::objectFromVariant<Place>(
                  shown->functionPaneDescription()->localFunctionPaneAttributes().value(QStringLiteral("placeObject"))),
              lund);
}
