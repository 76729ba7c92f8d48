/*
 * Shows a pannable, zoomable tile map with markers, a callout, line overlays and controls. The
 * camera is a centre in map points and a zoom level. Public setters and input go through
 * moveCamera or setCameraState, which clamp both, lay out the callout again and ask for a repaint.
 * Methods that depend on the widget's size call syncSize first, since resize events can come late,
 * and a camera set before there is a height is kept and applied then. Markers are owned by a list
 * in order of adding and drawn through an index sorted by latitude, rebuilt when next needed.
 * Delegate calls can change the map, so the code around them works on copies and looks things up
 * again.
 */
#include "Platform/Services/Maps/MapView.h"

#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Services/Maps/MapTileDrawing.h"
#include "Platform/Services/Tiles/TileLoader.h"
#include "Platform/UI/Button.h"
#include "Platform/UI/Fonts.h"
#include "Platform/UI/GraphicsContext.h"

#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintDevice>
#include <QRadialGradient>
#include <QSet>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace Platform {

namespace MapViewDetail {

// Also bounds the cosine below, which would otherwise reach zero at the poles and ruin the
// altitude formulas.
constexpr double MaxLatitude = MKMapMaximumLatitude;
constexpr double EarthCircumference = 40075016.685578488; // metres at the equator
constexpr double TileSize = 256;
constexpr double WorldZoom = MapTileDrawing::WorldZoom;
constexpr double AnimationDuration = 0.35;
constexpr double AnimationStep = 1.0 / 60;
// Serves both decisions: a press that moves up to 3 points stays a click, and going beyond that
// starts a drag.
constexpr double ClickSlop = 3;
// Two notches make one level, which doubles the scale.
constexpr double WheelZoomPerNotch = 0.5;
constexpr double WheelSettleSeconds = 0.3;
constexpr double CullMargin = 64;                          // view points around the view where markers still count

double wrapX(double x) { return MKMapPointWrappedX(x); }

// A cubic that speeds up to the middle and mirrors itself after it: 0.25 gives 0.0625, 0.75 gives
// 0.9375, and both branches meet at 0.5.
double easeInOut(double t)
{
    return t < 0.5 ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3) / 2;
}

// Half of the 30 degrees the camera is taken to see from top to bottom.
double tan15() { return std::tan(qDegreesToRadians(15.0)); }

double cosLatitude(double latitude)
{
    return std::cos(qDegreesToRadians(std::clamp(latitude, -MaxLatitude, MaxLatitude)));
}

// Pins are drawn from one picture per colour and scale, so thousands of them
// cost a blit each.
QImage pinImage(const QColor& color, qreal dpr)
{
    // Shared by the maps of the process and not emptied here: it holds one picture for each colour
    // and scale that was ever drawn.
    static QHash<QPair<QRgb, int>, QImage> cache;
    // The scale is kept in whole hundredths, so 1.25 becomes 125 and tiny floating-point
    // differences do not make a second picture.
    const QPair<QRgb, int> key(color.rgba(), qRound(dpr * 100));
    auto found = cache.constFind(key);
    if (found != cache.constEnd()) return *found;

    // Must agree with markerSize and anchorInMarker of MapPinAnnotationView: the needle runs down
    // x = 8 to the bottom edge, and that is the spot put on the coordinate.
    const QSizeF size(16, 28);
    QImage image(qCeil(size.width() * dpr), qCeil(size.height() * dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The needle, a little darker on one side.
    painter.setPen(QPen(QColor(90, 90, 90), 1.6, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(8, 12), QPointF(8, 27.4));
    painter.setPen(QPen(QColor(170, 170, 170), 0.6));
    painter.drawLine(QPointF(8.5, 13), QPointF(8.5, 26.5));
    // The head: a lit ball.
    const QPointF centre(8, 7);
    QRadialGradient gradient(centre + QPointF(-2, -2), 8);
    gradient.setColorAt(0, color.lighter(160));
    gradient.setColorAt(0.45, color);
    gradient.setColorAt(1, color.darker(140));
    painter.setBrush(gradient);
    painter.setPen(QPen(color.darker(170), 0.8));
    painter.drawEllipse(centre, 6.4, 6.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 150));
    painter.drawEllipse(centre + QPointF(-2.2, -2.4), 1.6, 1.3);
    // The painter has to let go of the picture before it is shared with the cache.
    painter.end();
    cache.insert(key, image);
    return image;
}

QColor pinColor(MKPinAnnotationColor color)
{
    switch (color) {
    case MKPinAnnotationColorGreen: return QColor(46, 174, 52);
    case MKPinAnnotationColorPurple: return QColor(150, 70, 200);
    case MKPinAnnotationColorRed:
    default: return QColor(222, 40, 36);
    }
}

} // namespace MapViewDetail

// --- Annotations ------------------------------------------------------------

void MapAnnotation::didChangeValueForKey(const QString& key)
{
    Object::didChangeValueForKey(key);
    announceChangeToMaps(key);
}

void MapAnnotation::announceChangeToMaps(const QString& key)
{
    if (maps_.isEmpty()) return;
    // Holds the annotation while the maps are told, as a map's reaction could release the last
    // other reference.
    const Ref<MapAnnotation> keep(this);
    // Maps may come and go from maps_ during the loop. The copy keeps the iteration valid, and the
    // check before each call passes over a map that has left since.
    const QList<MapView*> maps = maps_;
    for (MapView* map : maps)
        if (maps_.contains(map)) map->annotationDidChange(this, key);
}

// Without observers changeValueForKey sends no didChangeValueForKey, so the
// maps are told here; with them they may hear it twice, which costs nothing.
void MapPointAnnotation::setCoordinate(const CLLocationCoordinate2D& coordinate)
{
    // Setting the same place again tells neither observers nor maps.
    if (coordinate == coordinate_) return;
    const QString key = QStringLiteral("coordinate");
    changeValueForKey(key, [&] { coordinate_ = coordinate; });
    if (!hasObservers()) announceChangeToMaps(key);
}

void MapPointAnnotation::setTitle(const QString& title)
{
    // QString treats null and empty as equal, so nullness is compared as well: going from no title
    // to an empty one counts as a change.
    if (title == title_ && title.isNull() == title_.isNull()) return;
    const QString key = QStringLiteral("title");
    changeValueForKey(key, [&] { title_ = title; });
    if (!hasObservers()) announceChangeToMaps(key);
}

void MapPointAnnotation::setSubtitle(const QString& subtitle)
{
    if (subtitle == subtitle_ && subtitle.isNull() == subtitle_.isNull()) return;
    const QString key = QStringLiteral("subtitle");
    changeValueForKey(key, [&] { subtitle_ = subtitle; });
    if (!hasObservers()) announceChangeToMaps(key);
}

QVariant MapPointAnnotation::valueForKey(const QString& key) const
{
    // Given out as a map of two numbers, since the coordinate struct is no value type of the key
    // interface.
    if (key == QLatin1String("coordinate"))
        return QVariantMap{{QStringLiteral("latitude"), coordinate_.latitude},
                           {QStringLiteral("longitude"), coordinate_.longitude}};
    if (key == QLatin1String("title")) return title_;
    if (key == QLatin1String("subtitle")) return subtitle_;
    return MapAnnotation::valueForKey(key);
}

MapAnnotationView::MapAnnotationView(MapAnnotation* annotation, const QString& reuseIdentifier)
    : annotation_(annotation), reuseIdentifier_(reuseIdentifier)
{
}

void MapAnnotationView::setRightCalloutAccessory(std::function<void()> action, const QSizeF& size, const QImage& image)
{
    rightCalloutAction_ = std::move(action);
    // A default QSizeF is invalid and gets 16 × 16. A size of zero is valid, is kept, and leaves
    // the callout without room for the accessory.
    rightCalloutSize_ = size.isValid() ? size : QSizeF(16, 16);
    rightCalloutImage_ = image;
}

QSizeF MapAnnotationView::markerSize() const
{
    // In points, so a picture with device pixel ratio 2 counts at half its pixel size.
    if (!image_.isNull()) return image_.deviceIndependentSize();
    return QSizeF(14, 14);
}

// The spot within the marker that lies on the coordinate: the middle here, the needle's tip for
// pins.
QPointF MapAnnotationView::anchorInMarker() const
{
    const QSizeF size = markerSize();
    return QPointF(size.width() / 2, size.height() / 2);
}

void MapAnnotationView::drawMarker(QPainter& painter) const
{
    // drawMarkers has moved the painter's origin onto the coordinate, so the marker starts up and
    // to the left by its anchor.
    const QPointF topLeft = -anchorInMarker();
    if (!image_.isNull()) {
        painter.drawImage(topLeft, image_);
        return;
    }
    // No picture: a plain dot.
    painter.setPen(QPen(Qt::white, 2));
    painter.setBrush(MapViewDetail::pinColor(MKPinAnnotationColorRed));
    // Drawn in by one point, half the ring's width, so that the white ring stays inside the 14 ×
    // 14 box.
    painter.drawEllipse(QRectF(topLeft, markerSize()).adjusted(1, 1, -1, -1));
}

QRectF MapAnnotationView::frame() const
{
    // A view that is on no map has no place, which a null rectangle tells.
    if (!map_ || !annotation_) return QRectF();
    const QPointF point = map_->viewPointForMapPoint(MKMapPointForCoordinate(annotation_->coordinate()));
    return QRectF(point - anchorInMarker() + centerOffset(), markerSize());
}

QColor MapPinAnnotationView::effectivePinColor() const
{
    // A valid tint wins over the pin's named colour.
    return pinTintColor_.isValid() ? pinTintColor_ : MapViewDetail::pinColor(pinColor_);
}

QSizeF MapPinAnnotationView::markerSize() const { return QSizeF(16, 28); }
QPointF MapPinAnnotationView::anchorInMarker() const { return QPointF(8, 28); }

void MapPinAnnotationView::drawMarker(QPainter& painter) const
{
    // Asking for the picture at the device's own scale lets it be copied pixel for pixel. Without
    // a device it is drawn at scale 1.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1;
    painter.drawImage(QPointF(-8, -28), MapViewDetail::pinImage(effectivePinColor(), dpr));
}

// The box is worked out once here and lets drawOverlays pass over a line out of view without
// projecting its points.
MapPolyline::MapPolyline(const QList<CLLocationCoordinate2D>& coordinates)
    : coordinates_(coordinates), boundingRect_(mapRectForCoordinates(coordinates))
{
}

QRectF MapPolyline::boundingMapRect() const { return boundingRect_; }

// An empty answer makes addAnnotation put up a standard pin.
MapAnnotationViewRef MapViewDelegate::viewForAnnotation(MapView*, MapAnnotation*) { return {}; }
void MapViewDelegate::didSelectAnnotationView(MapView*, MapAnnotationView*) {}
void MapViewDelegate::didDeselectAnnotationView(MapView*, MapAnnotationView*) {}
void MapViewDelegate::calloutAccessoryControlTapped(MapView*, MapAnnotationView*) {}
void MapViewDelegate::regionDidChange(MapView*, bool) {}

// --- The map ----------------------------------------------------------------

struct MapView::Entry {
    MapAnnotationRef annotation;
    MapAnnotationViewRef view;
    // The projected coordinate, refreshed when the annotation announces a change; sorting, culling
    // and drawing read this instead of asking the annotation.
    QPointF mapPoint;
    quint64 order = 0;   // when it was added: later ones lie on top of equals
};

// A marker in view: where its anchor is (one entry may show on several turns
// of the world when the view is wider than the world).
struct MapView::Placed {
    // Points into the map's entries, so a list of these holds only until annotations are removed.
    Entry* entry;
    QPointF point;
};

struct MapView::Private {
    TileLoader* loader = nullptr;
    int mapType = MKMapTypeStandard;
    TileSet tileSet;

    // The camera: the map point in the centre of the view and the zoom level.
    QPointF centre{MKMapSizeWorld / 2, MKMapSizeWorld / 2};
    double zoom = MinimumZoomLevel;
    // No widget has this size, so the first syncSize runs sizeDidChange even if the view is empty.
    QSize size{-1, -1}; // the size the camera was last fitted to
    // Set before the view had a height: applied once it has one.
    std::optional<double> pendingAltitude;
    // setCamera and setVisibleMapRect each clear the other's waiting value, so the later call
    // decides.
    std::optional<std::pair<QRectF, QMarginsF>> pendingFit;

    struct Animation {
        // The end may lie beyond the world's edge so that the path runs the short way;
        // setCameraState wraps each step.
        QPointF fromCentre, toCentre;
        double fromZoom = 0, toZoom = 0;
        double start = 0;
        std::shared_ptr<Timer> timer;
    };
    std::optional<Animation> animation;

    bool scrollEnabled = true, zoomEnabled = true, compass = false, zoomControls = false;
    bool buildings = true, pointsOfInterest = true, userLocation = false;

    // Owns the entries. They are held by pointer so that their addresses stay put while the vector
    // grows, which the two indexes below rely on.
    std::vector<std::unique_ptr<Entry>> entries; // in the order added
    QHash<MapAnnotation*, Entry*> byAnnotation;
    std::vector<Entry*> byLatitude;              // north to south: the drawing order and the culling index
    // Set by changes that upset the order. The sort waits until markers are next needed, so moving
    // a thousand pins costs one sort.
    bool indexDirty = false;
    quint64 nextOrder = 1;
    // Selecting first deselects what was there, but the callout code still goes by the last one in
    // the list.
    QList<MapAnnotationRef> selected;

    QList<MapOverlayRef> overlays;

    // The callout of the selected annotation.
    QPointer<Button> accessory;
    // In view points; null while no callout shows, which the click code tests.
    QRectF callout;

    // The pointer.
    bool pressed = false, dragging = false, swallowRelease = false;
    QPointF pressPoint;
    // A drag is measured from this centre and the press point, not step by step, so rounding does
    // not add up along the way.
    QPointF pressCentre;

    // Tiles drawn or asked for in the last paint.
    QSet<TileAddress> tilesInView;
    bool missingTiles = false;

    // View points for one map point: 1 at zoom 20, 0.5 at 19.
    double scale() const { return std::exp2(zoom - MapViewDetail::WorldZoom); }
};

MapView::MapView(const QRectF& frame, QWidget* parent, TileLoader* loader) : View(frame, parent), d(new Private)
{
    d->loader = loader ? loader : &TileLoader::shared();
    d->tileSet = tileSetForMapType(d->mapType);
    setFocusPolicy(Qt::ClickFocus);
    // The loader may serve others too; only a tile the last paint asked for is worth a repaint.
    connect(d->loader, &TileLoader::tileArrived, this, [this](const TileAddress& address) {
        if (d->tilesInView.contains(address)) update();
    });
    // Repaints in both directions, so the offline notice appears and goes away.
    connect(d->loader, &TileLoader::offlineChanged, this, [this](bool) { update(); });
}

MapView::~MapView()
{
    if (d->animation && d->animation->timer) d->animation->timer->invalidate();
    // Annotations can outlive the map and keep bare pointers to it, which they would call at their
    // next change.
    for (const auto& entry : d->entries) entry->annotation->maps_.removeOne(this);
}

int MapView::mapType() const { return d->mapType; }

void MapView::setMapType(int mapType)
{
    // An unknown type becomes the standard map and is stored as such.
    if (mapType != MKMapTypeSatellite && mapType != MKMapTypeHybrid) mapType = MKMapTypeStandard;
    d->mapType = mapType;
    d->tileSet = tileSetForMapType(mapType);
    // The new tile set may end earlier: zoom 19 comes down to 18 when its deepest level is 16. The
    // repaint after this is needed because the camera often stays the same.
    setCameraState(d->centre, d->zoom);
    update();
}

QString MapView::attribution() const { return d->tileSet.attribution; }

// --- Camera -------------------------------------------------------------------

double MapView::zoomLevelForAltitude(double altitude, double latitude, double viewHeight)
{
    using namespace MapViewDetail;
    // Written with a negation so that NaN is caught along with zero and negative values; all of
    // them mean as close as possible.
    if (!(altitude > 0) || !(viewHeight > 0)) return MaximumZoomLevel;
    // The ground the view's height shows at that altitude, against the ground
    // one point of a tile covers at zoom 0.
    const double groundHeight = 2 * tan15() * altitude;
    // About 156543 metres a point at the equator, less towards the poles.
    const double metresPerPointAtZero = EarthCircumference * cosLatitude(latitude) / TileSize;
    // At the equator a view 512 points high at 1000 metres shows about 536 metres of ground, which
    // gives a zoom of about 17.2. The result is not clamped here; moveCamera does that.
    return std::log2(viewHeight * metresPerPointAtZero / groundHeight);
}

// The reverse of the formula above: each level further in halves the altitude.
double MapView::altitudeForZoomLevel(double zoom, double latitude, double viewHeight)
{
    using namespace MapViewDetail;
    const double metresPerPoint = EarthCircumference * cosLatitude(latitude) / (TileSize * std::exp2(zoom));
    return viewHeight * metresPerPoint / (2 * tan15());
}

double MapView::maximumZoom() const
{
    // Up to two levels past the deepest tiles, which then appear at up to four times their size.
    return std::min<double>(MaximumZoomLevel, d->tileSet.maxZoom + 2);
}

QPointF MapView::clampedCentre(const QPointF& centre, double zoom) const
{
    const double scale = std::exp2(zoom - MapViewDetail::WorldZoom);
    const double halfHeight = height() / 2.0 / scale;
    double y = centre.y();
    // When the view is at least as high as the world, there is no room to move and the world sits
    // in the middle. Otherwise no edge may come into view: 256 points at zoom 1 show half the
    // world, so the centre stays between a quarter and three quarters of its height.
    if (2 * halfHeight >= MKMapSizeWorld) y = MKMapSizeWorld / 2;
    else y = std::clamp(y, halfHeight, MKMapSizeWorld - halfHeight);
    return QPointF(MapViewDetail::wrapX(centre.x()), y);
}

void MapView::setCameraState(const QPointF& centre, double zoom)
{
    // The zoom is settled first, because the limits of the centre depend on it.
    zoom = std::clamp(zoom, double(MinimumZoomLevel), maximumZoom());
    const QPointF clamped = clampedCentre(centre, zoom);
    // No change, no signal and no repaint. The delegate is not told from here in either case;
    // callers announce the region when a movement is over.
    if (clamped == d->centre && zoom == d->zoom) return;
    d->centre = clamped;
    d->zoom = zoom;
    cameraDidMove();
}

void MapView::cameraDidMove()
{
    // The accessory button is a child view, so it has to be moved along with the map and not just
    // painted.
    layoutCallout();
    update();
    Q_EMIT cameraChanged();
}

void MapView::moveCamera(const QPointF& centre, double zoom, bool animated, bool announce)
{
    // The clamping below uses the height, which may be out of date on a hidden widget.
    syncSize();
    zoom = std::clamp(zoom, double(MinimumZoomLevel), maximumZoom());
    const QPointF target = clampedCentre(centre, zoom);
    // A new move starts from wherever the running one had got to, and the interrupted one is not
    // announced.
    stopAnimation();
    if (!animated || !isVisibleForAnimation()) {
        const QPointF before = d->centre;
        const double zoomBefore = d->zoom;
        setCameraState(target, zoom);
        // A call that ends where it began stays silent.
        if (announce && (before != d->centre || zoomBefore != d->zoom)) regionChanged(false);
        return;
    }
    if (target == d->centre && zoom == d->zoom) return;
    Private::Animation animation;
    animation.fromCentre = d->centre;
    animation.fromZoom = d->zoom;
    // The short way round the world.
    QPointF to = target;
    // Going from 0.9 to 0.1 of the world's width gives −0.8, so the end becomes 1.1 and the map
    // moves 0.2 to the east.
    const double dx = to.x() - d->centre.x();
    if (dx > MKMapSizeWorld / 2) to.rx() -= MKMapSizeWorld;
    else if (dx < -MKMapSizeWorld / 2) to.rx() += MKMapSizeWorld;
    animation.toCentre = to;
    animation.toZoom = zoom;
    // Progress is read from the clock and not from a count of steps, so late timer calls skip
    // ahead and the animation still takes its 0.35 seconds.
    animation.start = RunLoop::main().now();
    d->animation = animation;
    d->animation->timer = RunLoop::main().scheduleTimer(this, MapViewDetail::AnimationStep, true,
                                                        [this](Timer&) { stepAnimation(); });
}

bool MapView::isVisibleForAnimation() const
{
    // A view without a size has nothing to show moving.
    return width() > 0 && height() > 0;
}

void MapView::stepAnimation()
{
    if (!d->animation) return;
    const Private::Animation& a = *d->animation;
    const double t = (RunLoop::main().now() - a.start) / MapViewDetail::AnimationDuration;
    if (t >= 1) {
        // Copied out first: stopAnimation destroys what the reference points to.
        const QPointF centre = a.toCentre;
        const double zoom = a.toZoom;
        stopAnimation();
        // The last step sets the target itself, so no easing error is left in the camera.
        setCameraState(centre, zoom);
        regionChanged(true);
        return;
    }
    const double e = MapViewDetail::easeInOut(std::max(0.0, t));
    // Both values are worked out before setCameraState, whose signal can lead to another camera
    // call that ends this animation.
    const QPointF centre = a.fromCentre + (a.toCentre - a.fromCentre) * e;
    const double zoom = a.fromZoom + (a.toZoom - a.fromZoom) * e;
    setCameraState(centre, zoom);
}

void MapView::stopAnimation()
{
    if (!d->animation) return;
    if (d->animation->timer) d->animation->timer->invalidate();
    d->animation.reset();
}

void MapView::regionChanged(bool animated)
{
    // A wheel announcement still waiting is covered by this one and would tell the delegate a
    // second time.
    RunLoop::main().cancelPreviousPerformRequests(this, QStringLiteral("regionDidChange"));
    if (delegate_) delegate_->regionDidChange(this, animated);
}

MapCamera MapView::camera() const
{
    syncSize();
    MapCamera camera;
    camera.centerCoordinate = MKCoordinateForMapPoint(d->centre);
    // Until the view has a height, the altitude that was set is given back unchanged, because none
    // can be worked out from the zoom.
    camera.altitude = d->pendingAltitude ? *d->pendingAltitude
                                         : altitudeForZoomLevel(d->zoom, camera.centerCoordinate.latitude, height());
    return camera;
}

void MapView::setCamera(const MapCamera& camera, bool animated)
{
    syncSize();
    if (!CLLocationCoordinate2DIsValid(camera.centerCoordinate)) return;
    const QPointF centre = MKMapPointForCoordinate(camera.centerCoordinate);
    if (height() <= 0) {
        // No height yet: the altitude means nothing until there is one.
        d->pendingFit.reset();
        d->pendingAltitude = camera.altitude;
        // The centre can be used at once; sizeDidChange turns the altitude into a zoom later.
        moveCamera(centre, d->zoom, false);
        return;
    }
    d->pendingAltitude.reset();
    d->pendingFit.reset();
    moveCamera(centre, zoomLevelForAltitude(camera.altitude, camera.centerCoordinate.latitude, height()), animated);
}

CLLocationCoordinate2D MapView::centerCoordinate() const { return MKCoordinateForMapPoint(d->centre); }

void MapView::setCenterCoordinate(const CLLocationCoordinate2D& coordinate, bool animated)
{
    if (!CLLocationCoordinate2DIsValid(coordinate)) return;
    moveCamera(MKMapPointForCoordinate(coordinate), d->zoom, animated);
}

double MapView::zoomLevel() const { syncSize(); return d->zoom; }

void MapView::setZoomLevel(double zoom, bool animated)
{
    // NaN would pass through the clamp and spoil the camera, so it is turned away here.
    if (!std::isfinite(zoom)) return;
    d->pendingAltitude.reset();
    moveCamera(d->centre, zoom, animated);
}

QRectF MapView::visibleMapRect() const
{
    syncSize();
    const double scale = d->scale();
    const QSizeF size(width() / scale, height() / scale);
    // Not wrapped: near the date line the left edge can be negative or the right one lie beyond
    // the world's width, and the drawing code counts on that to place the repeated world.
    return QRectF(d->centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void MapView::setVisibleMapRect(const QRectF& rect, const QMarginsF& padding, bool animated)
{
    syncSize();
    // Nullness alone looks at the size, and a rectangle without size elsewhere is a legitimate
    // single point. Only one at the origin is taken for MKMapRectNull.
    if (MKMapRectIsNull(rect) && rect.topLeft().isNull()) return;
    if (!std::isfinite(rect.x()) || !std::isfinite(rect.y()) || !std::isfinite(rect.width())
        || !std::isfinite(rect.height()))
        return;
    if (width() <= 0 || height() <= 0) {
        d->pendingAltitude.reset();
        // Fitting needs both sides of the view. Until then the request is kept with its padding
        // and the centre alone is applied.
        d->pendingFit = std::make_pair(rect, padding);
        moveCamera(rect.center(), d->zoom, false);
        return;
    }
    d->pendingFit.reset();
    d->pendingAltitude.reset();
    // Padding wider than the view leaves one point instead of a zero or negative width, which the
    // logarithm could not take.
    const double availableWidth = std::max(1.0, width() - padding.left() - padding.right());
    const double availableHeight = std::max(1.0, height() - padding.top() - padding.bottom());
    double zoom = d->zoom;
    // The tighter side decides. In 800 × 600 points, a rectangle 2^20 by 2^19 map points is
    // limited by its width, which gives zoom 9.64. A single point keeps the present zoom.
    if (rect.width() > 0 || rect.height() > 0) {
        double scale = std::numeric_limits<double>::infinity();
        if (rect.width() > 0) scale = std::min(scale, availableWidth / rect.width());
        if (rect.height() > 0) scale = std::min(scale, availableHeight / rect.height());
        zoom = MapViewDetail::WorldZoom + std::log2(scale);
    }
    // Clamped before the shift is worked out, since the padding is in points and has to be
    // converted at the scale that will really be shown.
    zoom = std::clamp(zoom, double(MinimumZoomLevel), maximumZoom());
    // The rectangle's centre goes to the centre of the padded area.
    const double scale = std::exp2(zoom - MapViewDetail::WorldZoom);
    // With 40 points above and 16 below, the camera moves 12 points north and the rectangle
    // appears 12 points lower.
    const QPointF shift((padding.right() - padding.left()) / 2 / scale, (padding.bottom() - padding.top()) / 2 / scale);
    moveCamera(rect.center() + shift, zoom, animated);
}

bool MapView::isAnimatingCamera() const { return d->animation.has_value(); }

// Gives one place for a point even if the view shows the world several times over; placedMarkers
// works out the repeats itself.
QPointF MapView::viewPointForMapPoint(const QPointF& mapPoint) const
{
    const double scale = d->scale();
    double dx = mapPoint.x() - d->centre.x();
    // The turn of the world nearest the centre.
    dx = std::remainder(dx, MKMapSizeWorld);
    return QPointF(width() / 2.0 + dx * scale, height() / 2.0 + (mapPoint.y() - d->centre.y()) * scale);
}

// Neither wrapped nor clamped, so that zoomAround can do plain arithmetic with the result across
// the date line.
QPointF MapView::mapPointForViewPoint(const QPointF& point) const
{
    const double scale = d->scale();
    return QPointF(d->centre.x() + (point.x() - width() / 2.0) / scale,
                   d->centre.y() + (point.y() - height() / 2.0) / scale);
}

QPointF MapView::convertCoordinateToPoint(const CLLocationCoordinate2D& coordinate) const
{
    syncSize();
    return viewPointForMapPoint(MKMapPointForCoordinate(coordinate));
}

CLLocationCoordinate2D MapView::convertPointToCoordinate(const QPointF& point) const
{
    syncSize();
    QPointF mapPoint = mapPointForViewPoint(point);
    // A point above or below the world reads as its edge.
    mapPoint.setY(std::clamp(mapPoint.y(), 0.0, MKMapSizeWorld));
    return MKCoordinateForMapPoint(QPointF(MapViewDetail::wrapX(mapPoint.x()), mapPoint.y()));
}

// --- Flags --------------------------------------------------------------------

bool MapView::isScrollEnabled() const { return d->scrollEnabled; }
void MapView::setScrollEnabled(bool enabled)
{
    d->scrollEnabled = enabled;
    // Ends a drag under way, so the release that follows does not announce a region.
    if (!enabled && d->dragging) d->dragging = false;
}
bool MapView::isZoomEnabled() const { return d->zoomEnabled; }
void MapView::setZoomEnabled(bool enabled)
{
    d->zoomEnabled = enabled;
    // The signs on the zoom buttons are painted grey while zooming is off.
    update();
}
bool MapView::showsCompass() const { return d->compass; }
void MapView::setShowsCompass(bool shows)
{
    d->compass = shows;
    update();
}
bool MapView::showsZoomControls() const { return d->zoomControls; }
void MapView::setShowsZoomControls(bool shows)
{
    d->zoomControls = shows;
    update();
}
bool MapView::showsBuildings() const { return d->buildings; }
void MapView::setShowsBuildings(bool shows) { d->buildings = shows; }
bool MapView::showsPointsOfInterest() const { return d->pointsOfInterest; }
void MapView::setShowsPointsOfInterest(bool shows) { d->pointsOfInterest = shows; }
bool MapView::showsUserLocation() const { return d->userLocation; }
void MapView::setShowsUserLocation(bool shows) { d->userLocation = shows; }

// --- Annotations ----------------------------------------------------------------

QList<MapAnnotationRef> MapView::annotations() const
{
    QList<MapAnnotationRef> list;
    list.reserve(qsizetype(d->entries.size()));
    for (const auto& entry : d->entries) list.append(entry->annotation);
    return list;
}

void MapView::addAnnotation(MapAnnotation* annotation)
{
    // An annotation already on the map keeps its view and its place in the order.
    if (!annotation || d->byAnnotation.contains(annotation)) return;
    auto entry = std::make_unique<Entry>();
    entry->annotation = MapAnnotationRef(annotation);
    // The annotation is not registered yet at this moment, so the delegate cannot find it on the
    // map while it makes the view.
    if (delegate_) entry->view = delegate_->viewForAnnotation(this, annotation);
    if (!entry->view) entry->view = MapAnnotationViewRef(new MapPinAnnotationView(annotation));
    // A view used before may still carry the mark of an earlier selection.
    entry->view->selected_ = false;
    entry->mapPoint = MKMapPointForCoordinate(annotation->coordinate());
    entry->order = d->nextOrder++;
    // Taken before the entry is moved into the list. The entry itself does not move in memory, so
    // the pointer stays good.
    Entry* raw = entry.get();
    // From here on the annotation's changes reach this map; removal and the destructor undo it.
    annotation->maps_.append(this);
    d->byAnnotation.insert(annotation, raw);
    d->entries.push_back(std::move(entry));
    d->indexDirty = true;
    raw->view->map_ = this;
    update();
}

void MapView::addAnnotations(const QList<MapAnnotationRef>& annotations)
{
    for (const MapAnnotationRef& annotation : annotations) addAnnotation(annotation.get());
}

void MapView::removeAnnotation(MapAnnotation* annotation)
{
    if (!annotation || !d->byAnnotation.contains(annotation)) return;
    removeAnnotations({MapAnnotationRef(annotation)});
}

void MapView::removeAnnotations(const QList<MapAnnotationRef>& annotations)
{
    // Drops nulls, repeats and annotations that are not on this map, so the count below can be
    // relied on.
    QSet<MapAnnotation*> gone;
    for (const MapAnnotationRef& annotation : annotations)
        if (annotation && d->byAnnotation.contains(annotation.get())) gone.insert(annotation.get());
    if (gone.isEmpty()) return;
    // Selected ones are deselected first (the delegate hears it while the view still exists).
    const QList<MapAnnotationRef> selected = d->selected;
    for (const MapAnnotationRef& annotation : selected)
        if (gone.contains(annotation.get())) deselectAnnotation(annotation.get());
    // Keeps the entries alive until the annotations and views have been detached from the map
    // below.
    std::vector<std::unique_ptr<Entry>> removed;
    if (gone.size() == 1) {
        // Callers refresh pins one by one: no set lookups for each entry then.
        MapAnnotation* only = *gone.cbegin();
        auto it = std::find_if(d->entries.begin(), d->entries.end(),
                               [only](const std::unique_ptr<Entry>& e) { return e->annotation.get() == only; });
        // It can be gone already, if the delegate removed it on hearing of the deselection.
        if (it != d->entries.end()) {
            removed.push_back(std::move(*it));
            d->entries.erase(it);
        }
    } else {
        std::vector<std::unique_ptr<Entry>> kept;
        kept.reserve(d->entries.size());
        for (auto& entry : d->entries) {
            if (gone.contains(entry->annotation.get())) removed.push_back(std::move(entry));
            else kept.push_back(std::move(entry));
        }
        d->entries = std::move(kept);
    }
    for (const auto& entry : removed) {
        d->byAnnotation.remove(entry->annotation.get());
        entry->annotation->maps_.removeOne(this);
        entry->view->map_.clear();
    }
    d->indexDirty = true;
    // The index holds bare pointers to the removed entries, so it is emptied now and not at the
    // next rebuild.
    d->byLatitude.clear();
    update();
}

void MapView::annotationDidChange(MapAnnotation* annotation, const QString& key)
{
    // An annotation that is not on the map is ignored.
    Entry* entry = d->byAnnotation.value(annotation);
    if (!entry) return;
    if (key == QLatin1String("coordinate")) {
        entry->mapPoint = MKMapPointForCoordinate(annotation->coordinate());
        d->indexDirty = true;
    } else if (key != QLatin1String("title") && key != QLatin1String("subtitle")) {
        // Other keys do not show on the map and cause no repaint.
        return;
    }
    if (d->selected.contains(entry->annotation)) layoutCallout();
    update();
}

MapAnnotationView* MapView::viewForAnnotation(MapAnnotation* annotation) const
{
    // Lets the caller read a frame() that fits the present size.
    syncSize();
    Entry* entry = d->byAnnotation.value(annotation);
    return entry ? entry->view.get() : nullptr;
}

QList<MapAnnotationRef> MapView::selectedAnnotations() const { return d->selected; }

void MapView::selectAnnotation(MapAnnotation* annotation, bool)
{
    Entry* entry = d->byAnnotation.value(annotation);
    if (!entry || d->selected.contains(entry->annotation)) return;
    // One selection at a time.
    const QList<MapAnnotationRef> previous = d->selected;
    for (const MapAnnotationRef& other : previous) deselectAnnotation(other.get());
    if (!d->byAnnotation.contains(annotation)) return; // the delegate removed it meanwhile
    // Holds the view while the delegate runs, as it may remove the annotation in that call.
    MapAnnotationViewRef view = entry->view;
    d->selected.append(entry->annotation);
    // The selection, the callout and the repaint are settled before the delegate hears, so what it
    // reads from the map is already the new state.
    view->selected_ = true;
    layoutCallout();
    update();
    if (delegate_) delegate_->didSelectAnnotationView(this, view.get());
}

void MapView::deselectAnnotation(MapAnnotation* annotation, bool)
{
    if (!annotation) return;
    const qsizetype index = d->selected.indexOf(MapAnnotationRef(annotation));
    if (index < 0) return;
    // Keeps the annotation alive past its removal from the list, which might have held the last
    // reference.
    const MapAnnotationRef kept = d->selected.takeAt(index);
    Entry* entry = d->byAnnotation.value(annotation);
    // Empty when the annotation is no longer on the map; then there is no view to unmark and
    // nothing to tell.
    MapAnnotationViewRef view = entry ? entry->view : MapAnnotationViewRef();
    if (view) view->selected_ = false;
    layoutCallout();
    update();
    if (view && delegate_) delegate_->didDeselectAnnotationView(this, view.get());
}

void MapView::showAnnotations(const QList<MapAnnotationRef>& annotations, bool animated)
{
    QList<CLLocationCoordinate2D> coordinates;
    for (const MapAnnotationRef& annotation : annotations)
        if (annotation && CLLocationCoordinate2DIsValid(annotation->coordinate()))
            coordinates.append(annotation->coordinate());
    if (coordinates.isEmpty()) return;
    const QRectF rect = mapRectForCoordinates(coordinates);
    // With everything on one spot there is nothing to fit: the zoom stays, and the spot goes to
    // the exact centre without the shift that padding would bring.
    if (rect.width() == 0 && rect.height() == 0) {
        moveCamera(rect.topLeft(), d->zoom, animated);
        return;
    }
    // Room for the pins above their points and a margin all round.
    setVisibleMapRect(rect, QMarginsF(24, 40, 24, 16), animated);
}

void MapView::rebuildIndex() const
{
    // The comparison of sizes also catches an index that was emptied or has not been built.
    if (!d->indexDirty && d->byLatitude.size() == d->entries.size()) return;
    d->byLatitude.clear();
    d->byLatitude.reserve(d->entries.size());
    for (const auto& entry : d->entries) d->byLatitude.push_back(entry.get());
    std::sort(d->byLatitude.begin(), d->byLatitude.end(), [](const Entry* a, const Entry* b) {
        // Smaller y is farther north and is drawn first, so a pin in front covers the one behind
        // it. On the same latitude the one added later lies on top.
        if (a->mapPoint.y() != b->mapPoint.y()) return a->mapPoint.y() < b->mapPoint.y();
        return a->order < b->order;
    });
    d->indexDirty = false;
}

// The markers in view, in drawing order: north to south, the selected ones last.
std::vector<MapView::Placed> MapView::placedMarkers() const
{
    syncSize();
    rebuildIndex();
    std::vector<Placed> placed;
    const double scale = d->scale();
    const QRectF visible = visibleMapRect();
    // In map points: 64 view points are 128 at zoom 19. Without this margin a marker would vanish
    // while part of it still reached into the view.
    const double margin = MapViewDetail::CullMargin / scale;
    const double top = visible.top() - margin, bottom = visible.bottom() + margin;
    // Starts at the first marker of the visible band, and the loop ends past its bottom, so
    // markers farther north or south cost nothing.
    auto first = std::lower_bound(d->byLatitude.begin(), d->byLatitude.end(), top,
                                  [](const Entry* e, double y) { return e->mapPoint.y() < y; });
    const double left = visible.left() - margin, right = visible.right() + margin;
    std::vector<Placed> selected;
    for (auto it = first; it != d->byLatitude.end() && (*it)->mapPoint.y() <= bottom; ++it) {
        Entry* entry = *it;
        // Every turn of the world that falls in view.
        double x = entry->mapPoint.x() + std::floor((left - entry->mapPoint.x()) / MKMapSizeWorld) * MKMapSizeWorld;
        // The line above lands at or before the left limit, and one step brings it in. With the
        // limit at −100 and a marker 50 short of the world's east edge, it goes from one world and
        // 50 before zero to −50.
        if (x < left) x += MKMapSizeWorld;
        for (; x <= right; x += MKMapSizeWorld) {
            const QPointF point((x - visible.left()) * scale, (entry->mapPoint.y() - visible.top()) * scale);
            // Set aside to be added at the end, so selected markers lie over their neighbours and
            // are found first by clicks.
            if (entry->view->selected_) selected.push_back({entry, point});
            else placed.push_back({entry, point});
        }
    }
    placed.insert(placed.end(), selected.begin(), selected.end());
    return placed;
}

MapAnnotation* MapView::annotationAtPoint(const QPointF& point) const
{
    const std::vector<Placed> placed = placedMarkers();
    // Backwards through the drawing order, so the marker seen on top is the one that is hit.
    for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
        const MapAnnotationView& view = *it->entry->view;
        const QRectF rect(it->point - view.anchorInMarker() + view.centerOffset(), view.markerSize());
        // A little slack around small markers.
        if (rect.adjusted(-2, -2, 2, 2).contains(point)) return it->entry->annotation.get();
    }
    return nullptr;
}

// --- Callout ------------------------------------------------------------------------

namespace MapViewDetail {

// Rectangles in view points. The bubble leaves out the pointer below it.
struct CalloutLayout {
    QRectF bubble;
    QRectF titleRect, subtitleRect, accessoryRect;
};

constexpr double CalloutPointer = 8;
constexpr double CalloutPadding = 8;

QFont calloutTitleFont() { return Fonts::boldSystemFontOfSize(13); }
QFont calloutSubtitleFont() { return Fonts::systemFontOfSize(11); }

// Used both to place the accessory button and to paint the bubble, so the two agree. It reads the
// view's frame, so the result holds for the present camera only.
CalloutLayout layoutCalloutFor(const MapAnnotationView& view)
{
    CalloutLayout layout;
    const QString title = view.annotation()->title();
    const QString subtitle = view.annotation()->subtitle();
    const QFontMetricsF titleMetrics(calloutTitleFont());
    const QFontMetricsF subtitleMetrics(calloutSubtitleFont());
    const double maxText = 280;
    const double titleWidth = std::min(maxText, titleMetrics.horizontalAdvance(title));
    const double subtitleWidth = subtitle.isEmpty() ? 0 : std::min(maxText, subtitleMetrics.horizontalAdvance(subtitle));
    // Texts are cut at 280 points, and even without a title the bubble keeps 24 for them.
    const double textWidth = std::max({titleWidth, subtitleWidth, 24.0});
    const double titleHeight = titleMetrics.height();
    const double subtitleHeight = subtitle.isEmpty() ? 0 : subtitleMetrics.height() + 1;
    const QSizeF accessory = view.hasRightCalloutAccessory() ? view.rightCalloutAccessorySize() : QSizeF(0, 0);
    const double contentHeight = std::max(titleHeight + subtitleHeight, accessory.height());
    // A text 100 wide with an accessory 16 wide gives 16 + 100 + 16 + 8 = 140, the last 8 being
    // the gap between the two.
    const double width = CalloutPadding * 2 + textWidth + (accessory.width() > 0 ? accessory.width() + 8 : 0);
    const double height = CalloutPadding * 2 + contentHeight;

    const QRectF frame = view.frame();
    // The tip ends one point above the marker, and the bubble stands 8 points over it, the height
    // of the pointer.
    const QPointF tip(frame.center().x(), frame.top() - 1);
    layout.bubble = QRectF(tip.x() - width / 2, tip.y() - CalloutPointer - height, width, height);
    // Centres the lines of text when the accessory is the taller part.
    const double textTop = layout.bubble.top() + (height - titleHeight - subtitleHeight) / 2;
    layout.titleRect = QRectF(layout.bubble.left() + CalloutPadding, textTop, textWidth, titleHeight);
    layout.subtitleRect = QRectF(layout.titleRect.left(), textTop + titleHeight + 1, textWidth, subtitleHeight);
    if (accessory.width() > 0)
        layout.accessoryRect = QRectF(layout.bubble.right() - CalloutPadding - accessory.width(),
                                      layout.bubble.center().y() - accessory.height() / 2, accessory.width(),
                                      accessory.height());
    return layout;
}

} // namespace MapViewDetail

MapView::Entry* MapView::calloutEntry() const
{
    if (d->selected.isEmpty()) return nullptr;
    Entry* entry = d->byAnnotation.value(d->selected.last().get());
    // A selected marker may refuse a callout; layout, drawing and clicks then behave as if nothing
    // were open.
    if (!entry || !entry->view->canShowCallout()) return nullptr;
    return entry;
}

// Runs after each movement of the camera and each change of selection. It stores the bubble for
// hit tests and makes, moves or drops the accessory button to match.
void MapView::layoutCallout()
{
    Entry* entry = calloutEntry();
    if (!entry) {
        d->callout = QRectF();
        if (d->accessory) {
            // It may be the sender of the click being handled.
            d->accessory->hide();
            d->accessory->deleteLater();
            d->accessory.clear();
        }
        return;
    }
    const MapViewDetail::CalloutLayout layout = MapViewDetail::layoutCalloutFor(*entry->view);
    d->callout = layout.bubble;
    if (!entry->view->hasRightCalloutAccessory()) {
        if (d->accessory) {
            // Hidden at once but deleted later, for the same reason as above.
            d->accessory->hide();
            d->accessory->deleteLater();
            d->accessory.clear();
        }
        return;
    }
    // One button is kept and moved while callouts with an accessory follow each other, so a click
    // in progress does not lose its target when the map moves.
    if (!d->accessory) {
        auto* button = new Button(layout.accessoryRect);
        button->setBordered(false);
        button->setButtonType(ButtonType::MomentaryChange);
        button->setImagePosition(CellImagePosition::ImageOnly);
        addSubview(button);
        connect(button, &Button::clicked, this, [this] { calloutAccessoryClicked(); });
        d->accessory = button;
    }
    // Set again each time, since the button may now serve another annotation.
    d->accessory->setImage(entry->view->rightCalloutAccessoryImage());
    d->accessory->setFrame(layout.accessoryRect);
    d->accessory->show();
}

void MapView::calloutAccessoryClicked()
{
    Entry* entry = calloutEntry();
    if (!entry) return;
    // Whatever the action does to the map, the view lives until the delegate heard of it.
    const MapAnnotationViewRef view = entry->view;
    // A copy, so the function stays intact even if it replaces the accessory while it runs.
    const std::function<void()> action = view->rightCalloutAction();
    // Tested before delegate_ is read, because that is a member of the map and would be gone with
    // it.
    const QPointer<MapView> self(this);
    if (action) action();
    // The action may have closed what holds the map.
    if (self && delegate_) delegate_->calloutAccessoryControlTapped(this, view.get());
}

QRectF MapView::calloutRect() const { syncSize(); return d->callout; }

Button* MapView::calloutAccessoryButton() const { return d->accessory.data(); }

// --- Overlays -------------------------------------------------------------------------

QList<MapOverlayRef> MapView::overlays() const { return d->overlays; }

void MapView::addOverlay(MapOverlay* overlay)
{
    // Null and overlays already present are passed over.
    if (!overlay || d->overlays.contains(MapOverlayRef(overlay))) return;
    d->overlays.append(MapOverlayRef(overlay));
    update();
}

void MapView::addOverlays(const QList<MapOverlayRef>& overlays)
{
    for (const MapOverlayRef& overlay : overlays) addOverlay(overlay.get());
}

void MapView::removeOverlay(MapOverlay* overlay)
{
    if (d->overlays.removeAll(MapOverlayRef(overlay)) > 0) update();
}

void MapView::removeOverlays(const QList<MapOverlayRef>& overlays)
{
    // One pass over the list with quick lookups, where removing one by one would walk it for each
    // overlay.
    QSet<MapOverlay*> gone;
    for (const MapOverlayRef& overlay : overlays) gone.insert(overlay.get());
    const qsizetype removed = d->overlays.removeIf([&](const MapOverlayRef& o) { return gone.contains(o.get()); });
    if (removed > 0) update();
}

// --- Tiles ------------------------------------------------------------------------------

TileLoader* MapView::tileLoader() const { return d->loader; }

bool MapView::isOffline() const { return d->loader->isOffline(); }

// --- Drawing ----------------------------------------------------------------------------

namespace MapViewDetail {

// Ten points in from the right and above the attribution strip; 56 is the height of both buttons.
// Painting and clicking use the same functions, so they cannot drift apart.
QRectF zoomInRect(const QRectF& bounds, double bottomInset)
{
    return QRectF(bounds.right() - 10 - 28, bounds.bottom() - bottomInset - 10 - 56, 28, 28);
}
QRectF zoomOutRect(const QRectF& bounds, double bottomInset)
{
    return zoomInRect(bounds, bottomInset).translated(0, 28);
}
QRectF compassRect(const QRectF& bounds)
{
    return QRectF(bounds.right() - 10 - 36, bounds.top() + 10, 36, 36);
}

} // namespace MapViewDetail

void MapView::drawTiles(QPainter& painter)
{
    // The last value repeats the zoom, so the tile level follows the zoom alone, whatever the
    // screen's pixel density.
    const MapTileDrawing::Frame frame{visibleMapRect(), d->zoom, QSizeF(width(), height()), d->zoom};
    MapTileDrawing::Drawn drawn = MapTileDrawing::drawTiles(painter, *d->loader, d->tileSet, frame);
    // Replaces the set of the previous paint: arrivals for places scrolled out of view cause no
    // repaint.
    d->tilesInView = std::move(drawn.tiles);
    d->missingTiles = drawn.missingTiles;
}

void MapView::drawOverlays(QPainter& painter)
{
    if (d->overlays.isEmpty()) return;
    const QRectF visible = visibleMapRect();
    const double scale = d->scale();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // A crowded map (a large tree's life lines over all years) draws its
    // lines hairline thin and without heads: each wide stroke has a fixed
    // price in the raster engine that tens of thousands of lines turned into
    // seconds a frame, while hairlines are drawn straight into the pixels,
    // and at that density wide lines and heads would only cover the map.
    const bool crowded = d->overlays.size() > CrowdedOverlayCount;
    for (const MapOverlayRef& overlay : std::as_const(d->overlays)) {
        // Other kinds of overlay are kept in the list but not drawn, and a line needs two points.
        auto* line = dynamic_cast<MapPolyline*>(overlay.get());
        if (!line || line->coordinates().size() < 2) continue;
        const QRectF box = line->boundingMapRect();
        const double slack = (line->lineWidth() * 4 + 12) / scale;
        const QRectF area = visible.adjusted(-slack, -slack, slack, slack);
        // Each turn of the world that the line's box meets.
        const double firstTurn = std::floor((area.left() - box.right()) / MKMapSizeWorld);
        // Rounded outwards, so a turn too many may be tried; the test inside the loop drops it.
        const double lastTurn = std::ceil((area.right() - box.left()) / MKMapSizeWorld);
        // Filled when a first turn proves to be in view and reused for the others, so lines out of
        // view are not projected.
        std::vector<QPointF> mapPoints;
        for (double turn = firstTurn; turn <= lastTurn; ++turn) {
            // By hand: QRectF finds nothing in common with a flat box (a line along a parallel).
            const QRectF shifted = box.translated(turn * MKMapSizeWorld, 0);
            if (shifted.left() > area.right() || shifted.right() < area.left() || shifted.top() > area.bottom()
                || shifted.bottom() < area.top())
                continue;
            if (mapPoints.empty())
                for (const CLLocationCoordinate2D& c : line->coordinates()) mapPoints.push_back(MKMapPointForCoordinate(c));
            QPolygonF polygon;
            polygon.reserve(qsizetype(mapPoints.size()));
            for (const QPointF& p : mapPoints)
                polygon.append(QPointF((p.x() + turn * MKMapSizeWorld - visible.left()) * scale, (p.y() - visible.top()) * scale));
            // Width 0 is Qt's cosmetic pen, one pixel wide whatever the transform.
            QPen pen(line->strokeColor(), crowded ? 0 : line->lineWidth(), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
            if (line->isDashed()) {
                pen.setCapStyle(Qt::FlatCap);
                pen.setDashPattern({3, 2});
            }
            painter.setPen(pen);
            painter.setBrush(Qt::NoBrush);
            painter.drawPolyline(polygon);
            if (!line->showsArrows() || crowded) continue;
            // A head at each later point, pointing along the way in.
            const double length = 6 + line->lineWidth() * 2.5;
            painter.setPen(Qt::NoPen);
            painter.setBrush(line->strokeColor());
            for (qsizetype i = 1; i < polygon.size(); ++i) {
                const QPointF from = polygon[i - 1], to = polygon[i];
                const QPointF delta = to - from;
                const double distance = std::hypot(delta.x(), delta.y());
                if (distance < length * 1.5) continue;
                const QPointF unit = delta / distance;
                const QPointF normal(-unit.y(), unit.x());
                const QPointF base = to - unit * length;
                // The tip lies on the point itself, and the base is 0.9 of the length across.
                const QPointF head[3] = {to, base + normal * (length * 0.45), base - normal * (length * 0.45)};
                painter.drawPolygon(head, 3);
            }
        }
    }
}

void MapView::drawMarkers(QPainter& painter)
{
    if (d->entries.empty()) return;
    const std::vector<Placed> placed = placedMarkers();
    const QTransform base = painter.transform();
    // Markers stand on whole pixels: a fractional offset would send every
    // marker picture through the filtering path instead of a plain copy.
    const bool smooth = painter.testRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const Placed& item : placed) {
        // Each marker starts from the saved transform, so the offsets do not add up.
        painter.setTransform(QTransform(base).translate(std::round(item.point.x()), std::round(item.point.y())));
        item.entry->view->drawMarker(painter);
    }
    painter.setTransform(base);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
}

void MapView::drawCallout(QPainter& painter)
{
    using namespace MapViewDetail;
    Entry* entry = calloutEntry();
    if (!entry) return;
    const CalloutLayout layout = layoutCalloutFor(*entry->view);
    const QRectF bubble = layout.bubble;
    QPainterPath path;
    path.addRoundedRect(bubble, 8, 8);
    QPainterPath pointer;
    const double cx = bubble.center().x();
    // Begins one point inside the bubble so that the two shapes overlap and join without a line
    // between them.
    pointer.moveTo(cx - CalloutPointer, bubble.bottom() - 1);
    pointer.lineTo(cx, bubble.bottom() + CalloutPointer);
    pointer.lineTo(cx + CalloutPointer, bubble.bottom() - 1);
    pointer.closeSubpath();
    path = path.united(pointer);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 40));
    // The shadow is the same shape in faint black, 1.5 points lower, and has to be painted before
    // the white bubble.
    painter.drawPath(path.translated(0, 1.5));
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 50), 0.8));
    painter.drawPath(path);

    const MapAnnotation* annotation = entry->annotation.get();
    painter.setPen(QColor(20, 20, 20));
    painter.setFont(calloutTitleFont());
    const QFontMetricsF titleMetrics(calloutTitleFont());
    // Shortened to the width the layout allowed, with half a point to spare so rounding does not
    // cut a title that fits.
    painter.drawText(layout.titleRect, Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(annotation->title(), Qt::ElideRight, layout.titleRect.width() + 0.5));
    const QString subtitle = annotation->subtitle();
    if (!subtitle.isEmpty()) {
        painter.setPen(QColor(100, 100, 100));
        painter.setFont(calloutSubtitleFont());
        const QFontMetricsF subtitleMetrics(calloutSubtitleFont());
        painter.drawText(layout.subtitleRect, Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(subtitle, Qt::ElideRight, layout.subtitleRect.width() + 0.5));
    }
    // An accessory without a picture of its own gets the usual round "more" mark.
    if (!layout.accessoryRect.isNull() && entry->view->rightCalloutAccessoryImage().isNull()) {
        // Painted by the map itself beneath the button, which has no picture to show in this case.
        const QRectF mark = layout.accessoryRect.adjusted(0.5, 0.5, -0.5, -0.5);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 122, 255));
        painter.drawEllipse(mark);
        painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const QPointF c = mark.center();
        const double s = mark.width() * 0.18;
        const QPointF chevron[3] = {c + QPointF(-s * 0.6, -s * 1.4), c + QPointF(s * 0.8, 0), c + QPointF(-s * 0.6, s * 1.4)};
        painter.drawPolyline(chevron, 3);
    }
}

void MapView::drawControls(QPainter& painter)
{
    using namespace MapViewDetail;
    const QRectF area(0, 0, width(), height());
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (d->zoomControls) {
        const QRectF plus = zoomInRect(area, MapTileDrawing::attributionHeight());
        const QRectF minus = zoomOutRect(area, MapTileDrawing::attributionHeight());
        const QRectF both = plus.united(minus);
        painter.setPen(QPen(QColor(0, 0, 0, 60), 0.8));
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawRoundedRect(both, 5, 5);
        // The divider stops 4 points short of either side.
        painter.drawLine(QPointF(both.left() + 4, plus.bottom()), QPointF(both.right() - 4, plus.bottom()));
        const QColor ink = d->zoomEnabled ? QColor(60, 60, 60) : QColor(170, 170, 170);
        painter.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
        const double arm = 6;
        painter.drawLine(plus.center() - QPointF(arm, 0), plus.center() + QPointF(arm, 0));
        painter.drawLine(plus.center() - QPointF(0, arm), plus.center() + QPointF(0, arm));
        painter.drawLine(minus.center() - QPointF(arm, 0), minus.center() + QPointF(arm, 0));
    }
    if (d->compass) {
        const QRectF rect = compassRect(area);
        const QPointF c = rect.center();
        painter.setPen(QPen(QColor(0, 0, 0, 60), 0.8));
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawEllipse(rect);
        const double r = rect.width() / 2 - 5;
        // Half a needle of 13 points: radius 18 less 5. The southern half mirrors it in grey.
        const QPointF north[3] = {c + QPointF(0, -r), c + QPointF(4, 0), c + QPointF(-4, 0)};
        const QPointF south[3] = {c + QPointF(0, r), c + QPointF(4, 0), c + QPointF(-4, 0)};
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(220, 40, 36));
        painter.drawPolygon(north, 3);
        painter.setBrush(QColor(150, 150, 150));
        painter.drawPolygon(south, 3);
    }
}

void MapView::drawStatus(QPainter& painter)
{
    using namespace MapViewDetail;
    if (d->missingTiles && d->loader->isOffline()) {
        const QString text = localizedStringFromTable(QStringLiteral("_MapView_OfflineNotice"), QStringLiteral("MapView"));
        const QFont font = Fonts::boldSystemFontOfSize(12);
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(text) + 24, metrics.height() + 12);
        const QRectF box(std::round((width() - size.width()) / 2), 12, std::ceil(size.width()), std::ceil(size.height()));
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(0, 0, 0, 60), 0.8));
        painter.setBrush(QColor(255, 255, 255, 235));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        painter.setPen(QColor(150, 30, 20));
        painter.setFont(font);
        painter.drawText(box, Qt::AlignCenter, text);
    }
    // The tile set's licence asks for its attribution on the map, always.
    MapTileDrawing::drawAttribution(painter, QSizeF(width(), height()), d->tileSet.attribution);
}

void MapView::drawRect(const QRectF&)
{
    syncSize();
    GraphicsContext* context = GraphicsContext::current();
    // Outside a paint there is no context and nothing to draw on.
    if (!context || !context->painter()) return;
    QPainter& painter = *context->painter();
    painter.save();
    painter.setClipRect(QRectF(0, 0, width(), height()), Qt::IntersectClip);
    // Comes first because it covers the area and also sets missingTiles, which drawStatus reads at
    // the end.
    drawTiles(painter);
    drawOverlays(painter);
    // Overlays leave antialiasing on; it is switched off so markers begin from plain settings.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    drawMarkers(painter);
    drawCallout(painter);
    drawControls(painter);
    drawStatus(painter);
    painter.restore();
}

// --- Interaction ----------------------------------------------------------------------------

bool MapView::handleControlClick(const QPointF& point)
{
    using namespace MapViewDetail;
    // Tells whether the click belongs to a control. A zoom button takes it even while zooming is
    // off, so it does not fall through and clear the selection.
    const QRectF area(0, 0, width(), height());
    if (d->zoomControls) {
        if (zoomInRect(area, MapTileDrawing::attributionHeight()).contains(point)) {
            if (d->zoomEnabled) zoomAround(QPointF(width() / 2.0, height() / 2.0), 1, true);
            return true;
        }
        if (zoomOutRect(area, MapTileDrawing::attributionHeight()).contains(point)) {
            if (d->zoomEnabled) zoomAround(QPointF(width() / 2.0, height() / 2.0), -1, true);
            return true;
        }
    }
    // There is no rotation: the compass only shows where north is.
    return d->compass && compassRect(area).contains(point);
}

void MapView::zoomAround(const QPointF& point, double delta, bool animated, bool announce)
{
    // Quick clicks add up: a second one while the map moves from 5 to 6 aims for 7 and not for the
    // level it happens to be at.
    const double base = d->animation ? d->animation->toZoom : d->zoom;
    const double zoom = std::clamp(base + delta, double(MinimumZoomLevel), maximumZoom());
    // The map point under the pointer stays under it.
    const QPointF anchor = mapPointForViewPoint(point);
    const double scale = std::exp2(zoom - MapViewDetail::WorldZoom);
    // Zooming in one level on a point 100 to the right moves the centre by 50 of the old points
    // towards it; at double scale the remaining 50 are 100 again.
    const QPointF centre = anchor - QPointF(point.x() - width() / 2.0, point.y() - height() / 2.0) / scale;
    d->pendingAltitude.reset();
    moveCamera(centre, zoom, animated, announce);
}

// Goes from top to bottom as painted: controls, callout, markers. A click on the bubble keeps the
// selection, one on bare map clears it.
void MapView::handleClick(const QPointF& point)
{
    if (handleControlClick(point)) return;
    if (!d->callout.isNull() && d->callout.contains(point)) return;
    if (MapAnnotation* hit = annotationAtPoint(point)) {
        selectAnnotation(hit);
        return;
    }
    const QList<MapAnnotationRef> selected = d->selected;
    for (const MapAnnotationRef& annotation : selected) deselectAnnotation(annotation.get());
}

void MapView::mousePressEvent(QMouseEvent* event)
{
    syncSize();
    if (event->button() != Qt::LeftButton) {
        View::mousePressEvent(event);
        return;
    }
    d->pressed = true;
    d->dragging = false;
    // Clears what a double click may have left if its release did not arrive.
    d->swallowRelease = false;
    d->pressPoint = event->position();
    d->pressCentre = d->centre;
    event->accept();
}

void MapView::mouseMoveEvent(QMouseEvent* event)
{
    // A move without the left button held, or whose press began elsewhere, is not a drag of the
    // map.
    if (!d->pressed || !(event->buttons() & Qt::LeftButton)) {
        View::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const QPointF delta = event->position() - d->pressPoint;
    if (!d->dragging) {
        if (std::hypot(delta.x(), delta.y()) <= MapViewDetail::ClickSlop || !d->scrollEnabled) return;
        d->dragging = true;
        setCursor(Qt::ClosedHandCursor);
        // A mere click lets an animation run on. Once a drag really starts, it stops and the drag
        // takes over from the centre reached by then.
        if (d->animation) {
            stopAnimation();
            d->pressCentre = d->centre;
        }
    }
    // Subtracted because the map follows the hand: pulling 100 points to the right moves the
    // centre 100 points west.
    setCameraState(d->pressCentre - delta / d->scale(), d->zoom);
}

void MapView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !d->pressed) {
        View::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    d->pressed = false;
    if (d->swallowRelease) {
        d->swallowRelease = false;
        return;
    }
    if (d->dragging) {
        d->dragging = false;
        unsetCursor();
        // The delegate hears once when the drag ends, not for each step of it.
        regionChanged(false);
        return;
    }
    const QPointF delta = event->position() - d->pressPoint;
    // A longer movement while scrolling is off is neither a drag nor a click.
    if (std::hypot(delta.x(), delta.y()) <= MapViewDetail::ClickSlop) handleClick(event->position());
}

void MapView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        View::mouseDoubleClickEvent(event);
        return;
    }
    event->accept();
    // Qt sends this in place of the second press.
    d->pressed = true;
    d->dragging = false;
    // The release that follows would otherwise count as another click and could change the
    // selection.
    d->swallowRelease = true;
    d->pressPoint = event->position();
    d->pressCentre = d->centre;
    const QPointF point = event->position();
    // Controls react to this second press directly, so rapid clicks on a zoom button each count.
    if (handleControlClick(point)) return;
    // On a marker or the callout a double click does not zoom.
    if (annotationAtPoint(point) || (!d->callout.isNull() && d->callout.contains(point))) return;
    if (d->zoomEnabled) zoomAround(point, 1, true);
}

void MapView::wheelEvent(QWheelEvent* event)
{
    if (!d->zoomEnabled) {
        // Left unaccepted, so an enclosing view can scroll with it.
        event->ignore();
        return;
    }
    event->accept();
    // Qt counts 120 for a notch; finer wheels and touchpads send parts of it, which zoom by the
    // matching part of a level.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    // Comes before zoomAround, which would otherwise count from the level the animation was
    // heading for.
    stopAnimation();
    syncSize();
    const double zoom = d->zoom;
    const QPointF centre = d->centre;
    zoomAround(event->position(), notches * MapViewDetail::WheelZoomPerNotch, false, false);
    // At a zoom limit nothing has moved, so there is nothing to announce.
    if (zoom == d->zoom && centre == d->centre) return;
    // A turn of the wheel comes in many steps: the region has changed once they stop.
    RunLoop::main().performAfterDelay(this, QStringLiteral("regionDidChange"), MapViewDetail::WheelSettleSeconds, [this] {
        if (delegate_) delegate_->regionDidChange(this, false);
    });
}

void MapView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Equal and underscore stand beside plus and minus, so the keys work with or without Shift on
    // layouts that pair them.
    if (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus || key == Qt::Key_Underscore) {
        if (!d->zoomEnabled) {
            event->ignore();
            return;
        }
        event->accept();
        const bool in = key == Qt::Key_Plus || key == Qt::Key_Equal;
        zoomAround(QPointF(width() / 2.0, height() / 2.0), in ? 1 : -1, true);
        return;
    }
    View::keyPressEvent(event);
}

void MapView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    syncSize();
}

// Qt holds back the resize events of a hidden widget; the map follows its
// size whenever it is about to use it.
void MapView::syncSize() const
{
    if (d->size == size()) return;
    // Stored before the call: sizeDidChange leads back here through setVisibleMapRect, and the
    // nested call has to find the sizes equal.
    d->size = size();
    // Const getters need the camera to fit as well, so the update is made from a const method.
    const_cast<MapView*>(this)->sizeDidChange();
}

void MapView::sizeDidChange()
{
    if (width() > 0 && height() > 0) {
        if (d->pendingAltitude) {
            const double altitude = *d->pendingAltitude;
            // Taken out before it is used, so that it is applied only once.
            d->pendingAltitude.reset();
            const CLLocationCoordinate2D centre = MKCoordinateForMapPoint(d->centre);
            // Worked out at the latitude of the stored centre, which setCamera had already
            // applied.
            setCameraState(d->centre, zoomLevelForAltitude(altitude, centre.latitude, height()));
        } else if (d->pendingFit) {
            const auto fit = *d->pendingFit;
            d->pendingFit.reset();
            setVisibleMapRect(fit.first, fit.second, false);
        }
    }
    // The same centre and scale; the vertical limit depends on the height.
    d->centre = clampedCentre(d->centre, d->zoom);
    cameraDidMove();
}

} // namespace Platform
