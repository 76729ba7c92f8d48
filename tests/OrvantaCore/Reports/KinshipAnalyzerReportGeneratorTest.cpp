// The kinship report: which relatives its options take in, what each is
// called, how the report lists them, and the option values it refuses.
// The tree is the golden cases' family: a man with his wife (who has a son
// by an earlier partner), parents (his father married twice), grandparents
// and great-grandparents, a sister and a half-brother, an uncle and a
// great-uncle with their lines of cousins, children, a grandson and in-laws.

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Reports/KinshipAnalyzerReportGenerator.h"

#include <QFile>

namespace KinshipAnalyzerReportGeneratorTestFile {

using namespace ReportGeneratorSupport;
using Group = KinshipAnalyzerReportGenerator::Group;

QByteArray kinshipTree()
{
    // The input is shared with the golden case of this name, so a change to that tree also changes
    // the names and counts expected here.
    return caseTree("kinship-graphical-en");
}

// The fixture holds one family seen from one person, I1. Tests pick the kinds of relatives through
// set() and allKinds(), then read the result either as data with listed() and names() or as
// finished text with report().
class KinshipAnalyzerReportGeneratorTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        const QByteArray tree = kinshipTree();
        // A tree that cannot be read stops here. After a fatal failure in SetUp the test body is
        // not run, so no test goes on to use a generator that was never made.
        ASSERT_FALSE(tree.isEmpty());
        importTree(tree);
        generator = Platform::Ref<KinshipAnalyzerReportGenerator>(new KinshipAnalyzerReportGenerator(context.get()));
        // The expected relationships are English words, so the language is fixed rather than left
        // to the generator's default.
        generator->setLocalizationIdentifier(QStringLiteral("en"));
        generator->setShouldReformatAllDatesToLocalized(true);
        // Looked up after the import, since the person does not exist before it.
        subject = person("I1");
        generator->setPerson(subject.get());
    }

    // Changes just the options named and leaves the others as they are, which lets a test lay a
    // few changes over allKinds(). The map is walked in the order of its keys, not in the order
    // written, so options must not depend on which is set first.
    void set(const QVariantMap& options)
    {
        for (auto it = options.constBegin(); it != options.constEnd(); ++it) generator->setValueForKey(it.value(), it.key());
    }

    // Every kind on, two generations deep.
    void allKinds()
    {
        set({{"showPartners", true}, {"showParents", true}, {"showParentsInLaw", true}, {"showChildren", true},
             {"showChildrenInLaw", true}, {"showBrothersAndSisters", true}, {"showBrothersAndSistersInLaw", true},
             {"showUnclesAndAuntsInLaw", true}, {"grandparentsDepth", 2}, {"grandparentsInLawDepth", 2},
             {"grandchildrenDepth", 2}, {"grandchildrenInLawDepth", 2}, {"nephewsAndNeicesDepth", 2},
             {"nephewsAndNeicesInLawDepth", 2}, {"unclesAndAuntsDepth", 2}, {"siblingsOfUnclesAndAuntsDepth", 2}});
    }

    // "Name: relationship", in the report's order.
    QStringList listed() const
    {
        // The namer takes its language from the generator, so the words follow the language the
        // test has chosen.
        const RelationshipNamer namer(generator->localizationIdentifier());
        QStringList lines;
        for (const KinshipAnalyzerReportGenerator::Relative& r : generator->relatives())
            lines.append(r.person->fullName() + QStringLiteral(": ") + namer.name(r.kinship));
        return lines;
    }

    // Without the relationship, for tests that ask who is listed and not what each is called.
    QStringList names() const
    {
        QStringList list;
        for (const KinshipAnalyzerReportGenerator::Relative& r : generator->relatives()) list.append(r.person->fullName());
        return list;
    }

    Platform::Ref<KinshipAnalyzerReportGenerator> generator;
    // Kept so that a test can change the person after the generator has been given them, for
    // instance by making them private.
    Platform::Ref<Person> subject;
};

TEST_F(KinshipAnalyzerReportGeneratorTest, EveryKindOnListsEachRelativeOnceNamedFromTheNearestCommonAncestor)
{
    allKinds();
    // The full list fixes the order as well as the names: partners, ancestors, siblings, children,
    // uncles, nieces, cousins, then in-laws. "First cousin once removed" covers both directions:
    // Walter is the great-uncle's son, Lisa the first cousin's daughter.
    EXPECT_EQ(listed(), (QStringList{
                            "Anna Schmidt: wife",
                            "Friedrich Brandt: father",
                            "Emma Krüger: mother",
                            "Berta Lang: stepmother",
                            "Wilhelm Brandt: grandfather",
                            "Marta Hinz: grandmother",
                            "August Brandt: great-grandfather",
                            "Luise Ahrens: great-grandmother",
                            "Clara Brandt: sister",
                            "Heinrich Brandt: half-brother",
                            "Karl Brandt: son",
                            "Marie Brandt: daughter",
                            "Max Adler: stepson",
                            "Emil Brandt: grandson",
                            "Otto Brandt: uncle",
                            "Hermann Brandt: great-uncle",
                            "Rosa Weber: niece",
                            "Paul Brandt: first cousin",
                            "Walter Brandt: first cousin once removed",
                            "Lisa Brandt: first cousin once removed",
                            "Fritz Brandt: second cousin",
                            "Ludwig Schmidt: father-in-law",
                            "Sophie Maas: mother-in-law",
                            "Ernst Schmidt: brother-in-law",
                            "Georg Weber: brother-in-law",
                            "Ida Hahn: daughter-in-law",
                            "Greta Schmidt: niece-in-law",
                            "Helene Vogt: aunt by marriage",
                        }));
    // The wife's earlier partner is no relative.
    EXPECT_FALSE(names().contains(QStringLiteral("Hugo Adler")));
}

// The sister marries their cousin Paul, and the man marries his cousin's
// daughter Lisa after his wife: each is listed once, a partner as partner,
// the cousin as cousin rather than brother-in-law.
TEST_F(KinshipAnalyzerReportGeneratorTest, ARelativeOfSeveralKindsIsListedOnceUnderTheNearest)
{
    allKinds();
    // Man and woman of each new family: Paul with the sister Clara, then the subject himself with
    // Lisa.
    for (const auto& [man, woman] : {std::pair{"C1", "S1"}, std::pair{"I1", "C2"}}) {
        // The family is made inside the context, and the local reference ends with each pass. The
        // later listing finds the families through the tree.
        FamilyRef family(dynamic_cast<Family*>(context->insertNewObject(QStringLiteral("Family")).get()));
        // person() returns a temporary reference that lives until the end of the statement, so the
        // plain pointer is valid for the length of the call.
        family->setMan(person(man).get());
        family->setWoman(person(woman).get());
    }
    const QStringList lines = listed();
    // The filter gathers each line with the name, so comparing with a one-element list also proves
    // that there is no second entry, such as one as brother-in-law.
    EXPECT_EQ(lines.filter(QStringLiteral("Paul Brandt")), QStringList{QStringLiteral("Paul Brandt: first cousin")});
    // Lisa is called "partner" while Anna is "wife"; the family added above was given no marriage.
    EXPECT_EQ(lines.filter(QStringLiteral("Lisa Brandt")), QStringList{QStringLiteral("Lisa Brandt: partner")});
    EXPECT_EQ(lines.size(), 28); // Lisa left the cousins for the partners
}

TEST_F(KinshipAnalyzerReportGeneratorTest, OptionsSwitchKindsOnAndOff)
{
    // The options are changes laid over allKinds(), not a full set. The names in "present" guard
    // against a switch that removes more than it should.
    struct Case {
        const char* what;
        QVariantMap options;
        QStringList present;
        QStringList absent;
    };
    // The depths stay at 2 unless a case sets them. An uncles' depth of 1 keeps the father's
    // brother Otto and drops Hermann, one generation further up. A cousins' depth of 1 keeps
    // Otto's son Paul and drops Paul's daughter Lisa.
    const Case cases[] = {
        {"no parents: no ancestors, uncles or cousins either, whatever their depths",
         {{"showParents", false}},
         {"Clara Brandt", "Rosa Weber", "Anna Schmidt"},
         {"Friedrich Brandt", "Berta Lang", "Wilhelm Brandt", "Otto Brandt", "Paul Brandt", "Helene Vogt"}},
        {"no grandparents: parents and uncles stay",
         {{"grandparentsDepth", 0}},
         {"Friedrich Brandt", "Otto Brandt", "Hermann Brandt"},
         {"Wilhelm Brandt", "August Brandt"}},
        {"no partners: no wife, parents-in-law or wife's brother; the sister's husband stays",
         {{"showPartners", false}},
         {"Georg Weber", "Max Adler"},
         {"Anna Schmidt", "Ludwig Schmidt", "Ernst Schmidt", "Greta Schmidt"}},
        {"no children: no son, grandson, stepson or daughter-in-law",
         {{"showChildren", false}},
         {"Anna Schmidt"},
         {"Karl Brandt", "Emil Brandt", "Max Adler", "Ida Hahn"}},
        {"no brothers and sisters: no nephews; the wife's brother stays an in-law",
         {{"showBrothersAndSisters", false}},
         {"Ernst Schmidt", "Greta Schmidt"},
         {"Clara Brandt", "Heinrich Brandt", "Rosa Weber", "Georg Weber"}},
        {"no in-laws of brothers and sisters: no nephews and nieces by marriage either",
         {{"showBrothersAndSistersInLaw", false}},
         {"Clara Brandt"},
         {"Georg Weber", "Ernst Schmidt", "Greta Schmidt"}},
        {"uncles one generation up, cousins one down",
         {{"unclesAndAuntsDepth", 1}, {"siblingsOfUnclesAndAuntsDepth", 1}},
         {"Otto Brandt", "Paul Brandt"},
         {"Hermann Brandt", "Walter Brandt", "Fritz Brandt", "Lisa Brandt"}},
        {"uncles two up, cousins one down: the great-uncle's son",
         {{"siblingsOfUnclesAndAuntsDepth", 1}},
         {"Hermann Brandt", "Walter Brandt"},
         {"Fritz Brandt", "Lisa Brandt"}},
        {"no uncles and aunts by marriage",
         {{"showUnclesAndAuntsInLaw", false}},
         {"Otto Brandt"},
         {"Helene Vogt"}},
        {"no parents-in-law", {{"showParentsInLaw", false}}, {"Anna Schmidt"}, {"Ludwig Schmidt", "Sophie Maas"}},
        {"no children-in-law", {{"showChildrenInLaw", false}}, {"Karl Brandt"}, {"Ida Hahn"}},
        {"no grandchildren", {{"grandchildrenDepth", 0}}, {"Karl Brandt"}, {"Emil Brandt"}},
        {"no nephews", {{"nephewsAndNeicesDepth", 0}}, {"Clara Brandt"}, {"Rosa Weber"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts each option back before the case's own changes, so nothing carries over from the
        // previous case. A new case may therefore use only keys that allKinds() sets, or it will
        // affect those after it.
        allKinds();
        set(c.options);
        // The list is worked out once per case, after the options are final, and both loops check
        // that one result.
        const QStringList found = names();
        for (const QString& name : c.present) EXPECT_TRUE(found.contains(name)) << name.toStdString();
        for (const QString& name : c.absent) EXPECT_FALSE(found.contains(name)) << name.toStdString();
    }
}

TEST_F(KinshipAnalyzerReportGeneratorTest, TheReportGroupsRelativesWithLinksDatesAndRelationships)
{
    allKinds();
    const QStringList lines = report(*generator);
    // The title is matched as a whole line, with its indentation inside the section.
    EXPECT_TRUE(lines.contains(QStringLiteral("  text: Relatives of Johann Brandt"))) << lines.join('\n').toStdString();
    const QStringList rows = linesContaining(lines, QStringLiteral("row: "));
    // Dates of birth and death; a christening or burial marked as such; a
    // private relative by name only.
    EXPECT_TRUE(rows.contains(QStringLiteral("row: Friedrich Brandt | 14 May 1820 | 1879 | father"))) << rows.join('\n').toStdString();
    // Marta has neither a birth nor a death date to show, so the christening and the burial take
    // those columns with their marks.
    EXPECT_TRUE(rows.contains(QStringLiteral("row: Marta Hinz | chr. 2 February 1798 | bur. 1871 | grandmother")));
    EXPECT_TRUE(rows.contains(QStringLiteral("row: Lisa Brandt |  |  | first cousin once removed")));
    // The four are Paul, Walter, Lisa and Fritz. The private Lisa is counted too, although her
    // dates are withheld.
    EXPECT_EQ(linesContaining(lines, QStringLiteral("Cousins")), QStringList{QStringLiteral("text: Cousins (4)")});
    // Every name links to its person.
    for (const KinshipAnalyzerReportGenerator::Relative& r : generator->relatives()) {
        // The runs are looked up in the fixture's elements, which must still be those of the
        // graphical report made above. This loop therefore has to come before the German report.
        const QList<QVariantMap> runs = runsWithText(elements, r.person->fullName());
        // first() on an empty list is not allowed, so a name that is missing from the report ends
        // the test here.
        ASSERT_FALSE(runs.isEmpty()) << r.person->fullName().toStdString();
        EXPECT_EQ(runs.first().value(ReportControllerObjectIDAttribute).toString(), r.person->objectIDString());
    }

    // Style and language change on the same generator and the kinds stay as they were, so the
    // siblings are still two: Clara and Heinrich.
    generator->setUseTextualStyle(true);
    generator->setLocalizationIdentifier(QStringLiteral("de"));
    const QStringList prose = report(*generator);
    EXPECT_EQ(linesContaining(prose, QStringLiteral("Geschwister (")), QStringList{QStringLiteral("text: Geschwister (2)")});
    EXPECT_EQ(linesContaining(prose, QStringLiteral("Heinrich")), QStringList{QStringLiteral("text: • Heinrich Brandt (1852–), Halbbruder")})
        << prose.join('\n').toStdString();
}

TEST_F(KinshipAnalyzerReportGeneratorTest, AReportWithoutRelativesOrOfAPrivatePersonSaysSo)
{
    set({{"showPartners", false}, {"showParents", false}, {"showChildren", false}, {"showBrothersAndSisters", false},
         {"showBrothersAndSistersInLaw", false}});
    // Five switches are enough to empty the report, because the other kinds hang on them:
    // grandparents, uncles and cousins need the parents, parents-in-law the partners,
    // grandchildren and children-in-law the children, nephews the siblings.
    EXPECT_TRUE(report(*generator).contains(QStringLiteral("text: No relatives of the chosen kinds are recorded.")));

    // All kinds are switched on again, so that what is missing below is missing because of privacy
    // and not because of the options.
    allKinds();
    subject->setIsPrivate(true);
    const QStringList lines = report(*generator);
    EXPECT_TRUE(lines.contains(QStringLiteral("text: The details of this person are private."))) << lines.join('\n').toStdString();
    // Narrowed to lines with both names, since the subject's own name, which also contains
    // "Brandt", may still appear.
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("Brandt")).filter(QStringLiteral("Friedrich")).isEmpty());

    // No person is set here. Unlike a person without relatives, who still gets a report that says
    // so, this gives no elements at all and an error code.
    Platform::Ref<KinshipAnalyzerReportGenerator> without(new KinshipAnalyzerReportGenerator(context.get()));
    Platform::Error error;
    EXPECT_TRUE(without->generateReportElementsWithError(&error).isEmpty());
    EXPECT_EQ(error.code(), ReportGeneratorNothingToShowError);
}

TEST_F(KinshipAnalyzerReportGeneratorTest, OptionValuesOutOfTheirRangeAreRefused)
{
    // "kept" is what the option reads afterwards: the new value if it was accepted, the starting
    // value if it was refused.
    struct Case {
        const char* key;
        QVariant value;
        QVariant kept;
    };
    // The starting values are 1, 0 and true for the three keys. Each upper limit is tested from
    // both sides: 48 is taken and 49 leaves 1; 12 is taken and 13 leaves 0. A whole number given
    // as a double counts, but 2.5 is refused rather than rounded, and text is refused even when it
    // spells a number.
    const Case cases[] = {
        {"grandparentsDepth", 48, 48},
        {"grandparentsDepth", 49, 1},
        {"grandparentsDepth", -1, 1},
        {"grandparentsDepth", 3.0, 3}, // a slider's value
        {"grandparentsDepth", 2.5, 1},
        {"grandparentsDepth", QStringLiteral("3"), 1},
        {"nephewsAndNeicesInLawDepth", 12, 12},
        {"nephewsAndNeicesInLawDepth", 13, 0},
        {"showPartners", 0, false},
        {"showPartners", QStringLiteral("no"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toString().toStdString());
        // A new generator for each case, because a refusal shows only against the starting value:
        // after an accepted 48, a refused 49 would leave 48 and not 1.
        Platform::Ref<KinshipAnalyzerReportGenerator> g(new KinshipAnalyzerReportGenerator(context.get()));
        g->setValueForKey(c.value, QLatin1String(c.key));
        EXPECT_EQ(g->valueForKey(QLatin1String(c.key)), c.kept);
    }
    // Every option of the diagram is a key of the generator.
    Platform::Ref<KinshipAnalyzerReportGenerator> g(new KinshipAnalyzerReportGenerator(context.get()));
    // These are the sixteen keys that allKinds() sets. The check is made by name, so renaming an
    // option in the generator fails here.
    for (const char* key : {"showPartners", "showParents", "showParentsInLaw", "showChildren", "showChildrenInLaw",
                            "showBrothersAndSisters", "showBrothersAndSistersInLaw", "showUnclesAndAuntsInLaw", "grandparentsDepth",
                            "grandparentsInLawDepth", "grandchildrenDepth", "grandchildrenInLawDepth", "nephewsAndNeicesDepth",
                            "nephewsAndNeicesInLawDepth", "unclesAndAuntsDepth", "siblingsOfUnclesAndAuntsDepth"})
        EXPECT_TRUE(g->optionKeys().contains(QLatin1String(key))) << key;
}

} // namespace KinshipAnalyzerReportGeneratorTestFile
