#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

namespace Platform {

// --- Coordinates and map points -------------------------------------------

// Degrees; latitude −90…90, longitude −180…180. 0 is a real value (the
// equator, the prime meridian), never "none".
struct CLLocationCoordinate2D {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const CLLocationCoordinate2D& other) const = default;
};
inline CLLocationCoordinate2D CLLocationCoordinate2DMake(double latitude, double longitude)
{
    return {latitude, longitude};
}
// Finite and within the ranges above.
bool CLLocationCoordinate2DIsValid(const CLLocationCoordinate2D& coordinate);

// Map points: the spherical Mercator plane, the world MKMapSizeWorld points
// square (256-point tiles at zoom level 20), x to the east from 180° W, y to
// the south from the top edge (about 85.05° N). Map rectangles are QRectF in
// map points; a null QRectF stands for MKMapRectNull.
inline constexpr double MKMapSizeWorld = 268435456.0;
QPointF MKMapPointForCoordinate(const CLLocationCoordinate2D& coordinate);
CLLocationCoordinate2D MKCoordinateForMapPoint(const QPointF& mapPoint);
inline QRectF MKMapRectNull() { return QRectF(); }
inline bool MKMapRectIsNull(const QRectF& rect) { return rect.isNull(); }
// The smallest map rectangle holding every coordinate (null for none).
QRectF mapRectForCoordinates(const QList<CLLocationCoordinate2D>& coordinates);

// Where the square world ends, north and south (degrees).
inline constexpr double MKMapMaximumLatitude = 85.0511287798066;
// x taken round the world into 0 ..< MKMapSizeWorld.
double MKMapPointWrappedX(double x);

// A region of the map in degrees: a centre, and the latitudes and longitudes
// it spans around it.
struct MKCoordinateSpan {
    double latitudeDelta = 0;
    double longitudeDelta = 0;
    bool operator==(const MKCoordinateSpan& other) const = default;
};
struct MKCoordinateRegion {
    CLLocationCoordinate2D center;
    MKCoordinateSpan span;
    bool operator==(const MKCoordinateRegion& other) const = default;
};
inline MKCoordinateRegion MKCoordinateRegionMake(const CLLocationCoordinate2D& center, const MKCoordinateSpan& span)
{
    return {center, span};
}
// The map rectangle centred on the region's centre that holds all of it:
// the span of longitudes wide, and high enough for the latitude farther from
// the centre on either side (Mercator stretches towards the poles). Null for
// an invalid centre or a negative or non-finite span.
QRectF MKMapRectForCoordinateRegion(const MKCoordinateRegion& region);
// The region of a map rectangle: its centre's coordinate and the degrees
// between its edges.
MKCoordinateRegion MKCoordinateRegionForMapRect(const QRectF& rect);

enum MKMapType { MKMapTypeStandard = 0, MKMapTypeSatellite = 1, MKMapTypeHybrid = 2 };

} // namespace Platform
