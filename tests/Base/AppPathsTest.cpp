/*
 * Checks where the application's folders are placed: below a test root, by the XDG variables and
 * HOME without one, in TMPDIR for temporary files, and by override or environment for resources.
 * The paths depend on process-wide state, so each test works in its own temporary folder with HOME
 * pointed into it. Environment changes go through a helper that undoes them, and the fixture puts
 * the test root and resources override back. The getters are called anew after each change, as
 * they must follow the environment of the moment.
 */
#include "Platform/Base/AppPaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;

namespace {

// Sets environment variables for one test and puts the old values back.
class AppPathsTestEnvironment {
public:
    void set(const char* name, const QString& value)
    {
        remember(name);
        qputenv(name, value.toUtf8());
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }
    // Runs when the fixture is destroyed, after TearDown(). A null value stands for a variable
    // that wasn't set, and such a variable is unset again instead of being left empty.
    ~AppPathsTestEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value.isNull()) qunsetenv(name.constData());
            else qputenv(name.constData(), value);
        }
    }

private:
    // Has to run before each change, and keeps only the first value it sees. XDG_DATA_HOME is
    // changed four times in one test; the later calls find its entry and return, so the value from
    // before the test is the one restored.
    void remember(const char* name)
    {
        for (const auto& entry : saved_)
            if (entry.first == name) return;
        saved_.append({QByteArray(name), qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray()});
    }
    QList<QPair<QByteArray, QByteArray>> saved_;
};

// Examines the entry itself without following a link. The mask drops the file type and keeps the
// permission and special bits, at most 0xFFF, so the 0xFFFF of a failed call can't match a real
// mode.
unsigned appPathsTestMode(const QString& path)
{
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) return 0xFFFF;
    return info.st_mode & 07777;
}

class AppPathsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp_.isValid());
        // The values found here may have been set for the whole test run, so they are kept and put
        // back, not just cleared.
        savedRoot_ = AppPaths::rootForTesting();
        savedResources_ = AppPaths::resourcesDirectoryForTesting();
        // Whatever the test does, nothing may land in the real home.
        env_.set("HOME", tmp_.filePath("home"));
    }
    void TearDown() override
    {
        AppPaths::setRootForTesting(savedRoot_);
        AppPaths::setResourcesDirectoryForTesting(savedResources_);
    }
    QString path(const QString& relative) const { return tmp_.filePath(relative); }

    QTemporaryDir tmp_;
    QString savedRoot_;
    QString savedResources_;
    // Declared after tmp_, so it is destroyed first: HOME and the other variables are back before
    // the temporary folder is deleted.
    AppPathsTestEnvironment env_;
};

TEST_F(AppPathsTest, EveryWritablePathLiesBelowTheTestRoot)
{
    // Even with XDG variables pointing elsewhere, the test root wins.
    env_.set("XDG_CONFIG_HOME", path("elsewhere/config"));
    env_.set("XDG_DATA_HOME", path("elsewhere/data"));
    env_.set("XDG_CACHE_HOME", path("elsewhere/cache"));
    AppPaths::setRootForTesting(path("root"));

    // Below a test root the folders have plain names; the "orvanta" part is added only to the XDG
    // and home locations.
    EXPECT_EQ(AppPaths::configurationDirectory(), path("root/config"));
    EXPECT_EQ(AppPaths::dataDirectory(), path("root/data"));
    EXPECT_EQ(AppPaths::applicationSupportDirectory(), path("root/data/Application Support"));
    EXPECT_EQ(AppPaths::cacheDirectory(), path("root/cache"));
    EXPECT_EQ(AppPaths::temporaryDirectory(), path("root/tmp"));

    // Only the temporary folder is made by its getter, and privately.
    EXPECT_TRUE(QFileInfo(path("root/tmp")).isDir());
    EXPECT_EQ(appPathsTestMode(path("root/tmp")), 0700u);
    EXPECT_FALSE(QFileInfo::exists(path("root/config")));
    EXPECT_FALSE(QFileInfo::exists(path("root/data")));
    // The XDG folders were not even created, so the variables had no effect beside the test root.
    EXPECT_FALSE(QFileInfo::exists(path("elsewhere")));
    EXPECT_EQ(AppPaths::applicationName(), QStringLiteral("Orvanta"));
}

TEST_F(AppPathsTest, XdgVariablesAreHonouredWithoutTestRoot)
{
    // An empty root turns the test root off, so the variables and HOME decide.
    AppPaths::setRootForTesting(QString());
    struct Case {
        const char* variable;
        std::function<QString()> getter;
        QString homeDefault;
    };
    const QList<Case> cases = {
        {"XDG_CONFIG_HOME", AppPaths::configurationDirectory, path("home/.config/orvanta")},
        {"XDG_DATA_HOME", AppPaths::dataDirectory, path("home/.local/share/orvanta")},
        {"XDG_CACHE_HOME", AppPaths::cacheDirectory, path("home/.cache/orvanta")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        // For XDG_CONFIG_HOME the base is xdg/XDG_CONFIG_HOME and the getter must add "/orvanta"
        // to it. Once the variable is unset, the same getter must give home/.config/orvanta.
        env_.set(c.variable, path(QStringLiteral("xdg/") + QLatin1String(c.variable)));
        EXPECT_EQ(c.getter(), path(QStringLiteral("xdg/") + QLatin1String(c.variable) + QStringLiteral("/orvanta")));
        env_.unset(c.variable);
        EXPECT_EQ(c.getter(), c.homeDefault);
        // A relative value is not a base directory by the XDG rules.
        env_.set(c.variable, QStringLiteral("relative/dir"));
        EXPECT_EQ(c.getter(), c.homeDefault);
    }
    env_.set("XDG_DATA_HOME", path("xdg/data"));
    EXPECT_EQ(AppPaths::applicationSupportDirectory(), path("xdg/data/orvanta/Application Support"));
}

TEST_F(AppPathsTest, TemporaryDirectoryIsPrivateToTheUser)
{
    AppPaths::setRootForTesting(QString());
    env_.set("TMPDIR", path("systemtmp"));
    ASSERT_TRUE(QDir().mkpath(path("systemtmp")));
    // The user's id is part of the name, so users sharing one temporary folder don't collide: id
    // 1000 gives "orvanta-1000".
    const QString expected = path("systemtmp/orvanta-") + QString::number(::getuid());

    EXPECT_EQ(AppPaths::temporaryDirectory(), expected);
    EXPECT_EQ(appPathsTestMode(expected), 0700u);

    // Loosened permissions are tightened again.
    ASSERT_EQ(::chmod(QFile::encodeName(expected).constData(), 0777), 0);
    // The folder exists by now, so this shows that its mode is checked on a later call too and not
    // only when it is made.
    EXPECT_EQ(AppPaths::temporaryDirectory(), expected);
    EXPECT_EQ(appPathsTestMode(expected), 0700u);
}

TEST_F(AppPathsTest, TemporaryDirectoryRefusesALinkPlantedAtItsName)
{
    AppPaths::setRootForTesting(QString());
    env_.set("TMPDIR", path("systemtmp"));
    ASSERT_TRUE(QDir().mkpath(path("systemtmp")));
    ASSERT_TRUE(QDir().mkpath(path("trap")));
    const QString usual = path("systemtmp/orvanta-") + QString::number(::getuid());
    // The usual name is now taken by a link to another folder. The getter must neither use nor
    // follow it, but make a folder under a longer name: for id 1000, one that starts with
    // "orvanta-1000-".
    ASSERT_TRUE(QFile::link(path("trap"), usual));

    const QString chosen = AppPaths::temporaryDirectory();
    ASSERT_FALSE(chosen.isEmpty());
    EXPECT_NE(chosen, usual);
    EXPECT_TRUE(chosen.startsWith(usual + QLatin1Char('-')));
    EXPECT_FALSE(QFileInfo(chosen).isSymLink());
    EXPECT_EQ(appPathsTestMode(chosen), 0700u);
    EXPECT_EQ(AppPaths::temporaryDirectory(), chosen); // the same folder for the rest of the run
}

TEST_F(AppPathsTest, ResourcesDirectoryOverrideEnvironmentAndDefault)
{
    // Both the variable and the override are cleared first, so that the value read next is the
    // built-in default, needed again at the end.
    env_.unset("ORVANTA_RESOURCES");
    AppPaths::setResourcesDirectoryForTesting(QString());
    const QString normal = AppPaths::resourcesDirectory();
    EXPECT_FALSE(normal.isEmpty());

    env_.set("ORVANTA_RESOURCES", path("fromenv"));
    EXPECT_EQ(AppPaths::resourcesDirectory(), path("fromenv"));

    // The generation must grow when the override changes, so code that keeps something read from
    // the resources can tell that the folder is another one.
    const quint64 generation = AppPaths::resourcesDirectoryGeneration();
    AppPaths::setResourcesDirectoryForTesting(path("override"));
    EXPECT_EQ(AppPaths::resourcesDirectory(), path("override"));
    EXPECT_EQ(AppPaths::resourcesDirectoryForTesting(), path("override"));
    EXPECT_GT(AppPaths::resourcesDirectoryGeneration(), generation);

    // Taking the override away uncovers the variable, which is still set; only when that goes too
    // does the default return.
    AppPaths::setResourcesDirectoryForTesting(QString());
    EXPECT_EQ(AppPaths::resourcesDirectory(), path("fromenv"));
    env_.unset("ORVANTA_RESOURCES");
    EXPECT_EQ(AppPaths::resourcesDirectory(), normal);
}

TEST_F(AppPathsTest, EnsureDirectoryCreatesParentsAndReportsFailure)
{
    const QString nested = path("a/b/c");
    // The path itself is returned on success, whether or not the folder was there before, and an
    // empty string on failure.
    EXPECT_EQ(AppPaths::ensureDirectory(nested), nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
    EXPECT_EQ(AppPaths::ensureDirectory(nested), nested); // already there

    // A plain file stands where a parent folder would be needed, so nothing can be created below
    // it.
    QFile blocker(path("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_TRUE(AppPaths::ensureDirectory(path("file/below")).isEmpty());
    EXPECT_TRUE(AppPaths::ensureDirectory(QString()).isEmpty());
}

} // namespace
