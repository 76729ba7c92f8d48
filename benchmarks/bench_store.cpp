// bench-store: the object store with 100,000 persons, 50,000 families and
// 300,000 events: saving against plain SQLite, opening and sorting, searching,
// a single edit, and peak memory.

#include "BenchSupport.h"
#include "StoreBenchData.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UndoManager.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/SqliteStore.h"
#include "Platform/Store/TextFolding.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <sqlite3.h>
#include <sys/resource.h>

using namespace Platform;

namespace {

// Times the same kind of family data going into a database twice: through raw SQLite calls and
// through the object store, the latter once without and once with undo recording. The raw run
// gives the base time by which both store times are divided. The file saved without undo is then
// opened again in a new context, which serves a sorted fetch, a text search and one edit in turn,
// so those steps depend on the earlier save and on each other's order. Process and system counters
// are read around the open and sort to explain a slow run.
constexpr int Persons = 100000, Families = 50000, EventsPerPerson = 3;

// Returns the seconds spent filling the context and saving it. Creating the file happens before
// the clock starts, as in plainSqlite, so the two times can be compared.
double storeSave(const QString& path, bool undo)
{
    auto model = TestModel::makeModel();
    ManagedObjectContext context(model);
    UndoManager undoManager;
    if (undo) context.setUndoManager(&undoManager);
    if (!context.openStore(path, ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot create %s", qPrintable(path));
    const auto start = std::chrono::steady_clock::now();
    StoreBench::fillTree(context, Persons, Families, EventsPerPerson);
    // With the variable set, these reports run inside the timed span, and the fill time can be
    // told apart from the save that follows.
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) {
        Bench::report(QStringLiteral("fill-seconds"), Bench::secondsSince(start));
        Bench::report(QStringLiteral("peak-rss-after-fill-mb"), Bench::peakRssMegabytes(), 1);
    }
    if (!context.save()) qFatal("save failed");
    // Read before the run loop is flushed, so work left for the end of the pass is not counted.
    const double seconds = Bench::secondsSince(start);
    RunLoop::main().flushEndOfPass();
    return seconds;
}

// The same rows into the same tables with prepared statements, in one transaction.
double plainSqlite(const QString& path)
{
    {
        // The store itself creates the file and its tables, which the inserts below need to exist.
        // The inner scope ends the context before SQLite opens the same file directly.
        ManagedObjectContext context(TestModel::makeModel());
        if (!context.openStore(path, ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot create %s", qPrintable(path));
    }
    sqlite3* db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    const auto start = std::chrono::steady_clock::now();
    // Without an open transaction SQLite would commit each of the 450,000 inserts by itself, and
    // the time would mostly measure commits.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* person = nullptr;
    sqlite3_stmt* event = nullptr;
    sqlite3_stmt* family = nullptr;
    // The bind numbers below follow the order of these 21 columns, so a column added here shifts
    // all those after it. Each f_ column takes the folded form of the a_ column before it.
    sqlite3_prepare_v2(db,
                       "INSERT INTO e_TPerson (id, a_changeDate, a_isPrivate, a_firstName, f_firstName, a_lastName, f_lastName, a_namePrefix, "
                       "a_nameSuffix, a_nickname, a_gender, a_birthYear, a_height, a_isLiving, a_birthDate, a_gedcomID, a_portrait, a_extras, a_kekule, "
                       "r_childOf, o_childOf) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &person, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO e_TEvent (id, a_changeDate, a_isPrivate, a_type, a_date, a_place, f_place, r_person, r_family) VALUES (?,?,?,?,?,?,?,?,?)",
                       -1, &event, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO e_TFamily (id, a_changeDate, a_isPrivate, a_marriageYear, r_man, r_woman) VALUES (?,?,?,?,?,?)", -1,
                       &family, nullptr);
    // Binds an empty string as null. The length is in bytes, two for each UTF-16 unit, so four
    // letters give 8. SQLITE_TRANSIENT makes SQLite take its own copy, which is needed because the
    // foldString results passed in are gone once the call ends.
    auto text = [](sqlite3_stmt* s, int i, const QString& v) {
        if (v.isEmpty())
            sqlite3_bind_null(s, i);
        else
            sqlite3_bind_text16(s, i, v.utf16(), int(v.size() * 2), SQLITE_TRANSIENT);
    };
    static const QString types[] = {QStringLiteral("BIRT"), QStringLiteral("DEAT"), QStringLiteral("RESI")};
    // One counter numbers the rows of all three tables. A person and its three events use four
    // numbers: person 0 gets 1 and its events 2 to 4, person 1 gets 5, and the families start at
    // 400,001.
    qint64 id = 1;
    for (int i = 0; i < Persons; ++i) {
        const StoreBench::Row r = StoreBench::personRow(i);
        const qint64 personID = id++;
        sqlite3_bind_int64(person, 1, personID);
        sqlite3_bind_null(person, 2);
        sqlite3_bind_int64(person, 3, 0);
        text(person, 4, r.first);
        text(person, 5, foldString(r.first));
        text(person, 6, r.last);
        text(person, 7, foldString(r.last));
        text(person, 8, r.prefix);
        text(person, 9, r.suffix);
        text(person, 10, r.nickname);
        sqlite3_bind_int64(person, 11, r.gender);
        sqlite3_bind_int64(person, 12, r.birthYear);
        sqlite3_bind_double(person, 13, r.height);
        sqlite3_bind_int64(person, 14, r.living);
        // Milliseconds since 1970, so an earlier birth gives a negative number.
        sqlite3_bind_int64(person, 15, r.birth.toMSecsSinceEpoch());
        text(person, 16, r.gedcomID);
        sqlite3_bind_null(person, 17);
        sqlite3_bind_null(person, 18);
        sqlite3_bind_null(person, 19);
        // With these sizes the second test holds for every odd i: the last one, 99,999, gives
        // 49,999, just below Families. So half the persons get values here.
        if (i % 2 == 1 && i / 2 < Families) {
            sqlite3_bind_int64(person, 20, 1);
            sqlite3_bind_int64(person, 21, 0);
        } else {
            // A reset keeps the bound values, so without these nulls an even person would be
            // written with the values of the odd one before it.
            sqlite3_bind_null(person, 20);
            sqlite3_bind_null(person, 21);
        }
        sqlite3_step(person);
        // A statement must be reset before it can take new values and run again.
        sqlite3_reset(person);
        for (int e = 0; e < EventsPerPerson; ++e) {
            sqlite3_bind_int64(event, 1, id++);
            sqlite3_bind_null(event, 2);
            sqlite3_bind_int64(event, 3, 0);
            // The remainder keeps the index inside the three types even if EventsPerPerson is
            // raised.
            text(event, 4, types[e % 3]);
            // The events fall 0, 30 and 60 years after the birth.
            sqlite3_bind_int64(event, 5, r.birth.addYears(e * 30).toMSecsSinceEpoch());
            // There are 500 different places, so persons 0 and 500 share "Parish 0".
            const QString place = QStringLiteral("Parish %1").arg(i % 500);
            text(event, 6, place);
            text(event, 7, foldString(place));
            sqlite3_bind_int64(event, 8, personID);
            sqlite3_bind_null(event, 9);
            sqlite3_step(event);
            sqlite3_reset(event);
        }
    }
    for (int f = 0; f < Families; ++f) {
        sqlite3_bind_int64(family, 1, id++);
        sqlite3_bind_null(family, 2);
        sqlite3_bind_int64(family, 3, 0);
        // Years run from 1750 to 1999, then start over at family 250.
        sqlite3_bind_int64(family, 4, 1750 + f % 250);
        sqlite3_bind_int64(family, 5, 2 * f + 1);
        sqlite3_bind_int64(family, 6, 2 * f + 2);
        sqlite3_step(family);
        sqlite3_reset(family);
    }
    // The commit belongs to the timed work, since save() in storeSave is timed too. Finalizing and
    // closing come after the clock is read.
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double seconds = Bench::secondsSince(start);
    // SQLite refuses to close a connection that still has unfinalized statements, so these go
    // first.
    sqlite3_finalize(person);
    sqlite3_finalize(event);
    sqlite3_finalize(family);
    sqlite3_close(db);
    return seconds;
}

// A snapshot of running totals. One alone says little; main subtracts an earlier one from a later
// one.
struct Usage {
    // cpuSeconds already contains systemSeconds, so the two must not be added.
    double cpuSeconds = 0, systemSeconds = 0;
    long minorFaults = 0, majorFaults = 0, involuntarySwitches = 0;
    // The whole system's (other processes count too): huge pages given on a
    // fault, faults that had to take small pages instead, and the times a
    // fault waited for memory to be compacted.
    qint64 hugePageFaults = 0, hugePageFallbacks = 0, compactionStalls = 0;
};

// Finds one counter in text made of "name value" lines. The newline before the name and the space
// after it make the whole name match, so a longer name with the same beginning is passed over. The
// first line is found only because usage() puts a newline in front of the text. From
// "\ncompact_stall 12\n" it returns 12; a missing name gives 0.
qint64 vmstat(const QByteArray& all, const char* name)
{
    const QByteArray key = QByteArray("\n") + name + ' ';
    const qsizetype at = all.indexOf(key);
    if (at < 0) return 0;
    const qsizetype start = at + key.size();
    return all.mid(start, all.indexOf('\n', start) - start).toLongLong();
}

// If /proc/vmstat cannot be opened, the text is empty and the three system-wide counters are 0,
// while the process's own figures stay valid.
Usage usage()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Joins whole seconds and microseconds: 2 and 500,000 give 2.5.
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    QFile file(QStringLiteral("/proc/vmstat"));
    const QByteArray all = file.open(QIODevice::ReadOnly) ? QByteArray("\n") + file.readAll() : QByteArray();
    // The values are matched to the fields of Usage by position, so the order here must follow the
    // order there.
    return {seconds(u.ru_utime) + seconds(u.ru_stime), seconds(u.ru_stime), u.ru_minflt, u.ru_majflt, u.ru_nivcsw,
            vmstat(all, "thp_fault_alloc"), vmstat(all, "thp_fault_fallback"), vmstat(all, "compact_stall")};
}

} // namespace

// Runs the stages in a fixed order, because a peak can only rise: each verbose reading shows
// whether the stage just finished pushed it higher. The temporary directory is removed on a normal
// return, but qFatal aborts without running destructors and leaves it behind.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    StoreBench::prepareRun(dir.path());

    // Only the presence of the variable counts, so setting it to 0 also turns the extra reports
    // on.
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    const double plain = plainSqlite(dir.filePath(QStringLiteral("plain.sqlite")));
    if (verbose) Bench::report(QStringLiteral("peak-rss-after-plain-mb"), Bench::peakRssMegabytes(), 1);
    const double undoOff = storeSave(dir.filePath(QStringLiteral("store.sqlite")), false);
    if (verbose) Bench::report(QStringLiteral("peak-rss-after-undo-off-mb"), Bench::peakRssMegabytes(), 1);
    const double undoOn = storeSave(dir.filePath(QStringLiteral("undo.sqlite")), true);
    if (verbose) Bench::report(QStringLiteral("peak-rss-after-undo-on-mb"), Bench::peakRssMegabytes(), 1);
    Bench::report(QStringLiteral("plain-sqlite-seconds"), plain);
    Bench::report(QStringLiteral("store-save-seconds"), undoOff);
    // Above 1 the store is slower than plain SQLite: 3 seconds against 2 gives 1.50.
    Bench::report(QStringLiteral("save-ratio-vs-sqlite"), undoOff / plain, 2);
    Bench::report(QStringLiteral("save-ratio-undo-on"), undoOn / plain, 2);

    // A new context holds none of the objects from the saves, so the persons have to come from the
    // file. The system may still have that file cached, as it was written moments ago.
    auto model = TestModel::makeModel();
    ManagedObjectContext context(model);
    // Both starting values are taken before the clock starts, which keeps reading them out of the
    // measured time.
    const Usage before = usage();
    const double heapBeforeOpen = Bench::heapAllocatedBytes();
    auto start = std::chrono::steady_clock::now();
    if (!context.openStore(dir.filePath(QStringLiteral("store.sqlite")), ManagedObjectContext::OpenMode::OpenExisting)) qFatal("open failed");
    const double opened = Bench::secondsSince(start);
    const QList<ManagedObjectRef> sorted = context.executeFetchRequest(FetchRequest(
        QStringLiteral("TPerson"), Predicate(),
        {SortDescriptor(QStringLiteral("lastName"), true, SortDescriptor::LocalizedCaseInsensitiveCompare),
         SortDescriptor(QStringLiteral("firstName"), true, SortDescriptor::LocalizedCaseInsensitiveCompare)}));
    // The clock has run since before openStore, so this includes opening; taking away open-seconds
    // leaves the fetch and sort.
    Bench::report(QStringLiteral("open-and-sort-seconds"), Bench::secondsSince(start));
    if (verbose) {
        // Where a slow run's time went: waiting for the processor (switches),
        // for fresh memory (faults) or for the disk (major faults).
        const Usage after = usage();
        Bench::report(QStringLiteral("open-seconds"), opened);
        Bench::report(QStringLiteral("open-and-sort-cpu-seconds"), after.cpuSeconds - before.cpuSeconds);
        Bench::report(QStringLiteral("open-and-sort-system-cpu-seconds"), after.systemSeconds - before.systemSeconds);
        Bench::report(QStringLiteral("open-and-sort-minor-faults"), double(after.minorFaults - before.minorFaults), 0);
        Bench::report(QStringLiteral("open-and-sort-major-faults"), double(after.majorFaults - before.majorFaults), 0);
        Bench::report(QStringLiteral("open-and-sort-involuntary-switches"), double(after.involuntarySwitches - before.involuntarySwitches), 0);
        Bench::report(QStringLiteral("open-and-sort-system-huge-page-faults"), double(after.hugePageFaults - before.hugePageFaults), 0);
        Bench::report(QStringLiteral("open-and-sort-system-huge-page-fallbacks"), double(after.hugePageFallbacks - before.hugePageFallbacks), 0);
        Bench::report(QStringLiteral("open-and-sort-system-compaction-stalls"), double(after.compactionStalls - before.compactionStalls), 0);
    }
    // An empty predicate must return every person. The check also guards the division by Persons
    // and the index Persons / 2 below.
    if (sorted.size() != Persons) qFatal("fetched %d persons", int(sorted.size()));
    // What the open store and its fetched persons (objects, slots, texts, the identity map) hold, per person.
    if (verbose) Bench::report(QStringLiteral("heap-bytes-per-person"), (Bench::heapAllocatedBytes() - heapBeforeOpen) / Persons, 0);

    // The list above still holds all the persons, so this times a search in a context already in
    // use, not a first read.
    start = std::chrono::steady_clock::now();
    const QList<ManagedObjectRef> found = context.executeFetchRequest(FetchRequest(
        QStringLiteral("TPerson"), Predicate::predicateWithFormat(QStringLiteral("lastName CONTAINS[cd] %@"), {QStringLiteral("strom")})));
    Bench::report(QStringLiteral("search-ms"), Bench::secondsSince(start) * 1000.0, 1);
    Bench::report(QStringLiteral("search-results"), double(found.size()), 0);

    // Times changing one person from the middle of the sorted list together with the save that
    // writes it.
    start = std::chrono::steady_clock::now();
    sorted[Persons / 2]->setValueForKey(QStringLiteral("Renamed"), QStringLiteral("lastName"));
    if (!context.save()) qFatal("save failed");
    Bench::report(QStringLiteral("single-edit-save-ms"), Bench::secondsSince(start) * 1000.0, 1);
    // Covers the whole process, including the plain run and both saves, not just the store opened
    // here.
    Bench::report(QStringLiteral("peak-rss-mb"), Bench::peakRssMegabytes(), 1);
    return 0;
}
