#include "OrvantaCore/Services/StagedPackage.h"

#include "OrvantaCore/Services/CoreDataPackageController.h"
#include "Platform/Base/Format.h"
#include "Platform/Base/Localization.h"
#include "Platform/Base/Log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace StagedPackageDetail {

QString text(const char* key)
{
    return Platform::localizedString(QLatin1String(key), QStringLiteral("CoreServices"), QStringLiteral("OrvantaCore"));
}

QString systemReason(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

Platform::Error notCreated(const QString& finalPath, const QString& reason = QString())
{
    return Platform::Error(OrvantaErrorDomain, CoreDataPackageControllerFileError,
                           Platform::format(text("_CoreDataPackageController_Error_NotCreated"),
                                            CoreDataPackageController::displayNameForPackageAtURL(finalPath)),
                           reason);
}

Platform::Error placeTaken(const QString& finalPath)
{
    return Platform::Error(OrvantaErrorDomain, CoreDataPackageControllerFileError,
                           Platform::format(text("_StagedPackage_Error_PlaceTaken"),
                                            CoreDataPackageController::displayNameForPackageAtURL(finalPath)));
}

// Writes a file's or folder's data and metadata to the disk.
bool syncPath(const QString& path, QString* why)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        *why = systemReason(errno);
        return false;
    }
    // EINVAL: a special file that cannot be synced holds no data of ours.
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok) *why = systemReason(errno);
    ::close(fd);
    return ok;
}

// Every file and folder below folder, then folder itself: the entries of a
// folder are durable only once the folder is synced too.
bool syncTree(const QString& folder, QString* why)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink()) continue;
        if (entry.isDir() ? !syncTree(entry.filePath(), why) : (entry.isFile() && !syncPath(entry.filePath(), why))) return false;
    }
    return syncPath(folder, why);
}

// rename(2) that never replaces: a plain rename of a folder would replace an
// empty folder at the target. 0, or the error number.
int renameWithoutReplacing(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: look, then rename (a short window only there).
    struct stat status;
    if (::lstat(target.constData(), &status) == 0) return EEXIST;
    return ::rename(source.constData(), target.constData()) == 0 ? 0 : errno;
}

bool isAbandoned(const QString& stagingFolder)
{
    // A builder holds an exclusive lock on the lock file for as long as it
    // runs; the system drops it when the builder's process ends, however it
    // ends. Taking it here therefore means that nobody builds there any more.
    const QByteArray lockPath = QFile::encodeName(QDir(stagingFolder).filePath(CoreDataPackageController::LockFileName));
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0) {
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        return free;
    }
    // A staging folder gets its name only once it is locked, so one without a
    // lock file was left mid-way. A folder still being made may lack it for a
    // moment: its name carries its maker's process number, and it goes at
    // once when that process has ended (a kill between making and locking),
    // else after a minute (the number may have been taken by another process).
    const QString name = QFileInfo(stagingFolder).fileName();
    if (name.startsWith(StagedPackage::StagingFolderPrefix)) return true;
    if (const qint64 maker = StagedPackage::makerOfFolderName(name); maker > 0 && ::kill(pid_t(maker), 0) != 0 && errno == ESRCH)
        return true;
    const QDateTime changed = QFileInfo(stagingFolder).lastModified().toUTC();
    return !changed.isValid() || changed.secsTo(QDateTime::currentDateTimeUtc()) > 60;
}

} // namespace StagedPackageDetail

std::unique_ptr<StagedPackage> StagedPackage::create(const QString& finalPath, Platform::Error* error)
{
    namespace Detail = StagedPackageDetail;
    const QString target = QDir::cleanPath(QFileInfo(finalPath).absoluteFilePath());
    auto fail = [error](const Platform::Error& failure) {
        if (error) *error = failure;
        return nullptr;
    };
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() || targetInfo.isSymLink()) return fail(Detail::placeTaken(target));
    const QString folder = targetInfo.absolutePath();
    if (!QFileInfo(folder).isDir()) return fail(Detail::notCreated(target, Detail::systemReason(ENOENT)));
    // The folder is made and locked under a name of its own and only then
    // renamed to its staging name, so that a staging folder always carries
    // its lock: one that a kill left without it could not be told from one
    // whose builder is about to lock it.
    const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QString making = QDir(folder).filePath(MakingFolderPrefix + QString::number(::getpid()) + QLatin1Char('-') + uuid);
    const QString staging = QDir(folder).filePath(StagingFolderPrefix + uuid);
    if (::mkdir(QFile::encodeName(making).constData(), 0777) != 0) return fail(Detail::notCreated(target, Detail::systemReason(errno)));
    const QByteArray lockPath = QFile::encodeName(QDir(making).filePath(CoreDataPackageController::LockFileName));
    const int lock = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (lock < 0 || ::flock(lock, LOCK_EX | LOCK_NB) != 0
        || ::rename(QFile::encodeName(making).constData(), QFile::encodeName(staging).constData()) != 0) {
        const int reason = errno;
        if (lock >= 0) ::close(lock);
        QDir(making).removeRecursively();
        return fail(Detail::notCreated(target, Detail::systemReason(reason)));
    }
    std::unique_ptr<StagedPackage> staged(new StagedPackage(target, staging));
    staged->lock_ = lock; // the descriptor moved with its folder and keeps the lock
    staged->controller_ = std::make_unique<CoreDataPackageController>(staged->stagingPath());
    return staged;
}

StagedPackage::StagedPackage(const QString& finalPath, const QString& stagingFolder)
    : finalPath_(finalPath), stagingFolder_(stagingFolder)
{
}

StagedPackage::~StagedPackage()
{
    discard();
    releaseLock();
}

QString StagedPackage::stagingPath() const
{
    return QDir(stagingFolder_).filePath(QFileInfo(finalPath_).fileName());
}

void StagedPackage::discard()
{
    if (done_) return;
    done_ = true;
    if (controller_) controller_->close();
    controller_.reset();
    // The package goes while the folder is still locked, so no scan races for it.
    const bool removed = QDir(stagingPath()).removeRecursively();
    if (!QDir(stagingFolder_).removeRecursively() || !removed)
        Platform::logf(QStringLiteral("Could not remove the unfinished tree %@"), stagingFolder_);
    releaseLock();
}

Platform::Error StagedPackage::finish()
{
    namespace Detail = StagedPackageDetail;
    if (done_) return Detail::notCreated(finalPath_);
    if (controller_) controller_->close();
    Platform::Error failure;
    QString why;
    if (!QFileInfo(stagingPath()).isDir()) {
        failure = Detail::notCreated(finalPath_);
    } else if (!Detail::syncTree(stagingPath(), &why) || !Detail::syncPath(stagingFolder_, &why)) {
        failure = Detail::notCreated(finalPath_, why);
    } else if (const int code = Detail::renameWithoutReplacing(stagingPath(), finalPath_); code != 0) {
        failure = (code == EEXIST || code == ENOTEMPTY) ? Detail::placeTaken(finalPath_) : Detail::notCreated(finalPath_, Detail::systemReason(code));
    }
    if (!failure.isNull()) {
        discard();
        return failure;
    }
    done_ = true;
    controller_.reset();
    // The tree is whole at its place; syncing the folder makes the rename itself durable.
    if (!Detail::syncPath(QFileInfo(finalPath_).absolutePath(), &why))
        Platform::logf(QStringLiteral("Could not sync the folder of %@: %@"), finalPath_, why);
    if (!QDir(stagingFolder_).removeRecursively()) Platform::logf(QStringLiteral("Could not remove %@"), stagingFolder_);
    releaseLock();
    return Platform::Error();
}

void StagedPackage::releaseLock()
{
    // Removing the folder first: a scan that takes the released lock finds nothing left to remove.
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

bool StagedPackage::isStagingFolderName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\.orvanta-(staging|making(-[1-9][0-9]{0,9})?)-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    return pattern.match(name).hasMatch();
}

qint64 StagedPackage::makerOfFolderName(const QString& name)
{
    static const QRegularExpression pattern(QStringLiteral(
        "^\\.orvanta-making-([1-9][0-9]{0,9})-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

int StagedPackage::removeAbandonedStagingFolders(const QString& folder)
{
    if (folder.isEmpty()) return 0;
    int removed = 0;
    const QFileInfoList entries =
        QDir(folder).entryInfoList({StagingFolderPrefix + QLatin1Char('*'), MakingFolderPrefix + QLatin1Char('*')},
                                   QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !isStagingFolderName(entry.fileName())) continue;
        if (!StagedPackageDetail::isAbandoned(entry.filePath())) continue;
        if (QDir(entry.filePath()).removeRecursively()) {
            ++removed;
            Platform::logf(QStringLiteral("Removed %@, left by an import that did not finish"), entry.filePath());
        } else {
            Platform::logf(QStringLiteral("Could not remove %@, left by an import that did not finish"), entry.filePath());
        }
    }
    return removed;
}
