#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMTileCache.h"
#include "Platform/Services/Tiles/TileLoader.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>

#include <memory>

class OSMOpenGLView;
class OSMQuadTreeNode;
namespace Platform {
class Operation;
class OperationQueue;
} // namespace Platform

// Gives each node of the globe's quadtree its tile. Zoom levels 0 to 3 come
// from the application's resources (VirtualGlobeTiles/<set>/<z>/<y>/<x>.png,
// locked in the cache); deeper ones from the tile set's server through the
// platform's TileLoader (disk cache, politeness, expiry and offline state are
// the loader's). Pictures are decoded into premultiplied RGBA on a queue of
// at most five workers and uploaded as textures on the main thread, the
// view's context current. Two tile sets: 0 national, 1 international
// ("MapTilesGlobeNational…", "MapTilesGlobeInternational…" settings).
class OSMTileLoadingController : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxZoomLevelInResources = 3;
    // A node asks again later while more requests than this are pending.
    static constexpr int kMaxPendingConnections = 50;
    static constexpr int kMaxConcurrentDecodings = 5;

    // loader: null for the application's shared loader (not owned).
    explicit OSMTileLoadingController(OSMOpenGLView* view, Platform::TileLoader* loader = nullptr);
    ~OSMTileLoadingController() override;
    OSMTileLoadingController(const OSMTileLoadingController&) = delete;
    OSMTileLoadingController& operator=(const OSMTileLoadingController&) = delete;

    OSMOpenGLView* openGLView() const { return view_; }
    // The view going away: late answers then do nothing.
    void setOpenGLView(OSMOpenGLView* view) { view_ = view; }
    // The loader in use (only while it exists: the shared one goes with the
    // application object).
    Platform::TileLoader& tileLoader() const { return *loader_; }

    // --- Tile sets ----------------------------------------------------------------
    int selectedTileServer() const { return selectedTileServer_; }
    // A different set empties the cache and drops every answer still coming
    // for the old one. Called every frame with "mapLanguage".
    void setSelectedTileServer(int index);
    // The address of a tile of the selected set (its template from the settings).
    Platform::TileAddress tileAddressForX(int x, int y, int z) const;
    QString tileURLForX(int x, int y, int z) const { return tileAddressForX(x, y, z).url(); }
    // The resource file of a tile of set index (it may not exist).
    static QString resourceTilePath(int tileSet, int x, int y, int z);
    // Where the resource tiles are: "<resources>/VirtualGlobeTiles" when it
    // exists, else the folder the build draws them into
    // ("<executable's folder>/../share/orvanta/VirtualGlobeTiles").
    static QString resourceTilesDirectory();
    static void setResourceTilesDirectoryForTesting(const QString& directory);

    // --- The cache ------------------------------------------------------------------
    // Gives the node its cached tile (touching it) or starts loading it;
    // nothing for a tile outside the grid, one that could not be had, or
    // while more than kMaxPendingConnections requests are pending.
    void connectTileCacheObjectToNode(OSMQuadTreeNode& node);
    // The node drew its entry in this frame: keeps it recently used.
    void tileCacheObjectInUse(OSMTileCacheObject& entry) { tileCache_.touch(&entry); }
    OSMTileCache& tileCache() { return tileCache_; }
    const OSMTileCache& tileCache() const { return tileCache_; }
    int cachedTileCount() const { return tileCache_.tileCacheSize(); }
    // Requests handed to the loader (or read from the resources) and not yet
    // decoded and uploaded, or failed.
    int pendingConnections() const { return int(pending_.size()); }
    // Empties the cache and the failure marks, cancels the loader's requests
    // and the queued decodings; answers on their way are dropped.
    void clearTileCache();
    // Before the pane closes: the view's context current, the cache emptied.
    void prepareForClose();
    bool isPreparedForClose() const { return preparedForClose_; }
    QSizeF tileSize() const { return QSizeF(256, 256); }

    // The loader's connection state changed. Back online, the tiles that
    // failed for want of a connection are forgotten (refusals such as 404
    // stay), the connection sign goes and the missing tiles are asked for
    // again by their nodes.
    void offlineChanged(bool offline);

    // --- Steps, public for tests --------------------------------------------------------
    // Checks a request's bytes (empty: the request failed) and queues the
    // decoding, or marks the tile unavailable.
    struct PendingRequest {
        QString tileKey;
        int tileSet = 0;
        quint64 generation = 0; // of the cache: a cleared cache drops older answers
        Platform::TileRequestHandle handle = 0;
        bool fromResources = false;
    };
    void finishedLoadingTileData(const PendingRequest& request, const Platform::TileAnswer& answer);
    // A decoded picture back on the main thread: stored, uploaded, given to
    // the node. A null image drops the request.
    void finishedDecodingImage(const PendingRequest& request, QImage decoded);

private:
    void removePending(const QString& tileKey);

    // The answer still belongs to the cache as it is (same set, not emptied
    // since, the request the one pending for its key).
    bool isCurrent(const PendingRequest& request) const;
    void requestFromNetwork(const QString& key, TileKeyStruct tile);
    void loadFromResources(const QString& key, TileKeyStruct tile);
    void queueDecoding(const PendingRequest& request, const QByteArray& encoded);

    OSMOpenGLView* view_;
    // Null once the loader is gone (the shared one goes with the application).
    QPointer<Platform::TileLoader> loader_;
    int selectedTileServer_ = 0;
    OSMTileCache tileCache_;
    // By tile key: one request per key at a time.
    QHash<QString, PendingRequest> pending_;
    std::unique_ptr<Platform::OperationQueue> decodeQueue_;
    QHash<QString, std::shared_ptr<Platform::Operation>> decodings_;
    // Starts at 1: a request made up with generation 0 is never current.
    quint64 generation_ = 1;
    bool preparedForClose_ = false;
    bool loggedDroppedTile_ = false;
};
