#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

namespace Platform {
class ManagedObjectContext;
class Error;
} // namespace Platform

// Result keys of the geocoder: "place", "county", "state", "country" (texts),
// "latitude", "longitude" (doubles, negative south and west), "population"
// (qint64, 0 when unknown), "isFromLocalDatabase" (bool: one of the tree's own
// places rather than a gazetteer proposal) and "alternatenames" (the other
// names of a gazetteer place, comma-separated without spaces; empty for the
// tree's places).
namespace FindCoordinatesKeys {
inline const QString place = QStringLiteral("place");
inline const QString county = QStringLiteral("county");
inline const QString state = QStringLiteral("state");
inline const QString country = QStringLiteral("country");
inline const QString latitude = QStringLiteral("latitude");
inline const QString longitude = QStringLiteral("longitude");
inline const QString population = QStringLiteral("population");
inline const QString isFromLocalDatabase = QStringLiteral("isFromLocalDatabase");
inline const QString alternatenames = QStringLiteral("alternatenames");
} // namespace FindCoordinatesKeys

// Errors of buildGazetteer.
inline const QString FindCoordinatesErrorDomain = QStringLiteral("OrvantaFindCoordinatesErrorDomain");
enum FindCoordinatesErrorCode { FindCoordinatesMalformedDataError = 1, FindCoordinatesWriteError = 2 };

// The geocoder: finds coordinates for a place name in two sources, the tree's
// own places that have a coordinate (searched on the main thread through the
// context) and the gazetteer, a read-only SQLite file of the world's cities
// (searched on a worker thread of the wrapper with a connection of its own;
// nothing of the context leaves the main thread). Names match ignoring case
// and diacritics (the store's fold); gazetteer places also match by their
// alternate names.
//
// Each search answers exactly once, later, on the main thread, by calling the
// delegate's informal method
//   Q_INVOKABLE void foundCoordinates(const QVariantList& results,
//       const QString& placeName, const QString& countryName, bool didMatchCountryName);
// with the result dictionaries (see FindCoordinatesKeys), the searched place
// and country names, and whether some result lies in the given country. The
// tree's places come first, then the gazetteer's; each source is ranked:
// results in the given country before others, then those in the given state
// and county, then places whose own name (not an alternate one) matches, then
// by population (largest first). A result is left out when a tree place gives
// the same name, country and coordinate. An empty place name finds nothing
// (and still answers once).
//
// Without a gazetteer file, or with one that cannot be read, the search
// answers the tree's places only; the reason is logged once per wrapper
// ("Geocoder: ...").
//
// Main thread only. Destroying the wrapper cancels its search and waits for
// the worker's current query (a few milliseconds) to end.
class FindCoordinatesWrapper : public QObject {
public:
    // The setting holding the gazetteer's path; absent or empty: the default.
    static const QString gazetteerPathKey; // "GeocoderGazetteerPath"
    // "<data folder>/Gazetteer/cities.sqlite" (see Platform::AppPaths): where
    // a user puts a gazetteer of their own.
    static QString defaultGazetteerPath();
    // The gazetteer shipped with the application, read when the data folder
    // has none. The application sets it at start-up; empty (the default):
    // none.
    static void setBundledGazetteerPath(const QString& path);
    static QString bundledGazetteerPath();
    // The setting's path; else the data folder's file when it exists; else
    // the bundled file when it exists; else the data folder's path.
    static QString gazetteerPathFromSettings();

    // context may be null (gazetteer only); it must outlive the wrapper or be
    // cleared with setManagedObjectContext(nullptr) before it goes.
    explicit FindCoordinatesWrapper(Platform::ManagedObjectContext* context, QObject* parent = nullptr);
    ~FindCoordinatesWrapper() override;

    Platform::ManagedObjectContext* managedObjectContext() const { return context_; }
    void setManagedObjectContext(Platform::ManagedObjectContext* context);

    // The gazetteer file this wrapper reads: gazetteerPathFromSettings() when
    // made; changing it takes effect from the next search.
    QString gazetteerPath() const;
    void setGazetteerPath(const QString& path);

    // Starts a search (cancelling the running one). Names may be empty;
    // searchMode 0 is the only mode (others behave alike). The delegate is
    // held weakly: a delegate gone before the answer gets nothing.
    void findCoordinates(const QString& placeName, const QString& countryName, const QString& countyName,
                         const QString& stateName, QObject* delegate, qint64 searchMode = 0);
    // Cancels the running search: no callback arrives for it. Harmless
    // without one.
    void cancelFindCoordinates();
    // A search is running (started, not yet answered nor cancelled).
    bool isSearching() const;

    // What a gazetteer is built from.
    struct GazetteerData {
        // The places: an array of objects with "name", "country" (ISO code;
        // its English name is stored as the country), "admin1", "admin2" (the
        // state and county), "lat", "lng" (numbers or numeric texts) and, when
        // present, "alternatenames" (comma-separated text or an array of
        // texts) and "population". An entry without a name or a valid
        // coordinate is skipped.
        QByteArray cities;
        // Optional names of the states and counties by code: arrays of
        // {"code", "name"}, a state's code "<country>.<admin1>", a county's
        // "<country>.<admin1>.<admin2>". When given, a place's admin1 or admin2
        // is replaced by its name, or left empty when the code is unknown (a
        // bare code means nothing to a reader and never agrees with a state a
        // user typed). When absent, admin1 and admin2 are stored as given.
        QByteArray stateNames;
        QByteArray countyNames;
    };
    // Builds a gazetteer file at path. Replaces an existing file only when the
    // whole build succeeds; false with error (and nothing written) for
    // malformed JSON or a file that cannot be written.
    static bool buildGazetteer(const GazetteerData& data, const QString& path, Platform::Error* error = nullptr);
    // The places alone, their states and counties as given.
    static bool buildGazetteer(const QByteArray& citiesJson, const QString& path, Platform::Error* error = nullptr);

    struct Worker; // the gazetteer's thread, connection and queue

private:
    void deliver(quint64 generation, const QVariantList& gazetteerResults, bool gazetteerMatchedCountry);

    Platform::ManagedObjectContext* context_ = nullptr;
    QString gazetteerPath_;
    std::shared_ptr<Worker> worker_;
    quint64 generation_ = 0;   // of the running search; bumped by each start and cancel
    bool searching_ = false;
    QPointer<QObject> delegate_;
    QVariantList localResults_;
    bool localMatchedCountry_ = false;
    QString placeName_;
    QString countryName_;
};
