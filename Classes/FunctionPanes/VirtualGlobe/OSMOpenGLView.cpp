#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"

#include "Classes/FunctionPanes/VirtualGlobe/OSMConnectionProblemLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMCopyrightLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMInfoLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMPinController.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMResponderLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTimelineLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/VirtualGlobeMainViewInterface.h"
#include "OrvantaCore/Layers/ContentLayers.h"
#include "OrvantaCore/Layers/EngineViewAdditions.h"
#include "Platform/UI/Animation.h"
#include "Platform/UI/Events.h"
#include "Platform/UI/Images.h"
#include "Platform/UI/OpenGL/GL.h"
#include "Platform/UI/Window.h"

using namespace Platform;

namespace {

// The name of the attribution's hit layer, the one overlay layer that takes
// the mouse even while the timeline is hidden.
const QString kCopyRightHitLayerName = QStringLiteral("CopyRightHitLayer");

struct ShadowSpec {
    const char* image;
    double opacity;
    unsigned autoresizing;
};

// Left, right, top, bottom.
const ShadowSpec kShadows[4] = {
    {"PartialLeftShadow20", 0.25, kCALayerMaxXMargin | kCALayerHeightSizable},
    {"PartialRightShadow20", 0.125, kCALayerMinXMargin | kCALayerHeightSizable},
    {"PartialTopShadow20", 0.1, kCALayerWidthSizable | kCALayerMaxYMargin},
    {"PartialBottomShadow20", 0.15, kCALayerWidthSizable | kCALayerMinYMargin},
};

} // namespace

QString OSMOpenGLView::copyRightText()
{
    return QStringLiteral("\u00a9 OpenStreetMap");
}

OSMOpenGLView::OSMOpenGLView(const QRectF& frame, QWidget* parent)
    : GLEngineView(frame, true, parent)
{
    camera_.setFramesPerSecondHandler([this](int framesPerSecond) { setForegroundFramesPerSecond(framesPerSecond); });
    updateHiDPiBounds();
    makeCurrentContext();

    quadTreeRootNode_ = std::make_unique<OSMQuadTreeNode>(0, 0, 0, 0, 0, 0, 0, 0, nullptr, this);
    quadTreeRootNode_->buildQuadTree();
    tileLoadingController_ = std::make_unique<OSMTileLoadingController>(this);
    pinController_ = std::make_unique<OSMPinController>(this);

    Layer* root = rootLayer();
    timelineLayer_ =
        make<OSMTimelineLayer>(pinController_->firstEventYear(), pinController_->lastEventYear(), this);
    root->addSublayer(timelineLayer_.get());
    infoLayer_ = make<OSMInfoLayer>(this);
    root->addSublayer(infoLayer_.get());
    connectionProblemLayer_ = make<OSMConnectionProblemLayer>(this);
    root->addSublayer(connectionProblemLayer_.get());
    Ref<OSMCopyrightLayer> copyRight = make<OSMCopyrightLayer>(this);
    copyRight->setCopyRightText(copyRightText());
    copyRightLayer_ = copyRight;
    root->addSublayer(copyRightLayer_.get());

    const double w = root->bounds().width();
    const double h = root->bounds().height();
    const QRectF frames[4] = {
        QRectF(0, 0, kShadowWidth, h),
        QRectF(w - kShadowWidth, 0, kShadowWidth, h),
        QRectF(0, 0, w, kShadowWidth),
        QRectF(0, h - kShadowWidth, w, kShadowWidth),
    };
    for (int i = 0; i < 4; ++i) {
        Ref<ImageLayer> shadow = ImageLayer::layer();
        shadow->setImage(Images::imageNamed(QString::fromLatin1(kShadows[i].image)));
        shadow->setImageScaling(1);
        shadow->setShouldFlipImage(false);
        shadow->setFrame(frames[i]);
        shadow->setOpacity(kShadows[i].opacity);
        shadow->setAutoresizingMask(kShadows[i].autoresizing);
        root->addSublayer(shadow.get());
        shadowLayers_[i] = shadow;
    }
    adjustLayerFrames();
    camera_.setFirstRunInThisSession(true);
}

OSMOpenGLView::~OSMOpenGLView()
{
    if (tileLoadingController_) {
        tileLoadingController_->prepareForClose();
        tileLoadingController_->setOpenGLView(nullptr);
    }
    if (pinController_) pinController_->prepareForClose();
    for (auto& layer : {timelineLayer_, infoLayer_, connectionProblemLayer_, copyRightLayer_})
        if (layer) layer->removeFromSuperlayer();
    for (auto& layer : shadowLayers_)
        if (layer) layer->removeFromSuperlayer();
}

// --- The pane -----------------------------------------------------------------------

QVariant OSMOpenGLView::functionPaneSettingForKey(const QString& key) const
{
    if (!mainView_ || !mainView_->functionPane()) return {};
    return mainView_->functionPane()->settingForKey(key);
}

void OSMOpenGLView::awakeFromNib()
{
    if (!mainView_) return;
    const QVariantMap attributes = mainView_->localFunctionPaneAttributes();
    camera_.restoreSavedCamera(attributes.value(QStringLiteral("rotationX")).toFloat(),
                               attributes.value(QStringLiteral("rotationY")).toFloat(),
                               attributes.value(QStringLiteral("scale")).toFloat());
}

void OSMOpenGLView::prepareForClose()
{
    pinController_->prepareForClose();
    tileLoadingController_->prepareForClose();
    makeCurrentContext();
}

void OSMOpenGLView::adjustViewToShowAllPins()
{
    const std::array<float, 4> box = pinController_->boxForPersons(pinController_->personDicts());
    camera_.adjustViewToShowAllPins(box[0], box[1], box[2], box[3]);
}

// --- The globe's parts ------------------------------------------------------------------

CartesianPoint OSMOpenGLView::sunDirectionCart() const
{
    return normalizedVector(polarToCartesian(sunDirectionPolar_));
}

void OSMOpenGLView::connectTileCacheObjectToNode(OSMQuadTreeNode& node)
{
    tileLoadingController_->connectTileCacheObjectToNode(node);
}

void OSMOpenGLView::tileCacheObjectInUse(OSMTileCacheObject& entry)
{
    tileLoadingController_->tileCacheObjectInUse(entry);
}

OSMTimelineLayer* OSMOpenGLView::timelineLayer() const
{
    return static_cast<OSMTimelineLayer*>(timelineLayer_.get());
}

OSMInfoLayer* OSMOpenGLView::infoLayer() const
{
    return static_cast<OSMInfoLayer*>(infoLayer_.get());
}

OSMConnectionProblemLayer* OSMOpenGLView::connectionProblemLayer() const
{
    return static_cast<OSMConnectionProblemLayer*>(connectionProblemLayer_.get());
}

OSMCopyrightLayer* OSMOpenGLView::openStreetMapCopyRightLayer() const
{
    return static_cast<OSMCopyrightLayer*>(copyRightLayer_.get());
}

std::array<ImageLayer*, 4> OSMOpenGLView::shadowLayers() const
{
    std::array<ImageLayer*, 4> layers{};
    for (int i = 0; i < 4; ++i) layers[i] = static_cast<ImageLayer*>(shadowLayers_[i].get());
    return layers;
}

void OSMOpenGLView::adjustLayerFrames()
{
    if (!timelineLayer_) return; // during creation, before the overlays exist
    // The overlay's root scales its layers from points onto the backing
    // pixels, so the overlays are placed for the bounds in points.
    const QRectF bounds(QPointF(0, 0), this->bounds().size());
    Transaction::begin();
    Transaction::setDisableActions(true);
    timelineLayer_->setFrame(timelineLayer()->frameForViewBounds(bounds));
    infoLayer_->setFrame(infoLayer()->frameForViewBounds(bounds));
    connectionProblemLayer_->setFrame(connectionProblemLayer()->frameForViewBounds(bounds));
    copyRightLayer_->setFrame(openStreetMapCopyRightLayer()->frameForViewBounds(bounds));
    Transaction::commit();
}

// --- Backing scale and projection ---------------------------------------------------------

void OSMOpenGLView::updateHiDPiBounds()
{
    hiDPiBounds_ = NSViewBackingStoreAdditions::convertRectToRealBackingStoreRect(this, bounds());
    hiDPiScale_ = hiDPIScaling();
}

void OSMOpenGLView::frameDidChange(const Notification& notification)
{
    GLEngineView::frameDidChange(notification);
    updateHiDPiBounds();
    adjustLayerFrames();
}

void OSMOpenGLView::viewDidChangeBackingProperties()
{
    GLEngineView::viewDidChangeBackingProperties();
    updateHiDPiBounds();
    adjustLayerFrames();
}

void OSMOpenGLView::setupProjectionAndViewport()
{
    makeCurrentContext();
    const std::array<int, 4> viewport =
        GlobeCamera::viewportForHiDPiBounds(hiDPiBounds_.width(), hiDPiBounds_.height());
    GL::viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    GL::matrixMode(GL::MatrixMode::Projection);
    GL::loadIdentity();
    const GlobeCamera::Frustum f = camera_.frustumForViewport(viewport[2], viewport[3]);
    GL::frustum(f.left, f.right, f.bottom, f.top, f.zNear, f.zFar);
    GL::matrixMode(GL::MatrixMode::ModelView);
}

GlobeProjection OSMOpenGLView::savedProjection() const
{
    const std::array<int, 4> viewport =
        GlobeCamera::viewportForHiDPiBounds(hiDPiBounds_.width(), hiDPiBounds_.height());
    return GlobeProjection(savedModelMatrix(), camera_.projectionMatrix(viewport[2], viewport[3]), viewport,
                           hiDPiScale_);
}

// --- Engine view ---------------------------------------------------------------------------

void OSMOpenGLView::handle(float seconds)
{
    camera_.handle(seconds, hasPinUnderMouse());
    pinController_->handle(seconds);
}

void OSMOpenGLView::draw()
{
    if (camera_.firstRunInThisSession()) {
        camera_.setFirstRunInThisSession(false);
        adjustViewToShowAllPins();
    }
    updateHiDPiBounds();
    setupProjectionAndViewport();
    GL::loadIdentity();
    for (const GlobeCamera::TransformStep& step : camera_.transformSteps()) {
        switch (step.kind) {
        case GlobeCamera::TransformStep::Kind::Translate:
            GL::translate(step.x, step.y, step.z);
            break;
        case GlobeCamera::TransformStep::Kind::Scale:
            GL::scale(step.x, step.y, step.z);
            break;
        case GlobeCamera::TransformStep::Kind::Rotate:
            GL::rotate(step.angle, step.x, step.y, step.z);
            break;
        }
    }
    // Picking and the double-click cast their rays with this frame's matrices.
    saveModelProjectionAndViewPortMatricesForProjection();
}

// --- Mouse and wheel ---------------------------------------------------------------------------

QPointF OSMOpenGLView::pointForEvent(const Event& event) const
{
    return convertPointFromView(event.locationInWindow(), nullptr);
}

Layer* OSMOpenGLView::overlayHitTest(const QPointF& viewPoint) const
{
    Layer* root = caRendererRootLayer();
    if (!root) return nullptr;
    // The overlay's root covers the bounds in points, scaled by the backing
    // scale from its bottom-left corner: its superlayer's space is pixels.
    return root->hitTest(QPointF(viewPoint.x() * hiDPiScale_, viewPoint.y() * hiDPiScale_));
}

template <class Send>
bool OSMOpenGLView::sendToCopyRightHitLayer(const QPointF& viewPoint, Send send)
{
    auto* responder = dynamic_cast<OSMResponderLayer*>(overlayHitTest(viewPoint));
    if (!responder || responder->name() != kCopyRightHitLayerName) return false;
    send(responder, responder->convertPointFromLayer(viewPoint, caRendererRootLayer()));
    return true;
}

void OSMOpenGLView::mouseDown(const Event& event)
{
    const QPointF point = pointForEvent(event);
    lastMouseLocation_ = event.locationInWindow();
    if (sendToCopyRightHitLayer(point, [](OSMResponderLayer* l, const QPointF& p) { l->selectionDownAtPoint(p); }))
        return;
    if (!timelineLayer()->timelineHidden()) {
        hitLayer_ = Ref<Layer>(overlayHitTest(point));
        if (auto* responder = dynamic_cast<OSMResponderLayer*>(hitLayer_.get())) {
            timelineDragging_ = true;
            responder->selectionDownAtPoint(responder->convertPointFromLayer(point, caRendererRootLayer()));
            return;
        }
    }
    camera_.mouseDown();
}

void OSMOpenGLView::mouseDragged(const Event& event)
{
    const QPointF point = pointForEvent(event);
    // The drag's step as the desktop's mouse deltas give it: points, x to the
    // right, y downwards.
    const QPointF location = event.locationInWindow();
    const double deltaX = location.x() - lastMouseLocation_.x();
    const double deltaY = -(location.y() - lastMouseLocation_.y());
    lastMouseLocation_ = location;
    if (sendToCopyRightHitLayer(point, [](OSMResponderLayer* l, const QPointF& p) { l->selectionDraggedToPoint(p); }))
        return;
    if (!timelineLayer()->timelineHidden()) {
        if (!timelineDragging_) hitLayer_ = Ref<Layer>(overlayHitTest(point));
        if (auto* responder = dynamic_cast<OSMResponderLayer*>(hitLayer_.get())) {
            responder->selectionDraggedToPoint(responder->convertPointFromLayer(point, caRendererRootLayer()));
            return;
        }
    }
    camera_.mouseDragged(deltaX, deltaY, hiDPiScale_, event.timestamp());
}

bool OSMOpenGLView::isDoubleClickInView(const Event& event, const QPointF& viewPoint) const
{
    if (event.clickCount() != 2) return false;
    auto* window = qobject_cast<const Window*>(QWidget::window());
    // The borderless full-screen window is never key by the desktop's rules.
    if (window && !window->isKeyWindow() && window->styleMask() != 0) return false;
    const QRectF b = bounds();
    return viewPoint.x() > b.left() && viewPoint.x() < b.right() && viewPoint.y() > b.top() &&
           viewPoint.y() < b.bottom();
}

void OSMOpenGLView::mouseUp(const Event& event)
{
    const QPointF point = pointForEvent(event);
    if (sendToCopyRightHitLayer(point, [](OSMResponderLayer* l, const QPointF& p) { l->selectionUpAtPoint(p); }))
        return;
    if (!timelineLayer()->timelineHidden()) {
        if (!timelineDragging_) hitLayer_ = Ref<Layer>(overlayHitTest(point));
        timelineDragging_ = false;
        if (auto* responder = dynamic_cast<OSMResponderLayer*>(hitLayer_.get())) {
            responder->selectionUpAtPoint(responder->convertPointFromLayer(point, caRendererRootLayer()));
            return;
        }
    }
    if (isDoubleClickInView(event, point)) {
        setupProjectionAndViewport();
        const GlobeProjection projection = savedProjection();
        CartesianPoint hits[2];
        std::optional<CartesianPoint> nearHit;
        if (projection.intersectionPoints(hits, float(point.x()), float(point.y()), CartesianPoint{0, 0, 0},
                                          camera_.doubleClickRadius(pinController_->pinHeight())))
            nearHit = hits[1];
        camera_.doubleClick(nearHit, (event.modifierFlags() & EventModifierShift) != 0);
        return;
    }
    // A release on a pin selects its event: the pins come later, none is hovered.
    camera_.mouseUp(event.timestamp());
}

void OSMOpenGLView::scrollWheel(const Event& event)
{
    camera_.scrollWheel(event.scrollingDeltaY(), event.hasPreciseScrollingDeltas());
}
