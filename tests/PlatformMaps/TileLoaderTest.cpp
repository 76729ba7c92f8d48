/*
 * Drives the tile loader and the tile set settings against a small HTTP server on this machine,
 * checking what is fetched, kept, revalidated, dropped and retried. The fixture's makeLoader ties
 * a loader's signals to the lists of arrivals and offline changes; a test then asks for tiles and
 * spins the event loop until a signal, a request count or a picture shows the outcome. Pictures
 * are told apart by one pixel, compared with the one the server's own painter gives. That nothing
 * further happens is shown by letting time pass with settle. What reached the disk is shown by
 * destroying a loader and making another on the same folder.
 */
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Services/Tiles/TileLoader.h"
#include "PlatformMaps/TileServer.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>

namespace TileLoaderTestDetail {

using Platform::TileAddress;
using Platform::TileLoader;
using Testing::TileServer;

// Spins the event loop for a while, for checking that nothing more happens.
void settle(int ms)
{
    // The condition never holds, so the wait runs its full time while events are still delivered.
    // The result says nothing here and is dropped.
    TileServer::waitUntil([] { return false; }, ms);
}

// Reads the same pixel as servedColour, so the two can be compared directly. Moving the point in
// one means moving it in the other, and a picture must be at least 11 pixels wide and high.
QRgb colourOf(const QImage& image)
{
    // A null image has no pixel to read, so 0 takes its place and a missing tile shows up as a
    // failed comparison.
    return image.isNull() ? 0 : image.pixel(10, 10);
}

// The colour depends on the generation as well as the address, which lets a test tell a replaced
// picture from the one first served.
QRgb servedColour(int z, int x, int y, int generation = 0)
{
    return TileServer::tileImage(z, x, y, generation).pixel(10, 10);
}

// The loaders are locals of the test bodies, so they are gone before the server and the lists
// their signals write to. GoogleTest makes a fresh fixture for each test, but a loop inside one
// test goes on with the same server and lists and must clear what it counts.
class TileLoaderTest : public ::testing::Test {
protected:
    TileLoader::Configuration configuration()
    {
        TileLoader::Configuration configuration;
        configuration.cacheDirectory = Testing::testRoot() + QStringLiteral("/tiles");
        // High enough that spacing does not slow the tests down; the rate limit's own test lowers
        // it again. The short retry times below likewise let several offline probes fit into a
        // second.
        configuration.maxRequestsPerSecond = 1000;
        configuration.offlineRetrySeconds = 0.2;
        configuration.offlineRetryMaxSeconds = 0.4;
        return configuration;
    }

    // The caller owns the loader. Resetting the pointer and calling this again with the same
    // configuration gives a loader with an empty memory on the same disk cache.
    std::unique_ptr<TileLoader> makeLoader(const TileLoader::Configuration& configuration)
    {
        auto loader = std::make_unique<TileLoader>(configuration);
        // The loader is both sender and context, so the connection ends with it. The lambda holds
        // the fixture's pointer, and so a loader must not outlive the fixture.
        QObject::connect(loader.get(), &TileLoader::tileArrived, loader.get(),
                         [this](const TileAddress& address) { arrivals.append(address); });
        QObject::connect(loader.get(), &TileLoader::offlineChanged, loader.get(),
                         [this](bool offline) { offlineChanges.append(offline); });
        return loader;
    }

    TileAddress at(int z, int x, int y) const { return {server.urlTemplate(), z, x, y}; }
    // The path as the server counts it, for templates in the order zoom, column, row. The column
    // is not wrapped: for at(2, -1, 1) this gives /2/-1/1.png although the request goes to
    // /2/3/1.png, so such tests spell the path out.
    static QString path(const TileAddress& address) { return QStringLiteral("/%1/%2/%3.png").arg(address.z).arg(address.x).arg(address.y); }

    // Asks for the tile, as a map view redrawing would, until it has arrived.
    QImage fetch(TileLoader& loader, const TileAddress& address)
    {
        // Counting from here makes the wait end on a new arrival, not on one from earlier in the
        // test. A tile already cached and fresh brings no arrival, so fetching it would use up the
        // whole wait before its picture is returned.
        const qsizetype before = arrivals.size();
        QImage image;
        TileServer::waitUntil([&] {
            // Asking again on each turn keeps the request wanted, since the loader drops those
            // nobody repeats. The last look, after the arrival, also asks: if the tile is stale by
            // then it may already start a revalidation, which callers counting requests must allow
            // for.
            image = loader.tile(address);
            return !image.isNull() && arrivals.size() > before;
        });
        return image;
    }

    TileServer server;
    QList<TileAddress> arrivals;
    QList<bool> offlineChanges;
};

} // namespace TileLoaderTestDetail

using namespace TileLoaderTestDetail;

// No test may reach a real tile server: every tile set points at a closed
// local port unless the test serves its own tiles.
TEST(TileLoaderHarness, EveryTileSetPointsAtTheLocalMachine)
{
    for (int mapType : {0, 1, 2}) {
        const Platform::TileSet set = Platform::tileSetForMapType(mapType);
        // Without this an empty list would pass, as the loop below would check nothing. It stops
        // the test before the globe's loop too.
        ASSERT_FALSE(set.urlTemplates.isEmpty()) << mapType;
        for (const QString& urlTemplate : set.urlTemplates)
            EXPECT_EQ(QUrl(urlTemplate).host(), QStringLiteral("127.0.0.1")) << qPrintable(urlTemplate);
    }
    for (int globeSet : {0, 1}) {
        const Platform::TileSet set = Platform::globeTileSet(globeSet);
        // The size is settled first because first() needs a list that is not empty.
        ASSERT_EQ(set.urlTemplates.size(), 1) << globeSet;
        EXPECT_EQ(QUrl(set.urlTemplates.first()).host(), QStringLiteral("127.0.0.1")) << globeSet;
    }
    EXPECT_TRUE(TileLoader::shared().cacheDirectory().startsWith(Testing::testRoot()));
}

TEST(TileLoaderHarness, HostsOtherThanThisMachineAreNeverAsked)
{
    TileLoader loader({});
    const TileAddress address{QStringLiteral("http://tiles.example.invalid/{z}/{x}/{y}.png"), 1, 0, 0};
    EXPECT_TRUE(loader.tile(address).isNull());
    EXPECT_TRUE(loader.tile(address).isNull());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("only this machine is reachable under test")));
    // Gives a request time to go out and fail, had one been made. A refused host must not be taken
    // for a lost connection, or one bad template would put the loader offline.
    settle(100);
    EXPECT_FALSE(loader.isOffline());
}

TEST(TileSets, TemplatesAttributionAndDepthComeFromTheSettings)
{
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    defaults->setObject(QStringList{QStringLiteral("http://127.0.0.1:1/{z}/{x}/{y}.jpg"), QStringLiteral("http://127.0.0.1:2/{z}/{x}/{y}.png")},
                        QStringLiteral("MapTilesSatelliteURLTemplates"));
    defaults->setObject(QStringLiteral("Pictures by us"), QStringLiteral("MapTilesSatelliteAttribution"));
    defaults->setInteger(12, QStringLiteral("MapTilesSatelliteMaxZoom"));
    defaults->setInteger(99, QStringLiteral("MapTilesStandardMaxZoom"));     // out of range: ignored
    defaults->setObject(QStringLiteral("deep"), QStringLiteral("MapTilesHybridMaxZoom")); // not a number: ignored

    // The map types tried here are 0 for Standard, 1 for Satellite and 2 for Hybrid; the number 7,
    // which stands for none, falls back to Standard at the end.
    const Platform::TileSet satellite = Platform::tileSetForMapType(1);
    EXPECT_EQ(satellite.identifier, QStringLiteral("Satellite"));
    EXPECT_EQ(satellite.urlTemplates.size(), 2);
    EXPECT_EQ(satellite.urlTemplates.value(1), QStringLiteral("http://127.0.0.1:2/{z}/{x}/{y}.png"));
    EXPECT_EQ(satellite.attribution, QStringLiteral("Pictures by us"));
    EXPECT_EQ(satellite.maxZoom, 12);

    const Platform::TileSet standard = Platform::tileSetForMapType(0);
    // The refused 99 leaves the built-in 19 in place, just as the text "deep" leaves the hybrid
    // set at its 14. A bad setting therefore costs only itself and not the rest of the set.
    EXPECT_EQ(standard.maxZoom, 19);
    EXPECT_EQ(standard.attribution, QStringLiteral("© OpenStreetMap contributors"));
    const Platform::TileSet hybrid = Platform::tileSetForMapType(2);
    EXPECT_EQ(hybrid.identifier, QStringLiteral("Hybrid"));
    EXPECT_EQ(hybrid.urlTemplates.size(), 2); // pictures, then labels
    EXPECT_EQ(hybrid.maxZoom, 14);
    EXPECT_TRUE(hybrid.attribution.contains(QStringLiteral("labels © OpenStreetMap contributors")));
    EXPECT_EQ(Platform::tileSetForMapType(7).identifier, QStringLiteral("Standard"));
}

TEST(TileSets, TheGlobesTwoSetsComeFromTheSettingsLikeTheMaps)
{
    // The sets are read once before the settings change and again after, so the test also holds
    // that globeTileSet looks at the current settings at each of these calls and keeps no earlier
    // answer.
    Platform::UserDefaults* defaults = Platform::UserDefaults::standardUserDefaults();
    // The built-in ones, templates aside (the harness replaces those).
    struct Case {
        int index;
        const char* identifier;
        int maxZoom;
    } builtIn[] = {{0, "GlobeNational", 19}, {1, "GlobeInternational", 18}, {2, "GlobeNational", 19}, {-1, "GlobeNational", 19}};
    // Index 1 gives the international set; the others tried, 2 and -1 among them, fall back to the
    // national one instead of failing.
    for (const Case& c : builtIn) {
        const Platform::TileSet set = Platform::globeTileSet(c.index);
        EXPECT_EQ(set.identifier, QLatin1String(c.identifier)) << c.index;
        EXPECT_EQ(set.maxZoom, c.maxZoom) << c.index;
        EXPECT_EQ(set.attribution, QStringLiteral("© OpenStreetMap contributors")) << c.index;
    }

    defaults->setObject(QStringList{QStringLiteral("http://127.0.0.1:1/national/{z}/{y}/{x}.png")},
                        QStringLiteral("MapTilesGlobeNationalURLTemplates"));
    defaults->setObject(QStringList{QStringLiteral("http://127.0.0.1:1/international/{z}/{y}/{x}.png")},
                        QStringLiteral("MapTilesGlobeInternationalURLTemplates"));
    defaults->setObject(QStringLiteral("Our tiles"), QStringLiteral("MapTilesGlobeInternationalAttribution"));
    defaults->setInteger(10, QStringLiteral("MapTilesGlobeInternationalMaxZoom"));
    defaults->setInteger(-3, QStringLiteral("MapTilesGlobeNationalMaxZoom")); // out of range: ignored
    defaults->setObject(QStringList(), QStringLiteral("MapTilesStandardURLTemplates"));

    const Platform::TileSet national = Platform::globeTileSet(0);
    EXPECT_EQ(national.urlTemplates, QStringList{QStringLiteral("http://127.0.0.1:1/national/{z}/{y}/{x}.png")});
    EXPECT_EQ(national.maxZoom, 19);
    const Platform::TileSet international = Platform::globeTileSet(1);
    EXPECT_EQ(international.urlTemplates, QStringList{QStringLiteral("http://127.0.0.1:1/international/{z}/{y}/{x}.png")});
    EXPECT_EQ(international.attribution, QStringLiteral("Our tiles"));
    EXPECT_EQ(international.maxZoom, 10);
    // The maps' sets do not see the globe's settings.
    EXPECT_NE(Platform::tileSetForMapType(0).urlTemplates, national.urlTemplates);
    // The globe's path order (zoom, row, column) fills like any template.
    EXPECT_EQ(TileAddress({international.urlTemplates.first(), 4, 5, 3}).url(),
              QStringLiteral("http://127.0.0.1:1/international/4/3/5.png"));
}

TEST(TileAddresses, URLsFillTheTemplateAndWrapAroundTheWorld)
{
    // Columns wrap modulo 2 to the power of the zoom: at zoom 2 there are 4, so -1 becomes 3 and 9
    // becomes 1. The {s} rows agree with taking a, b or c by (column + row) modulo 3 after
    // wrapping: at zoom 4, column -1 becomes 15, and 15 + 1 = 16 leaves 1, hence b. The unwrapped
    // column would give 0 and a, a second address for the same tile.
    struct Case {
        const char* urlTemplate;
        int z, x, y;
        const char* url;
    } cases[] = {
        {"https://t.test/{z}/{x}/{y}.png", 3, 5, 2, "https://t.test/3/5/2.png"},
        {"https://t.test/{z}/{y}/{x}.jpg", 3, 5, 2, "https://t.test/3/2/5.jpg"},
        {"https://t.test/{z}/{x}/{y}.png", 2, -1, 1, "https://t.test/2/3/1.png"},  // west of the date line
        {"https://t.test/{z}/{x}/{y}.png", 2, 9, 1, "https://t.test/2/1/1.png"},   // twice round the world
        {"https://{s}.t.test/{z}/{x}/{y}.png", 4, 0, 0, "https://a.t.test/4/0/0.png"},
        {"https://{s}.t.test/{z}/{x}/{y}.png", 4, 1, 0, "https://b.t.test/4/1/0.png"},
        {"https://{s}.t.test/{z}/{x}/{y}.png", 4, 1, 1, "https://c.t.test/4/1/1.png"},
        {"https://{s}.t.test/{z}/{x}/{y}.png", 4, -1, 1, "https://b.t.test/4/15/1.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TileAddress({QString::fromUtf8(c.urlTemplate), c.z, c.x, c.y}).url(), QString::fromUtf8(c.url)) << c.url;
}

TEST_F(TileLoaderTest, AFetchedTileIsKeptInMemoryAndOnDisk)
{
    auto loader = makeLoader(configuration());
    const TileAddress address = at(3, 5, 2);
    EXPECT_TRUE(loader->tile(address).isNull()); // not there yet: asked for
    ASSERT_TRUE(TileServer::waitUntil([&] { return !arrivals.isEmpty(); }));
    EXPECT_EQ(arrivals, QList<TileAddress>{address});
    EXPECT_EQ(colourOf(loader->tile(address)), servedColour(3, 5, 2));
    // The tile was asked for once more just above; the pause would let a second request show up in
    // the count.
    settle(50);
    EXPECT_EQ(server.requestCount(path(address)), 1);

    // The application's User-Agent came with it.
    ASSERT_EQ(server.requests().size(), 1);
    // The neighbouring literals are joined when compiling, so ORVANTA_VERSION has to be a string
    // literal and not a number.
    EXPECT_EQ(server.requests()[0].headers.value("user-agent"),
              QByteArray("Orvanta/" ORVANTA_VERSION " (desktop genealogy application)"));

    // A new loader on the same folder answers from disk at once, and a fresh
    // tile is not asked for again.
    EXPECT_TRUE(QFileInfo::exists(loader->cacheFilePath(address)));
    // The first loader goes before the second is made, so the picture can only come from the file
    // and not from the old one's memory.
    loader.reset();
    auto again = makeLoader(configuration());
    EXPECT_EQ(colourOf(again->tile(address)), servedColour(3, 5, 2));
    settle(100);
    EXPECT_EQ(server.totalRequests(), 1);
}

// The tests' server lays the globe's sets out as zoom, row, column and can be
// told to serve pictures of another size.
TEST_F(TileLoaderTest, TheTestServerServesTheGlobesLayoutAndOtherSizes)
{
    auto loader = makeLoader(configuration());
    for (int set : {0, 1}) {
        // These templates put the row before the column: column 5, row 3 at zoom 4 is asked for as
        // /4/3/5.png. The colour is still that of (4, 5, 3), so a mix-up of the two on either side
        // would show.
        const TileAddress address{server.globeURLTemplate(set), 4, 5, 3};
        const QImage image = fetch(*loader, address);
        EXPECT_EQ(image.size(), QSize(256, 256)) << set;
        EXPECT_EQ(colourOf(image), servedColour(4, 5, 3)) << set;
    }
    EXPECT_EQ(server.requestCount(QStringLiteral("/national/4/3/5.png")), 1);
    EXPECT_EQ(server.requestCount(QStringLiteral("/international/4/3/5.png")), 1);

    // A picture that is not square comes through with its size unchanged, neither refused nor
    // scaled to 256 by 256.
    server.setImageSize(QSize(256, 128));
    const QImage wide = fetch(*loader, at(2, 1, 1));
    EXPECT_EQ(wide.size(), QSize(256, 128));
    EXPECT_EQ(colourOf(wide), servedColour(2, 1, 1));
}

TEST_F(TileLoaderTest, AConfiguredUserAgentIsSent)
{
    // The local variable hides the method of the same name, even in its own initialiser, so the
    // call needs this->.
    TileLoader::Configuration configuration = this->configuration();
    configuration.userAgent = QStringLiteral("TileTester/2");
    auto loader = makeLoader(configuration);
    ASSERT_FALSE(fetch(*loader, at(1, 1, 1)).isNull());
    EXPECT_EQ(server.requests().value(0).headers.value("user-agent"), QByteArray("TileTester/2"));
}

TEST_F(TileLoaderTest, ColumnsWrapAndRowsOutsideTheWorldAreNeverFetched)
{
    auto loader = makeLoader(configuration());
    // At zoom 2 column -1 is column 3. The arrival carries the wrapped address, so a listener that
    // looks for the address it asked with has to wrap it first. Column 7 further down is 3 again
    // and is answered without a second request.
    EXPECT_EQ(colourOf(fetch(*loader, at(2, -1, 1))), servedColour(2, 3, 1));
    EXPECT_EQ(server.requestCount(QStringLiteral("/2/3/1.png")), 1);
    EXPECT_EQ(arrivals.value(0), at(2, 3, 1)); // the address as the world has it
    EXPECT_FALSE(loader->tile(at(2, 7, 1)).isNull()); // the same tile, once more round

    // At zoom 2 the rows run from 0 to 3, so 4 and -1 lie just outside; rows do not wrap as
    // columns do. The last two addresses have a zoom below and above what the loader accepts.
    for (const TileAddress& outside : {at(2, 0, 4), at(2, 0, -1), at(-1, 0, 0), at(31, 0, 0)})
        EXPECT_TRUE(loader->tile(outside).isNull());
    settle(100);
    EXPECT_EQ(server.totalRequests(), 1);
}

TEST_F(TileLoaderTest, FreshnessComesFromTheAnswerButIsAtLeastTheMinimum)
{
    // HTTP dates are in GMT, so the text is built from a UTC time, and GMT is quoted to keep its
    // letters from being read as format codes.
    const QString inAnHour = QDateTime::currentDateTimeUtc().addSecs(3600).toString(QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    const QString anHourAgo = QDateTime::currentDateTimeUtc().addSecs(-3600).toString(QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"));
    struct Case {
        QString cacheControl;
        QString expires;
        // At 0 only the server's headers decide. With 3600 the answer's max-age=0 is lifted to an
        // hour. The last row has neither header nor minimum, and the tile is then stale at once.
        qint64 minimumFreshSeconds;
        bool revalidates;
    } cases[] = {
        {QStringLiteral("max-age=3600"), {}, 0, false},
        {QStringLiteral("public, max-age=0"), {}, 0, true},
        {QStringLiteral("no-cache"), {}, 0, true},
        {{}, inAnHour, 0, false},
        {{}, anHourAgo, 0, true},
        {QStringLiteral("max-age=3600"), anHourAgo, 0, false}, // max-age wins over Expires
        {QStringLiteral("max-age=0"), {}, 3600, false},        // never sooner than the minimum
        {{}, {}, 0, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(row);
        TileLoader::Configuration configuration = this->configuration();
        configuration.minimumFreshSeconds = c.minimumFreshSeconds;
        auto loader = makeLoader(configuration);
        server.setCacheControl(c.cacheControl);
        server.setExpires(c.expires);
        // The loaders of all rows share one cache folder, so each row takes its own column;
        // otherwise a tile kept by an earlier row would answer in its place.
        const TileAddress address = at(5, row++, 0);
        ASSERT_FALSE(fetch(*loader, address).isNull());
        // For a stale tile the last look inside fetch may already have started a revalidation. The
        // pause lets it finish so that it is counted in before, and only the request caused by the
        // next call makes the difference.
        settle(150);
        const int before = server.requestCount(path(address));
        EXPECT_FALSE(loader->tile(address).isNull()); // answered at once either way
        settle(150);
        EXPECT_EQ(server.requestCount(path(address)) - before, c.revalidates ? 1 : 0);
        // Only a tile that stays fresh has a known count of 1 here; the stale ones may have been
        // asked for again during fetch.
        if (!c.revalidates) {
            EXPECT_EQ(before, 1);
        }
    }
}

TEST_F(TileLoaderTest, ANotModifiedAnswerOnlyRenewsTheDate)
{
    // The server's validator goes back in the matching header.
    struct Case {
        QString etag;
        QString lastModified;
        QByteArray header;
        QByteArray value;
    } cases[] = {
        {QStringLiteral("\"v1\""), {}, "if-none-match", "\"v1\""},
        {{}, QStringLiteral("Tue, 15 Nov 1994 12:45:26 GMT"), "if-modified-since", "Tue, 15 Nov 1994 12:45:26 GMT"},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header.toStdString());
        TileLoader::Configuration configuration = this->configuration();
        // With a larger minimum the max-age=0 below would be lifted and the tile would count as
        // fresh, so no conditional request would go out.
        configuration.minimumFreshSeconds = 0;
        auto loader = makeLoader(configuration);
        server.setETag(c.etag);
        server.setLastModified(c.lastModified);
        server.setCacheControl(QStringLiteral("max-age=0"));
        const TileAddress address = at(4, 2, row++);
        ASSERT_FALSE(fetch(*loader, address).isNull());
        arrivals.clear();

        // From now on the server grants an hour. The renewed answer therefore makes the tile
        // fresh, and the later looks must add no third request.
        server.setCacheControl(QStringLiteral("max-age=3600"));
        EXPECT_EQ(colourOf(loader->tile(address)), servedColour(4, 2, address.y)); // stale, drawn meanwhile
        ASSERT_TRUE(TileServer::waitUntil([&] { return server.requestCount(path(address)) == 2; }));
        EXPECT_EQ(server.requests().last().headers.value(c.header), c.value);
        settle(150);
        EXPECT_TRUE(arrivals.isEmpty()); // the same picture: nothing to redraw

        // Fresh again, in memory and on disk.
        EXPECT_EQ(colourOf(loader->tile(address)), servedColour(4, 2, address.y));
        // If the renewed date were kept in memory only, the new loader would read the old one from
        // the file, find the tile stale and ask a third time.
        loader.reset();
        auto again = makeLoader(configuration);
        EXPECT_EQ(colourOf(again->tile(address)), servedColour(4, 2, address.y));
        settle(150);
        EXPECT_EQ(server.requestCount(path(address)), 2);
    }
}

TEST_F(TileLoaderTest, ARevalidationWithANewPictureReplacesTheTile)
{
    TileLoader::Configuration configuration = this->configuration();
    configuration.minimumFreshSeconds = 0;
    auto loader = makeLoader(configuration);
    server.setETag(QStringLiteral("\"v1\""));
    server.setCacheControl(QStringLiteral("max-age=0"));
    const TileAddress address = at(4, 7, 7);
    ASSERT_FALSE(fetch(*loader, address).isNull());
    arrivals.clear();

    server.setETag(QStringLiteral("\"v2\""));
    server.setGeneration(1);
    // The stale picture is handed out while the new one is on its way, so the map has something to
    // draw. The request it causes carries the old validator, which no longer matches the server's.
    EXPECT_EQ(colourOf(loader->tile(address)), servedColour(4, 7, 7, 0));
    ASSERT_TRUE(TileServer::waitUntil([&] { return !arrivals.isEmpty(); }));
    EXPECT_EQ(server.requests().value(1).headers.value("if-none-match"), QByteArray("\"v1\""));
    // The tile is stale again as soon as it arrives, so tile() would send another request;
    // cachedTile looks without asking.
    EXPECT_EQ(colourOf(loader->cachedTile(address)), servedColour(4, 7, 7, 1));

    // The new picture is the one on disk too.
    loader.reset();
    auto again = makeLoader(configuration);
    EXPECT_EQ(colourOf(again->cachedTile(address)), servedColour(4, 7, 7, 1));
}

TEST_F(TileLoaderTest, NoMoreThanTheConnectionLimitIsOpenToAHost)
{
    // Slow answers make requests overlap, so the number open at once can be measured. Eight tiles
    // over two connections take four rounds of 150 ms, about 0.6 s.
    server.setDelayMs(150);
    auto loader = makeLoader(configuration());
    QList<TileAddress> wanted;
    for (int x = 0; x < 8; ++x) wanted.append(at(3, x, 1));
    ASSERT_TRUE(TileServer::waitUntil([&] {
        bool all = true;
        // The call to tile() stands before && all on purpose: the other way round, the first
        // missing tile would cut the rest short and they would not be asked for on that turn.
        for (const TileAddress& address : std::as_const(wanted)) all = !loader->tile(address).isNull() && all;
        return all;
    }, 10000));
    EXPECT_EQ(server.totalRequests(), 8); // never two requests for one tile
    // The configuration leaves the connection limit at its default. Equality, not just an upper
    // bound, shows that the loader also makes use of both connections.
    EXPECT_EQ(server.maxInFlight(), 2);
}

TEST_F(TileLoaderTest, NewRequestsAreSpacedByTheRateLimit)
{
    TileLoader::Configuration configuration = this->configuration();
    // Five a second means one every 200 ms, so the first and fourth requests lie about 600 ms
    // apart. The bound of 500 leaves 100 ms for uneven timing.
    configuration.maxRequestsPerSecond = 5;
    auto loader = makeLoader(configuration);
    ASSERT_TRUE(TileServer::waitUntil([&] {
        bool all = true;
        for (int x = 0; x < 4; ++x) all = !loader->tile(at(3, x, 2)).isNull() && all;
        return all;
    }));
    const QList<TileServer::Request> requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    EXPECT_GE(requests[3].receivedMs - requests[0].receivedMs, 500); // three gaps of 200 ms
}

TEST_F(TileLoaderTest, RequestsNotAskedForAgainAreDroppedAndTheLatestComeFirst)
{
    TileLoader::Configuration configuration = this->configuration();
    // With a single connection and answers that take 900 ms, the other requests have to wait,
    // which lets the order in which they are chosen be seen.
    configuration.maxConnectionsPerHost = 1;
    auto loader = makeLoader(configuration);
    server.setDelayMs(900);
    for (int x = 0; x < 6; ++x) loader->tile(at(3, x, 0)); // asked once, then the map moved on
    settle(3500);
    const QList<TileServer::Request> requests = server.requests();
    ASSERT_GE(requests.size(), 2);
    EXPECT_LT(requests.size(), 6);
    // After the first, the most recently asked of those still waiting.
    const QString latest = requests[0].path == path(at(3, 5, 0)) ? path(at(3, 4, 0)) : path(at(3, 5, 0));
    EXPECT_EQ(requests[1].path, latest);
}

TEST_F(TileLoaderTest, RefusedTilesAreNotAskedForAgainForAWhile)
{
    server.setStatus(404);
    auto loader = makeLoader(configuration());
    const TileAddress address = at(6, 1, 1);
    EXPECT_TRUE(loader->tile(address).isNull());
    ASSERT_TRUE(TileServer::waitUntil([&] { return server.totalRequests() == 1; }));
    // The server counts a request when it comes in, which is before the loader has dealt with the
    // 404. Asking again without this pause could meet a request still under way and prove nothing.
    settle(100);
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(loader->tile(address).isNull());
        settle(30);
    }
    EXPECT_EQ(server.totalRequests(), 1);
    EXPECT_FALSE(loader->isOffline()); // the server answered
    EXPECT_TRUE(Testing::logContains(QStringLiteral("the server answered 404")));
}

TEST_F(TileLoaderTest, AStoppedServerMeansOfflineUntilItIsBack)
{
    auto loader = makeLoader(configuration());
    const TileAddress cached = at(2, 1, 1);
    ASSERT_FALSE(fetch(*loader, cached).isNull());
    // The address of the missing tile has the port in its template, so the server must come back
    // on the same one for the probe to reach it.
    const quint16 port = server.port();
    server.stop();

    const TileAddress missing = at(2, 2, 2);
    EXPECT_TRUE(loader->tile(missing).isNull());
    ASSERT_TRUE(TileServer::waitUntil([&] { return loader->isOffline(); }));
    EXPECT_EQ(offlineChanges, QList<bool>{true});
    // What is cached is still drawn, from memory and from disk.
    EXPECT_EQ(colourOf(loader->tile(cached)), servedColour(2, 1, 1));
    // With memory emptied, the next look can only be answered from the file.
    loader->clearMemoryCache();
    EXPECT_EQ(colourOf(loader->tile(cached)), servedColour(2, 1, 1));
    settle(500); // a few probes fail, backing off
    EXPECT_TRUE(loader->isOffline());

    // Back: the next probe fetches the tile that failed, without anyone asking again.
    ASSERT_TRUE(server.start(port));
    ASSERT_TRUE(TileServer::waitUntil([&] { return !loader->isOffline(); }));
    // Just two entries: the probes that failed in between did not announce the offline state
    // again.
    EXPECT_EQ(offlineChanges, (QList<bool>{true, false}));
    ASSERT_TRUE(TileServer::waitUntil([&] { return arrivals.contains(missing); }));
    EXPECT_EQ(colourOf(loader->tile(missing)), servedColour(2, 2, 2));
}

TEST_F(TileLoaderTest, WhileOfflineOnlyAProbeGoesOutNowAndThen)
{
    server.setDropConnections(true); // connections fail, however often the map asks
    auto loader = makeLoader(configuration());
    QList<TileAddress> wanted;
    for (int x = 0; x < 8; ++x) wanted.append(at(3, x, 3));
    auto askForAll = [&] {
        bool all = true;
        for (const TileAddress& address : std::as_const(wanted)) all = !loader->tile(address).isNull() && all;
        return all;
    };
    // The added && false keeps the condition from ever holding, so all eight tiles are asked for
    // over and over for the full 1.5 s, as a busy map would.
    TileServer::waitUntil([&] { return askForAll() && false; }, 1500);
    EXPECT_TRUE(loader->isOffline());
    // Two or three failures before going offline, then probes after 0.2 s,
    // 0.4 s, 0.4 s, ... (asking without a pause would make hundreds).
    EXPECT_LE(server.connectionCount(), 10);
    EXPECT_GE(server.connectionCount(), 3);

    // Connections work again, and askForAll goes on asking until all eight tiles are there, so the
    // end of the offline state has to release the waiting ones too.
    server.setDropConnections(false);
    ASSERT_TRUE(TileServer::waitUntil(askForAll));
    EXPECT_FALSE(loader->isOffline());
    EXPECT_EQ(offlineChanges, (QList<bool>{true, false}));
}

TEST_F(TileLoaderTest, ADamagedCacheFileIsRemovedAndFetchedAgain)
{
    const QByteArray picture = TileServer::tilePNG(1, 0, 0);
    // The rows show the file's layout: a line naming the format, a line with the expiry, an empty
    // line, then the picture. Each row fails at a different part, so that no single check in the
    // reader can pass for all of them.
    const QByteArray damages[] = {
        QByteArray("not a tile at all"),
        QByteArray(),
        QByteArray("OrvantaTile 1\nexpires 99999999999999\n"),                          // header never ends
        QByteArray("OrvantaTile 1\nexpires soon\n\n") + picture,                       // a date that is none
        QByteArray("OrvantaTile 1\nexpires 99999999999999\n\n") + picture.left(40),    // picture cut short
    };
    std::vector<std::function<bool(const QString&)>> makers;
    for (const QByteArray& damage : damages)
        makers.push_back([damage](const QString& file) {
            QFile out(file);
            // Opening for writing already creates the file, so the empty damage leaves an empty
            // file, and its written count of 0 equals its size.
            return out.open(QIODevice::WriteOnly) && out.write(damage) == damage.size();
        });
    // In a tile's place, a pipe without a writer is never waited on, a device never read.
    makers.push_back([](const QString& file) { return ::mkfifo(QFile::encodeName(file).constData(), 0600) == 0; });
    // The first argument is what the link points to, the second the link's own path, here the
    // tile's file.
    makers.push_back([](const QString& file) { return QFile::link(QStringLiteral("/dev/zero"), file); });
    int row = 0;
    for (const auto& make : makers) {
        SCOPED_TRACE(row);
        // The message looked for below is the same in each row, so an earlier one must not be left
        // to satisfy it.
        Testing::clearCapturedLog();
        auto loader = makeLoader(configuration());
        // Zoom 1 has only rows 0 and 1, so the seven kinds of damage take turns on two addresses.
        // That is why the file left by an earlier round is removed before the next damage is put
        // there.
        const TileAddress address = at(1, 0, row++ % 2);
        const QString file = loader->cacheFilePath(address);
        QDir().mkpath(QFileInfo(file).path());
        QFile::remove(file);
        ASSERT_TRUE(make(file));

        EXPECT_TRUE(loader->tile(address).isNull());
        EXPECT_TRUE(Testing::logContains(QStringLiteral("removed the damaged cache file")));
        EXPECT_EQ(colourOf(fetch(*loader, address)), servedColour(1, 0, address.y));
        loader.reset();
        auto again = makeLoader(configuration());
        EXPECT_EQ(colourOf(again->cachedTile(address)), servedColour(1, 0, address.y)); // the file is whole again
    }
}

TEST_F(TileLoaderTest, OnlyHTTPAddressesAreFetched)
{
    auto loader = makeLoader(configuration());
    const QString templates[] = {QStringLiteral("file:///tmp/{z}/{x}/{y}.png"), QStringLiteral("ftp://127.0.0.1/{z}/{x}/{y}.png"),
                                 QStringLiteral("{z}/{x}/{y}.png")};
    for (const QString& urlTemplate : templates) {
        SCOPED_TRACE(urlTemplate.toStdString());
        Testing::clearCapturedLog();
        // Two different tiles of one template are asked for. The log is cleared for each template,
        // so the single line expected below shows that the message is held back per template and
        // not per tile.
        EXPECT_TRUE(loader->tile({urlTemplate, 1, 0, 0}).isNull());
        EXPECT_TRUE(loader->tile({urlTemplate, 1, 1, 0}).isNull());
        int lines = 0;
        for (const QString& line : Testing::capturedLog()) lines += line.contains(QStringLiteral("only http and https")) ? 1 : 0;
        EXPECT_EQ(lines, 1); // said once, not for every tile
    }
    settle(100);
    EXPECT_FALSE(loader->isOffline());
}

TEST_F(TileLoaderTest, StoredTilesAreServedAndTheLeastRecentlyUsedLeaveMemoryFirst)
{
    TileLoader::Configuration configuration = this->configuration();
    configuration.memoryCacheTiles = 2;
    auto loader = makeLoader(configuration);
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(1);
    const TileAddress a = at(2, 0, 0), b = at(2, 1, 0), c = at(2, 2, 0);
    loader->storeTile(a, TileServer::tilePNG(2, 0, 0), later);
    loader->storeTile(b, TileServer::tilePNG(2, 1, 0), later);
    // Storing a tile announces it just as a fetched one is announced, so a map redraws in both
    // cases.
    EXPECT_EQ(arrivals, (QList<TileAddress>{a, b}));
    EXPECT_FALSE(loader->cachedTile(a).isNull()); // a is used, so b is the oldest
    loader->storeTile(c, TileServer::tilePNG(2, 2, 0), later);

    // Without the files, only memory can answer. Storing a and b and then reading a leaves b as
    // the oldest, so c pushes b out of the two places, and b is now nowhere to be found.
    for (const TileAddress& address : {a, b, c}) QFile::remove(loader->cacheFilePath(address));
    EXPECT_EQ(colourOf(loader->cachedTile(a)), servedColour(2, 0, 0));
    EXPECT_EQ(colourOf(loader->cachedTile(c)), servedColour(2, 2, 0));
    EXPECT_TRUE(loader->cachedTile(b).isNull());

    // Something that is no picture is not stored.
    loader->storeTile(at(2, 3, 0), QByteArray("garbage"), later);
    EXPECT_TRUE(loader->cachedTile(at(2, 3, 0)).isNull());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("not storing")));
    settle(50);
    EXPECT_EQ(server.totalRequests(), 0); // cachedTile never fetches
}

TEST_F(TileLoaderTest, TrimmingTheDiskCacheRemovesTheLeastRecentlyUsedTiles)
{
    TileLoader::Configuration configuration = this->configuration();
    auto loader = makeLoader(configuration);
    const QDateTime later = QDateTime::currentDateTimeUtc().addDays(1);
    QList<TileAddress> tiles;
    QList<qint64> sizes;
    for (int x = 0; x < 5; ++x) {
        tiles.append(at(3, x, 0));
        loader->storeTile(tiles.last(), TileServer::tilePNG(3, x, 0), later);
        const QString file = loader->cacheFilePath(tiles.last());
        sizes.append(QFileInfo(file).size());
        QFile handle(file); // used in the order stored, an hour apart
        // Setting the time needs an open file, and ReadWrite keeps the content where WriteOnly
        // would empty it. Column 0 is dated 10 hours back and column 4 six hours back.
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        handle.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600 * (10 - x)), QFileDevice::FileModificationTime);
    }
    // Reading the oldest from disk makes it the most recently used.
    loader->clearMemoryCache();
    ASSERT_FALSE(loader->cachedTile(tiles[0]).isNull());
    loader.reset();

    // From oldest to newest the order is now 1, 2, 3, 4, 0. Taking away 1 leaves too much, and
    // taking away 2 leaves exactly this limit, which is allowed, so 3, 4 and 0 stay.
    configuration.diskCacheLimitBytes = sizes[0] + sizes[3] + sizes[4];
    auto trimming = makeLoader(configuration);
    trimming->trimDiskCache();
    const bool expected[] = {true, false, false, true, true};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(QFileInfo::exists(trimming->cacheFilePath(tiles[i])), expected[i]) << i;
}

TEST_F(TileLoaderTest, DestroyingTheLoaderDoesNotWaitForTheServer)
{
    TileLoader::Configuration configuration = this->configuration();
    // Set well above the server's 60 s delay, so that a destructor that waited could not be let
    // off early by the timeout and would clearly overrun the 20 s allowed below.
    configuration.requestTimeoutSeconds = 120;
    auto loader = makeLoader(configuration);
    server.setDelayMs(60 * 1000);
    loader->tile(at(1, 1, 1));
    ASSERT_TRUE(TileServer::waitUntil([&] { return server.totalRequests() == 1; }));
    QElapsedTimer timer;
    timer.start();
    loader.reset();
    EXPECT_LT(timer.elapsed(), 20 * 1000); // far below the server's delay and the request timeout
}

// The shared loader keeps its cache in the application's cache folder, which
// tests move: it must follow, and start afresh there.
TEST_F(TileLoaderTest, TheSharedLoaderFollowsTheApplicationsCacheFolder)
{
    TileLoader& shared = TileLoader::shared();
    EXPECT_EQ(shared.cacheDirectory(), Platform::AppPaths::cacheDirectory() + QStringLiteral("/MapTiles"));
    const TileAddress address = at(2, 1, 1);
    shared.storeTile(address, TileServer::tilePNG(2, 1, 1), QDateTime::currentDateTimeUtc().addDays(1));
    EXPECT_TRUE(shared.cacheFilePath(address).startsWith(Platform::AppPaths::cacheDirectory() + QStringLiteral("/MapTiles/")));
    EXPECT_FALSE(shared.cachedTile(address).isNull());

    // A tile asked for before the move arrives in the old folder only.
    QObject context;
    QList<TileAddress> arrived;
    QObject::connect(&shared, &TileLoader::tileArrived, &context, [&](const TileAddress& a) { arrived.append(a); });
    server.setDelayMs(200);
    const TileAddress asked = at(2, 2, 2);
    EXPECT_TRUE(shared.tile(asked).isNull());
    // The request must be with the server before the folder moves; the 200 ms delay then keeps its
    // answer pending until after the move.
    ASSERT_TRUE(TileServer::waitUntil([&] { return server.totalRequests() == 1; }));
    // Taken before the move, since cacheFilePath follows the application's folder and would name
    // the new place afterwards.
    const QString oldFile = shared.cacheFilePath(asked);

    const QString root = Platform::AppPaths::rootForTesting();
    Platform::AppPaths::setRootForTesting(Testing::testRoot() + QStringLiteral("/elsewhere"));
    // From here to the last line only EXPECT is used: an ASSERT would leave the test at once, with
    // the application's root still moved for the tests that follow. The null result shows that
    // memory was emptied along with the change of folder.
    EXPECT_TRUE(shared.cachedTile(address).isNull());
    EXPECT_TRUE(TileServer::waitUntil([&] { return QFileInfo::exists(oldFile); }));
    settle(100);
    EXPECT_TRUE(arrived.isEmpty());
    EXPECT_TRUE(shared.cachedTile(asked).isNull());
    Platform::AppPaths::setRootForTesting(root);
}
