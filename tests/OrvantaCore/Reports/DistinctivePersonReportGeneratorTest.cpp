// The records of the tree: each record's entries and figures, what keeps a
// person or a marriage out (privacy, unknown or undated ends, adoption),
// and how the report shows a record without entries. The tree is the
// golden case distinctive-es's: three generations of a family, a son
// married twice (divorced once with a date, once without), a daughter
// married to a private man, a mother alone with a son of unknown birth.

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Reports/DistinctivePersonReportGenerator.h"

#include <QFile>

#include <cmath>

namespace DistinctivePersonReportGeneratorTestFile {

using namespace ReportGeneratorSupport;
using Record = DistinctivePersonReportGenerator::Record;

QByteArray recordsTree()
{
    return caseTree("distinctive-es");
}

class DistinctivePersonReportGeneratorTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        const QByteArray tree = recordsTree();
        ASSERT_FALSE(tree.isEmpty());
        importTree(tree);
        generator = Platform::Ref<DistinctivePersonReportGenerator>(new DistinctivePersonReportGenerator(context.get()));
        generator->setLocalizationIdentifier(QStringLiteral("en"));
        generator->setShouldReformatAllDatesToLocalized(true);
    }

    // "Name figure" (the family's man for a marriage, "→ child" for parents), by record.
    QMap<Record, QStringList> listed() const
    {
        QMap<Record, QStringList> out;
        for (const auto& record : generator->records()) {
            QStringList entries;
            for (const auto& e : record.entries) {
                QString line = e.person ? e.person->fullName() : QStringLiteral("?");
                line += QLatin1Char(' ') + QString::number(qint64(std::floor(e.figure)));
                if (e.child) line += QStringLiteral(" → ") + e.child->fullName();
                entries.append(line);
            }
            out.insert(record.record, entries);
        }
        return out;
    }

    Platform::Ref<DistinctivePersonReportGenerator> generator;
};

TEST_F(DistinctivePersonReportGeneratorTest, EachRecordListsItsBestEntriesWithTheirFigures)
{
    const QMap<Record, QStringList> records = listed();
    EXPECT_EQ(records.value(Record::OldestAtDeath),
              (QStringList{"Marie Meyer 81", "Karl Meyer 73", "Hedwig Österreicher 70", "Rosa Ebert 70", "Anna Schmidt 68"}));
    EXPECT_EQ(records.value(Record::YoungestAtDeath).mid(0, 3), (QStringList{"Greta Voss 60", "Johann Meyer 60", "Anna Schmidt 68"}));
    // 1875 to Johann's death; 1900 to the divorce of 1912; the marriage of
    // 1914 ended in a divorce of unknown date and has no length; Marie's
    // husband is private.
    EXPECT_EQ(records.value(Record::LongestMarriage), (QStringList{"Johann Meyer 34", "Karl Meyer 12"}));
    EXPECT_EQ(records.value(Record::MostChildren),
              (QStringList{"Anna Schmidt 2", "Johann Meyer 2", "Greta Voss 1", "Karl Meyer 1", "Rosa Ebert 1"}));
    EXPECT_EQ(records.value(Record::YoungestParents).mid(0, 2), (QStringList{"Rosa Ebert 23 → Lena Meyer", "Anna Schmidt 24 → Karl Meyer"}));
    EXPECT_EQ(records.value(Record::OldestParents).mid(0, 1), (QStringList{"Johann Meyer 28 → Marie Meyer"}));
    EXPECT_EQ(records.value(Record::MostMarriages), (QStringList{"Karl Meyer 2"}));
}

TEST_F(DistinctivePersonReportGeneratorTest, TheNumberOfEntriesFollowsTheOptionWithinItsRange)
{
    generator->setValueForKey(2, QStringLiteral("entriesPerRecord"));
    EXPECT_EQ(listed().value(Record::OldestAtDeath), (QStringList{"Marie Meyer 81", "Karl Meyer 73"}));
    generator->setValueForKey(0, QStringLiteral("entriesPerRecord"));
    EXPECT_EQ(generator->entriesPerRecord(), 2);
    generator->setValueForKey(21, QStringLiteral("entriesPerRecord"));
    EXPECT_EQ(generator->entriesPerRecord(), 2);
}

TEST_F(DistinctivePersonReportGeneratorTest, PrivateAndLivingPersonsTakeNoPartAndAnEmptyRecordSaysSo)
{
    // Marie made private leaves the oldest, the children's parents keep Johann.
    Platform::Ref<Person> marie = person("I4");
    ASSERT_TRUE(marie);
    marie->setIsPrivate(true);
    const QMap<Record, QStringList> records = listed();
    EXPECT_FALSE(records.value(Record::OldestAtDeath).join(' ').contains(QStringLiteral("Marie")));
    EXPECT_FALSE(records.value(Record::OldestParents).join(' ').contains(QStringLiteral("Marie")));

    Platform::Ref<Person> karl = person("I3");
    karl->setIsPrivate(true);
    EXPECT_TRUE(listed().value(Record::MostMarriages).isEmpty());
    const QStringList lines = report(*generator);
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("The tree records no one for this.")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("Karl Meyer")).isEmpty());
}

} // namespace DistinctivePersonReportGeneratorTestFile
