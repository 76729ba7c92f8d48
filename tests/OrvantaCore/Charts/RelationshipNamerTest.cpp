// Relationship names in the four chart and report languages: a table of
// kinships (generations up to the common ancestor and down to the relative,
// half blood, through a partner, sex) and what each language calls them,
// the relationship chart's chains as kinships, and the shipped name tables.

#include "OrvantaCore/Charts/LocalizationManager.h"
#include "OrvantaCore/Charts/RelationshipNamer.h"
#include "Platform/Base/AppPaths.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace RelationshipNamerTestFile {

using Sex = Kinship::Sex;
using Via = Kinship::Via;

// An empty fixture: it only groups the tests under one name. Each test builds its own namers and
// tables, so no state passes from one to the next.
class RelationshipNamerTest : public ::testing::Test {};

// Via::Partner carries no generations, hence 0 and 0. The married flag is set afterwards because
// through() is not given it here, and it alone separates "wife" from a plain "partner" in the
// table below.
Kinship partner(Sex sex, bool married)
{
    Kinship k = Kinship::through(Via::Partner, 0, 0, sex);
    k.married = married;
    return k;
}

// One row: a kinship and the name it must get in each language. The names are plain char pointers
// to literals in UTF-8, so they have to be decoded as UTF-8 before a comparison.
struct Case {
    Kinship kinship;
    const char* en;
    const char* de;
    const char* fr;
    const char* es;
};

// The first number given to blood() counts generations up to the common ancestor, the second those
// down to the relative. A zero on one side means a direct line: (2, 0) is a grandparent and (0, 2)
// a grandchild.
TEST_F(RelationshipNamerTest, KinshipsAreNamedInEachLanguage)
{
    // The counts in the names follow from the generations. Greats are the longer side less two:
    // (5, 0) gives the 3rd great-grandfather, (5, 1) the 3rd great-aunt and (0, 13) the 11th
    // great-grandson. A cousin's degree is the smaller side less one and the removal is the
    // difference: (3, 4) is a second cousin once removed, (4, 2) a first cousin twice removed. The
    // languages switch from words to numbers at different points, as at (5, 0), where English
    // already counts and German still says "Ururur".
    const Case cases[] = {
        // Ancestors and descendants, with their greats.
        {Kinship::blood(1, 0, Sex::Female), "mother", "Mutter", "mère", "madre"},
        {Kinship::blood(2, 0, Sex::Unknown), "grandparent", "Großelternteil", "grand-parent", "abuelo o abuela"},
        {Kinship::blood(3, 0, Sex::Female), "great-grandmother", "Urgroßmutter", "arrière-grand-mère", "bisabuela"},
        {Kinship::blood(5, 0, Sex::Male), "3rd great-grandfather", "Urururgroßvater", "arrière-grand-père au 3e degré", "trastatarabuelo"},
        {Kinship::blood(6, 0, Sex::Female), "4th great-grandmother", "4. Urgroßmutter", "arrière-grand-mère au 4e degré",
         "bisabuela en 4.º grado"},
        {Kinship::blood(0, 2, Sex::Female), "granddaughter", "Enkelin", "petite-fille", "nieta"},
        {Kinship::blood(0, 4, Sex::Unknown), "great-great-grandchild", "Ururenkelkind", "arrière-arrière-petit-enfant",
         "tataranieto o tataranieta"},
        {Kinship::blood(0, 13, Sex::Male), "11th great-grandson", "11. Urenkel", "arrière-petit-fils au 11e degré", "bisnieto en 11.º grado"},
        // Brothers and sisters, whole and half.
        {Kinship::blood(1, 1, Sex::Female), "sister", "Schwester", "sœur", "hermana"},
        {Kinship::blood(1, 1, Sex::Unknown), "sibling", "Geschwister", "frère ou sœur", "hermano o hermana"},
        {Kinship::blood(1, 1, Sex::Male, true), "half-brother", "Halbbruder", "demi-frère", "medio hermano"},
        {Kinship::blood(1, 1, Sex::Female, true), "half-sister", "Halbschwester", "demi-sœur", "media hermana"},
        {Kinship::blood(1, 1, Sex::Unknown, true), "half-sibling", "Geschwister (halbbürtig)", "frère ou sœur (par un seul parent)",
         "hermano o hermana (de un solo progenitor)"},
        // Uncles and aunts, nephews and nieces.
        {Kinship::blood(2, 1, Sex::Female), "aunt", "Tante", "tante", "tía"},
        {Kinship::blood(2, 1, Sex::Unknown), "uncle or aunt", "Onkel oder Tante", "oncle ou tante", "tío o tía"},
        {Kinship::blood(3, 1, Sex::Male), "great-uncle", "Großonkel", "grand-oncle", "tío abuelo"},
        {Kinship::blood(5, 1, Sex::Female), "3rd great-aunt", "Ururgroßtante", "grand-tante au 3e degré", "tía tatarabuela"},
        {Kinship::blood(2, 1, Sex::Male, true), "half-uncle", "Halbonkel", "demi-oncle", "medio tío"},
        {Kinship::blood(1, 2, Sex::Male), "nephew", "Neffe", "neveu", "sobrino"},
        {Kinship::blood(1, 3, Sex::Female), "great-niece", "Großnichte", "petite-nièce", "sobrina nieta"},
        {Kinship::blood(1, 2, Sex::Female, true), "half-niece", "Halbnichte", "demi-nièce", "media sobrina"},
        // Cousins of several degrees and removals.
        {Kinship::blood(2, 2, Sex::Female), "first cousin", "Cousine", "cousine germaine", "prima hermana"},
        {Kinship::blood(2, 2, Sex::Unknown), "first cousin", "Cousin oder Cousine", "cousin germain ou cousine germaine",
         "primo hermano o prima hermana"},
        {Kinship::blood(3, 3, Sex::Female), "second cousin", "Cousine 2. Grades", "cousine issue de germain", "prima segunda"},
        {Kinship::blood(3, 3, Sex::Male), "second cousin", "Cousin 2. Grades", "cousin issu de germain", "primo segundo"},
        {Kinship::blood(3, 4, Sex::Male), "second cousin once removed", "Cousin 2. Grades, eine Generation versetzt",
         "cousin issu de germain, à une génération d’écart", "primo segundo, con una generación de diferencia"},
        {Kinship::blood(4, 2, Sex::Female), "first cousin twice removed", "Cousine, zwei Generationen versetzt",
         "cousine germaine, à deux générations d’écart", "prima hermana, con dos generaciones de diferencia"},
        {Kinship::blood(2, 5, Sex::Male), "first cousin 3 times removed", "Cousin, 3 Generationen versetzt",
         "cousin germain, à 3 générations d’écart", "primo hermano, con 3 generaciones de diferencia"},
        {Kinship::blood(7, 7, Sex::Male), "6th cousin", "Cousin 6. Grades", "cousin au 6e degré", "primo en 6.º grado"},
        {Kinship::blood(2, 2, Sex::Male, true), "half-first cousin", "Halbcousin", "demi-cousin germain", "medio primo hermano"},
        // Partners.
        {partner(Sex::Female, true), "wife", "Ehefrau", "épouse", "esposa"},
        {partner(Sex::Unknown, true), "spouse", "Ehepartner", "conjoint ou conjointe", "cónyuge"},
        {partner(Sex::Male, false), "partner", "Partner", "compagnon", "pareja"},
        // The partner's relatives.
        {Kinship::through(Via::PartnersRelative, 1, 0, Sex::Female), "mother-in-law", "Schwiegermutter", "belle-mère", "suegra"},
        {Kinship::through(Via::PartnersRelative, 2, 0, Sex::Male), "grandfather-in-law", "Schwiegergroßvater", "grand-père par alliance",
         "abuelo político"},
        {Kinship::through(Via::PartnersRelative, 1, 1, Sex::Male), "brother-in-law", "Schwager", "beau-frère", "cuñado"},
        {Kinship::through(Via::PartnersRelative, 1, 2, Sex::Female), "niece-in-law", "Schwiegernichte", "nièce par alliance",
         "sobrina política"},
        {Kinship::through(Via::PartnersRelative, 0, 1, Sex::Male), "stepson", "Stiefsohn", "beau-fils", "hijastro"},
        {Kinship::through(Via::PartnersRelative, 0, 2, Sex::Unknown), "step-grandchild", "Stiefenkelkind", "petit-enfant par alliance",
         "nieto o nieta (político)"},
        // The relatives' partners.
        {Kinship::through(Via::RelativesPartner, 1, 0, Sex::Female), "stepmother", "Stiefmutter", "belle-mère", "madrastra"},
        {Kinship::through(Via::RelativesPartner, 2, 0, Sex::Male), "step-grandfather", "Stiefgroßvater", "grand-père par alliance",
         "abuelo político"},
        {Kinship::through(Via::RelativesPartner, 1, 1, Sex::Female), "sister-in-law", "Schwägerin", "belle-sœur", "cuñada"},
        {Kinship::through(Via::RelativesPartner, 0, 1, Sex::Male), "son-in-law", "Schwiegersohn", "gendre", "yerno"},
        {Kinship::through(Via::RelativesPartner, 0, 2, Sex::Female), "granddaughter-in-law", "Schwiegerenkelin",
         "petite-fille par alliance", "nieta política"},
        {Kinship::through(Via::RelativesPartner, 2, 1, Sex::Female), "aunt by marriage", "angeheiratete Tante", "tante par alliance",
         "tía política"},
        {Kinship::through(Via::RelativesPartner, 2, 2, Sex::Unknown), "first cousin by marriage", "Cousin oder Cousine (angeheiratet)",
         "cousin germain ou cousine germaine par alliance", "primo hermano o prima hermana (político)"},
        {Kinship::through(Via::Other, 1, 1, Sex::Male), "related by marriage", "angeheiratet verwandt", "apparenté par alliance",
         "pariente político"},
    };
    // One namer per language serves all rows, so a name must depend on the kinship alone and not
    // on the names asked for before it.
    const RelationshipNamer en(QStringLiteral("en")), de(QStringLiteral("de")), fr(QStringLiteral("fr")), es(QStringLiteral("es"));
    // A row added to the table is picked up here without further changes, but it needs all four
    // names, since each of them is compared.
    for (const Case& c : cases) {
        // The English name marks the row in a failure message. It is not unique: "first cousin"
        // stands in two rows that differ only in the sex.
        SCOPED_TRACE(c.en);
        // EXPECT rather than ASSERT, so a wrong name in one language does not hide the results of
        // the other three or of later rows.
        EXPECT_EQ(en.name(c.kinship), QString::fromUtf8(c.en));
        EXPECT_EQ(de.name(c.kinship), QString::fromUtf8(c.de));
        EXPECT_EQ(fr.name(c.kinship), QString::fromUtf8(c.fr));
        EXPECT_EQ(es.name(c.kinship), QString::fromUtf8(c.es));
    }
    // A language without texts of its own speaks English.
    EXPECT_EQ(RelationshipNamer(QStringLiteral("xx")).name(Kinship::blood(3, 4, Sex::Male)), QStringLiteral("second cousin once removed"));
}

// Ordinals are tested apart from the names because their form depends on the number and, in French
// and Spanish, on the sex that is passed along.
TEST_F(RelationshipNamerTest, OrdinalsFollowEachLanguage)
{
    const RelationshipNamer en(QStringLiteral("en")), de(QStringLiteral("de")), fr(QStringLiteral("fr")), es(QStringLiteral("es"));
    // The last digit alone does not decide the English ending: 1 and 21 take "st", but 11 and 111
    // take "th"; 2 and 22 take "nd", but 12 takes "th".
    const QStringList english{QStringLiteral("1st"),  QStringLiteral("2nd"),  QStringLiteral("3rd"),  QStringLiteral("4th"),
                              QStringLiteral("11th"), QStringLiteral("12th"), QStringLiteral("13th"), QStringLiteral("21st"),
                              QStringLiteral("22nd"), QStringLiteral("111th")};
    // Runs parallel to the list above: the number at each index belongs to the ordinal at the same
    // index.
    const int numbers[] = {1, 2, 3, 4, 11, 12, 13, 21, 22, 111};
    // The bound is written out, so a further pair of number and ordinal is only checked once the
    // 10 is raised as well.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(en.ordinal(numbers[i], Sex::Male), english.at(i));
    // German writes the number with a full stop whatever the ending of the noun, so the sex leaves
    // no trace here.
    EXPECT_EQ(de.ordinal(4, Sex::Female), QStringLiteral("4."));
    // The first is the French ordinal whose ending shows the sex in these checks, "1er" against
    // "1re"; the second is already the plain "2e".
    EXPECT_EQ(fr.ordinal(1, Sex::Male), QStringLiteral("1er"));
    EXPECT_EQ(fr.ordinal(1, Sex::Female), QStringLiteral("1re"));
    EXPECT_EQ(fr.ordinal(2, Sex::Male), QStringLiteral("2e"));
    // Spanish shortens the masculine third to "3.er", but 13 keeps "13.º", so the rule cannot rest
    // on the last digit being a 3.
    EXPECT_EQ(es.ordinal(3, Sex::Male), QStringLiteral("3.er"));
    EXPECT_EQ(es.ordinal(13, Sex::Male), QStringLiteral("13.º"));
    EXPECT_EQ(es.ordinal(4, Sex::Female), QStringLiteral("4.ª"));
}

// The relationship chart's chains of relatives name the same way.
TEST_F(RelationshipNamerTest, ChainsOfRelativesBecomeKinships)
{
    using Step = RelationshipPath::Step;
    // The steps lead from the starting person to the relative, one person at a time. The sex and
    // the half blood are those of the whole chain and cannot be read from the steps, so each row
    // states them.
    struct PathCase {
        QList<Step> steps;
        bool female;
        bool half;
        const char* en;
    };
    // Steps to a parent count up and steps to a child count down: two up and three down is (2, 3),
    // a first cousin once removed. A partner step at the start makes a partner's relative, one at
    // the end a relative's partner. With partner steps at both ends, or one in the middle, only
    // the general "related by marriage" is left. A lone partner step is expected to give
    // "husband", not "partner".
    const PathCase cases[] = {
        {{Step::ToParent, Step::ToParent, Step::ToChild, Step::ToChild, Step::ToChild}, false, false, "first cousin once removed"},
        {{Step::ToParent, Step::ToChild}, true, true, "half-sister"},
        {{Step::ToPartner, Step::ToParent}, true, false, "mother-in-law"},
        {{Step::ToParent, Step::ToParent, Step::ToChild, Step::ToPartner}, true, false, "aunt by marriage"},
        {{Step::ToPartner}, false, false, "husband"},
        {{Step::ToPartner, Step::ToParent, Step::ToChild, Step::ToPartner}, false, false, "related by marriage"},
        {{Step::ToParent, Step::ToPartner, Step::ToChild}, false, false, "related by marriage"},
        // Half blood is a matter of blood: a partner's half-brother is a brother-in-law.
        {{Step::ToPartner, Step::ToParent, Step::ToChild}, false, true, "brother-in-law"},
    };
    // English is enough here, since kinshipForPath() takes no language and the table test above
    // covers how kinships read in the other three.
    const RelationshipNamer en(QStringLiteral("en"));
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.en);
        // A new path for each row, so no flag of the row before can carry over into this one.
        RelationshipPath path;
        path.steps = c.steps;
        path.targetIsFemale = c.female;
        path.halfBlood = c.half;
        // Goes through both stages, from chain to kinship and from kinship to name, so a failure
        // may lie in either. QLatin1String suffices because these expected names are plain ASCII.
        EXPECT_EQ(en.name(RelationshipNamer::kinshipForPath(path)), QLatin1String(c.en));
    }
}

// A name the language's table lacks is taken from the English table, a
// word for a count it lacks from its pattern for any count; the chart's and
// the report's texts play no part.
TEST_F(RelationshipNamerTest, AMissingNameFallsBackToEnglishAndACountToThePattern)
{
    // A resources folder of the test's own, so the tables can lack names on purpose without
    // touching the shipped ones.
    const QString root = Testing::testRoot() + QStringLiteral("/resources");
    // ASSERT_TRUE returns from the function it stands in and therefore needs one that returns
    // void, as this lambda does. The file closes when the lambda ends, so its text is complete
    // before a namer looks for it.
    const auto writeTable = [&](const QString& table, const QJsonObject& texts) {
        // Opening a file for writing does not create its folders. mkpath() makes the whole chain
        // and also succeeds when it already exists, so repeated calls do no harm.
        QDir().mkpath(root + QStringLiteral("/strings/OrvantaCore"));
        QFile file(root + QStringLiteral("/strings/OrvantaCore/") + table + QStringLiteral(".json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QJsonDocument(texts).toJson());
    };
    // The English table holds just two entries: the sister, which German lacks, and a pattern for
    // any count of greats, which German has too. The brother is in neither table.
    writeTable(QStringLiteral("RelationshipNames_en"), {{QStringLiteral("Relationship_sibling_f"), QStringLiteral("sister")},
                                                        {QStringLiteral("Relationship_parent_n_m"), QStringLiteral("%1 great-grandfather")}});
    // German gets the pattern alone, with no word for a single great, so that one great has to go
    // through the pattern.
    writeTable(QStringLiteral("RelationshipNames_de"), {{QStringLiteral("Relationship_parent_n_m"), QStringLiteral("%1 Urgroßvater")}});
    // A chart text of the same shape must not stand in for a name.
    writeTable(QStringLiteral("ChartTexts_de"), {{QStringLiteral("Relationship_sibling_f"), QStringLiteral("Chart-Schwester")}});
    // The folder is a setting of the whole process, so the earlier value is kept to be put back at
    // the end.
    const QString previous = Platform::AppPaths::resourcesDirectoryForTesting();
    // Set before the namer is created, so the test holds whether tables are read on creation or at
    // the first name.
    Platform::AppPaths::setResourcesDirectoryForTesting(root);
    const RelationshipNamer de(QStringLiteral("de"));
    // German has no sister in its name table, so the English word must appear and not the one from
    // the chart texts.
    EXPECT_EQ(de.name(Kinship::blood(1, 1, Sex::Female)), QStringLiteral("sister"));
    // Three generations up are one great (3 less 2), so the pattern's %1 becomes the German
    // ordinal "1.". The German pattern also has to win over the English one, which would give a
    // great-grandfather.
    EXPECT_EQ(de.name(Kinship::blood(3, 0, Sex::Male)), QStringLiteral("1. Urgroßvater"));
    EXPECT_EQ(de.name(Kinship::blood(1, 1, Sex::Male)), QString()); // in no table: nothing rather than a key
    // Reached even when a check above fails, because those are EXPECTs. An ASSERT placed after the
    // folder is switched could return early and leave later tests with this folder.
    Platform::AppPaths::setResourcesDirectoryForTesting(previous);
}

// Reads the table straight from the resources folder fixed at build time, without AppPaths or a
// namer, so the fallback to English cannot cover up a gap.
QJsonObject shippedTable(const QString& language)
{
    // The macro has to expand to a string literal, since it is joined with the literal after it at
    // compile time.
    QFile file(QStringLiteral(ORVANTA_RESOURCES_DIR "/strings/OrvantaCore/RelationshipNames_") + language + QStringLiteral(".json"));
    // A file that cannot be opened gives an empty object, as does text that is not a JSON object.
    // For a language under test that shows up as every English name missing.
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Each language's table holds every name the English one holds, with the
// same placeholders, so a chart or report never mixes languages in a name
// and never drops a count or the term a pattern wraps.
TEST_F(RelationshipNamerTest, EveryLanguageHasEveryEnglishNameWithItsPlaceholders)
{
    // English is the measure because it is the table the others fall back to.
    const QJsonObject english = shippedTable(QStringLiteral("en"));
    // Without this an unreadable English table would leave the loop below nothing to compare, and
    // the test would pass for every language.
    ASSERT_FALSE(english.isEmpty());
    // Matches % with one digit from 1 to 9, the form that QString::arg() fills in.
    static const QRegularExpression placeholder(QStringLiteral("%[1-9]"));
    // Collects a text's placeholders in sorted order with repeats kept. "%2 … %1" therefore equals
    // "%1 … %2", because languages may order words differently, while a placeholder that is
    // dropped or doubled makes a difference.
    auto placeholders = [](const QString& text) {
        QStringList found;
        for (QRegularExpressionMatchIterator it = placeholder.globalMatch(text); it.hasNext();) found.append(it.next().captured());
        found.sort();
        return found;
    };
    // The languages come from the application's own list, so a newly offered one is checked
    // without a change here.
    for (const QString& language : LocalizationManager::allAvailableLocalizationsIdentifiers()) {
        SCOPED_TRACE(language.toStdString());
        const QJsonObject table = shippedTable(language);
        // Names are gathered rather than reported one by one, so a single failure per language
        // lists everything to be added or corrected.
        QStringList missing;
        QStringList differing;
        // Runs over the English keys only: a further name that exists just in the other language
        // is not reported.
        for (auto it = english.constBegin(); it != english.constEnd(); ++it) {
            // A missing name goes into the first list alone; placeholders are compared only where
            // both tables have the key.
            if (!table.contains(it.key())) missing.append(it.key());
            else if (placeholders(table.value(it.key()).toString()) != placeholders(it.value().toString())) differing.append(it.key());
        }
        // The joined keys are the failure text, which names the entries to look up in that
        // language's file.
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
        EXPECT_TRUE(differing.isEmpty()) << differing.join(QStringLiteral(", ")).toStdString();
    }
}

} // namespace RelationshipNamerTestFile
