/*
 * Tests how an event's place text, its assigned Place object and the person's birth and death
 * place keys are kept in agreement. Writing components or a text looks for a matching Place in the
 * context and, depending on the way in, makes one or leaves the event without. The number of Place
 * objects shows whether one was reused or added. Changes also run the other way, from a Place to
 * its events, and have to survive undo and redo.
 */
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/UndoManager.h"
#include "TreeFixture.h"

using Platform::ManagedObjectRef;
using Platform::Ref;

// Adds to the tree fixture the means to make an event with a person behind it and to count places.
// The context comes from the fixture.
class EventPlaceTest : public TreeFixture {
protected:
    // Makes a fresh person for each call, so two events from here never share one.
    EventRef newEvent()
    {
        Ref<BaseObject> person(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));
        persons.append(person);
        return PersonDates::createNewPersonEvent(person.get());
    }

    // Counts by a fetch from the context, so places that no event uses any more are included.
    qint64 placeCount() { return context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Place"))).size(); }

    // Leaves empty components out of the map, so a missing key and an empty component are the same
    // to the caller.
    static QVariantMap components(const QString& place, const QString& country)
    {
        QVariantMap m;
        if (!place.isEmpty()) m.insert(QStringLiteral("place"), place);
        if (!country.isEmpty()) m.insert(QStringLiteral("country"), country);
        return m;
    }

    // Keeps a reference to the persons made by newEvent for as long as the test runs, since
    // newEvent itself returns only the event.
    QList<Ref<BaseObject>> persons;
};

TEST_F(EventPlaceTest, DictionaryFindsOrMakesThePlaceAndItsCoordinate)
{
    EventRef first = newEvent();
    // The spaces around the name are deliberate: both the place and the event must end up with the
    // trimmed Berlin.
    QVariantMap berlin = components(QStringLiteral(" Berlin "), QStringLiteral("Germany"));
    berlin.insert(QStringLiteral("latitude"), 52.52);
    berlin.insert(QStringLiteral("longitude"), 13.405);
    // This write goes through the key, the later ones call the setter directly; both have to lead
    // to an assigned place.
    first->setValueForKey(berlin, QStringLiteral("placeComponentsDictionary"));
    Ref<Place> place = first->assignedPlace();
    ASSERT_TRUE(place);
    EXPECT_EQ(place->place(), QStringLiteral("Berlin"));
    EXPECT_EQ(first->stringValue(QStringLiteral("place")), QStringLiteral("Berlin"));
    ASSERT_TRUE(place->hasCoordinate());
    EXPECT_DOUBLE_EQ(place->coordinate()->latitude(), 52.52);

    // The same components find the same place; the answer carries it all.
    EventRef second = newEvent();
    second->setPlaceComponentsDictionary(components(QStringLiteral("Berlin"), QStringLiteral("Germany")));
    EXPECT_EQ(second->assignedPlace().get(), place.get());
    EXPECT_EQ(placeCount(), 1);
    const QVariantMap read = second->placeComponentsDictionary();
    EXPECT_EQ(read.value(QStringLiteral("locationString")).toString(), QStringLiteral("Berlin, Germany"));
    // The second event was given no coordinate, so this value can only come from the place it
    // shares with the first.
    EXPECT_DOUBLE_EQ(read.value(QStringLiteral("longitude")).toDouble(), 13.405);
    EXPECT_FALSE(read.contains(QStringLiteral("county")));
    EXPECT_EQ(Platform::objectFromVariant<Place>(read.value(QStringLiteral("assignedPlace"))), place.get());

    // Another county is another place; all empty is no place at all.
    QVariantMap other = components(QStringLiteral("Berlin"), QStringLiteral("Germany"));
    // All four components count in the match, so Berlin with a county does not find the Berlin
    // without one and a second place is made.
    other.insert(QStringLiteral("county"), QStringLiteral("Mitte"));
    second->setPlaceComponentsDictionary(other);
    EXPECT_NE(second->assignedPlace().get(), place.get());
    EXPECT_EQ(placeCount(), 2);
    second->setPlaceComponentsDictionary({});
    EXPECT_FALSE(second->assignedPlace());
    EXPECT_TRUE(second->locationString().isEmpty());

    // Garbage coordinates are ignored, the place is still assigned.
    QVariantMap bad = components(QStringLiteral("Paris"), QStringLiteral("France"));
    // One value is not a number and the other is beyond the 180 degrees of longitude, so no
    // coordinate may be made from them.
    bad.insert(QStringLiteral("latitude"), QStringLiteral("north"));
    bad.insert(QStringLiteral("longitude"), 500.0);
    second->setPlaceComponentsDictionary(bad);
    ASSERT_TRUE(second->assignedPlace());
    EXPECT_FALSE(second->assignedPlace()->hasCoordinate());
}

// Changes the text on the event, then the name on the place, and after each step checks the side
// that was not touched.
TEST_F(EventPlaceTest, TextAndPlaceStayInStepFromEitherSide)
{
    EventRef event = newEvent();
    event->setPlaceComponentsDictionary(components(QStringLiteral("Rome"), QStringLiteral("Italy")));
    Ref<Place> rome = event->assignedPlace();
    ASSERT_TRUE(rome);

    // Typing the text directly keeps only an existing matching place.
    event->setValueForKey(QStringLiteral("Milan"), QStringLiteral("place"));
    // No place is called Milan. Unlike the dictionary, the plain text key makes none, so the event
    // loses its assignment and the count stays at 1.
    EXPECT_FALSE(event->assignedPlace());
    EXPECT_EQ(placeCount(), 1);
    event->setValueForKey(QStringLiteral("Rome"), QStringLiteral("place"));
    EXPECT_EQ(event->assignedPlace().get(), rome.get());

    // Renaming the place renames its events; assigning copies the text.
    int heard = 0;
    QObject owner;
    // The location string is put together from the components, so its observers must hear of a
    // renamed place although nobody wrote to the event.
    event->addObserver(&owner, QStringLiteral("locationString"), 0,
                       [&](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { ++heard; });
    rome->setPlace(QStringLiteral("Roma"));
    EXPECT_EQ(event->stringValue(QStringLiteral("place")), QStringLiteral("Roma"));
    EXPECT_EQ(event->assignedPlace().get(), rome.get());
    // At least one notice is needed; a single rename may cause more.
    EXPECT_GE(heard, 1);

    ManagedObjectRef madrid = context->insertNewObject(QStringLiteral("Place"));
    madrid->setValueForKey(QStringLiteral("Madrid"), QStringLiteral("place"));
    madrid->setValueForKey(QStringLiteral("Spain"), QStringLiteral("country"));
    // Assigns from the side of the place: adding the event to its events must replace the event's
    // former place and text.
    madrid->addObject(event.get(), QStringLiteral("events"));
    EXPECT_EQ(event->locationString(), QStringLiteral("Madrid, Spain"));

    // Deleting the place keeps the event's text.
    context->deleteObject(madrid.get());
    EXPECT_FALSE(event->assignedPlace());
    EXPECT_EQ(event->locationString(), QStringLiteral("Madrid, Spain"));
}

// Checks that making the place, assigning it and copying the text are undone and redone as one
// step.
TEST_F(EventPlaceTest, UndoOfADictionaryRemovesTheMadePlace)
{
    Platform::UndoManager undo;
    context->setUndoManager(&undo);
    EventRef event = newEvent();
    // Saving, letting the event loop run and clearing the stack keep the creation of the event out
    // of the undo history, so undo reaches only the dictionary.
    ASSERT_TRUE(context->save());
    Testing::advance(0);
    undo.removeAllActions();

    undo.beginUndoGrouping();
    event->setPlaceComponentsDictionary(components(QStringLiteral("Oslo"), QStringLiteral("Norway")));
    undo.endUndoGrouping();
    EXPECT_EQ(placeCount(), 1);
    undo.undo();
    // Lets the context take in the undone insertion before the places are counted.
    context->processPendingChanges();
    EXPECT_EQ(placeCount(), 0);
    EXPECT_FALSE(event->assignedPlace());
    EXPECT_TRUE(event->locationString().isEmpty());
    undo.redo();
    ASSERT_TRUE(event->assignedPlace());
    EXPECT_EQ(event->locationString(), QStringLiteral("Oslo, Norway"));
    // The undo manager is a local object and ends with this test, so the context must let go of it
    // first.
    context->setUndoManager(nullptr);
}

// ---------------------------------------------------------------- birth and death places written by key

namespace EventPlaceTestSupport {

// Looks up the type number by key, so the tests do not depend on the numbering.
qint64 personEventType(const char* key)
{
    return EventCatalogue::eventTypeForKey(EventKind::Person, QString::fromLatin1(key));
}

} // namespace EventPlaceTestSupport

// A birth or death place is written on the person but stored in an event. The steps follow one
// birth event from its creation through a change of place to the loss of it.
TEST_F(EventPlaceTest, BirthPlaceByKeyMakesTheEventAndFindsOrMakesThePlace)
{
    using EventPlaceTestSupport::personEventType;
    Ref<BaseObject> a(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));
    Ref<BaseObject> b(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));

    // Clearing a place nobody has makes nothing.
    a->setValueForKey(QString(), QStringLiteral("birthPlace"));
    EXPECT_TRUE(PersonDates::events(a.get()).isEmpty());

    a->setValueForKey(QStringLiteral("Bergen"), QStringLiteral("birthPlace"));
    ASSERT_EQ(PersonDates::events(a.get()).size(), 1);
    EventRef birth = PersonDates::events(a.get()).first();
    EXPECT_EQ(birth->type(), personEventType("_PersonEvent_Birth"));
    EXPECT_EQ(a->valueForKey(QStringLiteral("birthPlace")).toString(), QStringLiteral("Bergen"));
    ASSERT_TRUE(birth->assignedPlace());
    EXPECT_EQ(placeCount(), 1);

    // The same text for someone else reuses the tree's place.
    b->setValueForKey(QStringLiteral("Bergen"), QStringLiteral("deathPlace"));
    ASSERT_EQ(PersonDates::events(b.get()).size(), 1);
    EXPECT_EQ(PersonDates::events(b.get()).first()->type(), personEventType("_PersonEvent_Death"));
    EXPECT_EQ(PersonDates::events(b.get()).first()->assignedPlace().get(), birth->assignedPlace().get());
    EXPECT_EQ(placeCount(), 1);

    // A complete location string fills the four components.
    a->setValueForKey(QStringLiteral("Fana, Hordaland, Vestland, Norway"), QStringLiteral("birthPlace"));
    EXPECT_EQ(PersonDates::events(a.get()).size(), 1) << "the same birth event again";
    EXPECT_EQ(birth->valueForKey(QStringLiteral("county")).toString(), QStringLiteral("Hordaland"));
    EXPECT_EQ(birth->valueForKey(QStringLiteral("country")).toString(), QStringLiteral("Norway"));
    ASSERT_TRUE(birth->assignedPlace());
    EXPECT_EQ(birth->assignedPlace()->state(), QStringLiteral("Vestland"));
    // Bergen is still counted, since the other person's death uses it; the new components made the
    // second place.
    EXPECT_EQ(placeCount(), 2);

    // Clearing keeps the event but drops its place.
    a->setValueForKey(QString(), QStringLiteral("birthPlace"));
    EXPECT_EQ(PersonDates::events(a.get()).size(), 1);
    EXPECT_FALSE(a->valueForKey(QStringLiteral("birthPlace")).isValid());
    EXPECT_FALSE(birth->assignedPlace());
}

// Writing has to pick the same event that reading picks. Otherwise the value just set would not be
// the one read back.
TEST_F(EventPlaceTest, BirthPlaceByKeyGoesToTheEventItIsReadFrom)
{
    using EventPlaceTestSupport::personEventType;
    Ref<BaseObject> p(dynamic_cast<BaseObject*>(context->insertNewObject(QStringLiteral("Person")).get()));
    // Only a dated christening: it gives the birth date, so it takes the place.
    EventRef christening = PersonDates::createNewPersonEvent(p.get());
    christening->setType(personEventType("_PersonEvent_Christening"));
    christening->setDate(QStringLiteral("1 May 1800"));
    p->setValueForKey(QStringLiteral("Voss"), QStringLiteral("birthPlace"));
    // Still one event: the christening took the place and no birth was added beside it.
    EXPECT_EQ(PersonDates::events(p.get()).size(), 1);
    EXPECT_EQ(christening->locationString(), QStringLiteral("Voss"));

    // An undated birth without place does not take over.
    EventRef birth = PersonDates::createNewPersonEvent(p.get());
    birth->setType(personEventType("_PersonEvent_Birth"));
    // The birth now exists but has neither date nor place, so the write must still reach the
    // christening and leave the birth empty.
    p->setValueForKey(QStringLiteral("Odda"), QStringLiteral("birthPlace"));
    EXPECT_EQ(christening->locationString(), QStringLiteral("Odda"));
    EXPECT_TRUE(birth->locationString().isEmpty());
    EXPECT_EQ(p->valueForKey(QStringLiteral("birthPlace")).toString(), QStringLiteral("Odda"));
}
