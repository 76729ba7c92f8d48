/*
 * Converts between geographic coordinates and points on a square Mercator map with sides of
 * MKMapSizeWorld, where x grows eastward and y southward. Rectangles and regions are built from
 * these point conversions. Latitudes are clamped to the range the map shows, and longitudes read
 * back from points are wrapped round the world.
 */
#include "Platform/Services/Maps/MapGeometry.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace Platform {

double MKMapPointWrappedX(double x)
{
    x = std::fmod(x, MKMapSizeWorld);
    // fmod keeps the sign of x, so negative results are moved up one turn: -0.25 of a world
    // becomes 0.75.
    return x < 0 ? x + MKMapSizeWorld : x;
}

// --- Coordinates ------------------------------------------------------------

bool CLLocationCoordinate2DIsValid(const CLLocationCoordinate2D& c)
{
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90 && c.latitude <= 90
        && c.longitude >= -180 && c.longitude <= 180;
}

QPointF MKMapPointForCoordinate(const CLLocationCoordinate2D& c)
{
    // The clamp keeps the tangent below finite, as the projection runs to infinity at the poles.
    // Latitude 0 gives log(1) = 0 and so y at half the world.
    const double latitude = qDegreesToRadians(std::clamp(c.latitude, -MKMapMaximumLatitude, MKMapMaximumLatitude));
    const double x = (c.longitude + 180) / 360 * MKMapSizeWorld;
    const double y = (0.5 - std::log(std::tan(M_PI / 4 + latitude / 2)) / (2 * M_PI)) * MKMapSizeWorld;
    return {x, y};
}

CLLocationCoordinate2D MKCoordinateForMapPoint(const QPointF& p)
{
    // x beyond the world is another turn round it.
    double longitude = p.x() / MKMapSizeWorld * 360 - 180;
    // At 1.25 worlds the longitude comes to 270, and wrapping to 0.25 gives -90. The right edge,
    // 180, becomes -180.
    if (longitude < -180 || longitude >= 180) longitude = MKMapPointWrappedX(p.x()) / MKMapSizeWorld * 360 - 180;
    const double n = M_PI * (1 - 2 * p.y() / MKMapSizeWorld);
    const double latitude = std::clamp(qRadiansToDegrees(std::atan(std::sinh(n))), -MKMapMaximumLatitude, MKMapMaximumLatitude);
    return {latitude, longitude};
}

QRectF mapRectForCoordinates(const QList<CLLocationCoordinate2D>& coordinates)
{
    if (coordinates.isEmpty()) return MKMapRectNull();
    // The edges start inside out so that the first point sets all four; a single coordinate gives
    // a rectangle of zero size.
    double left = MKMapSizeWorld, top = MKMapSizeWorld, right = 0, bottom = 0;
    for (const CLLocationCoordinate2D& c : coordinates) {
        const QPointF p = MKMapPointForCoordinate(c);
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

QRectF MKMapRectForCoordinateRegion(const MKCoordinateRegion& region)
{
    const MKCoordinateSpan& span = region.span;
    if (!CLLocationCoordinate2DIsValid(region.center) || !std::isfinite(span.latitudeDelta)
        || !std::isfinite(span.longitudeDelta) || span.latitudeDelta < 0 || span.longitudeDelta < 0)
        return MKMapRectNull();
    const QPointF centre = MKMapPointForCoordinate(region.center);
    const double north = MKMapPointForCoordinate({std::min(90.0, region.center.latitude + span.latitudeDelta / 2), 0}).y();
    const double south = MKMapPointForCoordinate({std::max(-90.0, region.center.latitude - span.latitudeDelta / 2), 0}).y();
    // Mercator stretches towards the poles, so the two halves differ. For centre 60 and a span of
    // 20 degrees, north takes about 0.067 of the world and south 0.049; using the larger keeps the
    // centre and shows both, at a height of about 0.133.
    const double halfHeight = std::max(centre.y() - north, south - centre.y());
    // Longitude is linear: 90 degrees make a quarter of the world, and anything beyond 360 counts
    // as one full turn. The left edge is not wrapped and may be negative.
    const double width = std::min(span.longitudeDelta, 360.0) / 360 * MKMapSizeWorld;
    return QRectF(centre.x() - width / 2, centre.y() - halfHeight, width, 2 * halfHeight);
}

MKCoordinateRegion MKCoordinateRegionForMapRect(const QRectF& rect)
{
    if (MKMapRectIsNull(rect)) return {};
    const CLLocationCoordinate2D centre = MKCoordinateForMapPoint(rect.center());
    const double north = MKCoordinateForMapPoint(QPointF(rect.center().x(), rect.top())).latitude;
    const double south = MKCoordinateForMapPoint(QPointF(rect.center().x(), rect.bottom())).latitude;
    // The latitude span is measured between the edges, while the centre comes from the middle of
    // the rectangle, so away from the equator it need not be their mean.
    return {centre, {north - south, rect.width() / MKMapSizeWorld * 360}};
}

} // namespace Platform
