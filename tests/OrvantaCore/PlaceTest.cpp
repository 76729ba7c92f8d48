/*
 * Drives places and their coordinates through a managed object context and checks what the model
 * reports back. Most tests build objects with the fixture helpers, make one change by setter, by
 * key or by a merge, and then read the result through the same context. The coordinate tests write
 * either the decimal or the degree form and expect the other to follow. The merge tests hang
 * events, notes, labels, citations and media on several places, merge them, and follow the
 * references through undo, redo and, in one case, a reopened tree. Where undo is tested, setup
 * steps are kept off the undo stack, so that one undo reverses just the change under test.
 */
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Model/Source.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <cmath>
#include <gtest/gtest.h>

#include "TreeFixture.h"
#include <limits>
#include <memory>

using namespace Platform;

namespace PlaceTestSupport {

class PlaceTest : public TreeFixture {
protected:
    // Inserts a place and writes only the components that are not empty. An omitted county or
    // country is therefore never set, which matters to the merge tests, where an unset component
    // is a gap to be filled.
    Ref<Place> makePlace(const QString& name, const QString& county = {}, const QString& state = {},
                         const QString& country = {})
    {
        ManagedObjectRef o = context->insertNewObject(QStringLiteral("Place"));
        Ref<Place> p(dynamic_cast<Place*>(o.get()));
        EXPECT_TRUE(p);
        if (!name.isEmpty()) p->setPlace(name);
        if (!county.isEmpty()) p->setCounty(county);
        if (!state.isEmpty()) p->setState(state);
        if (!country.isEmpty()) p->setCountry(country);
        return p;
    }

    // Links an event to a place twice over: by the assignedPlace relation and by a text copy of
    // the place's name. The county, state and country texts are left alone, so a value found there
    // later must have come from the code under test.
    ManagedObjectRef makeEvent(const QString& entity, Place* place)
    {
        ManagedObjectRef e = context->insertNewObject(entity);
        e->setObjectForKey(place, QStringLiteral("assignedPlace"));
        e->setValueForKey(place->place(), QStringLiteral("place"));
        return e;
    }

    // Returns only the coordinate; the place that owns it goes into places. Both setters are
    // checked here, so a test that starts from a refused value fails in its setup and not at some
    // later comparison.
    Ref<Coordinate> coordinateAt(double latitude, double longitude)
    {
        Ref<Place> p = makePlace(QStringLiteral("Somewhere"));
        places.append(p);
        Ref<Coordinate> c = p->createCoordinate();
        EXPECT_TRUE(c->setLatitude(latitude));
        EXPECT_TRUE(c->setLongitude(longitude));
        return c;
    }

    // Holds the places made by coordinateAt() until the test ends, as the caller never sees them.
    QList<Ref<Place>> places;
};

// Degree, minute and second components are compared as text, so an expected value has to be a
// string variant even where it looks like a number.
QVariant text(const char* s)
{
    return QVariant(QString::fromUtf8(s));
}

// Every stored value of one axis, to show that a refused write changed nothing.
QVariantList axisValues(const Coordinate* c)
{
    // The ten values come in a fixed order, five for latitude and five for longitude, so two
    // snapshots can be compared with a plain ==. Both axes are included, which also reveals a
    // write to one axis that disturbs the other.
    QVariantList values;
    for (const char* key : {"latitude", "latitudeDegrees", "latitudeMinutes", "latitudeSeconds", "latitudeIsSouth",
                            "longitude", "longitudeDegrees", "longitudeMinutes", "longitudeSeconds", "longitudeIsWest"})
        values.append(c->valueForKey(QString::fromLatin1(key)));
    return values;
}

} // namespace PlaceTestSupport

using PlaceTestSupport::PlaceTest;
using PlaceTestSupport::text;

// Decimal values give the degree form, rounded to whole seconds, and the
// readable text; zero components are absent.
TEST_F(PlaceTest, DecimalValuesGiveTheDegreeFormAndReadableText)
{
    // The components are QVariants and not strings because a zero component is expected to be
    // missing, which an invalid QVariant can express and a string cannot.
    struct Case {
        double latitude, longitude;
        QVariant latD, latM, latS;
        bool south;
        QVariant lonD, lonM, lonS;
        bool west;
        const char* readableLat;
        const char* readableLon;
    };
    const QVariant none;
    // Worked for 52.52: 0.52 * 60 = 31.2 gives 31 minutes, and 0.2 * 60 gives 12 seconds. For
    // -151.2070, 0.207 * 60 = 12.42 and 0.42 * 60 = 25.2, rounded to 25. The sign goes into the
    // hemisphere flag, never into the degrees. Stored components are not padded ("3"), while the
    // readable text is ("03").
    const Case cases[] = {
        {52.52, 13.405, text("52"), text("31"), text("12"), false, text("13"), text("24"), text("18"), false,
         "52°31'12\"N", "13°24'18\"E"},
        {-33.8675, -151.2070, text("33"), text("52"), text("3"), true, text("151"), text("12"), text("25"), true,
         "33°52'03\"S", "151°12'25\"W"},
        {0, 0, none, none, none, false, none, none, none, false, "0°00'00\"N", "0°00'00\"E"},
        {90, 180, text("90"), none, none, false, text("180"), none, none, false, "90°00'00\"N", "180°00'00\"E"},
        {-90, -180, text("90"), none, none, true, text("180"), none, none, true, "90°00'00\"S", "180°00'00\"W"},
        // 59.9996" rounds up and carries into the minute and the degree.
        {10.9999999, -0.5, text("11"), none, none, false, none, text("30"), none, true, "11°00'00\"N", "0°30'00\"W"},
    };
    // Each case gets a new place and coordinate, so no component left by an earlier case can
    // satisfy a later one.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.latitude << ", " << c.longitude);
        Ref<Coordinate> co = coordinateAt(c.latitude, c.longitude);
        // The decimal must come back as it was written, not as the rounded degree form would give
        // it: 10.9999999 stays 10.9999999 although its components read 11 degrees.
        EXPECT_DOUBLE_EQ(co->latitude(), c.latitude);
        EXPECT_DOUBLE_EQ(co->longitude(), c.longitude);
        EXPECT_EQ(co->valueForKey(QStringLiteral("latitudeDegrees")), c.latD);
        EXPECT_EQ(co->valueForKey(QStringLiteral("latitudeMinutes")), c.latM);
        EXPECT_EQ(co->valueForKey(QStringLiteral("latitudeSeconds")), c.latS);
        // toBool() makes a missing hemisphere flag count as north, so this check does not demand
        // that a false value is stored.
        EXPECT_EQ(co->valueForKey(QStringLiteral("latitudeIsSouth")).toBool(), c.south);
        EXPECT_EQ(co->valueForKey(QStringLiteral("longitudeDegrees")), c.lonD);
        EXPECT_EQ(co->valueForKey(QStringLiteral("longitudeMinutes")), c.lonM);
        EXPECT_EQ(co->valueForKey(QStringLiteral("longitudeSeconds")), c.lonS);
        EXPECT_EQ(co->valueForKey(QStringLiteral("longitudeIsWest")).toBool(), c.west);
        // The readable text is made from a number alone, without a coordinate object, and takes a
        // float. The narrowing turns 10.9999999 into 11, which gives the same text as rounding to
        // whole seconds.
        EXPECT_EQ(Coordinate::userReadableLatitude(float(c.latitude)), QString::fromUtf8(c.readableLat));
        EXPECT_EQ(Coordinate::userReadableLongitude(float(c.longitude)), QString::fromUtf8(c.readableLon));
    }
    // A number that is no valid position yields an empty text, not a clamped one. NaN needs its
    // own check because it compares false with both limits.
    EXPECT_EQ(Coordinate::userReadableLatitude(91.f), QString());
    EXPECT_EQ(Coordinate::userReadableLongitude(std::numeric_limits<float>::quiet_NaN()), QString());
}

// Writing the degree form by key (as the coordinate widget does) gives the
// decimal value; the hemisphere flips the sign without losing precision.
TEST_F(PlaceTest, DegreeEntriesGiveTheDecimalValue)
{
    // At 0, 0 the components are absent, so the entries below build up the value alone: 52 + 30 /
    // 60 = 52.5.
    Ref<Coordinate> c = coordinateAt(0, 0);
    c->setValueForKey(text("52"), QStringLiteral("latitudeDegrees"));
    c->setValueForKey(text("30"), QStringLiteral("latitudeMinutes"));
    EXPECT_DOUBLE_EQ(c->latitude(), 52.5);
    c->setValueForKey(true, QStringLiteral("latitudeIsSouth"));
    EXPECT_DOUBLE_EQ(c->latitude(), -52.5);

    // 0 degrees and 30 minutes: no degree entry, the minutes as typed.
    c->setValueForKey(QVariant(), QStringLiteral("longitudeDegrees"));
    // A number is accepted as well as text, and reads back as the text "30". The value is -(0 + 30
    // / 60) = -0.5; the sign can only come from the hemisphere flag, since there is no degree
    // entry to carry it.
    c->setValueForKey(30, QStringLiteral("longitudeMinutes"));
    c->setValueForKey(true, QStringLiteral("longitudeIsWest"));
    EXPECT_DOUBLE_EQ(c->longitude(), -0.5);
    EXPECT_EQ(c->valueForKey(QStringLiteral("longitudeMinutes")), text("30"));

    // Minutes beyond 59 stay as typed; the decimal value stops at the pole.
    c->setValueForKey(text("90"), QStringLiteral("latitudeDegrees"));
    // 90 + 75 / 60 = 91.25 is held at 90, and the result is negative because the latitude was set
    // to south above. Entry by key tolerates this so that a half-typed value is not lost;
    // setDegrees() refuses a sum beyond the pole.
    c->setValueForKey(text("75"), QStringLiteral("latitudeMinutes"));
    EXPECT_EQ(c->valueForKey(QStringLiteral("latitudeMinutes")), text("75"));
    EXPECT_DOUBLE_EQ(c->latitude(), -90.0);

    // The last argument also turns the axis back to east, which the entries above had set to west.
    // 13 + 24 / 60 + 18 / 3600 = 13.405, compared with a tolerance because the fractions are
    // summed in floating point.
    ASSERT_TRUE(c->setDegrees(Coordinate::Axis::Longitude, QStringLiteral("13"), QStringLiteral("24"),
                              QStringLiteral("18"), false));
    EXPECT_NEAR(c->longitude(), 13.405, 1e-9);

    // A precise decimal keeps its precision when the hemisphere changes.
    ASSERT_TRUE(c->setLatitude(48.85661));
    // The components of 48.85661 are 48, 51 and 24, as 23.796 seconds round up. A value rebuilt
    // from them would be about 48.85667, so the flip has to negate the stored decimal and leave
    // the components out of it.
    c->setValueForKey(true, QStringLiteral("latitudeIsSouth"));
    EXPECT_DOUBLE_EQ(c->latitude(), -48.85661);
    EXPECT_EQ(c->valueForKey(QStringLiteral("latitudeSeconds")), text("24"));
}

// Out-of-range values and garbage are refused and change nothing stored.
TEST_F(PlaceTest, InvalidCoordinateInputIsRefused)
{
    // The start value has components on both axes and lies in the west, so a refused write that
    // cleared an entry or reset the hemisphere would show in the snapshot.
    Ref<Coordinate> c = coordinateAt(52.52, -13.405);
    const QVariantList before = PlaceTestSupport::axisValues(c.get());

    // The setters report a refusal by returning false. Nothing is compared here yet; the snapshot
    // was taken before these calls, so the first comparison in the loop below covers them too.
    EXPECT_FALSE(c->setLatitude(90.0001));
    EXPECT_FALSE(c->setLatitude(-91));
    EXPECT_FALSE(c->setLongitude(180.5));
    EXPECT_FALSE(c->setLongitude(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(c->setLatitude(std::nan("")));
    // One minute past the pole makes the whole entry invalid although each part is in range by
    // itself. In the next call the degrees are fine and the minutes are not, and the degrees must
    // not be stored alone.
    EXPECT_FALSE(c->setDegrees(Coordinate::Axis::Latitude, QStringLiteral("90"), QStringLiteral("1"), QString(), false));
    EXPECT_FALSE(c->setDegrees(Coordinate::Axis::Longitude, QStringLiteral("12"), QStringLiteral("x"), QString(), true));

    // Writes by key return nothing, so a refusal shows only in unchanged values. The list mixes
    // text, floating-point and whole numbers. "1e999" is too large for a double, "-5" carries a
    // sign that belongs in the hemisphere flag, and "12.5" is not a whole number of minutes.
    const struct {
        const char* key;
        QVariant value;
    } bad[] = {
        {"latitude", text("north")}, {"latitude", 95.0},         {"longitude", -200},
        {"latitude", text("1e999")}, {"latitudeDegrees", text("91")}, {"longitudeDegrees", 181},
        {"latitudeDegrees", text("-5")}, {"latitudeMinutes", text("12.5")}, {"longitudeSeconds", text("ab")},
        {"longitudeMinutes", -3},
    };
    for (const auto& b : bad) {
        c->setValueForKey(b.value, QString::fromLatin1(b.key));
        // Comparing the full snapshot after each write names the first key that let something
        // through.
        EXPECT_EQ(PlaceTestSupport::axisValues(c.get()), before) << b.key << " = " << b.value.toString().toStdString();
    }
    EXPECT_TRUE(Testing::logContains(QStringLiteral("refused")));
}

// createCoordinate() returns the place's existing coordinate or makes one. hasCoordinate asks only
// whether the object exists, so it is true for one that is still empty; isEmpty() tells whether
// something has been filled in.
TEST_F(PlaceTest, CoordinateLifecycleAndHasCoordinate)
{
    Ref<Place> p = makePlace(QStringLiteral("Berlin"));
    EXPECT_FALSE(p->hasCoordinate());
    EXPECT_FALSE(p->valueForKey(QStringLiteral("hasCoordinate")).toBool());
    Ref<Coordinate> c = p->createCoordinate();
    ASSERT_TRUE(c);
    EXPECT_EQ(p->createCoordinate(), c); // an existing one is reused
    EXPECT_TRUE(c->isEmpty());
    EXPECT_TRUE(p->valueForKey(QStringLiteral("hasCoordinate")).toBool());
    // One component is enough to make the coordinate count as filled in. The missing minutes and
    // seconds are taken as zero, so the decimal read through the place is 52.0.
    c->setValueForKey(text("52"), QStringLiteral("latitudeDegrees"));
    EXPECT_FALSE(c->isEmpty());
    EXPECT_DOUBLE_EQ(p->valueForKeyPath(QStringLiteral("coordinate.latitude")).toDouble(), 52.0);

    // The coordinate is still referenced after the removal, so it can be asked whether it was
    // deleted and not merely detached from its place.
    Ref<Coordinate> kept = c;
    p->removeCoordinate();
    EXPECT_FALSE(p->hasCoordinate());
    EXPECT_TRUE(kept->isDeleted());
}

// The complete form joins the trimmed components that are not empty. The short form normally keeps
// place and country, so Springfield loses its county and state; with no place name the county
// steps in, as in "Kent, England".
TEST_F(PlaceTest, LocationStringFollowsComponentsAndSetting)
{
    struct Case {
        const char *place, *county, *state, *country, *complete, *shortForm;
    } cases[] = {
        {"Berlin", "", "", "Germany", "Berlin, Germany", "Berlin, Germany"},
        {"Springfield", "Sangamon", "Illinois", "USA", "Springfield, Sangamon, Illinois, USA", "Springfield, USA"},
        {"", "Kent", "", "England", "Kent, England", "Kent, England"},
        {" Rome ", "", "", "", "Rome", "Rome"},
        {"", "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        Ref<Place> p = makePlace(QString::fromUtf8(c.place), QString::fromUtf8(c.county), QString::fromUtf8(c.state),
                                 QString::fromUtf8(c.country));
        // Removing the setting checks the default, which is the complete form. It also undoes the
        // false that the previous round left in the shared defaults.
        UserDefaults::standardUserDefaults()->removeObjectForKey(Place::showCompleteLocationStringKey);
        EXPECT_EQ(p->valueForKey(QStringLiteral("locationString")), text(c.complete));
        EXPECT_EQ(p->valueForKey(QStringLiteral("objectDescription")), text(c.complete));
        UserDefaults::standardUserDefaults()->setBool(false, Place::showCompleteLocationStringKey);
        // The same place now gives the short form without having been changed itself, so the
        // string must depend on the setting at the time of reading.
        EXPECT_EQ(p->locationString(), QString::fromUtf8(c.shortForm));
    }

    // Observers of locationString hear a component change.
    UserDefaults::standardUserDefaults()->setBool(true, Place::showCompleteLocationStringKey);
    // The setting is written explicitly above because the loop ends with the short form switched
    // on.
    Ref<Place> p = makePlace(QStringLiteral("Paris"));
    QObject owner;
    QStringList heard;
    // locationString is derived and never written, so a notification for it can only come from its
    // dependence on the components.
    p->addObserver(&owner, QStringLiteral("locationString"), KeyValueObservingOptionNew,
                   [&](KeyValueCoding*, const QString&, const KeyValueChange& change) {
                       heard.append(change.newValue.toString());
                   });
    p->setCountry(QStringLiteral("France"));
    // Comparing the whole list requires exactly one notification, and one that already carries the
    // new text.
    EXPECT_EQ(heard, QStringList{QStringLiteral("Paris, France")});
}

// Merging moves every reference onto the kept place, fills its gaps, deletes
// the others, and undoes as one step.
TEST_F(PlaceTest, MergeMovesEveryReferenceAndUndoesAsOneStep)
{
    UndoManager undo;
    context->setUndoManager(&undo);

    // The kept place has a name and nothing else, so its other components are gaps. Both merged
    // places offer a country, and only one offers a county or a state, which makes the source of
    // each filled value recognisable.
    Ref<Place> kept = makePlace(QStringLiteral("Berlin"), {}, {}, {});
    Ref<Place> a = makePlace(QStringLiteral("Berlin-Mitte"), QStringLiteral("Mitte"), {}, QStringLiteral("Germany"));
    Ref<Place> b = makePlace(QStringLiteral("Berlin (Prussia)"), {}, QStringLiteral("Brandenburg"), QStringLiteral("Prussia"));
    ASSERT_TRUE(a->createCoordinate()->setLatitude(52.52));
    ManagedObjectRef keptEvent = makeEvent(QStringLiteral("PersonEvent"), kept.get());
    ManagedObjectRef personEvent = makeEvent(QStringLiteral("PersonEvent"), a.get());
    ManagedObjectRef familyEvent = makeEvent(QStringLiteral("FamilyEvent"), b.get());
    ManagedObjectRef note = context->insertNewObject(QStringLiteral("Note"));
    a->addObject(note.get(), QStringLiteral("notes"));
    // One label sits on all three places, so moving it blindly would attach it to the kept place
    // more than once.
    ManagedObjectRef label = context->insertNewObject(QStringLiteral("Label"));
    a->addObject(label.get(), QStringLiteral("labels"));
    b->addObject(label.get(), QStringLiteral("labels"));
    kept->addObject(label.get(), QStringLiteral("labels"));
    ManagedObjectRef citation = context->insertNewObject(QStringLiteral("SourceRelation"));
    b->addObject(citation.get(), QStringLiteral("sourceRelations"));
    ManagedObjectRef media = context->insertNewObject(QStringLiteral("MediaRelation"));
    b->addObject(media.get(), QStringLiteral("mediaRelations"));
    ManagedObjectRef toDo = context->insertNewObject(QStringLiteral("ToDo"));
    a->addObject(toDo.get(), QStringLiteral("toDos"));
    ASSERT_TRUE(context->save());
    // Forgets the setup steps. Without this, a later undo could reach into the creation of the
    // objects.
    undo.removeAllActions();

    // The kept place is in the list too, and last, so it must be recognised by identity and not by
    // position. The order of the others matters: a comes before b and wins where both have a
    // value.
    ASSERT_TRUE(Place::mergePlaces({a.get(), b.get(), kept.get()}, kept.get()));
    Testing::advance(0);

    EXPECT_TRUE(a->isDeleted());
    EXPECT_TRUE(b->isDeleted());
    EXPECT_FALSE(kept->isDeleted());
    for (const ManagedObjectRef& e : {keptEvent, personEvent, familyEvent})
        EXPECT_EQ(e->objectForKey(QStringLiteral("assignedPlace")).get(), kept.get());
    EXPECT_EQ(kept->events().size(), 3);
    // The event's text copy has to follow the relation; it read "Berlin-Mitte" before the merge.
    EXPECT_EQ(personEvent->valueForKey(QStringLiteral("place")), text("Berlin"));
    // This event belonged to b, whose country is Prussia, and had no country text of its own.
    // "Germany" shows that the text comes from the kept place after its gaps were filled from a.
    EXPECT_EQ(familyEvent->valueForKey(QStringLiteral("country")), text("Germany"));
    EXPECT_EQ(note->objectForKey(QStringLiteral("noteContainer")).get(), kept.get());
    EXPECT_EQ(citation->objectForKey(QStringLiteral("sourceContainer")).get(), kept.get());
    EXPECT_EQ(media->objectForKey(QStringLiteral("mediaContainer")).get(), kept.get());
    EXPECT_EQ(kept->objectsForKey(QStringLiteral("labels")), QList<ManagedObjectRef>{label});
    // The label had three owners; two of them are gone and the kept place counts once.
    EXPECT_EQ(label->objectsForKey(QStringLiteral("objects")).size(), 1);
    EXPECT_EQ(toDo->objectsForKey(QStringLiteral("objects")), QList<ManagedObjectRef>{ManagedObjectRef(kept.get())});
    // Gaps filled from the first merged place that has a value; the name stays.
    EXPECT_EQ(kept->locationString(), QStringLiteral("Berlin, Mitte, Brandenburg, Germany"));
    ASSERT_TRUE(kept->hasCoordinate());
    EXPECT_DOUBLE_EQ(kept->coordinate()->latitude(), 52.52);
    // Deleting the merged places must not take along what used to hang on them.
    EXPECT_FALSE(note->isDeleted());
    EXPECT_FALSE(citation->isDeleted());

    // A single undo has to bring back the deleted places, the references, the text copies and the
    // emptied gaps together.
    undo.undo();
    Testing::advance(0);
    EXPECT_FALSE(a->isDeleted());
    EXPECT_FALSE(b->isDeleted());
    EXPECT_EQ(personEvent->objectForKey(QStringLiteral("assignedPlace")).get(), a.get());
    EXPECT_EQ(familyEvent->objectForKey(QStringLiteral("assignedPlace")).get(), b.get());
    EXPECT_EQ(personEvent->valueForKey(QStringLiteral("place")), text("Berlin-Mitte"));
    EXPECT_EQ(note->objectForKey(QStringLiteral("noteContainer")).get(), a.get());
    EXPECT_EQ(citation->objectForKey(QStringLiteral("sourceContainer")).get(), b.get());
    EXPECT_EQ(label->objectsForKey(QStringLiteral("objects")).size(), 3);
    EXPECT_EQ(kept->locationString(), QStringLiteral("Berlin"));
    EXPECT_FALSE(kept->hasCoordinate());
    // The coordinate returns to the place it came from, and the kept place is left without one.
    ASSERT_TRUE(a->hasCoordinate());
    EXPECT_DOUBLE_EQ(a->coordinate()->latitude(), 52.52);
    EXPECT_EQ(kept->events().size(), 1);

    // The merged state is what gets stored.
    undo.redo();
    // The redone merge is saved to show that the store accepts the state it leaves behind.
    Testing::advance(0);
    ASSERT_TRUE(context->save());
    EXPECT_EQ(kept->events().size(), 3);
    EXPECT_EQ(personEvent->objectForKey(QStringLiteral("assignedPlace")).get(), kept.get());
}

// The events, citations and media of every merged place end up on the kept
// place, stored as such: the kept place's media stay in front in their order,
// the others follow in the order of the places and their own order, and a
// medium both places show is shown once. Sources and media stay in the tree.
TEST_F(PlaceTest, MergeKeepsEveryEventCitationAndMediumOnTheKeptPlace)
{
    UndoManager undo;
    context->setUndoManager(&undo);
    auto source = [&](const char* title) {
        Ref<Source> s(dynamic_cast<Source*>(context->insertNewObject(QStringLiteral("Source")).get()));
        s->setTitle(QString::fromUtf8(title));
        return s;
    };
    auto medium = [&](const char* title) {
        BaseMediaRef m(dynamic_cast<BaseMedia*>(context->insertNewObject(QStringLiteral("MediaURL")).get()));
        m->setValueForKey(QString::fromUtf8(title), QStringLiteral("title"));
        return m;
    };
    // Adds the media one by one, so the list order is the display order. The lambda returns
    // nothing because ASSERT_TRUE needs a void function; a failure leaves only the lambda, not the
    // test.
    auto show = [](Place* place, const QList<BaseMediaRef>& media) {
        for (const BaseMediaRef& m : media) ASSERT_TRUE(MediaContainer::addMedia(place, m.get()));
    };
    auto titles = [](const QList<BaseMediaRef>& media) {
        QStringList list;
        for (const BaseMediaRef& m : media) list << m->valueForKey(QStringLiteral("title")).toString();
        return list;
    };
    // Pairs the source's title with the page held by the relation, so two citations of one source
    // stay distinct. The list is sorted because the order of citations is not what is being
    // tested.
    auto citedTitles = [](const BaseObject* place) {
        QStringList list;
        for (const ManagedObjectRef& c : place->objectsForKey(QStringLiteral("sourceRelations")))
            list << c->objectForKey(QStringLiteral("source"))->valueForKey(QStringLiteral("title")).toString()
                        + QLatin1Char('/') + c->valueForKey(QStringLiteral("page")).toString();
        list.sort();
        return list;
    };

    // The kept place brings church and square; a adds map and street, its church being shown
    // already; b adds gate.
    const QStringList mergedMedia = {"church", "square", "map", "street", "gate"};
    // A shared source is treated unlike a shared medium: the two citations of the parish register
    // have different pages and both remain.
    const QStringList mergedCitations = {"Census 1900/3", "Parish register/1", "Parish register/12"};
    // These outlive the block below, since only plain numbers can be carried over to the reopened
    // tree.
    QMap<QString, qint64> before;
    qint64 keptID = 0, aID = 0, bID = 0;
    QList<qint64> eventIDs;
    {
        // The references to objects of the first context are confined to this block and released
        // before reopen().
        Ref<Place> kept = makePlace(QStringLiteral("Lund"));
        Ref<Place> a = makePlace(QStringLiteral("Lund, Sweden"));
        Ref<Place> b = makePlace(QStringLiteral("Lunda"));
        const Ref<Source> register_ = source("Parish register");
        const Ref<Source> census = source("Census 1900");
        const BaseMediaRef church = medium("church"), square = medium("square"), map = medium("map"), street = medium("street"),
                           gate = medium("gate");
        show(kept.get(), {church, square});
        show(a.get(), {map, church, street});
        show(b.get(), {gate});
        register_->addObjectToSource(kept.get())->setValueForKey(QStringLiteral("1"), QStringLiteral("page"));
        register_->addObjectToSource(a.get())->setValueForKey(QStringLiteral("12"), QStringLiteral("page"));
        census->addObjectToSource(b.get())->setValueForKey(QStringLiteral("3"), QStringLiteral("page"));
        ManagedObjectRef keptEvent = makeEvent(QStringLiteral("PersonEvent"), kept.get());
        ManagedObjectRef eventOfA = makeEvent(QStringLiteral("PersonEvent"), a.get());
        ManagedObjectRef eventOfB = makeEvent(QStringLiteral("FamilyEvent"), b.get());
        ASSERT_TRUE(context->save());
        undo.removeAllActions();
        // Counted after the save and before the merge, as the baseline for what the merge may
        // remove.
        before = treeCensus(*context);

        ASSERT_TRUE(Place::mergePlaces({kept.get(), a.get(), b.get()}, kept.get()));
        Testing::advance(0);

        EXPECT_EQ(titles(MediaContainer::allMedia(kept.get())), mergedMedia);
        EXPECT_EQ(citedTitles(kept.get()), mergedCitations);
        EXPECT_EQ(kept->events().size(), 3);
        EXPECT_EQ(eventOfB->valueForKey(QStringLiteral("place")), text("Lund"));
        EXPECT_TRUE(a->isDeleted());
        EXPECT_TRUE(b->isDeleted());
        // The medium both places showed keeps one relation: the kept place's.
        EXPECT_EQ(church->mediaContainerRelations().size(), 1);

        // One undo step gives every place its own media and citations back.
        undo.undo();
        Testing::advance(0);
        EXPECT_EQ(titles(MediaContainer::allMedia(kept.get())), (QStringList{"church", "square"}));
        EXPECT_EQ(titles(MediaContainer::allMedia(a.get())), (QStringList{"map", "church", "street"}));
        EXPECT_EQ(citedTitles(b.get()), QStringList{"Census 1900/3"});
        undo.redo();
        Testing::advance(0);
        EXPECT_EQ(titles(MediaContainer::allMedia(kept.get())), mergedMedia);
        undo.removeAllActions();
        // The undo manager is emptied and detached first, so it plays no part in reopening the
        // tree.
        context->setUndoManager(nullptr);

        keptID = kept->objectID();
        aID = a->objectID();
        bID = b->objectID();
        eventIDs = {keptEvent->objectID(), eventOfA->objectID(), eventOfB->objectID()};
    }
    reopen();

    // Found by id in the new context, so from here on the checks read stored data and not objects
    // left in memory.
    const Ref<Place> stored(dynamic_cast<Place*>(context->existingObjectWithID(keptID).get()));
    ASSERT_TRUE(stored);
    EXPECT_FALSE(context->existingObjectWithID(aID));
    EXPECT_FALSE(context->existingObjectWithID(bID));
    EXPECT_EQ(titles(MediaContainer::allMedia(stored.get())), mergedMedia);
    EXPECT_EQ(citedTitles(stored.get()), mergedCitations);
    for (qint64 id : eventIDs) {
        ManagedObjectRef event = context->existingObjectWithID(id);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->objectForKey(QStringLiteral("assignedPlace")).get(), stored.get());
    }
    // Only the two places and the duplicate relation are gone.
    QMap<QString, qint64> expected = before;
    // Three places become one, and six media relations become five. The other counts, among them
    // sources, media, citations and events, must match the baseline.
    expected[QStringLiteral("Place")] -= 2;
    expected[QStringLiteral("MediaRelation")] -= 1;
    EXPECT_EQ(treeCensus(*context), expected);
}

// The kept place keeps a filled-in coordinate; one never filled in counts as
// none and gives way to the first filled-in coordinate of a merged place. The
// tree ends with the kept place's one coordinate.
TEST_F(PlaceTest, MergeKeepsAFilledInCoordinate)
{
    // Empty means that a coordinate object exists with nothing filled in, which a merge has to
    // tell apart from None.
    enum State { None, Empty, At10, At52 };
    struct Case {
        const char* name;
        State kept;
        // The order counts: with Empty, At52, At10 the empty one is passed over and 52 wins over
        // 10.
        QList<State> merged;
        double latitude; // NaN: an empty coordinate
    };
    const double empty = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"none takes the first filled-in", None, {Empty, At52, At10}, 52},
        {"empty gives way", Empty, {At52}, 52},
        {"filled-in stays", At10, {At52}, 10},
        {"empty stays without another", Empty, {Empty, None}, empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Builds a place in the given state. Only the latitude is written, which is enough for the
        // coordinate to count as filled in.
        auto made = [&](State state) {
            Ref<Place> p = makePlace(QStringLiteral("P"));
            if (state == Empty) p->createCoordinate();
            if (state == At10 || state == At52) EXPECT_TRUE(p->createCoordinate()->setLatitude(state == At10 ? 10 : 52));
            return p;
        };
        Ref<Place> kept = made(c.kept);
        QList<Place*> all{kept.get()};
        // The list passed to the merge holds bare pointers; these references keep the merged
        // places alive alongside it.
        QList<Ref<Place>> merged;
        for (State state : c.merged) {
            merged.append(made(state));
            all.append(merged.last().get());
        }
        ASSERT_TRUE(Place::mergePlaces(all, kept.get()));
        context->processPendingChanges();
        ASSERT_TRUE(kept->coordinate());
        // NaN equals nothing, itself included, so the case without a value needs isnan() and a
        // separate check.
        if (std::isnan(c.latitude)) EXPECT_TRUE(kept->coordinate()->isEmpty());
        else EXPECT_DOUBLE_EQ(kept->coordinate()->latitude(), c.latitude);
        // Counts the whole context, so a coordinate left behind by a deleted place or by the
        // replaced empty one is noticed. The first case starts with three and must end with one.
        EXPECT_EQ(context->countForFetchRequest(FetchRequest(QStringLiteral("Coordinate"))), 1);
        // Clears the kept place and its coordinate away, since the next case counts from zero
        // again.
        context->deleteObject(kept.get());
        context->processPendingChanges();
    }
}

// A missing target is a failure and returns false before anything is touched. Merging a place with
// itself alone succeeds as a no-op and must not delete it.
TEST_F(PlaceTest, MergeWithoutKeptPlaceChangesNothing)
{
    Ref<Place> a = makePlace(QStringLiteral("A"));
    EXPECT_FALSE(Place::mergePlaces({a.get()}, nullptr));
    EXPECT_FALSE(a->isDeleted());
    // The kept place alone: nothing to merge, nothing lost.
    EXPECT_TRUE(Place::mergePlaces({a.get()}, a.get()));
    EXPECT_FALSE(a->isDeleted());
    EXPECT_EQ(a->place(), QStringLiteral("A"));
}

// Undo restores the written form and the other form follows it; observers of
// the derived keys hear the change.
TEST_F(PlaceTest, UndoOfACoordinateChangeKeepsBothFormsInStep)
{
    Ref<Coordinate> c = coordinateAt(52.52, 13.405);
    // Attached only after the coordinate exists, so the first undo reverses the change below and
    // not the creation.
    UndoManager undo;
    context->setUndoManager(&undo);
    QObject owner;
    int heard = 0;
    // Listens to the minutes while the test writes the decimal, so a notification proves that the
    // derived key is announced.
    c->addObserver(&owner, QStringLiteral("latitudeMinutes"), KeyValueObservingOptionNew,
                   [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++heard; });

    ASSERT_TRUE(c->setLatitude(-10.25));
    Testing::advance(0);
    EXPECT_EQ(c->valueForKey(QStringLiteral("latitudeMinutes")), text("15"));
    // At least one, because how often a single change is announced is left open.
    EXPECT_GE(heard, 1);
    undo.undo();
    Testing::advance(0);
    EXPECT_DOUBLE_EQ(c->latitude(), 52.52);
    EXPECT_EQ(c->valueForKey(QStringLiteral("latitudeMinutes")), text("31"));
    EXPECT_FALSE(c->valueForKey(QStringLiteral("latitudeIsSouth")).toBool());

    // This time a component is the written form and the decimal follows: 52 + 40 / 60 + 12 / 3600
    // = 52.67. The 12 seconds come from the earlier value and must survive the new minutes.
    c->setValueForKey(text("40"), QStringLiteral("latitudeMinutes"));
    Testing::advance(0);
    EXPECT_NEAR(c->latitude(), 52 + 40 / 60.0 + 12 / 3600.0, 1e-9);
    undo.undo();
    Testing::advance(0);
    // Undo leads back to 52 degrees, 31 minutes and 12 seconds, which is 52.52 again.
    EXPECT_NEAR(c->latitude(), 52 + 31 / 60.0 + 12 / 3600.0, 1e-9);
    EXPECT_EQ(c->valueForKey(QStringLiteral("latitudeMinutes")), text("31"));
}

TEST_F(PlaceTest, HasCoordinateIconFollowsTheCoordinate)
{
    Ref<Place> p = makePlace(QStringLiteral("Bergen"));
    QObject owner;
    int heard = 0;
    // With no options set, only the fact of a change matters; the icon value is read from the
    // place itself.
    p->addObserver(&owner, QStringLiteral("hasCoordinateIcon"), 0,
                   [&](KeyValueCoding*, const QString&, const KeyValueChange&) { ++heard; });
    EXPECT_FALSE(p->valueForKey(QStringLiteral("hasCoordinateIcon")).isValid());

    Ref<Coordinate> c = p->createCoordinate();
    c->setLatitude(60.39);
    c->setLongitude(5.32);
    EXPECT_EQ(p->valueForKey(QStringLiteral("hasCoordinateIcon")).toString(), Place::hasCoordinateIconName());
    EXPECT_GE(heard, 1);

    // Creating and filling the coordinate has already raised the count by an unspecified amount,
    // so the removal is measured against this mark.
    const int before = heard;
    p->removeCoordinate();
    EXPECT_FALSE(p->valueForKey(QStringLiteral("hasCoordinateIcon")).isValid());
    EXPECT_GT(heard, before);
}
