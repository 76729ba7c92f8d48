/*
 * Works out the folders the application reads from and writes to. The configuration, data and
 * cache paths are built afresh on each call, from the test root if one is set and otherwise from
 * the XDG variables, and nothing is created for them: that is left to ensureDirectory. The
 * temporary folder differs in being created and checked before its path is returned. One shared
 * state object holds the test overrides and the fallback temporary folder, so a setter affects
 * later calls but not paths already handed out.
 */
#include "Platform/Base/AppPaths.h"

#include "Platform/Base/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef ORVANTA_RESOURCES_DIR
#define ORVANTA_RESOURCES_DIR ""
#endif

namespace Platform::AppPaths {

namespace AppPathsDetail {

const char* const folderName = "orvanta";

// mutex guards the three strings; resourcesGeneration is atomic so that it can be polled without
// taking the lock.
struct State {
    QMutex mutex;
    QString testRoot;
    QString resourcesOverride;
    QString fallbackTemporaryDirectory; // made once when the usual one is unsafe
    std::atomic<quint64> resourcesGeneration{1};
};

State& state()
{
    static State s;
    return s;
}

// Returns a copy and lets go of the lock. QMutex is not recursive, so calling this with the lock
// held would deadlock; temporaryDirectory therefore reads the root before it locks.
QString testRoot()
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    return s.testRoot;
}

void logLine(const QString& line)
{
    Platform::log(line);
}

// $NAME when it is set to an absolute path (the XDG rules ignore relative
// ones), else the default below the home folder.
QString xdgBase(const char* variable, const char* homeRelativeDefault)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + QLatin1String(homeRelativeDefault));
}

// With test root /t the configuration folder is /t/config; without one, and with XDG_CONFIG_HOME
// unset, it is /home/u/.config/orvanta for a home of /home/u. The application's folder name is
// added only in the second case.
QString writableDirectory(const char* testSubfolder, const char* variable, const char* homeRelativeDefault)
{
    const QString root = testRoot();
    if (!root.isEmpty())
        return root + QLatin1Char('/') + QLatin1String(testSubfolder);
    return xdgBase(variable, homeRelativeDefault) + QLatin1Char('/') + QLatin1String(folderName);
}

// Makes path a folder only this user can enter. An existing path is accepted
// only when it is a real folder (not a link) owned by this user; its mode is
// tightened to 0700 if it is looser.
bool makePrivateDirectory(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    // EEXIST is not a failure: later calls and later runs find the folder already there, and the
    // checks below decide whether to accept it.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        logLine(QStringLiteral("AppPaths: could not create temporary folder %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    struct stat info {};
    // lstat describes a link itself where stat would follow it, so a link to a folder fails the
    // S_ISDIR test.
    if (::lstat(native.constData(), &info) != 0) {
        logLine(QStringLiteral("AppPaths: could not inspect temporary folder %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        logLine(QStringLiteral("AppPaths: %1 is not a folder owned by this user; not using it").arg(path));
        return false;
    }
    // 0077 covers the group and other bits. Mode 0755 gives 0055, so chmod runs; 0700 gives 0 and
    // is left as it is.
    if ((info.st_mode & 0077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        logLine(QStringLiteral("AppPaths: could not restrict the permissions of %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        return false;
    }
    return true;
}

} // namespace AppPathsDetail

QString applicationName()
{
    return QStringLiteral("Orvanta");
}

QString configurationDirectory()
{
    return AppPathsDetail::writableDirectory("config", "XDG_CONFIG_HOME", ".config");
}

QString dataDirectory()
{
    return AppPathsDetail::writableDirectory("data", "XDG_DATA_HOME", ".local/share");
}

QString applicationSupportDirectory()
{
    return dataDirectory() + QStringLiteral("/Application Support");
}

QString cacheDirectory()
{
    return AppPathsDetail::writableDirectory("cache", "XDG_CACHE_HOME", ".cache");
}

QString temporaryDirectory()
{
    using namespace AppPathsDetail;
    const QString root = testRoot();
    if (!root.isEmpty()) {
        // makePrivateDirectory creates one level only, so the root has to exist first.
        if (!QDir().mkpath(root)) {
            logLine(QStringLiteral("AppPaths: could not create test root %1").arg(root));
            return QString();
        }
        const QString path = root + QStringLiteral("/tmp");
        return makePrivateDirectory(path) ? path : QString();
    }

    const QString path = QDir::cleanPath(QDir::tempPath())
        + QStringLiteral("/orvanta-") + QString::number(::getuid());
    if (makePrivateDirectory(path))
        return path;

    // Someone else holds the usual name (or it is a link): use a fresh,
    // unguessable folder for the rest of this run instead.
    State& s = state();
    // Held across mkdtemp so that two threads arriving together share one fallback folder instead
    // of each making its own.
    QMutexLocker lock(&s.mutex);
    // Looks at the disk again because the folder may have been deleted during the run; a new one
    // then takes its place.
    if (s.fallbackTemporaryDirectory.isEmpty() || !QFileInfo(s.fallbackTemporaryDirectory).isDir()) {
        // mkdtemp writes the chosen name over the six X characters, so it needs a modifiable
        // buffer, which is decoded afterwards to get the path.
        QByteArray pattern = QFile::encodeName(path + QStringLiteral("-XXXXXX"));
        if (::mkdtemp(pattern.data()) == nullptr) {
            logLine(QStringLiteral("AppPaths: could not create a private temporary folder below %1: %2")
                        .arg(QDir::tempPath(), QString::fromLocal8Bit(std::strerror(errno))));
            return QString();
        }
        s.fallbackTemporaryDirectory = QFile::decodeName(pattern);
    }
    return s.fallbackTemporaryDirectory;
}

QString resourcesDirectory()
{
    using namespace AppPathsDetail;
    {
        State& s = state();
        QMutexLocker lock(&s.mutex);
        if (!s.resourcesOverride.isEmpty())
            return s.resourcesOverride;
    }
    // Taken without checking that the folder exists, unlike the installed layout below.
    const QString fromEnvironment = qEnvironmentVariable("ORVANTA_RESOURCES");
    if (!fromEnvironment.isEmpty())
        return QDir::cleanPath(fromEnvironment);
    // The installed layout; applicationDirPath needs the application object.
    if (QCoreApplication::instance()) {
        const QString installed = QDir::cleanPath(QCoreApplication::applicationDirPath()
                                                  + QStringLiteral("/../share/orvanta/Resources"));
        if (QFileInfo(installed).isDir())
            return installed;
    }
    return QDir::cleanPath(QStringLiteral(ORVANTA_RESOURCES_DIR));
}

quint64 resourcesDirectoryGeneration()
{
    return AppPathsDetail::state().resourcesGeneration.load(std::memory_order_acquire);
}

QString ensureDirectory(const QString& path)
{
    if (path.isEmpty()) {
        AppPathsDetail::logLine(QStringLiteral("AppPaths: cannot create a folder with an empty path"));
        return QString();
    }
    if (QFileInfo(path).isDir() || QDir().mkpath(path))
        return path;
    AppPathsDetail::logLine(QStringLiteral("AppPaths: could not create folder %1").arg(path));
    return QString();
}

void setRootForTesting(const QString& root)
{
    AppPathsDetail::State& s = AppPathsDetail::state();
    QMutexLocker lock(&s.mutex);
    // Made absolute now, so a later change of the working directory does not move a relative root.
    s.testRoot = root.isEmpty() ? QString() : QDir::cleanPath(QDir(root).absolutePath());
}

QString rootForTesting()
{
    return AppPathsDetail::testRoot();
}

void setResourcesDirectoryForTesting(const QString& dir)
{
    AppPathsDetail::State& s = AppPathsDetail::state();
    QMutexLocker lock(&s.mutex);
    s.resourcesOverride = dir.isEmpty() ? QString() : QDir::cleanPath(QDir(dir).absolutePath());
    // Raised after the override is stored and under the same lock, so a caller that sees the new
    // number and then asks for the directory does not get the previous override.
    s.resourcesGeneration.fetch_add(1, std::memory_order_acq_rel);
}

QString resourcesDirectoryForTesting()
{
    AppPathsDetail::State& s = AppPathsDetail::state();
    QMutexLocker lock(&s.mutex);
    return s.resourcesOverride;
}

} // namespace Platform::AppPaths
