/*
 * Fits a region of the map into a picture of fixed size, draws it from the tiles at hand and waits
 * for those it lacks. The constructor settles the zoom level and the visible rectangle, and the
 * drawing code reads them from then on. The three public ways to draw hand what the drawing lacked
 * to waitFor, which either ends the wait or sets loading_ and starts two timers, one that asks
 * again and one that gives up. Arriving tiles, the timeout and the loader going offline end a wait
 * through stopLoading followed by complete. That last step draws afresh and calls the handler at
 * the end of the run loop pass, unless a newer start or cancel has raised the generation.
 */
#include "Platform/Services/Maps/MapSnapshotter.h"

#include "Platform/Base/Localization.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Services/Maps/MapTileDrawing.h"
#include "Platform/Services/Tiles/TileLoader.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace Platform {

namespace MapSnapshotterDetail {

// While tiles are lacking they are asked for again this often: the loader
// drops requests nobody repeats.
constexpr double AskAgainSeconds = 1;
// Larger pictures are not made (their memory could not be had anyway).
constexpr double MaximumPixels = 16384.0 * 16384.0;

// With 512 map points shown across 256 points the scale is 0.5, so a place 10 map points east of
// the centre lands at x = 128 + 5 = 133. The one scale taken from the widths serves both axes.
QPointF pointFor(const CLLocationCoordinate2D& coordinate, const QRectF& visible, const QSizeF& size)
{
    // A default MapSnapshot has an empty rectangle; it answers the origin here instead of dividing
    // by zero.
    if (visible.width() <= 0 || size.width() <= 0) return {};
    const double scale = size.width() / visible.width();
    // The remainder taken below lies within half a world of zero: with the centre at x = 10, a
    // place 10 map points short of the world's east edge gives −20 and lands just left of the
    // centre.
    const QPointF mapPoint = MKMapPointForCoordinate(coordinate);
    // The turn of the world nearest the centre.
    const double dx = std::remainder(mapPoint.x() - visible.center().x(), MKMapSizeWorld);
    return QPointF(size.width() / 2 + dx * scale, size.height() / 2 + (mapPoint.y() - visible.center().y()) * scale);
}

// Both sides must be at least one point, and the limit counts pixels: at scale 2 the largest
// square is 8192 × 8192 points. NaN and infinity fail before the product is looked at.
bool usableSize(const QSizeF& size, double scale)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() >= 1 && size.height() >= 1
        && size.width() * size.height() * scale * scale <= MaximumPixels;
}

double usableScale(double scale) { return std::isfinite(scale) && scale > 0 ? scale : 1.0; }

// Being offline and running out of time share domain and code; a handler can tell them apart by
// the text alone.
Error loadingError(const QString& key)
{
    return Error(MKErrorDomain, MKErrorServerFailure, localizedStringFromTable(key, QStringLiteral("MapView")));
}

} // namespace MapSnapshotterDetail

// --- Options ----------------------------------------------------------------

MapSnapshotOptions::MapSnapshotOptions()
    : centre_(MKMapSizeWorld / 2, MKMapSizeWorld / 2), extent_(MKMapSizeWorld, MKMapSizeWorld)
{
}

// A region is handed back just as it was set. Going through the map rectangle would change it,
// since that rectangle is made high enough for the half that Mercator stretches more.
MKCoordinateRegion MapSnapshotOptions::region() const
{
    if (region_) return *region_;
    return MKCoordinateRegionForMapRect(mapRect());
}

void MapSnapshotOptions::setRegion(const MKCoordinateRegion& region)
{
    // Everything is checked before the first assignment, so a rejected region leaves the earlier
    // one whole.
    const MKCoordinateSpan& span = region.span;
    if (!CLLocationCoordinate2DIsValid(region.center) || !std::isfinite(span.latitudeDelta)
        || !std::isfinite(span.longitudeDelta) || span.latitudeDelta < 0 || span.longitudeDelta < 0)
        return;
    // Only the size of this rectangle is kept; the centre is projected from the coordinate itself.
    const QRectF rect = MKMapRectForCoordinateRegion(region);
    region_ = region;
    // A region of a single coordinate has no extent: it is shown as closely as the map allows.
    centre_ = MKMapPointForCoordinate(region.center);
    extent_ = rect.size();
}

QRectF MapSnapshotOptions::mapRect() const { return QRectF(centre_ - QPointF(extent_.width() / 2, extent_.height() / 2), extent_); }

void MapSnapshotOptions::setMapRect(const QRectF& mapRect)
{
    if (!std::isfinite(mapRect.x()) || !std::isfinite(mapRect.y()) || !std::isfinite(mapRect.width())
        || !std::isfinite(mapRect.height()))
        return;
    // A rectangle given with a negative side is turned round, so the extent cannot be negative: x
    // 100 with width −40 becomes x 60 with width 40.
    const QRectF rect = mapRect.normalized();
    // Without this, region() would go on answering with the region set earlier.
    region_.reset();
    centre_ = rect.center();
    extent_ = rect.size();
}

// --- Snapshot ---------------------------------------------------------------

MapSnapshot::MapSnapshot(const QImage& image, const QRectF& visibleMapRect, const QSizeF& size, bool complete)
    : image_(image), visible_(visibleMapRect), size_(size), complete_(complete)
{
}

QPointF MapSnapshot::pointForCoordinate(const CLLocationCoordinate2D& coordinate) const
{
    return MapSnapshotterDetail::pointFor(coordinate, visible_, size_);
}

void MapSnapshotterDelegate::mapSnapshotterDidLoadTiles(MapSnapshotter*) {}

// --- Snapshotter ------------------------------------------------------------

struct MapSnapshotter::Private {
    TileSet tileSet;
    double detailZoom = 0;
    // Replaced after each drawing by waitFor and emptied one by one by tileArrived.
    QSet<TileAddress> lacking; // tiles asked for and not yet at hand
    std::shared_ptr<Timer> askAgain;
    // Moved out by complete, so one start is answered at most once.
    CompletionHandler handler;
    quint64 generation = 0; // of the handler: a completion posted for an older one is dropped
};

// Declared by name alone in the header, which so needs nothing of MapTileDrawing.
struct MapSnapshotter::Drawing {
    MapTileDrawing::Drawn drawn;
};

MapSnapshotter::MapSnapshotter(const MapSnapshotOptions& options, TileLoader* loader, QObject* parent)
    : QObject(parent), options_(options), loader_(loader ? loader : &TileLoader::shared()), d(new Private)
{
    using namespace MapSnapshotterDetail;
    d->tileSet = tileSetForMapType(options.mapType());
    const QSizeF size = options.size();
    // Deepest level 16 allows zoom 18, deepest level 18 stops at 19.
    const double maximumZoom = std::min(19.0, d->tileSet.maxZoom + 2.0);
    // The longer side of the region fits; a region without extent is shown as closely as allowed.
    double fit = std::numeric_limits<double>::infinity();
    const QSizeF extent = options.mapExtent();
    if (extent.width() > 0) fit = std::min(fit, size.width() / extent.width());
    if (extent.height() > 0) fit = std::min(fit, size.height() / extent.height());
    // The world is 2^28 map points wide, so 256 points across it give a fit of 2^−20 and zoom 0;
    // 256 points across 65536 map points give zoom 12. An infinite fit means neither side had an
    // extent.
    zoom_ = std::isfinite(fit) && fit > 0 ? MapTileDrawing::WorldZoom + std::log2(fit) : maximumZoom;
    zoom_ = std::clamp(zoom_, 0.0, maximumZoom);
    const double scale = std::exp2(zoom_ - MapTileDrawing::WorldZoom);
    // Worked out from the clamped zoom, so the rectangle shown has the picture's proportions and
    // may reach beyond the region asked for.
    const QSizeF shown(size.width() / scale, size.height() / scale);
    visible_ = QRectF(options.centerMapPoint() - QPointF(shown.width() / 2, shown.height() / 2), shown);
    // A picture of two pixels a point takes the tiles of the next level.
    d->detailZoom = zoom_ + std::log2(usableScale(options.scale()));

    connect(loader_, &TileLoader::tileArrived, this, [this](const TileAddress& address) { tileArrived(address); });
    // Going offline matters only during a wait; coming back online changes nothing here.
    connect(loader_, &TileLoader::offlineChanged, this, [this](bool offline) {
        if (!offline || !loading_) return;
        stopLoading();
        complete(MapSnapshotterDetail::loadingError(QStringLiteral("_MapSnapshot_OfflineError")));
    });
}

MapSnapshotter::~MapSnapshotter()
{
    // The timer's callback holds a bare pointer to this object.
    if (d->askAgain) d->askAgain->invalidate();
}

QPointF MapSnapshotter::pointForCoordinate(const CLLocationCoordinate2D& coordinate) const
{
    return MapSnapshotterDetail::pointFor(coordinate, visible_, options_.size());
}

MapSnapshotter::Drawing MapSnapshotter::render(QPainter& painter)
{
    Drawing drawing;
    const QSizeF size = options_.size();
    // Nothing drawn also means nothing lacking, so a wait ends at once for such a size. The scale
    // is 1 because the painter's own pixels take no memory here.
    if (!MapSnapshotterDetail::usableSize(size, 1)) return drawing;
    painter.save();
    // Intersecting keeps whatever clip the caller has already set on the painter.
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    const MapTileDrawing::Frame frame{visible_, zoom_, size, d->detailZoom};
    drawing.drawn = MapTileDrawing::drawTiles(painter, *loader_, d->tileSet, frame);
    MapTileDrawing::drawAttribution(painter, size, d->tileSet.attribution);
    painter.restore();
    return drawing;
}

// Gives a null image for an unusable size or when the memory could not be had, and then leaves the
// drawing as it was passed in.
QImage MapSnapshotter::renderImage(Drawing* drawing)
{
    using namespace MapSnapshotterDetail;
    const QSizeF size = options_.size();
    const double scale = usableScale(options_.scale());
    if (!usableSize(size, scale)) return {};
    QImage image(QSize(int(std::ceil(size.width() * scale)), int(std::ceil(size.height() * scale))),
                 QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    // Must be set before the painter is made: it lets render work in points, so 256 points fill
    // 512 pixels at scale 2.
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    *drawing = render(painter);
    return image;
}

bool MapSnapshotter::drawInPainter(QPainter& painter)
{
    const Drawing drawing = render(painter);
    waitFor(drawing);
    return drawing.drawn.lacking.isEmpty();
}

MapSnapshot MapSnapshotter::snapshot()
{
    Drawing drawing;
    const QImage image = renderImage(&drawing);
    waitFor(drawing);
    return MapSnapshot(image, visible_, options_.size(), drawing.drawn.lacking.isEmpty());
}

void MapSnapshotter::startWithCompletionHandler(CompletionHandler handler)
{
    // A completion already posted for the previous handler finds a different number and drops out.
    d->generation += 1;
    d->handler = std::move(handler);
    Drawing drawing;
    // The picture itself is thrown away. Drawing is what asks the loader for the tiles, and
    // complete draws again for the handler.
    renderImage(&drawing);
    waitFor(drawing);
}

void MapSnapshotter::cancel()
{
    // Two cases are covered: the raised number stops a completion already posted, clearing the
    // handler drops one still waiting.
    d->generation += 1;
    d->handler = nullptr;
    stopLoading();
}

// After a drawing: keeps asking for what it lacked, or ends the wait.
void MapSnapshotter::waitFor(const Drawing& drawing)
{
    d->lacking = drawing.drawn.lacking;
    if (d->lacking.isEmpty()) {
        stopLoading();
        complete(Error());
        return;
    }
    if (loader_->isOffline()) {
        stopLoading();
        complete(MapSnapshotterDetail::loadingError(QStringLiteral("_MapSnapshot_OfflineError")));
        return;
    }
    loading_ = true;
    // Each drawing that lacks tiles gets the full timeout anew, while an asking timer already
    // running keeps its rhythm.
    restartTimeout();
    if (!d->askAgain || !d->askAgain->isValid())
        d->askAgain = RunLoop::main().scheduleTimer(this, MapSnapshotterDetail::AskAgainSeconds, true,
                                                    [this](Timer&) { keepAsking(); }, RunLoopMode::Common);
}

// No tile for timeout() seconds: the wait ends.
void MapSnapshotter::restartTimeout()
{
    RunLoop::main().performAfterDelay(this, QStringLiteral("timeout"), timeout_, [this] {
        if (!loading_) return;
        stopLoading();
        complete(MapSnapshotterDetail::loadingError(QStringLiteral("_MapSnapshot_TimeoutError")));
    }, RunLoopMode::Common);
}

void MapSnapshotter::keepAsking()
{
    if (!loading_) return;
    // A copy, because tileArrived takes addresses out of the set during the loop.
    const QSet<TileAddress> lacking = d->lacking;
    for (const TileAddress& address : lacking)
        if (!loader_->tile(address).isNull()) tileArrived(address);
}

void MapSnapshotter::tileArrived(const TileAddress& address)
{
    // Tiles fetched for others and repeats of one already counted stop here, so they do not
    // lengthen the wait.
    if (!loading_ || !d->lacking.remove(address)) return;
    restartTimeout(); // the wait for the others starts again
    // Several tiles landing in one pass lead to a single call to the delegate.
    RunLoop::main().callAtEndOfPass(this, QStringLiteral("tilesDidArrive"), [this] { tilesDidArrive(); });
}

void MapSnapshotter::tilesDidArrive()
{
    if (MapSnapshotterDelegate* delegate = delegate_) delegate->mapSnapshotterDidLoadTiles(this);
    // The delegate may have drawn again (and so ended the wait, or started a new one).
    if (loading_ && d->lacking.isEmpty()) {
        stopLoading();
        complete(Error());
    }
}

// Leaves the handler alone: the caller either passes on to complete or has dropped it. Calling
// this when nothing is waited for does no harm.
void MapSnapshotter::stopLoading()
{
    loading_ = false;
    RunLoop::main().cancelPreviousPerformRequests(this, QStringLiteral("timeout"));
    if (d->askAgain) d->askAgain->invalidate();
    d->askAgain.reset();
}

// Tells a waiting handler, later, with the picture as it is then.
void MapSnapshotter::complete(const Error& error)
{
    if (!d->handler) return;
    // Taken out before posting, so a second end of the same wait finds no handler and returns.
    CompletionHandler handler = std::move(d->handler);
    d->handler = nullptr;
    const quint64 generation = d->generation;
    RunLoop::main().callAtEndOfPass(this, QString(), [this, handler, error, generation] {
        // A start at generation 1 followed by cancel() leaves 2 here, and the handler hears
        // nothing.
        if (generation != d->generation) return;
        Drawing drawing;
        // Drawn without waitFor, so tiles that are lacking now do not begin another wait.
        const QImage image = renderImage(&drawing);
        handler(MapSnapshot(image, visible_, options_.size(), drawing.drawn.lacking.isEmpty()), error);
    });
}

} // namespace Platform
