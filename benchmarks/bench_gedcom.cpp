// bench-gedcom: generates a GEDCOM file of 100,000 persons, imports it into a
// new tree package with orvanta-import (a process of its own, so that its peak
// memory is measured alone), then the largest file of the other programs'
// exports beside the project, when that folder is there.

#include "BenchSupport.h"
#include "GedcomBenchData.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

struct ImportRun {
    double seconds = 0;
    qint64 persons = 0;
    double peakRssMb = 0;
    QList<QPair<QString, double>> phases; // "parse-seconds" and the rest, in the import's order
};

bool runImport(const QString& tool, const QString& gedcom, const QString& package, ImportRun* run)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(tool, {gedcom, package});
    if (!process.waitForFinished(600000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("bench-gedcom: orvanta-import failed on %s", qPrintable(gedcom));
        return false;
    }
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("seconds: ")) run->seconds = line.mid(9).toDouble();
        else if (line.startsWith("persons: ")) run->persons = line.mid(9).toLongLong();
        else if (const qsizetype colon = line.indexOf(": "); colon > 0 && line.left(colon).endsWith("-seconds"))
            run->phases.append({QString::fromLatin1(line.left(colon)), line.mid(colon + 2).toDouble()});
    }
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    run->peakRssMb = double(usage.ru_maxrss) / 1024.0; // the largest child so far
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString tool = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvanta-import"));
    if (!QFileInfo(tool).isExecutable()) qFatal("bench-gedcom: %s is missing; build it first", qPrintable(tool));
    QTemporaryDir folder;
    const int persons = qEnvironmentVariableIntValue("BENCH_GEDCOM_PERSONS") > 0 ? qEnvironmentVariableIntValue("BENCH_GEDCOM_PERSONS") : 100000;
    const QString gedcom = folder.filePath(QStringLiteral("synthetic.ged"));
    const qint64 size = GedcomBench::writeSyntheticFile(gedcom, persons);
    if (size < 0) qFatal("bench-gedcom: cannot write %s", qPrintable(gedcom));
    Bench::report(QStringLiteral("file-mb"), double(size) / 1e6, 1);

    ImportRun synthetic;
    if (!runImport(tool, gedcom, folder.filePath(QStringLiteral("Synthetic.qvzpkg")), &synthetic)) return 1;
    const double rate = synthetic.persons / std::max(synthetic.seconds, 1e-6);
    Bench::report(QStringLiteral("persons-per-second"), rate, 0);
    Bench::report(QStringLiteral("seconds"), synthetic.seconds);
    Bench::report(QStringLiteral("peak-rss-mb"), synthetic.peakRssMb, 1);
    // Where the time went (docs/gedcom.md keeps a table of them).
    for (const auto& [phase, seconds] : std::as_const(synthetic.phases)) Bench::report(QStringLiteral("phase-") + phase, seconds);

    // The largest real file, imported a few times: small files take
    // milliseconds, so the best of several runs is the rate.
    QString samples = qEnvironmentVariable("ORVANTA_GEDCOM_SAMPLES");
    if (samples.isEmpty()) samples = QStringLiteral(ORVANTA_RESOURCES_DIR "/../../shared/gedcom");
    QFileInfo largest;
    for (const QFileInfo& info : QDir(samples).entryInfoList({QStringLiteral("*.ged")}, QDir::Files))
        if (info.size() > largest.size()) largest = info;
    if (!largest.exists()) {
        Bench::report(QStringLiteral("sample-persons-per-second"), QStringLiteral("skipped (no sample files)"));
        return 0;
    }
    double best = 0;
    for (int i = 0; i < 5; ++i) {
        ImportRun sample;
        if (!runImport(tool, largest.absoluteFilePath(), folder.filePath(QStringLiteral("Sample%1.qvzpkg").arg(i)), &sample)) return 1;
        best = std::max(best, sample.persons / std::max(sample.seconds, 1e-6));
    }
    Bench::report(QStringLiteral("sample-file"), largest.fileName());
    Bench::report(QStringLiteral("sample-persons-per-second"), best, 0);
    return 0;
}
