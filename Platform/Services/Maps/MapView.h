#pragma once

#include "Platform/Base/Guarded.h"
#include "Platform/Base/Object.h"
#include "Platform/Services/Maps/MapGeometry.h"
#include "Platform/UI/View.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;

namespace Platform {

class TileLoader;
class MapView;
class Button;

enum MKPinAnnotationColor { MKPinAnnotationColorRed = 0, MKPinAnnotationColorGreen = 1, MKPinAnnotationColorPurple = 2 };

// Where the camera looks from: straight down on centerCoordinate, altitude
// metres above it. The camera sees with a vertical field of view of 30°, so
// the view's height shows 2·tan(15°)·altitude metres of ground at the centre's
// latitude; that gives the zoom level of the raster tiles (fractional levels
// scale the tiles of the level below).
struct MapCamera {
    CLLocationCoordinate2D centerCoordinate;
    double altitude = 0;
};

// --- Annotations ----------------------------------------------------------

// Something with a place on the map. The map reads the values when it draws;
// a point annotation announces its changes, so a moved pin moves at once.
class MapAnnotation : public Object {
public:
    virtual CLLocationCoordinate2D coordinate() const = 0;
    virtual QString title() const { return QString(); }
    virtual QString subtitle() const { return QString(); }

    // Subclasses announce a new "coordinate", "title" or "subtitle" with
    // will/didChangeValueForKey (or changeValueForKey); the maps showing the
    // annotation follow at once.
    void didChangeValueForKey(const QString& key) override;

protected:
    // Tells the maps showing the annotation without going through key-value
    // observation (which only runs while someone observes the annotation).
    void announceChangeToMaps(const QString& key);

private:
    friend class MapView;
    QList<MapView*> maps_; // the maps showing it; thousands of pins need no observation records
};
using MapAnnotationRef = Ref<MapAnnotation>;

// Observable keys "coordinate", "title", "subtitle".
class MapPointAnnotation : public MapAnnotation {
public:
    CLLocationCoordinate2D coordinate() const override { return coordinate_; }
    void setCoordinate(const CLLocationCoordinate2D& coordinate);
    QString title() const override { return title_; }
    void setTitle(const QString& title);
    QString subtitle() const override { return subtitle_; }
    void setSubtitle(const QString& subtitle);

    // "coordinate" reads as a map of "latitude" and "longitude".
    QVariant valueForKey(const QString& key) const override;

private:
    CLLocationCoordinate2D coordinate_;
    QString title_;
    QString subtitle_;
};

// How an annotation is drawn, made by the map's delegate for each annotation
// it adds (no widget per pin: the map draws them all). Its frame is in the
// map view's coordinates while the annotation is in view.
class MapAnnotationView : public Object {
public:
    explicit MapAnnotationView(MapAnnotation* annotation, const QString& reuseIdentifier = QString());

    MapAnnotation* annotation() const { return annotation_.get(); }
    QString reuseIdentifier() const { return reuseIdentifier_; }

    bool canShowCallout() const { return canShowCallout_; }
    void setCanShowCallout(bool flag) { canShowCallout_ = flag; }
    // A custom marker instead of the pin; its centre sits on the coordinate,
    // moved by centerOffset (points, y down).
    QImage image() const { return image_; }
    void setImage(const QImage& image) { image_ = image; }
    QPointF centerOffset() const { return centerOffset_; }
    void setCenterOffset(const QPointF& offset) { centerOffset_ = offset; }

    // The callout's right accessory: a borderless button of the given size
    // (16 × 16 by default) that runs action when clicked; the map's delegate
    // then hears calloutAccessoryControlTapped as well.
    bool hasRightCalloutAccessory() const { return static_cast<bool>(rightCalloutAction_); }
    void setRightCalloutAccessory(std::function<void()> action, const QSizeF& size = QSizeF(16, 16),
                                  const QImage& image = QImage());
    const std::function<void()>& rightCalloutAction() const { return rightCalloutAction_; }
    QSizeF rightCalloutAccessorySize() const { return rightCalloutSize_; }
    QImage rightCalloutAccessoryImage() const { return rightCalloutImage_; }

    bool isSelected() const { return selected_; }
    // The marker's rectangle in the map view, worked out when asked (a map
    // moving its camera does not touch its thousands of markers); empty
    // while the annotation is on no map.
    QRectF frame() const;

    // The marker's size and where the coordinate lies in it (y down).
    virtual QSizeF markerSize() const;
    virtual QPointF anchorInMarker() const;
    // Draws the marker with its anchor at the origin of painter.
    virtual void drawMarker(QPainter& painter) const;

private:
    friend class MapView;
    MapAnnotationRef annotation_;
    QString reuseIdentifier_;
    bool canShowCallout_ = false;
    QImage image_;
    QPointF centerOffset_;
    std::function<void()> rightCalloutAction_;
    QSizeF rightCalloutSize_{16, 16};
    QImage rightCalloutImage_;
    bool selected_ = false;
    QPointer<MapView> map_;
};
using MapAnnotationViewRef = Ref<MapAnnotationView>;

// The classic pin: a round head on a needle whose tip is the coordinate.
class MapPinAnnotationView : public MapAnnotationView {
public:
    using MapAnnotationView::MapAnnotationView;
    MKPinAnnotationColor pinColor() const { return pinColor_; }
    void setPinColor(MKPinAnnotationColor color) { pinColor_ = color; }
    // Any colour; overrides pinColor when valid.
    QColor pinTintColor() const { return pinTintColor_; }
    void setPinTintColor(const QColor& color) { pinTintColor_ = color; }
    // The colour the head is drawn in.
    QColor effectivePinColor() const;

    QSizeF markerSize() const override;
    QPointF anchorInMarker() const override;
    void drawMarker(QPainter& painter) const override;

private:
    MKPinAnnotationColor pinColor_ = MKPinAnnotationColorRed;
    QColor pinTintColor_;
};

// --- Overlays -------------------------------------------------------------

class MapOverlay : public Object {
public:
    // The map rectangle the overlay covers (for culling).
    virtual QRectF boundingMapRect() const = 0;
};
using MapOverlayRef = Ref<MapOverlay>;

// A line through coordinates (a life path, a migration), drawn in its own
// style, optionally with an arrow head at each later point.
class MapPolyline : public MapOverlay {
public:
    explicit MapPolyline(const QList<CLLocationCoordinate2D>& coordinates);
    const QList<CLLocationCoordinate2D>& coordinates() const { return coordinates_; }
    QRectF boundingMapRect() const override;

    QColor strokeColor() const { return strokeColor_; }
    void setStrokeColor(const QColor& color) { strokeColor_ = color; }
    double lineWidth() const { return lineWidth_; }
    void setLineWidth(double width) { lineWidth_ = width; }
    bool isDashed() const { return dashed_; }
    void setDashed(bool dashed) { dashed_ = dashed; }
    bool showsArrows() const { return arrows_; }
    void setShowsArrows(bool arrows) { arrows_ = arrows; }

private:
    QList<CLLocationCoordinate2D> coordinates_;
    QRectF boundingRect_;
    QColor strokeColor_{0, 90, 200, 200};
    double lineWidth_ = 2;
    bool dashed_ = false;
    bool arrows_ = false;
};

// --- The map --------------------------------------------------------------

class MapViewDelegate {
public:
    virtual ~MapViewDelegate() = default;
    // A new view for an annotation being added; null gives a red pin without callout.
    virtual MapAnnotationViewRef viewForAnnotation(MapView* mapView, MapAnnotation* annotation);
    virtual void didSelectAnnotationView(MapView* mapView, MapAnnotationView* view);
    virtual void didDeselectAnnotationView(MapView* mapView, MapAnnotationView* view);
    // After the accessory's own action ran.
    virtual void calloutAccessoryControlTapped(MapView* mapView, MapAnnotationView* view);
    // After a camera move ended (a user's drag or zoom, or an animation).
    virtual void regionDidChange(MapView* mapView, bool animated);
};

// A slippy map of raster tiles with annotations, callouts and line overlays.
// Dragging pans, the wheel and double clicks zoom around the pointer, a
// click on a marker selects it (and shows its callout when it can), a click
// elsewhere deselects. Animated camera moves run on the run loop's timers, so
// tests drive them with the virtual clock. Without tiles (offline, or a
// server that fails) the map draws a plain grid and says so; markers and
// lines are drawn all the same. The tile set's attribution is always shown in
// the bottom right corner.
class MapView : public View {
    Q_OBJECT

public:
    // loader null: TileLoader::shared().
    explicit MapView(const QRectF& frame = QRectF(), QWidget* parent = nullptr, TileLoader* loader = nullptr);
    ~MapView() override;

    // With more overlays than this the map is crowded: lines are drawn
    // hairline thin, without arrow heads.
    static constexpr int CrowdedOverlayCount = 2000;

    MapViewDelegate* delegate() const { return delegate_; }
    void setDelegate(MapViewDelegate* delegate) { delegate_ = delegate; }

    int mapType() const;
    void setMapType(int mapType); // MKMapType; others read as standard
    QString attribution() const;

    // --- Camera
    MapCamera camera() const;
    void setCamera(const MapCamera& camera, bool animated = false);
    CLLocationCoordinate2D centerCoordinate() const;
    void setCenterCoordinate(const CLLocationCoordinate2D& coordinate, bool animated = false);
    // The tile zoom level the camera gives in this view (fractional).
    double zoomLevel() const;
    void setZoomLevel(double zoom, bool animated = false);
    static double zoomLevelForAltitude(double altitude, double latitude, double viewHeight);
    static double altitudeForZoomLevel(double zoom, double latitude, double viewHeight);
    static constexpr double MinimumZoomLevel = 1;
    static constexpr double MaximumZoomLevel = 19;
    QRectF visibleMapRect() const;
    // Fits rect (map points) inside the view less padding (points).
    void setVisibleMapRect(const QRectF& rect, const QMarginsF& edgePadding = QMarginsF(), bool animated = false);
    bool isAnimatingCamera() const;

    // Conversions between the view (its own coordinates, y down) and the map.
    QPointF convertCoordinateToPoint(const CLLocationCoordinate2D& coordinate) const;
    CLLocationCoordinate2D convertPointToCoordinate(const QPointF& point) const;

    // --- Interaction and decorations
    bool isScrollEnabled() const;
    void setScrollEnabled(bool enabled);
    bool isZoomEnabled() const;
    void setZoomEnabled(bool enabled);
    bool showsCompass() const;
    void setShowsCompass(bool shows);
    bool showsZoomControls() const;
    void setShowsZoomControls(bool shows);
    // Raster tiles carry their buildings and points of interest; the flags
    // are kept for callers but change nothing drawn.
    bool showsBuildings() const;
    void setShowsBuildings(bool shows);
    bool showsPointsOfInterest() const;
    void setShowsPointsOfInterest(bool shows);
    // Draws the user's position when the system's location services answer one.
    bool showsUserLocation() const;
    void setShowsUserLocation(bool shows);

    // --- Annotations
    QList<MapAnnotationRef> annotations() const;
    void addAnnotation(MapAnnotation* annotation);
    void addAnnotations(const QList<MapAnnotationRef>& annotations);
    void removeAnnotation(MapAnnotation* annotation);
    void removeAnnotations(const QList<MapAnnotationRef>& annotations);
    // The view the delegate made for the annotation while it is on the map.
    MapAnnotationView* viewForAnnotation(MapAnnotation* annotation) const;
    QList<MapAnnotationRef> selectedAnnotations() const;
    void selectAnnotation(MapAnnotation* annotation, bool animated = false);
    void deselectAnnotation(MapAnnotation* annotation, bool animated = false);
    // Moves the camera so that every given annotation is in view, with a
    // margin; one annotation is centred at the current zoom level.
    void showAnnotations(const QList<MapAnnotationRef>& annotations, bool animated = false);
    // The annotation whose marker is under point (view coordinates), topmost first.
    MapAnnotation* annotationAtPoint(const QPointF& point) const;
    // While a callout is shown: its bubble (view coordinates) and its
    // accessory button (null without one).
    QRectF calloutRect() const;
    Button* calloutAccessoryButton() const;

    // --- Overlays
    QList<MapOverlayRef> overlays() const;
    void addOverlay(MapOverlay* overlay);
    void addOverlays(const QList<MapOverlayRef>& overlays);
    void removeOverlay(MapOverlay* overlay);
    void removeOverlays(const QList<MapOverlayRef>& overlays);

    // --- Tiles
    TileLoader* tileLoader() const;
    // No tile could be fetched for want of a connection.
    bool isOffline() const;

    void drawRect(const QRectF& dirtyRect) override;
    bool isFlipped() const override { return true; }

Q_SIGNALS:
    void cameraChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Private;
    struct Entry;
    struct Placed;
    double maximumZoom() const;
    QPointF clampedCentre(const QPointF& centre, double zoom) const;
    void setCameraState(const QPointF& centre, double zoom);
    void cameraDidMove();
    void moveCamera(const QPointF& centre, double zoom, bool animated, bool announce = true);
    void syncSize() const;
    void sizeDidChange();
    bool isVisibleForAnimation() const;
    void stepAnimation();
    void stopAnimation();
    void regionChanged(bool animated);
    QPointF viewPointForMapPoint(const QPointF& mapPoint) const;
    QPointF mapPointForViewPoint(const QPointF& point) const;
    void rebuildIndex() const;
    std::vector<Placed> placedMarkers() const;
    Entry* calloutEntry() const;
    void layoutCallout();
    void calloutAccessoryClicked();
    void drawTiles(QPainter& painter);
    void drawOverlays(QPainter& painter);
    void drawMarkers(QPainter& painter);
    void drawCallout(QPainter& painter);
    void drawControls(QPainter& painter);
    void drawStatus(QPainter& painter);
    bool handleControlClick(const QPointF& point);
    void zoomAround(const QPointF& point, double delta, bool animated, bool announce = true);
    void handleClick(const QPointF& point);
    friend class MapAnnotation;
    friend class MapAnnotationView;
    void annotationDidChange(MapAnnotation* annotation, const QString& key);

    std::unique_ptr<Private> d;
    Platform::Guarded<MapViewDelegate> delegate_;
};

} // namespace Platform
