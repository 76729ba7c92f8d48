// bench-tree: the interactive tree view over a generated tree of 100,000
// persons, drawn offscreen into a 1600 by 1000 point picture. The tree has the
// shape of a real one: villages that marry among themselves (so cousins marry
// and the same ancestor turns up twice within six generations), couples with
// none to five children, second and third marriages with step children,
// adopted and foster children, birth, death and marriage dates, and a picture
// for one person in twenty.
//
// Figures: the first tree around a person deep in the tree (six generations
// up, four down), a full redraw with pictures, a redraw at each zoom of a
// slider sweep, a walk of 100 roots clicked in turn, the resident memory
// 1,000 roots add once the store has read their persons, and, in the tree
// pane of the tree's own window, a ghost clicked until the new person stands
// in the tree with its edit widget open (the pane's wait before it opens the
// widget left out).
//
// BENCH_TREE_PNG=file saves the drawn tree; BENCH_VERBOSE=1 prints more.

#include "BenchSupport.h"
#include "ModelBenchData.h"
#include "TreeBenchData.h"

#include "Classes/Application/ApplicationMain.h"
#include "Classes/Application/MainWindow.h"
#include "Classes/Application/MainWindowFunctionsList.h"
#include "Classes/Application/MyDocument.h"
#include "Classes/Application/MyDocumentController.h"
#include "Classes/Foundation/BaseFloatingWidget.h"
#include "Classes/Foundation/StandardUserDefaults.h"
#include "Classes/FunctionPanes/Edit/ClassesEditRegistration.h"
#include "Classes/FunctionPanes/Edit/MyTreeEditPane.h"
#include "Classes/FunctionPanes/PathPaneContainerController.h"
#include "Classes/FunctionPanes/Tools/ClassesToolsRegistration.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Media.h"
#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "OrvantaCore/Services/DatabasesManager.h"
#include "OrvantaCore/TreeView/PersonContextView.h"
#include "Platform/Base/MemoryRelease.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/ResponderChain.h"
#include "Platform/UI/PlatformUIRegistration.h"

#include <QApplication>
#include <QBuffer>
#include <QPointer>
#include <QUrl>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include <sys/prctl.h>

using namespace Platform;

namespace BenchTree {

using Bench::median;
using Bench::millisecondsSince;
using Bench::residentMegabytes;

constexpr int ViewWidth = 1600;
constexpr int ViewHeight = 1000;
constexpr int ParentLevels = 6;
constexpr int ChildLevels = 4;
constexpr int FirstRoots = 9;           // first trees, each around a person of another village
constexpr int Draws = 15;
constexpr int WalkRoots = 100;
constexpr int MemoryRoots = 1000;
constexpr int MemoryBaseRoots = 10;     // the resident memory is measured from here
constexpr double ZoomStep = 0.05;
constexpr int GhostClicks = 30;

// ---------------------------------------------------------------- the tree

using TreeBench::Member;
using TreeBench::TreeFacts;
using TreeBench::TreeMaker;

// The tree as a tree package in the local databases folder, so that the
// application can open it in its window too.
TreeFacts makeTree(const QString& packagePath)
{
    CoreDataPackageController package(packagePath);
    if (!package.open().isNull()) qFatal("cannot create the tree package");
    TreeFacts facts = TreeMaker(*package.managedObjectContext()).make();
    if (!package.save().isNull()) qFatal("cannot save the tree package");
    package.close();
    RunLoop::main().flushEndOfPass();
    return facts;
}

// ---------------------------------------------------------------- the view

Ref<Person> personWithID(ManagedObjectContext& context, qint64 id)
{
    Ref<Person> person = ref_cast<Person>(context.objectWithID(id));
    if (!person) qFatal("no person %lld", id);
    return person;
}

// The resident memory once the allocator has handed back what was freed, so
// that two readings differ by what stayed alive, not by when the allocator
// last tidied up.
double liveResidentMegabytes()
{
    Platform::releaseFreeMemoryToSystem();
    return residentMegabytes();
}

// The whole view drawn, as a window's repaint draws it.
void draw(PersonContextView& view, QImage& image)
{
    QPainter painter(&image);
    view.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
}

// Around the person and the whole view drawn, not one colour.
void checkDrawn(const QImage& image, const char* what)
{
    const QRgb ground = image.pixel(2, 2);
    qint64 differing = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (image.pixel(x, y) != ground) ++differing;
    if (differing * 16 * 50 < qint64(image.width()) * image.height()) qFatal("%s: the tree was not drawn", what);
}

void generate(PersonContextView& view, Person* root)
{
    view.generateForRootPerson(root);
    RunLoop::main().flushEndOfPass();
}

// The tree stands around root with at least minimum elements.
void checkTree(const PersonContextView& view, const Person* root, int minimum, const char* what)
{
    auto* element = dynamic_cast<PersonContextViewLocalPerson*>(view.rootPerson());
    if (!element || element->person() != root) qFatal("%s: the root is not the person", what);
    if (view.elements().size() < minimum) qFatal("%s: only %lld elements", what, qint64(view.elements().size()));
}

int duplicates(const PersonContextView& view)
{
    return int(std::count_if(view.elements().begin(), view.elements().end(), [](const auto& element) {
        return dynamic_cast<const PersonContextViewDuplicatePlaceholderPerson*>(element.get()) != nullptr;
    }));
}

int picturedPersons(const PersonContextView& view, const TreeFacts& facts)
{
    int count = 0;
    for (const auto& element : view.elements())
        if (auto* local = dynamic_cast<const PersonContextViewLocalPerson*>(element.get()))
            if (local->person() && facts.pictured.contains(local->person()->objectID())) ++count;
    return count;
}

// The local persons of the tree within levels of the root, root left out.
std::vector<qint64> shownPersons(const PersonContextView& view, int levels)
{
    std::vector<qint64> persons;
    for (const auto& element : view.elements()) {
        auto* local = dynamic_cast<const PersonContextViewLocalPerson*>(element.get());
        if (local && local != view.rootPerson() && std::abs(local->level()) <= levels && local->person())
            persons.push_back(local->person()->objectID());
    }
    return persons;
}

// ---------------------------------------------------------------- ghosts in the tree pane

struct GhostFigures {
    double median = 0;
    double max = 0;
    int clicks = 0;
};

PersonContextViewLocalPerson* rootElement(MyTreeEditPane* pane)
{
    PersonContextView* view = pane->personContextView();
    return view ? dynamic_cast<PersonContextViewLocalPerson*>(view->rootPerson()) : nullptr;
}

// Opens the tree in its window as the application does, shows the tree pane
// and, around persons of the deep generation, clicks a ghost that makes a
// relative (a child, a partner or a parent, whichever the person lacks).
GhostFigures runGhostClicks(const QString& packagePath, const std::vector<Member>& deepMembers)
{
    registerAllClasses();
    registerClassesToolsClasses();
    registerClassesEditClasses();
    StandardUserDefaults::setStandardUserDefaults();
    GhostFigures figures;
    std::vector<double> times;
    {
        MyDocumentController controller;
        DocumentController::setSharedDocumentController(&controller);
        ResponderChain::install();
        ResponderChain::setApplicationDelegate(&controller);
        QPointer<MyDocument> document;
        bool answered = false;
        controller.openDocumentWithContentsOfURL(QUrl::fromLocalFile(packagePath), true, [&](Document* opened, bool, const Error* error) {
            if (error && !error->isNull()) qFatal("the tree did not open: %s", qPrintable(error->localizedDescription()));
            document = qobject_cast<MyDocument*>(opened);
            answered = true;
        });
        Bench::runUntil([&] { return answered; }, "the opening of the tree", 60);
        if (!document || !document->mainWindowFunctionsList()) qFatal("the tree has no window");
        const auto opened = std::chrono::steady_clock::now();
        Bench::runUntil([&] { return Bench::secondsSince(opened) > MyDocument::RestoreFunctionPaneSelectionDelay + 0.05; },
                        "the restored function");
        MainWindowFunctionsList* functions = document->mainWindowFunctionsList();
        MainWindowFunctionsListCategory* category = functions->categoryForIdentifier(QStringLiteral("editCategory"));
        MainWindowFunctionsListItem* item = category ? category->itemForFunctionIdentifier(QStringLiteral("MyTreeEdit")) : nullptr;
        if (!item) qFatal("the tree window offers no tree pane");
        functions->setSelectedItem(item, category);
        MyTreeEditPane* pane = nullptr;
        Bench::runUntil(
            [&] {
                pane = qobject_cast<MyTreeEditPane*>(document->pathPaneContainerController()->currentPaneController());
                return pane && pane->sectionedPersonList() && rootElement(pane);
            },
            "the tree pane");
        PersonContextView* view = pane->personContextView();
        ManagedObjectContext* context = document->managedObjectContext();

        for (size_t i = 0; int(times.size()) < GhostClicks && i < deepMembers.size(); i += 97) {
            const Ref<Person> person = personWithID(*context, deepMembers[i].id);
            pane->sectionedPersonList()->setSelectedPerson(person.get());
            Bench::runUntil([&] { return rootElement(pane) && rootElement(pane)->person() == person.get(); }, "the new root");
            PersonContextViewGhostPerson* ghost = nullptr;
            for (const auto& element : view->elements())
                if (auto* g = dynamic_cast<PersonContextViewGhostPerson*>(element.get()); g && g->role() <= 6) {
                    ghost = g;
                    break;
                }
            if (!ghost) continue;
            const auto start = std::chrono::steady_clock::now();
            pane->didClickOnGhost(ghost);
            Person* added = pane->personOfPendingEditTimer();
            if (!added) qFatal("the ghost made nobody");
            // The end of the click's event, where the tree lays itself out again.
            RunLoop::main().flushEndOfPass();
            Bench::runUntil([&] { return view->personContextViewPersonForPerson(added) != nullptr; }, "the new person in the tree");
            // What the timer does when it fires, without its wait.
            pane->delayedEditTimerForPersonFired();
            if (!pane->currentWidget() || !pane->currentWidget()->isOpen()) qFatal("the new person's widget did not open");
            times.push_back(millisecondsSince(start));
            pane->closeCurrentWidget();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (times.empty()) qFatal("no person of the deep generation offers a ghost");
        for (Document* open : controller.documents())
            if (open) open->close();
        RunLoop::main().flushEndOfPass();
        DocumentController::setSharedDocumentController(nullptr);
    }
    RunLoop::main().cancelAll();
    figures.median = median(times);
    figures.max = *std::max_element(times.begin(), times.end());
    figures.clicks = int(times.size());
    return figures;
}

} // namespace BenchTree

int main(int argc, char** argv)
{
    using namespace BenchTree;
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    Bench::prepareOffscreenProcess(dir.path());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");

    ModelBench::prepareRun(dir.path());
    DatabasesManager::sharedDatabasesManager()->setMovesDeletedDatabasesToTrash(false);
    const QString packagePath = DatabasesManager::sharedDatabasesManager()->urlForLocalDatabaseName(QStringLiteral("Bench Tree"));
    const QString path = CoreDataPackageController::storePathForPackage(packagePath);
    auto start = std::chrono::steady_clock::now();
    const TreeFacts facts = makeTree(packagePath);
    if (verbose) {
        Bench::report(QStringLiteral("make-tree-seconds"), Bench::secondsSince(start));
        for (size_t g = 0; g < facts.generations.size(); ++g)
            Bench::report(QStringLiteral("generation-%1-persons").arg(g), double(facts.generations[g].size()), 0);
        Bench::report(QStringLiteral("families"), facts.families, 0);
        Bench::report(QStringLiteral("remarriages"), facts.remarriages, 0);
        Bench::report(QStringLiteral("step-children"), facts.stepChildren, 0);
        Bench::report(QStringLiteral("adopted-children"), facts.adopted, 0);
        Bench::report(QStringLiteral("foster-children"), facts.foster, 0);
        Bench::report(QStringLiteral("married-in"), facts.outsiders, 0);
        Bench::report(QStringLiteral("pictures"), double(facts.pictured.size()), 0);
    }
    // Deep persons: six generations above them, four below.
    const int deep = facts.lastFullGeneration - ChildLevels;
    if (deep < ParentLevels) qFatal("the tree has only %d full generations", facts.lastFullGeneration + 1);
    RunLoop::main().setVirtualClock(false);
    registerPlatformUIClasses();

    // The view on its own, over a context of its own (closed before the
    // tree opens in its window).
    {
    ManagedObjectContext context(orvantaModel());
    ModelBench::openSavedTree(context, path);
    std::mt19937 random(7);

    PersonContextView view(QRectF(0, 0, ViewWidth, ViewHeight));
    view.setMaxParentLevel(ParentLevels);
    view.setMaxChildLevel(ChildLevels);
    view.setShowPersonPictures(true);
    QImage image(ViewWidth, ViewHeight, QImage::Format_ARGB32_Premultiplied);

    // --- the first trees: deep persons with parents and children, each of
    // another village, so that the store reads every one's relatives afresh
    std::vector<qint64> firstRoots;
    {
        QSet<int> villages;
        for (const Member& m : facts.generations[size_t(deep)]) {
            if (!m.hasParents || !m.hasChildren || villages.contains(m.village)) continue;
            villages.insert(m.village);
            firstRoots.push_back(m.id);
            if (int(firstRoots.size()) == FirstRoots) break;
        }
        if (int(firstRoots.size()) < FirstRoots) qFatal("only %lld deep persons to start from", qint64(firstRoots.size()));
    }
    std::vector<double> generateTimes, firstDrawTimes;
    int withDuplicates = 0, mostPictures = -1;
    qint64 drawRoot = 0;
    for (qint64 id : firstRoots) {
        const Ref<Person> root = personWithID(context, id);
        const auto generateStart = std::chrono::steady_clock::now();
        generate(view, root.get());
        generateTimes.push_back(millisecondsSince(generateStart));
        checkTree(view, root.get(), 50, "the first tree");
        const auto drawStart = std::chrono::steady_clock::now();
        draw(view, image);
        firstDrawTimes.push_back(millisecondsSince(drawStart));
        if (duplicates(view) > 0) ++withDuplicates;
        const int pictures = picturedPersons(view, facts);
        if (pictures > mostPictures) {
            mostPictures = pictures;
            drawRoot = id;
        }
        if (verbose) Bench::report(QStringLiteral("first-tree-elements"), double(view.elements().size()), 0);
    }
    // Cousins marry in the villages: most trees meet an ancestor twice.
    if (withDuplicates * 2 < int(firstRoots.size())) qFatal("only %d of the trees meet a person twice", withDuplicates);
    Bench::report(QStringLiteral("generate-ms"), median(generateTimes));
    if (verbose) {
        Bench::report(QStringLiteral("generate-roots"), double(generateTimes.size()), 0);
        Bench::report(QStringLiteral("trees-with-duplicates"), withDuplicates, 0);
        Bench::report(QStringLiteral("first-draw-ms"), median(firstDrawTimes));
    }

    // --- a full redraw at zoom 1, with pictures, around the root whose tree has the most of them
    const Ref<Person> root = personWithID(context, drawRoot);
    generate(view, root.get());
    draw(view, image);   // warm-up: the pictures are read
    checkDrawn(image, "the warm-up draw");
    if (const QString png = qEnvironmentVariable("BENCH_TREE_PNG"); !png.isEmpty()) image.save(png);
    std::vector<double> drawTimes;
    for (int i = 0; i < Draws; ++i) {
        const auto drawStart = std::chrono::steady_clock::now();
        draw(view, image);
        drawTimes.push_back(millisecondsSince(drawStart));
    }
    checkDrawn(image, "the draw");
    Bench::report(QStringLiteral("draw-ms"), median(drawTimes));
    if (verbose) Bench::report(QStringLiteral("draw-pictured-persons"), mostPictures, 0);

    // --- a slider drag from the smallest zoom to the largest
    std::vector<double> zoomTimes;
    view.willBeginChangingZoom();
    const int zoomSteps = int(std::lround((PersonContextView::maximumZoomScale - PersonContextView::minimumZoomScale) / ZoomStep));
    for (int step = 0; step <= zoomSteps; ++step) {
        const double scale = PersonContextView::minimumZoomScale + step * ZoomStep;
        const auto zoomStart = std::chrono::steady_clock::now();
        view.setZoomScale(scale);
        draw(view, image);
        zoomTimes.push_back(millisecondsSince(zoomStart));
        if (std::abs(view.zoomScale() - scale) > 1e-9) qFatal("the zoom is %g, not %g", view.zoomScale(), scale);
    }
    view.didEndChangingZoom();
    start = std::chrono::steady_clock::now();
    draw(view, image);
    const double zoomEnd = millisecondsSince(start);
    checkDrawn(image, "the zoomed draw");
    Bench::report(QStringLiteral("zoom-ms"), median(zoomTimes));
    if (verbose) {
        Bench::report(QStringLiteral("zoom-max-ms"), *std::max_element(zoomTimes.begin(), zoomTimes.end()));
        Bench::report(QStringLiteral("zoom-end-draw-ms"), zoomEnd);
    }
    view.setZoomScale(1.0);

    // --- 100 roots, each a person of the tree before, as the user clicks through it
    std::vector<double> walkTimes, walkDrawTimes;
    QSet<qint64> visited = {drawRoot};
    for (int i = 0; i < WalkRoots; ++i) {
        // A near relative not yet clicked, else any; from a small tree with
        // nobody new the user picks a person of the deep generation instead.
        std::vector<qint64> candidates;
        for (int levels : {2, ParentLevels + ChildLevels}) {
            candidates = shownPersons(view, levels);
            candidates.erase(std::remove_if(candidates.begin(), candidates.end(), [&](qint64 id) { return visited.contains(id); }),
                             candidates.end());
            if (!candidates.empty()) break;
        }
        const auto& members = facts.generations[size_t(deep)];
        while (candidates.empty()) {
            const qint64 picked = members[std::uniform_int_distribution<size_t>(0, members.size() - 1)(random)].id;
            if (!visited.contains(picked)) candidates.push_back(picked);
        }
        const qint64 id = candidates[std::uniform_int_distribution<size_t>(0, candidates.size() - 1)(random)];
        visited.insert(id);
        const Ref<Person> next = personWithID(context, id);
        const auto walkStart = std::chrono::steady_clock::now();
        generate(view, next.get());
        walkTimes.push_back(millisecondsSince(walkStart));
        checkTree(view, next.get(), 2, "the walk");
        const auto drawStart = std::chrono::steady_clock::now();
        draw(view, image);
        walkDrawTimes.push_back(millisecondsSince(drawStart));
    }
    Bench::report(QStringLiteral("regenerate-ms"), median(walkTimes));
    if (verbose) {
        Bench::report(QStringLiteral("regenerate-max-ms"), *std::max_element(walkTimes.begin(), walkTimes.end()));
        Bench::report(QStringLiteral("regenerate-draw-ms"), median(walkDrawTimes));
    }

    // --- 1,000 roots around the deep generations, each drawn: a tree, its
    // pictures or texts that outlive their root show here.
    std::vector<qint64> memoryRoots;
    {
        std::vector<qint64> pool;
        for (int g = deep - 2; g <= deep + 2; ++g)
            for (const Member& m : facts.generations[size_t(g)]) pool.push_back(m.id);
        std::shuffle(pool.begin(), pool.end(), random);
        memoryRoots.assign(pool.begin(), pool.begin() + std::min<size_t>(pool.size(), MemoryRoots));
    }
    double residentAfterBase = 0;
    // The kernel's background merging into huge pages makes a sparsely used
    // 2 MB stretch of the allocator's wholly resident (by default it merges
    // a stretch with a single page in use), in steps of megabytes whenever
    // its scan passes, while the allocator's live memory stays flat. Off for
    // this part, so that the growth is what stayed alive.
    prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0);
    for (size_t i = 0; i < memoryRoots.size(); ++i) {
        generate(view, personWithID(context, memoryRoots[i]).get());
        draw(view, image);
        if (i + 1 == MemoryBaseRoots) residentAfterBase = liveResidentMegabytes();
        if (verbose && (i + 1) % 100 == 0)
            Bench::report(QStringLiteral("rss-after-%1-roots-mb").arg(i + 1), liveResidentMegabytes(), 1);
    }
    const double residentAfterRoots = liveResidentMegabytes();
    prctl(PR_SET_THP_DISABLE, 0, 0, 0, 0);
    Bench::report(QStringLiteral("rss-growth-mb"), residentAfterRoots - residentAfterBase, 1);
    if (verbose) {
        Bench::report(QStringLiteral("rss-after-base-mb"), residentAfterBase, 1);
        Bench::report(QStringLiteral("rss-at-end-mb"), residentAfterRoots, 1);
    }
    }

    const GhostFigures ghosts = runGhostClicks(packagePath, facts.generations[size_t(deep)]);
    Bench::report(QStringLiteral("ghost-to-widget-ms"), ghosts.median);
    if (verbose) {
        Bench::report(QStringLiteral("ghost-to-widget-max-ms"), ghosts.max);
        Bench::report(QStringLiteral("ghost-clicks"), ghosts.clicks, 0);
    }
    return 0;
}
