#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMQuadTreeNode.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMConnectionProblemLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMGLTileTexture.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/OperationQueue.h"
#include "Platform/UI/OpenGL/GL.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace OSMTileLoadingControllerDetail {

// A resource tile larger than this is no tile (the loader bounds network
// answers alike).
constexpr qint64 kMaxResourceTileBytes = 4 * 1024 * 1024;
// Pictures with a longer side are not decoded at all: no texture could hold
// them, and a small file may claim a huge size.
constexpr int kMaxDecodedSide = 8192;

QString& resourceTilesDirectoryOverride()
{
    static QString directory; // main thread only
    return directory;
}

// On a decode worker: the picture as premultiplied RGBA bytes (R, G, B, A in
// memory order), as the texture takes them; null when the bytes are no
// picture or one too large to be a tile.
QImage decodeTile(const QByteArray& encoded, const Platform::Operation& operation)
{
    if (operation.isCancelled()) return {};
    QBuffer buffer;
    buffer.setData(encoded);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > kMaxDecodedSide || size.height() > kMaxDecodedSide)) return {};
    QImage image = reader.read();
    if (image.isNull() || image.width() > kMaxDecodedSide || image.height() > kMaxDecodedSide) return {};
    if (operation.isCancelled()) return {};
    image.convertTo(QImage::Format_RGBA8888_Premultiplied);
    // A tile without a single transparent pixel (what map servers send) is
    // marked opaque, so that it is stored at 16 bits a texel: hundreds are
    // kept at once, and their flat colours lose nothing visible.
    const int width = image.width();
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < width; ++x)
            if (row[4 * x + 3] != 255) return image;
    }
    image.reinterpretAsFormat(QImage::Format_RGBX8888);
    return image;
}

// The decoded tile as a 2-D texture, linear and clamped to the edge. The
// bytes go up as they are: texels are premultiplied (for the opaque tiles
// servers send, the same as straight alpha), and Texture::create would
// un-premultiply every pixel first only to multiply nothing back.
std::shared_ptr<OSMGLTileTexture> uploadTile(const QImage& image, QString* error)
{
    namespace GL = Platform::GL;
    const int alignment = GL::unpackAlignment();
    GL::pixelStoreUnpackAlignment(1);
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(image.constBits()),
                                                     qsizetype(image.sizeInBytes()));
    std::unique_ptr<GL::Texture> texture =
        GL::Texture::createFromRGBA(bytes, image.width(), image.height(), GL::TextureTarget::Texture2D, error,
                                    image.format() == QImage::Format_RGBX8888 ? GL::Texture::Storage::RGB565
                                                                              : GL::Texture::Storage::RGBA8);
    GL::pixelStoreUnpackAlignment(alignment);
    if (!texture) return nullptr;
    texture->setWrap(GL::TextureWrap::ClampToEdge, GL::TextureWrap::ClampToEdge);
    texture->setFilter(GL::TextureFilter::Linear, GL::TextureFilter::Linear);
    return std::make_shared<OSMGLTileTexture>(std::move(texture));
}

// The node shows the entry: its texture once the entry has one.
void connectNodeToEntry(OSMQuadTreeNode& node, OSMTileCacheObject& entry)
{
    OSMQuadTreeNode* previous = entry.node();
    if (previous && previous != &node) {
        // One node per entry: the one it leaves must not keep pointers into it.
        previous->setTileCacheObject(nullptr);
        previous->setTexture(nullptr);
        previous->setTextureLoaded(false);
    }
    entry.setNode(&node);
    node.setTileCacheObject(&entry);
    node.setTexture(entry.texture().get());
    node.setTextureLoaded(entry.hasDecodedData() && entry.texture());
}

} // namespace OSMTileLoadingControllerDetail

using namespace OSMTileLoadingControllerDetail;

OSMTileLoadingController::OSMTileLoadingController(OSMOpenGLView* view, Platform::TileLoader* loader)
    : view_(view)
    , loader_(loader ? loader : &Platform::TileLoader::shared())
    , decodeQueue_(std::make_unique<Platform::OperationQueue>())
{
    decodeQueue_->setMaxConcurrentOperationCount(kMaxConcurrentDecodings);
    connect(loader_.data(), &Platform::TileLoader::offlineChanged, this, &OSMTileLoadingController::offlineChanged);
}

OSMTileLoadingController::~OSMTileLoadingController()
{
    clearTileCache();
}

// --- Tile sets ------------------------------------------------------------------------

void OSMTileLoadingController::setSelectedTileServer(int index)
{
    index = index == 1 ? 1 : 0;
    if (index == selectedTileServer_) return;
    selectedTileServer_ = index;
    clearTileCache();
}

Platform::TileAddress OSMTileLoadingController::tileAddressForX(int x, int y, int z) const
{
    const Platform::TileSet set = Platform::globeTileSet(selectedTileServer_);
    return {set.urlTemplates.value(0), z, x, y};
}

QString OSMTileLoadingController::resourceTilePath(int tileSet, int x, int y, int z)
{
    return QStringLiteral("%1/%2/%3/%4/%5.png").arg(resourceTilesDirectory()).arg(tileSet).arg(z).arg(y).arg(x);
}

QString OSMTileLoadingController::resourceTilesDirectory()
{
    const QString& override = resourceTilesDirectoryOverride();
    if (!override.isEmpty()) return override;
    const QString inResources = Platform::AppPaths::resourcesDirectory() + QStringLiteral("/VirtualGlobeTiles");
    if (QFileInfo(inResources).isDir()) return inResources;
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvanta/VirtualGlobeTiles"));
}

void OSMTileLoadingController::setResourceTilesDirectoryForTesting(const QString& directory)
{
    resourceTilesDirectoryOverride() = directory;
}

// --- The cache ----------------------------------------------------------------------------

void OSMTileLoadingController::connectTileCacheObjectToNode(OSMQuadTreeNode& node)
{
    const int x = node.nodeX();
    const int y = node.nodeY();
    const int z = node.nodeZ();
    if (z < 0 || z > 30 || x < 0 || y < 0 || x >= (1 << z) || y >= (1 << z)) return;
    const QString key = OSMTileCache::tileKeyForX(x, y, z);
    if (tileCache_.isNotAvailable(key)) return;
    if (pendingConnections() > kMaxPendingConnections) return;

    if (OSMTileCacheObject* entry = tileCache_.objectForKey(key)) {
        connectNodeToEntry(node, *entry);
        tileCache_.touch(entry);
        return;
    }

    const bool fromResources = z <= kMaxZoomLevelInResources;
    // Without the loader (the application is ending) no entry is made that
    // would wait for ever.
    if (!fromResources && !loader_) return;
    const TileKeyStruct tile{x, y, z};
    OSMTileCacheObject* entry = tileCache_.addObject(key, tile, &node);
    node.setTexture(nullptr);
    node.setTextureLoaded(false);
    // Resource tiles stay: they are the globe's view from afar.
    if (fromResources) entry->setLocked(true);
    // An answer already on its way (for an entry evicted meanwhile) lands in
    // this one.
    if (pending_.contains(key)) return;
    if (fromResources)
        loadFromResources(key, tile);
    else
        requestFromNetwork(key, tile);
}

void OSMTileLoadingController::requestFromNetwork(const QString& key, TileKeyStruct tile)
{
    const Platform::TileSet set = Platform::globeTileSet(selectedTileServer_);
    if (set.urlTemplates.isEmpty() || tile.z > set.maxZoom) {
        // The server has no such tile: the parents' stay, no sign.
        tileCache_.markNotAvailable(key, OSMTileCache::Failure::Refused);
        return;
    }
    PendingRequest request;
    request.tileKey = key;
    request.tileSet = selectedTileServer_;
    request.generation = generation_;
    pending_.insert(key, request);
    const Platform::TileAddress address{set.urlTemplates.first(), tile.z, tile.x, tile.y};
    const Platform::TileRequestHandle handle = loader_->requestTile(
        address, this, [this, request](const Platform::TileAnswer& answer) { finishedLoadingTileData(request, answer); });
    auto it = pending_.find(key);
    if (it != pending_.end()) it->handle = handle;
}

void OSMTileLoadingController::loadFromResources(const QString& key, TileKeyStruct tile)
{
    PendingRequest request;
    request.tileKey = key;
    request.tileSet = selectedTileServer_;
    request.generation = generation_;
    request.fromResources = true;
    pending_.insert(key, request);

    Platform::TileAnswer answer;
    const QString path = resourceTilePath(selectedTileServer_, tile.x, tile.y, tile.z);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        answer.failure = Platform::TileRequestFailure::Refused;
        answer.problem = QStringLiteral("no resource tile %1").arg(path);
    } else {
        answer.encoded = file.read(kMaxResourceTileBytes + 1);
        if (answer.encoded.isEmpty() || answer.encoded.size() > kMaxResourceTileBytes) {
            answer.encoded.clear();
            answer.failure = Platform::TileRequestFailure::NotAPicture;
        }
    }
    finishedLoadingTileData(request, answer);
}

bool OSMTileLoadingController::isCurrent(const PendingRequest& request) const
{
    if (request.generation != generation_ || request.tileSet != selectedTileServer_) return false;
    const auto it = pending_.constFind(request.tileKey);
    return it != pending_.constEnd() && it->generation == request.generation;
}

void OSMTileLoadingController::finishedLoadingTileData(const PendingRequest& request, const Platform::TileAnswer& answer)
{
    // An answer for another set or an emptied cache: never stored, never marked.
    if (!isCurrent(request)) return;
    const QString& key = request.tileKey;
    if (!view_) {
        removePending(key);
        return;
    }
    switch (answer.failure) {
    case Platform::TileRequestFailure::None:
        queueDecoding(request, answer.encoded);
        return;
    case Platform::TileRequestFailure::NotAPicture:
        // Dropped without a mark: the entry stays without data.
        removePending(key);
        return;
    case Platform::TileRequestFailure::Cancelled:
        // The loader gave up, not the server: nothing is marked, and the
        // entry goes so that its node asks again.
        removePending(key);
        if (OSMTileCacheObject* entry = tileCache_.objectForKey(key); entry && !entry->hasDecodedData())
            tileCache_.removeObject(entry);
        return;
    case Platform::TileRequestFailure::Refused:
    case Platform::TileRequestFailure::NoConnection:
        removePending(key);
        tileCache_.markNotAvailable(key, answer.failure == Platform::TileRequestFailure::NoConnection
                                             ? OSMTileCache::Failure::NoConnection
                                             : OSMTileCache::Failure::Refused);
        if (OSMConnectionProblemLayer* layer = view_->connectionProblemLayer()) layer->setDisconnected(true);
        return;
    }
}

void OSMTileLoadingController::queueDecoding(const PendingRequest& request, const QByteArray& encoded)
{
    std::shared_ptr<Platform::Operation> operation = decodeQueue_->addOperation(
        [encoded](const Platform::Operation& running) { return decodeTile(encoded, running); }, this,
        [this, request](QImage decoded) { finishedDecodingImage(request, std::move(decoded)); });
    decodings_.insert(request.tileKey, std::move(operation));
}

void OSMTileLoadingController::finishedDecodingImage(const PendingRequest& request, QImage decoded)
{
    if (!isCurrent(request)) return;
    const QString& key = request.tileKey;
    removePending(key);
    if (!view_ || decoded.isNull()) return;
    OSMTileCacheObject* entry = tileCache_.objectForKey(key);
    if (!entry) return; // evicted meanwhile: its node asks again

    if (!view_->makeCurrentContext()) {
        // No context yet: the node asks again once the view draws.
        tileCache_.removeObject(entry);
        return;
    }
    const int maxSize = Platform::GL::maxTextureSize();
    if (decoded.width() != decoded.height() || decoded.width() > maxSize) {
        if (!loggedDroppedTile_) {
            loggedDroppedTile_ = true;
            Platform::log(QStringLiteral("OSMTileLoadingController: dropped tile %1 of %2×%3 pixels (a tile is square, "
                                         "at most %4 pixels)")
                              .arg(key).arg(decoded.width()).arg(decoded.height()).arg(maxSize));
        }
        return;
    }

    entry->setImageData(std::move(decoded));
    // Room for it, never at its own expense: the entry being uploaded is held.
    if (tileCache_.tileCacheSize() > tileCache_.maxTileCacheSize()) tileCache_.removeFirstTileCacheObject(entry);

    QString error;
    std::shared_ptr<OSMGLTileTexture> texture = uploadTile(entry->imageData(), &error);
    // The texture holds the pixels now; the cache keeps textures only.
    entry->releaseImageData();
    if (!texture) {
        entry->setHasDecodedData(false);
        return;
    }
    entry->setTexture(texture);
    if (OSMQuadTreeNode* node = entry->node()) {
        node->setTexture(texture.get());
        node->setTextureLoaded(true);
    }
}

void OSMTileLoadingController::clearTileCache()
{
    // Requests and decodings of the old cache are cancelled; answers already
    // on their way carry the old generation and are dropped.
    if (loader_) loader_->cancelTileRequests(this);
    decodeQueue_->cancelAllOperations();
    decodings_.clear();
    pending_.clear();
    ++generation_;
    // The textures go with their entries.
    if (view_) view_->makeCurrentContext();
    tileCache_.clear();
}

void OSMTileLoadingController::prepareForClose()
{
    preparedForClose_ = true;
    if (view_) view_->makeCurrentContext();
    clearTileCache();
}

void OSMTileLoadingController::offlineChanged(bool offline)
{
    if (offline) return; // the failing tiles raise the sign themselves
    tileCache_.forgetConnectionFailures();
    if (!view_) return;
    if (OSMConnectionProblemLayer* layer = view_->connectionProblemLayer()) layer->setDisconnected(false);
    view_->setNeedsDisplay(true);
}

void OSMTileLoadingController::removePending(const QString& tileKey)
{
    pending_.remove(tileKey);
    decodings_.remove(tileKey);
}
