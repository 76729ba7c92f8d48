#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeCamera.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMCoreDataObject.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMQuadTreeNode.h"
#include "Classes/FunctionPanes/VirtualGlobe/GLEngineView.h"

#include <QDateTime>
#include <QPointF>
#include <QRectF>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class ImageLayer;
class ObjectInfoLayer;
class OSMConnectionProblemLayer;
class OSMPin;
class OSMCopyrightLayer;
class OSMInfoLayer;
class OSMPinController;
class OSMTileLoadingController;
class OSMTimelineLayer;
class VirtualGlobeMainViewInterface;
namespace Platform {
class TileLoader;
namespace GL {
class Texture;
}
} // namespace Platform

// The OpenGL view of the virtual globe. The camera's state and rules live in
// the GlobeCamera it owns; the view forwards its camera operations to it,
// turns the mouse and the wheel into the camera's input (overlays first),
// points the camera's frame-rate requests at its render loop and loads the
// camera's projection and transform into OpenGL's matrix stacks each frame.
// Everything in OpenGL is in backing-store pixels; points of the view (not
// flipped: origin at the bottom left) are scaled by hiDPiScale.
//
// Its creation makes the tile quadtree's root, the tile loading controller,
// the pin controller, the timeline and the information, connection-problem
// and attribution overlays, with the four edge shadows over them.
class OSMOpenGLView : public GLEngineView, public OSMQuadTreeHost {
    Q_OBJECT
public:
    // The text of the map's attribution.
    static QString copyRightText();
    // The edge shadows' width in backing pixels.
    static constexpr double kShadowWidth = 8;

    // tileLoader: where the tiles deeper than the resources come from (not
    // owned; null: the application's shared loader).
    explicit OSMOpenGLView(const QRectF& frame = QRectF(), QWidget* parent = nullptr,
                           Platform::TileLoader* tileLoader = nullptr);
    ~OSMOpenGLView() override;

    // --- The pane -------------------------------------------------------------------
    // The pane's main sub-view controller (not owned; it outlives the view).
    VirtualGlobeMainViewInterface* mainView() const { return mainView_; }
    void setMainView(VirtualGlobeMainViewInterface* mainView) { mainView_ = mainView; }
    // The pane's setting of key, invalid without a pane.
    QVariant functionPaneSettingForKey(const QString& key) const;
    // Restores the camera the pane's main sub-view stored ("scale",
    // "rotationX", "rotationY"); without one the first frame frames the pins.
    void awakeFromNib();
    // Before the pane closes: the controllers let go of their resources and
    // the star texture is deleted, the view's context current.
    void prepareForClose();

    // --- Camera ---------------------------------------------------------------------
    GlobeCamera& camera() { return camera_; }
    const GlobeCamera& camera() const { return camera_; }
    float xRot() const { return camera_.xRot(); }
    void setXRot(float value) { camera_.setXRot(value); }
    float yRot() const { return camera_.yRot(); }
    void setYRot(float value) { camera_.setYRot(value); }
    float zRot() const { return camera_.zRot(); }
    float scale() const { return camera_.scale(); }
    void setScale(float value) { camera_.setScale(value); }
    int zoomLevel() const { return camera_.zoomLevel(); }
    void setZoomLevel(int value) { camera_.setZoomLevel(value); }
    int gridZoomLevel() const { return camera_.gridZoomLevel(); }
    void setGridZoomLevel(int value) { camera_.setGridZoomLevel(value); }
    int maxZoomLevel() const { return camera_.maxZoomLevel(); }
    int minGridZoomLevel() const { return camera_.minGridZoomLevel(); }
    float earthRadius() const { return camera_.earthRadius(); }
    float offsetToEarthSurface() const { return camera_.offsetToEarthSurface(); }
    float zNear() const { return camera_.zNear(); }
    float zFar() const { return camera_.zFar(); }
    void setScaleT(float target, double duration) { camera_.setScaleT(target, duration); }
    void setXRotT(float longitude, float latitude, double duration) { camera_.setXRotT(longitude, latitude, duration); }
    void stopAllAnimations() { camera_.stopAllAnimations(); }
    void advanceAnimationsBy(double seconds) { camera_.advanceAnimationsBy(seconds, hasPinUnderMouse()); }
    void moveToLocation(const PolarLocation& p) { camera_.moveToLocation(p); }
    void zoomIn() { camera_.zoomIn(); }
    void zoomOut() { camera_.zoomOut(); }
    // Frames the pin controller's pins (an empty globe: longitude 0, latitude 0).
    void adjustViewToShowAllPins();
    bool firstRunInThisSession() const { return camera_.firstRunInThisSession(); }
    double lastDelta() const { return camera_.lastDelta(); }
    bool dragging() const { return camera_.dragging(); }
    bool shiftModifierKeyPressed() const { return camera_.shiftModifierKeyPressed(); }
    // Whether a pin is under the mouse: the render loop stays at 50 frames a
    // second while one is.
    bool hasPinUnderMouse() const { return pinUnderMouse() || hoverForced_; }
    // Holds the render loop as a hovered pin would (for tests of the rate).
    void setHasPinUnderMouse(bool hovered) { hoverForced_ = hovered; }

    // --- Projection -----------------------------------------------------------------
    // With the context current: the viewport over hiDPiBounds and the
    // camera's frustum in the projection matrix.
    void setupProjectionAndViewport();
    // The projection of the last frame: its saved model-view, the camera's
    // frustum and the viewport, at the view's backing scale.
    GlobeProjection savedProjection() const;
    QRectF hiDPiBounds() const { return hiDPiBounds_; }
    float hiDPiScale() const { return hiDPiScale_; }

    // --- The globe's parts ----------------------------------------------------------
    OSMQuadTreeNode* quadTreeRootNode() const { return quadTreeRootNode_.get(); }
    OSMTileLoadingController* tileLoadingController() const { return tileLoadingController_.get(); }
    OSMPinController* pinController() const { return pinController_.get(); }
    OSMTimelineLayer* timelineLayer() const;
    OSMInfoLayer* infoLayer() const;
    OSMConnectionProblemLayer* connectionProblemLayer() const;
    OSMCopyrightLayer* openStreetMapCopyRightLayer() const;
    // Left, right, top, bottom.
    std::array<ImageLayer*, 4> shadowLayers() const;
    bool drawPins() const { return drawPins_; }
    // Wireframe tiles instead of textures (nothing in the application sets it).
    bool isGridVisible() const { return isGridVisible_; }
    void setIsGridVisible(bool visible) { isGridVisible_ = visible; }

    // --- The frame's sun and sky ------------------------------------------------------
    // The sun's direction (r = 1) and, from the clock, the local time of day
    // in hours at the last update.
    PolarLocation sunDirectionPolar() const { return sunDirectionPolar_; }
    CartesianPoint sunDirectionCart() const override;
    float currentTime() const { return currentTime_; }
    // Whether this frame lights the globe by the clock (else by the camera).
    bool viewCurrentTime() const { return viewCurrentTime_; }
    float starfieldRotX() const { return starfieldRotX_; }
    // Whether the last frame drew the globe (the root's tiles covered it).
    bool globeDrawnInLastFrame() const { return globeDrawn_; }
    // The date the sun is placed for, read each frame (the clock when none
    // is set; tests fix one).
    void setCurrentDateProvider(std::function<QDateTime()> provider) { currentDateProvider_ = std::move(provider); }
    // How long the last frame's quadtree update took (the root's update to
    // the target zoom and range and its opacity pass), for the benchmark.
    double lastQuadTreeUpdateMilliseconds() const { return quadTreeUpdateMs_; }
    // The star image as a texture (null until the view's context first
    // exists, and after prepareForClose).
    const Platform::GL::Texture* starfieldTexture() const { return starfieldTexture_.get(); }

    // --- The frame's steps --------------------------------------------------------------
    // Fixed state: depth test (less or equal), blending (source alpha, one
    // minus source alpha), back faces culled with counter-clockwise fronts,
    // swap interval 1.
    void renderSetup();
    // Light 0 far away towards the sun, for the pins.
    void setupLighting();
    // The sun for a date: from the clock while viewCurrentTime, else behind
    // the camera.
    void updateEarthShadowForDate(const QDateTime& date);
    void drawStarfield();
    void drawAtmosphere();
    // The application's image of that name as a 2-D texture (clamped,
    // linear), the view's context current; null when it cannot be made.
    std::unique_ptr<Platform::GL::Texture> loadTextureForImageName(const QString& name);

    // --- Picking --------------------------------------------------------------------------
    // The hover test at the end of every frame: the connection notice folds
    // or unfolds under the pointer; in the key window (or a borderless one)
    // with the pointer strictly inside the view, the pin under it (none while
    // dragging) becomes pinUnderMouse, and the balloon follows.
    void checkPinUnderMouse();
    // The nearest pin within the pins' radius of a location that the last
    // clustering pass left visible and unfolded; null when none.
    OSMPin* findPinAt(const PolarLocation& location);
    // The balloon: gone at once when the hovered pin changes; a new one is
    // shown 0.2 s after a pin came under the pointer.
    void updateNameLayer();
    void delayedShowNameLayer();
    // Selects the event of that person in the pane's person list (a click on
    // a pin, the timeline).
    void selectEventObject(const OSMCoreDataObjectRef& eventObject, const OSMCoreDataObjectRef& personObject);

    // The pins of this and the previous hover test (null: none) and their
    // points in the view, half a pin above the globe. Pins live until the
    // pin controller next rebuilds them: after that these answer null.
    OSMPin* pinUnderMouse() const;
    void setPinUnderMouse(OSMPin* pin);
    OSMPin* lastPinUnderMouse() const;
    void setLastPinUnderMouse(OSMPin* pin);
    QPointF pinUnderMouseLocation() const { return pinUnderMouseLocation_; }
    void setPinUnderMouseLocation(const QPointF& point) { pinUnderMouseLocation_ = point; }
    QPointF lastPinUnderMouseLocation() const { return lastPinUnderMouseLocation_; }
    void setLastPinUnderMouseLocation(const QPointF& point) { lastPinUnderMouseLocation_ = point; }
    // The location of the last pin query, on the globe's surface.
    PolarLocation hitPoint() const { return hitPoint_; }
    // The balloon shown, null when none.
    ObjectInfoLayer* nameLayer() const;

    // --- OSMQuadTreeHost ------------------------------------------------------------------
    const GlobeCamera& quadTreeCamera() const override { return camera_; }
    void connectTileCacheObjectToNode(OSMQuadTreeNode& node) override;
    void tileCacheObjectInUse(OSMTileCacheObject& entry) override;
    Platform::Layer* hitLayer() const { return hitLayer_.get(); }
    bool timelineDragging() const { return timelineDragging_; }
    // Places the four overlays for the view's bounds.
    void adjustLayerFrames();

    // --- Engine view ----------------------------------------------------------------
    // The render loop's tick: the camera's animations and the pins.
    void handle(float seconds) override;
    // The frame: the settings, the projection and the camera's transform, the
    // star sky, level of detail and tile range, the sun, the tile quadtree,
    // the pins and the atmosphere (and, on the first frame without a restored
    // camera, the framing of the pins).
    void draw() override;
    void frameDidChange(const Platform::Notification& notification) override;
    void viewDidChangeBackingProperties() override;
    bool acceptsFirstResponder() const { return true; }

    void mouseDown(const Platform::Event& event) override;
    void mouseDragged(const Platform::Event& event) override;
    void mouseUp(const Platform::Event& event) override;
    void scrollWheel(const Platform::Event& event) override;

protected:
    void prepareOpenGL() override;

private:
    void updateHiDPiBounds();
    // The camera's rotations (after its translations and scale).
    void applyCameraRotations();
    // The current matrices as a projection, for the frame's ray casts.
    GlobeProjection currentProjection() const;
    int integerSetting(const QString& key, int defaultValue) const;
    // The event's point in the view (points, origin at the bottom left).
    QPointF pointForEvent(const Platform::Event& event) const;
    // The overlay layer at a point of the view, or null.
    Platform::Layer* overlayHitTest(const QPointF& viewPoint) const;
    // When the point is on the attribution's hit layer, hands it the point
    // through send and answers true.
    template <class Send>
    bool sendToCopyRightHitLayer(const QPointF& viewPoint, Send send);
    bool isDoubleClickInView(const Platform::Event& event, const QPointF& viewPoint) const;

    GlobeCamera camera_;
    VirtualGlobeMainViewInterface* mainView_ = nullptr;
    std::unique_ptr<OSMQuadTreeNode> quadTreeRootNode_;
    std::unique_ptr<OSMTileLoadingController> tileLoadingController_;
    std::unique_ptr<OSMPinController> pinController_;
    Platform::Ref<Platform::Layer> timelineLayer_;
    Platform::Ref<Platform::Layer> infoLayer_;
    Platform::Ref<Platform::Layer> connectionProblemLayer_;
    Platform::Ref<Platform::Layer> copyRightLayer_;
    std::array<Platform::Ref<Platform::Layer>, 4> shadowLayers_;
    Platform::Ref<Platform::Layer> hitLayer_;
    bool timelineDragging_ = false;
    bool copyRightPressed_ = false; // the press began on the attribution
    bool drawPins_ = true;
    bool isGridVisible_ = false;
    bool hoverForced_ = false;
    // The hovered pins with the pin set's generation they belong to.
    OSMPin* pinUnderMouse_ = nullptr;
    OSMPin* lastPinUnderMouse_ = nullptr;
    quint64 pinUnderMouseGeneration_ = 0;
    quint64 lastPinUnderMouseGeneration_ = 0;
    QPointF pinUnderMouseLocation_;
    QPointF lastPinUnderMouseLocation_;
    PolarLocation hitPoint_{0, 0, 0};
    std::vector<OSMPin*> pickCandidates_;
    Platform::Ref<Platform::Layer> nameLayer_;
    // The last level-of-detail measure: a frame whose rays miss keeps it.
    float lastTexelsPerPixel_ = 1;
    PolarLocation sunDirectionPolar_{1, 0, 0};
    float currentTime_ = 0;
    bool viewCurrentTime_ = false;
    float starfieldRotX_ = 0;
    bool globeDrawn_ = false;
    std::vector<GlobeVertex> atmosphereVertices_;
    std::unique_ptr<Platform::GL::Texture> starfieldTexture_;
    std::function<QDateTime()> currentDateProvider_;
    double quadTreeUpdateMs_ = 0;
    QRectF hiDPiBounds_;
    float hiDPiScale_ = 1;
    // Where the last press or drag was, in the window's base space: the next
    // drag's deltas are measured from it.
    QPointF lastMouseLocation_;
};
