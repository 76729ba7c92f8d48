#pragma once

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <string>
#include <vector>

// Shared helpers of the bench-* programs: every figure is printed as one
// "name: value" line on standard output.
namespace Bench {

// Prints "name: value" with `precision` digits after the point, and flushes.
void report(const QString& name, double value, int precision = 3);
void report(const QString& name, const QString& value);

// The peak resident set size of this process (VmHWM), in megabytes; 0 when unknown.
double peakRssMegabytes();

double secondsSince(std::chrono::steady_clock::time_point start);
double millisecondsSince(std::chrono::steady_clock::time_point start);

// The current resident set size (not the peak), in megabytes.
double residentMegabytes();

// The bytes of the blocks the program holds from its allocator now (what it
// asked for, rounded to the allocator's sizes); 0 when unknown.
double heapAllocatedBytes();

// The median of values (the mean of the middle two for an even count); 0 for none.
double median(std::vector<double> values);

// Points HOME and the XDG folders into root, so that Qt and the libraries
// below it (font caches, say) never write into the user's home.
void redirectUserFolders(const QString& root);

// For a program that shows windows: the user folders redirected into root
// and the offscreen platform chosen, before the application object exists.
void prepareOffscreenProcess(const QString& root);

// Makes sure the event loop wakes now and then even without events, so that
// runUntil notices a time limit.
void wakeUpEventLoopPeriodically();

// Runs the event loop as the application would, sleeping until events come,
// until done answers true. Something that never happens stops the program
// after limitSeconds instead of hanging it.
template <class Done>
void runUntil(Done done, const char* what, double limitSeconds = 10)
{
    wakeUpEventLoopPeriodically();
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (secondsSince(start) > limitSeconds) qFatal("%s did not happen within %g s", what, limitSeconds);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// One Google Benchmark result: real time per iteration in nanoseconds and,
// when the benchmark set items processed, items per second (else 0).
struct Result {
    std::string name;
    double realTimeNs = 0;
    double itemsPerSecond = 0;
};

// Runs the registered Google Benchmark functions (honouring --benchmark_*
// options in argv) without the library's own console output, and returns
// their results for the caller to report. Aggregates and failed runs are left out.
std::vector<Result> runRegisteredBenchmarks(int argc, char** argv);

} // namespace Bench
