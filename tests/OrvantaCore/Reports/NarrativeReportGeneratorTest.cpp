// The narrative report: its Roman numerals, its options, the narrative as
// one plain string for reading aloud, and the index of names whose page
// numbers lead to where each person is told. (What the report says, in each
// numbering and language, is in the golden cases "narrative-*".)

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Reports/NarrativeReportGenerator.h"
#include "OrvantaCore/Reports/ReportController.h"
#include "OrvantaCore/Reports/ReportPageFormat.h"

#include <QFile>

namespace NarrativeReportGeneratorTestFile {

// The tree is borrowed from a golden case, so an edit to that case's persons, dates or places also
// changes the strings expected by the tests below that import it.
QByteArray caseTree()
{
    return ReportGeneratorSupport::caseTree("narrative-register-en");
}

// A family over three generations large enough for several pages: a
// couple, six children with their partners, five grandchildren each; every
// life with dates, places and a note.
QByteArray largeTree()
{
    QString ged = QStringLiteral("0 HEAD\n1 CHAR UTF-8\n");
    // Ids follow the order of the calls: the root couple gets 1 and 2, then each of the six
    // branches takes seven (child, partner, five grandchildren), so Child0 is 3 and Child1 is 10.
    // The index test asks for "@I1@", which is why the root has to be created first.
    int next = 1;
    auto person = [&](const QString& name, bool female, int born, int famc, int fams) {
        const int id = next++;
        ged += QStringLiteral("0 @I%1@ INDI\n1 NAME %2\n1 SEX %3\n").arg(id).arg(name).arg(female ? QLatin1Char('F') : QLatin1Char('M'));
        // The place marker occurs twice in the text and one arg fills both. For Adam, id 1 and
        // born 1780, this gives Village 1, a death in 1840 and Town 1.
        ged += QStringLiteral("1 BIRT\n2 DATE %1\n2 PLAC Village %2\n1 DEAT\n2 DATE %3\n2 PLAC Town %2\n").arg(born).arg(id % 7).arg(born + 60);
        ged += QStringLiteral("1 NOTE %1 kept the mill by the river for many years and is remembered in the parish "
                              "for the bread given to the poor in the hard winters.\n").arg(name);
        // Zero stands for "no such family", which works because family numbers start at 1.
        if (famc) ged += QStringLiteral("1 FAMC @F%1@\n").arg(famc);
        if (fams) ged += QStringLiteral("1 FAMS @F%1@\n").arg(fams);
        return id;
    };
    QString families;
    // The children are passed as ids, so a family can be written only after its persons have been
    // created. The records are gathered in a string of their own and joined behind the persons at
    // the end.
    auto family = [&](int id, int husband, int wife, const QList<int>& children) {
        families += QStringLiteral("0 @F%1@ FAM\n1 HUSB @I%2@\n1 WIFE @I%3@\n1 MARR\n2 DATE 1800\n").arg(id).arg(husband).arg(wife);
        for (int child : children) families += QStringLiteral("1 CHIL @I%1@\n").arg(child);
    };
    const int root = person(QStringLiteral("Adam /Stone/"), false, 1780, 0, 1);
    const int rootWife = person(QStringLiteral("Berta /Lind/"), true, 1782, 0, 1);
    QList<int> children;
    for (int c = 0; c < 6; ++c) {
        // Family 1 is the root couple's, so the branches use 2 to 7. The number is given to the
        // child and partner as their own family and to the grandchildren as their parents' family,
        // and has to match the record written at the end of the pass.
        const int fam = 2 + c;
        // Sexes alternate with c: Child0 is male with a female partner, Child1 female with a male
        // one. The family call below swaps the two ids for odd c, so that the HUSB line names the
        // man in each branch.
        const int child = person(QStringLiteral("Child%1 /Stone/").arg(c), c % 2, 1805 + c, 1, fam);
        const int partner = person(QStringLiteral("Partner%1 /Wood/").arg(c), !(c % 2), 1804 + c, 0, fam);
        children.append(child);
        QList<int> grandchildren;
        // The last argument is 0, so grandchildren found no family of their own and the tree ends
        // at the third generation.
        for (int g = 0; g < 5; ++g) grandchildren.append(person(QStringLiteral("Grand%1x%2 /Stone/").arg(c).arg(g), g % 2, 1830 + g, fam, 0));
        family(fam, c % 2 ? partner : child, c % 2 ? child : partner, grandchildren);
    }
    family(1, root, rootWife, children);
    return (ged + families + QStringLiteral("0 TRLR\n")).toUtf8();
}

// Walks depth first through an element and its nested children, collecting those with an anchor
// name. The hash holds plain pointers, so the caller has to keep the element list alive while
// using it. If a name occurred twice, the element met later would replace the earlier one.
void findAnchored(const ReportBaseElement* element, QHash<QString, const ReportBaseElement*>& found)
{
    if (!element->anchorName().isEmpty()) found.insert(element->anchorName(), element);
    for (const ReportElementRef& child : element->childElements()) findAnchored(child.get(), found);
}

} // namespace NarrativeReportGeneratorTestFile

class NarrativeReportGeneratorTest : public ReportGeneratorSupport::ReportFixture {
protected:
    // The tree has to be imported before this is called, since the subject is looked up by its
    // GEDCOM id. The language is set explicitly because the tests compare whole English sentences.
    Platform::Ref<NarrativeReportGenerator> generator(const char* subject, NarrativeReportGenerator::NumberingSystem system,
                                                      const char* language = "en")
    {
        Platform::Ref<NarrativeReportGenerator> g(new NarrativeReportGenerator(context.get()));
        g->setLocalizationIdentifier(QLatin1String(language));
        g->setNumberingSystem(system);
        g->setPerson(person(subject).get());
        return g;
    }
};

TEST(NarrativeReportRomanNumerals, LowerCaseFromOneUp)
{
    // The cases cover the subtractive pairs as well as plain addition: 49 is xl + ix, and 1999 is
    // m + cm + xc + ix. Zero and negative numbers have no Roman form and give an empty string.
    const std::pair<int, const char*> cases[] = {{1, "i"},     {2, "ii"},    {3, "iii"},   {4, "iv"},
                                                 {5, "v"},     {9, "ix"},    {14, "xiv"},  {19, "xix"},
                                                 {40, "xl"},   {49, "xlix"}, {90, "xc"},   {99, "xcix"},
                                                 {400, "cd"},  {1999, "mcmxcix"}, {0, ""}, {-3, ""}};
    for (const auto& [number, expected] : cases)
        EXPECT_EQ(NarrativeReportGenerator::lowerCaseRomanNumeral(number).toStdString(), expected) << number;
}

// Values the options popover or a book's stored data may hold: the ones
// the keys do not take leave the option as it was.
TEST_F(NarrativeReportGeneratorTest, OptionsTakeOnlyTheirValues)
{
    // Nothing is set on this generator before the first checks, so they pin the defaults.
    Platform::Ref<NarrativeReportGenerator> g(new NarrativeReportGenerator(context.get()));
    EXPECT_EQ(g->numberingSystem(), NarrativeReportGenerator::RegisterNumbering);
    EXPECT_EQ(g->numberOfGenerations(), 10);
    EXPECT_TRUE(g->showIndex());
    EXPECT_TRUE(g->enabledEventIdentifiers().contains(QStringLiteral("_PersonEvent_Occupation")));

    struct Case {
        const char* key;
        QVariant value;
        QVariant expected;
    };
    // The rows run in order on one generator, and a refused value is recognised by the previous
    // one still being there. Numbering 2 is taken, then 3, -1 and the string "1" leave it at 2,
    // while the double 1.0 is whole and becomes 1. For the generations 15 is taken, and 0, 100 and
    // 2.5 leave it. Moving a row changes what the rows after it must expect.
    const Case cases[] = {
        {"numberingSystem", 2, 2},       {"numberingSystem", 3, 2},        {"numberingSystem", -1, 2},
        {"numberingSystem", QStringLiteral("1"), 2},                       {"numberingSystem", 1.0, 1},
        {"numberOfGenerations", 15, 15}, {"numberOfGenerations", 0, 15},   {"numberOfGenerations", 100, 15},
        {"numberOfGenerations", 2.5, 15}, {"showIndex", false, false},     {"showIndex", QStringLiteral("yes"), false},
        {"showIndex", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value.toString().toStdString());
        g->setValueForKey(c.value, QLatin1String(c.key));
        EXPECT_EQ(g->valueForKey(QLatin1String(c.key)), c.expected);
    }

    // Kept with a book's item and read back.
    Platform::Ref<NarrativeReportGenerator> copy(new NarrativeReportGenerator(context.get()));
    // The table leaves numbering 1 and 15 generations behind. Both differ from the defaults,
    // Register and 10, so the copy can have them only from the stored data.
    copy->applyOptionsData(g->optionsData());
    EXPECT_EQ(copy->numberingSystem(), NarrativeReportGenerator::RecordNumbering);
    EXPECT_EQ(copy->numberOfGenerations(), 15);
}

// With no person set, the elements come back empty together with an error code, whereas the plain
// string has no error to report and is just empty. The last check is separate: the class must be
// found by its name.
TEST_F(NarrativeReportGeneratorTest, WithoutAPersonThereIsNothingToTell)
{
    Platform::Ref<NarrativeReportGenerator> g(new NarrativeReportGenerator(context.get()));
    Platform::Error error;
    EXPECT_TRUE(g->generateReportElementsWithError(&error).isEmpty());
    EXPECT_EQ(error.code(), ReportGeneratorNothingToShowError);
    EXPECT_TRUE(g->generateNarrativeString().isEmpty());
    EXPECT_NE(BaseReportGenerator::generatorClassNamed(QStringLiteral("NarrativeReportGenerator")), nullptr);
}

// The narrative read aloud: the whole report's text in order, a paragraph
// a line, without the index, endnote marks or the "+" of continued lines;
// the cousins' marriage told once and referred to by number.
TEST_F(NarrativeReportGeneratorTest, ThePlainStringIsTheNarrativeWithoutIndexOrMarks)
{
    importTree(NarrativeReportGeneratorTestFile::caseTree());
    Platform::Ref<NarrativeReportGenerator> g = generator("@I1@", NarrativeReportGenerator::RegisterNumbering);
    // Citations are switched on so that there would be endnote marks to leave out; with them off,
    // the comparison below would prove nothing about the marks.
    g->setIncludeCitations(true);
    g->setShouldReformatAllDatesToLocalized(true);
    const QString text = g->generateNarrativeString();
    // A child row carries the running number first, if the child is told later, then the Roman
    // place among the siblings: "2 i." for Karl, but plain "iii." for Fritz, whose life is put on
    // the row instead. Ages use what is known of the dates: Karl, born 2 May 1846, is about 65 in
    // 1912, not the 66 that the bare years give. Heinrich and Greta each have a section, so each
    // marriage points to the other's number and the children stand under 4 alone.
    EXPECT_EQ(text.toStdString(),
              "Descendants of Johann Meyer\n"
              "Register numbering\n"
              "Generation 1\n"
              "1. Johann Meyer was born on 12 March 1820 in Bremen. He was the son of Peter Meyer (1790–1850). "
              "He worked as Carpenter in 1850 in Bremen. He died on 3 May 1890 in Bremen at the age of 70. "
              "He was buried on 6 May 1890 in Bremen. He built the organ loft of St. Ansgarii.\n"
              "He married Anna Schmidt on 14 June 1845 in Bremen.\n"
              "Anna Schmidt was born about 1824 in Verden. She died in 1901 in Bremen at about the age of 77.\n"
              "Children of Johann Meyer and Anna Schmidt:\n"
              "2 i. Karl Meyer (1846–1912)\n"
              "3 ii. Maria Meyer (1848–1920)\n"
              "iii. Fritz Meyer (1851–1852), born in 1851 in Bremen, died in 1852 in Bremen\n"
              "Generation 2\n"
              "2. Karl Meyer was born on 2 May 1846 in Bremen. He died in 1912 in Hamburg at about the age of 65.\n"
              "He married Lotte Weber in 1871 in Altona.\n"
              "Lotte Weber was born in 1850 in Altona. She was the daughter of Wilhelm Weber. She died in 1915 at about the age of 65.\n"
              "Children of Karl Meyer and Lotte Weber:\n"
              "4 i. Heinrich Meyer (1872–1940)\n"
              "ii. Emma Meyer\n"
              "3. Maria Meyer was born in 1848 in Bremen. She died in 1920 at about the age of 72.\n"
              "She married Otto Berg in 1868 in Verden.\n"
              "Otto Berg was born in 1845 in Verden. He died before 1900 at about the age of 55.\n"
              "Children of Maria Meyer and Otto Berg:\n"
              "i. Paul Berg (1870–1871), born in 1870 in Verden, died in 1871\n"
              "5 ii. Greta Berg (1874–1950)\n"
              "Generation 3\n"
              "4. Heinrich Meyer was born in 1872 in Hamburg. He died in 1940 in Hamburg at about the age of 68.\n"
              "He married Greta Berg (see 5) in 1898 in Hamburg.\n"
              "Children of Heinrich Meyer and Greta Berg:\n"
              "i. Hans Meyer (1899–1970), born on 4 July 1899 in Hamburg, died in 1970 in Kiel\n"
              "5. Greta Berg was born in 1874 in Verden. She died in 1950 in Hamburg at about the age of 76.\n"
              "She married Heinrich Meyer (see 4) in 1898 in Hamburg.\n"
              "Their children are listed under 4.");
    // Reading it leaves the report's own settings as they were.
    EXPECT_TRUE(g->includeCitations());
}

// Each index entry shows the page on which its person is told, through the
// layout's page references; the people told on later pages are indexed with
// later pages.
TEST_F(NarrativeReportGeneratorTest, TheIndexShowsThePageWhereEachPersonIsTold)
{
    importTree(NarrativeReportGeneratorTestFile::largeTree());
    Platform::Ref<NarrativeReportGenerator> g = generator("@I1@", NarrativeReportGenerator::RecordNumbering);
    Platform::Error error;
    // This list has to outlive the checks: the controller is asked for pages by element pointer,
    // so the anchors must be collected from the same elements that were laid out, not from a
    // second run of the generator.
    const ReportElementList elements = g->generateReportElementsWithError(&error);
    ASSERT_TRUE(error.isNull()) << error.description().toStdString();
    ReportController controller;
    controller.setStyle(Platform::Ref<BaseReportGeneratorBaseStyle>(g->style()));
    controller.setReportElements(elements);
    QList<ReportPageFormat> formats = ReportPageFormat::defaultPageFormatsWithPrintInfo(nullptr);
    // Page count, element pages and the layout description are all read after this call, and the
    // style and elements have to be set before it.
    controller.layoutWithPageFormats(formats);
    ASSERT_GT(controller.pageCount(), 3);

    QHash<QString, const ReportBaseElement*> anchored;
    for (const ReportElementRef& element : elements) NarrativeReportGeneratorTestFile::findAnchored(element.get(), anchored);
    const QString laidOut = controller.layoutDescription();
    int entries = 0;
    QSet<int> pagesSeen;
    for (const ReportElementRef& element : elements) {
        auto* text = dynamic_cast<ReportTextElement*>(element.get());
        if (!text || text->text().runs().isEmpty()) continue;
        // An index entry is recognised by the page reference on its last run; other text has none
        // and is skipped. The loop looks at the top level of the list only, whereas the anchors
        // are also searched for in nested elements.
        const QString anchor = text->text().runs().last().attributes.value(ReportControllerPageReferenceAttribute).toString();
        if (anchor.isEmpty()) continue;
        ++entries;
        ASSERT_TRUE(anchored.contains(anchor)) << anchor.toStdString();
        // Pages are counted from 0 by the controller and printed from 1.
        const int page = controller.pageOfElement(anchored.value(anchor)) + 1;
        pagesSeen.insert(page);
        // Drops the last comma-separated piece, where the page number belongs, and keeps earlier
        // commas: "a, b, c" becomes "a, b".
        const QString shown = text->text().string().section(QStringLiteral(", "), 0, -2);
        // The line break after the number matters: without it, an expected page 1 would also match
        // an entry showing 12.
        EXPECT_TRUE(laidOut.contains(QStringLiteral("| ") + shown + QStringLiteral(", ") + QString::number(page) + QLatin1Char('\n')))
            << shown.toStdString() << " on page " << page;
    }
    // Everyone in the tree is told somewhere, and so indexed once.
    EXPECT_EQ(entries, 2 + 6 * 2 + 6 * 5);
    // At least three different pages must occur; otherwise a layout that put one number on every
    // entry could pass.
    EXPECT_GT(pagesSeen.size(), 2);

    // Without the index there is no reference at all.
    g->setShowIndex(false);
    for (const ReportElementRef& element : g->generateReportElementsWithError(&error)) {
        if (auto* text = dynamic_cast<ReportTextElement*>(element.get()))
            for (const auto& run : text->text().runs()) EXPECT_FALSE(run.attributes.contains(ReportControllerPageReferenceAttribute));
    }
}

// The last generation asked for lists its children without continuing
// them: no number in Register numbering, their lives in brief on their row.
TEST_F(NarrativeReportGeneratorTest, TheLastGenerationIsNotContinued)
{
    importTree(NarrativeReportGeneratorTestFile::caseTree());
    Platform::Ref<NarrativeReportGenerator> g = generator("@I1@", NarrativeReportGenerator::RegisterNumbering);
    g->setShouldReformatAllDatesToLocalized(true);
    g->setNumberOfGenerations(2);
    // Split into lines, so that each check compares a whole line. Heinrich's row must therefore
    // begin with "i.", without the "4" he has when the third generation is told.
    const QStringList lines = g->generateNarrativeString().split(QLatin1Char('\n'));
    EXPECT_TRUE(lines.contains(QStringLiteral("Generation 2")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Generation 3")));
    EXPECT_TRUE(lines.contains(QStringLiteral("i. Heinrich Meyer (1872–1940), born in 1872 in Hamburg, died in 1940 in Hamburg; "
                                              "partner of Greta Berg")))
        << lines.join(QLatin1Char('\n')).toStdString();

    // One generation: the person alone, with the children listed.
    g->setNumberOfGenerations(1);
    const QString one = g->generateNarrativeString();
    EXPECT_FALSE(one.contains(QStringLiteral("Generation 2")));
    // The leading line break shows that no running number stands before "i.", and the closing one
    // that nothing follows the partner's name on the row.
    EXPECT_TRUE(one.contains(QStringLiteral("\ni. Karl Meyer (1846–1912), born on 2 May 1846 in Bremen, died in 1912 in Hamburg; partner of Lotte Weber\n")))
        << one.toStdString();
}

// A descendant married to a relative told in an earlier generation (an aunt
// and her nephew) is told once, as that relative's partner, and the list of
// the descendant's own parents refers to it by number.
TEST_F(NarrativeReportGeneratorTest, ADescendantToldAsAPartnerIsNotToldAgain)
{
    // Alma and Bert are Rolf's children, Carl is Bert's son, and family F3 joins Carl to his aunt
    // Alma, with Dina as their child. F3 has no MARR record, hence "had a relationship" in the
    // text. The bare DEAT lines record a death without a date, so no death year is printed.
    importTree("0 HEAD\n1 CHAR UTF-8\n"
               "0 @I1@ INDI\n1 NAME Rolf /Sand/\n1 SEX M\n1 DEAT\n1 FAMS @F1@\n"
               "0 @I2@ INDI\n1 NAME Alma /Sand/\n1 SEX F\n1 DEAT\n1 FAMC @F1@\n1 FAMS @F3@\n"
               "0 @I3@ INDI\n1 NAME Bert /Sand/\n1 SEX M\n1 DEAT\n1 FAMC @F1@\n1 FAMS @F2@\n"
               "0 @I4@ INDI\n1 NAME Carl /Sand/\n1 SEX M\n1 BIRT\n2 DATE 1830\n1 DEAT\n1 FAMC @F2@\n1 FAMS @F3@\n"
               "0 @I5@ INDI\n1 NAME Dina /Sand/\n1 SEX F\n1 DEAT\n1 FAMC @F3@\n"
               "0 @F1@ FAM\n1 HUSB @I1@\n1 CHIL @I2@\n1 CHIL @I3@\n"
               "0 @F2@ FAM\n1 HUSB @I3@\n1 CHIL @I4@\n"
               "0 @F3@ FAM\n1 HUSB @I4@\n1 WIFE @I2@\n1 CHIL @I5@\n"
               "0 TRLR\n");
    Platform::Ref<NarrativeReportGenerator> g = generator("@I1@", NarrativeReportGenerator::RegisterNumbering);
    const QString text = g->generateNarrativeString();
    // Carl is told within section 2 as Alma's partner, before the third generation where his
    // descent would place him. His row under Bert therefore has no number of its own but "(see
    // 2)", and as nobody is left to continue, the text ends without a "Generation 3" heading.
    EXPECT_EQ(text.toStdString(),
              "Descendants of Rolf Sand\n"
              "Register numbering\n"
              "Generation 1\n"
              "1. Rolf Sand.\n"
              "Children of Rolf Sand:\n"
              "2 i. Alma Sand\n"
              "3 ii. Bert Sand\n"
              "Generation 2\n"
              "2. Alma Sand.\n"
              "She had a relationship with Carl Sand.\n"
              "Carl Sand was born in 1830. He was the son of Bert Sand.\n"
              "Children of Alma Sand and Carl Sand:\n"
              "i. Dina Sand\n"
              "3. Bert Sand.\n"
              "Children of Bert Sand:\n"
              "i. Carl Sand (1830–) (see 2)");
}
