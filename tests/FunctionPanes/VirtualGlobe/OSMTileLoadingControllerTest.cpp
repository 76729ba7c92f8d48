#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMQuadTreeNode.h"
#include "Classes/FunctionPanes/VirtualGlobe/Camera/OSMTileCache.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMConnectionProblemLayer.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMGLTileTexture.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMOpenGLView.h"
#include "Classes/FunctionPanes/VirtualGlobe/OSMTileLoadingController.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/RunLoop.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Tiles/TileLoader.h"
#include "Platform/UI/OpenGL/GL.h"
#include "Platform/UI/Window.h"
#include "PlatformMaps/TileServer.h"
#include "PlatformOpenGL/OpenGLTestSupport.h"

#include "support/TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using Platform::TileLoader;
using Testing::TileServer;

namespace OSMTileLoadingControllerTestFile {

// Answers reach the controller twice over: the loader's through Qt's event
// loop, the decodings' through the run loop, whose virtual clock must be
// advanced for them.
bool spinUntil(const std::function<bool()>& condition, int ms = 5000)
{
    return TileServer::waitUntil(
        [&] {
            Platform::RunLoop::main().advance(0);
            return condition();
        },
        ms);
}

// For checking that nothing more happens.
void settle(int ms)
{
    spinUntil([] { return false; }, ms);
}

QByteArray pngOf(const QColor& colour, QSize size = QSize(8, 8))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A globe view shown on the private X server (its render loop stopped), a
// loader of the test's own with its cache in the test's folder, the globe's
// templates pointing at a tile server, and resource tiles of zoom levels 0 to
// 3 for both sets in a folder of small pictures. The controller under test is
// the test's own, on that view and loader.
class TileLoadingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resources = Testing::testRoot() + QStringLiteral("/VirtualGlobeTiles");
        const QByteArray picture = pngOf(QColor(40, 90, 160));
        for (int set : {0, 1})
            for (int z = 0; z <= 3; ++z)
                for (int y = 0; y < (1 << z); ++y) {
                    const QString folder = QStringLiteral("%1/%2/%3/%4").arg(resources).arg(set).arg(z).arg(y);
                    ASSERT_TRUE(QDir().mkpath(folder));
                    for (int x = 0; x < (1 << z); ++x) {
                        QFile file(QStringLiteral("%1/%2.png").arg(folder).arg(x));
                        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                        file.write(picture);
                    }
                }
        OSMTileLoadingController::setResourceTilesDirectoryForTesting(resources);

        Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
        defaults->setObject(QStringList{server.globeURLTemplate(0)}, QStringLiteral("MapTilesGlobeNationalURLTemplates"));
        defaults->setObject(QStringList{server.globeURLTemplate(1)},
                            QStringLiteral("MapTilesGlobeInternationalURLTemplates"));

        window.setContentView(container);
        container->addSubview(view);
        view->stopRendering();
        window.show();
        ASSERT_TRUE(OpenGLTesting::waitUntil(
            [&] { return view->frameCount() > 0 || !view->contextFailureReason().isEmpty(); }));
        ASSERT_TRUE(view->hasContext()) << qPrintable(view->contextFailureReason());
        useLoader(configuration());
        // Whatever the view's own tiles did while it was shown.
        sign()->setDisconnected(false);
    }

    void TearDown() override
    {
        nodes.clear();
        controller.reset();
        loader.reset();
        OSMTileLoadingController::setResourceTilesDirectoryForTesting(QString());
        Platform::GL::setMaxTextureSizeLimitForTesting(0);
    }

    TileLoader::Configuration configuration() const
    {
        TileLoader::Configuration configuration;
        configuration.cacheDirectory = Testing::testRoot() + QStringLiteral("/globe-tiles");
        configuration.maxRequestsPerSecond = 1000;
        configuration.offlineRetrySeconds = 0.2;
        configuration.offlineRetryMaxSeconds = 0.4;
        return configuration;
    }

    void useLoader(const TileLoader::Configuration& configuration)
    {
        nodes.clear();
        controller.reset();
        loader = std::make_unique<TileLoader>(configuration);
        controller = std::make_unique<OSMTileLoadingController>(view, loader.get());
    }

    // A quadtree node of tile (x, y, z) on the view.
    OSMQuadTreeNode& node(int x, int y, int z, OSMQuadTreeNode* parent = nullptr)
    {
        nodes.push_back(std::make_unique<OSMQuadTreeNode>(x, y, z, z, x, x, y, y, parent, view));
        return *nodes.back();
    }

    OSMTileCacheObject* entry(int x, int y, int z) const
    {
        return controller->tileCache().objectForKey(OSMTileCache::tileKeyForX(x, y, z));
    }
    static QString key(int x, int y, int z) { return OSMTileCache::tileKeyForX(x, y, z); }
    static QString path(int set, int x, int y, int z)
    {
        return QStringLiteral("/%1/%2/%3/%4.png")
            .arg(set == 1 ? QStringLiteral("international") : QStringLiteral("national"))
            .arg(z)
            .arg(y)
            .arg(x);
    }
    OSMConnectionProblemLayer* sign() const { return view->connectionProblemLayer(); }

    // Asks for the node's tile and waits until its texture is there.
    bool load(OSMQuadTreeNode& tile)
    {
        controller->connectTileCacheObjectToNode(tile);
        return spinUntil([&] { return tile.textureLoaded(); });
    }
    // Waits until every request and decoding has ended.
    bool finish()
    {
        return spinUntil([&] { return controller->pendingConnections() == 0; });
    }

    TileServer server;
    Platform::Window window{QSizeF(140, 140)};
    Platform::View* container = new Platform::View(QRectF(0, 0, 140, 140));
    OSMOpenGLView* view = new OSMOpenGLView(QRectF(10, 10, 120, 120));
    QString resources;
    std::unique_ptr<TileLoader> loader;
    std::unique_ptr<OSMTileLoadingController> controller;
    std::vector<std::unique_ptr<OSMQuadTreeNode>> nodes;
};

} // namespace OSMTileLoadingControllerTestFile

using namespace OSMTileLoadingControllerTestFile;

TEST_F(TileLoadingTest, KeysAddressesAndResourcePaths)
{
    EXPECT_EQ(key(5, 3, 4), QStringLiteral("5;3;4"));
    EXPECT_EQ(OSMTileCache::tileKeyStructFromTileKey(QStringLiteral("5;3;4")), (TileKeyStruct{5, 3, 4}));
    EXPECT_EQ(controller->tileURLForX(5, 3, 4), server.baseURL() + QStringLiteral("/national/4/3/5.png"));
    EXPECT_EQ(OSMTileLoadingController::resourceTilePath(0, 3, 1, 2), resources + QStringLiteral("/0/2/1/3.png"));
    EXPECT_EQ(OSMTileLoadingController::resourceTilePath(1, 0, 0, 0), resources + QStringLiteral("/1/0/0/0.png"));

    controller->setSelectedTileServer(1);
    EXPECT_EQ(controller->tileURLForX(5, 3, 4), server.baseURL() + QStringLiteral("/international/4/3/5.png"));
    controller->setSelectedTileServer(7); // reads as the national set
    EXPECT_EQ(controller->selectedTileServer(), 0);

    // Without the testing folder: the resources' own folder when it exists,
    // else the one the build draws the tiles into.
    const QString previousResources = Platform::AppPaths::resourcesDirectoryForTesting();
    const QString appResources = Testing::testRoot() + QStringLiteral("/app-resources");
    Platform::AppPaths::setResourcesDirectoryForTesting(appResources);
    OSMTileLoadingController::setResourceTilesDirectoryForTesting(QString());
    EXPECT_EQ(OSMTileLoadingController::resourceTilesDirectory(),
              QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/orvanta/VirtualGlobeTiles")));
    ASSERT_TRUE(QDir().mkpath(appResources + QStringLiteral("/VirtualGlobeTiles")));
    EXPECT_EQ(OSMTileLoadingController::resourceTilesDirectory(), appResources + QStringLiteral("/VirtualGlobeTiles"));
    Platform::AppPaths::setResourcesDirectoryForTesting(previousResources);
    OSMTileLoadingController::setResourceTilesDirectoryForTesting(resources);
}

// A network tile is asked for at the set's path (zoom, row, column), decoded,
// uploaded as a texture of its own size, given to the node, and its pixels
// let go; a resource tile comes without the server and is locked.
TEST_F(TileLoadingTest, TilesAreFetchedOrReadDecodedUploadedAndTheirPixelsReleased)
{
    OSMQuadTreeNode& tile = node(5, 3, 4);
    controller->connectTileCacheObjectToNode(tile);
    OSMTileCacheObject* fetched = entry(5, 3, 4);
    ASSERT_NE(fetched, nullptr);
    EXPECT_EQ(tile.tileCacheObject(), fetched);
    EXPECT_FALSE(fetched->locked());
    EXPECT_EQ(controller->pendingConnections(), 1);
    EXPECT_FALSE(tile.textureLoaded());

    ASSERT_TRUE(spinUntil([&] { return tile.textureLoaded(); }));
    EXPECT_EQ(server.requestCount(path(0, 5, 3, 4)), 1);
    EXPECT_EQ(server.totalRequests(), 1);
    EXPECT_EQ(controller->pendingConnections(), 0);
    EXPECT_TRUE(fetched->hasDecodedData());
    EXPECT_TRUE(fetched->imageData().isNull()); // the texture holds the pixels
    ASSERT_NE(fetched->texture(), nullptr);
    EXPECT_EQ(tile.texture(), fetched->texture().get());
    EXPECT_NE(fetched->texture()->glName(), 0u);
    const auto* texture = dynamic_cast<const OSMGLTileTexture*>(fetched->texture().get());
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->glTexture(), nullptr);
    EXPECT_EQ(texture->glTexture()->target(), Platform::GL::TextureTarget::Texture2D);
    EXPECT_EQ(texture->glTexture()->width(), 256);
    EXPECT_EQ(texture->glTexture()->height(), 256);

    OSMQuadTreeNode& root = node(0, 0, 0);
    OSMQuadTreeNode& resource = node(2, 1, 3);
    ASSERT_TRUE(load(root));
    ASSERT_TRUE(load(resource));
    EXPECT_TRUE(entry(0, 0, 0)->locked());
    EXPECT_TRUE(entry(2, 1, 3)->locked());
    EXPECT_TRUE(entry(2, 1, 3)->imageData().isNull());
    EXPECT_EQ(dynamic_cast<const OSMGLTileTexture*>(root.texture())->glTexture()->width(), 8);
    EXPECT_EQ(server.totalRequests(), 1);
    EXPECT_EQ(controller->cachedTileCount(), 3);
}

// Connecting a node to a tile already cached gives it the texture at once,
// makes the entry the most recently used and leaves the node it had without
// it; nothing is loaded again.
TEST_F(TileLoadingTest, ANodeConnectingToACachedTileGetsItAndTouchesIt)
{
    OSMQuadTreeNode& first = node(6, 5, 4);
    ASSERT_TRUE(load(first));
    ASSERT_TRUE(load(node(7, 5, 4)));
    ASSERT_TRUE(load(node(8, 5, 4)));
    EXPECT_EQ(controller->tileCache().keysInOrder(), (QStringList{key(6, 5, 4), key(7, 5, 4), key(8, 5, 4)}));

    OSMQuadTreeNode& again = node(6, 5, 4);
    controller->connectTileCacheObjectToNode(again);
    EXPECT_TRUE(again.textureLoaded());
    EXPECT_EQ(again.texture(), entry(6, 5, 4)->texture().get());
    EXPECT_EQ(entry(6, 5, 4)->node(), &again);
    EXPECT_EQ(first.tileCacheObject(), nullptr);
    EXPECT_FALSE(first.textureLoaded());
    EXPECT_EQ(controller->tileCache().keysInOrder(), (QStringList{key(7, 5, 4), key(8, 5, 4), key(6, 5, 4)}));
    EXPECT_EQ(controller->pendingConnections(), 0);
    settle(50);
    EXPECT_EQ(server.requestCount(path(0, 6, 5, 4)), 1);
}

TEST_F(TileLoadingTest, NodesOutsideTheGridOrOfTilesThatCouldNotBeHadAskForNothing)
{
    controller->tileCache().markNotAvailable(key(2, 2, 4), OSMTileCache::Failure::Refused);
    controller->tileCache().markNotAvailable(key(3, 2, 4), OSMTileCache::Failure::NoConnection);
    struct Case {
        const char* what;
        int x, y, z;
    } cases[] = {
        {"west of the grid", -1, 0, 4},  {"east of the grid", 16, 0, 4},     {"north of the grid", 0, -1, 4},
        {"south of the grid", 0, 16, 4}, {"outside the root", 1, 0, 0},       {"refused", 2, 2, 4},
        {"no connection", 3, 2, 4},
    };
    for (const Case& c : cases) {
        OSMQuadTreeNode& tile = node(c.x, c.y, c.z);
        controller->connectTileCacheObjectToNode(tile);
        EXPECT_EQ(tile.tileCacheObject(), nullptr) << c.what;
        EXPECT_EQ(controller->cachedTileCount(), 0) << c.what;
        EXPECT_EQ(controller->pendingConnections(), 0) << c.what;
    }
    settle(50);
    EXPECT_EQ(server.totalRequests(), 0);
}

// More than 50 requests pending: a node asks in vain, and succeeds in a later
// frame once one has ended.
TEST_F(TileLoadingTest, FiftyOnePendingRequestsHoldTheNextBackUntilOneEnds)
{
    TileLoader::Configuration oneAtATime = configuration();
    oneAtATime.maxConnectionsPerHost = 1;
    useLoader(oneAtATime);
    server.setDelayMs(1000);
    for (int i = 0; i < 51; ++i) controller->connectTileCacheObjectToNode(node(i, 7, 6));
    EXPECT_EQ(controller->pendingConnections(), 51);
    EXPECT_EQ(controller->cachedTileCount(), 51);

    OSMQuadTreeNode& late = node(60, 7, 6);
    controller->connectTileCacheObjectToNode(late);
    EXPECT_EQ(late.tileCacheObject(), nullptr);
    EXPECT_EQ(entry(60, 7, 6), nullptr);
    EXPECT_EQ(controller->pendingConnections(), 51);

    // The first answer is in: 50 pending, and the node's next try starts its request.
    ASSERT_TRUE(spinUntil([&] { return controller->pendingConnections() == 50; }));
    controller->connectTileCacheObjectToNode(late);
    EXPECT_NE(late.tileCacheObject(), nullptr);
    EXPECT_EQ(controller->pendingConnections(), 51);

    controller->clearTileCache();
    EXPECT_EQ(controller->pendingConnections(), 0);
    EXPECT_EQ(loader->waitingTileRequestCount(), 0);
}

// A refusal marks the tile and shows the connection sign; the tile is not
// asked for again, not even once the connection is reported back, until the
// set changes.
TEST_F(TileLoadingTest, ARefusedTileIsMarkedShowsTheSignAndASetSwitchClearsTheMark)
{
    server.setStatus(404);
    OSMQuadTreeNode& tile = node(5, 3, 4);
    controller->connectTileCacheObjectToNode(tile);
    ASSERT_TRUE(spinUntil([&] { return controller->tileCache().isNotAvailable(key(5, 3, 4)); }));
    EXPECT_TRUE(sign()->isDisconnected());
    EXPECT_EQ(controller->pendingConnections(), 0);
    EXPECT_FALSE(tile.textureLoaded());
    ASSERT_NE(entry(5, 3, 4), nullptr); // stays, without data
    EXPECT_FALSE(entry(5, 3, 4)->hasDecodedData());

    server.setStatus(0);
    OSMQuadTreeNode& other = node(5, 3, 4);
    controller->connectTileCacheObjectToNode(other);
    EXPECT_EQ(other.tileCacheObject(), nullptr);
    controller->offlineChanged(false); // refusals are not the connection's fault
    EXPECT_TRUE(controller->tileCache().isNotAvailable(key(5, 3, 4)));
    settle(50);
    EXPECT_EQ(server.requestCount(path(0, 5, 3, 4)), 1);

    controller->setSelectedTileServer(1);
    EXPECT_FALSE(controller->tileCache().isNotAvailable(key(5, 3, 4)));
    EXPECT_EQ(controller->cachedTileCount(), 0);
    ASSERT_TRUE(load(other));
    EXPECT_EQ(server.requestCount(path(1, 5, 3, 4)), 1);
    // Back to the national set the tile is asked for again; the loader
    // remembers the server's refusal for a while and answers it without
    // troubling the server.
    controller->setSelectedTileServer(0);
    EXPECT_FALSE(controller->tileCache().isNotAvailable(key(5, 3, 4)));
    controller->connectTileCacheObjectToNode(other);
    EXPECT_EQ(controller->pendingConnections(), 1);
    ASSERT_TRUE(spinUntil([&] { return controller->tileCache().isNotAvailable(key(5, 3, 4)); }));
    EXPECT_EQ(server.requestCount(path(0, 5, 3, 4)), 1);
}

// Missing resource files fail as refusals; a request the loader gave up on
// (it went away) marks nothing and leaves no entry behind.
TEST_F(TileLoadingTest, MissingResourceTilesAreMarkedAndCancelledAnswersAreNot)
{
    ASSERT_TRUE(QFile::remove(OSMTileLoadingController::resourceTilePath(0, 1, 1, 2)));
    OSMQuadTreeNode& missing = node(1, 1, 2);
    controller->connectTileCacheObjectToNode(missing);
    EXPECT_TRUE(controller->tileCache().isNotAvailable(key(1, 1, 2)));
    EXPECT_TRUE(sign()->isDisconnected());
    EXPECT_EQ(controller->pendingConnections(), 0);
    controller->offlineChanged(false);
    EXPECT_TRUE(controller->tileCache().isNotAvailable(key(1, 1, 2)));

    server.setDelayMs(2000);
    OSMQuadTreeNode& tile = node(9, 9, 5);
    controller->connectTileCacheObjectToNode(tile);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount(path(0, 9, 9, 5)) == 1; }));
    loader.reset(); // answers Cancelled
    EXPECT_EQ(controller->pendingConnections(), 0);
    EXPECT_EQ(entry(9, 9, 5), nullptr);
    EXPECT_EQ(tile.tileCacheObject(), nullptr);
    EXPECT_FALSE(controller->tileCache().isNotAvailable(key(9, 9, 5)));
    EXPECT_FALSE(sign()->isDisconnected());
    // Without a loader nodes ask in vain, leaving nothing waiting; resource
    // tiles still come.
    controller->connectTileCacheObjectToNode(tile);
    EXPECT_EQ(tile.tileCacheObject(), nullptr);
    EXPECT_EQ(controller->pendingConnections(), 0);
    ASSERT_TRUE(load(node(0, 0, 0)));
}

// A picture that is not square, or larger than a texture can be, is dropped
// without a mark: the node stays without texture, its parent keeps its own.
TEST_F(TileLoadingTest, PicturesThatCannotBeTilesAreDroppedAndTheParentStays)
{
    OSMQuadTreeNode& parent = node(4, 4, 4);
    ASSERT_TRUE(load(parent));
    struct Case {
        const char* what;
        QSize size;
        int maxTextureSize; // 0: the context's
        int x;
    } cases[] = {
        {"not square", QSize(256, 128), 0, 8},
        {"above the largest texture", QSize(256, 256), 128, 9},
    };
    for (const Case& c : cases) {
        server.setImageSize(c.size);
        Platform::GL::setMaxTextureSizeLimitForTesting(c.maxTextureSize);
        OSMQuadTreeNode& child = node(c.x, 8, 5, &parent);
        controller->connectTileCacheObjectToNode(child);
        ASSERT_TRUE(spinUntil([&] { return server.requestCount(path(0, c.x, 8, 5)) == 1; })) << c.what;
        ASSERT_TRUE(finish()) << c.what;
        EXPECT_FALSE(child.textureLoaded()) << c.what;
        EXPECT_EQ(child.texture(), nullptr) << c.what;
        ASSERT_NE(entry(c.x, 8, 5), nullptr) << c.what;
        EXPECT_FALSE(entry(c.x, 8, 5)->hasDecodedData()) << c.what;
        EXPECT_FALSE(controller->tileCache().isNotAvailable(key(c.x, 8, 5))) << c.what;
        EXPECT_FALSE(sign()->isDisconnected()) << c.what;
        EXPECT_TRUE(parent.textureLoaded()) << c.what;
        EXPECT_EQ(parent.texture(), entry(4, 4, 4)->texture().get()) << c.what;
        Platform::GL::setMaxTextureSizeLimitForTesting(0);
    }
    EXPECT_TRUE(Testing::logContains(QStringLiteral("dropped tile")));
}

// Answers to the old set's requests are never stored under the new set's
// keys, and an old failure marks nothing: neither when they come through the
// loader nor when they reach the controller's steps directly.
TEST_F(TileLoadingTest, AnswersForThePreviousSetAreDropped)
{
    server.setStatus(404);
    server.setDelayMs(500);
    OSMQuadTreeNode& tile = node(5, 3, 4);
    controller->connectTileCacheObjectToNode(tile);
    controller->connectTileCacheObjectToNode(node(6, 3, 4));
    ASSERT_TRUE(spinUntil([&] { return server.requestCount(path(0, 6, 3, 4)) == 1; }));
    server.setStatus(0);
    server.setDelayMs(0);

    controller->setSelectedTileServer(1);
    EXPECT_EQ(controller->pendingConnections(), 0);
    EXPECT_EQ(loader->waitingTileRequestCount(), 0);
    ASSERT_TRUE(load(tile));
    const OSMTileTexture* texture = tile.texture();
    settle(800); // the old answers' time has come and gone
    EXPECT_EQ(tile.texture(), texture);
    EXPECT_FALSE(controller->tileCache().isNotAvailable(key(5, 3, 4)));
    EXPECT_FALSE(sign()->isDisconnected());
    EXPECT_EQ(entry(6, 3, 4), nullptr);

    // The steps themselves drop what is not theirs: a request of the other
    // set, and one of an emptied cache of this set.
    OSMQuadTreeNode& waiting = node(7, 3, 4);
    server.setDelayMs(1500);
    controller->connectTileCacheObjectToNode(waiting);
    ASSERT_NE(entry(7, 3, 4), nullptr);
    OSMTileLoadingController::PendingRequest otherSet;
    otherSet.tileKey = key(7, 3, 4);
    otherSet.tileSet = 0;
    OSMTileLoadingController::PendingRequest emptied = otherSet;
    emptied.tileSet = 1; // generation 0: older than any cache
    for (const auto& stale : {otherSet, emptied}) {
        Platform::TileAnswer refused;
        refused.failure = Platform::TileRequestFailure::Refused;
        refused.status = 404;
        controller->finishedLoadingTileData(stale, refused);
        Platform::TileAnswer noConnection;
        noConnection.failure = Platform::TileRequestFailure::NoConnection;
        controller->finishedLoadingTileData(stale, noConnection);
        Platform::TileAnswer served;
        served.encoded = TileServer::tilePNG(4, 7, 3);
        controller->finishedLoadingTileData(stale, served);
        controller->finishedDecodingImage(stale,
                                          TileServer::tileImage(4, 7, 3).convertToFormat(QImage::Format_RGBA8888_Premultiplied));
    }
    settle(100);
    EXPECT_FALSE(controller->tileCache().isNotAvailable(key(7, 3, 4)));
    EXPECT_FALSE(sign()->isDisconnected());
    EXPECT_FALSE(waiting.textureLoaded());
    EXPECT_FALSE(entry(7, 3, 4)->hasDecodedData());
    EXPECT_EQ(controller->pendingConnections(), 1); // its own request still waits
}

// The entry being uploaded is held: with the cache over its size, the least
// recently used entry other than it goes, even when it is itself the least
// recently used.
TEST_F(TileLoadingTest, TheEntryBeingUploadedIsNeverTheOneEvicted)
{
    TileLoader::Configuration oneAtATime = configuration();
    oneAtATime.maxConnectionsPerHost = 1;
    useLoader(oneAtATime);
    controller->tileCache().setMaxTileCacheSize(2);

    server.setDelayMs(300);
    OSMQuadTreeNode& first = node(1, 1, 4);
    controller->connectTileCacheObjectToNode(first);
    ASSERT_TRUE(spinUntil([&] { return server.requestCount(path(0, 1, 1, 4)) == 1; }));
    server.setDelayMs(600);
    OSMQuadTreeNode& second = node(2, 1, 4);
    OSMQuadTreeNode& third = node(3, 1, 4);
    controller->connectTileCacheObjectToNode(second);
    controller->connectTileCacheObjectToNode(third);
    EXPECT_EQ(controller->tileCache().firstTileCacheObject(), entry(1, 1, 4));

    // The first answer comes while all three wait, the first entry the least
    // recently used.
    ASSERT_TRUE(spinUntil([&] { return first.textureLoaded(); }));
    ASSERT_NE(entry(1, 1, 4), nullptr);
    EXPECT_EQ(first.texture(), entry(1, 1, 4)->texture().get());
    EXPECT_EQ(entry(2, 1, 4), nullptr); // the next least recently used went
    EXPECT_EQ(second.tileCacheObject(), nullptr);
    EXPECT_EQ(controller->cachedTileCount(), 2);
    EXPECT_EQ(controller->tileCache().keysInOrder(), (QStringList{key(3, 1, 4), key(1, 1, 4)}));

    // The evicted entry's answer finds no entry and is dropped; its node asks again.
    ASSERT_TRUE(finish());
    EXPECT_EQ(entry(2, 1, 4), nullptr);
    EXPECT_TRUE(third.textureLoaded());
    ASSERT_TRUE(load(second));
}

// When the loader reports the connection back, the tiles that failed for want
// of it are forgotten and the sign goes, so their nodes get them; refusals stay.
TEST_F(TileLoadingTest, TheConnectionBackLetsTilesThatFailedForWantOfItBeAskedAgain)
{
    server.setStatus(404);
    OSMQuadTreeNode& refused = node(1, 2, 4);
    controller->connectTileCacheObjectToNode(refused);
    ASSERT_TRUE(spinUntil([&] { return controller->tileCache().isNotAvailable(key(1, 2, 4)); }));
    server.setStatus(0);

    const quint16 port = server.port();
    server.stop();
    OSMQuadTreeNode& tile = node(2, 2, 4);
    controller->connectTileCacheObjectToNode(tile);
    ASSERT_TRUE(spinUntil([&] { return controller->tileCache().isNotAvailable(key(2, 2, 4)); }));
    EXPECT_TRUE(sign()->isDisconnected());
    ASSERT_TRUE(spinUntil([&] { return loader->isOffline(); }));
    controller->connectTileCacheObjectToNode(tile);
    EXPECT_EQ(controller->pendingConnections(), 0);

    ASSERT_TRUE(server.start(port));
    // The loader's probe finds the server: offlineChanged(false).
    ASSERT_TRUE(spinUntil([&] { return !loader->isOffline(); }));
    EXPECT_FALSE(sign()->isDisconnected());
    EXPECT_FALSE(controller->tileCache().isNotAvailable(key(2, 2, 4)));
    EXPECT_EQ(entry(2, 2, 4), nullptr);
    EXPECT_EQ(tile.tileCacheObject(), nullptr);
    EXPECT_TRUE(controller->tileCache().isNotAvailable(key(1, 2, 4)));

    ASSERT_TRUE(load(tile));
    controller->connectTileCacheObjectToNode(refused);
    EXPECT_FALSE(refused.textureLoaded());
    settle(50);
    EXPECT_EQ(server.requestCount(path(0, 1, 2, 4)), 1);
}
