// bench-chart: a descendant chart of 5,000 persons over 10 generations,
// generated into a saved tree, then built, written as PDF and PNG, shown in
// a chart view and scrolled.
//
// Prints:
//   descendant-5000-build-ms  the chart built into its container (the tree read afresh)
//   pdf-5000-ms               the chart written as PDF data
//   png-5000-ms               the chart written as a PNG file at 150 dpi, or at
//                             png-5000-dpi, the largest resolution whose image
//                             stays within 16,384 pixels a side (printed with
//                             png-5000-size-at-150-dpi when 150 dpi is too large)
//   view-first-draw-ms        the chart given to a view in a window, fitted and painted once
//   scroll-frame-ms           the median paint while dragging the chart at zoom 1
//   chart-rss-mb              the peak resident memory of the run

#include "BenchSupport.h"
#include "ModelBenchData.h"

#include "Classes/FunctionPanes/Charts/DiagramBitmapRendererSaveAsPNG.h"
#include "Classes/FunctionPanes/Charts/DiagramPrinter.h"
#include "Classes/FunctionPanes/Charts/DiagramView.h"
#include "OrvantaCore/Charts/BaseDiagramGenerator.h"
#include "OrvantaCore/Charts/DiagramBitmapRenderer.h"
#include "OrvantaCore/Charts/DiagramObjectsContainer.h"
#include "OrvantaCore/Charts/OrvantaCoreChartsRegistration.h"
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

// Persons per generation, growing steadily from the one root so that the
// ten generations hold Descendants persons in all.
std::vector<int> generationSizes()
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

// Saves the tree: the root, and in each generation the children spread
// evenly over the parents of the generation before, one family per parent
// with a partner married in. Answers the root's object id.
qint64 makeDescendantTree(const QString& path)
{
    Platform::ManagedObjectContext context(orvantaModel());
    if (!context.openStore(path, Platform::ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot create the store");
    auto newPerson = [&context](int n, bool female) {
        auto* p = dynamic_cast<Person*>(context.insertNewObject(QStringLiteral("Person")).get());
        const StoreBench::Row r = StoreBench::personRow(n);
        p->setFirstName(r.first);
        p->setLastName(r.last);
        p->setIsFemale(female);
        return Platform::Ref<Person>(p);
    };
    const std::vector<int> sizes = generationSizes();
    int made = 0;
    std::vector<Platform::Ref<Person>> previous{newPerson(made++, false)};
    Platform::Ref<Person> root = previous.front();
    std::vector<Platform::ObjectRef> kept{Platform::ObjectRef(root.get())};
    for (int g = 1; g < Generations; ++g) {
        std::vector<Platform::Ref<Person>> current;
        const int children = sizes[size_t(g)];
        const int parents = int(previous.size());
        for (int p = 0; p < parents; ++p) {
            const int from = int(qint64(children) * p / parents), to = int(qint64(children) * (p + 1) / parents);
            if (from == to) continue;
            Person* parent = previous[size_t(p)].get();
            auto* family = dynamic_cast<Family*>(context.insertNewObject(QStringLiteral("Family")).get());
            kept.emplace_back(family);
            if (parent->isFemale())
                family->setWoman(parent);
            else
                family->setMan(parent);
            for (int c = from; c < to; ++c) {
                Platform::Ref<Person> child = newPerson(made++, c % 2 == 1);
                family->addChildToFamily(child.get());
                current.push_back(child);
            }
        }
        previous = std::move(current);
    }
    if (!context.save()) qFatal("save failed");
    const qint64 id = root->objectID();
    Platform::RunLoop::main().flushEndOfPass();
    return id;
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
    const qint64 rootID = makeDescendantTree(path);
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
    Bench::report(QStringLiteral("chart-rss-mb"), Bench::peakRssMegabytes(), 1);
    return 0;
}
