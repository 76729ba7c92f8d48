#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Tiles/TileLoader.h"
#include "PlatformMaps/TileServer.h"
#include "support/TestSupport.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace TileLoaderTestDetail {

using Platform::TileAddress;
using Platform::TileLoader;
using Testing::TileServer;

} // namespace TileLoaderTestDetail

// No test may reach a real tile server: every tile set points at a closed
// local port unless the test serves its own tiles.
TEST(TileLoaderHarness, EveryTileSetPointsAtTheLocalMachine)
{
    for (int mapType : {0, 1, 2}) {
        const Platform::TileSet set = Platform::tileSetForMapType(mapType);
        ASSERT_FALSE(set.urlTemplates.isEmpty()) << mapType;
        for (const QString& urlTemplate : set.urlTemplates)
            EXPECT_EQ(QUrl(urlTemplate).host(), QStringLiteral("127.0.0.1")) << qPrintable(urlTemplate);
    }
}
