/*
 * Checks the history events database with the shipped events file, a custom events file and
 * damaged input. The fixture starts with the shared database closed, records the order of the
 * "will" and "did" notifications in posts, and restores the resources folder afterwards. A test
 * puts its files in place first, then has the shared database collect them and rebuild, and
 * finally queries by category or date range. The return value of the rebuild tells whether
 * anything was rebuilt, and problemsOfLastRebuild() holds what was skipped. Files must be written
 * before the rebuild that is to read them.
 */
#include "OrvantaCore/Services/HistoryDatabase.h"
#include "OrvantaCore/Model/DateParser.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/NotificationCenter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

// Midnight in UTC, so that comparisons with event dates do not shift with the time zone of the
// machine running the tests.
QDateTime utcDay(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }

class HistoryDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The shared database could still be open from earlier work in the same process. Closing
        // it makes the first sharedHistoryDatabase() call of a test work from the files that test
        // has laid out.
        HistoryDatabase::closeHistoryDatabase();
        // Remembered because a test may point the resources folder at a broken events file.
        // Without the restore in TearDown, later tests in the same process would read that file
        // too.
        savedResources = Platform::AppPaths::resourcesDirectoryForTesting();
        auto& center = Platform::NotificationCenter::defaultCenter();
        // Both observers append to one list, so a test can check the order of the two
        // notifications as well as their number.
        center.addObserver(&owner, HistoryDatabaseWillChangeNotification, QVariant(),
                           [this](const Platform::Notification&) { posts.append(QStringLiteral("will")); });
        center.addObserver(&owner, HistoryDatabaseDidChangeNotification, QVariant(),
                           [this](const Platform::Notification&) { posts.append(QStringLiteral("did")); });
    }
    void TearDown() override
    {
        HistoryDatabase::closeHistoryDatabase();
        Platform::AppPaths::setResourcesDirectoryForTesting(savedResources);
    }
    // Replaces the whole custom file. The ASSERT macros leave only this helper when they fail, so
    // the calling test runs on, already marked as failed. QFile closes when it goes out of scope,
    // which puts the bytes on disk before the caller rebuilds.
    static void writeCustomFile(const QByteArray& bytes)
    {
        const QString path = HistoryDatabase::customEventsFilePath();
        // Opening a file for writing does not create its parent folder, so the folder has to exist
        // first.
        ASSERT_FALSE(Platform::AppPaths::ensureDirectory(QFileInfo(path).absolutePath()).isEmpty());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // Keeps the order and any duplicates of the events, so a comparison with an exact list also
    // catches an event that was loaded twice.
    static QStringList titles(const QList<HistoryEventRef>& events)
    {
        QStringList result;
        for (const HistoryEventRef& e : events) result.append(e->title());
        return result;
    }

    QObject owner;
    QStringList posts;
    QString savedResources;
};

TEST_F(HistoryDatabaseTest, ShippedEventsLoadWithCategoriesAndDates)
{
    // Initializing alone must run the first rebuild: the test never calls
    // collectFilesAndRebuildDatabase(), yet expects one "will" followed by one "did".
    HistoryDatabase::initializeHistoryDatabase();
    HistoryDatabase* db = HistoryDatabase::sharedHistoryDatabase();
    EXPECT_TRUE(db->problemsOfLastRebuild().isEmpty()) << db->problemsOfLastRebuild().join(QLatin1Char('\n')).toStdString();
    // A lower bound, so events can be added to the shipped file without touching this test.
    EXPECT_GE(db->allEvents().size(), 100);
    EXPECT_EQ(posts, (QStringList{QStringLiteral("will"), QStringLiteral("did")}));
    EXPECT_FALSE(db->categoryNamed(HistoryDatabaseCustomCategoryName)) << "no custom category without custom events";

    // Callers fetch the categories from the database's own context.
    Platform::FetchRequest request(QStringLiteral("HistoryCategory"));
    const auto fetched = db->managedObjectContext()->executeFetchRequest(request);
    ASSERT_EQ(fetched.size(), db->categories().size());
    const HistoryCategoryRef war = db->categoryNamed(QStringLiteral("war"));
    ASSERT_TRUE(war);
    EXPECT_EQ(war->valueForKey(QStringLiteral("localizedName")).toString(), QStringLiteral("Wars and Conflicts"));
    EXPECT_FALSE(war->icon().isEmpty());

    // Stays null when no title matches. The ASSERT_TRUE after the loop then ends the test before
    // the null reference is used.
    HistoryEventRef ww1;
    for (const HistoryEventRef& e : war->events())
        if (e->title() == QLatin1String("World War I")) ww1 = e;
    ASSERT_TRUE(ww1);
    EXPECT_EQ(ww1->startDate(), utcDay(1914, 7, 28));
    EXPECT_EQ(ww1->endDate(), utcDay(1918, 11, 11));
    EXPECT_EQ(ww1->valueForKey(QStringLiteral("dateForSorting")).toDateTime(), utcDay(1914, 7, 28));
    EXPECT_EQ(ww1->wikiLink(), QUrl(QStringLiteral("https://en.wikipedia.org/wiki/World_War_I")));
    // Compares addresses: the event must lead back to the very category object it was found
    // through, not to an equal copy.
    EXPECT_EQ(ww1->historyCategory().get(), war.get());
    // Ages count completed years. From 29 July 1890 to 28 July 1914 one day is missing, which
    // gives 23; from 28 July 1890 it is exactly 24. A date after the start gives a negative age
    // cut towards zero: 1 January 1920 is five years and five months later, so -5 and not -6.
    EXPECT_EQ(ww1->ageAtStartSinceDate(utcDay(1890, 7, 29)), 23);
    EXPECT_EQ(ww1->ageAtStartSinceDate(utcDay(1890, 7, 28)), 24);
    EXPECT_EQ(ww1->ageAtStartSinceDate(utcDay(1920, 1, 1)), -5);
    EXPECT_EQ(ww1->ageSinceDateAsString(utcDay(1890, 7, 28)), DateParser::stringFromAge(24.0f));
}

TEST_F(HistoryDatabaseTest, YearOnlyEventsCoverTheirWholeSpan)
{
    HistoryDatabase* db = HistoryDatabase::sharedHistoryDatabase();
    // False means that the rebuild is not forced. It still runs here because nothing has been
    // collected yet.
    db->collectFilesAndRebuildDatabase(false);
    // The Black Death, 1347 to 1351, overlaps a query for December 1351.
    const QStringList found = titles(db->eventsBetweenDate(utcDay(1351, 12, 1), utcDay(1351, 12, 31), nullptr));
    EXPECT_TRUE(found.contains(QStringLiteral("Black Death"))) << found.join(QLatin1String(", ")).toStdString();
    // The same days with a category filter: the Black Death must drop out, since it is not filed
    // under "culture".
    EXPECT_EQ(db->eventsBetweenDate(utcDay(1351, 12, 1), utcDay(1351, 12, 31), QStringList{QStringLiteral("culture")}).size(), 0);
}

TEST_F(HistoryDatabaseTest, QueriesByDateRangeAndCategory)
{
    HistoryDatabase* db = HistoryDatabase::sharedHistoryDatabase();
    db->collectFilesAndRebuildDatabase(false);
    const QDateTime from = utcDay(1944, 1, 1), to = utcDay(1944, 12, 31);

    // A null filter means every category, unlike the empty list further down.
    const QList<HistoryEventRef> all = db->eventsBetweenDate(from, to, nullptr);
    const QStringList allTitles = titles(all);
    EXPECT_TRUE(allTitles.contains(QStringLiteral("D-Day")));
    EXPECT_TRUE(allTitles.contains(QStringLiteral("World War II"))) << "ranges overlapping the query count";
    // That battle ended in February 1943, before the range begins, so it must not appear, while
    // the war around it overlaps the whole year.
    EXPECT_FALSE(allTitles.contains(QStringLiteral("Battle of Stalingrad")));
    // Results come sorted by start date. Equal neighbours are allowed, because several events can
    // begin on the same day.
    for (qsizetype i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1]->startDate(), all[i]->startDate());

    // An empty list of names selects no category at all, so the result is empty rather than
    // unfiltered.
    EXPECT_TRUE(db->eventsBetweenDate(from, to, QStringList{}).isEmpty());
    const QStringList science = titles(db->eventsBetweenDate(from, to, QStringList{QStringLiteral("science")}));
    EXPECT_FALSE(science.contains(QStringLiteral("D-Day")));
    // The filter can also be given as category objects, passed by pointer. It must find the same
    // event as the name would.
    const QList<HistoryCategoryRef> war{db->categoryNamed(QStringLiteral("war"))};
    EXPECT_TRUE(titles(db->eventsBetweenDate(from, to, &war)).contains(QStringLiteral("D-Day")));
    // An invalid start date yields nothing; it is not read as an open beginning.
    EXPECT_TRUE(db->eventsBetweenDate(QDateTime(), to, nullptr).isEmpty());
}

TEST_F(HistoryDatabaseTest, CustomFileAddsEventsAndSkipsMalformedLines)
{
    // A line holds five fields split by tabs: start, end, title, a category word and a link. Empty
    // fields count, so a line without a link still ends in a tab. The first and last lines are
    // good; the five between them each break one rule: too few fields, too many, no date, an
    // unreadable date, and an end before the start.
    writeCustomFile(QByteArrayLiteral("1914\t1918\tGreat-grandfather at the front\t_HDB_Custom\thttps://example.org/front\n"
                                      "1920\t\tFour fields only\t_HDB_Custom\n"
                                      "1921\t\tSix fields\t_HDB_Custom\tlink\textra\n"
                                      "\t\tNo dates\t_HDB_Custom\t\n"
                                      "not a date\t\tUnreadable\t_HDB_Custom\t\n"
                                      "1950\t1940\tBackwards\t_HDB_Custom\t\n"
                                      "12 Mar 1938\t\tAnschluss day\tignored word\tAnschluss\n"));
    HistoryDatabase* db = HistoryDatabase::sharedHistoryDatabase();
    ASSERT_TRUE(db->collectFilesAndRebuildDatabase(false));

    const HistoryCategoryRef custom = db->categoryNamed(HistoryDatabaseCustomCategoryName);
    ASSERT_TRUE(custom);
    const QList<HistoryEventRef> events = custom->events();
    // Sorted before comparing, so the test does not depend on the order in which a category
    // returns its events.
    QStringList names = titles(events);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Anschluss day"), QStringLiteral("Great-grandfather at the front")}));
    for (const HistoryEventRef& e : events) {
        if (e->title().startsWith(QLatin1String("Great"))) {
            // A year alone opens on its first day as a start and closes on its last day as an end:
            // 1914 becomes 1 January 1914 and 1918 becomes 31 December 1918.
            EXPECT_EQ(e->startDate(), utcDay(1914, 1, 1));
            EXPECT_EQ(e->endDate(), utcDay(1918, 12, 31));
            EXPECT_EQ(e->dateString(), QStringLiteral("1914 – 1918"));
            EXPECT_EQ(e->wikiLink(), QUrl(QStringLiteral("https://example.org/front")));
        } else {
            // This line carries another word in its fourth field and still landed in the custom
            // category, so that word does not choose the category.
            EXPECT_EQ(e->startDate(), utcDay(1938, 3, 12));
            EXPECT_EQ(e->dateString(), QStringLiteral("12 Mar 1938")) << "custom dates show as typed";
        }
    }
    // One problem for each of the five malformed lines; the two good lines add none.
    EXPECT_EQ(db->problemsOfLastRebuild().size(), 5) << db->problemsOfLastRebuild().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(Testing::logContains(QStringLiteral("line 2: 4 fields instead of 5")));
    EXPECT_GE(db->allEvents().size(), 102) << "the shipped events stay";
}

TEST_F(HistoryDatabaseTest, RebuildsOnlyWhenFilesChangeUnlessForced)
{
    HistoryDatabase* db = HistoryDatabase::sharedHistoryDatabase();
    ASSERT_TRUE(db->collectFilesAndRebuildDatabase(false));
    // Drops the two posts of the first rebuild, so that only later ones are counted.
    posts.clear();
    EXPECT_FALSE(db->collectFilesAndRebuildDatabase(false));
    EXPECT_TRUE(posts.isEmpty());

    // A reopened database finds its store up to date.
    const qsizetype count = db->allEvents().size();
    // Closing discards the state in memory, so the answer "nothing changed" must come from what
    // the store itself recorded.
    HistoryDatabase::closeHistoryDatabase();
    db = HistoryDatabase::sharedHistoryDatabase();
    EXPECT_FALSE(db->collectFilesAndRebuildDatabase(false));
    EXPECT_EQ(db->allEvents().size(), count);

    writeCustomFile(QByteArrayLiteral("1900\t\tNew century\t_HDB_Custom\t\n"));
    EXPECT_TRUE(db->collectFilesAndRebuildDatabase(false));
    // The two posts belong to the new custom file alone. The unforced call that found nothing to
    // do and the reopening in between have posted nothing.
    EXPECT_EQ(posts, (QStringList{QStringLiteral("will"), QStringLiteral("did")}));
    EXPECT_EQ(db->allEvents().size(), count + 1);

    posts.clear();
    // Forced with unchanged files: the rebuild runs and posts again, yet the count stays at one
    // more than the shipped events.
    EXPECT_TRUE(db->collectFilesAndRebuildDatabase(true));
    EXPECT_EQ(posts.size(), 2);
    EXPECT_EQ(db->allEvents().size(), count + 1) << "a rebuild replaces, never duplicates";
}

TEST_F(HistoryDatabaseTest, DamagedShippedFileKeepsCustomEventsAndDamagedStoreIsRemade)
{
    const QString resources = QDir(Testing::testRoot()).filePath(QStringLiteral("resources"));
    ASSERT_TRUE(QDir().mkpath(resources + QStringLiteral("/history")));
    QFile broken(resources + QStringLiteral("/history/HistoryEvents.json"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("{ not json");
    broken.close();
    // Has to happen before the shared database is first asked for and rebuilt, otherwise the
    // intact shipped events would be loaded.
    Platform::AppPaths::setResourcesDirectoryForTesting(resources);
    writeCustomFile(QByteArrayLiteral("1900\t\tNew century\t_HDB_Custom\t\n"));

    // A store file that is not a store is only a cache: it is made again.
    const QString store = QDir(Platform::AppPaths::ensureDirectory(Platform::AppPaths::cacheDirectory()))
                              .filePath(QStringLiteral("HistoryEvents.sqlite"));
    QFile garbage(store);
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    // An SQLite file starts with a fixed header text, which these bytes do not contain, so the
    // file cannot be opened as a store.
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();

    HistoryDatabase* db = HistoryDatabase::sharedHistoryDatabase();
    ASSERT_TRUE(db->collectFilesAndRebuildDatabase(false));
    // An exact match: the broken shipped file adds nothing, while the custom event is still
    // loaded.
    EXPECT_EQ(titles(db->allEvents()), QStringList{QStringLiteral("New century")});
    // Calling first() on an empty list is not allowed, so an empty problem list has to end the
    // test here.
    ASSERT_FALSE(db->problemsOfLastRebuild().isEmpty());
    EXPECT_TRUE(db->problemsOfLastRebuild().first().contains(QStringLiteral("not a history events file")));
}

} // namespace
