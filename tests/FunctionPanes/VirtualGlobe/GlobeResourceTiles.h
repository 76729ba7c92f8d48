#pragma once

#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"

#include <QColor>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

// The globe's resource tiles for a test: every tile of zoom levels 0 to 3 of
// both sets, one plain colour per set, in a temporary folder the tile loading
// reads while the object lives.
class GlobeResourceTiles {
public:
    GlobeResourceTiles(const QColor& national, const QColor& international)
    {
        OSMTileLoadingController::setResourceTilesDirectoryForTesting(dir_.path());
        const QColor colours[2] = {national, international};
        for (int set = 0; set < 2; ++set) {
            QImage tile(256, 256, QImage::Format_RGB32);
            tile.fill(colours[set]);
            for (int z = 0; z <= OSMTileLoadingController::kMaxZoomLevelInResources; ++z)
                for (int y = 0; y < (1 << z); ++y)
                    for (int x = 0; x < (1 << z); ++x) {
                        const QString path = OSMTileLoadingController::resourceTilePath(set, x, y, z);
                        QDir().mkpath(QFileInfo(path).path());
                        tile.save(path, "PNG");
                    }
        }
    }
    ~GlobeResourceTiles() { OSMTileLoadingController::setResourceTilesDirectoryForTesting(QString()); }
    GlobeResourceTiles(const GlobeResourceTiles&) = delete;
    GlobeResourceTiles& operator=(const GlobeResourceTiles&) = delete;

private:
    QTemporaryDir dir_;
};
