#pragma once

#include "Platform/Services/Tiles/TileLoader.h"

#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>

class QPainter;

// Drawing a map's raster tiles, shared by the map view and the snapshotter:
// the tiles in view at a zoom level, coarser cached tiles standing in for
// missing ones, the empty grid where neither is at hand, and the tile set's
// attribution.
namespace Platform::MapTileDrawing {

// The zoom level at which one map point is one point: tiles are 256 points
// square there.
inline constexpr double WorldZoom = 20;

// What is drawn: the map rectangle in view, the zoom level it is shown at
// (one map point is 2^(zoom − 20) points), the area it fills (at the
// painter's origin, y down), and the level whose tiles are drawn: the
// whole part of detailZoom, within the tile set's levels (a drawing at two
// pixels a point takes the next level's tiles).
struct Frame {
    QRectF visible;
    double zoom = 0;
    QSizeF size;
    double detailZoom = 0;
};

struct Drawn {
    QSet<TileAddress> tiles;   // every tile asked for
    QSet<TileAddress> lacking; // asked for and not at hand (drawn by a stand-in or as grid)
    bool missingTiles = false; // a cell of the base layer had neither its tile nor a stand-in
};

// Asks the loader for every tile in view (queueing the missing ones) and
// draws what it has. Outside the world's top and bottom is a plain grey.
Drawn drawTiles(QPainter& painter, TileLoader& loader, const TileSet& tileSet, const Frame& frame);

// The attribution strip in the bottom right corner of an area of that size
// (nothing for an empty text), and its height.
void drawAttribution(QPainter& painter, const QSizeF& size, const QString& attribution);
double attributionHeight();

} // namespace Platform::MapTileDrawing
