// bench-list: a sectioned list of every person of a 100,000-person tree, kept
// current by one per-entity observation of fourteen keys: opening it, a rename,
// and a change of the name-format setting that every row depends on.

#include "BenchSupport.h"
#include "StoreBenchData.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/SortDescriptor.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

using namespace Platform;

namespace {

// Times a list kept in memory against a store written moments earlier. One context fills and saves
// the tree and is gone before a second one opens the same file and fetches the persons into a
// SectionedList. An entity observer then keeps that list current: it moves single persons between
// sections, or sorts everything again when told that all objects changed. Each later change is
// followed by a run loop pass inside the timed span, and the run ends with a check that exactly
// two notices came.
constexpr int Persons = 100000;

// Takes the number after the VmRSS label, which the kernel gives in kB, so "VmRSS:  204800 kB"
// becomes 200.0. Gives 0 when the file cannot be opened or has no such line.
double currentRssMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// What a sectioned person list keeps: sections by last name (case-insensitive),
// each sorted by the full name.
class SectionedList {
public:
    explicit SectionedList(const QList<ManagedObjectRef>& persons)
    {
        // Appending unsorted and sorting each section once at the end spares a search and a shift
        // of items for every person.
        for (const ManagedObjectRef& p : persons) insert(p, false);
        resortAll();
    }
    void insert(const ManagedObjectRef& p, bool sorted)
    {
        const QString section = p->valueForKey(QStringLiteral("lastName")).toString().toLower();
        // Remembers where the person was filed, since remove() can no longer learn it from a
        // lastName that has changed.
        sectionOf_.insert(p->objectID(), section);
        QList<Ref<Object>>& items = sections_[section];
        if (!sorted) {
            items.append(Ref<Object>(p.get()));
            return;
        }
        // The binary search needs the section already sorted by order_, and p itself not in it.
        // Names that compare equal go after the new item.
        const auto position = std::lower_bound(items.begin(), items.end(), p, [this](const Ref<Object>& a, const ManagedObjectRef& b) {
            return order_.front().compareObjects(a.get(), b.get()) < 0;
        });
        items.insert(position, Ref<Object>(p.get()));
    }
    void remove(const ManagedObjectRef& p)
    {
        // Uses the remembered section, not the current lastName: after a rename to "Zetterlund"
        // the person still sits under the old name, and insert() then files it under "zetterlund".
        const QString section = sectionOf_.take(p->objectID());
        QList<Ref<Object>>& items = sections_[section];
        items.removeIf([&](const Ref<Object>& o) { return o.get() == p.get(); });
        // Dropping emptied sections keeps sectionCount() to those that hold someone.
        if (items.isEmpty()) sections_.remove(section);
    }
    void resortAll()
    {
        // Sorts within sections only; nobody changes section here, as those depend on lastName
        // alone.
        for (auto& items : sections_) sortObjects(items, order_);
        names_ = sections_.keys();
        std::sort(names_.begin(), names_.end());
    }
    qsizetype sectionCount() const { return sections_.size(); }

private:
    QList<SortDescriptor> order_{SortDescriptor(QStringLiteral("fullName"), true, SortDescriptor::LocalizedCaseInsensitiveCompare)};
    QHash<QString, QList<Ref<Object>>> sections_;
    QHash<qint64, QString> sectionOf_;
    QStringList names_;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    StoreBench::prepareRun(dir.path());
    const QString path = dir.filePath(QStringLiteral("list.sqlite"));
    {
        ManagedObjectContext context(TestModel::makeModel());
        if (!context.openStore(path, ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot create the store");
        StoreBench::fillTree(context, Persons, 0, 0);
        if (!context.save()) qFatal("save failed");
        RunLoop::main().flushEndOfPass();
    }
    // Taken after the tree was written, so the later difference leaves out what the process
    // already held by then.
    const double rssBefore = currentRssMegabytes();

    auto start = std::chrono::steady_clock::now();
    ManagedObjectContext context(TestModel::makeModel());
    if (!context.openStore(path, ManagedObjectContext::OpenMode::OpenExisting)) qFatal("open failed");
    const QList<ManagedObjectRef> persons = context.executeFetchRequest(FetchRequest(QStringLiteral("TPerson")));
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");
    // Both verbose times count from the same start, so sections-seconds includes the fetch.
    if (verbose) Bench::report(QStringLiteral("fetch-seconds"), Bench::secondsSince(start));
    SectionedList list(persons);
    if (verbose) Bench::report(QStringLiteral("sections-seconds"), Bench::secondsSince(start));
    QObject owner;
    int notices = 0;
    const QStringList keys = {QStringLiteral("firstName"), QStringLiteral("lastName"), QStringLiteral("fullName"), QStringLiteral("namePrefix"),
                              QStringLiteral("nameSuffix"), QStringLiteral("nickname"), QStringLiteral("gender"), QStringLiteral("birthYear"),
                              QStringLiteral("height"), QStringLiteral("isLiving"), QStringLiteral("birthDate"), QStringLiteral("gedcomID"),
                              QStringLiteral("kekule"), QStringLiteral("birthPlace")};
    // The callback holds list and notices by reference, so both must outlive any delivery.
    context.addEntityObserver(&owner, QStringLiteral("TPerson"), keys, [&](const EntityChanges& changes) {
        ++notices;
        if (changes.allObjects) {
            list.resortAll();
            return;
        }
        for (const ManagedObjectRef& p : changes.objects) {
            // remove() must come first: insert() overwrites the remembered section, and the old
            // entry would stay behind.
            list.remove(p);
            list.insert(p, true);
        }
    });
    Bench::report(QStringLiteral("list-open-seconds"), Bench::secondsSince(start));
    Bench::report(QStringLiteral("list-sections"), double(list.sectionCount()), 0);
    Bench::report(QStringLiteral("list-extra-rss-mb"), currentRssMegabytes() - rssBefore, 1);

    start = std::chrono::steady_clock::now();
    // Index 33333, a person well inside the fetched list.
    persons[Persons / 3]->setValueForKey(QStringLiteral("Zetterlund"), QStringLiteral("lastName"));
    RunLoop::main().advance(0);
    Bench::report(QStringLiteral("rename-update-ms"), Bench::secondsSince(start) * 1000.0, 2);

    start = std::chrono::steady_clock::now();
    UserDefaults::standardUserDefaults()->setBool(true, TestModel::ReversedNamesSetting);
    RunLoop::main().advance(0);
    Bench::report(QStringLiteral("format-change-seconds"), Bench::secondsSince(start));
    // One notice for the rename and one for the setting; any other count means the timed spans did
    // not measure one update each.
    if (notices != 2) qFatal("expected two notices, got %d", notices);
    return 0;
}
