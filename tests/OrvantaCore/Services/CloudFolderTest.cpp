/*
 * Drives the shared CloudFolder and the PackageFiles helpers on folders below the test root. Calls
 * such as setPlaceholder, setDownloading and setUploading put an item into a state, and itemAtPath
 * reads back what became of it. CloudFolder is one object for the whole process, so its root and
 * its switch must be set before a test uses it, and the test of its defaults needs it untouched.
 * The packages are tiny ones whose store file holds only a marker text, which shows whose contents
 * ended up where.
 */
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Cloud/CloudFolder.h"
#include "Platform/Services/Cloud/PackageFiles.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <gtest/gtest.h>

namespace CloudFolderTestSupport {

using namespace Platform;

// A minimal package: the store file (with a marker text) and its media folder.
QString makePackage(const QString& path, const QByteArray& marker = "tree")
{
    // Creates missing parent folders as well, so callers can name a path several levels deep. The
    // path is returned so that the call can stand as an argument.
    QDir().mkpath(path + QStringLiteral("/Media"));
    QFile store(path + QStringLiteral("/Tree.sqlite"));
    if (store.open(QIODevice::WriteOnly)) store.write(marker);
    return path;
}

// Gives empty bytes if the store cannot be opened, which equals none of the markers used here.
QByteArray storeContents(const QString& package)
{
    QFile store(package + QStringLiteral("/Tree.sqlite"));
    return store.open(QIODevice::ReadOnly) ? store.readAll() : QByteArray();
}

// Turns the shared folder on with a root of its own, which the tests of the folder's contents
// need.
class CloudFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        root = Testing::testRoot() + QStringLiteral("/cloud");
        QDir().mkpath(root);
        cloud().setRootPath(root);
        cloud().setEnabled(true);
        // Has to be read after the two settings: while the folder is off, this path is empty.
        databases = cloud().databasesFolderPath();
    }
    static CloudFolder& cloud() { return CloudFolder::sharedCloudFolder(); }
    QString root, databases;
};


// Needs the shared object as it starts out, so it does without the fixture, which would switch it
// on.
TEST(CloudFolderAvailabilityTest, OffByDefaultAndRefusesStates)
{
    CloudFolder& cloud = CloudFolder::sharedCloudFolder();
    EXPECT_FALSE(cloud.isEnabled());
    EXPECT_FALSE(cloud.isAvailable());
    EXPECT_TRUE(cloud.databasesFolderPath().isEmpty());
    EXPECT_TRUE(cloud.items().isEmpty());
    Error error;
    EXPECT_FALSE(cloud.setPlaceholder(QStringLiteral("Miller"), 10, QDateTime(), &error));
    EXPECT_EQ(error.code(), FeatureUnsupportedError);

    // Enabled without a folder, or with one that does not exist, is still not available.
    cloud.setEnabled(true);
    EXPECT_FALSE(cloud.isAvailable());
    cloud.setRootPath(Testing::testRoot() + QStringLiteral("/missing"));
    EXPECT_FALSE(cloud.isAvailable());
    // Creating the directory is enough to make the folder available. Nothing is set again, so
    // availability follows the disk at the moment of asking.
    QDir().mkpath(Testing::testRoot() + QStringLiteral("/missing"));
    EXPECT_TRUE(cloud.isAvailable());
    EXPECT_EQ(cloud.databasesFolderPath(), Testing::testRoot() + QStringLiteral("/missing/Databases"));
}

// Follows one item from announcement through download and upload to current, reading it back after
// each step.
TEST_F(CloudFolderTest, ItemGoesThroughEveryState)
{
    int changes = 0;
    QObject owner;
    // The observer captures the counter by reference and counts the announced changes for the
    // check at the end.
    NotificationCenter::defaultCenter().addObserver(&owner, CloudFolderDidChangeNotification, QVariant(),
                                                    [&](const Notification&) { ++changes; });
    const QDateTime announced = QDateTime(QDate(2024, 5, 1), QTime(10, 0), Qt::UTC);
    ASSERT_TRUE(cloud().setPlaceholder(QStringLiteral("Miller"), 4096, announced));
    const QString path = databases + QStringLiteral("/Miller.qvzpkg");

    CloudItem item;
    ASSERT_TRUE(cloud().itemAtPath(path, &item));
    EXPECT_EQ(item.status, CloudItemStatus::NotDownloaded);
    EXPECT_FALSE(item.isPresent);
    EXPECT_FALSE(item.isDownloaded());
    EXPECT_EQ(item.size, 4096);
    EXPECT_EQ(item.modificationDate, announced);
    EXPECT_FALSE(QFileInfo::exists(path)) << "a placeholder is not a package";

    // A request alone changes the state to downloading at 0 percent, though nothing has arrived.
    ASSERT_TRUE(cloud().requestDownload(path));
    ASSERT_TRUE(cloud().itemAtPath(path, &item));
    EXPECT_EQ(item.status, CloudItemStatus::Downloading);
    EXPECT_TRUE(item.downloadRequested);
    EXPECT_EQ(item.percent, 0);

    // Presence and completeness are separate: once the folder exists the item is present, but it
    // does not count as downloaded at 55 percent.
    QDir().mkpath(path); // part of it has arrived
    ASSERT_TRUE(cloud().setDownloading(path, 55));
    ASSERT_TRUE(cloud().itemAtPath(path, &item));
    EXPECT_TRUE(item.isPresent);
    EXPECT_FALSE(item.isDownloaded());
    EXPECT_EQ(item.percent, 55);

    // The finished contents are built outside the cloud folder and then take the place of the
    // partial package.
    const QString contents = makePackage(Testing::testRoot() + QStringLiteral("/incoming/Miller.qvzpkg"), "downloaded");
    ASSERT_TRUE(cloud().completeDownload(path, contents));
    ASSERT_TRUE(cloud().itemAtPath(path, &item));
    EXPECT_EQ(item.status, CloudItemStatus::Current);
    EXPECT_TRUE(item.isDownloaded());
    EXPECT_TRUE(item.isUploaded());
    EXPECT_EQ(storeContents(path), "downloaded");

    ASSERT_TRUE(cloud().setUploading(path, 150)); // clamped
    ASSERT_TRUE(cloud().itemAtPath(path, &item));
    EXPECT_TRUE(item.isUploading());
    // Even at 100 percent the item is still uploading; only markCurrent ends that.
    EXPECT_FALSE(item.isUploaded());
    EXPECT_EQ(item.percent, 100);

    ASSERT_TRUE(cloud().markCurrent(path));
    ASSERT_TRUE(cloud().itemAtPath(path, &item));
    EXPECT_TRUE(item.isUploaded());
    EXPECT_EQ(cloud().items().size(), 1);
    // One for each call that changed the state: placeholder, download request, progress,
    // completion, upload and markCurrent. Creating folders and reading items add none.
    EXPECT_EQ(changes, 6);
}

TEST_F(CloudFolderTest, RefusesPathsOutsideItsDatabasesFolder)
{
    const QString outside = makePackage(Testing::testRoot() + QStringLiteral("/Outside.qvzpkg"));
    // The folder's name begins with "Databases", so a plain comparison of path beginnings would
    // take it for a part of the databases folder.
    const QString evil = makePackage(root + QStringLiteral("/Databases-evil/Evil.qvzpkg"));
    // The first three paths lie outside. The last two are inside but have unfit names: one starts
    // with a dot, the other lacks the package ending.
    for (const QString& path : {outside, evil, databases + QStringLiteral("/../Outside.qvzpkg"),
                                databases + QStringLiteral("/.orvanta-cloud.qvzpkg"), databases + QStringLiteral("/Plain")}) {
        Error error;
        EXPECT_FALSE(cloud().setUploading(path, 10, &error)) << qPrintable(path);
        EXPECT_FALSE(error.isNull());
        // The null pointer asks only whether there is such an item, without fetching it.
        EXPECT_FALSE(cloud().itemAtPath(path, nullptr));
    }
    for (const QString& name : {QStringLiteral("../x"), QStringLiteral(".hidden"), QStringLiteral("  ")}) {
        Error error;
        EXPECT_FALSE(cloud().setPlaceholder(name, 1, QDateTime(), &error)) << qPrintable(name);
        EXPECT_EQ(error.code(), FileWriteInvalidFileNameError);
    }
    EXPECT_TRUE(cloud().items().isEmpty());
    // Joined to the databases folder, "../x" would have ended up here, one level higher.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/x.qvzpkg")));
}

TEST_F(CloudFolderTest, DamagedStateFileIsIgnored)
{
    const QString path = makePackage(databases + QStringLiteral("/Miller.qvzpkg"));
    // Writes a valid state first, so that there is a file to damage and a state that differs from
    // the fallback.
    ASSERT_TRUE(cloud().setUploading(path, 20));
    QFile state(cloud().stateFolderPath() + QStringLiteral("/Miller.qvzpkg.json"));
    ASSERT_TRUE(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
    state.write("{ not json");
    state.close();
    CloudItem item;
    ASSERT_TRUE(cloud().itemAtPath(path, &item));
    // With the state unreadable, the package on disk decides: it is there, so it counts as current
    // and no longer as uploading at 20 percent.
    EXPECT_EQ(item.status, CloudItemStatus::Current);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("damaged cloud state file")));
    EXPECT_EQ(storeContents(path), "tree") << "the package is untouched";
}

// Stores two rival copies of one package, keeps the first as a separate tree, and lets the second
// replace the current contents.
TEST_F(CloudFolderTest, ConflictVersionsKeepAllAndResolve)
{
    const QString path = makePackage(databases + QStringLiteral("/Family.qvzpkg"), "current");
    const QDateTime saved = QDateTime(QDate(2024, 6, 2), QTime(8, 30), Qt::UTC);
    // Both versions get the same computer name and the same date, so only their numbers, 1 and 2,
    // and their contents tell them apart.
    const CloudFileVersion first = cloud().addConflictVersion(
        path, makePackage(Testing::testRoot() + QStringLiteral("/a/Family.qvzpkg"), "first"), QStringLiteral("iMac"), saved);
    const CloudFileVersion second = cloud().addConflictVersion(
        path, makePackage(Testing::testRoot() + QStringLiteral("/b/Family.qvzpkg"), "second"), QStringLiteral("iMac"), saved);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(second.number, 2);

    QList<CloudFileVersion> conflicts = cloud().unresolvedConflictVersionsOfItem(path);
    ASSERT_EQ(conflicts.size(), 2);
    EXPECT_EQ(conflicts[0].localizedNameOfSavingComputer, QStringLiteral("iMac"));
    EXPECT_EQ(conflicts[0].modificationDate, saved);
    EXPECT_EQ(cloud().items().size(), 1) << "conflict versions are not databases of the folder";
    // The current version is the package itself, not a stored copy of it.
    EXPECT_EQ(cloud().currentVersionOfItem(path).contentPath, path);

    // Keeping one as a tree of its own, then resolving it.
    const QString kept = Testing::testRoot() + QStringLiteral("/local/Family iMac.qvzpkg");
    QDir().mkpath(Testing::testRoot() + QStringLiteral("/local"));
    // The target may lie outside the cloud folder and need not exist yet, but its parent folder is
    // made first.
    ASSERT_TRUE(cloud().replaceItem(conflicts[0], kept));
    EXPECT_EQ(storeContents(kept), "first");
    ASSERT_TRUE(cloud().setResolved(conflicts[0], true));
    conflicts = cloud().unresolvedConflictVersionsOfItem(path);
    ASSERT_EQ(conflicts.size(), 1);
    // Resolving only marks a version: it leaves the unresolved list, while both versions remain
    // stored.
    EXPECT_EQ(cloud().otherVersionsOfItem(path).size(), 2);

    // Resolving to the second version puts its contents into the package.
    ASSERT_TRUE(cloud().replaceItem(conflicts[0], path));
    EXPECT_EQ(storeContents(path), "second");
    ASSERT_TRUE(cloud().setResolved(conflicts[0], true));
    // Resolved versions are kept until each is removed by its own call.
    for (const CloudFileVersion& version : cloud().otherVersionsOfItem(path)) EXPECT_TRUE(cloud().removeVersion(version));
    EXPECT_TRUE(cloud().otherVersionsOfItem(path).isEmpty());
    EXPECT_TRUE(cloud().unresolvedConflictVersionsOfItem(path).isEmpty());

    Error error;
    EXPECT_FALSE(cloud().removeVersion(cloud().currentVersionOfItem(path), &error));
    EXPECT_TRUE(QFileInfo(path).isDir()) << "the current version is never removed";
}

TEST_F(CloudFolderTest, WorkingCopyIsOpenedOutsideTheCloudFolder)
{
    const QString path = makePackage(databases + QStringLiteral("/Miller.qvzpkg"), "v1");
    // Gives the path of a copy to work on. Edits go there and reach the package only through
    // checkInItem.
    const QString copy = cloud().checkOutItem(path);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_FALSE(PackageFiles::isInsideFolder(copy, root));
    EXPECT_EQ(storeContents(copy), "v1");
    // Stands for an edit of the opened tree: the marker in the copy is overwritten, the one in the
    // package is not.
    QFile store(copy + QStringLiteral("/Tree.sqlite"));
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write("v2");
    store.close();
    EXPECT_EQ(storeContents(path), "v1") << "nothing reaches the cloud folder before the check-in";
    ASSERT_TRUE(cloud().checkInItem(copy, path));
    EXPECT_EQ(storeContents(path), "v2");

    // A placeholder cannot be checked out.
    ASSERT_TRUE(cloud().setPlaceholder(QStringLiteral("Away"), 1, QDateTime()));
    Error error;
    EXPECT_TRUE(cloud().checkOutItem(databases + QStringLiteral("/Away.qvzpkg"), &error).isEmpty());
    EXPECT_FALSE(error.isNull());
}

// Checks whether a path is in a folder, and directly in it, by where it really leads once links
// and ".." are worked out.
TEST(PackageFilesTest, InsideDecisionsUseCanonicalComponents)
{
    const QString base = Testing::testRoot();
    const QString folder = base + QStringLiteral("/Databases");
    QDir().mkpath(folder + QStringLiteral("/Tree.qvzpkg"));
    QDir().mkpath(base + QStringLiteral("/Databases-evil/Evil.qvzpkg"));
    QDir().mkpath(base + QStringLiteral("/Outside.qvzpkg"));
    // Three links: one in the folder that leads out, one outside that leads in, and one whose
    // target does not exist.
    QFile::link(base + QStringLiteral("/Outside.qvzpkg"), folder + QStringLiteral("/Link.qvzpkg"));
    QFile::link(folder, base + QStringLiteral("/Alias"));
    QFile::link(base + QStringLiteral("/nowhere"), folder + QStringLiteral("/Dangling.qvzpkg"));

    struct Case {
        QString path;
        bool inside;
        bool directChild;
    };
    // The path through "missing" goes up twice: once back to the folder, once to its parent, so it
    // ends outside although "missing" does not exist. The media folder is two levels down, hence
    // inside but no direct child. The folder does not count as being inside itself.
    const Case cases[] = {
        {folder + QStringLiteral("/Tree.qvzpkg"), true, true},
        {folder + QStringLiteral("/New.qvzpkg"), true, true},          // need not exist
        {folder + QStringLiteral("/Tree.qvzpkg/Media"), true, false},
        {base + QStringLiteral("/Databases-evil/Evil.qvzpkg"), false, false},
        {base + QStringLiteral("/Databases-evil"), false, false},
        {folder + QStringLiteral("/../Outside.qvzpkg"), false, false},
        {folder + QStringLiteral("/missing/../../Outside.qvzpkg"), false, false},
        {folder + QStringLiteral("/Link.qvzpkg"), false, false},       // a link out of the folder
        {folder + QStringLiteral("/Dangling.qvzpkg"), false, false},
        {base + QStringLiteral("/Alias/Tree.qvzpkg"), true, true},     // a link into it
        {folder, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PackageFiles::isInsideFolder(c.path, folder), c.inside) << qPrintable(c.path);
        EXPECT_EQ(PackageFiles::isDirectChildOfFolder(c.path, folder), c.directChild) << qPrintable(c.path);
    }
}

TEST(PackageFilesTest, NamesAndCopies)
{
    // Covers empty and blank names, both kinds of separator, two dots anywhere, a leading dot,
    // control characters and too great a length: 300 characters exceed the usual limit of 255 for
    // a file name.
    for (const QString& bad : {QString(), QStringLiteral(" \t"), QStringLiteral("a/b"), QStringLiteral("a\\b"),
                               QStringLiteral(".."), QStringLiteral("a..b"), QStringLiteral(".hidden"),
                               QStringLiteral("bell\x07"), QStringLiteral("two\nlines"), QString(300, QLatin1Char('x'))}) {
        QString reason;
        EXPECT_FALSE(PackageFiles::isValidItemName(bad, &reason)) << qPrintable(bad);
        // Each refusal has to give a reason, not just false.
        EXPECT_FALSE(reason.isEmpty());
    }
    EXPECT_TRUE(PackageFiles::isValidItemName(QStringLiteral("Müller-Family 1890.v2")));

    const QString base = Testing::testRoot() + QStringLiteral("/work");
    const QString source = makePackage(base + QStringLiteral("/Miller.qvzpkg"), "data");
    QFile::link(QStringLiteral("/etc/hostname"), source + QStringLiteral("/Media/link"));
    // "Miller" is taken by the source package, so counting starts at 2. The call only suggests a
    // path and creates nothing, as the count of entries at the end confirms.
    EXPECT_EQ(PackageFiles::uniquePath(base, QStringLiteral("Miller"), QStringLiteral("qvzpkg")),
              base + QStringLiteral("/Miller 2.qvzpkg"));
    const QString copy = base + QStringLiteral("/Copy.qvzpkg");
    ASSERT_TRUE(PackageFiles::copyItem(source, copy));
    EXPECT_EQ(storeContents(copy), "data");
    // Both checks are needed: exists follows a link and is false for one whose target is missing,
    // so it alone would overlook a copied link that leads nowhere.
    EXPECT_FALSE(QFileInfo(copy + QStringLiteral("/Media/link")).isSymLink()) << "links are not copied";
    EXPECT_FALSE(QFileInfo::exists(copy + QStringLiteral("/Media/link")));

    Error error;
    // The destination exists by now, and a copy neither replaces it nor merges into it.
    EXPECT_FALSE(PackageFiles::copyItem(source, copy, &error));
    EXPECT_EQ(error.code(), FileWriteFileExistsError);
    // A copy placed inside its own source would have to contain itself, so this is refused.
    EXPECT_FALSE(PackageFiles::copyItem(source, source + QStringLiteral("/Media/Inner.qvzpkg"), &error));
    EXPECT_FALSE(PackageFiles::copyItem(base + QStringLiteral("/Missing.qvzpkg"), base + QStringLiteral("/X.qvzpkg"), &error));
    EXPECT_EQ(error.code(), FileReadNoSuchFileError);
    // Just the source and the one good copy remain after the three refused attempts. Hidden
    // entries are counted too, so a temporary folder would be noticed.
    EXPECT_EQ(QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2)
        << "no half-made copies are left behind";
}

} // namespace CloudFolderTestSupport
