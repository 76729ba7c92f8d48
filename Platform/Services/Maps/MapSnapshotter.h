#pragma once

#include "Platform/Base/Error.h"
#include "Platform/Base/Guarded.h"
#include "Platform/Services/Maps/MapGeometry.h"

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace Platform {

class TileLoader;
class MapSnapshotter;
struct TileAddress;

// The errors a snapshot completes with: domain "MKErrorDomain", code
// MKErrorServerFailure when tiles could not be had (offline, or not all of
// them arrived in time).
inline const QString MKErrorDomain = QStringLiteral("MKErrorDomain");
enum MKErrorCode { MKErrorUnknown = 1, MKErrorServerFailure = 2 };

// What a snapshot shows: a region of the map (a centre coordinate and a
// span, or a map rectangle; setting one replaces the other), the size in
// points, the pixels a point (scale) and the map type.
class MapSnapshotOptions {
public:
    MapSnapshotOptions();

    MKCoordinateRegion region() const;
    void setRegion(const MKCoordinateRegion& region); // ignored when the centre or the span is invalid
    // Map points; the whole world by default.
    QRectF mapRect() const;
    void setMapRect(const QRectF& mapRect); // ignored when not finite

    QSizeF size() const { return size_; } // 256 × 256 by default
    void setSize(const QSizeF& size) { size_ = size; }
    double scale() const { return scale_; } // 1 by default; not finite or not positive reads as 1
    void setScale(double scale) { scale_ = scale; }
    int mapType() const { return mapType_; } // MKMapType; others read as standard
    void setMapType(int mapType) { mapType_ = mapType; }

    // The map point at the snapshot's centre and the map points the region
    // spans (zero for a single coordinate).
    QPointF centerMapPoint() const { return centre_; }
    QSizeF mapExtent() const { return extent_; }

private:
    QPointF centre_;
    QSizeF extent_;
    std::optional<MKCoordinateRegion> region_; // as set, when set last
    QSizeF size_{256, 256};
    double scale_ = 1;
    int mapType_ = MKMapTypeStandard;
};

// A finished picture of the map and how to place things on it.
class MapSnapshot {
public:
    MapSnapshot() = default;
    MapSnapshot(const QImage& image, const QRectF& visibleMapRect, const QSizeF& size, bool complete);

    // size × scale pixels, its device pixel ratio the scale; null for an
    // empty size.
    QImage image() const { return image_; }
    // Where a coordinate lies in the picture, in points from its top left
    // (on the turn of the world nearest the centre).
    QPointF pointForCoordinate(const CLLocationCoordinate2D& coordinate) const;
    // Every tile was drawn from its own picture (no grid, no coarser stand-in).
    bool isComplete() const { return complete_; }
    QRectF visibleMapRect() const { return visible_; }

private:
    QImage image_;
    QRectF visible_;
    QSizeF size_;
    bool complete_ = false;
};

class MapSnapshotterDelegate {
public:
    virtual ~MapSnapshotterDelegate() = default;
    // Tiles the snapshotter lacked when it last drew have arrived: drawing
    // again shows them. Once per pass of the event loop at most.
    virtual void mapSnapshotterDidLoadTiles(MapSnapshotter* snapshotter);
};

// A still picture of a region of the map, drawn from the tile loader's
// tiles as the map view draws them (coarser cached tiles stand in for
// missing ones, the empty grid where neither is at hand, the tile set's
// attribution in the corner). Drawing never waits: it uses the tiles the
// loader has and asks it for the others; while some are lacking the
// snapshotter keeps them asked for and tells its delegate as they arrive,
// until all are in, the loader is offline, no tile came for timeout()
// seconds, or cancel().
//
// The region is fitted into the size, centred, wholly in view (the longer
// side fits), at a zoom level clamped like the map view's (at most the tile
// set's deepest level + 2, at most 19). Main thread only.
class MapSnapshotter : public QObject {
    Q_OBJECT

public:
    using CompletionHandler = std::function<void(const MapSnapshot& snapshot, const Error& error)>;

    // loader null: TileLoader::shared().
    explicit MapSnapshotter(const MapSnapshotOptions& options, TileLoader* loader = nullptr, QObject* parent = nullptr);
    ~MapSnapshotter() override;

    const MapSnapshotOptions& options() const { return options_; }
    TileLoader* tileLoader() const { return loader_; }

    // The map rectangle shown and its zoom level.
    QRectF visibleMapRect() const { return visible_; }
    double zoomLevel() const { return zoom_; }
    QPointF pointForCoordinate(const CLLocationCoordinate2D& coordinate) const;

    // Draws the map into painter over the rectangle of the options' size at
    // its origin, y down. True when every tile was at hand.
    bool drawInPainter(QPainter& painter);
    // The map as a picture now (tiles at hand, grid for the others).
    MapSnapshot snapshot();

    // As the system's snapshotter: handler hears, once and later (never
    // from inside this call), the snapshot once every tile is in, or the
    // snapshot as it stands with an MKErrorServerFailure error when the
    // loader is offline or no tile came for timeout() seconds. A new start
    // replaces the handler of one still waiting, which then hears nothing.
    void startWithCompletionHandler(CompletionHandler handler);
    // Stops waiting for tiles; a pending handler is dropped unheard.
    void cancel();
    // Tiles are being waited for.
    bool isLoading() const { return loading_; }

    double timeout() const { return timeout_; }
    void setTimeout(double seconds) { timeout_ = seconds; }

    MapSnapshotterDelegate* delegate() const { return delegate_; }
    void setDelegate(MapSnapshotterDelegate* delegate) { delegate_ = delegate; }

private:
    struct Private;
    struct Drawing;
    Drawing render(QPainter& painter);
    QImage renderImage(Drawing* drawing);
    void waitFor(const Drawing& drawing);
    void tileArrived(const TileAddress& address);
    void tilesDidArrive();
    void stopLoading();
    void complete(const Error& error);
    void restartTimeout();
    void keepAsking();

    MapSnapshotOptions options_;
    TileLoader* loader_ = nullptr;
    QRectF visible_;
    double zoom_ = 0;
    double timeout_ = 30;
    bool loading_ = false;
    std::unique_ptr<Private> d;
    Guarded<MapSnapshotterDelegate> delegate_;
};

} // namespace Platform
