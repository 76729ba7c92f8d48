// orvanta-import killed at any moment leaves either no tree at its place or a
// whole one that passes SQLite's integrity check with all its records, and
// nothing a list of trees would show.

#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "OrvantaCore/Services/StagedPackage.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "benchmarks/GedcomBenchData.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>
#include <cstdio>

namespace ImportToolKillTestFile {

// Large enough that an import takes a good part of a second.
constexpr int Persons = 20000;
constexpr int Kills = 20;

QString toolPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvanta-import"));
}

struct Run {
    bool killed = false;   // still running at the kill
    int exitCode = -1;     // when it ended by itself
    qint64 milliseconds = 0;
    QByteArray output;
};

// Runs the tool; kills it with SIGKILL after killAfter milliseconds unless it
// ended before (a negative killAfter lets it finish).
Run runImport(const QString& gedcom, const QString& package, qint64 killAfter)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString home = Testing::testRoot() + QStringLiteral("/tool-home");
    QDir().mkpath(home);
    environment.insert(QStringLiteral("ORVANTA_TOOL_HOME"), home); // a killed run cannot clean a folder of its own
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Run run;
    QElapsedTimer timer;
    timer.start();
    process.start(toolPath(), {gedcom, package});
    if (!process.waitForStarted()) return run;
    if (killAfter >= 0 && !process.waitForFinished(int(killAfter))) {
        ::kill(pid_t(process.processId()), SIGKILL);
        run.killed = true;
        process.waitForFinished(60000);
    } else if (killAfter < 0) {
        process.waitForFinished(120000);
    }
    run.milliseconds = timer.elapsed();
    if (!run.killed && process.exitStatus() == QProcess::NormalExit) run.exitCode = process.exitCode();
    run.output = process.readAllStandardOutput();
    return run;
}

qint64 reported(const QByteArray& output, const QByteArray& name)
{
    for (const QByteArray& line : output.split('\n'))
        if (line.startsWith(name + ": ")) return line.mid(name.size() + 2).toLongLong();
    return -1;
}

QString integrityCheck(const QString& storePath)
{
    sqlite3* db = nullptr;
    QString result = QStringLiteral("cannot open");
    if (sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        result.clear();
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                result += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))) + QLatin1Char(' ');
        else
            result = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(db);
    return result.trimmed();
}

// A tree at path is whole: its store passes the check and it opens with every record.
void expectWholeTree(const QString& path, qint64 persons, qint64 families)
{
    EXPECT_EQ(integrityCheck(CoreDataPackageController::storePathForPackage(path)), QStringLiteral("ok"));
    CoreDataPackageController controller(path);
    const Platform::Error error = controller.open();
    ASSERT_TRUE(error.isNull()) << error.description().toStdString();
    Platform::ManagedObjectContext* context = controller.managedObjectContext();
    EXPECT_EQ(context->countForFetchRequest(Platform::FetchRequest(QStringLiteral("Person"))), persons);
    EXPECT_EQ(context->countForFetchRequest(Platform::FetchRequest(QStringLiteral("Family"))), families);
}

QStringList stagingFolders(const QString& folder)
{
    QStringList names;
    for (const QString& name : QDir(folder).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
        if (StagedPackage::isStagingFolderName(name)) names.append(name);
    return names;
}

} // namespace ImportToolKillTestFile

namespace ikt = ImportToolKillTestFile;

class ImportToolKillTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerModelClasses();
        ASSERT_TRUE(QFileInfo(ikt::toolPath()).isExecutable()) << ikt::toolPath().toStdString() << " is missing";
        manager = DatabasesManager::sharedDatabasesManager();
        manager->startup();
        folder = manager->localDatabasesURL();
        gedcom = Testing::testRoot() + QStringLiteral("/synthetic.ged");
        ASSERT_GT(GedcomBench::writeSyntheticFile(gedcom, ikt::Persons), 0);
    }

    DatabasesManager* manager = nullptr;
    QString folder;
    QString gedcom;
};

TEST_F(ImportToolKillTest, AKillAtAnyMomentLeavesNoTreeOrAWholeOneAndNothingListedOfTheRest)
{
    // One run to the end: the whole tree, and how long a run takes here.
    const QString complete = QDir(folder).filePath(QStringLiteral("Complete.qvzpkg"));
    const ikt::Run full = ikt::runImport(gedcom, complete, -1);
    ASSERT_EQ(full.exitCode, 0);
    const qint64 persons = ikt::reported(full.output, "persons");
    const qint64 families = ikt::reported(full.output, "families");
    EXPECT_EQ(persons, ikt::Persons);
    EXPECT_EQ(families, ikt::Persons / 3);
    ikt::expectWholeTree(complete, persons, families);
    EXPECT_EQ(manager->localDatabaseNames(), QStringList{QStringLiteral("Complete")});
    EXPECT_EQ(ikt::stagingFolders(folder), QStringList());
    QDir(complete).removeRecursively();

    // Each kill falls at a random moment of its own twentieth of a run's time.
    const quint32 seed = qEnvironmentVariableIsSet("ORVANTA_KILL_TEST_SEED") ? quint32(qEnvironmentVariableIntValue("ORVANTA_KILL_TEST_SEED"))
                                                                            : QRandomGenerator::system()->generate();
    std::printf("kill test seed: %u (ORVANTA_KILL_TEST_SEED=%u replays it); a run takes %lld ms\n", seed, seed,
                static_cast<long long>(full.milliseconds));
    std::fflush(stdout);
    RecordProperty("seed", std::to_string(seed));
    QRandomGenerator random(seed);
    int interrupted = 0;
    for (int i = 0; i < ikt::Kills; ++i) {
        const qint64 killAfter = qint64(double(full.milliseconds) * (i + random.generateDouble()) / ikt::Kills);
        SCOPED_TRACE(QStringLiteral("seed %1, kill %2 after %3 ms").arg(seed).arg(i).arg(killAfter).toStdString());
        const QString path = QDir(folder).filePath(QStringLiteral("Trial %1.qvzpkg").arg(i));
        const ikt::Run run = ikt::runImport(gedcom, path, killAfter);
        if (run.killed) ++interrupted;
        else EXPECT_EQ(run.exitCode, 0);

        // Either nothing at the place, or the whole tree.
        if (QFileInfo::exists(path)) {
            ikt::expectWholeTree(path, persons, families);
        } else {
            EXPECT_TRUE(run.killed) << "a run that ended by itself left no tree";
        }
        // No list shows anything but whole trees, and the scan clears what the killed run left.
        const QStringList expected = QFileInfo::exists(path) ? QStringList{QFileInfo(path).completeBaseName()} : QStringList();
        QStringList listed;
        for (const DatabasesManagerDatabaseInfoRef& info : manager->allDatabaseInfosIncludingPartialiCloudDatabases())
            listed.append(QFileInfo(info->databaseURL()).completeBaseName());
        EXPECT_EQ(listed, expected);
        EXPECT_EQ(manager->localDatabaseNames(), expected);
        EXPECT_EQ(ikt::stagingFolders(folder), QStringList());
        QDir(path).removeRecursively();
    }
    // The kills must have hit running imports, or nothing above was tested.
    EXPECT_GT(interrupted, 0);
}
