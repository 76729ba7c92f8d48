#pragma once

#include "Platform/Base/Ref.h"
#include "Platform/UI/OpenGL/OpenGLView.h"

#include <QList>
#include <QPointer>
#include <QPointF>

#include <array>
#include <memory>

class NonRetainingTimer;
class GLEngineFullScreenWindow;
class GLEngineString;
class GLEngineTexture;
class GLEngineTextureList;
class QImage;

namespace Platform {
class Layer;
class LayerRenderer;
struct Notification;
} // namespace Platform

// The OpenGL view the three-dimensional views build on. It runs a render
// loop: a timer ticks at the current frame rate, each tick advances the
// scene by the seconds since the last one (handle) and asks for one paint;
// the paint clears, draws the scene (draw), draws the layer overlay over it
// and swaps. It follows the backing scale (the scene works in backing-store
// pixels) and can take the whole main screen in a window of its own, from
// which Esc returns.
//
// Subclasses override handle and draw, and answer useCALayerOverlay to put
// layers over the scene under rootLayer().
class GLEngineView : public Platform::OpenGLView {
    Q_OBJECT
public:
    // Frame rates the view sets by itself.
    static constexpr qint64 InitialForegroundFramesPerSecond = 50;
    static constexpr qint64 InactiveFramesPerSecond = 8;

    // The pixel format's attribute list, in AppKit's codes: window,
    // accelerated, double buffer, depth 32, colour 24, alpha 8, one sample
    // buffer of 4 samples.
    static QList<int> pixelFormatAttributes();

    // initWithFrame: the view, its timer started. Subclasses that use the
    // overlay pass useOverlay (a constructor cannot ask their override).
    explicit GLEngineView(const QRectF& frame = QRectF(), bool useOverlay = false, QWidget* parent = nullptr);
    ~GLEngineView() override;

    // --- Timing ---------------------------------------------------------------
    // Seconds since the start or the last resetTiming, negated (as a date's
    // interval from now), on the run loop's clock.
    double totalTimeElapsed() const;
    double timeSinceStart() const { return totalTimeElapsed(); }
    void resetTiming();
    // One tick of the render loop (the timer calls it).
    Q_INVOKABLE void timerFired();
    void stopRendering();
    NonRetainingTimer* timer() const { return timer_.get(); }

    // --- Frame rates ----------------------------------------------------------
    qint64 foregroundFramesPerSecond() const { return foregroundFramesPerSecond_; }
    // A new value reaches the timer at once (also while the application is
    // inactive); the same value again sends nothing.
    void setForegroundFramesPerSecond(qint64 framesPerSecond);
    void applicationWillResign(const Platform::Notification& notification);
    void applicationWillActivate(const Platform::Notification& notification);

    // --- Textures ---------------------------------------------------------------
    // The view's texture list, each call with the view's context current (the
    // uploads need it): an image name is loaded once and found again; the list
    // owns the textures. textureForFileName without a target asks for a
    // rectangle texture.
    GLEngineTexture* findTextureForFileName(const QString& name) const;
    GLEngineTexture* textureForFileName(const QString& name, unsigned textureMode);
    GLEngineTexture* textureForFileName(const QString& name);
    GLEngineTexture* createTextureForImage(const QImage& image, unsigned textureMode);
    void removeTexture(GLEngineTexture* texture);
    void removeAllTextures();
    const GLEngineTextureList& textures() const { return *textures_; }

    // --- Projection -------------------------------------------------------------
    void saveModelProjectionAndViewPortMatricesForProjection();
    // The point projected with the saved matrices: window x, window y, depth.
    std::array<float, 3> screenCoordinatesForVertex(const std::array<float, 3>& vertex) const;
    const std::array<double, 16>& savedModelMatrix() const { return savedModelMatrix_; }
    const std::array<double, 16>& savedProjectionMatrix() const { return savedProjectionMatrix_; }
    const std::array<int, 4>& savedViewPort() const { return savedViewPort_; }

    // --- Backing scale ----------------------------------------------------------
    // Backing-store pixels per point of the bounds (2 on a double-density screen).
    float hiDPIScaling() const;
    QPointF viewToHiDPIPosition(const QPointF& point) const;
    QPointF hiDPIToViewPosition(const QPointF& point) const;

    // --- Full screen ------------------------------------------------------------
    void openAsFullScreen();
    void switchBackToWindowed();
    bool isFullScreen() const { return windowForFullScreen_ != nullptr; }
    GLEngineFullScreenWindow* windowForFullScreen() const { return windowForFullScreen_.get(); }
    Platform::View* previousSuperView() const { return previousSuperView_.data(); }
    // The hint telling the user to press Esc: made on entering full screen,
    // gone on leaving it.
    GLEngineString* pressEscToReturnString() const { return pressEscToReturnString_.get(); }
    // Draws the hint in white at (10, 10) of the current projection, blended
    // over the scene; a subclass may call it from draw while in full screen.
    void drawPressEscToCloseString();

    // --- The layer overlay ------------------------------------------------------
    void initCARendererIfNecessary();
    void deallocCARenderer();
    void reshapeCARenderer();
    void renderCARenderer();
    Platform::LayerRenderer* caRenderer() const { return caRenderer_.get(); }
    Platform::Layer* caRendererRootLayer() const;
    Platform::Layer* rootLayer() const;

    // --- Hooks ------------------------------------------------------------------
    // Advances the scene by seconds; nothing in the base.
    virtual void handle(float seconds) { Q_UNUSED(seconds); }
    // Draws the scene into the current context; nothing in the base.
    virtual void draw() {}
    // Whether ticks go on while the view or an ancestor is hidden.
    virtual bool shouldCallHandleWhenNotVisible() const { return true; }
    bool useCALayerOverlay() const { return useOverlay_; }
    // After the frame changed: reshape; subclasses call it first.
    virtual void frameDidChange(const Platform::Notification& notification);

    void reshape() override;
    void drawRect(const QRectF& dirtyRect) override;
    void viewDidChangeBackingProperties() override;
    void viewWillMoveToSuperview(Platform::View* newSuperview) override;
    void viewWillMoveToWindow(QWidget* newWindow) override;
    bool canBecomeKeyView() const override { return true; }
    void keyDown(const Platform::Event& event) override;

protected:
    // With the view's context current, once per context (also after the view
    // moved to a window that made a new one): the OpenGL objects and state the
    // view keeps. Subclasses call the base first.
    void prepareOpenGL() override;

private:
    void logPixelFormatDifferenceOnce();
    static void runRunLoopForSeconds(double seconds);

    std::unique_ptr<GLEngineTextureList> textures_;
    std::unique_ptr<NonRetainingTimer> timer_;
    double lastTimeSinceReferenceDate_ = 0;
    double startDate_ = 0;
    qint64 foregroundFramesPerSecond_ = InitialForegroundFramesPerSecond;
    std::array<double, 16> savedModelMatrix_{};
    std::array<double, 16> savedProjectionMatrix_{};
    std::array<int, 4> savedViewPort_{};
    // Re-entry guards: a tick or a frame begun while one runs is skipped.
    bool handleLock_ = false;
    bool drawLock_ = false;
    std::unique_ptr<GLEngineFullScreenWindow> windowForFullScreen_;
    QPointer<Platform::View> previousSuperView_;
    std::unique_ptr<GLEngineString> pressEscToReturnString_;
    bool useOverlay_ = false;
    // Set while the view leaves its window for the full-screen one.
    bool movingToFullScreen_ = false;
    std::unique_ptr<Platform::LayerRenderer> caRenderer_;
    Platform::Ref<Platform::Layer> caRendererRootLayer_;
    Platform::Ref<Platform::Layer> rootLayer_;
    bool pixelFormatChecked_ = false;
};
