// bench-chart: a descendant chart of 5,000 persons over 10 generations,
// generated into a saved tree, then built, written as PDF and PNG, shown in
// a chart view and scrolled.
//
// Prints:
//   descendant-5000-build-ms  the chart built into its container (the tree read afresh)
//   descendant-5000-in-27000-build-ms  the same chart of the same tree saved in a
//                             store of about 27,000 persons (the trees below)
//   pdf-5000-ms               the chart written as PDF data
//   png-5000-ms               the chart written as a PNG file at 150 dpi, or at
//                             png-5000-dpi, the largest resolution whose image
//                             stays within 16,384 pixels a side (printed with
//                             png-5000-size-at-150-dpi when 150 dpi is too large)
//   view-first-draw-ms        the chart given to a view in a window, fitted and painted once
//   scroll-frame-ms           the median paint while dragging the chart at zoom 1
//   tree-20000-build-ms       a tree chart of 20,000 persons around a person of
//                             the third generation of a descendant tree
//   fan-10-build-ms           a fan chart of 10 generations (a full pedigree of 1,023)
//   hourglass-build-ms        an hourglass of 6 generations each way (126
//                             ancestors, 1,092 descendants)
//   statistics-100k-ms        the slowest statistics chart of a dated 100,000-person tree
//   timeline-5000-build-ms    the timeline of 5,000 dated lives (the tree read afresh)
//   chart-rss-mb              the peak resident memory once the 5,000-person chart
//                             has been built, written, shown and scrolled
//   bench-rss-mb              the peak resident memory of the whole run
//
// A chart whose generator this build does not have is reported as skipped.

#include "BenchSupport.h"
#include "ModelBenchData.h"

#include "Classes/FunctionPanes/Charts/DiagramBitmapRendererSaveAsPNG.h"
#include "Classes/FunctionPanes/Charts/DiagramPrinter.h"
#include "Classes/FunctionPanes/Charts/DiagramView.h"
#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/DiagramBitmapRenderer.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"
#include "OrvantaCore/Model/Event.h"
#include "OrvantaCore/Model/Family.h"
#include "OrvantaCore/Model/Person.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/PlatformUIRegistration.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace BenchChart {

constexpr int Descendants = 5000;
constexpr int Generations = 10;
constexpr int PngDpi = 150;
constexpr int ViewWidth = 1200;
constexpr int ViewHeight = 800;
constexpr int ScrollFrames = 60;
constexpr int TreePersons = 20000;
constexpr int TreeGenerations = 12;
constexpr int FanGenerations = 10;
constexpr int HourglassGenerations = 6;
constexpr int HourglassChildren = 3;
constexpr int StatisticsPersons = 100000;

// Persons per generation, growing steadily from the one root so that the
// ten generations hold Descendants persons in all.
std::vector<int> generationSizes(int Descendants = BenchChart::Descendants, int Generations = BenchChart::Generations)
{
    double low = 1.01, high = 4;
    for (int i = 0; i < 60; ++i) {
        const double b = (low + high) / 2;
        double total = 0;
        for (int g = 0; g < Generations; ++g) total += std::round(std::pow(b, g));
        (total < Descendants ? low : high) = b;
    }
    std::vector<int> sizes;
    int total = 0;
    for (int g = 0; g < Generations; ++g) {
        sizes.push_back(int(std::round(std::pow(low, g))));
        total += sizes.back();
    }
    sizes.back() += Descendants - total; // exactly Descendants
    return sizes;
}

Platform::Ref<Person> newPerson(Platform::ManagedObjectContext& context, int n, bool female)
{
    auto* p = dynamic_cast<Person*>(context.insertNewObject(QStringLiteral("Person")).get());
    const StoreBench::Row r = StoreBench::personRow(n);
    p->setFirstName(r.first);
    p->setLastName(r.last);
    p->setIsFemale(female);
    return Platform::Ref<Person>(p);
}

Family* newFamily(Platform::ManagedObjectContext& context, std::vector<Platform::ObjectRef>& kept)
{
    auto* family = dynamic_cast<Family*>(context.insertNewObject(QStringLiteral("Family")).get());
    kept.emplace_back(family);
    return family;
}

// A descendant tree of total persons over generations: the root, and in
// each generation the children spread evenly over the parents of the
// generation before, one family per parent. Answers the root; *third, when
// given, becomes a person of the third generation.
Platform::Ref<Person> addDescendantTree(Platform::ManagedObjectContext& context, std::vector<Platform::ObjectRef>& kept, int& made,
                                        int total, int generations, Platform::Ref<Person>* third = nullptr)
{
    const std::vector<int> sizes = generationSizes(total, generations);
    std::vector<Platform::Ref<Person>> previous{newPerson(context, made++, false)};
    Platform::Ref<Person> root = previous.front();
    kept.emplace_back(root.get());
    for (int g = 1; g < generations; ++g) {
        std::vector<Platform::Ref<Person>> current;
        const int children = sizes[size_t(g)];
        const int parents = int(previous.size());
        for (int p = 0; p < parents; ++p) {
            const int from = int(qint64(children) * p / parents), to = int(qint64(children) * (p + 1) / parents);
            if (from == to) continue;
            Person* parent = previous[size_t(p)].get();
            Family* family = newFamily(context, kept);
            if (parent->isFemale())
                family->setWoman(parent);
            else
                family->setMan(parent);
            for (int c = from; c < to; ++c) {
                Platform::Ref<Person> child = newPerson(context, made++, c % 2 == 1);
                family->addChildToFamily(child.get());
                current.push_back(child);
            }
        }
        if (g == 2 && third && !current.empty()) *third = current[current.size() / 2];
        previous = std::move(current);
    }
    return root;
}

// Gives person both parents, theirs in turn, for generations more generations.
void addPedigree(Platform::ManagedObjectContext& context, std::vector<Platform::ObjectRef>& kept, int& made, Person* person,
                 int generations)
{
    if (generations <= 0) return;
    Platform::Ref<Person> father = newPerson(context, made++, false);
    Platform::Ref<Person> mother = newPerson(context, made++, true);
    Family* family = newFamily(context, kept);
    family->setMan(father.get());
    family->setWoman(mother.get());
    family->addChildToFamily(person);
    kept.emplace_back(father.get());
    kept.emplace_back(mother.get());
    addPedigree(context, kept, made, father.get(), generations - 1);
    addPedigree(context, kept, made, mother.get(), generations - 1);
}

// Gives person children children, theirs in turn, for generations generations.
void addDescendants(Platform::ManagedObjectContext& context, std::vector<Platform::ObjectRef>& kept, int& made, Person* person,
                    int children, int generations)
{
    if (generations <= 0) return;
    Family* family = newFamily(context, kept);
    if (person->isFemale())
        family->setWoman(person);
    else
        family->setMan(person);
    for (int c = 0; c < children; ++c) {
        Platform::Ref<Person> child = newPerson(context, made++, c % 2 == 1);
        kept.emplace_back(child.get());
        family->addChildToFamily(child.get());
        addDescendants(context, kept, made, child.get(), children, generations - 1);
    }
}

// The persons each chart starts from, by object id.
struct Subjects {
    qint64 descendantRoot = 0;      // in the descendant tree's own store
    qint64 largerDescendantRoot = 0; // the same tree in the larger store
    qint64 treeSubject = 0;
    qint64 fanSubject = 0;
    qint64 hourglassSubject = 0;
};

// Saves the 5,000-person descendant tree alone into path, and into
// largerPath the same tree beside the 20,000-person tree for the tree chart,
// a full pedigree of 10 generations and the hourglass's person with 6
// generations each way (about 27,000 persons).
Subjects makeTrees(const QString& path, const QString& largerPath)
{
    Subjects subjects;
    {
        Platform::ManagedObjectContext context(orvantaModel());
        if (!context.openStore(path, Platform::ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot create the store");
        std::vector<Platform::ObjectRef> kept;
        int made = 0;
        subjects.descendantRoot = addDescendantTree(context, kept, made, Descendants, Generations)->objectID();
        if (!context.save()) qFatal("save failed");
    }
    Platform::ManagedObjectContext context(orvantaModel());
    if (!context.openStore(largerPath, Platform::ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot create the store");
    std::vector<Platform::ObjectRef> kept;
    int made = 0;
    Platform::Ref<Person> largerRoot = addDescendantTree(context, kept, made, Descendants, Generations);
    Platform::Ref<Person> treeSubject;
    addDescendantTree(context, kept, made, TreePersons, TreeGenerations, &treeSubject);
    Platform::Ref<Person> fanSubject = newPerson(context, made++, true);
    kept.emplace_back(fanSubject.get());
    addPedigree(context, kept, made, fanSubject.get(), FanGenerations - 1);
    Platform::Ref<Person> hourglassSubject = newPerson(context, made++, false);
    kept.emplace_back(hourglassSubject.get());
    addPedigree(context, kept, made, hourglassSubject.get(), HourglassGenerations);
    addDescendants(context, kept, made, hourglassSubject.get(), HourglassChildren, HourglassGenerations);
    if (!context.save()) qFatal("save failed");
    subjects.largerDescendantRoot = largerRoot->objectID();
    subjects.treeSubject = treeSubject->objectID();
    subjects.fanSubject = fanSubject->objectID();
    subjects.hourglassSubject = hourglassSubject->objectID();
    Platform::RunLoop::main().flushEndOfPass();
    return subjects;
}

// Builds the named chart of person into a new container with the options
// given and reports the time under key; a generator this build lacks is
// reported as skipped.
void benchChart(const QString& generatorName, Person* person, const QVariantMap& options, const QString& key, bool verbose)
{
    const DiagramGeneratorClass* generatorClass = BaseDiagramGenerator::generatorClassNamed(generatorName);
    if (!generatorClass) {
        Bench::report(key, QStringLiteral("skipped (no %1)").arg(generatorName));
        return;
    }
    if (!person) qFatal("no person for %s", qPrintable(key));
    std::unique_ptr<BaseDiagramGenerator> generator = generatorClass->create();
    for (auto it = options.begin(); it != options.end(); ++it) generator->setValueForKey(it.value(), it.key());
    generator->setPerson(person);
    generator->setHeaderTitle(generator->diagramName() + QLatin1Char(' ') + person->fullName());
    Platform::Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    const auto start = std::chrono::steady_clock::now();
    container->beginChanges();
    const Platform::Error error = generator->buildDiagramInObjectsContainer(container.get());
    container->centerAllObjects();
    container->endChanges();
    generator->addTitleToDiagramObjectsContainer(container.get());
    Bench::report(key, Bench::millisecondsSince(start));
    if (!error.isNull()) qFatal("the %s chart failed: %s", qPrintable(generatorName), qPrintable(error.localizedDescription()));
    if (verbose) Bench::report(key + QStringLiteral("-objects"), double(container->objects().size()), 0);
}

} // namespace BenchChart

int main(int argc, char** argv)
{
    using namespace BenchChart;
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    Bench::prepareOffscreenProcess(dir.path());
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");

    const QString path = ModelBench::prepareRun(dir.path());
    const QString largerPath = dir.filePath(QStringLiteral("larger.sqlite"));
    const Subjects subjects = makeTrees(path, largerPath);
    const qint64 rootID = subjects.descendantRoot;
    Platform::RunLoop::main().setVirtualClock(false);
    registerPlatformUIClasses();
    registerOrvantaCoreChartsClasses();

    Platform::ManagedObjectContext context(orvantaModel());
    ModelBench::openSavedTree(context, path);
    Platform::Ref<Person> root(dynamic_cast<Person*>(context.objectWithID(rootID).get()));
    if (!root) qFatal("the root person is missing");

    const DiagramGeneratorClass* generatorClass = BaseDiagramGenerator::generatorClassNamed(QStringLiteral("DescendantDiagramGenerator"));
    if (!generatorClass) qFatal("no descendant chart generator");
    std::unique_ptr<BaseDiagramGenerator> generator = generatorClass->create();
    generator->setValueForKey(Generations, QStringLiteral("numberOfGenerations"));
    generator->setPerson(root.get());
    generator->setHeaderTitle(generator->diagramName() + QLatin1Char(' ') + root->fullName());

    // --- building
    Platform::Ref<DiagramObjectsContainer> container = DiagramObjectsContainer::container();
    auto start = std::chrono::steady_clock::now();
    container->beginChanges();
    const Platform::Error error = generator->buildDiagramInObjectsContainer(container.get());
    container->centerAllObjects();
    container->endChanges();
    generator->addTitleToDiagramObjectsContainer(container.get());
    Bench::report(QStringLiteral("descendant-5000-build-ms"), Bench::millisecondsSince(start));
    if (!error.isNull()) qFatal("the chart failed: %s", qPrintable(error.localizedDescription()));
    const QRectF bounds = container->boundsForAllObjects();
    if (verbose) {
        Bench::report(QStringLiteral("chart-objects"), double(container->objects().size()), 0);
        Bench::report(QStringLiteral("chart-points"), QStringLiteral("%1x%2").arg(bounds.width()).arg(bounds.height()));
    }

    // --- PDF
    {
        DiagramPrinter printer(container.get());
        start = std::chrono::steady_clock::now();
        const QByteArray pdf = printer.pdfData();
        Bench::report(QStringLiteral("pdf-5000-ms"), Bench::millisecondsSince(start));
        if (pdf.isEmpty()) qFatal("no PDF");
        if (verbose) Bench::report(QStringLiteral("pdf-5000-kb"), pdf.size() / 1024.0, 0);
    }

    // --- PNG
    {
        DiagramBitmapRenderer renderer(container.get());
        int dpi = PngDpi;
        renderer.scalingFactorForImage = float(dpi / 72.0);
        QSize size = renderer.resultImageSize();
        const int limit = DiagramBitmapRendererSaveAsPNG::maximumImageSide;
        if (size.width() > limit || size.height() > limit) {
            Bench::report(QStringLiteral("png-5000-size-at-150-dpi"), QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
            // The largest whole dpi whose image fits.
            const double side = std::max(bounds.width(), bounds.height()) + 20;
            dpi = int(std::floor(limit * 72.0 / side));
            do {
                renderer.scalingFactorForImage = float(dpi / 72.0);
                size = renderer.resultImageSize();
            } while ((size.width() > limit || size.height() > limit) && --dpi > 1);
            Bench::report(QStringLiteral("png-5000-dpi"), dpi, 0);
        }
        start = std::chrono::steady_clock::now();
        Platform::Error pngError;
        if (!renderer.writePNG(dir.filePath(QStringLiteral("chart.png")), dpi, &pngError))
            qFatal("the PNG failed: %s", qPrintable(pngError.localizedDescription()));
        Bench::report(QStringLiteral("png-5000-ms"), Bench::millisecondsSince(start));
    }

    // --- the view
    {
        QWidget window;
        window.resize(ViewWidth, ViewHeight);
        auto* view = new DiagramView(QRectF(0, 0, ViewWidth, ViewHeight), &window);
        window.show();
        QApplication::processEvents();
        start = std::chrono::steady_clock::now();
        view->setObjectsContainer(container.get());
        view->setZoomFactorToFitWithMaxZoomFactor(2.0f, 0.02f, 0);
        QImage first = view->grab().toImage();
        Bench::report(QStringLiteral("view-first-draw-ms"), Bench::millisecondsSince(start));
        if (first.isNull()) qFatal("the view drew nothing");

        view->setZoomFactor(1.0f, false);
        view->grab();
        std::vector<double> frames;
        for (int i = 0; i < ScrollFrames; ++i) {
            start = std::chrono::steady_clock::now();
            view->mouseDraggedWithoutResponderHit(Platform::Event(), QPointF(i < ScrollFrames / 2 ? -40 : 40, 12));
            view->grab();
            frames.push_back(Bench::millisecondsSince(start));
        }
        Bench::report(QStringLiteral("scroll-frame-ms"), Bench::median(frames));
    }
    // The 5,000-person chart built, written and shown: what a user's session
    // with it holds (the other charts below read larger trees of their own).
    Bench::report(QStringLiteral("chart-rss-mb"), Bench::peakRssMegabytes(), 1);

    // --- the other charts, each on a tree read afresh from the larger store
    Platform::ManagedObjectContext larger(orvantaModel());
    ModelBench::openSavedTree(larger, largerPath);
    auto personNamed = [&larger](qint64 id) { return Platform::Ref<Person>(dynamic_cast<Person*>(larger.objectWithID(id).get())); };
    const Platform::Ref<Person> largerRoot = personNamed(subjects.largerDescendantRoot);
    benchChart(QStringLiteral("DescendantDiagramGenerator"), largerRoot.get(), {{QStringLiteral("numberOfGenerations"), Generations}},
               QStringLiteral("descendant-5000-in-27000-build-ms"), verbose);
    const Platform::Ref<Person> treeSubject = personNamed(subjects.treeSubject);
    const Platform::Ref<Person> fanSubject = personNamed(subjects.fanSubject);
    const Platform::Ref<Person> hourglassSubject = personNamed(subjects.hourglassSubject);
    benchChart(QStringLiteral("TreeDiagramGenerator"), treeSubject.get(),
               {{QStringLiteral("numberOfGenerations"), TreeGenerations}, {QStringLiteral("maximumPersons"), TreePersons}},
               QStringLiteral("tree-20000-build-ms"), verbose);
    benchChart(QStringLiteral("FanDiagramGenerator"), fanSubject.get(),
               {{QStringLiteral("numberOfGenerations"), FanGenerations}}, QStringLiteral("fan-10-build-ms"), verbose);
    benchChart(QStringLiteral("HourglassDiagramGenerator"), hourglassSubject.get(),
               {{QStringLiteral("numberOfAncestorGenerations"), HourglassGenerations},
                {QStringLiteral("numberOfDescendantGenerations"), HourglassGenerations}},
               QStringLiteral("hourglass-build-ms"), verbose);
    // --- the timeline of 5,000 dated lives (known, living and estimated ends)
    {
        const QString timelinePath = dir.filePath(QStringLiteral("timeline.sqlite"));
        {
            Platform::ManagedObjectContext making(orvantaModel());
            if (!making.openStore(timelinePath, Platform::ManagedObjectContext::OpenMode::CreateIfMissing))
                qFatal("cannot create the timeline store");
            std::vector<Platform::Ref<Person>> lives;
            for (int i = 0; i < Descendants; ++i) {
                lives.push_back(newPerson(making, i, i % 2 == 1));
                const int born = 1600 + (i * 37) % 420;
                PersonDates::setBirthDate(lives.back().get(), QString::number(born));
                if (i % 3 == 0 && born < 1990) PersonDates::setDeathDate(lives.back().get(), QString::number(born + 20 + i % 70));
            }
            if (!making.save()) qFatal("saving the timeline tree failed");
        }
        // Read afresh, as a pane opening the chart would.
        Platform::ManagedObjectContext dated(orvantaModel());
        ModelBench::openSavedTree(dated, timelinePath);
        const DiagramGeneratorClass* timelineClass = BaseDiagramGenerator::generatorClassNamed(QStringLiteral("TimelineDiagramGenerator"));
        if (!timelineClass) {
            Bench::report(QStringLiteral("timeline-5000-build-ms"), QStringLiteral("skipped (no TimelineDiagramGenerator)"));
        } else {
            std::unique_ptr<BaseDiagramGenerator> timeline = timelineClass->create();
            timeline->setManagedObjectContext(&dated);
            Platform::Ref<DiagramObjectsContainer> timelineContainer = DiagramObjectsContainer::container();
            start = std::chrono::steady_clock::now();
            timelineContainer->beginChanges();
            const Platform::Error timelineError = timeline->buildDiagramInObjectsContainer(timelineContainer.get());
            timelineContainer->centerAllObjects();
            timelineContainer->endChanges();
            Bench::report(QStringLiteral("timeline-5000-build-ms"), Bench::millisecondsSince(start));
            if (!timelineError.isNull()) qFatal("the timeline failed: %s", qPrintable(timelineError.localizedDescription()));
            if (verbose) Bench::report(QStringLiteral("timeline-5000-objects"), double(timelineContainer->objects().size()), 0);
        }
    }
    // --- every statistic of a dated 100,000-person tree, the slowest reported
    {
        const QString statisticsPath = dir.filePath(QStringLiteral("statistics.sqlite"));
        {
            Platform::ManagedObjectContext making(orvantaModel());
            if (!making.openStore(statisticsPath, Platform::ManagedObjectContext::OpenMode::CreateIfMissing))
                qFatal("cannot create the statistics store");
            static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            static const char* const places[] = {"Boston", "Salem", "York", "Bristol", "Hamburg", "Lyon", "Porto", "Ghent"};
            std::vector<Platform::ObjectRef> kept;
            std::vector<Family*> families(StatisticsPersons, nullptr);
            std::vector<Platform::Ref<Person>> persons;
            persons.reserve(StatisticsPersons);
            for (int i = 0; i < StatisticsPersons; ++i) {
                Platform::Ref<Person> person = newPerson(making, i, i % 2 == 1);
                persons.push_back(person);
                // Three children a parent, each generation 28 years younger.
                const int generation = int(std::log(2.0 * i + 1) / std::log(3.0));
                const int born = 1500 + 28 * generation + i % 17;
                const QString birth = QStringLiteral("%1 %2 %3").arg(1 + i % 28).arg(QLatin1String(months[i % 12])).arg(born);
                if (Platform::Ref<Event> event = PersonDates::createNewPersonEvent(person.get())) {
                    event->setType(0);
                    event->setDate(birth);
                    if (i % 4 != 0) event->setValueForKey(QLatin1String(places[i % 8]), QStringLiteral("place"));
                }
                if (born < 1930 && i % 5 != 0)
                    PersonDates::setDeathDate(person.get(), QStringLiteral("%1 %2 %3").arg(1 + i % 27).arg(QLatin1String(months[(i * 7) % 12])).arg(born + 30 + i % 60));
                if (i > 0) {
                    Family*& family = families[size_t((i - 1) / 3)];
                    if (!family) {
                        family = newFamily(making, kept);
                        Person* parent = persons[size_t((i - 1) / 3)].get();
                        if (parent->isFemale()) family->setWoman(parent);
                        else family->setMan(parent);
                        FamilyDates::setMarriageDate(family, QStringLiteral("%1 Jun %2").arg(1 + i % 28).arg(born - 2));
                    }
                    family->addChildToFamily(person.get());
                }
                // A place given to an event is matched against the unsaved
                // ones too: saving in steps keeps that search short.
                if (i % 2000 == 1999 && !making.save()) qFatal("saving the statistics tree failed");
            }
            if (!making.save()) qFatal("saving the statistics tree failed");
        }
        Platform::ManagedObjectContext statisticsTree(orvantaModel());
        ModelBench::openSavedTree(statisticsTree, statisticsPath);
        const DiagramGeneratorClass* statisticsClass = BaseDiagramGenerator::generatorClassNamed(QStringLiteral("StatisticsDiagramGenerator"));
        if (!statisticsClass) {
            Bench::report(QStringLiteral("statistics-100k-ms"), QStringLiteral("skipped (no StatisticsDiagramGenerator)"));
        } else {
            std::unique_ptr<BaseDiagramGenerator> statistics = statisticsClass->create();
            statistics->setManagedObjectContext(&statisticsTree);
            double slowest = 0;
            // allAvailableTypes are numbered from 0; the type option falls
            // back to the first type past the last, which ends the loop.
            for (int type = 0;; ++type) {
                statistics->setValueForKey(type, QStringLiteral("type"));
                if (statistics->valueForKey(QStringLiteral("type")).toInt() != type) break;
                Platform::Ref<DiagramObjectsContainer> statisticsContainer = DiagramObjectsContainer::container();
                start = std::chrono::steady_clock::now();
                statisticsContainer->beginChanges();
                const Platform::Error statisticsError = statistics->buildDiagramInObjectsContainer(statisticsContainer.get());
                statisticsContainer->centerAllObjects();
                statisticsContainer->endChanges();
                const double ms = Bench::millisecondsSince(start);
                if (!statisticsError.isNull()) qFatal("statistic %d failed: %s", type, qPrintable(statisticsError.localizedDescription()));
                if (verbose) Bench::report(QStringLiteral("statistics-100k-type-%1-ms").arg(type), ms);
                slowest = std::max(slowest, ms);
            }
            Bench::report(QStringLiteral("statistics-100k-ms"), slowest);
        }
    }
    Bench::report(QStringLiteral("bench-rss-mb"), Bench::peakRssMegabytes(), 1);
    return 0;
}
