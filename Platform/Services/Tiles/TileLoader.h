#pragma once

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace Platform {

// One tile set of the map: the address templates of its layers, drawn bottom
// up (a hybrid map is a picture layer under a labels layer), the attribution
// its licence asks for, and the deepest zoom level it serves. Templates hold
// "{z}", "{x}" and "{y}", and optionally "{s}" (replaced by one of "a", "b",
// "c"). Only http and https addresses are fetched.
struct TileSet {
    QString identifier;
    QStringList urlTemplates;
    QString attribution;
    int maxZoom = 19;
};

// The three map types as tile sets. The templates, attributions and deepest
// levels are settings ("MapTiles<Kind>URLTemplates", "MapTiles<Kind>Attribution",
// "MapTiles<Kind>MaxZoom" with Kind Standard, Satellite, Hybrid); the defaults
// are free tile sets. Type 0 standard, 1 satellite, 2 hybrid; anything else
// reads as standard.
TileSet tileSetForMapType(int mapType);

// The virtual globe's two tile sets, read the same way from the settings
// "MapTilesGlobeNational…" and "MapTilesGlobeInternational…" (URLTemplates,
// Attribution, MaxZoom): 0 national (labels in each country's languages),
// 1 international (labels in Latin script); anything else reads as national.
// The globe uses the first template of a set.
TileSet globeTileSet(int tileSetIndex);

// When this environment variable holds a template, it replaces the built-in
// templates of every tile set, and the loader fetches from 127.0.0.1 and
// localhost only. The test harness sets it to a closed local port.
inline constexpr const char* testTemplateVariable = "ORVANTA_MAP_TILES_TEST_TEMPLATE";

// Where a tile comes from, as the map view asks for it.
struct TileAddress {
    QString urlTemplate;
    int z = 0;
    int x = 0;
    int y = 0;
    // The template filled in, x wrapped around the world.
    QString url() const;
    bool operator==(const TileAddress& other) const = default;
};
size_t qHash(const TileAddress& address, size_t seed = 0);

// How a tile request ended (TileLoader::requestTile).
enum class TileRequestFailure {
    None,         // the tile's bytes are in the answer
    Refused,      // the server answered another status (in status), or the address cannot be fetched (status 0)
    NotAPicture,  // the answer decodes to no picture, or is larger than a tile can be
    NoConnection, // no server answered, or the loader is offline
    Cancelled,    // the loader gave up: it was destroyed, or its cache folder moved
};

struct TileAnswer {
    QByteArray encoded; // the tile as served (PNG, JPEG, ...), checked to decode
    TileRequestFailure failure = TileRequestFailure::None;
    int status = 0;  // the HTTP status of a refusal; 0 when no server answered it
    QString problem; // for the log
    bool succeeded() const { return failure == TileRequestFailure::None; }
};

// Names one waiting request; 0 is never one.
using TileRequestHandle = quint64;

// Raster tiles from tile servers, kept in memory and in a disk cache, fetched
// politely on worker threads (libcurl). Main thread API.
//
// Politeness: an application User-Agent, at most two connections per host,
// no more than MaxRequestsPerSecond new requests, no retry of a failed tile
// before a back-off, and a cached tile is used until it expires (the server's
// Cache-Control or Expires, at least seven days); an expired tile is still
// drawn while it is revalidated (If-None-Match / If-Modified-Since).
//
// Offline: when requests fail for want of a connection the loader reports
// isOffline() and retries slowly; cached tiles (stale ones too) keep being
// served.
class TileLoader : public QObject {
    Q_OBJECT

public:
    struct Configuration {
        // The disk cache folder; empty: "<cache folder>/MapTiles" (AppPaths).
        QString cacheDirectory;
        QString userAgent;            // empty: "Orvanta/<version> (desktop genealogy application)"
        qint64 diskCacheLimitBytes = 512LL * 1024 * 1024;
        int memoryCacheTiles = 512;
        int maxConnectionsPerHost = 2;
        double maxRequestsPerSecond = 20;
        qint64 minimumFreshSeconds = 7 * 24 * 3600;
        // A tile the server refused (404, 500, not a picture) is not asked
        // for again before this long.
        qint64 errorRetrySeconds = 15 * 60;
        // While offline, one request probes the connection after this long,
        // the wait doubling after each failure up to the maximum.
        double offlineRetrySeconds = 15;
        double offlineRetryMaxSeconds = 5 * 60;
        int connectTimeoutSeconds = 10;
        int requestTimeoutSeconds = 30;
        // A tile() request nobody asked for again within this long leaves the
        // queue (requestTile() requests never do).
        double queueLifetimeSeconds = 2;
    };

    // The application's loader, made on first use with the default configuration.
    static TileLoader& shared();

    explicit TileLoader(const Configuration& configuration, QObject* parent = nullptr);
    ~TileLoader() override;

    const Configuration& configuration() const;

    // The tile's picture when it is in memory or on disk (expired ones too,
    // which are then revalidated); otherwise a null image, and the tile is
    // queued for fetching. Requests not asked for again within
    // queueLifetimeSeconds are dropped from the queue, so a map that moved on
    // does not wait for tiles it left.
    QImage tile(const TileAddress& address);
    // Only what is cached, never a fetch (for drawing a parent tile scaled up
    // while a child is missing).
    QImage cachedTile(const TileAddress& address);

    // One tile for a caller that keeps its own cache (the globe): answered
    // exactly once, on the main thread and never from within this call, with
    // the tile's encoded bytes or a failure, unless cancelled first. Unlike
    // tile(), the request waits until it is answered, however long; the disk
    // cache is read and checked on the workers; the memory cache is neither
    // read nor filled. A fresh tile on disk is answered without a fetch, a
    // stale one after revalidation (or as it is, when the server cannot be
    // reached). While offline, a tile not on disk is answered NoConnection
    // without waiting for the network; a tile refused lately is answered
    // with that refusal until errorRetrySeconds have passed. Requests for
    // one tile share one fetch.
    //
    // context (on the main thread; null: none) bounds the request's life:
    // when it is destroyed, its requests are cancelled. The completion never
    // runs after its request was cancelled, by handle, by context, or by the
    // context's end. Completions may request and cancel tiles; those run as
    // the loader is destroyed get Cancelled and must not use the loader.
    using TileCompletion = std::function<void(const TileAnswer& answer)>;
    TileRequestHandle requestTile(const TileAddress& address, const QObject* context, TileCompletion completion);
    // Cancels one request (a handle already answered or cancelled is
    // ignored): constant time; a fetch on its way runs on (its tile is still
    // cached on disk) but its answer is dropped. A tile nobody waits for any
    // more leaves the queue.
    void cancelTileRequest(TileRequestHandle handle);
    // Cancels every waiting request of the context.
    void cancelTileRequests(const QObject* context);
    // Requests asked for and neither answered nor cancelled.
    int waitingTileRequestCount() const;

    bool isOffline() const;
    // Stores a tile as if fetched (benchmarks and tests fill the cache so).
    void storeTile(const TileAddress& address, const QByteArray& encoded, const QDateTime& expires);
    // Drops the memory cache (the disk cache stays).
    void clearMemoryCache();

    // The disk cache folder in use now (it follows AppPaths when the
    // configuration names none) and the file a tile is kept in there.
    QString cacheDirectory() const;
    QString cacheFilePath(const TileAddress& address) const;
    // Removes the least recently used tiles until the disk cache fits its
    // limit, at once on the calling thread. The loader also does this on its
    // workers every few hundred stored tiles.
    void trimDiskCache();

Q_SIGNALS:
    // On the main thread, when a requested tile has arrived or was refreshed
    // with a new picture. The address has x wrapped into 0 ..< 2^z.
    void tileArrived(const Platform::TileAddress& address);
    void offlineChanged(bool offline);

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace Platform
