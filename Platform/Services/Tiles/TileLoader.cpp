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
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace Platform {

namespace TileLoaderDetail {

const char* const satelliteTemplate = "https://tiles.maps.eox.at/wmts/1.0.0/s2cloudless_3857/default/g/{z}/{y}/{x}.jpg";
const char* const satelliteAttribution =
    "Sentinel-2 cloudless by EOX IT Services GmbH (contains modified Copernicus Sentinel data 2016)";

// The built-in tile sets, free to use with their attribution. The test harness
// replaces every template with one of its own through the environment, so
// that no test can reach a real server whatever it does to the settings.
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
    const QString testTemplate = qEnvironmentVariable(testTemplateVariable);
    if (!testTemplate.isEmpty()) set.urlTemplates = QStringList(set.urlTemplates.size(), testTemplate);
    return set;
}

constexpr qint64 maxTileBytes = 4 * 1024 * 1024;
constexpr qsizetype maxHeaderBytes = 4096;
// A queued request nobody asked for again within this long is dropped: the map
// moved on.
constexpr qint64 queueLifetimeMs = 2000;
constexpr int trimEveryWrites = 256;
constexpr char fileMagic[] = "OrvantaTile 1\n";

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool isValid(const TileAddress& address)
{
    return address.z >= 0 && address.z <= 30 && address.y >= 0 && address.y < (qint64(1) << address.z);
}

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

QString folderNameForTemplate(const QString& urlTemplate)
{
    return QString::fromLatin1(QCryptographicHash::hash(urlTemplate.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

struct CacheMeta {
    QDateTime expires;
    QByteArray etag;
    QByteArray lastModified;
    bool isExpired() const { return !expires.isValid() || expires <= QDateTime::currentDateTimeUtc(); }
};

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

enum class ReadOutcome { Missing, Damaged, Read };

ReadOutcome readCacheFile(const QString& path, CacheMeta* meta, QByteArray* body, bool markUsed)
{
    // Only a plain file of the cache within its bound: a pipe or a device put
    // in a tile's place is damage, never waited on or read without end.
    QFile file;
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return ReadOutcome::Missing;
    if (!SafeFile::open(file, path, {maxTileBytes + maxHeaderBytes, QString(), false})) return ReadOutcome::Damaged;
    const QByteArray data = file.read(maxTileBytes + maxHeaderBytes + 1);
    if (data.size() > maxTileBytes + maxHeaderBytes) return ReadOutcome::Damaged;
    if (markUsed) file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    if (!data.startsWith(fileMagic)) return ReadOutcome::Damaged;
    const qsizetype start = qsizetype(sizeof(fileMagic) - 1);
    const qsizetype end = data.indexOf("\n\n", start - 1);
    if (end < 0 || end > maxHeaderBytes) return ReadOutcome::Damaged;
    CacheMeta read;
    for (const QByteArray& line : data.mid(start, end - start + 1).split('\n')) {
        if (line.isEmpty()) continue;
        const qsizetype space = line.indexOf(' ');
        const QByteArray name = space < 0 ? line : line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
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
    if (image.isNull()) return image;
    const QImage::Format format = image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    if (image.format() != format) image.convertTo(format);
    return image;
}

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
    std::mutex locks[CURL_LOCK_DATA_LAST];

    CurlShare()
    {
        handle = curl_share_init();
        if (!handle) return;
        curl_share_setopt(handle, CURLSHOPT_USERDATA, this);
        curl_share_setopt(handle, CURLSHOPT_LOCKFUNC, &CurlShare::lock);
        curl_share_setopt(handle, CURLSHOPT_UNLOCKFUNC, &CurlShare::unlock);
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(handle, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    }
    ~CurlShare()
    {
        if (handle) curl_share_cleanup(handle);
    }
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* share)
    {
        static_cast<CurlShare*>(share)->locks[data].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* share) { static_cast<CurlShare*>(share)->locks[data].unlock(); }
};

struct Job {
    TileAddress address;
    QString url;
    QByteArray host;
    QString filePath;
    QString cacheRoot;
    CacheMeta validators; // set when revalidating a cached tile
    bool revalidate = false;
    bool probe = false;
    qint64 askedMs = 0;
    quint64 askedSerial = 0; // orders requests asked within one millisecond
    quint64 generation = 0;
};

enum class Outcome { Fetched, NotModified, Refused, ConnectionFailed, Cancelled };

struct Result {
    Job job;
    Outcome outcome = Outcome::Cancelled;
    QImage image;
    CacheMeta meta;
    int status = 0;
    QString problem;
};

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
        if (colon <= 0) return bytes;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "cache-control") transfer->headers.cacheControl += (transfer->headers.cacheControl.isEmpty() ? "" : ",") + value;
        else if (name == "expires") transfer->headers.expires = value;
        else if (name == "etag") transfer->headers.etag = value;
        else if (name == "last-modified") transfer->headers.lastModified = value;
        return bytes;
    }
    static int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return static_cast<Transfer*>(user)->stopping->load() ? 1 : 0;
    }
};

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
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.used < b.used; });
    for (const Entry& entry : entries) {
        if (total <= limitBytes) break;
        if (QFile::remove(entry.path)) total -= entry.size;
    }
}

std::once_flag curlInitialised;

TileLoader* sharedLoader = nullptr;

void dropSharedLoader()
{
    delete sharedLoader;
    sharedLoader = nullptr;
}

} // namespace TileLoaderDetail

TileSet tileSetForMapType(int mapType)
{
    TileSet set = TileLoaderDetail::builtInTileSet(mapType);
    const UserDefaults* defaults = UserDefaults::standardUserDefaults();
    const QString prefix = QStringLiteral("MapTiles") + set.identifier;
    const QStringList templates = defaults->stringArrayForKey(prefix + QStringLiteral("URLTemplates"));
    if (!templates.isEmpty()) set.urlTemplates = templates;
    const QVariant attribution = defaults->objectForKey(prefix + QStringLiteral("Attribution"));
    if (attribution.typeId() == QMetaType::QString) set.attribution = attribution.toString();
    const QVariant maxZoom = defaults->objectForKey(prefix + QStringLiteral("MaxZoom"));
    if (maxZoom.isValid()) {
        bool ok = false;
        const qint64 level = maxZoom.toLongLong(&ok);
        if (ok && level >= 0 && level <= 30) set.maxZoom = int(level);
    }
    return set;
}

QString TileAddress::url() const
{
    const int column = TileLoaderDetail::wrappedX(x, z);
    QString url = urlTemplate;
    url.replace(QStringLiteral("{z}"), QString::number(z));
    url.replace(QStringLiteral("{x}"), QString::number(column));
    url.replace(QStringLiteral("{y}"), QString::number(y));
    const qint64 spread = ((qint64(column) + y) % 3 + 3) % 3;
    url.replace(QStringLiteral("{s}"), QString(QChar(u'a' + int(spread))));
    return url;
}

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
    Configuration configuration;
    QByteArray userAgent;

    // Main thread only.
    struct MemoryEntry {
        QImage image;
        CacheMeta meta;
        std::list<TileAddress>::iterator use;
    };
    QHash<TileAddress, MemoryEntry> memory;
    std::list<TileAddress> uses; // most recent first
    // Tiles known to have no cache file, so that a map painting while they
    // are fetched does not look for their files on every frame.
    QSet<TileAddress> notOnDisk;
    QHash<TileAddress, qint64> refusedUntil;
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
    QHash<TileAddress, Job> queue;
    QSet<TileAddress> inFlight;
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
    quint64 generation = 1;

    std::atomic<bool> stopping{false};
    std::atomic<int> writesSinceTrim{0};
    std::vector<std::thread> workers;
    std::unique_ptr<TileLoaderDetail::CurlShare> share;

    // --- main thread

    void followDirectory()
    {
        const QString current = q->cacheDirectory();
        if (directoryKnown && current == directory) return;
        const bool moved = directoryKnown;
        directory = current;
        directoryKnown = true;
        if (!moved) return;
        // Another cache (tests move the application's folders): start afresh.
        memory.clear();
        uses.clear();
        notOnDisk.clear();
        refusedUntil.clear();
        loggedTemplates.clear();
        {
            std::lock_guard lock(mutex);
            ++generation;
            connectionFailureStreak = 0;
            queue.clear();
            probe.reset();
            workersOffline = false;
            retryDelaySeconds = 0;
        }
        if (offline) {
            offline = false;
            Q_EMIT q->offlineChanged(false);
        }
    }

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
        while (memory.size() > limit) {
            memory.remove(uses.back());
            uses.pop_back();
        }
    }

    QString filePath(const TileAddress& address) const
    {
        return QStringLiteral("%1/%2/%3/%4/%5.tile")
            .arg(directory, TileLoaderDetail::folderNameForTemplate(address.urlTemplate))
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
        auto refused = refusedUntil.find(address);
        if (refused != refusedUntil.end()) {
            if (now < refused.value()) return;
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
            if (inFlight.contains(address)) return;
            auto it = queue.find(address);
            if (it == queue.end()) {
                Job job;
                job.address = address;
                job.url = address.url();
                job.host = info.host;
                job.filePath = filePath(address);
                job.cacheRoot = directory;
                job.generation = generation;
                it = queue.insert(address, job);
            }
            it->askedMs = now;
            it->askedSerial = ++askSerial;
            it->revalidate = meta != nullptr;
            it->validators = meta ? *meta : CacheMeta();
        }
        wake.notify_one();
    }

    void handle(Result result)
    {
        using TileLoaderDetail::Outcome;
        // A receiver of the signals below may destroy the loader.
        const QPointer<TileLoader> alive(q);
        followDirectory(); // an answer for a cache left behind is dropped below
        if (!alive) return;
        bool workersSayOffline = false;
        {
            // A tile counts as on its way until its answer is in memory, so
            // that a drawing meanwhile does not ask for it again.
            std::lock_guard lock(mutex);
            inFlight.remove(result.job.address);
            if (result.job.generation != generation) return;
            workersSayOffline = workersOffline;
        }
        wake.notify_all();
        const TileAddress& address = result.job.address;
        switch (result.outcome) {
        case Outcome::Fetched:
            refusedUntil.remove(address);
            remember(address, result.image, result.meta);
            break;
        case Outcome::NotModified:
            if (MemoryEntry* entry = memoryEntry(address)) entry->meta = result.meta;
            break;
        case Outcome::Refused:
            refusedUntil.insert(address, TileLoaderDetail::steadyMs() + configuration.errorRetrySeconds * 1000);
            logOnce(address.urlTemplate, QStringLiteral("TileLoader: %1: %2").arg(result.job.url, result.problem));
            break;
        case Outcome::ConnectionFailed:
        case Outcome::Cancelled:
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
        if (result.outcome == Outcome::Fetched) Q_EMIT q->tileArrived(address);
    }

    // Under mutex, as a request ends. Offline once two requests in a row
    // found no connection, or the only one running did; then a single probe
    // goes out now and then. Any answer from a server ends it.
    void noteConnectivity(const Result& result)
    {
        using TileLoaderDetail::Outcome;
        if (result.job.generation != generation || result.outcome == Outcome::Cancelled) return;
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
        if (result.outcome != Outcome::ConnectionFailed) return;
        ++connectionFailureStreak;
        const qint64 now = TileLoaderDetail::steadyMs();
        if (!workersOffline) {
            if (connectionFailureStreak < 2 && (running > 0 || !queue.isEmpty())) return;
            workersOffline = true;
            retryDelaySeconds = configuration.offlineRetrySeconds;
        } else if (result.job.probe) {
            retryDelaySeconds = std::min(retryDelaySeconds * 2, configuration.offlineRetryMaxSeconds);
        }
        probeAtMs = now + qint64(retryDelaySeconds * 1000);
        if (!probe) {
            probe = result.job;
            probe->probe = false;
        }
    }

    // --- workers

    void startWorkers()
    {
        if (!workers.empty()) return;
        std::call_once(TileLoaderDetail::curlInitialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        share = std::make_unique<TileLoaderDetail::CurlShare>();
        {
            std::lock_guard lock(mutex);
            trimWanted = true; // once a session, then every few hundred writes
            trimRoot = directory;
        }
        const int count = std::clamp(configuration.maxConnectionsPerHost * 2, 2, 8);
        for (int i = 0; i < count; ++i) workers.emplace_back([this] { work(); });
    }

    void stopWorkers()
    {
        stopping = true;
        {
            std::lock_guard lock(mutex);
        }
        wake.notify_all();
        for (std::thread& worker : workers) worker.join();
        workers.clear();
    }

    void countWrite(const QString& root)
    {
        if (writesSinceTrim.fetch_add(1) + 1 < TileLoaderDetail::trimEveryWrites) return;
        writesSinceTrim = 0;
        {
            std::lock_guard lock(mutex);
            trimWanted = true;
            trimRoot = root;
        }
        wake.notify_one();
    }

    enum class Pick { Job, Trim, Wait };

    // Under mutex: the next thing a worker should do.
    Pick pick(Job* job, qint64* waitMs)
    {
        const qint64 now = TileLoaderDetail::steadyMs();
        *waitMs = -1;
        if (trimWanted && !trimming) {
            trimWanted = false;
            trimming = true;
            return Pick::Trim;
        }
        for (auto it = queue.begin(); it != queue.end();) {
            if (now - it->askedMs > TileLoaderDetail::queueLifetimeMs) it = queue.erase(it);
            else ++it;
        }
        const int perHost = std::max(configuration.maxConnectionsPerHost, 1);
        if (workersOffline) {
            if (!probe) return Pick::Wait;
            if (now < probeAtMs) {
                *waitMs = probeAtMs - now;
                return Pick::Wait;
            }
            if (inFlight.contains(probe->address) || hostLoad.value(probe->host) >= perHost) return Pick::Wait;
            *job = *probe;
            job->probe = true;
            probe.reset();
            queue.remove(job->address);
        } else {
            if (queue.isEmpty()) return Pick::Wait;
            if (now < nextStartMs) {
                *waitMs = nextStartMs - now;
                return Pick::Wait;
            }
            auto best = queue.end();
            for (auto it = queue.begin(); it != queue.end(); ++it)
                if (hostLoad.value(it->host) < perHost && (best == queue.end() || it->askedSerial > best->askedSerial)) best = it;
            if (best == queue.end()) return Pick::Wait;
            *job = best.value();
            queue.erase(best);
        }
        inFlight.insert(job->address);
        hostLoad[job->host] += 1;
        running += 1;
        const double rate = configuration.maxRequestsPerSecond > 0 ? configuration.maxRequestsPerSecond : 1;
        nextStartMs = std::max(now, nextStartMs) + qint64(1000.0 / rate);
        return Pick::Job;
    }

    void work()
    {
        CURL* curl = curl_easy_init();
        std::unique_lock lock(mutex);
        while (!stopping) {
            Job job;
            qint64 waitMs = -1;
            const Pick next = pick(&job, &waitMs);
            if (next == Pick::Wait) {
                if (waitMs < 0) wake.wait(lock);
                else wake.wait_for(lock, std::chrono::milliseconds(waitMs));
                continue;
            }
            if (next == Pick::Trim) {
                const QString root = trimRoot;
                lock.unlock();
                TileLoaderDetail::trimDirectory(root, configuration.diskCacheLimitBytes);
                lock.lock();
                trimming = false;
                continue;
            }
            lock.unlock();
            Result result = curl ? fetch(curl, job) : Result{job, TileLoaderDetail::Outcome::Refused, {}, {}, 0,
                                                              QStringLiteral("libcurl could not start")};
            lock.lock();
            if (--hostLoad[job.host] <= 0) hostLoad.remove(job.host);
            running -= 1;
            noteConnectivity(result);
            wake.notify_all();
            if (stopping) break;
            // inFlight keeps the tile until the main thread has the answer.
            QMetaObject::invokeMethod(q, [this, result] { handle(result); }, Qt::QueuedConnection);
        }
        lock.unlock();
        if (curl) curl_easy_cleanup(curl);
    }

    Result fetch(CURL* curl, const Job& job)
    {
        using TileLoaderDetail::Outcome;
        Result result;
        result.job = job;
        TileLoaderDetail::Transfer transfer;
        transfer.stopping = &stopping;
        const QByteArray url = job.url.toUtf8();

        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.constData());
        curl_easy_setopt(curl, CURLOPT_SHARE, share->handle);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 3L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.constData());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(std::max(configuration.connectTimeoutSeconds, 1)));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(std::max(configuration.requestTimeoutSeconds, 1)));
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &TileLoaderDetail::Transfer::write);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &TileLoaderDetail::Transfer::header);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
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
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
        curl_slist_free_all(headers);

        if (stopping) return result; // Cancelled
        if (code != CURLE_OK) {
            result.problem = transfer.tooLarge ? QStringLiteral("the answer is larger than a tile can be")
                                               : QString::fromUtf8(curl_easy_strerror(code));
            result.outcome = TileLoaderDetail::isConnectionFailure(code) ? Outcome::ConnectionFailed : Outcome::Refused;
            return result;
        }
        long status = 0;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        result.status = int(status);
        result.meta.expires = TileLoaderDetail::expiryFor(transfer.headers, configuration.minimumFreshSeconds);
        result.meta.etag = transfer.headers.etag;
        result.meta.lastModified = transfer.headers.lastModified;

        if (status == 304 && job.revalidate) {
            // Same picture: only its dates are new.
            if (result.meta.etag.isEmpty()) result.meta.etag = job.validators.etag;
            if (result.meta.lastModified.isEmpty()) result.meta.lastModified = job.validators.lastModified;
            CacheMeta old;
            QByteArray body;
            const auto read = TileLoaderDetail::readCacheFile(job.filePath, &old, &body, false);
            QString problem;
            if (read == TileLoaderDetail::ReadOutcome::Read) {
                if (TileLoaderDetail::writeCacheFile(job.filePath, result.meta, body, &problem)) countWrite(job.cacheRoot);
                else log(QStringLiteral("TileLoader: could not write %1: %2").arg(job.filePath, problem));
            } else if (read == TileLoaderDetail::ReadOutcome::Damaged) {
                QFile::remove(job.filePath);
            }
            result.outcome = Outcome::NotModified;
            return result;
        }
        if (status != 200) {
            result.problem = QStringLiteral("the server answered %1").arg(status);
            result.outcome = Outcome::Refused;
            return result;
        }
        result.image = TileLoaderDetail::decodeTile(transfer.body);
        if (result.image.isNull()) {
            result.problem = QStringLiteral("the answer is not a picture");
            result.outcome = Outcome::Refused;
            return result;
        }
        QString problem;
        if (TileLoaderDetail::writeCacheFile(job.filePath, result.meta, transfer.body, &problem)) countWrite(job.cacheRoot);
        else log(QStringLiteral("TileLoader: could not write %1: %2").arg(job.filePath, problem));
        result.outcome = Outcome::Fetched;
        return result;
    }
};

// ---------------------------------------------------------------- loader

TileLoader& TileLoader::shared()
{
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
    d->stopWorkers();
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
    return entry ? entry->image : QImage();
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
    const QImage image = TileLoaderDetail::decodeTile(encoded);
    if (image.isNull()) {
        log(QStringLiteral("TileLoader: not storing %1: not a picture").arg(address.url()));
        return;
    }
    Private::CacheMeta meta;
    meta.expires = expires.isValid() ? expires.toUTC() : QDateTime::currentDateTimeUtc();
    const QString path = d->filePath(address);
    QString problem;
    if (TileLoaderDetail::writeCacheFile(path, meta, encoded, &problem)) d->countWrite(d->directory);
    else log(QStringLiteral("TileLoader: could not write %1: %2").arg(path, problem));
    d->refusedUntil.remove(address);
    d->remember(address, image, meta);
    Q_EMIT tileArrived(address);
}

void TileLoader::clearMemoryCache()
{
    d->memory.clear();
    d->uses.clear();
}

void TileLoader::trimDiskCache()
{
    TileLoaderDetail::trimDirectory(cacheDirectory(), d->configuration.diskCacheLimitBytes);
}

} // namespace Platform

#include "moc_TileLoader.cpp"
