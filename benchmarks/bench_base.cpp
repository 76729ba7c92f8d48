// bench-base: throughput of the Platform/Base building blocks that run on
// every line of text the application shows or logs.

#include "BenchSupport.h"

#include "Platform/Base/Format.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

// A realistic mix of the application's texts and log lines: five calls per iteration.
constexpr int formatCallsPerIteration = 5;

void BM_FormatMix(benchmark::State& state)
{
    // The patterns and text arguments are built before the loop, so the timing covers the format
    // calls and not the making of these strings.
    const QString dash = QStringLiteral("%@ - %@");
    const QString persons = QStringLiteral("%d persons");
    const QString born = QStringLiteral("%1$@ was born on %2$@ in %3$@");
    const QString percent = QStringLiteral("%.1f%%");
    const QString temp = QStringLiteral("Temp%d.%@");
    const QString last = QStringLiteral("Åkesson");
    const QString first = QStringLiteral("Anna Maria");
    const QString date = QStringLiteral("12 March 1874");
    const QString place = QStringLiteral("Göteborg, Sweden");
    const QString extension = QStringLiteral("ged");
    qint64 i = 0;
    qsizetype total = 0;
    for (auto _ : state) {
        total += Platform::format(dash, last, first).size();
        total += Platform::format(persons, i).size();
        total += Platform::format(born, first, date, place).size();
        // The remainder keeps the value between 0.0 and 99.9 however long the run: i = 1234 gives
        // 234, then 23.4.
        total += Platform::format(percent, double(i % 1000) / 10.0).size();
        total += Platform::format(temp, i, extension).size();
        ++i;
    }
    // Using the summed lengths keeps the compiler from dropping the format calls as dead code.
    benchmark::DoNotOptimize(total);
    // Counting calls rather than iterations makes the items-per-second rate a rate of single
    // format calls.
    state.SetItemsProcessed(state.iterations() * formatCallsPerIteration);
}
BENCHMARK(BM_FormatMix)->MinTime(1.0);

} // namespace

int main(int argc, char** argv)
{
    const auto results = Bench::runRegisteredBenchmarks(argc, argv);
    for (const Bench::Result& result : results) {
        // Matches by prefix because the library appends settings such as the minimum time to the
        // registered name.
        if (result.name.rfind("BM_FormatMix", 0) == 0) {
            Bench::report(QStringLiteral("format-calls-per-second"), result.itemsPerSecond, 0);
            // The time covers one iteration of five calls, so 1000 ns is reported as 200.
            Bench::report(QStringLiteral("format-ns-per-call"), result.realTimeNs / formatCallsPerIteration, 1);
        }
    }
    Bench::report(QStringLiteral("peak-rss-mb"), Bench::peakRssMegabytes(), 1);
    // A run that yields no results exits with 1.
    return results.empty() ? 1 : 0;
}
