#pragma once

#include "Platform/UI/View.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <memory>

class QSurfaceFormat;

namespace Platform {

// A pixel format made from AppKit's attribute list: attribute codes, those
// that take a value followed by it, ended by 0 or the list's end. What the
// view honours: double buffer (5), colour size (8), alpha size (11), depth
// size (12; 32 asks for the deepest buffer the system offers when it has no
// 32-bit one), sample buffers (55) and samples (56). Window (80), accelerated
// (73) and the other flags are accepted and ignored: the software renderer
// every test machine has is what there is.
class OpenGLPixelFormat {
public:
    // AppKit's attribute codes.
    enum Attribute : int {
        End = 0,
        AllRenderers = 1,
        DoubleBuffer = 5,
        Stereo = 6,
        AuxBuffers = 7,
        ColorSize = 8,
        AlphaSize = 11,
        DepthSize = 12,
        StencilSize = 13,
        AccumSize = 14,
        SampleBuffers = 55,
        Samples = 56,
        Multisample = 59,
        NoRecovery = 72,
        Accelerated = 73,
        Window = 80,
        OpenGLProfile = 99,
    };

    OpenGLPixelFormat(); // double buffer, depth 32, colour 24, alpha 8, 4 samples
    explicit OpenGLPixelFormat(const QList<int>& attributes);
    // The list the engine views use: window, accelerated, double buffer,
    // depth 32, colour 24, alpha 8, one sample buffer of 4 samples.
    static QList<int> defaultAttributes();

    bool doubleBuffer() const { return doubleBuffer_; }
    int colorSize() const { return colorSize_; }
    int alphaSize() const { return alphaSize_; }
    int depthSize() const { return depthSize_; }
    int stencilSize() const { return stencilSize_; }
    int samples() const { return samples_; } // 0 without sample buffers
    // An attribute the list does not know of is skipped with its value
    // unknown; the list is still used, but this names the first such code.
    int firstUnknownAttribute() const { return firstUnknown_; }

    // The Qt surface format asked for (OpenGL 3.3 core; the view falls back
    // to ES 3.0 where the system has only ES).
    QSurfaceFormat surfaceFormat() const;

private:
    bool doubleBuffer_ = false;
    int colorSize_ = 24;
    int alphaSize_ = 0;
    int depthSize_ = 0;
    int stencilSize_ = 0;
    int samples_ = 0;
    int firstUnknown_ = 0;
};

// A view whose content is drawn with OpenGL: a surface (QOpenGLWidget)
// fills it and follows its size; the view keeps AppKit's geometry (not
// flipped) and its own event handlers (the surface lets every pointer event
// through to it).
//
// The context is OpenGL 3.3 core (ES 3.0 where the system offers only ES);
// the fixed-function subset of Platform/UI/OpenGL/GL.h draws on it. Qt
// makes a new context when the view moves into another window: textures and
// buffers live in the global share group and survive that, vertex arrays and
// framebuffers are made again before prepareOpenGL is called again.
//
// Hooks, each with the view's context current: prepareOpenGL once per
// context, reshape when the drawable's size changed (and after prepare),
// drawRect on every paint. Without a context (no display, no OpenGL) the view
// draws a short message instead and logs the reason once.
class OpenGLView : public View {
    Q_OBJECT
public:
    explicit OpenGLView(const QRectF& frame = QRectF(), const OpenGLPixelFormat& format = OpenGLPixelFormat(),
                        QWidget* parent = nullptr);
    ~OpenGLView() override;

    const OpenGLPixelFormat& pixelFormat() const;

    // --- Context ------------------------------------------------------------
    // Whether the view has a working context (after it was first shown).
    bool hasContext() const;
    // Why it has none ("" while it has one or was not shown yet).
    QString contextFailureReason() const;
    // Makes the view's context current for the calls of GL.h; false without one.
    bool makeCurrentContext();
    void clearCurrentContext();
    bool isOpenGLES() const;
    // The context's actual buffers once made (0 before).
    int depthBufferSize() const;
    int samples() const;
    // "llvmpipe (…)" and the like, "" without a context.
    QString rendererString() const;
    // 1: wait for the display's refresh before a swap; 0: do not. Applies to
    // the next context made (Qt's swap interval is fixed per surface).
    void setSwapInterval(int interval);
    int swapInterval() const;

    // --- Size -----------------------------------------------------------------
    // The drawable's size in pixels: the bounds times the backing scale.
    QSize drawableSize() const;
    qreal backingScale() const;

    // --- Display --------------------------------------------------------------
    // Paints once on the next display pass (requests made before it merge);
    // setNeedsDisplay(true) does the same.
    void requestDisplay();
    // Paints now (with the context current) and answers the frame read back,
    // row 0 at the top, device pixel ratio 1; a null image without a context.
    QImage readFrame();
    // Frames painted so far.
    qint64 frameCount() const;

protected:
    // The hooks (see above). drawRect gets the bounds; the default draws nothing.
    virtual void prepareOpenGL() {}
    virtual void reshape() {}
    void drawRect(const QRectF& dirtyRect) override;

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class OpenGLSurface;
    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace Platform
