// bench-model: the model classes over a saved tree of 100,000 persons with
// birth, christening, death and burial events: full names and the sorted
// person list, and whether each person is living with their age.

#include "BenchSupport.h"
#include "ModelBenchData.h"

#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/SortDescriptor.h"

#include <QCoreApplication>
#include <QTemporaryDir>

using namespace Platform;

namespace {

constexpr int Persons = 100000;

QString dateText(int i, int year)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    switch (i % 5) {
    case 0: return QStringLiteral("%1 %2 %3").arg(1 + i % 28).arg(QLatin1String(months[i % 12])).arg(year);
    case 1: return QStringLiteral("ABT %1").arg(year);
    case 2: return QString::number(year);
    case 3: return QStringLiteral("%1 %2").arg(QLatin1String(months[i % 12])).arg(year);
    default: return QStringLiteral("BEF %1").arg(year);
    }
}

void addEvent(BaseObject* person, const char* key, const QString& date)
{
    EventRef e = PersonDates::createNewPersonEvent(person);
    e->setEventKey(QString::fromLatin1(key));
    if (!date.isEmpty()) e->setDate(date);
}

void makeTree(const QString& path)
{
    ModelBench::makePersonTree(path, Persons, [](Person* p, int i, const StoreBench::Row& r) {
        if (!r.prefix.isEmpty()) p->setNamePrefix(r.prefix);
        if (!r.suffix.isEmpty()) p->setNameSuffix(r.suffix);
        p->setIsFemale(r.gender == 1);
        const int born = 1720 + i % 300;
        // Most have a birth; some only a christening; a few nothing.
        if (i % 10 == 9) addEvent(p, "_PersonEvent_Christening", dateText(i, born));
        else if (i % 50 != 7) addEvent(p, "_PersonEvent_Birth", dateText(i, born));
        // The old ones died, some with an undated death or only a burial.
        if (born < 1930) {
            if (i % 17 == 3) addEvent(p, "_PersonEvent_Death", QString());
            else if (i % 13 == 5) addEvent(p, "_PersonEvent_Burial", dateText(i + 1, born + 60));
            else addEvent(p, "_PersonEvent_Death", dateText(i + 2, born + 20 + i % 70));
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = ModelBench::prepareRun(dir.path());
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    auto start = std::chrono::steady_clock::now();
    makeTree(path);
    if (verbose) Bench::report(QStringLiteral("make-tree-seconds"), Bench::secondsSince(start));

    ManagedObjectContext context(orvantaModel());
    ModelBench::openSavedTree(context, path);
    const double heapBeforeFetch = Bench::heapAllocatedBytes();
    start = std::chrono::steady_clock::now();
    const QList<ManagedObjectRef> fetched = context.executeFetchRequest(FetchRequest(QStringLiteral("Person")));
    if (fetched.size() != Persons) qFatal("fetched %lld persons", qint64(fetched.size()));
    if (verbose) Bench::report(QStringLiteral("fetch-seconds"), Bench::secondsSince(start));
    // The fetched persons' objects, slots, texts and identity map, per person.
    if (verbose) Bench::report(QStringLiteral("person-heap-bytes"), (Bench::heapAllocatedBytes() - heapBeforeFetch) / Persons, 0);

    // Every full name, then the list in the order of the sorting names.
    start = std::chrono::steady_clock::now();
    qint64 nameLength = 0;
    QList<Ref<Object>> persons;
    persons.reserve(fetched.size());
    for (const ManagedObjectRef& o : fetched) {
        nameLength += static_cast<const Person*>(o.get())->fullName().size();
        persons.append(Ref<Object>(o.get()));
    }
    if (verbose) Bench::report(QStringLiteral("names-seconds"), Bench::secondsSince(start));
    sortObjects(persons, {SortDescriptor(QStringLiteral("cached_fullNameForSorting"), true,
                                         SortDescriptor::LocalizedCaseInsensitiveCompare)});
    Bench::report(QStringLiteral("names-sort-seconds"), Bench::secondsSince(start));

    // Living or not, the age and its text.
    start = std::chrono::steady_clock::now();
    qint64 living = 0, aged = 0;
    for (const ManagedObjectRef& o : fetched) {
        const auto* p = static_cast<const BaseObject*>(o.get());
        if (PersonDates::isLiving(p)) ++living;
        if (PersonDates::getPersonAgeIfBirthAndDeathEventPresent(p) >= 0 && !PersonDates::displayPersonAge(p).isEmpty()) ++aged;
    }
    Bench::report(QStringLiteral("ages-seconds"), Bench::secondsSince(start));
    if (verbose) {
        // The persons with their events read and the caches the model keeps, per person.
        Bench::report(QStringLiteral("tree-heap-bytes-per-person"), (Bench::heapAllocatedBytes() - heapBeforeFetch) / Persons, 0);
        Bench::report(QStringLiteral("living"), double(living), 0);
        Bench::report(QStringLiteral("with-age"), double(aged), 0);
        Bench::report(QStringLiteral("name-chars"), double(nameLength), 0);
    }
    return 0;
}
