// The Ahnentafel and the descendancy report: numbering, pedigree collapse,
// the generations option, partners, privacy and damaged trees. The tree is
// the golden cases' four-generation family, whose grandchildren of Heinrich
// Brandt (Karl and Lotte, first cousins) married each other.

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Reports/AhnentafelReportGenerator.h"
#include "OrvantaCore/Reports/DescendancyReportGenerator.h"

#include <QFile>

namespace AncestorDescendantReportTestFile {

using namespace ReportGeneratorSupport;

QByteArray cousinsTree()
{
    return caseTree("ahnentafel-cousins-graphical-en");
}

// A man with two wives and three children, two of whom (half-siblings)
// married each other, and a line that loops back on itself (Ulf is
// recorded as the father of his own father).
const char* const remarriedTree = R"(0 HEAD
1 CHAR UTF-8
0 @I1@ INDI
1 NAME Jon /Ek/
1 SEX M
1 BIRT
2 DATE 1800
1 DEAT
2 DATE 1870
1 FAMS @F1@
1 FAMS @F2@
0 @I2@ INDI
1 NAME Eva /Lind/
1 SEX F
1 DEAT
2 DATE 1830
1 FAMS @F1@
0 @I3@ INDI
1 NAME Kajsa /Berg/
1 SEX F
1 DEAT
2 DATE 1880
1 FAMS @F2@
0 @I4@ INDI
1 NAME Per /Ek/
1 SEX M
1 BIRT
2 DATE 1825
1 FAMC @F1@
0 @I5@ INDI
1 NAME Stina /Ek/
1 SEX F
1 BIRT
2 DATE 1828
1 FAMC @F1@
1 FAMS @F5@
0 @I6@ INDI
1 NAME Olle /Ek/
1 SEX M
1 BIRT
2 DATE 1835
1 FAMC @F2@
1 FAMS @F5@
0 @I9@ INDI
1 NAME Nils /Ek/
1 SEX M
1 BIRT
2 DATE 1860
1 FAMC @F5@
0 @I7@ INDI
1 NAME Ulf /Sand/
1 SEX M
1 DEAT
2 DATE 1900
1 FAMC @F3@
1 FAMS @F4@
0 @I8@ INDI
1 NAME Bo /Sand/
1 SEX M
1 DEAT
2 DATE 1900
1 FAMC @F4@
1 FAMS @F3@
0 @F1@ FAM
1 HUSB @I1@
1 WIFE @I2@
1 CHIL @I4@
1 CHIL @I5@
1 MARR
2 DATE 1824
0 @F2@ FAM
1 HUSB @I1@
1 WIFE @I3@
1 CHIL @I6@
1 MARR
2 DATE 1833
0 @F5@ FAM
1 HUSB @I6@
1 WIFE @I5@
1 CHIL @I9@
0 @F3@ FAM
1 HUSB @I8@
1 CHIL @I7@
0 @F4@ FAM
1 HUSB @I7@
1 CHIL @I8@
0 TRLR
)";

// Imports the cousins' tree for each test. generatorFor() makes a configured generator, report()
// turns its output into lines, and the tests pick out the lines they care about by prefix or
// content.
class AncestorDescendantReportTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        const QByteArray tree = cousinsTree();
        // A fatal failure in SetUp() keeps the test body from running, so an unreadable tree is
        // reported once and not as a series of wrong reports.
        ASSERT_FALSE(tree.isEmpty());
        importTree(tree);
    }

    // Makes a generator of class G for one person with its language, date form, style and
    // citations fixed, so the expected lines do not hang on the defaults. The number of
    // generations and the numbering are left at theirs.
    template <class G>
    Platform::Ref<G> generatorFor(const char* xref, const char* language = "en", bool textual = false)
    {
        Platform::Ref<G> g(new G(context.get()));
        g->setLocalizationIdentifier(QLatin1String(language));
        g->setShouldReformatAllDatesToLocalized(true);
        g->setUseTextualStyle(textual);
        g->setIncludeCitations(false);
        // The person is kept in the fixture because the generator is handed only a pointer.
        subject = person(xref);
        g->setPerson(subject.get());
        return g;
    }

    // The lines that start with one of the prefixes (trimmed).
    static QStringList linesStartingWith(const QStringList& lines, const QStringList& prefixes)
    {
        // The result follows the order of the report and not that of the prefixes, so comparing it
        // with a list also checks the sequence.
        QStringList found;
        for (const QString& line : lines) {
            const QString trimmed = line.trimmed();
            for (const QString& prefix : prefixes) {
                if (trimmed.startsWith(prefix)) {
                    found.append(trimmed);
                    // A line that matches several prefixes is taken once.
                    break;
                }
            }
        }
        return found;
    }

    // The person of the latest generatorFor() call; the next call replaces it.
    Platform::Ref<Person> subject;
};

// Emil's parents are first cousins, so his great-grandparents Heinrich and Gesche are reached
// twice. A father has twice his child's number and a mother one more: through Johann (4) they are
// 8 and 9, through Anna (7) they are 14 and 15. The lower number carries the details and the
// higher one refers to it.
TEST_F(AncestorDescendantReportTest, AhnentafelTellsACollapsedPedigreeOnceAndRefersToIt)
{
    const QStringList lines = report(*generatorFor<AhnentafelReportGenerator>("I10"));
    EXPECT_EQ(linesStartingWith(lines, {QStringLiteral("text: Generation")}),
              (QStringList{QStringLiteral("text: Generation 1"), QStringLiteral("text: Generation 2: Parents"),
                           QStringLiteral("text: Generation 3: Grandparents"), QStringLiteral("text: Generation 4: Great-Grandparents")}));
    // The blank after each number keeps "row: 1 " from matching rows 14 and 15.
    const QStringList rows = linesStartingWith(lines, {QStringLiteral("row: 8 "), QStringLiteral("row: 9 "), QStringLiteral("row: 14 "),
                                                       QStringLiteral("row: 15 "), QStringLiteral("row: 1 "), QStringLiteral("row: 2 ")});
    // The marriage stands in the husband's row and the wife's cell stays empty, as rows 8 and 9
    // show. A referring row has no dates at all, so nothing is told twice.
    EXPECT_EQ(rows, (QStringList{
                        // The person's marriage names the partner, who is numbered nowhere.
                        QStringLiteral("row: 1 | Emil Brandt | 14 July 1950 / Bremen | 2015 / Bremen | 1975 / Bremen / Ilse Hahn"),
                        QStringLiteral("row: 2 | Karl Brandt | 2 May 1921 / Hamburg | 1999 / Bremen | 10 October 1948 / Bremen"),
                        QStringLiteral("row: 8 | Heinrich Brandt / also no. 14 | 12 March 1868 / Bremen | 1941 / Bremen | 5 June 1892 / Bremen"),
                        QStringLiteral("row: 9 | Gesche Lüders / also no. 15 | abt. 1870 / Verden | 3 May 1944 / Bremen |"),
                        QStringLiteral("row: 14 | Heinrich Brandt / see no. 8 |  |  |"),
                        QStringLiteral("row: 15 | Gesche Lüders / see no. 9 |  |  |"),
                    }));
    // Every number once, in order; none above the repeated couple (their
    // parents are told at 8 and 9).
    QStringList numbers;
    for (const QString& row : linesStartingWith(lines, {QStringLiteral("row: ")})) {
        // Cuts off the five characters of "row: " and takes the first cell, which holds the
        // number.
        const QString first = row.mid(5).section(QStringLiteral(" | "), 0, 0);
        // The table's heading row starts with "No." and is not a person.
        if (first != QLatin1String("No.")) numbers.append(first);
    }
    // Numbers 10 to 13 would be the parents of Maria (5) and Peter (6), who are not recorded. A
    // missing ancestor leaves a gap and does not shift the later numbers.
    EXPECT_EQ(numbers.join(QLatin1Char(' ')), QStringLiteral("1 2 3 4 5 6 7 8 9 14 15"));
}

// In prose the couple's marriage is a sentence in the father's entry, with the mother's number in
// brackets so that the reader can find her.
TEST_F(AncestorDescendantReportTest, AhnentafelProseTellsTheMarriageAtTheFatherWithTheMothersNumber)
{
    const QStringList lines = report(*generatorFor<AhnentafelReportGenerator>("I10", "en", true));
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: 2. ")),
              QStringList{QStringLiteral("text: 2. Karl Brandt was born on 2 May 1921 in Hamburg. He died in 1999 in Bremen at about "
                                         "the age of 77. He married Lotte Voss (3) on 10 October 1948 in Bremen.")});
    // The mother's entry does not tell the marriage again.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: 3. ")),
              QStringList{QStringLiteral("text: 3. Lotte Voss was born in 1923 in Verden. She died before 2005 in Bremen at about the age of 82.")});
    // The repeated ancestor is reduced to the reference, with no sentence about birth or death.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: 14. ")), QStringList{QStringLiteral("text: 14. Heinrich Brandt: see no. 8.")});
    // Two persons are reached twice, Heinrich and Gesche, so exactly two entries carry the note.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("(also no.")).size(), 2);
}

// Privacy is checked in prose, in the table and in the outline, as each puts the dates together in
// its own way. A hidden person still keeps the number and the place in the report.
TEST_F(AncestorDescendantReportTest, PrivateAndLivingPersonsShowTheirNameOnly)
{
    // Frieda (born 1953, no death) is living; Maria Kühn is marked private;
    // Ilse Hahn, Emil's wife, is living.
    QStringList lines = report(*generatorFor<AhnentafelReportGenerator>("I11", "en", true));
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: 1. ")), QStringList{QStringLiteral("text: 1. Frieda Brandt")});
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: 5. ")), QStringList{QStringLiteral("text: 5. Maria Kühn")});
    lines = report(*generatorFor<AhnentafelReportGenerator>("I11"));
    // The row has its usual number of cells with nothing in them, so the table stays regular.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("row: 1 ")), QStringList{QStringLiteral("row: 1 | Frieda Brandt |  |  |")});

    lines = report(*generatorFor<DescendancyReportGenerator>("I1", "en"));
    // contains() compares whole lines here, so a date added after the name would make the check
    // fail.
    EXPECT_TRUE(lines.contains(QStringLiteral("  text: 1.1.1.2 Frieda Brandt"))) << lines.join(QLatin1Char('\n')).toStdString();
    // The partner's own dates are withheld, but the marriage is still told.
    EXPECT_TRUE(lines.contains(QStringLiteral("  text: + Ilse Hahn, m. 1975, Bremen"))) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("  text: + Maria Kühn, m. 1920, Hamburg"))) << lines.join(QLatin1Char('\n')).toStdString();
    // Looking for the year in the whole report also catches a birth date that slipped into some
    // other line, such as a partner's.
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("1953")).isEmpty());
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("1897")).isEmpty());
}

// Both generators are held to the same rule: each run of text that shows the name carries the id
// of that person, including runs in entries that only refer to another number.
TEST_F(AncestorDescendantReportTest, NamesLinkToTheirPersons)
{
    for (bool descendants : {false, true}) {
        SCOPED_TRACE(descendants);
        Platform::Ref<BaseReportGenerator> g;
        if (descendants)
            g = generatorFor<DescendancyReportGenerator>("I1");
        else
            g = generatorFor<AhnentafelReportGenerator>("I10", "en", true);
        // The lines are not needed; the call is made for the elements it leaves in the fixture,
        // which still carry the attributes.
        report(*g);
        const Platform::Ref<Person> heinrich = person("I1");
        const QList<QVariantMap> runs = runsWithText(elements, QStringLiteral("Heinrich Brandt"));
        // At least two, so a link on the first mention alone is not enough. It also keeps the loop
        // below from passing with nothing to check.
        ASSERT_GE(runs.size(), 2);
        for (const QVariantMap& run : runs)
            EXPECT_EQ(run.value(ReportControllerObjectIDAttribute).toString(), heinrich->objectIDString());
    }
}

// A child's number is the parent's number followed by its position, and each branch is finished
// before the next begins. Karl (1.1.1) is therefore met before his wife Lotte (1.2.1), and their
// children stand under him. At Lotte's own entry the partner line and the marriage are repeated,
// and one sentence points back to 1.1.1.
TEST_F(AncestorDescendantReportTest, DescendancyListsACousinCouplesChildrenOnce)
{
    const QStringList lines = report(*generatorFor<DescendancyReportGenerator>("I1", "en"));
    // The root has number 1, so the prefix "text: 1" catches the numbered entries at any depth.
    // The other two prefixes add the partner lines and the references to children listed
    // elsewhere.
    const QStringList outline = linesStartingWith(lines, {QStringLiteral("text: 1"), QStringLiteral("text: +"), QStringLiteral("text: Their")});
    EXPECT_EQ(outline, (QStringList{
                           QStringLiteral("text: 1 Heinrich Brandt, b. 12 March 1868, Bremen; d. 1941, Bremen"),
                           QStringLiteral("text: + Gesche Lüders, b. abt. 1870, Verden; d. 3 May 1944, Bremen; m. 5 June 1892, Bremen"),
                           QStringLiteral("text: 1.1 Johann Brandt, b. 2 February 1894, Bremen; d. 1970, Hamburg"),
                           QStringLiteral("text: + Maria Kühn, m. 1920, Hamburg"),
                           QStringLiteral("text: 1.1.1 Karl Brandt, b. 2 May 1921, Hamburg; d. 1999, Bremen"),
                           QStringLiteral("text: + Lotte Voss, see 1.2.1; m. 10 October 1948, Bremen"),
                           QStringLiteral("text: 1.1.1.1 Emil Brandt, b. 14 July 1950, Bremen; d. 2015, Bremen"),
                           QStringLiteral("text: + Ilse Hahn, m. 1975, Bremen"),
                           QStringLiteral("text: 1.1.1.2 Frieda Brandt"),
                           QStringLiteral("text: 1.2 Anna Brandt, chr. 20 March 1896, Bremen; bur. 1975, Verden"),
                           QStringLiteral("text: + Peter Voss, b. 1893, Verden; d. 1960, Verden; m. 1921, Verden"),
                           QStringLiteral("text: 1.2.1 Lotte Voss, b. 1923, Verden; d. bef. 2005, Bremen"),
                           QStringLiteral("text: + Karl Brandt, see 1.1.1; m. 10 October 1948, Bremen"),
                           QStringLiteral("text: Their children are listed under 1.1.1."),
                           QStringLiteral("text: 1.2.2 Otto Voss, b. 1925, Verden; d. 1944"),
                       }));
}

TEST_F(AncestorDescendantReportTest, TheGenerationsOptionEndsTheReport)
{
    // Two generations end with the mother at number 3; number 4 would be the first of the third
    // generation.
    auto ahnentafel = generatorFor<AhnentafelReportGenerator>("I10", "en", true);
    ahnentafel->setNumberOfGenerations(2);
    QStringList lines = report(*ahnentafel);
    EXPECT_EQ(linesStartingWith(lines, {QStringLiteral("text: Generation")}).size(), 2);
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: 4. ")).size(), 0);
    EXPECT_EQ(linesContaining(lines, QStringLiteral("text: 3. ")).size(), 1);

    // Without parents the report says so, unless it was asked for the person alone.
    ahnentafel = generatorFor<AhnentafelReportGenerator>("I1", "en", true);
    // Heinrich has no recorded parents, so the report would otherwise stop after one entry without
    // a reason.
    lines = report(*ahnentafel);
    EXPECT_EQ(linesContaining(lines, QStringLiteral("No parents")), QStringList{QStringLiteral("text: No parents of Heinrich Brandt are recorded.")});
    ahnentafel->setNumberOfGenerations(1);
    // With a limit of one generation, the absence of parents is what was asked for and is not
    // remarked on. The same generator is used again, so a changed option must take effect on the
    // next run.
    EXPECT_TRUE(linesContaining(report(*ahnentafel), QStringLiteral("No parents")).isEmpty());

    auto descendancy = generatorFor<DescendancyReportGenerator>("I1", "en");
    descendancy->setNumberOfGenerations(2);
    lines = report(*descendancy);
    EXPECT_EQ(linesStartingWith(lines, {QStringLiteral("text: 1")}),
              (QStringList{QStringLiteral("text: 1 Heinrich Brandt, b. 12 March 1868, Bremen; d. 1941, Bremen"),
                           QStringLiteral("text: 1.1 Johann Brandt, b. 2 February 1894, Bremen; d. 1970, Hamburg"),
                           QStringLiteral("text: 1.2 Anna Brandt, chr. 20 March 1896, Bremen; bur. 1975, Verden")}));
    // The children's partners are still named, but no children are promised.
    EXPECT_EQ(linesStartingWith(lines, {QStringLiteral("text: +")}).size(), 3);
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("children")).isEmpty());

    // Emil has a wife but no children, so the remark depends on children and not on marriages.
    descendancy = generatorFor<DescendancyReportGenerator>("I10", "en");
    EXPECT_EQ(linesContaining(report(*descendancy), QStringLiteral("No children")),
              QStringList{QStringLiteral("text: No children of Emil Brandt are recorded.")});
}

// A value outside the range or of the wrong type is dropped, and the option stays as it was. Since
// each case starts with a new generator, a refused value leaves the default: 5 generations,
// numbering 1, partners shown.
TEST_F(AncestorDescendantReportTest, OptionsKeepTheirValueWhenGivenOneOutOfRange)
{
    struct Case {
        const char* key;
        QVariant value;
        // The value expected after the write: the new one if it was accepted, otherwise the
        // default.
        QVariant kept;
    };
    // The cases sit on the edges: 30 generations are accepted while 31 and 0 are not, and
    // numbering 3 is accepted while 4 is not. 12.0 becomes the whole number 12, but 2.5 is refused
    // and not rounded. Text is refused even when it spells a number, as "7" does.
    const Case cases[] = {
        {"numberOfGenerations", 30, 30},
        {"numberOfGenerations", 12.0, 12}, // a whole number from a settings file
        {"numberOfGenerations", 0, 5},
        {"numberOfGenerations", 31, 5},
        {"numberOfGenerations", 2.5, 5},
        {"numberOfGenerations", QStringLiteral("7"), 5},
        {"numberingSystem", 3, 3},
        {"numberingSystem", 4, 1},
        {"numberingSystem", -1, 1},
        {"showPartners", false, false},
        {"showPartners", QStringLiteral("no"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toString().toStdString());
        Platform::Ref<DescendancyReportGenerator> descendancy(new DescendancyReportGenerator(context.get()));
        descendancy->setValueForKey(c.value, QLatin1String(c.key));
        EXPECT_EQ(descendancy->valueForKey(QLatin1String(c.key)), c.kept);
        // The number of generations is tried on both generators; numbering and partners are tried
        // on the descendancy report alone.
        if (QLatin1String(c.key) == QLatin1String("numberOfGenerations")) {
            Platform::Ref<AhnentafelReportGenerator> ahnentafel(new AhnentafelReportGenerator(context.get()));
            ahnentafel->setValueForKey(c.value, QLatin1String(c.key));
            EXPECT_EQ(ahnentafel->valueForKey(QLatin1String(c.key)), c.kept);
        }
    }
    // Options travel with a book item.
    Platform::Ref<DescendancyReportGenerator> made(new DescendancyReportGenerator(context.get()));
    // The three values differ from the defaults, so an option lost on the way through
    // optionsData() would show.
    made->setNumberingSystem(2);
    made->setShowPartners(false);
    made->setNumberOfGenerations(9);
    Platform::Ref<DescendancyReportGenerator> read(new DescendancyReportGenerator(context.get()));
    read->applyOptionsData(made->optionsData());
    EXPECT_EQ(read->numberingSystem(), 2);
    EXPECT_FALSE(read->showPartners());
    EXPECT_EQ(read->numberOfGenerations(), 9);
}

// The counting differs by language. For generation 30, English and German count the greats, 30 - 3
// = 27; Spanish counts the degree of grandparent, 30 - 2 = 28; French names the generation itself.
TEST_F(AncestorDescendantReportTest, GenerationsAreNamedInEachLanguage)
{
    struct Case {
        const char* language;
        QStringList names; // generations 2 to 8, and 30
    };
    const Case cases[] = {
        {"en", {"Parents", "Grandparents", "Great-Grandparents", "Great-Great-Grandparents", "3× Great-Grandparents",
                "4× Great-Grandparents", "5× Great-Grandparents", "27× Great-Grandparents"}},
        {"de", {"Eltern", "Großeltern", "Urgroßeltern", "Ururgroßeltern", "Urururgroßeltern", "4-fach-Urgroßeltern",
                "5-fach-Urgroßeltern", "27-fach-Urgroßeltern"}},
        {"fr", {"Parents", "Grands-parents", "Arrière-grands-parents", "Trisaïeuls", "Quadrisaïeuls", "Aïeux de la 7e génération",
                "Aïeux de la 8e génération", "Aïeux de la 30e génération"}},
        {"es", {"Padres", "Abuelos", "Bisabuelos", "Tatarabuelos", "Trastatarabuelos", "Abuelos de 5.º grado", "Abuelos de 6.º grado",
                "Abuelos de 28.º grado"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        Platform::Ref<AhnentafelReportGenerator> g(new AhnentafelReportGenerator(context.get()));
        g->setLocalizationIdentifier(QLatin1String(c.language));
        QStringList names;
        // Generations 2 to 8 cover the named steps and the change to a counted form, which comes
        // at a different generation in each language. 30 is the highest number the option accepts.
        for (int generation : {2, 3, 4, 5, 6, 7, 8, 30}) names.append(g->generationName(generation));
        EXPECT_EQ(names, c.names);
        // The first generation is the person alone and has no name, so its heading is the bare
        // "Generation 1".
        EXPECT_EQ(g->generationName(1), QString());
    }
}

// The generators are looked up by class name and created through the registry, so this also shows
// that both are registered and declare a person as their subject.
TEST_F(AncestorDescendantReportTest, WithoutAPersonTheReportsAskForOne)
{
    for (const QString& name : {QStringLiteral("AhnentafelReportGenerator"), QStringLiteral("DescendancyReportGenerator")}) {
        SCOPED_TRACE(name.toStdString());
        const ReportGeneratorClass* generatorClass = BaseReportGenerator::generatorClassNamed(name);
        ASSERT_NE(generatorClass, nullptr);
        EXPECT_EQ(generatorClass->subjectEntityName(), QStringLiteral("Person"));
        Platform::Ref<BaseReportGenerator> g = generatorClass->create(context.get());
        Platform::Error error;
        // An empty result alone would not tell the caller what to do; the error code and the text
        // key in its user info name the missing person as the reason.
        EXPECT_TRUE(g->generateReportElementsWithError(&error).isEmpty());
        EXPECT_EQ(error.code(), ReportGeneratorNothingToShowError);
        EXPECT_EQ(error.userInfo().value(GenerateErrorKey).toString(), QStringLiteral("_Report_Error_NoPerson"));
    }
}

// Uses the small tree above in place of the cousins' one. Its tests set up their generators
// directly, so options they do not mention keep their defaults.
class DamagedAndRemarriedTreeTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        importTree(remarriedTree);
    }

    // The outline's lines, after the title and subtitle.
    static QStringList outlineOf(const QStringList& lines)
    {
        QStringList outline;
        // Takes only text lines indented by two blanks and cuts off those eight leading
        // characters, which leaves the bare entry.
        for (const QString& line : lines) {
            if (line.startsWith(QLatin1String("  text: "))) outline.append(line.mid(8));
        }
        // Drops the title and the subtitle. With fewer than two lines the result is simply empty.
        return outline.mid(2);
    }
};

// Jon's children are numbered straight through: Per and Stina from the first marriage are 1.1 and
// 1.2, and Olle from the second is 1.3, not a new 1.1. Stina comes before her husband Olle, so
// their son Nils is listed under her and Olle's entry refers back.
TEST_F(DamagedAndRemarriedTreeTest, ChildrenAreCountedAcrossMarriagesUnderTheirMothers)
{
    Platform::Ref<DescendancyReportGenerator> g(new DescendancyReportGenerator(context.get()));
    g->setLocalizationIdentifier(QStringLiteral("en"));
    g->setPerson(person("I1").get());
    EXPECT_EQ(outlineOf(describe(g->generateReportElementsWithError(nullptr))),
              (QStringList{QStringLiteral("1 Jon Ek, b. 1800; d. 1870"), QStringLiteral("+ Eva Lind, d. 1830; m. 1824"),
                           QStringLiteral("1.1 Per Ek, b. 1825"), QStringLiteral("1.2 Stina Ek, b. 1828"),
                           QStringLiteral("+ Olle Ek, see 1.3"), QStringLiteral("1.2.1 Nils Ek, b. 1860"),
                           QStringLiteral("+ Kajsa Berg, d. 1880; m. 1833"), QStringLiteral("1.3 Olle Ek, b. 1835"),
                           QStringLiteral("+ Stina Ek, see 1.2"), QStringLiteral("Their children are listed under 1.2.")}));

    // Without partners the children follow each other, still counted across marriages.
    g->setShowPartners(false);
    // Numbering 2 writes the positions without dots, so Nils is 121 and not 1.2.1. The sentence
    // about the children stays even though Stina is no longer named as Olle's partner, because
    // otherwise Nils would seem to be missing there.
    g->setNumberingSystem(2);
    EXPECT_EQ(outlineOf(describe(g->generateReportElementsWithError(nullptr))),
              (QStringList{QStringLiteral("1 Jon Ek, b. 1800; d. 1870"), QStringLiteral("11 Per Ek, b. 1825"),
                           QStringLiteral("12 Stina Ek, b. 1828"), QStringLiteral("121 Nils Ek, b. 1860"),
                           QStringLiteral("13 Olle Ek, b. 1835"), QStringLiteral("Their children are listed under 12.")}));
}

// A marriage is normally told at the husband. Jon's second appearance (6) is only a reference to
// 4, where the marriage with Kajsa stands, so the one with Eva would be lost if her entry did not
// tell it.
TEST_F(DamagedAndRemarriedTreeTest, AMarriageOfAManReachedAgainIsToldAtTheMother)
{
    // Nils's parents are half-siblings: Jon Ek is 4 (with Kajsa, 5) and 6
    // (with Eva, 7); the marriage with Eva is told at Eva, with Jon's number there.
    Platform::Ref<AhnentafelReportGenerator> g(new AhnentafelReportGenerator(context.get()));
    g->setLocalizationIdentifier(QStringLiteral("en"));
    g->setUseTextualStyle(true);
    g->setPerson(person("I9").get());
    // Numbered entries contain a full stop followed by a blank, which picks them out from the
    // generation headings.
    EXPECT_EQ(linesContaining(describe(g->generateReportElementsWithError(nullptr)), QStringLiteral(". ")),
              (QStringList{QStringLiteral("text: 1. Nils Ek was born in 1860."),
                           QStringLiteral("text: 2. Olle Ek was born in 1835. He married Stina Ek (3)."),
                           QStringLiteral("text: 3. Stina Ek was born in 1828."),
                           QStringLiteral("text: 4. Jon Ek (also no. 6) was born in 1800. He died in 1870 at about the age of 70. "
                                          "He married Kajsa Berg (5) in 1833."),
                           QStringLiteral("text: 5. Kajsa Berg died in 1880."), QStringLiteral("text: 6. Jon Ek: see no. 4."),
                           QStringLiteral("text: 7. Eva Lind died in 1830. She married Jon Ek (6) in 1824.")}));
}

// Ulf and Bo are each recorded as the other's father, so following the line would never run out of
// ancestors. The limit is set to 30 to show that the repeated person ends the report and not the
// generation count.
TEST_F(DamagedAndRemarriedTreeTest, APersonWhoIsTheirOwnAncestorEndsTheLine)
{
    Platform::Ref<AhnentafelReportGenerator> ahnentafel(new AhnentafelReportGenerator(context.get()));
    ahnentafel->setLocalizationIdentifier(QStringLiteral("en"));
    ahnentafel->setUseTextualStyle(true);
    ahnentafel->setNumberOfGenerations(30);
    ahnentafel->setPerson(person("I7").get());
    // Bo's father has number 2 * 2 = 4 and is Ulf again, so he becomes a reference to 1 and
    // nothing above him is followed. Numbers 3 and 5 are missing because no mothers are recorded.
    EXPECT_EQ(linesContaining(describe(ahnentafel->generateReportElementsWithError(nullptr)), QStringLiteral(". ")),
              (QStringList{QStringLiteral("text: 1. Ulf Sand (also no. 4) died in 1900."), QStringLiteral("text: 2. Bo Sand died in 1900."),
                           QStringLiteral("text: 4. Ulf Sand: see no. 1.")}));

    // The same loop seen downwards: Bo is Ulf's child and Ulf is Bo's child, so the third entry
    // refers to 1 and its children are not listed again.
    Platform::Ref<DescendancyReportGenerator> descendancy(new DescendancyReportGenerator(context.get()));
    descendancy->setLocalizationIdentifier(QStringLiteral("en"));
    descendancy->setNumberOfGenerations(30);
    descendancy->setPerson(person("I7").get());
    EXPECT_EQ(outlineOf(describe(descendancy->generateReportElementsWithError(nullptr))),
              (QStringList{QStringLiteral("1 Ulf Sand, d. 1900"), QStringLiteral("1.1 Bo Sand, d. 1900"),
                           QStringLiteral("1.1.1 Ulf Sand, see 1")}));
}

} // namespace AncestorDescendantReportTestFile
