/*
 * Turns a centre, two angles and a zoom level into the matrices, rays and screen positions that
 * drawing and picking need. Extents set the reference distance and the zoom limits, the level then
 * gives the distance, and the near and far planes follow from that distance. Nothing derived is
 * cached except the reference and the limits, so a change of centre, angle or viewport counts from
 * the next call on.
 */
#include "OrvantaCore/VirtualTree/VirtualTreeCamera.h"

#include <algorithm>
#include <cmath>

using namespace Platform::GL;

void VirtualTreeCamera::setTilt(double degrees)
{
    // std::clamp passes NaN through, and it would then spoil every matrix, so a non-finite angle
    // leaves the old tilt.
    if (!std::isfinite(degrees)) return;
    tilt_ = std::clamp(degrees, -maximumTilt, maximumTilt);
}

void VirtualTreeCamera::setLevel(double level)
{
    if (!std::isfinite(level)) return;
    level_ = level;
    clampLevel();
}

void VirtualTreeCamera::setExtents(double treeRadius, double centredObjectRadius)
{
    // The floors keep the divisions and logarithms below finite for an empty or flat tree.
    treeRadius_ = std::max(1e-3, treeRadius);
    objectRadius_ = std::max(1e-3, centredObjectRadius);
    // The reference shows a few generations around the centre.
    reference_ = std::max(12 * objectRadius_, 1.0);
    const double halfAngle = fieldOfView / 2 * M_PI / 180;
    // Farthest: the whole tree just fills the view; beyond, it would only shrink away.
    const double farthest = std::max(reference_, treeRadius_ * (1 + 1.15 / std::tan(halfAngle)));
    // Nearest: the centred object's bounds and the near plane stay in front of the eye.
    const double nearest = std::min(reference_, 1.6 * objectRadius_);
    // The level is the inverse of distance(). With a tree radius of 10 and an object radius of 1
    // the reference is 12, farthest about 41.6 and nearest 1.6, so levels run from about -24.9 to
    // 40.3. Level 0 always lies inside, which keeps the clamp's bounds in order.
    minimumLevel_ = -20 * std::log(farthest / reference_);
    maximumLevel_ = -20 * std::log(nearest / reference_);
    clampLevel();
}

void VirtualTreeCamera::clampLevel() { level_ = std::clamp(level_, minimumLevel_, maximumLevel_); }

double VirtualTreeCamera::distance() const { return reference_ * std::exp(-level_ / 20); }

void VirtualTreeCamera::setViewportSize(const QSizeF& size)
{
    // Keeping the last usable size protects projection() from dividing by a zero height.
    if (size.width() >= 1 && size.height() >= 1) viewport_ = size;
}

// Objects between the eye and the centre stay in front of the near plane.
double VirtualTreeCamera::nearPlane() const { return distance() * 0.05; }

double VirtualTreeCamera::farPlane() const { return distance() + 2.5 * treeRadius_ + 4 * objectRadius_; }

Matrix VirtualTreeCamera::projection() const
{
    const double zNear = nearPlane(), zFar = farPlane();
    const double top = zNear * std::tan(fieldOfView / 2 * M_PI / 180);
    const double right = top * viewport_.width() / viewport_.height();
    return frustumMatrix(-right, right, -top, top, zNear, zFar);
}

Matrix VirtualTreeCamera::modelView() const
{
    // A point passes these steps from last to first: centre moved to the origin, turn, tilt, then
    // pushed away from the eye.
    Matrix m = translationMatrix(0, 0, -distance());
    m = multiply(m, rotationMatrix(tilt_, 1, 0, 0));
    m = multiply(m, rotationMatrix(turn_, 0, 1, 0));
    return multiply(m, translationMatrix(-centre.x(), -centre.y(), -centre.z()));
}

void VirtualTreeCamera::viewport(int out[4]) const
{
    out[0] = 0;
    out[1] = 0;
    out[2] = int(std::lround(viewport_.width()));
    out[3] = int(std::lround(viewport_.height()));
}

QVector3D VirtualTreeCamera::eye() const
{
    Matrix inverse;
    if (!invert(modelView(), inverse)) return centre;
    // The translation column of the inverse is where the eye space origin lies in the tree.
    return QVector3D(float(inverse[12]), float(inverse[13]), float(inverse[14]));
}

bool VirtualTreeCamera::rayAt(const QPointF& point, QVector3D* origin, QVector3D* direction) const
{
    const Matrix model = modelView(), proj = projection();
    int view[4];
    viewport(view);
    double x0, y0, z0, x1, y1, z1;
    if (!gluUnProject(point.x(), point.y(), 0, model.data(), proj.data(), view, &x0, &y0, &z0)
        || !gluUnProject(point.x(), point.y(), 1, model.data(), proj.data(), view, &x1, &y1, &z1))
        return false;
    const QVector3D a{float(x0), float(y0), float(z0)}, b{float(x1), float(y1), float(z1)};
    // Two equal points give no direction to normalize.
    if ((b - a).lengthSquared() <= 0) return false;
    *origin = a;
    *direction = (b - a).normalized();
    return true;
}

bool VirtualTreeCamera::project(const QVector3D& point, QPointF* onScreen) const
{
    const Matrix model = modelView(), proj = projection();
    int view[4];
    viewport(view);
    // Behind the eye: w of the clip coordinates is the negated eye z.
    const double eyeZ = model[2] * point.x() + model[6] * point.y() + model[10] * point.z() + model[14];
    if (eyeZ >= 0) return false;
    double x, y, z;
    if (!gluProject(point.x(), point.y(), point.z(), model.data(), proj.data(), view, &x, &y, &z)) return false;
    *onScreen = QPointF(x, y);
    return true;
}

double VirtualTreeCamera::pixelsPerUnitAt(double eyeDistance) const
{
    const double d = std::max(eyeDistance, 1e-6);
    // At distance 12 the view is about 8.74 units high, so a 600 pixel viewport gives about 69
    // pixels per unit.
    return viewport_.height() / (2 * d * std::tan(fieldOfView / 2 * M_PI / 180));
}
