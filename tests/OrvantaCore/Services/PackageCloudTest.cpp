// Trees in the cloud folder are opened from a working copy and saved back
// whole, so that a sync tool never sees a half-written store.
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "Platform/Services/Cloud/CloudFolder.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Sets up an enabled cloud folder that holds one closed tree with a single person. The tests open
// that tree by its cloud path and compare what the cloud folder shows before and after saving.
class PackageCloudTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelClasses();
        const QString root = QDir(Testing::testRoot()).filePath(QStringLiteral("cloud"));
        ASSERT_TRUE(QDir().mkpath(root));
        Platform::CloudFolder::sharedCloudFolder().setRootPath(root);
        // The root path is set before enabling, and the folder must then report itself available;
        // databasesFolderPath() is read only after that.
        Platform::CloudFolder::sharedCloudFolder().setEnabled(true);
        ASSERT_TRUE(Platform::CloudFolder::sharedCloudFolder().isAvailable());
        cloudPackage = QDir(Platform::CloudFolder::sharedCloudFolder().databasesFolderPath()).filePath(QStringLiteral("Far.qvzpkg"));

        // A tree made locally, then placed into the cloud folder.
        const QString local = QDir(Testing::testRoot()).filePath(QStringLiteral("Far.qvzpkg"));
        // The tree is built outside the cloud folder and copied in after save(), because a copy
        // holds only the saved state. Closing the maker leaves no open controller on the local
        // tree.
        CoreDataPackageController maker(local);
        ASSERT_TRUE(maker.open().isNull());
        maker.managedObjectContext()->insertNewObject(QStringLiteral("Person"));
        ASSERT_TRUE(maker.save().isNull());
        ASSERT_TRUE(maker.copyToURL(cloudPackage, true).isNull());
        maker.close();
    }

    // The cloud folder object is shared by the whole process. Left enabled, it would still be in
    // force for tests that run later.
    void TearDown() override { Platform::CloudFolder::sharedCloudFolder().setEnabled(false); }

    // Reads the count from the package in the cloud folder, not from an open controller, and so
    // shows what a sync tool would find there.
    qint64 personsInCloudStore() const
    {
        return CoreDataPackageController::metadataForPackageAtURL(cloudPackage)
            .value(coreDataPackageController_MetadataPersonCount)
            .toLongLong();
    }

    QString cloudPackage;
};

TEST_F(PackageCloudTest, OpensAWorkingCopyAndSavesItBackWhole)
{
    CoreDataPackageController controller(cloudPackage);
    ASSERT_TRUE(controller.open().isNull());
    EXPECT_EQ(controller.url(), cloudPackage);
    const QString store = controller.managedObjectContext()->storePath();
    EXPECT_FALSE(store.startsWith(cloudPackage)) << store.toStdString();
    // Nothing of the open tree lies in the cloud folder: no lock, no journal.
    EXPECT_FALSE(QFileInfo::exists(QDir(cloudPackage).filePath(CoreDataPackageController::LockFileName)));

    controller.managedObjectContext()->insertNewObject(QStringLiteral("Person"));
    // The second person exists only in the working copy so far. The cloud package changes with
    // save(), not with the edit: 1 before, 2 after.
    EXPECT_EQ(personsInCloudStore(), 1);
    ASSERT_TRUE(controller.save().isNull());
    EXPECT_EQ(personsInCloudStore(), 2);

    // The folder around the working store. It must disappear on close, while the package in the
    // cloud folder stays.
    const QString workingCopy = QFileInfo(store).absolutePath();
    controller.close();
    EXPECT_FALSE(QFileInfo::exists(workingCopy));
    EXPECT_TRUE(QFileInfo::exists(cloudPackage));

    CoreDataPackageController again(cloudPackage);
    ASSERT_TRUE(again.open().isNull());
    EXPECT_EQ(again.managedObjectContext()->countForFetchRequest(Platform::FetchRequest(QStringLiteral("Person"))), 2);
}

TEST_F(PackageCloudTest, ATreeNotDownloadedIsNotOpened)
{
    // Announces a tree that exists in the cloud but has no package on this machine.
    ASSERT_TRUE(Platform::CloudFolder::sharedCloudFolder().setPlaceholder(QStringLiteral("Away"), 4096, QDateTime::currentDateTimeUtc()));
    const QString away = QDir(Platform::CloudFolder::sharedCloudFolder().databasesFolderPath()).filePath(QStringLiteral("Away.qvzpkg"));
    CoreDataPackageController controller(away);
    EXPECT_FALSE(controller.open().isNull());
    EXPECT_FALSE(controller.isOpen());
    // Opening a path with no package normally creates a new tree there. For a placeholder that
    // must not happen, or an empty tree would take the place of the one still to be downloaded.
    EXPECT_FALSE(QFileInfo::exists(away));
}

} // namespace

namespace {

TEST_F(PackageCloudTest, AnOpenCloudTreeIsNotRenamedOrDeleted)
{
    // Fetched through the registry instead of being constructed directly, so that the controller
    // is registered as in use when the manager is asked to rename or delete.
    auto controller = CoreDataPackageController::getOrCreatePackageControllerForURL(cloudPackage);
    ASSERT_TRUE(controller->open().isNull());
    DatabasesManager& manager = *DatabasesManager::sharedDatabasesManager();
    EXPECT_FALSE(manager.renameDatabaseAtURL(cloudPackage, QStringLiteral("Near")));
    EXPECT_FALSE(manager.deleteDatabaseAtURL(cloudPackage));
    EXPECT_TRUE(QFileInfo::exists(cloudPackage));
    controller->close();
    CoreDataPackageController::removePackageController(controller);
    // The same rename that was refused before succeeds once the tree is closed and its controller
    // handed back.
    EXPECT_TRUE(manager.renameDatabaseAtURL(cloudPackage, QStringLiteral("Near")));
}

} // namespace
