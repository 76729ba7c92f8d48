/*
 * Runs an animated OpenGL view: a timer advances the scene by the time passed and requests a
 * redraw, which draws the scene and then an optional tree of layers over it. Ticking and drawing
 * each hold a lock flag, so neither is entered again from within itself. The view owns its
 * textures through a list, and the calls that create or delete them first make its context
 * current. Sizes are kept in points and turned into backing pixels for the viewport and the
 * overlay. For full screen this same view moves into a window of its own and later back into its
 * superview.
 */
#include "Classes/FunctionPanes/VirtualGlobe/GLEngineView.h"

#include "Classes/FunctionPanes/VirtualGlobe/GLEngineFullScreenWindow.h"
#include "Classes/FunctionPanes/VirtualGlobe/GLEngineString.h"
#include "Classes/FunctionPanes/VirtualGlobe/GLEngineTexture.h"
#include "OrvantaCore/Layers/EngineViewAdditions.h"
#include "OrvantaCore/Layers/NonRetainingTimer.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/NotificationCenter.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/ApplicationActivation.h"
#include "Platform/UI/DisplayFade.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/Layer.h"
#include "Platform/UI/OpenGL/GL.h"
#include "Platform/UI/OpenGL/LayerRenderer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMatrix4x4>
#include <QTimer>

#include <cmath>

namespace GL = Platform::GL;

namespace {

const QString viewFrameDidChangeNotification = QStringLiteral("NSViewFrameDidChangeNotification");
constexpr double fullScreenFadeSeconds = 0.5;
// Has to outlast a whole switch: two fades of 0.5 s and the 0.1 s wait between them already take
// 1.1 s, plus the time to build and show the window.
constexpr double fadeReservationSeconds = 10;

} // namespace

QList<int> GLEngineView::pixelFormatAttributes()
{
    // A flat list: Window, Accelerated and DoubleBuffer stand alone, while the sizes and sample
    // entries are each followed by their value. End closes the list and must stay last.
    return {Platform::OpenGLPixelFormat::Window, Platform::OpenGLPixelFormat::Accelerated, Platform::OpenGLPixelFormat::DoubleBuffer,
            Platform::OpenGLPixelFormat::DepthSize, 32, Platform::OpenGLPixelFormat::ColorSize, 24, Platform::OpenGLPixelFormat::AlphaSize, 8,
            Platform::OpenGLPixelFormat::SampleBuffers, 1, Platform::OpenGLPixelFormat::Samples, 4, Platform::OpenGLPixelFormat::End};
}

// A subclass is not yet built while this runs, so virtual calls made from here reach this class's
// versions. The overlay is set up before the closing reshape(), which sizes both the viewport and
// the overlay.
GLEngineView::GLEngineView(const QRectF& frame, bool useOverlay, QWidget* parent)
    : OpenGLView(frame, Platform::OpenGLPixelFormat(pixelFormatAttributes()), parent)
    , textures_(std::make_unique<GLEngineTextureList>())
    , useOverlay_(useOverlay)
{
    startDate_ = Platform::RunLoop::main().now();
    setFocusPolicy(Qt::StrongFocus);
    Platform::NotificationCenter& center = Platform::NotificationCenter::defaultCenter();
    center.addObserver(this, Platform::ApplicationWillResignActiveNotification, QVariant(),
                       [this](const Platform::Notification& n) { applicationWillResign(n); });
    center.addObserver(this, Platform::ApplicationWillBecomeActiveNotification, QVariant(),
                       [this](const Platform::Notification& n) { applicationWillActivate(n); });
    setPostsFrameChangedNotifications(true);
    center.addObserver(this, viewFrameDidChangeNotification, QVariant::fromValue(static_cast<QObject*>(this)),
                       [this](const Platform::Notification& n) { frameDidChange(n); });
    initCARendererIfNecessary();
    // The rate stays the timer's own until the first change (the foreground
    // rate is recorded, not passed).
    timer_ = std::make_unique<NonRetainingTimer>(QByteArrayLiteral("timerFired"), this);
    timer_->startTimer();
    reshape();
}

GLEngineView::~GLEngineView()
{
    // Observers and timer go first, so that neither calls into a view that is being taken apart.
    Platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (timer_) timer_->stopTimer();
    timer_.reset();
    if (windowForFullScreen_) {
        // The view is the full-screen window's content: it leaves it before the
        // window goes, so that the window does not delete it a second time.
        setParent(nullptr);
        windowForFullScreen_->closeWindow();
        windowForFullScreen_.reset();
    }
    // The overlay's, the hint's and the list's textures belong to this
    // view's context.
    makeCurrentContext();
    deallocCARenderer();
    pressEscToReturnString_.reset();
    textures_->removeAllTextures();
    textures_.reset();
}

// --- Timing -----------------------------------------------------------------------

double GLEngineView::totalTimeElapsed() const
{
    // Start minus now, so the value falls from 0: three seconds after the start it is -3. Callers
    // comparing it must expect the negative sign.
    return startDate_ - Platform::RunLoop::main().now();
}

void GLEngineView::resetTiming()
{
    // Zero means that no tick has happened yet: the next timerFired() takes its own time as the
    // last one and hands handle() a delta of 0.
    lastTimeSinceReferenceDate_ = 0;
    startDate_ = Platform::RunLoop::main().now();
}

// The early returns leave the last tick's time untouched. A view hidden for 5 seconds after its
// first second therefore gets one delta of about 5 on the next tick that goes through.
void GLEngineView::timerFired()
{
    if (!windowOfView()) return;
    if (!shouldCallHandleWhenNotVisible() && isHiddenOrHasHiddenAncestor()) return;
    // handle() or the redraw may process events and let the timer fire again; such a nested tick
    // is dropped, and its time falls into the next delta.
    if (handleLock_) return;
    handleLock_ = true;
    const double t = Platform::RunLoop::main().now();
    if (lastTimeSinceReferenceDate_ == 0) lastTimeSinceReferenceDate_ = t;
    double delta = t - lastTimeSinceReferenceDate_;
    // A long gap in the first second (the view was being set up or shown)
    // would make the scene jump; later ones are passed on whole.
    if (delta > 0.21 && timeSinceStart() > -1) delta = 0;
    handle(float(delta));
    lastTimeSinceReferenceDate_ = t;
    setNeedsDisplay(true);
    requestDisplay();
    handleLock_ = false;
}

void GLEngineView::stopRendering()
{
    // Not final: moving the view to a superview or a window starts the timer again.
    if (timer_) timer_->stopTimer();
}

// --- Frame rates --------------------------------------------------------------------

void GLEngineView::setForegroundFramesPerSecond(qint64 framesPerSecond)
{
    // An unchanged rate never reaches the timer, so setting the value already recorded leaves the
    // timer at whatever rate it runs.
    if (framesPerSecond == foregroundFramesPerSecond_) return;
    foregroundFramesPerSecond_ = framesPerSecond;
    if (timer_) timer_->setNewFrameRate(framesPerSecond);
}

void GLEngineView::applicationWillResign(const Platform::Notification&)
{
    if (timer_) timer_->setNewFrameRate(InactiveFramesPerSecond);
}

void GLEngineView::applicationWillActivate(const Platform::Notification&)
{
    // Passes the recorded rate even if nobody has set one, so from the first activation on the
    // timer no longer runs at its own default.
    if (timer_) timer_->setNewFrameRate(foregroundFramesPerSecond_);
}

void GLEngineView::viewWillMoveToSuperview(View* newSuperview)
{
    if (timer_) {
        if (newSuperview) timer_->startTimer();
        else timer_->stopTimer();
    }
    OpenGLView::viewWillMoveToSuperview(newSuperview);
}

void GLEngineView::viewWillMoveToWindow(QWidget* newWindow)
{
    if (timer_) {
        if (newWindow) timer_->startTimer();
        else timer_->stopTimer();
    }
    // Leaving for no window: nothing will draw with the textures until the
    // view is shown again, which loads what it needs anew. The way into full
    // screen passes through no window for a moment and keeps them.
    if (!newWindow && windowOfView() && !movingToFullScreen_) removeAllTextures();
    OpenGLView::viewWillMoveToWindow(newWindow);
}

// --- Textures -----------------------------------------------------------------------

GLEngineTexture* GLEngineView::findTextureForFileName(const QString& name) const
{
    // Only compares names in the list, so no context has to be current.
    return textures_->findTextureForFileName(name);
}

GLEngineTexture* GLEngineView::textureForFileName(const QString& name, unsigned textureMode)
{
    // Another view's context may be current, and the upload goes to the current one. A name
    // already in the list comes back in the mode it was first loaded with, whatever textureMode
    // asks for.
    makeCurrentContext();
    return textures_->textureForFileName(name, textureMode);
}

GLEngineTexture* GLEngineView::textureForFileName(const QString& name)
{
    return textureForFileName(name, GLEngineTexture::TextureRectangle);
}

GLEngineTexture* GLEngineView::createTextureForImage(const QImage& image, unsigned textureMode)
{
    makeCurrentContext();
    // Every call appends a new texture, even for the same image. The list owns it, so the caller
    // keeps the pointer only to use it or to hand it to removeTexture().
    return textures_->createTextureForImage(image, textureMode);
}

void GLEngineView::removeTexture(GLEngineTexture* texture)
{
    makeCurrentContext();
    textures_->removeTexture(texture);
}

// Pointers handed out earlier dangle afterwards. This also happens when the view leaves its
// window, so callers should ask for textures again rather than keep them.
void GLEngineView::removeAllTextures()
{
    makeCurrentContext();
    textures_->removeAllTextures();
}

// --- Projection ---------------------------------------------------------------------

void GLEngineView::saveModelProjectionAndViewPortMatricesForProjection()
{
    // Call this while the scene's own matrices are loaded, that is during draw():
    // renderCARenderer() replaces both with its flat projection afterwards.
    GL::getDoublev(GL::MatrixMode::ModelView, savedModelMatrix_.data());
    GL::getDoublev(GL::MatrixMode::Projection, savedProjectionMatrix_.data());
    GL::getViewport(savedViewPort_.data());
}

std::array<float, 3> GLEngineView::screenCoordinatesForVertex(const std::array<float, 3>& vertex) const
{
    // Works on the saved copies, so it needs no current context. The result is in pixels from the
    // viewport's bottom left, with depth as z: under identity matrices and an 800 × 600 viewport
    // at the origin, (0, 0, 0) gives (400, 300, 0.5).
    double x = 0, y = 0, z = 0;
    GL::gluProject(vertex[0], vertex[1], vertex[2], savedModelMatrix_.data(), savedProjectionMatrix_.data(),
                   savedViewPort_.data(), &x, &y, &z);
    return {float(x), float(y), float(z)};
}

// --- Backing scale --------------------------------------------------------------------

float GLEngineView::hiDPIScaling() const
{
    const QRectF b = bounds();
    // An empty view has no width to divide by and falls back to the window's scale. Otherwise 400
    // points covering 800 pixels give 2.
    if (b.width() <= 0) return float(backingScaleFactor());
    return float(convertRectToBacking(b).width() / b.width());
}

QPointF GLEngineView::viewToHiDPIPosition(const QPointF& point) const
{
    const double s = hiDPIScaling();
    return QPointF(point.x() * s, point.y() * s);
}

QPointF GLEngineView::hiDPIToViewPosition(const QPointF& point) const
{
    const double s = hiDPIScaling();
    return QPointF(point.x() / s, point.y() / s);
}

// --- Drawing ----------------------------------------------------------------------------

void GLEngineView::prepareOpenGL()
{
    GL::enable(GL::Capability::LineSmooth);
}

void GLEngineView::reshape()
{
    // The viewport is state of the current context and counts pixels: a 400 × 300 view at scale 2
    // needs 800 × 600.
    makeCurrentContext();
    const QRectF pixels = convertRectToBacking(bounds());
    GL::viewport(0, 0, int(pixels.width()), int(pixels.height()));
    reshapeCARenderer();
}

void GLEngineView::frameDidChange(const Platform::Notification&)
{
    // The surface follows the frame by itself; the viewport and overlay follow here.
    reshape();
}

void GLEngineView::drawRect(const QRectF&)
{
    // A paint that arrives while draw() is still running is dropped, as it would clear the
    // half-drawn frame.
    if (drawLock_) return;
    drawLock_ = true;
    makeCurrentContext();
    logPixelFormatDifferenceOnce();
    GL::clearColor(0, 0, 0, 0);
    GL::clear(GL::ColorBufferBit | GL::DepthBufferBit);
    // The overlay comes second so that it lies on top. It leaves its own matrices, blending and
    // disabled lighting behind, so draw() must set up the state it needs on every frame.
    draw();
    renderCARenderer();
    // The surface swaps once the paint returns.
    drawLock_ = false;
}

void GLEngineView::logPixelFormatDifferenceOnce()
{
    // A depth size of 0 is taken as not known yet, and the check is tried again at the next draw.
    if (pixelFormatChecked_ || !hasContext() || depthBufferSize() == 0) return;
    pixelFormatChecked_ = true;
    // Once per process: every engine view asks for the same format.
    static bool logged = false;
    const Platform::OpenGLPixelFormat& asked = pixelFormat();
    // More depth than asked for is fine, but any other sample count is reported: 24 bits with 4
    // samples is logged, 32 bits with 4 is not.
    if (logged || (depthBufferSize() >= asked.depthSize() && samples() == asked.samples())) return;
    logged = true;
    Platform::logf(QStringLiteral("GLEngineView: asked for a %d-bit depth buffer and %d samples, the system gave %d and %d"),
         asked.depthSize(), asked.samples(), depthBufferSize(), samples());
}

void GLEngineView::keyDown(const Platform::Event& event)
{
    if (event.keyCode() == Platform::KeyCodeEscape) {
        // Escape is used up here even in a window, where the call returns at once; the base class
        // never sees that key.
        switchBackToWindowed();
        return;
    }
    OpenGLView::keyDown(event);
}

// --- The layer overlay ----------------------------------------------------------------

Platform::Layer* GLEngineView::caRendererRootLayer() const { return caRendererRootLayer_.get(); }

Platform::Layer* GLEngineView::rootLayer() const { return rootLayer_.get(); }

void GLEngineView::initCARendererIfNecessary()
{
    if (!useCALayerOverlay() || caRenderer_) return;
    rootLayer_ = Platform::Layer::layer();
    caRendererRootLayer_ = Platform::Layer::layer();
    caRendererRootLayer_->addSublayer(rootLayer_.get());
    caRenderer_ = std::make_unique<Platform::LayerRenderer>(caRendererRootLayer_.get());
    // Must follow the creation of the renderer and both layers, since without them the scale and
    // size would not be applied.
    viewDidChangeBackingProperties();
}

void GLEngineView::deallocCARenderer()
{
    // The renderer was built on a plain pointer to the root layer, so it goes before the layers
    // do. The caller makes the context current first.
    caRenderer_.reset();
    if (rootLayer_) rootLayer_->removeFromSuperlayer();
    rootLayer_ = Platform::Ref<Platform::Layer>();
    caRendererRootLayer_ = Platform::Ref<Platform::Layer>();
}

void GLEngineView::viewDidChangeBackingProperties()
{
    if (caRendererRootLayer_)
        CALayerContentsScaleAdditions::setAndPropagateContentsScaleToSublayers(caRendererRootLayer_.get(),
                                                                               backingScaleFactor());
    reshapeCARenderer();
}

void GLEngineView::reshapeCARenderer()
{
    if (!caRenderer_) return;
    const double f = backingScaleFactor();
    const QRectF b = bounds();
    Platform::Transaction::begin();
    // Layer changes animate by default; without this the overlay would slide to its new size
    // behind the view.
    Platform::Transaction::setDisableActions(true);
    // The renderer works in backing-store pixels; the root layer covers the
    // view in points and is scaled onto those pixels from its bottom left.
    caRenderer_->setBackingScale(1);
    caRenderer_->setBounds(QRectF(QPointF(0, 0), convertRectToBacking(b).size()));
    caRendererRootLayer_->setFrame(b);
    if (f > 0) {
        // Placed by bounds and position: a frame means little once scaled.
        caRendererRootLayer_->setAnchorPoint(QPointF(0, 0));
        // For a 400 × 300 view at scale 2 the bounds stay 400 × 300 and the transform doubles them
        // to the renderer's 800 × 600 pixels.
        caRendererRootLayer_->setBounds(QRectF(0, 0, b.width(), b.height()));
        caRendererRootLayer_->setPosition(QPointF(0, 0));
        QMatrix4x4 scale;
        scale.scale(float(f), float(f), 1);
        caRendererRootLayer_->setTransform(scale);
        // The scale above already maps points onto pixels: the root layer
        // covers the view in points, or layers placed from its bounds (the
        // edges' shadows) would lie beyond the view at a scale above 1.
        const QRectF rb = caRendererRootLayer_->bounds();
        rootLayer_->setFrame(QRectF(0, 0, rb.width(), rb.height()));
    }
    Platform::Transaction::commit();
}

void GLEngineView::renderCARenderer()
{
    if (!caRenderer_) return;
    const double s = hiDPIScaling();
    const QRectF f = frame();
    // Nothing is pushed or restored: draw() may have left any state, so all that the layers depend
    // on is set afresh.
    GL::matrixMode(GL::MatrixMode::Projection);
    GL::loadIdentity();
    GL::gluOrtho2D(0, f.width() * s, 0, f.height() * s);
    GL::matrixMode(GL::MatrixMode::ModelView);
    GL::loadIdentity();
    GL::disable(GL::Capability::Texture2D);
    GL::disable(GL::Capability::TextureRectangle);
    GL::enable(GL::Capability::Blend);
    GL::blendFunc(GL::BlendFactor::SrcAlpha, GL::BlendFactor::OneMinusSrcAlpha);
    GL::depthFunc(GL::DepthFunction::LessOrEqual);
    GL::disable(GL::Capability::Normalize);
    GL::disable(GL::Capability::CullFace);
    GL::disable(GL::Capability::Lighting);
    GL::color4f(1, 1, 1, 1);
    // Otherwise the scene's depth values could hide parts of the overlay.
    GL::clear(GL::DepthBufferBit);
    caRenderer_->beginFrameAtTime(Platform::RunLoop::main().now());
    caRenderer_->render();
    caRenderer_->endFrame();
}

// --- Full screen ------------------------------------------------------------------------

void GLEngineView::runRunLoopForSeconds(double seconds)
{
    // Under the virtual clock time moves only when a test moves it.
    if (Platform::RunLoop::main().usesVirtualClock()) {
        QCoreApplication::processEvents();
        return;
    }
    // Events are handled during the wait, so other methods of this view may run before it returns.
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

void GLEngineView::openAsFullScreen()
{
    if (isFullScreen()) return;
    if (!superview()) {
        // It comes back into its superview: without one it would have no place to return to.
        Platform::log(QStringLiteral("GLEngineView: a view without a superview does not go to full screen"));
        return;
    }
    // Noted before removeFromSuperview() below, after which the way back would be lost.
    previousSuperView_ = superview();
    Platform::DisplayFadeReservation reservation(fadeReservationSeconds);
    reservation.fade(fullScreenFadeSeconds, 0, 1, Qt::black, true);

    windowForFullScreen_ = std::make_unique<GLEngineFullScreenWindow>();
    movingToFullScreen_ = true;
    removeFromSuperview();
    movingToFullScreen_ = false;
    windowForFullScreen_->setContentView(this);
    frameDidChange(Platform::Notification());
    windowForFullScreen_->makeFirstResponder(this);
    windowForFullScreen_->makeKeyAndOrderFront();
    setNeedsDisplay(true);
    requestDisplay();

    // Lets the events queued by showing and redrawing be handled while the screen is still black,
    // before it fades in.
    runRunLoopForSeconds(0.1);
    reservation.fade(fullScreenFadeSeconds, 1, 0, Qt::black, true);
    reservation.release();
    makeCurrentContext();
    QVariantMap attributes;
    attributes.insert(Platform::AttributeName::Font, Platform::Fonts::boldSystemFontOfSize(24));
    attributes.insert(Platform::AttributeName::ForegroundColor, QColor(Qt::white));
    pressEscToReturnString_ = std::make_unique<GLEngineString>(
        Platform::localizedString(QStringLiteral("_GLEngineView_PressEscToQuitFullscreen")), attributes);
    // Keeps the seconds spent on the switch from reaching the scene as one large step.
    resetTiming();
}

void GLEngineView::switchBackToWindowed()
{
    if (!isFullScreen()) return;
    Platform::DisplayFadeReservation reservation(fadeReservationSeconds);
    reservation.fade(fullScreenFadeSeconds, 0, 1, Qt::black, true);

    // Empties the member before the window closes, so code reached from the calls below no longer
    // finds a full-screen window there.
    std::unique_ptr<GLEngineFullScreenWindow> window = std::move(windowForFullScreen_);
    View* superview = previousSuperView_.data();
    if (superview) {
        // On its return the view fills the whole superview, whatever frame it had before.
        setFrame(superview->bounds());
        window->closeWindow();
        superview->addSubview(this);
    } else {
        // The superview went meanwhile: the view leaves the window with it.
        setParent(nullptr);
        window->closeWindow();
        // Deferred because this method still uses the view's members below.
        deleteLater();
    }
    // By now the view has its old superview or no parent at all, so the window does not take it
    // along.
    window.reset();
    if (superview && hasContext()) readFrame();

    reservation.fade(fullScreenFadeSeconds, 1, 0, Qt::black, true);
    reservation.release();
    // The hint's texture can only be deleted with a context current.
    makeCurrentContext();
    pressEscToReturnString_.reset();
}

void GLEngineView::drawPressEscToCloseString()
{
    if (!pressEscToReturnString_) return;
    GL::enable(GL::Capability::Blend);
    GL::blendFunc(GL::BlendFactor::SrcAlpha, GL::BlendFactor::OneMinusSrcAlpha);
    GL::color4f(1, 1, 1, 1);
    // The point is in the units of the projection the caller has loaded; with y pointing down it
    // lies near the top left corner.
    pressEscToReturnString_->drawAtPoint(QPointF(10, 10));
}

#include "moc_GLEngineView.cpp"
