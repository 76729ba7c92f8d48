#include "Platform/Services/Maps/MapView.h"

#include "Platform/Services/Tiles/TileLoader.h"

#include <QPainter>
#include <QtMath>

#include <cmath>

namespace Platform {

bool CLLocationCoordinate2DIsValid(const CLLocationCoordinate2D& c)
{
    return std::isfinite(c.latitude) && std::isfinite(c.longitude) && c.latitude >= -90 && c.latitude <= 90
        && c.longitude >= -180 && c.longitude <= 180;
}

QPointF MKMapPointForCoordinate(const CLLocationCoordinate2D& c)
{
    const double lat = std::clamp(c.latitude, -85.0511287798, 85.0511287798) * M_PI / 180;
    const double x = (c.longitude + 180) / 360 * MKMapSizeWorld;
    const double y = (1 - std::log(std::tan(lat) + 1 / std::cos(lat)) / M_PI) / 2 * MKMapSizeWorld;
    return {x, y};
}

CLLocationCoordinate2D MKCoordinateForMapPoint(const QPointF& p)
{
    const double lon = p.x() / MKMapSizeWorld * 360 - 180;
    const double n = M_PI * (1 - 2 * p.y() / MKMapSizeWorld);
    return {std::atan(std::sinh(n)) * 180 / M_PI, lon};
}

QRectF mapRectForCoordinates(const QList<CLLocationCoordinate2D>&) { return QRectF(); }

void MapPointAnnotation::setCoordinate(const CLLocationCoordinate2D& c) { coordinate_ = c; }
void MapPointAnnotation::setTitle(const QString& t) { title_ = t; }
void MapPointAnnotation::setSubtitle(const QString& s) { subtitle_ = s; }

MapAnnotationView::MapAnnotationView(MapAnnotation* annotation, const QString& reuseIdentifier)
    : annotation_(annotation), reuseIdentifier_(reuseIdentifier)
{
}
void MapAnnotationView::setRightCalloutAccessory(std::function<void()> action, const QSizeF& size, const QImage& image)
{
    rightCalloutAction_ = std::move(action);
    rightCalloutSize_ = size;
    rightCalloutImage_ = image;
}
QSizeF MapAnnotationView::markerSize() const { return image_.isNull() ? QSizeF(16, 16) : QSizeF(image_.size()); }
QPointF MapAnnotationView::anchorInMarker() const { return QPointF(markerSize().width() / 2, markerSize().height() / 2); }
void MapAnnotationView::drawMarker(QPainter&) const {}

QColor MapPinAnnotationView::effectivePinColor() const { return pinTintColor_.isValid() ? pinTintColor_ : QColor(Qt::red); }
QSizeF MapPinAnnotationView::markerSize() const { return QSizeF(16, 28); }
QPointF MapPinAnnotationView::anchorInMarker() const { return QPointF(8, 28); }
void MapPinAnnotationView::drawMarker(QPainter&) const {}

MapPolyline::MapPolyline(const QList<CLLocationCoordinate2D>& coordinates) : coordinates_(coordinates) {}
QRectF MapPolyline::boundingMapRect() const { return boundingRect_; }

MapAnnotationViewRef MapViewDelegate::viewForAnnotation(MapView*, MapAnnotation*) { return {}; }
void MapViewDelegate::didSelectAnnotationView(MapView*, MapAnnotationView*) {}
void MapViewDelegate::didDeselectAnnotationView(MapView*, MapAnnotationView*) {}
void MapViewDelegate::calloutAccessoryControlTapped(MapView*, MapAnnotationView*) {}
void MapViewDelegate::regionDidChange(MapView*, bool) {}

struct MapView::Private {
    TileLoader* loader = nullptr;
    int mapType = 0;
    MapCamera camera;
    bool scroll = true, zoom = true, compass = false, zoomControls = false, buildings = true, poi = true, user = false;
    QList<MapAnnotationRef> annotations;
    QList<MapOverlayRef> overlays;
};

MapView::MapView(const QRectF& frame, QWidget* parent, TileLoader* loader) : View(frame, parent), d(new Private)
{
    d->loader = loader;
}
MapView::~MapView() = default;

int MapView::mapType() const { return d->mapType; }
void MapView::setMapType(int mapType) { d->mapType = mapType; }
QString MapView::attribution() const { return QString(); }
MapCamera MapView::camera() const { return d->camera; }
void MapView::setCamera(const MapCamera& camera, bool) { d->camera = camera; }
CLLocationCoordinate2D MapView::centerCoordinate() const { return d->camera.centerCoordinate; }
void MapView::setCenterCoordinate(const CLLocationCoordinate2D& c, bool) { d->camera.centerCoordinate = c; }
double MapView::zoomLevel() const { return MinimumZoomLevel; }
void MapView::setZoomLevel(double, bool) {}
double MapView::zoomLevelForAltitude(double, double, double) { return MinimumZoomLevel; }
double MapView::altitudeForZoomLevel(double, double, double) { return 0; }
QRectF MapView::visibleMapRect() const { return QRectF(); }
void MapView::setVisibleMapRect(const QRectF&, const QMarginsF&, bool) {}
bool MapView::isAnimatingCamera() const { return false; }
QPointF MapView::convertCoordinateToPoint(const CLLocationCoordinate2D&) const { return QPointF(); }
CLLocationCoordinate2D MapView::convertPointToCoordinate(const QPointF&) const { return {}; }
bool MapView::isScrollEnabled() const { return d->scroll; }
void MapView::setScrollEnabled(bool e) { d->scroll = e; }
bool MapView::isZoomEnabled() const { return d->zoom; }
void MapView::setZoomEnabled(bool e) { d->zoom = e; }
bool MapView::showsCompass() const { return d->compass; }
void MapView::setShowsCompass(bool s) { d->compass = s; }
bool MapView::showsZoomControls() const { return d->zoomControls; }
void MapView::setShowsZoomControls(bool s) { d->zoomControls = s; }
bool MapView::showsBuildings() const { return d->buildings; }
void MapView::setShowsBuildings(bool s) { d->buildings = s; }
bool MapView::showsPointsOfInterest() const { return d->poi; }
void MapView::setShowsPointsOfInterest(bool s) { d->poi = s; }
bool MapView::showsUserLocation() const { return d->user; }
void MapView::setShowsUserLocation(bool s) { d->user = s; }
QList<MapAnnotationRef> MapView::annotations() const { return d->annotations; }
void MapView::addAnnotation(MapAnnotation* a) { d->annotations.append(MapAnnotationRef(a)); }
void MapView::addAnnotations(const QList<MapAnnotationRef>& list) { d->annotations += list; }
void MapView::removeAnnotation(MapAnnotation* a) { d->annotations.removeAll(MapAnnotationRef(a)); }
void MapView::removeAnnotations(const QList<MapAnnotationRef>& list)
{
    for (const auto& a : list) removeAnnotation(a.get());
}
MapAnnotationView* MapView::viewForAnnotation(MapAnnotation*) const { return nullptr; }
QList<MapAnnotationRef> MapView::selectedAnnotations() const { return {}; }
void MapView::selectAnnotation(MapAnnotation*, bool) {}
void MapView::deselectAnnotation(MapAnnotation*, bool) {}
void MapView::showAnnotations(const QList<MapAnnotationRef>&, bool) {}
MapAnnotation* MapView::annotationAtPoint(const QPointF&) const { return nullptr; }
QList<MapOverlayRef> MapView::overlays() const { return d->overlays; }
void MapView::addOverlay(MapOverlay* o) { d->overlays.append(MapOverlayRef(o)); }
void MapView::addOverlays(const QList<MapOverlayRef>& list) { d->overlays += list; }
void MapView::removeOverlay(MapOverlay* o) { d->overlays.removeAll(MapOverlayRef(o)); }
void MapView::removeOverlays(const QList<MapOverlayRef>& list)
{
    for (const auto& o : list) removeOverlay(o.get());
}
TileLoader* MapView::tileLoader() const { return d->loader ? d->loader : &TileLoader::shared(); }
bool MapView::isOffline() const { return tileLoader()->isOffline(); }
void MapView::drawRect(const QRectF&) {}
void MapView::mousePressEvent(QMouseEvent* e) { View::mousePressEvent(e); }
void MapView::mouseMoveEvent(QMouseEvent* e) { View::mouseMoveEvent(e); }
void MapView::mouseReleaseEvent(QMouseEvent* e) { View::mouseReleaseEvent(e); }
void MapView::mouseDoubleClickEvent(QMouseEvent* e) { View::mouseDoubleClickEvent(e); }
void MapView::wheelEvent(QWheelEvent* e) { View::wheelEvent(e); }
void MapView::resizeEvent(QResizeEvent* e) { View::resizeEvent(e); }

} // namespace Platform
