// The person list: the order each option gives, the headings it groups
// under, what a private or living person shows, and the options it
// refuses. The tree is the golden case person-list-en's: a family over
// three generations with a private husband and a living granddaughter, a
// man whose name begins with an accent, a woman without a last name and a
// man without any dates.

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Reports/PersonListReportGenerator.h"

#include <QDir>
#include <QFile>

namespace PersonListReportGeneratorTestFile {

using namespace ReportGeneratorSupport;

QByteArray listTree()
{
    return caseTree("person-list-en");
}

class PersonListReportGeneratorTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        const QByteArray tree = listTree();
        ASSERT_FALSE(tree.isEmpty());
        importTree(tree);
        generator = Platform::Ref<PersonListReportGenerator>(new PersonListReportGenerator(context.get()));
        generator->setLocalizationIdentifier(QStringLiteral("en"));
        generator->setShouldReformatAllDatesToLocalized(true);
    }

    // The body rows of every table, in order.
    QStringList rows()
    {
        QStringList found;
        for (const QString& line : report(*generator)) {
            const QString trimmed = line.trimmed();
            if (trimmed.startsWith(QLatin1String("row: ")) && !trimmed.startsWith(QLatin1String("row: Name |")))
                found.append(trimmed.mid(5));
        }
        return found;
    }

    // The first cell of each body row.
    QStringList names()
    {
        QStringList found;
        for (const QString& row : rows()) found.append(row.section(QStringLiteral(" | "), 0, 0));
        return found;
    }

    // The group headings, in order (the lines of the report at its top level
    // after the title block).
    QStringList headings()
    {
        QStringList found;
        for (const QString& line : report(*generator))
            if (line.startsWith(QLatin1String("text: "))) found.append(line.mid(6));
        return found;
    }

    Platform::Ref<PersonListReportGenerator> generator;
};

TEST_F(PersonListReportGeneratorTest, EachSortOrderListsEveryPersonOnceInItsOrder)
{
    struct Case {
        int sortOrder;
        QStringList names;
    };
    const Case cases[] = {
        // Last name, then given names, then birth; no last name last.
        {0, {"Adler, Paul", "Arndt, Émile", "Brandt, Friedrich", "Ebert, Rosa", "Meyer, Johann", "Meyer, Karl Friedrich",
             "Meyer, Lena", "Meyer, Marie", "Österreicher, Ernst", "Schmidt, Anna", "Maria"}},
        // Given names, then last name.
        {1, {"Anna Schmidt", "Émile Arndt", "Ernst Österreicher", "Friedrich Brandt", "Johann Meyer", "Karl Friedrich Meyer",
             "Lena Meyer", "Maria", "Marie Meyer", "Paul Adler", "Rosa Ebert"}},
        // Birth (christening for Marie); the private and the living man
        // and the undated stand at the end, by name.
        {2, {"Maria", "Johann Meyer", "Anna Schmidt", "Émile Arndt", "Karl Friedrich Meyer", "Marie Meyer", "Rosa Ebert",
             "Ernst Österreicher", "Paul Adler", "Friedrich Brandt", "Lena Meyer"}},
        // Death: "before 1901" reads as 1901, "about 1920" as 1920.
        {3, {"Maria", "Émile Arndt", "Johann Meyer", "Anna Schmidt", "Ernst Österreicher", "Rosa Ebert", "Karl Friedrich Meyer",
             "Paul Adler", "Friedrich Brandt", "Lena Meyer", "Marie Meyer"}},
    };
    for (const Case& c : cases) {
        generator->setValueForKey(c.sortOrder, QStringLiteral("sortOrder"));
        EXPECT_EQ(names(), c.names) << "sortOrder " << c.sortOrder << ":\n" << names().join('\n').toStdString();
    }
}

TEST_F(PersonListReportGeneratorTest, GroupsHeadEachInitialOrDecadeAndCanBeSwitchedOff)
{
    EXPECT_EQ(headings(), (QStringList{"A", "B", "E", "M", "O", "S", "Without Last Name"}));
    generator->setValueForKey(1, QStringLiteral("sortOrder"));
    EXPECT_EQ(headings(), (QStringList{"A", "E", "F", "J", "K", "L", "M", "P", "R"}));
    generator->setValueForKey(2, QStringLiteral("sortOrder"));
    EXPECT_EQ(headings(), (QStringList{"1700–1709", "1850–1859", "1870–1879", "1880–1889", "Without Date"}));
    generator->setValueForKey(false, QStringLiteral("groupHeadings"));
    EXPECT_TRUE(headings().isEmpty());
    EXPECT_EQ(names().size(), 11);
}

TEST_F(PersonListReportGeneratorTest, RowsShowDatesPlacesAndAgeButOnlyTheNameOfPrivateAndLivingPersons)
{
    const QStringList all = rows();
    EXPECT_TRUE(all.contains(QStringLiteral("Meyer, Johann | M | 12 March 1850 / Bremen | 3 May 1910 / Hamburg | 60")))
        << all.join('\n').toStdString();
    // The christening stands in for the birth, the burial's place for the death's.
    EXPECT_TRUE(all.contains(QStringLiteral("Meyer, Marie | F | chr. 14 April 1878 / Altona |  |")));
    EXPECT_TRUE(all.contains(QStringLiteral("Schmidt, Anna | F | 1852 / Lübeck | abt. 1920 / Hamburg | 68")));
    EXPECT_TRUE(all.contains(QStringLiteral("Brandt, Friedrich | M |  |  |")));
    // Private (Paul) and living (Lena): the name alone.
    EXPECT_TRUE(all.contains(QStringLiteral("Adler, Paul |  |  |  |")));
    EXPECT_TRUE(all.contains(QStringLiteral("Meyer, Lena |  |  |  |")));
    EXPECT_TRUE(linesContaining(report(*generator), QStringLiteral("Kiel")).isEmpty());

    generator->setValueForKey(false, QStringLiteral("showSex"));
    generator->setValueForKey(false, QStringLiteral("showPlaces"));
    generator->setValueForKey(false, QStringLiteral("showAge"));
    EXPECT_TRUE(rows().contains(QStringLiteral("Meyer, Johann | 12 March 1850 | 3 May 1910"))) << rows().join('\n').toStdString();
}

// Places are read from the store's rows once saved and from the objects
// while the tree has unsaved changes: both show what the user sees.
TEST_F(PersonListReportGeneratorTest, PlacesAreTheSameSavedAndShowUnsavedChanges)
{
    const QString johann = QStringLiteral("Meyer, Johann | M | 12 March 1850 / Bremen | 3 May 1910 / Hamburg | 60");
    ASSERT_TRUE(context->save());
    const QStringList saved = rows();
    EXPECT_TRUE(saved.contains(johann)) << saved.join('\n').toStdString();

    const Platform::Ref<Person> person = this->person("I1");
    ASSERT_TRUE(person);
    Platform::ManagedObjectRef birth;
    for (const Platform::ManagedObjectRef& event : person->objectsForKey(QStringLiteral("events")))
        if (event->valueForKey(QStringLiteral("place")).toString() == QLatin1String("Bremen")) birth = event;
    ASSERT_TRUE(birth);
    birth->setValueForKey(QStringLiteral("Verden"), QStringLiteral("place"));
    ASSERT_TRUE(context->hasChanges());
    QStringList unsaved = rows();
    EXPECT_TRUE(unsaved.contains(QStringLiteral("Meyer, Johann | M | 12 March 1850 / Verden | 3 May 1910 / Hamburg | 60")))
        << unsaved.join('\n').toStdString();
    unsaved.removeAll(QStringLiteral("Meyer, Johann | M | 12 March 1850 / Verden | 3 May 1910 / Hamburg | 60"));
    QStringList others = saved;
    others.removeAll(johann);
    EXPECT_EQ(unsaved, others);
}

TEST_F(PersonListReportGeneratorTest, TheTextualStyleWritesALineAPerson)
{
    generator->setUseTextualStyle(true);
    const QStringList lines = report(*generator);
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("Meyer, Johann (M), born on 12 March 1850 in Bremen, died on 3 May 1910 in Hamburg, aged 60"))
                     .isEmpty())
        << lines.join('\n').toStdString();
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("Meyer, Marie (F), christened on 14 April 1878 in Altona")).isEmpty());
    // Private: the name, nothing after it.
    const QStringList paul = linesContaining(lines, QStringLiteral("Adler, Paul"));
    ASSERT_EQ(paul.size(), 1);
    EXPECT_TRUE(paul.first().endsWith(QLatin1String("Adler, Paul"))) << paul.first().toStdString();
}

TEST_F(PersonListReportGeneratorTest, OptionsRefuseValuesOutOfRangeAndATreeIsNeeded)
{
    EXPECT_EQ(generator->sortOrder(), PersonListReportGenerator::SortOrder::LastName);
    generator->setValueForKey(7, QStringLiteral("sortOrder"));
    EXPECT_EQ(generator->sortOrder(), PersonListReportGenerator::SortOrder::LastName);
    generator->setValueForKey(3, QStringLiteral("sortOrder"));
    EXPECT_EQ(generator->sortOrder(), PersonListReportGenerator::SortOrder::DeathDate);
    EXPECT_TRUE(generator->optionKeys().contains(QStringLiteral("groupHeadings")));

    // Without a tree: an error, no elements.
    Platform::Ref<PersonListReportGenerator> orphan(new PersonListReportGenerator(nullptr));
    Platform::Error error;
    EXPECT_TRUE(orphan->generateReportElementsWithError(&error).isEmpty());
    EXPECT_EQ(error.code(), ReportGeneratorNothingToShowError);
}

TEST_F(PersonListReportGeneratorTest, AnEmptyTreeSaysSo)
{
    Platform::ManagedObjectContext empty(orvantaModel());
    ASSERT_TRUE(empty.openStore(QDir(Testing::testRoot()).filePath(QStringLiteral("empty.sqlite")),
                                Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
    Platform::Ref<PersonListReportGenerator> list(new PersonListReportGenerator(&empty));
    list->setLocalizationIdentifier(QStringLiteral("en"));
    const QStringList lines = report(*list);
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("The tree has no persons yet.")).isEmpty()) << lines.join('\n').toStdString();
}

} // namespace PersonListReportGeneratorTestFile
