// bench-sectioned: the sectioned person list over a 100,000-person tree with
// 1,500 last names: a fetch controller driving the application's outline
// view in a shown offscreen window, with the person list's columns (the name
// column grouped by last name and the default sort, the birth date grouped
// by decade, gender, media and labels). Every figure runs to a drawn window:
// opening the list, a typed three-letter search, a rename that moves a
// person to another section, a header click on another column, the same
// header again (mirrored order), and the resident memory the open list adds.

#include "BenchSupport.h"
#include "ModelBenchData.h"

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/SharedSubViews/SectionedFetchController.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/PlatformUIRegistration.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/View.h"
#include "Platform/UI/Window.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

#include <unistd.h>

using namespace Platform;

namespace BenchSectioned {

using Bench::median;
using Bench::millisecondsSince;
using Bench::residentMegabytes;

constexpr int Persons = 100000;
constexpr int LastNames = 1500;
constexpr int ListWidth = 420;
constexpr int ListHeight = 700;
constexpr int Renames = 21;
constexpr int SortChanges = 6;   // per direction (birth date, then name again)
constexpr int Reversals = 11;
constexpr double WaitLimitSeconds = 30;   // a change that never shows stops the run

// Three-letter words a user types; each matches part of the tree.
const QStringList& searchWords()
{
    static const QStringList words = {QStringLiteral("lun"), QStringLiteral("hol"), QStringLiteral("dah"),
                                      QStringLiteral("sjö"), QStringLiteral("ber"), QStringLiteral("mül"),
                                      QStringLiteral("ann")};
    return words;
}

QString lastNameOf(int i)
{
    return StoreBench::lastName(i % LastNames);
}

void addEvent(BaseObject* person, const char* key, const QString& date)
{
    EventRef event = PersonDates::createNewPersonEvent(person);
    event->setEventKey(QString::fromLatin1(key));
    event->setDate(date);
}

// Persons with first and last names, a gender and, for most, a birth.
void makeTree(const QString& path)
{
    ModelBench::makePersonTree(path, Persons, [](Person* p, int i, const StoreBench::Row& r) {
        p->setLastName(lastNameOf(i));
        p->setIsFemale(r.gender == 1);
        static const char* const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
        if (i % 20 != 7)
            addEvent(p, "_PersonEvent_Birth",
                     QStringLiteral("%1 %2 %3").arg(1 + i % 28).arg(QLatin1String(months[i % 12])).arg(1720 + i % 300));
    });
}

double maximum(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

// Runs the event loop as the application would until done answers true.
template <class Done>
void runUntil(Done done, const char* what)
{
    static QTimer* wakeUp = nullptr;
    if (!wakeUp) {
        wakeUp = new QTimer(QCoreApplication::instance());
        wakeUp->start(100);
    }
    const auto start = std::chrono::steady_clock::now();
    while (!done()) {
        if (Bench::secondsSince(start) > WaitLimitSeconds) qFatal("%s did not happen within %g s", what, WaitLimitSeconds);
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// The whole window laid out, painted into its backing store and flushed, as
// the event loop would paint it next (the outline lays its rows out when it
// paints).
void drawWindow(Window& window)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    window.repaint();
}

// A click on the header section of column, as the user makes it.
void clickHeader(OutlineView* outline, const QString& identifier)
{
    QHeaderView* header = outline->header();
    const int logical = outline->columnWithIdentifier(identifier);
    if (logical < 0) qFatal("no column %s", qPrintable(identifier));
    const QPoint point(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, header->height() / 2);
    const QPoint global = header->viewport()->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &release);
}

using Info = SectionedFetchController::ColumnInformation;

Info column(const QString& identifier, const QString& display, const QString& group, const QList<SortDescriptor>& items,
            const QSet<QString>& affecting, const QList<SortDescriptor>& groups = {})
{
    Info info = make<SectionedFetchControllerColumnInformation>();
    info->setTableViewColumnIdentifier(identifier);
    info->setKeyPathToDisplay(display);
    info->setKeyPathToGroup(group);
    info->setSortDescriptorsForItems(items);
    info->setKeysAffectingSortDescriptorsForItems(affecting);
    info->setSortDescriptorsForGroups(groups);
    return info;
}

// The person list's columns, in its order; "name" is the default sort and
// titles the sections.
QList<Info> personListColumns()
{
    const auto folded = SortDescriptor::CaseInsensitiveCompare;
    const SortDescriptor byName(QStringLiteral("cached_fullName"), true, folded);
    return {
        column(QStringLiteral("name"), QStringLiteral("fullNameWithMarriedName"), QStringLiteral("lastName"), {byName},
               {QStringLiteral("fullName")}, {SortDescriptor(QStringLiteral("self"), true, folded)}),
        column(QStringLiteral("genderIcon"), QStringLiteral("genderIcon"), QString(),
               {SortDescriptor(QStringLiteral("isFemale")), SortDescriptor(QStringLiteral("fullName"))},
               {QStringLiteral("isFemale"), QStringLiteral("cached_fullName")}),
        column(QStringLiteral("birthDate"), QStringLiteral("birthDate"), QStringLiteral("birthDateDecadeString"),
               {SortDescriptor(QStringLiteral("cached_birthDateAsDate")), byName},
               {QStringLiteral("cached_birthDateAsDate"), QStringLiteral("fullName")},
               {SortDescriptor(QStringLiteral("self.intValue"))}),
        column(QStringLiteral("hasMediaIcon"), QStringLiteral("hasMediaIcon"), QString(),
               {SortDescriptor(QStringLiteral("hasMedia")), byName}, {}),
        column(QStringLiteral("labelImage"), QStringLiteral("labelImage"), QString(),
               {SortDescriptor(QStringLiteral("labelsSorting")), byName},
               {QStringLiteral("labelsSorting"), QStringLiteral("fullName")}),
    };
}

void addOutlineColumns(OutlineView* outline)
{
    auto add = [outline](const QString& identifier, const QString& title, const QString& sortKey, double width,
                         TableCellKind kind) {
        TableColumn c(identifier, title, QString(), sortKey);
        c.width = width;
        c.dataCellKind = kind;
        outline->addTableColumn(c);
    };
    add(QStringLiteral("genderIcon"), QStringLiteral("Gender"), QStringLiteral("isFemale"), 22, TableCellKind::Image);
    add(QStringLiteral("name"), QStringLiteral("Name"), QStringLiteral("cached_fullName"), 220, TableCellKind::Text);
    add(QStringLiteral("birthDate"), QStringLiteral("Birth"), QStringLiteral("cached_birthDateAsDate"), 100,
        TableCellKind::Text);
    add(QStringLiteral("hasMediaIcon"), QStringLiteral("Media"), QStringLiteral("hasMedia"), 22, TableCellKind::Image);
    add(QStringLiteral("labelImage"), QStringLiteral("Labels"), QStringLiteral("labelsSorting"), 22,
        TableCellKind::Image);
}

QString sectionOfRow(const OutlineView* outline, int row)
{
    const QVariant item = outline->itemAtRow(row);
    if (item.metaType().id() == QMetaType::QString) return item.toString();
    const QVariant parent = outline->parentForItem(item);
    return parent.metaType().id() == QMetaType::QString ? parent.toString() : QString();
}

// The rows at the top of the list are the sections and persons they should
// be, and the viewport shows text there.
void checkDrawn(const OutlineView* outline, const QString& firstSection, const char* what)
{
    if (outline->numberOfRows() == 0) qFatal("%s: the list is empty", what);
    const int top = outline->indexAt(QPoint(4, 2)).isValid() ? 0 : -1;
    if (top < 0) qFatal("%s: no row at the top of the viewport", what);
    if (!firstSection.isNull() && sectionOfRow(outline, 0) != firstSection)
        qFatal("%s: the first section is %s, not %s", what, qPrintable(sectionOfRow(outline, 0)),
               qPrintable(firstSection));
    const QImage picture = outline->viewport()->grab().toImage();
    int dark = 0;
    for (int y = 0; y < std::min(picture.height(), 200); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (qGray(picture.pixel(x, y)) < 128) ++dark;
    if (dark < 50) qFatal("%s: the rows were not drawn", what);
}

} // namespace BenchSectioned

int main(int argc, char** argv)
{
    using namespace BenchSectioned;
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    Bench::prepareOffscreenProcess(dir.path());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");

    const QString path = ModelBench::prepareRun(dir.path());
    auto start = std::chrono::steady_clock::now();
    makeTree(path);
    if (verbose) Bench::report(QStringLiteral("make-tree-seconds"), Bench::secondsSince(start));
    // Delayed calls and the end-of-pass deliveries run on the real clock, as in the application.
    RunLoop::main().setVirtualClock(false);

    registerPlatformUIClasses();
    registerClassesFoundationClasses();
    registerClassesSharedSubViewsClasses();
    StandardUserDefaults::setStandardUserDefaults();

    // The window without the list, drawn once, so that opening the list
    // pays for the list only.
    Window window(QSizeF(ListWidth, ListHeight));
    auto* content = new View(QRectF(0, 0, ListWidth, ListHeight));
    window.setContentView(content);
    window.makeKeyAndOrderFront();
    drawWindow(window);

    start = std::chrono::steady_clock::now();
    ManagedObjectContext context(orvantaModel());
    ModelBench::openSavedTree(context, path);
    if (verbose) Bench::report(QStringLiteral("store-open-seconds"), Bench::secondsSince(start));
    const double residentWithStore = residentMegabytes();

    // --- opening: the list made, fetched, sorted, sectioned and drawn
    start = std::chrono::steady_clock::now();
    auto* outline = new AquaSelectionContextualOutlineView(content);
    outline->setGeometry(0, 0, ListWidth, ListHeight);
    const QList<Info> columns = personListColumns();
    SectionedFetchController controller(&context, QStringLiteral("Person"), outline, columns);
    addOutlineColumns(outline);
    controller.setColumnForGroupHeaders(columns.first());
    controller.setKeyForPreferences(QStringLiteral("SharedSubView_SectionedPersonList"));
    controller.setKeyPathsAffectingSearchPredicate({QStringLiteral("fullName")});
    controller.setSearchKeyPaths({QStringLiteral("cached_fullName")}, {});
    controller.setRelationshipKeyPathsForPrefetching(
        {QStringLiteral("mediaRelations"), QStringLiteral("additionalNames"), QStringLiteral("labels")});
    outline->show();
    controller.performInitialFetchRequest();
    drawWindow(window);
    Bench::report(QStringLiteral("list-open-seconds"), Bench::secondsSince(start));
    const double residentWithList = residentMegabytes();

    const QStringList sections = controller.sectionNames();
    if (sections.size() != LastNames) qFatal("%lld sections, not %d", qint64(sections.size()), LastNames);
    if (outline->numberOfRows() != Persons + LastNames) qFatal("%d rows", outline->numberOfRows());
    checkDrawn(outline, sections.first(), "opening");

    // --- typed search, each word from the whole list
    std::vector<double> searchTimes;
    for (const QString& word : searchWords()) {
        controller.setSearchString(QString());
        drawWindow(window);
        if (outline->numberOfRows() != Persons + LastNames) qFatal("the cleared search lists %d rows", outline->numberOfRows());
        const auto searchStart = std::chrono::steady_clock::now();
        controller.setSearchString(word);
        drawWindow(window);
        searchTimes.push_back(millisecondsSince(searchStart));
        const int rows = outline->numberOfRows();
        if (rows == 0 || rows >= Persons) qFatal("\"%s\" lists %d rows", qPrintable(word), rows);
        for (int row = 0; row < rows; row += 97) {
            auto* person = objectFromVariant<Person>(outline->itemAtRow(row));
            if (person && !person->fullName().contains(word, Qt::CaseInsensitive))
                qFatal("\"%s\" lists %s", qPrintable(word), qPrintable(person->fullName()));
        }
        checkDrawn(outline, controller.sectionNames().value(0), "the search");
        if (verbose) Bench::report(QStringLiteral("search-rows-") + word, rows, 0);
    }
    controller.setSearchString(QString());
    drawWindow(window);
    Bench::report(QStringLiteral("search-ms"), median(searchTimes));
    if (verbose) Bench::report(QStringLiteral("search-max-ms"), maximum(searchTimes));

    // --- renames: the selected person gets the last name of another section
    std::vector<double> renameTimes;
    for (int i = 0; i < Renames; ++i) {
        const QString from = sections[(i * 71 + 5) % LastNames];
        const QString to = sections[(i * 113 + 700) % LastNames];
        const QList<ObjectRef> inSection = controller.objectsInSection(from);
        if (inSection.isEmpty() || from == to) qFatal("no person to rename in %s", qPrintable(from));
        Person* person = dynamic_cast<Person*>(inSection[inSection.size() / 2].get());
        controller.setSelectedObject(toVariant(ObjectRef(person)));
        drawWindow(window);
        const auto renameStart = std::chrono::steady_clock::now();
        person->setLastName(to);
        const QVariant item = toVariant(ObjectRef(person));
        runUntil([&] { return outline->parentForItem(item).toString() == to; }, "the renamed row");
        outline->scrollRowToVisible(outline->rowForItem(item));
        drawWindow(window);
        renameTimes.push_back(millisecondsSince(renameStart));
        const int row = outline->rowForItem(item);
        const QModelIndex index = outline->itemsModel()->indexForItem(item);
        if (row < 0 || !outline->viewport()->rect().intersects(outline->visualRect(index)))
            qFatal("the renamed person is not shown");
        if (outline->selectedRow() != row) qFatal("the renamed person is not selected");
    }
    Bench::report(QStringLiteral("rename-ms"), median(renameTimes));
    if (verbose) Bench::report(QStringLiteral("rename-max-ms"), maximum(renameTimes));

    // --- sort by another column (birth decades) and back by name
    std::vector<double> toBirthTimes, toNameTimes;
    for (int i = 0; i < SortChanges; ++i) {
        auto sortStart = std::chrono::steady_clock::now();
        clickHeader(outline, QStringLiteral("birthDate"));
        drawWindow(window);
        toBirthTimes.push_back(millisecondsSince(sortStart));
        if (controller.sortColumn() != columns[2]) qFatal("the birth date does not sort");
        checkDrawn(outline, QString(), "the birth date sort");

        sortStart = std::chrono::steady_clock::now();
        clickHeader(outline, QStringLiteral("name"));
        drawWindow(window);
        toNameTimes.push_back(millisecondsSince(sortStart));
        if (controller.sortColumn() != columns[0] || controller.sortingOrderReversed())
            qFatal("the name does not sort ascending");
        checkDrawn(outline, controller.sectionNames().first(), "the name sort");
    }
    std::vector<double> sortTimes = toBirthTimes;
    sortTimes.insert(sortTimes.end(), toNameTimes.begin(), toNameTimes.end());
    Bench::report(QStringLiteral("sort-change-ms"), median(sortTimes));
    if (verbose) {
        Bench::report(QStringLiteral("sort-to-birth-ms"), median(toBirthTimes));
        Bench::report(QStringLiteral("sort-to-name-ms"), median(toNameTimes));
    }

    // --- the name column again: mirrored, then back
    std::vector<double> reverseTimes;
    for (int i = 0; i < Reversals; ++i) {
        const bool wasReversed = controller.sortingOrderReversed();
        const auto reverseStart = std::chrono::steady_clock::now();
        clickHeader(outline, QStringLiteral("name"));
        drawWindow(window);
        reverseTimes.push_back(millisecondsSince(reverseStart));
        if (controller.sortingOrderReversed() == wasReversed) qFatal("the order was not mirrored");
        const QStringList names = controller.sectionNames();
        checkDrawn(outline, wasReversed ? names.first() : names.last(), "the mirrored order");
    }
    Bench::report(QStringLiteral("reverse-ms"), median(reverseTimes));
    if (verbose) Bench::report(QStringLiteral("reverse-max-ms"), maximum(reverseTimes));

    Bench::report(QStringLiteral("list-extra-rss-mb"), residentWithList - residentWithStore, 1);
    if (verbose) {
        Bench::report(QStringLiteral("rss-with-store-mb"), residentWithStore, 1);
        Bench::report(QStringLiteral("rss-with-list-mb"), residentWithList, 1);
        Bench::report(QStringLiteral("rss-at-end-mb"), residentMegabytes(), 1);
    }
    return 0;
}
