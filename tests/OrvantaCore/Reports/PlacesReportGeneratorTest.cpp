// The places report: the places of the tree as country, region and place
// with their events, what privacy and the choice of event types leave out,
// the list of places without their events, and a report without a tree.

#include "ReportGeneratorSupport.h"
#include "ReportTreeData.h"

#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Reports/PlacesReportGenerator.h"

namespace PlacesReportGeneratorTestFile {

using namespace ReportGeneratorSupport;


// Checks the places report on two levels: the groups of places it forms and the text it makes of
// them. SetUp() imports a family with its places and creates one generator, whose options the
// tests then change. outline() turns placeGroups() into one line a place, showing order and
// selection without any layout, while report() gives the finished lines with headings, counts and
// sentences. Options stay set on the generator, so within a test each step builds on the ones
// before it.
class PlacesReportGeneratorTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        importTree(ReportTreeData::meyerEventsAndPlaces());
        generator = Platform::Ref<PlacesReportGenerator>(new PlacesReportGenerator(context.get()));
        // Affects only the finished report, which says "3 June 1875"; outline() reads the dates
        // from the events and sees "3 JUN 1875".
        generator->setShouldReformatAllDatesToLocalized(true);
    }

    // Each place as "country / region / name: key date, key date".
    QStringList outline(qsizetype* withoutPlace = nullptr)
    {
        // The groups are asked for anew on each call, so a changed option shows in the next
        // outline. A caller that doesn't need the number of events without a place leaves the
        // pointer null.
        QStringList lines;
        for (const PlacesReportGenerator::PlaceGroup& group : generator->placeGroups(withoutPlace)) {
            QStringList events;
            // The key starts with an underscore, so its first field is empty: "_PersonEvent_Birth"
            // splits into "", "PersonEvent" and "Birth", and everything from field 2 on is the
            // event's name. An undated event leaves a blank at the end, as in "Burial ".
            for (const TreeEventList::Entry& e : group.events)
                events.append(e.eventKey.section(QLatin1Char('_'), 2) + QLatin1Char(' ') + e.event->date());
            // All four values go into one arg() call, so a percent sign within a name isn't taken
            // for another placeholder.
            lines.append(QStringLiteral("%1 / %2 / %3: %4").arg(group.country, group.region, group.name, events.join(QStringLiteral(", "))));
        }
        return lines;
    }

    Platform::Ref<PlacesReportGenerator> generator;
};

TEST_F(PlacesReportGeneratorTest, PlacesStandInTheirHierarchyWithTheirEventsInDateOrder)
{
    // Starts at a value no count can have, so the check below also proves that placeGroups() has
    // set it.
    qsizetype withoutPlace = -1;
    // An empty field carries meaning: "Germany /  / Bremen" has no region, and "Germany / Bavaria
    // / " is the region itself as a place.
    EXPECT_EQ(outline(&withoutPlace),
              (QStringList{
                  // The country's own towns first, then its regions; a
                  // region's own place before its towns.
                  QStringLiteral("Germany /  / Bremen: Birth 12 MAR 1850, Christening 20 MAR 1850"),
                  QStringLiteral("Germany /  / Hamburg: Birth 1852, Emigration 4 APR 1881"),
                  QStringLiteral("Germany / Bavaria / : Residence 1870"),
                  QStringLiteral("Germany / Bavaria / Munich: Residence 1875, Marriage 3 JUN 1875"),
                  QStringLiteral("USA / Wisconsin / Forest Home Cemetery, Milwaukee: Burial "),
                  QStringLiteral("USA / Wisconsin / Milwaukee: Death 3 MAY 1910, Death ABT 1920"),
                  // No country: last.
                  QStringLiteral(" /  / Ellis Island: Immigration 22 APR 1881"),
              }))
        << "Gesche's birth (a private person) and Anna's private residence are left out";
    EXPECT_EQ(withoutPlace, 1) << "the occupation has no place";
}

TEST_F(PlacesReportGeneratorTest, GraphicalReportShowsCountsCoordinatesAndPersons)
{
    const QStringList lines = report(*generator);
    // value(0) gives an empty string if nothing is found, so a missing title fails the comparison
    // instead of reading past the end.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: Places")).value(0), QStringLiteral("text: Places"));
    // The events of the seven places in the outline add up to 11: 2 + 2 + 1 + 2 + 1 + 2 + 1.
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("7 places, 11 events")).isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    // The country's own places stand in a box without a second heading of its name.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: Germany (")), QStringList{QStringLiteral("text: Germany (7 events)")});
    // A region's count includes its own events and those of its towns: one residence in Bavaria
    // itself and two events in Munich. Germany's 7 adds Bremen's 2 and Hamburg's 2 to these.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: Bavaria (")), QStringList{QStringLiteral("text: Bavaria (3 events)")});
    // Places without a country, here Ellis Island, are gathered under this heading.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: Other Places")), QStringList{QStringLiteral("text: Other Places (1 event)")});
    EXPECT_EQ(linesContaining(lines, QStringLiteral("53°04'45\"N")), QStringList{QStringLiteral("text: 53°04'45\"N 8°48'06\"E · 2 events")});
    // A family's event names both partners.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("row: Marriage")),
              QStringList{QStringLiteral("row: Marriage | 3 June 1875 | Johann Meyer (1850–1910) and Anna Schmidt (1852–1920)")});
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("Gesche")).isEmpty());
    EXPECT_EQ(linesContaining(lines, QStringLiteral("no place")),
              QStringList{QStringLiteral("text: 1 event of the chosen types has no place and is not listed.")});
}

TEST_F(PlacesReportGeneratorTest, TextualReportTellsEachEventInASentence)
{
    // The sentences leave out the place, since they stand under its heading.
    generator->setUseTextualStyle(true);
    const QStringList lines = report(*generator);
    EXPECT_EQ(linesContaining(lines, QStringLiteral("Marriage of")),
              QStringList{QStringLiteral("text: • Marriage of Johann Meyer (1850–1910) and Anna Schmidt (1852–1920) on 3 June 1875.")});
    // The country's own places carry no second heading of the country.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("Germany (")).size(), 1);
    EXPECT_EQ(linesContaining(lines, QStringLiteral("Bavaria (")), QStringList{QStringLiteral("text: Bavaria (3 events)")});
}

TEST_F(PlacesReportGeneratorTest, ChosenTypesDecideWhichEventsAndPlacesAppear)
{
    // One known and one unknown key: only the known one may come back from the getter.
    generator->setEnabledEventIdentifiers({QStringLiteral("_FamilyEvent_Marriage"), QStringLiteral("_NoSuchEvent")});
    EXPECT_EQ(generator->enabledEventIdentifiers(), QStringList{QStringLiteral("_FamilyEvent_Marriage")}) << "unknown keys are dropped";
    qsizetype withoutPlace = -1;
    EXPECT_EQ(outline(&withoutPlace), QStringList{QStringLiteral("Germany / Bavaria / Munich: Marriage 3 JUN 1875")});
    // Only chosen types are counted, so the occupation without a place, counted before, no longer
    // matters.
    EXPECT_EQ(withoutPlace, 0);

    // Every place of the tree, those without a chosen event saying so.
    generator->setValueForKey(true, QStringLiteral("includePlacesWithoutEvents"));
    EXPECT_EQ(outline().size(), 7);
    const QStringList lines = report(*generator);
    // Of the seven places Munich alone has a chosen event, the marriage, which leaves six.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("no events of the chosen types")).size(), 6);

    // An empty list means no events at all, not a return to the default. Places without events
    // must be switched off again too, or the outline would still list all seven.
    generator->setEnabledEventIdentifiers({});
    generator->setValueForKey(false, QStringLiteral("includePlacesWithoutEvents"));
    EXPECT_TRUE(outline().isEmpty());
    EXPECT_FALSE(linesContaining(report(*generator), QStringLiteral("No places with events")).isEmpty());
}

TEST_F(PlacesReportGeneratorTest, WithoutEventsEachCountryIsOneTableOfPlaces)
{
    generator->setValueForKey(false, QStringLiteral("listEvents"));
    const QStringList lines = report(*generator);
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("row: Marriage")).isEmpty());
    // Germany, the USA and the places without a country make three tables, each with its own
    // header row.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("row: Place")).size(), 3) << "one table per country";
    // Without region headings the region follows the town's name. The middle cell is for
    // coordinates, and the last counts the events, which are still gathered though not listed.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("row: Munich")), QStringList{QStringLiteral("row: Munich, Bavaria |  | 2")});
    EXPECT_EQ(linesContaining(lines, QStringLiteral("row: Bavaria")), QStringList{QStringLiteral("row: Bavaria |  | 1")});
    EXPECT_EQ(linesContaining(lines, QStringLiteral("row: Bremen")), QStringList{QStringLiteral("row: Bremen | 53°04'45\"N 8°48'06\"E | 2")});
}

TEST_F(PlacesReportGeneratorTest, OptionsRefuseValuesOfTheWrongKind)
{
    EXPECT_TRUE(generator->listEvents());
    EXPECT_FALSE(generator->includePlacesWithoutEvents());
    // A text is no switch value and is refused, leaving the option as it was; the number 0 below
    // is accepted as false.
    generator->setValueForKey(QStringLiteral("yes"), QStringLiteral("listEvents"));
    EXPECT_TRUE(generator->listEvents());
    generator->setValueForKey(0, QStringLiteral("listEvents"));
    EXPECT_FALSE(generator->listEvents());
    // The options a book keeps come back as they were.
    PlacesReportGenerator copy(context.get());
    // The copy starts with listEvents on, so finding it off afterwards shows that the value came
    // from the stored options.
    copy.applyOptionsData(generator->optionsData());
    EXPECT_FALSE(copy.listEvents());
    EXPECT_EQ(copy.enabledEventIdentifiers(), generator->enabledEventIdentifiers());
}

TEST_F(PlacesReportGeneratorTest, AReportWithoutATreeSaysSo)
{
    PlacesReportGenerator orphan(nullptr);
    Platform::Error error;
    EXPECT_TRUE(orphan.generateReportElementsWithError(&error).isEmpty());
    EXPECT_EQ(error.code(), ReportGeneratorNothingToShowError);
    // The error carries the key of its message, which the test compares instead of a translated
    // text.
    EXPECT_EQ(error.userInfo().value(GenerateErrorKey).toString(), QStringLiteral("_PlacesReport_Error_NoTree"));
    EXPECT_EQ(PlacesReportGenerator::reportName(), QStringLiteral("Places Report"));
    const ReportGeneratorClass* cls = BaseReportGenerator::generatorClassNamed(QStringLiteral("PlacesReportGenerator"));
    ASSERT_NE(cls, nullptr);
    // The report covers the whole tree, so its class names no entity as a subject to choose.
    EXPECT_TRUE(cls->subjectEntityName().isEmpty());
    EXPECT_EQ(cls->reportMaskIcon(), QStringLiteral("PlacesReportMaskIcon"));
}

} // namespace PlacesReportGeneratorTestFile
