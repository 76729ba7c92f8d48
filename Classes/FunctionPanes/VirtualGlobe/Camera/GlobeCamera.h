#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeGeometry.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeProjection.h"
#include "Platform/UI/OpenGL/Math/GLMath.h"

#include <array>
#include <functional>
#include <optional>

// The globe view's camera as a plain object: its rotation, tilt and scale
// with their clamped setters, the eased animations and the drag momentum
// advanced by the render loop, the camera's share of the mouse and scroll
// input, the framing of a longitude and latitude box, and the model-view
// transform and frustum the view loads into OpenGL's matrices. The view
// (OSMOpenGLView) owns one and forwards its fields of the same names to it;
// the parts of its input handling that involve overlays, windows and pins
// stay with the view.
//
// Angles are degrees, the scale is that of the globe in the scene, times are
// seconds. Whenever the camera wants the render loop faster or slower it
// calls the frame-rate handler (the view's foreground frames per second):
// 50 while anything moves or the user acts on the globe, 20 at rest.
class GlobeCamera {
public:
    static constexpr int kMovingFramesPerSecond = 50;
    static constexpr int kRestingFramesPerSecond = 20;
    // Backing pixels per unit of the frustum at the near plane.
    static constexpr double kFrustumPixelsPerUnit = 5984.251953125;
    // A release later than this after the last drag event does not glide.
    static constexpr double kGlideDelay = 0.1;

    // One step of the model-view transform after the identity, in the order
    // OpenGL's calls apply them (translate, scale or rotate by angle degrees
    // about (x, y, z)).
    struct TransformStep {
        enum class Kind { Translate, Scale, Rotate };
        Kind kind = Kind::Translate;
        double angle = 0;
        double x = 0;
        double y = 0;
        double z = 0;
    };

    // The perspective frustum of the view, as OpenGL's frustum takes it.
    struct Frustum {
        double left = 0;
        double right = 0;
        double bottom = 0;
        double top = 0;
        double zNear = 0;
        double zFar = 0;
    };

    GlobeCamera();

    void setFramesPerSecondHandler(std::function<void(int)> handler) { framesPerSecondHandler_ = std::move(handler); }

    // --- Camera ----------------------------------------------------------------
    // Rotation about the polar axis, wrapped once into [−180, 180] (so −540
    // gives −180). Initially −170.
    float xRot() const { return xRot_; }
    void setXRot(float xRot);
    // Tilt, clamped to [−85, 85]. Initially −45.
    float yRot() const { return yRot_; }
    void setYRot(float yRot);
    // Roll about the viewing axis: always 0.
    float zRot() const { return zRot_; }
    // A larger value is ignored while maxScaleReached, a smaller one while
    // minScaleReached; nothing else bounds it. Initially 0.1.
    float scale() const { return scale_; }
    void setScale(float scale);
    // The zoom level of the tiles drawn, clamped to 0…maxZoomLevel; the grid's
    // zoom follows as max(zoomLevel + 3, minGridZoomLevel).
    int zoomLevel() const { return zoomLevel_; }
    void setZoomLevel(int zoomLevel);
    int maxZoomLevel() const { return maxZoomLevel_; }
    int gridZoomLevel() const { return gridZoomLevel_; }
    void setGridZoomLevel(int gridZoomLevel);
    int minGridZoomLevel() const { return minGridZoomLevel_; }

    float earthRadius() const { return earthRadius_; }
    float offsetToEarthSurface() const { return offsetToEarthSurface_; }
    float zNear() const { return zNear_; }
    float zFar() const { return zFar_; }

    // Set by each frame's level-of-detail pass.
    float texelsPerPixel() const { return texelsPerPixel_; }
    void setTexelsPerPixel(float value) { texelsPerPixel_ = value; }
    bool maxScaleReached() const { return maxScaleReached_; }
    void setMaxScaleReached(bool reached) { maxScaleReached_ = reached; }
    bool minScaleReached() const { return minScaleReached_; }
    void setMinScaleReached(bool reached) { minScaleReached_ = reached; }

    // The globe area the view showed in the last frame (radians; phiMin above
    // phiMax crosses the 180-degree meridian) and whether all the view's
    // probe points met the globe.
    bool intersects() const { return intersects_; }
    void setIntersects(bool intersects) { intersects_ = intersects; }
    float phiMin() const { return phiMin_; }
    float phiMax() const { return phiMax_; }
    float thetaMin() const { return thetaMin_; }
    float thetaMax() const { return thetaMax_; }
    void setMapBounds(float phiMin, float phiMax, float thetaMin, float thetaMax);

    // --- Animations ------------------------------------------------------------
    // Start value, target, duration, elapsed and running flag of each.
    float xRot0() const { return xRot0_; }
    float xRotT() const { return xRotT_; }
    float xRot_T() const { return xRot_T_; }
    float xRot_tc() const { return xRot_tc_; }
    bool animatingXRot() const { return animatingXRot_; }
    float yRot0() const { return yRot0_; }
    float yRotT() const { return yRotT_; }
    float yRot_T() const { return yRot_T_; }
    float yRot_tc() const { return yRot_tc_; }
    bool animatingYRot() const { return animatingYRot_; }
    float scale0() const { return scale0_; }
    float scaleT() const { return scaleT_; }
    float scale_T() const { return scale_T_; }
    float scale_tc() const { return scale_tc_; }
    bool animatingScale() const { return animatingScale_; }

    // Eases the scale from its current value to target.
    void setScaleT(float target, double duration);
    // Turns the camera to look at longitude, latitude (degrees): xRot towards
    // −longitude the shorter way round, yRot towards −latitude.
    void setXRotT(float longitude, float latitude, double duration);
    void stopAllAnimations();

    // The render loop's tick: remembers seconds as lastDelta and advances.
    void handle(double seconds, bool pinUnderMouse);
    // Momentum, then the scale, rotation and tilt animations, by seconds;
    // then asks for 50 frames per second while anything moved, a tilt runs
    // or a pin is under the mouse, else 20. An animation ends once its time
    // has passed, with its value exactly at its target.
    void advanceAnimationsBy(double seconds, bool pinUnderMouse = false);

    // Turns the camera over one second to look at p (its r is ignored).
    void moveToLocation(const PolarLocation& p);
    // Doubles or halves the scale over one second.
    void zoomIn();
    void zoomOut();
    // Frames the box of the pins (radians: west, east, south, north; east
    // below west crosses the 180-degree meridian): turns to its centre over
    // one second with scale 1, or smaller when the view's last box (when it
    // met the globe) shows too little of it. An all-zero box (no pins) turns
    // to longitude 0, latitude 0.
    void adjustViewToShowAllPins(float west, float east, float south, float north);

    // A camera the pane saved ("rotationX", "rotationY", "scale"): starts at
    // the mirrored longitude and turns the shorter way to the saved one
    // within one second while the scale grows to the saved value. False (and
    // nothing changed, so the first frame frames the pins) when scale is 0.
    bool restoreSavedCamera(float rotationX, float rotationY, float scale);
    bool firstRunInThisSession() const { return firstRunInThisSession_; }
    void setFirstRunInThisSession(bool firstRun) { firstRunInThisSession_ = firstRun; }

    // --- Input on the globe (not on an overlay) ----------------------------------
    // A press: stops the animations and the momentum.
    void mouseDown();
    // A drag by the event's deltas (AppKit's: x to the right, y downwards,
    // in points) at timestamp (the events' time base): turns the globe and
    // keeps the step as momentum.
    void mouseDragged(double deltaX, double deltaY, float hiDPiScale, double timestamp);
    // A release that is not a double-click: the momentum glides on only when
    // the last drag event came at most kGlideDelay before timestamp.
    void mouseUp(double timestamp);
    // The radius of the sphere a double-click's ray is cast at: the globe
    // with the pins on it.
    float doubleClickRadius(float pinHeight) const { return (pinHeight + 1) * earthRadius_; }
    // A double-click's release with the near point where its ray met that
    // sphere (none when it missed): turns the point to the view's centre and
    // doubles the scale, or halves it with Shift, over one second.
    void doubleClick(const std::optional<CartesianPoint>& nearHit, bool shiftKey);
    bool dragging() const { return dragging_; }
    float lastDeltaX() const { return lastDeltaX_; }
    float lastDeltaY() const { return lastDeltaY_; }
    double lastDragged() const { return lastDragged_; }
    bool shiftModifierKeyPressed() const { return shiftModifierKeyPressed_; }
    double lastDelta() const { return lastDelta_; }
    // The scroll wheel: a negative vertical delta shrinks the globe by 1.02
    // (precise deltas: a trackpad) or 1.1 (a wheel), a positive one enlarges
    // it as much, at once; 0 changes nothing.
    void scrollWheel(double deltaY, bool hasPreciseScrollingDeltas);

    // --- Transform and projection -----------------------------------------------
    // The model-view transform after the identity: back by
    // offsetToEarthSurface, scale, back by earthRadius, xRot about the polar
    // axis, −yRot about the tilt axis, zRot about the viewing axis. The
    // globe's nearest point is thus always offsetToEarthSurface from the eye.
    std::array<TransformStep, 6> transformSteps() const;
    Platform::GL::Matrix modelViewMatrix() const;
    // The viewport for the view's bounds in backing pixels (truncated).
    static std::array<int, 4> viewportForHiDPiBounds(double width, double height);
    Frustum frustumForViewport(int width, int height) const;
    Platform::GL::Matrix projectionMatrix(int width, int height) const;
    // The projection of the camera as it is now, for bounds of the view in
    // backing pixels.
    GlobeProjection projection(double hiDPiWidth, double hiDPiHeight, float hiDPiScale) const;

private:
    void requestFramesPerSecond(int framesPerSecond);

    std::function<void(int)> framesPerSecondHandler_;

    float xRot_ = -170;
    float yRot_ = -45;
    float zRot_ = 0;
    float scale_ = 0.1f;
    float earthRadius_ = 2;
    float offsetToEarthSurface_ = 10;
    float zNear_ = 0.3f;
    float zFar_ = 20;
    int zoomLevel_ = 0;
    int maxZoomLevel_ = 12;
    int gridZoomLevel_ = 6;
    int minGridZoomLevel_ = 6;
    float texelsPerPixel_ = 0;
    bool maxScaleReached_ = false;
    bool minScaleReached_ = false;

    bool intersects_ = false;
    float phiMin_ = 0;
    float phiMax_ = 0;
    float thetaMin_ = 0;
    float thetaMax_ = 0;

    float xRot0_ = 0;
    float xRotT_ = 0;
    float xRot_T_ = 0;
    float xRot_tc_ = 0;
    bool animatingXRot_ = false;
    float yRot0_ = 0;
    float yRotT_ = 0;
    float yRot_T_ = 0;
    float yRot_tc_ = 0;
    bool animatingYRot_ = false;
    float scale0_ = 0;
    float scaleT_ = 0;
    float scale_T_ = 0;
    float scale_tc_ = 0;
    bool animatingScale_ = false;

    bool dragging_ = false;
    float lastDeltaX_ = 0;
    float lastDeltaY_ = 0;
    double lastDragged_ = 0;
    bool shiftModifierKeyPressed_ = false;
    double lastDelta_ = 0;
    bool firstRunInThisSession_ = true;
};
