/*
 * Tests UserDefaults against real files below the test root: which values survive, when they reach
 * the disk and what observers hear. Values set by a caller lie over registered defaults, and a
 * setter changes memory at once while the file waits for synchronize, the event loop or the
 * destructor. Many tests therefore confine the writing instance to a block and read back with a
 * new one, so that the result comes from the file. Stored values are largely compared together
 * with their type, because a number that returns as another type counts as a loss.
 */
#include "Platform/Base/AppPaths.h"
#include "Platform/Base/Object.h"
#include "Platform/Base/UserDefaults.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QPointF>
#include <QTimeZone>
#include <QUrl>
#include <atomic>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <iomanip>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace Platform;

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so tests that care
// about the difference also check that the file exists.
QByteArray udReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Puts given bytes in place without UserDefaults taking part. The function has to return void for
// the ASSERT, which on failure leaves this helper but not the calling test.
void udWriteAll(const QString& path, const QByteArray& bytes)
{
    // The folder is missing at the start of a test, and opening a file for writing does not create
    // it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The keys stored in the file.
QStringList udFileKeys(const QString& path)
{
    // Text that does not parse gives an empty list. QJsonObject returns its keys sorted, so
    // expected lists are written in alphabetical order, not in the order of the set calls.
    return QJsonDocument::fromJson(udReadAll(path)).object().value(QStringLiteral("values")).toObject().keys();
}

// One change as an observer received it, copied so that the test can examine it after the callback
// has returned.
struct UdNotice {
    QVariant oldValue;
    QVariant newValue;
    QString keyPath;
};

class UserDefaultsTest : public ::testing::Test {
protected:
    // A folder that does not exist yet: the first write creates it.
    QString path() const { return Testing::testRoot() + QStringLiteral("/prefs/settings.json"); }

    // Returns a callback that appends to the caller's list. It holds a bare pointer, so the list
    // must outlive every change that is still reported.
    KeyValueObserver recorder(QList<UdNotice>* notices)
    {
        return [notices](KeyValueCoding*, const QString& keyPath, const KeyValueChange& change) {
            notices->append({change.oldValue, change.newValue, keyPath});
        };
    }

    // Observations are tied to this object. It sits in a unique_ptr so that a test can destroy it
    // early and see them end.
    std::unique_ptr<QObject> owner = std::make_unique<QObject>();
};

// ---------------------------------------------------------------- persistence

TEST_F(UserDefaultsTest, EveryTypeRoundTripsThroughTheFile)
{
    // The offset is one hour, so 18:00:00.123 here is 17:00:00.123 in UTC. The instant and its
    // milliseconds are kept, but the offset is not.
    const QDateTime withMs(QDate(2026, 12, 14), QTime(18, 0, 0, 123), QTimeZone(3600));
    const QDateTime withMsUtc = withMs.toUTC();
    const QVariantMap nested{
        {QStringLiteral("list"), QVariantList{qint64(1), QStringLiteral("two"),
                                              QVariantMap{{QStringLiteral("x"), 3.5}}, QVariantList{}}},
        {QStringLiteral("empty"), QVariantMap{}},
        {QStringLiteral("when"), withMsUtc},
        {QStringLiteral("bytes"), QByteArray("\0\1", 2)},
    };
    // Input and stored value are separate because storing normalises some types: an int becomes a
    // qint64, a string list a variant list and a hash a map.
    struct Case {
        const char* name;
        QVariant input;
        QVariant stored; // what objectForKey answers, before and after the file
    };
    // One of each kind through the file; the codec's own table covers the extremes.
    const std::vector<Case> cases = {
        {"true", true, true},
        {"int", 42, qint64(42)},
        {"int64 min", std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()},
        {"0.1", 0.1, 0.1},
        {"negative zero", -0.0, -0.0},
        {"nan", std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN()},
        {"float", 0.1f, 0.1f},
        {"string", QStringLiteral("Åsa \"Ö\" \\ \n✓ 𝄞"), QStringLiteral("Åsa \"Ö\" \\ \n✓ 𝄞")},
        {"date with ms and offset", withMs, withMsUtc},
        {"data with zero bytes", QByteArray("\0a\0\xff", 4), QByteArray("\0a\0\xff", 4)},
        {"string list", QStringList{QStringLiteral("a"), QString()},
         QVariantList{QStringLiteral("a"), QString()}},
        {"nested", nested, nested},
        {"hash", QVariantHash{{QStringLiteral("k"), 1}}, QVariantMap{{QStringLiteral("k"), qint64(1)}}},
    };
    {
        UserDefaults writer(path());
        for (const Case& c : cases) {
            writer.setObject(c.input, QString::fromLatin1(c.name));
            // The normalising already shows before any write, so a program sees the same type in
            // the session that set a value as after a restart.
            EXPECT_TRUE(Testing::sameTypedValue(writer.objectForKey(QString::fromLatin1(c.name)), c.stored)) << c.name << " in memory";
        }
        ASSERT_TRUE(writer.synchronize());
    }
    // A new instance has nothing in memory, so these comparisons test what the file holds.
    UserDefaults reader(path());
    for (const Case& c : cases)
        EXPECT_TRUE(Testing::sameTypedValue(reader.objectForKey(QString::fromLatin1(c.name)), c.stored)) << c.name << " from the file";
    // The case names serve as keys and are all different, so the count proves that no entry was
    // lost and none was added.
    EXPECT_EQ(reader.persistentDomain().size(), qsizetype(cases.size()));
    // A float 0.1 widened to double is 0.10000000149..., not 0.1. Getting exactly that shows that
    // the value was restored as a float rather than read again as a double.
    EXPECT_DOUBLE_EQ(reader.doubleForKey(QStringLiteral("float")), 0.100000001490116119384765625);
    EXPECT_EQ(reader.floatForKey(QStringLiteral("float")), 0.1f);
}

TEST_F(UserDefaultsTest, WritesAreCoalescedOnTheEventLoopAndAtDestruction)
{
    {
        UserDefaults defaults(path());
        // Neither set writes by itself; each leaves the change pending for the event loop.
        defaults.setInteger(1, QStringLiteral("A"));
        defaults.setInteger(2, QStringLiteral("B"));
        EXPECT_FALSE(QFile::exists(path())) << "written before the event loop ran";
        // Delivers the posted events at once, which runs the pending write without a running event
        // loop.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(udFileKeys(path()), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        defaults.setInteger(3, QStringLiteral("C")); // pending when destroyed
    }
    // The block above ended without another event-loop pass, so "C" can only have been written by
    // the destructor.
    EXPECT_EQ(UserDefaults(path()).integerForKey(QStringLiteral("C")), 3);
    // A write scheduled by an instance that is gone does nothing.
    QCoreApplication::sendPostedEvents();
}

TEST_F(UserDefaultsTest, InstancesOnOneFileSeeEachOthersWritesAfterSynchronize)
{
    UserDefaults first(path());
    // Created before the first write, so it starts without knowing anything that `first` stores.
    UserDefaults second(path());
    first.setObject(QStringLiteral("first"), QStringLiteral("Shared"));
    first.setBool(true, QStringLiteral("OnlyFirst"));
    ASSERT_TRUE(first.synchronize());

    QList<UdNotice> notices;
    // Observation starts before `second` has read the other's write, so the notice must come from
    // the merge during synchronize.
    second.addObserver(owner.get(), QStringLiteral("OnlyFirst"), KeyValueObservingOptionNew, recorder(&notices));
    // Both instances have now changed "Shared". This change is still pending when the file already
    // holds "first".
    second.setObject(QStringLiteral("second"), QStringLiteral("Shared"));
    second.setInteger(7, QStringLiteral("OnlySecond"));
    ASSERT_TRUE(second.synchronize());
    // The second took in what the first wrote, and its own change of "Shared" wins.
    EXPECT_TRUE(second.boolForKey(QStringLiteral("OnlyFirst")));
    // No initial notice was asked for, so the single entry is the value taken in from the file.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].newValue, QVariant(true));

    // A removal has to be merged like any other change. Were it simply forgotten, the value still
    // in the file would bring the key back.
    first.removeObjectForKey(QStringLiteral("OnlyFirst"));
    ASSERT_TRUE(first.synchronize());
    // `first` had no pending change of its own to these two keys, so it takes over what `second`
    // wrote.
    EXPECT_EQ(first.stringForKey(QStringLiteral("Shared")), QStringLiteral("second"));
    EXPECT_EQ(first.integerForKey(QStringLiteral("OnlySecond")), 7);
    // `second` has no pending change to "OnlyFirst" this time, so its absence from the file
    // removes it from memory as well.
    ASSERT_TRUE(second.synchronize());
    EXPECT_FALSE(second.hasPersistentValueForKey(QStringLiteral("OnlyFirst")));
    EXPECT_EQ(udFileKeys(path()), (QStringList{QStringLiteral("OnlySecond"), QStringLiteral("Shared")}));
}

TEST_F(UserDefaultsTest, DamagedFileIsLoggedKeptAndOnlyReplacedAfterACopy)
{
    // readableKeys lists what is still usable after loading the damaged content.
    struct Case {
        const char* name;
        QByteArray content;
        QStringList readableKeys;
    };
    // Deliberately a fragment: it ends after a comma inside "values". The cases that use it append
    // a "Bad" entry and the braces that close the entry, the values and the document.
    const QByteArray good = R"({"format":"orvanta-settings","version":1,"values":{"Good":{"integer":"5"},)";
    // The first five contents are refused as a whole and give no keys. In the last two the damage
    // is confined to one entry, so "Good" is still loaded.
    const std::vector<Case> cases = {
        {"not JSON", "{\"format\": \"orvanta-settings\", \"values\": {", {}},
        {"binary", QByteArray("\0\xff\x01garbage", 10), {}},
        {"JSON array", "[1, 2, 3]", {}},
        {"foreign JSON", R"({"values": {}})", {}},
        {"newer version", R"({"format":"orvanta-settings","version":99,"values":{}})", {}},
        {"unknown tag", good + R"("Bad":{"colour":"red"}}})", {QStringLiteral("Good")}},
        {"bad nested element", good + R"("Bad":{"array":[{"bool":true},{"bool":"yes"}]}}})", {QStringLiteral("Good")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one path, so both files of the previous round have to go first.
        QFile::remove(path());
        QFile::remove(path() + QStringLiteral(".damaged"));
        udWriteAll(path(), c.content);
        // The message looked for below must come from this round's load, not from an earlier one.
        Testing::clearCapturedLog();
        {
            // This instance changes nothing. Loading, synchronize and the destructor must all
            // leave the damaged bytes alone and make no copy.
            UserDefaults defaults(path());
            EXPECT_TRUE(Testing::logContains(QStringLiteral("the settings file %1 is damaged").arg(path())))
                << qPrintable(Testing::capturedLog().join(u'\n'));
            EXPECT_EQ(defaults.persistentDomain().keys(), c.readableKeys);
            // Nothing changed: the damaged file stays as it is.
            EXPECT_TRUE(defaults.synchronize());
            EXPECT_EQ(udReadAll(path()), c.content);
            EXPECT_FALSE(QFile::exists(path() + QStringLiteral(".damaged")));
        }
        EXPECT_EQ(udReadAll(path()), c.content) << "the destructor replaced an unchanged damaged file";
        {
            // Here a setting changes, so the file has to be replaced. The original bytes go to the
            // ".damaged" file, from which a user could still recover something.
            UserDefaults defaults(path());
            defaults.setBool(true, QStringLiteral("AutoSaveActive"));
            EXPECT_TRUE(defaults.synchronize());
            EXPECT_EQ(udReadAll(path() + QStringLiteral(".damaged")), c.content);
            // Later writes leave the copy alone.
            defaults.setBool(false, QStringLiteral("AutoSaveActive"));
            EXPECT_TRUE(defaults.synchronize());
            // If a later write made the copy anew, it would save the new good file over the only
            // remainder of the damaged one.
            EXPECT_EQ(udReadAll(path() + QStringLiteral(".damaged")), c.content);
        }
        UserDefaults reread(path());
        EXPECT_TRUE(reread.hasPersistentValueForKey(QStringLiteral("AutoSaveActive")));
        // The keys that could be read are carried into the new file beside the one just set: one
        // plus one for the last two cases, zero plus one for the others.
        EXPECT_EQ(reread.persistentDomain().size(), c.readableKeys.size() + 1);
    }
}

// A pipe (with no writer) or a device in the settings file's place would hold
// up every start: it is refused at once, never read, and set aside whole when
// a setting changes.
TEST_F(UserDefaultsTest, ASettingsFileThatIsAPipeOrADeviceIsRefusedAtOnceAndSetAside)
{
    // `make` creates the odd file at the given path and returns false on failure; `kind` is the
    // text the log must contain for it.
    const struct {
        const char* name;
        std::function<bool(const QString&)> make;
        const char* kind;
    } cases[] = {
        {"pipe", [](const QString& p) { return ::mkfifo(QFile::encodeName(p).constData(), 0600) == 0; }, "is a pipe"},
        {"link to a device", [](const QString& p) { return QFile::link(QStringLiteral("/dev/zero"), p); }, "is a device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(QFileInfo(path()).absolutePath());
        // Removing a link deletes the link and not its target, so the device itself is unaffected.
        QFile::remove(path());
        QFile::remove(path() + QStringLiteral(".damaged"));
        ASSERT_TRUE(c.make(path()));
        Testing::clearCapturedLog();
        {
            // If the constructor tried to read, it would wait for a writer on the pipe or read
            // zeros from the device without end, and the test would hang here.
            UserDefaults defaults(path());
            EXPECT_TRUE(Testing::logContains(QStringLiteral("the settings file %1 is damaged").arg(path())));
            EXPECT_TRUE(Testing::logContains(QString::fromLatin1(c.kind))) << qPrintable(Testing::capturedLog().join(u'\n'));
            EXPECT_TRUE(defaults.persistentDomain().isEmpty());
            // The change is what makes a write necessary, and with it the moving aside of the odd
            // file.
            defaults.setInteger(7, QStringLiteral("AutoSaveInterval"));
            EXPECT_TRUE(defaults.synchronize());
        }
        // The odd file is kept as it was, beside a settings file of ours.
        const QFileInfo aside(path() + QStringLiteral(".damaged"));
        // exists() follows a link to its target, so isSymLink() is asked too, to accept the link
        // itself whatever it points to.
        EXPECT_TRUE(aside.exists() || aside.isSymLink());
        // A copy of the contents would be a regular file that is not a link; a moved pipe or link
        // is not.
        EXPECT_FALSE(aside.isFile() && !aside.isSymLink()) << "it was moved aside, not read into a copy";
        UserDefaults reread(path());
        EXPECT_EQ(reread.integerForKey(QStringLiteral("AutoSaveInterval")), 7);
    }
}

TEST_F(UserDefaultsTest, UnwritableFileFailsSynchronizeAndKeepsTheValues)
{
    // A regular file where the settings folder should be.
    const QString blocker = Testing::testRoot() + QStringLiteral("/blocker");
    // With a regular file in the folder's place, creating the folder fails whatever rights the
    // test runs with, which would not hold for permission bits when run as root.
    udWriteAll(blocker, "not a folder");
    UserDefaults defaults(blocker + QStringLiteral("/settings.json"));
    defaults.setObject(QStringLiteral("kept"), QStringLiteral("Key"));
    Testing::clearCapturedLog();
    // The failure is both returned and logged, so a caller that ignores the result still leaves a
    // trace.
    EXPECT_FALSE(defaults.synchronize());
    EXPECT_TRUE(Testing::logContains(QStringLiteral("for the settings file")))
        << qPrintable(Testing::capturedLog().join(u'\n'));
    // A failed write must not cost the value in memory, and the file in the way must not be
    // replaced.
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("Key")), QStringLiteral("kept"));
    EXPECT_EQ(udReadAll(blocker), QByteArray("not a folder"));
}

// ---------------------------------------------------------------- domains

TEST_F(UserDefaultsTest, AbsentIsNotFalseOrZeroOrEmpty)
{
    UserDefaults defaults(path());
    const QString key = QStringLiteral("Key");
    // objectForKey and hasPersistentValueForKey tell an absent key from a stored false or zero;
    // the typed getters just answer their type's empty value.
    EXPECT_FALSE(defaults.objectForKey(key).isValid());
    EXPECT_FALSE(defaults.hasPersistentValueForKey(key));
    EXPECT_FALSE(defaults.boolForKey(key));
    EXPECT_EQ(defaults.integerForKey(key), 0);
    EXPECT_EQ(defaults.doubleForKey(key), 0.0);
    EXPECT_TRUE(defaults.stringForKey(key).isNull());
    EXPECT_TRUE(defaults.dataForKey(key).isEmpty());
    EXPECT_TRUE(defaults.arrayForKey(key).isEmpty());
    EXPECT_TRUE(defaults.dictionaryForKey(key).isEmpty());
    EXPECT_FALSE(defaults.dateForKey(key).isValid());

    // After storing false, boolForKey answers the same as before, yet the key now counts as
    // present.
    defaults.setBool(false, key);
    EXPECT_TRUE(defaults.hasPersistentValueForKey(key));
    EXPECT_TRUE(Testing::sameTypedValue(defaults.objectForKey(key), false));

    defaults.setObject(QString(), key); // a null string is still a string: the empty one
    EXPECT_TRUE(Testing::sameTypedValue(defaults.objectForKey(key), QString("")));
    // QString compares null and empty as equal, so isNull() is needed to see that an empty string
    // is stored and the key is not merely absent.
    EXPECT_FALSE(defaults.stringForKey(key).isNull());

    // Null values remove the key.
    for (const QVariant& removal : {QVariant(), QVariant::fromValue(nullptr)}) {
        // Sets a value again in each round so that there is something to remove. One removal is an
        // invalid QVariant, the other a valid one that holds a null pointer; both must work.
        defaults.setInteger(0, key);
        defaults.setObject(removal, key);
        EXPECT_FALSE(defaults.hasPersistentValueForKey(key));
        EXPECT_FALSE(defaults.objectForKey(key).isValid());
    }
}

TEST_F(UserDefaultsTest, RegisteredDefaultsShowBeneathPersistentValuesAndAreNeverWritten)
{
    {
        UserDefaults defaults(path());
        defaults.registerDefaults({{QStringLiteral("A"), 1}, {QStringLiteral("B"), QStringLiteral("x")}});
        // Registered values are normalised like stored ones, so the int 1 reads back as a qint64,
        // yet the key does not count as persistent.
        EXPECT_TRUE(Testing::sameTypedValue(defaults.objectForKey(QStringLiteral("A")), qint64(1)));
        EXPECT_FALSE(defaults.hasPersistentValueForKey(QStringLiteral("A")));

        defaults.setInteger(2, QStringLiteral("A"));
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("A")), 2);
        // Later registrations merge over earlier ones.
        defaults.registerDefaults({{QStringLiteral("B"), QStringLiteral("y")}, {QStringLiteral("C"), true}});
        // The second registration replaced "B", added "C" and left "A" as it was. Setting "A" to 2
        // did not alter its registered 1.
        EXPECT_EQ(defaults.volatileRegistrationDomain(),
                  (QVariantMap{{QStringLiteral("A"), qint64(1)}, {QStringLiteral("B"), QStringLiteral("y")},
                               {QStringLiteral("C"), true}}));
        // Just the value that was set is here; this is the part that goes to the file.
        EXPECT_EQ(defaults.persistentDomain(), (QVariantMap{{QStringLiteral("A"), qint64(2)}}));
        // The merged view: the persistent 2 hides the registered 1 for "A", while "B" and "C" show
        // through.
        EXPECT_EQ(defaults.dictionaryRepresentation(),
                  (QVariantMap{{QStringLiteral("A"), qint64(2)}, {QStringLiteral("B"), QStringLiteral("y")},
                               {QStringLiteral("C"), true}}));
        ASSERT_TRUE(defaults.synchronize());
        EXPECT_EQ(udFileKeys(path()), QStringList{QStringLiteral("A")});

        defaults.removeObjectForKey(QStringLiteral("A"));
        EXPECT_EQ(defaults.integerForKey(QStringLiteral("A")), 1) << "removal falls back to the registered value";
        // Left pending on purpose, for the destructor at the end of the block to write.
        defaults.setInteger(3, QStringLiteral("A"));
    }
    UserDefaults reread(path());
    EXPECT_EQ(reread.integerForKey(QStringLiteral("A")), 3);
    // Registrations belong to the instance, so a new one knows none until they are registered
    // again.
    EXPECT_FALSE(reread.objectForKey(QStringLiteral("B")).isValid());
    EXPECT_TRUE(reread.volatileRegistrationDomain().isEmpty());
}

TEST_F(UserDefaultsTest, NonPropertyListValuesAreRejectedAndLoseNothing)
{
    UserDefaults defaults(path());
    // A valid value in place beforehand shows that a rejected set keeps it, where a null value
    // would have removed the key.
    defaults.setInteger(5, QStringLiteral("Key"));
    const auto object = make<Object>();
    struct Case {
        const char* name;
        QVariant value;
    };
    // The three fail for different reasons: a type that is not storable, a number too large for a
    // signed 64-bit integer, and a point two dictionaries deep, which is found only if the check
    // descends into containers.
    const std::vector<Case> cases = {
        {"object", toVariant(object)},
        {"unsigned beyond int64", std::numeric_limits<quint64>::max()},
        {"point deep in a dict", QVariantMap{{QStringLiteral("a"), QVariantMap{{QStringLiteral("b"), QPointF()}}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Testing::clearCapturedLog();
        defaults.setObject(c.value, QStringLiteral("Key"));
        EXPECT_TRUE(Testing::sameTypedValue(defaults.objectForKey(QStringLiteral("Key")), qint64(5)));
        EXPECT_TRUE(Testing::logContains(QStringLiteral("not storing the value for key \"Key\"")))
            << qPrintable(Testing::capturedLog().join(u'\n'));
    }
    // A bad registered default is skipped; the good ones are registered.
    defaults.registerDefaults({{QStringLiteral("Bad"), QUrl(QStringLiteral("file:///x"))}, {QStringLiteral("Good"), 1}});
    // One bad entry does not spoil the whole registration, unlike a bad element within a single
    // value.
    EXPECT_EQ(defaults.volatileRegistrationDomain().keys(), QStringList{QStringLiteral("Good")});
    EXPECT_TRUE(Testing::logContains(QStringLiteral("not registering a default for key \"Bad\"")));
}

// ---------------------------------------------------------------- typed getters

TEST_F(UserDefaultsTest, TypedGettersConvertLikeCocoa)
{
    // The clamping limit for the integer getter. As a double it rounds up to two to the power of
    // 63, so the double expectation for this case is not exactly the integer.
    const qint64 maxInt = std::numeric_limits<qint64>::max();
    // One stored value with the answer expected from each scalar getter.
    struct Case {
        const char* name;
        QVariant value;
        bool asBool;
        qint64 asInteger;
        double asDouble;
        QString asString; // null: none
    };
    // Text is read as far as it parses, separately for each getter. "-0012.5e2x" gives the integer
    // -12, stopping at the point, but the double -1250, using the exponent. ".5" gives 0, false
    // and 0.5. Numbers out of range clamp, so 1e300 answers the largest integer, while NaN answers
    // 0 yet counts as true. A stored float 0.1 is also true although its integer is 0. Data, lists
    // and dates convert to no scalar at all.
    const std::vector<Case> cases = {
        {"true", true, true, 1, 1.0, QStringLiteral("1")},
        {"false", false, false, 0, 0.0, QStringLiteral("0")},
        {"zero", 0, false, 0, 0.0, QStringLiteral("0")},
        {"negative", -7, true, -7, -7.0, QStringLiteral("-7")},
        {"big integer", maxInt, true, maxInt, 9223372036854775807.0, QStringLiteral("9223372036854775807")},
        {"double truncates", 3.99, true, 3, 3.99, QStringLiteral("3.99")},
        {"negative double truncates", -3.99, true, -3, -3.99, QStringLiteral("-3.99")},
        {"huge double clamps", 1e300, true, maxInt, 1e300, QStringLiteral("1e+300")},
        {"nan", std::numeric_limits<double>::quiet_NaN(), true, 0, std::numeric_limits<double>::quiet_NaN(), QStringLiteral("nan")},
        {"float", 0.1f, true, 0, 0.100000001490116119384765625, QStringLiteral("0.1")},
        {"YES", QStringLiteral("YES"), true, 0, 0.0, QStringLiteral("YES")},
        {"true text", QStringLiteral("true"), true, 0, 0.0, QStringLiteral("true")},
        {"NO", QStringLiteral("NO"), false, 0, 0.0, QStringLiteral("NO")},
        {"false text", QStringLiteral("false"), false, 0, 0.0, QStringLiteral("false")},
        {"zero text", QStringLiteral("0"), false, 0, 0.0, QStringLiteral("0")},
        {"leading number", QStringLiteral("  42abc"), true, 42, 42.0, QStringLiteral("  42abc")},
        {"signed zeros and exponent", QStringLiteral("-0012.5e2x"), true, -12, -1250.0, QStringLiteral("-0012.5e2x")},
        {"fraction only", QStringLiteral(".5"), false, 0, 0.5, QStringLiteral(".5")},
        {"plus sign", QStringLiteral("+3"), true, 3, 3.0, QStringLiteral("+3")},
        {"integer overflow", QStringLiteral("99999999999999999999"), true, maxInt, 1e20, QStringLiteral("99999999999999999999")},
        {"negative overflow", QStringLiteral("-99999999999999999999"), true, std::numeric_limits<qint64>::min(), -1e20,
         QStringLiteral("-99999999999999999999")},
        {"words", QStringLiteral("abc"), false, 0, 0.0, QStringLiteral("abc")},
        {"empty", QString(""), false, 0, 0.0, QString("")},
        {"data", QByteArray("1"), false, 0, 0.0, QString()},
        {"list", QVariantList{1}, false, 0, 0.0, QString()},
        {"date", QDateTime::currentDateTimeUtc(), false, 0, 0.0, QString()},
    };
    UserDefaults defaults(path());
    const QString key = QStringLiteral("Key");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same key is reused, so each round also replaces a value of another type.
        defaults.setObject(c.value, key);
        EXPECT_EQ(defaults.boolForKey(key), c.asBool);
        EXPECT_EQ(defaults.integerForKey(key), c.asInteger);
        // NaN is not equal to itself, so EXPECT_EQ would fail even on the right answer.
        if (std::isnan(c.asDouble))
            EXPECT_TRUE(std::isnan(defaults.doubleForKey(key)));
        else
            EXPECT_EQ(defaults.doubleForKey(key), c.asDouble);
        EXPECT_EQ(defaults.stringForKey(key), c.asString);
        // The comparison above cannot tell a null string from an empty one; this separates "no
        // string" from a stored empty string.
        EXPECT_EQ(defaults.stringForKey(key).isNull(), c.asString.isNull());
    }

    // Stored as a double and narrowed by the getter, which must give the nearest float.
    defaults.setDouble(0.1, key);
    EXPECT_EQ(defaults.floatForKey(key), 0.1f);

    // The container getters answer only their own type.
    const QVariantList strings{QStringLiteral("a"), QStringLiteral("b")};
    defaults.setObject(strings, key);
    EXPECT_EQ(defaults.stringArrayForKey(key), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(defaults.arrayForKey(key), strings);
    EXPECT_TRUE(defaults.dictionaryForKey(key).isEmpty());
    // One element that is not a string voids the whole answer; it is neither skipped nor converted
    // to text.
    defaults.setObject(QVariantList{QStringLiteral("a"), 1}, key);
    EXPECT_TRUE(defaults.stringArrayForKey(key).isEmpty()) << "a list with a number is not a string array";
    // Text is not wrapped into a list, encoded as data or parsed as a date by the other getters.
    defaults.setObject(QStringLiteral("text"), key);
    EXPECT_TRUE(defaults.arrayForKey(key).isEmpty());
    EXPECT_TRUE(defaults.stringArrayForKey(key).isEmpty());
    EXPECT_TRUE(defaults.dataForKey(key).isNull());
    EXPECT_FALSE(defaults.dateForKey(key).isValid());
}

// ---------------------------------------------------------------- observation

TEST_F(UserDefaultsTest, ObserversHearChangesOfTheirKeyOnly)
{
    UserDefaults defaults(path());
    const QString key = QStringLiteral("AutoSaveActive");
    QList<UdNotice> notices;
    defaults.addObserver(owner.get(), key,
                         KeyValueObservingOptionNew | KeyValueObservingOptionOld | KeyValueObservingOptionInitial,
                         recorder(&notices));
    // The initial notice arrives during addObserver, before anything has been set.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_FALSE(notices[0].newValue.isValid()) << "initial notice of an absent key";

    defaults.setBool(true, key);
    defaults.setObject(qint64(5), QStringLiteral("OtherKey"));
    defaults.setValueForKey(false, key); // key-value coding: one notice, not two
    defaults.removeObjectForKey(key);
    defaults.removeObjectForKey(key); // nothing left to remove: no notice
    defaults.setObject(QUrl(QStringLiteral("https://example.org")), key); // rejected: no notice

    // The four are the initial notice, the change to true, the change to false and the first
    // removal. The other key, the second removal and the rejected URL add none.
    ASSERT_EQ(notices.size(), 4);
    // Before the first set the key was absent, so the old value is invalid rather than false.
    EXPECT_TRUE(Testing::sameTypedValue(notices[1].oldValue, QVariant()));
    EXPECT_TRUE(Testing::sameTypedValue(notices[1].newValue, true));
    EXPECT_TRUE(Testing::sameTypedValue(notices[2].oldValue, true));
    EXPECT_TRUE(Testing::sameTypedValue(notices[2].newValue, false));
    EXPECT_TRUE(Testing::sameTypedValue(notices[3].oldValue, false));
    EXPECT_FALSE(notices[3].newValue.isValid());
    for (const UdNotice& n : notices) EXPECT_EQ(n.keyPath, key);
    EXPECT_EQ(defaults.valueForKey(QStringLiteral("OtherKey")), QVariant(qint64(5)));

    // The observation ends with its owner.
    owner.reset();
    defaults.setBool(true, key);
    EXPECT_EQ(notices.size(), 4);
}

TEST_F(UserDefaultsTest, RegisteringDefaultsNotifiesOnlyWhenTheVisibleValueChanges)
{
    UserDefaults defaults(path());
    // This stored value will hide the default registered for the same key further down.
    defaults.setInteger(9, QStringLiteral("Persistent"));
    QList<UdNotice> notices;
    for (const char* key : {"Registered", "Persistent"})
        defaults.addObserver(owner.get(), QString::fromLatin1(key), KeyValueObservingOptionNew | KeyValueObservingOptionOld,
                             recorder(&notices));

    defaults.registerDefaults({{QStringLiteral("Registered"), 1}, {QStringLiteral("Persistent"), 1},
                               {QStringLiteral("Unobserved"), 1}});
    // "Registered" went from absent to 1. "Persistent" still shows 9, so its new default changes
    // nothing an observer could read.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].keyPath, QStringLiteral("Registered"));
    EXPECT_FALSE(notices[0].oldValue.isValid());
    EXPECT_TRUE(Testing::sameTypedValue(notices[0].newValue, qint64(1)));

    // The same value again, or a value of another type that compares equal loosely.
    defaults.registerDefaults({{QStringLiteral("Registered"), 1}});
    EXPECT_EQ(notices.size(), 1);
    // The visible value goes from the integer 1 to the boolean true. They may compare equal after
    // conversion, but the types differ, so this counts as a change.
    defaults.registerDefaults({{QStringLiteral("Registered"), true}});
    ASSERT_EQ(notices.size(), 2);
    EXPECT_TRUE(Testing::sameTypedValue(notices[1].newValue, true));

    // Removing the persistent value reveals the registered one.
    defaults.removeObjectForKey(QStringLiteral("Persistent"));
    // The removal is reported as a change from 9 to 1, not to an absent value, because the
    // registered default takes over.
    ASSERT_EQ(notices.size(), 3);
    EXPECT_TRUE(Testing::sameTypedValue(notices[2].oldValue, qint64(9)));
    EXPECT_TRUE(Testing::sameTypedValue(notices[2].newValue, qint64(1)));
}

// ---------------------------------------------------------------- the shared instance and threads

TEST_F(UserDefaultsTest, StandardUserDefaultsLivesInTheConfigurationDirectory)
{
    UserDefaults* shared = UserDefaults::standardUserDefaults();
    // Repeated calls answer the same instance, so all users share one set of pending changes.
    EXPECT_EQ(shared, UserDefaults::standardUserDefaults());
    const QString expected = AppPaths::configurationDirectory() + QStringLiteral("/settings.json");
    EXPECT_EQ(shared->filePath(), expected);
    // Makes sure that the test works below the test root and not in the real settings of whoever
    // runs it.
    EXPECT_TRUE(expected.startsWith(Testing::testRoot()));
    shared->setObject(QStringLiteral("kept"), QStringLiteral("Key"));

    UserDefaults::resetStandardUserDefaults(); // writes
    EXPECT_EQ(UserDefaults(expected).stringForKey(QStringLiteral("Key")), QStringLiteral("kept"));
    // After the reset the instance is asked for again instead of using `shared`, whose object
    // belongs to the time before; the new one loads the value from the file.
    EXPECT_EQ(UserDefaults::standardUserDefaults()->stringForKey(QStringLiteral("Key")), QStringLiteral("kept"));
}

TEST_F(UserDefaultsTest, WorkerThreadsReadWhileTheMainThreadWrites)
{
    UserDefaults defaults(path());
    // The registered -1 keeps "Counter" visible even while the writer has its persistent value
    // removed, so readers have no moment at which absence would be correct.
    defaults.registerDefaults({{QStringLiteral("Counter"), -1}});
    std::atomic<bool> done{false};
    // Readers only count what is wrong, and the main thread judges the total after they have
    // ended.
    std::atomic<int> badReads{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // The closure refers to locals of this test, so the threads must be joined before those go
        // out of scope.
        readers.emplace_back([&] {
            while (!done.load()) {
                const QVariant v = defaults.objectForKey(QStringLiteral("Counter"));
                // The allowed values are -1 to 1999, each as a qint64. Another type or number
                // would mean a value seen half changed.
                if (v.metaType().id() != QMetaType::LongLong || v.toLongLong() < -1 || v.toLongLong() >= 2000) ++badReads;
                // Copies the merged view while the writer alters both domains' result, so a torn
                // merge would show as a missing key.
                const QVariantMap all = defaults.dictionaryRepresentation();
                if (!all.contains(QStringLiteral("Counter"))) ++badReads;
            }
        });
    }
    for (qint64 i = 0; i < 2000; ++i) {
        defaults.setInteger(i, QStringLiteral("Counter"));
        // Ten more keys, List0 to List9, keep the stored map changing in places other than the
        // counter.
        defaults.setObject(QVariantList{i, QStringLiteral("x")}, QStringLiteral("List%1").arg(i % 10));
        // Removes the counter at 0, 500, 1000 and 1500. The next round sets it again, and the last
        // round, 1999, does not remove it.
        if (i % 500 == 0) defaults.removeObjectForKey(QStringLiteral("Counter"));
    }
    // Has to come before the joins, as the readers loop until they see it.
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("Counter")), 1999);
}

} // namespace
