/*
 * Makes, lists, restores and deletes backups of a real package on disk and checks the files that
 * result. SetUp builds a package with a picture, an Info.json and a store of three persons, whose
 * context stays open so that backups are taken of a tree in use. Person counts are read through a
 * second context, so they show what was saved and not what is in memory. Two things outside the
 * manager steer it: a user default allows automatic backups, and a lock file in the package blocks
 * a restore.
 */
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Services/BackupManager.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sys/stat.h>

#include "../HostileMediaFiles.h"

// Places "Miller Family.qvzpkg" in the local databases folder. The tests depend on that name:
// backups are listed under it, and a restored tree is named after it.
class BackupManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelClasses();
        databases = Platform::AppPaths::ensureDirectory(BackupManager::localDatabasesFolder());
        package = QDir(databases).filePath(QStringLiteral("Miller Family.qvzpkg"));
        // Creates the package folder along with its media folder, so the files and the store below
        // have a place to go.
        ASSERT_TRUE(QDir().mkpath(QDir(package).filePath(QStringLiteral("Media"))));
        QFile media(QDir(package).filePath(QStringLiteral("Media/portrait.jpg")));
        ASSERT_TRUE(media.open(QIODevice::WriteOnly));
        media.write("picture bytes");
        media.close();
        QFile info(QDir(package).filePath(QStringLiteral("Info.json")));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly));
        // The version written here is the one the first test expects back from
        // displayQVZVersionForURL.
        info.write(QJsonDocument(QJsonObject{{"format", "orvanta-tree"}, {"applicationVersion", "7.2"}}).toJson());
        info.close();
        context = std::make_unique<Platform::ManagedObjectContext>(orvantaModel());
        ASSERT_TRUE(context->openStore(storePath(package), Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
        addPersons(3);
    }

    static QString storePath(const QString& pkg) { return QDir(pkg).filePath(QStringLiteral("Tree.sqlite")); }

    // Saves once for the whole batch, so a reader of the store sees all n new persons or none of
    // them.
    void addPersons(int n)
    {
        for (int i = 0; i < n; ++i) context->insertNewObject(QStringLiteral("Person"));
        ASSERT_TRUE(context->save());
    }

    // Opens the store through a context of its own and never creates one. The -1 for a store that
    // cannot be opened matches no real count, so a broken copy cannot pass for an empty tree.
    static qint64 personsIn(const QString& pkg)
    {
        Platform::ManagedObjectContext other(orvantaModel());
        if (!other.openStore(storePath(pkg), Platform::ManagedObjectContext::OpenMode::OpenExisting)) return -1;
        return other.countForFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
    }

    BackupManager manager;
    QString databases;
    QString package;
    std::unique_ptr<Platform::ManagedObjectContext> context;
};

TEST_F(BackupManagerTest, BackupOfAnOpenChangingTreeRestoresToASavedState)
{
    // Holds each count that was ever saved: 3, 10, 17 and so on. A backup with 5 persons would
    // have caught the tree in the middle of a save.
    QList<qint64> savedCounts{3};
    bool done = false;
    QString backupURL;
    Platform::Error backupError;
    // The result only says that the copy was started; the backup's path or its error arrives later
    // through the callback.
    ASSERT_TRUE(manager.copyDatabaseAtURLToBackup(package, false, [&](const QString& url, const Platform::Error& error) {
        done = true;
        backupURL = url;
        backupError = error;
    }));
    // The main thread keeps saving while the worker copies.
    QElapsedTimer timer;
    timer.start();
    // The time limit keeps a callback that never comes from hanging the run. Events are processed
    // in each round so that a waiting callback gets its turn.
    while (!done && timer.elapsed() < 20000) {
        addPersons(7);
        savedCounts.append(savedCounts.last() + 7);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(done);
    ASSERT_FALSE(backupError) << backupError.localizedDescription().toStdString();
    ASSERT_FALSE(backupURL.isEmpty());
    // Which state the worker catches depends on timing, so any saved count is right, not just the
    // first or the last.
    EXPECT_TRUE(savedCounts.contains(personsIn(backupURL)));

    EXPECT_EQ(manager.allBackupTreeNames(), QStringList{"Miller Family"});
    EXPECT_EQ(manager.backupURLsForTreeName(QStringLiteral("Miller Family")), QStringList{backupURL});
    EXPECT_EQ(manager.displayNameForURL(backupURL), QStringLiteral("Miller Family"));
    EXPECT_EQ(manager.displayQVZVersionForURL(backupURL), QStringLiteral("7.2"));
    // The backup's date is compared with the current time in UTC, with a minute of tolerance in
    // either direction.
    EXPECT_LE(qAbs(manager.backupDateForURL(backupURL).secsTo(QDateTime::currentDateTimeUtc())), 60);
    EXPECT_FALSE(manager.displayBackupDateForURL(backupURL).isEmpty());
    EXPECT_FALSE(manager.isAutomaticBackupURL(backupURL));

    context.reset(); // the tree is closed; nothing holds its lock
    Platform::Error error;
    const QString restored = manager.restoreBackupFromDatabaseURL(backupURL, &error);
    ASSERT_FALSE(restored.isEmpty()) << error.localizedDescription().toStdString();
    // A restore puts a new tree beside the original instead of replacing it. Only the start of the
    // name is compared, as the rest varies.
    EXPECT_TRUE(QFileInfo(restored).fileName().startsWith(QStringLiteral("Miller Family (restored ")));
    EXPECT_EQ(QFileInfo(restored).absolutePath(), QFileInfo(databases).absoluteFilePath());
    EXPECT_EQ(personsIn(restored), personsIn(backupURL));
    QFile media(QDir(restored).filePath(QStringLiteral("Media/portrait.jpg")));
    ASSERT_TRUE(media.open(QIODevice::ReadOnly));
    EXPECT_EQ(media.readAll(), QByteArray("picture bytes"));
    // The restored package is an ordinary tree again and must not carry the file that belongs to a
    // backup.
    EXPECT_FALSE(QFileInfo::exists(QDir(restored).filePath(QStringLiteral("Backup.json"))));
}

TEST_F(BackupManagerTest, AutomaticBackupsFollowTheSettingAndKeepTheNewestTen)
{
    Platform::UserDefaults::standardUserDefaults()->setBool(false, BackupManagerCreateAutomaticBackupsKey);
    // With the setting off, the two calls refuse in different ways: this one returns false, the
    // synchronous one an empty path.
    EXPECT_FALSE(manager.copyDatabaseAtURLToBackup(package, true));
    Platform::Error error;
    EXPECT_TRUE(manager.copyDatabaseAtURLToBackupSynchronously(package, true, &error).isEmpty());
    EXPECT_TRUE(manager.allBackupTreeNames().isEmpty());

    // Manual backups are made whatever the setting says, and never pruned.
    const QString manual = manager.copyDatabaseAtURLToBackupSynchronously(package, false, &error);
    ASSERT_FALSE(manual.isEmpty()) << error.localizedDescription().toStdString();

    Platform::UserDefaults::standardUserDefaults()->setBool(true, BackupManagerCreateAutomaticBackupsKey);
    QStringList automatic;
    // Two more than are kept. Each is put at the front, so index 0 is the newest, and 10 and 11
    // are the oldest. They are made back to back, so the order must hold even for backups made
    // within one second.
    for (int i = 0; i < 12; ++i) {
        const QString url = manager.copyDatabaseAtURLToBackupSynchronously(package, true, &error);
        ASSERT_FALSE(url.isEmpty()) << error.localizedDescription().toStdString();
        automatic.prepend(url);
    }
    const QStringList listed = manager.backupURLsForTreeName(QStringLiteral("Miller Family"));
    // Ten automatic backups and the manual one.
    ASSERT_EQ(listed.size(), 11);
    EXPECT_EQ(listed.mid(0, 10), automatic.mid(0, 10)); // newest first, the two oldest gone
    EXPECT_EQ(listed.last(), manual);
    // Being absent from the list is not enough; the pruned packages must be gone from the disk
    // too.
    EXPECT_FALSE(QFileInfo::exists(automatic[10]));
    EXPECT_FALSE(QFileInfo::exists(automatic[11]));
}

TEST_F(BackupManagerTest, RestoreIsRefusedWhileTheTreeIsOpen)
{
    Platform::Error error;
    const QString backup = manager.copyDatabaseAtURLToBackupSynchronously(package, false, &error);
    ASSERT_FALSE(backup.isEmpty());
    // Hidden entries are included so that a half-made restore under a dotted name would show up as
    // a difference.
    const QStringList before = QDir(databases).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    {
        // This file is what marks the tree as open. The fixture's context is open all through the
        // test, yet the restore after this block succeeds once the lock's destructor has released
        // it.
        QLockFile lock(QDir(package).filePath(QStringLiteral(".orvanta-lock")));
        // A timeout of 0 means it does not wait: the lock is had at once or the test stops.
        ASSERT_TRUE(lock.tryLock(0));
        EXPECT_TRUE(manager.restoreBackupFromDatabaseURL(backup, &error).isEmpty());
        EXPECT_EQ(error.domain(), QStringLiteral("Orvanta"));
        EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("open")));
        EXPECT_EQ(QDir(databases).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }
    EXPECT_FALSE(manager.restoreBackupFromDatabaseURL(backup, &error).isEmpty());
}

TEST_F(BackupManagerTest, BadInputIsRefusedAndNothingOutsideTheBackupsFolderIsRemoved)
{
    Platform::Error error;
    const QString backup = manager.copyDatabaseAtURLToBackupSynchronously(package, false, &error);
    ASSERT_FALSE(backup.isEmpty());
    const QString outsider = QDir(Testing::testRoot()).filePath(QStringLiteral("Other.qvzpkg"));
    ASSERT_TRUE(QDir().mkpath(outsider));
    const QString backups = BackupManager::backupsFolder();
    // The path with ".." begins with the backups folder's own path but leads out of it, so
    // comparing the beginnings of paths would not be enough. The folder of one tree's backups and
    // the backups folder itself are refused as well, since deleting either would take many backups
    // at once.
    const QStringList refused{
        package,                                                   // a tree, not a backup
        outsider,                                                  // outside every folder of ours
        backups + QStringLiteral("/Miller Family/../../Other.qvzpkg"),
        backups + QStringLiteral("/Miller Family"),                // a tree's folder of backups
        backups,
        QString(),
    };
    for (const QString& url : refused) {
        EXPECT_FALSE(manager.deleteBackupAtURL(url, &error)) << url.toStdString();
    }
    // A false result alone would not rule out that something was deleted before the refusal, so
    // the files themselves are checked.
    EXPECT_TRUE(QFileInfo(storePath(package)).isFile());
    EXPECT_TRUE(QFileInfo(outsider).isDir());
    EXPECT_TRUE(QFileInfo(backup).isDir());

    // A folder that is not a tree cannot be backed up; nothing is left behind.
    EXPECT_TRUE(manager.copyDatabaseAtURLToBackupSynchronously(outsider, false, &error).isEmpty());
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    // A restore takes only backups: a proper tree in the databases folder is refused too.
    EXPECT_TRUE(manager.restoreBackupFromDatabaseURL(package, &error).isEmpty());

    // A real backup can be deleted by the same call, so the refusals above were due to the paths.
    // With its last backup gone, the tree's name leaves the list.
    EXPECT_TRUE(manager.deleteBackupAtURL(backup, &error));
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(manager.allBackupTreeNames().isEmpty());
}

// A backup, and a restore of it, read a package's media and Info.json only as
// regular files inside the package: a link to a secret, a media folder that is
// a link and a pipe are left out, and the backup is still made.
TEST_F(BackupManagerTest, BackupCarriesNothingFromOutsideThePackage)
{
    const QString secret = HostileMediaFiles::writeSecret(Testing::testRoot());
    const QString media = QDir(package).filePath(QStringLiteral("Media"));
    const QString info = QDir(package).filePath(QStringLiteral("Info.json"));
    // make changes the fixture's package in place, and keepsPortrait says whether the picture
    // should still be in the backup afterwards.
    struct Case {
        const char* what;
        std::function<void()> make;
        bool keepsPortrait;
    };
    // The order matters: the second case starts from the package as the first left it, with
    // Info.json still a link.
    const QList<Case> cases{
        {"a link and a pipe in the media folder, Info.json a link",
         [&] {
             ASSERT_TRUE(QFile::link(secret, QDir(media).filePath(QStringLiteral("pic.jpg"))));
             // Opening a pipe for reading normally waits for a writer, so a copy that tried to
             // read this one would hang.
             ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(media).filePath(QStringLiteral("pipe.mp3"))).constData(), 0600), 0);
             ASSERT_TRUE(QFile::remove(info));
             ASSERT_TRUE(QFile::link(secret, info));
         },
         true},
        {"the media folder a link",
         [&] {
             // The folder has to go before a link can take its name. Links inside it are removed
             // as links, so the secret they point to survives for the check.
             ASSERT_TRUE(QDir(media).removeRecursively());
             ASSERT_TRUE(QFile::link(QFileInfo(secret).absolutePath(), media));
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        Platform::Error error;
        const QString backup = manager.copyDatabaseAtURLToBackupSynchronously(package, false, &error);
        ASSERT_FALSE(backup.isEmpty()) << error.localizedDescription().toStdString();
        EXPECT_EQ(QFileInfo::exists(QDir(backup).filePath(QStringLiteral("Media/portrait.jpg"))), c.keepsPortrait);
        EXPECT_FALSE(HostileMediaFiles::anyFileHoldsTheSecret(backup));
        const QString restored = manager.restoreBackupFromDatabaseURL(backup, &error);
        ASSERT_FALSE(restored.isEmpty()) << error.localizedDescription().toStdString();
        EXPECT_FALSE(HostileMediaFiles::anyFileHoldsTheSecret(restored));
        // Leaving out the foreign files must not cost any of the tree's own data: the three
        // persons from SetUp are still there.
        EXPECT_EQ(personsIn(restored), 3);
    }
}
