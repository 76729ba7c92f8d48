// bench-hostile: every crafted input of tests/hostile through orvanta-import
// and orvanta-export in child processes, each measured alone: the slowest run,
// the largest peak memory, and how many cases did not end as they must.

#include "BenchSupport.h"
#include "hostile/HostileCases.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The tools run with a home of their own: nothing of the user's is read or written.
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"})
        qputenv(name, QFile::encodeName(home.path()));
    double worstSeconds = 0, worstRss = 0;
    int failed = 0;
    for (const Hostile::Case& c : Hostile::cases()) {
        QTemporaryDir work;
        const QString input = work.isValid() ? c.make(work.path()) : QString();
        if (input.isEmpty()) {
            std::printf("case: %s: cannot make the input\n", qPrintable(c.name));
            ++failed;
            continue;
        }
        const Hostile::Run run = Hostile::run(c, input, work.path(), 30000);
        const QString verdict = Hostile::judge(c, run, work.path());
        std::printf("case: %s: %.2f s, %.0f MB%s%s\n", qPrintable(c.name), run.seconds, run.peakRssMb,
                    verdict.isEmpty() ? "" : ", FAILED: ", qPrintable(verdict.left(300)));
        worstSeconds = std::max(worstSeconds, run.seconds);
        worstRss = std::max(worstRss, run.peakRssMb);
        if (!verdict.isEmpty()) ++failed;
    }
    Bench::report(QStringLiteral("worst-case-seconds"), worstSeconds, 2);
    Bench::report(QStringLiteral("worst-case-rss-mb"), worstRss, 0);
    Bench::report(QStringLiteral("cases-failed"), double(failed), 0);
    return failed == 0 ? 0 : 1;
}
