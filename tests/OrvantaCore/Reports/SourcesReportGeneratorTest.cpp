// The sources report: which sources and citations it lists and in what
// order, privacy, the quality of each citation, the options, and a report
// without a tree.

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/Reports/SourcesReportGenerator.h"

#include <QFile>

namespace SourcesReportGeneratorTestFile {

using namespace ReportGeneratorSupport;

QByteArray sourcesTree()
{
    return caseTree("sources-graphical-en");
}

// Imports the tree afresh for each test, so a test may change privacy, options or records without
// disturbing the next.
class SourcesReportGeneratorTest : public ReportFixture {
protected:
    void SetUp() override
    {
        // Has to run first, since the import and the generator below work on the fixture's
        // context.
        ReportFixture::SetUp();
        const QByteArray tree = sourcesTree();
        // A fatal failure in SetUp() keeps the test body from running, so a tree that could not be
        // read is reported here and not as a series of wrong lists.
        ASSERT_FALSE(tree.isEmpty());
        importTree(tree);
        generator = Platform::Ref<SourcesReportGenerator>(new SourcesReportGenerator(context.get()));
        // The expected rows hold English words and dates written out, such as 24 December 1940, so
        // language and date form are fixed here.
        generator->setLocalizationIdentifier(QStringLiteral("en"));
        generator->setShouldReformatAllDatesToLocalized(true);
    }

    // "title: page, page" per source.
    QStringList listed() const
    {
        // Asks the generator for its entries on every call, so changed options and privacy show at
        // once. A source without citations leaves its title, a colon and a blank. Pages can hold
        // commas themselves: "p. 112, no. 431, p. 300, p. 12, no. 40" is three citations, not
        // five.
        QStringList lines;
        for (const SourcesReportGenerator::Entry& e : generator->entries()) {
            QStringList pages;
            for (const Platform::Ref<SourceRelation>& c : e.citations) pages.append(c->page());
            lines.append(e.source->title() + QStringLiteral(": ") + pages.join(QStringLiteral(", ")));
        }
        return lines;
    }

    Platform::Ref<SourceRelation> citationWithPage(const QString& page) const
    {
        // The page must match in full, and the first match wins. The result is null if there is
        // none, so a caller that uses it directly must name a page that the tree has.
        for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("SourceRelation"))))
            if (auto* c = dynamic_cast<SourceRelation*>(object.get()); c && c->page() == page) return Platform::Ref<SourceRelation>(c);
        return {};
    }

    Platform::Ref<SourcesReportGenerator> generator;
};

TEST_F(SourcesReportGeneratorTest, SourcesByTitleWithTheirCitationsByRecordThenPage)
{
    // The private letters are left out, and so is their citation. Citations
    // by record in the user's sorting form of names (here the first name
    // first), a family's own before its events'.
    EXPECT_EQ(listed(), (QStringList{
                            "Address book of Hamburg 1950: ",
                            "Civil register Hamburg, marriages 1966: no. 1203, margin note, no. 1203",
                            "Family bible of the Schmidt family: first leaf",
                            "Parish register of St. Jacobi, baptisms 1930–1945: p. 112, no. 431, p. 300, p. 12, no. 40",
                        }));
    // An untitled source comes last.
    auto untitled = Platform::ref_cast<Source>(context->insertNewObject(QStringLiteral("Source")));
    ASSERT_NE(untitled, nullptr);
    EXPECT_EQ(listed().last(), ": ");
    EXPECT_EQ(listed().size(), 5);

    generator->setValueForKey(false, QStringLiteral("showUncitedSources"));
    // Of the five sources, the address book and the untitled one have no citations and drop out.
    EXPECT_EQ(listed().size(), 3);
    EXPECT_FALSE(listed().first().startsWith("Address book"));

    // A private citation is not listed; its source stays when cited elsewhere.
    citationWithPage(QStringLiteral("first leaf"))->setIsPrivate(true);
    // The bible's one citation was the private one, so it now counts as uncited and goes too. With
    // the option on again it returns, but without the page.
    EXPECT_EQ(listed().size(), 2);
    generator->setValueForKey(true, QStringLiteral("showUncitedSources"));
    EXPECT_TRUE(listed().contains("Family bible of the Schmidt family: "));
}

TEST_F(SourcesReportGeneratorTest, CitationsNameTheirRecordPageAndQuality)
{
    const QStringList lines = report(*generator);
    // Greta is private: her name alone, not her birth.
    EXPECT_EQ(linesContaining(lines, "p. 300"), QStringList{"row: Greta Hoffmann | p. 300 | not assessed"});
    // Each comparison is with the complete list of matches, so the text must turn up in exactly
    // one line.
    EXPECT_EQ(linesContaining(lines, "p. 112"), QStringList{"row: Anna Schmidt: Birth, 24 December 1940 | p. 112, no. 431 | original source"});
    EXPECT_EQ(linesContaining(lines, "p. 12, no. 40"), QStringList{"row: Karl Schmidt: Birth, 2 January 1938 | p. 12, no. 40 | derivative source"});
    // A citation of the person itself shows the years of life, while one of an event shows the
    // event and its date. The two rows of the couple below differ in the same way.
    EXPECT_EQ(linesContaining(lines, "first leaf"), QStringList{"row: Anna Schmidt (1940–) | first leaf | authored work"});
    EXPECT_EQ(linesContaining(lines, "margin note"),
              QStringList{"row: Karl Schmidt & Anna Schmidt | no. 1203, margin note | not assessed"});
    EXPECT_EQ(linesContaining(lines, "Marriage"),
              QStringList{"row: Karl Schmidt & Anna Schmidt: Marriage, 28 December 1966 | no. 1203 | original source"});
    EXPECT_EQ(linesContaining(lines, "Staatsarchiv"), QStringList{"row: Repository | Staatsarchiv Hamburg / Kattunbleiche 19, 22041 Hamburg / https://archive.example.org"});
    EXPECT_EQ(linesContaining(lines, "332-5"), QStringList{"row: Reference | 332-5 Nr. 8812 (microfilm)"});
    EXPECT_TRUE(linesContaining(lines, "Private letters").isEmpty());
    EXPECT_EQ(linesContaining(lines, "No record cites this source.").size(), 1);

    generator->setValueForKey(false, QStringLiteral("showCitations"));
    const QStringList without = report(*generator);
    EXPECT_TRUE(linesContaining(without, "p. 112").isEmpty());
    // Without citations the details of the source itself, such as its repository, must remain.
    EXPECT_EQ(linesContaining(without, "Staatsarchiv").size(), 1);
}

TEST_F(SourcesReportGeneratorTest, NoSourcesAndNoTreeAreToldApart)
{
    // Both steps are needed for an empty list: with this option on, sources would still be listed
    // after their citations became private.
    generator->setValueForKey(false, QStringLiteral("showUncitedSources"));
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(Platform::FetchRequest(QStringLiteral("SourceRelation"))))
        dynamic_cast<SourceRelation*>(object.get())->setIsPrivate(true);
    EXPECT_EQ(linesContaining(report(*generator), "The tree has no sources to list.").size(), 1);

    // An empty tree still yields a report with a message, but a missing one is an error:
    // canGenerate() refuses with a code and generating gives no elements.
    SourcesReportGenerator withoutTree(nullptr);
    Platform::Error error;
    EXPECT_FALSE(withoutTree.canGenerate(&error));
    EXPECT_EQ(error.code(), ReportGeneratorNothingToShowError);
    EXPECT_TRUE(withoutTree.generateReportElementsWithError(&error).isEmpty());
}

} // namespace SourcesReportGeneratorTestFile
