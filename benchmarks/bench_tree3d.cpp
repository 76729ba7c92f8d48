// bench-tree3d: the three-dimensional tree engine on the generated
// 100,000-person tree, drawing into an OpenGL view of 1280 × 800 pixels with
// 4 samples on the software renderer of a private X server.
//
//   tree3d-objects        the objects of the largest tree below
//   tree3d-build-ms       rebuildForPerson with collect mode 0 (every
//                         generation) around 20 persons of the middle
//                         generations, laid out: the median
//   tree3d-frame-ms       the median frame (timed around draw and a
//                         glFinish) with the largest of those trees filling
//                         the view, pictures on, the camera orbiting
//   tree3d-pick-us        the median pick at 1,000 points of that view
//   tree3d-rss-growth-mb  resident memory after 200 builds minus after the
//                         first 10
//
// gl-renderer is printed first.

#include "BenchSupport.h"
#include "ModelBenchData.h"
#include "TreeBenchData.h"

#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Person.h"
#include "OrvantaCore/VirtualTree/VirtualTreeController.h"
#include "Platform/Base/MemoryRelease.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/UI/OpenGL/OpenGLView.h"
#include "Platform/UI/PlatformUIRegistration.h"
#include "support/PrivateXServer.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <cmath>
#include <random>
#include <vector>

namespace BenchTree3D {

constexpr int Width = 1280;
constexpr int Height = 800;
constexpr int Roots = 20;
constexpr int WarmFrames = 20;
constexpr int Frames = 60;
constexpr int Picks = 1000;
constexpr int Builds = 200;

using namespace Platform;

class ViewDelegate : public VirtualTreeControllerViewDelegateProtocol {
public:
    OpenGLView* view = nullptr;
    void didStartAnimation() override {}
    void didStopAnimation() override {}
    QRectF hiDPiBounds() const override { return QRectF(0, 0, Width, Height); }
    QPointF hiDPiLocation(const QPointF& point) const override { return point; }
    Platform::Layer* rootLayerFromView() const override { return nullptr; }
    void makeOpenGLContextCurrent() override { view->makeCurrentContext(); }
    QWidget* getWindow() const override { return view ? view->window() : nullptr; }
    void didDoubleClickTreeObject(VirtualTreeObject*) override {}
};

class TimedView : public OpenGLView {
public:
    using OpenGLView::OpenGLView;
    VirtualTreeController* engine = nullptr;
    std::vector<double> times;

protected:
    void drawRect(const QRectF&) override
    {
        if (!engine) return;
        QOpenGLContext::currentContext()->functions()->glFinish();
        const auto start = std::chrono::steady_clock::now();
        engine->draw();
        QOpenGLContext::currentContext()->functions()->glFinish();
        times.push_back(Bench::millisecondsSince(start));
    }
};

double liveResidentMegabytes()
{
    Platform::releaseFreeMemoryToSystem();
    return Bench::residentMegabytes();
}

} // namespace BenchTree3D

int main(int argc, char** argv)
{
    using namespace BenchTree3D;
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    Bench::redirectUserFolders(dir.path());
    Testing::PrivateXServer::startForProcess("bench-tree3d");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));

    const QString path = ModelBench::prepareRun(dir.path());
    TreeBench::TreeFacts facts;
    {
        ManagedObjectContext making(orvantaModel());
        if (!making.openStore(path, ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("cannot create the store");
        facts = TreeBench::TreeMaker(making).make();
        if (!making.save()) qFatal("save failed");
    }
    RunLoop::main().setVirtualClock(false);
    registerPlatformUIClasses();
    ManagedObjectContext context(orvantaModel());
    ModelBench::openSavedTree(context, path);

    // Persons of the middle generations with parents and children.
    std::vector<PersonRef> roots;
    const int middle = int(facts.generations.size()) / 2;
    for (int offset = 0; int(roots.size()) < Roots && offset < 3; ++offset) {
        const auto& generation = facts.generations[size_t(std::clamp(middle - 1 + offset, 0, int(facts.generations.size()) - 1))];
        std::vector<const TreeBench::Member*> fitting;
        for (const TreeBench::Member& member : generation)
            if (member.hasParents && member.hasChildren) fitting.push_back(&member);
        for (int i = 0; i < Roots / 3 + 1 && int(roots.size()) < Roots && !fitting.empty(); ++i) {
            const TreeBench::Member* member = fitting[size_t(i) * fitting.size() / size_t(Roots / 3 + 1)];
            roots.push_back(ref_cast<Person>(context.objectWithID(member->id)));
        }
    }
    if (roots.empty()) qFatal("no persons in the middle generations");

    QWidget window;
    window.resize(Width, Height);
    auto* view = new TimedView(QRectF(0, 0, Width, Height), OpenGLPixelFormat(), &window);
    window.show();
    Bench::runUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); }, "the view's first frame");
    if (!view->hasContext()) qFatal("no OpenGL context: %s", qPrintable(view->contextFailureReason()));
    Bench::report(QStringLiteral("gl-renderer"), view->rendererString());

    ViewDelegate delegate;
    delegate.view = view;
    VirtualTreeController engine(&context);
    engine.setVirtualTreeControllerViewDelegate(&delegate);
    engine.setCollectMode(0);
    engine.setViewPersonPictures(true);

    // --- builds
    std::vector<double> buildTimes;
    size_t largestObjects = 0;
    PersonRef largest;
    for (const PersonRef& root : roots) {
        const auto start = std::chrono::steady_clock::now();
        engine.rebuildForPerson(root);
        buildTimes.push_back(Bench::millisecondsSince(start));
        const size_t objects = engine.scene() ? engine.scene()->objects.size() : 0;
        if (!largest || objects > largestObjects) {
            largestObjects = objects;
            largest = root;
        }
    }
    Bench::report(QStringLiteral("tree3d-objects"), double(largestObjects), 0);
    Bench::report(QStringLiteral("tree3d-build-ms"), Bench::median(buildTimes), 1);

    // --- frames: the largest tree filling the view, orbiting
    engine.rebuildForPerson(largest);
    engine.handleWithTimeDelta(5); // motions of the build end
    // The farthest view frames the tree's bounding sphere; the rings are flat,
    // so from half as far the whole tree still fits and fills the view's width.
    engine.setMouseScale(-1e9);
    engine.setMouseScale(engine.mouseScale() + 20 * std::log(2.0));
    engine.setYRot(20);
    view->engine = &engine;
    const auto orbit = [&] {
        engine.setXRot(engine.xRot() + 1.5);
        engine.handleWithTimeDelta(0.02f);
        view->readFrame();
        QCoreApplication::processEvents(); // decoded pictures arrive
    };
    for (int i = 0; i < WarmFrames; ++i) orbit();
    view->times.clear();
    for (int i = 0; i < Frames; ++i) orbit();
    Bench::report(QStringLiteral("tree3d-frame-ms"), Bench::median(view->times), 1);

    // --- picks
    std::mt19937 random(11);
    std::uniform_real_distribution<double> x(0, Width), y(0, Height);
    engine.objectAtPoint(QPointF(Width / 2.0, Height / 2.0)); // the grid is made at the first pick
    std::vector<double> pickTimes;
    int hits = 0;
    for (int i = 0; i < Picks; ++i) {
        const QPointF point(x(random), y(random));
        const auto start = std::chrono::steady_clock::now();
        hits += engine.objectAtPoint(point) != nullptr;
        pickTimes.push_back(Bench::millisecondsSince(start) * 1000);
    }
    Bench::report(QStringLiteral("tree3d-pick-us"), Bench::median(pickTimes), 1);
    if (qEnvironmentVariableIsSet("BENCH_VERBOSE")) Bench::report(QStringLiteral("tree3d-pick-hits"), hits, 0);
    view->engine = nullptr;

    // --- memory over many builds
    double afterTen = 0;
    for (int i = 0; i < Builds; ++i) {
        engine.rebuildForPerson(roots[size_t(i) % roots.size()]);
        engine.handleWithTimeDelta(5);
        if (i == 9) afterTen = liveResidentMegabytes();
    }
    Bench::report(QStringLiteral("tree3d-rss-growth-mb"), liveResidentMegabytes() - afterTen, 1);
    view->makeCurrentContext();
    engine.prepareForClose();
    Bench::report(QStringLiteral("peak-rss-mb"), Bench::peakRssMegabytes(), 1);
    return 0;
}
