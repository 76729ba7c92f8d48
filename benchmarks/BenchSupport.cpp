/*
 * Measures and prints figures for benchmark programs, and sets up the process they run in. Memory
 * figures come from procfs and the allocator, timings from the steady clock or from Google
 * Benchmark, whose runs are collected into plain results instead of being printed. The environment
 * helpers change variables of the whole process, so they must run before the code that reads them.
 */
#include "BenchSupport.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>

// jemalloc's control call, present when the program runs on it (docs/memory.md).
extern "C" int mallctl(const char* name, void* oldp, size_t* oldlenp, void* newp, size_t newlen) __attribute__((weak));

namespace Bench {

namespace {

void printLine(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    // Flushed line by line, so that figures already reported survive if the program is aborted
    // later.
    std::fflush(stdout);
}

// Collects the runs instead of printing them.
class CollectingReporter : public benchmark::BenchmarkReporter {
public:
    // Keeps a reference, so the vector must outlive the reporter.
    explicit CollectingReporter(std::vector<Result>& results) : results_(results) {}

    // Answering false would make the library skip the benchmarks.
    bool ReportContext(const Context&) override { return true; }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            // With repetitions, each one is its own iteration run and gives its own result under
            // the same name; the library's mean or median rows are dropped.
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            Result result;
            result.name = run.benchmark_name();
            // The adjusted time is per iteration in the run's own unit, and the multiplier is that
            // unit's count per second: 2.5 ms becomes 2.5 * 1e9 / 1e3 = 2,500,000 ns.
            result.realTimeNs = run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto items = run.counters.find("items_per_second");
            if (items != run.counters.end()) result.itemsPerSecond = items->second.value;
            results_.push_back(std::move(result));
        }
    }

private:
    std::vector<Result>& results_;
};

} // namespace

void report(const QString& name, double value, int precision)
{
    // Fixed notation, never an exponent: 1.5 with precision 3 prints as 1.500.
    printLine(name.toUtf8() + ": " + QByteArray::number(value, 'f', precision));
}

void report(const QString& name, const QString& value)
{
    printLine(name.toUtf8() + ": " + value.toUtf8());
}

double peakRssMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // procfs files report size 0, so read to the end rather than line by line.
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("VmHWM:")) {
            // The rest of the line is padding, a number and a unit: "204800 kB" gives 204800,
            // hence 200 megabytes.
            const QByteArray kilobytes = line.mid(6).simplified().split(' ').value(0);
            return kilobytes.toDouble() / 1024.0;
        }
    }
    return 0;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    // Meaningful only for a start taken from the same steady clock, which clock adjustments do not
    // move.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<Result> runRegisteredBenchmarks(int argc, char** argv)
{
    char programName[] = "bench";
    char* fallbackArgv[] = {programName, nullptr};
    // Initialize needs a program name and a writable, null-terminated argv, so a caller without
    // arguments gets this one.
    if (argc < 1 || !argv) {
        argc = 1;
        argv = fallbackArgv;
    }
    benchmark::Initialize(&argc, argv);
    std::vector<Result> results;
    CollectingReporter reporter(results);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return results;
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return secondsSince(start) * 1000.0;
}

double residentMegabytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().simplified().split(' ');
    // The second field counts resident pages, not bytes: 25600 pages of 4096 bytes are 100
    // megabytes. A missing field converts to 0.
    return fields.value(1).toDouble() * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double heapAllocatedBytes()
{
    // The weak symbol has a null address when no jemalloc is linked in or preloaded.
    if (mallctl) {
        // The statistics are a snapshot, refreshed by advancing the epoch.
        uint64_t epoch = 1;
        size_t length = sizeof epoch;
        mallctl("epoch", &epoch, &length, &epoch, length);
        size_t allocated = 0;
        // length is both input and output, so it is set again for the new type before the read.
        length = sizeof allocated;
        if (mallctl("stats.allocated", &allocated, &length, nullptr, 0) == 0) return double(allocated);
    }
#ifdef __GLIBC__
    return double(mallinfo2().uordblks);
#else
    return 0;
#endif
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    // Sorts its own copy; the caller's order stays. {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5, and {5,
    // 1, 3} gives 3.
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void redirectUserFolders(const QString& root)
{
    const char* variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR", "XDG_STATE_HOME"};
    for (const char* name : variables) {
        const QString dir = root + QStringLiteral("/env/") + QString::fromLatin1(name).toLower();
        QDir().mkpath(dir);
        // XDG_RUNTIME_DIR has to be accessible to its owner alone; the other folders get the same
        // mode.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(dir));
    }
}

void prepareOffscreenProcess(const QString& root)
{
    redirectUserFolders(root);
    // Qt picks its platform plugin while the application object is constructed, so a later change
    // has no effect.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QPA_PLATFORMTHEME", "");
}

void wakeUpEventLoopPeriodically()
{
    static QTimer* wakeUp = nullptr;
    if (wakeUp) return;
    // Needs the application object, which becomes the parent. Nothing is connected to the timer:
    // its timeout alone ends the wait in runUntil, which then checks its limit about every 100 ms.
    wakeUp = new QTimer(QCoreApplication::instance());
    wakeUp->start(100);
}

} // namespace Bench
