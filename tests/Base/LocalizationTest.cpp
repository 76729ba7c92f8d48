/*
 * Checks string lookup against JSON tables that the tests write into a temporary resources
 * directory, under strings, then the bundle, then the table name. The fixture points AppPaths at
 * that directory before a test, and afterwards restores the old one and empties the table cache,
 * because both outlive a single test. A test writes its tables first and looks keys up afterwards,
 * since a table once looked up stays cached. Failed lookups show as the key itself, and messages
 * about bad tables are found by searching the captured log for the table's path.
 */
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Localization.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>
#include <vector>

using namespace Platform;

namespace {

QStringList localizationTestLogLinesContaining(const QString& text)
{
    QStringList found;
    for (const QString& line : Testing::capturedLog())
        if (line.contains(text)) found << line;
    return found;
}

class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(resources_.isValid());
        // Read before the override below, otherwise TearDown would put the temporary path back.
        savedResources_ = AppPaths::resourcesDirectoryForTesting();
        AppPaths::setResourcesDirectoryForTesting(resources_.path());
    }
    void TearDown() override
    {
        AppPaths::setResourcesDirectoryForTesting(savedResources_);
        // Tables read from the temporary directory must not answer a later test's lookups.
        resetLocalizationCache();
    }
    // Writes or overwrites one table and returns its path, which the log checks search for. The
    // file closes when the function returns, so the next lookup finds the whole text on disk. The
    // cache is left alone, which the caching test relies on.
    QString writeTable(const QString& bundle, const QString& table, const QByteArray& json)
    {
        const QString folder = resources_.filePath(QStringLiteral("strings/") + bundle);
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = folder + QLatin1Char('/') + table + QStringLiteral(".json");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json);
        return path;
    }

    QTemporaryDir resources_;
    QString savedResources_;
};

TEST_F(LocalizationTest, LooksUpKeysAndFallsBackToTheKey)
{
    // Save has a different text in each of the three tables, so a lookup that reads the wrong
    // table or bundle gives a wrong text instead of passing unnoticed.
    writeTable("main", "Localizable", R"({"Save": "Sichern", "Quote": "\"Ä\" — ✓", "Empty": ""})");
    writeTable("main", "Menus", R"({"Save": "Speichern…"})");
    writeTable("OrvantaCore", "Localizable", R"({"Save": "Core save"})");

    struct Case {
        QString key, table, bundle, expected;
    };
    const QList<Case> cases = {
        {"Save", "", "", "Sichern"},                   // default table and bundle
        {"Save", "Localizable", "main", "Sichern"},    // the same, spelt out
        {"Quote", "", "", "\"Ä\" — ✓"},
        {"Empty", "", "", ""},                         // an empty text is a text
        {"Save", "Menus", "", "Speichern…"},
        {"Save", "", "OrvantaCore", "Core save"},
        {"Missing key", "", "", "Missing key"},
        {"Save", "NoSuchTable", "", "Save"},
        {"Save", "", "NoSuchBundle", "Save"},
        {"Save", "../main/Localizable", "", "Save"},   // names never leave the strings folder
        {"Save", "", "..", "Save"},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.key + " | " + c.table + " | " + c.bundle));
        EXPECT_EQ(localizedString(c.key, c.table, c.bundle), c.expected);
    }
    // A bundle named by its identifier reads the bundle's tables.
    registerBundleIdentifier("com.example.core", "OrvantaCore");
    EXPECT_EQ(localizedString("Save", "", "com.example.core"), QStringLiteral("Core save"));
    // An identifier that was not registered falls back to the key, like an unknown bundle name.
    EXPECT_EQ(localizedString("Save", "", "com.example.other"), QStringLiteral("Save"));
    EXPECT_EQ(localizedStringFromTable("Save", "Menus"), QStringLiteral("Speichern…"));
    EXPECT_EQ(localizedStringFromTable("Other", "Menus"), QStringLiteral("Other"));
    EXPECT_TRUE(localizationTestLogLinesContaining("NoSuchTable").isEmpty()); // missing is not an error
}

TEST_F(LocalizationTest, MalformedTableLogsOnceAndFallsBack)
{
    struct Case {
        QString table;
        QByteArray json;
    };
    // The first text breaks off in the middle of the object and does not parse. The second is
    // valid JSON, but an array at the top level gives no keys to look up.
    const QList<Case> cases = {
        {"Broken", R"({"Save": "Sichern",)"},
        {"NotAnObject", R"(["Save", "Sichern"])"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.table));
        const QString path = writeTable("main", c.table, c.json);
        EXPECT_EQ(localizedString("Save", c.table), QStringLiteral("Save"));
        EXPECT_EQ(localizedString("Save", c.table), QStringLiteral("Save"));
        // The third lookup uses another key, so the single log line below shows that the failure
        // is remembered for the table, not per key.
        EXPECT_EQ(localizedString("Other", c.table), QStringLiteral("Other"));
        const QStringList logged = localizationTestLogLinesContaining(path);
        // Stops here if the count is wrong, because first() needs a non-empty list.
        ASSERT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
        EXPECT_TRUE(logged.first().contains("malformed"));
    }
}

TEST_F(LocalizationTest, EntriesThatAreNotTextsAreIgnoredAndNamed)
{
    const QString path = writeTable("main", "Mixed", R"({"Good": "Gut", "Number": 3, "Nested": {"a": "b"}})");
    EXPECT_EQ(localizedString("Good", "Mixed"), QStringLiteral("Gut"));
    EXPECT_EQ(localizedString("Number", "Mixed"), QStringLiteral("Number"));
    EXPECT_EQ(localizedString("Nested", "Mixed"), QStringLiteral("Nested"));
    const QStringList logged = localizationTestLogLinesContaining(path);
    // Two bad entries give one message naming both, and the good entry beside them still works.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().contains("Number"));
    EXPECT_TRUE(logged.first().contains("Nested"));
}

TEST_F(LocalizationTest, TablesAreCachedUntilResetOrANewResourcesDirectory)
{
    writeTable("main", "Localizable", R"({"Open": "Öffnen"})");
    EXPECT_EQ(localizedString("Open"), QStringLiteral("Öffnen"));

    writeTable("main", "Localizable", R"({"Open": "Ouvrir"})");
    // The file now says Ouvrir, but the cached table still answers.
    EXPECT_EQ(localizedString("Open"), QStringLiteral("Öffnen"));
    resetLocalizationCache();
    EXPECT_EQ(localizedString("Open"), QStringLiteral("Ouvrir"));

    // A missing table is cached too, until the cache is reset.
    EXPECT_EQ(localizedString("Open", "Late"), QStringLiteral("Open"));
    writeTable("main", "Late", R"({"Open": "Spät"})");
    EXPECT_EQ(localizedString("Open", "Late"), QStringLiteral("Open"));
    resetLocalizationCache();
    EXPECT_EQ(localizedString("Open", "Late"), QStringLiteral("Spät"));

    QTemporaryDir other;
    ASSERT_TRUE(QDir().mkpath(other.filePath("strings/main")));
    QFile file(other.filePath("strings/main/Localizable.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"Open": "Apri"})");
    // The file object is still in scope during the lookup below, so it is closed by hand to get
    // its buffered bytes to disk.
    file.close();
    AppPaths::setResourcesDirectoryForTesting(other.path());
    // No reset was called: changing the directory is enough to make the lookup read the new table.
    EXPECT_EQ(localizedString("Open"), QStringLiteral("Apri"));
}

TEST_F(LocalizationTest, ConcurrentLookupsSeeOneConsistentTable)
{
    QByteArray json = "{";
    // Puts a comma before each entry but the first, so i = 0 adds "k0": "v0" and i = 1 adds ,"k1":
    // "v1".
    for (int i = 0; i < 500; ++i)
        json += (i ? "," : "") + QStringLiteral("\"k%1\": \"v%1\"").arg(i).toUtf8();
    json += "}";
    writeTable("main", "Big", json);

    // One slot per thread, sized before the threads start, so no two threads write the same
    // element and no lock is needed.
    std::vector<int> wrong(8, 0);
    std::vector<std::thread> threads;
    // Big has not been looked up yet, so the first lookups of the threads can meet while the table
    // is being loaded.
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 500; ++i) {
                if (localizedString(QStringLiteral("k%1").arg(i), "Big") != QStringLiteral("v%1").arg(i))
                    ++wrong[t];
            }
        });
    }
    // The counts may be read only after the joins.
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < 8; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

} // namespace
