// The events report: the tree's events of the chosen types in date order
// (either way round) or by type, grouped by decade, the period that limits
// them, the ages at each event, and what privacy leaves out.

#include "ReportGeneratorSupport.h"
#include "ReportTreeData.h"

#include "OrvantaCore/Reports/EventsReportGenerator.h"

#include <QSet>

#include <algorithm>

namespace EventsReportGeneratorTestFile {

using namespace ReportGeneratorSupport;
using SortOrder = EventsReportGenerator::SortOrder;


// Google Test builds a new fixture object for each test, so the options one test sets on the
// generator never reach the next. Within a single test they do persist from one step to the
// following one.
class EventsReportGeneratorTest : public ReportFixture {
protected:
    // Overriding SetUp replaces the base fixture's, so that one must be called by hand. The tree
    // is imported before the generator is made on the same context.
    void SetUp() override
    {
        ReportFixture::SetUp();
        importTree(ReportTreeData::meyerEventsAndPlaces());
        generator = Platform::Ref<EventsReportGenerator>(new EventsReportGenerator(context.get()));
        // This affects the report's text, not the stored events: listed() still reads the raw "3
        // MAY 1910", while the rows of the finished report show "3 May 1910".
        generator->setShouldReformatAllDatesToLocalized(true);
    }

    // The listed events as "type date".
    QStringList listed()
    {
        // The type is the part of the event key from the second underscore on:
        // "_PersonEvent_Death" splits into an empty piece, "PersonEvent" and "Death", and section
        // 2 gives "Death". An undated event has nothing after the blank, so it reads "Occupation "
        // with a trailing space, which the tests below rely on.
        QStringList lines;
        for (const TreeEventList::Entry& e : generator->events())
            lines.append(e.eventKey.section(QLatin1Char('_'), 2) + QLatin1Char(' ') + e.event->date());
        return lines;
    }

    Platform::Ref<EventsReportGenerator> generator;
};

TEST_F(EventsReportGeneratorTest, EventsStandInDateOrderWithTheUndatedLast)
{
    // The ten dated events. A year on its own comes before a full date in the same year (1875
    // before 3 JUN 1875), and "ABT 1920" is sorted by its year.
    const QStringList ascending{
        QStringLiteral("Birth 12 MAR 1850"),   QStringLiteral("Christening 20 MAR 1850"), QStringLiteral("Birth 1852"),
        QStringLiteral("Residence 1870"),      QStringLiteral("Residence 1875"),          QStringLiteral("Marriage 3 JUN 1875"),
        QStringLiteral("Emigration 4 APR 1881"), QStringLiteral("Immigration 22 APR 1881"), QStringLiteral("Death 3 MAY 1910"),
        QStringLiteral("Death ABT 1920"),
    };
    QStringList got = listed();
    // An assertion rather than an expectation, because the checks below reach for entries 10 and
    // 11 and would run past the end of a shorter list. Twelve is the ten dated events plus two
    // undated ones.
    ASSERT_EQ(got.size(), 12) << got.join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(got.mid(0, 10), ascending) << "Gesche's birth and Anna's private residence are left out";
    // Compared as a set, so the order of the two undated events between themselves is left open.
    EXPECT_EQ(QSet<QString>(got.begin() + 10, got.end()), (QSet<QString>{QStringLiteral("Occupation "), QStringLiteral("Burial ")}));

    generator->setValueForKey(int(SortOrder::DateDescending), QStringLiteral("sortOrder"));
    got = listed();
    // Descending order is the exact mirror of the ascending one for the dated part, so 3 JUN 1875
    // now comes before the bare 1875. The undated events are not mirrored to the front.
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(got.mid(0, 10), descending);
    EXPECT_TRUE(got.at(10).endsWith(QLatin1Char(' ')) && got.at(11).endsWith(QLatin1Char(' '))) << "the undated stay last";

    // The two undated events drop out of the twelve, leaving ten. The sort order is still the
    // descending one set above, which does not matter for a count.
    generator->setValueForKey(false, QStringLiteral("includeUndatedEvents"));
    EXPECT_EQ(listed().size(), 10);
}

TEST_F(EventsReportGeneratorTest, APeriodKeepsTheEventsOfItsYears)
{
    // A year of 0 means that this end of the period is open.
    struct Case {
        int from, to;
        QStringList expected;
    };
    const Case cases[] = {
        // Both ends belong to the period; undated events never do.
        {1870, 1881, {QStringLiteral("Residence 1870"), QStringLiteral("Residence 1875"), QStringLiteral("Marriage 3 JUN 1875"),
                      QStringLiteral("Emigration 4 APR 1881"), QStringLiteral("Immigration 22 APR 1881")}},
        // Given backwards, read the right way round.
        {1881, 1870, {QStringLiteral("Residence 1870"), QStringLiteral("Residence 1875"), QStringLiteral("Marriage 3 JUN 1875"),
                      QStringLiteral("Emigration 4 APR 1881"), QStringLiteral("Immigration 22 APR 1881")}},
        // One end open.
        {1900, 0, {QStringLiteral("Death 3 MAY 1910"), QStringLiteral("Death ABT 1920")}},
        {0, 1850, {QStringLiteral("Birth 12 MAR 1850"), QStringLiteral("Christening 20 MAR 1850")}},
        {1930, 1940, {}},
    };
    // One generator serves all the cases, so each pass sets both years, 0 included; otherwise an
    // end from the previous case would still limit the next. The events are read only after both
    // are set.
    for (const Case& c : cases) {
        generator->setValueForKey(c.from, QStringLiteral("fromYear"));
        generator->setValueForKey(c.to, QStringLiteral("toYear"));
        EXPECT_EQ(listed(), c.expected) << c.from << "-" << c.to;
    }
    // The report is made with the period the last case left behind, 1930 to 1940, which holds no
    // event. A new case added at the end of the table would change what these two checks see.
    const QStringList lines = report(*generator);
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("0 events, 1930 to 1940")).isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("No events of the chosen types")).isEmpty());
}

TEST_F(EventsReportGeneratorTest, GraphicalReportGroupsByDecadeWithAgesAtEachEvent)
{
    const QStringList lines = report(*generator);
    // The filter catches each heading that starts with "18". The 1850s hold two events of 1850 and
    // the birth of 1852. The 1860s and 1890s would match as well if they had headings, so their
    // absence shows that decades without events are skipped.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: 18")),
              (QStringList{QStringLiteral("text: 1850–1859 (3 events)"), QStringLiteral("text: 1870–1879 (3 events)"),
                           QStringLiteral("text: 1880–1889 (2 events)")}));
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: Without Date")), QStringList{QStringLiteral("text: Without Date (2 events)")});
    // Born on 12 March 1850 and dead on 3 May 1910, Johann had passed his birthday that year, so
    // the age is the full 1910 - 1850 = 60. For the marriage below, his age is 25, and Anna's is
    // 1875 - 1852 = 23, marked "abt.".
    EXPECT_EQ(linesContaining(lines, QStringLiteral("row: 3 May 1910")),
              QStringList{QStringLiteral("row: 3 May 1910 | Death | Johann Meyer (1850–1910) | Milwaukee, Wisconsin, USA | 60")});
    // Each partner's age, the one from a year of birth approximate.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("| Marriage |")),
              QStringList{QStringLiteral("row: 3 June 1875 | Marriage | Johann Meyer (1850–1910) and Anna Schmidt (1852–1920) | "
                                         "Munich, Bavaria, Germany | 25 / abt. 23")});
    // No age at a birth, nor under a year.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("row: 20 March 1850")),
              QStringList{QStringLiteral("row: 20 March 1850 | Christening | Johann Meyer (1850–1910) | Bremen, Germany |")});
    // Searched in the whole report and not just in the rows, so the name may not turn up in a
    // heading or beside another person either.
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("Gesche")).isEmpty());
}

TEST_F(EventsReportGeneratorTest, ByTypeEachTypeIsAGroupInDateOrder)
{
    generator->setValueForKey(int(SortOrder::TypeThenDate), QStringLiteral("sortOrder"));
    // Death is named before birth here, yet births are expected first: the order in which the
    // types are chosen does not set the order of the groups.
    generator->setEnabledEventIdentifiers({QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Birth")});
    EXPECT_EQ(listed(), (QStringList{QStringLiteral("Birth 12 MAR 1850"), QStringLiteral("Birth 1852"), QStringLiteral("Death 3 MAY 1910"),
                                     QStringLiteral("Death ABT 1920")}));
    const QStringList lines = report(*generator);
    EXPECT_EQ(linesContaining(lines, QStringLiteral("(2 events)")),
              (QStringList{QStringLiteral("text: Birth (2 events)"), QStringLiteral("text: Death (2 events)")}));
    // The group names the type: the rows do not repeat it.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("row: Date")), QStringList(2, QStringLiteral("row: Date | Persons | Place | Age")));
}

TEST_F(EventsReportGeneratorTest, TextualReportTellsEachEventInASentence)
{
    generator->setUseTextualStyle(true);
    const QStringList lines = report(*generator);
    // In this style the date leads the sentence and the age closes it. The burial checked next has
    // neither, so its sentence starts with the event and ends with the place.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("Death of Johann")),
              QStringList{QStringLiteral("text: • 3 May 1910: Death of Johann Meyer (1850–1910) in Milwaukee, Wisconsin, USA at the age of 60.")});
    EXPECT_EQ(linesContaining(lines, QStringLiteral("Burial of")),
              QStringList{QStringLiteral("text: • Burial of Johann Meyer (1850–1910) in Forest Home Cemetery, Milwaukee, Wisconsin, USA.")});
}

TEST_F(EventsReportGeneratorTest, OptionsRefuseValuesOutOfRange)
{
    // A valid year goes in first, so that the two refusals after it, a negative number and a word,
    // can be seen to keep the earlier value.
    generator->setValueForKey(1850, QStringLiteral("fromYear"));
    generator->setValueForKey(-5, QStringLiteral("fromYear"));
    generator->setValueForKey(QStringLiteral("soon"), QStringLiteral("fromYear"));
    EXPECT_EQ(generator->fromYear(), 1850);
    // The sort order has not been touched in this test, so a refused 7 leaves the generator's
    // starting value.
    generator->setValueForKey(7, QStringLiteral("sortOrder"));
    EXPECT_EQ(generator->sortOrder(), SortOrder::DateAscending);
    // Saved options must carry over to another generator: the copy gets its year from the options
    // data alone.
    EventsReportGenerator copy(context.get());
    copy.applyOptionsData(generator->optionsData());
    EXPECT_EQ(copy.fromYear(), 1850);

    // Without a context there is no tree to report on. The result is an empty list and the reason
    // is carried in the error's user info as an identifier.
    EventsReportGenerator orphan(nullptr);
    Platform::Error error;
    EXPECT_TRUE(orphan.generateReportElementsWithError(&error).isEmpty());
    EXPECT_EQ(error.userInfo().value(GenerateErrorKey).toString(), QStringLiteral("_EventsReport_Error_NoTree"));
    EXPECT_EQ(EventsReportGenerator::reportName(), QStringLiteral("Events Report"));
}

// Ties of one date and the privacy of families: Zoe (first in the file)
// and Adam are born on one day, Adam christened that day too; Adam's marriage to the private
// Eva shows her name without an age; the private family's marriage is
// left out.
const char* const kTiesTree = R"(0 HEAD
1 CHAR UTF-8
0 @I1@ INDI
1 NAME Zoe /Zeller/
1 SEX F
1 BIRT
2 DATE 1 MAY 1900
0 @I2@ INDI
1 NAME Adam /Abel/
1 SEX M
1 CHR
2 DATE 1 MAY 1900
1 BIRT
2 DATE 1 MAY 1900
0 @I3@ INDI
1 NAME Eva /Brandt/
1 SEX F
1 RESN privacy
1 BIRT
2 DATE 1902
0 @I4@ INDI
1 NAME Otto /Krause/
1 SEX M
0 @F1@ FAM
1 HUSB @I2@
1 WIFE @I3@
1 MARR
2 DATE 2 JUN 1925
0 @F2@ FAM
1 HUSB @I4@
1 WIFE @I1@
1 RESN privacy
1 MARR
2 DATE 1926
0 TRLR
)";

// No tree is imported in the set-up, so the test brings its own small one and the Meyer events do
// not mix with it.
class EventsReportTiesTest : public ReportFixture {};

TEST_F(EventsReportTiesTest, OneDayOrdersByTypeThenNameAndPrivateFamiliesStayOut)
{
    importTree(kTiesTree);
    EventsReportGenerator generator(context.get());
    generator.setShouldReformatAllDatesToLocalized(true);
    QStringList order;
    // Three events share one date, so the entries are told apart by type and first person instead.
    // For the marriage that person is the husband. Taking first() requires an entry to have at
    // least one person.
    for (const TreeEventList::Entry& e : generator.events())
        order.append(e.eventKey.section(QLatin1Char('_'), 2) + QLatin1Char(' ') + e.persons.first()->fullName());
    // Births before christenings; of two births, by name (Adam Abel comes
    // first whichever part the sorting form puts first).
    EXPECT_EQ(order, (QStringList{QStringLiteral("Birth Adam Abel"), QStringLiteral("Birth Zoe Zeller"),
                                  QStringLiteral("Christening Adam Abel"), QStringLiteral("Marriage Adam Abel")}))
        << "Eva's birth and the private family's marriage are left out";
    // Adam's age runs from 1 May 1900 to 2 June 1925, which makes 25. Private Eva gets "?" for her
    // age and no years after her name, and the unrecorded place leaves an empty cell.
    const QStringList lines = report(generator);
    EXPECT_EQ(linesContaining(lines, QStringLiteral("| Marriage |")),
              QStringList{QStringLiteral("row: 2 June 1925 | Marriage | Adam Abel (1900–) and Eva Brandt |  | 25 / ?")});
}

} // namespace EventsReportGeneratorTestFile
