// bench-layers: a layer tree drawn over an OpenGL scene by the
// LayerRenderer, in an OpenGL view of 1200 × 800 pixels with 4 samples on
// the software renderer of a private X server. Twenty overlays of 200 × 40
// points (a background, a border and a drawn bar each) sit over the scene.
// Each figure is the median of 60 frames, timed around render() and a
// glFinish (the scene and the frame's read-back are not counted).
//
//   no-overlay-frame-ms   an empty tree: what a frame costs without layers
//   unchanged-frame-ms    nothing changed: every overlay blended again
//                         from its texture
//   one-changed-frame-ms  one overlay asks to be redrawn each frame: it
//                         alone is rasterised and uploaded again
//   all-changed-frame-ms  every overlay asks to be redrawn each frame
//   full-view-frame-ms    the same overlays under a root with a background:
//                         the whole view is one part, blended over all of it
//                         (what drawing the layers as one picture costs)
//
// gl-renderer is printed first.

#include "BenchSupport.h"

#include "Platform/UI/Animation.h"
#include "Platform/UI/GraphicsContext.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/OpenGL/GL.h"
#include "Platform/UI/OpenGL/LayerRenderer.h"
#include "Platform/UI/OpenGL/OpenGLView.h"
#include "support/PrivateXServer.h"

#include <QApplication>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <functional>
#include <vector>

namespace BenchLayerRenderer {

constexpr int Width = 1200;
constexpr int Height = 800;
constexpr int Frames = 60;
constexpr int Overlays = 20;

using namespace Platform;

class BarDrawer : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void drawLayer(Platform::Layer* layer)
    {
        const QRectF b = layer->bounds();
        GraphicsContext::current()->painter()->fillRect(QRectF(b.x() + 8, b.y() + 8, b.width() * 0.6, b.height() - 16),
                                                        QColor(40, 160, 90));
    }
};

// A view timing the layers it draws over a cleared scene.
class TimedView : public OpenGLView {
public:
    using OpenGLView::OpenGLView;
    LayerRenderer* renderer = nullptr;
    std::function<void()> beforeFrame;
    std::vector<double> times;

protected:
    void drawRect(const QRectF&) override
    {
        GL::viewport(0, 0, Width, Height);
        GL::clearColor(0.1f, 0.2f, 0.4f, 1);
        GL::clear(GL::ColorBufferBit | GL::DepthBufferBit);
        if (!renderer) return;
        if (beforeFrame) beforeFrame();
        QOpenGLContext::currentContext()->functions()->glFinish(); // the scene is not timed
        const auto start = std::chrono::steady_clock::now();
        renderer->render();
        QOpenGLContext::currentContext()->functions()->glFinish();
        times.push_back(Bench::millisecondsSince(start));
    }
};

struct Scene {
    Ref<Layer> root = Layer::layer();
    std::vector<Ref<Layer>> overlays;
    BarDrawer drawer;

    explicit Scene(bool rootDraws)
    {
        root->setFrame(QRectF(0, 0, Width, Height));
        if (rootDraws) root->setBackgroundColor(QColor(0, 0, 0, 1));
        for (int i = 0; i < Overlays; ++i) {
            Ref<Layer> overlay = Layer::layer();
            overlay->setFrame(QRectF(20 + (i % 4) * 290, 20 + (i / 4) * 150, 200, 40));
            overlay->setBackgroundColor(QColor(255, 255, 255, 200));
            overlay->setBorderColor(QColor(30, 30, 30));
            overlay->setBorderWidth(1);
            overlay->setCornerRadius(6);
            overlay->setDelegate(&drawer);
            root->addSublayer(overlay.get());
            overlays.push_back(overlay);
        }
        Transaction::flush();
    }
};

double medianFrame(TimedView* view, Scene& scene, const std::function<void(int)>& change)
{
    LayerRenderer renderer(scene.root.get());
    renderer.setBounds(QRectF(0, 0, Width, Height));
    view->renderer = &renderer;
    int frame = 0;
    view->beforeFrame = [&] {
        if (change) change(frame);
        ++frame;
    };
    view->readFrame(); // the first frame rasterises everything
    view->times.clear();
    for (int i = 0; i < Frames; ++i) view->readFrame();
    const double median = Bench::median(view->times);
    view->makeCurrentContext();
    view->renderer = nullptr;
    view->beforeFrame = nullptr;
    return median;
}

} // namespace BenchLayerRenderer

int main(int argc, char** argv)
{
    using namespace BenchLayerRenderer;
    QTemporaryDir dir;
    if (!dir.isValid()) qFatal("no temporary folder");
    Bench::redirectUserFolders(dir.path());
    Testing::PrivateXServer::startForProcess("bench-layers");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvanta"));
    Layer::setAnimationsCompleteImmediately(true);

    QWidget window;
    window.resize(Width, Height);
    auto* view = new TimedView(QRectF(0, 0, Width, Height), OpenGLPixelFormat(), &window);
    window.show();
    Bench::runUntil([&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); },
                    "the view's first frame");
    if (!view->hasContext()) qFatal("no OpenGL context: %s", qPrintable(view->contextFailureReason()));
    Bench::report(QStringLiteral("gl-renderer"), view->rendererString());

    {
        Scene scene(false);
        scene.root->setSublayers({});
        Bench::report(QStringLiteral("no-overlay-frame-ms"), medianFrame(view, scene, nullptr), 2);
    }
    {
        Scene scene(false);
        Bench::report(QStringLiteral("unchanged-frame-ms"), medianFrame(view, scene, nullptr), 2);
    }
    {
        Scene scene(false);
        Bench::report(QStringLiteral("one-changed-frame-ms"),
                      medianFrame(view, scene, [&](int frame) { scene.overlays[size_t(frame % Overlays)]->setNeedsDisplay(); }),
                      2);
    }
    {
        Scene scene(false);
        Bench::report(QStringLiteral("all-changed-frame-ms"), medianFrame(view, scene, [&](int) {
                          for (const Ref<Layer>& overlay : scene.overlays) overlay->setNeedsDisplay();
                      }),
                      2);
    }
    {
        Scene scene(true);
        Bench::report(QStringLiteral("full-view-frame-ms"), medianFrame(view, scene, nullptr), 2);
    }
    Bench::report(QStringLiteral("peak-rss-mb"), Bench::peakRssMegabytes(), 1);
    return 0;
}

#include "bench_layers.moc"
