/*
 * Tests the search for a place's coordinates in two sources, a gazetteer file built from JSON and
 * the places of the open tree. The fixture builds a small gazetteer before each test; find() then
 * starts a search, runs the main thread's event queue until the recorder has its answer, and
 * describe() shortens the results to strings that can be compared in order. Answers arrive through
 * that queue, so none is seen until a test processes events, and the cancellation tests depend on
 * this. The other tests cover ranking, unreadable files, the choice of gazetteer path and failed
 * builds.
 */
#include "OrvantaCore/Services/FindCoordinatesWrapper.h"

#include "OrvantaCore/Model/Place.h"
#include "Platform/Base/Error.h"
#include "Platform/Base/UserDefaults.h"
#include "OrvantaCore/TreeFixture.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include <cmath>

namespace FindCoordinatesWrapperTestDetail {

namespace Keys = FindCoordinatesKeys;

// Records every answer with the thread it came on.
class Recorder : public QObject {
    Q_OBJECT
public:
    struct Answer {
        QVariantList results;
        QString placeName;
        QString countryName;
        bool didMatchCountryName = false;
        bool onMainThread = false;
    };
    QList<Answer> answers;

    // Called by name through the meta-object, as the class implements no delegate interface, so
    // name and parameter types have to stay as they are.
    Q_INVOKABLE void foundCoordinates(const QVariantList& results, const QString& placeName,
                                      const QString& countryName, bool didMatchCountryName)
    {
        // The application object lives in the main thread, so comparing its thread with the
        // current one tells whether the answer was delivered there.
        answers.append({results, placeName, countryName, didMatchCountryName,
                        QThread::currentThread() == QCoreApplication::instance()->thread()});
    }
};

// Runs the main thread's queue until the condition holds (or a generous limit,
// so that a lost answer fails instead of hanging).
bool spinUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        // The limit is 20 seconds. The condition is tested first on each round, so an answer that
        // has come in is not lost to the clock.
        if (timer.elapsed() > 20000) return false;
        // This is what delivers the answer: queued calls to objects of the main thread run only
        // while its events are processed.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Lets queued calls that are late (a cancelled search's) arrive, if any would.
void drainQueue()
{
    // That nothing arrives cannot be waited for, so this allows a fixed time instead: 20 rounds of
    // 5 ms, at least 100 ms, with the queue emptied after each pause.
    for (int i = 0; i < 20; ++i) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
}

// A tiny cities file: two Parises, names with diacritics, an alternate
// name, and entries the builder must skip.
const char* const kCities = R"([
  {"name": "Paris", "country": "FR", "admin1": "Île-de-France", "admin2": "Paris", "lat": "48.85341", "lng": "2.3488", "population": 2138551},
  {"name": "Paris", "country": "US", "admin1": "Texas", "admin2": "Lamar", "lat": 33.66094, "lng": -95.55551, "population": 24171},
  {"name": "Paris", "country": "US", "admin1": "Tennessee", "admin2": "Henry", "lat": 36.302, "lng": -88.32671, "population": 10156},
  {"name": "Zürich", "country": "CH", "admin1": "Zurich", "admin2": "Bezirk Zürich", "lat": 47.36667, "lng": 8.55, "population": 341730, "alternatenames": "Zurich,Zuerich,Turicum"},
  {"name": "München", "country": "DE", "admin1": "Bavaria", "admin2": "Upper Bavaria", "lat": 48.13743, "lng": 11.57549, "alternatenames": ["Munich", "Monaco di Baviera"]},
  {"name": "Munich", "country": "US", "admin1": "North Dakota", "admin2": "Cavalier", "lat": 48.66834, "lng": -98.83569, "population": 210},
  {"name": "Kraków", "country": "PL", "admin1": "Lesser Poland", "admin2": "", "lat": 50.06143, "lng": 19.93658, "population": 755050},
  {"name": "", "country": "FR", "lat": 1, "lng": 1},
  {"name": "Nowhere", "country": "FR", "lat": 95, "lng": 1},
  {"name": "Noplace", "country": "FR", "lat": "north", "lng": 1}
])";

class FindCoordinatesWrapperTest : public TreeFixture {
protected:
    void SetUp() override
    {
        TreeFixture::SetUp();
        // The file gets a folder to itself, because the test of failed builds lists that folder
        // and expects to find this one file.
        gazetteer = QDir(Testing::testRoot()).filePath(QStringLiteral("gazetteer/cities.sqlite"));
        Platform::Error error;
        // A fatal failure in SetUp keeps the test body from running, so no test searches a
        // gazetteer that was not built.
        ASSERT_TRUE(FindCoordinatesWrapper::buildGazetteer(QByteArray(kCities), gazetteer, &error))
            << error.description().toStdString();
    }

    // Adds a place to the tree's context. A latitude of NaN means no coordinate is created, and
    // the longitude is then ignored; 0 is an ordinary value and does create one.
    Platform::Ref<Place> addPlace(const QString& name, const QString& country, double latitude, double longitude)
    {
        auto place = Platform::Ref<Place>(dynamic_cast<Place*>(context->insertNewObject(QStringLiteral("Place")).get()));
        place->setPlace(name);
        place->setCountry(country);
        if (!std::isnan(latitude)) {
            Platform::Ref<Coordinate> coordinate = place->createCoordinate();
            coordinate->setLatitude(latitude);
            coordinate->setLongitude(longitude);
        }
        return place;
    }

    // One search to its answer.
    Recorder::Answer find(FindCoordinatesWrapper& wrapper, const QString& place, const QString& country = {},
                          const QString& county = {}, const QString& state = {})
    {
        // The recorder is a local and the delegate of this search, so the queue is drained before
        // it goes out of scope. That also lets a second answer show up in the count below.
        Recorder recorder;
        wrapper.findCoordinates(place, country, county, state, &recorder, 0);
        EXPECT_TRUE(spinUntil([&] { return !recorder.answers.isEmpty(); }));
        drainQueue();
        EXPECT_EQ(recorder.answers.size(), 1);
        // value(0) yields an empty answer when none came, so a timeout ends in failed expectations
        // instead of an index out of range.
        return recorder.answers.value(0);
    }

    // Writes each result as place/country/state, with "/local" added for one from the tree. An
    // empty state leaves its slash standing, so a tree place without one reads "PARÍS/United
    // States//local".
    static QStringList describe(const QVariantList& results)
    {
        QStringList list;
        for (const QVariant& v : results) {
            const QVariantMap r = v.toMap();
            // Passing the four strings in one arg() call replaces them in a single pass, so a
            // percent sign inside a name is not taken for a placeholder.
            list.append(QStringLiteral("%1/%2/%3%4")
                            .arg(r.value(Keys::place).toString(), r.value(Keys::country).toString(),
                                 r.value(Keys::state).toString(),
                                 r.value(Keys::isFromLocalDatabase).toBool() ? QStringLiteral("/local") : QString()));
        }
        return list;
    }

    QString gazetteer;
};

TEST_F(FindCoordinatesWrapperTest, FindsGazetteerPlacesByFoldedAndAlternateNames)
{
    FindCoordinatesWrapper wrapper(context.get());
    wrapper.setGazetteerPath(gazetteer);
    struct Case {
        const char* place;
        const char* country;
        QStringList expected;
    };
    // Names have to match as a whole once case, diacritics and outer spaces are set aside:
    // "zurich" finds Zürich, "Pari" finds nothing. The data holds country codes while the results
    // carry English names, so "CH" comes back as Switzerland. A search without a match, or without
    // a place name, still answers, with an empty list.
    const QList<Case> cases{
        {"Zürich", "", {"Zürich/Switzerland/Zurich"}},
        {"zurich", "", {"Zürich/Switzerland/Zurich"}},          // no diacritics, lower case
        {"  ZÜRICH ", "", {"Zürich/Switzerland/Zurich"}},       // spaces around
        {"Turicum", "", {"Zürich/Switzerland/Zurich"}},         // alternate name
        {"krakow", "Poland", {"Kraków/Poland/Lesser Poland"}},
        {"Monaco di Baviera", "", {"München/Germany/Bavaria"}}, // alternate name given as an array
        {"Berlin", "", {}},
        {"Pari", "", {}}, // no prefix matches
        {"", "France", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        const Recorder::Answer answer = find(wrapper, QString::fromUtf8(c.place), QString::fromUtf8(c.country));
        EXPECT_EQ(describe(answer.results), c.expected);
        // The answer repeats the question exactly as asked: "  ZÜRICH " comes back with its spaces
        // and capitals, not in the folded form used for matching.
        EXPECT_EQ(answer.placeName, QString::fromUtf8(c.place));
        EXPECT_EQ(answer.countryName, QString::fromUtf8(c.country));
    }

    // Found by an alternate name, yet the result carries the full record of the city, its
    // alternate names included.
    const QVariantMap zurich = find(wrapper, QStringLiteral("Zuerich")).results.value(0).toMap();
    EXPECT_DOUBLE_EQ(zurich.value(Keys::latitude).toDouble(), 47.36667);
    EXPECT_DOUBLE_EQ(zurich.value(Keys::longitude).toDouble(), 8.55);
    EXPECT_EQ(zurich.value(Keys::population).toLongLong(), 341730);
    EXPECT_EQ(zurich.value(Keys::county).toString(), QStringLiteral("Bezirk Zürich"));
    EXPECT_EQ(zurich.value(Keys::alternatenames).toString(), QStringLiteral("Zurich,Zuerich,Turicum"));
    EXPECT_FALSE(zurich.value(Keys::isFromLocalDatabase).toBool());
}

TEST_F(FindCoordinatesWrapperTest, RanksTheGivenCountryAndDivisionFirstThenPopulation)
{
    FindCoordinatesWrapper wrapper(context.get());
    wrapper.setGazetteerPath(gazetteer);
    struct Case {
        const char* place;
        const char* country;
        const char* county;
        const char* state;
        QStringList expected;
        bool didMatchCountry;
    };
    // With no country the three Parises follow by population: 2138551, 24171, 10156. Naming the
    // United States moves its two ahead of the far larger French one, and the state Tennessee or
    // the county Henry then lifts 10156 above 24171. The country also outweighs the kind of name:
    // Munich with Germany puts München, known as Munich only by an alternate name, above the
    // American town. Places outside the country move down but are not dropped.
    const QList<Case> cases{
        {"Paris", "", "", "", {"Paris/France/Île-de-France", "Paris/United States/Texas", "Paris/United States/Tennessee"}, false},
        {"Paris", "United States", "", "", {"Paris/United States/Texas", "Paris/United States/Tennessee", "Paris/France/Île-de-France"}, true},
        {"paris", "us", "", "Tennessee", {"Paris/United States/Tennessee", "Paris/United States/Texas", "Paris/France/Île-de-France"}, true},
        {"Paris", "United States", "Henry", "", {"Paris/United States/Tennessee", "Paris/United States/Texas", "Paris/France/Île-de-France"}, true},
        // A wrong country still proposes the name's places, saying it matched none.
        {"Paris", "Germany", "", "", {"Paris/France/Île-de-France", "Paris/United States/Texas", "Paris/United States/Tennessee"}, false},
        // An own name ranks above an alternate one, a small town above a big city's other name.
        {"Munich", "", "", "", {"Munich/United States/North Dakota", "München/Germany/Bavaria"}, false},
        {"Munich", "Germany", "", "", {"München/Germany/Bavaria", "Munich/United States/North Dakota"}, true},
        // The country's name in a language spoken there, or its code.
        {"Munich", "Deutschland", "", "", {"München/Germany/Bavaria", "Munich/United States/North Dakota"}, true},
        {"Munich", "de", "", "", {"München/Germany/Bavaria", "Munich/United States/North Dakota"}, true},
        {"Munich", "Germania", "", "", {"Munich/United States/North Dakota", "München/Germany/Bavaria"}, false},
    };
    for (const Case& c : cases) {
        // Names the failing row by its four inputs, since several rows share the same place.
        SCOPED_TRACE(std::string(c.place) + " " + c.country + " " + c.county + " " + c.state);
        const Recorder::Answer answer = find(wrapper, QString::fromUtf8(c.place), QString::fromUtf8(c.country),
                                             QString::fromUtf8(c.county), QString::fromUtf8(c.state));
        EXPECT_EQ(describe(answer.results), c.expected);
        // The flag is false both when no country was given and when the one given fits none of the
        // places, as with Paris and Germany.
        EXPECT_EQ(answer.didMatchCountryName, c.didMatchCountry);
    }
}

TEST_F(FindCoordinatesWrapperTest, AnswersTheTreesOwnPlacesFirstAndOnTheMainThread)
{
    // This lies about 0.003 degrees from the gazetteer's Paris in both directions, and its country
    // is spelled in German. Recognising the two as one place therefore cannot rest on equal
    // numbers or equal country text.
    addPlace(QStringLiteral("Paris"), QStringLiteral("Frankreich"), 48.8566, 2.3522);     // the gazetteer's Paris, FR
    addPlace(QStringLiteral("PARÍS"), QStringLiteral("United States"), 0, 0);              // exactly 0 is a coordinate
    addPlace(QStringLiteral("Paris"), QStringLiteral("Canada"), std::nan(""), 0);           // no coordinate
    addPlace(QStringLiteral("Parisville"), QStringLiteral("France"), 1, 1);                 // another name

    FindCoordinatesWrapper wrapper(context.get());
    wrapper.setGazetteerPath(gazetteer);
    // Of the four places added, two can answer. The Canadian one has no coordinate to offer, and
    // Parisville is a different name.
    const Recorder::Answer answer = find(wrapper, QStringLiteral("paris"), QStringLiteral("United States"));
    EXPECT_TRUE(answer.onMainThread);
    EXPECT_TRUE(answer.didMatchCountryName);
    // The tree's place at the gazetteer's Paris is not proposed twice.
    EXPECT_EQ(describe(answer.results),
              (QStringList{"PARÍS/United States//local", "Paris/Frankreich//local", "Paris/United States/Texas",
                           "Paris/United States/Tennessee"}));
    const QVariantMap local = answer.results.value(0).toMap();
    // Checked before the value, because a missing latitude would also convert to 0.0 and pass the
    // next line.
    EXPECT_TRUE(local.value(Keys::latitude).isValid());
    EXPECT_EQ(local.value(Keys::latitude).toDouble(), 0.0);
    EXPECT_EQ(local.value(Keys::population).toLongLong(), 0);
    EXPECT_EQ(local.value(Keys::alternatenames).toString(), QString());
}

TEST_F(FindCoordinatesWrapperTest, CancelledOrSupersededSearchesNeverAnswer)
{
    addPlace(QStringLiteral("Paris"), QStringLiteral("France"), 48.8566, 2.3522);
    FindCoordinatesWrapper wrapper(context.get());
    wrapper.setGazetteerPath(gazetteer);

    Recorder cancelled;
    wrapper.findCoordinates(QStringLiteral("Paris"), {}, {}, {}, &cancelled, 0);
    // No events have been processed since the search began, so its answer cannot have been
    // delivered and the wrapper has to count as searching.
    EXPECT_TRUE(wrapper.isSearching());
    wrapper.cancelFindCoordinates();
    EXPECT_FALSE(wrapper.isSearching());
    drainQueue();
    EXPECT_TRUE(cancelled.answers.isEmpty());

    // A new search replaces the running one: only the last answers.
    Recorder first, second;
    wrapper.findCoordinates(QStringLiteral("Paris"), {}, {}, {}, &first, 0);
    // Started without processing events in between, so the first search is replaced before it
    // could deliver anything. Different place names make it plain which search answered.
    wrapper.findCoordinates(QStringLiteral("Zürich"), {}, {}, {}, &second, 0);
    ASSERT_TRUE(spinUntil([&] { return !second.answers.isEmpty(); }));
    drainQueue();
    EXPECT_TRUE(first.answers.isEmpty());
    ASSERT_EQ(second.answers.size(), 1);
    EXPECT_EQ(describe(second.answers[0].results), QStringList{"Zürich/Switzerland/Zurich"});
    EXPECT_FALSE(wrapper.isSearching());

    // An answer already queued when the next search starts is dropped: the
    // pause lets the worker finish and post before the main thread reads it.
    Recorder queued, latest;
    wrapper.findCoordinates(QStringLiteral("Paris"), {}, {}, {}, &queued, 0);
    // Sleeping blocks the main thread without running its queue, so an answer posted meanwhile
    // stays there undelivered. This differs from the case above, where the worker may not have
    // finished yet.
    QThread::msleep(200);
    wrapper.findCoordinates(QStringLiteral("Kraków"), {}, {}, {}, &latest, 0);
    ASSERT_TRUE(spinUntil([&] { return !latest.answers.isEmpty(); }));
    drainQueue();
    EXPECT_TRUE(queued.answers.isEmpty());
    ASSERT_EQ(latest.answers.size(), 1);
    EXPECT_EQ(describe(latest.answers[0].results), QStringList{"Kraków/Poland/Lesser Poland"});

    // The same after a cancel.
    Recorder cancelledLate;
    wrapper.findCoordinates(QStringLiteral("Paris"), {}, {}, {}, &cancelledLate, 0);
    QThread::msleep(200);
    // Stopping the worker is not enough here: an answer that is already in the queue has to be
    // discarded when its turn comes.
    wrapper.cancelFindCoordinates();
    drainQueue();
    EXPECT_TRUE(cancelledLate.answers.isEmpty());

    // A wrapper destroyed mid-search answers nothing, and a delegate gone early gets nothing.
    Recorder orphan;
    {
        FindCoordinatesWrapper shortLived(context.get());
        shortLived.setGazetteerPath(gazetteer);
        // The wrapper is destroyed at the end of this block while the recorder lives on, so the
        // silence checked at the end is the wrapper's doing and not that of a missing delegate.
        shortLived.findCoordinates(QStringLiteral("Paris"), {}, {}, {}, &orphan, 0);
    }
    {
        // The opposite case: the delegate is destroyed before events are processed and the wrapper
        // stays. The wrapper must not call it, yet must still finish its search.
        auto gone = std::make_unique<Recorder>();
        wrapper.findCoordinates(QStringLiteral("Paris"), {}, {}, {}, gone.get(), 0);
    }
    // With the delegate gone there is no answer to wait for, so the end of the search is taken
    // from the wrapper itself.
    ASSERT_TRUE(spinUntil([&] { return !wrapper.isSearching(); }));
    drainQueue();
    EXPECT_TRUE(orphan.answers.isEmpty());
}

TEST_F(FindCoordinatesWrapperTest, WithoutAReadableGazetteerAnswersLocalPlacesAndSaysWhyOnce)
{
    // The one match that does not depend on a gazetteer. It has to be found in every case below,
    // whatever is wrong with the file.
    addPlace(QStringLiteral("Zürich"), QStringLiteral("Schweiz"), 47.37, 8.54);
    const QString broken = QDir(Testing::testRoot()).filePath(QStringLiteral("broken.sqlite"));
    {
        // The inner block closes the file, and so writes it out, before a search opens it. The
        // file exists and has content, so it tests "cannot be read" rather than "no gazetteer".
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray("this is not a database at all, only text pretending to be one").repeated(100));
    }
    // A valid database with the wrong content: that SQLite can open a file is not enough for it to
    // count as a gazetteer.
    const QString otherDatabase = path(); // a SQLite file, but the tree's, not a gazetteer
    struct Case {
        QString path;
        const char* logged;
    };
    const QList<Case> cases{
        {QDir(Testing::testRoot()).filePath(QStringLiteral("missing/cities.sqlite")), "Geocoder: no gazetteer at"},
        {broken, "cannot be read"},
        {otherDatabase, "cannot be read"},
        {QString(), "Geocoder: no gazetteer at"},
    };
    ASSERT_TRUE(context->save());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // Cleared for each case, so that the count of one below covers this wrapper's messages
        // alone.
        Testing::clearCapturedLog();
        FindCoordinatesWrapper wrapper(context.get());
        wrapper.setGazetteerPath(c.path);
        // Two searches with one wrapper: both have to give the local place, but the problem is
        // logged only the first time. The next case makes a new wrapper, which logs again.
        for (int round = 0; round < 2; ++round) {
            const Recorder::Answer answer = find(wrapper, QStringLiteral("zurich"));
            EXPECT_EQ(describe(answer.results), QStringList{"Zürich/Schweiz//local"});
        }
        EXPECT_TRUE(Testing::logContains(QString::fromUtf8(c.logged))) << Testing::capturedLog().join('\n').toStdString();
        EXPECT_EQ(Testing::capturedLog().filter(QStringLiteral("Geocoder:")).size(), 1)
            << Testing::capturedLog().join('\n').toStdString();
    }

    // A file put in place later is read from the next search on.
    FindCoordinatesWrapper wrapper(context.get());
    wrapper.setGazetteerPath(QDir(Testing::testRoot()).filePath(QStringLiteral("later.sqlite")));
    // Turicum is an alternate name in the gazetteer and not the name of a place in the tree, so
    // the change from 0 to 1 results can only come from the new file.
    EXPECT_EQ(find(wrapper, QStringLiteral("Turicum")).results.size(), 0);
    // Built at the path the wrapper already holds and has failed to read once. That failure must
    // not be remembered as final, since the same wrapper searches again.
    ASSERT_TRUE(FindCoordinatesWrapper::buildGazetteer(QByteArray(kCities), wrapper.gazetteerPath()));
    EXPECT_EQ(find(wrapper, QStringLiteral("Turicum")).results.size(), 1);
}

TEST_F(FindCoordinatesWrapperTest, GazetteerPathComesFromTheSettingTheDataFolderOrTheBundledFile)
{
    // The bundled path is static and would carry over into later tests. A destructor resets it
    // even when a failed ASSERT leaves the test early.
    struct BundledReset {
        ~BundledReset() { FindCoordinatesWrapper::setBundledGazetteerPath(QString()); }
    } reset;
    const QString own = FindCoordinatesWrapper::defaultGazetteerPath();
    EXPECT_TRUE(own.startsWith(Testing::testRoot()));
    // Nothing anywhere: the data folder's path, so that the log names it.
    EXPECT_EQ(FindCoordinatesWrapper(nullptr).gazetteerPath(), own);
    // A bundled path counts only if there is a file at it: with this missing one the choice falls
    // back to the data folder's path.
    FindCoordinatesWrapper::setBundledGazetteerPath(QDir(Testing::testRoot()).filePath(QStringLiteral("missing.sqlite")));
    EXPECT_EQ(FindCoordinatesWrapper(nullptr).gazetteerPath(), own);

    // The bundled file while the data folder has none; the user's own over it.
    FindCoordinatesWrapper::setBundledGazetteerPath(gazetteer);
    {
        FindCoordinatesWrapper wrapper(nullptr); // no tree: the gazetteer alone
        EXPECT_EQ(wrapper.gazetteerPath(), gazetteer);
        EXPECT_EQ(describe(find(wrapper, QStringLiteral("krakow")).results), QStringList{"Kraków/Poland/Lesser Poland"});
    }
    // Creating the file is enough to change the outcome: the bundled path is still set, but a file
    // in the data folder goes before it.
    ASSERT_TRUE(FindCoordinatesWrapper::buildGazetteer(QByteArray(R"([{"name": "Own", "country": "FR", "lat": 1, "lng": 1}])"), own));
    EXPECT_EQ(FindCoordinatesWrapper(nullptr).gazetteerPath(), own);

    // The setting over both.
    const QString set = QDir(Testing::testRoot()).filePath(QStringLiteral("set.sqlite"));
    // The setting wins even though this test creates no file at that path, unlike the bundled
    // path, which is passed over when its file is missing.
    Platform::UserDefaults::standardUserDefaults()->setObject(set, FindCoordinatesWrapper::gazetteerPathKey);
    EXPECT_EQ(FindCoordinatesWrapper(nullptr).gazetteerPath(), set);
}

TEST_F(FindCoordinatesWrapperTest, StateAndCountyCodesBecomeTheirNames)
{
    FindCoordinatesWrapper::GazetteerData data;
    // The codes are joined with dots to look up the names: "US" and "TX" give "US.TX", Texas, and
    // with "277" added "US.TX.277", Lamar County. "AW.00" is in neither list, which is the unknown
    // code tested below. Kentucky stands before Arkansas here, so their order in the results has
    // to come from sorting.
    data.cities = R"([
      {"name": "Paris", "country": "FR", "admin1": "11", "admin2": "75", "lat": 48.85341, "lng": 2.3488, "population": 2138551},
      {"name": "Paris", "country": "US", "admin1": "TX", "admin2": "277", "lat": 33.66094, "lng": -95.55551, "population": 24171},
      {"name": "Paris", "country": "US", "admin1": "KY", "admin2": "", "lat": 38.2098, "lng": -84.25299},
      {"name": "Paris", "country": "AW", "admin1": "00", "admin2": "", "lat": 12.5, "lng": -70.0},
      {"name": "Paris", "country": "US", "admin1": "AR", "admin2": "", "lat": 35.29203, "lng": -93.72992}
    ])";
    data.stateNames = R"([{"code": "FR.11", "name": "Île-de-France"}, {"code": "US.TX", "name": "Texas"},
                          {"code": "US.KY", "name": "Kentucky"}, {"code": "US.AR", "name": "Arkansas"}])";
    data.countyNames = R"([{"code": "FR.11.75", "name": "Paris"}, {"code": "US.TX.277", "name": "Lamar County"}])";
    Platform::Error error;
    ASSERT_TRUE(FindCoordinatesWrapper::buildGazetteer(data, gazetteer, &error)) << error.description().toStdString();
    FindCoordinatesWrapper wrapper(nullptr);
    wrapper.setGazetteerPath(gazetteer);
    // An unknown code is left empty, not shown as a code. Without population
    // (most of the data) places follow by country, state and county.
    EXPECT_EQ(describe(find(wrapper, QStringLiteral("Paris")).results),
              (QStringList{"Paris/France/Île-de-France", "Paris/United States/Texas", "Paris/Aruba/",
                           "Paris/United States/Arkansas", "Paris/United States/Kentucky"}));
    // Country and state together bring the Texan Paris to the front, so the first result is the
    // one whose county is checked.
    const QVariantMap texas = find(wrapper, QStringLiteral("Paris"), QStringLiteral("United States"), {}, QStringLiteral("Texas"))
                                  .results.value(0).toMap();
    EXPECT_EQ(texas.value(Keys::county).toString(), QStringLiteral("Lamar County"));

    // Names that cannot be read fail the build and leave the file as it was.
    data.countyNames = "[{\"code\": ";
    EXPECT_FALSE(FindCoordinatesWrapper::buildGazetteer(data, gazetteer, &error));
    EXPECT_EQ(error.code(), FindCoordinatesMalformedDataError);
    // The message has to say which of the three inputs was at fault, as the error code is the same
    // as for malformed cities.
    EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("county names"))) << error.localizedDescription().toStdString();
    // All five places are still found, so the earlier gazetteer survived the failed build and can
    // be searched.
    EXPECT_EQ(find(wrapper, QStringLiteral("Paris")).results.size(), 5);
}

TEST_F(FindCoordinatesWrapperTest, BuildingFromBadDataFailsAndKeepsTheExistingFile)
{
    // Read inside a lambda so that the file is closed again before the builds below try to replace
    // it. If it cannot be opened the result is empty, which the next check catches.
    const QByteArray before = [&] {
        QFile f(gazetteer);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());
    // The first input is broken off and cannot be parsed. The second is complete JSON, but an
    // object where a list of cities is expected; both count as malformed.
    for (const QByteArray& bad : {QByteArray("[{\"name\": \"Paris\""), QByteArray("{\"name\": \"Paris\"}")}) {
        Platform::Error error;
        EXPECT_FALSE(FindCoordinatesWrapper::buildGazetteer(bad, gazetteer, &error));
        EXPECT_EQ(error.domain(), FindCoordinatesErrorDomain);
        EXPECT_EQ(error.code(), FindCoordinatesMalformedDataError);
    }
    QFile f(gazetteer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    // Besides the unchanged bytes, the folder must hold no other file, such as a half-written one
    // left behind by a failed build.
    EXPECT_EQ(QDir(QFileInfo(gazetteer).absolutePath()).entryList(QDir::Files), QStringList{"cities.sqlite"});

    // A folder in the way cannot be replaced.
    const QString folder = QDir(Testing::testRoot()).filePath(QStringLiteral("folder"));
    // The subfolder keeps the folder from being empty, and finding it afterwards proves that the
    // failed build did not clear the folder away.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/inside")));
    Platform::Error error;
    EXPECT_FALSE(FindCoordinatesWrapper::buildGazetteer(QByteArray(kCities), folder, &error));
    // The cities are good this time, so the failure has to be reported as one of writing and not
    // of malformed data.
    EXPECT_EQ(error.code(), FindCoordinatesWriteError);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/inside")).isDir());
}

} // namespace FindCoordinatesWrapperTestDetail

#include "FindCoordinatesWrapperTest.moc"
