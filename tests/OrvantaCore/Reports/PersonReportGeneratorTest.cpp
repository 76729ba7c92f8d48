// The person report's element tree: what it says in each style and
// language, in which order, what it links, and what it keeps private.

#include "ReportGeneratorSupport.h"
#include "ReportTreeData.h"

#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Reports/PersonReportGenerator.h"
#include "OrvantaCore/Services/HistoryDatabase.h"

#include <QBuffer>

namespace PersonReportGeneratorTestFile {

using namespace ReportGeneratorSupport;

// Checks the person report by comparing a plain-text dump of its elements with the lines expected
// for a small family. The family is imported anew for each test, generatorFor() sets up a
// generator for one of its persons, and report() runs it and gives back indented lines, which the
// tests search for headings, table rows and sentences. Links aren't part of those lines, so the
// link test looks at the runs in the fixture's elements instead. A second fixture further down
// imports its own three persons to check the order of undated events.
class PersonReportGeneratorTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        importTree(ReportTreeData::meyerFamily());
    }

    // Takes the GEDCOM identifier without its @ signs, so "I1" finds the record @I1@. Dates are
    // reformatted because the expected texts spell them out in the chosen language, as "12 March
    // 1850" or "12. März 1850". The caller holds the returned reference and may change style,
    // language or events between two reports.
    Platform::Ref<PersonReportGenerator> generatorFor(const char* xref, const char* language = "en", bool textual = false)
    {
        Platform::Ref<PersonReportGenerator> g(new PersonReportGenerator(context.get()));
        g->setLocalizationIdentifier(QLatin1String(language));
        g->setShouldReformatAllDatesToLocalized(true);
        g->setUseTextualStyle(textual);
        g->setPerson(person(xref).get());
        return g;
    }
};

TEST_F(PersonReportGeneratorTest, TheGraphicalReportHasBoxedSectionsOfNamesEventsParentsAndFamilies)
{
    const QStringList lines = report(*generatorFor("I1"));
    // Joined with line breaks so that an expected text ending in \n also fixes where the row ends:
    // "Gesche Brand\n" matches only if no life years follow the private mother's name.
    const QString text = lines.join(QLatin1Char('\n'));
    // The title: the name with the endnote of the person's citations (none) and the life years.
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("section"), QStringLiteral("  text: Johann Meyer"),
                                            QString::fromUtf8("  text: 1850–1910")}));
    // The boxes in their order.
    qsizetype last = -1;
    // Starting last at -1 lets the first heading stand anywhere; each later one must come further
    // down than the one before it.
    for (const char* heading : {"Names", "Events", "Parents", "Partners and Children", "Sources"}) {
        // Trimming drops the indentation, so a heading is found at any depth. A missing heading
        // leaves at equal to lines.size(), which would still pass the order check, hence the
        // second check against the size.
        qsizetype at = 0;
        while (at < lines.size() && lines.at(at).trimmed() != QStringLiteral("text: ") + QLatin1String(heading)) ++at;
        EXPECT_GT(at, last) << heading << "\n" << text.toStdString();
        EXPECT_LT(at, lines.size()) << heading;
        last = at;
    }
    // Events in the order of their dates, the undated burial last; the
    // occupation is no standard event and the private residence is left out.
    EXPECT_EQ(linesContaining(lines, QStringLiteral(" | ")).mid(2, 6),
              (QStringList{QStringLiteral("row: Event | Date | Age | Place"),
                           QStringLiteral("row: Birth1 | 12 March 1850 |  | Bremen"),
                           QStringLiteral("row: Christening | 20 March 1850 |  | Bremen"),
                           QStringLiteral("row: Death | 3 May 1910 | 60 | Hamburg"),
                           QStringLiteral("row: Burial |  |  | Hamburg"),
                           QStringLiteral("row: Father | Heinrich Meyer (1820–1890)")}));
    // The cause of death fills a row of one cell. Without a " | " it isn't among the rows picked
    // out above and needs a check of its own.
    EXPECT_TRUE(text.contains(QStringLiteral("row: Died of pneumonia.")));
    EXPECT_FALSE(text.contains(QStringLiteral("Occupation")));
    EXPECT_FALSE(text.contains(QStringLiteral("Altona")));
    // The private mother by name only; the partner with the marriage and the children.
    EXPECT_TRUE(text.contains(QStringLiteral("row: Mother | Gesche Brand\n")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("row: Partner | Anna Schmidt (1852–1920)\n")));
    // The year is 1875 and the last 2 is the endnote number, which the dump sets directly behind
    // the text, just as "Birth1" is Birth with endnote 1. The same 2 opens the parish register's
    // entry among the sources below.
    EXPECT_TRUE(text.contains(QStringLiteral("row: Marriage | 3 June 18752 / Bremen")));
    EXPECT_TRUE(text.contains(QString::fromUtf8("row: Children | Karl Meyer (1876–) / Maria Meyer (1878–)")));
    // The tree does hold a divorce, dated 1890, but it shows only once its event type is chosen,
    // as a later test does.
    EXPECT_FALSE(text.contains(QStringLiteral("Divorce")));
    EXPECT_TRUE(text.contains(QStringLiteral("text: 2. St. Ansgarii, Parish Register of Bremen, p. 40.")));
}

// Each expected paragraph must equal a whole line of the report, since the list's contains()
// compares complete strings. An extra sentence, an indentation or another endnote number is enough
// to fail.
TEST_F(PersonReportGeneratorTest, TheTextualReportTellsTheLifeInSentencesOfTheLanguage)
{
    struct Case {
        const char* language;
        QStringList paragraphs;
    };
    // Both languages tell the same facts in the same order with the same endnote numbers. "Died of
    // pneumonia." stays English in the German text because it comes from the tree and isn't
    // translated.
    const Case cases[] = {
        {"en",
         {QStringLiteral("text: Johann Meyer was born on 12 March 1850 in Bremen.1 He was christened on 20 March 1850 in Bremen. "
                         "He was the son of Heinrich Meyer (1820–1890) and Gesche Brand. He died on 3 May 1910 in Hamburg at the "
                         "age of 60. Died of pneumonia. He was buried in Hamburg."),
          QStringLiteral("text: He married Anna Schmidt (1852–1920) on 3 June 1875 in Bremen.2 They had 2 children: "
                         "Karl Meyer (1876–) and Maria Meyer (1878–).")}},
        {"de",
         {QStringLiteral("text: Johann Meyer wurde am 12. März 1850 in Bremen geboren.1 Er wurde am 20. März 1850 in Bremen getauft. "
                         "Er war der Sohn von Heinrich Meyer (1820–1890) und Gesche Brand. Er starb am 3. Mai 1910 in Hamburg im "
                         "Alter von 60 Jahren. Died of pneumonia. Er wurde in Hamburg begraben."),
          QStringLiteral("text: Er heiratete Anna Schmidt (1852–1920) am 3. Juni 1875 in Bremen.2 Sie hatten 2 Kinder: "
                         "Karl Meyer (1876–) und Maria Meyer (1878–).")}},
    };
    for (const Case& c : cases) {
        // Adds the language to the message of a failure inside the loop, which otherwise wouldn't
        // tell the two rounds apart.
        SCOPED_TRACE(c.language);
        const QStringList lines = report(*generatorFor("I1", c.language, true));
        for (const QString& paragraph : c.paragraphs) EXPECT_TRUE(lines.contains(paragraph)) << lines.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(PersonReportGeneratorTest, TheChosenEventsAreTheOnesTold)
{
    Platform::Ref<PersonReportGenerator> g = generatorFor("I1");
    // The list replaces the default choice rather than adding to it: birth, marriage and burial
    // disappear, while occupation and divorce appear. Personal and family events share this one
    // list.
    g->setEnabledEventIdentifiers({QStringLiteral("_PersonEvent_Occupation"), QStringLiteral("_PersonEvent_Death"),
                                   QStringLiteral("_FamilyEvent_Divorce")});
    const QStringList rows = linesContaining(report(*g), QStringLiteral(" | "));
    // The age for a bare year is the one before that year's birthday: born on 12 March 1850, he is
    // 24 in "1875", not 25.
    EXPECT_TRUE(rows.contains(QStringLiteral("row: Occupation / Carpenter | 1875 | 24 | Bremen"))) << rows.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(rows.contains(QStringLiteral("row: Death | 3 May 1910 | 60 | Hamburg")));
    EXPECT_TRUE(rows.contains(QStringLiteral("row: Divorce | 1890")));
    // These are searched as parts of a row, so "row: Birth" would also catch "row: Birth1" with
    // its endnote number.
    for (const QString& absent : {QStringLiteral("row: Birth"), QStringLiteral("row: Marriage"), QStringLiteral("row: Burial")})
        EXPECT_TRUE(linesContaining(rows, absent).isEmpty()) << absent.toStdString();

    // The same generator goes on with its chosen events; only the style changes.
    g->setUseTextualStyle(true);
    const QString prose = report(*g).join(QLatin1Char('\n'));
    // With no birth sentence, the one about the parents comes first and so carries the full name;
    // the sentences after it use "He".
    EXPECT_TRUE(prose.contains(QStringLiteral("text: Johann Meyer was the son of Heinrich Meyer (1820–1890) and Gesche Brand. "
                                              "He worked as Carpenter in 1875 in Bremen. He died on 3 May 1910 in Hamburg at the age of 60."))) << prose.toStdString();
    // Without the marriage event the family tells the partner and the divorce.
    EXPECT_TRUE(prose.contains(QStringLiteral("text: He married Anna Schmidt (1852–1920). They had 2 children: "
                                              "Karl Meyer (1876–) and Maria Meyer (1878–). They divorced in 1890.")));
}

// Undated events among dated ones: the end of a life is told last, a death
// before its burial, whichever of them has a date.
class UndatedEventOrderTest : public ReportFixture {};

TEST_F(UndatedEventOrderTest, UndatedEventsStandWhereTheyHappenInALife)
{
    // Each person tests another mix. I1 has only a dated burial, which must not move ahead of the
    // undated birth, occupation and death. I2 records the burial before the death, both undated,
    // after a residence of 1880. I3 has an undated occupation that must come before the dated
    // death. "DEAT Y" is GEDCOM for a death known to have happened, without details.
    importTree(QByteArrayLiteral("0 HEAD\n1 CHAR UTF-8\n"
                                 "0 @I1@ INDI\n1 NAME Pedro /Garcia/\n1 SEX M\n1 BIRT\n2 PLAC Sevilla\n1 OCCU Fisher\n"
                                 "1 DEAT Y\n1 BURI\n2 DATE BEF 1900\n"
                                 "0 @I2@ INDI\n1 NAME Ana /Ruiz/\n1 SEX F\n1 RESI\n2 DATE 1880\n1 BURI\n1 DEAT Y\n1 BIRT\n2 DATE 1850\n"
                                 "0 @I3@ INDI\n1 NAME Juan /Ruiz/\n1 SEX M\n1 BURI\n2 DATE 1921\n1 DEAT\n2 DATE 1920\n1 OCCU Miller\n"
                                 "0 TRLR\n"));
    const struct {
        const char* xref;
        QStringList events;
    } cases[] = {
        {"I1", {QStringLiteral("Birth"), QStringLiteral("Occupation / Fisher"), QStringLiteral("Death"), QStringLiteral("Burial")}},
        {"I2", {QStringLiteral("Birth"), QStringLiteral("Residence"), QStringLiteral("Death"), QStringLiteral("Burial")}},
        {"I3", {QStringLiteral("Occupation / Miller"), QStringLiteral("Death"), QStringLiteral("Burial")}},
    };
    for (const auto& c : cases) {
        // Neither language nor date format is set here, because only the first cell of each row,
        // the event's name, is compared.
        Platform::Ref<PersonReportGenerator> g(new PersonReportGenerator(context.get()));
        g->setPerson(person(c.xref).get());
        g->setEnabledEventIdentifiers({QStringLiteral("_PersonEvent_Birth"), QStringLiteral("_PersonEvent_Occupation"),
                                       QStringLiteral("_PersonEvent_Residence"), QStringLiteral("_PersonEvent_Death"),
                                       QStringLiteral("_PersonEvent_Burial")});
        const QStringList rows = linesContaining(report(*g), QStringLiteral("row: "));
        const qsizetype header = rows.indexOf(QStringLiteral("row: Event | Date | Age | Place"));
        // A missing header gives -1, and the loop below would then start at the first row of
        // another table; the assertion ends the test before that.
        ASSERT_GE(header, 0) << c.xref;
        QStringList events;
        // Reads as many rows below the header as the case expects, since rows of other boxes may
        // follow. mid(5) cuts off "row: " and section() keeps the first cell, so an occupation row
        // gives "Occupation / Fisher".
        for (qsizetype i = header + 1; i < rows.size() && events.size() < c.events.size(); ++i)
            events.append(rows.at(i).mid(5).section(QStringLiteral(" | "), 0, 0));
        EXPECT_EQ(events, c.events) << c.xref << "\n" << rows.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(PersonReportGeneratorTest, NamesAreLinksToThePersons)
{
    const Platform::Ref<PersonReportGenerator> g = generatorFor("I1", "en", true);
    // The returned lines aren't needed, but the call must come first: it fills elements, which the
    // searches below read.
    report(*g);
    for (const char* xref : {"I5", "I2", "I3"}) {
        const Platform::Ref<Person> relative = person(xref);
        const QList<QVariantMap> runs = runsWithText(elements, relative->fullName());
        ASSERT_FALSE(runs.isEmpty()) << xref;
        EXPECT_EQ(runs.first().value(ReportControllerObjectIDAttribute).toString(), relative->objectIDString()) << xref;
    }
    // The place links to the tree's place.
    const QList<QVariantMap> bremen = runsWithText(elements, QStringLiteral("Bremen"));
    ASSERT_FALSE(bremen.isEmpty());
    // The object ID holds the entity's name, so this tells a link to a place from one to a person
    // without looking the place up.
    EXPECT_TRUE(bremen.first().value(ReportControllerObjectIDAttribute).toString().contains(QStringLiteral("/Place/")));
}

// The whole report is compared, so life years, events, parents or sources in either style would
// fail as an extra line.
TEST_F(PersonReportGeneratorTest, APrivatePersonShowsTheNameOnly)
{
    for (bool textual : {false, true}) {
        SCOPED_TRACE(textual);
        const QStringList lines = report(*generatorFor("I6", "en", textual));
        EXPECT_EQ(lines, (QStringList{QStringLiteral("section"), QStringLiteral("  text: Gesche Brand"),
                                      QStringLiteral("text: The details of this person are private.")}));
    }
}

TEST_F(PersonReportGeneratorTest, ThePrimaryPictureStandsUnderTheTitleWithTheNameAsCaption)
{
    const Platform::Ref<Person> johann = person("I1");
    // The picture is attached to the person before the report is made, so that the report finds it
    // in the tree.
    const Platform::Ref<MediaPicture> picture = MediaContainer::createNewMediaPicture(johann.get());
    QImage image(400, 600, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray png;
    // The buffer writes straight into png, which therefore holds the complete picture without the
    // buffer being closed.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    picture->setPictureData(png);

    const QStringList lines = report(*generatorFor("I1"));
    ASSERT_GT(lines.size(), 4);
    // Fitted into its box, proportions kept.
    EXPECT_EQ(lines.at(3), QStringLiteral("image 140x210: Johann Meyer"));
}

TEST_F(PersonReportGeneratorTest, HistoricEventsOfTheChosenCategoriesDuringTheLife)
{
    // The application builds the history database at launch.
    HistoryDatabase::initializeHistoryDatabase();
    Platform::Ref<PersonReportGenerator> g = generatorFor("I1");
    // No category is chosen by default, and then the report has no such section at all.
    EXPECT_TRUE(linesContaining(report(*g), QStringLiteral("Historic Events")).isEmpty());

    // Between the birth (1850) and the death (1910): not the First World War.
    g->setEnabledHistoryCategories({QStringLiteral("war")});
    QStringList graphical = linesContaining(report(*g), QStringLiteral(" War"));
    // A period's dates keep together (no break space); what they say:
    for (QString& line : graphical) line.replace(QChar(0xA0), QLatin1Char(' '));
    // Three rows must be there before at(0) to at(2) are read; they follow the order in which the
    // wars began.
    ASSERT_EQ(graphical.size(), 3) << graphical.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(graphical.at(0).startsWith(QString::fromUtf8("row: October 1853–30 March 1856 | Crimean War / ")));
    // The age is taken at the start of the period: from March 1850 to October 1853 makes 3,
    // whereas the war's end in 1856 would give 6.
    EXPECT_TRUE(graphical.at(0).endsWith(QStringLiteral(" | 3")));
    EXPECT_TRUE(graphical.at(1).startsWith(QString::fromUtf8("row: 12 April 1861–9 April 1865 | American Civil War / ")));
    EXPECT_TRUE(graphical.at(2).startsWith(QString::fromUtf8("row: 19 July 1870–10 May 1871 | Franco-Prussian War / ")));
    // Again the start counts: on 19 July 1870 he is 20, and by the end in May 1871 he would be 21.
    EXPECT_TRUE(graphical.at(2).endsWith(QStringLiteral(" | 20")));

    // Dates and the age follow the new language, but the event keeps its English name, so the
    // search below still looks for "Crimean War".
    g->setLocalizationIdentifier(QStringLiteral("de"));
    g->setUseTextualStyle(true);
    const QStringList textual = linesContaining(report(*g), QStringLiteral("Crimean War"));
    ASSERT_EQ(textual.size(), 1);
    EXPECT_TRUE(textual.first().startsWith(QString::fromUtf8("text: • Oktober 1853–30. März 1856: Crimean War. ")));
    EXPECT_TRUE(textual.first().endsWith(QStringLiteral("(im Alter von 3)")));
    // The database was opened by a static call and not by the fixture, so the test closes it
    // itself.
    HistoryDatabase::closeHistoryDatabase();
}

} // namespace PersonReportGeneratorTestFile
