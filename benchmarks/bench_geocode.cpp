// bench-geocode: the geocoder over a generated gazetteer of 171,000 places
// and a saved tree of 20,000 places with coordinates. lookup-ms is the median
// time from a search's start to its answer for 200 names of several countries
// and spellings (exact, other case, without diacritics, alternate names, with
// and without a country); gazetteer-open-ms the median time of a fresh
// geocoder's first search to its answer, which opens the gazetteer.

#include "BenchSupport.h"
#include "ModelBenchData.h"

#include "OrvantaCore/Model/ModelClasses.h"
#include "OrvantaCore/Model/OrvantaModel.h"
#include "OrvantaCore/Model/Place.h"
#include "OrvantaCore/Services/FindCoordinatesWrapper.h"
#include "Platform/Base/Error.h"
#include "Platform/Store/ManagedObjectContext.h"
#include "Platform/Store/TextFolding.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace BenchGeocodeDetail {

constexpr int GazetteerPlaces = 171000;
constexpr int TreePlaces = 20000;
constexpr int Lookups = 200;
// Must not exceed Lookups, because the opening rounds take their names from the start of the same
// list of lookups.
constexpr int Opens = 20;

// A deterministic generator, so that every run times the same data.
struct Random {
    // makeGazetteer keeps this seed, while makeTree and makeLookups set 42 and 7 to get streams of
    // their own. Adding, removing or reordering a draw changes all data drawn after it, so timings
    // before and after such a change no longer compare.
    quint64 state = 0x2545F4914F6CDD1DULL;
    quint32 next()
    {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of a generator modulo a power of two repeat after short periods, so the
        // result comes from the top 31 bits.
        return quint32(state >> 33);
    }
    // n must be positive: zero would divide by zero. The result runs from 0 to n - 1.
    int below(int n) { return int(next() % quint32(n)); }
};

const QStringList& syllables()
{
    // The accented syllables give the lookups without diacritics something to fold. None may be
    // empty, since makeName capitalises the first character without a check.
    static const QStringList s = {"ber", "lin", "mün", "chen", "kra", "ków", "san", "jo", "sé", "vil", "le", "burg",
                                  "zé", "ri", "ås", "tor", "ná", "po", "li", "ça", "dor", "ö", "stad", "hei", "ka",
                                  "mar", "ñe", "ro", "ville", "ton", "ham", "wick", "by", "gaard", "ec", "ko"};
    return s;
}

const QStringList& countries()
{
    // makeLookups passes these codes to QLocale to get country names, so a new entry must be a
    // territory code QLocale knows.
    static const QStringList c = {"DE", "FR", "US", "GB", "PL", "SE", "ES", "IT", "BR", "CH",
                                  "AT", "NO", "DK", "NL", "CZ", "MX", "CA", "AU", "PT", "FI"};
    return c;
}

// Joins two or three of the 36 syllables, which gives at most 36² + 36³ = 47,952 different names.
// The 171,000 gazetteer places therefore share names, and only an index identifies one place.
QString makeName(Random& r)
{
    QString name;
    const int parts = 2 + r.below(2);
    for (int i = 0; i < parts; ++i) name += syllables().at(r.below(int(syllables().size())));
    name[0] = name[0].toUpper();
    return name;
}

struct Gazetteer {
    QByteArray json;
    QStringList names;         // every place's own name, by index
    QStringList alternates;    // one alternate name per place that has some
    QStringList countryCodes;  // by index
};

Gazetteer makeGazetteer()
{
    Random r;
    Gazetteer g;
    QJsonArray cities;
    for (int i = 0; i < GazetteerPlaces; ++i) {
        const QString name = makeName(r);
        const QString code = countries().at(r.below(int(countries().size())));
        // Braced initialisers are evaluated left to right, so the draws inside keep a fixed order.
        // Coordinates are written as strings with two decimals: a draw of 4512 gives latitude -60
        // + 45.12 = -14.88.
        QJsonObject city{{"name", name},
                         {"country", code},
                         {"admin1", QStringLiteral("Region %1").arg(r.below(40))},
                         {"admin2", QStringLiteral("District %1").arg(r.below(400))},
                         {"lat", QString::number(-60 + r.below(12000) / 100.0)},
                         {"lng", QString::number(-180 + r.below(36000) / 100.0)}};
        // Every third place, 57,000 in all, gets two comma-separated alternates: a newly made name
        // and its own name in capitals. Just the made one is kept for the lookups, so a position
        // in alternates is not a place's index.
        if (i % 3 == 0) {
            const QString alternate = makeName(r);
            city.insert("alternatenames", alternate + QStringLiteral(",") + name.toUpper());
            g.alternates.append(alternate);
        }
        // Odd-numbered places have no population key at all, rather than a zero.
        if (i % 2 == 0) city.insert("population", 100 + r.below(2000000));
        cities.append(city);
        g.names.append(name);
        g.countryCodes.append(code);
    }
    g.json = QJsonDocument(cities).toJson(QJsonDocument::Compact);
    return g;
}

// Writes the store through a context that ends with this function; main then opens the saved file
// in another context.
void makeTree(const QString& path, const Gazetteer& g)
{
    Platform::ManagedObjectContext context(orvantaModel());
    if (!context.openStore(path, Platform::ManagedObjectContext::OpenMode::CreateIfMissing)) qFatal("tree not made");
    Random r;
    r.state = 42;
    for (int i = 0; i < TreePlaces; ++i) {
        auto* place = static_cast<Place*>(context.insertNewObject(QStringLiteral("Place")).get());
        // Half of the tree's places share a gazetteer name, as real trees do.
        place->setPlace(i % 2 == 0 ? g.names.at(r.below(GazetteerPlaces)) : makeName(r));
        place->setCountry(QStringLiteral("Country %1").arg(r.below(20)));
        Platform::Ref<Coordinate> coordinate = place->createCoordinate();
        coordinate->setLatitude(-60 + r.below(12000) / 100.0);
        coordinate->setLongitude(-180 + r.below(36000) / 100.0);
    }
    if (!context.save()) qFatal("tree not saved");
}

struct Lookup {
    QString place;
    QString country;
};

// Names as users type them: exact, lower case, without diacritics,
// alternate names, with the country's name or code, or none.
QList<Lookup> makeLookups(const Gazetteer& g)
{
    // The form of the name follows i % 5 and the country i % 3. As 5 and 3 share no factor, all 15
    // combinations occur: lookup 7 has its diacritics folded (7 % 5 = 2) and carries a country
    // code (7 % 3 = 1).
    Random r;
    r.state = 7;
    QList<Lookup> lookups;
    for (int i = 0; i < Lookups; ++i) {
        const int index = r.below(GazetteerPlaces);
        QString name = g.names.at(index);
        switch (i % 5) {
        case 0: break;
        case 1: name = name.toLower(); break;
        case 2: name = Platform::foldString(name, Platform::FoldDiacritics); break;
        // The alternate is drawn independently of index, so the country added below need not be
        // that of the place it belongs to.
        case 3: name = g.alternates.at(r.below(int(g.alternates.size()))); break;
        default: name = makeName(r); break; // mostly nowhere
        }
        QString country;
        // The remaining third, where i % 3 is 0, keeps an empty country.
        if (i % 3 == 1) country = g.countryCodes.at(index);
        else if (i % 3 == 2) country = QLocale::territoryToString(QLocale::codeToTerritory(g.countryCodes.at(index)));
        lookups.append({name, country});
    }
    return lookups;
}

// Receives the wrapper's answers and counts them. localResults is the part of results marked as
// coming from the local database.
class Answered : public QObject {
    Q_OBJECT
public:
    int answers = 0;
    qint64 results = 0;
    qint64 localResults = 0;
    Q_INVOKABLE void foundCoordinates(const QVariantList& list, const QString&, const QString&, bool)
    {
        ++answers;
        results += list.size();
        for (const QVariant& v : list)
            if (v.toMap().value(FindCoordinatesKeys::isFromLocalDatabase).toBool()) ++localResults;
    }
};

// Runs one search to its answer, spinning the event loop meanwhile. The receiver must be called
// for every search, since nothing else ends the wait.
double timeLookup(FindCoordinatesWrapper& wrapper, Answered& answered, const Lookup& lookup)
{
    // Read before the search starts, so an answer delivered within findCoordinates itself also
    // ends the loop.
    const int before = answered.answers;
    const auto start = std::chrono::steady_clock::now();
    wrapper.findCoordinates(lookup.place, lookup.country, QString(), QString(), &answered, 0);
    while (answered.answers == before) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return Bench::millisecondsSince(start);
}

} // namespace BenchGeocodeDetail

int main(int argc, char** argv)
{
    using namespace BenchGeocodeDetail;
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString treePath = ModelBench::prepareRun(dir.path());
    const bool verbose = qEnvironmentVariableIsSet("BENCH_VERBOSE");

    auto start = std::chrono::steady_clock::now();
    const Gazetteer g = makeGazetteer();
    const QString gazetteerPath = dir.filePath(QStringLiteral("cities.sqlite"));
    Platform::Error error;
    if (!FindCoordinatesWrapper::buildGazetteer(g.json, gazetteerPath, &error))
        qFatal("%s", qPrintable(error.description()));
    // This time covers generating the places and their JSON as well as building the database.
    if (verbose) Bench::report(QStringLiteral("build-gazetteer-seconds"), Bench::secondsSince(start));
    start = std::chrono::steady_clock::now();
    makeTree(treePath, g);
    if (verbose) Bench::report(QStringLiteral("make-tree-seconds"), Bench::secondsSince(start));

    Platform::ManagedObjectContext context(orvantaModel());
    ModelBench::openSavedTree(context, treePath);
    const QList<Lookup> lookups = makeLookups(g);

    std::vector<double> opens;
    for (int i = 0; i < Opens; ++i) {
        // A new wrapper each round, so that every timed search includes opening the gazetteer.
        FindCoordinatesWrapper fresh(&context);
        fresh.setGazetteerPath(gazetteerPath);
        Answered answered;
        opens.push_back(timeLookup(fresh, answered, lookups.at(i)));
    }

    FindCoordinatesWrapper wrapper(&context);
    wrapper.setGazetteerPath(gazetteerPath);
    Answered answered;
    timeLookup(wrapper, answered, lookups.at(0)); // opens the gazetteer
    std::vector<double> times;
    // Drops what the warm-up search found, so the averages below cover exactly the timed lookups.
    // The answers counter can stay as it is, because timeLookup looks only for a change in it.
    answered.results = 0;
    answered.localResults = 0;
    for (const Lookup& lookup : lookups) times.push_back(timeLookup(wrapper, answered, lookup));

    Bench::report(QStringLiteral("lookup-ms"), Bench::median(times));
    Bench::report(QStringLiteral("gazetteer-open-ms"), Bench::median(opens));
    if (verbose) {
        Bench::report(QStringLiteral("lookup-max-ms"), *std::max_element(times.begin(), times.end()));
        Bench::report(QStringLiteral("results-per-lookup"), double(answered.results) / Lookups, 1);
        Bench::report(QStringLiteral("tree-results-per-lookup"), double(answered.localResults) / Lookups, 2);
    }
    return 0;
}

#include "bench_geocode.moc"
