#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/GLEngineView.h"
#include "OrvantaCore/VirtualTree/VirtualTreeControllerDelegateProtocol.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <array>

class ImageLayer;
class VirtualTreeController;
class VirtualTreeDiagramPane_MainViewController;

// The OpenGL view of the three-dimensional tree. The engine draws into it and
// gets its ticks from the view's render loop; the view hands the engine the
// mouse and the wheel in backing-store pixels (y up) and answers the engine's
// view protocol. Keys do nothing here (Esc included), and are not passed on.
//
// Its creation sets the swap interval to 1 and lays four edge shadows over
// the scene in the overlay's root layer.
class VirtualTreeDiagramPane_MainOpenGLView : public GLEngineView, public VirtualTreeControllerViewDelegateProtocol {
    Q_OBJECT
public:
    static constexpr double kShadowWidth = 8;
    // The wheel's zoom steps: a notch of the wheel, a step of precise scrolling.
    static constexpr double kWheelStepFactor = 1.1;
    static constexpr double kPreciseStepFactor = 1.03;

    explicit VirtualTreeDiagramPane_MainOpenGLView(const QRectF& frame = QRectF(), QWidget* parent = nullptr);
    ~VirtualTreeDiagramPane_MainOpenGLView() override;

    VirtualTreeDiagramPane_MainViewController* mainViewController() const { return mainViewController_.data(); }
    Q_INVOKABLE void setMainViewController(QObject* controller);
    // Not owned: the pane owns the engine and clears this before it goes.
    VirtualTreeController* virtualTreeController() const { return virtualTreeController_; }
    void setVirtualTreeController(VirtualTreeController* controller) { virtualTreeController_ = controller; }

    float hiDPiScale() const { return hiDPiScale_; }
    // Left, right, top, bottom.
    std::array<ImageLayer*, 4> shadowLayers() const;

    // The zoom factor a wheel event asks for: 0 for none (no vertical delta).
    static double scaleFactorForScrollingDelta(double deltaY, bool precise);

    // --- GLEngineView
    void frameDidChange(const Platform::Notification& notification) override;
    void viewDidChangeBackingProperties() override;
    void draw() override;
    void handle(float seconds) override;
    void keyDown(const Platform::Event& event) override;
    void mouseDown(const Platform::Event& event) override;
    void mouseDragged(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    void scrollWheel(const Platform::Event& event) override;

    // --- VirtualTreeControllerViewDelegateProtocol
    void didStartAnimation() override;
    void didStopAnimation() override;
    QRectF hiDPiBounds() const override { return hiDPiBounds_; }
    QPointF hiDPiLocation(const QPointF& point) const override;
    Platform::Layer* rootLayerFromView() const override;
    void makeOpenGLContextCurrent() override;
    QWidget* getWindow() const override;
    void didDoubleClickTreeObject(VirtualTreeObject* object) override;

private:
    void updateHiDPiBounds();
    // The event's location in the view, in backing-store pixels.
    QPointF pointForEvent(const Platform::Event& event) const;

    QPointer<VirtualTreeDiagramPane_MainViewController> mainViewController_;
    VirtualTreeController* virtualTreeController_ = nullptr;
    QRectF hiDPiBounds_;
    float hiDPiScale_ = 1;
    QPointF lastDragLocation_;
    std::array<Platform::Ref<Platform::Layer>, 4> shadowLayers_;
};
