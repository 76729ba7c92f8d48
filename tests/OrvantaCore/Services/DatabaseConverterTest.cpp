/*
 * Checks that DatabaseConverter turns bare stores, compressed stores and older packages into
 * current packages without touching the source. The fixture builds real SQLite stores under a test
 * root, with sources in one folder and targets in another. A test takes a snapshot of the source,
 * converts it, then compares the source, the target folder and the converter's temporary folder
 * with what is expected. Further tests cover cancelling, damaged compressed input, the removal of
 * leftovers from ended processes, and progress reports from a worker thread.
 */
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Services/CoreDataModelHelper.h"
#include "OrvantaCore/Services/DatabaseConverter.h"
#include "OrvantaCore/Services/ProgressWindowProtocol.h"
#include "Platform/Base/PropertyList.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QCoreApplication>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

#include <sqlite3.h>

class DatabaseConverterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The model classes are registered before any test opens a context on orvantaModel().
        registerModelClasses();
        root = QDir(Testing::testRoot());
        ASSERT_TRUE(root.mkpath(QStringLiteral("sources")));
        ASSERT_TRUE(root.mkpath(QStringLiteral("Databases")));
    }

    // A store with persons and families, written and closed.
    QString makeStore(const QString& path)
    {
        // The context is local, so it is destroyed on return and the file is no longer held by it
        // when a test converts or edits it.
        Platform::ManagedObjectContext context(orvantaModel());
        // EXPECT is used because a fatal ASSERT returns without a value and cannot stand in a
        // function that returns a QString.
        EXPECT_TRUE(context.openStore(path, Platform::ManagedObjectContext::OpenMode::CreateIfMissing));
        // Five persons and two families: different numbers, so a mix-up of entities shows when the
        // converted store is counted.
        for (int i = 0; i < 5; ++i) context.insertNewObject(QStringLiteral("Person"));
        for (int i = 0; i < 2; ++i) context.insertNewObject(QStringLiteral("Family"));
        EXPECT_TRUE(context.save());
        return path;
    }

    // Lowers the versions a store records, as an older application wrote them.
    static void makeOlder(const QString& path)
    {
        // Goes through the SQLite API directly, since saving through a context would not let the
        // test choose the recorded versions.
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        // The database version ends up exactly one below the current one, which the conversion
        // test later expects back as current - 1. The model version is lowered to 1 as well, so
        // both kinds of upgrade are needed.
        const QList<QPair<QString, qint64>> values{{QStringLiteral("_modelVersion"), 1},
                                                    {CoreDataModelHelper::DatabaseVersionKey,
                                                     CoreDataModelHelper::currentDatabaseVersion() - 1}};
        for (const auto& [key, value] : values) {
            sqlite3_stmt* statement = nullptr;
            // OR REPLACE overwrites a version the store has already recorded under the same key
            // instead of failing on it.
            ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO orvanta_metadata(key, value) VALUES (?, ?)", -1,
                                         &statement, nullptr),
                      SQLITE_OK);
            const QByteArray k = key.toUtf8();
            // The value is stored as an encoded property list document and not as a plain SQL
            // integer, so it is bound as a blob.
            const QByteArray v = Platform::PropertyList::encodeDocument(value);
            // SQLITE_TRANSIENT makes SQLite copy the bytes at once, so the statement does not
            // depend on the lifetime of k and v.
            sqlite3_bind_text(statement, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
            sqlite3_bind_blob(statement, 2, v.constData(), int(v.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE);
            sqlite3_finalize(statement);
        }
        sqlite3_close(db);
    }

    // Every file below path with its bytes, to show a source is untouched.
    static QMap<QString, QByteArray> snapshot(const QString& path)
    {
        // A single file is stored under an empty key, files in a folder under their full path. Two
        // snapshots are equal when the same files exist with the same bytes; dates and empty
        // folders do not count, so an empty folder gives an empty map.
        QMap<QString, QByteArray> files;
        if (QFileInfo(path).isFile()) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            files.insert(QString(), file.readAll());
            return files;
        }
        // Hidden files are included so that a lock or journal with a leading dot left in the
        // source would show up as a difference.
        QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile f(file);
            f.open(QIODevice::ReadOnly);
            files.insert(file, f.readAll());
        }
        return files;
    }

    static qint64 count(const QString& package, const QString& entity)
    {
        Platform::ManagedObjectContext context(orvantaModel());
        // OpenExisting keeps the check from creating the store it is looking for. A store that
        // cannot be opened gives -1, which cannot be mistaken for an entity with 0 objects.
        if (!context.openStore(QDir(package).filePath(QStringLiteral("Tree.sqlite")),
                               Platform::ManagedObjectContext::OpenMode::OpenExisting))
            return -1;
        return context.countForFetchRequest(Platform::FetchRequest(entity));
    }

    // What is in the temporary folder besides this process's own lock.
    static QStringList temporaryEntries()
    {
        QStringList entries = QDir(DatabaseConverter::temporaryFolder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        // The process's own lock may stay for as long as the process runs, so it is dropped from
        // the list; everything else counts as a leftover.
        entries.removeIf([](const QString& name) { return name.startsWith(QLatin1String(".owner-")); });
        return entries;
    }

    // A compressed tree: the magic, the declared length, the zlib stream.
    static QByteArray compressedTree(const QByteArray& stream, quint32 declared)
    {
        QByteArray out = QByteArrayLiteral("ORVZQVZ1");
        // Writes the length in big-endian order, highest byte first: 4096 is 0x00001000 and
        // becomes the bytes 00 00 10 00. The length is passed separately from the stream so that
        // tests can make the two disagree.
        for (int shift = 24; shift >= 0; shift -= 8) out += char((declared >> shift) & 0xFF);
        return out + stream;
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        // A failed ASSERT in a helper ends just the helper; the calling test goes on with the
        // failure recorded.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

    QStringList databasesEntries() const
    {
        // Hidden entries are listed too, so a half-made target under a dotted name would also be
        // noticed.
        return QDir(root.filePath(QStringLiteral("Databases"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }

    QDir root;
};

TEST_F(DatabaseConverterTest, EarlierLayoutsBecomeCurrentPackagesAndTheOriginalStaysAsItWas)
{
    const QString sources = root.filePath(QStringLiteral("sources"));
    // Bare store file.
    const QString bare = makeStore(QDir(sources).filePath(QStringLiteral("Bare.qvzsql")));
    // Compressed store.
    const QString compressed = QDir(sources).filePath(QStringLiteral("Packed.qvz"));
    {
        const QString plain = makeStore(QDir(sources).filePath(QStringLiteral("plain.sqlite")));
        QFile in(plain);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        QFile out(compressed);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // qCompress() already puts the uncompressed length in four big-endian bytes before the
        // zlib stream, so adding the magic gives the whole layout; compressedTree() builds the
        // same layout by hand.
        out.write(QByteArrayLiteral("ORVZQVZ1") + qCompress(in.readAll()));
    }
    // A package of an older database and model version, with media.
    const QString older = QDir(sources).filePath(QStringLiteral("Older.qvzpkg"));
    ASSERT_TRUE(QDir().mkpath(QDir(older).filePath(QStringLiteral("Media"))));
    // The store is written with the current versions first and lowered afterwards, because
    // makeOlder() edits an existing metadata table.
    makeStore(QDir(older).filePath(QStringLiteral("Tree.sqlite")));
    makeOlder(QDir(older).filePath(QStringLiteral("Tree.sqlite")));
    {
        QFile media(QDir(older).filePath(QStringLiteral("Media/scan.png")));
        ASSERT_TRUE(media.open(QIODevice::WriteOnly));
        media.write("scan");
    }

    struct Case {
        QString source;
        int expectedVersion;
    };
    const int current = CoreDataModelHelper::currentDatabaseVersion();
    // Both layouts that are not packages report version 0, whatever version the store inside
    // records; the package reports its recorded database version.
    for (const Case& c : {Case{bare, 0}, Case{compressed, 0}, Case{older, current - 1}}) {
        SCOPED_TRACE(c.source.toStdString());
        // Taken before the version check, so the comparison at the end covers the check as well as
        // the conversion.
        const auto before = snapshot(c.source);
        const int version = DatabaseConverter::checkIfDatabaseAtPathNeedsMigration(c.source);
        EXPECT_EQ(version, c.expectedVersion);
        EXPECT_FALSE(DatabaseConverter::changesStringForConversionFromVersion(version).isEmpty());

        // completeBaseName() drops the last suffix, so Packed.qvz becomes Packed.qvzpkg and the
        // three sources get three different targets.
        const QString target = root.filePath(QStringLiteral("Databases/") + QFileInfo(c.source).completeBaseName() + ".qvzpkg");
        RecordingProgressWindow window;
        DatabaseConverter converter;
        converter.setProgressWindow(&window);
        const Platform::Error error = converter.convertDatabaseAtPath(c.source, version, target);
        ASSERT_FALSE(error) << error.localizedDescription().toStdString();

        EXPECT_EQ(count(target, QStringLiteral("Person")), 5);
        EXPECT_EQ(count(target, QStringLiteral("Family")), 2);
        // -1 means that nothing has to be migrated: the result must count as current when it is
        // checked again.
        EXPECT_EQ(DatabaseConverter::checkIfDatabaseAtPathNeedsMigration(target), -1);
        EXPECT_TRUE(QFileInfo(QDir(target).filePath(QStringLiteral("Info.json"))).isFile());
        // A Media folder is expected in every target, including those made from a bare or
        // compressed store that had none.
        EXPECT_TRUE(QFileInfo(QDir(target).filePath(QStringLiteral("Media"))).isDir());
        EXPECT_EQ(snapshot(c.source), before);
        EXPECT_EQ(window.progressValues().last(), 100.f);
        // Once the conversion is over, the window must not keep a cancel action that refers to the
        // finished converter.
        EXPECT_FALSE(window.hasCancelAction());
    }
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("Databases/Older.qvzpkg/Media/scan.png"))).isFile());
    // The exact list also shows that no intermediate package was left next to the three results.
    EXPECT_EQ(databasesEntries(), (QStringList{"Bare.qvzpkg", "Older.qvzpkg", "Packed.qvzpkg"}));
    EXPECT_EQ(temporaryEntries(), QStringList());
}

TEST_F(DatabaseConverterTest, FailureHalfWayLeavesTheOriginalAndNoTarget)
{
    const QString sources = root.filePath(QStringLiteral("sources"));
    const QString good = makeStore(QDir(sources).filePath(QStringLiteral("Good.qvzsql")));
    const QString damaged = QDir(sources).filePath(QStringLiteral("Damaged.qvzsql"));
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // 8192 bytes of 'x' have a plausible file size but no SQLite header, so the file is found
        // but cannot be opened as a store.
        file.write(QByteArray(8192, 'x'));
    }
    const QString badCompressed = QDir(sources).filePath(QStringLiteral("Bad.qvz"));
    {
        QFile file(badCompressed);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The first four of the 100 bytes are read as the length: 0x07070707, or 117901063 bytes,
        // which is below the 2 GB bound. The refusal therefore has to come from the remaining 96
        // bytes, which are no zlib stream.
        file.write(QByteArrayLiteral("ORVZQVZ1") + QByteArray(100, '\7'));
    }
    const QString notATree = QDir(sources).filePath(QStringLiteral("Folder.qvzpkg"));
    // The folder has a package's suffix but is empty, so there is no Tree.sqlite to convert.
    ASSERT_TRUE(QDir().mkpath(notATree));

    struct Case {
        QString source;
        float cancelAt; // < 0: no cancel
    };
    // The good store is cancelled at two points, so the cleanup is checked with different amounts
    // of work already done.
    for (const Case& c : {Case{damaged, -1}, Case{badCompressed, -1}, Case{notATree, -1}, Case{good, 50}, Case{good, 75}}) {
        SCOPED_TRACE(c.source.toStdString() + " cancel at " + std::to_string(c.cancelAt));
        const auto before = snapshot(c.source);
        RecordingProgressWindow window;
        // The cancel is pressed from inside the progress callback, so it arrives in the middle of
        // the conversion without a second thread. The comparison uses >= because the converter
        // need not report exactly 50 or 75.
        if (c.cancelAt >= 0)
            window.onCall = [&window, c](const RecordingProgressWindow::Call& call) {
                if (call.name == QLatin1String("setProgress") && call.value.toFloat() >= c.cancelAt) window.pressCancel();
            };
        DatabaseConverter converter;
        converter.setProgressWindow(&window);
        const QString target = root.filePath(QStringLiteral("Databases/Converted.qvzpkg"));
        const Platform::Error error = converter.convertDatabaseAtPath(c.source, 0, target);
        ASSERT_TRUE(error);
        EXPECT_EQ(error.domain(), QStringLiteral("Orvanta"));
        // A cancel has its own code, which lets a caller tell a user's choice from a real failure.
        EXPECT_EQ(error.code(), c.cancelAt >= 0 ? DatabaseConverter::CancelledErrorCode : DatabaseConverter::ErrorCode);
        EXPECT_EQ(snapshot(c.source), before);
        EXPECT_TRUE(databasesEntries().isEmpty()) << databasesEntries().join(", ").toStdString();
        EXPECT_EQ(temporaryEntries(), QStringList());
    }

    // An existing target is never replaced.
    const QString existing = root.filePath(QStringLiteral("Databases/Taken.qvzpkg"));
    ASSERT_TRUE(QDir().mkpath(existing));
    DatabaseConverter converter;
    EXPECT_TRUE(converter.convertDatabaseAtPath(good, 0, existing));
    // The folder made above must still be there and empty: a refused conversion writes nothing
    // into it.
    EXPECT_TRUE(QDir(existing).isEmpty());
}

// A compressed tree is uncompressed a piece at a time up to a bound: a file
// that declares more, produces more or fewer bytes than it declares, or is
// cut, is refused with nothing left in the temporary folder.
TEST_F(DatabaseConverterTest, CompressedTreesAreUncompressedWithinTheirDeclaredLength)
{
    const QString sources = root.filePath(QStringLiteral("sources"));
    QByteArray store;
    {
        QFile file(makeStore(QDir(sources).filePath(QStringLiteral("plain.sqlite"))));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        store = file.readAll();
    }
    // mid(4) removes the length that qCompress() puts in front, leaving the bare zlib stream;
    // compressedTree() then adds whichever length the case needs.
    const QByteArray stream = qCompress(store).mid(4);
    // The stream is valid and highly compressed. Declared as 4096 bytes it would produce 8388608,
    // so the converter has to stop by the declared length and not by the size of the input.
    const QByteArray zeros = qCompress(QByteArray(8 * 1024 * 1024, '\0')).mid(4); // 8 MiB from a few kilobytes
    const quint32 size = quint32(store.size());

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* message; // empty: converts
    };
    // Each case changes one thing about the valid file in the first row. The lengths are off in
    // both directions: 0xFFFFFFFF is 4294967295 and exceeds the bound, while size + 1 is off by a
    // single byte and must still be noticed. The "no length" case holds two of the four length
    // bytes.
    const QList<Case> cases = {
        {"as written", compressedTree(stream, size), ""},
        {"declares more than the bound", compressedTree(stream, 0xFFFFFFFFu),
         "Case.qvz is not converted: uncompressed, it would be larger than 2 GB, more than a family tree of this layout holds."},
        {"produces more than it declares", compressedTree(zeros, 4096),
         "Case.qvz is damaged: uncompressed, it is not as long as it says."},
        {"declares more than it produces", compressedTree(stream, size + 1),
         "Case.qvz is damaged: uncompressed, it is not as long as it says."},
        {"cut in the middle", compressedTree(stream.left(stream.size() / 2), size),
         "Case.qvz is damaged: it could not be uncompressed."},
        {"no stream", compressedTree({}, size), "Case.qvz is damaged: it could not be uncompressed."},
        {"no length", QByteArrayLiteral("ORVZQVZ1\0\0"), "Case.qvz is damaged: it could not be uncompressed."},
        {"not zlib", compressedTree(QByteArray(100, '\7'), size), "Case.qvz is damaged: it could not be uncompressed."},
    };
    const QString source = QDir(sources).filePath(QStringLiteral("Case.qvz"));
    const QString target = root.filePath(QStringLiteral("Databases/Case.qvzpkg"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(source, c.bytes);
        // The check answers 0 for damaged files too: the damage is reported by the conversion, not
        // by the check. It must also clean up after itself, which the next line shows.
        EXPECT_EQ(DatabaseConverter::checkIfDatabaseAtPathNeedsMigration(source), 0);
        EXPECT_EQ(temporaryEntries(), QStringList());

        DatabaseConverter converter;
        const Platform::Error error = converter.convertDatabaseAtPath(source, 0, target);
        if (*c.message) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error.code(), DatabaseConverter::ErrorCode);
            // The folder is cut out of the message so that the expected text does not depend on
            // where the test root lies.
            EXPECT_EQ(error.localizedDescription().replace(sources + u'/', QString()).toStdString(), std::string(c.message));
            EXPECT_TRUE(databasesEntries().isEmpty());
        } else {
            ASSERT_FALSE(error) << error.localizedDescription().toStdString();
            EXPECT_EQ(count(target, QStringLiteral("Person")), 5);
            // All cases share one target name, and an existing target is refused, so the converted
            // package has to go before the next case.
            ASSERT_TRUE(QDir(target).removeRecursively());
        }
        EXPECT_EQ(temporaryEntries(), QStringList());
    }
}

// What conversions of processes that are gone left in the temporary folder
// goes at the next start; what a running instance works on stays.
TEST_F(DatabaseConverterTest, LeftoversOfEndedProcessesAreRemoved)
{
    const QString folder = DatabaseConverter::temporaryFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    // Asking for a path also gives this process an owner id; the folder made there stands for a
    // conversion of our own still at work.
    const QString ours = DatabaseConverter::randomIntermediateTargetPathForMigration();
    ASSERT_TRUE(QDir().mkpath(ours));
    // Made-up owner ids of 32 characters, the length that is cut out of our own name further down.
    const QString gone(32, u'a'), running(32, u'b');
    QLockFile runningLock(QDir(folder).filePath(QStringLiteral(".owner-%1.lock").arg(running)));
    ASSERT_TRUE(runningLock.tryLock(0)); // held by another instance
    // Named as an earlier version named its copies, without an owner.
    const QString earlierVersion = QStringLiteral("check-%1.sqlite").arg(QString(32, u'd'));
    // Covers the different name patterns, each with the owner's id inside. The items of gone must
    // disappear and those of running must stay; the last two names carry no known owner.
    const QStringList items = {
        QStringLiteral("convert-%1-1").arg(gone), QStringLiteral("check-%1-2.sqlite.raw").arg(gone),
        QStringLiteral(".Migration-%1-3.qvzpkg.converting-4").arg(gone), QStringLiteral("convert-%1-5").arg(running),
        QStringLiteral("Migration-%1-6.qvzpkg").arg(running), earlierVersion, QStringLiteral("new-unknown"),
    };
    for (const QString& item : items) {
        if (item.contains(u"convert-")) {
            // Makes a folder that holds another folder, so removing it has to work recursively;
            // the other items are plain files.
            ASSERT_TRUE(QDir(folder).mkpath(item + QStringLiteral("/Tree.sqlite.raw")));
        } else {
            write(QDir(folder).filePath(item), "x");
        }
    }
    {
        QFile old(QDir(folder).filePath(earlierVersion));
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        // An item without an owner cannot be tied to a process, so its age is set to one day;
        // new-unknown keeps its fresh date and is expected to stay.
        ASSERT_TRUE(old.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    // An owner that ended without removing its lock (a lock file of no running process is stale).
    write(QDir(folder).filePath(QStringLiteral(".owner-%1.lock").arg(QString(32, u'c'))), "999999999\nother\n\n");

    DatabaseConverter::removeLeftovers();
    QStringList left = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // The name has the form Migration-<32 characters>-..., so skipping the prefix and taking 32
    // characters gives this process's id. Its lock is taken out of the list whether or not it is
    // present.
    const QString ownId = QFileInfo(ours).fileName().mid(QStringLiteral("Migration-").size(), 32);
    left.removeAll(QStringLiteral(".owner-%1.lock").arg(ownId));
    left.sort();
    // Neither the lock with the dead process number nor anything named after gone appears here;
    // both must have been removed.
    QStringList expected{QStringLiteral(".owner-%1.lock").arg(running), QFileInfo(ours).fileName(),
                         QStringLiteral("Migration-%1-6.qvzpkg").arg(running), QStringLiteral("convert-%1-5").arg(running),
                         QStringLiteral("new-unknown")};
    expected.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(QFileInfo(ours).isDir());
    EXPECT_TRUE(QFileInfo::exists(QDir(folder).filePath(QStringLiteral(".owner-%1.lock").arg(running))));
}

// A migration runs on a worker thread with its own connections; the progress
// window hears of it on the main thread, in order.
TEST_F(DatabaseConverterTest, ConvertsOnAWorkerThreadReportingThroughTheProxy)
{
    const QString bare = makeStore(root.filePath(QStringLiteral("sources/Worker.qvzsql")));
    const QString target = root.filePath(QStringLiteral("Databases/Worker.qvzpkg"));
    RecordingProgressWindow window;
    // Stands between worker and window: the converter calls the proxy from its own thread and the
    // proxy passes the calls on. Window and proxy are declared before the thread and outlive it.
    ProgressWindowProxy proxy(&window);
    std::atomic<bool> done{false};
    Platform::Error result;
    std::thread worker([&] {
        DatabaseConverter converter;
        converter.setProgressWindow(&proxy);
        // The version check runs on the worker as well, so the store is opened on that thread
        // alone.
        result = converter.convertDatabaseAtPath(bare, DatabaseConverter::checkIfDatabaseAtPathNeedsMigration(bare), target);
        // Set after result has been written, so the main thread does not read result before it is
        // complete.
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The loop above keeps the event loop turning instead of joining at once, since calls meant
    // for the main thread need it to run.
    worker.join();
    // Reports queued just before the worker ended may still be waiting; they are delivered here,
    // before the recorded calls are read.
    Testing::runUntilIdle();
    QCoreApplication::processEvents();

    EXPECT_TRUE(result.isNull()) << result.localizedDescription().toStdString();
    EXPECT_TRUE(QFileInfo(QDir(target).filePath(QStringLiteral("Tree.sqlite"))).isFile());
    ASSERT_FALSE(window.calls().isEmpty());
    for (const auto& call : window.calls()) EXPECT_TRUE(call.onMainThread) << call.name.toStdString();
    const QList<float> values = window.progressValues();
    // Equal neighbours are allowed; a value lower than the one before would mean that reports
    // arrived out of order.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
}
