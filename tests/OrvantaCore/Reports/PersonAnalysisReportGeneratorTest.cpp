// The person analysis: what each data mode finds (a table of modes over the
// tree of the golden case person-analysis-without-death-date-en, read from
// the objects before saving and from the store after), the mode catalogue
// the options menu is built from, the options it refuses, the count-only
// and hide-private options, and what a private or living person shows.
//
// The tree: Johann Meyer and Anna Schmidt (married) with three children,
// Karl, Marie (born 1878, no death) and Anna Meyer (no events); a private
// Paul Adler born 1800; a living Lena Meyer born 2001; an infant Johann
// Schmidt (1851-1851); Ernst Österreicher (about 1790, buried undated).
// Johann's birth and Marie herself cite the one source.

#include "ReportGeneratorSupport.h"

#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Reports/PersonAnalysisReportGenerator.h"

#include <QFile>

namespace PersonAnalysisReportGeneratorTestFile {

using namespace ReportGeneratorSupport;
using G = PersonAnalysisReportGenerator;

QByteArray analysisTree()
{
    return caseTree("person-analysis-without-death-date-en");
}

class PersonAnalysisReportGeneratorTest : public ReportFixture {
protected:
    void SetUp() override
    {
        ReportFixture::SetUp();
        const QByteArray tree = analysisTree();
        ASSERT_FALSE(tree.isEmpty());
        importTree(tree);
        makeGenerator();
    }

    void makeGenerator()
    {
        generator = Platform::Ref<G>(new G(context.get()));
        generator->setLocalizationIdentifier(QStringLiteral("en"));
        generator->setShouldReformatAllDatesToLocalized(true);
        generator->setReferenceDate(QDate(2026, 6, 1));
    }

    G::Analysis analysis(int mode)
    {
        generator->setValueForKey(mode, QStringLiteral("dataMode"));
        G::Analysis found;
        Platform::Error error;
        EXPECT_TRUE(generator->analyze(&found, &error)) << error.description().toStdString();
        return found;
    }

    // A list mode's names, or a count mode's "value=count" entries, in order.
    QStringList found(int mode)
    {
        const G::Analysis a = analysis(mode);
        QStringList entries;
        for (const G::ListedPerson& p : a.persons) entries.append(p.name);
        for (const G::CountedValue& v : a.values) entries.append(QStringLiteral("%1=%2").arg(v.value).arg(v.count));
        return entries;
    }

    Platform::Ref<G> generator;
};

struct ModeCase {
    int mode;
    QStringList entries;
};

const std::vector<ModeCase> kModeCases = {
    // No birth date at all (a christening would have given one).
    {G::WithoutBirthDate, {"Anna Meyer"}},
    // Born before 1916, no death date (an undated burial gives none);
    // Johann Schmidt's death in his birth year is a date.
    {G::WithoutDeathDate, {"Paul Adler", "Marie Meyer", "Ernst Österreicher"}},
    {G::WithoutEvents, {"Anna Meyer"}},
    // The couple's children have parents; everybody else has none.
    // Last names in the report's language: "Österreicher" beside "Ott".
    {G::WithoutParents, {"Paul Adler", "Johann Meyer", "Lena Meyer", "Ernst Österreicher", "Anna Schmidt", "Johann Schmidt"}},
    {G::WithoutPartner, {"Paul Adler", "Anna Meyer", "Karl Meyer", "Lena Meyer", "Marie Meyer", "Ernst Österreicher", "Johann Schmidt"}},
    // Johann's birth event cites the source, Marie's record itself.
    {G::WithoutSources, {"Paul Adler", "Anna Meyer", "Karl Meyer", "Lena Meyer", "Ernst Österreicher", "Anna Schmidt", "Johann Schmidt"}},
    // Names are counted for private and living persons too (hidePrivateInfo off).
    {G::LastNames, {"Meyer=5", "Schmidt=2", "Adler=1", "Österreicher=1"}},
    {G::MaleFirstNames, {"Johann=2", "Ernst=1", "Karl=1", "Paul=1"}},
    {G::FemaleFirstNames, {"Anna=2", "Lena=1", "Marie=1"}},
    // Facts of the private Paul and the living Lena are never counted.
    {G::BirthPlaces, {"Bremen=3", "Lübeck=2", "Wien=1"}},
    {G::DeathPlaces, {"Hamburg=2", "Bremen=1", "Lübeck=1"}},
    // "about 1790" reads as 1790.
    {G::BirthDecades, {"1850–1859=3", "1870–1879=2", "1790–1799=1"}},
    // Equal counts in the order of the ages.
    {G::AgeAtDeath, {"60–69=2", "0–9=1", "70–79=1"}},
};

TEST_F(PersonAnalysisReportGeneratorTest, EachDataModeFindsItsPersonsOrValuesBeforeAndAfterSaving)
{
    for (bool saved : {false, true}) {
        if (saved) {
            reopen();
            makeGenerator();
        }
        for (const ModeCase& c : kModeCases) {
            const QStringList entries = found(c.mode);
            EXPECT_EQ(entries, c.entries) << "mode " << c.mode << (saved ? " saved" : " unsaved") << ":\n"
                                          << entries.join('\n').toStdString();
        }
    }
}

TEST_F(PersonAnalysisReportGeneratorTest, OnlyPicturesCountAsPicturesAndEveryPersonIsListedOnce)
{
    const Platform::Ref<Person> karl = person("I3");
    ASSERT_TRUE(MediaContainer::createNewMediaPicture(karl.get()));
    // A web link is no picture.
    Platform::Ref<BaseMedia> link = Platform::ref_cast<BaseMedia>(context->insertNewObject(QStringLiteral("MediaURL")));
    MediaContainer::addMedia(person("I4").get(), link.get());
    const QStringList unsaved = found(G::WithoutPictures);
    EXPECT_FALSE(unsaved.contains(QStringLiteral("Karl Meyer")));
    EXPECT_TRUE(unsaved.contains(QStringLiteral("Marie Meyer")));
    EXPECT_EQ(unsaved.size(), 8);
    reopen();
    makeGenerator();
    EXPECT_EQ(found(G::WithoutPictures), unsaved);
}

TEST_F(PersonAnalysisReportGeneratorTest, TheCatalogueListsEveryModeOnceWithSeparatorsBetweenGroups)
{
    const QVariantList modes = G::allDataModes();
    ASSERT_FALSE(modes.isEmpty());
    EXPECT_FALSE(modes.first().isNull());
    EXPECT_FALSE(modes.last().isNull());
    QList<int> seen;
    for (qsizetype i = 0; i < modes.size(); ++i) {
        if (modes.at(i).isNull()) {
            EXPECT_FALSE(modes.at(i - 1).isNull()) << "two separators at " << i;
            continue;
        }
        const int mode = modes.at(i).toInt();
        EXPECT_FALSE(seen.contains(mode));
        seen.append(mode);
        EXPECT_FALSE(G::titleOfDataMode(mode, QStringLiteral("en")).isEmpty());
        for (const char* language : {"de", "fr", "es"})
            EXPECT_NE(G::titleOfDataMode(mode, QLatin1String(language)), G::titleOfDataMode(mode, QStringLiteral("en")))
                << "mode " << mode << " untranslated in " << language;
    }
    EXPECT_EQ(seen.size(), int(kModeCases.size()) + 1); // the cases and the pictures
    EXPECT_TRUE(G::titleOfDataMode(99).isNull());
    EXPECT_EQ(G::titleOfDataMode(G::LastNames, QStringLiteral("de")), QStringLiteral("Nachnamen"));

    struct Availability {
        int mode;
        bool countOnly;
        bool hidePrivate;
    };
    const Availability availability[] = {
        {G::WithoutBirthDate, true, true}, {G::WithoutPictures, true, true}, {G::LastNames, false, true},
        {G::FemaleFirstNames, false, true}, {G::BirthPlaces, false, false}, {G::AgeAtDeath, false, false},
    };
    for (const Availability& a : availability) {
        EXPECT_EQ(G::canOnlyShowCountOfObjectsForDataMode(a.mode), a.countOnly) << a.mode;
        EXPECT_EQ(G::canHidePrivateInfoForDataMode(a.mode), a.hidePrivate) << a.mode;
    }
}

TEST_F(PersonAnalysisReportGeneratorTest, InvalidOptionValuesAreRefused)
{
    generator->setValueForKey(G::BirthPlaces, QStringLiteral("dataMode"));
    for (const QVariant& bad : {QVariant(-1), QVariant(14), QVariant(QStringLiteral("names"))}) {
        generator->setValueForKey(bad, QStringLiteral("dataMode"));
        EXPECT_EQ(generator->dataMode(), int(G::BirthPlaces)) << bad.toString().toStdString();
    }
    EXPECT_EQ(Platform::Ref<G>(new G(context.get()))->dataMode(), int(G::WithoutBirthDate));
    EXPECT_TRUE(generator->optionKeys().contains(QStringLiteral("onlyShowCountOfObjects")));
    EXPECT_TRUE(generator->optionKeys().contains(QStringLiteral("hidePrivateInfo")));
}

TEST_F(PersonAnalysisReportGeneratorTest, PrivateAndLivingPersonsShowTheirNameOnlyOrAreLeftOut)
{
    const G::Analysis listed = analysis(G::WithoutParents);
    for (const G::ListedPerson& p : listed.persons) {
        const bool hidden = p.name == QLatin1String("Paul Adler") || p.name == QLatin1String("Lena Meyer");
        EXPECT_EQ(p.hidden, hidden) << p.name.toStdString();
        if (hidden) EXPECT_TRUE(p.birthDate.isEmpty() && p.deathDate.isEmpty()) << p.name.toStdString();
    }
    QStringList lines = report(*generator);
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("Johann Meyer | 12 March 1850 | 3 May 1910")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("row: Lena Meyer |  |")).isEmpty());

    generator->setValueForKey(true, QStringLiteral("hidePrivateInfo"));
    EXPECT_EQ(found(G::WithoutParents), (QStringList{"Johann Meyer", "Ernst Österreicher", "Anna Schmidt", "Johann Schmidt"}));
    EXPECT_EQ(analysis(G::WithoutParents).leftOut, 2);
    EXPECT_EQ(found(G::LastNames), (QStringList{"Meyer=4", "Schmidt=2", "Österreicher=1"}));
    // Where the option hides nothing more, it changes nothing.
    EXPECT_EQ(found(G::BirthPlaces), (QStringList{"Bremen=3", "Lübeck=2", "Wien=1"}));
    lines = report(*generator);
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("2 private or living persons are left out.")).isEmpty());
}

TEST_F(PersonAnalysisReportGeneratorTest, CountOnlyShowsTheNumberWithoutTheTableAndLinksLeadToThePersons)
{
    generator->setValueForKey(G::WithoutSources, QStringLiteral("dataMode"));
    QStringList lines = report(*generator);
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("7 of the tree's 9 persons.")).isEmpty());
    EXPECT_FALSE(lines.filter(QStringLiteral("table")).isEmpty());
    const QList<QVariantMap> runs = runsWithText(elements, QStringLiteral("Karl Meyer"));
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().value(ReportControllerObjectIDAttribute).toString(), person("I3")->objectIDString());

    generator->setValueForKey(true, QStringLiteral("onlyShowCountOfObjects"));
    lines = report(*generator);
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("7 of the tree's 9 persons.")).isEmpty());
    EXPECT_TRUE(lines.filter(QStringLiteral("table")).isEmpty()) << lines.join('\n').toStdString();
    EXPECT_TRUE(linesContaining(lines, QStringLiteral("Karl Meyer")).isEmpty());

    // A count mode ignores it: its table is its answer.
    generator->setValueForKey(G::LastNames, QStringLiteral("dataMode"));
    lines = report(*generator);
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("row: Meyer | 5 | 55.6")).isEmpty()) << lines.join('\n').toStdString();
}

TEST_F(PersonAnalysisReportGeneratorTest, AnEmptyResultSaysSoAndATreeIsNeeded)
{
    generator->setValueForKey(G::WithoutEvents, QStringLiteral("dataMode"));
    const Platform::Ref<Person> anna = person("I5");
    PersonDates::setBirthDate(anna.get(), QStringLiteral("1880"));
    QStringList lines = report(*generator);
    EXPECT_FALSE(linesContaining(lines, QStringLiteral("No person matches.")).isEmpty()) << lines.join('\n').toStdString();

    Platform::Ref<G> withoutTree(new G(nullptr));
    Platform::Error error;
    EXPECT_FALSE(withoutTree->canGenerate(&error));
    EXPECT_EQ(error.code(), ReportGeneratorNothingToShowError);
}

} // namespace PersonAnalysisReportGeneratorTestFile
