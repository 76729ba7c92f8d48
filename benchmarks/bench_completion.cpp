// bench-completion: completing last names over a 100,000-person tree, as the
// edit sheets' combo boxes do on every key the user types.

#include "BenchSupport.h"
#include "ModelBenchData.h"

#include "Classes/Foundation/AutoCompletition.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace Platform;

namespace BenchCompletion {

constexpr int Persons = 100000;
constexpr int Runs = 25;

void makeTree(const QString& path)
{
    ModelBench::makePersonTree(path, Persons);
}

double millisecondsSince(std::chrono::steady_clock::time_point start)
{
    return Bench::secondsSince(start) * 1000.0;
}

// The median time of one completion, as the combo box asks it (the typed text omitted).
double completionMs(ManagedObjectContext& context, const QString& typed, qsizetype* found)
{
    std::vector<double> times;
    for (int run = 0; run < Runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const QStringList values = AutoCompletition::autoCompletitionStringsForObjectName(
            QStringLiteral("Person"), QStringLiteral("lastName"), &context, typed, QStringList{typed});
        times.push_back(millisecondsSince(start));
        *found = values.size();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace BenchCompletion

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = ModelBench::prepareRun(dir.path());
    BenchCompletion::makeTree(path);

    ManagedObjectContext context(orvantaModel());
    ModelBench::openSavedTree(context, path);

    // The first completion of a tree makes the folded column's index (once per tree).
    auto start = std::chrono::steady_clock::now();
    qsizetype found = AutoCompletition::autoCompletitionStringsForObjectName(QStringLiteral("Person"), QStringLiteral("lastName"),
                                                                            &context, QStringLiteral("x"))
                          .size();
    Bench::report(QStringLiteral("completion-first-ms"), BenchCompletion::millisecondsSince(start));

    // "s" matches a quarter of the tree (Ström…, Sjö…), "STR" an eighth, typed
    // in capitals so that the fold is exercised ("Ström" is stored).
    const double one = BenchCompletion::completionMs(context, QStringLiteral("s"), &found);
    if (found != AutoCompletition::MaximumCompletions) qFatal("one letter: %lld completions", qint64(found));
    const double three = BenchCompletion::completionMs(context, QStringLiteral("STR"), &found);
    if (found != AutoCompletition::MaximumCompletions) qFatal("three letters: %lld completions", qint64(found));
    Bench::report(QStringLiteral("completion-ms-1"), one);
    Bench::report(QStringLiteral("completion-ms-3"), three);
    Bench::report(QStringLiteral("completion-ms"), std::max(one, three));
    return 0;
}
