/*
 * Draws the raster tiles that cover a map rectangle, and the attribution strip over them.
 * drawTiles picks one tile level, walks the rows and columns in view and asks the loader for each
 * layer's tile, falling back to an enlarged piece of a cached coarser one. Cells whose base layer
 * got neither are gathered and painted as grid after the loops. The returned sets of addresses let
 * the caller recognise later arrivals and know what to wait for. No state is kept between calls.
 */
#include "Platform/Services/Maps/MapTileDrawing.h"

#include "Platform/Services/Maps/MapGeometry.h"
#include "Platform/UI/Fonts.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Platform::MapTileDrawing {

namespace MapTileDrawingDetail {

constexpr double TileSize = 256;
// How many levels up a cached coarser tile is looked for to stand in.
constexpr int ParentLevelsTried = 6;

const QColor GridFill(236, 236, 234);
const QColor GridLine(214, 214, 210);
const QColor OutsideWorld(222, 226, 230);

QFont attributionFont() { return Fonts::systemFontOfSize(10); }

} // namespace MapTileDrawingDetail

Drawn drawTiles(QPainter& painter, TileLoader& loader, const TileSet& tileSet, const Frame& frame)
{
    using namespace MapTileDrawingDetail;
    Drawn drawn;
    const QRectF& visible = frame.visible;
    const double scale = std::exp2(frame.zoom - WorldZoom);
    // At most 30, so that tile numbers, which stay below 2^level, fit an int.
    const int maxLevel = std::clamp(tileSet.maxZoom, 0, 30);
    // The tiny addition keeps a zoom that rounding left a hair below 12 on level 12 instead of
    // dropping it to 11.
    const int level = std::clamp(int(std::floor(frame.detailZoom + 1e-9)), 0, maxLevel);
    const qint64 count = qint64(1) << level;
    // Map points along one tile's side: 65536 at level 12.
    const double tileMap = MKMapSizeWorld / double(count);
    // Columns may be negative or go past the last one, as the world repeats sideways; rows are cut
    // to the world. A right edge lying exactly on a tile border does not pull in the next column,
    // because of the ceil less one.
    const qint64 firstX = qint64(std::floor(visible.left() / tileMap));
    const qint64 lastX = qint64(std::ceil(visible.right() / tileMap)) - 1;
    const qint64 firstY = std::max<qint64>(0, qint64(std::floor(visible.top() / tileMap)));
    const qint64 lastY = std::min<qint64>(count - 1, qint64(std::ceil(visible.bottom() / tileMap)) - 1);

    painter.fillRect(QRectF(QPointF(0, 0), frame.size), OutsideWorld);
    // Pixels of a tile as drawn: unscaled tiles are copied, not filtered.
    const double tilePixels = tileMap * scale * std::exp2(frame.detailZoom - frame.zoom);
    // At zoom 12 and two pixels a point, level 13 tiles cover 128 points, which is 256 pixels, and
    // are copied. At zoom 12.5 on level 12 a tile covers about 362 points and is filtered.
    const bool scaled = std::abs(tilePixels - TileSize) > 1e-6;
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);

    const QStringList templates = tileSet.urlTemplates;
    std::vector<QRect> gridTiles;
    for (qint64 ty = firstY; ty <= lastY; ++ty) {
        // Edges rounded to whole points, so neighbouring tiles meet without seams.
        const int top = int(std::lround((ty * tileMap - visible.top()) * scale));
        const int bottom = int(std::lround(((ty + 1) * tileMap - visible.top()) * scale));
        for (qint64 tx = firstX; tx <= lastX; ++tx) {
            const int left = int(std::lround((tx * tileMap - visible.left()) * scale));
            const int right = int(std::lround(((tx + 1) * tileMap - visible.left()) * scale));
            const QRect target(left, top, right - left, bottom - top);
            // The remainder keeps the sign of tx, hence the second step: column −1 of 4096 becomes
            // 4095.
            const int x = int(((tx % count) + count) % count);
            bool baseDrawn = false;
            for (qsizetype layer = 0; layer < templates.size(); ++layer) {
                const TileAddress address{templates[layer], level, x, int(ty)};
                // Noted whether or not the tile is at hand, so the set names the whole view.
                drawn.tiles.insert(address);
                QImage image = loader.tile(address);
                if (!image.isNull()) {
                    painter.drawImage(QRectF(target), image);
                    baseDrawn = baseDrawn || layer == 0;
                    continue;
                }
                drawn.lacking.insert(address);
                // A coarser tile already at hand stands in, scaled up.
                bool standIn = false;
                for (int up = 1; up <= std::min(level, ParentLevelsTried); ++up) {
                    const TileAddress parent{templates[layer], level - up, x >> up, int(ty) >> up};
                    const QImage coarse = loader.cachedTile(parent);
                    if (coarse.isNull()) continue;
                    // For a parent 256 pixels wide two levels up, each tile owns a piece of 64.
                    // Tile x = 13 lies in parent 3 (13 >> 2) at piece 1 (13 & 3), so its source
                    // starts at 64.
                    const double part = double(coarse.width()) / double(1 << up);
                    const QRectF source((x & ((1 << up) - 1)) * part, (int(ty) & ((1 << up) - 1)) * part, part,
                                        part * coarse.height() / coarse.width());
                    // An enlarged piece needs filtering even when the tiles of this level are
                    // plain copies, so the hint is switched on and then put back.
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
                    painter.drawImage(QRectF(target), coarse, source);
                    painter.setRenderHint(QPainter::SmoothPixmapTransform, scaled);
                    standIn = true;
                    break;
                }
                // Only the lowest layer decides between grid and picture; a gap in a layer above
                // it does not count as missing.
                if (layer == 0) {
                    baseDrawn = standIn;
                    if (!standIn) drawn.missingTiles = true;
                }
            }
            if (!baseDrawn) gridTiles.push_back(target);
        }
    }
    if (templates.isEmpty()) {
        drawn.missingTiles = true;
        for (qint64 ty = firstY; ty <= lastY; ++ty)
            for (qint64 tx = firstX; tx <= lastX; ++tx) {
                const int left = int(std::lround((tx * tileMap - visible.left()) * scale));
                const int top = int(std::lround((ty * tileMap - visible.top()) * scale));
                gridTiles.push_back(QRect(left, top, int(std::lround(tileMap * scale)), int(std::lround(tileMap * scale))));
            }
    }
    // The empty grid where no tile could be drawn: one cell a tile.
    for (const QRect& tile : gridTiles) {
        // Lines run along the top and left edges only, so neighbouring cells share a single line.
        painter.fillRect(tile, GridFill);
        painter.fillRect(QRect(tile.left(), tile.top(), tile.width(), 1), GridLine);
        painter.fillRect(QRect(tile.left(), tile.top(), 1, tile.height()), GridLine);
    }
    return drawn;
}

double attributionHeight() { return QFontMetricsF(MapTileDrawingDetail::attributionFont()).height() + 4; }

void drawAttribution(QPainter& painter, const QSizeF& size, const QString& attribution)
{
    if (attribution.isEmpty()) return;
    const QFont font = MapTileDrawingDetail::attributionFont();
    const QFontMetricsF metrics(font);
    const double stripHeight = attributionHeight();
    // Six points of padding on either side: an area 100 points wide leaves at most 88 for the
    // text.
    const double textWidth = std::min(metrics.horizontalAdvance(attribution), std::max(0.0, size.width() - 12.0));
    const QRectF strip(size.width() - textWidth - 12, size.height() - stripHeight, textWidth + 12, stripHeight);
    painter.fillRect(strip, QColor(255, 255, 255, 190));
    painter.setPen(QColor(40, 40, 40));
    painter.setFont(font);
    // The extra half point keeps a text that just fits from being shortened by rounding. A longer
    // one loses its beginning.
    painter.drawText(strip.adjusted(6, 0, -6, 0), Qt::AlignRight | Qt::AlignVCenter,
                     metrics.elidedText(attribution, Qt::ElideLeft, textWidth + 0.5));
}

} // namespace Platform::MapTileDrawing
