// The marriage list: the order each option gives, what a row shows
// (divorces dated and undated, children counted), what a private or
// living partner hides, and the families it leaves out. The tree is the
// golden case marriage-list-en's: a couple, their son married twice (once
// divorced, once divorced without a date), their daughter married to a
// private man, a family of a mother alone and one of a child alone.

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Reports/MarriageListReportGenerator.h"

#include <QFile>

namespace MarriageListReportGeneratorTestFile {

using namespace ReportGeneratorSupport;

QByteArray listTree()
{
    return caseTree("marriage-list-en");
}

class MarriageListReportGeneratorTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        const QByteArray tree = listTree();
        ASSERT_FALSE(tree.isEmpty());
        importTree(tree);
        generator = Platform::Ref<MarriageListReportGenerator>(new MarriageListReportGenerator(context.get()));
        generator->setLocalizationIdentifier(QStringLiteral("en"));
        generator->setShouldReformatAllDatesToLocalized(true);
    }

    // The body rows of every table, in order.
    QStringList rows()
    {
        QStringList found;
        for (const QString& line : report(*generator)) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(QLatin1String("row: ")) && !trimmed.startsWith(QLatin1String("row: Partners |")))
                found.append(trimmed.mid(5));
        }
        return found;
    }

    QStringList headings()
    {
        QStringList found;
        for (const QString& line : report(*generator))
            if (line.startsWith(QLatin1String("text: "))) found.append(line.mid(6));
        return found;
    }

    Platform::Ref<MarriageListReportGenerator> generator;
};

TEST_F(MarriageListReportGeneratorTest, EachSortOrderListsEveryCoupleOnce)
{
    struct Case {
        int sortOrder;
        QStringList partners; // the first cell: man / woman
        QStringList headings;
    };
    const Case cases[] = {
        // The man's last name (the woman's without a man), then given names.
        {0,
         {"Paul Adler / Marie Meyer", "Johann Meyer / Anna Schmidt", "Karl Meyer / Rosa Ebert", "Karl Meyer / Hedwig Österreicher",
          "Unknown partner / Greta Voss"},
         {"A", "M", "V"}},
        // The woman's last name.
        {1,
         {"Karl Meyer / Rosa Ebert", "Paul Adler / Marie Meyer", "Karl Meyer / Hedwig Österreicher", "Johann Meyer / Anna Schmidt",
          "Unknown partner / Greta Voss"},
         {"E", "M", "O", "S", "V"}},
        // The marriage date; the family with a private partner and the
        // undated one last.
        {2,
         {"Johann Meyer / Anna Schmidt", "Karl Meyer / Rosa Ebert", "Karl Meyer / Hedwig Österreicher", "Paul Adler / Marie Meyer",
          "Unknown partner / Greta Voss"},
         {"1870–1879", "1900–1909", "1910–1919", "Without Date"}},
    };
    for (const Case& c : cases) {
        generator->setValueForKey(c.sortOrder, QStringLiteral("sortOrder"));
        QStringList partners;
        for (const QString& row : rows()) partners.append(row.section(QStringLiteral(" | "), 0, 0));
        EXPECT_EQ(partners, c.partners) << "sortOrder " << c.sortOrder << ":\n" << partners.join('\n').toStdString();
        EXPECT_EQ(headings(), c.headings) << "sortOrder " << c.sortOrder;
    }
}

TEST_F(MarriageListReportGeneratorTest, RowsShowMarriageDivorceAndChildrenButNothingOfAPrivatePartnersFamily)
{
    const QStringList all = rows();
    EXPECT_EQ(all.size(), 5) << all.join('\n').toStdString(); // the family of a child alone is no marriage
    EXPECT_TRUE(all.contains(QStringLiteral("Johann Meyer / Anna Schmidt | 18 June 1875 / Bremen |  | 2"))) << all.join('\n').toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("Karl Meyer / Rosa Ebert | 1900 / Hamburg | 1912 / Berlin | 1")));
    // A divorce without date or place still shows.
    EXPECT_TRUE(all.contains(QStringLiteral("Karl Meyer / Hedwig Österreicher | 1914 | yes |")));
    EXPECT_TRUE(all.contains(QStringLiteral("Paul Adler / Marie Meyer |  |  |")));
    EXPECT_TRUE(linesContaining(report(*generator), QStringLiteral("Kiel")).isEmpty());

    generator->setValueForKey(false, QStringLiteral("showPlaces"));
    generator->setValueForKey(false, QStringLiteral("showChildren"));
    EXPECT_TRUE(rows().contains(QStringLiteral("Johann Meyer / Anna Schmidt | 18 June 1875 |"))) << rows().join('\n').toStdString();
}

TEST_F(MarriageListReportGeneratorTest, TheTextualStyleWritesALineAFamily)
{
    generator->setUseTextualStyle(true);
    const QStringList lines = report(*generator);
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("Karl Meyer and Rosa Ebert, married in 1900 in Hamburg, divorced in 1912 in Berlin, one child"))
                     .isEmpty())
        << lines.join('\n').toStdString();
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("Karl Meyer and Hedwig Österreicher, married in 1914, divorced")).isEmpty());
    const QStringList paul = linesContaining(lines, QStringLiteral("Paul Adler"));
    ASSERT_EQ(paul.size(), 1);
    EXPECT_TRUE(paul.first().endsWith(QLatin1String("Paul Adler and Marie Meyer"))) << paul.first().toStdString();
}

TEST_F(MarriageListReportGeneratorTest, OptionsRefuseValuesOutOfRangeAndATreeIsNeeded)
{
    generator->setValueForKey(3, QStringLiteral("sortOrder"));
    EXPECT_EQ(generator->sortOrder(), MarriageListReportGenerator::SortOrder::ManLastName);
    generator->setValueForKey(2, QStringLiteral("sortOrder"));
    EXPECT_EQ(generator->sortOrder(), MarriageListReportGenerator::SortOrder::MarriageDate);
    Platform::Ref<MarriageListReportGenerator> orphan(new MarriageListReportGenerator(nullptr));
    Platform::Error error;
    EXPECT_TRUE(orphan->generateReportElementsWithError(&error).isEmpty());
    EXPECT_EQ(error.code(), ReportGeneratorNothingToShowError);
}

} // namespace MarriageListReportGeneratorTestFile
