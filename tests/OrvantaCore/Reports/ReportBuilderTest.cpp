// How generators make elements: sentences filled from templates, dates as
// phrases of a sentence in each language, clickable names, endnote numbers
// of citations and the blocks (title, tables) in the style.

#include "ReportGeneratorSupport.h"
#include "ReportTreeData.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Source.h"
#include "OrvantaCore/Reports/BaseReportGeneratorBaseStyle.h"
#include "OrvantaCore/Reports/PersonReportGenerator.h"
#include "OrvantaCore/Reports/ReportBuilder.h"

namespace ReportBuilderTestFile {

using namespace ReportGeneratorSupport;
using Platform::AttributedString;

// Builder tests run against a real generator made on the fixture's context. The fixture keeps a
// counted reference to the latest generator in generator_, so the plain reference that generator()
// returns stays valid until the next call replaces it.
class ReportBuilderTest : public ReportFixture {
protected:
    // Each call makes a fresh generator, so settings from an earlier case cannot leak into the
    // next one. Both settings are in place before a test builds its ReportBuilder from the result.
    PersonReportGenerator& generator(const char* language = "en", bool reformat = true)
    {
        generator_ = Platform::Ref<PersonReportGenerator>(new PersonReportGenerator(context.get()));
        generator_->setLocalizationIdentifier(QLatin1String(language));
        generator_->setShouldReformatAllDatesToLocalized(reformat);
        return *generator_;
    }

    Platform::Ref<PersonReportGenerator> generator_;
};

// Pieces are put into a pattern, then the result is tidied: spaces left by empty pieces go, the
// first letter is raised and small words adapt to the name that follows.
TEST_F(ReportBuilderTest, SentencesCloseTheGapsOfEmptyPiecesAndFollowTheLanguage)
{
    struct Case {
        const char* language;
        const char* pattern;
        QStringList pieces;
        const char* expected;
    };
    // In the first row the two empty pieces would leave "Johann was born  ." and the spaces before
    // the full stop must go. "Jr." already ends in a full stop, so the pattern adds no second one,
    // and %% stands for one percent sign. French "de" becomes "d'" before Otto but stays before
    // Jean. Spanish "y" becomes "e" before Isabel, yet stays before Hierro, which begins with the
    // same vowel sound only in spelling.
    const Case cases[] = {
        {"en", "%1 was born %2 %3.", {"Johann", "", ""}, "Johann was born."},
        {"en", "%1 died %2 %3 %4.", {"he", "on 3 May 1910", "", "at the age of 60"}, "He died on 3 May 1910 at the age of 60."},
        {"en", "%1 (%2).", {"Hans", " nickname "}, "Hans (nickname)."},
        {"en", "%1, %2.", {"lotte", ""}, "Lotte."},
        {"en", "%1 married %2.", {"she", "John Smith Jr."}, "She married John Smith Jr."},
        {"en", "%1 earned 100%% %2.", {"she", ""}, "She earned 100%."},
        {"fr", "%1 était le fils de %2 et de %3.", {"il", "Otto Berg", "Jean Meyer"}, "Il était le fils d'Otto Berg et de Jean Meyer."},
        {"es", "%1 era hija de %2 y %3.", {"ella", "Juan", "Isabel"}, "Ella era hija de Juan e Isabel."},
        {"es", "%1 y %2.", {"Ana", "Hierro"}, "Ana y Hierro."},
        {"de", "%1 wurde %2 %3 geboren.", {"er", "", "in Bremen"}, "Er wurde in Bremen geboren."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        ReportBuilder b(generator(c.language));
        QList<AttributedString> pieces;
        for (const QString& piece : c.pieces) pieces.append(b.plain(piece));
        // Patterns and expected texts hold accented letters, so both are read as UTF-8; reading
        // them as Latin-1 would split "é" into two characters.
        EXPECT_EQ(b.sentence(QString::fromUtf8(c.pattern), pieces).string(), QString::fromUtf8(c.expected));
    }
}

TEST_F(ReportBuilderTest, DatesBecomePhrasesOfTheirPrecisionAndQualifier)
{
    struct Case {
        const char* language;
        bool reformat;
        const char* date;
        const char* expected;
    };
    // The little word in front depends on language and precision: English says "in 1850" where
    // German gives the bare year. With reformat off the date keeps its own spelling, but still
    // gets its "on". "To be confirmed" starts like the qualifier TO, yet no date follows, so the
    // text comes back untouched. Blanks give an empty phrase.
    const Case cases[] = {
        {"en", true, "12 MAR 1850", "on 12 March 1850"},
        {"en", true, "MAR 1850", "in March 1850"},
        {"en", true, "1850", "in 1850"},
        {"en", true, "ABT 1850", "about 1850"},
        {"en", true, "bef. 3 MAY 1910", "before 3 May 1910"},
        {"en", true, "BET 1850 AND 1852", "between 1850 and 1852"},
        {"en", true, "FROM 1850 TO 1852", "from 1850 to 1852"},
        {"en", true, "TO 1852", "until 1852"},
        {"en", true, "To be confirmed", "To be confirmed"},
        {"en", true, "Easter 1850", "Easter 1850"},
        {"en", true, "  ", ""},
        {"en", false, "12 MAR 1850", "on 12 MAR 1850"},
        {"de", true, "12 MAR 1850", "am 12. März 1850"},
        {"de", true, "MAR 1850", "im März 1850"},
        {"de", true, "1850", "1850"},
        {"de", true, "ABT 1850", "um 1850"},
        {"fr", true, "1 MAR 1850", "le 1er mars 1850"},
        {"fr", true, "AFT 1850", "après 1850"},
        {"es", true, "12 MAR 1850", "el 12 de marzo de 1850"},
        {"es", true, "BEF 1850", "antes de 1850"},
    };
    for (const Case& c : cases) {
        // The same date occurs in several languages, so the trace needs both parts to tell which
        // row failed.
        SCOPED_TRACE(std::string(c.language) + " " + c.date);
        ReportBuilder b(generator(c.language, c.reformat));
        EXPECT_EQ(b.datePhrase(QLatin1String(c.date)), QString::fromUtf8(c.expected));
    }
}

// An age is told as "about" unless both dates name one day.
TEST_F(ReportBuilderTest, OnlyADateOfOneDayIsExact)
{
    // A day with a qualifier is not exact, and neither is a range whose two ends are full days.
    // Month, year, free text and empty input count as not exact too.
    const struct {
        const char* date;
        bool exact;
    } cases[] = {
        {"12 MAR 1850", true},  {"3 May 1910", true},        {"MAR 1850", false},
        {"1850", false},        {"ABT 12 MAR 1850", false},  {"bef. 3 MAY 1910", false},
        {"BET 1 JAN 1850 AND 2 FEB 1850", false},             {"FROM 1 JAN 1850 TO 2 FEB 1850", false},
        {"Easter 1850", false}, {"", false},
    };
    // The check is static, so this test needs neither a generator nor an imported tree. The date
    // is streamed because there is no trace around the loop.
    for (const auto& c : cases) EXPECT_EQ(ReportBuilder::isExactDay(QLatin1String(c.date)), c.exact) << c.date;
}

TEST_F(ReportBuilderTest, NamesLinkToTheirRecordsAndKeepTheLinkInSentences)
{
    importTree(ReportTreeData::meyerFamily());
    const Platform::Ref<Person> johann = person("I1");
    ReportBuilder b(generator());
    // The link is carried as text attributes: the record's ID string under the controller's key,
    // and the link colour of the builder's style.
    const AttributedString name = b.link(QStringLiteral("Johann Meyer"), johann.get());
    EXPECT_EQ(name.attribute(ReportControllerObjectIDAttribute, 0).toString(), johann->objectIDString());
    EXPECT_EQ(name.attribute(Platform::AttributeName::ForegroundColor, 0).value<QColor>(), b.style().colorWithKey(LinkColorKey));
    // A null record is allowed and gives text without the ID attribute, so callers need not test
    // for it first.
    EXPECT_FALSE(b.link(QStringLiteral("Nobody"), nullptr).attribute(ReportControllerObjectIDAttribute, 0).isValid());

    // The name fills %1 at the very start, so index 0 lies in the linked run. The last character
    // is the full stop of the pattern, which must stay outside the link.
    const AttributedString sentence = b.sentence(QStringLiteral("%1 was here."), {name});
    EXPECT_EQ(sentence.attribute(ReportControllerObjectIDAttribute, 0).toString(), johann->objectIDString());
    EXPECT_FALSE(sentence.attribute(ReportControllerObjectIDAttribute, sentence.length() - 1).isValid());
}

// One number per distinct citation (source and page), in the order they
// are first shown; the endnotes list them.
TEST_F(ReportBuilderTest, CitationsAreNumberedOncePerSourceAndPage)
{
    importTree(ReportTreeData::meyerFamily());
    // The lambda captures by reference and looks the person up by the xref of the imported tree,
    // so it can be used only after importTree().
    auto birthOf = [&](const char* xref) { return PersonDates::firstEventOfType(person(xref).get(), 0); };
    const EventRef johannsBirth = birthOf("I1");
    const EventRef karlsBirth = birthOf("I3");
    const EventRef marriage = FamilyDates::firstEventOfType(findFamily(*context, QStringLiteral("I1")).get(), 0);
    // The records are dereferenced below, so a tree without one of these events must end the test
    // here.
    ASSERT_TRUE(johannsBirth && karlsBirth && marriage);

    // A private citation is left out.
    const Platform::Ref<Source> source(dynamic_cast<Source*>(context->insertNewObject(QStringLiteral("Source")).get()));
    source->setTitle(QStringLiteral("Secret diary"));
    // The marriage now has two citations, its own and this hidden one. Its mark must still be a
    // single "2", and "Secret diary" must not turn up in the endnotes checked below.
    const SourceRelationRef hidden = source->addObjectToSource(marriage.get());
    hidden->setIsPrivate(true);

    ReportBuilder b(generator());
    // Numbers are given out by the calls themselves, so their order matters. Johann's birth comes
    // first and gets 1, the marriage cites another page and gets 2, and Karl's birth cites the
    // same source and page as Johann's, so it gets 1 again. A record without citations yields an
    // empty string.
    EXPECT_EQ(b.citationMarks(johannsBirth.get()).string(), QStringLiteral("1"));
    EXPECT_EQ(b.citationMarks(marriage.get()).string(), QStringLiteral("2"));
    EXPECT_EQ(b.citationMarks(karlsBirth.get()).string(), QStringLiteral("1"));
    EXPECT_TRUE(b.citationMarks(person("I4").get()).isEmpty());

    // The marks are raised and smaller than the text.
    const AttributedString mark = b.citationMarks(johannsBirth.get());
    EXPECT_GT(mark.attribute(Platform::AttributeName::BaselineOffset, 0).toDouble(), 0);
    EXPECT_LT(mark.attribute(Platform::AttributeName::Font, 0).value<QFont>().pixelSize(),
              b.style().fontForRole(ReportTextRole::Body).pixelSize());

    // Marks of two records one after the other stay two numbers.
    Platform::MutableAttributedString sentence(QStringLiteral("They married."), b.attributes(ReportTextRole::Body));
    // The first mark follows the sentence directly, and the second puts a comma before itself
    // because a mark already stands there. Without it, 2 and 1 would read as 21. The last call has
    // nothing to add and must not leave a trailing comma.
    b.appendCitationMarks(sentence, marriage.get());
    b.appendCitationMarks(sentence, johannsBirth.get());
    b.appendCitationMarks(sentence, person("I4").get());
    EXPECT_EQ(sentence.string(), QStringLiteral("They married.2,1"));
    // The text ends in a digit here, but that digit is not a mark, so no comma may be put in.
    // Looking at the last character alone would wrongly give "1850,1".
    Platform::MutableAttributedString year(QStringLiteral("1850"), b.attributes(ReportTextRole::Body));
    b.appendCitationMarks(year, johannsBirth.get());
    EXPECT_EQ(year.string(), QStringLiteral("18501")); // a raised mark after a number of the text

    // Asking for the same marks several times above must not have added notes: two distinct pages
    // give two lines, numbered like the marks.
    const QStringList notes = describe({b.endnotes()});
    EXPECT_EQ(notes, (QStringList{QStringLiteral("section"), QStringLiteral("  text: Sources"),
                                  QStringLiteral("  text: 1. St. Ansgarii, Parish Register of Bremen, p. 12."),
                                  QStringLiteral("  text: 2. St. Ansgarii, Parish Register of Bremen, p. 40.")}));
    // The title in the endnote links to the source.
    EXPECT_FALSE(runsWithText({b.endnotes()}, QStringLiteral("Parish Register of Bremen")).first().value(ReportControllerObjectIDAttribute).toString().isEmpty());
}

TEST_F(ReportBuilderTest, WithoutCitationsThereAreNoMarksAndNoEndnotes)
{
    importTree(ReportTreeData::meyerFamily());
    PersonReportGenerator& g = generator();
    // Set before the builder is made. The birth asked for below is the one that gets mark 1 in the
    // test above, so the empty result comes from this setting and not from missing data.
    g.setIncludeCitations(false);
    ReportBuilder b(g);
    EXPECT_TRUE(b.citationMarks(PersonDates::firstEventOfType(person("I1").get(), 0).get()).isEmpty());
    // With nothing to list the result is null, not an empty section, so a caller has to test it
    // before adding it.
    EXPECT_FALSE(b.endnotes());
}

TEST_F(ReportBuilderTest, FactTablesHaveAShadedRepeatedHeaderAndNotesAcrossTheColumns)
{
    ReportBuilder b(generator());
    // A note does not share a row with its cells: it becomes a row of its own directly below them.
    ReportBuilder::Row withNote;
    withNote.cells = {b.plain(QStringLiteral("Death")), b.plain(QStringLiteral("1910"))};
    withNote.note = b.plain(QStringLiteral("Died of pneumonia."), ReportTextRole::Small);
    ReportBuilder::Row plain;
    plain.cells = {b.plain(QStringLiteral("Birth")), b.plain(QStringLiteral("1850"))};
    // The extra lines are matched to the cells by index: the empty first list leaves "Birth"
    // alone, and the second puts "Bremen" under "1850". The description joins such lines with a
    // slash.
    plain.cellLines = {{}, {b.plain(QStringLiteral("Bremen"))}};
    const Platform::Ref<ReportTableElement> table =
        b.factTable({{QStringLiteral("Event"), 0.3}, {QStringLiteral("Date"), 0}}, {withNote, plain});

    EXPECT_EQ(table->headerRowCount(), 1);
    EXPECT_EQ(table->columnWidths(), (QList<double>{0.3, 0}));
    EXPECT_EQ(describe({table}), (QStringList{QStringLiteral("table"), QStringLiteral("  row: Event | Date"),
                                              QStringLiteral("  row: Death | 1910"), QStringLiteral("  row: Died of pneumonia."),
                                              QStringLiteral("  row: Birth | 1850 / Bremen")}));
    for (const auto& cell : table->rowAtIndex(0)->cells())
        EXPECT_EQ(cell->backgroundColor(), b.style().colorWithKey(TableHeaderBackgroundColorKey));
    // Row 0 is the header, row 1 holds Death and row 2 its note. Body cells have no colour set,
    // which shows as an invalid QColor, and the note spans both columns.
    EXPECT_FALSE(table->rowAtIndex(1)->cells().first()->backgroundColor().isValid());
    EXPECT_EQ(table->rowAtIndex(2)->cells().first()->columnSpan(), 2);
}

TEST_F(ReportBuilderTest, TheTitleStandsBetweenTheTitleImages)
{
    PersonReportGenerator& g = generator();
    ReportBuilder plainBuilder(g);
    // Without title images the block is a plain section with the title and the line below it.
    EXPECT_EQ(describe({plainBuilder.titleBlock(plainBuilder.plain(QStringLiteral("Johann Meyer"), ReportTextRole::Title),
                                                QStringLiteral("1850–1910"))}),
              (QStringList{QStringLiteral("section"), QStringLiteral("  text: Johann Meyer"), QString::fromUtf8("  text: 1850–1910")}));

    // The image is twice as wide as high. It appears in the block as 72x36, so both sides are
    // scaled by 0.36 and the proportions stay.
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    g.setTitleSecondImage(wide);
    ReportBuilder b(g);
    const QStringList lines = describe({b.titleBlock(b.plain(QStringLiteral("Johann Meyer"), ReportTextRole::Title), QString())});
    // Only the second image: the first column stays empty, so the title keeps the middle.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("table"), QStringLiteral("  row:  | Johann Meyer | [image 72x36]")}));
}

} // namespace ReportBuilderTestFile
