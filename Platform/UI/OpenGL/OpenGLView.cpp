/*
 * Turns an attribute list into a Qt surface format and hosts a QOpenGLWidget inside a view. The
 * widget's initializeGL, resizeGL and paintGL forward to the view's prepareOpenGL, reshape and
 * drawRect, and both classes share the state in OpenGLView::Private. The prepared flag gates
 * drawing, and a failure text makes paintEvent show a message in place of the surface. If the
 * platform cannot make a context, the constructor creates no surface, so the view's methods test
 * the pointer before they use it.
 */
#include "Platform/UI/OpenGL/OpenGLView.h"

#include "Platform/Base/Log.h"
#include "Platform/UI/OpenGL/GLContext.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <QSurfaceFormat>

namespace Platform {

// --- OpenGLPixelFormat ----------------------------------------------------------

OpenGLPixelFormat::OpenGLPixelFormat()
    : OpenGLPixelFormat(defaultAttributes())
{
}

QList<int> OpenGLPixelFormat::defaultAttributes()
{
    // SampleBuffers has to accompany Samples, as the constructor drops the sample count without
    // it.
    return {Window, Accelerated, DoubleBuffer, DepthSize, 32, ColorSize, 24, AlphaSize, 8,
            SampleBuffers, 1, Samples, 4, End};
}

OpenGLPixelFormat::OpenGLPixelFormat(const QList<int>& attributes)
{
    int sampleBuffers = 0;
    int samples = 0;
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const int code = attributes[i];
        if (code == End) break;
        // Stepping i over the value keeps it from being read as a code: in {AccumSize, 0,
        // DoubleBuffer} the 0 would otherwise end the list. A code at the very end of the list
        // gets the value 0.
        const auto value = [&] { return i + 1 < attributes.size() ? attributes[++i] : 0; };
        switch (code) {
        case DoubleBuffer: doubleBuffer_ = true; break;
        case ColorSize: colorSize_ = value(); break;
        case AlphaSize: alphaSize_ = value(); break;
        case DepthSize: depthSize_ = value(); break;
        case StencilSize: stencilSize_ = value(); break;
        case SampleBuffers: sampleBuffers = value(); break;
        case Samples: samples = value(); break;
        // Ignored, but their values still have to be consumed.
        case AuxBuffers:
        case AccumSize:
        case OpenGLProfile: value(); break;
        case AllRenderers:
        case Stereo:
        case Multisample:
        case NoRecovery:
        case Accelerated:
        case Window: break;
        // Whether an unknown code takes a value cannot be told, so the next number is read as a
        // code of its own.
        default:
            if (!firstUnknown_) firstUnknown_ = code;
            break;
        }
    }
    // Decided after the loop, so the two attributes may come in either order. {Samples, 4} alone
    // gives 0.
    samples_ = sampleBuffers > 0 ? samples : 0;
}

QSurfaceFormat OpenGLPixelFormat::surfaceFormat() const
{
    QSurfaceFormat format;
    if (QOpenGLContext::openGLModuleType() == QOpenGLContext::LibGLES) {
        format.setRenderableType(QSurfaceFormat::OpenGLES);
        format.setVersion(3, 0);
    } else {
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setVersion(3, 3);
        format.setProfile(QSurfaceFormat::CoreProfile);
    }
    format.setSwapBehavior(doubleBuffer_ ? QSurfaceFormat::DoubleBuffer : QSurfaceFormat::SingleBuffer);
    // colorSize_ covers all three channels: 24 or more gives 8 bits each, 16 gives 16 / 3 = 5, and
    // very small sizes are raised to 1.
    const int channel = colorSize_ >= 24 ? 8 : std::max(colorSize_ / 3, 1);
    format.setRedBufferSize(channel);
    format.setGreenBufferSize(channel);
    format.setBlueBufferSize(channel);
    format.setAlphaBufferSize(alphaSize_);
    // Qt's GLX and EGL choosers take the closest configuration and drop to the
    // deepest buffer offered when none is 32 bits deep (llvmpipe offers 24).
    format.setDepthBufferSize(depthSize_);
    format.setStencilBufferSize(stencilSize_);
    format.setSamples(samples_);
    return format;
}

// --- The surface ------------------------------------------------------------------

class OpenGLSurface : public QOpenGLWidget {
public:
    explicit OpenGLSurface(OpenGLView* view)
        : QOpenGLWidget(view)
        , view_(view)
    {
        // The surface covers the whole view, so without these two settings it would take the mouse
        // events and the focus meant for the view's own handlers.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void initializeGL() override;
    void resizeGL(int, int) override;
    void paintGL() override;

private:
    OpenGLView* view_;
};

struct OpenGLView::Private {
    OpenGLPixelFormat format;
    OpenGLSurface* surface = nullptr;
    GL::Context gl;
    // True after initializeGL succeeded for the current context; resizeGL and paintGL do nothing
    // before that.
    bool prepared = false;
    // Empty while nothing has gone wrong, which includes the time before the first showing.
    QString failure;
    bool loggedFailure = false;
    int swapInterval = 1;
    qint64 frames = 0;
    // The drawable size last announced through reshape, kept so that the same size is not
    // announced twice.
    QSize reshapedSize;
    int depth = 0;
    int samples = 0;
    // Whether depth and samples were read from the surface's framebuffer; initializeGL clears it
    // so that the next paint asks again.
    bool buffersKnown = false;
    bool es = false;
    QString renderer;
};

namespace {

// Whether the platform can make a context of format at all. Asked once per
// process: the offscreen platform cannot host an OpenGL surface, and asking
// it to crashes under an X server.
bool platformOffersOpenGL(const QSurfaceFormat& format, QString* reason)
{
    // -1 means not asked yet, 0 no and 1 yes. The answer for the first format asked about then
    // stands for later ones too.
    static int known = -1;
    static QString knownReason;
    if (known < 0) {
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
            knownReason = QStringLiteral("the %1 platform has no OpenGL").arg(platform);
            known = 0;
        } else {
            QOpenGLContext probe;
            probe.setFormat(format);
            // The probe shares with the global context, so a failure to share shows up here as
            // well, before any surface exists.
            probe.setShareContext(QOpenGLContext::globalShareContext());
            if (!probe.create()) {
                knownReason = QStringLiteral("no OpenGL %1.%2 context could be made on the %3 platform")
                                  .arg(format.majorVersion()).arg(format.minorVersion()).arg(platform);
                known = 0;
            } else {
                known = 1;
            }
        }
    }
    if (!known && reason) *reason = knownReason;
    return known == 1;
}

} // namespace

void OpenGLSurface::initializeGL()
{
    OpenGLView::Private& d = *view_->d_;
    QOpenGLContext* qtContext = context();
    QString reason;
    if (!d.gl.prepare(qtContext, &reason)) {
        d.failure = reason;
        d.prepared = false;
        // Hidden so that the view below can be seen; the update then lets paintEvent draw its
        // message there.
        hide();
        view_->update();
        return;
    }
    d.prepared = true;
    d.failure.clear();
    d.buffersKnown = false;
    d.es = qtContext->isOpenGLES();
    d.renderer = QString::fromLatin1(reinterpret_cast<const char*>(qtContext->functions()->glGetString(GL_RENDERER)));
    const QSize drawable = view_->drawableSize();
    // A width and height of 0 mean that no viewport was set yet. One set earlier is kept when a
    // further context is prepared.
    if (d.gl.state.viewport[2] == 0 && d.gl.state.viewport[3] == 0)
        d.gl.state.viewport = {0, 0, drawable.width(), drawable.height()};
    view_->prepareOpenGL();
    // Noted before reshape is called, so that the resizeGL which Qt sends after initializeGL finds
    // the size unchanged and does not call reshape again.
    d.reshapedSize = drawable;
    view_->reshape();
}

void OpenGLSurface::resizeGL(int, int)
{
    OpenGLView::Private& d = *view_->d_;
    if (!d.prepared) return;
    // Qt's arguments are ignored; the size in pixels is worked out from the view's bounds, as in
    // initializeGL, so that the two can be compared.
    const QSize drawable = view_->drawableSize();
    if (drawable == d.reshapedSize) return;
    d.reshapedSize = drawable;
    view_->reshape();
}

void OpenGLSurface::paintGL()
{
    OpenGLView::Private& d = *view_->d_;
    if (!d.prepared) return;
    d.gl.beginFrame();
    if (!d.buffersKnown) {
        // The widget draws into a framebuffer of its own, bound only now.
        QOpenGLExtraFunctions* f = context()->extraFunctions();
        GLint samples = 0;
        f->glGetIntegerv(GL_SAMPLES, &samples);
        GLint depth = 0;
        f->glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT,
                                                 GL_FRAMEBUFFER_ATTACHMENT_DEPTH_SIZE, &depth);
        d.samples = samples;
        d.depth = depth;
        d.buffersKnown = true;
    }
    // Counted before drawing, so frameCount is already 1 while drawRect runs for the first time.
    ++d.frames;
    view_->drawRect(view_->bounds());
}

// --- OpenGLView -----------------------------------------------------------------

OpenGLView::OpenGLView(const QRectF& frame, const OpenGLPixelFormat& format, QWidget* parent)
    : View(frame, parent)
    , d_(std::make_unique<Private>())
{
    d_->format = format;
    QSurfaceFormat surfaceFormat = format.surfaceFormat();
    surfaceFormat.setSwapInterval(d_->swapInterval);
    QString reason;
    if (!platformOffersOpenGL(surfaceFormat, &reason)) {
        d_->failure = reason;
        return;
    }
    d_->surface = new OpenGLSurface(this);
    // The format has to be set before the widget makes its context at the first showing, as it has
    // no effect on one already made.
    d_->surface->setFormat(surfaceFormat);
    d_->surface->setGeometry(rect());
}

OpenGLView::~OpenGLView()
{
    // The surface goes first, with its context current for the view's objects.
    if (d_->surface && d_->prepared) d_->surface->makeCurrent();
    // Deleted here rather than as a child widget, because children go only after d_ is destroyed
    // and the surface's callbacks read view_->d_.
    delete d_->surface;
    d_->surface = nullptr;
}

const OpenGLPixelFormat& OpenGLView::pixelFormat() const { return d_->format; }

bool OpenGLView::hasContext() const { return d_->surface && d_->prepared; }

QString OpenGLView::contextFailureReason() const { return d_->failure; }

bool OpenGLView::makeCurrentContext()
{
    if (!hasContext()) return false;
    d_->surface->makeCurrent();
    return true;
}

void OpenGLView::clearCurrentContext()
{
    if (d_->surface) d_->surface->doneCurrent();
}

bool OpenGLView::isOpenGLES() const { return d_->es; }
int OpenGLView::depthBufferSize() const { return d_->depth; }
int OpenGLView::samples() const { return d_->samples; }
QString OpenGLView::rendererString() const { return hasContext() ? d_->renderer : QString(); }

void OpenGLView::setSwapInterval(int interval)
{
    // Remembered in any case, so swapInterval answers the value last set even when the surface can
    // no longer take it.
    d_->swapInterval = interval;
    // Qt fixes the format once the surface made its context.
    if (!d_->surface || d_->surface->isValid()) return;
    QSurfaceFormat format = d_->surface->format();
    format.setSwapInterval(interval);
    d_->surface->setFormat(format);
}

int OpenGLView::swapInterval() const { return d_->swapInterval; }

qreal OpenGLView::backingScale() const { return devicePixelRatioF(); }

QSize OpenGLView::drawableSize() const
{
    const qreal scale = backingScale();
    // Each side is rounded by itself: 333 points at a scale of 1.5 are 499.5 and become 500
    // pixels.
    return QSize(qRound(bounds().width() * scale), qRound(bounds().height() * scale));
}

void OpenGLView::requestDisplay()
{
    if (d_->surface) d_->surface->update();
    else update();
}

QImage OpenGLView::readFrame()
{
    if (!d_->surface) return QImage();
    // Grabbing initialises the widget when needed and then paints, so prepared can be judged only
    // after this call.
    QImage frame = d_->surface->grabFramebuffer();
    if (!d_->prepared) return QImage();
    frame.setDevicePixelRatio(1.0);
    return frame;
}

qint64 OpenGLView::frameCount() const { return d_->frames; }

void OpenGLView::drawRect(const QRectF&) {}

void OpenGLView::paintEvent(QPaintEvent*)
{
    if (d_->surface && d_->failure.isEmpty()) {
        // The surface covers the view; a view marked as needing display
        // (setNeedsDisplay) passes that on to it, once.
        if (needsDisplay()) {
            // Cleared before the surface is asked to paint, so that one request leads to one
            // update and not to a new one at each paint event.
            setNeedsDisplay(false);
            d_->surface->update();
        }
        return;
    }
    if (d_->failure.isEmpty()) return; // not shown yet
    // The view may be painted many times without a context; the flag keeps the log to one line per
    // view.
    if (!d_->loggedFailure) {
        d_->loggedFailure = true;
        log(QStringLiteral("OpenGLView: no OpenGL context (%1)").arg(d_->failure));
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    painter.setPen(Qt::lightGray);
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, QStringLiteral("OpenGL is not available"));
}

void OpenGLView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    // The surface sits in no layout, so its geometry has to be carried along by hand.
    if (d_->surface) d_->surface->setGeometry(rect());
}

} // namespace Platform
