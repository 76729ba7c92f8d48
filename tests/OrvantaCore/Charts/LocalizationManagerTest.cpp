// The chart languages: the catalogue, where a text comes from when a
// language lacks it, and dates written in each language's long form.

#include "OrvantaCore/Charts/LocalizationManager.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Localization.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace LocalizationManagerTestFile {

// Writes the texts as one JSON object to the table's file below root, replacing a file already
// there. The function returns void because ASSERT_TRUE needs that. A failed open leaves only this
// helper, so the calling test is marked failed but still runs on.
void writeTable(const QString& root, const QString& table, const QVariantMap& texts)
{
    // QFile::open creates a file but no folders, so the path has to exist first.
    QDir().mkpath(root + QStringLiteral("/strings/OrvantaCore"));
    QFile file(root + QStringLiteral("/strings/OrvantaCore/") + table + QStringLiteral(".json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject::fromVariantMap(texts)).toJson());
}

// Reads the table straight from the source resources, not through LocalizationManager, whose
// fallback to English would hide a missing key. A file that can't be opened or parsed gives an
// empty list.
QStringList keysOfShippedTable(const QString& language)
{
    QFile file(QStringLiteral(ORVANTA_RESOURCES_DIR "/strings/OrvantaCore/ChartTexts_") + language + QStringLiteral(".json"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().keys();
}


TEST(LocalizationManager, OffersEnglishGermanFrenchAndSpanishByTheirOwnNames)
{
    const QStringList identifiers = LocalizationManager::allAvailableLocalizationsIdentifiers();
    // The lists are compared whole, so the order counts as well as the content.
    EXPECT_EQ(identifiers, (QStringList{QStringLiteral("en"), QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("es")}));
    EXPECT_EQ(LocalizationManager::localizationNameForIdentifier(QStringLiteral("de")), QStringLiteral("Deutsch"));
    EXPECT_EQ(LocalizationManager::localizationNameForIdentifier(QStringLiteral("fr")), QStringLiteral("Français"));
    EXPECT_EQ(LocalizationManager::localizationNameForIdentifier(QStringLiteral("es")), QStringLiteral("Español"));
    // A language without a table has no name to show, so its identifier comes back unchanged.
    EXPECT_EQ(LocalizationManager::localizationNameForIdentifier(QStringLiteral("nl")), QStringLiteral("nl"));
    EXPECT_TRUE(identifiers.contains(LocalizationManager::defaultLocalizationIdentifier()));
}

// Each language's table holds every text the English one holds, so a chart
// never mixes languages because a text was added to one table only.
TEST(LocalizationManager, EveryShippedLanguageHasEveryEnglishText)
{
    const QStringList english = keysOfShippedTable(QStringLiteral("en"));
    // With an empty English list the loop below would find nothing missing and pass for every
    // language.
    ASSERT_FALSE(english.isEmpty());
    for (const QString& language : LocalizationManager::allAvailableLocalizationsIdentifiers()) {
        SCOPED_TRACE(language.toStdString());
        const QStringList keys = keysOfShippedTable(language);
        QStringList missing;
        for (const QString& key : english) {
            // The check runs one way: a key that only the other language has is not reported.
            if (!keys.contains(key)) missing.append(key);
        }
        EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(", ")).toStdString();
    }
}

// Builds its own small resource folder, so the expected texts don't depend on the shipped tables.
// The folder has English and German chart texts and an event catalogue, but no French table.
TEST(LocalizationManager, AMissingTextFallsBackToEnglishThenTheEventCatalogueThenTheKey)
{
    const QString root = Testing::testRoot() + QStringLiteral("/resources");
    writeTable(root, QStringLiteral("ChartTexts_en"), {{QStringLiteral("b."), QStringLiteral("b.")}, {QStringLiteral("Only English"), QStringLiteral("In English")}});
    writeTable(root, QStringLiteral("ChartTexts_de"), {{QStringLiteral("b."), QStringLiteral("geb.")}});
    writeTable(root, QStringLiteral("CoreEventStrings"), {{QStringLiteral("_PersonEvent_Occupation"), QStringLiteral("Occupation from the catalogue")}});
    // The resources directory is shared by the whole process, so the old value is kept to be put
    // back at the end.
    const QString previous = Platform::AppPaths::resourcesDirectoryForTesting();
    Platform::AppPaths::setResourcesDirectoryForTesting(root);

    struct Case {
        const char* key;
        const char* language;
        const char* text;
    };
    // Each row stops one step further down the chain. "Only English" is not in the German table
    // and is found in the English one; the occupation key is in neither and comes from
    // CoreEventStrings; "Nowhere at all" is in no table, so the key itself is the text.
    const Case cases[] = {
        {"b.", "de", "geb."},
        {"b.", "en", "b."},
        {"b.", "nl", "b."}, // an unknown language reads English
        {"Only English", "de", "In English"},
        {"_PersonEvent_Occupation", "de", "Occupation from the catalogue"},
        {"Nowhere at all", "fr", "Nowhere at all"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " in " + c.language);
        // EXPECT rather than ASSERT: an early return here would skip the restore below and leave
        // later tests reading the temporary folder.
        EXPECT_EQ(LocalizationManager::localizedString(QString::fromUtf8(c.key), QLatin1String(c.language)), QString::fromUtf8(c.text));
    }
    Platform::AppPaths::setResourcesDirectoryForTesting(previous);
}

TEST(LocalizationManager, DatesAreWrittenInTheLanguagesLongForm)
{
    struct Case {
        const char* text;
        const char* language;
        const char* expected;
    };
    // A qualifier can also be an ordinary word: "TO 1850" is read as one, while "To be confirmed"
    // stays whole because no date follows. "31 FEB 1850" names no real day and is returned as
    // typed, not moved into March.
    const Case cases[] = {
        // Full dates, in each language's order and words.
        {"12 MAR 1850", "en", "12 March 1850"},
        {"12 MAR 1850", "de", "12. März 1850"},
        {"12 MAR 1850", "fr", "12 mars 1850"},
        {"12 MAR 1850", "es", "12 de marzo de 1850"},
        {"1 MAR 1850", "fr", "1er mars 1850"},
        {"1850-03-12", "de", "12. März 1850"},
        {"Aug 5, 1901", "es", "5 de agosto de 1901"},
        // Partial dates stay partial: no day or month is invented.
        {"MAR 1850", "de", "März 1850"},
        {"DEC 1850", "es", "diciembre de 1850"},
        {"1850", "fr", "1850"},
        // Qualifiers and ranges take the language's words.
        {"ABT 1850", "de", "um 1850"},
        {"circa 1850", "en", "abt. 1850"},
        {"Bef. 3 May 1900", "fr", "avant 3 mai 1900"},
        {"AFT JUN 1900", "es", "después de junio de 1900"},
        {"EST 1700", "de", "geschätzt 1700"},
        {"BET 1850 AND 1860", "es", "entre 1850 y 1860"},
        {"FROM 1850 TO MAR 1860", "de", "von 1850 bis März 1860"},
        {"TO 1850", "en", "to 1850"},
        // Texts that are no dates keep their words; a known qualifier before
        // them is still translated.
        {"To be confirmed", "de", "To be confirmed"},
        {"ABT the war", "de", "um the war"},
        {"31 FEB 1850", "de", "31 FEB 1850"},
        {"unknown", "fr", "unknown"},
        {"", "de", ""},
        // An unknown language writes English.
        {"12 MAR 1850", "nl", "12 March 1850"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.language);
        // Both sides are compared as UTF-8 bytes, which is how toStdString encodes names such as
        // "März".
        EXPECT_EQ(LocalizationManager::localizedDateString(QString::fromUtf8(c.text), QLatin1String(c.language)).toStdString(),
                  std::string(c.expected));
    }
}

} // namespace LocalizationManagerTestFile
