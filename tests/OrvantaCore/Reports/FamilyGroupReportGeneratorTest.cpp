// The family group sheet's element tree: partners with their vital events,
// parents and other partners; the marriage and its end; the children; and
// what a private family or person keeps to itself.

#include "ReportGeneratorSupport.h"
#include "ReportTreeData.h"

#include "OrvantaCore/Reports/FamilyGroupReportGenerator.h"

namespace FamilyGroupReportGeneratorTestFile {

using namespace ReportGeneratorSupport;

// The tests get their generator from generatorFor() rather than from the set-up, since they differ
// in family, language and style.
class FamilyGroupReportGeneratorTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        importTree(ReportTreeData::meyerFamily());
    }

    // Finds the family through one of its partners and returns a new generator set up for it. As a
    // side effect it stores that family in the fixture, so a test can change it afterwards; a
    // second call replaces it.
    Platform::Ref<FamilyGroupReportGenerator> generatorFor(const char* partnerXref, const char* language = "en", bool textual = false)
    {
        Platform::Ref<FamilyGroupReportGenerator> g(new FamilyGroupReportGenerator(context.get()));
        g->setLocalizationIdentifier(QLatin1String(language));
        g->setShouldReformatAllDatesToLocalized(true);
        g->setUseTextualStyle(textual);
        // Kept in the member and not in a local, because the generator is handed a plain pointer
        // and the privacy test needs the same object later.
        family = findFamily(*context, QLatin1String(partnerXref));
        g->setFamily(family.get());
        return g;
    }

    Platform::Ref<Family> family;
};

TEST_F(FamilyGroupReportGeneratorTest, TheSheetShowsBothPartnersTheMarriageAndTheChildren)
{
    const QStringList lines = report(*generatorFor("I1"));
    const QStringList rows = linesContaining(lines, QStringLiteral("row: "));
    // These lines are compared as they stand: content inside a section is indented by two spaces.
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("section"), QStringLiteral("  text: Johann Meyer & Anna Schmidt"),
                                            QStringLiteral("  text: Family Group Sheet")}));
    // Every vital event has its row, known or not.
    const QStringList expected{
        QStringLiteral("row: Birth | 12 March 18501 / Bremen"),
        QStringLiteral("row: Christening | 20 March 1850 / Bremen"),
        QStringLiteral("row: Death | 3 May 1910 / Hamburg / Died of pneumonia."),
        QStringLiteral("row: Burial | Hamburg"),
        QStringLiteral("row: Father | Heinrich Meyer (1820–1890)"),
        QStringLiteral("row: Mother | Gesche Brand"),
        QStringLiteral("row: Birth | 1852"),
        QStringLiteral("row: Christening |"),
        QStringLiteral("row: Death | abt. 1920"),
        QStringLiteral("row: Burial |"),
        QStringLiteral("row: Other partners | Otto Berg (1849–)"),
        QStringLiteral("row: Marriage | 3 June 18752 / Bremen"),
        QStringLiteral("row: Divorce | 1890"),
        QStringLiteral("row: # | Sex | Name | Birth | Death | Partners"),
        QStringLiteral("row: 1 | M | Karl Meyer | 2 May 18761 / Bremen |  | Lotte Weber"),
        QStringLiteral("row: 2 | F | Maria Meyer | 1878 |  |"),
    };
    // The whole list is compared, so a missing, extra or misplaced row fails. Figures run on to
    // some years are source numbers: "18501" is 1850 with source 1, "18752" is 1875 with source 2,
    // and Karl's "18761" uses source 1 again.
    EXPECT_EQ(rows, expected) << rows.join(QLatin1Char('\n')).toStdString();
    const QString text = lines.join(QLatin1Char('\n'));
    for (const QString& heading : {QStringLiteral("text: Husband"), QStringLiteral("text: Wife"), QStringLiteral("text: Marriage"),
                                   QStringLiteral("text: Children"), QStringLiteral("text: Notes"),
                                   QStringLiteral("text: They lived on the Weserstraße."), QStringLiteral("text: Sources")})
        EXPECT_TRUE(text.contains(heading)) << heading.toStdString();
}

TEST_F(FamilyGroupReportGeneratorTest, TheTextualSheetTellsTheFamilyInSentences)
{
    const QStringList lines = report(*generatorFor("I1", "en", true));
    // The same facts as the graphical rows, told as prose. Johann's age is 1910 - 1850 = 60;
    // Anna's is 1920 - 1852 = 68 and stays approximate, as her death is. Source numbers now follow
    // the place or the full stop, and what is not recorded, such as Anna's burial, gets no
    // sentence.
    const QStringList expected{
        QStringLiteral("text: Johann Meyer was born on 12 March 1850 in Bremen.1 He was christened on 20 March 1850 in Bremen. "
                       "He was the son of Heinrich Meyer (1820–1890) and Gesche Brand. He died on 3 May 1910 in Hamburg at the "
                       "age of 60. He was buried in Hamburg."),
        QStringLiteral("text: Anna Schmidt was born in 1852. She died about 1920 at about the age of 68. She also had a family with Otto Berg (1849–)."),
        QStringLiteral("text: Johann Meyer and Anna Schmidt married on 3 June 1875 in Bremen.2 They divorced in 1890."),
        QStringLiteral("  text: • Karl Meyer, born on 2 May 1876 in Bremen1; partner of Lotte Weber"),
        QStringLiteral("  text: • Maria Meyer, born in 1878"),
    };
    // The match is on whole lines, indentation included: the children's bullets carry two spaces,
    // the paragraphs about the partners none.
    for (const QString& line : expected) EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(FamilyGroupReportGeneratorTest, AFamilyWithoutChildrenSaysSo)
{
    for (bool textual : {false, true}) {
        SCOPED_TRACE(textual);
        const QStringList lines = report(*generatorFor("I3", "de", textual));
        // One of the two lines is the sentence checked next, so exactly one other line may use the
        // word.
        EXPECT_EQ(linesContaining(lines, QStringLiteral("Kinder")).size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(linesContaining(lines, QStringLiteral("Es sind keine Kinder verzeichnet.")).isEmpty());
    }
}

TEST_F(FamilyGroupReportGeneratorTest, APrivateFamilyShowsPartnersAndChildrenByNameOnly)
{
    Platform::Ref<FamilyGroupReportGenerator> g = generatorFor("I1");
    // The family turns private after the generator has received it, so privacy has to be read when
    // the report is made, not when the family is set.
    family->setIsPrivate(true);
    const QString graphical = report(*g).join(QLatin1Char('\n'));
    EXPECT_FALSE(graphical.contains(QStringLiteral("Marriage")));
    EXPECT_FALSE(graphical.contains(QStringLiteral("1875")));
    EXPECT_FALSE(graphical.contains(QStringLiteral("1876")));
    EXPECT_FALSE(graphical.contains(QStringLiteral("Weserstraße")));
    // The same row reads "1 | M | Karl Meyer | 2 May 18761 / Bremen |  | Lotte Weber" in an open
    // family. Here sex, birth and partner are blank too, and just the number and the name remain.
    EXPECT_TRUE(graphical.contains(QStringLiteral("row: 1 |  | Karl Meyer |  |  | ")));
    // The partners themselves are not private: their own lives are shown.
    EXPECT_TRUE(graphical.contains(QStringLiteral("row: Birth | 12 March 1850")));

    // The same generator and the same private family, now in prose.
    g->setUseTextualStyle(true);
    const QString textual = report(*g).join(QLatin1Char('\n'));
    EXPECT_FALSE(textual.contains(QStringLiteral("married")));
    // The line break straight after the name proves that no birth or partner follows it. It comes
    // from joining the lines, so the bullet must not be the report's last line.
    EXPECT_TRUE(textual.contains(QStringLiteral("text: • Karl Meyer\n")));
}

TEST_F(FamilyGroupReportGeneratorTest, APrivatePartnerIsNamedOnly)
{
    // Heinrich's family: Gesche is private.
    const QStringList lines = report(*generatorFor("I5"));
    const qsizetype wife = lines.indexOf(QStringLiteral("  text: Wife"));
    // indexOf gives -1 when the heading is missing, and the slice below would then start at the
    // top of the report and fail for a misleading reason.
    ASSERT_GE(wife, 0) << lines.join(QLatin1Char('\n')).toStdString();
    // The spacer directly after the notice shows that no rows of vital events stand between them.
    EXPECT_EQ(lines.mid(wife + 1, 3), (QStringList{QStringLiteral("  text: Gesche Brand"),
                                                   QStringLiteral("  text: The details of this person are private."),
                                                   QStringLiteral("spacer")}));
}

} // namespace FamilyGroupReportGeneratorTestFile
