#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMQuadTreeNode.h"
#include "Platform/Base/OperationQueue.h"

// Placeholder bodies: the tile loading replaces them.

OSMTileLoadingController::OSMTileLoadingController(OSMOpenGLView* view, Platform::TileLoader* loader)
    : view_(view)
    , loader_(loader ? loader : &Platform::TileLoader::shared())
    , decodeQueue_(std::make_unique<Platform::OperationQueue>())
{
    decodeQueue_->setMaxConcurrentOperationCount(kMaxConcurrentDecodings);
}

OSMTileLoadingController::~OSMTileLoadingController()
{
    clearTileCache();
}

void OSMTileLoadingController::setSelectedTileServer(int index)
{
    if (index == selectedTileServer_) return;
    selectedTileServer_ = index;
    clearTileCache();
}

Platform::TileAddress OSMTileLoadingController::tileAddressForX(int x, int y, int z) const
{
    return {QString(), z, x, y};
}

QString OSMTileLoadingController::resourceTilePath(int tileSet, int x, int y, int z)
{
    return QStringLiteral("%1/%2/%3/%4/%5.png").arg(resourceTilesDirectory()).arg(tileSet).arg(z).arg(y).arg(x);
}

QString OSMTileLoadingController::resourceTilesDirectory()
{
    return QString();
}

void OSMTileLoadingController::setResourceTilesDirectoryForTesting(const QString&) {}

void OSMTileLoadingController::connectTileCacheObjectToNode(OSMQuadTreeNode&) {}

void OSMTileLoadingController::clearTileCache()
{
    tileCache_.clear();
    pending_.clear();
}

void OSMTileLoadingController::prepareForClose()
{
    preparedForClose_ = true;
    clearTileCache();
}

void OSMTileLoadingController::offlineChanged(bool) {}
void OSMTileLoadingController::finishedLoadingTileData(const PendingRequest&, const Platform::TileAnswer&) {}
void OSMTileLoadingController::finishedDecodingImage(const PendingRequest&, QImage) {}
void OSMTileLoadingController::removePending(const QString& tileKey)
{
    pending_.remove(tileKey);
}
