/*
 * Hosts the tree engine's drawing surface and stands between it and the windowing side. The render
 * loop's draw and time-step calls go straight to the engine, while mouse and wheel events are
 * first turned into backing-store positions, drag steps or zoom factors. In the other direction
 * the engine calls back to change the frame rate, reach the root layer or context, and report a
 * double-clicked object, which opens an edit pane. The engine pointer may be null, so each path
 * that uses it checks first. Four shadow layers are laid over the edges at construction and taken
 * off at destruction.
 */
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane_MainOpenGLView.h"

#include "Classes/FunctionPanes/BaseFunctionPaneController.h"
#include "Classes/FunctionPanes/ObjectSelectPaneSupport.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualTreeDiagramPane_MainViewController.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "OrvantaCore/Layers/EngineViewAdditions.h"
#include "OrvantaCore/VirtualTree/VirtualTreeController.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Images.h"

namespace VirtualTreeDiagramPane_MainOpenGLViewFile {

// One edge shadow: the image name, the layer's opacity and the mask that keeps the strip on its
// edge. Entries are matched by index with the frames built in the constructor, so both must keep
// the same order.
struct ShadowSpec {
    const char* image;
    double opacity;
    unsigned autoresizing;
};

// Left, right, top, bottom: the same edges as the globe's.
const ShadowSpec kTreeShadows[4] = {
    {"PartialLeftShadow20", 0.25, Platform::kCALayerMaxXMargin | Platform::kCALayerHeightSizable},
    {"PartialRightShadow20", 0.125, Platform::kCALayerMinXMargin | Platform::kCALayerHeightSizable},
    {"PartialTopShadow20", 0.1, Platform::kCALayerWidthSizable | Platform::kCALayerMaxYMargin},
    {"PartialBottomShadow20", 0.15, Platform::kCALayerWidthSizable | Platform::kCALayerMinYMargin},
};

} // namespace VirtualTreeDiagramPane_MainOpenGLViewFile

VirtualTreeDiagramPane_MainOpenGLView::VirtualTreeDiagramPane_MainOpenGLView(const QRectF& frame, QWidget* parent)
    : GLEngineView(frame, true, parent)
{
    using VirtualTreeDiagramPane_MainOpenGLViewFile::kTreeShadows;
    // Drawing waits for the display's refresh.
    setSwapInterval(1);
    // The frame and backing-scale handlers refresh these values only on a change, so they are
    // filled here once to be valid from the start.
    updateHiDPiBounds();
    Platform::Layer* root = rootLayer();
    const double w = root ? root->bounds().width() : 0;
    const double h = root ? root->bounds().height() : 0;
    // Strips of kShadowWidth along each edge, in the order of kTreeShadows. In an 800 by 600 root
    // the right strip starts at x = 800 - kShadowWidth and is 600 high.
    const QRectF frames[4] = {
        QRectF(0, 0, kShadowWidth, h),
        QRectF(w - kShadowWidth, 0, kShadowWidth, h),
        QRectF(0, 0, w, kShadowWidth),
        QRectF(0, h - kShadowWidth, w, kShadowWidth),
    };
    // Without a root layer the loop does not run and all four entries of shadowLayers_ stay null,
    // which the destructor allows for.
    for (int i = 0; i < 4 && root; ++i) {
        Platform::Ref<ImageLayer> shadow = ImageLayer::layer();
        shadow->setImage(Platform::Images::imageNamed(QString::fromLatin1(kTreeShadows[i].image)));
        shadow->setImageScaling(1);
        shadow->setShouldFlipImage(false);
        shadow->setFrame(frames[i]);
        shadow->setOpacity(kTreeShadows[i].opacity);
        // The frames are computed only here. On a resize it is the mask that stretches a strip
        // along its edge and leaves the margin on the opposite side flexible.
        shadow->setAutoresizingMask(kTreeShadows[i].autoresizing);
        root->addSublayer(shadow.get());
        shadowLayers_[i] = shadow;
    }
}

VirtualTreeDiagramPane_MainOpenGLView::~VirtualTreeDiagramPane_MainOpenGLView()
{
    // Rendering stops before anything is dismantled, so that no frame is drawn while the delegate
    // and the layers are being removed.
    stopRendering();
    // The engine outlives a main view closed in the pane's layout: it must
    // not report its motions to a view that is gone.
    if (virtualTreeController_ && virtualTreeController_->virtualTreeControllerViewDelegate() == this)
        virtualTreeController_->setVirtualTreeControllerViewDelegate(nullptr);
    for (auto& layer : shadowLayers_)
        if (layer) layer->removeFromSuperlayer();
}

void VirtualTreeDiagramPane_MainOpenGLView::setMainViewController(QObject* controller)
{
    // The cast gives null for a null or unrelated object; double clicks in the tree then open
    // nothing.
    mainViewController_ = qobject_cast<VirtualTreeDiagramPane_MainViewController*>(controller);
}

std::array<ImageLayer*, 4> VirtualTreeDiagramPane_MainOpenGLView::shadowLayers() const
{
    // The pointers are borrowed from shadowLayers_ and are good only while this view lives.
    // Entries are null when there was no root layer at construction.
    std::array<ImageLayer*, 4> layers{};
    for (int i = 0; i < 4; ++i) layers[i] = static_cast<ImageLayer*>(shadowLayers_[i].get());
    return layers;
}

// --- backing scale -------------------------------------------------------------

void VirtualTreeDiagramPane_MainOpenGLView::updateHiDPiBounds()
{
    hiDPiBounds_ = NSViewBackingStoreAdditions::convertRectToRealBackingStoreRect(this, bounds());
    hiDPiScale_ = hiDPIScaling();
}

void VirtualTreeDiagramPane_MainOpenGLView::frameDidChange(const Platform::Notification& notification)
{
    // The base class handles the new frame first; the backing-store bounds are then taken from the
    // result.
    GLEngineView::frameDidChange(notification);
    updateHiDPiBounds();
}

void VirtualTreeDiagramPane_MainOpenGLView::viewDidChangeBackingProperties()
{
    GLEngineView::viewDidChangeBackingProperties();
    updateHiDPiBounds();
}

QPointF VirtualTreeDiagramPane_MainOpenGLView::hiDPiLocation(const QPointF& point) const
{
    // The scale is asked for on each call, not read from hiDPiScale_. At a scale of 2 the point
    // (10, 15) becomes (20, 30).
    const double scale = hiDPIScaling();
    return QPointF(point.x() * scale, point.y() * scale);
}

QPointF VirtualTreeDiagramPane_MainOpenGLView::pointForEvent(const Platform::Event& event) const
{
    // The null view means window coordinates, so the event's position goes from window to view and
    // only then to backing-store pixels.
    return hiDPiLocation(convertPointFromView(event.locationInWindow(), nullptr));
}

// --- render loop -----------------------------------------------------------------

void VirtualTreeDiagramPane_MainOpenGLView::draw()
{
    // The engine's GL calls act on whichever context is current, so this view's must be made
    // current before it draws.
    makeCurrentContext();
    if (virtualTreeController_) virtualTreeController_->draw();
}

void VirtualTreeDiagramPane_MainOpenGLView::handle(float seconds)
{
    if (virtualTreeController_) virtualTreeController_->handleWithTimeDelta(seconds);
}

// --- input -----------------------------------------------------------------------

void VirtualTreeDiagramPane_MainOpenGLView::keyDown(const Platform::Event& event)
{
    // The tree has no keys of its own; Esc must not leave for full screen
    // handling either, and nothing is passed on.
    Q_UNUSED(event);
}

void VirtualTreeDiagramPane_MainOpenGLView::mouseDown(const Platform::Event& event)
{
    // Sets the origin for the first drag step; without it that step would be measured from where
    // the previous drag ended.
    lastDragLocation_ = event.locationInWindow();
    if (virtualTreeController_) virtualTreeController_->downAt(pointForEvent(event));
}

void VirtualTreeDiagramPane_MainOpenGLView::mouseDragged(const Platform::Event& event)
{
    // The drag's step in points as the desktop's mouse deltas give it: x to
    // the right, y downwards.
    const QPointF location = event.locationInWindow();
    // Window y grows upwards, hence the sign change: a move from (100, 200) to (104, 190) gives
    // (4, 10). This step stays in points, while the position sent with it is in backing-store
    // pixels.
    const QPointF delta(location.x() - lastDragLocation_.x(), -(location.y() - lastDragLocation_.y()));
    // Stored before the engine check, so an engine set in mid-drag gets just the latest step and
    // no jump.
    lastDragLocation_ = location;
    if (!virtualTreeController_) return;
    if (event.modifierFlags() & Platform::EventModifierShift)
        virtualTreeController_->alternateMovedTo(pointForEvent(event), delta);
    else
        virtualTreeController_->movedTo(pointForEvent(event), delta);
}

void VirtualTreeDiagramPane_MainOpenGLView::mouseUp(const Platform::Event& event)
{
    if (!virtualTreeController_) return;
    // A double click reaches the engine as upAt for the first release and doubleClickUpAt for the
    // second. A third quick click has a count of 3 and is a plain upAt again.
    if (event.clickCount() == 2)
        virtualTreeController_->doubleClickUpAt(pointForEvent(event));
    else
        virtualTreeController_->upAt(pointForEvent(event));
}

double VirtualTreeDiagramPane_MainOpenGLView::scaleFactorForScrollingDelta(double deltaY, bool precise)
{
    // Single-precision factors, as the engine has always been handed them:
    // 1.1 or 1.03 up, their reciprocals (0.90909094, 0.97087377) down.
    const double step = precise ? kPreciseStepFactor : kWheelStepFactor;
    // Only the sign of the delta counts, so deltas of -1 and -40 zoom out equally. Using the
    // reciprocal lets one step up and one step down cancel out, apart from rounding.
    if (deltaY < 0) return double(static_cast<float>(1.0 / step));
    if (deltaY > 0) return double(static_cast<float>(step));
    // Zero stands for no movement and is not a usable factor; scrollWheel checks for it and leaves
    // the scale alone.
    return 0;
}

void VirtualTreeDiagramPane_MainOpenGLView::scrollWheel(const Platform::Event& event)
{
    if (!virtualTreeController_) return;
    const double deltaY = event.scrollingDeltaY();
    if (event.modifierFlags() & Platform::EventModifierShift) {
        // With Shift held the engine gets the raw delta, zero included, not a factor.
        virtualTreeController_->alternateScaleBy(deltaY);
        return;
    }
    const double factor = scaleFactorForScrollingDelta(deltaY, event.hasPreciseScrollingDeltas());
    if (factor != 0) virtualTreeController_->scaleBy(factor);
}

// --- the engine's view protocol ----------------------------------------------------

void VirtualTreeDiagramPane_MainOpenGLView::didStartAnimation() { setForegroundFramesPerSecond(50); }

// Returns to the lower rate that is enough for a still tree; didStartAnimation raises it to 50
// while something moves.
void VirtualTreeDiagramPane_MainOpenGLView::didStopAnimation() { setForegroundFramesPerSecond(30); }

Platform::Layer* VirtualTreeDiagramPane_MainOpenGLView::rootLayerFromView() const { return rootLayer(); }

void VirtualTreeDiagramPane_MainOpenGLView::makeOpenGLContextCurrent() { makeCurrentContext(); }

QWidget* VirtualTreeDiagramPane_MainOpenGLView::getWindow() const { return QWidget::window(); }

void VirtualTreeDiagramPane_MainOpenGLView::didDoubleClickTreeObject(VirtualTreeObject* object)
{
    // The pane is reached through the main view controller, and the edit pane is appended to it.
    // With no controller or no pane the double click is ignored.
    BaseFunctionPaneController* pane = mainViewController_ ? mainViewController_->functionPane() : nullptr;
    if (!pane || !object) return;
    // The object's runtime type decides which record to open. An object of another kind, or one
    // that represents no person or family, opens nothing.
    if (auto* person = dynamic_cast<VirtualTreePersonObject*>(object)) {
        if (const PersonRef represented = person->representedPerson())
            ObjectSelectPaneSupport::appendEditPaneForObject(pane, represented.get());
    } else if (auto* family = dynamic_cast<VirtualTreeFamilyObject*>(object)) {
        if (const FamilyRef represented = family->representedFamily())
            ObjectSelectPaneSupport::appendEditPaneForObject(pane, represented.get());
    }
}
