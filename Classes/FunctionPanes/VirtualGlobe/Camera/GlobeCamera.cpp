/*
 * Holds the rotation, tilt and scale of a globe camera and turns input and elapsed time into
 * changes of them. Input either changes the values at once or records a start, a target and a
 * duration, which the tick in advanceAnimationsBy then works through. Both ways end in the same
 * setters, so wrapping, clamping and the scale limits also hold during animations. The matrices
 * are computed from the current values on each call.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeCamera.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kCameraPi = 3.141592653589793;

} // namespace

GlobeCamera::GlobeCamera()
{
    setScale(0.1f);
}

void GlobeCamera::requestFramesPerSecond(int framesPerSecond)
{
    // Calling an empty std::function would throw, so without a handler the request is dropped.
    if (framesPerSecondHandler_) framesPerSecondHandler_(framesPerSecond);
}

void GlobeCamera::setXRot(float xRot)
{
    // One correction only: callers move by less than a turn at a time.
    xRot_ = xRot;
    // 190 becomes -170, while exactly 180 and -180 stay as given.
    if (xRot_ > 180)
        xRot_ -= 360;
    else if (xRot_ < -180)
        xRot_ += 360;
}

void GlobeCamera::setYRot(float yRot)
{
    yRot_ = std::clamp(yRot, -85.0f, 85.0f);
}

void GlobeCamera::setScale(float scale)
{
    // Each limit blocks one direction only, so the camera can still back away from the limit it
    // has reached.
    if (maxScaleReached_ && scale > scale_) return;
    if (minScaleReached_ && scale < scale_) return;
    scale_ = scale;
}

void GlobeCamera::setZoomLevel(int zoomLevel)
{
    zoomLevel_ = std::min(zoomLevel, maxZoomLevel_);
    if (zoomLevel_ < 0) zoomLevel_ = 0;
    // Uses the clamped level: level 2 gives 5, which the grid's minimum raises to 6, and level 5
    // gives 8.
    setGridZoomLevel(zoomLevel_ + 3);
}

void GlobeCamera::setGridZoomLevel(int gridZoomLevel)
{
    gridZoomLevel_ = std::max(gridZoomLevel, minGridZoomLevel_);
}

void GlobeCamera::setMapBounds(float phiMin, float phiMax, float thetaMin, float thetaMax)
{
    phiMin_ = phiMin;
    phiMax_ = phiMax;
    thetaMin_ = thetaMin;
    thetaMax_ = thetaMax;
}

void GlobeCamera::setScaleT(float target, double duration)
{
    // Starting from the current scale lets a new animation replace a running one without a jump.
    scale0_ = scale_;
    scaleT_ = target;
    scale_T_ = static_cast<float>(duration);
    scale_tc_ = 0;
    animatingScale_ = true;
}

void GlobeCamera::setXRotT(float longitude, float latitude, double duration)
{
    xRot0_ = xRot_;
    // The globe turns opposite to the place looked at: longitude 10, latitude 50 gives the targets
    // -10 and -50.
    xRotT_ = -longitude;
    xRot_T_ = static_cast<float>(duration);
    xRot_tc_ = 0;
    animatingXRot_ = true;
    yRot0_ = yRot_;
    yRotT_ = -latitude;
    yRot_T_ = static_cast<float>(duration);
    yRot_tc_ = 0;
    animatingYRot_ = true;
}

void GlobeCamera::stopAllAnimations()
{
    // The values stay where the last tick left them; the drag momentum is separate and is not
    // cleared here.
    animatingXRot_ = false;
    animatingYRot_ = false;
    animatingScale_ = false;
}

void GlobeCamera::handle(double seconds, bool pinUnderMouse)
{
    lastDelta_ = seconds;
    advanceAnimationsBy(seconds, pinUnderMouse);
}

void GlobeCamera::advanceAnimationsBy(double seconds, bool pinUnderMouse)
{
    bool moving = false;

    // Momentum decays per tick (a tick of 0.25 s or more stops it at once).
    if (!dragging_ && (std::fabs(lastDeltaX_) > 0.001f || std::fabs(lastDeltaY_) > 0.001f)) {
        // The kept step is in drag units, so it is divided by the scale of this tick: 4 at scale 2
        // turns the globe by 2 degrees.
        setXRot(xRot_ + lastDeltaX_ / scale_);
        setYRot(yRot_ - lastDeltaY_ / scale_);
        // A tick of 0.02 s keeps 92 percent of the momentum. Without the floor of 0, a tick of 0.3
        // s would give -0.2 and reverse the glide.
        const float f = static_cast<float>(std::max(0.0, 1.0 - 4.0 * seconds));
        lastDeltaX_ *= f;
        lastDeltaY_ *= f;
        moving = true;
    }

    if (animatingScale_) {
        scale_tc_ += static_cast<float>(seconds);
        const float s = smoothStep(scale0_, scaleT_, scale_tc_, scale_T_);
        // Compared with what the animation computed, not with what the
        // setter kept: a scale limit must not hold the animation open.
        setScale(s);
        moving = true;
        if (s == scaleT_) animatingScale_ = false;
    }

    if (animatingXRot_) {
        xRot_tc_ += static_cast<float>(seconds);
        if (xRot_tc_ > xRot_T_) {
            // Time is up: the value through radians and back may miss the
            // target by a rounding step, so the target is taken as it is.
            setXRot(xRotT_);
            animatingXRot_ = false;
        } else {
            // From 170 to -170 the arc is 20 degrees, so the easing runs from 170 to 190 and a
            // value such as 185 is brought back to -175 below. Easing straight to -170 would turn
            // the globe the long way round.
            const float arc = shortestArc(static_cast<float>(xRot0_ * kCameraPi / 180.0),
                                          static_cast<float>(xRotT_ * kCameraPi / 180.0));
            const float d = static_cast<float>(arc * 180.0 / kCameraPi);
            float x = smoothStep(xRot0_, xRot0_ + d, xRot_tc_, xRot_T_);
            if (x > 180)
                x -= 360;
            else if (x < -180)
                x += 360;
            setXRot(x);
            if (x == xRotT_) animatingXRot_ = false;
        }
        moving = true;
    }

    if (animatingYRot_) {
        yRot_tc_ += static_cast<float>(seconds);
        const float y = smoothStep(yRot0_, yRotT_, yRot_tc_, yRot_T_);
        setYRot(y);
        // Compares the computed y, as the scale does: for latitude 90 the target is -90, which the
        // setter holds at -85, and a test of the stored tilt would never succeed.
        if (y == yRotT_) animatingYRot_ = false;
        requestFramesPerSecond(kMovingFramesPerSecond);
    } else {
        // The tick that finishes an animation still counts as moving, so the resting rate is first
        // asked for one tick later.
        requestFramesPerSecond(moving || pinUnderMouse ? kMovingFramesPerSecond : kRestingFramesPerSecond);
    }
}

void GlobeCamera::moveToLocation(const PolarLocation& p)
{
    requestFramesPerSecond(kMovingFramesPerSecond);
    setXRotT(static_cast<float>(p.phi * 180.0 / kCameraPi), static_cast<float>(p.theta * 180.0 / kCameraPi), 1.0);
}

void GlobeCamera::zoomIn()
{
    // Doubles the scale reached so far, not a pending target: called at 1.5 on the way from 1 to
    // 2, it aims at 3.
    setScaleT(scale_ * 2, 1);
}

void GlobeCamera::zoomOut()
{
    setScaleT(scale_ * 0.5f, 1);
}

void GlobeCamera::adjustViewToShowAllPins(float west, float east, float south, float north)
{
    // The default target, replaced below when the pins need another one.
    setScaleT(1, 1);
    float centerLongitude;
    if (east >= west) {
        centerLongitude = west + (east - west) * 0.5f;
    } else {
        centerLongitude = west + eastwardSpan(west, east) * 0.5f;
        // For west 3 and east -2.5 the span is about 0.78 and the centre 3.39, which wraps to
        // about -2.89.
        if (centerLongitude > kCameraPi) centerLongitude = static_cast<float>(centerLongitude - 2.0 * kCameraPi);
    }
    const float centerLatitude = south + (north - south) * 0.5f;
    if (intersects_) {
        // How many times the view's box the pins' box is, the larger way.
        const float t = std::max(eastwardSpan(west, east) / eastwardSpan(phiMin_, phiMax_),
                                 (north - south) / (thetaMax_ - thetaMin_));
        // At scale 8 with a pin box twice the size of the view's, t is 2 and the target 8 / 4 = 2.
        // The target does not go below 1.
        if (t > 1) setScaleT(std::max(1.0f, scale_ / (2 * t)), 1);
    }
    moveToLocation({earthRadius_, centerLongitude, centerLatitude});
}

bool GlobeCamera::restoreSavedCamera(float rotationX, float rotationY, float scale)
{
    // Must come before any change, so that the first-run flag survives when there is nothing to
    // restore.
    if (scale == 0) return false;
    firstRunInThisSession_ = false;
    // The setters run first because setXRotT takes its start values from them. A rotationX of 30
    // starts at -30 and turns to 30; the tilt starts at its target already.
    setXRot(-rotationX);
    setYRot(rotationY);
    setXRotT(-rotationX, -rotationY, 1);
    setScaleT(scale, 1);
    return true;
}

void GlobeCamera::mouseDown()
{
    stopAllAnimations();
    requestFramesPerSecond(kMovingFramesPerSecond);
    // With both deltas at zero the next tick finds no momentum, so a press halts a running glide.
    lastDeltaX_ = 0;
    lastDeltaY_ = 0;
    lastDragged_ = 0;
}

void GlobeCamera::mouseDragged(double deltaX, double deltaY, float hiDPiScale, double timestamp)
{
    stopAllAnimations();
    requestFramesPerSecond(kMovingFramesPerSecond);
    // Holds back the momentum in the ticks between drag events, which would otherwise apply the
    // same step again.
    dragging_ = true;
    // 10 points at a hiDPiScale of 2 make a step of 4, which at scale 2 turns the globe by 2
    // degrees.
    const float dx = static_cast<float>(deltaX / 5 * hiDPiScale);
    const float dy = static_cast<float>(deltaY / 5 * hiDPiScale);
    setXRot(xRot_ + dx / scale_);
    setYRot(yRot_ - dy / scale_);
    lastDeltaX_ = dx;
    lastDeltaY_ = dy;
    lastDragged_ = timestamp;
}

void GlobeCamera::mouseUp(double timestamp)
{
    stopAllAnimations();
    requestFramesPerSecond(kMovingFramesPerSecond);
    // The pointer rested before the release: after a last drag at 10.00, a release at 10.05 glides
    // and one at 10.20 does not.
    if (timestamp - lastDragged_ > kGlideDelay) {
        lastDeltaX_ = 0;
        lastDeltaY_ = 0;
    }
    dragging_ = false;
}

void GlobeCamera::doubleClick(const std::optional<CartesianPoint>& nearHit, bool shiftKey)
{
    stopAllAnimations();
    requestFramesPerSecond(kMovingFramesPerSecond);
    shiftModifierKeyPressed_ = shiftKey;
    // On a miss the animations are already stopped and the Shift state is stored, but the camera
    // stays where it is.
    if (!nearHit) return;
    moveToLocation(cartesianToPolar(*nearHit));
    setScaleT(shiftKey ? scale_ * 0.5f : scale_ * 2, 1);
}

void GlobeCamera::scrollWheel(double deltaY, bool hasPreciseScrollingDeltas)
{
    requestFramesPerSecond(kMovingFramesPerSecond);
    // One direction divides and the other multiplies by the same factor, so equal steps up and
    // down cancel out apart from rounding.
    const double factor = hasPreciseScrollingDeltas ? 1.02 : 1.1;
    if (deltaY < 0)
        setScale(static_cast<float>(scale_ / factor));
    else if (deltaY > 0)
        setScale(static_cast<float>(scale_ * factor));
}

std::array<GlobeCamera::TransformStep, 6> GlobeCamera::transformSteps() const
{
    using Kind = TransformStep::Kind;
    // The tilt axis is the view's horizontal axis expressed in the turned globe's coordinates: (1,
    // 0, 0) at xRot 0 and (0, 0, 1) at 90. A fixed axis would make the globe roll sideways as it
    // turns.
    const double xRotRadians = xRot_ * kCameraPi / 180.0;
    return {{
        {Kind::Translate, 0, 0, 0, -offsetToEarthSurface_},
        {Kind::Scale, 0, scale_, scale_, scale_},
        {Kind::Translate, 0, 0, 0, -earthRadius_},
        {Kind::Rotate, xRot_, 0, 1, 0},
        {Kind::Rotate, -yRot_, std::cos(xRotRadians), 0, std::sin(xRotRadians)},
        {Kind::Rotate, zRot_, 0, 0, 1},
    }};
}

Platform::GL::Matrix GlobeCamera::modelViewMatrix() const
{
    using namespace Platform::GL;
    Matrix m = identityMatrix();
    // Each step is multiplied on the right, so the last one reaches a vertex first: the globe is
    // rotated about its centre before it is moved and scaled. Reordering the steps changes the
    // picture.
    for (const TransformStep& step : transformSteps()) {
        switch (step.kind) {
        case TransformStep::Kind::Translate:
            m = multiply(m, translationMatrix(step.x, step.y, step.z));
            break;
        case TransformStep::Kind::Scale:
            m = multiply(m, scaleMatrix(step.x, step.y, step.z));
            break;
        case TransformStep::Kind::Rotate:
            m = multiply(m, rotationMatrix(step.angle, step.x, step.y, step.z));
            break;
        }
    }
    return m;
}

std::array<int, 4> GlobeCamera::viewportForHiDPiBounds(double width, double height)
{
    return {0, 0, static_cast<int>(width), static_cast<int>(height)};
}

GlobeCamera::Frustum GlobeCamera::frustumForViewport(int width, int height) const
{
    Frustum frustum;
    // The frustum grows with the viewport, so a larger view shows more of the scene at the same
    // size: a width of 1000 gives about -0.084 to 0.084.
    frustum.left = -width * 0.5 / kFrustumPixelsPerUnit;
    frustum.right = width * 0.5 / kFrustumPixelsPerUnit;
    frustum.bottom = -height * 0.5 / kFrustumPixelsPerUnit;
    frustum.top = height * 0.5 / kFrustumPixelsPerUnit;
    frustum.zNear = zNear_;
    frustum.zFar = zFar_;
    return frustum;
}

Platform::GL::Matrix GlobeCamera::projectionMatrix(int width, int height) const
{
    const Frustum f = frustumForViewport(width, height);
    return Platform::GL::frustumMatrix(f.left, f.right, f.bottom, f.top, f.zNear, f.zFar);
}

GlobeProjection GlobeCamera::projection(double hiDPiWidth, double hiDPiHeight, float hiDPiScale) const
{
    // The projection matrix is built from the truncated viewport size, so both describe the same
    // pixels.
    const std::array<int, 4> viewport = viewportForHiDPiBounds(hiDPiWidth, hiDPiHeight);
    return GlobeProjection(modelViewMatrix(), projectionMatrix(viewport[2], viewport[3]), viewport, hiDPiScale);
}
