#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeGeometry.h"
#include "Platform/UI/OpenGL/Math/GLMath.h"

#include <array>

// The globe view's projection at one moment: its model-view and projection
// matrices and viewport (as OpenGL reads them back, in backing-store pixels)
// and its backing scale. Points of the view are in its own points (origin at
// the bottom left); they are scaled to backing pixels on the way in and back
// on the way out. The view fills one from its matrices (the frame's saved
// model-view for picking); GlobeCamera makes one from its own state.
class GlobeProjection {
public:
    GlobeProjection() = default;
    GlobeProjection(const Platform::GL::Matrix& modelview, const Platform::GL::Matrix& projection,
                    const std::array<int, 4>& viewport, float hiDPiScale);

    const Platform::GL::Matrix& modelview() const { return modelview_; }
    const Platform::GL::Matrix& projection() const { return projection_; }
    const std::array<int, 4>& viewport() const { return viewport_; }
    float hiDPiScale() const { return hiDPiScale_; }

    // The model point under view point (x, y) at window depth 0 (the near
    // plane) … 1 (the far plane). The origin when the transform is singular.
    CartesianPoint getOGLPositionForX(float x, float y, float depth) const;
    // Model point (x, y, z) in the view: x and y in points, z the window
    // depth as it is. The origin when the point is at the eye's plane.
    CartesianPoint getViewPositionForX(float x, float y, float z) const;
    // Where the ray through view point (x, y) meets the sphere: false (and
    // out untouched) when it misses; otherwise out[0] is the far and out[1]
    // the near intersection, the one facing the camera, which every caller
    // uses. A ray grazing the sphere gives the same point twice.
    bool intersectionPoints(CartesianPoint out[2], float x, float y, const CartesianPoint& center,
                            float radius) const;

private:
    Platform::GL::Matrix modelview_ = Platform::GL::identityMatrix();
    Platform::GL::Matrix projection_ = Platform::GL::identityMatrix();
    std::array<int, 4> viewport_ = {0, 0, 1, 1};
    float hiDPiScale_ = 1;
};
