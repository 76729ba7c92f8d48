// The anniversary report: which events have anniversaries in the period the
// options choose (exact days only, 29 February, across the year's end), the
// years counted to the day they fall on, living persons only, the ordinal
// numbers of each language, and the option values it refuses.

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Reports/AnniversaryReportGenerator.h"

#include <QFile>

namespace AnniversaryReportGeneratorTestFile {

using namespace ReportGeneratorSupport;

// Four tests import this tree and rest on its exact people and dates, down to nothing falling
// between 1 and 5 June. A person or date changed there can alter the expected lists and year
// counts below.
QByteArray yearEndTree()
{
    return caseTree("anniversary-year-end-en");
}

// One person born on each of the dates.
QByteArray birthsTree(const QStringList& births)
{
    QByteArray ged("0 HEAD\n1 CHAR UTF-8\n");
    // Persons are numbered from 1, so births.at(0) belongs to "Person1". The tests find their way
    // back from a report line to its input by this number. The date text goes in unaltered, so an
    // empty string leaves a DATE line without a value.
    for (qsizetype i = 0; i < births.size(); ++i)
        ged += QStringLiteral("0 @B%1@ INDI\n1 NAME Person%1 /Test/\n1 BIRT\n2 DATE %2\n").arg(i + 1).arg(births.at(i)).toUtf8();
    return ged + "0 TRLR\n";
}

// Most tests take a generator from make(), change its options and compare the strings of listed(),
// so a failure shows the day, the name, the years and the event type together.
class AnniversaryReportGeneratorTest : public ReportFixture {
protected:
    // Fixes the language and the reference date, so that no result depends on the machine's clock
    // or locale. The remaining options keep their defaults: period 0, 30 days, month 1, living and
    // dead alike, and the birth, marriage and death events.
    Platform::Ref<AnniversaryReportGenerator> make(const QDate& today)
    {
        Platform::Ref<AnniversaryReportGenerator> g(new AnniversaryReportGenerator(context.get()));
        g->setLocalizationIdentifier(QStringLiteral("en"));
        g->setShouldReformatAllDatesToLocalized(true);
        g->setReferenceDate(today);
        return g;
    }

    // "2027-01-02 Karl Schmidt 89 _PersonEvent_Birth", in the report's order.
    static QStringList listed(const AnniversaryReportGenerator& g)
    {
        QStringList lines;
        for (const AnniversaryReportGenerator::Anniversary& a : g.anniversaries()) {
            // The owner can be a person or a family, and the description is reached through the
            // base class they share. That is why a marriage shows as "Schmidt" and a birth as
            // "Anna Schmidt".
            const auto* base = dynamic_cast<const BaseObject*>(a.owner.get());
            // The day and the description fill %1 and %2 in a single call; the years and the event
            // key then take %3 and %4.
            lines.append(QStringLiteral("%1 %2 %3 %4").arg(a.day.toString(Qt::ISODate), base->objectDescription()).arg(a.years).arg(a.event->eventKey()));
        }
        return lines;
    }
};

TEST_F(AnniversaryReportGeneratorTest, TheDayOfAnAnniversaryInAYear)
{
    // Only 29 February needs moving, and only in a common year. The 28 February row guards against
    // shifting a day that exists in every year.
    struct Case {
        int month, day, year;
        QDate expected;
    } cases[] = {
        {2, 29, 2027, QDate(2027, 2, 28)}, // a common year: the last day of February
        {2, 29, 2028, QDate(2028, 2, 29)},
        {2, 28, 2027, QDate(2027, 2, 28)},
        {12, 31, 2026, QDate(2026, 12, 31)},
        {1, 1, 2027, QDate(2027, 1, 1)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AnniversaryReportGenerator::anniversaryInYear(c.month, c.day, c.year), c.expected) << c.month << "/" << c.day << "/" << c.year;
}

TEST_F(AnniversaryReportGeneratorTest, ThePeriodFollowsTheOptions)
{
    // Period 0 runs for the given number of days from today, 1 is the calendar month of today, and
    // 2 is the chosen month. Today counts as the first day, so 30 days from 20 December end 29
    // days later, on 18 January. A chosen month that is still running is taken whole, including
    // its days already gone: month 12 on 20 December starts at 1 December.
    struct Case {
        QDate today;
        int period, days, month;
        QDate first, last;
    } cases[] = {
        {QDate(2026, 12, 20), 0, 30, 1, QDate(2026, 12, 20), QDate(2027, 1, 18)}, // across the year's end
        {QDate(2026, 12, 20), 0, 1, 1, QDate(2026, 12, 20), QDate(2026, 12, 20)},
        {QDate(2028, 2, 10), 1, 30, 1, QDate(2028, 2, 1), QDate(2028, 2, 29)},
        {QDate(2026, 12, 20), 2, 30, 2, QDate(2027, 2, 1), QDate(2027, 2, 28)}, // February has passed: next year's
        {QDate(2026, 12, 20), 2, 30, 12, QDate(2026, 12, 1), QDate(2026, 12, 31)},
        {QDate(2026, 3, 5), 2, 30, 7, QDate(2026, 7, 1), QDate(2026, 7, 31)},
    };
    for (const Case& c : cases) {
        Platform::Ref<AnniversaryReportGenerator> g = make(c.today);
        g->setValueForKey(c.period, QStringLiteral("period"));
        g->setValueForKey(c.days, QStringLiteral("numberOfDays"));
        g->setValueForKey(c.month, QStringLiteral("month"));
        // Both ends belong to the period, which is why a period of one day has the same first and
        // last date.
        const auto [first, last] = g->periodRange();
        EXPECT_EQ(first, c.first) << c.today.toString(Qt::ISODate).toStdString() << " period " << c.period;
        EXPECT_EQ(last, c.last) << c.today.toString(Qt::ISODate).toStdString() << " period " << c.period;
    }
}

TEST_F(AnniversaryReportGeneratorTest, AnniversariesAcrossTheYearsEndCountTheYearsToTheDayTheyFallOn)
{
    importTree(yearEndTree());
    Platform::Ref<AnniversaryReportGenerator> g = make(QDate(2026, 12, 20));
    // Emigration has to be named here because it is not among the event types enabled by default.
    g->setEnabledEventIdentifiers({QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_FamilyEvent_Marriage"),
                                   QStringLiteral("_PersonEvent_Death"), QStringLiteral("_PersonEvent_Emigration")});
    // Not listed: the private Greta, Johann's birth "ABT 25 DEC 1850", Maria's
    // "DEC 1960", Emil born today (no year has passed), Ida's birthday of
    // yesterday and her death on the day after the period.
    EXPECT_EQ(listed(*g), (QStringList{
                              "2026-12-20 Otto Keller 91 _PersonEvent_Birth",
                              "2026-12-24 Anna Schmidt 86 _PersonEvent_Birth",
                              "2026-12-28 Schmidt 60 _FamilyEvent_Marriage",
                              "2027-01-01 Paul Schmidt 27 _PersonEvent_Birth",
                              "2027-01-02 Karl Schmidt 89 _PersonEvent_Birth",
                              "2027-01-03 Johann Meyer 150 _PersonEvent_Emigration",
                              "2027-01-15 Karl Schmidt 17 _PersonEvent_Death",
                              "2027-01-18 Johann Meyer 100 _PersonEvent_Death",
                          }));

    // A period of a whole year that begins and ends on the same day lists
    // that day's anniversaries at both ends.
    g->setValueForKey(366, QStringLiteral("numberOfDays"));
    // 366 days counted from 20 December 2026 end 365 days later, on 20 December 2027. Otto, born
    // on that day in 1935, is therefore listed with 91 years and again with 92.
    const QStringList year = listed(*g);
    EXPECT_EQ(year.first(), "2026-12-20 Otto Keller 91 _PersonEvent_Birth");
    EXPECT_EQ(year.last(), "2027-12-20 Otto Keller 92 _PersonEvent_Birth");
    EXPECT_EQ(year.filter("Otto Keller").size(), 2);
    // Back to 30 days, since the list expected next holds only the deaths whose anniversaries fall
    // by 18 January.
    g->setValueForKey(30, QStringLiteral("numberOfDays"));

    // Only the chosen types.
    g->setEnabledEventIdentifiers({QStringLiteral("_PersonEvent_Death")});
    EXPECT_EQ(listed(*g), (QStringList{"2027-01-15 Karl Schmidt 17 _PersonEvent_Death", "2027-01-18 Johann Meyer 100 _PersonEvent_Death"}));
}

TEST_F(AnniversaryReportGeneratorTest, TheTwentyNinthOfFebruaryFallsOnTheTwentyEighthInACommonYear)
{
    importTree(yearEndTree());
    Platform::Ref<AnniversaryReportGenerator> g = make(QDate(2026, 12, 20));
    // Period 2 with month 2 asks for February. Seen from 20 December 2026 that is February 2027, a
    // common year, so both events of 29 February move to the 28th while their years are still
    // plain differences: 2027 - 1952 = 75 and 2027 - 2004 = 23.
    g->setValueForKey(2, QStringLiteral("period"));
    g->setValueForKey(2, QStringLiteral("month"));
    // Lotte born 29 Feb 1952; Berta died 29 Feb 2004.
    EXPECT_EQ(listed(*g), (QStringList{"2027-02-07 Berta Keller 90 _PersonEvent_Birth",
                                       "2027-02-14 Keller 70 _FamilyEvent_Marriage",
                                       "2027-02-28 Lotte Brandt 75 _PersonEvent_Birth",
                                       "2027-02-28 Berta Keller 23 _PersonEvent_Death"}));
    // In a leap year they keep their own day.
    g->setReferenceDate(QDate(2028, 1, 10));
    const QStringList leap = listed(*g);
    EXPECT_TRUE(leap.contains("2028-02-29 Lotte Brandt 76 _PersonEvent_Birth")) << leap.join('\n').toStdString();
    EXPECT_TRUE(leap.contains("2028-02-29 Berta Keller 24 _PersonEvent_Death")) << leap.join('\n').toStdString();
}

TEST_F(AnniversaryReportGeneratorTest, OnlyLivingPersonsCountsLifeFromTheReportsDay)
{
    importTree(yearEndTree());
    Platform::Ref<AnniversaryReportGenerator> g = make(QDate(2026, 12, 20));
    g->setValueForKey(true, QStringLiteral("onlyLivingPersons"));
    // Karl is dead: his birthday, his death and his marriage go; Otto and
    // Berta's marriage goes with Berta's death.
    EXPECT_EQ(listed(*g), (QStringList{"2026-12-20 Otto Keller 91 _PersonEvent_Birth", "2026-12-24 Anna Schmidt 86 _PersonEvent_Birth",
                                       "2027-01-01 Paul Schmidt 27 _PersonEvent_Birth"}));
    // Otto, without a death, counts as living until a hundred years after his birth.
    g->setReferenceDate(QDate(2035, 12, 19));
    // On the reference date Otto is still 99, so he counts as living although the birthday listed
    // for the next day is his hundredth.
    EXPECT_TRUE(listed(*g).contains("2035-12-20 Otto Keller 100 _PersonEvent_Birth"));
    g->setReferenceDate(QDate(2036, 12, 19));
    // A year later he is past a hundred on the reference date and drops out. Switching the option
    // off below brings the same line back, which shows that the option removed it and not the
    // period or the date.
    EXPECT_FALSE(listed(*g).contains("2036-12-20 Otto Keller 101 _PersonEvent_Birth"));
    g->setValueForKey(false, QStringLiteral("onlyLivingPersons"));
    EXPECT_TRUE(listed(*g).contains("2036-12-20 Otto Keller 101 _PersonEvent_Birth"));
}

TEST_F(AnniversaryReportGeneratorTest, OnlyDatesOfOneExactDayHaveAnniversaries)
{
    struct Case {
        const char* date;
        bool listed;
    } cases[] = {
        {"3 MAR 1900", true},          {"3 March 1900", true},         {"ABT 3 MAR 1900", false},
        {"est. 3 MAR 1900", false},    {"BEF 3 MAR 1900", false},      {"BET 3 MAR 1900 AND 5 MAR 1900", false},
        {"FROM 3 MAR 1900 TO 5 MAR 1900", false}, {"3 MAR 1900 - 5 MAR 1900", false}, {"MAR 1900", false},
        {"1900", false},               {"", false},
    };
    QStringList births;
    for (const Case& c : cases) births.append(QLatin1String(c.date));
    importTree(birthsTree(births));
    // The 30 days from 1 March reach 30 March, so both 3 and 5 March lie inside. A ranged or
    // approximate date missing from the list is thus missing because of its form, not because of
    // the period.
    Platform::Ref<AnniversaryReportGenerator> g = make(QDate(2026, 3, 1));
    const QStringList found = listed(*g);
    for (qsizetype i = 0; i < qsizetype(std::size(cases)); ++i) {
        // The spaces around the name matter: without the one after it, a search for "Person1"
        // would also match "Person10" and "Person11".
        const QString name = QStringLiteral(" Person%1 Test ").arg(i + 1);
        const bool isListed = std::any_of(found.begin(), found.end(), [&](const QString& line) { return line.contains(name); });
        EXPECT_EQ(isListed, cases[i].listed) << cases[i].date;
    }
}

TEST_F(AnniversaryReportGeneratorTest, OrdinalsFollowTheLanguage)
{
    // Born on 10 June so many years before 2030.
    const int years[] = {1, 2, 3, 4, 11, 12, 13, 21, 22, 23, 101, 111, 112};
    // The numbers cover the exceptions in English: 11, 12 and 13 take "th" where 21, 22 and 23 do
    // not, and 111 and 112 follow 11 and 12 although 101 ends in "st".
    QStringList births;
    for (int y : years) births.append(QStringLiteral("10 JUN %1").arg(2030 - y));
    importTree(birthsTree(births));
    // Returns the occasion texts for one language, ordered by number, so an index into the result
    // matches the same index in years[]. Each call builds a new generator and replaces the English
    // set by make().
    const auto occasions = [&](const char* language) {
        Platform::Ref<AnniversaryReportGenerator> g = make(QDate(2030, 6, 1));
        g->setLocalizationIdentifier(QLatin1String(language));
        // Without the textual style the lines have columns separated by " | ", and the second
        // column holds the occasion.
        g->setUseTextualStyle(false);
        QStringList found;
        for (const QString& line : report(*g))
            if (line.contains(QStringLiteral("Person"))) found.append(line.section(QStringLiteral(" | "), 1, 1));
        // Reads only the leading digits, so it works for each language's suffix: "1er", "112." and
        // "1.º" give 1, 112 and 1.
        const auto number = [](const QString& s) {
            qsizetype digits = 0;
            while (digits < s.size() && s.at(digits).isDigit()) ++digits;
            return s.left(digits).toInt();
        };
        // Everyone has the same birthday, so the day gives no order among them. Sorting as text
        // would put "101st" before "2nd", hence the comparison by number.
        std::sort(found.begin(), found.end(), [&](const QString& a, const QString& b) { return number(a) < number(b); });
        return found;
    };
    EXPECT_EQ(occasions("en"), (QStringList{"1st birthday", "2nd birthday", "3rd birthday", "4th birthday", "11th birthday",
                                            "12th birthday", "13th birthday", "21st birthday", "22nd birthday", "23rd birthday",
                                            "101st birthday", "111th birthday", "112th birthday"}));
    const QStringList fr = occasions("fr");
    // ASSERT ends the test here if the list has another length, before the indexed reads below can
    // go past its end.
    ASSERT_EQ(fr.size(), 13);
    EXPECT_EQ(fr.at(0), "1er anniversaire");
    // Index 7 is 21 years: in French only the first takes "er", so a number merely ending in 1
    // must get "e".
    EXPECT_EQ(fr.at(7), "21e anniversaire");
    EXPECT_EQ(occasions("de").at(12), "112. Geburtstag");
    EXPECT_EQ(occasions("es").at(0), "1.º cumpleaños");
}

TEST_F(AnniversaryReportGeneratorTest, TheReportSaysWhenNothingFallsInThePeriod)
{
    importTree(yearEndTree());
    Platform::Ref<AnniversaryReportGenerator> g = make(QDate(2026, 6, 1));
    // Five days including 1 June end on 5 June, the range the report has to print even when it
    // lists nobody.
    g->setValueForKey(5, QStringLiteral("numberOfDays"));
    const QStringList lines = report(*g);
    EXPECT_EQ(linesContaining(lines, "No anniversaries").size(), 1) << lines.join('\n').toStdString();
    EXPECT_EQ(linesContaining(lines, "1 June 2026 to 5 June 2026").size(), 1) << lines.join('\n').toStdString();
}

TEST_F(AnniversaryReportGeneratorTest, AReportOfTheWholeTreeNeedsATreeButNoSubject)
{
    // No tree is imported: the fixture's context alone is enough, so an empty tree does not stop
    // the report.
    Platform::Ref<AnniversaryReportGenerator> withTree = make(QDate(2026, 12, 20));
    Platform::Error error;
    EXPECT_TRUE(withTree->canGenerate(&error));
    AnniversaryReportGenerator withoutTree(nullptr);
    EXPECT_FALSE(withoutTree.canGenerate(&error));
    EXPECT_EQ(error.code(), ReportGeneratorNothingToShowError);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    // Generating without a context gives an empty result as well, so a caller that did not ask
    // canGenerate() first gets no elements.
    EXPECT_TRUE(withoutTree.generateReportElementsWithError(&error).isEmpty());
}

TEST_F(AnniversaryReportGeneratorTest, OptionValuesOutOfTheirRangeAreRefused)
{
    Platform::Ref<AnniversaryReportGenerator> g = make(QDate(2026, 12, 20));
    // Each refused value must leave the option as it was, here at its default, which is why all
    // rows can share one generator. The rows try the numbers just outside each range, and values
    // of the wrong type: text for a switch and a single string for a list.
    struct Case {
        const char* key;
        QVariant refused;
        QVariant kept;
    } cases[] = {
        {"period", 3, 0}, {"period", -1, 0}, {"numberOfDays", 0, 30}, {"numberOfDays", 367, 30},
        {"month", 0, 1},  {"month", 13, 1},  {"onlyLivingPersons", QStringLiteral("yes"), false},
        {"enabledEventIdentifiers", QStringLiteral("_PersonEvent_Birth"), QStringList{"_PersonEvent_Birth", "_FamilyEvent_Marriage", "_PersonEvent_Death"}},
    };
    for (const Case& c : cases) {
        g->setValueForKey(c.refused, QLatin1String(c.key));
        EXPECT_EQ(g->valueForKey(QLatin1String(c.key)), c.kept) << c.key;
    }
    // 366 is the largest length accepted, the neighbour of the 367 refused above.
    g->setValueForKey(366, QStringLiteral("numberOfDays"));
    EXPECT_EQ(g->numberOfDays(), 366);
    // Unknown event keys are dropped, known ones kept.
    g->setEnabledEventIdentifiers({QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_NoSuchThing")});
    EXPECT_EQ(g->enabledEventIdentifiers(), QStringList{"_PersonEvent_Birth"});
}

} // namespace AnniversaryReportGeneratorTestFile
