/*
 * Runs real TileLoader objects against a TileServer living in the same process and checks which
 * requests are answered, with what, and how many fetches that took. ask() files answers under the
 * request's handle, waitForAnswers() waits until the wanted handles show up, and answerTo() reads
 * the result back. Handles are unique within one loader, so a test that goes through several
 * loaders clears the recorded answers between them. The server's counters then tell an answer that
 * was fetched from one that came from disk or from a remembered refusal. Checks that something did
 * not happen follow a short settle(), since an unwanted answer or fetch could still be on its way.
 */
#include "Platform/Base/AppPaths.h"
#include "Platform/Services/Tiles/TileLoader.h"
#include "PlatformMaps/TileServer.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

// requestTile(): the loader's answer-once requests, against the tests' tile
// server. No file-wide using-directive: the unity build shares it with the
// other map tests.
namespace TileRequestTestDetail {

using Platform::TileAddress;
using Platform::TileAnswer;
using Platform::TileLoader;
using Platform::TileRequestFailure;
using Platform::TileRequestHandle;
using Testing::TileServer;

// The condition is never true, so the wait lasts the full time while events keep being handled.
// Use it before checking that nothing more came; to wait for something expected, waitUntil() with
// a real condition ends sooner.
void settle(int ms)
{
    TileServer::waitUntil([] { return false; }, ms);
}

// Lets a failed check print a word instead of a number. The switch has no default, so compilers
// that warn about unhandled enumerators can point at a newly added one.
const char* name(TileRequestFailure failure)
{
    switch (failure) {
    case TileRequestFailure::None: return "None";
    case TileRequestFailure::Refused: return "Refused";
    case TileRequestFailure::NotAPicture: return "NotAPicture";
    case TileRequestFailure::NoConnection: return "NoConnection";
    case TileRequestFailure::Cancelled: return "Cancelled";
    }
    return "?";
}

// The loaders are locals of the tests and so die before these members. That order matters: a
// loader answers its waiting requests while being destroyed, and those callbacks still write into
// the fixture.
class TileRequestTest : public ::testing::Test {
protected:
    TileLoader::Configuration configuration()
    {
        TileLoader::Configuration configuration;
        configuration.cacheDirectory = Testing::testRoot() + QStringLiteral("/tiles");
        // High enough that the rate limit does not stretch the tests' timing. The connection limit
        // is left at the loader's default, which RequestsKeepTheLoadersPoliteness relies on.
        configuration.maxRequestsPerSecond = 1000;
        configuration.offlineRetrySeconds = 60; // no probe while a test runs
        configuration.offlineRetryMaxSeconds = 60;
        return configuration;
    }

    std::unique_ptr<TileLoader> makeLoader(const TileLoader::Configuration& configuration)
    {
        auto loader = std::make_unique<TileLoader>(configuration);
        // Records the signal meant for the map, apart from the answers to requests, so that a test
        // can tell the two routes from each other.
        QObject::connect(loader.get(), &TileLoader::tileArrived, loader.get(),
                         [this](const TileAddress& address) { arrivals.append(address); });
        return loader;
    }

    // Asks for the tile; every answer is recorded under its handle.
    TileRequestHandle ask(TileLoader& loader, const TileAddress& address, const QObject* context = nullptr)
    {
        // The callback needs the handle, but requestTile() returns it only after taking the
        // callback. Both therefore share a heap value, which also outlives ask(); it starts at 0,
        // which is not a valid handle.
        auto handle = std::make_shared<TileRequestHandle>(0);
        *handle = loader.requestTile(address, context, [this, handle](const TileAnswer& answer) {
            EXPECT_NE(*handle, 0u) << "answered from within requestTile()";
            // Answers come on the main thread, which is why the containers here need no lock.
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            // Appended rather than assigned, so that a second answer to the same handle stays
            // visible to answerTo().
            answers[*handle].append(answer);
        });
        EXPECT_NE(*handle, 0u);
        return *handle;
    }

    // True once every handle has at least one answer, false when the time runs out. It does not
    // notice a second answer; the tests look for that after settle().
    bool waitForAnswers(std::initializer_list<TileRequestHandle> handles, int ms = 5000)
    {
        return TileServer::waitUntil([&] {
            for (TileRequestHandle handle : handles)
                if (!answers.contains(handle)) return false;
            return true;
        }, ms);
    }

    // The one answer the request got (a failure "Cancelled" with status -1 when none).
    TileAnswer answerTo(TileRequestHandle handle) const
    {
        // value() gives an empty list for an unknown handle and adds no entry, so looking does not
        // disturb the contains() checks.
        const QList<TileAnswer> got = answers.value(handle);
        EXPECT_LE(got.size(), 1) << "answered more than once";
        // Only the status -1 tells this from a real cancellation. A test expecting Cancelled must
        // also make sure an answer was recorded, by waiting for it or by counting.
        if (got.isEmpty()) return {QByteArray(), TileRequestFailure::Cancelled, -1, QStringLiteral("no answer")};
        return got.first();
    }

    // The address carries the server's own template, so tiles of two servers differ even with
    // equal z, x and y.
    TileAddress at(int z, int x, int y) const { return {server.urlTemplate(), z, x, y}; }
    // The path under which the server counts the tile: at(3, 5, 2) gives "/3/5/2.png".
    static QString path(const TileAddress& address)
    {
        return QStringLiteral("/%1/%2/%3.png").arg(address.z).arg(address.x).arg(address.y);
    }

    TileServer server;
    // Keyed by handle, so clear it before asking a second loader, whose handles would otherwise
    // run into the first one's.
    QHash<TileRequestHandle, QList<TileAnswer>> answers;
    QList<TileAddress> arrivals;
};

TEST_F(TileRequestTest, ATileArrivesAsServedAndIsCachedOnDiskNotInMemory)
{
    auto loader = makeLoader(configuration());
    const TileAddress address = at(3, 5, 2);
    const TileRequestHandle handle = ask(*loader, address);
    ASSERT_TRUE(waitForAnswers({handle}));
    const TileAnswer answer = answerTo(handle);
    EXPECT_TRUE(answer.succeeded()) << name(answer.failure);
    // Compares encoded bytes: the picture must be handed on exactly as served, not decoded and
    // encoded again.
    EXPECT_EQ(answer.encoded, TileServer::tilePNG(3, 5, 2));
    settle(100);
    EXPECT_EQ(answers.value(handle).size(), 1);
    EXPECT_EQ(server.requestCount(path(address)), 1);
    EXPECT_EQ(loader->waitingTileRequestCount(), 0);

    // Cached on disk; the memory cache and the map's signal stay out of it.
    ASSERT_TRUE(QFileInfo::exists(loader->cacheFilePath(address)));
    EXPECT_TRUE(arrivals.isEmpty());
    // With the file gone, a picture from cachedTile() could only come from memory.
    QFile::remove(loader->cacheFilePath(address));
    EXPECT_TRUE(loader->cachedTile(address).isNull());
}

TEST_F(TileRequestTest, FailuresSayWhatWentWrongAndRefusalsAreNotAskedAgainSoon)
{
    // A server that was started and stopped yields a port on which nothing listens. The template
    // is read while it still runs.
    TileServer closed;
    const QString closedTemplate = closed.urlTemplate();
    closed.stop();
    struct Case {
        const char* what;
        std::function<void(TileServer&)> serve;
        QString urlTemplate; // empty: the server's
        // Zoom 4 has 2^4 = 16 rows, 0 to 15, so the 16 in the last case is the first row outside.
        int y;               // of tile (4, row, y)
        TileRequestFailure failure;
        // 0 where the answer carries no HTTP status: the oversized body, the closed port, the ftp
        // address and the tile outside the world.
        int status;
        // 1 means the first request was fetched and the second was not; 0 means neither reached
        // this test's server.
        int requests; // the server saw, for the first answer and for asking again
    } cases[] = {
        {"not found", [](TileServer& s) { s.setStatus(404); }, {}, 0, TileRequestFailure::Refused, 404, 1},
        {"server error", [](TileServer& s) { s.setStatus(500); }, {}, 0, TileRequestFailure::Refused, 500, 1},
        {"no picture", [](TileServer& s) { s.setBody("<html>busy</html>"); }, {}, 0, TileRequestFailure::NotAPicture, 200, 1},
        {"larger than a tile", [](TileServer& s) { s.setBody(QByteArray(5 * 1024 * 1024, 'x')); }, {}, 0,
         TileRequestFailure::NotAPicture, 0, 1},
        {"closed port", [](TileServer&) {}, closedTemplate, 0, TileRequestFailure::NoConnection, 0, 0},
        {"not http", [](TileServer&) {}, QStringLiteral("ftp://127.0.0.1/{z}/{x}/{y}.png"), 0, TileRequestFailure::Refused, 0, 0},
        {"outside the world", [](TileServer&) {}, {}, 16, TileRequestFailure::Refused, 0, 0},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The server serves all cases in turn, so the previous case's settings are undone before
        // serve() applies the next ones.
        server.setStatus(0);
        server.setBody({});
        c.serve(server);
        answers.clear(); // each loader counts its handles from 1
        auto loader = makeLoader(configuration());
        // The cases share one cache folder. row++ gives each its own x, 0 to 6, so nothing stored
        // for one can answer another.
        const TileAddress address{c.urlTemplate.isEmpty() ? server.urlTemplate() : c.urlTemplate, 4, row++, c.y};
        const int before = server.totalRequests();
        const TileRequestHandle first = ask(*loader, address);
        ASSERT_TRUE(waitForAnswers({first}));
        // Compared by name so that a mismatch prints readable words.
        EXPECT_STREQ(name(answerTo(first).failure), name(c.failure));
        EXPECT_EQ(answerTo(first).status, c.status);
        EXPECT_TRUE(answerTo(first).encoded.isEmpty());
        // A failed fetch must leave no file behind, or a later request would be answered with it
        // from disk.
        EXPECT_FALSE(QFileInfo::exists(loader->cacheFilePath(address)));

        // Asked again at once: the same answer, without asking the server.
        const TileRequestHandle again = ask(*loader, address);
        ASSERT_TRUE(waitForAnswers({again}));
        EXPECT_STREQ(name(answerTo(again).failure), name(c.failure));
        EXPECT_EQ(answerTo(again).status, c.status);
        settle(50);
        EXPECT_EQ(server.totalRequests() - before, c.requests);
    }
}

TEST_F(TileRequestTest, ACancelledRequestIsNeverAnsweredThoughItsFetchEnds)
{
    server.setDelayMs(300);
    auto loader = makeLoader(configuration());
    const TileAddress shared = at(5, 1, 1), alone = at(5, 2, 2);
    const TileRequestHandle kept = ask(*loader, shared);
    const TileRequestHandle dropped = ask(*loader, shared);
    const TileRequestHandle lone = ask(*loader, alone);
    // Three requests make two fetches, as two of them share a tile. Waiting for both to reach the
    // server puts the cancellations in mid-fetch; cancelling in the queue is the next test's
    // subject.
    ASSERT_TRUE(TileServer::waitUntil([&] { return server.totalRequests() == 2; }));
    loader->cancelTileRequest(dropped);
    loader->cancelTileRequest(lone);
    loader->cancelTileRequest(lone); // twice: nothing more happens

    ASSERT_TRUE(waitForAnswers({kept}));
    EXPECT_TRUE(answerTo(kept).succeeded());
    // The late answer reaches the cache, not the caller.
    ASSERT_TRUE(TileServer::waitUntil([&] { return QFileInfo::exists(loader->cacheFilePath(alone)); }));
    settle(200);
    EXPECT_FALSE(answers.contains(dropped));
    EXPECT_FALSE(answers.contains(lone));
    EXPECT_EQ(server.requestCount(path(shared)), 1); // one fetch for both
    EXPECT_EQ(loader->waitingTileRequestCount(), 0);
}

TEST_F(TileRequestTest, RequestsCancelledWhileQueuedAreNeverFetched)
{
    TileLoader::Configuration configuration = this->configuration();
    // One connection, held by the first tile for 400 ms, keeps all later requests in the queue
    // while they are cancelled.
    configuration.maxConnectionsPerHost = 1;
    auto loader = makeLoader(configuration);
    server.setDelayMs(400);
    const TileRequestHandle first = ask(*loader, at(6, 0, 0));
    ASSERT_TRUE(TileServer::waitUntil([&] { return server.totalRequests() == 1; })); // the only connection is busy

    // Two ways for a context to end its requests: pane stays alive and is named in
    // cancelTileRequests(), while view is destroyed, hence the unique_ptr.
    QObject pane;
    auto view = std::make_unique<QObject>();
    const TileRequestHandle byHandle = ask(*loader, at(6, 1, 0));
    const TileRequestHandle byContext = ask(*loader, at(6, 2, 0), &pane);
    const TileRequestHandle byContextEnd = ask(*loader, at(6, 3, 0), view.get());
    const TileRequestHandle replaced = ask(*loader, at(6, 4, 0), view.get());
    loader->cancelTileRequest(byHandle);
    loader->cancelTileRequests(&pane);
    loader->cancelTileRequest(replaced);
    // The cancelled request for this tile must neither swallow the new one nor cause a second
    // fetch.
    const TileRequestHandle asksAgain = ask(*loader, at(6, 4, 0)); // the same tile, asked for afresh
    // Ends byContextEnd. The new request for tile (6, 4, 0) has no context and must survive this.
    view.reset();

    ASSERT_TRUE(waitForAnswers({first, asksAgain}));
    settle(600);
    // The first tile and (6, 4, 0); the other three queued tiles must not reach the server.
    EXPECT_EQ(server.totalRequests(), 2);
    EXPECT_EQ(server.requestCount(path(at(6, 4, 0))), 1);
    EXPECT_EQ(answers.keys().size(), 2);
    for (TileRequestHandle handle : {byHandle, byContext, byContextEnd, replaced}) EXPECT_FALSE(answers.contains(handle));
    EXPECT_EQ(loader->waitingTileRequestCount(), 0);
}

TEST_F(TileRequestTest, ACachedTileIsAnsweredFromDiskAndRevalidatedWhenStale)
{
    struct Case {
        const char* what;
        bool stale;
        std::function<void(TileServer&)> serve;
        int requests; // for the second request
        // The server draws a different picture for each generation, so 0 means the stored one was
        // answered and 1 a newly fetched one.
        int generation; // of the answered picture
        bool damaged = false; // the cache file cut short before the second request
    } cases[] = {
        {"fresh", false, [](TileServer&) {}, 0, 0},
        {"stale, not modified", true, [](TileServer&) {}, 1, 0},
        {"stale, a new picture", true, [](TileServer& s) { s.setETag(QStringLiteral("\"v2\"")); s.setGeneration(1); }, 1, 1},
        {"stale, server gone", true, [](TileServer& s) { s.setDropConnections(true); }, 0, 0},
        {"damaged", false, [](TileServer& s) { s.setGeneration(1); }, 1, 1, true},
    };
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.setDropConnections(false);
        server.setGeneration(0);
        server.setETag(QStringLiteral("\"v1\""));
        server.setCacheControl(c.stale ? QStringLiteral("max-age=0") : QStringLiteral("max-age=3600"));
        TileLoader::Configuration configuration = this->configuration();
        // With no minimum, max-age=0 makes a tile stale as soon as it is stored.
        configuration.minimumFreshSeconds = 0;
        const TileAddress address = at(7, row++, 3);
        answers.clear();
        Testing::clearCapturedLog();
        {
            // This loader only fills the disk cache and is gone before the real request, so the
            // second loader starts with nothing in memory.
            auto filler = makeLoader(configuration);
            const TileRequestHandle handle = ask(*filler, address);
            ASSERT_TRUE(waitForAnswers({handle}));
            ASSERT_TRUE(answerTo(handle).succeeded());
        }
        c.serve(server);
        const int before = server.totalRequests();
        const int connectionsBefore = server.connectionCount();
        answers.clear(); // each loader counts its handles from 1

        auto loader = makeLoader(configuration);
        if (c.damaged) {
            // The file is still fresh by its age, so the damage alone must cause the fetch.
            // Closing it at the end of this block puts the cut on disk before the request.
            QFile file(loader->cacheFilePath(address));
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.resize(file.size() - 40));
        }
        const TileRequestHandle handle = ask(*loader, address);
        ASSERT_TRUE(waitForAnswers({handle}));
        EXPECT_TRUE(answerTo(handle).succeeded()) << name(answerTo(handle).failure);
        EXPECT_EQ(answerTo(handle).encoded, TileServer::tilePNG(7, address.x, 3, c.generation));
        settle(50);
        EXPECT_EQ(server.totalRequests() - before, c.requests);
        // Leaves out the dropped connections case, where no request arrives whose headers could be
        // read.
        if (c.stale && c.requests > 0) {
            // The tag stored with the cached tile is sent, so it is "v1" even where the server has
            // moved on to "v2".
            EXPECT_EQ(server.requests().last().headers.value("if-none-match"), QByteArray("\"v1\""));
        }
        if (!c.stale && !c.damaged) { // not even a connection
            EXPECT_EQ(server.connectionCount(), connectionsBefore);
        }
        // Checks both directions: the message appears for the damaged file and for no other case.
        EXPECT_EQ(Testing::logContains(QStringLiteral("removed the damaged cache file")), c.damaged);
    }
}

TEST_F(TileRequestTest, RequestsKeepTheLoadersPoliteness)
{
    TileLoader::Configuration configuration = this->configuration();
    configuration.userAgent = QStringLiteral("TileTester/3");
    auto loader = makeLoader(configuration);
    // The delay makes fetches overlap; with instant replies the server might not see two at once.
    server.setDelayMs(150);
    QList<TileRequestHandle> handles;
    for (int x = 0; x < 8; ++x) handles.append(ask(*loader, at(8, x, 7)));
    ASSERT_TRUE(TileServer::waitUntil([&] { return answers.size() == 8; }, 10000));
    for (TileRequestHandle handle : handles) EXPECT_TRUE(answerTo(handle).succeeded());
    EXPECT_EQ(server.totalRequests(), 8);
    // Equality shows that the limit is kept and also used: eight tiles go in pairs, taking at
    // least 4 x 150 = 600 ms.
    EXPECT_EQ(server.maxInFlight(), 2); // the per-host limit
    for (const TileServer::Request& request : server.requests())
        EXPECT_EQ(request.headers.value("user-agent"), QByteArray("TileTester/3"));
}

TEST_F(TileRequestTest, RequestsAreStillAnsweredLongAfterTheQueuesDropTime)
{
    TileLoader::Configuration configuration = this->configuration();
    configuration.maxConnectionsPerHost = 1;
    // One fetch takes 250 ms, so whatever waits behind it outlives this 100 ms. Tiles the map
    // wanted may then be dropped, but requests may not: four of them need about 1000 ms on the one
    // connection.
    configuration.queueLifetimeSeconds = 0.1;
    auto loader = makeLoader(configuration);
    server.setDelayMs(250);
    // The map asks once for its tiles and moves on: they leave the queue.
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(loader->tile(at(8, x, 0)).isNull());
    QList<TileRequestHandle> handles;
    // Row 1, where the map asked for row 0, so the server's counts keep the two apart.
    for (int x = 0; x < 4; ++x) handles.append(ask(*loader, at(8, x, 1)));

    ASSERT_TRUE(TileServer::waitUntil([&] { return answers.size() == 4; }, 10000)); // a second or more after they were asked
    for (int x = 0; x < 4; ++x) {
        EXPECT_TRUE(answerTo(handles[x]).succeeded()) << x;
        EXPECT_EQ(server.requestCount(path(at(8, x, 1))), 1) << x;
    }
    settle(300);
    int mapFetches = 0;
    for (int x = 0; x < 4; ++x) mapFetches += server.requestCount(path(at(8, x, 0)));
    // At least one of the map's tiles was dropped. The exact number depends on timing and is left
    // open.
    EXPECT_LT(mapFetches, 4);
}

TEST_F(TileRequestTest, WhileOfflineRequestsAreAnsweredWithoutTheNetwork)
{
    TileLoader::Configuration configuration = this->configuration();
    configuration.minimumFreshSeconds = 0;
    // Makes the cached tile stale at once, so that online it would be checked with the server
    // again.
    server.setCacheControl(QStringLiteral("max-age=0"));
    auto loader = makeLoader(configuration);
    const TileAddress cached = at(9, 1, 1);
    const TileRequestHandle filling = ask(*loader, cached);
    ASSERT_TRUE(waitForAnswers({filling}));

    // The machine goes offline: connections are accepted (and counted) but dropped.
    const quint16 port = server.port();
    server.stop();
    server.setDropConnections(true);
    ASSERT_TRUE(server.start(port));
    const TileRequestHandle failing = ask(*loader, at(9, 2, 2));
    ASSERT_TRUE(waitForAnswers({failing}));
    EXPECT_EQ(answerTo(failing).failure, TileRequestFailure::NoConnection);
    ASSERT_TRUE(TileServer::waitUntil([&] { return loader->isOffline(); }));
    // Taken once the loader knows it is offline, so the failed attempt that told it so is already
    // counted.
    const int connections = server.connectionCount();

    // A tile not on disk: no connection, and nobody waits for the next
    // probe (a minute away); a stale one on disk is answered as it is.
    const TileRequestHandle missing = ask(*loader, at(9, 3, 3));
    const TileRequestHandle stale = ask(*loader, cached);
    ASSERT_TRUE(waitForAnswers({missing, stale}));
    EXPECT_EQ(answerTo(missing).failure, TileRequestFailure::NoConnection);
    EXPECT_EQ(answerTo(stale).encoded, TileServer::tilePNG(9, 1, 1));
    settle(50);
    EXPECT_EQ(server.connectionCount(), connections);
}

TEST_F(TileRequestTest, RequestsAndTheMapShareOneFetch)
{
    server.setDelayMs(200);
    auto loader = makeLoader(configuration());
    const TileAddress address = at(10, 5, 5);
    const TileRequestHandle handle = ask(*loader, address);
    ASSERT_TRUE(TileServer::waitUntil([&] { return server.totalRequests() == 1; }));
    EXPECT_TRUE(loader->tile(address).isNull()); // on its way: the map waits for it too
    ASSERT_TRUE(waitForAnswers({handle}));
    // The signal for the map is separate from the answer, so it gets its own wait.
    ASSERT_TRUE(TileServer::waitUntil([&] { return arrivals.contains(address); }));
    // Unlike a request alone, the map's interest puts the picture where tile() returns it at once.
    EXPECT_FALSE(loader->tile(address).isNull());
    settle(100);
    EXPECT_EQ(server.totalRequests(), 1);
}

// A loader on the application's cache folder starts afresh when tests move
// it: what waited for the old folder ends.
TEST_F(TileRequestTest, RequestsForACacheFolderLeftBehindAreAnsweredCancelled)
{
    server.setDelayMs(300);
    // An empty configuration names no cache folder, so this loader follows the application's root,
    // unlike those made with configuration().
    auto loader = makeLoader({});
    const TileAddress address = at(12, 1, 1);
    const TileRequestHandle old = ask(*loader, address);
    ASSERT_TRUE(TileServer::waitUntil([&] { return server.totalRequests() == 1; }));

    const QString root = Platform::AppPaths::rootForTesting();
    Platform::AppPaths::setRootForTesting(Testing::testRoot() + QStringLiteral("/moved"));
    const TileRequestHandle fresh = ask(*loader, address); // notices the move
    // Both requests went through one loader, and their handles stay distinct across its fresh
    // start.
    ASSERT_TRUE(waitForAnswers({old, fresh}));
    EXPECT_EQ(answerTo(old).failure, TileRequestFailure::Cancelled);
    EXPECT_TRUE(answerTo(fresh).succeeded());
    EXPECT_TRUE(loader->cacheFilePath(address).startsWith(Testing::testRoot() + QStringLiteral("/moved/")));
    EXPECT_TRUE(QFileInfo::exists(loader->cacheFilePath(address)));
    Platform::AppPaths::setRootForTesting(root);
}

TEST_F(TileRequestTest, DestroyingTheLoaderAnswersWhatWaitsCancelled)
{
    // Far longer than the test runs, so the answer can only come from the loader's destruction.
    server.setDelayMs(60 * 1000);
    auto loader = makeLoader(configuration());
    const TileRequestHandle handle = ask(*loader, at(11, 1, 1));
    ASSERT_TRUE(TileServer::waitUntil([&] { return server.totalRequests() == 1; }));
    loader.reset();
    // No wait is needed: the answer is delivered before reset() returns.
    EXPECT_EQ(answerTo(handle).failure, TileRequestFailure::Cancelled);
    // Proves that the Cancelled above was really delivered and is not what answerTo() returns for
    // a missing answer.
    EXPECT_EQ(answers.value(handle).size(), 1);
}

} // namespace TileRequestTestDetail
