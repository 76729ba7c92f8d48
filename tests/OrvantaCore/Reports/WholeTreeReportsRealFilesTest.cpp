// The places and events reports of trees other programs exported: both
// made in either style without an error, and both account for the same
// events: each event of the chosen types once, under its place in the one
// and in date order in the other.

#include "ReportGeneratorSupport.h"

#include "../Gedcom/RealGedcomFiles.h"

#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Reports/EventsReportGenerator.h"
#include "OrvantaCore/Reports/PlacesReportGenerator.h"

#include <QSet>

namespace WholeTreeReportsRealFilesTestFile {

using namespace ReportGeneratorSupport;

// Runs while the tests are being registered, before any fixture exists. Only the names become
// parameters; each test reads its own file again.
std::vector<std::string> fileNames()
{
    std::vector<std::string> names;
    for (const auto& [name, bytes] : RealGedcomFiles::all()) names.push_back(name.toStdString());
    return names;
}

class WholeTreeReportsRealFilesTest : public ReportFixture, public testing::WithParamInterface<std::string> {};

TEST_P(WholeTreeReportsRealFilesTest, BothReportsListEveryEventOnce)
{
    QFile file(QDir(RealGedcomFiles::folder()).filePath(QString::fromStdString(GetParam())));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    importTree(file.readAll());

    EventsReportGenerator events(context.get());
    PlacesReportGenerator places(context.get());
    // The casts give both pointers one type, which the braced list needs for its element type to
    // be deduced.
    for (BaseReportGenerator* generator : {static_cast<BaseReportGenerator*>(&events), static_cast<BaseReportGenerator*>(&places)}) {
        for (bool textual : {false, true}) {
            generator->setUseTextualStyle(textual);
            // Declared inside the loop so that an error from one style cannot be taken for one
            // from the next.
            Platform::Error error;
            EXPECT_FALSE(generator->generateReportElementsWithError(&error).isEmpty());
            EXPECT_TRUE(error.isNull()) << error.description().toStdString();
        }
    }

    const QList<TreeEventList::Entry> listed = events.events();
    EXPECT_FALSE(listed.isEmpty());
    QSet<const Event*> inDateOrder;
    QDateTime previous;
    bool undatedSeen = false;
    for (const TreeEventList::Entry& e : listed) {
        EXPECT_FALSE(inDateOrder.contains(e.event.get()));
        inDateOrder.insert(e.event.get());
        EXPECT_FALSE(e.event->isPrivate());
        // Only for events of persons must everyone named be public; for other kinds the persons
        // are not checked here.
        if (e.event->eventKind() == EventKind::Person) {
            for (const Platform::Ref<Person>& person : e.persons) EXPECT_FALSE(person->isPrivate());
        }
        // Undated entries must form the tail of the list. They are skipped before the comparison,
        // so previous only ever holds a valid date.
        if (!e.date.isValid()) {
            undatedSeen = true;
            continue;
        }
        EXPECT_FALSE(undatedSeen) << "a dated event after an undated one";
        if (previous.isValid()) {
            // Equal dates are allowed, since several events can fall on one day.
            EXPECT_LE(previous, e.date);
        }
        previous = e.date;
    }

    qsizetype withoutPlace = 0;
    QSet<const Event*> underPlaces;
    QSet<const Place*> placesSeen;
    // The call also writes the number of events without a place, which the sum after the loop
    // needs.
    for (const PlacesReportGenerator::PlaceGroup& group : places.placeGroups(&withoutPlace)) {
        EXPECT_FALSE(placesSeen.contains(group.place.get())) << "a place listed twice";
        placesSeen.insert(group.place.get());
        EXPECT_FALSE(group.events.isEmpty());
        for (const TreeEventList::Entry& e : group.events) {
            EXPECT_EQ(e.place.get(), group.place.get());
            underPlaces.insert(e.event.get());
        }
    }
    // With 10 events listed and 3 without a place, 7 must stand under places. The sum alone could
    // match with different events, so the next check asks that each one under a place is also in
    // the dated list.
    EXPECT_EQ(underPlaces.size() + withoutPlace, inDateOrder.size());
    EXPECT_TRUE(inDateOrder.contains(underPlaces));
}

INSTANTIATE_TEST_SUITE_P(Files, WholeTreeReportsRealFilesTest, testing::ValuesIn(fileNames()),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             // Test names may hold only letters, digits and underscores, so
                             // "a-b.ged" becomes "a_b_ged". File names must still differ after
                             // this. The cast is needed because isalnum is undefined for negative
                             // char values, such as bytes of UTF-8.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });
// With no files there is no instance of the suite, which the test library would otherwise report
// as a failure.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(WholeTreeReportsRealFilesTest);

} // namespace WholeTreeReportsRealFilesTestFile
