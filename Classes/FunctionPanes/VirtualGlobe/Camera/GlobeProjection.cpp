/*
 * Converts view points to model points and back through one fixed set of matrices, and finds where
 * the ray under a view point meets a sphere. The sphere test unprojects the same view point at the
 * near and far planes and solves a quadratic along the line between them. Nothing changes after
 * construction, and a failed conversion gives a default point instead of an error.
 */
#include "Classes/FunctionPanes/VirtualGlobe/Camera/GlobeProjection.h"

#include <cmath>

GlobeProjection::GlobeProjection(const Platform::GL::Matrix& modelview, const Platform::GL::Matrix& projection,
                                 const std::array<int, 4>& viewport, float hiDPiScale)
    : modelview_(modelview)
    , projection_(projection)
    , viewport_(viewport)
    , hiDPiScale_(hiDPiScale)
{
}

CartesianPoint GlobeProjection::getOGLPositionForX(float x, float y, float depth) const
{
    double objX = 0;
    double objY = 0;
    double objZ = 0;
    // Only x and y are scaled to pixels, since depth is already a window depth. At a scale of 2,
    // view x 100 is looked up at pixel 200.
    if (!Platform::GL::gluUnProject(double(x) * hiDPiScale_, double(y) * hiDPiScale_, depth, modelview_.data(),
                                    projection_.data(), viewport_.data(), &objX, &objY, &objZ))
        return {};
    return {static_cast<float>(objX), static_cast<float>(objY), static_cast<float>(objZ)};
}

CartesianPoint GlobeProjection::getViewPositionForX(float x, float y, float z) const
{
    double winX = 0;
    double winY = 0;
    double winZ = 0;
    if (!Platform::GL::gluProject(x, y, z, modelview_.data(), projection_.data(), viewport_.data(), &winX, &winY,
                                  &winZ))
        return {};
    return {static_cast<float>(winX / hiDPiScale_), static_cast<float>(winY / hiDPiScale_),
            static_cast<float>(winZ)};
}

bool GlobeProjection::intersectionPoints(CartesianPoint out[2], float x, float y, const CartesianPoint& center,
                                         float radius) const
{
    const CartesianPoint nearPoint = getOGLPositionForX(x, y, 0);
    const CartesianPoint farPoint = getOGLPositionForX(x, y, 1);
    const CartesianPoint d = {farPoint.x - nearPoint.x, farPoint.y - nearPoint.y, farPoint.z - nearPoint.z};
    const CartesianPoint m = {center.x - nearPoint.x, center.y - nearPoint.y, center.z - nearPoint.z};
    // Coefficients of a·t² + b·t + k = 0 for the point nearPoint + t·d on the sphere. With d = (0,
    // 0, −10), m = (0, 0, −5) and radius 1, a is 100, b is −100 and k is 24; disc is then 400 and
    // t is 0.6 and 0.4.
    const float a = dotProduct(d, d);
    const float b = -2.0f * dotProduct(m, d);
    const float k = dotProduct(m, m) - radius * radius;
    const double disc = double(b) * b - 4.0 * double(a) * k;
    // A degenerate ray (a = 0: the transform could not be inverted) meets
    // nothing.
    if (disc < 0 || a == 0) return false;
    const double root = std::sqrt(disc);
    // a is positive here, so adding the root gives the larger t and thus the far point. Swapping
    // the two would hand callers the back of the globe.
    const double t1 = (-b + root) / (2.0 * a);
    const double t2 = (-b - root) / (2.0 * a);
    const auto along = [&](double t) {
        return CartesianPoint{static_cast<float>(nearPoint.x + t * d.x), static_cast<float>(nearPoint.y + t * d.y),
                              static_cast<float>(nearPoint.z + t * d.z)};
    };
    out[0] = along(t1);
    out[1] = along(t2);
    return true;
}
