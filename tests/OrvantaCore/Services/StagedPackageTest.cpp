/*
 * Tests building a database package out of sight and then putting it in place in one step. A
 * staged package is made in a hidden folder beside its final place, filled through its package
 * controller, and then either finished, which moves it, or discarded, which removes it together
 * with the folder. A lock file tells whether the builder of such a folder is still running, and
 * the databases manager uses that to clear leftovers when it starts or scans. The helpers list,
 * compare and fill folders and imitate what an ended process leaves behind; the fixture supplies
 * the manager and its folder.
 */
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "OrvantaCore/Services/StagedPackage.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

#include <sys/time.h>

namespace StagedPackageTestFile {

// Hidden entries are included because staging folders start with a dot, and system entries because
// Qt lists a link with a missing target only with that filter. Sorting by name makes the result
// comparable with a fixed list.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Every entry below a folder with its bytes, to prove it was left as it was.
QMap<QString, QByteArray> snapshot(const QString& path)
{
    QMap<QString, QByteArray> files;
    // A plain file has no entries below it, so its bytes go under an empty key.
    if (QFileInfo(path).isFile()) {
        QFile file(path);
        files.insert(QString(), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        return files;
    }
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        QFile file(entry);
        // Opening a folder as a file fails, so a subfolder is recorded with a marker instead of
        // bytes. An empty folder and a link with a missing target both give an empty map; a caller
        // that must tell them apart has to compare the link target as well.
        files.insert(QDir(path).relativeFilePath(entry), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<dir>"));
    }
    return files;
}

// Opens the package as the application would, so a count also proves that the store is readable.
// Returns -1 when it can't be opened, which no real count can equal. The local controller ends
// with the call.
qint64 personCount(const QString& packagePath)
{
    CoreDataPackageController controller(packagePath);
    if (!controller.open().isNull()) return -1;
    return controller.managedObjectContext()->countForFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
}

// Opens the staged package and saves the given persons and a media file into it.
void fill(StagedPackage& staged, const QStringList& names)
{
    // A failed ASSERT here leaves just this helper, not the test that called it. On success the
    // controller stays open, so callers go on with a package that is still in use.
    CoreDataPackageController* controller = staged.packageController();
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->open().isNull());
    for (const QString& name : names)
        controller->managedObjectContext()->insertNewObject(QStringLiteral("Person"))->setValueForKey(name, QStringLiteral("firstName"));
    // Opening a file for writing doesn't create missing folders, so the controller has to be
    // opened first: that is what makes the Media folder.
    QFile media(QDir(staged.stagingPath()).filePath(QStringLiteral("Media/portrait.jpg")));
    ASSERT_TRUE(media.open(QIODevice::WriteOnly));
    media.write("picture");
    media.close();
    ASSERT_TRUE(controller->save().isNull());
}

// A lock as a process that has ended leaves it behind (the lock file's lines:
// process ID, application, host; an empty host counts as this one).
// The number of a process that has ended (and was reaped).
qint64 endedProcessID()
{
    QProcess process;
    process.start(QStringLiteral("true"), {});
    if (!process.waitForStarted()) return 0;
    // Has to be read while the process is known to QProcess; once it has finished, processId gives
    // 0.
    const qint64 pid = process.processId();
    // Waiting also reaps the child. Without that it would linger as a zombie, whose number still
    // counts as an existing process.
    process.waitForFinished();
    return pid;
}

void writeLockOfEndedProcess(const QString& folder)
{
    const qint64 pid = endedProcessID();
    // Zero stands for a process that couldn't be started, and a lock with that number would not
    // describe an ended one.
    ASSERT_GT(pid, 0);
    QFile lock(QDir(folder).filePath(CoreDataPackageController::LockFileName));
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    // For process 4711 the file holds "4711", "true" and an empty line for the host. It is written
    // out when the QFile goes out of scope, so it is complete before a scan can read it.
    lock.write(QByteArray::number(pid) + "\ntrue\n\n");
}

// Sets access and modification time alike. Adding an entry to a folder renews its modification
// time, so this has to come after the folder has been filled.
void setModificationTime(const QString& path, qint64 secondsAgo)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const timeval times[2] = {{time_t(now - secondsAgo), 0}, {time_t(now - secondsAgo), 0}};
    ASSERT_EQ(::utimes(QFile::encodeName(path).constData(), times), 0);
}

// Expected messages are looked up by key, so the tests hold whatever the wording of the text is.
QString coreText(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreServices"), QStringLiteral("OrvantaCore"));
}

} // namespace StagedPackageTestFile

namespace sp = StagedPackageTestFile;

// Gives tests the shared databases manager, already started, and the folder it keeps local
// databases in. Several tests compare the complete content of that folder, so they rely on it
// being empty at the start.
class StagedPackageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model classes are registered first, since the tests go on to open packages and
        // insert Person objects.
        registerModelClasses();
        manager = DatabasesManager::sharedDatabasesManager();
        manager->startup();
        folder = manager->localDatabasesURL();
    }

    QString finalPath(const QString& name) const { return QDir(folder).filePath(name + QStringLiteral(".qvzpkg")); }

    DatabasesManager* manager = nullptr;
    QString folder;
};

TEST_F(StagedPackageTest, FinishPutsTheCompletePackageInPlaceAndTakesTheStagingFolderAway)
{
    Platform::Error error;
    std::unique_ptr<StagedPackage> staged = StagedPackage::create(finalPath(QStringLiteral("Miller")), &error);
    ASSERT_TRUE(staged) << error.description().toStdString();
    const QFileInfo stagingFolder(staged->stagingFolderPath());
    EXPECT_TRUE(StagedPackage::isStagingFolderName(stagingFolder.fileName()));
    EXPECT_EQ(stagingFolder.absolutePath(), folder); // same file system: finishing is one rename
    EXPECT_EQ(QFileInfo(staged->stagingPath()).fileName(), QStringLiteral("Miller.qvzpkg"));
    sp::fill(*staged, {QStringLiteral("Anna"), QStringLiteral("Erik")});

    // While staged, nothing is at the place and no list shows it; a scan keeps it.
    EXPECT_FALSE(QFileInfo::exists(finalPath(QStringLiteral("Miller"))));
    EXPECT_TRUE(manager->localDatabaseNames().isEmpty());
    EXPECT_TRUE(manager->allDatabaseInfosIncludingPartialiCloudDatabases().isEmpty());
    EXPECT_TRUE(stagingFolder.exists());

    // The package controller is still open here, as the helper left it, so finishing has to cope
    // with a package in use and leave no lock file in the result.
    error = staged->finish();
    ASSERT_TRUE(error.isNull()) << error.description().toStdString();
    EXPECT_EQ(sp::entriesOf(folder), QStringList{QStringLiteral("Miller.qvzpkg")});
    EXPECT_FALSE(QFileInfo::exists(QDir(finalPath(QStringLiteral("Miller"))).filePath(CoreDataPackageController::LockFileName)));
    EXPECT_EQ(sp::personCount(finalPath(QStringLiteral("Miller"))), 2);
    QFile media(QDir(finalPath(QStringLiteral("Miller"))).filePath(QStringLiteral("Media/portrait.jpg")));
    ASSERT_TRUE(media.open(QIODevice::ReadOnly));
    EXPECT_EQ(media.readAll(), QByteArray("picture"));
    EXPECT_EQ(manager->localDatabaseNames(), QStringList{QStringLiteral("Miller")});
    // Finishing twice cannot put anything anywhere again.
    EXPECT_FALSE(staged->finish().isNull());
}

TEST_F(StagedPackageTest, AnUnfinishedPackageGoesWithItsStagingFolder)
{
    struct Case {
        const char* what;
        bool opened;
        // Takes the owning pointer by reference so that a case can destroy the staged package and
        // not just call it.
        std::function<void(std::unique_ptr<StagedPackage>&)> end;
    };
    const Case cases[] = {
        {"discarded while open", true, [](std::unique_ptr<StagedPackage>& staged) { staged->discard(); }},
        {"destroyed while open", true, [](std::unique_ptr<StagedPackage>& staged) { staged.reset(); }},
        {"discarded after a save", true,
         [](std::unique_ptr<StagedPackage>& staged) {
             staged->packageController()->close();
             staged->discard();
             staged->discard(); // a second discard does nothing
         }},
        {"finished without a package", false,
         [](std::unique_ptr<StagedPackage>& staged) {
             const Platform::Error error = staged->finish();
             EXPECT_EQ(error.domain(), OrvantaErrorDomain);
             EXPECT_EQ(error.code(), CoreDataPackageControllerFileError);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<StagedPackage> staged = StagedPackage::create(finalPath(QStringLiteral("Tree")), nullptr);
        ASSERT_TRUE(staged);
        if (c.opened) sp::fill(*staged, {QStringLiteral("Anna")});
        c.end(staged);
        // Except in the destroyed case the object is still alive at this point, so the folder was
        // removed by discard or by the failed finish and not by the destructor. The next round
        // reuses the same name and needs the place free.
        EXPECT_EQ(sp::entriesOf(folder), QStringList());
    }
}

TEST_F(StagedPackageTest, FinishFailsCleanlyWhenThePlaceWasTakenMeanwhile)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> take;
    };
    // Two of these are easy to miss. A POSIX rename replaces an empty folder by another folder
    // without an error, and QFileInfo::exists follows links, so it says false for a link whose
    // target is missing.
    const Case cases[] = {
        {"a tree", [](const QString& path) { CoreDataPackageController other(path); ASSERT_TRUE(other.open().isNull()); other.close(); }},
        {"an empty folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }},
        {"a file",
         [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("not a tree");
         }},
        {"a link", [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/nonexistent"), path)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = finalPath(QStringLiteral("Taken"));
        std::unique_ptr<StagedPackage> staged = StagedPackage::create(target, nullptr);
        ASSERT_TRUE(staged);
        sp::fill(*staged, {QStringLiteral("Anna")});
        // The place is taken after create, because create itself refuses a place that isn't free.
        c.take(target);
        const QMap<QString, QByteArray> before = sp::snapshot(target);
        // Kept apart from the snapshot, which is empty for a link to nowhere. For the other cases
        // the target is an empty string before and after.
        const QString linkTarget = QFileInfo(target).symLinkTarget();

        const Platform::Error error = staged->finish();
        EXPECT_EQ(error.domain(), OrvantaErrorDomain);
        EXPECT_EQ(error.code(), CoreDataPackageControllerFileError);
        EXPECT_EQ(error.localizedDescription(), Platform::format(sp::coreText("_StagedPackage_Error_PlaceTaken"), QStringLiteral("Taken")));
        // What took the place stays as it was; nothing of the staged package is left.
        EXPECT_EQ(sp::snapshot(target), before);
        EXPECT_EQ(QFileInfo(target).symLinkTarget(), linkTarget);
        EXPECT_EQ(sp::entriesOf(folder), QStringList{QStringLiteral("Taken.qvzpkg")});
        QFileInfo info(target);
        // Frees the place for the next round. The link test keeps the recursive removal away from
        // whatever a link points to; QFile::remove deletes the link itself.
        if (info.isDir() && !info.isSymLink()) QDir(target).removeRecursively();
        else QFile::remove(target);
    }
}

TEST_F(StagedPackageTest, CreateRefusesATakenPlaceOrAMissingFolder)
{
    // An empty folder is enough to count as taken; it doesn't have to hold a tree.
    ASSERT_TRUE(QDir().mkdir(finalPath(QStringLiteral("Existing"))));
    struct Case {
        const char* what;
        QString path;
        QString description;
    };
    const Case cases[] = {
        {"taken", finalPath(QStringLiteral("Existing")),
         Platform::format(sp::coreText("_StagedPackage_Error_PlaceTaken"), QStringLiteral("Existing"))},
        {"no folder", QDir(folder).filePath(QStringLiteral("missing/New.qvzpkg")),
         Platform::format(sp::coreText("_CoreDataPackageController_Error_NotCreated"), QStringLiteral("New"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Platform::Error error;
        EXPECT_FALSE(StagedPackage::create(c.path, &error));
        EXPECT_EQ(error.code(), CoreDataPackageControllerFileError);
        // Both refusals share one error code, so the text is what tells them apart.
        EXPECT_EQ(error.localizedDescription(), c.description);
        // A refused create leaves no staging folder behind and doesn't make the missing parent
        // folder either.
        EXPECT_EQ(sp::entriesOf(folder), QStringList{QStringLiteral("Existing.qvzpkg")});
    }
}

TEST_F(StagedPackageTest, OnlyStagingFoldersWhoseBuilderIsGoneAreRemoved)
{
    // A well-formed staging name with a UUID at its end. The case further down that lacks a valid
    // UUID has the same kind of ended lock but must be kept, so the name is decisive there.
    const QString uuidName = QStringLiteral(".orvanta-staging-0b5e8f3c-1d2a-4c6e-9f70-1234567890ab");
    std::unique_ptr<StagedPackage> running = StagedPackage::create(finalPath(QStringLiteral("Running")), nullptr);
    ASSERT_TRUE(running);
    sp::fill(*running, {QStringLiteral("Anna")});
    // Lies outside the databases folder and is reached through a link with a valid staging name. A
    // removal that followed the link would destroy it.
    const QString elsewhere = Testing::testRoot() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere + QStringLiteral("/Kept.qvzpkg"));

    struct Case {
        const char* what;
        QString name;
        std::function<void(const QString&)> make;
        bool removed;
    };
    // Imitates a builder killed during its work: a partly made package plus a lock whose process
    // no longer exists.
    auto withEndedLock = [](const QString& path) {
        QDir().mkpath(path + QStringLiteral("/Tree.qvzpkg/Media"));
        sp::writeLockOfEndedProcess(path);
    };
    const Case cases[] = {
        {"a running builder's", QFileInfo(running->stagingFolderPath()).fileName(), [](const QString&) {}, false},
        {"a killed builder's", uuidName, withEndedLock, true},
        // A staging folder is named only once it is locked: without its lock file it was left mid-way.
        {"a staging folder without its lock", QStringLiteral(".orvanta-staging-11111111-2222-4333-8444-555555555555"),
         [](const QString& path) { QDir().mkpath(path + QStringLiteral("/Tree.qvzpkg")); }, true},
        {"one just being made", QStringLiteral(".orvanta-making-22222222-2222-4333-8444-555555555555"),
         [](const QString& path) { QDir().mkpath(path); }, false},
        // Its name carries its maker's process number: a kill between making and locking is seen at once.
        {"one being made by this process", QStringLiteral(".orvanta-making-%1-33333333-2222-4333-8444-555555555555").arg(QCoreApplication::applicationPid()),
         [](const QString& path) { QDir().mkpath(path); }, false},
        {"one being made by an ended process", QStringLiteral(".orvanta-making-%1-44444444-2222-4333-8444-555555555555").arg(sp::endedProcessID()),
         [](const QString& path) { QDir().mkpath(path); }, true},
        {"one being made, unchanged for two minutes", QStringLiteral(".orvanta-making-aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"),
         [](const QString& path) {
             QDir().mkpath(path);
             // Without a process number in the name, age decides: the folder made just now is kept
             // and this one, set back by 120 seconds, is removed. The time is set last because
             // making the folder sets it to the present.
             sp::setModificationTime(path, 120);
         },
         true},
        {"another hidden folder", QStringLiteral(".orvanta-staging-not-a-uuid"), withEndedLock, false},
        {"a link to a folder elsewhere", QStringLiteral(".orvanta-staging-99999999-8888-4777-8666-555555555555"),
         [elsewhere](const QString& path) { ASSERT_TRUE(QFile::link(elsewhere, path)); }, false},
    };
    // The whole set is made before the single scan, so the folders to be kept lie right beside
    // those to be removed.
    for (const Case& c : cases) c.make(QDir(folder).filePath(c.name));

    // The four are the killed builder's folder, the one without a lock, the one of an ended
    // process and the one unchanged for two minutes.
    EXPECT_EQ(StagedPackage::removeAbandonedStagingFolders(folder), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QFileInfo info(QDir(folder).filePath(c.name));
        // A link is asked for separately because exists looks at the link's target; a link left
        // with no target would otherwise pass for removed.
        EXPECT_EQ(info.exists() || info.isSymLink(), !c.removed);
        if (c.removed) {
            EXPECT_TRUE(Testing::logContains(info.filePath() + QStringLiteral(", left by an import that did not finish")));
        }
    }
    EXPECT_TRUE(QFileInfo(elsewhere + QStringLiteral("/Kept.qvzpkg")).isDir());
    // The running builder is unharmed and still finishes.
    EXPECT_TRUE(running->finish().isNull());
    // One person, as saved before the scan, shows that the content survived and not merely the
    // folder.
    EXPECT_EQ(sp::personCount(finalPath(QStringLiteral("Running"))), 1);
}

TEST_F(StagedPackageTest, TheDatabasesManagerRemovesLeftoversAtStartupAndOnEveryScan)
{
    struct Case {
        const char* what;
        std::function<void()> scan;
    };
    // The two list cases also expect an empty result, so the Tree package inside the leftover must
    // not be reported as a database.
    const Case cases[] = {
        {"start-up", [this] { manager->startup(); }},
        {"list of all databases", [this] { EXPECT_TRUE(manager->allDatabaseInfosIncludingPartialiCloudDatabases().isEmpty()); }},
        {"names of local databases", [this] { EXPECT_TRUE(manager->localDatabaseNames().isEmpty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same name serves in each round, so a leftover that one round failed to remove would
        // still be there in the next.
        const QString leftover = QDir(folder).filePath(QStringLiteral(".orvanta-staging-0b5e8f3c-1d2a-4c6e-9f70-1234567890ab"));
        QDir().mkpath(leftover + QStringLiteral("/Tree.qvzpkg/Media"));
        sp::writeLockOfEndedProcess(leftover);
        c.scan();
        // Checked right after the call without running the event loop, so the removal has to be
        // done by the time the scan returns.
        EXPECT_EQ(sp::entriesOf(folder), QStringList());
    }
}
