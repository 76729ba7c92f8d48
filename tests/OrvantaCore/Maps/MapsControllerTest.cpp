#include "OrvantaCore/Maps/MapsController.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/RunLoop.h"
#include "../TreeFixture.h"

#include <QSet>

using Platform::Ref;

namespace {

// Writes down what the controller tells its delegate, one line per call.
class RecordingDelegate : public MapsControllerDelegate {
public:
    QStringList calls;
    QRectF requestedRect;
    QString firstIdentifier;
    MapsController* controller = nullptr;
    BaseObject* editedObject = nullptr;

    static QString name(BaseMapsControllerDataSource* source) { return source ? source->dataSourceIdentifier() : QStringLiteral("null"); }
    static QString range(BaseMapsControllerDataSource* source)
    {
        return QStringLiteral("%1 %2-%3").arg(name(source)).arg(source->fromYear()).arg(source->toYear());
    }

    QRectF mapsControllerRequestsMapRectToDisplayFirst(MapsController*) override { return requestedRect; }
    BaseMapsControllerDataSource* mapsControllerRequestsDataSourceToSelectFirst(MapsController* c) override
    {
        return firstIdentifier.isEmpty() ? nullptr : c->dataSourceForIdentifier(firstIdentifier);
    }
    void mapsControllerDidChangeCurrentDataSourceTo(MapsController*, BaseMapsControllerDataSource* s) override { calls << "change " + name(s); }
    void mapsControllerDidMinAndMaxYearForDataSource(MapsController*, BaseMapsControllerDataSource* s) override
    {
        calls << QStringLiteral("minmax %1 %2-%3").arg(name(s)).arg(s->minYear()).arg(s->maxYear());
    }
    void mapsControllerDidFromAndToYearForDataSource(MapsController*, BaseMapsControllerDataSource* s) override { calls << "fromto " + range(s); }
    void mapsControllerDidFinishInitialRebuildForDataSource(MapsController*, BaseMapsControllerDataSource* s) override
    {
        calls << "initial " + name(s);
    }
    void mapsControllerDidFinishRebuildForDataSource(MapsController*, BaseMapsControllerDataSource* s) override { calls << "rebuilt " + name(s); }
    void mapsControllerDidSelectAnnotation(MapsController*, Platform::MapAnnotation* a, Platform::MapAnnotationView*) override
    {
        calls << "select " + a->title();
    }
    void mapsControllerRequestsEditForObject(MapsController*, BaseObject* object) override
    {
        calls << QStringLiteral("edit");
        editedObject = object;
    }
    void mapsControllerDisplayMessage(MapsController*, const QString& message) override { calls << "message " + message; }
    void mapsControllerDidStartSlideshow(MapsController*) override { calls << QStringLiteral("start slideshow"); }
    void mapsControllerDidStopSlideshow(MapsController*) override { calls << QStringLiteral("stop slideshow"); }

    int count(const QString& prefix) const
    {
        return int(std::count_if(calls.begin(), calls.end(), [&](const QString& c) { return c.startsWith(prefix); }));
    }
};

struct PlaceSpec {
    const char* name;
    double latitude;
    double longitude;
};

const PlaceSpec Berlin{"Berlin", 52.52, 13.405};
const PlaceSpec Paris{"Paris", 48.8566, 2.3522};
const PlaceSpec Rome{"Rome", 41.9, 12.5};
const PlaceSpec London{"London", 51.507, -0.128};
const PlaceSpec Madrid{"Madrid", 40.4168, -3.7038};
const PlaceSpec Vienna{"Vienna", 48.2082, 16.3738};
const PlaceSpec Accra{"Accra", 5.6, 0.0}; // on the prime meridian: a real place
const PlaceSpec Nowhere{"Nowhere", qQNaN(), qQNaN()}; // a place without coordinate

} // namespace

class MapsControllerTest : public TreeFixture {
protected:
    void TearDown() override
    {
        controller.reset();
        TreeFixture::TearDown();
    }

    Ref<Person> newPerson(const QString& firstName)
    {
        Ref<Person> person(dynamic_cast<Person*>(context->insertNewObject(QStringLiteral("Person")).get()));
        person->setFirstName(firstName);
        person->setLastName(QStringLiteral("Miller"));
        return person;
    }

    Ref<Family> newFamily(Person* man, Person* woman)
    {
        Ref<Family> family(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        family->setMan(man);
        family->setWoman(woman);
        return family;
    }

    static void placeEvent(::Event* event, qint64 type, const QString& date, const PlaceSpec& place)
    {
        event->setType(type);
        event->setDate(date);
        QVariantMap components{{QStringLiteral("place"), QString::fromLatin1(place.name)}};
        if (!qIsNaN(place.latitude)) {
            components.insert(QStringLiteral("latitude"), place.latitude);
            components.insert(QStringLiteral("longitude"), place.longitude);
        }
        event->setPlaceComponentsDictionary(components);
    }

    EventRef personEvent(Person* person, qint64 type, const QString& date, const PlaceSpec& place)
    {
        EventRef event = PersonDates::createNewPersonEvent(person);
        placeEvent(event.get(), type, date, place);
        return event;
    }

    EventRef familyEvent(Family* family, qint64 type, const QString& date, const PlaceSpec& place)
    {
        EventRef event = FamilyDates::createNewFamilyEvent(family);
        placeEvent(event.get(), type, date, place);
        return event;
    }

    void startController(const QString& first = QString())
    {
        delegate.firstIdentifier = first;
        controller = std::make_unique<MapsController>(context.get());
        delegate.controller = controller.get();
        controller->setDelegate(&delegate);
        controller->start();
    }

    MapsControllerAnnotation* pinAt(const QString& placeName) const
    {
        for (MapsControllerAnnotation* pin : controller->shownAnnotations())
            if (pin->place()->place() == placeName) return pin;
        return nullptr;
    }

    // What the map itself holds equals what the controller says it shows.
    void expectMapMatches() const
    {
        QSet<Platform::MapAnnotation*> onMap;
        for (const auto& annotation : controller->mapView()->annotations()) onMap.insert(annotation.get());
        QSet<Platform::MapAnnotation*> shown;
        for (MapsControllerAnnotation* pin : controller->shownAnnotations()) shown.insert(pin);
        EXPECT_EQ(onMap, shown);
        QSet<Platform::MapOverlay*> overlays;
        for (const auto& overlay : controller->mapView()->overlays()) overlays.insert(overlay.get());
        QSet<Platform::MapOverlay*> lines;
        for (Platform::MapPolyline* line : controller->shownConnectionLines()) lines.insert(line);
        EXPECT_EQ(overlays, lines);
    }

    QStringList shownPlaces() const
    {
        QStringList names;
        for (MapsControllerAnnotation* pin : controller->shownAnnotations()) names << pin->place()->place();
        names.sort();
        return names;
    }

    static QStringList placesOfLine(const Platform::MapPolyline* line)
    {
        const QList<std::pair<QString, PlaceSpec>> known = {{"Berlin", Berlin}, {"Paris", Paris},   {"Rome", Rome},
                                                            {"London", London}, {"Madrid", Madrid}, {"Vienna", Vienna},
                                                            {"Accra", Accra}};
        QStringList names;
        for (const auto& c : line->coordinates())
            for (const auto& [name, spec] : known)
                if (qFuzzyCompare(c.latitude, spec.latitude) && qFuzzyCompare(c.longitude + 1000, spec.longitude + 1000))
                    names << name;
        return names;
    }

    RecordingDelegate delegate;
    std::unique_ptr<MapsController> controller;
};

// Person event types: 0 birth, 1 christening, 2 baptism, 3 death, 4 burial,
// 5 cremation, 18 occupation, 19 residence. Family: 0 marriage, 5 engagement, 6 divorce.

TEST_F(MapsControllerTest, DataSourcesComeInDisplayOrderWithTextsAndImages)
{
    startController();
    const QStringList expected = {"births", "deaths", "marriages", "residences", "allEvents", "lifePaths", "familyMigrations"};
    QStringList identifiers;
    QSet<QString> names;
    for (BaseMapsControllerDataSource* source : controller->availableDataSources()) {
        identifiers << source->dataSourceIdentifier();
        EXPECT_FALSE(source->displayName().startsWith(QLatin1Char('_'))) << source->displayName().toStdString();
        EXPECT_FALSE(source->displayExplanation().startsWith(QLatin1Char('_'))) << source->displayExplanation().toStdString();
        EXPECT_FALSE(source->displayPlatformImage().isNull());
        names.insert(source->displayName());
        EXPECT_EQ(controller->dataSourceForIdentifier(source->dataSourceIdentifier()), source);
    }
    EXPECT_EQ(identifiers, expected);
    EXPECT_EQ(names.size(), expected.size());
    EXPECT_EQ(controller->dataSourceForIdentifier(QStringLiteral("unknown")), nullptr);
    EXPECT_EQ(controller->currentDataSource()->dataSourceIdentifier(), QStringLiteral("births"));
}

TEST_F(MapsControllerTest, EachSelectionShowsItsKindsAndYears)
{
    Ref<Person> anna = newPerson(QStringLiteral("Anna"));
    Ref<Person> ben = newPerson(QStringLiteral("Ben"));
    personEvent(anna.get(), 0, QStringLiteral("1850"), Berlin);
    personEvent(anna.get(), 1, QStringLiteral("3 May 1851"), Berlin);
    personEvent(anna.get(), 3, QStringLiteral("1900"), Paris);
    personEvent(anna.get(), 4, QStringLiteral("1901"), Paris);
    personEvent(anna.get(), 19, QStringLiteral("1880"), London);
    personEvent(anna.get(), 18, QStringLiteral("1870"), Madrid);
    personEvent(anna.get(), 0, QStringLiteral("1860"), Nowhere); // no coordinate: never shown
    personEvent(ben.get(), 2, QString(), Vienna);                // no date: shown in every range
    personEvent(ben.get(), 5, QStringLiteral("1930"), Accra);
    Ref<Family> family = newFamily(ben.get(), anna.get());
    familyEvent(family.get(), 0, QStringLiteral("1875"), Rome);
    familyEvent(family.get(), 6, QStringLiteral("1890"), Rome);

    struct Case {
        const char* identifier;
        qint64 minYear;
        qint64 maxYear;
        QStringList places;
    };
    const QList<Case> cases = {
        {"births", 1850, 1851, {"Berlin", "Vienna"}},
        {"deaths", 1900, 1930, {"Accra", "Paris"}},
        {"marriages", 1875, 1875, {"Rome"}},
        {"residences", 1880, 1880, {"London"}},
        {"allEvents", 1850, 1930, {"Accra", "Berlin", "London", "Madrid", "Paris", "Rome", "Vienna"}},
        {"lifePaths", 1850, 1930, {"Accra", "Berlin", "London", "Madrid", "Paris", "Rome", "Vienna"}},
    };
    startController();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        BaseMapsControllerDataSource* source = controller->dataSourceForIdentifier(QString::fromLatin1(c.identifier));
        ASSERT_TRUE(source);
        controller->setCurrentDataSource(source);
        EXPECT_EQ(source->minYear(), c.minYear);
        EXPECT_EQ(source->maxYear(), c.maxYear);
        EXPECT_EQ(source->fromYear(), c.minYear);
        EXPECT_EQ(source->toYear(), c.maxYear);
        EXPECT_EQ(shownPlaces(), c.places);
    }

    // Pins: one per place, titled by the place, with its events in date order.
    controller->setCurrentDataSource(controller->dataSourceForIdentifier(QStringLiteral("allEvents")));
    MapsControllerAnnotation* berlin = pinAt(QStringLiteral("Berlin"));
    ASSERT_TRUE(berlin);
    EXPECT_EQ(berlin->title(), QStringLiteral("Berlin"));
    EXPECT_EQ(berlin->subtitle(), QString::fromUtf8("2 events, 1850–1851"));
    ASSERT_EQ(berlin->events().size(), 2);
    EXPECT_EQ(berlin->events()[0]->type(), 0);
    EXPECT_EQ(pinAt(QStringLiteral("Vienna"))->subtitle(), QStringLiteral("1 event"));
    EXPECT_EQ(pinAt(QStringLiteral("Madrid"))->subtitle(), QStringLiteral("1 event, 1870"));
    EXPECT_DOUBLE_EQ(pinAt(QStringLiteral("Accra"))->coordinate().longitude, 0.0);
    // Kinds in their colours; a place of two kinds in the neutral one.
    EXPECT_NE(pinAt(QStringLiteral("Berlin"))->tintColor(), pinAt(QStringLiteral("Paris"))->tintColor());
    Ref<Person> carl = newPerson(QStringLiteral("Carl"));
    personEvent(carl.get(), 3, QStringLiteral("1899"), Berlin);
    controller->rebuildDataSourcesNow();
    const QColor mixed = pinAt(QStringLiteral("Berlin"))->tintColor();
    EXPECT_NE(mixed, pinAt(QStringLiteral("Paris"))->tintColor());
    EXPECT_NE(mixed, pinAt(QStringLiteral("Vienna"))->tintColor());
}

TEST_F(MapsControllerTest, MigrationsRunFromThePartnersBirthsOverTheFamilyToTheChildren)
{
    Ref<Person> man = newPerson(QStringLiteral("Ben"));
    Ref<Person> woman = newPerson(QStringLiteral("Anna"));
    Ref<Person> child = newPerson(QStringLiteral("Cleo"));
    personEvent(man.get(), 0, QStringLiteral("1850"), Berlin);
    personEvent(woman.get(), 1, QStringLiteral("1852"), Vienna);
    Ref<Family> family = newFamily(man.get(), woman.get());
    family->addChildToFamily(child.get());
    familyEvent(family.get(), 6, QStringLiteral("1890"), London);
    familyEvent(family.get(), 0, QStringLiteral("1875"), Rome);
    personEvent(child.get(), 0, QStringLiteral("1878"), Paris);
    personEvent(child.get(), 3, QStringLiteral("1950"), Madrid); // not part of the migration
    startController(QStringLiteral("familyMigrations"));

    BaseMapsControllerDataSource* source = controller->currentDataSource();
    EXPECT_EQ(source->minYear(), 1850);
    EXPECT_EQ(source->maxYear(), 1890);
    EXPECT_EQ(shownPlaces(), QStringList({"Berlin", "London", "Paris", "Rome", "Vienna"}));
    QSet<QString> lines;
    for (Platform::MapPolyline* line : controller->shownConnectionLines()) lines.insert(placesOfLine(line).join(QLatin1Char('>')));
    EXPECT_EQ(lines, QSet<QString>({"Berlin>Rome", "Vienna>Rome", "Rome>London", "London>Paris"}));

    // Only what lies in the range is joined.
    source->setToYear(1876);
    lines.clear();
    for (Platform::MapPolyline* line : controller->shownConnectionLines()) lines.insert(placesOfLine(line).join(QLatin1Char('>')));
    EXPECT_EQ(lines, QSet<QString>({"Berlin>Rome", "Vienna>Rome"}));
}

TEST_F(MapsControllerTest, LifePathJoinsAPersonsPlacesInDateOrderWithinTheRange)
{
    Ref<Person> anna = newPerson(QStringLiteral("Anna"));
    personEvent(anna.get(), 3, QStringLiteral("1900"), Paris);
    personEvent(anna.get(), 0, QStringLiteral("1850"), Berlin);
    personEvent(anna.get(), 19, QStringLiteral("1870"), London);
    personEvent(anna.get(), 19, QStringLiteral("1871"), London); // the same place twice: one point
    personEvent(anna.get(), 18, QString(), Madrid);              // no date: a pin, but no point of the line
    Ref<Person> ben = newPerson(QStringLiteral("Ben"));
    personEvent(ben.get(), 0, QStringLiteral("1860"), Rome); // one place: no line
    startController(QStringLiteral("lifePaths"));

    QList<Platform::MapPolyline*> lines = controller->shownConnectionLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(placesOfLine(lines[0]), QStringList({"Berlin", "London", "Paris"}));
    EXPECT_TRUE(pinAt(QStringLiteral("Madrid")));

    BaseMapsControllerDataSource* source = controller->currentDataSource();
    source->setToYear(1880);
    lines = controller->shownConnectionLines();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(placesOfLine(lines[0]), QStringList({"Berlin", "London"}));
    source->setFromYear(1860);
    EXPECT_TRUE(controller->shownConnectionLines().isEmpty());
    expectMapMatches();

    source->setFromYear(1800);
    controller->setDisplayConnectionLinesIfPresent(false);
    EXPECT_TRUE(controller->shownConnectionLines().isEmpty());
    controller->setDisplayConnectionLinesIfPresent(true);
    EXPECT_EQ(controller->shownConnectionLines().size(), 1);
    expectMapMatches();
    // Another selection takes the pins and lines of this one off the map.
    controller->setCurrentDataSource(controller->dataSourceForIdentifier(QStringLiteral("deaths")));
    EXPECT_EQ(shownPlaces(), QStringList({"Paris"}));
    expectMapMatches();
}

TEST_F(MapsControllerTest, RangeChangesAddAndRemoveOnlyThePinsThatComeAndGo)
{
    Ref<Person> anna = newPerson(QStringLiteral("Anna"));
    personEvent(anna.get(), 0, QStringLiteral("1800"), Berlin);
    personEvent(anna.get(), 1, QStringLiteral("1850"), Paris);
    personEvent(anna.get(), 2, QStringLiteral("1851"), Paris);
    personEvent(anna.get(), 0, QStringLiteral("1900"), Rome);
    personEvent(anna.get(), 0, QString(), Vienna);
    startController();
    BaseMapsControllerDataSource* source = controller->currentDataSource();
    MapsControllerAnnotation* paris = pinAt(QStringLiteral("Paris"));
    MapsControllerAnnotation* rome = pinAt(QStringLiteral("Rome"));
    MapsControllerAnnotation* vienna = pinAt(QStringLiteral("Vienna"));
    ASSERT_TRUE(paris && rome && vienna);
    BaseMapsControllerLegendLayer* legend = source->legendLayer();
    int legendChanges = 0;
    QObject owner;
    source->addObserver(&owner, QStringLiteral("legendLayer"), 0, [&](auto*, const QString&, const auto&) { ++legendChanges; });

    source->setFromYear(1850);
    EXPECT_EQ(shownPlaces(), QStringList({"Paris", "Rome", "Vienna"}));
    EXPECT_EQ(pinAt(QStringLiteral("Paris")), paris);
    EXPECT_EQ(pinAt(QStringLiteral("Rome")), rome);
    EXPECT_EQ(pinAt(QStringLiteral("Vienna")), vienna); // undated: in every range
    EXPECT_EQ(legendChanges, 1);
    EXPECT_NE(source->legendLayer(), legend);

    source->setToYear(1850);
    EXPECT_EQ(shownPlaces(), QStringList({"Paris", "Vienna"}));
    expectMapMatches();
    EXPECT_EQ(pinAt(QStringLiteral("Paris")), paris);
    EXPECT_EQ(paris->events().size(), 1);
    EXPECT_EQ(paris->subtitle(), QStringLiteral("1 event, 1850"));

    // Clamped to the years there are, and from never after to.
    struct Case {
        bool setFrom;
        qint64 year;
        qint64 from;
        qint64 to;
    };
    const QList<Case> cases = {{false, 2500, 1850, 1900}, {true, 1000, 1800, 1900}, {true, 1950, 1900, 1900},
                               {false, 1700, 1900, 1900}, {true, 1820, 1820, 1900}};
    MapsControllerAnnotation* romeAgain = nullptr;
    for (const Case& c : cases) {
        c.setFrom ? source->setFromYear(c.year) : source->setToYear(c.year);
        EXPECT_EQ(source->fromYear(), c.from) << c.year;
        EXPECT_EQ(source->toYear(), c.to) << c.year;
        if (!romeAgain) romeAgain = pinAt(QStringLiteral("Rome"));
        EXPECT_EQ(pinAt(QStringLiteral("Rome")), romeAgain) << c.year; // in every one of these ranges
    }
    EXPECT_NE(romeAgain, nullptr);

    controller->showAllYears();
    EXPECT_EQ(source->fromYear(), 1800);
    EXPECT_EQ(shownPlaces(), QStringList({"Berlin", "Paris", "Rome", "Vienna"}));
}

TEST_F(MapsControllerTest, DelegateHearsStartAndRangeChangesInOrder)
{
    Ref<Person> anna = newPerson(QStringLiteral("Anna"));
    personEvent(anna.get(), 0, QStringLiteral("1850"), Berlin);
    personEvent(anna.get(), 3, QStringLiteral("1900"), Paris);
    personEvent(anna.get(), 4, QStringLiteral("1902"), Paris);
    startController(QStringLiteral("deaths"));
    EXPECT_EQ(delegate.calls, QStringList({"change deaths", "minmax deaths 1900-1902", "fromto deaths 1900-1902", "message ",
                                           "initial deaths", "rebuilt deaths"}));
    EXPECT_EQ(controller->currentDataSource()->dataSourceIdentifier(), QStringLiteral("deaths"));

    delegate.calls.clear();
    controller->currentDataSource()->setFromYear(1901);
    EXPECT_EQ(delegate.calls, QStringList({"fromto deaths 1901-1902", "rebuilt deaths"}));
    delegate.calls.clear();
    controller->currentDataSource()->setFromYear(1901); // no change, no news
    EXPECT_TRUE(delegate.calls.isEmpty());

    // Another data source: no initial rebuild any more; its range stays as set.
    BaseMapsControllerDataSource* births = controller->dataSourceForIdentifier(QStringLiteral("births"));
    int currentChanges = 0;
    QObject owner;
    controller->addObserver(&owner, QStringLiteral("currentDataSource"), 0, [&](auto*, const QString&, const auto&) { ++currentChanges; });
    controller->setCurrentDataSource(births);
    EXPECT_EQ(currentChanges, 1);
    EXPECT_EQ(delegate.calls, QStringList({"change births", "minmax births 1850-1850", "fromto births 1850-1850", "message ",
                                           "rebuilt births"}));
    EXPECT_EQ(Platform::kvcFromVariant(controller->valueForKey(QStringLiteral("currentDataSource"))),
              static_cast<Platform::KeyValueCoding*>(births));
    delegate.calls.clear();
    controller->setCurrentDataSource(births);
    EXPECT_TRUE(delegate.calls.isEmpty());
}

TEST_F(MapsControllerTest, SelectionWithoutGeolocatedEventsShowsTheMessageAndAnEmptyMap)
{
    Ref<Person> anna = newPerson(QStringLiteral("Anna"));
    personEvent(anna.get(), 0, QStringLiteral("1850"), Berlin);
    personEvent(anna.get(), 3, QStringLiteral("1900"), Nowhere);
    startController();
    EXPECT_EQ(delegate.calls.filter(QStringLiteral("message")), QStringList({"message "}));
    delegate.calls.clear();
    BaseMapsControllerDataSource* deaths = controller->dataSourceForIdentifier(QStringLiteral("deaths"));
    controller->setCurrentDataSource(deaths);
    EXPECT_EQ(delegate.calls.filter(QStringLiteral("message")),
              QStringList({"message No events of this selection have a place with coordinates."}));
    EXPECT_TRUE(controller->shownAnnotations().isEmpty());
    EXPECT_EQ(deaths->minYear(), -1);
    EXPECT_EQ(deaths->maxYear(), -1);
    EXPECT_FALSE(controller->slideshowPossible());
    EXPECT_FALSE(deaths->legendLayer()->hasAnyInformation());
    deaths->setFromYear(1900); // nothing to set
    EXPECT_EQ(deaths->fromYear(), -1);

    // A tree without any place at all is no different.
    controller.reset();
    delegate.calls.clear();
    context->deleteObject(anna.get());
    startController();
    EXPECT_EQ(delegate.calls.filter(QStringLiteral("message")),
              QStringList({"message No events of this selection have a place with coordinates."}));
}

TEST_F(MapsControllerTest, ATreeChangeRebuildsOnceAndKeepsTheRange)
{
    Ref<Person> anna = newPerson(QStringLiteral("Anna"));
    personEvent(anna.get(), 0, QStringLiteral("1850"), Berlin);
    personEvent(anna.get(), 0, QStringLiteral("1860"), Paris);
    EventRef rome = personEvent(anna.get(), 0, QStringLiteral("1900"), Rome);
    ASSERT_TRUE(context->save());
    startController();
    Testing::runUntilIdle();
    BaseMapsControllerDataSource* source = controller->currentDataSource();
    source->setToYear(1870);
    MapsControllerAnnotation* berlin = pinAt(QStringLiteral("Berlin"));
    delegate.calls.clear();

    // Several changes in one pass: one rebuild.
    Ref<Person> ben = newPerson(QStringLiteral("Ben"));
    personEvent(ben.get(), 0, QStringLiteral("1855"), London);
    personEvent(ben.get(), 1, QStringLiteral("1950"), Madrid);
    context->deleteObject(rome.get());
    Testing::advance(0.1);
    EXPECT_EQ(delegate.count(QStringLiteral("rebuilt")), 1);
    EXPECT_EQ(source->maxYear(), 1950);
    EXPECT_EQ(source->fromYear(), 1850);
    EXPECT_EQ(source->toYear(), 1870);
    EXPECT_EQ(shownPlaces(), QStringList({"Berlin", "London", "Paris"}));
    EXPECT_EQ(pinAt(QStringLiteral("Berlin")), berlin);

    // A moved coordinate moves the pin; a renamed place renames it.
    delegate.calls.clear();
    berlin->place()->coordinate()->setLatitude(50.0);
    berlin->place()->setPlace(QStringLiteral("Berlin-Mitte"));
    Testing::advance(0.1);
    EXPECT_EQ(delegate.count(QStringLiteral("rebuilt")), 1);
    MapsControllerAnnotation* moved = pinAt(QStringLiteral("Berlin-Mitte"));
    ASSERT_TRUE(moved);
    EXPECT_DOUBLE_EQ(moved->coordinate().latitude, 50.0);
    EXPECT_EQ(moved->title(), QStringLiteral("Berlin-Mitte"));

    // A place that loses its coordinate loses its pin.
    delegate.calls.clear();
    pinAt(QStringLiteral("London"))->place()->removeCoordinate();
    Testing::advance(0.1);
    EXPECT_EQ(delegate.count(QStringLiteral("rebuilt")), 1);
    EXPECT_EQ(shownPlaces(), QStringList({"Berlin-Mitte", "Paris"}));

    // A person's new name reaches the pin's legend without reading the tree again.
    delegate.calls.clear();
    anna->setFirstName(QStringLiteral("Annette"));
    Testing::advance(0.1);
    EXPECT_EQ(delegate.count(QStringLiteral("rebuilt")), 0);
    auto legend = Platform::ref_cast<MapsControllerAnnotationLegendLayer>(source->legendLayerForAnnotation(pinAt(QStringLiteral("Paris"))));
    ASSERT_TRUE(legend);
    EXPECT_TRUE(legend->rows()[0].name.contains(QStringLiteral("Annette")));
}

TEST_F(MapsControllerTest, SelectionsNotShownFollowTheTreeWhenShown)
{
    Ref<Person> anna = newPerson(QStringLiteral("Anna"));
    personEvent(anna.get(), 0, QStringLiteral("1850"), Berlin);
    personEvent(anna.get(), 19, QStringLiteral("1870"), London);
    startController();
    BaseMapsControllerDataSource* lifePaths = controller->dataSourceForIdentifier(QStringLiteral("lifePaths"));
    EXPECT_EQ(lifePaths->maxYear(), 1870);

    // Changed while births are shown: the life paths know it when asked.
    personEvent(anna.get(), 3, QStringLiteral("1900"), Paris);
    Ref<Person> ben = newPerson(QStringLiteral("Ben"));
    Ref<Family> family = newFamily(ben.get(), anna.get());
    familyEvent(family.get(), 0, QStringLiteral("1875"), Rome);
    Testing::advance(0.1);
    EXPECT_EQ(lifePaths->maxYear(), 1900);
    auto* legend = dynamic_cast<MapsControllerDataSourceLegendLayer*>(lifePaths->legendLayer());
    ASSERT_TRUE(legend);
    EXPECT_EQ(legend->items().constLast().text, QStringLiteral("Life paths: 1"));
    controller->setCurrentDataSource(lifePaths);
    ASSERT_EQ(controller->shownConnectionLines().size(), 1);
    // The family's marriage is on the wife's way.
    EXPECT_EQ(placesOfLine(controller->shownConnectionLines()[0]), QStringList({"Berlin", "London", "Rome", "Paris"}));
}

TEST_F(MapsControllerTest, StartFitsTheCameraToTheRequestedRectOrToAllPins)
{
    Ref<Person> anna = newPerson(QStringLiteral("Anna"));
    personEvent(anna.get(), 0, QStringLiteral("1850"), Berlin);
    personEvent(anna.get(), 1, QStringLiteral("1851"), Madrid);
    personEvent(anna.get(), 3, QStringLiteral("1900"), Accra);
    auto contains = [](const QRectF& rect, const PlaceSpec& place) {
        return rect.contains(Platform::MKMapPointForCoordinate({place.latitude, place.longitude}));
    };
    startController();
    QRectF visible = controller->mapView()->visibleMapRect();
    EXPECT_TRUE(contains(visible, Berlin));
    EXPECT_TRUE(contains(visible, Madrid));
    EXPECT_FALSE(contains(visible, Accra)); // a death, not shown
    EXPECT_LT(visible.width(), Platform::MKMapSizeWorld / 8);

    // Another selection keeps the camera, unless always fitted anew.
    controller->setCurrentDataSource(controller->dataSourceForIdentifier(QStringLiteral("allEvents")));
    Testing::advance(2.0);
    EXPECT_FALSE(contains(controller->mapView()->visibleMapRect(), Accra));
    controller->setAlwaysSizeToFitForNewDatasource(true);
    controller->setCurrentDataSource(controller->dataSourceForIdentifier(QStringLiteral("deaths")));
    controller->setCurrentDataSource(controller->dataSourceForIdentifier(QStringLiteral("allEvents")));
    Testing::advance(2.0);
    visible = controller->mapView()->visibleMapRect();
    EXPECT_TRUE(contains(visible, Accra));
    EXPECT_TRUE(contains(visible, Berlin));

    // The delegate's wish comes first.
    controller.reset();
    const QRectF wanted = Platform::mapRectForCoordinates({{Rome.latitude, Rome.longitude}, {Paris.latitude, Paris.longitude}});
    delegate.requestedRect = wanted;
    startController();
    visible = controller->mapView()->visibleMapRect();
    EXPECT_TRUE(visible.contains(wanted.center()));
    EXPECT_FALSE(contains(visible, Berlin));
}

TEST_F(MapsControllerTest, DataSourceLegendFlowsItsKindsInRows)
{
    using Item = MapsControllerDataSourceLegendLayer::Item;
    const QList<Item> items = {{Qt::red, QStringLiteral("Births: 12"), 12, false},
                               {Qt::blue, QStringLiteral("Deaths: 3"), 3, false},
                               {Qt::green, QStringLiteral("Life paths: 0"), 0, true}};
    auto legend = Platform::make<MapsControllerDataSourceLegendLayer>(items);
    const qint64 oneRow = MapsControllerDataSourceLegendLayer::RowHeight;
    EXPECT_EQ(legend->requiredHeightForWidth(2000), oneRow);
    // So narrow that each entry takes a row of its own (but never less than one entry a row).
    EXPECT_EQ(legend->requiredHeightForWidth(10), 3 * oneRow);
    const qint64 middle = legend->requiredHeightForWidth(130);
    EXPECT_GE(middle, oneRow);
    EXPECT_LE(middle, 3 * oneRow);
    EXPECT_TRUE(legend->hasAnyInformation());

    legend->setBounds(QRectF(0, 0, 10, 3 * oneRow));
    EXPECT_FALSE(legend->canShowMoreInformationForCurrentBounds());
    legend->setBounds(QRectF(0, 0, 10, 3 * oneRow - 1));
    EXPECT_TRUE(legend->canShowMoreInformationForCurrentBounds());
    legend->setBounds(QRectF(0, 0, 2000, oneRow));
    EXPECT_FALSE(legend->canShowMoreInformationForCurrentBounds());

    auto empty = Platform::make<MapsControllerDataSourceLegendLayer>(QList<Item>{{Qt::red, QStringLiteral("Births: 0"), 0, false}});
    EXPECT_FALSE(empty->hasAnyInformation());
    EXPECT_FALSE(Platform::make<MapsControllerDataSourceLegendLayer>()->hasAnyInformation());
    EXPECT_EQ(Platform::make<MapsControllerDataSourceLegendLayer>()->requiredHeightForWidth(300), 0);
}

TEST_F(MapsControllerTest, DataSourceLegendCountsTheRange)
{
    Ref<Person> anna = newPerson(QStringLiteral("Anna"));
    personEvent(anna.get(), 0, QStringLiteral("1850"), Berlin);
    personEvent(anna.get(), 3, QStringLiteral("1900"), Paris);
    personEvent(anna.get(), 19, QStringLiteral("1880"), London);
    personEvent(anna.get(), 19, QStringLiteral("1881"), London);
    startController(QStringLiteral("allEvents"));
    auto texts = [&] {
        QStringList list;
        auto* legend = dynamic_cast<MapsControllerDataSourceLegendLayer*>(controller->currentDataSource()->legendLayer());
        for (const auto& item : legend->items()) list << item.text;
        return list;
    };
    EXPECT_EQ(texts(), QStringList({"Births: 1", "Deaths: 1", "Residences: 2"}));
    controller->currentDataSource()->setToYear(1880);
    EXPECT_EQ(texts(), QStringList({"Births: 1", "Residences: 1"}));

    controller->setCurrentDataSource(controller->dataSourceForIdentifier(QStringLiteral("lifePaths")));
    EXPECT_EQ(texts(), QStringList({"Events: 4", "Life paths: 1"}));
    controller->currentDataSource()->setFromYear(1890);
    controller->currentDataSource()->setToYear(1890);
    EXPECT_EQ(texts(), QStringList({"Events: 0", "Life paths: 0"}));
    EXPECT_FALSE(controller->currentDataSource()->legendLayer()->hasAnyInformation());
}

TEST_F(MapsControllerTest, AnnotationLegendListsThePlacesEventsByDate)
{
    Ref<Person> anna = newPerson(QStringLiteral("Anna"));
    Ref<Person> ben = newPerson(QStringLiteral("Ben"));
    personEvent(anna.get(), 4, QStringLiteral("12 Jan 1901"), Paris);
    personEvent(ben.get(), 0, QStringLiteral("1850"), Paris);
    personEvent(anna.get(), 3, QStringLiteral("10 Jan 1901"), Paris);
    Ref<Family> family = newFamily(ben.get(), anna.get());
    familyEvent(family.get(), 0, QStringLiteral("1875"), Paris);
    personEvent(ben.get(), 0, QStringLiteral("1860"), Rome);
    startController(QStringLiteral("allEvents"));
    BaseMapsControllerDataSource* source = controller->currentDataSource();
    MapsControllerAnnotation* paris = pinAt(QStringLiteral("Paris"));
    ASSERT_TRUE(paris);
    auto legend = Platform::ref_cast<MapsControllerAnnotationLegendLayer>(source->legendLayerForAnnotation(paris));
    ASSERT_TRUE(legend);
    EXPECT_EQ(legend->title(), QStringLiteral("Paris"));
    QStringList dates;
    for (const auto& row : legend->rows()) dates << row.date;
    EXPECT_EQ(dates, QStringList({"1850", "1875", "10 Jan 1901", "12 Jan 1901"}));
    EXPECT_EQ(legend->rows()[0].name, ben->objectDescription());
    EXPECT_EQ(legend->rows()[1].name, family->objectDescription());
    EXPECT_EQ(legend->rows()[2].type, EventCatalogue::localizedString(QStringLiteral("_PersonEvent_Death")));
    EXPECT_TRUE(legend->hasAnyInformation());
    EXPECT_EQ(legend->requiredHeightForWidth(400), 8 + MapsControllerAnnotationLegendLayer::TitleHeight
                                                       + 4 * MapsControllerAnnotationLegendLayer::RowHeight);

    // The range limits the rows; a pin of another selection has no legend here.
    source->setToYear(1880);
    legend = Platform::ref_cast<MapsControllerAnnotationLegendLayer>(source->legendLayerForAnnotation(paris));
    EXPECT_EQ(legend->rows().size(), 2);
    EXPECT_FALSE(controller->dataSourceForIdentifier(QStringLiteral("births"))->legendLayerForAnnotation(paris));
    Platform::MapPointAnnotation foreign;
    EXPECT_FALSE(source->legendLayerForAnnotation(&foreign));
}

TEST_F(MapsControllerTest, MarkingExtremesBadgesTheFullestAndEmptiestPlaces)
{
    Ref<Person> anna = newPerson(QStringLiteral("Anna"));
    for (const char* year : {"1850", "1851", "1852"}) personEvent(anna.get(), 0, QString::fromLatin1(year), Berlin);
    for (const char* year : {"1853", "1854"}) personEvent(anna.get(), 0, QString::fromLatin1(year), Paris);
    personEvent(anna.get(), 0, QStringLiteral("1855"), Rome);
    startController();
    EXPECT_EQ(pinAt(QStringLiteral("Berlin"))->badgeCount(), 0);
    controller->setDisplayMinimalOrMaximalValuesIfPresent(true);
    EXPECT_EQ(pinAt(QStringLiteral("Berlin"))->badgeCount(), 3);
    EXPECT_TRUE(pinAt(QStringLiteral("Berlin"))->isMaximal());
    EXPECT_EQ(pinAt(QStringLiteral("Paris"))->badgeCount(), 0);
    EXPECT_EQ(pinAt(QStringLiteral("Rome"))->badgeCount(), 1);
    EXPECT_FALSE(pinAt(QStringLiteral("Rome"))->isMaximal());
    // Within the range: Paris now has the most.
    controller->currentDataSource()->setFromYear(1852);
    EXPECT_EQ(pinAt(QStringLiteral("Paris"))->badgeCount(), 2);
    EXPECT_EQ(pinAt(QStringLiteral("Berlin"))->badgeCount(), 1);
    EXPECT_EQ(pinAt(QStringLiteral("Rome"))->badgeCount(), 1);
    controller->setDisplayMinimalOrMaximalValuesIfPresent(false);
    EXPECT_EQ(pinAt(QStringLiteral("Paris"))->badgeCount(), 0);
}

class MapsControllerSlideshowTest : public MapsControllerTest {
protected:
    // Births in 1800, 1805, 1830, 1840 and 1846 (each at its own place).
    void SetUp() override
    {
        MapsControllerTest::SetUp();
        Ref<Person> anna = newPerson(QStringLiteral("Anna"));
        const QList<std::pair<const char*, PlaceSpec>> births = {
            {"1800", Berlin}, {"1805", Paris}, {"1830", Rome}, {"1840", London}, {"1846", Madrid}};
        for (const auto& [year, place] : births) personEvent(anna.get(), 0, QString::fromLatin1(year), place);
        startController();
        controller->setSlideshowYearStep(10);
        controller->setSlideshowStepDelay(2.0);
        controller->setSlideshowSizeToFitWithEachStep(false);
        controller->addObserver(&owner, QStringLiteral("slideshowRunning"), Platform::KeyValueObservingOptionNew,
                                [&](auto*, const QString&, const Platform::KeyValueChange& change) {
                                    runningChanges << change.newValue.toBool();
                                });
        delegate.calls.clear();
    }

    // The ranges shown, one per delegate report.
    QStringList ranges() const { return delegate.calls.filter(QStringLiteral("fromto")).replaceInStrings(QStringLiteral("fromto births "), QString()); }

    QObject owner;
    QList<bool> runningChanges;
};

TEST_F(MapsControllerSlideshowTest, WindowStepsJumpOverEmptyYearsAndStopAtTheEnd)
{
    controller->setSlideshowOnlyIncreaseToYear(false);
    controller->setSlideshowJumpOverYearsWithoutEvents(true);
    ASSERT_TRUE(controller->slideshowPossible());
    controller->startSlideshow();
    EXPECT_TRUE(controller->slideshowRunning());
    EXPECT_EQ(runningChanges, QList<bool>({true}));
    EXPECT_EQ(delegate.calls.first(), QStringLiteral("start slideshow"));
    EXPECT_EQ(ranges(), QStringList({"1800-1809"}));
    EXPECT_EQ(shownPlaces(), QStringList({"Berlin", "Paris"}));

    Testing::advance(1.9);
    EXPECT_EQ(ranges().size(), 1); // not yet
    controller->setSlideshowStepDelay(1.0); // the new pace counts from now
    Testing::advance(0.9);
    EXPECT_EQ(ranges().size(), 1);
    Testing::advance(0.2);
    // 1810-1819 and 1820-1829 hold nothing: straight to 1830-1839.
    EXPECT_EQ(ranges(), QStringList({"1800-1809", "1830-1839"}));
    EXPECT_EQ(shownPlaces(), QStringList({"Rome"}));
    Testing::advance(2.0);
    EXPECT_EQ(ranges().last(), QStringLiteral("1840-1846")); // the last step ends at the last year
    EXPECT_FALSE(controller->slideshowRunning());
    EXPECT_EQ(runningChanges, QList<bool>({true, false}));
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("stop slideshow"));
    Testing::advance(10.0);
    EXPECT_EQ(ranges().size(), 3);
}

TEST_F(MapsControllerSlideshowTest, OnlyIncreasingToYearKeepsTheStartAndVisitsEveryStep)
{
    controller->setSlideshowOnlyIncreaseToYear(true);
    controller->setSlideshowJumpOverYearsWithoutEvents(false);
    controller->startSlideshow();
    Testing::advance(2.0 * 5);
    EXPECT_EQ(ranges(), QStringList({"1800-1809", "1800-1819", "1800-1829", "1800-1839", "1800-1846"}));
    EXPECT_FALSE(controller->slideshowRunning());
    EXPECT_EQ(delegate.count(QStringLiteral("stop slideshow")), 1);
}

TEST_F(MapsControllerSlideshowTest, StartsAtTheFromYearWhenAskedAndStopsWhenTheSelectionChanges)
{
    controller->currentDataSource()->setFromYear(1830);
    delegate.calls.clear();
    controller->setSlideshowAlwaysStartsAtCurrentFromYear(true);
    controller->startSlideshow();
    EXPECT_EQ(ranges(), QStringList({"1830-1839"}));
    controller->startSlideshow(); // already running: nothing new
    EXPECT_EQ(delegate.count(QStringLiteral("start slideshow")), 1);

    controller->setCurrentDataSource(controller->dataSourceForIdentifier(QStringLiteral("allEvents")));
    EXPECT_FALSE(controller->slideshowRunning());
    EXPECT_EQ(delegate.count(QStringLiteral("stop slideshow")), 1);
    const qsizetype calls = delegate.calls.size();
    Testing::advance(10.0);
    EXPECT_EQ(delegate.calls.size(), calls);

    // From the first year otherwise; stopped by hand.
    controller->setSlideshowAlwaysStartsAtCurrentFromYear(false);
    controller->setCurrentDataSource(controller->dataSourceForIdentifier(QStringLiteral("births")));
    delegate.calls.clear();
    controller->startSlideshow();
    EXPECT_EQ(ranges(), QStringList({"1800-1809"}));
    controller->stopSlideshow();
    EXPECT_FALSE(controller->slideshowRunning());
    Testing::advance(10.0);
    EXPECT_EQ(ranges().size(), 1);
}

TEST_F(MapsControllerSlideshowTest, NoSlideshowWithoutTwoYears)
{
    BaseMapsControllerDataSource* residences = controller->dataSourceForIdentifier(QStringLiteral("residences"));
    int possibleChanges = 0;
    controller->addObserver(&owner, QStringLiteral("slideshowPossible"), 0, [&](auto*, const QString&, const auto&) { ++possibleChanges; });
    controller->setCurrentDataSource(residences);
    EXPECT_FALSE(controller->slideshowPossible());
    EXPECT_EQ(possibleChanges, 1);
    controller->startSlideshow();
    EXPECT_FALSE(controller->slideshowRunning());
    EXPECT_EQ(delegate.count(QStringLiteral("start slideshow")), 0);
}

TEST_F(MapsControllerTest, SelectingAPinAndItsCalloutReachTheDelegate)
{
    Ref<Person> anna = newPerson(QStringLiteral("Anna"));
    EventRef birth = personEvent(anna.get(), 0, QStringLiteral("1850"), Berlin);
    startController();
    Platform::MapView* map = controller->mapView();
    ASSERT_TRUE(map);
    ASSERT_TRUE(map->delegate());
    MapsControllerAnnotation* pin = pinAt(QStringLiteral("Berlin"));
    Platform::MapAnnotationViewRef view = map->delegate()->viewForAnnotation(map, pin);
    ASSERT_TRUE(view);
    auto* pinView = dynamic_cast<Platform::MapPinAnnotationView*>(view.get());
    ASSERT_TRUE(pinView);
    EXPECT_EQ(pinView->pinTintColor(), pin->tintColor());
    EXPECT_TRUE(view->canShowCallout());
    ASSERT_TRUE(view->hasRightCalloutAccessory());
    view->rightCalloutAction()();
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("edit"));
    EXPECT_EQ(delegate.editedObject, birth->assignedPlace().get());
    map->delegate()->didSelectAnnotationView(map, view.get());
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("select Berlin"));

    controller->setShowUserPosition(false);
    EXPECT_FALSE(map->showsUserLocation());
}
