/*
 * Finds coordinates for a place name in two sources: the tree's own places, searched at once on
 * the calling thread, and a SQLite gazetteer read by a worker thread. findCoordinates() keeps the
 * local results and submits a job; the worker's answer returns as a queued call to deliver(),
 * which merges both lists and calls the delegate. A generation number ties an answer to its
 * search, so late answers are dropped. The last part builds the gazetteer from JSON and folds
 * names with the same fold() as the searches, which lets a search match them by plain equality.
 */
#include "OrvantaCore/Services/FindCoordinatesWrapper.h"

#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/InformalProtocol.h"
#include "Platform/Base/Log.h"
#include "Platform/Base/UserDefaults.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/Predicate.h"
#include "Platform/Store/TextFolding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QMutex>
#include <QSet>
#include <QUuid>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <thread>

namespace FindCoordinatesWrapperDetail {

namespace Keys = FindCoordinatesKeys;

// Results per source: enough for any list the user reads.
constexpr int kMaximumResults = 100;
// Rows a gazetteer name may bring before ranking (a common name such as
// "San José" has a few hundred).
constexpr int kMaximumCandidates = 2000;
// The gazetteer's layout version, kept in its "meta" table.
const QString kFormat = QStringLiteral("1");

// White space is trimmed and collapsed before folding, so "  San   José " and "San José" give the
// same string. The gazetteer stores names folded this way; if the folding changes, files already
// built no longer match the searches, so kFormat has to change with it.
QString fold(const QString& s) { return Platform::foldString(s.simplified(), Platform::FoldAll); }

// What a search asks, folded once.
struct Query {
    QString place;   // folded
    QString country; // folded; empty: any
    QString state;
    QString county;
};

Query makeQuery(const QString& place, const QString& country, const QString& county, const QString& state)
{
    // The initializer is positional: the struct has state before county, while the parameters have
    // county before state.
    return Query{fold(place), fold(country), fold(state), fold(county)};
}

// A candidate with what ranking needs.
struct Candidate {
    QVariantMap result;
    bool inCountry = false;
    int divisionMatches = 0; // state and county agreeing with the query
    bool primaryName = true; // matched by its own name, not an alternate one
    qint64 population = 0;
};

// In the given country first, then the given divisions, then own names, then
// population, then by country, state and county in the reader's order (the
// cities data carries no population, so this is what orders most lists);
// stable, so that equal candidates keep the source's order.
void rank(std::vector<Candidate>& candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        // A test decides only when those above it tie: a village in the asked country comes before
        // a large city abroad, and an alternate-name match in the asked state before an own-name
        // match elsewhere in that country.
        if (a.inCountry != b.inCountry) return a.inCountry;
        if (a.divisionMatches != b.divisionMatches) return a.divisionMatches > b.divisionMatches;
        if (a.primaryName != b.primaryName) return a.primaryName;
        if (a.population != b.population) return a.population > b.population;
        for (const QString& key : {Keys::country, Keys::state, Keys::county}) {
            const int order = QString::localeAwareCompare(a.result.value(key).toString(), b.result.value(key).toString());
            if (order != 0) return order < 0;
        }
        return false;
    });
}

int divisionMatches(const Query& q, const QString& state, const QString& county)
{
    // The result is 0 to 2. A part the query leaves empty does not count, so a place without a
    // state gains nothing from a search that named none.
    int n = 0;
    if (!q.state.isEmpty() && fold(state) == q.state) ++n;
    if (!q.county.isEmpty() && fold(county) == q.county) ++n;
    return n;
}

QVariantList resultsOf(std::vector<Candidate>& candidates, bool* matchedCountry)
{
    // Ranking comes before the cut, so the cut drops the lowest ranked. Candidates in the asked
    // country sort first, so if there is one it is within the first 100 and the flag, set only
    // from listed results, cannot miss it.
    rank(candidates);
    QVariantList list;
    *matchedCountry = false;
    for (const Candidate& c : candidates) {
        if (list.size() >= kMaximumResults) break;
        *matchedCountry = *matchedCountry || c.inCountry;
        list.append(c.result);
    }
    return list;
}

// --- the tree's own places (main thread)

QVariantList searchLocalPlaces(Platform::ManagedObjectContext* context, const Query& q, bool* matchedCountry)
{
    *matchedCountry = false;
    // The flag is cleared before this return because findCoordinates() passes a member that may
    // still hold the previous search's value.
    if (!context || !context->hasStore() || q.place.isEmpty()) return {};
    Platform::FetchRequest request(
        QStringLiteral("Place"),
        Platform::Predicate::predicateWithFormat(QStringLiteral("place ==[cd] %@ AND coordinate != nil"), {q.place}));
    request.fetchLimit = kMaximumCandidates;
    std::vector<Candidate> candidates;
    for (const Platform::ManagedObjectRef& object : context->executeFetchRequest(request)) {
        auto* place = dynamic_cast<Place*>(object.get());
        if (!place) continue;
        Platform::Ref<Coordinate> coordinate = place->coordinate();
        if (!coordinate || coordinate->isEmpty()) continue;
        Candidate c;
        c.result = QVariantMap{
            {Keys::place, place->place()},
            {Keys::county, place->county()},
            {Keys::state, place->state()},
            {Keys::country, place->country()},
            {Keys::latitude, coordinate->latitude()},
            {Keys::longitude, coordinate->longitude()},
            {Keys::population, qint64(0)},
            {Keys::isFromLocalDatabase, true},
            {Keys::alternatenames, QString()},
        };
        // Local candidates keep population 0 and primaryName true, so only the country, the
        // divisions and the final comparison of names order them.
        c.inCountry = !q.country.isEmpty() && fold(place->country()) == q.country;
        c.divisionMatches = divisionMatches(q, place->state(), place->county());
        candidates.push_back(std::move(c));
    }
    return resultsOf(candidates, matchedCountry);
}

// --- the gazetteer file

// Prepared statements and the connection, closed together.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    // Finalizing null does nothing, so a statement whose preparation failed needs no special case.
    // Do not copy a Statement: both copies would finalize the same handle.
    ~Statement() { sqlite3_finalize(stmt); }
};

QString sqliteMessage(sqlite3* db) { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory"); }

void bindText(sqlite3_stmt* stmt, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy; utf8 is gone when this function returns,
    // before the statement is stepped.
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    // The text is fetched first because that call may convert the value; the byte count then
    // belongs to the converted text. A NULL column gives a null string.
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)) : QString();
}

// The read-only connection of the worker, opened on first use and again
// whenever the path changes.
class Gazetteer {
public:
    ~Gazetteer() { close(); }

    // False (with the reason) when the file is absent, not a gazetteer or unreadable.
    bool open(const QString& path, QString* problem)
    {
        // Keeps the connection and its prepared statements while the path stays the same. Every
        // failure below leaves db_ null, so the next search tries to open the file again.
        if (db_ && path == path_) return true;
        close();
        path_ = path;
        if (path.isEmpty() || !QFileInfo(path).isFile()) {
            *problem = QStringLiteral("no gazetteer at \"%1\"").arg(path);
            return false;
        }
        const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
        if (rc != SQLITE_OK) return fail(problem);
        Statement format;
        if (sqlite3_prepare_v2(db_, "SELECT value FROM meta WHERE key = 'format'", -1, &format.stmt, nullptr)
            != SQLITE_OK)
            return fail(problem);
        const int step = sqlite3_step(format.stmt);
        if (step != SQLITE_ROW || columnText(format.stmt, 0) != kFormat) {
            // No row, or a row with another value, means a different format. Other step results
            // are read errors and carry SQLite's message. A database without a meta table has
            // already failed at the preparation above.
            if (step != SQLITE_ROW && step != SQLITE_DONE) return fail(problem);
            *problem = QStringLiteral("\"%1\" is not a gazetteer of a known format").arg(path);
            close();
            return false;
        }
        // search() reads these columns by position, 0 for the name to 9 for isPrimary, so a change
        // of order here needs the same change there. The builder writes each folded name once per
        // place, so the join brings a place at most once per search.
        if (sqlite3_prepare_v3(db_,
                               "SELECT p.name, p.admin2, p.admin1, p.country, p.countryCode, p.latitude, "
                               "p.longitude, p.population, p.alternatenames, n.isPrimary "
                               "FROM names n JOIN places p ON p.id = n.place WHERE n.folded = ?1 LIMIT ?2",
                               -1, SQLITE_PREPARE_PERSISTENT, &search_, nullptr)
            != SQLITE_OK)
            return fail(problem);
        if (sqlite3_prepare_v3(db_, "SELECT code FROM countries WHERE folded = ?1", -1, SQLITE_PREPARE_PERSISTENT,
                               &countries_, nullptr)
            != SQLITE_OK)
            return fail(problem);
        return true;
    }

    // The codes of the countries a name given in a search stands for (any
    // of their names in the languages spoken there, or the code itself).
    bool countryCodes(const QString& foldedCountry, QSet<QString>* codes, QString* problem)
    {
        // One name may stand for several codes, so they are collected in a set. An unknown name is
        // no failure: the set stays empty, the result is true, and search() still compares the
        // country names themselves.
        sqlite3_reset(countries_);
        bindText(countries_, 1, foldedCountry);
        int rc;
        while ((rc = sqlite3_step(countries_)) == SQLITE_ROW) codes->insert(columnText(countries_, 0));
        sqlite3_reset(countries_);
        if (rc == SQLITE_DONE) return true;
        *problem = QStringLiteral("\"%1\" cannot be read: %2").arg(path_, sqliteMessage(db_));
        close();
        return false;
    }

    // False (with the reason) when the query fails.
    bool search(const Query& q, std::vector<Candidate>* candidates, QString* problem)
    {
        QSet<QString> codes;
        // A failed lookup has closed the connection and finalized search_, so nothing below may
        // run.
        if (!q.country.isEmpty() && !countryCodes(q.country, &codes, problem)) return false;
        sqlite3_reset(search_);
        bindText(search_, 1, q.place);
        sqlite3_bind_int(search_, 2, kMaximumCandidates);
        int rc;
        while ((rc = sqlite3_step(search_)) == SQLITE_ROW) {
            Candidate c;
            const QString country = columnText(search_, 3);
            const QString code = columnText(search_, 4);
            const QString state = columnText(search_, 2);
            const QString county = columnText(search_, 1);
            c.population = sqlite3_column_int64(search_, 7);
            c.primaryName = sqlite3_column_int(search_, 9) != 0;
            // Either test is enough. With cities stored under the code DE, "Deutschland" is found
            // through its code although the stored country is the English name.
            c.inCountry = !q.country.isEmpty() && (codes.contains(code) || fold(country) == q.country);
            c.divisionMatches = divisionMatches(q, state, county);
            c.result = QVariantMap{
                {Keys::place, columnText(search_, 0)},
                {Keys::county, county},
                {Keys::state, state},
                {Keys::country, country},
                {Keys::latitude, sqlite3_column_double(search_, 5)},
                {Keys::longitude, sqlite3_column_double(search_, 6)},
                {Keys::population, c.population},
                {Keys::isFromLocalDatabase, false},
                {Keys::alternatenames, columnText(search_, 8)},
            };
            candidates->push_back(std::move(c));
        }
        sqlite3_reset(search_);
        // Anything but SQLITE_DONE is a failure, an interrupt included. Rows read so far stay in
        // candidates, but the caller ranks them only after a true result.
        if (rc != SQLITE_DONE) {
            *problem = QStringLiteral("\"%1\" cannot be read: %2").arg(path_, sqliteMessage(db_));
            close();
            return false;
        }
        return true;
    }

    void interrupt()
    {
        // Makes a running step return early, so the worker's destructor need not wait for a long
        // query to finish. The lock keeps close() from closing the handle during the call.
        std::lock_guard<std::mutex> lock(dbMutex_);
        if (db_) sqlite3_interrupt(db_);
    }

private:
    bool fail(QString* problem)
    {
        *problem = QStringLiteral("\"%1\" cannot be read: %2").arg(path_, sqliteMessage(db_));
        close();
        return false;
    }

    void close()
    {
        // Runs before a reopen, after a failure and on destruction, so the pointers are reset to
        // null to make a repeated call harmless.
        sqlite3_finalize(search_);
        search_ = nullptr;
        sqlite3_finalize(countries_);
        countries_ = nullptr;
        std::lock_guard<std::mutex> lock(dbMutex_);
        // The v2 form matters: when open() fails at the format check, its local statement is still
        // alive here. SQLite then keeps the connection until that statement is finalized, where
        // plain sqlite3_close would refuse to close it.
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    QString path_;
    sqlite3* db_ = nullptr;
    sqlite3_stmt* search_ = nullptr;
    sqlite3_stmt* countries_ = nullptr;
    std::mutex dbMutex_; // interrupt() comes from the main thread
};

// Carries copies of all a search needs, so the worker reads none of the wrapper's changing
// members. A gazetteer path set during a search takes effect with the next one.
struct Job {
    quint64 generation = 0;
    Query query;
    QString path;
};

} // namespace FindCoordinatesWrapperDetail

// The worker thread: takes the latest job, answers through the wrapper's
// queued call. A job superseded or cancelled before it ends posts nothing.
struct FindCoordinatesWrapper::Worker {
    using Job = FindCoordinatesWrapperDetail::Job;

    explicit Worker(FindCoordinatesWrapper* wrapper) : owner(wrapper), thread([this] { run(); }) {}
    ~Worker()
    {
        {
            // The flag is set under the mutex so that the worker cannot test its wait condition,
            // miss the change and then sleep through the wake-up. The interrupt must come before
            // join(), which waits for the current job to end.
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
            pending.reset();
        }
        current.store(0);
        gazetteer.interrupt();
        wake.notify_all();
        thread.join();
    }

    void submit(Job job)
    {
        {
            // Both change under one lock, so the worker cannot take the new job while current
            // still holds an older generation and then discard its answer.
            std::lock_guard<std::mutex> lock(mutex);
            current.store(job.generation);
            pending = std::move(job);
        }
        wake.notify_all();
    }

    void cancel(quint64 generation)
    {
        std::lock_guard<std::mutex> lock(mutex);
        current.store(generation);
        pending.reset();
    }

    void run()
    {
        for (;;) {
            Job job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                // The condition is tested before sleeping, so a job submitted before the thread
                // got here is not missed. Stopping is checked first, so no waiting job is begun at
                // shutdown.
                wake.wait(lock, [this] { return stopping || pending.has_value(); });
                if (stopping) return;
                job = std::move(*pending);
                pending.reset();
            }
            QVariantList results;
            bool matchedCountry = false;
            // An empty name skips the gazetteer but still posts an empty answer; without it the
            // search would stay open and the delegate would hear nothing.
            if (!job.query.place.isEmpty()) {
                QString problem;
                std::vector<FindCoordinatesWrapperDetail::Candidate> candidates;
                if (gazetteer.open(job.path, &problem) && gazetteer.search(job.query, &candidates, &problem))
                    results = FindCoordinatesWrapperDetail::resultsOf(candidates, &matchedCountry);
                // Logged once: every search would repeat it.
                if (!problem.isEmpty() && !loggedProblem) {
                    loggedProblem = true;
                    Platform::log(QStringLiteral("Geocoder: %1; only the tree's own places are proposed").arg(problem));
                }
            }
            // Spares a useless queued call. It cannot replace the check in deliver(), since a
            // cancel may still come between this line and the delivery.
            if (current.load() != job.generation) continue;
            const quint64 generation = job.generation;
            FindCoordinatesWrapper* wrapper = owner;
            // Runs deliver() on the wrapper's thread, with the values captured by copy because job
            // and results end with this pass. The wrapper still exists here: its destructor joins
            // this thread first.
            QMetaObject::invokeMethod(
                wrapper,
                [wrapper, generation, results, matchedCountry] { wrapper->deliver(generation, results, matchedCountry); },
                Qt::QueuedConnection);
        }
    }

    FindCoordinatesWrapper* owner;
    std::mutex mutex;
    std::condition_variable wake;
    std::optional<Job> pending;
    bool stopping = false;
    std::atomic<quint64> current{0};
    FindCoordinatesWrapperDetail::Gazetteer gazetteer; // worker thread only (interrupt aside)
    bool loggedProblem = false;                       // worker thread only
    std::thread thread;                               // last: starts once the rest is made
};

const QString FindCoordinatesWrapper::gazetteerPathKey = QStringLiteral("GeocoderGazetteerPath");

QString FindCoordinatesWrapper::defaultGazetteerPath()
{
    return QDir(Platform::AppPaths::dataDirectory()).filePath(QStringLiteral("Gazetteer/cities.sqlite"));
}

namespace FindCoordinatesWrapperDetail {
struct BundledPath {
    QMutex mutex;
    QString path;
};
BundledPath& bundledPath()
{
    static BundledPath bundled;
    return bundled;
}
} // namespace FindCoordinatesWrapperDetail

void FindCoordinatesWrapper::setBundledGazetteerPath(const QString& path)
{
    FindCoordinatesWrapperDetail::BundledPath& bundled = FindCoordinatesWrapperDetail::bundledPath();
    QMutexLocker lock(&bundled.mutex);
    bundled.path = path;
}

QString FindCoordinatesWrapper::bundledGazetteerPath()
{
    FindCoordinatesWrapperDetail::BundledPath& bundled = FindCoordinatesWrapperDetail::bundledPath();
    QMutexLocker lock(&bundled.mutex);
    return bundled.path;
}

QString FindCoordinatesWrapper::gazetteerPathFromSettings()
{
    const QString path = Platform::UserDefaults::standardUserDefaults()->stringForKey(gazetteerPathKey);
    // A path from the settings is used even if no file is there. Otherwise the file in the data
    // folder wins, and the bundled one is taken only when it exists and the other does not. With
    // neither present the data folder's path is returned, and the logged problem then names it.
    if (!path.isEmpty()) return path;
    const QString own = defaultGazetteerPath();
    const QString bundled = bundledGazetteerPath();
    if (QFileInfo::exists(own) || bundled.isEmpty() || !QFileInfo::exists(bundled)) return own;
    return bundled;
}

// The setting is read once, here. A later change of it or of the bundled path does not reach this
// object; setGazetteerPath() does.
FindCoordinatesWrapper::FindCoordinatesWrapper(Platform::ManagedObjectContext* context, QObject* parent)
    : QObject(parent), context_(context), gazetteerPath_(gazetteerPathFromSettings())
{
}

FindCoordinatesWrapper::~FindCoordinatesWrapper()
{
    // Joins the worker; its queued answers die with this object.
    worker_.reset();
}

void FindCoordinatesWrapper::setManagedObjectContext(Platform::ManagedObjectContext* context) { context_ = context; }

QString FindCoordinatesWrapper::gazetteerPath() const { return gazetteerPath_; }

void FindCoordinatesWrapper::setGazetteerPath(const QString& path) { gazetteerPath_ = path; }

void FindCoordinatesWrapper::findCoordinates(const QString& placeName, const QString& countryName,
                                             const QString& countyName, const QString& stateName, QObject* delegate,
                                             qint64 /*searchMode*/)
{
    // Cancelling raises the generation when a search is open, and the next line raises it again.
    // Counting from 0, a first search gets 1; a second started before the answer moves it to 2 and
    // then 3, so answer 1 no longer matches. The first delegate is not called.
    cancelFindCoordinates();
    const quint64 generation = ++generation_;
    searching_ = true;
    delegate_ = delegate;
    placeName_ = placeName;
    countryName_ = countryName;
    const FindCoordinatesWrapperDetail::Query query =
        FindCoordinatesWrapperDetail::makeQuery(placeName, countryName, countyName, stateName);
    localResults_ = FindCoordinatesWrapperDetail::searchLocalPlaces(context_, query, &localMatchedCountry_);
    // Made on the first search, so a wrapper that is never asked starts no thread.
    if (!worker_) worker_ = std::make_shared<Worker>(this);
    worker_->submit(Worker::Job{generation, query, gazetteerPath_});
}

void FindCoordinatesWrapper::cancelFindCoordinates()
{
    if (!searching_) return;
    searching_ = false;
    ++generation_;
    if (worker_) worker_->cancel(generation_);
    localResults_.clear();
    delegate_.clear();
}

bool FindCoordinatesWrapper::isSearching() const { return searching_; }

void FindCoordinatesWrapper::deliver(quint64 generation, const QVariantList& gazetteerResults,
                                     bool gazetteerMatchedCountry)
{
    // An answer already in the event queue when its search was cancelled still arrives here, and
    // the raised generation turns it away.
    if (!searching_ || generation != generation_) return;
    searching_ = false;
    QVariantList results = localResults_;
    // A proposal the tree already holds (same name and position) is not repeated.
    for (const QVariant& proposal : gazetteerResults) {
        const QVariantMap p = proposal.toMap();
        // Both coordinates must differ by less than 0.01 degrees. For a tree place at 48.137,
        // 11.575, a gazetteer entry of the same folded name at 48.140, 11.580 is dropped (0.003
        // and 0.005 apart), while one at 48.150, 11.575 is kept (0.013 apart in latitude).
        const bool known = std::any_of(localResults_.cbegin(), localResults_.cend(), [&](const QVariant& v) {
            const QVariantMap l = v.toMap();
            return FindCoordinatesWrapperDetail::fold(l.value(FindCoordinatesKeys::place).toString())
                       == FindCoordinatesWrapperDetail::fold(p.value(FindCoordinatesKeys::place).toString())
                   && std::abs(l.value(FindCoordinatesKeys::latitude).toDouble()
                               - p.value(FindCoordinatesKeys::latitude).toDouble())
                          < 0.01
                   && std::abs(l.value(FindCoordinatesKeys::longitude).toDouble()
                               - p.value(FindCoordinatesKeys::longitude).toDouble())
                          < 0.01;
        });
        if (!known) results.append(p);
    }
    const bool matchedCountry = localMatchedCountry_ || gazetteerMatchedCountry;
    localResults_.clear();
    // The search state is cleared and the delegate copied before the call, so the delegate may
    // start a new search from within foundCoordinates without this function undoing it afterwards.
    QPointer<QObject> delegate = delegate_;
    delegate_.clear();
    if (!delegate) return;
    Platform::callInformalMethod(delegate, "foundCoordinates", {results, placeName_, countryName_, matchedCountry});
}

// --- building a gazetteer

namespace FindCoordinatesWrapperDetail {

bool execute(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

std::optional<double> numberOf(const QJsonValue& v)
{
    // Takes 48.1 as well as the text "48.1"; the text is read with a decimal point whatever the
    // user's locale. Text such as "nan" can also parse, hence the finiteness check on coordinates
    // in writeGazetteer().
    if (v.isDouble()) return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok) return d;
    }
    return std::nullopt;
}

QString countryNameForCode(const QString& code)
{
    // Text that is not two characters long is kept as the country's name, so data that spells
    // countries out still works. An unknown two-letter code is likewise shown as it stands.
    if (code.size() != 2) return code;
    const QLocale::Territory territory = QLocale::codeToTerritory(code.toUpper());
    return territory == QLocale::AnyTerritory ? code : QLocale::territoryToString(territory);
}

// The folded names a search may give for a country: its code, its English
// name and its name in each language spoken there ("Deutschland", "Schweiz",
// "Suisse", ...).
QSet<QString> countryNamesFolded(const QString& code, const QString& englishName)
{
    QSet<QString> names{fold(code), fold(englishName)};
    const QLocale::Territory territory = code.size() == 2 ? QLocale::codeToTerritory(code.toUpper())
                                                          : QLocale::AnyTerritory;
    if (territory != QLocale::AnyTerritory) {
        for (const QLocale& locale : QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, territory))
            names.insert(fold(locale.nativeTerritoryName()));
    }
    // A city without a country has an empty code, which would otherwise enter the table as an
    // empty name.
    names.remove(QString());
    return names;
}

QStringList alternateNamesOf(const QJsonValue& v)
{
    QStringList names;
    // Accepts an array or one comma-separated string: "Munich, München,,Munich" gives "Munich" and
    // "München". Array entries that are not strings become empty and are dropped.
    if (v.isArray()) {
        for (const QJsonValue& n : v.toArray()) names.append(n.toString());
    } else if (v.isString()) {
        names = v.toString().split(QLatin1Char(','));
    }
    QStringList cleaned;
    for (const QString& n : names) {
        const QString s = n.simplified();
        if (!s.isEmpty() && !cleaned.contains(s)) cleaned.append(s);
    }
    return cleaned;
}

// Division names by code; a null hash when the names were not given.
using DivisionNames = std::optional<QHash<QString, QString>>;

QString divisionName(const DivisionNames& names, const QString& code, const QString& value)
{
    // Without a table the value itself is the name. With one, a code it lacks gives an empty name
    // rather than the bare code: for "DE.02" and the value "02", the result is "02" without a
    // table, the listed name when found, and empty when not.
    if (!names) return value;
    if (value.isEmpty()) return QString();
    return names->value(code).simplified();
}

// Expects a path with no database yet, since creating a table that exists fails. On failure it
// closes the connection and leaves the partial file for the caller to remove.
bool writeGazetteer(const QJsonArray& cities, const DivisionNames& stateNames, const DivisionNames& countyNames,
                    const QString& path, QString* problem)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        *problem = sqliteMessage(db);
        sqlite3_close_v2(db);
        return false;
    }
    // The message belongs to the connection, so it is read before closing. A return of failed()
    // runs while the caller's Statement objects are still alive, which is why the v2 close is
    // needed here too.
    auto failed = [&] {
        *problem = sqliteMessage(db);
        sqlite3_close_v2(db);
        return false;
    };
    if (!execute(db, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN;"
                     "CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT);"
                     "CREATE TABLE places (id INTEGER PRIMARY KEY, name TEXT NOT NULL, admin2 TEXT, admin1 TEXT,"
                     " country TEXT, countryCode TEXT, latitude REAL NOT NULL, longitude REAL NOT NULL,"
                     " population INTEGER NOT NULL, alternatenames TEXT);"
                     "CREATE TABLE names (folded TEXT NOT NULL, place INTEGER NOT NULL, isPrimary INTEGER NOT NULL);"
                     "CREATE TABLE countries (folded TEXT NOT NULL, code TEXT NOT NULL);"))
        return failed();
    {
        // This block ends the statements' lives before the sqlite3_close() below, which refuses to
        // close while one is open.
        Statement meta;
        if (sqlite3_prepare_v2(db, "INSERT INTO meta VALUES ('format', ?1)", -1, &meta.stmt, nullptr) != SQLITE_OK)
            return failed();
        bindText(meta.stmt, 1, kFormat);
        if (sqlite3_step(meta.stmt) != SQLITE_DONE) return failed();
        Statement place, name;
        if (sqlite3_prepare_v2(db, "INSERT INTO places VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)", -1,
                               &place.stmt, nullptr)
                != SQLITE_OK
            || sqlite3_prepare_v2(db, "INSERT INTO names VALUES (?1, ?2, ?3)", -1, &name.stmt, nullptr)
                   != SQLITE_OK)
            return failed();
        // Filled only from accepted cities and used again after the loop, so the countries table
        // lists just the codes that have a place.
        QHash<QString, QString> countryNames;
        qint64 id = 0;
        for (const QJsonValue& value : cities) {
            const QJsonObject city = value.toObject();
            const QString cityName = city.value(QStringLiteral("name")).toString().simplified();
            const std::optional<double> lat = numberOf(city.value(QStringLiteral("lat")));
            const std::optional<double> lng = numberOf(city.value(QStringLiteral("lng")));
            // Skips an entry without a name or with coordinates that are absent, not finite or out
            // of range, and goes on with the rest. An entry that is not an object reads as one
            // without a name and is skipped as well.
            if (cityName.isEmpty() || !lat || !lng || !std::isfinite(*lat) || !std::isfinite(*lng)
                || std::abs(*lat) > 90 || std::abs(*lng) > 180)
                continue;
            const QString code = city.value(QStringLiteral("country")).toString().trimmed();
            auto known = countryNames.constFind(code);
            if (known == countryNames.cend()) known = countryNames.insert(code, countryNameForCode(code));
            const QStringList alternates = alternateNamesOf(city.value(QStringLiteral("alternatenames")));
            const qint64 population = qint64(numberOf(city.value(QStringLiteral("population"))).value_or(0));
            ++id;
            // A stepped statement has to be reset before SQLite accepts new bindings.
            sqlite3_reset(place.stmt);
            sqlite3_bind_int64(place.stmt, 1, id);
            bindText(place.stmt, 2, cityName);
            const QString admin1 = city.value(QStringLiteral("admin1")).toString().simplified();
            const QString admin2 = city.value(QStringLiteral("admin2")).toString().simplified();
            // The division tables use dotted keys: country DE, admin1 "02" and admin2 "091" look
            // up the state as "DE.02" and the county as "DE.02.091".
            const QString stateCode = code + QLatin1Char('.') + admin1;
            bindText(place.stmt, 3, divisionName(countyNames, stateCode + QLatin1Char('.') + admin2, admin2));
            bindText(place.stmt, 4, divisionName(stateNames, stateCode, admin1));
            bindText(place.stmt, 5, *known);
            bindText(place.stmt, 6, code);
            sqlite3_bind_double(place.stmt, 7, *lat);
            sqlite3_bind_double(place.stmt, 8, *lng);
            sqlite3_bind_int64(place.stmt, 9, std::max<qint64>(population, 0));
            bindText(place.stmt, 10, alternates.join(QLatin1Char(',')));
            if (sqlite3_step(place.stmt) != SQLITE_DONE) return failed();
            // One row per distinct folded name of the place, its own first.
            QSet<QString> seen;
            // The own name comes first so that it wins over an alternate with the same folding. If
            // "München" and "Munchen" fold alike, the alternates "Munchen" and "Munich" add only
            // one row, for "Munich", and the first row keeps isPrimary 1.
            const QStringList all = QStringList{cityName} + alternates;
            for (qsizetype i = 0; i < all.size(); ++i) {
                const QString folded = fold(all.at(i));
                if (folded.isEmpty() || seen.contains(folded)) continue;
                seen.insert(folded);
                sqlite3_reset(name.stmt);
                bindText(name.stmt, 1, folded);
                sqlite3_bind_int64(name.stmt, 2, id);
                sqlite3_bind_int(name.stmt, 3, i == 0 ? 1 : 0);
                if (sqlite3_step(name.stmt) != SQLITE_DONE) return failed();
            }
        }
        Statement country;
        if (sqlite3_prepare_v2(db, "INSERT INTO countries VALUES (?1, ?2)", -1, &country.stmt, nullptr) != SQLITE_OK)
            return failed();
        for (auto it = countryNames.cbegin(); it != countryNames.cend(); ++it) {
            for (const QString& folded : countryNamesFolded(it.key(), it.value())) {
                sqlite3_reset(country.stmt);
                bindText(country.stmt, 1, folded);
                bindText(country.stmt, 2, it.key());
                if (sqlite3_step(country.stmt) != SQLITE_DONE) return failed();
            }
        }
    }
    // Building the indexes after the inserts is cheaper than updating them row by row. They serve
    // the two equality lookups of Gazetteer.
    if (!execute(db, "CREATE INDEX names_folded ON names (folded); CREATE INDEX countries_folded ON countries (folded);"
                     "COMMIT;"))
        return failed();
    // The strict close is wanted here: it reports a statement left open, and the file is moved
    // into place only after it succeeded.
    if (sqlite3_close(db) != SQLITE_OK) {
        *problem = sqliteMessage(db);
        sqlite3_close_v2(db);
        return false;
    }
    return true;
}

} // namespace FindCoordinatesWrapperDetail

bool FindCoordinatesWrapper::buildGazetteer(const QByteArray& citiesJson, const QString& path, Platform::Error* error)
{
    return buildGazetteer(GazetteerData{citiesJson, {}, {}}, path, error);
}

bool FindCoordinatesWrapper::buildGazetteer(const GazetteerData& data, const QString& path, Platform::Error* error)
{
    auto malformed = [&](const QString& what, const QJsonParseError& parseError, const QString& shape) {
        const QString reason = parseError.error != QJsonParseError::NoError
                                   ? QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset)
                                   : shape;
        if (error)
            *error = Platform::Error(FindCoordinatesErrorDomain, FindCoordinatesMalformedDataError,
                                     QStringLiteral("The %1 cannot be read: %2.").arg(what, reason));
        return false;
    };
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data.cities, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isArray())
        return malformed(QStringLiteral("cities data"), parseError,
                         QStringLiteral("the document is not an array of places"));
    FindCoordinatesWrapperDetail::DivisionNames divisions[2];
    const QByteArray* sources[2] = {&data.stateNames, &data.countyNames};
    const QString what[2] = {QStringLiteral("state names"), QStringLiteral("county names")};
    for (int i = 0; i < 2; ++i) {
        // An empty source leaves the table unset, so the cities' own values are stored. An empty
        // JSON array is different: it gives a table without entries, and every division name comes
        // out empty.
        if (sources[i]->isEmpty()) continue;
        const QJsonDocument names = QJsonDocument::fromJson(*sources[i], &parseError);
        if (parseError.error != QJsonParseError::NoError || !names.isArray())
            return malformed(what[i], parseError, QStringLiteral("the document is not an array of names"));
        QHash<QString, QString> byCode;
        for (const QJsonValue& entry : names.array()) {
            const QJsonObject o = entry.toObject();
            const QString code = o.value(QStringLiteral("code")).toString().trimmed();
            // Entries without a code are ignored, and for a code listed twice the later name
            // replaces the earlier.
            if (!code.isEmpty()) byCode.insert(code, o.value(QStringLiteral("name")).toString());
        }
        divisions[i] = std::move(byCode);
    }
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath())) {
        if (error)
            *error = Platform::Error(FindCoordinatesErrorDomain, FindCoordinatesWriteError,
                                     QStringLiteral("The folder of \"%1\" cannot be made.").arg(path));
        return false;
    }
    // Built beside the target and moved over it, so that a failure leaves the old file.
    const QString temporary = target.absoluteFilePath() + QStringLiteral(".building-")
                              + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString problem;
    bool ok = FindCoordinatesWrapperDetail::writeGazetteer(document.array(), divisions[0], divisions[1], temporary, &problem);
    if (ok) {
        // QFile::rename() does not overwrite an existing file, hence the C function. The temporary
        // file lies in the target's folder, so the move stays within one file system.
        ok = std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) == 0;
        if (!ok) problem = QStringLiteral("it cannot replace the existing file");
    }
    if (!ok) {
        QFile::remove(temporary);
        if (error)
            *error = Platform::Error(FindCoordinatesErrorDomain, FindCoordinatesWriteError,
                                     QStringLiteral("The gazetteer \"%1\" cannot be written: %2.").arg(path, problem));
    }
    return ok;
}
