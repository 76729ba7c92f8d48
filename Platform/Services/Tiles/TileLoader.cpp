/*
 * Serves map tiles as pictures or encoded bytes from memory, disk files or HTTP. tile() returns
 * what is cached and queues a fetch for what is missing or stale; requestTile() queues a job that
 * a worker first tries to answer from disk. Workers choose work in pick() under the mutex, do it
 * unlocked and post a Result, which handle() turns on the main thread into memory entries, signals
 * and completions. Tile lookups first run followDirectory(), which drops state when the cache
 * folder moves and raises a generation that voids late results. Workers also detect a lost
 * connection and then send single probes.
 */
#include "Platform/Services/Tiles/TileLoader.h"

#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/SafeFile.h"
#include "Platform/Base/UserDefaults.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHashFunctions>
#include <QLocale>
#include <QMetaObject>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <QUrl>

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Platform {

namespace TileLoaderDetail {

// Row comes before column in this path, unlike the {z}/{x}/{y} order of the standard set; url()
// replaces placeholders by name, so the order is free.
const char* const satelliteTemplate = "https://tiles.maps.eox.at/wmts/1.0.0/s2cloudless_3857/default/g/{z}/{y}/{x}.jpg";
const char* const satelliteAttribution =
    "Sentinel-2 cloudless by EOX IT Services GmbH (contains modified Copernicus Sentinel data 2016)";

// The built-in tile sets, free to use with their attribution. The test harness
// replaces every template with one of its own through the environment, so
// that no test can reach a real server whatever it does to the settings.
TileSet underTestGuard(TileSet set)
{
    const QString testTemplate = qEnvironmentVariable(testTemplateVariable);
    // The number of layers stays as it was: a set with two templates gets the test template twice.
    if (!testTemplate.isEmpty()) set.urlTemplates = QStringList(set.urlTemplates.size(), testTemplate);
    return set;
}

TileSet builtInTileSet(int mapType)
{
    TileSet set;
    switch (mapType) {
    case 1:
        set = {QStringLiteral("Satellite"), {QLatin1String(satelliteTemplate)}, QLatin1String(satelliteAttribution), 14};
        break;
    case 2:
        set = {QStringLiteral("Hybrid"),
               {QLatin1String(satelliteTemplate),
                QStringLiteral("https://tiles.maps.eox.at/wmts/1.0.0/overlay_bright_3857/default/g/{z}/{y}/{x}.png")},
               QLatin1String(satelliteAttribution) + QStringLiteral("; labels © OpenStreetMap contributors, rendering EOX"),
               14};
        break;
    default:
        set = {QStringLiteral("Standard"), {QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png")},
               QStringLiteral("© OpenStreetMap contributors"), 19};
        break;
    }
    return underTestGuard(std::move(set));
}

// The globe's two sets. Both are OpenStreetMap-based, free without a key
// under the OpenStreetMap tile usage policy (a real User-Agent, moderate
// use), data ODbL: the standard style, labelled in each country's own
// languages, and the German community's style, whose labels are in Latin
// script (transliterated where a country writes otherwise).
TileSet builtInGlobeTileSet(int tileSetIndex)
{
    TileSet set;
    if (tileSetIndex == 1)
        set = {QStringLiteral("GlobeInternational"), {QStringLiteral("https://tile.openstreetmap.de/{z}/{x}/{y}.png")},
               QStringLiteral("© OpenStreetMap contributors"), 18};
    else
        set = {QStringLiteral("GlobeNational"), {QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png")},
               QStringLiteral("© OpenStreetMap contributors"), 19};
    return underTestGuard(std::move(set));
}

// Bounds both a download (Transfer::write) and a cache file read back (readCacheFile), so that a
// tile small enough to be fetched is also small enough to be read again.
constexpr qint64 maxTileBytes = 4 * 1024 * 1024;
// encodeCacheFile() cuts etag and last-modified to 512 bytes each, so the header it writes is
// about 1.1 KB at most, well within this.
constexpr qsizetype maxHeaderBytes = 4096;
constexpr int trimEveryWrites = 256;
constexpr char fileMagic[] = "OrvantaTile 1\n";

// Milliseconds on a clock that never goes back, for waits and retry times within one run. Expiry
// dates use UTC wall time instead, since they are stored in files and must mean the same in the
// next run.
qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Checks zoom and row only: a zoom level has 2^z rows, so at zoom 3 rows 0 to 7 are valid. The
// column is not checked because normalized() wraps it. With z at most 30, 2^z still fits an int.
bool isValid(const TileAddress& address)
{
    return address.z >= 0 && address.z <= 30 && address.y >= 0 && address.y < (qint64(1) << address.z);
}

// Brings a column into 0 to 2^z - 1, as the map repeats east and west. At zoom 2 there are 4
// columns: -1 gives ((-1 % 4) + 4) % 4 = 3, and 5 gives 1. The added n is needed because % keeps
// the sign of a negative x. A zoom out of range returns x unchanged, before the shift could
// overflow.
int wrappedX(int x, int z)
{
    if (z < 0 || z > 30) return x;
    const qint64 n = qint64(1) << z;
    return int(((qint64(x) % n) + n) % n);
}

TileAddress normalized(TileAddress address)
{
    address.x = wrappedX(address.x, address.z);
    return address;
}

// The first 16 hex digits of the template's SHA-1, so that each template has a folder of its own
// and tiles of different servers do not mix when the settings change.
QString folderNameForTemplate(const QString& urlTemplate)
{
    return QString::fromLatin1(QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

// What is kept beside a tile's picture: until when it counts as fresh, and the two validators sent
// back to the server to ask whether it has changed. Without a valid date it counts as expired.
struct CacheMeta {
    QDateTime expires;
    QByteArray etag;
    QByteArray lastModified;
    bool isExpired() const { return !expires.isValid() || expires <= QDateTime::currentDateTimeUtc(); }
};

// A line break inside a value would end its header line early, and two would end the whole header,
// so breaks become spaces; the cut at 512 bytes keeps the header within maxHeaderBytes.
QByteArray oneLine(QByteArray value)
{
    value.replace('\r', ' ').replace('\n', ' ');
    return value.trimmed().left(512);
}

// A cache file: a few header lines, an empty line, then the tile as served.
QByteArray encodeCacheFile(const CacheMeta& meta, const QByteArray& body)
{
    QByteArray data = fileMagic;
    data += "expires " + QByteArray::number(meta.expires.toMSecsSinceEpoch()) + '\n';
    if (!meta.etag.isEmpty()) data += "etag " + oneLine(meta.etag) + '\n';
    if (!meta.lastModified.isEmpty()) data += "last-modified " + oneLine(meta.lastModified) + '\n';
    data += '\n';
    data += body;
    return data;
}

// Missing and Damaged are kept apart because callers delete a damaged file, while a missing one
// leaves nothing to clean up.
enum class ReadOutcome { Missing, Damaged, Read };

ReadOutcome readCacheFile(const QString& path, CacheMeta* meta, QByteArray* body, bool markUsed)
{
    // Only a plain file of the cache within its bound: a pipe or a device put
    // in a tile's place is damage, never waited on or read without end.
    QFile file;
    // exists() follows links and is false for one that points nowhere; the second test keeps such
    // a link from passing as a missing file.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return ReadOutcome::Missing;
    if (!SafeFile::open(file, path, {maxTileBytes + maxHeaderBytes, QString(), false})) return ReadOutcome::Damaged;
    // One byte more than allowed is asked for, so that a file which grew after it was opened shows
    // itself by the size read.
    const QByteArray data = file.read(maxTileBytes + maxHeaderBytes + 1);
    if (data.size() > maxTileBytes + maxHeaderBytes) return ReadOutcome::Damaged;
    // The modification time serves as the time of last use, by which trimDirectory() chooses what
    // to delete.
    if (markUsed) file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    if (!data.startsWith(fileMagic)) return ReadOutcome::Damaged;
    const qsizetype start = qsizetype(sizeof(fileMagic) - 1);
    // The search starts at the magic line's own newline, so that an empty header is found as well;
    // such a file then fails below for want of an expires line.
    const qsizetype end = data.indexOf("\n\n", start - 1);
    if (end < 0 || end > maxHeaderBytes) return ReadOutcome::Damaged;
    CacheMeta read;
    for (const QByteArray& line : data.mid(start, end - start + 1).split('\n')) {
        if (line.isEmpty()) continue;
        const qsizetype space = line.indexOf(' ');
        const QByteArray name = space < 0 ? line : line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        // Names other than these three are passed over. Only expires must be present and a number;
        // the validators may be missing.
        if (name == "expires") {
            bool ok = false;
            const qint64 ms = value.toLongLong(&ok);
            if (!ok) return ReadOutcome::Damaged;
            read.expires = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
        } else if (name == "etag") {
            read.etag = value;
        } else if (name == "last-modified") {
            read.lastModified = value;
        }
    }
    if (!read.expires.isValid()) return ReadOutcome::Damaged;
    *meta = read;
    *body = data.mid(end + 2);
    return body->isEmpty() ? ReadOutcome::Damaged : ReadOutcome::Read;
}

bool writeCacheFile(const QString& path, const CacheMeta& meta, const QByteArray& body, QString* problem)
{
    const QFileInfo info(path);
    if (!QDir().mkpath(info.path())) {
        *problem = QStringLiteral("could not create %1").arg(info.path());
        return false;
    }
    // QSaveFile writes a temporary file and renames it in commit(), so another thread reading this
    // path finds the old tile or the new one, not half of one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(encodeCacheFile(meta, body)) < 0 || !file.commit()) {
        *problem = file.errorString();
        return false;
    }
    return true;
}

// Pictures are kept in the formats that draw fastest.
QImage decodeTile(const QByteArray& body)
{
    QImage image = QImage::fromData(body);
    // A null image goes back as it is: callers take it to mean a damaged file or an answer that is
    // not a picture.
    if (image.isNull()) return image;
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format) image.convertTo(format);
    return image;
}

// Tries the three date forms HTTP allows, in order, and reads the time as UTC. Text that fits none
// gives an invalid date, which expiryFor() treats as already expired.
QDateTime parseHTTPDate(const QByteArray& value)
{
    const QString text = QString::fromLatin1(value).trimmed();
    const QLocale c = QLocale::c();
    for (const QString& format : {QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"), QStringLiteral("dddd, dd-MMM-yy HH:mm:ss 'GMT'"),
                                  QStringLiteral("ddd MMM d HH:mm:ss yyyy")}) {
        const QDateTime parsed = c.toDateTime(text, format);
        if (parsed.isValid()) {
            QDate date = parsed.date();
            if (date.year() < 100) date = date.addYears(date.year() < 70 ? 2000 : 1900);
            return QDateTime(date, parsed.time(), Qt::UTC);
        }
    }
    return {};
}

struct ResponseHeaders {
    QByteArray cacheControl;
    QByteArray expires;
    QByteArray etag;
    QByteArray lastModified;
};

// Works out until when an answer is fresh. max-age wins over no-cache and no-store in either
// order, and the Expires header counts only when Cache-Control settled nothing. The result is
// never shorter than minimumFreshSeconds: with a minimum of 600, max-age=60 gives 600 seconds and
// max-age=3600 gives 3600. An answer with no usable header gets the minimum, as -1 loses to it.
QDateTime expiryFor(const ResponseHeaders& headers, qint64 minimumFreshSeconds)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    qint64 lifetime = -1;
    for (const QByteArray& part : headers.cacheControl.split(',')) {
        const QByteArray directive = part.trimmed().toLower();
        if (directive.startsWith("max-age=")) {
            bool ok = false;
            const qint64 seconds = directive.mid(8).toLongLong(&ok);
            if (ok) lifetime = std::max<qint64>(seconds, 0);
        } else if ((directive == "no-cache" || directive == "no-store") && lifetime < 0) {
            lifetime = 0;
        }
    }
    if (lifetime < 0 && !headers.expires.isEmpty()) {
        const QDateTime expires = parseHTTPDate(headers.expires);
        lifetime = expires.isValid() ? std::max<qint64>(now.secsTo(expires), 0) : 0;
    }
    return now.addSecs(std::max(lifetime, minimumFreshSeconds));
}

// Tells errors that suggest the network is gone, which can lead to offline mode, from those that
// concern one request, which only make its tile refused for a while.
bool isConnectionFailure(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return true;
    default:
        return false;
    }
}

// The workers share one connection and address cache, so that the connections
// to a host stay as few as the requests in flight.
struct CurlShare {
    CURLSH* handle = nullptr;
    // One mutex for each kind of shared data, indexed by the curl_lock_data value libcurl passes
    // to the callbacks.
    std::mutex locks[CURL_LOCK_DATA_LAST];

    CurlShare()
    {
        handle = curl_share_init();
        if (!handle) return;
        // The callbacks are static; this pointer comes back to them as share.
        curl_share_setopt(handle, CURLSHOPT_USERDATA, this);
        curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &CurlShare::lock);
        curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock);
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    }
    ~CurlShare()
    {
        // No easy handle uses the share by now: work() cleans up its own before its thread ends,
        // and stopWorkers() joins the threads before the loader's private state is destroyed.
        if (handle) curl_share_cleanup(handle);
    }
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* share)
    {
        static_cast<CurlShare*>(share)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* share) { static_cast<CurlShare*>(share)->locks[data].unlock(); }
};

// Everything a worker needs to serve one tile, copied so that it never reads main-thread state
// such as the folder or the template tables. The same type serves map requests, requestTile() jobs
// and probes; kept and probe tell them apart.
struct Job {
    TileAddress address;
    QString url;
    QByteArray host;
    QString filePath;
    // The cache folder at the time of asking, so that a write is counted, and a trim run, for the
    // cache it went into even if the folder has moved since.
    QString cacheRoot;
    CacheMeta validators; // set when revalidating a cached tile
    bool revalidate = false;
    bool probe = false;
    qint64 askedMs = 0;
    quint64 askedSerial = 0; // orders requests asked within one millisecond
    // The cache generation the job was made in; handle() drops the result when followDirectory()
    // has raised it since.
    quint64 generation = 0;
    // A requestTile() job: first its disk phase (any worker, no connection
    // needed), then, when the disk had no fresh copy, a fetch.
    bool kept = false;
    bool diskChecked = false; // the disk phase is done: it waits to be fetched
    bool busy = false;        // a worker has it
    bool diskOnly = false;    // answered from disk, else with diskOnlyAnswer; never fetched
    TileAnswer diskOnlyAnswer;
    QByteArray diskBody; // the stale copy being revalidated, answered if the server cannot be asked
    quint64 ticket = 0;  // tells a job asked for afresh from one cancelled while a worker had it
};

// Answered: a requestTile() job answered by its disk phase.
enum class Outcome { Fetched, NotModified, Refused, ConnectionFailed, Cancelled, Answered };

// What a worker hands to the main thread. image and meta feed the map's memory, answer feeds the
// requestTile() callers, and status stays 0 when no HTTP answer came, which noteConnectivity()
// relies on.
struct Result {
    Job job;
    Outcome outcome = Outcome::Cancelled;
    QImage image;
    CacheMeta meta;
    int status = 0;
    QString problem;
    TileAnswer answer; // what requestTile() callers waiting for the tile get
};

TileAnswer failure(TileRequestFailure kind, int status, const QString& problem)
{
    TileAnswer answer;
    answer.failure = kind;
    answer.status = status;
    answer.problem = problem;
    return answer;
}

TileAnswer tileBytes(const QByteArray& encoded)
{
    TileAnswer answer;
    answer.encoded = encoded;
    return answer;
}

TileAnswer noConnection()
{
    return failure(TileRequestFailure::NoConnection, 0, QStringLiteral("no connection to the tile server"));
}

// Collects one HTTP answer through libcurl's callbacks. It lives on the stack of fetch(), which is
// enough because curl_easy_perform() returns only after its last callback.
struct Transfer {
    QByteArray body;
    bool tooLarge = false;
    ResponseHeaders headers;
    const std::atomic<bool>* stopping = nullptr;

    static size_t write(char* data, size_t size, size_t count, void* user)
    {
        auto* transfer = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        if (transfer->body.size() + qint64(bytes) > maxTileBytes) {
            // Taking fewer bytes than offered makes libcurl end the transfer with an error; the
            // flag lets fetch() name the real reason.
            transfer->tooLarge = true;
            return 0;
        }
        transfer->body.append(data, qsizetype(bytes));
        return bytes;
    }
    static size_t header(char* data, size_t size, size_t count, void* user)
    {
        auto* transfer = static_cast<Transfer*>(user);
        const size_t bytes = size * count;
        const QByteArray line = QByteArray(data, qsizetype(bytes)).trimmed();
        if (line.startsWith("HTTP/")) {
            transfer->headers = {}; // a redirect's headers are not the tile's
            return bytes;
        }
        const qsizetype colon = line.indexOf(':');
        // The blank line that ends the headers, and lines without a name before the colon, carry
        // nothing to keep.
        if (colon <= 0) return bytes;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // A repeated Cache-Control header is joined with commas, so that expiryFor() sees the
        // directives of all of them: "public" and "max-age=60" become "public,max-age=60".
        if (name == "cache-control") transfer->headers.cacheControl += (transfer->headers.cacheControl.isEmpty() ? "" : ",") + value;
        else if (name == "expires") transfer->headers.expires = value;
        else if (name == "etag") transfer->headers.etag = value;
        else if (name == "last-modified") transfer->headers.lastModified = value;
        return bytes;
    }
    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        // A non-zero answer makes libcurl abort, so that closing the loader need not wait for a
        // slow server until the timeout.
        return static_cast<Transfer*>(user)->stopping->load() ? 1 : 0;
    }
};

// Deletes the least recently used tiles until the rest fit the limit, and clears away old
// leftovers. With files of 50, 40 and 30 bytes, oldest first, and a limit of 80, the 50 goes and
// 70 remain. It walks the whole folder, so workers run it with the mutex released.
void trimDirectory(const QString& root, qint64 limitBytes)
{
    if (root.isEmpty() || !QFileInfo(root).isDir()) return;
    struct Entry {
        QString path;
        qint64 size;
        QDateTime used;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    // A file that is not a tile may be the temporary file of a write still going on; only one
    // untouched for an hour is taken for abandoned.
    const QDateTime leftoverAge = QDateTime::currentDateTimeUtc().addSecs(-3600);
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (info.suffix() == QLatin1String("tile")) {
            entries.push_back({info.filePath(), info.size(), info.lastModified()});
            total += info.size();
        } else if (info.lastModified() < leftoverAge) {
            QFile::remove(info.filePath()); // a write cut short
        }
    }
    if (total <= limitBytes) return;
    // Oldest use first: readCacheFile() renews the modification time of tiles it reads for use.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const Entry& entry : entries) {
        if (total <= limitBytes) break;
        // A file that could not be removed still takes its space, so the total goes down only on
        // success.
        if (QFile::remove(entry.path)) total -= entry.size;
    }
}

// libcurl's global set-up is for the process, not for one loader, so this flag lives outside the
// class.
std::once_flag curlInitialised;

// Owned here and created by TileLoader::shared(); null before that and again after
// dropSharedLoader().
TileLoader* sharedLoader = nullptr;

void dropSharedLoader()
{
    delete sharedLoader;
    sharedLoader = nullptr;
}

} // namespace TileLoaderDetail

namespace {

// The settings "MapTiles<identifier>URLTemplates", "…Attribution" and
// "…MaxZoom" over a built-in set; unusable values read as the built-in ones.
TileSet withSettings(TileSet set)
{
    const UserDefaults* defaults = UserDefaults::standardUserDefaults();
    const QString prefix = QStringLiteral("MapTiles") + set.identifier;
    const QStringList templates = defaults->stringArrayForKey(prefix + QStringLiteral("URLTemplates"));
    if (!templates.isEmpty()) set.urlTemplates = templates;
    const QVariant attribution = defaults->objectForKey(prefix + QStringLiteral("Attribution"));
    // The type is checked first, so that a number or a list stored under this key leaves the
    // built-in attribution in place.
    if (attribution.typeId() == QMetaType::QString) set.attribution = attribution.toString();
    const QVariant maxZoom = defaults->objectForKey(prefix + QStringLiteral("MaxZoom"));
    if (maxZoom.isValid()) {
        bool ok = false;
        const qint64 level = maxZoom.toLongLong(&ok);
        // The same range isValid() accepts; a value outside it, or one that is no number, leaves
        // the built-in level.
        if (ok && level >= 0 && level <= 30) set.maxZoom = int(level);
    }
    return set;
}

} // namespace

TileSet tileSetForMapType(int mapType)
{
    return withSettings(TileLoaderDetail::builtInTileSet(mapType));
}

TileSet globeTileSet(int tileSetIndex)
{
    return withSettings(TileLoaderDetail::builtInGlobeTileSet(tileSetIndex));
}

QString TileAddress::url() const
{
    // Wrapped here too, so that an address that was not normalized still names an existing column.
    const int column = TileLoaderDetail::wrappedX(x, z);
    QString url = urlTemplate;
    url.replace(QStringLiteral("{z}"), QString::number(z));
    url.replace(QStringLiteral("{x}"), QString::number(column));
    url.replace(QStringLiteral("{y}"), QString::number(y));
    // Spreads tiles over the hosts a, b and c by position, so that a tile has the same address
    // each time. Column 5, row 3 gives 8 % 3 = 2, which is c. The second + 3 and % 3 keep a
    // negative row within 0 to 2.
    const qint64 spread = ((qint64(column) + y) % 3 + 3) % 3;
    url.replace(QStringLiteral("{s}"), QString(QChar(u'a' + int(spread))));
    return url;
}

// Hashes x as it stands: at zoom 2, columns -1 and 3 are the same tile but different keys.
// Addresses are therefore normalized before they are used to look anything up.
size_t qHash(const TileAddress& address, size_t seed)
{
    return qHashMulti(seed, address.urlTemplate, address.z, address.x, address.y);
}

// ---------------------------------------------------------------- private state

struct TileLoader::Private {
    using Job = TileLoaderDetail::Job;
    using Result = TileLoaderDetail::Result;
    using CacheMeta = TileLoaderDetail::CacheMeta;

    TileLoader* q = nullptr;
    // Set in the constructor, before there are workers, and not changed afterwards; that is why
    // workers read it, like userAgent, without the mutex.
    Configuration configuration;
    QByteArray userAgent;

    // Main thread only.
    struct MemoryEntry {
        QImage image;
        CacheMeta meta;
        // The tile's place in uses. List iterators stay valid while other elements move or go, so
        // a use is recorded without searching the list.
        std::list<TileAddress>::iterator use;
    };
    QHash<TileAddress, MemoryEntry> memory;
    std::list<TileAddress> uses; // most recent first
    // Tiles known to have no cache file, so that a map painting while they
    // are fetched does not look for their files on every frame.
    QSet<TileAddress> notOnDisk;
    struct Refusal {
        // On the steadyMs() clock. Until then the map does not ask for the tile again, and
        // requestTile() looks only on disk.
        qint64 untilMs = 0;
        TileAnswer answer; // for requestTile() meanwhile
    };
    QHash<TileAddress, Refusal> refusedUntil;
    // Tiles tile() asked for while a requestTile() fetch had them: its answer
    // is the map's too.
    QSet<TileAddress> mapWaiting;
    // requestTile() callers, main thread only.
    struct Waiting {
        TileAddress address;
        const QObject* context = nullptr;
        TileCompletion completion;
    };
    QHash<TileRequestHandle, Waiting> waiting;
    // In the order asked; a tile is in here while an answer for it is coming.
    QHash<TileAddress, QList<TileRequestHandle>> waitingByAddress;
    // The requests made for one context object, with the connection that cancels them when it is
    // destroyed. unwatch() removes the entry with its last handle.
    struct ContextWatch {
        QMetaObject::Connection destroyed;
        QSet<TileRequestHandle> handles;
    };
    QHash<const QObject*, ContextWatch> contexts;
    // Handles count up from 1, so their order is the order of asking, and 0 is free to mean that
    // no request was made.
    TileRequestHandle lastHandle = 0;
    bool dying = false;
    bool kickPosted = false;
    struct TemplateInfo {
        QString refusal; // why its tiles are never fetched; empty: they are
        QByteArray host;
    };
    QHash<QString, TemplateInfo> templates;
    QSet<QString> loggedTemplates;
    QString directory;
    bool directoryKnown = false;
    bool offline = false; // as last seen from the workers

    // Shared with the workers, under mutex.
    std::mutex mutex;
    std::condition_variable wake;
    // Map requests waiting to be fetched. Unlike kept they go when not asked for again within
    // queueLifetimeSeconds.
    QHash<TileAddress, Job> queue;
    // requestTile() jobs, one per tile, until answered or nobody waits (never
    // dropped for age); a worker's job stays in here, marked busy.
    QHash<TileAddress, Job> kept;
    // Those waiting for a worker, by when they were asked (askedSerial), so
    // that picking the latest and cancelling stay cheap with hundreds waiting.
    std::map<quint64, TileAddress> keptForDisk;
    std::map<quint64, TileAddress> keptForFetch;
    quint64 keptTicket = 0;
    // Tiles from the moment pick() hands them out for fetching until handle() has their result on
    // the main thread, so two workers never fetch the same tile at once.
    QSet<TileAddress> inFlight;
    // Requests running for each host and port, held at or below maxConnectionsPerHost by pick().
    QHash<QByteArray, int> hostLoad;
    qint64 nextStartMs = 0;
    quint64 askSerial = 0;
    int running = 0; // requests between pick and their end
    int connectionFailureStreak = 0;
    bool workersOffline = false;
    qint64 probeAtMs = 0;
    double retryDelaySeconds = 0;
    std::optional<Job> probe;
    bool trimWanted = false;
    bool trimming = false;
    QString trimRoot;
    // Raised when the cache folder moves. A running fetch cannot be taken back, so its result is
    // recognised by the old number and dropped.
    quint64 generation = 1;

    // Atomic because the progress callback reads it in the middle of a transfer, when the mutex is
    // not held.
    std::atomic<bool> stopping{false};
    std::atomic<int> writesSinceTrim{0};
    std::vector<std::thread> workers;
    std::unique_ptr<TileLoaderDetail::CurlShare> share;

    // --- main thread

    void followDirectory()
    {
        const QString current = q->cacheDirectory();
        if (directoryKnown && current == directory) return;
        // The first call only notes the folder: nothing has been cached yet that could belong to
        // another one.
        const bool moved = directoryKnown;
        directory = current;
        directoryKnown = true;
        if (!moved) return;
        // Another cache (tests move the application's folders): start afresh.
        memory.clear();
        // Must go together with memory, whose entries hold iterators into this list.
        uses.clear();
        notOnDisk.clear();
        refusedUntil.clear();
        loggedTemplates.clear();
        mapWaiting.clear();
        // Waiting requests were for the old cache: they end, answered later
        // (never from within the call that noticed the move).
        for (auto it = waitingByAddress.cbegin(); it != waitingByAddress.cend(); ++it)
            for (TileRequestHandle handle : it.value())
                answerLater(handle, TileLoaderDetail::failure(TileRequestFailure::Cancelled, 0,
                                                              QStringLiteral("the tile cache moved")));
        // The callers stay in waiting, so a request can still be cancelled before its queued
        // answer runs. The emptied lists let the same tiles be asked for afresh in the new cache.
        waitingByAddress.clear();
        {
            std::lock_guard lock(mutex);
            // inFlight, hostLoad and running are left alone: the fetches they count are still
            // going and take themselves out when they end.
            ++generation;
            connectionFailureStreak = 0;
            queue.clear();
            kept.clear();
            keptForDisk.clear();
            keptForFetch.clear();
            probe.reset();
            workersOffline = false;
            retryDelaySeconds = 0;
        }
        if (offline) {
            offline = false;
            Q_EMIT q->offlineChanged(false);
        }
    }

    // Looks a tile up and marks it as the latest used. splice() moves the list node itself, so the
    // stored iterator stays good. Every lookup counts as a use.
    MemoryEntry* memoryEntry(const TileAddress& address)
    {
        auto it = memory.find(address);
        if (it == memory.end()) return nullptr;
        uses.splice(uses.begin(), uses, it->use);
        return &it.value();
    }

    void remember(const TileAddress& address, const QImage& image, const CacheMeta& meta)
    {
        notOnDisk.remove(address);
        if (MemoryEntry* entry = memoryEntry(address)) {
            entry->image = image;
            entry->meta = meta;
            return;
        }
        uses.push_front(address);
        memory.insert(address, {image, meta, uses.begin()});
        const int limit = std::max(configuration.memoryCacheTiles, 1);
        // Drops the least recently used from the back. The limit is at least 1 and the new tile is
        // at the front, so it survives its own insertion and loadFromDisk() can look it up
        // straight afterwards.
        while (memory.size() > limit) {
            memory.remove(uses.back());
            uses.pop_back();
        }
    }

    // Main thread: a template's folder name, hashed once.
    mutable QHash<QString, QString> templateFolders;

    QString filePath(const TileAddress& address) const
    {
        auto folder = templateFolders.constFind(address.urlTemplate);
        if (folder == templateFolders.cend()) {
            // Only a cache of computed names: emptying it at 64 templates costs a few hashes and
            // keeps it from growing without end.
            if (templateFolders.size() >= 64) templateFolders.clear();
            folder = templateFolders.insert(address.urlTemplate, TileLoaderDetail::folderNameForTemplate(address.urlTemplate));
        }
        // Gives paths such as directory/16 hex digits/3/5/2.tile for zoom 3, column 5, row 2. It
        // relies on directory being up to date, so followDirectory() must have run, and on a
        // normalized address, or one tile would have several files.
        return QStringLiteral("%1/%2/%3/%4/%5.tile")
            .arg(directory, folder.value())
            .arg(address.z)
            .arg(address.x)
            .arg(address.y);
    }

    // The tile from the disk cache into memory; a damaged file goes.
    MemoryEntry* loadFromDisk(const TileAddress& address)
    {
        if (notOnDisk.contains(address)) return nullptr;
        const QString path = filePath(address);
        CacheMeta meta;
        QByteArray body;
        // Read on the main thread, as tile() returns its picture at once; requestTile() leaves the
        // reading to a worker.
        const auto outcome = TileLoaderDetail::readCacheFile(path, &meta, &body, true);
        if (outcome == TileLoaderDetail::ReadOutcome::Missing) {
            // Bounded: a long session forgets and looks again.
            if (notOnDisk.size() >= 4096) notOnDisk.clear();
            notOnDisk.insert(address);
            return nullptr;
        }
        QImage image;
        if (outcome == TileLoaderDetail::ReadOutcome::Read) image = TileLoaderDetail::decodeTile(body);
        if (image.isNull()) {
            QFile::remove(path);
            notOnDisk.insert(address);
            log(QStringLiteral("TileLoader: removed the damaged cache file %1").arg(path));
            return nullptr;
        }
        remember(address, image, meta);
        return memoryEntry(address);
    }

    // Judges a template once and keeps the verdict. The reference points into the hash, so it must
    // not be held across a call that may add another template.
    const TemplateInfo& templateInfo(const QString& urlTemplate)
    {
        auto it = templates.find(urlTemplate);
        if (it != templates.end()) return it.value();
        QString sample = urlTemplate;
        sample.replace(QStringLiteral("{z}"), QStringLiteral("0"))
            .replace(QStringLiteral("{x}"), QStringLiteral("0"))
            .replace(QStringLiteral("{y}"), QStringLiteral("0"))
            .replace(QStringLiteral("{s}"), QStringLiteral("s")); // one host for a, b and c
        const QUrl url(sample);
        TemplateInfo info;
        const QString scheme = url.scheme().toLower();
        // The port is part of the key, with the scheme's default filled in, so that an address
        // with and without :443 counts as one host for the connection limit.
        info.host = (url.host().toLower() + u':' + QString::number(url.port(scheme == QLatin1String("https") ? 443 : 80))).toUtf8();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
            info.refusal = QStringLiteral("only http and https addresses are fetched");
        else if (!qEnvironmentVariableIsEmpty(testTemplateVariable) && !info.host.startsWith("127.0.0.1:") && !info.host.startsWith("localhost:"))
            info.refusal = QStringLiteral("only this machine is reachable under test");
        return templates.insert(urlTemplate, info).value();
    }

    void logOnce(const QString& urlTemplate, const QString& line)
    {
        if (loggedTemplates.contains(urlTemplate)) return;
        loggedTemplates.insert(urlTemplate);
        log(line);
    }

    // Queues the tile for fetching (revalidating when meta is given) unless it
    // is on its way, was refused lately, or cannot be fetched at all.
    void request(const TileAddress& address, const CacheMeta* meta)
    {
        const qint64 now = TileLoaderDetail::steadyMs();
        // A refused tile is left alone until its time is up, since a map asks again at every
        // repaint; the entry goes at the first request after that.
        auto refused = refusedUntil.find(address);
        if (refused != refusedUntil.end()) {
            if (now < refused->untilMs) return;
            refusedUntil.erase(refused);
        }
        const TemplateInfo& info = templateInfo(address.urlTemplate);
        if (!info.refusal.isEmpty()) {
            logOnce(address.urlTemplate, QStringLiteral("TileLoader: not fetching tiles of \"%1\": %2").arg(address.urlTemplate, info.refusal));
            return;
        }
        startWorkers();
        {
            std::lock_guard lock(mutex);
            if (inFlight.contains(address)) {
                mapWaiting.insert(address); // a requestTile() fetch may have it
                return;
            }
            auto it = queue.find(address);
            if (it == queue.end()) {
                Job job = jobFor(address, info);
                job.generation = generation;
                it = queue.insert(address, job);
            }
            // Asking again renews the time and the serial: tiles still in view stay in the queue
            // and move ahead of those the map has left.
            it->askedMs = now;
            it->askedSerial = ++askSerial;
            it->revalidate = meta != nullptr;
            // Without meta, validators from an earlier request are wiped, so that a server cannot
            // answer "not modified" for a tile that is no longer held.
            it->validators = meta ? *meta : CacheMeta();
        }
        wake.notify_one();
    }

    void handle(Result result)
    {
        using TileLoaderDetail::Outcome;
        // A receiver of the signals below, or a completion, may destroy the loader.
        const QPointer<TileLoader> alive(q);
        followDirectory(); // an answer for a cache left behind is dropped below
        if (!alive) return;
        const TileAddress& address = result.job.address;
        const bool fetched = result.outcome != Outcome::Answered;
        bool workersSayOffline = false;
        bool forMap = !result.job.kept;
        bool current = true;
        {
            // A tile counts as on its way until its answer is in memory, so
            // that a drawing meanwhile does not ask for it again.
            std::lock_guard lock(mutex);
            if (fetched) inFlight.remove(address);
            // A result from before the cache moved only frees its place in inFlight; its picture
            // belongs to the old folder.
            current = result.job.generation == generation;
        }
        // A requestTile() fetch of the tile may be waiting for this one to end.
        if (fetched) wake.notify_all();
        if (!current) return;
        {
            std::lock_guard lock(mutex);
            workersSayOffline = workersOffline;
            // remove() stands before || so that it runs even when forMap is already true: the tile
            // must leave the set either way.
            if (fetched) forMap = mapWaiting.remove(address) || forMap;
            // A map request queued meanwhile is answered by this fetch too.
            if (result.job.kept && (result.outcome == Outcome::Fetched || result.outcome == Outcome::NotModified ||
                                    result.outcome == Outcome::Refused))
                forMap = queue.remove(address) > 0 || forMap;
        }
        bool arrived = false;
        switch (result.outcome) {
        case Outcome::Fetched:
            refusedUntil.remove(address);
            notOnDisk.remove(address);
            // requestTile() alone fills no memory, but a picture the map has is replaced.
            if (forMap || memory.contains(address)) {
                remember(address, result.image, result.meta);
                arrived = true;
            }
            break;
        case Outcome::NotModified:
            // The picture is unchanged and the worker has dealt with the file, so only the dates
            // in memory need to follow; otherwise tile() would ask again at the next repaint.
            if (MemoryEntry* entry = memoryEntry(address)) entry->meta = result.meta;
            break;
        case Outcome::Refused:
            // Remembers the answer too, so that a requestTile() during the pause gets the same
            // reason without a new fetch. With errorRetrySeconds at 60 the pause is 60000
            // milliseconds.
            refusedUntil.insert(address, {TileLoaderDetail::steadyMs() + configuration.errorRetrySeconds * 1000, result.answer});
            logOnce(address.urlTemplate, QStringLiteral("TileLoader: %1: %2").arg(result.job.url, result.problem));
            break;
        case Outcome::ConnectionFailed:
        case Outcome::Cancelled:
        case Outcome::Answered:
            break;
        }
        // The workers decide (at once, so that no more requests go out
        // meanwhile); the main thread follows whatever they decided last.
        if (workersSayOffline != offline) {
            offline = workersSayOffline;
            if (offline)
                log(QStringLiteral("TileLoader: offline%1; trying again now and then")
                        .arg(result.problem.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(result.problem)));
            else
                log(QStringLiteral("TileLoader: online again"));
            Q_EMIT q->offlineChanged(offline);
            if (!alive) return;
        }
        if (arrived) {
            Q_EMIT q->tileArrived(address);
            if (!alive) return;
        }
        if (result.outcome != Outcome::Cancelled) answerWaiting(address, result);
    }

    // Every requestTile() caller waiting for the tile gets the result, and
    // its job ends (whether it was this one or a map fetch answered it).
    void answerWaiting(const TileAddress& address, const Result& result)
    {
        std::optional<Job> job;
        {
            std::lock_guard lock(mutex);
            auto it = kept.find(address);
            if (it != kept.end()) {
                job = it.value();
                // Out of the index before the job is erased, since the index is found by the job's
                // serial.
                unindex(*job);
                kept.erase(it);
            }
        }
        // Taken out before a completion runs: one that asks for the tile again then starts a new
        // list and a new job instead of joining an answer already given.
        const QList<TileRequestHandle> handles = waitingByAddress.take(address);
        TileAnswer answer = result.answer;
        if (!answer.succeeded() && answer.failure != TileRequestFailure::Cancelled) {
            // A stale copy is better than none while the server cannot be asked.
            const QByteArray stale = !result.job.diskBody.isEmpty() ? result.job.diskBody : job ? job->diskBody : QByteArray();
            if (!stale.isEmpty()) answer = TileLoaderDetail::tileBytes(stale);
        }
        const QPointer<TileLoader> alive(q);
        for (TileRequestHandle handle : handles) {
            deliver(handle, answer);
            if (!alive) return;
        }
    }

    // Runs the request's completion unless it was cancelled meanwhile.
    void deliver(TileRequestHandle handle, const TileAnswer& answer)
    {
        auto it = waiting.find(handle);
        if (it == waiting.end()) return;
        // The request leaves both tables before its completion runs, so that the completion may
        // cancel, ask again or destroy the loader without touching an entry in use.
        const Waiting request = std::move(it.value());
        waiting.erase(it);
        unwatch(request.context, handle);
        if (request.completion) request.completion(answer);
    }

    // For answers known at once: the caller first gets its handle back and hears the answer from
    // the event loop, so a completion never runs inside requestTile(). deliver() looks the handle
    // up only then, so a cancellation in between still counts.
    void answerLater(TileRequestHandle handle, const TileAnswer& answer)
    {
        QMetaObject::invokeMethod(q, [this, handle, answer] { deliver(handle, answer); }, Qt::QueuedConnection);
    }

    void watch(const QObject* context, TileRequestHandle handle)
    {
        // Without a context nothing cancels the request on its own; it ends with its answer, a
        // cancelTileRequest() or the loader.
        if (!context) return;
        auto it = contexts.find(context);
        if (it == contexts.end()) {
            it = contexts.insert(context, {});
            // Connected once per context, at its first request. The loader is the receiver, so the
            // connection also ends with it.
            it->destroyed = QObject::connect(context, &QObject::destroyed, q, [this, context] { q->cancelTileRequests(context); });
        }
        it->handles.insert(handle);
    }

    void unwatch(const QObject* context, TileRequestHandle handle)
    {
        if (!context) return;
        auto it = contexts.find(context);
        if (it == contexts.end()) return;
        it->handles.remove(handle);
        if (!it->handles.isEmpty()) return;
        QObject::disconnect(it->destroyed);
        contexts.erase(it);
    }

    // A cancelled request leaves its tile's waiting list; the tile's job ends
    // with the last one (a worker that has it finds it gone).
    void forget(TileRequestHandle handle, const TileAddress& address)
    {
        auto it = waitingByAddress.find(address);
        // The job goes on while others wait for the same tile; only the last one leaving takes it
        // away.
        if (it == waitingByAddress.end() || !it->removeOne(handle) || !it->isEmpty()) return;
        waitingByAddress.erase(it);
        std::lock_guard lock(mutex);
        auto job = kept.find(address);
        if (job == kept.end()) return;
        unindex(job.value());
        kept.erase(job);
    }

    // A job for the tile: where it comes from and where it is kept on disk.
    Job jobFor(const TileAddress& address, const TemplateInfo& info)
    {
        Job job;
        job.address = address;
        job.url = address.url();
        job.host = info.host;
        job.filePath = filePath(address);
        job.cacheRoot = directory;
        return job;
    }

    // Queues a requestTile() job for the tile: its disk phase first.
    void queueKept(const TileAddress& address, const TemplateInfo& info)
    {
        const qint64 now = TileLoaderDetail::steadyMs();
        Job job = jobFor(address, info);
        job.kept = true;
        job.askedMs = now;
        auto refused = refusedUntil.find(address);
        if (refused != refusedUntil.end()) {
            if (now < refused->untilMs) {
                // The server is not asked again during the pause, but a copy on disk, even a stale
                // one, is still better than repeating the refusal.
                job.diskOnly = true;
                job.diskOnlyAnswer = refused->answer;
            } else {
                refusedUntil.erase(refused);
            }
        }
        startWorkers();
        {
            std::lock_guard lock(mutex);
            job.generation = generation;
            // A tile may be cancelled and asked for again while a worker reads it for the old job;
            // the new number lets finishDiskPhase() see that its job was replaced.
            job.ticket = ++keptTicket;
            job.askedSerial = ++askSerial;
            // Answered from disk or with NoConnection right away, rather than left waiting for a
            // connection that may not come back for long.
            if (workersOffline && !job.diskOnly) {
                job.diskOnly = true;
                job.diskOnlyAnswer = TileLoaderDetail::noConnection();
            }
            kept.insert(address, job);
            keptForDisk.emplace(job.askedSerial, address);
        }
        // The workers are woken once for all a pass asks for (the globe asks
        // for hundreds in one frame): waking one per request would have them
        // fight the main thread for the mutex at every call.
        if (kickPosted) return;
        kickPosted = true;
        QMetaObject::invokeMethod(q, [this] {
            kickPosted = false;
            wake.notify_all();
        }, Qt::QueuedConnection);
    }

    // Every waiting request ends with Cancelled, at once (the loader is going).
    void cancelAllWaiting()
    {
        QList<TileRequestHandle> handles = waiting.keys();
        // A hash has no order of its own; sorting the rising handles answers the callers in the
        // order they asked.
        std::sort(handles.begin(), handles.end());
        waitingByAddress.clear();
        const TileAnswer cancelled =
            TileLoaderDetail::failure(TileRequestFailure::Cancelled, 0, QStringLiteral("the tile loader was destroyed"));
        // A completion may cancel other requests here; deliver() passes over handles that are no
        // longer waiting.
        for (TileRequestHandle handle : handles) deliver(handle, cancelled);
        for (const ContextWatch& watch : std::as_const(contexts)) QObject::disconnect(watch.destroyed);
        contexts.clear();
    }

    // Under mutex, as a request ends. Offline once two requests in a row
    // found no connection, or the only one running did; then a single probe
    // goes out now and then. Any answer from a server ends it.
    void noteConnectivity(const Result& result)
    {
        using TileLoaderDetail::Outcome;
        if (result.job.generation != generation || result.outcome == Outcome::Cancelled) return;
        // An HTTP status, even an error such as 404, proves that the server was reached.
        const bool reached = result.outcome == Outcome::Fetched || result.outcome == Outcome::NotModified || result.status > 0;
        if (reached) {
            connectionFailureStreak = 0;
            if (workersOffline) {
                workersOffline = false;
                probe.reset();
                retryDelaySeconds = 0;
            }
            return;
        }
        // Left are refusals without a status, such as an answer that grew too large: they say
        // nothing certain about the connection, so the count of failures stays as it is.
        if (result.outcome != Outcome::ConnectionFailed) return;
        ++connectionFailureStreak;
        const qint64 now = TileLoaderDetail::steadyMs();
        if (!workersOffline) {
            // One failure may be chance while other requests can still confirm it, so the second
            // in a row decides. When nothing else is running or queued there is nothing to wait
            // for, and the first is enough. The caller has already taken this request out of
            // running.
            if (connectionFailureStreak < 2 && (running > 0 || !queue.isEmpty() || keptWaitForFetch())) return;
            workersOffline = true;
            retryDelaySeconds = configuration.offlineRetrySeconds;
            // requestTile() jobs waiting to be fetched are answered from the
            // disk, or with NoConnection, rather than wait for the connection.
            for (Job& job : kept) {
                // A worker has the busy ones: a disk phase checks workersOffline itself when it
                // ends, and a fetch brings its own failure.
                if (job.busy || job.diskOnly) continue;
                job.diskOnly = true;
                job.diskOnlyAnswer = TileLoaderDetail::noConnection();
                // Past its disk phase already, the job is sent back to it: with diskOnly set, that
                // phase accepts the stale copy or gives NoConnection. It moves from one index to
                // the other under the same serial.
                if (job.diskChecked) {
                    job.diskChecked = false;
                    keptForFetch.erase(job.askedSerial);
                    keptForDisk.emplace(job.askedSerial, job.address);
                }
            }
            wake.notify_all();
        } else if (result.job.probe) {
            // Only a failed probe lengthens the wait; requests that were still running when the
            // connection went do not. Starting at 10 seconds with a maximum of 60, the waits are
            // 10, 20, 40, 60 and then 60 each time.
            retryDelaySeconds = std::min(retryDelaySeconds * 2, configuration.offlineRetryMaxSeconds);
        }
        probeAtMs = now + qint64(retryDelaySeconds * 1000);
        // The request that failed becomes the next probe, so that there is something to send even
        // when nobody asks for a tile while offline.
        if (!probe) {
            probe = result.job;
            probe->probe = false;
        }
    }

    // --- workers

    void startWorkers()
    {
        // Threads start with the first request that needs them, so a loader that only reads its
        // cache has none. Called from the main thread only.
        if (!workers.empty()) return;
        std::call_once(TileLoaderDetail::curlInitialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        share = std::make_unique<TileLoaderDetail::CurlShare>();
        {
            std::lock_guard lock(mutex);
            trimWanted = true; // once a session, then every few hundred writes
            trimRoot = directory;
        }
        // Twice the limit per host, held between 2 and 8: a limit of 3 gives 6 threads, a limit of
        // 5 gives 8. pick() still enforces the limit itself, so the extra threads serve other
        // hosts, disk phases and trims.
        const int count = std::clamp(configuration.maxConnectionsPerHost * 2, 2, 8);
        for (int i = 0; i < count; ++i) workers.emplace_back([this] { work(); });
    }

    void stopWorkers()
    {
        stopping = true;
        {
            // Taking the mutex and letting it go waits out a worker that has tested stopping but
            // not yet begun to wait; without this it could miss the wake below and never be
            // joined.
            std::lock_guard lock(mutex);
        }
        wake.notify_all();
        for (std::thread& worker : workers) worker.join();
        workers.clear();
    }

    void countWrite(const QString& root)
    {
        // Counts writes by workers and by storeTile() alike; the 256th asks for a trim and starts
        // the count over.
        if (writesSinceTrim.fetch_add(1) + 1 < TileLoaderDetail::trimEveryWrites) return;
        writesSinceTrim = 0;
        {
            std::lock_guard lock(mutex);
            trimWanted = true;
            trimRoot = root;
        }
        wake.notify_one();
    }

    // Under mutex.
    bool keptWaitForFetch() const { return !keptForFetch.empty(); }

    // Under mutex: the job no longer waits for a worker.
    void unindex(const Job& job)
    {
        // A waiting job is in one of the two maps at most, and erasing a key that is not there
        // does nothing, so both are simply tried.
        keptForDisk.erase(job.askedSerial);
        keptForFetch.erase(job.askedSerial);
    }

    // What pick() chose: Job is a fetch, Disk the disk phase of a requestTile() job and Trim a
    // clean-up of the cache folder. With Wait, waitMs is the time until something may become due,
    // or -1 to sleep until woken.
    enum class Pick { Job, Disk, Trim, Wait };

    // Under mutex: the next thing a worker should do.
    Pick pick(Job* job, qint64* waitMs)
    {
        const qint64 now = TileLoaderDetail::steadyMs();
        *waitMs = -1;
        // One trim at a time: a wish that comes during a trim stays set and is served after it.
        if (trimWanted && !trimming) {
            trimWanted = false;
            trimming = true;
            return Pick::Trim;
        }
        // A requestTile() job's disk phase needs no connection: first, the
        // latest asked first.
        while (!keptForDisk.empty()) {
            const auto latest = std::prev(keptForDisk.end());
            auto disk = kept.find(latest->second);
            const quint64 serial = latest->first;
            keptForDisk.erase(latest);
            // An index entry whose job is gone, was replaced or is already with a worker is
            // dropped without being run.
            if (disk == kept.end() || disk->askedSerial != serial || disk->busy) continue;
            disk->busy = true;
            *job = disk.value();
            return Pick::Disk;
        }
        // A map request nobody asked for again lately: the map moved on.
        const qint64 lifetimeMs = qint64(std::max(configuration.queueLifetimeSeconds, 0.0) * 1000);
        for (auto it = queue.begin(); it != queue.end();) {
            // Measured from the last time the map asked, not the first, so a tile in view does not
            // expire while it waits its turn. This clean-up runs while offline as well.
            if (now - it->askedMs > lifetimeMs) it = queue.erase(it);
            else ++it;
        }
        const int perHost = std::max(configuration.maxConnectionsPerHost, 1);
        if (workersOffline) {
            // The probe is out with a worker; its end either brings the loader online or sets the
            // next one.
            if (!probe) return Pick::Wait;
            if (now < probeAtMs) {
                *waitMs = probeAtMs - now;
                return Pick::Wait;
            }
            // No time is given for these waits because the request in the way wakes the workers
            // when it ends.
            if (inFlight.contains(probe->address) || hostLoad.value(probe->host) >= perHost) return Pick::Wait;
            *job = *probe;
            job->probe = true;
            probe.reset();
            // A map request for the same tile would otherwise fetch it a second time after the
            // probe.
            queue.remove(job->address);
        } else {
            if (queue.isEmpty() && !keptWaitForFetch()) return Pick::Wait;
            // Requests are spaced out in time whatever their host; the worker sleeps until the
            // next one may start.
            if (now < nextStartMs) {
                *waitMs = nextStartMs - now;
                return Pick::Wait;
            }
            // The latest asked of the map's and requestTile()'s, one fetch per tile.
            quint64 bestSerial = 0;
            auto best = queue.end();
            auto bestKept = kept.end();
            auto fits = [&](const Job& candidate) {
                // A candidate must be later asked than the best so far, its host must have a free
                // place and its tile must not be on its way already.
                return candidate.askedSerial > bestSerial && hostLoad.value(candidate.host) < perHost && !inFlight.contains(candidate.address);
            };
            for (auto it = queue.begin(); it != queue.end(); ++it)
                if (fits(it.value())) {
                    best = it;
                    bestSerial = it->askedSerial;
                }
            // Latest first; what is passed over waits for its host or its tile.
            auto bestIndex = keptForFetch.end();
            for (auto it = keptForFetch.rbegin(); it != keptForFetch.rend() && it->first > bestSerial; ++it) {
                const auto candidate = kept.constFind(it->second);
                if (candidate != kept.cend() && candidate->askedSerial == it->first && !candidate->busy && fits(candidate.value())) {
                    bestKept = kept.find(it->second);
                    // The base of a reverse iterator points one past its element, so prev() gives
                    // the forward iterator that erase() needs.
                    bestIndex = std::prev(it.base());
                    break;
                }
            }
            if (bestKept != kept.end()) {
                // The job stays in kept while it is fetched, so that forget() and answerWaiting()
                // can still find it; busy keeps other workers off it.
                bestKept->busy = true;
                keptForFetch.erase(bestIndex);
                *job = bestKept.value();
            } else if (best != queue.end()) {
                *job = best.value();
                queue.erase(best);
            } else {
                return Pick::Wait;
            }
        }
        // From here on the host's place and the tile are taken; work() gives back the place,
        // handle() the tile.
        inFlight.insert(job->address);
        hostLoad[job->host] += 1;
        running += 1;
        const double rate = configuration.maxRequestsPerSecond > 0 ? configuration.maxRequestsPerSecond : 1;
        // Counts from now after a quiet spell, so unused time is not saved up for a burst. At 4
        // requests a second the gap is 250 ms: with the last permitted start at 1000 and now at
        // 5000, the next may start at 5250.
        nextStartMs = std::max(now, nextStartMs) + qint64(1000.0 / rate);
        return Pick::Job;
    }

    // The loop of one worker thread. It holds the mutex while it picks work and books results, and
    // lets it go for the work itself. The curl handle belongs to this thread alone and is reused
    // from one request to the next.
    void work()
    {
        CURL* curl = curl_easy_init();
        std::unique_lock lock(mutex);
        while (!stopping) {
            Job job;
            qint64 waitMs = -1;
            const Pick next = pick(&job, &waitMs);
            if (next == Pick::Wait) {
                // Nothing is due at a known time, so only a wake ends the wait; a wake for nothing
                // is harmless, since pick() looks at everything again.
                if (waitMs < 0) wake.wait(lock);
                else wake.wait_for(lock, std::chrono::milliseconds(waitMs));
                continue;
            }
            if (next == Pick::Disk) {
                lock.unlock();
                Result result;
                const bool answered = readForRequest(job, &result);
                lock.lock();
                finishDiskPhase(job, answered, std::move(result));
                continue;
            }
            if (next == Pick::Trim) {
                // Copied before unlocking, as the main thread or another worker may change
                // trimRoot during the trim.
                const QString root = trimRoot;
                lock.unlock();
                TileLoaderDetail::trimDirectory(root, configuration.diskCacheLimitBytes);
                lock.lock();
                trimming = false;
                continue;
            }
            lock.unlock();
            Result result;
            if (curl) {
                result = fetch(curl, job);
            } else {
                result.job = job;
                // Without a handle each fetch ends as refused, so callers still get an answer;
                // with status 0 it does not count as a sign of being offline or online.
                result.outcome = TileLoaderDetail::Outcome::Refused;
                result.problem = QStringLiteral("libcurl could not start");
                result.answer = TileLoaderDetail::failure(TileRequestFailure::Refused, 0, result.problem);
            }
            lock.lock();
            // Hosts without requests leave the table, so that it does not keep one entry for each
            // host ever asked.
            if (--hostLoad[job.host] <= 0) hostLoad.remove(job.host);
            running -= 1;
            noteConnectivity(result);
            // The freed place may suit a job others passed over, and a new state of the connection
            // concerns all of them.
            wake.notify_all();
            // The loader is being destroyed and will run no more queued calls; cancelAllWaiting()
            // answers the callers instead.
            if (stopping) break;
            // inFlight keeps the tile until the main thread has the answer.
            QMetaObject::invokeMethod(q, [this, result] { handle(result); }, Qt::QueuedConnection);
        }
        lock.unlock();
        if (curl) curl_easy_cleanup(curl);
    }

    // The disk phase of a requestTile() job, on a worker: true when the disk
    // (or the job's diskOnly answer) answers it; otherwise job is made ready
    // to be fetched, revalidating a stale copy.
    bool readForRequest(Job& job, Result* result)
    {
        using TileLoaderDetail::ReadOutcome;
        result->job = job;
        result->outcome = TileLoaderDetail::Outcome::Answered;
        CacheMeta meta;
        QByteArray body;
        ReadOutcome read = TileLoaderDetail::readCacheFile(job.filePath, &meta, &body, true);
        // A file whose header is fine but whose body is no picture is damaged too. The test decode
        // is done here, on the worker, as the answer carries only the encoded bytes.
        if (read == ReadOutcome::Read && QImage::fromData(body).isNull()) read = ReadOutcome::Damaged;
        if (read == ReadOutcome::Damaged) {
            QFile::remove(job.filePath);
            log(QStringLiteral("TileLoader: removed the damaged cache file %1").arg(job.filePath));
        }
        // A stale copy answers only a job that may not be fetched; otherwise the server is asked
        // first whether it has changed.
        if (read == ReadOutcome::Read && (!meta.isExpired() || job.diskOnly)) {
            result->answer = TileLoaderDetail::tileBytes(body);
            return true;
        }
        if (job.diskOnly) {
            result->answer = job.diskOnlyAnswer;
            return true;
        }
        job.diskChecked = true;
        job.revalidate = read == ReadOutcome::Read;
        job.validators = job.revalidate ? meta : CacheMeta();
        // Kept in memory with the job, so that the stale copy can still be answered if its file is
        // trimmed away during the fetch.
        job.diskBody = job.revalidate ? body : QByteArray();
        return false;
    }

    // Under mutex, after the disk phase: the answer goes to the main thread,
    // or the job waits to be fetched; dropped when it was cancelled meanwhile.
    void finishDiskPhase(Job job, bool answered, Result result)
    {
        auto it = kept.find(job.address);
        // Either nobody waits any more, or the tile was asked for afresh and a newer job with
        // another ticket stands in its place.
        if (it == kept.end() || it->ticket != job.ticket || stopping) return;
        if (!answered && workersOffline) {
            // Gone offline meanwhile: not waiting for the connection.
            result.answer = job.diskBody.isEmpty() ? TileLoaderDetail::noConnection() : TileLoaderDetail::tileBytes(job.diskBody);
            answered = true;
        }
        if (answered) {
            // Removed now, but the callers stay listed in waitingByAddress: one that asks before
            // the queued call runs joins them and shares this answer.
            kept.erase(it);
            QMetaObject::invokeMethod(q, [this, result] { handle(result); }, Qt::QueuedConnection);
            return;
        }
        // Written back below with what the disk phase found: the stale copy, its validators and
        // diskChecked. The serial is unchanged, so the job keeps its place among those waiting for
        // a fetch.
        job.busy = false;
        *it = job;
        keptForFetch.emplace(job.askedSerial, job.address);
        wake.notify_all();
    }

    Result fetch(CURL* curl, const Job& job)
    {
        using TileLoaderDetail::Outcome;
        Result result;
        result.job = job;
        TileLoaderDetail::Transfer transfer;
        transfer.stopping = &stopping;
        const QByteArray url = job.url.toUtf8();

        // Clears the options of the previous tile but keeps the handle's live connections, so that
        // a server need not be connected to anew.
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_SHARE, share->handle);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are held to the same schemes, or a server could send the loader to other
        // protocols libcurl supports, such as file.
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.constData());
        // Keeps libcurl from using signals for its timeouts, which do not work with several
        // threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(std::max(configuration.connectTimeoutSeconds, 1)));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(std::max(configuration.requestTimeoutSeconds, 1)));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TileLoaderDetail::Transfer::write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TileLoaderDetail::Transfer::header);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
        // The progress callback is off by default; without this line stopping would not be noticed
        // during a transfer.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &TileLoaderDetail::Transfer::progress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
        curl_slist* headers = nullptr;
        if (job.revalidate) {
            if (!job.validators.etag.isEmpty())
                headers = curl_slist_append(headers, ("If-None-Match: " + job.validators.etag).constData());
            if (!job.validators.lastModified.isEmpty())
                headers = curl_slist_append(headers, ("If-Modified-Since: " + job.validators.lastModified).constData());
        }
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        const CURLcode code = curl_easy_perform(curl);
        // The handle keeps only a pointer to the list, so it must let go of it before the list is
        // freed.
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headers);

        // The outcome is still the default Cancelled, so an aborted transfer is not mistaken for a
        // lost connection.
        if (stopping) return result; // Cancelled
        if (code != CURLE_OK) {
            result.problem = transfer.tooLarge ? QStringLiteral("the answer is larger than a tile can be")
                                               : QString::fromUtf8(curl_easy_strerror(code));
            // An answer cut off for its size ends with a write error, which is not among the
            // connection failures: the tile is refused for a while and the loader stays online.
            result.outcome = TileLoaderDetail::isConnectionFailure(code) ? Outcome::ConnectionFailed : Outcome::Refused;
            const TileRequestFailure kind = result.outcome == Outcome::ConnectionFailed ? TileRequestFailure::NoConnection
                                            : transfer.tooLarge                        ? TileRequestFailure::NotAPicture
                                                                                       : TileRequestFailure::Refused;
            result.answer = TileLoaderDetail::failure(kind, 0, result.problem);
            return result;
        }
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        result.status = int(status);
        result.meta.expires = TileLoaderDetail::expiryFor(transfer.headers, configuration.minimumFreshSeconds);
        result.meta.etag = transfer.headers.etag;
        result.meta.lastModified = transfer.headers.lastModified;

        // Only a request that sent validators may get this answer; an unasked-for 304 falls
        // through to the refusal below.
        if (status == 304 && job.revalidate) {
            // Same picture: only its dates are new.
            if (result.meta.etag.isEmpty()) result.meta.etag = job.validators.etag;
            if (result.meta.lastModified.isEmpty()) result.meta.lastModified = job.validators.lastModified;
            CacheMeta old;
            QByteArray body;
            // The file is read again because a map job does not carry its bytes. Its time of use
            // is not touched here, since rewriting it sets a new one.
            const auto read = TileLoaderDetail::readCacheFile(job.filePath, &old, &body, false);
            QString problem;
            if (read == TileLoaderDetail::ReadOutcome::Read) {
                if (TileLoaderDetail::writeCacheFile(job.filePath, result.meta, body, &problem)) countWrite(job.cacheRoot);
                else log(QStringLiteral("TileLoader: could not write %1: %2").arg(job.filePath, problem));
            } else if (read == TileLoaderDetail::ReadOutcome::Damaged) {
                QFile::remove(job.filePath);
            }
            // The file went or broke during the request. A requestTile() job has its own copy to
            // answer with; a map job has none, so the answer becomes a failure.
            if (read != TileLoaderDetail::ReadOutcome::Read) body = job.diskBody;
            result.answer = body.isEmpty() ? TileLoaderDetail::failure(TileRequestFailure::Refused, 304,
                                                                       QStringLiteral("not modified, but the cached copy is gone"))
                                           : TileLoaderDetail::tileBytes(body);
            result.outcome = Outcome::NotModified;
            return result;
        }
        if (status != 200) {
            result.problem = QStringLiteral("the server answered %1").arg(status);
            result.outcome = Outcome::Refused;
            result.answer = TileLoaderDetail::failure(TileRequestFailure::Refused, result.status, result.problem);
            return result;
        }
        // Decoded on the worker, so the main thread gets a finished picture. This also catches a
        // page sent with status 200 in place of a tile, before it reaches the cache.
        result.image = TileLoaderDetail::decodeTile(transfer.body);
        if (result.image.isNull()) {
            result.problem = QStringLiteral("the answer is not a picture");
            result.outcome = Outcome::Refused;
            result.answer = TileLoaderDetail::failure(TileRequestFailure::NotAPicture, result.status, result.problem);
            return result;
        }
        result.answer = TileLoaderDetail::tileBytes(transfer.body);
        QString problem;
        // A failed write is only logged: the tile still counts as fetched and is delivered, and
        // will have to be fetched again once it has left memory.
        if (TileLoaderDetail::writeCacheFile(job.filePath, result.meta, transfer.body, &problem)) countWrite(job.cacheRoot);
        else log(QStringLiteral("TileLoader: could not write %1: %2").arg(job.filePath, problem));
        result.outcome = Outcome::Fetched;
        return result;
    }
};

// ---------------------------------------------------------------- loader

TileLoader& TileLoader::shared()
{
    // Made at first use. No lock guards this, so two threads must not come here at the same time.
    if (!TileLoaderDetail::sharedLoader) {
        TileLoaderDetail::sharedLoader = new TileLoader(Configuration());
        // Its workers stop while the application object still exists.
        qAddPostRoutine(TileLoaderDetail::dropSharedLoader);
    }
    return *TileLoaderDetail::sharedLoader;
}

TileLoader::TileLoader(const Configuration& configuration, QObject* parent)
    : QObject(parent), d(std::make_unique<Private>())
{
    d->q = this;
    d->configuration = configuration;
    d->userAgent = configuration.userAgent.isEmpty()
                       ? QByteArrayLiteral("Orvanta/" ORVANTA_VERSION " (desktop genealogy application)")
                       : configuration.userAgent.toUtf8();
}

TileLoader::~TileLoader()
{
    // The order matters. The workers are joined first, so nothing else touches the state or posts
    // results; dying then makes requestTile() refuse completions that ask again while they are
    // being cancelled.
    d->stopWorkers();
    d->dying = true;
    d->cancelAllWaiting();
}

const TileLoader::Configuration& TileLoader::configuration() const
{
    return d->configuration;
}

QString TileLoader::cacheDirectory() const
{
    if (!d->configuration.cacheDirectory.isEmpty()) return d->configuration.cacheDirectory;
    return AppPaths::cacheDirectory() + QStringLiteral("/MapTiles");
}

QString TileLoader::cacheFilePath(const TileAddress& address) const
{
    // The path is built from the noted folder, which must be current. It is returned whether or
    // not the file exists.
    d->followDirectory();
    return d->filePath(TileLoaderDetail::normalized(address));
}

QImage TileLoader::tile(const TileAddress& requested)
{
    d->followDirectory();
    if (!TileLoaderDetail::isValid(requested)) return {};
    const TileAddress address = TileLoaderDetail::normalized(requested);
    Private::MemoryEntry* entry = d->memoryEntry(address);
    if (!entry) entry = d->loadFromDisk(address);
    if (!entry) {
        // An empty picture means not yet: tileArrived() tells when the tile has come into memory.
        d->request(address, nullptr);
        return {};
    }
    // A stale tile is drawn while it is revalidated.
    if (entry->meta.isExpired()) d->request(address, &entry->meta);
    return entry->image;
}

QImage TileLoader::cachedTile(const TileAddress& requested)
{
    d->followDirectory();
    if (!TileLoaderDetail::isValid(requested)) return {};
    const TileAddress address = TileLoaderDetail::normalized(requested);
    Private::MemoryEntry* entry = d->memoryEntry(address);
    if (!entry) entry = d->loadFromDisk(address);
    // Unlike tile() this never queues a fetch, and a stale picture is returned as it is.
    return entry ? entry->image : QImage();
}

TileRequestHandle TileLoader::requestTile(const TileAddress& requested, const QObject* context, TileCompletion completion)
{
    // The loader is being destroyed and this call comes from a completion; 0 says that no request
    // was made and its completion will not run.
    if (d->dying) return 0;
    d->followDirectory();
    const TileAddress address = TileLoaderDetail::normalized(requested);
    const TileRequestHandle handle = ++d->lastHandle;
    // Entered before the checks below, so that a refusal takes the same way through answerLater()
    // and can be cancelled like other requests.
    d->waiting.insert(handle, {address, context, std::move(completion)});
    d->watch(context, handle);
    if (!TileLoaderDetail::isValid(requested)) {
        d->answerLater(handle, TileLoaderDetail::failure(TileRequestFailure::Refused, 0, QStringLiteral("no such tile")));
        return handle;
    }
    const Private::TemplateInfo& info = d->templateInfo(address.urlTemplate);
    if (!info.refusal.isEmpty()) {
        d->logOnce(address.urlTemplate,
                   QStringLiteral("TileLoader: not fetching tiles of \"%1\": %2").arg(address.urlTemplate, info.refusal));
        d->answerLater(handle, TileLoaderDetail::failure(TileRequestFailure::Refused, 0, info.refusal));
        return handle;
    }
    // The reference stays good through queueKept(), which does not touch waitingByAddress.
    QList<TileRequestHandle>& handles = d->waitingByAddress[address];
    handles.append(handle);
    // A later one shares the answer on its way.
    if (handles.size() == 1) d->queueKept(address, info);
    return handle;
}

void TileLoader::cancelTileRequest(TileRequestHandle handle)
{
    auto it = d->waiting.find(handle);
    if (it == d->waiting.end()) return;
    // Both are copied because erase() destroys the entry they are in, and unwatch() and forget()
    // need them after it. The completion is dropped without being called.
    const TileAddress address = it->address;
    const QObject* context = it->context;
    d->waiting.erase(it);
    d->unwatch(context, handle);
    d->forget(handle, address);
}

void TileLoader::cancelTileRequests(const QObject* context)
{
    if (!context) return;
    auto watch = d->contexts.find(context);
    if (watch == d->contexts.end()) return;
    QObject::disconnect(watch->destroyed);
    // A copy, as the watch holding the set is erased next. The context may be in the middle of its
    // destruction here, so its pointer serves only as a key.
    const QSet<TileRequestHandle> handles = watch->handles;
    d->contexts.erase(watch);
    for (TileRequestHandle handle : handles) {
        auto it = d->waiting.find(handle);
        if (it == d->waiting.end()) continue;
        const TileAddress address = it->address;
        d->waiting.erase(it);
        d->forget(handle, address);
    }
}

int TileLoader::waitingTileRequestCount() const
{
    return int(d->waiting.size());
}

bool TileLoader::isOffline() const
{
    return d->offline;
}

void TileLoader::storeTile(const TileAddress& requested, const QByteArray& encoded, const QDateTime& expires)
{
    d->followDirectory();
    if (!TileLoaderDetail::isValid(requested)) return;
    const TileAddress address = TileLoaderDetail::normalized(requested);
    // Decoded before anything is written, so that bytes which are no picture do not replace a good
    // cache file.
    const QImage image = TileLoaderDetail::decodeTile(encoded);
    if (image.isNull()) {
        log(QStringLiteral("TileLoader: not storing %1: not a picture").arg(address.url()));
        return;
    }
    Private::CacheMeta meta;
    // Without a valid date the tile is stale from the start: tile() shows it and asks the server
    // for a newer one.
    meta.expires = expires.isValid() ? expires.toUTC() : QDateTime::currentDateTimeUtc();
    const QString path = d->filePath(address);
    QString problem;
    if (TileLoaderDetail::writeCacheFile(path, meta, encoded, &problem)) d->countWrite(d->directory);
    else log(QStringLiteral("TileLoader: could not write %1: %2").arg(path, problem));
    // A tile supplied this way ends the pause after a refusal, so that a later revalidation is not
    // held up by it.
    d->refusedUntil.remove(address);
    d->remember(address, image, meta);
    Q_EMIT tileArrived(address);
}

void TileLoader::clearMemoryCache()
{
    // Only the pictures in memory go; tiles on disk are loaded again when next asked for. Both
    // containers must be emptied together, as one holds iterators into the other.
    d->memory.clear();
    d->uses.clear();
}

void TileLoader::trimDiskCache()
{
    // Runs at once on the calling thread and takes as long as the walk through the folder, unlike
    // the trims the workers do by themselves.
    TileLoaderDetail::trimDirectory(cacheDirectory(), d->configuration.diskCacheLimitBytes);
}

} // namespace Platform

#include "moc_TileLoader.cpp"
