// bench-table: a table over an array controller of a 100,000-person tree:
// opening it (fetch, arrange by last name, first screenful of cells) and
// re-sorting it by another column.

#include "BenchSupport.h"
#include "ModelBenchData.h"

#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ArrayController.h"
#include "Platform/UI/TableModels.h"

#include <QApplication>
#include <QTemporaryDir>

using namespace Platform;

namespace BenchTable {

// Doubles as the expected result: main stops the run unless the table, and the verbose fetch, give
// exactly this many persons.
constexpr int Persons = 100000;
constexpr int Screenful = 40;

// Writes the tree that main later opens through a context of its own. The callback sets isFemale
// only where a row's gender is 1, which fills the third table column.
void makeTree(const QString& path)
{
    ModelBench::makePersonTree(path, Persons,
                               [](Person* p, int, const StoreBench::Row& r) { p->setIsFemale(r.gender == 1); });
}

// Reads the cells a table shows first.
qsizetype readScreenful(const ArrayControllerTableModel& model)
{
    // The sum gives main something to test: zero means that no cell read gave any text.
    qsizetype characters = 0;
    // The smaller bound keeps a short or empty table within its rows; with the full tree and three
    // columns this reads 40 * 3 = 120 cells.
    for (int row = 0; row < std::min(Screenful, model.rowCount()); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            characters += model.data(model.index(row, column)).toString().size();
    return characters;
}

} // namespace BenchTable

int main(int argc, char** argv)
{
    // Must come before the QApplication, which picks its platform plugin while it is constructed;
    // set later, the run would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Declared before the context, so the folder is removed only after the context is destroyed.
    QTemporaryDir dir;
    const QString path = ModelBench::prepareRun(dir.path());
    BenchTable::makeTree(path);

    ManagedObjectContext context(orvantaModel());
    ModelBench::openSavedTree(context, path);

    const auto byName = SortDescriptor::LocalizedCaseInsensitiveCompare;
    const QList<TableColumn> columns = {
        {QStringLiteral("last"), QStringLiteral("Last Name"), QStringLiteral("lastName"), QStringLiteral("lastName"), byName},
        {QStringLiteral("first"), QStringLiteral("First Name"), QStringLiteral("firstName"), QStringLiteral("firstName"), byName},
        {QStringLiteral("female"), QStringLiteral("Female"), QStringLiteral("isFemale"), QStringLiteral("isFemale")},
    };

    // Making the tree and opening the store are already done, so neither counts towards the
    // opening time.
    auto start = std::chrono::steady_clock::now();
    ArrayController controller;
    controller.setEntityName(QStringLiteral("Person"));
    // Set before the fetch, so the opening time includes arranging by last name.
    controller.setSortDescriptors({SortDescriptor(QStringLiteral("lastName"), true, byName)});
    controller.setManagedObjectContext(&context);
    controller.fetch();
    ArrayControllerTableModel model(&controller, columns);
    const qsizetype shown = BenchTable::readScreenful(model);
    Bench::report(QStringLiteral("table-open-seconds"), Bench::secondsSince(start));
    if (model.rowCount() != BenchTable::Persons || shown == 0) qFatal("the table shows %d rows", model.rowCount());

    start = std::chrono::steady_clock::now();
    // Column 1 is the first name. The check below expects two descriptors: the new sort joins the
    // last name sort instead of replacing it.
    model.sort(1, Qt::AscendingOrder);
    // Read inside the timed span, so work put off until cells are asked for counts too.
    BenchTable::readScreenful(model);
    Bench::report(QStringLiteral("table-sort-seconds"), Bench::secondsSince(start));
    if (controller.sortDescriptors().size() != 2) qFatal("expected two sort descriptors");

    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    if (verbose) {
        // The store's share of opening: the fetch alone (its pages now cached).
        const auto fetchStart = std::chrono::steady_clock::now();
        // No sort descriptors here, and it runs after both table figures, so it cannot warm the
        // store for them.
        const qsizetype fetched = context.executeFetchRequest(FetchRequest(QStringLiteral("Person"))).size();
        Bench::report(QStringLiteral("fetch-seconds"), Bench::secondsSince(fetchStart));
        if (fetched != BenchTable::Persons) qFatal("fetched %lld persons", qint64(fetched));
    }
    return 0;
}
