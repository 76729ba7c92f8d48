#pragma once

// The camera of the three-dimensional tree: it orbits a centre (the selected
// object) at a distance given by a zoom level. Pure arithmetic on
// PlatformGLMath's double matrices, so that picking and the limits are the
// same with and without a context.
//
// turn (xRot): degrees about the vertical axis, any value. tilt (yRot):
// degrees above the horizontal plane, limited so that the tree is never seen
// straight from above or below. level (mouseScale): 0 shows the tree from the
// reference distance, each unit brings the camera about 5 % closer
// (distance = reference · e^(−level/20)), limited so that the tree never
// vanishes and the camera never enters the centred object.

#include "Platform/UI/OpenGL/Math/GLMath.h"

#include <QPointF>
#include <QSizeF>
#include <QVector3D>

class VirtualTreeCamera {
public:
    static constexpr double maximumTilt = 80;
    static constexpr double fieldOfView = 40; // vertical, degrees

    QVector3D centre;

    double turn() const { return turn_; }
    void setTurn(double degrees) { turn_ = degrees; }
    double tilt() const { return tilt_; }
    void setTilt(double degrees);
    double level() const { return level_; }
    void setLevel(double level);
    double minimumLevel() const { return minimumLevel_; }
    double maximumLevel() const { return maximumLevel_; }

    // The extents the limits follow: the radius of the whole tree around its
    // middle (seen from any centre it must not vanish) and the radius of the
    // centred object (the camera stays outside it).
    void setExtents(double treeRadius, double centredObjectRadius);
    double referenceDistance() const { return reference_; }
    double distance() const;

    // Backing-store pixels.
    void setViewportSize(const QSizeF& size);
    QSizeF viewportSize() const { return viewport_; }

    Platform::GL::Matrix projection() const;
    Platform::GL::Matrix modelView() const;
    void viewport(int out[4]) const;
    QVector3D eye() const;

    // The ray through a point of the viewport (pixels, y up): origin on the
    // near plane, unit direction. False for a degenerate view.
    bool rayAt(const QPointF& point, QVector3D* origin, QVector3D* direction) const;
    // A point of tree space on the viewport (pixels, y up); false behind the eye.
    bool project(const QVector3D& point, QPointF* onScreen) const;
    // Pixels one unit of tree space covers at an eye distance.
    double pixelsPerUnitAt(double eyeDistance) const;

private:
    double nearPlane() const;
    double farPlane() const;
    void clampLevel();

    double turn_ = 0;
    double tilt_ = 15;
    double level_ = 0;
    double treeRadius_ = 10;
    double objectRadius_ = 1;
    double reference_ = 40;
    double minimumLevel_ = -30;
    double maximumLevel_ = 30;
    QSizeF viewport_{800, 600};
};
