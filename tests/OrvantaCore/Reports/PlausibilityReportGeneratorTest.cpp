// The plausibility report: how a date text of the tree reads as the days it
// allows, each check on small trees (a fault found, the same data within
// the limits or too imprecise to prove one not), both ways of reading the
// tree (unsaved objects and saved rows), and the report's options, privacy
// and layout.

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Reports/PlausibilityReportGenerator.h"

#include <QDate>
#include <QSet>

namespace PlausibilityReportGeneratorTestFile {

using namespace ReportGeneratorSupport;

// --- a tree as compact GEDCOM

struct Dated {
    // Written at level 1, for example BIRT, DEAT or CENS. Nothing checks it, so a misspelt tag
    // would only show as a case whose finding does not turn up.
    const char* tag;
    // Copied unread to a level 2 DATE line, so a case can also hold texts that are no date, such
    // as "young, in the war".
    const char* date;
};

// Builds one INDI record. The xref is also the given name, so "F" appears in the report as "F
// Test", which the report tests search for. The extra text is appended as it is after the events,
// so it must consist of whole GEDCOM lines, each with its level number and closing line break.
QByteArray indi(const char* xref, const char* sex, std::initializer_list<Dated> events, const char* extra = "")
{
    // For "I1" and "M" this gives the lines "0 @I1@ INDI", "1 NAME I1 /Test/" and "1 SEX M". The @
    // signs belong to the xref syntax and are added here, so callers pass the bare name.
    QByteArray text = QByteArray("0 @") + xref + "@ INDI\n1 NAME " + xref + " /Test/\n1 SEX " + sex + "\n";
    for (const Dated& event : events) text += QByteArray("1 ") + event.tag + "\n2 DATE " + event.date + "\n";
    return text + extra;
}

// Builds one FAM record. A null husband, wife or marriage leaves its line out, which is how the
// cases get a family with one known parent, or with none at all. The children keep the order
// given, so a case can list the younger sibling first.
QByteArray fam(const char* xref, const char* husband, const char* wife, std::initializer_list<const char*> children,
               const char* marriage = nullptr)
{
    QByteArray text = QByteArray("0 @") + xref + "@ FAM\n";
    if (husband) text += QByteArray("1 HUSB @") + husband + "@\n";
    if (wife) text += QByteArray("1 WIFE @") + wife + "@\n";
    for (const char* child : children) text += QByteArray("1 CHIL @") + child + "@\n";
    if (marriage) text += QByteArray("1 MARR\n2 DATE ") + marriage + "\n";
    return text;
}

// Adds the header and trailer around records that indi() and fam() have built. Each record must
// end in a line break, or the trailer would run on from its last line.
QByteArray gedcom(const QByteArray& records)
{
    return "0 HEAD\n1 CHAR UTF-8\n" + records + "0 TRLR\n";
}

// --- dates

QString day(qint64 julianDay)
{
    // Both open ends are sentinel days and print as the same word; its side of the ".." tells
    // which end is open. They have to be caught before the conversion to QDate, because they stand
    // for no calendar day.
    if (julianDay <= PlausibleDate::kOpenPast) return QStringLiteral("open");
    if (julianDay >= PlausibleDate::kOpenFuture) return QStringLiteral("open");
    return QDate::fromJulianDay(julianDay).toString(Qt::ISODate);
}

// Each text is read by PlausibleDate::of and its two limits are printed by day(), so one string
// comparison covers the validity and both ends.
TEST(PlausibleDateTest, ReadsTheDaysADateTextAllows)
{
    struct Case {
        const char* text;
        const char* expected; // "earliest..latest", or "none" for no date
    };
    // An imprecise date widens to whole periods: "ABT 1850" takes the year 1850 and adds two years
    // on each side, giving 1848-01-01 to 1852-12-31, while "circa 12 mar 1850" moves the exact day
    // by two years each way. BEF and AFT keep the named period itself inside the range. A range
    // given backwards is put in order, and one with an unreadable half is no date at all.
    const Case cases[] = {
        {"12 MAR 1850", "1850-03-12..1850-03-12"},
        {"MAR 1850", "1850-03-01..1850-03-31"},
        {"FEB 1852", "1852-02-01..1852-02-29"},
        {"1850", "1850-01-01..1850-12-31"},
        // Forms only the date parser reads: full and long month names, the
        // standard numeric formats.
        {"3 March 1850", "1850-03-03..1850-03-03"},
        {"Sept 1850", "1850-09-01..1850-09-30"},
        {"1850-03-12", "1850-03-12..1850-03-12"},
        {"12 MAR 1850 or so", "none"},
        {"ABT 1850", "1848-01-01..1852-12-31"},
        {"circa 12 mar 1850", "1848-03-12..1852-03-12"},
        {"EST. 1850", "1848-01-01..1852-12-31"},
        {"BEF 1850", "open..1850-12-31"},
        {"AFT 3 MAY 1850", "1850-05-03..open"},
        {"BET 1850 AND MAR 1852", "1850-01-01..1852-03-31"},
        {"BET 1852 AND 1850", "1850-01-01..1852-12-31"},
        {"FROM 1850 TO 1852", "1850-01-01..1852-12-31"},
        {"FROM 1850", "1850-01-01..open"},
        {"TO 1852", "open..1852-12-31"},
        {"BET ABT 1850 AND 1852", "1848-01-01..1852-12-31"},
        {"", "none"},
        {"unknown", "none"},
        {"(spring, after the flood)", "none"},
        {"BET 1850 AND soon", "none"},
        {"To be confirmed", "none"},
        {"31 FEB 1850", "none"},
    };
    for (const Case& c : cases) {
        const PlausibleDate date = PlausibleDate::of(QLatin1String(c.text));
        // The limits are looked at only when the date is valid; an unreadable text must come out
        // as "none" and not as a range open on both sides.
        const QString got = date.valid ? day(date.earliest) + QStringLiteral("..") + day(date.latest) : QStringLiteral("none");
        EXPECT_EQ(got, QLatin1String(c.expected)) << c.text;
    }
}

// One date is certainly before another only if its latest day lies before the other's earliest
// day. Overlapping ranges prove nothing, and the checks rest on this to stay silent on imprecise
// data.
TEST(PlausibleDateTest, ConcludesOrderAndAgesOnlyFromEveryDayAllowed)
{
    const auto of = [](const char* text) { return PlausibleDate::of(QLatin1String(text)); };
    EXPECT_TRUE(of("1849").certainlyBefore(of("1850")));
    // The year 1850 runs to 31 December and DEC 1850 starts on the 1st, so the two overlap
    // although the year starts earlier.
    EXPECT_FALSE(of("1850").certainlyBefore(of("DEC 1850")));
    EXPECT_FALSE(of("ABT 1849").certainlyBefore(of("1850")));
    // BEF 1849 ends on 1849-12-31 and AFT 1848 starts on 1848-01-01, so the ranges share two
    // years. With AFT 1850 on the next line the start moves to 1850-01-01, one day after that end,
    // and the order is proved.
    EXPECT_FALSE(of("BEF 1849").certainlyBefore(of("AFT 1848")));
    EXPECT_TRUE(of("BEF 1849").certainlyBefore(of("AFT 1850")));
    // A range open to the future has no last day that could lie before anything, however early it
    // starts.
    EXPECT_FALSE(of("AFT 1800").certainlyBefore(of("1850")));
    // An unreadable date proves no order, so callers need not test for validity first.
    EXPECT_FALSE(of("nonsense").certainlyBefore(of("1850")));
    const auto jd = [](int y, int m, int d) { return QDate(y, m, d).toJulianDay(); };
    // The tenth year is complete on the anniversary itself: 11 March 1860 still counts nine years,
    // 12 March ten. With the dates swapped the count turns negative.
    EXPECT_EQ(PlausibleDate::wholeYears(jd(1850, 3, 12), jd(1860, 3, 11)), 9);
    EXPECT_EQ(PlausibleDate::wholeYears(jd(1850, 3, 12), jd(1860, 3, 12)), 10);
    EXPECT_EQ(PlausibleDate::wholeYears(jd(1860, 3, 12), jd(1850, 3, 12)), -10);
    // 31 January plus one month has no such day in February, so the day is cut to the last of the
    // month, the 29th in the leap year 1860.
    EXPECT_EQ(day(PlausibleDate::addMonths(jd(1860, 1, 31), 1)), QStringLiteral("1860-02-29"));
}

// --- the checks

struct CheckCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores, as GoogleTest demands.
    const char* name;
    // The class name to look up in the catalogue. Only this one check runs for the case, so faults
    // that another check would report in the same tree do not matter.
    const char* analyzer;
    // Records without header and trailer; the test adds them through gedcom() before the import.
    QByteArray records;
    QStringList expected; // "Reason@person" or "Reason@person>other", in the order found
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter.
// Without it a failure message would show the bytes of the struct.
void PrintTo(const CheckCase& c, std::ostream* out)
{
    *out << c.name;
}

// Most checks get a case that proves a fault next to one that comes close to it, so a changed
// limit or a lost margin of imprecision shows up on one side or the other.
std::vector<CheckCase> checkCases()
{
    const QByteArray empty;
    // Ages are judged by the kindest reading of the dates. A father born in 1850 was at most 10 in
    // 1860, from 1 January 1850 to 31 December 1860, and is reported; one born ABT 1847 may date
    // from 1845 and have been 15, so he is not. For upper limits the shortest span counts: from 31
    // December 1800 to 1 January 1860 a parent was at least 59, too old for a mother but not for a
    // father. Siblings born on 1 January and 1 May are 120 days apart and reported, those one day
    // apart count as twins.
    return {
        // Death or burial before birth.
        {"DeathBeforeBirth", "DeathBeforeBirthPlausibilityAnalyzer", indi("I1", "M", {{"BIRT", "1850"}, {"DEAT", "1840"}}),
         {"DeathBeforeBirth@I1"}},
        {"BurialBeforeBirthOnTheDayBefore", "DeathBeforeBirthPlausibilityAnalyzer",
         indi("I1", "M", {{"BIRT", "12 MAR 1850"}, {"BURI", "11 MAR 1850"}}), {"BurialBeforeBirth@I1"}},
        {"BirthAfterAYearStillAllowsTheDeath", "DeathBeforeBirthPlausibilityAnalyzer",
         indi("I1", "M", {{"BIRT", "AFT 1850"}, {"DEAT", "1849"}}), {"DeathBeforeBirth@I1"}},
        {"AboutBirthNearTheDeathIsNoFinding", "DeathBeforeBirthPlausibilityAnalyzer",
         indi("I1", "M", {{"BIRT", "ABT 1850"}, {"DEAT", "1849"}}), {}},
        {"MonthAndYearOfOneYearIsNoFinding", "DeathBeforeBirthPlausibilityAnalyzer",
         indi("I1", "M", {{"BIRT", "MAR 1850"}, {"DEAT", "1850"}}), {}},
        {"UnreadableDeathIsNoFinding", "DeathBeforeBirthPlausibilityAnalyzer",
         indi("I1", "M", {{"BIRT", "1850"}, {"DEAT", "young, in the war"}}), {}},
        // Christening before birth.
        {"ChristeningBeforeBirth", "ChristeningBeforeBirthPlausibilityAnalyzer",
         indi("I1", "F", {{"BIRT", "5 JUN 1850"}, {"CHR", "1 JUN 1850"}}), {"ChristeningBeforeBirth@I1"}},
        {"BaptismInTheBirthMonthIsNoFinding", "ChristeningBeforeBirthPlausibilityAnalyzer",
         indi("I1", "F", {{"BIRT", "5 JUN 1850"}, {"BAPM", "JUN 1850"}}), {}},
        // Events after death: the burial, probate and the like are not.
        {"CensusAfterDeath", "EventAfterDeathPlausibilityAnalyzer",
         indi("I1", "M", {{"BIRT", "1800"}, {"DEAT", "1850"}, {"BURI", "1851"}, {"PROB", "1852"}, {"CENS", "1861"}}),
         {"EventAfterDeath@I1"}},
        {"BirthAfterDeathIsLeftToTheFirstCheck", "EventAfterDeathPlausibilityAnalyzer",
         indi("I1", "M", {{"BIRT", "1850"}, {"DEAT", "1840"}, {"CHR", "1851"}}), {"EventAfterDeath@I1"}},
        {"DeathBetweenTwoYearsCoversTheCensus", "EventAfterDeathPlausibilityAnalyzer",
         indi("I1", "M", {{"DEAT", "BET 1850 AND 1862"}, {"CENS", "1861"}}), {}},
        // A parent's age at a birth.
        {"FatherTooYoung", "ParentAgePlausibilityAnalyzer",
         indi("F", "M", {{"BIRT", "1850"}}) + indi("C", "M", {{"BIRT", "1860"}}) + fam("F1", "F", nullptr, {"C"}),
         {"FatherTooYoung@C>F"}},
        {"MotherTooOld", "ParentAgePlausibilityAnalyzer",
         indi("M", "F", {{"BIRT", "1800"}}) + indi("C", "M", {{"BIRT", "1860"}}) + fam("F1", nullptr, "M", {"C"}),
         {"MotherTooOld@C>M"}},
        {"OldFatherWithinHisLimit", "ParentAgePlausibilityAnalyzer",
         indi("F", "M", {{"BIRT", "1800"}}) + indi("C", "M", {{"BIRT", "1860"}}) + fam("F1", "F", nullptr, {"C"}), {}},
        {"FatherBornAboutFifteenYearsEarlier", "ParentAgePlausibilityAnalyzer",
         indi("F", "M", {{"BIRT", "ABT 1847"}}) + indi("C", "M", {{"BIRT", "1860"}}) + fam("F1", "F", nullptr, {"C"}), {}},
        {"ChildBornBeforeTheMother", "ParentAgePlausibilityAnalyzer",
         indi("M", "F", {{"BIRT", "1850"}}) + indi("C", "M", {{"BIRT", "1840"}}) + fam("F1", nullptr, "M", {"C"}),
         {"BornBeforeMother@C>M"}},
        {"AdoptedChildOfAnOldMother", "ParentAgePlausibilityAnalyzer",
         indi("M", "F", {{"BIRT", "1800"}}) + indi("C", "M", {{"BIRT", "1860"}}, "1 FAMC @F1@\n2 PEDI adopted\n")
             + fam("F1", nullptr, "M", {"C"}),
         {}},
        // Births after a parent's death.
        {"BornAfterMotherDied", "BirthAfterParentDeathPlausibilityAnalyzer",
         indi("M", "F", {{"DEAT", "1 JAN 1860"}}) + indi("C", "M", {{"BIRT", "5 JAN 1860"}}) + fam("F1", nullptr, "M", {"C"}),
         {"BornAfterMotherDied@C>M"}},
        {"BornMonthsAfterFatherDied", "BirthAfterParentDeathPlausibilityAnalyzer",
         indi("F", "M", {{"DEAT", "1 JAN 1860"}}) + indi("C", "M", {{"BIRT", "1 AUG 1860"}}) + fam("F1", "F", nullptr, {"C"}), {}},
        {"BornLongAfterFatherDied", "BirthAfterParentDeathPlausibilityAnalyzer",
         indi("F", "M", {{"DEAT", "1 JAN 1860"}}) + indi("C", "M", {{"BIRT", "2 NOV 1860"}}) + fam("F1", "F", nullptr, {"C"}),
         {"BornLongAfterFatherDied@C>F"}},
        {"MotherDiedInTheBirthYear", "BirthAfterParentDeathPlausibilityAnalyzer",
         indi("M", "F", {{"DEAT", "1860"}}) + indi("C", "M", {{"BIRT", "1860"}}) + fam("F1", nullptr, "M", {"C"}), {}},
        // Marriage ages.
        {"MarriedTooYoung", "MarriageAgePlausibilityAnalyzer",
         indi("H", "M", {{"BIRT", "1830"}}) + indi("W", "F", {{"BIRT", "1850"}}) + fam("F1", "H", "W", {}, "1860"),
         {"MarriedTooYoung@W>H"}},
        {"MarriedAfterDeath", "MarriageAgePlausibilityAnalyzer",
         indi("H", "M", {{"DEAT", "1855"}}) + indi("W", "F", {}) + fam("F1", "H", "W", {}, "1860"), {"MarriedAfterDeath@H>W"}},
        {"BrideBornAboutTwelveYearsEarlier", "MarriageAgePlausibilityAnalyzer",
         indi("H", "M", {}) + indi("W", "F", {{"BIRT", "ABT 1848"}}) + fam("F1", "H", "W", {}, "1860"), {}},
        // Ages.
        {"DiedTooOld", "HighAgePlausibilityAnalyzer", indi("I1", "F", {{"BIRT", "1700"}, {"DEAT", "1815"}}), {"DiedTooOld@I1"}},
        {"BuriedTooOld", "HighAgePlausibilityAnalyzer", indi("I1", "F", {{"BIRT", "1700"}, {"BURI", "1815"}}),
         {"BuriedTooOld@I1"}},
        {"AboutDeathWithinTheLimit", "HighAgePlausibilityAnalyzer",
         indi("I1", "F", {{"BIRT", "1700"}, {"DEAT", "ABT 1812"}}), {}},
        // Siblings.
        {"SiblingsMonthsApart", "SiblingSpacingPlausibilityAnalyzer",
         indi("A", "M", {{"BIRT", "1 JAN 1850"}}) + indi("B", "F", {{"BIRT", "1 MAY 1850"}}) + fam("F1", nullptr, nullptr, {"A", "B"}),
         {"SiblingBornDaysAfter@B>A"}},
        {"SiblingsInNearMonths", "SiblingSpacingPlausibilityAnalyzer",
         indi("A", "M", {{"BIRT", "MAR 1850"}}) + indi("B", "F", {{"BIRT", "JUN 1850"}}) + fam("F1", nullptr, nullptr, {"B", "A"}),
         {"SiblingBornAtMostDaysAfter@B>A"}},
        {"TwinsOverMidnight", "SiblingSpacingPlausibilityAnalyzer",
         indi("A", "M", {{"BIRT", "1 JAN 1850"}}) + indi("B", "F", {{"BIRT", "2 JAN 1850"}}) + fam("F1", nullptr, nullptr, {"A", "B"}),
         {}},
        {"SiblingsOfOneYear", "SiblingSpacingPlausibilityAnalyzer",
         indi("A", "M", {{"BIRT", "1850"}}) + indi("B", "F", {{"BIRT", "1850"}}) + fam("F1", nullptr, nullptr, {"A", "B"}), {}},
        {"SiblingsAYearApart", "SiblingSpacingPlausibilityAnalyzer",
         indi("A", "M", {{"BIRT", "1 JAN 1850"}}) + indi("B", "F", {{"BIRT", "1 JAN 1851"}}) + fam("F1", nullptr, nullptr, {"A", "B"}),
         {}},
        // Partners.
        {"PartnersThirtyYearsApart", "PartnerAgeGapPlausibilityAnalyzer",
         indi("H", "M", {{"BIRT", "1800"}}) + indi("W", "F", {{"BIRT", "1830"}}) + fam("F1", "H", "W", {}),
         {"PartnersYearsApart@H>W"}},
        {"PartnersAboutTwentyFiveYearsApart", "PartnerAgeGapPlausibilityAnalyzer",
         indi("H", "M", {{"BIRT", "ABT 1800"}}) + indi("W", "F", {{"BIRT", "1826"}}) + fam("F1", "H", "W", {}), {}},
        // Sex of the partners.
        {"PartnersOfTheOtherSex", "ParentSexPlausibilityAnalyzer",
         indi("H", "F", {}) + indi("W", "M", {}) + fam("F1", "H", "W", {}), {"WomanAsHusbandOf@H>W", "ManAsWifeOf@W>H"}},
        {"LoneWifeRecordedAsAMan", "ParentSexPlausibilityAnalyzer", indi("W", "M", {}) + fam("F1", nullptr, "W", {}),
         {"ManAsWife@W"}},
        {"PartnersAsRecorded", "ParentSexPlausibilityAnalyzer", indi("H", "M", {}) + indi("W", "F", {}) + fam("F1", "H", "W", {}),
         {}},
    };
}

// Runs one analyzer of the catalogue on the tree in the fixture's context and turns its findings
// into short strings that can be compared with the case.
class PlausibilityCheckTest : public ReportFixture, public testing::WithParamInterface<CheckCase> {
protected:
    // Reads the tree, the xrefs and the findings anew at each call and keeps nothing between
    // calls, so it can be called before and after reopen() and each result comes only from the
    // context as it then stands.
    QStringList findings()
    {
        const PlausibilityAnalyzer* analyzer = PlausibilityAnalyzer::analyzerClassNamed(QLatin1String(GetParam().analyzer));
        EXPECT_TRUE(analyzer);
        // EXPECT_TRUE does not stop the function, and ASSERT cannot be used where a value is
        // returned, so the null pointer has to be caught here.
        if (!analyzer) return {};
        PlausibilityTree tree;
        Platform::Error error;
        EXPECT_TRUE(PlausibilityTree::read(*context, &tree, &error)) << error.description().toStdString();
        // Findings hold indexes into the tree and the tree holds object ids, which say nothing in
        // an expectation. This map leads from the id back to the GEDCOM xref, without its @ signs.
        QHash<qint64, QString> xrefs;
        for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person"))))
            xrefs.insert(object->objectID(), object->valueForKey(QStringLiteral("gedcomID")).toString().remove(QLatin1Char('@')));
        QList<PlausibilityFinding> found;
        // Uses the default limits, so the expectations of the case table depend on them and must
        // be reviewed when a default changes.
        analyzer->analyze(tree, PlausibilityThresholds(), found);
        QStringList lines;
        for (const PlausibilityFinding& f : found) {
            // Cuts the common prefix off by its length, without testing for it:
            // "PlausibilityReport_Reason_DiedTooOld" for person I1 becomes "DiedTooOld@I1".
            QString line = f.reasonKey.mid(QStringLiteral("PlausibilityReport_Reason_").size()) + QLatin1Char('@')
                + xrefs.value(tree.persons[size_t(f.person)].id);
            // A negative index means that the finding concerns one person alone. It must be tested
            // before the cast to size_t, which would turn it into a huge index.
            if (f.otherPerson >= 0) line += QLatin1Char('>') + xrefs.value(tree.persons[size_t(f.otherPerson)].id);
            lines.append(line);
            // Every finding can be written: its pieces fill its text.
            EXPECT_FALSE(BaseReportGenerator::localizedStringInLanguage(f.reasonKey, QStringLiteral("en")).startsWith(QLatin1Char('_')));
        }
        return lines;
    }
};

// The same expectation must hold twice, because the tree is read by different routes from unsaved
// objects and from saved rows. The lists are compared in order, so the order of findings must not
// depend on the route either.
TEST_P(PlausibilityCheckTest, FindsWhatTheDatesProve)
{
    importTree(gedcom(GetParam().records));
    // As the objects stand before saving, then as saved rows.
    EXPECT_EQ(findings(), GetParam().expected);
    // Has to come between the two calls. The first has to see the import unsaved, the second only
    // what the store gives back.
    reopen();
    EXPECT_EQ(findings(), GetParam().expected);
}

// Takes the test's name from the case, so a single one can be run by a filter and still means the
// same after rows are added or moved.
INSTANTIATE_TEST_SUITE_P(Checks, PlausibilityCheckTest, testing::ValuesIn(checkCases()),
                         [](const testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// --- the catalogue and the report

TEST(PlausibilityAnalyzerTest, CatalogueListsEveryCheckOnceInItsOrderWithANameInEachLanguage)
{
    const QStringList names = PlausibilityAnalyzer::allAnalyzerClassNames();
    // The order is part of the contract: a selection of checks given in another order comes back
    // in this one, as the test of the option values shows.
    EXPECT_EQ(names, (QStringList{"DeathBeforeBirthPlausibilityAnalyzer", "ChristeningBeforeBirthPlausibilityAnalyzer",
                                  "EventAfterDeathPlausibilityAnalyzer", "ParentAgePlausibilityAnalyzer",
                                  "BirthAfterParentDeathPlausibilityAnalyzer", "MarriageAgePlausibilityAnalyzer",
                                  "HighAgePlausibilityAnalyzer", "SiblingSpacingPlausibilityAnalyzer",
                                  "PartnerAgeGapPlausibilityAnalyzer", "ParentSexPlausibilityAnalyzer"}));
    for (const PlausibilityAnalyzer* analyzer : PlausibilityAnalyzer::allAnalyzerClasses()) {
        // Compares pointers, so a lookup by name must return the very object that the catalogue
        // lists and not an equal one.
        EXPECT_EQ(PlausibilityAnalyzer::analyzerClassNamed(analyzer->className()), analyzer);
        QSet<QString> distinct;
        for (const char* language : {"en", "de", "fr", "es"}) {
            const QString name = analyzer->displayName(QLatin1String(language));
            // A name that is empty or starts with an underscore counts as having no translation.
            EXPECT_FALSE(name.isEmpty() || name.startsWith(QLatin1Char('_'))) << analyzer->className().toStdString();
            distinct.insert(name);
        }
        // More than one different name among the four languages shows that they do not all fall
        // back to the same text, yet two languages may still share a word.
        EXPECT_GT(distinct.size(), 1) << analyzer->className().toStdString();
    }
    // An unknown name gives null, the case that findings() guards against.
    EXPECT_EQ(PlausibilityAnalyzer::analyzerClassNamed(QStringLiteral("NoSuchAnalyzer")), nullptr);
    EXPECT_EQ(PlausibilityAnalyzer::allAnalyzerClasses().first()->displayName(QStringLiteral("de")),
              QStringLiteral("Tod oder Bestattung vor der Geburt"));
}

// Holds a generator on the fixture's context. Options set in a test stay set for its later
// reports, but every test starts with a new generator and its defaults.
class PlausibilityReportGeneratorTest : public ReportFixture {
protected:
    void SetUp() override
    {
        // Must run first, since the generator is built on the context that the base fixture
        // provides.
        ReportFixture::SetUp();
        generator = Platform::Ref<PlausibilityReportGenerator>(new PlausibilityReportGenerator(context.get()));
        // Fixes the language, because the expectations compare whole English sentences. The test
        // of the textual style changes it afterwards.
        generator->setLocalizationIdentifier(QStringLiteral("en"));
    }

    // A father of nine, a woman of at least 114, a living family whose
    // mother was eight at the birth, and a private person with a death
    // before the birth.
    void importFaults()
    {
        // The figures follow from year-only dates. C, born by 31 December 1859, had a father of at
        // most 9 counted from 1 January 1850. O lived at least from 31 December 1700 to 1 January
        // 1815, which makes 114 whole years and not 115. LC is at most 8 years younger than her
        // mother. That gives four findings on six persons.
        importTree(gedcom(indi("F", "M", {{"BIRT", "1850"}, {"DEAT", "1920"}}) + indi("C", "M", {{"BIRT", "1859"}, {"DEAT", "1930"}})
                          + fam("F1", "F", nullptr, {"C"}) + indi("O", "F", {{"BIRT", "1700"}, {"DEAT", "1815"}})
                          + indi("LM", "F", {{"BIRT", "2000"}}) + indi("LC", "F", {{"BIRT", "2008"}})
                          + fam("F2", nullptr, "LM", {"LC"})
                          + indi("P", "M", {{"BIRT", "1850"}, {"DEAT", "1840"}})));
        Platform::Ref<Person> secret = person("P");
        // Stops only this helper when P was not imported; the calling test runs on with the
        // failure already recorded.
        ASSERT_TRUE(secret);
        secret->setValueForKey(true, QStringLiteral("isPrivate"));
    }

    Platform::Ref<PlausibilityReportGenerator> generator;
};

// A finding is left out when its person is private or living, but it is still counted, so the
// reader learns that something was held back without learning about whom.
TEST_F(PlausibilityReportGeneratorTest, ListsFindingsByCheckAndLeavesPrivateAndLivingPersonsOut)
{
    importFaults();
    const QStringList lines = report(*generator);
    // Every person in the tree has the surname Test, so this filter catches any line that names
    // one. Equality with two rows therefore also proves that P, LM and LC appear nowhere, not even
    // as the other person of a finding.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("Test")),
              (QStringList{"row: C Test | Born 1859; the father F Test (born 1850) was at most 9 years old.",
                           "row: O Test | Born 1700, died 1815: at least 114 years old."}))
        << lines.join(QLatin1Char('\n')).toStdString();
    // The number in the heading counts only the rows shown. The finding on LC belongs to the same
    // check and would make it 2.
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("Parent too young or too old (1)")).isEmpty());
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("Very high age (1)")).isEmpty());
    // The only finding of this check concerns the private person, so its heading must go as well;
    // left standing, it would hint at what was hidden.
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("Death or burial")).isEmpty());
    // The two held back are LC, with a mother of at most 8, and P, who died before his birth.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("not shown")),
              QStringList{"text: Findings about private or living persons not shown: 2."});
    // Persons held back still count as checked, hence 6, while the number of findings covers only
    // the two shown.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("Persons checked")), QStringList{"text: Persons checked: 6 · findings: 2"});
    // The person and the one the reason names link to their records.
    for (const char* xref : {"C", "F"}) {
        const QList<QVariantMap> runs = runsWithText(elements, QStringLiteral("%1 Test").arg(QLatin1String(xref)));
        // Ends the test before first() is called on an empty list.
        ASSERT_FALSE(runs.isEmpty()) << xref;
        EXPECT_EQ(runs.first().value(ReportControllerObjectIDAttribute).toString(), person(xref)->objectIDString());
    }
}

TEST_F(PlausibilityReportGeneratorTest, RunsOnlyTheChosenChecksWithTheChosenLimits)
{
    importFaults();
    // With one check chosen, the findings on C, LC and P are never made. That is why the line on
    // findings not shown disappears too: it counts only what the chosen checks found.
    generator->setValueForKey(QStringList{QStringLiteral("HighAgePlausibilityAnalyzer")}, QStringLiteral("enabledAnalyzerClassNames"));
    QStringList lines = report(*generator);
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("father")).isEmpty());
    EXPECT_EQ(linesContaining(lines, QStringLiteral("114 years")).size(), 1);
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("not shown")).isEmpty());

    // The limit rises above the 114 years proved for O, while the choice of a single check stays
    // in force, so nothing is left to report.
    generator->setValueForKey(120, QStringLiteral("maximumAge"));
    lines = report(*generator);
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("114 years")).isEmpty());
    EXPECT_EQ(linesContaining(lines, QStringLiteral("No implausible data found.")).size(), 1);

    // An empty list is a choice of its own. It must not be taken for an unset option, which would
    // run all the checks, nor give the same text as a run without findings.
    generator->setValueForKey(QStringList(), QStringLiteral("enabledAnalyzerClassNames"));
    lines = report(*generator);
    EXPECT_EQ(linesContaining(lines, QStringLiteral("No checks are chosen.")).size(), 1);
}

TEST_F(PlausibilityReportGeneratorTest, RefusesOptionValuesItCannotUse)
{
    const QStringList all = PlausibilityAnalyzer::allAnalyzerClassNames();
    // Without a choice by the user every check is enabled, in the order of the catalogue.
    EXPECT_EQ(generator->valueForKey(QStringLiteral("enabledAnalyzerClassNames")).toStringList(), all);
    // Unknown names are dropped; the order is always the catalogue's.
    generator->setValueForKey(QStringList{"ParentSexPlausibilityAnalyzer", "FromANewerVersion", "HighAgePlausibilityAnalyzer"},
                              QStringLiteral("enabledAnalyzerClassNames"));
    EXPECT_EQ(generator->valueForKey(QStringLiteral("enabledAnalyzerClassNames")).toStringList(),
              (QStringList{"HighAgePlausibilityAnalyzer", "ParentSexPlausibilityAnalyzer"}));
    // A plain string is refused even though it names a real check. QVariant would readily convert
    // it to a list of one name, so the type itself has to be tested. The two checks chosen before
    // stay enabled.
    generator->setValueForKey(QStringLiteral("HighAgePlausibilityAnalyzer"), QStringLiteral("enabledAnalyzerClassNames"));
    EXPECT_EQ(generator->enabledAnalyzers().size(), 2);

    struct Case {
        const char* key;
        QVariant value;
        // The number read back after setting the value. When a value is refused this is the one in
        // force before, so the rows for one key depend on their order.
        int expected;
    };
    // For minimumParentAge 14 is accepted, then 2 is refused and 14 stays. The fraction 12.5 and
    // the word "old" leave 50 and 105 standing in the same way. The father's limit of 200 has no
    // earlier row, so 80 is what the generator held from the start.
    const Case cases[] = {
        {"minimumParentAge", 14, 14},   {"minimumParentAge", 2, 14},   {"maximumMotherAge", 50, 50},
        {"maximumMotherAge", 12.5, 50}, {"maximumFatherAge", 200, 80}, {"minimumMarriageAge", 16, 16},
        {"maximumAge", 105, 105},       {"maximumAge", QStringLiteral("old"), 105}, {"maximumPartnerAgeGap", 30, 30},
    };
    for (const Case& c : cases) {
        generator->setValueForKey(c.value, QLatin1String(c.key));
        EXPECT_EQ(generator->valueForKey(QLatin1String(c.key)).toInt(), c.expected) << c.key;
    }
    // The limits handed to the checks must agree with the option values, so that an accepted
    // option really takes effect.
    const PlausibilityThresholds limits = generator->thresholds();
    EXPECT_EQ(limits.minimumParentAge, 14);
    EXPECT_EQ(limits.maximumAge, 105);
    EXPECT_EQ(limits.maximumPartnerAgeGap, 30);
}

TEST_F(PlausibilityReportGeneratorTest, WritesTheTextualStyleAsAListUnderEachCheck)
{
    importFaults();
    // The style changes only the layout: the finding on C is the same as in the table, but as a
    // bulleted line with the name and a colon before the reason.
    generator->setUseTextualStyle(true);
    generator->setLocalizationIdentifier(QStringLiteral("de"));
    const QStringList lines = report(*generator);
    // A row of a table would be listed with the prefix "row:", so no such line means that no table
    // was built.
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("row:")).isEmpty());
    EXPECT_EQ(linesContaining(lines, QStringLiteral("C Test:")),
              QStringList{"text: • C Test: Geboren 1859; der Vater F Test (geboren 1850) war höchstens 9 Jahre alt."});
}

TEST_F(PlausibilityReportGeneratorTest, NeedsATree)
{
    // A generator without a context can be built; only canGenerate() refuses it. The error carries
    // the key of the text and not a sentence in some language.
    PlausibilityReportGenerator orphan(nullptr);
    Platform::Error error;
    EXPECT_FALSE(orphan.canGenerate(&error));
    EXPECT_EQ(error.userInfo().value(GenerateErrorKey).toString(), QStringLiteral("_PlausibilityReport_Error_NoTree"));
    EXPECT_TRUE(generator->canGenerate(&error));
}

} // namespace PlausibilityReportGeneratorTestFile
