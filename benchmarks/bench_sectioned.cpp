// bench-sectioned: the sectioned person list over a 100,000-person tree with
// 1,500 last names, in its pane in a shown offscreen window (the name column
// grouped by last name and the default sort, the birth date grouped by
// decade, gender, media and labels). Every figure runs to a drawn window:
// opening the list, a typed three-letter search, a rename that moves a
// person to another section, a header click on another column, the same
// header again (mirrored order), and the resident memory the open list adds.

#include "BenchSupport.h"
#include "ModelBenchData.h"

#include "Classes/Foundation/AquaSelectionOutlineView.h"
#include "Classes/Foundation/ClassesFoundationRegistration.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/SharedSubViews/ClassesSharedSubViewsRegistration.h"
#include "Classes/Foundation/LayerAwareScrollView.h"
#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/ClassesFunctionPanesRegistration.h"
#include "Classes/FunctionPanes/FunctionPaneContainerView.h"
#include "Classes/FunctionPanes/FunctionPaneDescription.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/SharedSubViews/SectionedFetchController.h"
#include "Classes/SharedSubViews/SharedSubView_SectionedPersonList.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/ClassRegistry.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/PlatformUIRegistration.h"
#include "Platform/UI/TableModels.h"
#include "Platform/UI/TextField.h"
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

// With 1,500 names handed out in turn, 100,000 persons make 66 full rounds and 1,000 over, so
// 1,000 names have 67 bearers and 500 have 66. No rename below can therefore empty a section. main
// checks the row count as the sum of both constants, 101,500, which holds only while every section
// is expanded.
constexpr int Persons = 100000;
constexpr int LastNames = 1500;
constexpr int ListWidth = 420;
constexpr int ListHeight = 700;
constexpr int Renames = 21;
// Each round clicks twice, so 6 rounds give 12 samples for the combined figure.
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
    // Persons 0, 1500, 3000 and so on share a name. The names for 0 to LastNames - 1 have to
    // differ from each other, or main stops on the number of sections.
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
        // One person in twenty (i = 7, 27, 47, ...) gets no birth, 5,000 in all, so the birth date
        // column also has to place persons without a value. For i = 29 the date is "2 JUN 1749".
        // Days stop at 28 so that each one exists in February too, and the years run from 1720 to
        // 2019, which spreads the births over 30 decades.
        if (i % 20 != 7)
            addEvent(p, "_PersonEvent_Birth",
                     QStringLiteral("%1 %2 %3").arg(1 + i % 28).arg(QLatin1String(months[i % 12])).arg(1720 + i % 300));
    });
}

double maximum(const std::vector<double>& values)
{
    // values must not be empty, because the iterator is dereferenced without a check. The callers
    // pass vectors filled by loops that run at least once.
    return *std::max_element(values.begin(), values.end());
}

// Runs the event loop as the application would until done answers true.
template <class Done>
void runUntil(Done done, const char* what)
{
    // The wait below sleeps until an event arrives, so without this tick an idle application would
    // never get back to the time limit. As a static in a template, there is one timer for each
    // type of done; it is owned by the application object, which must already exist, and it keeps
    // running after the first call.
    static QTimer* wakeUp = nullptr;
    if (!wakeUp) {
        wakeUp = new QTimer(QCoreApplication::instance());
        wakeUp->start(100);
    }
    const auto start = std::chrono::steady_clock::now();
    // done is asked before any event is processed, so a condition that already holds returns at
    // once. The limit is looked at between passes only: one long handler is not cut short, but the
    // run stops after it if done is still false.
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
    // Updates that widgets have queued are delivered first, so that they are part of the repaint
    // that follows and of the time measured around it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    window.repaint();
}

// A click on the header section of column, as the user makes it.
void clickHeader(OutlineView* outline, const QString& identifier)
{
    QHeaderView* header = outline->header();
    // The header wants a logical index here, and its viewport position already accounts for moved
    // columns and horizontal scrolling.
    const int logical = outline->columnWithIdentifier(identifier);
    if (logical < 0) qFatal("no column %s", qPrintable(identifier));
    // The middle of the section keeps the click away from the edges, where a header starts a
    // resize instead. A section at 120 that is 200 wide is clicked at x = 220.
    const QPoint point(header->sectionViewportPosition(logical) + header->sectionSize(logical) / 2, header->height() / 2);
    const QPoint global = header->viewport()->mapToGlobal(point);
    // Both halves are needed, since a header reports a click on release and only for the section
    // that was pressed. They go to the viewport, which is where a scroll area receives its mouse
    // input. The release names the left button as its cause but lists no button as still held.
    // sendEvent returns after the handlers have run, and main counts on that: it draws and checks
    // the new order without waiting.
    QMouseEvent press(QEvent::MouseButtonPress, point, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, point, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(header->viewport(), &release);
}

// The pane that hosts the person list, as the application's panes do.
class BenchPersonPane : public BaseFunctionPaneController, public SharedSubView_SectionedPersonListProtocol {
public:
    using BaseFunctionPaneController::BaseFunctionPaneController;
    static QVariant classDefaultValueForKey(const QString& key)
    {
        // The name given here is the one main later asks the pane view for; the two must stay the
        // same, or main finds no list and stops.
        if (key == QLatin1String("openFunctionPaneNames"))
            return QStringList{QStringLiteral("SharedSubView_SectionedPersonList")};
        return QVariant();
    }
    // Nothing has to follow a selection here; the rename loop checks the outline itself.
    void sectionedPersonListDidSelectPerson(SharedSubView_SectionedPersonList*, Person*) override {}
};

// The document the list stores its selection in.
class BenchDocument : public QObject, public KeyValueCoding {
public:
    QVariant valueForKey(const QString& key) const override
    {
        // This key reads the plain field, and other keys take the normal key-value lookup.
        if (key == QLatin1String("globalPersonToSelectFirst")) return global;
        return KeyValueCoding::valueForKey(key);
    }
    QVariant global;

protected:
    void applyValueForKey(const QVariant& value, const QString& key) override
    {
        // A write to any other key is dropped, so the list can store its selection here without
        // the document needing further state.
        if (key == QLatin1String("globalPersonToSelectFirst")) global = value;
    }
};

QString sectionOfRow(const OutlineView* outline, int row)
{
    // Section rows carry their title as a string item, and person rows carry an object whose
    // parent is that string. A section row thus answers its own title, a person row the title
    // above it, and an item with neither a null string.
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
    // The point lies just inside the top left corner, so a valid index means that a row covers the
    // top of the viewport, wherever the list is scrolled.
    const int top = outline->indexAt(QPoint(4, 2)).isValid() ? 0 : -1;
    if (top < 0) qFatal("%s: no row at the top of the viewport", what);
    // A null firstSection skips this test, for callers that don't know the title to expect. The
    // test reads row 0 of the list, not the topmost visible row.
    if (!firstSection.isNull() && sectionOfRow(outline, 0) != firstSection)
        qFatal("%s: the first section is %s, not %s", what, qPrintable(sectionOfRow(outline, 0)),
               qPrintable(firstSection));
    // The row count can be right while nothing is painted, so the pixels are examined as well.
    // Only the top 200 lines are read, and a pixel counts as dark below middle grey; an empty
    // light background gives none, while a few letters easily pass 50. Callers do this after
    // stopping their clock, because the grab renders the viewport once more.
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
    // Declared first and so destroyed last: the folder is removed only after the context that
    // opened the tree in it is gone.
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    // Qt chooses its platform plugin while the QApplication is constructed, so the process has to
    // be prepared before that.
    Bench::prepareOffscreenProcess(dir.path());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    // Only the presence of the variable counts, even with an empty value. It adds figures to the
    // output and does not change what is measured.
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");

    const QString path = ModelBench::prepareRun(dir.path());
    auto start = std::chrono::steady_clock::now();
    makeTree(path);
    if (verbose) Bench::report(QStringLiteral("make-tree-seconds"), Bench::secondsSince(start));
    // Delayed calls and the end-of-pass deliveries run on the real clock, as in the application.
    RunLoop::main().setVirtualClock(false);

    registerPlatformUIClasses();
    registerClassesFoundationClasses();
    registerClassesFunctionPanesClasses();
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
    // Taken with the store open and the window drawn but no pane yet, so that the difference to
    // the later reading is what the list adds.
    const double residentWithStore = residentMegabytes();

    // --- opening: the pane and its list made, fetched, sorted, sectioned and drawn
    ClassRegistry::shared().registerClass<BaseFunctionPaneControllerClassOf<BenchPersonPane>>(
        QStringLiteral("BenchPersonPane"), QStringLiteral("BaseFunctionPaneController"));
    // The document, the pane path and the context are declared before the pane, so they outlive it
    // when main returns.
    BenchDocument document;
    PathPaneContainerController panePath;
    panePath.setDocument(&document);
    start = std::chrono::steady_clock::now();
    std::unique_ptr<BenchPersonPane> pane(
        new BenchPersonPane(FunctionPaneDescription::create(QStringLiteral("BenchPersonPane"), &context).get()));
    // The pane gets its path, and through it the document, before a view asks it for its sub
    // views.
    pane->setPathPaneContainerController(&panePath);
    auto* scrollView = new LayerAwareScrollView(QRectF(0, 0, ListWidth, ListHeight));
    content->addSubview(scrollView);
    auto* paneView = new FunctionPaneContainerView(QRectF(0, 0, ListWidth, ListHeight));
    paneView->setAutoresizingMask(ViewWidthSizable | ViewHeightSizable);
    paneView->setFunctionPaneController(pane.get());
    scrollView->setDocumentView(paneView);
    auto* list = dynamic_cast<SharedSubView_SectionedPersonList*>(
        paneView->functionPaneSubViewControllerWithName(QStringLiteral("SharedSubView_SectionedPersonList")));
    if (!list) qFatal("the pane has no person list");
    // The benchmark puts the pane into the window itself, so it also has to tell the list that the
    // pane has been added.
    list->pathPaneContainerControllerDidFinishAddingPane();
    AquaSelectionContextualOutlineView* outline = list->outlineView();
    // Waiting for the first row is enough because the list is expected to arrive whole: the checks
    // after the clock stops demand all 101,500 rows.
    runUntil([&] { return outline->numberOfRows() > 0; }, "the first rows");
    drawWindow(window);
    Bench::report(QStringLiteral("list-open-seconds"), Bench::secondsSince(start));
    // Read before the checks, searches and sorts, so that their memory does not count as the
    // list's.
    const double residentWithList = residentMegabytes();
    SectionedFetchController& controller = *list->sectionedFetchController();
    TextField searchField;
    list->setExternalProvidedSearchField(&searchField);
    // Stands in for a keystroke: the field gets the whole text at once and the list is then told
    // of the change directly. The field is in no window, and the list only reads from it.
    auto type = [&](const QString& text) {
        searchField.setStringValue(text);
        list->controlTextDidChange(&searchField);
    };

    // BENCH_SECTIONED_PNG=file: the opened list as drawn, to look at.
    if (const QString png = qEnvironmentVariable("BENCH_SECTIONED_PNG"); !png.isEmpty())
        outline->window()->grab().save(png);
    // A copy in ascending name order. The renames pick their sections from it by index, so it
    // stays fixed while the tree changes.
    const QStringList sections = controller.sectionNames();
    if (sections.size() != LastNames) qFatal("%lld sections, not %d", qint64(sections.size()), LastNames);
    if (outline->numberOfRows() != Persons + LastNames) qFatal("%d rows", outline->numberOfRows());
    checkDrawn(outline, sections.first(), "opening");

    // --- typed search, each word from the whole list
    std::vector<double> searchTimes;
    for (const QString& word : searchWords()) {
        // Each word starts from the complete, drawn list, restored before the clock starts.
        // Otherwise a word would be measured against the smaller result of the previous one.
        type(QString());
        runUntil([&] { return outline->numberOfRows() == Persons + LastNames; }, "the cleared search");
        drawWindow(window);
        if (outline->numberOfRows() != Persons + LastNames) qFatal("the cleared search lists %d rows", outline->numberOfRows());
        const auto searchStart = std::chrono::steady_clock::now();
        type(word);
        // The full list has 101,500 rows, so fewer than 100,000 shows that the filter has taken
        // effect. An empty result would also end this wait, which is why zero is refused below.
        // Any delay between typing and fetching is part of the time.
        runUntil([&] { return outline->numberOfRows() < Persons; }, "the search");
        drawWindow(window);
        searchTimes.push_back(millisecondsSince(searchStart));
        const int rows = outline->numberOfRows();
        if (rows == 0 || rows >= Persons) qFatal("\"%s\" lists %d rows", qPrintable(word), rows);
        // A sample is enough: 1,000 rows are checked at 0, 97, ..., 970. Section rows give no
        // person and are passed over. Case is ignored because the words are typed in lower case.
        for (int row = 0; row < rows; row += 97) {
            auto* person = objectFromVariant<Person>(outline->itemAtRow(row));
            if (person && !person->fullName().contains(word, Qt::CaseInsensitive)
                && !person->lastName().contains(word, Qt::CaseInsensitive))
                qFatal("\"%s\" lists %s", qPrintable(word), qPrintable(person->fullName()));
        }
        // value(0) gives a null string for an empty list, where first() would not be allowed.
        checkDrawn(outline, controller.sectionNames().value(0), "the search");
        if (verbose) Bench::report(QStringLiteral("search-rows-") + word, rows, 0);
    }
    // The renames need every section present, so the last word is cleared as well.
    type(QString());
    runUntil([&] { return outline->numberOfRows() == Persons + LastNames; }, "the cleared search");
    drawWindow(window);
    Bench::report(QStringLiteral("search-ms"), median(searchTimes));
    if (verbose) Bench::report(QStringLiteral("search-max-ms"), maximum(searchTimes));

    // --- renames: the selected person gets the last name of another section
    std::vector<double> renameTimes;
    for (int i = 0; i < Renames; ++i) {
        // Round 0 moves a person from section 5 to 700, round 20 from 1425 to 1460 (2960 % 1500).
        // The source indices never wrap and so are all different, and source and target never meet
        // in 21 rounds. Check both again when changing Renames or LastNames.
        const QString from = sections[(i * 71 + 5) % LastNames];
        const QString to = sections[(i * 113 + 700) % LastNames];
        const QList<ObjectRef> inSection = controller.objectsInSection(from);
        if (inSection.isEmpty() || from == to) qFatal("no person to rename in %s", qPrintable(from));
        // The middle person, number 33 of 66 or 67, has neighbours on both sides, so the row
        // leaves the inside of a section and not its edge.
        Person* person = dynamic_cast<Person*>(inSection[inSection.size() / 2].get());
        // Selecting and drawing come before the clock, so that the rename alone is timed.
        controller.setSelectedObject(toVariant(ObjectRef(person)));
        drawWindow(window);
        const auto renameStart = std::chrono::steady_clock::now();
        person->setLastName(to);
        const QVariant item = toVariant(ObjectRef(person));
        // The row counts as moved once its parent is the new section. Scrolling to it and drawing
        // it belong to the time too, since the target section may be far outside the viewport.
        runUntil([&] { return outline->parentForItem(item).toString() == to; }, "the renamed row");
        outline->scrollRowToVisible(outline->rowForItem(item));
        drawWindow(window);
        renameTimes.push_back(millisecondsSince(renameStart));
        // Checked after the clock: the person still has a row, that row is inside the viewport,
        // and the selection made before the rename has followed it to the new position.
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
        if (controller.sortColumn()->tableViewColumnIdentifier() != QLatin1String("birthDate"))
            qFatal("the birth date does not sort");
        // The first decade is not known here, so the null string leaves out the title test and
        // keeps the drawing test.
        checkDrawn(outline, QString(), "the birth date sort");

        sortStart = std::chrono::steady_clock::now();
        clickHeader(outline, QStringLiteral("name"));
        drawWindow(window);
        toNameTimes.push_back(millisecondsSince(sortStart));
        // Coming from another column, the name must start ascending again and not take up an
        // earlier mirrored order. The reversals below start from this state.
        if (controller.sortColumn()->tableViewColumnIdentifier() != QLatin1String("name")
            || controller.sortingOrderReversed())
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
        // Read before the click, because the expected result depends on the order being left.
        const bool wasReversed = controller.sortingOrderReversed();
        const auto reverseStart = std::chrono::steady_clock::now();
        clickHeader(outline, QStringLiteral("name"));
        drawWindow(window);
        reverseTimes.push_back(millisecondsSince(reverseStart));
        if (controller.sortingOrderReversed() == wasReversed) qFatal("the order was not mirrored");
        const QStringList names = controller.sectionNames();
        // The controller keeps its section names ascending even when the outline shows them
        // mirrored. In round 0 the order was not reversed, so the list is now mirrored and the
        // last name must be on top; in round 1 it is the first again.
        checkDrawn(outline, wasReversed ? names.first() : names.last(), "the mirrored order");
    }
    Bench::report(QStringLiteral("reverse-ms"), median(reverseTimes));
    if (verbose) Bench::report(QStringLiteral("reverse-max-ms"), maximum(reverseTimes));

    // Both readings date from around the opening, so the growth during searches, renames and sorts
    // appears only in the verbose figure at the end.
    Bench::report(QStringLiteral("list-extra-rss-mb"), residentWithList - residentWithStore, 1);
    if (verbose) {
        Bench::report(QStringLiteral("rss-with-store-mb"), residentWithStore, 1);
        Bench::report(QStringLiteral("rss-with-list-mb"), residentWithList, 1);
        Bench::report(QStringLiteral("rss-at-end-mb"), residentMegabytes(), 1);
    }
    return 0;
}
