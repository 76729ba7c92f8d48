#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Cloud/CloudFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QObject>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace DatabasesManagerTestSupport {

using Platform::CloudFolder;
using Platform::Error;

// The store holds the marker and is no real database, which is enough for operations that treat a
// package as files. Info.json is written just when a date is given; without it a package has no
// recorded date. Calling this again for the same path overwrites the files in place.
QString makeTree(const QString& path, const QByteArray& marker = "tree", const QString& modified = QString())
{
    QDir().mkpath(path + QStringLiteral("/Media"));
    QFile store(path + QStringLiteral("/Tree.sqlite"));
    if (store.open(QIODevice::WriteOnly)) store.write(marker);
    if (!modified.isEmpty()) {
        QFile info(path + QStringLiteral("/Info.json"));
        if (info.open(QIODevice::WriteOnly))
            info.write(QJsonDocument(QJsonObject{{QStringLiteral("modificationDate"), modified}}).toJson());
    }
    return path;
}

QByteArray storeOf(const QString& package)
{
    QFile store(package + QStringLiteral("/Tree.sqlite"));
    // A missing store gives an empty array, so comparing with a marker fails instead of stopping
    // the test.
    return store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray();
}

QStringList entriesOf(const QString& folder)
{
    // Hidden and System make lock files, links and pipes visible; sorting by name lets two
    // listings be compared directly.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Counts the two notifications of the manager.
class NotificationCounter {
public:
    // Counting starts at construction. Tests create the counter after their setup, so
    // notifications from switching on the cloud, for example, are not included. Both callbacks are
    // registered under owner_ and write through this.
    NotificationCounter()
    {
        auto& center = Platform::NotificationCenter::defaultCenter();
        center.addObserver(&owner_, AvailableDatabasesChangedNotification, QVariant(),
                           [this](const Platform::Notification&) { ++databasesChanged; });
        center.addObserver(&owner_, DatabasesManager_iCloudAvailabilityChangedNotificationName, QVariant(),
                           [this](const Platform::Notification&) { ++availabilityChanged; });
    }
    int databasesChanged = 0;
    int availabilityChanged = 0;

private:
    QObject owner_;
};

class DatabasesManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = DatabasesManager::sharedDatabasesManager();
        // Set before any test deletes something, because the deletion tests expect the package to
        // be gone from disk without involving the desktop's trash.
        manager->setMovesDeletedDatabasesToTrash(false);
        manager->startup();
        // Read after startup(), when the folder exists and is settled.
        local = manager->localDatabasesURL();
    }
    void enableCloud()
    {
        cloudRoot = Testing::testRoot() + QStringLiteral("/cloud");
        QDir().mkpath(cloudRoot);
        // The path is set before the switch is turned on; a root path alone does not make the
        // cloud available.
        CloudFolder::sharedCloudFolder().setRootPath(cloudRoot);
        CloudFolder::sharedCloudFolder().setEnabled(true);
        // Has to be read after enabling, because the manager gives an empty path while the cloud
        // folder is off.
        cloudDatabases = manager->urlToDatabasesFolderInUbiquityContainer();
    }
    DatabasesManager* manager = nullptr;
    QString local, cloudRoot, cloudDatabases;
};


TEST_F(DatabasesManagerTest, FoldersAndTemporaryFolder)
{
    EXPECT_EQ(local, Platform::AppPaths::dataDirectory() + QStringLiteral("/Databases"));
    EXPECT_TRUE(QFileInfo(local).isDir());
    EXPECT_EQ(manager->orvanta6DatabasesURL(), Platform::AppPaths::dataDirectory() + QStringLiteral("/Databases 6"));
    EXPECT_FALSE(manager->iCloudAvailable());
    // An empty path, not a default location, tells callers that there is no cloud folder.
    EXPECT_TRUE(manager->urlToDatabasesFolderInUbiquityContainer().isEmpty());
    EXPECT_FALSE(DatabasesManager::isRunningInSandbox());

    const QString temp = manager->pathToOrvantaTempFolder();
    ASSERT_FALSE(temp.isEmpty());
    QFile file(temp + QStringLiteral("/Temp42.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QDir().mkpath(temp + QStringLiteral("/sub/deeper"));
    const QString keep = makeTree(Testing::testRoot() + QStringLiteral("/Keep.qvzpkg"));
    // The link leads to a package outside the temporary folder. Cleaning must remove the link
    // itself and not follow it, or it would delete someone's tree.
    QFile::link(keep, temp + QStringLiteral("/link"));
    manager->cleanupOrvantaTempFolder();
    // The folder itself stays, so a path handed out earlier is still usable after the cleanup.
    EXPECT_TRUE(QFileInfo(temp).isDir());
    EXPECT_TRUE(entriesOf(temp).isEmpty());
    EXPECT_EQ(storeOf(keep), "tree") << "a link's target is not removed";
}

TEST_F(DatabasesManagerTest, BadNamesAreRefusedAndChangeNothing)
{
    const QString miller = makeTree(local + QStringLiteral("/Miller.qvzpkg"));
    makeTree(local + QStringLiteral("/Taken.qvzpkg"));
    const QStringList before = entriesOf(local);
    // "../Escaped" would land one level above the databases folder, so the parent is compared too.
    const QStringList parentBefore = entriesOf(Platform::AppPaths::dataDirectory());
    NotificationCounter counter;

    // Covers path separators of both kinds, the parent folder, a leading dot, control characters,
    // empty and blank names, and a name that another package already has.
    const QString names[] = {QStringLiteral("a/b"), QStringLiteral("../Escaped"), QStringLiteral(".."),
                             QStringLiteral("a\\b"), QStringLiteral(".hidden"), QStringLiteral("bell\x07"),
                             QStringLiteral("tab\there"), QStringLiteral("new\nline"), QString(),
                             QStringLiteral("   "), QStringLiteral("Taken")};
    for (const QString& name : names) {
        Error error;
        EXPECT_FALSE(manager->renameDatabaseAtURL(miller, name, &error)) << qPrintable(name);
        EXPECT_FALSE(error.isNull()) << qPrintable(name);
        // "Taken" is a well-formed name and is refused just because it exists, so it may have a
        // path; the malformed names must give none.
        EXPECT_TRUE(manager->urlForLocalDatabaseName(name).isEmpty() || name == QStringLiteral("Taken"));
    }
    EXPECT_EQ(entriesOf(local), before);
    EXPECT_EQ(entriesOf(Platform::AppPaths::dataDirectory()), parentBefore);
    EXPECT_EQ(storeOf(miller), "tree");
    EXPECT_EQ(counter.databasesChanged, 0);
}

TEST_F(DatabasesManagerTest, OnlyPackagesInsideOurFoldersAreRenamedOrDeleted)
{
    const QString base = Testing::testRoot();
    // This folder's path starts with the same characters as the databases folder, so a plain
    // comparison of prefixes would take it for inside.
    const QString evil = makeTree(local + QStringLiteral("-evil/Victim.qvzpkg"));
    const QString outside = makeTree(base + QStringLiteral("/Outside.qvzpkg"));
    // The link lies inside the folder, but the package it leads to does not; neither the link nor
    // its target may be changed.
    QFile::link(outside, local + QStringLiteral("/Link.qvzpkg"));
    const QString old = makeTree(manager->orvanta6DatabasesURL() + QStringLiteral("/Old.qvzpkg"));
    NotificationCounter counter;

    // The list also holds a path that leaves through "..", a package in the older databases
    // folder, which may be read but not changed, and the databases folder itself.
    for (const QString& path : {evil, outside, local + QStringLiteral("/Link.qvzpkg"),
                                local + QStringLiteral("/../Outside.qvzpkg"), old, local}) {
        Error error;
        EXPECT_FALSE(manager->deleteDatabaseAtURL(path, &error)) << qPrintable(path);
        EXPECT_FALSE(error.isNull());
        // Called without an error object: the argument is optional and the refusal shows in the
        // result.
        EXPECT_FALSE(manager->renameDatabaseAtURL(path, QStringLiteral("Renamed"))) << qPrintable(path);
    }
    EXPECT_EQ(storeOf(evil), "tree");
    EXPECT_EQ(storeOf(outside), "tree");
    EXPECT_EQ(storeOf(old), "tree");
    EXPECT_TRUE(QFileInfo(local + QStringLiteral("/Link.qvzpkg")).isSymLink());
    EXPECT_EQ(counter.databasesChanged, 0);

    // A path that reaches the folder through a link is inside it.
    const QString inside = makeTree(local + QStringLiteral("/Inside.qvzpkg"));
    QFile::link(local, base + QStringLiteral("/Alias"));
    EXPECT_TRUE(manager->renameDatabaseAtURL(base + QStringLiteral("/Alias/Inside.qvzpkg"), QStringLiteral("Renamed")));
    // The rename went through the alias but has to act on the real folder, where the old name is
    // gone and the new one appears.
    EXPECT_FALSE(QFileInfo::exists(inside));
    EXPECT_EQ(storeOf(local + QStringLiteral("/Renamed.qvzpkg")), "tree");
}

TEST_F(DatabasesManagerTest, CopyMoveRenameDeleteRoundTrip)
{
    NotificationCounter counter;
    const QString outside = makeTree(Testing::testRoot() + QStringLiteral("/Desktop/Miller.qvzpkg"), "miller");

    const QString copy = manager->copyDatabaseAtURLtoContainer(outside);
    EXPECT_EQ(copy, local + QStringLiteral("/Miller.qvzpkg"));
    EXPECT_EQ(storeOf(copy), "miller");
    EXPECT_EQ(storeOf(outside), "miller") << "a copy leaves the original";
    // The location is also accepted as a file URL. The name is taken by the first copy, so this
    // one becomes "Miller 2".
    const QString second = manager->copyDatabaseAtURLtoContainer(QStringLiteral("file://") + outside);
    EXPECT_EQ(second, local + QStringLiteral("/Miller 2.qvzpkg"));
    EXPECT_EQ(counter.databasesChanged, 2);

    const QString moved = manager->moveDatabaseAtURLtoContainer(outside);
    // Numbers go on from what is there: with "Miller" and "Miller 2" taken, the next free name is
    // "Miller 3".
    EXPECT_EQ(moved, local + QStringLiteral("/Miller 3.qvzpkg"));
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(manager->localDatabaseNames(), (QStringList{QStringLiteral("Miller"), QStringLiteral("Miller 2"), QStringLiteral("Miller 3")}));

    EXPECT_TRUE(manager->renameDatabaseAtURL(second, QStringLiteral("Jones")));
    EXPECT_EQ(storeOf(local + QStringLiteral("/Jones.qvzpkg")), "miller");
    EXPECT_TRUE(manager->deleteDatabaseAtURL(moved));
    EXPECT_FALSE(QFileInfo::exists(moved));
    EXPECT_EQ(manager->localDatabaseNames(), (QStringList{QStringLiteral("Jones"), QStringLiteral("Miller")}));
    // One notification for each successful change: two copies, one move, one rename and one delete
    // make 5.
    EXPECT_EQ(counter.databasesChanged, 5);

    // Failures are reported and change nothing.
    const QString notAPackage = Testing::testRoot() + QStringLiteral("/Desktop/Photos");
    QDir().mkpath(notAPackage);
    const QString noStore = Testing::testRoot() + QStringLiteral("/Desktop/Empty.qvzpkg");
    QDir().mkpath(noStore);
    // Three ways not to be a package: a folder without the suffix, a package without Tree.sqlite,
    // and a path where nothing exists.
    for (const QString& bad : {notAPackage, noStore, Testing::testRoot() + QStringLiteral("/Desktop/Missing.qvzpkg")}) {
        Error error;
        // An empty path means failure here, since a successful move returns the new location.
        EXPECT_TRUE(manager->moveDatabaseAtURLtoContainer(bad, &error).isNull()) << qPrintable(bad);
        EXPECT_FALSE(error.isNull());
    }
    EXPECT_TRUE(QFileInfo(notAPackage).isDir());
    EXPECT_TRUE(QFileInfo(noStore).isDir());
    Error error;
    EXPECT_FALSE(manager->deleteDatabaseAtURL(moved, &error)) << "already gone";
    // Still 5: failed moves and the failed delete are not announced, so listeners do not reload
    // for nothing.
    EXPECT_EQ(counter.databasesChanged, 5);
}

TEST_F(DatabasesManagerTest, OpenTreeIsNeitherRenamedNorDeletedNorMoved)
{
    const QString miller = makeTree(local + QStringLiteral("/Miller.qvzpkg"));
    // An open tree is recognised by a lock file inside its package. The test takes that lock
    // itself to play the part of an open document; tryLock(0) does not wait.
    QLockFile lock(miller + QStringLiteral("/.orvanta-lock"));
    ASSERT_TRUE(lock.tryLock(0));
    Error error;
    EXPECT_FALSE(manager->renameDatabaseAtURL(miller, QStringLiteral("Jones"), &error));
    // The code separates "in use" from other failures, so a caller can give a fitting message.
    EXPECT_EQ(error.code(), Platform::FileLockingError);
    EXPECT_FALSE(manager->deleteDatabaseAtURL(miller, &error));
    EXPECT_TRUE(QFileInfo(miller).isDir());
    lock.unlock();
    // The same rename succeeds once the lock is released, which shows that nothing but the lock
    // prevented it.
    EXPECT_TRUE(manager->renameDatabaseAtURL(miller, QStringLiteral("Jones")));
}

TEST_F(DatabasesManagerTest, InfosStayTheSameObjectsAcrossRefreshes)
{
    const QString miller = makeTree(local + QStringLiteral("/Miller.qvzpkg"), "m", QStringLiteral("2024-01-02T03:04:05Z"));
    const QString jones = makeTree(local + QStringLiteral("/Jones.qvzpkg"), "j", QStringLiteral("2023-01-01T00:00:00Z"));
    const QString old = makeTree(manager->orvanta6DatabasesURL() + QStringLiteral("/Old.qvzpkg"));
    // Four packages exist, but three infos are expected: the older "Miller" has a namesake in the
    // current folder and is left out, while "Old" has none and is listed.
    makeTree(manager->orvanta6DatabasesURL() + QStringLiteral("/Miller.qvzpkg")); // already brought over

    const auto first = manager->allDatabaseInfosIncludingPartialiCloudDatabases();
    ASSERT_EQ(first.size(), 3);
    const auto second = manager->allDatabaseInfosIncludingPartialiCloudDatabases();
    ASSERT_EQ(second.size(), 3);
    // Compares addresses, not contents: code that observes or holds an info relies on getting the
    // same object after a refresh, in the same order.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i].get(), second[i].get());
    EXPECT_EQ(manager->databaseInfoForDatabaseURL(miller).get(), manager->databaseInfoForDatabaseURL(miller).get());

    DatabasesManagerDatabaseInfoRef millerInfo = manager->databaseInfoForDatabaseURL(miller);
    EXPECT_TRUE(millerInfo->isInValidContainer());
    EXPECT_FALSE(millerInfo->isInOrvanta6Container());
    EXPECT_TRUE(millerInfo->isDownloaded());
    EXPECT_FALSE(millerInfo->isICloudDatabase());
    // The date comes from Info.json, written by makeTree(), and not from the file's own time on
    // disk.
    EXPECT_EQ(millerInfo->modificationDate(), QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC));
    DatabasesManagerDatabaseInfoRef oldInfo = manager->databaseInfoForDatabaseURL(old);
    EXPECT_FALSE(oldInfo->isInValidContainer());
    EXPECT_TRUE(oldInfo->isInOrvanta6Container());

    // A new save date reaches the same object, observably.
    QObject owner;
    int dateChanges = 0;
    millerInfo->addObserver(&owner, QStringLiteral("modificationDate"), 0,
                            [&](Platform::KeyValueCoding*, const QString&, const Platform::KeyValueChange&) { ++dateChanges; });
    // Rewrites Info.json with a later date. Nothing is announced by the write itself; the refresh
    // on the next line reads the date and changes the existing info.
    makeTree(miller, "m", QStringLiteral("2024-02-01T00:00:00Z"));
    manager->allDatabaseInfosIncludingPartialiCloudDatabases();
    EXPECT_EQ(dateChanges, 1);
    EXPECT_EQ(millerInfo->valueForKey(QStringLiteral("modificationDate")).toDateTime(),
              QDateTime(QDate(2024, 2, 1), QTime(0, 0), Qt::UTC));
    manager->allDatabaseInfosIncludingPartialiCloudDatabases();
    EXPECT_EQ(dateChanges, 1) << "no notice without a change";

    // Renaming one database leaves the other's info in place; the renamed one is a new database.
    DatabasesManagerDatabaseInfoRef jonesInfo = manager->databaseInfoForDatabaseURL(jones);
    ASSERT_TRUE(manager->renameDatabaseAtURL(miller, QStringLiteral("Smith")));
    const auto after = manager->allDatabaseInfosIncludingPartialiCloudDatabases();
    bool sawJones = false;
    for (const auto& info : after) {
        // Jones has to be found under its old path and be the identical object, so sawJones is
        // false if it is missing or was made anew.
        if (info->databaseURL() == jones) sawJones = info.get() == jonesInfo.get();
        EXPECT_NE(info->databaseURL(), miller);
    }
    EXPECT_TRUE(sawJones);
    // After a rename nothing may answer to the old path, so no info is returned for it.
    EXPECT_EQ(manager->databaseInfoForDatabaseURL(miller), nullptr);
}

TEST_F(DatabasesManagerTest, CustomFolderWithAndWithoutMigration)
{
    const QString miller = makeTree(local + QStringLiteral("/Miller.qvzpkg"), "m");
    makeTree(local + QStringLiteral("/Jones.qvzpkg"), "j");
    NotificationCounter counter;

    const QString first = Testing::testRoot() + QStringLiteral("/Chosen");
    // The chosen folder was not created beforehand. With false as second argument just the
    // location changes and no package is moved.
    ASSERT_TRUE(manager->setCustomLocalDatabaseURL(first, false));
    EXPECT_EQ(manager->localDatabasesURL(), first);
    // The choice is kept in the user defaults, so it can be found again later.
    EXPECT_EQ(Platform::UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("CustomLocalDatabasePath")), first);
    EXPECT_TRUE(manager->localDatabaseNames().isEmpty());
    EXPECT_EQ(storeOf(miller), "m") << "without migration the databases stay";
    EXPECT_EQ(counter.databasesChanged, 1);

    // Back to the default folder, then with migration; a name taken there gets a number.
    manager->resetCustomLocalDatabaseURLToContainer();
    EXPECT_EQ(manager->localDatabasesURL(), local);
    const QString second = Testing::testRoot() + QStringLiteral("/Second");
    // Occupies the name "Jones" in the new folder with different content, so the migration meets a
    // collision and the markers show which package is which.
    makeTree(second + QStringLiteral("/Jones.qvzpkg"), "other jones");
    ASSERT_TRUE(manager->setCustomLocalDatabaseURL(second, true));
    EXPECT_EQ(manager->localDatabasesURL(), second);
    EXPECT_TRUE(entriesOf(local).isEmpty());
    EXPECT_EQ(manager->localDatabaseNames(), (QStringList{QStringLiteral("Jones"), QStringLiteral("Jones 2"), QStringLiteral("Miller")}));
    EXPECT_EQ(storeOf(second + QStringLiteral("/Jones.qvzpkg")), "other jones");
    // The package already there keeps its name and the one brought in gets the number, so nothing
    // is overwritten.
    EXPECT_EQ(storeOf(second + QStringLiteral("/Jones 2.qvzpkg")), "j");
    // The reset and the second change add one each to the first notification, although two
    // packages were moved; a migration is announced once as a whole.
    EXPECT_EQ(counter.databasesChanged, 3);

    // Refused are a relative path, an empty one, and a folder inside a package, where databases
    // would become part of another tree.
    for (const QString& bad : {QStringLiteral("relative/path"), QString(), second + QStringLiteral("/Miller.qvzpkg/inner")}) {
        Error error;
        EXPECT_FALSE(manager->setCustomLocalDatabaseURL(bad, true, &error)) << qPrintable(bad);
        EXPECT_FALSE(error.isNull());
    }
    // A refused folder leaves the previous choice in force.
    EXPECT_EQ(manager->localDatabasesURL(), second);
    EXPECT_EQ(counter.databasesChanged, 3);
}

TEST_F(DatabasesManagerTest, CloudAvailabilityIsAnnounced)
{
    NotificationCounter counter;
    cloudRoot = Testing::testRoot() + QStringLiteral("/cloud");
    QDir().mkpath(cloudRoot);
    CloudFolder::sharedCloudFolder().setRootPath(cloudRoot);
    EXPECT_EQ(counter.availabilityChanged, 0) << "a folder alone does not switch it on";
    CloudFolder::sharedCloudFolder().setEnabled(true);
    EXPECT_EQ(counter.availabilityChanged, 1);
    EXPECT_TRUE(manager->iCloudAvailable());
    EXPECT_EQ(manager->urlToDatabasesFolderInUbiquityContainer(), cloudRoot + QStringLiteral("/Databases"));

    // A setting written elsewhere is noticed on the next activation, once.
    Platform::UserDefaults::standardUserDefaults()->setBool(false, Platform::CloudFolderEnabledKey);
    manager->checkIfICloudAccountChanged();
    // The second check finds the state it already knows and stays silent, so the count goes from 1
    // to 2 and not to 3.
    manager->checkIfICloudAccountChanged();
    EXPECT_EQ(counter.availabilityChanged, 2);
    EXPECT_FALSE(manager->iCloudAvailable());
    // Availability changes also change which databases can be listed. Just a lower bound is
    // tested, as the exact number of announcements does not matter here.
    EXPECT_GE(counter.databasesChanged, 2);
}

TEST_F(DatabasesManagerTest, CloudDatabasesInEveryState)
{
    // Comes before the counter, so the notifications caused by enabling the cloud are not counted
    // below.
    enableCloud();
    NotificationCounter counter;
    const QString miller = makeTree(local + QStringLiteral("/Miller.qvzpkg"), "m");

    // The cloud moves return an error, so a null result means success, unlike rename and delete,
    // which return true.
    ASSERT_TRUE(manager->moveDatabaseAtURLToiCloud(miller).isNull());
    const QString inCloud = cloudDatabases + QStringLiteral("/Miller.qvzpkg");
    EXPECT_EQ(storeOf(inCloud), "m");
    EXPECT_TRUE(manager->isDatabaseAtURLInICloud(inCloud));
    // The old local path is not in the cloud, even though that package was just moved there.
    EXPECT_FALSE(manager->isDatabaseAtURLInICloud(miller));
    EXPECT_EQ(manager->urlForiCloudDatabaseName(QStringLiteral("Miller")), inCloud);
    EXPECT_TRUE(manager->urlForiCloudDatabaseName(QStringLiteral("Nobody")).isNull());
    EXPECT_EQ(counter.databasesChanged, 1);

    DatabasesManagerDatabaseInfoRef info = manager->databaseInfoForDatabaseURL(inCloud);
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->isICloudDatabase());
    EXPECT_TRUE(info->isInValidContainer());
    EXPECT_TRUE(info->isDownloaded());
    EXPECT_TRUE(info->isUploaded());

    // Uploading: the same info object follows, and the change is announced.
    CloudFolder& cloud = CloudFolder::sharedCloudFolder();
    ASSERT_TRUE(cloud.setUploading(inCloud, 42.7));
    EXPECT_EQ(counter.databasesChanged, 2);
    // Looking the database up again must give the object held since before the upload began, now
    // with its new state.
    EXPECT_EQ(manager->databaseInfoForDatabaseURL(inCloud).get(), info.get());
    EXPECT_TRUE(info->isUploading());
    EXPECT_FALSE(info->isUploaded());
    EXPECT_DOUBLE_EQ(info->percentageUploaded(), 42.7);

    // Not downloaded and downloading.
    ASSERT_TRUE(cloud.setPlaceholder(QStringLiteral("Away"), 2048, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC)));
    const QString away = cloudDatabases + QStringLiteral("/Away.qvzpkg");
    // A placeholder announces a database that has no files here yet. It is listed as waiting and
    // kept out of the main list.
    auto waiting = manager->notDownloadedButAvailableDatabaseInfos();
    ASSERT_EQ(waiting.size(), 1);
    EXPECT_EQ(waiting[0]->databaseURL(), away);
    EXPECT_FALSE(waiting[0]->isDownloaded());
    EXPECT_EQ(waiting[0]->percentageDownloaded(), 0);
    // Just Miller is counted, which now lies in the cloud folder; Away is still a bare
    // placeholder.
    EXPECT_EQ(manager->allDatabaseInfosIncludingPartialiCloudDatabases().size(), 1);

    QDir().mkpath(away); // part of it arrives
    ASSERT_TRUE(cloud.setDownloading(away, 60));
    // As soon as its folder exists, Away moves from the waiting list to the main list, although 60
    // percent is not a complete download.
    EXPECT_TRUE(manager->notDownloadedButAvailableDatabaseInfos().isEmpty());
    const auto all = manager->allDatabaseInfosIncludingPartialiCloudDatabases();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].get(), waiting[0].get()) << "the same database keeps its info object";
    EXPECT_FALSE(all[0]->isDownloaded());
    EXPECT_EQ(all[0]->percentageDownloaded(), 60);

    // Moving a partial database out is refused; rescuing brings over what is here.
    EXPECT_FALSE(manager->moveDatabaseAtURLFromiCloud(away).isNull());
    ASSERT_TRUE(manager->rescueDatabaseAtURLFromiCloud(away));
    EXPECT_TRUE(QFileInfo(local + QStringLiteral("/Away.qvzpkg")).isDir());
    // The cloud folder must forget the item as well, or the rescued database would still be listed
    // there.
    EXPECT_FALSE(cloud.itemAtPath(away, nullptr));

    // A placeholder with nothing here: rescue reports it and asks for the download again.
    ASSERT_TRUE(cloud.setPlaceholder(QStringLiteral("Far"), 1, QDateTime()));
    Error error;
    EXPECT_FALSE(manager->rescueDatabaseAtURLFromiCloud(cloudDatabases + QStringLiteral("/Far.qvzpkg"), &error));
    EXPECT_FALSE(error.isNull());
    Platform::CloudItem far;
    // The item has to survive the failed rescue, since it is the one record that the database
    // exists elsewhere.
    ASSERT_TRUE(cloud.itemAtPath(cloudDatabases + QStringLiteral("/Far.qvzpkg"), &far));
    EXPECT_TRUE(far.downloadRequested);

    // Back from the cloud folder; its state goes with it.
    ASSERT_TRUE(manager->moveDatabaseAtURLFromiCloud(inCloud).isNull());
    EXPECT_EQ(storeOf(local + QStringLiteral("/Miller.qvzpkg")), "m");
    EXPECT_FALSE(QFileInfo::exists(inCloud));
    // The state kept about a cloud database lies in a separate file named after the package, so
    // moving the package alone would leave it behind.
    EXPECT_FALSE(QFileInfo::exists(cloud.stateFolderPath() + QStringLiteral("/Miller.qvzpkg.json")));

    // A name announced by a placeholder is taken in the cloud folder.
    const QString farLocal = makeTree(local + QStringLiteral("/Far.qvzpkg"), "far");
    ASSERT_TRUE(manager->moveDatabaseAtURLToiCloud(farLocal).isNull());
    EXPECT_EQ(storeOf(cloudDatabases + QStringLiteral("/Far 2.qvzpkg")), "far");
}

TEST_F(DatabasesManagerTest, CloudMovesFailClearly)
{
    const QString miller = makeTree(local + QStringLiteral("/Miller.qvzpkg"));
    Error error = manager->moveDatabaseAtURLToiCloud(miller);
    EXPECT_EQ(error.code(), Platform::FeatureUnsupportedError) << "the cloud folder is off";
    EXPECT_TRUE(QFileInfo(miller).isDir());

    enableCloud();
    const QString outside = makeTree(Testing::testRoot() + QStringLiteral("/Desktop/Outside.qvzpkg"));
    // The package is outside the local databases folder, so it may not be moved to the cloud; on
    // the next line a local package is refused as it is not in the cloud folder.
    EXPECT_FALSE(manager->moveDatabaseAtURLToiCloud(outside).isNull());
    EXPECT_FALSE(manager->moveDatabaseAtURLFromiCloud(miller).isNull());
    EXPECT_TRUE(QFileInfo(outside).isDir());
    EXPECT_TRUE(QFileInfo(miller).isDir());
    // No item was recorded for the refused moves.
    EXPECT_TRUE(CloudFolder::sharedCloudFolder().items().isEmpty());
}

// Trees from strangers may hold pipes and devices where their files belong:
// the list shows them at once (nothing waits on a pipe without a writer), and
// such a tree is never brought into the folder.
TEST_F(DatabasesManagerTest, TreesHoldingPipesOrDevicesAreListedAtOnceAndNeverBroughtIn)
{
    // Makes a named pipe. Opening one for reading normally blocks until a writer appears, so
    // careless code would hang the test instead of failing it.
    const auto pipe = [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
    const QString good = makeTree(local + QStringLiteral("/Good.qvzpkg"), "good", QStringLiteral("2024-05-01T10:00:00Z"));
    const QString infoPipe = makeTree(local + QStringLiteral("/InfoPipe.qvzpkg"));
    ASSERT_TRUE(pipe(infoPipe + QStringLiteral("/Info.json")));
    const QString infoDevice = makeTree(local + QStringLiteral("/InfoDevice.qvzpkg"));
    // A link to a device that delivers bytes without end: reading Info.json to its end would never
    // finish.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), infoDevice + QStringLiteral("/Info.json")));
    const QString lockPipe = makeTree(local + QStringLiteral("/LockPipe.qvzpkg"));
    ASSERT_TRUE(pipe(lockPipe + QStringLiteral("/.orvanta-lock")));

    // All four are listed, because an unreadable Info.json or an odd lock does not make a tree
    // disappear.
    EXPECT_EQ(manager->localDatabaseNames(),
              (QStringList{QStringLiteral("Good"), QStringLiteral("InfoDevice"), QStringLiteral("InfoPipe"), QStringLiteral("LockPipe")}));
    for (const QString& path : {infoPipe, infoDevice, lockPipe}) {
        const DatabasesManagerDatabaseInfoRef info = manager->databaseInfoForDatabaseURL(path);
        ASSERT_TRUE(info) << qPrintable(path);
        EXPECT_TRUE(info->modificationDate().isValid()) << "the store's date stands in for the info file's";
    }
    // The ordinary package keeps the date from its own Info.json, so the fallback does not replace
    // a readable one.
    EXPECT_EQ(manager->databaseInfoForDatabaseURL(good)->modificationDate(), QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00Z"), Qt::ISODate));
    // A lock that is no plain file is no lock: the tree can still be deleted.
    EXPECT_TRUE(manager->deleteDatabaseAtURL(lockPipe));

    // From elsewhere: refused where it is, nothing lands in the folder.
    const QString desktop = Testing::testRoot() + QStringLiteral("/Desktop");
    const QString strangerInfo = makeTree(desktop + QStringLiteral("/Stranger.qvzpkg"), "stranger");
    ASSERT_TRUE(pipe(strangerInfo + QStringLiteral("/Info.json")));
    const QString strangerMedia = makeTree(desktop + QStringLiteral("/Media.qvzpkg"), "media");
    ASSERT_TRUE(pipe(strangerMedia + QStringLiteral("/Media/photo.jpg")));
    // Taken after LockPipe was deleted, so it is the exact state that the refused imports have to
    // leave.
    const QStringList before = entriesOf(local);
    const struct {
        QString path;
        bool move;
    } strangers[] = {{strangerInfo, false}, {strangerInfo, true}};
    for (const auto& [stranger, move] : strangers) {
        {
            Error error;
            const QString brought = move ? manager->moveDatabaseAtURLtoContainer(stranger, &error)
                                         : manager->copyDatabaseAtURLtoContainer(stranger, &error);
            EXPECT_TRUE(brought.isEmpty()) << qPrintable(stranger);
            EXPECT_FALSE(error.localizedDescription().isEmpty());
            EXPECT_EQ(entriesOf(local), before) << "no copy and no half-made copy is left";
        }
    }
    // Also after the refused move the package is still complete at its source.
    EXPECT_EQ(storeOf(strangerInfo), "stranger");

    // A pipe among the media is never read: the copy comes in without it.
    Error error;
    // Here the pipe lies among the media and not in place of Info.json, so the tree can be used
    // without it and is brought in.
    const QString brought = manager->copyDatabaseAtURLtoContainer(strangerMedia, &error);
    ASSERT_FALSE(brought.isEmpty()) << qPrintable(error.localizedDescription());
    EXPECT_EQ(storeOf(brought), "media");
    EXPECT_FALSE(QFileInfo::exists(brought + QStringLiteral("/Media/photo.jpg")));
    EXPECT_EQ(storeOf(strangerMedia), "media");
}

} // namespace DatabasesManagerTestSupport
