/*
 * Checks how the globe's person list is built from a tree and which rows and camera framings
 * follow from a choice, without opening a pane. buildTree() fills the store,
 * dataSourceForContext() turns it and a time frame into person dictionaries, an all-persons
 * dictionary and the list for the pins, and the tests compare these by the labels given to events
 * and by the identity of their handles. The rules for selecting rows and for framing pins are
 * static functions, so they are fed with hand-made rows and boxes instead of a tree.
 */
#include "VirtualGlobePersonListFixture.h"

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMPinSet.h"

#include <cmath>
#include <set>

namespace VirtualGlobePersonListTestFile {

// Coordinates are given in degrees, but pin boxes and framings are in radians: 10° is about
// 0.1745.
constexpr double kDegree = M_PI / 180;

// One position of the time frame's switch with the result it must give. The persons are expected
// alike in both lists of dictionaries, and the events are named by their labels in list order:
// undated first, then by date.
struct FrameCase {
    const char* name;
    bool onlyShowEventsInTimeFrame;
    QStringList persons;
    QStringList eventsOfAnna;
    QStringList allEvents;
};

} // namespace VirtualGlobePersonListTestFile

using namespace VirtualGlobePersonListTestFile;

class VirtualGlobePersonListTest : public VirtualGlobePersonListFixture {
protected:
    // Anna: an undated residence, a birth in 1200, a marriage in 1990 (with
    // Dirk), a death on 1 January 2000 and a burial on 2 January 2000, and an
    // event at a place without coordinate. Bert: one event in 1200. Carl: no
    // events. Dirk: the marriage only.
    void buildTree()
    {
        Platform::Ref<Place> berlin = newPlace(QStringLiteral("Berlin"), 13.4, 52.5);
        Platform::Ref<Place> rome = newPlace(QStringLiteral("Rome"), 12.5, 41.9);
        Platform::Ref<Place> vienna = newPlace(QStringLiteral("Vienna"), 16.4, 48.2);
        Platform::Ref<Place> nowhere = newPlace(QStringLiteral("Nowhere"));
        anna = newPerson(QStringLiteral("Anna"), QStringLiteral("Adler"));
        bert = newPerson(QStringLiteral("Bert"), QStringLiteral("Brandt"));
        carl = newPerson(QStringLiteral("Carl"), QStringLiteral("Cohen"));
        dirk = newPerson(QStringLiteral("Dirk"), QStringLiteral("Dorn"));
        // Made out of date order, so the list's order is its own.
        labels[personEvent(anna.get(), 4, QStringLiteral("2 JAN 2000"), berlin.get()).get()] = QStringLiteral("burial 2000-01-02");
        // The label is kept under the event's address, while the returned reference ends with the
        // statement. Reading labels back thus depends on the context handing out the same object
        // later, also after a save.
        labels[personEvent(anna.get(), 3, QStringLiteral("1 JAN 2000"), berlin.get()).get()] = QStringLiteral("death 2000-01-01");
        labels[personEvent(anna.get(), 19, QString(), berlin.get()).get()] = QStringLiteral("residence undated");
        labels[personEvent(anna.get(), 0, QStringLiteral("1200"), rome.get()).get()] = QStringLiteral("birth 1200");
        // This event and the next appear in no expected list, having no position to show. They
        // still get labels, so that one listed by mistake is named in the failure.
        labels[personEvent(anna.get(), 18, QStringLiteral("1950"), nowhere.get()).get()] = QStringLiteral("no coordinate");
        labels[personEvent(anna.get(), 1, QStringLiteral("1960"), nullptr).get()] = QStringLiteral("no place");
        labels[personEvent(bert.get(), 0, QStringLiteral("1200"), rome.get()).get()] = QStringLiteral("bert 1200");
        // The marriage belongs to the family, not to a person, so it reaches the list through both
        // Dirk and Anna and is listed once for each of them.
        Platform::Ref<Family> family = newFamily(dirk.get(), anna.get());
        labels[familyEvent(family.get(), 0, QStringLiteral("1990"), vienna.get()).get()] = QStringLiteral("marriage 1990");
    }

    // Keeps the persons referenced for the length of the test; Bert is needed again when he is
    // deleted.
    Platform::Ref<Person> anna, bert, carl, dirk;
};

// Both ends are midnight UTC on 1 January. The upper year is therefore not covered as a whole:
// with "2000" an event on 1 January 2000 is inside and one on 2 January is outside.
TEST_F(VirtualGlobePersonListTest, TimeFrameReadsYearsAsIntegersAtTheFirstInstantOfTheYear)
{
    const PersonSelection::TimeFrame frame =
        PersonSelection::timeFrameFromSettings(QStringLiteral("1500"), QStringLiteral("2000"), true);
    EXPECT_EQ(frame.minDate, QDateTime(QDate(1500, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_EQ(frame.maxDate, QDateTime(QDate(2000, 1, 1), QTime(0, 0), QTimeZone::utc()));
    EXPECT_TRUE(frame.onlyShowEventsInTimeFrame);
    // Leading digits count; text without any reads as 0, kept at year 1.
    EXPECT_EQ(PersonSelection::timeFrameFromSettings(QStringLiteral("1800s"), QStringLiteral("x"), false).minDate.date(),
              QDate(1800, 1, 1));
    // QDate has no year 0, so a year read as 0 would make an invalid date if it were not raised to
    // 1.
    EXPECT_EQ(PersonSelection::timeFrameFromSettings(QStringLiteral("1800s"), QStringLiteral("x"), false).maxDate.date(),
              QDate(1, 1, 1));
    // A missing date lies in no frame, which is why the undated residence leaves the list once the
    // frame is on.
    EXPECT_FALSE(frame.contains(QDateTime()));
}

TEST_F(VirtualGlobePersonListTest, ListsLocatedEventsOfPersonsAndTheirFamiliesWithinTheTimeFrame)
{
    buildTree();
    // With the frame on, Anna loses the undated residence, the birth of 1200 and the burial one
    // day past the end. Bert loses his only event and with it his row. The marriage stands twice
    // among all events, for Anna and for Dirk.
    const FrameCase cases[] = {
        {"frame off: undated and 1200 listed", false, {"Anna", "Bert", "Dirk"},
         {"residence undated", "birth 1200", "marriage 1990", "death 2000-01-01", "burial 2000-01-02"},
         {"residence undated", "birth 1200", "bert 1200", "marriage 1990", "marriage 1990", "death 2000-01-01",
          "burial 2000-01-02"}},
        {"frame on: 1 January 2000 in, 2 January out, Bert without row", true, {"Anna", "Dirk"},
         {"marriage 1990", "death 2000-01-01"},
         {"marriage 1990", "marriage 1990", "death 2000-01-01"}},
    };
    // The tree as the user has it before and after saving: the list reads
    // unsaved objects and saved rows alike.
    for (const bool saved : {false, true}) {
        // The unsaved pass has to come first, since the save cannot be undone for a later pass.
        if (saved) ASSERT_TRUE(context->save());
        for (const FrameCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (saved ? ", saved" : ", unsaved"));
            // Both cases pass the same years and differ just in the switch, so with the frame off
            // the years must have no effect.
            const PersonSelection::DataSource source = PersonSelection::dataSourceForContext(
                context.get(),
                PersonSelection::timeFrameFromSettings(QStringLiteral("1500"), QStringLiteral("2000"), c.onlyShowEventsInTimeFrame));
            EXPECT_EQ(names(source.personDicts), c.persons);
            EXPECT_EQ(names(source.allPersonDicts), c.persons);
            // Stops the test before first() is called on an empty list.
            ASSERT_FALSE(source.personDicts.isEmpty());
            EXPECT_EQ(eventLabels(source.personDicts.first().get()), c.eventsOfAnna);
            EXPECT_EQ(eventLabels(source.allPersonDicts.first().get()), c.eventsOfAnna);
            ASSERT_TRUE(source.allEventObjectsDict);
            // This dictionary stands for the first row and has no person of its own.
            EXPECT_TRUE(source.allEventObjectsDict->isAllPersons());
            EXPECT_EQ(eventLabels(source.allEventObjectsDict.get()), c.allEvents);
        }
    }

    // A deletion not yet saved counts: Bert, whose only event it was, leaves
    // the list.
    ASSERT_TRUE(context->deleteObject(bert.get()));
    const PersonSelection::DataSource source = PersonSelection::dataSourceForContext(
        context.get(), PersonSelection::timeFrameFromSettings(QStringLiteral("1500"), QStringLiteral("2000"), false));
    EXPECT_EQ(names(source.personDicts), (QStringList{"Anna", "Dirk"}));
    // The seven events less Bert's one. The marriage is still there twice, as Anna and Dirk both
    // remain.
    EXPECT_EQ(eventLabels(source.allEventObjectsDict.get()),
              (QStringList{"residence undated", "birth 1200", "marriage 1990", "marriage 1990", "death 2000-01-01",
                           "burial 2000-01-02"}));
}

TEST_F(VirtualGlobePersonListTest, AllPersonsEventsAreTheAllPersonDictsHandlesAndThePersonRowsHaveTheirOwn)
{
    buildTree();
    const PersonSelection::DataSource source = PersonSelection::dataSourceForContext(
        context.get(), PersonSelection::timeFrameFromSettings(QStringLiteral("1500"), QStringLiteral("2000"), false));
    // Sets of handle addresses: two handles for the same stored event count as two, and one handle
    // met twice counts once.
    std::set<const OSMCoreDataObject*> underAll, ofAllPersonDicts, ofPersonDicts;
    for (const auto& item : source.allEventObjectsDict->eventObjects) underAll.insert(item->eventObject.get());
    for (const auto& dict : source.allPersonDicts)
        for (const auto& item : dict->eventObjects) ofAllPersonDicts.insert(item->eventObject.get());
    for (const auto& dict : source.personDicts)
        for (const auto& item : dict->eventObjects) ofPersonDicts.insert(item->eventObject.get());
    EXPECT_EQ(underAll, ofAllPersonDicts);
    // Five events of Anna, one of Bert and one of Dirk. The marriage is one stored event but has a
    // handle for each of the two spouses, otherwise the set would hold six.
    EXPECT_EQ(underAll.size(), 7u);
    // No handle is shared between the two groups, so a handle alone tells whether an event is
    // listed under all persons or under a person's row.
    for (const OSMCoreDataObject* handle : ofPersonDicts) EXPECT_EQ(underAll.count(handle), 0u);
    // Relies on both lists having the same persons in the same order, so that equal indexes mean
    // the same person with two different handles.
    for (int i = 0; i < source.personDicts.size(); ++i)
        EXPECT_NE(source.personDicts[i]->personObject.get(), source.allPersonDicts[i]->personObject.get());

    // The pins get the all-persons list with those very handles, once per build.
    ASSERT_TRUE(source.allPinPersonDicts);
    // Anna, Bert and Dirk; Carl has no events and therefore no entry.
    ASSERT_EQ(source.allPinPersonDicts->size(), 3u);
    for (size_t i = 0; i < source.allPinPersonDicts->size(); ++i) {
        const OSMPersonDict& pins = (*source.allPinPersonDicts)[i];
        EXPECT_EQ(pins.person.get(), source.allPersonDicts[int(i)]->personObject.get());
        // Asserted and not just expected, because the loop below uses the same index on both
        // lists.
        ASSERT_EQ(pins.events.size(), size_t(source.allPersonDicts[int(i)]->eventObjects.size()));
        for (size_t e = 0; e < pins.events.size(); ++e)
            EXPECT_EQ(pins.events[e].get(), source.allPersonDicts[int(i)]->eventObjects[int(e)]->eventObject.get());
    }

    // What the pins read: the date, the coordinate, the sort name.
    const VirtualGlobeCoreDataObject& death = *source.personDicts.first()->eventObjects[3]->eventObject;
    // Anna's events in order are the residence, the birth, the marriage, the death and the burial,
    // so index 3 is the death, in Berlin at 13.4, 52.5.
    EXPECT_EQ(death.dateAsDate(), QDate(2000, 1, 1));
    ASSERT_TRUE(death.coordinate());
    EXPECT_DOUBLE_EQ(death.coordinate()->longitude, 13.4);
    EXPECT_DOUBLE_EQ(death.coordinate()->latitude, 52.5);
    // Index 0 is the undated residence: it gives no date at all, not a placeholder one.
    EXPECT_FALSE(source.personDicts.first()->eventObjects[0]->eventObject->dateAsDate());
    EXPECT_EQ(source.personDicts.first()->personObject->cachedFullNameForSorting(),
              anna->valueForKey(QStringLiteral("cached_fullNameForSorting")).toString());
}

TEST_F(VirtualGlobePersonListTest, ATreeWithoutLocatedEventsListsOnlyTheEmptyAllPersonsRow)
{
    Platform::Ref<Person> person = newPerson(QStringLiteral("Eva"), QStringLiteral("Ernst"));
    personEvent(person.get(), 0, QStringLiteral("1900"), newPlace(QStringLiteral("Nowhere")).get());
    // A coordinate made but never filled in is no position either.
    Platform::Ref<Place> empty = newPlace(QStringLiteral("Empty"));
    empty->createCoordinate();
    personEvent(person.get(), 3, QStringLiteral("1950"), empty.get());
    // The second pass has no context at all and must give the same empty result. The cast is
    // needed because both elements of the braced list must have one type.
    for (Platform::ManagedObjectContext* tree : {context.get(), static_cast<Platform::ManagedObjectContext*>(nullptr)}) {
        const PersonSelection::DataSource source = PersonSelection::dataSourceForContext(
            tree, PersonSelection::timeFrameFromSettings(QStringLiteral("1500"), QStringLiteral("2100"), false));
        EXPECT_TRUE(source.personDicts.isEmpty());
        EXPECT_TRUE(source.allPersonDicts.isEmpty());
        // Nothing to list still means an object with no events, and below an empty pin list, never
        // null pointers, so the all-persons row can be shown without a special case.
        ASSERT_TRUE(source.allEventObjectsDict);
        EXPECT_TRUE(source.allEventObjectsDict->eventObjects.isEmpty());
        ASSERT_TRUE(source.allPinPersonDicts);
        EXPECT_TRUE(source.allPinPersonDicts->empty());
    }
}

// Rows: 0 all persons, 1 person A, 2 and 3 events of A, 4 person B, 5 event of B.
TEST(VirtualGlobeSelectionRulesTest, TheUserSelectsAllPersonsAloneOrPersonsOrOneEvent)
{
    using Kind = VirtualGlobePane_PersonSelection::RowKind;
    // Describes the rows above to the rules, which know the outline through this function alone. A
    // row outside 0 to 5 has no kind.
    const auto kindOfRow = [](int row) {
        static const Kind kinds[] = {Kind::AllPersons, Kind::Person, Kind::Event, Kind::Event, Kind::Person, Kind::Event};
        return row >= 0 && row < 6 ? kinds[row] : Kind::None;
    };
    // The rows selected before, the rows the click would select, and the rows the rules allow.
    struct Case {
        const char* name;
        QList<int> selected;
        QList<int> proposed;
        QList<int> expected;
    };
    // What decides is the rows that are proposed but not yet selected. From {1, 4} to {1, 3, 4}
    // the new row is 3, an event, so it stands alone. From {1} to {1, 2, 3, 4, 5} a person is
    // among the new rows, so all proposed persons stay, including row 1 from before, and the
    // events go.
    const Case cases[] = {
        {"all-persons row added to persons: it alone", {1, 4}, {0, 1, 4}, {0}},
        {"person added to all persons: all persons dropped", {0}, {0, 1}, {1}},
        {"second person added", {1}, {1, 4}, {1, 4}},
        {"event added to two persons: that event alone", {1, 4}, {1, 3, 4}, {3}},
        {"range across persons and events: the persons only", {1}, {1, 2, 3, 4, 5}, {1, 4}},
        {"range of events: the lowest new one", {2}, {2, 3, 5}, {3}},
        {"events and persons new together: the persons", {3}, {1, 2, 3}, {1}},
        {"a plain click on an event", {0}, {5}, {5}},
        {"a plain click on the all-persons row", {5}, {0}, {0}},
        {"nothing new: empty", {1, 4}, {1}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VirtualGlobePane_PersonSelection::selectionForProposedSelection(kindOfRow, c.selected, c.proposed),
                  c.expected);
    }
}

TEST(VirtualGlobeFramingTest, PersonsAcrossTheDateLineAreFramedOnTheirMiddle)
{
    // Events at 170° and −160°: the box crosses the 180° meridian, 30° wide.
    const auto handle = [](double longitude, double latitude) {
        // A handle with no stored object behind it: the position is all that the box needs, so
        // this test does without a store.
        return std::make_shared<VirtualGlobeCoreDataObject>(Platform::Ref<BaseObject>(), QDate(1900, 1, 1),
                                                            OSMCoordinate{longitude, latitude}, QString());
    };
    OSMPersonDicts dicts(2);
    dicts[0].events.push_back(handle(170, 10));
    dicts[1].events.push_back(handle(-160, 20));
    const OSMPinBox box = OSMPinSet::boxForPersons(dicts);

    // The visible part of the globe, as lowest and highest longitude, then lowest and highest
    // latitude: 120° by 90°.
    const OSMPinBox wide{float(-60 * kDegree), float(60 * kDegree), float(-45 * kDegree), float(45 * kDegree)};
    VirtualGlobePane_PersonSelection::Framing framing =
        VirtualGlobePane_PersonSelection::framingForBox(box, true, wide, 4);
    // From 170° eastward to −160° is 170° to 200°; the middle, 185°, is expected as −175°, within
    // ±180°. The boxes hold floats, hence the tolerance.
    EXPECT_NEAR(framing.longitude, -175 * kDegree, 1e-4);
    EXPECT_NEAR(framing.latitude, 15 * kDegree, 1e-4);
    EXPECT_FALSE(framing.scale) << "30° fit into 120°";

    // A visible area 10° wide: three times too small, so half the scale over three.
    const OSMPinBox narrow{float(-5 * kDegree), float(5 * kDegree), float(-45 * kDegree), float(45 * kDegree)};
    framing = VirtualGlobePane_PersonSelection::framingForBox(box, true, narrow, 12);
    // An unset scale means that the present one is kept, so it must be checked before it is read.
    // Here 30° over 10° is 3, and 12 / 3 * 0.5 gives 2.
    ASSERT_TRUE(framing.scale);
    EXPECT_NEAR(*framing.scale, 2.0, 1e-3);
    // Never below scale 1, and no zoom while the globe does not fill the view.
    framing = VirtualGlobePane_PersonSelection::framingForBox(box, true, narrow, 3);
    // The same sum gives 3 / 3 * 0.5 = 0.5, which is raised to 1.
    ASSERT_TRUE(framing.scale);
    EXPECT_FLOAT_EQ(*framing.scale, 1);
    // The same box, area and scale that gave 2 above; the false alone, for a globe that does not
    // fill the view, leaves the scale unset.
    EXPECT_FALSE(VirtualGlobePane_PersonSelection::framingForBox(box, false, narrow, 12).scale);

    // A box that does not cross: its plain middle.
    const OSMPinBox plain{float(10 * kDegree), float(30 * kDegree), 0, float(10 * kDegree)};
    framing = VirtualGlobePane_PersonSelection::framingForBox(plain, false, wide, 1);
    // From 10° to 30° no meridian is crossed, so the middle is simply (10 + 30) / 2 = 20°.
    EXPECT_NEAR(framing.longitude, 20 * kDegree, 1e-5);
}
