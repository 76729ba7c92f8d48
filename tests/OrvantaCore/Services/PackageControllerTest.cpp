/*
 * Checks the life of a tree package on disk: creating, saving, locking, moving, copying, upgrading
 * and refusing it. Helpers build a closed package, alter its store with raw SQL or its files
 * directly, and take a snapshot of all bytes; a test then opens the package through
 * CoreDataPackageController and compares the error code, the records and the files. An open
 * controller holds a lock on its package, so a test has to close one controller before another can
 * open the same tree. Further tests cover the controller registry, icons, default settings, the
 * shrinking of stored pictures, and packages with links, pipes or devices in place of plain files.
 */
#include "OrvantaCore/Gedcom/GedcomExporter.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/OrvantaCoreConstants.h"
#include "OrvantaCore/Services/CoreDataModelHelper.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabaseMediaRecompressor.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/SqliteStore.h"
#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include "../HostileMediaFiles.h"

namespace PackageControllerTestSupport {

// Only builds a path below the test's root folder; nothing is created there.
QString packagePath(const QString& name)
{
    return QDir(Testing::testRoot()).filePath(name + QStringLiteral(".qvzpkg"));
}

// Every file below a folder with its bytes, to prove a refused package is untouched.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    // A sorted map keyed by relative path, so two snapshots are equal exactly when the listed
    // names and contents agree.
    QMap<QString, QByteArray> files;
    // The Hidden flag matters, because the lock file's name starts with a dot and would otherwise
    // go unnoticed.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // A folder cannot be opened for reading, so it is recorded with a marker. An added or
        // removed empty folder therefore shows up as a difference too.
        files.insert(QDir(folder).relativeFilePath(path), file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<dir>"));
    }
    return files;
}

// Inserts without saving. A test that needs the persons on disk has to call save() itself, and one
// test relies on being able to leave that out.
void addPersons(Platform::ManagedObjectContext* context, const QStringList& names)
{
    for (const QString& name : names) {
        auto person = context->insertNewObject(QStringLiteral("Person"));
        person->setValueForKey(name, QStringLiteral("firstName"));
    }
}

// Counts what the context sees, including records that have not been saved yet.
qint64 count(Platform::ManagedObjectContext* context, const QString& entity)
{
    return context->countForFetchRequest(Platform::FetchRequest(entity));
}

// A new package holding the given persons and one family, saved and closed.
void makePackage(const QString& path, const QStringList& persons)
{
    // The controller is closed before returning, which releases the lock and leaves the store free
    // for raw SQL or for another controller. A failed ASSERT returns from this helper only, not
    // from the calling test.
    CoreDataPackageController controller(path);
    ASSERT_TRUE(controller.open().isNull());
    addPersons(controller.managedObjectContext(), persons);
    controller.managedObjectContext()->insertNewObject(QStringLiteral("Family"));
    ASSERT_TRUE(controller.save().isNull());
    controller.close();
}

// Writes raw SQL into a closed package's store.
void execInStore(const QString& packagePath, const QString& sql, const QByteArray& blob = QByteArray())
{
    // Bypasses the controller to bring a store into a state that saving would not produce, such as
    // a foreign version number. The package must be closed, and the statement must not return
    // rows, since a single step is expected to finish it.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(CoreDataPackageController::storePathForPackage(packagePath)).constData(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.toUtf8().constData(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // Only statements with a "?" are given a blob; a null array means there is nothing to bind.
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes.
    if (!blob.isNull()) sqlite3_bind_blob(statement, 1, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
    // The statement has to be finalized first, because sqlite3_close() refuses to close a
    // connection that still has prepared statements.
    sqlite3_finalize(statement);
    sqlite3_close(db);
}

// Returns an empty map for a missing file and for unreadable JSON alike, so callers compare values
// rather than test for an error.
QVariantMap readInfo(const QString& packagePath)
{
    QFile file(QDir(packagePath).filePath(QStringLiteral("Info.json")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object().toVariantMap();
}

} // namespace PackageControllerTestSupport

using namespace PackageControllerTestSupport;

class PackageControllerTest : public ::testing::Test {
protected:
    void SetUp() override { registerModelClasses(); }
};

TEST_F(PackageControllerTest, CreateSaveCloseAndReopenKeepRecordsAndMetadata)
{
    const QString path = packagePath(QStringLiteral("Miller Family"));
    QString databaseID;
    {
        // The inner block ends the first controller's life, so everything checked after it comes
        // from disk.
        CoreDataPackageController controller(path);
        ASSERT_TRUE(controller.open().isNull());
        // Store, media folder and lock file must exist right after open(), before anything has
        // been saved.
        EXPECT_TRUE(QFileInfo(QDir(path).filePath(QStringLiteral("Tree.sqlite"))).isFile());
        EXPECT_TRUE(QFileInfo(QDir(path).filePath(QStringLiteral("Media"))).isDir());
        EXPECT_TRUE(QFileInfo::exists(QDir(path).filePath(QStringLiteral(".orvanta-lock"))));
        // The media folder is looked up through the context, so code that only has the context
        // still finds the package it belongs to.
        EXPECT_EQ(MediaStorage::mediaFolder(controller.managedObjectContext()), QDir(path).filePath(QStringLiteral("Media")));
        EXPECT_FALSE(controller.isTemporaryURL());
        databaseID = controller.metadataValueForKey(coreDataPackageController_MetadataDatabaseIDKey).toString();
        EXPECT_EQ(databaseID.size(), 36);

        addPersons(controller.managedObjectContext(), {QStringLiteral("Anna"), QStringLiteral("Ben")});
        controller.managedObjectContext()->insertNewObject(QStringLiteral("Family"));
        ASSERT_TRUE(controller.save().isNull());
        // save() refreshes the person count in the controller's own metadata, so the new value is
        // there without reopening.
        EXPECT_EQ(controller.metadataValueForKey(coreDataPackageController_MetadataPersonCount).toLongLong(), 2);
        controller.close();
        EXPECT_FALSE(controller.isOpen());
        // Closing removes the lock file; a leftover one would be part of the package on disk.
        EXPECT_FALSE(QFileInfo::exists(QDir(path).filePath(QStringLiteral(".orvanta-lock"))));
    }

    // Reads the file directly, independent of the controller, to pin the key names and values
    // written to disk.
    const QVariantMap info = readInfo(path);
    EXPECT_EQ(info.value(QStringLiteral("format")).toString(), QStringLiteral("orvanta-tree"));
    EXPECT_EQ(info.value(QStringLiteral("databaseID")).toString(), databaseID);
    EXPECT_EQ(info.value(QStringLiteral("personCount")).toLongLong(), 2);
    EXPECT_EQ(info.value(QStringLiteral("familyCount")).toLongLong(), 1);
    EXPECT_EQ(info.value(QStringLiteral("databaseVersion")).toLongLong(), CoreDataModelHelper::currentDatabaseVersion());
    EXPECT_FALSE(info.value(QStringLiteral("modificationDate")).toString().isEmpty());

    // The same counts through the static call, which works on a closed package without creating a
    // controller.
    const QVariantMap metadata = CoreDataPackageController::metadataForPackageAtURL(path);
    EXPECT_EQ(metadata.value(coreDataPackageController_MetadataPersonCount).toLongLong(), 2);
    EXPECT_EQ(metadata.value(coreDataPackageController_MetadataFamilyCount).toLongLong(), 1);

    CoreDataPackageController reopened(path);
    ASSERT_TRUE(reopened.open().isNull());
    EXPECT_EQ(count(reopened.managedObjectContext(), QStringLiteral("Person")), 2);
    EXPECT_EQ(reopened.metadataValueForKey(coreDataPackageController_MetadataDatabaseIDKey).toString(), databaseID);
    // Saving without changes leaves the modification date alone.
    ASSERT_TRUE(reopened.save().isNull());
    EXPECT_EQ(readInfo(path).value(QStringLiteral("modificationDate")), info.value(QStringLiteral("modificationDate")));
}

TEST_F(PackageControllerTest, MetadataFallsBackToTheStoreWithoutWriting)
{
    const QString path = packagePath(QStringLiteral("Fallback"));
    makePackage(path, {QStringLiteral("Carl")});
    // Without Info.json the person count can come only from the store.
    QFile::remove(QDir(path).filePath(QStringLiteral("Info.json")));
    // Taken after the removal, so the comparison below proves that the lookup neither wrote
    // Info.json anew nor left any file beside the store.
    const auto before = snapshot(path);
    const QVariantMap metadata = CoreDataPackageController::metadataForPackageAtURL(path);
    EXPECT_EQ(metadata.value(coreDataPackageController_MetadataPersonCount).toLongLong(), 1);
    // This key is kept in the store's metadata table for internal use and must not leak into the
    // result.
    EXPECT_FALSE(metadata.contains(QStringLiteral("_modelVersion")));
    EXPECT_EQ(snapshot(path), before);
    // A package that does not exist gives an empty map, and asking for it is no failure.
    EXPECT_TRUE(CoreDataPackageController::metadataForPackageAtURL(packagePath(QStringLiteral("Nothing"))).isEmpty());
}

TEST_F(PackageControllerTest, SecondOpenerIsRefusedWhileTheTreeIsOpen)
{
    const QString path = packagePath(QStringLiteral("Locked"));
    CoreDataPackageController first(path);
    ASSERT_TRUE(first.open().isNull());
    // Two controllers in one process already compete for the lock, so the refusal does not depend
    // on a second program.
    CoreDataPackageController second(path);
    const Platform::Error error = second.open();
    EXPECT_EQ(error.domain(), QStringLiteral("Orvanta"));
    EXPECT_EQ(error.code(), CoreDataPackageControllerInUseError);
    EXPECT_FALSE(second.isOpen());
    // The refused attempt must not disturb the controller that holds the tree.
    EXPECT_TRUE(first.isOpen());
    first.close();
    // The refused controller object stays usable and can open the tree as soon as the first one is
    // closed.
    EXPECT_TRUE(second.open().isNull());
}

TEST_F(PackageControllerTest, NewerVersionsAreRefusedWithCode1000AndTheFileUnchanged)
{
    // Each case raises one of the two version numbers by one and leaves the other at its current
    // value, so either alone must be enough for a refusal.
    const struct {
        const char* key;
        qint64 value;
    } cases[] = {
        {"databaseVersion", CoreDataModelHelper::currentDatabaseVersion() + 1},
        {"_modelVersion", CoreDataModelHelper::currentModelVersion() + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        const QString path = packagePath(QString::fromLatin1(c.key));
        makePackage(path, {QStringLiteral("Dora")});
        // The key is put into the SQL text and the value is bound as an encoded blob, the form in
        // which the metadata table holds its values.
        execInStore(path, QStringLiteral("INSERT OR REPLACE INTO orvanta_metadata (key, value) VALUES ('%1', ?)").arg(QString::fromLatin1(c.key)),
                    Platform::PropertyList::encodeDocument(c.value));
        const auto before = snapshot(path);
        CoreDataPackageController controller(path);
        const Platform::Error error = controller.open();
        EXPECT_EQ(error.domain(), QStringLiteral("Orvanta"));
        // The bare number is deliberate here: the test pins the value itself, so renumbering the
        // constant would be noticed.
        EXPECT_EQ(error.code(), 1000);
        EXPECT_FALSE(controller.isOpen());
        // A refused package must stay byte for byte the same, so that a program that knows the
        // newer version can still open it.
        EXPECT_EQ(snapshot(path), before);
    }
}

TEST_F(PackageControllerTest, FoldersThatAreNotTreesAndDamagedStoresAreRefusedUnchanged)
{
    const QString root = Testing::testRoot();
    // Has the right extension but no store inside, and holds a foreign file that must not be
    // touched.
    const QString plainFolder = packagePath(QStringLiteral("Plain"));
    QDir().mkpath(plainFolder);
    QFile note(QDir(plainFolder).filePath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(note.open(QIODevice::WriteOnly));
    note.write("not a tree");
    note.close();

    const QString textStore = packagePath(QStringLiteral("Text"));
    QDir().mkpath(textStore);
    QFile text(CoreDataPackageController::storePathForPackage(textStore));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // The store has the right name, but its content has no SQLite header, so the folder does not
    // count as a tree.
    text.write(QByteArray(8192, 'x'));
    text.close();

    const QString damaged = packagePath(QStringLiteral("Damaged"));
    makePackage(damaged, {QStringLiteral("Emil"), QStringLiteral("Frida")});
    {
        // Keep the header page, spoil every page after it.
        QFile store(CoreDataPackageController::storePathForPackage(damaged));
        ASSERT_TRUE(store.open(QIODevice::ReadWrite));
        const qint64 size = store.size();
        // Guards the write below: in a store of one page nothing would be spoiled and the case
        // would prove nothing.
        ASSERT_GT(size, 4096);
        store.seek(4096);
        // With its header intact the file still passes as a store, so the refusal must report
        // damage rather than "not a package". This is the only case with that code.
        store.write(QByteArray(size - 4096, char(0xAB)));
    }

    // Here the package path itself is a plain file instead of a folder.
    const QString plainFile = QDir(root).filePath(QStringLiteral("File.qvzpkg"));
    QFile file(plainFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();

    const struct {
        QString path;
        qint64 code;
    } cases[] = {
        {plainFolder, CoreDataPackageControllerNotAPackageError},
        {textStore, CoreDataPackageControllerNotAPackageError},
        {damaged, CoreDataPackageControllerDamagedError},
        {plainFile, CoreDataPackageControllerNotAPackageError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Covers the whole root folder rather than the one package, so a stray file written beside
        // the package would be noticed too.
        const auto before = snapshot(root);
        CoreDataPackageController controller(c.path);
        const Platform::Error error = controller.open();
        EXPECT_EQ(error.domain(), QStringLiteral("Orvanta"));
        EXPECT_EQ(error.code(), c.code);
        EXPECT_FALSE(error.localizedDescription().isEmpty());
        EXPECT_FALSE(controller.isOpen());
        EXPECT_EQ(snapshot(root), before);
    }
}

TEST_F(PackageControllerTest, MissingDamagedOrStaleInfoFileIsRebuiltOnOpen)
{
    // A null array stands for "remove the file" and is told apart from content by isNull(). The
    // damaged text breaks off in the middle of a string. The stale text is valid JSON with wrong
    // values: 99 persons instead of 3 and 7 families instead of 1.
    const struct {
        const char* name;
        QByteArray content; // null: removed
    } cases[] = {
        {"missing", QByteArray()},
        {"damaged", QByteArray("{\"format\": \"orvanta-tr")},
        {"stale", QByteArray(R"({"format":"orvanta-tree","databaseID":"X","personCount":99,"familyCount":7})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = packagePath(QString::fromLatin1(c.name));
        makePackage(path, {QStringLiteral("Gert"), QStringLiteral("Hanna"), QStringLiteral("Ida")});
        // Read before the file is altered; it is what the rebuilt file has to match, including the
        // database ID and the modification date.
        const QVariantMap original = readInfo(path);
        const QString infoPath = QDir(path).filePath(QStringLiteral("Info.json"));
        QFile::remove(infoPath);
        // The file object lives only in this block, so the content is written out before the
        // controller opens the package.
        if (!c.content.isNull()) {
            QFile info(infoPath);
            ASSERT_TRUE(info.open(QIODevice::WriteOnly));
            info.write(c.content);
        }
        CoreDataPackageController controller(path);
        ASSERT_TRUE(controller.open().isNull());
        // Compared while the tree is still open and unsaved, so it is open() that rebuilds the
        // file, and it does so from the store.
        EXPECT_EQ(readInfo(path), original);
    }
}

TEST_F(PackageControllerTest, OlderModelIsUpgradedAndItsCachesRecomputed)
{
    const QString path = packagePath(QStringLiteral("Older"));
    makePackage(path, {QStringLiteral("Jana")});
    // Empties the cached name, so that finding it filled afterwards proves it was computed again
    // and not simply kept.
    execInStore(path, QStringLiteral("UPDATE e_Person SET a_cached_fullName = NULL"));
    // Claims an older model version. The case tests an upgrade only while the current model
    // version is above 1.
    execInStore(path, QStringLiteral("UPDATE orvanta_metadata SET value = ? WHERE key = '_modelVersion'"),
                Platform::PropertyList::encodeDocument(qint64(1)));

    CoreDataPackageController controller(path);
    ASSERT_TRUE(controller.open().isNull());
    const auto persons = controller.managedObjectContext()->executeFetchRequest(Platform::FetchRequest(QStringLiteral("Person")));
    ASSERT_EQ(persons.size(), 1);
    EXPECT_TRUE(persons.first()->valueForKey(QStringLiteral("cached_fullName")).toString().contains(QStringLiteral("Jana")));
    // The test never calls save(), so whatever the next controller finds on disk was written by
    // opening the tree.
    controller.close();
    // The upgrade was saved: the store now carries the current model version.
    EXPECT_EQ(CoreDataPackageController::metadataForPackageAtURL(path).value(QStringLiteral("personCount")).toLongLong(), 1);
    CoreDataPackageController again(path);
    ASSERT_TRUE(again.open().isNull());
    // Asks the store itself, because the metadata lookup does not hand out the model version.
    EXPECT_EQ(again.managedObjectContext()->store()->storedModelVersion(), CoreDataModelHelper::currentModelVersion());
}

TEST_F(PackageControllerTest, ChangeURLMovesTheOpenPackageAndPostsTheNotification)
{
    // An empty path makes a new tree in a temporary folder of its own, which carries the display
    // name "Untitled" until the tree is moved.
    auto controller = CoreDataPackageController::getOrCreatePackageControllerForURL(QString());
    ASSERT_TRUE(controller);
    ASSERT_TRUE(controller->open().isNull());
    EXPECT_TRUE(controller->isTemporaryURL());
    EXPECT_EQ(CoreDataPackageController::displayNameForPackageAtURL(controller->url()), QStringLiteral("Untitled"));
    // Kept because url() changes with the move and the old place has to be checked afterwards.
    const QString temporaryPath = controller->url();
    addPersons(controller->managedObjectContext(), {QStringLiteral("Karl")});
    ASSERT_TRUE(controller->save().isNull());

    QList<QObject*> senders;
    QObject owner;
    // Collects the sender of each notification, so that both the number of posts and the
    // controller they name can be checked.
    Platform::NotificationCenter::defaultCenter().addObserver(&owner, CoreDataPackageControllerURLDidChange, QVariant(),
                                                              [&](const Platform::Notification& n) {
                                                                  senders.append(n.object.value<QObject*>());
                                                              });
    const QString named = packagePath(QStringLiteral("Named"));
    ASSERT_TRUE(controller->changeURLTo(named).isNull());
    // Exactly one entry: the move posts once, with the moved controller as the sender.
    EXPECT_EQ(senders, QList<QObject*>{controller.get()});
    EXPECT_EQ(controller->url(), named);
    EXPECT_FALSE(controller->isTemporaryURL());
    EXPECT_FALSE(QFileInfo::exists(temporaryPath));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(temporaryPath).absolutePath())); // the untitled tree's own folder went too
    // The lookup finds the controller under its new path, so the registry followed the move. It
    // also counts as one more user, which is handed back on the next line.
    EXPECT_EQ(CoreDataPackageController::getPackageControllerForURL(named), controller);
    CoreDataPackageController::removePackageController(controller);
    // The media folder must follow the store. A path remembered from before would point into the
    // deleted temporary folder.
    EXPECT_EQ(MediaStorage::mediaFolder(controller->managedObjectContext()), QDir(named).filePath(QStringLiteral("Media")));

    // Same place: nothing happens. A taken place: refused.
    ASSERT_TRUE(controller->changeURLTo(named).isNull());
    const QString taken = packagePath(QStringLiteral("Taken"));
    QDir().mkpath(taken);
    EXPECT_EQ(controller->changeURLTo(taken).code(), CoreDataPackageControllerFileError);
    // Still the one post of the real move: neither the no-op nor the refused move has posted.
    EXPECT_EQ(senders.size(), 1);

    // The moved tree keeps working and is locked at its new place.
    addPersons(controller->managedObjectContext(), {QStringLiteral("Lena")});
    ASSERT_TRUE(controller->save().isNull());
    CoreDataPackageController other(named);
    // A second controller is turned away at the new path, which shows that the lock moved along
    // with the package.
    EXPECT_EQ(other.open().code(), CoreDataPackageControllerInUseError);
    controller->close();
    CoreDataPackageController::removePackageController(controller);
    ASSERT_TRUE(other.open().isNull());
    // One person was saved before the move and one after it, so both must be found at the new
    // place.
    EXPECT_EQ(count(other.managedObjectContext(), QStringLiteral("Person")), 2);
}

TEST_F(PackageControllerTest, TemporaryTreeIsDeletedWithItsFolder)
{
    auto controller = CoreDataPackageController::getOrCreatePackageControllerForURL(QString());
    ASSERT_TRUE(controller->open().isNull());
    // Taken beforehand, because the folder is looked for after the tree has been deleted.
    const QString path = controller->url();
    // Called on an open tree: deleting also closes it. For a temporary tree the folder made around
    // it goes as well.
    EXPECT_TRUE(controller->deletePackage().isNull());
    EXPECT_FALSE(controller->isOpen());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath()));
    CoreDataPackageController::removePackageController(controller);
}

TEST_F(PackageControllerTest, CopyOfAnOpenTreeHoldsTheSavedStateAndMediaOnRequest)
{
    const QString path = packagePath(QStringLiteral("Source"));
    CoreDataPackageController controller(path);
    ASSERT_TRUE(controller.open().isNull());
    addPersons(controller.managedObjectContext(), {QStringLiteral("Mia"), QStringLiteral("Noah")});
    ASSERT_TRUE(controller.save().isNull());
    // Left unsaved on purpose: the open tree now has three persons and its saved state has two.
    addPersons(controller.managedObjectContext(), {QStringLiteral("Unsaved")});
    // Placed straight into the media folder with no record pointing to it, so the copy goes by the
    // files in the folder and not by the records.
    QFile media(QDir(path).filePath(QStringLiteral("Media/photo.jpg")));
    ASSERT_TRUE(media.open(QIODevice::WriteOnly));
    media.write("picture bytes");
    media.close();

    const QString withMedia = packagePath(QStringLiteral("With Media"));
    const QString withoutMedia = packagePath(QStringLiteral("Without Media"));
    ASSERT_TRUE(controller.copyToURL(withMedia, true).isNull());
    ASSERT_TRUE(controller.copyToURL(withoutMedia, false).isNull());
    EXPECT_TRUE(controller.isOpen());
    // Copying neither saves nor discards pending changes: the unsaved person is still in the open
    // tree.
    EXPECT_EQ(count(controller.managedObjectContext(), QStringLiteral("Person")), 3);

    // A taken place is refused and left alone.
    const auto before = snapshot(withMedia);
    // The existing copy must survive a second attempt unchanged, so copying neither overwrites nor
    // merges.
    EXPECT_EQ(controller.copyToURL(withMedia, true).code(), CoreDataPackageControllerFileError);
    EXPECT_EQ(snapshot(withMedia), before);

    const struct {
        QString path;
        bool hasMedia;
    } cases[] = {{withMedia, true}, {withoutMedia, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(QFileInfo::exists(QDir(c.path).filePath(QStringLiteral("Media/photo.jpg"))), c.hasMedia);
        // A lock file carried over would belong to the source. Without it the copy can be opened
        // while the source is still open.
        EXPECT_FALSE(QFileInfo::exists(QDir(c.path).filePath(QStringLiteral(".orvanta-lock"))));
        CoreDataPackageController copy(c.path);
        ASSERT_TRUE(copy.open().isNull());
        // Two and not three: the copy holds the last saved state.
        EXPECT_EQ(count(copy.managedObjectContext(), QStringLiteral("Person")), 2);
        // The copy keeps the database ID of its source, so the ID alone does not tell the two
        // packages apart.
        EXPECT_EQ(copy.metadataValueForKey(coreDataPackageController_MetadataDatabaseIDKey),
                  controller.metadataValueForKey(coreDataPackageController_MetadataDatabaseIDKey));
    }
    // The listing includes hidden entries, since a temporary name starting with a dot would
    // otherwise escape the check. Nothing named as partial work may remain, not even after the
    // refused copy.
    QStringList leftovers = QDir(Testing::testRoot()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_TRUE(leftovers.filter(QStringLiteral(".partial-")).isEmpty()) << leftovers.join(u',').toStdString();
}

TEST_F(PackageControllerTest, RegistryHandsOutOneControllerPerPackageUntilHandedBack)
{
    const QString path = packagePath(QStringLiteral("Registered"));
    EXPECT_FALSE(CoreDataPackageController::isAnyPackageControllerInUse());
    auto first = CoreDataPackageController::getOrCreatePackageControllerForURL(path);
    // The same place spelled differently, with "./" in the path. Both spellings must lead to the
    // same controller, or one package would get two.
    auto second = CoreDataPackageController::getOrCreatePackageControllerForURL(QDir(Testing::testRoot()).filePath(QStringLiteral("./Registered.qvzpkg")));
    EXPECT_EQ(first, second);
    // This lookup finds open trees only, while getOrCreate hands out a controller that has not
    // been opened.
    EXPECT_EQ(CoreDataPackageController::getPackageControllerForURL(path), nullptr); // not open yet
    EXPECT_FALSE(CoreDataPackageController::isAnyPackageControllerInUse());

    ASSERT_TRUE(first->open().isNull());
    EXPECT_TRUE(CoreDataPackageController::isAnyPackageControllerInUse());
    auto looked = CoreDataPackageController::getPackageControllerForURL(path);
    EXPECT_EQ(looked, first);
    // Every successful fetch counts as a user. The two getOrCreate calls and the lookup make
    // three; handing back two leaves one, so the controller stays registered.
    CoreDataPackageController::removePackageController(looked);
    CoreDataPackageController::removePackageController(second);
    EXPECT_EQ(CoreDataPackageController::getOrCreatePackageControllerForURL(path), first); // one user left
    // Gives back the use added by the check just above, which returns the count from two to one.
    CoreDataPackageController::removePackageController(first);

    first->close();
    EXPECT_FALSE(CoreDataPackageController::isAnyPackageControllerInUse());
    // The last user leaves and the entry goes with it, so the next request for the same path
    // builds a new controller.
    CoreDataPackageController::removePackageController(first);
    auto fresh = CoreDataPackageController::getOrCreatePackageControllerForURL(path);
    EXPECT_NE(fresh, first);
    CoreDataPackageController::removePackageController(fresh);
}

TEST_F(PackageControllerTest, IconShowsACardForAnyPath)
{
    const QString path = packagePath(QStringLiteral("Ortiz"));
    makePackage(path, {QStringLiteral("Paula")});
    // An explicit size and option; the picture must have exactly the requested size. With 0
    // instead of 1 as the last argument it must look different.
    const QImage card = CoreDataPackageController::generateIconForPackageControllerAtURL(path, QSize(512, 512), 1);
    ASSERT_EQ(card.size(), QSize(512, 512));
    EXPECT_EQ(qAlpha(card.pixel(2, 2)), 0);          // transparent margin
    EXPECT_EQ(qAlpha(card.pixel(256, 470)), 255);    // the card itself
    EXPECT_NE(card, CoreDataPackageController::generateIconForPackageControllerAtURL(path, QSize(512, 512), 0));
    // A path without a package still yields a picture, so a caller can draw an entry whose tree is
    // gone.
    EXPECT_FALSE(CoreDataPackageController::generateIconForPackageControllerAtURL(packagePath(QStringLiteral("Gone"))).isNull());
}

TEST_F(PackageControllerTest, UserDefaultsOfNameFormatsFollowTheNameFormat)
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // Only the general name format is set, and it must be set before setStandardUserDefaults()
    // runs: the format for sorting then takes over the 3.
    defaults->setObject(qint64(3), coreDataPackageController_NameFormatUserDefaultsKey);
    CoreDataPackageController::setStandardUserDefaults();
    EXPECT_EQ(defaults->integerForKey(coreDataPackageController_NameFormatForSortingUserDefaultsKey), 3);
    EXPECT_TRUE(defaults->boolForKey(coreDataPackageController_NameFormatForSortingIncludesNamePrefixUserDefaultsKey));
    EXPECT_FALSE(defaults->arrayForKey(coreDataPackageController_DateFormatUserDefaultsKey).isEmpty());
}

namespace PackageControllerTestSupport {

// Gives the encoded file content of an image in memory, which is the form that the picture
// attributes store.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

} // namespace PackageControllerTestSupport

TEST_F(PackageControllerTest, RecompressorShrinksOversizedStoredPictures)
{
    const QString path = packagePath(QStringLiteral("Pictures"));
    // Very wide but only 20 pixels high, so it breaks the limit on the side length without holding
    // many pixels.
    QImage wide(5000, 20, QImage::Format_RGB32);
    wide.fill(Qt::darkGreen);
    // Random pixels hardly compress, so even 300 by 300 gives a PNG above the thumbnail limit; the
    // assertion below makes sure of it. The mask sets the alpha byte, which this image format
    // expects to be 0xff.
    QImage noisy(300, 300, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x) noisy.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
    const QByteArray noisyPNG = encoded(noisy, "PNG");
    ASSERT_GT(noisyPNG.size(), DatabaseMediaRecompressor::MaximumThumbnailBytes);
    // Within the limits, kept as bytes so that the stored picture can be compared exactly later
    // on.
    const QByteArray small = encoded(noisy.scaled(50, 50), "PNG");
    {
        CoreDataPackageController controller(path);
        ASSERT_TRUE(controller.open().isNull());
        // One record with both parts too large, the picture by its side and the thumbnail by its
        // bytes. The second record has a small picture and no thumbnail.
        auto big = controller.managedObjectContext()->insertNewObject(QStringLiteral("MediaPicture"));
        big->setValueForKey(encoded(wide, "PNG"), QStringLiteral("pictureData"));
        big->setValueForKey(noisyPNG, QStringLiteral("thumbnailData"));
        auto fine = controller.managedObjectContext()->insertNewObject(QStringLiteral("MediaPicture"));
        fine->setValueForKey(small, QStringLiteral("pictureData"));
        ASSERT_TRUE(controller.save().isNull());
    }
    // Both questions concern the same stored pictures and differ only in the version passed. At
    // the current version the answer is no, although the oversized picture is still there.
    EXPECT_TRUE(DatabaseMediaRecompressor::needsToRecompressMediaForDatabaseAtPath(path, CoreDataModelHelper::currentDatabaseVersion() - 1));
    EXPECT_FALSE(DatabaseMediaRecompressor::needsToRecompressMediaForDatabaseAtPath(path, CoreDataModelHelper::currentDatabaseVersion()));

    DatabaseMediaRecompressor recompressor(path);
    // Counts records and not images: picture and thumbnail of the one record are both shrunk, and
    // the small picture is not counted.
    EXPECT_EQ(recompressor.recompressMedia(), 1);
    EXPECT_TRUE(Testing::logContains(QStringLiteral("Recompressed Images: 1")));
    // The older version is passed again and the answer has changed, so the stored pictures are
    // looked at as well as the version.
    EXPECT_FALSE(DatabaseMediaRecompressor::needsToRecompressMediaForDatabaseAtPath(path, CoreDataModelHelper::currentDatabaseVersion() - 1));

    // Opens while the recompressor object still exists, so that object must not keep the package
    // locked once its work is done.
    CoreDataPackageController controller(path);
    ASSERT_TRUE(controller.open().isNull());
    const auto pictures = controller.managedObjectContext()->executeFetchRequest(Platform::FetchRequest(QStringLiteral("MediaPicture")));
    ASSERT_EQ(pictures.size(), 2);
    for (const auto& picture : pictures) {
        const QImage image = QImage::fromData(picture->valueForKey(QStringLiteral("pictureData")).toByteArray());
        ASSERT_FALSE(image.isNull());
        EXPECT_LE(image.width(), DatabaseMediaRecompressor::MaximumPictureSide);
        const QByteArray thumbnail = picture->valueForKey(QStringLiteral("thumbnailData")).toByteArray();
        // Only the small picture was stored without a thumbnail, so an empty one identifies it.
        // Its bytes must be identical, which rules out a needless second encoding.
        if (thumbnail.isEmpty()) {
            EXPECT_EQ(picture->valueForKey(QStringLiteral("pictureData")).toByteArray(), small); // left alone
            continue;
        }
        EXPECT_LE(thumbnail.size(), DatabaseMediaRecompressor::MaximumThumbnailBytes);
        EXPECT_LE(QImage::fromData(thumbnail).width(), DatabaseMediaRecompressor::MaximumThumbnailSide);
    }
    controller.close();
    // A missing package gives -1, distinct from a count of pictures.
    EXPECT_EQ(DatabaseMediaRecompressor(packagePath(QStringLiteral("Absent"))).recompressMedia(), -1);
}

// A package made elsewhere may hold a device, a pipe or a link where its own
// files belong. Each is refused at once (a pipe has no writer here: a reader
// that opened it would wait for good), the tree is left as it was, and the
// good tree beside it opens.
TEST_F(PackageControllerTest, APackageWhoseFilesAreNoPlainFilesIsRefusedAtOnceAndLeftAsItWas)
{
    const QString root = Testing::testRoot();
    // A real Info.json placed outside any package. A link to it leads to perfectly valid content,
    // so a refusal can only be due to the link.
    const QString elsewhere = QDir(root).filePath(QStringLiteral("elsewhere.json"));
    const QString good = packagePath(QStringLiteral("Good"));
    makePackage(good, {QStringLiteral("Anna")});
    ASSERT_TRUE(QFile::copy(QDir(good).filePath(QStringLiteral("Info.json")), elsewhere));

    const auto pipe = [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; };
    // Reading the device behind this link never comes to an end, so a reader that trusted the file
    // name would not return.
    const auto zero = [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); };
    // Starts like a genuine Info.json and is then stretched to 2 MiB, so that its size is what
    // stands out. resize() fills up without writing the bytes one by one.
    const auto large = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("{\"format\": \"orvanta-tree\", ") > 0 && file.resize(2 * 1024 * 1024);
    };
    const auto folder = [](const QString& path) { return QDir().mkdir(path); };
    const auto outside = [&elsewhere](const QString& path) { return QFile::link(elsewhere, path); };
    // The makers are lambdas of different types, and std::function lets them share one table. Each
    // returns whether the entry was really created.
    const struct {
        const char* name;
        QString file;
        std::function<bool(const QString&)> make;
    } cases[] = {
        {"InfoDevice", QStringLiteral("Info.json"), zero},
        {"InfoPipe", QStringLiteral("Info.json"), pipe},
        {"InfoTooLarge", QStringLiteral("Info.json"), large},
        {"InfoFolder", QStringLiteral("Info.json"), folder},
        {"InfoOutside", QStringLiteral("Info.json"), outside},
        {"StorePipe", QStringLiteral("Tree.sqlite"), pipe},
        {"StoreDevice", QStringLiteral("Tree.sqlite"), zero},
        {"StoreLogPipe", QStringLiteral("Tree.sqlite-wal"), pipe},
        {"LockPipe", QStringLiteral(".orvanta-lock"), pipe},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = packagePath(QString::fromLatin1(c.name));
        makePackage(path, {QStringLiteral("Berta")});
        const QString target = QDir(path).filePath(c.file);
        // A link or pipe cannot be created under a name already taken. The result is ignored
        // because a closed package need not have a lock or a log file; a failure would show in the
        // next assertion.
        QFile::remove(target);
        ASSERT_TRUE(c.make(target));
        struct stat before;
        // lstat() describes the entry itself and neither follows a link nor opens a pipe. A
        // snapshot of the bytes would not do here, since it reads what it lists.
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &before), 0);

        const Platform::Error refused = CoreDataPackageController::refusalForPackageAtURL(path);
        EXPECT_EQ(refused.domain(), QStringLiteral("Orvanta"));
        EXPECT_EQ(refused.code(), CoreDataPackageControllerUnsafeFileError);
        // The message has to name both the package and the offending file, so that a user can find
        // it.
        EXPECT_TRUE(refused.localizedDescription().contains(QString::fromLatin1(c.name))) << refused.localizedDescription().toStdString();
        EXPECT_TRUE(refused.localizedDescription().contains(c.file)) << refused.localizedDescription().toStdString();
        // The check, the metadata lookup and the icon meet the same entry. The check reports the
        // same code, the metadata stay empty and the icon is still drawn; none of them may hang.
        EXPECT_EQ(CoreDataPackageController::checkPackageAtURL(path).code(), CoreDataPackageControllerUnsafeFileError);
        EXPECT_TRUE(CoreDataPackageController::metadataForPackageAtURL(path).isEmpty());
        EXPECT_FALSE(CoreDataPackageController::generateIconForPackageControllerAtURL(path).isNull());

        // The direct way in must refuse as well, whether or not a caller has asked for the refusal
        // first.
        CoreDataPackageController controller(path);
        const Platform::Error error = controller.open();
        EXPECT_EQ(error.code(), CoreDataPackageControllerUnsafeFileError);
        EXPECT_FALSE(controller.isOpen());

        struct stat after;
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &after), 0);
        // The mode holds the file type along with the permissions, so a pipe or link replaced by a
        // plain file would be noticed.
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_size, before.st_size);
    }

    // The ordinary package beside the refused ones passes the same calls, so the refusals do not
    // hit every package.
    EXPECT_TRUE(CoreDataPackageController::refusalForPackageAtURL(good).isNull());
    EXPECT_TRUE(CoreDataPackageController::checkPackageAtURL(good).isNull());
    EXPECT_EQ(CoreDataPackageController::metadataForPackageAtURL(good).value(coreDataPackageController_MetadataPersonCount).toLongLong(), 1);
    CoreDataPackageController controller(good);
    EXPECT_TRUE(controller.open().isNull());
}

// What opening would refuse is found before anything of a package is copied;
// a store that must be converted first is no reason to refuse it.
TEST_F(PackageControllerTest, CheckingAPackageFindsWhatOpeningWouldRefuse)
{
    const QString notOurs = packagePath(QStringLiteral("NotOurs"));
    makePackage(notOurs, {QStringLiteral("Carl")});
    {
        // The store stays intact and only Info.json names another format. Being valid JSON, it is
        // taken at its word and the package refused, whereas a damaged or missing file is rebuilt
        // on opening.
        QFile info(QDir(notOurs).filePath(QStringLiteral("Info.json")));
        ASSERT_TRUE(info.open(QIODevice::WriteOnly | QIODevice::Truncate));
        info.write(R"({"format": "something else"})");
    }
    const QString older = packagePath(QStringLiteral("Older"));
    makePackage(older, {QStringLiteral("Dora")});
    // One version below the current one means a conversion on opening, which the check must let
    // pass. One above, as in the next package, must be refused.
    execInStore(older, QStringLiteral("INSERT OR REPLACE INTO orvanta_metadata (key, value) VALUES ('databaseVersion', ?)"),
                Platform::PropertyList::encodeDocument(qint64(CoreDataModelHelper::currentDatabaseVersion() - 1)));
    const QString newer = packagePath(QStringLiteral("Newer"));
    makePackage(newer, {QStringLiteral("Ede")});
    execInStore(newer, QStringLiteral("INSERT OR REPLACE INTO orvanta_metadata (key, value) VALUES ('databaseVersion', ?)"),
                Platform::PropertyList::encodeDocument(qint64(CoreDataModelHelper::currentDatabaseVersion() + 1)));
    // A folder with the right extension and nothing inside.
    const QString noStore = packagePath(QStringLiteral("NoStore"));
    QDir().mkpath(noStore);

    EXPECT_EQ(CoreDataPackageController::checkPackageAtURL(notOurs).code(), CoreDataPackageControllerNotAPackageError);
    EXPECT_TRUE(CoreDataPackageController::checkPackageAtURL(older).isNull());
    EXPECT_EQ(CoreDataPackageController::checkPackageAtURL(newer).code(), CoreDataPackageControllerNewerDatabaseVersionError);
    EXPECT_EQ(CoreDataPackageController::checkPackageAtURL(noStore).code(), CoreDataPackageControllerNotAPackageError);
    // Checking a path where nothing exists gives an error, although opening the same path would
    // create a new tree there.
    EXPECT_EQ(CoreDataPackageController::checkPackageAtURL(packagePath(QStringLiteral("Nowhere"))).code(),
              CoreDataPackageControllerNotAPackageError);
}

// A package made elsewhere may hold links out of itself: a medium's file that
// is a link to a secret, a media folder that is itself a link, a pipe, an
// Info.json that is a link. Export and copy read media only as regular files
// inside the package: the secret goes nowhere, a refused medium is left out
// of the export with a warning naming it, and the jobs still finish.
TEST_F(PackageControllerTest, ExportAndCopyReadMediaOnlyInsideThePackage)
{
    // Two ways out of the package: a single entry in the media folder is a link, or the media
    // folder itself is one and all its content lies outside.
    enum class Hostility { LinkInMedia, MediaIsALink };
    const struct {
        const char* what;
        Hostility hostility;
    } cases[] = {{"a link in the media folder", Hostility::LinkInMedia}, {"the media folder a link", Hostility::MediaIsALink}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A separate folder for each case, because both use the same names for the package, the
        // export and the copy.
        const QDir root(QDir(Testing::testRoot()).filePath(QStringLiteral("hostile%1").arg(++n)));
        ASSERT_TRUE(root.mkpath(QStringLiteral("elsewhere")));
        const QString secret = HostileMediaFiles::writeSecret(root.path());
        const QString path = root.filePath(QStringLiteral("Stranger.qvzpkg"));
        CoreDataPackageController controller(path);
        // The tree is opened first and altered afterwards. With the linked Info.json already in
        // place, open() would refuse it and neither export nor copy would be reached.
        ASSERT_TRUE(controller.open().isNull());
        QDir media(QDir(path).filePath(QStringLiteral("Media")));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        if (c.hostility == Hostility::LinkInMedia) {
            // A regular file beside the link and the pipe; it must still be exported and copied,
            // so one bad entry does not spoil the rest.
            ASSERT_TRUE(picture.save(media.filePath(QStringLiteral("good.png")), "PNG"));
            ASSERT_TRUE(QFile::link(secret, media.filePath(QStringLiteral("pic.jpg"))));
            // No record points to the pipe, so it is the copy that meets it when it goes through
            // the folder. A reader that opened it would wait for a writer that never comes.
            ASSERT_EQ(::mkfifo(QFile::encodeName(media.filePath(QStringLiteral("pipe.mp3"))).constData(), 0600), 0);
            ASSERT_TRUE(QFile::remove(QDir(path).filePath(QStringLiteral("Info.json"))));
            ASSERT_TRUE(QFile::link(secret, QDir(path).filePath(QStringLiteral("Info.json"))));
        } else {
            const QDir elsewhere(root.filePath(QStringLiteral("elsewhere")));
            ASSERT_TRUE(picture.save(elsewhere.filePath(QStringLiteral("good.png")), "PNG"));
            // Copied instead of linked, so both files are regular ones. Only the link in place of
            // their folder puts them outside the package.
            ASSERT_TRUE(QFile::copy(secret, elsewhere.filePath(QStringLiteral("pic.jpg"))));
            // The real folder has to go before a link can take its name.
            ASSERT_TRUE(media.removeRecursively());
            ASSERT_TRUE(QFile::link(elsewhere.path(), media.path()));
        }
        Platform::ManagedObjectContext* context = controller.managedObjectContext();
        // Both pictures get a record, which gives the exporter a reason to look for each file in
        // the media folder.
        for (const char* file : {"good.png", "pic.jpg"})
            context->insertNewObject(QStringLiteral("MediaPicture"))->setValueForKey(QLatin1String(file), QStringLiteral("pictureFileIdentifier"));
        // Needed before the copy further down, because a copy holds only what has been saved.
        ASSERT_TRUE(controller.save().isNull());

        // Export: the GEDCOM is written; what lies outside is named and left out.
        const QString ged = root.filePath(QStringLiteral("out/tree.ged"));
        ASSERT_TRUE(root.mkpath(QStringLiteral("out")));
        GedcomExporter::Options options;
        options.copyMediaFiles = true;
        GedcomExporter exporter(*context, options);
        Platform::Error error;
        // A refused medium is a warning and not an error: the export as a whole must still
        // succeed.
        ASSERT_TRUE(exporter.exportToPath(ged, &error)) << error.localizedDescription().toStdString();
        const QString warnings = exporter.warnings().join(u'\n');
        EXPECT_TRUE(warnings.contains(QStringLiteral("pic.jpg"))) << warnings.toStdString();
        // The good picture comes through only while the media folder is real. Behind the linked
        // folder it lies outside the package as well and is left out.
        EXPECT_EQ(QFileInfo::exists(root.filePath(QStringLiteral("out/media/good.png"))), c.hostility == Hostility::LinkInMedia)
            << warnings.toStdString();
        EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("out/media/pic.jpg"))));
        // Searches everything that was exported, so the content would also be found under another
        // name or inside the GEDCOM file.
        EXPECT_FALSE(HostileMediaFiles::anyFileHoldsTheSecret(root.filePath(QStringLiteral("out"))));

        // Copy: finished, with the regular files only and no link.
        const QString copy = root.filePath(QStringLiteral("Copy.qvzpkg"));
        // Finishing matters as much as what is left out: the links and the pipe are passed over
        // without failing the copy.
        ASSERT_TRUE(controller.copyToURL(copy, true).isNull());
        EXPECT_EQ(QFileInfo::exists(QDir(copy).filePath(QStringLiteral("Media/good.png"))), c.hostility == Hostility::LinkInMedia);
        EXPECT_FALSE(HostileMediaFiles::anyFileHoldsTheSecret(copy));
        // The System flag is needed for this check, because without it Qt leaves pipes, devices
        // and broken links out of the listing.
        QDirIterator it(copy, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo entry(it.next());
            // isFile() and isDir() look through a link at its target, so a link has to be ruled
            // out separately.
            EXPECT_TRUE(!entry.isSymLink() && (entry.isFile() || entry.isDir())) << entry.filePath().toStdString();
        }
        controller.close();
    }
}
